// The quick scan of the NTFS reader: the $MFT walk into folder nodes and found
// files, the linking of folder nodes, and the final phase that turns the
// nodes into the folder tree with "Lost Folders" for orphans.
#include "fs/ntfs/NTFileSys.h"

#include "core/GlobalApp.h"
#include "core/ByteOrder.h"
#include "fs/common/CameraPhotoKinds.h"
#include "fs/common/NodeChain.h"
#include "fs/common/ReaderSource.h"
#include "model/FoundModel.h"

#include <QMutexLocker>
#include <QSet>

#include <algorithm>
#include <cstring>
#include <functional>
#include <deque>
#include <new>

namespace {

// NTFS keeps the root directory in record 5. Parent chains end at this number, and entries naming
// parent 0 or 1 are moved under it before they are added.
constexpr quint32 kRootRecord = 5;

QString NameText(const char16_t *name)
{
    if (!name)
        return QString();
    return QString::fromUtf16(name, NTFileSys::GetNameLength(name));
}

} // namespace

bool NTFileSys::CategoryFilterOn()
{
    return CategoryFilterActive(gApp.ScanCategoryFlags);
}

bool NTFileSys::IsExtensionSelected(const char16_t *name)
{
    if (!name)
        return false;
    // The leading :: picks the global function; without it the call would resolve to this member
    // of the same name.
    return ::IsExtensionSelected(QString::fromUtf16(name, GetNameLength(name)));
}

// AllFolders is keyed by node->key, the record number on disk, which can differ from node->record,
// the id in the result tree. Nodes of different fsKind may share a key, so the kind is compared
// too; among equals the one inserted last comes first.
NtfsFolderNode *NTFileSys::FindFolderNode(quint32 record, quint8 fsKind) const
{
    for (auto it = AllFolders.constFind(record); it != AllFolders.constEnd() && it.key() == record; ++it) {
        if (it.value()->fsKind == fsKind)
            return it.value();
    }
    return nullptr;
}

// Turns the parent from a disk record number into the parent node's id: with a parent node of key
// 40 and record 900, a child naming parent 40 ends up with parent 900. If the parent has not been
// met yet, the node stays unlinked until FinishScan.
void NTFileSys::LinkFolderNode(NtfsFolderNode *node)
{
    if (node->parent == kRootRecord) {
        node->linked = 1;
    } else if (NtfsFolderNode *p = FindFolderNode(node->parent, node->fsKind)) {
        node->linked = 1;
        node->parent = p->record;
    }
    // Inserted only after the parent lookup, so a damaged node that names itself as parent does
    // not find itself here.
    AllFolders.insert(node->key, node);
    if (!node->linked)
        return;
    LinkedByParent.insert(node->parent, node);
    LinkedByRecord.insert(node->record, node);
    // With a category filter a folder is shown only once a selected file below it is known, so the
    // node waits in HeldBack instead of going into the tree.
    if (CategoryFilterOn())
        HeldBack.insert(node->record, node);
    else if (AddFolderNodeEntry(node))
        node->inTree = 1;
}

namespace {

// The root's folder-tree item, once per scan.
void EnsureRootFolderItem(NTFileSys &reader)
{
    if (!gApp.FoundListHead)
        CreateRootEntry(RootKindNtfs);
    if (!gApp.RootFolderItemCreated) {
        ++gApp.FoundEntryCount;
        gApp.RootFolderItemCreated = 1;
        CreateRootFolderTreeItem(reader.TreeFeed());
    }
}

} // namespace

// Leaves node->inTree to the callers, which set it only on true. A node whose entry could not be
// added therefore stays open for another try in CreateDirectoryTree.
bool NTFileSys::AddFolderNodeEntry(NtfsFolderNode *node)
{
    if (!node)
        return false;
    EnsureRootFolderItem(*this);
    if (node->parent == 0 || node->parent == 1)
        node->parent = kRootRecord;
    FoundEntry r = FolderRecord(node->record, node->parent, node->fsKind, node->flags, node->createdLow,
                                node->createdHigh, node->modifiedLow, node->modifiedHigh);
    const QString name = node->name ? NameText(node->name) : QString::number(node->record);
    FoundEntry *added = AddFolderEntry(TreeFeed(), r, name);
    if (!added)
        return false;
    QMutexLocker lock(&gApp.FoundModelMutex);
    gApp.FolderEntryByRecord.insert(quint64(node->record), added->treeItem);
    return true;
}

// Returns false both when the filter rejects the name and when filing fails. It may change the
// caller's entry (parentId, size, treeMark), while the name buffer stays the caller's to delete.
bool NTFileSys::AddFoundFile(FoundEntry &t, const char16_t *name)
{
    quint8 selected = 0;
    if (CategoryFilterOn()) {
        if (!IsExtensionSelected(name))
            return false;
        selected = 1;
    }
    if (!gApp.FoundListHead)
        CreateRootEntry(RootKindNtfs);
    if (t.parentId < 2)
        t.parentId = kRootRecord;
    // SectorUnits counts 512-byte units. With 8 units and 1000 sectors the volume holds 4,096,000
    // bytes, so a recorded size of 5,000,000 is taken as 0. An unknown volume size (0) skips the
    // test.
    const quint64 volumeBytes = quint64(qMax(SectorUnits, 1u)) * 512u * VolumeSectors;
    if (VolumeSectors && t.size > volumeBytes)
        t.size = 0;
    t.treeMark = kMarkUnchecked;
    int length = 0;
    while (name && length < kMaxEntryNameUnits && name[length])
        ++length;
    // A missing or empty name is replaced by the id in digits. The string needs its own variable
    // because the view below only points into it.
    const QString idText = length ? QString() : QString::number(t.id);
    const std::u16string_view shown = length ? std::u16string_view(name, size_t(length)) : NameView(idText);
    FoundFileDraft draft(t);
    FoundEntry &d = draft.record;
    d.extentKind = 0;
    // The filed record gets its own copy of the block, so the caller's extent is not shared. The
    // kind is set only when the allocation worked, so it does not announce a block that is absent.
    if (!IsFolderEntry(t) && t.extentKind == kExtentKindBlock && t.extent) {
        d.extent = new (std::nothrow) FoundEntryExtent(*t.extent);
        if (d.extent)
            d.extentKind = kExtentKindBlock;
    }
    d.selectionView = selected;
    // Only FAT remnants and deleted NTFS files are identified: the name is
    // looked at for those alone.
    const bool identifiable = t.fsKind == FsFat || (t.fsKind == FsNtfs && (t.entryFlags & kEntryDeleted));
    if (identifiable && !IsFolderEntry(t) && !d.extent
        && IsCameraPhotoExtension(QString::fromUtf16(shown.data(), int(shown.size()))))
        IdentifyFirstSector(t, d);
    // The parent is resolved through this callback while the record is being filed. If no folder
    // node is known yet, parentAttached stays 0 and FinishScan attaches the file later.
    FoundEntry *e = FileFoundRecord(draft, shown, [this](FoundEntry &f) {
        if (f.parentId == kRootRecord) {
            f.parentAttached = 1;
        } else if (!f.parentAttached && f.fsKind != FsFat) {
            // (FAT remnants name their folder node's record already.)
            if (NtfsFolderNode *p = FindFolderNode(f.parentId, f.fsKind)) {
                f.parentAttached = 1;
                f.parentId = p->record;
            }
        }
    });
    if (!e)
        return false;
    // Only an attached file has a parentId that can be followed through HeldBack; the others keep
    // selectionView 1 and are marked in FinishScan.
    if (e->parentAttached && selected)
        AddHeldBackParents(*e);
    GroupNoExtensionFiles(e);
    return true;
}

void NTFileSys::IdentifyFirstSector(FoundEntry &t, FoundEntry &e)
{
    // Where the file's data begins: FAT remnants from their cluster, deleted
    // NTFS files from the first run of their record; live files are not read.
    quint64 first = 0;
    if (t.fsKind == FsFat) {
        // This sector counts from the start of the drive, while ReadVolumeSectors below counts
        // from the partition. With 8 sectors per cluster, location 10, partition start 2048 and
        // dataStart 100 it is 80 + 2048 + 100 = 2228, and the read goes to 180.
        first = quint64(t.sectorsPerCluster) * t.location + PartitionFirstSector + t.dataStart;
    } else if (t.fsKind == FsNtfs && (t.entryFlags & kEntryDeleted)) {
        qint64 sector = 0;
        if (FirstRunSector(t, &sector))
            first = quint64(sector);
    }
    if (!first)
        return;
    const quint32 sectorBytes = qMax(SectorUnits, 1u) * 512u;
    std::vector<quint8> sector(sectorBytes, 0);
    if (first >= quint64(PartitionFirstSector))
        ReadVolumeSectors(first - PartitionFirstSector, sector.data(), sectorBytes);
    FoundEntryExtent block{};
    FoundEntryExtent *before = t.extent;
    // The entry borrows a block on the stack for the duration of IdentifyRawFile. The old pointer
    // must be put back before returning, or the caller's entry would point at a dead local.
    t.extent = &block;
    char16_t extension[33] = {};
    quint8 found = 0;
    static const int full = 1;
    IdentifyRawFile(sector.data(), extension, &VolumeHandle, &full, &t, first, false, &found);
    t.extent = before;
    // A block whose first three values are all zero is dropped, so the record then carries no
    // extent. Otherwise it moves to the heap, and extentKind is set only if that succeeds.
    if (block.values[0] || block.values[1] || block.values[2]) {
        e.extent = new (std::nothrow) FoundEntryExtent(block);
        if (e.extent)
            e.extentKind = kExtentKindBlock;
    }
}

// --- Held-back folders ----------------------------------------------------------------

NtfsFolderNode *NTFileSys::HeldBackNode(quint32 record, quint8 fsKind) const
{
    for (auto it = HeldBack.constFind(record); it != HeldBack.constEnd() && it.key() == record; ++it) {
        if (it.value()->fsKind == fsKind)
            return it.value();
    }
    return nullptr;
}

// The answer is left in ChainComplete, which is only ever set here, so the caller has to clear it
// first. With 60 under 41 under 5 the walk reaches the root and sets it; a folder absent from
// HeldBack ends the walk with the flag untouched.
void NTFileSys::IsHeldBackChainComplete(quint32 record, quint8 fsKind)
{
    // A damaged volume may hold a parent loop: a chain that comes back to a
    // folder it passed never reaches the root.
    QSet<quint32> visited;
    while (record != kRootRecord) {
        NtfsFolderNode *n = HeldBackNode(record, fsKind);
        if (!n || visited.contains(record))
            return;
        visited.insert(record);
        record = n->parent;
        fsKind = n->fsKind;
    }
    ChainComplete = 1;
}

// Collects from the folder upwards, so 60 under 41 under 5 gives 60, 41 and the caller must
// reverse it. If 41 was marked by an earlier file, only 60 is taken.
void NTFileSys::CollectHeldBackChain(quint32 record, quint8 fsKind)
{
    // Each node is marked as it is taken, so a loop ends at a marked node.
    while (record != kRootRecord) {
        NtfsFolderNode *n = HeldBackNode(record, fsKind);
        if (!n || n->holdsSelected)
            return;
        n->holdsSelected = 1;
        HeldBackChain.push_back({record, fsKind});
        record = n->parent;
        fsKind = n->fsKind;
    }
}

// Works on the record number alone, without the file system kind, and takes the first node not yet
// marked. Each step marks one node, so a parent loop runs out of candidates and ends. Nothing is
// added to the tree here; CreateDirectoryTree reads the marks afterwards.
void NTFileSys::MarkHeldBackChain(quint32 record)
{
    while (record != kRootRecord) {
        NtfsFolderNode *n = nullptr;
        for (auto it = HeldBack.constFind(record); it != HeldBack.constEnd() && it.key() == record; ++it) {
            if (!it.value()->holdsSelected) {
                n = it.value();
                break;
            }
        }
        if (!n)
            return;
        n->holdsSelected = 1;
        record = n->parent;
    }
}

void NTFileSys::AddHeldBackParents(const FoundEntry &entry)
{
    if (entry.parentId == kRootRecord)
        return;
    if (NtfsFolderNode *n = HeldBackNode(entry.parentId, entry.fsKind); n && n->inTree)
        return;
    // The chain is tested before it is collected, because collecting sets holdsSelected: a chain
    // cut short would otherwise be marked halfway, and later walks would stop at those marks.
    ChainComplete = 0;
    IsHeldBackChainComplete(entry.parentId, entry.fsKind);
    if (!ChainComplete)
        return; // the final phase marks it once the chain is linked
    HeldBackChain.clear();
    CollectHeldBackChain(entry.parentId, entry.fsKind);
    // Root side first, so that a folder's parent is offered to the tree before the folder itself.
    std::reverse(HeldBackChain.begin(), HeldBackChain.end());
    for (const NtfsFolderQueueNode &link : HeldBackChain) {
        EnsureRootFolderItem(*this);
        NtfsFolderNode *n = HeldBackNode(link.record, link.fsKind);
        // If adding fails, the node keeps the holdsSelected mark from the collecting step with
        // inTree still 0, so CreateDirectoryTree does not filter it out and can try again.
        if (n && !n->inTree && AddFolderNodeEntry(n)) {
            n->holdsSelected = 1;
            n->inTree = 1;
        }
    }
    HeldBackChain.clear();
}

// Lists the other records that the attribute list (type 0x20) names as holders of a $FILE_NAME
// (type 0x30), each once and in list order. The result is empty when the fixup fails, there is no
// list, or an attribute on the way is malformed. Only the first attribute list is read.
std::vector<quint32> NTFileSys::FileNameRecords(quint8 *record, quint32 self)
{
    std::vector<quint32> out;
    if (!ApplyRecordFixup(record))
        return out;
    const quint32 bound = RecordBound();
    quint32 at = ReadLittleEndian16(record + 0x14);
    for (int i = 0; i < 30 && at + 24 <= bound; ++i) {
        const quint32 type = ReadLittleEndian32(record + at);
        const quint32 length = ReadLittleEndian32(record + at + 4);
        // The loop condition keeps at below bound, so bound - at cannot wrap. A length under 24
        // could stall the walk, and one beyond the bound would lead it out of the record.
        if (type == 0xFFFFFFFFu || length < 24 || length > bound - at)
            return out;
        if (type != 0x20) {
            at += length;
            continue;
        }
        QByteArray list;
        if (record[at + 8] == 0) {
            const quint32 valueLength = ReadLittleEndian32(record + at + 16);
            const quint16 valueOffset = ReadLittleEndian16(record + at + 20);
            // The offset is tested first; only then is length - valueOffset free of unsigned
            // wraparound.
            if (valueOffset > length || valueLength > length - valueOffset)
                return out;
            list = QByteArray(reinterpret_cast<const char *>(record + at + valueOffset), int(valueLength));
        } else if (length >= 0x40) {
            // The size comes from the disk, so it is capped at 256 KiB before it decides how much
            // is read and held in memory.
            const quint64 real = qMin<quint64>(ReadLittleEndian64(record + at + 0x30), 256u * 1024u);
            quint64 covered = 0;
            const std::vector<RunRecord> runs
                = DecodeRunListNodes(record, quint16(at + ReadLittleEndian16(record + at + 0x20)), &covered);
            const quint32 sectorBytes = qMax(SectorUnits, 1u) * 512u;
            quint64 cluster = 0;
            for (size_t r = 0; r < runs.size() && quint64(list.size()) < real; ++r) {
                const RunRecord &run = runs[r];
                if (run.offsetSize == 0)
                    break;
                const int bits = run.offsetSize * 8;
                qint64 delta = qint64(run.offsetField);
                // Run offsets after the first are signed differences stored in as few bytes as
                // fit, so the top bit has to be extended. A one-byte 0xF0 becomes -16, which takes
                // cluster 1000 to 984. At 64 bits nothing is left to extend, and the shift would
                // be undefined.
                if (r > 0 && bits < 64 && ((run.offsetField >> (bits - 1)) & 1))
                    delta = qint64(quint64(run.offsetField) | (~quint64(0) << bits));
                cluster = r == 0 ? run.offsetField : quint64(qint64(cluster) + delta);
                // Reads no more of a run than the list still needs, rounded up to whole sectors.
                // For 700 bytes wanted with 512-byte sectors and a 4096-byte run, the minimum is
                // 700 + 512 = 1212, which becomes 1536; the truncation after the loop leaves 700.
                const quint64 bytes = qMin<quint64>(quint64(run.length) * SectorsPerCluster * sectorBytes,
                                                    real - quint64(list.size()) + sectorBytes);
                QByteArray piece(int((bytes + sectorBytes - 1) / sectorBytes * sectorBytes), 0);
                ReadVolumeSectors(ClusterToSector(cluster), piece.data(), quint32(piece.size()));
                list += piece;
            }
            list.truncate(int(qMin<quint64>(real, quint64(list.size()))));
        }
        const auto *bytes = reinterpret_cast<const quint8 *>(list.constData());
        for (quint32 e = 0; e + 24 <= quint32(list.size());) {
            const quint16 entryLength = ReadLittleEndian16(bytes + e + 4);
            // Entries advance by their own length, so a zero or tiny one has to end the loop or it
            // would not move on.
            if (entryLength < 24)
                break;
            const quint32 ref = ReadLittleEndian32(bytes + e + 16);
            if (ReadLittleEndian32(bytes + e) == 0x30 && ref != self
                && std::find(out.begin(), out.end(), ref) == out.end())
                out.push_back(ref);
            e += entryLength;
        }
        return out;
    }
    return out;
}

void NTFileSys::FreeMftRecordTable()
{
    MftRecordTable.Free();
    // A limit of 0 also switches off further keeping: after a failed append, the keep function in
    // ScanMftRecords finds size() >= 0 true and returns, so the table cannot start again with a
    // gap.
    MftRecordTableLimit = 0;
    MftRecordTableSource = {};
}

// True only if the walk reaches the end marker, met a $FILE_NAME, and passed no attribute list,
// $DATA or index attribute. A list (0x20) rules it out because the data may lie in another record;
// 0x90 and 0xA0 belong to folders. A record cut off without its end marker gives false.
bool NTFileSys::EndsWithoutData(quint8 *record)
{
    // Extension records (base reference at 0x20 set) carry another
    // record's attributes, never a file of their own.
    if (!ApplyRecordFixup(record) || ReadLittleEndian64(record + 0x20) != 0)
        return false;
    const quint32 bound = RecordBound();
    bool named = false;
    quint32 at = ReadLittleEndian16(record + 0x14);
    for (int i = 0; i < 64 && at + 8 <= bound; ++i) {
        const quint32 type = ReadLittleEndian32(record + at);
        if (type == 0xFFFFFFFFu)
            return named;
        const quint32 length = ReadLittleEndian32(record + at + 4);
        if (length < 24 || length > bound - at || type == 0x20 || type == 0x80 || type == 0x90 || type == 0xA0)
            return false;
        named = named || type == 0x30;
        at += length;
    }
    return false;
}

void NTFileSys::ScanMftRecords()
{
    if (!MftRunCount && !LoadMftRunList())
        return;
    const quint32 sectorBytes = qMax(SectorUnits, 1u) * 512u;
    const quint32 recordBytes = MftRecordBytes ? MftRecordBytes : 1024u;
    // MftRunCovered counts sectors: 2000 sectors of 512 bytes with 1024-byte records make 1000
    // records.
    const quint64 recordCount = MftRunCovered * sectorBytes / recordBytes;
    emit SetMaxProgressValue((unsigned long)recordCount);
    // Freeing also clears the source and the limit, so it has to come before they are filled in.
    FreeMftRecordTable();
    MftRecordTableSource.drive = DriveNumber;
    MftRecordTableSource.partitionStart = PartitionFirstSector;
    MftRecordTableSource.volumeSectors = VolumeSectors;
    MftRecordTableSource.path = SourcePathText();
    MftRecordTableLimit = size_t(recordCount) + 80;
    // What a later deep scan of this volume takes instead of reading the $MFT again.
    auto keep = [&](quint64 sector, quint32 at, const MftRecordFacts &f, bool file, quint64 size, quint8 flags,
                    const char16_t *name) {
        if (MftRecordTable.size() >= MftRecordTableLimit)
            return;
        MftRecordEntry t;
        t.sector = sector;
        t.slotOffset = quint16(at);
        t.parent = f.parent;
        t.record = f.number;
        t.isFile = file ? 1 : 0;
        t.modifiedLow = f.modifiedLow;
        t.modifiedHigh = f.modifiedHigh;
        t.createdLow = f.createdLow;
        t.createdHigh = f.createdHigh;
        t.size = size;
        t.flags = flags;
        t.system = f.system;
        t.dataAttributeOffset = DataAttributeOffset;
        t.runListOffset = DataRunListOffset;
        // A table with a gap would list less than the $MFT: without memory
        // for the rest, the deep scan reads the $MFT again.
        if (!MftRecordTable.Append(t, std::u16string_view(name ? name : u"", size_t(GetNameLength(name)))))
            FreeMftRecordTable();
    };

    std::vector<quint8> extension;
    WalkMftRuns(
        QStringLiteral("Processing METADATA %1 of %2"), recordCount, [&](quint8 *rec, quint64 sector, quint32 at) {
            MftRecordFacts f;
            if (!ReadRecordFacts(rec, f, extension))
                return;
            // No parent, or a parent among the volume's own records: not a
            // user's file.
            if (f.parent == 0 || HasMetafileParent(f))
                return;
            if (f.IsFolder() && f.number >= 15) {
                // A second record with the same number is ignored; the folder node met first
                // stands.
                if (FindFolderNode(f.number, FsNtfs))
                    return;
                if (NtfsFolderNode *node = NewRecordFolderNode(rec, f, f.number)) {
                    keep(sector, at, f, false, 0, node->flags, node->name);
                    LinkFolderNode(node);
                }
                return;
            }
            // Folder records below 15 also get this far, and the root's own record 5 is dropped
            // here. Numbers 0 to 2 pass on and are sorted out by name further down.
            if (f.number >= 3 && f.number <= 14)
                return;
            FoundEntry e{};
            char16_t *name = nullptr;
            quint8 kind = 0;
            if (ReadRecordFileEntry(rec, f, f.number, e, &name, &kind) != RecordEntry::Listed)
                return;
            e.location = f.number;
            e.recordSlot = quint8(at / 1024u);
            // Kept before AddFoundFile, which may reject the file by category or change its parent
            // and size. The table thus holds the file as its record gave it, whatever filter this
            // scan ran with.
            keep(sector, at, f, true, e.size, e.entryFlags, name);
            // A deleted file whose data reads empty: the journal pass may
            // find its runs again.
            if ((e.entryFlags & kEntryDeleted) && e.size == 0)
                AddEmptyDeletedFile(f.number, f.number, sector, kind);
            if (!(f.number <= 2 && IsSystemFileName(f.number, f.parent, name))) {
                // The pointer leads into the buffer that WalkMftRuns refills for the next record,
                // so it is valid only during this call and is cleared straight after it.
                m_recordInHand = {rec, sector, at, f.number};
                AddFoundFile(e, name);
                m_recordInHand = {};
            }
            delete[] name;
        });
    // A stopped walk covers only part of the $MFT, and a later deep scan must not take such a
    // table for the whole.
    if (gApp.ScanStopRequested)
        FreeMftRecordTable();
    BeginPhase(tr("Phase 2 of 2"), 2);
    if (gApp.LowMemoryStop) {
        FreeFolderNodes();
        ResetRecordLists();
        return;
    }
    FinishScan(false);
}

void NTFileSys::FinishScan(bool deep)
{
    // The $LogFile journal pass gives deleted files their sizes back.
    RecoverSizesFromLogFile();
    if (gApp.ScanStopRequested)
        gApp.ScanInterrupted = 1;
    // The rest of the final phase always runs on what was found.
    gApp.ScanStopRequested = 0;
    // Folders of a former FAT volume that the cluster search met.
    if (FatFolderHead) {
        SearchFatRemnants();
        FreeFatFolders();
        // A stop there ends the pass; the tree is still built.
        if (gApp.ScanStopRequested)
            gApp.ScanInterrupted = 1;
        gApp.ScanStopRequested = 0;
    }
    if (deep)
        BeginPhase(tr("Phase 5 of 5"), 2);
    const bool filter = CategoryFilterOn();

    // Late linking of folder nodes whose parent came after them: the
    // earliest node entered under the parent key gives the parent's record.
    auto earliestParent = [this](quint32 key) -> NtfsFolderNode * {
        // Entries with equal keys come newest first, so the walk runs to the end and the last
        // match is the earliest node. FindFolderNode, by contrast, returns at its first match.
        NtfsFolderNode *found = nullptr;
        for (auto it = AllFolders.constFind(key); it != AllFolders.constEnd() && it.key() == key; ++it) {
            if (it.value()->fsKind != FsFat)
                found = it.value();
        }
        return found;
    };
    for (NtfsFolderNode *n = FolderHead; n; n = n->next) {
        if (WaitWhilePausedOrStopped())
            break;
        if (n->linked)
            continue;
        if (n->fsKind != FsFat && !(n->flags & 0x04)) {
            if (NtfsFolderNode *p = earliestParent(n->parent))
                n->parent = p->record;
            else if (DeepIds && n->parent > 1 && n->parent != kRootRecord)
                n->parent = MissingParentId(n->parent);
        }
        // Also set when no parent was found. Such a node is filed under a parent number the walk
        // from the root does not reach, and it is left to the lost-folder steps.
        n->linked = 1;
        LinkedByParent.insert(n->parent, n);
        LinkedByRecord.insert(n->record, n);
        if (filter)
            HeldBack.insert(n->record, n);
    }
    // Late linking of files.
    MissingParents.clear();
    SelectedParents.clear();
    {
        // The block ends the lock before CreateDirectoryTree runs, since AddFolderNodeEntry takes
        // the same mutex.
        QMutexLocker lock(&gApp.FoundModelMutex);
        for (auto it = gApp.FoundIdIndex.constBegin(); it != gApp.FoundIdIndex.constEnd(); ++it) {
            FoundEntry *e = it.value();
            if (IsFolderEntry(*e))
                continue;
            if (!e->parentAttached && !(e->fsKind == FsNtfs && e->parentId == 0)) {
                if (e->fsKind != FsFat && !(e->entryFlags & kEntryRemnantOrSignature)) {
                    if (NtfsFolderNode *p = earliestParent(e->parentId))
                        e->parentId = p->record;
                    else if (DeepIds && e->fsKind == FsNtfs && e->parentId > 1 && e->parentId != kRootRecord)
                        e->parentId = MissingParentId(e->parentId);
                }
                e->parentAttached = 1;
                MissingParents.push_back({e->parentId, e->fsKind});
                gApp.FoundParentIndex.insert(e->id, e->parentId);
                gApp.FoundChildrenIndex.insert(e->parentId, e);
            }
            // A listed file whose folder chain did not reach the root when it
            // was found is marked now, whether it was linked early or late.
            if (e->selectionView == 1) {
                SelectedParents.insert(e->parentId, e->parentId);
                e->selectionView = 0;
            }
        }
    }
    if (filter) {
        // Has to follow the folder loop, which completes HeldBack, and precede
        // CreateDirectoryTree, which skips folders without the mark.
        for (auto it = SelectedParents.constBegin(); it != SelectedParents.constEnd(); ++it)
            MarkHeldBackChain(it.key());
    }
    CreateDirectoryTree();
    LostFoldersCreated = 0;
    // Stopped is set when CreateDirectoryTree runs low on memory; the lost-folder steps would only
    // add more entries.
    if (!gApp.ScanStopRequested && !Stopped) {
        CreateLostFolderChildren();
        if (!gApp.ScanStopRequested)
            CreateLostFolders();
        // Files found only in the root folder: no folder made the root's
        // folder-tree item, and the folder tree would stay empty.
        if (!gApp.ScanStopRequested && gApp.FoundFileCount && !gApp.RootFolderItemCreated)
            EnsureRootFolderItem(*this);
    }
    TreeVisited.clear();
    MissingParents.clear();
    SelectedParents.clear();
    ResetRecordLists();
}

bool NTFileSys::IsQueuedInTree(quint32 record, quint8 fsKind) const
{
    for (auto it = TreeVisited.constFind(record); it != TreeVisited.constEnd() && it.key() == record; ++it) {
        if (it.value() == fsKind)
            return true;
    }
    return false;
}

void NTFileSys::CreateDirectoryTree()
{
    // Breadth first from the root, so that every parent is in the model
    // before its children.
    std::deque<NtfsFolderQueueNode> queue;
    TreeVisited.clear();
    queue.push_back({kRootRecord, FsNtfs});
    TreeVisited.insert(kRootRecord, FsNtfs);
    emit ProcessInfo(tr("Creating directory tree..."));
    // The tree's own progress (folders placed of the linked ones) while no
    // raw file search owns the phase's maximum.
    const bool reportFolders = RawFileCount == 0;
    if (reportFolders) {
        emit SetMaxProgressValue((unsigned long)LinkedByParent.size());
        // Without its own maximum the tree leaves the counter as it stands and counts on from
        // there.
        gApp.EntriesFoundCount = 0;
    }
    const bool filter = CategoryFilterOn();
    while (!queue.empty()) {
        if (WaitWhilePausedOrStopped())
            return;
        const NtfsFolderQueueNode parent = queue.front();
        queue.pop_front();
        QList<NtfsFolderNode *> children = LinkedByParent.values(parent.record);
        for (int i = children.size() - 1; i >= 0; --i) { // oldest first
            if (WaitWhilePausedOrStopped())
                return;
            NtfsFolderNode *n = children.at(i);
            if (filter && !n->holdsSelected) {
                // Files directly in the root may be listed while the filter withholds the folders.
                // The root item is then made here, and the count of 1 keeps this from repeating.
                if (gApp.FoundFileCount && gApp.FoundFolderCount == 0) {
                    gApp.FoundFolderCount = 1;
                    EnsureRootFolderItem(*this);
                }
                continue;
            }
            // A folder reached a second time, as in a parent loop, is not queued again; this is
            // what lets the walk end.
            if (IsQueuedInTree(n->record, n->fsKind))
                continue;
            // A node added during the scan is not added twice, but it is still queued below so
            // that its children are reached.
            if (!n->inTree) {
                // Memory is checked when the count is 0, 64, 128 and so on; progress is reported
                // at the same points except at 0.
                if ((gApp.EntriesFoundCount & 63u) == 0) {
                    if (reportFolders && gApp.EntriesFoundCount)
                        emit SetProgressValue((unsigned long)gApp.EntriesFoundCount);
                    CheckLowMemory();
                    if (gApp.LowMemoryStop) {
                        Stopped = 1;
                        return;
                    }
                }
                ++gApp.EntriesFoundCount;
                // A folder that could not be added is not queued either, so its children are not
                // placed under a missing parent.
                if (!AddFolderNodeEntry(n))
                    continue;
                n->inTree = 1;
            }
            queue.push_back({n->record, n->fsKind});
            TreeVisited.insert(n->record, n->fsKind);
        }
    }
    if (reportFolders)
        emit SetProgressValue((unsigned long)gApp.EntriesFoundCount);
}

void NTFileSys::FreeFolderNodes()
{
    // The chain owns the nodes, and the folder maps hold plain pointers to them. They must be
    // cleared along with it, or later lookups would reach freed nodes.
    FreeNamedChain(FolderHead, FolderTail);
    AllFolders.clear();
    LinkedByParent.clear();
    LinkedByRecord.clear();
    HeldBack.clear();
    HeldBackChain.clear();
    RawTypeFolders.clear();
    RawTypeOpenSuffix.clear();
    RawFolderNodes.clear();
}
