// What the two HTML exports of the result page share: the source kind the
// dates are read by, which entries of an id belong to a folder item, the
// date texts, the numbering of the folder tree and a folder's subfolder
// numbers and the text-to-bytes conversion (the escaping and the cleaning of
// names are in ExportRecordText). GUI thread only.
#pragma once

#include "ui/results/ExportRecordText.h"

#include <QByteArray>
#include <QString>

struct FoundEntry;
class QTreeWidget;
class QTreeWidgetItem;

// Date selectors of FormatEntryDateText.
constexpr int kExportCreatedDate = 10;
constexpr int kExportModifiedDate = 20;

// The file-system kind the exports read an entry's times by: 5 for an
// optical disc, the volume's kind (FAT for a RAW volume), FAT for whole
// disks and images, else 0.
quint8 GetSourceFileSysKind();

// The id of the root folder of the source's file system (1 FAT, exFAT and
// ext; 2 HFS+, APFS and logical images; 5 NTFS and BTRFS), 0 for none.
quint32 ExportRootId(quint8 sourceKind);

// Whether `entry` belongs to the folder item of `folderId` and `folderKind`
// (its FoundFsKind): always on optical discs and under the root folder,
// else when the entry's kind is the folder's.
bool MatchesFolderFileSystem(quint32 folderId, quint32 folderKind, const FoundEntry &entry, quint8 sourceKind);

// The creation (selector 10) or modification (20) date of `entry` as the
// exports write it: "--" where the source kind has no date for it, an
// empty text where the stored fields make no date.
QString FormatEntryDateText(const FoundEntry &entry, quint8 sourceKind, int selector, bool yearFirst);

// Both date texts of `entry` as FormatEntryDateText gives them, from one
// decoding of its stored fields.
void FormatEntryDateTexts(const FoundEntry &entry, quint8 sourceKind, bool yearFirst, QString &created,
                          QString &modified);

// The entry's name: up to its first zero unit, at most 255 units.
QString ExportEntryName(const FoundEntry &entry);

// Writes each item's path (column 10: the parent's path, a backslash and
// the cleaned name; a top-level item's name as it is) and its pre-order
// number (column 11); returns the number of items.
int NumberFolderTreeItems(QTreeWidget &tree);

// The numbers (column 11) of the item's direct subfolders that belong to
// it, joined by "*"; empty when there are none.
QString SubfolderNumberList(const QTreeWidgetItem &item, quint32 folderId, quint32 folderKind, quint8 sourceKind);

// `text` as bytes of `codePage` ("UTF-8" for every export); another code
// page through the system's codecs; false with the reason when the code
// page is not available here.
bool ConvertWideToMultiByte(const QString &text, const QByteArray &codePage, QByteArray &bytes,
                            QString *error = nullptr);
