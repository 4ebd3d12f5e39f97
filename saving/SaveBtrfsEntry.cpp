// The BTRFS saver and hasher: every found file goes through the BTRFS
// reader's one walk over its data (extents in file order, holes and
// preallocated ranges as zeros, compressed extents expanded, files found by
// their content from where they lie) into the run's output or the current
// hash. A walk that cannot go through a file (an encrypted extent, one that
// does not expand, one outside the volume's chunks) ends it as not saved
// whole, with the walk's reason; stored bytes of a compressed extent are
// never written as the file's content. Finder records (names containing
// ".DS_Store") are neither written nor hashed.
#include "saving/QSavingFilesThread.h"

#include "core/GlobalApp.h"
#include "fs/ext_btrfs/BTRFS.h"
#include "model/FoundEntry.h"

namespace {

// Camera raw photos, whose JPEG previews are saved beside them.
const char *const kCameraRawExtensions[] = {"NEF", "CRW", "CR2", "ORF", "SR2", "IIQ", "SRF", "RAF", "MRW", "PEF",
                                            "ARW", "DNG", "ERF", "NRW", "MOS", "RAW", "X3F", "KDC", "SRW", "CR3"};

bool FoundByContent(const FoundEntry &e)
{
    return e.entryFlags & kEntryRemnantOrSignature;
}

} // namespace

bool QSavingFilesThread::HasCameraRawExtension(const QString &name)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    const QString extension = name.mid(dot + 1).toUpper();
    for (const char *raw : kCameraRawExtensions)
        if (extension == QLatin1String(raw))
            return true;
    return false;
}

bool QSavingFilesThread::SaveBtrfsEntry(FoundEntry *e, quint8 deletedFolder)
{
    Q_UNUSED(deletedFolder);
    BTRFS *btrfs = gApp.BtrfsReader;
    if (!btrfs)
        return SaveNotHandled(e, tr("the BTRFS reader is not available"));
    // Finder records: nothing is written; a plain run passes over them.
    if (!FoundByContent(*e) && IsFinderRecordName(*e))
        return !zipOutput;
    if (!HashBeforeSaving(e, HasherCodeOf(10)))
        return false;
    // Unreadable sectors are written as zeros and counted.
    const ContentWalk walk = [btrfs, e](const ContentSink &feed) {
        return btrfs->FeedBtrfsFileContent(*e, feed, false);
    };
    return SaveWalkedFile(e, walk, [&] { SaveBtrfsPreviews(e, currentFileName, walk); });
}

bool QSavingFilesThread::HashBtrfsEntry(FoundEntry *e, bool askOnStop)
{
    // A stop in a hash-only run ends it without a question (PollStop).
    Q_UNUSED(askOnStop);
    BTRFS *btrfs = gApp.BtrfsReader;
    if (!btrfs || gApp.SavingStopRequested || qint64(e->size) < 0 || (!FoundByContent(*e) && IsFinderRecordName(*e)))
        return false;
    emit StepPrgValue();
    AnnounceFile(e, 0);
    if (hashOnly)
        currentFolderPath = HashFolderPath(*e);
    // A value only from every byte of the file: an unreadable sector ends the walk.
    const CopyResult r = CopyContent(
        [btrfs, e](const ContentSink &feed) { return btrfs->FeedBtrfsFileContent(*e, feed, true); }, e->size,
        HashSink());
    return HashWalkEnded(e, r);
}

void QSavingFilesThread::SaveBtrfsPreviews(FoundEntry *e, const QString &photoName, const ContentWalk &walk)
{
    BTRFS *btrfs = gApp.BtrfsReader;
    if (!btrfs || !e || !e->extent)
        return;
    // A file found by its content lies in consecutive sectors: the walk
    // from its first one.
    if (FoundByContent(*e)) {
        SaveExtentFile(e, photoName, walk);
        return;
    }
    if (!HasCameraRawExtension(photoName))
        return;
    // A photo listed by its inode: only the preview's own bytes, wherever
    // its extents put them (expanded when compressed).
    WritePreviews(e, photoName, [&](quint64 offset, quint64 length, const ByteSink &sink) {
        CopyResult r;
        const ContentFeedResult f = btrfs->FeedBtrfsFileRange(
            *e, offset, length,
            [&](const quint8 *data, quint32 bytes) {
                if (gApp.SavingStopRequested) {
                    r.end = CopyEnd::Aborted;
                    return false;
                }
                if (!sink(data, bytes, &r.error)) {
                    r.end = CopyEnd::WriteFailed;
                    return false;
                }
                r.written += bytes;
                return true;
            },
            false);
        r.unreadableSectors = f.unreadableSectors;
        if (f.broken && r.end == CopyEnd::Done)
            r.broken = QString::fromLatin1(f.broken);
        return r;
    });
}
