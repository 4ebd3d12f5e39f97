#include "ui/preview/extract/ExtPreviewExtract.h"

#include "fs/ext_btrfs/LinuxFileSys.h"
#include "model/FoundEntry.h"
#include "ui/preview/kinds/FileTypeClasses.h"

namespace {

const int kFullIdentification = 1;

// A listed, live photo of a raw type of the volume itself.
bool TakesRawShortcut(const FoundEntry &entry, const QString &name)
{
    return IsEmbeddedJpegRawExtension(name) && !IsDeletedEntry(entry)
           && !(entry.entryFlags & kEntryRemnantOrSignature) && entry.dataStart == 0 && entry.fsKind == FsExt;
}

} // namespace

QString ExtractExtFileForPreview(LinuxFileSys &ext, FoundEntry &entry, qint64 limit, const QString &name,
                                 const std::function<void()> &betweenBlocks)
{
    const PreviewExtraction extraction(name, entry.id);
    const QString &path = extraction.path;
    if (path.isEmpty())
        return path;
    const quint64 bytes = limit > 0 ? quint64(limit) : 0;
    const PreviewFeed feed = [&ext, &entry](const ContentSink &sink) {
        return ext.FeedExtFileContent(entry, sink, false);
    };
    qint64 first = -1;
    if (TakesRawShortcut(entry, name) && ext.CameraMovieFirstSector(entry, &first)) {
        const EmbeddedPictureLocate locate = [&ext, &entry](const quint8 *sector, quint32, qint64 at,
                                                            FoundEntryExtent &pairs) {
            FoundEntry scratch(entry);
            scratch.extent = &pairs;
            scratch.extentKind = kExtentKindBlock;
            char16_t extension[33] = {};
            const qint64 block = ext.SectorsPerBlock
                                     ? (at - qMax<qint64>(ext.VolumeStartSector, 0)) / qint64(ext.SectorsPerBlock)
                                     : 0;
            return ext.IdentifyRawFile(sector, extension, &kFullIdentification, &scratch, quint64(at), block,
                                       nullptr);
        };
        const QString jpeg = WriteRawPreviewFromFirstSector(ext, first, locate, feed, qMin<quint64>(bytes, entry.size),
                                                            path, betweenBlocks);
        if (!jpeg.isEmpty())
            return jpeg;
    }
    CopyFeedToPreviewFile(feed, bytes, path, betweenBlocks);
    return path;
}
