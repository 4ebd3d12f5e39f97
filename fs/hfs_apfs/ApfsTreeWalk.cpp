// The APFS quick scan: the source of the selected volume, its object map,
// the walk of its file-system tree down to the leaves, the leaves through
// the record parser, and the switch to the deep scan when nothing usable
// was found.
//
// Every node is outside input: a node must carry the object id it was
// reached by, a child must lie one level below its parent, no walk goes
// deeper than 16 levels, and no node is read twice in one walk, so loops
// and shared children of a damaged tree end.
#include "fs/hfs_apfs/QAPFS.h"

#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "disk/SectorAccess.h"
#include "fs/common/NodeChain.h"
#include "fs/common/ReaderSignatureEngine.h"
#include "fs/common/ScanRequest.h"
#include "model/FoundEntry.h"

#include <QCoreApplication>

#include <limits>

namespace {

// Depth starts at 0 for a root, so nodes are read at depths 0 to 15. LevelFits uses the same
// number to bound a root's level, so a root claiming level 16 is refused.
constexpr int kMaxTreeDepth = 16;
// The table of contents is taken to start right after these 56 bytes, so slot i lies at 56 + 4 * i
// in an object-map node and at 56 + 8 * i in a file-system tree node.
constexpr quint32 kNodeHeaderBytes = 56;

// A free function has no translation context of its own, so the class name is passed for the
// lookup to find these texts among the reader's other ones.
QString Tr(const char *text)
{
    return QCoreApplication::translate("QAPFS", text);
}

// Reads bytes 8 to 15, so the caller must hand over at least 16 bytes. The callers in this file
// pass a whole block buffer.
bool NodeCarriesId(const quint8 *node, quint64 id)
{
    return ReadLittleEndian64(node + 8) == id;
}

// Whether `level` is the one the parent expects (any level for a root).
bool LevelFits(quint16 level, int expected)
{
    // A negative `expected` marks a node with no parent. Otherwise the match is exact: under a
    // node of level 3 only level 2 is accepted, so the levels fall with every step down.
    return expected < 0 ? level < kMaxTreeDepth : int(level) == expected;
}

} // namespace

// --- Source ---------------------------------------------------------------------------------

bool QAPFS::ListedFromContainer(const Drive *drive)
{
    // Decides two things for the callers: whether the record's start sector is where the container
    // begins, and whether the container is probed again before a scan. A missing drive, a missing
    // record or a record that is not an APFS volume gives false.
    const VolumeRecord *volume = drive ? drive->Volume() : nullptr;
    if (!volume || !volume->ApfsVolume)
        return false;
    switch (drive->Kind) {
    case 0: case 3: case 4: case 5: case 6: case 8: case 9: case 16: case 20:
    case DriveKindImageFoundPartition: case DriveKindImageRebuiltPartition:
        return false;
    default:
        // A virtual-machine disk's entries (mark 10) hang under the disk
        // entry of id 0: they come from the container at their start too.
        return drive->Kind == DriveKindFoundPartition || volume->VirtualVolumeMark == 10
               || (drive->Kind != DriveKindVolumeImage && volume->ParentDiskId != 0 && volume->VirtualVolumeMark != 2);
    }
}

// `kept` comes back unchanged for the kinds whose start is not taken from the record.
// ConnectRawFileSysSignals passes its present start sector, so those kinds keep it, while the
// password checks pass 0.
qint64 QAPFS::ContainerStartOf(const Drive *drive, qint64 kept)
{
    const VolumeRecord *volume = drive ? drive->Volume() : nullptr;
    const quint8 kind = drive ? drive->Kind : 0;
    // A start sector too large for a signed 64-bit number turns negative in the cast and is taken
    // as 0.
    const qint64 recordStart = volume ? qMax<qint64>(qint64(volume->StartSector), 0) : 0;
    switch (kind) {
    case 3:
    case DriveKindImageFoundPartition:
    case DriveKindImageRebuiltPartition: return recordStart;
    case 0: case 4: case 5: case 6: case 8: case 9: case 16: case 20: return kept;
    default: return ListedFromContainer(drive) || kind == DriveKindImageVolume ? recordStart : 0;
    }
}

// The order matters: drive number, sector units and start sector must be set before the probe and
// the first block read, which depend on them, and the unlock comes after both. False is returned
// only when an encrypted volume could not be opened.
bool QAPFS::ConnectRawFileSysSignals(bool imageMode)
{
    ImageSource = imageMode ? 1 : 0;
    gApp.ImageFileMode = imageMode ? 1 : 0;
    const Drive *drive = gApp.SelectedDrive;
    VolumeRecord *volume = drive ? drive->Volume() : nullptr;
    TakeSourceMarks(drive, gApp.LocationScanActive != 0);
    if (volume) {
        DriveNumber = volume->DriveNumber;
        SourceFsCode = volume->FileSysKind;
        VolumeSectorCount = qMax<qint64>(qint64(volume->SectorCount), 0);
        SourceEnd = qMax<qint64>(qint64(volume->EndSector), 0);
        SectorUnits = volume->SectorUnits ? volume->SectorUnits : 1;
    }
    const quint8 kind = drive ? drive->Kind : 0;
    VolumeStartSector = ContainerStartOf(drive, VolumeStartSector);
    if (kind == DriveKindImageFoundPartition || kind == DriveKindImageRebuiltPartition) {
        gApp.ImageFileMode = 1;
        ImageSource = 1;
    } else if (ListedFromContainer(drive)) {
        // The container may have moved on since the drive list was made.
        if (auto *prober = dynamic_cast<APFSVol *>(gApp.ApfsVolume)) {
            prober->Reset(SectorUnits, 0);
            // When the probe fails, or no listed volume has the same index, the record keeps the
            // values from the drive list and the scan goes on with those.
            if (prober->ProbeContainer(DriveNumber, quint64(VolumeStartSector), QString(), 0)) {
                prober->CopyVolumeList();
                for (const ApfsVolumeRecord *r = prober->KeptVolumeList; r; r = r->next) {
                    if (r->volumeIndex != volume->ApfsVolumeIndex)
                        continue;
                    // These values are written into the drive's record because the object map
                    // address, tree id and used bytes are taken from it further down.
                    volume->ApfsVolumeOid = r->objectId;
                    volume->ApfsVolumeFields[1] = r->objectMapOid;
                    volume->ApfsVolumeFields[2] = r->rootTreeOid;
                    volume->ApfsVolumeFields[0] = r->allocatedBlocks;
                    break;
                }
            }
        }
    }

    if (drive) {
        QString name = drive->GetImagePath();
        if (name.isEmpty())
            name = Utf16FieldText(drive->ImagePath, 255);
        SetSourcePathText(name);
        if (!SourcePath.isEmpty() && gApp.ImageFileMode)
            gApp.ImageFilePath = SourcePath;
    }

    ClearScanCounters();
    gApp.ScanWasStopped = 0;
    gApp.FoundTotalBytes = 0;
    gApp.FoundFileCount = 0;
    gApp.FoundFolderCount = 0;
    gApp.FoundEntryCount = 0;
    gApp.LostFoldersItem = nullptr;
    Roles.ResetScanState();

    BlockSize = kApfsNodeBytes;
    VolumeObjectMapAddress = volume ? volume->ApfsVolumeFields[1] : 0;
    RootTreeId = volume ? volume->ApfsVolumeFields[2] : 0;
    FusionContainer = volume ? volume->ApfsFields[VolumeRecord::kApfsFusionFlagAt] : 0;
    const quint64 allocated = volume ? volume->ApfsVolumeFields[0] : 0;
    // The division guards the product: with 4096-byte blocks a count above 2^52 - 1 would not fit
    // in 64 bits, and 0 is stored instead of a wrapped number.
    UsedBytes = allocated > std::numeric_limits<quint64>::max() / BlockSize ? 0 : allocated * BlockSize;
    BackupVolume = volume && ReadLittleEndian16(volume->ApfsFields + VolumeRecord::kApfsRoleAt) == ApfsRoleBackup;
    EncryptedVolume = volume && volume->EncryptedApfs;

    // Zero switches off the range check in ReadContainerBlock, so a count left from an earlier
    // source can't refuse block 0. If the superblock has no magic, the count stays 0 and blocks
    // are read without an upper limit from the container.
    BlockCount = 0;
    std::vector<quint8> head(BlockSize, 0);
    if (ReadContainerBlock(0, head.data(), false) && ReadLittleEndian32(&head[32]) == kApfsContainerMagic)
        BlockCount = ReadLittleEndian64(&head[40]);

    ReleaseSignatureEngine();
    SignatureEngine = CreateReaderSignatureEngine(this, SectorUnits);

    if (EncryptedVolume && !UnlockSelectedVolume(quint64(qMax<qint64>(VolumeStartSector, 0))))
        return false;

    gApp.PhaseElapsedTimer.restart();
    return true;
}

// `buffer` must hold BlockSize bytes. `decrypt` only passes the request on to the sector layer,
// and a BlockSourceOverride answers without being told of it.
bool QAPFS::ReadContainerBlock(quint64 block, quint8 *buffer, bool decrypt)
{
    if (!buffer || BlockSize == 0)
        return false;
    if (BlockCount && block >= BlockCount)
        return false;
    if (BlockSourceOverride)
        return BlockSourceOverride(block, buffer);
    const quint32 units = SectorUnits ? SectorUnits : 1;
    // With 512-byte sectors (units 1) a 4096-byte block is 8 sectors, and with 4096-byte sectors
    // (units 8) it is 1. The lower bound of 1 keeps the division below from dividing by zero when
    // a sector is larger than a block.
    const quint64 sectorsPerBlock = qMax<quint64>(BlockSize / (units * 512), 1);
    // Half the signed range bounds the product of block and sectors, which leaves the other half
    // for the start sector added afterwards. Block numbers come from disk data and may hold any
    // value.
    const quint64 limit = quint64(std::numeric_limits<qint64>::max()) / 2;
    if (block > limit / sectorsPerBlock)
        return false;
    const qint64 sector = qint64(block * sectorsPerBlock) + qMax<qint64>(VolumeStartSector, 0);
    return ReadWriteSectorsApfs(units, decrypt ? 1 : 0, DriveNumber, sector, buffer, BlockSize) > 0;
}

// --- Quick scan -------------------------------------------------------------------------------

int QAPFS::CountFilesWithData(int limit)
{
    // A file given back during the walk had data.
    int count = int(qMin<quint64>(m_retiredFiles, quint64(qMax(limit, 0))));
    // The count never passes `limit`, so the chain is left as soon as the caller has enough. A
    // stop request ends it early with the files counted so far.
    for (const ApfsRecord *r = RecordList; r && count < limit; r = r->next) {
        if (WaitWhilePausedOrStopped())
            break;
        if (r->IsFile() && r->size > 0)
            ++count;
    }
    return count;
}

// Runs in stages that feed each other: the object map fills ApfsObjectMap, the tree walk turns it
// into LeafList, and ListLeafNodes turns the leaves into records. The result is 1 when entries
// were found or the user stopped; otherwise it is that of the deep scan started instead.
int QAPFS::RunQuickScan()
{
    m_omapNodesSeen.clear();
    m_treeNodesSeen.clear();
    m_leafIdsQueued.clear();
    std::vector<quint8> block(BlockSize, 0);
    // The object map is addressed physically, so its block number is also the id it must carry. It
    // is read without decryption, even for an encrypted volume.
    if (ReadContainerBlock(VolumeObjectMapAddress, block.data(), false)
        && NodeCarriesId(block.data(), VolumeObjectMapAddress)) {
        quint64 treeRoot = 0;
        if (ParseApfsObjectMap(block.data(), block.size(), treeRoot))
            ReadObjectMapNode(treeRoot, true);
        WalkFsTree();
    }
    // The walk's marks of nodes met are done with before the leaves fill the
    // records.
    QSet<quint64>().swap(m_omapNodesSeen);
    QSet<quint64>().swap(m_treeNodesSeen);
    QSet<quint64>().swap(m_leafIdsQueued);

    if (LeafList) {
        // Files are given back during the walk only where every leaf comes
        // in one version and the listing keeps every file.
        m_retireFiles = !CategoryFilterActive(gApp.ScanCategoryFlags);
        // Comparing neighbours is enough, because QueueLeafVersions appends all versions of one id
        // together. Leaves with ids 5, 6, 6 clear the flag; 5, 6, 7 leave it set.
        for (const ApfsLeafRef *r = LeafList; r && m_retireFiles; r = r->next)
            m_retireFiles = !r->next || r->next->oid != r->oid;
        m_lastKeyOid = 0;
        ListLeafNodes(0);
        m_retireFiles = false;
        std::deque<RetiringFile>().swap(m_retiring);
        ShareClonedExtents();
        if (RecordList || m_retiredFiles) {
            // Only zero matters here; the limit of 3 just ends the count early. Records without a
            // single file holding data lead to the deep scan before ListRecords has listed
            // anything.
            if (CountFilesWithData(3) == 0)
                return SwitchToDeepScan(true);
            ListRecords();
            if (!SelectedParentSet.isEmpty())
                MarkSelectedAncestors();
            if (!ApfsFolderIndex.isEmpty())
                Roles.FinalizeDataList();
        }
    }
    // A stopped scan counts as finished even when it found nothing, so a stop does not start the
    // deep scan.
    if (gApp.FoundEntryCount != 0 || gApp.ScanStopRequested || gApp.ScanWasStopped)
        return 1;
    return SwitchToDeepScan(false);
}

// Shows the notice for SwitchNoticeMs, then drops the quick scan's state and connects the same
// source anew before the deep scan. It returns 0 only when that connection fails.
int QAPFS::SwitchToDeepScan(bool withEntries)
{
    gApp.ScanResultPage = gApp.ScanResultPageSelf;
    ScanRequest::WriteModeFlags(ScanRequest::Mode::Deep);
    emit ShowSwitchToDeepScanMode(withEntries);
    HoldSwitchNotice(SwitchNoticeMs);
    emit ShowSwitchToDeepScanModeClose();
    // Taken before the reset, so the new connection gets the mode of the quick scan whatever the
    // reset clears.
    const bool image = gApp.ImageFileMode != 0;
    ResetScanData();
    InitScanState();
    if (!ConnectRawFileSysSignals(image)) {
        emit FailedToScan();
        return 0;
    }
    gApp.SignatureSearchOn = 1;
    RunDeepScan();
    return 1;
}

// --- Object map -------------------------------------------------------------------------------

void QAPFS::ReadObjectMapNode(quint64 address, bool root, int level, int depth)
{
    // The address is marked before the block is read, so a node that fails its checks is not tried
    // again when another parent points to it.
    if (depth >= kMaxTreeDepth || m_omapNodesSeen.contains(address))
        return;
    m_omapNodesSeen.insert(address);
    std::vector<quint8> node(BlockSize, 0);
    // The offsets below run up to byte 4096, so a smaller block would be read past its end.
    if (BlockSize < kApfsNodeBytes || !ReadContainerBlock(address, node.data(), false)
        || !NodeCarriesId(node.data(), address))
        return;
    ApfsNodeShape shape;
    if (!ParseApfsNodeShape(node.data(), node.size(), shape) || !LevelFits(shape.level, level))
        return;
    if (shape.level == 0) {
        ReadObjectMapEntries(node.data(), root);
        return;
    }
    // In a root node the last 40 bytes are tree information, so values count back from 4056; in
    // other nodes they count back from 4096.
    const quint32 valueEnd = kApfsNodeBytes - (root ? kApfsTreeInfoBytes : 0);
    std::vector<quint64> children;
    for (quint32 i = 0; i < shape.keyCount; ++i) {
        const quint32 slot = kNodeHeaderBytes + 4 * i;
        // Both limits are needed, as the key count and the table length come from the node itself:
        // the slot must lie in the node and within the stated table.
        if (slot + 4 > kApfsNodeBytes || 4 * i + 4 > shape.tableLength)
            break;
        const quint16 valueOffset = ReadLittleEndian16(&node[slot + 2]);
        // An offset below 8 would let the 8-byte read run past the value area. In a root node,
        // offset 8 reads bytes 4048 to 4055, the last ones before the tree information.
        if (valueOffset < 8 || valueOffset > valueEnd)
            continue;
        // An index node's value is its child's physical address alone (8
        // bytes); only the leaves hold the 16-byte mapping values.
        children.push_back(ReadLittleEndian64(&node[valueEnd - valueOffset]));
    }
    for (quint64 child : children) {
        if (WaitWhilePausedOrStopped())
            return;
        ReadObjectMapNode(child, false, shape.level - 1, depth + 1);
    }
}

// Adds the mappings of one leaf to both the chain and the lookup map. The caller must pass a node
// of at least 4096 bytes whose shape it has already parsed, which is why the parse result is not
// looked at again.
void QAPFS::ReadObjectMapEntries(const quint8 *node, bool root)
{
    ApfsNodeShape shape;
    ParseApfsNodeShape(node, kApfsNodeBytes, shape);
    // Key offsets count forward from the end of the table. With a 64-byte table the keys start at
    // 56 + 64 = 120, so a key offset of 32 means byte 152.
    const quint32 keyArea = kNodeHeaderBytes + shape.tableLength;
    const quint32 valueEnd = kApfsNodeBytes - (root ? kApfsTreeInfoBytes : 0);
    for (quint32 i = 0; i < shape.keyCount; ++i) {
        const quint32 slot = kNodeHeaderBytes + 4 * i;
        if (slot + 4 > kApfsNodeBytes || 4 * i + 4 > shape.tableLength)
            break;
        const quint32 keyPos = keyArea + ReadLittleEndian16(node + slot);
        const quint16 valueOffset = ReadLittleEndian16(node + slot + 2);
        // Keys and values of 16 bytes, wholly inside the node.
        if (keyPos + 16 > kApfsNodeBytes || valueOffset > valueEnd || valueEnd - valueOffset + 16 > kApfsNodeBytes)
            continue;
        const quint32 valuePos = valueEnd - valueOffset;
        auto *entry = new ApfsOmapEntry;
        entry->oid = ReadLittleEndian64(node + keyPos);
        entry->xid = ReadLittleEndian64(node + keyPos + 8);
        // The address is the second half of the 16-byte value. In a root node a value offset of 16
        // puts the value at 4040 and the address at 4048.
        entry->paddr = ReadLittleEndian64(node + valuePos + 8);
        AppendToChain(OmapEntryList, OmapEntryListTail, entry);
        // The chain owns the entry and the map holds the same pointer under its id, several per id
        // when there are several versions. The two must therefore be emptied together, as
        // WalkFsTree does.
        ApfsObjectMap.insert(entry->oid, entry);
    }
}

// A backup volume gets the address of every version; other volumes get the one with the highest
// transaction id. With versions 7 and 9 a normal volume reads only 9. An unknown id gives an empty
// list.
QList<quint64> QAPFS::LookupObjectAddresses(quint64 id) const
{
    QList<quint64> addresses;
    const ApfsOmapEntry *newest = nullptr;
    for (auto it = ApfsObjectMap.constFind(id); it != ApfsObjectMap.cend() && it.key() == id; ++it) {
        if (BackupVolume)
            addresses.append(it.value()->paddr);
        else if (!newest || it.value()->xid > newest->xid)
            newest = it.value();
    }
    if (newest)
        addresses.append(newest->paddr);
    return addresses;
}

// --- File-system tree --------------------------------------------------------------------------

void QAPFS::WalkFsTree()
{
    // For a backup volume there may be several roots, one per version. They share m_treeNodesSeen,
    // so subtrees common to several versions are walked once.
    const QList<quint64> roots = LookupObjectAddresses(RootTreeId);
    for (quint64 address : roots)
        WalkFsTreeNode(address, RootTreeId, true);
    // The leaf references hold copies of ids and addresses, so the map can go once the walk is
    // over. The pointers in ApfsObjectMap are dangling after FreeChain until the map is cleared.
    if (!roots.isEmpty()) {
        FreeChain(OmapEntryList, OmapEntryListTail);
        ApfsObjectMap.clear();
    }
}

// Nodes of this tree are found through the object map, so `address` says where to read and
// `expectedId` which object must be there. In the object map's own tree the two are the same
// number.
void QAPFS::WalkFsTreeNode(quint64 address, quint64 expectedId, bool root, int level, int depth)
{
    if (depth >= kMaxTreeDepth || m_treeNodesSeen.contains(address))
        return;
    m_treeNodesSeen.insert(address);
    std::vector<quint8> node(BlockSize, 0);
    if (BlockSize < kApfsNodeBytes || !ReadContainerBlock(address, node.data(), EncryptedVolume)
        || !NodeCarriesId(node.data(), expectedId))
        return;
    ApfsNodeShape shape;
    if (!ParseApfsNodeShape(node.data(), node.size(), shape) || !LevelFits(shape.level, level))
        return;
    // Leaves are not parsed during the walk, only queued for ListLeafNodes.
    if (shape.level == 0) {
        // A tree small enough to be one leaf: its root is the leaf.
        if (root)
            QueueLeafVersions(expectedId, LeafSequence++);
        return;
    }
    const quint32 valueEnd = kApfsNodeBytes - (root ? kApfsTreeInfoBytes : 0);
    std::vector<quint64> children;
    for (quint32 i = 0; i < shape.keyCount; ++i) {
        const quint32 slot = kNodeHeaderBytes + 8 * i;
        if (slot + 8 > kApfsNodeBytes || 8 * i + 8 > shape.tableLength)
            break;
        const quint16 valueOffset = ReadLittleEndian16(&node[slot + 4]);
        const quint16 valueLength = ReadLittleEndian16(&node[slot + 6]);
        // The value must be exactly the 8-byte object id of the child. In a node that is not a
        // root, offset 8 gives 4088 + 8 = 4096, which just fits; a smaller offset is skipped.
        if (valueLength != 8 || valueOffset > valueEnd || valueEnd - valueOffset + 8 > kApfsNodeBytes)
            continue;
        children.push_back(ReadLittleEndian64(&node[valueEnd - valueOffset]));
    }
    for (quint64 child : children) {
        if (WaitWhilePausedOrStopped())
            return;
        // Children of a level 1 node are leaves, so they are queued by id without being read here.
        // ListLeafNodes checks their id and level later.
        if (shape.level == 1) {
            QueueLeafVersions(child, LeafSequence++);
            continue;
        }
        // The child is an object id, which must be turned into block addresses first. An id
        // missing from the map gives none and its subtree is passed over.
        for (quint64 childAddress : LookupObjectAddresses(child))
            WalkFsTreeNode(childAddress, child, false, shape.level - 1, depth + 1);
    }
}

// Queues every version the object map has for the leaf, not just the newest, so records from older
// states reach the parser too. A leaf id is queued once, however many parents name it, and its
// versions share one sequence number.
void QAPFS::QueueLeafVersions(quint64 id, quint32 sequence)
{
    if (m_leafIdsQueued.contains(id))
        return;
    m_leafIdsQueued.insert(id);
    QList<const ApfsOmapEntry *> versions;
    // The lookup gives the latest insertion first, so prepending turns the order round.
    for (auto it = ApfsObjectMap.constFind(id); it != ApfsObjectMap.cend() && it.key() == id; ++it)
        versions.prepend(it.value());
    // Oldest insertion first, as the object map lists them.
    for (const ApfsOmapEntry *e : versions) {
        auto *ref = new ApfsLeafRef;
        ref->oid = id;
        ref->xid = e->xid;
        ref->paddr = e->paddr;
        ref->sequence = sequence;
        AppendToChain(LeafList, LeafListTail, ref);
    }
}

// Reads each queued leaf and hands its records to ParseLeafRecords. `block` appears only in the
// deep scan's progress text. Leaves that can't be read or fail the checks are skipped but still
// counted as done.
void QAPFS::ListLeafNodes(int block)
{
    if (gApp.DeepScanFlag) {
        emit ProcessInfo(Tr("Listing files and folders..."));
        gApp.PhaseText = Tr("Phase 2 of 4");
        gApp.ScanPhase = 1;
    } else if (gApp.QuickScanFlag) {
        emit ProcessInfo(Tr("Listing files and folders..."));
        gApp.PhaseText = Tr("Phase 1 of 3");
        gApp.ScanPhase = 1;
    }
    // The chain has no stored length, so it is walked once to give the progress bar its maximum.
    quint64 total = 0;
    for (const ApfsLeafRef *r = LeafList; r; r = r->next)
        ++total;
    emit SetMaxProgress(static_cast<unsigned long>(total));
    std::vector<quint8> node(BlockSize, 0);
    quint64 done = 0;
    for (const ApfsLeafRef *r = LeafList; r; r = r->next, ++done) {
        if (WaitWhilePausedOrStopped())
            break;
        emit SetProgress(static_cast<unsigned long>(done));
        if (gApp.DeepScanFlag)
            emit ProcessInfo(Tr("Scanning deleted data in block ") + QString::number(block) + QStringLiteral(" (")
                             + QString::number(done + 1) + Tr(" of ") + QString::number(total) + QLatin1Char(')'));
        // The buffer is shared by all leaves; clearing it keeps bytes of the previous leaf from
        // passing for this one.
        std::fill(node.begin(), node.end(), 0);
        if (!ReadContainerBlock(r->paddr, node.data(), EncryptedVolume) || !NodeCarriesId(node.data(), r->oid))
            continue;
        ApfsNodeShape shape;
        if (!ParseApfsNodeShape(node.data(), node.size(), shape) || shape.level != 0)
            continue;
        ParseLeafRecords(node.data(), quint32(node.size()), BuildApfsLeafToc(node.data(), node.size()));
    }
    // The request is turned into the lasting mark and then cleared. RunQuickScan tests both, so it
    // still sees that the user stopped.
    if (gApp.ScanStopRequested) {
        gApp.ScanWasStopped = 1;
        gApp.ScanStopRequested = 0;
    }
}
