// Both track analyses over arbitrary bytes in memory. The first byte picks
// the 3GP flag, the next four the movie box size; the scans start at the
// first "mvhd" of the rest (or at 0). Nothing may crash, every scan ends,
// and the description copies stay within their limits.
#include "video_repair/engine/TrackAnalysis.h"
#include "video_repair/engine/WindowReader.h"

#include "core/ByteOrder.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 5)
        return 0;
    const bool threeGpp = data[0] & 1;
    const quint32 movieBoxSize = ReadBigEndian32(data + 1);
    const uint8_t *movie = data + 5;
    const size_t bytes = size - 5;
    quint64 header = 0;
    const void *hit = memmem(movie, bytes, "mvhd", 4);
    if (hit)
        header = quint64(static_cast<const uint8_t *>(hit) - movie);

    WindowReader reader(movie, bytes);
    TrackAnalysis own;
    bool scanned = false;
    ScanOwnTracks(reader, header, movieBoxSize, threeGpp, nullptr, own, &scanned);
    if (own.m_VideoSampleDesc.size() >= int(TrackAnalysis::kOwnVideoDescLimit)
        || own.m_SoundSampleDesc.size() >= int(TrackAnalysis::kSoundDescLimit))
        std::abort();

    TrackAnalysis reference;
    bool three = threeGpp;
    ScanReferenceTracks(reader, header, movieBoxSize, &three, nullptr, reference, &scanned);
    if (reference.m_VideoSampleDesc.size() > int(TrackAnalysis::kReferenceVideoDescLimit)
        || reference.m_SoundSampleDesc.size() >= int(TrackAnalysis::kSoundDescLimit))
        std::abort();
    return 0;
}
