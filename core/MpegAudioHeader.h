// The MPEG audio frame header (ISO/IEC 11172-3 and 13818-3; four bytes,
// big-endian), as the file finders and the video rebuilds read it.
#pragma once

#include <QtGlobal>

namespace mpeg_audio {
// Header fields by position in the four header bytes.
inline quint32 VersionBits(quint32 h) { return (h >> 19) & 3; } // 0: MPEG-2.5, 1: reserved, 2: MPEG-2, 3: MPEG-1
inline quint32 LayerBits(quint32 h) { return (h >> 17) & 3; }   // 1: Layer III, 2: Layer II, 3: Layer I
inline quint32 BitrateIndex(quint32 h) { return (h >> 12) & 15; }
inline quint32 RateIndex(quint32 h) { return (h >> 10) & 3; }
inline quint32 PaddingBit(quint32 h) { return (h >> 9) & 1; }
inline bool Mono(quint32 h) { return ((h >> 6) & 3) == 3; }
} // namespace mpeg_audio

// 11 sync bits, a known version, a layer, a bitrate index other than 0 and
// 15, a sample-rate index other than 3 and an emphasis other than 2.
bool IsMpegAudioHeaderValid(quint32 header);
// Its bitrate in kbit/s; 0 for index 0 and 15.
quint32 GetMpegAudioBitrate(quint32 header);
// Its sample rate in Hz; 0 for the reserved index.
quint32 GetMpegAudioSampleRate(quint32 header);
// Its frame length in bytes, padding included; 0 when the rate is unknown.
quint32 GetMpegAudioFrameLength(quint32 header);
