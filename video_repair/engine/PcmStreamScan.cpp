#include "video_repair/engine/PcmStreamScan.h"

#include "core/ByteOrder.h"
#include "video_repair/engine/BoxScan.h"
#include "video_repair/engine/IndexLog.h"
#include "video_repair/engine/RebuildOutput.h"
#include "video_repair/engine/StartTable.h"
#include "video_repair/engine/WindowReader.h"

#include <array>
#include <cstring>

namespace {

constexpr quint64 kExtractionUpTo = 104857600;   // 100 MiB
constexpr quint64 kExtractionFrom = 3221225472;  // 3 GiB
constexpr quint64 kFillerBytes = 512;
// A unit length whose first byte is not 0 (16 MiB or more) is no unit.
constexpr quint64 kMaxUnitLength = 0xFFFFFF;

const QByteArray kStartCode("\x00\x00\x00\x01", 4);

const FourCcSet &SkipList()
{
    static const FourCcSet list = {"free", "wide", "pict", "meta", "meco", "uuid", "pdin", "moov", "ftyp", "skip"};
    return list;
}

bool IsMediaData(const quint8 *type)
{
    return std::memcmp(type, "mdat", 4) == 0;
}

} // namespace

bool PassesPcmUnitTest(PcmUnitTest test, const quint8 *b)
{
    if (b[0] == 0 && b[1] == 0 && b[2] == 0 && b[3] == 2 && b[4] == 0x09)
        return true;
    if (b[0] != 0)
        return false;
    switch (b[4]) {
    case 0x02:
    case 0x10:
    case 0x4E:
        return test == PcmUnitTest::First || b[5] != 0x00;
    case 0x28:
        return test != PcmUnitTest::Walk || b[5] != 0xFF;
    case 0x46:
        // A delimiter is its 2-byte header and one byte: any other length
        // is sound or picture data that looks like one (a 24-bit sample
        // 00 followed by 46 is common), and following it would swallow
        // megabytes of units and sound as one unit.
        return ReadBigEndian32(b) == 3;
    case 0x12:
    case 0x26:
    case 0x2A:
        return true;
    default:
        return false;
    }
}

PcmScanMode PcmScanModeForSize(quint64 size)
{
    return size <= kExtractionUpTo || size >= kExtractionFrom ? PcmScanMode::Extraction : PcmScanMode::Index;
}

namespace {

// What both modes share: the movie, the stop flag, the progress.
class PcmScanBase
{
protected:
    explicit PcmScanBase(const PcmScanInput &in) : m_in(in), m_file(*in.movie), m_end(m_file.Size()) {}

    bool Stop()
    {
        if (m_in.stop && m_in.stop->load(std::memory_order_relaxed))
            m_result.stopped = true;
        return m_result.stopped;
    }

    void Progress(quint64 p)
    {
        const quint32 percent = m_end == 0 ? 0 : quint32(std::min<quint64>(p, m_end) * 100 / m_end);
        if (percent != m_percent && m_in.progress) {
            m_percent = percent;
            m_in.progress(percent);
        }
    }

    // One step over the movie's leading boxes: a box of the skip list is
    // passed whole, a media-data box by its header; Units where the search
    // for units starts, End on a box of size 0.
    enum class BoxStep { Passed, Units, End };
    BoxStep PassBox(quint64 *p)
    {
        const quint8 *type = m_file.Peek(*p + 4, 4);
        if (SkipList().Contains(type)) {
            const quint32 size = m_file.BigEndian32(*p);
            if (size == 0)
                return BoxStep::End;
            *p += size;
            return BoxStep::Passed;
        }
        if (IsMediaData(type)) {
            *p += m_file.BigEndian32(*p) == 1 ? 16 : 8;
            return BoxStep::Passed;
        }
        return BoxStep::Units;
    }

    // The length field 4 bytes before a payload position (zeros before the
    // start of the file).
    quint32 LengthBefore(quint64 p) { return p < 4 ? 0 : m_file.BigEndian32(p - 4); }

    // The 6 bytes (of 8) of a unit's length field and header at `at`;
    // nothing (all zeros, which passes no test) at or past the end.
    std::array<quint8, 8> UnitAt(quint64 at)
    {
        if (at >= m_end)
            return {};
        return ReadFarBytes(m_file, at);
    }

    bool PayloadIsClean(quint64 at, quint64 length) { return AvcPayloadIsClean(m_file, at, length); }

    const PcmScanInput &m_in;
    WindowReader &m_file;
    const quint64 m_end;
    PcmScanResult m_result;

private:
    quint32 m_percent = 101;
};

// The scans that compare positions with the table record by record from
// a cursor that carries over (extraction and split).
class CursorScan : public PcmScanBase
{
protected:
    explicit CursorScan(const PcmScanInput &in) : PcmScanBase(in), m_cursor(*in.videoTable) {}

    // What a comparison of one position with the records did.
    enum class Found { Accepted, Abandoned, Exhausted, Left };
    // What the check of an equal record decided.
    enum class Verdict { Accept, Next, Abandon };

    bool IsFiller(quint64 p)
    {
        if (p >= m_end || m_end - p < kFillerBytes)
            return false;
        const quint8 *bytes = m_file.Peek(p, int(kFillerBytes));
        if (bytes[0] != 0x00 && bytes[0] != 0xFF)
            return false;
        return std::memcmp(bytes, bytes + 1, kFillerBytes - 1) == 0;
    }

    // An atom at `*p` (its type 4 bytes on) of the skip list or "mdat" is
    // passed by its size, then a filler block by 512 bytes. True when the
    // position moved; `*ended` when an atom of size 0 ends the scan.
    bool SkipAtomOrFiller(quint64 *p, bool *ended)
    {
        const quint8 *type = m_file.Peek(*p + 4, 4);
        if (SkipList().Contains(type) || IsMediaData(type)) {
            const quint32 size = m_file.BigEndian32(*p);
            if (size == 0)
                *ended = true;
            *p += size;
            return true;
        }
        if (IsFiller(*p)) {
            *p += kFillerBytes;
            return true;
        }
        return false;
    }

    // Compares the 3 bytes at `p` with the records from the cursor on.
    // `equal` judges each equal record; `differ` is asked at the first
    // record that differs (the answer is the same for every later one at
    // this position) and answers true when it moved the search elsewhere.
    template <typename Equal, typename Differ>
    Found Compare(quint64 p, Equal equal, Differ differ)
    {
        std::array<quint8, 3> bytes;
        std::memcpy(bytes.data(), m_file.Peek(p, 3), 3);
        const quint32 key = StartTable::Key(bytes.data());
        bool asked = false;
        for (;;) {
            if (m_cursor.Exhausted())
                return Found::Exhausted;
            if (m_cursor.Current() == key) {
                const Verdict v = equal();
                if (v == Verdict::Accept)
                    return Found::Accepted;
                if (v == Verdict::Abandon)
                    return Found::Abandoned;
                m_cursor.Step();
                continue;
            }
            if (!asked) {
                asked = true;
                if (differ())
                    return Found::Left;
            }
            if (!m_cursor.Find(bytes.data()))
                return Found::Exhausted;
        }
    }

    // Compare() for a unit start at `p`: an equal record is accepted when
    // `follows(p, length)` holds for the unit whose length stands before
    // `p` (one of length 0 passes to the next record), abandoned
    // otherwise; at the first record that differs a filler block at `p` is
    // passed (Found::Left).
    template <typename Follows>
    Found CompareUnit(quint64 &p, Follows follows)
    {
        return Compare(
            p,
            [&] {
                const quint32 length = LengthBefore(p);
                if (length == 0)
                    return Verdict::Next;
                return follows(p, length) ? Verdict::Accept : Verdict::Abandon;
            },
            [&] {
                if (!IsFiller(p))
                    return false;
                p += kFillerBytes;
                return true;
            });
    }

    // Where the search for the first unit goes after a position that gave
    // no unit: the same comparison again, the atom test again, or no unit.
    enum class Resume { Compare, Atoms, None };

    // The first unit: atoms of the skip list passed, the media data
    // entered, then position by position a record whose unit `follows`
    // (CompareUnit); `miss(found, p)` moves `p` after any other outcome and
    // says where the search goes on.
    template <typename Follows, typename Miss>
    bool FindFirstUnitBy(quint64 *at, Follows follows, Miss miss)
    {
        quint64 p = 0;
        while (p < m_end) {
            if (Stop())
                return false;
            const BoxStep step = PassBox(&p);
            if (step == BoxStep::End)
                return false;
            if (step == BoxStep::Passed)
                continue;
            for (;;) {
                const Found found = CompareUnit(p, follows);
                if (found == Found::Accepted) {
                    *at = p;
                    return true;
                }
                const Resume resume = miss(found, p);
                if (resume == Resume::None)
                    return false;
                if (resume == Resume::Atoms)
                    break;
            }
        }
        return false;
    }

    StartTable::Cursor m_cursor;
};

class ExtractionScan : public CursorScan
{
public:
    explicit ExtractionScan(const PcmScanInput &in) : CursorScan(in) {}

    PcmScanResult Run()
    {
        quint64 p = 0;
        if (FindFirstUnit(&p)) {
            m_result.firstUnitFound = true;
            Extract(p);
        }
        return m_result;
    }

private:
    enum class Then { Top, Walk, Sound, End };

    // The unit that would follow a unit of `length` bytes at `p`.
    std::array<quint8, 8> Successor(quint64 p, quint64 length) { return UnitAt(p + length); }

    // Writes the pending unit: the start code and its bytes. A unit is
    // written once, only its bytes inside the file; an empty one (a start
    // code alone) and one whose length reads 16 MiB or more are not.
    void AppendPending()
    {
        if (m_pendingWritten || m_pendingLength == 0 || m_pendingLength > kMaxUnitLength || m_pendingAt >= m_end)
            return;
        m_pendingWritten = true;
        m_in.videoOut->Write(kStartCode);
        m_in.videoOut->CopyFrom(m_file, m_pendingAt, std::min<quint64>(m_pendingLength, m_end - m_pendingAt));
        ++m_result.unitsWritten;
    }

    void SetPending(quint64 at, quint32 length)
    {
        m_pendingLength = length;
        if (length != 0)
            m_pendingAt = at;
        m_pendingWritten = false;
    }

    // The first unit: a record whose unit is followed by a plausible one.
    bool FindFirstUnit(quint64 *at)
    {
        return FindFirstUnitBy(
            at,
            [&](quint64 p, quint32 length) {
                return PassesPcmUnitTest(PcmUnitTest::First, Successor(p, length).data());
            },
            [&](Found found, quint64 &p) {
                if (found == Found::Left) // a filler block: the same record at the new position
                    return p >= m_end || Stop() ? Resume::None : Resume::Compare;
                ++p;
                m_cursor.Reset();
                if (found == Found::Exhausted || p >= m_end || Stop())
                    return Resume::Atoms;
                // A candidate whose successor failed: search again at once.
                return Resume::Compare;
            });
    }

    void Extract(quint64 p)
    {
        for (;;) {
            if (p >= m_end || Stop())
                return;
            // The parameter sets again before every run but the first.
            if (m_appendCount != 0)
                m_in.videoOut->Write(m_in.parameterSets);
            const Then search = SearchRun(&p);
            if (search == Then::End)
                return;
            if (search == Then::Top)
                continue;
            const Then walk = Walk(&p);
            if (walk == Then::End)
                return;
            if (walk == Then::Top)
                continue;
            if (SoundStretch(&p) == Then::End)
                return;
        }
    }

    // The next run's first record from `*p` on.
    Then SearchRun(quint64 *p)
    {
        bool ended = false;
        while (*p < m_end) {
            if (Stop())
                return Then::End;
            const Found found = Compare(*p, [] { return Verdict::Accept; }, [&] { return SkipAtomOrFiller(p, &ended); });
            if (found == Found::Accepted)
                return Then::Walk;
            if (found == Found::Left)
                return ended ? Then::End : Then::Top;
            ++*p;
            m_cursor.Reset();
        }
        return Then::End;
    }

    // A run of units from the payload at `*p`, each followed through its
    // length field while the unit behind it passes the walk test.
    Then Walk(quint64 *p)
    {
        while (*p < m_end) {
            if (Stop())
                return Then::End;
            if (*p >= 4 && m_file.Byte(*p - 4) != 0) {
                *p -= 1;
                ++m_result.runsEnded;
                AppendPending();
                return Then::Sound;
            }
            Progress(*p);
            const quint32 length = LengthBefore(*p);
            if (length > m_end - *p) {
                // Longer than what remains of the file: no unit (a false
                // match, or one cut by the end); the unit pending stays.
                ++*p;
                continue;
            }
            m_pendingLength = length;
            if (length == 0) {
                m_pendingWritten = false;
                ++*p;
                continue;
            }
            const auto next = Successor(*p, length);
            SetPending(*p, length);
            *p += length;
            if (PassesPcmUnitTest(PcmUnitTest::Walk, next.data())) {
                ++m_appendCount;
                AppendPending();
                *p += 4;
                continue;
            }
            if (m_file.Equals(*p, "moov", 4)) {
                // The unit runs 4 bytes into a movie box: it is kept, and
                // the scan goes on behind the box.
                ++m_appendCount;
                AppendPending();
                const quint32 size = m_file.BigEndian32(*p - 4);
                if (size == 0)
                    return Then::End;
                *p = size >= 8 ? *p - 4 + size : *p + 4;
                return Then::Top;
            }
            // The run ends with this unit; what follows is sound. (Looking
            // for a unit byte by byte here would read lengths out of this
            // unit's last bytes: zero-padded slice data ends in 00 00 03
            // and sends the walk megabytes ahead.)
            ++m_result.runsEnded;
            AppendPending();
            return Then::Sound;
        }
        return Then::End;
    }

    // Sound from `*p` up to the length field of the next run's first unit,
    // which must be followed by a plausible unit. A stretch that meets an
    // atom or a filler block, or the end of the file, is dropped.
    Then SoundStretch(quint64 *p)
    {
        const quint64 a = *p;
        quint64 q = a;
        bool ended = false;
        while (q < m_end) {
            if (Stop())
                return Then::End;
            const Found found = Compare(
                q,
                [&] {
                    Progress(q);
                    const quint32 length = LengthBefore(q);
                    m_pendingLength = length;
                    // A length of 16 MiB or more would end the run at once
                    // and bring the search back here, for ever.
                    if (length == 0 || length > kMaxUnitLength) {
                        m_pendingWritten = false;
                        return Verdict::Next;
                    }
                    const auto next = Successor(q, length);
                    SetPending(q, length);
                    return PassesPcmUnitTest(PcmUnitTest::Sound, next.data()) ? Verdict::Accept : Verdict::Next;
                },
                [&] { return SkipAtomOrFiller(&q, &ended); });
            if (found == Found::Accepted) {
                ++m_appendCount;
                ++m_result.stretchesWritten;
                if (q >= a + 4) {
                    m_in.soundOut->CopyFrom(m_file, a, q - 4 - a);
                    m_result.soundBytes += q - 4 - a;
                }
                Progress(q);
                *p = q;
                return Then::Top;
            }
            if (found == Found::Left) {
                *p = q;
                return ended ? Then::End : Then::Top;
            }
            ++q;
            m_cursor.Reset();
        }
        return Then::End;
    }

    // The last unit examined, written when its run turns out to go on or
    // to have ended.
    quint64 m_pendingAt = 0;
    quint64 m_pendingLength = 0;
    bool m_pendingWritten = true; // nothing examined yet
    // Units and sound stretches appended (the parameter sets go before
    // every run once it is not 0).
    quint64 m_appendCount = 0;
};

// The index mode. Positions are payload positions: a unit's length field
// lies 4 bytes before, an atom's size 4 bytes before its type.
class IndexingScan : public PcmScanBase
{
public:
    IndexingScan(const PcmScanInput &in, IndexLogWriter &log) : PcmScanBase(in), m_log(log), m_table(*in.videoTable) {}

    PcmScanResult Run()
    {
        quint64 p = 0;
        if (FindFirstUnit(&p)) {
            m_result.firstUnitFound = true;
            Index(p);
        }
        return m_result;
    }

private:
    enum class Then { Top, Sound, Search, End };

    // The table record equal to the 3 bytes at `p` from `from` on.
    bool Matches(quint64 p, int from)
    {
        if (p >= m_end)
            return false;
        const quint8 *bytes = m_file.Peek(p, 3);
        if (!m_table.Contains(bytes))
            return false;
        const int found = m_table.FirstFrom(from, StartTable::Key(bytes));
        if (found >= 0)
            m_cursor = found;
        return found >= 0;
    }

    void Line(SampleKind kind, quint64 offset, quint64 size)
    {
        m_log.WriteSample(kind, offset, size);
        ++(kind == SampleKind::Video ? m_result.videoLines
                                     : kind == SampleKind::Zero ? m_result.zeroLines : m_result.soundLines);
    }

    // Atoms of the skip list passed, the media data entered, then every
    // position searched for a record whose unit is followed by a plausible
    // one.
    bool FindFirstUnit(quint64 *at)
    {
        quint64 p = 0;
        for (;;) {
            if (p >= m_end || Stop())
                return false;
            const BoxStep step = PassBox(&p);
            if (step == BoxStep::End)
                return false;
            if (step == BoxStep::Units)
                break;
        }
        bool first = true;
        for (; p < m_end; ++p, first = false) {
            if ((p & 0xFFFF) == 0 && Stop())
                return false;
            // Records are unique, so one at most equals the position.
            if (!Matches(p, first ? m_cursor : 0))
                continue;
            const quint32 length = LengthBefore(p);
            if (length != 0 && PassesPcmUnitTest(PcmUnitTest::First, UnitAt(p + length).data())) {
                *at = p;
                return true;
            }
        }
        return false;
    }

    static const FourCcSet &IndexList()
    {
        static const FourCcSet list = {"free", "wide", "pict", "meta", "meco", "uuid", "pdin", "ftyp"};
        return list;
    }

    void Index(quint64 p)
    {
        for (;;) {
            // Atoms of the index list passed by their size.
            for (;;) {
                if (p >= m_end || Stop())
                    return;
                if (!IndexList().Contains(m_file.Peek(p, 4)))
                    break;
                const quint32 size = LengthBefore(p);
                if (size == 0)
                    return;
                p += size;
            }
            Then then = Then::Search;
            while (then == Then::Search) {
                quint64 match = 0;
                if (!Search(p, &match))
                    return;
                then = Walk(match, &p);
            }
            if (then == Then::End)
                return;
            if (then == Then::Sound && SoundStretch(&p) == Then::End)
                return;
        }
    }

    // The next position from `from` on whose 3 bytes equal a record (at
    // `from` itself one from the record that matched last on).
    bool Search(quint64 from, quint64 *match)
    {
        for (quint64 p = from; p < m_end; ++p) {
            if ((p & 0xFFFF) == 0 && Stop())
                return false;
            if (Matches(p, p == from ? m_cursor : 0)) {
                *match = p;
                return true;
            }
        }
        return false;
    }

    // An access unit delimiter: HEVC's (header byte 46) or H.264's.
    static bool IsDelimiter(const quint8 *unit)
    {
        return unit[4] == 0x46 || (ReadBigEndian32(unit) == 2 && unit[4] == 0x09);
    }

    // The run from the unit matched at `match`: a line per unit once the
    // unit behind it passes, then what ends the run. In a stream with
    // delimiters a line holds a whole picture: the units behind a
    // delimiter join its line up to the next delimiter, as the samples of
    // the movie hold them (a line per unit would make every delimiter a
    // sample of its own in the rebuilt movie).
    Then Walk(quint64 match, quint64 *p)
    {
        quint64 pendingAt = match - 4;
        quint64 pendingSize = quint64(LengthBefore(match)) + 4;
        bool pendingIsPicture = IsDelimiter(UnitAt(pendingAt).data());
        quint64 lastAt = pendingAt; // the length field of the pending line's last unit
        quint64 q = match + pendingSize;
        bool wrote = false;
        for (;;) {
            if (Stop())
                return Then::End;
            if (q > m_end) {
                // A length reaching past the end: a false match is
                // searched past, a unit cut by the end ends the run there.
                if (!wrote) {
                    *p = match + 1;
                    return Then::Search;
                }
                // (From the cut unit: a delimiter in front of it would be
                // found again, with a unit behind it.)
                *p = lastAt;
                return Then::Sound;
            }
            const auto next = UnitAt(q - 4);
            if (PassesPcmUnitTest(PcmUnitTest::Walk, next.data())) {
                Progress(q);
                const quint64 size = quint64(ReadBigEndian32(next.data())) + 4;
                wrote = true;
                lastAt = q - 4;
                if (pendingIsPicture && !IsDelimiter(next.data())) {
                    pendingSize += size;
                } else {
                    Line(SampleKind::Video, pendingAt, pendingSize);
                    pendingAt = q - 4;
                    pendingSize = size;
                    pendingIsPicture = IsDelimiter(next.data());
                }
                q += size;
                continue;
            }
            if (!wrote) { // the match was no unit: search on behind it
                *p = match + 1;
                return Then::Search;
            }
            Line(SampleKind::Video, pendingAt, pendingSize);
            const quint8 *at = m_file.Peek(q, 4);
            if (std::memcmp(at, "free", 4) == 0) {
                *p = q;
                return Then::Top;
            }
            if (q + 4 <= m_end && ReadBigEndian32(at) == 0)
                return ZeroRun(q, p);
            *p = q - 4;
            return Then::Sound;
        }
    }

    // Zeros from `s` on, in steps of one byte while 4 zero bytes lie ahead.
    Then ZeroRun(quint64 s, quint64 *p)
    {
        quint64 q = s;
        quint64 n = 0;
        while (q < m_end) {
            if (Stop())
                return Then::End;
            const auto bytes = UnitAt(q);
            if (PassesPcmUnitTest(PcmUnitTest::Walk, bytes.data())) {
                Line(SampleKind::Zero, s, n);
                *p = q;
                return Then::Top;
            }
            if (ReadBigEndian32(bytes.data()) != 0) {
                // The zeros reach 3 bytes into this group.
                Line(SampleKind::Zero, s, n + 3);
                *p = q + 3;
                return Then::Top;
            }
            ++n;
            ++q;
        }
        return Then::End;
    }

    // Sound from `*p` up to the length field of a unit that is followed by
    // a plausible one; a stretch that reaches the end gets no line.
    Then SoundStretch(quint64 *p)
    {
        const quint64 a = *p;
        for (quint64 q = a; q < m_end; ++q) {
            if ((q & 0xFFFF) == 0 && Stop())
                return Then::End;
            if (!Matches(q, q == a ? m_cursor : 0))
                continue;
            const quint32 length = LengthBefore(q);
            if (!PassesPcmUnitTest(PcmUnitTest::Walk, UnitAt(q + length).data()))
                continue;
            if (q >= a + 4)
                Line(SampleKind::Audio, a, q - 4 - a);
            *p = q;
            return Then::Top;
        }
        return Then::End;
    }

    IndexLogWriter &m_log;
    const StartTable &m_table;
    int m_cursor = 0; // the record that matched last
};

// The split of H.264 movies with PCM sound.
class SplitScan : public CursorScan
{
public:
    explicit SplitScan(const PcmScanInput &in) : CursorScan(in) {}

    PcmScanResult Run()
    {
        quint64 p = 0;
        if (FindFirstUnit(&p)) {
            m_result.firstUnitFound = true;
            Split(p);
        }
        return m_result;
    }

private:
    // A record at `p` whose unit (length `length`) is followed by a
    // plausible unit inside the file.
    bool UnitFollows(quint64 p, quint32 length) { return length != 0 && IsAvcUnitStart(UnitAt(p + length).data()); }

    bool FindFirstUnit(quint64 *at)
    {
        return FindFirstUnitBy(
            at, [&](quint64 p, quint32 length) { return UnitFollows(p, length); },
            [&](Found found, quint64 &p) {
                if (found == Found::Abandoned) { // on 2 bytes further, from the first record
                    p += 2;
                    m_cursor.Reset();
                    return p >= m_end || Stop() ? Resume::None : Resume::Compare;
                }
                if (found == Found::Exhausted) {
                    ++p;
                    m_cursor.Reset();
                }
                return Resume::Atoms; // the box test again at the new position
            });
    }

    void Split(quint64 p)
    {
        for (;;) {
            quint64 a = 0;
            if (!WalkRun(&p, &a) || !SoundStretch(a, &p) || !SearchRun(&p))
                return;
        }
    }

    // A run from the unit at `*p`; `*a` is where the sound behind it begins.
    bool WalkRun(quint64 *p, quint64 *a)
    {
        bool firstOfRun = true;
        while (*p < m_end) {
            if (Stop())
                return false;
            const quint32 length = LengthBefore(*p);
            if (*p >= 4 && m_file.Byte(*p - 4) != 0) {
                *a = *p - 1;
                return true;
            }
            Progress(*p);
            if (length == 0) {
                ++*p;
                continue;
            }
            if (length > m_end - *p) {
                // Longer than what remains of the file: no unit.
                *a = *p - 4;
                return true;
            }
            if (!firstOfRun && !PayloadIsClean(*p, length)) {
                // Sound that looked like a unit behind the last one: the
                // run ended there.
                *a = *p - 4;
                return true;
            }
            firstOfRun = false;
            const auto next = UnitAt(*p + length);
            if (IsAvcUnitStart(next.data())) {
                Write(*p, length);
                *p += length + 4;
                continue;
            }
            Write(*p, length); // the run's last unit
            if (m_file.Equals(*p + length, "moov", 4)) {
                // The unit runs 4 bytes into a movie box: the search goes
                // on behind the box.
                const quint64 box = *p + length - 4;
                const quint32 size = m_file.BigEndian32(box);
                if (size == 0)
                    return false;
                *p = size >= 8 ? box + size : *p + length + 4;
                *a = *p;
                return true;
            }
            *a = *p + length;
            return true;
        }
        return false;
    }

    // Writes a unit; the first of a later run brings the parameter sets in
    // front. (Written when the search begins, as blocks that no picture
    // follows at the end of the file they make ffmpeg's decoder fail.)
    void Write(quint64 at, quint32 length)
    {
        if (m_parameterSetsDue)
            m_in.videoOut->Write(m_in.parameterSets);
        m_parameterSetsDue = false;
        m_in.videoOut->Write(kStartCode);
        m_in.videoOut->CopyFrom(m_file, at, length);
        ++m_result.unitsWritten;
    }

    // Sound from `a` up to the length field of a unit followed by a
    // plausible one; `*p` is where the next search begins.
    bool SoundStretch(quint64 a, quint64 *p)
    {
        ++m_result.runsEnded;
        quint64 q = a;
        while (q < m_end) {
            if (Stop())
                return false;
            bool moved = false;
            const Found found = Compare(
                q,
                [&] {
                    const quint32 length = LengthBefore(q);
                    // A length of 16 MiB or more would end its run at
                    // once and bring the search back here, for ever.
                    return length <= kMaxUnitLength && UnitFollows(q, length) ? Verdict::Accept : Verdict::Next;
                },
                [&] {
                    bool ended = false;
                    moved = SkipAtomOrFiller(&q, &ended);
                    if (ended)
                        q = m_end;
                    return moved;
                });
            if (found == Found::Accepted) {
                if (q >= a + 4) {
                    m_in.soundOut->CopyFrom(m_file, a, q - 4 - a);
                    m_result.soundBytes += q - 4 - a;
                }
                ++m_result.stretchesWritten;
                *p = q;
                return true;
            }
            if (found == Found::Left) { // the stretch is dropped
                *p = q;
                return q < m_end;
            }
            ++q;
            m_cursor.Reset();
        }
        return false;
    }

    // The next run's first record from `*p` on; its first unit brings the
    // parameter sets.
    bool SearchRun(quint64 *p)
    {
        m_parameterSetsDue = true;
        while (*p < m_end) {
            if (Stop())
                return false;
            bool ended = false;
            const Found found = Compare(*p, [] { return Verdict::Accept; }, [&] { return SkipAtomOrFiller(p, &ended); });
            if (found == Found::Accepted)
                return true;
            if (found == Found::Left) {
                if (ended)
                    return false;
                continue;
            }
            ++*p;
            m_cursor.Reset();
        }
        return false;
    }

    bool m_parameterSetsDue = false;
};

} // namespace

bool IsAvcUnitStart(const quint8 *b)
{
    if (b[0] == 0 && b[1] == 0 && b[2] == 0 && b[3] == 2 && b[4] == 0x09)
        return true;
    if (b[0] != 0)
        return false;
    switch (b[4]) {
    case 0x01:
    case 0x06:
    case 0x21:
    case 0x25:
    case 0x27:
    case 0x28:
    case 0x41:
    case 0x61:
    case 0x65:
    case 0x68:
        return true;
    default:
        return false;
    }
}

PcmScanResult SplitVideoAndPcm(const PcmScanInput &input)
{
    if (!input.movie || !input.videoTable || !input.videoOut || !input.soundOut)
        return {};
    return SplitScan(input).Run();
}

PcmScanResult IndexHevcPcmSamples(const PcmScanInput &input, IndexLogWriter &log)
{
    if (!input.movie || !input.videoTable)
        return {};
    return IndexingScan(input, log).Run();
}

PcmScanResult ExtractHevcPcmStreams(const PcmScanInput &input)
{
    if (!input.movie || !input.videoTable || !input.videoOut || !input.soundOut)
        return {};
    return ExtractionScan(input).Run();
}

bool AvcPayloadIsClean(WindowReader &file, quint64 at, quint64 length)
{
    constexpr quint64 kStep = WindowReader::kMaxPeekBytes;
    int zeros = 0; // zero bytes just before the piece
    for (quint64 done = 0; done < length;) {
        const int n = int(std::min(kStep, length - done));
        const quint8 *bytes = file.Peek(at + done, n);
        for (int k = 0; k < n; ++k) {
            if (zeros >= 2 && bytes[k] <= 2)
                return false;
            if (bytes[k] != 0) {
                zeros = 0;
                // Skip to the next zero byte.
                const void *z = std::memchr(bytes + k + 1, 0, size_t(n - k - 1));
                if (!z)
                    break;
                k = int(static_cast<const quint8 *>(z) - bytes) - 1;
                continue;
            }
            ++zeros;
        }
        if (n > 0 && bytes[n - 1] != 0)
            zeros = 0;
        done += quint64(n);
    }
    return true;
}
