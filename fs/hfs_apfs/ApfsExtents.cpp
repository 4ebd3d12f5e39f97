// The data of a file the APFS reader found: the extent list the savers and
// the preview take, and the walk of the file's bytes that the hashing (and
// the saver) read.
#include "fs/hfs_apfs/QAPFS.h"

#include "core/GlobalApp.h"
#include "disk/SectorAccess.h"
#include "fs/common/ContentFeed.h"
#include "fs/common/FoundFileHashing.h"
#include "fs/common/NodeChain.h"
#include "model/FoundEntry.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace {

// The match is a case-sensitive substring test, so "old.DS_Store.bak" counts too; an entry without
// a name does not.
bool IsFinderRecord(const FoundEntry &entry)
{
    return entry.name && QString::fromUtf16(entry.name).contains(QLatin1String(".DS_Store"));
}

} // namespace

// --- Extents ------------------------------------------------------------------------------------

ApfsExtent *QAPFS::GetFileExtents(QAPFS *reader, const FoundEntry *entry)
{
    // A null reader falls back to the global one. The list handed back is the caller's own copy,
    // to be released with FreeNodeChain; null stands for an entry without stored extents and for
    // one of size 0.
    if (!reader)
        reader = gApp.ApfsReader;
    if (!reader || !entry)
        return nullptr;
    const ApfsExtentSet *set = reader->ExtentSetOf(entry->id);
    if (!set || !set->last)
        return nullptr;
    // The shared set is only read here: the savers and the preview may ask
    // from their threads at once, so an unsorted set is ordered in a copy.
    const std::vector<quint32> order = set->sorted ? reader->ExtentPlaces(*set) : reader->ExtentOrder(*set, true);
    ApfsExtent *head = nullptr, *tail = nullptr;
    quint64 copied = 0;
    for (quint32 p : order) {
        const ApfsStoredExtent &x = reader->ExtentStore.At(p);
        // Copying ends once the extents taken cover the size, or at an extent with neither length
        // nor block. The last extent is copied whole, so the list may reach past the file: for
        // 5000 bytes over two extents of 4096, both are taken and cover 8192. Users of the list
        // must cut at the entry's size themselves.
        if (copied >= entry->size || (x.length() == 0 && x.physBlock == 0))
            break;
        auto *copy = new ApfsExtent;
        copy->physBlock = x.physBlock;
        copy->lengthAndFlags = x.lengthAndFlags;
        copy->tier = x.Tier();
        // The file offset is not carried over; FeedEntryContent relies on the order of the list
        // alone and lays the extents end to end.
        copy->logical = 0;
        AppendToChain(head, tail, copy);
        copied += x.length();
    }
    return head;
}

// --- The walk of a file's data ------------------------------------------------------------------

ContentFeedResult QAPFS::FeedEntryContent(const FoundEntry &entry, const ContentSink &sink)
{
    ContentFeedResult result;
    if (IsFinderRecord(entry))
        return result.Broken("Finder records are not walked");
    // Entries with these flags leave before the record and extent tests, because their data is
    // found by sector and not through an extent set.
    if (entry.entryFlags & kEntryRemnantOrSignature)
        return FeedSignatureContent(entry, sink);
    if (entry.fsKind != FsApfs)
        return result.Broken("the file's data is not known to this reader");
    // This comes before the size test, so a compressed record with size 0 is reported as broken
    // and not taken for an empty file.
    if (const ApfsRecord *r = RecordAt(entry.id); r && (r->compression & 4))
        return result.Broken("compressed data");
    // An empty file succeeds without a call to the sink, even on a locked volume.
    if (entry.size == 0)
        return result;
    if (EncryptedVolume && VolumeLocked)
        return result.Broken("the encrypted volume is locked");
    // The walk divides by the block size and reads whole 512-byte units, so neither zero nor an
    // uneven size may get past here.
    if (BlockSize == 0 || BlockSize % 512)
        return result.Broken("the container's block size is not known");
    ApfsExtent *extents = GetFileExtents(this, &entry);
    if (!extents)
        return result.Broken("the file's extents are not known");

    const quint32 units = SectorUnits ? SectorUnits : 1;
    const quint32 sectorBytes = units * 512;
    const quint32 blockSectors = qMax<quint32>(BlockSize / sectorBytes, 1);
    const SectorRead read = [this, units](qint64 sector, quint8 *buffer, quint32 count) {
        return ReadWriteSectorsApfs(units, EncryptedVolume ? 1 : 0, DriveNumber, sector, buffer, count * units * 512)
               > 0;
    };
    // Half the signed range is kept free so that adding the volume's start sector to a block's
    // sector does not overflow.
    const quint64 sectorLimit = quint64(std::numeric_limits<qint64>::max()) / 2;
    std::vector<quint8> block(BlockSize, 0);
    quint64 left = entry.size;
    for (const ApfsExtent *x = extents; x && left > 0 && !result.broken; x = x->next) {
        // A partly used last block counts as a whole one: 5000 bytes in blocks of 4096 give 2.
        const quint64 blocks = (x->length() + BlockSize - 1) / BlockSize;
        const quint64 first = quint64(qMax<qint64>(x->physBlock, 0));
        // The length is compared with what remains after the first block, since first + blocks
        // could wrap around. The subtraction is valid only because first is tested against
        // BlockCount before it. A BlockCount of 0 switches the test off.
        if (x->physBlock != 0 && BlockCount && (first >= BlockCount || blocks > BlockCount - first)) {
            result.Broken("an extent of the file lies outside the container");
            break;
        }
        for (quint64 b = 0; b < blocks && left > 0; ++b) {
            std::fill(block.begin(), block.end(), 0);
            // Block 0 holds no file data: an extent there is a hole of zeros.
            if (x->physBlock != 0) {
                const quint64 at = first + b;
                if (BlockSourceOverride) {
                    // An unreadable block is still fed, as zeros, so the bytes after it keep their
                    // place in the file; the result counts its sectors.
                    if (!BlockSourceOverride(at, block.data())) {
                        std::fill(block.begin(), block.end(), 0);
                        result.unreadableSectors += blockSectors;
                    }
                } else if (at > sectorLimit / blockSectors) {
                    result.Broken("an extent of the file lies outside the container");
                    // This leaves only the block loop; the broken mark set above ends the extent
                    // loop.
                    break;
                } else {
                    const qint64 sector = qint64(at * blockSectors) + qMax<qint64>(VolumeStartSector, 0);
                    result.unreadableSectors
                        += ReadSectorsRetrying(read, sector, block.data(), blockSectors, sectorBytes);
                }
            }
            // The last block is cut at the file's size: 5000 bytes are fed as 4096 with 904 left,
            // then 904 with 0 left.
            const quint32 take = quint32(qMin<quint64>(BlockSize, left));
            left -= take;
            if (!result.Feed(sink, block.data(), take, left)) {
                FreeNodeChain(extents);
                return result;
            }
        }
    }
    FreeNodeChain(extents);
    // An earlier reason for the break is kept; this one is given only when the extents simply ran
    // out.
    if (left > 0 && !result.broken)
        result.Broken("the file's extents end before its size");
    return result;
}

// Gives the byte position of the file's first data on the source, or -1 where there is no such
// single place.
qint64 QAPFS::FirstDataByte(const FoundEntry &entry)
{
    if (entry.size == 0 || IsFinderRecord(entry))
        return -1;
    const qint64 volumeStart = qMax<qint64>(VolumeStartSector, 0);
    if (entry.entryFlags & kEntryRemnantOrSignature)
        return SourceSectorByte(
            ContentFoundFirstSector(entry, SectorBytes(), volumeStart + qMax<qint64>(VolumeSectorCount, 0)));
    if (entry.fsKind != FsApfs || BlockSize == 0 || BlockSize % SectorBytes() || BlockSourceOverride)
        return -1;
    if (const ApfsRecord *r = RecordAt(entry.id); r && (r->compression & 4))
        return -1;
    ApfsExtent *extents = GetFileExtents(this, &entry);
    // Only the first extent is looked at, so a file that begins with a hole gives -1 even if data
    // follows. With 512-byte sectors, 4096-byte blocks and a volume at sector 2048, block 10 lies
    // at sector 2048 + 10 * 8 = 2128.
    qint64 at = -1;
    // Block 0 holds no file data: an extent there is a hole.
    if (extents && extents->physBlock > 0 && extents->tier <= 1 && (!BlockCount || quint64(extents->physBlock) < BlockCount)
        && quint64(extents->physBlock) < quint64(std::numeric_limits<qint64>::max()) / BlockSize)
        at = SourceSectorByte(volumeStart + extents->physBlock * qint64(BlockSize / SectorBytes()));
    FreeNodeChain(extents);
    return at;
}

ContentFeedResult QAPFS::FeedSignatureContent(const FoundEntry &entry, const ContentSink &sink)
{
    const quint32 units = SectorUnits ? SectorUnits : 1;
    const qint64 sourceEnd = qMax<qint64>(VolumeStartSector, 0) + qMax<qint64>(VolumeSectorCount, 0);
    // Content found by its signature is read as it was identified: as it
    // lies, or decrypted when it was found decrypted.
    if (entry.entryFlags & kEntryEncrypted) {
        ContentFeedResult result;
        // Without the key the walk stops here; a plain read would hand the sink the encrypted
        // bytes as if they were the file.
        if (!DecryptsFoundData())
            return result.Broken("the encrypted volume is locked");
        const SectorRead decrypted = [this, units](qint64 sector, quint8 *buffer, quint32 count) {
            return ReadDecryptedSectors(sector, buffer, count * units * 512);
        };
        return FeedContentFoundFile(entry, decrypted, units * 512, sourceEnd, sink);
    }
    const SectorRead read = [this, units](qint64 sector, quint8 *buffer, quint32 count) {
        // The second argument stays 0 even on an encrypted volume, unlike in FeedEntryContent,
        // because this find was identified from the raw bytes.
        return ReadWriteSectorsApfs(units, 0, DriveNumber, sector, buffer, count * units * 512) > 0;
    };
    return FeedContentFoundFile(entry, read, units * 512, sourceEnd, sink);
}

// --- Hashing while scanning -------------------------------------------------------------------------

bool QAPFS::HashFileData(FoundEntry *entry)
{
    if (!entry)
        return false;
    // Tested before the Finder name, so a signature find is hashed whatever it is called.
    // HashRawFileData goes straight to FeedSignatureContent and so passes by the name test in
    // FeedEntryContent as well.
    if (entry->entryFlags & kEntryRemnantOrSignature)
        return HashRawFileData(entry);
    if (IsFinderRecord(*entry))
        return false;
    return HashFoundEntry(*entry, [this, entry](const ContentSink &sink) { return FeedEntryContent(*entry, sink); });
}

bool QAPFS::HashRawFileData(FoundEntry *entry)
{
    if (!entry)
        return false;
    return HashFoundEntry(*entry,
                          [this, entry](const ContentSink &sink) { return FeedSignatureContent(*entry, sink); });
}
