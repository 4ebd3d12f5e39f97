// Marking what to recover over a small synthetic model: real mouse clicks on
// the check boxes of the left tree, the right rows and the header, Space on
// a row, a thumbnail tile, list switches. After every script the invariant
// holds: each left item and each right row shows its entry's mark, and the
// counters (kept, published and program-wide) equal the sizes and the count
// of the files whose mark is checked, recomputed from the model. Last, the
// same on a FAT32 volume made by mkfs.vfat and mcopy and scanned by the real
// reader, then saved: the saved files are exactly the marked ones, each
// equal (sha256) to the file mcopy copied in.
#include "../kit/KitTestSupport.h"
#include "FatScanSupport.h"
#include "FileBytes.h"
#include "ResultModelFixture.h"
#include "TestPaths.h"

#include "disk/DriveRecords.h"
#include "model/FoundEntry.h"
#include "model/FoundModel.h"
#include "ui/kit/CustomHeader.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/ResultItems.h"
#include "ui/kit/ResultViews.h"
#include "ui/results/RowCheckCounts.h"
#include "ui/results/ScanResultPageWdgt.h"

#include <algorithm>

#include <QCheckBox>
#include <QDirIterator>
#include <QProcess>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTemporaryDir>
#include <QTreeWidgetItemIterator>

#include <memory>

namespace {

// A left-button click on the check box of `item`'s first column.
void ClickCheckBox(QTreeWidget *tree, QTreeWidgetItem *item)
{
    tree->scrollToItem(item);
    QStyleOptionViewItem option;
    option.initFrom(tree->viewport());
    option.rect = tree->visualItemRect(item);
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    const QRect box = tree->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, tree);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, box.center());
}

// Relative path -> sha256 of every file below `folder`.
QMap<QString, QByteArray> FilesBelow(const QString &folder)
{
    QMap<QString, QByteArray> files;
    const QDir top(folder);
    for (QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
        const QString path = it.next();
        files.insert(top.relativeFilePath(path), FileSha256Hex(path));
    }
    return files;
}

Qt::CheckState StateOfCode(quint8 code)
{
    return code == kMarkChecked ? Qt::Checked : code == kMarkPartly ? Qt::PartiallyChecked : Qt::Unchecked;
}

} // namespace

class TestCheckMarks : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScanResultPageWdgt> m_page;
    QHash<quint32, QTreeWidgetItem *> m_left;
    QTemporaryDir m_dir;

    // The path of a scanned entry below the volume's root ("" for the root).
    static QString PathOf(const FoundEntry *e, quint32 rootId)
    {
        QStringList parts;
        for (int depth = 0; e && e->id != rootId && depth < 64; ++depth) {
            parts.prepend(QString::fromUtf16(e->name));
            e = gApp.FoundIdIndex.value(e->parentId);
        }
        return parts.join(QLatin1Char('/'));
    }

    // "verb:path" with the path's entry id in place of the path.
    QString ById(const QString &step, quint32 rootId) const
    {
        if (!step.contains(QLatin1Char(':')) || step.startsWith(QLatin1String("list:")))
            return step;
        const QString path = step.section(QLatin1Char(':'), 1);
        quint32 id = path.isEmpty() ? rootId : 0;
        for (FoundEntry *e = gApp.FoundListHead; e && !id; e = e->next) {
            if (!IsDeletedEntry(*e) && PathOf(e, rootId) == path)
                id = e->id;
        }
        return step.section(QLatin1Char(':'), 0, 0) + QLatin1Char(':') + QString::number(id);
    }

    QTreeWidgetItem *Row(quint32 id) const
    {
        QTreeWidget *tree = m_page->m_pRightTree;
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            if (tree->topLevelItem(i)->text(DetailsIdColumn).toUInt() == id)
                return tree->topLevelItem(i);
        }
        return nullptr;
    }

    // Lists a left folder with a plain click on its caption.
    void Open(quint32 id)
    {
        QTreeWidget *tree = m_page->m_pNormalListTree;
        QTreeWidgetItem *item = m_left.value(id);
        QVERIFY(item);
        tree->scrollToItem(item);
        const QRect rect = tree->visualItemRect(item);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center() + QPoint(rect.width() / 4, 0));
        QCOMPARE(gPageState.RightPaneFolderId, quint64(id));
    }

    // One step of a script: "open:10", "left:11" (the left box), "row:30"
    // (a right row's box), "space:30" (Space on the selected row after Qt
    // toggled it), "header", "col3:30" (a click on another column after the
    // box changed), "again:30" (the same toggle processed twice), "tile:30"
    // (a thumbnail tile of the listed folder), "list:2".
    void Step(const QString &step)
    {
        const QStringList parts = step.split(QLatin1Char(':'));
        const QString verb = parts[0];
        const quint32 id = parts.value(1).toUInt();
        ScanResultPageWdgt &p = *m_page;
        if (verb == QLatin1String("open")) {
            Open(id);
        } else if (verb == QLatin1String("left")) {
            const Qt::CheckState before = m_left[id]->checkState(0);
            ClickCheckBox(p.m_pNormalListTree, m_left[id]);
            QVERIFY2(m_left[id]->checkState(0) != before, "the click reached the box");
        } else if (verb == QLatin1String("row")) {
            QTreeWidgetItem *row = Row(id);
            QVERIFY(row);
            const Qt::CheckState before = row->checkState(0);
            ClickCheckBox(p.m_pRightTree, row);
            QVERIFY2(Row(id)->checkState(0) != before, "the click reached the box");
        } else if (verb == QLatin1String("space")) {
            QTreeWidgetItem *row = Row(id);
            p.m_pRightTree->clearSelection();
            row->setSelected(true);
            p.m_pRightTree->setCurrentItem(row);
            p.m_pRightTree->setFocus();
            const Qt::CheckState before = row->checkState(0);
            QTest::keyClick(p.m_pRightTree, Qt::Key_Space);
            QVERIFY(row->checkState(0) != before);
        } else if (verb == QLatin1String("header")) {
            QCheckBox *box = p.m_pRightTreeHeader->CheckBox();
            box->show(); // shown once a scan has ended
            const Qt::CheckState before = box->checkState();
            QTest::mouseClick(box, Qt::LeftButton);
            QVERIFY(box->checkState() != before || before == Qt::PartiallyChecked);
        } else if (verb == QLatin1String("col3") || verb == QLatin1String("again")) {
            QTreeWidgetItem *row = Row(id);
            row->setCheckState(0, row->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
            if (verb == QLatin1String("again"))
                p.CheckedRightTreeWidgetItem(row, 0);
            emit p.m_pRightTree->itemClicked(row, verb == QLatin1String("col3") ? 3 : 0);
        } else if (verb == QLatin1String("tile")) {
            // The listed folder's files as tiles, in their rows' states.
            p.m_pThumbList->clear();
            p.m_pThumbList->show();
            ImageItem *clicked = nullptr;
            for (int i = 0; i < p.m_pRightTree->topLevelItemCount(); ++i) {
                QTreeWidgetItem *row = p.m_pRightTree->topLevelItem(i);
                if (row->text(DetailsTypeColumn).trimmed() != QLatin1String("File"))
                    continue;
                auto *tile = new ImageItem(FsFat, 62, 62, row->text(0), QString(), 0x20, 0, 1,
                                           row->text(DetailsParentIdColumn).toInt(), row->text(DetailsIdColumn).toInt(),
                                           QIcon(), row->text(0), p.m_pThumbList);
                tile->setFlags(tile->flags() | Qt::ItemIsUserCheckable);
                tile->setCheckState(row->checkState(0));
                tile->LastCheckState = row->checkState(0) == Qt::Checked ? 1 : 0;
                if (row->text(DetailsIdColumn).toUInt() == id)
                    clicked = tile;
            }
            QVERIFY(clicked);
            clicked->setCheckState(clicked->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
            emit p.m_pThumbList->itemClicked(clicked);
            p.m_pThumbList->clear();
            p.m_pThumbList->hide();
            // The rows are listed again from the model.
            Open(gPageState.RightPaneFolderId);
        } else if (verb == QLatin1String("list")) {
            (id == 2 ? p.m_pFileListButton : p.m_pClassicListButton)->click();
        } else {
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
        }
    }

    static void ExpectCountsOfRows(QTreeWidget *tree)
    {
        int read[3] = {0, 0, 0};
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            ++read[int(tree->topLevelItem(i)->checkState(0))];
        const RowCheckCounts *counts = RowCheckCounts::Of(tree);
        QCOMPARE(counts->Rows(), tree->topLevelItemCount());
        QCOMPARE(counts->Count(Qt::Unchecked), read[Qt::Unchecked]);
        QCOMPARE(counts->Count(Qt::PartiallyChecked), read[Qt::PartiallyChecked]);
        QCOMPARE(counts->Count(Qt::Checked), read[Qt::Checked]);
    }

    // The widgets show the model, the counters are the model's sums.
    void CheckInvariant()
    {
        ScanResultPageWdgt &p = *m_page;
        if (gApp.ResultViewMode != 1)
            return;
        // The kept counts of the details rows are those of a full reading.
        ExpectCountsOfRows(p.m_pRightTree);
        if (QTest::currentTestFailed())
            return;
        qint64 bytes = 0;
        qint32 files = 0;
        for (FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
            if (QTreeWidgetItem *item = IsFolderEntry(*e) ? m_left.value(e->id) : nullptr) {
                QCOMPARE(item->checkState(0), StateOfCode(e->treeMark));
                QCOMPARE(item->text(5), QString::number(item->checkState(0) == Qt::Checked       ? 1
                                                        : item->checkState(0) == Qt::Unchecked ? 0
                                                                                               : 2));
            }
            if (!IsFolderEntry(*e) && e->treeMark == kMarkChecked) {
                bytes += qint64(e->size);
                ++files;
            }
            QCOMPARE(e->viewReserved != 0, !IsFolderEntry(*e) ? e->treeMark == kMarkChecked : e->viewReserved != 0);
        }
        for (int i = 0; i < p.m_pRightTree->topLevelItemCount(); ++i) {
            QTreeWidgetItem *row = p.m_pRightTree->topLevelItem(i);
            const quint32 id = row->text(DetailsIdColumn).toUInt();
            FoundEntry *e = gApp.FoundIdIndex.value(id);
            QCOMPARE(row->checkState(0), StateOfCode(e->treeMark));
        }
        const ListSelectionCounters &c = p.m_Selection[0];
        QCOMPARE(c.MarkedBytes, bytes);
        QCOMPARE(c.MarkedFiles, files);
        QCOMPARE(c.SelBytes, bytes);
        QCOMPARE(c.SelFiles, qint64(files));
        QCOMPARE(gPageState.SelectionTotals.Bytes[0], bytes);
        QCOMPARE(gPageState.SelectionTotals.Files[0], files);
        qint32 folders = 0;
        for (QTreeWidgetItemIterator it(p.m_pNormalListTree); *it; ++it)
            folders += (*it)->checkState(0) != Qt::Unchecked;
        QCOMPARE(c.MarkedFolders, folders);
        QCOMPARE(gPageState.SelectionTotals.Folders[0], folders);
    }

private slots:
    void initTestCase()
    {
        PrepareKitEnvironment();
        UseFatVolumeDrive();
    }

    void cleanupTestCase()
    {
        m_page.reset();
        ReleaseFatVolumeDrive();
        FinishKitEnvironment();
    }

    // root (1): a.txt 100, b.txt 200, Docs (10): c.doc 300, Sub (11):
    // d.jpg 400, e.jpg 500; nothing marked. A File Type tree with Photos.
    void init()
    {
        ClearFoundModel();
        m_page = std::make_unique<ScanResultPageWdgt>();
        m_page->InitScanView();
        m_page->resize(1200, 800);
        m_page->show();
        AddModelEntry(1, 0, kAttrFolder, "root", 0);
        AddModelEntry(20, 1, kAttrFile, "a.txt", 100);
        AddModelEntry(21, 1, kAttrFile, "b.txt", 200);
        AddModelEntry(10, 1, kAttrFolder, "Docs", 0);
        AddModelEntry(30, 10, kAttrFile, "c.doc", 300);
        AddModelEntry(11, 10, kAttrFolder, "Sub", 0);
        AddModelEntry(40, 11, kAttrFile, "d.jpg", 400);
        AddModelEntry(41, 11, kAttrFile, "e.jpg", 500);
        FoundEntry *category = AddModelEntry(900, 800, kAttrFolder, "Photos", 0);
        category->typeState = 1;
        gApp.FoundTotalBytes = 1500;
        gApp.FoundFileCount = 5;
        gApp.FoundFolderCount = 3;
        m_left.clear();
        m_left[1] = AddLeftItem(m_page->m_pNormalListTree, nullptr, 1, 0, "root");
        m_left[10] = AddLeftItem(nullptr, m_left[1], 10, 1, "Docs");
        m_left[11] = AddLeftItem(nullptr, m_left[10], 11, 10, "Sub");
        m_page->m_pNormalListTree->expandAll();
        QTreeWidgetItem *types = AddLeftItem(m_page->m_pFileListTree, nullptr, 800, 0, "Types");
        types->setText(6, "2");
        types->setText(7, "0");
        gApp.ResultViewMode = 1;
        gApp.DetailsViewActive = 1;
        m_page->m_pClassicListButton->setChecked(true);
        m_page->m_pNormalListTree->show();
        m_page->m_pFileListTree->hide();
        m_page->m_pDeletedListTree->hide();
        m_page->m_pTagListTree->hide();
        m_page->m_pThumbList->hide();
        m_page->m_pRightTree->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    }

    void cleanup()
    {
        gApp.RightPaneFillBusy = 0;
        gApp.CheckPropagationBusy = 0;
        gApp.PreviewExtractBusy = 0;
        gPageState.SaveAbortAnswered = 0;
        m_page.reset();
        ClearFoundModel();
    }

    // Scripts of clicks; then the left states (ids 1, 10, 11 as "0"/"1"/"2")
    // and the marked bytes.
    void clicks_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("folders");
        QTest::addColumn<qint64>("bytes");
        QTest::newRow("file row") << QStringList{"open:10", "row:30"} << "2 2 0" << qint64(300);
        QTest::newRow("only file makes its folder checked")
            << QStringList{"open:10", "row:30", "open:11", "row:40", "row:41"} << "2 1 1" << qint64(1200);
        QTest::newRow("file row back") << QStringList{"open:10", "row:30", "row:30"} << "0 0 0" << qint64(0);
        QTest::newRow("left folder") << QStringList{"left:11"} << "2 2 1" << qint64(900);
        QTest::newRow("left folder and back") << QStringList{"left:11", "left:11"} << "0 0 0" << qint64(0);
        QTest::newRow("left folder then a row") << QStringList{"left:10", "row:30"} << "2 2 1" << qint64(900);
        QTest::newRow("top level") << QStringList{"left:1"} << "1 1 1" << qint64(1500);
        QTest::newRow("top level, one row off")
            << QStringList{"left:1", "open:11", "row:41"} << "2 2 2" << qint64(1000);
        QTest::newRow("header box on") << QStringList{"open:11", "header"} << "2 2 1" << qint64(900);
        QTest::newRow("header box off") << QStringList{"left:1", "open:10", "header"} << "2 0 0" << qint64(300);
        QTest::newRow("space") << QStringList{"open:1", "space:20"} << "2 0 0" << qint64(100);
        QTest::newRow("space twice") << QStringList{"open:1", "space:20", "space:20"} << "0 0 0" << qint64(0);
        QTest::newRow("same toggle twice") << QStringList{"open:1", "again:21"} << "2 0 0" << qint64(200);
        QTest::newRow("other column") << QStringList{"open:1", "col3:21", "open:1"} << "0 0 0" << qint64(0);
        QTest::newRow("thumbnail tile") << QStringList{"open:11", "tile:40"} << "2 2 2" << qint64(400);
        QTest::newRow("thumbnail tiles all") << QStringList{"open:11", "tile:40", "tile:41"} << "2 2 1" << qint64(900);
        QTest::newRow("list switch and back")
            << QStringList{"left:11", "list:2", "list:1"} << "2 2 1" << qint64(900);
    }

    void clicks()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, folders);
        QFETCH(qint64, bytes);
        for (const QString &step : steps) {
            Step(step);
            if (QTest::currentTestFailed())
                QFAIL(qPrintable(QStringLiteral("at step ") + step));
            // A click on another column leaves the row unlike its entry.
            if (!step.startsWith(QLatin1String("col3")))
                CheckInvariant();
            if (QTest::currentTestFailed())
                QFAIL(qPrintable(QStringLiteral("after step ") + step));
        }
        QStringList states;
        for (quint32 id : {1u, 10u, 11u}) {
            const Qt::CheckState s = m_left[id]->checkState(0);
            states << (s == Qt::Checked ? "1" : s == Qt::PartiallyChecked ? "2" : "0");
        }
        QCOMPARE(states.join(' '), folders);
        QCOMPARE(m_page->m_Selection[0].MarkedBytes, bytes);
    }

    // A click while a listing, a preview or a hand-down runs is put back to
    // the recorded state and changes no mark.
    void busyClicksPutBack_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<int>("job");
        for (int job = 0; job < 3; ++job) {
            const QByteArray name = QByteArray::number(job);
            QTest::newRow("left " + name) << "left:11" << job;
            QTest::newRow("row " + name) << "row:40" << job;
            QTest::newRow("space " + name) << "space:41" << job;
        }
    }

    void busyClicksPutBack()
    {
        QFETCH(QString, step);
        QFETCH(int, job);
        Open(11);
        std::atomic<quint8> &flag = job == 0   ? gApp.RightPaneFillBusy
                                    : job == 1 ? gApp.PreviewExtractBusy
                                               : gApp.CheckPropagationBusy;
        flag = 1;
        const quint32 id = step.section(':', 1).toUInt();
        QTreeWidget *tree = step.startsWith("left") ? static_cast<QTreeWidget *>(m_page->m_pNormalListTree)
                                                    : static_cast<QTreeWidget *>(m_page->m_pRightTree);
        QTreeWidgetItem *item = step.startsWith("left") ? m_left[id] : Row(id);
        if (step.startsWith("space")) {
            tree->clearSelection();
            item->setSelected(true);
            tree->setCurrentItem(item);
            tree->setFocus();
            QTest::keyClick(tree, Qt::Key_Space);
        } else {
            ClickCheckBox(tree, item);
        }
        flag = 0;
        QCOMPARE(item->checkState(0), Qt::Unchecked);
        CheckInvariant();
        QCOMPARE(m_page->m_Selection[0].MarkedBytes, qint64(0));
        for (FoundEntry *e = gApp.FoundListHead; e; e = e->next)
            QCOMPARE(e->treeMark, quint8(kMarkUnchecked));
    }

    // Each list counts only what it counted: unchecking in the File Type
    // list after a check in the folder tree leaves the folder tree's totals
    // and never takes the File Type totals below 0.
    void listsCountApart()
    {
        FoundEntry *file = gApp.FoundIdIndex.value(40);
        file->typeParentId = 950;
        gApp.FoundChildrenIndex.insert(950, file);
        Step("left:11");
        QCOMPARE(m_page->m_Selection[0].MarkedBytes, qint64(900));
        gApp.ResultViewMode = 2;
        m_page->UpdateLinkListOnRightFileCheck(40, char(kMarkUnchecked), FsFat);
        m_page->UpdateLinkListOnRightFileCheck(40, char(kMarkUnchecked), FsFat);
        QCOMPARE(file->typeMark, quint8(kMarkUnchecked));
        QCOMPARE(m_page->m_Selection[1].MarkedBytes, qint64(0));
        QCOMPARE(m_page->m_Selection[1].MarkedFiles, 0);
        m_page->UpdateLinkListOnRightFileCheck(40, char(kMarkChecked), FsFat);
        m_page->UpdateLinkListOnRightFileCheck(40, char(kMarkChecked), FsFat);
        QCOMPARE(m_page->m_Selection[1].MarkedBytes, qint64(400));
        QCOMPARE(m_page->m_Selection[1].MarkedFiles, 1);
        m_page->UpdateLinkListOnRightFileCheck(40, char(kMarkUnchecked), FsFat);
        QCOMPARE(m_page->m_Selection[1].MarkedBytes, qint64(0));
        QCOMPARE(file->treeMark, quint8(kMarkChecked));
        QCOMPARE(m_page->m_Selection[0].MarkedBytes, qint64(900));
        QCOMPARE(m_page->m_Selection[0].MarkedFiles, 2);
    }

    // The header box from the rows' states: all checked, none checked nor
    // partly, otherwise partly; no rows keep the box as it was.
    void headerBoxFollowsRows_data()
    {
        QTest::addColumn<QString>("rows"); // C checked, U unchecked, P partly
        QTest::addColumn<int>("box");
        QTest::newRow("no rows") << "" << int(Qt::Checked);
        QTest::newRow("all checked") << "CCC" << int(Qt::Checked);
        QTest::newRow("none checked") << "UUU" << int(Qt::Unchecked);
        QTest::newRow("one unchecked last") << "CCU" << int(Qt::PartiallyChecked);
        QTest::newRow("one checked last") << "UUC" << int(Qt::PartiallyChecked);
        QTest::newRow("partly among unchecked") << "UPU" << int(Qt::PartiallyChecked);
        QTest::newRow("partly last after checked") << "CCP" << int(Qt::PartiallyChecked);
    }
    void headerBoxFollowsRows()
    {
        QFETCH(QString, rows);
        QFETCH(int, box);
        QTreeWidget *tree = m_page->m_pRightTree;
        tree->clear();
        for (QChar c : rows) {
            auto *row = new QTreeWidgetItem(tree, {QStringLiteral("row")});
            row->setCheckState(0, c == 'C' ? Qt::Checked : c == 'P' ? Qt::PartiallyChecked : Qt::Unchecked);
        }
        QCheckBox *header = m_page->m_pRightTreeHeader->CheckBox();
        header->setCheckState(Qt::Checked);
        m_page->UpdateHeaderCheckState();
        QCOMPARE(int(header->checkState()), box);
    }

    // The kept row counts against a full reading after every kind of change
    // a details tree sees: rows added at the end and between others, check
    // changes (one row, or several in one go), rows taken and deleted, the
    // rows sorted, taken out whole and handed back, and the tree cleared.
    void rowCountsFollowEveryChange()
    {
        QTreeWidget tree;
        tree.setColumnCount(2);
        RowCheckCounts::Of(&tree);
        quint32 seed = 12345;
        auto next = [&seed](int n) {
            seed = seed * 1103515245u + 12345u;
            return int((seed >> 16) % quint32(n));
        };
        auto state = [&next] { return Qt::CheckState(next(3)); };
        for (int step = 0; step < 3000; ++step) {
            const int rows = tree.topLevelItemCount();
            const int op = next(100);
            if (op < 30 || rows == 0) {
                auto *row = new QTreeWidgetItem({QString::number(next(1000))});
                row->setCheckState(0, state());
                if (rows > 0 && next(2))
                    tree.insertTopLevelItem(next(rows), row);
                else
                    tree.addTopLevelItem(row);
            } else if (op < 70) {
                tree.topLevelItem(next(rows))->setCheckState(0, state());
            } else if (op < 78) {
                tree.topLevelItem(next(rows))->setData(1, Qt::DisplayRole, QString::number(step));
            } else if (op < 86) {
                delete tree.takeTopLevelItem(next(rows));
            } else if (op < 92) {
                delete tree.topLevelItem(next(rows));
            } else if (op < 96) {
                tree.sortItems(0, next(2) ? Qt::AscendingOrder : Qt::DescendingOrder);
            } else if (op < 99) {
                QList<QTreeWidgetItem *> taken = tree.invisibleRootItem()->takeChildren();
                std::reverse(taken.begin(), taken.end());
                tree.addTopLevelItems(taken);
            } else {
                tree.clear();
            }
            ExpectCountsOfRows(&tree);
            if (QTest::currentTestFailed())
                QFAIL(qPrintable(QStringLiteral("after step %1 (op %2)").arg(step).arg(op)));
        }
    }

    // A damaged model that lists a folder under its own child: the hand-down
    // reaches each folder once and ends.
    void damagedModelEnds()
    {
        AddModelEntry(10, 11, kAttrFolder, "Docs again", 0);
        Step("left:10");
        QCOMPARE(m_left[10]->checkState(0), Qt::Checked);
        QCOMPARE(m_left[11]->checkState(0), Qt::Checked);
        QCOMPARE(gApp.CheckPropagationBusy.load(), quint8(0));
        QCOMPARE(m_page->m_Selection[0].MarkedBytes, qint64(1200));
    }

    // A FAT32 volume scanned by the real reader through the page: a script
    // of real clicks (top-level box off, a folder's box, rows, Space, a
    // tile, the header box, list switch and back) with the invariant after
    // each; the marked files are the script's; the saving thread saves
    // exactly them, each equal to mcopy's original, and nothing else.
    void fatVolumeMarkedAndSaved()
    {
        if (!HasFatTools() || QStandardPaths::findExecutable("mdel").isEmpty())
            QSKIP("dosfstools, mtools or sleuthkit missing");
        QVERIFY(m_dir.isValid());
        QProcess make;
        make.start("bash", {FixtureScript("make_fat_marks.sh"), m_dir.path()});
        QVERIFY(make.waitForFinished(-1) && make.exitCode() == 0);
        m_page.reset();
        m_page = std::make_unique<ScanResultPageWdgt>();
        m_page->resize(1200, 800);
        m_page->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
        ScanFatImage(*m_page, m_dir.filePath("marks32.img"));
        QTreeWidget *left = m_page->m_pNormalListTree;
        QVERIFY(QTest::qWaitFor([&] { return left->topLevelItemCount() > 0 && left->isVisible(); }, 20000));
        QCOMPARE(gApp.ResultViewMode, 1u);
        gApp.DetailsViewActive = 1;
        // The header box is shown once the result is.
        QVERIFY(m_page->m_pRightTreeHeader->CheckBox()->isVisible());
        m_left.clear();
        for (QTreeWidgetItemIterator it(left); *it; ++it)
            m_left.insert((*it)->text(1).toUInt(), *it);
        const quint32 rootId = left->topLevelItem(0)->text(1).toUInt();

        const QStringList script = {"left:",         "left:Album/2019",           "open:Album/2020",
                                    "row:Album/2020/p001.jpg", "row:Album/2020/p010.jpg", "space:Album/2020/p020.jpg",
                                    "tile:Album/2020/p030.jpg", "open:Work/New", "header",
                                    "row:Work/New/n003.doc",   "list:2",                  "list:1"};
        for (const QString &step : script) {
            Step(ById(step, rootId));
            if (QTest::currentTestFailed())
                QFAIL(qPrintable(QStringLiteral("at step ") + step));
            CheckInvariant();
            if (QTest::currentTestFailed())
                QFAIL(qPrintable(QStringLiteral("after step ") + step));
        }

        // The script's files, from what mcopy copied in.
        const QMap<QString, QByteArray> originals = FilesBelow(m_dir.filePath("src"));
        QMap<QString, QByteArray> expected;
        for (auto it = originals.cbegin(); it != originals.cend(); ++it) {
            const QString &path = it.key();
            if (path.startsWith("Album/2019/") || path == "Album/2020/p001.jpg" || path == "Album/2020/p010.jpg"
                || path == "Album/2020/p020.jpg" || path == "Album/2020/p030.jpg"
                || (path.startsWith("Work/New/") && path != "Work/New/n003.doc"))
                expected.insert(path, it.value());
        }
        QCOMPARE(expected.size(), 30 + 40 + 40 + 4 + 34);
        QStringList marked;
        for (FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
            if (!IsFolderEntry(*e) && e->treeMark == kMarkChecked)
                marked << PathOf(e, rootId);
        }
        marked.sort();
        QCOMPARE(marked, expected.keys());

        const QString dest = m_dir.filePath("saved");
        QDir().mkpath(dest);
        QSavingFilesThread saver;
        saver.SetSavingParams(dest, 0, 0, 0, ScopeIncludeDeleted, nullptr, gApp.FoundListHead,
                              quint32(m_page->m_Selection[0].MarkedFiles));
        QVERIFY(QTest::qWaitFor([&saver] { return saver.isFinished(); }, 60000) && saver.wait(10000));
        QCOMPARE(FilesBelow(dest + QStringLiteral("/#Root")), expected);
        QCOMPARE(FilesBelow(dest).size(), expected.size());
    }
};

QTEST_MAIN(TestCheckMarks)
#include "tst_check_marks.moc"
