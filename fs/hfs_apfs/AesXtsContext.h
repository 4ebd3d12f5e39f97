// The APFS reader's decryption context: the container's geometry and
// keybag, the unlock of one encrypted volume with a password, and the
// decryption of that volume's 512-byte units once it is unlocked.
//
// Unlocking: OpenContainer (the container superblock, checksum checked,
// the newest checkpoint superblock, the container keybag), then
// UnlockVolume (the volume superblock, the volume keybag, a KEK for the
// password, the VEK). The password and every key derived from it are
// wiped when the attempt ends; only the VEK stays, inside the cipher, until
// the next unlock or Reset. The diagnostic lines never carry a password or
// a key byte.
//
// DecryptSectors may run on several threads at once (previews, savers);
// unlocking must not run while they do.
#pragma once

#include "fs/hfs_apfs/ApfsCrypto.h"
#include "fs/hfs_apfs/ApfsKeybag.h"

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QtGlobal>

#include <functional>

class AesXtsContext
{
public:
    AesXtsContext();
    ~AesXtsContext();
    AesXtsContext(const AesXtsContext &) = delete;
    AesXtsContext &operator=(const AesXtsContext &) = delete;

    // Loads an AES-XTS-128 key pair as the volume's cipher.
    bool SetKeys(const quint8 *key1, const quint8 *key2);
    // Decrypts `bytes` in place, one 512-byte unit after another; the first
    // unit's tweak is `firstSector` (a source sector counted from the
    // container's start) times the sector size in 512-byte units. Only
    // whole units are decrypted: a tail below 512 bytes is left as it is.
    // False without a key.
    bool DecryptSectors(quint8 *buffer, quint64 bytes, quint64 firstSector);

    bool OpenContainer(quint32 sectorUnits, quint8 drive, quint64 containerStart);
    void FindLatestSuperblock(quint8 drive, quint64 containerStart, quint64 descriptorBase, quint32 descriptorBlocks,
                              quint32 blockSize);
    // `password` (UTF-8, up to its first zero byte; empty is tried as empty)
    // is wiped and emptied when the attempt ends.
    bool UnlockVolume(quint8 drive, quint64 containerStart, quint64 volumeSuperblockBlock, QByteArray &password);
    // Reads the volume superblock at `block` into its copy; false on a failed
    // read or a block without the volume magic.
    bool LoadVolumeSuperblock(quint64 block);
    // Whole container blocks from `first`; a sector with bit 62 set, a block
    // past the container or a failed read gives false.
    bool ReadBlocks(quint8 *buffer, quint64 first, quint32 count);
    quint32 GetBlockSize() const { return m_blockSize; }

    bool Unlocked() const { return m_unlocked != 0; }
    KeyManager &Keys() { return m_keys; }
    // The volume's password hint (after OpenContainer and
    // LoadVolumeSuperblock); false when there is none.
    bool GetPasswordHint(QString &hint);
    const quint8 *ContainerSuperblock() const { return m_containerSuperblock; }
    const quint8 *VolumeSuperblock() const { return m_volumeSuperblock; }
    // Forgets the key, the keybag and the superblock copies.
    void Reset();
    // Tests and the fuzzer read blocks from memory (null: the sector layer).
    std::function<bool(quint8 *buffer, quint64 sector, quint32 bytes)> SectorSourceOverride;

    static constexpr int kContainerSuperblockBytes = 1408;
    static constexpr int kVolumeSuperblockBytes = 1056;

private:
    bool ReadSectors(quint64 sector, quint8 *buffer, quint32 bytes);
    void TakeGeometry(const quint8 *superblock);

    AesXts m_cipher;
    QMutex m_cipherLock; // one tweak register in the cipher
    quint32 m_sectorUnits = 1;
    quint32 m_blockSize = 4096;
    quint64 m_blockCount = 0;
    quint64 m_descriptorBase = 0;
    quint64 m_descriptorBlocks = 0;
    quint8 m_drive = 0;
    quint64 m_containerStart = 0;
    quint8 m_containerSuperblock[kContainerSuperblockBytes] = {};
    quint8 m_volumeSuperblock[kVolumeSuperblockBytes] = {};
    quint8 m_unlocked = 0;
    KeyManager m_keys;
};
