// Size finders of markup texts found by their closing tags: HTML pages.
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

} // namespace

void RegisterMarkupFinders(SizeFinderRegistry &registry)
{
    for (quint16 id = 103; id <= 106; ++id)
        registry.Register(id, GetHtmlSize);
}
