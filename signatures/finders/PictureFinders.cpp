#include "signatures/finders/PictureFinders.h"

#include "model/FoundEntry.h"
#include "signatures/engine/RawFileSys.h"
#include "signatures/finders/FinderOutputs.h"
#include "signatures/finders/TiffRules.h"
#include "signatures/finders/WindowValues.h"

#include <QByteArray>

#include <cstring>

namespace {

// --- JPEG -----------------------------------------------------------------------------------

// How far the end-of-image search runs from a start of scan.
constexpr quint64 kJpegSearchBytes = 31457280;
// The entropy-coded data is searched in windows of this size.
constexpr quint64 kJpegSearchWindow = 1048576;

// A value's length by its TIFF type; an undefined type keeps the previous
// entry's length.
quint64 TiffValueBytes(quint16 type, quint32 count, quint64 previous)
{
    const quint32 bytes = TiffTypeBytes(type);
    return bytes != 0 ? quint64(bytes) * count : previous;
}

struct JpegWalk
{
    const SizeFinderCall &call;
    JpegMakerTest makerTest;
    SourceWindow window;
    PictureExtents extents;
    bool accepted = false;
    quint32 width = 0, height = 0;
    // IFD0's texts: camera texts one after the other, zero bytes where a
    // value was not taken; the last date.
    char cameraText[256] = {};
    char dateText[128] = {};
    bool dateFound = false;

    JpegWalk(const SizeFinderCall &c, JpegMakerTest test)
        : call(c), makerTest(test), window(c, 2 * quint64(c.engine.SectorBytes()))
    {
    }

    bool Reject()
    {
        call.entry->size = 0;
        if (call.entry->extent)
            call.entry->extent->values[1] = 0;
        return false;
    }

    // The APP1 segment whose length field is at `lengthAt`: embedded pictures,
    // then IFD0's camera texts and date. `end` receives the segment's end.
    enum class Exif { Refused, Unread, Read };
    Exif ReadExif(quint64 lengthAt, quint64 *end);
    // From `p` on, marker by marker; the file's size.
    quint64 WalkMarkers(quint64 p);
    // The entropy-coded data from `from` on: true with the size at the end
    // of image, else false with the offset the marker walk goes on at.
    bool SearchEndOfImage(quint64 from, quint64 *at);
    void SearchApp13(quint64 p, quint32 length, bool *failed);
    bool Finish(quint64 size);
};

JpegWalk::Exif JpegWalk::ReadExif(quint64 f, quint64 *end)
{
    const quint64 a = f + Be16At(window, f);
    *end = a;
    SourceWindow segment(call, a + 1);
    if (!segment.LoadAt(0))
        return Exif::Unread;
    accepted = true;
    const quint64 got = segment.End();
    const quint8 *bytes = segment.At(0);

    // Embedded pictures: the first one that ends (normally the thumbnail),
    // then a second one.
    bool second = false;
    for (quint64 j = f + 2; j <= a + 1 && j + 3 < got; ++j) {
        if (bytes[j] != 0xFF)
            continue;
        const bool start = bytes[j + 1] == 0xD8 && bytes[j + 2] == 0xFF;
        const bool finish = bytes[j + 1] == 0xD9;
        quint32 *x = extents.values;
        if (!second) {
            if (start) {
                x[0] = quint32(j);
            } else if (finish && x[0] != 0) {
                x[1] = quint32(j - x[0] + 2);
                second = true;
            }
        } else if (start) {
            x[2] = quint32(j);
        } else if (finish && x[2] != 0) {
            x[3] = quint32(j - x[2] + 2);
        }
    }

    // IFD0 behind the "Exif" name: its values' texts.
    const quint64 t = f + 8;
    static const char kBigEndianHeader[8] = {'M', 'M', 0, 0x2A, 0, 0, 0, 8};
    const bool big = t + 8 <= got && std::memcmp(bytes + t, kBigEndianHeader, 8) == 0;
    auto u16 = [&](quint64 at) { return big ? ReadBigEndian16(bytes + at) : ReadLittleEndian16(bytes + at); };
    auto u32 = [&](quint64 at) { return big ? ReadBigEndian32(bytes + at) : ReadLittleEndian32(bytes + at); };
    const quint32 count = f + 18 <= got ? u16(f + 16) : 0;
    quint64 collected = 0; // K
    quint64 length = 0;    // G, kept for entries of unknown types
    bool cameraSeen = false;
    for (quint32 k = 0; k < count && !FinderStopped(); ++k) {
        const quint64 entry = f + 18 + 12 * quint64(k);
        if (entry + 12 > got)
            break;
        length = TiffValueBytes(u16(entry + 2), u32(entry + 4), length);
        const quint64 v = u32(entry + 8);
        if (v <= t || v >= got)
            continue;
        if (t + v + length >= got || collected + length > 255)
            break;
        if (length > 4) {
            QByteArray value(reinterpret_cast<const char *>(bytes + t + v), int(length));
            const int colons = value.count(':');
            const int zeros = value.count('\0');
            value.replace(':', '-');
            if (zeros <= 1 && colons < 4) {
                value.replace('\0', ' ');
                std::memcpy(cameraText + collected, value.constData(), size_t(length));
                cameraSeen = true;
            } else if (zeros <= 1) {
                dateFound = true;
                if (length < 128) {
                    std::memset(dateText, 0, sizeof dateText);
                    std::memcpy(dateText, value.constData(), size_t(length));
                }
            }
        }
        collected += length;
    }

    const bool casio = cameraSeen && std::strncmp(cameraText, "CASIO", 5) == 0;
    if (makerTest == JpegMakerTest::RefuseCasio ? casio : (cameraSeen && !casio))
        return Exif::Refused;
    return Exif::Read;
}

void JpegWalk::SearchApp13(quint64 p, quint32 length, bool *failed)
{
    SourceWindow segment(call, p % call.engine.SectorBytes() + 4 + quint64(length));
    if (!segment.LoadAt(p)) {
        *failed = true;
        return;
    }
    quint32 *x = extents.values;
    for (quint64 j = p + 2; j < p + 4 + quint64(length) && segment.Holds(j, 2); ++j) {
        const quint8 *b = segment.At(j);
        if (b[0] != 0xFF)
            continue;
        if (b[1] == 0xD8 && segment.Holds(j, 3) && b[2] == 0xFF) {
            x[2] = quint32(j);
        } else if (b[1] == 0xD9) {
            if (x[2] != 0)
                x[3] = quint32(j - x[2] + 2);
            return;
        }
    }
}

bool JpegWalk::SearchEndOfImage(quint64 from, quint64 *at)
{
    const quint64 limit = from + kJpegSearchBytes;
    SourceWindow data(call, kJpegSearchWindow, SourceWindow::Fill::InSteps);
    quint64 p = from;
    while (p < limit) {
        if (FinderStopped()) {
            *at = p;
            return true;
        }
        if (!data.LoadAt(p)) {
            *at = p;
            return false;
        }
        // The marker's two bytes, the first one before the limit; searched
        // as far as the window is read, which reads on while none is found.
        for (quint64 q0 = p;;) {
            const quint64 end = qMin(data.InMemory(), limit + 1);
            if (end <= q0)
                break;
            const quint8 *base = data.At(q0);
            const quint64 span = end - q0;
            for (const quint8 *hit = static_cast<const quint8 *>(std::memchr(base, 0xFF, size_t(span))); hit;
                 hit = static_cast<const quint8 *>(std::memchr(hit + 1, 0xFF, size_t(base + span - hit - 1)))) {
                const quint64 q = q0 + quint64(hit - base);
                if (q + 1 >= end || q >= limit)
                    break;
                if (hit[1] == 0xD9) {
                    *at = q + 2;
                    return true;
                }
            }
            if (end > limit || !data.ReadMore())
                break;
            // A marker whose first byte ends what was searched.
            q0 = end - 1;
        }
        if (data.InMemory() > limit)
            break;
        if (data.End() < data.LoadLimit()) {
            // The source ends here: nothing more to search.
            *at = data.End();
            return false;
        }
        // The next window starts on the last byte, so that a marker across
        // the boundary is seen.
        p = data.End() - 1;
    }
    *at = limit;
    return false;
}

quint64 JpegWalk::WalkMarkers(quint64 p)
{
    while (true) {
        if (FinderStopped())
            return p;
        if (!window.Holds(p, 9) && !window.LoadAt(p))
            return p;
        if (ByteAt(window, p) != 0xFF)
            return p + 1;
        const quint8 marker = ByteAt(window, p + 1);
        // Every marker from C0 on carries a length, except the restart
        // markers, start and end of image (D0 to D9) and the fill byte.
        if (marker < 0xC0 || (marker >= 0xD0 && marker <= 0xD9) || marker == 0xFF)
            return p + 1;
        const quint32 length = Be16At(window, p + 2);
        if (marker == 0xDA) {
            quint64 at = 0;
            if (SearchEndOfImage(p + 2, &at))
                return at;
            p = at;
            continue;
        }
        if (marker == 0xC0 || marker == 0xC2 || marker == 0xC3) {
            height = Be16At(window, p + 5);
            width = Be16At(window, p + 7);
        } else if (marker == 0xED) {
            bool failed = false;
            SearchApp13(p, length, &failed);
            if (failed)
                return p + 2 + length;
        }
        p += 2 + quint64(length);
    }
}

bool JpegWalk::Finish(quint64 size)
{
    FoundEntry &e = *call.entry;
    quint32 *x = extents.values;
    if (x[1] == 0)
        x[1] = quint32(size);
    if (call.skipFlag)
        *call.skipFlag = 1;
    if (dateFound)
        SetContentTime(e, ContentTimeOfDateText(dateText, sizeof dateText));
    QString &detail = call.engine.RawFileDetailText;
    detail.append(QString::fromUtf8(cameraText, int(qstrnlen(cameraText, sizeof cameraText))));
    AppendDimensionText(detail, width, height);
    FinishDetailText(detail, call.startSector);
    if (size == 0 && (x[1] != 0 || x[3] != 0))
        size = extents.LongerPictureEnd();
    e.size = size;
    extents.StoreIn(e);
    return true;
}

} // namespace

bool SizeJpegFile(const SizeFinderCall &call, JpegMakerTest makerTest)
{
    JpegWalk walk(call, makerTest);
    SourceWindow &w = walk.window;
    if (!w.LoadAt(0) || !BytesAt(w, 0, "\xFF\xD8\xFF", 3))
        return walk.Reject();
    quint64 exifLengthAt = 0;
    quint64 p = 0;
    switch (ByteAt(w, 3)) {
    case 0xE0: case 0xE2: case 0xEC: case 0xED: case 0xEE: case 0xFE:
        // A first segment of its own; an EXIF segment may follow it.
        walk.accepted = true;
        p = quint64(Be16At(w, 4)) + 4;
        if (w.Holds(p, 5) && BytesAt(w, p, "\xFF\xE1", 2))
            exifLengthAt = p + 2;
        else if (w.Holds(p, 5) && BytesAt(w, p, "\xFF\xD8\xFF\xE1", 4))
            exifLengthAt = p + 4;
        break;
    case 0xE1:
        exifLengthAt = 4;
        break;
    default:
        return walk.Reject();
    }
    if (exifLengthAt != 0) {
        quint64 end = 0;
        switch (walk.ReadExif(exifLengthAt, &end)) {
        case JpegWalk::Exif::Refused:
            return walk.Reject();
        case JpegWalk::Exif::Unread:
            // The segment could not be read: a file taken already ends with it.
            return walk.accepted ? walk.Finish(end) : walk.Reject();
        case JpegWalk::Exif::Read:
            break;
        }
        p = end;
    }
    return walk.Finish(walk.WalkMarkers(p));
}

namespace {

// --- PNG and MNG ----------------------------------------------------------------------------

// The first image-data chunk must start within this many bytes.
constexpr quint64 kPngFirstDataLimit = 10485760;
constexpr quint64 kPngLargest = 524288000;

bool IsChunkType(const SourceWindow &w, quint64 at)
{
    if (!w.Holds(at, 4))
        return false;
    for (int i = 0; i < 4; ++i) {
        const quint8 c = w.At(at)[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
            return false;
    }
    return true;
}

// From the chunk whose length field is at `at`, chunk by chunk to the end
// of the `last` chunk; 0 when the chain breaks first.
quint64 WalkChunksTo(SourceWindow &w, quint64 at, const char *last)
{
    while (at <= kPngLargest && !FinderStopped()) {
        if (!EnsureAt(w, at, 8) || !IsChunkType(w, at + 4))
            return 0;
        const quint64 end = at + 12 + Be32At(w, at);
        if (BytesAt(w, at + 4, last, 4))
            return end;
        at = end;
    }
    return 0;
}

QString TextOfChunk(const SourceWindow &w, quint64 at, qint64 length)
{
    if (length <= 0 || !w.Holds(at, quint64(length)))
        return QString();
    const char *text = reinterpret_cast<const char *>(w.At(at));
    return QString::fromUtf8(text, int(qstrnlen(text, size_t(length))));
}

bool SizePngStream(const SizeFinderCall &call, bool mng)
{
    SourceWindow w(call, 2 * quint64(call.engine.SectorBytes()));
    if (!w.LoadAt(0) || !BytesAt(w, 0, mng ? "\x8AMNG" : "\x89PNG", 4) || FinderStopped())
        return false;
    quint32 width = 0, height = 0;
    QString source;
    QByteArray date;
    bool imageData = false;
    quint64 size = 0;
    for (quint64 d = 0;; ++d) {
        if ((!imageData && d > kPngFirstDataLimit) || d > kPngLargest || FinderStopped())
            return false;
        // The chunk type at d and the length field before it.
        const quint64 from = d >= 4 ? d - 4 : 0;
        if (!EnsureAt(w, from, d + 4 - from))
            return false;
        const quint8 *type = w.At(d);
        if (std::memcmp(type, "IHDR", 4) == 0) {
            width = Be32At(w, d + 4);
            height = Be32At(w, d + 8);
        } else if (std::memcmp(type, "tEXt", 4) == 0 && d > 3) {
            const qint64 n = Be32At(w, d - 4);
            if (w.Holds(d + 17, 1)) {
                if (BytesAt(w, d + 4, "Source", 7) && n != 7)
                    source = TextOfChunk(w, d + 11, n - 7);
                else if (BytesAt(w, d + 4, "CreationTime", 13) && n != 13)
                    date = TextOfChunk(w, d + 17, n - 13).toUtf8();
            }
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            imageData = true;
            d += Be32At(w, d - 4);
            if (!w.LoadAt(d))
                return false;
            const bool endChunk = BytesAt(w, d + 12, "IEND\xAE\x42\x60\x82", 8);
            if (!endChunk && BytesAt(w, d + 12, "IDAT", 4)) {
                // On with the next image-data chunk (an empty one included).
                d += 11;
                continue;
            }
            // The image data ends. A PNG's IEND may come after further
            // chunks (texts written after the image); an MNG goes on to MEND.
            const quint64 guess = mng ? d + 32 : d + 20;
            if (!mng && endChunk)
                size = d + 20;
            else
                size = WalkChunksTo(w, d + 8, mng ? "MEND" : "IEND");
            if (size == 0)
                size = guess;
            break;
        }
    }
    if (size > kPngLargest) {
        call.entry->size = 0;
        if (call.entry->extent)
            call.entry->extent->values[0] = call.entry->extent->values[1] = 0;
        return false;
    }
    FoundEntry &e = *call.entry;
    e.size = size;
    PictureExtents x;
    x.values[1] = quint32(size);
    x.StoreIn(e);
    if (!date.isEmpty())
        SetContentTime(e, ContentTimeOfDateText(date.constData(), size_t(date.size())));
    QString &detail = call.engine.RawFileDetailText;
    detail.append(source);
    AppendDimensionText(detail, width, height);
    FinishDetailText(detail, call.startSector);
    return true;
}

// --- GIF ------------------------------------------------------------------------------------

// 3 x 2^((packed & 7) + 1) bytes, when bit 7 of the packed byte is set.
quint64 ColourTableBytes(quint8 packed)
{
    return (packed & 0x80) ? 3ull << ((packed & 7) + 1) : 0;
}

struct GifWalk
{
    SourceWindow &w;

    bool At(quint64 at, quint8 a, quint8 b) const { return ByteAt(w, at) == a && ByteAt(w, at + 1) == b; }
    // A trailer (3B, or 3C followed by a zero byte) behind a block terminator.
    bool TrailerAt(quint64 at) const { return At(at, 0x00, 0x3B) || (At(at, 0x00, 0x3C) && ByteAt(w, at + 2) == 0); }
    bool ImageDescriptorAt(quint64 at) const
    {
        return ByteAt(w, at) == 0x2C && ((at > 0 && ByteAt(w, at - 1) == 0) || ByteAt(w, at + 1) == 0);
    }
    bool BlockStartsAt(quint64 at) const
    {
        return At(at, 0x21, 0x01) || At(at, 0x21, 0xFF) || At(at, 0x21, 0xFE) || TrailerAt(at)
               || ImageDescriptorAt(at) || (At(at, 0x21, 0xF9) && at > 0 && ByteAt(w, at - 1) == 0);
    }
    // Sub-blocks from the size byte at `d` to their terminator; false on a
    // failed read. `lookAhead` ends the data where a block starts instead.
    bool SkipSubBlocks(quint64 &d, bool lookAhead)
    {
        while (!FinderStopped()) {
            if (!EnsureAt(w, d, 3))
                return false;
            if (lookAhead && BlockStartsAt(d))
                return true;
            const quint8 n = ByteAt(w, d);
            if (n == 0) {
                // A trailer directly behind the terminator keeps the walk on it.
                if (ByteAt(w, d + 1) != 0x3B)
                    ++d;
                return true;
            }
            d += quint64(n) + 1;
        }
        return true;
    }
};

bool SizeGif(const SizeFinderCall &call)
{
    SourceWindow w(call, 3 * quint64(call.engine.SectorBytes()));
    if (!w.LoadAt(0) || !(BytesAt(w, 0, "GIF87a", 6) || BytesAt(w, 0, "GIF89a", 6)))
        return false;
    const quint32 width = Le16At(w, 6), height = Le16At(w, 8);
    GifWalk walk{w};
    quint64 d = 13 + ColourTableBytes(ByteAt(w, 10));
    bool readable = d == 13 || w.LoadAt(d);
    const quint64 passes = w.Capacity() + 1;
    for (quint64 pass = 0; readable && pass < passes && !FinderStopped(); ++pass) {
        if (!EnsureAt(w, d, 3))
            break;
        if (walk.At(d, 0x21, 0xFF) || walk.At(d, 0x21, 0x01) || walk.At(d, 0x21, 0xFE)) {
            d += 2;
            d += quint64(ByteAt(w, d)) + 1; // the extension's first block
            readable = walk.SkipSubBlocks(d, false);
        } else if (walk.At(d, 0x21, 0xF9)) {
            d += 8;
        } else if (walk.ImageDescriptorAt(d)) {
            d += 11 + ColourTableBytes(ByteAt(w, d + 9));
            readable = walk.SkipSubBlocks(d, true);
        } else if (walk.At(d, 0x00, 0x3B)) {
            d += 2; // up to and with the trailer
            break;
        } else if (walk.TrailerAt(d)) {
            d += 3;
            break;
        } else {
            break;
        }
    }
    FoundEntry &e = *call.entry;
    e.size = d;
    PictureExtents x;
    x.values[1] = quint32(d);
    x.StoreIn(e);
    QString &detail = call.engine.RawFileDetailText;
    AppendDimensionText(detail, width, height);
    FinishDetailText(detail, call.startSector);
    return true;
}

} // namespace

void RegisterPictureFinders(SizeFinderRegistry &registry)
{
    registry.Register(14, [](const SizeFinderCall &c) { return SizeJpegFile(c, JpegMakerTest::RefuseCasio); });
    registry.Register(18, SizeGif);
    registry.Register(19, [](const SizeFinderCall &c) { return SizePngStream(c, false); });
    registry.Register(195, [](const SizeFinderCall &c) { return SizePngStream(c, true); });
}
