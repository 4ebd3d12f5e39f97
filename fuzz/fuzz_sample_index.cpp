// The "sowt" road's chunk walks and its sample index over an arbitrary
// movie in memory behind a valid file type box. The first byte gives the
// number of table records (0..7) taken from the bytes after it; the rest
// follows the file type box. Both chunk walks (reference and own table)
// run over the movie, then the index with the small table and, when the
// walk found starts, with those. Nothing may crash or hang; the starts are
// whole records, every record lies inside the movie, in file order.
#include "video_repair/engine/IndexScan.h"
#include "video_repair/engine/SampleIndex.h"
#include "video_repair/engine/SowtRoad.h"
#include "video_repair/engine/StartTable.h"
#include "video_repair/engine/WindowReader.h"

#include <cstdint>
#include <cstdlib>

namespace {

void CheckIndex(const QByteArray &movie, const QByteArray &records)
{
    const quint64 size = quint64(movie.size());
    const StartTable table(records);
    WindowReader reader(movie.constData(), size);
    quint64 last = 0;
    IndexScanSink sink;
    sink.record = [&](SampleKind, quint64 offset, quint64 bytes) {
        if (offset > size || bytes > size - offset || offset < last)
            std::abort();
        last = offset;
        return true;
    };
    if (!IndexDamagedSamples(reader, table, sink))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const size_t tableBytes = std::min<size_t>((data[0] & 7) * 3, size - 1);
    const QByteArray records(reinterpret_cast<const char *>(data + 1), int(tableBytes));
    const QByteArray movie = QByteArray::fromHex("0000001466747970717420200000020071742020")
        + QByteArray(reinterpret_cast<const char *>(data + 1 + tableBytes), int(size - 1 - tableBytes));
    WindowReader reader(movie.constData(), quint64(movie.size()));
    for (const bool plain : {false, true}) {
        const SowtChunkWalk walk = WalkSowtChunks(reader, plain, nullptr);
        if (walk.starts.size() % 3 != 0 || walk.chunksRead > 2 || (walk.chunkNotUnit && !plain))
            std::abort();
        if (!plain && !walk.starts.isEmpty())
            CheckIndex(movie, walk.starts.left(StartTable::kMaxRecords * 3));
    }
    CheckIndex(movie, records);
    return 0;
}
