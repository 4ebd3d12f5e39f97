#include "core/MpegAudioHeader.h"

using namespace mpeg_audio;

bool IsMpegAudioHeaderValid(quint32 header)
{
    return (header >> 21) == 0x7FF && VersionBits(header) != 1 && LayerBits(header) != 0
        && BitrateIndex(header) != 0 && BitrateIndex(header) != 15 && RateIndex(header) != 3 && (header & 3) != 2;
}

quint32 GetMpegAudioBitrate(quint32 header)
{
    static const quint16 kRows[6][16] = {
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},       // MPEG-2/2.5 Layer III
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},       // MPEG-2/2.5 Layer II
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},  // MPEG-2/2.5 Layer I
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},   // MPEG-1 Layer III
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},  // MPEG-1 Layer II
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0}, // MPEG-1 Layer I
    };
    const quint32 layer = LayerBits(header);
    if (layer == 0)
        return 0;
    return kRows[((header >> 19) & 1) * 3 + layer - 1][BitrateIndex(header)];
}

quint32 GetMpegAudioSampleRate(quint32 header)
{
    static const quint32 kRates[4][3] = {
        {11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};
    const quint32 index = RateIndex(header);
    return index < 3 ? kRates[VersionBits(header)][index] : 0;
}

quint32 GetMpegAudioFrameLength(quint32 header)
{
    const quint32 rate = GetMpegAudioSampleRate(header);
    if (rate == 0)
        return 0;
    const quint64 bits = quint64(GetMpegAudioBitrate(header)) * 1000;
    const quint32 padding = PaddingBit(header);
    switch (LayerBits(header)) {
    case 3: return quint32((12 * bits / rate + padding) * 4);
    case 2: return quint32(144 * bits / rate + padding);
    case 1: return quint32((VersionBits(header) == 3 ? 144 : 72) * bits / rate + padding);
    default: return 0;
    }
}
