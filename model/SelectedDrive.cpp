/*
 * Copies what the records know about a drive into plain structs, so callers need not follow the
 * record pointers themselves. DriveFactsOf takes a given drive and gathers the full set, and
 * SelectedDriveFacts applies it to gApp.SelectedDrive. SelectedDriveKindFacts reads the same
 * pointer but fills only the kind and volume fields. Each presence flag is set only when the
 * record behind it exists.
 */
#include "model/DriveFacts.h"

#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"

#include <QFileInfo>

DriveFacts DriveFactsOf(const Drive *drive)
{
    DriveFacts facts;
    if (!drive)
        return facts;
    facts.present = true;
    facts.driveKind = drive->Kind;
    facts.displayName = drive->GetDisplayName();
    // An image drive listed without a display name goes by its file's name.
    if (facts.displayName.isEmpty() && IsImageKind(drive->Kind))
        facts.displayName = QFileInfo(drive->GetImagePath()).fileName();
    if (const VolumeRecord *volume = drive->Volume()) {
        facts.hasVolume = true;
        facts.volumeLabel = volume->GetLabel();
        facts.volumeRootPath = volume->GetShortName();
        facts.volumeRawMark = volume->RawRegion;
        facts.fileSysKind = volume->FileSysKind;
    }
    // Model and serial need both a disk record and its identity. A disk without an identity leaves
    // hasDiskIdentity and both texts at their defaults.
    if (const DiskRecord *disk = drive->Disk()) {
        if (const DiskIdentity *identity = disk->Identity) {
            facts.hasDiskIdentity = true;
            facts.diskModel = identity->GetModel();
            facts.diskSerial = identity->GetSerial();
        }
    }
    return facts;
}

DriveFacts SelectedDriveFacts()
{
    return DriveFactsOf(gApp.SelectedDrive);
}

DriveKindFacts SelectedDriveKindFacts()
{
    DriveKindFacts facts;
    const Drive *drive = gApp.SelectedDrive;
    if (!drive)
        return facts;
    facts.present = true;
    facts.driveKind = drive->Kind;
    if (const VolumeRecord *volume = drive->Volume()) {
        facts.hasVolume = true;
        facts.volumeRawMark = volume->RawRegion;
        facts.fileSysKind = volume->FileSysKind;
    }
    return facts;
}
