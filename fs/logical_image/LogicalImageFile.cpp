/*
 * Turns a file's fragments into its bytes. FeedCloudFile hands every chunk to a sink, while
 * CloudFragmentBytes finds a fragment's length by expanding its last chunk alone, so the two must
 * judge a chunk by the same rules. Both find the data and index members through MemberDataStart
 * and place chunks by the index entries. Damage inside the container does not stop the feed: the
 * first reason stays in the result, and zeros or the next fragment follow. No state is kept
 * between calls.
 */
#include "fs/logical_image/LogicalImageFile.h"

#include "platform/FileBytesAt.h"

#include <QLoggingCategory>

#include <lz4.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr quint32 kZipLocalSignature = 0x04034b50;
constexpr quint32 kLocalHeaderBytes = 30;
constexpr quint32 kIndexEntryBytes = 12;
// Index entries read at a time.
constexpr quint32 kIndexBatch = 4096;

const char *const kNoContainer = "the image file cannot be read";
const char *const kBadMember = "a member of the image has no valid ZIP header";
const char *const kIndexOutside = "an index of the image reaches past its end";
const char *const kChunkTooLong = "a chunk's stored length is larger than a chunk or reaches past the image";
const char *const kChunkCut = "a chunk lies past the end of the image";
const char *const kLz4Failed = "LZ4 decompression failed";
const char *const kShort = "the image holds fewer bytes than the file's size";

// Built byte by byte, so the result depends neither on the host's byte order nor on alignment: 50
// 4B 03 04 gives 0x04034b50, the signature above.
quint32 Le32(const quint8 *p)
{
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

quint64 Le64(const quint8 *p)
{
    return quint64(Le32(p)) | quint64(Le32(p + 4)) << 32;
}

// The data start of the member whose local header is at `offset`; false
// when it cannot be read or is no local header.
bool MemberDataStart(const QString &path, qint64 offset, quint64 containerSize, quint64 *start, bool *unreadable)
{
    // The sign is tested first, because a negative offset cast to 64 bits unsigned would become a
    // huge number and the sum could wrap.
    if (offset < 0 || quint64(offset) + kLocalHeaderBytes > containerSize)
        return false;
    quint8 header[512] = {};
    const qint64 got = platform::ReadFileBytesAt(path, quint64(offset), header, 46);
    // Only a failed read sets the flag; a short read or a wrong signature leaves it alone, which
    // lets FeedCloudFile tell an unreadable container from a bad member.
    if (got < 0)
        *unreadable = true;
    if (got < qint64(kLocalHeaderBytes) || Le32(header) != kZipLocalSignature)
        return false;
    // The lengths come from the local header itself. With the header at 1000, a 20-byte name and 4
    // extra bytes, the data starts at 1000 + 30 + 20 + 4 = 1054.
    const quint32 nameLength = quint32(header[26]) | quint32(header[27]) << 8;
    const quint32 extraLength = quint32(header[28]) | quint32(header[29]) << 8;
    *start = quint64(offset) + kLocalHeaderBytes + nameLength + extraLength;
    // A start equal to the container's size passes; callers still have to check the bytes they
    // want to read from there.
    return *start <= containerSize;
}

} // namespace

void FreeCloudFileList(CloudFileItem *head)
{
    while (head) {
        // The link is read before the item goes, since it lies inside the memory being freed. A
        // null head frees nothing.
        CloudFileItem *next = head->next;
        for (CloudFileFragment *f = head->fragments; f;) {
            CloudFileFragment *n = f->next;
            delete f;
            f = n;
        }
        delete head;
        head = next;
    }
}

const CloudFileItem *FindCloudFileItem(const CloudFileItem *list, quint32 id, quint32 parentId)
{
    for (const CloudFileItem *i = list; i; i = i->next)
        if (i->id == id && i->parentId == parentId)
            return i;
    return nullptr;
}

bool CloudMemberDataStart(const QString &containerPath, qint64 headerOffset, quint64 containerSize, quint64 *start)
{
    bool unreadable = false;
    return MemberDataStart(containerPath, headerOffset, containerSize, start, &unreadable);
}

quint64 CloudFragmentBytes(const QString &containerPath, const CloudFileFragment &fragment, quint64 containerSize)
{
    // The division drops an incomplete entry at the end: an index of 30 bytes counts as 2 entries.
    const quint32 entries = fragment.indexLength / kIndexEntryBytes;
    quint64 dataStart = 0, indexStart = 0;
    // The test for no entries has to come before the subtractions below, where entries - 1 would
    // wrap.
    if (entries == 0 || !CloudMemberDataStart(containerPath, fragment.dataHeaderOffset, containerSize, &dataStart)
        || !CloudMemberDataStart(containerPath, fragment.indexHeaderOffset, containerSize, &indexStart))
        return 0;
    if (indexStart + fragment.indexLength > containerSize)
        return 0; // FeedCloudFile gives nothing of an index past the end
    // With 3 entries the first two count 65,536 bytes unread; if the last expands to 1,000, the
    // fragment holds 66,536.
    const quint64 whole = quint64(entries - 1) * kCloudChunkBytes;
    quint8 entry[kIndexEntryBytes] = {};
    const quint64 lastAt = indexStart + quint64(entries - 1) * kIndexEntryBytes;
    if (platform::ReadFileBytesAt(containerPath, lastAt, entry, kIndexEntryBytes) != qint64(kIndexEntryBytes))
        return 0;
    const quint64 offset = Le64(entry);
    const quint32 length = Le32(entry + 8);
    // A chunk stored as is and one with a bad position both count whole, so neither needs to be
    // read here.
    if (length == kCloudChunkBytes || length > kCloudChunkBytes || offset > containerSize
        || dataStart + offset + length > containerSize)
        return whole + kCloudChunkBytes;
    std::vector<quint8> stored(length), chunk(kCloudChunkBytes);
    if (platform::ReadFileBytesAt(containerPath, dataStart + offset, stored.data(), length) != qint64(length))
        return whole + kCloudChunkBytes;
    // LZ4 returns the number of bytes it wrote, or a negative number for a malformed block.
    const int n = LZ4_decompress_safe(reinterpret_cast<const char *>(stored.data()),
                                      reinterpret_cast<char *>(chunk.data()), int(length), int(kCloudChunkBytes));
    return whole + (n < 0 ? kCloudChunkBytes : quint32(n));
}

ContentFeedResult FeedCloudFile(const QString &containerPath, const CloudFileItem &item, quint64 size,
                                const ContentSink &sink)
{
    ContentFeedResult r;
    const qint64 containerSize = platform::FileSizeAt(containerPath);
    if (containerSize < 0)
        return r.Broken(kNoContainer);
    // Both buffers serve every chunk; the length test in the loop must therefore come before any
    // read into stored.
    std::vector<quint8> stored(kCloudChunkBytes), chunk(kCloudChunkBytes), index;
    quint64 left = size;
    // Hands on one chunk's bytes, never past the file's size.
    const auto give = [&](const quint8 *data, quint32 bytes) {
        // The last chunk is cut to what the file still needs: with 1,000 bytes left, a full chunk
        // hands on 1,000 and left becomes 0, which ends all the loops.
        const quint32 n = quint32(std::min<quint64>(bytes, left));
        left -= n;
        return r.Feed(sink, data, n, left);
    };
    // Stands in for a lost chunk so that later chunks keep their place in the file. An earlier
    // reason is not overwritten.
    const auto zeros = [&](const char *why) {
        if (!r.broken)
            r.broken = why;
        std::memset(chunk.data(), 0, chunk.size());
        return give(chunk.data(), kCloudChunkBytes);
    };
    int fragments = 0;
    // The count bounds the walk at 1,048,576 fragments, however long the list is.
    for (const CloudFileFragment *f = item.fragments; f && left > 0 && fragments < (1 << 20); f = f->next, ++fragments) {
        bool unreadable = false;
        quint64 dataStart = 0, indexStart = 0;
        if (!MemberDataStart(containerPath, f->dataHeaderOffset, quint64(containerSize), &dataStart, &unreadable)
            || !MemberDataStart(containerPath, f->indexHeaderOffset, quint64(containerSize), &indexStart, &unreadable)) {
            if (!r.broken)
                r.broken = unreadable ? kNoContainer : kBadMember;
            continue;
        }
        if (indexStart + f->indexLength > quint64(containerSize)) {
            if (!r.broken)
                r.broken = kIndexOutside;
            continue;
        }
        const quint32 entries = f->indexLength / kIndexEntryBytes;
        // Reading in batches keeps the index buffer at 49,152 bytes at most; 10,000 entries are
        // read as 4096, 4096 and 1808.
        for (quint32 first = 0; first < entries && left > 0; first += kIndexBatch) {
            const quint32 batch = std::min(kIndexBatch, entries - first);
            index.assign(size_t(batch) * kIndexEntryBytes, 0);
            const qint64 got = platform::ReadFileBytesAt(containerPath, indexStart + quint64(first) * kIndexEntryBytes,
                                                         index.data(), quint32(index.size()));
            if (got != qint64(index.size())) {
                if (!r.broken)
                    r.broken = got < 0 ? kNoContainer : kIndexOutside;
                break;
            }
            for (quint32 k = 0; k < batch && left > 0; ++k) {
                const quint8 *entry = index.data() + size_t(k) * kIndexEntryBytes;
                const quint64 offset = Le64(entry);
                const quint32 length = Le32(entry + 8);
                // The offset is compared on its own first, so that a huge 64-bit value cannot wrap
                // the sum and pass the second test.
                if (length > kCloudChunkBytes || offset > quint64(containerSize)
                    || dataStart + offset + length > quint64(containerSize)) {
                    // A false from the sink's side ends the whole walk at once, here and at each
                    // chunk below.
                    if (!zeros(kChunkTooLong))
                        return r;
                    continue;
                }
                std::memset(stored.data(), 0, stored.size());
                const qint64 read = platform::ReadFileBytesAt(containerPath, dataStart + offset, stored.data(), length);
                if (read != qint64(length)) {
                    if (!zeros(read < 0 ? kNoContainer : kChunkCut))
                        return r;
                    continue;
                }
                if (length == kCloudChunkBytes) {
                    if (!give(stored.data(), kCloudChunkBytes))
                        return r;
                    continue;
                }
                std::memset(chunk.data(), 0, chunk.size());
                // The output limit is the size of the chunk buffer, so a malformed block cannot
                // write past it.
                const int n = LZ4_decompress_safe(reinterpret_cast<const char *>(stored.data()),
                                                  reinterpret_cast<char *>(chunk.data()), int(length),
                                                  int(kCloudChunkBytes));
                if (n < 0) {
                    qWarning("LZ4 decompression failed");
                    if (!zeros(kLz4Failed))
                        return r;
                    continue;
                }
                if (!give(chunk.data(), quint32(n)))
                    return r;
            }
        }
    }
    // Reached with bytes still owed when the fragments run out early; a reason noted before says
    // more and is kept.
    if (left > 0 && !r.broken)
        r.broken = kShort;
    return r;
}
