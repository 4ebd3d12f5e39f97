#include "signatures/finders/MovieFinders.h"

#include "core/ByteOrder.h"
#include "model/FoundEntry.h"
#include "signatures/engine/ChunkTableWalk.h"
#include "signatures/engine/RawFileSys.h"
#include "signatures/engine/SizeFinderRegistry.h"
#include "signatures/engine/VideoRecords.h"
#include "signatures/finders/FinderSupport.h"

#include <QByteArray>

#include <cstring>
#include <limits>
#include <new>
#include <vector>

namespace {

// A movie header is read whole to be scanned; one larger than this is no
// movie this finder takes.
constexpr quint64 kMaxMovieHeaderBytes = quint64(64) << 20;

bool IsQuickTimeBrand(const SectorWindow &w) { return w.Is(8, "qt  ") || w.Is(16, "qt  "); }

// --- MP4 brand families -----------------------------------------------------------------------

enum class BrandFamily { None, Mp4, M4a, M4v, Gp3, G32, M4b, F4v };

BrandFamily Mp4BrandFamily(const SectorWindow &w)
{
    auto major = [&](const char *t) { return w.Is(8, t); };
    auto c1 = [&](const char *t) { return w.Is(16, t); };
    auto c2 = [&](const char *t) { return w.Is(20, t); };
    auto c3 = [&](const char *t) { return w.Is(24, t); };
    if ((major("mp4") && (c1("mp4") || c1("isom") || c3("isom"))) || (major("isom") && c1("isom"))
        || c1("MSNV") || c1("avc1") || major("XAVC"))
        return BrandFamily::Mp4;
    if (major("M4A ") && (c1("M4A ") || c1("isom")))
        return BrandFamily::M4a;
    if ((major("M4V") && c1("M4V")) || (major("isom") && c1("mp4")))
        return BrandFamily::M4v;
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
bool Mp4BrandAccepted(const SectorWindow &w, quint8 variant)
{
    if (!w.Is(4, "ftyp") || w.Is(8, "qt") || w.Is(8, "crx "))
        return false;
    return VariantTakes(variant, Mp4BrandFamily(w));
}

// --- Camera tags --------------------------------------------------------------------------------

struct CameraTags
{
    QByteArray camera; // Make, one space, Model (the space after the first found)
    QByteArray date;   // DateTime
    int modelCode = 0; // Canon model table
};

const char *const kCanonModels[] = {
    "Canon EOS 60D",         "Canon EOS REBEL T3i", "Canon EOS 1100D", "Canon PowerShot A2200",
    "Canon PowerShot A810",  "Canon EOS 650D",      "Canon EOS 70D",
};

// Make (271), Model (272) and DateTime (306) of the IFD whose entries start
// at `first`, `count` of them, in a TIFF whose header is at `tiff`. Entries
// are read while they end within `bound`; a value is taken when it ends
// before `bound` and is shorter than it.
void ReadCameraTags(const quint8 *data, std::size_t size, std::size_t tiff, std::size_t first,
                    quint32 count, std::size_t bound, bool canonModels, CameraTags &out)
{
    bound = qMin(bound, size);
    if (tiff + 2 > size)
        return;
    const bool big = data[tiff] == 'M' && data[tiff + 1] == 'M';
    auto u16 = [&](std::size_t at) { return big ? ReadBigEndian16(data + at) : ReadLittleEndian16(data + at); };
    auto u32 = [&](std::size_t at) { return big ? ReadBigEndian32(data + at) : ReadLittleEndian32(data + at); };
    bool cameraStarted = false;
    for (quint32 i = 0; i < count; ++i) {
        const quint64 entry = quint64(first) + quint64(i) * 12;
        if (entry + 12 > bound)
            break;
        const quint16 tag = u16(entry);
        if (tag != 271 && tag != 272 && tag != 306)
            continue;
        const quint64 length = quint64(TiffTypeBytes(u16(entry + 2))) * u32(entry + 4);
        const quint64 at = quint64(tiff) + u32(entry + 8);
        if (length == 0 || length >= bound || at + length >= bound)
            continue;
        const QByteArray value(reinterpret_cast<const char *>(data + at),
                               int(qstrnlen(reinterpret_cast<const char *>(data + at), uint(length))));
        if (tag == 306) {
            out.date = value;
            continue;
        }
        if (tag == 272 && canonModels && at + 22 <= size) {
            for (int m = 0; m < int(sizeof kCanonModels / sizeof *kCanonModels); ++m) {
                if (std::memcmp(data + at, kCanonModels[m], std::strlen(kCanonModels[m]) + 1) == 0)
                    out.modelCode = m + 1;
            }
        }
        if (out.camera.size() + value.size() + 1 > 255)
            continue; // the camera text's buffer holds 256 bytes
        out.camera += value;
        if (!cameraStarted)
            out.camera += ' ';
        cameraStarted = true;
    }
}

// --- QuickTime movie header ----------------------------------------------------------------------

struct MovieHeaderScan
{
    quint32 seconds = 0;
    CameraTags tags;
    QString title;
};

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
void ReadMovieTitle(const std::vector<quint8> &b, std::size_t moov, MovieHeaderScan &scan)
{
    const std::size_t n = b.size();
    quint64 c = quint64(moov) + 8;
    while (c + 8 <= n) {
        const quint8 *type = b.data() + c + 4;
        const quint32 size = ReadBigEndian32(b.data() + c);
        if (std::memcmp(type, "udta", 4) == 0) {
            if (size >= 13 && c + 16 <= n
                && (std::memcmp(b.data() + c + 12, "\xA9nam", 4) == 0
                    || std::memcmp(b.data() + c + 12, "\xA9snk", 4) == 0)) {
                const quint32 child = ReadBigEndian32(b.data() + c + 8);
                const quint64 length = child < 12 ? 0 : qMin<quint64>(child - 12, 128);
                const quint64 text = c + 8 + 12;
                scan.title = text + length <= n ? Latin1Text(b.data() + text, std::size_t(length)) : QString();
            }
            return;
        }
        bool stepped = false;
        for (const char *t : {"prfl", "clip", "trak", "ctab", "cmov", "rmra", "mvhd"})
            stepped = stepped || std::memcmp(type, t, 4) == 0;
        if (!stepped || size == 0)
            return;
        c += size;
    }
}

// Reads the movie header whose box starts at file position `position` and
// scans it byte by byte for "mvhd" (duration), "stsd" (sample format) and
// "CNDA" (Canon camera tags behind a JPEG start), then reads its title.
HeaderVerdict ScanMovieHeader(const RawFileSys &raw, quint8 drive, qint64 startSector, quint64 position,
                              quint64 size, quint8 brawFlag, MovieHeaderScan &scan)
{
    const quint64 s = raw.SectorBytes();
    const quint64 raised = (size + s - 1) / s * s;
    if (raised > kMaxMovieHeaderBytes)
        return HeaderVerdict::Refused;
    const std::size_t o = std::size_t(position % s);
    const quint64 sectors = (o + size + s - 1) / s;
    if (startSector < 0 || position / s > quint64(std::numeric_limits<qint64>::max() - startSector))
        return HeaderVerdict::Unreadable;
    std::vector<quint8> b;
    try {
        b.assign(std::size_t(sectors * s), 0);
    } catch (const std::bad_alloc &) {
        return HeaderVerdict::Unreadable;
    }
    if (!raw.ReadSectors(drive, startSector + qint64(position / s), b.data(), quint32(sectors)))
        return HeaderVerdict::Unreadable;

    const std::size_t n = b.size();
    for (std::size_t i = o; i + 4 <= n; ++i) {
        const quint8 *p = b.data() + i;
        if (p[0] == 'm' && std::memcmp(p, "mvhd", 4) == 0) {
            const quint32 timescale = i + 20 <= n ? ReadBigEndian32(p + 16) : 0;
            const quint32 duration = i + 24 <= n ? ReadBigEndian32(p + 20) : 0;
            if (timescale != 0)
                scan.seconds = duration / timescale;
        } else if (p[0] == 's' && std::memcmp(p, "stsd", 4) == 0) {
            if (i + 20 <= n && IsBrawFormat(p + 16) && brawFlag != 1)
                return HeaderVerdict::Refused;
        } else if (p[0] == 'C' && std::memcmp(p, "CNDA", 4) == 0) {
            if (i + 8 > n)
                break;
            if (std::memcmp(p + 4, "\xFF\xD8\xFF\xE1", 4) != 0)
                continue;
            // The TIFF header follows the APP1 length and "Exif\0\0"; IFD0
            // is taken right after its 8 bytes.
            const std::size_t tiff = i + 16;
            if (tiff + 10 > n)
                continue;
            const bool big = b[tiff] == 'M' && b[tiff + 1] == 'M';
            const quint32 count = big ? ReadBigEndian16(&b[tiff + 8]) : ReadLittleEndian16(&b[tiff + 8]);
            CameraTags tags;
            ReadCameraTags(b.data(), n, tiff, tiff + 10, count, n, true, tags);
            if (!tags.date.isEmpty())
                scan.tags.date = tags.date.replace(':', '-');
            if (tags.modelCode)
                scan.tags.modelCode = tags.modelCode;
        }
    }
    ReadMovieTitle(b, o, scan);
    return HeaderVerdict::Scanned;
}

// --- Fragmented-movie stage ----------------------------------------------------------------------

struct StageForm
{
    bool quickTime;
    quint8 variant;
    std::size_t thumbnail; // JPEG start at this byte of the record sector; TIFF +12, count +20, entries +22
};

bool IsHeaderSkipBox(const SectorWindow &w, std::size_t at, bool quickTime)
{
    return w.IsAny(at, {"uuid", "free", "moof", "mfra", "lgee", "junk", "skip", "wide", "lgtn", "meta"})
        || (quickTime && w.IsAny(at, {"pict", "pnot", "PICT"}));
}

bool HasJpegApp1(const SectorWindow &w, std::size_t at) { return w.Is(at, "\xFF\xD8\xFF\xE1"); }

// Camera tags of an EXIF thumbnail whose JPEG start is at window offset `at`:
// TIFF at +12, its entry count at +20, entries from +22.
void ReadThumbnailTags(const SectorWindow &w, std::size_t at, std::size_t bound, CameraTags &tags)
{
    const std::size_t tiff = at + 12;
    const bool big = w.Is(tiff, "MM");
    ReadCameraTags(w.Data(), w.Size(), tiff, at + 22, w.U16(at + 20, big), bound, false, tags);
}

bool RecordFragmentedMovie(RawFileSys &raw, FoundEntry *entry, quint8 drive, qint64 startSector,
                           const StageForm &form)
{
    SectorWindow head(raw, drive, startSector, 2);
    if (!head.Load(0) || !head.Is(4, "ftyp"))
        return false;
    if (form.quickTime ? !IsQuickTimeBrand(head) : !Mp4BrandAccepted(head, form.variant))
        return false;
    const quint32 s = raw.SectorBytes();
    const quint32 ftyp = head.Be32(0);
    const qint64 recordSector = startSector + qint64(ftyp / s);
    SectorWindow w(raw, drive, recordSector, 2);
    if (!w.Load(0))
        return false;
    const bool headerFirst = w.Is(ftyp % s + 4, "moov");
    // Positions below count from the record sector.
    const quint64 first = w.Be32(0);
    const quint32 firstBox = w.Be32(0);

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
    auto giveUp = [&] {
        DropLastFoundVideoRecord(record);
        --raw.NextVideoKey;
        return false;
    };

    CameraTags tags;
    quint64 size = 0;
    if (headerFirst) {
        quint64 position = first;
        while (!FinderStopRequested() && w.Load(position)) {
            const std::size_t o = w.Offset();
            if (!w.Is(o + 4, "moov") && !IsHeaderSkipBox(w, o + 4, form.quickTime))
                break;
            // The record keeps the header's length in 32 bits.
            const quint64 step = IsoBoxSize(w, o);
            if (step == 0 || step > 0xFFFFFFFFu - position)
                break;
            position += step;
        }
        record->headerLength = quint32(position);
        ChunkOffsetChain chain;
        WalkChunkTables(raw, drive, recordSector, firstBox,
                        form.quickTime ? unsigned(ChunkWalkQuickTimeExtras) : 0u,
                        [&chain](const quint8 *b, std::size_t bytes, std::size_t at, bool wide) {
                            chain.AppendTable(b, bytes, at, wide);
                            return true;
                        });
        record->chunkOffsets = chain.head;
        if (record->headerLength == 0)
            return giveUp();
        if (record->chunkOffsets && w.Load(0)) {
            if (HasJpegApp1(w, form.thumbnail)) {
                ReadThumbnailTags(w, form.thumbnail, record->headerLength, tags);
            } else if (w.Is(std::size_t(first) + 4, "moov")) {
                // A camera's thumbnail 114,544 bytes before the header's end.
                const quint64 end = first + w.Be32(std::size_t(first));
                if (end >= 114544 && w.Load(end - 114544) && HasJpegApp1(w, w.Offset())) {
                    const std::size_t jpeg = w.Offset();
                    const std::size_t tiff = jpeg + 12;
                    const bool big = w.Is(tiff, "MM");
                    ReadCameraTags(w.Data(), w.Size(), tiff, tiff + 10, w.U16(tiff + 8, big),
                                   record->headerLength, false, tags);
                }
            }
        }
        size = record->headerLength;
    } else {
        quint64 position = first;
        bool found = false;
        while (!FinderStopRequested()) {
            if (!w.Load(position))
                return giveUp();
            const std::size_t o = w.Offset();
            if (w.Is(o + 4, "mdat")) {
                const quint32 size32 = w.Be32(o);
                const quint64 dataSize = size32 == 1 ? w.Be64(o + 8) : size32;
                record->mediaDataLocation = qint64(position);
                record->mediaDataSize = quint32(dataSize);
                const bool at500 = (o + 4) % raw.UnitBytes == 500;
                const quint64 header = at500 ? position + 16 : position;
                if (header > 0xFFFFFFFFu)
                    return giveUp();
                record->kind = at500 ? VideoDataFirstAt500 : VideoDataFirst;
                record->headerLength = quint32(header);
                size = header;
                if (!AdvancePosition(size, dataSize))
                    return giveUp();
                found = true;
                break;
            }
            const quint64 step = IsoBoxSize(w, o);
            if (!IsHeaderSkipBox(w, o + 4, form.quickTime) || step == 0 || !AdvancePosition(position, step))
                break;
        }
        if (!found || record->headerLength == 0)
            return giveUp();
        if (record->kind == VideoDataFirstAt500) {
            // An EXIF thumbnail where the media data begin, or as far again.
            const quint64 header = record->headerLength;
            for (const quint64 at : {header, 2 * header}) {
                if (w.Load(at) && HasJpegApp1(w, 0)) {
                    ReadThumbnailTags(w, 0, header, tags);
                    break;
                }
            }
        }
    }

    SetPlainFileSize(entry, size);
    entry->rawKey = key;
    RegisterFoundVideoRecord(record);
    QString detail;
    if (!tags.date.isEmpty())
        detail += QLatin1Char('(') + QString::fromLatin1(tags.date).replace(QLatin1Char(':'), QLatin1Char('-'))
                  + QLatin1Char(')');
    detail += QString::fromLatin1(tags.camera);
    if (detail.isEmpty())
        detail = QString::number(startSector);
    else
        FinishDetailText(detail, startSector);
    raw.RawFileDetailText = detail;
    return true;
}

} // namespace

bool MovieChunksLookLikeMedia(const RawFileSys &raw, quint8 drive, qint64 startSector)
{
    SectorWindow w(raw, drive, startSector, 2);
    if (!w.Load(0))
        return false;
    bool passed = false;
    WalkChunkTables(raw, drive, startSector, w.Be32(0), ChunkWalkWithMdat,
                    [&](const quint8 *b, std::size_t bytes, std::size_t at, bool wide) {
                        if (at + 16 > bytes)
                            return true;
                        const quint32 count = ReadBigEndian32(b + at + 12);
                        const std::size_t width = wide ? 8 : 4;
                        int good = 0;
                        bool failed = false;
                        for (quint64 i = 0; i < count && !failed; ++i) {
                            const quint64 e = at + 16 + i * width;
                            if (e + width > bytes)
                                break;
                            const quint64 c = wide ? ReadBigEndian64(b + e) : ReadBigEndian32(b + e);
                            if (!w.Load(c))
                                break;
                            const std::size_t o = w.Offset();
                            if (w.Byte(o) != 0) {
                                failed = true;
                                break;
                            }
                            const quint32 length = w.Be32(o) & 0xFFFFFF;
                            if (length != 0 && !w.Load(c + length)) {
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

bool GetMovSize(RawFileSys &raw, FoundEntry *entry, quint8 drive, qint64 startSector, quint8 brawFlag,
                quint8 removable, quint8 *skipFlag)
{
    Q_UNUSED(skipFlag); // the scan goes on inside a movie: it may hold other files' headers
    SectorWindow w(raw, drive, startSector, 2);
    if (!w.Load(0))
        return false;
    quint64 total = 0;
    if (w.Is(4, "ftyp")) {
        if (!IsQuickTimeBrand(w))
            return false;
        total = w.Be32(0);
    }
    bool moov = false;
    bool mdat = false;
    MovieHeaderScan scan;
    while (!FinderStopRequested() && w.Load(total)) {
        const std::size_t o = w.Offset();
        const quint64 size = IsoBoxSize(w, o);
        if (w.Is(o + 4, "moov")) {
            if (size == 0)
                break;
            const HeaderVerdict verdict = ScanMovieHeader(raw, drive, startSector, total, size, brawFlag, scan);
            if (verdict == HeaderVerdict::Refused)
                return false;
            if (verdict == HeaderVerdict::Unreadable)
                break;
            moov = true;
        } else if (w.Is(o + 4, "mdat")) {
            mdat = true;
        } else if (w.IsAny(o + 4, {"ftyp", "free", "wide", "skip", "pict", "junk", "pnot", "uuid", "PICT", "meta"})) {
            moov = moov || w.Is(o + 4, "free");
        } else {
            break;
        }
        if (size == 0 || !AdvancePosition(total, size))
            break;
    }

    if (scan.tags.modelCode)
        SetCameraModel(*entry, quint8(scan.tags.modelCode));
    else if (removable) {
        if (!(moov && mdat && MovieChunksLookLikeMedia(raw, drive, startSector)))
            return RecordQuickTimeMovie(raw, entry, drive, startSector);
    } else if (!(moov && mdat)) {
        return false;
    }

    SetPlainFileSize(entry, total);
    if (!scan.tags.date.isEmpty())
        SetContentTimeFromText(*entry, scan.tags.date, kFoundDateShift);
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

bool GetMp4Size(RawFileSys &raw, FoundEntry *entry, quint8 drive, qint64 startSector, quint8 variant,
                quint8 removable)
{
    SectorWindow w(raw, drive, startSector, 2);
    if (!w.Load(0) || !Mp4BrandAccepted(w, variant))
        return false;
    quint64 position = w.Be32(0);
    bool moov = false;
    bool mdat = false;
    while (!FinderStopRequested() && w.Load(position)) {
        const std::size_t o = w.Offset();
        const quint64 size = IsoBoxSize(w, o);
        if (w.Is(o + 4, "moov"))
            moov = true;
        else if (w.Is(o + 4, "mdat"))
            mdat = true;
        else if (!w.IsAny(o + 4, {"uuid", "free", "moof", "mfra", "lgee", "junk", "skip", "wide", "lgtn", "meta"}))
            break;
        if (size == 0 || !AdvancePosition(position, size))
            break;
    }
    if (removable && !(moov && mdat && MovieChunksLookLikeMedia(raw, drive, startSector)))
        return RecordMp4Movie(raw, entry, drive, startSector, variant);
    if (position == 0)
        return false;
    SetPlainFileSize(entry, position);
    return true;
}

bool RecordQuickTimeMovie(RawFileSys &raw, FoundEntry *entry, quint8 drive, qint64 startSector)
{
    return RecordFragmentedMovie(raw, entry, drive, startSector, StageForm{true, 0, 106});
}

bool RecordMp4Movie(RawFileSys &raw, FoundEntry *entry, quint8 drive, qint64 startSector, quint8 variant)
{
    return RecordFragmentedMovie(raw, entry, drive, startSector, StageForm{false, variant, 126});
}

void RegisterMovieFinders(SizeFinderRegistry &registry)
{
    const auto mov = [](quint8 braw) {
        return [braw](const SizeFinderCall &c) {
            return GetMovSize(c.engine, c.entry, c.drive, c.startSector, braw, braw ? 0 : c.removable, c.skipFlag);
        };
    };
    for (quint16 id = 50; id <= 58; ++id)
        registry.Register(id, mov(0));
    registry.Register(126, mov(0));
    registry.Register(269, mov(1));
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
