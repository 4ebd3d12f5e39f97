// VMDK files of arbitrary bytes opened as virtual-machine disks: the first
// input byte picks the file's name (a descriptor, a split sparse or flat
// extent, a flat extent), the rest is the file. Opening and reading sectors
// through the descriptor parser, the layout rules and the sparse mapper
// never crash, never write past the bytes asked for, and an image that
// opens has a size.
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

const char *const kNames[] = {"disk.vmdk", "disk-s001.vmdk", "disk-flat.vmdk", "disk-f001.vmdk"};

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
    const QString path = dir.filePath(QLatin1String(kNames[data[0] % 4]));
    {
        QFile file(path);
        Require(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        Require(file.write(reinterpret_cast<const char *>(data + 1), qint64(size - 1)) == qint64(size - 1));
    }

    VirtualMachineZozozudi vm;
    const bool opened = OpenVmImageFile(vm, 1, path);
    Require(!opened || !gApp.VmdkExtents.isEmpty());
    const qint64 diskBytes = VmdkDiskSizeBytes();
    Require(diskBytes >= 0);

    // A few sectors, one read not a whole number of sectors, each with a
    // guard behind it.
    const qint64 lbas[] = {0, 1, 63, 2048, qint64(size) * 7, diskBytes / 512 - 1, diskBytes / 512};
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
