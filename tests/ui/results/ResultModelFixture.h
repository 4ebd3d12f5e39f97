// Small synthetic result models for the result page's tests: found entries
// filed in the model's hashes the way the readers file them, and left-tree
// items with the columns the page reads.
#pragma once

#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "model/FoundEntry.h"
#include "model/FoundModel.h"

#include <QString>
#include <QTreeWidget>
#include <QTreeWidgetItem>

// A found entry under `parentId` (FAT, unmarked in the folder tree and the
// File Type list) in the found list and the id, children and parent hashes.
inline FoundEntry *AddModelEntry(quint32 id, quint32 parentId, quint8 attributes, const QString &name,
                                 quint64 size = 0, quint8 fsKind = FsFat)
{
    FoundEntry record{};
    record.id = id;
    record.parentId = parentId;
    record.attributes = attributes;
    record.size = size;
    record.fsKind = fsKind;
    record.treeMark = kMarkUnchecked;
    record.typeMark = kMarkUnchecked;
    FoundEntry *entry = NewFoundFileRecord(record, reinterpret_cast<const char16_t *>(name.utf16()));
    AppendToFoundList(entry);
    gApp.FoundIdIndex.insert(id, entry);
    gApp.FoundChildrenIndex.insert(parentId, entry);
    gApp.FoundParentIndex.insert(id, parentId);
    return entry;
}

// A checkable left item: caption, id (1), parent id (2), record "0" (5),
// FAT (8), unchecked.
inline QTreeWidgetItem *AddLeftItem(QTreeWidget *tree, QTreeWidgetItem *parent, quint32 id, quint32 parentId,
                                    const QString &caption)
{
    auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    item->setText(0, caption);
    item->setText(1, QString::number(id));
    item->setText(2, QString::number(parentId));
    item->setText(5, QStringLiteral("0"));
    item->setText(8, QString::number(FsFat));
    item->setCheckState(0, Qt::Unchecked);
    return item;
}

// One FAT volume as the program's only and selected drive, for pages that
// read the scanned source's kind; released with the model.
inline void UseFatVolumeDrive()
{
    FreeGlobalDriveList();
    Drive *drive = NewDrive(1);
    drive->Volume()->FileSysKind = FileSysFat;
    drive->Volume()->FsCode = 2;
    gApp.DriveList = gApp.DriveListTail = gApp.SelectedDrive = drive;
}

inline void ReleaseFatVolumeDrive()
{
    ClearFoundModel();
    gApp.SelectedDrive = nullptr;
    FreeGlobalDriveList();
}
