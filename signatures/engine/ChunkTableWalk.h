// The walk down a movie header ("moov") to its chunk-offset tables, shared by
// the orphan-atom notes of removable media and the movie finders: it enters
// the container boxes, steps over the boxes of the table set by their size
// and hands each "stco" (32-bit entries) or "co64" (64-bit entries) table to
// the caller. After a table the walk steps 12 bytes, to the table's entry
// count, and goes on from there (which in practice ends it: the first track's
// table is the one the joining passes sample).
#pragma once

#include <QtGlobal>

#include <cstddef>
#include <functional>

class RawFileSys;

// Which boxes besides the common table set the walk steps over.
enum ChunkWalkBoxes : unsigned {
    ChunkWalkWithMdat = 1,        // "mdat" (a size of 1: the 64-bit size after the type)
    ChunkWalkQuickTimeExtras = 2, // "pict", "pnot", "PICT"
};

// The four-byte type at `type` is one the walk enters ("moov", "trak",
// "mdia", "minf", "stbl").
bool IsMovieContainerBox(const quint8 *type);

// Called with the two-sector buffer, its size, the offset of the table box in
// it and whether the table is "co64"; false ends the walk.
using ChunkTableVisitor = std::function<bool(const quint8 *buffer, std::size_t bufferBytes,
                                             std::size_t at, bool wide)>;

// Walks from byte `position` counted from byte 0 of `sector`, reading two
// sectors at each box. A failed read, a step of 0, an unknown type, the stop
// request or 1,024 boxes end it.
void WalkChunkTables(const RawFileSys &raw, quint8 drive, qint64 sector, quint64 position,
                     unsigned boxes, const ChunkTableVisitor &table);
