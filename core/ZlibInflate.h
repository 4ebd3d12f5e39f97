// Inflating one zlib stream (with its header and Adler-32 trailer), shared by
// the readers that meet zlib data: compressed chunks of forensic images,
// compressed file-system extents.
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <cstddef>

enum class ZlibOutcome {
    Complete, // the stream ended; out holds all it gave
    Full,     // out reached the limit before the stream ended
    CutShort, // the input ended inside the stream; out holds what it gave
    Damaged,  // the data are no zlib stream (or ask for a dictionary); out is empty
    NoDecoder // zlib could not set up a stream (memory); out is empty
};

// Inflates the stream in `data` into `out`, at most `limit` bytes. The output
// buffer starts at twice the input's size and doubles as it fills, so a
// stream with a small result costs no more than its result; when `out`
// has room reserved already, that room is used first.
ZlibOutcome ZlibDecompress(const void *data, std::size_t bytes, std::size_t limit, QByteArray &out);

// The Adler-32 checksum of `bytes` bytes.
quint32 ZlibAdler32(const void *data, std::size_t bytes);
