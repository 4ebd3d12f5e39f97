#include "fs/hfs_apfs/AesXtsContext.h"

#include "core/ByteOrder.h"
#include "disk/SectorAccess.h"
#include "fs/hfs_apfs/ApfsStructures.h"

#include <crypto++/secblock.h>

#include <QDebug>
#include <QMutexLocker>

#include <cstring>
#include <limits>
#include <vector>

namespace {

// Container superblock fields.
constexpr int kBlockSizeAt = 36;
constexpr int kBlockCountAt = 40;
constexpr int kUuidAt = 72;
constexpr int kDescriptorBlocksAt = 104;
constexpr int kDescriptorBaseAt = 112;
constexpr int kKeybagPlaceAt = 1296;
// Volume superblock fields.
constexpr int kVolumeUuidAt = 240;
constexpr int kVolumeFlagsAt = 264;
constexpr int kVolumeNameAt = 704;
constexpr int kVolumeNameBytes = 256;
constexpr quint64 kUnencryptedFlag = 1;

constexpr quint32 kMinBlockSize = 4096;
constexpr quint32 kMaxBlockSize = 65536;
constexpr quint32 kMaxDescriptorBlocks = 1u << 16;
constexpr quint64 kUnreadableSectorBit = 1ull << 62;

bool CarriesMagic(const quint8 *block, quint32 magic)
{
    return ReadLittleEndian32(block + 32) == magic;
}

} // namespace

AesXtsContext::AesXtsContext() = default;

AesXtsContext::~AesXtsContext()
{
    Reset();
}

void AesXtsContext::Reset()
{
    QMutexLocker lock(&m_cipherLock);
    m_cipher.Clear();
    m_keys.Clear();
    m_unlocked = 0;
    std::memset(m_containerSuperblock, 0, sizeof m_containerSuperblock);
    std::memset(m_volumeSuperblock, 0, sizeof m_volumeSuperblock);
    m_blockSize = kMinBlockSize;
    m_blockCount = m_descriptorBase = m_descriptorBlocks = 0;
}

bool AesXtsContext::SetKeys(const quint8 *key1, const quint8 *key2)
{
    QMutexLocker lock(&m_cipherLock);
    return m_cipher.SetKeys(key1, key2, 16);
}

bool AesXtsContext::DecryptSectors(quint8 *buffer, quint64 bytes, quint64 firstSector)
{
    if (bytes == 0)
        return true;
    if (!buffer)
        return false;
    QMutexLocker lock(&m_cipherLock);
    if (!m_cipher.HasKeys())
        return false;
    const quint64 tweak = firstSector * (m_sectorUnits ? m_sectorUnits : 1);
    return m_cipher.DecryptUnits(buffer, bytes / kApfsCryptoUnitBytes, tweak);
}

// --- Reads --------------------------------------------------------------------------------

bool AesXtsContext::ReadSectors(quint64 sector, quint8 *buffer, quint32 bytes)
{
    if (sector & kUnreadableSectorBit || sector > quint64(std::numeric_limits<qint64>::max()))
        return false;
    if (SectorSourceOverride)
        return SectorSourceOverride(buffer, sector, bytes);
    return ReadWriteSectorsApfs(m_sectorUnits, 0, m_drive, qint64(sector), buffer, bytes) > 0;
}

bool AesXtsContext::ReadBlocks(quint8 *buffer, quint64 first, quint32 count)
{
    if (!buffer || count == 0 || m_blockSize == 0)
        return false;
    if (m_blockCount && (first >= m_blockCount || count > m_blockCount - first))
        return false;
    if (quint64(count) * m_blockSize > std::numeric_limits<quint32>::max())
        return false;
    const quint64 sectorsPerBlock = qMax<quint64>(m_blockSize / (m_sectorUnits * 512ull), 1);
    if (first > (kUnreadableSectorBit - 1) / sectorsPerBlock)
        return false;
    const quint64 sector = first * sectorsPerBlock + m_containerStart;
    return ReadSectors(sector, buffer, count * m_blockSize);
}

// --- Container ------------------------------------------------------------------------------

void AesXtsContext::TakeGeometry(const quint8 *superblock)
{
    m_blockCount = ReadLittleEndian64(superblock + kBlockCountAt);
    m_descriptorBase = ReadLittleEndian64(superblock + kDescriptorBaseAt);
    m_descriptorBlocks = ReadLittleEndian32(superblock + kDescriptorBlocksAt);
    std::memcpy(m_containerSuperblock, superblock, sizeof m_containerSuperblock);
}

bool AesXtsContext::OpenContainer(quint32 sectorUnits, quint8 drive, quint64 containerStart)
{
    Reset();
    m_sectorUnits = sectorUnits ? sectorUnits : 1;
    m_drive = drive;
    m_containerStart = containerStart;

    std::vector<quint8> block(kMinBlockSize, 0);
    if (ReadSectors(containerStart, block.data(), kMinBlockSize) && CarriesMagic(block.data(), kApfsContainerMagic)) {
        const quint32 blockSize = ReadLittleEndian32(&block[kBlockSizeAt]);
        if (blockSize < kMinBlockSize || blockSize > kMaxBlockSize || (blockSize & (blockSize - 1)))
            return false;
        m_blockSize = blockSize;
        if (blockSize != kMinBlockSize) {
            block.assign(blockSize, 0);
            if (!ReadSectors(containerStart, block.data(), blockSize))
                return false;
        }
        if (!VerifyObjectChecksum(block.data(), blockSize))
            return false;
        TakeGeometry(block.data());
        FindLatestSuperblock(drive, containerStart, m_descriptorBase, quint32(m_descriptorBlocks), blockSize);
    }

    const quint64 keybagFirst = ReadLittleEndian64(m_containerSuperblock + kKeybagPlaceAt);
    const quint64 keybagCount = ReadLittleEndian64(m_containerSuperblock + kKeybagPlaceAt + 8);
    if (keybagFirst && keybagCount) {
        m_keys.SetSource([this](quint8 *buffer, quint64 first, quint32 count) { return ReadBlocks(buffer, first, count); },
                         m_blockSize);
        if (!m_keys.Init(keybagFirst, keybagCount, m_containerSuperblock + kUuidAt)) {
            qWarning().noquote() << QStringLiteral("Initialization of KeyManager failed.");
            return false;
        }
    }
    return true;
}

void AesXtsContext::FindLatestSuperblock(quint8 drive, quint64 containerStart, quint64 descriptorBase,
                                         quint32 descriptorBlocks, quint32 blockSize)
{
    m_drive = drive;
    m_containerStart = containerStart;
    // The top bit marks a descriptor area kept in a tree of its own, which
    // is not followed: the superblock at block 0 stays.
    if (descriptorBlocks == 0 || descriptorBlocks > kMaxDescriptorBlocks || blockSize != m_blockSize)
        return;
    std::vector<quint8> block(blockSize, 0);
    quint64 newestXid = 0, newestBlock = 0;
    bool found = false;
    for (quint32 i = 0; i < descriptorBlocks; ++i) {
        if (descriptorBase > std::numeric_limits<quint64>::max() - i)
            break;
        if (!ReadBlocks(block.data(), descriptorBase + i, 1) || !CarriesMagic(block.data(), kApfsContainerMagic)
            || !VerifyObjectChecksum(block.data(), blockSize))
            continue;
        const quint64 xid = ReadLittleEndian64(&block[16]);
        if (!found || xid > newestXid) {
            found = true;
            newestXid = xid;
            newestBlock = descriptorBase + i;
        }
    }
    if (found && ReadBlocks(block.data(), newestBlock, 1) && CarriesMagic(block.data(), kApfsContainerMagic))
        TakeGeometry(block.data());
}

// --- Volume -------------------------------------------------------------------------------

bool AesXtsContext::LoadVolumeSuperblock(quint64 block)
{
    std::memset(m_volumeSuperblock, 0, sizeof m_volumeSuperblock);
    std::vector<quint8> data(m_blockSize, 0);
    if (m_blockSize < sizeof m_volumeSuperblock || !ReadBlocks(data.data(), block, 1))
        return false;
    std::memcpy(m_volumeSuperblock, data.data(), sizeof m_volumeSuperblock);
    return CarriesMagic(m_volumeSuperblock, kApfsVolumeMagic);
}

bool AesXtsContext::GetPasswordHint(QString &hint)
{
    hint.clear();
    if (!CarriesMagic(m_volumeSuperblock, kApfsVolumeMagic))
        return false;
    return m_keys.GetPasswordHint(hint, m_volumeSuperblock + kVolumeUuidAt);
}

bool AesXtsContext::UnlockVolume(quint8 drive, quint64 containerStart, quint64 volumeSuperblockBlock,
                                 QByteArray &password)
{
    struct Wipe
    {
        QByteArray &bytes;
        ~Wipe()
        {
            if (!bytes.isEmpty())
                WipeSecret(bytes.data(), size_t(bytes.size()));
            bytes.clear();
        }
    } wipe{password};

    {
        QMutexLocker lock(&m_cipherLock);
        m_cipher.Clear();
        m_unlocked = 0;
    }
    m_drive = drive;
    m_containerStart = containerStart;
    if (!LoadVolumeSuperblock(volumeSuperblockBlock))
        return false;
    if ((ReadLittleEndian64(m_volumeSuperblock + kVolumeFlagsAt) & 3) == kUnencryptedFlag)
        return true;

    const quint8 *nameBytes = m_volumeSuperblock + kVolumeNameAt;
    const QString name = QString::fromUtf8(reinterpret_cast<const char *>(nameBytes),
                                           int(qstrnlen(reinterpret_cast<const char *>(nameBytes), kVolumeNameBytes)));
    qInfo().noquote() << QStringLiteral("Volume %1 is encrypted.").arg(name);

    const quint8 *uuid = m_volumeSuperblock + kVolumeUuidAt;
    CryptoPP::SecByteBlock vek(32);
    bool ok = false;
    if (m_keys.Loaded() && !password.isEmpty())
        ok = m_keys.UnlockVolumeKey(vek.data(), uuid, password);
    if (!ok) {
        QString hint;
        if (m_keys.GetPasswordHint(hint, uuid))
            qInfo().noquote() << QStringLiteral("Hint: %1").arg(hint);
        qInfo().noquote() << QStringLiteral("Enter Password: ");
        // A non-empty password has had its attempt; an empty one is tried
        // as it is.
        if (m_keys.Loaded() && password.isEmpty())
            ok = m_keys.UnlockVolumeKey(vek.data(), uuid, password);
    }
    if (!ok) {
        qInfo().noquote() << QStringLiteral("Wrong password!");
        return false;
    }
    if (!SetKeys(vek.data(), vek.data() + 16))
        return false;
    m_unlocked = 1;
    return true;
}
