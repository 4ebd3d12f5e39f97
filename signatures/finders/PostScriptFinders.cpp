// Size finders of PostScript and EPS files: the DOS EPS binary header, which
// states where its PostScript and TIFF parts lie, and the text forms, whose
// end is searched for ("%%EOF", "showpage", "Pages: 1") by rules that depend
// on the version the first line names. A title or creation date from the
// header comments describes the file.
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

constexpr quint64 kMiB = 1024 * 1024;
const char kDosEpsMagic[] = "\xC5\xD0\xD3\xC6";

quint32 Length(const char *text) { return quint32(std::strlen(text)); }

bool Is(const SourceWindow &w, quint64 offset, const char *text)
{
    return w.InBuffer(offset, text, Length(text));
}

// The DOS EPS binary header: where the PostScript and TIFF parts lie.
struct DosEpsHeader
{
    quint32 psOffset, psLength, tiffOffset, tiffLength;
};

bool ReadDosEpsHeader(SourceWindow &w, DosEpsHeader &h)
{
    if (!w.Need(0, 32) || std::memcmp(w.At(0), kDosEpsMagic, 4) != 0)
        return false;
    const quint8 *p = w.At(0);
    h = {ReadLittleEndian32(p + 4), ReadLittleEndian32(p + 8), ReadLittleEndian32(p + 20), ReadLittleEndian32(p + 24)};
    return true;
}

// Text from `start` up to (not including) the first of `stops`, at most
// `max` bytes, read through the window.
QString TextUntil(SourceWindow &w, quint64 start, int max, std::initializer_list<const char *> stops)
{
    QString text;
    for (int i = 0; i < max && w.Need(start + quint64(i), 1); ++i) {
        for (const char *stop : stops)
            if (w.Equals(start + quint64(i), stop, Length(stop)))
                return text;
        text += QLatin1Char(char(*w.At(start + quint64(i))));
    }
    return text;
}

// The title (else the creation date) of the header comments from `o` on,
// within two sectors' worth of positions. True when either was found. A
// text ends at its line's end: the comment line after it is not part of
// the file's name.
bool ReadPostScriptTitle(const SizeFinderCall &call, quint64 o)
{
    RawFileSys &raw = call.engine;
    const quint64 span = 2 * raw.SectorBytes();
    SourceWindow w(call, span);
    const qint64 title = w.Find(o, o + span, "%%Title:", 8);
    const qint64 date = w.Find(o, o + span, "%%CreationDate:", 15);
    QString text;
    if (title >= 0) {
        const quint64 start = quint64(title) + (w.Equals(quint64(title) + 8, " (", 2) ? 10 : 9);
        text = TextUntil(w, start, 127, {"%%", ".EPS", ".eps", ".ai", ".AI", "\r", "\n"});
    } else if (date >= 0) {
        text = TextUntil(w, quint64(date) + 16, 127, {"%%", "\r", "\n"});
    }
    const bool found = title >= 0 || date >= 0;
    if (found) {
        raw.RawFileDetailText = text;
        raw.Flags.RawEpsTitleFlag = 1;
    }
    FinishDetailText(raw.RawFileDetailText, call.startSector);
    return found;
}

// The first `byte` (not 0) at or after `p` and before `end` in the buffer;
// `end` when there is none. A window read in steps is read on as far as
// the search goes; past End() there are zeros only.
quint64 NextByte(const SourceWindow &w, quint64 p, quint64 end, char byte)
{
    while (p < end) {
        const quint64 read = qMin(end, w.InMemory());
        if (p < read) {
            const void *hit = std::memchr(w.At(p), byte, size_t(read - p));
            if (hit)
                return p + quint64(static_cast<const quint8 *>(hit) - w.At(p));
            p = read;
        }
        if (p >= end || !w.ReadMore())
            break;
    }
    return end;
}

// A number in decimal text at `offset` of the buffer, after any blanks.
quint64 NumberInBuffer(const SourceWindow &w, quint64 offset)
{
    quint64 value = 0;
    int digits = 0;
    for (quint64 p = offset; digits < 15 && p < w.LoadLimit(); ++p) {
        // Past what could be read there are zeros.
        const char c = w.Holds(p, 1) ? char(*w.At(p)) : '\0';
        if (c == ' ' && digits == 0)
            continue;
        if (c < '0' || c > '9')
            break;
        value = value * 10 + quint64(c - '0');
        ++digits;
    }
    return value;
}

// The end of a PostScript text whose header comments end near `o`: past
// the prolog or a data block, then outside the setup section (whose
// non-printing gradient data may hold anything), the first "%%EOF".
quint64 FindPostScriptEnd(const SizeFinderCall &call, quint64 o)
{
    SourceWindow w(call, 20 * kMiB, SourceWindow::Fill::InSteps);
    w.LoadAt(o); // a failed read leaves zeros: nothing is found
    const quint64 end = w.LoadLimit();
    quint64 p = o + 14;
    for (; p < end; ++p) {
        p = NextByte(w, p, end, '%');
        if (p >= end)
            break;
        if (Is(w, p, "%%BeginData")) {
            p += NumberInBuffer(w, p + 12) + 35;
            break;
        }
        if (Is(w, p, "%%BeginProlog")) {
            // A prolog may carry resources with an "%%EOF" of their own
            // (PostScript writers embed whole procedure sets): its end is
            // looked for after the prolog.
            const qint64 endProlog = w.FindInBuffer(p + 13, end, "%%EndProlog", 11);
            p = endProlog >= 0 ? quint64(endProlog) + 11 : p + 25;
            break;
        }
        if (Is(w, p, "%%EOF"))
            return p + 6;
    }
    enum { Outside, Setup, NonPrinting, Gradient } state = Outside;
    // Past what was read there are zeros, which no token begins with.
    while (p < end) {
        if (!w.Holds(p, 1)) {
            p = qMax(p, end);
            break;
        }
        if (state == Outside && (p = NextByte(w, p, end, '%')) >= end)
            break;
        const char c = char(*w.At(p));
        if (state == Outside) {
            if (c == '%' && Is(w, p, "%%BeginSetup")) {
                p += 13;
                state = Setup;
                continue;
            }
            if (c == '%' && Is(w, p, "%%EOF"))
                return p + 6;
        } else if (state == Setup) {
            if (c == '%' && Is(w, p, "%%EndSetup")) {
                const qint64 eof = w.FindInBuffer(p + 11, end, "%%EOF", 5);
                return eof >= 0 ? quint64(eof) + 6 : end;
            }
            if (c == 'B' && Is(w, p, "Begin_NonPrinting")) {
                p += 18;
                state = NonPrinting;
                continue;
            }
        } else if (state == NonPrinting) {
            if (c == '_' && Is(w, p, "_BeginGradient")) {
                p += 15;
                state = Gradient;
                continue;
            }
            if (c == 'E' && Is(w, p, "End_NonPrinting")) {
                p += 16;
                state = Setup;
                continue;
            }
        } else {
            if (c == '_' && Is(w, p, "_EndGradient")) {
                p += 13;
                state = NonPrinting;
                continue;
            }
            if (c == '<' && Is(w, p, "<\n")) {
                // A hex block of 80-character lines.
                p += 82;
                while (p < end && w.Holds(p, 1) && *w.At(p) == '\n')
                    p += 81;
                p -= 80;
                continue;
            }
        }
        ++p;
    }
    return p;
}

bool GetEpsSize(const SizeFinderCall &call)
{
    RawFileSys &raw = call.engine;
    raw.Flags.RawEpsTitleFlag = 0;
    SourceWindow w(call, 2 * raw.SectorBytes());
    if (!w.LoadAt(0))
        return false;
    DosEpsHeader h;
    if (ReadDosEpsHeader(w, h)) {
        SourceWindow ps(call, 10 * raw.SectorBytes());
        if (!ps.LoadAt(h.psOffset))
            return false;
        const qint64 title = ps.FindInBuffer(h.psOffset, ps.LoadLimit(), "%%Title: ", 9);
        if (title >= 0) {
            raw.RawFileDetailText = TextUntil(ps, quint64(title) + 9, 128, {".EPS", ".eps", "\r", "\n"});
            raw.Flags.RawEpsTitleFlag = 1;
        }
        FinishDetailText(raw.RawFileDetailText, call.startSector);
        if (h.psOffset < h.tiffOffset)
            call.entry->size = quint64(h.tiffOffset) + h.tiffLength;
        else if (h.tiffOffset < h.psOffset)
            call.entry->size = quint64(h.psOffset) + h.psLength;
        return true;
    }
    if (!w.Equals(0, "%!PS-Adobe", 10))
        return false;
    if (w.Equals(15, "EPSF-1.2", 8)) {
        ReadPostScriptTitle(call, 15);
        SourceWindow all(call, 20 * kMiB, SourceWindow::Fill::InSteps);
        all.LoadAt(0);
        constexpr quint64 kNoEnd = 0x13FFFF8;
        const qint64 showpage = all.FindInBuffer(15, kNoEnd, "showpage", 8);
        const qint64 eof = all.FindInBuffer(15, kNoEnd, "%%EOF", 5);
        if (showpage >= 0 && (eof < 0 || showpage < eof))
            call.entry->size = quint64(showpage) + 11;
        else if (eof >= 0)
            call.entry->size = quint64(eof) + 8;
        else
            call.entry->size = kNoEnd;
        return true;
    }
    if (w.Equals(15, "EPSF-2.0", 8)) {
        ReadPostScriptTitle(call, 15);
        call.entry->size = 20 * kMiB;
        return true;
    }
    if (w.Equals(15, "EPSF-3.0", 8)) {
        ReadPostScriptTitle(call, 24);
        call.entry->size = FindPostScriptEnd(call, 24);
        return true;
    }
    // Another EPSF version: taken, without a size of its own.
    return w.Equals(15, "EPSF", 4);
}

bool GetEpsBinarySize(const SizeFinderCall &call)
{
    SourceWindow w(call, 2 * call.engine.SectorBytes());
    DosEpsHeader h;
    if (!w.LoadAt(0) || !ReadDosEpsHeader(w, h))
        return false;
    call.entry->size = quint64(h.tiffOffset) + h.tiffLength;
    return true;
}

// "%!PS" at 0 without "EPSF" at 15: a page description, not an EPS.
bool IsPlainPostScript(SourceWindow &w, const char *start)
{
    return w.Equals(0, start, 4) && w.Need(15, 4) && !w.Equals(15, "EPSF", 4);
}

bool GetPsAiSize(const SizeFinderCall &call)
{
    SourceWindow w(call, 2 * call.engine.SectorBytes());
    if (!w.LoadAt(0) || !IsPlainPostScript(w, "%!PS"))
        return false;
    ReadPostScriptTitle(call, 15);
    call.entry->size = FindPostScriptEnd(call, 15);
    return true;
}

bool GetPostScriptSize(const SizeFinderCall &call)
{
    constexpr quint64 kRead = 0x500000;
    SourceWindow w(call, kRead, SourceWindow::Fill::InSteps);
    if (!w.LoadAt(0) || !IsPlainPostScript(w, "%!Po"))
        return false;
    const qint64 pages = w.FindInBuffer(0, 0x4FFFF8, "Pages: 1", 8);
    if (pages < 0)
        return false;
    call.entry->size = quint64(pages) + 10;
    return true;
}

bool GetPostScriptEofSize(const SizeFinderCall &call)
{
    constexpr quint64 kLimit = 0x9FFFF8;
    SourceWindow w(call, 0xA00000, SourceWindow::Fill::InSteps);
    if (!w.LoadAt(0) || !IsPlainPostScript(w, "%!PS"))
        return false;
    quint64 size = 0;
    if (Is(w, 11, "2.0")) {
        // "%EOF" unless a blank line follows it; "Pages: 1" unless a blank
        // line or another comment follows it closely.
        for (quint64 p = 11; p < kLimit && w.Holds(p, 1); ++p) {
            const char c = char(*w.At(p));
            if (c == '%' && Is(w, p, "%EOF")) {
                if (Is(w, p + 4, "\r\r") || Is(w, p + 4, "\n\n"))
                    continue;
                size = p + 7;
                break;
            }
            if (c == 'P' && Is(w, p, "Pages: 1")) {
                bool comment = Is(w, p + 8, "\n\n");
                for (int i = 8; i < 13 && !comment; ++i)
                    comment = Is(w, p + quint64(i), "%");
                if (comment)
                    continue;
                size = p + 11;
                break;
            }
        }
    } else if (Is(w, 11, "3.1\r")) {
        const qint64 eof = w.FindInBuffer(11, kLimit, "%EOF", 4);
        size = eof >= 0 ? quint64(eof) + 6 : 0;
    } else if (Is(w, 11, "3.0") || Is(w, 12, "3.0")) {
        const qint64 eof = w.FindInBuffer(12, kLimit, "%EOF", 4);
        size = eof >= 0 ? quint64(eof) + 5 : 0;
    } else {
        return false;
    }
    call.entry->size = size; // 0 when no end was found: no file
    return true;
}

} // namespace

void RegisterPostScriptFinders(SizeFinderRegistry &registry)
{
    registry.Register(78, GetEpsSize);
    registry.Register(79, GetEpsSize);
    registry.Register(80, GetPsAiSize);
    registry.Register(157, GetPostScriptSize);
    registry.Register(158, GetPostScriptEofSize);
    registry.Register(168, GetEpsBinarySize);
}
