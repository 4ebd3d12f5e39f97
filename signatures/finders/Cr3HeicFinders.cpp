#include "signatures/finders/Cr3HeicFinders.h"

#include "model/FoundEntry.h"
#include "signatures/engine/RawFileSys.h"
#include "signatures/engine/SizeFinderRegistry.h"
#include "signatures/engine/SourceWindow.h"
#include "signatures/finders/FinderOutputs.h"
#include "signatures/finders/TiffRules.h"
#include "signatures/finders/MediaWindow.h"
#include "signatures/finders/MovieFinders.h"
#include "signatures/finders/WindowValues.h"

#include <QByteArray>
#include <QString>

#include <cstring>

namespace {

constexpr quint32 kWindowSectors = 4;

// The camera text of both formats: Make, then Model, at most 127 bytes.
struct PictureTags
{
    QByteArray camera;
    QByteArray date;
};

QByteArray TextAt(const SourceWindow &w, quint64 at, quint64 length)
{
    const char *p = reinterpret_cast<const char *>(w.At(at));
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
    PictureExtents pictures; // preview offset, length; thumbnail offset, length
};

// Every 12-byte step from `first` to the window's end read as a little-endian
// IFD entry (the entry count is not trusted), handed to `take`.
template <typename Take>
void ForEachLooseEntry(const SourceWindow &w, quint64 first, Take take)
{
    for (quint64 e = first; w.Holds(e, 12); e += 12)
        take(e, Le16At(w, e), Le16At(w, e + 2), Le32At(w, e + 4), Le32At(w, e + 8));
}

// CMT1's IFD: Make, Model and DateTime.
void ReadCmt1(const SourceWindow &w, quint64 cmt1, Cr3Facts &f)
{
    if (!BytesAt(w, cmt1 + 8, "II*\0", 4) || !w.Holds(cmt1 + 12, 4))
        return;
    const quint64 tiff = cmt1 + 8;
    const quint64 buffer = w.Capacity();
    ForEachLooseEntry(w, tiff + Le32At(w, cmt1 + 12) + 2, [&](quint64, quint16 tag, quint16 type, quint32 count,
                                                                 quint32 offset) {
        const quint64 length = quint64(TiffTypeBytes(type)) * count;
        if (length == 0 || length >= buffer || offset >= buffer || !w.Holds(tiff + offset, length))
            return;
        const quint64 at = tiff + offset;
        if (tag == 306)
            f.tags.date = TextAt(w, at, length);
        else if (tag == 271 && length - 1 <= 127)
            f.tags.camera = TextAt(w, at, length - 1) + ' ';
        else if (tag == 272 && quint64(f.tags.camera.size()) + length <= 127)
            f.tags.camera += TextAt(w, at, length);
    });
}

// The Canon boxes at their fixed places: CNCV, CCTP, CTBO, free, CMT1 in the
// first window, then CMT2 (dimensions), CMT3, CMT4, THMB (thumbnail), the
// movie header's "mvhd", its tracks, and the "uuid" holding the preview.
// False when a read fails: the file is then sized by its "ftyp" alone.
bool ReadCanonBoxes(SourceWindow &w, Cr3Facts &f)
{
    if (!w.LoadAt(0))
        return false;
    quint64 box = 56;
    for (const char *type : {"CNCV", "CCTP", "CTBO", "free", "CMT1"}) {
        if (!TextIsAt(w, box + 4, type))
            return true;
        if (std::strcmp(type, "CMT1") != 0)
            box += Be32At(w, box);
    }
    ReadCmt1(w, box, f);

    quint64 position = box;
    auto next = [&] { return AdvanceOffset(position, Be32At(w, position)); };
    if (!next() || !ReachOffset(w, position))
        return false;
    if (TextIsAt(w, position + 4, "CMT2")) {
        if (!w.Holds(position + 12, 4))
            return false;
        if (BytesAt(w, position + 8, "II*\0", 4))
            ForEachLooseEntry(w, position + 8 + Le32At(w, position + 12) + 2,
                              [&](quint64 e, quint16 tag, quint16, quint32, quint32) {
                                  if (tag == 0xA002)
                                      f.width = Le32At(w, e + 8);
                                  else if (tag == 0xA003)
                                      f.height = Le32At(w, e + 8);
                              });
    }
    if (!next())
        return true;
    for (const char *type : {"CMT3", "CMT4", "THMB"}) {
        if (!ReachOffset(w, position))
            return false;
        if (!TextIsAt(w, position + 4, type))
            return true;
        if (std::strcmp(type, "THMB") == 0 && TextIsAt(w, position + 24, "\xFF\xD8")) {
            f.pictures.values[2] = quint32(position + 24);
            f.pictures.values[3] = Be32At(w, position + 16);
        }
        if (!next())
            return true;
    }
    if (!ReachOffset(w, position))
        return false;
    if (!TextIsAt(w, position + 4, "mvhd") || !next())
        return true;
    while (!FinderStopped()) {
        if (!ReachOffset(w, position))
            return false;
        if (TextIsAt(w, position + 4, "uuid") && TextIsAt(w, position + 36, "PRVW")) {
            if (TextIsAt(w, position + 56, "\xFF\xD8")) {
                f.pictures.values[0] = quint32(position + 56);
                f.pictures.values[1] = Be32At(w, position + 52);
            }
            return true;
        }
        const quint32 size = Be32At(w, position);
        if (!(TextIsAt(w, position + 4, "trak") || TextIsAt(w, position + 4, "uuid")) || size == 0 || !next())
            return true;
    }
    return true;
}

// --- HEIC --------------------------------------------------------------------------------------

// Make, Model and DateTime of the TIFF header at file offset `tiff` ("II*"
// and a zero byte, or "MM", 0, "*"); a value's length is its count.
void ReadHeicTags(SourceWindow &w, quint64 tiff, PictureTags &tags)
{
    if (!ReachOffset(w, tiff))
        return;
    bool big;
    if (BytesAt(w, tiff, "II*\0", 4))
        big = false;
    else if (BytesAt(w, tiff, "MM\0*", 4))
        big = true;
    else
        return;
    const quint64 ifd = tiff + U32At(w, tiff + 4, big);
    if (!w.Holds(ifd, 2))
        return;
    const quint16 count = U16At(w, ifd, big);
    for (quint32 i = 0; i < count; ++i) {
        const quint64 e = ifd + 2 + 12 * quint64(i);
        if (!w.Holds(e, 12))
            break;
        const quint16 tag = U16At(w, e, big);
        const quint32 length = U32At(w, e + 4, big);
        const quint64 at = tiff + U32At(w, e + 8, big);
        if (length == 0 || !w.Holds(at, length))
            continue;
        if (tag == 271 && length < 128) {
            // The value's last byte, its terminating zero, becomes the space.
            QByteArray make(reinterpret_cast<const char *>(w.At(at)), int(length));
            make[int(length) - 1] = ' ';
            tags.camera = make.left(int(qstrnlen(make.constData(), uint(make.size()))));
        } else if (tag == 272 && quint64(tags.camera.size()) + length < 128) {
            tags.camera += TextAt(w, at, length);
        } else if (tag == 306) {
            tags.date = TextAt(w, at, length);
        }
    }
}

// Where the EXIF item of a metadata-first HEIC begins, looked for at its
// media data box (file offset `mdat`): right after it, or one item on,
// behind an XMP packet, or a further item on.
void FindMetaFirstExif(SourceWindow &w, quint64 mdat, PictureTags &tags)
{
    if (!w.LoadAt(mdat))
        return;
    const quint64 before = mdat - w.Begin() > 36 ? Be32At(w, mdat - 36) : 0;
    const quint64 lead = Be32At(w, mdat + 16);
    if (TextIsAt(w, mdat + 20, "Exif"))
        return ReadHeicTags(w, mdat + 20 + lead, tags);
    const quint64 d2 = mdat + 20 + lead;
    if (!ReachOffset(w, d2))
        return;
    if (TextIsAt(w, d2 + 4, "Exif"))
        return ReadHeicTags(w, d2 + 4 + Be32At(w, d2), tags);
    if (TextIsAt(w, d2, "<x:xmpmeta")) {
        if (TextIsAt(w, d2 + 367, "Exif"))
            ReadHeicTags(w, d2 + 367 + Be32At(w, d2 + 363), tags);
        return;
    }
    const quint64 d3 = d2 + before;
    if (ReachOffset(w, d3) && TextIsAt(w, d3 + 4, "Exif"))
        ReadHeicTags(w, d3 + 4 + Be32At(w, d3), tags);
}

// The item boxes after "iinf" of a media-data-first HEIC: the EXIF item's
// place is the last location of "iloc", read just before "idat"/"iref".
void FindDataFirstExif(SourceWindow &w, quint64 position, bool motionPhoto, PictureTags &tags)
{
    while (!FinderStopped() && ReachOffset(w, position)) {
        if (TextIsAt(w, position + 4, "pitm") || TextIsAt(w, position + 4, "iprp") || TextIsAt(w, position + 4, "iloc")) {
            const quint32 size = Be32At(w, position);
            if (size == 0 || !AdvanceOffset(position, size))
                return;
            continue;
        }
        if (!TextIsAt(w, position + 4, "idat") && !TextIsAt(w, position + 4, "iref"))
            return;
        const quint64 back = motionPhoto ? 24 : 8;
        if (position < back || !EnsureAt(w, position - back, 4))
            return;
        const quint64 item = Be32At(w, position - back);
        if (ReachOffset(w, item) && TextIsAt(w, item + 4, "Exif"))
            ReadHeicTags(w, item + 4 + Be32At(w, item), tags);
        return;
    }
}

// The first window of a file whose "ftyp" names the major brand `major`;
// false when it cannot be read or names another.
bool LoadBranded(SourceWindow &w, const char *major)
{
    return w.LoadAt(0) && TextIsAt(w, 4, "ftyp") && TextIsAt(w, 8, major);
}

} // namespace

bool GetCr3Size(RawFileSys &raw, FoundEntry *entry, quint8 drive, qint64 startSector)
{
    SourceWindow w(raw, drive, startSector, kWindowSectors * raw.SectorBytes());
    if (!LoadBranded(w, "crx "))
        return false;
    Cr3Facts f;
    quint64 position = Be32At(w, 0);
    if (ReadCanonBoxes(w, f)) {
        while (!FinderStopped() && ReachOffset(w, position)) {
            if (!TextIsAt(w, position + 4, "moov") && !TextIsAt(w, position + 4, "mdat") && !TextIsAt(w, position + 4, "uuid")
                && !TextIsAt(w, position + 4, "free"))
                break;
            const quint64 size = BoxSizeAt(w, position);
            if (size == 0 || !AdvanceOffset(position, size))
                break;
        }
    }

    quint64 size = position;
    // A CR3's recording time is stored as it stands.
    if (!f.tags.date.isEmpty())
        SetContentTime(*entry, ContentTimeOfDateText(f.tags.date.constData(), size_t(f.tags.date.size()))
                                   - kContentTimeShift);
    QString detail = DetailOf(f.tags);
    AppendDimensionText(detail, f.width, f.height);
    FinishDetailText(detail, startSector);
    raw.RawFileDetailText = detail;
    quint32 *p = f.pictures.values;
    if (p[0] == 0)
        p[1] = quint32(size);
    if (size == 0 && (p[1] != 0 || p[3] != 0))
        size = f.pictures.LongerPictureEnd();
    entry->size = size;
    f.pictures.StoreIn(*entry);
    return true;
}

bool GetHeicSize(RawFileSys &raw, FoundEntry *entry, quint8 drive, qint64 startSector)
{
    SourceWindow w(raw, drive, startSector, kWindowSectors * raw.SectorBytes());
    if (!LoadBranded(w, "heic"))
        return false;
    PictureTags tags;
    quint64 position = Be32At(w, 0);
    bool dataFirst = false;
    if (ReachOffset(w, position) && TextIsAt(w, position + 4, "mdat")) {
        dataFirst = true;
        AdvanceOffset(position, BoxSizeAt(w, position));
    }
    bool items = false;
    bool motionPhoto = false;
    quint64 itemStart = 0;
    while (!FinderStopped() && ReachOffset(w, position)) {
        const quint64 size = BoxSizeAt(w, position);
        if (!dataFirst) {
            if (TextIsAt(w, position + 4, "meta")) {
                if (size == 0 || !AdvanceOffset(position, size))
                    break;
                continue;
            }
            if (TextIsAt(w, position + 4, "mdat")) {
                // Its own size (the 64-bit one when the size field is 1),
                // taken before the EXIF search moves the window.
                FindMetaFirstExif(w, position, tags);
                AdvanceOffset(position, size);
            }
            break;
        }
        if (TextIsAt(w, position + 4, "mpvd")) {
            // A motion photo's video: its own boxes follow its header.
            motionPhoto = true;
            if (!AdvanceOffset(position, 8))
                break;
            if (ReachOffset(w, position) && TextIsAt(w, position + 4, "ftyp"))
                AdvanceOffset(position, Be32At(w, position));
            continue;
        }
        const bool last = TextIsAt(w, position + 4, "sefd");
        if (!last && !TextIsAt(w, position + 4, "mdat") && !TextIsAt(w, position + 4, "moov") && !TextIsAt(w, position + 4, "meta"))
            break;
        if (TextIsAt(w, position + 4, "meta") && TextIsAt(w, position + 50, "iinf")) {
            items = true;
            itemStart = position + 46 + Be32At(w, position + 46);
        }
        if (size == 0 || !AdvanceOffset(position, size) || last)
            break;
    }
    if (dataFirst && items)
        FindDataFirstExif(w, itemStart, motionPhoto, tags);

    SetWholeFileSize(*entry, position);
    if (!tags.date.isEmpty())
        SetContentTime(*entry, ContentTimeOfDateText(tags.date.constData(), size_t(tags.date.size())));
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
