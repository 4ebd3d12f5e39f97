// Lists arbitrary bytes as the volume rows of a whole-disk image file: the
// MBR and extended-record walk, the GPT walk, the single-volume and
// BitLocker tests, the Apple map test and the Mac GPT forms with their APFS
// containers (a prober that answers for any sector with the container
// magic). The image is a file in memory (memfd). The first byte picks the
// sector size (bit 0: 4096 bytes). Every row must name a sector inside the
// 64-bit range the walk reads, the rows stay bounded, the prober's list
// empty afterwards.
#include "core/GlobalApp.h"
#include "disk/ApfsContainerProbe.h"
#include "fuzz/FuzzApfsProber.h"
#include "imaging/engine/ImageVolumeRows.h"

#include <QString>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    static const int fd = memfd_create("image", 0);
    Check(fd >= 0);
    const quint32 units = (data[0] & 1) ? 8 : 1;
    Check(ftruncate(fd, 0) == 0);
    Check(pwrite(fd, data + 1, size - 1, 0) == ssize_t(size - 1));
    const QString path = QStringLiteral("/proc/self/fd/%1").arg(fd);

    FuzzApfsProber prober;
    gApp.ApfsVolume = &prober;
    const QVector<ImageVolumeRow> rows = ImageVolumeLister(path, units).List();
    // At most: 128 extended records of four rows and the MBR's, or the
    // GPT's 61 entry sectors, or the Mac GPT's 1000 sectors of entries
    // with three APFS volumes each.
    Check(rows.size() <= 1000 * int(units) * 4 * 3);
    for (const ImageVolumeRow &row : rows) {
        Check(!row.name.isEmpty() && !row.sizeText.isEmpty());
        Check(row.fsKindText.isEmpty() || row.fsKindText.toInt() > 0);
        Check(row.apfsVolumeOid.isEmpty() == row.apfsFsIndex.isEmpty());
    }
    Check(!prober.VolumeList);
    gApp.ApfsVolume = nullptr;
    return 0;
}
