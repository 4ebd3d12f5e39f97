// Reads arbitrary bytes as a run of stored drives, the way a scan-information
// file or the lost-partition search history is read back, and as the source
// records in front of a disk-image trailer. Every drive read must store and
// read back to the same bytes, and everything is freed again.
#include "disk/DriveRecords.h"

#include <QByteArray>
#include <QString>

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
    const std::vector<char> bytes(data, data + size);
    const char *p = bytes.data();
    const qsizetype total = qsizetype(size);

    qsizetype at = 0;
    while (at < total) {
        qsizetype used = 0;
        QString error;
        Drive *drive = LoadStoredDrive(p + at, total - at, &used, &error);
        if (!drive) {
            Check(!error.isEmpty());
            break;
        }
        Check(used >= kDriveBytes && used <= total - at);
        const QByteArray stored = StoreDrive(*drive);
        qsizetype again = 0;
        Drive *copy = LoadStoredDrive(stored.constData(), stored.size(), &again, nullptr);
        Check(copy != nullptr && again == stored.size());
        Check(StoreDrive(*copy) == stored);
        (void)drive->GetImagePath();
        (void)drive->GetDisplayName();
        if (const DiskRecord *disk = drive->Disk()) {
            if (disk->Identity)
                (void)disk->Identity->GetModel();
        }
        FreeDrive(copy);
        FreeDrive(drive);
        at += used;
    }

    if (DiskRecord *disk = LoadStoredDiskRecord(p, total)) {
        delete disk->Identity;
        delete disk;
    }
    delete LoadStoredVolumeRecord(p, total);
    return 0;
}
