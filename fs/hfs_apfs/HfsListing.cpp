// The quick scan of an HFS+, HFSX or classic HFS volume: the catalog file is
// read node by node, extent by extent, without descending from the root, so
// that leaf nodes no longer linked into the tree (records of deleted files
// and folders) are listed too: first the leaves of the live leaf chain,
// then the others, whose records are marked deleted. Folder records become HfsFolderRecords and
// result folders, file records found entries; the shared roles then place
// what is left and build the lost folders.
//
// Catalog records (big-endian). HFS+ key: uint16 key length, uint32 parent
// id at 2, uint16 name length (UTF-16 units) at 6, name at 8. HFS key: byte
// key length, uint32 parent id at 2, byte name length at 6, 8-bit name at 7.
// The body follows the key at an even offset; its type is a uint16 (HFS+)
// or a byte (HFS): 1 folder, 2 file, 3 and 4 threads.
#include "fs/hfs_apfs/MacFileSys.h"

#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "fs/common/FixedFolderIds.h"
#include "fs/common/NodeChain.h"
#include "fs/common/ReaderSource.h"
#include "fs/common/ScanRequest.h"
#include "fs/hfs_apfs/MacScanTables.h"
#include "model/FoundModel.h"

#include <QMutexLocker>
#include <QTextCodec>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace {

constexpr quint32 kRootFolderId = 2;
constexpr quint32 kMaxNameUnits = 260;
constexpr quint32 kNodesPerRead = 8;
constexpr quint32 kMemoryCheckFiles = 8192;
// Bodies of the records as far as the listing reads them.
constexpr quint32 kHfsPlusFolderBody = 16;
constexpr quint32 kHfsPlusFileBody = 248;
constexpr quint32 kHfsFolderBody = 14;
constexpr quint32 kHfsFileBody = 102;

const char16_t kPrivateDataName[] = u"\0\0\0\0HFS+ Private Data";
constexpr int kPrivateDataUnits = 21;

bool LimitedScan()
{
    return CategoryFilterActive(gApp.ScanCategoryFlags);
}

// The name of a record's key: its length (units or bytes) and where it starts.
struct KeyName
{
    quint32 length = 0;
    quint32 start = 0;
};

// False when the key's name or a body of `bodyBytes` at `data` does not fit
// the node (the rest of the node is not read then).
bool FitRecord(const quint8 *node, quint32 nodeSize, bool classic, quint32 offset, quint32 data, quint32 bodyBytes,
               KeyName &name)
{
    name.length = classic ? node[offset + 6] : ReadBigEndian16(node + offset + 6);
    name.start = offset + (classic ? 7 : 8);
    const quint32 nameBytes = classic ? name.length : 2 * name.length;
    return name.length <= kMaxNameUnits && name.start + nameBytes <= nodeSize && data + bodyBytes <= nodeSize;
}

// Classic HFS names: UTF-8 when the bytes are valid UTF-8 (hfsutils stores
// what it is given), else MacRoman as Mac volumes store them.
QString HfsName(const quint8 *bytes, quint32 count)
{
    static QTextCodec *const utf8 = QTextCodec::codecForName("UTF-8");
    static QTextCodec *const roman = QTextCodec::codecForName("Apple Roman");
    const char *text = reinterpret_cast<const char *>(bytes);
    if (utf8) {
        QTextCodec::ConverterState state;
        const QString decoded = utf8->toUnicode(text, int(count), &state);
        if (state.invalidChars == 0 && state.remainingChars == 0)
            return decoded;
    }
    if (roman)
        return roman->toUnicode(text, int(count));
    return QString::fromLatin1(text, int(count));
}

// A name of 251 units or more is shown as its first 10, "--" and its last 10.
QString ShownFileName(const QString &name)
{
    if (name.size() < 251)
        return name;
    return name.left(10) + QStringLiteral("--") + name.right(10);
}

} // namespace

// --- The quick scan ------------------------------------------------------------------------------

void MacFileSys::RunQuickScan()
{
    if (OpenCatalog()) {
        ListCatalog();
        if (gApp.FoundFileCount || gApp.FoundFolderCount)
            return;
    }
    // A scan the user stopped ends with what it has.
    if (gApp.ScanStopRequested || gApp.ScanWasStopped || Interrupted)
        return;
    SwitchToDeepScan();
}

void MacFileSys::SwitchToDeepScan()
{
    gApp.ScanResultPage = gApp.ScanResultPageSelf;
    ScanRequest::WriteModeFlags(ScanRequest::Mode::Deep);
    emit ShowSwitchToDeepScanMode(false);
    HoldSwitchNotice(SwitchNoticeMs);
    emit ShowSwitchToDeepScanModeClose();
    const bool image = ImageSource != 0;
    ResetScanData();
    InitScanState();
    gApp.BuildSelectedExtensionList();
    ConnectRawFileSysSignals(image);
    gApp.SignatureSearchOn = 1;
    RunDeepScan();
}

void MacFileSys::ListCatalog()
{
    BeginPhase(tr("Phase 1 of 2"), 1);
    m_progress = 0;
    BeginListing();

    // Nodes of the catalog extents up to the first one that starts at 0.
    const quint32 blockSize = VolumeKind == FileSysHfs ? Mdb.blockSize : VolumeHeader.blockSize;
    quint64 nodes = 0;
    for (const HfsExtent *e = CatalogExtents; e && e->start != 0; e = e->next)
        nodes += CatalogNodeSize ? quint64(e->count) * blockSize / CatalogNodeSize : 0;
    emit SetMaxProgressValue(static_cast<unsigned long>(nodes));
    ReadLiveLeaves();
    for (const NodePass pass : {NodePass::Live, NodePass::Outside}) {
        m_nodePass = pass;
        m_nodesBefore = 0;
        for (const HfsExtent *e = CatalogExtents; e && !gApp.ScanStopRequested; e = e->next)
            ListCatalogExtent(e);
    }
    m_nodePass = NodePass::Live;
    if (!gApp.FoundListHead)
        CreateRootEntry(RootKindHfsPlus);
    if (gApp.ScanStopRequested) {
        gApp.ScanWasStopped = 1;
        Interrupted = true;
    }

    m_progress = 0;
    FinishListing(tr("Phase 2 of 2"));
}

void MacFileSys::BeginListing()
{
    MacScanTables &tables = HfsTables();
    tables.FileLinks.clear();
    tables.DirLinks.clear();
    tables.FileStamps.Clear();
    FolderRecordCount = 0;
    Interrupted = false;
    PrivateDataFolderId = 18;
    m_listedFiles = 0;
    m_nodesBefore = 0;
    m_ntfsRootMade = false;
}

void MacFileSys::FinishListing(const QString &lastPhase)
{
    gApp.ScanStopRequested = 0;
    if (!gApp.LowMemoryStop)
        UpdateEntries();
    gApp.ScanStopRequested = 0;

    // The lost-folder passes place what the listing could not, then
    // the walk from the root enters the rest and lets the records go.
    BeginPhase(lastPhase, 2);
    if (!gApp.LowMemoryStop) {
        if (!Interrupted) {
            m_roles.CreateLostFolderChildren();
            m_roles.CreateLostFolders();
        }
        m_roles.FinalizeDataList();
    } else {
        m_roles.FileHeldRawFiles();
    }
    FreeFolderRecords();
    ClearListingHashes();
}

// --- The live tree ------------------------------------------------------------------------------

void MacFileSys::ReadLiveLeaves()
{
    m_liveLeaves.clear();
    m_catalogNodes = 0;
    m_nodePass = NodePass::Live;
    m_recordRemoved = false;
    const quint32 nodeSize = CatalogNodeSize;
    const quint32 blockSize = VolumeKind == FileSysHfs ? Mdb.blockSize : VolumeHeader.blockSize;
    if (nodeSize < 512 || blockSize == 0)
        return;
    // Node n of the catalog: its place through the catalog's extents.
    std::vector<std::pair<quint64, quint64>> stretches; // (first byte, nodes)
    for (const HfsExtent *e = CatalogExtents; e && e->start != 0; e = e->next) {
        const quint64 nodes = quint64(e->count) * blockSize / nodeSize;
        stretches.emplace_back(BlockByteOffset(quint64(e->start)), nodes);
        m_catalogNodes += nodes;
    }
    std::vector<quint8> node(nodeSize);
    const auto readNode = [&](quint64 n) {
        for (const auto &s : stretches) {
            if (n < s.second)
                return ReadSourceAt(s.first + n * nodeSize, node.data(), nodeSize);
            n -= s.second;
        }
        return false;
    };
    // The header node: its header record holds the first leaf (at 24) and
    // the node count (at 36).
    if (!readNode(0) || node[8] != 1)
        return;
    const quint64 total = qMin<quint64>(ReadBigEndian32(node.data() + 36), m_catalogNodes);
    quint64 at = ReadBigEndian32(node.data() + 24);
    std::vector<bool> live(size_t(total), false);
    // Along the forward links; a link out of range, to a node that is no
    // leaf, or back to a node met before ends the chain.
    for (quint64 steps = 0; at != 0 && at < total && !live[size_t(at)] && steps < total; ++steps) {
        if (!readNode(at) || ReadBigEndian16(node.data() + 8) != 0xFF01)
            break;
        live[size_t(at)] = true;
        at = ReadBigEndian32(node.data());
    }
    if (std::find(live.begin(), live.end(), true) != live.end())
        m_liveLeaves.swap(live);
}

bool MacFileSys::NodeInPass(quint64 index)
{
    // Nodes past the catalog's own (found in free blocks) lie outside the tree.
    const bool live = index < m_catalogNodes && (m_liveLeaves.empty() || (index < m_liveLeaves.size() && m_liveLeaves[size_t(index)]));
    m_recordRemoved = !live;
    return live == (m_nodePass == NodePass::Live) || index >= m_catalogNodes;
}

// --- One extent ------------------------------------------------------------------------------------

void MacFileSys::ListCatalogExtent(const HfsExtent *extent)
{
    emit ProcessInfo(tr("Listing files and folders..."));
    if (!extent || extent->start <= 0 || CatalogNodeSize == 0 || gApp.ScanStopRequested)
        return;
    const quint32 blockSize = VolumeKind == FileSysHfs ? Mdb.blockSize : VolumeHeader.blockSize;
    ListNodeStretch(BlockByteOffset(quint64(extent->start)), quint64(extent->count) * blockSize, CatalogNodeSize);
}

void MacFileSys::ListCatalogSectors(qint64 firstSector, quint64 sectors, quint32 nodeSize)
{
    emit ProcessInfo(tr("Listing files and folders..."));
    if (firstSector <= 0 || nodeSize < 512 || nodeSize > 0xFFFF || gApp.ScanStopRequested)
        return;
    // The records are read with the node size of the run.
    const quint16 treeNodeSize = CatalogNodeSize;
    CatalogNodeSize = quint16(nodeSize);
    ListNodeStretch(quint64(firstSector) * SectorBytes(), sectors * SectorBytes(), nodeSize);
    CatalogNodeSize = treeNodeSize;
}

void MacFileSys::ListNodeStretch(quint64 first, quint64 bytes, quint32 nodeSize)
{
    // A damaged extent may reach past the volume: its nodes end there.
    const quint64 volumeEnd = (quint64(qMax<qint64>(VolumeStartSector, 0)) + quint64(qMax<qint64>(VolumeSectors, 0)))
                              * SectorBytes();
    if (first >= volumeEnd || nodeSize == 0)
        return;
    bytes = qMin(bytes, volumeEnd - first);
    const quint64 nodes = bytes / nodeSize;
    std::vector<quint8> chunk(size_t(kNodesPerRead) * nodeSize);
    for (quint64 k = 0; k < nodes; k += kNodesPerRead) {
        if (WaitWhilePausedOrStopped())
            return;
        emit SetProgressValue(static_cast<unsigned long>(m_nodesBefore + k));
        const quint32 count = quint32(qMin<quint64>(kNodesPerRead, nodes - k));
        if (!ReadSourceAt(first + k * nodeSize, chunk.data(), count * nodeSize))
            continue;
        for (quint32 i = 0; i < count; ++i)
            if (NodeInPass(m_nodesBefore + k + i) && !ListCatalogNode(chunk.data() + size_t(i) * nodeSize))
                return;
    }
    m_nodesBefore += nodes;
}

bool MacFileSys::ListCatalogNode(const quint8 *node)
{
    const quint32 nodeSize = CatalogNodeSize;
    if (nodeSize < 512 || ReadBigEndian16(node + 8) != 0xFF01)
        return true;
    // Record 0 begins right after the node descriptor.
    if (ReadBigEndian16(node + nodeSize - 2) != 14)
        return true;
    const bool classic = VolumeKind == FileSysHfs;
    const quint32 records = ReadBigEndian16(node + 10);
    for (quint32 i = 0; i < records; ++i) {
        if (WaitWhilePausedOrStopped())
            return false;
        // The offsets, stacked from the node's end, must stay clear of the
        // node descriptor.
        const quint32 slot = nodeSize - 2 - 2 * i;
        if (2 * i + 2 + 14 > nodeSize)
            return true;
        const quint32 offset = ReadBigEndian16(node + slot);
        if (offset < 14 || offset + 8 > nodeSize)
            return true;
        quint32 data = classic ? offset + 1 + node[offset] : offset + 2 + ReadBigEndian16(node + offset);
        data = (data + 1) & ~1u;
        if (data + 2 > nodeSize)
            return true;
        const quint16 type = classic ? node[data] : ReadBigEndian16(node + data);
        RecordEnd end = RecordEnd::Next;
        switch (type) {
        case 3:
        case 4:
            break;
        case 1:
            end = ListFolderRecord(node, offset, data, 0);
            break;
        case 2: {
            // Directory hard links are file records marked "fdrp" "MACS".
            if (!classic && data + 56 <= nodeSize && std::memcmp(node + data + 48, "fdrpMACS", 8) == 0) {
                const quint32 reference = ReadBigEndian32(node + data + 44);
                const quint32 id = ReadBigEndian32(node + data + 8);
                if (reference != 1) {
                    HfsTables().DirLinks.insert(id, reference);
                    end = ListFolderRecord(node, offset, data, id);
                    break;
                }
            }
            end = ListFileRecord(node, offset, data);
            break;
        }
        default:
            return true;
        }
        if (end == RecordEnd::EndNode)
            return true;
        if (gApp.ScanStopRequested)
            return false;
    }
    return true;
}

// --- Folder records -----------------------------------------------------------------------------------

MacFileSys::RecordEnd MacFileSys::ListFolderRecord(const quint8 *node, quint32 offset, quint32 data, quint32 linkId)
{
    const bool classic = VolumeKind == FileSysHfs;
    KeyName key;
    if (!FitRecord(node, CatalogNodeSize, classic, offset, data, classic ? kHfsFolderBody : kHfsPlusFolderBody, key))
        return RecordEnd::EndNode;
    if (key.length == 0)
        return RecordEnd::Next;
    const quint32 nameLength = key.length;
    const quint32 nameStart = key.start;
    const quint32 id = linkId ? linkId : ReadBigEndian32(node + data + (classic ? 6 : 8));
    if (HasCatalogFolder(id, HfsFolderCatalog))
        return RecordEnd::Next;

    HfsFolderRecord *record = NewFolderRecord(id, ReadBigEndian32(node + offset + 2));
    if (m_recordRemoved)
        record->flags |= kEntryDeleted;
    const quint32 created = ReadBigEndian32(node + data + (classic ? 10 : 12));
    record->accessTime = record->createTime = record->changeTime = record->modifyTime = created;
    QString name = classic ? HfsName(node + nameStart, nameLength) : HfsPlusNameText(node + nameStart, nameLength);
    if (!classic && record->parentId == kRootFolderId && name.size() == kPrivateDataUnits
        && std::memcmp(name.utf16(), kPrivateDataName, sizeof kPrivateDataName - 2) == 0)
        PrivateDataFolderId = id;
    if (name.at(0).unicode() == 0)
        name = QString::number(id);
    MacFileSys::SetRecordName(record, name.left(kMaxEntryNameUnits));
    CatalogFolders.insert(id, record);
    MacScanTables &tables = HfsTables();
    PlaceFolderRecord(record);
    if (!LimitedScan()) {
        if (AddFolderFromRecord(record))
            record->added = 1;
    } else {
        tables.PendingFolders.insert(id, record);
    }
    return RecordEnd::Next;
}

bool MacFileSys::HasCatalogFolder(quint32 id, quint8 origin) const
{
    for (auto it = CatalogFolders.constFind(id); it != CatalogFolders.cend() && it.key() == id; ++it)
        if (it.value()->origin == origin)
            return true;
    return false;
}

bool MacFileSys::HasLostFolder(quint32 id, quint8 fsKind) const
{
    return m_roles.IsKnownFolder(id, fsKind);
}

void MacFileSys::EnsureScanRoot()
{
    gApp.ScanResultPage = gApp.ScanResultPageSelf;
    if (!gApp.FoundListHead)
        CreateRootEntry(RootKindHfsPlus);
    if (!gApp.RootFolderItemCreated) {
        {
            QMutexLocker lock(&gApp.FoundModelMutex);
            ++gApp.FoundEntryCount;
        }
        gApp.RootFolderItemCreated = 1;
        CreateRootFolderTreeItem(*m_feed);
    }
}

char16_t *MacFileSys::NewNameUnits(const QString &text, quint32 &bytes)
{
    const QString shown = text.left(kMaxEntryNameUnits);
    bytes = quint32(shown.size()) * 2;
    auto *units = new char16_t[size_t(shown.size()) + 1];
    std::memcpy(units, shown.utf16(), bytes);
    units[shown.size()] = 0;
    return units;
}

void MacFileSys::EnsureNtfsFoldersEntry()
{
    if (m_ntfsRootMade)
        return;
    EnsureScanRoot();
    FoundEntry holder = FolderRecord(kNtfsFoldersId, kRootFolderId, FsNtfs);
    holder.treeMark = kMarkUnchecked;
    if (AddFolderEntry(*m_feed, holder, tr("NTFS Folders")))
        m_ntfsRootMade = true;
}

bool MacFileSys::AddFolderFromRecord(HfsFolderRecord *record)
{
    // The root folder's own record is the scan root.
    if (!record || (record->id == kRootFolderId && record->origin == HfsFolderCatalog))
        return false;
    EnsureScanRoot();
    if (record->origin == HfsFolderNtfsRemnant)
        EnsureNtfsFoldersEntry();
    if (record->parentId < 2 || record->parentId == 5)
        record->parentId = kRootFolderId;
    FoundEntry e = FolderRecord(record->id, record->parentId, record->origin, record->flags, record->createTime,
                                record->accessTime, record->modifyTime, record->changeTime);
    e.attributes = kAttrFolder;
    e.treeMark = kMarkUnchecked;
    const QString name = QString::fromUtf16(record->name, int(record->nameBytes / 2));
    return AddFolderEntry(*m_feed, e, name) != nullptr;
}

// --- Limited scans: the folders above a kept file ----------------------------------------------------

void MacFileSys::IsConnectedToRoot(quint32 id)
{
    const MacScanTables &tables = HfsTables();
    quint32 at = id;
    // A chain longer than there are folder records loops.
    for (quint64 steps = 0; steps <= FolderRecordCount; ++steps) {
        if (at == kRootFolderId) {
            ReachesRoot = true;
            return;
        }
        const HfsFolderRecord *record = tables.PendingFolders.value(at, nullptr);
        if (!record)
            return;
        if (record->linked) {
            ReachesRoot = true;
            return;
        }
        at = record->parentId;
    }
}

void MacFileSys::CollectAncestors(quint32 id)
{
    const MacScanTables &tables = HfsTables();
    quint32 at = id;
    for (quint64 steps = 0; steps <= FolderRecordCount && at != kRootFolderId; ++steps) {
        HfsFolderRecord *record = tables.PendingFolders.value(at, nullptr);
        if (!record || record->linked)
            return;
        record->linked = 1;
        auto *link = new HfsAncestorLink;
        link->id = at;
        link->origin = record->origin;
        AppendToChain(AncestorChain, AncestorChainTail, link);
        at = record->parentId;
    }
}

void MacFileSys::AddSelectedAncestors(FoundEntry *entry)
{
    if (!entry || entry->parentId == kRootFolderId)
        return;
    const HfsFolderRecord *waiting = HfsTables().PendingFolders.value(entry->parentId, nullptr);
    if (!waiting || waiting->added)
        return;
    ReachesRoot = false;
    IsConnectedToRoot(entry->parentId);
    if (!ReachesRoot)
        return;
    CollectAncestors(entry->parentId);
    std::vector<quint32> chain;
    for (const HfsAncestorLink *l = AncestorChain; l; l = l->next)
        chain.push_back(l->id);
    FreeChain(AncestorChain, AncestorChainTail);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        EnsureScanRoot();
        HfsFolderRecord *record = FoldersById.value(*it, nullptr);
        if (!record || record->added)
            continue;
        if (AddFolderFromRecord(record)) {
            record->linked = 1;
            record->added = 1;
        }
    }
}

void MacFileSys::RecordParentRef(quint32 parentId, quint8 fsKind)
{
    // A run of files under one folder keeps its parent once: the lost
    // folders are made from the refs and skip such repeats anyway.
    if (ParentRefsTail && ParentRefsTail->parentId == parentId && ParentRefsTail->fsKind == fsKind)
        return;
    auto *ref = new HfsParentRef{};
    ref->parentId = parentId;
    ref->fsKind = fsKind;
    AppendToChain(ParentRefs, ParentRefsTail, ref);
}

// --- File records -------------------------------------------------------------------------------------

void MacFileSys::CheckListingMemory()
{
    CheckLowMemory();
    emit SetStatusMsg(true);
}

MacFileSys::RecordEnd MacFileSys::ListFileRecord(const quint8 *node, quint32 offset, quint32 data)
{
    const bool classic = VolumeKind == FileSysHfs;
    // The body as far as it is read (HFS+: both forks with their extents).
    KeyName key;
    if (!FitRecord(node, CatalogNodeSize, classic, offset, data, classic ? kHfsFileBody : kHfsPlusFileBody, key))
        return RecordEnd::EndNode;
    if (key.length == 0)
        return RecordEnd::Next;
    const quint32 nameLength = key.length;
    const quint32 nameStart = key.start;
    const quint8 *body = node + data;

    // Parent, id, size and dates.
    const quint32 parentId = ReadBigEndian32(node + offset + 2);
    quint32 id;
    quint64 size;
    quint32 created, modified, accessed;
    quint64 resourceSize;
    HfsEntryForks forks{};
    const quint32 blockSize = classic ? Mdb.blockSize : VolumeHeader.blockSize;
    if (classic) {
        id = ReadBigEndian32(body + 20);
        size = ReadBigEndian32(body + 26);
        resourceSize = ReadBigEndian32(body + 36);
        created = ReadBigEndian32(body + 44);
        modified = accessed = ReadBigEndian32(body + 48);
        for (int i = 0; i < 3; ++i) {
            forks.dataExtents[i] = {ReadBigEndian16(body + 74 + 4 * i), ReadBigEndian16(body + 76 + 4 * i)};
            forks.resourceExtents[i] = {ReadBigEndian16(body + 86 + 4 * i), ReadBigEndian16(body + 88 + 4 * i)};
        }
        std::memcpy(forks.finderInfo, body + 4, 16);
        std::memcpy(forks.extendedFinderInfo, body + 56, 16);
    } else {
        id = ReadBigEndian32(body + 8);
        size = ReadBigEndian64(body + 88);
        resourceSize = ReadBigEndian64(body + 168);
        created = ReadBigEndian32(body + 12);
        modified = ReadBigEndian32(body + 16);
        accessed = ReadBigEndian32(body + 24);
        for (int i = 0; i < 8; ++i) {
            forks.dataExtents[i] = {ReadBigEndian32(body + 104 + 8 * i), ReadBigEndian32(body + 108 + 8 * i)};
            forks.resourceExtents[i] = {ReadBigEndian32(body + 184 + 8 * i), ReadBigEndian32(body + 188 + 8 * i)};
        }
        std::memcpy(forks.finderInfo, body + 48, 16);
        std::memcpy(forks.extendedFinderInfo, body + 64, 16);
    }

    // The same id met before: the same size and date repeat an entry,
    // anything else is another file under the next replacement id.
    MacScanTables &tables = HfsTables();
    const quint32 ownId = id;
    if (SeenFileIds.Contains(id)) {
        const HfsFileStamps::Seen seen = tables.FileStamps.Find(id, qint64(size), modified);
        if (seen.sizeMet && seen.dateMet)
            return RecordEnd::Next;
        id = --tables.NextDuplicateId;
    }
    if (!tables.FileStamps.Add(ownId, qint64(size), modified))
        return RecordEnd::EndNode;

    // Name.
    QString name = classic ? HfsName(node + nameStart, nameLength) : HfsPlusNameText(node + nameStart, nameLength);
    if (name.at(0).unicode() == 0)
        name.clear();
    name = ShownFileName(name);

    // An empty data size counts the data extents' blocks; hard links
    // (no extents in either fork, "hlnk" "hfs+") are noted by inode.
    if (size == 0) {
        for (const HfsEntryForks::Run &run : forks.dataExtents) {
            if (run.startBlock == 0)
                break;
            size += quint64(run.blockCount) * blockSize;
        }
    }
    const bool noData = forks.dataExtents[0].startBlock == 0 && forks.dataExtents[0].blockCount == 0;
    const bool noResource = forks.resourceExtents[0].startBlock == 0 && forks.resourceExtents[0].blockCount == 0;
    if (!classic && noData && noResource && std::memcmp(forks.finderInfo, "hlnkhfs+", 8) == 0)
        tables.FileLinks.insert(id, ReadBigEndian32(body + 44));

    // A resource fork that starts with a resource header is as long as
    // its header says.
    if (resourceSize && forks.resourceExtents[0].startBlock) {
        std::vector<quint8> sector(SectorBytes());
        if (ReadSourceAt(BlockByteOffset(forks.resourceExtents[0].startBlock), sector.data(), quint32(sector.size()))) {
            const quint64 dataOffset = ReadBigEndian32(sector.data());
            const quint64 mapOffset = ReadBigEndian32(sector.data() + 4);
            const quint64 dataLength = ReadBigEndian32(sector.data() + 8);
            const quint64 mapLength = ReadBigEndian32(sector.data() + 12);
            if (mapOffset == dataOffset + dataLength)
                resourceSize = mapOffset + mapLength;
        }
    }
    forks.resourceSize = resourceSize;

    // A data fork holds no more than its extents: all of them are in the
    // record while its last extent slot is empty, else the overflow tree
    // adds the rest (looked up only for a size past the record's). Where
    // the tree cannot tell them all, the volume bounds them. A size past
    // them is cut to them.
    const quint64 volumeBytes = quint64(qMax<qint64>(VolumeSectors, 0)) * SectorBytes();
    quint64 mapped = volumeBytes ? volumeBytes : std::numeric_limits<quint64>::max();
    const int extentSlots = classic ? 3 : 8;
    if (blockSize != 0) {
        quint64 blocks = 0;
        for (int i = 0; i < extentSlots; ++i)
            blocks += forks.dataExtents[i].blockCount;
        quint64 more = 0;
        if (forks.dataExtents[extentSlots - 1].blockCount == 0)
            mapped = qMin(mapped, blocks * blockSize);
        else if (size > blocks * blockSize && OverflowForkBlocks(ownId, 0, &more))
            mapped = qMin(mapped, (blocks + more) * blockSize);
    }
    const bool beyondData = size > mapped;
    if (beyondData)
        size = mapped;

    // What is kept.
    const bool limited = LimitedScan();
    bool keep = !(size == 0 && parentId == PrivateDataFolderId) && parentId != kLostFoldersId;
    if (keep && limited) {
        keep = IsExtensionSelected(name);
        if (keep)
            SelectedFileParents.insert(parentId, parentId);
    }

    if (keep) {
        EnsureScanRoot();
        FoundEntry record{};
        record.size = size;
        record.parentId = parentId;
        record.id = id;
        record.attributes = kAttrFile;
        record.modifiedTimeLow = record.modifiedTimeHigh = modified;
        record.createdTimeLow = created;
        record.createdTimeHigh = accessed;
        record.treeMark = kMarkUnchecked;
        record.fsKind = FsHfsPlus;
        if (m_recordRemoved)
            record.entryFlags |= kEntryDeleted;
        if (beyondData)
            record.entryFlags |= kEntrySizeBeyondData;
        const QString shown = name.isEmpty() ? QString::number(id) : name;
        FoundFileDraft draft(record);
        draft.record.forks = PackEntryForks(forks);
        if (!draft.record.forks)
            return RecordEnd::EndNode;
        FoundEntry *e = FileFoundRecord(draft, NameView(shown), [](FoundEntry &f) { f.parentAttached = 1; });
        if (!e)
            return RecordEnd::EndNode;
        RecordParentRef(parentId, FsHfsPlus);
        if (!SeenFileIds.Insert(ownId))
            return RecordEnd::EndNode;
        if (limited)
            AddSelectedAncestors(e);
        m_roles.GroupNoExtensionFiles(e);
    }
    if (keep || limited) {
        if (++m_listedFiles % kMemoryCheckFiles == 0)
            CheckListingMemory();
    }
    return RecordEnd::Next;
}

// --- What the roles read ---------------------------------------------------------------------------------

RoleFolder MacFileSys::DescribeFolder(void *record)
{
    const auto *r = static_cast<const HfsFolderRecord *>(record);
    RoleFolder f;
    f.record = record;
    f.id = r->id;
    f.parentId = r->parentId;
    f.kind = r->origin; // the origins are the FoundFsKind values
    f.flags = r->flags;
    f.entered = r->added != 0;
    f.onSelectedPath = r->linked != 0;
    f.createdLow = r->createTime;
    f.createdHigh = r->accessTime;
    f.modifiedLow = r->modifyTime;
    f.modifiedHigh = r->changeTime;
    f.name = std::u16string_view(r->name, r->nameBytes / 2);
    return f;
}

void MacFileSys::MarkFolderEntered(void *record)
{
    static_cast<HfsFolderRecord *>(record)->added = 1;
}

void MacFileSys::FolderChildren(quint64 parentId, std::vector<void *> &out)
{
    if (parentId > 0xFFFFFFFFu)
        return;
    const MacScanTables &tables = HfsTables();
    const size_t first = out.size();
    for (auto it = tables.FoldersByParent.constFind(quint32(parentId));
         it != tables.FoldersByParent.cend() && it.key() == quint32(parentId); ++it)
        out.push_back(it.value());
    // The hash gives the newest first; the roles take them in list order.
    std::reverse(out.begin() + qint64(first), out.end());
}

quint64 MacFileSys::ParentIndexSize()
{
    return quint64(HfsTables().FoldersByParent.size());
}

void *MacFileSys::FindFolderRecord(quint64 id, quint8 kind)
{
    if (id > 0xFFFFFFFFu)
        return nullptr;
    for (auto it = FoldersById.constFind(quint32(id)); it != FoldersById.cend() && it.key() == quint32(id); ++it)
        if (it.value()->origin == kind)
            return it.value();
    return nullptr;
}

bool MacFileSys::ListsFolder(quint64 id, quint8 kind)
{
    if (id == kRootFolderId && kind == FsHfsPlus)
        return true;
    return FindFolderRecord(id, kind) != nullptr;
}

const std::vector<RoleParentRef> &MacFileSys::ReferencedParents()
{
    m_parentRefs.clear();
    for (const HfsParentRef *r = ParentRefs; r; r = r->next)
        m_parentRefs.push_back({r->parentId, r->fsKind});
    return m_parentRefs;
}

HfsFolderRecord *MacFileSys::NewFolderRecord(quint32 id, quint32 parentId)
{
    auto *record = new HfsFolderRecord{};
    record->id = id;
    record->parentId = parentId;
    record->origin = HfsFolderCatalog;
    AppendToChain(FolderRecords, FolderRecordsTail, record);
    ++FolderRecordCount;
    return record;
}

void MacFileSys::PlaceFolderRecord(HfsFolderRecord *record)
{
    record->placed = 1;
    HfsTables().FoldersByParent.insert(record->parentId, record);
    FoldersById.insert(record->id, record);
}

void *MacFileSys::AddFolderRecord(quint32 id, quint32 parentId, const QString &name)
{
    HfsFolderRecord *record = NewFolderRecord(id, parentId);
    record->linked = 1;
    MacFileSys::SetRecordName(record, name.left(kMaxEntryNameUnits));
    PlaceFolderRecord(record);
    return record;
}

void MacFileSys::MakeFileEntry(FoundEntry &entry, const QString &name)
{
    EnsureScanRoot();
    if (FoundEntry *e = m_roles.FileRawDataEntry(entry, name))
        RecordParentRef(e->parentId, FsHfsPlus);
}
