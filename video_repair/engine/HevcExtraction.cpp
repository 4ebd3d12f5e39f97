#include "video_repair/engine/HevcExtraction.h"

#include "video_repair/engine/AacFrameSyntax.h"
#include "video_repair/engine/AdtsHeader.h"
#include "video_repair/engine/BoxScan.h"
#include "video_repair/engine/RebuildOutput.h"
#include "video_repair/engine/SampleStarts.h"
#include "video_repair/engine/WindowReader.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

const QByteArray kStartCode("\x00\x00\x00\x01", 4);
// Written by some recorders after their media data: the scan ends there.
const char kEndMark[8] = {'\x00', '\x8B', '\xD0', '\x14', '\x9F', '\x01', '\x6B', '\x46'};

class Extraction
{
public:
    explicit Extraction(const HevcExtractionInput &in)
        : m_in(in), m_movie(*in.movie), m_end(in.movie->Size()), m_withSound(in.withSound), m_video(*in.videoTable),
          m_audio(in.withSound ? *in.audioTable : *in.videoTable)
    {
        m_result.averageAudioFrameSize = in.averageAudioFrameSize;
    }

    HevcExtractionResult Run()
    {
        Step step = Step::MainSearch;
        while (step != Step::End && !Stopped())
            step = Perform(step);
        if (m_withSound && m_in.audioOut->Position() == 0)
            m_in.audioOut->Write(QByteArray(7, '\xFF'));
        return m_result;
    }

private:
    // The steps of the scan. The main search picks the mode of each pass;
    // the steps from "Delimiter..." on belong to delimiter-mode passes.
    enum class Step {
        MainSearch,
        VideoStart,
        ForwardSearch,
        Chain,
        Resync,
        AudioRun,
        DelimiterEntry,
        DelimiterForward,
        DelimiterChain,
        DelimiterResync,
        DelimiterSkip,
        DelimiterAudioRun,
        End
    };

    Step Perform(Step step)
    {
        switch (step) {
        case Step::MainSearch:
            return m_withSound ? MainSearchWithSound() : MainSearchVideoOnly();
        case Step::VideoStart:
            // The parameter sets again in front of a sample that does not
            // follow the first start directly.
            if (m_unitsSinceStart != 0 || (m_audioRuns != -1 && m_audioRuns != 0))
                m_in.videoOut->Write(m_in.parameterSets);
            return Step::ForwardSearch;
        case Step::ForwardSearch:
            return ForwardSearch(Step::Chain);
        case Step::Chain:
            return FollowUnit(false);
        case Step::Resync:
            return m_withSound ? ResyncWithSound() : ResyncVideoOnly();
        case Step::AudioRun:
            return AudioRun(false);
        case Step::DelimiterEntry:
            return DelimiterEntry();
        case Step::DelimiterForward:
            return ForwardSearch(Step::DelimiterEntry);
        case Step::DelimiterChain:
            return FollowUnit(true);
        case Step::DelimiterResync:
            return ResyncAfterDelimiter();
        case Step::DelimiterSkip:
            return SkipToDelimiter();
        case Step::DelimiterAudioRun:
            return AudioRun(true);
        case Step::End:
            break;
        }
        return Step::End;
    }

    bool Stopped()
    {
        if (m_in.stop && m_in.stop->load())
            m_result.stopped = true;
        return m_result.stopped;
    }

    // The mode choice before a pass of the main search: the current record
    // of the video table begins with 09 (an H.264 access unit delimiter).
    bool DelimiterModeAsked() const
    {
        return !m_video.IsEmpty() && !m_videoCursor.Exhausted() && (m_videoCursor.Current() >> 16) == 0x09;
    }

    // `length` bytes at p all 00 or all FF (or only FF).
    bool Filler(quint64 p, int length, bool onlyFF = false)
    {
        const quint8 *b = m_movie.Peek(p, length);
        if (b[0] != 0xFF && (onlyFF || b[0] != 0x00))
            return false;
        for (int i = 1; i < length; ++i)
            if (b[i] != b[0])
                return false;
        return true;
    }

    bool ZeroAt(quint64 p) { return m_movie.Byte(p) == 0; }

    // One position on; false once a stop is seen (looked at every 64 KiB).
    bool NextPosition()
    {
        ++m_p;
        return (m_p & 0xFFFF) != 0 || !Stopped();
    }

    void Progress(quint64 p)
    {
        const quint32 percent = m_end == 0 ? 0 : quint32(std::min<quint64>(p, m_end) * 100 / m_end);
        if (percent != m_percent && m_in.progress) {
            m_percent = percent;
            m_in.progress(percent);
        }
    }

    void WriteUnit(quint64 start, quint64 length)
    {
        m_in.videoOut->Write(kStartCode);
        m_in.videoOut->CopyFrom(m_movie, start, length);
        ++m_result.unitsWritten;
    }

    // A resynchronising search that met the end of the movie: nothing
    // follows the pending unit, so it is the movie's last sample and is
    // written when it lies whole inside the file (a unit that runs past
    // the end was cut). Without this the last picture of every movie
    // whose media data ends with video would be lost.
    Step LastUnit()
    {
        if (!m_noPending && !Stopped()) {
            const bool whole = m_pendingStart <= m_end && m_pendingLength <= m_end - m_pendingStart;
            if (whole)
                WriteUnit(m_pendingStart, m_pendingLength);
            m_result.lastUnit = whole ? LastUnitFate::Whole : LastUnitFate::Cut;
        }
        m_noPending = false;
        return Step::End;
    }

    // The frame [start, end) behind its ADTS header; a frame that would end
    // before it starts (a video start within its first 4 bytes) is empty
    // and not written.
    void WriteFrame(quint64 start, quint64 end)
    {
        if (end <= start)
            return;
        if (WriteAdtsFrame(m_in, start, end - start))
            ++m_result.framesWritten;
        else
            ++m_result.framesLeftOut;
    }

    // The video table compared at P, from the cursor on; exhausted, the
    // cursor starts again at the first record. A record met on a length
    // field (OnLengthField) is no match: the search goes on with the next
    // record.
    bool VideoRecordAt(const quint8 *b)
    {
        while (m_videoCursor.Find(b)) {
            if (!OnLengthField())
                return true;
            m_videoCursor.Step();
        }
        m_videoCursor.Reset();
        return false;
    }
    // The cursor's record equals the bytes at P, which are no length field.
    bool CurrentRecordAt(const quint8 *b) { return m_videoCursor.CurrentEquals(b) && !OnLengthField(); }

    // An audio record at P that opens a plausible AAC frame; a record met
    // where no frame can begin (inside a frame's spectral data) counts as
    // no match.
    bool AudioRecordAt(const quint8 *b)
    {
        if (m_audioCursor.Find(b) && AacFrameAt(m_p))
            return true;
        m_audioCursor.Reset();
        return false;
    }

    bool AacFrameAt(quint64 p) { return AacFrameStartsAt(m_in, p); }
    // Only its first elements: a frame the end of the movie cuts still
    // tells that the unit in front of it is whole.
    bool AacFrameMayStartAt(quint64 p)
    {
        std::array<quint8, kAacStartBytes> bytes{};
        m_movie.ReadFar(p, bytes.data(), qint64(bytes.size()));
        return PlausibleAacFrameStart(bytes.data(), m_in.soundSampleRate, m_in.channelConfiguration);
    }

    // "GP" and two more letters or digits: the four-character code of a
    // camera's own data (GPMF, GPRO), which ends a run of sound. "GP" alone
    // is common inside AAC frames.
    bool CameraDataAt(const quint8 *b)
    {
        if (b[0] != 'G' || b[1] != 'P')
            return false;
        const auto code = ReadFarBytes(m_movie, m_p);
        auto tagCharacter = [](quint8 c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); };
        return tagCharacter(code[2]) && tagCharacter(code[3]);
    }

    // A "moov" box of `*size` bytes (8 or more) at P.
    bool MoovAt(quint32 *size)
    {
        const auto head = ReadFarBytes(m_movie, m_p);
        *size = ReadBigEndian32(head.data());
        return *size >= 8 && std::memcmp(head.data() + 4, "moov", 4) == 0;
    }

    // The video record at P, behind a zero byte, begins a whole unit that
    // something plausible follows: its length is not 0 and ends inside the
    // movie, and behind it stand another unit, a delimiter, an AAC frame,
    // a "moov" box, filler or the movie's end. Zeros in a sound frame in
    // front of a record (00 00 00 00 00 01 FA) are no length field.
    bool WholeUnitAt()
    {
        quint8 field[4] = {};
        m_movie.ReadFar(m_p - 4, field, 4);
        const quint32 length = ReadBigEndian32(field);
        if (length == 0 || length > m_end - m_p)
            return false;
        const quint64 next = m_p + length;
        if (m_end - next < 8)
            return true;
        const auto b = ReadFarBytes(m_movie, next);
        const bool filler = std::all_of(b.begin(), b.end(), [&](quint8 c) { return c == b[0] && (c == 0 || c == 0xFF); });
        return filler || IsLengthPrefixedStart(b.data(), kHeaderSetA) || IsDelimiterStart(b.data())
            || std::memcmp(b.data() + 4, "moov", 4) == 0 || AacFrameMayStartAt(next);
    }

    // The length fields of large units hold the starts of records: 00 01
    // E0 (a TRAIL_N slice) in that of a unit of 0x0001E0xx bytes, 02 01 F6
    // (a TRAIL_R slice) in the last three bytes of that of a unit of
    // 0x000201F6 bytes. Taken as a header, the match would give the unit
    // a length read from the bytes in front of it (an AAC frame's zero
    // padding: a few bytes), and the unit would be lost with every picture
    // predicted from it. So the bytes at P count as part of a length field
    // when a record stands 3 or 4 bytes on behind a field that begins just
    // before P or at it (its first byte 0), and the unit P would begin
    // does not lead to another unit. (A record's second byte is 01 for
    // HEVC, never a header byte: nearer records cannot be headers.)
    // Read with ReadFar, which keeps the window (and with it the caller's
    // bytes at P) where it is.
    bool OnLengthField()
    {
        const auto ahead = ReadFarBytes(m_movie, m_p); // P to P + 7
        quint8 before = 0;                             // P - 1
        if (m_p > 0)
            m_movie.ReadFar(m_p - 1, &before, 1);
        if (!(before == 0 && m_video.Contains(ahead.data() + 3)) && !(ahead[0] == 0 && m_video.Contains(ahead.data() + 4)))
            return false;
        quint8 field[4]; // the length of the unit P would begin (zeros before the movie)
        m_movie.ReadFar(m_p - 4, field, 4);
        const quint32 length = ReadBigEndian32(field);
        if (field[0] != 0 || length == 0)
            return true;
        const auto next = ReadFarBytes(m_movie, m_p + length);
        return !IsLengthPrefixedStart(next.data(), kHeaderSetA) && !IsDelimiterStart(next.data());
    }

    // What a resynchronising search passes over at a position whose bytes
    // are not the cursor's record: a filler block of 128 bytes (when
    // `filler` says one stands there), a "moov" box starting there (its
    // size at P, its type at P + 4; a size below 8 would not move on), or
    // the end mark, which ends the scan.
    enum class Passed { Nothing, Moved, EndMark };
    Passed PassOver(bool filler)
    {
        if (filler) {
            m_p += 128;
            return Passed::Moved;
        }
        if (m_movie.Equals(m_p + 4, "moov", 4)) {
            const quint32 size = m_movie.BigEndian32(m_p);
            if (size >= 8) {
                m_p += size;
                return Passed::Moved;
            }
        }
        return m_movie.Equals(m_p, kEndMark, 8) ? Passed::EndMark : Passed::Nothing;
    }

    // The next unit of the chain, P at its header, its length 4 bytes
    // before: the common start of both modes. Answers false (and the step)
    // when the chain does not go on with a unit; else the unit is pending.
    bool TakeUnit(Step *next, Step repeat)
    {
        if (m_p >= m_end) {
            *next = Step::End;
            return false;
        }
        if (!ZeroAt(m_p - 4)) {
            ++m_p;
            *next = Step::MainSearch;
            return false;
        }
        const quint32 length = m_movie.BigEndian32(m_p - 4);
        if (length == 0) {
            ++m_p;
            *next = repeat;
            return false;
        }
        m_pendingStart = m_p;
        m_pendingLength = length;
        m_p += length;
        return true;
    }

    // --- Normal mode ---------------------------------------------------------

    // A start found by the main search in a pass of that mode.
    bool Counted(bool delimiter)
    {
        ++(delimiter ? m_result.delimiterStarts : m_result.normalStarts);
        return delimiter;
    }

    Step MainSearchWithSound()
    {
        for (;;) {
            if (m_p >= m_end)
                return Step::End;
            const bool delimiter = DelimiterModeAsked();
            const quint8 *b = m_movie.Peek(m_p, 3);
            if (!m_video.IsEmpty()) {
                bool found = CurrentRecordAt(b);
                if (!found && !delimiter && Filler(m_p, 512)) {
                    m_p += 512;
                    if (Stopped())
                        return Step::End;
                    continue;
                }
                if (found || VideoRecordAt(b)) {
                    if (Counted(delimiter))
                        return Step::DelimiterEntry;
                    m_unitsSinceStart = 0;
                    return Step::VideoStart;
                }
            }
            if (AudioRecordAt(b)) {
                if (Counted(delimiter))
                    return Step::DelimiterAudioRun;
                m_audioRuns = -1;
                return Step::AudioRun;
            }
            if (!NextPosition())
                return Step::End;
        }
    }

    Step MainSearchVideoOnly()
    {
        for (;;) {
            if (m_p >= m_end)
                return Step::End;
            const bool delimiter = DelimiterModeAsked();
            if (VideoRecordAt(m_movie.Peek(m_p, 3)))
                return Counted(delimiter) ? Step::DelimiterEntry : Step::Chain;
            if (!NextPosition())
                return Step::End;
        }
    }

    // The next position that equals a video record (no other test).
    Step ForwardSearch(Step found)
    {
        for (;;) {
            if (m_p >= m_end)
                return Step::End;
            if (VideoRecordAt(m_movie.Peek(m_p, 3)))
                return found;
            if (!NextPosition())
                return Step::End;
        }
    }

    Step ResyncWithSound()
    {
        for (;;) {
            if (m_p >= m_end)
                return LastUnit();
            const quint8 *b = m_movie.Peek(m_p, 3);
            if (AudioRecordAt(b)) {
                if (m_noPending)
                    m_noPending = false;
                else
                    WriteUnit(m_pendingStart, m_pendingLength);
                return Step::AudioRun;
            }
            if (!m_video.IsEmpty()) {
                bool found = CurrentRecordAt(b);
                if (!found) {
                    const Passed passed = PassOver(Filler(m_p, 128));
                    if (passed != Passed::Nothing) {
                        if (passed == Passed::EndMark)
                            return Step::End;
                        continue;
                    }
                    found = VideoRecordAt(b);
                }
                if (found) {
                    if (m_noPending) {
                        m_noPending = false;
                        return Step::VideoStart;
                    }
                    if (ZeroAt(m_p - 4)) {
                        WriteUnit(m_pendingStart, m_pendingLength);
                        return Step::VideoStart;
                    }
                }
            }
            if (!NextPosition())
                return Step::End;
        }
    }

    // After a unit whose successor is no unit: the next video record with
    // a zero byte 4 before it; there the unit is written and the main
    // search goes on.
    Step ResyncVideoOnly()
    {
        for (;;) {
            if (m_p >= m_end)
                return LastUnit();
            if (Filler(m_p, 512)) {
                m_p += 512;
                continue;
            }
            if (VideoRecordAt(m_movie.Peek(m_p, 3)) && ZeroAt(m_p - 4)) {
                WriteUnit(m_pendingStart, m_pendingLength);
                return Step::MainSearch;
            }
            if (!NextPosition())
                return Step::End;
        }
    }

    // An audio run from the audio start at P: frames end at the next audio
    // record, or at a video record 4 bytes before it, where the chain
    // takes over. In normal mode only a video record that begins a whole
    // unit behind a zero byte counts, and a camera's data ("GPMF") or a
    // "moov" box ends the run too; in delimiter mode none of these tests.
    Step AudioRun(bool delimiter)
    {
        quint64 start = m_p++;
        for (;;) {
            if (m_p >= m_end) {
                LastFrame(start);
                return Step::End;
            }
            const quint8 *b = m_movie.Peek(m_p, 3);
            if (AudioRecordAt(b)) {
                WriteFrame(start, m_p);
                start = m_p++;
                if (Stopped())
                    return Step::End;
                continue;
            }
            if (!m_video.IsEmpty()) {
                if (!delimiter && CameraDataAt(b)) {
                    WriteFrame(start, m_p);
                    ++m_p;
                    m_noPending = true;
                    return Step::Resync;
                }
                // A "moov" box (behind media data whose size was lost)
                // ends the frame and is passed. Read with ReadFar, which
                // keeps the bytes at P.
                quint32 box = 0;
                if (!delimiter && b[0] == 0 && MoovAt(&box)) {
                    WriteFrame(start, m_p);
                    m_p += box;
                    m_noPending = true;
                    return Step::Resync;
                }
                if (VideoRecordAt(b) && (delimiter || (ZeroAt(m_p - 4) && WholeUnitAt()))) {
                    WriteFrame(start, m_p - 4);
                    if (delimiter)
                        return Step::DelimiterEntry;
                    ++m_audioRuns;
                    return Step::VideoStart;
                }
                // Normal mode: a match behind a non-zero byte; the frame goes on.
            }
            if (!NextPosition())
                return Step::End;
        }
    }

    // The frame in progress where the movie ends (see LastFrameEnd).
    void LastFrame(quint64 start)
    {
        const quint64 end = Stopped() ? 0 : LastFrameEnd(m_movie, start, m_end);
        if (end != 0)
            WriteFrame(start, end);
    }

    // --- Delimiter mode ------------------------------------------------------

    // A video start: when a delimiter (length 2, header 09) stands in front
    // of it, the delimiter is written and the chain starts at the unit
    // behind it.
    Step DelimiterEntry()
    {
        m_firstAfterDelimiter = false;
        if (IsDelimiterStart(m_movie, m_p - 4)) {
            m_in.videoOut->Write(kStartCode);
            m_in.videoOut->CopyFrom(m_movie, m_p, 2);
            ++m_result.unitsWritten;
            Progress(m_p);
            m_p += 2 + 4;
            m_firstAfterDelimiter = true;
        }
        return Step::DelimiterChain;
    }

    // The chain: units followed through their lengths. In delimiter mode
    // with the other set of header bytes, and units of 2 bytes (the later
    // delimiters) are not written.
    Step FollowUnit(bool delimiter)
    {
        Step next = Step::End;
        const Step chain = delimiter ? Step::DelimiterChain : Step::Chain;
        if (!delimiter && m_p < m_end && ZeroAt(m_p - 4))
            Progress(m_p);
        if (!TakeUnit(&next, chain))
            return next;
        m_pendingAfterDelimiter = m_firstAfterDelimiter;
        m_firstAfterDelimiter = false;
        if (IsLengthPrefixedStart(m_movie, m_p, delimiter ? kHeaderSetB : kHeaderSetA) || IsDelimiterStart(m_movie, m_p)) {
            if (!delimiter)
                ++m_unitsSinceStart;
            if (!delimiter || m_pendingLength != 2)
                WriteUnit(m_pendingStart, m_pendingLength);
            m_p += 4;
            return chain;
        }
        if (m_movie.Equals(m_p, "moov", 4)) {
            WriteUnit(m_pendingStart, m_pendingLength);
            m_p += quint64(m_pendingLength) + (delimiter ? 4 : 3);
            if (!m_withSound)
                return Step::MainSearch;
            return delimiter ? Step::DelimiterForward : Step::ForwardSearch;
        }
        return delimiter ? Step::DelimiterResync : Step::Resync;
    }

    // After a unit whose successor is no unit: the first audio or video
    // record; there the unit is written with the 3 bytes that follow it.
    // Without sound only video records count.
    Step ResyncAfterDelimiter()
    {
        for (;;) {
            if (m_p >= m_end)
                return LastUnit();
            const quint8 *b = m_movie.Peek(m_p, 3);
            if (m_withSound && AudioRecordAt(b)) {
                WriteUnit(m_pendingStart, quint64(m_pendingLength) + 3);
                return Step::DelimiterAudioRun;
            }
            if (!m_video.IsEmpty()) {
                bool found = CurrentRecordAt(b);
                if (!found) {
                    const Passed passed = PassOver(!m_pendingAfterDelimiter && Filler(m_p, 128, true));
                    if (passed != Passed::Nothing) {
                        if (passed == Passed::EndMark)
                            return Step::End;
                        continue;
                    }
                    found = VideoRecordAt(b);
                }
                if (found) {
                    WriteUnit(m_pendingStart, quint64(m_pendingLength) + 3);
                    return Step::DelimiterSkip;
                }
            }
            if (!NextPosition())
                return Step::End;
        }
    }

    // Back to the chain at the next delimiter (00 00 00 02 09).
    Step SkipToDelimiter()
    {
        for (quint64 from = m_p; from < m_end;) {
            const qint64 at = m_movie.FindFourBytes(from, m_end, "\x00\x00\x00\x02", "\x00\x00\x00\x02", m_in.stop);
            if (at < 0)
                break;
            if (m_movie.Byte(quint64(at) + 4) == 0x09) {
                m_p = quint64(at) + 4;
                return Step::DelimiterEntry;
            }
            from = quint64(at) + 1;
        }
        return Step::End;
    }

    const HevcExtractionInput &m_in;
    WindowReader &m_movie;
    const quint64 m_end;
    const bool m_withSound;
    const StartTable &m_video;
    const StartTable &m_audio;
    StartTable::Cursor m_videoCursor{m_video};
    StartTable::Cursor m_audioCursor{m_audio};
    HevcExtractionResult m_result;

    quint64 m_p = 0;
    quint64 m_pendingStart = 0;
    quint32 m_pendingLength = 0;
    quint64 m_unitsSinceStart = 0; // units the chain wrote since the main search's last video start
    qint64 m_audioRuns = 0;        // audio runs ended at a video start; -1 after an audio start of the main search
    bool m_noPending = false;      // an audio frame closed by "GP": no unit waits to be written
    bool m_firstAfterDelimiter = false;   // the next unit directly follows a written delimiter
    bool m_pendingAfterDelimiter = false; // the pending unit did
    quint32 m_percent = quint32(-1);
};

} // namespace

bool WriteAdtsFrame(const StreamExtractionInput &in, quint64 start, quint64 span)
{
    if (span == 0 || span > quint64(kMaxAdtsPayload))
        return false;
    // Read aside, so the caller's window stays where its scan is.
    const qint32 length = qint32(span);
    std::array<quint8, kMaxAdtsPayload> bytes;
    if (in.movie->ReadFar(start, bytes.data(), length) != length
        || !WholeAacFrame(bytes.data(), length, in.soundSampleRate, in.channelConfiguration))
        return false;
    const auto header = BuildAdtsHeader(length, in.soundSampleRate, in.channelConfiguration);
    if (!header)
        return false;
    in.audioOut->Write(header->data(), qint64(header->size()));
    in.audioOut->Write(bytes.data(), length);
    if (in.soundFrameOffsets)
        in.soundFrameOffsets->push_back(start);
    return true;
}

qint32 AacFrameLengthAt(const StreamExtractionInput &in, quint64 p)
{
    // The first elements first: most places fail there, and the frame's
    // bytes are read only behind a plausible start.
    std::array<quint8, kAacStartBytes> start{};
    if (in.movie->ReadFar(p, start.data(), qint64(start.size())) <= 0
        || !PlausibleAacFrameStart(start.data(), in.soundSampleRate, in.channelConfiguration))
        return 0;
    if (!AacFrameLengthsKnown(in))
        return -1;
    std::array<quint8, kMaxAdtsPayload> bytes;
    const qint64 got = in.movie->ReadFar(p, bytes.data(), qint64(bytes.size()));
    return AacFrameLength(bytes.data(), got, in.soundSampleRate, in.channelConfiguration);
}

bool AacFrameLengthsKnown(const StreamExtractionInput &in)
{
    return AacFrameLength(nullptr, 0, in.soundSampleRate, in.channelConfiguration) != -1;
}

bool AacFrameStartsAt(const StreamExtractionInput &in, quint64 p)
{
    return AacFrameLengthAt(in, p) != 0;
}

quint64 LastFrameEnd(WindowReader &movie, quint64 start, quint64 end)
{
    if (start >= end)
        return 0;
    const int window = int(std::min<quint64>(end - start, quint64(kMaxAdtsPayload)));
    const quint8 *b = movie.Peek(start, window);
    int last = window - 1;
    while (last >= 0 && b[last] == 0)
        --last;
    return last >= 0 && window - (last + 1) >= kZerosBehindLastFrame ? start + quint64(last) + 1 : 0;
}

HevcExtractionResult ExtractHevcStreams(const HevcExtractionInput &input)
{
    return Extraction(input).Run();
}
