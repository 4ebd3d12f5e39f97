// A volume image as the drive list enters it, for the benches that run a
// reader straight: the whole file is the volume, read through the image
// path, and the drive is the selected one.
#pragma once

#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "tests/support/ImageVolumeScan.h"

#include <QString>

// The drive (freed by the caller with FreeDrive) of `image` with file-system
// kind `fileSysKind`, selected, with the program reading the image.
inline Drive *SelectVolumeImage(const QString &image, quint8 fileSysKind)
{
    Drive *drive = NewWholeImageVolume(image, fileSysKind, 0);
    gApp.SelectedDrive = drive;
    gApp.ImageFilePath = image;
    gApp.ImageFileMode = 1;
    return drive;
}
