// The HFS and HFS Plus volumes of Macintosh and hybrid discs: the volume
// header (or master directory block) at the session's base or at the
// partition the Apple partition map names, the catalog B-tree's header
// node, and the chain of leaf nodes from the first leaf, every folder and
// file record becoming an entry under a volume node of the disc's tree.
// When the chain breaks or no first leaf is known, the catalog area is
// searched sector by sector for leaf nodes and those are read too.
//
// The disc is read only through the optical scan's sector reader (track
// mode 1, 2048-byte sectors), each read tried up to six times; every
// on-disc number is big-endian and every count, offset and link is checked
// against the node it lies in before it is used. One HFSFileSys serves one
// track: the optical scan creates it, runs it once and deletes it.
#pragma once

#include "fs/common/FileSystemReader.h"
#include "fs/common/HfsVolumeHeader.h"
#include "model/FoundEntry.h"

#include <QSet>
#include <QString>
#include <QtGlobal>

#include <vector>

class CDFilesys;
struct DiscSessionRecord;

// One extent of a B-tree file from the volume header.
struct HfsExtentNode
{
    quint64 firstBlock = 0;
    quint32 blockCount = 0;
};

// A leaf node the sector search found.
struct HfsLeafNodeRef
{
    quint32 forwardLink = 0;
    quint32 backwardLink = 0;
    quint8 kind = 0;   // 0xFF for a leaf
    quint8 height = 0; // 1
    quint16 recordCount = 0;
    quint16 byteOffset = 0; // of the node inside its sector
    quint32 sector = 0;     // 2048-byte sector of the node
};

// The sort order of the found leaf nodes: by forward link, unsigned.
bool CompareLeafLinks(const HfsLeafNodeRef &a, const HfsLeafNodeRef &b);

// Volume kinds of VolumeKind and the session's HfsVolumeKind.
constexpr quint8 kHfsVolumeClassic = 2;
constexpr quint8 kHfsVolumePlus = 7;
constexpr quint8 kHfsVolumeNone = 5;

class HFSFileSys : public FileSystemReader
{
    Q_OBJECT
public:
    HFSFileSys();
    ~HFSFileSys() override;

    // The whole run on the current session and track of `owner`.
    void RunScan(CDFilesys *owner);
    // Frees the extent lists and empties the three node lists.
    void ResetScanData();

    // --- Volume header -------------------------------------------------------------
    // The main header at the volume start, else the alternate one near the
    // partition end; false when neither is there.
    bool FindVolumeHeader();
    // The header at byte `offset` of `data` (`size` bytes): loads it and the
    // two B-tree headers; false when it is no usable HFS or HFS Plus header.
    bool ParseVolumeHeader(const quint8 *data, quint32 size, quint32 offset);
    void LoadVolumeHeader();
    void LoadMasterDirectoryBlock();
    void ReadExtentsHeader();
    void ReadCatalogHeader();

    // --- Catalog -------------------------------------------------------------------
    // Follows the leaf chain from node `firstNode`.
    void WalkLeafNodes(quint32 firstNode);
    // The node size from the leaf nodes of the catalog area (0: none found).
    quint16 FindNodeSize();
    // Looks through the catalog area from `catalogSector` for leaf nodes.
    void SearchBrokenDirectories(quint32 catalogSector);
    // Reads the leaf nodes the search found, in forward-link order.
    void ReadBrokenLeafNodes();
    // The records of one node (`node`, NodeSize bytes, read from `sector`):
    // `records` of them; false when every record slot was empty.
    bool ParseLeafRecords(const quint8 *node, quint32 records, quint32 sector);
    // The volume node of the session copy's VolumeLabel ("HFS Volume" when
    // it is empty).
    void AddVolumeNode();

    // --- State of one run ----------------------------------------------------------
    CDFilesys *OwnerScan = nullptr;
    // In host order: the HFS Plus volume header or the HFS master directory
    // block, by VolumeKind.
    HfsVolumeHeader VolumeHeader{};
    HfsMasterDirectoryBlock MasterBlock{};
    quint8 VolumeKind = kHfsVolumeNone;
    // The volume's first 512-byte block on the disc and the partition's
    // length in them; the same start as a 2048-byte sector and the byte
    // offset inside it.
    quint64 VolumeStart512 = 0;
    quint64 PartitionBlocks512 = 0;
    quint32 VolumeStartSector = 0;
    quint32 VolumeStartOffset = 0;
    std::vector<HfsExtentNode> CatalogExtents;
    std::vector<HfsExtentNode> ExtentsFileExtents;
    quint64 CatalogStart512 = 0;
    quint64 ExtentsStart512 = 0;
    // The catalog's header node as a sector and the byte offset inside it.
    quint32 CatalogStartSector = 0;
    quint32 CatalogStartOffset = 0;
    HfsBTreeHeaderFields CatalogHeader;
    HfsBTreeHeaderFields ExtentsHeader;
    quint16 NodeSize = 0;
    quint32 ReadError = 0;
    quint32 LostVolume = 0;
    quint32 EmptyLeaf = 0;
    quint32 VolumeNodeAdded = 0;
    quint32 MaxEntryId = 0;
    // Entries (folders and files) this run added.
    quint32 EntriesAdded = 0;

    // The leaf nodes the sector search found, the same sorted for reading,
    // and the forward links of the leaves the walk read.
    std::vector<HfsLeafNodeRef> BrokenLeafNodes;
    std::vector<HfsLeafNodeRef> SortedLeafNodes;
    std::vector<quint32> WalkedLinks;

private:
    DiscSessionRecord &Session() const;
    bool Stopped() const;
    void Text(const QString &text);
    // `count` sectors from `first`, up to six attempts; false when all fail.
    bool ReadDisc(quint32 first, quint32 count, std::vector<quint8> &out);
    // The node at byte `position` from CatalogStartSector: read into
    // `buffer` (NodeSize bytes at `*node`), its first sector in `*sector`.
    bool ReadNodeAt(quint64 position, std::vector<quint8> &buffer, const quint8 **node, quint32 *sector);
    // The volume node named "Lost HFS Disc", the walk's or the search's.
    void AddLostVolumeNode();
    // One record at `offset` (its data at `data`) of a node whose records
    // end at `recordsEnd`.
    void AddRecord(const quint8 *node, quint32 recordsEnd, quint32 offset, quint32 data, quint32 sector);
    // The first sector and byte offset of a data fork's first extent.
    void DataPosition(quint64 startBlock, FoundEntry &entry) const;

    // Node numbers the walk has read (a chain that comes back ends there).
    QSet<quint32> m_walkedNodes;
};
