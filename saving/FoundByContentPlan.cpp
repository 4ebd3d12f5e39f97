/*
 * Turns a found file into the source runs to copy, and separately patches the first bytes of an
 * embedded preview in place. The two functions share no state.
 */
#include "saving/FoundByContentPlan.h"

#include "core/GlobalApp.h"
#include "model/FoundEntry.h"
#include "signatures/engine/VideoRecords.h"

#include <QString>

#include <limits>

std::vector<ByteRun> FoundByContentPlan(const FoundEntry &e, quint32 sectorBytes, qint64 sourceEnd)
{
    std::vector<ByteRun> runs;
    // A key of 0 names no movie and is not looked up.
    const FoundVideoRecord *movie = e.rawKey ? gApp.FoundVideoIndex.value(quint32(e.rawKey), nullptr) : nullptr;
    if (movie && sectorBytes) {
        switch (movie->kind) {
        case VideoMdatAttached:
        case VideoDataFirstAt500:
        case VideoMdatAttachedAt500:
        case VideoDataFirst:
            for (const VideoPiece &p : FoundVideoPieces(*movie, sectorBytes, sourceEnd))
                runs.emplace_back(p.sector, p.bytes);
            return runs;
        default:
            break;
        }
    }
    // The recorded size is signed on disk: a negative one copies nothing.
    if (qint64(e.size) > 0)
        runs.emplace_back(qint64(qMin<quint64>(e.location, quint64(std::numeric_limits<qint64>::max()))), e.size);
    return runs;
}

void RepairPreviewStart(quint8 *data, quint64 bytes, const QString &nameTail)
{
    if (bytes == 0)
        return;
    if (nameTail.contains(QLatin1String("ERF"), Qt::CaseInsensitive) && data[0] == 0xEE)
        data[0] = 0xFF;
    // The length test comes before data[2] is read. The bytes 00 D8 FF, for example, become FF D8
    // FF.
    if (nameTail.contains(QLatin1String("MRW"), Qt::CaseInsensitive) && bytes >= 3 && data[1] == 0xD8
        && data[2] == 0xFF) {
        data[0] = 0xFF;
        data[1] = 0xD8;
    }
}
