#include "drive_monitor/mainwindow/DriveLists.h"

#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "drive_monitor/MonitorState.h"
#include "drive_monitor/diskinfo/BootDisk.h"
#include "drive_monitor/diskinfo/DiskInfo.h"

#include <QComboBox>
#include <QCoreApplication>

#include <cstring>

namespace {

constexpr int kFirstDiskNumber = 128;
constexpr int kSizeTextBytes = 32;

QString WindowText(const char *text)
{
    return QCoreApplication::translate("MainWindow", text);
}

bool IsListedDisk(const Drive *drive)
{
    return drive->Kind == DriveKindFixedDisk || drive->Kind == DriveKindRemovableDisk;
}

// The node's 8-bit size text: the disk record's text, Latin-1 (the texts
// are ASCII), at most 32 characters.
void WriteSizeText(Drive *drive, const DiskRecord *disk)
{
    std::memset(drive->SizeText, 0, sizeof drive->SizeText);
    if (!disk)
        return;
    const QByteArray text = disk->GetSizeText().toLatin1().left(kSizeTextBytes);
    std::memcpy(drive->SizeText, text.constData(), size_t(text.size()));
}

const monitor::DiskInfoRecord *DiskInfoOfNumber(int driveNumber)
{
    for (const monitor::DiskInfoRecord &record : monitor::DiskInfos()) {
        if (record.DiskNumber == driveNumber)
            return &record;
    }
    return nullptr;
}

} // namespace

Drive *DiskDriveOfId(int id)
{
    for (Drive *drive = gApp.DriveList; drive; drive = drive->Next) {
        if (drive->Id == id && IsListedDisk(drive))
            return drive;
    }
    return nullptr;
}

void SelectDriveOfEntry(const QHash<int, int> &driveIdByEntry, int entry)
{
    gApp.SelectedDrive = nullptr;
    Drive *drive = DiskDriveOfId(driveIdByEntry.value(entry, 0));
    if (!drive)
        return;
    gApp.SelectedDrive = drive;
    gMonitor.SelectedSizeText = drive->GetSizeText();
}

void FillDriveLists(const DriveListTargets &targets, const BootDiskSources &boot)
{
    targets.DriveCombobox->clear();
    targets.SourceComboBox->clear();
    targets.DestinationComboBox->clear();
    targets.DriveIdByEntry->clear();
    if (targets.CloneDriveIdByEntry)
        targets.CloneDriveIdByEntry->clear();
    monitor::DetectBootDiskMediaType(boot.mountInfo, boot.sysRoot);

    gMonitor.SelectDestinationText = WindowText("Select Destination");
    targets.DestinationComboBox->addItem(gMonitor.SelectDestinationText);

    int entry = 0;
    for (Drive *drive = gApp.DriveList; drive; drive = drive->Next) {
        if (!IsListedDisk(drive))
            continue;
        const DiskRecord *disk = drive->Disk();
        const DiskIdentity *identity = disk ? disk->Identity : nullptr;
        const QString identityModel = identity ? identity->GetModel() : QString();
        const QString identitySerial = identity ? identity->GetSerial() : QString();
        const bool fixed = drive->Kind == DriveKindFixedDisk;
        drive->SetDisplayName(fixed ? identityModel + QStringLiteral(" (") + identitySerial + QLatin1Char(')')
                                    : QStringLiteral("Removable Drive"));
        WriteSizeText(drive, disk);
        targets.DriveIdByEntry->insert(entry, drive->Id);
        if (targets.CloneDriveIdByEntry)
            targets.CloneDriveIdByEntry->insert(entry, drive->Id);

        const int driveNumber = disk ? disk->DriveNumber : 0;
        const monitor::DiskInfoRecord *record = DiskInfoOfNumber(driveNumber);
        const QString diskDriveText = WindowText("Disk Drive ") + QString::number(driveNumber - kFirstDiskNumber);
        QString barText;
        QString sourceText;
        if (record && fixed) {
            SelectDriveOfEntry(*targets.DriveIdByEntry, entry);
            barText = record->Model + QStringLiteral(" | ") + record->SerialNumber + QStringLiteral(" | ")
                      + gMonitor.SelectedSizeText;
            for (const QString &candidate : {record->Model, identityModel, identitySerial, diskDriveText}) {
                if (!candidate.isEmpty()) {
                    sourceText = candidate;
                    break;
                }
            }
        } else if (record) {
            barText = record->WmicModel.isEmpty() ? diskDriveText : record->WmicModel;
            sourceText = barText;
        }
        const QVariant data = record ? QVariant(driveNumber) : QVariant(0);
        targets.DriveCombobox->addItem(barText, data);
        targets.SourceComboBox->addItem(sourceText, data);
        ++entry;
    }
}
