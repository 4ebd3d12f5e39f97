#include "video_repair/engine/MpegRebuild.h"

#include "core/MpegAudioHeader.h"
#include "video_repair/engine/CopyByteRange.h"
#include "video_repair/engine/RebuildOutput.h"
#include "video_repair/engine/ThreadVideoRepair.h"
#include "video_repair/engine/VideoRepairState.h"
#include "video_repair/engine/WindowReader.h"

#include <QSet>

#include <algorithm>
#include <cstring>

namespace {

// Start-code bytes after 00 00 01.
constexpr quint8 kPack = 0xBA;
constexpr quint8 kSystemHeader = 0xBB;
constexpr quint8 kSequenceHeader = 0xB3;
constexpr quint8 kGroupOfPictures = 0xB8;
constexpr quint8 kUserData = 0xB2;
constexpr quint8 kExtension = 0xB5;
constexpr quint8 kEnd = 0xB9;

// What the rebuilt elementary stream puts between its sequence header's
// size, aspect and picture rate bytes and the first group of pictures: the
// bit rate fields, then a user-data block with the encoder's text.
QByteArray ElementaryStreamBlock()
{
    QByteArray block = QByteArray::fromHex("FFFFE000000001B2");
    block += "MPEG stream encoded by UCB Encoder (mpeg_encode) v1.5b on Tue Oct  9 12:23:31 2001";
    block += "\x0A\x2E";
    return block;
}

} // namespace

MpegRebuild::MpegRebuild(ThreadVideoRepair &job, WindowReader &input, WindowReader &source)
    : m_job(job), m_input(input), m_source(source), m_stop(&gVideoRepair.RepairStopRequested)
{
}

qint64 MpegRebuild::Find(WindowReader &reader, quint64 from, quint64 limit, quint8 code)
{
    const char marker[4] = {0, 0, 1, char(code)};
    return reader.FindFourBytes(from, limit, marker, marker, m_stop);
}

bool MpegRebuild::CodeAt(WindowReader &reader, qint64 position, quint8 code)
{
    const quint8 marker[4] = {0, 0, 1, code};
    return position >= 0 && reader.Equals(quint64(position), marker, 4);
}

bool MpegRebuild::SearchSystemHeader()
{
    emit m_job.setProgressvalue(400000);
    // The first system header decides: its first stream entry must be the
    // video or audio stream the writer lists (C0 C0, B9 E0 or E0 E0).
    const qint64 at = Find(m_source, 0, gVideoRepair.CurrentInputSize / 8, kSystemHeader);
    if (at < 0)
        return SystemRateBytesFromPack();
    const quint8 *entry = m_source.Peek(quint64(at) + 12, 2);
    const bool accepted = (entry[0] == 0xC0 && entry[1] == 0xC0) || (entry[0] == 0xB9 && entry[1] == 0xE0)
        || (entry[0] == 0xE0 && entry[1] == 0xE0);
    if (accepted)
        MpegSystemRateBytes = QByteArray(reinterpret_cast<const char *>(m_source.Peek(quint64(at) + 6, 6)), 6);
    return accepted;
}

bool MpegRebuild::SystemRateBytesFromPack()
{
    // Without a system header anywhere in the first eighth (ffmpeg writes
    // one, at the start), the rate bound is the first pack's multiplex
    // rate, with one audio and one video stream, both locked to the clock.
    const qint64 pack = Find(m_input, 0, m_input.Size(), kPack);
    if (pack < 0)
        return false;
    const quint64 at = quint64(pack);
    quint32 rate = 0;
    if ((m_input.Byte(at + 4) & 0xC0) == 0x40) // MPEG-2: 22 bits, then two marker bits
        rate = (quint32(m_input.Byte(at + 10)) << 14) | (quint32(m_input.Byte(at + 11)) << 6) | (m_input.Byte(at + 12) >> 2);
    else // MPEG-1: a marker bit, 22 bits, a marker bit
        rate = (quint32(m_input.Byte(at + 9) & 0x7F) << 15) | (quint32(m_input.Byte(at + 10)) << 7) | (m_input.Byte(at + 11) >> 1);
    MpegSystemRateBytes.clear();
    MpegSystemRateBytes += char(0x80 | (rate >> 15));
    MpegSystemRateBytes += char((rate >> 7) & 0xFF);
    MpegSystemRateBytes += char(((rate & 0x7F) << 1) | 1);
    MpegSystemRateBytes += char(0x04); // one audio stream, no fixed rate, no constraints
    MpegSystemRateBytes += char(0xE1); // sound and picture locked, one video stream
    MpegSystemRateBytes += char(0xFF);
    return true;
}

void MpegRebuild::SearchSequenceHeader(bool *shortHeader, bool *longHeader)
{
    const quint64 size = m_source.Size();
    if (size < 8)
        return;
    // A sequence header is followed by a group of pictures, user data or an
    // extension: directly (12 bytes) or after one quantiser matrix (76).
    for (qint64 p = Find(m_source, 0, size / 8, kSequenceHeader); p >= 0;
         p = Find(m_source, quint64(p) + 1, size / 8, kSequenceHeader)) {
        const auto followed = [&](qint64 at) {
            return CodeAt(m_source, at, kGroupOfPictures) || CodeAt(m_source, at, kUserData)
                || CodeAt(m_source, at, kExtension);
        };
        int length = 0;
        if (followed(p + 12) || CodeAt(m_source, p + 13, kGroupOfPictures))
            length = 12;
        else if (followed(p + 76) || CodeAt(m_source, p + 140, kGroupOfPictures))
            length = 76;
        if (length != 0) {
            MpegSequenceHeader = QByteArray(reinterpret_cast<const char *>(m_source.Peek(quint64(p), length)), length);
            *shortHeader = length == 12;
            *longHeader = length == 76;
            return;
        }
    }
}

void MpegRebuild::RepairMpeg(bool hasPes)
{
    emit m_job.SetProgressBarRange(500000);
    bool written = false;
    if (hasPes) {
        const bool systemHeader = SearchSystemHeader();
        bool shortHeader = false;
        bool longHeader = false;
        SearchSequenceHeader(&shortHeader, &longHeader);
        if (*m_stop)
            return;
        if (systemHeader && (shortHeader || longHeader))
            written = WriteRebuiltMpeg(true, shortHeader, longHeader);
        else
            m_job.m_RouteDetail = QStringLiteral("no usable system header and sequence header in the first eighth");
    } else {
        const qint64 at = Find(m_source, 0, m_source.Size() / 8, kSequenceHeader);
        if (*m_stop)
            return;
        if (at >= 0) {
            MpegPictureSize = QByteArray(reinterpret_cast<const char *>(m_source.Peek(quint64(at) + 4, 4)), 4);
            written = WriteRebuiltMpeg(false, false, false);
        } else {
            m_job.m_RouteDetail = QStringLiteral("no sequence header in the first eighth");
        }
    }
    MpegSystemRateBytes.clear();
    MpegSequenceHeader.clear();
    MpegPictureSize.clear();
    if (!*m_stop)
        emit m_job.WriteAVIFileStatus(m_job.CheckedResult(written), m_job.m_InputFileName);
}

bool MpegRebuild::WriteRebuiltMpeg(bool hasPes, bool shortSequenceHeader, bool longSequenceHeader)
{
    const quint64 size = m_input.Size();
    qint64 pack = 0;
    qint64 gop = -1;
    if (hasPes) {
        pack = qMax<qint64>(Find(m_input, 0, size, kPack), 0);
        gop = Find(m_input, quint64(pack), size, kGroupOfPictures);
    } else {
        gop = Find(m_input, 0, size / 2, kGroupOfPictures);
    }
    if (*m_stop)
        return false;
    if (gop < 0) {
        m_job.m_RouteDetail = hasPes ? QStringLiteral("no group of pictures after the pack header")
                                     : QStringLiteral("no group of pictures in the first half");
        return false;
    }

    RebuildOutput out = RebuildOutput::CreateRepairedVideo(m_job);
    if (!out.IsOpen())
        return false;
    if (hasPes) {
        const quint64 packLength = PackHeaderLength(m_input, quint64(pack));
        out.CopyFrom(m_input, quint64(pack), packLength);
        if (!CodeAt(m_input, qint64(pack + packLength), kSystemHeader)) {
            out.Write(QByteArray::fromHex("000001BB000C"));
            out.Write(MpegSystemRateBytes);
            out.Write(QByteArray::fromHex("E0E02EC0C020")); // the video and the audio stream
        }
        const QByteArray sequenceHeader = shortSequenceHeader || longSequenceHeader ? MpegSequenceHeader : QByteArray();
        if (!CopyPackets(out, quint64(pack) + packLength, sequenceHeader) && *m_stop)
            return false; // a stopped rebuild stays as far as it got
        return out.Finish(m_job, m_input);
    }
    out.Write(QByteArray::fromHex("000001B3"));
    out.Write(MpegPictureSize);
    out.Write(ElementaryStreamBlock());
    if (!CopyByteRange(m_input, out, size - quint64(gop), quint64(gop), m_stop) && *m_stop)
        return false; // a stopped rebuild stays as far as it got
    return out.Finish(m_job, m_input);
}

quint64 MpegRebuild::PackHeaderLength(WindowReader &reader, quint64 at)
{
    // MPEG-2 ('01' after the start code): 14 bytes and its stuffing; MPEG-1: 12.
    if ((reader.Byte(at + 4) & 0xC0) == 0x40)
        return 14 + (reader.Byte(at + 13) & 7);
    return 12;
}

qint64 MpegRebuild::PesPayloadStart(quint64 at, quint64 end)
{
    quint64 p = at + 6;
    if ((m_input.Byte(p) & 0xC0) == 0x80) // MPEG-2: the header data length says
        p += 3 + m_input.Byte(p + 2);
    else {
        for (int stuffing = 0; m_input.Byte(p) == 0xFF && stuffing < 16; ++stuffing)
            ++p;
        if ((m_input.Byte(p) & 0xC0) == 0x40) // the buffer size
            p += 2;
        const quint8 flags = m_input.Byte(p) & 0xF0;
        if (flags == 0x20)
            p += 5;
        else if (flags == 0x30)
            p += 10;
        else if (m_input.Byte(p) == 0x0F)
            p += 1;
        else
            return -1;
    }
    return p <= end ? qint64(p) : -1;
}

quint64 MpegRebuild::PacketLength(quint64 at)
{
    if (m_input.Byte(at) != 0 || m_input.Byte(at + 1) != 0 || m_input.Byte(at + 2) != 1)
        return 0;
    const quint8 code = m_input.Byte(at + 3);
    if (code == kPack)
        return PackHeaderLength(m_input, at);
    if (code == kEnd)
        return 4;
    if (code < kSystemHeader)
        return 0;
    return 6 + ((quint64(m_input.Byte(at + 4)) << 8) | m_input.Byte(at + 5));
}

bool MpegRebuild::NextSoundWord(quint64 from, quint8 code, quint64 offset, quint32 *word)
{
    const quint64 size = m_input.Size();
    for (int packets = 0; from < size && packets < 64; ++packets) {
        const quint64 length = PacketLength(from);
        if (length == 0)
            return false;
        const quint64 end = std::min(from + length, size);
        if (m_input.Byte(from + 3) == code) {
            const qint64 payload = PesPayloadStart(from, end);
            if (payload < 0 || quint64(payload) + offset + 4 > end)
                return false;
            *word = m_input.BigEndian32(quint64(payload) + offset);
            return true;
        }
        from += length;
    }
    return false;
}

qint64 MpegRebuild::FirstAudioFrame(quint64 from, quint64 end, quint8 code)
{
    // A frame header confirmed by the next frame's, in this packet or in
    // the next one of the stream.
    const auto sameStream = [](quint32 a, quint32 b) { return (a & 0xFFFE0C00) == (b & 0xFFFE0C00); };
    for (quint64 p = from; p + 4 <= end; ++p) {
        const quint32 header = m_input.BigEndian32(p);
        if (!IsMpegAudioHeaderValid(header))
            continue;
        const quint64 next = p + GetMpegAudioFrameLength(header);
        quint32 following = 0;
        if (next + 4 <= end)
            following = m_input.BigEndian32(next);
        else if (next < end || !NextSoundWord(end, code, next - end, &following))
            continue;
        if (IsMpegAudioHeaderValid(following) && sameStream(header, following))
            return qint64(p);
    }
    return -1;
}

void MpegRebuild::WritePacket(RebuildOutput &out, quint64 at, const QByteArray &fields, const QByteArray &lead, quint64 from,
                              quint64 end)
{
    out.CopyFrom(m_input, at, 4);
    out.WriteBigEndian16(quint16(fields.size() + lead.size() + (end - from)));
    out.Write(fields);
    out.Write(lead);
    out.CopyFrom(m_input, from, end - from);
}

bool MpegRebuild::CopyPackets(RebuildOutput &out, quint64 from, const QByteArray &sequenceHeader)
{
    const quint64 size = m_input.Size();
    bool videoStarted = false;
    QSet<quint8> soundStarted;
    // The header fields of the packet at `at` behind its length, up to its payload.
    const auto fieldsOf = [this](quint64 at, qint64 payload) {
        const int count = int(quint64(payload) - at - 6);
        return QByteArray(reinterpret_cast<const char *>(m_input.Peek(at + 6, count)), count);
    };
    quint64 p = from;
    while (p < size) {
        if (*m_stop)
            return false;
        const quint64 length = PacketLength(p);
        if (length == 0) {
            // Bytes that are no packet: once the video runs they are copied
            // as they are; before, the search goes on at the next pack.
            if (videoStarted)
                return CopyByteRange(m_input, out, size - p, p, m_stop);
            const qint64 next = Find(m_input, p + 1, size, kPack);
            if (next < 0)
                return true;
            p = quint64(next);
            continue;
        }
        const quint8 code = m_input.Byte(p + 3);
        const quint64 end = std::min(p + length, size); // the last packet may be cut by the end of the file
        const bool video = (code & 0xF0) == 0xE0;
        const bool sound = (code & 0xE0) == 0xC0;
        if (video && !videoStarted) {
            // The video starts with the first packet whose payload holds a
            // group of pictures; the pictures before it lack their sequence
            // header.
            const qint64 payload = PesPayloadStart(p, end);
            const qint64 found = payload >= 0 ? Find(m_input, quint64(payload), end, kGroupOfPictures) : -1;
            if (found >= 0) {
                const quint64 gop = quint64(found);
                QByteArray fields = fieldsOf(p, payload);
                // The time stamps belong to the first picture that starts in
                // the packet: when that one is cut away, they go too.
                const char pictureStart[4] = {0, 0, 1, 0};
                if (m_input.FindFourBytes(quint64(payload), gop, pictureStart, pictureStart, m_stop) >= 0)
                    fields = (fields.at(0) & 0xC0) == 0x80 ? QByteArray::fromHex("800000") : QByteArray::fromHex("0F");
                // The group's own sequence header (right before it) gives way
                // to the one kept; one further ahead stays with what follows.
                QByteArray lead = sequenceHeader;
                quint64 start = gop;
                const qint64 own = Find(m_input, quint64(payload), gop, kSequenceHeader);
                const bool adjoining = own >= 0 && (quint64(own) + 12 == gop || quint64(own) + 76 == gop);
                if (own >= 0 && !adjoining) {
                    lead.clear();
                    start = quint64(own);
                }
                if (quint64(fields.size() + lead.size()) + end - start > 0xFFFF)
                    lead.clear(); // no room in the packet's length field
                WritePacket(out, p, fields, lead, start, end);
                videoStarted = true;
            }
        } else if (sound && !soundStarted.contains(code)) {
            // A sound stream starts with its first whole frame.
            const qint64 payload = PesPayloadStart(p, end);
            const qint64 frame = payload >= 0 ? FirstAudioFrame(quint64(payload), end, code) : -1;
            if (frame >= 0) {
                WritePacket(out, p, fieldsOf(p, payload), QByteArray(), quint64(frame), end);
                soundStarted.insert(code);
            }
        } else {
            out.CopyFrom(m_input, p, end - p);
        }
        p += length;
    }
    return true;
}
