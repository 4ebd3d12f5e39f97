/*
 * Turns a file's location into a list of disc sectors and reads those sectors from the optical
 * drive. ReadSectors picks the audio or the data path; the data path issues commands through
 * ReadOne, strips raw Mode 2 sectors down to their user data and packs the payloads together. The
 * read lock is held by the methods that call ReadOne, which takes none itself. Failure is reported
 * as 0 bytes, with the payload size of data reads left in the global CurrentPayloadSize.
 */
#include "fs/optical/CDFilesys.h"

#include "model/FoundEntry.h"

#include "core/GlobalApp.h"
#include "disk/OpticalDriveInfo.h"
#include "platform/OpticalDevice.h"

#include <QRecursiveMutex>

#include <cerrno>
#include <cstring>

namespace {

// One read at a time on the drive: a read and the payload size it reports
// belong together.
QRecursiveMutex &OpticalReadLock()
{
    // Recursive because ReadSectors holds it while calling ReadDeviceSectors or
    // ReadRawAudioSectors, which lock it again.
    static QRecursiveMutex lock;
    return lock;
}

void PutBig32(quint8 *p, quint32 v)
{
    p[0] = quint8(v >> 24);
    p[1] = quint8(v >> 16);
    p[2] = quint8(v >> 8);
    p[3] = quint8(v);
}

void PutLittle32(quint8 *p, quint32 v)
{
    p[0] = quint8(v);
    p[1] = quint8(v >> 8);
    p[2] = quint8(v >> 16);
    p[3] = quint8(v >> 24);
}

void PutLittle16(quint8 *p, quint32 v)
{
    p[0] = quint8(v);
    p[1] = quint8(v >> 8);
}

quint32 Little32(const quint8 *p) { return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24; }

// User data of a raw Mode 2 sector by its own header: (offset, bytes).
void Mode2Payload(const quint8 *raw, quint8 mode, quint32 *offset, quint32 *bytes)
{
    // Byte 15 is the mode byte of the sector's own header and outranks the track mode. For mode 2,
    // bit 0x20 of the subheader byte 18 marks Form 2 with 2324 bytes. Any other value, such as the
    // 0 of a cleared buffer, falls back on the track mode.
    const quint8 header = raw[15];
    if (header == 1) {
        *offset = 16;
        *bytes = 2048;
    } else if (header == 2) {
        *offset = 24;
        *bytes = raw[18] & 0x20 ? 2324 : 2048;
    } else {
        *offset = 24;
        *bytes = mode == kTrackMode2Form2 ? 2324 : 2048;
    }
}

} // namespace

bool CDFilesys::UsesReadCd(quint8 mode) const
{
    // Without a selected drive the answer is false, and the disc is read as plain 2048-byte
    // sectors.
    const OpticalDriveRecord *drive = m_info ? m_info->SelectedDrive : nullptr;
    return drive && drive->MediaClass == 1
           && (mode == kTrackAudio || mode == kTrackMode2Form1 || mode == kTrackMode2Form2);
}

bool CDFilesys::ReadOne(quint32 first, quint32 count, quint8 *raw, quint8 mode, bool readCd)
{
    platform::OpticalDevice *device = gApp.OpticalDriveHandle.get();
    if (!device)
        return false;
    quint8 cdb[12] = {};
    quint32 bytes;
    int length;
    if (readCd) {
        // READ CD returns whole 2352-byte sectors and takes a 24-bit count, high byte first.
        cdb[0] = 0xBE;
        PutBig32(cdb + 2, first);
        cdb[6] = quint8(count >> 16);
        cdb[7] = quint8(count >> 8);
        cdb[8] = quint8(count);
        cdb[9] = 0xF8;
        bytes = count * kRawSectorBytes;
        length = 12;
    } else {
        // READ(10) returns 2048-byte sectors and has room for a 16-bit count only, which the limit
        // of 50 sectors per command keeps well within.
        cdb[0] = 0x28;
        PutBig32(cdb + 2, first);
        cdb[7] = quint8(count >> 8);
        cdb[8] = quint8(count);
        cdb[9] = 0x10;
        bytes = count * kDataSectorBytes;
        length = 10;
    }
    int error = 0;
    if (device->Command(cdb, length, raw, bytes, platform::kOpticalReadTimeout, &error))
        return true;
    // A command the system did not carry (as against a medium error the
    // drive reported) is read again through the device node.
    if (readCd || error == EIO)
        return false;
    // Only 2048-byte reads get here, since the byte position is counted in such sectors: sector 16
    // starts at 32768. The product needs 64 bits from sector 2097152 on.
    const quint64 offset = quint64(first) * kDataSectorBytes;
    return device->ReadAt(offset, raw, bytes) == qint64(bytes);
}

quint32 CDFilesys::ReadDeviceSectors(quint32 first, quint32 count, quint8 *buffer, quint8 mode)
{
    if (count > kMaxSectorsPerCommand)
        return ReadDeviceSectorsSingly(first, count, buffer, mode);
    QMutexLocker lock(&OpticalReadLock());
    const bool readCd = UsesReadCd(mode);
    const quint32 unit = readCd ? kRawSectorBytes : kDataSectorBytes;
    gApp.CurrentPayloadSize = readCd && mode != kTrackAudio ? (mode == kTrackMode2Form2 ? 2324 : 2048) : unit;
    if (count == 0)
        return 0;
    // The command fills a separate buffer, because raw sectors are larger than the payload that is
    // finally packed into the caller's buffer.
    std::vector<quint8> raw(size_t(count) * unit, 0);
    if (!ReadOne(first, count, raw.data(), mode, readCd)) {
        std::memset(buffer, 0, 8);
        return 0;
    }
    if (!readCd || mode == kTrackAudio) {
        std::memcpy(buffer, raw.data(), raw.size());
        gApp.CurrentPayloadSize = quint32(raw.size());
        return quint32(raw.size());
    }
    // Payload sizes can differ from sector to sector: a Form 1 sector followed by a Form 2 one
    // gives 2048 + 2324 = 4372 bytes. The write position is therefore a running sum, not i times a
    // fixed size.
    quint32 placed = 0;
    for (quint32 i = 0; i < count; ++i) {
        quint32 offset = 0, bytes = 0;
        const quint8 *sector = raw.data() + size_t(i) * kRawSectorBytes;
        Mode2Payload(sector, mode, &offset, &bytes);
        std::memcpy(buffer + placed, sector + offset, bytes);
        placed += bytes;
        gApp.CurrentPayloadSize = bytes;
    }
    return placed;
}

quint32 CDFilesys::ReadDeviceSectorsSingly(quint32 first, quint32 count, quint8 *buffer, quint8 mode)
{
    QMutexLocker lock(&OpticalReadLock());
    const bool readCd = UsesReadCd(mode);
    bool failed = false;
    quint32 placed = 0;
    quint8 raw[kRawSectorBytes];
    for (quint32 i = 0; i < count; ++i) {
        // Cleared for each sector, so that a failed read is not measured by the header left from
        // the sector before it.
        std::memset(raw, 0, sizeof raw);
        quint32 offset = 0, bytes = kDataSectorBytes;
        const bool read = ReadOne(first + i, 1, raw, mode, readCd);
        if (readCd && mode == kTrackAudio)
            bytes = kRawSectorBytes;
        else if (readCd)
            Mode2Payload(raw, mode, &offset, &bytes);
        if (read) {
            std::memcpy(buffer + placed, raw + offset, bytes);
        } else {
            // The sector's place stays empty; the whole read reports the loss.
            std::memset(buffer + placed, 0, bytes);
            failed = true;
        }
        placed += bytes;
        gApp.CurrentPayloadSize = bytes;
    }
    if (failed) {
        // The loop goes on after a failure, so the readable sectors are in their places in the
        // buffer although the result is 0. Only the first 8 bytes are wiped on top of that.
        std::memset(buffer, 0, 8);
        return 0;
    }
    return placed;
}

quint32 CDFilesys::ReadRawAudioSectors(quint32 first, quint32 count, quint8 *buffer)
{
    QMutexLocker lock(&OpticalReadLock());
    platform::OpticalDevice *device = gApp.OpticalDriveHandle.get();
    if (!device || !device->ReadAudio(first, count, buffer)) {
        // With a count of 0 the buffer may have no room, so it is left untouched.
        if (count)
            std::memset(buffer, 0, 8);
        return 0;
    }
    return count * kRawSectorBytes;
}

quint32 CDFilesys::ReadSectors(quint32 first, quint32 count, quint8 *buffer, quint8 embedded, quint8 entryFlags,
                               quint8 trackMode)
{
    QMutexLocker lock(&OpticalReadLock());
    quint32 bytes;
    if (entryFlags & kEntryAudioTrack) {
        bytes = ReadRawAudioSectors(first, count, buffer);
    } else {
        const OpticalDriveRecord *drive = m_info ? m_info->SelectedDrive : nullptr;
        // Off a CD the stored track mode is ignored, which keeps the read on 2048-byte sectors.
        const quint8 mode = drive && drive->MediaClass == 1 ? trackMode : kTrackMode1;
        bytes = ReadDeviceSectors(first, count, buffer, mode);
    }
    if (bytes && embedded)
        MoveEmbeddedData(buffer, bytes);
    return bytes;
}

quint32 CDFilesys::MoveEmbeddedData(quint8 *buffer, quint32 size)
{
    // The entry is one logical block: nothing of it lies past 2048 bytes.
    size = qMin(size, kDataSectorBytes);
    // 216 bytes cover the fixed part of the longer of the two entry layouts, so the field reads
    // below stay inside the buffer.
    if (size < 216)
        return 0;
    // The descriptor tag tells a UDF file entry (261) from an extended one (266). Both keep the
    // length of the extended attributes, the length of the allocation area and then the attributes
    // themselves, at different offsets.
    const quint32 tag = quint32(buffer[0]) | quint32(buffer[1]) << 8;
    quint32 lengthAt, attributesAt, areaAt;
    if (tag == 261) {
        attributesAt = 168;
        lengthAt = 172;
        areaAt = 176;
    } else if (tag == 266) {
        attributesAt = 208;
        lengthAt = 212;
        areaAt = 216;
    } else {
        return 0;
    }
    if (buffer[27] != 5)
        return 0;
    // The data follow the extended attributes: tag 261 with 24 attribute bytes starts at 176 + 24
    // = 200, leaving at most 1848 bytes. The 64-bit sum keeps a huge attribute length from
    // wrapping past the check.
    const quint64 start = quint64(areaAt) + Little32(buffer + attributesAt);
    if (start >= size)
        return 0;
    const quint32 length = quint32(qMin<quint64>(Little32(buffer + lengthAt), size - start));
    // Source and target may overlap, which memcpy does not allow.
    std::memmove(buffer, buffer + start, length);
    return length;
}

qint64 CDFilesys::FirstDataByte(const FoundEntry &entry)
{
    if (entry.size == 0 || (entry.attributes & kEntryAudioTrack) || (entry.detailFlags & kOpticalEmbeddedMask)
        || entry.location > 0xFFFFFFFFull || entry.sectorOffset >= kDataSectorBytes)
        return -1;
    // A size of 1 asks for just the first sector. A fragmented file with no usable extent gives an
    // empty list and so -1. Sector 300 with offset 100 gives 300 x 2048 + 100 = 614500.
    const std::vector<quint32> first =
        BuildSectorList(quint32(entry.location), 1, entry.detailFlags & kOpticalFragmented, entry.attributes);
    return first.empty() ? -1 : qint64(first.front()) * kDataSectorBytes + entry.sectorOffset;
}

std::vector<quint32> CDFilesys::BuildSectorList(quint32 first, qint64 size, bool fragmented, quint8 entryFlags) const
{
    std::vector<quint32> list;
    if (size <= 0)
        return list;
    const quint64 unit = entryFlags & kEntryAudioTrack ? kRawSectorBytes : kDataSectorBytes;
    const quint64 perRead = SectorsPerRead ? SectorsPerRead : 1;
    // Both divisions round up: 5000 bytes in 2048-byte sectors, one per read, make 3 elements.
    quint64 elements = ((quint64(size) + unit - 1) / unit + perRead - 1) / perRead;
    // No file reaches past the 32-bit sector numbers, nor is larger than
    // the disc holding it.
    elements = qMin<quint64>(elements, 0x100000000ull - first);
    const OpticalDriveRecord *drive = m_info ? m_info->SelectedDrive : nullptr;
    if (drive && drive->DiscSectors)
        elements = qMin<quint64>(elements, drive->DiscSectors);
    // The reservation stops at 1048576 elements, so a false size cannot claim huge memory up
    // front; the list can still grow beyond it.
    list.reserve(size_t(qMin<quint64>(elements, 1u << 20)));
    if (!fragmented) {
        qint64 left = size;
        for (quint32 sector = first; left > 0 && list.size() < elements; ++sector) {
            list.push_back(sector);
            left -= qint64(unit);
        }
        return list;
    }
    if (!m_info)
        return list;
    // Held for the whole walk, as the nodes and their arrays are read in place.
    QMutexLocker extents(&m_info->ExtentLock);
    for (const DiscExtentNode *node = m_info->ExtentListHead; node && list.size() < elements; node = node->Next) {
        // Extents are found by the file's first sector. The walk goes on after a match, so several
        // nodes with the same key add their sectors in list order.
        if (node->FileKey != first || !node->ExtentLengths || !node->ExtentSectors)
            continue;
        for (quint32 e = 0; e < node->ExtentCount && list.size() < elements; ++e) {
            // Each extent starts on a new sector and is rounded up by itself: lengths of 4096 and
            // 1000 give 2 + 1 sectors.
            const quint64 sectors = (quint64(node->ExtentLengths[e]) + unit - 1) / unit;
            for (quint64 s = 0; s < sectors && list.size() < elements; ++s)
                list.push_back(quint32(node->ExtentSectors[e] + s));
        }
    }
    return list;
}

quint32 CDFilesys::ReadListedRun(const std::vector<quint32> &list, size_t index, size_t usable, quint64 needed,
                                 size_t most, quint8 *buffer, quint8 embedded, quint8 entryFlags, quint8 trackMode,
                                 size_t *count)
{
    size_t n = 1;
    // For a list of 100, 101, 102, 200 the run from index 0 stops at 3, provided the limits allow
    // that many.
    while (!embedded && n < most && index + n < usable && n < needed && list[index + n] == list[index] + n)
        ++n;
    *count = n;
    // *count is already 1 here, so the caller knows to read this one sector itself.
    if (n < 2)
        return 0;
    std::memset(buffer, 0, n * kRawSectorBytes);
    const quint32 got = ReadSectors(list[index], quint32(n), buffer, embedded, entryFlags, trackMode);
    // The total is shared out evenly: 6144 bytes from 3 sectors are 2048 each. A total that does
    // not divide by n counts as a failed run.
    const quint32 each = got && got % n == 0 ? quint32(got / n) : 0;
    return each <= kRawSectorBytes ? each : 0;
}

void CDFilesys::InitWaveHeader(quint8 *header, quint32 sampleRate, quint16 bitsPerSample, quint16 channels,
                               quint32 dataSize)
{
    std::memcpy(header, "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36 plus the data. The sum fits 32
    // bits up to a dataSize of 4294967259.
    PutLittle32(header + 4, dataSize + 36);
    std::memcpy(header + 8, "WAVE", 4);
    std::memcpy(header + 12, "fmt ", 4);
    PutLittle32(header + 16, 16);
    PutLittle16(header + 20, 1);
    PutLittle16(header + 22, channels);
    PutLittle32(header + 24, sampleRate);
    // CD audio at 44100 Hz, 16 bits and 2 channels gives 176400 bytes a second here and a 4-byte
    // frame in the next field.
    PutLittle32(header + 28, sampleRate * channels * bitsPerSample / 8);
    PutLittle16(header + 32, quint32(channels) * bitsPerSample / 8);
    PutLittle16(header + 34, bitsPerSample);
    std::memcpy(header + 36, "data", 4);
    PutLittle32(header + 40, dataSize);
}
