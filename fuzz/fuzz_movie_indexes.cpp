// The sample indexes of twos, 3GP and ProRes movies over arbitrary bytes
// behind the start of a movie ("ftyp" and the head of an "mdat"), and the
// walk of a twos movie's boxes: every scan ends, and every record starts
// within the file; the twos and 3GP records end within it too.
#include "video_repair/engine/IndexScan.h"
#include "video_repair/engine/ProResIndex.h"
#include "video_repair/engine/ThreeGppIndex.h"
#include "video_repair/engine/TwosIndex.h"
#include "video_repair/engine/WindowReader.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    static const uint8_t prefix[] = {0, 0, 0, 20, 'f', 't', 'y', 'p', 'q', 't', ' ', ' ', 0, 0, 2, 0,
                                     'q', 't', ' ', ' ', 0, 0, 0, 0, 'm', 'd', 'a', 't'};
    std::vector<uint8_t> movie(prefix, prefix + sizeof prefix);
    movie.insert(movie.end(), data + 1, data + size);
    WindowReader video(movie.data(), movie.size());
    const quint64 end = movie.size();
    const int scan = data[0] % 3;
    IndexScanSink sink;
    sink.record = [&](SampleKind, quint64 offset, quint64 bytes) {
        if (offset >= end || bytes == 0 || (scan != 2 && bytes > end - offset))
            std::abort();
        return true;
    };
    if (scan == 0) {
        const PcmMovieFacts facts = WalkPcmMovie(video, data[0] & 4, nullptr);
        IndexAvcWithPcm(video, facts.metadataSampleSize, sink);
    } else if (scan == 1) {
        Index3gpSamples(video, sink);
    } else {
        IndexProResSamples(video, sink);
    }
    return 0;
}
