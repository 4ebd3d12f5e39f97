#include "signatures/engine/VideoRecords.h"

#include "core/ByteOrder.h"
#include "core/GlobalApp.h"

#include <QMutexLocker>

#include <new>

namespace {

// Links `node` after the list's last record.
template <typename Node>
void LinkAtTail(Node *&head, Node *&tail, Node *node)
{
    if (tail)
        tail->next = node;
    else
        head = node;
    tail = node;
}

} // namespace

ChunkOffsetChain ChunkOffsetChain::From(ChunkOffsetNode *head)
{
    ChunkOffsetChain chain;
    chain.head = head;
    chain.tail = head;
    while (chain.tail && chain.tail->next)
        chain.tail = chain.tail->next;
    return chain;
}

bool ChunkOffsetChain::Append(quint64 offset)
{
    auto *node = new (std::nothrow) ChunkOffsetNode{nullptr, offset};
    if (!node)
        return false;
    LinkAtTail(head, tail, node);
    return true;
}

std::size_t ChunkOffsetChain::AppendTable(const quint8 *buffer, std::size_t bufferBytes, std::size_t at,
                                          bool wide)
{
    // Box: size (4), type (4), version and flags (4), entry count (4), entries.
    if (at > bufferBytes || bufferBytes - at < 16)
        return 0;
    const quint32 count = ReadBigEndian32(buffer + at + 12);
    const std::size_t width = wide ? 8 : 4;
    const std::size_t room = (bufferBytes - at - 16) / width;
    const std::size_t take = count < room ? count : room;
    std::size_t appended = 0;
    for (std::size_t i = 0; i < take; ++i) {
        const quint8 *p = buffer + at + 16 + i * width;
        if (!Append(wide ? ReadBigEndian64(p) : ReadBigEndian32(p)))
            break;
        ++appended;
    }
    return appended;
}

void StoreFoundVideoRecord(const FoundVideoRecord &r, quint8 *out)
{
    WriteLittleEndian64(out + 0, 0);
    WriteLittleEndian64(out + 8, quint64(r.recordSector));
    WriteLittleEndian32(out + 16, r.headerLength);
    WriteLittleEndian64(out + 20, quint64(r.mediaDataLocation));
    WriteLittleEndian32(out + 28, r.mediaDataOffset);
    WriteLittleEndian32(out + 32, r.mediaDataSize);
    WriteLittleEndian64(out + 36, quint64(r.movieHeaderSector));
    WriteLittleEndian32(out + 44, r.movieHeaderSize);
    WriteLittleEndian32(out + 48, r.videoKey);
    out[52] = r.kind;
    WriteLittleEndian64(out + 53, 0);
}

void LoadFoundVideoRecord(const quint8 *in, FoundVideoRecord *r)
{
    r->next = nullptr;
    r->recordSector = qint64(ReadLittleEndian64(in + 8));
    r->headerLength = ReadLittleEndian32(in + 16);
    r->mediaDataLocation = qint64(ReadLittleEndian64(in + 20));
    r->mediaDataOffset = ReadLittleEndian32(in + 28);
    r->mediaDataSize = ReadLittleEndian32(in + 32);
    r->movieHeaderSector = qint64(ReadLittleEndian64(in + 36));
    r->movieHeaderSize = ReadLittleEndian32(in + 44);
    r->videoKey = ReadLittleEndian32(in + 48);
    r->kind = in[52];
    r->chunkOffsets = nullptr;
}

FoundVideoRecord *AppendFoundVideoRecord(qint64 recordSector, quint32 videoKey)
{
    auto *r = new (std::nothrow) FoundVideoRecord{};
    if (!r)
        return nullptr;
    r->recordSector = recordSector;
    r->videoKey = videoKey;
    LinkAtTail(gApp.FoundVideoList, gApp.FoundVideoListTail, r);
    return r;
}

void DropLastFoundVideoRecord(FoundVideoRecord *record)
{
    if (!record || record != gApp.FoundVideoListTail)
        return;
    FoundVideoRecord *before = nullptr;
    for (FoundVideoRecord *r = gApp.FoundVideoList; r && r != record; r = r->next)
        before = r;
    if (before)
        before->next = nullptr;
    else
        gApp.FoundVideoList = nullptr;
    gApp.FoundVideoListTail = before;
    FreeChunkOffsetList(record->chunkOffsets);
    delete record;
}

bool AppendChunkOffsets(FoundVideoRecord *record, const quint64 *offsets, std::size_t count)
{
    ChunkOffsetChain chain = ChunkOffsetChain::From(record->chunkOffsets);
    bool ok = true;
    for (std::size_t i = 0; i < count && ok; ++i)
        ok = chain.Append(offsets[i]);
    record->chunkOffsets = chain.head;
    return ok;
}

void RegisterFoundVideoRecord(FoundVideoRecord *record)
{
    gApp.FoundVideoIndex.insert(record->videoKey, record);
}

namespace {

OrphanAtomRecord *AppendOrphan(OrphanAtomRecord *&head, OrphanAtomRecord *&tail, qint64 sector,
                               quint32 size, quint32 typeOffset, quint8 kind)
{
    auto *o = new (std::nothrow) OrphanAtomRecord{nullptr, sector, size, typeOffset, 0, kind, nullptr};
    if (!o)
        return nullptr;
    LinkAtTail(head, tail, o);
    return o;
}

} // namespace

OrphanAtomRecord *AppendOrphanMdat(qint64 sector, quint32 size, quint32 typeOffset, quint8 kind)
{
    return AppendOrphan(gApp.OrphanMdatList, gApp.OrphanMdatListTail, sector, size, typeOffset, kind);
}

OrphanAtomRecord *AppendOrphanMoov(qint64 sector, quint32 size)
{
    return AppendOrphan(gApp.OrphanMoovList, gApp.OrphanMoovListTail, sector, size, 4,
                        VideoMdatAttached);
}

void FreeOrphanMdatList()
{
    FreeOrphanAtomList(gApp.OrphanMdatList);
    gApp.OrphanMdatList = gApp.OrphanMdatListTail = nullptr;
}

void FreeOrphanMoovList()
{
    FreeOrphanAtomList(gApp.OrphanMoovList);
    gApp.OrphanMoovList = gApp.OrphanMoovListTail = nullptr;
}

void FreeVideoLists()
{
    {
        // The found entries' side of the movie keys goes with the records.
        QMutexLocker lock(&gApp.FoundModelMutex);
        gApp.FoundRawKeyIndex.clear();
    }
    gApp.FoundVideoIndex.clear();
    FreeFoundVideoRecordList(gApp.FoundVideoList);
    gApp.FoundVideoList = gApp.FoundVideoListTail = nullptr;
    FreeOrphanMdatList();
    FreeOrphanMoovList();
}

std::vector<VideoPiece> FoundVideoPieces(const FoundVideoRecord &r, quint32 sectorBytes, qint64 sourceEndSector)
{
    std::vector<VideoPiece> pieces;
    if (sectorBytes == 0)
        return pieces;
    const qint64 unit = qint64(sectorBytes);
    auto add = [&](qint64 sector, qint64 bytes) {
        if (bytes > 0 && sector >= 0 && (sourceEndSector <= 0 || sector < sourceEndSector))
            pieces.push_back({sector, quint64(bytes)});
    };
    // Sector arithmetic in signed 64 bits: the stored sectors come from the
    // source and are checked only by the rule above.
    auto floorDiv = [](qint64 a, qint64 b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); };
    const qint64 limit = qint64(1) << 50; // beyond any source: no overflow below
    auto sane = [limit](qint64 v) { return v > -limit && v < limit; };
    switch (r.kind) {
    case VideoMdatAttached:
        add(r.recordSector, r.headerLength);
        add(r.mediaDataLocation, r.mediaDataSize);
        break;
    case VideoDataFirst:
        add(r.recordSector, qint64(r.headerLength) + r.mediaDataSize);
        add(r.movieHeaderSector, r.movieHeaderSize);
        break;
    case VideoDataFirstAt500:
        add(r.recordSector, r.headerLength);
        if (r.movieHeaderSector != 0 && r.mediaDataSize > 16 && sane(r.movieHeaderSector))
            add(floorDiv(r.movieHeaderSector * unit - qint64(r.mediaDataSize) + 16, unit),
                qint64(r.mediaDataSize) - 16);
        add(r.movieHeaderSector, r.movieHeaderSize);
        break;
    case VideoMdatAttachedAt500:
        add(r.recordSector, r.headerLength);
        if (r.mediaDataLocation != 0 && sane(r.mediaDataLocation)) {
            const qint64 t = floorDiv(r.mediaDataLocation * unit + qint64(r.mediaDataOffset) - qint64(kMdatAt500Extra),
                                      unit);
            add(t, (r.mediaDataLocation - t) * unit + qint64(r.mediaDataOffset) - 4 + qint64(r.mediaDataSize));
        }
        break;
    default:
        break;
    }
    return pieces;
}
