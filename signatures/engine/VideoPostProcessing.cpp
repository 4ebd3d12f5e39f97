// Joining movie parts that lie apart on removable media. During a deep scan
// RecordVideoAtom notes "mdat" and "moov" atoms that begin a sector without a
// file of their own; after the scan one of the two joining passes tries them
// against the movies that the movie finders could only partly size. A pair
// matches when the movie's chunk offsets, placed on the orphan, land on
// plausible media-data units (a four-byte length whose top byte is 0,
// followed by another such length).
#include "signatures/engine/RawFileSys.h"

#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "model/FoundEntry.h"
#include "signatures/engine/ChunkTableWalk.h"
#include "signatures/engine/VideoRecords.h"

#include <QMutexLocker>

#include <cstring>
#include <limits>
#include <memory>
#include <new>

namespace {

bool TypeIs(const quint8 *at, const char *type) { return std::memcmp(at, type, 4) == 0; }

bool StopRequested() { return gApp.ScanStopRequested.load() != 0; }

std::unique_ptr<quint8[]> WorkBuffer(quint32 bytes)
{
    return std::unique_ptr<quint8[]>(new (std::nothrow) quint8[bytes]);
}

// Byte position `sector` x `sectorBytes` + `delta`; false when it does not
// fit a signed 64-bit value.
bool BytePosition(qint64 sector, quint32 sectorBytes, qint64 delta, qint64 *out)
{
    qint64 base = 0;
    return !__builtin_mul_overflow(sector, qint64(sectorBytes), &base)
        && !__builtin_add_overflow(base, delta, out);
}

enum class Sample { Hit, Miss, End };

// One chunk sample at byte position p of the source: a media-data unit
// starts there (its four-byte length has a top byte of 0) and the next unit,
// L bytes on, starts the same way. End: the sampling of this movie-orphan
// pair ends (a position before the source, or a failed read).
Sample SampleChunk(const RawFileSys &raw, quint8 drive, qint64 p, quint8 *buffer)
{
    if (p < 0)
        return Sample::End;
    const qint64 s = raw.SectorBytes();
    const qint64 o = p % s;
    if (o + 4 > 2 * s || !raw.ReadSectors(drive, p / s, buffer, 2))
        return Sample::End;
    if (buffer[o] != 0)
        return Sample::Miss;
    const qint64 length = (qint64(buffer[o + 1]) << 16) | (qint64(buffer[o + 2]) << 8) | buffer[o + 3];
    if (length == 0)
        return Sample::Miss;
    qint64 next = 0;
    if (__builtin_add_overflow(p, length, &next) || !raw.ReadSectors(drive, next / s, buffer, 2))
        return Sample::End;
    const qint64 q = next % s;
    return q + 8 <= 2 * s && buffer[q + 4] == 0 ? Sample::Hit : Sample::Miss;
}

// Hits among the first `limit` chunk offsets c, each sampled at
// base + c - shift.
quint32 CountHits(const RawFileSys &raw, quint8 drive, const ChunkOffsetNode *chunks, std::size_t limit,
                  qint64 base, qint64 shift, quint8 *buffer)
{
    quint32 hits = 0;
    for (std::size_t i = 0; chunks && i < limit; chunks = chunks->next, ++i) {
        if (chunks->offset > quint64(std::numeric_limits<qint64>::max()))
            break; // before any position of the source
        qint64 d = 0;
        qint64 p = 0;
        if (__builtin_sub_overflow(qint64(chunks->offset), shift, &d)
            || __builtin_add_overflow(base, d, &p))
            break;
        const Sample s = SampleChunk(raw, drive, p, buffer);
        if (s == Sample::End)
            break;
        if (s == Sample::Hit)
            ++hits;
    }
    return hits;
}

// At least one hit, and half of `n` while it is below 20, else a fifth.
bool EnoughHits(quint32 hits, std::size_t n)
{
    if (n == 0 || hits == 0)
        return false;
    return hits >= (n < 20 ? n / 2 : n / 5);
}

// Gives the found entry of a movie its new size and adds `grown` to the
// found total. The entry is the first of its id (through the raw-key index)
// that carries the movie's key; without one nothing changes.
void ResizeFoundMovie(quint32 videoKey, quint64 size, quint64 grown)
{
    if (videoKey == 0) // key 0 means "no key" on a found entry
        return;
    QMutexLocker lock(&gApp.FoundModelMutex);
    const quint32 id = gApp.FoundRawKeyIndex.value(videoKey, 0);
    for (auto it = gApp.FoundIdIndex.constFind(id); it != gApp.FoundIdIndex.cend() && it.key() == id; ++it) {
        FoundEntry *e = it.value();
        if (e && e->rawKey == videoKey) {
            e->size = size;
            gApp.FoundTotalBytes += grown;
            return;
        }
    }
}

// The frame of both joining passes: announces the pass, then hands the found
// movies in turn, with a read buffer of two sectors, to `join` until the scan
// is stopped or `join` returns false.
template <typename Join>
void ForEachFoundMovie(RawFileSys &raw, Join join)
{
    emit raw.ProgressMaxValue(raw.NextVideoKey);
    emit raw.ProcessInfo(RawFileSys::tr("Processing video files"));
    std::unique_ptr<quint8[]> buffer = WorkBuffer(2 * raw.SectorBytes());
    if (!buffer)
        return;

    unsigned long progress = 0;
    for (FoundVideoRecord *r = gApp.FoundVideoList; r && !StopRequested(); r = r->next) {
        emit raw.ProgressValue(progress++);
        if (!join(r, buffer.get()))
            return;
    }
}

} // namespace

bool RawFileSys::MayHoldVideoAtom(const quint8 *sector)
{
    return TypeIs(sector + 4, "mdat") || TypeIs(sector + 500, "mdat") || TypeIs(sector + 4, "moov");
}

void RawFileSys::RecordVideoAtom(const quint8 *sector, quint8 drive, qint64 sectorNumber)
{
    // 1. An "mdat" type at byte 4 or else at byte 500; its size is the four
    //    bytes before the type, and a size of 1 announces a 64-bit size after
    //    the type, of which the low half is kept.
    for (const quint32 at : {4u, 500u}) {
        if (!TypeIs(sector + at, "mdat"))
            continue;
        quint32 size = ReadBigEndian32(sector + at - 4);
        if (size == 1)
            size = ReadBigEndian32(sector + at + 8);
        AppendOrphanMdat(sectorNumber, size, at,
                         at == 4 ? VideoMdatAttached : VideoMdatAttachedAt500);
        break;
    }

    // 2. A "moov" at byte 4, with the chunk offsets of its first chunk table.
    if (!TypeIs(sector + 4, "moov"))
        return;
    OrphanAtomRecord *orphan = AppendOrphanMoov(sectorNumber, ReadBigEndian32(sector));
    if (!orphan)
        return;
    ChunkOffsetChain chain;
    WalkChunkTables(*this, drive, sectorNumber, 0, 0,
                    [&chain](const quint8 *buffer, std::size_t bytes, std::size_t at, bool wide) {
                        chain.AppendTable(buffer, bytes, at, wide);
                        return true;
                    });
    orphan->chunkOffsets = chain.head;
}

void RawFileSys::ProcessVideoFilesByMdat(quint8 drive)
{
    const quint32 s = SectorBytes();
    ForEachFoundMovie(*this, [&](FoundVideoRecord *r, quint8 *buffer) {
        const ChunkOffsetNode *chunks = r->chunkOffsets;
        const std::size_t n = CountChunkOffsets(chunks);
        for (OrphanAtomRecord *o = gApp.OrphanMdatList; o; o = o->next) {
            if (o->used)
                continue;
            if (n == 0) {
                r->kind = VideoMdatAttached;
                continue;
            }
            const std::size_t h = n / 2;
            // The orphan's sector holds the atom's header; for type offset
            // 500 the media data count as starting 131,072 bytes earlier.
            qint64 base = 0;
            const qint64 lead = o->kind == VideoMdatAttachedAt500 ? -kMdatAt500Lead : 0;
            quint32 hits = 0;
            if (BytePosition(o->sector, s, lead, &base))
                hits = CountHits(*this, drive, chunks, n / 4 + 1, base, r->headerLength, buffer);
            if (h == 0 || !EnoughHits(hits, h)) {
                r->kind = VideoMdatAttached;
                continue;
            }
            r->mediaDataLocation = o->sector;
            r->mediaDataSize = o->size;
            r->kind = o->kind;
            r->mediaDataOffset = o->typeOffset;
            o->used = 1;
            const quint64 extra = o->kind == VideoMdatAttachedAt500 ? kMdatAt500Extra : 0;
            ResizeFoundMovie(r->videoKey, quint64(r->headerLength) + r->mediaDataSize + extra,
                             quint64(r->mediaDataSize) + extra);
            break;
        }
        FreeChunkOffsetList(r->chunkOffsets);
        r->chunkOffsets = nullptr;
        return true;
    });
}

void RawFileSys::ProcessVideoFilesByMoov(quint8 drive)
{
    const quint32 s = SectorBytes();
    ForEachFoundMovie(*this, [&](FoundVideoRecord *r, quint8 *buffer) {
        // A movie whose record cannot be read ends the pass.
        if (!ReadSectors(drive, r->recordSector, buffer, 2))
            return false;
        for (OrphanAtomRecord *m = gApp.OrphanMoovList; m; m = m->next) {
            if (m->used || !m->chunkOffsets)
                continue;
            const std::size_t n = CountChunkOffsets(m->chunkOffsets);
            // Where the movie's file would begin with this header: for kind 2
            // the media data end where the orphan header begins; a kind-5
            // movie begins at its own record sector.
            qint64 base = 0;
            qint64 shift = 0;
            bool placed = false;
            if (r->kind == VideoDataFirstAt500) {
                placed = BytePosition(m->sector, s, -qint64(r->mediaDataSize), &base);
                shift = qint64(r->headerLength) - 16;
            } else if (r->kind == VideoDataFirst) {
                placed = BytePosition(r->recordSector, s, 0, &base);
            }
            quint32 hits = 0;
            if (placed && base > 0)
                hits = CountHits(*this, drive, m->chunkOffsets, n, base, shift, buffer);
            if (!EnoughHits(hits, n))
                continue;
            r->movieHeaderSector = m->sector;
            r->movieHeaderSize = m->size;
            m->kind = r->kind;
            m->used = 1;
            ResizeFoundMovie(r->videoKey,
                             quint64(r->mediaDataSize) + r->headerLength + r->movieHeaderSize,
                             r->movieHeaderSize);
            break;
        }
        return true;
    });
}

void RunVideoPostProcessing(RawFileSys &raw, quint8 drive)
{
    if (!gApp.FoundVideoList)
        return;
    const quint8 kind = gApp.FoundVideoList->kind;
    if ((kind == VideoDataFirstAt500 || kind == VideoDataFirst) && gApp.OrphanMoovList) {
        gApp.ScanStopRequested = 0;
        raw.ProcessVideoFilesByMoov(drive);
    } else if (gApp.OrphanMdatList) {
        gApp.ScanStopRequested = 0;
        raw.ProcessVideoFilesByMdat(drive);
    }
}
