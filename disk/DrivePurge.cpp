#include "disk/DrivePurge.h"

#include "core/GlobalApp.h"
#include "disk/DriveList.h"
#include "disk/DriveRecords.h"

#include <QMutexLocker>

namespace {

bool KindIn(quint8 kind, std::initializer_list<quint8> kinds)
{
    for (quint8 k : kinds) {
        if (k == kind)
            return true;
    }
    return false;
}

} // namespace

bool InDrivePurge(const Drive &drive, DrivePurge purge)
{
    switch (purge) {
    case DrivePurge::Transient:
        return KindIn(drive.Kind, {2, 3, 6, 7, 9, 10, 13, 14});
    case DrivePurge::FoundPartitions:
        return KindIn(drive.Kind, {2, 3, 13, 14});
    case DrivePurge::ImagePartitions:
        return KindIn(drive.Kind, {13, 14});
    case DrivePurge::VirtualRaid:
        return KindIn(drive.Kind, {16, 17, 18, 19});
    case DrivePurge::ImageSources:
        return KindIn(drive.Kind, {6, 7, 9, 10});
    case DrivePurge::SavedSearch:
        return (drive.Flags & 0x0F) != 0;
    case DrivePurge::ScannedSource:
        if (KindIn(drive.Kind, {2, 3, 13, 14}))
            return true;
        if (KindIn(drive.Kind, {0, 4}))
            return drive.Disk() && drive.Disk()->VirtualDiskMark == 11;
        if (KindIn(drive.Kind, {1, 24, 25, 26, 27}))
            return drive.Volume() && drive.Volume()->VirtualVolumeMark == 10;
        return false;
    }
    return false;
}

int PurgeDriveList(DrivePurge purge)
{
    return PurgeDriveList([purge](const Drive &drive) { return InDrivePurge(drive, purge); });
}

int PurgeDriveList(const std::function<bool(const Drive &)> &remove)
{
    QMutexLocker lock(&DriveListBuildLock());
    int removed = 0;
    Drive *previous = nullptr;
    Drive *node = gApp.DriveList;
    while (node) {
        Drive *next = node->Next;
        if (remove(*node)) {
            if (previous)
                previous->Next = next;
            else
                gApp.DriveList = next;
            FreeDrive(node);
            ++removed;
        } else {
            previous = node;
        }
        node = next;
    }
    gApp.DriveListTail = previous;
    if (removed)
        NoteDriveListChanged();
    return removed;
}

int PurgeImageDrives()
{
    bool pathGone = false;
    const QString imagePath = gApp.ImageFilePath;
    // FreeDrive clears a selection of the nodes that go.
    const int removed = PurgeDriveList([&](const Drive &drive) {
        if (!InDrivePurge(drive, DrivePurge::ImageSources))
            return false;
        pathGone = pathGone || (!imagePath.isEmpty() && drive.GetImagePath() == imagePath);
        return true;
    });
    if (pathGone)
        gApp.ImageFilePath.clear();
    return removed;
}
