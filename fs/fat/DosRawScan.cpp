// The signature scan of whole disks, disk images and lost drives: every
// sector of the source is tested against the signature tables, each file the
// signature engine sizes is filed under an extension folder inside the
// category folder of its type, and the sectors of a file whose size is known
// to be contiguous are jumped over. Nothing is written to the source.
#include "fs/fat/DosPartition.h"

#include "core/ForensicSettings.h"
#include "core/GlobalApp.h"
#include "core/PageAlignedBytes.h"
#include "fs/common/NodeChain.h"
#include "fs/common/ReaderSignatureEngine.h"
#include "fs/common/SectorSearchPool.h"
#include "fs/common/SectorTests.h"
#include "fs/common/ThreadDispatch.h"
#include "fs/common/ReaderLoop.h"
#include "model/FoundModel.h"
#include "signatures/engine/RawFileSys.h"
#include "signatures/engine/RawTypeDispatch.h"

#include <QMutexLocker>

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

namespace {

// Files of one extension folder after the first one.
constexpr quint32 kFolderFilesAfterFirst = kRawTypeFolderFiles - 1;
// Longest extension a found file keeps.
constexpr int kMaxExtensionUnits = 15;
// Every file up to this count is announced, later ones every 2048th.
constexpr quint32 kAnnounceEveryFileUpTo = 100;
constexpr quint32 kAnnounceInterval = 2048;

quint32 CategoryFolderId(quint8 code)
{
    switch (code) {
    case 1: return kCategoryPhotos;
    case 2: return kCategoryAudio;
    case 3: return kCategoryVideo;
    case 4: return kCategoryDocument;
    case 5: return kCategoryArchive;
    case 6: return kCategoryApplication;
    case 7: return kCategoryText;
    case 8: return kCategoryOthers;
    default: return 0;
    }
}

} // namespace

// --- The signature engine and its dispatch ----------------------------------------------

RawTypeDispatch *CDosPartition::RawScanDispatch()
{
    RawFileSys *raw = RawEngine();
    if (!raw)
        return nullptr;
    if (!m_rawDispatch || m_rawDispatchEngine != raw) {
        m_rawDispatch = std::make_shared<RawTypeDispatch>(RawDispatchPolicyFor(RawReaderKind::Fat), *raw,
                                                          m_rawDispatchMutex);
        m_rawDispatchEngine = raw;
    }
    RawTypeDispatch &dispatch = *m_rawDispatch;
    dispatch.Drive = DriveNumber;
    // Sector numbers are absolute: the source ends where the volume ends.
    const qint64 start = qMax<qint64>(VolumeStartSector, 0);
    const qint64 count = qMax<qint64>(VolumeSectorCount, 0);
    dispatch.SourceSectorCount = start > std::numeric_limits<qint64>::max() - count
                                     ? std::numeric_limits<qint64>::max()
                                     : start + count;
    dispatch.RemovableMedia = RemovableMedia != 0;
    // The image read path reads whole sectors of the reader's size.
    if (bool(dispatch.AlternateRead) != (AlternateRead != 0)) {
        if (AlternateRead)
            dispatch.AlternateRead = [this](qint64 at, void *buffer, quint32 bytes) {
                const quint32 unit = SectorBytes();
                return ReadImageSectors(at, buffer, (bytes + unit - 1) / unit);
            };
        else
            dispatch.AlternateRead = nullptr;
    }
    if (!dispatch.RecordVideoAtom)
        dispatch.RecordVideoAtom = [raw](const quint8 *bytes, quint8 drive, qint64 at) {
            raw->RecordVideoAtom(bytes, drive, at);
        };
    return &dispatch;
}

bool CDosPartition::IdentifyRawFile(const quint8 *sector, quint32 sectorBytes, char16_t *extension,
                                    FoundEntry &entry, qint64 sectorNumber, quint8 recordAtoms,
                                    quint8 *skipFlag)
{
    std::lock_guard<std::mutex> lock(EngineMutex);
    RawTypeDispatch *dispatch = sector && sectorBytes ? RawScanDispatch() : nullptr;
    if (!dispatch)
        return false;
    quint8 localSkip = 0;
    quint8 *skip = skipFlag ? skipFlag : &localSkip;
    *skip = 0;
    // Any non-null mode asks for the full dispatch.
    static const int kFullDispatch = 1;
    const bool found = dispatch->IdentifyRawFile(sector, qsizetype(sectorBytes), extension, nullptr,
                                                 &kFullDispatch, &entry, sectorNumber, 0, recordAtoms, skip);
    LastRawCategory = dispatch->LastRawCategory;
    if (!found)
        *skip = 0;
    return found;
}

// --- Questions --------------------------------------------------------------------------------

void CDosPartition::AskScanQuestions()
{
    CheckBadSectors();
    CheckLowMemory();
}

// --- The scan -------------------------------------------------------------------------------------

// The state of one signature scan's walk over the source, whichever thread
// sizes its files: the next sector to test, the sectors tested (every
// `questionEvery`th is a check point) and the filing of what is found.
struct CDosPartition::RawWalk
{
    explicit RawWalk(CDosPartition &reader) : r(reader) {}
    CDosPartition &r;
    SectorHandle handle = nullptr;
    qint64 first = 0;
    qint64 end = 0;
    qint64 volumeSectors = 0;
    quint32 sectorBytes = 512;
    quint32 runSectors = 1;
    quint32 questionEvery = 256;
    QString ofText;
    quint64 tested = 0;
    qint64 next = 0; // the next sector to test

    // The questions, the progress text and value at sector `s` of the run
    // that begins at `runStart`.
    void CheckPoint(qint64 s, qint64 runStart)
    {
        r.AskScanQuestions();
        if (s < end)
            emit r.ProcessInfo(CDosPartition::tr("Reading Sector ") + QString::number(s) + CDosPartition::tr(" of ")
                               + ofText);
        emit r.SetProgressValue(
            volumeSectors ? (unsigned long)(quint64(runStart - first) * 100 / quint64(volumeSectors)) : 0);
    }

    // Lists the file found at `s`; the walk goes on after its sectors when
    // `skip` says they follow one another, else at the next sector.
    void List(qint64 s, const FoundEntry &scratch, const FoundEntryExtent &pictures, const char16_t *extension,
              const QString &detail, quint8 skip)
    {
        FatRawFileRecord file;
        file.startSector = s;
        file.size = qint64(qMin<quint64>(scratch.size, quint64(std::numeric_limits<qint64>::max())));
        file.contentTime = quint64(scratch.createdTimeLow) | (quint64(scratch.createdTimeHigh) << 32);
        file.videoKey = scratch.rawKey;
        file.cameraModelCode = scratch.rawDetail;
        file.cameraMovieFlag = (scratch.detailFlags & 0x40) ? 1 : 0;
        std::memcpy(file.pictures, pictures.values, sizeof file.pictures);
        file.extension = QString::fromUtf16(extension).left(kMaxExtensionUnits);
        if (!detail.isEmpty()) {
            QString text = detail;
            file.name = DetailTextAsName(text) + QLatin1Char('.') + file.extension;
        }
        r.AddRawFoundFile(file, file.name.isEmpty() ? nullptr : reinterpret_cast<const char16_t *>(file.name.utf16()));
        if (skip) {
            // Whole sectors of the file, at least its first one.
            const quint64 size = quint64(qMax<qint64>(file.size, 1));
            const quint64 sectors = (size + sectorBytes - 1) / sectorBytes;
            next = quint64(end - s) <= sectors ? end : s + qint64(sectors);
        } else {
            next = s + 1;
        }
    }

    // The reader's own dispatch of sector `s`; true when a file was listed.
    bool Dispatch(const quint8 *bytes, qint64 s)
    {
        FoundEntry scratch{};
        FoundEntryExtent pictures{};
        scratch.extent = &pictures;
        scratch.extentKind = kExtentKindBlock;
        char16_t extension[33] = {};
        quint8 skip = 0;
        if (!r.IdentifyRawFile(bytes, sectorBytes, extension, scratch, s, 1, &skip))
            return false;
        QString detail;
        {
            std::lock_guard<std::mutex> lock(r.EngineMutex);
            if (auto *raw = qobject_cast<RawFileSys *>(r.SignatureEngine))
                detail = raw->RawFileDetailText;
        }
        List(s, scratch, pictures, extension, detail, skip);
        return true;
    }

    // Sectors [next, to) of the run at `runStart` are tested and hold no
    // file: their check points. False at a stop.
    bool PassTo(qint64 to, qint64 runStart)
    {
        if (to <= next)
            return true;
        const quint64 span = quint64(to - next);
        const quint64 into = tested % questionEvery;
        for (quint64 at = into == 0 ? 0 : questionEvery - into; at < span; at += questionEvery) {
            if (r.WaitWhilePausedOrStopped())
                return false;
            CheckPoint(next + qint64(at), runStart);
        }
        tested += span;
        next = to;
        return true;
    }
};

namespace {

// A worker's own engine and dispatch, set up as the scan's.
class RawSizingWorker : public SectorSearchPool::Worker
{
public:
    RawSizingWorker(const RawTypeDispatch &scan, const RawFileSys &engine, quint32 sectorBytes)
        : m_own(scan, engine, false), m_sectorBytes(sectorBytes)
    {
    }

    void Size(const quint8 *sector, qint64 sectorNumber, SectorSearchPool::Find *find,
              const RawFileSys::HeldSectors *held) override
    {
        RawFileSys &engine = m_own.Engine();
        struct Holding
        {
            RawFileSys &engine;
            ~Holding() { engine.Held = nullptr; }
        } holding{engine};
        engine.Held = held;
        quint8 skip = 0;
        find->found = m_own.Identify(sector, m_sectorBytes, sectorNumber, 1, find->extension, &find->entry,
                                     &find->pictures, &skip);
        find->skip = find->found ? skip : 0;
        find->category = m_own.Dispatch().LastRawCategory;
        if (find->found)
            find->detail = engine.RawFileDetailText;
    }

private:
    ThreadDispatch m_own;
    const quint32 m_sectorBytes;
};

class RawScanHost : public SectorSearchPool::Host
{
public:
    RawScanHost(CDosPartition &reader, SectorHandle handle, RawTypeDispatch &scan, RawFileSys &engine,
                quint32 sectorBytes)
        : m_reader(reader), m_handle(handle), m_scan(scan), m_engine(engine), m_sectorBytes(sectorBytes),
          m_probe(scan.Policy(), engine, m_probeMutex)
    {
        m_probe.RemovableMedia = scan.RemovableMedia;
        m_probe.RecordVideoAtom = scan.RecordVideoAtom;
    }

    // What the read does not fill it leaves zeros, whatever the buffer held.
    bool ReadRun(qint64 start, quint8 *buffer, quint32 count) override
    {
        return m_reader.ReadSourceSectors(start, buffer, count, m_handle);
    }
    bool ReadAhead(qint64 start, quint64 count) override { return m_reader.ReadSourceAhead(start, count, m_handle); }
    bool Cached(qint64 start, quint64 count) override { return m_reader.SourceCached(start, count, m_handle); }
    int WorkFor(const quint8 *sector) override
    {
        switch (m_probe.WorkFor(sector, qsizetype(m_sectorBytes))) {
        case RawTypeDispatch::SectorWork::None: return 0;
        case RawTypeDispatch::SectorWork::InOrder: return 1;
        case RawTypeDispatch::SectorWork::AnyThread: return 2;
        }
        return 1;
    }
    std::unique_ptr<SectorSearchPool::Worker> MakeWorker() override
    {
        return std::unique_ptr<SectorSearchPool::Worker>(new (std::nothrow)
                                                             RawSizingWorker(m_scan, m_engine, m_sectorBytes));
    }

private:
    CDosPartition &m_reader;
    SectorHandle m_handle;
    RawTypeDispatch &m_scan;
    RawFileSys &m_engine;
    const quint32 m_sectorBytes;
    QMutex m_probeMutex;
    RawTypeDispatch m_probe; // asked by the workers; sizes nothing
};

} // namespace

bool CDosPartition::RawScanOnWorkers(RawWalk &walk, int workers)
{
    RawTypeDispatch *scan = nullptr;
    RawFileSys *raw = nullptr;
    {
        std::lock_guard<std::mutex> lock(EngineMutex);
        scan = RawScanDispatch();
        raw = RawEngine();
    }
    if (!scan || !raw)
        return false;
    RawScanHost host(*this, walk.handle, *scan, *raw, walk.sectorBytes);
    SectorSearchPool pool(host, walk.first, walk.end, walk.runSectors, walk.sectorBytes);
    if (!pool.Start(workers))
        return false;

    const qint64 end = walk.end;
    while (!WaitWhilePausedOrStopped()) {
        const SectorSearchPool::Run *run = pool.Next();
        if (!run)
            break;
        ++ScanProgressCounter;
        const qint64 runEnd = run->start + qint64(run->count);
        if (walk.next >= runEnd)
            continue; // inside a file already sized: nothing here is tested
        // The candidate at `s` (`find`: the worker's find, -1 none) as the
        // walk on this thread alone takes it; false at a stop.
        const auto take = [&](qint64 s, int find) {
            if (!walk.PassTo(s, run->start) || WaitWhilePausedOrStopped())
                return false;
            if (walk.tested % walk.questionEvery == 0)
                walk.CheckPoint(s, run->start);
            ++walk.tested;
            bool listed = false;
            if (find >= 0) {
                const SectorSearchPool::Find &f = run->finds[size_t(find)];
                if (f.found) {
                    // As the reader's own dispatch leaves it.
                    LastRawCategory = f.category;
                    {
                        std::lock_guard<std::mutex> lock(EngineMutex);
                        scan->LastRawCategory = f.category;
                    }
                    walk.List(s, f.entry, f.pictures, f.extension, f.detail, f.skip);
                    listed = true;
                }
            } else if (run->bytes) {
                listed = walk.Dispatch(run->bytes + size_t(s - run->start) * walk.sectorBytes, s);
            }
            if (!listed)
                walk.next = s + 1;
            pool.SetFloor(walk.next);
            return true;
        };
        bool stopped = false;
        for (const SectorSearchPool::Candidate &c : run->candidates) {
            if (c.find != SectorSearchPool::kPassedOver && c.sector >= walk.next && !take(c.sector, c.find)) {
                stopped = true;
                break;
            }
            // The sectors the worker passed over and the walk has not:
            // looked up here, in order.
            for (qint64 s = std::max(walk.next, c.sector); s < c.passedTo && !stopped;
                 s = std::max(s + 1, walk.next)) {
                if (host.WorkFor(run->bytes + size_t(s - run->start) * walk.sectorBytes) != 0 && !take(s, -1))
                    stopped = true;
            }
            if (stopped)
                break;
        }
        if (stopped || !walk.PassTo(qMin(runEnd, end), run->start))
            break;
    }
    return true;
}

void CDosPartition::RawScan()
{
    const quint32 units = SectorUnits ? SectorUnits : 1;
    const quint32 sectorBytes = units * 512;
    // A run is 8 MiB of 512-byte sectors; sources with larger sectors read
    // the same bytes in fewer sectors.
    const quint32 run512 = SectorSearchPool::RunSectors512();
    const quint32 runSectors = units >= 2 ? qMax<quint32>(1, run512 / units) : run512;
    // The drive stays open for the whole scan; image sources read through
    // their own path.
    platform::RawDevice device;
    if (!AlternateRead)
        device = OpenDrive(DriveNumber);
    const SectorHandle handle = device.IsOpen() ? &device : nullptr;

    {
        QMutexLocker lock(&gApp.FoundModelMutex);
        gApp.FoundTotalBytes = 0;
        gApp.FoundFileCount = 0;
        gApp.FoundFolderCount = 0;
        gApp.FoundEntryCount = 0;
    }
    gApp.FoundFileNotifyCount = 0;
    NextFolderId = 2;

    if (RemovableMedia) {
        gApp.PhaseText = tr("Phase 1 of 2");
        gApp.ScanPhase = 5;
    } else {
        gApp.ScanPhase = 2;
    }
    emit SetMaxProgressValue(100);
    ScanProgressCounter = 1;
    emit SetProgressValue(1);

    RawWalk walk(*this);
    walk.handle = handle;
    walk.first = qMax<qint64>(VolumeStartSector, 0);
    walk.volumeSectors = qMax<qint64>(VolumeSectorCount, 0);
    walk.end = walk.first > std::numeric_limits<qint64>::max() - walk.volumeSectors
                   ? std::numeric_limits<qint64>::max()
                   : walk.first + walk.volumeSectors;
    walk.sectorBytes = sectorBytes;
    walk.runSectors = runSectors;
    walk.ofText = QString::number(walk.end);
    walk.questionEvery = sectorBytes / 2;
    walk.next = walk.first;
    const qint64 first = walk.first;
    const qint64 end = walk.end;

    // Several workers where the source may be read on several threads at
    // once; else, or when they cannot start, on this thread alone.
    const int workers = SectorSearchPool::WorkerThreads();
    const bool pooled = workers > 1 && SourceReadsConcurrently() && ConcurrentSectorReads()
                        && RawScanOnWorkers(walk, workers);

    PageAlignedBytes run;
    if (!pooled) {
        try {
            run.resize(size_t(runSectors) * sectorBytes);
        } catch (const std::bad_alloc &) {
            emit ProcessInfo(tr("Not enough memory to scan the source."));
            return;
        }
    }
    bool stopped = pooled;
    for (qint64 runStart = first; runStart < end && !stopped;
         runStart = end - runStart > runSectors ? runStart + runSectors : end) {
        if (WaitWhilePausedOrStopped())
            break;
        ++ScanProgressCounter;
        const quint32 count = quint32(std::min<qint64>(runSectors, end - runStart));
        const qint64 runEnd = runStart + count;
        if (walk.next >= runEnd)
            continue; // inside a file already sized: nothing here is tested
        // A failed read must not leave the previous run's bytes behind, or
        // they would be found a second time at these sectors: the read
        // leaves zeros where it did not read.
        ReadSourceSectors(runStart, run.data(), count, handle);

        qint64 s = std::max(walk.next, runStart);
        while (s < runEnd) {
            if (WaitWhilePausedOrStopped()) {
                stopped = true;
                break;
            }
            if (walk.tested % walk.questionEvery == 0)
                walk.CheckPoint(s, runStart);
            ++walk.tested;
            if (!walk.Dispatch(run.data() + size_t(s - runStart) * sectorBytes, s)) {
                ++s;
                continue;
            }
            s = walk.next;
        }
        walk.next = s;
    }

    if (RemovableMedia) {
        emit ResetProgress();
        gApp.PhaseText = tr("Phase 2 of 2");
        gApp.ScanPhase = 2;
        RawFileSys *raw = nullptr;
        {
            std::lock_guard<std::mutex> lock(EngineMutex);
            raw = RawEngine();
        }
        // Not under the engine's lock: the joining passes read sectors and
        // report through the reader's signals, and may take as long.
        if (raw)
            RunVideoPostProcessing(*raw, DriveNumber);
    }
    emit FileFoundForPID();
    // The extension folders are in the model now; their records go.
    FreeFolderData();
    RawTypeFolderByName.clear();
    RawTypeFolderCount.clear();
}

// --- Filing -----------------------------------------------------------------------------------------

void CDosPartition::AddRawFoundFile(const FatRawFileRecord &file, const char16_t *name)
{
    FoundTreeFeed &feed = TreeFeed();
    const QString extension = file.extension.left(kMaxExtensionUnits);

    // The extension folder: the first with room, "<ext>", "<ext>1", ...
    FatFolderRecord *folder = nullptr;
    QString folderName = extension;
    for (quint32 n = 1; !folder; ++n) {
        const auto known = RawTypeFolderByName.constFind(folderName);
        FatFolderRecord *record = known == RawTypeFolderByName.constEnd() ? nullptr : FolderById.value(*known);
        if (!record)
            break; // not made yet in this scan
        quint32 &filesAfterFirst = RawTypeFolderCount[record->id];
        if (filesAfterFirst < kFolderFilesAfterFirst) {
            ++filesAfterFirst;
            record->firstCluster = filesAfterFirst;
            folder = record;
            break;
        }
        folderName = extension + QString::number(n);
    }

    if (!folder) {
        bool newRoot = false;
        {
            QMutexLocker lock(&gApp.FoundModelMutex);
            if (gApp.FoundEntryCount == 0) {
                gApp.FoundEntryCount = 1;
                ++gApp.FoundFolderCount;
                newRoot = true;
            }
        }
        if (newRoot)
            CreateRootEntryAndItem(feed, RootKindFat);

        folder = new (std::nothrow) FatFolderRecord();
        char16_t *folderUnits = folder ? NewNameBuffer(folderName.left(kMaxEntryNameUnits)) : nullptr;
        if (!folderUnits) {
            delete folder;
            return;
        }
        folder->id = quint32(NextFolderId++);
        folder->parentId = CategoryFolderId(LastRawCategory);
        folder->firstCluster = 0;
        folder->sourceKind = FatSourceEntry;
        folder->flags = 0x04;
        folder->name = folderUnits;
        folder->nameBytes = quint32(folderName.left(kMaxEntryNameUnits).size()) * 2;
        AppendToChain(FolderList, FolderListTail, folder);
        FoldersByCluster.insert(folder->firstCluster, folder);
        FolderById.insert(folder->id, folder);
        RawTypeFolderByName.insert(folderName, folder->id);
        RawTypeFolderCount.insert(folder->id, 0);

        FoundEntry f{};
        f.attributes = kAttrFolder;
        f.id = folder->id;
        f.parentId = folder->parentId;
        f.location = folder->id;
        f.entryFlags = kEntryRemnantOrSignature;
        f.category = LastRawCategory;
        f.fsKind = FsFat;
        {
            QMutexLocker lock(&gApp.FoundModelMutex);
            ++gApp.FoundEntryCount;
            ++gApp.FoundFolderCount;
        }
        if (InsertFoundEntry(feed, f, NameView(folderName.left(kMaxEntryNameUnits)), RootKindFat))
            folder->AddedToModel = 1;
    }

    FoundEntry t{};
    t.attributes = kAttrFile;
    t.entryFlags = kEntryRemnantOrSignature;
    t.size = quint64(qMax<qint64>(file.size, 0));
    SetFoundPlace(t, SourceSector(quint64(qMax<qint64>(file.startSector, 0))));
    t.id = quint32(NextFolderId++);
    t.parentId = folder->id;
    t.createdTimeLow = quint32(file.contentTime);
    t.createdTimeHigh = quint32(file.contentTime >> 32);
    t.rawKey = file.videoKey;
    t.rawDetail = file.cameraModelCode;
    if (file.cameraMovieFlag)
        t.detailFlags = quint8(t.detailFlags | 0x40);
    FoundEntryExtent pictures{};
    t.fsKind = FsFat;
    if (file.pictures[0] || file.pictures[1] || file.pictures[2] || file.pictures[3]) {
        std::memcpy(pictures.values, file.pictures, sizeof pictures.values);
        t.extent = &pictures;
        t.extentKind = kExtentKindBlock;
    }

    const QString given = name ? QString::fromUtf16(name) : QString();
    const QString fileName = !given.isEmpty() ? given
                                               : QString::number(file.startSector) + QLatin1Char('.') + extension;

    {
        QMutexLocker lock(&gApp.FoundModelMutex);
        ++gApp.FoundEntryCount;
        ++gApp.FoundFileCount;
        gApp.FoundTotalBytes += t.size;
    }
    const quint32 announced = gApp.FoundFileNotifyCount;
    if (announced <= kAnnounceEveryFileUpTo || announced % kAnnounceInterval == 0)
        emit FileFoundForPID();
    gApp.FoundFileNotifyCount = announced + 1;

    FoundEntry *added = InsertFoundEntry(feed, t, NameView(fileName.left(kMaxEntryNameUnits)), RootKindFat);
    if (added && ScanHashChoice().duringScanning && !gApp.ScanInfoLoadActive)
        HashFoundFile(added, true);
    emit SetStatusMsg_Raw(false);
}
