// The HFS+ and APFS savers and hashers: every found file goes through its
// reader's one walk over the file's data (the walk the reader's own hashing
// uses) and from there into the run's output. On HFS+ the data fork is the
// file; a resource fork that holds bytes is written beside it as
// "<name>.rsrc" (a second archive entry), so nothing of the file is lost and
// the saved file still matches what other tools give for it. Finder records
// (names containing ".DS_Store") are never written and never hashed.
#include "saving/QSavingFilesThread.h"

#include "core/GlobalApp.h"
#include "fs/hfs_apfs/HfsRecords.h"
#include "fs/hfs_apfs/MacFileSys.h"
#include "fs/hfs_apfs/QAPFS.h"
#include "model/FoundEntry.h"

#include <cstring>
#include <functional>
#include <vector>

namespace {

enum MacHasherCode : quint8 { HasherHfsPlus = 5, HasherApfs = 6 };

// The resource fork's length a catalog file's forks block records; 0 without one.
quint64 ResourceForkBytes(const FoundEntry &e)
{
    if (!e.forks || e.fsKind != FsHfsPlus || (e.entryFlags & kEntryRemnantOrSignature))
        return 0;
    HfsEntryForks forks;
    ReadEntryForks(e, forks);
    return forks.resourceSize;
}

// The readers hand a file over one allocation block at a time (often 2 or
// 4 KiB); the target takes it in pieces of up to this many bytes.
constexpr size_t kWritePieceBytes = 1 << 20;

// `walk` with its blocks gathered into larger pieces before they reach
// `feed`; what the walk met (unreadable sectors, a break) stays as it was.
ContentFeedResult GatheredWalk(const std::function<ContentFeedResult(const ContentSink &)> &walk,
                               const ContentSink &feed)
{
    std::vector<quint8> piece;
    piece.reserve(kWritePieceBytes);
    bool refused = false;
    const auto hand = [&](const quint8 *data, size_t bytes) {
        refused = !feed(data, quint32(bytes));
        return !refused;
    };
    ContentFeedResult r = walk([&](const quint8 *data, quint32 bytes) {
        if (!piece.empty() && piece.size() + bytes > kWritePieceBytes) {
            if (!hand(piece.data(), piece.size()))
                return false;
            piece.clear();
        }
        if (bytes >= kWritePieceBytes)
            return hand(data, bytes);
        piece.insert(piece.end(), data, data + bytes);
        return true;
    });
    if (!refused && !piece.empty() && !hand(piece.data(), piece.size()))
        r.stopped = true;
    return r;
}

} // namespace

bool QSavingFilesThread::IsFinderRecordName(const FoundEntry &e)
{
    if (!e.name)
        return false;
    return QString::fromUtf16(e.name, GetEntryNameUnits(e.name)).contains(QLatin1String(".DS_Store"));
}

// --- The shared road ----------------------------------------------------------------------

bool QSavingFilesThread::SaveMacEntry(FoundEntry *e, quint8 hasherCode, const ContentWalk &walk, bool resourceFork)
{
    // Finder records: nothing is written; a plain run passes over them.
    if (IsFinderRecordName(*e))
        return !zipOutput;
    if (!HashBeforeSaving(e, hasherCode))
        return false;
    if (IsJoinedVideo(*e))
        return SaveJoinedVideoFile(e);
    if (gApp.SavingStopRequested)
        return false;
    emit StepPrgValue();
    if (qint64(e->size) < 0)
        return SaveNotHandled(e, tr("the recorded size is not valid"));
    AnnounceFile(e, 0);
    const int failuresBefore = m_failures.size();
    const ContentWalk gathered = [&walk](const ContentSink &feed) { return GatheredWalk(walk, feed); };
    bool ok = WriteWalk(e, [&](const ByteSink &sink) { return CopyContent(gathered, e->size, sink); });
    if (resourceFork && ok && m_failures.size() == failuresBefore && !gApp.SavingStopRequested)
        ok = SaveHfsResourceFork(e) && ok;
    // A camera photo's previews, also when the photo itself was skipped.
    SaveExtentFile(e, currentFileName, walk);
    AfterFile();
    return ok;
}

bool QSavingFilesThread::HashMacEntry(FoundEntry *e, bool askOnStop, const ContentWalk &walk)
{
    if (gApp.SavingStopRequested || qint64(e->size) < 0 || IsFinderRecordName(*e))
        return false;
    if (IsJoinedVideo(*e))
        return !zipOutput && HashJoinedVideoFile(e, askOnStop);
    emit StepPrgValue();
    AnnounceFile(e, 0);
    if (hashOnly)
        currentFolderPath = HashFolderPath(*e);
    return HashWalkEnded(e, CopyContent(walk, e->size, HashSink()));
}

// --- HFS+ ------------------------------------------------------------------------------------

bool QSavingFilesThread::SaveHfsEntry(FoundEntry *e, quint8 deletedFolder)
{
    Q_UNUSED(deletedFolder);
    MacFileSys *hfs = gApp.HfsReader;
    if (!hfs)
        return SaveNotHandled(e, tr("the HFS+ reader is not available"));
    // Catalog files, NTFS and FAT records found inside the volume and files
    // found by their content: the reader knows where each lies.
    return SaveMacEntry(
        e, HasherHfsPlus, [hfs, e](const ContentSink &feed) { return hfs->FeedEntryContent(*e, feed); }, true);
}

bool QSavingFilesThread::SaveHfsResourceFork(FoundEntry *e)
{
    const quint64 bytes = ResourceForkBytes(*e);
    MacFileSys *hfs = gApp.HfsReader;
    if (bytes == 0 || !hfs)
        return true;
    const ContentWalk walk = [&](const ContentSink &feed) {
        HfsExtent *extents = hfs->GetResourceForkExtents(e);
        ContentFeedResult r = hfs->FeedForkContent(extents, bytes, feed);
        FreeHfsExtents(extents);
        return r;
    };
    // The fork is a second file of the same entry: it neither counts as a
    // saved file of its own nor hides a failure of its own.
    const QString dataName = currentFileName;
    const quint32 savedBefore = m_savedCount;
    const int failuresBefore = m_failures.size();
    currentFileName = dataName + QStringLiteral(".rsrc");
    const bool ok = WriteWalk(e, [&](const ByteSink &sink) { return CopyContent(walk, bytes, sink); });
    currentFileName = dataName;
    m_savedCount = savedBefore;
    for (int i = failuresBefore; i < m_failures.size(); ++i) {
        const int colon = m_failures[i].indexOf(QStringLiteral(": "));
        if (colon > 0)
            m_failures[i].insert(colon + 2, tr("resource fork: "));
    }
    return ok && m_failures.size() == failuresBefore;
}

bool QSavingFilesThread::HashHfsEntry(FoundEntry *e, bool askOnStop)
{
    MacFileSys *hfs = gApp.HfsReader;
    // The data fork is the file: its digest is the one other tools give.
    return hfs && HashMacEntry(e, askOnStop, [hfs, e](const ContentSink &feed) { return hfs->FeedEntryContent(*e, feed); });
}

// --- APFS ------------------------------------------------------------------------------------

bool QSavingFilesThread::SaveApfsEntry(FoundEntry *e, quint8 deletedFolder)
{
    Q_UNUSED(deletedFolder);
    QAPFS *apfs = gApp.ApfsReader;
    if (!apfs)
        return SaveNotHandled(e, tr("the APFS reader is not available"));
    // Extents in file order, a block a read (decrypted on encrypted
    // volumes), holes as zeros; files found by content as they lie.
    return SaveMacEntry(
        e, HasherApfs, [apfs, e](const ContentSink &feed) { return apfs->FeedEntryContent(*e, feed); }, false);
}

bool QSavingFilesThread::HashApfsEntry(FoundEntry *e, bool askOnStop)
{
    QAPFS *apfs = gApp.ApfsReader;
    return apfs
        && HashMacEntry(e, askOnStop, [apfs, e](const ContentSink &feed) { return apfs->FeedEntryContent(*e, feed); });
}
