// The rules every TIFF-based size finder follows (TIFF, camera raw): a
// window of whole sectors over the file, the byte order of the header, the
// Phase One marker that keeps IIQ files to their own finder, directory
// walks that visit exactly the entries of an IFD, value lengths by type,
// the camera's maker text and date, the detail suffix, the closing picture
// rule and the last-strip rule.
#pragma once

#include "signatures/engine/SizeFinderRegistry.h"
#include "signatures/engine/SourceWindow.h"
#include "signatures/finders/FinderOutputs.h"
#include "signatures/finders/WindowValues.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <set>

// The file being sized and its window: `sectors` sectors, read at file
// offsets; values in the header's byte order.
class TiffReader
{
public:
    TiffReader(const SizeFinderCall &call, quint32 sectors);

    // Reads the window at the start and takes the byte order: "II*\0"
    // little-endian, "MM\0*" big-endian (`pairOnly`: "II" or "MM", the next
    // two bytes not examined); false on a failed read or neither.
    bool Open(bool pairOnly = false);
    // Whether bytes 8 to 15 hold the Phase One mark of an IIQ raw file.
    bool IsIiqFile() const;
    // The header is "II*\0".
    bool IsLittleEndianTiff() const;

    // Reads the window at `offset`.
    bool Load(quint64 offset) { return window_.LoadAt(offset); }
    // Whether `length` bytes at `offset` lie in the window: not before its
    // start, ending below its size, and read.
    bool Has(quint64 offset, quint64 length) const;
    quint16 U16(quint64 offset) const;
    quint32 U32(quint64 offset) const;
    const quint8 *At(quint64 offset) const { return window_.At(offset); }
    // The next-IFD pointer after the entries of the IFD at `ifd` (in the
    // window); 0 when it is not in it.
    quint32 NextIfdPointer(quint64 ifd) const { return U32(ifd + 2 + 12 * quint64(U16(ifd))); }
    // The 32-bit value at `offset`, read through a window of `sectors`
    // sectors of its own; false when the read fails or the value is not in it.
    bool ValueThrough(quint64 offset, quint32 sectors, quint32 *value) const;

    const SizeFinderCall &call;
    bool bigEndian = false;

private:
    SourceWindow window_;
    quint64 windowBytes_;
};

// Bytes of one element of a TIFF field type; 0 for a type TIFF does not
// define.
quint32 TiffTypeBytes(quint16 type);
// Bytes of a value of `count` elements of the type.
inline quint64 TiffValueLength(quint16 type, quint32 count) { return quint64(TiffTypeBytes(type)) * count; }

struct TiffEntry
{
    quint64 at = 0;     // the entry's file offset
    quint16 tag = 0;
    quint16 type = 0;   // valid when hasType
    quint32 count = 0;  // valid when hasCount
    quint32 value = 0;  // the value field as a number; valid when hasValue
    bool hasType = false, hasCount = false, hasValue = false;
    bool bigEndian = false;

    // A single SHORT or LONG as stored in the value field (a SHORT fills
    // its first two bytes); the value field for any other type.
    quint32 Scalar() const
    {
        if (type != 3)
            return value;
        return bigEndian ? value >> 16 : value & 0xFFFF;
    }

    quint64 Length() const { return hasType && hasCount ? TiffValueLength(type, count) : 0; }
    // Where the value's bytes are: in the value field when they fit in it,
    // else at the offset it holds.
    quint64 ValueOffset() const { return Length() <= 4 ? at + 8 : value; }
};

// Walks the IFD at `offset` in a window read there: exactly its entries (the
// count read at `offset`), each while it starts in the window, its fields
// while they lie in it; `visit` returns false to end the walk. A stop
// request ends it after the entry in hand. False when the window cannot be
// read; an offset of 0 is no IFD and walks nothing.
template <typename Visit>
bool WalkTiffIfd(TiffReader &r, quint64 offset, Visit visit);
// The same over the window as it is (read already by the caller).
template <typename Visit>
void WalkLoadedIfd(const TiffReader &r, quint64 offset, Visit visit);

// Marks of the IFDs a walk has entered: a chain that comes back to one, or
// runs longer than 64 IFDs, ends there.
class TiffIfdChain
{
public:
    bool Enter(quint64 offset)
    {
        return offset != 0 && seen_.size() < 64 && seen_.insert(offset).second;
    }

private:
    std::set<quint64> seen_;
};

// The camera's texts from IFD0's Make and Model entries (at most 127
// characters, the Make's last byte made a blank) and its DateTime.
struct TiffCameraTexts
{
    char maker[128] = {};
    quint32 length = 0;
    bool seen = false;       // a Make or Model entry was met
    bool samsung = false;    // the text begins "SAMSUNG"
    QByteArray date;         // DateTime's bytes, as stored
    quint16 firstPiece = 271; // the tag of the text's first piece (Make)

    // Takes the entry when it is Make, Model or DateTime and its value lies
    // in the reader's window (types TIFF does not define are passed over).
    void Take(const TiffReader &r, const TiffEntry &e);
    // As Take, with the value read through `side` (at its offset) when
    // `elsewhere`; false when that read fails.
    bool TakeVia(const TiffReader &r, TiffReader &side, const TiffEntry &e, bool elsewhere);
    // The maker text for the detail suffix: empty unless a Make or Model
    // was met and the text holds 1 to 127 characters.
    QString MakerText() const;
    bool MakerBegins(const char *text) const;
};

// What a TIFF-based finder has found, finished by the common last steps.
struct TiffFindings
{
    quint32 size = 0; // 32-bit sums, stored zero-extended
    PictureExtents extents;
    TiffCameraTexts camera;
    quint32 width = 0, height = 0;

    // The camera date as content time, the detail suffix (maker text,
    // dimensions, start sector) and the closing picture rule; stores the
    // size and the extents. `lengthTested`: the rule's first step looks at
    // extent [1] instead of [0].
    void Finish(const SizeFinderCall &call, bool lengthTested = false);
};

// Tags the TIFF-based finders read.
enum TiffTag : quint16 {
    kImageWidth = 256,
    kImageLength = 257,
    kDocumentName = 269,
    kMake = 271,
    kModel = 272,
    kStripOffsets = 273,
    kStripByteCounts = 279,
    kXResolution = 282,
    kDateTime = 306,
    kTileByteCounts = 325,
    kSubIfds = 330,
    kJpegOffset = 513,
    kJpegLength = 514,
    kXmp = 700,
    kIptc = 33723,
    kExifIfd = 34665,
    kMakerNote = 37500,
    kPixelXDimension = 40962,
    kPixelYDimension = 40963,
    kSonyMakerBlock = 45096,
    kDngVersion = 50706,
    kLinearizationTable = 50712,
    kBlackLevel = 50714,
    kDefaultCropSize = 50720,
    kBaselineExposure = 50730,
    kDngPrivateData = 50740,
};

// Element `index` of the SHORT or LONG array an entry holds (in its value
// field when the array fits there), read through `w`; false when unread.
bool TiffArrayElement(SourceWindow &w, const TiffEntry &e, quint32 index, quint32 *out);

// The JPEG of a picture IFD (JPEGInterchangeFormat + `base`, its length) as
// the picture at `index` (0 or 2); false when the IFD cannot be read.
bool WalkTiffPictureIfd(TiffReader &r, quint64 at, quint32 base, PictureExtents &x, int index);

// The raw image behind IFD0's SubIFDs entry (array at `offset`, `count`
// elements): count 1 the image IFD itself; 2 a picture IFD (second picture)
// and the image IFD; 3 only the single strip of the second IFD. The image
// walk takes the dimensions and the size: a single strip's end, or the
// last-strip rule at XResolution.
void WalkRawSubIfds(TiffReader &r, quint32 offset, quint32 count, TiffFindings &found);

// Opens the file (`refuseIiq`: refusing Phase One files) and reads the
// window at IFD0, whose offset `ifd0` receives; false when any of it fails.
bool OpenTiffIfd0(TiffReader &r, bool refuseIiq, quint32 *ifd0);

// The MakerNote value of the Exif IFD at `exif` (0 when the pointer is 0 or
// there is none); false when the Exif IFD cannot be read.
bool FindTiffMakerNote(TiffReader &r, quint32 exif, quint32 *note);

// What IFD0 of a raw file tells most finders: the DNG mark, the SubIFDs
// array, the Exif pointer; the camera texts go to `found`. `more` sees
// every entry too and ends the walk by returning false.
struct RawIfd0
{
    bool dng = false;
    quint32 subIfds = 0, subCount = 0, exif = 0;
};
RawIfd0 WalkRawIfd0(const TiffReader &r, quint64 ifd0, TiffFindings &found,
                    const std::function<bool(const TiffEntry &)> &more = {});

// The last-strip rule: at an XResolution entry of an image IFD with
// several strips, the last strip's byte count is the 32-bit value just
// before XResolution's data and its offset the one just before the
// StripByteCounts array; their sum is the size. False when a read fails.
bool LastStripSize(const TiffReader &r, quint32 resolutionOffset, quint32 byteCountsOffset, quint32 *size);

// --- Implementation of the walk --------------------------------------------------------------

template <typename Visit>
bool WalkTiffIfd(TiffReader &r, quint64 offset, Visit visit)
{
    if (offset == 0)
        return true;
    if (!r.Load(offset))
        return false;
    WalkLoadedIfd(r, offset, visit);
    return true;
}

template <typename Visit>
void WalkLoadedIfd(const TiffReader &r, quint64 offset, Visit visit)
{
    const quint32 count = r.U16(offset);
    for (quint32 k = 0; k < count; ++k) {
        TiffEntry e;
        e.at = offset + 2 + 12 * quint64(k);
        if (!r.Has(e.at, 2))
            break;
        e.tag = r.U16(e.at);
        e.hasType = r.Has(e.at + 2, 2);
        e.type = r.U16(e.at + 2);
        e.hasCount = r.Has(e.at + 4, 4);
        e.count = r.U32(e.at + 4);
        e.hasValue = r.Has(e.at + 8, 4);
        e.value = r.U32(e.at + 8);
        e.bigEndian = r.bigEndian;
        if (!visit(e) || FinderStopped())
            break;
    }
}
