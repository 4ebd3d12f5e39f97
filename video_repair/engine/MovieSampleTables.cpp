#include "video_repair/engine/MovieSampleTables.h"

#include "video_repair/engine/BoxScan.h"

#include <QString>

#include <atomic>

#include <cstring>
#include <limits>

namespace {

const FourCcSet kSkippedTopBoxes = {"ftyp", "free", "meta", "wide", "uuid", "frea", "skip", "beam", "pnot"};

// No track of a movie a camera writes holds this many samples; a count
// above it is taken for damage.
constexpr quint64 kMostSamples = quint64(1) << 24;

quint32 U32(const QByteArray &b, qint64 at)
{
    const auto *p = reinterpret_cast<const quint8 *>(b.constData()) + at;
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3];
}

quint64 U64(const QByteArray &b, qint64 at)
{
    return quint64(U32(b, at)) << 32 | U32(b, at + 4);
}

// A box inside [begin, end) of `b`: its body [body, end).
struct Box
{
    qint64 body = 0;
    qint64 end = 0;
    bool found = false;
};

// The first child of type `type` among the boxes of [begin, end); the
// walk ends at a child whose size does not fit.
Box Child(const QByteArray &b, qint64 begin, qint64 end, const char *type, int nth = 0)
{
    for (qint64 at = begin; end - at >= 8;) {
        quint64 size = U32(b, at);
        qint64 header = 8;
        if (size == 1) {
            if (end - at < 16)
                break;
            size = U64(b, at + 8);
            header = 16;
        } else if (size == 0) {
            size = quint64(end - at);
        }
        if (size < quint64(header) || size > quint64(end - at))
            break;
        if (std::memcmp(b.constData() + at + 4, type, 4) == 0 && nth-- == 0)
            return {at + header, at + qint64(size), true};
        at += qint64(size);
    }
    return {};
}

// A full box's entry count and where its entries start, when `width`
// bytes per entry (after `skip` bytes of fields in front of the count) fit.
bool Entries(const QByteArray &b, const Box &box, qint64 skip, qint64 width, quint32 *count, qint64 *first)
{
    if (!box.found || box.end - box.body < 8 + skip)
        return false;
    *count = U32(b, box.body + 4 + skip);
    *first = box.body + 8 + skip;
    return width == 0 || quint64(*count) <= quint64(box.end - *first) / quint64(width);
}

bool ReadTrack(const QByteArray &b, const Box &trak, quint64 fileSize, TableTrack *track)
{
    const Box mdia = Child(b, trak.body, trak.end, "mdia");
    if (!mdia.found)
        return false;
    const Box hdlr = Child(b, mdia.body, mdia.end, "hdlr");
    const Box mdhd = Child(b, mdia.body, mdia.end, "mdhd");
    if (!hdlr.found || hdlr.end - hdlr.body < 12 || !mdhd.found || mdhd.end - mdhd.body < 4)
        return false;
    track->handler = b.mid(int(hdlr.body + 8), 4);
    const bool v1 = b.at(int(mdhd.body)) == 1;
    if (mdhd.end - mdhd.body < (v1 ? 24 : 16))
        return false;
    track->timeScale = U32(b, mdhd.body + (v1 ? 20 : 12));
    const Box minf = Child(b, mdia.body, mdia.end, "minf");
    const Box stbl = minf.found ? Child(b, minf.body, minf.end, "stbl") : Box();
    if (!stbl.found)
        return false;

    // Sizes.
    quint32 sampleCount = 0, fixedSize = 0;
    qint64 sizes = 0;
    const Box stsz = Child(b, stbl.body, stbl.end, "stsz");
    if (!stsz.found || stsz.end - stsz.body < 12)
        return false;
    fixedSize = U32(b, stsz.body + 4);
    sampleCount = U32(b, stsz.body + 8);
    sizes = stsz.body + 12;
    if (sampleCount > kMostSamples || (fixedSize == 0 && quint64(sampleCount) > quint64(stsz.end - sizes) / 4))
        return false;

    // Chunk offsets.
    quint32 chunkCount = 0;
    qint64 chunks = 0;
    Box stco = Child(b, stbl.body, stbl.end, "stco");
    const bool wide = !stco.found;
    if (wide)
        stco = Child(b, stbl.body, stbl.end, "co64");
    if (!Entries(b, stco, 0, wide ? 8 : 4, &chunkCount, &chunks))
        return false;

    // Samples per chunk, then every sample's place.
    quint32 runCount = 0;
    qint64 runs = 0;
    if (!Entries(b, Child(b, stbl.body, stbl.end, "stsc"), 0, 12, &runCount, &runs))
        return false;
    track->samples.reserve(sampleCount);
    quint32 s = 0;
    for (quint32 r = 0; r < runCount && s < sampleCount; ++r) {
        const quint32 firstChunk = U32(b, runs + 12 * r);
        const quint32 perChunk = U32(b, runs + 12 * r + 4);
        const quint32 nextFirst = r + 1 < runCount ? U32(b, runs + 12 * (r + 1)) : chunkCount + 1;
        if (firstChunk == 0 || nextFirst < firstChunk || nextFirst > chunkCount + 1 || perChunk == 0)
            return false;
        for (quint32 c = firstChunk; c < nextFirst && s < sampleCount; ++c) {
            quint64 at = wide ? U64(b, chunks + 8 * (c - 1)) : U32(b, chunks + 4 * (c - 1));
            for (quint32 k = 0; k < perChunk && s < sampleCount; ++k, ++s) {
                const quint32 size = fixedSize != 0 ? fixedSize : U32(b, sizes + 4 * qint64(s));
                if (at > fileSize || size > fileSize - at)
                    return false;
                TableSample sample;
                sample.offset = at;
                sample.size = size;
                track->samples.push_back(sample);
                at += size;
            }
        }
    }
    if (s != sampleCount)
        return false;

    // Decoding times.
    quint32 timeRuns = 0;
    qint64 times = 0;
    if (!Entries(b, Child(b, stbl.body, stbl.end, "stts"), 0, 8, &timeRuns, &times))
        return false;
    quint64 t = 0;
    s = 0;
    for (quint32 r = 0; r < timeRuns && s < sampleCount; ++r) {
        const quint32 count = U32(b, times + 8 * r), delta = U32(b, times + 8 * r + 4);
        for (quint32 k = 0; k < count && s < sampleCount; ++k, ++s) {
            track->samples[s].decodeTime = t;
            t += delta;
        }
    }
    if (s != sampleCount)
        return false;

    // Composition offsets, when there are any (version 1 makes them signed).
    const Box cttsBox = Child(b, stbl.body, stbl.end, "ctts");
    quint32 offsetRuns = 0;
    qint64 offsets = 0;
    if (cttsBox.found) {
        if (!Entries(b, cttsBox, 0, 8, &offsetRuns, &offsets))
            return false;
        const bool signedOffsets = b.at(int(cttsBox.body)) == 1;
        s = 0;
        for (quint32 r = 0; r < offsetRuns && s < sampleCount; ++r) {
            const quint32 count = U32(b, offsets + 8 * r), value = U32(b, offsets + 8 * r + 4);
            for (quint32 k = 0; k < count && s < sampleCount; ++k, ++s)
                track->samples[s].compositionOffset = signedOffsets ? qint64(qint32(value)) : qint64(value);
        }
        if (s != sampleCount)
            return false;
    }
    return true;
}

} // namespace

const TableTrack *MovieSampleTables::Find(const char *handler) const
{
    for (const TableTrack &t : tracks)
        if (t.handler == QByteArray(handler, 4))
            return &t;
    return nullptr;
}

namespace {

// The tracks of the movie box whose type lies at `moovType`; an empty
// `tables` with `why` when it does not fit or gives no whole track.
bool ReadMovieBoxAt(WindowReader &movie, quint64 moovType, quint64 limitBytes, MovieSampleTables *tables, QString *why)
{
    tables->tracks.clear();
    const quint64 start = moovType - 4;
    const quint64 size = movie.BigEndian32(start);
    if (size < 8 || size > movie.Size() - start || size > limitBytes
        || size > quint64(std::numeric_limits<int>::max())) {
        *why = QStringLiteral("its movie box does not fit the file");
        return false;
    }
    QByteArray b(int(size), Qt::Uninitialized);
    if (movie.ReadFar(start, b.data(), qint64(size)) != qint64(size) || movie.Failed()) {
        *why = QStringLiteral("its movie box cannot be read");
        return false;
    }
    for (int n = 0;; ++n) {
        const Box trak = Child(b, 8, b.size(), "trak", n);
        if (!trak.found)
            break;
        TableTrack track;
        if (ReadTrack(b, trak, movie.Size(), &track))
            tables->tracks.push_back(std::move(track));
    }
    if (tables->tracks.empty()) {
        *why = QStringLiteral("no track of its movie box has whole sample tables");
        return false;
    }
    return true;
}

// A damaged head leaves no walk to a movie box behind the media data:
// the "moov" types of the file are tried from the last one back (a movie
// box written at the end is the last), at most this many of them. Four
// bytes of media data that read "moov" by chance give no whole track.
constexpr int kMostMovieBoxCandidates = 64;

} // namespace

bool ReadMovieSampleTables(WindowReader &movie, MovieSampleTables *tables, QString *why, quint64 limitBytes,
                           const std::atomic<bool> *stop)
{
    tables->tracks.clear();
    qint64 moovType = -1;
    WalkTopLevelBoxes(movie, 4, kSkippedTopBoxes, [&](quint64 at) { moovType = qint64(at); return -1; }, stop);
    if (moovType >= 4)
        return ReadMovieBoxAt(movie, quint64(moovType), limitBytes, tables, why);

    static const FourCcSet kMovieBox = {"moov"};
    std::vector<quint64> found;
    for (qint64 at = NextOfTypes(movie, 4, movie.Size(), kMovieBox, stop); at >= 4;
         at = NextOfTypes(movie, quint64(at) + 4, movie.Size(), kMovieBox, stop)) {
        found.push_back(quint64(at));
        if (found.size() > size_t(kMostMovieBoxCandidates))
            found.erase(found.begin());
    }
    if (movie.Failed() || (stop && stop->load())) {
        *why = QStringLiteral("the search for its movie box did not end");
        return false;
    }
    for (auto at = found.rbegin(); at != found.rend(); ++at)
        if (ReadMovieBoxAt(movie, *at, limitBytes, tables, why))
            return true;
    *why = QStringLiteral("its movie box is not reached by its boxes nor found behind a damaged head");
    return false;
}
