/*
 * Presents a UDF volume that lies on a disk or in an image file as an optical disc, so that the
 * optical readers can work on it. Opening first drops the current optical source and its readers,
 * then checks the volume's place, wraps its sectors in a byte reader and builds a disc device over
 * that. The global optical state is switched to the new disc only once its record reports media.
 * Releasing goes through the same teardown, but only while the selected disc is such a volume.
 */
#include "fs/optical/VolumeDisc.h"

#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "disk/OpticalDriveInfo.h"
#include "disk/SectorAccess.h"
#include "fs/common/ReaderSource.h"
#include "fs/optical/CDFilesys.h"
#include "fs/optical/UDFileSys.h"
#include "platform/DiscImageDevice.h"

#include <QCoreApplication>
#include <QMutex>

#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace {

QString Tr(const char *text)
{
    return QCoreApplication::translate("VolumeDisc", text);
}

// Reads through the dispatcher whole sectors of the volume and copies the
// asked bytes out of them; one read at a time (the scan and a preview may
// read the disc from two threads).
class VolumeBytes
{
public:
    // The mutex is held by shared pointer, so copies of this callable still take turns on one
    // lock.
    VolumeBytes(quint32 units, quint8 drive, qint64 start, quint64 bytes)
        : m_units(units), m_sectorBytes(units * 512), m_drive(drive), m_start(start), m_bytes(bytes),
          m_lock(std::make_shared<QMutex>())
    {
    }

    bool operator()(quint64 offset, quint8 *out, quint32 bytes)
    {
        QMutexLocker lock(m_lock.get());
        // Subtracting from the size, once the offset is known to be within it, keeps the range
        // test from overflowing.
        if (offset > m_bytes || bytes > m_bytes - offset)
            return false;
        const quint64 first = offset / m_sectorBytes;
        const quint64 within = offset % m_sectorBytes;
        // Rounds up to whole sectors: with 512-byte sectors, 1000 bytes at offset 700 give first
        // 1, within 188 and a span of 1536.
        const quint64 span = (within + bytes + m_sectorBytes - 1) / m_sectorBytes * m_sectorBytes;
        if (within == 0 && span == bytes)
            return ReadWriteSectors(m_units, m_drive, m_start + qint64(first), out, bytes) != 0;
        // Rounding up can push a request near 4 GiB past the 32-bit byte count of the read call.
        if (span > std::numeric_limits<quint32>::max())
            return false;
        std::vector<quint8> buffer(static_cast<size_t>(span));
        if (!ReadWriteSectors(m_units, m_drive, m_start + qint64(first), buffer.data(), quint32(span)))
            return false;
        std::memcpy(out, buffer.data() + within, bytes);
        return true;
    }

private:
    quint32 m_units;
    quint64 m_sectorBytes;
    quint8 m_drive;
    qint64 m_start;
    quint64 m_bytes;
    std::shared_ptr<QMutex> m_lock;
};

void ReleaseOpticalEngines()
{
    gApp.OpticalSourceSelected = 0;
    gApp.OpticalDriveHandle.reset();
    gApp.ScannedOpticalDrive = nullptr;
    delete gApp.CdReader;
    gApp.CdReader = nullptr;
    if (gApp.UdfReader) {
        gApp.UdfReader->ResetScanData();
        delete gApp.UdfReader;
        gApp.UdfReader = nullptr;
    }
}

} // namespace

bool IsUdfVolumeDrive(const Drive *drive)
{
    const VolumeRecord *volume = drive ? drive->Volume() : nullptr;
    return volume && volume->FileSysKind == FileSysUdf;
}

bool OpenUdfVolumeAsDisc(Drive &drive, QString *error)
{
    // Comes before the checks, so a failed open also leaves no optical source selected.
    ReleaseOpticalEngines();
    const VolumeRecord *volume = drive.Volume();
    if (!volume || volume->FileSysKind != FileSysUdf) {
        *error = Tr("The volume is no UDF volume.");
        return false;
    }
    const quint32 units = volume->SectorUnits ? volume->SectorUnits : 1;
    qint64 sectors = volume->SectorCount;
    if (sectors <= 0)
        sectors = volume->EndSector - volume->StartSector;
    // The division keeps sectors * units * 512 within 64 bits; 128 units make a 64 KiB sector.
    if (units > 128 || volume->StartSector < 0 || sectors <= 0
        || sectors > std::numeric_limits<qint64>::max() / 512 / qint64(units)) {
        *error = Tr("The volume's place on its disk is unknown.");
        return false;
    }
    // The selected drive's read path: its drive number, or its image file.
    Drive *const selected = gApp.SelectedDrive;
    // GetSourceDiskNumber takes no drive argument, so the selection is swapped just for this call
    // and must be put back before any return.
    gApp.SelectedDrive = &drive;
    const quint8 driveNumber = GetSourceDiskNumber();
    gApp.SelectedDrive = selected;

    const quint64 bytes = quint64(sectors) * units * 512;
    QString name = volume->GetShortName();
    if (name.isEmpty())
        name = QStringLiteral("UDF");
    std::unique_ptr<platform::DiscImageDevice> device = platform::DiscImageDevice::OverVolume(
        name, bytes, VolumeBytes(units, driveNumber, volume->StartSector, bytes), volume->GetLabel());
    if (!gApp.OpticalDriveInfo)
        gApp.OpticalDriveInfo = new CCDInfo;
    CCDInfo *info = gApp.OpticalDriveInfo;
    OpticalDriveRecord *record = info->AddVolumeDisc(name, *device);
    if (!record->MediaPresent || record->NoMedia) {
        *error = Tr("The UDF volume cannot be read.");
        return false;
    }
    info->SelectedDrive = record;
    gApp.ScannedOpticalDrive = record;
    gApp.OpticalDriveHandle = std::move(device);
    gApp.OpticalSourceSelected = 1;
    return true;
}

void ReleaseUdfVolumeDisc()
{
    const OpticalDriveRecord *record = gApp.OpticalDriveInfo ? gApp.OpticalDriveInfo->SelectedDrive : nullptr;
    // A disc in a real optical drive stays open, as its record is not marked VolumeDisc.
    if (gApp.OpticalSourceSelected && record && record->VolumeDisc)
        ReleaseOpticalEngines();
}
