// Hand-built drive lists for the recover-from page's tests: volumes and
// disks appended to the program-wide list as the drive list would make
// them, optical records, and a folder locator whose Desktop lies on a
// chosen mount point.
#pragma once

#include "VolumeIds.h"
#include "core/GlobalApp.h"
#include "disk/DriveList.h"
#include "disk/DriveRecords.h"
#include "disk/OpticalDriveInfo.h"
#include "platform/FolderLocation.h"
#include "platform/OpticalDevice.h"
#include "platform/RawDevice.h"

#include <QMap>
#include <QMutexLocker>

struct TestVolume
{
    quint8 kind = DriveKindVolume;
    quint16 id = 257;
    QString root = QStringLiteral("/mnt/data");
    QString label = QStringLiteral("DATA");
    QString type = QStringLiteral("FIXED");
    qint64 sectors = 2097152; // 1 GiB
    quint8 smartValid = 0;
    quint8 health = 0;
    quint16 temperature = 0;
    quint8 rawRegion = 0;
    quint8 partitionType = 0x07;
    quint8 bitLocker = 0;
    quint8 fileSysKind = FileSysNtfs;
    qint64 freeBytes = 0;
    quint8 driveNumber = 0x80;
};

struct TestDisk
{
    quint8 kind = DriveKindFixedDisk;
    quint16 id = 128;
    bool identity = true;
    QString model = QStringLiteral("WDC WD10EZEX");
    QString serial = QStringLiteral("WD-1234");
    quint8 smartValid = 1;
    quint8 health = 2;
    quint16 temperature = 35;
    qint64 sectors = 1953525168;
    QString sizeText = QStringLiteral("931.51 GB");
};

inline void AppendTestDrive(Drive *drive)
{
    QMutexLocker lock(&DriveListBuildLock());
    if (gApp.DriveListTail)
        gApp.DriveListTail->Next = drive;
    else
        gApp.DriveList = drive;
    gApp.DriveListTail = drive;
}

inline Drive *AddVolume(const TestVolume &v)
{
    Drive *drive = NewDrive(v.kind);
    drive->Id = v.id;
    VolumeRecord *r = drive->Volume();
    r->SetShortName(v.root);
    r->SetLabel(v.label);
    r->SetTypeText(v.type);
    r->SectorCount = v.sectors;
    r->SectorUnits = 1;
    r->SmartValid = v.smartValid;
    r->Health = v.health;
    r->Temperature = v.temperature;
    r->RawRegion = v.rawRegion;
    r->PartitionType = v.partitionType;
    r->BitLocker = v.bitLocker;
    r->FileSysKind = v.fileSysKind;
    r->FreeBytes = v.freeBytes;
    r->DriveNumber = v.driveNumber;
    r->SetSizeText(QStringLiteral("1.00 GB"));
    AppendTestDrive(drive);
    return drive;
}

inline Drive *AddDisk(const TestDisk &d)
{
    Drive *drive = NewDrive(d.kind);
    drive->Id = d.id;
    DiskRecord *r = drive->Disk();
    r->DriveNumber = quint8(d.id);
    r->SectorCount = d.sectors;
    r->SectorUnits = 1;
    r->SetSizeText(d.sizeText);
    if (d.identity) {
        r->Identity = NewDiskIdentity();
        r->Identity->SetModel(d.model);
        r->Identity->SetSerial(d.serial);
        r->Identity->SmartValid = d.smartValid;
        r->Identity->Health = d.health;
        r->Identity->Temperature = d.temperature;
    }
    AppendTestDrive(drive);
    return drive;
}

// A fixed volume, a removable stick and a disk, as the pages' pictures show.
inline void AddSampleDrives()
{
    AddVolume(TestVolume());
    TestVolume stick;
    stick.id = 258;
    stick.type = QStringLiteral("REMOVABLE");
    stick.label = QStringLiteral("STICK");
    stick.root = QStringLiteral("/media/tester/STICK");
    AddVolume(stick);
    AddDisk(TestDisk());
}

inline void ClearTestDrives()
{
    QMutexLocker lock(&DriveListBuildLock());
    FreeGlobalDriveList();
    delete gApp.OpticalDriveInfo;
    gApp.OpticalDriveInfo = nullptr;
    gApp.OpticalSourceSelected = 0;
    gApp.OpticalDriveHandle.reset();
}

inline OpticalDriveRecord OpticalRecord(quint8 index, const QString &device, quint64 size, quint8 status,
                                        const QString &label, quint32 present = 1)
{
    OpticalDriveRecord e;
    e.DriveIndex = index;
    e.DeviceTypeText = QStringLiteral("DVD");
    e.DeviceName = device;
    e.DiscBytes = size;
    e.DiscStatus = status;
    e.MediaPresent = present;
    e.VolumeLabel = label;
    return e;
}

// Appends a copy of `entry` to the optical drive list.
inline void AddOptical(const OpticalDriveRecord &entry)
{
    if (!gApp.OpticalDriveInfo)
        gApp.OpticalDriveInfo = new CCDInfo;
    CCDInfo *info = gApp.OpticalDriveInfo;
    auto *record = new OpticalDriveRecord(entry);
    record->Next = nullptr;
    if (info->DriveCursor)
        info->DriveCursor->Next = record;
    else
        info->DriveListHead = record;
    info->DriveCursor = record;
}

// Desktop and Documents below the home folder, on the mount point given.
class TestFolderLocator final : public platform::FolderLocator
{
public:
    QString home = QStringLiteral("/home/tester");
    QString mountPoint = QStringLiteral("/");
    QMap<QString, QString> folderMounts; // folder -> mount point; others on `mountPoint`
    QMap<QString, QString> mountTypes;   // mount point -> file system as the mount table names it
    QString SpecialFolder(int mode) const override
    {
        if (mode == 1)
            return home + QStringLiteral("/Documents");
        if (mode == 2)
            return home + QStringLiteral("/Desktop");
        return QString();
    }
    bool Locate(const QString &path, platform::MountedPath *out) const override
    {
        if (path.isEmpty())
            return false;
        out->mountPoint = folderMounts.value(path, mountPoint);
        out->relative = path.mid(out->mountPoint.size()).remove(0, 1);
        out->fsType = mountTypes.value(out->mountPoint);
        return !out->mountPoint.isEmpty();
    }
};

#include "tests/support/FakePlatform.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

// A FAT32 image made by mkfs.vfat, presented through the fake enumerators
// as a removable disk holding one volume, so that a real rebuild of the
// drive list runs over it without root and without the machine's disks.
class FakeStickList
{
public:
    // False (with the reason) when mkfs.vfat is missing or fails.
    bool Make(const QString &label, QString *why)
    {
        const QString mkfs = QFileInfo::exists(QStringLiteral("/usr/sbin/mkfs.vfat"))
                                 ? QStringLiteral("/usr/sbin/mkfs.vfat")
                                 : QStandardPaths::findExecutable(QStringLiteral("mkfs.vfat"));
        if (mkfs.isEmpty()) {
            *why = QStringLiteral("mkfs.vfat is not installed (dosfstools)");
            return false;
        }
        image = dir.filePath(label + QStringLiteral(".img"));
        QProcess run;
        // Its own serial too: no other disk of the machine is taken for it.
        run.start(mkfs, QStringList{"-C", "-F", "32", "-n", label} + FatVolumeId(QStringLiteral("setup drive ") + image)
                            + QStringList{image, "40960"});
        if (!run.waitForFinished(30000) || run.exitCode() != 0) {
            *why = QString::fromLocal8Bit(run.readAllStandardError());
            return false;
        }
        disks.nodes.insert(0, image);
        platform::DiskGeometry geometry;
        geometry.valid = true;
        geometry.sizeBytes = QFileInfo(image).size();
        geometry.mediaType = platform::MediaTypeRemovable;
        disks.geometry.insert(0, geometry);
        platform::VolumeInfo volume;
        volume.token = QStringLiteral("/media/tester/") + label;
        volume.node = image;
        volume.label = label;
        volume.fsName = QStringLiteral("FAT32");
        volume.type = platform::VolumeDriveType::Removable;
        volume.totalBytes = geometry.sizeBytes;
        volume.bytesPerSector = 512;
        volume.extentsKnown = true;
        volume.extents.push_back({0, 0, geometry.sizeBytes});
        volumes.volumes.push_back(volume);
        return true;
    }

    QTemporaryDir dir;
    QString image;
    fakes::FakeDiskEnumerator disks;
    fakes::FakeVolumeEnumerator volumes;
    fakes::FakeSmartQuery smart;
    platform::ScopedDisks useDisks{&disks};
    platform::ScopedVolumes useVolumes{&volumes};
    platform::ScopedSmart useSmart{&smart};
};
