#include "ui/preview/extract/CameraVideoExtract.h"

#include "core/GlobalApp.h"
#include "fs/common/SplitVideoFeed.h"
#include "fs/fat/CexFAT.h"
#include "fs/fat/DosPartition.h"
#include "fs/ntfs/NTFileSys.h"
#include "model/FoundEntry.h"

#include <limits>

bool CameraVideoFirstSector(quint8 readerKind, const FoundEntry &entry, FileSystemReader **reader, qint64 *sector)
{
    *reader = nullptr;
    switch (readerKind) {
    case 2:
        if (CDosPartition *fat = gApp.FatReader; fat && fat->CameraMovieFirstSector(entry, sector)) {
            *reader = fat;
            return true;
        }
        return false;
    case 3:
        if (CexFAT *exfat = gApp.ExFatReader; exfat && exfat->CameraMovieFirstSector(entry, sector)) {
            *reader = exfat;
            return true;
        }
        return false;
    case 4:
        if (NTFileSys *ntfs = gApp.NtfsReader; ntfs && ntfs->SplitVideoFirstSector(entry, sector)) {
            *reader = ntfs;
            return true;
        }
        return false;
    default:
        return false;
    }
}

QString ExtractCameraVideoForPreview(quint8 readerKind, FoundEntry &entry, const QString &name,
                                     const std::function<void()> &betweenBlocks)
{
    const PreviewExtraction extraction(name, entry.id);
    const QString &path = extraction.path;
    if (path.isEmpty())
        return path;
    FileSystemReader *reader = nullptr;
    qint64 first = 0;
    PreviewFeed feed;
    if (CameraVideoFirstSector(readerKind, entry, &reader, &first) && reader->SectorUnits != 0) {
        feed = [reader, first, &entry](const ContentSink &sink) {
            return FeedSplitCameraVideo(*reader, first, entry.rawDetail, entry.size, sink);
        };
    }
    // Without a start the file is made empty: the player then says so.
    CopyFeedToPreviewFile(feed, std::numeric_limits<quint64>::max(), path, betweenBlocks);
    return path;
}
