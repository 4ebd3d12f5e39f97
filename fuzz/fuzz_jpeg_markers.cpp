// The three marker scans over arbitrary bytes in a QBuffer: every walk ends,
// nothing is read outside the buffer (AddressSanitizer), and each walk takes
// exactly the steps of the plain byte-by-byte walk written out below, which
// looks at every position with a bounds-checked read (records, stray
// markers, flags).
//
// Input: byte 0 the scan (mod 3: full, rescan, rescan into the second
// list); then the file (at most 8 KiB).
#include "photo_repair/engine/JpgRepair.h"
#include "photo_repair/engine/RepairState.h"


#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

constexpr size_t kMaxFile = 8192;

// SOI (FFD8) is not in the set: Segments tests for it separately, and Entropy therefore lists one
// as a stray. FFCC is absent too.
bool Known(uint16_t pair)
{
    const int b = pair & 0xFF;
    if ((pair >> 8) != 0xFF)
        return false;
    return (b >= 0xC0 && b <= 0xCB) || (b >= 0xCD && b <= 0xCF) || (b >= 0xD0 && b <= 0xD7) || b == 0xD9
           || b == 0xDA || b == 0xDB || b == 0xDD || (b >= 0xE0 && b <= 0xEF) || b == 0xFE;
}

// An SOI counts as the start of an image in Run only when one of these pairs follows it directly.
bool Opening(uint16_t pair)
{
    switch (pair) {
    case 0xFFDB: case 0xFFC4: case 0xFFE0: case 0xFFE1: case 0xFFE2:
    case 0xFFE3: case 0xFFC0: case 0xFFDA: case 0xFFED: case 0xFFEE:
        return true;
    default:
        return false;
    }
}

// The walk as written for one position at a time.
struct PlainWalk
{
    const uint8_t *data;
    int64_t size;
    int kind; // 0 full, 1 and 2 the rescans
    std::vector<int64_t> records;
    // Distances from the FF of the accepted SOS, not file offsets.
    std::vector<uint64_t> strays;
    int dhtFits = 0, dqtFound = 0, second = 0, several = 0;
    int64_t scanDataStart = 0;

    // Positions outside the file read as 0, so an FF in the last byte forms the pair FF00, which
    // is neither a marker nor a stray.
    int Byte(int64_t p) const { return p >= 0 && p < size ? data[p] : 0; }
    uint16_t Pair(int64_t p) const { return uint16_t(Byte(p) << 8 | Byte(p + 1)); }
    int Length(int64_t p) const { return Pair(p + 2); }

    void Run()
    {
        bool noSoi = false;
        if (kind == 0) {
            if (0 < size) {
                noSoi = Pair(0) != 0xFFD8;
                // Only provisional: a missing SOI or a file not ending in EOI lowers the number of
                // boundaries needed below.
                if (noSoi || Pair(size - 2) != 0xFFD9)
                    several = 1;
            }
            int count = 0;
            bool inside = false;
            if (!noSoi) {
                for (int64_t p = 0; p < size; ++p) {
                    if (Byte(p) != 0xFF)
                        continue;
                    if (Pair(p) == 0xFFD8 && !inside && Opening(Pair(p + 2))) {
                        ++count;
                        inside = true;
                        p += 2;
                    } else if (Pair(p) == 0xFFD9 && inside) {
                        ++count;
                        inside = false;
                        // With the loop's own increment this moves on three bytes, so an SOI
                        // directly after this EOI is not counted.
                        p += 2;
                    }
                }
            }
            // Starts and ends are counted alike: three complete images give 6 and always qualify,
            // two give 4 and qualify only if the file does not end in EOI. Without an SOI at 0 the
            // count stays 0, which clears the flag again.
            several = count >= 6 || (several == 1 && (count == 4 || count == 5));
            if (noSoi)
                return;
            if (several) {
                for (int64_t p = 0; p < size; ++p) {
                    if (Byte(p) == 0xFF && Pair(p) == 0xFFD8 && Opening(Pair(p + 2))) {
                        records.push_back(p);
                        p += 2;
                    }
                }
                return;
            }
        }
        Segments();
    }

    void Segments()
    {
        const bool full = kind == 0;
        int soi = 0;
        bool dqtSeen = false, sof = false, fits = false;
        int64_t p = 0;
        while (p < size) {
            const uint16_t pair = Pair(p);
            if (Byte(p) != 0xFF || (pair != 0xFFD8 && !Known(pair))) {
                ++p;
                continue;
            }
            if (pair == 0xFFD8) {
                ++soi;
                if (soi == 1 && p == 0) {
                    records.push_back(p);
                    p = 2;
                    continue;
                }
                // A rescan whose first SOI is not at 0 takes it for a second image, so the branch
                // below records it and sets the flag.
                if (!full && soi == 1)
                    ++soi; // examined again as the second one
                if (soi == 2 && p != 0) {
                    second = 1;
                    records.push_back(p);
                    // Only the last two bytes are still looked at, so a closing EOI can be
                    // recorded. If this SOI is itself those two bytes, it is met once more and the
                    // walk returns.
                    p = size - 2;
                } else if (p == 0) {
                    p = 2;
                } else if (p + 2 >= size) {
                    return;
                } else {
                    int64_t q = p + 2;
                    while (q + 2 < size && Pair(q) != 0xFFD9)
                        ++q;
                    p = q + 2 < size ? q + 2 : p + 2;
                }
                continue;
            }
            if (pair == 0xFFDB || pair == 0xFFC4 || pair == 0xFFC0 || pair == 0xFFC1 || pair == 0xFFC2) {
                if (pair == 0xFFDB) {
                    dqtFound = 1;
                    dqtSeen = true;
                } else if (pair == 0xFFC4) {
                    // dhtFits follows the latest DHT, while fits stays set once one has fitted.
                    // Lengths 400 then 500 leave dhtFits 0 and fits true.
                    dhtFits = Length(p) <= 418;
                    fits = fits || dhtFits;
                } else {
                    sof = true;
                }
                // A rescan that meets a frame header before any DQT or fitting DHT does not record
                // it and steps past the marker alone, so the segment's body is searched for
                // markers.
                if ((full && sof) || dhtFits || dqtFound) {
                    records.push_back(p);
                    // The length field counts its own two bytes but not the marker: a DQT at 20
                    // with length 67 leads to 89. Even length 0 advances by 2, so the walk ends.
                    p += Length(p) + 2;
                } else {
                    p += 2;
                }
                if (p >= size)
                    return;
                continue;
            }
            if (pair == 0xFFDA) {
                // The scan data is entered only after a DQT, a frame header and a fitting DHT; any
                // other SOS is passed over unrecorded.
                if (dqtSeen && sof && fits) {
                    records.push_back(p);
                    scanDataStart = p;
                    Entropy(p + 2 + Length(p));
                    return;
                }
                p += 2;
                continue;
            }
            if (pair == 0xFFD9) {
                // A rescan stops at the first EOI, the full scan only at one that ends the file;
                // earlier ones are skipped without a record.
                if (!full || p + 2 >= size) {
                    records.push_back(p);
                    return;
                }
                p += 2;
                continue;
            }
            // Only a rescan can get here without an SOI; any remaining known marker then ends it
            // with nothing more recorded.
            if (soi == 0)
                return;
            records.push_back(p);
            p += 2 + Length(p);
        }
    }

    void Entropy(int64_t p)
    {
        for (; p < size; ++p) {
            const uint16_t pair = Pair(p);
            // An EOI before the end of the file is neither recorded nor listed as a stray, and the
            // walk goes on past it.
            if (pair == 0xFFD9 && p + 2 == size) {
                records.push_back(p);
                return;
            }
            if (Byte(p) == 0xFF && pair != 0xFF00 && pair != 0xFFD9 && !Known(pair))
                strays.push_back(uint64_t(p - scanDataStart));
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The extra byte is the scan selector; size 1 gives an empty file, which the scans must also
    // handle.
    if (size < 1 || size > kMaxFile + 1)
        return 0;
    const int kind = data[0] % 3;
    const QByteArray file(reinterpret_cast<const char *>(data + 1), int(size - 1));
    RepairState::Reset();
    RepairState::RepairLoopActive = 1;
    RepairState::SetCurrentFileBytes(file);
    RepairState::ScannedFileSize = file.size();

    jpg_repair engine;
    // RepairState keeps ownership, so the device must not be used after the Reset at the end.
    QIODevice *device = RepairState::CurrentFile.get();
    if (kind == 0)
        engine.ScanMarkers(QString(), device, 0);
    else if (kind == 1)
        engine.RescanMarkers(QString(), device, 0);
    else
        engine.RescanMarkersToSecondList(QString(), device, 0);

    PlainWalk plain{reinterpret_cast<const uint8_t *>(file.constData()), file.size(), kind, {}, {}};
    plain.Run();

    const MarkerSegment *list = kind == 2 ? RepairState::SecondSegmentList : RepairState::SegmentList;
    size_t i = 0;
    for (const MarkerSegment *s = list; s; s = s->next, ++i) {
        // The engine's offset lies just past the two marker bytes, the plain record on the FF. The
        // index is checked first because the engine's list may be the longer one.
        Check(i < plain.records.size() && s->offset - 2 == plain.records[i]);
        Check(s->marker == plain.Pair(plain.records[i]));
    }
    // Catches an engine list that ends too early, which the loop alone would let pass.
    Check(i == plain.records.size());
    size_t k = 0;
    for (const StrayMarker *s = RepairState::StrayMarkerList; s; s = s->next, ++k)
        Check(k < plain.strays.size() && s->distance == plain.strays[k]);
    Check(k == plain.strays.size());
    Check(engine.DhtLengthFits == plain.dhtFits && engine.DqtFound == plain.dqtFound
          && engine.SecondImageFound == plain.second);
    if (kind == 0)
        Check(RepairState::SeveralImages == plain.several);
    // An accepted SOS cannot lie at 0, since a DQT must precede it, so 0 here means no scan data
    // was reached and the engine's value is not compared.
    if (!plain.strays.empty() || plain.scanDataStart)
        Check(RepairState::ScanDataStart == plain.scanDataStart);

    RepairState::Reset();
    return 0;
}
