#include "video_repair/engine/GuidedExtraction.h"

#include "video_repair/engine/AdtsHeader.h"
#include "video_repair/engine/BoxScan.h"
#include "video_repair/engine/HevcExtraction.h"
#include "video_repair/engine/RebuildOutput.h"
#include "video_repair/engine/SampleStarts.h"
#include "video_repair/engine/WindowReader.h"

#include <array>
#include <cstring>

namespace {

const QByteArray kStartCode("\x00\x00\x00\x01", 4);

// Header bytes a unit may open with. With sound: H.264 slices (01, 21, 41,
// 61), IDR slices (25, 65), SEI (06), sequence and picture parameter sets
// (27, 67, 28, 68). Without sound also the HEVC-like 40, 42, 44 and 02 01.
// Once a chain runs, filler data (0C) counts too.
const HeaderByteSet kSoundFirst{0x01, 0x06, 0x21, 0x25, 0x27, 0x28, 0x41, 0x61, 0x65, 0x67, 0x68};
const HeaderByteSet kSoundLater{0x01, 0x06, 0x0C, 0x21, 0x25, 0x27, 0x28, 0x41, 0x61, 0x65, 0x67, 0x68};
const HeaderByteSet kVideoOnlyFirst{0x01, 0x06, 0x21, 0x25, 0x27, 0x28, 0x40, 0x41, 0x42, 0x44, 0x61, 0x65, 0x67, 0x68};
const HeaderByteSet kVideoOnlyLater{0x01, 0x06, 0x0C, 0x21, 0x25, 0x27, 0x28, 0x40, 0x41, 0x42, 0x44, 0x61, 0x65, 0x67, 0x68};

// The boxes the walk over the movie's head passes ("mdat" is entered).
const FourCcSet kWalkedBoxes{"free", "wide", "pict", "meta", "meco", "uuid", "pdin", "moov", "ftyp", "skip", "mdat"};
// Boxes that hold no samples, as they follow the media data.
const FourCcSet kTailBoxes{"free", "wide", "meta", "uuid", "moov", "skip", "udta"};

struct Checks
{
    const HeaderByteSet &set;
    bool twoOne; // 02 01 opens a unit too
};

class Guided
{
public:
    explicit Guided(const GuidedExtractionInput &in)
        : m_in(in), m_movie(*in.movie), m_end(in.movie->Size()), m_audioCursor(*(in.withSound ? in.audioTable : &m_noTable)),
          m_first{in.withSound ? kSoundFirst : kVideoOnlyFirst, !in.withSound},
          m_later{in.withSound ? kSoundLater : kVideoOnlyLater, !in.withSound},
          m_exactFrames(in.withSound && AacFrameLengthsKnown(in))
    {
        m_result.averageAudioFrameSize = in.averageAudioFrameSize;
    }

    GuidedExtractionResult Run()
    {
        m_p = WalkHead();
        if (m_in.withSound)
            RunWithSound();
        else
            RunVideoOnly();
        if (m_in.withSound && m_in.audioOut->Position() == 0)
            m_in.audioOut->Write(QByteArray(7, '\xFF'));
        return m_result;
    }

private:
    enum class Mode { Video, AudioSearch, AudioFrame, End };

    // --- Positions -------------------------------------------------------------

    bool Stopped()
    {
        if (m_in.stop && m_in.stop->load())
            m_result.stopped = true;
        return m_result.stopped;
    }

    // Counts a step of a search; false once a stop is seen (looked at every
    // 65536 steps).
    bool Tick() { return (++m_steps & 0xFFFF) != 0 || !Stopped(); }

    // A unit starts at p (its bytes b): the delimiter form 00 00 00 02 09,
    // or a zero top length byte and a header byte of the set. Its length
    // goes to *length. Six bytes must lie before the end.
    bool UnitStart(quint64 p, const quint8 *b, const Checks &checks, quint32 *length) const
    {
        if (p >= m_end || m_end - p < 6)
            return false;
        *length = ReadBigEndian32(b);
        if (*length == 2 && b[0] == 0 && b[4] == 0x09)
            return true;
        return b[0] == 0 && (checks.set.Contains(b[4]) || (checks.twoOne && b[4] == 0x02 && b[5] == 0x01));
    }
    bool UnitStartAt(quint64 p, const Checks &checks, quint32 *length)
    {
        return UnitStart(p, m_movie.Peek(p, 8), checks, length);
    }
    bool UnitStartFar(quint64 p, const Checks &checks)
    {
        quint32 length = 0;
        return UnitStart(p, ReadFarBytes(m_movie, p).data(), checks, &length);
    }
    // A unit at p whose successor is a unit too.
    bool ChainStartsAt(quint64 p, const Checks &checks, quint32 *length)
    {
        return UnitStartAt(p, checks, length) && UnitStartFar(p + 4 + *length, checks);
    }

    // The audio lookup: from the cursor to the table's end; a record that
    // opens no plausible AAC frame of the sound's kind is no match; no
    // match sets the cursor back to the first record.
    bool AudioStart(quint64 p, const quint8 *b)
    {
        if (p >= m_end || m_end - p < 3)
            return false;
        if (m_audioCursor.Find(b) && AacFrameStartsAt(m_in, p))
            return true;
        m_audioCursor.Reset();
        return false;
    }
    bool AudioStartAt(quint64 p) { return AudioStart(p, m_movie.Peek(p, 3)); }
    // A frame whose syntax reads at exactly p, where something else's
    // length led (no lookup: the sound of the movie need not open its
    // frames as the reference's did).
    bool FrameAt(quint64 p) { return m_exactFrames && p < m_end && AacFrameLengthAt(m_in, p) > 0; }
    bool AudioStartFar(quint64 p) { return AudioStart(p, ReadFarBytes(m_movie, p).data()); }

    // Where a unit and a frame both read at p, the one whose end leads on
    // to a unit, a frame or the end of the movie is what lies there: a
    // frame's start can read as a filler unit of a length that runs past
    // the end, a short picture unit as a frame of a few bytes.
    bool UnitLeadsOn(quint64 p)
    {
        quint32 length = 0;
        if (!UnitStartAt(p, m_later, &length) || length == 0 || quint64(length) + 4 > m_end - p)
            return false;
        const quint64 successor = p + 4 + length;
        return successor == m_end || UnitStartFar(successor, m_later) || FrameAt(successor);
    }
    bool FrameLeadsOn(quint64 p)
    {
        const qint32 length = m_exactFrames && p < m_end ? AacFrameLengthAt(m_in, p) : 0;
        if (length <= 0 || quint64(length) > m_end - p)
            return false;
        const quint64 next = p + quint64(length);
        quint32 unit = 0;
        return next == m_end || FrameAt(next) || (UnitStartFar(next, m_later) && UnitStartAt(next, m_later, &unit) && unit > 0);
    }
    // A frame reads at p that leads on where the unit that reads there too does not.
    bool FrameRatherThanUnit(quint64 p) { return FrameAt(p) && !UnitLeadsOn(p) && FrameLeadsOn(p); }
    bool UnitRatherThanFrame(quint64 p) { return UnitLeadsOn(p) && !FrameLeadsOn(p); }

    // Four zero bytes at p, read aside.
    bool ZerosAt(quint64 p)
    {
        const auto b = ReadFarBytes(m_movie, p);
        return b[0] == 0 && b[1] == 0 && b[2] == 0 && b[3] == 0;
    }

    // `length` bytes at p all 00 or all FF.
    bool Filler(quint64 p, int length)
    {
        if (p >= m_end || m_end - p < quint64(length))
            return false;
        const quint8 *b = m_movie.Peek(p, length);
        if (b[0] != 0x00 && b[0] != 0xFF)
            return false;
        for (int i = 1; i < length; ++i)
            if (b[i] != b[0])
                return false;
        return true;
    }

    // A walked box whose size field stands at `at` and type at at + 4:
    // where the position goes past it ("mdat" is entered). False for other
    // types and for sizes below 8, which would not move on.
    bool PassBox(quint64 at, quint64 *next)
    {
        const quint8 *b = m_movie.Peek(at, 8);
        if (!kWalkedBoxes.Contains(b + 4))
            return false;
        const quint32 size = ReadBigEndian32(b);
        if (std::memcmp(b + 4, "mdat", 4) == 0) {
            *next = at + (size == 1 ? 16 : 8);
            const quint64 declared = size == 1 ? ReadBigEndian64(ReadFarBytes(m_movie, at + 8).data()) : size;
            // Behind media data followed by boxes that hold no samples (the
            // movie box) up to the end of the file, the search ends with
            // the media data: no unit is taken from the movie box.
            if (size != 0 && declared >= 8 && at <= m_end && declared < m_end - at && OnlyTailBoxes(at + declared))
                m_end = at + declared;
            // The media data ends with the file: its last sample does too.
            // (A size of 0, "up to the end", is what a recording cut short
            // leaves as well.)
            m_mediaDataEndsWithFile = size != 0 && at <= m_end && declared == m_end - at;
        } else if (size >= 8)
            *next = at + size;
        else
            return false;
        return true;
    }

    // Whether boxes of kTailBoxes fill [from, end of the file) exactly.
    bool OnlyTailBoxes(quint64 from)
    {
        for (quint64 at = from, end = m_movie.Size(); at != end;) {
            if (at > end || end - at < 8)
                return false;
            const quint8 *b = m_movie.Peek(at, 16);
            const quint64 size = ReadBigEndian32(b) == 1 ? ReadBigEndian64(b + 8) : ReadBigEndian32(b);
            if (!kTailBoxes.Contains(b + 4) || size < 8 || size > end - at)
                return false;
            at += size;
        }
        return true;
    }

    // The walk over the movie's head: passes the leading boxes, enters
    // the media data; the search starts at the first other type.
    quint64 WalkHead()
    {
        quint64 p = 0, next = 0;
        while (p < m_end && PassBox(p, &next))
            p = next;
        return p;
    }

    // One step of a chain at P: past a position that starts no unit (or
    // one of length 0), or past a unit followed by a unit, which is
    // written. True when the unit at P (its length in *length) has no
    // unit behind it and must be held.
    bool UnitToHold(quint32 *length)
    {
        if (!UnitStartAt(m_p, m_later, length) || *length == 0) {
            ++m_p;
            return false;
        }
        const quint64 successor = m_p + 4 + *length;
        if (!UnitStartFar(successor, m_later) || FrameRatherThanUnit(successor))
            return true;
        WriteUnit(m_p, *length);
        m_p = successor;
        return false;
    }

    // --- Output ----------------------------------------------------------------

    void Progress(quint64 p)
    {
        const quint32 percent = m_end == 0 ? 0 : quint32(std::min(p, m_end) * 100 / m_end);
        if (percent != m_percent && m_in.progress) {
            m_percent = percent;
            m_in.progress(percent);
        }
    }

    void WriteUnit(quint64 at, quint32 length)
    {
        if (m_repeatParameterSets) {
            m_in.videoOut->Write(m_in.parameterSets);
            ++m_result.parameterSetRepeats;
        }
        m_in.videoOut->Write(kStartCode);
        m_in.videoOut->CopyFrom(m_movie, at + 4, length);
        ++m_result.unitsWritten;
        Progress(at + 4 + length);
    }

    // A held unit whose search met the end of the movie: nothing follows
    // it, so it is the movie's last sample and is written when it lies
    // whole inside the file (a unit that runs past the end was cut).
    void WriteLastUnit(quint64 at, quint32 length)
    {
        if (Stopped())
            return;
        if (at <= m_end && quint64(length) + 4 <= m_end - at) {
            WriteUnit(at, length);
            m_result.lastUnit = LastUnitFate::Whole;
        } else {
            m_result.lastUnit = LastUnitFate::Cut;
        }
    }

    // The frame [start, end) behind its ADTS header, or [start, unitEnd)
    // when that is a whole frame: a unit starts there whose length leads
    // into zeros (a zeroed block cut its chain) or to the movie's end, so
    // the span beyond holds picture bytes. A span that is no whole frame is left out.
    void WriteFrame(quint64 start, quint64 end, quint64 unitEnd = 0)
    {
        if (!(unitEnd > start && WriteAdtsFrame(m_in, start, unitEnd - start)) && !WriteAdtsFrame(m_in, start, end - start)) {
            ++m_result.framesLeftOut;
            return;
        }
        ++m_result.framesWritten;
        Progress(end);
    }

    // --- With sound ------------------------------------------------------------

    void RunWithSound()
    {
        Mode mode = FirstSearch();
        while (mode != Mode::End && !Stopped()) {
            switch (mode) {
            case Mode::Video:
                mode = VideoMode();
                break;
            case Mode::AudioSearch:
                mode = AudioSearch();
                break;
            case Mode::AudioFrame:
                mode = m_exactFrames ? FramesThroughLengths() : AudioFrames();
                break;
            case Mode::End:
                break;
            }
        }
    }

    Mode FirstSearch()
    {
        quint32 length = 0;
        quint64 next = 0;
        while (m_p < m_end && Tick()) {
            if (Filler(m_p, 128)) {
                m_p += 128;
                continue;
            }
            // A media data box behind a zeroed head (a movie box in front
            // of it wiped) is entered too.
            if (m_end - m_p >= 16 && m_movie.Equals(m_p + 4, "mdat", 4) && PassBox(m_p, &next)) {
                m_p = next;
                continue;
            }
            if (ChainStartsAt(m_p, m_first, &length) && length > 0)
                return Mode::Video;
            // A unit a frame follows: a picture of one unit between sound
            // runs, whose sound need not open as the reference's did.
            if (m_exactFrames && length > 0 && UnitStartAt(m_p, m_first, &length) && length > 0 && FrameAt(m_p + 4 + length))
                return Mode::Video;
            if (AudioStartAt(m_p) || FrameRunStartsAt(m_p))
                return Mode::AudioFrame;
            ++m_p;
        }
        return Mode::End;
    }

    // A frame whose syntax reads at p and what its length leads to (a
    // frame or a unit) too: sound found with no record, behind damage.
    bool FrameRunStartsAt(quint64 p)
    {
        if (!m_exactFrames || p >= m_end || m_end - p < quint64(kAacStartBytes)
            || !PlausibleAacFrameStart(m_movie.Peek(p, kAacStartBytes), m_in.soundSampleRate, m_in.channelConfiguration))
            return false;
        const qint32 length = AacFrameLengthAt(m_in, p);
        if (length <= 0)
            return false;
        const quint64 next = p + quint64(length);
        quint32 unit = 0;
        return FrameAt(next) || (next < m_end && UnitStartFar(next, m_later) && UnitStartAt(next, m_later, &unit) && unit > 0);
    }

    // Units followed through their lengths; a unit whose successor is no
    // unit is held until a search finds what comes next.
    Mode VideoMode()
    {
        quint32 length = 0;
        while (m_p < m_end && Tick()) {
            if (!UnitToHold(&length))
                continue;
            const quint64 held = m_p;
            if (FrameAt(held + 4 + length)) {
                WriteUnit(held, length);
                m_p = held + 4 + length;
                return Mode::AudioFrame;
            }
            for (quint64 q = held + 4 + length, next = 0; q < m_end && Tick();) {
                if (Filler(q, 128)) {
                    q += 128;
                    continue;
                }
                if (q >= 4 && PassBox(q - 4, &next)) {
                    q = next;
                    continue;
                }
                if (AudioStartAt(q)) {
                    WriteUnit(held, length);
                    m_p = q;
                    return Mode::AudioFrame;
                }
                quint32 found = 0;
                if (UnitStartAt(q, m_later, &found)) {
                    const quint64 after = q + 4 + found;
                    if (UnitStartFar(after, m_later)) {
                        WriteUnit(held, length);
                        m_repeatParameterSets = true;
                        m_p = q;
                        break;
                    }
                    if (AudioStartFar(after) || FrameAt(after)) {
                        // Where frames can be read, the unit found goes on
                        // to its frame; otherwise the sound search starts
                        // there and the unit is lost.
                        WriteUnit(held, length);
                        m_p = q;
                        return m_exactFrames ? Mode::Video : Mode::AudioSearch;
                    }
                }
                ++q;
            }
            if (m_p == held) {
                WriteLastUnit(held, length);
                return Mode::End;
            }
        }
        return Mode::End;
    }

    Mode AudioSearch()
    {
        while (m_p < m_end && Tick()) {
            if (AudioStartAt(m_p))
                return Mode::AudioFrame;
            ++m_p;
        }
        return Mode::End;
    }

    // Frames from the audio start at P: each ends at the next audio start,
    // at a unit start, where the video mode takes over, or at a box.
    Mode AudioFrames()
    {
        quint64 start = m_p;
        quint64 r = start + 1, next = 0;
        quint32 length = 0;
        // The first unit start behind the frame's start whose length leads
        // into zeros or to the end of the movie (WriteFrame).
        quint64 unitEnd = 0;
        quint32 unitLength = 0;
        while (r < m_end && Tick()) {
            if (AudioStartAt(r)) {
                WriteFrame(start, r, unitEnd);
                start = r++;
                unitEnd = 0;
                if (Stopped())
                    return Mode::End;
                continue;
            }
            // A "unit" of length 0 is the zeros in front of a frame start.
            if (UnitStartAt(r, m_later, &length) && length > 0) {
                const quint64 successor = r + 4 + length;
                const bool chain = UnitStartFar(successor, m_later);
                if (!chain && unitEnd == 0 && (successor == m_end || (successor < m_end && ZerosAt(successor)))) {
                    unitEnd = r;
                    unitLength = length;
                }
                if (chain || AudioStartFar(successor)) {
                    WriteFrame(start, r, unitEnd);
                    m_p = r;
                    // The second return from sound to a chain of units on,
                    // every unit gets the parameter sets in front.
                    if (chain && ++m_returns >= 2)
                        m_repeatParameterSets = true;
                    return Mode::Video;
                }
            }
            if (PassBox(r, &next)) {
                // A box (the movie box behind the media data) ends the
                // frame in front of it; the search goes on behind it.
                WriteFrame(start, r, unitEnd);
                m_p = next;
                return FirstSearch();
            }
            if (Filler(r, 128))
                r += 128;
            else
                ++r;
        }
        // The movie ends inside the frame, or with it when its media data
        // box says the file ends there (as a movie with its movie box in
        // front does); cut short, its end is not known.
        if (Stopped())
            return Mode::End;
        if (m_mediaDataEndsWithFile && unitEnd > start && unitEnd + 4 + unitLength == m_end) {
            // The movie's last sample is a unit behind the frame.
            WriteFrame(start, unitEnd);
            WriteLastUnit(unitEnd, unitLength);
            return Mode::End;
        }
        // Frames whose starts the lookup missed pass for one whole frame
        // too: the rest counts only when it is no longer than two average
        // frames.
        quint64 end = LastFrameEnd(m_movie, start, m_end);
        if (end == 0 && m_mediaDataEndsWithFile && m_end - start <= 2 * quint64(m_result.averageAudioFrameSize))
            end = m_end;
        if (end != 0)
            WriteFrame(start, end, unitEnd);
        return Mode::End;
    }

    // Frames from the audio start at P, where the syntax of the sound can
    // be read: each frame ends where its own bits do, and the next one
    // follows it right there or the run is over. What follows the run is
    // a unit (the video mode takes over), or damage, a box or the end: the
    // first search goes on from there. A start whose frame does not read
    // was no frame; the search goes on behind it.
    Mode FramesThroughLengths()
    {
        quint64 start = m_p;
        qint32 length = AacFrameLengthAt(m_in, start);
        if (length <= 0) {
            m_p = start + 1;
            return FirstSearch();
        }
        for (bool first = true; length > 0 && !Stopped(); first = false) {
            if (!first && UnitRatherThanFrame(start))
                break;
            if (WriteAdtsFrame(m_in, start, quint64(length)))
                ++m_result.framesWritten;
            else
                ++m_result.framesLeftOut;
            start += quint64(length);
            Progress(start);
            length = start < m_end ? AacFrameLengthAt(m_in, start) : 0;
        }
        m_p = start;
        quint32 unit = 0;
        if (start < m_end && UnitStartAt(start, m_later, &unit) && unit > 0) {
            // A unit whose length leads into zeros was cut by a zeroed
            // block: it is lost with what the block took.
            const quint64 successor = start + 4 + quint64(unit);
            if (successor < m_end && ZerosAt(successor)) {
                m_p = successor;
                return FirstSearch();
            }
            // The second return from sound to a chain of units on, every
            // unit gets the parameter sets in front.
            if (UnitStartFar(start + 4 + unit, m_later) && ++m_returns >= 2)
                m_repeatParameterSets = true;
            return Mode::Video;
        }
        return start < m_end ? FirstSearch() : Mode::End;
    }

    // --- Without sound ---------------------------------------------------------

    void RunVideoOnly()
    {
        quint32 length = 0;
        for (;;) {
            if (m_p >= m_end || !Tick())
                return;
            if (Filler(m_p, 128)) {
                m_p += 128;
                continue;
            }
            if (ChainStartsAt(m_p, m_first, &length) && length > 0)
                break;
            ++m_p;
        }
        quint64 next = 0;
        while (m_p < m_end && Tick()) {
            if (PassBox(m_p, &next)) {
                m_p = next;
                continue;
            }
            if (!UnitToHold(&length))
                continue;
            const quint64 held = m_p;
            quint32 found = 0;
            for (quint64 q = held + 4 + length; q < m_end && Tick();) {
                if (Filler(q, 512)) {
                    q += 512;
                    continue;
                }
                if (ChainStartsAt(q, m_later, &found)) {
                    WriteUnit(held, length);
                    m_p = q;
                    break;
                }
                ++q;
            }
            if (m_p == held) {
                WriteLastUnit(held, length);
                return;
            }
        }
    }

    const GuidedExtractionInput &m_in;
    WindowReader &m_movie;
    quint64 m_end; // the end of the search: the file's, or the media data's when only boxes without samples follow it
    const StartTable m_noTable;
    StartTable::Cursor m_audioCursor;
    const Checks m_first, m_later;
    GuidedExtractionResult m_result;

    quint64 m_p = 0;
    quint64 m_steps = 0;
    qint64 m_returns = 0;               // returns from sound to a chain of units
    bool m_repeatParameterSets = false; // every unit from now on gets the parameter sets
    bool m_mediaDataEndsWithFile = false; // the "mdat" entered ends where the file does
    const bool m_exactFrames;             // the sound's frames end where their syntax does
    quint32 m_percent = quint32(-1);
};

} // namespace

GuidedExtractionResult ExtractGuidedStreams(const GuidedExtractionInput &input)
{
    return Guided(input).Run();
}
