#include "fs/common/ContentFeed.h"

#include <cstring>

quint32 ReadSectorsRetrying(const SectorRead &read, qint64 sector, quint8 *buffer, quint32 count,
                            quint32 sectorBytes)
{
    if (read(sector, buffer, count))
        return 0;
    quint32 unreadable = 0;
    for (quint32 i = 0; i < count; ++i) {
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
        const quint32 unreadable = ReadSectorsRetrying(read, sector, buffer.data(), sectors, sectorBytes);
        result.unreadableSectors += unreadable;
        if (unreadable && stopAtUnreadable)
            return false;
        bytes -= piece;
        left -= piece;
        if (!result.Feed(sink, buffer.data(), piece, left))
            return false;
        sector += sectors;
    }
    return true;
}
