/*
 * Reads numbers and tags out of a RAW or TIFF file, walks its directories, searches it for JPEG
 * markers and copies the pictures found into the work folder. Byte order must be set before U16 or
 * U32 values are used, since directory walks and tag values depend on it, while marker searches
 * compare bytes as they stand. Extractors fill a Candidate from a pair walk, or from a marker
 * search as a fallback, and hand it to WritePreview, which refuses empty and out-of-range ones.
 * Long loops poll the shared stop request.
 */
#include "photo_repair/raw_previews/RawPreviewFile.h"

#include "photo_repair/engine/PhotoRoads.h"
#include "photo_repair/engine/RepairState.h"
#include "photo_repair/engine/UniqueWorkName.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <vector>

namespace raw_previews {

namespace {

// The searches read the file through a window of this size.
constexpr qint64 kReadWindow = 1 << 20;
// They test the stop request between blocks of at most this many bytes, and
// previews are copied in pieces of this size.
constexpr quint64 kBlock = 64 * 1024;

// The embedded zeros are part of the header, so these arrays are compared with an explicit count
// of 8, not as C strings.
constexpr char kLittleTiff[] = "II\x2A\x00\x08\x00\x00\x00";
constexpr char kBigTiff[] = "MM\x00\x2A\x00\x00\x00\x08";

QString BaseNameOf(const QString &fileName)
{
    // Taking the file name first keeps dots in folder names out of the split. "a.b/IMG.001.nef"
    // gives "IMG", ".nef" gives "nef", and a name of dots alone gives an empty string.
    const QString name = QFileInfo(fileName).fileName();
    const QStringList parts = name.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    return parts.isEmpty() ? QString() : parts.first();
}

} // namespace

RawPreviewFile::RawPreviewFile(QIODevice &device, const QString &fileName)
    : m_device(device), m_reader(nullptr, kReadWindow), m_baseName(BaseNameOf(fileName))
{
    // A closed or sequential device counts as an empty file: it stays usable, but with size 0 its
    // reads give 0 and its searches find nothing.
    const qint64 size = device.isOpen() && !device.isSequential() ? device.size() : 0;
    m_usable = size >= 0 && size <= qint64(0xFFFFFFFF);
    if (m_usable) {
        m_size = quint32(size);
        m_reader.Attach(&device);
    }
}

quint16 RawPreviewFile::U16(quint64 pos)
{
    const quint8 a = Byte(pos);
    const quint8 b = Byte(pos + 1);
    return bigEndian ? quint16(a << 8 | b) : quint16(b << 8 | a);
}

// Both halves and their order follow bigEndian: bytes 12 34 56 78 give 0x12345678 when it is set
// and 0x78563412 when it is not.
quint32 RawPreviewFile::U32(quint64 pos)
{
    const quint32 a = U16(pos);
    const quint32 b = U16(pos + 2);
    return bigEndian ? a << 16 | b : b << 16 | a;
}

bool RawPreviewFile::BytesAre(quint64 pos, const char *bytes, int count)
{
    for (int i = 0; i < count; ++i) {
        if (Byte(pos + quint64(i)) != quint8(bytes[i]))
            return false;
    }
    return true;
}

void RawPreviewFile::Read(quint64 pos, void *out, quint32 count)
{
    // Handled here so that a position past the end, which may exceed 4 GiB, never reaches the
    // reader.
    if (pos >= m_size) {
        std::memset(out, 0, count);
        return;
    }
    m_reader.Read(qint64(pos), out, count);
}

TiffHeader RawPreviewFile::HeaderAt(quint64 pos)
{
    if (BytesAre(pos, kLittleTiff, 8))
        return TiffHeader::Little;
    if (BytesAre(pos, kBigTiff, 8))
        return TiffHeader::Big;
    return TiffHeader::None;
}

bool RawPreviewFile::TagEither(quint64 entry, quint16 tag)
{
    // Built from single bytes, so bigEndian plays no part: for tag 0x8769, bytes 69 87 give 0x8769
    // and bytes 87 69 give 0x6987, the swapped form.
    const quint16 stored = quint16(Byte(entry) | Byte(entry + 1) << 8);
    return stored == tag || stored == quint16(tag << 8 | tag >> 8);
}

bool RawPreviewFile::StopRequested()
{
    return RepairState::AbortRequested.load(std::memory_order_relaxed) != 0;
}

void RawPreviewFile::WalkEntries(quint64 countPos, quint64 firstEntry,
                                 const std::function<WalkStep(quint64 entry)> &visit, quint16 largest)
{
    const quint16 count = U16(countPos);
    // An implausible count usually means the offset did not lead to a directory, so no entry is
    // visited at all.
    if (count == 0 || count > largest)
        return;
    for (quint32 i = 0; i < count; ++i) {
        if (StopRequested())
            return;
        switch (visit(firstEntry + 12 * quint64(i))) {
        case WalkStep::Next:
            break;
        case WalkStep::SkipNext:
            // Together with the loop's own step this moves two entries on, from E to E + 24.
            ++i;
            break;
        case WalkStep::End:
            return;
        }
    }
}

quint32 RawPreviewFile::FindTagValue(quint64 ifd, const std::function<bool(quint64 entry)> &matches)
{
    quint32 value = 0;
    WalkIfd(ifd, [&](quint64 entry) {
        if (!matches(entry))
            return WalkStep::Next;
        // The value field is the last 4 bytes of a 12-byte entry. A stored 0 looks the same to the
        // caller as a missing tag.
        value = U32(entry + 8);
        return WalkStep::End;
    });
    return value;
}

Candidate RawPreviewFile::PairWalk(quint64 countPos, quint64 firstEntry, UnpairedOffset unpaired,
                                   const std::function<bool(quint64 entry)> &is0201, quint32 base, bool *met)
{
    Candidate found;
    if (met)
        *met = false;
    WalkEntries(countPos, firstEntry, [&](quint64 entry) {
        if (!is0201(entry))
            return WalkStep::Next;
        if (met)
            *met = true;
        // Set before the pairing is known, so an unpaired entry leaves an offset with length 0,
        // and under GoesOn a later 0x0201 replaces it. The sum with base wraps at 32 bits.
        found.offset = U32(entry + 8) + base;
        if (NextIsLength(entry)) {
            // The value of the following entry: 12 bytes to reach it plus 8 to its value field.
            found.length = U32(entry + 20);
            return WalkStep::End;
        }
        return unpaired == UnpairedOffset::EndsWalk ? WalkStep::End : WalkStep::SkipNext;
    });
    return found;
}

void RawPreviewFile::SoiTest(Candidate &candidate, bool zeroMayPass)
{
    // Only the offset is judged; a candidate that passes with length 0 is kept and does not count
    // as empty.
    if ((candidate.offset == 0 && !zeroMayPass) || Pair(candidate.offset) != 0xFFD8)
        candidate.Clear();
}

quint64 RawPreviewFile::Find(quint64 from, quint64 to, quint8 lead, bool testStop,
                             const std::function<bool(quint64 p)> &test, quint64 *stoppedAt)
{
    to = qMin<quint64>(to, m_size);
    quint64 p = from;
    while (p < to) {
        if (testStop && StopRequested()) {
            if (stoppedAt)
                *stoppedAt = p;
            return kNowhere;
        }
        // Blocks only bound the distance between stop tests. The test reads by position, so a
        // marker split across two blocks, or reaching past `to`, is still matched.
        const quint64 blockEnd = qMin(to, p + kBlock);
        while (p < blockEnd) {
            const quint64 hit = quint64(m_reader.Find(qint64(p), qint64(blockEnd), lead));
            // No lead byte in this block; a negative result becomes huge in the unsigned cast and
            // lands here too.
            if (hit >= blockEnd) {
                p = blockEnd;
                break;
            }
            if (!test || test(hit))
                return hit;
            p = hit + 1;
        }
    }
    return kNowhere;
}

quint64 RawPreviewFile::FindAny(quint64 from, quint64 to, const std::array<bool, 256> &leads, bool testStop,
                                const std::function<bool(quint64 p)> &test, quint64 *stoppedAt)
{
    to = qMin<quint64>(to, m_size);
    // A private copy of the block, so reads made by the test cannot disturb the bytes being
    // scanned.
    std::vector<quint8> block(kBlock);
    quint64 p = from;
    while (p < to) {
        if (testStop && StopRequested()) {
            if (stoppedAt)
                *stoppedAt = p;
            return kNowhere;
        }
        const quint32 n = quint32(qMin(to - p, kBlock));
        m_reader.Read(qint64(p), block.data(), n);
        for (quint32 i = 0; i < n; ++i) {
            if (leads[block[i]] && test(p + i))
                return p + i;
        }
        p += n;
    }
    return kNowhere;
}

quint64 RawPreviewFile::FindEnd(quint64 from, bool testStop)
{
    // An FF in the last byte of the file does not match, because the byte after it reads as 0.
    return Find(from, m_size, 0xFF, testStop, [this](quint64 q) { return Byte(q + 1) == 0xD9; });
}

quint64 RawPreviewFile::FindStart(quint64 from, const StartMarkers &starts, bool testStop)
{
    return Find(from, m_size, 0xFF, testStop,
                [&](quint64 p) { return Byte(p + 1) == 0xD8 && starts.Contains(Pair(p + 2)); });
}

Candidate RawPreviewFile::FirstPair(const StartMarkers &starts, bool endTestsStop, quint64 from,
                                    bool keepStartWithoutEnd)
{
    Candidate found;
    const quint64 p = FindStart(from, starts, true);
    if (p == kNowhere)
        return found;
    // The search begins behind FF D8 and the marker after it. With a start at 1000 and FF D9 at
    // 5000, the length is 5002 - 1000 = 4002, end marker included.
    const quint64 q = FindEnd(p + 4, endTestsStop);
    if (q != kNowhere || keepStartWithoutEnd)
        found.offset = quint32(p);
    if (q != kNowhere)
        found.length = quint32(q + 2 - p);
    return found;
}

Candidate RawPreviewFile::FollowOn(quint64 from, const StartMarkers &starts)
{
    if (from == 0 || from >= m_size)
        return Candidate();
    return FirstPair(starts, true, from, true);
}

quint64 RawPreviewFile::FindTiffHeader(TiffHeader *kind, quint64 *endedAt)
{
    std::array<bool, 256> leads{};
    leads['I'] = leads['M'] = true;
    // Keeps the file size unless a stop overwrites it, so endedAt can tell a completed search from
    // an interrupted one.
    quint64 stopped = m_size;
    const quint64 at =
        FindAny(0, m_size, leads, true, [this](quint64 p) { return HeaderAt(p) != TiffHeader::None; }, &stopped);
    *kind = at == kNowhere ? TiffHeader::None : HeaderAt(at);
    if (endedAt)
        *endedAt = at == kNowhere ? stopped : at;
    return at;
}

CollectedStreams RawPreviewFile::Collect(const CollectingSearch &search)
{
    CollectedStreams found;
    quint64 from = 0;
    for (;;) {
        const quint64 p = Find(from, m_size, 0xFF, true, [&](quint64 at) {
            return Byte(at + 1) == 0xD8 && search.starts.Contains(Pair(at + 2));
        });
        if (p == kNowhere)
            break;
        if (search.extraTest && !search.extraTest(p)) {
            from = p + search.stepAfterFailedTest;
            continue;
        }
        // Only three slots exist, but counting goes on to the end of the file. A start left
        // unrecorded keeps its slot at 0, so start[n] and end[n] still belong to the same stream.
        if (found.startsCounted < 3 && (!search.recordStartOnlyBefore8 || p + 8 < m_size))
            found.start[size_t(found.startsCounted)] = quint32(p);
        ++found.startsCounted;
        const quint64 q = FindEnd(p + 4, search.endTestsStop);
        // No end marker or a stop request: the streams gathered so far are kept, and startsCounted
        // is one above endsCounted.
        if (q == kNowhere)
            break;
        const quint64 end = q + 2;
        if (found.endsCounted < 3 && !(search.dropEndsNearFileEnd && end + 4 >= m_size))
            found.end[size_t(found.endsCounted)] = quint32(end);
        ++found.endsCounted;
        // Resumes on the D9 byte, so a start directly behind the end marker is found, while starts
        // inside the finished stream are passed over.
        from = q + 1;
    }
    return found;
}

void RawPreviewFile::CandidatesOf(const CollectedStreams &found, Candidate &first, Candidate &second)
{
    if (found.startsCounted == 0 || found.endsCounted == 0)
        return;
    first.offset = found.start[0];
    first.length = found.end[0] - found.start[0];
    // The third stream is preferred, then the second. With a single stream both slots are 0, so
    // the second candidate stays empty.
    second.offset = found.start[2] != 0 ? found.start[2] : found.start[1];
    const quint32 end = found.end[2] != 0 ? found.end[2] : found.end[1];
    second.length = end - second.offset;
}

QString RawPreviewFile::WritePreview(const Candidate &candidate, int k, const QString &extension, bool leadingFf,
                                     bool list)
{
    const quint32 length = candidate.length;
    if (length == 0 || length >= m_size || candidate.offset >= m_size)
        return QString();
    const QString folder = RepairState::WorkFolder;
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        qCDebug(lcPhotoRepair) << "preview not written: no work folder" << folder;
        return QString();
    }
    const QString name =
        UniqueWorkName(folder, m_baseName + QLatin1Char('_') + QString::number(k) + extension);
    QFile out(folder + QLatin1Char('/') + name);
    // NewOnly makes the open fail if the name has been taken meanwhile, so an existing file is not
    // overwritten.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        qCDebug(lcPhotoRepair) << "preview not written:" << out.fileName() << out.errorString();
        return QString();
    }
    bool written = !leadingFf || out.write("\xFF", 1) == 1;
    std::vector<char> piece(kBlock);
    for (quint64 done = 0; written && done < length;) {
        const quint32 n = quint32(qMin<quint64>(kBlock, length - done));
        // The sum is 64-bit, so a length reaching past the end of the file pads with zeros instead
        // of wrapping round to its beginning.
        Read(quint64(candidate.offset) + done, piece.data(), n);
        written = out.write(piece.data(), n) == qint64(n);
        done += n;
    }
    // Flushing before the check brings out errors of buffered data; a partial file is then removed
    // and its name not listed.
    written = out.flush() && written;
    out.close();
    if (!written) {
        qCDebug(lcPhotoRepair) << "preview not written whole:" << out.fileName() << out.errorString();
        out.remove();
        return QString();
    }
    if (list)
        RepairState::OutputNames << name;
    return name;
}

} // namespace raw_previews
