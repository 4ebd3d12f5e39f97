// The signature scan of whole disks, disk images and lost drives: every
// sector of the source is tested against the signature tables, each file the
// signature engine sizes is filed under an extension folder inside the
// category folder of its type, and the sectors of a file whose size is known
// to be contiguous are jumped over. Nothing is written to the source.
#include "fs/fat/DosPartition.h"

#include "core/ForensicSettings.h"
#include "core/GlobalApp.h"
#include "fs/common/NodeChain.h"
#include "fs/common/ReaderSignatureEngine.h"
#include "fs/common/SectorTests.h"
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

// A run is 8 MiB of 512-byte sectors; sources with larger sectors read the
// same bytes in fewer sectors.
constexpr quint32 kRunSectors512 = 16384;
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

bool CDosPartition::IdentifyRawFile(const quint8 *sector, quint32 sectorBytes, char16_t *extension,
                                    FoundEntry &entry, qint64 sectorNumber, quint8 recordAtoms,
                                    quint8 *skipFlag)
{
    std::lock_guard<std::mutex> lock(EngineMutex);
    RawFileSys *raw = RawEngine();
    if (!raw || !sector || sectorBytes == 0)
        return false;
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

    quint8 localSkip = 0;
    quint8 *skip = skipFlag ? skipFlag : &localSkip;
    *skip = 0;
    // Any non-null mode asks for the full dispatch.
    static const int kFullDispatch = 1;
    const bool found = dispatch.IdentifyRawFile(sector, qsizetype(sectorBytes), extension, nullptr,
                                                &kFullDispatch, &entry, sectorNumber, 0, recordAtoms, skip);
    LastRawCategory = dispatch.LastRawCategory;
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

void CDosPartition::RawScan()
{
    const quint32 units = SectorUnits ? SectorUnits : 1;
    const quint32 sectorBytes = units * 512;
    const quint32 runSectors = units >= 2 ? kRunSectors512 / units : kRunSectors512;
    std::vector<quint8> run;
    try {
        run.resize(size_t(runSectors) * sectorBytes);
    } catch (const std::bad_alloc &) {
        emit ProcessInfo(tr("Not enough memory to scan the source."));
        return;
    }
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

    const qint64 first = qMax<qint64>(VolumeStartSector, 0);
    const qint64 volumeSectors = qMax<qint64>(VolumeSectorCount, 0);
    const qint64 end = first > std::numeric_limits<qint64>::max() - volumeSectors
                           ? std::numeric_limits<qint64>::max()
                           : first + volumeSectors;
    const QString ofText = QString::number(end);
    const quint32 questionEvery = sectorBytes / 2;
    quint64 tested = 0;
    qint64 next = first; // the next sector to test
    bool stopped = false;

    FoundEntry scratch{};
    FoundEntryExtent pictures{};
    char16_t extension[33] = {};

    for (qint64 runStart = first; runStart < end && !stopped;
         runStart = end - runStart > runSectors ? runStart + runSectors : end) {
        if (WaitWhilePausedOrStopped())
            break;
        ++ScanProgressCounter;
        const quint32 count = quint32(std::min<qint64>(runSectors, end - runStart));
        const qint64 runEnd = runStart + count;
        if (next >= runEnd)
            continue; // inside a file already sized: nothing here is tested
        // A failed read must not leave the previous run's bytes behind, or
        // they would be found a second time at these sectors.
        const size_t runBytes = size_t(count) * sectorBytes;
        std::memset(run.data(), 0, runBytes);
        ReadSourceSectors(runStart, run.data(), count, handle);

        qint64 s = std::max(next, runStart);
        while (s < runEnd) {
            if (WaitWhilePausedOrStopped()) {
                stopped = true;
                break;
            }
            if (tested % questionEvery == 0) {
                AskScanQuestions();
                if (s < end)
                    emit ProcessInfo(tr("Reading Sector ") + QString::number(s) + tr(" of ") + ofText);
                emit SetProgressValue(
                    volumeSectors ? (unsigned long)(quint64(runStart - first) * 100 / quint64(volumeSectors)) : 0);
            }
            ++tested;

            scratch = FoundEntry{};
            pictures = FoundEntryExtent{};
            scratch.extent = &pictures;
            scratch.extentKind = kExtentKindBlock;
            std::fill(std::begin(extension), std::end(extension), char16_t(0));
            quint8 skip = 0;
            const quint8 *bytes = run.data() + size_t(s - runStart) * sectorBytes;
            if (!IdentifyRawFile(bytes, sectorBytes, extension, scratch, s, 1, &skip)) {
                ++s;
                continue;
            }

            FatRawFileRecord file;
            file.startSector = s;
            file.size = qint64(qMin<quint64>(scratch.size, quint64(std::numeric_limits<qint64>::max())));
            file.contentTime = quint64(scratch.createdTimeLow) | (quint64(scratch.createdTimeHigh) << 32);
            file.videoKey = scratch.rawKey;
            file.cameraModelCode = scratch.rawDetail;
            file.cameraMovieFlag = (scratch.detailFlags & 0x40) ? 1 : 0;
            std::memcpy(file.pictures, pictures.values, sizeof file.pictures);
            file.extension = QString::fromUtf16(extension).left(kMaxExtensionUnits);
            QString detail;
            {
                std::lock_guard<std::mutex> lock(EngineMutex);
                if (auto *raw = qobject_cast<RawFileSys *>(SignatureEngine))
                    detail = raw->RawFileDetailText;
            }
            if (!detail.isEmpty()) {
                file.name = DetailTextAsName(detail) + QLatin1Char('.') + file.extension;
            }
            AddRawFoundFile(file, file.name.isEmpty() ? nullptr
                                                      : reinterpret_cast<const char16_t *>(file.name.utf16()));

            if (skip) {
                // Whole sectors of the file, at least its first one.
                const quint64 size = quint64(qMax<qint64>(file.size, 1));
                const quint64 sectors = (size + sectorBytes - 1) / sectorBytes;
                s = quint64(end - s) <= sectors ? end : s + qint64(sectors);
            } else {
                ++s;
            }
        }
        next = s;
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
    t.location = quint64(qMax<qint64>(file.startSector, 0));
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
