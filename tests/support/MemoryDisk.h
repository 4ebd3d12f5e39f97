// A disk held in memory, read through the sector dispatcher as the opened
// virtual-machine disk: install it, set GlobalApp::VmImageMode, and every
// ReadWriteSectors call reads these bytes. Reads past the end fail.
#pragma once

#include "core/GlobalApp.h"
#include "disk/SectorEngines.h"

#include <QByteArray>

#include <cstring>

class MemoryDisk final : public SectorEngines
{
public:
    QByteArray bytes;
    quint32 sectorBytes = 512; // the unit the walkers' sector numbers count in
    int reads = 0;

    quint32 VmReadSectors(qint64 lba, void *buffer, quint32 count, int write) override
    {
        ++reads;
        if (write || lba < 0 || lba > (qint64(1) << 40))
            return 0;
        const qint64 offset = lba * sectorBytes;
        if (offset > bytes.size() || qint64(count) > bytes.size() - offset)
            return 0;
        std::memcpy(buffer, bytes.constData() + offset, count);
        return 1;
    }
};

// Installs the disk (or any engine that answers as the opened virtual-
// machine disk) as the dispatcher's source for its lifetime.
class ScopedMemoryDisk
{
public:
    explicit ScopedMemoryDisk(SectorEngines *disk) : m_engines(disk) { gApp.VmImageMode = 1; }
    ~ScopedMemoryDisk() { gApp.VmImageMode = 0; }

private:
    ScopedSectorEngines m_engines;
};
