// The walk of the $LogFile record pages: finding where the log begins,
// reading its records in order (joined across pages, fixed up page by page)
// and keeping the images that touched the empty deleted files.
#include "fs/ntfs/LogFileParser.h"

#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "fs/ntfs/NTFileSys.h"

#include <algorithm>
#include <cstring>

namespace {

// Operation codes of log records. MatchRecord takes a record only when its redo and undo codes are
// both the same one of these two.
constexpr quint16 kUpdateMappingPairs = 9;
constexpr quint16 kSetNewAttributeSizes = 11;
// A record must reach the target LCN (bytes 80..87) to be matched.
constexpr quint32 kMatchBytes = 88;

// Tests for the signature RCRD. The third letter is compared with the first, and a zeroed buffer
// fails.
bool IsRecordPage(const quint8 *page)
{
    return page[0] == 'R' && page[1] == 'C' && page[2] == page[0] && page[3] == 'D';
}

// Four FF bytes mark a page never written; Restart gives up when such a page comes next.
bool IsUnusedPage(const quint8 *page)
{
    return page[0] == 0xFF && page[1] == 0xFF && page[2] == 0xFF && page[3] == 0xFF;
}

// Polled between page reads by the search and the walk, so a stop request takes effect within
// about a page.
bool Stopping()
{
    return gApp.ScanStopRequested != 0;
}

} // namespace

LogFileParser::LogFileParser(NTFileSys &decoder) : m_decoder(decoder)
{
    Init();
}

// Resets only the position and outcome of a walk. Kept images and targets have their own release
// methods, which is why Setup calls all three.
void LogFileParser::Init()
{
    m_started = m_wrapped = m_restarted = false;
    m_outcome = 1;
    m_startPage = m_walkStart = m_lapEnd = m_page = 0;
    m_offset = kPageDataStart;
    m_budget = 0;
    m_lastLsn = 0;
    m_lastLength = 0;
}

// Has to succeed before FindStartPage, which in turn comes before CollectRecords. After a false
// the page count is 0, so no search can start.
bool LogFileParser::Setup(const LogFileRun *runs, quint16 sectorsPerCluster, quint32 sectorBytes,
                          quint64 volumeBytes, NtfsEmptyDeletedFile *files, SectorReader read)
{
    FreeAll();
    FreeTargets();
    Init();
    m_extents.clear();
    m_pageCount = 0;
    m_read = std::move(read);
    m_sectorsPerCluster = sectorsPerCluster;
    m_sectorBytes = sectorBytes;
    m_volumeBytes = volumeBytes;
    m_files = files;

    // The fields needed for matching are copied, so MatchRecord compares against its own compact
    // list and not the linked one.
    for (NtfsEmptyDeletedFile *f = files; f; f = f->next) {
        LogFileTarget t;
        t.record = f->record;
        t.recordCluster = f->recordCluster;
        t.recordVcn = f->recordVcn;
        t.clusterBlockOffset = f->clusterBlockOffset;
        t.dataAttributeOffset = f->dataAttributeOffset;
        t.runListOffset = f->runListOffset;
        t.attributeKind = f->attributeKind;
        m_targets.push_back(t);
    }

    // Pages are read in whole sectors: sectors of 512 to 4096 bytes.
    if (!m_read || sectorsPerCluster == 0 || sectorBytes < 512 || sectorBytes > kPageBytes
        || (sectorBytes & (sectorBytes - 1)) != 0)
        return false;
    const quint64 clusterBytes = ClusterBytes();
    quint64 fileBytes = 0;
    const quint64 limit = kRecordAreaBytes + quint64(kMaxPages) * kPageBytes;
    for (const LogFileRun *r = runs; r && fileBytes < limit; r = r->next) {
        Extent e;
        e.fileOffset = fileBytes;
        e.sector = quint64(r->firstCluster) * sectorsPerCluster;
        // lastOffset is inclusive: a run with lastOffset 9 covers 10 clusters, which is 40,960
        // bytes at 4096 bytes a cluster.
        e.bytes = (quint64(r->lastOffset) + 1) * clusterBytes;
        m_extents.push_back(e);
        // Each extent starts in the file where the one before ended, so the extents are ascending
        // and without gaps; ReadPage needs that to cross from one to the next.
        fileBytes += e.bytes;
    }
    fileBytes = qMin(fileBytes, limit);
    // At least one whole record page must follow the record area's start, or there is nothing to
    // walk. The division below drops an incomplete last page.
    if (fileBytes < kRecordAreaBytes + kPageBytes)
        return false;
    m_pageCount = quint32((fileBytes - kRecordAreaBytes) / kPageBytes);
    m_pageBuffer = QByteArray(int(kPageBytes), '\0');
    return true;
}

// Page numbers count from the start of the record area, not of the file. The callers here go by
// the page's signature and do not look at the result.
bool LogFileParser::ReadPage(quint32 page, quint8 *buffer) const
{
    // A page that cannot be read fails the record-page test.
    std::memset(buffer, 0, kPageBytes);
    if (page >= m_pageCount)
        return false;
    quint64 at = kRecordAreaBytes + quint64(page) * kPageBytes;
    quint32 filled = 0;
    bool ok = true;
    for (const Extent &e : m_extents) {
        if (filled == kPageBytes)
            break;
        if (at < e.fileOffset || at >= e.fileOffset + e.bytes)
            continue;
        const quint64 inside = at - e.fileOffset;
        // A page may lie across extents: if 1,024 bytes remain in this one, that much is read, and
        // the next extent supplies the other 3,072.
        const quint32 piece = quint32(qMin<quint64>(kPageBytes - filled, e.bytes - inside));
        if (!m_read(e.sector + inside / m_sectorBytes, buffer + filled, piece))
            ok = false;
        filled += piece;
        at += piece;
    }
    // Update-sequence entry i belongs at the end of the page's i-th block.
    for (quint32 i = 0; i < kPageBytes / 512; ++i) {
        // The entries start at byte 42, two bytes each. Block 0 gets bytes 510 and 511 from 42 and
        // 43, block 1 gets 1022 and 1023 from 44 and 45, and so on for eight blocks.
        buffer[i * 512 + 510] = buffer[42 + 2 * i];
        buffer[i * 512 + 511] = buffer[43 + 2 * i];
    }
    return ok && filled == kPageBytes;
}

// --- Finding the start ----------------------------------------------------------------------

bool LogFileParser::FindStartPage()
{
    // Stays false through a stop or a failed search, and CollectRecords then refuses to walk.
    m_started = false;
    if (m_pageCount == 0)
        return false;
    quint8 *page = reinterpret_cast<quint8 *>(m_pageBuffer.data());
    quint64 largest = 0;
    quint32 start = 0;
    bool found = false;
    for (quint32 p = 0; p < m_pageCount; ++p) {
        if (Stopping())
            return false;
        ReadPage(p, page);
        // The end of what was ever written: the log has not come round.
        if (!IsRecordPage(page)) {
            start = 0;
            found = true;
            break;
        }
        const quint64 lsn = ReadLittleEndian64(page + 8);
        // LSNs grow as the log is written, so a drop marks the join of new and old pages. With
        // page LSNs 900, 950 and 400 the search for a start begins at page 2.
        if (p > 0 && lsn < largest) {
            // The oldest page of a log that has come round.
            if (!SearchStartFrom(p, &start))
                return false;
            found = true;
            break;
        }
        largest = qMax(largest, lsn);
    }
    if (!found)
        start = 0; // every page written, in order
    m_startPage = start;
    m_started = true;
    return true;
}

// A page can open with the tail of a record begun on the page before, where no header would be
// found. This looks for a page whose data start is also the start of a record; an out-of-range
// first page becomes 0.
bool LogFileParser::SearchStartFrom(quint32 first, quint32 *start)
{
    if (first >= m_pageCount)
        first = 0;
    std::vector<quint8> buffer(kPageBytes);
    quint8 *page = buffer.data();
    ReadPage(first, page);
    // The page itself: its record at the next-record offset ends inside it.
    const quint32 next = ReadLittleEndian16(page + 24);
    if (next > kPageBytes)
        return false;
    if (IsRecordPage(page) && next >= 1 && next + kHeaderBytes <= kPageBytes) {
        // Summed in 64 bits, since the client length is an unchecked 32-bit value that could wrap
        // a smaller sum back inside the page.
        const quint64 end = quint64(next) + kHeaderBytes + ReadLittleEndian32(page + next + 24);
        if (end < kPageBytes) {
            *start = first;
            return true;
        }
    }
    // Else the page after one whose last record ends in it. Every page is
    // looked at once at most, so the search ends on any log.
    quint32 p = first;
    for (quint32 seen = 0; seen < m_pageCount; ++seen) {
        if (Stopping())
            return false;
        // The first page is already in the buffer from the test above.
        if (seen > 0)
            ReadPage(p, page);
        if (IsRecordPage(page)) {
            const quint32 n = ReadLittleEndian16(page + 24);
            bool boundary = false;
            // The records fill this page exactly, so the next one opens with a new record.
            if (n == kPageBytes) {
                boundary = true;
            } else if (n + 8 <= kPageBytes) {
                const quint64 value = ReadLittleEndian64(page + n);
                // Nothing follows at the next-record offset, so no record runs over into the next
                // page.
                if (value == 0) {
                    boundary = true;
                } else if (value == ReadLittleEndian64(page + 8) && n + kHeaderBytes <= kPageBytes) {
                    // The record at this offset carries the page's own LSN; the next page is a
                    // clean start only if this record ends within the page.
                    boundary = n + kHeaderBytes + ReadLittleEndian16(page + n + 24) <= kPageBytes;
                }
            }
            if (boundary) {
                *start = p + 1 < m_pageCount ? p + 1 : 0;
                return true;
            }
        }
        p = p + 1 < m_pageCount ? p + 1 : 0;
    }
    return false;
}

// --- Walking the records ----------------------------------------------------------------------

int LogFileParser::CollectRecords()
{
    // Without a start page the result is 0. Otherwise it is 1 unless a search made by Restart
    // fails; a stop noticed by Walk itself leaves it at 1.
    if (!m_started)
        return 0;
    m_outcome = 1;
    m_wrapped = m_restarted = false;
    m_walkStart = m_page = m_startPage;
    m_offset = kPageDataStart;
    m_lapEnd = m_pageCount - 1;
    m_lastLsn = 0;
    m_lastLength = 0;
    // Each page about once a lap, with room for joins and restarts.
    m_budget = quint64(m_pageCount) * 3 + 16;
    Walk();
    m_joined.clear();
    return m_outcome;
}

// The outer loop chooses and reads a page; the inner one takes records from it until the page is
// used up or a record is implausible. m_page and m_offset carry the position between them, and may
// already point past the page in the buffer.
void LogFileParser::Walk()
{
    quint8 *page = reinterpret_cast<quint8 *>(m_pageBuffer.data());
    quint64 previousPageLsn = 0;
    for (;;) {
        if (Stopping())
            return;
        // With 100 pages and a start at page 40, the first lap covers 40 to 99 and the second 0 to
        // 39. A walk that began at page 0 has no second lap.
        if (m_page > m_lapEnd) {
            // The end of the log: once more from the record area up to the
            // page before the start.
            if (m_wrapped || m_walkStart == 0)
                return;
            m_wrapped = true;
            m_lapEnd = m_walkStart - 1;
            m_page = 0;
            m_offset = kPageDataStart;
            continue;
        }
        // Counts page reads, including those for joined records, so that restarts leading back to
        // pages already seen cannot keep the walk going for ever.
        if (m_budget == 0)
            return;
        --m_budget;
        ReadPage(m_page, page);
        if (!IsRecordPage(page)) {
            if (m_page + 1 <= m_lapEnd) {
                m_page += 2;
                m_offset = kPageDataStart;
                continue;
            }
            return;
        }
        const quint64 pageLsn = ReadLittleEndian64(page + 8);
        // A page older than the one before it does not continue the sequence; its records are not
        // read and the walk goes straight to Restart.
        bool invalid = pageLsn < previousPageLsn;
        previousPageLsn = pageLsn;

        while (!invalid) {
            if (Stopping())
                return;
            if (m_offset + kHeaderBytes > kPageBytes) {
                ++m_page;
                m_offset = kPageDataStart;
                break;
            }
            const quint8 *record = page + m_offset;
            const quint32 client = ReadLittleEndian32(record + 24);
            // These tests come before the length is used: a zero client length, as in blank space,
            // a negative one or one above the limit ends the trust in this position. The sum is
            // made in 64 bits so that the 32-bit one below cannot wrap.
            if (m_offset > kMaxPosition || client == 0 || qint32(client) < 0
                || quint64(client) + kHeaderBytes > kMaxRecordBytes) {
                invalid = true;
                break;
            }
            const quint32 length = client + kHeaderBytes;
            if (m_offset + length <= kPageBytes) {
                MatchRecord(record, length);
                m_lastLsn = ReadLittleEndian64(record);
                m_lastLength = length;
                m_offset += length;
                if (kPageBytes - m_offset < kHeaderBytes) {
                    ++m_page;
                    m_offset = kPageDataStart;
                    break;
                }
                continue;
            }

            // Joined from the pages that follow, 4032 bytes each.
            m_joined = QByteArray(reinterpret_cast<const char *>(record), int(kPageBytes - m_offset));
            // The first part had to be copied already, as reading the next page overwrites the
            // buffer that record points into. A 300-byte record at offset 3896 has 200 bytes here
            // and needs 100 more.
            quint32 need = length - (kPageBytes - m_offset);
            quint32 at = m_page;
            quint32 taken = 0;
            bool crossedEnd = false;
            while (need > 0) {
                // Returning here drops the half-joined record; it is matched only once all its
                // bytes are present.
                if (Stopping() || m_budget == 0)
                    return;
                --m_budget;
                if (at + 1 >= m_pageCount) {
                    // Across the end of the log: only a walk that has a last
                    // lap to make goes on at the record area.
                    if (m_wrapped || m_walkStart == 0)
                        return;
                    // Crossing the end uses up the one wrap, just as reaching the lap's end does,
                    // so the log's pages are not begun a third time.
                    m_wrapped = true;
                    m_lapEnd = m_walkStart - 1;
                    crossedEnd = true;
                    at = 0;
                } else {
                    ++at;
                }
                ReadPage(at, page);
                taken = qMin<quint32>(need, kPageBytes - kPageDataStart);
                m_joined.append(reinterpret_cast<const char *>(page + kPageDataStart), int(taken));
                need -= taken;
            }
            MatchRecord(reinterpret_cast<const quint8 *>(m_joined.constData()), length);
            const quint64 lsn = ReadLittleEndian64(reinterpret_cast<const quint8 *>(m_joined.constData()));
            m_lastLsn = lsn;
            m_lastLength = length;
            m_page = at;
            // The buffer still holds the last page joined, so the inner loop goes on in it without
            // another read. After 100 bytes taken from it, the next record is at 64 + 100 = 164.
            m_offset = kPageDataStart + taken;
            if (kPageBytes - m_offset < kHeaderBytes) {
                ++m_page;
                m_offset = kPageDataStart;
                break;
            }
            if (crossedEnd) {
                // The record after it belongs to this lap only when it
                // follows on from the joined record.
                const quint8 *next = page + m_offset;
                // LSNs advance in units of 8 bytes: after a record with LSN 1000 and length 201,
                // the next is expected at 1000 + 26 = 1026.
                const quint64 expected = lsn + (quint64(length) + 7) / 8;
                const quint64 previous = ReadLittleEndian64(next + 8);
                // The offset after the joined record stands if the next LSN is the expected one,
                // or if its previous-LSN field names the joined record or is 0.
                if (ReadLittleEndian64(next) != expected && previous != lsn && previous != 0)
                    m_offset = kPageDataStart;
            }
        }
        if (invalid) {
            if (!Restart(m_page))
                return;
            // The walk resumes elsewhere in the log, so the LSN of the page before must not make
            // the new page look out of order.
            previousPageLsn = 0;
        }
    }
}

// Moves the walk past a place where the records stop making sense; a false ends the walk. It sets
// m_page and m_offset only on success.
bool LogFileParser::Restart(quint32 current)
{
    if (current >= m_lapEnd || current + 1 >= m_pageCount)
        return false;
    std::vector<quint8> next(kPageBytes);
    // Read into a buffer of its own, leaving the walk's page as it was.
    ReadPage(current + 1, next.data());
    if (IsUnusedPage(next.data()))
        return false;
    // The first restart needs a record page right after the bad place. Once one has succeeded,
    // later ones let the search look beyond a page of another kind.
    if (!IsRecordPage(next.data()) && !m_restarted)
        return false;
    const quint32 from = (current == m_walkStart && m_wrapped) ? 0 : current + 1;
    quint32 start = 0;
    if (!SearchStartFrom(from, &start)) {
        m_outcome = 0;
        return false;
    }
    m_restarted = true;
    // The search goes round the log and may return a page before the current one; the budget in
    // Walk bounds such repeats.
    m_page = start;
    m_offset = kPageDataStart;
    return true;
}

// --- Matching ---------------------------------------------------------------------------------

void LogFileParser::MatchRecord(const quint8 *record, quint32 length)
{
    // The length test covers every fixed field read below, the last of them ending at byte 87.
    if (length < kMatchBytes || m_targets.empty())
        return;
    const quint16 redo = ReadLittleEndian16(record + 48);
    const quint16 undo = ReadLittleEndian16(record + 50);
    if (redo != undo || (redo != kUpdateMappingPairs && redo != kSetNewAttributeSizes))
        return;
    const quint16 redoOffset = ReadLittleEndian16(record + 52);
    const quint16 redoLength = ReadLittleEndian16(record + 54);
    const quint16 undoOffset = ReadLittleEndian16(record + 56);
    const quint16 undoLength = ReadLittleEndian16(record + 58);
    const quint16 recordOffset = ReadLittleEndian16(record + 64);
    const quint16 attributeOffset = ReadLittleEndian16(record + 66);
    const quint16 blockOffset = ReadLittleEndian16(record + 68);
    const quint64 vcn = ReadLittleEndian64(record + 72);
    const quint64 lcn = ReadLittleEndian64(record + 80);
    // The stored offsets count from the end of the record header, so its size is added to get a
    // position in the record.
    const quint32 redoAt = kHeaderBytes + redoOffset;
    const quint32 undoAt = kHeaderBytes + undoOffset;
    // An image counts only if it is not empty and ends inside the record. KeepItem copies without
    // a check of its own and relies on these flags.
    const bool redoInside = redoLength > 0 && quint64(redoAt) + redoLength <= length;
    const bool undoInside = undoLength > 0 && quint64(undoAt) + undoLength <= length;

    for (const LogFileTarget &t : m_targets) {
        // All four must agree: attribute offset, VCN, cluster and block within the cluster. The
        // loop goes on after a match, so a record can be kept for more than one target.
        if (recordOffset != t.dataAttributeOffset || vcn != t.recordVcn || lcn != t.recordCluster
            || blockOffset != t.clusterBlockOffset)
            continue;
        if (redo == kUpdateMappingPairs) {
            // The change may begin at the run list or one byte into it: for a run list at 64, both
            // 64 and 65 are taken.
            if (attributeOffset != t.runListOffset && attributeOffset != quint32(t.runListOffset) + 1)
                continue;
            // The undo image, the bytes before the change, is preferred. A zero first byte ends an
            // NTFS run list, so the redo image is taken in that case; one record never gives both
            // for the same target.
            if (undoInside && record[undoAt] != 0)
                KeepItem(m_undo, record, length, undoAt, undoLength, attributeOffset, blockOffset, t.record);
            else if (redoInside)
                KeepItem(m_redo, record, length, redoAt, redoLength, attributeOffset, blockOffset, t.record);
        } else if (attributeOffset == 0 && undoInside) {
            // For size changes only the undo image is kept, as it holds the sizes from before the
            // change, and only when the change begins at the attribute's offset 0.
            KeepItem(m_sizes, record, length, undoAt, undoLength, attributeOffset, blockOffset, t.record);
        }
    }
}

void LogFileParser::KeepItem(std::vector<LogItem> &list, const quint8 *record, quint32 length, quint32 at,
                             quint32 bytes, quint16 attributeOffset, quint16 clusterBlockOffset,
                             quint32 targetRecord)
{
    // Memory stays bounded whatever the log holds.
    const quint64 cost = quint64(bytes) + sizeof(LogItem);
    // An item that would pass the limit is dropped without ending the walk, and a smaller one
    // later may still fit. The cost includes the item's own structure, so many tiny images are
    // bounded too.
    if (m_keptBytes + cost > kMaxKeptBytes)
        return;
    m_keptBytes += cost;
    LogItem item;
    item.lsn = ReadLittleEndian64(record);
    item.record = targetRecord;
    item.clientLength = length - kHeaderBytes;
    item.attributeOffset = attributeOffset;
    // The cast loses nothing, because MatchRecord passes lengths it read as 16-bit values.
    item.dataLength = quint16(bytes);
    item.clusterBlockOffset = clusterBlockOffset;
    // This constructor makes a deep copy, which is needed because record points into the page
    // buffer or m_joined, and both are reused by the walk.
    item.image = QByteArray(reinterpret_cast<const char *>(record + at), int(bytes));
    list.push_back(std::move(item));
}

// --- Freeing ----------------------------------------------------------------------------------

void LogFileParser::FreeAll()
{
    m_undo.clear();
    m_redo.clear();
    m_sizes.clear();
    m_undoGroups.clear();
    m_candidates.clear();
    m_results.clear();
    m_joined.clear();
    // Has to be cleared together with the lists; otherwise the next walk would start with part of
    // its memory limit already spent.
    m_keptBytes = 0;
}

// Separate from FreeAll, so the kept images can be released while the targets stay in place for
// another walk.
void LogFileParser::FreeTargets()
{
    m_targets.clear();
}
