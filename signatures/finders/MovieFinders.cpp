/*
 * Sizes QuickTime and MP4 files by walking their top-level boxes and adding up the box sizes until
 * a box is unknown or cannot be read. GetMovSize also scans the movie header for duration, title
 * and camera tags. When the removable flag is set and the walk does not show a whole movie with
 * plausible chunks, both size finders hand over to RecordFragmentedMovie. That stage measures the
 * leading part alone and files a video record, tied to the entry by a key from raw.NextVideoKey.
 * The registration at the end binds type ids to these finders with their brand variant and flags.
 */
#include "signatures/finders/MovieFinders.h"

#include "core/ByteOrder.h"
#include "model/FoundEntry.h"
#include "signatures/engine/ChunkTableWalk.h"
#include "signatures/engine/RawFileSys.h"
#include "signatures/engine/SizeFinderRegistry.h"
#include "signatures/engine/SourceWindow.h"
#include "signatures/engine/VideoRecords.h"
#include "signatures/finders/FinderOutputs.h"
#include "signatures/finders/TiffRules.h"
#include "signatures/finders/MediaWindow.h"
#include "signatures/finders/WindowValues.h"

#include <QByteArray>

#include <cstring>
#include <limits>

namespace {

// A movie header is read whole to be scanned; one larger than this is no
// movie this finder takes.
constexpr quint64 kMaxMovieHeaderBytes = quint64(64) << 20;

// The major brand stands at 8 and the first compatible brand at 16, so a file with another major
// brand still counts when QuickTime comes first among its compatible ones.
bool IsQuickTimeBrand(const SourceWindow &w) { return TextIsAt(w, 8, "qt  ") || TextIsAt(w, 16, "qt  "); }

// --- MP4 brand families -----------------------------------------------------------------------

enum class BrandFamily { None, Mp4, M4a, M4v, Gp3, G32, M4b, F4v };

// The family of the brands of an "ftyp" at file offset 0 (major brand at 8,
// compatible brands at 16, 20, 24); a three-character text matches the
// brands that begin with it.
BrandFamily Mp4BrandFamily(const SourceWindow &w)
{
    // The tests run in order and the first match decides. Major `isom` with first compatible
    // `isom` is Mp4, while `isom` with `mp41` fails that test and the M4A one and ends as M4v.
    auto major = [&](const char *t) { return TextIsAt(w, 8, t); };
    auto c1 = [&](const char *t) { return TextIsAt(w, 16, t); };
    auto c2 = [&](const char *t) { return TextIsAt(w, 20, t); };
    auto c3 = [&](const char *t) { return TextIsAt(w, 24, t); };
    if ((major("mp4") && (c1("mp4") || c1("isom") || c3("isom"))) || (major("isom") && c1("isom"))
        || c1("MSNV") || c1("avc1") || major("XAVC"))
        return BrandFamily::Mp4;
    if (major("M4A ") && (c1("M4A ") || c1("isom")))
        return BrandFamily::M4a;
    if ((major("M4V") && c1("M4V")) || (major("isom") && c1("mp4")))
        return BrandFamily::M4v;
    // Stands before the 3g2 test, so a file that names both 3gp and 3g2 brands counts as Gp3.
    if (c1("3gp4") || c1("3gp5") || c1("3gp") || c2("3gp") || major("3gp"))
        return BrandFamily::Gp3;
    if (c1("3g2") || c2("3g2"))
        return BrandFamily::G32;
    if (major("M4B") && (c1("M4B") || c1("isom")))
        return BrandFamily::M4b;
    if (major("f4v "))
        return BrandFamily::F4v;
    return BrandFamily::None;
}

// Variants 0 to 4 take one family each, and 5 and above take every family but None. M4b and F4v
// have no variant of their own, so only those high values reach them.
bool VariantTakes(quint8 variant, BrandFamily family)
{
    switch (family) {
    case BrandFamily::Mp4: return variant == 0 || variant >= 5;
    case BrandFamily::M4a: return variant == 1 || variant >= 5;
    case BrandFamily::M4v: return variant == 2 || variant >= 5;
    case BrandFamily::Gp3: return variant == 3 || variant >= 5;
    case BrandFamily::G32: return variant >= 4;
    case BrandFamily::M4b:
    case BrandFamily::F4v: return variant >= 5;
    case BrandFamily::None: break;
    }
    return false;
}

// An "ftyp" at byte 4 whose brands the variant takes (majors "qt.." and
// "crx " never).
bool Mp4BrandAccepted(const SourceWindow &w, quint8 variant)
{
    // These majors are refused before the families are looked at, because a first compatible brand
    // such as `avc1` would put the file into a family whatever its major brand is.
    if (!TextIsAt(w, 4, "ftyp") || TextIsAt(w, 8, "qt") || TextIsAt(w, 8, "crx "))
        return false;
    return VariantTakes(variant, Mp4BrandFamily(w));
}

// --- Camera tags --------------------------------------------------------------------------------

struct CameraTags
{
    QByteArray camera; // Make, one space, Model (the space after the first found)
    QByteArray date;   // DateTime
    // Position in kCanonModels plus one; 0 means that no name matched.
    int modelCode = 0; // Canon model table
};

// A name's position gives its code, which GetMovSize passes on to SetCameraModel. Reordering the
// names or inserting one in the middle would change the codes of the others.
const char *const kCanonModels[] = {
    "Canon EOS 60D",        "Canon EOS REBEL T3i", "Canon EOS 1100D", "Canon PowerShot A2200",
    "Canon PowerShot A810", "Canon EOS 650D",      "Canon EOS 70D",
};

// Make (271), Model (272) and DateTime (306) of the IFD whose entries start
// at `first`, `count` of them, in a TIFF whose header is at `tiff` (offsets
// in `data`). Entries are read while they end within `bound`; a value is
// taken when it ends before `bound` and is shorter than it.
void ReadCameraTags(const quint8 *data, quint64 size, quint64 tiff, quint64 first, quint32 count, quint64 bound,
                    bool canonModels, CameraTags &out)
{
    // After this, staying below `bound` also means staying inside the buffer, so the entry and
    // value checks need only the one limit.
    bound = qMin(bound, size);
    if (tiff + 2 > size)
        return;
    const bool big = data[tiff] == 'M' && data[tiff + 1] == 'M';
    auto u16 = [&](quint64 at) { return big ? ReadBigEndian16(data + at) : ReadLittleEndian16(data + at); };
    auto u32 = [&](quint64 at) { return big ? ReadBigEndian32(data + at) : ReadLittleEndian32(data + at); };
    bool cameraStarted = false;
    for (quint32 i = 0; i < count; ++i) {
        const quint64 entry = first + quint64(i) * 12;
        if (entry + 12 > bound)
            break;
        const quint16 tag = u16(entry);
        if (tag != 271 && tag != 272 && tag != 306)
            continue;
        // Computed in 64 bits, so a huge count in a damaged entry cannot wrap round and slip
        // through the checks below.
        const quint64 length = quint64(TiffTypeBytes(u16(entry + 2))) * u32(entry + 4);
        const quint64 at = tiff + u32(entry + 8);
        if (length == 0 || length >= bound || at + length >= bound)
            continue;
        const char *text = reinterpret_cast<const char *>(data + at);
        const QByteArray value(text, int(qstrnlen(text, uint(length))));
        if (tag == 306) {
            out.date = value;
            continue;
        }
        // The longest name in the table, `Canon PowerShot A2200`, takes 21 characters and its NUL,
        // so 22 readable bytes cover every comparison.
        if (tag == 272 && canonModels && at + 22 <= size) {
            for (int m = 0; m < int(sizeof kCanonModels / sizeof *kCanonModels); ++m) {
                // The NUL is compared too; otherwise a model `Canon EOS 60Da` would match `Canon
                // EOS 60D`.
                if (std::memcmp(data + at, kCanonModels[m], std::strlen(kCanonModels[m]) + 1) == 0)
                    out.modelCode = m + 1;
            }
        }
        if (out.camera.size() + value.size() + 1 > 255)
            continue; // the camera text's buffer holds 256 bytes
        out.camera += value;
        // Make `Canon` and Model `Canon EOS 60D` become `Canon Canon EOS 60D`. The space follows
        // the first value even if no second one comes.
        if (!cameraStarted)
            out.camera += ' ';
        cameraStarted = true;
    }
}

// --- QuickTime movie header ----------------------------------------------------------------------

struct MovieHeaderScan
{
    // Whole seconds, rounded down; 0 when no usable duration was found, and GetMovSize then leaves
    // the duration out of its text.
    quint32 seconds = 0;
    CameraTags tags;
    QString title;
};

// Refused makes GetMovSize reject the file. Unreadable only ends its box walk, and the boxes seen
// so far then decide.
enum class HeaderVerdict { Scanned, Unreadable, Refused };

bool IsBrawFormat(const quint8 *f)
{
    for (const char *t : {"brlt", "brxq", "brvl", "brst", "brhq", "brvm", "brvn", "brvo"}) {
        if (std::memcmp(f, t, 4) == 0)
            return true;
    }
    return false;
}

// The text of a "udta" among the movie header's children: its first child
// "\xA9nam" or "\xA9snk", text from child + 12, at most 128 bytes.
void ReadMovieTitle(const quint8 *b, quint64 n, quint64 moov, MovieHeaderScan &scan)
{
    // Children start after the 8-byte box header. The search goes from child to child until `udta`
    // is met or a child is not in the list of those stepped over.
    quint64 c = moov + 8;
    while (c + 8 <= n) {
        const quint8 *type = b + c + 4;
        const quint32 size = ReadBigEndian32(b + c);
        if (std::memcmp(type, "udta", 4) == 0) {
            if (size >= 13 && c + 16 <= n
                && (std::memcmp(b + c + 12, "\xA9nam", 4) == 0 || std::memcmp(b + c + 12, "\xA9snk", 4) == 0)) {
                const quint32 child = ReadBigEndian32(b + c + 8);
                // Twelve bytes of the child come before its text, so a child of 20 bytes holds 8
                // bytes of text. A smaller size gives no text instead of wrapping below zero.
                const quint64 length = child < 12 ? 0 : qMin<quint64>(child - 12, 128);
                const quint64 text = c + 8 + 12;
                const char *p = reinterpret_cast<const char *>(b + text);
                scan.title = text + length <= n ? QString::fromLatin1(p, int(qstrnlen(p, uint(length)))) : QString();
            }
            return;
        }
        bool stepped = false;
        for (const char *t : {"prfl", "clip", "trak", "ctab", "cmov", "rmra", "mvhd"})
            stepped = stepped || std::memcmp(type, t, 4) == 0;
        // A size of 0 would keep the loop at the same child for ever.
        if (!stepped || size == 0)
            return;
        c += size;
    }
}

// Reads the movie header whose box starts at file offset `position` and
// scans it byte by byte for "mvhd" (duration), "stsd" (sample format) and
// "CNDA" (Canon camera tags behind a JPEG start), then reads its title.
HeaderVerdict ScanMovieHeader(RawFileSys &raw, quint8 drive, qint64 startSector, quint64 position, quint64 size,
                              quint8 brawFlag, MovieHeaderScan &scan)
{
    const quint64 s = raw.SectorBytes();
    // The limit applies to the size rounded up to whole sectors: exactly 64 MiB passes, one byte
    // more does not.
    if ((size + s - 1) / s * s > kMaxMovieHeaderBytes)
        return HeaderVerdict::Refused;
    // The window starts at the sector that holds the box, so the buffer needs these extra bytes in
    // front and the box begins at index `o`. Position 1000 with 512-byte sectors gives 488.
    const quint64 o = position % s;
    SourceWindow header(raw, drive, startSector, o + size);
    if (!header.LoadAt(position))
        return HeaderVerdict::Unreadable;
    const quint8 *b = header.At(header.Begin());
    const quint64 n = header.End() - header.Begin();

    // Looking at every byte finds the names at whatever depth they are nested, without following
    // the tree. A later match replaces the values of an earlier one.
    for (quint64 i = o; i + 4 <= n; ++i) {
        const quint8 *p = b + i;
        if (p[0] == 'm' && std::memcmp(p, "mvhd", 4) == 0) {
            // Counted from the name, version and flags are at 4, two 32-bit times at 8 and 12, the
            // timescale at 16 and the duration at 20. A timescale of 600 and a duration of 45000
            // give 75 seconds.
            const quint32 timescale = i + 20 <= n ? ReadBigEndian32(p + 16) : 0;
            const quint32 duration = i + 24 <= n ? ReadBigEndian32(p + 20) : 0;
            if (timescale != 0)
                scan.seconds = duration / timescale;
        } else if (p[0] == 's' && std::memcmp(p, "stsd", 4) == 0) {
            // The format of the first sample entry stands 16 bytes past the name: version and
            // flags, entry count and entry size come between. Movies in one of these formats are
            // left to the finder registered with brawFlag 1.
            if (i + 20 <= n && IsBrawFormat(p + 16) && brawFlag != 1)
                return HeaderVerdict::Refused;
        } else if (p[0] == 'C' && std::memcmp(p, "CNDA", 4) == 0) {
            if (i + 8 > n)
                break;
            if (std::memcmp(p + 4, "\xFF\xD8\xFF\xE1", 4) != 0)
                continue;
            // The TIFF header follows the APP1 length and "Exif\0\0"; IFD0
            // is taken right after its 8 bytes.
            const quint64 tiff = i + 16;
            // The 16 bytes are CNDA (4), the JPEG start with its APP1 marker (4), the APP1 length
            // (2) and the Exif text (6). The check covers the TIFF header and the 2-byte entry
            // count after it.
            if (tiff + 10 > n)
                continue;
            const bool big = b[tiff] == 'M' && b[tiff + 1] == 'M';
            const quint32 count = big ? ReadBigEndian16(b + tiff + 8) : ReadLittleEndian16(b + tiff + 8);
            CameraTags tags;
            ReadCameraTags(b, n, tiff, tiff + 10, count, n, true, tags);
            // Only the date and the model code are kept; the camera text is dropped. Each is
            // copied only when found, so a later CNDA without them does not erase earlier ones.
            // `2012:05:06 10:20:30` becomes `2012-05-06 10-20-30`.
            if (!tags.date.isEmpty())
                scan.tags.date = tags.date.replace(':', '-');
            if (tags.modelCode)
                scan.tags.modelCode = tags.modelCode;
        }
    }
    ReadMovieTitle(b, n, o, scan);
    return HeaderVerdict::Scanned;
}

// --- Fragmented-movie stage ----------------------------------------------------------------------

struct StageForm
{
    // Selects the brand test, the extra boxes that may be skipped and the extras of the chunk
    // walk.
    bool quickTime;
    // Read only when quickTime is false.
    quint8 variant;
    quint64 thumbnail; // JPEG start at this byte of the record sector; TIFF +12, count +20, entries +22
};

// `type` is the offset of the box's name, 4 past the box's start. `moov` and `mdat` are missing
// from the list because the callers test for them separately.
bool IsHeaderSkipBox(const SourceWindow &w, quint64 type, bool quickTime)
{
    return AnyTextIsAt(w, type, {"uuid", "free", "moof", "mfra", "lgee", "junk", "skip", "wide", "lgtn", "meta"})
        || (quickTime && AnyTextIsAt(w, type, {"pict", "pnot", "PICT"}));
}

// FF D8 starts a JPEG, and FF E1 is the APP1 marker of the segment that carries EXIF data.
bool HasJpegApp1(const SourceWindow &w, quint64 at) { return TextIsAt(w, at, "\xFF\xD8\xFF\xE1"); }

// Camera tags of the EXIF data behind a JPEG start at file offset `jpeg`
// (APP1 length, "Exif\0\0"): TIFF at +12, its IFD's entry count at +20,
// entries from +22; entries and values are bounded by `bound` bytes of the
// window.
void ReadExifTags(const SourceWindow &w, quint64 jpeg, quint64 bound, CameraTags &tags)
{
    // ReadCameraTags counts from the start of the buffer, so the window's beginning is taken off
    // each file offset. `jpeg` must therefore not lie before the window.
    const quint64 base = w.Begin();
    const quint64 tiff = jpeg + 12;
    ReadCameraTags(w.At(base), w.End() - base, tiff - base, jpeg + 22 - base, U16At(w, jpeg + 20, TextIsAt(w, tiff, "MM")),
                   bound, false, tags);
}

// Measures the leading part of a movie whose header and media data may lie apart. If the movie
// header follows the ftyp, the entry covers the header boxes only; otherwise it runs to the end of
// the first `mdat`. On success the record is registered and its key stands in the entry; once the
// record is appended, each failure goes through giveUp.
bool RecordFragmentedMovie(RawFileSys &raw, FoundEntry *entry, quint8 drive, qint64 startSector,
                           const StageForm &form)
{
    const quint32 s = raw.SectorBytes();
    SourceWindow head(raw, drive, startSector, 2 * s);
    if (!head.LoadAt(0) || !TextIsAt(head, 4, "ftyp"))
        return false;
    if (form.quickTime ? !IsQuickTimeBrand(head) : !Mp4BrandAccepted(head, form.variant))
        return false;
    const quint32 ftyp = Be32At(head, 0);
    const qint64 recordSector = startSector + qint64(ftyp / s);
    // From here on offsets count from the record sector.
    SourceWindow w(raw, drive, recordSector, 2 * s);
    if (!w.LoadAt(0))
        return false;
    const bool headerFirst = TextIsAt(w, ftyp % s + 4, "moov");
    // While the ftyp is shorter than a sector, the record sector is the start sector and this
    // reads the ftyp's own size again: 24, for instance, is then the offset of the next box.
    const quint32 first = Be32At(w, 0);

    // The flag is set before a list is freed and is not cleared here, so later movies leave both
    // lists alone.
    if (!raw.OrphanListPruned) {
        // The first fragmented movie of a scan decides which orphans can
        // still belong to it.
        raw.OrphanListPruned = 1;
        if (headerFirst)
            FreeOrphanMoovList();
        else
            FreeOrphanMdatList();
    }
    FoundVideoRecord *record = AppendFoundVideoRecord(recordSector, raw.NextVideoKey);
    if (!record)
        return false;
    const quint32 key = raw.NextVideoKey++;
    // Works only while this record is the last one appended and its key the last one given out: it
    // drops the one and takes back the other, so the next movie gets the same key.
    auto giveUp = [&] {
        DropLastFoundVideoRecord(record);
        --raw.NextVideoKey;
        return false;
    };

    CameraTags tags;
    quint64 size = 0;
    if (headerFirst) {
        quint64 position = first;
        while (!FinderStopped() && ReachOffset(w, position)) {
            if (!TextIsAt(w, position + 4, "moov") && !IsHeaderSkipBox(w, position + 4, form.quickTime))
                break;
            // The record keeps the header's length in 32 bits.
            const quint64 step = BoxSizeAt(w, position);
            // Keeps position + step within 32 bits. Since position starts as a 32-bit value and
            // never passes that limit, the subtraction cannot wrap.
            if (step == 0 || step > 0xFFFFFFFFu - position)
                break;
            position += step;
        }
        record->headerLength = quint32(position);
        ChunkOffsetChain chain;
        // Goes through the header again, this time for its chunk offset tables; the record keeps
        // the head of the chain built from them.
        WalkChunkTables(raw, drive, recordSector, first, form.quickTime ? unsigned(ChunkWalkQuickTimeExtras) : 0u,
                        [&chain](const quint8 *b, std::size_t bytes, std::size_t at, bool wide) {
                            chain.AppendTable(b, bytes, at, wide);
                            return true;
                        });
        record->chunkOffsets = chain.head;
        if (record->headerLength == 0)
            return giveUp();
        // The walk above may have moved the window, so it is brought back to the record sector,
        // from which the thumbnail's offset counts. Without chunk tables no tags are looked for.
        if (record->chunkOffsets && ReachOffset(w, 0)) {
            const quint64 bound = record->headerLength;
            if (HasJpegApp1(w, form.thumbnail)) {
                ReadExifTags(w, form.thumbnail, bound, tags);
            } else if (TextIsAt(w, quint64(first) + 4, "moov")) {
                // A camera's thumbnail 114,544 bytes before the header's end.
                const quint64 end = quint64(first) + Be32At(w, first);
                // With `first` 24 and a header box of 200000 bytes the end is 200024 and the
                // thumbnail is sought at 85480. The first test keeps a short header from wrapping
                // below zero.
                if (end >= 114544 && w.LoadAt(end - 114544) && HasJpegApp1(w, end - 114544))
                    ReadExifTags(w, end - 114544, bound, tags);
            }
        }
        size = record->headerLength;
    } else {
        quint64 position = first;
        bool found = false;
        while (!FinderStopped()) {
            // Nothing can be kept of a data-first movie until its `mdat` is found, so an
            // unreadable box ends the attempt here instead of just the loop.
            if (!ReachOffset(w, position))
                return giveUp();
            if (TextIsAt(w, position + 4, "mdat")) {
                const quint32 size32 = Be32At(w, position);
                const quint64 dataSize = size32 == 1 ? BoxSizeAt(w, position) : size32;
                record->mediaDataLocation = qint64(position);
                // The record takes the low 32 bits, while the entry's size is summed from the full
                // value.
                record->mediaDataSize = quint32(dataSize);
                // A box at 496 of its unit has its name at 500, and its 16 header bytes end at
                // 512. The header length then counts up to 512, where the media data begin,
                // instead of to the box's start at 496.
                const bool at500 = (position + 4) % raw.UnitBytes == 500;
                const quint64 header = at500 ? position + 16 : position;
                size = header;
                // headerLength has 32 bits, so media data beginning beyond 4 GiB are refused, as
                // is a sum that overflows.
                if (header > 0xFFFFFFFFu || !AdvanceOffset(size, dataSize))
                    return giveUp();
                record->kind = at500 ? VideoDataFirstAt500 : VideoDataFirst;
                record->headerLength = quint32(header);
                found = true;
                break;
            }
            const quint64 step = BoxSizeAt(w, position);
            if (!IsHeaderSkipBox(w, position + 4, form.quickTime) || step == 0 || !AdvanceOffset(position, step))
                break;
        }
        if (!found || record->headerLength == 0)
            return giveUp();
        if (record->kind == VideoDataFirstAt500) {
            // An EXIF thumbnail where the media data begin, or as far again;
            // a thumbnail that cannot be read leaves the movie without tags.
            const quint64 header = record->headerLength;
            // A header length of 512 makes this try 512 and 1024, each rounded down to its
            // sector's start.
            for (const quint64 at : {header, 2 * header}) {
                const quint64 sectorStart = at - at % s;
                if (w.LoadAt(sectorStart) && HasJpegApp1(w, sectorStart)) {
                    ReadExifTags(w, sectorStart, header, tags);
                    break;
                }
            }
        }
    }

    // The entry and the detail text are changed only from here on, after the last point of
    // failure, so a refused movie leaves both as they were.
    SetWholeFileSize(*entry, size);
    entry->rawKey = key;
    RegisterFoundVideoRecord(record);
    // Date and camera are joined without a separator, as in `(2012-05-06 10-20-30)Canon Canon EOS
    // 60D`.
    QString detail;
    if (!tags.date.isEmpty())
        detail += QLatin1Char('(') + QString::fromLatin1(tags.date).replace(QLatin1Char(':'), QLatin1Char('-'))
                  + QLatin1Char(')');
    detail += QString::fromLatin1(tags.camera);
    raw.RawFileDetailText = DetailOrSector(detail, startSector);
    return true;
}

} // namespace

// Follows the chunk offsets of each table into the file. One table with at least one good chunk
// and no bad one is enough; a failed table does not undo another's pass.
bool MovieChunksLookLikeMedia(RawFileSys &raw, quint8 drive, qint64 startSector)
{
    SourceWindow w(raw, drive, startSector, 2 * raw.SectorBytes());
    if (!w.LoadAt(0))
        return false;
    bool passed = false;
    WalkChunkTables(raw, drive, startSector, Be32At(w, 0), ChunkWalkWithMdat,
                    [&](const quint8 *b, std::size_t bytes, std::size_t at, bool wide) {
                        // `at` is the start of the table's box: size, name, version and flags,
                        // then the count at 12 and the offsets from 16. A table cut off before its
                        // offsets is passed over and the walk goes on.
                        if (at + 16 > bytes)
                            return true;
                        const quint32 count = ReadBigEndian32(b + at + 12);
                        const std::size_t width = wide ? 8 : 4;
                        int good = 0;
                        bool failed = false;
                        for (quint64 i = 0; i < count; ++i) {
                            const quint64 e = at + 16 + i * width;
                            // A table that is cut short is judged by the offsets that are there.
                            if (e + width > bytes)
                                break;
                            // A chunk begins with a unit length whose top byte
                            // is 0; the next unit, that length on, must be there.
                            const quint64 c = wide ? ReadBigEndian64(b + e) : ReadBigEndian32(b + e);
                            // An offset that cannot be read stops the table without failing it;
                            // the chunks checked before it decide.
                            if (!ReachOffset(w, c))
                                break;
                            if (ByteAt(w, c) != 0) {
                                failed = true;
                                break;
                            }
                            // The first four bytes 00 00 12 34 give a length of 4660, and the
                            // sector at c + 4660 must be readable.
                            const quint32 length = Be32At(w, c) & 0xFFFFFF;
                            if (length != 0 && !ReachOffset(w, c + length)) {
                                failed = true;
                                break;
                            }
                            ++good;
                        }
                        if (!failed && good > 0)
                            passed = true;
                        return true;
                    });
    return passed;
}

// `total` is both the walk's position and the size found so far. It starts after the ftyp, or at 0
// for a movie without one, and stops at the first box that is unknown, unreadable or of size 0.
bool GetMovSize(RawFileSys &raw, FoundEntry *entry, quint8 drive, qint64 startSector, quint8 brawFlag,
                quint8 removable, quint8 *skipFlag)
{
    Q_UNUSED(skipFlag); // the scan goes on inside a movie: it may hold other files' headers
    SourceWindow w(raw, drive, startSector, 2 * raw.SectorBytes());
    if (!w.LoadAt(0))
        return false;
    quint64 total = 0;
    if (TextIsAt(w, 4, "ftyp")) {
        if (!IsQuickTimeBrand(w))
            return false;
        total = Be32At(w, 0);
    }
    bool moov = false;
    bool mdat = false;
    MovieHeaderScan scan;
    while (!FinderStopped() && ReachOffset(w, total)) {
        const quint64 size = BoxSizeAt(w, total);
        if (TextIsAt(w, total + 4, "moov")) {
            if (size == 0)
                break;
            // The scan reads through a window of its own, so `w` still holds this box afterwards.
            const HeaderVerdict verdict = ScanMovieHeader(raw, drive, startSector, total, size, brawFlag, scan);
            if (verdict == HeaderVerdict::Refused)
                return false;
            if (verdict == HeaderVerdict::Unreadable)
                break;
            moov = true;
        } else if (TextIsAt(w, total + 4, "mdat")) {
            mdat = true;
        } else if (AnyTextIsAt(w, total + 4, {"ftyp", "free", "wide", "skip", "pict", "junk", "pnot", "uuid", "PICT", "meta"})) {
            // A `free` box counts as the movie header here, so `free` and `mdat` together meet the
            // test for both parts.
            moov = moov || TextIsAt(w, total + 4, "free");
        } else {
            break;
        }
        // When the sum would overflow, AdvanceOffset leaves `total` at the start of this box,
        // which is then not part of the size.
        if (size == 0 || !AdvanceOffset(total, size))
            break;
    }

    // A known camera model is accepted without further tests. Otherwise a call with the removable
    // flag needs both parts and plausible chunks, or RecordQuickTimeMovie has the last word;
    // without the flag both parts are enough.
    if (scan.tags.modelCode) {
        SetCameraModel(*entry, quint8(scan.tags.modelCode));
    } else if (removable) {
        if (!(moov && mdat && MovieChunksLookLikeMedia(raw, drive, startSector)))
            return RecordQuickTimeMovie(raw, entry, drive, startSector);
    } else if (!(moov && mdat)) {
        return false;
    }

    SetWholeFileSize(*entry, total);
    if (!scan.tags.date.isEmpty())
        SetContentTime(*entry, ContentTimeOfDateText(scan.tags.date.constData(), size_t(scan.tags.date.size())));
    // A title `Holiday` and 75 seconds give `Holiday-75 sec` before the text is finished.
    QString detail = scan.title;
    if (scan.seconds != 0) {
        if (!detail.isEmpty())
            detail += QLatin1Char('-');
        detail += QString::number(scan.seconds) + QStringLiteral(" sec");
    }
    FinishDetailText(detail, startSector);
    raw.RawFileDetailText = detail;
    return true;
}

// Walks the boxes as GetMovSize does but does not look inside the movie header. Without the
// removable flag neither `moov` nor `mdat` is required: the brands accept the file, and the walk
// only sets its size.
bool GetMp4Size(RawFileSys &raw, FoundEntry *entry, quint8 drive, qint64 startSector, quint8 variant,
                quint8 removable)
{
    SourceWindow w(raw, drive, startSector, 2 * raw.SectorBytes());
    if (!w.LoadAt(0) || !Mp4BrandAccepted(w, variant))
        return false;
    quint64 position = Be32At(w, 0);
    bool moov = false;
    bool mdat = false;
    while (!FinderStopped() && ReachOffset(w, position)) {
        const quint64 size = BoxSizeAt(w, position);
        // `ftyp` is not among the names accepted here, so the walk also ends where another file's
        // ftyp follows directly.
        if (TextIsAt(w, position + 4, "moov"))
            moov = true;
        else if (TextIsAt(w, position + 4, "mdat"))
            mdat = true;
        else if (!AnyTextIsAt(w, position + 4, {"uuid", "free", "moof", "mfra", "lgee", "junk", "skip", "wide", "lgtn", "meta"}))
            break;
        if (size == 0 || !AdvanceOffset(position, size))
            break;
    }
    if (removable && !(moov && mdat && MovieChunksLookLikeMedia(raw, drive, startSector)))
        return RecordMp4Movie(raw, entry, drive, startSector, variant);
    // Happens when the ftyp's size field is 0: the walk then meets the ftyp itself at offset 0 and
    // stops at once.
    if (position == 0)
        return false;
    SetWholeFileSize(*entry, position);
    return true;
}

// A JPEG start at 106 puts the TIFF header at 118, the entry count at 126 and the entries at 128.
// The variant is not read for QuickTime.
bool RecordQuickTimeMovie(RawFileSys &raw, FoundEntry *entry, quint8 drive, qint64 startSector)
{
    return RecordFragmentedMovie(raw, entry, drive, startSector, StageForm{true, 0, 106});
}

// Here the JPEG start is at 126, so the TIFF header is at 138 and the entries begin at 148.
bool RecordMp4Movie(RawFileSys &raw, FoundEntry *entry, quint8 drive, qint64 startSector, quint8 variant)
{
    return RecordFragmentedMovie(raw, entry, drive, startSector, StageForm{false, variant, 126});
}

void RegisterMovieFinders(SizeFinderRegistry &registry)
{
    // The flag is captured by value, since the returned finder outlives this call. With the flag
    // set, removable is passed as 0, so that finder never turns to RecordQuickTimeMovie.
    const auto mov = [](quint8 braw) {
        return [braw](const SizeFinderCall &c) {
            return GetMovSize(c.engine, c.entry, c.drive, c.startSector, braw, braw ? 0 : c.removable, c.skipFlag);
        };
    };
    for (quint16 id = 50; id <= 58; ++id)
        registry.Register(id, mov(0));
    registry.Register(126, mov(0));
    registry.Register(269, mov(1));
    // The fragmented stage needs both the finder's own permission and the call's flag; among the
    // ids below only 49 gives it.
    const auto mp4 = [](quint8 variant, bool removable) {
        return [variant, removable](const SizeFinderCall &c) {
            return GetMp4Size(c.engine, c.entry, c.drive, c.startSector, variant, removable && c.removable);
        };
    };
    registry.Register(33, mp4(Mp4VariantM4a, false));
    registry.Register(49, mp4(Mp4VariantMp4, true));
    registry.Register(59, mp4(Mp4VariantM4v, false));
    registry.Register(60, mp4(Mp4Variant3gp, false));
    registry.Register(268, mp4(Mp4VariantAny, false));
}
