// The unlock of an encrypted APFS volume before its scan, and the reader's
// decryption installed in the sector layer.
#include "fs/hfs_apfs/QAPFS.h"

#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "disk/SectorEngines.h"
#include "fs/hfs_apfs/AesXtsContext.h"

#include <QtEndian>

#include <cstring>

namespace {

// The bytes are overwritten before the array is released, since clear() alone would leave the
// password in freed memory.
void WipePassword(QByteArray &password)
{
    if (!password.isEmpty())
        WipeSecret(password.data(), size_t(password.size()));
    password.clear();
}

// The volume superblock's block in the container, as the drive list keeps it.
quint64 SuperblockBlockOf(const VolumeRecord &volume)
{
    // The block number sits in a byte array with no promised alignment, so it is copied out and
    // then converted from little-endian.
    quint64 block = 0;
    std::memcpy(&block, volume.ApfsFields + VolumeRecord::kApfsSuperblockBlockAt, sizeof block);
    return qFromLittleEndian(block);
}

} // namespace

// An empty password changes nothing, so one set earlier stays. The text is cut at its first zero
// character, and PasswordGiven makes the next UnlockSelectedVolume try anew even if the volume is
// already open.
void QAPFS::SetVolumePassword(const QString &password)
{
    if (password.isEmpty())
        return;
    WipePassword(Password);
    QByteArray bytes = password.toUtf8();
    const int zero = bytes.indexOf('\0');
    Password = bytes.left(zero < 0 ? bytes.size() : zero);
    WipePassword(bytes);
    PasswordGiven = true;
}

// Uses a context of its own, so the reader's keys stay as they are. The hint is empty whenever the
// container or the superblock can't be read.
bool QAPFS::PasswordHintOf(const Drive *drive, QString &hint)
{
    hint.clear();
    const VolumeRecord *volume = drive ? drive->Volume() : nullptr;
    if (!volume)
        return false;
    AesXtsContext context;
    const quint64 start = quint64(qMax<qint64>(ContainerStartOf(drive, 0), 0));
    return context.OpenContainer(volume->SectorUnits ? volume->SectorUnits : 1, volume->DriveNumber, start)
           && context.LoadVolumeSuperblock(SuperblockBlockOf(*volume)) && context.GetPasswordHint(hint);
}

// Tries the password on a separate context, leaving the reader's Crypto and the decryption in the
// sector layer untouched.
QAPFS::PasswordCheck QAPFS::CheckVolumePassword(const Drive *drive, const QString &password)
{
    const VolumeRecord *volume = drive ? drive->Volume() : nullptr;
    if (!volume)
        return PasswordCheck::Unreadable;
    AesXtsContext context;
    const quint64 start = quint64(qMax<qint64>(ContainerStartOf(drive, 0), 0));
    if (!context.OpenContainer(volume->SectorUnits ? volume->SectorUnits : 1, volume->DriveNumber, start)
        || !context.LoadVolumeSuperblock(SuperblockBlockOf(*volume)))
        return PasswordCheck::Unreadable;
    QByteArray bytes = password.toUtf8();
    const bool opened = context.UnlockVolume(volume->DriveNumber, start, SuperblockBlockOf(*volume), bytes);
    WipePassword(bytes);
    if (opened)
        return PasswordCheck::Opens;
    // A failed unlock counts as a wrong password only if the keys had been loaded; without them
    // there was nothing to test it against.
    return context.Keys().Loaded() ? PasswordCheck::Wrong : PasswordCheck::Unreadable;
}

bool QAPFS::UnlockSelectedVolume(quint64 containerStart)
{
    const Drive *drive = gApp.SelectedDrive;
    const VolumeRecord *volume = drive ? drive->Volume() : nullptr;
    if (!volume)
        return false;
    const quint64 superblockBlock = SuperblockBlockOf(*volume);

    const quint64 key[3] = {DriveNumber, containerStart, superblockBlock};
    // The switch to the deep scan connects the same volume again after the password has been
    // wiped, so the unlocked key is reused. Drive, container start and superblock block must all
    // match.
    if (!PasswordGiven && Crypto->Unlocked() && std::memcmp(key, UnlockedVolume, sizeof key) == 0)
        return true;

    // A new attempt: the old key is gone from the sector layer first.
    SetApfsDecryption(nullptr);
    // Cleared before the attempt, so a failure does not leave the former volume marked as
    // unlocked.
    std::memset(UnlockedVolume, 0, sizeof UnlockedVolume);
    PasswordGiven = false;
    const bool opened = Crypto->OpenContainer(SectorUnits, DriveNumber, containerStart)
                        && Crypto->UnlockVolume(DriveNumber, containerStart, superblockBlock, Password);
    WipePassword(Password);
    // A volume whose superblock says it is not encrypted opens without a
    // key and is read as it is.
    if (!opened || !Crypto->Unlocked())
        return opened;
    std::memcpy(UnlockedVolume, key, sizeof key);
    AesXtsContext *crypto = Crypto.get();
    // The function holds a plain pointer to Crypto's object, so that object must live until the
    // decryption is replaced or removed.
    SetApfsDecryption([crypto](void *buffer, qint64 bytes, qint64 sector) {
        // Negative numbers would become huge ones in the unsigned casts, so such calls leave the
        // buffer as it is.
        if (bytes > 0 && sector >= 0)
            crypto->DecryptSectors(static_cast<quint8 *>(buffer), quint64(bytes), quint64(sector));
    });
    return true;
}
