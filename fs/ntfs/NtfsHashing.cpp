// Filing NTFS files in the File Type view, and hashing them while the scan
// runs: the file's data walked once (run list, resident value, a file found
// by its content, or a camera video whose media box lies apart) into every
// chosen algorithm.
#include "fs/ntfs/NTFileSys.h"

#include "core/ByteOrder.h"
#include "fs/common/FoundFileHashing.h"
#include "fs/common/SplitVideoFeed.h"
#include "model/FileTypeView.h"
#include "model/FoundEntry.h"

#include <cstring>
#include <string>

// Both are null until they are set from elsewhere, and SplitVideoFirstSector tests them before a
// call.
FatFamilyFirstSectorQuery QueryFatFamilyFirstSector = nullptr;
FatFamilyFirstSectorQuery QueryExtFirstSector = nullptr;

namespace {

constexpr quint8 kDetailRawValid = 0x40; // FoundEntry::detailFlags: rawDetail holds a camera code
constexpr quint64 kClusterLimitSectors = quint64(1) << 56; // beyond any volume

// The record operations leave what they found of the last record on the
// reader; a file hashed in the middle of a record walk must not change it.
class RecordFactsKept
{
public:
    // Takes the three values when it is created; the destructor puts them back on every way out of
    // the block. It has to be a named local object, since a temporary would restore them at once.
    explicit RecordFactsKept(NTFileSys &reader)
        : m_reader(reader), m_list(reader.HasAttributeList), m_data(reader.DataAttributeOffset),
          m_runs(reader.DataRunListOffset)
    {
    }
    ~RecordFactsKept()
    {
        m_reader.HasAttributeList = m_list;
        m_reader.DataAttributeOffset = m_data;
        m_reader.DataRunListOffset = m_runs;
    }

private:
    NTFileSys &m_reader;
    quint8 m_list;
    quint16 m_data;
    quint16 m_runs;
};

// A view need not end in a zero, which c_str() guarantees, so the name is copied first.
bool SelectedName(std::u16string_view name)
{
    const std::u16string text(name);
    return NTFileSys::IsExtensionSelected(text.c_str());
}

} // namespace

// Files the entry under its type and hashes it only if the view accepted it. An entry whose type
// is not selected costs no reading.
void NTFileSys::GroupNoExtensionFiles(FoundEntry *entry)
{
    if (!entry)
        return;
    // The view of an earlier scan has been cleared: its folders are gone.
    if (gApp.TypeTreeRootCreated == 0)
        TypeGroupList.Clear();
    if (!FileEntryByType(TreeFeed(), TypeGroupList, entry, RootKindNtfs, SelectedName, "NTFileSys"))
        return;
    if (HashWhileScanning(*entry))
        HashFoundFile(entry, 2);
}

// Only mode 2 hashes; with any other mode the call does nothing.
void NTFileSys::HashFoundFile(FoundEntry *entry, int mode)
{
    if (!entry || mode != 2)
        return;
    // Set up before any content is fed, because locating the data reads records and changes the
    // reader's facts.
    RecordFactsKept kept(*this);
    HashFoundEntry(*entry, [this, entry](const ContentSink &sink) { return FeedFileToHash(*entry, sink); });
}

// Tries the places a file's data can be in a fixed order: split camera video, contiguous piece,
// run list, resident value. The first two depend on the entry's flags alone; the others need its
// record. A failure is reported in the result with its reason.
ContentFeedResult NTFileSys::FeedFileContent(FoundEntry &entry, const ContentSink &sink, bool stopAtUnreadable)
{
    const bool byContent = (entry.entryFlags & kEntryRemnantOrSignature) != 0;
    if (byContent && (entry.detailFlags & kDetailRawValid) && HashLogRemovable && HashLogSourceKind >= 2
        && HashLogSourceKind <= 4 && entry.rawDetail >= 1 && entry.rawDetail <= 8)
        return HashSplitVideo(entry, sink);

    if (byContent) {
        // Found by its content (or a FAT remnant): one contiguous piece.
        const quint64 cluster = quint32(entry.location);
        // With dataStart set, the entry carries its own geometry: start 2000, cluster 10 and 8
        // sectors a cluster give sector 2080. Otherwise this volume's cluster size and the offset
        // within the cluster count: 10 * 8 + 3 = 83.
        const quint64 start = entry.dataStart ? entry.dataStart + cluster * entry.sectorsPerCluster
                                              : cluster * SectorsPerCluster + entry.sectorOffset;
        return WalkContiguousContent(start, entry.size, sink, stopAtUnreadable);
    }

    // Tells the two cases of an empty run list apart: not 0 means a resident value at that offset,
    // 0 means no data was located.
    quint32 attributeOffset = 0;
    quint32 clusters = 0;
    const QByteArray runs = GetDataRunList(entry, &attributeOffset, &clusters, nullptr);
    if (!runs.isEmpty())
        return WalkRunContent(runs, (entry.entryFlags & kEntryCompressedOrFatChain) != 0, entry.size, sink,
                              stopAtUnreadable);

    ContentFeedResult result;
    if (attributeOffset == 0) {
        // No run list and no resident value: an empty file has nothing to
        // feed; for any other the data is not where its record says.
        return entry.size ? result.Broken("its data could not be located") : result;
    }
    // Resident: the value inside the record, read again and fixed up.
    std::vector<quint8> bytes;
    quint32 slot = 0;
    // The fixup must come before the value is read, because the last two bytes of each 512-byte
    // block hold check values until then.
    if (!ReadEntryRecord(entry, bytes, &slot) || !ApplyRecordFixup(bytes.data() + slot))
        return result.Broken("its record is not a FILE record");
    const quint8 *record = bytes.data() + slot;
    // The 24-byte header has to lie inside the record before the length is read from it.
    if (quint64(attributeOffset) + 24 > MftRecordBytes)
        return result.Broken("its resident value lies outside the record");
    const quint32 length = ReadLittleEndian32(record + attributeOffset + 16);
    // Summed in 64 bits, so a huge length cannot wrap round. In a 1024-byte record, offset 304
    // with length 500 ends at 828 and is fed; length 800 would end at 1128 and is refused.
    if (quint64(attributeOffset) + 24 + length > MftRecordBytes)
        return result.Broken("its resident value lies outside the record");
    result.Feed(sink, record + attributeOffset + 24, length, 0);
    return result;
}

// Reads a file for another file system's reader by giving this one the host's source and volume
// bounds. These settings stay in place after the call, so it must not be made on a reader that is
// busy with its own volume.
ContentFeedResult NTFileSys::FeedRemnantFile(const FileSystemReader &host, quint16 clusterSectors, FoundEntry &entry,
                                             const ContentSink &sink, bool stopAtUnreadable)
{
    // Tested before any setting is changed.
    if (clusterSectors == 0)
        return ContentFeedResult().Broken("the remnant's cluster size is not known");
    const std::u16string path = host.SourcePath.toStdU16String();
    SetReadContext(host.DriveNumber, host.SourceImageRead, path.c_str(), host.SectorUnits);
    PartitionFirstSector = host.SourceStart;
    VolumeSectors = host.SourceSectors;
    SectorsPerCluster = clusterSectors;
    MftRecordBytes = 1024;
    m_recordsAtLocation = true;
    RecordFactsKept kept(*this);
    const ContentFeedResult result = FeedFileContent(entry, sink, stopAtUnreadable);
    // Put back by hand, so a return added above this line would have to do the same.
    m_recordsAtLocation = false;
    return result;
}

// Gives the absolute sector of the first cluster from the file's own record. Resident data has no
// cluster and gives false.
bool NTFileSys::FirstRunSector(const FoundEntry &entry, qint64 *sector)
{
    std::vector<quint8> bytes;
    quint32 slot = 0;
    FileRecordInfo info{};
    if (!ReadEntryRecord(entry, bytes, &slot) || !ParseFileRecord(bytes.data() + slot, &info) || info.resident
        || info.stream != 0x20)
        return false;
    const quint32 lcn = GetFirstRunLcn(bytes.data() + slot, info.dataOffset);
    // Cluster 0 holds the boot sector and cannot start a file's data, so 0 can stand for no run
    // found.
    if (lcn == 0)
        return false;
    *sector = qint64(ClusterToSector(lcn)) + PartitionFirstSector;
    return true;
}

// Returns the first node with this id, or null. The node still belongs to the list.
const NtfsEmptyDeletedFile *NTFileSys::KeptRunsOf(quint32 id) const
{
    // Longest kept list walked for one entry; a longer chain is damaged.
    constexpr int kMaxKeptNodes = 1 << 20;
    int guard = 0;
    for (const NtfsEmptyDeletedFile *n = EmptyDeletedHead; n && guard < kMaxKeptNodes; n = n->next, ++guard)
        if (n->id == id)
            return n;
    return nullptr;
}

// Gives the byte on the source where the file's content starts, or -1 when it is empty, resident,
// starts with a hole or lies beyond the volume. Nothing of the content is read.
qint64 NTFileSys::FirstDataByte(const FoundEntry &entry)
{
    if (entry.size == 0 || SectorsPerCluster == 0)
        return -1;
    const bool byContent = (entry.entryFlags & kEntryRemnantOrSignature) != 0;
    if (byContent) {
        // The place its walk reads from (FeedFileContent).
        const quint64 cluster = quint32(entry.location);
        const quint64 start = entry.dataStart ? entry.dataStart + cluster * entry.sectorsPerCluster
                                              : cluster * SectorsPerCluster + entry.sectorOffset;
        // Tested as an unsigned sector before the conversion to a signed position. A VolumeSectors
        // of 0 leaves only the general limit.
        if (start >= kClusterLimitSectors || (VolumeSectors > 0 && start >= quint64(VolumeSectors)))
            return -1;
        return SourceSectorByte(PartitionFirstSector + qint64(start));
    }
    QByteArray runs;
    bool compressed = (entry.entryFlags & kEntryCompressedOrFatChain) != 0;
    // Here the runs come from the reader's kept list instead of the file record. Only the first
    // run record is copied, as nothing beyond it is needed.
    if (entry.journalSize == 1) {
        const NtfsEmptyDeletedFile *node = KeptRunsOf(entry.id);
        const qint64 recordBytes = compressed ? kCompressedRunRecordBytes : kRunRecordBytes;
        if (node && node->runRecords && node->runRecordCount > 0)
            runs = QByteArray(reinterpret_cast<const char *>(node->runRecords), int(recordBytes));
    } else {
        RecordFactsKept kept(*this);
        quint32 attributeOffset = 0;
        quint32 clusters = 0;
        runs = GetDataRunList(const_cast<FoundEntry &>(entry), &attributeOffset, &clusters, nullptr);
    }
    // The first run only: a hole there gives no place.
    quint32 offsetField = 0;
    // Stays 0 when there is no run record at all, so a missing list and a hole both end in -1
    // below.
    quint8 offsetSize = 0;
    quint8 tag = 0;
    if (compressed && runs.size() >= int(kCompressedRunRecordBytes)) {
        CompressedRunRecord r;
        // Copied out, since the bytes of the array need not be aligned for the structure.
        std::memcpy(&r, runs.constData(), sizeof r);
        offsetField = r.offsetField, offsetSize = r.offsetSize, tag = r.tag;
    } else if (!compressed && runs.size() >= int(kRunRecordBytes)) {
        RunRecord r;
        std::memcpy(&r, runs.constData(), sizeof r);
        offsetField = r.offsetField, offsetSize = r.offsetSize, tag = r.tag;
    }
    if (offsetSize == 0)
        return -1;
    // The first run counts from 0, so its offset is the cluster itself.
    const qint64 cluster = ApplyRunPosition(0, tag, offsetField, offsetSize);
    if (cluster <= 0 || quint64(cluster) * SectorsPerCluster >= kClusterLimitSectors
        || (VolumeSectors > 0 && quint64(cluster) * SectorsPerCluster >= quint64(VolumeSectors)))
        return -1;
    return SourceSectorByte(PartitionFirstSector + qint64(ClusterToSector(quint64(cluster))));
}

// Finds the absolute first sector in one of three ways: from the entry's own geometry for a FAT
// file, from the file record's first run for a deleted one, and from cluster and sector offset for
// the rest.
bool NTFileSys::SplitVideoFirstSector(const FoundEntry &entry, qint64 *sector)
{
    if (entry.fsKind == FsFat) {
        *sector = qint64(entry.sectorsPerCluster) * qint64(entry.location) + PartitionFirstSector
                  + qint64(entry.dataStart);
        return true;
    }
    if (entry.entryFlags & kEntryDeleted)
        return FirstRunSector(entry, sector);
    *sector = PartitionFirstSector + entry.sectorOffset + qint64(SectorsPerCluster) * quint32(entry.location);
    return true;
}

ContentFeedResult NTFileSys::HashSplitVideo(FoundEntry &entry, const ContentSink &sink)
{
    SourceFirstSector start;
    bool found = false;
    if (HashLogSourceKind == 4) {
        start.reader = this;
        found = SplitVideoFirstSector(entry, &start.sector);
    } else {
        // The leading :: is needed, because the member function of the same name hides the free
        // one here.
        found = ::SplitVideoFirstSector(entry, HashLogSourceKind, &start);
    }
    // Both are tested, as the lookup can set a reader and still not find the sector.
    if (!found || !start.reader)
        return ContentFeedResult().Broken("the movie's first sector is not known");
    return FeedSplitCameraVideo(*start.reader, start.sector, entry.rawDetail, entry.size, sink);
}

// Sends the question to the reader of the given source kind: 4 to the NTFS reader, 2 and 3 to the
// FAT query, 6 to the Ext query. Any other kind, or a query that is not set, gives false.
bool SplitVideoFirstSector(const FoundEntry &entry, quint8 sourceKind, SourceFirstSector *out)
{
    if (!out)
        return false;
    if (sourceKind == 4) {
        NTFileSys *reader = gApp.NtfsReader;
        out->reader = reader;
        return reader && reader->SplitVideoFirstSector(entry, &out->sector);
    }
    if ((sourceKind == 2 || sourceKind == 3) && QueryFatFamilyFirstSector)
        return QueryFatFamilyFirstSector(entry, sourceKind, out);
    if (sourceKind == 6 && QueryExtFirstSector)
        return QueryExtFirstSector(entry, sourceKind, out);
    return false;
}
