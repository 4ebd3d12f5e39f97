// The ext quick scan: the listing of every folder reachable from the root,
// the files it names and the folder tree built from it.
#include "fs/ext_btrfs/LinuxFileSys.h"

#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "fs/common/ReaderSource.h"
#include "fs/common/ScanRequest.h"
#include "model/FoundEntry.h"
#include "model/FoundModel.h"

#include <QCoreApplication>
#include <QTextCodec>

#include <algorithm>
#include <unordered_set>

namespace {

QString Tr(const char *text)
{
    return QCoreApplication::translate("LinuxFileSys", text);
}

constexpr quint32 kEntryHeaderBytes = 8;
constexpr quint16 kModeTypeMask = ExtInode::ModeTypeMask;
constexpr quint16 kModeDirectory = ExtInode::ModeDirectory;
constexpr quint16 kModeRegular = ExtInode::ModeRegular;
constexpr int kInodeChangeTime = ExtInode::ChangeTime;
constexpr int kInodeModificationTime = ExtInode::ModificationTime;
// The inline area of a folder: the parent's inode, then entries.
constexpr quint32 kInlineParentBytes = 4;
// The index root of a hashed folder (its first block).
constexpr quint32 kIndexLevels = 30;
constexpr quint32 kIndexCount = 34;
constexpr quint32 kIndexFirstBlock = 36;
constexpr quint32 kIndexEntriesStart = 40;
constexpr quint32 kIndexEntryBytes = 8;

// The bytes an entry with a name of `nameLength` takes: the header and the
// name, rounded up to 4.
quint32 UsedEntryBytes(quint32 nameLength)
{
    return kEntryHeaderBytes + ((nameLength + 3) & ~3u);
}

quint64 InodeSize64(const quint8 *inode)
{
    return ReadLittleEndian32(inode + ExtInode::SizeLow)
           | (quint64(ReadLittleEndian32(inode + ExtInode::SizeHigh)) << 32);
}

} // namespace

QString LinuxFileSys::EntryName(const quint8 *bytes, quint32 length)
{
    const char *text = reinterpret_cast<const char *>(bytes);
    bool ascii = true;
    for (quint32 i = 0; i < length && ascii; ++i)
        ascii = bytes[i] < 0x80;
    if (ascii)
        return QString::fromLatin1(text, int(length));
    static QTextCodec *const utf8 = QTextCodec::codecForName("UTF-8");
    QTextCodec::ConverterState state;
    const QString name = utf8->toUnicode(text, int(length), &state);
    if (state.invalidChars == 0 && state.remainingChars == 0)
        return name;
    return QString::fromLatin1(text, int(length));
}

// --- Scan flow ---------------------------------------------------------------------------

void LinuxFileSys::RunQuickScan()
{
    gApp.PhaseText = Tr("Phase 1 of 5");
    emit ProcessInfo(Tr("Gathering super block information"));
    if (!ReadSuperblock()) {
        if (!gApp.ScanStopRequested)
            SwitchToDeepScan();
        return;
    }
    ComputeVolumeGeometry();
    if (ReadGroupDescriptors() == 0) {
        if (!gApp.ScanStopRequested)
            SwitchToDeepScan();
        return;
    }
    m_nextId = InodeCount + 16;
    emit ProcessInfo(Tr("Scanning for directory entries"));
    ListFilesAndFolders();
    // Only removed folders and no file: nothing the listing can give.
    const bool liveFolder = std::any_of(m_folderOrder.begin() + qMin<size_t>(1, m_folderOrder.size()), m_folderOrder.end(),
                                        [](const ExtFolderRecord *f) { return !(f->flags & kEntryDeleted); });
    if (gApp.FoundFileCount == 0 && !liveFolder && !gApp.ScanStopRequested) {
        SwitchToDeepScan();
        return;
    }
    BuildFolderTree();
}

void LinuxFileSys::RunDeepScan()
{
    gApp.PhaseText = Tr("Phase 1 of 5");
    emit ProcessInfo(Tr("Gathering super block information"));
    m_foundDirectoryBlocks = m_blockWindowReads = 0;
    bool groups = false;
    if (ReadSuperblock()) {
        ComputeVolumeGeometry();
        groups = ReadGroupDescriptors() > 0;
    }
    m_nextId = InodeCount + 16;
    EnsureRootRecord();
    if (groups && !gApp.ScanStopRequested) {
        emit ProcessInfo(Tr("Scanning for directory entries"));
        ListFilesAndFolders();
    }
    const bool listed = gApp.FoundFileCount > 0 || m_folderOrder.size() > 1;
    if (!gApp.ScanStopRequested) {
        if (listed && groups)
            ScanUnusedBlocks();
        else
            ScanAllBlocks();
    }
    if (gApp.LowMemoryStop) {
        // The user chose to end the scan for lack of memory: no tree (the
        // finds by content are filed as they are).
        Roles.FileHeldRawFiles();
        FreeFolderRecords();
        m_parentRefs.clear();
        return;
    }
    BuildFolderTree();
}

void LinuxFileSys::EnsureRootRecord()
{
    if (m_folderOrder.empty())
        NewFolder(kRootId, 0, QString());
}

void LinuxFileSys::SwitchToDeepScan()
{
    ScanRequest::WriteModeFlags(ScanRequest::Mode::Deep);
    emit SwitchingToDeepScan();
    ResetScanData();
    InitScanState();
    ConnectRawFileSysSignals(gApp.ImageFileMode != 0);
    gApp.SignatureSearchOn = 1;
    RunDeepScan();
}

void LinuxFileSys::BuildFolderTree()
{
    gApp.PhaseText = Tr("Phase 5 of 5");
    emit ProcessInfo(Tr("Gathering files and folders information"));
    // The lost-folder passes place the folders whose parent is missing (and
    // wait with the others) while the records are there; the walk from the
    // root then enters the rest and lets the records go. A stop skips the
    // passes; the tree is built from what was found.
    // Phase 4 first: the folders a former FAT file system left.
    PlaceNtfsRemnants();
    EstimateFatClusterSize();
    ListFatRemnants();
    FreeFatNodes();
    if (!gApp.ScanStopRequested) {
        Roles.CreateLostFolderChildren();
        if (!gApp.ScanStopRequested)
            Roles.CreateLostFolders();
    }
    FinalizeDataList();
}

// --- Listing -------------------------------------------------------------------------------

void LinuxFileSys::ListFilesAndFolders()
{
    EnsureRootRecord();
    std::deque<ExtFolderRecord *> work{m_folderOrder.front()};
    emit SetMaxProgressValue(static_cast<unsigned long>(InodeCount));
    ListCollectedFolders(work);
}

void LinuxFileSys::ListCollectedFolders(std::deque<ExtFolderRecord *> &work)
{
    quint64 listed = 0;
    while (!work.empty()) {
        if (WaitWhilePausedOrStopped())
            return;
        ExtFolderRecord *folder = work.front();
        work.pop_front();
        if ((++listed & 0x3F) == 0)
            emit SetProgressValue(static_cast<unsigned long>(listed));
        ListDirectoryInode(folder->id == kRootId ? kRootInode : folder->id, folder, work);
    }
}

bool LinuxFileSys::ListDirectoryInode(quint32 inode, ExtFolderRecord *folder, std::deque<ExtFolderRecord *> &work)
{
    m_listedEntries.clear();
    m_pendingRemoved.clear();
    const QByteArray bytes = InodeFrom(inode, folder->inodeBlock);
    if (bytes.size() < ExtInode::BaseBytes)
        return false;
    const auto *p = reinterpret_cast<const quint8 *>(bytes.constData());
    if ((ReadLittleEndian16(p + ExtInode::Mode) & kModeTypeMask) != kModeDirectory)
        return false;
    folder->changeTime = ReadLittleEndian32(p + kInodeChangeTime);
    folder->modificationTime = ReadLittleEndian32(p + kInodeModificationTime);
    const quint32 flags = ReadLittleEndian32(p + ExtInode::Flags);
    folder->hashed = flags & ExtInode::HashedDirFlag;
    if (flags & ExtInode::InlineDataFlag) {
        ListInlineDirectory(bytes, folder, work);
        FlushRemovedEntries(folder, work);
        return true;
    }
    quint32 blocks = 0;
    ExtBlockRun *runs = GetInodeBlockList(p, quint32(bytes.size()), &blocks);
    // A hashed folder whose index root counts no entry is walked as a
    // linear one: its leaf blocks still hold the entries.
    if (!(flags & ExtInode::HashedDirFlag) || !ListHashedDirectory(runs, folder, work))
        ListDirectoryRuns(runs, folder, work);
    // Then what the journal's older copies of its blocks add.
    for (const ExtBlockRun *r = runs; r && !gApp.ScanStopRequested; r = r->next)
        for (quint32 i = 0; r->kind == ExtRunData && i < r->blockCount && !gApp.ScanStopRequested; ++i)
            WalkJournalCopiesOfBlock(quint64(r->firstBlock) + i, folder, work);
    FreeBlockRuns(runs);
    FlushRemovedEntries(folder, work);
    return true;
}

bool LinuxFileSys::ReadDirectoryBlock(quint64 block, std::vector<quint8> &buffer)
{
    buffer.resize(BlockBytes());
    if (buffer.empty() || block >= VolumeBlocks())
        return false;
    // What cannot be read reads as zeros, which end the walk of the block.
    ReadBlock(block, 0, buffer.data(), SectorsPerBlock);
    return true;
}

bool LinuxFileSys::StartsWithDotEntries(const quint8 *block, quint32 bytes)
{
    return bytes >= 24 && block[8] == '.' && block[20] == '.' && block[21] == '.';
}

void LinuxFileSys::ListDirectoryRuns(const ExtBlockRun *runs, ExtFolderRecord *folder,
                                     std::deque<ExtFolderRecord *> &work)
{
    const quint32 blockBytes = BlockBytes();
    if (blockBytes == 0)
        return;
    std::vector<quint8> block;
    bool accepted = false;
    for (; runs; runs = runs->next) {
        if (runs->kind != ExtRunData)
            continue;
        for (quint32 i = 0; i < runs->blockCount; ++i) {
            if (gApp.ScanStopRequested)
                return;
            if (!ReadDirectoryBlock(quint64(runs->firstBlock) + i, block))
                return;
            // Until one block was taken, a run must begin with "." and "..":
            // a run that does not is no folder of this inode.
            if (!accepted && !StartsWithDotEntries(block.data(), blockBytes))
                break;
            accepted = true;
            WalkDirectoryEntries(block.data(), blockBytes, folder, work);
        }
    }
}

void LinuxFileSys::ListHashedLeafBlock(const ExtBlockRun *runs, quint32 startOffset, ExtFolderRecord *folder,
                                       std::deque<ExtFolderRecord *> &work)
{
    const quint32 blockBytes = BlockBytes();
    if (blockBytes == 0 || startOffset >= blockBytes)
        return;
    std::vector<quint8> block;
    for (; runs; runs = runs->next) {
        if (runs->kind != ExtRunData)
            continue;
        for (quint32 i = 0; i < runs->blockCount; ++i) {
            if (gApp.ScanStopRequested)
                return;
            if (!ReadDirectoryBlock(quint64(runs->firstBlock) + i, block))
                return;
            const quint8 *b = block.data();
            // The index root (it begins with "."): no leaf, the run ends.
            if (ReadLittleEndian16(b + 4) == 12 && b[6] == 1 && b[7] == 2 && b[8] == '.')
                break;
            WalkDirectoryEntries(b + startOffset, blockBytes - startOffset, folder, work);
        }
    }
}

bool LinuxFileSys::ListHashedDirectory(const ExtBlockRun *runs, ExtFolderRecord *folder,
                                       std::deque<ExtFolderRecord *> &work)
{
    const quint32 blockBytes = BlockBytes();
    while (runs && runs->kind != ExtRunData)
        runs = runs->next;
    std::vector<quint8> root;
    if (!runs || blockBytes < kIndexEntriesStart || !ReadDirectoryBlock(quint64(runs->firstBlock), root))
        return false;
    // An index count larger than the block holds reads only the entries
    // that lie inside the block.
    const quint32 fits = (blockBytes - kIndexEntriesStart) / kIndexEntryBytes + 1;
    const quint32 count = qMin<quint32>(ReadLittleEndian16(root.data() + kIndexCount), fits);
    if (count == 0)
        return false;
    const auto leaf = [&](quint64 physical) {
        ExtBlockRun one;
        one.firstBlock = qint64(physical);
        one.blockCount = 1;
        ListHashedLeafBlock(&one, 0, folder, work);
    };
    const quint64 rootBlock = quint64(runs->firstBlock);
    if (root[kIndexLevels] != 0) {
        // Deeper trees: every block once, in the folder's order; index
        // nodes hold no live entry and the root is passed over.
        for (const ExtBlockRun *r = runs; r; r = r->next) {
            if (r->kind != ExtRunData)
                continue;
            for (quint32 i = 0; i < r->blockCount && !gApp.ScanStopRequested; ++i)
                leaf(quint64(r->firstBlock) + i);
        }
        return true;
    }
    // One level: the leaves the index names first, in its order, then every
    // block it does not name.
    std::unordered_set<quint64> visited{rootBlock};
    for (quint32 i = 0; i < count && !gApp.ScanStopRequested; ++i) {
        const quint32 at = i == 0 ? kIndexFirstBlock : kIndexEntriesStart + kIndexEntryBytes * (i - 1) + 4;
        quint64 logical = ReadLittleEndian32(root.data() + at);
        quint64 physical = 0;
        for (const ExtBlockRun *r = runs; r; r = r->next) {
            if (r->kind != ExtRunData)
                continue;
            if (logical < r->blockCount) {
                physical = quint64(r->firstBlock) + logical;
                break;
            }
            logical -= r->blockCount;
        }
        // A block beyond the folder's runs is passed over.
        if (physical == 0 || !visited.insert(physical).second)
            continue;
        leaf(physical);
    }
    for (const ExtBlockRun *r = runs; r; r = r->next) {
        if (r->kind != ExtRunData)
            continue;
        for (quint32 i = 0; i < r->blockCount && !gApp.ScanStopRequested; ++i)
            if (!visited.count(quint64(r->firstBlock) + i))
                leaf(quint64(r->firstBlock) + i);
    }
    return true;
}

void LinuxFileSys::ListInlineDirectory(const QByteArray &inode, ExtFolderRecord *folder,
                                       std::deque<ExtFolderRecord *> &work)
{
    const QByteArray data = InlineData(inode);
    const auto *p = reinterpret_cast<const quint8 *>(data.constData());
    const quint32 size = quint32(data.size());
    if (size <= kInlineParentBytes)
        return;
    // The block area and the attribute's part are walked each on its own.
    const quint32 areaEnd = qMin<quint32>(size, ExtInode::BlockAreaBytes);
    WalkDirectoryEntries(p + kInlineParentBytes, areaEnd - kInlineParentBytes, folder, work);
    if (size > areaEnd)
        WalkDirectoryEntries(p + areaEnd, size - areaEnd, folder, work);
}

quint32 LinuxFileSys::EntryRecordLength(const quint8 *entry) const
{
    const quint32 stored = ReadLittleEndian16(entry + 4);
    // Blocks of 64 KiB keep the high bits of a length in its low two bits;
    // 65535 (or 0) there is a record of the whole block.
    if (BlockBytes() < 65536)
        return stored;
    if (stored == 65535 || stored == 0)
        return 65536;
    return (stored & 65532) | ((stored & 3) << 16);
}

void LinuxFileSys::WalkDirectoryEntries(const quint8 *data, quint32 bytes, ExtFolderRecord *folder,
                                        std::deque<ExtFolderRecord *> &work, EntryState given)
{
    const EntryState state
        = given == EntryState::Live && (folder->flags & kEntryDeleted) ? EntryState::Removed : given;
    for (quint32 pos = 0; bytes - pos >= kEntryHeaderBytes;) {
        if (gApp.ScanStopRequested)
            return;
        const quint8 *e = data + pos;
        if (ReadLittleEndian32(e + 4) == 0)
            return;
        const quint32 recordLength = EntryRecordLength(e);
        const quint32 nameLength = e[6];
        if (recordLength < kEntryHeaderBytes || recordLength > bytes - pos
            || kEntryHeaderBytes + nameLength > recordLength)
            return;
        pos += recordLength;
        // What the record holds past its own name: entries removed after it.
        // An index node of a hashed folder (an entry without inode or name)
        // and its root (past "..") hold the index there instead.
        const quint32 used = UsedEntryBytes(nameLength);
        const bool dotDot = nameLength == 2 && e[8] == '.' && e[9] == '.';
        const bool index = ReadLittleEndian32(e) == 0 && nameLength == 0;
        if (recordLength > used && !(folder->hashed && (dotDot || index)))
            WalkRemovedEntries(e + used, recordLength - used, folder, work,
                               state == EntryState::JournalCopy ? state : EntryState::Removed);
        const quint32 inode = ReadLittleEndian32(e);
        if (inode == 0)
            continue;
        // The rest of a block whose entry has no name or an inode past the
        // count is taken as damaged.
        if (nameLength == 0 || inode > InodeCount)
            return;
        TakeEntry(e, state, folder, work);
    }
}

void LinuxFileSys::WalkRemovedEntries(const quint8 *data, quint32 bytes, ExtFolderRecord *folder,
                                      std::deque<ExtFolderRecord *> &work, EntryState state)
{
    const quint32 firstInode = qMax<quint32>(SuperblockField(ExtSb::FirstInode), 3);
    for (quint32 pos = 0; bytes >= pos + kEntryHeaderBytes + 1;) {
        if (gApp.ScanStopRequested)
            return;
        const quint8 *e = data + pos;
        const quint32 inode = ReadLittleEndian32(e);
        const quint32 recordLength = EntryRecordLength(e);
        const quint32 nameLength = e[6];
        bool fits = inode >= firstInode && inode <= InodeCount && nameLength > 0 && e[7] <= 7
                    && kEntryHeaderBytes + nameLength <= bytes - pos && recordLength >= kEntryHeaderBytes + nameLength
                    && recordLength % 4 == 0;
        for (quint32 i = 0; fits && i < nameLength; ++i)
            fits = e[kEntryHeaderBytes + i] != 0 && e[kEntryHeaderBytes + i] != '/';
        if (!fits) {
            pos += 4;
            continue;
        }
        TakeEntry(e, state, folder, work);
        pos += UsedEntryBytes(nameLength);
    }
}

void LinuxFileSys::TakeEntry(const quint8 *e, EntryState state, ExtFolderRecord *folder,
                             std::deque<ExtFolderRecord *> &work)
{
    const quint32 inode = ReadLittleEndian32(e);
    const quint32 nameLength = e[6];
    if ((nameLength == 1 && e[8] == '.') || (nameLength == 2 && e[8] == '.' && e[9] == '.'))
        return;
    if (inode == kRootInode)
        return;
    // Removed entries wait until the folder's live entries are all taken:
    // a gap may hold an older copy of an entry that moved to a later block.
    if (state != EntryState::Live && !m_flushingRemoved) {
        m_pendingRemoved.push_back({QByteArray(reinterpret_cast<const char *>(e), int(kEntryHeaderBytes + nameLength)), state});
        return;
    }
    const QString name = EntryName(e + kEntryHeaderBytes, nameLength);
    // A name the folder's live blocks (or an earlier copy) gave is taken once.
    const QString key = QString::number(inode) + QLatin1Char('/') + name;
    if (m_listedEntries.contains(key))
        return;
    m_listedEntries.insert(key);
    QByteArray bytes = ReadInode(inode);
    if (bytes.size() < ExtInode::BaseBytes)
        bytes.clear();
    const auto *p = bytes.isEmpty() ? nullptr : reinterpret_cast<const quint8 *>(bytes.constData());
    const quint16 type = p ? (ReadLittleEndian16(p + ExtInode::Mode) & kModeTypeMask) : 0;
    if (state == EntryState::Live) {
        if (type == kModeDirectory) {
            // A folder is collected once; a second entry naming it (a cycle
            // of damaged entries) is not followed.
            if (m_folderById.contains(inode))
                return;
            work.push_back(NewFolder(inode, folder->id, name));
        } else if (type == kModeRegular) {
            AddFoundFile(inode, p, name, folder);
        }
        return;
    }
    // A removed entry: the kind its entry records (when the volume keeps
    // kinds in its entries), else its inode's.
    const quint8 entryType = (SuperblockField(ExtSb::FeatureIncompat) & ExtSb::IncompatFileType) ? e[7] : 0;
    const quint16 wanted = entryType == 1 ? kModeRegular : entryType == 2 ? kModeDirectory : entryType == 0 ? type : 0;
    if (wanted != kModeRegular && wanted != kModeDirectory)
        return;
    const bool same = p && type == wanted;
    const bool live = same && ReadLittleEndian16(p + ExtInode::LinksCount) > 0
                      && ReadLittleEndian32(p + ExtInode::DeletionTime) == 0;
    // An entry only an older copy holds whose inode still is in use names a
    // file that was moved or renamed: its live entry lists it.
    if (live && state == EntryState::JournalCopy)
        return;
    quint64 source = 0;
    if (!same || (!live && !MapsData(p, quint32(bytes.size())))) {
        // The inode is another file's now, or was cleared: its older copy.
        const quint32 generation = same ? ReadLittleEndian32(p + ExtInode::Generation) : 0;
        QByteArray copy;
        source = JournalInodeCopy(inode, wanted, same ? &generation : nullptr, &copy);
        if (source) {
            bytes = copy;
            p = reinterpret_cast<const quint8 *>(bytes.constData());
        } else {
            source = ExtDeleted::NoInodeData;
            if (!same)
                p = nullptr;
        }
    }
    if (wanted == kModeDirectory) {
        // A folder in use was moved: its live entry lists it.
        if (live || m_folderById.contains(inode))
            return;
        ExtFolderRecord *removed = NewFolder(inode, folder->id, name);
        removed->flags = kEntryDeleted;
        removed->inodeBlock = source;
        if (p) {
            removed->changeTime = ReadLittleEndian32(p + kInodeChangeTime);
            removed->modificationTime = ReadLittleEndian32(p + kInodeModificationTime);
        }
        if (source != ExtDeleted::NoInodeData)
            work.push_back(removed);
        return;
    }
    AddFoundFile(inode, p, name, folder, true, source);
}

void LinuxFileSys::FlushRemovedEntries(ExtFolderRecord *folder, std::deque<ExtFolderRecord *> &work)
{
    std::vector<PendingEntry> pending;
    pending.swap(m_pendingRemoved);
    m_flushingRemoved = true;
    for (const PendingEntry &p : pending) {
        if (gApp.ScanStopRequested)
            break;
        TakeEntry(reinterpret_cast<const quint8 *>(p.bytes.constData()), p.state, folder, work);
    }
    m_flushingRemoved = false;
}

bool LinuxFileSys::MapsData(const quint8 *inode, quint32 inodeBytes)
{
    if (!inode || inodeBytes < ExtInode::BaseBytes || InodeSize64(inode) == 0)
        return false;
    if (ReadLittleEndian32(inode + ExtInode::Flags) & ExtInode::InlineDataFlag)
        return true;
    quint32 blocks = 0;
    ExtBlockRun *runs = GetInodeBlockList(inode, inodeBytes, &blocks);
    bool maps = false;
    for (const ExtBlockRun *r = runs; r && !maps; r = r->next)
        maps = r->kind == ExtRunData;
    FreeBlockRuns(runs);
    return maps;
}

void LinuxFileSys::WalkJournalCopiesOfBlock(quint64 block, ExtFolderRecord *folder,
                                            std::deque<ExtFolderRecord *> &work)
{
    std::vector<quint8> copy(BlockBytes());
    for (const quint64 at : JournalCopiesOf(block)) {
        if (gApp.ScanStopRequested || !ReadDirectoryBlock(at, copy))
            return;
        // Each copy walked like the live block; what it adds is a removed entry.
        WalkDirectoryEntries(copy.data(), quint32(copy.size()), folder, work, EntryState::JournalCopy);
    }
}

void LinuxFileSys::AddFoundFile(quint32 inode, const quint8 *inodeBytes, const QString &name, ExtFolderRecord *folder,
                                bool removed, quint64 inodeSource)
{
    if (CategoryFilterActive(gApp.ScanCategoryFlags)) {
        if (!IsExtensionSelected(name))
            return;
        CreateAncestorFolders(folder);
    }
    if (!gApp.FoundListHead)
        CreateRootEntry(RootKindExt);
    FoundEntry e{};
    if (inodeBytes) {
        e.size = InodeSize64(inodeBytes);
        e.modifiedTimeLow = ReadLittleEndian32(inodeBytes + kInodeModificationTime);
        e.createdTimeLow = ReadLittleEndian32(inodeBytes + kInodeChangeTime);
    }
    // A removed file no inode maps keeps the size its inode records.
    if (inodeBytes && inodeSource != ExtDeleted::NoInodeData) {
        CutSizeToData(e, MappedBytes(inodeBytes, InodeSize));
    }
    if (removed) {
        e.entryFlags |= kEntryDeleted;
        e.location = inodeSource;
    }
    e.id = inode;
    e.parentId = folder->id;
    e.attributes = kAttrFile;
    e.treeMark = kMarkUnchecked;
    e.fsKind = FsExt;
    FoundFileDraft draft(e);
    FoundEntry *made = FileFoundRecord(draft, NameView(name), [](FoundEntry &f) { f.parentAttached = 1; });
    if (!made)
        return;
    m_parentRefs.push_back({folder->id, FsExt});
    GroupNoExtensionFiles(made);
}

bool LinuxFileSys::ReachesRoot(const ExtFolderRecord *folder) const
{
    // A chain that comes back to a folder met before never reaches the root.
    std::unordered_set<quint32> seen;
    while (folder) {
        if (folder->id == kRootId)
            return true;
        if (!seen.insert(folder->id).second)
            return false;
        folder = ParentOf(folder);
    }
    return false;
}

void LinuxFileSys::CollectAncestorChain(ExtFolderRecord *folder)
{
    // The tree is built from the root down, so the folders on the path come
    // out nearest the root first; a folder already marked ends the chain.
    while (folder && !folder->onSelectedPath) {
        folder->onSelectedPath = true;
        folder = folder->id == kRootId ? nullptr : ParentOf(folder);
    }
}

void LinuxFileSys::CreateAncestorFolders(ExtFolderRecord *folder)
{
    if (folder && !folder->onSelectedPath && ReachesRoot(folder))
        CollectAncestorChain(folder);
}

bool LinuxFileSys::IsParentListed(quint32 parentId, quint8 kind) const
{
    if (kind == FsFat)
        return m_fatFolderById.contains(parentId);
    if (kind == FsNtfs)
        return m_ntfsFolderById.contains(parentId);
    return kind == FsExt && m_folderById.contains(parentId);
}

ExtFolderRecord *LinuxFileSys::ParentOf(const ExtFolderRecord *folder) const
{
    // A FAT remnant's parent is a FAT record; the top one hangs under the root.
    if (folder->kind == FsFat && folder->parent != kRootId)
        return m_fatFolderById.value(folder->parent, nullptr);
    if (folder->kind == FsNtfs)
        return m_ntfsFolderById.value(folder->parent, nullptr);
    return m_folderById.value(folder->parent, nullptr);
}

ExtFolderRecord *LinuxFileSys::NewFolder(quint32 id, quint32 parent, const QString &name, quint8 kind)
{
    m_folders.emplace_back();
    ExtFolderRecord *r = &m_folders.back();
    r->id = id;
    r->parent = parent;
    r->name = name;
    r->kind = kind;
    r->slot = m_folderOrder.size();
    m_folderOrder.push_back(r);
    if (kind == FsFat)
        m_fatFolderById.insert(id, r);
    else if (kind == FsNtfs)
        m_ntfsFolderById.insert(id, r);
    else
        m_folderById.insert(id, r);
    // The root is the tree's own; the roles never enter it as a record.
    if (id != kRootId)
        m_folderChildren.insert(parent, r);
    else
        r->entered = true;
    return r;
}

// --- What the roles read ---------------------------------------------------------------------

void *LinuxFileSys::FirstFolderRecord()
{
    return m_folderOrder.size() > 1 ? m_folderOrder[1] : nullptr;
}

void *LinuxFileSys::NextFolderRecord(void *record)
{
    const size_t next = static_cast<ExtFolderRecord *>(record)->slot + 1;
    return next < m_folderOrder.size() ? m_folderOrder[next] : nullptr;
}

RoleFolder LinuxFileSys::DescribeFolder(void *record)
{
    const auto *r = static_cast<ExtFolderRecord *>(record);
    RoleFolder f;
    f.record = record;
    f.id = r->id;
    f.parentId = r->parent;
    f.kind = r->kind ? r->kind : quint8(FsExt);
    f.flags = r->flags;
    f.entered = r->entered;
    f.onSelectedPath = r->onSelectedPath;
    f.createdLow = r->changeTime;
    f.createdHigh = r->createdHigh;
    f.modifiedLow = r->modificationTime;
    f.modifiedHigh = r->modifiedHigh;
    f.name = std::u16string_view(reinterpret_cast<const char16_t *>(r->name.utf16()), size_t(r->name.size()));
    return f;
}

void LinuxFileSys::MarkFolderEntered(void *record)
{
    static_cast<ExtFolderRecord *>(record)->entered = true;
}

void LinuxFileSys::FolderChildren(quint64 parentId, std::vector<void *> &out)
{
    QList<ExtFolderRecord *> children = m_folderChildren.values(quint32(parentId));
    std::sort(children.begin(), children.end(),
              [](const ExtFolderRecord *a, const ExtFolderRecord *b) { return a->slot < b->slot; });
    for (ExtFolderRecord *r : children)
        out.push_back(r);
}

bool LinuxFileSys::ListsFolder(quint64 id, quint8 kind)
{
    return id <= 0xFFFFFFFFu && IsParentListed(quint32(id), kind);
}

void *LinuxFileSys::FindFolderRecord(quint64 id, quint8 kind)
{
    if (kind == FsFat)
        return m_fatFolderById.value(quint32(id), nullptr);
    if (kind == FsNtfs)
        return m_ntfsFolderById.value(quint32(id), nullptr);
    return kind == FsExt ? m_folderById.value(quint32(id), nullptr) : nullptr;
}

void *LinuxFileSys::AddFolderRecord(quint32 id, quint32 parentId, const QString &name)
{
    ExtFolderRecord *r = NewFolder(id, parentId, name);
    r->onSelectedPath = true;
    return r;
}

void LinuxFileSys::MakeFileEntry(FoundEntry &entry, const QString &name)
{
    if (!gApp.FoundListHead)
        CreateRootEntry(RootKindExt);
    Roles.FileRawDataEntry(entry, name);
}

void LinuxFileSys::FreeFolderRecords()
{
    m_folderOrder.clear();
    m_folders.clear();
    m_folderById.clear();
    m_fatFolderById.clear();
    m_ntfsFolderById.clear();
    m_folderChildren.clear();
}
