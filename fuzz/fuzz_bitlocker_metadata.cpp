// BitLocker metadata of arbitrary bytes: the input is the first metadata
// block of a volume whose header points at it (and, read again, a startup
// key file). Reading the header, the block, the entries and the key file,
// the clear-key and startup-key roads and the check of the boot sector
// never crash, never read past the file, and nothing is written.
#include "core/GlobalApp.h"
#include "disk/BitLockerVolume.h"
#include "disk/DriveRecords.h"
#include "platform/RawDevice.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void Require(bool ok)
{
    if (!ok)
        std::abort();
}

constexpr int kBlockAt = 4096;

QByteArray Header()
{
    QByteArray h(512, '\0');
    h.replace(0, 3, "\xEB\x58\x90");
    h.replace(3, 8, "-FVE-FS-");
    h[11] = 0x00;
    h[12] = 0x02; // 512 bytes per sector
    h[13] = 8;
    static const unsigned char id[16] = {0x3B, 0xD6, 0x67, 0x49, 0x29, 0x2E, 0xD8, 0x4A,
                                         0x83, 0x99, 0xF6, 0xA3, 0x39, 0xE3, 0xD0, 0x01};
    h.replace(160, 16, reinterpret_cast<const char *>(id), 16);
    h[176] = char(kBlockAt & 0xFF);
    h[177] = char(kBlockAt >> 8);
    h[510] = char(0x55);
    h[511] = char(0xAA);
    return h;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                 ? QStringLiteral("/dev/shm/fuzz_bitlocker_metadata-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/fuzz_bitlocker_metadata-XXXXXX"));
    Require(dir.isValid());
    Drive *drive = NewDrive(DriveKindVolumeImage);
    drive->Volume()->SectorUnits = 1;
    gApp.SelectedDrive = drive;
    const QString path = dir.filePath(QStringLiteral("volume.img"));
    QByteArray volume = Header();
    volume.append(QByteArray(kBlockAt - volume.size(), '\0'));
    volume.append(reinterpret_cast<const char *>(data), int(size));
    {
        QFile file(path);
        Require(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        Require(file.write(volume) == volume.size());
    }
    const platform::RawDevice device = platform::RawDevice::Open(path);
    Require(device.IsOpen());

    BitLockerUnlockEngine &engine = RealBitLockerEngine();
    BitLockerVolumeContext context;
    std::memset(&context, 0, sizeof context);
    bool clearKey = false;
    if (engine.OpenVolume(device, context) && engine.ReadMetadata(device, context, QByteArray(), &clearKey)
        && engine.GetFvek(context, nullptr, nullptr)) {
        QByteArray boot;
        engine.VerifyKey(device, context, boot);
        QByteArray scratch(1024, '\0'), plain(1024, '\x5a');
        BitLockerDecryptRead(context, 1, scratch.data(), plain.data(), 1024, 0, true, device);
    }
    engine.FreeMetadata(context);

    // The same bytes as a startup key file, then the volume again with it.
    QFile keyFile(path);
    Require(keyFile.open(QIODevice::ReadOnly));
    Require(keyFile.seek(kBlockAt));
    QByteArray keyFileData;
    std::memset(&context, 0, sizeof context);
    if (engine.ReadKeyFile(device, context, keyFile, keyFileData) && engine.OpenVolume(device, context))
        engine.ReadMetadata(device, context, keyFileData, &clearKey) && engine.GetFvek(context, nullptr, nullptr);
    engine.FreeMetadata(context);
    gApp.SelectedDrive = nullptr;
    FreeDrive(drive);
    return 0;
}
