#include "ui/preview/extract/MacPreviewExtract.h"

#include "fs/ext_btrfs/BTRFS.h"
#include "fs/hfs_apfs/ApfsRecords.h"
#include "fs/hfs_apfs/HfsRecords.h"
#include "fs/hfs_apfs/MacFileSys.h"
#include "fs/hfs_apfs/QAPFS.h"
#include "model/FoundEntry.h"
#include "ui/preview/kinds/FileTypeClasses.h"

#include <cstring>
#include <limits>
#include <vector>

namespace {

const int kFullIdentification = 1;

bool FoundByContent(const FoundEntry &entry)
{
    return entry.entryFlags & kEntryRemnantOrSignature;
}

// The limit as a byte count.
quint64 LimitBytes(qint64 limit)
{
    return limit > 0 ? quint64(limit) : 0;
}

// The shortcut's JPEG when the first sector names one, else the walk up to
// the limit; `first` -1 skips the shortcut.
QString CopyWithRawShortcut(FileSystemReader &reader, const FoundEntry &entry, quint64 limit, const QString &path,
                            qint64 first, const EmbeddedPictureLocate &locate, const PreviewFeed &feed,
                            const std::function<void()> &betweenBlocks)
{
    if (first >= 0 && locate) {
        const QString jpeg = WriteRawPreviewFromFirstSector(reader, first, locate, feed,
                                                            qMin<quint64>(limit, entry.size), path, betweenBlocks);
        if (!jpeg.isEmpty())
            return jpeg;
    }
    CopyFeedToPreviewFile(feed, limit, path, betweenBlocks);
    return path;
}

// A scratch entry whose extent block the size finders fill.
FoundEntry PairsEntry(const FoundEntry &entry, FoundEntryExtent &pairs)
{
    FoundEntry scratch(entry);
    scratch.extent = &pairs;
    scratch.extentKind = kExtentKindBlock;
    return scratch;
}

// The first sector of a block of `blockBytes` at `block`, from `start`;
// -1 when it does not fit.
qint64 BlockSector(qint64 start, quint64 block, quint32 blockBytes, quint32 sectorBytes)
{
    if (sectorBytes == 0 || blockBytes < sectorBytes)
        return -1;
    const quint64 perBlock = blockBytes / sectorBytes;
    if (block > quint64(std::numeric_limits<qint64>::max() / 4) / perBlock)
        return -1;
    return qMax<qint64>(start, 0) + qint64(block * perBlock);
}

// The APFS and BTRFS roads: content finds along the reader's walk from
// where they lie; Finder records refused; a file with bytes whose place
// `firstOf` cannot tell refused (it leaves -1 where only the first sector
// is not known); the camera raw shortcut from that sector, deleted photos
// too, when `shortcut` allows it.
template <typename Reader>
QString CopyExtentFile(Reader &reader, FoundEntry &entry, qint64 limit, const QString &name, const PreviewFeed &walk,
                       const std::function<bool(qint64 *first)> &firstOf, bool shortcut,
                       const std::function<void()> &betweenBlocks)
{
    const PreviewExtraction extraction(name, entry.id);
    const QString &path = extraction.path;
    if (path.isEmpty())
        return path;
    const quint64 bytes = LimitBytes(limit);
    if (FoundByContent(entry)) {
        CopyFeedToPreviewFile(walk, bytes, path, betweenBlocks);
        return path;
    }
    if (IsFinderRecordDisplayName(name))
        return QStringLiteral("");
    qint64 first = -1;
    if (entry.size > 0 && !firstOf(&first))
        return QStringLiteral("");
    EmbeddedPictureLocate locate;
    if (shortcut && IsEmbeddedJpegRawExtension(name))
        locate = [&reader, &entry](const quint8 *sector, quint32, qint64 at, FoundEntryExtent &pairs) {
            FoundEntry scratch = PairsEntry(entry, pairs);
            char16_t extension[33] = {};
            return reader.IdentifyRawFile(sector, extension, &scratch, quint64(at), nullptr);
        };
    return CopyWithRawShortcut(reader, entry, bytes, path, first, locate, walk, betweenBlocks);
}

} // namespace

bool IsFinderRecordDisplayName(const QString &name)
{
    return name.contains(QLatin1String(".DS_Store"));
}

QString ExtractHfsFileForPreview(MacFileSys &hfs, FoundEntry &entry, qint64 limit, const QString &name,
                                 const std::function<void()> &betweenBlocks)
{
    if (IsFinderRecordDisplayName(name))
        return QStringLiteral("");
    const PreviewExtraction extraction(name, entry.id);
    const QString &path = extraction.path;
    if (path.isEmpty())
        return path;
    const quint64 bytes = LimitBytes(limit);
    const PreviewFeed walk = [&hfs, &entry](const ContentSink &sink) { return hfs.FeedEntryContent(entry, sink); };
    // Records of other file systems and files found by their content: the
    // reader knows where each lies.
    if (entry.fsKind != FsHfsPlus || FoundByContent(entry) || entry.dataStart != 0) {
        CopyFeedToPreviewFile(walk, bytes, path, betweenBlocks);
        return path;
    }
    if (entry.size == 0) {
        // An empty data fork: the resource fork, as long as the fork block
        // says (the limit without one).
        quint64 fork = bytes;
        HfsEntryForks forks;
        if (ReadEntryForks(entry, forks))
            fork = qMin<quint64>(fork, forks.resourceSize);
        const PreviewFeed resource = [&hfs, &entry, fork](const ContentSink &sink) {
            HfsExtent *extents = hfs.GetResourceForkExtents(&entry);
            const ContentFeedResult r = hfs.FeedForkContent(extents, fork, sink);
            FreeHfsExtents(extents);
            return r;
        };
        CopyFeedToPreviewFile(resource, fork, path, betweenBlocks);
        return path;
    }
    HfsExtent *extents = hfs.GetDataForkExtents(&entry);
    if (!extents)
        return QStringLiteral("");
    const qint64 firstBlock = extents->start;
    FreeHfsExtents(extents);
    qint64 first = -1;
    EmbeddedPictureLocate locate;
    if (IsEmbeddedJpegRawExtension(name) && !IsDeletedEntry(entry) && firstBlock >= 0 && hfs.SectorsPerBlock > 0) {
        first = BlockSector(hfs.VolumeStartSector, quint64(firstBlock), quint32(hfs.SectorsPerBlock) * hfs.SectorBytes(),
                            hfs.SectorBytes());
        locate = [&hfs, &entry](const quint8 *sector, quint32, qint64 at, FoundEntryExtent &pairs) {
            FoundEntry scratch = PairsEntry(entry, pairs);
            char16_t extension[33] = {};
            return hfs.IdentifyRawFile(sector, extension, &kFullIdentification, &scratch, quint64(at), nullptr) != 0;
        };
    }
    return CopyWithRawShortcut(hfs, entry, bytes, path, first, locate, walk, betweenBlocks);
}

QString ExtractApfsFileForPreview(QAPFS &apfs, FoundEntry &entry, qint64 limit, const QString &name,
                                  const std::function<void()> &betweenBlocks)
{
    const PreviewFeed walk = [&apfs, &entry](const ContentSink &sink) { return apfs.FeedEntryContent(entry, sink); };
    const auto firstOf = [&apfs, &entry](qint64 *first) {
        ApfsExtent *extents = QAPFS::GetFileExtents(&apfs, &entry);
        const qint64 block = extents ? extents->physBlock : -1;
        while (extents) {
            ApfsExtent *next = extents->next;
            delete extents;
            extents = next;
        }
        if (block < 0)
            return false;
        *first = BlockSector(apfs.VolumeStartSector, quint64(block), apfs.BlockSize, apfs.SectorBytes());
        return true;
    };
    // The shortcut reads its sector as it lies on the source: on an
    // encrypted volume the photo is copied through the decrypting walk.
    return CopyExtentFile(apfs, entry, limit, name, walk, firstOf, !apfs.EncryptedVolume, betweenBlocks);
}

QString ExtractBtrfsFileForPreview(BTRFS &btrfs, FoundEntry &entry, qint64 limit, const QString &name,
                                   const std::function<void()> &betweenBlocks)
{
    const PreviewFeed walk = [&btrfs, &entry](const ContentSink &sink) {
        return btrfs.FeedBtrfsFileContent(entry, sink, false);
    };
    const auto firstOf = [&btrfs, &entry](qint64 *first) {
        if (!btrfs.HasExtents(entry.id))
            return false;
        std::vector<BtrfsPiece> pieces;
        btrfs.LocateBtrfsBytes(entry, 0, 1, pieces);
        const quint32 sectorBytes = btrfs.SectorBytes();
        if (!pieces.empty() && pieces.front().form == BtrfsPiece::Stored && sectorBytes
            && pieces.front().volumeOffset % sectorBytes == 0
            && pieces.front().volumeOffset / sectorBytes <= quint64(std::numeric_limits<qint64>::max() / 4))
            *first = qMax<qint64>(btrfs.VolumeStartSector, 0) + qint64(pieces.front().volumeOffset / sectorBytes);
        return true;
    };
    return CopyExtentFile(btrfs, entry, limit, name, walk, firstOf, true, betweenBlocks);
}
