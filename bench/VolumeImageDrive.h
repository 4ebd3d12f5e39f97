// A volume image as the drive list enters it, for the benches that run a
// reader straight: the whole file is the volume, read through the image
// path, and the drive is the selected one.
#pragma once

#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"

#include <QFileInfo>
#include <QString>

// The drive (freed by the caller with FreeDrive) of `image` with file-system
// kind `fileSysKind`, selected, with the program reading the image.
inline Drive *SelectVolumeImage(const QString &image, quint8 fileSysKind)
{
    const qint64 bytes = QFileInfo(image).size();
    Drive *drive = NewDrive(DriveKindVolumeImage);
    drive->SetImagePath(image);
    VolumeRecord *volume = drive->Volume();
    volume->SectorUnits = 1;
    volume->SectorCount = bytes / 512;
    volume->EndSector = volume->SectorCount - 1;
    volume->FileSysKind = fileSysKind;
    volume->DriveNumber = 255;
    gApp.SelectedDrive = drive;
    gApp.ImageFilePath = image;
    gApp.ImageFileMode = 1;
    return drive;
}
