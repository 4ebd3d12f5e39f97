// ADTS framing of the raw AAC frames that the stream routes carve out of a
// damaged movie: each frame goes to "/audio.aac" behind a 7-byte header
// (ISO/IEC 14496-3, fixed and variable header, no CRC) that ffmpeg's
// aac_adtstoasc filter turns back into an MP4 sound track.
//
// The header is composed as 56 binary digits and read back through
// hexadecimal pairs; the digit helpers below are that composition's
// pieces.
#pragma once

#include <QString>
#include <QtGlobal>

#include <array>
#include <optional>

// `value` as binary digits, most significant first, padded with "0" on the
// left to `width`; 0 or below gives `width` zeros; a value that needs more
// digits is not cut.
QString ToBinaryString(qint32 value, qint32 width);

// Binary digits to hexadecimal pairs: each whole group of four digits
// gives one upper-case digit (a group that is not four binary digits
// gives none), and the result stands in pairs separated by one blank
// ("11110001" -> "F1", "111111110001" -> "FF 1").
QString BitsToHexPairs(const QString &bits);

// The 4-digit binary sampling-frequency index of a rate (96000 Hz "0000"
// to 7350 Hz "1100"); empty for a rate that has none.
QString AdtsSampleRateIndex(quint32 rate);

// The rate the header is built for: 0 and 1000 (no rate learned) stand
// for 48000 Hz.
quint32 AdtsHeaderRate(quint32 rate);

// The 7 header bytes in front of a raw AAC LC frame of `payloadLength`
// bytes (0 to 8184) at `sampleRate` (see AdtsHeaderRate) with
// `channelConfiguration` (1 to 7). None when the rate has no sampling
// index or the length or configuration does not fit its field.
std::optional<std::array<quint8, 7>> BuildAdtsHeader(qint32 payloadLength, quint32 sampleRate,
                                                    quint32 channelConfiguration);

// The largest payload one ADTS frame can carry (13-bit frame length).
constexpr qint32 kMaxAdtsPayload = 8184;

// The channel configuration of the AudioSpecificConfig inside an "esds"
// box, given the box's payload (after its type: version, flags and the
// descriptors); 0 when it cannot be read there.
quint32 EsdsChannelConfiguration(const quint8 *payload, int size);

// The channel configuration the headers of a reference's sound get: the
// one of its "esds" (0 when none was read), else the channel count of its
// sample entry when that is 1 or 2, else 2. The count alone is not enough:
// ffmpeg's mono MP4 entries say 2, its MOV entries 1.
quint32 AdtsChannelConfiguration(quint32 esdsConfiguration, quint32 entryChannelCount);

// How many bytes PlausibleAacFrameStart looks at.
constexpr int kAacStartBytes = 48;

// Whether a raw AAC LC frame (one raw_data_block, as an MP4 sample holds
// it) of a stream at `sampleRate` (see AdtsHeaderRate) with
// `channelConfiguration` may begin with the kAacStartBytes `bytes`: fill
// and data stream elements (skipped by their own counts) in front of the
// first channel element, which is the one the configuration opens with (a
// single channel element for 1, a channel pair for 2; either for the
// others) with instance tag 0, and whose stream info is sound: reserved
// bit 0, no more scale factor bands than the rate has, no prediction (LC)
// and, in a pair with a common window, a valid mid/side mode. About one
// position in a thousand of arbitrary data passes.
bool PlausibleAacFrameStart(const quint8 *bytes, quint32 sampleRate, quint32 channelConfiguration);

// Zero bytes in a row that no AAC frame holds: a zeroed block of the movie
// (or the padding behind its media data) inside the span.
constexpr int kZerosInsideAacFrame = 64;

// Whether the `size` bytes between two frame starts can be one whole raw
// AAC frame: 1 to kMaxAdtsPayload bytes, no kZerosInsideAacFrame zero bytes
// in a row, and an end as every raw data block has: its end element (the
// three bits 111) followed only by the zero bits that align it to a byte,
// so the last byte is never 0. A span that damage cut, merged or filled
// with zeros, or that picture data ends, fails about three times in four
// on its end alone.
bool PlausibleAacFrameSpan(const quint8 *bytes, qint64 size);
