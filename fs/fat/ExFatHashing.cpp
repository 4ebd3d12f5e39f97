// Hashing the files the exFAT reader finds, while the scan runs: the file's
// data walked once into every chosen algorithm, by where it was found: its
// cluster chain (or consecutive clusters), the clusters of a former FAT
// file system, an NTFS record left on the volume (through the NTFS reader),
// a find of the cluster search by its content (the parts of its joined
// movie), or a camera movie whose media box lies apart.
#include "fs/fat/CexFAT.h"

#include "fs/common/FoundFileHashing.h"
#include "fs/common/SplitVideoFeed.h"
#include "fs/ntfs/NTFileSys.h"
#include "model/FoundEntry.h"
#include "signatures/engine/VideoRecords.h"

#include <limits>
#include <vector>

namespace {

constexpr quint64 kForeignNtfsBase = 0xFFFFFE;
constexpr quint32 kPieceBytes = 1u << 20;    // consecutive clusters read together
constexpr quint8 kDetailRawValid = 0x40;      // FoundEntry::detailFlags: rawDetail holds a camera code

} // namespace

void CexFAT::HashFoundFile(FoundEntry *entry)
{
    if (!entry)
        return;
    // An NTFS remnant met before the vote on its cluster size ended: its
    // runs would be read with a wrong size.
    if ((entry->fsKind == FsNtfs || entry->dataStart == kForeignNtfsBase) && !NtfsRemnantDecided) {
        m_remnantsAwaitingHash.push_back(entry);
        return;
    }
    HashFoundEntry(*entry, [this, entry](const ContentSink &sink) { return FeedFileToHash(*entry, sink); });
}

void CexFAT::HashAwaitingRemnants()
{
    std::vector<FoundEntry *> waiting;
    waiting.swap(m_remnantsAwaitingHash);
    for (FoundEntry *e : waiting)
        HashFoundFile(e);
}

ContentFeedResult CexFAT::FeedFileToHash(FoundEntry &e, const ContentSink &sink, bool stopAtUnreadable)
{
    ContentFeedResult result;
    const bool byContent = (e.entryFlags & kEntryRemnantOrSignature) && e.fsKind == FsExFat;
    if (byContent && (e.detailFlags & kDetailRawValid) && MediaRemovableText && MediaCode >= 2 && MediaCode <= 4
        && e.rawDetail >= 1 && e.rawDetail <= 8)
        return HashSplitVideo(e, sink);
    if (byContent)
        return HashRawFile(e, sink, stopAtUnreadable);
    if (e.fsKind == FsNtfs || e.dataStart == kForeignNtfsBase) {
        NTFileSys *ntfs = EnsureNtfsReader();
        return ntfs ? ntfs->FeedRemnantFile(*this, NtfsRemnantCluster, e, sink, stopAtUnreadable)
                    : result.Broken("the NTFS reader is not available");
    }
    if (e.size == 0)
        return result;
    const quint32 sectorBytes = SectorBytes();
    const qint64 volumeSectors = qMax<qint64>(VolumeLength, 0);
    const SectorRead read = [this](qint64 sector, quint8 *buffer, quint32 count) {
        return ReadVolumeSectors(sector, count, buffer);
    };
    auto inside = [volumeSectors, sectorBytes](qint64 sector, quint64 bytes) {
        const quint64 sectors = bytes / sectorBytes + (bytes % sectorBytes ? 1 : 0);
        return sector >= 0
            && (volumeSectors == 0 || (sector <= volumeSectors && sectors <= quint64(volumeSectors - sector)));
    };
    std::vector<quint8> buffer;
    quint64 left = e.size;

    if (e.fsKind == FsFat) {
        // A file of a former FAT: consecutive clusters of its own size from
        // its folder's base.
        if (e.sectorsPerCluster == 0 || e.location > quint64(std::numeric_limits<quint32>::max()))
            return result.Broken("the file's cluster size is not known");
        const quint64 first = e.dataStart + quint64(e.sectorsPerCluster) * e.location;
        if (first > quint64(std::numeric_limits<qint64>::max()) || !inside(qint64(first), e.size))
            return result.Broken("the file lies outside the volume");
        FeedSectorRun(read, qint64(first), e.size, kPieceBytes / sectorBytes, sectorBytes, buffer, result, sink,
                      stopAtUnreadable, left);
        return result;
    }
    if (e.fsKind != FsExFat)
        return result.Broken("no data path for this kind of entry");

    // The FAT chain of a live chained file, the still-whole chain of a
    // deleted one; else consecutive clusters (a NoFatChain file, no usable FAT).
    const bool followFat = !IsDeletedEntry(e) && FatState != ExFatNoFat && (e.entryFlags & kEntryCompressedOrFatChain);
    const std::vector<quint32> chain = FileDataClusters(e, followFat);
    const quint64 clusterBytes = quint64(SectorsPerCluster) * sectorBytes;
    if (clusterBytes == 0)
        return result.Broken("the cluster size is not known");
    for (size_t i = 0; i < chain.size() && left > 0;) {
        size_t run = 1;
        while (i + run < chain.size() && chain[i + run] == chain[i] + run && run * clusterBytes < kPieceBytes)
            ++run;
        if (chain[i] < 2 || quint64(chain[i]) + run - 1 > quint64(ClusterCount) + 1) {
            result.Broken("a cluster of the chain lies outside the cluster heap");
            break;
        }
        const qint64 sector = qint64(ClusterToSector(chain[i])) + e.sectorOffset;
        const quint64 want = qMin<quint64>(run * clusterBytes, left);
        if (!inside(sector, want)) {
            result.Broken("a cluster of the chain lies outside the volume");
            break;
        }
        if (!FeedSectorRun(read, sector, want, quint32(run) * SectorsPerCluster, sectorBytes, buffer, result, sink,
                           stopAtUnreadable, left))
            break;
        i += run;
    }
    if (left > 0 && result.Whole())
        result.Broken("the cluster chain ends before the file's size");
    return result;
}

ContentFeedResult CexFAT::HashRawFile(FoundEntry &e, const ContentSink &sink, bool stopAtUnreadable)
{
    ContentFeedResult result;
    const quint32 sectorBytes = SectorBytes();
    const quint32 chunkSectors = qMax<quint32>(kPieceBytes / sectorBytes, 1);
    const qint64 sourceEnd = qMax<qint64>(VolumeStart, 0) + qMax<qint64>(VolumeLength, 0);
    const FoundVideoRecord *movie = e.rawKey ? gApp.FoundVideoIndex.value(quint32(e.rawKey), nullptr) : nullptr;
    std::vector<VideoPiece> pieces;
    if (movie)
        pieces = FoundVideoPieces(*movie, sectorBytes, sourceEnd);
    if (!movie || pieces.empty()) {
        // A key that no joined movie carries: the file as one run from its
        // first sector.
        const quint64 cluster = ClusterToSector(quint32(e.location));
        if (cluster == std::numeric_limits<quint64>::max() || e.location > quint64(ClusterCount) + 1)
            return result.Broken("the file lies outside the cluster heap");
        pieces = {{VolumeStart + qint64(cluster) + e.sectorOffset, e.size}};
    }
    quint64 left = 0;
    for (const VideoPiece &p : pieces) {
        const quint64 sectors = p.bytes / sectorBytes + (p.bytes % sectorBytes ? 1 : 0);
        if (p.sector < 0 || (sourceEnd > 0 && (p.sector > sourceEnd || sectors > quint64(sourceEnd - p.sector))))
            return result.Broken("the file lies outside the volume");
        left += p.bytes;
    }
    const SectorRead read = [this](qint64 sector, quint8 *buffer, quint32 count) {
        return ReadSourceSectors(sector, buffer, count);
    };
    std::vector<quint8> buffer;
    for (const VideoPiece &p : pieces)
        if (!FeedSectorRun(read, p.sector, p.bytes, chunkSectors, sectorBytes, buffer, result, sink, stopAtUnreadable,
                           left))
            break;
    return result;
}

ContentFeedResult CexFAT::HashSplitVideo(FoundEntry &e, const ContentSink &sink)
{
    qint64 first = 0;
    if (!CameraMovieFirstSector(e, &first))
        return ContentFeedResult().Broken("the movie's first sector is not known");
    return FeedSplitCameraVideo(*this, first, e.rawDetail, e.size, sink);
}
