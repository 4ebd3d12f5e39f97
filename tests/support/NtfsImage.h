// Points an NTFS reader at a volume image file (image read path, partition at
// sector 0) and loads its $MFT run list from record 0, as a scan would.
#pragma once

#include "core/ByteOrder.h"
#include "disk/DriveRecords.h"
#include "fs/ntfs/NTFileSys.h"

#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cstring>
#include <vector>

// Prepares a reader in dependent steps: sector size from the boot sector, read context and bounds,
// the reader's own boot parse, then MFT record 0, whose data runs become the reader's $MFT run
// list. Any step that fails returns false and leaves the fields set so far, so the reader is ready
// only after true.
inline bool OpenNtfsImage(NTFileSys &reader, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray boot = file.read(512);
    const qint64 imageBytes = file.size();
    if (boot.size() != 512)
        return false;
    const auto *b = reinterpret_cast<const quint8 *>(boot.constData());
    const quint32 sectorBytes = ReadLittleEndian16(b + 0x0B);
    // Zero is refused here too, which keeps the divisions below defined.
    if (sectorBytes < 512 || sectorBytes % 512)
        return false;
    const std::u16string text(reinterpret_cast<const char16_t *>(path.utf16()), size_t(path.size()));
    reader.SetReadContext(0, 1, text.c_str(), sectorBytes / 512);
    reader.PartitionFirstSector = 0;
    reader.LastSector = quint64(imageBytes) / sectorBytes - 1;
    reader.VolumeSectors = ReadLittleEndian64(b + 0x28);
    if (!reader.ReadBootSector())
        return false;
    // At least one: 512-byte sectors with 1024-byte records give 0, raised to 1; 4096-byte sectors
    // give 4.
    reader.RecordsPerRead = quint8(qMax<quint32>(sectorBytes / qMax<quint32>(reader.MftRecordBytes, 1024), 1));

    // Room for a whole sector even when it is larger than the record, as with 4096 and 1024 bytes.
    std::vector<quint8> record(size_t(sectorBytes) + reader.MftRecordBytes + reader.RecordBound(), 0);
    if (!reader.ReadVolumeSectors(reader.MftFirstSector, record.data(),
                                  qMax(sectorBytes, reader.MftRecordBytes)))
        return false;
    FileRecordInfo info{};
    // Resident data lies inside the record and has no runs to decode.
    if (!reader.ParseFileRecord(record.data(), &info) || info.resident)
        return false;
    std::vector<quint8> runs(0x800000, 0);
    quint16 offset = info.dataOffset;
    quint32 count = 0;
    reader.DecodeRunListInto(record.data(), &offset, &count, false, runs.data(), quint32(runs.size()));
    if (count == 0)
        return false;
    reader.MftRunList = QByteArray(reinterpret_cast<const char *>(runs.data()), int(count * kRunRecordBytes));
    reader.MftRunCount = count;
    reader.MftRunListLength = count * kRunRecordBytes;
    return true;
}

// A volume image as the drive list enters it: the whole file is the volume.
inline Drive *NtfsVolumeImageDrive(const QString &path, quint32 sectorSize)
{
    Drive *drive = NewDrive(DriveKindVolumeImage);
    drive->SetImagePath(path);
    VolumeRecord *volume = drive->Volume();
    // A trailing partial sector is dropped: 1 MiB at 4096 bytes gives 256 sectors, EndSector 255
    // and SectorUnits 8.
    const qint64 sectors = QFileInfo(path).size() / sectorSize;
    volume->StartSector = 0;
    volume->SectorCount = sectors;
    volume->EndSector = sectors - 1;
    volume->SectorUnits = sectorSize / 512;
    volume->FsCode = 7;
    volume->FileSysKind = FileSysNtfs;
    volume->DriveNumber = 255;
    return drive;
}
