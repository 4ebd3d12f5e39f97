// The chunk walks of the RIFF, IFF and other chunked sound and video files
// over random bytes behind their signatures (input layout:
// fuzz/FuzzFinderInput.h): AVI, DivX, WAV, AIFF/AIFC, RPS, MIDI, AU,
// RealAudio and the audio project file.
#include "fuzz/FuzzFinderInput.h"

namespace {

const FuzzedSignature kFamily[] = {
    {47, 0, "RIFF\0\0\0\0AVI LIST", 16},
    {64, 0, "RIFF\0\0\0\0AVI LIST", 16},
    {29, 0, "RIFF\0\0\0\0WAVEfmt ", 16},
    {30, 0, "FORM\0\0\0\0AIFF", 12},
    {170, 0, "FORM\0\0\0\0AIFC", 12},
    {31, 0, "FORM\0\0\0\0RPS2", 12},
    {32, 0, "MThd", 4},
    {34, 0, ".snd", 4},
    {41, 0, ".ra\xFD", 4},
    {167, 0, "\x03" "001", 4},
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return FuzzFinderFamily(data, size, kFamily, sizeof kFamily / sizeof kFamily[0]);
}
