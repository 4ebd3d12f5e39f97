#include "video_repair/engine/SampleIndex.h"

#include "video_repair/engine/IndexScan.h"
#include "video_repair/engine/PcmStreamScan.h"
#include "video_repair/engine/StartTable.h"
#include "video_repair/engine/WindowReader.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr quint64 kFirstUnitSearch = 0xA00000; // 10 MiB
constexpr quint64 kForwardScan = 90000;
constexpr quint64 kSmallestSound = 100;

// Boxes the walk steps over whole when it meets their type; "mdat" is not
// one of them: its bytes are the samples.
bool IsSkippedBox(const quint8 *w)
{
    for (const char *type : {"free", "wide", "pict", "meta", "meco", "uuid", "pdin", "ftyp"})
        if (TypeIs(w, type))
            return true;
    return false;
}

bool IsZero4(const quint8 *w)
{
    return w[0] == 0 && w[1] == 0 && w[2] == 0 && w[3] == 0;
}

class SampleIndexer
{
public:
    SampleIndexer(WindowReader &video, const StartTable &table, const IndexScanSink &sink, SampleIndexCounts &counts)
        : m_video(video), m_table(table), m_sink(sink), m_counts(counts), m_cursor(table), m_size(video.Size())
    {
    }

    bool Run()
    {
        if (m_table.IsEmpty())
            return true;
        quint64 p = 0;
        if (!FindFirstUnit(&p))
            return true;
        m_counts.firstUnitFound = true;
        if (m_sink.setRange)
            m_sink.setRange(100);
        return Walk(p) && m_ok;
    }

private:
    enum class Step { Walk, Video, Zero, Sound, End };

    bool Stopped() const { return m_sink.Stopped(); }

    // Where the media data box ends, from its header among the first
    // top-level boxes; 0 when none is found there or it would end past the
    // file (its size lost with the damage, or a movie cut short).
    quint64 MediaDataEnd()
    {
        quint64 at = 0;
        for (int boxes = 0; boxes < 16 && at + 16 <= m_size; ++boxes) {
            quint64 size = m_video.BigEndian32(at);
            const bool mediaData = TypeIs(m_video.Peek(at + 4, 4), "mdat");
            if (size == 1)
                size = ReadBigEndian64(m_video.Peek(at + 8, 8));
            if (size < 8 || size > m_size - at)
                return 0;
            if (mediaData)
                return at + size;
            at += size;
        }
        return 0;
    }
    bool UnitStartAt(quint64 q) { return IsAvcUnitStart(m_video.Peek(q, 5)); }
    // The length field in front of the header byte at p.
    quint32 LengthBefore(quint64 p) { return p < 4 ? 0 : m_video.BigEndian32(p - 4); }

    bool Write(SampleKind kind, quint64 offset, quint64 size)
    {
        if (!m_ok)
            return false;
        // A filler stretch counted up to a non-zero byte near the end
        // would reach past it.
        if (kind == SampleKind::Zero)
            size = offset >= m_size ? 0 : std::min(size, m_size - offset);
        if (kind == SampleKind::Video)
            ++m_counts.videoRecords;
        else if (kind == SampleKind::Audio)
            ++m_counts.soundRecords;
        else
            ++m_counts.zeroRecords;
        m_ok = !m_sink.record || m_sink.record(kind, offset, size);
        return m_ok;
    }

    bool WriteSound(quint64 offset, quint64 size)
    {
        m_longestSound = std::max(m_longestSound, size);
        return Write(SampleKind::Audio, offset, size);
    }

    void Progress(quint64 p)
    {
        const quint32 percent = quint32(std::min<quint64>(100, m_size == 0 ? 0 : p / std::max<quint64>(1, m_size / 100)));
        if (percent != m_percent && m_sink.setValue)
            m_sink.setValue(percent);
        m_percent = percent;
    }

    // A unit of the table at the header byte p: the record at the cursor
    // equals its first 3 bytes and its length is not 0 (a unit of no bytes
    // would bring the walk back to where it stands).
    bool CursorUnitAt(quint64 p)
    {
        return m_cursor.CurrentEquals(m_video.Peek(p, 3)) && LengthBefore(p) != 0;
    }

    bool FindFirstUnit(quint64 *at)
    {
        const quint64 limit = std::min(m_size, kFirstUnitSearch);
        m_cursor.Reset();
        if ((m_table.Record(0) >> 16) == 0x09) {
            // Cameras open every access unit with a delimiter.
            for (quint64 p = 0; p < limit && !Stopped();) {
                const qint64 found = m_video.FindFourBytes(p, limit, "\0\0\0\2", "\0\0\0\2", m_sink.stop);
                if (found < 0)
                    return false;
                if (m_video.Byte(quint64(found) + 4) == 0x09) {
                    *at = quint64(found) + 4;
                    return true;
                }
                p = quint64(found) + 1;
            }
            return false;
        }
        for (quint64 p = 4; p < limit && !Stopped();) {
            const quint8 *pattern = m_video.Peek(p, 3);
            if (!m_table.Contains(pattern)) {
                ++p;
                continue;
            }
            m_cursor.Reset();
            m_cursor.Find(pattern);
            const quint32 length = LengthBefore(p);
            if (length != 0 && UnitStartAt(p + length)) {
                *at = p;
                return true;
            }
            m_cursor.Reset();
            p += 2;
        }
        m_cursor.Reset();
        return false;
    }

    bool Walk(quint64 p)
    {
        quint64 s = 0, r = 0, ls = 0, lr = 0, a = 0, z = 0, n = 0;
        bool firstUnit = false;
        bool videoRecorded = false;
        Step step = Step::Walk;
        while (step != Step::End && m_ok) {
            if (Stopped())
                return true;
            switch (step) {
            case Step::Walk: {
                if (p >= m_size) {
                    step = Step::End;
                    break;
                }
                if (IsSkippedBox(m_video.Peek(p, 4))) {
                    const quint32 box = LengthBefore(p);
                    if (box == 0)
                        step = Step::End;
                    p += box;
                    break;
                }
                if (m_cursor.Exhausted()) {
                    m_cursor.Reset();
                    break;
                }
                if (CursorUnitAt(p)) {
                    // A run of units begins.
                    const quint64 length = LengthBefore(p);
                    s = p - 4;
                    r = length + 4;
                    p += length + 4;
                    firstUnit = true;
                    step = Step::Video;
                    break;
                }
                if (videoRecorded) {
                    a = p;
                    step = Step::Sound;
                    break;
                }
                // Before the first run: on to the next thing that looks
                // like a unit, or to a "free" box.
                const quint64 end = std::min(m_size, p + kForwardScan);
                quint64 q = p;
                for (; q < end && !Stopped(); ++q) {
                    if (UnitStartAt(q)) {
                        // Its header byte is compared next.
                        p = q + 4;
                        break;
                    }
                    if (TypeIs(m_video.Peek(q, 4), "free")) {
                        if (s != 0 && r != 0 && !Write(SampleKind::Video, s, r))
                            return false;
                        r = 0;
                        p = q + LengthBefore(q);
                        s = 0;
                        a = p;
                        step = Step::Sound;
                        break;
                    }
                }
                if (q >= end)
                    p = end;
                break;
            }
            case Step::Video: {
                while (p < m_size && !Stopped()) {
                    // Sound behind a run can open like a unit; a length
                    // read out of it spans the next picture's length
                    // fields, which no unit's payload holds.
                    if (!UnitStartAt(p - 4) || !AvcPayloadIsClean(m_video, p, LengthBefore(p)))
                        break;
                    if (!firstUnit) {
                        s = ls;
                        r = lr;
                    }
                    videoRecorded = true;
                    Progress(p);
                    if (!Write(SampleKind::Video, s, r))
                        return false;
                    s = 0;
                    const quint64 length = LengthBefore(p);
                    ls = p - 4;
                    lr = length + 4;
                    p += length + 4;
                    r = 0;
                    firstUnit = false;
                }
                if (p >= m_size || Stopped()) {
                    // The run's last unit has no end inside the file.
                    step = Step::End;
                    break;
                }
                if (firstUnit ? !Write(SampleKind::Video, s, r) : !Write(SampleKind::Video, ls, lr))
                    return false;
                videoRecorded = true;
                const quint8 *w = m_video.Peek(p, 4);
                if (TypeIs(w, "free")) {
                    step = Step::Walk;
                } else if (IsZero4(w)) {
                    z = p;
                    n = 0;
                    step = Step::Zero;
                } else {
                    p -= 4;
                    step = Step::Walk;
                }
                break;
            }
            case Step::Zero: {
                static const quint8 kKkad[8] = {0x00, 0x00, 0x00, 0xB8, 0x6B, 0x6B, 0x61, 0x64};
                static const quint8 kClur[8] = {0x00, 0x80, 0x00, 0x00, 0x63, 0x6C, 0x75, 0x72};
                step = Step::End;
                for (quint64 q = p; q < m_size && !Stopped(); ++q) {
                    if (UnitStartAt(q)) {
                        if (!Write(SampleKind::Zero, z, n))
                            return false;
                        p = q;
                        step = Step::Walk;
                        break;
                    }
                    if (IsZero4(m_video.Peek(q, 4))) {
                        ++n;
                        continue;
                    }
                    // Filler ends where the camera's metadata samples begin.
                    const quint8 *e = m_video.Peek(q + 2, 8);
                    const bool metadata = (e[0] == 0x00 && (e[1] == 0x1C || e[1] == 0x08) && e[2] == 0x01 && e[3] == 0x00)
                        || std::memcmp(e, kKkad, 8) == 0;
                    if (metadata) {
                        if (!Write(SampleKind::Zero, z, n + 2))
                            return false;
                        p = q + 2;
                    } else if (std::memcmp(e, kClur, 8) == 0) {
                        p = q + 10;
                    } else {
                        if (!Write(SampleKind::Zero, z, n + 3))
                            return false;
                        p = q + 3;
                    }
                    step = Step::Walk;
                    break;
                }
                break;
            }
            case Step::Sound: {
                // Up to the next unit of the table whose successor looks
                // like a unit, or up to a "free" box.
                step = Step::End;
                for (quint64 q = p; q <= m_size && !Stopped(); ++q) {
                    const quint8 *e = m_video.Peek(q, 8);
                    const bool freeBox = TypeIs(e, "free");
                    if (freeBox && !m_cursor.CurrentEquals(e)) {
                        if (videoRecorded && q - a > kSmallestSound && !WriteSound(a, q - a - 4))
                            return false;
                        p = q + LengthBefore(q);
                        step = Step::Walk;
                        break;
                    }
                    if (!m_cursor.Find(e)) {
                        m_cursor.Reset();
                        continue;
                    }
                    const quint32 length = LengthBefore(q);
                    if (length != 0 && UnitStartAt(q + length)) {
                        if (videoRecorded && q - a > kSmallestSound && !WriteSound(a, q - a - 4))
                            return false;
                        p = q;
                        step = Step::Walk;
                        break;
                    }
                }
                // No unit behind the last run of sound: it ends with the
                // media data (the movie box behind it may be zeroed), when
                // it is no longer than four times the longest run before it
                // (a muxer's last chunk holds what is left; a run longer
                // than that holds what the index lost track of).
                if (step == Step::End && !Stopped() && videoRecorded) {
                    const quint64 end = MediaDataEnd();
                    if (end > a && end - a > kSmallestSound && end - a <= 4 * m_longestSound && !WriteSound(a, end - a))
                        return false;
                }
                break;
            }
            case Step::End:
                break;
            }
        }
        return m_ok;
    }

    quint64 m_longestSound = 0; // the longest sound record written
    WindowReader &m_video;
    const StartTable &m_table;
    const IndexScanSink &m_sink;
    SampleIndexCounts &m_counts;
    StartTable::Cursor m_cursor;
    const quint64 m_size;
    quint32 m_percent = 101;
    bool m_ok = true;
};

} // namespace

bool IndexDamagedSamples(WindowReader &video, const StartTable &table, const IndexScanSink &sink, SampleIndexCounts *counts)
{
    SampleIndexCounts own;
    SampleIndexer indexer(video, table, sink, counts ? *counts : own);
    return indexer.Run();
}
