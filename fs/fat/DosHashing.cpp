// Hashing the files the FAT reader finds, while the scan runs: the file's
// data walked once into every chosen algorithm, by where it was found: its
// FAT chain, a contiguous run, an NTFS record left on the volume (through
// the NTFS reader), a find of the signature scan (in the parts of its joined
// movie), or a camera movie whose media box lies apart.
#include "fs/fat/DosPartition.h"

#include "fs/common/FoundFileHashing.h"
#include "fs/common/SplitVideoFeed.h"
#include "fs/fat/QFileSysThread.h"
#include "fs/ntfs/NTFileSys.h"
#include "model/FoundEntry.h"
#include "signatures/engine/VideoRecords.h"

#include <limits>
#include <vector>

namespace {

constexpr quint32 kRawChunkSectors512 = 2048;   // 1 MiB of 512-byte sectors
constexpr quint32 kChainPieceBytes = 1u << 20;  // consecutive clusters read together
constexpr quint8 kDetailRawValid = 0x40;        // FoundEntry::detailFlags: rawDetail holds a camera code

} // namespace

void CDosPartition::HashFoundFile(FoundEntry *entry, bool computeNow)
{
    if (!entry || !computeNow)
        return;
    // An NTFS remnant met by the cluster search before the vote on its
    // cluster size ended: its runs would be read with a wrong size.
    if (entry->fsKind == FsNtfs && m_dispatch && !NtfsClusterElected) {
        RemnantsAwaitingHash.push_back(entry);
        return;
    }
    HashFoundEntry(*entry, [this, entry](const ContentSink &sink) { return FeedFileToHash(*entry, sink); });
}

ContentFeedResult CDosPartition::FeedFileToHash(FoundEntry &e, const ContentSink &sink, bool stopAtUnreadable)
{
    // Hashing and signature typing of this reader never overlap.
    std::lock_guard<std::mutex> lock(EngineMutex);
    const bool byContent = (e.entryFlags & kEntryRemnantOrSignature) != 0;
    const FoundPlace place = PlaceOf(e);
    if (std::holds_alternative<SourceSector>(place))
        return FeedRawFileToHash(e, sink);
    if (byContent && (e.detailFlags & kDetailRawValid) && EvidenceRemovable && EvidenceSourceKind >= 2
        && EvidenceSourceKind <= 4 && e.rawDetail >= 1 && e.rawDetail <= 8)
        return FeedCameraMovieToHash(e, sink);

    ContentFeedResult result;
    if (e.fsKind == FsNtfs) {
        NTFileSys *ntfs = EnsureNtfsReader();
        return ntfs ? ntfs->FeedRemnantFile(*this, NtfsRemnantClusterSectors, e, sink, stopAtUnreadable)
                    : result.Broken("the NTFS reader is not available");
    }
    if (e.size == 0)
        return result;
    const quint32 sectorBytes = SectorBytes();
    const SectorRead read = [this](qint64 sector, quint8 *buffer, quint32 count) {
        return ReadVolumeSectors(sector, count, buffer);
    };
    const qint64 volumeSectors = qMax<qint64>(VolumeSectorCount, 0);
    auto inside = [volumeSectors](qint64 sector, quint64 bytes, quint32 unit) {
        const quint64 sectors = bytes / unit + (bytes % unit ? 1 : 0);
        return sector >= 0 && (volumeSectors == 0 || (quint64(sector) <= quint64(volumeSectors)
                                                      && sectors <= quint64(volumeSectors - sector)));
    };
    std::vector<quint8> buffer;
    quint64 left = e.size;

    // Contiguous: a find of the cluster search from its start sector, or
    // any file when no FAT copy is trusted, from its first cluster. A
    // deleted file with a trusted FAT: its first cluster and the free
    // clusters after it (DeletedFileChain).
    const bool trusted = FatGeometrySource != FatNotTrusted && FatImage;
    const VolumeSector *foundAt = std::get_if<VolumeSector>(&place);
    const ClusterNumber *firstCluster = std::get_if<ClusterNumber>(&place);
    if (!foundAt && !firstCluster)
        return result.Broken("the data of this kind of entry cannot be located");
    if (foundAt || !trusted) {
        const qint64 first = foundAt ? qint64(qMin<quint64>(foundAt->Value(), quint64(volumeSectors)))
                                     : (SectorsPerCluster ? ClusterToSector(firstCluster->Value()) : -1);
        const qint64 start = first < 0 ? -1 : first + e.sectorOffset;
        if (!inside(start, e.size, sectorBytes))
            return result.Broken("the file lies outside the volume");
        FeedSectorRun(read, start, e.size, kChainPieceBytes / sectorBytes, sectorBytes, buffer, result, sink,
                      stopAtUnreadable, left);
        return result;
    }

    // The FAT chain, limited by the size; consecutive clusters read together.
    quint32 chainBytes = 0;
    quint32 *chain = IsDeletedEntry(e) ? DeletedFileChain(*firstCluster, &chainBytes, qint64(e.size))
                                       : FollowFatChain(*firstCluster, &chainBytes, true, qint64(e.size));
    const quint32 count = chain ? chainBytes / 4 : 0;
    const quint32 clusterSectors = SectorsPerCluster;
    const quint64 clusterBytes = quint64(clusterSectors) * sectorBytes;
    for (quint32 i = 0; i < count && left > 0;) {
        quint32 run = 1;
        while (i + run < count && chain[i + run] == chain[i] + run && quint64(run) * clusterBytes < kChainPieceBytes)
            ++run;
        const qint64 sector = ClusterToSector(chain[i]);
        const quint64 want = qMin<quint64>(quint64(run) * clusterBytes, left);
        if (!inside(sector, want, sectorBytes)) {
            result.Broken("a cluster of the chain lies outside the volume");
            break;
        }
        if (!FeedSectorRun(read, sector, want, run * clusterSectors, sectorBytes, buffer, result, sink,
                           stopAtUnreadable, left))
            break;
        i += run;
    }
    delete[] chain;
    if (left > 0 && result.Whole())
        result.Broken("the cluster chain ends before the file's size");
    return result;
}

ContentFeedResult CDosPartition::FeedRawFileToHash(FoundEntry &e, const ContentSink &sink)
{
    ContentFeedResult result;
    const quint32 sectorBytes = SectorBytes();
    const quint32 chunkSectors = qMax<quint32>(kRawChunkSectors512 / qMax(SectorUnits, 1u), 1);
    const qint64 sourceEnd = qMax<qint64>(VolumeStartSector, 0) + qMax<qint64>(VolumeSectorCount, 0);
    // A key that no joined movie carries: the file as one run.
    const FoundVideoRecord *movie = e.rawKey ? gApp.FoundVideoIndex.value(quint32(e.rawKey), nullptr) : nullptr;
    std::vector<VideoPiece> pieces;
    if (movie)
        pieces = FoundVideoPieces(*movie, sectorBytes, sourceEnd);
    if (!movie || pieces.empty())
        pieces = {{qint64(qMin<quint64>(std::get<SourceSector>(PlaceOf(e)).Value(),
                                        quint64(std::numeric_limits<qint64>::max()))),
                   e.size}};
    quint64 left = 0;
    for (const VideoPiece &p : pieces)
        left += p.bytes;
    const SectorRead read = [this](qint64 sector, quint8 *buffer, quint32 count) {
        return ReadSourceSectors(sector, buffer, count);
    };
    std::vector<quint8> buffer;
    for (const VideoPiece &p : pieces) {
        if (!FeedSectorRun(read, p.sector, p.bytes, chunkSectors, sectorBytes, buffer, result, sink, true, left))
            break;
    }
    return result;
}

ContentFeedResult CDosPartition::FeedCameraMovieToHash(FoundEntry &e, const ContentSink &sink)
{
    // The first sector: this reader's on FAT volumes and whole disks, else
    // through the reader of the source's file system.
    SourceFirstSector start;
    const bool found = EvidenceSourceKind == 2
                           ? (start.reader = this, CameraMovieFirstSector(e, &start.sector))
                           : SplitVideoFirstSector(e, EvidenceSourceKind, &start);
    if (!found || !start.reader)
        return ContentFeedResult().Broken("the movie's first sector is not known");
    return FeedSplitCameraVideo(*start.reader, start.sector, e.rawDetail, e.size, sink);
}
