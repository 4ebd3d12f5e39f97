// What the lost-partition search's fuzz targets share: the small disk that
// an input carries, read by the search through the image path, and the
// checks of the volumes it recorded.
#pragma once

#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"

#include <QString>

#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

namespace fuzzlost {

inline void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// The search's source becomes `bytes` bytes of `disk`, through the image
// path; false when the memory file cannot be written.
inline bool UseDisk(const uint8_t *disk, size_t bytes)
{
    static const int fd = memfd_create("lost-search-disk", 0);
    if (fd < 0 || ftruncate(fd, 0) != 0 || (bytes && pwrite(fd, disk, bytes, 0) != ssize_t(bytes)))
        return false;
    gApp.ImageFileMode = 1;
    gApp.ImageFilePath = QStringLiteral("/proc/self/fd/%1").arg(fd);
    gApp.SelectedDrive = nullptr;
    return true;
}

// Every recorded volume lies at a sector >= 0, has sectors to read and
// names the image; the list is emptied for the next input.
inline void CheckRecordedVolumes()
{
    for (const Drive *d = gApp.DriveList; d; d = d->Next) {
        const VolumeRecord *v = d->Volume();
        Check(v && v->StartSector >= 0 && v->SectorCount > 0 && v->EndSector >= v->StartSector);
        Check(v->DriveNumber == 255);
    }
    FreeGlobalDriveList();
    gApp.LostPartitionCount = 0;
}

} // namespace fuzzlost
