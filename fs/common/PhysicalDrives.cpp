/*
 * Builds a linked list of drive records by probing 128 platform disk slots, or leaves the whole
 * job to a replacement enumerator when one is set. Slots without a node, or whose device does not
 * open, are skipped and take no id.
 */
#include "fs/common/PhysicalDrives.h"

#include "disk/DiskIdentityReader.h"
#include "disk/DriveList.h"
#include "disk/DriveRecords.h"
#include "disk/SectorAccess.h"
#include "platform/Platform.h"
#include "platform/RawDevice.h"

namespace {

std::function<Drive *()> gEnumerator;

Drive *SystemEnumeration()
{
    Drive *head = nullptr;
    Drive *tail = nullptr;
    quint16 id = 1;
    for (int n = 0; n < 128; ++n) {
        const QString node = platform::Disks().DiskNode(n);
        if (node.isEmpty())
            continue;
        quint32 bytesPerSector = 512;
        {
            const platform::RawDevice device = platform::RawDevice::Open(node);
            if (!device.IsOpen())
                continue;
            if (device.LogicalSectorSize() >= 512)
                bytesPerSector = device.LogicalSectorSize();
        }
        Drive *drive = NewDrive(DriveKindFixedDisk);
        // Ids count listed disks, drive numbers count slots: disks in slots 0 and 2 get ids 1 and
        // 2 but drive numbers 0x80 and 0x82. The last slot, 127, gives 0xFF, which still fits the
        // byte.
        drive->Id = id++;
        DiskRecord *disk = drive->Disk();
        disk->DriveNumber = quint8(0x80 + n);
        // Counted in 512-byte units: a logical sector of 4096 bytes gives 8.
        disk->SectorUnits = qMax<quint32>(1, bytesPerSector / 512);
        GetDiskSectorCount(disk);
        disk->SetSizeText(FormatSizeString(disk->SectorUnits, disk->SectorCount));
        disk->Identity = NewDiskIdentity();
        ReadAtaIdentity(disk->DriveNumber, *disk->Identity);
        // Runs after the ATA read, so a model and serial found here are set last.
        if (const auto info = GetDiskModelAndSerial(n)) {
            disk->Identity->SetModel(QString::fromUtf8(info->model));
            disk->Identity->SetSerial(QString::fromUtf8(info->serial));
            drive->Kind = info->removable == 1 ? DriveKindRemovableDisk : DriveKindFixedDisk;
        }
        if (tail)
            tail->Next = drive;
        else
            head = drive;
        tail = drive;
    }
    return head;
}

} // namespace

Drive *ListConnectedDisks()
{
    return gEnumerator ? gEnumerator() : SystemEnumeration();
}

void SetConnectedDiskLister(std::function<Drive *()> enumerator)
{
    gEnumerator = std::move(enumerator);
}

