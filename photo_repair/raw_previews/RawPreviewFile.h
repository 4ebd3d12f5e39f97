// The building blocks of every camera RAW and TIFF preview extractor: the
// input file with its size and base name, value reads in either byte order,
// the TIFF directory walk and its tag pair rule, the start-of-image test, the
// byte searches the marker searches are made of, and the preview write.
//
// Positions are byte counts from the start of the file; the file is below
// 4 GiB (larger ones are refused unread), so every position and length fits
// 32 bits. Offsets and lengths taken from the file are 32-bit unsigned and
// are combined in 32-bit arithmetic as the formats store them (an end before
// its start gives a length far above the file size, which the write
// refuses); the reads themselves take 64-bit positions, so a position beyond
// 4 GiB reads 0 like any other past the end of the file.
#pragma once

#include "photo_repair/engine/RepairFileReader.h"

#include <QIODevice>
#include <QString>

#include <array>
#include <functional>

namespace raw_previews {

// No position: what a search returns when it found nothing.
constexpr quint64 kNowhere = ~quint64(0);

// Directories with more entries than this are not walked.
constexpr quint16 kLargestDirectory = 76;

// An embedded JPEG picture: its offset and length; both 0: none.
struct Candidate
{
    quint32 offset = 0;
    quint32 length = 0;

    bool IsEmpty() const { return offset == 0 && length == 0; }
    void Clear() { offset = length = 0; }
};

enum class TiffHeader
{
    None,
    Little, // 49 49 2A 00 08 00 00 00
    Big,    // 4D 4D 00 2A 00 00 00 08
};

// What a directory walk does after visiting an entry.
enum class WalkStep
{
    Next,     // the entry after it
    SkipNext, // the entry after the next one
    End,
};

// Which 0x0201 entries end a pair walk.
enum class UnpairedOffset
{
    EndsWalk, // the first 0x0201 ends the walk, paired or not
    GoesOn,   // an unpaired 0x0201 sets the offset and the walk goes on at E + 24
};

// A set of JPEG start markers: FF D8 followed by one of `second`.
struct StartMarkers
{
    std::array<quint16, 4> second{};
    int count = 0;

    StartMarkers(std::initializer_list<quint16> markers)
    {
        for (quint16 m : markers) {
            if (count < int(second.size()))
                second[size_t(count++)] = m;
        }
    }
    bool Contains(quint16 marker) const
    {
        for (int i = 0; i < count; ++i) {
            if (second[size_t(i)] == marker)
                return true;
        }
        return false;
    }
};

// The collecting marker search's result: the first three starts and end
// positions (end marker included), 0 where fewer were found or an end was
// recorded as 0.
struct CollectedStreams
{
    std::array<quint32, 3> start{};
    std::array<quint32, 3> end{};
    int startsCounted = 0;
    int endsCounted = 0;
};

// How a collecting marker search finds its streams.
struct CollectingSearch
{
    StartMarkers starts{0xFFDB, 0xFFC4};
    // A further test of a start p; nullptr: none.
    std::function<bool(quint64 p)> extraTest;
    // Where the start search goes on after p failed the further test.
    quint32 stepAfterFailedTest = 1;
    // The end search (from p + 4) tests the stop request.
    bool endTestsStop = false;
    // An end marker followed by fewer than 5 bytes of the file is counted
    // but recorded as 0.
    bool dropEndsNearFileEnd = true;
    // A start is recorded only when p + 8 < size (it is counted either way).
    bool recordStartOnlyBefore8 = false;
};

class RawPreviewFile
{
public:
    // `device` is open for reading; `fileName` (a name or a path) gives the
    // base name of the outputs.
    RawPreviewFile(QIODevice &device, const QString &fileName);

    // False for files of 4 GiB or more, which lie outside the positions of
    // the extractors: nothing may be read or written for them.
    bool Usable() const { return m_usable; }
    quint32 Size() const { return m_size; }
    // The first non-empty part of the file name split at ".".
    const QString &BaseName() const { return m_baseName; }

    // Byte order of U16 and U32: false little-endian.
    bool bigEndian = false;
    void SetByteOrder(TiffHeader header) { bigEndian = header == TiffHeader::Big; }

    // Reads; bytes at or past the end of the file are 0.
    quint8 Byte(quint64 pos) { return pos < m_size ? m_reader.Byte(qint64(pos)) : 0; }
    // The two bytes at pos as they stand, the first high: FF D8 = 0xFFD8.
    quint16 Pair(quint64 pos) { return quint16(Byte(pos) << 8 | Byte(pos + 1)); }
    // Four bytes as they stand, the first highest.
    quint32 Quad(quint64 pos) { return quint32(Pair(pos)) << 16 | Pair(pos + 2); }
    quint16 U16(quint64 pos);
    quint32 U32(quint64 pos);
    quint32 BigU32(quint64 pos) { return Quad(pos); }
    bool BytesAre(quint64 pos, const char *bytes, int count);
    // Reads count bytes at pos into out; past the end of the file they are 0.
    void Read(quint64 pos, void *out, quint32 count);

    // The kind of TIFF header (IFD0 at 8) whose 8 bytes stand at pos.
    TiffHeader HeaderAt(quint64 pos);

    // The tag of the entry at entry, compared as read in the byte order...
    bool TagIs(quint64 entry, quint16 tag) { return U16(entry) == tag; }
    // ...or in either byte order: its two bytes, little-endian, equal tag
    // or tag with its bytes swapped.
    bool TagEither(quint64 entry, quint16 tag);
    // The entry at entry + 12 carries 0x0202 (the same in both orders).
    bool NextIsLength(quint64 entry) { return Pair(entry + 12) == 0x0202; }

    // The stop request of the run.
    static bool StopRequested();

    // Visits the entries of a directory whose 16-bit count is at countPos and
    // whose 12-byte entries begin at firstEntry, while the count is 1 to
    // largest; the stop request is tested before each entry and ends the walk.
    void WalkEntries(quint64 countPos, quint64 firstEntry, const std::function<WalkStep(quint64 entry)> &visit,
                     quint16 largest = kLargestDirectory);
    // The same for the IFD at ifd (entries from ifd + 2).
    void WalkIfd(quint64 ifd, const std::function<WalkStep(quint64 entry)> &visit,
                 quint16 largest = kLargestDirectory)
    {
        WalkEntries(ifd, ifd + 2, visit, largest);
    }
    // The value of the first entry of the IFD at ifd that matches; 0 when
    // none does (the tag counts as missing).
    quint32 FindTagValue(quint64 ifd, const std::function<bool(quint64 entry)> &matches);
    // The JPEG stream of a directory: the offset of a 0x0201 entry (matched
    // by is0201) plus base, the length from a 0x0202 entry directly after it
    // (else 0). found: whether a 0x0201 entry was met.
    Candidate PairWalk(quint64 countPos, quint64 firstEntry, UnpairedOffset unpaired,
                       const std::function<bool(quint64 entry)> &is0201, quint32 base = 0, bool *found = nullptr);
    Candidate PairWalkIfd(quint64 ifd, UnpairedOffset unpaired, const std::function<bool(quint64 entry)> &is0201,
                          quint32 base = 0, bool *found = nullptr)
    {
        return PairWalk(ifd, ifd + 2, unpaired, is0201, base, found);
    }

    // Clears a candidate whose offset does not hold FF D8; offset 0 fails
    // unless zeroMayPass.
    void SoiTest(Candidate &candidate, bool zeroMayPass = false);

    // The first position p in [from, to) (to capped at the size) holding
    // `lead` for which test(p) holds; kNowhere when none. testStop: the stop
    // request is tested before the search and between blocks of at most
    // 64 KiB, and ends it with kNowhere (stoppedAt: where it stopped).
    quint64 Find(quint64 from, quint64 to, quint8 lead, bool testStop,
                 const std::function<bool(quint64 p)> &test = nullptr, quint64 *stoppedAt = nullptr);
    // The same with several lead bytes: leads[b] says whether b may lead.
    quint64 FindAny(quint64 from, quint64 to, const std::array<bool, 256> &leads, bool testStop,
                    const std::function<bool(quint64 p)> &test, quint64 *stoppedAt = nullptr);
    // The first FF D9 at or after from; kNowhere when none.
    quint64 FindEnd(quint64 from, bool testStop);
    // The first FF D8 followed by one of starts at or after from.
    quint64 FindStart(quint64 from, const StartMarkers &starts, bool testStop);

    // The first-pair marker search from `from` (the start search tests the
    // stop request): the first start decides; its stream runs to the first
    // FF D9 after p + 4. A start without an end gives nothing, or (p, 0)
    // with keepStartWithoutEnd.
    Candidate FirstPair(const StartMarkers &starts, bool endTestsStop, quint64 from = 0,
                        bool keepStartWithoutEnd = false);
    // The search for the JPEG that follows a located one, from X (only when
    // X is not 0 and below the size): a first pair from X whose searches
    // both test the stop request; a start without an end gives (start, 0).
    Candidate FollowOn(quint64 from, const StartMarkers &starts);
    // The first position from 0 whose 8 bytes are either TIFF header (stop
    // tested); kNowhere when none. endedAt: where the search ended (the
    // header, the size, or the place of a stop).
    quint64 FindTiffHeader(TiffHeader *kind, quint64 *endedAt = nullptr);
    // The collecting marker search over the whole file.
    CollectedStreams Collect(const CollectingSearch &search);
    // Candidates 1 and 2 of a collecting search.
    static void CandidatesOf(const CollectedStreams &found, Candidate &first, Candidate &second);

    // Writes candidate k as BaseName() + "_k" + extension into the work
    // folder (made when missing), under a name no file of the run holds yet.
    // Nothing when the length is 0 or not below the size, or the offset not
    // below the size. The bytes are copied as they stand, in pieces; bytes
    // past the end of the file are written as 0; leadingFf puts one byte FF
    // before them. Returns the name written, "" when nothing was; list: the
    // name also goes to RepairState::OutputNames.
    QString WritePreview(const Candidate &candidate, int k, const QString &extension = QStringLiteral(".jpg"),
                         bool leadingFf = false, bool list = true);

private:
    QIODevice &m_device;
    RepairFileReader m_reader;
    quint32 m_size = 0;
    bool m_usable = false;
    QString m_baseName;
};

} // namespace raw_previews
