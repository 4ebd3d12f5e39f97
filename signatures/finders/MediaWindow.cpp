/*
 * Small steps shared by the finders that read through a SourceWindow. A box walk takes a size with
 * BoxSizeAt, moves on with AdvanceOffset and brings the next header into the buffer with
 * ReachOffset; the text tests tell it which box it has met. The rest shapes what a finder hands
 * back in its entry and detail text.
 */
#include "signatures/finders/MediaWindow.h"

#include "core/ByteOrder.h"
#include "model/FoundEntry.h"
#include "signatures/engine/SourceWindow.h"
#include "signatures/finders/FinderOutputs.h"
#include "signatures/finders/WindowValues.h"

#include <cstring>
#include <limits>

bool TextIsAt(const SourceWindow &w, quint64 at, const char *text)
{
    return BytesAt(w, at, text, quint32(std::strlen(text)));
}

bool AnyTextIsAt(const SourceWindow &w, quint64 at, std::initializer_list<const char *> texts)
{
    for (const char *t : texts) {
        if (TextIsAt(w, at, t))
            return true;
    }
    return false;
}

QString Latin1TextAt(const SourceWindow &w, quint64 at, quint64 limit)
{
    if (!w.Holds(at, limit))
        return QString();
    const char *p = reinterpret_cast<const char *>(w.At(at));
    return QString::fromLatin1(p, int(qstrnlen(p, uint(limit))));
}

QString DetailOrSector(QString detail, qint64 startSector)
{
    if (detail.isEmpty())
        return QString::number(startSector);
    FinishDetailText(detail, startSector);
    return detail;
}

bool OffsetInWindow(const SourceWindow &w, quint64 at)
{
    return at >= w.Begin() && at < w.LoadLimit();
}

bool ReachOffset(SourceWindow &w, quint64 at)
{
    // Reads only when less than a sector is held from `at` on, so short steps between neighbouring
    // boxes cost no read.
    return w.Holds(at, w.SectorBytes()) || w.LoadAt(at);
}

bool AdvanceOffset(quint64 &position, quint64 step)
{
    // Tested by subtraction, as the sum itself would already have wrapped.
    if (position > std::numeric_limits<quint64>::max() - step)
        return false;
    position += step;
    return true;
}

QString FormatDuration(quint32 seconds)
{
    if (seconds == 0)
        return QString();
    // 3725 seconds give 01:02:05.
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds % 3600 / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

quint64 BoxSizeAt(const SourceWindow &w, quint64 at)
{
    const quint32 size = Be32At(w, at);
    if (size != 1)
        return size;
    return w.Holds(at + 8, 8) ? ReadBigEndian64(w.At(at + 8)) : 0;
}

void SetWholeFileSize(FoundEntry &entry, quint64 size)
{
    entry.size = size;
    PictureExtents whole;
    // 5 GiB leave 1 GiB here; entry.size keeps the full value.
    whole.values[1] = quint32(size);
    whole.StoreIn(entry);
}

