#include "video_repair/engine/TimedVideo.h"

#include "video_repair/engine/MovieSampleTables.h"

#include "core/ByteOrder.h"
#include "video_repair/engine/BoxBuilder.h"
#include "video_repair/engine/RebuildOutput.h"

#include <QHash>
#include <QIODevice>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <numeric>
#include <vector>

namespace {

constexpr qint64 kReadBytes = qint64(1) << 20;
// A "unit" longer than this has lost the start code behind it; it is
// dropped rather than held in memory.
constexpr quint64 kMaxUnitBytes = quint64(64) << 20;

// Cuts an Annex B stream into its units, one read of 1 MiB at a time. A
// 4-byte start code's leading zero is no part of the unit before it; more
// zeros in front of a start code stay with that unit, which then ends in
// 00 and counts as cut.
class AnnexBReader
{
public:
    AnnexBReader(QIODevice &stream, const std::atomic<bool> *stop) : m_stream(stream), m_stop(stop) {}

    // Calls `unit` for every unit; false after a stop or a read error.
    // Units dropped for their length are counted in *oversized.
    template <typename F>
    bool Run(F &&unit, quint64 *oversized)
    {
        for (;;) {
            // Start codes: the 01 of 00 00 01.
            while (m_scan + 2 < m_buffer.size()) {
                const void *hit = std::memchr(m_buffer.data() + m_scan + 2, 1, m_buffer.size() - m_scan - 2);
                if (!hit)
                    break;
                const size_t one = size_t(static_cast<const quint8 *>(hit) - m_buffer.data());
                m_scan = one - 1;
                if (m_buffer[one - 1] != 0 || m_buffer[one - 2] != 0)
                    continue;
                if (m_unitStart >= 0) {
                    size_t end = one - 2;
                    if (end > size_t(m_unitStart) && m_buffer[end - 1] == 0)
                        --end;
                    Deliver(unit, size_t(m_unitStart), end, oversized);
                }
                m_unitStart = qint64(one + 1);
                m_scan = one + 1;
            }
            // Searched up to the last two bytes, which may begin a start code.
            m_scan = std::max(m_scan, m_buffer.size() >= 2 ? m_buffer.size() - 2 : 0);
            if (m_stop && m_stop->load())
                return false;
            if (m_atEnd) {
                if (m_unitStart >= 0 && size_t(m_unitStart) < m_buffer.size())
                    Deliver(unit, size_t(m_unitStart), m_buffer.size(), oversized);
                return true;
            }
            if (!Refill())
                return false;
        }
    }

private:
    template <typename F>
    void Deliver(F &unit, size_t from, size_t to, quint64 *oversized)
    {
        if (m_dropping) {
            m_dropping = false;
            ++*oversized;
            return;
        }
        if (to > from)
            unit(m_buffer.data() + from, quint32(to - from));
    }

    // Drops what was searched, keeping the unit being read, and reads on.
    bool Refill()
    {
        size_t keep = m_scan;
        if (m_unitStart >= 0 && m_buffer.size() - size_t(m_unitStart) > kMaxUnitBytes) {
            // Far too long for a unit: its bytes go, the unit is dropped
            // when it ends.
            m_dropping = true;
            m_unitStart = qint64(m_scan);
        } else if (m_unitStart >= 0) {
            keep = size_t(m_unitStart);
        }
        m_buffer.erase(m_buffer.begin(), m_buffer.begin() + qint64(keep));
        m_scan -= keep;
        if (m_unitStart >= 0)
            m_unitStart -= qint64(keep);
        const size_t old = m_buffer.size();
        m_buffer.resize(old + size_t(kReadBytes));
        const qint64 n = m_stream.read(reinterpret_cast<char *>(m_buffer.data() + old), kReadBytes);
        m_buffer.resize(old + size_t(std::max<qint64>(n, 0)));
        m_atEnd = n == 0;
        return n >= 0;
    }

    QIODevice &m_stream;
    const std::atomic<bool> *m_stop;
    std::vector<quint8> m_buffer;
    size_t m_scan = 0;
    qint64 m_unitStart = -1;
    bool m_atEnd = false;
    bool m_dropping = false;
};

struct SampleRecord
{
    quint32 size;
    qint64 order;
    bool restart;
    bool sync;
    bool shown; // false: a picture left out, which only holds its display slot
    qint64 slot = -1; // the display slot a table gave it; -1: none
};

// The slots the table gave, when each shown picture has one below `count`
// and no two share one; they are counted from the first one shown
// (`*first`, above 0 where the pictures in front of it were lost).
bool GivenSlots(const std::vector<SampleRecord> &samples, quint64 count, std::vector<quint64> *position, quint64 *first)
{
    std::vector<quint64> given;
    position->assign(samples.size(), 0);
    for (size_t i = 0; i < samples.size(); ++i) {
        if (!samples[i].shown)
            continue;
        if (samples[i].slot < 0 || quint64(samples[i].slot) >= count)
            return false;
        given.push_back(quint64(samples[i].slot));
    }
    std::sort(given.begin(), given.end());
    if (given.empty() || std::adjacent_find(given.begin(), given.end()) != given.end())
        return false;
    *first = given.front();
    for (size_t i = 0; i < samples.size(); ++i)
        if (samples[i].shown)
            (*position)[i] = quint64(samples[i].slot) - *first;
    return true;
}

QByteArray FullBox(const char *type, quint8 version, quint32 flags, const QByteArray &body, bool *fits)
{
    BoxBody b;
    b.U32((quint32(version) << 24) | (flags & 0xFFFFFF)).Add(body);
    QByteArray box;
    *fits = MakeBox(type, b.bytes, &box) && *fits;
    return box;
}

QByteArray Box(const char *type, const QByteArray &body, bool *fits)
{
    QByteArray box;
    *fits = MakeBox(type, body, &box) && *fits;
    return box;
}

QByteArray Matrix()
{
    BoxBody b;
    b.U32(0x00010000).U32(0).U32(0).U32(0).U32(0x00010000).U32(0).U32(0).U32(0).U32(0x40000000);
    return b.bytes;
}

// Pictures lost whole may leave a gap in a run's counts of at most this
// many pictures; a larger one is taken for damage to the counts.
constexpr qint64 kLongestLostRun = 600;

// Display positions: within each run of pictures whose counts start
// afresh with its first, the pictures in the order of their counts, after
// every picture of the runs before. With `keepLostSlots`, pictures lost
// whole keep their slots too in every run but the last: the run's counts
// step evenly (the smallest step between two of them), and a gap in them
// is as many slots as pictures are missing there.
std::vector<quint64> DisplayPositions(const std::vector<SampleRecord> &samples, bool keepLostSlots)
{
    std::vector<quint64> position(samples.size());
    std::vector<size_t> run;
    quint64 base = 0;
    for (size_t a = 0; a < samples.size();) {
        size_t b = a + 1;
        while (b < samples.size() && !samples[b].restart)
            ++b;
        run.resize(b - a);
        std::iota(run.begin(), run.end(), a);
        std::stable_sort(run.begin(), run.end(), [&](size_t x, size_t y) { return samples[x].order < samples[y].order; });
        const qint64 first = samples[run.front()].order, last = samples[run.back()].order;
        qint64 step = 0;
        for (size_t r = 1; r < run.size(); ++r) {
            const qint64 d = samples[run[r]].order - samples[run[r - 1]].order;
            step = d > 0 && (step == 0 || d < step) ? d : step;
        }
        // The last run keeps none: the end of a movie cut short takes the
        // pictures decoded after its last ones, not a stretch of them.
        bool even = keepLostSlots && b < samples.size() && step > 0 && (last - first) / step < qint64(run.size()) + kLongestLostRun;
        for (size_t r = 1; even && r < run.size(); ++r) {
            const qint64 d = samples[run[r]].order - samples[run[r - 1]].order;
            even = d > 0 && d % step == 0;
        }
        for (size_t r = 0; r < run.size(); ++r)
            position[run[r]] = base + (even ? quint64((samples[run[r]].order - first) / step) : r);
        base += even ? quint64((last - first) / step) + 1 : run.size();
        a = b;
    }
    return position;
}

// Runs of equal values, as "stts" and "ctts" list them: count, value.
struct RunList
{
    BoxBody entries;
    quint32 runs = 0;
    quint64 last = 0;
    quint32 count = 0;
    bool fits = true;
    void Add(quint64 value)
    {
        fits = fits && value <= std::numeric_limits<quint32>::max();
        if (count > 0 && value == last) {
            ++count;
            return;
        }
        Flush();
        last = value;
        count = 1;
    }
    void Flush()
    {
        if (count == 0)
            return;
        entries.U32(count).U32(quint32(last));
        ++runs;
        count = 0;
    }
};

// The movie box of `samples` (those shown stored from `firstOffset` on).
// Each picture, shown or left out, has a display slot of one sample
// duration: its position in display order. A shown picture's sample is
// decoded at the slot of the same rank among the shown ones' slots, moved
// back so that no picture is decoded after it is shown; a picture left
// out leaves its slot to the one shown before it.
bool BuildTimedMovie(const std::vector<SampleRecord> &records, quint64 firstOffset, VideoCodec codec,
                     const FrameTiming &timing, const QByteArray &configuration, quint32 width, quint32 height,
                     QByteArray *moov, TimedVideoResult *result, bool keepLostSlots, quint64 givenSlots, QString *why)
{
    const quint64 delta = timing.sampleDelta;
    std::vector<quint64> position;
    quint64 firstGiven = 0;
    result->slotsGiven = givenSlots > 0 && GivenSlots(records, givenSlots, &position, &firstGiven);
    if (!result->slotsGiven)
        position = DisplayPositions(records, keepLostSlots);
    result->firstSlot = result->slotsGiven ? firstGiven : 0;
    std::vector<quint64> shownAt; // display slots of the shown pictures, in decoding order
    std::vector<const SampleRecord *> samples;
    // Given slots: the pictures lost after the last one shown keep theirs.
    quint64 lastSlot = result->slotsGiven ? givenSlots - 1 - firstGiven : 0;
    for (size_t i = 0; i < records.size(); ++i) {
        lastSlot = std::max(lastSlot, position[i]);
        if (records[i].shown) {
            shownAt.push_back(position[i]);
            samples.push_back(&records[i]);
        }
    }
    const quint64 n = samples.size();
    std::vector<quint64> sorted = shownAt;
    std::sort(sorted.begin(), sorted.end());
    quint64 lead = 0;
    for (quint64 k = 0; k < n; ++k)
        lead = std::max(lead, sorted[k] > shownAt[k] ? sorted[k] - shownAt[k] : 0);
    result->leadFrames = lead;
    result->lastDecoded = n - 1;
    result->lastShown = quint64(std::find(shownAt.begin(), shownAt.end(), sorted.back()) - shownAt.begin());
    result->lastDuration = (lastSlot + 1 - sorted.back()) * delta;
    const quint64 first = sorted.front();
    const quint64 duration = (lastSlot + 1 - first) * delta; // from the first picture shown
    const quint64 leadingGap = first * delta;                 // pictures left out before it
    bool fits = n < std::numeric_limits<quint32>::max() && width <= 0xFFFF && height <= 0xFFFF;

    RunList stts, ctts;
    for (quint64 k = 0; k < n; ++k) {
        stts.Add((k + 1 < n ? sorted[k + 1] - sorted[k] : lastSlot + 1 - sorted[k]) * delta);
        ctts.Add((shownAt[k] + lead - sorted[k]) * delta);
    }
    stts.Flush();
    const bool reordered = ctts.runs > 1 || ctts.last != 0;
    ctts.Flush();
    fits = fits && stts.fits && ctts.fits;

    BoxBody stss;
    quint32 syncCount = 0;
    for (quint64 k = 0; k < n; ++k)
        if (samples[k]->sync) {
            stss.U32(quint32(k + 1));
            ++syncCount;
        }
    BoxBody stsz;
    stsz.U32(0).U32(quint32(n));
    for (const SampleRecord *s : samples)
        stsz.U32(s->size);

    BoxBody entry; // the visual sample entry
    entry.Zeros(6).U16(1).Zeros(16).U16(quint16(width)).U16(quint16(height)).U32(0x00480000).U32(0x00480000).U32(0);
    entry.U16(1).Zeros(32).U16(0x0018).U16(0xFFFF);
    entry.Add(Box(codec == VideoCodec::Avc ? "avcC" : "hvcC", configuration, &fits));
    BoxBody stsd;
    stsd.U32(1).Add(Box(codec == VideoCodec::Avc ? "avc1" : "hvc1", entry.bytes, &fits));

    BoxBody sttsBody;
    sttsBody.U32(stts.runs).Add(stts.entries.bytes);
    BoxBody stsc;
    stsc.U32(1).U32(1).U32(quint32(n)).U32(1);
    BoxBody co64;
    co64.U32(1).U64(firstOffset);
    QByteArray stbl = FullBox("stsd", 0, 0, stsd.bytes, &fits) + FullBox("stts", 0, 0, sttsBody.bytes, &fits);
    if (reordered) {
        BoxBody c;
        c.U32(ctts.runs).Add(ctts.entries.bytes);
        stbl += FullBox("ctts", 0, 0, c.bytes, &fits);
    }
    // Without a sync sample table every sample would count as one.
    if (syncCount < n) {
        BoxBody s;
        s.U32(syncCount).Add(stss.bytes);
        stbl += FullBox("stss", 0, 0, s.bytes, &fits);
    }
    stbl += FullBox("stsc", 0, 0, stsc.bytes, &fits) + FullBox("stsz", 0, 0, stsz.bytes, &fits)
            + FullBox("co64", 0, 0, co64.bytes, &fits);

    BoxBody vmhd;
    vmhd.Zeros(8);
    BoxBody url;
    BoxBody dref;
    dref.U32(1).Add(FullBox("url ", 0, 1, url.bytes, &fits)); // the samples lie in this file
    BoxBody mdhd;
    mdhd.U64(0).U64(0).U32(timing.timeScale).U64(duration).U16(0x55C4).U16(0); // language "und"
    BoxBody hdlr;
    hdlr.U32(0).Text("vide").Zeros(12).Add(QByteArray("VideoHandler", 13));
    const QByteArray minf = Box("minf",
                                FullBox("vmhd", 0, 1, vmhd.bytes, &fits) + Box("dinf", FullBox("dref", 0, 0, dref.bytes, &fits), &fits)
                                    + Box("stbl", stbl, &fits),
                                &fits);
    const QByteArray mdia = Box("mdia", FullBox("mdhd", 1, 0, mdhd.bytes, &fits) + FullBox("hdlr", 0, 0, hdlr.bytes, &fits) + minf, &fits);
    // The display starts with the first picture shown, `lead` samples into
    // the decoding timeline, after an empty stretch for the pictures left
    // out before it.
    BoxBody elst;
    elst.U32(leadingGap > 0 ? 2 : 1);
    if (leadingGap > 0)
        elst.U64(leadingGap).U64(quint64(-1)).U16(1).U16(0);
    elst.U64(duration).U64(lead * delta).U16(1).U16(0);
    BoxBody tkhd;
    tkhd.U64(0).U64(0).U32(1).U32(0).U64(leadingGap + duration).Zeros(8).U16(0).U16(0).U16(0).U16(0).Add(Matrix());
    tkhd.U32(width << 16).U32(height << 16);
    const QByteArray trak = Box("trak",
                                FullBox("tkhd", 1, 3, tkhd.bytes, &fits) + Box("edts", FullBox("elst", 1, 0, elst.bytes, &fits), &fits)
                                    + mdia,
                                &fits);
    BoxBody mvhd;
    mvhd.U64(0).U64(0).U32(timing.timeScale).U64(leadingGap + duration).U32(0x00010000).U16(0x0100).Zeros(10).Add(Matrix()).Zeros(24).U32(2);
    *moov = Box("moov", FullBox("mvhd", 1, 0, mvhd.bytes, &fits) + trak, &fits);
    if (!fits)
        *why = QStringLiteral("the video is too long for its movie box");
    return fits;
}

bool IsSlice(VideoCodec codec, quint8 header)
{
    if (codec == VideoCodec::Hevc)
        return ((header >> 1) & 0x3F) < 32;
    const quint8 type = header & 0x1F;
    return type >= 1 && type <= 5;
}

} // namespace

QByteArray LastSliceKey(VideoCodec codec, quint64 size, const SampleRead &read)
{
    constexpr qint64 kKeyBytes = 512;
    quint64 last = 0, lastSize = 0;
    for (quint64 at = 0; size - at >= 4;) {
        char field[5];
        if (!read(at, field, 4))
            break;
        const quint64 length = ReadBigEndian32(reinterpret_cast<const quint8 *>(field));
        if (length == 0 || length > size - at - 4 || !read(at + 4, field + 4, 1))
            break;
        if (IsSlice(codec, quint8(field[4]))) {
            last = at + 4;
            lastSize = length;
        }
        at += 4 + length;
    }
    if (lastSize == 0)
        return {};
    QByteArray head(int(std::min<quint64>(lastSize, kKeyBytes)), Qt::Uninitialized);
    if (!read(last, head.data(), head.size()))
        return {};
    return QByteArray::number(lastSize) + ':' + head;
}

QByteArray LastSliceKey(VideoCodec codec, const QByteArray &sample)
{
    return LastSliceKey(codec, quint64(sample.size()), [&](quint64 at, char *out, qint64 count) {
        if (at > quint64(sample.size()) || quint64(count) > quint64(sample.size()) - at)
            return false;
        std::memcpy(out, sample.constData() + at, size_t(count));
        return true;
    });
}

bool FrameTiming::Valid() const
{
    // Between 1 and 1000 frames per second.
    return timeScale != 0 && sampleDelta != 0 && sampleDelta <= timeScale && quint64(sampleDelta) * 1000 >= timeScale;
}

FrameTiming FrameTiming::FromRate(quint32 numerator, quint32 denominator)
{
    FrameTiming t{numerator, denominator};
    while (t.timeScale != 0 && t.timeScale < 10000 && t.sampleDelta < (1u << 30)) {
        t.timeScale *= 2;
        t.sampleDelta *= 2;
    }
    return t;
}

bool FrameTiming::SameRate(const FrameTiming &other) const
{
    return quint64(timeScale) * other.sampleDelta == quint64(other.timeScale) * sampleDelta;
}

QString FrameTiming::Text() const
{
    const quint32 g = std::gcd(timeScale, sampleDelta);
    return g == 0 ? QStringLiteral("0/0") : QStringLiteral("%1/%2").arg(timeScale / g).arg(sampleDelta / g);
}

QStringList TimedVideoTailOptions(const TimedVideoResult &result, const FrameTiming &timing)
{
    if (result.lastDuration <= timing.sampleDelta)
        return {};
    // Both samples: the muxer ends the track with the last one decoded and
    // the display with the last one shown.
    return {QStringLiteral("-bsf:v"), QStringLiteral("setts=pts=PTS:dts=DTS:duration=if(eq(N\\,%1)+eq(N\\,%2)\\,%3\\,DURATION)")
                                          .arg(result.lastShown)
                                          .arg(result.lastDecoded)
                                          .arg(result.lastDuration)};
}

bool WriteTimedVideo(QIODevice &stream, VideoCodec codec, const FrameTiming &timing, RebuildOutput &out,
                     const std::atomic<bool> *stop, TimedVideoResult *result, QString *why, bool keepLostSlots,
                     const PictureSlots &given)
{
    *result = TimedVideoResult();
    if (!timing.Valid()) {
        *why = QStringLiteral("the frame rate %1 cannot be used").arg(timing.Text());
        out.Discard();
        return false;
    }
    // File type, then the media data box with a 64-bit size set at the end.
    BoxBody ftyp;
    ftyp.Text("isom").U32(0x200).Text("isom").Text("iso2").Text(codec == VideoCodec::Avc ? "avc1" : "hvc1").Text("mp41");
    QByteArray head;
    MakeBox("ftyp", ftyp.bytes, &head);
    const quint64 mdatAt = quint64(head.size());
    BoxBody mdat;
    mdat.U32(1).Text("mdat").U64(0);
    out.Write(head + mdat.bytes);
    const quint64 firstOffset = out.Position();

    std::vector<SampleRecord> samples;
    quint64 shown = 0;
    bool tooLarge = false;
    PictureAssembler assembler(codec, [&](const AssembledPicture &p) {
        if (quint64(p.sample.size()) > std::numeric_limits<quint32>::max()) {
            tooLarge = true;
            return;
        }
        out.Write(p.sample);
        samples.push_back({quint32(p.sample.size()), p.order, p.restart, p.sync, p.shown, given.slotOf && p.shown ? given.slotOf(p.sample) : -1});
        shown += p.shown ? 1 : 0;
    });
    AnnexBReader reader(stream, stop);
    quint64 oversized = 0;
    const bool read = reader.Run([&](const quint8 *unit, quint32 size) { assembler.Add(unit, size); }, &oversized);
    assembler.Finish();
    result->counts = assembler.Counts();
    result->counts.unitsDropped += oversized;
    result->samples = shown;
    if (!read) {
        result->stopped = stop && stop->load();
        *why = result->stopped ? QStringLiteral("stopped") : QStringLiteral("the video stream cannot be read");
        out.Discard();
        return false;
    }
    const QByteArray configuration = assembler.DecoderConfiguration();
    if (shown == 0 || configuration.isEmpty()) {
        *why = QStringLiteral("no picture of the video stream can be decoded");
        out.Discard();
        return false;
    }
    QByteArray moov;
    if (tooLarge
        || !BuildTimedMovie(samples, firstOffset, codec, timing, configuration, assembler.Width(), assembler.Height(),
                            &moov, result, keepLostSlots, given.slotOf ? given.count : 0, why)) {
        if (tooLarge)
            *why = QStringLiteral("a picture of the video stream is too large");
        out.Discard();
        return false;
    }
    char size[8];
    WriteBigEndian64(size, out.Position() - mdatAt);
    out.Patch(mdatAt + 8, size, 8);
    out.Write(moov);
    if (!out.Close()) {
        *why = QStringLiteral("the timed video cannot be written: ") + out.Error();
        out.Discard();
        return false;
    }
    return true;
}

bool SlotsFromTable(const TableTrack &video, VideoCodec codec, const SampleRead &read, const std::atomic<bool> *stop,
                    PictureSlots *given, std::vector<double> *slotSeconds)
{
    *given = PictureSlots();
    slotSeconds->clear();
    if (video.samples.empty() || video.timeScale == 0)
        return false;
    // Each picture's display slot: the rank of its sample's display time.
    std::vector<size_t> order(video.samples.size());
    std::iota(order.begin(), order.end(), size_t(0));
    auto shownAt = [&](size_t i) { return qint64(video.samples[i].decodeTime) + video.samples[i].compositionOffset; };
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return shownAt(a) < shownAt(b); });
    auto slotOfKey = std::make_shared<QHash<QByteArray, qint64>>();
    for (size_t r = 0; r < order.size(); ++r) {
        if (stop && stop->load())
            return false;
        const TableSample &s = video.samples[order[r]];
        const QByteArray key = LastSliceKey(codec, s.size, [&](quint64 at, char *out, qint64 count) { return read(s.offset + at, out, count); });
        if (key.isEmpty())
            continue;
        // A key two pictures share places neither.
        slotOfKey->insert(key, slotOfKey->contains(key) ? -1 : qint64(r));
    }
    for (size_t r = 0; r < order.size(); ++r)
        slotSeconds->push_back(double(shownAt(order[r]) - shownAt(order[0])) / video.timeScale);
    given->count = video.samples.size();
    given->slotOf = [slotOfKey, codec](const QByteArray &sample) {
        const QByteArray key = LastSliceKey(codec, sample);
        return key.isEmpty() ? qint64(-1) : slotOfKey->value(key, -1);
    };
    return true;
}
