// The reader of a movie's own sample tables over arbitrary bytes. Nothing
// may crash or hang; every sample it gives lies inside the file, and the
// decoding times of a track never run backwards.
#include "video_repair/engine/MovieSampleTables.h"
#include "video_repair/engine/WindowReader.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    WindowReader reader(data, quint64(size));
    MovieSampleTables tables;
    QString why;
    const bool read = ReadMovieSampleTables(reader, &tables, &why, quint64(1) << 20);
    if (read == tables.tracks.empty() || (!read && why.isEmpty()))
        std::abort();
    for (const TableTrack &track : tables.tracks) {
        quint64 time = 0;
        for (const TableSample &s : track.samples) {
            if (s.offset > size || s.size > size - s.offset || s.decodeTime < time)
                std::abort();
            time = s.decodeTime;
        }
    }
    return 0;
}
