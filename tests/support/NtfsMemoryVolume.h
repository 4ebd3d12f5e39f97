// An NTFS reader over a volume held in memory, read through the sector
// dispatcher's loaded-image path (every read counted), for tests that build
// the volume's bytes themselves.
#pragma once

#include "disk/SectorEngines.h"
#include "fs/ntfs/NTFileSys.h"
#include "tests/signatures/SignatureTestSupport.h"

#include <memory>

class NtfsMemoryVolume
{
public:
    MemorySectorSource source;

    // The program's NTFS reader, reset, on `bytes` of zeros in 512-byte
    // sectors, `clusterSectors` sectors a cluster; ids from 10.
    NTFileSys *Open(qint64 bytes, quint16 clusterSectors)
    {
        source.image = QByteArray(int(bytes), '\0');
        source.sectorBytes = 512;
        source.reads = 0;
        m_engines = std::make_unique<ScopedSectorEngines>(&source);
        NTFileSys *reader = EnsureNtfsReader();
        reader->InitScanState();
        reader->SetReadContext(0, 1, u"memory", 1);
        reader->PartitionFirstSector = 0;
        reader->VolumeSectors = bytes / 512;
        reader->LastSector = reader->VolumeSectors - 1;
        reader->SectorsPerCluster = clusterSectors;
        reader->NextId = 10;
        return reader;
    }
    void Close() { m_engines.reset(); }
    // `bytes` written at a sector of the volume.
    void Put(qint64 sector, const QByteArray &bytes) { source.image.replace(int(sector * 512), bytes.size(), bytes); }

private:
    std::unique_ptr<ScopedSectorEngines> m_engines;
};
