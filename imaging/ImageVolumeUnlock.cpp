#include "imaging/ImageVolumeUnlock.h"

#include "core/GlobalApp.h"
#include "core/window/MainWindowLink.h"
#include "core/window/WindowHelpers.h"
#include "disk/BitLockerUnlock.h"
#include "disk/BitLockerVolume.h"
#include "disk/DriveRecords.h"
#include "disk/SectorEngines.h"
#include "platform/RawDevice.h"
#include "ui/setup/BitLockerUnlockFlow.h"


#include <limits>
#include <vector>

namespace {

QRect DialogArea(const QWidget *parent)
{
    if (QWidget *window = MainWindowWidget())
        return window->geometry();
    return parent ? parent->geometry() : QRect();
}

bool ReadDecryptedBootSector(const VolumeRecord &volume, QByteArray &sector)
{
    const quint32 units = volume.SectorUnits ? volume.SectorUnits : 1;
    sector = QByteArray(int(units * 512), '\0');
    return ReadImageVolumeSectors(units, volume.StartSector, sector.data(), quint32(sector.size())) == 1;
}

} // namespace

int ReadImageVolumeSectors(quint32 units, qint64 firstSector, void *buffer, quint32 bytes)
{
    if (!buffer || firstSector < 0)
        return 0;
    const platform::RawDevice file = platform::RawDevice::Open(gApp.ImageFilePath);
    if (!file.IsOpen())
        return 0;
    const qint64 unitBytes = qint64(units ? units : 1) * 512;
    if (gApp.BitLockerMode) {
        const VolumeRecord *volume = gApp.SelectedDrive ? gApp.SelectedDrive->Volume() : nullptr;
        if (!volume || firstSector < volume->StartSector)
            return 0;
        const quint32 volumeUnits = volume->SectorUnits ? volume->SectorUnits : 1;
        const qint64 relative = firstSector - volume->StartSector;
        if (relative > std::numeric_limits<qint64>::max() / (qint64(volumeUnits) * 512))
            return 0;
        std::vector<char> scratch(bytes, 0);
        return Engines().BitLockerReadSectors(volumeUnits, scratch.data(), buffer, bytes,
                                              relative * volumeUnits * 512, 1, file)
                   ? 1
                   : 0;
    }
    if (firstSector > std::numeric_limits<qint64>::max() / unitBytes)
        return 0;
    return file.ReadAt(firstSector * unitBytes, buffer, bytes) == qint64(bytes) ? 1 : 0;
}

bool UnlockImageVolume(QWidget *parent, const char *context, const ImageBootSectorReader &readBootSector)
{
    Drive *drive = gApp.SelectedDrive;
    VolumeRecord *volume = drive ? drive->Volume() : nullptr;
    if (!volume)
        return false;
    if (drive->Kind == DriveKindVolumeImage)
        volume->StartSector = 0;
    const platform::RawDevice image = platform::RawDevice::Open(gApp.ImageFilePath);
    if (!UnlockBitLockerWithDialog(parent, DialogArea(parent), context, *drive, image))
        return false;
    // The unlocked volume named by its first sector as the pages read it.
    gApp.BitLockerMode = 1;
    QByteArray sector;
    if (readBootSector ? readBootSector(*volume, sector) : ReadDecryptedBootSector(*volume, sector))
        NameBitLockerFileSystem(*drive, sector);
    WipeBytes(sector);
    return true;
}
