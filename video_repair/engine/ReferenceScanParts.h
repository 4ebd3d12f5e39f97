// What the movie-box scans of the H.264 and the HEVC routes share over a
// reference (or, for the check without one, over the damaged movie): the
// three files they write, the facts of the movie header and the video
// sample table, the entries of a chunk table, the start record of a unit
// and a parameter set behind its start code.
#pragma once

#include <QtGlobal>

#include <cstring>

class RebuildOutput;
class WindowReader;
struct StreamRouteFacts;

// The files a scan writes: the stream, its indexing copy and the start
// records.
struct ReferenceScanOutputs
{
    RebuildOutput *stream;
    RebuildOutput *indexing;
    RebuildOutput *records;
};

// Whether the four bytes are the box type `code`.
inline bool IsFourCc(const quint8 *bytes, const char *code)
{
    return std::memcmp(bytes, code, 4) == 0;
}

// The "mvhd" whose type is at `q`: the movie's time scale and duration.
void TakeMovieHeader(WindowReader &file, quint64 q, StreamRouteFacts &facts);
// The video "stsz" whose type is at `q`: its sample count.
void TakeVideoSampleCount(WindowReader &file, quint64 q, StreamRouteFacts &facts);

// Entry `i` of the chunk table whose type is at `q` ("stco" entries of
// `width` 4 bytes, "co64" of 8); the caller keeps `i` below EntriesInFile.
quint64 ChunkTableEntry(WindowReader &file, quint64 q, quint64 width, quint64 i);

// The start record of the unit whose bytes begin at `at`: its first 3
// bytes (zeros past the end).
void RecordUnitStart(const ReferenceScanOutputs &out, WindowReader &file, quint64 at);

// A parameter set of `length` bytes at `at`, behind a start code, to the
// stream and its indexing copy (nothing written without `out`). False,
// with nothing written, when it reaches past the end of the file.
bool WriteParameterSet(const ReferenceScanOutputs *out, WindowReader &file, quint64 at, quint64 length);
