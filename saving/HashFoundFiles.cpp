// Hash values of found files, computed by the saving thread: before a saver
// writes its file (when the forensic settings ask for it) and in a hash-only
// run over the files checked in the result view. Each hasher walks a file as
// its saver does, with the hashing engine in place of the target file, so
// the file is read once for every chosen algorithm. A value is stored only
// for a file read whole.
#include "saving/QSavingFilesThread.h"

#include "core/FileHashTable.h"
#include "core/FileHashing.h"
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "disk/SectorAccess.h"
#include "fs/common/FileSystemReader.h"
#include "fs/common/FoundFileHashing.h"
#include "fs/common/SplitVideoFeed.h"
#include "fs/ext_btrfs/LinuxFileSys.h"
#include "fs/fat/CexFAT.h"
#include "fs/fat/DosPartition.h"
#include "fs/ntfs/NTFileSys.h"
#include "model/FoundEntry.h"
#include "saving/FoundByContentPlan.h"

#include <limits>

namespace {

// A dataStart of this value marks an NTFS record just as fsKind FsNtfs does: the FAT, exFAT and
// ext hashers hand an entry with either mark to HashNtfsEntry.
constexpr quint64 kForeignNtfsBase = 0xFFFFFE;
// Files found by their content are read 2048 source sectors at a time (as saved).
constexpr quint32 kRawChunkSectors = 2048;
// The most parents ModelFolderPath climbs; a deeper path loses its topmost folders.
constexpr int kMaxFolderDepth = 1024;

// What HasherCodeOf makes of a file system kind and the two dispatch switches take. 0 stays free
// to mean that no hasher exists.
enum HasherCode : quint8 { HasherFat = 1, HasherNtfs = 2, HasherExFat = 3, HasherExt = 4, HasherHfsPlus = 5, HasherApfs = 6,
                         HasherBtrfs = 7, HasherOptical = 8, HasherCloud = 9 };

// The folder path of an entry in the result model ("/" joined names below
// the root), for the run summary of a hash-only run.
QString ModelFolderPath(const FoundEntry &e)
{
    // Climbs from the parent id upwards and puts each folder name in front. A file in B below A
    // gives "A/B/", a file directly in the root gives "/". The climb ends at id 0, at an id seen
    // before, at an id without a matching folder, or at a folder that is its own parent, whose
    // name is left out.
    QStringList names;
    quint32 parent = e.parentId;
    QSet<quint32> seen;
    for (int depth = 0; depth < kMaxFolderDepth && parent != 0 && !seen.contains(parent); ++depth) {
        seen.insert(parent);
        const FoundEntry *folder = nullptr;
        // One id can have several entries in the index, so the parent must be a folder of the same
        // fsKind as the file.
        for (const FoundEntry *p : gApp.FoundIdIndex.values(parent))
            if (p && IsFolderEntry(*p) && p->fsKind == e.fsKind) {
                folder = p;
                break;
            }
        if (!folder || folder->parentId == parent)
            break;
        int units = 0;
        // The length is bounded as well as ended by a zero unit, so a name without a terminator is
        // not read past kMaxEntryNameUnits.
        while (folder->name && units < kMaxEntryNameUnits && folder->name[units])
            ++units;
        names.prepend(folder->name ? QString::fromUtf16(folder->name, units) : QString());
        parent = folder->parentId;
    }
    return names.join(QLatin1Char('/')) + QLatin1Char('/');
}

qint64 SourceEndOf(const FileSystemReader &reader)
{
    // The first sector after the source, or 0 when its length is not known. A start of 2048 with
    // 1000 sectors gives 3048; a negative start counts as 0.
    return reader.SourceSectors > 0 ? qMax<qint64>(reader.SourceStart, 0) + reader.SourceSectors : 0;
}

} // namespace

quint8 QSavingFilesThread::HasherCodeOf(quint8 kind)
{
    switch (kind) {
    case 2: return HasherFat;
    case 3: return HasherExFat;
    case 4: return HasherNtfs;
    case 6: return HasherExt;
    // Classic HFS volumes are read by the HFS+ reader.
    case 7: case 8: return HasherHfsPlus;
    case 9: return HasherApfs;
    case 10: return HasherBtrfs;
    case 5: return HasherOptical;
    case 11: return HasherCloud;
    default: return 0;
    }
}

QString QSavingFilesThread::HashFolderPath(const FoundEntry &e)
{
    return ModelFolderPath(e);
}

// Keeps the order of `codes` and drops unknown codes, stored ones and repeats. If 1 and 2 are
// known codes and 1 is stored, the list 1, 2, 2 gives just 2. An empty result makes
// HashWithMissingCodes skip the file without reading it.
QList<quint8> QSavingFilesThread::MissingHashCodes(const FoundEntry &e, const QList<quint8> &codes)
{
    const QList<quint8> stored =
        FileHashTable.StoredCodes(qint32(e.parentId), qint32(e.id), e.attributes, e.fsKind);
    QList<quint8> missing;
    for (const quint8 code : codes)
        if (IsHashAlgorithmCode(code) && !stored.contains(code) && !missing.contains(code))
            missing.append(code);
    return missing;
}

namespace {

// One file hashed with the codes it lacks by `hasher`; values stored when
// it read the file whole.
template <typename Hasher>
bool HashWithMissingCodes(FoundEntry *e, const HashJobChoice &job, FileHasher *&current, const Hasher &hasher)
{
    if (job.ignoreSystemFiles && IsSystemFileEntry(*e))
        return false;
    FileHasher engine(QSavingFilesThread::MissingHashCodes(*e, job.codes));
    if (!engine.HasAlgorithms())
        return false;
    // `current` is the thread's currentHash by reference. HashSink picks the engine up from there,
    // so it must be set before the hasher runs, and reset right after, because the engine is a
    // local that dies with this call.
    current = &engine;
    const bool whole = hasher();
    current = nullptr;
    if (!whole) {
        qCDebug(lcFileHash).nospace() << "File Id: " << e->id << " not hashed while saving";
        return false;
    }
    // Stored under the same four entry values that MissingHashCodes looks up.
    RecordFileDigests(qint32(e->id), qint32(e->parentId), e->attributes, e->fsKind, engine.Finish());
    return true;
}

} // namespace

// Does nothing unless hashing during a save is chosen, and nothing for zip output or while the run
// is paused. The hasher's result is dropped: a file that got no hash value can still be saved.
void QSavingFilesThread::HashEntryData(FoundEntry *e, quint8 code)
{
    if (!e || !m_hashJob.duringSaving || zipOutput || gApp.ScanPaused)
        return;
    HashWithMissingCodes(e, m_hashJob, currentHash, [&] {
        switch (code) {
        case HasherFat: return HashFatEntry(e, true);
        case HasherNtfs: return HashNtfsEntry(e, true);
        case HasherExFat: return HashExFatEntry(e, true);
        case HasherExt: return HashExtEntry(e, true);
        case HasherHfsPlus: return HashHfsEntry(e, true);
        case HasherApfs: return HashApfsEntry(e, true);
        case HasherBtrfs: return HashBtrfsEntry(e, true);
        case HasherOptical: return HashOpticalEntry(e, true);
        case HasherCloud: return HashCloudEntry(e, true);
        default: return false;
        }
    });
}

// False means that a stop was requested and the saver should not go on. A failed hash does not
// give false.
bool QSavingFilesThread::HashBeforeSaving(FoundEntry *e, quint8 code)
{
    HashEntryData(e, code);
    return !gApp.SavingStopRequested;
}

void QSavingFilesThread::HashSelection()
{
    // Nothing is hashed of the device that took the scanned disk's number.
    if (const QString changed = ScannedSourceChange(); !changed.isEmpty()) {
        m_stopReason = changed;
        return;
    }
    // With no hasher for this file system the reason is set once, and the loop then passes over
    // each entry without reading.
    const quint8 code = HasherCodeOf(fileSysKind);
    if (code == 0)
        m_stopReason = tr("This program cannot hash the files of this file system.");
    unsigned long i = 0;
    // A copy: the walk never changes the model, but the index must not move under it.
    const QList<FoundEntry *> entries = gApp.FoundIdIndex.values();
    for (FoundEntry *e : entries) {
        // Counts every entry of the index, also folders and unticked files, so progress is sent at
        // 0, 4096, 8192 and so on.
        if (i % 4096 == 0)
            emit SavingProgress(i);
        ++i;
        if (!e || IsFolderEntry(*e) || !EntryChecked(e) || code == 0)
            continue;
        // After a stop the hashers return at once: the rest passes unread.
        if (gApp.SavingStopRequested)
            continue;
        currentFolderPath = ModelFolderPath(*e);
        HashWithMissingCodes(e, m_hashJob, currentHash, [&] {
            switch (code) {
            case HasherFat: return HashFatEntry(e, false);
            case HasherNtfs: return HashNtfsEntry(e, false);
            case HasherExFat: return HashExFatEntry(e, false);
            case HasherExt: return HashExtEntry(e, false);
            case HasherHfsPlus: return HashHfsEntry(e, false);
            case HasherApfs: return HashApfsEntry(e, false);
            case HasherBtrfs: return HashBtrfsEntry(e, false);
            case HasherOptical: return HashOpticalEntry(e, false);
            case HasherCloud: return HashCloudEntry(e, false);
            default: return false;
            }
        });
    }
}

// Stands where a saver would have its file writer. It accepts every block and leaves the error
// argument alone, so the sink itself never ends a copy. The engine pointer is taken when the sink
// is made: make it while currentHash is set, and do not keep it after that file.
QSavingFilesThread::ByteSink QSavingFilesThread::HashSink()
{
    FileHasher *hash = currentHash;
    return [hash](const quint8 *data, qint64 bytes, int *) {
        if (hash && bytes > 0)
            hash->Add(data, size_t(bytes));
        return true;
    };
}

// Decides whether the digest may be stored. An aborted walk returns false without a failure
// record; any other shortfall is collected, so that one message can name several causes, as in "3
// sectors could not be read; 512 bytes lie outside the source".
bool QSavingFilesThread::HashWalkEnded(const FoundEntry *e, const CopyResult &r)
{
    if (r.end == CopyEnd::Aborted)
        return false;
    QStringList why;
    if (r.end == CopyEnd::WriteFailed)
        why << tr("no memory to read it");
    if (!r.broken.isEmpty())
        why << r.broken;
    if (r.unreadableSectors)
        why << tr("%1 sectors could not be read").arg(r.unreadableSectors);
    // Either text has a %1 that takes the byte count; HashPlan sets m_missingReason when its plan
    // has a wording of its own.
    if (r.missingBytes)
        why << (m_missingReason.isEmpty() ? tr("%1 bytes lie outside the source") : m_missingReason)
                   .arg(r.missingBytes);
    if (why.isEmpty())
        return true;
    RecordFailure(e, tr("no hash value: %1").arg(why.join(QStringLiteral("; "))));
    return false;
}

// The place of the entry picks the way to read it, and the order counts: a find addressed by
// source sector goes to the raw reader first, then joined movies, then NTFS records. What is left
// is planned as a FAT file.
bool QSavingFilesThread::HashFatEntry(FoundEntry *e, bool askOnStop)
{
    CDosPartition *fat = gApp.FatReader;
    if (!fat)
        return false;
    const FoundPlace place = fat->PlaceOf(*e);
    if (std::holds_alternative<SourceSector>(place))
        return HashRawFoundFile(e, askOnStop);
    if (std::holds_alternative<VolumeSector>(place) && IsJoinedVideo(*e))
        return !zipOutput && HashJoinedVideoFile(e, askOnStop);
    if (e->fsKind == FsNtfs || e->dataStart == kForeignNtfsBase)
        return HashNtfsEntry(e, askOnStop);
    if (gApp.SavingStopRequested)
        return false;
    emit StepPrgValue();
    // A file of a deleted folder is hashed by its own entry: along its chain
    // when that entry is live.
    return HashPlan(e, PlanFatPieces(e, 0));
}

bool QSavingFilesThread::HashPlan(FoundEntry *e, const PiecePlan &plan)
{
    AnnounceFile(e, plan.pieces.size());
    if (hashOnly)
        currentFolderPath = ModelFolderPath(*e);
    if (!plan.notHandled.isEmpty()) {
        RecordFailure(e, tr("no hash value: %1").arg(plan.notHandled));
        return false;
    }
    if (zipOutput)
        return false;
    // HashWalkEnded does not see the plan, so the wording travels in this member. It is cleared
    // afterwards, or the next file's failure would carry it.
    m_missingReason = plan.missingReason;
    const bool ended = HashWalkEnded(e, CopyPieces(plan.pieces, plan.size, plan.sectorBytes, plan.read, HashSink()));
    m_missingReason.clear();
    return ended;
}

bool QSavingFilesThread::HashExFatEntry(FoundEntry *e, bool askOnStop)
{
    CexFAT *x = gApp.ExFatReader;
    if (!x)
        return false;
    const bool byPosition = e->entryFlags & kEntryRemnantOrSignature;
    // Only entries with the remnant mark are tested for a joined movie here. HashJoinedVideoFile
    // makes its own stop check.
    if (byPosition && IsJoinedVideo(*e))
        return HashJoinedVideoFile(e, askOnStop);
    if (gApp.SavingStopRequested)
        return false;
    if (e->fsKind == FsNtfs || e->dataStart == kForeignNtfsBase)
        return HashNtfsEntry(e, askOnStop);
    const PiecePlan plan = PlanExFatPieces(e, 0);
    emit StepPrgValue();
    return HashPlan(e, plan);
}

bool QSavingFilesThread::HashNtfsEntry(FoundEntry *e, bool askOnStop)
{
    // The size is unsigned in the entry; one that is negative when read as signed is refused
    // before any reader is used.
    if (gApp.SavingStopRequested || qint64(e->size) < 0)
        return false;
    // NTFS records found inside a FAT-family volume: the NTFS reader is
    // pointed at that volume for this file.
    const bool remnant = fileSysKind != 4 && (e->fsKind == FsNtfs || e->dataStart == kForeignNtfsBase);
    // The host is the reader of the volume being scanned. Each reader keeps the cluster size of
    // its NTFS remnants in a field of its own, so both are chosen together; a remnant without a
    // matching host is not hashed.
    const FileSystemReader *host = nullptr;
    quint16 remnantClusterSectors = 0;
    if (remnant && fileSysKind == 2 && gApp.FatReader) {
        host = gApp.FatReader;
        remnantClusterSectors = gApp.FatReader->NtfsRemnantClusterSectors;
    } else if (remnant && fileSysKind == 3 && gApp.ExFatReader) {
        host = gApp.ExFatReader;
        remnantClusterSectors = gApp.ExFatReader->NtfsRemnantCluster;
    } else if (remnant && fileSysKind == 6 && gApp.ExtReader) {
        host = gApp.ExtReader;
        remnantClusterSectors = gApp.ExtReader->NtfsSectorsPerCluster;
    } else if (remnant) {
        return false;
    }
    NTFileSys *ntfs = remnant ? EnsureNtfsReader() : gApp.NtfsReader;
    if (!ntfs)
        return false;
    // Asked for the NTFS volume's own entries only: the FAT, exFAT and ext hashers make their
    // movie test before they hand a remnant over.
    if (!remnant && IsJoinedVideo(*e))
        return HashJoinedVideoFile(e, askOnStop);
    emit StepPrgValue();
    AnnounceFile(e, 0);
    if (hashOnly)
        currentFolderPath = ModelFolderPath(*e);
    // Run lists the deep scan kept are not hashed: the entry's own record is.
    const CopyResult r = CopyContent(
        [&](const ContentSink &feed) {
            return remnant ? ntfs->FeedRemnantFile(*host, remnantClusterSectors, *e, feed, true)
                           : ntfs->FeedFileContent(*e, feed, true);
        },
        e->size, HashSink());
    return HashWalkEnded(e, r);
}

bool QSavingFilesThread::HashExtEntry(FoundEntry *e, bool askOnStop)
{
    LinuxFileSys *ext = gApp.ExtReader;
    if (!ext || gApp.SavingStopRequested || qint64(e->size) < 0)
        return false;
    // The movie test comes before the NTFS one, so a joined movie is never read through its NTFS
    // mark. Entries with neither go to the ext reader.
    if (IsJoinedVideo(*e))
        return !zipOutput && HashJoinedVideoFile(e, askOnStop);
    if (e->fsKind == FsNtfs || e->dataStart == kForeignNtfsBase)
        return HashNtfsEntry(e, askOnStop);
    emit StepPrgValue();
    AnnounceFile(e, 0);
    if (hashOnly)
        currentFolderPath = ModelFolderPath(*e);
    const CopyResult r = CopyContent(
        [&](const ContentSink &feed) { return ext->FeedExtFileContent(*e, feed, true); }, e->size, HashSink());
    return HashWalkEnded(e, r);
}

bool QSavingFilesThread::HashRawFoundFile(FoundEntry *e, bool askOnStop)
{
    Q_UNUSED(askOnStop);
    CDosPartition *fat = gApp.FatReader;
    if (!fat || gApp.SavingStopRequested)
        return false;
    emit StepPrgValue();
    AnnounceFile(e, 0);
    if (hashOnly)
        currentFolderPath = ModelFolderPath(*e);
    const quint32 sectorBytes = fat->SectorBytes();
    const qint64 sourceEnd = SourceEndOf(*fat);
    // The copy counts sectors unsigned while the reader takes them signed: a sector above the
    // signed maximum counts as a failed read instead of turning negative.
    const SectorReader read = [fat](quint64 sector, quint32 count, void *buffer) {
        return sector <= quint64(std::numeric_limits<qint64>::max())
            && fat->ReadSourceSectors(qint64(sector), buffer, count);
    };
    // With 512-byte sectors one chunk is 2048 * 512 = 1048576 bytes. The plan gives the runs in
    // file order, which the digest depends on.
    return HashWalkEnded(e, CopyByteRuns(FoundByContentPlan(*e, sectorBytes, sourceEnd), kRawChunkSectors,
                                         sectorBytes, sourceEnd, read, HashSink()));
}

// Serves several file systems: SplitVideoFirstSector uses fileSysKind to supply both the first
// sector and the reader, so nothing here depends on one volume type. The reader pointer is tested
// before it is dereferenced below.
bool QSavingFilesThread::HashJoinedVideoFile(FoundEntry *e, bool askOnStop)
{
    Q_UNUSED(askOnStop);
    if (gApp.SavingStopRequested)
        return false;
    emit StepPrgValue();
    AnnounceFile(e, 0);
    if (hashOnly)
        currentFolderPath = ModelFolderPath(*e);
    SourceFirstSector start;
    if (!SplitVideoFirstSector(*e, fileSysKind, &start) || !start.reader) {
        // A save run reports it with the saver's own failure.
        if (hashOnly)
            RecordFailure(e, tr("no hash value: the movie's first sector is not known"));
        return false;
    }
    FileSystemReader &reader = *start.reader;
    const CopyResult r = CopyContent(
        [&](const ContentSink &feed) { return FeedSplitCameraVideo(reader, start.sector, e->rawDetail, e->size, feed); },
        e->size, HashSink(), true);
    return HashWalkEnded(e, r);
}
