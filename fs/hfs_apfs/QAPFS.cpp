#include "fs/hfs_apfs/QAPFS.h"

#include "core/FileHashTable.h"
#include "core/GlobalApp.h"
#include "disk/SectorEngines.h"
#include "fs/common/NodeChain.h"
#include "fs/hfs_apfs/AesXtsContext.h"
#include "fs/common/ReaderSignatureEngine.h"
#include "model/FoundEntry.h"
#include "model/FoundModel.h"
#include "signatures/engine/RawTypeDispatch.h"

#include <QCryptographicHash>

// --- Construction -----------------------------------------------------------------------

QAPFS::QAPFS(QObject *parent)
    : Crypto(std::make_unique<AesXtsContext>()), Roles(*this, *this, RoleReaderKind::Apfs),
      m_dispatch(RawReaderKind::Apfs), m_decryptedDispatch(RawReaderKind::Apfs)
{
    setParent(parent);
    InitScanState();
    SetReaderLoadFiler(RootKindApfs, &GlobalApp::ApfsReader);
}

QAPFS::~QAPFS()
{
    ClearReaderLoadFiler(RootKindApfs, &GlobalApp::ApfsReader, this);
    // The sector layer must not keep a decryption whose key goes now.
    if (Crypto->Unlocked())
        SetApfsDecryption(nullptr);
    ResetScanData();
}

QAPFS *EnsureApfsReader()
{
    return EnsureReader(gApp.ApfsReader);
}

void DeleteApfsReader()
{
    DeleteReader(gApp.ApfsReader);
}

// --- Start values and reset ---------------------------------------------------------------

void QAPFS::FreeRecords()
{
    SizesBeyondContainer.clear();
    RecordList = RecordListTail = nullptr;
    RecordStore.Clear();
    FolderRecordStore.Clear();
    RecordNames.Clear();
    FolderNames.Clear();
    RecordCount = 0;
}

void QAPFS::FreeExtentSets()
{
    ExtentSets.Clear();
    SavedExtentSets.Clear();
    ExtentStore.Clear();
    ApfsExtentIndex.Clear();
}

void QAPFS::ResetScanData()
{
    ReleaseSignatureEngine();
    m_dispatch.Reset();
    m_decryptedDispatch.Reset();
    CloseImageSource();
    FreeRecords();
    FreeExtentSets();
    m_pendingHashes.clear();
    m_hashNow = false;
    m_retireFiles = false;
    m_lastKeyOid = 0;
    std::deque<RetiringFile>().swap(m_retiring);
    m_retiredFiles = 0;
    FreeChain(LeafList, LeafListTail);
    FreeChain(FoundNodeList, FoundNodeListTail);
    FreeChain(OmapEntryList, OmapEntryListTail);
    FreeChain(ChunkInfoList, ChunkInfoListTail);
    FreeChain(FreeRangeList, FreeRangeListTail);
    FreeChain(AncestorChain, AncestorChainTail);
    FreeChain(CheckpointList, CheckpointListTail);
    PrivateIdMap.clear();
    RecordsByIndex.Clear();
    RecordsByOid.Clear();
    SelectedParentSet.clear();
    XattrStreamMap.clear();
    ChildCounts.clear();
    ParentIdList.clear();
    ApfsObjectMap.clear();
    ApfsFolderIndex.clear();
    ApfsFolderByIndex.clear();
    FolderItemIndex.clear();
    std::vector<RoleParentRef>().swap(m_referencedParents);
    Roles.ResetScanState();
    if (auto *prober = dynamic_cast<APFSVol *>(gApp.ApfsVolume))
        prober->CheckpointMap.clear();
    FileHashTable.Free();
    delete FileHash;
    FileHash = nullptr;
}

void QAPFS::InitScanState()
{
    // Whatever a previous scan left without a reset is released, not dropped.
    ResetScanData();
    ClearSource(0);
    SectorUnits = 1;
    BlockSize = kApfsNodeBytes;
    RawDataRootMade = 0;
    FileRecordCount = 0;
    VolumeObjectMapAddress = RootTreeId = 0;
    NewestCheckpointXid = NewestCheckpointOmap = 0;
    SpacemanRetryCount = 0;
    LeafSequence = 0;
    FreeBitsSeen = 0;
    SpaceManagerNotes.clear();
    NextRecordIndex = kApfsFirstRecordIndex;
    BlockCount = ContainerObjectMapOid = CheckpointDescBase = NextObjectId = 0;
    CheckpointDescBlocks = 0;
    FinalizeProgress = 0;
    RawFileCount = 0;
    RawDataFolderIndex = 0;
    FusionContainer = 0;
    ChainReaches = 0;
    BackupVolume = EncryptedVolume = VolumeLocked = false;
    UsedBytes = 0;

    ClearScanCounters();
    ClearEngineScanState();
    gApp.LowMemoryNoAsk = 0;
    gApp.ScanWasStopped = 0;
    gApp.RootFolderItemCreated = 0;
    gApp.TypeTreeRootCreated = 0;
}

// --- Signature matching -------------------------------------------------------------------

bool QAPFS::IdentifyRawFile(const quint8 *sector, char16_t *extension, FoundEntry *entry, quint64 absoluteSector,
                            quint8 *found)
{
    // With an entry the file is sized into it (a full identification);
    // without one the sector is only tested.
    static const int fullIdentification = 1;
    return m_dispatch.Identify(this, Mutex, sector, extension, entry ? &fullIdentification : nullptr, entry,
                               absoluteSector, false, found);
}

// --- The roles' view of the folders ---------------------------------------------------------

void *QAPFS::FirstFolderRecord()
{
    ApfsRecord *r = RecordList;
    while (r && !r->IsFolder())
        r = r->next;
    return r;
}

void *QAPFS::NextFolderRecord(void *record)
{
    ApfsRecord *r = record ? static_cast<ApfsRecord *>(record)->next : nullptr;
    while (r && !r->IsFolder())
        r = r->next;
    return r;
}

RoleFolder QAPFS::DescribeFolder(void *record)
{
    const auto *r = static_cast<const ApfsRecord *>(record);
    RoleFolder f;
    f.record = record;
    f.id = r->index;
    f.parentId = r->parentLink;
    f.kind = FsApfs;
    f.flags = r->folderFlags;
    f.entered = r->listed != 0;
    f.onSelectedPath = r->folderNeeded != 0;
    f.directory = r->IsFolder();
    f.createdLow = quint32(r->created / 1000000000);
    f.modifiedLow = quint32(r->modified / 1000000000);
    f.name = std::u16string_view(r->name, r->nameLength);
    return f;
}

void QAPFS::MarkFolderEntered(void *record)
{
    if (record)
        static_cast<ApfsRecord *>(record)->listed = 1;
}

void QAPFS::FolderChildren(quint64 parentId, std::vector<void *> &out)
{
    const QList<ApfsRecord *> children = ApfsFolderIndex.values(parentId);
    // The multi-hash gives the newest first; the tree takes them as inserted.
    for (auto it = children.crbegin(); it != children.crend(); ++it)
        out.push_back(*it);
}

const std::vector<RoleParentRef> &QAPFS::ReferencedParents()
{
    m_referencedParents.clear();
    m_referencedParents.reserve(size_t(ParentIdList.size()));
    for (quint64 id : ParentIdList)
        m_referencedParents.push_back({id, FsApfs});
    return m_referencedParents;
}

void *QAPFS::AddFolderRecord(quint32 id, quint32 parentId, const QString &name)
{
    ApfsRecord *r = NewRecord(parentId, 0, kApfsKindFolder, name);
    if (!r)
        return nullptr;
    SetRecordAt(r->index, nullptr);
    r->index = id;
    r->parentSettled = 1;
    r->folderNeeded = 1;
    SetRecordAt(id, r);
    ApfsFolderIndex.insert(parentId, r);
    ApfsFolderByIndex.insert(id, r);
    return r;
}

void QAPFS::MakeFileEntry(FoundEntry &entry, const QString &name)
{
    AddRawFileEntry(entry, name);
}

void QAPFS::FreeFolderRecords()
{
    // The records stay for the extents and the scan-information writer; the
    // folder indexes of the listing are done with.
    ApfsFolderIndex.clear();
    ApfsFolderByIndex.clear();
}
