#include "video_repair/engine/HevcExtraction.h"

#include "video_repair/engine/AdtsHeader.h"
#include "video_repair/engine/RebuildOutput.h"
#include "video_repair/engine/SampleStarts.h"
#include "video_repair/engine/WindowReader.h"

namespace {

const QByteArray kStartCode("\x00\x00\x00\x01", 4);
// Written by some recorders after their media data: the scan ends there.
const char kEndMark[8] = {'\x00', '\x8B', '\xD0', '\x14', '\x9F', '\x01', '\x6B', '\x46'};
constexpr quint32 kLongFrameFallback = 2000;

class Extraction
{
public:
    explicit Extraction(const HevcExtractionInput &in)
        : m_in(in), m_movie(*in.movie), m_end(in.movie->Size()), m_video(*in.videoTable),
          m_audio(in.withSound ? *in.audioTable : *in.videoTable)
    {
        m_result.averageAudioFrameSize = in.averageAudioFrameSize;
    }

    HevcExtractionResult Run()
    {
        if (m_in.withSound)
            RunWithSound();
        else
            RunVideoOnly();
        if (m_in.withSound && m_in.audioOut->Position() == 0)
            m_in.audioOut->Write(QByteArray(7, '\xFF'));
        return m_result;
    }

private:
    enum class Step { MainSearch, VideoStart, ForwardSearch, Chain, Resync, AudioRun, End };

    bool Stopped()
    {
        if (m_in.stop && m_in.stop->load())
            m_result.stopped = true;
        return m_result.stopped;
    }

    // The mode choice before a pass of the main search: the current record
    // of the video table begins with 09.
    bool DelimiterModeAsked() const
    {
        if (m_video.IsEmpty() || m_videoCursor.Exhausted() || (m_videoCursor.Current() >> 16) != 0x09)
            return false;
        return true;
    }

    // Before each pass of the main search: false at the end of the movie,
    // or when the pass would run in delimiter mode.
    bool MainSearchGoesOn()
    {
        if (m_p >= m_end)
            return false;
        if (DelimiterModeAsked()) {
            m_result.needsDelimiterMode = true;
            return false;
        }
        return true;
    }

    bool Filler(quint64 p, int length)
    {
        const quint8 *b = m_movie.Peek(p, length);
        if (b[0] != 0x00 && b[0] != 0xFF)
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

    void WriteUnit(quint64 start, quint32 length)
    {
        m_in.videoOut->Write(kStartCode);
        m_in.videoOut->CopyFrom(m_movie, start, length);
        ++m_result.unitsWritten;
    }

    // The frame [start, end) behind its ADTS header; a frame that would end
    // before it starts (a video start within its first 4 bytes) is empty
    // and not written.
    void WriteFrame(quint64 start, quint64 end)
    {
        if (end <= start)
            return;
        const qint32 length = AudioFrameLength(end - start, &m_result.averageAudioFrameSize);
        const auto header = BuildAdtsHeader(length, m_in.soundSampleRate, m_in.channelConfiguration);
        if (!header)
            return;
        m_in.audioOut->Write(header->data(), qint64(header->size()));
        m_in.audioOut->CopyFrom(m_movie, start, quint64(length));
        ++m_result.framesWritten;
    }

    // The NAL unit at P after its length field: answers the step that
    // follows (a plausible successor continues the chain at once).
    Step FollowUnit(bool withSound)
    {
        if (m_p >= m_end)
            return Step::End;
        if (!ZeroAt(m_p - 4)) {
            ++m_p;
            return Step::MainSearch;
        }
        if (withSound)
            Progress(m_p);
        const quint32 length = m_movie.BigEndian32(m_p - 4);
        if (length == 0) {
            ++m_p;
            return Step::Chain;
        }
        m_pendingStart = m_p;
        m_pendingLength = length;
        m_p += length;
        if (IsLengthPrefixedStart(m_movie, m_p, kHeaderSetA) || IsDelimiterStart(m_movie, m_p)) {
            WriteUnit(m_pendingStart, m_pendingLength);
            ++m_unitsSinceStart;
            m_p += 4;
            return Step::Chain;
        }
        if (m_movie.Equals(m_p, "moov", 4)) {
            WriteUnit(m_pendingStart, m_pendingLength);
            m_p += quint64(length) + 3;
            return withSound ? Step::ForwardSearch : Step::MainSearch;
        }
        return Step::Resync;
    }

    void RunWithSound()
    {
        Step step = Step::MainSearch;
        while (step != Step::End && !Stopped()) {
            switch (step) {
            case Step::MainSearch:
                step = MainSearchWithSound();
                break;
            case Step::VideoStart:
                // The parameter sets again in front of a sample that does
                // not follow the first start directly.
                if (m_unitsSinceStart != 0 || (m_audioRuns != -1 && m_audioRuns != 0))
                    m_in.videoOut->Write(m_in.indexing);
                step = Step::ForwardSearch;
                break;
            case Step::ForwardSearch:
                if (m_p >= m_end) {
                    step = Step::End;
                } else if (m_videoCursor.Find(m_movie.Peek(m_p, 3))) {
                    step = Step::Chain;
                } else {
                    m_videoCursor.Reset();
                    ++m_p;
                }
                break;
            case Step::Chain:
                step = FollowUnit(true);
                break;
            case Step::Resync:
                step = ResyncWithSound();
                break;
            case Step::AudioRun:
                step = AudioRun();
                break;
            case Step::End:
                break;
            }
        }
    }

    Step MainSearchWithSound()
    {
        for (;;) {
            if (!MainSearchGoesOn())
                return Step::End;
            const quint8 *b = m_movie.Peek(m_p, 3);
            if (!m_video.IsEmpty()) {
                bool found = m_videoCursor.CurrentEquals(b);
                if (!found && Filler(m_p, 512)) {
                    m_p += 512;
                    if (Stopped())
                        return Step::End;
                    continue;
                }
                found = found || m_videoCursor.Find(b);
                if (found) {
                    m_unitsSinceStart = 0;
                    return Step::VideoStart;
                }
                m_videoCursor.Reset();
            }
            if (m_audioCursor.Find(b)) {
                m_audioRuns = -1;
                return Step::AudioRun;
            }
            m_audioCursor.Reset();
            if (!NextPosition())
                return Step::End;
        }
    }

    Step ResyncWithSound()
    {
        for (;;) {
            if (m_p >= m_end)
                return Step::End;
            const quint8 *b = m_movie.Peek(m_p, 3);
            if (m_audioCursor.Find(b)) {
                if (m_noPending)
                    m_noPending = false;
                else
                    WriteUnit(m_pendingStart, m_pendingLength);
                return Step::AudioRun;
            }
            m_audioCursor.Reset();
            if (!m_video.IsEmpty()) {
                bool found = m_videoCursor.CurrentEquals(b);
                if (!found) {
                    if (Filler(m_p, 128)) {
                        m_p += 128;
                        continue;
                    }
                    if (m_movie.Equals(m_p + 4, "moov", 4)) {
                        const quint32 size = m_movie.BigEndian32(m_p);
                        // A box smaller than its header would not move on.
                        if (size >= 8) {
                            m_p += size;
                            continue;
                        }
                    }
                    if (m_movie.Equals(m_p, kEndMark, 8))
                        return Step::End;
                    found = m_videoCursor.Find(b);
                }
                if (found) {
                    if (m_noPending) {
                        m_noPending = false;
                        return Step::VideoStart;
                    }
                    if (!ZeroAt(m_p - 4)) {
                        ++m_p;
                        continue;
                    }
                    WriteUnit(m_pendingStart, m_pendingLength);
                    return Step::VideoStart;
                }
                m_videoCursor.Reset();
            }
            if (!NextPosition())
                return Step::End;
        }
    }

    Step AudioRun()
    {
        quint64 start = m_p++;
        for (;;) {
            if (m_p >= m_end)
                return Step::End;
            const quint8 *b = m_movie.Peek(m_p, 3);
            if (m_audioCursor.Find(b)) {
                WriteFrame(start, m_p);
                start = m_p++;
                if (Stopped())
                    return Step::End;
                continue;
            }
            m_audioCursor.Reset();
            if (!m_video.IsEmpty()) {
                if (b[0] == 'G' && b[1] == 'P') {
                    WriteFrame(start, m_p);
                    ++m_p;
                    m_noPending = true;
                    return Step::Resync;
                }
                if (m_videoCursor.Find(b)) {
                    if (ZeroAt(m_p - 4)) {
                        WriteFrame(start, m_p - 4);
                        ++m_audioRuns;
                        return Step::VideoStart;
                    }
                    ++m_p; // the frame goes on
                    continue;
                }
                m_videoCursor.Reset();
            }
            if (!NextPosition())
                return Step::End;
        }
    }

    void RunVideoOnly()
    {
        Step step = Step::MainSearch;
        while (step != Step::End && !Stopped()) {
            switch (step) {
            case Step::MainSearch:
                step = MainSearchVideoOnly();
                break;
            case Step::Chain:
                step = FollowUnit(false);
                break;
            case Step::Resync:
                step = ResyncVideoOnly();
                break;
            default:
                step = Step::End;
                break;
            }
        }
    }

    Step MainSearchVideoOnly()
    {
        for (;;) {
            if (!MainSearchGoesOn())
                return Step::End;
            if (m_videoCursor.Find(m_movie.Peek(m_p, 3)))
                return Step::Chain;
            m_videoCursor.Reset();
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
                return Step::End;
            if (Filler(m_p, 512)) {
                m_p += 512;
                continue;
            }
            if (m_videoCursor.Find(m_movie.Peek(m_p, 3))) {
                if (ZeroAt(m_p - 4)) {
                    WriteUnit(m_pendingStart, m_pendingLength);
                    return Step::MainSearch;
                }
            } else {
                m_videoCursor.Reset();
            }
            if (!NextPosition())
                return Step::End;
        }
    }

    const HevcExtractionInput &m_in;
    WindowReader &m_movie;
    const quint64 m_end;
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
    quint32 m_percent = quint32(-1);
};

} // namespace

qint32 AudioFrameLength(quint64 span, quint32 *average)
{
    if (span <= quint64(kMaxAdtsPayload))
        return qint32(span);
    if (*average <= quint32(kMaxAdtsPayload))
        return qint32(*average);
    *average = kLongFrameFallback;
    return qint32(kLongFrameFallback);
}

HevcExtractionResult ExtractHevcStreams(const HevcExtractionInput &input)
{
    return Extraction(input).Run();
}
