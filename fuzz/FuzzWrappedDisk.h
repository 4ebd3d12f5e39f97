// What the FAT fuzz targets share: the input as an endless disk, read
// through the sector dispatcher as the opened virtual-machine disk, and a
// message handler that keeps the run's log quiet.
#pragma once

#include "core/GlobalApp.h"
#include "disk/SectorEngines.h"

#include <QtGlobal>

#include <cstddef>
#include <cstdint>

// Sector s reads the backing bytes from offset s x 512, wrapped; `reads`
// counts the calls.
class WrappedDisk final : public SectorEngines
{
public:
    const uint8_t *data = nullptr;
    size_t size = 0;
    int reads = 0;

    quint32 VmReadSectors(qint64 lba, void *buffer, quint32 count, int write) override
    {
        ++reads;
        if (write || lba < 0 || size == 0)
            return 0;
        auto *out = static_cast<uint8_t *>(buffer);
        const quint64 start = quint64(lba) * 512;
        for (quint32 i = 0; i < count; ++i)
            out[i] = data[(start + i) % size];
        return 1;
    }
};

// The program-wide state of a scan over the wrapped disk (opened as the
// virtual-machine disk): no drive selected, no stop, every category.
inline void BeginWrappedScan()
{
    gApp.VmImageMode = 1;
    gApp.SelectedDrive = nullptr;
    gApp.ScanStopRequested = 0;
    gApp.ScanCategoryFlags = {1, 0, 0, 0, 0, 0, 0, 0};
}

// Drops Qt's log messages from the first call on.
inline void SilenceQtMessages()
{
    static const bool installed =
        (qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {}), true);
    (void)installed;
}
