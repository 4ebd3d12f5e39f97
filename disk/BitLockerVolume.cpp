#include "disk/BitLockerVolume.h"

#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "disk/SectorEngines.h"
#include "platform/RawDevice.h"

#include <QFile>

#include <crypto++/aes.h>
#include <crypto++/crc.h>
#include <crypto++/misc.h>
#include <crypto++/modes.h>
#include <crypto++/secblock.h>
#include <crypto++/sha.h>

#include <cstring>
#include <limits>
#include <memory>
#include <vector>

using platform::RawDevice;

namespace {

// --- Little helpers -----------------------------------------------------------------------

quint16 Le16(const quint8 *p)
{
    return quint16(p[0] | p[1] << 8);
}

quint32 Le32(const quint8 *p)
{
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

quint64 Le64(const quint8 *p)
{
    return quint64(Le32(p)) | quint64(Le32(p + 4)) << 32;
}

void Wipe(QByteArray &bytes)
{
    if (!bytes.isEmpty())
        CryptoPP::SecureWipeBuffer(reinterpret_cast<quint8 *>(bytes.data()), size_t(bytes.size()));
    bytes.clear();
}

const quint8 kKind2IdA[16] = {0x3B, 0xD6, 0x67, 0x49, 0x29, 0x2E, 0xD8, 0x4A,
                              0x83, 0x99, 0xF6, 0xA3, 0x39, 0xE3, 0xD0, 0x01};
const quint8 kKind2IdB[16] = {0x3B, 0x4D, 0xA8, 0x92, 0x80, 0xDD, 0x0E, 0x4D,
                              0x9E, 0x4E, 0xB1, 0xE3, 0x28, 0x4E, 0xAE, 0xD8};

// A metadata block is 64 KiB at most: no size read from disk goes beyond.
constexpr quint32 kMaxMetadataBytes = 64 * 1024;

enum Protection : quint16 {
    ProtectClearKey = 0x0000,
    ProtectStartupKey = 0x0200,
    ProtectRecoveryPassword = 0x0800,
    ProtectPassword = 0x2000,
};

// --- Parsed metadata ----------------------------------------------------------------------

struct KeyDatum
{
    bool present = false;
    quint32 method = 0;
    QByteArray key;
};

struct StretchKeyDatum
{
    bool present = false;
    quint32 method = 0;
    QByteArray salt;
};

struct EncryptedKey
{
    bool present = false;
    QByteArray nonce;      // 12 bytes
    QByteArray ciphertext; // tag, then the encrypted datum
};

struct VmkEntry
{
    bool present = false;
    QByteArray identifier;
    quint16 protection = 0;
    KeyDatum key;
    StretchKeyDatum stretch;
    EncryptedKey encrypted;
};

struct Metadata
{
    quint16 version = 0;
    quint64 encryptedSize = 0;
    quint64 relocatedOffset = 0;
    quint64 relocatedSize = 0;
    QByteArray volumeId;
    quint16 method = 0;
    quint64 creationTime = 0;
    QByteArray description;
    EncryptedKey fvek;
    bool externalPresent = false;
    QByteArray externalId;
    KeyDatum externalKey;
    VmkEntry clearKey, startupKey, recovery, password;
    std::array<quint64, 3> copyOffsets{};
    // Every protector in the order of the metadata, TPM ones included.
    QList<BitLockerProtector> protectors;

    ~Metadata()
    {
        for (VmkEntry *e : {&clearKey, &startupKey, &recovery, &password})
            Wipe(e->key.key);
        Wipe(externalKey.key);
    }
};

// The heap record a BitLockerVolumeContext points to.
struct Context
{
    BitLockerKeys keys;
    std::unique_ptr<Metadata> metadata;
    std::unique_ptr<Metadata> keyFile;
    QByteArray fvek;
    QByteArray tweak;
    int copy = -1; // the metadata copy in use

    ~Context()
    {
        Wipe(fvek);
        Wipe(tweak);
    }
};

Context *ContextOf(const BitLockerVolumeContext &c)
{
    return reinterpret_cast<Context *>(quintptr(c.Metadata));
}

Context &EnsureContext(BitLockerVolumeContext &c)
{
    if (!c.Metadata)
        c.Metadata = quint64(quintptr(new Context));
    return *ContextOf(c);
}

void ReleaseContext(BitLockerVolumeContext &c)
{
    delete ContextOf(c);
    CryptoPP::SecureWipeBuffer(reinterpret_cast<quint8 *>(&c), sizeof c);
}

// The selected volume's first byte on its device or image.
qint64 VolumeBase()
{
    const VolumeRecord *v = gApp.SelectedDrive ? gApp.SelectedDrive->Volume() : nullptr;
    if (!v || v->StartSector < 0)
        return 0;
    const qint64 units = qint64(v->SectorUnits ? v->SectorUnits : 1);
    if (v->StartSector > std::numeric_limits<qint64>::max() / (units * 512))
        return -1;
    return v->StartSector * units * 512;
}

quint32 SelectedUnits()
{
    const VolumeRecord *v = gApp.SelectedDrive ? gApp.SelectedDrive->Volume() : nullptr;
    return v && v->SectorUnits ? v->SectorUnits : 1;
}

// The volume's device: `device`, or, when none is open while a virtual-
// machine disk is the source, that disk (read in 512-byte sectors).
bool SourceOpen(const RawDevice &device)
{
    return device.IsOpen() || gApp.VmImageMode;
}

qint64 ReadSource(const RawDevice &device, qint64 at, void *buffer, qint64 bytes)
{
    if (device.IsOpen())
        return device.ReadAt(at, buffer, bytes);
    if (!gApp.VmImageMode || at < 0 || bytes < 0 || at % 512 || bytes % 512
        || bytes > qint64(std::numeric_limits<quint32>::max()))
        return -1;
    return Engines().VmReadSectors(at / 512, buffer, quint32(bytes), 0) ? bytes : -1;
}

bool ReadVolume(const RawDevice &device, quint64 offset, void *buffer, qint64 bytes)
{
    const qint64 base = VolumeBase();
    if (base < 0 || offset > quint64(std::numeric_limits<qint64>::max() - base - bytes))
        return false;
    return ReadSource(device, base + qint64(offset), buffer, bytes) == bytes;
}

// Walks 8-byte-headed entries in `area`: stops at a zero header, a size
// below 8 or an entry past the area.
template <typename Visit>
void WalkEntries(const QByteArray &area, int from, Visit visit)
{
    const auto *p = reinterpret_cast<const quint8 *>(area.constData());
    int at = from;
    while (area.size() - at >= 8) {
        if (Le64(p + at) == 0)
            break;
        const int size = Le16(p + at);
        if (size < 8 || size > area.size() - at)
            break;
        visit(Le16(p + at + 2), Le16(p + at + 4), area.mid(at + 8, size - 8));
        at += size;
    }
}

void ParseVmk(const QByteArray &data, VmkEntry &out)
{
    if (data.size() < 28)
        return;
    out.present = true;
    out.identifier = data.left(16);
    out.protection = Le16(reinterpret_cast<const quint8 *>(data.constData()) + 26);
    WalkEntries(data, 28, [&](quint16, quint16 valueType, const QByteArray &nested) {
        const auto *n = reinterpret_cast<const quint8 *>(nested.constData());
        if (valueType == 1 && nested.size() >= 4 && !out.key.present) {
            out.key = {true, Le32(n), nested.mid(4)};
        } else if (valueType == 3 && nested.size() >= 20 && !out.stretch.present) {
            out.stretch = {true, Le32(n), nested.mid(4, 16)};
        } else if (valueType == 5 && nested.size() >= 12 && !out.encrypted.present) {
            out.encrypted = {true, nested.left(12), nested.mid(12)};
        }
    });
}

// The entries of a metadata area (the volume's first block or a startup
// key file); the startup-key protector only when its identifier equals
// `keyId`.
void ParseEntries(const QByteArray &area, int from, const QByteArray &keyId, Metadata &m)
{
    WalkEntries(area, from, [&](quint16 type, quint16 valueType, const QByteArray &data) {
        switch (type) {
        case 2: {
            VmkEntry e;
            ParseVmk(data, e);
            if (!e.present)
                break;
            m.protectors.append({e.protection, e.identifier});
            VmkEntry *slot = nullptr;
            if (e.protection == ProtectClearKey)
                slot = &m.clearKey;
            else if (e.protection == ProtectStartupKey && !keyId.isEmpty() && e.identifier == keyId)
                slot = &m.startupKey;
            else if (e.protection == ProtectRecoveryPassword)
                slot = &m.recovery;
            else if (e.protection == ProtectPassword)
                slot = &m.password;
            if (slot && !slot->present)
                *slot = e;
            else
                Wipe(e.key.key);
            break;
        }
        case 3:
            if (!m.fvek.present && data.size() >= 12)
                m.fvek = {true, data.left(12), data.mid(12)};
            break;
        case 6:
            if (data.size() >= 24 && !m.externalPresent) {
                m.externalPresent = true;
                m.externalId = data.left(16);
                WalkEntries(data, 24, [&](quint16, quint16 nestedType, const QByteArray &nested) {
                    if (nestedType == 1 && nested.size() >= 4 && !m.externalKey.present)
                        m.externalKey = {true, Le32(reinterpret_cast<const quint8 *>(nested.constData())), nested.mid(4)};
                });
            }
            break;
        case 7:
            m.description = data;
            break;
        case 15:
            if (valueType == 15 && data.size() >= 16)
                m.relocatedSize = Le64(reinterpret_cast<const quint8 *>(data.constData()) + 8);
            break;
        default:
            break;
        }
    });
}

// The 48-byte metadata header at `at` of `area` and the entries behind it.
bool ParseMetadataArea(const QByteArray &area, int at, const QByteArray &keyId, Metadata &m)
{
    if (area.size() < at + 48)
        return false;
    const auto *h = reinterpret_cast<const quint8 *>(area.constData()) + at;
    const quint32 size = Le32(h);
    m.volumeId = area.mid(at + 16, 16);
    m.method = Le16(h + 36);
    m.creationTime = Le64(h + 40);
    if (size <= 48)
        return true;
    // Metadata larger than its block (or key file) can only be damage.
    if (quint64(at) + size > quint64(area.size()))
        return false;
    const int end = int(quint64(at) + size);
    ParseEntries(area.left(end), at + 48, keyId, m);
    return true;
}

// --- Ciphers -------------------------------------------------------------------------------

QByteArray Sha256(const QByteArray &data)
{
    QByteArray out(32, '\0');
    CryptoPP::SHA256().CalculateDigest(reinterpret_cast<quint8 *>(out.data()),
                                       reinterpret_cast<const quint8 *>(data.constData()), size_t(data.size()));
    return out;
}

void AesEncryptBlock(const CryptoPP::AES::Encryption &aes, const quint8 *in, quint8 *out)
{
    aes.ProcessBlock(in, out);
}

// Doubles an XTS tweak in GF(2^128).
void DoubleTweak(quint8 t[16])
{
    quint8 carry = 0;
    for (int i = 0; i < 16; ++i) {
        const quint8 next = t[i] >> 7;
        t[i] = quint8(t[i] << 1 | carry);
        carry = next;
    }
    if (carry)
        t[0] ^= 0x87;
}

quint32 Rotl(quint32 v, int n)
{
    return v << n | v >> (32 - n);
}

// One sector: CBC (with the diffuser for the Elephant methods) or XTS.
void DecryptSector(const Context &c, const CryptoPP::AES::Encryption &fvekEnc, const CryptoPP::AES::Decryption &fvekDec,
                   const CryptoPP::AES::Encryption *tweakEnc, quint64 offset, const quint8 *in, quint8 *out,
                   quint32 length)
{
    const quint16 method = c.keys.Method;
    quint8 position[16] = {};
    if (method == 0x8004 || method == 0x8005) {
        const quint64 sector = offset / qMax<quint32>(c.keys.BytesPerSector, 1);
        for (int i = 0; i < 8; ++i)
            position[i] = quint8(sector >> (8 * i));
        BitLockerXtsDecrypt(position, in, length, out, c.tweak, c.fvek);
        return;
    }
    for (int i = 0; i < 8; ++i)
        position[i] = quint8(offset >> (8 * i));
    quint8 iv[16];
    AesEncryptBlock(fvekEnc, position, iv);
    // CBC, straight into `out` (never the same buffer as `in`): each block
    // decrypted, XORed with the ciphertext before it.
    const quint32 blocks = length / 16;
    if (blocks)
        fvekDec.AdvancedProcessBlocks(in, nullptr, out, blocks * 16, 0);
    for (quint32 b = 0; b < blocks; ++b) {
        const quint8 *previous = b ? in + (b - 1) * 16 : iv;
        for (int i = 0; i < 16; ++i)
            out[b * 16 + i] ^= previous[i];
    }
    if (method == 0x8000 || method == 0x8001) {
        quint8 sectorKey[32];
        AesEncryptBlock(*tweakEnc, position, sectorKey);
        position[15] = 0x80;
        AesEncryptBlock(*tweakEnc, position, sectorKey + 16);
        ElephantDiffuserDecrypt(out, blocks * 16);
        for (quint32 i = 0; i < blocks * 16; ++i)
            out[i] ^= sectorKey[i % 32];
        CryptoPP::SecureWipeBuffer(sectorKey, sizeof sectorKey);
    }
    std::memcpy(out + blocks * 16, in + blocks * 16, length - blocks * 16);
}

bool InArea(quint64 offset, quint64 start, quint64 length)
{
    return length && offset >= start && offset - start < length;
}

// --- The engine -----------------------------------------------------------------------------

class Engine final : public BitLockerUnlockEngine
{
public:
    bool Available() const override { return true; }

    bool OpenVolume(const RawDevice &volume, BitLockerVolumeContext &context) override
    {
        Context &c = EnsureContext(context);
        c.keys = BitLockerKeys();
        const quint32 units = SelectedUnits();
        std::vector<quint8> header(size_t(units) * 512, 0);
        if (!SourceOpen(volume) || !ReadVolume(volume, 0, header.data(), qint64(header.size())))
            return false;
        const quint8 *h = header.data();
        if (std::memcmp(h + 3, "-FVE-FS-", 8) != 0 && std::memcmp(h + 3, "MSWIN4.1", 8) != 0)
            return false;
        BitLockerKeys &k = c.keys;
        if (std::memcmp(h, "\xEB\x52\x90", 3) == 0) {
            k.VolumeKind = 1;
        } else if (std::memcmp(h, "\xEB\x58\x90", 3) == 0) {
            if (std::memcmp(h + 160, kKind2IdA, 16) == 0 || std::memcmp(h + 160, kKind2IdB, 16) == 0)
                k.VolumeKind = 2;
            else if (std::memcmp(h + 424, kKind2IdA, 16) == 0)
                k.VolumeKind = 3;
        } else {
            return false;
        }
        k.BytesPerSector = Le16(h + 11);
        // A sector size that is no power of two from 512 to 4096 is damage.
        if (k.BytesPerSector && (k.BytesPerSector < 512 || k.BytesPerSector > 4096
                                 || (k.BytesPerSector & (k.BytesPerSector - 1))))
            return false;
        k.SectorsPerCluster = h[13];
        k.TotalSectors = Le16(h + 19) ? Le16(h + 19) : Le32(h + 32);
        if (k.VolumeKind == 1) {
            k.MetadataOffsets[0] = Le64(h + 56) * k.SectorsPerCluster * k.BytesPerSector;
            if (!k.TotalSectors)
                k.TotalSectors = Le64(h + 40);
        } else if (k.VolumeKind == 2 || k.VolumeKind == 3) {
            const int at = k.VolumeKind == 2 ? 176 : 440;
            for (int i = 0; i < 3; ++i)
                k.MetadataOffsets[size_t(i)] = Le64(h + at + 8 * i);
        }
        if (k.TotalSectors && k.BytesPerSector && k.TotalSectors <= std::numeric_limits<quint64>::max() / k.BytesPerSector)
            k.VolumeSize = k.TotalSectors * k.BytesPerSector;
        k.MetadataBlockSize = k.VolumeKind == 1 ? 16 * 1024 : 64 * 1024;
        if (!k.BytesPerSector)
            k.BytesPerSector = quint16(units * 512);
        context.SectorSize = k.BytesPerSector;
        context.MetadataOffset = qint64(qMin<quint64>(k.MetadataOffsets[0], quint64(std::numeric_limits<qint64>::max())));
        context.VolumeSize = qint64(qMin<quint64>(k.VolumeSize, quint64(std::numeric_limits<qint64>::max())));
        return true;
    }

    bool ReadMetadata(const RawDevice &volume, BitLockerVolumeContext &context, const QByteArray &keyFileData,
                      bool *clearKey) override
    {
        if (clearKey)
            *clearKey = false;
        Context &c = EnsureContext(context);
        BitLockerKeys &k = c.keys;
        if (!k.MetadataOffsets[0] && k.VolumeKind != 1)
            return false;
        // The startup key file's own identifier picks its protector.
        QByteArray keyId;
        if (!keyFileData.isEmpty()) {
            if (!c.keyFile) {
                c.keyFile = std::make_unique<Metadata>();
                if (!ParseMetadataArea(keyFileData.left(int(kMaxMetadataBytes)), 0, QByteArray(), *c.keyFile))
                    return false;
            }
            keyId = c.keyFile->externalId;
        }
        // The first of the three copies whose checksum holds; a volume of
        // the first layout (which may carry no checksum) takes its first
        // copy that parses. Kind 1 learns the other two offsets from it.
        c.copy = -1;
        for (int i = 0; i < 3; ++i) {
            bool intact = false;
            auto m = ReadCopy(volume, k, k.MetadataOffsets[size_t(i)], keyId, &intact);
            if (!m || (!intact && m->version == 2))
                continue;
            if (k.VolumeKind == 1)
                for (int j = 1; j < 3; ++j)
                    if (!k.MetadataOffsets[size_t(j)])
                        k.MetadataOffsets[size_t(j)] = m->copyOffsets[size_t(j)];
            if (clearKey)
                *clearKey = m->clearKey.present;
            c.metadata = std::move(m);
            c.copy = i;
            break;
        }
        if (!c.metadata)
            return false;
        context.MetadataOffset = qint64(qMin<quint64>(k.MetadataOffsets[size_t(c.copy)], quint64(std::numeric_limits<qint64>::max())));
        context.EncryptedSize = qint64(qMin<quint64>(c.metadata->encryptedSize, quint64(std::numeric_limits<qint64>::max())));
        return true;
    }

    bool ReadKeyFile(const RawDevice &, BitLockerVolumeContext &context, QFile &keyFile, QByteArray &keyFileData) override
    {
        keyFileData = keyFile.read(kMaxMetadataBytes);
        if (keyFileData.size() < 48)
            return false;
        Context &c = EnsureContext(context);
        c.keyFile = std::make_unique<Metadata>();
        return ParseMetadataArea(keyFileData, 0, QByteArray(), *c.keyFile) && c.keyFile->externalPresent
               && c.keyFile->externalKey.present;
    }

    void FreeMetadata(BitLockerVolumeContext &context) override { ReleaseContext(context); }

    bool GetFvek(BitLockerVolumeContext &context, const QByteArray *userPassword,
                 const QByteArray *recoveryPassword) override
    {
        Context *c = ContextOf(context);
        if (!c || !c->metadata)
            return false;
        const Metadata &m = *c->metadata;
        if (m.method < 0x8000 || m.method > 0x8005 || !m.fvek.present)
            return false;
        QByteArray vmk = Vmk(*c, userPassword, recoveryPassword);
        if (vmk.isEmpty())
            return false;
        QByteArray block = BitLockerCcmDecrypt(vmk, m.fvek.nonce, m.fvek.ciphertext);
        Wipe(vmk);
        // Tag, then the key datum: value type 1 and the keys by the method.
        const auto *p = reinterpret_cast<const quint8 *>(block.constData());
        const bool wide = m.method == 0x8001 || m.method == 0x8003 || m.method == 0x8005;
        const int keyBytes = wide ? 32 : 16;
        const int tweakAt = m.method == 0x8004 ? 44 : 60;
        // Plain CBC uses no tweak key: its block may end after the FVEK.
        const bool tweakUsed = m.method != 0x8002 && m.method != 0x8003;
        if (block.size() < (tweakUsed ? tweakAt + keyBytes : 28 + keyBytes) || Le16(p + 20) != 1) {
            Wipe(block);
            return false;
        }
        c->fvek = block.mid(28, keyBytes);
        if (tweakUsed)
            c->tweak = block.mid(tweakAt, keyBytes);
        Wipe(block);
        c->keys.Method = m.method;
        c->keys.RelocatedOffset = m.relocatedOffset;
        c->keys.RelocatedSize = m.relocatedSize;
        c->keys.EncryptedSize = m.encryptedSize;
        context.ProtectorKind = m.method;
        return true;
    }

    bool VerifyKey(const RawDevice &volume, BitLockerVolumeContext &context, QByteArray &bootSector) override
    {
        Context *c = ContextOf(context);
        if (!c || c->fvek.isEmpty())
            return false;
        const quint32 bytes = c->keys.BytesPerSector;
        const quint64 offset = c->keys.VolumeKind == 2 || c->keys.VolumeKind == 3 ? c->keys.RelocatedOffset : 0;
        QByteArray scratch(int(bytes), '\0');
        bootSector = QByteArray(int(bytes), '\0');
        if (!BitLockerDecryptRead(context, bytes / 512, scratch.data(), bootSector.data(), bytes, qint64(offset), false,
                                  volume))
            return false;
        const QByteArray name = bootSector.mid(3, 8);
        if (name == "EXFAT   ") {
            if (!c->keys.VolumeSize)
                c->keys.VolumeSize = c->metadata ? c->metadata->encryptedSize : 0;
        } else if (name == "NTFS    ") {
            const auto *b = reinterpret_cast<const quint8 *>(bootSector.constData());
            const quint64 total = Le16(b + 19) ? Le16(b + 19) : (Le32(b + 32) ? Le32(b + 32) : Le64(b + 40));
            if (!c->keys.VolumeSize && total <= std::numeric_limits<quint64>::max() / bytes)
                c->keys.VolumeSize = total * bytes;
        } else if (!c->keys.VolumeSize || !bootSector.endsWith(QByteArray("\x55\xAA"))) {
            // With the tag checked a wrong key cannot get here; a boot
            // sector that is no file system's still says nothing good.
            return false;
        }
        context.VolumeSize = qint64(qMin<quint64>(c->keys.VolumeSize, quint64(std::numeric_limits<qint64>::max())));
        return true;
    }

private:
    // One metadata copy at byte `offset` of the volume: null when it cannot
    // be read or parsed; *intact tells that its CRC-32 validation matches.
    static std::unique_ptr<Metadata> ReadCopy(const RawDevice &volume, const BitLockerKeys &k, quint64 offset,
                                              const QByteArray &keyId, bool *intact)
    {
        *intact = false;
        if (!offset && k.VolumeKind != 1)
            return nullptr;
        std::vector<quint8> block(kMaxMetadataBytes, 0);
        // A block shorter than 64 KiB at the end of the volume still counts.
        const qint64 base = VolumeBase();
        if (base < 0 || offset > quint64(std::numeric_limits<qint64>::max() - base - qint64(block.size())))
            return nullptr;
        const qint64 got = ReadSource(volume, base + qint64(offset), block.data(), qint64(block.size()));
        if (got < 112)
            return nullptr;
        const quint8 *b = block.data();
        const quint16 version = Le16(b + 10);
        if (version != 1 && version != 2)
            return nullptr;
        auto m = std::make_unique<Metadata>();
        m->version = version;
        m->relocatedOffset = Le64(b + 56);
        for (int i = 0; i < 3; ++i)
            m->copyOffsets[size_t(i)] = Le64(b + 32 + 8 * i);
        quint32 headerSectors = 0;
        if (version == 2) {
            m->encryptedSize = Le64(b + 16);
            headerSectors = Le32(b + 28);
        }
        const QByteArray area(reinterpret_cast<const char *>(b), int(got));
        if (!ParseMetadataArea(area, 64, keyId, *m))
            return nullptr;
        if (!m->relocatedSize && headerSectors <= std::numeric_limits<quint64>::max() / qMax<quint16>(k.BytesPerSector, 1))
            m->relocatedSize = quint64(k.BytesPerSector) * headerSectors;
        // The validation behind the metadata: size, version, CRC-32 of the
        // block header and the metadata.
        const quint64 covered = 64 + quint64(Le32(b + 64));
        if (covered + 8 <= quint64(got)) {
            const quint32 stored = Le32(b + covered + 4);
            CryptoPP::CRC32 crc;
            crc.Update(b, size_t(covered));
            quint8 digest[4];
            crc.Final(digest);
            *intact = Le16(b + covered + 2) == 2 && Le32(digest) == stored;
        }
        return m;
    }

    // The volume master key by the first protector that applies.
    static QByteArray Vmk(const Context &c, const QByteArray *password, const QByteArray *recovery)
    {
        const Metadata &m = *c.metadata;
        QByteArray key;
        const VmkEntry *protector = nullptr;
        if (m.clearKey.present) {
            if (m.clearKey.key.key.size() != 32 || m.clearKey.encrypted.ciphertext.size() < 28)
                return {};
            key = m.clearKey.key.key;
            protector = &m.clearKey;
        } else if (m.startupKey.present) {
            if (!c.keyFile || !c.keyFile->externalKey.present || c.keyFile->externalKey.key.size() < 32
                || m.startupKey.encrypted.ciphertext.size() < 28)
                return {};
            key = c.keyFile->externalKey.key.left(32);
            protector = &m.startupKey;
        } else if (!m.password.present && !m.recovery.present) {
            return {};
        } else if (m.password.present && password && m.password.stretch.present && m.password.encrypted.present) {
            QByteArray hash = BitLockerPasswordHash(*password);
            key = BitLockerStretchKey(hash, m.password.stretch.salt);
            Wipe(hash);
            protector = &m.password;
        } else if (m.recovery.present && recovery && m.recovery.stretch.present
                   && m.recovery.encrypted.ciphertext.size() >= 28) {
            QByteArray hash = BitLockerRecoveryHash(*recovery);
            if (hash.isEmpty())
                return {};
            key = BitLockerStretchKey(hash, m.recovery.stretch.salt);
            Wipe(hash);
            protector = &m.recovery;
        } else {
            return {};
        }
        QByteArray block = BitLockerCcmDecrypt(key, protector->encrypted.nonce, protector->encrypted.ciphertext);
        Wipe(key);
        const auto *p = reinterpret_cast<const quint8 *>(block.constData());
        QByteArray vmk;
        if (block.size() >= 60 && Le16(p + 16) == 44 && Le16(p + 20) == 1)
            vmk = block.mid(28, 32);
        Wipe(block);
        return vmk;
    }
};

Engine gEngine;

void ReleaseVolumeContext(VolumeRecord &volume)
{
    BitLockerVolumeContext context;
    std::memcpy(&context, volume.BitLockerContext, sizeof context);
    ReleaseContext(context);
    CryptoPP::SecureWipeBuffer(volume.BitLockerContext, sizeof volume.BitLockerContext);
}

// Installs the engine and the release of stored contexts at start-up.
struct Installer
{
    Installer()
    {
        SetBitLockerEngine(&gEngine);
        SetBitLockerContextReleaser(&ReleaseVolumeContext);
    }
};

} // namespace

BitLockerUnlockEngine &RealBitLockerEngine()
{
    static Installer installed;
    return gEngine;
}

const BitLockerKeys *BitLockerKeysOf(const BitLockerVolumeContext &context)
{
    const Context *c = ContextOf(context);
    return c && !c->fvek.isEmpty() ? &c->keys : nullptr;
}

namespace {

// Whole sectors of the volume (`offset` and `bytes` multiples of `chunk`).
quint32 DecryptSectors(const Context *c, quint32 chunk, void *scratch, void *buffer, quint32 bytes, qint64 offset,
                       bool skip, const RawDevice &device)
{
    const BitLockerKeys &k = c->keys;
    auto *out = static_cast<quint8 *>(buffer);
    auto *in = static_cast<quint8 *>(scratch);
    const CryptoPP::AES::Encryption fvekEnc(reinterpret_cast<const quint8 *>(c->fvek.constData()), size_t(c->fvek.size()));
    const CryptoPP::AES::Decryption fvekDec(reinterpret_cast<const quint8 *>(c->fvek.constData()), size_t(c->fvek.size()));
    std::unique_ptr<CryptoPP::AES::Encryption> tweakEnc;
    if ((k.Method == 0x8000 || k.Method == 0x8001) && !c->tweak.isEmpty())
        tweakEnc = std::make_unique<CryptoPP::AES::Encryption>(reinterpret_cast<const quint8 *>(c->tweak.constData()),
                                                               size_t(c->tweak.size()));

    // Each sector on its own: skipped, relocated or stored plain; runs of
    // sectors read from one place are read with one call.
    quint32 at = 0;
    while (at < bytes) {
        const quint32 length = qMin(chunk, bytes - at);
        const quint64 logical = quint64(offset) + at;
        const bool skipped = skip && (InArea(logical, k.MetadataOffsets[0], k.MetadataBlockSize)
                                      || InArea(logical, k.MetadataOffsets[1], k.MetadataBlockSize)
                                      || InArea(logical, k.MetadataOffsets[2], k.MetadataBlockSize)
                                      || InArea(logical, k.RelocatedOffset, k.RelocatedSize));
        if (skipped) {
            std::memset(out + at, 0, length);
            at += length;
            continue;
        }
        const bool relocated = logical < k.RelocatedSize;
        const quint64 place = relocated ? logical + k.RelocatedOffset : logical;
        // The run: following sectors of the same kind read from the place after.
        quint32 run = length;
        while (!relocated && at + run < bytes) {
            const quint64 next = logical + run;
            if (next < k.RelocatedSize
                || (skip && (InArea(next, k.MetadataOffsets[0], k.MetadataBlockSize)
                             || InArea(next, k.MetadataOffsets[1], k.MetadataBlockSize)
                             || InArea(next, k.MetadataOffsets[2], k.MetadataBlockSize)
                             || InArea(next, k.RelocatedOffset, k.RelocatedSize))))
                break;
            run += qMin(chunk, bytes - at - run);
        }
        if (!ReadVolume(device, place, in + at, run))
            return 0;
        for (quint32 s = 0; s < run; s += chunk) {
            const quint32 n = qMin(chunk, run - s);
            const quint64 position = place + s;
            if (k.EncryptedSize && logical + s >= k.EncryptedSize)
                std::memcpy(out + at + s, in + at + s, n);
            else
                DecryptSector(*c, fvekEnc, fvekDec, tweakEnc.get(), position, in + at + s, out + at + s, n);
        }
        at += run;
    }
    return 1;
}

} // namespace

quint32 BitLockerDecryptRead(const BitLockerVolumeContext &context, quint32 units, void *scratch, void *buffer,
                             quint32 bytes, qint64 offset, bool skip, const RawDevice &device)
{
    const Context *c = ContextOf(context);
    if (!c || c->fvek.isEmpty() || offset < 0 || !buffer || !scratch || !SourceOpen(device))
        return 0;
    // Each sector of the volume is one unit of the cipher: a 4096-byte
    // sector is decrypted whole even when the request asks for 512 bytes.
    const quint32 bps = c->keys.BytesPerSector;
    const quint32 chunk = bps >= 512 && bps <= 4096 && !(bps & (bps - 1)) ? bps : (units ? units : 1) * 512;
    const quint64 head = quint64(offset) % chunk;
    if (!head && !(bytes % chunk))
        return DecryptSectors(c, chunk, scratch, buffer, bytes, offset, skip, device);
    const quint64 span = (head + bytes + chunk - 1) / chunk * chunk;
    if (span > std::numeric_limits<quint32>::max())
        return 0;
    std::vector<quint8> in(span), whole(span);
    const quint32 ok = DecryptSectors(c, chunk, in.data(), whole.data(), quint32(span), offset - qint64(head), skip, device);
    if (ok)
        std::memcpy(buffer, whole.data() + head, bytes);
    CryptoPP::SecureWipeBuffer(whole.data(), whole.size());
    return ok;
}

// --- Key derivations and ciphers ------------------------------------------------------------

QByteArray BitLockerPasswordHash(const QByteArray &utf8Password)
{
    const QString text = QString::fromUtf8(utf8Password);
    QByteArray utf16(text.size() * 2, '\0');
    for (int i = 0; i < text.size(); ++i) {
        utf16[2 * i] = char(text.at(i).unicode() & 0xFF);
        utf16[2 * i + 1] = char(text.at(i).unicode() >> 8);
    }
    QByteArray once = Sha256(utf16);
    Wipe(utf16);
    QByteArray twice = Sha256(once);
    Wipe(once);
    return twice;
}

QByteArray BitLockerRecoveryHash(const QByteArray &recoveryPassword)
{
    const QList<QByteArray> blocks = recoveryPassword.split('-');
    if (blocks.size() != 8)
        return {};
    QByteArray key(16, '\0');
    for (int i = 0; i < 8; ++i) {
        const QByteArray &b = blocks.at(i);
        bool number = !b.isEmpty() && b.size() <= 6;
        for (char ch : b)
            number = number && ch >= '0' && ch <= '9';
        const quint32 v = number ? b.toUInt() : 0;
        if (!number || v % 11 != 0 || v / 11 >= 65536) {
            Wipe(key);
            return {};
        }
        key[2 * i] = char((v / 11) & 0xFF);
        key[2 * i + 1] = char((v / 11) >> 8);
    }
    QByteArray hash = Sha256(key);
    Wipe(key);
    return hash;
}

QByteArray BitLockerStretchKey(const QByteArray &initialHash, const QByteArray &salt)
{
    if (initialHash.size() != 32 || salt.size() != 16)
        return {};
    CryptoPP::SecByteBlock block(88);
    std::memset(block.data(), 0, 88);
    std::memcpy(block.data() + 32, initialHash.constData(), 32);
    std::memcpy(block.data() + 64, salt.constData(), 16);
    CryptoPP::SHA256 sha;
    for (quint64 counter = 0; counter < (quint64(1) << 20); ++counter) {
        for (int i = 0; i < 8; ++i)
            block[80 + i] = quint8(counter >> (8 * i));
        sha.CalculateDigest(block.data(), block.data(), 88);
    }
    return QByteArray(reinterpret_cast<const char *>(block.data()), 32);
}

QByteArray BitLockerCcmDecrypt(const QByteArray &key, const QByteArray &nonce, const QByteArray &tagAndCiphertext)
{
    if ((key.size() != 16 && key.size() != 32) || nonce.size() != 12 || tagAndCiphertext.size() < 16
        || tagAndCiphertext.size() > 255 * 16)
        return {};
    const CryptoPP::AES::Encryption aes(reinterpret_cast<const quint8 *>(key.constData()), size_t(key.size()));
    const int length = tagAndCiphertext.size();
    QByteArray out(length, '\0');
    quint8 counter[16] = {2};
    std::memcpy(counter + 1, nonce.constData(), 12);
    const auto *in = reinterpret_cast<const quint8 *>(tagAndCiphertext.constData());
    auto *o = reinterpret_cast<quint8 *>(out.data());
    for (int b = 0; b * 16 < length; ++b) {
        counter[13] = quint8(b >> 16);
        counter[14] = quint8(b >> 8);
        counter[15] = quint8(b);
        quint8 stream[16];
        aes.ProcessBlock(counter, stream);
        for (int i = 0; i < 16 && b * 16 + i < length; ++i)
            o[b * 16 + i] = in[b * 16 + i] ^ stream[i];
    }
    // The tag: CBC-MAC over the first block (16-byte tag, 3-byte length)
    // and the plaintext, checked in constant time.
    const int plainLength = length - 16;
    quint8 mac[16] = {quint8(0x38 | 0x02)};
    std::memcpy(mac + 1, nonce.constData(), 12);
    mac[13] = quint8(plainLength >> 16);
    mac[14] = quint8(plainLength >> 8);
    mac[15] = quint8(plainLength);
    aes.ProcessBlock(mac);
    for (int at = 0; at < plainLength; at += 16) {
        for (int i = 0; i < 16 && at + i < plainLength; ++i)
            mac[i] ^= o[16 + at + i];
        aes.ProcessBlock(mac);
    }
    if (!CryptoPP::VerifyBufsEqual(mac, o, 16)) {
        Wipe(out);
        return {};
    }
    return out;
}

void BitLockerXtsDecrypt(const quint8 tweakInput[16], const quint8 *in, quint32 length, quint8 *out,
                         const QByteArray &tweakKey, const QByteArray &dataKey)
{
    if (length < 16)
        return;
    const CryptoPP::AES::Encryption tweakAes(reinterpret_cast<const quint8 *>(tweakKey.constData()), size_t(tweakKey.size()));
    const CryptoPP::AES::Decryption dataAes(reinterpret_cast<const quint8 *>(dataKey.constData()), size_t(dataKey.size()));
    quint8 tweak[16];
    tweakAes.ProcessBlock(tweakInput, tweak);
    const quint32 whole = length / 16;
    const quint32 tail = length % 16;
    // Whole blocks, all tweaks first so that the cipher runs over the
    // sector at once; with a partial block the last whole one is stolen.
    const quint32 direct = tail ? whole - 1 : whole;
    std::vector<quint8> tweaks(size_t(direct) * 16);
    for (quint32 b = 0; b < direct; ++b) {
        std::memcpy(tweaks.data() + b * 16, tweak, 16);
        DoubleTweak(tweak);
    }
    for (quint32 i = 0; i < direct * 16; ++i)
        out[i] = in[i] ^ tweaks[i];
    // Decrypted, then XORed with the tweaks once more by the cipher itself.
    if (direct)
        dataAes.AdvancedProcessBlocks(out, tweaks.data(), out, direct * 16, 0);
    if (tail) {
        // Ciphertext stealing: the last whole block under the next tweak.
        quint8 next[16];
        std::memcpy(next, tweak, 16);
        DoubleTweak(next);
        quint8 block[16];
        const quint8 *last = in + direct * 16;
        for (int i = 0; i < 16; ++i)
            block[i] = last[i] ^ next[i];
        dataAes.ProcessBlock(block);
        for (int i = 0; i < 16; ++i)
            block[i] ^= next[i];
        quint8 stolen[16];
        std::memcpy(stolen, last + 16, tail);
        std::memcpy(stolen + tail, block + tail, 16 - tail);
        std::memcpy(out + direct * 16 + 16, block, tail);
        for (int i = 0; i < 16; ++i)
            stolen[i] ^= tweak[i];
        dataAes.ProcessBlock(stolen);
        for (int i = 0; i < 16; ++i)
            out[direct * 16 + i] = stolen[i] ^ tweak[i];
    }
}

namespace {

// The diffuser's two halves over `n` words; `at` maps an index (any
// integer, taken modulo n) to its word.
template <typename At>
void Undiffuse(qint64 n, At at)
{
    for (int pass = 0; pass < 3; ++pass) // diffuser B
        for (qint64 i = 0; i < n; i += 4) {
            at(i) += at(i + 2) ^ at(i + 5);
            at(i + 1) += at(i + 3) ^ Rotl(at(i + 6), 10);
            at(i + 2) += at(i + 4) ^ at(i + 7);
            at(i + 3) += at(i + 5) ^ Rotl(at(i + 8), 25);
        }
    for (int pass = 0; pass < 5; ++pass) // diffuser A
        for (qint64 i = 0; i < n; i += 4) {
            at(i) += at(i - 2) ^ Rotl(at(i - 5), 9);
            at(i + 1) += at(i - 1) ^ at(i - 4);
            at(i + 2) += at(i) ^ Rotl(at(i - 3), 13);
            at(i + 3) += at(i + 1) ^ at(i - 2);
        }
}

} // namespace

void ElephantDiffuserDecrypt(quint8 *buffer, quint32 length)
{
    const quint32 n = length / 4;
    if (n < 2)
        return;
    // A sector of up to 4096 bytes works in a local array.
    quint32 local[1024];
    std::vector<quint32> heap;
    quint32 *d = local;
    if (n > 1024) {
        heap.resize(n);
        d = heap.data();
    }
    for (quint32 i = 0; i < n; ++i)
        d[i] = Le32(buffer + 4 * i);
    if (!(n & (n - 1))) {
        const quint64 mask = n - 1; // every sector size: a power of two
        Undiffuse(qint64(n), [d, mask](qint64 i) -> quint32 & { return d[quint64(i) & mask]; });
    } else {
        Undiffuse(qint64(n), [d, n](qint64 i) -> quint32 & { return d[size_t(((i % qint64(n)) + qint64(n)) % qint64(n))]; });
    }
    for (quint32 i = 0; i < n; ++i)
        for (int b = 0; b < 4; ++b)
            buffer[4 * i + b] = quint8(d[i] >> (8 * b));
}

// --- The shared unlock ----------------------------------------------------------------------

bool ReadBitLockerInfo(Drive &drive, const RawDevice &device, BitLockerInfo &info, QString *why)
{
    info = BitLockerInfo();
    Drive *selected = gApp.SelectedDrive;
    gApp.SelectedDrive = &drive;
    BitLockerVolumeContext context;
    std::memset(&context, 0, sizeof context);
    Engine &engine = gEngine;
    const char *failure = nullptr;
    if (!engine.OpenVolume(device, context))
        failure = "The volume holds no BitLocker header this system reads.";
    else if (!engine.ReadMetadata(device, context, QByteArray(), nullptr))
        failure = "None of the three copies of the BitLocker metadata can be read.";
    if (!failure) {
        const Context &c = *ContextOf(context);
        const Metadata &m = *c.metadata;
        info.Layout = c.keys;
        info.Layout.Method = m.method;
        info.Layout.EncryptedSize = m.encryptedSize;
        info.Layout.RelocatedOffset = m.relocatedOffset;
        info.Layout.RelocatedSize = m.relocatedSize;
        info.MetadataCopy = c.copy;
        info.Version = m.version;
        info.VolumeId = m.volumeId;
        // UTF-16 text, ended by its NUL.
        const QByteArray &d = m.description;
        QString text;
        for (int i = 0; i + 1 < d.size(); i += 2) {
            const ushort unit = ushort(quint8(d[i]) | quint8(d[i + 1]) << 8);
            if (!unit)
                break;
            text += QChar(unit);
        }
        info.Description = text;
        info.Protectors = m.protectors;
    } else if (why) {
        *why = QString::fromLatin1(failure);
    }
    engine.FreeMetadata(context);
    gApp.SelectedDrive = selected;
    return !failure;
}

void NameBitLockerFileSystem(Drive &drive, const QByteArray &bootSector)
{
    VolumeRecord *volume = drive.Volume();
    if (!volume)
        return;
    const QByteArray name = bootSector.mid(3, 8);
    if (name.startsWith("NTFS")) {
        volume->FsCode = 7;
        volume->FileSysKind = FileSysNtfs;
        volume->SetFsName(QStringLiteral("NTFS"));
    } else if (name.startsWith("EXFAT")) {
        volume->FsCode = 3;
        volume->FileSysKind = FileSysExFat;
        volume->SetFsName(QStringLiteral("exFAT"));
    } else {
        volume->FsCode = 2;
        volume->FileSysKind = FileSysFat;
        volume->SetFsName(QStringLiteral("FAT32"));
    }
}

BitLockerUnlockEnd UnlockBitLockerVolume(Drive &drive, const RawDevice &device, const BitLockerUnlockSteps &steps,
                                         QString *why)
{
    VolumeRecord *volume = drive.Volume();
    if (!volume) {
        if (why)
            *why = QStringLiteral("The drive is no volume.");
        return BitLockerUnlockEnd::Failed;
    }
    BitLockerUnlockEngine &engine = BitLockerEngine();
    Drive *selected = gApp.SelectedDrive;
    gApp.SelectedDrive = &drive;
    BitLockerVolumeContext context;
    std::memset(&context, 0, sizeof context);
    BitLockerSecret kind = BitLockerSecret::None;
    QString secret;
    QByteArray keyFileData, text;
    const auto progress = [&steps](int step) {
        if (steps.progress)
            steps.progress(step);
    };
    const auto finish = [&](BitLockerUnlockEnd end, const char *sentence) {
        WipeBytes(keyFileData);
        WipeBytes(text);
        WipeText(secret);
        gApp.SelectedDrive = selected;
        if (end != BitLockerUnlockEnd::Unlocked)
            engine.FreeMetadata(context);
        if (why && sentence)
            *why = QString::fromLatin1(sentence);
        return end;
    };
    bool clearKey = false;
    if (!engine.OpenVolume(device, context))
        return finish(BitLockerUnlockEnd::Failed, "The volume holds no BitLocker header this system reads.");
    progress(1);
    if (!engine.ReadMetadata(device, context, QByteArray(), &clearKey))
        return finish(BitLockerUnlockEnd::Failed, "None of the three copies of the BitLocker metadata can be read.");
    if (!clearKey) {
        kind = steps.kind;
        secret = steps.secret;
        if (steps.askCredentials && !steps.askCredentials(kind, secret))
            return finish(BitLockerUnlockEnd::GaveUp, nullptr);
        if (kind == BitLockerSecret::StartupKeyFile) {
            engine.FreeMetadata(context);
            std::memset(&context, 0, sizeof context);
            QFile file(secret);
            if (!file.open(QIODevice::ReadOnly) || !engine.ReadKeyFile(device, context, file, keyFileData))
                return finish(BitLockerUnlockEnd::Failed, "The startup key file cannot be read.");
            file.close();
            bool unused = false;
            if (!engine.OpenVolume(device, context) || !engine.ReadMetadata(device, context, keyFileData, &unused))
                return finish(BitLockerUnlockEnd::Failed, "None of the three copies of the BitLocker metadata can be read.");
        } else {
            text = secret.toUtf8();
        }
    }
    progress(2);
    // A clear key unlocks with the empty password.
    const bool password = clearKey || kind == BitLockerSecret::Password;
    const bool recovery = !clearKey && kind == BitLockerSecret::RecoveryPassword;
    QByteArray check = recovery ? BitLockerRecoveryHash(text) : QByteArray(1, 'x');
    const bool mistyped = check.isEmpty();
    WipeBytes(check);
    if (mistyped)
        return finish(BitLockerUnlockEnd::Failed, "The recovery password is mistyped: each of its eight groups of "
                                                  "digits is a multiple of 11 below 720896.");
    if (!engine.GetFvek(context, password ? &text : nullptr, recovery ? &text : nullptr))
        return finish(BitLockerUnlockEnd::Failed,
                      kind == BitLockerSecret::StartupKeyFile && !clearKey
                          ? "The startup key file does not unlock this volume; it may belong to another volume."
                          : "The password, recovery password or key file does not unlock this volume.");
    progress(3);
    QByteArray boot;
    if (!engine.VerifyKey(device, context, boot))
        return finish(BitLockerUnlockEnd::Failed, "The unlocked volume's first sector names no file system.");
    progress(4);
    // A volume whose encrypted size is one sector more than its file
    // system's shows the encrypted size (the backup boot sector behind it).
    const qint64 sectorBytes = qint64(context.SectorSize ? context.SectorSize : 512);
    const qint64 recordBytes = qint64(volume->SectorUnits ? volume->SectorUnits : 1) * 512 * volume->SectorCount;
    if (context.EncryptedSize == context.VolumeSize + sectorBytes && context.EncryptedSize <= recordBytes)
        context.VolumeSize = context.EncryptedSize;
    if (volume->BitLocker == 1) {
        BitLockerVolumeContext previous;
        std::memcpy(&previous, volume->BitLockerContext, sizeof previous);
        if (previous.Metadata)
            engine.FreeMetadata(previous);
    }
    std::memcpy(volume->BitLockerContext, &context, sizeof context);
    volume->BitLocker = 1;
    NameBitLockerFileSystem(drive, boot);
    WipeBytes(boot);
    return finish(BitLockerUnlockEnd::Unlocked, nullptr);
}

bool UnlockBitLockerVolume(Drive &drive, const RawDevice &device, BitLockerSecret kind, const QString &secret,
                           QString *why)
{
    BitLockerUnlockSteps steps;
    steps.kind = kind;
    steps.secret = secret;
    return UnlockBitLockerVolume(drive, device, steps, why) == BitLockerUnlockEnd::Unlocked;
}
