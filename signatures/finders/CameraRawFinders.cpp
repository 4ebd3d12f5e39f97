#include "signatures/finders/CameraRawFinders.h"

#include "model/FoundEntry.h"
#include "signatures/engine/RawFileSys.h"
#include "signatures/finders/FinderOutputs.h"
#include "signatures/finders/TiffRules.h"
#include "signatures/finders/WindowValues.h"

#include <QByteArray>

#include <cstring>

namespace {

constexpr quint64 kWholeRead = 20971520;

constexpr quint16 kTagMake = 0x010F;
constexpr quint16 kTagModel = 0x0110;
constexpr quint16 kTagDateTime = 0x0132;
constexpr quint16 kTagExifIfd = 0x8769;
constexpr quint16 kTagMakerNote = 0x927C;
constexpr quint16 kTagDngVersion = 0xC612;

// One 12-byte directory entry as read from the window.
struct ExifEntry
{
    quint16 tag = 0;
    quint16 type = 0;
    quint32 count = 0;
    quint32 value = 0;    // the value field, read as a number
    quint64 valueAt = 0;  // where the value's bytes are: in the field or at base + value
    quint64 length = 0;   // the value's length in bytes
};

// Walks the `count` entries from `first` on, in the given order, values
// counted from `base`; `visit` returns false to end the walk. Ends at the
// first entry not wholly in the window and on a stop request. Returns the
// position where the walk ended.
template <typename Visit>
quint64 WalkEntries(const SourceWindow &w, quint64 first, quint32 count, quint64 base, bool big, Visit visit)
{
    quint64 at = first;
    for (quint32 k = 0; k < count; ++k, at += 12) {
        if (FinderStopped() || !w.Holds(at, 12))
            break;
        ExifEntry e;
        e.tag = U16At(w, at, big);
        e.type = U16At(w, at + 2, big);
        e.count = U32At(w, at + 4, big);
        e.value = U32At(w, at + 8, big);
        e.length = TiffValueLength(e.type, e.count);
        e.valueAt = e.length <= 4 ? at + 8 : base + e.value;
        if (!visit(e))
            break;
    }
    return at;
}

// The MakerNote entry's value of the big-endian EXIF directory at `at`
// (values counted from `base`); 0 when there is none.
quint32 MakerNoteOffset(const SourceWindow &w, quint64 at, quint64 base)
{
    quint32 note = 0;
    WalkEntries(w, at + 2, Be16At(w, at), base, true, [&](const ExifEntry &en) {
        if (en.tag == kTagMakerNote)
            note = en.value;
        return en.tag != kTagMakerNote;
    });
    return note;
}

// The bytes of an entry's value, when they all lie in the window.
QByteArray ValueOf(const SourceWindow &w, const ExifEntry &e, quint64 most = 0xFFFFFFFFull)
{
    if (e.length == 0 || e.length > most || !w.Holds(e.valueAt, e.length))
        return QByteArray();
    return QByteArray(reinterpret_cast<const char *>(w.At(e.valueAt)), int(e.length));
}

// "Make Model": the Make value (1 to 128 bytes) with its last byte made a
// blank, then the Model value while the two stay below 128 bytes.
struct CameraText
{
    QByteArray text;
    bool samsung = false;

    void TakeMake(const QByteArray &make)
    {
        if (make.isEmpty() || make.size() > 128)
            return;
        text = make;
        text[text.size() - 1] = ' ';
        samsung = text.startsWith("SAMSUNG");
    }
    void TakeModel(const QByteArray &model)
    {
        if (!text.isEmpty() && text.size() + model.size() < 128)
            text += model;
    }
    QString Text() const { return QString::fromLatin1(text.constData(), int(qstrnlen(text.constData(), size_t(text.size())))); }
};

// The closing steps of CRW, RAF and X3F: the first picture's length from
// the size when it has no offset, then the size from the longer picture
// when none was found.
void ClosePictures(FoundEntry &e, quint64 size, PictureExtents &x)
{
    if (x.values[0] == 0)
        x.values[1] = quint32(size);
    if (size == 0 && (x.values[1] != 0 || x.values[3] != 0))
        size = x.LongerPictureEnd();
    e.size = size;
    x.StoreIn(e);
}

void SetDate(FoundEntry &e, const QByteArray &date)
{
    if (!date.isEmpty())
        SetContentTime(e, ContentTimeOfDateText(date.constData(), size_t(date.size())));
}

// --- Canon CRW --------------------------------------------------------------------------------

bool SizeCrw(const SizeFinderCall &c)
{
    SourceWindow w(c, kWholeRead);
    if (!w.LoadAt(0) || !BytesAt(w, 0, "II", 2) || !BytesAt(w, 6, "HEAPCCDR", 8))
        return false;
    const quint64 heap = Le32At(w, 2);
    quint64 size = 0;
    quint64 name = 0, info = 0, maker = 0, props = 0;
    PictureExtents x;
    if (!FinderStopped() && heap < w.End()) {
        // A record of tag 0x1031 and size 34 leads into the heap's records.
        const void *hit = memmem(w.At(heap), size_t(w.End() - heap), "\x31\x10\x22\x00\x00\x00", 6);
        quint64 r = hit ? heap + quint64(static_cast<const quint8 *>(hit) - w.At(heap)) + 6 : w.End();
        while (w.Holds(r + 2, 4) && !FinderStopped()) {
            const quint16 tag = Le16At(w, r);
            const quint32 length = Le32At(w, r + 2), offset = Le32At(w, r + 6);
            quint64 step = 10;
            bool end = false;
            switch (tag) {
            case 0x0816: name = offset; break;
            case 0x1810: info = offset; break;
            case 0x2807: maker = offset; break;
            case 0x2007: x.values[0] = quint32(offset + heap); x.values[1] = length; break;
            case 0x2008: x.values[2] = quint32(offset + heap); x.values[3] = length; break;
            case 0x300b: step = 16; break;
            case 0x300a: {
                // The image properties: the table of the heap's records
                // (a 2-byte count, the records, a 4-byte table offset).
                props = offset;
                const quint64 table = heap + Le32At(w, r + 10);
                size = table + 6 + 10 * quint64(Le16At(w, table));
                end = true;
                break;
            }
            default: break;
            }
            if (end)
                break;
            r += step;
        }
    }
    QString &detail = c.engine.RawFileDetailText;
    const quint64 nameAt = heap + props + name;
    if (info >= 4 && w.Holds(nameAt, 1)) {
        const quint64 most = qMin<quint64>(info, 128) - 4;
        const quint64 n = qMin<quint64>(most, w.End() - nameAt);
        const char *text = reinterpret_cast<const char *>(w.At(nameAt));
        detail = QString::fromLatin1(text, int(qstrnlen(text, size_t(n))));
    }
    const quint64 infoAt = heap + info + props;
    const quint32 width = Le32At(w, infoAt), height = Le32At(w, infoAt + 4);
    const quint64 makerAt = heap + maker + props;
    if (w.Holds(makerAt, 129) && w.Holds(makerAt + 32, 1)) {
        // The model name behind the maker's: counted with its NUL, below 128.
        const char *text = reinterpret_cast<const char *>(w.At(makerAt + 32));
        const size_t n = qstrnlen(text, size_t(qMin<quint64>(128, w.End() - (makerAt + 32))));
        if (n + 1 < 128)
            detail.append(QString::fromLatin1(text, int(n)));
    }
    AppendDimensionText(detail, width, height);
    FinishDetailText(detail, c.startSector);
    ClosePictures(*c.entry, size, x);
    return true;
}

// --- Fujifilm RAF -----------------------------------------------------------------------------

bool SizeRaf(const SizeFinderCall &c)
{
    const quint64 windowBytes = 3 * quint64(c.engine.SectorBytes());
    SourceWindow w(c, windowBytes);
    if (!w.LoadAt(0) || !BytesAt(w, 0, "FUJIFILM", 8))
        return false;
    quint64 size = 0;
    PictureExtents x;
    QByteArray date;
    CameraText camera;
    // The embedded JPEG with its EXIF segment; the header's picture and raw
    // data fields lie at fixed distances before it. Without it the file is
    // sized by its pictures alone.
    const void *hit = FinderStopped() ? nullptr : memmem(w.At(0), size_t(w.End()), "\xFF\xD8\xFF\xE1", 4);
    if (hit) {
        const quint64 e = quint64(static_cast<const quint8 *>(hit) - w.At(0));
        auto field = [&](quint64 back) { return e >= back ? Be32At(w, e - back) : 0u; };
        const bool big = w.Holds(e + 16, 1) && BytesAt(w, e + 12, "MM\0*", 4);
        if (big) {
            size = quint64(field(8)) + field(4);
            x.values[0] = field(24);
            x.values[1] = field(20);
        } else {
            size = quint64(field(48)) + field(44);
            x.values[0] = field(64);
            x.values[1] = field(60);
        }
        if (w.Holds(e + 20, 1)) {
            const quint64 base = e + 12;
            const quint32 first = U32At(w, e + 16, big);
            quint32 next = 0;
            SourceWindow dir(c, windowBytes);
            if (first != 0 && dir.LoadAt(base + first)) {
                const quint64 at = base + first;
                const quint32 count = U16At(dir, at, big);
                next = U32At(dir, at + 2 + 12 * quint64(count), big);
                WalkEntries(dir, at + 2, count, base, big, [&](const ExifEntry &en) {
                    if (en.tag == kTagDateTime)
                        date = ValueOf(dir, en);
                    else if (en.tag == kTagMake)
                        camera.TakeMake(ValueOf(dir, en, 128));
                    else if (en.tag == kTagModel)
                        camera.TakeModel(ValueOf(dir, en));
                    return true;
                });
                // The thumbnail's directory.
                if (next != 0 && !camera.samsung && dir.LoadAt(base + next)) {
                    const quint64 at1 = base + next;
                    WalkEntries(dir, at1 + 2, U16At(dir, at1, big), base, big, [&](const ExifEntry &en) {
                        if (en.tag == 0x0201)
                            x.values[2] = quint32(en.value + base);
                        if (en.tag == 0x0202)
                            x.values[3] = en.value;
                        return en.tag != 0x0202;
                    });
                }
            }
        }
    }
    QString &detail = c.engine.RawFileDetailText;
    detail.clear();
    SetDate(*c.entry, date);
    if (!camera.samsung)
        detail.append(camera.Text());
    FinishDetailText(detail, c.startSector);
    if (x.values[1] == 0)
        x.values[1] = quint32(size);
    if (size == 0 && (x.values[1] != 0 || x.values[3] != 0))
        size = x.LongerPictureEnd();
    c.entry->size = size;
    x.StoreIn(*c.entry);
    return true;
}

// --- Minolta MRW ------------------------------------------------------------------------------

// Real MRM header blocks are a few KiB; a longer one is no MRW file.
constexpr quint32 kMrmLongest = 16777216;
constexpr quint64 kMrwFirstBlockSearch = 52428800;

bool SizeMrw(const SizeFinderCall &c)
{
    quint32 blockLength = 0;
    {
        SourceWindow head(c, c.engine.SectorBytes());
        if (!head.LoadAt(0) || !BytesAt(head, 0, "\0MRM", 4))
            return false;
        blockLength = Be32At(head, 4);
    }
    if (blockLength > kMrmLongest)
        return false;
    SourceWindow w(c, quint64(blockLength) + 8);
    if (!w.LoadAt(0))
        return false;
    const quint64 end = w.End();
    quint64 size = 0;
    bool sized = false, recognised = false;
    quint32 width = 0, height = 0;
    QByteArray date;
    CameraText make;
    PictureExtents x;
    quint64 g = 0;
    while (g + 4 <= end && !FinderStopped()) {
        if (!recognised && g >= kMrwFirstBlockSearch)
            break;
        if (BytesAt(w, g, "\0WBG", 4) || BytesAt(w, g, "\0RIF", 4) || BytesAt(w, g, "\0PAD", 4)) {
            recognised = true;
            g += 1 + quint64(Be32At(w, g + 4));
            continue;
        }
        if (BytesAt(w, g, "\0PRD", 4)) {
            // Picture raw dimensions and bits per sample.
            recognised = true;
            height = Be16At(w, g + 16);
            width = Be16At(w, g + 18);
            quint32 bits = ByteAt(w, g + 24);
            if (bits == 0)
                bits = 12;
            const quint32 bytes = bits * height * width / 8 + blockLength + 8;
            if (bytes != 0) {
                size = bytes;
                sized = true;
            }
            ++g;
            continue;
        }
        if (BytesAt(w, g, "\0TTW", 4)) {
            recognised = true;
            const quint64 t = g + 8;
            if (!w.Holds(t, 4))
                break;
            quint64 resume = g + 1;
            if (BytesAt(w, t, "MM\0*", 4)) {
                quint32 exif = 0;
                WalkEntries(w, g + 18, Be16At(w, g + 16), t, true, [&](const ExifEntry &en) {
                    if (en.tag == kTagDateTime)
                        date = ValueOf(w, en);
                    else if (en.tag == kTagMake)
                        make.TakeMake(ValueOf(w, en, 128));
                    else if (en.tag == kTagExifIfd)
                        exif = en.value;
                    return en.tag != kTagExifIfd;
                });
                const quint32 note = exif != 0 ? MakerNoteOffset(w, t + exif, t) : 0;
                if (note != 0) {
                    const quint64 at = t + note;
                    bool offset = false, length = false;
                    resume = qMax(resume, WalkEntries(w, at + 2, Be16At(w, at), t, true, [&](const ExifEntry &en) {
                        if (en.tag == 0x0088) {
                            x.values[0] = quint32(en.value + t);
                            offset = true;
                        } else if (en.tag == 0x0089) {
                            x.values[1] = en.value;
                            length = true;
                        }
                        return !(offset && length);
                    }));
                }
            }
            g = resume;
            continue;
        }
        ++g;
    }
    if (!sized)
        return false;
    SetDate(*c.entry, date);
    QString &detail = c.engine.RawFileDetailText;
    detail.append(make.Text());
    AppendDimensionText(detail, width, height);
    FinishDetailText(detail, c.startSector);
    if (x.values[0] == 0)
        x.values[1] = quint32(size);
    c.entry->size = size;
    x.StoreIn(*c.entry);
    return true;
}

// --- Sigma X3F --------------------------------------------------------------------------------

bool SizeX3f(const SizeFinderCall &c)
{
    SourceWindow w(c, kWholeRead);
    if (!w.LoadAt(0) || !BytesAt(w, 0, "FOVb", 4))
        return false;
    quint64 size = 0;
    quint32 width = 0, height = 0;
    PictureExtents x;
    QString &detail = c.engine.RawFileDetailText;
    const void *hit = memmem(w.At(0), size_t(w.End()), "SECd\0\0\2\0", 8);
    if (hit) {
        const quint64 d = quint64(static_cast<const quint8 *>(hit) - w.At(0));
        const quint32 n = Le32At(w, d + 8);
        if (w.Holds(d + 12 * quint64(n) + 80, 1)) {
            size = 76 + quint64(Le32At(w, d + 72));
            // Directory entries: data offset, data length, type.
            quint64 last = 0;
            bool examined = false;
            for (quint32 k = 0; k < n && !FinderStopped(); ++k) {
                const quint64 entry = d + 12 + 12 * quint64(k);
                const quint64 o = Le32At(w, entry);
                if (!w.Holds(o, 1))
                    break;
                last = o;
                examined = true;
                if (BytesAt(w, o, "SECi\0\0\2\0", 8) && BytesAt(w, o + 28, "\xFF\xD8\xFF\xE1", 4)) {
                    // An image section whose data is a JPEG with EXIF.
                    width = Le32At(w, o + 16);
                    height = Le32At(w, o + 20);
                    x.values[0] = quint32(o + 28);
                    x.values[1] = Le32At(w, entry + 4) - 30;
                    break;
                }
            }
            const quint64 t = last + 40;
            if (examined && BytesAt(w, t, "MM\0*", 4)) {
                QByteArray date;
                CameraText camera;
                bool dng = false;
                quint32 exif = 0;
                WalkEntries(w, last + 50, Be16At(w, last + 48), t, true, [&](const ExifEntry &en) {
                    if (en.tag == kTagDateTime)
                        date = ValueOf(w, en);
                    else if (en.tag == kTagMake)
                        camera.TakeMake(ValueOf(w, en, 128));
                    else if (en.tag == kTagModel)
                        camera.TakeModel(ValueOf(w, en));
                    else if (en.tag == kTagDngVersion)
                        dng = true;
                    else if (en.tag == kTagExifIfd)
                        exif = en.value;
                    return en.tag != kTagExifIfd;
                });
                if (!dng && !camera.samsung) {
                    const quint32 noteOffset = exif != 0 ? MakerNoteOffset(w, t + exif, t) : 0;
                    const quint64 note = t + noteOffset;
                    if (noteOffset != 0 && w.Holds(note, 1)) {
                        // A 10-byte header, then the maker note's directory.
                        WalkEntries(w, note + 12, Be16At(w, note + 10), t, true, [&](const ExifEntry &en) {
                            if (en.tag == 0x001A)
                                x.values[2] = quint32(en.value + t);
                            else if (en.tag == 0x001B)
                                x.values[3] = en.value;
                            return en.tag != 0x001B;
                        });
                    }
                    SetDate(*c.entry, date);
                    detail.append(camera.Text());
                }
            }
        }
    }
    AppendDimensionText(detail, width, height);
    FinishDetailText(detail, c.startSector);
    ClosePictures(*c.entry, size, x);
    return true;
}

// --- ARRI raw ---------------------------------------------------------------------------------

constexpr quint32 kAriLargest = 209715200;

bool SizeAri(const SizeFinderCall &c)
{
    SourceWindow w(c, 4 * quint64(c.engine.SectorBytes()));
    if (!w.LoadAt(0) || !BytesAt(w, 0, "ARRI", 4))
        return false;
    const quint32 size = Le32At(w, 72) + Le32At(w, 8); // image data and header, a 32-bit sum
    const quint32 width = Le32At(w, 60), height = Le32At(w, 64);
    QString camera;
    if (BytesAt(w, 668, "ALEX", 4) && w.Holds(676, 13)) {
        QByteArray text(reinterpret_cast<const char *>(w.At(668)), 7);
        text += ' ';
        text += QByteArray(reinterpret_cast<const char *>(w.At(676)), 13);
        camera = QString::fromLatin1(text.constData(), int(qstrnlen(text.constData(), size_t(text.size()))));
    }
    if (size > kAriLargest) {
        c.entry->size = 0;
        if (c.entry->extent)
            c.entry->extent->values[0] = c.entry->extent->values[1] = 0;
        return false;
    }
    QString &detail = c.engine.RawFileDetailText;
    detail.append(camera);
    AppendDimensionText(detail, width, height);
    FinishDetailText(detail, c.startSector);
    c.entry->size = size;
    PictureExtents x;
    x.values[1] = size;
    x.StoreIn(*c.entry);
    return true;
}

} // namespace

void RegisterCameraRawFinders(SizeFinderRegistry &registry)
{
    registry.Register(2, SizeCrw);
    registry.Register(10, SizeRaf);
    registry.Register(11, SizeMrw);
    registry.Register(13, SizeX3f);
    registry.Register(265, SizeAri);
}
