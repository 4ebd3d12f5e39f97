// Files of arbitrary bytes opened as QCOW2 images or streamOptimized VMDK
// files. The first input byte: bit 0 picks the kind (disk.qcow2 or
// disk.vmdk); with bit 1 the next four bytes (little-endian) give the
// length of the image, and the bytes after it become base.qcow2 beside it,
// the file a QCOW2 image's backing name can reach. Opening (headers, L1 and
// grain directories, snapshots, backing chains) and reading sectors
// (tables, whole and compressed clusters, markers) never crash, never hang,
// never write past the bytes asked for; an image that opens has a size, and
// what its tables place past the end of its file is no more than that.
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

void WriteFile(const QString &path, const uint8_t *data, size_t size)
{
    QFile file(path);
    Require(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    Require(file.write(reinterpret_cast<const char *>(data), qint64(size)) == qint64(size));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                 ? QStringLiteral("/dev/shm/fuzz_vm_clusters-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/fuzz_vm_clusters-XXXXXX"));
    Require(dir.isValid());
    if (size < 1)
        return 0;
    const uint8_t selector = data[0];
    ++data;
    --size;
    for (const char *name : {"disk.qcow2", "disk.vmdk", "base.qcow2"})
        QFile::remove(dir.filePath(QLatin1String(name)));
    const QString path = dir.filePath(QLatin1String(selector & 1 ? "disk.vmdk" : "disk.qcow2"));
    size_t imageBytes = size;
    if ((selector & 2) && size >= 4) {
        const uint32_t length = uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24;
        data += 4;
        size -= 4;
        imageBytes = length < size ? length : size;
        WriteFile(dir.filePath(QStringLiteral("base.qcow2")), data + imageBytes, size - imageBytes);
    }
    WriteFile(path, data, imageBytes);

    gApp.VmImageMode = 1;
    VirtualMachineZozozudi vm;
    const quint32 kind = VmImageKindOf(path);
    const bool opened = OpenVmImageFile(vm, kind, path);
    // A QCOW2 image that opens is read through its tables.
    Require(!opened || kind != kVmImageQcow2 || !VmClusterImageKind().isEmpty());
    const qint64 diskBytes = VmDiskSizeBytes();
    Require(diskBytes >= 0);
    const qint64 missing = VmDiskMissingBytes();
    Require(missing >= 0 && missing <= diskBytes);

    // Sectors spread over the disk, one read not a whole number of
    // sectors, each with a guard behind it.
    const qint64 lbas[] = {0, 1, 63, 128, 2048, diskBytes / 1024, diskBytes / 512 - 1, diskBytes / 512, 1LL << 40};
    static char buffer[65536 + 16];
    for (const qint64 lba : lbas) {
        std::memset(buffer, 0x5a, sizeof buffer);
        VirtualMachineZozozudi::ReadSectors(lba, buffer, 65000, 0);
        for (size_t i = 65000; i < sizeof buffer; ++i)
            Require(buffer[i] == 0x5a);
    }
    gApp.VmImageMode = 0;
    gApp.VmImageType = 0;
    return 0;
}
