// The source of the fuzz targets that read sectors: the input's bytes as a
// loaded image, read through the forensic path of SectorEngines. A read that
// reaches past the input fails.
#pragma once

#include "disk/SectorEngines.h"

#include <cstdint>
#include <cstring>

class FuzzImageSource final : public SectorEngines
{
public:
    const uint8_t *image = nullptr;
    size_t size = 0;
    quint32 sectorBytes = 512;

    bool IsImageLoaded() override { return true; }
    quint32 ForensicReadSectors(const QString &, qint64 lba, void *buffer, quint32 bytes) override
    {
        if (lba < 0 || quint64(lba) > size / sectorBytes)
            return 0;
        const quint64 offset = quint64(lba) * sectorBytes;
        if (offset + bytes > size)
            return 0;
        std::memcpy(buffer, image + offset, bytes);
        return 1;
    }
};
