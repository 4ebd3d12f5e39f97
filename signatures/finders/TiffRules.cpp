/*
 * Reads TIFF headers, entries and directories through a movable sector window and turns them into
 * sizes, picture extents and camera texts for the finders. Open or the caller sets the byte order,
 * Load places the window, and walks then hand entries to callbacks that fill a TiffFindings.
 * Finish comes last and writes these findings to the entry. Reads outside the window yield 0 or
 * false, so the order of loads and walks matters.
 */
#include "signatures/finders/TiffRules.h"

#include "core/ByteOrder.h"
#include "model/FoundEntry.h"
#include "signatures/engine/RawFileSys.h"

#include <cstring>

TiffReader::TiffReader(const SizeFinderCall &c, quint32 sectors)
    : call(c), window_(c, quint64(sectors) * c.engine.SectorBytes()),
      windowBytes_(quint64(sectors) * c.engine.SectorBytes())
{
}

// Success leaves the window at the start of the file and bigEndian set, which later U16 and U32
// calls depend on. The first 16 bytes must be readable.
bool TiffReader::Open(bool pairOnly)
{
    if (!window_.LoadAt(0) || !window_.Holds(0, 16))
        return false;
    const quint32 length = pairOnly ? 2 : 4;
    if (std::memcmp(window_.At(0), "II*\0", length) == 0)
        bigEndian = false;
    else if (std::memcmp(window_.At(0), "MM\0*", length) == 0)
        bigEndian = true;
    else
        return false;
    return true;
}

// Looks in the window as it stands, so it has to be asked before Load moves away from the file's
// start; after that it answers false.
bool TiffReader::IsIiqFile() const
{
    return window_.Holds(8, 8) && std::memcmp(window_.At(8), "IIIICwaR", 8) == 0;
}

bool TiffReader::IsLittleEndianTiff() const
{
    return window_.Holds(0, 4) && std::memcmp(window_.At(0), "II*\0", 4) == 0;
}

bool TiffReader::Has(quint64 offset, quint64 length) const
{
    const quint64 begin = window_.Begin();
    // The tests are ordered so that neither subtraction can wrap. The bound is strict: in a
    // 1536-byte window starting at 0, a 4-byte range at 1531 passes, while one at 1532, which
    // would touch the window's end, does not.
    return offset >= begin && length < windowBytes_ && offset - begin < windowBytes_ - length
           && window_.Holds(offset, length);
}

quint16 TiffReader::U16(quint64 offset) const
{
    // A value outside the window reads as 0, like a stored 0, so callers that must tell them apart
    // ask Has first.
    if (!Has(offset, 2))
        return 0;
    return bigEndian ? ReadBigEndian16(window_.At(offset)) : ReadLittleEndian16(window_.At(offset));
}

quint32 TiffReader::U32(quint64 offset) const
{
    if (!Has(offset, 4))
        return 0;
    return bigEndian ? ReadBigEndian32(window_.At(offset)) : ReadLittleEndian32(window_.At(offset));
}

bool TiffReader::ValueThrough(quint64 offset, quint32 sectors, quint32 *value) const
{
    // A window of its own leaves the reader's window where it is, so this can be used in the
    // middle of a walk.
    SourceWindow w(call, quint64(sectors) * call.engine.SectorBytes());
    if (!w.LoadAt(offset) || !w.Holds(offset, 4))
        return false;
    *value = bigEndian ? ReadBigEndian32(w.At(offset)) : ReadLittleEndian32(w.At(offset));
    return true;
}

quint32 TiffTypeBytes(quint16 type)
{
    // Covers TIFF types 1 to 12. Another type gives 0, and so does a length multiplied from it.
    switch (type) {
    case 1: case 2: case 6: case 7: return 1;
    case 3: case 8: return 2;
    case 4: case 9: case 11: return 4;
    case 5: case 10: case 12: return 8;
    default: return 0;
    }
}

void TiffCameraTexts::Take(const TiffReader &r, const TiffEntry &e)
{
    if (e.tag != firstPiece && e.tag != 272 && e.tag != 306)
        return;
    const quint64 length = e.Length();
    if (length == 0 || !e.hasValue)
        return;
    const quint64 at = e.ValueOffset();
    const bool inWindow = r.Has(at, length);
    if (e.tag == 306) {
        if (inWindow)
            date = QByteArray(reinterpret_cast<const char *>(r.At(at)), int(length));
        return;
    }
    // Set even when the text is then dropped as too long or out of reach; MakerText checks the
    // length as well.
    seen = true;
    if (e.tag == firstPiece) {
        // The first piece replaces the buffer, and its closing zero becomes a space so that the
        // next piece can follow. "OLYMPUS" with its zero is 8 bytes: 7 are copied, a space is put
        // at index 7, and the model continues at index 8.
        if (length - 1 < 128 && inWindow) {
            std::memset(maker, 0, sizeof maker);
            std::memcpy(maker, r.At(at), size_t(length - 1));
            if (length - 1 < sizeof maker)
                maker[length - 1] = ' ';
            this->length = quint32(length);
        }
    } else if (this->length + length < 128 && inWindow) {
        std::memcpy(maker + this->length, r.At(at), size_t(length));
        this->length += quint32(length);
    }
    // Tested again after each piece, since the text may have changed.
    samsung = std::strncmp(maker, "SAMSUNG", 7) == 0;
}

bool TiffCameraTexts::TakeVia(const TiffReader &r, TiffReader &side, const TiffEntry &e, bool elsewhere)
{
    if (!elsewhere) {
        Take(r, e);
        return true;
    }
    if (!side.Load(e.ValueOffset()))
        return false;
    Take(side, e);
    return true;
}

QString TiffCameraTexts::MakerText() const
{
    // Without a usable text the result is empty, and MakerBegins then fails for any maker name, so
    // the finder refuses the file.
    if (!seen || length < 1 || length > 127)
        return QString();
    // Stops at the first zero byte, because a model is copied with its terminator.
    return QString::fromLatin1(maker, int(qstrnlen(maker, sizeof maker)));
}

bool TiffCameraTexts::MakerBegins(const char *text) const
{
    return MakerText().startsWith(QLatin1String(text));
}

void TiffFindings::Finish(const SizeFinderCall &call, bool lengthTested)
{
    FoundEntry &e = *call.entry;
    if (!camera.date.isEmpty())
        SetContentTime(e, ContentTimeOfDateText(camera.date.constData(), size_t(camera.date.size())));
    QString &detail = call.engine.RawFileDetailText;
    detail.append(camera.MakerText());
    AppendDimensionText(detail, width, height);
    FinishDetailText(detail, call.startSector);
    quint32 *x = extents.values;
    // Without a first picture, its length becomes the size found by the walks. lengthTested judges
    // that by the length instead of the offset. This runs before the fallback below, so a size
    // taken from the pictures is not copied here.
    if (x[lengthTested ? 1 : 0] == 0)
        x[1] = size;
    if (size == 0 && (x[1] != 0 || x[3] != 0))
        size = extents.LongerPictureEnd();
    e.size = size;
    extents.StoreIn(e);
}

bool LastStripSize(const TiffReader &r, quint32 resolutionOffset, quint32 byteCountsOffset, quint32 *size)
{
    // Rests on a layout where the strip offsets, the byte counts and the XResolution value follow
    // one another, so the last element of each array ends where the next item begins. With the
    // resolution at 3000 and the counts at 2600, the last count is read at 2996 and the last
    // offset at 2596.
    quint32 count = 0, offset = 0;
    if (!r.ValueThrough(quint64(resolutionOffset) - 4, 1, &count)
        || !r.ValueThrough(quint64(byteCountsOffset) - 4, 1, &offset))
        return false;
    *size = offset + count;
    return true;
}

// Element `index` of the array an entry holds (SHORT or LONG; in the value
// field when the array fits in it), read through `w`; false when unread.
bool TiffArrayElement(SourceWindow &w, const TiffEntry &e, quint32 index, quint32 *out)
{
    // Refuses an index past the array and types other than SHORT and LONG. Element 5 of a SHORT
    // array lies 10 bytes in.
    if (e.count <= index || (e.type != 3 && e.type != 4))
        return false;
    const quint64 size = e.type == 3 ? 2 : 4;
    const quint64 at = e.ValueOffset() + size * index;
    if (!EnsureAt(w, at, size))
        return false;
    *out = size == 2 ? (e.bigEndian ? ReadBigEndian16(w.At(at)) : ReadLittleEndian16(w.At(at)))
                     : (e.bigEndian ? ReadBigEndian32(w.At(at)) : ReadLittleEndian32(w.At(at)));
    return true;
}

namespace {

// The image IFD of a raw SubIFD: dimensions and its strip, single or by the
// last-strip rule.
struct ImageWalk
{
    // Carried from one entry to the next: for a single strip the values themselves, otherwise the
    // positions of the arrays.
    quint32 offsets = 0, offsetCount = 0, counts = 0, countCount = 0;
    bool stripsOnly = false; // no dimensions, no last-strip rule

    // False when the walk found its size (or its rule ran).
    bool Visit(const TiffReader &r, const TiffEntry &e, TiffFindings &found, bool *failed)
    {
        if (stripsOnly && e.tag != kStripOffsets && e.tag != kStripByteCounts)
            return true;
        switch (e.tag) {
        case kImageWidth: found.width = e.Scalar(); break;
        case kImageLength: found.height = e.Scalar(); break;
        case kStripOffsets: offsets = e.count == 1 ? e.Scalar() : e.value; offsetCount = e.count; break;
        case kStripByteCounts:
            counts = e.count == 1 ? e.Scalar() : e.value;
            countCount = e.count;
            if (offsetCount == 1 && countCount == 1) {
                found.size = offsets + counts;
                return false;
            }
            break;
        // XResolution sorts after StripByteCounts, so by now `counts` holds the position of its
        // array.
        case kXResolution:
            if (!LastStripSize(r, e.value, counts, &found.size))
                *failed = true;
            return false;
        default: break;
        }
        return true;
    }
};

} // namespace

// The JPEG of a picture IFD as the picture at `index` (0 or 2).
bool WalkTiffPictureIfd(TiffReader &r, quint64 at, quint32 base, PictureExtents &x, int index)
{
    // The walk ends at the length, which follows the offset in tag order. Base is added to the
    // offset alone.
    return WalkTiffIfd(r, at, [&](const TiffEntry &e) {
        if (e.tag == kJpegOffset)
            x.values[index] = e.value + base;
        if (e.tag == kJpegLength)
            x.values[index + 1] = e.value;
        return e.tag != kJpegLength;
    });
}

void WalkRawSubIfds(TiffReader &r, quint32 offset, quint32 count, TiffFindings &found)
{
    if (offset == 0 || !r.Load(offset))
        return;
    bool failed = false;
    ImageWalk image;
    auto walkImage = [&](quint64 at) {
        return WalkTiffIfd(r, at, [&](const TiffEntry &e) { return image.Visit(r, e, found, &failed); });
    };
    if (count == 3) {
        image.stripsOnly = true;
        walkImage(r.U32(quint64(offset) + 4));
    } else if (count == 2) {
        // Both offsets are read before either walk moves the window off the array.
        const quint32 first = r.U32(offset), second = r.U32(quint64(offset) + 4);
        if (WalkTiffPictureIfd(r, first, 0, found.extents, 2) && second != 0)
            walkImage(second);
    } else if (count == 1) {
        // With one SubIFD the entry's value is already the directory's offset.
        walkImage(offset);
    }
}

bool OpenTiffIfd0(TiffReader &r, bool refuseIiq, quint32 *ifd0)
{
    // The IIQ mark must be tested before Load below moves the window. On success IFD0 stays loaded
    // for WalkLoadedIfd.
    if (!r.Open() || (refuseIiq && r.IsIiqFile()))
        return false;
    *ifd0 = r.U32(4);
    return r.Load(*ifd0);
}

bool FindTiffMakerNote(TiffReader &r, quint32 exif, quint32 *note)
{
    *note = 0;
    return WalkTiffIfd(r, exif, [&](const TiffEntry &e) {
        if (e.tag == kMakerNote)
            *note = e.value;
        return e.tag != kMakerNote;
    });
}

RawIfd0 WalkRawIfd0(const TiffReader &r, quint64 ifd0, TiffFindings &found,
                    const std::function<bool(const TiffEntry &)> &more)
{
    RawIfd0 marks;
    WalkLoadedIfd(r, ifd0, [&](const TiffEntry &e) {
        found.camera.Take(r, e);
        if (e.tag == kDngVersion) {
            marks.dng = true;
        } else if (e.tag == kSubIfds) {
            marks.subIfds = e.value;
            marks.subCount = e.count;
        } else if (e.tag == kExifIfd) {
            marks.exif = e.value;
        }
        // A false from `more` ends the whole walk, so marks in later entries would be missed. An
        // empty `more` is allowed.
        return !more || more(e);
    });
    return marks;
}
