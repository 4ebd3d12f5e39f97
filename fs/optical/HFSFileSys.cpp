// The HFS and HFS Plus reader of optical discs.
//
// Places are kept in 512-byte blocks from the disc's start and turned into
// a 2048-byte sector and a byte offset inside it when read: a volume (and
// its allocation blocks) need not begin on a sector boundary.
//
// Catalog records (big-endian). HFS Plus key: 16-bit key length, parent id
// at 2, 16-bit name length (UTF-16 units) at 6, the name at 8. HFS key: byte
// key length, parent id at 2, byte name length at 6, the MacRoman name at 7.
// The record data follow the key at an even offset; the record type is a
// 16-bit value (HFS Plus) or a byte followed by a zero byte (HFS): 1 folder,
// 2 file, 3 and 4 threads.
#include "fs/optical/HFSFileSys.h"

#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "fs/optical/CDFilesys.h"
#include "model/OpticalDiscNodes.h"

#include <QCoreApplication>
#include <QTextCodec>

#include <algorithm>
#include <cstring>

namespace {

constexpr int kReadAttempts = 6;
constexpr quint32 kRootParentId = 1;
constexpr quint32 kRootFolderId = 2;
constexpr quint32 kMaxNameUnits = 260;
// The session's VolumeLabel holds 64 units with its terminator.
constexpr int kMaxLabelUnits = 63;
constexpr quint32 kNodeSearchRounds = 4096;
// Rounds of the search without a first leaf that end on a last leaf.
constexpr quint32 kLastLeafRounds = 20;
// The largest node the reader takes (a node size is a power of two).
constexpr quint32 kMaxNodeSize = 32768;
constexpr quint32 kMaxReadSectors = kMaxNodeSize / kDataSectorBytes + 1;
// Record data as far as the reader reads them.
constexpr quint32 kPlusFolderData = 20;
constexpr quint32 kPlusFileData = 168;
constexpr quint32 kClassicFolderData = 18;
constexpr quint32 kClassicFileData = 86;

QString Tr(const char *text) { return QCoreApplication::translate("HFSFileSys", text); }

std::u16string Utf16(const QString &s)
{
    return std::u16string(reinterpret_cast<const char16_t *>(s.utf16()), size_t(s.size()));
}

// HFS names are MacRoman, whatever the locale says.
QString MacRomanText(const quint8 *bytes, quint32 count)
{
    static QTextCodec *const roman = QTextCodec::codecForName("Apple Roman");
    const char *text = reinterpret_cast<const char *>(bytes);
    return roman ? roman->toUnicode(text, int(count)) : QString::fromLatin1(text, int(count));
}

// Control characters are shown as blanks.
QString Shown(QString name)
{
    for (QChar &c : name)
        if (c.unicode() < 0x20)
            c = QLatin1Char(' ');
    return name;
}

bool IsNodeSizeUsable(quint32 size)
{
    return size >= 512 && size <= kMaxNodeSize && (size & (size - 1)) == 0;
}

// The leaf test of the searches: kind 0xFF, height 1, records.
bool IsLeafNode(const quint8 *node)
{
    return node[8] == 0xFF && node[9] == 1 && ReadBigEndian16(node + 10) != 0;
}

// Record 0 of a node of `size` bytes at `node` begins right after the
// descriptor.
bool FirstRecordAt14(const quint8 *node, quint32 size)
{
    return ReadBigEndian16(node + size - 2) == kHfsNodeDescriptorBytes;
}

} // namespace

bool CompareLeafLinks(const HfsLeafNodeRef &a, const HfsLeafNodeRef &b)
{
    return a.forwardLink < b.forwardLink;
}

HFSFileSys::HFSFileSys() = default;

HFSFileSys::~HFSFileSys() = default;

DiscSessionRecord &HFSFileSys::Session() const
{
    return OwnerScan->CurrentScanSession->Session;
}

bool HFSFileSys::Stopped() const
{
    return OwnerScan->Stopped();
}

void HFSFileSys::Text(const QString &text)
{
    emit ProcessInfo(text);
    if (OwnerScan->Info)
        OwnerScan->Info(text);
}

void HFSFileSys::ResetScanData()
{
    std::vector<HfsExtentNode>().swap(CatalogExtents);
    std::vector<HfsExtentNode>().swap(ExtentsFileExtents);
    std::vector<HfsLeafNodeRef>().swap(BrokenLeafNodes);
    std::vector<HfsLeafNodeRef>().swap(SortedLeafNodes);
    std::vector<quint32>().swap(WalkedLinks);
    m_walkedNodes.clear();
}

bool HFSFileSys::ReadDisc(quint32 first, quint32 count, std::vector<quint8> &out)
{
    if (count == 0 || count > kMaxReadSectors || quint64(first) + count > 0xFFFFFFFFull)
        return false;
    out.assign(size_t(count) * kDataSectorBytes, 0);
    for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
        if (OwnerScan->ReadBlocks) {
            QByteArray data;
            if (OwnerScan->ReadBlocks(first, count, &data) && quint32(data.size()) >= count * kDataSectorBytes) {
                std::memcpy(out.data(), data.constData(), out.size());
                return true;
            }
        } else if (OwnerScan->ReadDeviceSectors(first, count, out.data(), kTrackMode1) >= count * kDataSectorBytes) {
            return true;
        }
    }
    std::fill(out.begin(), out.end(), 0);
    return false;
}

bool HFSFileSys::ReadNodeAt(quint64 position, std::vector<quint8> &buffer, const quint8 **node, quint32 *sector)
{
    const quint64 first = CatalogStartSector + position / kDataSectorBytes;
    const quint32 within = quint32(position % kDataSectorBytes);
    const quint32 sectors = (within + NodeSize + kDataSectorBytes - 1) / kDataSectorBytes;
    *sector = first <= 0xFFFFFFFFull ? quint32(first) : 0;
    *node = buffer.data();
    if (first > 0xFFFFFFFFull || !ReadDisc(quint32(first), sectors, buffer)) {
        buffer.assign(NodeSize, 0);
        *node = buffer.data();
        return false;
    }
    *node = buffer.data() + within;
    return true;
}

// --- The run ----------------------------------------------------------------------------------

void HFSFileSys::RunScan(CDFilesys *owner)
{
    OwnerScan = owner;
    MaxEntryId = 0;
    EntriesAdded = 0;
    ReadError = LostVolume = EmptyLeaf = VolumeNodeAdded = 0;
    CatalogHeader = HfsBTreeHeaderFields();
    m_walkedNodes.clear();
    if (!owner || !owner->CurrentScanSession)
        return;
    if (!FindVolumeHeader())
        return;
    if (CatalogHeader.firstLeaf != 0)
        WalkLeafNodes(CatalogHeader.firstLeaf);
    else
        ReadError = 1;
    Text(QString());

    if (ReadError && !Stopped() && (CatalogHeader.firstLeaf != 0 || FindNodeSize() != 0)) {
        SearchBrokenDirectories(CatalogStartSector);
        std::stable_sort(BrokenLeafNodes.begin(), BrokenLeafNodes.end(), CompareLeafLinks);
        ReadBrokenLeafNodes();
        if (!VolumeNodeAdded)
            AddLostVolumeNode();
        if (OwnerScan->Feed)
            AddAudioTrackItem(*OwnerScan->Feed, LostVolume != 0);
    }
    if (EmptyLeaf) {
        if (!VolumeNodeAdded)
            AddLostVolumeNode();
        if (OwnerScan->Feed)
            AddAudioTrackItem(*OwnerScan->Feed, true);
    }
    if (EntriesAdded)
        OwnerScan->NextEntryId = MaxEntryId + 1;
}

// --- Volume header ------------------------------------------------------------------------------

bool HFSFileSys::FindVolumeHeader()
{
    DiscSessionRecord &session = Session();
    VolumeKind = kHfsVolumeNone;
    VolumeStart512 = quint64(session.BaseSector) * 4 + session.HfsStartBlock;
    PartitionBlocks512 = session.HfsBlockCount;
    if (VolumeStart512 / 4 > 0xFFFFFFFFull)
        return false;
    VolumeStartSector = quint32(VolumeStart512 / 4);
    VolumeStartOffset = quint32(VolumeStart512 % 4) * 512;
    session.HfsVolumeStart = VolumeStartSector;

    // Only the sectors the header lies in are read: a partition may end
    // with the disc.
    const auto sectorsFor = [](quint32 offset) { return (offset + 512 + kDataSectorBytes - 1) / kDataSectorBytes; };
    std::vector<quint8> data;
    quint32 offset = VolumeStartOffset + 1024;
    if (ReadDisc(VolumeStartSector, sectorsFor(offset), data)
        && ParseVolumeHeader(data.data(), quint32(data.size()), offset))
        return true;
    // The alternate header: at byte E x 512 + 1024, - 1024 (where HFS Plus
    // keeps it), - 3072 and - 5120, E the partition's end block.
    const quint64 end = VolumeStart512 + PartitionBlocks512;
    offset = quint32(end % 4) * 512 + 1024;
    for (quint64 k = 0; k < 4; ++k) {
        if (Stopped())
            return false;
        if (end / 4 < k || end / 4 - k > 0xFFFFFFFFull)
            continue;
        if (ReadDisc(quint32(end / 4 - k), sectorsFor(offset), data)
            && ParseVolumeHeader(data.data(), quint32(data.size()), offset))
            return true;
    }
    return false;
}

bool HFSFileSys::ParseVolumeHeader(const quint8 *data, quint32 size, quint32 offset)
{
    qint32 blocksPer512 = 0;
    DiscSessionRecord &session = Session();
    if (ParseHfsPlusVolumeHeader(data, size, offset, 512, VolumeHeader, blocksPer512) == HfsHeaderCheck::Usable) {
        VolumeKind = kHfsVolumePlus;
        session.HfsVolumeKind = VolumeKind;
        session.HfsTotalBlocks = VolumeHeader.totalBlocks;
        session.HfsBlockSize = VolumeHeader.blockSize;
        LoadVolumeHeader();
        return true;
    }
    if (ParseHfsMasterDirectoryBlock(data, size, offset, 512, MasterBlock, blocksPer512) == HfsHeaderCheck::Usable) {
        VolumeKind = kHfsVolumeClassic;
        session.HfsVolumeKind = VolumeKind;
        session.HfsTotalBlocks = MasterBlock.blockCount;
        session.HfsBlockSize = MasterBlock.blockSize;
        LoadMasterDirectoryBlock();
        return true;
    }
    VolumeKind = kHfsVolumeNone;
    return false;
}

void HFSFileSys::LoadVolumeHeader()
{
    // The conversion set every fork's logical size from its blocks.
    CatalogExtents.clear();
    ExtentsFileExtents.clear();
    for (const HfsExtentDescriptor &x : VolumeHeader.extentsFile.extents) {
        if (x.startBlock == 0 || x.blockCount == 0)
            break;
        ExtentsFileExtents.push_back({x.startBlock, x.blockCount});
    }
    for (const HfsExtentDescriptor &x : VolumeHeader.catalogFile.extents) {
        if (x.startBlock == 0 || x.blockCount == 0)
            break;
        CatalogExtents.push_back({x.startBlock, x.blockCount});
    }
    const quint64 per512 = VolumeHeader.blockSize / 512;
    ExtentsStart512 = VolumeStart512 + per512 * VolumeHeader.extentsFile.extents[0].startBlock;
    ReadExtentsHeader();
    CatalogStart512 = VolumeStart512 + per512 * VolumeHeader.catalogFile.extents[0].startBlock;
    ReadCatalogHeader();
}

void HFSFileSys::LoadMasterDirectoryBlock()
{
    CatalogExtents.clear();
    ExtentsFileExtents.clear();
    for (const HfsSmallExtent &x : MasterBlock.extentsExtents) {
        if (x.startBlock == 0 && x.blockCount == 0)
            break;
        ExtentsFileExtents.push_back({x.startBlock, x.blockCount});
    }
    for (const HfsSmallExtent &x : MasterBlock.catalogExtents) {
        if (x.startBlock == 0 && x.blockCount == 0)
            break;
        CatalogExtents.push_back({x.startBlock, x.blockCount});
    }
    const quint64 base = VolumeStart512 + MasterBlock.firstBlockSector;
    const quint64 per512 = MasterBlock.blockSize / 512;
    ExtentsStart512 = base + per512 * MasterBlock.extentsExtents[0].startBlock;
    ReadExtentsHeader();
    CatalogStart512 = base + per512 * MasterBlock.catalogExtents[0].startBlock;
    ReadCatalogHeader();
}

void HFSFileSys::ReadExtentsHeader()
{
    ExtentsHeader = HfsBTreeHeaderFields();
    const quint64 sector = ExtentsStart512 / 4;
    Session().HfsExtentsStart = quint32(qMin<quint64>(sector, 0xFFFFFFFFull));
    std::vector<quint8> data;
    if (sector <= 0xFFFFFFFFull && ReadDisc(quint32(sector), 1, data))
        ExtentsHeader = ParseHfsBTreeHeader(data.data() + (ExtentsStart512 % 4) * 512);
}

void HFSFileSys::ReadCatalogHeader()
{
    CatalogHeader = HfsBTreeHeaderFields();
    NodeSize = 0;
    const quint64 sector = CatalogStart512 / 4;
    // A catalog past any sector number stays unreadable.
    CatalogStartSector = quint32(qMin<quint64>(sector, 0xFFFFFFFFull));
    CatalogStartOffset = quint32(CatalogStart512 % 4) * 512;
    DiscSessionRecord &session = Session();
    session.HfsCatalogStart = CatalogStartSector;
    std::vector<quint8> data;
    if (sector <= 0xFFFFFFFFull && ReadDisc(CatalogStartSector, 1, data)) {
        const HfsBTreeHeaderFields fields = ParseHfsBTreeHeader(data.data() + CatalogStartOffset);
        // A header whose node size no B-tree has is no header: the node
        // size and the leaves are then searched for.
        if (IsNodeSizeUsable(fields.nodeSize)) {
            CatalogHeader = fields;
            NodeSize = fields.nodeSize;
        }
    }
    session.HfsNodeSize = NodeSize;
}

// --- Leaf walk ---------------------------------------------------------------------------------

void HFSFileSys::WalkLeafNodes(quint32 firstNode)
{
    std::vector<quint8> buffer;
    quint32 n = firstNode;
    while (n != 0 && NodeSize != 0 && !Stopped()) {
        if (m_walkedNodes.contains(n)) {
            // The chain comes back to a node it has read: the rest of the
            // catalog is searched for.
            ReadError = 1;
            break;
        }
        m_walkedNodes.insert(n);
        const quint64 position = quint64(n) * NodeSize + CatalogStartOffset;
        const quint8 *node = nullptr;
        quint32 sector = 0;
        const bool read = ReadNodeAt(position, buffer, &node, &sector);
        // A node that is no leaf is read as one without records.
        const bool leaf = read && node[8] == 0xFF;
        const quint32 records = leaf ? ReadBigEndian16(node + 10) : 0;
        const quint32 forward = read ? ReadBigEndian32(node) : 0;
        const bool failed = records == 0;
        if (failed)
            ReadError = 1;
        if (failed && n == firstNode)
            AddLostVolumeNode();
        if (failed)
            Text(QStringLiteral("Leaf node ") + Tr("Disk Read Error on sector no ") + QString::number(sector));
        if (!ReadError)
            WalkedLinks.push_back(forward);
        if (!failed && !ParseLeafRecords(node, records, sector)) {
            EmptyLeaf = 1;
            if (n == firstNode && !VolumeNodeAdded)
                AddLostVolumeNode();
        }
        n = forward;
    }
}

// --- Leaf records ------------------------------------------------------------------------------

bool HFSFileSys::ParseLeafRecords(const quint8 *node, quint32 records, quint32 sector)
{
    const bool plus = VolumeKind == kHfsVolumePlus;
    // The offsets are stacked from the node's end and must stay clear of
    // the descriptor; the records lie between the two.
    if (NodeSize < kHfsNodeDescriptorBytes + 2)
        return true;
    records = qMin<quint32>(records, (NodeSize - kHfsNodeDescriptorBytes) / 2);
    bool anySlot = records == 0;
    for (quint32 i = 0; i < records; ++i) {
        if (Stopped())
            break;
        // A record ends before its own offset slot: a node that counts more
        // records than it holds keeps the ones it has.
        const quint32 recordsEnd = NodeSize - 2 - 2 * i;
        const quint32 offset = ReadBigEndian16(node + recordsEnd);
        // The key length of an offset inside the descriptor is none.
        const bool inside = offset >= kHfsNodeDescriptorBytes && offset + 2 <= recordsEnd;
        const quint32 keyLength = inside ? (plus ? ReadBigEndian16(node + offset) : node[offset]) : 0;
        if (offset != 0 || keyLength != 0)
            anySlot = true;
        // A record outside the node's record area is passed over.
        if (offset < kHfsNodeDescriptorBytes || offset + 8 > recordsEnd)
            continue;
        const quint32 data = offset + keyLength + ((keyLength & 1) ? 1 : 2);
        if (data + 2 > recordsEnd)
            continue;
        AddRecord(node, recordsEnd, offset, data, sector);
    }
    return anySlot;
}

void HFSFileSys::AddRecord(const quint8 *node, quint32 recordsEnd, quint32 offset, quint32 data, quint32 sector)
{
    const bool plus = VolumeKind == kHfsVolumePlus;
    const quint32 parent = ReadBigEndian32(node + offset + 2);
    QString name;
    if (plus) {
        const quint32 length = ReadBigEndian16(node + offset + 6);
        if (length == 0 || length > kMaxNameUnits || offset + 8 + 2 * length > recordsEnd)
            return;
        name = HfsPlusNameText(node + offset + 8, length);
    } else {
        const quint32 length = node[offset + 6];
        if (length == 0 || offset + 7 + length > recordsEnd)
            return;
        name = MacRomanText(node + offset + 7, length);
    }
    name = Shown(name);
    quint32 type = 0;
    if (plus)
        type = ReadBigEndian16(node + data);
    else if (node[data + 1] == 0)
        type = node[data];
    const bool folder = type == 1;
    if (type != 1 && type != 2)
        return;
    const quint32 need = plus ? (folder ? kPlusFolderData : kPlusFileData)
                              : (folder ? kClassicFolderData : kClassicFileData);
    if (data + need > recordsEnd)
        return;
    const quint8 *d = node + data;

    DiscSessionRecord &session = Session();
    if (folder && parent == kRootParentId) {
        // The root folder names the volume.
        session.VolumeLabel = name.left(kMaxLabelUnits);
        AddVolumeNode();
        return;
    }

    quint32 id = 0;
    quint32 date = 0;
    FoundEntry entry{};
    if (plus) {
        id = ReadBigEndian32(d + 8);
        date = ReadBigEndian32(d + 16);
        if (date == 0)
            date = ReadBigEndian32(d + 12);
        if (!folder) {
            entry.size = ReadBigEndian64(d + 88);
            if (ReadBigEndian32(d + 108) != 0)
                DataPosition(ReadBigEndian32(d + 104), entry);
        }
    } else if (folder) {
        id = ReadBigEndian32(d + 6);
        date = ReadBigEndian32(d + 14);
        if (date == 0)
            date = ReadBigEndian32(d + 10);
    } else {
        id = ReadBigEndian32(d + 20);
        date = ReadBigEndian32(d + 48);
        if (date == 0)
            date = ReadBigEndian32(d + 44);
        entry.size = ReadBigEndian32(d + 26);
        if (ReadBigEndian16(d + 76) != 0)
            DataPosition(ReadBigEndian16(d + 74), entry);
    }
    const quint32 base = OwnerScan->NextEntryId;
    // Ids past the 32-bit range would wrap onto other entries.
    if (id > 0xFFFFFFFFu - base || (parent != kRootFolderId && parent > 0xFFFFFFFFu - base))
        return;
    if (parent == kRootFolderId && !VolumeNodeAdded) {
        // Children of a root the walk has not met yet go under a volume
        // node of their own, not under the disc's other volumes.
        AddLostVolumeNode();
    }
    entry.id = base + id;
    entry.parentId = parent == kRootFolderId ? OwnerScan->DiscVolumeIdCounter : base + parent;
    entry.attributes = folder ? kAttrFolder : kAttrFile;
    entry.modifiedTimeLow = date;
    entry.rawDetail = session.SessionMode;
    entry.recordSlot = session.SessionNumber;
    entry.detailFlags = OpticalHfsOrLostJoliet;
    entry.fsKind = FsOpticalNode;
    if (folder) {
        entry.location = sector;
        entry.sectorOffset = quint16(CatalogStartOffset);
        ++gApp.FoundFolderCount;
    } else {
        ++gApp.FoundFileCount;
    }
    MaxEntryId = qMax(MaxEntryId, entry.id);
    ++EntriesAdded;
    ++gApp.FoundEntryCount;
    gApp.FoundTotalBytes += entry.size;
    if (OwnerScan->Feed)
        AddDiscSessionItem(*OwnerScan->Feed, entry, Utf16(name));
    OwnerScan->EntryListed();
}

void HFSFileSys::DataPosition(quint64 startBlock, FoundEntry &entry) const
{
    quint64 block512;
    if (VolumeKind == kHfsVolumePlus)
        block512 = VolumeStart512 + quint64(VolumeHeader.blockSize / 512) * startBlock;
    else
        block512 = VolumeStart512 + MasterBlock.firstBlockSector + quint64(MasterBlock.blockSize / 512) * startBlock;
    entry.location = block512 / 4;
    entry.sectorOffset = quint16((block512 % 4) * 512);
}

// --- Volume nodes ------------------------------------------------------------------------------

void HFSFileSys::AddVolumeNode()
{
    const DiscSessionRecord &session = Session();
    OwnerScan->AddVolumeNode(session.VolumeLabel.isEmpty() ? Tr("HFS Volume") : session.VolumeLabel,
                             OpticalHfsOrLostJoliet, session.HfsVolumeStart);
    VolumeNodeAdded = 1;
}

void HFSFileSys::AddLostVolumeNode()
{
    LostVolume = 1;
    Session().VolumeLabel = QStringLiteral("Lost HFS Disc");
    AddVolumeNode();
}

// --- Searches ---------------------------------------------------------------------------------

quint16 HFSFileSys::FindNodeSize()
{
    Text(Tr("Reading nodes..."));
    const quint32 sessionEnd = Session().SessionEnd;
    std::vector<quint8> data;
    quint16 found = 0;
    for (quint32 round = 0; round < kNodeSearchRounds && found == 0; ++round) {
        if (quint64(round) + 1 >= sessionEnd || Stopped())
            break;
        OwnerScan->StepProgress();
        if (!ReadDisc(CatalogStartSector + round, 2, data))
            continue;
        const quint8 *b = data.data();
        if (IsLeafNode(b)) {
            const bool small = IsLeafNode(b + 512) && IsLeafNode(b + 1024) && b[9] == b[512 + 9]
                               && b[9] == b[1024 + 9] && FirstRecordAt14(b, 512) && FirstRecordAt14(b + 512, 512)
                               && FirstRecordAt14(b + 1024, 512);
            if (small)
                found = 512;
            else if (FirstRecordAt14(b, 2048) && IsLeafNode(b + 2048) && FirstRecordAt14(b + 2048, 2048))
                found = 2048;
            else if (FirstRecordAt14(b, 4096))
                found = 4096;
        } else {
            for (quint32 at : {512u, 1024u, 1536u})
                if (IsLeafNode(b + at) && FirstRecordAt14(b + at, 512)) {
                    found = 512;
                    break;
                }
        }
    }
    NodeSize = found;
    Session().HfsNodeSize = NodeSize;
    return NodeSize;
}

void HFSFileSys::SearchBrokenDirectories(quint32 catalogSector)
{
    if (NodeSize == 0)
        return;
    const DiscSessionRecord &session = Session();
    const bool noFirstLeaf = CatalogHeader.firstLeaf == 0;
    qint64 limit = CatalogHeader.totalNodes;
    if (noFirstLeaf)
        limit = qint64(session.SessionEnd) - qint64(catalogSector) - 1;
    // Never past the session's end: a damaged header may count any number
    // of nodes.
    if (session.SessionEnd > catalogSector) {
        const qint64 sectors = qint64(session.SessionEnd) - catalogSector;
        const qint64 reach = NodeSize >= kDataSectorBytes ? sectors / (NodeSize / kDataSectorBytes)
                                                          : sectors * (kDataSectorBytes / NodeSize);
        limit = qMin(limit, reach);
    }
    const bool large = NodeSize >= kDataSectorBytes;
    const quint32 perSector = large ? 1 : kDataSectorBytes / NodeSize;
    // Smaller nodes: every node slot of each sector, counted from the
    // catalog's own start.
    qint64 counter = large ? 0 : -qint64(CatalogStartOffset / 512);
    const quint32 firstSlot = large ? 0 : CatalogStartOffset % NodeSize;
    quint64 s = catalogSector;
    quint32 lastLeafRounds = 0;
    std::vector<quint8> data;
    while (counter < limit) {
        if (NodeSize == 0 || Stopped())
            break;
        if (noFirstLeaf && !BrokenLeafNodes.empty() && BrokenLeafNodes.back().forwardLink == 0
            && BrokenLeafNodes.back().backwardLink != 0 && ++lastLeafRounds > kLastLeafRounds)
            break;
        OwnerScan->StepProgress();
        const bool odd = (counter & 1) != 0;
        OwnerScan->ProgressText([odd] {
            return odd ? Tr("Searching broken directories...")
                       : Tr("Please wait for current process to complete") + QStringLiteral("..");
        });
        quint64 nodeSector = s;
        quint32 within = 0;
        if (large) {
            // One node a round, the header node (node 0) passed over.
            const quint64 position = quint64(counter + 1) * NodeSize + CatalogStartOffset;
            nodeSector = catalogSector + position / kDataSectorBytes;
            within = quint32(position % kDataSectorBytes);
            s = nodeSector;
        }
        const quint32 sectors = within + kHfsNodeDescriptorBytes > kDataSectorBytes ? 2 : 1;
        if (nodeSector <= 0xFFFFFFFFull && ReadDisc(quint32(nodeSector), sectors, data)) {
            for (quint32 k = 0; k < perSector; ++k) {
                const quint32 at = large ? within : firstSlot + k * NodeSize;
                if (at + kHfsNodeDescriptorBytes > kDataSectorBytes)
                    break;
                const quint8 *node = data.data() + at;
                if (!IsLeafNode(node))
                    continue;
                HfsLeafNodeRef ref;
                ref.forwardLink = ReadBigEndian32(node);
                ref.backwardLink = ReadBigEndian32(node + 4);
                ref.kind = node[8];
                ref.height = node[9];
                ref.recordCount = ReadBigEndian16(node + 10);
                ref.byteOffset = quint16(at);
                ref.sector = quint32(nodeSector);
                BrokenLeafNodes.push_back(ref);
            }
        }
        if (!large)
            ++s;
        counter += perSector;
    }
}

void HFSFileSys::ReadBrokenLeafNodes()
{
    if (BrokenLeafNodes.empty())
        return;
    SortedLeafNodes = BrokenLeafNodes;
    // The last leaf (no forward link, a backward one) sorts first: it is
    // read last.
    if (SortedLeafNodes.front().forwardLink == 0 && SortedLeafNodes.front().backwardLink != 0)
        std::rotate(SortedLeafNodes.begin(), SortedLeafNodes.begin() + 1, SortedLeafNodes.end());
    const QSet<quint32> walked(WalkedLinks.begin(), WalkedLinks.end());
    std::vector<quint8> data;
    for (const HfsLeafNodeRef &ref : SortedLeafNodes) {
        if (NodeSize == 0 || Stopped())
            break;
        if (walked.contains(ref.forwardLink))
            continue;
        const quint32 sectors = (ref.byteOffset + NodeSize + kDataSectorBytes - 1) / kDataSectorBytes;
        if (!ReadDisc(ref.sector, sectors, data))
            continue;
        ParseLeafRecords(data.data() + ref.byteOffset, ref.recordCount, ref.sector);
    }
}
