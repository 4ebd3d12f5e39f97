// The APFS reader's records: file-system tree leaves into ApfsRecords and
// extents, the records into found entries.
#include "fs/hfs_apfs/QAPFS.h"

#include "core/GlobalApp.h"
#include "fs/common/NodeChain.h"
#include "fs/common/ReaderSource.h"
#include "model/FoundEntry.h"
#include "model/FoundModel.h"

#include <QCoreApplication>
#include <QMutexLocker>

#include <algorithm>
#include <limits>
#include <vector>

namespace {

constexpr quint64 kApfsSystemParent = 1; // the parent id of the root and private directories

QString Tr(const char *text)
{
    return QCoreApplication::translate("QAPFS", text);
}

quint32 Seconds(qint64 ns)
{
    return ns > 0 ? quint32(qMin<qint64>(ns / 1000000000, std::numeric_limits<quint32>::max())) : 0;
}

QString RecordName(const ApfsRecord &r)
{
    return QString::fromUtf16(r.name, int(r.nameLength));
}

bool SameName(const ApfsRecord &r, const QString &name)
{
    return int(r.nameLength) == name.size()
           && std::equal(name.utf16(), name.utf16() + name.size(), reinterpret_cast<const ushort *>(r.name));
}

// The root and the private directory are not listed as folders of their own.
bool IsSystemFolder(quint64 oid, quint64 parent, quint16 kind, const QString &name)
{
    if (kind != kApfsKindFolder || parent != kApfsSystemParent)
        return false;
    return (oid == 3 && name == QLatin1String("private-dir")) || (oid == kApfsRootId && name == QLatin1String("root"));
}

bool Limited()
{
    return CategoryFilterActive(gApp.ScanCategoryFlags);
}

} // namespace

// --- Records ------------------------------------------------------------------------------

void QAPFS::NameRecord(ApfsRecord &r, const QString &name)
{
    r.name = nullptr;
    r.nameLength = 0;
    const int units = qMin(name.size(), int(kApfsMaxNameBytes));
    if (units <= 0)
        return;
    r.name = (r.IsFolder() ? FolderNames : RecordNames).Take(size_t(units));
    std::copy(name.utf16(), name.utf16() + units, reinterpret_cast<ushort *>(r.name));
    r.nameLength = quint16(units);
}

ApfsRecord *QAPFS::NewRecord(quint64 parentLink, quint64 oid, quint16 kind, const QString &name)
{
    ApfsRecord *r = kind == kApfsKindFolder ? FolderRecordStore.Make() : RecordStore.Make();
    r->parentLink = parentLink;
    r->parentOid = parentLink;
    r->index = quint32(NextRecordIndex++);
    r->oid = oid;
    r->kind = kind;
    NameRecord(*r, name);
    r->prev = RecordListTail;
    AppendToChain(RecordList, RecordListTail, r);
    ++RecordCount;
    SetRecordAt(r->index, r);
    RecordsByOid.Insert(r);
    return r;
}

void QAPFS::SetRecordAt(quint64 index, ApfsRecord *record)
{
    // Only indexes this reader handed out (below NextRecordIndex) are kept.
    if (index >= NextRecordIndex)
        return;
    if (index > std::numeric_limits<quint32>::max())
        return;
    if (record)
        RecordsByIndex.Make(quint32(index)) = quint64(quintptr(record));
    else if (quint64 *held = RecordsByIndex.At(quint32(index)))
        *held = 0;
}

void QAPFS::UnlinkRecord(ApfsRecord *r)
{
    (r->prev ? r->prev->next : RecordList) = r->next;
    (r->next ? r->next->prev : RecordListTail) = r->prev;
    r->next = r->prev = nullptr;
}

// --- Files done with during the walk ------------------------------------------------------

void QAPFS::NoteRetiringFile(ApfsRecord *r)
{
    if (m_retireFiles && r->IsFile() && r->oneLink)
        m_retiring.push_back({qMax(r->oid, r->parentOid), r, r->index});
}

void QAPFS::PassKey(quint64 oid)
{
    if (!m_retireFiles)
        return;
    if (oid < m_lastKeyOid) {
        m_retireFiles = false; // keys out of order: a later record may name any file again
        std::deque<RetiringFile>().swap(m_retiring);
        return;
    }
    m_lastKeyOid = oid;
    while (!m_retiring.empty() && m_retiring.front().after < oid) {
        const RetiringFile f = m_retiring.front();
        m_retiring.pop_front();
        // A record given back before and its place made again names
        // another index.
        if (RecordAt(f.index) == f.record && f.record->index == f.index && RetirableFile(*f.record))
            RetireFile(f.record);
    }
}

bool QAPFS::RetirableFile(const ApfsRecord &r) const
{
    // Object ids of 62 bits or more do not fit RecordsByIndex's mark.
    if (!r.IsFile() || !r.oneLink || r.placeholder || !r.listed || !r.parentSettled || r.size <= 0
        || (r.compression & 4) || r.hasStream || r.oid >= (quint64(1) << 62) || !r.nameLength)
        return false;
    if (SizesBeyondContainer.contains(&r) || PrivateIdMap.contains(r.oid) || RecordsByOid.InOrder(r.oid).size() != 1)
        return false;
    const ApfsExtentSet *set = ExtentSetOf(r.index);
    if (!set || !set->last)
        return false;
    const FoundEntry *e = EntryOf(&r);
    if (!e)
        return false;
    QMutexLocker lock(&gApp.FoundModelMutex);
    return e->parentAttached && e->name && e->size == quint64(r.size);
}

void QAPFS::RetireFile(ApfsRecord *r)
{
    if (ApfsExtentSet *set = ExtentSetOf(r->index))
        SortExtentSet(set);
    RecordsByOid.Remove(r);
    RecordsByIndex.Make(r->index) = (r->oid << 1) | 1;
    UnlinkRecord(r);
    RecordNames.Release(r->name, r->nameLength);
    RecordStore.Release(r);
    ++m_retiredFiles;
}

ApfsRecord *QAPFS::ChooseParentFolder(quint64 parentOid)
{
    QList<ApfsRecord *> folders;
    for (ApfsRecord *r : RecordsByOid.InOrder(parentOid)) {
        if (r->IsFolder())
            folders.append(r);
    }
    if (folders.isEmpty())
        return nullptr;
    if (folders.size() > 1) {
        const qint64 children = ChildCounts.value(parentOid);
        for (ApfsRecord *f : folders) {
            if (f->childCount == children)
                return f;
        }
    }
    return folders.first();
}

void QAPFS::LinkParent(ApfsRecord *r)
{
    if (r->parentSettled)
        return;
    if (r->parentLink == kApfsRootId) {
        r->parentSettled = 1;
        return;
    }
    if (ApfsRecord *folder = ChooseParentFolder(r->parentLink); folder && folder != r) {
        r->parentLink = folder->index;
        r->parentSettled = 1;
    }
}

void QAPFS::RegisterFolder(ApfsRecord *r)
{
    ApfsFolderIndex.insert(r->parentLink, r);
    r->folderNeeded = 0;
    if (Limited())
        ApfsFolderByIndex.insert(r->index, r);
    else if (CreateFolderEntry(r))
        r->listed = 1;
}

FoundEntry *QAPFS::EntryOfIndex(quint32 id) const
{
    QMutexLocker lock(&gApp.FoundModelMutex);
    for (auto it = gApp.FoundIdIndex.constFind(id); it != gApp.FoundIdIndex.cend() && it.key() == id; ++it) {
        if (it.value()->fsKind == FsApfs)
            return it.value();
    }
    return nullptr;
}

bool QAPFS::ListableFile(const ApfsRecord *r) const
{
    // An empty file is one whose inode gives it no data stream (a size past
    // the container waits for its cut).
    return r->IsFile() && (r->size > 0 || (r->size == 0 && r->inodeRead && !SizesBeyondContainer.contains(r)));
}

void QAPFS::MakeFileEntryFor(ApfsRecord *r, bool fromListing)
{
    if (!ListableFile(r))
        return;
    const QString name = r->nameLength ? RecordName(*r) : QString::number(r->index);
    if (!PassesCategoryFilter(name, r->parentLink))
        return;
    if (!gApp.FoundListHead)
        CreateRootEntry(RootKindApfs);
    FoundEntry t{};
    t.parentId = quint32(r->parentLink);
    t.id = quint32(r->index);
    t.treeMark = 3;
    t.attributes = kAttrFile;
    t.fsKind = FsApfs;
    t.size = quint64(r->size);
    if (SizesBeyondContainer.contains(r))
        t.entryFlags |= kEntrySizeBeyondData;
    t.modifiedTimeLow = Seconds(r->modified);
    t.createdTimeLow = Seconds(r->created);
    const bool settled = r->parentSettled != 0;
    FoundFileDraft draft(t);
    FoundEntry *e = FileFoundRecord(draft, NameView(name),
                                    [settled](FoundEntry &f) { f.parentAttached = settled ? 1 : 0; });
    if (!e)
        return;
    r->listed = 1;
    if (settled) {
        NoteParent(e->parentId);
        if (!fromListing && Limited())
            AddAncestorFolders(*e);
    }
    Roles.GroupNoExtensionFiles(e);
}

void QAPFS::CompleteEntry(ApfsRecord *r)
{
    FoundEntry *e = EntryOf(r);
    if (!e) {
        MakeFileEntryFor(r, false);
        return;
    }
    QMutexLocker lock(&gApp.FoundModelMutex);
    if (e->size == 0 && r->size > 0) {
        e->size = quint64(r->size);
        gApp.FoundTotalBytes += e->size;
    }
    if (r->size > 0)
        r->listed = 1;
    if (!e->name && r->nameLength)
        RenameFoundEntry(e, std::u16string_view(r->name, r->nameLength));
    if (!e->createdTimeLow)
        e->createdTimeLow = Seconds(r->created);
    if (!e->modifiedTimeLow)
        e->modifiedTimeLow = Seconds(r->modified);
}

// A folder entered from its directory record takes its inode's times.
void QAPFS::CompleteFolderTimes(ApfsRecord *r)
{
    FoundEntry *e = EntryOf(r);
    if (!e)
        return;
    QMutexLocker lock(&gApp.FoundModelMutex);
    if (!e->createdTimeLow)
        e->createdTimeLow = Seconds(r->created);
    if (!e->modifiedTimeLow)
        e->modifiedTimeLow = Seconds(r->modified);
}

qint64 QAPFS::InodeSize(const ApfsInode &inode) const
{
    if (inode.compression & 4)
        return inode.uncompressedSize <= quint64(std::numeric_limits<qint64>::max()) ? qint64(inode.uncompressedSize) : 0;
    if (!inode.hasStreamSize || StreamBeyondContainer(inode))
        return 0;
    return inode.streamSize <= quint64(std::numeric_limits<qint64>::max()) ? qint64(inode.streamSize) : 0;
}

bool QAPFS::StreamBeyondContainer(const ApfsInode &inode) const
{
    if ((inode.compression & 4) || !inode.hasStreamSize || !BlockCount || !BlockSize)
        return false;
    const quint64 limit = BlockCount > std::numeric_limits<quint64>::max() / BlockSize
                              ? std::numeric_limits<quint64>::max()
                              : BlockCount * BlockSize;
    return inode.streamSize >= limit;
}

void QAPFS::CutSizesBeyondContainer()
{
    for (const ApfsRecord *constRecord : qAsConst(SizesBeyondContainer)) {
        auto *r = const_cast<ApfsRecord *>(constRecord);
        if (r->size > 0)
            continue; // a clone's source gave it a believable size
        // Where the last extent with data ends; a sparse end maps nothing.
        quint64 mapped = 0;
        if (const ApfsExtentSet *set = ExtentSetOf(quint32(r->index)))
            for (quint32 p = set->last; p; p = ExtentStore.At(p).Next()) {
                const ApfsStoredExtent &x = ExtentStore.At(p);
                if (x.physBlock != 0 && x.logical >= 0)
                    mapped = qMax(mapped, quint64(x.logical) + x.length());
            }
        r->size = qint64(qMin<quint64>(mapped, quint64(std::numeric_limits<qint64>::max())));
    }
}

// --- Extents ------------------------------------------------------------------------------

ApfsExtentSet *QAPFS::ExtentSetOf(quint64 index)
{
    if (index > std::numeric_limits<quint32>::max())
        return nullptr;
    if (ApfsExtentSet *set = ExtentSets.At(quint32(index)); set && set->made)
        return set;
    const quint32 place = ApfsExtentIndex.IsEmpty() ? 0 : ApfsExtentIndex.First(index);
    return place ? &SavedExtentSets.At(place).set : nullptr;
}

const ApfsExtentSet *QAPFS::ExtentSetOf(quint64 index) const
{
    return const_cast<QAPFS *>(this)->ExtentSetOf(index);
}

std::vector<std::pair<quint32, const ApfsExtentSet *>> QAPFS::ExtentSetsByIndex() const
{
    std::vector<std::pair<quint32, const ApfsExtentSet *>> out;
    for (quint64 i = 0; i < ExtentSets.End(); ++i)
        if (const ApfsExtentSet *set = ExtentSets.At(quint32(i)); set && set->made)
            out.emplace_back(quint32(i), set);
    for (quint32 place : ApfsExtentIndex.Values()) {
        const ApfsSavedExtentSet &saved = SavedExtentSets.At(place);
        out.emplace_back(saved.recordIndex, &saved.set);
    }
    std::stable_sort(out.begin(), out.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    return out;
}

std::vector<quint32> QAPFS::ExtentPlaces(const ApfsExtentSet &set) const
{
    std::vector<quint32> out;
    for (quint32 p = set.last; p; p = ExtentStore.At(p).Next())
        out.push_back(p);
    std::reverse(out.begin(), out.end());
    return out;
}

std::vector<ApfsExtent> QAPFS::StoredExtents(const ApfsExtentSet &set) const
{
    std::vector<ApfsExtent> out;
    for (quint32 p : ExtentPlaces(set)) {
        const ApfsStoredExtent &x = ExtentStore.At(p);
        ApfsExtent copy;
        copy.physBlock = x.physBlock;
        copy.lengthAndFlags = x.lengthAndFlags;
        copy.logical = x.logical;
        copy.tier = x.Tier();
        out.push_back(copy);
    }
    return out;
}

ApfsExtentSet *QAPFS::ExtentSetFor(const ApfsRecord *r)
{
    const quint32 index = quint32(r->index);
    if (ApfsExtentSet *set = ExtentSetOf(index))
        return set;
    ApfsExtentSet &made = ExtentSets.Make(index);
    made = ApfsExtentSet();
    made.made = 1;
    return &made;
}

void QAPFS::AddExtent(ApfsRecord *r, const ApfsStoredExtent &extent)
{
    ApfsExtentSet *set = ExtentSetFor(r);
    if (!set)
        return;
    ApfsStoredExtent kept = extent;
    kept.SetNext(set->last);
    const quint32 place = ExtentStore.Make(kept);
    if (!place)
        return;
    set->last = place;
    set->sorted = 0;
}

std::vector<quint32> QAPFS::ExtentOrder(const ApfsExtentSet &set, bool dropRepeats) const
{
    std::vector<quint32> order = ExtentPlaces(set);
    std::stable_sort(order.begin(), order.end(),
                     [this](quint32 a, quint32 b) { return ExtentStore.At(a).logical < ExtentStore.At(b).logical; });
    if (!dropRepeats)
        return order;
    std::vector<quint32> kept;
    kept.reserve(order.size());
    for (quint32 p : order) {
        const ApfsStoredExtent &x = ExtentStore.At(p);
        if (!kept.empty()) {
            const ApfsStoredExtent &prev = ExtentStore.At(kept.back());
            if (prev.logical == x.logical
                && ((prev.physBlock == x.physBlock && prev.lengthAndFlags == x.lengthAndFlags) || x.physBlock == 0))
                continue;
        }
        kept.push_back(p);
    }
    return kept;
}

void QAPFS::SortExtentSet(ApfsExtentSet *set)
{
    set->sorted = 1;
    // The same extent met in several copies of a leaf, and an empty copy of
    // one, leave the set (and stay in the store until the sets go).
    const std::vector<quint32> kept = ExtentOrder(*set, true);
    set->last = 0;
    for (quint32 p : kept) {
        ExtentStore.At(p).SetNext(set->last);
        set->last = p;
    }
}

// --- Leaf records ---------------------------------------------------------------------------

void QAPFS::ParseLeafRecords(const quint8 *block, quint32 blockBytes, const std::vector<ApfsTocEntry> &toc)
{
    if (!block)
        return;
    m_hashNow = false; // a file's extents may follow in this or a later leaf
    for (const ApfsTocEntry &e : toc) {
        if (WaitWhilePausedOrStopped()) {
            gApp.ScanWasStopped = 1;
            gApp.ScanStopRequested = 0;
            return;
        }
        if (e.keyPos > blockBytes || e.keyLength > blockBytes - e.keyPos || e.valuePos > blockBytes
            || e.valueLength > blockBytes - e.valuePos)
            continue;
        const quint8 *key = block + e.keyPos;
        const quint8 *value = block + e.valuePos;
        ApfsKeyHeader header;
        if (!ParseApfsKeyHeader(key, e.keyLength, header))
            continue;
        PassKey(header.oid);
        switch (header.type) {
        case ApfsTypeInode: ParseInode(header, value, e.valueLength); break;
        case ApfsTypeXattr: ParseXattr(header, value, e.valueLength); break;
        case ApfsTypeFileExtent: ParseFileExtent(key, e.keyLength, value, e.valueLength); break;
        case ApfsTypeDirRecord: ParseDirRecord(key, e.keyLength, value, e.valueLength); break;
        default: break;
        }
    }
}

void QAPFS::ParseInode(const ApfsKeyHeader &key, const quint8 *value, quint32 valueLength)
{
    ApfsInode inode;
    if (ParseApfsInode(value, valueLength, inode) != ApfsInodeParse::Ok)
        return;
    const quint64 oid = key.oid;
    const quint64 parent = inode.parentId;
    if (inode.privateId != oid)
        PrivateIdMap.insert(oid, inode.privateId);
    const QString name = QString::fromUtf8(reinterpret_cast<const char *>(inode.name), int(inode.nameLength));
    // The file type of the mode, numbered as the directory records number it.
    const quint16 kind = quint16((inode.mode & 0xF000) >> 12);
    if (IsSystemFolder(oid, parent, kind, name))
        return;
    const qint32 childCount = kind == kApfsKindFolder ? inode.childCount : 0;
    const qint64 size = kind == kApfsKindFile ? InodeSize(inode) : 0;

    const auto fill = [&](ApfsRecord *r) {
        if (!r->nameLength)
            NameRecord(*r, name);
        r->created = inode.created;
        r->modified = inode.modified;
        r->childCount = childCount;
        r->oneLink = kind == kApfsKindFile && inode.childCount == 1 ? 1 : 0;
        r->compression = inode.compression;
        if (r->IsFile()) {
            r->size = size;
            r->inodeRead = 1;
            if (kind == kApfsKindFile && StreamBeyondContainer(inode))
                SizesBeyondContainer.insert(r);
            else
                SizesBeyondContainer.remove(r);
        }
    };
    for (ApfsRecord *r : RecordsByOid.InOrder(oid)) {
        if (r->kind != kind)
            continue;
        if (r->placeholder) {
            r->parentLink = r->parentOid = parent;
            r->placeholder = 0;
            r->parentSettled = 0;
            ++ChildCounts[parent];
            fill(r);
            LinkParent(r);
        } else if (r->parentOid == parent && SameName(*r, name)) {
            fill(r);
        } else {
            continue;
        }
        if (r->IsFile())
            CompleteEntry(r);
        else if (r->IsFolder() && r->parentSettled && !ApfsFolderIndex.contains(r->parentLink, r))
            RegisterFolder(r);
        else if (r->IsFolder() && r->listed)
            CompleteFolderTimes(r);
        NoteRetiringFile(r);
        return;
    }

    ApfsRecord *r = NewRecord(parent, oid, kind, name);
    fill(r);
    ++ChildCounts[parent];
    LinkParent(r);
    if (r->IsFile())
        MakeFileEntryFor(r, false);
    else if (r->IsFolder() && r->parentSettled)
        RegisterFolder(r);
    NoteRetiringFile(r);
}

void QAPFS::ParseXattr(const ApfsKeyHeader &key, const quint8 *value, quint32 valueLength)
{
    const QList<ApfsRecord *> records = RecordsByOid.InOrder(key.oid);
    if (records.isEmpty())
        return;
    ApfsRecord *r = records.first();
    quint64 stream = 0;
    if (!RecordAt(r->index) || !r->IsFile() || !(r->compression & 4) || r->hasStream
        || !ParseApfsXattrStreamId(value, valueLength, stream) || stream == 0)
        return;
    r->hasStream = 1;
    XattrStreamMap.insert(stream, key.oid);
}

void QAPFS::ParseFileExtent(const quint8 *key, quint32 keyLength, const quint8 *value, quint32 valueLength)
{
    ApfsFileExtentRecord x;
    if (!ParseApfsFileExtent(key, keyLength, value, valueLength, x) || x.length() == 0)
        return;
    const bool fromStream = XattrStreamMap.contains(x.oid);
    const quint64 owner = fromStream ? XattrStreamMap.value(x.oid) : x.oid;

    ApfsStoredExtent extent;
    extent.lengthAndFlags = x.lengthAndFlags;
    extent.logical = qint64(qMin<quint64>(x.logical, quint64(std::numeric_limits<qint64>::max())));
    quint64 block = x.physBlock;
    if (FusionContainer) {
        const int shift = BlockSize ? __builtin_ctz(BlockSize) : 12;
        const quint64 tierBit = 0x4000000000000000ull >> shift;
        extent.SetTier((block & tierBit) ? 2 : 1);
        block &= ~tierBit;
    }
    // An extent that reaches past the container is damage, not data.
    if (BlockCount && block != 0) {
        const quint64 blocks = (x.length() + BlockSize - 1) / BlockSize;
        if (block >= BlockCount || blocks > BlockCount - block)
            return;
    }
    if (block > quint64(std::numeric_limits<qint64>::max()))
        return;
    extent.physBlock = qint64(block);

    ApfsRecord *file = nullptr;
    for (ApfsRecord *r : RecordsByOid.InOrder(owner)) {
        if (r->IsFile()) {
            file = r;
            break;
        }
    }
    if (file) {
        if (!RecordAt(file->index))
            return;
        // A compressed file's data is its resource-fork stream, never its own extents.
        const bool streamData = (file->compression & 4) && file->hasStream;
        if (fromStream == streamData)
            AddExtent(file, extent);
        return;
    }
    if (fromStream)
        return;
    ApfsRecord *r = NewRecord(0, owner, kApfsKindFile, QString());
    r->placeholder = 1;
    ++FileRecordCount;
    AddExtent(r, extent);
}

void QAPFS::ParseDirRecord(const quint8 *key, quint32 keyLength, const quint8 *value, quint32 valueLength)
{
    ApfsDirRecord d;
    if (!ParseApfsDirRecord(key, keyLength, value, valueLength, d))
        return;
    const QString name = QString::fromUtf8(reinterpret_cast<const char *>(d.name), int(d.nameLength));
    const quint64 parent = d.parentId;
    if (IsSystemFolder(d.fileId, parent, d.type, name))
        return;

    for (ApfsRecord *r : RecordsByOid.InOrder(d.fileId)) {
        if (r->kind != d.type)
            continue;
        if (!r->placeholder && r->parentOid == parent && SameName(*r, name)) {
            if (r->IsFile())
                CompleteEntry(r);
            return;
        }
        if (r->placeholder) {
            r->parentLink = r->parentOid = parent;
            r->placeholder = 0;
            r->parentSettled = 0;
            if (!r->nameLength)
                NameRecord(*r, name);
            ++ChildCounts[parent];
            LinkParent(r);
            return;
        }
    }

    ApfsRecord *r = NewRecord(parent, d.fileId, d.type, name);
    if (r->IsFile())
        ++FileRecordCount;
    ++ChildCounts[parent];
    LinkParent(r);
    if (r->IsFolder() && r->parentSettled)
        RegisterFolder(r);
}

// --- After the leaves -------------------------------------------------------------------------

void QAPFS::ShareClonedExtents()
{
    const auto extentsOf = [this](quint32 index) -> quint32 {
        const ApfsExtentSet *set = ExtentSetOf(index);
        return set ? set->last : 0;
    };
    // The files given back during the walk by object id, the first made
    // first, once a file asks for them.
    QHash<quint64, quint32> retired;
    bool retiredMapped = false;
    for (ApfsRecord *r = RecordList; r; r = r->next) {
        if (!r->IsFile() || extentsOf(r->index))
            continue;
        const quint64 privateId = PrivateIdMap.value(r->oid, 0);
        if (!privateId)
            continue;
        quint32 source = 0;
        qint64 sourceSize = 0;
        for (const ApfsRecord *s : RecordsByOid.InOrder(privateId)) {
            if (s != r && extentsOf(s->index)) {
                source = s->index;
                sourceSize = s->size;
                break;
            }
        }
        if (m_retiredFiles) {
            if (!retiredMapped) {
                retiredMapped = true;
                for (quint64 i = 0; i < RecordsByIndex.End(); ++i) {
                    const quint64 *held = RecordsByIndex.At(quint32(i));
                    if (held && (*held & 1) && !retired.contains(*held >> 1))
                        retired.insert(*held >> 1, quint32(i));
                }
            }
            // Records are made in the order of their indexes.
            const auto it = retired.constFind(privateId);
            if (it != retired.cend() && (!source || it.value() < source)) {
                source = it.value();
                const FoundEntry *e = EntryOfIndex(source);
                QMutexLocker lock(&gApp.FoundModelMutex);
                sourceSize = e ? qint64(e->size) : 0;
            }
        }
        const ApfsExtentSet *from = source ? ExtentSetOf(source) : nullptr;
        if (!from)
            continue;
        for (quint32 p : ExtentPlaces(*from))
            AddExtent(r, ExtentStore.At(p));
        if (r->size <= 0 && sourceSize > 0) {
            r->size = sourceSize;
            if (FoundEntry *e = EntryOf(r)) {
                QMutexLocker lock(&gApp.FoundModelMutex);
                if (e->size == 0) {
                    e->size = quint64(r->size);
                    gApp.FoundTotalBytes += e->size;
                }
            }
        }
    }
}

void QAPFS::LinkParents()
{
    const bool limited = Limited();
    for (ApfsRecord *r = RecordList; r; r = r->next) {
        if (r->parentSettled || r->placeholder)
            continue;
        if (r->parentLink == kApfsRootId) {
            r->parentSettled = 1;
            continue;
        }
        ApfsRecord *folder = ChooseParentFolder(r->parentLink);
        if (!folder || folder == r)
            continue;
        const quint64 old = r->parentLink;
        r->parentLink = folder->index;
        r->parentSettled = 1;
        if (r->IsFile()) {
            if (FoundEntry *e = EntryOf(r)) {
                const auto selected = SelectedParentSet.find(old);
                if (selected != SelectedParentSet.end() && selected.value() == old)
                    selected.value() = folder->index;
                QMutexLocker lock(&gApp.FoundModelMutex);
                e->parentId = quint32(folder->index);
                e->parentAttached = 1;
                gApp.FoundChildrenIndex.insert(e->parentId, e);
                gApp.FoundParentIndex.insert(e->id, e->parentId);
                lock.unlock();
                NoteParent(e->parentId);
            }
        } else if (r->IsFolder()) {
            ApfsFolderIndex.insert(r->parentLink, r);
            r->folderNeeded = 0;
            if (limited)
                ApfsFolderByIndex.insert(r->index, r);
        }
    }
}

void QAPFS::ListRecords()
{
    LinkParents();
    CutSizesBeyondContainer();
    if (gApp.DeepScanFlag || gApp.QuickScanFlag) {
        emit ProcessInfo(Tr("Listing files and folders..."));
        gApp.PhaseText = Tr(gApp.DeepScanFlag ? "Phase 3 of 4" : "Phase 2 of 3");
        gApp.ScanPhase = 5;
        emit SetMaxProgress(static_cast<unsigned long>(qMax(FileRecordCount, 0)));
    }
    const bool limited = Limited();
    for (ApfsRecord *r = RecordList; r; r = r->next) {
        if (WaitWhilePausedOrStopped())
            break;
        if (r->IsFile()) {
            if (ListableFile(r)) {
                if (ApfsExtentSet *set = ExtentSetOf(quint32(r->index)))
                    SortExtentSet(set);
                if (!r->listed)
                    MakeFileEntryFor(r, true);
            }
            if (!r->parentSettled) {
                r->parentSettled = 1;
                if (FoundEntry *e = EntryOf(r)) {
                    QMutexLocker lock(&gApp.FoundModelMutex);
                    if (!e->parentAttached) {
                        e->parentAttached = 1;
                        gApp.FoundChildrenIndex.insert(e->parentId, e);
                        gApp.FoundParentIndex.insert(e->id, e->parentId);
                        lock.unlock();
                        NoteParent(e->parentId);
                    }
                }
            }
        } else if (r->IsFolder() && !r->parentSettled) {
            r->parentSettled = 1;
            ApfsFolderIndex.insert(r->parentLink, r);
            r->folderNeeded = 0;
            if (limited)
                ApfsFolderByIndex.insert(r->index, r);
        }
    }
    MarkSelectedAncestors();
    // Every leaf is parsed: the files filed before are hashed.
    HashPendingFiles();
}

// --- Folder entries --------------------------------------------------------------------------

bool QAPFS::CreateFolderEntry(ApfsRecord *r)
{
    if (!r)
        return false;
    if (!gApp.FoundListHead)
        CreateRootEntry(RootKindApfs);
    if (!gApp.RootFolderItemCreated) {
        ++gApp.FoundEntryCount;
        gApp.RootFolderItemCreated = 1;
        CreateRootFolderTreeItem(TreeFeed());
    }
    if (r->parentLink == 0)
        r->parentLink = 1;
    FoundEntry t = FolderRecord(quint32(r->index), quint32(r->parentLink), FsApfs, 0, Seconds(r->created), 0,
                                Seconds(r->modified), 0);
    t.treeMark = 3;
    FoundEntry *added = AddFolderEntry(TreeFeed(), t, RecordName(*r));
    if (!added)
        return false;
    FolderItemIndex.insert(r->index, added->treeItem);
    return true;
}

void QAPFS::EnsureRootFolder()
{
    if (gApp.FoundFolderCount != 0)
        return;
    ++gApp.FoundEntryCount;
    gApp.FoundFolderCount = 1;
    if (!gApp.FoundListHead) {
        if (FoundEntry *root = CreateRootEntryWithParent(quint32(kApfsRootId), 0))
            root->fsKind = FsApfs;
    }
    CreateRootFolderTreeItemIndexed(TreeFeed());
    FolderItemIndex.insert(kApfsRootId, gApp.CurrentParentItem);
}

bool QAPFS::PassesCategoryFilter(const QString &name, quint64 parentLink)
{
    if (!Limited())
        return true;
    if (!IsExtensionSelected(name))
        return false;
    SelectedParentSet.insert(parentLink, parentLink);
    return true;
}

// --- Ancestors of kept files ---------------------------------------------------------------------
// Parent links of damaged leaves may form a loop: every walk ends after as
// many steps as there are records.

bool QAPFS::ChainReachesRoot(quint64 index)
{
    for (quint64 steps = 0; steps <= RecordCount; ++steps) {
        if (index == kApfsRootId) {
            ChainReaches = 1;
            return true;
        }
        const ApfsRecord *r = ApfsFolderByIndex.value(index);
        if (!r)
            break;
        index = r->parentLink;
    }
    ChainReaches = 0;
    return false;
}

void QAPFS::CollectAncestorChain(quint64 index)
{
    for (quint64 steps = 0; steps <= RecordCount && index != kApfsRootId; ++steps) {
        ApfsRecord *r = ApfsFolderByIndex.value(index);
        if (!r || r->folderNeeded)
            return;
        r->folderNeeded = 1;
        auto *node = new ApfsAncestorNode;
        node->folderIndex = quint32(index);
        AppendToChain(AncestorChain, AncestorChainTail, node);
        index = r->parentLink;
    }
}

void QAPFS::MarkAncestorChain(quint64 index)
{
    for (quint64 steps = 0; steps <= RecordCount && index != kApfsRootId; ++steps) {
        ApfsRecord *r = ApfsFolderByIndex.value(index);
        if (!r || r->folderNeeded)
            return;
        r->folderNeeded = 1;
        index = r->parentLink;
    }
}

void QAPFS::MarkSelectedAncestors()
{
    if (!Limited())
        return;
    for (quint64 index : SelectedParentSet)
        MarkAncestorChain(index);
}

void QAPFS::AddAncestorFolders(const FoundEntry &entry)
{
    if (entry.parentId == kApfsRootId)
        return;
    const ApfsRecord *parent = ApfsFolderByIndex.value(entry.parentId);
    if (!parent || parent->listed || !ChainReachesRoot(parent->index))
        return;
    CollectAncestorChain(parent->index);
    std::vector<quint32> chain;
    for (const ApfsAncestorNode *n = AncestorChain; n; n = n->next)
        chain.push_back(n->folderIndex);
    FreeChain(AncestorChain, AncestorChainTail);
    // The folder nearest the root first.
    for (auto it = chain.crbegin(); it != chain.crend(); ++it) {
        ApfsRecord *r = ApfsFolderByIndex.value(*it);
        if (r && !r->listed && CreateFolderEntry(r)) {
            r->folderNeeded = 1;
            r->listed = 1;
        }
    }
}
