// Records of the NTFS reader's scan state that this library declares so that
// the reader can own and release them; the passes that fill them arrive with
// the quick scan, the deep scan and the journal pass.
#pragma once

#include "fs/common/FatRemnantWalk.h"
#include "fs/common/RawFileItem.h"
#include "model/FoundEntry.h"

#include <QtGlobal>

#include <QString>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// One 18-byte record of a decoded run list (the run list of $MFT is an
// array of them).
constexpr int kRunRecordBytes = 18;

#pragma pack(push, 1)

// Where the deep scan met one MFT record; stored whole (30 bytes) in
// scan-information files.
struct NtfsRecordLocation
{
    quint64 sector;        // sector read in which the record begins, relative to the partition
    quint16 slotOffset;    // byte offset of the record inside that read (slot x 1024)
    quint32 id;            // id given by the deep scan
    quint32 parentRecord;  // from the record's $FILE_NAME, 0 when none
    quint32 recordNumber;  // the record header's field at offset 44
    quint32 isFile;        // 1 file record, 0 folder record
    quint32 noParent;      // 1 when the record has no parent
};

#pragma pack(pop)

static_assert(sizeof(NtfsRecordLocation) == 30, "NtfsRecordLocation is 30 bytes");
static_assert(offsetof(NtfsRecordLocation, slotOffset) == 8 && offsetof(NtfsRecordLocation, id) == 10
                  && offsetof(NtfsRecordLocation, parentRecord) == 14
                  && offsetof(NtfsRecordLocation, recordNumber) == 18
                  && offsetof(NtfsRecordLocation, isFile) == 22
                  && offsetof(NtfsRecordLocation, noParent) == 26,
              "NtfsRecordLocation layout");

// A deleted file whose record lost its run list; the journal pass rebuilds it.
struct NtfsEmptyDeletedFile
{
    NtfsEmptyDeletedFile *next = nullptr;
    quint32 id = 0;
    quint32 record = 0;
    quint32 recordCluster = 0;
    quint32 recordVcn = 0;
    quint32 runRecordCount = 0;
    quint32 runRecordBlockSize = 0;
    quint16 clusterBlockOffset = 0;
    quint16 dataAttributeOffset = 0;
    quint16 runListOffset = 0;
    quint8 *runRecords = nullptr; // owned block of 18-byte run records
    quint8 attributeKind = 0;     // 0 plain, 1 compressed, 2 encrypted
    quint64 size = 0;
};

// One run of $LogFile: absolute first cluster and cluster count minus one.
struct LogFileRun
{
    quint32 firstCluster = 0;
    quint32 lastOffset = 0;
    LogFileRun *next = nullptr;
};

#pragma pack(push, 1)

// One decoded run of a mapping-pairs list (18 bytes). The link is the next
// node in the list form and zero in the array forms. Position rule: a record
// tagged 'S' starts a list and its offset field is the absolute first
// cluster; 'M' moves the current cluster by the field read as a signed
// number of offsetSize bytes; offsetSize 0 is a sparse run that leaves the
// current cluster where it is.
struct RunRecord
{
    quint64 link;
    quint32 length;      // clusters
    quint32 offsetField; // as stored, not sign-extended; 0 for a sparse run
    quint8 offsetSize;   // bytes of the offset field, 0 sparse, 1 to 4
    quint8 tag;          // 'S' first run of one decoder call, 'M' later ones
};

// One run of an LZNT1-compressed file (12 bytes), with the marks of the
// 16-cluster compression units.
struct CompressedRunRecord
{
    quint32 length;
    quint32 offsetField; // 0 sparse or tail piece; split piece: parent's field + parent's kept length
    quint8 offsetSize;   // 0 to 4
    quint8 tag;          // 'S', 'M', or 0 for the sparse tail piece of a unit
    quint8 compressed;   // 1: part of a compressed unit
    quint8 sparse;       // 1: sparse outside any compressed unit
};

// Where a FILE record keeps its data or index (ParseFileRecord).
struct FileRecordInfo
{
    quint16 dataOffset;   // run list (non-resident), resident $DATA attribute, or first entry of a resident index
    quint8 resident;      // 1 resident, 0 non-resident
    quint8 stream;        // 0x20 $DATA; 0x10 a folder index, or alone: the data lies in extension records
    quint16 indexEntries; // first entry of a non-empty $INDEX_ROOT followed by $INDEX_ALLOCATION, else 0
    quint8 attributeKind; // 0 plain, 1 compressed, 2 encrypted
};

// One record number of an attribute list (allocated zeroed; the caller frees
// the list with FreeExtensionRecords).
struct ExtensionRecordNode
{
    ExtensionRecordNode *next;
    quint32 recordNumber;
};

#pragma pack(pop)

static_assert(sizeof(RunRecord) == kRunRecordBytes, "RunRecord is 18 bytes");
static_assert(offsetof(RunRecord, length) == 8 && offsetof(RunRecord, offsetField) == 12
                  && offsetof(RunRecord, offsetSize) == 16 && offsetof(RunRecord, tag) == 17,
              "RunRecord layout");
constexpr int kCompressedRunRecordBytes = 12;
static_assert(sizeof(CompressedRunRecord) == kCompressedRunRecordBytes, "CompressedRunRecord is 12 bytes");
static_assert(offsetof(CompressedRunRecord, offsetField) == 4 && offsetof(CompressedRunRecord, offsetSize) == 8
                  && offsetof(CompressedRunRecord, tag) == 9 && offsetof(CompressedRunRecord, compressed) == 10
                  && offsetof(CompressedRunRecord, sparse) == 11,
              "CompressedRunRecord layout");
static_assert(sizeof(FileRecordInfo) == 7 && offsetof(FileRecordInfo, resident) == 2
                  && offsetof(FileRecordInfo, stream) == 3 && offsetof(FileRecordInfo, indexEntries) == 4
                  && offsetof(FileRecordInfo, attributeKind) == 6,
              "FileRecordInfo layout");
static_assert(sizeof(ExtensionRecordNode) == sizeof(void *) + 4, "ExtensionRecordNode layout");

void FreeExtensionRecords(ExtensionRecordNode *head);

// The current cluster after one run record (position rule above).
inline qint64 ApplyRunPosition(qint64 current, quint8 tag, quint32 offsetField, quint8 offsetSize)
{
    if (offsetSize == 0 || offsetSize > 4)
        return current;
    if (tag == 'S')
        return qint64(offsetField);
    const unsigned shift = 32u - 8u * offsetSize;
    const qint32 delta = qint32(offsetField << shift) >> shift;
    return current + delta;
}

// Size of a scratch buffer that GetDataRunList and ReadFileContent fill with
// a resident value or the record's first sector: pass at least this many bytes.
constexpr int kRecordCopyBytes = 4096;

// One folder met by a scan (allocated zeroed; the reader's folder-node list
// keeps them in the order of creation).
struct NtfsFolderNode
{
    NtfsFolderNode *next = nullptr;
    quint32 record = 0;
    quint32 key = 0;
    quint32 parent = 0;
    quint32 createdHigh = 0, createdLow = 0;
    quint32 modifiedHigh = 0, modifiedLow = 0;
    quint8 flags = 0;        // bit 0 deleted, bit 1 compressed, bit 3 encrypted, bit 2 raw-data folder
    quint8 holdsSelected = 0;
    quint32 nameBytes = 0;
    char16_t *name = nullptr; // owned
    quint8 linked = 0;
    quint8 inTree = 0;
    quint8 system = 0;
    quint8 fsKind = 2;
    quint32 rawFileCount = 0; // Raw Data type folders: files after the first
};

// One MFT record that the whole-volume quick scan took; a later deep scan of
// the same volume takes these instead of reading the $MFT again.
struct MftRecordEntry
{
    quint64 sector = 0;      // relative to the partition
    quint16 slotOffset = 0;  // slot x 1024 inside that sector read
    quint32 parent = 0;
    quint32 record = 0;
    quint32 isFile = 0;
    quint32 modifiedLow = 0, modifiedHigh = 0;
    quint32 createdLow = 0, createdHigh = 0;
    quint64 size = 0;        // 0 for folders
    quint8 flags = 0;
    quint8 system = 0;
    quint16 dataAttributeOffset = 0;
    quint16 runListOffset = 0;
};

// The records a quick scan kept, packed one after the other in blocks of
// bytes: each field as a variable-length number, most of them as the
// difference to the record before (neighbouring records lie in neighbouring
// sectors, under the same folder, written moments apart), the name in one
// byte a unit when every unit fits. A volume of ten million files keeps
// about a third of what fixed records with a name buffer beside them took.
// Read back in the order of appending, with a cursor.
class MftRecordList
{
public:
    // Where a reading stands, and the record read before (the base of the
    // next one's differences).
    struct Cursor
    {
        size_t block = 0;
        size_t at = 0;
        size_t read = 0;
        MftRecordEntry last;
    };

    bool empty() const { return m_count == 0; }
    size_t size() const { return m_count; }
    // Appends the record with `name` (at most 65535 units kept). False when
    // no memory was left for it; the list stays as it was.
    bool Append(const MftRecordEntry &entry, std::u16string_view name);
    // The next record and its name; false after the last one.
    bool Next(Cursor &cursor, MftRecordEntry &entry, std::u16string &name) const;
    // Empties the list and gives its memory back.
    void Free();

private:
    struct Block
    {
        std::unique_ptr<quint8[]> bytes;
        size_t used = 0;
        size_t capacity = 0;
    };
    std::vector<Block> m_blocks;
    size_t m_count = 0;
    MftRecordEntry m_last;
};

// What one MFT record says about itself, read once by the scans that list it.
struct MftRecordFacts
{
    quint32 number = 0;           // the header's record number (offset 44)
    quint32 parent = 0;           // from $FILE_NAME, 0 when none
    quint8 flags = 0;             // the header's flags byte (offset 22): bit 0 in use, bit 1 folder
    quint8 *nameRecord = nullptr; // the record that holds $FILE_NAME
    quint32 createdHigh = 0, createdLow = 0;
    quint32 modifiedHigh = 0, modifiedLow = 0;
    quint8 system = 0;
    // No parent here, and an extension record holds the name (its place
    // was not known when the record was read).
    bool nameElsewhere = false;
    bool IsFolder() const { return flags == 2 || flags == 3; }
    bool IsDeleted() const { return flags == 0 || flags == 2; }
};

struct MftRecordEntry;
// The facts a kept table entry still holds (no name record, no flags byte).
MftRecordFacts FactsOfTableEntry(const MftRecordEntry &entry);

// A folder met by the tree builder or a held-back chain.
struct NtfsFolderQueueNode
{
    quint32 record = 0;
    quint8 fsKind = 2;
};

