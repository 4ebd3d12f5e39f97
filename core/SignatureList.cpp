// The file-signature list HeaderFile64.cfg: loading it into the program-wide
// lists, the lookup tables built from the active records, and the lookup of
// a sector's first bytes against those tables.
#include "core/ByteOrder.h"
#include "core/FileHeaderRecord.h"
#include "core/GlobalApp.h"
#include "platform/InvokingUser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QtDebug>

#include <algorithm>
#include <cstdio>
#include <cstddef>
#include <cstring>
#include <new>
#include <vector>

#include <unistd.h>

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

namespace {

QByteArray ReadWholeFile(const QString &path)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    return file.read(file.size());
}

// The whole records of a list file whose signature fits a sector; what is
// left out is logged under `what`.
std::vector<FileHeaderRecord> DecodeRecords(const QByteArray &fileBytes, const char *what)
{
    std::vector<FileHeaderRecord> records;
    const qsizetype recordCount = fileBytes.size() / kFileHeaderRecordSize;
    records.reserve(size_t(recordCount));
    int dropped = 0;
    for (qsizetype i = 0; i < recordCount; ++i) {
        FileHeaderRecordBytes raw;
        std::memcpy(&raw, fileBytes.constData() + i * kFileHeaderRecordSize, sizeof raw);
        GlobalApp::SwapFileHeaderRecord(raw);
        FileHeaderRecord record = DecodeFileHeaderRecord(raw);
        if (!SignatureFitsSector(record)) {
            ++dropped;
            continue;
        }
        records.push_back(std::move(record));
    }
    if (dropped > 0) {
        qWarning("%s: %d record(s) ignored: signature longer than %d bytes or reaching past byte %d of the sector",
                 what, dropped, kMaxSignatureLength, kSignatureSectorBytes);
    }
    if (fileBytes.size() % kFileHeaderRecordSize != 0)
        qWarning("%s: %d byte(s) after the last whole record ignored", what,
                 int(fileBytes.size() % kFileHeaderRecordSize));
    return records;
}

constexpr quint16 kLastBuiltInTypeId = 271;

bool HasTypeId(const std::vector<FileHeaderRecord> &records, quint16 typeId)
{
    return std::any_of(records.begin(), records.end(), [typeId](const FileHeaderRecord &r) { return r.typeId == typeId; });
}

} // namespace

void GlobalApp::LoadFileHeaderRecords()
{
    // A missing or unreadable list leaves everything empty: deep scans then
    // identify nothing by content, which is not an error to report. A
    // missing user's list is the usual case: the user changed nothing.
    LoadFileHeaderRecordsFromBytes(ReadWholeFile(HeaderFilePath), ReadWholeFile(UserHeaderFilePath));
}

void GlobalApp::LoadFileHeaderRecordsFromBytes(const QByteArray &fileBytes, const QByteArray &userBytes)
{
    FreeActiveSignatureLists();
    AllHeaderList = DecodeRecords(fileBytes, "HeaderFile64.cfg");
    BuiltInRowHeads.clear();
    for (const FileHeaderRecord &record : AllHeaderList) {
        if (record.builtIn == 1 && record.rowHead != 0)
            BuiltInRowHeads.push_back(record);
    }

    // The user's values go to every record of their built-in type (its
    // extra signatures included); the user's own types follow the list.
    int skipped = 0;
    for (FileHeaderRecord &user : DecodeRecords(userBytes, "the user's signature list")) {
        if (user.builtIn == 1 && user.rowHead != 0 && HasTypeId(BuiltInRowHeads, user.typeId)) {
            for (FileHeaderRecord &record : AllHeaderList) {
                if (record.builtIn == 1 && record.typeId == user.typeId) {
                    record.selected = user.selected;
                    record.maxSizeKiB = user.maxSizeKiB;
                }
            }
        } else if (user.builtIn == 0 && user.typeId > kLastBuiltInTypeId
                   && (user.rowHead == 0 || !HasTypeId(AllHeaderList, user.typeId))) {
            AllHeaderList.push_back(std::move(user));
        } else {
            ++skipped;
        }
    }
    if (skipped > 0)
        qWarning("the user's signature list: %d record(s) ignored: not a type of the built-in list, "
                 "a built-in id for an own type, or an id already in use",
                 skipped);
    ActivateSelectedHeaderRecords();
}

void GlobalApp::ActivateSelectedHeaderRecords()
{
    FreeActiveSignatureLists();
    // Extra signatures follow the row head before them.
    bool headSelected = false;
    for (FileHeaderRecord &record : AllHeaderList) {
        if (record.rowHead != 0)
            headSelected = record.selected == 1;
        else
            record.selected = headSelected ? 1 : 0;
    }
    for (const FileHeaderRecord &record : AllHeaderList) {
        if (record.selected != 0 && ActiveForProduct(Product, record.group))
            ActiveHeaderList.push_back(record);
    }
    BuildSignatureTables();
}

QByteArray GlobalApp::UserHeaderListBytes(const std::vector<FileHeaderRecord> &records) const
{
    QByteArray bytes;
    auto append = [&bytes](const FileHeaderRecord &record) {
        FileHeaderRecordBytes raw = EncodeFileHeaderRecord(record);
        SwapFileHeaderRecord(raw);
        bytes.append(reinterpret_cast<const char *>(&raw), int(sizeof raw));
    };
    for (const FileHeaderRecord &record : records) {
        if (record.builtIn == 0) {
            append(record);
            continue;
        }
        if (record.builtIn != 1 || record.rowHead == 0)
            continue;
        const auto shipped = std::find_if(BuiltInRowHeads.begin(), BuiltInRowHeads.end(),
                                          [&](const FileHeaderRecord &r) { return r.typeId == record.typeId; });
        if (shipped != BuiltInRowHeads.end()
            && (shipped->selected != record.selected || shipped->maxSizeKiB != record.maxSizeKiB))
            append(record);
    }
    return bytes;
}

bool (*GlobalApp::ReplaceUserHeaderList)(const QString &temporary, const QString &target) =
    [](const QString &temporary, const QString &target) {
        return std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) == 0;
    };

bool GlobalApp::SaveUserHeaderList(const std::vector<FileHeaderRecord> &records) const
{
    if (UserHeaderFilePath.isEmpty())
        return false;
    const QByteArray bytes = UserHeaderListBytes(records);
    const QFileInfo target(UserHeaderFilePath);
    if (!QDir().mkpath(target.absolutePath()))
        return false;
    // The new list is written beside the old one, read back, and only then
    // renamed over it; the temporary file goes whatever happens.
    QTemporaryFile file(target.absoluteFilePath() + QStringLiteral(".XXXXXX"));
    if (!file.open() || file.write(bytes) != bytes.size() || !file.flush() || ::fsync(file.handle()) != 0
        || !file.seek(0) || file.readAll() != bytes)
        return false;
    if (!ReplaceUserHeaderList(file.fileName(), target.absoluteFilePath()))
        return false;
    file.setAutoRemove(false);
    platform::GiveToInvokingUser(target.absoluteFilePath());
    return true;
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
