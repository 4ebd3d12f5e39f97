// LZNT1, the compression of NTFS compressed files, for the whole program.
#pragma once

#include <QtGlobal>

// Decompresses `input` into `output`. On entry *length holds the output's
// capacity; on return the bytes produced (the zero fill after a short
// compressed chunk is not counted). True when the stream ended well; on a
// malformed stream false, with *length counting what was produced so far.
// Every 4096-byte chunk needs 4096 bytes of room; nothing outside
// input[0, inputLength) or output[0, capacity) is touched.
bool DecompressLznt1(quint8 *output, quint32 *length, const quint8 *input, quint32 inputLength);
