/*
 * Walks gApp.DriveList and gives each fixed or removable disk an entry in the drive bar and in the
 * clone page's source list. Entries are counted from 0 over the listed disks, and DriveIdByEntry
 * leads from that index back to the node's id, which SelectDriveOfEntry uses. RefreshDiskNode
 * renews a node's name and size text before its entry is written. Filling also moves the
 * selection: it ends on the last fixed disk that has disk facts, so a caller that wants another
 * disk selected has to choose it afterwards.
 */
#include "drive_monitor/mainwindow/DriveLists.h"

#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "drive_monitor/MonitorState.h"
#include "drive_monitor/diskinfo/BootDisk.h"
#include "drive_monitor/diskinfo/DiskInfo.h"
#include "platform/Platform.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>

#include <cstring>

namespace {

// Drive numbers count from here: 129 is shown as "Disk Drive 1".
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
    // Cleared in full first, so a shorter text keeps nothing of the older one, and a node without
    // a disk record ends with an empty text.
    std::memset(drive->SizeText, 0, sizeof drive->SizeText);
    if (!disk)
        return;
    const QByteArray text = disk->GetSizeText().toLatin1().left(kSizeTextBytes);
    std::memcpy(drive->SizeText, text.constData(), size_t(text.size()));
}

} // namespace

const monitor::DiskInfoRecord *DiskInfoOfNumber(int driveNumber)
{
    for (const monitor::DiskInfoRecord &record : monitor::DiskInfos()) {
        if (record.DiskNumber == driveNumber)
            return &record;
    }
    return nullptr;
}

// A disk may lack its record or its identity. A fixed disk without an identity gets the name "
// ()", both parts being empty.
void RefreshDiskNode(Drive *drive)
{
    const DiskRecord *disk = drive->Disk();
    const DiskIdentity *identity = disk ? disk->Identity : nullptr;
    if (drive->Kind == DriveKindFixedDisk)
        drive->SetDisplayName((identity ? identity->GetModel() : QString()) + QStringLiteral(" (")
                              + (identity ? identity->GetSerial() : QString()) + QLatin1Char(')'));
    else
        drive->SetDisplayName(QStringLiteral("Removable Drive"));
    WriteSizeText(drive, disk);
}

CloneListEntry CloneListEntryOf(const Drive *drive)
{
    const DiskRecord *disk = drive->Disk();
    // A disk without a record of its own number is named by its id.
    const int driveNumber = disk ? disk->DriveNumber : drive->Id;
    const DiskIdentity *identity = disk ? disk->Identity : nullptr;
    monitor::SourceEntryFacts facts;
    facts.fixedDisk = drive->Kind == DriveKindFixedDisk;
    // Null when the disk has no facts; the entry still carries its drive number, unlike the drive
    // bar's, which then carries 0.
    facts.record = DiskInfoOfNumber(driveNumber);
    facts.identityModel = identity ? identity->GetModel() : QString();
    facts.identitySerial = identity ? identity->GetSerial() : QString();
    facts.driveNumber = driveNumber;
    return {monitor::SourceEntryText(facts), driveNumber};
}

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
    // Reset before the search, so an entry that names no disk leaves no old selection behind.
    // gMonitor.SelectedSizeText keeps its value in that case.
    gApp.SelectedDrive = nullptr;
    Drive *drive = DiskDriveOfId(driveIdByEntry.value(entry, 0));
    if (!drive)
        return;
    gApp.SelectedDrive = drive;
    gMonitor.SelectedSizeText = drive->GetSizeText();
}

namespace {

// A fixed disk's entry: its name, serial number and size, each only when
// known. The name is smartctl's model, else the identity's, else the
// kernel's, else the device's own name ("loop0"), else its number.
QString FixedDiskBarText(const monitor::DiskInfoRecord &record, const DiskRecord *disk, const QString &diskDriveText,
                         const QString &sizeText)
{
    const QString identityModel = disk && disk->Identity ? disk->Identity->GetModel().trimmed() : QString();
    const QString identitySerial = disk && disk->Identity ? disk->Identity->GetSerial().trimmed() : QString();
    const QString node = platform::Disks().DiskNode(record.Index);
    QString name;
    // The order of this list is the order of preference: the first text that is not empty becomes
    // the name, and the later ones are passed over.
    for (const QString &candidate : {record.Model.trimmed(), identityModel, record.WmicModel.trimmed(),
                                     node.isEmpty() ? QString() : QFileInfo(node).fileName(), diskDriveText}) {
        if (name.isEmpty())
            name = candidate;
    }
    QStringList fields{name};
    // smartctl's serial number first, the identity's when that one is blank.
    const QString serial = record.SerialNumber.trimmed().isEmpty() ? identitySerial : record.SerialNumber.trimmed();
    for (const QString &field : {serial, sizeText.trimmed()}) {
        if (!field.isEmpty())
            fields << field;
    }
    // Missing fields leave no empty separator: "ModelX | S123 | 500 GB" becomes "ModelX | 500 GB"
    // without a serial number.
    return fields.join(QStringLiteral(" | "));
}

} // namespace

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
    // The one item this function puts into the destination list.
    targets.DestinationComboBox->addItem(gMonitor.SelectDestinationText);

    int entry = 0;
    for (Drive *drive = gApp.DriveList; drive; drive = drive->Next) {
        if (!IsListedDisk(drive))
            continue;
        const DiskRecord *disk = drive->Disk();
        const bool fixed = drive->Kind == DriveKindFixedDisk;
        RefreshDiskNode(drive);
        // The ids are stored before the items are added: the first item of an empty combo box
        // becomes current at once and signals it, and a slot that looks up the entry must find its
        // id.
        targets.DriveIdByEntry->insert(entry, drive->Id);
        if (targets.CloneDriveIdByEntry)
            targets.CloneDriveIdByEntry->insert(entry, drive->Id);

        const int driveNumber = disk ? disk->DriveNumber : 0;
        const monitor::DiskInfoRecord *record = DiskInfoOfNumber(driveNumber);
        const QString diskDriveText = WindowText("Disk Drive ") + QString::number(driveNumber - kFirstDiskNumber);
        QString barText;
        if (record && fixed) {
            // Called for its side effect as well: it sets gMonitor.SelectedSizeText, which the
            // next line puts into the entry's text.
            SelectDriveOfEntry(*targets.DriveIdByEntry, entry);
            barText = FixedDiskBarText(*record, disk, diskDriveText, gMonitor.SelectedSizeText);
        } else if (record) {
            barText = record->WmicModel.isEmpty() ? diskDriveText : record->WmicModel;
        }
        // A disk without disk facts still gets an entry, with an empty text and the value 0, so
        // the indexes of both lists stay in step with the hashes.
        targets.DriveCombobox->addItem(barText, record ? QVariant(driveNumber) : QVariant(0));
        const CloneListEntry source = CloneListEntryOf(drive);
        targets.SourceComboBox->addItem(source.text, source.value);
        // Counted for listed disks only; nodes skipped above take no index.
        ++entry;
    }
}
