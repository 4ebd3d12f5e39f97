#include "fs/ntfs/NtfsRemnants.h"

#include "core/ByteOrder.h"
#include "fs/ntfs/NTFileSys.h"
#include "model/FoundEntry.h"

namespace {

constexpr int kNameUnits = 260;
constexpr quint32 kRecordBytes = 1024;

// The record's own name, or its id when it has none or one too long;
// empty for "." (no entry), also empty when it has none and `idWhenNone`
// is clear.
QString RemnantName(char16_t *longName, char16_t *shortName, quint32 id, bool idWhenNone)
{
    const char16_t *name = longName ? longName : shortName;
    QString text;
    if (!name) {
        text = idWhenNone ? QString::number(id) : QString();
    } else {
        int n = 0;
        while (name[n] && n < kNameUnits)
            ++n;
        if (n == 1 && name[0] == u'.')
            text.clear();
        else if (n == 0 || n >= kNameUnits)
            text = QString::number(id);
        else
            text = QString::fromUtf16(name, n);
    }
    delete[] longName;
    delete[] shortName;
    return text;
}

} // namespace

NtfsRecordLocation NtfsRemnantLocation(NTFileSys &ntfs, quint8 *record, quint64 sector, quint32 slot, quint32 id)
{
    NtfsRecordLocation loc{};
    loc.sector = sector;
    loc.slotOffset = quint16(slot * kRecordBytes);
    loc.id = id;
    loc.recordNumber = ReadLittleEndian32(record + 44);
    // Through a local: the packed location's member may lie misaligned.
    quint32 parent = 0;
    ntfs.GetParentRecordNumber(record, &parent);
    loc.parentRecord = parent;
    const bool folder = IsNtfsRemnantFolder(record);
    loc.isFile = folder ? 0 : 1;
    loc.noParent = folder || loc.parentRecord == 0 ? 1 : 0;
    return loc;
}

bool IsNtfsRemnantFolder(const quint8 *record)
{
    const quint16 flags = ReadLittleEndian16(record + 22);
    return flags == 2 || flags == 3;
}

quint8 NtfsRemnantFlags(quint8 attributeKind, const quint8 *record)
{
    quint8 flags = attributeKind == 1 ? kEntryCompressedOrFatChain : attributeKind == 2 ? kEntryEncrypted : 0;
    if (!(ReadLittleEndian16(record + 22) & 1))
        flags |= kEntryDeleted;
    return flags;
}

NtfsRemnantRead ReadNtfsRemnantFile(NTFileSys &ntfs, quint8 *record, const NtfsRecordLocation &location, quint32 slot,
                         quint64 volumeBytes, FoundEntry &t, QString &name, FileRecordInfo &info)
{
    info = FileRecordInfo{};
    if (!ntfs.ParseFileRecord(record, &info))
        return NtfsRemnantRead::Refused;
    quint64 size = 0;
    if (info.resident) {
        // The value length of the resident attribute.
        if (info.stream == 0x20 && quint32(info.dataOffset) + 0x14 <= kRecordBytes)
            size = ReadLittleEndian32(record + info.dataOffset + 0x10);
    } else {
        ntfs.GetDataAttribute(record, &size, false);
        if (size == 0 && ntfs.HasAttributeList)
            ntfs.GetFileSizeWithAttrList(record, &size);
        else if (size == 0 && info.dataOffset)
            ntfs.GetRunListByteSize(record, &size, info.dataOffset);
    }
    if (size > volumeBytes || qint64(size) < 0)
        return NtfsRemnantRead::Dropped;
    name = RemnantName(ntfs.GetLongFileName(record), ntfs.GetShortFileName(record), location.id, false);
    if (name.isEmpty())
        return NtfsRemnantRead::Dropped;
    t = FoundEntry{};
    t.entryFlags = NtfsRemnantFlags(info.attributeKind, record);
    t.attributes = kAttrFile;
    t.id = location.id;
    t.recordSlot = quint8(slot);
    t.parentId = location.parentRecord;
    t.location = location.sector;
    t.fsKind = FsNtfs;
    t.size = size;
    // Through locals: the packed entry's times may lie misaligned.
    quint8 system = 0;
    quint32 createdHigh = 0, createdLow = 0, modifiedHigh = 0, modifiedLow = 0;
    ntfs.GetStandardInfo(record, &createdHigh, &createdLow, &modifiedHigh, &modifiedLow, &system);
    t.createdTimeHigh = createdHigh;
    t.createdTimeLow = createdLow;
    t.modifiedTimeHigh = modifiedHigh;
    t.modifiedTimeLow = modifiedLow;
    if (system)
        t.attributes |= kAttrSystem;
    return NtfsRemnantRead::Taken;
}

NtfsRemnantRead ReadNtfsRemnantEntry(NTFileSys &ntfs, quint8 *record, const NtfsRecordLocation &location,
                                     quint32 slot, quint64 volumeBytes, FoundEntry &t, QString &name,
                                     FileRecordInfo &info)
{
    const NtfsRemnantRead read = ReadNtfsRemnantFile(ntfs, record, location, slot, volumeBytes, t, name, info);
    if (read == NtfsRemnantRead::Taken) {
        t.dataStart = kDataStartFileTime;
        if (t.attributes & kAttrSystem)
            t.detailFlags |= 0x80;
    }
    return read;
}

bool ReadNtfsRemnantFolder(NTFileSys &ntfs, quint8 *record, quint32 id, NtfsRemnantFolder &out)
{
    FileRecordInfo info{};
    if (ntfs.ParseFileRecordLoose(record, &info))
        out.name = RemnantName(ntfs.GetLongFileName(record), ntfs.GetShortFileName(record), id, true);
    else
        out.name = QString::number(id);
    if (out.name.isEmpty())
        return false;
    out.flags = NtfsRemnantFlags(info.attributeKind, record);
    ntfs.GetStandardInfo(record, &out.createdHigh, &out.createdLow, &out.modifiedHigh, &out.modifiedLow,
                         &out.system);
    return true;
}

bool VoteNtfsRemnantCluster(NTFileSys &ntfs, quint8 *record, const FileRecordInfo &info, quint32 sectorBytes,
                            quint32 *votes, quint16 *latest)
{
    if (info.resident || !info.dataOffset)
        return false;
    quint64 allocated = 0;
    ntfs.GetDataAttribute(record, &allocated, true);
    FileRecordInfo copy = info;
    quint32 first = 0;
    const quint64 clusters = ntfs.GetRunListLength(record, &copy, &first);
    const quint64 unit = clusters * sectorBytes;
    if (allocated == 0 || unit == 0)
        return false;
    for (int k = 0; k < kNtfsRemnantVoteSizes; ++k) {
        if (allocated == unit << k) {
            ++votes[k];
            *latest = quint16(1u << k);
            return true;
        }
    }
    return false;
}

quint16 ElectNtfsRemnantCluster(const quint32 *votes)
{
    int best = -1;
    for (int k = 0; k < kNtfsRemnantVoteSizes; ++k)
        if (votes[k] && (best < 0 || votes[k] > votes[best]))
            best = k;
    return quint16(best < 0 ? 1 : 1 << best);
}
