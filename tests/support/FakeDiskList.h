// A list of connected disks built from a table, for the restore tests'
// disk lister (SetConnectedDiskLister): each row a drive of the given kind
// with its disk record and, when `identity` is set, the disk's identity.
#pragma once

#include "disk/DriveRecords.h"

#include <QMetaType>
#include <QString>
#include <QVector>

struct FakeDisk
{
    quint8 kind;
    quint8 driveNumber;
    qint64 sectorCount;
    quint32 units;
    bool identity;
    QString model;
    QString serial;
    QString firmware;
    quint32 ataSectors;
};

Q_DECLARE_METATYPE(QVector<FakeDisk>)

// The drives in the table's order; the caller (the disk search) frees them.
inline Drive *MakeList(const QVector<FakeDisk> &disks)
{
    Drive *head = nullptr;
    Drive *tail = nullptr;
    for (const FakeDisk &d : disks) {
        Drive *drive = NewDrive(d.kind);
        DiskRecord *disk = drive->Disk();
        disk->DriveNumber = d.driveNumber;
        disk->SectorCount = d.sectorCount;
        disk->SectorUnits = d.units;
        if (d.identity) {
            disk->Identity = NewDiskIdentity();
            disk->Identity->SetModel(d.model);
            disk->Identity->SetSerial(d.serial);
            disk->Identity->SetFirmware(d.firmware);
            disk->Identity->AtaSectors = d.ataSectors;
        }
        (tail ? tail->Next : head) = drive;
        tail = drive;
    }
    return head;
}
