#include "video_repair/engine/FlvRebuild.h"

#include "core/ByteOrder.h"
#include "video_repair/engine/IndexLog.h"
#include "video_repair/engine/RebuildOutput.h"
#include "video_repair/engine/ThreadVideoRepair.h"
#include "video_repair/engine/VideoRepairState.h"
#include "video_repair/engine/WindowReader.h"

#include <QDebug>
#include <QStringList>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace {

constexpr quint8 kAudioTag = 8;
constexpr quint8 kVideoTag = 9;
constexpr quint8 kScriptTag = 18;
constexpr quint8 kAvcCodec = 7;
constexpr quint8 kAacFormat = 10;
// Only inputs this long get a rebuild; their first bytes are searched for
// the script tag.
constexpr quint64 kMinimumInput = 15001;
constexpr quint64 kScriptSearch = 15000;

const char *const kMetadataNames[7] = {"width", "height", "videodatarate", "framerate", "videocodecid",
                                        "audiodatarate", "audiocodecid"};

quint32 BigEndian24(const quint8 *p)
{
    return quint32(p[0]) << 16 | quint32(p[1]) << 8 | p[2];
}

// An AMF0 name: its 16-bit length and its bytes.
QByteArray AmfName(const char *name)
{
    QByteArray b(2, '\0');
    qToBigEndian<quint16>(quint16(std::strlen(name)), b.data());
    return b + name;
}

QByteArray AmfNumber(double value)
{
    QByteArray b(8, '\0');
    qToBigEndian<quint64>(qFromUnaligned<quint64>(&value), b.data());
    return b;
}

} // namespace

FlvRebuild::FlvRebuild(ThreadVideoRepair &job, WindowReader &input, WindowReader *reference)
    : m_job(job), m_input(input), m_reference(reference), m_stop(&gVideoRepair.RepairStopRequested)
{
}

// A tag at t is intact when the previous-tag-size field behind its data,
// inside the file, holds its size (data + 11).
bool FlvRebuild::TagIsIntact(WindowReader &file, quint64 t, quint32 *tagSize)
{
    const quint32 d = BigEndian24(file.Peek(t + 1, 3)) + 11;
    if (t + d + 4 > file.Size())
        return false;
    // Up to 16 MiB ahead: read without moving the scan's window.
    quint8 field[4];
    file.ReadFar(t + d, field, 4);
    if (ReadBigEndian32(field) != d)
        return false;
    *tagSize = d;
    return true;
}

bool FlvRebuild::TagIsIntact(quint64 t, quint32 *tagSize)
{
    return TagIsIntact(m_input, t, tagSize);
}

QByteArray FlvRebuild::ReferenceSequenceHeader(bool video)
{
    WindowReader &file = *m_reference;
    // A sequence header stands before the first frame: the first MiB holds it.
    const quint64 limit = std::min<quint64>(file.Size(), quint64(1) << 20);
    for (quint64 t = 0; t + 13 < limit && !*m_stop; ++t) {
        quint32 d = 0;
        const quint8 *p = file.Peek(t, 13);
        const bool kind = video ? p[0] == kVideoTag && (p[11] & 0x0F) == kAvcCodec : p[0] == kAudioTag && p[11] >> 4 == kAacFormat;
        if (!kind || p[12] != 0 || !TagIsIntact(file, t, &d) || d > 64 * 1024)
            continue;
        QByteArray tag(int(d) + 4, '\0');
        file.ReadFar(t, tag.data(), tag.size());
        return tag;
    }
    return {};
}

bool FlvRebuild::ScanTags()
{
    IndexLogWriter log(m_job.m_LogFile, m_job.m_IndexKey);
    const quint64 size = m_input.Size();
    for (quint64 t = 0; t + 1 < size; ++t) {
        if (*m_stop)
            return false;
        const quint8 type = m_input.Byte(t);
        quint32 d = 0;
        if ((type != kAudioTag && type != kVideoTag) || !TagIsIntact(t, &d))
            continue;
        bool taken = false;
        if (type == kVideoTag) {
            if (m_videoRecorded) {
                taken = true;
            } else {
                // The first video tag must start with a frame type and a
                // codec that make a video tag (16-31 or 64-127).
                m_found = true;
                const quint8 first = m_input.Byte(t + 11);
                taken = (first >= 16 && first <= 31) || (first >= 64 && first <= 127);
            }
        } else {
            taken = m_videoRecorded; // sound before the first video is dropped
        }
        if (!taken)
            continue;
        if (!log.WriteChunk(t, d)) {
            m_job.m_RouteDetail = QStringLiteral("the index file cannot be written");
            return false;
        }
        const quint32 time = BigEndian24(m_input.Peek(t + 4, 3));
        if (!m_timeSet)
            m_firstTime = time;
        m_timeSet = true;
        m_lastTime = time;
        m_videoRecorded = m_videoRecorded || type == kVideoTag;
        m_found = true;
        // H.264 and AAC need their sequence header tag (packet type 0)
        // before any frame decodes.
        const quint8 *head = m_input.Peek(t + 11, 2);
        if (type == kVideoTag && (head[0] & 0x0F) == kAvcCodec) {
            m_avcVideo = true;
            m_avcHeader = m_avcHeader || head[1] == 0;
        } else if (type == kAudioTag && head[0] >> 4 == kAacFormat) {
            m_aacSound = true;
            m_aacHeader = m_aacHeader || head[1] == 0;
        }
        emit m_job.setProgressvalue(quint32(m_recordedBytes));
        m_recordedBytes += quint64(d) + 4;
        t += quint64(d) + 3;
    }
    return true;
}

void FlvRebuild::ReadMetadata()
{
    for (quint64 c = 0; c < kScriptSearch; ++c) {
        quint32 d = 0;
        if (m_input.Byte(c) != kScriptTag || !TagIsIntact(c, &d))
            continue;
        m_metadataFound = true;
        for (int k = 0; k < 7; ++k) {
            const int length = int(std::strlen(kMetadataNames[k]));
            for (quint64 x = c + 46; x < c + 46 + d - 1; ++x) {
                if (m_input.Equals(x, kMetadataNames[k], length)) {
                    m_metadata[k] = QByteArray(reinterpret_cast<const char *>(m_input.Peek(x + quint64(length) + 1, 8)), 8);
                    break;
                }
            }
        }
    }
}

void FlvRebuild::RepairFlv(const QString &fileName)
{
    emit m_job.SetProgressBarRange(quint32(m_input.Size()));
    emit m_job.FileNamelabel(fileName);
    for (QByteArray &value : m_metadata)
        value = QByteArray(8, '\0');
    if (!ScanTags()) {
        if (!*m_stop)
            emit m_job.WriteStatus(false, false, fileName, false);
        return;
    }
    bool written = false;
    if (!m_found) {
        m_job.m_RouteDetail = QStringLiteral("no intact video tag");
    } else if (m_input.Size() < kMinimumInput) {
        m_job.m_RouteDetail = QStringLiteral("shorter than 15001 bytes");
    } else {
        // Whole seconds between the first and the last recorded tag; 0 when
        // the time stamps do not increase.
        if (m_timeSet && m_firstTime < m_lastTime)
            m_duration = double((m_lastTime - m_firstTime) / 1000);
        ReadMetadata();
        m_borrowed.clear();
        if (m_reference) {
            // In front of the first copied tag, at its time.
            for (const bool video : {true, false}) {
                if (video ? !m_avcVideo || m_avcHeader : !m_aacSound || m_aacHeader)
                    continue;
                QByteArray tag = ReferenceSequenceHeader(video);
                if (tag.isEmpty())
                    continue;
                tag[4] = char(m_firstTime >> 16);
                tag[5] = char(m_firstTime >> 8);
                tag[6] = char(m_firstTime);
                tag[7] = 0;
                m_borrowed += tag;
                (video ? m_avcHeader : m_aacHeader) = true;
                qDebug().noquote() << "FLV: the" << (video ? "H.264" : "AAC") << "sequence header is the reference's";
            }
        }
        written = WriteRebuiltFlv();
    }
    if (written)
        gVideoRepair.RepairSucceeded = true;
    if (*m_stop)
        return;
    const bool repaired = m_job.CheckedResult(written);
    if (written && !repaired && !*m_stop) {
        QStringList lost;
        if (m_avcVideo && !m_avcHeader)
            lost << QStringLiteral("the H.264 sequence header (the pictures' parameter sets)");
        if (m_aacSound && !m_aacHeader)
            lost << QStringLiteral("the AAC sequence header");
        if (!lost.isEmpty())
            m_job.m_RouteDetail = lost.join(QStringLiteral(" and ")) + QStringLiteral(" lay in the damaged part, and ")
                + m_job.m_RouteDetail;
    }
    emit m_job.WriteStatus(repaired, false, fileName, false);
}

bool FlvRebuild::WriteRebuiltFlv()
{
    RebuildOutput out = RebuildOutput::CreateRepairedVideo(m_job);
    if (!out.IsOpen())
        return false;
    // The script tag: onMetaData as an ECMA array of duration, starttime
    // and, when the file had a script tag, its seven values; then the
    // object end (00 00 09) and the tag's size.
    QByteArray data = QByteArray::fromHex("02") + AmfName("onMetaData") + QByteArray::fromHex("080000000F");
    data += AmfName("duration") + '\0' + AmfNumber(m_duration);
    data += AmfName("starttime") + '\0' + AmfNumber(0);
    if (m_metadataFound)
        for (int k = 0; k < 7; ++k)
            data += AmfName(kMetadataNames[k]) + '\0' + m_metadata[k];
    data += QByteArray::fromHex("000009");
    out.Write(QByteArray::fromHex("464C5601050000000900000000"));
    const quint32 dataSize = quint32(data.size());
    out.WriteByte(kScriptTag);
    out.WriteByte(quint8(dataSize >> 16));
    out.WriteBigEndian16(quint16(dataSize));
    out.WriteZeros(7);
    out.Write(data);
    out.WriteBigEndian32(dataSize + 11);
    out.Write(m_borrowed);

    // Each tag with its previous-tag-size field.
    if (!out.CopyIndexedChunks(m_job, m_input, [](quint64 d) { return d + 4; }, m_recordedBytes))
        return false;
    return out.Finish(m_job, m_input);
}
