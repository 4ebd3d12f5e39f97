// An APFS container prober for the fuzz targets: any container superblock
// whose magic stands where it is asked to look (on the drive, or in the
// image file) is a container; its bytes choose up to three volumes, their
// names, roles and kind.
#pragma once

#include "core/ByteOrder.h"
#include "disk/ApfsContainerProbe.h"
#include "disk/MacVolumes.h"
#include "disk/SectorAccess.h"

#include <QByteArray>
#include <QString>

#include <cstring>

class FuzzApfsProber final : public ApfsContainerProbe
{
public:
    bool ProbeContainer(quint8 drive, quint64 start, const QString &path, int fromFile) override
    {
        QByteArray block(4096, '\0');
        const bool read = fromFile
            ? GetVol::ReadFileSectors(SectorUnits, path, start, block.data(), 4096) != 0
            : start <= (quint64(1) << 40) && ReadWriteSectors(SectorUnits, drive, qint64(start), block.data(), 4096) != 0;
        if (!read || block.mid(32, 4) != "NXSB")
            return false;
        ContainerBlockSize = ReadLittleEndian32(block.constData() + 36);
        ContainerBlockCount = ReadLittleEndian64(block.constData() + 40);
        const int volumes = quint8(block[48]) % 4;
        for (int i = 0; i < volumes; ++i) {
            ApfsVolumeRecord *r = AppendVolume();
            std::memcpy(r->name, block.constData() + 64 + 32 * i, 31);
            r->role = ReadLittleEndian16(block.constData() + 50 + 2 * i);
            r->kind = quint8(block[49]);
        }
        return true;
    }
};
