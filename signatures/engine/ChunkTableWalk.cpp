/*
 * Follows a chain of movie boxes on the raw drive and hands every "stco" or "co64" chunk table it
 * meets to the caller's visitor. Each pass reads two sectors around the current position, picks a
 * step from the box type and moves on. An unknown type, a failed read, a stop request or a visitor
 * returning false ends the walk.
 */
#include "signatures/engine/ChunkTableWalk.h"

#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "signatures/engine/RawFileSys.h"

#include <cstring>
#include <initializer_list>
#include <limits>
#include <vector>

namespace {

// Compares exactly four bytes, so `at` needs no terminator but must have four readable bytes.
bool AnyType(const quint8 *at, std::initializer_list<const char *> types)
{
    for (const char *t : types) {
        if (std::memcmp(at, t, 4) == 0)
            return true;
    }
    return false;
}

// A damaged volume can hold long runs of box headers that chain into one
// another; a movie header's path to its chunk tables is a few dozen boxes.
constexpr int kMaxWalkBoxes = 1024;

} // namespace

bool IsMovieContainerBox(const quint8 *type)
{
    return AnyType(type, {"moov", "trak", "mdia", "minf", "stbl"});
}

void WalkChunkTables(const RawFileSys &raw, quint8 drive, qint64 sector, quint64 position,
                     unsigned boxes, const ChunkTableVisitor &table)
{
    const quint32 s = raw.SectorBytes();
    // Two sectors keep a header whole across a boundary. With 512-byte sectors, position 1020
    // gives index 1 and offset 508, so the type starts at byte 512, in the second sector.
    const std::size_t bufferBytes = 2 * std::size_t(s);
    std::vector<quint8> buffer(bufferBytes);
    for (int n = 0; n < kMaxWalkBoxes && gApp.ScanStopRequested.load() == 0; ++n) {
        const quint64 index = position / s;
        const std::size_t o = std::size_t(position % s);
        // Keeps sector + index within qint64.
        if (sector < 0 || index > quint64(std::numeric_limits<qint64>::max() - sector))
            return;
        std::fill(buffer.begin(), buffer.end(), 0);
        if (!raw.ReadSectors(drive, sector + qint64(index), buffer.data(), 2))
            return;
        const quint8 *box = buffer.data() + o;
        const quint8 *type = box + 4;
        quint64 step = 0;
        if (IsMovieContainerBox(type)) {
            // Steps over the container's header only, so the next box read is its first child; the
            // plain boxes below are skipped by their full size.
            step = 8;
        } else if (AnyType(type, {"uuid", "free", "moof", "mfra", "lgee", "junk", "skip", "wide", "lgtn",
                                  "udta", "mvhd", "tkhd", "edts", "mdhd", "hdlr", "vmhd", "dinf", "stsd",
                                  "stts", "stss", "ctts", "stsc", "stsz", "iods", "meta", "tref"})
                   || ((boxes & ChunkWalkQuickTimeExtras) && AnyType(type, {"pict", "pnot", "PICT"}))) {
            step = ReadBigEndian32(box);
        } else if ((boxes & ChunkWalkWithMdat) && std::memcmp(type, "mdat", 4) == 0) {
            step = ReadBigEndian32(box);
            // A 32-bit size of 1 means the real size follows the type as 64 bits, as in an "mdat"
            // over 4 GB.
            if (step == 1)
                step = ReadBigEndian64(box + 8);
        } else if (std::memcmp(type, "stco", 4) == 0 || std::memcmp(type, "co64", 4) == 0) {
            if (!table(buffer.data(), bufferBytes, o, std::memcmp(type, "co64", 4) == 0))
                return;
            step = 12;
        } else {
            return;
        }
        // A zero step would read the same box again, and a huge one would wrap the position round
        // to an earlier place.
        if (step == 0 || position > std::numeric_limits<quint64>::max() - step)
            return;
        position += step;
    }
}
