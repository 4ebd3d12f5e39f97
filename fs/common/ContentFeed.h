// How the readers hand a found file's data to whoever wants it (a hasher, a
// saver): the bytes in file order to a sink, and a report of how the walk
// over the source ended, so that a caller can tell a whole file from one
// cut short.
#pragma once

#include <QtGlobal>

#include <functional>
#include <vector>

// Why a walk ended before the recorded size: no mapped data backs the rest.
constexpr const char *kSizeBeyondDataText = "the file's size is larger than its data";

// Gets the next `bytes` of the file; answers false to stop the walk.
using ContentSink = std::function<bool(const quint8 *data, quint32 bytes)>;

struct ContentFeedResult
{
    quint64 fed = 0;                // bytes handed to the sink
    quint64 unreadableSectors = 0;  // still unreadable after the sector-by-sector retry (fed as zeros)
    bool stopped = false;           // the sink stopped the walk before the end
    const char *broken = nullptr;   // why the data could not be walked whole, else null

    bool Whole() const { return !stopped && !broken && unreadableSectors == 0; }
    // Hands `bytes` to the sink and counts them; false when the sink stopped
    // the walk while `left` bytes were still to come after these.
    bool Feed(const ContentSink &sink, const quint8 *data, quint32 bytes, quint64 left)
    {
        if (bytes == 0)
            return true;
        fed += bytes;
        if (sink(data, bytes))
            return true;
        stopped = left > 0;
        return false;
    }
    ContentFeedResult &Broken(const char *why)
    {
        broken = why;
        return *this;
    }
};

// Reads `count` sectors at `sector` into `buffer`; false when the read fails.
using SectorRead = std::function<bool(qint64 sector, quint8 *buffer, quint32 count)>;

// Reads `count` sectors; where that fails, sector by sector. The sectors
// still unreadable are zeroed in the buffer; their number is returned.
// With `tried`, a stop requested for the scan or the saving run ends the
// sector-by-sector retry after at least one sector: `*tried` gets the
// sectors the buffer holds (`count` when the retry ran to the end).
quint32 ReadSectorsRetrying(const SectorRead &read, qint64 sector, quint8 *buffer, quint32 count,
                            quint32 sectorBytes, quint32 *tried = nullptr);

// Feeds `bytes` of consecutive sectors from `sector` on, at most
// `pieceSectors` a read (retried sector by sector; a pending stop hands the
// sink what the retry has read so far), counting them down from `left` (the
// bytes of the file still to come). False when the walk ends
// here: the sink stopped it, or (with `stopAtUnreadable`) a sector stayed
// unreadable.
bool FeedSectorRun(const SectorRead &read, qint64 sector, quint64 bytes, quint32 pieceSectors,
                   quint32 sectorBytes, std::vector<quint8> &buffer, ContentFeedResult &result,
                   const ContentSink &sink, bool stopAtUnreadable, quint64 &left);

// Feeds `bytes` of zeros (a hole, an unwritten range), counting them down
// from `left`; false when the sink stopped the walk.
bool FeedZeros(quint64 bytes, ContentFeedResult &result, const ContentSink &sink, quint64 &left);

struct FoundEntry;
// A file found by its content, from its absolute sectors: the pieces of a
// joined movie (FoundVideoPieces, parts from `sourceEndSector` on left
// out) in their order, any other file as one run from its location; 2048
// sectors a read, ending at the first sector that stays unreadable.
ContentFeedResult FeedContentFoundFile(const FoundEntry &entry, const SectorRead &read, quint32 sectorBytes,
                                       qint64 sourceEndSector, const ContentSink &sink);
// Where such a file starts: the absolute sector of its first piece; -1
// when that lies at or past `sourceEndSector` (0: no known end).
qint64 ContentFoundFirstSector(const FoundEntry &entry, quint32 sectorBytes, qint64 sourceEndSector);
