#include "video_repair/engine/TwosIndex.h"

#include "video_repair/engine/IndexScan.h"
#include "video_repair/engine/WindowReader.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr quint64 kFirstChunkSearch = 90000;
constexpr quint32 kUnknownMetadataSkip = 1024;
constexpr quint64 kSmallestChunk = 100;

// An access-unit delimiter: a 2-byte unit of type 9 behind its length.
bool IsDelimiter(const quint8 *w)
{
    return w[0] == 0 && w[1] == 0 && w[2] == 0 && w[3] == 2 && w[4] == 0x09;
}

// A unit of an access unit: its length's first byte 0 and a header byte
// of the kinds cameras write (a parameter set 0x67 is not one of them).
bool IsUnit(const quint8 *w)
{
    if (w[0] != 0)
        return false;
    switch (w[4]) {
    case 0x06:
    case 0x21:
    case 0x25:
    case 0x27:
    case 0x28:
    case 0x41:
    case 0x65:
    case 0x68:
        return true;
    case 0x01:
        return w[1] <= 1;
    default:
        return false;
    }
}

// The unit right behind a delimiter that makes it the first one taken.
bool IsFirstUnit(const quint8 *w)
{
    return w[0] == 0 && (w[4] == 0x01 || IsUnit(w));
}

// A sample of the metadata track.
bool IsMetadataMarker(const quint8 *w)
{
    static const quint8 kad[8] = {0x00, 0x00, 0x00, 0xB8, 0x6B, 0x6B, 0x61, 0x64};
    const bool head = w[0] == 0x00 && (w[1] == 0x1C || w[1] == 0x08 || w[1] == 0x60) && w[2] == 0x01 && w[3] == 0x00;
    return head || std::memcmp(w, kad, 8) == 0;
}

// The next delimiter at or after `from`; the end of the file when none.
quint64 NextDelimiter(WindowReader &video, quint64 from, const std::atomic<bool> *stop)
{
    const quint64 size = video.Size();
    for (quint64 p = from; p < size; ++p) {
        const qint64 found = video.FindFourBytes(p, size, "\0\0\0\2", "\0\0\0\2", stop);
        if (found < 0)
            break;
        p = quint64(found);
        if (IsDelimiter(video.Peek(p, 8)))
            return p;
    }
    return size;
}

} // namespace

PcmMovieFacts WalkPcmMovie(WindowReader &movie, bool reference, const std::atomic<bool> *stop)
{
    enum class Section { None, Waiting, Video, Sound, Metadata, Other };
    PcmMovieFacts facts;
    const quint64 size = movie.Size();
    const auto stopped = [stop] { return stop && *stop; };
    // The top-level boxes, the cursor on each one's type.
    for (quint64 t = 4; t + 4 <= size && !stopped();) {
        quint8 w[12];
        std::memcpy(w, movie.Peek(t, 12), sizeof w);
        const quint64 boxSize = SizeBeforeType(movie, t);
        quint64 length = boxSize;
        if (TypeIs(w, "mdat") && boxSize == 1)
            length = ReadBigEndian64(w + 4);
        const bool skipped = TypeIs(w, "ftyp") || TypeIs(w, "free") || TypeIs(w, "meta") || TypeIs(w, "wide") || TypeIs(w, "uuid")
            || TypeIs(w, "frea") || TypeIs(w, "skip") || TypeIs(w, "beam") || TypeIs(w, "mdat");
        if (boxSize == 0 || length < 8 || (!skipped && !TypeIs(w, "moov")))
            break;
        if (TypeIs(w, "moov")) {
            // The tracks, position by position within the movie box: the
            // first media header after "trak" says what the track holds.
            const quint64 end = std::min(size, t - 4 + length);
            Section section = Section::None;
            for (quint64 p = t + 4; p + 4 <= end && !stopped(); ++p) {
                const quint8 *b = movie.Peek(p, 12);
                if (TypeIs(b, "trak")) {
                    section = Section::Waiting;
                } else if (section == Section::Waiting) {
                    if (TypeIs(b, "vmhd")) {
                        section = Section::Video;
                    } else if (TypeIs(b, "smhd")) {
                        section = Section::Sound;
                        facts.hasSound = true;
                    } else if (TypeIs(b, "nmhd")) {
                        section = Section::Metadata;
                    } else if (reference && TypeIs(b, "gmhd")) {
                        section = Section::Other;
                    }
                } else if (section == Section::Metadata && TypeIs(b, "stsz")) {
                    facts.metadataSampleSize = ReadBigEndian32(b + 8);
                }
            }
        }
        if (length > size - (t - 4))
            break;
        t += length;
    }
    return facts;
}

bool IndexAvcWithPcm(WindowReader &video, quint32 metadataSampleSize, const IndexScanSink &sink)
{
    const quint64 size = video.Size();
    const quint64 metadataSkip = metadataSampleSize != 0 ? metadataSampleSize : kUnknownMetadataSkip;

    // The first delimiter whose first unit is one of an access unit's.
    quint64 p = NextDelimiter(video, 4, sink.stop);
    while (p < size && !IsFirstUnit(video.Peek(p + 6, 8)))
        p = NextDelimiter(video, p + 1, sink.stop);
    if (p >= size)
        return true;
    IndexScanProgress progress(sink, size);

    quint64 unitStart = 0;
    quint64 unitSize = 0;
    bool unitWritten = false;
    quint64 chunkSize = 0; // 0 until the first chunk has been measured
    const auto closeUnit = [&] {
        if (unitSize == 0)
            return true;
        const quint64 bytes = unitSize;
        unitSize = 0;
        unitWritten = true;
        return sink.record(SampleKind::Video, unitStart, bytes);
    };

    while (p < size && !sink.Stopped()) {
        progress.At(p);
        quint8 w[8];
        std::memcpy(w, video.Peek(p, 8), sizeof w);
        if (IsSteppedOverBoxType(w)) {
            p += BoxStep(video, p, 12);
            continue;
        }
        if (IsMetadataMarker(w)) {
            p += metadataSkip;
            continue;
        }
        if (IsDelimiter(w)) {
            // An access unit: the delimiter and the units behind it, up to
            // the next delimiter (where the next one opens) or to bytes
            // that are no unit. One still open is recorded first.
            if (!closeUnit())
                return false;
            unitStart = p;
            unitSize = 6;
            p += 6;
            while (p < size && !sink.Stopped()) {
                const quint8 *u = video.Peek(p, 8);
                if (!IsUnit(u))
                    break;
                const quint64 length = ReadBigEndian32(u);
                const quint64 step = length == 0 || 4 + length > size - p ? size - p : 4 + length;
                unitSize += step;
                p += step;
            }
            continue;
        }
        // Before the first access unit is complete nothing here can be
        // sound: on to the next delimiter.
        if (!unitWritten && unitSize == 0) {
            p = NextDelimiter(video, p + 1, sink.stop);
            continue;
        }
        if (!closeUnit())
            return false;
        if (sink.Stopped())
            break;
        // A movie box right behind the last access unit is no sound: it is
        // stepped over whole.
        const quint32 boxSize = video.BigEndian32(p);
        if (TypeIs(w + 4, "moov") && boxSize >= 8) {
            p += boxSize;
            continue;
        }

        // A chunk of sound, up to the next metadata sample, delimiter or
        // movie box; only the first one is measured.
        const quint64 runStart = p;
        quint64 runLength = chunkSize != 0 ? chunkSize : kFirstChunkSearch;
        p = runLength > size - p ? size : p + runLength;
        enum { Marker, Delimiter, MovieBox, End } ending = End;
        while (p < size && !sink.Stopped()) {
            const quint8 *c = video.Peek(p, 8);
            if (IsMetadataMarker(c)) {
                ending = Marker;
                break;
            }
            if (IsDelimiter(c)) {
                ending = Delimiter;
                break;
            }
            if (TypeIs(c, "moov")) {
                ending = MovieBox;
                break;
            }
            if (chunkSize == 0)
                ++runLength;
            ++p;
        }
        if (sink.Stopped())
            break;
        chunkSize = runLength;
        quint64 bytes = ending == MovieBox ? runLength - 4 : runLength;
        // Never past the end of the file.
        bytes = std::min(bytes, size - runStart);
        if (bytes > kSmallestChunk && !sink.record(SampleKind::Audio, runStart, bytes))
            return false;
        // A movie box is stepped over whole: the scan goes on where it ends.
        if (ending == MovieBox)
            p = p - 4 + std::max<quint64>(SizeBeforeType(video, p), 5);
        // After a metadata sample the main loop steps over it; after a
        // delimiter it opens the next access unit there.
    }
    return true;
}
