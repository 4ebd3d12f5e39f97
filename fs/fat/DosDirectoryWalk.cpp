// Directory walkers of the FAT reader: entry validation, the common entry
// step, the walks of the fixed and FAT32 root, of a folder's chain, of
// single clusters, of the lost-partition cluster list and of broken
// directory fragments, the marking of used clusters and the folder lookups.
//
// Nesting is kept on an explicit stack of walk frames, in the order a
// depth-first recursion would visit the folders, so a crafted tree of any
// depth cannot exhaust the thread's stack. Every buffer is zeroed before its
// read and a failed read is not parsed. A folder is walked once: its record
// is in place before its walk begins, so an entry that points back to it
// (through a chain or a sub-folder of itself) finds the record.
#include "fs/fat/DosPartition.h"

#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "fs/common/SectorTests.h"
#include "model/FoundEntry.h"
#include "model/FoundModel.h"
#include "platform/FolderLocation.h"

#include <QDir>

#include <string>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr quint32 kEntryBytes = 32;
// Size of the name buffers handed to DecodeDirectoryEntry, which writes up to 259 units and a
// terminator. It must not fall below the limit the decoder assumes.
constexpr int kNameUnits = 260;
// 20 MiB. From this size on, MarkFileClusters reports that it is busy with a large file.
constexpr quint64 kLargeFileBytes = 20971520;
// Folders open at once in one walk; deeper entries are not followed.
constexpr size_t kMaxWalkDepth = 4096;
// FindLocationFolderChain tries a cluster again when it does not read as a folder start, so this
// cap is what ends such a climb.
constexpr int kMaxLocationReads = 255;
// Parent id given to folders that hang directly under the root.
constexpr quint32 kFatRootId = 1;

// Compares the whole 8-byte name field, a dot or two padded with spaces. That is stricter than
// StartsWithDots, which looks at single bytes.
bool IsDotName(const quint8 *e, bool twoDots)
{
    static const char one[] = ".       ";
    static const char two[] = "..      ";
    return std::memcmp(e, twoDots ? two : one, 8) == 0;
}

// Counts at most 260 units, so a buffer without a terminator is not overrun. A null name has
// length 0.
int NameLength(const char16_t *name)
{
    int n = 0;
    while (name && n < kNameUnits && name[n])
        ++n;
    return n;
}

} // namespace

// One open folder of a walk.
struct CDosPartition::WalkFrame
{
    quint32 folderId = 0;
    std::vector<quint32> clusters; // chain frames; empty: a given buffer
    // Index into `clusters` of the cluster now in `buffer`, or of the next one to load while
    // needRead is set.
    size_t clusterIndex = 0;
    std::vector<quint8> buffer;
    quint32 begin = 0;             // first entry byte of the buffer to parse
    // Next entry to parse. StepEntries moves it past a folder's entry before the descent, so the
    // parent goes on behind that entry once the child is done.
    quint32 position = 0;
    // Tells RunWalk to load clusters[clusterIndex] before parsing. Frames that start from a given
    // buffer set it to false.
    bool needRead = true;
    bool once = false;             // the first-cluster variant of the step
    // True waits at each entry while the scan is paused; false only looks at the stop flag.
    bool pausePerEntry = true;
    // Each entry's record starts as a copy of this one and so inherits the parent id and the
    // deleted flag.
    FoundEntry tmpl{};
    // Lets the decoder fetch long-name parts left at the end of the cluster before; 0 means there
    // is none.
    qint32 previousCluster = 0;
    // Handed to the decoder as the hint for a deleted entry's lost high cluster word.
    quint32 currentCluster = 0;
    // gApp.FoundEntryCount before the first cluster was parsed. An unchanged count afterwards ends
    // the chain there.
    quint32 countAtFirst = 0;
    bool ended = false;            // an end-of-directory entry was met
};

// --- Validation ------------------------------------------------------------------------------

quint64 CDosPartition::DataAreaSectors() const
{
    // Computed in signed 64 bits so that large FAT sizes do not wrap. Metadata as large as the
    // volume, or larger, gives a data area of 0 instead of a huge unsigned number.
    const qint64 meta = qint64(ReservedSectors) + qint64(FatCount) * FatSize + RootDirSectors;
    return VolumeSectorCount > meta ? quint64(VolumeSectorCount - meta) : 0;
}

quint32 CDosPartition::ClusterBytes() const
{
    return quint32(SectorsPerCluster) * SectorBytes();
}

// Tells whether a cluster begins like a sub-folder, with "." as its first entry and a dot at the
// start of the second. It reads one sector from the volume, and a failed read counts as no.
bool CDosPartition::StartsWithDots(quint32 cluster)
{
    // A ClusterLimit of 0 means the limit is not known, and then only the lower bound is tested.
    if (cluster < 2 || (ClusterLimit && cluster >= ClusterLimit) || SectorsPerCluster == 0)
        return false;
    std::vector<quint8> sector(SectorBytes(), 0);
    if (!ReadClusterSectors(cluster, 0, sector.data(), 1))
        return false;
    return sector[0] == '.' && sector[32] == '.';
}

// Gives 0 for bytes that are no directory entry, 1 for a plausible file or folder with a start
// cluster, and 2 for an entry that is acceptable but proves little: a long-name part, a volume
// label or an entry without a start cluster. Callers looking for evidence of a directory need a 1;
// callers that merely filter refuse only 0.
int CDosPartition::ValidateEntryCommon(const quint8 *e, quint32 limit, bool fat32DeletedException)
{
    if (!e)
        return 0;
    const quint8 attr = e[11];
    // Must come before the other tests: a long-name part holds name text where they expect the
    // cluster, the size and the date.
    if (attr == 0x0F)
        return 2;
    if (attr > 0x3F)
        return 0;
    // A cluster equal to `limit` still passes here; the decoder applies its own range test
    // afterwards.
    const quint32 cluster = FatEntryCluster(e);
    if (cluster > limit)
        return 0;
    // Dividing rounds down and avoids an overflow. With 512-byte sectors and a data area of 8
    // sectors, 4607 bytes give 8 and pass, while 4608 give 9 and are refused.
    const quint32 size = ReadLittleEndian32(e + 28);
    if (size / SectorBytes() > DataAreaSectors())
        return 0;
    // Bits 0-4 hold the day and bits 5-8 the month: 0x5A21 is day 1 of month 1. Day 0, month 0 and
    // months 13 to 15 cannot come from a real write.
    const quint16 date = ReadLittleEndian16(e + 24);
    const int month = (date >> 5) & 0x0F;
    if (date == 0 || (date & 0x1F) == 0 || month < 1 || month > 12)
        return 0;
    // Below 8 none of the label, folder and archive bits is set, and this check does not accept
    // such an entry.
    if (attr < 8)
        return 0;
    if (attr & 0x20) {
        // Characters that a short name may not hold. The extra test of e[i] is needed because
        // strchr also finds the terminator, so a zero byte would count as forbidden.
        for (int i = 0; i < 8; ++i)
            if (std::strchr("\"*/:<>?\\|", e[i]) && e[i])
                return 0;
    } else if (attr & 0x10) {
        // A folder must point to a cluster that starts with dot entries. A deleted FAT32 entry may
        // have lost its high cluster word, so its stored cluster can be the wrong one; the
        // exception lets it through for the decoder to repair.
        if (!StartsWithDots(cluster) && !(fat32DeletedException && e[0] == 0xE5 && FatKind == FatKind32))
            return 0;
    }
    // Both words count here: high word 0 with low word 0 or 1 is no data cluster, but high word 1
    // with low word 0 is cluster 65536 and valid.
    if ((ReadLittleEndian16(e + 26) < 2 && ReadLittleEndian16(e + 20) == 0) || (attr & 0x08))
        return 2;
    return 1;
}

// The lenient check: a deleted folder entry on FAT32 passes even when its stored cluster shows no
// dot entries.
int CDosPartition::ValidateDirectoryEntry(const quint8 *entry, quint32 limit, quint32 *out)
{
    if (out)
        *out = 0;
    return ValidateEntryCommon(entry, limit, true);
}

// The strict check: a folder entry needs dot entries at its stored cluster, deleted or not. A
// plausible file entry is judged as in ValidateDirectoryEntry.
int CDosPartition::CheckDirectoryEntry(const quint8 *entry, quint32 limit)
{
    return ValidateEntryCommon(entry, limit, false);
}

// --- Lookups and indexing ---------------------------------------------------------------------

quint32 CDosPartition::FindFolderIdByCluster(quint32 cluster, quint8 sourceKind) const
{
    // Several records may share a cluster, so each one under the key is compared by source kind.
    // The result 0 means that no such folder is recorded.
    const auto range = FoldersByCluster.equal_range(cluster);
    for (auto it = range.first; it != range.second; ++it)
        if (it.value() && it.value()->sourceKind == sourceKind)
            return it.value()->id;
    return 0;
}

bool CDosPartition::IsPendingFolderCluster(quint32 cluster) const
{
    return PendingFolderByCluster.value(cluster, 0) != 0;
}

// Drops the waiting record of a folder that has meanwhile been indexed through a live entry. The
// pending list owns its records, so both the name and the record are freed here; false means none
// was waiting.
bool CDosPartition::RemovePendingFolder(quint32 cluster)
{
    FatFolderRecord *prev = nullptr;
    for (FatFolderRecord *r = PendingFolderList; r; prev = r, r = r->next) {
        if (r->firstCluster != cluster)
            continue;
        (prev ? prev->next : PendingFolderList) = r->next;
        // Without this step back, the next IndexPendingFolder would link its record to freed
        // memory.
        if (PendingFolderListTail == r)
            PendingFolderListTail = prev;
        delete[] r->name;
        delete r;
        PendingFolderByCluster.remove(cluster);
        return true;
    }
    return false;
}

// Gives an already recorded folder the times and the name of a directory entry; its id, parent and
// cluster stay as they are. Only the first record of the matching source kind is changed, and
// nothing happens when there is none. The caller must have set entry.fsKind.
void CDosPartition::UpdateFolderFromEntry(const FoundEntry &entry, const char16_t *name)
{
    const auto range = FoldersByCluster.equal_range(quint32(entry.location));
    for (auto it = range.first; it != range.second; ++it) {
        FatFolderRecord *r = it.value();
        if (!r || r->sourceKind != entry.fsKind)
            continue;
        r->createDate = entry.createdTimeHigh;
        r->createTime = entry.createdTimeLow;
        r->modifyDate = entry.modifiedTimeHigh;
        r->modifyTime = entry.modifiedTimeLow;
        // The name is cut to kMaxEntryNameUnits here, unlike in NewFolderRecord, which keeps the
        // full length.
        const int n = std::min(NameLength(name), int(kMaxEntryNameUnits));
        auto *copy = new char16_t[size_t(n) + 1];
        std::copy(name, name + n, copy);
        copy[n] = 0;
        // The record owns its name array, so the old one is freed once the copy is complete.
        delete[] r->name;
        r->name = copy;
        r->nameBytes = quint32(n) * 2;
        return;
    }
}

// The caller owns the record until IndexFolderRecord or IndexPendingFolder links it into a list.
// `entry` is null for folders found by their own cluster rather than by an entry; their time
// fields are then not filled in.
FatFolderRecord *CDosPartition::NewFolderRecord(quint32 id, quint32 parentId, quint32 cluster, quint8 flags,
                                                const char16_t *name, const FoundEntry *entry)
{
    auto *r = new FatFolderRecord();
    r->id = id;
    r->parentId = parentId;
    r->firstCluster = cluster;
    r->sourceKind = FatSourceEntry;
    r->flags = flags;
    if (entry) {
        r->createDate = entry->createdTimeHigh;
        r->createTime = entry->createdTimeLow;
        r->modifyDate = entry->modifiedTimeHigh;
        r->modifyTime = entry->modifiedTimeLow;
    }
    const int n = NameLength(name);
    r->name = new char16_t[size_t(n) + 1];
    std::copy(name, name + n, r->name);
    r->name[n] = 0;
    // Bytes without the terminator: a name of 4 units gives 8.
    r->nameBytes = quint32(n) * 2;
    return r;
}

// Uses the id the decoder gave the entry and keeps only the deleted bit of its flags.
FatFolderRecord *CDosPartition::NewFolderRecord(const FoundEntry &entry, const char16_t *name)
{
    return NewFolderRecord(entry.id, entry.parentId, quint32(entry.location), entry.entryFlags & kEntryDeleted,
                           name, &entry);
}

// Makes a folder known to the lookups by parent, id and cluster. These three fields are map keys
// and must be final before the call. Callers that walk the folder index it first, so that the walk
// can recognise it.
void CDosPartition::IndexFolderRecord(FatFolderRecord *r)
{
    (FolderList ? FolderListTail->next : FolderList) = r;
    FolderListTail = r;
    FoldersByParent.insert(r->parentId, r);
    FolderById.insert(r->id, r);
    r->Indexed = 1;
    // While a category filter is active, the folder waits in DeferredFolders instead of going to
    // the model.
    if (!CategoryFilterActive(gApp.ScanCategoryFlags)) {
        if (AddFolderToModel(r))
            r->AddedToModel = 1;
    } else {
        DeferredFolders.insert(r->id, r);
    }
    // FindFolderIdByCluster relies on this entry to keep a folder from being recorded and walked
    // twice.
    FoldersByCluster.insert(r->firstCluster, r);
}

// Parks a folder without walking it. It stays out of FoldersByCluster, so a live entry for the
// same cluster can still be indexed and walked. Callers test IsPendingFolderCluster first, which
// keeps one waiting record per cluster.
void CDosPartition::IndexPendingFolder(FatFolderRecord *r)
{
    (PendingFolderList ? PendingFolderListTail->next : PendingFolderList) = r;
    PendingFolderListTail = r;
    PendingFolderByCluster.insert(r->firstCluster, r->id);
}

// Files an entry unless one with the same parent, start cluster and name was filed before, since
// overlapping walks can meet an entry repeatedly. False means a duplicate.
bool CDosPartition::FileOnce(FoundEntry &t, const char16_t *name)
{
    const int units = NameLength(name);
    // Names over the limit are remembered in full as text of the form parent/location/name, not
    // compared with the filed entry's name as shorter ones are.
    if (units > kMaxEntryNameUnits) {
        const QString key = QStringLiteral("%1/%2/").arg(t.parentId).arg(t.location) + QString::fromUtf16(name, units);
        if (FiledLongNameKeys.contains(key))
            return false;
        FiledLongNameKeys.insert(key);
        AddFoundFile(t, name);
        return true;
    }
    const quint32 parentId = t.parentId;
    const quint64 location = t.location;
    // Only a hash: the product may wrap, and different pairs can share a key. The loop therefore
    // compares the real parent and location again.
    const quint64 key = (location * 0x9E3779B97F4A7C15ULL) ^ parentId;
    for (auto it = FiledFiles.constFind(key); it != FiledFiles.cend() && it.key() == key; ++it) {
        const FiledFile &f = it.value();
        if (f.parentId != parentId || f.location != location)
            continue;
        // A nameless file matches only another nameless one. For names, equal units are not
        // enough: "ab" agrees with the first two units of "abc", and the test for the terminator
        // tells them apart.
        if (units == 0 ? f.nameless
                       : !f.nameless && f.entry && f.entry->name
                             && std::char_traits<char16_t>::compare(f.entry->name, name, size_t(units)) == 0
                             && f.entry->name[units] == 0)
            return false;
    }
    FoundEntry *filed = AddFoundFile(t, name);
    // A file the category or the model refused is refused again when met again.
    if (filed || units == 0)
        FiledFiles.insert(key, {parentId, units == 0, location, filed});
    // True says that no filed duplicate was found, even when AddFoundFile returned null.
    return true;
}

// --- Used clusters ------------------------------------------------------------------------------

bool CDosPartition::FatEntryOf(quint32 cluster, quint32 *value) const
{
    // Looks up a cluster's FAT entry in the loaded FAT. False means there is no FAT in memory or
    // the entry lies beyond its end; `value` is then left alone.
    if (!FatImage)
        return false;
    const quint64 bytes = FatBytes();
    switch (FatKind) {
    case FatKind12: {
        // Entries of 12 bits take one and a half bytes. Cluster 5 gives offset 7, and being odd it
        // uses the upper 12 bits of the word there; cluster 4 gives offset 6 and uses the lower
        // 12.
        const quint64 at = quint64(cluster) * 3 / 2;
        if (at + 2 > bytes)
            return false;
        const quint16 v = ReadLittleEndian16(FatImage + at);
        *value = (cluster & 1) ? (v >> 4) : (v & 0x0FFF);
        return true;
    }
    case FatKind16:
        if (quint64(cluster) * 2 + 2 > bytes)
            return false;
        *value = ReadLittleEndian16(FatImage + quint64(cluster) * 2);
        return true;
    // FAT32 entries use only their low 28 bits; the top four are reserved and must be masked off
    // before the value is compared or followed.
    default:
        if (quint64(cluster) * 4 + 4 > bytes)
            return false;
        *value = ReadLittleEndian32(FatImage + quint64(cluster) * 4) & 0x0FFFFFFF;
        return true;
    }
}

// Chain loops stop at a value equal to or above this mark and test the range of cluster numbers
// separately.
quint32 CDosPartition::FatEndMark() const
{
    return FatKind == FatKind12 ? 0xFF8 : FatKind == FatKind16 ? 0xFFF8 : 0x0FFFFFFF;
}

// The map holds one byte per cluster, indexed by cluster number. Without a map, or beyond its end,
// nothing is marked.
void CDosPartition::MarkCluster(quint32 cluster)
{
    if (UsedClusterMap && cluster < UsedClusterMapBytes)
        UsedClusterMap[cluster] = 1;
}

// Marks the clusters of a file or folder as used, which keeps SearchBrokenDirectories from
// examining them. With a null `entry` the FAT chain alone decides how far the marking goes.
void CDosPartition::MarkFileClusters(quint32 cluster, const FoundEntry *entry, bool force)
{
    if (!UsedClusterMap)
        return;
    // Emits StopProcess(1) on each way out from here on, so that the StopProcess(0) of a large
    // file is matched even after a stop or a broken chain.
    struct Done
    {
        CDosPartition *p;
        ~Done() { emit p->StopProcess(1); }
    } done{this};
    // In these cases the chain is not followed and only the given cluster is marked.
    if (force || cluster == 2 || FatGeometrySource == FatNotTrusted) {
        MarkCluster(cluster);
        return;
    }
    // No limit by size: for folders and for calls without an entry, the end of the chain stops the
    // loop.
    quint64 count = ~quint64(0);
    if (entry) {
        const bool folder = entry->attributes & kAttrFolder;
        const quint64 volumeBytes = quint64(VolumeSectorCount) * SectorBytes();
        // An empty file owns no clusters, and a size beyond the volume says nothing usable about
        // how many there are.
        if (!folder && (entry->size == 0 || entry->size > volumeBytes))
            return;
        // The decoder gives folders the size 0. Another size can arrive when StepEntries takes an
        // entry with attribute 0 for a folder.
        if (folder && entry->size != 0)
            return;
        // Deleting a file frees its FAT chain, so the entries behind the first cluster no longer
        // describe this file.
        if (entry->entryFlags & kEntryDeleted) {
            MarkCluster(cluster);
            return;
        }
        if (!folder) {
            // The lower bound of 1 avoids a division by zero. The count is rounded up: 4097 bytes
            // in clusters of 4096 need 2.
            const quint32 cb = std::max(ClusterBytes(), 1u);
            count = (entry->size + cb - 1) / cb;
            if (entry->size >= kLargeFileBytes) {
                emit StopProcess(0);
                emit ProcessInfo(tr("Updating Large File") + QLatin1Char(' ') + tr("for cluster")
                                 + QLatin1Char(' ') + QString::number(cluster));
            }
        }
    }
    const quint32 end = FatEndMark();
    quint64 marked = 0;
    for (quint32 c = cluster; marked < count;) {
        if (WaitWhilePausedOrStopped())
            return;
        // A free entry, an end mark or a number outside the map ends the chain. So does a cluster
        // already marked, which also keeps a looping chain from running forever.
        if (c < 2 || c >= end || c >= UsedClusterMapBytes || UsedClusterMap[c])
            return;
        UsedClusterMap[c] = 1;
        ++marked;
        quint32 next = 0;
        if (!FatEntryOf(c, &next))
            return;
        c = next;
    }
}

// --- Reads ----------------------------------------------------------------------------------------

bool CDosPartition::ReadWholeCluster(quint32 cluster, std::vector<quint8> &buffer)
{
    // The buffer is sized and zeroed before any test, so no bytes of an earlier cluster survive a
    // failure. A cluster size of 0 leaves it empty and fails below.
    buffer.assign(ClusterBytes(), 0);
    // A cluster outside the data area is not read, and counts as a failed read.
    if (buffer.empty() || cluster < 2 || (ClusterLimit && cluster >= ClusterLimit)) {
        CountFailedRead();
        return false;
    }
    return ReadClusterSectors(cluster, 0, buffer.data(), SectorsPerCluster);
}

// Walked directory clusters are marked only in a deep scan whose FAT can be relied on.
void CDosPartition::MarkWalkedCluster(quint32 cluster)
{
    if (DeepScanActive && FatGeometrySource != FatNotTrusted)
        MarkCluster(cluster);
}

void CDosPartition::SendProgress()
{
    ++ScanProgressCounter;
    emit SetProgressValue(ScanProgressCounter);
}

// --- The common entry step -------------------------------------------------------------------------

CDosPartition::StepResult CDosPartition::StepEntries(WalkFrame &f, WalkFrame *child)
{
    // Parses the frame's buffer from f.position on, filing files and parking deleted folders as it
    // goes. It returns when the scan stops, the directory ends, the buffer is used up or a new
    // folder is to be walked; in the last case `child` is filled in and `f` is ready to be
    // resumed.
    const quint8 *buf = f.buffer.data();
    const quint32 bytes = quint32(f.buffer.size());
    const quint8 deletedMode = f.tmpl.entryFlags & kEntryDeleted;
    char16_t name[kNameUnits];
    for (; f.position + kEntryBytes <= bytes; f.position += kEntryBytes) {
        const quint32 pos = f.position;
        if (f.pausePerEntry ? WaitWhilePausedOrStopped() : gApp.ScanStopRequested != 0)
            return StepStopped;
        // A zero first byte ends the directory, so RunWalk also skips the remaining clusters of
        // the chain.
        if (buf[pos] == 0)
            return StepEnded;
        FoundEntry rec = f.tmpl;
        rec.entryFlags = (rec.entryFlags & ~kEntryDeleted) | deletedMode;
        std::memset(name, 0, sizeof name);
        // The current cluster serves as the hint: in a folder at 0x00031234, a deleted entry with
        // low word 0x0456 is also tried at 0x00030456. A false result covers dot entries, labels
        // and long-name parts as well as damage.
        if (!DecodeDirectoryEntry(buf, bytes, pos, &rec, f.previousCluster, name, f.currentCluster, 0))
            continue;
        rec.fsKind = FsFat;
        const quint32 cluster = quint32(rec.location);
        // With no attribute bits to go by, the first sector of the cluster decides whether this is
        // a folder.
        if (buf[pos + 11] == 0)
            rec.attributes = StartsWithDots(cluster) ? kAttrFolder : kAttrFile;
        if (UsedClusterMap)
            MarkFileClusters(cluster, &rec, false);
        if (!(rec.attributes & kAttrFolder)) {
            FileOnce(rec, name);
            continue;
        }
        // A normal walk does not enter deleted folders but leaves them pending. The first-cluster
        // variant goes on and walks them at once.
        if (!f.once && (rec.entryFlags & kEntryDeleted)) {
            if (!FindFolderIdByCluster(cluster, FatSourceEntry) && !IsPendingFolderCluster(cluster))
                IndexPendingFolder(NewFolderRecord(rec, name));
            continue;
        }
        if (FindFolderIdByCluster(cluster, FatSourceEntry))
            continue;
        FatFolderRecord *r = NewFolderRecord(rec, name);
        IndexFolderRecord(r);
        RemovePendingFolder(cluster);
        // Returning skips the loop's own increment, so the position is moved by hand before the
        // descent.
        f.position += kEntryBytes;
        child->folderId = r->id;
        child->clusters = {cluster};
        child->once = f.once;
        // Only a live folder has a FAT chain worth following; otherwise the child keeps its first
        // cluster alone.
        if (!f.once && !deletedMode) {
            quint32 lengthBytes = 0;
            quint32 *chain = FollowFatChain(ClusterNumber(cluster), &lengthBytes, false, 0);
            // The chain comes as an array with its length in bytes: 12 bytes are 3 clusters. The
            // array is freed here after copying.
            if (chain && lengthBytes >= 4)
                child->clusters.assign(chain, chain + lengthBytes / 4);
            delete[] chain;
            // An empty chain, or one that starts elsewhere, is not used, and the folder falls back
            // to its first cluster.
            if (child->clusters.empty() || child->clusters.front() != cluster)
                child->clusters = {cluster};
        }
        child->tmpl = FoundEntry{};
        child->tmpl.parentId = r->id;
        // The deleted state passes down, so everything below a deleted folder is reported as
        // deleted too.
        child->tmpl.entryFlags = (f.once || deletedMode) ? kEntryDeleted : 0;
        child->pausePerEntry = !f.once;
        return StepDescend;
    }
    return StepDone;
}

// Runs the walk until the stack is empty, always working on the innermost open folder. The result
// is true when the bottom frame met its end-of-directory entry; after a stop it keeps the value
// reached so far.
bool CDosPartition::RunWalk(std::vector<WalkFrame> &stack)
{
    bool bottomEnded = false;
    while (!stack.empty()) {
        WalkFrame &f = stack.back();
        if (f.needRead) {
            if (f.ended || f.clusterIndex >= f.clusters.size()) {
                stack.pop_back();
                continue;
            }
            if (f.once ? gApp.ScanStopRequested != 0 : WaitWhilePausedOrStopped()) {
                stack.clear();
                return bottomEnded;
            }
            const quint32 cluster = f.clusters[f.clusterIndex];
            const bool read = ReadWholeCluster(cluster, f.buffer);
            if (f.clusterIndex == 0) {
                f.countAtFirst = gApp.FoundEntryCount;
                // The first cluster must read and show a dot at the start of its first or second
                // entry; otherwise the folder is dropped without parsing.
                if (!read || (f.buffer[0] != '.' && f.buffer[32] != '.')) {
                    stack.pop_back();
                    continue;
                }
            } else if ((f.clusterIndex == 1 && gApp.FoundEntryCount == f.countAtFirst)
                       || (f.clusterIndex > 1 && gApp.FoundEntryCount == 0)) {
                // The second cluster is parsed only if the count changed while the first one and
                // the folders under it were walked. Later clusters need only a count that is not
                // 0.
                stack.pop_back();
                continue;
            }
            MarkWalkedCluster(cluster);
            f.previousCluster = f.clusterIndex ? qint32(f.clusters[f.clusterIndex - 1]) : 0;
            f.currentCluster = cluster;
            f.position = 0;
            f.needRead = false;
            if (!read) { // a later cluster that does not read adds nothing
                ++f.clusterIndex;
                f.needRead = true;
                continue;
            }
        }
        WalkFrame child;
        const StepResult result = StepEntries(f, &child);
        if (result == StepStopped) {
            stack.clear();
            return bottomEnded;
        }
        if (result == StepDescend) {
            // Beyond the depth limit the child is dropped: its folder stays recorded, but its
            // contents are not read. The push may move the frames in memory, so `f` must not be
            // used after it; the loop fetches it again.
            if (stack.size() < kMaxWalkDepth)
                stack.push_back(std::move(child));
            continue;
        }
        // A frame with a given buffer has no further cluster to load, so it closes when that
        // buffer is used up.
        if (result == StepEnded || f.clusters.empty()) {
            f.ended = result == StepEnded;
            if (stack.size() == 1)
                bottomEnded = f.ended;
            stack.pop_back();
            continue;
        }
        ++f.clusterIndex;
        f.needRead = true;
    }
    return bottomEnded;
}

// Walks a buffer the caller has already read; it is copied, since the frame may outlive several
// descents. True means that no end-of-directory entry was met in it, so the directory may go on in
// the next cluster. A stopped scan can also give true.
bool CDosPartition::RunStepOnBuffer(const quint8 *buffer, quint32 bytes, FoundEntry &tmpl, qint32 previousCluster,
                                    quint32 currentCluster, bool once)
{
    std::vector<WalkFrame> stack(1);
    WalkFrame &f = stack.front();
    f.buffer.assign(buffer, buffer + bytes);
    f.needRead = false;
    f.once = once;
    f.pausePerEntry = !once;
    f.tmpl = tmpl;
    f.previousCluster = previousCluster;
    f.currentCluster = currentCluster;
    return !RunWalk(stack);
}

bool CDosPartition::ProcessDirectoryEntries(const quint8 *buffer, quint32 bytes, FoundEntry &tmpl,
                                            qint32 previousCluster, quint32 currentCluster)
{
    return RunStepOnBuffer(buffer, bytes, tmpl, previousCluster, currentCluster, false);
}

// Differs from ProcessDirectoryEntries in that deleted sub-folders are entered at once, each
// sub-folder is read from its first cluster only, and a pause is not waited for.
bool CDosPartition::ProcessDirectoryEntriesOnce(const quint8 *buffer, quint32 bytes, FoundEntry &tmpl,
                                                qint32 previousCluster, quint32 currentCluster)
{
    return RunStepOnBuffer(buffer, bytes, tmpl, previousCluster, currentCluster, true);
}

// --- Walkers ---------------------------------------------------------------------------------------

void CDosPartition::WalkDirectoryChain(quint32 folderId, quint32 firstCluster, bool singleCluster)
{
    // With `singleCluster` the FAT is not consulted and everything found is marked deleted, which
    // suits a folder whose chain has been freed.
    std::vector<WalkFrame> stack(1);
    WalkFrame &f = stack.front();
    f.folderId = folderId;
    f.clusters = {firstCluster};
    if (!singleCluster) {
        quint32 lengthBytes = 0;
        quint32 *chain = FollowFatChain(ClusterNumber(firstCluster), &lengthBytes, false, 0);
        // The chain is used only if it begins with the requested cluster; otherwise the walk keeps
        // to that one cluster.
        if (chain && lengthBytes >= 4 && chain[0] == firstCluster)
            f.clusters.assign(chain, chain + lengthBytes / 4);
        delete[] chain;
    }
    f.tmpl.parentId = folderId;
    f.tmpl.entryFlags = singleCluster ? kEntryDeleted : 0;
    RunWalk(stack);
}

void CDosPartition::WalkDirectoryFirstCluster(quint32 folderId, quint32 firstCluster)
{
    // Sub-folders inherit the `once` setting, so the whole tree below is read one cluster per
    // folder and marked deleted.
    std::vector<WalkFrame> stack(1);
    WalkFrame &f = stack.front();
    f.folderId = folderId;
    f.clusters = {firstCluster};
    f.once = true;
    f.pausePerEntry = false;
    f.tmpl.parentId = folderId;
    f.tmpl.entryFlags = kEntryDeleted;
    RunWalk(stack);
}

void CDosPartition::WalkDirectoryFromValidSector(quint32 folderId, quint32 firstCluster)
{
    // Starts the walk inside a cluster, at the first sector after sector 0 that holds directory
    // entries. Nothing is recorded when no such sector exists.
    std::vector<quint8> cluster;
    if (!ReadWholeCluster(firstCluster, cluster))
        return;
    const quint32 sb = SectorBytes();
    for (quint32 s = 1; s < SectorsPerCluster; ++s) {
        if (WaitWhilePausedOrStopped())
            return;
        int verdict = 0;
        // Entries with verdict 2 do not decide, so the search goes on to the first one that is
        // clearly good or bad. A sector holding only undecided entries is passed over.
        for (quint32 p = s * sb; p + kEntryBytes <= (s + 1) * sb; p += kEntryBytes) {
            verdict = CheckDirectoryEntry(cluster.data() + p, ClusterLimit);
            if (verdict != 2)
                break;
        }
        if (verdict != 1)
            continue;
        std::vector<WalkFrame> stack(1);
        WalkFrame &f = stack.front();
        f.folderId = folderId;
        // The frame gets the rest of the cluster: with 512-byte sectors and s = 3 it starts at
        // byte 1536. Having no cluster list, it ends with this buffer.
        f.buffer.assign(cluster.begin() + s * sb, cluster.end());
        f.needRead = false;
        f.tmpl.parentId = folderId;
        f.tmpl.entryFlags = kEntryDeleted;
        f.currentCluster = firstCluster;
        RunWalk(stack);
        return;
    }
}

// A live folder is indexed and its whole tree walked before the call returns; a deleted one is
// only parked as pending. `markInMap` also marks the folder's own chain.
void CDosPartition::RecordRootFolder(FoundEntry &rec, const char16_t *name, bool markInMap)
{
    const quint32 cluster = quint32(rec.location);
    if (!(rec.entryFlags & kEntryDeleted)) {
        // A second root entry for a folder already walked is not walked again.
        if (FindFolderIdByCluster(cluster, FatSourceEntry))
            return;
        FatFolderRecord *r = NewFolderRecord(rec, name);
        IndexFolderRecord(r);
        if (markInMap && UsedClusterMap)
            MarkFileClusters(cluster, &rec, false);
        RemovePendingFolder(cluster);
        WalkDirectoryChain(r->id, cluster, false);
    } else if (!FindFolderIdByCluster(cluster, FatSourceEntry) && !IsPendingFolderCluster(cluster)) {
        IndexPendingFolder(NewFolderRecord(rec, name));
    }
}

std::vector<quint8> CDosPartition::ReadFixedRoot()
{
    // The fixed root lies right behind the FATs: 1 reserved sector and 2 FATs of 9 sectors put it
    // at sector 19. A failed read gives an empty buffer, so the callers' loops do not run.
    std::vector<quint8> root(size_t(RootDirSectors) * SectorBytes(), 0);
    if (root.empty())
        CountFailedRead();
    else if (!ReadVolumeSectors(qint64(ReservedSectors) + qint64(FatCount) * FatSize, RootDirSectors, root.data()))
        root.clear();
    return root;
}

void CDosPartition::WalkFixedRootDirectory()
{
    const std::vector<quint8> root = ReadFixedRoot();
    char16_t name[kNameUnits];
    for (quint32 pos = 0; pos + kEntryBytes <= root.size(); pos += kEntryBytes) {
        if (WaitWhilePausedOrStopped())
            return;
        if (root[pos] == 0)
            return;
        // Only verdict 0 is refused here. Labels and long-name parts get 2 and are sorted out by
        // the decoder.
        if (ValidateDirectoryEntry(root.data() + pos, ClusterLimit) == 0)
            continue;
        FoundEntry rec{};
        std::memset(name, 0, sizeof name);
        if (!DecodeDirectoryEntry(root.data(), quint32(root.size()), pos, &rec, 0, name, 0, 0))
            continue;
        rec.fsKind = FsFat;
        if (rec.attributes & kAttrFolder)
            RecordRootFolder(rec, name, true);
        else
            FileOnce(rec, name);
    }
}

void CDosPartition::RescanFixedRootDirectory()
{
    // A second pass that refreshes the names and times of recorded folders without walking them.
    // Files go through FileOnce, so those already filed are not added again.
    const std::vector<quint8> root = ReadFixedRoot();
    char16_t name[kNameUnits];
    for (quint32 pos = 0; pos + kEntryBytes <= root.size(); pos += kEntryBytes) {
        if (root[pos] == 0)
            return;
        if (ValidateDirectoryEntry(root.data() + pos, ClusterLimit) == 0)
            continue;
        FoundEntry rec{};
        std::memset(name, 0, sizeof name);
        if (!DecodeDirectoryEntry(root.data(), quint32(root.size()), pos, &rec, 0, name, 0, 0))
            continue;
        rec.fsKind = FsFat;
        if (rec.attributes & kAttrFolder)
            UpdateFolderFromEntry(rec, name);
        else
            FileOnce(rec, name);
    }
}

std::vector<quint32> CDosPartition::RootChain(quint32 firstCluster)
{
    std::vector<quint32> list;
    // Without a reliable FAT the chain cannot be followed, so the first cluster stands alone.
    if (FatGeometrySource == FatNotTrusted) {
        list.push_back(firstCluster);
        return list;
    }
    // A chain that returns to an earlier cluster would otherwise never end.
    QSet<quint32> seen;
    const quint32 end = FatEndMark();
    for (quint32 c = firstCluster; c >= 2 && c < end && c <= ClusterLimit && !seen.contains(c);) {
        // The entry is read before the cluster is listed, so a cluster beyond the end of the FAT
        // is left out.
        quint32 next = 0;
        if (!FatEntryOf(c, &next))
            break;
        seen.insert(c);
        list.push_back(c);
        c = next;
    }
    return list;
}

void CDosPartition::WalkFat32RootDirectory(quint32 firstCluster)
{
    const std::vector<quint32> list = RootChain(firstCluster);
    // Cluster numbers start at 2: 800 data sectors at 8 per cluster are 100 clusters, numbered 2
    // to 101, which gives 102.
    const quint32 limit = quint32(std::min<quint64>(DataAreaSectors() / std::max<quint32>(SectorsPerCluster, 1) + 2,
                                                    0xFFFFFFFFu));
    std::vector<quint8> buffer;
    char16_t name[kNameUnits];
    quint32 listed = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        if (WaitWhilePausedOrStopped())
            return;
        // If the clusters so far listed nothing, the rest of the chain is not tried.
        if (i > 0 && listed == 0)
            return;
        const quint32 cluster = list[i];
        const bool read = ReadWholeCluster(cluster, buffer);
        bool stop = false;
        for (quint32 pos = 0; read && pos + kEntryBytes <= buffer.size(); pos += kEntryBytes) {
            // The root has no dot entries, so a cluster that begins with a dot belongs to some
            // other folder and ends the walk.
            if (buffer[pos] == 0 || buffer[0] == '.') {
                stop = true;
                break;
            }
            FoundEntry rec{};
            rec.parentId = kFatRootId;
            const int verdict = ValidateDirectoryEntry(buffer.data() + pos, limit);
            if (verdict != 1 && verdict != 2)
                continue;
            std::memset(name, 0, sizeof name);
            if (!DecodeDirectoryEntry(buffer.data(), quint32(buffer.size()), pos, &rec,
                                      i ? qint32(list[i - 1]) : 0, name, cluster, 0))
                continue;
            rec.fsKind = FsFat;
            // Marks the root's own chain from this cluster on, not the clusters of the entry.
            // Repeats for later entries end at once, because the first cluster is already marked.
            if (DeepScanActive && FatGeometrySource != FatNotTrusted && UsedClusterMap)
                MarkFileClusters(cluster, nullptr, false);
            ++listed;
            if (rec.attributes & kAttrFolder)
                RecordRootFolder(rec, name, false);
            else
                FileOnce(rec, name);
            // RecordRootFolder may have walked a whole tree, during which a stop can have been
            // requested.
            if (gApp.ScanStopRequested)
                return;
        }
        SendProgress();
        if (stop)
            return;
    }
}

// Takes clusters suspected of starting a folder and keeps those with proper "." and ".." entries.
// Such a cluster does not hold the folder's name, so its number is used instead.
void CDosPartition::WalkDirectoryClusterList(const std::vector<quint32> &clusters)
{
    std::vector<quint8> buffer;
    for (quint32 n : clusters) {
        const bool read = ReadWholeCluster(n, buffer);
        if (!read || buffer.size() < 64 || !IsDotName(buffer.data(), false) || !IsDotName(buffer.data() + 32, true)) {
            SendProgress();
            continue;
        }
        // The "." entry must point to the cluster it stands in; otherwise this is a copy or
        // leftover data.
        if (FatEntryCluster(buffer.data()) != n)
            continue;
        // Cluster 0 in ".." stands for the root. Such folders are walked right away, while others
        // wait as pending until their parent is known.
        const quint32 p = FatEntryCluster(buffer.data() + 32);
        // A FAT value of 0 means the cluster is free, so the folder is taken as deleted and read
        // from one cluster. The value also stays 0 when the FAT is not consulted.
        quint32 fatValue = 0;
        if (FatGeometrySource != FatNotTrusted && !FatEntryOf(n, &fatValue))
            return;
        const std::u16string text = QString::number(n).toStdU16String();
        if (!FindFolderIdByCluster(n, FatSourceEntry)) {
            if (p != 0) {
                if (!IsPendingFolderCluster(n)) {
                    FatFolderRecord *r = NewFolderRecord(quint32(NextFolderId++), p, n, kEntryDeleted, text.c_str(),
                                                         nullptr);
                    r->parentIsCluster = 1; // p is the parent's first cluster
                    IndexPendingFolder(r);
                }
            } else {
                FatFolderRecord *r = NewFolderRecord(quint32(NextFolderId++), kFatRootId, n,
                                                     fatValue == 0 ? kEntryDeleted : 0, text.c_str(), nullptr);
                IndexFolderRecord(r);
                if (UsedClusterMap)
                    MarkFileClusters(n, nullptr, false);
                WalkDirectoryChain(r->id, n, fatValue == 0);
            }
        }
        SendProgress();
    }
}

// Looks through the clusters that nothing has claimed so far for pieces of directories. It depends
// on the used-cluster map: without one, no cluster is examined.
void CDosPartition::SearchBrokenDirectories()
{
    const quint32 spc = std::max<quint32>(SectorsPerCluster, 1);
    const quint64 rangeEnd64 = DataAreaSectors() / spc + 2;
    const quint32 rangeEnd = quint32(std::min<quint64>(rangeEnd64, 0xFFFFFFFFu));
    // Keeps a batch near 8 MiB whatever the sector size: 16384 sectors of 512 bytes or 2048 of
    // 4096. At 8 sectors of 512 bytes per cluster, a batch covers 2048 clusters.
    const quint32 batchSectors = SectorUnits < 2 ? 16384 : 16384 / SectorUnits;
    const quint32 perBatch = VolumeSectorCount < 3000 ? 1 : std::max<quint32>(batchSectors / spc, 1);
    const quint32 sb = SectorBytes();
    const quint32 cb = spc * sb;
    emit SetMaxProgressValue(static_cast<unsigned long>(quint64(spc) * rangeEnd));
    // Opened once and reused for all batches. If opening fails, each read is made without a shared
    // handle.
    platform::RawDevice drive = OpenDrive(DriveNumber);
    std::vector<quint8> batch;
    for (quint32 first = 0; first < rangeEnd; first += perBatch) {
        if (WaitWhilePausedOrStopped())
            return;
        emit ProcessInfo(QStringLiteral("Reading Cluster ") + QString::number(quint64(first) * spc) + QStringLiteral(" of ")
                         + QString::number(quint64(rangeEnd) * spc));
        emit SetProgressValue(static_cast<unsigned long>(quint64(first) * spc));
        const quint32 count = std::min(perBatch, rangeEnd - first);
        bool loaded = false;
        bool readOk = false;
        for (quint32 k = 0; k < count; ++k) {
            const quint32 n = first + k;
            if (WaitWhilePausedOrStopped())
                return;
            if (!UsedClusterMap || n >= UsedClusterMapBytes || UsedClusterMap[n])
                continue;
            // The batch is read only when its first unmarked cluster turns up, so fully used
            // stretches cost no disk access.
            if (!loaded) {
                loaded = true;
                batch.assign(size_t(count) * cb, 0);
                // Clusters 0 and 1 stand before the data area: read from its start on.
                const qint64 startSector = ClusterToSector(first);
                if (startSector < 0)
                    CountFailedRead();
                else
                    readOk = ReadVolumeSectors(startSector, count * spc, batch.data(),
                                               drive.IsOpen() ? &drive : nullptr);
            }
            if (!readOk || n < 2)
                continue;
            const quint8 *c = batch.data() + size_t(k) * cb;
            if (!LooksLikeBrokenDirectory(c, cb, ClusterLimit, rangeEnd))
                continue;
            // False means the user stopped the scan, not that the cluster was refused.
            if (!FileBrokenDirectory(n, c, cb, ClusterLimit, false))
                return;
        }
    }
}

namespace {

// A short entry as every writer stores one: an upper-case 8.3 name of the
// characters short names may hold (a deleted entry's 0xE5 mark among those
// above 0x7F), padded with spaces only at the end of each part; a valid
// time; the case and creation-tenths bytes in range.
bool IsPlainShortEntry(const quint8 *e)
{
    static const char kAllowed[] = "!#$%&'()-@^_`{}~";
    // Zero is tested separately because strchr would find the terminator and accept it.
    const auto nameByte = [](quint8 b) {
        return (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b >= 0x80 || (b && std::strchr(kAllowed, b));
    };
    const auto part = [&](int from, int length, bool mayBeEmpty) {
        int used = 0;
        // The first space ends the used part, and only spaces may follow: "README  " passes, "RE
        // ADME " does not.
        while (used < length && e[from + used] != ' ')
            ++used;
        for (int i = used; i < length; ++i)
            if (e[from + i] != ' ')
                return false;
        for (int i = 0; i < used; ++i)
            if (!nameByte(e[from + i]))
                return false;
        return used > 0 || mayBeEmpty;
    };
    // The hour is in bits 11-15, the minute in 5-10 and the seconds, halved, in 0-4: 0x7BEF is
    // 15:31:30.
    const quint16 time = ReadLittleEndian16(e + 22);
    return part(0, 8, false) && part(8, 3, true) && (e[12] & ~0x18) == 0 && e[13] < 200 && (time >> 11) < 24
           && ((time >> 5) & 0x3F) < 60 && (time & 0x1F) < 30;
}

// The rest of a cluster after its end-of-directory entry, as writers leave it.
bool ZeroFrom(const quint8 *at, const quint8 *end)
{
    return std::all_of(at, end, [](quint8 b) { return b == 0; });
}

} // namespace

bool CDosPartition::LooksLikeBrokenDirectory(const quint8 *c, quint32 cb, quint32 entryLimit, quint32 rangeEnd)
{
    const quint32 sb = SectorBytes();
    // Counts convincing entries; the third one ends the search with a yes.
    int valid = 0;
    const quint8 *single = nullptr;
    for (quint32 pos = 0; pos + kEntryBytes <= cb; pos += kEntryBytes) {
        const quint8 *e = c + pos;
        // The last cluster of a folder may hold one entry before its end:
        // enough where that entry reads as a writer's short entry and the
        // cluster is zero after it, which data hardly ever is. (A folder's
        // start, "." and "..", is no such cluster.)
        if (e[0] == 0)
            return (ReadLittleEndian32(e) != 0 && valid >= 2)
                   || (valid >= 1 && !IsFatFolderStart(c) && ZeroFrom(e, c + cb)
                       && (valid >= 2 || IsPlainShortEntry(single)));
        const int verdict = ValidateDirectoryEntry(e, entryLimit);
        // Bytes that are no entry rule the cluster out, unless they stand in its last sector
        // behind at least two good entries. For 4096-byte clusters and 512-byte sectors that is
        // from byte 3584 on.
        if (verdict == 0)
            return pos >= cb - sb && valid >= 2;
        const quint32 size = ReadLittleEndian32(e + 28);
        // A file smaller than a sector, but not empty, counts neither for nor against the cluster.
        if (verdict == 1 && (size == 0 || size >= sb)) {
            const quint16 low = ReadLittleEndian16(e + 26);
            if (low == 0 || low > rangeEnd)
                return false;
            // Holds the last counted entry, which is the only one when `valid` is 1, the case in
            // which it is used above.
            single = e;
            if (++valid > 2)
                break;
        }
    }
    return valid >= 2;
}

// Creates a folder for the fragment under the root and files the fragment's entries in it. Files
// are added directly and sub-folders are parked as pending. False is returned only when the scan
// was stopped.
bool CDosPartition::FileBrokenDirectory(quint32 n, const quint8 *c, quint32 cb, quint32 entryLimit, bool markNow)
{
    const std::u16string text = (tr("Broken") + QString::number(n)).toStdU16String();
    FatFolderRecord *broken =
        NewFolderRecord(quint32(NextFolderId++), kFatRootId, n, kEntryDeleted, text.c_str(), nullptr);
    IndexFolderRecord(broken);
    if (markNow)
        MarkCluster(n);
    char16_t name[kNameUnits];
    for (quint32 pos = 0; pos + kEntryBytes <= cb; pos += kEntryBytes) {
        if (c[pos] == 0 || c[pos] == '.')
            break;
        if (WaitWhilePausedOrStopped())
            return false;
        const int verdict = ValidateDirectoryEntry(c + pos, entryLimit);
        if (verdict != 1 && verdict != 2)
            continue;
        FoundEntry rec{};
        rec.parentId = broken->id;
        // Set before decoding on purpose: the decoder then treats the entry as deleted, searches
        // for its real start cluster and keeps a long name whose checksum does not match.
        rec.entryFlags = kEntryDeleted;
        std::memset(name, 0, sizeof name);
        if (!DecodeDirectoryEntry(c, cb, pos, &rec, 0, name, n, 0))
            continue;
        rec.fsKind = FsFat;
        const quint32 cluster = quint32(rec.location);
        if (!(rec.attributes & kAttrFolder)) {
            // Only the first cluster of the file is marked; its chain is not followed.
            MarkCluster(cluster);
            FileOnce(rec, name);
        } else if (!FindFolderIdByCluster(cluster, FatSourceEntry) && !IsPendingFolderCluster(cluster)) {
            IndexPendingFolder(NewFolderRecord(rec, name));
            MarkCluster(n);
        }
    }
    return true;
}

// --- The location folder ------------------------------------------------------------------------

bool CDosPartition::FindLocationFolderChain(const QString &relativePath, quint32 startCluster)
{
    // 1, 2. Climb from the folder's cluster through ".." to the root.
    struct Node
    {
        quint32 cluster;
        quint32 parent;
    };
    std::vector<Node> nodes;
    std::vector<quint8> sector(SectorBytes(), 0);
    int reads = 0;
    for (quint32 c = startCluster;;) {
        // Counts attempts, not folders. A cluster that fails to read or lacks the dot entries is
        // tried again, and at the cap the method gives up before anything has been recorded.
        if (++reads > kMaxLocationReads)
            return false;
        std::fill(sector.begin(), sector.end(), 0);
        if (c < 2 || !ReadClusterSectors(c, 0, sector.data(), 1))
            continue;
        if (sector[0] != '.' || sector[32] != '.' || sector[33] != '.')
            continue;
        const quint32 p = FatEntryCluster(sector.data() + 32);
        if (p >= ClusterLimit)
            break;
        if (std::any_of(nodes.begin(), nodes.end(), [c](const Node &n) { return n.cluster == c; }))
            break; // a ".." loop
        // Inserting at the front leaves the folder nearest the root first, the order in which the
        // records are created below.
        nodes.insert(nodes.begin(), Node{c, p});
        if (p == 0)
            break;
        c = p;
    }
    // 3. Name each node from the path's own components, nearest the root first.
    const QStringList parts = QDir::cleanPath(relativePath).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Aligns both lists at their ends: 5 path components and 3 nodes give 2, so the last three
    // names go to the three nodes.
    const int skip = std::max(0, int(parts.size()) - int(nodes.size()));
    // The nearest node to the root hangs under the root even when the climb
    // ended at a parent outside the volume; each later one under the one before.
    quint32 parent = kFatRootId;
    for (size_t i = 0; i < nodes.size() && int(i) + skip < parts.size(); ++i) {
        const std::u16string text = parts[int(i) + skip].toStdU16String();
        FatFolderRecord *r = NewFolderRecord(quint32(NextFolderId++), parent, nodes[i].cluster, 0, text.c_str(),
                                             nullptr);
        IndexFolderRecord(r);
        parent = r->id;
    }
    // 4. The location folder's own entries.
    if (startCluster >= 2 && startCluster <= ClusterLimit)
        WalkDirectoryChain(parent, startCluster, false);
    return true;
}

// Resolves a path of this volume (components from its root) to the first
// cluster of its last folder with this reader's own directory walk: long
// names compared without case. 0 when a component is not found.
quint32 CDosPartition::ResolveFolderPath(const QString &relativePath)
{
    const QStringList parts = QDir::cleanPath(relativePath).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Cluster 0 stands for the fixed root of FAT12 and FAT16, which lies outside the cluster area.
    quint32 cluster = FatKind == FatKind32 ? RootCluster : 0;
    char16_t name[kNameUnits];
    for (const QString &part : parts) {
        std::vector<quint8> dir;
        std::vector<quint32> clusters;
        if (cluster == 0) {
            dir = ReadFixedRoot();
        } else {
            // Joining the clusters into one buffer keeps long names that cross a cluster boundary
            // in one piece, so the decoder needs no previous cluster. A failed read ends the
            // joining, and only what was read before it is searched.
            clusters = RootChain(cluster);
            std::vector<quint8> one;
            for (quint32 c : clusters) {
                if (!ReadWholeCluster(c, one))
                    break;
                dir.insert(dir.end(), one.begin(), one.end());
            }
        }
        quint32 found = 0;
        for (quint32 pos = 0; pos + kEntryBytes <= dir.size() && dir[pos] != 0; pos += kEntryBytes) {
            if (dir[pos] == 0xE5)
                continue;
            FoundEntry rec{};
            std::memset(name, 0, sizeof name);
            // The decoder takes a new id for each entry it accepts. Restoring the counter keeps
            // this lookup from using up ids.
            const qint32 keep = NextFolderId;
            const bool listed = DecodeDirectoryEntry(dir.data(), quint32(dir.size()), pos, &rec, 0, name, 0, 0);
            NextFolderId = keep;
            if (listed && (rec.attributes & kAttrFolder)
                && QString::fromUtf16(name, NameLength(name)).compare(part, Qt::CaseInsensitive) == 0) {
                found = quint32(rec.location);
                break;
            }
        }
        if (!found)
            return 0;
        cluster = found;
    }
    // A path without components gives the root itself, which is 0 on a volume with a fixed root.
    return cluster;
}

// The location scan on this system: the folder at `path` on a mounted
// file system. Only when that mount is the volume being read
// (MountedFromSource) are the path's components, taken from the file
// system's root on, resolved by this reader's own walk; any other mount
// answers false and the scan goes on without the location.
bool CDosPartition::LocateFolderChain(const QString &path)
{
    platform::MountedPath where;
    if (!platform::Locations().Locate(QDir::cleanPath(path), &where) || !MountedFromSource(where))
        return false;
    const QString relative = where.relative;
    const quint32 cluster = ResolveFolderPath(relative);
    // A result of 0 may mean a missing component or the fixed root; neither has a cluster to climb
    // from, so the answer is false.
    return cluster >= 2 && FindLocationFolderChain(relative, cluster);
}
