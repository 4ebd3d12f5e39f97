// The lost-partition search file: the partitions a search listed, kept so
// that the search page can show them again without searching. It shares
// the scan-information file's header (product and notice texts, version
// slots) and marks itself with kind 12 where those files carry 11:
//
//   1. header, 2560 bytes: u16 record count at 109, product text at 111,
//      notice at 239, virtual-machine image kind at 1188, the build version
//      in the writing edition's slot (1350 data, 1354 photo), kind at 1358;
//   2. source block, 1024 bytes: date text (UTF-16, 32 units), source text
//      (UTF-16, 260 units) at 64, the kind mark at 584, the source's 8-bit
//      size text at 589 (32 bytes) and its DriveKind at 621;
//   3. per found partition (kinds 2, 3, 13, 14) in list order: the stored
//      968-byte Drive node, its 709-byte VolumeRecord and, for kinds 3 and
//      14, the directory-cluster list (u32 values, the record's count at
//      offset 330).
//
// Everything is little-endian; pointers are stored as zeros. The file is
// outside input: ParseLostSearchFile bounds every count by the bytes left
// before it takes them and never touches program state.
#pragma once

#include "disk/DriveRecords.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <memory>
#include <vector>

constexpr int kLostSearchHeaderBytes = 2560;
constexpr int kLostSearchSourceBlockBytes = 1024;
constexpr quint8 kLostSearchFileKind = 12;

namespace LostSearchOffset {
constexpr int RecordCount = 109; // u16
constexpr int Product = 111;     // 128 bytes, 8-bit
constexpr int Notice = 239;      // 37 bytes
constexpr int VmImageKind = 1188;
constexpr int DataVersion = 1350;  // u32
constexpr int PhotoVersion = 1354; // u32
constexpr int FileKind = 1358;
} // namespace LostSearchOffset

namespace LostSearchSourceOffset {
constexpr int DateText = 0;    // 32 UTF-16 units
constexpr int SourceText = 64; // 260 UTF-16 units
constexpr int Mark = 584;      // the file kind, as in the header
constexpr int SizeText = 589;  // 32 bytes, 8-bit
constexpr int SourceKind = 621;
} // namespace LostSearchSourceOffset

// The source text is read back up to this many units.
constexpr int kLostSearchSourceUnitsRead = 255;

// Kinds 2, 3, 13 and 14: the partitions a search lists.
bool IsLostPartitionKind(quint8 kind);
// Kinds 3 and 14: the rebuilt ones, which carry a directory-cluster list.
bool IsRebuiltPartitionKind(quint8 kind);

// What the source block says of the searched disk.
struct LostSearchSource
{
    QString text;       // image path, "model (serial)" or the VM image path
    QByteArray sizeText; // 8-bit, at most 32 bytes
    quint8 kind = 0;     // DriveKind 0, 4, 6 or 9; 0 when unknown
};

// The source of a search over `list`: the virtual-machine image when
// `vmImageType` is 1 to 5; else the first disk of kind 0 or 4 whose disk
// number is the drive number of the first found partition of kind 2 or 3
// (0 without one), or the first disk image of kind 6 or 9, whichever the
// list holds first. A disk is named by its model, " (" ("(" without a
// model), its serial or `untitledDisk`, and ")". Nothing found: all empty.
LostSearchSource LostSearchSourceOf(const Drive *list, quint32 vmImageType, const QString &vmImagePath,
                                    const QString &untitledDisk);

// The number of found partitions in `list`, at most 65535.
quint16 CountLostPartitions(const Drive *list);

// The whole file for the found partitions of `list`, written by edition
// `product` (16 data, 32 photo).
QByteArray BuildLostSearchFile(const Drive *list, quint8 product, quint32 vmImageType, const QString &dateText,
                               const LostSearchSource &source);

struct LostSearchDriveDeleter
{
    void operator()(Drive *drive) const { FreeDrive(drive); }
};
using LostSearchDrivePtr = std::unique_ptr<Drive, LostSearchDriveDeleter>;

// A file read back, detached from the program.
struct LostSearchImage
{
    // Product text, notice and version are those of the reading edition.
    bool accepted = false;
    quint8 vmImageType = 0;
    QString sourceText;
    QString sizeText;
    quint8 sourceKind = 0;
    quint16 recordCount = 0; // as the header says
    // The partitions read in full, in file order: fresh nodes of the stored
    // id and kind with bit 0 of their flags set, a VolumeRecord each and,
    // for kinds 3 and 14, the directory-cluster list when one was stored.
    std::vector<LostSearchDrivePtr> drives;
    // The file ended early or held a record that could not be taken.
    bool damaged = false;
};

// Reads a file for edition `product`. A file of another edition or version,
// or shorter than its header, is not accepted and yields no partition; a
// record cut short or whose list runs past the end ends the reading with
// what came before it.
LostSearchImage ParseLostSearchFile(const char *data, qsizetype size, quint8 product);
