#include "disk/DiskIdentityReader.h"

#include "disk/DriveRecords.h"
#include "disk/SmartAttributes.h"
#include "disk/SmartReport.h"
#include "platform/Platform.h"

#include <QFileInfo>

#include <thread>
#include <vector>

namespace {

constexpr quint8 kFirstDiskDriveNumber = 0x80;
constexpr quint8 kVirtualDiskMark = 11;
constexpr quint8 kVirtualVolumeMark = 10;

void FreeSmartAttributes(DiskIdentity &identity)
{
    SmartAttributeRecord *record = identity.SmartAttributes;
    while (record) {
        SmartAttributeRecord *next = record->next;
        delete record;
        record = next;
    }
    identity.SmartAttributes = nullptr;
    identity.SmartAttributeCount = 0;
}

// The fields this reader owns, back to zero.
void ClearAtaFields(DiskIdentity &identity)
{
    FreeSmartAttributes(identity);
    identity.SetFirmware(QString());
    identity.RawTemperature = 0;
    identity.Temperature = 0;
    identity.SmartValid = 0;
    identity.Health = 0;
    identity.AtaGeometry[0] = identity.AtaGeometry[1] = identity.AtaGeometry[2] = 0;
    identity.AtaSectors = 0;
}

QString NodeOfDisk(int diskIndex)
{
    if (diskIndex < 0 || diskIndex > 127)
        return {};
    return platform::Disks().DiskNode(diskIndex);
}

bool IsSmartVolumeKind(quint8 kind)
{
    return kind == DriveKindVolume || (kind >= DriveKindLinuxVolume && kind <= DriveKindNasBtrfsVolume);
}

} // namespace

QString DiskDeviceName(quint8 driveNumber)
{
    if (driveNumber < 0x80)
        return {};
    const QString node = NodeOfDisk(driveNumber - 0x80);
    return node.isEmpty() ? QString() : QFileInfo(node).fileName();
}

QString DiskShownName(const DiskRecord &disk, const QString &untitled, const QString &noSerial)
{
    const DiskIdentity *identity = disk.Identity;
    QString model = identity ? identity->GetModel().trimmed() : QString();
    QString serial = identity ? identity->GetSerial().trimmed() : QString();
    if (model.isEmpty())
        model = untitled;
    // Without a serial number two such disks (loop devices, for one) would
    // read alike: the device's name tells them apart.
    if (serial.isEmpty() && disk.VirtualDiskMark != 11)
        serial = DiskDeviceName(disk.DriveNumber);
    if (serial.isEmpty())
        serial = noSerial;
    return model + QStringLiteral(" (") + serial + QLatin1Char(')');
}

int ReadSmartIdentify(platform::AtaDevice &device, DiskIdentity &identity)
{
    ClearAtaFields(identity);
    const AtaSmartReadout readout = ReadAtaSmart(device);
    if (readout.result == 0)
        return 0;

    identity.SetFirmware(QString::fromLatin1(readout.identify.firmware));
    identity.AtaGeometry[0] = readout.identify.geometry[0];
    identity.AtaGeometry[1] = readout.identify.geometry[1];
    identity.AtaGeometry[2] = readout.identify.geometry[2];
    identity.AtaSectors = readout.identify.sectors;
    identity.SmartValid = readout.smartValid ? 1 : 0;
    if (readout.smartDataRead) {
        identity.RawTemperature = readout.rawTemperature;
        for (const SmartAttributeValues &values : readout.evaluation.attributes) {
            SmartAttributeRecord &record = *AppendSmartAttribute(identity);
            record.id = values.id;
            record.SetNameKey(QString::number(values.nameKey));
            record.current = values.current;
            record.threshold = values.threshold;
            record.worst = values.worst;
            record.status = values.status;
        }
        identity.Temperature = readout.evaluation.temperature;
        identity.Health = readout.evaluation.overallStatus;
    }
    return 1;
}

int ReadAtaIdentity(quint8 driveNumber, DiskIdentity &identity)
{
    if (driveNumber < kFirstDiskDriveNumber)
        return 0;
    const QString node = NodeOfDisk(driveNumber - kFirstDiskDriveNumber);
    if (node.isEmpty())
        return 0;
    const std::unique_ptr<platform::AtaDevice> device = platform::Smart().Open(node);
    if (!device)
        return 0;
    return ReadSmartIdentify(*device, identity);
}

std::unique_ptr<DiskModelInfo> GetDiskModelAndSerial(int diskNumber, const QString &sysRoot)
{
    const QString node = NodeOfDisk(diskNumber);
    if (node.isEmpty())
        return nullptr;
    // Nodes may be links (/dev/disk/by-id/...); sysfs knows the kernel's name.
    const QString real = QFileInfo(node).canonicalFilePath();
    return GetDiskModelAndSerialOfBlock(QFileInfo(real.isEmpty() ? node : real).fileName(), sysRoot);
}

void ReadSmartInfo(Drive *list)
{
    // The disks' smartctl runs all at once (each within the runner's
    // limit): the list waits for the slowest disk, not for the sum of all.
    // Their reports are then read in the list's order, as one run after the
    // other would have left them.
    std::vector<DiskRecord *> disks;
    for (Drive *drive = list; drive; drive = drive->Next) {
        if (drive->Kind != DriveKindFixedDisk && drive->Kind != DriveKindRemovableDisk)
            continue;
        DiskRecord *disk = drive->Disk();
        if (disk && disk->VirtualDiskMark != kVirtualDiskMark)
            disks.push_back(disk);
    }
    std::vector<QByteArray> reports(disks.size());
    {
        std::vector<std::thread> runs;
        runs.reserve(disks.size());
        for (size_t k = 0; k < disks.size(); ++k) {
            const QString node = disks[k]->DriveNumber >= kFirstDiskDriveNumber
                                     ? NodeOfDisk(disks[k]->DriveNumber - kFirstDiskDriveNumber)
                                     : QString();
            runs.emplace_back([&reports, k, node] { reports[k] = RunSmartctl(node); });
        }
        for (std::thread &run : runs)
            run.join();
    }
    for (size_t k = 0; k < disks.size(); ++k) {
        DiskRecord *disk = disks[k];
        const quint8 health = ParseSmartOutput(reports[k], gSmartValueList);

        DiskIdentity *identity = disk->Identity;
        if (identity) {
            if (health == SmartHealthPassed || health == SmartHealthFailed) {
                identity->Health = health;
                identity->SmartValid = 1;
            } else {
                identity->SmartValid = 0;
            }
        }

        for (Drive *other = list; other; other = other->Next) {
            if (!IsSmartVolumeKind(other->Kind))
                continue;
            VolumeRecord *volume = other->Volume();
            if (!volume || volume->DriveNumber != disk->DriveNumber
                || volume->VirtualVolumeMark == kVirtualVolumeMark)
                continue;
            if (health == SmartHealthNone) {
                volume->Temperature = 0;
                volume->SmartValid = 0;
                volume->Health = 0;
                continue;
            }
            const quint16 temperature = quint16(LastSmartTemperature(gSmartValueList));
            volume->Temperature = temperature;
            if (identity)
                identity->Temperature = temperature;
            volume->Health = health;
            volume->SmartValid = 1;
        }
    }
}
