// The exFAT reader's scans: the two drivers, the listing of folders from
// their directory entry sets, the deleted-folder pass and the final phase
// that builds the result tree.
#include "fs/fat/CexFAT.h"

#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "fs/common/NodeChain.h"
#include "fs/common/CameraPhotoKinds.h"
#include "fs/common/FoundFileHashing.h"
#include "fs/common/ScanRequest.h"
#include "model/FileTypeView.h"
#include "model/FoundEntry.h"
#include "model/FoundModel.h"

#include <QSet>

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>

namespace {

// Upper bound for one cluster in RunListing: 32u << 20 is 33554432 bytes. A cluster of exactly
// that size is still read; a larger one, computed from damaged geometry, ends the listing before
// any buffer is allocated.
constexpr quint32 kMaxClusterBytes = 32u << 20;
// WalkCluster copies names in whole name entries. With exFAT's 15 units per entry, 17 entries fill
// 255 units and an 18th would end at 270, past this limit, so it is not copied.
constexpr int kNameBufferUnits = 260;
// Length of one progress run in the first deleted-folder pass. That list grows while it is read,
// so its end is not known beforehand and the bar starts again after this many folders.
constexpr quint32 kDeletedPassStep = 25000;

bool IsFixedLostRoot(quint32 id)
{
    return id == kExFatFatFoldersId || id == kExFatNtfsFoldersId || id == kExFatLostFoldersId;
}

// Any kind other than FAT and NTFS, exFAT included, goes to the general lost folder root.
quint32 LostRootOf(quint8 kind)
{
    if (kind == FsFat)
        return kExFatFatFoldersId;
    if (kind == FsNtfs)
        return kExFatNtfsFoldersId;
    return kExFatLostFoldersId;
}

// Stops at the first zero unit or at max, whichever comes first, so a buffer without a terminator
// is not read past max. A null name counts as 0 units.
int CountNameUnits(const char16_t *name, int max = kMaxEntryNameUnits)
{
    int n = 0;
    while (name && n < max && name[n] != 0)
        ++n;
    return n;
}

QString NodeNameText(const char16_t *name)
{
    return QString::fromUtf16(name, CountNameUnits(name));
}

} // namespace

// --- Scan drivers ----------------------------------------------------------------------------

void CexFAT::RunQuickScan()
{
    Deep = 0;
    // A result of 0 sends the scan to the deep mode, unless a folder location was asked for or a
    // stop is pending.
    const int judged = JudgeBootSectors();
    if (judged == 0 && !gApp.ScanStopRequested) {
        // Without a boot sector no folder can be found by its path; a deep
        // scan would be a scan of the whole volume instead.
        if (gApp.LocationScanKind != 0) {
            LocationError = tr("This folder is not on the selected drive.");
            emit ProcessInfo(LocationError);
            return;
        }
        SwitchToDeepScan();
        return;
    }
    PrepareFat();
    // Without a selected drive the kind is 0, which takes the normal listing path below.
    const quint8 kind = gApp.SelectedDrive ? gApp.SelectedDrive->Kind : 0;
    if (gApp.LocationScanKind == 0) {
        // For these two drive kinds the listing is skipped. Control then reaches the entry count
        // check at the end, which starts the deep scan when nothing has been found.
        if (kind != DriveKindRebuiltPartition && kind != DriveKindFoundPartition19) {
            BeginPhase(tr("Phase 4 of 4"), 2);
            ListVolume();
            FinishScan(0);
            // FinishScan clears the stop request on entry after recording it, so a request seen
            // here came during FinishScan itself and has to be recorded separately.
            if (gApp.ScanStopRequested)
                gApp.ScanInterrupted = 1;
        }
    } else {
        // A folder that is not on this volume scans nothing else: no
        // listing, and no deep scan of the whole volume instead.
        if (!ScanLocation(gApp.LocationScanKind, gApp.LocationScanPath)) {
            emit ProcessInfo(LocationError);
            return;
        }
        FinishScan(0);
        if (gApp.ScanStopRequested)
            gApp.ScanInterrupted = 1;
        // A location scan ends here even when it found nothing, so it does not reach the switch to
        // the deep scan below.
        return;
    }
    if (gApp.FoundEntryCount == 0 && !gApp.ScanStopRequested)
        SwitchToDeepScan();
}

// Replaces a quick scan by a deep one within the same call. RunQuickScan returns or ends right
// after this, so nothing of the quick scan touches the new results.
void CexFAT::SwitchToDeepScan()
{
    ScanRequest::WriteModeFlags(ScanRequest::Mode::Deep);
    emit ShowSwitchToDeepScanMode(0);
    emit ShowSwitchToDeepScanModeClose();
    // Read before ResetScanData, so that the signals are connected again for the mode that was in
    // force before the reset.
    const bool imageMode = ImageMode != 0;
    ResetScanData();
    InitScanState();
    ConnectRawFileSysSignals(imageMode);
    gApp.SignatureSearchOn = 1;
    RunDeepScan();
}

void CexFAT::RunDeepScan()
{
    Deep = 1;
    emit ProcessInfo(QString());
    // The boot sector is asked for only while the cluster size is 0 or 1. If that fails too, the
    // volume is treated as having clusters of one sector and no FAT.
    if (SectorsPerCluster <= 1 && !CheckBootSector()) {
        SectorsPerCluster = 1;
        FatLength = 1;
        FatOffset = 0;
        FatState = ExFatNoFat;
    }
    emit ProcessInfo(tr("Listing files and folders..."));
    BeginPhase(tr("Phase 3 of 6"), 4);
    if (VolumeFormat == 3) {
        // Cluster numbers run from 2 to ClusterCount + 1. With a ClusterCount of 1000, root 1001
        // is kept, while 1002 or 3 is replaced by 4. The sum is made in 64 bits because it could
        // wrap in 32.
        const quint32 root = RootCluster < 4 || quint64(RootCluster) > quint64(ClusterCount) + 1 ? 4 : RootCluster;
        ListRootFolder(root, 0);
    }
    if (!gApp.ScanStopRequested)
        AddDeletedFolders(0);
    // exFAT cluster sizes are powers of two, so an odd count above 1, such as 3, cannot be used.
    // The steps from here on work with clusters of one sector and without a FAT.
    if (SectorsPerCluster % 2 == 1 && SectorsPerCluster != 1) {
        SectorsPerCluster = 1;
        FatLength = 1;
        FatOffset = 0;
        FatState = ExFatNoFat;
    }
    BeginPhase(tr("Phase 3 of 6"), 4);
    SearchFreeClusters();
    BeginPhase(tr("Phase 4 of 6"), 6);
    if (FatFolderHead && !gApp.LowMemoryStop) {
        emit ProcessInfo(tr("Searching FAT files and folders"));
        SearchFatRemnants();
    }
    // Runs whether or not the remnants were searched, so the list is also released after a
    // low-memory stop.
    FreeChain(FatFolderHead, FatFolderTail);
    FatFolderCount = 0;
    // AddDeletedFolders frees the parked folders itself when it ends. After a low-memory stop they
    // are freed without being read.
    if (gApp.LowMemoryStop)
        FreeDeletedFolderList();
    else
        AddDeletedFolders(1);
    FileHeldContentFinds();
    JoinFoundMovies();
    // After a low-memory stop the final phase is left out, and with it the adding of lost folders
    // to the result tree.
    if (!gApp.LowMemoryStop)
        FinishScan(1);
    if (gApp.ScanStopRequested)
        gApp.ScanInterrupted = 1;
    // FinishScan has normally freed these lists already; this call covers the path that skipped
    // it. FreeFolderLists must therefore accept lists that are empty.
    FreeFolderLists();
}

void CexFAT::ListVolume()
{
    // Same root rule as in RunDeepScan: a root cluster below 4 or beyond the last cluster is read
    // as cluster 4. Parent id 0 stands for the volume root and becomes kExFatRootId when files and
    // folders are stored.
    if (VolumeFormat == 3) {
        const quint32 root = RootCluster < 4 || quint64(RootCluster) > quint64(ClusterCount) + 1 ? 4 : RootCluster;
        ListRootFolder(root, 0);
    }
    if (!gApp.ScanStopRequested)
        AddDeletedFolders(0);
}

// --- Listing ------------------------------------------------------------------------------------

void CexFAT::ListRootFolder(quint32 firstCluster, quint32 parentId)
{
    // The root has no stream entry that tells its length, so it is read along its FAT chain. The
    // root flag also makes WalkCluster keep entry sets without a name.
    RunListing(ListJob{false, parentId, firstCluster, false, true, false, 0});
}

void CexFAT::ListFolder(bool contiguous, quint32 parentId, quint32 firstCluster, bool deletedParent, quint64 size)
{
    // In this pass a deleted subfolder is not read at once: WalkCluster parks it in the deleted
    // list, and AddDeletedFolders comes back to it.
    RunListing(ListJob{contiguous, parentId, firstCluster, deletedParent, false, false, size});
}

// Differs from ListFolder in the deletedPass flag. With it, WalkCluster takes a deleted subfolder
// out of the parked list and reads it right below its parent; a deleted subfolder that was not
// parked is passed over.
void CexFAT::ListDeletedFolder(bool contiguous, quint32 parentId, quint32 firstCluster, bool deletedParent,
                               quint64 size)
{
    RunListing(ListJob{contiguous, parentId, firstCluster, deletedParent, false, true, size});
}

// Folders below the first are listed from a work stack, not by recursion:
// a deep or looping tree costs memory for its pending folders only.
void CexFAT::RunListing(ListJob first)
{
    // SectorUnits counts 512-byte units, and 0 is taken as 1. With SectorUnits 8 a sector has 4096
    // bytes, and a cluster of 8 such sectors has 32768.
    const quint64 sectorBytes = quint64(SectorUnits ? SectorUnits : 1) * 512;
    const quint64 clusterBytes = quint64(SectorsPerCluster) * sectorBytes;
    if (clusterBytes == 0 || clusterBytes > kMaxClusterBytes)
        return;
    std::vector<quint8> buffer;
    std::vector<ListJob> work{first};
    std::vector<ListJob> found;
    while (!work.empty()) {
        // Taken from the end of the vector, so the tree is walked depth first: the subfolders of
        // this folder are read before its remaining siblings.
        const ListJob job = work.back();
        work.pop_back();
        std::vector<quint32> clusters;
        if (job.root) {
            clusters = GetClusterChain(job.firstCluster);
        } else if (job.contiguous) {
            // A NoFatChain folder is one run of clusters; its data length
            // says how many (at least the first).
            clusters = GetClusterChainFromFatFile(job.firstCluster, qint64(qMax<quint64>(job.size, 1)), true);
        } else if (job.deletedParent) {
            // A folder below a deleted one that used the FAT is read for its first cluster alone,
            // and just when that number lies in the heap. An invalid number leaves the cluster
            // list empty, and nothing is walked.
            if (job.firstCluster >= 2 && quint64(job.firstCluster) <= quint64(ClusterCount) + 1)
                clusters.push_back(job.firstCluster);
        } else {
            clusters = GetClusterChain(job.firstCluster);
        }
        // The folder's clusters are walked as one stream, so that an entry
        // set that crosses a cluster boundary is read whole.
        const size_t maxClusters = size_t(kExFatMaxFolderBytes / clusterBytes);
        // Caps a looping or damaged chain. Should one cluster be larger than the whole folder
        // limit, the division gives 0 and one cluster is still read.
        if (clusters.size() > maxClusters)
            clusters.resize(maxClusters ? maxClusters : 1);
        // The buffer is reused from folder to folder. Filling it with zeros keeps entries of the
        // previous folder from showing up in this one.
        buffer.assign(size_t(clusters.size() * clusterBytes), 0);
        for (size_t i = 0; i < clusters.size(); ++i) {
            // A stop drops the remaining jobs and the folder being read; what was filed from
            // earlier folders stays.
            if (WaitWhilePausedOrStopped())
                return;
            ReadClusterSectors(clusters[i], 0, buffer.data() + i * clusterBytes, SectorsPerCluster);
            CheckBadSectors();
        }
        found.clear();
        if (!buffer.empty())
            WalkCluster(buffer.data(), quint32(buffer.size()), job, found);
        // The first subfolder met is listed next.
        for (auto it = found.rbegin(); it != found.rend(); ++it)
            work.push_back(*it);
    }
}

void CexFAT::ListFolderBytes(const quint8 *data, quint32 bytes, quint32 parentId, bool root, bool deletedParent)
{
    // Live subfolders in these bytes are registered as nodes but not read, because their jobs end
    // with this vector. Deleted ones are parked as usual. Null data or a length of 0 does nothing.
    std::vector<ListJob> subfolders;
    if (data && bytes)
        WalkCluster(data, bytes, ListJob{false, parentId, 0, deletedParent, root, false, bytes}, subfolders);
}

// Reads entry sets from one folder's bytes. Files go straight to AddFoundFile, live folders become
// registered nodes plus a job in subfolders, and deleted folders are parked or, in the deleted
// pass, taken up. A zero type byte does not end the walk, so sets left behind the folder's end are
// found too.
void CexFAT::WalkCluster(const quint8 *buf, quint32 bytes, const ListJob &job, std::vector<ListJob> &subfolders)
{
    using namespace ExFatEntry;
    quint32 p = 0;
    // One unit more than the copy limit, so that the terminator fits behind a full name.
    char16_t name[kNameBufferUnits + 1];
    while (p < bytes) {
        const quint8 type = buf[p];
        if (type == Bitmap || type == UpCase || type == Label) {
            p += 32;
            continue;
        }
        // A file entry has to lie whole inside the buffer before its fields are read. Other bytes
        // are passed 16 at a time, so a set that starts at half an entry is met as well.
        if ((type != File && type != FileDeleted) || p + Bytes > bytes) {
            p += 16;
            continue;
        }

        // An entry set: the file entry, its stream extension and names.
        FoundEntry t{};
        // Cleared for each set, so that no units of a longer previous name remain behind a shorter
        // one.
        std::memset(name, 0, sizeof name);
        const quint8 secondaryCount = buf[p + SecondaryCount];
        t.attributes = buf[p + Attributes];
        const quint32 created = ReadLittleEndian32(buf + p + CreateTimestamp);
        const quint32 modified = ReadLittleEndian32(buf + p + ModifiedTimestamp);
        // A set counts as deleted by its own type or by its parent: everything read below a
        // deleted folder is marked deleted, even if its type byte says it is in use.
        quint8 flags = type == FileDeleted ? kExFatDeleted : 0;
        if (job.deletedParent)
            flags |= kExFatDeleted;
        t.treeMark = kMarkUnchecked;
        t.fsKind = FsExFat;
        t.parentId = job.parentId;
        // The id is used up before the set is checked, so a set rejected below leaves a gap in the
        // numbering. Ids are unique but not consecutive.
        t.id = NextId++;
        t.modifiedTimeHigh = modified;
        t.createdTimeHigh = created;

        quint32 remaining = 0, nameLength = 0, units = 0;
        quint64 size = 0;
        quint32 firstCluster = 0;
        bool dropped = false;
        quint32 resume = 0;
        quint32 q = p + Bytes;
        quint32 visited = 0;
        // Bounded by the buffer as well as by the entry's own count, since that count may be
        // damaged. A set cut off by the end of the buffer is judged on the entries read so far.
        while (q + Bytes <= bytes && visited < secondaryCount) {
            const quint8 st = buf[q];
            if (st == Stream || st == StreamDeleted) {
                // The value 3 sets both the allocation bit and the NoFatChain bit, which means one
                // consecutive run. With any other value the clusters are taken from the FAT.
                if (buf[q + ExFatEntry::Flags] == 3)
                    flags &= quint8(~kExFatFatChain);
                else
                    flags |= kExFatFatChain;
                remaining = nameLength = buf[q + NameLength];
                // The size is the valid data length, so space that was allocated but not yet
                // written is not counted.
                size = ReadLittleEndian64(buf + q + ValidDataLength);
                firstCluster = ReadLittleEndian32(buf + q + FirstCluster);
                // Outside the root a stream without a name length is not accepted as a set. The
                // walk resumes 16 bytes into this stream entry instead of behind it, in case
                // another set starts there.
                if (!job.root && nameLength == 0) {
                    dropped = true;
                    resume = q + 16;
                    break;
                }
            } else if (st == ExFatEntry::Name || st == NameDeleted) {
                if (remaining > 0) {
                    // An entry that no longer fits is not copied, but the count below still goes
                    // down, so a wrong NameLength cannot write past the buffer.
                    if (units + ExFatEntry::NameUnits <= quint32(kNameBufferUnits)) {
                        for (int i = 0; i < ExFatEntry::NameUnits; ++i)
                            name[units + i] = char16_t(ReadLittleEndian16(buf + q + ExFatEntry::NameText + 2 * i));
                        units += ExFatEntry::NameUnits;
                    }
                    // With 15 units per entry, a NameLength of 20 leaves 5 after the first name
                    // entry and 0 after the second. Later name entries are then passed over.
                    remaining = remaining > quint32(ExFatEntry::NameUnits) ? remaining - ExFatEntry::NameUnits : 0;
                }
                if (!job.root && q + Bytes == bytes) {
                    q += Bytes;
                    ++visited;
                    break;
                }
            } else {
                // An entry of another type ends the set early. q stays on it, so the outer loop
                // looks at it as a possible new start.
                break;
            }
            q += Bytes;
            ++visited;
        }
        if (dropped) {
            p = resume;
            continue;
        }
        // The name ends at its first zero unit or after NameLength units
        // (units beyond NameLength in the last name entry are not part of it).
        const int cut = qMin<int>(kMaxEntryNameUnits, int(qMin<quint32>(units, nameLength ? nameLength : units)));
        // With NameLength 20 and two entries of 15, units is 30 and the name is cut at 20.
        name[cut] = 0;
        const int nameUnits = CountNameUnits(name, cut);
        name[nameUnits] = 0;
        // Two leading zero units mean that no usable name was read. As with the empty name below,
        // the walk goes on 16 bytes behind the entries already taken. In the root such sets are
        // kept, and AddFoundFile shows a nameless file by its id.
        if (!job.root && units >= 2 && name[0] == 0 && name[1] == 0) {
            p = q + 16;
            continue;
        }
        if (!job.root && units == 0) {
            p = q + 16;
            continue;
        }
        t.entryFlags = flags;
        t.size = size;
        t.location = firstCluster;

        if (t.attributes & kAttrFolder) {
            // The folder index needs the real root id here, because FinalizeDataList starts from
            // kExFatRootId and looks children up by their parent.
            const quint32 parent = job.parentId ? job.parentId : kExFatRootId;
            if (flags & kExFatDeleted) {
                // The first set that names a cluster is parked; later ones are ignored, as are
                // those whose cluster already belongs to a known exFAT folder. The node keeps
                // t.id, and AddDeletedFolders reuses it.
                if (!job.deletedPass && !FindFolderNode(firstCluster, FsExFat) && !IsDeletedFolderCluster(firstCluster)) {
                    ExFatFolderNode *node = NewFolderNode(t.id, parent, firstCluster, created, modified, flags,
                                                          FsExFat, name, nameUnits, size);
                    if (node) {
                        AppendToChain(m_deletedHead, m_deletedTail, node);
                        m_deletedFolders.insert(firstCluster, t.id);
                    }
                } else if (job.deletedPass && !FindFolderNode(firstCluster, FsExFat)
                           && IsDeletedFolderCluster(firstCluster)) {
                    // The parked node is freed and a new one built from this set, so the folder
                    // gets the parent and id met here, not those it was parked with.
                    RemoveDeletedFolder(firstCluster);
                    if (ExFatFolderNode *node = NewFolderNode(t.id, parent, firstCluster, created, modified, flags,
                                                              FsExFat, name, nameUnits, size)) {
                        RegisterFolderNode(node);
                        subfolders.push_back(ListJob{!(flags & kExFatFatChain), t.id, firstCluster, job.deletedParent,
                                                     false, true, size});
                    }
                }
            } else if (!FindFolderNode(firstCluster, FsExFat)) {
                // A live folder takes precedence over a parked deleted one with the same first
                // cluster, which is dropped. The FindFolderNode test before it also ends loops: a
                // folder that leads back to a known cluster is not queued again.
                RemoveDeletedFolder(firstCluster);
                if (ExFatFolderNode *node = NewFolderNode(t.id, parent, firstCluster, created, modified, flags,
                                                          FsExFat, name, nameUnits, size)) {
                    RegisterFolderNode(node);
                    subfolders.push_back(ListJob{!(flags & kExFatFatChain), t.id, firstCluster, job.deletedParent,
                                                 false, job.deletedPass, size});
                }
            }
        } else {
            // An empty file (no cluster, size 0) is a file too: fls lists it,
            // and it is saved as an empty file.
            AddFoundFile(t, name);
        }
        // Continues behind the set, or at the foreign entry that ended it.
        p = q;
    }
}

// Returns a node that owns its copy of the name, or null when memory runs out, with nothing left
// allocated. The caller has to put it into a chain; whoever frees it must delete the name first,
// as RemoveDeletedFolder does.
ExFatFolderNode *CexFAT::NewFolderNode(quint32 id, quint32 parent, quint32 firstCluster, quint32 created,
                                       quint32 modified, quint8 flags, quint8 kind, const char16_t *name,
                                       int units, quint64 dataLength)
{
    auto *node = new (std::nothrow) ExFatFolderNode;
    if (!node)
        return nullptr;
    units = qBound(0, units, kMaxEntryNameUnits);
    node->name = new (std::nothrow) char16_t[size_t(units) + 1];
    if (!node->name) {
        delete node;
        return nullptr;
    }
    if (units)
        std::memcpy(node->name, name, size_t(units) * sizeof(char16_t));
    node->name[units] = 0;
    // Counted in bytes without the terminator: 5 units give 10.
    node->nameLength = quint32(units) * 2;
    node->id = id;
    node->parent = parent;
    node->firstCluster = firstCluster;
    node->createdHigh = created;
    node->modifiedHigh = modified;
    node->flags = flags;
    node->kind = kind;
    node->dataLength = dataLength;
    return node;
}

// Hands the node to the folder chain and to the indexes by parent, id and first cluster. Call it
// before the folder's content is read, because the duplicate and loop tests look in m_allFolders.
void CexFAT::RegisterFolderNode(ExFatFolderNode *node)
{
    AppendToChain(m_folderHead, m_folderTail, node);
    m_linkedByParent.insert(node->parent, node);
    m_linkedById.insert(node->id, node);
    // Tells FinishScan that this node is indexed already; without the mark it would be inserted a
    // second time.
    node->linked = 1;
    if (CategoryFilterOn()) {
        // With a category filter the folder stays out of the tree until a matching file below it
        // needs it. AddHeldBackParents or the final phase adds it then.
        m_heldBack.insert(node->id, node);
    } else if (AddFolderNodeEntry(node)) {
        node->inTree = 1;
    }
    m_allFolders.insert(node->firstCluster, node);
}

quint32 CexFAT::FindFolderNode(quint32 firstCluster, quint8 kind) const
{
    // Folders of different file systems can share a key, so the entries under it are searched for
    // the kind. 0 means not found.
    for (auto it = m_allFolders.constFind(firstCluster); it != m_allFolders.constEnd() && it.key() == firstCluster;
         ++it) {
        if (it.value()->kind == kind)
            return it.value()->id;
    }
    return 0;
}

bool CexFAT::IsDeletedFolderCluster(quint32 firstCluster) const
{
    return m_deletedFolders.value(firstCluster, 0) != 0;
}

// Unlinks and frees the parked node with this first cluster, and returns false if there is none. A
// pointer to that node is invalid afterwards, which matters to loops over the deleted list.
bool CexFAT::RemoveDeletedFolder(quint32 firstCluster)
{
    ExFatFolderNode *previous = nullptr;
    for (ExFatFolderNode *n = m_deletedHead; n; previous = n, n = n->next) {
        if (n->firstCluster != firstCluster)
            continue;
        (previous ? previous->next : m_deletedHead) = n->next;
        // When the last node goes, the tail moves back to its predecessor, or to null when the
        // list becomes empty; otherwise the next append would write to freed memory.
        if (m_deletedTail == n)
            m_deletedTail = previous;
        delete[] n->name;
        delete n;
        m_deletedFolders.remove(firstCluster);
        return true;
    }
    return false;
}

void CexFAT::EnsureIndexedRootItem()
{
    // Created once, whatever the found folders count (the File Type view's
    // folders among them): the volume stands in the folder tree for the
    // files of its root, also where no folder was found.
    if (gApp.RootFolderItemCreated)
        return;
    // EnsureRootItems tests the same flag, so the root item is made by whichever of the two runs
    // first and not by both.
    gApp.RootFolderItemCreated = 1;
    ++gApp.FoundEntryCount;
    ++gApp.FoundFolderCount;
    CreateRootFolderTreeItemIndexed(TreeFeed());
}

void CexFAT::EnsureRootItems()
{
    // The root entry has to head the found list before the tree item and the folder entries are
    // made.
    if (!gApp.FoundListHead)
        CreateRootEntry(RootKindExFat);
    if (!gApp.RootFolderItemCreated) {
        ++gApp.FoundEntryCount;
        gApp.RootFolderItemCreated = 1;
        CreateRootFolderTreeItem(TreeFeed());
    }
}

bool CexFAT::AddFolderNodeEntry(ExFatFolderNode *node)
{
    if (!node)
        return false;
    EnsureRootItems();
    if (node->kind == FsNtfs)
        MakeNtfsFoldersEntry();
    // Written back into the node, so that later walks up the parent chain also end at the root id.
    if (node->parent == 0)
        node->parent = kExFatRootId;
    FoundEntry r = FolderRecord(node->id, node->parent, node->kind, node->flags, node->createdLow, node->createdHigh,
                                node->modifiedLow, node->modifiedHigh);
    r.location = node->firstCluster;
    if (node->kind == FsNtfs)
        r.dataStart = kDataStartFileTime;
    return AddFolderEntry(TreeFeed(), r, NodeNameText(node->name)) != nullptr;
}

void CexFAT::MakeNtfsFoldersEntry()
{
    // EnsureLostRoot reads and sets the same flag, which keeps a second folder of this name out of
    // the tree.
    if (NtfsFoldersMade)
        return;
    EnsureRootItems();
    FoundEntry ntfs = FolderRecord(kExFatNtfsFoldersId, kExFatRootId, FsNtfs);
    ntfs.dataStart = kDataStartFileTime;
    AddFolderEntry(TreeFeed(), ntfs, QStringLiteral("NTFS Folders"));
    NtfsFoldersMade = 1;
}

bool CexFAT::CategoryFilterOn()
{
    return CategoryFilterActive(gApp.ScanCategoryFlags);
}

// --- Adding a file -------------------------------------------------------------------------------

quint64 CexFAT::DataBehind(const FoundEntry &t)
{
    // VolumeLength counts sectors; a negative value is taken as 0.
    const quint64 volumeBytes = quint64(SectorUnits ? SectorUnits : 1) * 512 * quint64(qMax<qint64>(VolumeLength, 0));
    const quint64 clusterBytes = quint64(SectorsPerCluster) * SectorBytes();
    // Records of other file systems found inside the volume, and files
    // found by their content, reach at most to the volume's end.
    if (t.fsKind != FsExFat || (t.entryFlags & kEntryRemnantOrSignature) || clusterBytes == 0 || t.size == 0)
        return SectorUnits ? volumeBytes : t.size;
    const quint64 first = t.location;
    // First number behind the heap: a ClusterCount of 1000 gives 1002, so 2 to 1001 are valid. A
    // start cluster outside that range has no data behind it and gives 0.
    const quint64 end = quint64(ClusterCount) + 2;
    if (first < 2 || first >= end)
        return 0;
    // A live file with a FAT chain holds its chain's clusters, wherever they
    // lie (a chain that wrapped goes on before its first cluster); no more
    // than the size needs are followed.
    const bool chained = (t.entryFlags & kEntryCompressedOrFatChain) && FatState != ExFatNoFat;
    // Counts the clusters the chain really has: a chain of 3 clusters of 32768 bytes gives 98304,
    // even if the entry claims more.
    if (chained && !IsDeletedEntry(t))
        return quint64(GetClusterChain(quint32(first), true, qint64(t.size)).size()) * clusterBytes;
    // A NoFatChain run, or a deleted file read as consecutive or free
    // clusters, reaches at most to the heap's end; a deleted file whose
    // chain the FAT still holds whole holds that chain.
    const quint64 reach = (end - first) * clusterBytes;
    // With 1000 clusters and first cluster 990, 12 clusters are left up to the end, 393216 bytes
    // at 32768 each. A size that fits needs no look at the FAT.
    if (!chained || t.size <= reach)
        return reach;
    return qMax<quint64>(reach, quint64(IntactDeletedChain(quint32(first), t.size).size()) * clusterBytes);
}

// Files one found record: tests the filter, limits the size, adds picture or extent data and hands
// the draft to the model. It changes the caller's record too, for instance its size and parent id.
void CexFAT::AddFoundFile(FoundEntry &t, const char16_t *name)
{
    const int units = CountNameUnits(name);
    const std::u16string_view nameView(name ? name : u"", size_t(units));
    const bool filter = CategoryFilterOn();
    // Left before any root entry is made, so a file outside the filter leaves no trace in the
    // results.
    if (filter && !IsKnownDocumentExtension(nameView))
        return;
    if (!gApp.FoundListHead)
        CreateRootEntry(RootKindExFat);
    if (t.parentId == 0)
        t.parentId = kExFatRootId;
    if (!(t.attributes & kAttrFolder))
        CutSizeToData(t, DataBehind(t));
    t.treeMark = kMarkUnchecked;

    // This string has to live as long as shown, which may be a view into it. A nameless file with
    // id 57 is shown as 57.
    const QString fallback = QString::number(t.id);
    const std::u16string_view shown = units ? nameView : NameView(fallback);
    FoundFileDraft draft(t);
    // With a filter the record is marked, so that FinishScan collects its parent, marks the
    // held-back folders above it and clears the mark again.
    draft.record.selectionView = filter ? 1 : 0;
    if (!IsFolderEntry(t)) {
        if (t.extentKind == kExtentKindBlock && t.extent) {
            // The draft gets its own copy of the extent. If the copy fails, the kind is set back
            // to 0, so that no record claims an extent it does not have.
            draft.record.extent = new (std::nothrow) FoundEntryExtent(*t.extent);
            draft.record.extentKind = draft.record.extent ? kExtentKindBlock : 0;
        } else if (IsCameraPhotoExtension(QString::fromUtf16(shown.data(), int(shown.size())))) {
            LocatePictures(t, draft.record);
        }
    }
    FoundEntry *e = FileFoundRecord(draft, shown, [this](FoundEntry &f) {
        // exFAT parent ids are already the ids used in the tree. NTFS files name their parent by
        // record number, where 5 is the root directory, and others are looked up in m_allFolders.
        // What stays unattached here is attached in FinishScan, when all folders are known.
        if (f.fsKind == FsExFat) {
            f.parentAttached = 1;
        } else if (f.fsKind == FsNtfs) {
            if (f.parentId == 5) {
                f.parentAttached = 1;
            } else if (!f.parentAttached) {
                for (auto it = m_allFolders.constFind(f.parentId);
                     it != m_allFolders.constEnd() && it.key() == f.parentId; ++it) {
                    if (it.value()->kind == FsNtfs) {
                        f.parentAttached = 1;
                        f.parentId = it.value()->id;
                        break;
                    }
                }
            }
        }
    });
    if (!e)
        return;
    // Adds the held-back folders above this file to the tree now. This needs a final parent id, so
    // files not yet attached wait for FinishScan.
    if (e->parentAttached && filter)
        AddHeldBackParents(*e);
    GroupNoExtensionFiles(e);
}

void CexFAT::GroupNoExtensionFiles(FoundEntry *entry)
{
    if (!entry)
        return;
    // The view of an earlier scan has been cleared: its folders are gone.
    if (gApp.TypeTreeRootCreated == 0)
        TypeGroupList.Clear();
    // A file that was not put into the type view is not hashed either.
    if (!FileEntryByType(TreeFeed(), TypeGroupList, entry, RootKindExFat, nullptr, "CexFAT"))
        return;
    if (HashWhileScanning(*entry))
        HashFoundFile(entry);
}

// --- Deleted folders -------------------------------------------------------------------------------

void CexFAT::AddDeletedFolders(quint8 mode)
{
    // Mode 0 runs right after a listing and keeps the folders under their own parents. Mode 1 runs
    // late in the deep scan and puts what is still unknown below the lost folders.
    quint32 counter = 0;
    if (mode == 1) {
        BeginPhase(tr("Phase 5 of 6"), 5);
        emit ProcessInfo(tr("Adding deleted files and folders"));
        emit SetMaxProgressValue(ulong(m_deletedFolders.size()));
    }
    // In mode 0, deleted subfolders found while reading are appended to this same list, so the
    // loop reaches nested folders too. The next pointer must be read after the listing, not saved
    // before it.
    for (ExFatFolderNode *n = m_deletedHead; n; n = n->next) {
        if (WaitWhilePausedOrStopped())
            break;
        if (mode == 0) {
            // True for the first folder and again when the counter stands at 25000: the phase
            // begins anew and the count returns to 0.
            if (counter == 0 || counter == kDeletedPassStep) {
                if (Deep)
                    BeginPhase(tr("Phase 2 of 6"), 3);
                else
                    BeginPhase(tr("Phase 3 of 4"), 5);
                emit ProcessInfo(tr("Adding deleted files and folders"));
                emit SetMaxProgressValue(kDeletedPassStep);
                counter = 0;
            }
            emit SetProgressValue(counter);
            ++counter;
            if (n->parent == 0)
                n->parent = kExFatRootId;
            // A copy goes into the folder chain while the parked node stays in its list until the
            // end. The copy keeps the id, but its flags hold just the deleted mark, so the FAT
            // chain flag is read from n below.
            ExFatFolderNode *node = NewFolderNode(n->id, n->parent, n->firstCluster, n->createdHigh,
                                                  n->modifiedHigh, kExFatDeleted, FsExFat, n->name,
                                                  CountNameUnits(n->name), n->dataLength);
            if (!node)
                continue;
            // Registered first, so that an entry inside the folder that points back to its cluster
            // is recognised. A length of 0 passed below is raised to 1 by RunListing and so still
            // reads one cluster.
            RegisterFolderNode(node);
            // A deleted folder's FAT chain is gone: a NoFatChain folder is read
            // for its whole run, one that followed the FAT for its first cluster.
            ListFolder(true, node->id, node->firstCluster, true, n->flags & kExFatFatChain ? 0 : n->dataLength);
        } else {
            if (++counter % 16 == 0)
                emit SetProgressValue(counter);
            // The folder was registered since it was parked, so a second node for the same cluster
            // is avoided.
            if (FindFolderNode(n->firstCluster, FsExFat))
                continue;
            ExFatFolderNode *node = NewFolderNode(n->id, kExFatLostFoldersId, n->firstCluster, n->createdHigh,
                                                  n->modifiedHigh, n->flags, FsExFat, n->name, CountNameUnits(n->name),
                                                  n->dataLength);
            if (!node)
                continue;
            // Must come before the listing: the deleted pass frees parked nodes whose cluster is
            // not yet registered. A folder that names its own cluster would otherwise free n while
            // this loop still uses it.
            RegisterFolderNode(node);
            ListDeletedFolder(true, node->id, node->firstCluster, true,
                              n->flags & kExFatFatChain ? 0 : n->dataLength);
        }
    }
    // Also reached after a stop, in which case the folders not yet read are dropped.
    FreeDeletedFolderList();
}

// --- Final phase -------------------------------------------------------------------------------------

bool CexFAT::IsQueuedInTree(quint32 id, quint8 kind) const
{
    // The queue's index doubles as the record of what stands in the tree. Id and kind are compared
    // together, because ids of different file systems may coincide.
    for (auto it = m_treeQueue.constFind(id); it != m_treeQueue.constEnd() && it.key() == id; ++it) {
        if (it.value()->kind == kind)
            return true;
    }
    return false;
}

void CexFAT::QueueInTree(quint32 id, quint8 kind)
{
    // Queuing a folder once at most is what lets the walk in FinalizeDataList end when parents
    // form a loop.
    if (IsQueuedInTree(id, kind))
        return;
    auto *q = new (std::nothrow) ExFatFolderQueueNode;
    if (!q)
        return;
    q->id = id;
    q->kind = kind;
    AppendToChain(m_queueHead, m_queueTail, q);
    m_treeQueue.insert(id, q);
}

void CexFAT::FinishScan(quint8 deep)
{
    // A stop from the scan itself is kept in ScanInterrupted and Stopped and the request is then
    // cleared, so a request during this phase can be told from it. Stopped still keeps the lost
    // folders from being made.
    if (gApp.ScanStopRequested) {
        gApp.ScanInterrupted = 1;
        Stopped = 1;
    }
    gApp.ScanStopRequested = 0;
    const bool filter = CategoryFilterOn();

    // NTFS folders refer to their parent by the key of m_allFolders, not by tree id. If several
    // NTFS folders share the key, the first one added is taken; with no match the key is returned
    // unchanged.
    auto translateNtfsParent = [this](quint32 key) -> quint32 {
        ExFatFolderNode *firstAdded = nullptr;
        for (auto it = m_allFolders.constFind(key); it != m_allFolders.constEnd() && it.key() == key; ++it) {
            if (it.value()->kind == FsNtfs)
                firstAdded = it.value(); // values run newest first; the last is the first added
        }
        return firstAdded ? firstAdded->id : key;
    };

    for (ExFatFolderNode *n = m_folderHead; n; n = n->next) {
        if (WaitWhilePausedOrStopped())
            break;
        // RegisterFolderNode has indexed its nodes already; this handles those that came into the
        // chain another way.
        if (n->linked)
            continue;
        // The parent is translated before the insert below, because it is the key under which
        // FinalizeDataList looks for children.
        if (n->kind == FsNtfs)
            n->parent = translateNtfsParent(n->parent);
        m_linkedByParent.insert(n->parent, n);
        m_linkedById.insert(n->id, n);
        n->linked = 1;
        if (filter)
            m_heldBack.insert(n->id, n);
    }

    // Every found file: its parent goes to the parent-of-file list; files
    // not yet attached are attached and indexed here.
    QList<FoundEntry *> files;
    {
        // The files are copied to a list under the lock, so that the longer loop below can release
        // it between two files.
        QMutexLocker lock(&gApp.FoundModelMutex);
        for (auto it = gApp.FoundIdIndex.constBegin(); it != gApp.FoundIdIndex.constEnd(); ++it) {
            if (!IsFolderEntry(*it.value()))
                files.append(it.value());
        }
    }
    for (FoundEntry *e : qAsConst(files)) {
        if (WaitWhilePausedOrStopped())
            break;
        // Taken after the pause check, so a paused scan does not hold the model's mutex.
        QMutexLocker lock(&gApp.FoundModelMutex);
        const bool attach = !e->parentAttached;
        if (attach && e->fsKind == FsNtfs && e->parentId != 0)
            e->parentId = translateNtfsParent(e->parentId);
        // Made for attached files too: CreateLostFolders walks this list to find parents that did
        // not get into the tree.
        auto *node = new (std::nothrow) ExFatFolderQueueNode;
        if (node) {
            node->id = e->parentId;
            node->kind = e->fsKind;
            AppendToChain(m_fileParentHead, m_fileParentTail, node);
        }
        if (e->selectionView == 1) {
            // Key and value are the same, as the container serves as a set of parent ids whose
            // folders the filter must let through.
            m_fileParents.insert(e->parentId, e->parentId);
            e->selectionView = 0;
        }
        if (attach) {
            e->parentAttached = 1;
            gApp.FoundParentIndex.insert(e->id, e->parentId);
            gApp.FoundChildrenIndex.insert(e->parentId, e);
        }
    }

    // Has to precede FinalizeDataList, which adds folders under a filter by their needed mark.
    if (!m_fileParents.isEmpty() && filter) {
        for (auto it = m_fileParents.constBegin(); it != m_fileParents.constEnd(); ++it)
            MarkHeldBackChain(it.key());
    }

    if (deep)
        BeginPhase(tr("Phase 6 of 6"), 2);
    else
        BeginPhase(tr("Phase 4 of 4"), 2);
    // Builds the part of the tree that hangs on the root. What it does not reach is then placed
    // below the lost folder roots, folders first and the parents of files after them.
    FinalizeDataList();
    LostFoldersMade = 0;
    if (!gApp.ScanStopRequested && !Stopped) {
        CreateLostFolderChildren();
        if (!gApp.ScanStopRequested && !Stopped)
            CreateLostFolders();
    }
    FreeFolderLists();
}

void CexFAT::FinalizeDataList()
{
    while (m_queueHead) {
        ExFatFolderQueueNode *next = m_queueHead->next;
        delete m_queueHead;
        m_queueHead = next;
    }
    m_queueTail = nullptr;
    m_treeQueue.clear();
    // The root is the seed of the walk. The queue is emptied before, so no folder of an earlier
    // run counts as present.
    QueueInTree(kExFatRootId, FsExFat);
    emit ProcessInfo(tr("Finalizing data list..."));
    if (RawFileCount == 0) {
        emit SetMaxProgressValue(ulong(m_linkedByParent.size()));
        gApp.EntriesFoundCount = 0;
    }
    const bool filter = CategoryFilterOn();
    // Walks breadth first: folders queued inside the loop are appended at the tail and visited
    // later, so a parent is in the tree before its children.
    for (ExFatFolderQueueNode *q = m_queueHead; q; q = q->next) {
        if (WaitWhilePausedOrStopped())
            return;
        QList<ExFatFolderNode *> children = m_linkedByParent.values(q->id);
        std::reverse(children.begin(), children.end()); // creation order
        for (ExFatFolderNode *node : qAsConst(children)) {
            if (WaitWhilePausedOrStopped())
                return;
            // Below the root, children of any kind are accepted; deeper down an equal parent id
            // counts only within the same file system.
            if (node->kind != q->kind && q->id != kExFatRootId)
                continue;
            if (!filter || node->needed) {
                // Folders added during the scan are queued without a new entry, so that their
                // children are still visited.
                if (node->inTree) {
                    QueueInTree(node->id, node->kind);
                    continue;
                }
                EnsureRootItems();
                // Memory is checked when the count is a multiple of 64, such as 0, 64 or 128, not
                // for each folder.
                if ((gApp.EntriesFoundCount & 63) == 0) {
                    CheckLowMemory();
                    if (gApp.LowMemoryStop) {
                        Stopped = 1;
                        return;
                    }
                }
                // A folder that could not be added is not queued, so its children are not found
                // here and are left to the lost folder step.
                if (!AddFolderNodeEntry(node))
                    continue;
                node->inTree = 1;
                QueueInTree(node->id, node->kind);
            } else if (gApp.FoundFileCount > 0) {
                // The filter holds this folder back, but files were found, so the volume itself
                // still has to stand in the tree.
                EnsureIndexedRootItem();
            }
        }
    }
}

// Makes the top folder for lost items of one kind if it is not there yet, and queues it so that
// folders with this parent count as reachable. The result tells whether that root is present.
bool CexFAT::EnsureLostRoot(quint8 kind)
{
    FoundEntry r{};
    r.attributes = kAttrFolder;
    r.parentId = kExFatRootId;
    r.treeMark = kMarkUnchecked;
    if (kind == FsNtfs) {
        if (NtfsFoldersMade)
            return true;
        r.id = kExFatNtfsFoldersId;
        r.fsKind = FsNtfs;
        r.dataStart = kDataStartFileTime;
        FoundEntry *e = AddFolderEntry(TreeFeed(), r, QStringLiteral("NTFS Folders"));
        if (e) {
            QueueInTree(r.id, FsNtfs);
            NtfsFoldersMade = 1;
        }
        return e != nullptr;
    }
    // The FAT root is not made here; the answer just tells whether it has been queued.
    if (kind == FsFat)
        return IsQueuedInTree(kExFatFatFoldersId, FsFat);
    if (LostFoldersMade)
        return true;
    r.id = kExFatLostFoldersId;
    r.fsKind = FsExFat;
    // Set before the entry is added, so a failure is not retried. The NTFS flag above is set after
    // success instead.
    LostFoldersMade = 1;
    FoundEntry *e = AddFolderEntry(TreeFeed(), r, QStringLiteral("Lost Folders"));
    if (e)
        QueueInTree(r.id, FsExFat);
    return e != nullptr;
}

// Adds a folder that others name as parent. With a source it takes over that folder's flags, times
// and cluster; without one it has little more than its id, kind and name.
FoundEntry *CexFAT::AddPlaceholderFolder(quint32 id, quint32 parent, quint8 kind, const QString &name,
                                         const ExFatFolderNode *source)
{
    const quint8 fsKind = kind == FsFat || kind == FsNtfs ? kind : quint8(FsExFat);
    FoundEntry r = source ? FolderRecord(id, parent, fsKind, source->flags, source->createdLow, source->createdHigh,
                                         source->modifiedLow, source->modifiedHigh)
                          : FolderRecord(id, parent, fsKind);
    if (r.fsKind == FsNtfs)
        r.dataStart = kDataStartFileTime;
    if (source)
        r.location = source->firstCluster;
    return AddFolderEntry(TreeFeed(), r, name);
}

void CexFAT::CreateLostFolderChildren()
{
    const bool filter = CategoryFilterOn();
    bool added = true;
    // Repeats until a pass adds nothing, since a child can stand in the chain before its parent. A
    // pass that adds something leaves fewer nodes outside the tree, so the loop ends.
    while (added) {
        added = false;
        for (ExFatFolderNode *node = m_folderHead; node; node = node->next) {
            if (WaitWhilePausedOrStopped())
                return;
            if ((gApp.EntriesFoundCount & 63) == 0)
                CheckLowMemory();
            if (gApp.ScanStopRequested)
                return;
            if (node->id == kExFatRootId || node->inTree || IsQueuedInTree(node->id, node->kind))
                continue;
            if (filter && !node->needed)
                continue;
            // The parent has come into the tree meanwhile, so the folder goes to its proper place
            // without a lost root.
            if (IsQueuedInTree(node->parent, node->kind)) {
                if (AddFolderNodeEntry(node)) {
                    node->inTree = 1;
                    QueueInTree(node->id, node->kind);
                    added = true;
                }
                continue;
            }
            EnsureIndexedRootItem();
            EnsureLostRoot(node->kind);
            if (gApp.ScanStopRequested)
                return;
            const quint32 lostRoot = LostRootOf(node->kind);
            // Folders from the late deleted pass already have a lost root as parent and need no
            // placeholder between.
            if (!IsFixedLostRoot(node->parent)) {
                const ExFatFolderNode *source = nullptr;
                // If the parent is known by id and kind, its real name and dates are used.
                // Otherwise the name is made from the id: parent 1234 becomes Folder 1234.
                for (auto it = m_linkedById.constFind(node->parent);
                     it != m_linkedById.constEnd() && it.key() == node->parent; ++it) {
                    if (it.value()->kind == node->kind)
                        source = it.value();
                }
                const QString name = source ? NodeNameText(source->name)
                                            : tr("Folder") + QLatin1Char(' ') + QString::number(node->parent);
                if (AddPlaceholderFolder(node->parent, lostRoot, node->kind, name, source)) {
                    // The parent now stands in the tree through the placeholder, directly below
                    // the lost root. Without this mark it would be added a second time.
                    if (source)
                        const_cast<ExFatFolderNode *>(source)->inTree = 1;
                    QueueInTree(node->parent, node->kind);
                }
            }
            if (AddFolderNodeEntry(node)) {
                node->inTree = 1;
                QueueInTree(node->id, node->kind);
                added = true;
            }
        }
    }
}

void CexFAT::CreateLostFolders()
{
    quint32 previous = 0;
    bool first = true;
    for (ExFatFolderQueueNode *n = m_fileParentHead; n; n = n->next) {
        if ((gApp.EntriesFoundCount & 63) == 0)
            CheckLowMemory();
        if (WaitWhilePausedOrStopped())
            return;
        const quint32 p = n->id;
        const quint8 k = n->kind;
        // Files directly in the root need the volume's own item, even when no folder was found.
        if (p == kExFatRootId)
            EnsureIndexedRootItem();
        // Files of one folder often follow each other, so a repeated parent id is passed over
        // without a lookup.
        if ((first || p != previous) && !IsQueuedInTree(p, k)) {
            EnsureIndexedRootItem();
            EnsureLostRoot(k);
            if (!IsFixedLostRoot(p)) {
                if (AddPlaceholderFolder(p, LostRootOf(k), k, tr("Folder") + QLatin1Char(' ') + QString::number(p),
                                         nullptr))
                    QueueInTree(p, k == FsFat || k == FsNtfs ? k : quint8(FsExFat));
            }
        }
        previous = p;
        first = false;
    }
}

// --- Held-back folders (category filter) ---------------------------------------------------------------

void CexFAT::AddHeldBackParents(const FoundEntry &file)
{
    // Files of the root have no held-back folder above them.
    if (file.parentId == kExFatRootId)
        return;
    ExFatFolderNode *node = nullptr;
    for (auto it = m_heldBack.constFind(file.parentId); it != m_heldBack.constEnd() && it.key() == file.parentId;
         ++it) {
        if (it.value()->kind == file.fsKind) {
            node = it.value();
            break;
        }
    }
    if (!node || node->inTree)
        return;
    ChainComplete = 0;
    // Folders are added now only if the chain reaches the root. Otherwise the folder waits for the
    // final phase, where more parents are known and the lost folder roots can take it.
    if (!IsHeldBackChainComplete(node->id, node->kind))
        return;
    CollectHeldBackChain(node->id, node->kind);
    // The chain list runs from the root side down.
    while (m_chainHead) {
        // Unlinked before use and deleted at the end of the round, so the list is empty
        // afterwards. For a file in C below B below A, the order is A, B, C, and each parent
        // exists before its child.
        ExFatChainNode *c = m_chainHead;
        m_chainHead = c->next;
        EnsureRootItems();
        for (auto it = m_heldBack.constFind(c->id); it != m_heldBack.constEnd() && it.key() == c->id; ++it) {
            ExFatFolderNode *held = it.value();
            if (held->kind != c->kind)
                continue;
            // If adding fails, inTree stays 0 while needed is already set, so the final phase
            // tries this folder again.
            if (!held->inTree && AddFolderNodeEntry(held)) {
                held->needed = 1;
                held->inTree = 1;
            }
            break;
        }
        delete c;
    }
}

bool CexFAT::IsHeldBackChainComplete(quint32 id, quint8 kind)
{
    // Ids already visited. Damaged parents such as 7 to 9 and back to 7 would otherwise keep the
    // loop running; here the chain counts as incomplete.
    QSet<quint32> passed;
    quint32 cur = id;
    ChainComplete = 0;
    while (true) {
        if (cur == kExFatRootId || cur == 0) {
            ChainComplete = 1;
            break;
        }
        if (passed.contains(cur))
            break;
        passed.insert(cur);
        const ExFatFolderNode *node = nullptr;
        for (auto it = m_heldBack.constFind(cur); it != m_heldBack.constEnd() && it.key() == cur; ++it) {
            if (it.value()->kind == kind) {
                node = it.value();
                break;
            }
        }
        // The parent is not among the held-back folders of this kind, so the way to the root is
        // broken.
        if (!node)
            break;
        cur = node->parent;
    }
    return ChainComplete != 0;
}

void CexFAT::CollectHeldBackChain(quint32 id, quint8 kind)
{
    quint32 cur = id;
    while (cur != kExFatRootId && cur != 0) {
        ExFatFolderNode *node = nullptr;
        for (auto it = m_heldBack.constFind(cur); it != m_heldBack.constEnd() && it.key() == cur; ++it) {
            if (it.value()->kind == kind) {
                node = it.value();
                break;
            }
        }
        // A needed folder was reached by an earlier walk, so the climb ends there and it is not
        // listed twice.
        if (!node || node->needed)
            break;
        node->needed = 1;
        auto *c = new (std::nothrow) ExFatChainNode;
        if (!c)
            break;
        c->id = cur;
        c->kind = kind;
        c->next = m_chainHead; // pushed in front: the root side ends first
        m_chainHead = c;
        cur = node->parent;
    }
}

// Marks the folders from id upwards so that the final phase lets them through the filter. Unlike
// AddHeldBackParents it does not ask for a complete chain: a marked folder with a missing parent
// ends up below a lost root.
void CexFAT::MarkHeldBackChain(quint32 id)
{
    while (id != kExFatRootId && id != 0) {
        ExFatFolderNode *node = m_heldBack.value(id, nullptr);
        // Ends at an unknown folder or at one already marked, which also stops a loop of parents.
        if (!node || node->needed)
            break;
        node->needed = 1;
        id = node->parent;
    }
}
