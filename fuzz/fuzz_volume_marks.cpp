// Reads arbitrary bytes as a volume's first bytes for every kind a kept
// scan stores marks of, and as their stored form. Marks read must store and
// read back the same; nothing may read past the input.
#include "disk/DriveRecords.h"
#include "fs/common/VolumeMarks.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // A private copy, so that any read past the input's end is caught.
    const QByteArray head(reinterpret_cast<const char *>(data), int(size));
    for (quint8 kind : {FileSysFat, FileSysExFat, FileSysNtfs, FileSysExt, FileSysBtrfs, FileSysHfsPlus, FileSysHfs,
                        FileSysApfs}) {
        const VolumeMarks marks = ParseVolumeMarks(kind, head);
        if (!marks.known)
            continue;
        Check(marks.fileSysKind == kind && marks.label.size() <= 64 && marks.serial.size() <= 16);
        std::vector<char> stored(kVolumeMarksBytes);
        WriteVolumeMarks(stored.data(), marks);
        Check(ReadVolumeMarks(stored.data()) == marks);
    }
    if (size >= size_t(kVolumeMarksBytes)) {
        const std::vector<char> stored(data, data + kVolumeMarksBytes);
        const VolumeMarks read = ReadVolumeMarks(stored.data());
        Check(!read.known || (read.label.size() <= 64 && read.serial.size() <= 16));
    }
    return 0;
}
