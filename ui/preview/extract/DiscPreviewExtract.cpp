#include "ui/preview/extract/DiscPreviewExtract.h"

#include "disk/OpticalDriveInfo.h"
#include "fs/logical_image/LogicalImageFile.h"
#include "fs/optical/CDFilesys.h"
#include "model/FoundEntry.h"

#include <cstring>
#include <limits>
#include <vector>

namespace {

constexpr quint32 kForm2DataBytes = 2324;
// Consecutive listed sectors read in one command.
constexpr quint32 kRunSectors = 32;

// The disc's last sector + 1 as the drive reports it; 0 when not known.
quint64 DiscEnd(const CDFilesys &cd)
{
    const CCDInfo *info = cd.DriveInfo();
    const OpticalDriveRecord *drive = info ? info->SelectedDrive : nullptr;
    return drive ? drive->DiscSectors : 0;
}

// The walk over a disc file's listed sectors: at most `limit` bytes of
// sectors from the first one, the first sector's bytes from `offset` on,
// never more than `size` bytes of the file in all.
ContentFeedResult FeedDiscSectors(CDFilesys &cd, const FoundEntry &entry, const std::vector<quint32> &list,
                                  size_t usable, quint64 limit, const ContentSink &sink)
{
    ContentFeedResult result;
    const bool audio = entry.attributes & kEntryAudioTrack;
    const quint32 unit = audio ? kRawSectorBytes : kDataSectorBytes;
    const quint64 size = entry.size;
    const quint32 offset = entry.sectorOffset;
    const quint8 embedded = (entry.detailFlags & kOpticalEmbeddedMask) >> 4;
    const quint32 zerosBytes = !audio && entry.rawDetail == kTrackMode2Form2 ? kForm2DataBytes : unit;
    std::vector<quint8> run(size_t(kRunSectors) * kRawSectorBytes);
    quint8 single[kRawSectorBytes];
    quint64 left = limit;
    quint64 fileLeft = size;
    // Listed sector `index` holding `got` payload bytes at `data`.
    const auto place = [&](size_t index, const quint8 *data, quint32 got) {
        quint32 n = quint32(qMin<quint64>(unit, left));
        // A whole sector gives what the track mode carries.
        if (n >= kDataSectorBytes)
            n = qMin<quint32>(got, kRawSectorBytes);
        quint32 from = 0;
        if (index == 0 && offset != 0) {
            if (n >= kDataSectorBytes)
                n -= qMin<quint32>(n, offset);
            from = offset;
        }
        n = quint32(qMin<quint64>(n, fileLeft));
        if (quint64(from) + n > got)
            n = got > from ? got - from : 0;
        left -= qMin<quint64>(left, unit);
        fileLeft -= n;
        return result.Feed(sink, data + from, n, fileLeft > 0 && left > 0 ? fileLeft : 0);
    };
    for (size_t i = 0; i < usable && left > 0 && fileLeft > 0;) {
        // Consecutive listed sectors together, as many as the copy still
        // needs; data held inside a UDF entry are read alone.
        size_t count = 1;
        const quint32 each = cd.ReadListedRun(list, i, usable, (left + unit - 1) / unit, kRunSectors, run.data(),
                                              embedded, entry.attributes, entry.rawDetail, &count);
        for (size_t k = 0; k < count && left > 0 && fileLeft > 0; ++k) {
            const quint8 *data = run.data() + k * each;
            quint32 bytes = each;
            if (each == 0) {
                // One sector alone, once more when it fails, then zeros.
                std::memset(single, 0, sizeof single);
                bytes = cd.ReadSectors(list[i + k], 1, single, embedded, entry.attributes, entry.rawDetail);
                if (bytes == 0) {
                    std::memset(single, 0, sizeof single);
                    bytes = cd.ReadSectors(list[i + k], 1, single, embedded, entry.attributes, entry.rawDetail);
                }
                if (bytes == 0) {
                    std::memset(single, 0, sizeof single);
                    bytes = zerosBytes;
                    ++result.unreadableSectors;
                }
                data = single;
                bytes = qMin<quint32>(bytes, kRawSectorBytes);
            }
            if (!place(i + k, data, bytes))
                return result;
        }
        i += count;
    }
    if (fileLeft > 0 && left > 0)
        result.Broken("the file's sectors reach past the disc or its list");
    return result;
}

} // namespace

QString ExtractOpticalFileForPreview(CDFilesys &cd, FoundEntry &entry, qint64 limit, const QString &name,
                                     const std::function<void()> &betweenBlocks)
{
    const PreviewExtraction extraction(name, entry.id);
    const QString &path = extraction.path;
    if (path.isEmpty())
        return path;
    const bool audio = entry.attributes & kEntryAudioTrack;
    const quint64 size = entry.size;
    const quint32 offset = entry.sectorOffset;
    // A place or size no disc file has: an empty copy.
    if (qint64(size) < 0 || offset >= kDataSectorBytes || entry.location > 0xFFFFFFFFull) {
        CopyFeedToPreviewFile(PreviewFeed(), 0, path);
        return path;
    }
    const std::vector<quint32> list = cd.BuildSectorList(quint32(entry.location), qint64(size + offset),
                                                         entry.detailFlags & kOpticalFragmented, entry.attributes);
    // Sectors past the end of the disc are never asked for.
    const quint64 discEnd = DiscEnd(cd);
    size_t usable = list.size();
    for (size_t i = 0; discEnd && i < list.size(); ++i)
        if (list[i] >= discEnd) {
            usable = i;
            break;
        }
    const quint64 bytes = limit > 0 ? qMin<quint64>(quint64(limit), size + offset) : 0;
    const PreviewFeed feed = [&](const ContentSink &sink) {
        if (audio) {
            quint8 header[kWaveHeaderBytes];
            const quint64 data = quint64(usable) * kRawSectorBytes;
            CDFilesys::InitWaveHeader(header, 44100, 16, 2, quint32(qMin<quint64>(data, 0xFFFFFFFFull - 36)));
            if (!sink(header, kWaveHeaderBytes))
                return ContentFeedResult();
        }
        return FeedDiscSectors(cd, entry, list, usable, bytes, sink);
    };
    CopyFeedToPreviewFile(feed, bytes == 0 ? 0 : std::numeric_limits<quint64>::max(), path, betweenBlocks);
    return path;
}

QString ExtractCloudFileForPreview(const CloudFileItem *list, const QString &containerPath, FoundEntry &entry,
                                   const QString &name, const std::function<void()> &betweenBlocks)
{
    const PreviewExtraction extraction(name, entry.id);
    const QString &path = extraction.path;
    if (path.isEmpty() || !list || containerPath.isEmpty())
        return path;
    const CloudFileItem *item = FindCloudFileItem(list, entry.id, entry.parentId);
    const PreviewFeed feed = [&](const ContentSink &sink) {
        return item ? FeedCloudFile(containerPath, *item, entry.size, sink) : ContentFeedResult();
    };
    CopyFeedToPreviewFile(feed, item ? entry.size : 0, path, betweenBlocks);
    return path;
}
