// What the left-list tests share: a page that quick-scanned a FAT volume
// image with the real reader, item paths of a left tree, and a found
// record by name.
#pragma once

#include "../kit/KitTestSupport.h"
#include "FatTestVolume.h"

#include "disk/DriveRecords.h"
#include "fs/fat/DosPartition.h"
#include "fs/ntfs/NTFileSys.h"
#include "model/FoundEntry.h"
#include "model/FoundModel.h"
#include "ui/results/ScanResultPageWdgt.h"

#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTreeWidget>
#include <QTimer>
#include <QTreeWidgetItemIterator>

#include <functional>
#include <memory>

// A left item's path below its top-level item ("" for the top level), the
// counts the captions carry cut off.
inline QString ItemPath(QTreeWidgetItem *item)
{
    static const QRegularExpression count(QStringLiteral(" \\(\\d+\\)$"));
    QStringList parts;
    for (QTreeWidgetItem *up = item; up->parent(); up = up->parent())
        parts.prepend(up->text(0).remove(count));
    return parts.join(QLatin1Char('/'));
}

inline QSet<QString> Paths(QTreeWidget *tree)
{
    QSet<QString> paths;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        paths.insert(ItemPath(*it));
    return paths;
}

// The folder paths leading to `file` ("a/b/c.txt": "", "a", "a/b").
inline QSet<QString> FolderPathsTo(const QString &file)
{
    QStringList parts = file.split(QLatin1Char('/'));
    parts.removeLast();
    QSet<QString> paths;
    for (int n = 0; n <= parts.size(); ++n)
        paths.insert(QStringList(parts.mid(0, n)).join(QLatin1Char('/')));
    return paths;
}

// The model's record of a file by name.
inline FoundEntry *EntryNamed(const QString &name)
{
    for (FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
        if (e->name && QString::fromUtf16(e->name) == name)
            return e;
    }
    return nullptr;
}

// A fresh page set for a quick scan of the volume image `image` with the
// reader of `kind` (FileSysFat or FileSysNtfs), that reader without a
// previous scan's state, as after the page's release of a result.
inline std::unique_ptr<ScanResultPageWdgt> PageForQuickScan(const QString &image, quint8 kind)
{
    if (kind == FileSysNtfs)
        EnsureNtfsReader()->ResetScanData();
    else
        EnsureFatReader()->ResetScanData();
    Drive *drive = SelectFatVolumeImage(image, 1, 0);
    drive->Volume()->FileSysKind = kind;
    drive->Volume()->FsCode = kind == FileSysNtfs ? 7 : 2;
    ClearFoundModel();
    gApp.ScanCategoryFlags = {1, 0, 0, 0, 0, 0, 0, 0};
    auto page = std::make_unique<ScanResultPageWdgt>();
    page->InitScanView();
    return page;
}

// A shown page after a finished quick scan of the volume image of `kind`
// (FileSysFat or FileSysNtfs) by its real reader (its closing notices
// closed, the details view on); null when the scan did not finish in two
// minutes.
inline std::unique_ptr<ScanResultPageWdgt> QuickScannedPage(const QString &image, quint8 kind = FileSysFat)
{
    auto page = PageForQuickScan(image, kind);
    page->show();
    QThread *thread = kind == FileSysNtfs ? static_cast<QThread *>(&page->Readers().m_NtfsThread)
                                          : static_cast<QThread *>(&page->Readers().m_FatThread);
    QSignalSpy finished(thread, &QThread::finished);
    page->StartQuickScan();
    if (!QTest::qWaitFor([&] { return !finished.isEmpty(); }, 120000))
        return nullptr;
    QTest::qWait(200);
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->isVisible() && (top->isModal() || top->inherits("MsgInfoDlg")))
            top->close();
    }
    gApp.DetailsViewActive = 1;
    return page;
}

// The page gone, the model freed and the drive list with it, then the kit.
inline void DropScannedPage(std::unique_ptr<ScanResultPageWdgt> &page)
{
    page.reset();
    ClearFoundModel();
    gApp.SelectedDrive = nullptr;
    FreeGlobalDriveList();
    FinishKitEnvironment();
}

// The rows of `pane` as "caption|check state" texts, sorted.
inline QStringList SortedPaneRows(const QTreeWidget *pane)
{
    QStringList out;
    for (int i = 0; i < pane->topLevelItemCount(); ++i)
        out << pane->topLevelItem(i)->text(0) + QLatin1Char('|') + QString::number(pane->topLevelItem(i)->checkState(0));
    out.sort();
    return out;
}

// Fills `pane` (the details tree) with `count` stand-in rows; when the first
// run of them goes out, `meanwhile` runs in the next turn of the event loop.
// The caller drops the connection returned when done.
inline QMetaObject::Connection WhenStandInRowsGo(QTreeWidget *pane, QObject *context, int count,
                                                 std::function<void()> meanwhile)
{
    QList<QTreeWidgetItem *> standIns;
    for (int i = 0; i < count; ++i)
        standIns << new QTreeWidgetItem(QStringList{QStringLiteral("stand-in")});
    pane->addTopLevelItems(standIns);
    auto removals = std::make_shared<int>(0);
    return QObject::connect(pane->model(), &QAbstractItemModel::rowsRemoved, context, [=] {
        if (++*removals == 1)
            QTimer::singleShot(0, context, meanwhile);
    });
}
