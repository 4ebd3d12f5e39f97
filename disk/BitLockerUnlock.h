// Unlocking a BitLocker volume before it is scanned: the steps the
// encrypted-volume check takes (open the volume's header, read its
// metadata, read a startup key file, derive and verify the volume key),
// behind one engine interface. The real engine (disk/BitLockerVolume.h) is
// the default; tests install their own.
//
// Key material (passwords, recovery passwords, key-file data) passes
// through these calls only; it is never logged or stored, and callers zero
// their copies after use.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

class QFile;
namespace platform {
class RawDevice;
}

#pragma pack(push, 1)
// The unlock context the engine fills; the check copies it whole into the
// volume's VolumeRecord::BitLockerContext on success.
struct BitLockerVolumeContext
{
    quint32 ProtectorKind;
    quint32 SectorSize;
    qint64 MetadataOffset;
    qint64 VolumeSize;    // bytes the decrypted volume shows
    qint64 EncryptedSize; // bytes the encryption covers
    quint64 Metadata;     // the engine's handle of the parsed metadata
    quint8 Keys[112];
};
#pragma pack(pop)
static_assert(sizeof(BitLockerVolumeContext) == 152, "the context fills VolumeRecord::BitLockerContext");

class BitLockerUnlockEngine
{
public:
    virtual ~BitLockerUnlockEngine() = default;
    // False while no engine is installed.
    virtual bool Available() const = 0;
    virtual bool OpenVolume(const platform::RawDevice &volume, BitLockerVolumeContext &context) = 0;
    // `keyFileData` is empty unless a startup key was read; *clearKey tells
    // that the metadata holds a clear key (protection suspended).
    virtual bool ReadMetadata(const platform::RawDevice &volume, BitLockerVolumeContext &context,
                              const QByteArray &keyFileData, bool *clearKey) = 0;
    virtual bool ReadKeyFile(const platform::RawDevice &volume, BitLockerVolumeContext &context, QFile &keyFile,
                             QByteArray &keyFileData) = 0;
    virtual void FreeMetadata(BitLockerVolumeContext &context) = 0;
    // Null for a password that is not given.
    virtual bool GetFvek(BitLockerVolumeContext &context, const QByteArray *userPassword,
                         const QByteArray *recoveryPassword) = 0;
    // Decrypts the volume's first sector into `bootSector`; false unless it
    // names "NTFS    " or "EXFAT   " at byte 3.
    virtual bool VerifyKey(const platform::RawDevice &volume, BitLockerVolumeContext &context,
                           QByteArray &bootSector) = 0;
};

BitLockerUnlockEngine &BitLockerEngine();
// Installs an engine (nullptr: the real one). GUI thread only.
void SetBitLockerEngine(BitLockerUnlockEngine *engine);
// An engine that answers that unlocking is not available.
BitLockerUnlockEngine &UnavailableBitLockerEngine();

// A recovery password: it contains "-" and splits there, empty parts
// dropped, into exactly eight groups of which at least one is six
// characters long. Any other text is a user password.
bool IsRecoveryPassword(const QString &text);

// Zeroes a buffer that held key material.
void WipeBytes(QByteArray &bytes);
// Zeroes a text that held a password and empties it. A text shared with
// another copy keeps the other copy's characters: every holder wipes its own.
void WipeText(QString &text);
