/*
 * Packs file extents into one byte array and gives them back as BtrfsExtentNode lists by inode.
 * Append finds or opens a run for the inode and Encode writes the record at the end of m_bytes;
 * Extents collects the inode's runs and DecodeRun unpacks them in that order. Encode and DecodeRun
 * must agree on the order of fields, on m_sectorBytes and on m_brokenTexts, since a record leaves
 * out what these can restore. While inodes ascend, m_runs is searched by bisection; the first
 * smaller inode switches the store to the hash and chain of runs. SortLists and Replace bring a
 * store with scattered runs back to one run per inode.
 */
#include "fs/ext_btrfs/BtrfsExtentStore.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// A record: two bytes of marks, then the fields they name as present, each
// as a base-128 number (seven bits a byte, low first, the high bit set on
// all but the last byte).
enum Mark : quint16 {
    kHole = 1 << 0,
    kHasKind = 1 << 1,
    kHasFileOffset = 1 << 2,
    kHasDataOffset = 1 << 3,
    kHasLength = 1 << 4,
    kHasBytes = 1 << 5,
    kHasExtentOffset = 1 << 6,
    kHasRamBytes = 1 << 7, // else the same as the bytes
    kHasSector = 1 << 8,   // else the sector the data's leaf (or extent) starts in
    kHasInlinePosition = 1 << 9,
    kHasOtherEncoding = 1 << 10,
    kHasCompression = 1 << 11,
    kHasEncryption = 1 << 12,
    kHasBroken = 1 << 13,
};

// For example, 300 (binary 10 0101100) becomes the bytes 0xAC, 0x02: the low seven bits with the
// high bit set, then the remaining 2. Zero still takes one byte. A negative signed value cast to
// quint64 takes ten.
void PutNumber(std::vector<quint8> &out, quint64 v)
{
    while (v >= 0x80) {
        out.push_back(quint8(v | 0x80));
        v >>= 7;
    }
    out.push_back(quint8(v));
}

// Returns false when the bytes end inside a number, or when the tenth byte (shift 63) still
// announces another one. `at` has moved in both cases, so the caller cannot go on from there.
bool TakeNumber(const quint8 *&at, const quint8 *end, quint64 &v)
{
    v = 0;
    for (int shift = 0; shift < 64 && at < end; shift += 7) {
        const quint8 b = *at++;
        v |= quint64(b & 0x7F) << shift;
        if (!(b & 0x80))
            return true;
    }
    return false;
}

// The sector a record leaves out: where the bytes before the data's place
// in its leaf (inline data) or its extent start.
bool DerivedSector(const BtrfsExtentNode &n, quint32 sectorBytes, qint64 &sector)
{
    // A data offset below the inline position would wrap in the subtraction. For inline data at
    // byte 16534, position 150 in its leaf, 512-byte sectors give (16534 - 150) / 512 = 32, the
    // leaf's sector. Other kinds have position 0, so an unmapped extent derives sector 0.
    if (sectorBytes == 0 || n.dataOffset < n.inlinePosition)
        return false;
    const quint64 s = (n.dataOffset - n.inlinePosition) / sectorBytes;
    if (s > quint64(std::numeric_limits<qint64>::max()))
        return false;
    sector = qint64(s);
    return true;
}

} // namespace

quint64 BtrfsExtentStore::BrokenCode(const char *why)
{
    // Compares the pointers, not the characters, and stores the pointer itself: a reason has to
    // outlive the store, as a string literal does. The code is the position in m_brokenTexts,
    // counted from 0.
    const auto known = std::find(m_brokenTexts.cbegin(), m_brokenTexts.cend(), why);
    if (known != m_brokenTexts.cend())
        return quint64(known - m_brokenTexts.cbegin());
    m_brokenTexts.push_back(why);
    return quint64(m_brokenTexts.size() - 1);
}

void BtrfsExtentStore::Encode(const BtrfsExtentNode &n, std::vector<quint8> &out)
{
    quint16 marks = n.hole ? kHole : 0;
    qint64 derived = 0;
    // The sector is left out only if DecodeRun will derive the same value, so m_sectorBytes must
    // not change while records exist.
    const bool sectorDerived = DerivedSector(n, m_sectorBytes, derived) && derived == n.sector;
    const auto mark = [&marks](bool present, Mark m) {
        if (present)
            marks |= m;
    };
    mark(n.kind != 0, kHasKind);
    mark(n.fileOffset != 0, kHasFileOffset);
    mark(n.dataOffset != 0, kHasDataOffset);
    mark(n.length != 0, kHasLength);
    mark(n.bytes != 0, kHasBytes);
    mark(n.extentOffset != 0, kHasExtentOffset);
    // An expanded size of 0 beside 4096 bytes is written out as a 0, because a missing field means
    // "same as the bytes".
    mark(n.ramBytes != n.bytes, kHasRamBytes);
    mark(!sectorDerived, kHasSector);
    mark(n.inlinePosition != 0, kHasInlinePosition);
    mark(n.otherEncoding != 0, kHasOtherEncoding);
    mark(n.compression != 0, kHasCompression);
    mark(n.encryption != 0, kHasEncryption);
    mark(n.broken != nullptr, kHasBroken);
    // Low byte first, as DecodeRun reads it. A plain extent with kind 32, data offset 1048576 and
    // length, bytes and expanded size 4096 has marks 0x003A and takes 2 + 1 + 3 + 2 + 2 = 10
    // bytes.
    out.push_back(quint8(marks));
    out.push_back(quint8(marks >> 8));
    if (marks & kHasKind)
        PutNumber(out, n.kind);
    if (marks & kHasFileOffset)
        PutNumber(out, quint64(n.fileOffset));
    if (marks & kHasDataOffset)
        PutNumber(out, n.dataOffset);
    if (marks & kHasLength)
        PutNumber(out, quint64(n.length));
    if (marks & kHasBytes)
        PutNumber(out, n.bytes);
    if (marks & kHasExtentOffset)
        PutNumber(out, n.extentOffset);
    if (marks & kHasRamBytes)
        PutNumber(out, n.ramBytes);
    if (marks & kHasSector)
        PutNumber(out, quint64(n.sector));
    if (marks & kHasInlinePosition)
        PutNumber(out, n.inlinePosition);
    if (marks & kHasOtherEncoding)
        PutNumber(out, n.otherEncoding);
    if (marks & kHasCompression)
        PutNumber(out, n.compression);
    if (marks & kHasEncryption)
        PutNumber(out, n.encryption);
    if (marks & kHasBroken)
        PutNumber(out, BrokenCode(n.broken));
}

// Adds to `out` without clearing it, so Extents can join several runs. On false, the records
// decoded before the fault stay in `out`.
bool BtrfsExtentStore::DecodeRun(size_t run, std::vector<BtrfsExtentNode> &out) const
{
    const quint8 *at = m_bytes.data() + m_runs[run].begin;
    const quint8 *end = m_bytes.data() + RunEnd(run);
    while (at < end) {
        if (end - at < 2)
            return false;
        const quint16 marks = quint16(at[0] | (at[1] << 8));
        at += 2;
        BtrfsExtentNode n;
        n.hole = marks & kHole;
        quint64 v = 0;
        // A field without its mark succeeds with v = 0 and moves nothing. The calls below must
        // keep the order in which Encode writes the fields.
        const auto take = [&](Mark m) -> bool {
            v = 0;
            return !(marks & m) || TakeNumber(at, end, v);
        };
        if (!take(kHasKind))
            return false;
        n.kind = quint8(v);
        if (!take(kHasFileOffset))
            return false;
        n.fileOffset = qint64(v);
        if (!take(kHasDataOffset))
            return false;
        n.dataOffset = v;
        if (!take(kHasLength))
            return false;
        n.length = qint64(v);
        if (!take(kHasBytes))
            return false;
        n.bytes = v;
        if (!take(kHasExtentOffset))
            return false;
        n.extentOffset = v;
        if (!take(kHasRamBytes))
            return false;
        // Needs n.bytes, which is why the bytes come earlier in the record.
        n.ramBytes = marks & kHasRamBytes ? v : n.bytes;
        if (!take(kHasSector))
            return false;
        // Held back until the inline position has been read, since deriving a missing sector
        // depends on it.
        const quint64 sector = v;
        if (!take(kHasInlinePosition))
            return false;
        n.inlinePosition = quint16(v);
        if (!take(kHasOtherEncoding))
            return false;
        n.otherEncoding = quint16(v);
        if (!take(kHasCompression))
            return false;
        n.compression = quint8(v);
        if (!take(kHasEncryption))
            return false;
        n.encryption = quint8(v);
        if (!take(kHasBroken))
            return false;
        // A code outside the table gives no reason instead of reading past its end.
        if (marks & kHasBroken)
            n.broken = v < m_brokenTexts.size() ? m_brokenTexts[size_t(v)] : nullptr;
        if (marks & kHasSector)
            n.sector = qint64(sector);
        else if (!DerivedSector(n, m_sectorBytes, n.sector))
            return false;
        out.push_back(n);
    }
    return true;
}

// Must run before the out-of-order run is added: up to here each inode has exactly one run, so no
// run has a previous one and the run numbers can be entered as they stand.
void BtrfsExtentStore::ListUnordered()
{
    m_ordered = false;
    m_newestRun.clear();
    m_newestRun.reserve(int(qMin<size_t>(m_runs.size() + 1, size_t(std::numeric_limits<int>::max()))));
    m_previousRun.assign(m_runs.size(), kNoRun);
    for (size_t i = 0; i < m_runs.size(); ++i)
        m_newestRun.insert(m_runs[i].inode, quint32(i));
}

// Only the last run can grow, because its records end where m_bytes ends. With inodes 5, 7, 5 the
// third call opens run 2, chains it to run 0 and makes it the newest of inode 5; m_inodes stays 2.
bool BtrfsExtentStore::OpenRun(quint64 inode)
{
    // An extent of the inode of the last run joins it.
    if (!m_runs.empty() && m_runs.back().inode == inode)
        return true;
    // kNoRun marks the end of a chain, so it can't also number a run.
    if (m_runs.size() >= kNoRun)
        return false; // the run numbers are full: no list for it
    if (m_ordered && !m_runs.empty() && inode < m_runs.back().inode)
        ListUnordered();
    const quint32 run = quint32(m_runs.size());
    // A run that gets no records begins where the next one does, which makes it an empty list.
    m_runs.push_back({inode, m_bytes.size()});
    if (m_ordered) {
        ++m_inodes;
        return true;
    }
    const auto newest = m_newestRun.find(inode);
    if (newest == m_newestRun.end()) {
        ++m_inodes;
        // Grows together with m_runs, since both are indexed by run number.
        m_previousRun.push_back(kNoRun);
        m_newestRun.insert(inode, run);
    } else {
        m_previousRun.push_back(newest.value());
        newest.value() = run;
    }
    return true;
}

void BtrfsExtentStore::Append(quint64 inode, const BtrfsExtentNode &node, quint32 sectorBytes)
{
    // Set before the first Encode, whose choice to leave the sector out rests on it.
    if (m_sectorBytes == 0)
        m_sectorBytes = sectorBytes;
    if (OpenRun(inode))
        Encode(node, m_bytes);
}

void BtrfsExtentStore::AddList(quint64 inode)
{
    // Without this test, an inode whose run is not the last would get a second, empty run.
    if (!Contains(inode))
        OpenRun(inode);
}

void BtrfsExtentStore::RunsOf(quint64 inode, std::vector<quint32> &out) const
{
    out.clear();
    if (m_ordered) {
        const auto at = std::lower_bound(m_runs.cbegin(), m_runs.cend(), inode,
                                         [](const Run &r, quint64 key) { return r.inode < key; });
        if (at != m_runs.cend() && at->inode == inode)
            out.push_back(quint32(at - m_runs.cbegin()));
        return;
    }
    const auto newest = m_newestRun.constFind(inode);
    if (newest == m_newestRun.cend())
        return;
    // Follows the chain from the newest run to the oldest, hence the reversal after it. The size
    // test ends the walk even if the chain were to loop.
    for (quint32 run = newest.value(); run != kNoRun && out.size() <= m_runs.size(); run = m_previousRun[run])
        out.push_back(run);
    std::reverse(out.begin(), out.end());
}

bool BtrfsExtentStore::Contains(quint64 inode) const
{
    if (m_ordered) {
        const auto at = std::lower_bound(m_runs.cbegin(), m_runs.cend(), inode,
                                         [](const Run &r, quint64 key) { return r.inode < key; });
        return at != m_runs.cend() && at->inode == inode;
    }
    return m_newestRun.contains(inode);
}

bool BtrfsExtentStore::Extents(quint64 inode, std::vector<BtrfsExtentNode> &out) const
{
    out.clear();
    std::vector<quint32> runs;
    RunsOf(inode, runs);
    for (quint32 run : runs)
        DecodeRun(run, out);
    // True means that the inode has a list, which may be empty after AddList.
    return !runs.empty();
}

std::vector<quint64> BtrfsExtentStore::Inodes() const
{
    std::vector<quint64> inodes;
    if (m_ordered) {
        // Ordered runs are already ascending and free of duplicates; the hash keys below need the
        // sort.
        inodes.reserve(m_runs.size());
        for (const Run &r : m_runs)
            inodes.push_back(r.inode);
        return inodes;
    }
    inodes.reserve(size_t(m_newestRun.size()));
    for (auto it = m_newestRun.cbegin(); it != m_newestRun.cend(); ++it)
        inodes.push_back(it.key());
    std::sort(inodes.begin(), inodes.end());
    return inodes;
}

void BtrfsExtentStore::SortLists()
{
    // Only the file offset is compared, so stable sorting keeps extents with equal offsets in the
    // order they were met.
    const auto before = [](const BtrfsExtentNode &a, const BtrfsExtentNode &b) { return a.fileOffset < b.fileOffset; };
    std::vector<BtrfsExtentNode> list;
    if (m_ordered) {
        // A sorted list takes the bytes it took before: it is written over them.
        std::vector<quint8> bytes;
        for (size_t run = 0; run < m_runs.size(); ++run) {
            list.clear();
            // The leaves give most lists in order already (and most files one extent).
            if (!DecodeRun(run, list) || std::is_sorted(list.begin(), list.end(), before))
                continue;
            std::stable_sort(list.begin(), list.end(), before);
            bytes.clear();
            for (const BtrfsExtentNode &n : list)
                Encode(n, bytes);
            const quint64 begin = m_runs[run].begin;
            // The same records in another order take the same room, so the run is overwritten in
            // place and the begins of later runs stay valid. Should the size differ, the run is
            // left as it was.
            if (bytes.size() == RunEnd(run) - begin)
                std::memcpy(m_bytes.data() + begin, bytes.data(), bytes.size());
        }
        return;
    }
    // Lists met in several runs are made whole again, in inode order.
    BtrfsExtentStore sorted;
    sorted.m_sectorBytes = m_sectorBytes;
    sorted.m_brokenTexts = m_brokenTexts;
    sorted.m_runs.reserve(size_t(m_inodes));
    sorted.m_bytes.reserve(m_bytes.size());
    // Ascending inodes keep the new store ordered, with one run each and no hash. Both stores are
    // in memory until the move.
    for (quint64 inode : Inodes()) {
        Extents(inode, list);
        std::stable_sort(list.begin(), list.end(), before);
        // Keeps an inode whose list is empty; Append alone would lose it.
        sorted.AddList(inode);
        for (const BtrfsExtentNode &n : list)
            sorted.Append(inode, n, m_sectorBytes);
    }
    *this = std::move(sorted);
}

// Runs are packed end to end, so a list can't change its length in place: the whole store is
// written again, which costs time in proportion to all lists. The new extents keep the order
// given.
void BtrfsExtentStore::Replace(quint64 inode, const std::vector<BtrfsExtentNode> &extents, quint32 sectorBytes)
{
    BtrfsExtentStore rebuilt;
    rebuilt.m_sectorBytes = m_sectorBytes ? m_sectorBytes : sectorBytes;
    rebuilt.m_brokenTexts = m_brokenTexts;
    std::vector<quint64> inodes = Inodes();
    // Inserted at its sorted place, so that the rebuilt store stays ordered.
    if (!Contains(inode))
        inodes.insert(std::lower_bound(inodes.begin(), inodes.end(), inode), inode);
    std::vector<BtrfsExtentNode> list;
    for (quint64 i : inodes) {
        if (i == inode)
            list = extents;
        else
            Extents(i, list);
        rebuilt.AddList(i);
        for (const BtrfsExtentNode &n : list)
            rebuilt.Append(i, n, rebuilt.m_sectorBytes);
    }
    *this = std::move(rebuilt);
}

void BtrfsExtentStore::Reserve(quint64 files)
{
    // Most files of a scan are small: one extent of a dozen bytes.
    constexpr quint64 kBytesPerFile = 12;
    const quint64 runs = m_runs.size() + files;
    // A count past what a vector can hold is ignored, and the store then grows as usual.
    if (runs < m_runs.max_size() && m_runs.capacity() < runs)
        m_runs.reserve(size_t(runs));
    const quint64 bytes = m_bytes.size() + files * kBytesPerFile;
    if (bytes < m_bytes.max_size() && m_bytes.capacity() < bytes)
        m_bytes.reserve(size_t(bytes));
}

void BtrfsExtentStore::Clear()
{
    // Swapping with an empty vector gives the memory back, which clear() need not do.
    std::vector<quint8>().swap(m_bytes);
    std::vector<Run>().swap(m_runs);
    m_ordered = true;
    m_newestRun = QHash<quint64, quint32>();
    std::vector<quint32>().swap(m_previousRun);
    m_brokenTexts.clear();
    m_inodes = 0;
    // Lets the next Append set the sector size of another volume.
    m_sectorBytes = 0;
}
