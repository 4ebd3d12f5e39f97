// The $LogFile journal pass of the final phase: the runs of the journal
// from MFT record 2, the walk of its pages and the sizes it gives back to
// deleted files whose records show no data.
#include "fs/ntfs/NTFileSys.h"

#include "core/GlobalApp.h"
#include "fs/common/NodeChain.h"
#include "fs/ntfs/LogFileParser.h"
#include "model/FoundEntry.h"
#include "platform/Platform.h"

#include <QMutexLocker>

#include <cstring>
#include <limits>
#include <memory>

namespace {

constexpr quint32 kLogFileRecord = 2;
constexpr quint32 kRunBufferBytes = 0x800000; // 8 MiB

// The pass runs by default: a settings store that does not open and a missing value both read as
// false.
bool JournalPassOff()
{
    const std::unique_ptr<platform::SettingsStore> store =
        platform::Settings().Open(platform::SettingsLocationForRegistryPath(gApp.SettingsRegPath));
    return store && store->Value(QStringLiteral("NTJournalOff"), false).toBool();
}

} // namespace

// Scans the whole index and keeps the match with the smallest id, so duplicates give the same
// answer in whatever order they come. Both outputs stay untouched when nothing matches.
bool NTFileSys::FindRecordLocation(quint32 recordNumber, quint64 *sector, quint16 *slotOffset) const
{
    const NtfsRecordLocation *found = nullptr;
    for (const NtfsRecordLocation *l : qAsConst(LocationById)) {
        if (l->recordNumber == recordNumber && (!found || l->id < found->id))
            found = l;
    }
    if (!found)
        return false;
    *sector = found->sector;
    *slotOffset = found->slotOffset;
    return true;
}

// Returns true once at least one run is chained. The record is looked up through the deep scan's
// locations if there are any, else through the MFT, with sector 0 meaning not found. Runs are
// appended to the member chain, so a second successful call would add them again.
bool NTFileSys::LoadLogFileRuns()
{
    LogFileLookedUp = 1;
    gApp.RunListBufferSize = kRunBufferBytes;

    std::vector<quint8> buffer;
    quint64 sector = 0;
    quint64 second = 0;
    quint32 slot = 0;
    const bool located = !LocationByRecord.isEmpty();
    if (located) {
        // The deep scan's locations: under the id the record would have,
        // else wherever a location names record 2.
        const NtfsRecordLocation *hit = nullptr;
        // The order of the tests matters: the difference is unsigned and would wrap for a base
        // above 2. A base of 0 gives id 2, a base of 2 gives id 0.
        if (BaseRecordNumber <= kLogFileRecord
            && kLogFileRecord - BaseRecordNumber < quint32(LocationById.size())) {
            for (const NtfsRecordLocation *l : LocationById.values(kLogFileRecord - BaseRecordNumber)) {
                if (l->recordNumber == kLogFileRecord)
                    hit = l;
            }
        }
        quint16 offset = 0;
        if (hit) {
            sector = hit->sector;
            offset = hit->slotOffset;
        } else if (!FindRecordLocation(kLogFileRecord, &sector, &offset)) {
            return false;
        }
        slot = offset;
    } else if (RecordsPerRead <= 1) {
        sector = GetMftRecordSector(kLogFileRecord, &second, false);
    } else {
        quint16 offset = 0;
        sector = GetMftRecordPosition(kLogFileRecord, &offset, false);
        slot = offset;
    }
    if (sector == 0)
        return false;
    ReadRecordAt(sector, second, buffer);
    // The whole record must lie in what was read: a slot of 1024 with a bound of 1024 needs 2048
    // bytes.
    if (size_t(slot) + RecordBound() > buffer.size())
        return false;
    quint8 *record = buffer.data() + slot;
    // Byte 4 is the low byte of the NTFS update sequence offset; only 0x2A and 0x30 pass.
    if (std::memcmp(record, "FILE", 4) != 0 || (record[4] != '*' && record[4] != '0'))
        return false;
    if (located) {
        // A record met by the cluster search may be anyone's: it must be the
        // journal by name.
        char16_t *name = GetLongFileName(record);
        if (!name)
            name = GetShortFileName(record);
        // The length is compared first, so the eight characters are there to read. The name buffer
        // is owned here and freed before either outcome.
        const bool named = name && GetNameLength(name) == 8
                           && std::memcmp(name, u"$LogFile", 8 * sizeof(char16_t)) == 0;
        delete[] name;
        if (!named)
            return false;
    }
    FileRecordInfo info{};
    if (!ParseFileRecord(record, &info) || info.resident)
        return false;

    gApp.FreeRunListBuffer();
    gApp.RunListBufferSize = kRunBufferBytes;
    quint16 offset = info.dataOffset;
    quint32 count = 0;
    DecodeRunList(record, &offset, &count, false);
    qint64 cluster = 0;
    for (quint32 i = 0; gApp.RunListBuffer && i < count; ++i) {
        RunRecord run;
        std::memcpy(&run, gApp.RunListBuffer + size_t(i) * sizeof run, sizeof run);
        // Runs without clusters hold no pages.
        if (run.offsetSize == 0 || run.offsetField == 0)
            continue;
        // NTFS stores each run's position as a signed step from the previous one, so the running
        // cluster is updated before the checks below can drop the run. Steps of +1000 and -200
        // give clusters 1000 and 800.
        cluster = ApplyRunPosition(cluster, run.tag, run.offsetField, run.offsetSize);
        if (run.length == 0 || cluster <= 0 || cluster > qint64(std::numeric_limits<quint32>::max()))
            continue;
        auto *node = new (std::nothrow) LogFileRun;
        if (!node)
            break;
        node->firstCluster = quint32(cluster);
        // The last offset is inclusive: 8 clusters from 1000 give 7, for 1000 to 1007. A length of
        // 0 would wrap here, which is why it was skipped above.
        node->lastOffset = run.length - 1;
        AppendToChain(LogFileRunHead, LogFileRunTail, node);
    }
    gApp.FreeRunListBuffer();
    return LogFileRunHead != nullptr;
}

// LogFileLookedUp keeps a failed search for the journal from being repeated on a later call. The
// settings store is opened only when there are empty deleted files to look for.
void NTFileSys::RecoverSizesFromLogFile()
{
    if (!EmptyDeletedHead || JournalPassOff())
        return;
    if (!LogFileRunHead && !LogFileLookedUp)
        LoadLogFileRuns();
    if (!LogFileRunHead)
        return;

    // Stop and Pause wait until the journal work is done.
    emit StopProcess(0);
    LogFileParser parser(*this);
    parser.Init();
    // A negative sector count is raised to 0 first, as the unsigned conversion would turn it into
    // a huge volume.
    const quint64 volumeBytes = quint64(qMax<qint64>(VolumeSectors, 0)) * SectorBytes();
    const bool ready = parser.Setup(LogFileRunHead, SectorsPerCluster, SectorBytes(), volumeBytes, EmptyDeletedHead,
                                    [this](quint64 sector, quint8 *buffer, quint32 bytes) {
                                        return ReadVolumeSectors(sector, buffer, bytes) != 0;
                                    });
    if (ready && parser.FindStartPage() && parser.CollectRecords() == 1) {
        parser.BuildResults();
        // Every empty deleted file's entry now shows what the journal gave,
        // also a size that stayed 0.
        QMutexLocker lock(&gApp.FoundModelMutex);
        for (NtfsEmptyDeletedFile *f = EmptyDeletedHead; f && !gApp.ScanStopRequested; f = f->next) {
            // Several entries can share an id. The first NTFS file among them takes the size, and
            // the break keeps the total from counting it twice.
            for (FoundEntry *e : gApp.FoundIdIndex.values(f->id)) {
                if (e->fsKind != FsNtfs || IsFolderEntry(*e))
                    continue;
                e->size = f->size;
                e->journalSize = 1;
                gApp.FoundTotalBytes += f->size;
                break;
            }
        }
    }
    // Reached on failure too, so the StopProcess(0) above is matched by StopProcess(1) on every
    // path.
    parser.FreeAll();
    emit StopProcess(1);
    parser.FreeTargets();
}
