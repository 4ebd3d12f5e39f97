#include "signatures/finders/ImageAnimationFinders.h"

#include "model/FoundEntry.h"
#include "signatures/engine/RawFileSys.h"
#include "signatures/finders/FinderOutputs.h"
#include "signatures/finders/WindowValues.h"

#include <QByteArray>

namespace {

quint64 Sectors(const SizeFinderCall &c, quint64 count) { return count * c.engine.SectorBytes(); }

// A plain picture: offset 0 and its size as the first picture, then its
// dimensions and the start sector as the detail text.
bool AcceptPicture(const SizeFinderCall &c, quint64 size, quint64 width, quint64 height)
{
    c.entry->size = size;
    PictureExtents x;
    x.values[1] = quint32(size);
    x.StoreIn(*c.entry);
    QString &detail = c.engine.RawFileDetailText;
    AppendDimensionText(detail, width, height);
    FinishDetailText(detail, c.startSector);
    return true;
}

// A size above a finder's limit: refused with size and first picture 0.
bool RefuseTooLarge(const SizeFinderCall &c)
{
    c.entry->size = 0;
    if (c.entry->extent)
        c.entry->extent->values[0] = c.entry->extent->values[1] = 0;
    return false;
}

// --- BMP --------------------------------------------------------------------------------------

constexpr quint32 kBmpLargest = 52428800;

bool SizeBmp(const SizeFinderCall &c)
{
    SourceWindow w(c, Sectors(c, 1));
    if (!w.LoadAt(0) || Le32At(w, 6) != 0) // the two reserved fields
        return false;
    const quint32 header = Le32At(w, 14), image = Le32At(w, 34), data = Le32At(w, 10), file = Le32At(w, 2);
    quint32 width = 0, height = 0, size = 0;
    if (header < 12)
        return false;
    // A negative height marks a picture stored top down; its rows count the same.
    auto rows = [](quint32 stored) { return qint32(stored) < 0 ? quint32(0) - stored : stored; };
    if (header == 12) {
        width = Le16At(w, 18);
        height = Le16At(w, 20);
        size = Le16At(w, 24) * height * width / 8 + data;
        size = qMax(size, file);
    } else {
        // Every longer header (OS/2 2.x and Windows 3 on) keeps width,
        // height and bits per pixel at 18, 22 and 28.
        width = Le32At(w, 18);
        height = rows(Le32At(w, 22));
        if (image != 0) {
            size = image + data;
        } else {
            size = Le16At(w, 28) * height * width / 8 + data;
            size = qMax(size, file);
        }
    }
    if (size > kBmpLargest)
        return RefuseTooLarge(c);
    return AcceptPicture(c, size, width, height);
}

// --- Photoshop --------------------------------------------------------------------------------

// Photoshop's own limits of its first file version.
constexpr quint32 kPsdMostChannels = 56;
constexpr quint32 kPsdMostPixels = 30000;

// The slice group's name from the image resources from `at` on: the detail
// text becomes it (empty when the name is).
void ReadSliceGroupName(const SizeFinderCall &c, quint64 at)
{
    SourceWindow w(c, Sectors(c, 10));
    while (!FinderStopped()) {
        if (!w.LoadAt(at) || !w.Holds(at + 5, 1))
            return;
        if (!BytesAt(w, at, "8BIM", 4) && !BytesAt(w, at + 1, "8BIM", 4))
            return;
        if (Be32At(w, at + 4) == 0x041A0000) {
            // Slices with an empty resource name: the group name's length,
            // then its UTF-16BE characters.
            const quint32 n = qMin<quint32>(Be16At(w, at + 34), 128);
            QString name;
            for (quint32 i = 0; i < n && w.Holds(at + 37 + 2 * quint64(i), 1); ++i)
                name.append(QLatin1Char(char(*w.At(at + 37 + 2 * quint64(i)))));
            c.engine.RawFileDetailText = name;
            return;
        }
        const quint64 length = Be32At(w, at + 8);
        at += 12 + length + (length & 1);
    }
}

bool SizePsd(const SizeFinderCall &c)
{
    if (FinderStopped())
        return false;
    SourceWindow w(c, Sectors(c, 10));
    if (!w.LoadAt(0))
        return false;
    const quint32 channels = Be16At(w, 12), height = Be32At(w, 14), width = Be32At(w, 18);
    const quint32 depth = Be16At(w, 22);
    if (channels == 0 || channels > kPsdMostChannels || height == 0 || height > kPsdMostPixels || width == 0
        || width > kPsdMostPixels)
        return false;
    const quint64 resources = 30 + quint64(Be32At(w, 26));
    if (!EnsureAt(w, resources, 8) || !BytesAt(w, resources + 4, "8BIM", 4))
        return false;
    const quint64 layers = resources + 4 + Be32At(w, resources);
    if (!EnsureAt(w, layers, 4))
        return false;
    const quint64 image = layers + 4 + Be32At(w, layers);
    if (!EnsureAt(w, image, 2))
        return false;
    quint64 data = 0;
    switch (Be16At(w, image)) {
    case 1: {
        // Run-length rows: a table of every row's length, then the rows.
        const quint64 rows = quint64(height) * channels;
        quint64 sum = 0;
        for (quint64 k = 0; k < rows; ++k) {
            if (FinderStopped() || !EnsureAt(w, image + 2 + 2 * k, 2))
                return false;
            sum += Be16At(w, image + 2 + 2 * k);
        }
        data = 2 * rows + sum;
        break;
    }
    case 0:
        // Raw samples of `depth` bits, each row in whole bytes.
        data = quint64(channels) * height * ((quint64(width) * depth + 7) / 8);
        break;
    default:
        return false;
    }
    c.entry->size = image + 2 + data;
    if (c.skipFlag)
        *c.skipFlag = 1;
    if (!FinderStopped())
        ReadSliceGroupName(c, resources + 4);
    FinishDetailText(c.engine.RawFileDetailText, c.startSector);
    return true;
}

// --- Paint Shop Pro ---------------------------------------------------------------------------

constexpr quint64 kPspRead = 20971520;

bool SizePsp(const SizeFinderCall &c)
{
    SourceWindow w(c, kPspRead);
    if (!w.LoadAt(0) || !BytesAt(w, 0, "Pain", 4) || FinderStopped())
        return false;
    // Blocks from behind the signature and the version numbers: "~BK", a
    // zero byte, the block id and the block's length.
    quint64 end = 36;
    int blocks = 0;
    while (end <= kPspRead - 5 && w.Holds(end, 10) && BytesAt(w, end, "~BK\0", 4)) {
        end += 10 + quint64(Le32At(w, end + 6));
        ++blocks;
    }
    if (blocks == 0)
        return false;
    c.entry->size = end;
    PictureExtents x;
    x.values[1] = quint32(end);
    x.StoreIn(*c.entry);
    FinishDetailText(c.engine.RawFileDetailText, c.startSector);
    return true;
}

// --- PGM and PPM ------------------------------------------------------------------------------

constexpr quint64 kNetpbmLargest = 209715200;

// A decimal number of the header; 0 when it is none.
quint32 HeaderNumber(const QByteArray &text)
{
    bool ok = false;
    const quint32 value = text.toUInt(&ok);
    return ok ? value : 0;
}

bool SizeNetpbm(const SizeFinderCall &c, const char *magic, quint32 samples)
{
    SourceWindow w(c, Sectors(c, 1));
    if (!w.LoadAt(0) || !BytesAt(w, 0, magic, 3))
        return false;
    const char *b = reinterpret_cast<const char *>(w.At(0));
    // The width up to a blank (four digits at most), the height up to a
    // line feed within 8 bytes, then the line of the largest sample value.
    quint64 p = 3;
    QByteArray widthText, heightText, maxText;
    for (int k = 0; b[p] != ' '; ++k, ++p) {
        if (k == 4) {
            widthText.clear();
            break;
        }
        widthText.append(b[p]);
    }
    ++p;
    for (quint64 q = p; q < p + 8; ++q) {
        if (b[q] == '\n') {
            heightText = QByteArray(b + p, int(q - p));
            p = q + 1;
            break;
        }
    }
    if (heightText.isEmpty())
        p += 8;
    quint64 next = p + 8;
    for (quint64 q = p; q < p + 8; ++q) {
        if (b[q] == '\n') {
            maxText = QByteArray(b + p, int(q - p));
            next = q + 1;
            break;
        }
    }
    const quint32 width = HeaderNumber(widthText), height = HeaderNumber(heightText);
    if (width == 0 || width > 9999 || height == 0 || height > 9999)
        return false;
    // Samples above 255 take two bytes each.
    const quint64 sampleBytes = HeaderNumber(maxText) > 255 ? 2 : 1;
    const quint64 size = next + quint64(width) * height * samples * sampleBytes;
    if (size > kNetpbmLargest)
        return RefuseTooLarge(c);
    return AcceptPicture(c, size, width, height);
}

// --- PCX ----------------------------------------------------------------------------------------

// PCX (version 5, run-length coded): the 128-byte header gives the picture's
// rows, planes and bytes per plane line; the coded data are decoded (a byte
// with its two top bits set repeats the next byte that many times, less
// 0xC0) until every line is whole. A picture of 256 colours keeps its
// palette after the data: the byte 0x0C and 768 bytes.
bool SizePcx(const SizeFinderCall &c)
{
    constexpr quint64 kHeader = 128;
    SourceWindow w(c, 1024 * 1024, SourceWindow::Fill::InSteps);
    if (!w.Need(0, kHeader))
        return false;
    const quint8 *h = w.At(0);
    const quint32 bits = h[3], planes = h[65];
    const quint32 xMin = ReadLittleEndian16(h + 4), yMin = ReadLittleEndian16(h + 6);
    const quint32 xMax = ReadLittleEndian16(h + 8), yMax = ReadLittleEndian16(h + 10);
    const quint32 lineBytes = ReadLittleEndian16(h + 66);
    if (h[0] != 0x0A || h[2] != 1 || (bits != 1 && bits != 2 && bits != 4 && bits != 8) || planes < 1 || planes > 4
        || xMax < xMin || yMax < yMin || h[64] != 0)
        return false;
    const quint64 width = xMax - xMin + 1, height = yMax - yMin + 1;
    if (lineBytes == 0 || lineBytes % 2 != 0 || quint64(lineBytes) * 8 < width * bits)
        return false;
    const quint64 decoded = height * planes * lineBytes;
    const quint64 limit = quint64(c.maximumKb) * 1024;
    quint64 p = kHeader, produced = 0;
    while (produced < decoded) {
        if (p >= limit || !w.Need(p, 2) || FinderStopped())
            return false;
        const quint8 b = *w.At(p);
        if ((b & 0xC0) == 0xC0) {
            produced += b & 0x3F;
            p += 2;
        } else {
            ++produced;
            ++p;
        }
    }
    if (bits == 8 && planes == 1 && w.Need(p, 769) && *w.At(p) == 0x0C)
        p += 769;
    return AcceptPicture(c, p, width, height);
}

// --- PICT -------------------------------------------------------------------------------------

bool SizePict(const SizeFinderCall &c)
{
    SourceWindow w(c, Sectors(c, 2));
    // The end of an 86-byte QuickTime image description's length, then its codec.
    if (!w.LoadAt(0) || !BytesAt(w, 139, "Vjpeg", 5))
        return false;
    c.entry->size = quint64(Be32At(w, 64)) + 196;
    return true;
}

// --- WPG --------------------------------------------------------------------------------------

constexpr quint64 kWpgLastRecordEnd = 10485760;

bool SizeWpg(const SizeFinderCall &c)
{
    SourceWindow w(c, Sectors(c, 8));
    if (!w.LoadAt(0) || !BytesAt(w, 0, "\xFF\x57\x50\x43", 4))
        return false;
    // Start record (0x0F) with a one-byte length, then a colour map (0x0E)
    // or 0x19 record, then the bitmap record (0x0B).
    quint64 p = Le32At(w, 4);
    if (!w.Holds(p, 2) || ByteAt(w, p) != 0x0F || ByteAt(w, p + 1) == 0xFF)
        return false;
    p += 2 + quint64(ByteAt(w, p + 1));
    if (!w.Holds(p, 2))
        return false;
    const quint8 type = ByteAt(w, p);
    quint64 bitmap = 0;
    if (type == 0x19 || (type == 0x0E && ByteAt(w, p + 1) != 0xFF)) {
        bitmap = p + 2 + quint64(ByteAt(w, p + 1));
    } else if (type == 0x0E) {
        // A colour map with a 16-bit length.
        if (!w.Holds(p + 2, 2))
            return false;
        bitmap = p + 4 + quint64(Le16At(w, p + 2));
    } else {
        return false;
    }
    if (!w.Holds(bitmap, 6) || ByteAt(w, bitmap) != 0x0B)
        return false;
    // From here on records in their long form: type, 0xFF, high and low
    // words of the length, data; the end record is 10 00.
    quint64 d = bitmap + 6 + Le16At(w, bitmap + 4);
    while (d <= kWpgLastRecordEnd) {
        if (!EnsureAt(w, d, 2))
            return false;
        if (ByteAt(w, d) == 0x10 && ByteAt(w, d + 1) == 0x00) {
            c.entry->size = d + 2;
            return true;
        }
        if (!EnsureAt(w, d, 6))
            return false;
        d += 6 + quint64(Le16At(w, d + 4));
    }
    return false;
}

// --- EMF --------------------------------------------------------------------------------------

bool SizeEmf(const SizeFinderCall &c)
{
    SourceWindow w(c, Sectors(c, 2));
    // The header's " EMF" signature at 40 and the first byte of its version.
    if (!w.LoadAt(0) || !BytesAt(w, 41, "EMF\0", 4))
        return false;
    quint64 d = Le32At(w, 48);
    // Spool-file records behind the metafile: those with a device mode or a
    // metafile offset (types 3 and 13) are passed over.
    while (!FinderStopped() && EnsureAt(w, d, 8)) {
        const quint32 type = Le32At(w, d);
        if (type != 3 && type != 13)
            break;
        d += 8 + quint64(Le32At(w, d + 4));
    }
    c.entry->size = d;
    return true;
}

// --- FLIC -------------------------------------------------------------------------------------

bool SizeFlc(const SizeFinderCall &c)
{
    const quint64 sectorBytes = c.engine.SectorBytes();
    {
        SourceWindow head(c, sectorBytes);
        if (!head.LoadAt(0) || Le16At(head, 4) != 0xAF12)
            return false;
        const quint16 flags = Le16At(head, 14);
        if ((flags != 0 && flags != 3) || Le32At(head, 80) != 128)
            return false;
    }
    SourceWindow w(c, sectorBytes * 8192, SourceWindow::Fill::InSteps);
    if (!w.LoadAt(0) || Le16At(w, 132) != 0xF1FA)
        return false;
    // Frame chunks one after the other: a 32-bit size, then type F1FA.
    quint64 t = 128 + quint64(Le32At(w, 128));
    while (!FinderStopped()) {
        if (!w.Holds(t, sectorBytes) && !w.LoadAt(t))
            break;
        if (!w.Holds(t, 6) || Le16At(w, t + 4) != 0xF1FA)
            break;
        const quint32 chunk = Le32At(w, t);
        if (chunk < 6) // no frame is shorter than its own header
            break;
        t += chunk;
    }
    c.entry->size = t;
    return true;
}

// --- ANM --------------------------------------------------------------------------------------

bool SizeAnm(const SizeFinderCall &c)
{
    SourceWindow w(c, Sectors(c, 2));
    if (!w.LoadAt(0) || !BytesAt(w, 0, "ANIM", 4) || !BytesAt(w, 8, "BPIC", 4))
        return false;
    quint64 t = 16 + quint64(Le32At(w, 12));
    if (FinderStopped())
        return false;
    int frames = 0;
    while (EnsureAt(w, t, 8) && BytesAt(w, t, "DFRM", 4)) {
        t += 8 + quint64(Le32At(w, t + 4));
        ++frames;
        if (FinderStopped())
            break;
    }
    if (frames == 0)
        return false;
    c.entry->size = t;
    return true;
}

} // namespace

void RegisterImageAnimationFinders(SizeFinderRegistry &registry)
{
    registry.Register(17, SizeBmp);
    registry.Register(25, SizePsp);
    registry.Register(26, SizePict);
    registry.Register(76, SizePsd);
    registry.Register(192, [](const SizeFinderCall &c) { return SizeNetpbm(c, "P5\n", 1); });
    registry.Register(193, [](const SizeFinderCall &c) { return SizeNetpbm(c, "P6\n", 3); });
    registry.Register(194, SizePcx);
    registry.Register(198, SizeWpg);
    registry.Register(199, SizeEmf);
    registry.Register(207, SizeFlc);
    registry.Register(240, SizeAnm);
}
