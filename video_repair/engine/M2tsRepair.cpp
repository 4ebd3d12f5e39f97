#include "video_repair/engine/M2tsRepair.h"

#include "video_repair/engine/RebuildOutput.h"
#include "video_repair/engine/ThreadVideoRepair.h"
#include "video_repair/engine/VideoRepairState.h"
#include "video_repair/engine/WindowReader.h"

#include <QDebug>

#include <cstring>

namespace {

constexpr int kPacketBytes = 192;
constexpr quint64 kLargeInput = 104857600; // 100 MiB

// The table packets, written as listed (QByteArray::fromHex skips the
// blanks) and filled with 0xFF to 192 bytes.
// Program association table: program 1 on PID 0x0100.
const char *const kPat = "00 00 00 00 47 40 00 10 00 00 B0 11 00 00 C1 00 00 00 00 E0 1F 00 01 E1 00 23 5A AB 82";
// Program map table of program 1: "HDMV" registration, clock on PID
// 0x1001, H.264 (0x1B) on 0x1011, AC-3 (0x81) on 0x1100.
const char *const kPmt = "00 00 00 00 47 41 00 10 00 02 B0 39 00 01 C1 00 00 F0 01 F0 0C 05 04 48 44 4D 56 88 04 0F "
                         "FF FC FC 1B F0 11 F0 0A 05 08 48 44 4D 56 FF 1B 56 3F 81 F1 00 F0 0C 05 04 41 43 2D 33 "
                         "81 04 04 28 05 00 95 65 B4 0F";
// Selection information table.
const char *const kSit = "00 00 00 00 47 40 1F 10 00 7F F0 19 FF FF C1 00 00 F0 0A 63 08 C0 AF C8 FF FF FF FF FF "
                         "00 01 80 00 AE B4 3A 35";
// Clock reference packet of PID 0x1001 (clock value 0).
const char *const kPcr = "00 00 00 00 47 10 01 20 B7 10 00 00 00 00 00 00";

// Progress is shown again after this many more bytes.
constexpr quint64 kProgressStep = quint64(1) << 20;

} // namespace

QByteArray M2tsTablePacket(const char *hexBytes)
{
    QByteArray packet = QByteArray::fromHex(hexBytes);
    packet.append(kPacketBytes - packet.size(), char(0xFF));
    return packet;
}

M2tsRepair::M2tsRepair(ThreadVideoRepair &job, WindowReader &input)
    : m_job(job), m_input(input), m_stop(&gVideoRepair.RepairStopRequested)
{
}

// The packets the repair knows by the first bytes of the transport packet.
M2tsRepair::Kind M2tsRepair::KindAt(const quint8 *p)
{
    if (p[0] != 0x47)
        return Kind::None;
    const quint8 a = p[1];
    const quint8 b = p[2];
    if ((a == 0x40 && b == 0x00) || (a == 0x41 && b == 0x00) || (a == 0x40 && b == 0x1F)
        || (a == 0x10 && b == 0x01 && p[3] == 0x20))
        return Kind::Skipped;
    if (b == 0x11 && (a == 0x10 || a == 0x30 || a == 0x70))
        return Kind::Copied;
    if (b == 0x00 && a == 0x31)
        return Kind::Copied;
    if ((b == 0x11 && a == 0x50) || (b == 0x00 && a == 0x71))
        return Kind::CopiedAndCounted;
    return Kind::None;
}

bool M2tsRepair::OpensWithSequenceParameters(const quint8 *p)
{
    // A start code and a NAL header of type 7 (forbidden bit clear)
    // anywhere in the payload after the 4 header bytes.
    for (int i = 4; i + 4 <= 188; ++i) {
        if (p[i] == 0 && p[i + 1] == 0 && p[i + 2] == 1 && (p[i + 3] & 0x9F) == 0x07)
            return true;
    }
    return false;
}

template <typename Visit>
void M2tsRepair::WalkPackets(Visit &&visit)
{
    const quint64 size = m_input.Size();
    for (quint64 cursor = 4; cursor < size && !*m_stop; ++cursor) {
        const quint8 *w = m_input.Peek(cursor, 188);
        const Kind kind = KindAt(w);
        if (kind == Kind::None)
            continue;
        if (kind == Kind::Skipped) {
            cursor += 190;
            continue;
        }
        const quint64 packet = cursor - 4;
        // A packet the file ends inside is no packet.
        if (packet + kPacketBytes > size || !visit(kind, packet, w))
            return;
        cursor = packet + 191;
    }
}

void M2tsRepair::MaybeShowProgress(quint64 copied)
{
    if (m_progressShown && copied - m_shownProgress < kProgressStep)
        return;
    m_progressShown = true;
    m_shownProgress = copied;
    emit m_job.setProgressvalue(quint32(copied));
}

bool M2tsRepair::RepairM2ts()
{
    const quint64 size = m_input.Size();
    RebuildOutput out = RebuildOutput::CreateRepairedVideo(m_job);
    if (!out.IsOpen())
        return false;
    emit m_job.SetProgressBarRange(size < kLargeInput ? 50000 : 5000000);
    m_M2tsUnitStarts = 0;
    m_M2tsTableGroups = 0;
    m_progressShown = false;

    // The first packet an intact program association table, the fourth a
    // clock packet: the file's own tables are kept.
    m_copyMode = m_input.Equals(4, "\x47\x40\x00", 3) && m_input.Equals(580, "\x47\x10\x01\x20", 4);
    quint64 copied = 0;
    quint64 videoPackets = 0;
    if (m_copyMode) {
        quint64 copyPosition = 0;
        for (quint64 cursor = 4; cursor < size && !*m_stop;) {
            MaybeShowProgress(copied);
            if (KindAt(m_input.Peek(cursor, 4)) == Kind::None) {
                ++cursor;
                continue;
            }
            out.CopyFrom(m_input, copyPosition, kPacketBytes);
            copyPosition += kPacketBytes;
            copied += kPacketBytes;
            cursor += 188;
        }
    } else {
        const QByteArray pat = M2tsTablePacket(kPat);
        const QByteArray pmt = M2tsTablePacket(kPmt);
        const QByteArray sit = M2tsTablePacket(kSit);
        const QByteArray pcr = M2tsTablePacket(kPcr);
        out.Write(pat);
        out.Write(pmt);
        out.Write(sit);
        out.Write(pcr);
        // The pictures before the first unit that brings its sequence and
        // picture parameter sets cannot be decoded (theirs were lost with
        // the damage): the video starts there. A stream without one is
        // taken whole.
        quint64 videoStart = 0;
        WalkPackets([&](Kind kind, quint64 packet, const quint8 *w) {
            if (kind != Kind::CopiedAndCounted || w[2] != 0x11 || !OpensWithSequenceParameters(w))
                return true;
            videoStart = packet;
            return false;
        });
        if (videoStart > 0)
            qDebug().noquote() << "M2TS: the video starts at the key frame at" << videoStart;
        WalkPackets([&](Kind kind, quint64 packet, const quint8 *w) {
            MaybeShowProgress(copied);
            const bool video = w[2] == 0x11;
            if (video && packet < videoStart)
                return true;
            out.CopyFrom(m_input, packet, kPacketBytes);
            copied += kPacketBytes;
            if (video)
                ++videoPackets;
            if (kind == Kind::CopiedAndCounted)
                ++m_M2tsUnitStarts;
            // The tables again after every 7 unit starts, the selection
            // information after every 10th group, a clock packet after each.
            if (m_M2tsUnitStarts == 7) {
                m_M2tsUnitStarts = 0;
                ++m_M2tsTableGroups;
                out.Write(pat);
                out.Write(pmt);
                if (m_M2tsTableGroups == 10) {
                    m_M2tsTableGroups = 0;
                    out.Write(sit);
                }
                out.Write(pcr);
            }
            return true;
        });
    }
    if (*m_stop)
        return false; // a stopped repair stays as far as it got
    const bool something = m_copyMode ? copied > 0 : videoPackets > 0;
    m_job.m_LogFile.Close();
    if (!something) {
        m_job.m_RouteDetail = m_copyMode ? QStringLiteral("no packet found") : QStringLiteral("no video packet found");
        out.Discard();
        return false;
    }
    if (!out.Finish(m_job, m_input))
        return false;
    gVideoRepair.RepairSucceeded = true;
    return true;
}
