// The AFF4-L logical-image saver and hasher: a file of the image is found
// in the image's file list by its id and parent id and its chunks are read
// from the image's ZIP container (fs/logical_image), expanded where they
// are LZ4 blocks, into the run's output or the current hash. A chunk that
// cannot be read or expanded leaves zeros in its place and the file is
// listed as not saved whole; a file the list does not hold is not written.
#include "saving/QSavingFilesThread.h"

#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "fs/logical_image/LogicalImageFile.h"
#include "model/FoundEntry.h"

namespace {

// The container file: the selected drive's image path.
QString ContainerPath()
{
    const Drive *drive = gApp.SelectedDrive;
    return drive ? drive->GetImagePath() : QString();
}

ContentFeedResult FeedEntry(const FoundEntry &e, const QString &container, const ContentSink &sink)
{
    ContentFeedResult r;
    const CloudFileItem *item = FindCloudFileItem(gApp.CloudFileList, e.id, e.parentId);
    if (!item)
        // An empty file needs no item; any other is not in the image.
        return e.size == 0 ? r : r.Broken("the image's file list does not hold it");
    return FeedCloudFile(container, *item, e.size, sink);
}

} // namespace

bool QSavingFilesThread::SaveCloudEntry(FoundEntry *e, quint8 deletedFolder)
{
    Q_UNUSED(deletedFolder);
    if (!HashBeforeSaving(e, HasherCodeOf(11)))
        return false;
    const QString container = ContainerPath();
    return SaveWalkedFile(
        e, [e, container](const ContentSink &feed) { return FeedEntry(*e, container, feed); }, [] {});
}

bool QSavingFilesThread::HashCloudEntry(FoundEntry *e, bool askOnStop)
{
    // A stop in a hash-only run ends it without a question (PollStop).
    Q_UNUSED(askOnStop);
    if (gApp.SavingStopRequested || qint64(e->size) < 0)
        return false;
    emit StepPrgValue();
    AnnounceFile(e, 0);
    if (hashOnly)
        currentFolderPath = HashFolderPath(*e);
    const QString container = ContainerPath();
    const CopyResult r = CopyContent(
        [e, &container](const ContentSink &feed) { return FeedEntry(*e, container, feed); }, e->size, HashSink());
    return HashWalkEnded(e, r);
}
