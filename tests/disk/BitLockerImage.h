// A BitLocker volume image as the selected drive of the sector dispatcher,
// its unlock and the digest of what the dispatcher reads from it.
#pragma once

#include "ProgramOutput.h"
#include "core/GlobalApp.h"
#include "disk/BitLockerVolume.h"
#include "disk/DriveRecords.h"
#include "disk/SectorAccess.h"
#include "platform/RawDevice.h"

#include <QCryptographicHash>
#include <QFileInfo>

// The volume image as the selected drive, read through the image-file
// branch of the dispatcher.
struct SelectedImage
{
    Drive *drive = nullptr;
    explicit SelectedImage(const QString &path)
    {
        drive = NewDrive(DriveKindVolumeImage);
        drive->SetImagePath(path);
        VolumeRecord *v = drive->Volume();
        v->SectorUnits = 1;
        v->SectorCount = QFileInfo(path).size() / 512;
        v->EndSector = v->SectorCount - 1;
        gApp.SelectedDrive = drive;
        gApp.ImageFileMode = 1;
        gApp.ImageFilePath = path;
    }
    ~SelectedImage()
    {
        gApp.BitLockerMode = 0;
        gApp.ImageFileMode = 0;
        gApp.ImageFilePath.clear();
        gApp.SelectedDrive = nullptr;
        FreeDrive(drive);
    }
    SelectedImage(const SelectedImage &) = delete;
    SelectedImage &operator=(const SelectedImage &) = delete;
};

// The digest of the first `bytes` bytes as the dispatcher reads them in
// 64 KiB requests; *allRead false when a request failed.
inline QByteArray HashThroughDispatcher(qint64 bytes, bool *allRead)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray chunk(65536, '\0');
    *allRead = true;
    for (qint64 at = 0; at < bytes; at += chunk.size()) {
        const int n = int(qMin<qint64>(chunk.size(), bytes - at));
        *allRead = ReadWriteSectors(1, 0x80, at / 512, chunk.data(), quint32(n), nullptr, 0) && *allRead;
        hash.addData(chunk.constData(), n);
    }
    return hash.result().toHex();
}

inline QByteArray Sha256Sum(const QString &path)
{
    return RunProgram(QStringLiteral("sha256sum"), {path}).section(QLatin1Char(' '), 0, 0).toLatin1();
}

// Unlocks the selected image and switches the dispatcher to BitLocker mode.
inline bool Unlock(SelectedImage &image, BitLockerSecret kind, const QString &secret, QString *why = nullptr)
{
    const platform::RawDevice device = platform::RawDevice::Open(image.drive->GetImagePath());
    const bool ok = UnlockBitLockerVolume(*image.drive, device, kind, secret, why);
    gApp.SelectedDrive = image.drive;
    gApp.BitLockerMode = ok ? 1 : 0;
    return ok;
}
