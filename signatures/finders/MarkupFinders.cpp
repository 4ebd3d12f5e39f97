// Size finders of texts found by their closing markers: HTML pages,
// calendars and media-library property lists.
#include "core/GlobalApp.h"
#include "model/FoundEntry.h"
#include "signatures/engine/RawFileSys.h"
#include "signatures/engine/SizeFinderRegistry.h"
#include "signatures/engine/SourceWindow.h"
#include "signatures/finders/FinderOutputs.h"
#include "signatures/finders/WindowValues.h"

#include <cstring>

namespace {

// An HTML page ends at "</html>" and the line end after it; its title
// describes it. Without the closing tag the page is taken to fill the
// search's whole range.
bool GetHtmlSize(const SizeFinderCall &call)
{
    constexpr quint64 kRange = 0x1FFFF9;
    SourceWindow w(call, 0x200000);
    if (!w.LoadAt(0))
        return false;
    if (!w.InBuffer(0, "<!DOCTYPE HTML ", 15) && !w.InBuffer(0, "<!doctype html ", 15) && !w.InBuffer(0, "<html", 5)
        && !w.InBuffer(0, "<HTML", 5))
        return false;
    RawFileSys &raw = call.engine;
    bool titled = false;
    quint64 size = kRange;
    for (quint64 p = 0; p < kRange; ++p) {
        if (p >= w.End()) // zeros past what was read
            break;
        const void *tag = std::memchr(w.At(p), '<', size_t(qMin(kRange, w.End()) - p));
        if (!tag)
            break;
        p += quint64(static_cast<const quint8 *>(tag) - w.At(p));
        if (FinderStopped()) {
            size = p;
            break;
        }
        if (!titled && (w.InBuffer(p, "<TITLE>", 7) || w.InBuffer(p, "<title>", 7))) {
            QString title;
            for (quint64 q = p + 7; title.size() < 64 && q < w.LoadLimit(); ++q) {
                if (w.InBuffer(q, "</TITLE>", 8) || w.InBuffer(q, "</title>", 8))
                    break;
                title += QLatin1Char(char(*w.At(q)));
            }
            if (!title.isEmpty() && (title[0] == QLatin1Char('\r') || title[0] == QLatin1Char('\n')
                                     || title[0] == QLatin1Char('.')))
                title[0] = QLatin1Char('-');
            raw.RawFileDetailText = title;
            titled = true;
        }
        if (w.InBuffer(p, "</html>", 7) || w.InBuffer(p, "</HTML>", 7)) {
            size = p + 9;
            break;
        }
    }
    FinishDetailText(raw.RawFileDetailText, call.startSector);
    call.entry->size = size;
    return true;
}

// A calendar ends with "END:VCALENDAR" and its line break. Once an event's
// "UID" line was met, every "BEGIN:VEVENT" is stepped over by that line's
// length, so that an end marker quoted in an event's first lines does not
// count.
bool GetIcsSize(const SizeFinderCall &call)
{
    constexpr quint64 kRead = 10 * 1024 * 1024;
    if (FinderStopped())
        return false;
    SourceWindow w(call, kRead);
    if (!w.LoadAt(0) || !w.InBuffer(0, "BEGIN:VCALENDAR", 15))
        return false;
    const quint64 sector = call.engine.SectorBytes();
    const quint64 limit = w.LoadLimit();
    qint64 uidLength = -1;
    quint64 p = 37;
    qint64 end = -1;
    for (;;) {
        if (end < qint64(p))
            end = w.FindInBuffer(p, limit, "END:VCALENDAR", 13);
        if (end < 0)
            return false;
        const qint64 marker = uidLength < 0 ? w.FindInBuffer(p, quint64(end), "UID", 3)
                                            : w.FindInBuffer(p, quint64(end), "BEGIN:VEVENT", 12);
        if (marker < 0) {
            call.entry->size = quint64(end) + 15;
            return true;
        }
        if (uidLength >= 0) {
            p = quint64(marker) + quint64(uidLength) + 15;
            continue;
        }
        // The UID line must end within one sector of its start.
        const qint64 lineFeed = w.FindInBuffer(quint64(marker), quint64(marker) + sector, "\n", 1);
        if (lineFeed < 0) {
            p = quint64(marker) + 1;
            continue;
        }
        const quint64 lineEnd = quint64(lineFeed) > quint64(marker) && *w.At(quint64(lineFeed) - 1) == '\r'
            ? quint64(lineFeed) - 1
            : quint64(lineFeed);
        uidLength = qint64(lineEnd - quint64(marker));
        p = lineEnd;
    }
}

// A media-library property list in XML: "iTunes" in its first two sectors,
// and its end at the first "</plist>" after them.
bool GetITunesSize(const SizeFinderCall &call)
{
    if (FinderStopped())
        return false;
    const quint64 sector = call.engine.SectorBytes();
    SourceWindow head(call, 2 * sector);
    if (!head.LoadAt(0) || !head.InBuffer(0, "<?xml ve", 8) || head.FindInBuffer(300, 2 * sector, "iTunes", 6) < 0)
        return false;
    SourceWindow w(call, 2 * 1024 * 1024);
    if (!w.LoadAt(2 * sector))
        return false;
    const qint64 end = w.FindInBuffer(2 * sector, w.LoadLimit(), "/pli", 4);
    if (end < 0)
        return false;
    call.entry->size = quint64(end) + 7;
    return true;
}

} // namespace

void RegisterMarkupFinders(SizeFinderRegistry &registry)
{
    for (quint16 id = 103; id <= 106; ++id)
        registry.Register(id, GetHtmlSize);
    registry.Register(86, GetIcsSize);
    registry.Register(161, GetITunesSize);
}
