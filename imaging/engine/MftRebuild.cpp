// NTFS volumes whose boot sector and its backup are gone, rebuilt from the
// first record of their master file table: the $MFT record's $DATA runs
// give the table's cluster count and first cluster, its allocated size the
// cluster size, and both together the volume's first sector. The volume is
// taken to reach to the end of the source.
//
// The record is outside input: every attribute offset and length, every
// run header and every run's bytes are checked against the record's end
// before they are read.
#include "imaging/engine/ThreadForSearchVolume.h"

#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "disk/DriveList.h"
#include "disk/DriveRecords.h"
#include "disk/SectorEngines.h"
#include "fs/ntfs/NTFileSys.h"
#include "platform/RawDevice.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Records are taken to be 1024 bytes throughout, whatever the sector size.
constexpr int kRecordBytes = 1024;
// Limits how many attributes are walked in a record, in addition to the length checks.
constexpr int kDataAttributeLimit = 30;
constexpr quint32 kTypeStandardInformation = 0x10;
constexpr quint32 kTypeAttributeList = 0x20;
constexpr quint32 kTypeData = 0x80;
constexpr quint32 kTypeIndexRoot = 0x90;
constexpr quint32 kTypeIndexAllocation = 0xA0;
constexpr quint32 kTypeEnd = 0xFFFFFFFF;
// The lowest sector a volume can start at behind a partition table.
constexpr qint64 kLowestStart = 63;
// Bounds for damaged lists: runs kept, bytes of an attribute list read.
constexpr size_t kMaxRuns = 65536;
// An attribute list that claims more than 1 MiB is refused, not cut short.
constexpr quint64 kMaxListBytes = 1 << 20;

// Byte 4 is the offset of the update-sequence array, 0x2A or 0x30 depending on the record header's
// form. ApplyFixup relies on this test, since it uses the byte as an index.
bool IsRecordStart(const quint8 *p) { return std::memcmp(p, "FILE", 4) == 0 && (p[4] == 0x2A || p[4] == 0x30); }

// Puts the saved sector ends back from the update-sequence array: entry n
// goes to the last two bytes of the record's 512-byte part n.
void ApplyFixup(quint8 *record, int bytes)
{
    // With the array at 0x30, bytes 0x32 and 0x33 go to 510 and 511, and 0x34 and 0x35 to 1022 and
    // 1023. The first two bytes of the array are the sequence number and are stepped over.
    const int usa = record[4];
    for (int part = 0; part < 2 && (part + 1) * 512 <= bytes; ++part) {
        const int from = usa + 2 + 2 * part;
        record[(part + 1) * 512 - 2] = record[from];
        record[(part + 1) * 512 - 1] = record[from + 1];
    }
}

// A little-endian value of `size` bytes (1 to 8), sign-extended when asked.
qint64 ReadRunValue(const quint8 *p, int size, bool sign)
{
    // Built from the highest byte down: 34 12 gives 0x1234.
    quint64 v = 0;
    for (int i = size - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    // A single byte F0 becomes -16 when signed. Eight-byte values are left out because they need
    // no extension and a shift by 64 bits is undefined.
    if (sign && size < 8 && (p[size - 1] & 0x80))
        v |= ~quint64(0) << (size * 8);
    return qint64(v);
}

} // namespace

// Walks the record's attributes up to the first $DATA and notes where it lies and what was met on
// the way. The record must already have its sector ends restored, or a run list crossing byte 510
// would be read wrong.
bool ThreadForSearchVolume::FindMftDataAttribute(const quint8 *record, int recordBytes, MftAttributeNotes *notes) const
{
    *notes = MftAttributeNotes{};
    int at = ReadLittleEndian16(record + 0x14);
    for (int n = 0; n < kDataAttributeLimit && at >= 0x18 && at + 16 <= recordBytes; ++n) {
        const quint32 type = ReadLittleEndian32(record + at);
        // Attributes are stored in ascending type order, so an index attribute means that no $DATA
        // will follow.
        if (type == kTypeEnd || type == kTypeIndexRoot || type == kTypeIndexAllocation)
            break;
        const quint32 length = ReadLittleEndian32(record + at + 4);
        // The minimum of 16 also guarantees that the walk moves forward.
        if (length < 16 || length > quint32(recordBytes - at))
            break;
        if (type == kTypeAttributeList)
            notes->attributeList = true;
        // The value starts at byte 24 and its file attribute flags at 24 + 32 = 56, so the upper
        // byte of flag 0x0800 is byte 57.
        if (type == kTypeStandardInformation && length > 57 && record[at + 57] == 0x08)
            notes->packed = true; // the compressed file attribute
        if (type == kTypeData) {
            const quint8 *a = record + at;
            notes->dataAt = at;
            notes->dataEnd = at + int(length);
            // A value offset of 24 is the mark of the resident form. In a non-resident attribute
            // these bytes belong to the high half of the first cluster number and are normally
            // zero, so either sign is enough.
            notes->resident = a[8] == 0 || (a[20] == 24 && a[21] == 0 && a[22] == 0);
            if (!notes->resident) {
                // The run list offset at 0x20 and the allocated size at 0x28, which
                // TestMasterFileTable reads, both need the first 0x30 bytes.
                if (length < 0x30)
                    return false;
                // A compression unit or the encrypted flag marks data whose runs cannot be used
                // here; DecodeMftRuns gives 0 for it.
                if (ReadLittleEndian16(a + 0x22) != 0 || ReadLittleEndian16(a + 0x0C) == 0x4000)
                    notes->packed = true;
                // The offset is taken unchecked; the run decoders compare it with dataAt and
                // dataEnd before using it.
                notes->runListAt = at + a[0x20];
            }
            return true;
        }
        at += int(length);
    }
    return false;
}

// Adds up the cluster counts of all runs and hands back the first run's cluster; 0 means the list
// is unusable. The bytes 32 00 40 00 00 0C 00 are one run: two length bytes give 0x4000 = 16384
// clusters, three offset bytes give cluster 0xC0000 = 786432, and the zero ends the list.
quint64 ThreadForSearchVolume::DecodeMftRuns(const quint8 *record, const MftAttributeNotes &notes,
                                             qint64 *firstLcn) const
{
    if (notes.packed || notes.resident || notes.runListAt < notes.dataAt || notes.runListAt >= notes.dataEnd)
        return 0;
    int at = notes.runListAt;
    quint64 clusters = 0;
    bool first = true;
    while (at < notes.dataEnd && record[at] != 0) {
        const int lengthSize = record[at] & 0x0F;
        const int offsetSize = record[at] >> 4;
        // A run without offset bytes is a sparse one, and it fails the whole list.
        if (lengthSize < 1 || lengthSize > 4 || offsetSize < 1 || offsetSize > 4)
            return 0;
        if (at + 1 + lengthSize + offsetSize > notes.dataEnd)
            return 0;
        clusters += quint64(ReadRunValue(record + at + 1, lengthSize, false));
        // Only the first offset counts from cluster 0; later ones are relative to the run before,
        // and this method does not need them.
        if (first) {
            *firstLcn = ReadRunValue(record + at + 1 + lengthSize, offsetSize, true);
            if (*firstLcn < 0)
                return 0;
            first = false;
        }
        at += 1 + lengthSize + offsetSize;
    }
    if (at >= notes.dataEnd)
        return 0; // no end mark inside the attribute
    return clusters;
}

// Turns one record's runs into pairs of first sector and sector count at the end of m_runBuffer,
// which MftRecordSector reads. On failure *clusters is unchanged, but pairs already added stay, so
// callers must discard or restore the buffer.
bool ThreadForSearchVolume::AppendRunEntries(const quint8 *record, const MftAttributeNotes &notes, qint64 start,
                                             quint32 factor, quint64 *clusters)
{
    if (notes.resident || notes.runListAt < notes.dataAt || notes.runListAt >= notes.dataEnd)
        return false;
    int at = notes.runListAt;
    qint64 lcn = 0;
    quint64 sum = 0;
    while (at < notes.dataEnd && record[at] != 0) {
        const int lengthSize = record[at] & 0x0F;
        const int offsetSize = record[at] >> 4;
        if (lengthSize < 1 || lengthSize > 4 || offsetSize < 1 || offsetSize > 4
            || at + 1 + lengthSize + offsetSize > notes.dataEnd)
            return false;
        const quint64 length = quint64(ReadRunValue(record + at + 1, lengthSize, false));
        // Each offset is relative to the previous run: 1000 and then -200 give clusters 1000 and
        // 800. With start 2048 and factor 8 these are sectors 10048 and 8448.
        lcn += ReadRunValue(record + at + 1 + lengthSize, offsetSize, true);
        if (lcn < 0 || m_runBuffer.size() >= kMaxRuns * 2)
            return false;
        // 4-byte fields and factors up to 128 keep both far inside 64 bits.
        m_runBuffer.push_back(quint64(start + lcn * qint64(factor)));
        m_runBuffer.push_back(length * factor);
        sum += length;
        at += 1 + lengthSize + offsetSize;
    }
    if (at >= notes.dataEnd)
        return false;
    *clusters += sum;
    return true;
}

// Maps a sector counted from the table's beginning to a source sector. With the runs (10048, 64)
// and (8448, 32), sector 70 lies 6 into the second run and gives 8454; behind the last run the
// result is -1.
qint64 ThreadForSearchVolume::MftRecordSector(quint64 tableSector) const
{
    for (size_t i = 0; i + 1 < m_runBuffer.size(); i += 2) {
        if (tableSector < m_runBuffer[i + 1])
            return qint64(m_runBuffer[i] + tableSector);
        tableSector -= m_runBuffer[i + 1];
    }
    return -1;
}

bool ThreadForSearchVolume::MftRecordSectorAndOffset(quint64 number, quint8 *record)
{
    const quint32 sectorBytes = 512 * m_sectorUnits;
    std::vector<quint8> sector(sectorBytes);
    // With four records in a 4096-byte sector, record 10 is in table sector 2 at byte 2 * 1024 =
    // 2048.
    if (m_mftRecordsPerSector > 1) {
        const qint64 at = MftRecordSector(number / m_mftRecordsPerSector);
        if (at < 0 || !ReadSectors(at, 1, sector.data()))
            return false;
        std::memcpy(record, sector.data() + (number % m_mftRecordsPerSector) * kRecordBytes, kRecordBytes);
        return true;
    }
    // One record in one sector or over several; each part may lie in
    // another run.
    const quint32 parts = qMax<quint32>(1, kRecordBytes / sectorBytes);
    // With 512-byte sectors record 10 is put together from table sectors 20 and 21. With larger
    // sectors and one record in each, only the first 1024 bytes are copied.
    const quint32 partBytes = qMin<quint32>(sectorBytes, kRecordBytes);
    for (quint32 p = 0; p < parts; ++p) {
        const qint64 at = MftRecordSector(number * parts + p);
        if (at < 0 || !ReadSectors(at, 1, sector.data()))
            return false;
        std::memcpy(record + p * partBytes, sector.data(), partBytes);
    }
    return true;
}

// Reads sectors of an attribute list, through the BitLocker engine when that mode is on and a
// handle exists. A failure is counted and reported, but CollectListedRecords carries on with what
// is in the buffer.
bool ThreadForSearchVolume::ReadListSectors(qint64 sector, quint32 count, quint8 *buffer)
{
    const quint32 bytes = count * 512 * m_sectorUnits;
    bool ok;
    if (gApp.BitLockerMode && m_handle) {
        std::vector<quint8> scratch(bytes, 0);
        ok = Engines().BitLockerReadSectors(m_sectorUnits, scratch.data(), buffer, bytes,
                                            sector * 512 * qint64(m_sectorUnits), 1, *m_handle)
             != 0;
        if (!ok)
            std::memset(buffer, 0, bytes);
    } else {
        ok = ReadSectors(sector, count, buffer);
    }
    if (!ok)
        ++gApp.BadSectorCounter;
    return ok;
}

// Returns the record numbers that the record's attribute list names for $DATA, or nothing if there
// is no usable list. The trial start and factor matter only when the list is non-resident and its
// clusters have to be located.
std::vector<quint64> ThreadForSearchVolume::CollectListedRecords(const quint8 *record, qint64 start,
                                                                 quint32 factor)
{
    // The $ATTRIBUTE_LIST attribute of the record.
    int at = ReadLittleEndian16(record + 0x14);
    int list = -1;
    quint32 listLength = 0;
    for (int n = 0; n < kDataAttributeLimit && at >= 0x18 && at + 16 <= kRecordBytes; ++n) {
        const quint32 type = ReadLittleEndian32(record + at);
        const quint32 length = ReadLittleEndian32(record + at + 4);
        if (type == kTypeEnd || length < 16 || length > quint32(kRecordBytes - at))
            break;
        if (type == kTypeAttributeList) {
            list = at;
            listLength = length;
            break;
        }
        at += int(length);
    }
    if (list < 0)
        return {};
    std::vector<quint8> value;
    const quint8 *a = record + list;
    if (a[8] == 0) {
        const quint32 size = ReadLittleEndian32(a + 0x10);
        const quint16 offset = ReadLittleEndian16(a + 0x14);
        // Testing the offset first keeps the subtraction from wrapping, so a huge size cannot slip
        // through.
        if (offset > listLength || size > listLength - offset)
            return {};
        value.assign(a + offset, a + offset + size);
    } else {
        // The non-resident header is 0x40 bytes long and holds the real size at 0x30.
        if (listLength < 0x40)
            return {};
        const quint64 real = ReadLittleEndian64(a + 0x30);
        if (real > kMaxListBytes)
            return {};
        MftAttributeNotes notes;
        notes.dataAt = list;
        notes.dataEnd = list + int(listLength);
        notes.runListAt = list + a[0x20];
        // The list's own runs, read cluster by cluster from the volume.
        const std::vector<quint64> tableRuns = m_runBuffer;
        // AppendRunEntries writes only to m_runBuffer, so the table's own runs are set aside and
        // put back even when decoding fails. Without that, MftRecordSector would look for table
        // records in the list's clusters.
        m_runBuffer.clear();
        quint64 clusters = 0;
        const bool decoded = AppendRunEntries(record, notes, start, factor, &clusters);
        std::vector<quint64> listRuns = m_runBuffer;
        m_runBuffer = tableRuns;
        if (!decoded)
            return {};
        const quint32 sectorBytes = 512 * m_sectorUnits;
        for (size_t i = 0; i + 1 < listRuns.size() && value.size() < real && !StopAsked(); i += 2) {
            for (quint64 s = 0; s < listRuns[i + 1] && value.size() < real; ++s) {
                std::vector<quint8> sector(sectorBytes);
                ReadListSectors(qint64(listRuns[i] + s), 1, sector.data());
                value.insert(value.end(), sector.begin(), sector.end());
            }
        }
        // Reading goes by whole sectors, so the tail behind the real size is cut off. If the runs
        // end early, the value stays shorter than that size.
        value.resize(size_t(qMin<quint64>(real, value.size())));
    }
    return ParseAttributeListData(value);
}

std::vector<quint64> ThreadForSearchVolume::ParseAttributeListData(const std::vector<quint8> &list) const
{
    // The records of the consecutive $DATA entries (and the index entries
    // next to them), in list order, each once.
    std::vector<quint64> records;
    bool inData = false;
    // An entry's fixed part is 0x1A bytes, and the same minimum for its length keeps the loop
    // moving. A zeroed entry therefore ends the walk.
    for (size_t at = 0; at + 0x1A <= list.size();) {
        const quint32 type = ReadLittleEndian32(list.data() + at);
        const quint16 length = ReadLittleEndian16(list.data() + at + 4);
        if (length < 0x1A || type == kTypeEnd)
            break;
        // The low 48 bits are the record number; the upper 16 are its sequence number.
        const quint64 number = ReadLittleEndian64(list.data() + at + 0x10) & 0xFFFFFFFFFFFFull;
        const bool data = type == kTypeData;
        const bool index = type == kTypeIndexRoot || type == kTypeIndexAllocation;
        if (data)
            inData = true;
        if (data || (inData && index)) {
            // Index entries only keep the sequence open; the records of $DATA entries alone are
            // added.
            if (data && std::find(records.begin(), records.end(), number) == records.end())
                records.push_back(number);
        } else if (inData) {
            break;
        }
        at += length;
        if (records.size() >= kMaxRuns)
            break;
    }
    return records;
}

// Finds the cluster size of a table whose runs are spread over several records. Each trial factor
// gives a volume start, with which the listed records are located and their runs added; the factor
// is right when the total clusters match the allocated size. On success m_rebuiltStart,
// m_clusterFactor, m_mftClusters and m_runBuffer describe the table.
bool ThreadForSearchVolume::ResolveListedMft(const quint8 *record, int recordBytes, const MftAttributeNotes &notes,
                                             qint64 sector, quint64 allocated)
{
    Q_UNUSED(recordBytes)
    for (quint32 factor = 128; factor >= 1; factor /= 2) {
        if (StopAsked())
            return false;
        // Pairs from the previous factor point to other sectors and must not mix with this
        // trial's.
        m_runBuffer.clear();
        quint64 lcnProbe = 0;
        {
            // The first run's cluster decides whether the factor fits.
            qint64 first = 0;
            if (DecodeMftRuns(record, notes, &first) == 0)
                return false;
            lcnProbe = quint64(first);
        }
        // Such a factor would put the volume's start before sector 0. For a record at sector
        // 6293504 and cluster 786432, factor 16 is passed over, while 8 gives start 6293504 -
        // 6291456 = 2048.
        if (lcnProbe * factor > quint64(sector))
            continue;
        m_rebuiltStart = sector - qint64(lcnProbe * factor);
        quint64 clusters = 0;
        if (!AppendRunEntries(record, notes, m_rebuiltStart, factor, &clusters))
            return false;
        const std::vector<quint64> listed = CollectListedRecords(record, m_rebuiltStart, factor);
        quint8 other[kRecordBytes];
        // Entry 0 is taken to be the record in hand, whose runs were just added. The others are
        // read through the runs known so far, so they must be followed in list order.
        for (size_t i = 1; i < listed.size() && !StopAsked(); ++i) {
            if (!MftRecordSectorAndOffset(listed[i], other) || !IsRecordStart(other))
                break;
            ApplyFixup(other, kRecordBytes);
            MftAttributeNotes more;
            if (!FindMftDataAttribute(other, kRecordBytes, &more) || more.resident || more.packed
                || !AppendRunEntries(other, more, m_rebuiltStart, factor, &clusters))
                break;
        }
        m_mftClusters = qint32(qMin<quint64>(clusters, 0x7FFFFFFF));
        // Factor 8, one unit per sector and 16384 clusters must come to 67108864 bytes. If a
        // listed record could not be followed, the sum is short and the next factor is tried.
        if (allocated == quint64(factor) * m_sectorUnits * clusters * 512) {
            m_clusterFactor = quint16(factor);
            return true;
        }
    }
    m_runBuffer.clear();
    return false;
}

// Tests whether the data at a sector is the $MFT's own record and, if so, works back to the
// volume's start and records an NTFS volume. A plain run list is solved here; one split by an
// attribute list goes to ResolveListedMft.
bool ThreadForSearchVolume::TestMasterFileTable(const quint8 *data, qint64 available, qint64 sector)
{
    m_clusterFactor = 0;
    const qint64 sectorBytes = 512 * qint64(m_sectorUnits);
    if (available < kRecordBytes || !IsRecordStart(data))
        return false;
    quint8 record[kRecordBytes];
    // The sector ends are restored in a copy, since the scan's buffer is const.
    std::memcpy(record, data, kRecordBytes);
    ApplyFixup(record, kRecordBytes);
    std::unique_ptr<char16_t[]> name(m_recordNamer->GetShortFileName(record));
    static const char16_t kMftName[] = u"$MFT";
    // The length is tested first, so the 8 bytes compared are exactly the four UTF-16 units of the
    // name.
    if (!name || NTFileSys::GetNameLength(name.get()) != 4 || std::memcmp(name.get(), kMftName, 8) != 0)
        return false;
    m_mftRecordsPerSector = 1;
    // A second record 1024 bytes further on shows that records are packed, two or four to a
    // sector. Otherwise each is taken to begin in a sector of its own.
    if ((sectorBytes == 2048 || sectorBytes == 4096) && available >= 2 * kRecordBytes
        && IsRecordStart(data + kRecordBytes))
        m_mftRecordsPerSector = quint8(sectorBytes / kRecordBytes);

    MftAttributeNotes notes;
    if (!FindMftDataAttribute(record, kRecordBytes, &notes) || notes.resident)
        return false;
    const quint64 allocated = ReadLittleEndian64(record + notes.dataAt + 0x28);
    if (allocated == 0)
        return false;
    qint64 start = -1;
    // With an attribute list present, this record may hold only part of the runs, and its cluster
    // count alone would not match the allocated size.
    if (notes.attributeList) {
        if (!ResolveListedMft(record, kRecordBytes, notes, sector, allocated))
            return false;
        start = m_rebuiltStart;
    } else {
        qint64 lcn = 0;
        const quint64 clusters = DecodeMftRuns(record, notes, &lcn);
        if (clusters == 0 || clusters > 0xFFFFFFFFu)
            return false;
        m_mftClusters = qint32(clusters);
        const quint64 bytesPerUnit = quint64(sectorBytes) * clusters;
        // The allocated size divided by the cluster count gives the cluster size. For 67108864
        // bytes, 16384 clusters and 512-byte sectors, one sector per cluster accounts for 8388608
        // bytes, so k = 8 matches. Only powers of two up to 512 are accepted.
        for (quint32 k = 1; k <= 512; k *= 2) {
            if (allocated == bytesPerUnit * k) {
                m_clusterFactor = quint16(k);
                break;
            }
        }
        if (m_clusterFactor == 0)
            return false;
        // lcn < 2^31 (4-byte offsets): the product stays far inside 64 bits.
        const qint64 tableOffset = qint64(m_clusterFactor) * lcn;
        // Turns down a start below sector 63, including a negative one.
        if (sector < tableOffset + kLowestStart)
            return false;
        start = sector - tableOffset;
    }
    // The factor is kept in a local for the record below, because the member is reset to 0 on
    // every way out from here.
    const quint16 factor = m_clusterFactor;
    m_clusterFactor = 0;
    if (start <= 0 || start >= m_sourceSectors || IsVolumeAlreadyListed(7, start))
        return false;
    // The volume's size is everything from its start to the end of the source, so that is what the
    // threshold is compared with.
    if (m_hideSmallDisk && m_sourceSectors - start <= m_smallDiskThreshold)
        return false;
    return RecordFoundVolume(
        FoundKind(true),
        [&](Drive &drive) {
            VolumeRecord &v = *drive.Volume();
            v.FsCode = 7;
            v.FileSysKind = FileSysNtfs;
            v.SetFsName(QStringLiteral("NTFS"));
            v.NtfsClusterSectors = factor;
            // Counted from the volume's start, not the source's: a record at 6293504 in a volume
            // at 2048 gives 6291456.
            v.MftSector = sector - start;
            v.MftMirrSector = 0;
            v.StartSector = start;
            v.SectorCount = m_sourceSectors - start;
            v.EndSector = m_sourceSectors;
            FormatSizeString(m_sectorUnits, v.SectorCount, v.SizeText);
        },
        tr("Adv Vol "));
}
