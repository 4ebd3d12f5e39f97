// What the model reads of the drive being scanned: the fields that name a
// scan's root and that decide whether a signature scan files its folders
// under category folders.
#pragma once

#include <QString>

struct Drive;

// What IsCategoryPathDrive reads of a drive, without the texts (names,
// label, root path, identity): cheap enough to ask for every inserted entry.
struct DriveKindFacts
{
    bool present = false;     // a drive is selected
    quint8 driveKind = 0xFF;  // DriveKind
    bool hasVolume = false;   // a volume kind with its volume record
    quint8 volumeRawMark = 0; // 16: entered without a usable file system
    quint8 fileSysKind = 0;   // FileSysKind
};

struct DriveFacts : DriveKindFacts
{
    QString displayName;      // the drive's first name field (image kinds: the image name)
    // Volume kinds: their volume record.
    QString volumeLabel;
    QString volumeRootPath;   // such as D:\ (UTF-16 in the record)
    // Disk kinds: their identity, when one was read.
    bool hasDiskIdentity = false;
    QString diskModel;
    QString diskSerial;
};

// The facts of a drive-list node (null: present false).
DriveFacts DriveFactsOf(const Drive *drive);
// The facts of GlobalApp::SelectedDrive.
DriveFacts SelectedDriveFacts();
// The same without the texts.
DriveKindFacts SelectedDriveKindFacts();

// Which texts a root caption may use.
enum class RootNameRule {
    Full,             // images, volumes and disks
    ImagesAndVolumes, // other kinds give an empty name
};

// The name of a scan's root after its drive:
//  - disk, optical and volume images (kinds 6 to 10): the display name;
//  - volumes: label + " (" + root path without "\" + ")", e.g. "Data (D:)";
//  - fixed disk (0) with an identity: model + " (" (or "(" alone when the
//    model is empty) + serial (or "Untitled Disk") + ")";
//  - removable disk (4) with an identity: the model;
//  - kinds 0 and 4 still unnamed: "Untitled Disk";
//  - any other kind: empty.
QString RootNameFor(const DriveFacts &drive, RootNameRule rule = RootNameRule::Full);

// A signature scan files its folders under category folders on physical
// and image disks, and on volumes that the drive list entered without a
// usable file system.
bool IsCategoryPathDrive(const DriveKindFacts &drive);
