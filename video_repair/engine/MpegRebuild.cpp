#include "video_repair/engine/MpegRebuild.h"

#include "video_repair/engine/CopyByteRange.h"
#include "video_repair/engine/RebuildOutput.h"
#include "video_repair/engine/ThreadVideoRepair.h"
#include "video_repair/engine/VideoRepairState.h"
#include "video_repair/engine/WindowReader.h"

#include <cstring>

namespace {

// Start-code bytes after 00 00 01.
constexpr quint8 kPack = 0xBA;
constexpr quint8 kSystemHeader = 0xBB;
constexpr quint8 kSequenceHeader = 0xB3;
constexpr quint8 kGroupOfPictures = 0xB8;
constexpr quint8 kUserData = 0xB2;
constexpr quint8 kExtension = 0xB5;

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
        return false;
    const quint8 *entry = m_source.Peek(quint64(at) + 12, 2);
    const bool accepted = (entry[0] == 0xC0 && entry[1] == 0xC0) || (entry[0] == 0xB9 && entry[1] == 0xE0)
        || (entry[0] == 0xE0 && entry[1] == 0xE0);
    if (accepted)
        MpegSystemRateBytes = QByteArray(reinterpret_cast<const char *>(m_source.Peek(quint64(at) + 6, 6)), 6);
    return accepted;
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
    qint64 beforeGop = 0; // bytes copied after the pack header, up to the sequence header the saved one replaces
    if (hasPes) {
        pack = qMax<qint64>(Find(m_input, 0, size, kPack), 0);
        gop = Find(m_input, quint64(pack), size, kGroupOfPictures);
        // The pack header and the damaged file's own sequence header before
        // the group (12 or 76 bytes, when there is one) are not copied.
        qint64 skip = 12;
        if (gop >= 12 && CodeAt(m_input, gop - 12, kSequenceHeader))
            skip = 24;
        else if (gop >= 76 && CodeAt(m_input, gop - 76, kSequenceHeader))
            skip = 88;
        beforeGop = qMax<qint64>(gop - pack - skip, 0);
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
        out.CopyFrom(m_input, quint64(pack), 12);
        if (!CodeAt(m_input, pack + 12, kSystemHeader) && !CodeAt(m_input, pack + 13, kSystemHeader)) {
            out.Write(QByteArray::fromHex("000001BB000C"));
            out.Write(MpegSystemRateBytes);
            out.Write(QByteArray::fromHex("E0E02EC0C020")); // the video and the audio stream
        }
        out.CopyFrom(m_input, quint64(pack) + 12, quint64(beforeGop));
        if (shortSequenceHeader || longSequenceHeader)
            out.Write(MpegSequenceHeader);
    } else {
        out.Write(QByteArray::fromHex("000001B3"));
        out.Write(MpegPictureSize);
        out.Write(ElementaryStreamBlock());
    }
    if (!CopyByteRange(m_input, out, size - quint64(gop), quint64(gop), m_stop) && *m_stop)
        return false; // a stopped rebuild stays as far as it got
    return out.Finish(m_job, m_input);
}
