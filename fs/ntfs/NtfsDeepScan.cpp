// The deep scan of the NTFS reader: the volume's geometry (from the volume
// record, a boot sector or a vote of the MFT records themselves), the pass
// over the $MFT runs or over the records a quick scan kept, the cluster
// search, and the final phase on whatever was found.
#include "fs/ntfs/NTFileSys.h"

#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "fs/common/SectorTests.h"
#include "disk/DriveRecords.h"
#include "model/FoundModel.h"

#include <cstring>
#include <new>

namespace {

// Unit of reading for the vote in SearchCriticalInfo: 16384 sectors of 512 bytes, or 2048 sectors
// of 4096.
constexpr quint32 kChunkBytes = 8u * 1024u * 1024u;
constexpr quint32 kRootRecord = 5;
// Margin of the critical-information search at both ends of the volume.
constexpr quint32 kCriticalSearchMargin = 32;
// Live records that decide the vote at once.
constexpr quint32 kDecidingRecords = 128;

// Accepts 1, 2, 4 and so on up to 512, the same ten sizes SearchCriticalInfo can vote for. For 8
// the test is 8 & 7 = 0, for 6 it is 6 & 5 = 4. Zero has to be refused by itself, because 0 & (0 -
// 1) is 0 as well and would pass as a power of two.
bool IsValidClusterSize(quint32 sectors)
{
    return sectors != 0 && sectors <= 512 && (sectors & (sectors - 1)) == 0;
}

} // namespace

// Decides whether the records a quick scan kept can stand in for reading the $MFT again. Drive,
// partition start, volume size and source path must all match; on any difference the table is
// freed, since its sectors and record numbers would then describe another volume. An empty table
// gives false too, and DeepScan then reads the records from the disk.
bool NTFileSys::KeepMftRecordTableOfSource()
{
    if (MftRecordTable.empty())
        return false;
    if (MftRecordTableSource.drive != DriveNumber
        || MftRecordTableSource.partitionStart != quint64(PartitionFirstSector)
        || MftRecordTableSource.volumeSectors != quint64(VolumeSectors)
        || MftRecordTableSource.path != SourcePathText()) {
        FreeMftRecordTable();
        return false;
    }
    return true;
}

// Settles the geometry first, then collects records, then builds the result. Cluster size and $MFT
// position come from the drive list, the boot sector or the vote, in that order. With a run list
// the $MFT is processed and the free clusters are searched after it; without one all clusters are
// searched.
void NTFileSys::DeepScan()
{
    // Both maps are emptied together, because they mirror each other. The record passes restart
    // NextId at 10, so an id left from an earlier scan could coincide with one given out in this
    // scan.
    MissingParentIds.clear();
    MissingParentRecords.clear();
    // The volume record's geometry, when the drive list knew it.
    if (const Drive *drive = gApp.SelectedDrive) {
        // A zero field in the volume record means not known and leaves the reader's present value
        // in place.
        if (const VolumeRecord *volume = drive->Volume()) {
            if (volume->NtfsClusterSectors)
                SectorsPerCluster = volume->NtfsClusterSectors;
            if (volume->MftSector > 0)
                MftFirstSector = quint64(volume->MftSector);
            if (volume->MftMirrSector > 0)
                MftMirrFirstSector = quint64(volume->MftMirrSector);
        }
    }
    // Otherwise the boot sector or one of its copies; a value that none of
    // them confirms is kept as it is.
    if (!IsValidClusterSize(SectorsPerCluster) || MftFirstSector == 0)
        ReadBootSector();

    BeginPhase(tr("Phase 1 of 5"), 3);
    bool geometry = true;
    // The vote is held only for a size of exactly 0, when neither the drive list nor the boot
    // sector supplied one.
    if (SectorsPerCluster == 0) {
        SectorsPerCluster = SearchCriticalInfo(kCriticalSearchMargin);
        if (SectorsPerCluster == 0) {
            // Nothing to go by: one sector a cluster and no $MFT.
            SectorsPerCluster = 1;
            // With a guessed cluster size the clusters of a run list would be turned into wrong
            // sectors, so LoadMftRunList is not tried below.
            geometry = false;
        }
    }
    // A run list that is loaded already is used as it is.
    if (geometry && MftRunCount == 0)
        LoadMftRunList();

    BeginPhase(tr("Phase 2 of 5"), 6);
    if (MftRunCount != 0) {
        if (KeepMftRecordTableOfSource())
            ProcessMftRecordTable();
        else
            ScanMftMetadata();
        SearchFreeClusters();
    } else {
        // Without runs the kept records are not processed, so their memory is released before the
        // long search.
        FreeMftRecordTable();
        SearchAllClusters();
    }

    // The final phase runs on what was found, also after a stop (the scan is
    // then reported incomplete and builds no lost folders); a stop at the
    // low-memory question discards the lists instead.
    if (!LocationById.isEmpty()) {
        if (gApp.ScanStopRequested) {
            // The stop is noted in ScanInterrupted and Stopped before ScanStopRequested is cleared
            // below. In the other order nothing would tell the final phase that the scan is
            // incomplete.
            gApp.ScanInterrupted = 1;
            Stopped = 1;
        }
        gApp.ScanRunning = 1;
        gApp.ScanStopRequested = 0;
        if (gApp.LowMemoryStop)
            ResetRecordLists();
        else
            FinishScan(true);
    }
    // Runs for an empty result as well, so the noted FAT folder clusters do not outlive the scan.
    FreeFatFolders();
}

// Finds the sectors per cluster from file records lying on the volume. A record states its
// allocated size in bytes and, through its run list, its number of clusters; the quotient is the
// cluster size. With 512-byte sectors, 40960 bytes in 10 clusters give 40960 / 5120 = 8 sectors, a
// vote for k = 3. Returns 0 when no record gave a size, which DeepScan takes as no geometry.
quint16 NTFileSys::SearchCriticalInfo(quint32 margin)
{
    // SectorUnits is the sector size in units of 512 bytes; a value of 0 is taken as 1 so that the
    // divisions below have a divisor.
    const quint32 units = qMax(SectorUnits, 1u);
    const quint32 sectorBytes = units * 512u;
    const quint32 chunkSectors = kChunkBytes / sectorBytes;
    const quint32 bound = RecordBound();
    // A chunk, or the whole volume when it is smaller.
    const quint32 bufferSectors = quint32(qBound<qint64>(1, LastSector + 1 - PartitionFirstSector, chunkSectors));
    std::vector<quint8> chunk;
    std::vector<quint8> record;
    try {
        chunk.assign(size_t(bufferSectors) * sectorBytes, 0);
        record.assign(bound, 0);
    } catch (const std::bad_alloc &) {
        // Leaves before the progress signals are sent, so no phase message stays open. The caller
        // treats it like a search without a vote.
        return 0;
    }

    emit ProcessInfo(tr("Searching Critical Information"));
    emit SetMaxProgressValue((unsigned long)(quint32(VolumeSectors) / chunkSectors));
    gApp.EntriesFoundCount = 1;
    emit SetProgressValue(1);
    emit StopProcess(0);
    emit PhaseMsgStart(1);

    // votes[k] counts the records that fit 2^k sectors a cluster, from 1 sector at k = 0 to 512 at
    // k = 9.
    quint32 votes[10] = {};
    quint32 counted = 0;
    quint16 lastFit = 0;
    bool decided = false;
    // An absolute sector, like first in the loop: the partition start plus a quarter of the
    // volume's length.
    const qint64 quarter = PartitionFirstSector + VolumeSectors / 4;
    const qint64 end = LastSector - qint64(margin);
    for (qint64 first = PartitionFirstSector + margin; first < end && !decided; first += chunkSectors) {
        if (WaitWhilePausedOrStopped())
            break;
        emit ProcessInfo(QStringLiteral("Reading Sector %1 of %2").arg(first).arg(PartitionFirstSector + VolumeSectors));
        ++gApp.EntriesFoundCount;
        emit SetProgressValue((unsigned long)gApp.EntriesFoundCount);
        // Up to the volume's end; what cannot be read counts and reads as zeros.
        const quint32 count = quint32(qMin<qint64>(bufferSectors, LastSector + 1 - first));
        const quint32 bytes = count * sectorBytes;
        // Cleared for each chunk, because a failed or short read would otherwise leave records of
        // the previous chunk in place to vote a second time.
        std::memset(chunk.data(), 0, bytes);
        ReadSourceSectors(first, chunk.data(), count);
        // Moves on by one sector at a time, since records are not assumed to lie on any larger
        // boundary. It ends where a whole record no longer fits in the bytes read.
        for (quint32 at = 0; at + bound <= bytes && !decided; at += sectorBytes) {
            const quint8 *src = chunk.data() + at;
            // Byte 22 holds the record's flags: bit 0 for in use, bit 1 for a directory. Values of
            // 0 and 1 let files through, deleted ones too, and leave folders out.
            if (!IsFileRecordStart(src) || src[22] > 1)
                continue;
            // Parsed in a copy, so the chunk stays as it was read for the sector steps that
            // follow.
            std::memcpy(record.data(), src, bound);
            FileRecordInfo info{};
            // HasAttributeList is tested last because ParseFileRecord sets it for this record. A
            // file with an attribute list may keep part of its runs in other records, and its
            // cluster count here would then not match its allocated size.
            if (!ParseFileRecord(record.data(), &info) || info.resident || info.stream != 0x20 || HasAttributeList)
                continue;
            const quint64 clusters = GetRunListLength(record.data(), &info, nullptr);
            quint64 allocated = 0;
            GetDataAttribute(record.data(), &allocated, true);
            if (allocated == 0)
                continue;
            int fit = -1;
            // Exact equality is required, so a size that is no power-of-two multiple casts no
            // vote. A run list of 0 clusters never fits, as allocated is not 0 here.
            for (int k = 0; k < 10 && fit < 0; ++k) {
                if (allocated == clusters * units * 512u * (quint64(1) << k))
                    fit = k;
            }
            if (fit < 0)
                continue;
            ++votes[fit];
            lastFit = quint16(1u << fit);
            ++counted;
            // Ends the search at the 129th counted record, or at the first one counted in a chunk
            // that starts at or beyond the quarter mark.
            decided = counted > kDecidingRecords || first >= quarter;
        }
        // Covers a chunk beyond the quarter that added no vote itself: votes from earlier chunks
        // are enough to stop. With no vote at all the search goes on towards the volume's end.
        decided = decided || (counted > 0 && first >= quarter);
    }

    // When a stop or the volume's end came before a decision, the last record that fitted gives
    // the size, and 0 remains if none did.
    quint16 result = lastFit;
    if (decided) {
        // A majority, because a leftover record of an earlier file system can carry another size:
        // 100 votes at k = 3 against 29 at k = 0 give 8 sectors.
        quint32 best = 0;
        for (int k = 0; k < 10; ++k) {
            if (votes[k] > best) { // equal votes keep the smaller size
                best = votes[k];
                result = quint16(1u << k);
            }
        }
    }
    emit ProcessInfo(QString());
    emit StopProcess(1);
    emit PhaseMsgEnd();
    return result;
}

void NTFileSys::ScanMftMetadata()
{
    // Ids are numbered afresh for this pass, and MissingParentId draws from the same counter, so
    // an id stands either for a record met or for a missing parent.
    NextId = 10;
    DeepIds = true;
    const quint32 sectorBytes = qMax(SectorUnits, 1u) * 512u;
    const quint32 recordBytes = MftRecordBytes ? MftRecordBytes : 1024u;
    // Sectors covered by the runs turned into records: 2048 sectors of 512 bytes with 1024-byte
    // records are 1024. The product is formed first, since 512 / 1024 would be 0 in integers.
    const quint64 total = MftRunCovered * sectorBytes / recordBytes;
    emit ProcessInfo(tr("Searching MetaData"));
    emit SetMaxProgressValue((unsigned long)total);
    emit StopProcess(1);
    WalkMftRuns(QStringLiteral("Processing existing files %1 of %2"), total,
                [this](quint8 *record, quint64 sector, quint32 offset) {
                    HandleMftRecord(record, sector, offset, false);
                });
}

// Turns one file record into a folder node or a found file, and into a location through which
// later passes find the record again. The $MFT pass, the deferred records and, with clusterSearch
// set, records met outside the $MFT share it. The location belongs to this method until it is put
// into LocationById.
void NTFileSys::HandleMftRecord(quint8 *record, quint64 sector, quint32 offset, bool clusterSearch)
{
    std::vector<quint8> extension;
    MftRecordFacts f;
    if (!ReadRecordFacts(record, f, extension))
        return;
    // A record whose name lies in another record is queued once. During HandleDeferredRecords the
    // flag lets it through even if the name is still elsewhere, so it cannot be queued forever.
    if (f.nameElsewhere && !HandlingDeferred) {
        DeferredRecords.push_back({sector, offset, clusterSearch});
        return;
    }
    auto *location = new (std::nothrow) NtfsRecordLocation{};
    if (!location)
        return;
    // Remembers the first record handled while no location has been kept yet.
    if (BaseRecordNumber == 0 && LocationById.isEmpty())
        BaseRecordNumber = f.number;
    location->sector = sector;
    location->slotOffset = quint16(offset);
    location->recordNumber = f.number;
    location->isFile = f.IsFolder() ? 0 : 1;
    location->noParent = (f.parent == 0 || (clusterSearch && f.IsFolder())) ? 1 : 0;
    location->parentRecord = f.parent;
    // The id is used up even if the record is dropped below, so ids can have gaps.
    location->id = NextId++;

    bool kept = false;
    // Folders numbered below 15 or without a parent go to the other branch, where isFile = 0 keeps
    // them out of both location maps.
    if (f.parent != 0 && f.IsFolder() && f.number >= 15) {
        // A folder known already (met twice, in the $MFT and in free space) stays one.
        if (!FindFolderNode(f.number, FsNtfs) && !HasMetafileParent(f)) {
            if (NtfsFolderNode *node = NewRecordFolderNode(record, f, location->id)) {
                LinkFolderNode(node);
                LocationById.insert(quint32(location->id), location);
                kept = true;
            }
        }
    } else {
        bool beyondVolume = false;
        // Record numbers above SystemRecordBound and below 15 are not listed as files, but can
        // still get a location below.
        if (!(f.number > SystemRecordBound && f.number < 15) && !HasMetafileParent(f)) {
            FoundEntry e{};
            char16_t *name = nullptr;
            quint8 kind = 0;
            const RecordEntry listed = ReadRecordFileEntry(record, f, location->id, e, &name, &kind);
            beyondVolume = listed == RecordEntry::BeyondVolume;
            if (listed == RecordEntry::Listed) {
                e.location = sector;
                // The slot counts units of 1024 bytes from the sector: offset 3072 gives slot 3.
                e.recordSlot = quint8(offset / 1024u);
                // Deleted files of size 0 are noted separately under the same id, before the entry
                // itself is added.
                if ((e.entryFlags & kEntryDeleted) && e.size == 0)
                    AddEmptyDeletedFile(location->id, f.number, sector, kind);
                if (!(f.number <= SystemRecordBound && IsSystemFileName(f.number, f.parent, name)))
                    AddFoundFile(e, name);
                delete[] name;
            }
        }
        // The journal pass finds file records by their number, refused or
        // not, unless their size could not be on this volume.
        if (location->isFile && f.number != kRootRecord && !beyondVolume) {
            LocationById.insert(quint32(location->id), location);
            // Both maps point to the same object, so it may be freed through only one of them.
            LocationByRecord.insert(f.number, location);
            kept = true;
        }
    }
    // Neither map took the location, so it is released here.
    if (!kept)
        delete location;
}

// Handles the queued records again, now without the option to defer. Each is read anew from its
// sector, because only its position was queued and not its bytes.
void NTFileSys::HandleDeferredRecords()
{
    std::vector<DeferredRecord> pending;
    // The queue is taken over into a local list, so the loop does not run over a member that
    // HandleMftRecord can append to.
    pending.swap(DeferredRecords);
    HandlingDeferred = true;
    const quint32 bound = RecordBound();
    std::vector<quint8> buffer;
    std::vector<quint8> record(size_t(bound) + SectorBytes(), 0);
    for (const DeferredRecord &d : pending) {
        ReadRecordAt(d.sector, 0, buffer);
        // The buffer's size is tested before its signature, so a short or failed read is passed
        // over without touching bytes beyond its end.
        if (d.offset + bound > buffer.size() || !IsFileRecordStart(buffer.data() + d.offset))
            continue;
        std::fill(record.begin(), record.end(), 0);
        std::memcpy(record.data(), buffer.data() + d.offset, bound);
        HandleMftRecord(record.data(), d.sector, d.offset, d.clusterSearch);
    }
    // Must be cleared again, or records of a later pass would no longer be deferred.
    HandlingDeferred = false;
}

// Builds from the kept table what ScanMftMetadata builds from the disk: the same ids from 10 on,
// folder nodes, found files and locations. Facts, size, flags and name come from the table's
// entries. The table is used up: it is freed at the end, also after a stop.
void NTFileSys::ProcessMftRecordTable()
{
    NextId = 10;
    DeepIds = true;
    const quint32 units = qMax(SectorUnits, 1u);
    // Counts records of 1024 bytes on 512-byte sectors, so 200 sectors are 100 records. For larger
    // sectors one record a sector is counted.
    const quint64 total = units == 1 ? MftRunCovered / 2 : MftRunCovered;
    emit ProcessInfo(tr("Searching MetaData"));
    emit SetMaxProgressValue((unsigned long)total);
    emit StopProcess(1);
    const quint32 progressStep = 512u * units;
    MftRecordList::Cursor cursor;
    MftRecordEntry t;
    std::u16string keptNameText;
    for (size_t i = 0; MftRecordTable.Next(cursor, t, keptNameText); ++i) {
        ++gApp.EntriesFoundCount;
        // True for the first entry and then every 512 entries, or every 4096 with 4096-byte
        // sectors. The memory check is tied to the same step.
        if (i % progressStep == 0) {
            emit SetProgressValue((unsigned long)i);
            emit ProcessInfo(QStringLiteral("Processing existing files %1 of %2").arg(i).arg(total));
            CheckLowMemory();
            if (gApp.LowMemoryStop)
                break;
        }
        if (WaitWhilePausedOrStopped())
            break;
        if (BaseRecordNumber == 0 && LocationById.isEmpty())
            BaseRecordNumber = t.record;
        const quint32 id = NextId++;
        // An entry without a parent takes an id and is dropped.
        if (t.parent == 0)
            continue;
        // The values follow the order of the structure's fields, so a change of that order has to
        // be made here as well. The last one, noParent, is 0 because entries without a parent have
        // been dropped.
        auto *location = new (std::nothrow) NtfsRecordLocation{t.sector, t.slotOffset, id, t.parent, t.record,
                                                               t.isFile, 0};
        if (!location)
            continue;
        const MftRecordFacts facts = FactsOfTableEntry(t);
        const std::u16string_view keptName = keptNameText;
        // The cap of 260 keeps the value in range and still marks a name as too long: 300 units
        // become 260, fail the limit of 259, and the id is shown instead.
        const int nameLength = int(qMin<size_t>(keptName.size(), 260));
        const bool named = nameLength >= 1 && nameLength <= 259;
        if (!t.isFile) {
            // The first node for a record number stays; a second one would double the folder in
            // the tree.
            if (FindFolderNode(t.record, FsNtfs)) {
                delete location;
                continue;
            }
            NtfsFolderNode *node = AppendRecordFolderNode(facts, id);
            if (!node) {
                delete location;
                continue;
            }
            node->flags = t.flags;
            node->name = named ? NewNameBuffer(keptName.substr(0, size_t(nameLength)))
                               : NewNameBuffer(QString::number(id));
            node->nameBytes = quint32(GetNameLength(node->name)) * 2;
            LinkFolderNode(node);
            LocationById.insert(id, location);
            continue;
        }
        FoundEntry e{};
        FillRecordEntry(e, facts, id);
        e.size = t.size;
        e.location = t.sector;
        e.attributes = kAttrFile;
        e.entryFlags = t.flags;
        e.recordSlot = quint8(t.slotOffset / 1024u);
        const QString name = named ? QString::fromUtf16(keptName.data(), nameLength) : QString::number(id);
        // Points into name, which must therefore live until AddFoundFile has returned.
        const auto *text = reinterpret_cast<const char16_t *>(name.utf16());
        if ((e.entryFlags & kEntryDeleted) && e.size == 0) {
            // No record has been read here that would leave these offsets on the reader, so they
            // are set from the entry before the file is noted.
            DataAttributeOffset = t.dataAttributeOffset;
            DataRunListOffset = t.runListOffset;
            // 1 is compressed, 2 encrypted, 0 neither; an entry with both flags counts as
            // compressed.
            const quint8 kind = (t.flags & kEntryCompressedOrFatChain) ? 1 : (t.flags & kEntryEncrypted) ? 2 : 0;
            AddEmptyDeletedFile(id, t.record, t.sector, kind);
        }
        if (!IsSystemFileName(t.record, t.parent, text))
            AddFoundFile(e, text);
        // Also done for a system file that was not listed, so its record can still be found by id
        // and number.
        LocationById.insert(id, location);
        LocationByRecord.insert(t.record, location);
    }
    // The last report: a table shorter than one step would leave the
    // phase's progress at its first value.
    emit SetProgressValue((unsigned long)qMin<quint64>(MftRecordTable.size(), total));
    FreeMftRecordTable();
}

// --- Ids of missing parents -----------------------------------------------------------------

quint32 NTFileSys::MissingParentId(quint32 record)
{
    const auto it = MissingParentIds.constFind(record);
    if (it != MissingParentIds.constEnd())
        return it.value();
    const quint32 id = NextId++;
    MissingParentIds.insert(record, id);
    MissingParentRecords.insert(id, record);
    return id;
}

// Shows the record number rather than the internal id, such as "Folder 812"; an id that is not in
// the map is shown itself.
QString NTFileSys::MissingParentCaption(quint32 id) const
{
    return tr("Folder") + QLatin1Char(' ') + QString::number(MissingParentRecords.value(id, id));
}
