// The file-signature list HeaderFile64.cfg: loading it into the program-wide
// lists, the lookup tables built from the active records, and the lookup of
// a sector's first bytes against those tables.
#include "core/ByteOrder.h"
#include "core/FileHeaderRecord.h"
#include "core/GlobalApp.h"

#include <QFile>
#include <QtDebug>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <vector>

namespace {

quint8 *FieldAt(FileHeaderRecordBytes &record, size_t offset)
{
    return reinterpret_cast<quint8 *>(&record) + offset;
}

// A record whose signature cannot lie inside a sector's first 512 bytes would
// make the matchers compare outside the sector; such records are dropped.
bool SignatureFitsSector(const FileHeaderRecord &r)
{
    return r.signatureLength <= kMaxSignatureLength
        && quint64(r.signatureOffset) + r.signatureLength <= quint64(kSignatureSectorBytes);
}

// The photo edition only knows videos, audio and pictures.
bool ActiveForProduct(quint8 product, quint8 group)
{
    switch (product) {
    case ProductDataRecovery:
        return true;
    case ProductPhotoRecovery:
        return group == GroupVideo || group == GroupAudio || group == GroupPhotos;
    default:
        return false;
    }
}

// Table keys are little-endian numbers made of the first bytes of the
// signature field (zero padding included).
quint16 Key2(const quint8 *b) { return quint16(b[0] | (b[1] << 8)); }
quint32 Key3(const quint8 *b) { return quint32(b[0]) | (quint32(b[1]) << 8) | (quint32(b[2]) << 16); }

bool SignatureAt(const FileHeaderRecord &r, const quint8 *sector, qsizetype available,
                 qsizetype position)
{
    const qsizetype length = r.signatureLength;
    // The length check also covers records the editor put in the active list
    // without going through the loader.
    if (length > kMaxSignatureLength || position + length > available)
        return false;
    return std::memcmp(sector + position, r.signature.data(), size_t(length)) == 0;
}

// Keeps the candidates ascending and unique; the vector keeps its capacity
// from sector to sector, so this does not allocate once warmed up.
void AddCandidate(std::vector<quint16> &candidates, quint16 typeId)
{
    const auto it = std::lower_bound(candidates.begin(), candidates.end(), typeId);
    if (it == candidates.end() || *it != typeId)
        candidates.insert(it, typeId);
}

// The program-wide tables' first-bytes filter: one flag byte for each value
// of two bytes, saying which tables hold a key that begins with them (the
// first two bytes of a three-byte key at 0, a two-byte key, the first two
// bytes of a four-byte key at 4 or at 8). A sector whose bytes at 0, 4 and 8
// have no flag for a table is not looked up in it, which spares the hashing
// for nearly every sector that matches nothing. The records at other
// offsets are grouped by offset, each group with the first bytes it has.
enum : quint8 {
    kPrefix3Flag = 1,
    kPrefix2Flag = 2,
    kAt4Flag = 4,
    kAt8Flag = 8,
};

// The records at one other offset: a bit for each first byte they have.
struct OtherOffsetGroup
{
    quint32 offset = 0;
    quint64 firstBytes[4] = {};
    std::vector<const FileHeaderRecord *> records;

    bool MayBegin(quint8 byte) const { return (firstBytes[byte >> 6] >> (byte & 63)) & 1; }
};

struct FirstBytesFilter
{
    std::vector<quint8> flags;
    std::vector<OtherOffsetGroup> others;
};

// Only for gApp, whose tables the scans look up; another GlobalApp (a test's)
// looks up without it, with the same results. A plain pointer, so that it is
// still there when gApp empties its lists on the way out of the program.
FirstBytesFilter *gFilter = nullptr;

void DropFilter()
{
    delete gFilter;
    gFilter = nullptr;
}

template <typename Key>
void Probe(const QMultiHash<Key, const FileHeaderRecord *> &table, Key key, const quint8 *sector,
           qsizetype available, qsizetype position, std::vector<quint16> &candidates)
{
    for (auto it = table.constFind(key); it != table.cend() && it.key() == key; ++it) {
        if (SignatureAt(**it, sector, available, position))
            AddCandidate(candidates, (*it)->typeId);
    }
}

} // namespace

// File order to host order and back. The two lengths are 16-bit big-endian
// on disk and 32-bit in memory, taking the reserved bytes behind them as
// their upper halves; offset and maximum size are 32-bit either way.
void GlobalApp::SwapFileHeaderRecord(FileHeaderRecordBytes &record)
{
    quint8 *nameLength = FieldAt(record, offsetof(FileHeaderRecordBytes, nameLength));
    quint8 *extensionLength = FieldAt(record, offsetof(FileHeaderRecordBytes, extensionLength));
    WriteLittleEndian32(nameLength, ReadBigEndian16(nameLength));
    WriteLittleEndian32(extensionLength, ReadBigEndian16(extensionLength));
    WriteLittleEndian32(record.signatureOffset, ReadBigEndian32(record.signatureOffset));
    WriteLittleEndian32(record.maxSizeKiB, ReadBigEndian32(record.maxSizeKiB));
}

void GlobalApp::LoadFileHeaderRecords()
{
    QByteArray fileBytes;
    QFile file(HeaderFilePath);
    // A missing or unreadable list leaves everything empty: deep scans then
    // identify nothing by content, which is not an error to report.
    if (!HeaderFilePath.isEmpty() && file.open(QIODevice::ReadOnly))
        fileBytes = file.read(file.size());
    LoadFileHeaderRecordsFromBytes(fileBytes);
}

void GlobalApp::LoadFileHeaderRecordsFromBytes(const QByteArray &fileBytes)
{
    FreeActiveSignatureLists();
    AllHeaderList.clear();

    // Whole records only; a trailing part shorter than a record is ignored.
    const qsizetype recordCount = fileBytes.size() / kFileHeaderRecordSize;
    AllHeaderList.reserve(size_t(recordCount));
    int dropped = 0;
    for (qsizetype i = 0; i < recordCount; ++i) {
        FileHeaderRecordBytes raw;
        std::memcpy(&raw, fileBytes.constData() + i * kFileHeaderRecordSize, sizeof raw);
        SwapFileHeaderRecord(raw);
        FileHeaderRecord record = DecodeFileHeaderRecord(raw);
        if (!SignatureFitsSector(record)) {
            ++dropped;
            continue;
        }
        AllHeaderList.push_back(std::move(record));
    }
    if (dropped > 0) {
        qWarning("HeaderFile64.cfg: %d record(s) ignored: signature longer than %d bytes "
                 "or reaching past byte %d of the sector",
                 dropped, kMaxSignatureLength, kSignatureSectorBytes);
    }

    // Every record of the product is active after a load, ticked or not.
    for (const FileHeaderRecord &record : AllHeaderList) {
        if (ActiveForProduct(Product, record.group))
            ActiveHeaderList.push_back(record);
    }
    BuildSignatureTables();
}

void GlobalApp::FreeActiveSignatureLists()
{
    if (this == &gApp)
        DropFilter();
    HeaderPrefix3Table.clear();
    HeaderPrefix2Table.clear();
    HeaderAt4Table.clear();
    HeaderAt8Table.clear();
    HeaderRecordById.clear();
    HeaderOtherOffsetList.clear();
    ActiveHeaderList.clear();
}

void GlobalApp::BuildSignatureTables()
{
    HeaderOtherOffsetList.clear();
    HeaderPrefix3Table.clear();
    HeaderPrefix2Table.clear();
    HeaderAt4Table.clear();
    HeaderAt8Table.clear();
    HeaderRecordById.clear();

    // QMultiHash::insert keeps earlier records under a key; the one inserted
    // last is the one value() returns.
    for (const FileHeaderRecord &record : ActiveHeaderList) {
        const quint8 *signature = record.signature.data();
        switch (record.signatureOffset) {
        case 0:
            if (record.signatureLength >= 3)
                HeaderPrefix3Table.insert(Key3(signature), &record);
            else if (record.signatureLength == 2)
                HeaderPrefix2Table.insert(Key2(signature), &record);
            // 0 or 1 bytes say too little to look a sector up by.
            break;
        case 4:
            if (record.signatureLength == 2)
                HeaderPrefix2Table.insert(Key2(signature), &record);
            else
                HeaderAt4Table.insert(ReadLittleEndian32(signature), &record);
            break;
        case 8:
            HeaderAt8Table.insert(ReadLittleEndian32(signature), &record);
            break;
        default:
            HeaderOtherOffsetList.push_back(record);
            break;
        }
        HeaderRecordById.insert(record.typeId, &record);
    }

    if (this != &gApp)
        return;
    DropFilter();
    auto *filter = new (std::nothrow) FirstBytesFilter;
    if (!filter)
        return; // looked up without it
    filter->flags.assign(65536, 0);
    for (auto it = HeaderPrefix3Table.cbegin(); it != HeaderPrefix3Table.cend(); ++it)
        filter->flags[it.key() & 0xFFFF] |= kPrefix3Flag;
    for (auto it = HeaderPrefix2Table.cbegin(); it != HeaderPrefix2Table.cend(); ++it)
        filter->flags[it.key()] |= kPrefix2Flag;
    for (auto it = HeaderAt4Table.cbegin(); it != HeaderAt4Table.cend(); ++it)
        filter->flags[it.key() & 0xFFFF] |= kAt4Flag;
    for (auto it = HeaderAt8Table.cbegin(); it != HeaderAt8Table.cend(); ++it)
        filter->flags[it.key() & 0xFFFF] |= kAt8Flag;
    for (const FileHeaderRecord &record : HeaderOtherOffsetList) {
        // An empty signature never matches.
        if (record.signatureLength == 0)
            continue;
        auto group = std::find_if(filter->others.begin(), filter->others.end(),
                                  [&](const OtherOffsetGroup &g) { return g.offset == record.signatureOffset; });
        if (group == filter->others.end()) {
            filter->others.emplace_back();
            group = filter->others.end() - 1;
            group->offset = record.signatureOffset;
        }
        const quint8 first = record.signature[0];
        group->firstBytes[first >> 6] |= quint64(1) << (first & 63);
        group->records.push_back(&record);
    }
    gFilter = filter;
}

bool GlobalApp::MatchSignatureTables(const quint8 *sector, qsizetype available,
                                     std::vector<quint16> &candidates) const
{
    candidates.clear();
    // The filter's flags for the bytes at 0, 4 and 8; without the filter
    // every table is looked up.
    const FirstBytesFilter *filter = this == &gApp ? gFilter : nullptr;
    auto flagsAt = [&](qsizetype at) -> quint8 {
        if (!filter)
            return 0xFF;
        return available >= at + 2 ? filter->flags[Key2(sector + at)] : 0;
    };
    const quint8 at0 = flagsAt(0), at4 = flagsAt(4), at8 = flagsAt(8);
    // Each probe needs its key bytes inside the sector; a key of 0 is never
    // looked up (zero-filled sectors are the common case and mean nothing).
    if ((at0 & kPrefix3Flag) && available >= 3) {
        const quint32 key = Key3(sector);
        if (key != 0)
            Probe(HeaderPrefix3Table, key, sector, available, 0, candidates);
    }
    // The two-byte table holds signatures defined at 0 and at 4 alike; each
    // probe compares at its own position.
    if (candidates.empty() && (at0 & kPrefix2Flag) && available >= 2) {
        const quint16 key = Key2(sector);
        if (key != 0)
            Probe(HeaderPrefix2Table, key, sector, available, 0, candidates);
    }
    if (candidates.empty() && (at4 & kPrefix2Flag) && available >= 6) {
        const quint16 key = Key2(sector + 4);
        if (key != 0)
            Probe(HeaderPrefix2Table, key, sector, available, 4, candidates);
    }
    if ((at4 & kAt4Flag) && available >= 8) {
        const quint32 key = ReadLittleEndian32(sector + 4);
        if (key != 0)
            Probe(HeaderAt4Table, key, sector, available, 4, candidates);
    }
    if ((at8 & kAt8Flag) && available >= 12) {
        const quint32 key = ReadLittleEndian32(sector + 8);
        if (key != 0)
            Probe(HeaderAt8Table, key, sector, available, 8, candidates);
    }
    if (!candidates.empty())
        return true;
    if (filter) {
        for (const OtherOffsetGroup &group : filter->others) {
            const qsizetype at = qsizetype(group.offset);
            if (at >= available || !group.MayBegin(sector[at]))
                continue;
            for (const FileHeaderRecord *record : group.records) {
                if (sector[at] == record->signature[0] && SignatureAt(*record, sector, available, at))
                    AddCandidate(candidates, record->typeId);
            }
        }
        return !candidates.empty();
    }
    for (const FileHeaderRecord &record : HeaderOtherOffsetList) {
        // An empty signature would match every sector that nothing else
        // matched; like the empty ones at offset 0 it never matches.
        // The first byte decides for nearly every sector before the
        // whole comparison is made.
        const qsizetype at = qsizetype(record.signatureOffset);
        if (record.signatureLength != 0 && at < available && sector[at] == record.signature[0]
            && SignatureAt(record, sector, available, at))
            AddCandidate(candidates, record.typeId);
    }
    return !candidates.empty();
}
