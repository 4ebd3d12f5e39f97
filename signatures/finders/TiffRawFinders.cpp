/*
 * Decides whether a TIFF-like file belongs to one camera maker and works out its size and embedded
 * pictures from directory entries. Outside the two Kodak finders, a Size function loads the header
 * and first directory through a TiffReader, gathers texts, dimensions and offsets in a
 * TiffFindings, and returns false when the maker text or structure does not fit. It then follows
 * further directories, the maker note or packets, and Finish stores the result in call.entry. The
 * Kodak finders fill the entry themselves. True means the file is taken, even with a size of 0. A
 * reader holds one window, so walking elsewhere moves it off the directory read before.
 */
#include "signatures/finders/TiffRawFinders.h"

#include "core/ByteOrder.h"
#include "model/FoundEntry.h"
#include "signatures/engine/RawFileSys.h"
#include "signatures/finders/PictureFinders.h"
#include "signatures/finders/TiffFinders.h"
#include "signatures/finders/TiffRules.h"

#include <cstring>
#include <memory>

namespace {

constexpr quint16 kImageDescription = 0x010E;
constexpr quint16 kNewSubfileType = 0x00FE;
constexpr quint16 kTileOffsets = 0x0144;
constexpr quint16 kDateTimeOriginal = 0x9003;
constexpr quint16 kPacketArea = 0x8606;

// The length is passed because several marks contain zero bytes. A mark outside the loaded window
// counts as absent, so the window has to be loaded around it first.
bool BytesIn(const TiffReader &r, quint64 at, const char *text, quint32 length)
{
    return r.Has(at, length) && std::memcmp(r.At(at), text, length) == 0;
}

// The value of a strip entry: the value itself for one strip, else the last
// element of its array.
bool LastStripValue(const SizeFinderCall &call, const TiffEntry &e, quint32 *value)
{
    // A count of 0 fails both tests and gives false. With 10 LONG values the element read is
    // number 9, at ValueOffset() + 36.
    if (e.count == 1) {
        *value = e.Scalar();
        return true;
    }
    SourceWindow w(call, 3 * quint64(call.engine.SectorBytes()));
    return e.count > 1 && TiffArrayElement(w, e, e.count - 1, value);
}

// The MakerNote of the Exif IFD at `exif`; 0 when there is none or it
// cannot be read.
quint32 MakerNoteOf(TiffReader &r, quint32 exif)
{
    // The search moves r's window to the Exif IFD, so callers load the note before reading from
    // it. The search's own result can be dropped because a note of 0 already says that nothing was
    // found.
    quint32 note = 0;
    FindTiffMakerNote(r, exif, &note);
    return note;
}

// --- Olympus ORF --------------------------------------------------------------------------------

bool SizeOrf(const SizeFinderCall &call)
{
    // The second reader fetches texts that lie far from IFD0, so r's window stays on the directory
    // while it is being walked.
    TiffReader r(call, 3), side(call, 2);
    // Just the II or MM pair is tested, because ORF headers carry other bytes (IIRO, for example)
    // where TIFF has 42.
    if (!r.Open(true))
        return false;
    const quint32 ifd0 = r.U32(4);
    if (r.IsIiqFile() || !r.Load(ifd0))
        return false;
    // No header is opened through this reader, so it takes its byte order from r.
    side.bigEndian = r.bigEndian;
    const quint32 ifd1 = r.NextIfdPointer(ifd0);
    TiffFindings found;
    TiffEntry offsets, counts;
    bool dng = false, sideFailed = false;
    quint32 exif = 0;
    WalkLoadedIfd(r, ifd0, [&](const TiffEntry &e) {
        switch (e.tag) {
        case kImageWidth: found.width = e.Scalar(); break;
        case kImageLength: found.height = e.Scalar(); break;
        case kStripOffsets: offsets = e; break;
        case kStripByteCounts: counts = e; break;
        case kDngVersion: dng = true; break;
        case kExifIfd: exif = e.value; break;
        case kMake: case kModel: case kDateTime:
            // A value away from IFD0's window is read where it is.
            if (!found.camera.TakeVia(r, side, e, e.Length() > 0 && !r.Has(e.ValueOffset(), e.Length()))) {
                // Returning false merely ends the walk; the flag carries the refusal out to the
                // function.
                sideFailed = true;
                return false;
            }
            break;
        default: break;
        }
        return true;
    });
    if (sideFailed || dng || found.camera.samsung || !found.camera.MakerBegins("OLYMPUS"))
        return false;

    // Here count is the last strip's length in bytes. A last strip at 100000 with 50000 bytes
    // gives a size of 150000. If either value cannot be read, the size is left alone and Finish
    // may take it from the pictures.
    quint32 offset = 0, count = 0;
    if (LastStripValue(call, offsets, &offset) && LastStripValue(call, counts, &count))
        found.size = offset + count;
    // Set once IFD1 has given a JPEG length. The maker note walk may then stop at its own preview;
    // otherwise it goes on to the 0x2010 sub-IFD in search of the second picture.
    bool second = false;
    if (ifd1 != 0) {
        WalkTiffIfd(r, ifd1, [&](const TiffEntry &e) {
            if (e.tag == kJpegOffset)
                found.extents.values[2] = e.value;
            if (e.tag == kJpegLength) {
                found.extents.values[3] = e.value;
                second = true;
            }
            return e.tag != kJpegLength;
        });
    }
    // The Olympus maker note: the preview under tag 0x0100, or a record of
    // the 0x2010 sub-IFD's 0x1003 entries.
    const quint32 note = MakerNoteOf(r, exif);
    if (note != 0 && r.Load(note) && BytesIn(r, note, "OLYMP", 5)) {
        // A byte-order mark 8 bytes into the note means a 12-byte header; without one the entries
        // begin at byte 8. The mark affects just this distance, as r keeps the file's byte order.
        const bool ownOrder = BytesIn(r, quint64(note) + 8, "II", 2) || BytesIn(r, quint64(note) + 8, "MM", 2);
        const quint64 at = quint64(note) + (ownOrder ? 12 : 8);
        quint32 sub = 0;
        WalkLoadedIfd(r, at, [&](const TiffEntry &e) {
            if (e.tag == 0x0100 || e.tag == 0x0001) {
                // The entry's count is the preview's length, and its value is an offset from the
                // start of the note. With the note at 2000, a value of 500 and a count of 8000,
                // the preview lies at 2500 and is 8000 bytes long.
                found.extents.values[1] = e.count;
                found.extents.values[0] = e.value + note;
                return !second;
            }
            if (e.tag == 0x2010) {
                sub = e.value;
                return false;
            }
            return true;
        });
        if (sub != 0) {
            // Two readers are needed: one stays on the sub-IFD being walked while the other jumps
            // to the record of each candidate entry.
            TiffReader subIfd(call, 3), record(call, 3);
            subIfd.bigEndian = record.bigEndian = r.bigEndian;
            int failures = 0;
            WalkTiffIfd(subIfd, quint64(note) + sub, [&](const TiffEntry &e) {
                if (e.tag != 0x1003)
                    return true;
                // The record is looked for 4 bytes past value plus count, counted from the note.
                // With the note at 1000, a value of 200 and a count of 50, p is 1254. It must
                // begin with 0x0001 and then holds the offset at p + 4 and the length at p + 8.
                const quint64 p = quint64(note) + e.value + e.count + 4;
                if (record.Load(p) && record.U16(p) == 0x0001) {
                    found.extents.values[2] = record.U32(p + 4);
                    found.extents.values[3] = record.U32(p + 8);
                    return false;
                }
                // Gives up at the 101st record that does not match, which bounds the reads a
                // damaged directory can cause.
                return ++failures < 101;
            });
        }
    }
    found.Finish(call);
    return true;
}

// --- Pentax PEF ---------------------------------------------------------------------------------

bool SizePef(const SizeFinderCall &call)
{
    TiffReader r(call, 3);
    quint32 ifd0 = 0;
    // A successful open leaves IFD0 in the window, which the next-IFD read and the walk below rely
    // on. Little-endian files are refused.
    if (!OpenTiffIfd0(r, false, &ifd0) || !r.bigEndian)
        return false;
    const quint32 ifd1 = r.NextIfdPointer(ifd0);
    TiffFindings found;
    const RawIfd0 marks = WalkRawIfd0(r, ifd0, found, [&](const TiffEntry &e) {
        if (e.tag == kImageWidth)
            found.width = e.Scalar();
        else if (e.tag == kImageLength)
            found.height = e.Scalar();
        return true;
    });
    const quint32 exif = marks.exif;
    if (marks.dng || found.camera.samsung || !found.camera.MakerBegins("PENTAX"))
        return false;
    PictureExtents &x = found.extents;
    // The third IFD's JPEG ends the file.
    if (ifd1 != 0 && r.Load(ifd1)) {
        // IFD1 is loaded just for the pointer behind its entries, which leads to the third
        // directory.
        const quint32 third = r.NextIfdPointer(ifd1);
        WalkTiffIfd(r, third, [&](const TiffEntry &e) {
            if (e.tag == kJpegOffset)
                x.values[0] = e.value;
            if (e.tag == kJpegLength) {
                x.values[1] = e.value;
                found.size = x.values[0] + x.values[1];
            }
            return e.tag != kJpegLength;
        });
    }
    // The maker note ("AOC\0" and a byte-order mark, then its entries).
    const quint32 note = MakerNoteOf(r, exif);
    if (note != 0 && r.Load(note)) {
        WalkLoadedIfd(r, quint64(note) + 6, [&](const TiffEntry &e) {
            // In this note the length (0x0003) comes before the offset (0x0004), the reverse of
            // the JPEG tags in an IFD, so the walk has to run on to 0x0004.
            if (e.tag == 0x0003)
                x.values[3] = e.value;
            if (e.tag == 0x0004)
                x.values[2] = e.value;
            return e.tag != 0x0004;
        });
    }
    // Finish appends to this text, which belongs to the engine and outlives the call, so anything
    // already in it is dropped first.
    call.engine.RawFileDetailText.clear();
    found.Finish(call, true);
    return true;
}

// --- Epson ERF ----------------------------------------------------------------------------------

bool SizeErf(const SizeFinderCall &call)
{
    TiffReader r(call, 3);
    quint32 ifd0 = 0;
    if (!OpenTiffIfd0(r, true, &ifd0))
        return false;
    TiffFindings found;
    // Take starts the maker text from the entry with this tag, so it must be set before the walk.
    // The EPSON test below then looks at the image description when there is one, with the model
    // following it.
    found.camera.firstPiece = kImageDescription;
    quint32 exif = 0;
    WalkLoadedIfd(r, ifd0, [&](const TiffEntry &e) {
        found.camera.Take(r, e);
        if (e.tag == kExifIfd)
            exif = e.value;
        return true;
    });
    if (found.camera.samsung || !found.camera.MakerBegins("EPSON"))
        return false;
    // The maker note's preview (tag 0x0280) ends the file.
    const quint32 note = MakerNoteOf(r, exif);
    if (note != 0 && r.Load(note)) {
        // The note's entry count stands 8 bytes in, after its header. A note that is absent or
        // cannot be loaded does not refuse the file; the size is then not set here.
        WalkLoadedIfd(r, quint64(note) + 8, [&](const TiffEntry &e) {
            if (e.tag != 0x0280)
                return true;
            found.extents.values[0] = e.value;
            found.extents.values[1] = e.count;
            found.size = e.value + e.count;
            return false;
        });
    }
    call.engine.RawFileDetailText.clear();
    found.Finish(call, true);
    return true;
}

// --- Mamiya -------------------------------------------------------------------------------------

bool SizeMamiya(const SizeFinderCall &call)
{
    TiffReader r(call, 3);
    quint32 ifd0 = 0;
    if (!OpenTiffIfd0(r, false, &ifd0) || !r.bigEndian)
        return false;
    TiffFindings found;
    const quint32 subIfds = WalkRawIfd0(r, ifd0, found).subIfds;
    if (found.camera.samsung || !found.camera.MakerBegins("Mamiya"))
        return false;
    // The first element of the SubIFDs array names the raw image's IFD
    // (with one element the value is that IFD, whose first bytes are then
    // read as the offset, as the maker's files are laid out).
    if (subIfds != 0 && r.Load(subIfds)) {
        const quint32 image = r.U32(subIfds);
        WalkTiffIfd(r, image, [&](const TiffEntry &e) {
            // Dimensions are read as SHORT values straight from the value field, 8 bytes into the
            // entry. In a big-endian file a SHORT fills the field's first two bytes, so reading
            // all four would turn 4000 into 4000 * 65536.
            const quint16 half = r.U16(e.at + 8);
            // TIFF sorts entries by tag, so the strip offset sets the size before the byte count
            // is added: 1000 and then 500 give 1500.
            if (e.tag == kImageWidth)
                found.width = half;
            else if (e.tag == kImageLength)
                found.height = half;
            else if (e.tag == kStripOffsets)
                found.size = e.value;
            else if (e.tag == kStripByteCounts)
                found.size += e.value;
            return true;
        });
    }
    found.Finish(call);
    return true;
}

// --- Samsung SRW --------------------------------------------------------------------------------

bool SizeSrw(const SizeFinderCall &call)
{
    TiffReader r(call, 3);
    quint32 ifd0 = 0;
    if (!OpenTiffIfd0(r, true, &ifd0))
        return false;
    TiffFindings found;
    const RawIfd0 marks = WalkRawIfd0(r, ifd0, found);
    // The samsung flag, which other finders here use to refuse a file, is what this one requires.
    if (!found.camera.samsung)
        return false;
    // A Samsung file marked as DNG is still taken, but neither its maker note nor its SubIFDs are
    // walked, so Finish receives just the camera texts.
    if (!marks.dng) {
        // The maker note: its own TIFF header 10 bytes in; tag 4 reading
        // "RAW" is a Nikon-style file, not this one; tag 0x11 the preview IFD.
        bool sizable = true;
        const quint32 note = MakerNoteOf(r, marks.exif);
        if (note != 0) {
            const quint64 base = quint64(note) + 10;
            // A note that cannot be loaded skips the SubIFD walk but does not refuse the file.
            if (!r.Load(note)) {
                sizable = false;
            } else if (r.Has(note, 14) && (BytesIn(r, base, "II*\0", 4) || BytesIn(r, base, "MM\0*", 4))) {
                quint32 preview = 0;
                bool raw = false;
                // The entries are expected directly behind the 8-byte header; the offset field in
                // that header is not consulted. Since tags ascend, the "RAW" test on tag 4 comes
                // before tag 0x11 ends the walk.
                WalkLoadedIfd(r, base + 8, [&](const TiffEntry &e) {
                    if (e.tag == 0x0011) {
                        preview = e.value;
                        return false;
                    }
                    if (e.tag == 0x0004 && BytesIn(r, base + e.value, "RAW", 3)) {
                        raw = true;
                        return false;
                    }
                    return true;
                });
                if (raw)
                    return false;
                // Offsets inside the note count from its own TIFF header, so base is added both to
                // find the preview IFD and to the JPEG offset in it. With the note at 1000, base
                // is 1010 and a preview value of 200 means an IFD at 1210. The walk's result
                // decides whether the SubIFDs follow.
                if (preview != 0)
                    sizable = WalkTiffPictureIfd(r, base + preview, quint32(base), found.extents, 0);
            }
        }
        // Counts other than 1, 2 and 3 name no IFD to walk.
        if (sizable)
            WalkRawSubIfds(r, marks.subIfds, marks.subCount, found);
    }
    found.Finish(call);
    return true;
}

// --- Sony SR2 (DSC-R1) --------------------------------------------------------------------------

bool SizeSonyRaw(const SizeFinderCall &call)
{
    TiffReader r(call, 4);
    quint32 ifd0 = 0;
    if (!OpenTiffIfd0(r, true, &ifd0) || r.bigEndian)
        return false;
    const quint32 ifd1 = r.NextIfdPointer(ifd0);
    TiffFindings found;
    const RawIfd0 marks = WalkRawIfd0(r, ifd0, found, [&](const TiffEntry &e) {
        if (e.tag == kJpegOffset)
            found.extents.values[0] = e.value;
        else if (e.tag == kJpegLength)
            found.extents.values[1] = e.value;
        return true;
    });
    if (marks.dng || found.camera.samsung || !found.camera.MakerBegins("SONY DSC-R1"))
        return false;
    quint32 offsets = 0;
    // The SubIFDs value is used directly as a directory offset, which fits an entry holding one
    // SubIFD.
    WalkTiffIfd(r, marks.subIfds, [&](const TiffEntry &e) {
        if (e.tag == kImageWidth)
            found.width = e.Scalar();
        else if (e.tag == kImageLength)
            found.height = e.Scalar();
        else if (e.tag == kStripOffsets)
            offsets = e.value;
        else if (e.tag == kStripByteCounts) {
            // Relies on the strip offset having been met earlier in the walk, as TIFF's ascending
            // tag order ensures.
            found.size = e.value + offsets;
            return false;
        }
        return true;
    });
    // IFD1's JPEG goes into the second picture slot, because IFD0's JPEG already has the first.
    // Its offset counts from the start of the file, hence a base of 0.
    if (ifd1 != 0)
        WalkTiffPictureIfd(r, ifd1, 0, found.extents, 2);
    found.Finish(call);
    return true;
}

// --- Kodak in TIFF form -------------------------------------------------------------------------

bool SizeKodakTiff(const SizeFinderCall &call)
{
    TiffReader r(call, 10);
    if (!r.Open() || !r.IsLittleEndianTiff() || r.IsIiqFile())
        return false;
    const quint32 ifd0 = r.U32(4);
    // IFD0 is not loaded separately: it must lie in the window Open left at the start of the file.
    // The 14 bytes are the 2-byte entry count and one 12-byte entry.
    if (!r.Has(ifd0, 14))
        return false;
    bool kodak = false, refused = false;
    quint32 sum = 0;
    WalkLoadedIfd(r, ifd0, [&](const TiffEntry &e) {
        if (!r.Has(e.at, 12))
            return false;
        if (e.tag == kModel) {
            // A model text outside the window refuses the file, while an entry outside it just
            // ends the walk with what was found so far.
            if (!r.Has(e.ValueOffset(), 6)) {
                refused = true;
                return false;
            }
            kodak = kodak || std::memcmp(r.At(e.ValueOffset()), "KODAK ", 6) == 0;
        } else if (e.tag == kJpegOffset) {
            sum = e.value;
        } else if (e.tag == kJpegLength) {
            sum += e.value;
        }
        return true;
    });
    // A KODAK file without JPEG tags passes here and is taken with a size of 0.
    if (refused || !kodak)
        return false;
    // The end of the JPEG that IFD0 points to; no picture is located.
    call.entry->size = sum;
    PictureExtents().StoreIn(*call.entry);
    return true;
}

// --- Kodak raw, directories found by a byte scan -------------------------------------------------

// An IFD of a big-endian Kodak raw file, searched for tag pairs byte by byte.
class KodakIfd
{
public:
    explicit KodakIfd(const SizeFinderCall &call) : call_(call), sector_(call.engine.SectorBytes()) {}

    // Reads the IFD at `offset`: its count from one sector, then two sectors
    // plus its entries in whole sectors. False on a failed read.
    bool Read(quint64 offset)
    {
        SourceWindow head(call_, sector_);
        // Both bytes of the count must lie in the sector just read. With 512-byte sectors, an
        // offset ending at position 510 passes and one at 511 fails.
        if (!head.LoadAt(offset) || offset % sector_ + 2 > sector_)
            return false;
        count_ = ReadBigEndian16(head.At(offset));
        first_ = offset + 2;
        // The division drops the remainder: 100 entries take 1200 bytes, which gives 1024 with
        // 512-byte sectors, plus two sectors makes 2048. The two extra sectors cover the dropped
        // remainder and a directory that starts in the middle of a sector.
        window_ = std::make_unique<SourceWindow>(call_, 2 * sector_ + quint64(12) * count_ / sector_ * sector_);
        return window_->LoadAt(offset);
    }
    // The entry whose tag pair stands first between the first entry and 12n
    // bytes on (`toEnd`: to the window's end); false when there is none.
    bool Find(quint16 tag, bool toEnd, quint16 *type, quint32 *count, quint32 *value) const
    {
        const quint8 pair[2] = {quint8(tag >> 8), quint8(tag)};
        const quint64 last = toEnd ? window_->End() : first_ + 12 * quint64(count_);
        // The step is one byte, not one entry, so a match need not start on an entry boundary, and
        // the first match wins.
        for (quint64 p = first_; p <= last && window_->Holds(p, 2); ++p) {
            if (std::memcmp(window_->At(p), pair, 2) != 0)
                continue;
            // A first match without its full 12 bytes in the window ends the search; no later
            // match is tried.
            if (!window_->Holds(p, 12))
                return false;
            const quint8 *b = window_->At(p);
            *type = ReadBigEndian16(b + 2);
            *count = ReadBigEndian32(b + 4);
            *value = ReadBigEndian32(b + 8);
            return true;
        }
        return false;
    }
    bool Has(quint16 tag, bool toEnd = false) const
    {
        quint16 t;
        quint32 c, v;
        return Find(tag, toEnd, &t, &c, &v);
    }
    quint32 Value(quint16 tag, bool *found) const
    {
        quint16 t;
        // Find leaves its outputs untouched when it fails, so an absent tag yields 0 here, and
        // *found tells that from a stored 0.
        quint32 c, v = 0;
        *found = Find(tag, false, &t, &c, &v);
        return v;
    }

private:
    // Held by reference, so the call must outlive this object.
    const SizeFinderCall &call_;
    quint64 sector_;
    quint32 count_ = 0;
    quint64 first_ = 0;
    // Null until Read has got the entry count, on which the window's size depends. Find uses it
    // without a test, so call Find, Has or Value only after Read returned true.
    std::unique_ptr<SourceWindow> window_;
};

// The 32-bit big-endian value at `offset`, when its 4 bytes lie in the one
// sector read there.
bool KodakValueAt(const SizeFinderCall &call, quint64 offset, quint32 *value, bool *failed)
{
    const quint64 sector = call.engine.SectorBytes();
    SourceWindow w(call, sector);
    if (!w.LoadAt(offset)) {
        *failed = true;
        return false;
    }
    // A value that crosses the sector's end returns false but leaves *failed alone, so callers can
    // tell it from a failed read. With 512-byte sectors, position 508 is the last that works.
    if (offset % sector + 4 > sector)
        return false;
    *value = ReadBigEndian32(w.At(offset));
    return true;
}

// The model test of each variant on the text at `d` (and the Make text
// stored before it for variant 2).
bool KodakModelPasses(const SourceWindow &w, quint64 d, quint64 sector, int variant)
{
    // Compares text that starts `back` bytes before the model. Testing d first keeps the unsigned
    // subtraction from wrapping near the start of the file.
    auto text = [&](qint64 back, const char *t, quint32 n) {
        return d >= quint64(back) && w.Holds(d - quint64(back), n) && std::memcmp(w.At(d - quint64(back)), t, n) == 0;
    };
    switch (variant) {
    case 1: return text(0, "KODAK DC25", 10);
    case 3: return text(0, "Kodak", 5);
    case 2:
        // Just the model's sector is loaded, so the Make text before it must lie there too. With
        // 512-byte sectors, a model at 1030 is 6 bytes into its sector and is refused.
        return text(0, "DCS Pro ", 8) && d % sector >= 8
               && (text(8, "Kodak", 5) || text(6, "KODAK", 5) || text(6, "Kodak", 5));
    default: return false;
    }
}

// Works in two stages. Up to the model test, a missing tag or failed read refuses the file. After
// it, a failed read takes the file with the size known by then, while missing tags still refuse
// it.
bool SizeKodakRaw(const SizeFinderCall &call, int variant)
{
    if (FinderStopped())
        return false;
    const quint64 sector = call.engine.SectorBytes();
    quint32 ifd0 = 0;
    {
        SourceWindow head(call, sector);
        if (!head.LoadAt(0))
            return false;
        ifd0 = Be32At(head, 4);
    }
    KodakIfd ifd(call);
    if (!ifd.Read(ifd0))
        return false;
    bool found = false;
    const quint32 subfileType = ifd.Value(kNewSubfileType, &found);
    if (!found)
        return false;
    // A first directory marked as a reduced-size image (1) must also describe strips: compression
    // (0x0103), offsets and byte counts.
    if (subfileType == 1 && !(ifd.Has(0x0103) && ifd.Has(kStripOffsets) && ifd.Has(kStripByteCounts)))
        return false;
    quint16 type = 0;
    quint32 count = 0, model = 0, subCount = 0, subIfds = 0;
    // The model is searched up to the window's end, the SubIFDs within the range of the entries.
    // Type and count from the first search are overwritten by the second.
    if (!ifd.Find(kModel, true, &type, &count, &model) || !ifd.Find(kSubIfds, false, &type, &subCount, &subIfds))
        return false;
    {
        SourceWindow text(call, sector);
        // Ten bytes must be left in the sector because the longest model text tested, "KODAK
        // DC25", has that length.
        if (!text.LoadAt(model) || model % sector + 10 > sector || !KodakModelPasses(text, model, sector, variant))
            return false;
    }

    // From here the file is taken; a failed read ends with the size so far.
    FoundEntry &e = *call.entry;
    PictureExtents x;
    auto accept = [&](qint64 size) {
        e.size = quint64(size);
        x.values[1] = quint32(size);
        x.StoreIn(e);
        return true;
    };
    quint32 first = subIfds, last = 0;
    // Separates a failed read, which takes the file with size 0, from a value crossing a sector's
    // end, which refuses it.
    bool failed = false;
    // One SubIFD is named by the value itself; more are listed in an array at that offset. With
    // three listed at 2000, `first` is read from 2004 and `last` from 2008; with two, both come
    // from 2004.
    if (subCount != 1) {
        // The array's second element and its last one.
        if (!KodakValueAt(call, quint64(subIfds) + 4, &first, &failed))
            return failed ? accept(0) : false;
        if (!KodakValueAt(call, quint32(subIfds + 4 * (subCount - 1)), &last, &failed))
            return failed ? accept(0) : false;
    }
    // Returns 1 with the strip's end in *size, -1 when a tag is missing and the file is to be
    // refused, or 0 when the search was stopped or the read failed. On 0 and -1, *size is
    // unchanged.
    auto strips = [&](quint32 at, bool needsType, qint64 *size) {
        KodakIfd sub(call);
        if (FinderStopped() || !sub.Read(at))
            return 0; // ends with acceptance
        bool offsetFound = false, lengthFound = false;
        if (needsType && !sub.Has(kNewSubfileType))
            return -1;
        const quint32 offset = sub.Value(kStripOffsets, &offsetFound);
        const quint32 length = sub.Value(kStripByteCounts, &lengthFound);
        if (!offsetFound || !lengthFound)
            return -1;
        *size = quint32(offset + length);
        return 1;
    };
    qint64 size = 0;
    const int a = strips(first, true, &size);
    if (a < 0)
        return false;
    if (a == 0 || subCount == 1)
        return accept(size);
    qint64 lastSize = 0;
    const int b = strips(last, false, &lastSize);
    if (b < 0)
        return false;
    // The last SubIFD could not be read, so the end found through the first one stands.
    if (b == 0)
        return accept(size);
    // The last SubIFD's end and one byte more, as a signed 32-bit number.
    return accept(qint64(qint32(quint32(lastSize) + 1)));
}

// --- Leaf MOS -----------------------------------------------------------------------------------

bool SizeMos(const SizeFinderCall &call)
{
    TiffReader r(call, 3);
    quint32 ifd0 = 0;
    if (!OpenTiffIfd0(r, true, &ifd0))
        return false;
    TiffFindings found;
    quint32 end = 0, packets = 0;
    WalkLoadedIfd(r, ifd0, [&](const TiffEntry &e) {
        if (e.tag == kImageWidth)
            found.width = e.Scalar();
        else if (e.tag == kImageLength)
            found.height = e.Scalar();
        else if (e.tag == kTileOffsets && r.bigEndian)
            end = e.value;
        else if (e.tag == kTileByteCounts && r.bigEndian)
            end += e.value;
        else if (e.tag == kPacketArea) {
            // Little-endian files leave packets at 0. The check below then looks for a packet at
            // the file's start, finds the TIFF header instead and refuses the file. A missing
            // packet area ends the same way.
            if (r.bigEndian)
                packets = e.value;
            return false;
        }
        return true;
    });
    // The packet area opens with the camera profile packet.
    if (!r.Load(packets) || !(BytesIn(r, packets, "PKTS\0\0\0\1camera_profile", 22)
                              || BytesIn(r, packets, "STKP\1\0\0\0camera_profile", 22)))
        return false;
    PictureExtents &x = found.extents;
    // A packet is a 52-byte header, with the data length at byte 48, followed by its data. With
    // the first packet at 1000 and 200 bytes of data, the second starts at 1252.
    const quint64 second = quint64(packets) + 52 + r.U32(quint64(packets) + 48);
    if (r.Load(second) && BytesIn(r, second, "PKTS", 4)) {
        const quint64 third = second + 52 + r.U32(second + 48);
        // The third packet's data is the preview, which must open with the JPEG start marker. That
        // test is waived when those two bytes lie outside the window.
        if (r.Load(third) && BytesIn(r, third, "PKTS", 4)
            && (!r.Has(third + 52, 2) || BytesIn(r, third + 52, "\xFF\xD8", 2))) {
            x.values[0] = quint32(third + 52);
            if (r.Has(third + 48, 4))
                x.values[1] = r.U32(third + 48);
        }
    }
    found.size = end;
    found.Finish(call);
    return true;
}

// --- Panasonic RW2 ------------------------------------------------------------------------------

bool SizeRw2(const SizeFinderCall &call)
{
    TiffReader r(call, 3);
    // Open would refuse this mark, since TIFF has 42 where it has "U", so the window is loaded and
    // the byte order set by hand.
    if (!r.Load(0) || !BytesIn(r, 0, "IIU\0", 4))
        return false;
    r.bigEndian = false;
    TiffFindings found;
    PictureExtents &x = found.extents;
    quint32 exif = 0;
    const quint32 ifd0 = r.U32(4);
    WalkTiffIfd(r, ifd0, [&](const TiffEntry &e) {
        found.camera.Take(r, e);
        switch (e.tag) {
        case 0x0002: found.width = e.Scalar(); break;
        case 0x0003: found.height = e.Scalar(); break;
        case kExifIfd: exif = e.value; break;
        case kStripOffsets: found.size = e.value; break;
        case kStripByteCounts: found.size += e.value; break;
        case 0x002E: x.values[0] = e.value; x.values[1] = e.count; break;
        default: break;
        }
        return true;
    });
    // The date: the Exif IFD's first DateTimeOriginal.
    WalkTiffIfd(r, exif, [&](const TiffEntry &e) {
        if (e.tag != kDateTimeOriginal)
            return true;
        // A reader of its own fetches the date, so r stays on the Exif IFD. A readable value
        // replaces any date that IFD0 gave.
        TiffReader value(call, 3);
        if (value.Load(e.ValueOffset()) && value.Has(e.ValueOffset(), e.Length()))
            found.camera.date = QByteArray(reinterpret_cast<const char *>(value.At(e.ValueOffset())), int(e.Length()));
        return false;
    });
    // The embedded JPEG's own EXIF block: its IFD1 thumbnail becomes the picture.
    const quint32 jpeg = x.values[0];
    if (jpeg != 0 && r.Load(jpeg)) {
        TiffReader inner(call, 3);
        // In a JPEG that opens with an EXIF segment, the TIFF header stands 12 bytes in: start
        // marker 2, segment marker 2, length 2 and "Exif\0\0" 6. Anything but the big-endian mark
        // is read as little-endian.
        inner.bigEndian = BytesIn(r, quint64(jpeg) + 12, "MM\0*", 4);
        const quint64 base = quint64(jpeg) + 12;
        const quint64 windowBytes = 3 * quint64(call.engine.SectorBytes());
        if (jpeg % call.engine.SectorBytes() + 36 < windowBytes) {
            inner.Load(jpeg);
            // Byte 16 of the JPEG is byte 4 of the inner TIFF header, where the IFD0 offset is
            // kept. Offsets in this block count from base, not from the start of the file.
            const quint64 innerIfd0 = base + inner.U32(quint64(jpeg) + 16);
            if (inner.Load(innerIfd0)) {
                // The pointer to IFD1 follows the 2-byte count and the 12-byte entries: with 10
                // entries it stands 122 bytes past the start of IFD0.
                const quint64 pointerAt = innerIfd0 + 2 + 12 * quint64(inner.U16(innerIfd0));
                const quint32 pointer = inner.U32(pointerAt);
                if (inner.Has(pointerAt, 4) && pointer != 0)
                    WalkTiffPictureIfd(inner, base + pointer, quint32(base), x, 0);
            }
        }
    }
    if (call.skipFlag)
        *call.skipFlag = 1;
    found.Finish(call);
    return true;
}

} // namespace

void RegisterTiffRawFinders(SizeFinderRegistry &registry)
{
    registry.Register(4, SizeOrf);
    registry.Register(5, SizeSonyRaw);
    // The second argument is the model test's variant, not an id: ids 7, 8 and 9 use variants 1, 3
    // and 2.
    registry.Register(7, [](const SizeFinderCall &c) { return SizeKodakRaw(c, 1); });
    registry.Register(8, [](const SizeFinderCall &c) { return SizeKodakRaw(c, 3); });
    registry.Register(9, [](const SizeFinderCall &c) { return SizeKodakRaw(c, 2); });
    registry.Register(12, SizePef);
    registry.Register(22, SizeKodakTiff);
    registry.Register(27, SizeRw2);
    registry.Register(28, SizeMos);
    registry.Register(169, SizeMos);
    registry.Register(102, SizeErf);
    registry.Register(174, SizeMamiya);
    // Passing true makes the shared TIFF finder accept the Phase One files it otherwise refuses.
    auto iiq = [](const SizeFinderCall &c) { return SizeTiffFile(c, true); };
    registry.Register(238, iiq);
    registry.Register(239, iiq);
    registry.Register(244, SizeSrw);
    registry.Register(245, SizeSrw);
    registry.Register(250, [](const SizeFinderCall &c) { return SizeJpegFile(c, JpegMakerTest::OnlyCasio); });
}
