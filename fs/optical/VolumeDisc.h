// A UDF volume on a disk, a partition or inside an image file (mkudffs on a
// USB stick, a drive formatted for every system) is read as a disc: the
// optical scan reads it through a disc device over the volume's bytes,
// which come through the sector dispatcher like every other read of the
// selected drive, and its files are listed and saved as a disc's are.
#pragma once

#include <QString>

struct Drive;

// A volume the drive list names UDF (FileSysUdf).
bool IsUdfVolumeDrive(const Drive *drive);

// Makes the UDF volume `drive` (the selected drive, which stays selected)
// the optical source: its disc device in GlobalApp::OpticalDriveHandle,
// its record in GlobalApp::OpticalDriveInfo (made when there is none)
// selected and scanned, GlobalApp::OpticalSourceSelected set; the optical
// engines of an earlier disc go. False with `error` set when the volume
// cannot be read as a disc; the optical source is then left unset.
bool OpenUdfVolumeAsDisc(Drive &drive, QString *error);

// Lets go of a volume opened as a disc (not of an optical drive): the
// optical source is unset when it is one.
void ReleaseUdfVolumeDisc();
