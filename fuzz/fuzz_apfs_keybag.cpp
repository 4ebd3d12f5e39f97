// The keybag parsers on arbitrary decrypted lockers and key blobs. The
// input is a 16-bit little-endian length, that many bytes of a container
// keybag locker and, after them, the locker of a volume keybag, which the
// block reader serves sealed and encrypted as the volume's keybag would be
// on disk, so that the key manager's lookups, checks and unwraps run on it.
// The whole input also goes through the blob readers. Every answer must be
// a defined one: entries inside their locker, items inside their slots.
#include "fs/hfs_apfs/ApfsCrypto.h"
#include "fs/hfs_apfs/ApfsKeybag.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// The public container's volume UUID, which the seeds' entries carry.
constexpr quint8 kVolumeUuid[16] = {0x45, 0x8e, 0xd1, 0x0d, 0x8a, 0xc3, 0x4a, 0xf1,
                                    0x8d, 0xfd, 0x39, 0x54, 0xd1, 0x51, 0xa3, 0xf3};
constexpr quint8 kContainerUuid[16] = {0xd0, 0x8a, 0x9f, 0xa0, 0xd5, 0xa5, 0x45, 0x8b,
                                       0x81, 0x3e, 0xeb, 0xf9, 0xbf, 0x5d, 0x53, 0x38};
constexpr quint32 kBlock = 4096;

void ParseEntries(const quint8 *locker, size_t size)
{
    for (const ApfsKeybagEntry &e : ParseKeybagLocker(locker, size)) {
        Check(e.uuid >= locker && e.key >= e.uuid + 24 && e.key + e.keyLength <= locker + size);
        ApfsKekBlob kek;
        if (ParseKekBlob(e.key, e.keyLength, kek))
            Check(kek.wrappedLength <= 40 && kek.saltLength <= 16 && kek.iterations >= 1
                  && kek.iterations <= kApfsMaxKekIterations);
        ApfsVekBlob vek;
        if (ParseVekBlob(e.key, e.keyLength, vek))
            Check(vek.wrappedLength <= 40);
        const quint8 *payload = nullptr;
        size_t length = 0;
        if (KeyManager::VerifyBlob(e.key, e.keyLength, &payload, &length))
            Check(payload >= e.key && payload + length <= e.key + e.keyLength);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2 || size > 3 * kBlock)
        return 0;
    const size_t first = qMin<size_t>(size_t(data[0] | data[1] << 8), size - 2);
    const QByteArray container(reinterpret_cast<const char *>(data + 2), int(first));
    const quint8 *volume = data + 2 + first;
    const size_t volumeSize = size - 2 - first;

    ParseEntries(reinterpret_cast<const quint8 *>(container.constData()), size_t(container.size()));
    ParseEntries(volume, volumeSize);
    ApfsBlobHeader header;
    if (ParseBlobHeader(data, size, header))
        Check(header.payload > data && header.payload + header.payloadLength <= data + size);

    // The volume keybag as it lies on disk: one or two blocks, sealed, then
    // encrypted under the volume UUID at the block asked for.
    KeyManager keys;
    keys.SetSource(
        [&](quint8 *buffer, quint64 at, quint32 count) {
            if (count > 2)
                return false;
            const size_t bytes = size_t(count) * kBlock;
            std::memset(buffer, 0, bytes);
            std::memcpy(buffer + 8, &at, 8);
            const quint32 type = kApfsVolumeKeybagType;
            std::memcpy(buffer + 24, &type, 4);
            std::memcpy(buffer + kApfsKeybagLockerAt, volume, qMin(volumeSize, bytes - kApfsKeybagLockerAt));
            const quint64 sum = ComputeObjectChecksum(buffer, bytes);
            std::memcpy(buffer, &sum, 8);
            AesXts xts;
            if (!xts.SetKeys(kVolumeUuid, kVolumeUuid, 16) || at > (1ull << 50))
                return false;
            for (size_t unit = 0; unit < bytes / 512; ++unit)
                xts.Encrypt(buffer + unit * 512, buffer + unit * 512, 512, at * 8 + unit);
            return true;
        },
        kBlock);
    keys.SetContainerLocker(container, kContainerUuid);
    QString hint;
    if (keys.GetPasswordHint(hint, kVolumeUuid))
        Check(hint.size() <= int(volumeSize));
    quint8 vek[32];
    std::memset(vek, 0x5A, sizeof vek);
    if (!keys.UnlockVolumeKey(vek, kVolumeUuid, QByteArray("first secret"))) {
        for (quint8 b : vek)
            Check(b == 0);
    }
    return 0;
}
