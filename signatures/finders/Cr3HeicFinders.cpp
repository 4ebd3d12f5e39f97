#include "signatures/finders/Cr3HeicFinders.h"

#include "model/FoundEntry.h"
#include "signatures/engine/RawFileSys.h"
#include "signatures/engine/SizeFinderRegistry.h"
#include "signatures/finders/FinderSupport.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstring>

namespace {

constexpr quint32 kWindowSectors = 4;

// The camera text of both formats: Make, then Model, at most 127 bytes.
struct PictureTags
{
    QByteArray camera;
    QByteArray date;
};

QByteArray TextAt(const SectorWindow &w, std::size_t at, quint64 length)
{
    const char *p = reinterpret_cast<const char *>(w.Data() + at);
    return QByteArray(p, int(qstrnlen(p, uint(length))));
}

QString DetailOf(const PictureTags &tags)
{
    const int n = tags.camera.size();
    return n >= 1 && n <= 127 ? QString::fromLatin1(tags.camera) : QString();
}

// --- CR3 ---------------------------------------------------------------------------------------

struct Cr3Facts
{
    PictureTags tags;
    quint32 width = 0;
    quint32 height = 0;
    quint32 pictures[4] = {}; // preview offset, length; thumbnail offset, length
};

// Every 12-byte step from `first` to the window's end read as a little-endian
// IFD entry (the entry count is not trusted), handed to `take`.
template <typename Take>
void ForEachLooseEntry(const SectorWindow &w, std::size_t first, Take take)
{
    for (std::size_t e = first; w.Holds(e, 12); e += 12)
        take(e, w.Le16(e), w.Le16(e + 2), w.Le32(e + 4), w.Le32(e + 8));
}

// CMT1's IFD: Make, Model and DateTime.
void ReadCmt1(const SectorWindow &w, std::size_t cmt1, Cr3Facts &f)
{
    if (!w.Is(cmt1 + 8, "II*\0") || !w.Holds(cmt1 + 12, 4))
        return;
    const std::size_t tiff = cmt1 + 8;
    const quint64 first = quint64(tiff) + w.Le32(cmt1 + 12) + 2;
    if (first > w.Size())
        return;
    ForEachLooseEntry(w, std::size_t(first), [&](std::size_t, quint16 tag, quint16 type, quint32 count,
                                                 quint32 offset) {
        const quint64 length = quint64(TiffTypeBytes(type)) * count;
        if (length == 0 || length >= w.Size() || offset >= w.Size())
            return;
        const quint64 at = quint64(tiff) + offset;
        if (!w.Holds(std::size_t(at), std::size_t(length)))
            return;
        if (tag == 306) {
            f.tags.date = TextAt(w, std::size_t(at), length);
        } else if (tag == 271 && length - 1 <= 127) {
            f.tags.camera = TextAt(w, std::size_t(at), length - 1) + ' ';
        } else if (tag == 272 && quint64(f.tags.camera.size()) + length <= 127) {
            f.tags.camera += TextAt(w, std::size_t(at), length);
        }
    });
}

// The Canon boxes at their fixed places: CNCV, CCTP, CTBO, free, CMT1 in the
// first window, then CMT2 (dimensions), CMT3, CMT4, THMB (thumbnail), the
// movie header's "mvhd", its tracks, and the "uuid" holding the preview.
// False when a read fails: the file is then sized by its "ftyp" alone.
bool ReadCanonBoxes(SectorWindow &w, Cr3Facts &f)
{
    if (!w.Load(0))
        return false;
    std::size_t box = 56;
    for (const char *type : {"CNCV", "CCTP", "CTBO", "free", "CMT1"}) {
        if (!w.Is(box + 4, type))
            return true;
        if (std::strcmp(type, "CMT1") != 0)
            box += w.Be32(box);
    }
    ReadCmt1(w, box, f);

    quint64 position = box;
    auto next = [&](std::size_t at) { return AdvancePosition(position, w.Be32(at)); };
    if (!next(box) || !w.Load(position))
        return false;
    std::size_t o = w.Offset();
    if (w.Is(o + 4, "CMT2")) {
        if (!w.Holds(o + 12, 4))
            return false;
        if (w.Is(o + 8, "II*\0")) {
            const quint64 first = quint64(o) + 8 + w.Le32(o + 12) + 2;
            if (first <= w.Size())
                ForEachLooseEntry(w, std::size_t(first), [&](std::size_t e, quint16 tag, quint16, quint32, quint32) {
                    if (tag == 0xA002)
                        f.width = w.Le32(e + 8);
                    else if (tag == 0xA003)
                        f.height = w.Le32(e + 8);
                });
        }
    }
    if (!next(o))
        return true;
    for (const char *type : {"CMT3", "CMT4", "THMB"}) {
        if (!w.Load(position))
            return false;
        o = w.Offset();
        if (!w.Is(o + 4, type))
            return true;
        if (std::strcmp(type, "THMB") == 0 && w.Is(o + 24, "\xFF\xD8")) {
            f.pictures[2] = quint32(position + 24);
            f.pictures[3] = w.Be32(o + 16);
        }
        if (!next(o))
            return true;
    }
    if (!w.Load(position))
        return false;
    o = w.Offset();
    if (!w.Is(o + 4, "mvhd") || !next(o))
        return true;
    while (!FinderStopRequested()) {
        if (!w.Load(position))
            return false;
        o = w.Offset();
        if (w.Is(o + 4, "uuid") && w.Is(o + 36, "PRVW")) {
            if (w.Is(o + 56, "\xFF\xD8")) {
                f.pictures[0] = quint32(position + 56);
                f.pictures[1] = w.Be32(o + 52);
            }
            return true;
        }
        if (!w.IsAny(o + 4, {"trak", "uuid"}) || w.Be32(o) == 0 || !next(o))
            return true;
    }
    return true;
}

// --- HEIC --------------------------------------------------------------------------------------

// Make, Model and DateTime of the TIFF header at file position `tiff` ("II*"
// and a zero byte, or "MM", 0, "*"); a value's length is its count.
void ReadHeicTags(SectorWindow &w, quint64 tiff, PictureTags &tags)
{
    if (!w.Load(tiff))
        return;
    const std::size_t t = w.Offset();
    bool big;
    if (w.Is(t, "II*\0"))
        big = false;
    else if (w.Is(t, "MM\0*"))
        big = true;
    else
        return;
    const quint64 ifd = quint64(t) + w.U32(t + 4, big);
    if (ifd > w.Size() || !w.Holds(std::size_t(ifd), 2))
        return;
    const quint16 count = w.U16(std::size_t(ifd), big);
    for (quint32 i = 0; i < count; ++i) {
        const std::size_t e = std::size_t(ifd) + 2 + 12 * std::size_t(i);
        if (!w.Holds(e, 12))
            break;
        const quint16 tag = w.U16(e, big);
        const quint32 length = w.U32(e + 4, big);
        const quint64 at = quint64(t) + w.U32(e + 8, big);
        const bool inside = at <= w.Size() && w.Holds(std::size_t(at), length);
        if (!inside || length == 0)
            continue;
        if (tag == 271 && length < 128) {
            // The value's last byte, its terminating zero, becomes the space.
            QByteArray make(reinterpret_cast<const char *>(w.Data() + at), int(length));
            make[int(length) - 1] = ' ';
            tags.camera = make.left(int(qstrnlen(make.constData(), uint(make.size()))));
        } else if (tag == 272 && quint64(tags.camera.size()) + length < 128) {
            tags.camera += TextAt(w, std::size_t(at), length);
        } else if (tag == 306) {
            tags.date = TextAt(w, std::size_t(at), length);
        }
    }
}

// Where the EXIF item of a metadata-first HEIC begins, looked for at its
// media data box (file position `mdat`): right after it, or one item on,
// behind an XMP packet, or a further item on.
void FindMetaFirstExif(SectorWindow &w, quint64 mdat, PictureTags &tags)
{
    if (!w.Load(mdat))
        return;
    const std::size_t a = w.Offset();
    const quint32 before = a > 36 ? w.Be32(a - 36) : 0;
    const quint32 lead = w.Be32(a + 16);
    if (w.Is(a + 20, "Exif"))
        return ReadHeicTags(w, mdat + 20 + lead, tags);
    const quint64 d2 = mdat + 20 + lead;
    if (!w.Load(d2))
        return;
    std::size_t o = w.Offset();
    if (w.Is(o + 4, "Exif"))
        return ReadHeicTags(w, d2 + 4 + w.Be32(o), tags);
    if (w.Is(o, "<x:xmpmeta")) {
        if (w.Is(o + 367, "Exif"))
            ReadHeicTags(w, d2 + 367 + w.Be32(o + 363), tags);
        return;
    }
    const quint64 d3 = d2 + before;
    if (!w.Load(d3))
        return;
    o = w.Offset();
    if (w.Is(o + 4, "Exif"))
        ReadHeicTags(w, d3 + 4 + w.Be32(o), tags);
}

// The item boxes after "iinf" of a media-data-first HEIC: the EXIF item's
// position is the last location of "iloc", read just before "idat"/"iref".
void FindDataFirstExif(SectorWindow &w, quint64 position, bool motionPhoto, PictureTags &tags)
{
    while (!FinderStopRequested() && w.Load(position)) {
        const std::size_t o = w.Offset();
        if (w.IsAny(o + 4, {"pitm", "iprp", "iloc"})) {
            const quint32 size = w.Be32(o);
            if (size == 0 || !AdvancePosition(position, size))
                return;
            continue;
        }
        if (!w.IsAny(o + 4, {"idat", "iref"}))
            return;
        const quint64 back = motionPhoto ? 24 : 8;
        if (position < back || !w.Load(position - back))
            return;
        const quint64 item = w.Be32(w.Offset());
        if (w.Load(item) && w.Is(w.Offset() + 4, "Exif"))
            ReadHeicTags(w, item + 4 + w.Be32(w.Offset()), tags);
        return;
    }
}

} // namespace

bool GetCr3Size(RawFileSys &raw, FoundEntry *entry, quint8 drive, qint64 startSector)
{
    SectorWindow w(raw, drive, startSector, kWindowSectors);
    if (!w.Load(0) || !w.Is(4, "ftyp") || !w.Is(8, "crx "))
        return false;
    quint64 position = w.Be32(0);
    Cr3Facts f;
    if (ReadCanonBoxes(w, f)) {
        while (!FinderStopRequested() && w.Load(position)) {
            const std::size_t o = w.Offset();
            if (!w.IsAny(o + 4, {"moov", "mdat", "uuid", "free"}))
                break;
            const quint64 size = IsoBoxSize(w, o);
            if (size == 0 || !AdvancePosition(position, size))
                break;
        }
    }

    quint64 size = position;
    if (!f.tags.date.isEmpty())
        SetContentTimeFromText(*entry, f.tags.date, 0);
    QString detail = DetailOf(f.tags);
    if (f.width != 0 && f.height != 0 && f.width < 10000 && f.height < 10000) {
        if (!detail.isEmpty())
            detail += QLatin1Char('-');
        detail += QString::number(f.width) + QLatin1Char('x') + QString::number(f.height);
    }
    FinishDetailText(detail, startSector);
    raw.RawFileDetailText = detail;
    if (f.pictures[0] == 0)
        f.pictures[1] = quint32(size);
    if (size == 0 && (f.pictures[1] != 0 || f.pictures[3] != 0))
        size = f.pictures[3] < f.pictures[1] ? quint64(f.pictures[0]) + f.pictures[1]
                                             : quint64(f.pictures[2]) + f.pictures[3];
    entry->size = size;
    if (entry->extent)
        std::copy(std::begin(f.pictures), std::end(f.pictures), entry->extent->values);
    return true;
}

bool GetHeicSize(RawFileSys &raw, FoundEntry *entry, quint8 drive, qint64 startSector)
{
    SectorWindow w(raw, drive, startSector, kWindowSectors);
    if (!w.Load(0) || !w.Is(4, "ftyp") || !w.Is(8, "heic"))
        return false;
    quint64 position = w.Be32(0);
    PictureTags tags;
    bool dataFirst = false;
    if (w.Load(position) && w.Is(w.Offset() + 4, "mdat")) {
        dataFirst = true;
        AdvancePosition(position, IsoBoxSize(w, w.Offset()));
    }
    bool items = false;
    bool motionPhoto = false;
    quint64 itemStart = 0;
    while (!FinderStopRequested() && w.Load(position)) {
        const std::size_t o = w.Offset();
        const quint64 size = IsoBoxSize(w, o);
        if (!dataFirst) {
            if (w.Is(o + 4, "meta")) {
                if (size == 0 || !AdvancePosition(position, size))
                    break;
                continue;
            }
            if (w.Is(o + 4, "mdat")) {
                // The box's own size (the 64-bit one when its size field is
                // 1), taken before the EXIF search moves the window.
                const quint64 mdat = position;
                FindMetaFirstExif(w, mdat, tags);
                AdvancePosition(position, size);
            }
            break;
        }
        if (w.Is(o + 4, "mpvd")) {
            // A motion photo's video: its own boxes follow its header.
            motionPhoto = true;
            if (!AdvancePosition(position, 8))
                break;
            if (w.Load(position) && w.Is(w.Offset() + 4, "ftyp"))
                AdvancePosition(position, w.Be32(w.Offset()));
            continue;
        }
        if (size == 0)
            break;
        if (w.Is(o + 4, "meta") && w.Is(o + 50, "iinf")) {
            items = true;
            itemStart = position + 46 + w.Be32(o + 46);
        }
        if (!w.IsAny(o + 4, {"mdat", "moov", "meta", "sefd"}) || !AdvancePosition(position, size)
            || w.Is(o + 4, "sefd"))
            break;
    }
    if (dataFirst && items)
        FindDataFirstExif(w, itemStart, motionPhoto, tags);

    SetPlainFileSize(entry, position);
    if (!tags.date.isEmpty())
        SetContentTimeFromText(*entry, tags.date, kFoundDateShift);
    QString detail = DetailOf(tags);
    FinishDetailText(detail, startSector);
    raw.RawFileDetailText = detail;
    return true;
}

void RegisterCr3HeicFinders(SizeFinderRegistry &registry)
{
    registry.Register(270, [](const SizeFinderCall &c) {
        return GetCr3Size(c.engine, c.entry, c.drive, c.startSector);
    });
    registry.Register(251, [](const SizeFinderCall &c) {
        return GetHeicSize(c.engine, c.entry, c.drive, c.startSector);
    });
}
