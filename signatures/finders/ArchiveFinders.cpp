// Size finders of archives: RAR (versions 1.5 to 4) and ARJ by walking
// their block headers, StuffIt from its header's length field, and BinHex
// text by following its 64-character lines to the closing ':'.
#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "model/FoundEntry.h"
#include "signatures/engine/RawFileSys.h"
#include "signatures/engine/SizeFinderRegistry.h"
#include "signatures/engine/SourceWindow.h"
#include "signatures/finders/FinderOutputs.h"
#include "signatures/finders/WindowValues.h"

#include <cstring>

namespace {

// RAR 1.5-4: after the marker block and the main header, file headers
// (type 0x74) each followed by their packed data. The end-of-archive block
// is not counted. A RAR 5 archive has no such blocks: it is not taken.
bool GetRarSize(const SizeFinderCall &call)
{
    if (FinderStopped())
        return false;
    SourceWindow w(call, 1024 * 1024);
    if (!w.Equals(0, "Rar!", 4))
        return false;
    quint64 offset = 20;
    int files = 0;
    for (;;) {
        if (FinderStopped())
            return false;
        if (!w.Need(offset, 16))
            break;
        const quint8 *b = w.At(offset);
        const quint8 type = b[2];
        const quint16 headerSize = ReadLittleEndian16(b + 5);
        // A header shorter than its own fixed part would not move the walk.
        if ((type != 0x74 && b[15] != 2) || headerSize < 7)
            break;
        if (type == 0x74)
            ++files;
        offset += headerSize + quint64(ReadLittleEndian32(b + 7));
    }
    if (files == 0)
        return false;
    call.entry->size = offset;
    return true;
}

// ARJ: the main header (its two time stamps equal and set), then file
// headers with their compressed data, up to the empty header that ends the
// archive.
bool GetArjSize(const SizeFinderCall &call)
{
    const quint64 sector = call.engine.SectorBytes();
    auto isMainHeader = [](const quint8 *main) {
        return ReadLittleEndian16(main) == 0xEA60 && ReadLittleEndian32(main + 12) == ReadLittleEndian32(main + 16)
            && ReadLittleEndian32(main + 12) != 0;
    };
    {
        // Most sectors that begin like an archive are none: the main header
        // is looked at in the first sector before the big window is read.
        SourceWindow head(call, sector);
        if (!head.Need(0, 20) || !isMainHeader(head.At(0)))
            return false;
    }
    SourceWindow w(call, 4096 * sector);
    if (!w.Need(0, 20))
        return false;
    const quint8 *main = w.At(0);
    if (!isMainHeader(main))
        return false;
    quint64 offset = quint64(ReadLittleEndian16(main + 2)) + 10;
    while (!FinderStopped()) {
        if (w.End() < offset + 2 * sector && !w.LoadAt(offset))
            break;
        if (!w.Holds(offset, 4) || ReadLittleEndian16(w.At(offset)) != 0xEA60)
            break;
        const quint16 headerSize = ReadLittleEndian16(w.At(offset) + 2);
        if (headerSize == 0) {
            offset += 4;
            break;
        }
        if (!w.Need(offset, 20))
            break;
        offset += headerSize + 10 + quint64(ReadLittleEndian32(w.At(offset) + 16));
    }
    call.entry->size = offset;
    return true;
}

bool GetStuffItSize(const SizeFinderCall &call)
{
    if (FinderStopped())
        return false;
    SourceWindow w(call, call.engine.SectorBytes());
    if (w.Equals(0, "StuffIt (c)199", 14) && w.Need(84, 4))
        call.entry->size = ReadBigEndian32(w.At(84));
    else if (w.Equals(0, "SIT!", 4) && w.Need(6, 4))
        call.entry->size = ReadBigEndian32(w.At(6));
    else
        return false;
    return true;
}

// BinHex 4.0: the header line, a line break B, then data lines of 64
// characters from the opening ':' on, each followed by a break; the data
// ends at a closing ':'.
bool GetBinHexSize(const SizeFinderCall &call)
{
    if (FinderStopped())
        return false;
    const quint64 sector = call.engine.SectorBytes();
    SourceWindow w(call, 2 * sector);
    if (!w.LoadAt(0) || !w.Equals(0, "(This fi", 8) || !w.Equals(8, "le", 2) || !w.Equals(34, "BinHex 4", 8)
        || !w.Equals(42, ".0", 2))
        return false;
    const quint64 firstSector = qMin(sector, w.End());
    const qint64 opening = w.FindInBuffer(45, firstSector, ":", 1);
    if (opening <= 45) // no line break before the data
        return false;
    const QByteArray lineBreak(reinterpret_cast<const char *>(w.At(45)), int(quint64(opening) - 45));
    const quint64 breakBytes = quint64(lineBreak.size());

    quint64 position = quint64(opening) + 64;
    qint64 lastBreak = -1;
    quint64 lastBreakBytes = 0;
    const quint64 maximum = quint64(call.maximumKb) * 1024;
    while (position < maximum) {
        if (FinderStopped())
            return false;
        // A break must be read whole: an unreadable one ends the data.
        if (!w.Need(position, breakBytes))
            break;
        const quint8 *at = w.At(position);
        quint64 taken = 0;
        if (std::memcmp(at, lineBreak.constData(), breakBytes) == 0)
            taken = breakBytes;
        else if (at[0] == quint8(lineBreak[0]))
            taken = (breakBytes >= 2 && at[1] == quint8(lineBreak[1])) ? 2 : 1;
        else
            break;
        lastBreak = qint64(position);
        lastBreakBytes = taken;
        position += taken + 64;
    }

    const quint64 from = lastBreak >= 0 ? quint64(lastBreak) : quint64(opening) + 1;
    if (FinderStopped()) {
        call.entry->size = lastBreak >= 0 ? quint64(lastBreak) : quint64(opening);
        return true;
    }
    SourceWindow tail(call, 2 * sector);
    tail.LoadAt(from);
    const qint64 closing = tail.FindInBuffer(from, tail.LoadLimit(), ":", 1);
    if (closing >= 0)
        call.entry->size = quint64(closing) + 1 + lastBreakBytes;
    else
        call.entry->size = tail.LoadLimit() - 1;
    return true;
}

} // namespace

void RegisterArchiveFinders(SizeFinderRegistry &registry)
{
    registry.Register(97, GetRarSize);
    registry.Register(216, GetArjSize);
    registry.Register(93, GetStuffItSize);
    registry.Register(94, GetStuffItSize);
    registry.Register(98, GetBinHexSize);
}
