#include "signatures/finders/TiffFinders.h"

#include "core/ByteOrder.h"
#include "model/FoundEntry.h"
#include "signatures/engine/RawFileSys.h"
#include "signatures/finders/TiffRules.h"

#include <cstring>

namespace {


bool IsJpegStart(const quint8 *b)
{
    if (b[0] != 0xFF || b[1] != 0xD8 || b[2] != 0xFF)
        return false;
    switch (b[3]) {
    case 0xE0: case 0xFE: case 0xE2: case 0xEC: case 0xED: case 0xEE: return true;
    default: return false;
    }
}

// --- TIFF ---------------------------------------------------------------------------------------

// The TIFF walk over the IFD chain: every IFD's entries (as many windows as
// they take), the texts and dimensions of the first ones that have them,
// and the end of everything the IFDs point to.
struct TiffWalk
{
    const SizeFinderCall &call;
    bool big;
    quint64 ifd0;
    SourceWindow ifdWindow;  // the IFD in hand
    SourceWindow side;       // values away from it
    TiffFindings found;
    QString documentName;
    QByteArray model;
    bool widthTaken = false, heightTaken = false, nameTaken = false, dateTaken = false, modelTaken = false;
    bool stripCounts = false;
    quint64 end = 0;
    TiffEntry last;          // the last entry of the last IFD walked
    TiffEntry offsets, counts;

    TiffWalk(const SizeFinderCall &c, bool bigEndian, quint64 first)
        : call(c), big(bigEndian), ifd0(first), ifdWindow(c, 2 * quint64(c.engine.SectorBytes())),
          side(c, 2 * quint64(c.engine.SectorBytes()))
    {
    }

    // The value's bytes through the side window; empty when unread.
    QByteArray ValueBytes(const TiffEntry &e)
    {
        const quint64 length = e.Length();
        if (length == 0)
            return QByteArray();
        if (length <= 4)
            return QByteArray(reinterpret_cast<const char *>(ifdWindow.At(e.at + 8)), int(length));
        if (!EnsureAt(side, e.value, length))
            return QByteArray();
        return QByteArray(reinterpret_cast<const char *>(side.At(e.value)), int(length));
    }

    void TakeText(const TiffEntry &e)
    {
        const quint64 length = e.Length();
        const quint64 most = 2 * quint64(call.engine.SectorBytes());
        if (e.tag == kDocumentName && !nameTaken && length < most) {
            nameTaken = true;
            const QByteArray text = ValueBytes(e);
            if (text.startsWith("NEW")) {
                documentName = QString::fromLatin1(text.constData(), int(qstrnlen(text.constData(), size_t(text.size()))));
                documentName.remove(QStringLiteral(".tiff"));
            }
        } else if (e.tag == kDateTime && !dateTaken && length < most) {
            dateTaken = true;
            found.camera.date = ValueBytes(e);
        } else if (e.tag == kModel && !modelTaken && length < 128) {
            modelTaken = true;
            const QByteArray text = ValueBytes(e);
            model = QByteArray(text.constData(), int(qstrnlen(text.constData(), size_t(text.size()))));
        }
    }

    // One IFD; false when it could not be read. `next` receives its pointer.
    bool WalkIfd(quint64 at, quint32 *next)
    {
        if (!EnsureAt(ifdWindow, at, 2))
            return false;
        const quint32 n = big ? ReadBigEndian16(ifdWindow.At(at)) : ReadLittleEndian16(ifdWindow.At(at));
        bool sawCounts = false;
        for (quint32 k = 0; k < n && !FinderStopped(); ++k) {
            TiffEntry e;
            e.at = at + 2 + 12 * quint64(k);
            if (!EnsureAt(ifdWindow, e.at, 12))
                return false;
            const quint8 *b = ifdWindow.At(e.at);
            e.tag = big ? ReadBigEndian16(b) : ReadLittleEndian16(b);
            e.type = big ? ReadBigEndian16(b + 2) : ReadLittleEndian16(b + 2);
            e.count = big ? ReadBigEndian32(b + 4) : ReadLittleEndian32(b + 4);
            e.value = big ? ReadBigEndian32(b + 8) : ReadLittleEndian32(b + 8);
            e.hasType = e.hasCount = e.hasValue = true;
            e.bigEndian = big;
            if (e.tag == kImageWidth && !widthTaken) {
                widthTaken = true;
                found.width = e.Scalar();
            } else if (e.tag == kImageLength && !heightTaken) {
                heightTaken = true;
                found.height = e.Scalar();
            } else if (e.tag == kDocumentName || e.tag == kDateTime || e.tag == kModel) {
                TakeText(e);
            } else if (e.tag == kStripOffsets) {
                offsets = e;
            } else if (e.tag == kStripByteCounts) {
                counts = e;
                sawCounts = true;
            }
            // Every value stored apart from its entry ends within the file.
            if (e.Length() > 4)
                end = qMax(end, quint64(e.value) + e.Length());
            last = e;
        }
        end = qMax(end, at + 6 + 12 * quint64(n));
        if (sawCounts) {
            stripCounts = true;
            StripsEnd();
        }
        const quint64 pointer = at + 2 + 12 * quint64(n);
        *next = EnsureAt(ifdWindow, pointer, 4) ? (big ? ReadBigEndian32(ifdWindow.At(pointer))
                                                       : ReadLittleEndian32(ifdWindow.At(pointer)))
                                                : 0;
        return true;
    }

    // The end of the IFD's last strip.
    void StripsEnd()
    {
        quint32 offset = 0, count = 0;
        if (offsets.count == 0 || counts.count == 0)
            return;
        if (TiffArrayElement(side, offsets, offsets.count - 1, &offset)
            && TiffArrayElement(side, counts, counts.count - 1, &count))
            end = qMax(end, quint64(offset) + count);
    }

    // The embedded JPEG in the last entry's data: its start and length as
    // the first picture.
    void ScanLastValue()
    {
        // The whole sectors that hold the data.
        const quint64 sector = call.engine.SectorBytes();
        const quint64 from = last.value, end = (from + last.Length() + sector - 1) / sector * sector;
        SourceWindow data(call, 1048576, SourceWindow::Fill::InSteps);
        quint64 firstStart = 0;
        bool started = false;
        for (quint64 p = from; p + 2 <= end && !FinderStopped(); ++p) {
            if (!EnsureAt(data, p, 2))
                return;
            const quint8 *b = data.At(p);
            if (data.Holds(p, 4) && IsJpegStart(b)) {
                found.extents.values[0] = quint32(p);
                if (!started)
                    firstStart = p;
                started = true;
            } else if (b[0] == 0xFF && b[1] == 0xD9) {
                if (started)
                    found.extents.values[1] = quint32(p - firstStart + 2);
                return;
            }
        }
    }
};

} // namespace

bool SizeTiffFile(const SizeFinderCall &call, bool iiq)
{
    TiffReader r(call, 2);
    if (!r.Open() || r.IsIiqFile() != iiq)
        return false;
    const quint32 o0 = r.U32(4);
    if (!r.Load(o0))
        return false;
    if (FinderStopped()) {
        TiffFindings none;
        none.Finish(call);
        return false;
    }
    // IFD0 of a raw file (SubIFDs, a DNG version) is not a plain TIFF,
    // unless an IPTC block follows those entries.
    bool raw = false;
    quint32 exif = 0;
    WalkLoadedIfd(r, o0, [&](const TiffEntry &e) {
        if (e.tag == kSubIfds || e.tag == kDngVersion)
            raw = true;
        else if (e.tag == kIptc)
            raw = false;
        else if (e.tag == kExifIfd)
            exif = e.value;
        return true;
    });
    if (raw)
        return false;

    // The chain of IFDs; the file ends with the last thing they point to.
    TiffWalk walk(call, r.bigEndian, o0);
    TiffIfdChain chain;
    quint64 at = o0;
    bool read = true;
    while (chain.Enter(at) && !FinderStopped()) {
        quint32 next = 0;
        if (!walk.WalkIfd(at, &next)) {
            read = false;
            break;
        }
        if (next == 0 || next < o0)
            break;
        at = next;
    }
    quint64 size = 0;
    if (walk.stripCounts) {
        size = walk.end;
        if (exif > size)
            size = quint64(exif) + 4;
        const quint32 last = walk.last.value;
        if (read && walk.last.Length() > 4 && last > walk.counts.value && last > walk.offsets.value && last > o0)
            walk.ScanLastValue();
    }
    TiffFindings &found = walk.found;
    found.size = quint32(size);
    // The describing text: a scanner's document name, then the model.
    call.engine.RawFileDetailText = walk.documentName + QString::fromLatin1(walk.model);
    found.camera.seen = false;
    found.Finish(call);
    return call.entry->size != 0;
}

namespace {

// --- NEF ----------------------------------------------------------------------------------------

bool SizeNef(const SizeFinderCall &call)
{
    TiffReader r(call, 3);
    quint32 o0 = 0;
    if (!OpenTiffIfd0(r, true, &o0) || FinderStopped())
        return false;
    TiffFindings found;
    const RawIfd0 ifd0 = WalkRawIfd0(r, o0, found);
    if (ifd0.dng || found.camera.samsung)
        return false;

    bool rawMark = false;
    auto finish = [&] {
        if (!rawMark)
            return false;
        found.Finish(call);
        return true;
    };
    // The Nikon maker note: its own TIFF header 10 bytes in, tag 4 the
    // quality text ("RAW..."), tag 17 the preview IFD.
    if (ifd0.exif != 0) {
        quint32 note = 0;
        if (!FindTiffMakerNote(r, ifd0.exif, &note))
            return false;
        if (note != 0) {
            if (!r.Load(note))
                return false;
            const quint64 base = quint64(note) + 10;
            const bool header = r.Has(base, 4)
                                && (std::memcmp(r.At(base), "II*\0", 4) == 0 || std::memcmp(r.At(base), "MM\0*", 4) == 0);
            if (header) {
                quint32 preview = 0;
                bool refused = false;
                WalkLoadedIfd(r, base + 8, [&](const TiffEntry &e) {
                    if (e.tag == 17) {
                        preview = e.value;
                        return false;
                    }
                    if (e.tag == 4) {
                        const quint64 q = base + e.value;
                        if (r.Has(q, 3) && std::memcmp(r.At(q), "RAW", 3) == 0)
                            rawMark = true;
                        else if (!rawMark) {
                            refused = true;
                            return false;
                        }
                    }
                    return true;
                });
                if (refused)
                    return false;
                if (preview != 0 && !WalkTiffPictureIfd(r, base + preview, quint32(base), found.extents, 0))
                    return finish();
            }
        }
    }
    WalkRawSubIfds(r, ifd0.subIfds, ifd0.subCount, found);
    return finish();
}

// --- CR2 ----------------------------------------------------------------------------------------

bool SizeCr2(const SizeFinderCall &call)
{
    TiffReader r(call, 3);
    if (!r.Open() || !r.IsLittleEndianTiff() || !r.Has(8, 4) || std::memcmp(r.At(8), "CR\2\0", 4) != 0)
        return false;
    const quint32 o0 = r.U32(4), rawIfd = r.U32(12);
    TiffFindings found;
    auto finish = [&] {
        found.Finish(call);
        return true;
    };
    if (!r.Has(o0, 1)) {
        // IFD0 lies beyond the first window: nothing but the closing rules.
        found.camera = TiffCameraTexts();
        return finish();
    }
    const quint32 ifd1 = r.U32(quint64(o0) + 2 + 12 * quint64(r.U16(o0)));
    bool dng = false;
    quint32 exif = 0;
    WalkLoadedIfd(r, o0, [&](const TiffEntry &e) {
        found.camera.Take(r, e);
        if (e.tag == kStripOffsets)
            found.extents.values[0] = e.value;
        else if (e.tag == kStripByteCounts)
            found.extents.values[1] = e.value;
        else if (e.tag == kDngVersion)
            dng = true;
        else if (e.tag == kExifIfd) {
            exif = e.value;
            return false;
        }
        return true;
    });
    if (dng || found.camera.samsung)
        return finish();

    // Canon's maker note: tag 21 a length read big-endian, tag 131 where
    // the raw data ends.
    quint32 tail = 0, rawEnd = 0, note = 0;
    if (exif != 0) {
        if (!WalkTiffIfd(r, exif, [&](const TiffEntry &e) {
                if (e.tag == kMakerNote)
                    note = e.value;
                else if (e.tag == kPixelXDimension)
                    found.width = e.Scalar();
                else if (e.tag == kPixelYDimension)
                    found.height = e.Scalar();
                return true;
            }))
            return finish();
        if (note != 0 && !WalkTiffIfd(r, note, [&](const TiffEntry &e) {
                if (e.tag == 21 && r.Has(e.at + 8, 4))
                    tail = ReadBigEndian32(r.At(e.at + 8));
                if (e.tag == 131 && e.value != 0) {
                    rawEnd = e.value;
                    return false;
                }
                return true;
            }))
            return finish();
    }
    // The raw IFD's strip, then the "CANON " block that may follow it.
    quint32 &size = found.size;
    bool failed = false;
    if (!WalkTiffIfd(r, rawIfd, [&](const TiffEntry &e) {
            if (e.tag == kStripOffsets)
                size = e.value;
            if (e.tag != kStripByteCounts)
                return true;
            size += e.value;
            if (rawEnd == size)
                size += tail;
            else if (rawEnd > size)
                size = rawEnd + tail;
            if (!r.Load(size)) {
                failed = true;
                return false;
            }
            if (r.Has(size, 6) && std::memcmp(r.At(size), "CANON ", 6) == 0) {
                quint32 extra = 0;
                if (r.Has(quint64(size) + 24, 4))
                    extra = ReadBigEndian32(r.At(quint64(size) + 24));
                size += 92 + extra;
            }
            return false;
        }))
        return finish();
    if (!failed && ifd1 != 0)
        WalkTiffPictureIfd(r, ifd1, 0, found.extents, 2);
    return finish();
}

// --- DNG ----------------------------------------------------------------------------------------

bool SizeDng(const SizeFinderCall &call)
{
    TiffReader r(call, 3);
    TiffReader side(call, 2);
    if (!r.Open() || r.IsIiqFile())
        return false;
    side.bigEndian = r.bigEndian;
    const quint32 o0 = r.U32(4);
    if (!r.Load(o0) || FinderStopped())
        return false;
    const quint32 c0 = r.U16(o0);
    TiffFindings found;
    bool dng = false, subIfdsSeen = false, sideFailed = false;
    quint32 subCount = 0, v = 0, privateData = 0, xmpOffset = 0, xmpLength = 0;
    WalkLoadedIfd(r, o0, [&](const TiffEntry &e) {
        switch (e.tag) {
        case kMake: case kModel: case kDateTime:
            // Values stored before IFD0 are read where they are.
            if (!found.camera.TakeVia(r, side, e, e.Length() > 4 && e.value < o0)) {
                sideFailed = true;
                return false;
            }
            break;
        case kSubIfds: subIfdsSeen = true; subCount = e.count; v = e.value; break;
        case kBaselineExposure: if (!subIfdsSeen) v = e.value; break;
        case kDngPrivateData: privateData = e.value; break;
        case kXmp: xmpOffset = e.value; xmpLength = e.count; break;
        case kDngVersion: dng = true; break;
        default: break;
        }
        return true;
    });
    auto finish = [&] {
        if (!dng)
            return false;
        found.Finish(call);
        return true;
    };
    if (sideFailed || found.camera.samsung)
        return finish();
    if (!dng)
        return false;

    quint32 &size = found.size;
    auto withXmp = [&](quint32 end) { return xmpOffset >= end ? end + xmpLength : end; };
    // The first SubIFD (the raw image): its strips or tiles.
    quint32 c1 = 0, second = 0, tiles = 0, linearization = 0, black = 0, crop = 0;
    quint64 cropLength = 0;
    bool linearized = false;
    if ((subCount >= 1 && subCount <= 3) || (!subIfdsSeen && v != 0)) {
        if (!r.Load(v))
            return finish();
        if (subCount == 2 || subCount == 3) {
            const quint32 first = r.U32(v);
            second = r.U32(quint64(v) + 4);
            v = first;
            if (!r.Load(v))
                return finish();
        }
        c1 = r.U16(v);
        if (c1 == 0 && !subIfdsSeen) {
            const quint32 s = o0 > v ? o0 + 12 * c0 : v;
            size = withXmp(s);
        } else if (c1 != 0 && c1 < 100) {
            quint32 offsets = 0, offsetCount = 0;
            bool failed = false;
            WalkLoadedIfd(r, v, [&](const TiffEntry &e) {
                switch (e.tag) {
                case kStripOffsets: offsets = e.count == 1 ? e.Scalar() : e.value; offsetCount = e.count; break;
                case kTileByteCounts: tiles = e.value; break;
                case kLinearizationTable: linearized = true; linearization = e.value; break;
                case kBlackLevel: if (!linearized) black = e.value; break;
                case kDefaultCropSize: crop = e.value; cropLength = e.Length(); break;
                case kStripByteCounts: {
                    const quint32 counts = e.count == 1 ? e.Scalar() : e.value;
                    if (e.count == 1) {
                        if (offsetCount == 1)
                            size = offsets + counts;
                    } else if (offsetCount >= 2 && e.count >= 2) {
                        // The last elements of both arrays.
                        const quint64 a = quint64(e.count) * TiffValueLength(e.type, 1);
                        quint32 lastOffset = 0, lastCount = 0;
                        if (!r.ValueThrough(offsets + a - 4, 1, &lastOffset)
                            || !r.ValueThrough(counts + a - 4, 1, &lastCount))
                            failed = true;
                        else
                            size = lastOffset + lastCount;
                    }
                    return false;
                }
                default: break;
                }
                return true;
            });
            if (failed)
                return finish();
        }
    }
    // Tiles: the values just before the TileByteCounts array, the
    // linearization table and the black levels are the last tile's offset
    // and byte count.
    if (tiles != 0) {
        if (!r.ValueThrough(quint64(tiles) - 4, 1, &size))
            return finish();
        const quint32 before = linearized && linearization != 0 ? linearization : black;
        if (before != 0) {
            quint32 count = 0;
            if (!r.ValueThrough(quint64(before) - 4, 1, &count))
                return finish();
            size = withXmp(size + count);
        }
    }
    // The ends of IFD0 and of the first SubIFD.
    if (o0 > v)
        size = withXmp(o0 + 12 * c0 + 6);
    if (v > size)
        size = withXmp(v + 6 + 12 * c1);
    // The default crop size gives the dimensions.
    if (crop != 0 && (cropLength == 8 || cropLength == 16)) {
        TiffReader c(call, 1);
        c.bigEndian = r.bigEndian;
        if (!c.Load(crop))
            return finish();
        found.width = c.U32(crop);
        found.height = c.U32(quint64(crop) + (cropLength == 8 ? 4 : 8));
    }
    // The second SubIFD's strip.
    if (second != 0 && !WalkTiffIfd(r, second, [&](const TiffEntry &e) {
            if (e.tag == kStripOffsets)
                found.extents.values[0] = e.value;
            if (e.tag == kStripByteCounts)
                found.extents.values[1] = e.value;
            return e.tag != kStripByteCounts;
        }))
        return finish();
    if (found.extents.values[0] >= size)
        size = found.extents.values[0] + found.extents.values[1];
    // The camera's maker note kept in DNGPrivateData, with its preview.
    if (privateData != 0) {
        if (!r.Load(privateData))
            return finish();
        quint64 base = privateData;
        const bool header = r.Has(privateData, 11) && std::memcmp(r.At(privateData), "Adobe\0MakN\0", 11) == 0;
        auto orderAt = [&](quint64 at, bool *big) {
            if (!r.Has(at, 2))
                return false;
            if (std::memcmp(r.At(at), "II", 2) == 0)
                *big = false;
            else if (std::memcmp(r.At(at), "MM", 2) == 0)
                *big = true;
            else
                return false;
            return true;
        };
        if (header && r.Has(quint64(privateData) + 32, 1)) {
            bool big = r.bigEndian;
            if (orderAt(quint64(privateData) + 30, &big))
                base = quint64(privateData) + 30;
            else if (orderAt(quint64(privateData) + 14, &big))
                base = quint64(privateData) + 14;
            r.bigEndian = big;
        }
        quint32 start = 0, length = 0, previewIfd = 0;
        WalkLoadedIfd(r, base + 8, [&](const TiffEntry &e) {
            if (e.tag == 4)
                start = e.value + privateData;
            else if (e.tag == 3)
                length = e.value;
            else if (e.tag == 17)
                previewIfd = e.value;
            return true;
        });
        TiffReader jpeg(call, 1);
        if (start != 0 && jpeg.Load(start) && jpeg.Has(start, 2) && std::memcmp(jpeg.At(start), "\xFF\xD8", 2) == 0) {
            found.extents.values[2] = start;
            found.extents.values[3] = length;
        } else if (previewIfd != 0) {
            WalkTiffPictureIfd(r, base + previewIfd, quint32(base), found.extents, 2);
        }
    }
    return finish();
}

// --- ARW ----------------------------------------------------------------------------------------

bool SizeArw(const SizeFinderCall &call)
{
    TiffReader r(call, 3);
    quint32 o0 = 0;
    if (!OpenTiffIfd0(r, true, &o0) || r.bigEndian || FinderStopped())
        return false;
    const quint32 ifd1 = r.NextIfdPointer(o0);
    TiffFindings found;
    bool subIfdsSeen = false;
    quint32 privateData = 0;
    const RawIfd0 ifd0 = WalkRawIfd0(r, o0, found, [&](const TiffEntry &e) {
        switch (e.tag) {
        case kJpegOffset: found.extents.values[0] = e.value; break;
        case kJpegLength: found.extents.values[1] = e.value; break;
        case kSubIfds: subIfdsSeen = true; break;
        case kDngPrivateData: privateData = e.value; return false;
        default: break;
        }
        return true;
    });
    const quint32 v = ifd0.subIfds, exif = ifd0.exif;
    if (ifd0.dng || found.camera.samsung)
        return false;
    // DSC-R1 and DSC-F828 files belong to the SR2 and SRF finders.
    if (found.camera.MakerBegins("SONY DSC-R1") || found.camera.MakerBegins("SONY DSC-F828"))
        return false;
    const bool sony = subIfdsSeen && found.camera.MakerBegins("SONY");
    auto finish = [&] {
        if (!sony)
            return false;
        found.Finish(call);
        return true;
    };

    // The Sony maker note's IFD (12 bytes in), its tag 45096 block with
    // "MLT0" and the raw data's length under tag 64.
    bool mlt = false;
    if (exif != 0) {
        quint32 note = 0, block = 0;
        if (!FindTiffMakerNote(r, exif, &note))
            return finish();
        if (note != 0 && !WalkTiffIfd(r, quint64(note) + 12, [&](const TiffEntry &e) {
                if (e.tag == kSonyMakerBlock)
                    block = e.value;
                return e.tag != kSonyMakerBlock;
            }))
            return finish();
        if (block != 0) {
            if (!r.Load(block))
                return finish();
            if (r.Has(quint64(block) + 10, 4) && std::memcmp(r.At(quint64(block) + 10), "MLT0", 4) == 0) {
                mlt = true;
                WalkLoadedIfd(r, block, [&](const TiffEntry &e) {
                    if (e.tag == 64)
                        found.size = v + e.value;
                    return e.tag != 64;
                });
            }
        }
    }
    if (mlt) {
        // The raw dimensions in DNGPrivateData's "\0PRD" block.
        if (!r.Load(privateData))
            return finish();
        if (r.Has(privateData, 12) && std::memcmp(r.At(privateData), "\0MRI", 4) == 0
            && std::memcmp(r.At(quint64(privateData) + 8), "\0PRD", 4) == 0) {
            found.width = r.U16(quint64(privateData) + 26);
            found.height = r.U16(quint64(privateData) + 28);
        }
    } else {
        quint32 offsets = 0;
        if (!WalkTiffIfd(r, v, [&](const TiffEntry &e) {
                if (e.tag == kImageWidth)
                    found.width = e.Scalar();
                else if (e.tag == kImageLength)
                    found.height = e.Scalar();
                else if (e.tag == kStripOffsets)
                    offsets = e.count == 1 ? e.Scalar() : e.value;
                else if (e.tag == kStripByteCounts) {
                    found.size = (e.count == 1 ? e.Scalar() : e.value) + offsets;
                    return false;
                }
                return true;
            }))
            return finish();
    }
    if (ifd1 != 0)
        WalkTiffPictureIfd(r, ifd1, 0, found.extents, 2);
    return finish();
}

// --- SRF ----------------------------------------------------------------------------------------

bool SizeSrf(const SizeFinderCall &call)
{
    TiffReader r(call, 4);
    quint32 o0 = 0;
    if (!OpenTiffIfd0(r, true, &o0) || r.bigEndian || FinderStopped())
        return false;
    TiffFindings found;
    bool subIfds = false;
    quint32 byteCounts = 0, pictureIfd = 0;
    const RawIfd0 ifd0 = WalkRawIfd0(r, o0, found, [&](const TiffEntry &e) {
        switch (e.tag) {
        case kImageWidth: found.width = e.Scalar(); break;
        case kImageLength: found.height = e.Scalar(); break;
        case kStripByteCounts: byteCounts = e.value; break;
        case 646: pictureIfd = e.value; break; // the first picture's IFD
        case kSubIfds: subIfds = true; return false;
        default: break;
        }
        return true;
    });
    if (subIfds || ifd0.dng || found.camera.samsung)
        return false;
    if (!found.camera.MakerBegins("SONY DSC-R1") && !found.camera.MakerBegins("SONY DSC-F828"))
        return false;
    // The file ends with the Sony maker note.
    const bool read = WalkTiffIfd(r, ifd0.exif, [&](const TiffEntry &e) {
        if (e.tag == kMakerNote)
            found.size = byteCounts + e.value + e.count;
        return e.tag != kMakerNote;
    });
    if (read)
        WalkTiffPictureIfd(r, pictureIfd, 0, found.extents, 0);
    found.Finish(call);
    return true;
}

} // namespace

void RegisterTiffFinders(SizeFinderRegistry &registry)
{
    auto tiff = [](const SizeFinderCall &c) { return SizeTiffFile(c, false); };
    registry.Register(15, tiff);
    registry.Register(16, tiff);
    registry.Register(0, SizeNef);
    registry.Register(1, SizeNef);
    registry.Register(3, SizeCr2);
    registry.Register(24, SizeDng);
    registry.Register(150, SizeDng);
    registry.Register(23, SizeArw);
    registry.Register(6, SizeSrf);
}
