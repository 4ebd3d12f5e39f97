#include "fs/common/SplitVideoFeed.h"

#include "core/ByteOrder.h"
#include "fs/common/FileSystemReader.h"

#include <cstring>
#include <vector>

namespace {

constexpr quint32 kBlock = 4096;
constexpr int kProbes = 5;

// Where the camera keeps its field: the byte offset in the first 4096 (code
// 5: 8192) bytes of the file.
qint32 CameraFieldOffset(quint8 code)
{
    switch (code) {
    case 1: return 1886;
    case 2: case 3: return 1862;
    case 4: return 3576;
    case 5: return 4542;
    case 6: case 7: case 8: return 1910;
    default: return -1;
    }
}

struct Walk
{
    FileSystemReader &reader;
    const ContentSink &sink;
    qint64 blockSectors;
    ContentFeedResult result;
    quint8 block[kBlock];

    bool ReadBlock(qint64 sector) { return reader.ReadSourceBytes(sector, block, kBlock); }

    // `bytes` from `sector` in blocks; the first block may already be read.
    bool FeedFrom(qint64 sector, quint64 bytes, bool firstRead)
    {
        while (bytes > 0) {
            if (!firstRead && !ReadBlock(sector)) {
                result.Broken("a block of the movie could not be read");
                return false;
            }
            firstRead = false;
            const quint32 piece = quint32(qMin<quint64>(bytes, kBlock));
            bytes -= piece;
            if (!result.Feed(sink, block, piece, bytes))
                return false;
            sector += blockSectors;
        }
        return true;
    }
};

} // namespace

ContentFeedResult FeedSplitCameraVideo(FileSystemReader &reader, qint64 firstSector, quint8 cameraCode,
                                       quint64 size, const ContentSink &sink)
{
    const quint32 sectorBytes = reader.SectorBytes();
    Walk w{reader, sink, sectorBytes <= kBlock && kBlock % sectorBytes == 0 ? qint64(kBlock / sectorBytes) : 0,
           {}, {}};
    const qint32 fieldAt = CameraFieldOffset(cameraCode);
    if (w.blockSectors == 0 || fieldAt < 0)
        return w.result.Broken("the movie's layout does not fit this source");

    // The header: the size of the box after the 24-byte "ftyp", and the
    // camera's field.
    std::vector<quint8> head(cameraCode == 5 ? 2 * kBlock : kBlock, 0);
    if (!reader.ReadSourceBytes(firstSector, head.data(), quint32(head.size())))
        return w.result.Broken("the movie's first block could not be read");
    const quint32 leading = ReadBigEndian32(head.data() + 24);
    const quint32 field = ReadLittleEndian32(head.data() + fieldAt);

    // The "mdat" box where the sizes put it, else up to four blocks before;
    // never before the file's start nor past the volume's end.
    const qint64 volumeEnd = reader.SourceSectors > 0 ? reader.SourceStart + reader.SourceSectors : -1;
    const qint64 candidate = firstSector + (qint64(leading >> 12) - qint64(field >> 12)) * w.blockSectors;
    qint64 box = -1;
    std::vector<quint8> sector(sectorBytes, 0);
    for (int i = 0; i < kProbes; ++i) {
        const qint64 at = candidate - i * w.blockSectors;
        if (at < firstSector || (volumeEnd >= 0 && at >= volumeEnd))
            break;
        if (reader.ReadSourceBytes(at, sector.data(), sectorBytes) && std::memcmp(sector.data() + 4, "mdat", 4) == 0) {
            box = at;
            break;
        }
    }
    quint32 boxSize = 0;
    if (box >= 0) {
        if (!w.ReadBlock(box))
            return w.result.Broken("the media box could not be read");
        boxSize = ReadBigEndian32(w.block);
    }
    if (box < 0 || boxSize == 0) {
        // Not split after all: the file as one piece.
        w.FeedFrom(firstSector, size, false);
        return w.result;
    }
    if (qint32(boxSize) < 0)
        return w.result.Broken("the media box's size is not usable");

    // The leading boxes, then the media box in whole blocks.
    const qint32 leadingBytes = qint32(leading + 24);
    if (leadingBytes > 0 && !w.FeedFrom(firstSector, quint64(leadingBytes), false))
        return w.result;
    qint64 at = box;
    quint32 rest = boxSize;
    while (rest >= kBlock) {
        if (!w.ReadBlock(at))
            return w.result.Broken("a block of the media box could not be read");
        rest -= kBlock;
        if (!w.result.Feed(sink, w.block, kBlock, rest))
            return w.result;
        at += w.blockSectors;
    }
    if (rest == 0)
        return w.result;
    // The box ends inside this block: a "skip" box right after it belongs
    // to the file too.
    if (!w.ReadBlock(at))
        return w.result.Broken("the media box's last block could not be read");
    if (rest <= kBlock - 8 && std::memcmp(w.block + rest + 4, "skip", 4) == 0)
        w.FeedFrom(at, quint64(rest) + ReadBigEndian32(w.block + rest), true);
    else
        w.result.Feed(sink, w.block, rest, 0);
    return w.result;
}
