// The UDF reader of optical discs (ECMA-167 volumes with the OSTA rules,
// revisions 1.02 to 2.60): plain and bridge discs, packet-written discs
// with a virtual allocation table, discs with a metadata partition, and
// the older sessions a multisession history chain names. The optical-disc
// scan runs one UDFileSys per data track of a session that carries UDF
// structures; the reader adds a volume node and, below it, every folder
// and file the directory tree names. Files whose data lie in several
// extents get a DiscExtentNode in the drive information, through which the
// sector reader later reads them.
//
// Volumes whose logical blocks are not the disc's 2048-byte sectors (UDF
// written on a disk or an image file by mkudffs --blocksize=512, 1024 or
// 4096) are read in their own blocks, found by the anchor at block 256 of
// each size as it names itself; what the reader records for the sector
// reader (entries' first sectors, byte offsets, extent lists) is in the
// disc's 2048-byte sectors.
//
// Everything on the disc is outside input: every descriptor is taken only
// when its tag checksum holds, every length is bounded by the sector or
// buffer it indexes, allocation-descriptor chains and directory trees are
// cut where they loop, and a stop request ends every loop. Nothing is
// ever written to the disc.
#pragma once

#include "fs/common/FileSystemReader.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QString>
#include <QtGlobal>

#include <vector>

class CDFilesys;
struct DiscSessionRecord;
struct FoundEntry;
struct OpticalDriveRecord;

// One extent of the metadata file: sectors and first block inside the
// physical partition.
struct UdfMapNode
{
    quint32 length = 0;
    quint32 firstSector = 0;
};

// One extent of a directory, as its allocation descriptor gave it.
struct UdfDirExtent
{
    quint32 length = 0;      // as stored (type in the top two bits)
    quint32 firstSector = 0; // absolute
    quint32 entrySector = 0; // the directory's file entry
    quint32 holderSector = 0; // the descriptor that held the allocation descriptor
    quint8 type = 0;         // 0 short, 1 long, 2 extended
};

// An allocation descriptor decoded: the extent's bytes, its kind (0
// recorded, 1 allocated only, 2 neither, 3 the next descriptors), the
// block and the partition reference (short descriptors keep the entry's).
struct UdfExtent
{
    quint32 length = 0;
    quint8 kind = 0;
    quint32 block = 0;
    quint16 partition = 0;
};

// One file or extended file entry as the reader uses it.
struct UdfFileEntry
{
    quint32 sector = 0;
    quint16 tag = 0;      // 261 or 266
    quint8 fileType = 0;  // ICB file type
    quint8 adType = 0;    // 0 short, 1 long, 2 extended, 3 embedded
    quint64 informationLength = 0;
    quint8 modified[12] = {};
    QByteArray descriptors; // the allocation descriptor area (cut to the block)
    quint32 areaOffset = 0; // where that area begins in the entry's block
    quint16 partition = 0;  // the partition the entry lies in
};

class UDFileSys : public FileSystemReader
{
    Q_OBJECT
public:
    UDFileSys();
    ~UDFileSys() override;

    // Lists the UDF volume of the owner's current session, then the older
    // sessions the drive's history pointer names.
    void RunScan(CDFilesys *owner);
    // Frees the lists of the run.
    void ResetScanData();

    // --- Volume structures ----------------------------------------------
    // The anchor of the current (or, with `older`, the older) session, its
    // descriptor sequence and the partition set-up; false: no volume.
    bool ReadAnchor(bool older);
    // The main (or reserve) volume descriptor sequence: true when a
    // partition and a logical volume descriptor were read.
    bool ReadDescriptorSequence(bool reserve, bool older);
    void SetUpPartitions();
    // The table of a VAT file's data: 2.00 form (header) or 1.50 form
    // (trailing identifier); false when the form does not match.
    bool ReadVirtualAllocationTable(const QByteArray &data, bool form200);
    // The metadata file's extents from its allocation descriptors.
    void LoadMetadataMap(const UdfFileEntry &entry);
    // Absolute sector of a block of the metadata partition; 0 past its end.
    quint32 MapMetadataBlock(quint32 block) const;
    // The absolute sector of `block` of partition reference `partition`;
    // false when it has none.
    bool MapBlock(quint16 partition, quint32 block, quint32 *sector) const;

    // --- Files and folders ------------------------------------------------
    // The file set descriptor, the root's file entry and the tree below.
    void ReadFileSet();
    // One directory's identifiers and, depth first, its subdirectories.
    // `data` holds the directory's bytes (embedded or read from its extents).
    void ReadDirectory(const QByteArray &data, quint32 parentId, int depth);
    // The file entry at `sector`; false when it is none.
    bool ReadFileEntry(quint32 sector, quint16 partition, UdfFileEntry *entry);
    // The entry's allocation descriptors, following continuation
    // descriptors (tag 258); cut at loops and at a bound.
    std::vector<UdfExtent> FileExtents(const UdfFileEntry &entry);
    // The directory's extents appended to DirectoryExtents; the range added.
    void LoadDirectoryExtents(const UdfFileEntry &entry, const std::vector<UdfExtent> &extents);
    // A directory's bytes: its embedded data or its recorded extents joined
    // one after the other (a file identifier an extent end cuts in two is
    // whole in the result). Empty when the first read fails.
    QByteArray JoinSplitIdentifier(const UdfFileEntry &entry, const std::vector<UdfExtent> &extents);
    // Size of a file of several extents, with its DiscExtentNode keyed by
    // `key`; one extent: its length, no node.
    quint64 AddFileExtents(const std::vector<UdfExtent> &extents, quint32 key, bool *fragmented);
    // The sector of the entry an ICB names; by tag location when the VAT
    // is missing.
    bool LocateEntry(quint16 partition, quint32 block, quint32 *sector);
    // A file entry found by its tag location when the VAT is missing.
    bool FindDescriptor(quint32 tagLocation, quint32 *sector);

    // OSTA compressed Unicode: compression 8 (8-bit) or 16 (big-endian
    // UTF-16); anything else gives an empty name. At most 260 characters.
    static QString DecodeDString(const quint8 *source, quint32 length);
    // A dstring field (its last byte the used length).
    static QString DecodeDStringField(const quint8 *field, quint32 size);
    // An ECMA-167 timestamp as hhmmss and ddmmyyyy in local time.
    static bool ConvertTimestamp(const quint8 *stamp, quint32 *hhmmss, quint32 *ddmmyyyy);
    // True when `d` (at least 16 bytes) is a descriptor tag of `id` whose
    // checksum holds.
    static bool IsTag(const quint8 *d, quint16 id);
    // The revision text of a domain identifier's revision bytes.
    static QString RevisionTextOf(quint8 major, quint8 minor);

    // --- Older sessions -------------------------------------------------
    void ReadHistoryChain(quint32 sector);
    void ReadOldSession();

    CDFilesys *OwnerScan = nullptr;
    quint32 AnchorBase = 0;
    quint32 MainSequenceLength = 0, MainSequenceLocation = 0;
    quint32 ReserveSequenceLength = 0, ReserveSequenceLocation = 0;
    QString VolumeIdentifier;
    QString RevisionText;
    quint8 RevisionMajor = 0, RevisionMinor = 0;
    bool VirtualPartition = false, SparablePartition = false, MetadataPartition = false;
    bool MetadataMultiExtent = false;
    bool VatMissing = false;
    quint32 PartitionStart = 0, PartitionLength = 0;
    quint32 FsdBlock = 0;
    quint16 FsdPartition = 0;
    quint32 MetadataFileLocation = 0, MetadataMirrorLocation = 0;
    quint32 FsdLocation = 0;
    quint32 RootEntryLocation = 0;
    quint32 RootDirLocation = 0;
    quint32 VatEntryLocation = 0, VatDataLocation = 0;
    std::vector<quint32> VatEntries;
    quint32 CurrentEntrySector = 0;
    std::vector<UdfMapNode> MetadataMap;
    std::vector<UdfDirExtent> DirectoryExtents;
    std::vector<QByteArray> UdfHistoryEntries;
    quint32 OldSessionBase = 0;
    int OldSessionIndex = -1;
    bool MissingSession = false;
    // Partition maps by reference: 1 physical, 2 virtual, 3 sparable,
    // 4 metadata.
    std::vector<quint8> PartitionKinds;
    // Disc sectors (2048 bytes) read in one call at most.
    static constexpr quint32 kMaxReadSectors = 16384;
    // Bytes of one logical block of the volume being read.
    quint32 BlockBytes = 2048;

private:
    bool Stopped();
    // `count` logical blocks from block `first`.
    bool ReadBlocks(quint32 first, quint32 count, QByteArray *out);
    // `count` disc sectors of 2048 bytes from `first`.
    bool ReadDiscSectors(quint32 first, quint32 count, QByteArray *out);
    // Blocks read in one call at most.
    quint32 MaxReadBlocks() const;
    // The logical block that holds disc sector `sector`.
    quint32 BlockOfDiscSector(quint32 sector) const;
    // The anchor of a volume of blocks other than 2048 bytes at `base` (a
    // disc sector); BlockBytes is its block size when found.
    bool FindOtherBlockAnchor(quint32 base, QByteArray *anchor);
    // Sets a record's first disc sector and offset into it to byte `byte`.
    static void PlaceRecord(FoundEntry &record, quint64 byte);
    DiscSessionRecord &Session();
    const OpticalDriveRecord *Drive() const;
    void AddVolumeNode(const QString &name, quint32 firstSector);
    void EntryListed();
    // Forgets the partitions, maps and tables of the volume read last.
    void ClearVolume();
    // Builds the tag-location index of VatMissing lookups once.
    void IndexFileEntries();

    QElapsedTimer m_updateTimer;
    // First sectors of the directories walked in the current volume.
    QSet<quint32> m_pathSectors;
    QHash<quint32, quint32> m_entryIndex;
    // Session bases already read in this run: a chain naming one again
    // (or the current session) is not followed.
    QSet<quint32> m_sessionBases;
    bool m_entryIndexBuilt = false;
};
