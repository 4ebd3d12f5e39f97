#include "fs/common/ReaderRoles.h"

#include "core/ForensicSettings.h"
#include "core/GlobalApp.h"
#include "fs/common/FileSystemReader.h"
#include "fs/common/FoundFileHashing.h"
#include "model/FoundModel.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QSet>

#include <functional>
#include <queue>

namespace {

constexpr quint8 kSystemFileMark = 0x80; // FoundEntry::detailFlags bit 7
constexpr quint32 kWalkProgressStep = 256;
constexpr quint64 kLostProgressStep = 128;

const ReaderRoleTraits kApfs = [] {
    ReaderRoleTraits t;
    t.rootId = 2;
    t.fsKind = FsApfs;
    t.rootKind = RootKindApfs;
    t.deepPhaseText = QT_TRANSLATE_NOOP("QAPFS", "Phase 4 of 4");
    t.quickPhaseText = QT_TRANSLATE_NOOP("QAPFS", "Phase 3 of 3");
    t.lostPassesInFinalize = true;
    t.lostPassTexts = true;
    t.deletedFolders = true;
    t.statusOnNewExtension = true;
    t.context = "QAPFS";
    return t;
}();

const ReaderRoleTraits kBtrfs = [] {
    ReaderRoleTraits t;
    t.rootId = 5;
    t.fsKind = FsBtrfs;
    t.rootKind = RootKindBtrfs;
    t.deepPhaseText = QT_TRANSLATE_NOOP("BTRFS", "Phase 5 of 5");
    t.quickPhaseText = QT_TRANSLATE_NOOP("BTRFS", "Phase 4 of 4");
    t.lostPassesInFinalize = true;
    t.lostPassTexts = true;
    t.statusOnNewExtension = true;
    t.context = "BTRFS";
    return t;
}();

const ReaderRoleTraits kHfsPlus = [] {
    ReaderRoleTraits t;
    t.rootId = 2;
    t.fsKind = FsHfsPlus;
    t.rootKind = RootKindHfsPlus;
    t.opening = FinalizeOpening::ResetProgress;
    t.foldersByKind = true;
    t.recordFlags = true;
    t.hashLeftToSaving = true;
    t.stopTakenOverInLostChildren = true;
    t.lostFoldersTestStop = false;
    t.stopClearedAfterFinalize = true;
    t.context = "MacFileSys";
    return t;
}();

const ReaderRoleTraits kExt = [] {
    ReaderRoleTraits t;
    t.rootId = 1;
    t.fsKind = FsExt;
    t.rootKind = RootKindExt;
    t.opening = FinalizeOpening::BareRoot;
    t.foldersByKind = true;
    t.recordFlags = true;
    t.hashLeftToSaving = true;
    t.context = "LinuxFileSys";
    return t;
}();

bool IsFixedFolderId(quint64 id)
{
    return id == kLostFoldersId || id == kNtfsFoldersId || id == kFatRemnantFoldersId;
}

} // namespace

const ReaderRoleTraits &RoleTraitsOf(RoleReaderKind kind)
{
    switch (kind) {
    case RoleReaderKind::Apfs: return kApfs;
    case RoleReaderKind::Btrfs: return kBtrfs;
    case RoleReaderKind::HfsPlus: return kHfsPlus;
    case RoleReaderKind::Ext: break;
    }
    return kExt;
}

ReaderRoles::ReaderRoles(FileSystemReader &reader, ReaderRoleHost &host, RoleReaderKind kind)
    : m_reader(reader), m_host(host), m_traits(RoleTraitsOf(kind))
{
}

void ReaderRoles::ResetScanState()
{
    ProgressCounter = 0;
    m_known.clear();
    std::vector<FolderKey>().swap(m_knownOrder);
    m_lostRootMade = m_ntfsRootMade = m_rawDataMade = false;
    m_rawDataId = 0;
    m_rawTypeFolders.clear();
    m_rawOpenSuffix.clear();
    m_extensionFolders.Clear();
    m_lostEntered = 0;
    m_heldFinds.Clear();
    gApp.LostFoldersItem = nullptr;
}

// --- Common steps ------------------------------------------------------------------------

QString ReaderRoles::Tr(const char *text) const
{
    return QCoreApplication::translate(m_traits.context, text);
}

bool ReaderRoles::Filtered() const
{
    return CategoryFilterActive(gApp.ScanCategoryFlags);
}

// Before each record of a folder pass: the pause, the stop, and the
// low-memory question at every 64th record. False when the pass ends.
bool ReaderRoles::BeforeRecord()
{
    if (m_reader.WaitWhilePausedOrStopped())
        return false;
    if ((ProgressCounter & 63u) == 0)
        m_reader.CheckLowMemory();
    ++ProgressCounter;
    return gApp.ScanStopRequested == 0;
}

quint8 ReaderRoles::KindOf(quint8 recordKind) const
{
    if (!m_traits.foldersByKind)
        return m_traits.fsKind;
    return recordKind == FsNtfs || recordKind == FsFat ? recordKind : m_traits.fsKind;
}

quint32 ReaderRoles::KindRootId(quint8 kind) const
{
    if (kind == FsNtfs)
        return kNtfsFoldersId;
    if (kind == FsFat)
        return kFatRemnantFoldersId;
    return kLostFoldersId;
}

// The scan's root entry and its folder-tree item.
void ReaderRoles::EnsureRoot()
{
    if (!gApp.FoundListHead)
        CreateRootEntry(m_traits.rootKind);
    if (gApp.RootFolderItemCreated)
        return;
    gApp.RootFolderItemCreated = 1;
    {
        QMutexLocker lock(&gApp.FoundModelMutex);
        ++gApp.FoundEntryCount;
    }
    CreateRootFolderTreeItem(m_host.RoleTreeFeed());
}

bool ReaderRoles::ParentPlaced(quint64 id, quint8 kind) const
{
    const FoundTreeFeed &feed = m_host.RoleTreeFeed();
    if (feed.FolderRootNode && feed.FolderRootId == quint32(id) && kind == m_traits.fsKind)
        return true;
    QMutexLocker lock(&gApp.FoundModelMutex);
    for (auto it = gApp.FoundIdIndex.constFind(quint32(id)); it != gApp.FoundIdIndex.cend() && it.key() == quint32(id);
         ++it) {
        const FoundEntry *e = it.value();
        if (IsFolderEntry(*e) && e->fsKind == kind && e->typeState == 0)
            return true;
    }
    return false;
}

FoundEntry *ReaderRoles::AddFolder(FoundEntry &entry, const QString &name)
{
    return AddFolderEntry(m_host.RoleTreeFeed(), entry, name);
}

void ReaderRoles::NoteKnown(quint64 id, quint8 kind, FoundTreeNode *item)
{
    const FolderKey key = Key(id, kind);
    if (m_known.contains(key)) {
        if (item)
            m_known.insert(key, item);
        return;
    }
    m_known.insert(key, item);
    m_knownOrder.push_back(key);
}

// "Lost Folders" for the reader's own kind, "NTFS Folders" for NTFS
// remnants, each once per scan; the FAT remnants' root is made by the
// remnant pass. True when the root of the kind is in the tree.
bool ReaderRoles::EnsureKindRoot(quint8 kind)
{
    if (kind == FsFat)
        return ParentPlaced(kFatRemnantFoldersId, FsFat);
    const bool ntfs = kind == FsNtfs;
    bool &made = ntfs ? m_ntfsRootMade : m_lostRootMade;
    if (made)
        return true;
    const quint32 id = ntfs ? kNtfsFoldersId : kLostFoldersId;
    if (ParentPlaced(id, kind)) {
        made = true;
        NoteKnown(id, kind, nullptr);
        return true;
    }
    FoundEntry e = FolderRecord(id, m_traits.rootId, kind);
    if (m_traits.deletedFolders)
        e.entryFlags = kEntryDeleted;
    FoundEntry *added = AddFolder(e, ntfs ? Tr("NTFS Folders") : Tr("Lost Folders"));
    if (!added)
        return false;
    made = true;
    if (!ntfs)
        gApp.LostFoldersItem = added->treeItem;
    NoteKnown(id, kind, added->treeItem);
    return true;
}

bool ReaderRoles::EnterRecord(const RoleFolder &folder, quint64 parentId)
{
    const quint8 kind = KindOf(folder.kind);
    // A folder of the root needs the root's own tree item first; a reader
    // that listed the root without making it (ext) gets it here.
    if (parentId == m_traits.rootId && kind == m_traits.fsKind)
        EnsureRoot();
    quint8 flags = 0;
    if (m_traits.deletedFolders)
        flags = kEntryDeleted;
    else if (m_traits.recordFlags)
        flags = folder.flags;
    FoundEntry e = FolderRecord(quint32(folder.id), quint32(parentId), kind, flags, folder.createdLow,
                                folder.createdHigh, folder.modifiedLow, folder.modifiedHigh);
    const QString name = QString::fromUtf16(folder.name.data(), int(qMin<size_t>(folder.name.size(), kMaxEntryNameUnits)));
    FoundEntry *added = AddFolder(e, name);
    if (!added)
        return false;
    m_host.MarkFolderEntered(folder.record);
    NoteKnown(folder.id, kind, added->treeItem);
    return true;
}

// The missing parent of `child` under the root of its kind: named after the
// reader's own record of that id and kind when it has one (HFS+, ext), else
// the numbered "Folder <id>".
bool ReaderRoles::EnterNamedParent(const RoleFolder &child)
{
    const quint8 kind = KindOf(child.kind);
    const quint32 holder = KindRootId(kind);
    void *own = m_traits.foldersByKind ? m_host.FindFolderRecord(child.parentId, kind) : nullptr;
    if (own) {
        RoleFolder parent = m_host.DescribeFolder(own);
        if (parent.id == child.parentId && !parent.entered) {
            parent.flags = 0; // lost nodes carry no record flags
            return EnterRecord(parent, holder);
        }
    }
    FoundEntry e = FolderRecord(quint32(child.parentId), holder, kind);
    if (m_traits.deletedFolders)
        e.entryFlags = kEntryDeleted;
    FoundEntry *added = AddFolder(e, Tr("Folder") + QLatin1Char(' ') + QString::number(child.parentId));
    if (!added)
        return false;
    NoteKnown(child.parentId, kind, added->treeItem);
    return true;
}

void ReaderRoles::NoteEnteredForProgress(quint64 id)
{
    ++m_lostEntered;
    if (!m_traits.lostPassTexts)
        return;
    emit m_reader.ProcessInfo(Tr("Adding lost folders") + QStringLiteral(" (") + Tr("Id: ") + QString::number(id)
                              + QLatin1Char(')'));
    if (m_lostEntered % kLostProgressStep == 0 && !gApp.ScanWasStopped)
        emit m_reader.SetProgressValue(static_cast<unsigned long>(m_lostEntered));
}

bool ReaderRoles::TakeStopOver()
{
    if (m_traits.stopTakenOverInLostChildren && gApp.ScanStopRequested) {
        gApp.ScanWasStopped = 1;
        gApp.ScanStopRequested = 0;
    }
    return false;
}

// --- FinalizeDataList ----------------------------------------------------------------------

void ReaderRoles::FileHeldRawFiles()
{
    m_heldFinds.Release(m_reader, m_traits.fsKind, [this](const RawFileItem &item) { BuildRawDataFolder(&item); });
}

void ReaderRoles::FinalizeDataList()
{
    FileHeldRawFiles();
    // A stopped scan still gets its tree.
    if (gApp.ScanStopRequested) {
        gApp.ScanWasStopped = 1;
        gApp.ScanStopRequested = 0;
    }
    emit m_reader.ProcessInfo(Tr("Finalizing data list..."));
    if (m_traits.opening == FinalizeOpening::ResetProgress) {
        emit m_reader.ResetProgress();
        emit m_reader.SetMaxProgressValue(
            static_cast<unsigned long>(m_host.ParentIndexSize() + m_host.ExtraProgressCount()));
        ProgressCounter = 0;
    } else {
        if (m_traits.opening == FinalizeOpening::BareRoot && !gApp.FoundListHead)
            CreateRootEntryForKind(m_traits.rootId, m_traits.rootKind);
        if (!m_rawDataMade) {
            const char *phase = gApp.DeepScanFlag ? m_traits.deepPhaseText
                                : gApp.QuickScanFlag ? m_traits.quickPhaseText : nullptr;
            if (phase) {
                gApp.PhaseText = Tr(phase);
                gApp.ScanPhase = 2;
            }
            emit m_reader.SetMaxProgressValue(static_cast<unsigned long>(m_host.ParentIndexSize()));
            ProgressCounter = 0;
        }
    }

    // Breadth first from the root. Every (id, kind) is queued once, so a
    // parent index that loops (records of one id under several parents)
    // still ends.
    const FolderKey root = Key(m_traits.rootId, m_traits.fsKind);
    if (!m_known.contains(root))
        NoteKnown(root.first, root.second, nullptr);
    std::vector<FolderKey> walk{root};
    QSet<FolderKey> queued{root};
    const bool filtered = Filtered();
    bool stopped = false;
    std::vector<void *> children;
    for (size_t at = 0; at < walk.size() && !stopped; ++at) {
        const FolderKey parent = walk[at];
        children.clear();
        m_host.FolderChildren(parent.first, children);
        for (void *record : children) {
            if (!BeforeRecord()) {
                stopped = true;
                break;
            }
            if (ProgressCounter % kWalkProgressStep == 0)
                emit m_reader.SetProgressValue(static_cast<unsigned long>(ProgressCounter));
            const RoleFolder f = m_host.DescribeFolder(record);
            const FolderKey key = Key(f.id, KindOf(f.kind));
            // Remnant records hang under their own roots (the lost passes).
            if (key.second != parent.second || queued.contains(key))
                continue;
            if (filtered && !f.onSelectedPath) {
                if (m_traits.opening == FinalizeOpening::ResetProgress && gApp.FoundFileCount)
                    EnsureRoot();
                continue;
            }
            if (f.entered || m_known.contains(key)) {
                NoteKnown(key.first, key.second, nullptr);
            } else {
                EnsureRoot();
                if (!EnterRecord(f, f.parentId))
                    continue;
            }
            queued.insert(key);
            walk.push_back(key);
        }
    }
    emit m_reader.SetProgressValue(static_cast<unsigned long>(ProgressCounter));

    if (m_traits.lostPassesInFinalize) {
        if (gApp.QuickScanFlag && gApp.ScanWasStopped) {
            gApp.ScanPhase = 2;
            emit m_reader.SetMaxProgressValue(100);
            emit m_reader.SetProgressValue(99);
        }
        if (!gApp.ScanStopRequested) {
            CreateLostFolderChildren();
            if (!gApp.ScanStopRequested)
                CreateLostFolders();
        }
    }
    m_host.FreeFolderRecords();
    // A stop met in the walk is kept for the completion and the later
    // phases run.
    if (m_traits.stopClearedAfterFinalize && gApp.ScanStopRequested) {
        gApp.ScanWasStopped = 1;
        gApp.ScanStopRequested = 0;
    }
}

// --- Lost folders ---------------------------------------------------------------------------

void ReaderRoles::CreateLostFolderChildren()
{
    if (m_traits.foldersByKind)
        KindLostChildren();
    else
        ApfsLostChildren();
}

// Whole passes until one enters nothing. A record is decided at its turn:
// under its parent when that is in the tree, passed over when the parent is
// known without an item, else under the numbered lost folder of its parent.
// Nothing waits for a later pass, so the second pass normally ends it.
void ReaderRoles::ApfsLostChildren()
{
    const quint8 own = m_traits.fsKind;
    const bool filtered = Filtered();
    for (;;) {
        if (m_traits.lostPassTexts)
            emit m_reader.ProcessInfo(Tr("Searching lost folders, please wait..."));
        quint64 entered = 0;
        for (void *record = m_host.FirstFolderRecord(); record; record = m_host.NextFolderRecord(record)) {
            if (!BeforeRecord())
                return;
            const RoleFolder f = m_host.DescribeFolder(record);
            if (f.entered || !f.directory || f.id == m_traits.rootId || m_known.contains(Key(f.id, own)))
                continue;
            if (filtered && !f.onSelectedPath)
                continue;
            bool done = false;
            if (f.parentId != f.id && (FolderItem(f.parentId, own) || ParentPlaced(f.parentId, own))) {
                done = EnterRecord(f, f.parentId);
            } else if (f.parentId != f.id && m_known.contains(Key(f.parentId, own))) {
                continue;
            } else {
                EnsureRoot();
                EnsureKindRoot(own);
                // A record cannot hang under itself: it goes to "Lost Folders".
                if (f.parentId == f.id)
                    done = EnterRecord(f, kLostFoldersId);
                else if (IsFixedFolderId(f.parentId) || EnterNamedParent(f))
                    done = EnterRecord(f, f.parentId);
            }
            if (done) {
                ++entered;
                NoteEnteredForProgress(f.id);
            }
        }
        if (entered == 0)
            return;
    }
}

// HFS+ and ext: a record whose parent is known goes under it; one whose
// parent the reader does not list goes under its missing parent; one whose
// parent is listed but not entered yet waits. Whole passes would pick a
// waiting record up in the pass after its parent was entered, or in the
// same pass when it comes later in the list; the waiting records are taken
// in exactly that order (pass, then list position) without walking the
// other records again, so a chain of n folders costs no n passes.
void ReaderRoles::KindLostChildren()
{
    const bool filtered = Filtered();
    std::priority_queue<Waiting, std::vector<Waiting>, std::greater<Waiting>> ready;
    QHash<FolderKey, std::vector<Waiting>> waiting;

    // Records that wait for a key known now at (pass, position) become ready.
    auto release = [&](size_t fromQueue, quint64 pass, quint64 position) {
        for (size_t i = fromQueue; i < m_knownOrder.size(); ++i) {
            auto it = waiting.find(m_knownOrder[i]);
            if (it == waiting.end())
                continue;
            for (const Waiting &w : *it)
                ready.push({w.position > position ? pass : pass + 1, w.position, w.record});
            waiting.erase(it);
        }
    };
    // False when a stop ends the pass.
    auto visit = [&](void *record, quint64 pass, quint64 position) {
        if (!BeforeRecord())
            return TakeStopOver();
        const RoleFolder f = m_host.DescribeFolder(record);
        const quint8 kind = KindOf(f.kind);
        if (f.entered || (f.id == m_traits.rootId && kind == m_traits.fsKind) || m_known.contains(Key(f.id, kind)))
            return true;
        if (filtered && !f.onSelectedPath)
            return true;
        const size_t known = m_knownOrder.size();
        if (f.parentId == f.id) {
            // A record cannot hang under itself: under the root of its kind.
            EnsureRoot();
            if (EnsureKindRoot(kind))
                EnterRecord(f, KindRootId(kind));
        } else if (m_known.contains(Key(f.parentId, kind)) || ParentPlaced(f.parentId, kind)) {
            EnterRecord(f, f.parentId);
        } else if (!m_host.ListsFolder(f.parentId, kind)) {
            EnsureRoot();
            EnsureKindRoot(kind);
            if (IsFixedFolderId(f.parentId) || EnterNamedParent(f))
                EnterRecord(f, f.parentId);
        } else {
            waiting[Key(f.parentId, kind)].push_back({0, position, record});
        }
        release(known, pass, position);
        return true;
    };

    quint64 position = 0;
    for (void *record = m_host.FirstFolderRecord(); record; record = m_host.NextFolderRecord(record))
        if (!visit(record, 1, position++))
            return;
    while (!ready.empty()) {
        const Waiting w = ready.top();
        ready.pop();
        if (!visit(w.record, w.pass, w.position))
            return;
    }
}

void ReaderRoles::CreateLostFolders()
{
    const std::vector<RoleParentRef> &parents = m_host.ReferencedParents();
    bool first = true;
    RoleParentRef previous;
    for (size_t i = 0; i < parents.size(); ++i) {
        if (m_traits.lostFoldersTestStop) {
            if (!BeforeRecord())
                return;
        } else {
            m_reader.WaitWhilePausedOrStopped();
            if ((ProgressCounter++ & 63u) == 0)
                m_reader.CheckLowMemory();
        }
        const RoleParentRef ref = parents[i];
        const quint8 kind = KindOf(ref.kind);
        if (!first && ref.id == previous.id && kind == KindOf(previous.kind))
            continue;
        first = false;
        previous = ref;
        if (ref.id == m_traits.rootId && kind == m_traits.fsKind) {
            if (gApp.FoundFolderCount == 0)
                EnsureRoot();
            continue;
        }
        if (m_known.contains(Key(ref.id, kind)) || ParentPlaced(ref.id, kind))
            continue;
        EnsureRoot();
        if (!EnsureKindRoot(kind) || IsFixedFolderId(ref.id))
            continue;
        FoundEntry e = FolderRecord(quint32(ref.id), KindRootId(kind), kind);
        if (m_traits.deletedFolders)
            e.entryFlags = kEntryDeleted;
        if (FoundEntry *added = AddFolder(e, Tr("Folder") + QLatin1Char(' ') + QString::number(ref.id)))
            NoteKnown(ref.id, kind, added->treeItem);
    }
}

// --- "Raw Data" -----------------------------------------------------------------------------

void ReaderRoles::BuildRawDataFolder(const RawFileItem *hit)
{
    if (!hit)
        return;
    m_reader.WaitWhilePausedOrStopped();
    const quint8 own = m_traits.fsKind;
    auto newFolder = [&](quint32 parent, const QString &text) {
        const quint32 id = m_host.TakeNextId();
        const QString shown = text.left(kMaxEntryNameUnits);
        void *record = m_host.AddFolderRecord(id, parent, shown);
        EnsureRoot();
        FoundEntry e = FolderRecord(id, parent, own);
        if (FoundEntry *added = AddFolder(e, shown)) {
            if (record)
                m_host.MarkFolderEntered(record);
            NoteKnown(id, own, added->treeItem);
        }
        return id;
    };
    if (!m_rawDataMade) {
        m_rawDataId = newFolder(m_traits.rootId, Tr("Raw Data"));
        m_rawDataMade = true;
    }

    int length = 0;
    while (length < 8 && hit->extension[length])
        ++length;
    const QString base = QString::fromUtf16(hit->extension, length);
    // Files look at JPEG, JPEG1, JPEG2 ... in that order and land in the
    // first with room; counts only grow, so the look starts where the last
    // file of the type landed.
    int suffix = m_rawOpenSuffix.value(base, 0);
    quint32 folderId = 0;
    for (;;) {
        const QString name = suffix ? base + QString::number(suffix) : base;
        auto it = m_rawTypeFolders.find(name);
        if (it == m_rawTypeFolders.end()) {
            folderId = newFolder(m_rawDataId ? m_rawDataId : 1, name);
            m_rawTypeFolders.insert(name, RawTypeFolder{folderId, 0});
            break;
        }
        if (it->count < kRawTypeFolderLimit) {
            ++it->count;
            folderId = it->id;
            break;
        }
        ++suffix;
    }
    m_rawOpenSuffix.insert(base, suffix);

    FoundEntryExtent extent{};
    FoundEntry e = RawFileItemEntry(*hit, m_host.TakeNextId(), folderId, own, extent, m_reader.SourceSectors,
                                    m_reader.SectorBytes());
    m_host.MakeFileEntry(e, RawFileItemName(*hit));
}

FoundEntry *ReaderRoles::FileRawDataEntry(const FoundEntry &entry, const QString &name)
{
    FoundEntry *e = FileAttachedFoundRecord(entry, NameView(RawEntryName(name, entry.id)));
    if (e)
        GroupNoExtensionFiles(e);
    return e;
}

// --- File Type view --------------------------------------------------------------------------

bool ReaderRoles::GroupNoExtensionFiles(FoundEntry *entry)
{
    if (!entry)
        return false;
    // The view of an earlier scan was cleared: its folders are gone.
    if (gApp.TypeTreeRootCreated == 0)
        m_extensionFolders.Clear();
    const int before = m_extensionFolders.Size();
    if (!FileEntryByType(m_host.RoleTreeFeed(), m_extensionFolders, entry, m_traits.rootKind,
                         m_host.CategoryNameFilter(), m_traits.context))
        return false;
    if (m_traits.statusOnNewExtension && m_extensionFolders.Size() > before)
        emit m_reader.SetStatusMsg(true);
    if (!HashWhileScanning(*entry))
        return true;
    const bool leftToSaving =
        m_traits.hashLeftToSaving && ScanHashChoice().duringSaving && (entry->detailFlags & kSystemFileMark);
    if (!leftToSaving)
        m_host.HashFoundFile(entry);
    return true;
}
