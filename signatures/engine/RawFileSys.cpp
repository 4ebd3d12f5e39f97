#include "signatures/engine/RawFileSys.h"

#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "disk/SectorAccess.h"

#include <atomic>
#include <cstring>

RawFileSys::RawFileSys()
    : QObject(nullptr)
{
    if (gApp.OpticalSectorMode == 1) {
        UnitBytes = 2048;
        UnitsPerSector = 1;
    }
}

RawFileSys::~RawFileSys() = default;

void RawFileSys::SetClusterSectors(quint32 units, quint8 flag)
{
    UnitsPerSector = units == 0 ? 1 : units;
    EncryptedSource = flag;
    OrphanListPruned = 0;
    NextVideoKey = 1;
}

bool RawFileSys::SetSizeFromMaximum(FoundEntry *entry, quint32 maximumKb)
{
    const quint64 size = quint64(maximumKb) * 1024;
    entry->size = size;
    if (entry->extent) {
        entry->extent->values[0] = 0;
        entry->extent->values[1] = quint32(size);
    }
    return true;
}

namespace {
std::atomic<quint64> gSourceBytes{0};
std::atomic<quint64> gHeldBytes{0};
} // namespace

quint64 RawFileSys::BytesReadFromSource()
{
    return gSourceBytes.load();
}

quint64 RawFileSys::BytesCopiedFromHeld()
{
    return gHeldBytes.load();
}

bool RawFileSys::ReadSectors(quint8 drive, qint64 sector, void *buffer, quint32 count) const
{
    const quint64 bytes = quint64(count) * SectorBytes();
    if (count == 0 || bytes > 0xFFFFFFFFu)
        return false;
    const quint32 held = Held ? qMin(Held->Copy(sector, buffer, count), count) : 0;
    if (held == count) {
        gHeldBytes.fetch_add(bytes, std::memory_order_relaxed);
        return true;
    }
    const quint64 heldBytes = quint64(held) * SectorBytes();
    if (held)
        gHeldBytes.fetch_add(heldBytes, std::memory_order_relaxed);
    gSourceBytes.fetch_add(bytes - heldBytes, std::memory_order_relaxed);
    void *rest = static_cast<quint8 *>(buffer) + heldBytes;
    const quint32 restBytes = quint32(bytes - heldBytes);
    bool read = false;
    // A failed read leaves zeros, as a whole read that failed would; the
    // sector dispatcher clears its own part of the buffer then (the size
    // finders' windows try reads of up to 20 MiB at a source's end).
    size_t cleared = 0;
    if (SourceRead) {
        read = SourceRead(sector + held, rest, restBytes);
    } else {
        // The dispatcher counts in 512-byte units; an optical source's
        // 2048-byte unit is four of them.
        const quint32 units = UnitsPerSector * (UnitBytes / 512);
        read = ReadWriteSectors(units, drive, sector + held, rest, restBytes) != 0;
        cleared = restBytes;
    }
    if (!read)
        std::memset(buffer, 0, size_t(bytes) - cleared);
    return read;
}

quint32 ReadDwordInOrder(const quint8 *bytes, quint8 order)
{
    return order == 1 ? ReadBigEndian32(bytes) : ReadLittleEndian32(bytes);
}

quint16 ReadWordInOrder(const quint8 *bytes, quint8 order)
{
    return order == 1 ? ReadBigEndian16(bytes) : ReadLittleEndian16(bytes);
}
