// Files of arbitrary bytes opened as virtual-machine disks: the first input
// byte picks the file's name (a VMDK descriptor, a split sparse or flat
// extent, a flat extent, a VDI, VHD or VHDX file), the rest is the file.
// Opening (the descriptor parser, the layout rules, the VHDX regions,
// metadata, BAT and partition lists) and reading sectors through the
// mappers never crash, never write past the bytes asked for, and an image
// that opens has a size.
#include "core/GlobalApp.h"
#include "disk/VirtualMachineDisk.h"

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

const char *const kNames[] = {"disk.vmdk", "disk-s001.vmdk", "disk-flat.vmdk", "disk-f001.vmdk",
                              "disk.vdi",  "disk.vhd",       "disk.vhdx"};
constexpr int kNameCount = 7;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                 ? QStringLiteral("/dev/shm/fuzz_vmdk-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/fuzz_vmdk-XXXXXX"));
    Require(dir.isValid());
    if (size < 1)
        return 0;
    for (const char *name : kNames)
        QFile::remove(dir.filePath(QLatin1String(name)));
    const QString path = dir.filePath(QLatin1String(kNames[data[0] % kNameCount]));
    {
        QFile file(path);
        Require(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        Require(file.write(reinterpret_cast<const char *>(data + 1), qint64(size - 1)) == qint64(size - 1));
    }

    VirtualMachineZozozudi vm;
    const quint32 kind = VmImageKindOf(path);
    const bool opened = OpenVmImageFile(vm, kind, path);
    Require(!opened || kind != 1 || !gApp.VmdkExtents.isEmpty());
    const qint64 diskBytes = VmDiskSizeBytes();
    Require(diskBytes >= 0);

    // A few sectors, one read not a whole number of sectors, each with a
    // guard behind it.
    const qint64 lbas[] = {0, 1, 63, 2048, qint64(size) * 7, diskBytes / 512 - 1, diskBytes / 512, 1LL << 40};
    char buffer[1024 + 16];
    for (const qint64 lba : lbas) {
        std::memset(buffer, 0x5a, sizeof buffer);
        VirtualMachineZozozudi::ReadSectors(lba, buffer, 1000, 0);
        for (size_t i = 1000; i < sizeof buffer; ++i)
            Require(buffer[i] == 0x5a);
    }
    gApp.VmImageType = 0;
    return 0;
}
