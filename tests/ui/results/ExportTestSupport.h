// What the export and hash tests of the result page share: message boxes
// closed and read, hand-made records and folder items, node's reading of the
// records, and a page that scanned a FAT image.
#pragma once

#include "FatScanSupport.h"
#include "FatTestVolume.h"
#include "HtmlRecordOracle.h"
#include "TestPaths.h"

#include "disk/DriveRecords.h"
#include "fs/fat/DosPartition.h"
#include "model/FoundModel.h"
#include "ui/kit/ExtendedSmallMessageDlg.h"
#include "ui/results/ScanResultPageWdgt.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>

#include <functional>


// Every small message box that opens while `during` runs, closed at once:
// title and text.
inline QStringList MessagesDuring(const std::function<void()> &during, int waitMs = 200)
{
    QStringList seen;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&seen] {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<ExtendedSmallMessageDlg *>(top);
            if (box && box->isVisible()) {
                seen << (box->TitleTextLabel() ? box->TitleTextLabel()->text() : QString()) + QLatin1Char('|')
                            + box->textEdit->toPlainText().trimmed();
                box->close();
            }
        }
    });
    closer.start(20);
    during();
    QTest::qWait(waitMs);
    return seen;
}

inline FoundEntry *AddEntry(quint32 id, quint32 parentId, quint8 attributes, const QString &name, quint64 size = 0,
                     quint8 fsKind = FsFat, quint8 flags = 0)
{
    auto *e = new FoundEntry();
    e->id = id;
    e->parentId = parentId;
    e->attributes = attributes;
    e->fsKind = fsKind;
    e->size = size;
    e->entryFlags = flags;
    e->name = NewNameBuffer(name);
    // 2021-03-04 13:45:30 as FAT time and date words.
    e->createdTimeLow = e->modifiedTimeLow = 28079;
    e->createdTimeHigh = e->modifiedTimeHigh = 21092;
    if (!gApp.FoundListHead) {
        gApp.FoundListHead = gApp.FoundListTail = e;
    } else {
        gApp.FoundListTail->next = e;
        e->prev = gApp.FoundListTail;
        gApp.FoundListTail = e;
    }
    gApp.FoundIdIndex.insert(id, e);
    gApp.FoundChildrenIndex.insert(parentId, e);
    ++gApp.FoundEntryCount;
    return e;
}

inline QTreeWidgetItem *TreeItem(QTreeWidgetItem *parent, const QString &name, quint32 id, quint32 parentId, quint8 kind)
{
    auto *item = new QTreeWidgetItem(parent);
    item->setText(0, name);
    item->setText(1, QString::number(id));
    item->setText(2, QString::number(parentId));
    item->setText(8, QString::number(kind));
    return item;
}
