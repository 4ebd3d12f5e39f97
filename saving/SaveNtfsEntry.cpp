// The NTFS saver: every way an NTFS file's data is found (kept run lists,
// data located by position, resident values, run lists with LZNT1 units and
// holes) goes through the NTFS reader's one walk over a file's data, the
// walk its hashing uses, and from there into the run's output.
#include "saving/QSavingFilesThread.h"

#include "core/GlobalApp.h"
#include "fs/common/FileSystemReader.h"
#include "fs/ntfs/NTFileSys.h"
#include "fs/ntfs/NtfsRecords.h"
#include "model/FoundEntry.h"

#include <QByteArray>

bool QSavingFilesThread::SaveNtfsEntry(FoundEntry *e, quint8 deletedFolder)
{
    Q_UNUSED(deletedFolder);
    NTFileSys *ntfs = gApp.NtfsReader;
    if (!ntfs)
        return SaveNotHandled(e, tr("the NTFS reader is not available"));
    if (!HashBeforeSaving(e, 2))
        return false;
    if (IsJoinedVideo(*e))
        return SaveJoinedVideoFile(e);
    if (e->journalSize == 1)
        return SaveNtfsKeptRunsEntry(e);
    clusterSectors = ntfs->SectorsPerCluster;
    const ContentWalk walk = [&](const ContentSink &feed) { return ntfs->FeedFileContent(*e, feed, false); };
    return SaveWalkedFile(e, walk, [&] { SaveExtentFile(e, currentFileName, walk); });
}

bool QSavingFilesThread::SaveNtfsKeptRunsEntry(FoundEntry *e)
{
    NTFileSys *ntfs = gApp.NtfsReader;
    if (!ntfs)
        return SaveNotHandled(e, tr("the NTFS reader is not available"));
    if (gApp.SavingStopRequested)
        return false;
    emit StepPrgValue();
    AnnounceFile(e, 0);
    const bool compressed = e->entryFlags & kEntryCompressedOrFatChain;
    const NtfsEmptyDeletedFile *node =
        (e->entryFlags & kEntryRemnantOrSignature) ? nullptr : ntfs->KeptRunsOf(e->id);
    QByteArray runs;
    if (node && node->runRecords) {
        const qint64 recordBytes = compressed ? kCompressedRunRecordBytes : kRunRecordBytes;
        // The node owns count records; a count beyond what a run list can
        // hold is a damaged node.
        const qint64 bytes = qint64(node->runRecordCount) * recordBytes;
        if (bytes > 0 && bytes <= (qint64(1) << 30))
            runs = QByteArray(reinterpret_cast<const char *>(node->runRecords), int(bytes));
    }
    const ContentWalk walk = [&](const ContentSink &feed) {
        return ntfs->WalkRunContent(runs, compressed, e->size, feed, false);
    };
    const bool ok = WriteWalk(e, [&](const ByteSink &sink) {
        if (runs.isEmpty()) {
            CopyResult r;
            if (e->size)
                r.broken = tr("no run list was kept for this file");
            return r;
        }
        return CopyContent(walk, e->size, sink);
    });
    if (!runs.isEmpty())
        SaveExtentFile(e, currentFileName, walk);
    AfterFile();
    return ok;
}

bool QSavingFilesThread::SaveNtfsRemnantEntry(FoundEntry *e, const FileSystemReader &host, quint16 remnantClusterSectors)
{
    NTFileSys *ntfs = EnsureNtfsReader();
    if (!ntfs)
        return SaveNotHandled(e, tr("the NTFS reader is not available"));
    const ContentWalk walk = [&](const ContentSink &feed) {
        return ntfs->FeedRemnantFile(host, remnantClusterSectors, *e, feed, false);
    };
    return SaveWalkedFile(e, walk, [&] { SaveExtentFile(e, currentFileName, walk); });
}
