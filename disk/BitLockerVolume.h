// BitLocker volumes: the FVE metadata, the key protectors (clear key,
// startup key file, recovery password, password), the volume master key
// and the full-volume encryption key, and the decryption of every sector
// read while GlobalApp::BitLockerMode is set. Nothing is ever written to the
// volume.
//
// The parsed metadata and the keys live in one heap record that the
// volume's BitLockerVolumeContext points to (its Metadata field); it is
// released, its keys wiped, when the volume record is freed. Secrets and
// derived keys are wiped after use and never logged.
#pragma once

#include "disk/BitLockerUnlock.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <array>
#include <functional>

struct Drive;

// What the reads of an unlocked volume need (the record behind
// BitLockerVolumeContext::Metadata); exposed for the tests and tools.
struct BitLockerKeys
{
    quint32 VolumeKind = 0;     // 1 Vista layout, 2 Windows 7 and later, 3 removable drives, 0 unknown
    quint64 TotalSectors = 0;
    quint16 BytesPerSector = 0;
    quint8 SectorsPerCluster = 0;
    quint64 MetadataBlockSize = 0;
    std::array<quint64, 3> MetadataOffsets{};
    quint64 VolumeSize = 0;
    quint64 EncryptedSize = 0; // 0: all of the volume
    quint64 RelocatedOffset = 0;
    quint64 RelocatedSize = 0;
    quint16 Method = 0;
};

// A key protector as the metadata lists it: its protection type (0x0000
// clear key, 0x0100 TPM, 0x0200 startup key, 0x0800 recovery password,
// 0x2000 password, others) and its 16-byte identifier as stored.
struct BitLockerProtector
{
    quint16 Protection = 0;
    QByteArray Identifier;
};

// What a volume's header and metadata tell before any secret is given.
struct BitLockerInfo
{
    BitLockerKeys Layout;        // as read; Method is the metadata's method
    int MetadataCopy = -1;       // the copy read: 0, 1 or 2
    quint16 Version = 0;         // of the metadata block
    QByteArray VolumeId;         // 16 bytes as stored
    QString Description;
    QList<BitLockerProtector> Protectors;
};

// Reads `info` from the selected volume `drive` through `device`; false
// with a sentence in `why` when the volume has no metadata this reader takes.
bool ReadBitLockerInfo(Drive &drive, const platform::RawDevice &device, BitLockerInfo &info, QString *why = nullptr);

// The engine behind BitLockerEngine(); installed as the default.
BitLockerUnlockEngine &RealBitLockerEngine();

// The keys and layout of an unlocked context; null before an unlock.
const BitLockerKeys *BitLockerKeysOf(const BitLockerVolumeContext &context);

// Reads `bytes` (whole sectors of `units` x 512 bytes) at byte `offset` of
// the selected volume through `device` and decrypts them into `buffer`,
// using the volume record's context; `scratch` holds `bytes` bytes. With
// `skip` set the metadata and relocated-header areas read as zeros. 1 on
// success, 0 when the read failed or the volume is not unlocked.
quint32 BitLockerDecryptRead(const BitLockerVolumeContext &context, quint32 units, void *scratch, void *buffer,
                             quint32 bytes, qint64 offset, bool skip, const platform::RawDevice &device);

// The one unlock every flow runs (pages, the scan-information loader, the
// tools), through the installed engine (BitLockerEngine()): the header and
// metadata of the volume `drive` through `device`; unless the metadata
// holds a clear key, the secret (`kind` and `secret`, or what
// `askCredentials` answers: false when the user gave up); the keys; the
// check of the decrypted boot sector; then the context goes into the volume
// record (an earlier one released) and the volume is named by its file
// system. `progress` hears steps 1 to 4. On failure the record is left as
// it was and `why` holds a sentence. A text secret is the password or the
// recovery password, a key file's secret its path.
enum class BitLockerSecret : quint8 { None, Password, RecoveryPassword, StartupKeyFile };
enum class BitLockerUnlockEnd : quint8 { Unlocked, Failed, GaveUp };
struct BitLockerUnlockSteps
{
    BitLockerSecret kind = BitLockerSecret::None;
    QString secret;
    std::function<bool(BitLockerSecret &kind, QString &secret)> askCredentials;
    std::function<void(int step)> progress;
};
BitLockerUnlockEnd UnlockBitLockerVolume(Drive &drive, const platform::RawDevice &device,
                                         const BitLockerUnlockSteps &steps, QString *why = nullptr);
bool UnlockBitLockerVolume(Drive &drive, const platform::RawDevice &device, BitLockerSecret kind,
                           const QString &secret, QString *why = nullptr);

// Names the unlocked volume's file system from its decrypted boot sector.
void NameBitLockerFileSystem(Drive &drive, const QByteArray &bootSector);

// Key derivations, exposed for their tests. Empty on a malformed secret.
QByteArray BitLockerPasswordHash(const QByteArray &utf8Password);
QByteArray BitLockerRecoveryHash(const QByteArray &recoveryPassword);
QByteArray BitLockerStretchKey(const QByteArray &initialHash, const QByteArray &salt);
// AES-CCM with a 12-byte nonce and a 16-byte tag stored in front of the
// ciphertext; empty when the tag does not match.
QByteArray BitLockerCcmDecrypt(const QByteArray &key, const QByteArray &nonce, const QByteArray &tagAndCiphertext);
// XTS-AES decryption of `length` bytes (at least 16) with the tweak input.
void BitLockerXtsDecrypt(const quint8 tweakInput[16], const quint8 *in, quint32 length, quint8 *out,
                         const QByteArray &tweakKey, const QByteArray &dataKey);
// The Elephant diffuser's decrypting direction, in place, over whole words.
void ElephantDiffuserDecrypt(quint8 *buffer, quint32 length);
