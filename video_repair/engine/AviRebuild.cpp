/*
 * Turns the chunks still found in a damaged AVI into a newly laid out one, in passes that hand
 * over their results through members and a work file. `Repair` clears the members, searches one
 * file for stream headers, then runs `IndexAviChunks` over the damaged input and `WriteRebuiltAvi`
 * last. The search leaves byte positions, which mean something only in the file searched, so the
 * writer must read them from that same file. The index pass leaves chunk counts and byte totals
 * from which the writer computes its list sizes before it copies a chunk. A stop request ends each
 * pass early and suppresses the status signal.
 */
#include "video_repair/engine/AviRebuild.h"

#include "video_repair/engine/CopyByteRange.h"
#include "video_repair/engine/IndexLog.h"
#include "video_repair/engine/RebuildOutput.h"
#include "video_repair/engine/ThreadVideoRepair.h"
#include "video_repair/engine/VideoRepairState.h"
#include "video_repair/engine/WindowReader.h"

#include <QFile>

#include <cstring>

namespace {

const QString kIndexWorkFile = QStringLiteral("Index.avi");
constexpr quint32 kKeyFrame = 0x10;

bool IsFourCc(const quint8 *p, const char *code)
{
    return std::memcmp(p, code, 4) == 0;
}

// Chunks that may follow a stream format inside a stream list (what
// ffmpeg and other writers put there), or four zero bytes.
bool FollowsStreamFormat(const quint8 *p)
{
    static const char *const accepted[] = {"LIST", "JUNK", "strn", "vprp", "IDIT", "indx", "strd", "vedt", "ISFT"};
    for (const char *code : accepted)
        if (IsFourCc(p, code))
            return true;
    return p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 0;
}

// A stream format at `q` of `size` bytes is taken when a chunk that may
// follow a format stands behind it, inside the file (past its end the
// reader's zeros would pass for one).
bool FormatEndsInFile(WindowReader &source, quint64 q, quint32 size)
{
    // `q` is 64 bits wide, so even a damaged size near 4 GiB cannot wrap the sum. With `q` = 168
    // and a 40-byte format, the next chunk is expected at 216.
    const quint64 next = q + 8 + size;
    return next + 4 <= source.Size() && FollowsStreamFormat(source.Peek(next, 4));
}

enum class ChunkKind { None, Video, Audio, IndexList };

// Reads four bytes at `p`. Only stream 0 counts as video and only stream 1 as audio, so chunks of
// further streams yield None and are passed over as ordinary bytes.
ChunkKind KindAt(const quint8 *p)
{
    if (p[0] == '0') {
        if (IsFourCc(p, "00dc") || IsFourCc(p, "00db"))
            return ChunkKind::Video;
        if (IsFourCc(p, "01wb"))
            return ChunkKind::Audio;
    } else if (p[0] == 'i' && IsFourCc(p, "idx1")) {
        return ChunkKind::IndexList;
    }
    return ChunkKind::None;
}

// The first position from `from` on whose four bytes are a chunk
// identifier of the rebuild or "idx1"; `size` when there is none.
quint64 NextChunkIdentifier(WindowReader &reader, quint64 from, quint64 size, const std::atomic<bool> *stop)
{
    // Each window tests `n` start positions but peeks `n + 3` bytes, so an identifier that
    // straddles two windows is still seen whole. The step stays 4 below the peek limit to leave
    // room for those extra bytes.
    constexpr int kStep = WindowReader::kMaxPeekBytes - 4;
    for (quint64 p = from; p < size;) {
        // Returning `size` looks like "none found" and so ends the caller's loop; the caller has
        // to test the stop flag itself to tell the two apart.
        if (*stop)
            return size;
        const int n = int(std::min<quint64>(kStep, size - p));
        const quint8 *w = reader.Peek(p, n + 3);
        for (int i = 0; i < n; ++i)
            if ((w[i] == '0' || w[i] == 'i') && KindAt(w + i) != ChunkKind::None)
                return p + quint64(i);
        p += quint64(n);
    }
    return size;
}

} // namespace

// `m_stop` points at the shared stop flag instead of copying it, so a request made during a pass
// is seen at its next test.
AviRebuild::AviRebuild(ThreadVideoRepair &job, WindowReader &input, WindowReader *reference)
    : m_job(job), m_input(input), m_reference(reference), m_stop(&gVideoRepair.RepairStopRequested)
{
}

void AviRebuild::RepairAviOwnHeaders(bool hasAudio)
{
    Repair(m_input, hasAudio, true);
}

void AviRebuild::RepairAviWithReference(bool hasAudio)
{
    // Without a reference the damaged file's own headers are used, which also keeps the
    // dereference below from meeting null.
    if (!m_reference) {
        RepairAviOwnHeaders(hasAudio);
        return;
    }
    Repair(*m_reference, hasAudio, false);
}

// Fills the header members but does not reset them, so old finds remain unless `Clear` ran first,
// as in `Repair`. A file under 10 bytes has a limit of 0 and is not searched at all. The limit
// bounds only where "strl" may be; the header and format behind it may lie past it.
void AviRebuild::SearchStreamHeaders(WindowReader &source, bool hasAudio, bool showProgress)
{
    const quint64 limit = source.Size() / 10;
    if (showProgress)
        emit m_job.setProgressvalue(400000);
    for (quint64 p = 0; p < limit; ++p) {
        // Only a "strl" list type can start a stream list.
        const qint64 at = source.FindFourBytes(p, limit, "strl", "strl", m_stop);
        if (at < 0)
            return;
        p = quint64(at);
        const quint8 *w = source.Peek(p, 16);
        const quint32 h = ReadLittleEndian32(w + 8);
        // A rejected hit costs only one byte: the loop's `++p` resumes the search just behind the
        // start of this "strl".
        if (!IsFourCc(w + 4, "strh") || (h != 56 && h != 64))
            continue;
        const bool video = IsFourCc(w + 12, "vids");
        const bool audio = IsFourCc(w + 12, "auds");
        // The header's data starts at `p + 12`, so `q` is the chunk right behind it. With "strl"
        // at 100 and a 56-byte header, "strf" must be at 168, its size at 172 and its data at 176.
        const quint64 q = p + 12 + h;
        if (video && source.Equals(q, "strf", 4)) {
            m_VideoFound = true;
            m_VideoHandlerPos = p + 16;
            // The saved positions leave out the stream length at `p + 44`, between the timing
            // fields and the buffer size, because the writer puts its own count there.
            m_VideoTimingPos = p + 32;
            m_VideoBufferPos = p + 48;
            m_VideoFramePos = p + 64;
            m_VideoFormatSize = ReadLittleEndian32(source.Peek(q + 4, 4));
            m_VideoFormatValid = FormatEndsInFile(source, q, m_VideoFormatSize);
            if (m_VideoFormatValid) {
                // The format's width and height start 4 bytes into its data and the rest 12 bytes
                // in. They are kept apart because the writer uses the frame size twice, in the
                // main header and in the format.
                m_VideoFormatPos = q + 8;
                m_VideoSizePos = q + 12;
                m_VideoFormatRestPos = q + 20;
            }
            // Without sound the first video header with a "strf" settles the search, even when its
            // format proved invalid.
            if (!hasAudio)
                return;
        } else if (audio && hasAudio && source.Equals(q, "strf", 4)) {
            m_AudioFound = true;
            m_AudioHandlerPos = p + 16;
            m_AudioBufferPos = p + 48;
            m_AudioFormatSize = ReadLittleEndian32(source.Peek(q + 4, 4));
            // An audio format that fails this test does not end the search; a later audio header
            // may still replace it.
            if (FormatEndsInFile(source, q, m_AudioFormatSize)) {
                m_AudioFormatValid = true;
                m_AudioFormatPos = q + 8;
                return;
            }
        }
    }
}

// Runs the whole rebuild and reports its result once. Failures before the index pass go through
// `Fail`; later ones are reported here, after the work file is removed, with the reason already
// left in `m_RouteDetail` by the pass that set it.
void AviRebuild::Repair(WindowReader &source, bool hasAudio, bool ownHeaders)
{
    Clear();
    SearchStreamHeaders(source, hasAudio, ownHeaders);
    if (*m_stop)
        return;
    const bool usable = m_VideoFound && m_VideoFormatValid && (!hasAudio || (m_AudioFound && m_AudioFormatValid));
    if (!usable) {
        const QString where = ownHeaders ? QStringLiteral("the video") : QStringLiteral("the reference");
        Fail(QStringLiteral("no usable stream headers in the first tenth of ") + where);
        return;
    }
    // A shorter format has no room for the fields the writer copies.
    if (m_VideoFormatSize < 40) {
        Fail(QStringLiteral("the video format is shorter than 40 bytes"));
        return;
    }
    // Nor can a player read the sound without the five fields of a wave
    // format (tag, channels, rate, bytes a second, block size).
    if (hasAudio && m_AudioFormatSize < 14) {
        Fail(QStringLiteral("the audio format is shorter than 14 bytes"));
        return;
    }
    if (!IndexAviChunks()) {
        QFile::remove(m_job.m_RepairedFolder + QLatin1Char('/') + kIndexWorkFile);
        if (!*m_stop)
            emit m_job.WriteAVIFileStatus(false, m_job.m_InputFileName);
        Clear();
        return;
    }
    // One flag drives all four sources, since the positions of both streams came from a single
    // search in `source`.
    const bool written = WriteRebuiltAvi(hasAudio, ownHeaders, ownHeaders, ownHeaders, ownHeaders);
    QFile::remove(m_job.m_RepairedFolder + QLatin1Char('/') + kIndexWorkFile);
    Clear();
    if (!*m_stop)
        emit m_job.WriteAVIFileStatus(m_job.CheckedResult(written), m_job.m_InputFileName);
}

// Returns false for convenience; the reason must be set before the signal is emitted so that a
// receiver can read it.
bool AviRebuild::Fail(const QString &why)
{
    m_job.m_RouteDetail = why;
    emit m_job.WriteAVIFileStatus(false, m_job.m_InputFileName);
    Clear();
    return false;
}

void AviRebuild::Clear()
{
    m_VideoFound = m_VideoFormatValid = m_AudioFound = m_AudioFormatValid = false;
    m_VideoHandlerPos = m_VideoTimingPos = m_VideoBufferPos = m_VideoFramePos = 0;
    m_VideoFormatSize = 0;
    m_VideoFormatPos = m_VideoSizePos = m_VideoFormatRestPos = 0;
    m_AudioHandlerPos = m_AudioBufferPos = 0;
    m_AudioFormatSize = 0;
    m_AudioFormatPos = 0;
    AviVideoChunkCount = AviAudioChunkCount = 0;
    AviAudioDataBytes = AviMoviBytes = 0;
}

// Records each accepted chunk twice, in the same order: in the index log, from which the writer
// copies the data, and as a 16-byte entry in the work file. The two must stay in step, or the new
// index would point at the wrong chunks.
bool AviRebuild::IndexAviChunks()
{
    const quint64 size = m_input.Size();
    emit m_job.SetProgressBarRange(quint32(size));
    QString why;
    RebuildOutput entries = RebuildOutput::Create(m_job, kIndexWorkFile, &why);
    if (!entries.IsOpen()) {
        m_job.m_RouteDetail = why;
        return false;
    }
    IndexLogWriter log(m_job.m_LogFile, m_job.m_IndexKey);
    // Both counts start at 4 for the "movi" type, as entry offsets are measured from that type.
    // Chunks of 5 and 10 bytes get offsets 4 and 18, and the list ends up 4 + 14 + 18 = 36 bytes
    // long.
    AviMoviBytes = 4;
    quint64 entryOffset = 4;
    quint64 recorded = 0;
    AviAudioDataBytes = 0;
    AviVideoChunkCount = AviAudioChunkCount = 0;

    for (quint64 p = NextChunkIdentifier(m_input, 0, size, m_stop); p < size;
         p = NextChunkIdentifier(m_input, p, size, m_stop)) {
        const quint8 *w = m_input.Peek(p, 8);
        const ChunkKind kind = KindAt(w);
        if (kind == ChunkKind::IndexList)
            break;
        const quint32 s = ReadLittleEndian32(w + 4);
        // An implausible size means the four bytes were probably chance data, so the search goes
        // on one byte later instead of trusting the size to skip ahead.
        if (quint64(s) >= size / 4 || s == 2 || s == 16 || s == 18) {
            ++p;
            continue;
        }
        if (!log.WriteChunk(p, s)) {
            m_job.m_RouteDetail = QStringLiteral("the index file cannot be written");
            return false;
        }
        emit m_job.setProgressvalue(quint32(recorded));
        const bool audio = kind == ChunkKind::Audio;
        quint32 flags = 0;
        if (audio)
            flags = kKeyFrame;
        else if (AviVideoChunkCount % 1024 == 0) // the 1st, 1025th, 2049th ... video chunk
            flags = kKeyFrame;
        entries.Write(w, 4);
        entries.WriteLittleEndian32(flags);
        // The cast may cut an offset past 4 GiB, but the writer then refuses the rebuild, because
        // its RIFF size includes `AviMoviBytes`.
        entries.WriteLittleEndian32(quint32(entryOffset));
        entries.WriteLittleEndian32(s);
        // Header, data and a pad byte for odd sizes. The entry above holds the bare size, while
        // offsets count the stored one. The writer's copy must use the same formula.
        const quint64 stored = quint64(s) + 8 + (s & 1);
        entryOffset += stored;
        AviMoviBytes += stored;
        recorded += s;
        if (audio) {
            AviAudioDataBytes += s;
            ++AviAudioChunkCount;
        } else {
            ++AviVideoChunkCount;
        }
        // Resumes 7 bytes before the end of the recorded data, so a chunk that begins slightly
        // earlier than the size promises is still found. The extra 1 moves the search on even for
        // an empty chunk.
        p += quint64(s) + 1;
    }
    if (!entries.Close()) {
        m_job.m_RouteDetail = QStringLiteral("%1 cannot be written: %2").arg(kIndexWorkFile, entries.Error());
        return false;
    }
    return !*m_stop;
}

bool AviRebuild::WriteRebuiltAvi(bool withAudio, bool videoFormatFromInput, bool videoHeaderFromInput,
                                 bool audioHeaderFromInput, bool audioFormatFromInput)
{
    // With no reference the fallback is the input, so every source below is a valid reader
    // whatever the flags say.
    WindowReader &fallback = m_reference ? *m_reference : m_input;
    WindowReader &videoFormat = videoFormatFromInput ? m_input : fallback;
    WindowReader &videoHeader = videoHeaderFromInput ? m_input : fallback;
    WindowReader &audioHeader = audioHeaderFromInput ? m_input : fallback;
    WindowReader &audioFormat = audioFormatFromInput ? m_input : fallback;

    const quint64 fv = m_VideoFormatSize;
    const quint64 fa = withAudio ? m_AudioFormatSize : 0;
    const quint64 v = AviVideoChunkCount;
    const quint64 a = AviAudioChunkCount;
    // The 166 bytes are the "hdrl" type (4), the main header (68) and the video list without its
    // format (98); sound adds another 98 bytes. Changing a header field below means changing these
    // sums and the 90 in `streamListStart`.
    const quint64 h = withAudio ? fv + fa + 264 : fv + 166;
    // Counts everything behind the RIFF size field. With a 36-byte "movi", formats of 40 and 30
    // bytes and two chunks: 36 + 334 + 20 + 32 + 8 = 430. Sound chunks count even without
    // `withAudio`, since every recorded chunk is copied and indexed.
    const quint64 riff = AviMoviBytes + h + 20 + 16 * (v + a) + 8;
    // RIFF and list sizes are 32-bit.
    if (riff > 0xFFFFFFFFu) {
        m_job.m_RouteDetail = QStringLiteral("too large for one AVI");
        return false;
    }
    RebuildOutput out = RebuildOutput::CreateRepairedVideo(m_job);
    if (!out.IsOpen())
        return false;

    auto copy = [&out](WindowReader &from, quint64 position, quint64 bytes) { out.CopyFrom(from, position, bytes); };
    out.Write("RIFF", 4);
    out.WriteLittleEndian32(quint32(riff));
    out.Write("AVI ", 4);
    out.Write("LIST", 4);
    out.WriteLittleEndian32(quint32(h));
    out.Write("hdrl", 4);
    // Main header: the template's timing and buffer values, the chunk
    // count and the frame size of the video format.
    out.Write("avih", 4);
    out.WriteLittleEndian32(56);
    out.WriteLittleEndian32(41666);
    out.WriteLittleEndian32(3241472);
    out.WriteLittleEndian32(0);
    out.WriteLittleEndian32(0x110); // has an index, interleaved
    out.WriteLittleEndian32(quint32(v));
    out.WriteLittleEndian32(0);
    out.WriteLittleEndian32(withAudio ? 2 : 1);
    out.WriteLittleEndian32(633600);
    quint8 frameSize[8];
    videoFormat.Read(m_VideoSizePos, frameSize, 8);
    out.Write(frameSize, 8);
    out.WriteZeros(16);
    // A stream list up to its header's type.
    auto streamListStart = [&out](quint64 formatSize, const char *type) {
        out.Write("LIST", 4);
        out.WriteLittleEndian32(quint32(formatSize + 90));
        out.Write("strlstrh", 8);
        out.WriteLittleEndian32(56);
        out.Write(type, 4);
    };
    streamListStart(fv, "vids");
    // From here to the frame field the pieces must add up to the declared 56 bytes, type included:
    // 4 + 4 + 12 + 12 + 4 + 8 + 8 + 4.
    copy(videoHeader, m_VideoHandlerPos, 4);
    out.WriteZeros(12);
    copy(videoHeader, m_VideoTimingPos, 12);
    out.WriteLittleEndian32(quint32(v));
    copy(videoHeader, m_VideoBufferPos, 8);
    out.WriteZeros(8);
    copy(videoHeader, m_VideoFramePos, 4);
    out.Write("strf", 4);
    out.WriteLittleEndian32(m_VideoFormatSize);
    copy(videoFormat, m_VideoFormatPos, 4);
    out.Write(frameSize, 8);
    copy(videoFormat, m_VideoFormatRestPos, fv - 12);
    out.Write("strn", 4);
    out.WriteLittleEndian32(6);
    out.Write("Video ", 6);
    if (withAudio) {
        streamListStart(fa, "auds");
        copy(audioHeader, m_AudioHandlerPos, 28);
        // The stream's length in its own units: chunks when the samples
        // have no fixed size (MP3), else the data bytes over the sample size.
        const quint32 sampleSize = ReadLittleEndian32(audioHeader.Peek(m_AudioBufferPos + 8, 4));
        // With a sample size of 4, 40000 data bytes give a length of 10000; the zero test also
        // prevents a division by zero.
        out.WriteLittleEndian32(quint32(sampleSize == 0 ? a : AviAudioDataBytes / sampleSize));
        copy(audioHeader, m_AudioBufferPos, 20);
        out.Write("strf", 4);
        out.WriteLittleEndian32(m_AudioFormatSize);
        copy(audioFormat, m_AudioFormatPos, fa);
        out.Write("strn", 4);
        out.WriteLittleEndian32(6);
        out.Write("Audio ", 6);
    }
    out.Write("LIST", 4);
    out.WriteLittleEndian32(quint32(AviMoviBytes));
    out.Write("movi", 4);
    // Each chunk with its header and pad byte.
    if (!out.CopyIndexedChunks(m_job, m_input, [](quint64 s) { return s + (s & 1) + 8; }, AviMoviBytes - 4))
        return false;

    out.Write("idx1", 4);
    out.WriteLittleEndian32(quint32(16 * (v + a)));
    QFile entryFile(m_job.m_RepairedFolder + QLatin1Char('/') + kIndexWorkFile);
    const QByteArray entryBytes = entryFile.open(QIODevice::ReadOnly) ? entryFile.readAll() : QByteArray();
    WindowReader entries(entryBytes.constData(), quint64(entryBytes.size()));
    // `isOpen` is tested separately because a failed open and an empty file both leave
    // `entryBytes` empty.
    if (!entryFile.isOpen() || !CopyByteRange(entries, out, 16 * (v + a), 0, m_stop)) {
        if (*m_stop)
            return false;
        m_job.m_RouteDetail = QStringLiteral("the chunk index cannot be copied");
    } else if (m_reference && m_reference->Failed()) {
        m_job.m_RouteDetail = QStringLiteral("a read of the reference failed");
    } else {
        return out.Finish(m_job, m_input);
    }
    out.Discard();
    return false;
}
