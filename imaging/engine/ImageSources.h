// Disk-image files (".img") as scan sources of the Recover From Image page:
// the image's sector size, the image itself as the selected drive, one of
// its volumes as the selected drive, and the sector reads of an image file.
//
// The image is only ever read. Everything here runs in the GUI thread; the
// drive-list edits hold DriveListBuildLock(), so a list rebuild waits for
// them (and they for it).
#pragma once

#include <QString>
#include <QtGlobal>

// The image's sector size in 512-byte units from its trailer: the trailer's
// SectorSize / 512, 1 below 512 bytes, for an empty path or a file that
// cannot be opened or is shorter than a trailer.
quint32 GetImageSectorUnits(const QString &imagePath);

struct ImageTail;

// The size text of the image as a disk or volume: its counted sectors in
// its own sector size, as the drive records write sizes. Every list that
// shows the image (this page's row, the loaded drive, the imaging page)
// takes this text, so one image reads alike everywhere.
QString ImageSizeText(const ImageTail &tail);

enum class ImageLoadResult {
    Loaded,     // the image's Drive is GlobalApp::SelectedDrive
    Undefined,  // missing, unreadable, not named "*.img" or damaged: the user is told
    NotOurs,    // empty path or another product's signature: nothing changes, nothing is told
};

// Builds a Drive of the image's type (6, 7 or 9) around a copy of the
// record stored before its trailer, after removing every image and
// image-volume Drive (kinds 6, 7, 9, 10) of earlier selections, and makes
// it GlobalApp::SelectedDrive with GlobalApp::ImageFilePath set. Only
// Loaded changes the list or the selection.
ImageLoadResult LoadImageDrive(const QString &imagePath);

// Has the drive-list builder's image walkers add the image's volumes as
// DriveKindImageVolume drives (the earlier ones of the same image removed
// first) and selects the first one whose path, start sector and, for an
// APFS row (marker 9), ApfsVolumeOid and ApfsFsIndex equal the given
// values. A row of ListImageVolumes that the walkers make no drive for (an
// Apple-style GPT, a GPT without its protective entry) gets one made from
// the row. The selected drive is named as its row is. A start at or past
// the end of the file, a row running past it that has no walker's drive,
// or no match leaves GlobalApp::SelectedDrive null.
void SelectImageVolume(const QString &imagePath, qint64 firstSector, int marker, quint32 apfsVolumeOid,
                       quint32 apfsFsIndex);

// Reads `bytes` at byte sector x units x 512 of the image file into
// `buffer`. With GlobalApp::BitLockerMode the bytes are read and decrypted
// through the BitLocker reader, at their offset from the start of the
// selected volume. 1 when every byte was read (and decrypted); 0 otherwise,
// with what could not be read left as zeros (the buffer is cleared first).
int ReadImageSectors(quint32 units, const QString &imagePath, quint64 sector, void *buffer, quint32 bytes);
// The same read without decryption: the partition structures of an image
// are never encrypted, whatever volume is selected.
int ReadPlainImageSectors(quint32 units, const QString &imagePath, quint64 sector, void *buffer, quint32 bytes);
