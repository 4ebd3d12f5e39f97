// The whole syntax of one raw AAC LC frame (a raw_data_block, as an MP4
// sample holds it), read element by element through its Huffman codes, so
// that the frame's own bits tell where it ends. Nothing else in the bytes
// of a movie says where a sound frame ends: a stretch between two frame
// starts can be two frames run together, or a frame followed by picture
// data, and still end as a frame does.
#pragma once

#include <QtGlobal>

// How many bytes the frame at the front of `bytes` (`size` of them may be
// read) takes, end element and byte alignment included: the channel
// elements of `channelConfiguration` (1 to 7) in their order, fill and data
// elements anywhere among them, then the end element. 0 when the bytes do
// not read as such a frame of an LC stream at `sampleRate` (see
// AdtsHeaderRate): an element or codebook that LC does not have, a section
// or band past the window's, a scale factor out of range, an escape that
// overflows, prediction, gain control, or bits running past `size`.
// -1 when this reading cannot tell: a rate below 11025 Hz, whose band
// tables it does not have, or another channel configuration.
qint32 AacFrameLength(const quint8 *bytes, qint64 size, quint32 sampleRate, quint32 channelConfiguration);

// Whether the `size` bytes are one whole frame of that sound: exactly the
// frame AacFrameLength reads, or, where it cannot tell, a span that ends
// as a frame does (PlausibleAacFrameSpan).
bool WholeAacFrame(const quint8 *bytes, qint64 size, quint32 sampleRate, quint32 channelConfiguration);
