/*
 * Reads single facts out of movie-box tables and writes the small pieces the scans collect.
 * Offsets are counted from a box's four type bytes, not from the size field before them, so a
 * caller passes the position where it found the type.
 */
#include "video_repair/engine/ReferenceScanParts.h"

#include "core/ByteOrder.h"
#include "video_repair/engine/BoxScan.h"
#include "video_repair/engine/RebuildOutput.h"
#include "video_repair/engine/StreamRoute.h"
#include "video_repair/engine/WindowReader.h"

#include <QByteArray>

void TakeMovieHeader(WindowReader &file, quint64 q, StreamRouteFacts &facts)
{
    facts.MovieTimeScale = file.BigEndian32(q + 16);
    facts.MovieDuration = file.BigEndian32(q + 20);
}

void TakeVideoSampleCount(WindowReader &file, quint64 q, StreamRouteFacts &facts)
{
    facts.VideoSampleCount = file.BigEndian32(q + 12);
}

quint64 ChunkTableEntry(WindowReader &file, quint64 q, quint64 width, quint64 i)
{
    // Entries begin 12 bytes after the type: entry 2 of a "co64" is read at q + 28.
    const quint8 *e = file.Peek(q + 12 + i * width, int(width));
    return width == 8 ? ReadBigEndian64(e) : ReadBigEndian32(e);
}

void RecordUnitStart(const ReferenceScanOutputs &out, WindowReader &file, quint64 at)
{
    out.records->Write(ReadFarBytes(file, at).data(), 3);
}

bool WriteParameterSet(const ReferenceScanOutputs *out, WindowReader &file, quint64 at, quint64 length)
{
    // The length is given because the code begins with a zero byte, which would end a plain C
    // string.
    static const QByteArray kStartCode("\x00\x00\x00\x01", 4);
    if (at > file.Size() || length > file.Size() - at)
        return false;
    // Without outputs the bounds check above is still the answer.
    if (out) {
        for (RebuildOutput *target : {out->stream, out->indexing}) {
            target->Write(kStartCode);
            target->CopyFrom(file, at, length);
        }
    }
    return true;
}
