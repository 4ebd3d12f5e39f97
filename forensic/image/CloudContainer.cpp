/*
 * Reads the ZIP structures of a container by path, with no handle or state kept between calls.
 * FindCloudDirectory() tests the first member's name and then goes from the end record to the
 * directory's offset, which WalkCloudDirectory() follows entry by entry. An entry's local offset
 * then leads ReadCloudLocalMember() to the data start, and ReadCloudMemberData() fetches the bytes
 * from there. Sizes and offsets come from the file itself, so they are compared with the container
 * size before they are used.
 */
#include "forensic/image/CloudContainer.h"

#include "platform/FileBytesAt.h"

#include <cstring>

namespace {

constexpr quint32 kLocalSignature = 0x04034b50;
constexpr quint32 kCentralSignature = 0x02014b50;
constexpr quint32 kEndSignature = 0x06054b50;
constexpr quint32 kZip64LocatorSignature = 0x07064b50;
constexpr quint32 kZip64EndSignature = 0x06064b50;
constexpr quint32 kLocalBytes = 30;
constexpr quint32 kCentralBytes = 46;
constexpr quint32 kEndBytes = 22;
constexpr quint32 kLocatorBytes = 20;
constexpr quint32 kZip64EndBytes = 56; // the fixed part of the ZIP64 end record
// ZIP's mark in a 32-bit field that the real value stands in the ZIP64 extra field.
constexpr quint32 kHeld = 0xFFFFFFFFu;
constexpr quint16 kZip64Tag = 0x0001;

quint16 Le16(const quint8 *p)
{
    return quint16(p[0] | p[1] << 8);
}

quint32 Le32(const quint8 *p)
{
    // Each byte is widened before the shift: a byte of 0x80 or more shifted by 24 would not fit a
    // signed int.
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

quint64 Le64(const quint8 *p)
{
    return quint64(Le32(p)) | quint64(Le32(p + 4)) << 32;
}

bool ReadExact(const QString &path, quint64 at, void *into, quint32 bytes)
{
    // A short read counts as a failure, so callers never parse a half-filled buffer.
    return platform::ReadFileBytesAt(path, at, into, bytes) == qint64(bytes);
}

// Replaces every value of `values` that is held as 0xFFFFFFFF by the next
// 64-bit field of the ZIP64 extended-information block in `extra` (the
// fields in the order of `values`, only those held present); false when
// a held value has no field.
bool TakeZip64(const QByteArray &extra, quint64 *const *values, int count)
{
    bool needed = false;
    for (int i = 0; i < count; ++i)
        needed = needed || *values[i] == kHeld;
    if (!needed)
        return true;
    const auto *p = reinterpret_cast<const quint8 *>(extra.constData());
    // The extra data is a chain of blocks, each with a 2-byte tag, a 2-byte size and then the
    // data. Blocks with other tags are skipped by their size.
    for (int at = 0; at + 4 <= extra.size();) {
        const quint16 tag = Le16(p + at);
        const int size = Le16(p + at + 2);
        const int data = at + 4;
        if (data + size > extra.size())
            return false;
        if (tag == kZip64Tag) {
            int field = data;
            for (int i = 0; i < count; ++i) {
                // Values that are not held take no field. With the uncompressed size and the
                // offset held and a compressed size of 100, the first 8 bytes go to the
                // uncompressed size and the next 8 to the offset.
                if (*values[i] != kHeld)
                    continue;
                // Values replaced before this point stay replaced, so after false the set may be
                // mixed.
                if (field + 8 > data + size)
                    return false;
                *values[i] = Le64(p + field);
                field += 8;
            }
            return true;
        }
        at = data + size;
    }
    return false;
}

} // namespace

bool IsCloudContainer(const QString &path)
{
    // One read covers the fixed header and the longest accepted name, 541 bytes. A smaller file
    // can still pass: with a 20-byte name, 50 bytes are enough.
    quint8 head[kLocalBytes + kCloudNameMax] = {};
    const qint64 got = platform::ReadFileBytesAt(path, 0, head, sizeof head);
    if (got < qint64(kLocalBytes) || Le32(head) != kLocalSignature)
        return false;
    const quint32 nameLength = Le16(head + 26);
    if (nameLength > kCloudNameMax || got < qint64(kLocalBytes + nameLength))
        return false;
    const QByteArray name(reinterpret_cast<const char *>(head + kLocalBytes), int(nameLength));
    // The doubled backslash is one byte in the name, so the suffix is nine bytes long.
    return !name.startsWith("container.description") && name.endsWith("\\00000000");
}

bool FindCloudDirectory(const QString &path, CloudDirectory *directory)
{
    *directory = CloudDirectory();
    if (!IsCloudContainer(path))
        return false;
    const qint64 size = platform::FileSizeAt(path);
    quint8 end[kEndBytes] = {};
    if (size < qint64(kEndBytes) || !ReadExact(path, quint64(size) - kEndBytes, end, kEndBytes)
        || Le32(end) != kEndSignature)
        return false;
    directory->containerSize = size;
    const quint32 offset = Le32(end + 16);
    // An offset that fits 32 bits is final; otherwise the ZIP64 locator, which sits directly
    // before the end record, is followed.
    if (offset != kHeld) {
        directory->offset = offset;
        directory->entries = Le16(end + 10);
        return true;
    }
    quint8 locator[kLocatorBytes] = {};
    quint8 record[kZip64EndBytes] = {};
    // The size is checked before the subtraction, which would wrap around in unsigned arithmetic
    // on a shorter file.
    if (size < qint64(kEndBytes + kLocatorBytes)
        || !ReadExact(path, quint64(size) - kEndBytes - kLocatorBytes, locator, kLocatorBytes)
        || Le32(locator) != kZip64LocatorSignature)
        return true; // the walk starts at 0 and finds no header there
    const quint64 recordAt = Le64(locator + 8);
    // Compared by subtraction because recordAt is an unchecked 64-bit value, and adding 56 to it
    // could overflow.
    if (size < qint64(kZip64EndBytes) || recordAt > quint64(size) - kZip64EndBytes || !ReadExact(path, recordAt, record, kZip64EndBytes)
        || Le32(record) != kZip64EndSignature)
        return true;
    directory->offset = Le64(record + 48);
    directory->entries = quint32(Le64(record + 24));
    return true;
}

// The announced entry count is not used here; the signatures and the container size decide where
// the walk ends.
quint32 WalkCloudDirectory(const QString &path, const CloudDirectory &directory,
                           const std::function<bool(const CloudZipMember &)> &visit)
{
    const quint64 size = quint64(qMax<qint64>(directory.containerSize, 0));
    quint64 at = directory.offset;
    quint32 count = 0;
    // The first test keeps the subtraction from wrapping around when the offset lies past the end.
    while (at < size && size - at >= kCentralBytes) {
        quint8 h[kCentralBytes] = {};
        if (!ReadExact(path, at, h, kCentralBytes) || Le32(h) != kCentralSignature)
            break;
        const quint32 nameLength = Le16(h + 28), extraLength = Le16(h + 30), commentLength = Le16(h + 32);
        // The next header follows the three variable parts: at 1000, with a 20-byte name, 28 bytes
        // of extra data and no comment, it is at 1094. Each step is at least 46 bytes, so the walk
        // must end.
        const quint64 next = at + kCentralBytes + nameLength + extraLength + commentLength;
        if (next > size)
            break; // a header cut by the end of the file
        CloudZipMember m;
        m.method = Le16(h + 10);
        m.compressedSize = Le32(h + 20);
        m.uncompressedSize = Le32(h + 24);
        m.localOffset = Le32(h + 42);
        QByteArray extra(int(extraLength), '\0');
        // Neither name nor extra data is read in this case: the visitor gets an empty name and the
        // raw 32-bit sizes, and the walk goes on to the next entry.
        if (nameLength > kCloudNameMax) {
            m.problem = "a member name is longer than 511 bytes";
        } else {
            m.name.resize(int(nameLength));
            if (!ReadExact(path, at + kCentralBytes, m.name.data(), nameLength)
                || !ReadExact(path, at + kCentralBytes + nameLength, extra.data(), extraLength))
                break;
            // The order is that of the ZIP64 block: uncompressed size, compressed size, offset.
            // Another order would swap the values.
            quint64 *const values[] = {&m.uncompressedSize, &m.compressedSize, &m.localOffset};
            if (!TakeZip64(extra, values, 3))
                m.problem = "a member's size or offset is held as 0xFFFFFFFF without its ZIP64 value";
            else if (m.localOffset >= size || m.compressedSize > size - m.localOffset)
                m.problem = "a member reaches past the end of the image";
        }
        // Counted before the visit, so the entry at which the visitor stops is included.
        ++count;
        if (!visit(m))
            break;
        at = next;
    }
    return count;
}

bool ReadCloudLocalMember(const QString &path, quint64 containerSize, quint64 localOffset, CloudLocalMember *member)
{
    quint8 h[kLocalBytes] = {};
    if (localOffset >= containerSize || containerSize - localOffset < kLocalBytes
        || !ReadExact(path, localOffset, h, kLocalBytes) || Le32(h) != kLocalSignature)
        return false;
    // The lengths are taken from the local header because its extra data may differ in length from
    // the central entry's; the central lengths could give a wrong data start.
    const quint32 nameLength = Le16(h + 26), extraLength = Le16(h + 28);
    const quint64 extraAt = localOffset + kLocalBytes + nameLength;
    // A header at 0 with a 50-byte name and 20 bytes of extra data puts the data at 100.
    const quint64 dataStart = extraAt + extraLength;
    if (dataStart > containerSize)
        return false;
    // Filled in before the last checks, so the member's fields mean something only when the result
    // is true.
    member->dataStart = dataStart;
    member->compressedSize = Le32(h + 18);
    member->uncompressedSize = Le32(h + 22);
    QByteArray extra(int(extraLength), '\0');
    if (!ReadExact(path, extraAt, extra.data(), extraLength))
        return false;
    quint64 *const values[] = {&member->uncompressedSize, &member->compressedSize};
    // The local block holds the two sizes and no offset. The stored size must also fit between the
    // data start and the container's end.
    return TakeZip64(extra, values, 2) && member->compressedSize <= containerSize - dataStart;
}

// Returns the bytes as stored, without decompressing them. A read that comes back short gives an
// empty result, not the part that was read, and a length of 0 gives an empty result too.
QByteArray ReadCloudMemberData(const QString &path, quint64 dataStart, quint64 bytes, quint32 limit)
{
    QByteArray data(int(qMin<quint64>(bytes, limit)), '\0');
    if (!ReadExact(path, dataStart, data.data(), quint32(data.size())))
        return {};
    return data;
}
