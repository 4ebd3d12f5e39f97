#include "fs/common/ContentFeed.h"

#include "core/GlobalApp.h"
#include "model/FoundEntry.h"
#include "signatures/engine/VideoRecords.h"

#include <cstring>
#include <limits>

quint32 ReadSectorsRetrying(const SectorRead &read, qint64 sector, quint8 *buffer, quint32 count,
                            quint32 sectorBytes, quint32 *tried)
{
    if (tried)
        *tried = count;
    if (read(sector, buffer, count))
        return 0;
    quint32 unreadable = 0;
    for (quint32 i = 0; i < count; ++i) {
        // A failing disk may take seconds a sector: Stop does not wait for
        // the rest of the piece.
        if (tried && i > 0 && (gApp.ScanStopRequested || gApp.SavingStopRequested)) {
            *tried = i;
            break;
        }
        quint8 *at = buffer + size_t(i) * sectorBytes;
        if (!read(sector + i, at, 1)) {
            std::memset(at, 0, sectorBytes);
            ++unreadable;
        }
    }
    return unreadable;
}

bool FeedSectorRun(const SectorRead &read, qint64 sector, quint64 bytes, quint32 pieceSectors,
                   quint32 sectorBytes, std::vector<quint8> &buffer, ContentFeedResult &result,
                   const ContentSink &sink, bool stopAtUnreadable, quint64 &left)
{
    const quint64 pieceBytes = quint64(qMax<quint32>(pieceSectors, 1)) * sectorBytes;
    while (bytes > 0) {
        const quint32 piece = quint32(qMin<quint64>(bytes, pieceBytes));
        const quint32 sectors = (piece + sectorBytes - 1) / sectorBytes;
        if (buffer.size() < size_t(sectors) * sectorBytes)
            buffer.resize(size_t(sectors) * sectorBytes);
        quint32 tried = sectors;
        const quint32 unreadable = ReadSectorsRetrying(read, sector, buffer.data(), sectors, sectorBytes, &tried);
        result.unreadableSectors += unreadable;
        if (unreadable && stopAtUnreadable)
            return false;
        // A retry that a pending stop ended hands on the sectors it tried;
        // the sink decides whether the walk goes on from there.
        const quint32 fed = tried < sectors ? tried * sectorBytes : piece;
        bytes -= fed;
        left -= fed;
        if (!result.Feed(sink, buffer.data(), fed, left))
            return false;
        sector += tried;
    }
    return true;
}

bool FeedZeros(quint64 bytes, ContentFeedResult &result, const ContentSink &sink, quint64 &left)
{
    constexpr quint32 kZeroBytes = 64 * 1024;
    static const std::vector<quint8> zeros(kZeroBytes, 0);
    while (bytes > 0) {
        const quint32 piece = quint32(qMin<quint64>(bytes, kZeroBytes));
        bytes -= piece;
        left -= piece;
        if (!result.Feed(sink, zeros.data(), piece, left))
            return false;
    }
    return true;
}

namespace {

// The pieces of a file found by its content: a joined movie's, or the file
// as one run from its location (a key that no joined movie carries).
std::vector<VideoPiece> ContentFoundPieces(const FoundEntry &entry, quint32 sectorBytes, qint64 sourceEndSector)
{
    const FoundVideoRecord *movie = entry.rawKey ? gApp.FoundVideoIndex.value(quint32(entry.rawKey), nullptr) : nullptr;
    std::vector<VideoPiece> pieces;
    if (movie)
        pieces = FoundVideoPieces(*movie, sectorBytes, sourceEndSector);
    if (pieces.empty())
        pieces = {{qint64(qMin<quint64>(entry.location, quint64(std::numeric_limits<qint64>::max()))), entry.size}};
    return pieces;
}

} // namespace

qint64 ContentFoundFirstSector(const FoundEntry &entry, quint32 sectorBytes, qint64 sourceEndSector)
{
    const qint64 sector = ContentFoundPieces(entry, sectorBytes, sourceEndSector).front().sector;
    return sourceEndSector > 0 && sector >= sourceEndSector ? -1 : sector;
}

ContentFeedResult FeedContentFoundFile(const FoundEntry &entry, const SectorRead &read, quint32 sectorBytes,
                                       qint64 sourceEndSector, const ContentSink &sink)
{
    ContentFeedResult result;
    const std::vector<VideoPiece> pieces = ContentFoundPieces(entry, sectorBytes, sourceEndSector);
    quint64 left = 0;
    for (const VideoPiece &p : pieces)
        left += p.bytes;
    std::vector<quint8> buffer;
    for (const VideoPiece &p : pieces)
        if (!FeedSectorRun(read, p.sector, p.bytes, 2048, sectorBytes, buffer, result, sink, true, left))
            break;
    return result;
}
