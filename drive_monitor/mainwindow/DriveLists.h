// The drive monitor's three disk lists: the main window's drive bar and the
// clone page's source and destination lists, one entry per fixed or
// removable disk of gApp.DriveList, each carrying 128 + the disk's number
// (0 for a disk without disk facts). The main window owns the lists and the
// entry-to-id hashes; these work on them.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

class QComboBox;
struct Drive;
namespace monitor {
struct DiskInfoRecord;
}

struct DriveListTargets
{
    QComboBox *DriveCombobox = nullptr;
    QComboBox *SourceComboBox = nullptr;
    QComboBox *DestinationComboBox = nullptr;
    QHash<int, int> *DriveIdByEntry = nullptr;      // entry index -> Drive id
    QHash<int, int> *CloneDriveIdByEntry = nullptr; // the clone page's copy; may be null
};

// Where the boot disk's detection looks: a null mountinfo text reads this
// process's own.
struct BootDiskSources
{
    QByteArray mountInfo;
    QString sysRoot = QStringLiteral("/sys");
};

// The first fixed or removable disk node of gApp.DriveList with this id.
Drive *DiskDriveOfId(int id);

// Makes the disk of an entry the selected drive: gApp.SelectedDrive (null
// first, null when the entry names no disk) and, when it names one,
// gMonitor.SelectedSizeText.
void SelectDriveOfEntry(const QHash<int, int> &driveIdByEntry, int entry);

// Refills the three lists and the hashes; writes each disk's display name
// and 8-bit size text into its node. While the boot disk was not found, it
// looks for it and its media type first.
void FillDriveLists(const DriveListTargets &targets, const BootDiskSources &boot = {});

// Writes a disk node's display name ("<model> (<serial>)" for a fixed disk,
// "Removable Drive" otherwise) and its 8-bit size text.
void RefreshDiskNode(Drive *drive);

// The first disk facts of a drive number (null when none).
const monitor::DiskInfoRecord *DiskInfoOfNumber(int driveNumber);

// A disk's entry in the clone page's lists: its drive number (128 + the
// disk's number) and its text, for a fixed disk the first known of its
// smartctl model, identity model and identity serial, for a removable disk
// its enumerated model; "Disk Drive <n>" when nothing is known, also for a
// disk without disk facts.
struct CloneListEntry
{
    QString text;
    int value = 0;
};
CloneListEntry CloneListEntryOf(const Drive *drive);
