// The serials of the volumes a test formats itself, decided by words the
// test chooses: its name, the volume's and the full path of its file, so
// that each run's volume (in a temporary folder of its own) has a serial
// of its own and no other disk or loop device attached to the machine,
// alike in size and layout, not even the same test's volume in another
// run beside it, is taken for it. The fixture scripts' volumes get theirs
// from tests/fixtures/volumes.sh.
#pragma once

#include <QCryptographicHash>
#include <QString>
#include <QStringList>

inline QString VolumeIdDigits(const QString &words, int digits)
{
    return QString::fromLatin1(QCryptographicHash::hash(words.toUtf8(), QCryptographicHash::Sha256).toHex().left(digits));
}

// Eight hexadecimal digits: mkfs.vfat -i, tune.exfat -I 0x...
inline QString VolumeId(const QString &words)
{
    return VolumeIdDigits(words, 8);
}

// A UUID: mkfs.ext4 -U (and -E hash_seed=), mkfs.btrfs -U, mkapfs -U.
inline QString VolumeUuid(const QString &words)
{
    QString h = VolumeIdDigits(words, 32);
    h[12] = QLatin1Char('4');
    h[16] = QLatin1Char("89ab"[h[16].toLatin1() % 4]);
    return h.left(8) + QLatin1Char('-') + h.mid(8, 4) + QLatin1Char('-') + h.mid(12, 4) + QLatin1Char('-') + h.mid(16, 4)
           + QLatin1Char('-') + h.mid(20);
}

// mkfs.ext2/3/4's options for a volume of its own: its UUID and directory
// hash seed (which orders its folders' entries).
inline QStringList ExtVolumeIds(const QString &words)
{
    return {QStringLiteral("-U"), VolumeUuid(words), QStringLiteral("-E"),
            QStringLiteral("hash_seed=") + VolumeUuid(words + QStringLiteral(" hash"))};
}

// mkfs.vfat's option for a volume of its own.
inline QStringList FatVolumeId(const QString &words)
{
    return {QStringLiteral("-i"), VolumeId(words)};
}

// The arguments that give an NTFS volume made by mkntfs (which takes no
// serial) its own: ntfslabel --new-serial, the volume's path among the words.
inline QStringList NtfsSerialArgs(const QString &words, const QString &volume)
{
    return {QStringLiteral("--new-serial=") + VolumeIdDigits(words + QLatin1Char(' ') + volume, 16), volume};
}

// The same for an exFAT volume made by mkfs.exfat: tune.exfat -I.
inline QStringList ExfatSerialArgs(const QString &words, const QString &volume)
{
    return {QStringLiteral("-I"), QStringLiteral("0x") + VolumeId(words + QLatin1Char(' ') + volume), volume};
}
