#include "model/FoundEntryRecord.h"

#include "core/ByteOrder.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

namespace {

constexpr size_t kForksBytes = FoundEntryForks::kBytes;
constexpr size_t kExtentBytes = sizeof(FoundEntryExtent);

#if Q_BYTE_ORDER != Q_LITTLE_ENDIAN
// The byte fields of the record between 85 and 111 that are plain bytes.
struct ByteField
{
    size_t offset;
    quint8 FoundEntry::*field;
};
const ByteField kByteFields[] = {
    {56, &FoundEntry::attributes},     {85, &FoundEntry::sectorsPerCluster},
    {86, &FoundEntry::entryFlags},     {87, &FoundEntry::treeMark},
    {92, &FoundEntry::typeMark},       {93, &FoundEntry::selectionView},
    {94, &FoundEntry::typeState},      {95, &FoundEntry::deletedMark},
    {96, &FoundEntry::inDeletedList},  {97, &FoundEntry::category},
    {98, &FoundEntry::tagged},         {99, &FoundEntry::tagValue},
    {100, &FoundEntry::tagMark},       {101, &FoundEntry::journalSize},
    {102, &FoundEntry::viewReserved},  {103, &FoundEntry::typeViewMarked},
    {106, &FoundEntry::rawDetail},     {107, &FoundEntry::recordSlot},
    {108, &FoundEntry::detailFlags},   {109, &FoundEntry::parentAttached},
    {110, &FoundEntry::fsKind},        {111, &FoundEntry::extentKind},
};
#endif

bool AllZero(const quint8 *p, size_t n)
{
    return std::all_of(p, p + n, [](quint8 b) { return b == 0; });
}

} // namespace

void EncodeFoundEntry(const FoundEntry &e, quint8 out[kFoundEntryBytes])
{
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    // Every field lies in memory at its stored offset and in the stored
    // byte order: the bytes as they are, the pointer slots as zeros.
    std::memcpy(out, static_cast<const void *>(&e), kFoundEntryBytes);
    std::memset(out + offsetof(FoundEntry, next), 0, 2 * sizeof(void *));
    std::memset(out + offsetof(FoundEntry, name), 0, 2 * sizeof(void *));
    std::memset(out + offsetof(FoundEntry, forks), 0, 2 * sizeof(void *));
#else
    std::memset(out, 0, kFoundEntryBytes);
    WriteLittleEndian64(out + 16, e.size);
    WriteLittleEndian64(out + 24, e.location);
    WriteLittleEndian32(out + 32, e.parentId);
    WriteLittleEndian32(out + 36, e.id);
    WriteLittleEndian32(out + 57, e.modifiedTimeLow);
    WriteLittleEndian32(out + 61, e.modifiedTimeHigh);
    WriteLittleEndian32(out + 65, e.createdTimeLow);
    WriteLittleEndian32(out + 69, e.createdTimeHigh);
    WriteLittleEndian32(out + 73, e.rawKey);
    WriteLittleEndian64(out + 77, e.dataStart);
    WriteLittleEndian32(out + 88, e.typeParentId);
    WriteLittleEndian16(out + 104, e.sectorOffset);
    for (const ByteField &f : kByteFields)
        out[f.offset] = e.*f.field;
#endif
}

FoundEntry DecodeFoundEntry(const quint8 in[kFoundEntryBytes])
{
    FoundEntry e{};
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    // Every field lies in memory at its stored offset and in the stored
    // byte order: the bytes as they are, the pointer slots cleared.
    std::memcpy(static_cast<void *>(&e), in, kFoundEntryBytes);
    e.next = e.prev = nullptr;
    e.name = nullptr;
    e.treeItem = nullptr;
    e.forks = nullptr;
    e.extent = nullptr;
#else
    e.size = ReadLittleEndian64(in + 16);
    e.location = ReadLittleEndian64(in + 24);
    e.parentId = ReadLittleEndian32(in + 32);
    e.id = ReadLittleEndian32(in + 36);
    e.modifiedTimeLow = ReadLittleEndian32(in + 57);
    e.modifiedTimeHigh = ReadLittleEndian32(in + 61);
    e.createdTimeLow = ReadLittleEndian32(in + 65);
    e.createdTimeHigh = ReadLittleEndian32(in + 69);
    e.rawKey = ReadLittleEndian32(in + 73);
    e.dataStart = ReadLittleEndian64(in + 77);
    e.typeParentId = ReadLittleEndian32(in + 88);
    e.sectorOffset = ReadLittleEndian16(in + 104);
    for (const ByteField &f : kByteFields)
        e.*f.field = in[f.offset];
#endif
    return e;
}

bool RecordCarriesForks(const FoundEntry &e)
{
    return !IsFolderEntry(e) && e.fsKind == FsHfsPlus;
}

bool RecordCarriesExtent(const FoundEntry &e)
{
    if (IsFolderEntry(e))
        return false;
    return e.extentKind == kExtentKindBlock || IsDeletedEntry(e) || e.fsKind == FsFat
           || e.fsKind == FsNtfs;
}

namespace {

// The units of `name` a record stores: cut at its first zero unit and at 255.
size_t StoredNameUnits(std::u16string_view name)
{
    const std::u16string_view kept = name.substr(0, std::min<size_t>(name.size(), kMaxEntryNameUnits));
    const size_t zero = kept.find(u'\0');
    return zero == std::u16string_view::npos ? kept.size() : zero;
}

} // namespace

size_t FoundEntryRecordBytes(const FoundEntry &e, std::u16string_view name)
{
    return 1 + kFoundEntryBytes + 2 * StoredNameUnits(name) + (RecordCarriesForks(e) ? kForksBytes : 0)
           + (RecordCarriesExtent(e) ? kExtentBytes : 0);
}

quint8 *PutFoundEntryRecord(quint8 *at, const FoundEntry &e, std::u16string_view name)
{
    const size_t length = StoredNameUnits(name);
    *at++ = quint8(length);
    EncodeFoundEntry(e, at);
    at += kFoundEntryBytes;
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    if (length)
        std::memcpy(at, name.data(), 2 * length);
    at += 2 * length;
#else
    for (size_t i = 0; i < length; ++i, at += 2)
        WriteLittleEndian16(at, quint16(name[i]));
#endif
    if (RecordCarriesForks(e)) {
        if (e.forks)
            e.forks->Unpack(at);
        else
            std::memset(at, 0, kForksBytes);
        at += kForksBytes;
    }
    if (RecordCarriesExtent(e)) {
        if (e.extent)
            for (int i = 0; i < 4; ++i)
                WriteLittleEndian32(at + 4 * i, e.extent->values[i]);
        else
            std::memset(at, 0, kExtentBytes);
        at += kExtentBytes;
    }
    return at;
}

void AppendFoundEntryRecord(QByteArray &out, const FoundEntry &e, std::u16string_view name)
{
    // The whole record in place: one size change of `out`, then the fields.
    const int start = out.size();
    out.resize(start + int(FoundEntryRecordBytes(e, name)));
    PutFoundEntryRecord(reinterpret_cast<quint8 *>(out.data()) + start, e, name);
}

RecordReadStatus ViewFoundEntryRecord(const quint8 *data, size_t size, size_t &offset,
                                      FoundEntryRecordView &out)
{
    if (offset >= size)
        return RecordReadStatus::End;
    size_t pos = offset;
    const size_t nameUnits = data[pos];
    pos += 1;
    if (size - pos < kFoundEntryBytes)
        return RecordReadStatus::Truncated;
    FoundEntry e = DecodeFoundEntry(data + pos);
    pos += kFoundEntryBytes;

    const bool carriesForks = RecordCarriesForks(e);
    const bool carriesExtent = RecordCarriesExtent(e);
    const size_t blocks = (carriesForks ? kForksBytes : 0) + (carriesExtent ? kExtentBytes : 0);
    if (size - pos < nameUnits * 2 + blocks)
        return RecordReadStatus::Truncated;

    const quint8 *nameBytes = data + pos;
    pos += nameUnits * 2;

    std::unique_ptr<FoundEntryForks> forks;
    if (carriesForks) {
        if (!AllZero(data + pos, kForksBytes)) {
            forks.reset(FoundEntryForks::Pack(data + pos));
            if (!forks)
                throw std::bad_alloc();
        }
        pos += kForksBytes;
    }
    std::unique_ptr<FoundEntryExtent> extent;
    if (carriesExtent) {
        if (e.extentKind == kExtentKindBlock || !AllZero(data + pos, kExtentBytes)) {
            extent = std::make_unique<FoundEntryExtent>();
            for (int i = 0; i < 4; ++i)
                extent->values[i] = ReadLittleEndian32(data + pos + 4 * i);
        }
        pos += kExtentBytes;
    }

    out.entry = e;
    out.nameBytes = nameBytes;
    out.nameUnits = nameUnits;
    out.forks = std::move(forks);
    out.extent = std::move(extent);
    offset = pos;
    return RecordReadStatus::Ok;
}

void CopyRecordName(const quint8 *nameBytes, size_t units, char16_t *to)
{
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    if (units)
        std::memcpy(to, nameBytes, units * sizeof(char16_t));
#else
    for (size_t i = 0; i < units; ++i)
        to[i] = char16_t(ReadLittleEndian16(nameBytes + 2 * i));
#endif
}

RecordReadStatus ReadFoundEntryRecord(const quint8 *data, size_t size, size_t &offset,
                                      LoadedFoundEntry &out)
{
    FoundEntryRecordView view;
    const RecordReadStatus status = ViewFoundEntryRecord(data, size, offset, view);
    if (status != RecordReadStatus::Ok)
        return status;
    // Into the caller's string: a reader that reuses one record reuses its buffer.
    out.name.resize(view.nameUnits);
    CopyRecordName(view.nameBytes, view.nameUnits, out.name.data());
    out.entry = view.entry;
    out.forks = std::move(view.forks);
    out.extent = std::move(view.extent);
    return RecordReadStatus::Ok;
}
