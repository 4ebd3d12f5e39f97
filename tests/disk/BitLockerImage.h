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

#include <cstring>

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

// The first `bytes` bytes as the dispatcher reads them in 64 KiB requests,
// in one pass, against each file of `files`: the file's length must be its
// count and its bytes the dispatcher's first that many. Empty when all
// agree, else the first difference of each file that differs; *allRead
// false when a request failed.
inline QString DispatcherDiffers(qint64 bytes, const QList<QPair<QString, qint64>> &files, bool *allRead)
{
    QStringList differences;
    QList<QFile *> opened;
    QList<qint64> counts;
    for (const auto &file : files) {
        auto *f = new QFile(file.first);
        if (!f->open(QIODevice::ReadOnly))
            differences << QStringLiteral("%1 cannot be read").arg(file.first);
        else if (f->size() != file.second || file.second > bytes)
            differences << QStringLiteral("%1 holds %2 bytes, %3 compared").arg(file.first).arg(f->size()).arg(file.second);
        opened << f;
        counts << file.second;
    }
    QByteArray chunk(65536, '\0');
    *allRead = true;
    for (qint64 at = 0; at < bytes && differences.isEmpty(); at += chunk.size()) {
        const int n = int(qMin<qint64>(chunk.size(), bytes - at));
        *allRead = ReadWriteSectors(1, 0x80, at / 512, chunk.data(), quint32(n), nullptr, 0) && *allRead;
        for (int i = 0; i < opened.size(); ++i) {
            if (at >= counts[i])
                continue;
            const int wanted = int(qMin<qint64>(n, counts[i] - at));
            const QByteArray theirs = opened[i]->read(wanted);
            if (theirs.size() < wanted) {
                differences << QStringLiteral("%1 ends at byte %2").arg(opened[i]->fileName()).arg(at + theirs.size());
            } else if (std::memcmp(theirs.constData(), chunk.constData(), size_t(wanted)) != 0) {
                int k = 0;
                while (theirs[k] == chunk[k])
                    ++k;
                differences << QStringLiteral("%1 differs from byte %2").arg(opened[i]->fileName()).arg(at + k);
            }
        }
    }
    qDeleteAll(opened);
    return differences.join(QLatin1String("; "));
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
