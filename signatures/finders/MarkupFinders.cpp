// Size finders of texts found by their closing markers: HTML pages, rich
// text, calendars, media-library property lists and other XML documents.
#include "core/GlobalApp.h"
#include "model/FoundEntry.h"
#include "signatures/engine/RawFileSys.h"
#include "signatures/engine/SizeFinderRegistry.h"
#include "signatures/engine/SourceWindow.h"
#include "signatures/finders/FinderOutputs.h"
#include "signatures/finders/WindowValues.h"

#include <cstring>

namespace {

// The length of the line end (CR LF, LF or CR) at `at`; 0 without one.
quint64 LineEndAt(const SourceWindow &w, quint64 at)
{
    if (w.InBuffer(at, "\r\n", 2))
        return 2;
    return w.InBuffer(at, "\n", 1) || w.InBuffer(at, "\r", 1) ? 1 : 0;
}

// A page begins with its document type (an HTML 4 one, or the short one of
// HTML 5 that LibreOffice and most editors write) or with its root tag.
bool IsHtmlStart(const SourceWindow &w)
{
    if (w.InBuffer(0, "<!DOCTYPE HTML ", 15) || w.InBuffer(0, "<!doctype html ", 15) || w.InBuffer(0, "<html", 5)
        || w.InBuffer(0, "<HTML", 5))
        return true;
    if (!w.InBuffer(0, "<!DOCTYPE", 9) && !w.InBuffer(0, "<!doctype", 9))
        return false;
    if (!w.InBuffer(9, " html", 5) && !w.InBuffer(9, " HTML", 5))
        return false;
    const quint8 after = ByteAt(w, 14);
    return after == '>' || after == ' ' || after == '\r' || after == '\n';
}

// An HTML page ends at "</html>" and the line end after it; its title
// describes it. Without the closing tag the page is taken to fill the
// search's whole range.
bool GetHtmlSize(const SizeFinderCall &call)
{
    constexpr quint64 kRange = 0x1FFFF9;
    SourceWindow w(call, 0x200000, SourceWindow::Fill::InSteps);
    if (!w.LoadAt(0))
        return false;
    if (!IsHtmlStart(w))
        return false;
    RawFileSys &raw = call.engine;
    bool titled = false;
    quint64 size = kRange;
    for (quint64 p = 0; p < kRange; ++p) {
        // The next '<' in what was read (zeros past it), the window read on
        // while none is found.
        qint64 tagAt = -1;
        for (quint64 q = p; w.Holds(q, 1);) {
            const quint64 read = qMin(kRange, w.InMemory());
            if (q >= read)
                break;
            const void *tag = std::memchr(w.At(q), '<', size_t(read - q));
            if (tag) {
                tagAt = qint64(q + quint64(static_cast<const quint8 *>(tag) - w.At(q)));
                break;
            }
            if (read >= kRange || !w.ReadMore())
                break;
            q = read;
        }
        if (tagAt < 0)
            break;
        p = quint64(tagAt);
        if (FinderStopped()) {
            size = p;
            break;
        }
        if (!titled && (w.InBuffer(p, "<TITLE>", 7) || w.InBuffer(p, "<title>", 7))) {
            QString title;
            for (quint64 q = p + 7; title.size() < 64 && q < w.LoadLimit(); ++q) {
                if (w.InBuffer(q, "</TITLE>", 8) || w.InBuffer(q, "</title>", 8))
                    break;
                title += QLatin1Char(w.Holds(q, 1) ? char(*w.At(q)) : '\0');
            }
            if (!title.isEmpty() && (title[0] == QLatin1Char('\r') || title[0] == QLatin1Char('\n')
                                     || title[0] == QLatin1Char('.')))
                title[0] = QLatin1Char('-');
            raw.RawFileDetailText = title;
            titled = true;
        }
        if (w.InBuffer(p, "</html>", 7) || w.InBuffer(p, "</HTML>", 7)) {
            size = p + 7 + LineEndAt(w, p + 7);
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
    SourceWindow w(call, kRead, SourceWindow::Fill::InSteps);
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

// The end of an XML document: the end tag of its root element and the line
// end after it. The root is the first element after the declaration,
// comments, processing instructions and the document type; elements of the
// same name inside it are counted, so that only the root's own end tag
// ends the file. 0 when the document is not whole within `limit`.
quint64 XmlDocumentEnd(SourceWindow &w, quint64 limit)
{
    QByteArray root;
    quint64 p = 5;
    // The prolog.
    for (;;) {
        const qint64 open = w.Find(p, limit, "<", 1);
        if (open < 0 || !w.Need(quint64(open), 2))
            return 0;
        p = quint64(open);
        const quint8 next = *w.At(p + 1);
        if (next == '?' || next == '!') {
            const bool comment = w.Equals(p, "<!--", 4);
            const qint64 close = comment ? w.Find(p + 4, limit, "-->", 3) : w.Find(p + 2, limit, ">", 1);
            if (close < 0)
                return 0;
            p = quint64(close) + 1;
            continue;
        }
        for (quint64 q = p + 1; root.size() < 256; ++q) {
            if (!w.Need(q, 1))
                return 0;
            const char c = char(*w.At(q));
            if (c == '>' || c == '/' || c == ' ' || c == '\t' || c == '\r' || c == '\n')
                break;
            root += c;
        }
        break;
    }
    if (root.isEmpty() || root.size() >= 256)
        return 0;
    const QByteArray openTag = '<' + root;
    const QByteArray endTag = "</" + root + '>';
    int depth = 0;
    while (p < limit) {
        const qint64 tag = w.Find(p, limit, "<", 1);
        if (tag < 0 || FinderStopped())
            return 0;
        p = quint64(tag);
        if (w.Equals(p, endTag.constData(), quint32(endTag.size()))) {
            p += quint64(endTag.size());
            if (--depth == 0)
                return p + (w.Need(p, 2) ? LineEndAt(w, p) : 0);
            continue;
        }
        if (w.Equals(p, openTag.constData(), quint32(openTag.size())) && w.Need(p + quint64(openTag.size()), 1)) {
            const char c = char(*w.At(p + quint64(openTag.size())));
            if (c == '>' || c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '/') {
                const qint64 close = w.Find(p, limit, ">", 1);
                if (close < 0)
                    return 0;
                // An empty root ("<root/>") is the whole document.
                const bool empty = w.Need(quint64(close) - 1, 1) && *w.At(quint64(close) - 1) == '/';
                p = quint64(close) + 1;
                if (!empty)
                    ++depth;
                else if (depth == 0)
                    return p + (w.Need(p, 2) ? LineEndAt(w, p) : 0);
                continue;
            }
        }
        ++p;
    }
    return 0;
}

// An XML document (its declaration "<?xml ve" at 0). A media-library
// property list ("iTunes" in its first two sectors) ends at the first
// "</plist>" after them; any other document at the end of its root element,
// within the type's maximum size.
bool GetITunesSize(const SizeFinderCall &call)
{
    if (FinderStopped())
        return false;
    const quint64 sector = call.engine.SectorBytes();
    SourceWindow head(call, 2 * sector);
    if (!head.LoadAt(0) || !head.InBuffer(0, "<?xml ve", 8))
        return false;
    if (head.FindInBuffer(300, 2 * sector, "iTunes", 6) < 0) {
        SourceWindow document(call, 1024 * 1024, SourceWindow::Fill::InSteps);
        const quint64 end = XmlDocumentEnd(document, quint64(call.maximumKb) * 1024);
        if (end == 0)
            return false;
        call.entry->size = end;
        return true;
    }
    SourceWindow w(call, 2 * 1024 * 1024, SourceWindow::Fill::InSteps);
    if (!w.LoadAt(2 * sector))
        return false;
    const qint64 end = w.FindInBuffer(2 * sector, w.LoadLimit(), "/pli", 4);
    if (end < 0)
        return false;
    call.entry->size = quint64(end) + 7;
    return true;
}

// Rich text: one group from "{\rtf1" to the brace that closes it, and the
// line end after it. Braces escaped with a backslash do not count, nor the
// bytes of binary data ("\binN": N bytes). RTF is 7-bit text: a byte that
// cannot stand in it (NUL, or one above 127 outside binary data) ends a
// file whose closing brace was lost; it is then taken up to there.
bool GetRtfSize(const SizeFinderCall &call)
{
    if (FinderStopped())
        return false;
    SourceWindow w(call, 1024 * 1024, SourceWindow::Fill::InSteps);
    if (!w.Equals(0, "{\\rtf1", 6))
        return false;
    const quint64 limit = quint64(call.maximumKb) * 1024;
    int depth = 0;
    quint64 p = 0;
    while (p < limit) {
        if (!w.Holds(p, 1) && (FinderStopped() || !w.LoadAt(p) || !w.Holds(p, 1)))
            break;
        const quint8 c = *w.At(p);
        if (c == 0 || c > 127)
            break;
        if (c == '{') {
            ++depth;
        } else if (c == '}') {
            if (--depth == 0) {
                ++p;
                p += LineEndAt(w, p);
                break;
            }
        } else if (c == '\\') {
            if (w.Equals(p + 1, "bin", 3)) {
                quint64 q = p + 4;
                quint64 count = 0;
                int digits = 0;
                while (digits < 18 && w.Need(q, 1) && *w.At(q) >= '0' && *w.At(q) <= '9') {
                    count = count * 10 + quint64(*w.At(q) - '0');
                    ++q;
                    ++digits;
                }
                if (w.Need(q, 1) && *w.At(q) == ' ')
                    ++q;
                p = q + count;
                continue;
            }
            p += 2; // the escaped character
            continue;
        }
        ++p;
    }
    if (p < 7)
        return false;
    call.entry->size = qMin(p, limit);
    *call.skipFlag = 1;
    return true;
}

} // namespace

void RegisterMarkupFinders(SizeFinderRegistry &registry)
{
    registry.Register(70, GetRtfSize);
    for (quint16 id = 103; id <= 106; ++id)
        registry.Register(id, GetHtmlSize);
    registry.Register(86, GetIcsSize);
    registry.Register(161, GetITunesSize);
}
