// Records of the NTFS reader's scan state that this library declares so that
// the reader can own and release them; the passes that fill them arrive with
// the quick scan, the deep scan and the journal pass.
#pragma once

#include <QtGlobal>

#include <cstddef>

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

// A folder cluster of a FAT file system that used the volume before, met by
// the deep scan's cluster search (ascending sector).
struct FatFolderClusterNode
{
    FatFolderClusterNode *next = nullptr;
    quint32 parentCluster = 0; // first cluster of the parent, from ".." (0 for the root's folders)
    qint64 sector = 0;         // first sector of the cluster, relative to the volume
    quint8 done = 0;           // handled by the FAT-remnant pass
    quint32 ownCluster = 0;    // the folder's own first cluster, from "."
    quint8 firstEntry = 0;     // 1: the cluster begins with the "." and ".." entries
};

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

// A folder entry of a former FAT root folder (FAT-remnant pass).
struct FatRootName
{
    FatRootName *next = nullptr;
    quint32 cluster = 0;
    quint32 nameBytes = 0;
    char16_t *name = nullptr; // owned
};
