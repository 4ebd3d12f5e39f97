// Unlocking a BitLocker volume of a disk image (or a volume image) before
// it is scanned: the volume's header and metadata are read from the image
// file GlobalApp::ImageFilePath through the BitLocker engine
// (disk/BitLockerUnlock.h), the user is asked for a password, recovery
// password or startup key file unless the volume has a clear key, the key
// is derived and checked on the volume's boot sector, and on success the
// key context goes into the volume's record, BitLocker mode is switched on
// and the volume is named by the file system it holds.
//
// The steps and the dialog are the ones of every page
// (ui/setup/BitLockerUnlockFlow.h): a failure of any step ends in one
// "Failed Scan" message; Cancel, an empty password or an empty key path end
// silently. Neither leaves a key context or BitLocker mode behind. Secrets are wiped after use and never
// logged. GUI thread only; no scan may run meanwhile.
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <functional>

class QWidget;
struct VolumeRecord;

// Reads the decrypted first sector of the unlocked volume (the record's
// sector units x 512 bytes); false when it cannot.
using ImageBootSectorReader = std::function<bool(const VolumeRecord &volume, QByteArray &sector)>;

// Unlocks GlobalApp::SelectedDrive, a volume image (its volume then starts
// at byte 0 of the file) or a volume inside a disk image. `context` names
// the translation context of the texts; `readBootSector` reads the
// decrypted first sector (null: ReadImageVolumeSectors). True when the
// volume is unlocked and named.
bool UnlockImageVolume(QWidget *parent, const char *context, const ImageBootSectorReader &readBootSector = {});

// Reads `bytes` at volume sector `firstSector` (in `units` x 512 bytes) of
// the image file GlobalApp::ImageFilePath into `buffer`; in BitLocker mode
// decrypted through the selected volume's key context. 1 on success, 0
// when the file cannot be opened or read, or the range lies before the
// volume.
int ReadImageVolumeSectors(quint32 units, qint64 firstSector, void *buffer, quint32 bytes);
