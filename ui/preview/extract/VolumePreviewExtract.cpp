/*
 * Copies a found file of an NTFS or exFAT volume into a temporary file for the preview, and hands
 * out the bare walk of whichever reader the source uses. Both extractors take the same path: a
 * PreviewExtraction supplies the marks and the path, a feed lambda wraps the reader's walk, and a
 * locate lambda is added when the entry is a raw photo with a usable first sector. CopyForPreview
 * then tries the embedded JPEG and falls back to the plain copy. The lambdas refer to the reader
 * and the entry without owning them, so both must outlive every use of the feed.
 */
#include "ui/preview/extract/VolumePreviewExtract.h"

#include "core/GlobalApp.h"
#include "disk/SectorAccess.h"
#include "fs/fat/CexFAT.h"
#include "fs/fat/DosPartition.h"
#include "fs/ext_btrfs/BTRFS.h"
#include "fs/ext_btrfs/LinuxFileSys.h"
#include "fs/hfs_apfs/MacFileSys.h"
#include "fs/hfs_apfs/QAPFS.h"
#include "fs/ntfs/NTFileSys.h"
#include "model/FoundEntry.h"
#include "ui/preview/kinds/FileTypeClasses.h"

#include <limits>

namespace {

// A named object because IdentifyRawFile is handed its address, which a literal does not have.
const int kFullIdentification = 1;

// A listed, live photo of a raw type: its first data sector names the
// pictures it carries.
bool TakesRawShortcut(const FoundEntry &entry, const QString &name, quint8 fsKind)
{
    // The fsKind test matters because the first sector is worked out with this reader's own
    // addressing; an entry of another file system goes through the plain walk instead.
    return IsEmbeddedJpegRawExtension(name) && !IsDeletedEntry(entry)
           && !(entry.entryFlags & kEntryRemnantOrSignature) && entry.fsKind == fsKind;
}

// The common steps after the reader's own: the shortcut's JPEG when it gave
// one, else the walk copied up to the limit.
QString CopyForPreview(FileSystemReader &reader, const FoundEntry &entry, qint64 limit, const QString &path,
                       qint64 rawFirstSector, const EmbeddedPictureLocate &locate, const PreviewFeed &feed,
                       const std::function<void()> &betweenBlocks)
{
    // A negative limit becomes 0 here; cast directly, -1 would turn into the largest quint64 and
    // lift the limit altogether.
    const quint64 bytes = limit > 0 ? quint64(limit) : 0;
    // An empty std::function tests false, so a caller switches the shortcut off by leaving
    // `locate` unset; rawFirstSector is not looked at then.
    if (locate) {
        // The smaller of limit and size is passed as the file's size, which keeps the picture
        // inside the limit as well: with a limit of 1,000,000, a picture of 200,000 bytes at
        // offset 900,000 would end at 1,100,000 and is not taken.
        const QString jpeg = WriteRawPreviewFromFirstSector(reader, rawFirstSector, locate, feed,
                                                            qMin<quint64>(bytes, entry.size), path, betweenBlocks);
        // isEmpty() is true for a null string too, so running out of memory in the shortcut also
        // leads to the plain copy. A JPEG's path differs from `path`, so callers must use the
        // returned one.
        if (!jpeg.isEmpty())
            return jpeg;
    }
    CopyFeedToPreviewFile(feed, bytes, path, betweenBlocks);
    return path;
}

} // namespace

QString ExtractNtfsFileForPreview(NTFileSys &ntfs, FoundEntry &entry, qint64 limit, const QString &name,
                                  const std::function<void()> &betweenBlocks)
{
    // Must live until the return, since its marks cover all reading below. `path` refers into it,
    // and the returned string is copied before it is destroyed.
    const PreviewExtraction extraction(name, entry.id);
    const QString &path = extraction.path;
    if (path.isEmpty())
        return path;
    // May be run twice for one preview, once by the raw shortcut and again by the plain copy, so
    // it has to start from the file's beginning on each call.
    const PreviewFeed feed = [&ntfs, &entry](const ContentSink &sink) {
        return ntfs.FeedFileContent(entry, sink, false);
    };
    qint64 first = -1;
    EmbeddedPictureLocate locate;
    // FirstRunSector is asked only for entries that qualify. When either test fails, `locate`
    // stays empty and the -1 in `first` is never read from.
    if (TakesRawShortcut(entry, name, FsNtfs) && ntfs.FirstRunSector(entry, &first)) {
        locate = [&ntfs, &entry](const quint8 *sector, quint32, qint64 at, FoundEntryExtent &pairs) {
            // Identification works on a copy whose extent points at the caller's `pairs`: the
            // offsets land there, while the entry keeps its own extent pointer and kind. The
            // extension and `found` are only places to write to; the result alone counts.
            FoundEntry scratch(entry);
            scratch.extent = &pairs;
            scratch.extentKind = kExtentKindBlock;
            char16_t extension[33] = {};
            quint8 found = 0;
            return ntfs.IdentifyRawFile(sector, extension, nullptr, &kFullIdentification, &scratch, quint64(at), false,
                                        &found)
                   != 0;
        };
    }
    return CopyForPreview(ntfs, entry, limit, path, first, locate, feed, betweenBlocks);
}

QString ExtractExFatFileForPreview(CexFAT &exfat, FoundEntry &entry, qint64 limit, const QString &name,
                                   const std::function<void()> &betweenBlocks)
{
    const PreviewExtraction extraction(name, entry.id);
    const QString &path = extraction.path;
    if (path.isEmpty())
        return path;
    const PreviewFeed feed = [&exfat, &entry](const ContentSink &sink) {
        // This road alone gives way to a stop request of the scan.
        const ContentSink unlessStopped = [&sink](const quint8 *data, quint32 bytes) {
            // The flag is tested before the sink, so a block arriving after the request is not
            // written. As the test sits in the feed, it holds for the raw shortcut's walk and the
            // plain copy alike.
            return !gApp.ScanStopRequested && sink(data, bytes);
        };
        return exfat.FeedFileToHash(entry, unlessStopped, false);
    };
    qint64 first = -1;
    EmbeddedPictureLocate locate;
    // exFAT numbers its data clusters from 2. The upper bound protects the cast below: 4294967298
    // would otherwise be cut to 32 bits and read as cluster 2.
    if (TakesRawShortcut(entry, name, FsExFat) && entry.location >= 2
        && entry.location <= quint64(std::numeric_limits<quint32>::max())) {
        const quint64 sector = exfat.ClusterToSector(quint32(entry.location));
        // The largest quint64 is taken as "no sector". Halving the qint64 range leaves room to add
        // the volume's start: sector 10000 on a volume starting at 2048 gives 12048, and a
        // negative start counts as 0.
        if (sector != std::numeric_limits<quint64>::max() && sector <= quint64(std::numeric_limits<qint64>::max() / 2))
            first = qMax<qint64>(exfat.VolumeStart, 0) + qint64(sector);
    }
    // `first` leaves -1 only when every check above passed, so it doubles as the sign that the
    // shortcut may be used.
    if (first >= 0) {
        locate = [&exfat, &entry](const quint8 *sector, quint32, qint64 at, FoundEntryExtent &pairs) {
            FoundEntry scratch(entry);
            scratch.extent = &pairs;
            scratch.extentKind = kExtentKindBlock;
            char16_t extension[33] = {};
            return exfat.IdentifyRawFile(sector, extension, nullptr, &kFullIdentification, &scratch, quint64(at),
                                         false, nullptr);
        };
    }
    return CopyForPreview(exfat, entry, limit, path, first, locate, feed, betweenBlocks);
}

PreviewFeed FoundFileWalk(quint8 readerKind, FoundEntry &entry, quint32 *sectorBytes)
{
    // The base pointer lets the sector size be checked once for all kinds after the switch; null
    // means that no walk was chosen.
    FileSystemReader *reader = nullptr;
    PreviewFeed feed;
    switch (readerKind) {
    case 2:
        if (CDosPartition *fat = gApp.FatReader) {
            reader = fat;
            // The reader pointer is captured by value because the local ends with this `if`, while
            // the walk is called after the function returned. The entry is held by reference only.
            feed = [fat, &entry](const ContentSink &sink) { return fat->FeedFileToHash(entry, sink, false); };
        }
        break;
    case 3:
        if (CexFAT *exfat = gApp.ExFatReader) {
            reader = exfat;
            feed = [exfat, &entry](const ContentSink &sink) { return exfat->FeedFileToHash(entry, sink, false); };
        }
        break;
    case 4:
        if (NTFileSys *ntfs = gApp.NtfsReader) {
            reader = ntfs;
            feed = [ntfs, &entry](const ContentSink &sink) { return ntfs->FeedFileContent(entry, sink, false); };
        }
        break;
    case 6:
        if (LinuxFileSys *ext = gApp.ExtReader) {
            reader = ext;
            feed = [ext, &entry](const ContentSink &sink) { return ext->FeedExtFileContent(entry, sink, false); };
        }
        break;
    case 7:
    case 8:
        if (MacFileSys *hfs = gApp.HfsReader) {
            reader = hfs;
            feed = [hfs, &entry](const ContentSink &sink) { return hfs->FeedEntryContent(entry, sink); };
        }
        break;
    case 9:
        if (QAPFS *apfs = gApp.ApfsReader) {
            reader = apfs;
            feed = [apfs, &entry](const ContentSink &sink) { return apfs->FeedEntryContent(entry, sink); };
        }
        break;
    case 10:
        if (BTRFS *btrfs = gApp.BtrfsReader) {
            reader = btrfs;
            feed = [btrfs, &entry](const ContentSink &sink) { return btrfs->FeedBtrfsFileContent(entry, sink, false); };
        }
        break;
    // Kinds such as 0, 5 and 11 leave `reader` null and get an empty walk below.
    default:
        break;
    }
    // Nothing is read of the device that took the scanned disk's number.
    if (!reader || reader->SectorUnits == 0 || !ScannedSourceChange().isEmpty())
        return PreviewFeed();
    *sectorBytes = reader->SectorBytes();
    // *sectorBytes has been set only when this point is reached; on the early return it keeps the
    // caller's value, so test the walk before using the size.
    return feed;
}
