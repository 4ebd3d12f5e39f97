#include "fs/common/ScanInfoSource.h"

#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "disk/VirtualMachineDisk.h"
#include "fs/common/PhysicalDrives.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <array>
#include <cstring>
#include <limits>

namespace {

namespace O = ScanInfoSourceOffset;

QByteArray TextField(const char *field, int bytes)
{
    const void *nul = std::memchr(field, 0, size_t(bytes));
    return QByteArray(field, nul ? int(static_cast<const char *>(nul) - field) : bytes);
}

void PutText(char *field, int bytes, const QByteArray &text)
{
    std::memset(field, 0, size_t(bytes));
    std::memcpy(field, text.constData(), size_t(qMin(bytes - 1, int(text.size()))));
}

} // namespace

void ReadScanInfoSourceFields(const char *header, ScanInfoSourceFields &fields)
{
    fields.driveNumber = quint8(header[O::DriveNumber]);
    fields.sectorUnits = ReadLittleEndian32(header + O::SectorUnits);
    ReadSavedScanSource(header, fields.source);
}

void WriteScanInfoSourceFields(char *header, const ScanInfoSourceFields &fields)
{
    header[O::DriveNumber] = char(fields.driveNumber);
    WriteLittleEndian32(header + O::SectorUnits, fields.sectorUnits);
    WriteSavedScanSource(header, fields.source);
}

void ReadScanInfoVolumeFields(const char *header, ScanInfoVolumeFields &fields)
{
    ScanInfoVolumeFieldList(fields, ScanInfoFieldRead{header});
}

void WriteScanInfoVolumeFields(char *header, const ScanInfoVolumeFields &fields)
{
    ScanInfoVolumeFieldList(fields, ScanInfoFieldWrite{header});
}

bool CheckScanInfoSourceFields(const ScanInfoSourceFields &fields, quint8 imageReadFlag, QString *error)
{
    if (!IsScanInfoSectorUnits(fields.sectorUnits))
        return RefuseScanInfoHeader(error, "sector units not 1, 2, 4 or 8");
    if (!CheckSavedScanSourceKinds(fields.source, imageReadFlag, error))
        return false;
    if (!SavedSourcePathTerminated(fields.source))
        return RefuseScanInfoHeader(error, "source path not terminated");
    return true;
}

bool RefuseScanInfoHeader(QString *error, const char *reason)
{
    if (error)
        *error = QString::fromLatin1(reason);
    return false;
}

bool ScanInfoHeaderComplete(const char *data, qsizetype size, QString *error)
{
    if (!data || size < kScanInfoHeaderBytes)
        return RefuseScanInfoHeader(error, "header shorter than 2560 bytes");
    return true;
}

void ReadSavedScanSource(const char *data, SavedScanSource &source)
{
    for (int i = 0; i < 260; ++i)
        source.sourcePath[i] = ReadLittleEndian16(data + O::SourcePath + 2 * i);
    source.diskModel = TextField(data + O::DiskModel, 128);
    source.diskSerial = TextField(data + O::DiskSerial, 128);
    source.diskFirmware = TextField(data + O::DiskFirmware, 9);
    source.diskSize = ReadLittleEndian32(data + O::DiskSize);
    source.driveKind = quint8(data[O::DriveKind]);
    source.inImage = quint8(data[O::InImage]);
    source.vmImageType = quint8(data[O::VmImageType]);
}

void WriteSavedScanSource(char *d, const SavedScanSource &source)
{
    for (int i = 0; i < 260; ++i)
        WriteLittleEndian16(d + O::SourcePath + 2 * i, source.sourcePath[i]);
    PutText(d + O::DiskModel, 128, source.diskModel);
    PutText(d + O::DiskSerial, 128, source.diskSerial);
    PutText(d + O::DiskFirmware, 9, source.diskFirmware);
    WriteLittleEndian32(d + O::DiskSize, source.diskSize);
    d[O::DriveKind] = char(source.driveKind);
    d[O::InImage] = char(source.inImage);
    d[O::VmImageType] = char(source.vmImageType);
}

bool CheckSavedScanSourceKinds(const SavedScanSource &source, quint8 readerFlag, QString *error)
{
    if (readerFlag > 1 || source.inImage > 1)
        return RefuseScanInfoHeader(error, "flag byte not 0 or 1");
    if (source.vmImageType > kVmImageQcow2)
        return RefuseScanInfoHeader(error, "virtual-machine image type above 5");
    if (!IsKnownDriveKind(source.driveKind))
        return RefuseScanInfoHeader(error, "unknown drive kind");
    return true;
}

bool SavedSourcePathTerminated(const SavedScanSource &source)
{
    for (char16_t c : source.sourcePath) {
        if (c == 0)
            return true;
    }
    return false;
}

bool IsScanInfoPowerOfTwo(quint32 value, quint32 max)
{
    return value != 0 && value <= max && (value & (value - 1)) == 0;
}

bool IsScanInfoSectorUnits(quint32 units)
{
    return units == 1 || units == 2 || units == 4 || units == 8;
}

bool ScanInfoVolumeInRange(qint64 start, qint64 end, qint64 sectors, quint32 sectorUnits)
{
    const qint64 maxSector = std::numeric_limits<qint64>::max() / (qint64(sectorUnits) * 512);
    return start >= 0 && sectors >= 0 && start <= maxSector && sectors <= maxSector && end >= start
           && end <= maxSector;
}

void RewriteScanInfoHeader(QByteArray &header, const std::function<void(char *)> &write)
{
    // Built in a local copy of the header's first 2560 bytes, then put back.
    std::array<char, kScanInfoHeaderBytes> bytes{};
    std::memcpy(bytes.data(), header.constData(), size_t(qMin(int(header.size()), kScanInfoHeaderBytes)));
    write(bytes.data());
    if (header.size() < kScanInfoHeaderBytes)
        header.resize(kScanInfoHeaderBytes);
    header.replace(0, kScanInfoHeaderBytes, bytes.data(), kScanInfoHeaderBytes);
}

bool FindSavedScanSource(const SavedScanSource &h, quint32 &sectorUnits, quint8 &driveNumber, QString &hint,
                         const SavedVolumeCheck &holdsVolume)
{
    if (h.driveKind == DriveKindOpticalDisc)
        return true;
    if (h.driveKind >= DriveKindDiskImage && h.driveKind <= DriveKindImageVolume) {
        const QString path = Utf16FieldText(h.sourcePath, 260);
        const QFileInfo file(path);
        if (!path.isEmpty() && file.exists() && !file.isDir())
            return true;
        hint = path;
        return false;
    }
    if (IsVmImageKind(h.vmImageType)) {
        const QFileInfo file(gApp.VmImagePath);
        if (!gApp.VmImagePath.isEmpty() && file.exists() && !file.isDir())
            return true;
        hint = gApp.VmImagePath;
        return false;
    }
    if (h.inImage)
        return true;

    // Look for the saved disk among the connected ones. Without a model and
    // a serial number the identity tells nothing apart: the volume decides,
    // and every anonymous disk is looked at. Two that both hold a volume laid
    // out like the saved one cannot be told apart (their volumes differ only
    // in what the scan did not keep): reading the wrong one would save its
    // data under the scan's names, so neither is taken.
    const bool anonymous = h.diskModel.isEmpty() && h.diskSerial.isEmpty();
    Drive *list = ListConnectedDisks();
    bool result = false;
    bool decided = false;
    int anonymousHolders = 0;
    quint32 holderUnits = 1;
    quint8 holderNumber = 0;
    for (Drive *drive = list; drive && !decided; drive = drive->Next) {
        const DiskRecord *disk = drive->Disk();
        if (!disk)
            continue;
        const DiskIdentity *identity = disk->Identity;
        bool match = false;
        if (drive->Kind == DriveKindFixedDisk) {
            match = identity && TextField(identity->Model, 128) == h.diskModel
                    && TextField(identity->Serial, 128) == h.diskSerial
                    && TextField(identity->Firmware, 9) == h.diskFirmware && identity->AtaSectors == h.diskSize;
        } else if (drive->Kind == DriveKindRemovableDisk) {
            match = quint64(disk->SectorCount) == h.diskSize
                    && (!identity
                        || (TextField(identity->Model, 128) == h.diskModel
                            && TextField(identity->Serial, 128) == h.diskSerial));
        } else if (drive->Kind == DriveKindOpticalDisc) {
            if (quint64(disk->SectorCount) == h.diskSize) {
                driveNumber = disk->DriveNumber;
                result = decided = true;
            }
            continue;
        }
        const quint32 units = disk->SectorUnits ? disk->SectorUnits : 1;
        if (match && anonymous && holdsVolume && !holdsVolume(disk->DriveNumber, units))
            match = false;
        if (match && anonymous && holdsVolume) {
            if (++anonymousHolders == 1) {
                holderUnits = units;
                holderNumber = disk->DriveNumber;
            }
            continue;
        }
        if (match) {
            sectorUnits = units;
            driveNumber = disk->DriveNumber;
            result = decided = true;
        }
    }
    while (list) {
        Drive *next = list->Next;
        FreeDrive(list);
        list = next;
    }
    if (result)
        return true;
    if (anonymousHolders == 1) {
        sectorUnits = holderUnits;
        driveNumber = holderNumber;
        return true;
    }

    const QString model = EightBitFieldText(h.diskModel.constData(), int(h.diskModel.size()));
    QString serial = EightBitFieldText(h.diskSerial.constData(), int(h.diskSerial.size()));
    if (serial.isEmpty())
        serial = QCoreApplication::translate("NTFileSys", "Untitled Disk");
    hint = model.isEmpty() ? QStringLiteral("(") + serial + QLatin1Char(')')
                           : model + QStringLiteral(" (") + serial + QLatin1Char(')');
    if (anonymousHolders > 1)
        hint += QCoreApplication::translate("NTFileSys",
                                            " - more than one connected disk holds a volume like the one of this "
                                            "scan; disconnect the others and resume the scan again.");
    return false;
}
