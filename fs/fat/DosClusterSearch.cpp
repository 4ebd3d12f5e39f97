// The cluster search of the FAT deep scan: one pass over every cluster of
// the volume in 8 MiB batches that finds what the directory tree no longer
// reaches: directory starts, directory fragments that lost their start,
// NTFS FILE records left by a volume that used the same space before, and
// files known by their content signature (sized by the signature engine and
// jumped over as a whole).
//
// Every byte of a batch is outside input. The buffer is zeroed before each
// read, so a failed read is judged as zeros; a FILE record is copied into a
// zeroed scratch buffer of its own and nothing beyond its 1024 bytes is
// seen by the record operations.
#include "fs/fat/DosPartition.h"

#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "disk/SectorAccess.h"
#include "fs/common/FreeClusterWalk.h"
#include "fs/common/ReaderLoop.h"
#include "fs/common/SectorTests.h"
#include "fs/common/SizingAhead.h"
#include "fs/fat/DosBatchAhead.h"
#include "fs/ntfs/NTFileSys.h"
#include "fs/ntfs/NtfsRemnants.h"
#include "model/FoundEntry.h"
#include "signatures/engine/RawFileSys.h"
#include "signatures/engine/RawTypeDispatch.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <vector>

namespace {

constexpr quint32 kFatRootId = 1;
constexpr quint32 kEntryBytes = 32;
// One batch: 16384 units of 512 bytes.
constexpr quint32 kBatchUnits = 16384;
// Volumes below this many sectors are searched one cluster per batch.
constexpr qint64 kSmallVolumeSectors = 3000;
// The MFT record of the NTFS root folder.
constexpr quint32 kMftRootRecord = 5;
constexpr int kNameUnits = 260;

int NameUnits(const char16_t *name)
{
    int n = 0;
    while (name && n < kNameUnits && name[n])
        ++n;
    return n;
}

} // namespace

void CDosPartition::SearchUnusedClusters()
{
    SearchClusters(false);
}

void CDosPartition::SearchAllClusters()
{
    SearchClusters(true);
}

void CDosPartition::ElectNtfsClusterSize()
{
    NtfsRemnantClusterSectors = ElectNtfsRemnantCluster(ClusterSizeVotes);
    NtfsClusterElected = 1;
    // Their data is found with the elected cluster size only.
    std::vector<FoundEntry *> waiting;
    waiting.swap(RemnantsAwaitingHash);
    for (FoundEntry *e : waiting)
        HashFoundFile(e, true);
}

// --- Directory tests ----------------------------------------------------------------------------

bool CDosPartition::TestDirectoryStart(quint32 n, const quint8 *c, bool walkRootChain)
{
    if (ClusterBytes() < 2 * kEntryBytes || !IsFatFolderStart(c))
        return false;
    // A "." that names another cluster: a copy of a directory, not its start.
    if (FatEntryCluster(c) != n)
        return true;
    if (FindFolderIdByCluster(n, FatSourceEntry))
        return true;
    const quint32 parent = FatEntryCluster(c + kEntryBytes);
    quint32 fatValue = 0;
    if (FatGeometrySource != FatNotTrusted)
        FatEntryOf(n, &fatValue);
    const quint8 flags = fatValue == 0 ? kEntryDeleted : 0;
    const std::u16string name = (tr("Folder") + QLatin1Char(' ') + QString::number(n)).toStdU16String();
    if (parent != 0) {
        if (!IsPendingFolderCluster(n)) {
            FatFolderRecord *r = NewFolderRecord(quint32(NextFolderId++), parent, n, flags, name.c_str(), nullptr);
            r->parentIsCluster = 1;
            IndexPendingFolder(r);
        }
        MarkCluster(n);
        return true;
    }
    // A folder of the root. An entry found before (in a root cluster the
    // search met as a directory without its start) may have named it.
    FatFolderRecord *named = nullptr;
    for (FatFolderRecord *p = PendingFolderList; p && !named; p = p->next)
        if (p->firstCluster == n && p->name && p->nameBytes)
            named = p;
    FatFolderRecord *r = NewFolderRecord(quint32(NextFolderId++), kFatRootId, n, flags,
                                         named ? named->name : name.c_str(), nullptr);
    if (named) {
        r->createDate = named->createDate;
        r->createTime = named->createTime;
        r->modifyDate = named->modifyDate;
        r->modifyTime = named->modifyTime;
        RemovePendingFolder(n);
    }
    IndexFolderRecord(r);
    MarkCluster(n);
    if (walkRootChain)
        WalkDirectoryChain(r->id, n, fatValue == 0);
    else
        WalkDirectoryFirstCluster(r->id, n);
    return true;
}

bool CDosPartition::TestBrokenDirectory(quint32 n, const quint8 *c, quint32 rangeEnd)
{
    const quint32 cb = ClusterBytes();
    if (!LooksLikeBrokenDirectory(c, cb, rangeEnd, rangeEnd))
        return false;
    FileBrokenDirectory(n, c, cb, rangeEnd, true);
    return true;
}

// --- NTFS remnants -------------------------------------------------------------------------------

void CDosPartition::TestFileRecords(quint32 n, quint32 sectorIndex, const quint8 *sector, quint64 bytesLeft)
{
    NTFileSys *ntfs = EnsureNtfsReader();
    if (!ntfs)
        return;
    if (!NtfsGeometryGiven) {
        // Remnant data is located with this volume's sectors.
        ntfs->SectorUnits = SectorUnits;
        ntfs->VolumeSectors = quint64(qMax<qint64>(VolumeSectorCount, 0));
        NtfsGeometryGiven = 1;
    }
    const qint64 relative = ClusterToSector(n) + sectorIndex;
    if (relative < 0)
        return;
    const quint64 volumeBytes = quint64(qMax<qint64>(VolumeSectorCount, 0)) * SectorBytes();
    ForEachRemnantRecord(sector, bytesLeft, SectorUnits, ntfs->RecordBound(), [&](quint32 r, quint8 *rec) {
        const NtfsRecordLocation loc = NtfsRemnantLocation(*ntfs, rec, quint64(relative), r, quint32(NextFolderId++));
        if (loc.parentRecord == 0)
            return;

        if (loc.isFile) {
            if (NtfsVotedFiles >= kNtfsRemnantVoteFiles && !NtfsClusterElected)
                ElectNtfsClusterSize();
            FoundEntry t{};
            QString name;
            FileRecordInfo info{};
            const NtfsRemnantRead read = ReadNtfsRemnantFile(*ntfs, rec, loc, r, volumeBytes, t, name, info);
            if (read != NtfsRemnantRead::Taken) {
                if (read == NtfsRemnantRead::Refused && loc.recordNumber != kMftRootRecord)
                    ntfs->RemnantRecords.insert(quint32(loc.id), loc);
                return;
            }
            if (NtfsVotedFiles < kNtfsRemnantVoteFiles
                && VoteNtfsRemnantCluster(*ntfs, rec, info, SectorBytes(), ClusterSizeVotes,
                                          &NtfsRemnantClusterSectors))
                ++NtfsVotedFiles;
            const std::u16string text = name.toStdU16String();
            AddFoundFile(t, text.c_str());
            if (loc.recordNumber != kMftRootRecord)
                ntfs->RemnantRecords.insert(quint32(loc.id), loc);
            return;
        }

        // A folder record: one folder per MFT record number.
        bool known = false;
        for (auto it = FoldersByCluster.constFind(quint32(loc.recordNumber));
             it != FoldersByCluster.constEnd() && it.key() == loc.recordNumber; ++it)
            known = known || it.value()->sourceKind == FatSourceNtfsRemnant;
        if (known)
            return;
        NtfsRemnantFolder facts;
        if (!ReadNtfsRemnantFolder(*ntfs, rec, loc.id, facts))
            return;
        auto *f = new (std::nothrow) FatFolderRecord();
        if (!f)
            return;
        const std::u16string text = facts.name.left(kMaxEntryNameUnits).toStdU16String();
        f->name = new (std::nothrow) char16_t[text.size() + 1]();
        if (!f->name) {
            delete f;
            return;
        }
        std::copy(text.begin(), text.end(), f->name);
        f->nameBytes = quint32(text.size() * 2);
        f->id = loc.id;
        f->firstCluster = loc.recordNumber;
        f->sourceKind = FatSourceNtfsRemnant;
        f->parentId = loc.parentRecord == kMftRootRecord ? kNtfsFoldersId : loc.parentRecord;
        f->createDate = facts.createdHigh;
        f->createTime = facts.createdLow;
        f->modifyDate = facts.modifiedHigh;
        f->modifyTime = facts.modifiedLow;
        f->ntfsSystem = facts.system;
        f->flags = facts.flags;
        if (f->parentId == kNtfsFoldersId) {
            IndexFolderRecord(f);
        } else {
            quint32 parent = 0;
            for (auto it = FoldersByCluster.constFind(quint32(loc.parentRecord));
                 it != FoldersByCluster.constEnd() && it.key() == loc.parentRecord && !parent; ++it)
                if (it.value()->sourceKind == FatSourceNtfsRemnant)
                    parent = it.value()->id;
            if (parent) {
                f->parentId = parent;
                IndexFolderRecord(f);
            } else {
                // Its parent may come later; the final registration links it.
                (FolderList ? FolderListTail->next : FolderList) = f;
                FolderListTail = f;
                FoldersByCluster.insert(f->firstCluster, f);
            }
        }
        ntfs->RemnantRecords.insert(quint32(loc.id), loc);
    });
}

// --- File headers ------------------------------------------------------------------------------------

bool CDosPartition::ProbeFileHeader(quint32 cluster, qint64 absoluteSector, const quint8 *sector, SectorHandle,
                                    quint8 *skip, qint64 *size)
{
    *skip = 0;
    *size = 0;
    if (!m_dispatch || !sector)
        return false;
    FoundEntry t{};
    FoundEntryExtent extent{};
    t.extent = &extent;
    t.extentKind = kExtentKindBlock;
    char16_t extension[33] = {};
    QString detail;
    quint8 category = 0;
    // A file sized ahead on a reading thread, as this dispatch sizes it.
    if (const SizingAhead::Find *ahead = SizingAhead::Lookup(m_dispatch, absoluteSector, sector, SectorBytes())) {
        SizingAhead::CountTaken();
        t = ahead->entry;
        t.extent = &extent;
        t.extentKind = kExtentKindBlock;
        extent = ahead->pictures;
        std::memcpy(extension, ahead->extension, sizeof extension);
        *skip = ahead->skip;
        if (m_searchEngine) {
            m_searchEngine->RawFileDetailText = ahead->detail;
            m_searchEngine->Flags = ahead->flags;
        }
        if (!ahead->found)
            return false;
        detail = ahead->detail;
        category = ahead->category;
    } else {
        if (!m_dispatch->IdentifyRawFile(sector, SectorBytes(), extension, nullptr, &t, &t, absoluteSector, 0, 1,
                                         skip))
            return false;
        detail = m_dispatch->DetailText();
        category = m_dispatch->LastRawCategory;
    }
    *size = qint64(t.size);
    MarkCluster(cluster);
    LastRawCategory = category;

    FatRawFileRecord rec;
    rec.startSector = absoluteSector - VolumeStartSector;
    rec.size = *size;
    rec.contentTime = ContentTime(t);
    rec.videoKey = t.rawKey;
    rec.cameraModelCode = t.rawDetail;
    rec.cameraMovieFlag = (t.detailFlags & kDetailRawValid) ? 1 : 0;
    std::memcpy(rec.pictures, extent.values, sizeof rec.pictures);
    rec.extension = QString::fromUtf16(extension, NameUnits(extension));
    gApp.RawFileExt = detail;
    if (!detail.isEmpty()) {
        QString stem = detail;
        rec.name = DetailTextAsName(stem) + QLatin1Char('.') + rec.extension.left(8);
    }
    BuildRawDataFolder(&rec);
    return true;
}

// --- The search -------------------------------------------------------------------------------------

// The batches read ahead: what the search reads of them, read on the
// reading threads without counting a failed read (the search reads such a
// batch again itself), and the sectors the signature search may find
// something at.
class CDosPartition::ClusterReadHost : public DosBatchAhead::Host
{
public:
    ClusterReadHost(CDosPartition &reader, SectorHandle handle) : r(reader), m_handle(handle) {}
    bool ReadClusters(quint64 firstCluster, quint64 count, quint8 *buffer) override
    {
        const FileSystemReader::UncountedReads uncounted;
        const quint32 sb = r.SectorBytes();
        const qint64 sectors = qint64(count) * r.SectorsPerCluster;
        qint64 first = 0, skipped = 0, wanted = 0;
        InVolume(firstCluster, count, &first, &skipped, &wanted);
        std::memset(buffer, 0, size_t(skipped) * sb);
        std::memset(buffer + (skipped + wanted) * sb, 0, size_t(sectors - skipped - wanted) * sb);
        return wanted <= 0 || r.ReadVolumeSectors(first, quint32(wanted), buffer + skipped * sb, m_handle);
    }
    bool ReadAhead(quint64 firstCluster, quint64 count) override
    {
        qint64 first = 0, skipped = 0, wanted = 0;
        InVolume(firstCluster, count, &first, &skipped, &wanted);
        // Nothing of the volume there: nothing to bring in.
        return wanted <= 0 || r.ReadSourceAhead(r.SourceStart + first, quint64(wanted), m_handle);
    }
    bool Cached(quint64 firstCluster, quint64 count) override
    {
        qint64 first = 0, skipped = 0, wanted = 0;
        InVolume(firstCluster, count, &first, &skipped, &wanted);
        return wanted <= 0 || r.SourceCached(r.SourceStart + first, quint64(wanted), m_handle);
    }
    quint8 JudgeSector(const quint8 *sector) override
    {
        if (IsFileRecordStart(sector))
            return DosBatchAhead::kRecordStart;
        const bool dispatch = gApp.SignatureSearchOn && !StartsWithZeros(sector)
                              && r.m_dispatch->WorkFor(sector, r.SectorBytes()) != RawTypeDispatch::SectorWork::None;
        return dispatch ? DosBatchAhead::kDispatch : 0;
    }
    qint64 FirstSectorOf(quint64 cluster) override
    {
        const qint64 relative = r.ClusterToSector(cluster);
        return relative < 0 ? -1 : r.VolumeStartSector + relative;
    }

private:
    // The sectors of `count` clusters from `firstCluster` that the volume
    // holds: `wanted` from volume sector `first`, after `skipped` sectors
    // before the volume. Clusters 0 and 1 may begin before the volume, the
    // last ones end after it.
    void InVolume(quint64 firstCluster, quint64 count, qint64 *first, qint64 *skipped, qint64 *wanted) const
    {
        const qint64 sectors = qint64(count) * r.SectorsPerCluster;
        *first = r.ClusterToSector(firstCluster);
        *skipped = 0;
        if (*first < 0) {
            *skipped = std::min<qint64>(-*first, sectors);
            *first = 0;
        }
        *wanted = std::max<qint64>(0, std::min<qint64>(sectors - *skipped, r.VolumeSectorCount - *first));
    }

    CDosPartition &r;
    SectorHandle m_handle;
};

void CDosPartition::SearchClusters(bool everyCluster)
{
    const quint32 spc = SectorsPerCluster;
    const qint64 meta = qint64(ReservedSectors) + qint64(FatCount) * FatSize + RootDirSectors;
    if (spc == 0 || VolumeSectorCount <= 0 || VolumeSectorCount < meta)
        return;
    const quint64 rangeEnd = std::min<quint64>(DataAreaSectors() / spc + 2, 0xFFFFFFFFu);
    // Ids restart only where none was handed out yet: every id of a scan differs.
    if (FatGeometrySource == FatNotTrusted && NextFolderId < 2)
        NextFolderId = 2;
    const bool flat = FatGeometrySource == FatNotTrusted && spc == 1 && FatSize == 1 && ReservedSectors == 0
                      && RootDirSectors == 0;
    const quint32 units = SectorUnits ? SectorUnits : 1;
    const quint32 sb = SectorBytes();
    const quint64 cb = quint64(spc) * sb;
    const quint32 batchSectors = units < 2 ? kBatchUnits : std::max<quint32>(kBatchUnits / units, 1);
    const quint32 perBatch =
        VolumeSectorCount < kSmallVolumeSectors ? 1 : std::max<quint32>(batchSectors / spc, 1);

    std::vector<quint8> buffer;
    try {
        buffer.assign(size_t(perBatch * cb), 0);
    } catch (const std::bad_alloc &) {
        return;
    }

    NtfsVotedFiles = 0;
    NtfsClusterElected = 0;
    NtfsGeometryGiven = 0;
    RemnantsAwaitingHash.clear();
    std::fill(std::begin(ClusterSizeVotes), std::end(ClusterSizeVotes), 0u);

    // The signature engine: the reader's own, or one for this search.
    RawFileSys *engine = qobject_cast<RawFileSys *>(SignatureEngine);
    std::unique_ptr<RawFileSys> ownEngine;
    if (!engine) {
        ownEngine.reset(new RawFileSys);
        ownEngine->SetClusterSectors(units, 0);
        engine = ownEngine.get();
    }
    QMutex dispatchMutex;
    RawTypeDispatch dispatch(RawDispatchPolicyFor(RawReaderKind::Fat), *engine, dispatchMutex);
    dispatch.Drive = DriveNumber;
    dispatch.SourceSectorCount = VolumeStartSector + VolumeSectorCount;
    dispatch.RemovableMedia = RemovableMedia != 0;
    if (AlternateRead)
        dispatch.AlternateRead = [this, sb](qint64 sector, void *out, quint32 bytes) {
            return bytes % sb == 0 && ReadImageSectors(sector, out, bytes / sb);
        };
    dispatch.RecordVideoAtom = [engine](const quint8 *s, quint8 drive, qint64 at) {
        engine->RecordVideoAtom(s, drive, at);
    };
    m_dispatch = &dispatch;
    m_searchEngine = engine;

    platform::RawDevice drive;
    if (!AlternateRead)
        drive = OpenDrive(DriveNumber);
    const SectorHandle handle = drive.IsOpen() ? &drive : nullptr;

    // Batches read ahead on reading threads where the source reads on
    // several at once (not those of a small volume, a cluster each).
    ClusterReadHost host(*this, handle);
    std::unique_ptr<SizingAhead> sizing;
    std::unique_ptr<DosBatchAhead> ahead;
    const int threads = FreeClusterWalk::ReaderThreads();
    if (perBatch > 1 && threads > 0 && SourceReadsConcurrently() && ConcurrentSectorReads()) {
        if (gApp.SignatureSearchOn)
            sizing = SizingAhead::Make(*this, &dispatch, engine, sb);
        ahead = DosBatchAhead::Make(host, sizing.get(), perBatch, cb, sb, rangeEnd, threads);
    }
    if (ahead)
        buffer = std::vector<quint8>(); // read here only when a batch read ahead did not read
    // A batch the critical-information search found blank as a whole
    // holds nothing this search could find, whatever the geometry and its
    // clusters' state: a folder start, a directory fragment, a FILE record
    // and a signature all need a sector whose first bytes are not all zero.
    // It is not read again. (A batch that runs past the cluster map's end
    // is taken as it comes: the search ends there.)
    auto searchedBlank = [&](quint64 batch) {
        const quint64 clusters = std::min<quint64>(perBatch, rangeEnd - batch);
        return (!UsedClusterMap || batch + clusters <= UsedClusterMapBytes)
               && SearchedBlank(ClusterToSector(batch), qint64(clusters * spc));
    };
    // The next batch from `batch` on that holds a cluster the search
    // examines (each one when it examines every cluster) and is not known
    // to be blank; rangeEnd if none.
    auto nextExamined = [&](quint64 batch, quint64 nextCluster) -> quint64 {
        for (; batch < rangeEnd; batch += perBatch) {
            if (!everyCluster && UsedClusterMap) {
                const quint64 limit = std::min<quint64>(rangeEnd, UsedClusterMapBytes);
                const quint64 from = std::max(batch, nextCluster);
                if (from >= limit)
                    return rangeEnd;
                const void *free = std::memchr(UsedClusterMap + from, 0, size_t(limit - from));
                if (!free)
                    return rangeEnd;
                const quint64 n = quint64(static_cast<const quint8 *>(free) - UsedClusterMap);
                batch = n / perBatch * perBatch;
            }
            if (!searchedBlank(batch))
                return batch;
        }
        return rangeEnd;
    };
    // The clusters of a batch not sized ahead: those in use or below `nextCluster`.
    std::vector<quint8> usedNow(perBatch, 0);
    auto usedOf = [&](quint64 batch, quint64 nextCluster) -> const quint8 * {
        for (quint64 k = 0; k < perBatch; ++k) {
            const quint64 n = batch + k;
            usedNow[size_t(k)] = n < nextCluster || (UsedClusterMap && (n >= UsedClusterMapBytes || UsedClusterMap[n]));
        }
        return usedNow.data();
    };
    const quint64 batchBytes = quint64(perBatch) * cb;

    emit SetMaxProgressValue(100);
    quint64 nextCluster = 0; // clusters below it belong to a file found before
    bool stop = false;
    for (quint64 b = 0; b < rangeEnd && !stop;) {
        if (WaitWhilePausedOrStopped())
            break;
        emit ProcessInfo(tr("Reading Cluster ") + QString::number(b * spc) + tr(" of ")
                         + QString::number(rangeEnd * spc));
        emit SetProgressValue(static_cast<unsigned long>(b * 100 / rangeEnd));
        if (ReaderLoop::CheckBadSectors(*this))
            break;
        if (searchedBlank(b)) {
            b += perBatch;
            continue;
        }

        const quint32 count = quint32(std::min<quint64>(perBatch, rangeEnd - b));
        bool loaded = false;
        const quint8 *data = buffer.data();
        const quint8 *look = nullptr;
        std::optional<SizingAhead::Scope> scope;
        auto load = [&] {
            loaded = true;
            if (ahead) {
                DosBatchAhead::Batch batch;
                const bool read = ahead->Take(b, &batch);
                // The batches that follow, as far as the search can tell now.
                quint64 next = b + perBatch;
                for (int k = 1; k < DosBatchAhead::kSlots && next < rangeEnd && !gApp.ScanStopRequested; ++k) {
                    next = nextExamined(next, nextCluster);
                    if (next >= rangeEnd)
                        break;
                    ahead->Ahead(next, usedOf(next, nextCluster));
                    next += perBatch;
                }
                if (read) {
                    data = batch.data;
                    look = batch.look;
                    scope.emplace(batch.finds, sizing ? sizing->Owner() : nullptr);
                    return;
                }
                try {
                    buffer.resize(size_t(batchBytes));
                } catch (const std::bad_alloc &) {
                    // Nothing to examine it in.
                    stop = true;
                    return;
                }
                data = buffer.data();
            }
            std::fill(buffer.begin(), buffer.end(), 0);
            // Clusters 0 and 1 may begin before the volume: those sectors stay zero.
            qint64 first = ClusterToSector(b);
            qint64 sectors = qint64(count) * spc;
            qint64 skipped = 0;
            if (first < 0) {
                skipped = std::min<qint64>(-first, sectors);
                first = 0;
            }
            // Only what the volume holds is read.
            const qint64 wanted = std::min<qint64>(sectors - skipped, VolumeSectorCount - first);
            if (wanted <= 0)
                return;
            ReadVolumeSectors(first, quint32(wanted), buffer.data() + skipped * sb, handle);
        };
        if (everyCluster)
            load();
        if (stop)
            break;

        // The batch's directory clusters that lost their start first: writers
        // extend a folder when they add a file's entry, after its data, so a
        // folder's later cluster follows the files it lists. Filed by their
        // entries, those files are not taken again for files found by their
        // content. (A folder's start comes before its files.)
        // Cluster `s` of the batch, the batch read first; null when the read
        // stopped the search.
        auto clusterOf = [&](quint32 s) -> const quint8 * {
            if (!loaded)
                load();
            return stop ? nullptr : data + quint64(s) * cb;
        };
        for (quint32 s = 0; s < count && !stop && !flat; ++s) {
            const quint64 n = b + s;
            if (n < 2 || n < nextCluster || (UsedClusterMap && (n >= UsedClusterMapBytes || UsedClusterMap[n])))
                continue;
            if (const quint8 *c = clusterOf(s); c && !IsFatFolderStart(c))
                TestBrokenDirectory(quint32(n), c, quint32(rangeEnd));
        }
        if (stop)
            break;

        quint64 nextBatch = b + perBatch;
        for (quint32 s = 0; s < count && !stop; ++s) {
            const quint64 n = b + s;
            if (WaitWhilePausedOrStopped()) {
                stop = true;
                break;
            }
            if (UsedClusterMap && n >= UsedClusterMapBytes) {
                stop = true;
                break;
            }
            const bool used = (UsedClusterMap && UsedClusterMap[n]) || n < nextCluster;
            if (used && !everyCluster)
                continue;
            const quint8 *c = clusterOf(s);
            if (!c)
                break;
            const quint8 *clusterLook = look ? look + quint64(s) * spc : nullptr;
            if (used) {
                if (!flat && n >= 2)
                    TestDirectoryStart(quint32(n), c, true);
                continue;
            }
            if (!flat && n >= 2 && TestDirectoryStart(quint32(n), c, false))
                continue;
            const qint64 clusterSector = ClusterToSector(n);
            for (quint32 i = 0; i < spc;) {
                if (gApp.ScanStopRequested) {
                    stop = true;
                    break;
                }
                const quint8 *sector = c + quint64(i) * sb;
                const qint64 relative = clusterSector + i;
                // A sector judged on a reading thread is looked at only for what it may hold.
                const quint8 judged = clusterLook ? clusterLook[i] : DosBatchAhead::kNotJudged;
                if ((judged & DosBatchAhead::kRecordStart) && IsFileRecordStart(sector)) {
                    // A 1024-byte record spans two 512-byte sectors.
                    const quint64 left = batchBytes - quint64(sector - data);
                    TestFileRecords(quint32(n), i, sector, left);
                    i += sb == 512 ? 2 : 1;
                    continue;
                }
                if (!gApp.SignatureSearchOn || relative < 0 || !(judged & DosBatchAhead::kDispatch)
                    || StartsWithZeros(sector)) {
                    ++i;
                    continue;
                }
                quint8 skip = 0;
                qint64 size = 0;
                if (!ProbeFileHeader(quint32(n), VolumeStartSector + relative, sector, handle, &skip, &size)
                    || skip != 1) {
                    ++i;
                    continue;
                }
                if (quint64(size) > cb) {
                    // The file's clusters are passed over, also into later batches.
                    const quint64 k = (quint64(size) + cb - 1) / cb;
                    for (quint64 m = n; m < n + k && UsedClusterMap && m < UsedClusterMapBytes; ++m)
                        UsedClusterMap[m] = 1;
                    nextCluster = n + k;
                    if (s + k >= perBatch)
                        nextBatch = b + ((s + k) / perBatch) * perBatch;
                    break;
                }
                if (quint64(size) > sb) {
                    i += quint32((quint64(size) + sb - 1) / sb);
                    continue;
                }
                ++i;
            }
        }
        b = nextBatch;
    }

    // End of the search. What the critical-information search found blank
    // is not taken for a later one.
    BlankRuns = {};
    BlankRunSectors = 0;
    ahead.reset();
    sizing.reset();
    drive.Close();
    m_dispatch = nullptr;
    m_searchEngine = nullptr;
    if (gApp.NtfsReader && !gApp.NtfsReader->RemnantRecords.isEmpty() && !NtfsClusterElected)
        ElectNtfsClusterSize();
    buffer.clear();
    buffer.shrink_to_fit();
    if (RemovableMedia)
        RunVideoPostProcessing(*engine, DriveNumber);
}
