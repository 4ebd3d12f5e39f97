// Canon CR3: ISO base media boxes holding up to three JPEG pictures, the
// thumbnail (THMB, in the Canon box of the movie box) as "_3", the preview
// (PRVW, in a top-level uuid box) as "_2" and the full-size picture (the
// first track's sample in the media data) as "_1". Files that are not
// recognised, or give nothing, are searched for JPEG markers in three
// passes. The names are listed at the end, in the order _1, _2, _3.
#include "photo_repair/engine/JpgRepair.h"
#include "photo_repair/engine/RepairState.h"
#include "photo_repair/raw_previews/RawExtractors.h"

#include <array>

namespace raw_previews {

namespace {

constexpr quint32 Type(const char (&t)[5])
{
    return quint32(quint8(t[0])) << 24 | quint32(quint8(t[1])) << 16 | quint32(quint8(t[2])) << 8 | quint8(t[3]);
}

constexpr quint32 kFtyp = Type("ftyp");
constexpr quint32 kMoov = Type("moov");
constexpr quint32 kUuid = Type("uuid");
constexpr quint32 kMdat = Type("mdat");
constexpr quint32 kPrvw = Type("PRVW");
constexpr quint32 kCmt1 = Type("CMT1");
constexpr quint32 kCmt2 = Type("CMT2");
constexpr quint32 kCmt3 = Type("CMT3");
constexpr quint32 kCmt4 = Type("CMT4");
constexpr quint32 kThmb = Type("THMB");
constexpr quint32 kStsz = Type("stsz");
constexpr quint32 kCo64 = Type("co64");

// The CMT1 box is looked for in the file's first bytes only.
constexpr quint64 kCmt1Window = 512;

// What the box walk noted: positions are those of the boxes' types (box
// start + 4).
struct BoxWalk
{
    bool recognised = false;
    quint64 total = 0; // sizes of the top-level boxes passed, mdat included
    quint64 track = kNowhere;
    quint64 preview = kNowhere;
};

BoxWalk WalkBoxes(RawPreviewFile &file)
{
    BoxWalk walk;
    std::array<bool, 256> leads{};
    leads['f'] = leads['m'] = leads['u'] = true;
    const quint64 size = file.Size();
    quint64 p = 0;
    // Every step moves p on by a byte or a box (a box of size 0 ends the
    // walk), so p reaching the size bounds it as one step per byte does.
    while (p < size) {
        p = file.FindAny(p, size, leads, false, [&file](quint64 at) {
            const quint32 type = file.Quad(at);
            return type == kFtyp || type == kMoov || type == kUuid || type == kMdat;
        });
        if (p == kNowhere)
            break;
        const quint32 type = file.Quad(p);
        const quint32 boxSize = file.BigU32(p - 4);
        if (type == kMdat) {
            walk.total += boxSize == 1 ? file.BigU32(p + 8) : boxSize;
            break;
        }
        if (type == kFtyp) {
            if (!file.BytesAre(p + 60, "CanonCR3", 8))
                return BoxWalk();
            walk.recognised = true;
            walk.total = boxSize;
        } else {
            if (type == kMoov && file.Quad(p + 8) == kUuid)
                walk.track = quint64(file.BigU32(p + 4)) + 116 + p;
            else if (type == kUuid && file.Quad(p + 32) == kPrvw)
                walk.preview = p + 32;
            walk.total += boxSize;
        }
        // A box of size 0 would be met at the same place again and again.
        if (boxSize == 0)
            break;
        p += boxSize;
    }
    if (!walk.recognised)
        return BoxWalk();
    return walk;
}

class Cr3Extraction
{
public:
    explicit Cr3Extraction(RawPreviewFile &file) : m_file(file) {}

    void Run()
    {
        const BoxWalk walk = WalkBoxes(m_file);
        if (walk.recognised && ReadBoxes(walk))
            return ListNames();
        MarkerSearch();
        ListNames();
    }

private:
    // Steps 3 to 6 of a recognised file; false when the marker search is
    // to follow (nothing found, and no thumbnail or preview length read).
    bool ReadBoxes(const BoxWalk &walk)
    {
        quint32 thumbnailLength = 0;
        quint64 cmt1 = kNowhere;
        for (quint64 at = 0; at < kCmt1Window; ++at) {
            if (m_file.Quad(at) == kCmt1)
                cmt1 = at; // the last one counts
        }
        if (cmt1 != kNowhere) {
            // The boxes after CMT1, up to THMB; the search stops at the end of
            // the file.
            quint64 q = cmt1 + m_file.BigU32(cmt1 - 4);
            while (q < m_file.Size()) {
                const quint32 type = m_file.Quad(q);
                if (type == kCmt2 || type == kCmt3 || type == kCmt4) {
                    const quint32 step = m_file.BigU32(q - 4);
                    if (step == 0)
                        break;
                    q += step;
                } else if (type == kThmb) {
                    thumbnailLength = m_file.BigU32(q + 12);
                    if (thumbnailLength != 0)
                        Write({quint32(q + 20), thumbnailLength}, 3);
                    break;
                } else {
                    ++q;
                }
            }
        }
        quint32 previewLength = 0;
        if (walk.preview < m_file.Size()) {
            previewLength = m_file.BigU32(walk.preview + 16);
            if (previewLength != 0)
                Write({quint32(walk.preview + 20), previewLength}, 2);
        }
        if (walk.track < m_file.Size() && FullSize(walk))
            return true;
        return thumbnailLength != 0 || previewLength != 0;
    }

    // The first track's sample: its size from stsz, its place from co64.
    bool FullSize(const BoxWalk &walk)
    {
        const quint32 trackSize = m_file.BigU32(walk.track - 4);
        if (trackSize == 0 || trackSize >= walk.total)
            return false;
        // The track's reads see 0 at and past the total length.
        auto quad = [&](quint64 at) {
            quint32 value = 0;
            for (int i = 0; i < 4; ++i)
                value = value << 8 | (at + quint64(i) < walk.total ? m_file.Byte(at + quint64(i)) : 0);
            return value;
        };
        quint32 sampleSize = 0;
        bool chunkFound = false;
        quint32 chunkOffset = 0;
        std::array<bool, 256> leads{};
        leads['s'] = leads['c'] = true;
        const quint64 end = walk.track + trackSize;
        for (quint64 at = walk.track; at < end;) {
            at = m_file.FindAny(at, qMin(end, walk.total), leads, false, [&](quint64 x) {
                const quint32 type = quad(x);
                return type == kStsz || type == kCo64;
            });
            if (at == kNowhere)
                break;
            if (quad(at) == kStsz) {
                sampleSize = quad(at + 8);
                ++at;
                continue;
            }
            chunkFound = true;
            chunkOffset = quad(at + 16);
            break;
        }
        if (sampleSize == 0 || !chunkFound)
            return false;
        Write({chunkOffset, sampleSize}, 1);
        return true;
    }

    // Three passes, each taking the next start: "_3", "_2", "_1". A stream
    // at 0 is never written in the first pass, one ending at the end of the
    // file never.
    void MarkerSearch()
    {
        const StartMarkers starts{0xFFDB, 0xFFC4, 0xFFE0};
        quint64 from = 0;
        for (int k = 3; k >= 1; --k) {
            const quint64 s = m_file.FindStart(from, starts, true);
            if (s == kNowhere)
                return;
            const quint64 q = m_file.FindEnd(s + 4, false);
            if (q == kNowhere)
                return;
            if (q + 2 < m_file.Size() && (k != 3 || s != 0))
                Write({quint32(s), quint32(q + 2 - s)}, k);
            from = q;
        }
    }

    void Write(const Candidate &picture, int k)
    {
        const QString name = m_file.WritePreview(picture, k, QStringLiteral(".jpg"), false, false);
        if (!name.isEmpty())
            m_names[size_t(k - 1)] = name;
    }

    void ListNames()
    {
        for (const QString &name : m_names) {
            if (!name.isEmpty())
                RepairState::OutputNames << name;
        }
    }

    RawPreviewFile &m_file;
    std::array<QString, 3> m_names; // _1, _2, _3
};

} // namespace

void ExtractCr3(jpg_repair &, RawPreviewFile &file)
{
    Cr3Extraction(file).Run();
}

} // namespace raw_previews

void jpg_repair::ExtractCr3Preview(const QString &path)
{
    raw_previews::ExtractFromPath(*this, path, &raw_previews::ExtractCr3);
}
