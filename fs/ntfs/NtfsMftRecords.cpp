// The $MFT as the whole-volume scans read it: its run list, the walk over
// its runs in 8 MiB chunks, and what one record gives the result tree (a
// folder node or a found file). The quick scan and the deep scan list a
// record alike; they differ only in the id it gets and what they keep.
#include "fs/ntfs/NTFileSys.h"

#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "fs/common/SectorTests.h"
#include "fs/common/NodeChain.h"
#include "model/FoundModel.h"

#include <QSet>

#include <cstring>
#include <new>

namespace {

constexpr quint32 kChunkBytes = 8u * 1024u * 1024u;
constexpr quint32 kRootRecord = 5;

} // namespace

// --- The $MFT run list --------------------------------------------------------------------

int NTFileSys::LoadMftRunList()
{
    const quint32 sectorBytes = qMax(SectorUnits, 1u) * 512u;
    const quint32 recordBytes = MftRecordBytes ? MftRecordBytes : 1024u;
    const quint32 readBytes = qMax(recordBytes, sectorBytes);
    std::vector<quint8> record(size_t(RecordBound()) + sectorBytes, 0);
    MftRunList.clear();
    MftRunCount = 0;
    MftRunListLength = 0;
    MftRunCovered = 0;
    MftSectors = 0;

    // The runs of record 0 at `firstSector` (the $MFT or its mirror), with
    // those of the extension records its attribute list names, each piece
    // where the previous one ended. `strict`: an extension record that
    // cannot be read drops the whole list (the mirror's rule).
    auto loadRuns = [&](quint64 firstSector, bool setMode, bool strict) -> quint64 {
        MftRunList.clear();
        MftRunCount = 0;
        std::fill(record.begin(), record.end(), 0);
        ReadVolumeSectors(firstSector, record.data(), readBytes); // judged as read
        if (!IsFileRecordStart(record.data()))
            return 0;
        if (setMode) {
            // 1024-byte records several to a sector read: the second one
            // tells whether the sectors hold two or four of them.
            const bool second = recordBytes == 1024 && sectorBytes > 1024 && IsFileRecordStart(record.data() + 1024);
            if (SectorUnits <= 2)
                RecordsPerRead = 1;
            else if (SectorUnits == 4 || SectorUnits == 8)
                RecordsPerRead = second ? quint8(SectorUnits / 2) : 1;
        }
        FileRecordInfo info{};
        if (ParseFileRecord(record.data(), &info) == 0)
            return 0;
        const bool hasList = HasAttributeList != 0;
        quint64 covered = 0;
        quint64 size = 0;
        std::vector<RunRecord> runs;
        if (GetDataAttribute(record.data(), &size, false) && DataAttributeOffset)
            runs = DecodeRunListNodes(record.data(), quint16(DataAttributeOffset + DataRunListOffset), &covered);
        quint64 clusters = 0;
        for (RunRecord &r : runs) {
            r.link = 0;
            clusters += r.length;
            MftRunList.append(reinterpret_cast<const char *>(&r), sizeof r);
        }
        MftRunCount = quint32(runs.size());
        if (!hasList || runs.empty())
            return covered;
        ExtensionRecordNode *list = GetExtensionRecords(record.data());
        QSet<quint32> seen{0};
        std::vector<quint8> x;
        bool failed = false;
        for (ExtensionRecordNode *n = list; n && !failed; n = n->next) {
            if (seen.contains(n->recordNumber))
                continue;
            seen.insert(n->recordNumber);
            quint32 slot = 0;
            if (!ReadMftRecord(n->recordNumber, x, &slot) || slot + RecordBound() > x.size()) {
                failed = strict;
                break;
            }
            quint8 *xr = x.data() + slot;
            FileRecordInfo xinfo{};
            if (ParseFileRecord(xr, &xinfo) == 0)
                break;
            const quint32 bound = RecordBound();
            quint32 at = ReadLittleEndian16(xr + 0x14);
            for (int i = 0; i < 64 && at + 0x40 <= bound; ++i) {
                const quint32 type = ReadLittleEndian32(xr + at);
                const quint32 length = ReadLittleEndian32(xr + at + 4);
                if (type == 0xFFFFFFFFu || length < 24 || length > bound - at)
                    break;
                // Only the unnamed $DATA piece that begins where the list so far ends.
                if (type == 0x80 && xr[at + 8] == 1 && xr[at + 9] == 0
                    && ReadLittleEndian64(xr + at + 0x10) == clusters) {
                    std::vector<RunRecord> more
                        = DecodeRunListNodes(xr, quint16(at + ReadLittleEndian16(xr + at + 0x20)), &covered);
                    for (RunRecord &r : more) {
                        r.link = 0;
                        clusters += r.length;
                        MftRunList.append(reinterpret_cast<const char *>(&r), sizeof r);
                    }
                    MftRunCount += quint32(more.size());
                }
                at += length;
            }
        }
        FreeExtensionRecords(list);
        return failed ? 0 : covered;
    };
    // The first run must begin where the boot sector (or the volume record)
    // puts the $MFT; a list that does not is another record's.
    auto startsAtMft = [&]() {
        if (MftRunCount == 0)
            return false;
        RunRecord first;
        std::memcpy(&first, MftRunList.constData(), sizeof first);
        return first.offsetSize != 0 && quint64(first.offsetField) * SectorsPerCluster == MftFirstSector;
    };

    quint64 covered = loadRuns(MftFirstSector, true, false);
    if (!covered || !startsAtMft())
        covered = loadRuns(MftMirrFirstSector, false, true);
    if (!covered || !startsAtMft()) {
        MftRunList.clear();
        MftRunCount = 0;
        return 0;
    }
    MftRunCovered = covered;
    MftRunListLength = MftRunCount * kRunRecordBytes;
    MftSectors = quint32(qMin<quint64>(covered, 0xFFFFFFFFu));
    return 1;
}

bool NTFileSys::WalkMftRuns(const QString &progressText, quint64 total,
                            const std::function<void(quint8 *, quint64, quint32)> &handle)
{
    const quint32 sectorBytes = qMax(SectorUnits, 1u) * 512u;
    const quint32 recordBytes = MftRecordBytes ? MftRecordBytes : 1024u;
    const quint32 bound = RecordBound();
    std::vector<quint8> chunk;
    std::vector<quint8> record(size_t(bound) + sectorBytes, 0);
    try {
        chunk.assign(kChunkBytes, 0);
    } catch (const std::bad_alloc &) {
        return true; // nothing read
    }
    const quint32 chunkSectors = kChunkBytes / sectorBytes;
    const quint32 progressStep = 512u * qMax(SectorUnits, 1u);
    quint64 walked = 0;
    qint64 cluster = 0;
    const auto *runs = reinterpret_cast<const RunRecord *>(MftRunList.constData());
    const quint32 runCount = qMin<quint32>(MftRunCount, quint32(MftRunList.size() / kRunRecordBytes));
    for (quint32 ri = 0; ri < runCount; ++ri) {
        RunRecord run;
        std::memcpy(&run, runs + ri, sizeof run);
        cluster = ApplyRunPosition(cluster, run.tag, run.offsetField, run.offsetSize);
        const quint64 runSectors = quint64(run.length) * SectorsPerCluster;
        for (quint64 done = 0; done < runSectors; done += chunkSectors) {
            if (WaitWhilePausedOrStopped())
                return false;
            const quint32 count = quint32(qMin<quint64>(chunkSectors, runSectors - done));
            const quint32 bytes = count * sectorBytes;
            const quint64 startSector = ClusterToSector(quint64(qMax<qint64>(cluster, 0))) + done;
            std::memset(chunk.data(), 0, bytes);
            if (run.offsetSize && cluster >= 0)
                ReadVolumeSectors(startSector, chunk.data(), bytes);
            for (quint32 at = 0; at + recordBytes <= bytes; at += recordBytes, ++walked) {
                if (walked % progressStep == 0) {
                    emit ProcessInfo(progressText.arg(walked).arg(total));
                    emit SetProgressValue((unsigned long)walked);
                    CheckLowMemory();
                    if (gApp.LowMemoryStop)
                        return false;
                    if (WaitWhilePausedOrStopped())
                        return false;
                }
                const quint8 *src = chunk.data() + at;
                if (!IsFileRecordStart(src))
                    continue;
                std::fill(record.begin(), record.end(), 0);
                std::memcpy(record.data(), src, qMin<quint32>(bound, bytes - at));
                handle(record.data(), startSector + at / sectorBytes, at % sectorBytes);
            }
        }
    }
    // The last report: a table shorter than one step would otherwise leave
    // the phase's progress at its first value.
    emit ProcessInfo(progressText.arg(walked).arg(total));
    emit SetProgressValue((unsigned long)walked);
    return !WaitWhilePausedOrStopped();
}

// --- One record ------------------------------------------------------------------------------

bool NTFileSys::ReadRecordFacts(quint8 *record, MftRecordFacts &facts, std::vector<quint8> &extension)
{
    facts = MftRecordFacts{};
    if (!ApplyRecordFixup(record))
        return false;
    facts.number = ReadLittleEndian32(record + 44);
    facts.flags = record[22];
    // A base record whose $FILE_NAME moved to an extension record (its
    // attribute list says where): name and parent from there.
    facts.nameRecord = FileNameRecord(record, facts.number, extension);
    GetParentRecordNumber(facts.nameRecord, &facts.parent);
    facts.nameElsewhere = facts.parent == 0 && !FileNameRecords(record, facts.number).empty();
    GetStandardInfo(record, &facts.createdHigh, &facts.createdLow, &facts.modifiedHigh, &facts.modifiedLow,
                    &facts.system);
    facts.system = facts.system ? 1 : 0;
    return true;
}

bool NTFileSys::HasMetafileParent(const MftRecordFacts &facts)
{
    return facts.parent >= 2 && facts.parent < 16 && facts.parent != kRootRecord;
}

MftRecordFacts FactsOfTableEntry(const MftRecordEntry &t)
{
    MftRecordFacts f;
    f.number = t.record;
    f.parent = t.parent;
    f.createdHigh = t.createdHigh;
    f.createdLow = t.createdLow;
    f.modifiedHigh = t.modifiedHigh;
    f.modifiedLow = t.modifiedLow;
    f.system = t.system;
    return f;
}

NtfsFolderNode *NTFileSys::AppendRecordFolderNode(const MftRecordFacts &facts, quint32 id)
{
    auto *node = new (std::nothrow) NtfsFolderNode;
    if (!node)
        return nullptr;
    node->record = id;
    node->key = facts.number;
    node->parent = facts.parent;
    node->createdHigh = facts.createdHigh;
    node->createdLow = facts.createdLow;
    node->modifiedHigh = facts.modifiedHigh;
    node->modifiedLow = facts.modifiedLow;
    node->system = facts.system;
    node->fsKind = FsNtfs;
    AppendToChain(FolderHead, FolderTail, node);
    return node;
}

void NTFileSys::FillRecordEntry(FoundEntry &e, const MftRecordFacts &facts, quint32 id)
{
    e.parentId = facts.parent;
    e.id = id;
    e.fsKind = FsNtfs;
    e.modifiedTimeLow = facts.modifiedLow;
    e.modifiedTimeHigh = facts.modifiedHigh;
    e.createdTimeLow = facts.createdLow;
    e.createdTimeHigh = facts.createdHigh;
    if (facts.system)
        e.detailFlags |= 0x80;
}

NtfsFolderNode *NTFileSys::NewRecordFolderNode(quint8 *record, const MftRecordFacts &facts, quint32 id)
{
    NtfsFolderNode *node = AppendRecordFolderNode(facts, id);
    if (!node)
        return nullptr;
    FileRecordInfo info{};
    char16_t *name = nullptr;
    if (ParseFileRecordLoose(record, &info)) {
        name = GetLongFileName(facts.nameRecord);
        if (!name)
            name = GetShortFileName(facts.nameRecord);
        if (!name || (name[0] == u'.' && name[1] == 0)) {
            delete[] name;
            return nullptr;
        }
        if (info.attributeKind == 1)
            node->flags |= kEntryCompressedOrFatChain;
        else if (info.attributeKind == 2)
            node->flags |= kEntryEncrypted;
    }
    const int length = name ? GetNameLength(name) : 0;
    if (length < 1 || length > 259) {
        delete[] name;
        name = NewNameBuffer(QString::number(id));
    }
    node->name = name;
    node->nameBytes = quint32(GetNameLength(name)) * 2;
    if (facts.IsDeleted())
        node->flags |= kEntryDeleted;
    return node;
}

NTFileSys::RecordEntry NTFileSys::ReadRecordFileEntry(quint8 *record, const MftRecordFacts &facts, quint32 id,
                                                       FoundEntry &e, char16_t **name, quint8 *attributeKind)
{
    *name = nullptr;
    *attributeKind = 0;
    const quint32 bound = RecordBound();
    const quint32 sectorBytes = qMax(SectorUnits, 1u) * 512u;
    const quint64 volumeBytes = quint64(sectorBytes) * quint64(qMax<qint64>(VolumeSectors, 0));
    FileRecordInfo info{};
    // A record that ends without any data attribute (a create that failed
    // half-way leaves one) is an empty file.
    bool noData = false;
    if (ParseFileRecord(record, &info) == 0) {
        if (!EndsWithoutData(record))
            return RecordEntry::None;
        noData = true;
        info = FileRecordInfo{};
    }
    e = FoundEntry{};
    if (info.attributeKind == 1)
        e.entryFlags |= kEntryCompressedOrFatChain;
    else if (info.attributeKind == 2)
        e.entryFlags |= kEntryEncrypted;
    if (facts.IsDeleted())
        e.entryFlags |= kEntryDeleted;
    e.attributes = kAttrFile;
    quint64 size = 0;
    bool beyondData = false;
    // Where the $DATA attribute and its run list lie (the journal pass
    // matches them); nothing of an earlier record is kept.
    DataAttributeOffset = 0;
    DataRunListOffset = 0;
    if (noData) {
        // nothing to measure
    } else if (info.resident && info.stream == 0x20) {
        DataAttributeOffset = info.dataOffset;
        if (info.dataOffset + 20u <= bound)
            size = ReadLittleEndian32(record + info.dataOffset + 16) & 0xFFFFu;
    } else {
        const bool found = GetDataAttribute(record, &size, false);
        // The data size, not the initialised part (they differ for a sparse
        // file written only in part), as far as the run list reaches: its
        // runs (holes included) are all the data there is when no attribute
        // list spreads them over other records.
        if (found && DataAttributeOffset && DataAttributeOffset + 0x38u <= bound
            && record[DataAttributeOffset + 8] == 1) {
            const quint64 real = ReadLittleEndian64(record + DataAttributeOffset + 0x30);
            quint64 sectors = 0;
            const bool mapped = !HasAttributeList
                && !DecodeRunListNodes(record, quint16(DataAttributeOffset + DataRunListOffset), &sectors).empty();
            if (mapped && real > sectors * sectorBytes) {
                size = sectors * sectorBytes;
                beyondData = true;
            } else if (real > size && real <= volumeBytes) {
                size = real;
            }
        }
        if (size == 0 && !beyondData) {
            if (HasAttributeList) {
                GetFileSizeWithAttrList(record, &size);
            } else if (found && DataAttributeOffset) {
                quint64 sectors = 0;
                DecodeRunListNodes(record, quint16(DataAttributeOffset + DataRunListOffset), &sectors);
                size = sectors * sectorBytes;
            }
        }
    }
    if (qint64(size) < 0 || (VolumeSectors && size > volumeBytes))
        return RecordEntry::BeyondVolume;
    char16_t *text = GetLongFileName(facts.nameRecord);
    if (!text)
        text = GetShortFileName(facts.nameRecord);
    if (!text)
        return RecordEntry::None;
    if (text[0] == u'.' && text[1] == 0) {
        delete[] text;
        return RecordEntry::None;
    }
    const int length = GetNameLength(text);
    if (length == 0 || length >= 260) {
        delete[] text;
        text = NewNameBuffer(QString::number(id));
    }
    e.size = size;
    FillRecordEntry(e, facts, id);
    if (beyondData)
        e.entryFlags |= kEntrySizeBeyondData;
    *name = text;
    *attributeKind = info.attributeKind;
    return RecordEntry::Listed;
}

void NTFileSys::AddEmptyDeletedFile(quint32 id, quint32 record, quint64 sector, quint8 attributeKind)
{
    // Without $LogFile runs (looked up, none found) there is nothing to rebuild from.
    if ((LogFileLookedUp && !LogFileRunHead) || !SectorsPerCluster)
        return;
    auto *d = new (std::nothrow) NtfsEmptyDeletedFile;
    if (!d)
        return;
    d->id = id;
    d->record = record;
    d->recordCluster = quint32(sector / SectorsPerCluster);
    // The record's cluster inside $MFT and its 512-byte block in that
    // cluster, as the journal names them, from the sizes in bytes.
    const quint64 clusterBytes = quint64(SectorsPerCluster) * SectorBytes();
    const quint64 at = quint64(record) * MftRecordBytes;
    d->recordVcn = quint32(at / clusterBytes);
    d->clusterBlockOffset = quint16(at % clusterBytes / 512);
    d->dataAttributeOffset = DataAttributeOffset;
    d->runListOffset = DataRunListOffset;
    d->attributeKind = attributeKind;
    AppendToChain(EmptyDeletedHead, EmptyDeletedCursor, d);
}
