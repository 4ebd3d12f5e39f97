// The ext quick scan: the listing of every folder reachable from the root,
// the files it names and the folder tree built from it.
#include "fs/ext_btrfs/LinuxFileSys.h"

#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "fs/common/ReaderSource.h"
#include "model/FoundEntry.h"
#include "model/FoundModel.h"

#include <QCoreApplication>
#include <QTextCodec>

#include <algorithm>

namespace {

QString Tr(const char *text)
{
    return QCoreApplication::translate("LinuxFileSys", text);
}

constexpr quint32 kEntryHeaderBytes = 8;
constexpr quint16 kModeTypeMask = 0xF000;
constexpr quint16 kModeDirectory = 0x4000;
constexpr quint16 kModeRegular = 0x8000;
constexpr int kInodeChangeTime = 0x0C;
constexpr int kInodeModificationTime = 0x10;
// The inline area of a folder: the parent's inode, then entries.
constexpr quint32 kInlineParentBytes = 4;

quint64 InodeSize64(const quint8 *inode)
{
    return ReadLittleEndian32(inode + ExtInode::SizeLow)
           | (quint64(ReadLittleEndian32(inode + ExtInode::SizeHigh)) << 32);
}

} // namespace

QString LinuxFileSys::EntryName(const quint8 *bytes, quint32 length)
{
    const char *text = reinterpret_cast<const char *>(bytes);
    QTextCodec::ConverterState state;
    const QString name = QTextCodec::codecForName("UTF-8")->toUnicode(text, int(length), &state);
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
    if (gApp.FoundFileCount == 0 && m_folderOrder.size() <= 1 && !gApp.ScanStopRequested) {
        SwitchToDeepScan();
        return;
    }
    BuildFolderTree();
}

void LinuxFileSys::RunDeepScan()
{
    if (ReadSuperblock()) {
        ComputeVolumeGeometry();
        ReadGroupDescriptors();
    }
    m_nextId = InodeCount + 16;
    BuildFolderTree();
}

void LinuxFileSys::SwitchToDeepScan()
{
    gApp.QuickScanFlag = 0;
    gApp.DeepScanFlag = 1;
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
    FinalizeDataList();
    if (gApp.ScanStopRequested)
        return;
    Roles.CreateLostFolderChildren();
    Roles.CreateLostFolders();
}

// --- Listing -------------------------------------------------------------------------------

void LinuxFileSys::ListFilesAndFolders()
{
    std::deque<ExtFolderRecord *> work;
    ExtFolderRecord *root = NewFolder(kRootId, 0, QString());
    work.push_back(root);
    emit SetMaxProgressValue(static_cast<unsigned long>(InodeCount));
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
    const QByteArray bytes = ReadInode(inode);
    if (bytes.size() < ExtInode::BaseBytes)
        return false;
    const auto *p = reinterpret_cast<const quint8 *>(bytes.constData());
    if ((ReadLittleEndian16(p + ExtInode::Mode) & kModeTypeMask) != kModeDirectory)
        return false;
    folder->changeTime = ReadLittleEndian32(p + kInodeChangeTime);
    folder->modificationTime = ReadLittleEndian32(p + kInodeModificationTime);
    if (ReadLittleEndian32(p + ExtInode::Flags) & ExtInode::InlineDataFlag) {
        ListInlineDirectory(bytes, folder, work);
        return true;
    }
    quint32 blocks = 0;
    ExtBlockRun *runs = GetInodeBlockList(p, quint32(bytes.size()), &blocks);
    ListDirectoryRuns(runs, folder, work);
    FreeBlockRuns(runs);
    return true;
}

void LinuxFileSys::ListDirectoryRuns(const ExtBlockRun *runs, ExtFolderRecord *folder,
                                     std::deque<ExtFolderRecord *> &work)
{
    const quint32 blockBytes = BlockBytes();
    if (blockBytes == 0)
        return;
    std::vector<quint8> block(blockBytes);
    for (; runs; runs = runs->next) {
        if (runs->kind != ExtRunData)
            continue;
        for (quint32 i = 0; i < runs->blockCount; ++i) {
            const quint64 number = quint64(runs->firstBlock) + i;
            if (number >= VolumeBlocks())
                return;
            if (gApp.ScanStopRequested)
                return;
            if (ReadBlock(number, 0, block.data(), SectorsPerBlock))
                WalkDirectoryEntries(block.data(), blockBytes, folder, work);
        }
    }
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

void LinuxFileSys::WalkDirectoryEntries(const quint8 *data, quint32 bytes, ExtFolderRecord *folder,
                                        std::deque<ExtFolderRecord *> &work)
{
    for (quint32 pos = 0; bytes - pos >= kEntryHeaderBytes;) {
        const quint8 *e = data + pos;
        const quint32 recordLength = ReadLittleEndian16(e + 4);
        const quint32 nameLength = e[6];
        if (recordLength < kEntryHeaderBytes || recordLength > bytes - pos
            || kEntryHeaderBytes + nameLength > recordLength)
            return;
        pos += recordLength;
        const quint32 inode = ReadLittleEndian32(e);
        if (nameLength == 0 || inode == 0 || inode > InodeCount)
            continue;
        if ((nameLength == 1 && e[8] == '.') || (nameLength == 2 && e[8] == '.' && e[9] == '.'))
            continue;
        if (inode == kRootInode)
            continue;
        const QByteArray bytesOfInode = ReadInode(inode);
        if (bytesOfInode.size() < ExtInode::BaseBytes)
            continue;
        const auto *p = reinterpret_cast<const quint8 *>(bytesOfInode.constData());
        const quint16 type = ReadLittleEndian16(p + ExtInode::Mode) & kModeTypeMask;
        const QString name = EntryName(e + kEntryHeaderBytes, nameLength);
        if (type == kModeDirectory) {
            // A folder is collected once; a second entry naming it (a cycle
            // of damaged entries) is not followed.
            if (m_folderById.contains(inode))
                continue;
            work.push_back(NewFolder(inode, folder->id, name));
        } else if (type == kModeRegular) {
            AddFoundFile(inode, p, name, folder);
        }
    }
}

void LinuxFileSys::AddFoundFile(quint32 inode, const quint8 *inodeBytes, const QString &name, ExtFolderRecord *folder)
{
    if (CategoryFilterActive(gApp.ScanCategoryFlags)) {
        if (!IsExtensionSelected(name))
            return;
        MarkPath(folder);
    }
    if (!gApp.FoundListHead)
        CreateRootEntry(RootKindExt);
    FoundEntry e{};
    e.size = InodeSize64(inodeBytes);
    e.id = inode;
    e.parentId = folder->id;
    e.attributes = kAttrFile;
    e.modifiedTimeLow = ReadLittleEndian32(inodeBytes + kInodeModificationTime);
    e.createdTimeLow = ReadLittleEndian32(inodeBytes + kInodeChangeTime);
    e.treeMark = kMarkUnchecked;
    e.fsKind = FsExt;
    FoundEntry *made = NewFoundFileRecord(e, NameView(name));
    if (!made)
        return;
    FileFoundRecord(made, [](FoundEntry &f) { f.parentAttached = 1; });
    m_parentRefs.push_back({folder->id, FsExt});
    GroupNoExtensionFiles(made);
}

void LinuxFileSys::MarkPath(ExtFolderRecord *folder)
{
    // Parents are collected before their children, so the chain ends at the
    // root; the bound only guards against a damaged record.
    for (size_t steps = 0; folder && !folder->onSelectedPath && steps <= m_folders.size(); ++steps) {
        folder->onSelectedPath = true;
        folder = folder->id == kRootId ? nullptr : m_folderById.value(folder->parent, nullptr);
    }
}

ExtFolderRecord *LinuxFileSys::NewFolder(quint32 id, quint32 parent, const QString &name)
{
    m_folders.emplace_back();
    ExtFolderRecord *r = &m_folders.back();
    r->id = id;
    r->parent = parent;
    r->name = name;
    r->slot = m_folderOrder.size();
    m_folderOrder.push_back(r);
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
    f.kind = FsExt;
    f.entered = r->entered;
    f.onSelectedPath = r->onSelectedPath;
    f.createdLow = r->changeTime;
    f.modifiedLow = r->modificationTime;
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
    return kind == FsExt && m_folderById.contains(quint32(id));
}

void *LinuxFileSys::FindFolderRecord(quint64 id, quint8 kind)
{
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
    FoundEntry *e = NewFoundFileRecord(entry, NameView(name));
    if (!e)
        return;
    if (entry.extent)
        e->extent = new FoundEntryExtent(*entry.extent);
    FileFoundRecord(e, [](FoundEntry &f) { f.parentAttached = 1; });
    GroupNoExtensionFiles(e);
}

void LinuxFileSys::FreeFolderRecords()
{
    m_folderOrder.clear();
    m_folders.clear();
    m_folderById.clear();
    m_folderChildren.clear();
}
