#include "video_repair/engine/AsfRebuild.h"

#include "core/ByteOrder.h"
#include "video_repair/engine/RebuildOutput.h"
#include "video_repair/engine/ThreadVideoRepair.h"
#include "video_repair/engine/VideoRepairState.h"
#include "video_repair/engine/WindowReader.h"

#include <QStringList>

#include <algorithm>
#include <cstring>

namespace {

// Object and stream-type GUIDs as they lie in the file.
const quint8 kHeaderGuid[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11, 0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
const quint8 kDataGuid[16] = {0x36, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11, 0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
const quint8 kFilePropertiesGuid[16] = {0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11, 0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
const quint8 kExtendedContentGuid[16] = {0x40, 0xA4, 0xD0, 0xD2, 0x07, 0xE3, 0xD2, 0x11, 0x97, 0xF0, 0x00, 0xA0, 0xC9, 0x5E, 0xA8, 0x50};
const quint8 kStreamPropertiesGuid[16] = {0x91, 0x07, 0xDC, 0xB7, 0xB7, 0xA9, 0xCF, 0x11, 0x8E, 0xE6, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
const quint8 kCodecListGuid[16] = {0x40, 0x52, 0xD1, 0x86, 0x1D, 0x31, 0xD0, 0x11, 0xA3, 0xA4, 0x00, 0xA0, 0xC9, 0x03, 0x48, 0xF6};
const quint8 kContentDescriptionGuid[16] = {0x33, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11, 0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
const quint8 kHeaderExtensionGuid[16] = {0xB5, 0x03, 0xBF, 0x5F, 0x2E, 0xA9, 0xCF, 0x11, 0x8E, 0xE3, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
const quint8 kReserved1Guid[16] = {0x11, 0xD2, 0xD3, 0xAB, 0xBA, 0xA9, 0xCF, 0x11, 0x8E, 0xE6, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
const quint8 kVideoMediaGuid[16] = {0xC0, 0xEF, 0x19, 0xBC, 0x4D, 0x5B, 0xCF, 0x11, 0xA8, 0xFD, 0x00, 0x80, 0x5F, 0x5C, 0x44, 0x2B};
const quint8 kAudioMediaGuid[16] = {0x40, 0x9E, 0x69, 0xF8, 0x4D, 0x5B, 0xCF, 0x11, 0xA8, 0xFD, 0x00, 0x80, 0x5F, 0x5C, 0x44, 0x2B};

constexpr quint64 kScanLimit = quint64(1) << 20;
constexpr quint64 kLargeVideo = 100 * (quint64(1) << 20);

// The fixed part of each kept object: GUID and size, then its own fields.
constexpr quint64 kFilePropertiesBytes = 104;
constexpr quint64 kStreamPropertiesBytes = 78;
constexpr quint64 kCodecListBytes = 44;
constexpr quint64 kContentDescriptionBytes = 34;
constexpr quint64 kExtendedContentBytes = 26;

// Offsets in the File Properties object and in the data object.
constexpr int kFileSizeAt = 40;
constexpr int kPacketCountAt = 56;
constexpr int kPlayDurationAt = 64;
constexpr int kPrerollAt = 80;
constexpr int kMaxPacketSizeAt = 96;
constexpr int kTotalPacketsAt = 40;

constexpr quint64 kHeaderObjectBytes = 30;
constexpr quint64 kHeaderExtensionBytes = 46;
constexpr quint64 kDataObjectBytes = 50;
// The longest play duration, in milliseconds, that 100-ns units can hold.
constexpr quint64 kMaxMilliseconds = ~quint64(0) / 10000;

bool Is(const quint8 *bytes, const quint8 (&guid)[16])
{
    return std::memcmp(bytes, guid, 16) == 0;
}

// The object at `at` when its size covers `fixedBytes` and it ends within
// the file and within the first MiB; empty otherwise.
QByteArray CopyObject(WindowReader &file, quint64 at, quint64 fixedBytes)
{
    quint8 size[8];
    file.Read(at + 16, size, 8);
    const quint64 length = ReadLittleEndian64(size);
    const quint64 end = std::min(file.Size(), kScanLimit);
    if (length < fixedBytes || at > end || length > end - at)
        return QByteArray();
    QByteArray copy(int(length), '\0');
    file.Read(at, copy.data(), qint64(length));
    return copy;
}

int FieldBytes(int lengthType)
{
    static const int bytes[4] = {0, 1, 2, 4};
    return bytes[lengthType & 3];
}

void Append(QByteArray &out, quint64 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += char((value >> (8 * i)) & 0xFF);
}

} // namespace

bool AsfHeaderCopies::Complete() const
{
    return !fileProperties.isEmpty() && !dataObjectTail.isEmpty() && !videoStream.isEmpty() && !codecList.isEmpty();
}

QString AsfHeaderCopies::Missing() const
{
    QStringList missing;
    if (fileProperties.isEmpty())
        missing << QStringLiteral("File Properties");
    if (dataObjectTail.isEmpty())
        missing << QStringLiteral("Data Object");
    if (videoStream.isEmpty())
        missing << QStringLiteral("video Stream Properties");
    if (codecList.isEmpty())
        missing << QStringLiteral("Codec List");
    return QStringLiteral("no ") + missing.join(QStringLiteral(", no "));
}

AsfHeaderCopies ScanAsfHeader(WindowReader &file, const std::atomic<bool> *stop)
{
    AsfHeaderCopies h;
    const quint64 end = std::min(file.Size(), kScanLimit);
    // Every object but the data object is stepped over once kept; the data
    // object ends the header, so the scan ends there when it is complete.
    for (quint64 p = 0; p < end && !(stop && *stop);) {
        const quint8 *g = file.Peek(p, 40);
        QByteArray copy;
        if (Is(g, kDataGuid)) {
            if (p + kDataObjectBytes <= file.Size()) {
                h.dataObjectTail.resize(26);
                file.Read(p + 24, h.dataObjectTail.data(), 26);
            }
        } else if (Is(g, kFilePropertiesGuid)) {
            copy = CopyObject(file, p, kFilePropertiesBytes);
            if (!copy.isEmpty()) {
                h.fileProperties = copy;
                h.packetSize = ReadLittleEndian32(copy.constData() + kMaxPacketSizeAt);
            }
        } else if (Is(g, kExtendedContentGuid)) {
            copy = CopyObject(file, p, kExtendedContentBytes);
            if (!copy.isEmpty())
                h.extendedContentDescription = copy;
        } else if (Is(g, kStreamPropertiesGuid)) {
            // Only the first stream of each kind; others are not stepped over.
            QByteArray *kept = Is(g + 24, kVideoMediaGuid) ? &h.videoStream
                : Is(g + 24, kAudioMediaGuid)              ? &h.audioStream
                                                           : nullptr;
            if (kept && kept->isEmpty()) {
                copy = CopyObject(file, p, kStreamPropertiesBytes);
                *kept = copy;
            }
        } else if (Is(g, kCodecListGuid)) {
            copy = CopyObject(file, p, kCodecListBytes);
            if (!copy.isEmpty())
                h.codecList = copy;
        } else if (Is(g, kContentDescriptionGuid) && h.contentDescription.isEmpty()) {
            copy = CopyObject(file, p, kContentDescriptionBytes);
            h.contentDescription = copy;
        }
        if (h.Complete())
            break;
        p += copy.isEmpty() ? 1 : quint64(copy.size());
    }
    return h;
}

bool AsfPacketSendTime(const quint8 *packet, quint32 bytes, quint32 *sendTime)
{
    // Error correction data, when its flag is set, then the payload parsing
    // information: length type flags, property flags, packet length,
    // sequence and padding length (0, 1, 2 or 4 bytes each, by the length
    // type flags), the send time and the duration.
    quint32 p = 0;
    if (bytes < 1)
        return false;
    if (packet[0] & 0x80)
        p = 1 + (packet[0] & 0x0F);
    if (p + 2 > bytes)
        return false;
    const int lengthTypes = packet[p];
    p += 2 + quint32(FieldBytes(lengthTypes >> 5) + FieldBytes(lengthTypes >> 1) + FieldBytes(lengthTypes >> 3));
    if (p + 4 > bytes)
        return false;
    *sendTime = ReadLittleEndian32(packet + p);
    return true;
}

bool RebuildAsfVideo(ThreadVideoRepair &job, const AsfHeaderCopies &header, WindowReader &input)
{
    const std::atomic<bool> *stop = &gVideoRepair.RepairStopRequested;
    const quint64 size = input.Size();
    const quint32 packetSize = header.packetSize;
    if (!header.Complete()) {
        job.m_RouteDetail = header.Missing();
        return false;
    }
    if (packetSize == 0 || packetSize > size) {
        job.m_RouteDetail = QStringLiteral("the packet size %1 does not fit the video").arg(packetSize);
        return false;
    }
    RebuildOutput out = RebuildOutput::CreateRepairedVideo(job);
    if (!out.IsOpen())
        return false;

    // The header object around the kept objects and a bare header
    // extension.
    const QByteArray *const kept[] = {&header.extendedContentDescription, &header.videoStream, &header.audioStream,
                                      &header.codecList, &header.contentDescription};
    quint64 headerSize = kHeaderObjectBytes + quint64(header.fileProperties.size()) + kHeaderExtensionBytes;
    quint32 objects = 2;
    for (const QByteArray *object : kept) {
        headerSize += quint64(object->size());
        objects += object->isEmpty() ? 0 : 1;
    }
    QByteArray head(reinterpret_cast<const char *>(kHeaderGuid), 16);
    Append(head, headerSize, 8);
    Append(head, objects, 4);
    head += char(0x01);
    head += char(0x02);
    out.Write(head);
    out.Write(header.fileProperties);
    QByteArray extension(reinterpret_cast<const char *>(kHeaderExtensionGuid), 16);
    Append(extension, kHeaderExtensionBytes, 8);
    extension += QByteArray(reinterpret_cast<const char *>(kReserved1Guid), 16);
    Append(extension, 6, 2);
    Append(extension, 0, 4);
    out.Write(extension);
    for (const QByteArray *object : kept)
        out.Write(*object);
    const quint64 dataObjectAt = out.Position();
    out.Write(kDataGuid, 16);
    out.WriteZeros(8);
    out.Write(header.dataObjectTail);

    // The packets: a candidate starts 82 00 00 (error correction present,
    // two bytes of it, both zero) and is taken when the next packet would
    // start with 01, 02 or 82, or when it is the file's last.
    const quint32 range = size < kLargeVideo ? 5000000 : quint32(kLargeVideo);
    emit job.SetProgressBarRange(range);
    quint64 written = 0;
    quint64 packets = 0;
    quint32 lastSendTime = 0;
    quint64 nextProgress = 0;
    for (quint64 p = 0; p < size && !*stop;) {
        const qint64 found = input.FindByte(p, size, 0x82, stop);
        if (found < 0)
            break;
        const quint64 c = quint64(found);
        const quint8 *bytes = input.Peek(c, 3);
        if (bytes[1] != 0 || bytes[2] != 0) {
            p = c + 1;
            continue;
        }
        if (c >= nextProgress) {
            emit job.setProgressvalue(quint32(double(c) / double(size) * range));
            nextProgress = c + (quint64(1) << 20);
        }
        const quint64 next = c + packetSize;
        // Read apart from the window: a packet size from the header can be large.
        quint8 follower = 0;
        input.ReadFar(next, &follower, 1);
        if (next < size && follower != 0x01 && follower != 0x02 && follower != 0x82) {
            p = c + 2;
            continue;
        }
        quint32 sendTime = 0;
        if (AsfPacketSendTime(input.Peek(c, 32), std::min<quint32>(packetSize, 32), &sendTime))
            lastSendTime = sendTime;
        out.CopyFrom(input, c, packetSize);
        written += packetSize;
        ++packets;
        p = next;
    }

    // What the header says of the data: the sizes, the packet count and a
    // play duration that counts the preroll, as ASF does.
    const quint64 preroll = ReadLittleEndian64(header.fileProperties.constData() + kPrerollAt);
    out.PatchLittleEndian64(kHeaderObjectBytes + kFileSizeAt, out.Position());
    out.PatchLittleEndian64(kHeaderObjectBytes + kPacketCountAt, packets);
    const quint64 milliseconds = packets == 0                                  ? 0
        : preroll > kMaxMilliseconds - lastSendTime ? kMaxMilliseconds
                                                    : lastSendTime + preroll;
    out.PatchLittleEndian64(kHeaderObjectBytes + kPlayDurationAt, milliseconds * 10000);
    out.PatchLittleEndian64(dataObjectAt + 16, kDataObjectBytes + written);
    out.PatchLittleEndian64(dataObjectAt + kTotalPacketsAt, packets);
    job.m_LogFile.Close();
    return out.Finish(job, input);
}
