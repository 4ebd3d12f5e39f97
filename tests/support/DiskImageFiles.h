// Files made into disk images of the program: the source record and the
// trailer that AppendImageTail writes are appended to a file made by the
// real tools (sparse files stay sparse), as if the imaging job had copied
// that disk or volume.
#pragma once

#include "disk/DriveList.h"
#include "disk/DriveRecords.h"
#include "imaging/engine/ImageTrailer.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QString>

// Appends the tail of an image of a disk (kind 0 or 4) or a volume (kind 1)
// whose sectors are `units` x 512 bytes; the data counts the file's whole
// sectors. `raw` marks a volume without a recognised file system.
inline bool WrapAsDiskImage(const QString &path, quint8 sourceKind, quint32 units = 1,
                            quint8 product = ProductDataRecovery, bool raw = false,
                            const QDateTime &when = QDateTime(QDate(2024, 3, 7), QTime(9, 5, 31)))
{
    const qint64 sectors = QFileInfo(path).size() / (qint64(units) * 512);
    Drive *source = NewDrive(sourceKind);
    source->SetDisplayName(QStringLiteral("Fixture Disk"));
    if (DiskRecord *disk = source->Disk()) {
        disk->DriveNumber = 0x81;
        disk->SectorUnits = units;
        disk->SectorCount = sectors;
        disk->Identity = NewDiskIdentity();
        disk->Identity->SetModel(QStringLiteral("Fixture Model"));
    } else if (VolumeRecord *v = source->Volume()) {
        v->DriveNumber = 1;
        v->SectorUnits = units;
        v->SectorCount = sectors;
        v->FileSysKind = raw ? FileSysFat : FileSysNtfs;
        v->SetShortName(QStringLiteral("E:\\"));
        v->RawRegion = raw ? 16 : 0;
    }
    QByteArray tail;
    const bool made = AppendImageTail(tail, *source, sectors, product, when);
    FreeDrive(source);
    QFile file(path);
    return made && file.open(QIODevice::Append) && file.write(tail) == tail.size();
}
