#include "ui/preview/extract/FatPreviewExtract.h"

#include "core/GlobalApp.h"
#include "fs/fat/DosPartition.h"
#include "fs/fat/QFileSysThread.h"
#include "model/FoundEntry.h"
#include "saving/FoundByContentPlan.h"
#include "signatures/engine/VideoRecords.h"
#include "ui/preview/kinds/FileTypeClasses.h"

#include <limits>
#include <mutex>
#include <vector>

namespace {

// A signature find's read: 2048 sectors of 512 bytes, fewer larger ones.
constexpr quint32 kChunkBytes = 2048 * 512;

bool NamesJoinedMovie(const FoundEntry &entry)
{
    const FoundVideoRecord *movie = entry.rawKey ? gApp.FoundVideoIndex.value(quint32(entry.rawKey), nullptr) : nullptr;
    if (!movie)
        return false;
    switch (movie->kind) {
    case VideoMdatAttached:
    case VideoDataFirstAt500:
    case VideoMdatAttachedAt500:
    case VideoDataFirst:
        return true;
    default:
        return false;
    }
}

} // namespace

bool IsSignatureScanFind(const FoundEntry &entry)
{
    return (entry.entryFlags & kEntryRemnantOrSignature) && IsRawScanSource(gApp.SelectedDrive);
}

QString WriteFatRawPreview(CDosPartition &fat, FoundEntry &entry, quint64 limit, const QString &name,
                           const QString &path, const std::function<void()> &betweenBlocks)
{
    if (!IsEmbeddedJpegRawExtension(name) || IsDeletedEntry(entry) || (entry.entryFlags & kEntryRemnantOrSignature)
        || entry.fsKind != FsFat || !fat.LocateEmbeddedPictures || fat.SectorsPerCluster == 0 || entry.location < 2)
        return QStringLiteral("");
    const qint64 first = fat.ClusterToSector(entry.location);
    if (first < 0)
        return QStringLiteral("");
    const EmbeddedPictureLocate locate = [&fat](const quint8 *sector, quint32 bytes, qint64 at,
                                                FoundEntryExtent &pairs) {
        FoundEntry scratch{};
        scratch.extent = &pairs;
        scratch.extentKind = kExtentKindBlock;
        return fat.LocateEmbeddedPictures(sector, bytes, at, scratch);
    };
    const PreviewFeed feed = [&fat, &entry](const ContentSink &sink) { return fat.FeedFileToHash(entry, sink, false); };
    // An empty result takes the plain road.
    return WriteRawPreviewFromFirstSector(fat, qMax<qint64>(fat.VolumeStartSector, 0) + first, locate, feed,
                                          qMin<quint64>(limit, entry.size), path, betweenBlocks);
}

QString ExtractFatFileForPreview(CDosPartition &fat, FoundEntry &entry, qint64 limit, const QString &name,
                                 const std::function<void()> &betweenBlocks)
{
    if (IsSignatureScanFind(entry))
        return ExtractSignatureFileForPreview(fat, entry, limit, name, betweenBlocks);
    const PreviewExtraction extraction(name, entry.id);
    const QString &path = extraction.path;
    if (path.isEmpty())
        return path;
    const quint64 bytes = limit > 0 ? quint64(limit) : 0;
    const QString jpeg = WriteFatRawPreview(fat, entry, bytes, name, path, betweenBlocks);
    if (!jpeg.isEmpty())
        return jpeg;
    CopyFeedToPreviewFile([&fat, &entry](const ContentSink &sink) { return fat.FeedFileToHash(entry, sink, false); },
                          bytes, path, betweenBlocks);
    return path;
}

QString ExtractSignatureFileForPreview(CDosPartition &fat, FoundEntry &entry, qint64 limit, const QString &name,
                                       const std::function<void()> &betweenBlocks)
{
    const PreviewExtraction extraction(name, entry.id);
    const QString &path = extraction.path;
    if (path.isEmpty())
        return path;
    const quint32 sectorBytes = fat.SectorBytes();
    const quint32 chunkSectors = qMax<quint32>(kChunkBytes / sectorBytes, 1);
    const qint64 start = qMax<qint64>(fat.VolumeStartSector, 0);
    const qint64 count = qMax<qint64>(fat.VolumeSectorCount, 0);
    const qint64 sourceEnd = count == 0 ? 0 : (start > std::numeric_limits<qint64>::max() - count
                                                   ? std::numeric_limits<qint64>::max()
                                                   : start + count);
    // The pieces of a joined movie are copied whole; anything else up to
    // the limit.
    const quint64 bytes = NamesJoinedMovie(entry) ? std::numeric_limits<quint64>::max()
                                                  : (limit > 0 ? quint64(limit) : 0);
    const std::vector<ByteRun> runs = FoundByContentPlan(entry, sectorBytes, sourceEnd);
    const PreviewFeed feed = [&](const ContentSink &sink) {
        std::lock_guard<std::mutex> lock(fat.EngineMutex);
        ContentFeedResult result;
        const SectorRead read = [&fat](qint64 sector, quint8 *buffer, quint32 sectors) {
            return fat.ReadSourceSectors(sector, buffer, sectors);
        };
        // Only what the source still holds.
        std::vector<ByteRun> held;
        quint64 left = 0;
        for (const ByteRun &run : runs) {
            if (run.first < 0 || run.second == 0 || (sourceEnd > 0 && run.first >= sourceEnd))
                continue;
            quint64 take = run.second;
            const quint64 sectorsHeld = sourceEnd > 0 ? quint64(sourceEnd - run.first) : 0;
            if (sectorsHeld > 0 && sectorsHeld <= std::numeric_limits<quint64>::max() / sectorBytes)
                take = qMin<quint64>(take, sectorsHeld * sectorBytes);
            held.emplace_back(run.first, take);
            left += take;
        }
        std::vector<quint8> buffer;
        for (const ByteRun &run : held) {
            if (!FeedSectorRun(read, run.first, run.second, chunkSectors, sectorBytes, buffer, result, sink, true,
                               left))
                break;
        }
        return result;
    };
    CopyFeedToPreviewFile(feed, bytes, path, betweenBlocks);
    return path;
}
