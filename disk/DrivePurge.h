// Removal of the drive entries that a flow added for a while (lost
// partitions found by a search, image files and what was found inside them,
// the disks and volumes of an opened virtual-machine image, the virtual
// RAID disk and its volumes) from the
// program-wide drive list.
#pragma once

#include <functional>

struct Drive;

// The sets of entries the purges remove.
enum class DrivePurge {
    Transient,        // kinds 2, 3, 6, 7, 9, 10, 13, 14
    ScannedSource,    // kinds 2, 3, 13, 14 and the virtual-machine disks and volumes
    FoundPartitions,  // kinds 2, 3, 13, 14
    ImagePartitions,  // kinds 13, 14
    VirtualRaid,      // kinds 16, 17, 18, 19: the virtual RAID disk and its volumes
    SavedSearch,      // read back from a search file (any of flag bits 0 to 3)
    ImageSources,     // kinds 6, 7, 9, 10: image files and the volumes found inside them
};

// Whether `drive` belongs to the set.
bool InDrivePurge(const Drive &drive, DrivePurge purge);

// Unlinks and frees every node of GlobalApp::DriveList in the set, holding
// DriveListBuildLock() so that no build changes the list meanwhile. The
// head moves on when the first node goes; GlobalApp::DriveListTail is left
// on the last remaining node (null for an empty list), so that appending
// goes on after it. Returns how many nodes were removed.
int PurgeDriveList(DrivePurge purge);
// The same for the nodes that `remove` picks.
int PurgeDriveList(const std::function<bool(const Drive &)> &remove);

// The image sources of the last loaded image go (DrivePurge::ImageSources);
// GlobalApp::SelectedDrive is cleared when it was one of them (as by every
// purge) and GlobalApp::ImageFilePath when it named one, so that nothing is
// left pointing at a freed node or reading an image no longer listed.
// Returns how many nodes were removed.
int PurgeImageDrives();
