// Rebuilding a deleted file's former runs and size from the journal images
// the walk kept: undo images of its mapping pairs (what the run list was
// before a change), redo images (what it became) and undo images of its
// sizes (allocated size at 0, file size at 16). A run list is trusted most
// when a size image of the same record agrees with its cluster total.
#include "fs/ntfs/LogFileParser.h"

#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "fs/ntfs/NTFileSys.h"

#include <QSet>

#include <algorithm>
#include <cstring>

namespace {

// The shared decoder buffer's size for one image.
constexpr quint32 kImageDecodeBytes = 2u << 20;
// Bytes of a size image up to the file size.
constexpr int kSizeImageBytes = 24;

// Polled inside the loops below, which return or break early and leave m_results partly built.
// Publish tests it before each node, so once the flag is set no further node is changed.
bool Stopping()
{
    return gApp.ScanStopRequested != 0;
}

// Needs at least 8 bytes in the image and does not check; callers test the length against
// kSizeImageBytes first, and in their conditions that test must stay ahead of this call.
quint64 AllocatedSize(const LogItem &s)
{
    return ReadLittleEndian64(reinterpret_cast<const quint8 *>(s.image.constData()));
}

quint64 FileSize(const LogItem &s)
{
    return ReadLittleEndian64(reinterpret_cast<const quint8 *>(s.image.constData()) + 16);
}

// Little-endian two's complement of 'size' bytes: the single byte F0 has its top bit set and gives
// -16. A size of 0 gives 0. The size must stay below 8, as the sign fill shifts by 8 * size; the
// caller passes at most 4.
qint64 SignedField(const uchar *bytes, int size)
{
    quint64 value = 0;
    for (int i = 0; i < size; ++i)
        value |= quint64(bytes[i]) << (8 * i);
    if (size > 0 && (bytes[size - 1] & 0x80))
        value |= ~quint64(0) << (8 * size);
    return qint64(value);
}

} // namespace

// Each pair is a header byte (low nibble: length bytes, high nibble: offset bytes) followed by
// both fields. The image 21 18 34 56 11 08 F0 00 gives 24 clusters at 22068, then 8 at 22068 - 16
// = 22052; the total returned is 32 and *consumed is 7, the terminator not counted.
quint64 LogFileParser::DecodeMappingPairs(const QByteArray &image, std::vector<LogRunNode> &runs, int *consumed)
{
    runs.clear();
    const auto *bytes = reinterpret_cast<const uchar *>(image.constData());
    const int size = image.size();
    int at = 0;
    qint64 cluster = 0;
    quint64 total = 0;
    while (at < size) {
        const uchar header = bytes[at];
        if (header == 0x00 || header == 0xFF)
            break;
        const int lengthBytes = header & 0x0F;
        const int offsetBytes = header >> 4;
        // A pair cut off by the end of the image is dropped whole, and *consumed then stops at its
        // header byte.
        if (at + 1 + lengthBytes + offsetBytes > size)
            break;
        // Field sizes beyond four bytes read as 0.
        quint32 length = 0;
        if (lengthBytes <= 4) {
            for (int i = 0; i < lengthBytes; ++i)
                length |= quint32(bytes[at + 1 + i]) << (8 * i);
        }
        const qint64 offset = offsetBytes <= 4 ? SignedField(bytes + at + 1 + lengthBytes, offsetBytes) : 0;
        at += 1 + lengthBytes + offsetBytes;
        // Offsets are relative to the previous pair, so the sum moves on even for a pair without
        // length bytes, which adds no run; otherwise all later runs would be misplaced.
        cluster += offset;
        if (lengthBytes != 0) {
            runs.push_back(LogRunNode{cluster, length});
            total += length;
        }
    }
    if (consumed)
        *consumed = at;
    return total;
}

bool LogFileParser::DecodeRunRecords(const QByteArray &image, quint8 kind, QByteArray *records, quint32 *count)
{
    // Both outputs are emptied first, so a failed call also discards whatever records the result
    // held before.
    records->clear();
    *count = 0;
    std::vector<LogRunNode> scratch;
    int consumed = 0;
    DecodeMappingPairs(image, scratch, &consumed);
    // Nothing is consumed when the image is empty, starts with 00 or FF, or holds only a truncated
    // first pair.
    if (consumed <= 0)
        return false;
    // The pairs alone, ended by a zero byte, in a buffer the decoder may
    // read to its record bound.
    const quint32 bound = m_decoder.RecordBound();
    std::vector<quint8> pairs(qMax<size_t>(bound, size_t(consumed) + 1), 0);
    // At most bound - 1 bytes are copied, so a zero byte remains inside the bound. With a bound of
    // 1024, 7 consumed bytes are followed by 1017 zeros, and of 1500 consumed bytes only 1023 are
    // copied.
    std::memcpy(pairs.data(), image.constData(), size_t(qMin<quint32>(quint32(consumed), bound - 1)));

    // The run list buffer is global and shared, so the old one is released and the size set before
    // the decoder runs.
    gApp.FreeRunListBuffer();
    gApp.RunListBufferSize = kImageDecodeBytes;
    quint16 offset = 0;
    quint32 decoded = 0;
    NTFileSys::RunDecodeReport report; // the pairs are not a FILE record: no fixup
    if (kind == 0)
        m_decoder.DecodeRunList(pairs.data(), &offset, &decoded, false, &report);
    else
        m_decoder.DecodeCompressedRunList(pairs.data(), &offset, &decoded, false, &report);
    const quint32 recordBytes = kind == 0 ? kRunRecordBytes : kCompressedRunRecordBytes;
    // The product is formed in 64 bits so that a large count cannot wrap past the size test.
    // QByteArray makes a deep copy here, which it must, because the buffer is freed just below.
    if (decoded > 0 && gApp.RunListBuffer && quint64(decoded) * recordBytes <= gApp.RunListBufferSize) {
        *records = QByteArray(reinterpret_cast<const char *>(gApp.RunListBuffer), int(decoded * recordBytes));
        *count = decoded;
    }
    gApp.FreeRunListBuffer();
    return *count > 0;
}

void LogFileParser::RemoveDuplicateItems(std::vector<LogItem> &items)
{
    // The key is 14 bytes of fixed-width fields followed by the image. The LSN is left out, so the
    // same change logged twice counts as one. The first occurrence stays and the order is kept,
    // but pointers into the old list do not survive the call.
    QSet<QByteArray> seen;
    std::vector<LogItem> kept;
    kept.reserve(items.size());
    for (LogItem &item : items) {
        QByteArray key(14, '\0');
        char *k = key.data();
        std::memcpy(k, &item.attributeOffset, 2);
        std::memcpy(k + 2, &item.clusterBlockOffset, 2);
        std::memcpy(k + 4, &item.clientLength, 4);
        std::memcpy(k + 8, &item.record, 4);
        std::memcpy(k + 12, &item.dataLength, 2);
        key += item.image;
        if (seen.contains(key))
            continue;
        seen.insert(key);
        kept.push_back(std::move(item));
    }
    items.swap(kept);
}

// --- Rebuilding -----------------------------------------------------------------------------

void LogFileParser::BuildResults()
{
    m_results.clear();
    m_candidates.clear();
    // With no undo image at all, one bare result per target is made first, since
    // MatchMappingImages only fills entries already in m_results.
    if (m_undo.empty()) {
        for (const LogFileTarget &t : m_targets) {
            LogFileResult r;
            r.record = t.record;
            r.attributeKind = t.attributeKind;
            m_results.push_back(std::move(r));
        }
        MatchMappingImages(m_redo);
        // Without any undo image: the newest redo image of the record.
        for (LogFileResult &r : m_results) {
            if (Stopping())
                break;
            // A nonzero size means that a size image has already confirmed this result, and the
            // weaker guess below must not replace it.
            if (r.size != 0)
                continue;
            const LogItem *newest = nullptr;
            for (const LogItem &item : m_redo) {
                if (item.record == r.record)
                    newest = &item;
            }
            if (!newest)
                continue;
            r.clusterTotal = DecodeMappingPairs(newest->image, r.runs);
            DecodeRunRecords(newest->image, r.attributeKind, &r.runRecords, &r.recordCount);
            // No size image agreed, so the size is whole clusters: 24 clusters of 4096 bytes give
            // 98304.
            r.size = r.clusterTotal * ClusterBytes();
            r.resolved = true;
        }
    } else {
        // The order matters: the groups feed the rebuilding, which creates the results and
        // candidates. Redo images are matched before undo images, so a redo match wins, and the
        // longest candidate is the fallback for what is still unresolved.
        GroupMappingUndo();
        RebuildFromMappingUndo();
        MatchMappingImages(m_redo);
        MatchMappingImages(m_undo);
        TakeLongestCandidate();
        m_candidates.clear();
    }
    Publish();
}

void LogFileParser::GroupMappingUndo()
{
    RemoveDuplicateItems(m_undo);
    m_undoGroups.clear();
    for (const LogFileTarget &t : m_targets) {
        if (Stopping())
            return;
        std::vector<LogItem> group;
        for (const LogItem &item : m_undo) {
            if (item.record == t.record)
                group.push_back(item);
        }
        // An empty group is stored too, because RebuildFromMappingUndo pairs groups with targets
        // by index. A stop leaves fewer groups than targets, hence its double loop bound.
        m_undoGroups.push_back(std::move(group));
    }
}

void LogFileParser::RebuildFromMappingUndo()
{
    for (size_t g = 0; g < m_undoGroups.size() && g < m_targets.size(); ++g) {
        if (Stopping())
            return;
        std::vector<LogItem> &group = m_undoGroups[g];
        m_results.emplace_back();
        // This reference holds only until m_results grows again, so nothing further down in the
        // loop body may add a result.
        LogFileResult &r = m_results.back();
        r.record = m_targets[g].record;
        r.attributeKind = m_targets[g].attributeKind;
        // Marked resolved with no clusters, which keeps the candidate fallback away.
        // MatchMappingImages looks at size instead and can still fill it.
        if (group.empty()) {
            r.resolved = true;
            continue;
        }
        if (group.size() == 1) {
            // One undo image, completed by longer redo images of the record;
            // one that starts a byte later lacks the header byte, which the
            // undo image gives.
            const LogItem &undo = group.front();
            QByteArray image = undo.image;
            for (const LogItem &redo : m_redo) {
                if (redo.record != r.record || redo.image.size() <= image.size())
                    continue;
                // Undo 11 08 20 at offset 64 and redo 18 20 11 10 08 at 65 join to 11 18 20 11 10
                // 08: 24 clusters at 32, then 16 at 40. Without the borrowed 11, the length byte
                // 18 would be read as a header.
                if (redo.attributeOffset == quint32(undo.attributeOffset) + 1 && !image.isEmpty() && image.at(0) != '\0')
                    image = image.left(1) + redo.image;
                else
                    image = redo.image;
            }
            std::vector<LogRunNode> runs;
            r.clusterTotal = DecodeMappingPairs(image, runs);
            DecodeRunRecords(image, r.attributeKind, &r.runRecords, &r.recordCount);
            r.resolved = true;
            continue;
        }

        RemoveDuplicateItems(group);
        // The sort is stable so that images at one offset keep their list order, on which the
        // choice among equally long images below depends.
        std::stable_sort(group.begin(), group.end(), [](const LogItem &a, const LogItem &b) {
            return a.attributeOffset < b.attributeOffset;
        });
        // Index of the first image past the lowest offset: offsets 64, 64, 65, 70 give 2. The loop
        // starts at 1, so 0 is free to mean that all offsets are equal.
        size_t first = 0;
        for (size_t i = 1; i < group.size(); ++i) {
            if (group[i].attributeOffset != group[i - 1].attributeOffset) {
                first = i;
                break;
            }
        }
        if (first == 0) {
            // All at one place: the longest image (the last of equal length).
            const LogItem *longest = &group.front();
            for (const LogItem &item : group) {
                if (item.image.size() >= longest->image.size())
                    longest = &item;
            }
            r.clusterTotal = DecodeMappingPairs(longest->image, r.runs);
            DecodeRunRecords(longest->image, r.attributeKind, &r.runRecords, &r.recordCount);
            r.resolved = true;
            continue;
        }
        // The images at the run list's start give the header byte that the
        // later ones lack.
        uchar header = 0;
        for (size_t i = 0; i < first; ++i) {
            if (!group[i].image.isEmpty())
                header = qMax(header, uchar(group[i].image[0]));
        }
        for (size_t i = first; i < group.size(); ++i) {
            if (Stopping())
                return;
            LogRunCandidate candidate;
            candidate.record = r.record;
            candidate.image = QByteArray(1, char(header)) + group[i].image;
            candidate.clusterTotal = DecodeMappingPairs(candidate.image, candidate.runs);
            m_candidates.push_back(std::move(candidate));
            // Called after the push because the local candidate has been moved from. If several
            // candidates agree with a size image, the last one stands.
            MatchSizeImages(m_candidates.back(), m_candidates.back().image, r);
        }
    }
}

// Accepts the first size image whose allocated size equals the candidate's clusters exactly: 24
// clusters of 4096 bytes need 98304, with a file size above 0 and below the volume's. Success
// moves the runs out of the candidate but leaves its total and image; failure changes nothing.
bool LogFileParser::MatchSizeImages(LogRunCandidate &candidate, const QByteArray &image, LogFileResult &result)
{
    if (candidate.clusterTotal == 0)
        return false;
    const quint64 bytes = candidate.clusterTotal * ClusterBytes();
    for (const LogItem &s : m_sizes) {
        if (s.record != candidate.record || s.image.size() < kSizeImageBytes)
            continue;
        const quint64 fileSize = FileSize(s);
        if (AllocatedSize(s) != bytes || fileSize == 0 || fileSize >= m_volumeBytes)
            continue;
        result.clusterTotal = candidate.clusterTotal;
        result.runs = std::move(candidate.runs);
        candidate.runs.clear();
        DecodeRunRecords(image, result.attributeKind, &result.runRecords, &result.recordCount);
        result.size = fileSize;
        result.resolved = true;
        return true;
    }
    return false;
}

void LogFileParser::MatchMappingImages(std::vector<LogItem> &items)
{
    RemoveDuplicateItems(items);
    for (LogFileResult &r : m_results) {
        if (Stopping())
            return;
        // Results settled by an earlier call are left alone, which gives the first list passed in
        // its precedence.
        if (r.size != 0)
            continue;
        // The largest allocated size of the record, and the first size image
        // with it that names a file size within the volume.
        quint64 largest = 0;
        for (const LogItem &s : m_sizes) {
            if (s.record == r.record && s.image.size() >= kSizeImageBytes)
                largest = qMax(largest, AllocatedSize(s));
        }
        const LogItem *sizeImage = nullptr;
        for (const LogItem &s : m_sizes) {
            if (s.record == r.record && s.image.size() >= kSizeImageBytes && AllocatedSize(s) == largest
                && FileSize(s) != 0 && FileSize(s) < m_volumeBytes) {
                sizeImage = &s;
                break;
            }
        }
        if (!sizeImage || largest == 0)
            continue;
        for (const LogItem &item : items) {
            if (Stopping())
                return;
            if (item.record != r.record)
                continue;
            std::vector<LogRunNode> runs;
            const quint64 total = DecodeMappingPairs(item.image, runs);
            if (total * ClusterBytes() != largest)
                continue;
            // A result that already covers more clusters keeps its runs and takes their full
            // extent as size: 40 clusters against an image of 24 give 163840 bytes at 4096 each.
            if (r.clusterTotal > total) {
                r.size = r.clusterTotal * ClusterBytes();
            } else {
                r.runs = std::move(runs);
                DecodeRunRecords(item.image, r.attributeKind, &r.runRecords, &r.recordCount);
                r.clusterTotal = total;
                r.size = FileSize(*sizeImage);
                r.resolved = true;
            }
            break;
        }
    }
}

void LogFileParser::TakeLongestCandidate()
{
    for (LogFileResult &r : m_results) {
        if (Stopping())
            return;
        if (r.resolved)
            continue;
        const LogRunCandidate *best = nullptr;
        for (const LogRunCandidate &c : m_candidates) {
            // The strict comparison keeps the first of equally long candidates.
            if (c.record == r.record && (!best || c.clusterTotal > best->clusterTotal))
                best = &c;
        }
        if (!best)
            continue;
        // The runs as run records too, so that the file can be read.
        r.clusterTotal = DecodeMappingPairs(best->image, r.runs);
        DecodeRunRecords(best->image, r.attributeKind, &r.runRecords, &r.recordCount);
        r.resolved = true;
    }
    // Runs over resolved results as well, since those built from a single undo image or one shared
    // offset have clusters but may have no size yet.
    for (LogFileResult &r : m_results) {
        if (r.clusterTotal != 0 && r.size == 0)
            r.size = r.clusterTotal * ClusterBytes();
    }
}

void LogFileParser::Publish()
{
    // The last result of a record with run records is the one its files get.
    QHash<quint32, const LogFileResult *> byRecord;
    // The map points into m_results, which must not change until the nodes are served.
    for (const LogFileResult &r : m_results) {
        if (r.recordCount != 0 && !r.runRecords.isEmpty())
            byRecord.insert(r.record, &r);
    }
    for (NtfsEmptyDeletedFile *f = m_files; f; f = f->next) {
        if (Stopping())
            return;
        const LogFileResult *r = byRecord.value(f->record);
        if (!r)
            continue;
        // Each node gets its own block, as each frees its own. Allocating before the delete means
        // a failed allocation leaves the node's former records and counts intact.
        auto *block = new (std::nothrow) quint8[size_t(r->runRecords.size())];
        if (!block)
            continue;
        std::memcpy(block, r->runRecords.constData(), size_t(r->runRecords.size()));
        delete[] f->runRecords;
        f->runRecords = block;
        f->runRecordBlockSize = quint32(r->runRecords.size());
        f->runRecordCount = r->recordCount;
        f->size = r->size;
    }
}
