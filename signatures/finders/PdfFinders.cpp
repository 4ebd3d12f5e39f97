// Size finders of PDF files and of the illustration files kept as PDF. A PDF
// is walked object by object, its streams stepped over by their "/Length",
// up to the first "%%EOF"; a linearized file states its length in its
// linearization dictionary, after which incremental updates are walked the
// same way. A file with "/Metadata" in its first sector is left to the
// illustration type, which sizes it through the same walk.
#include "core/GlobalApp.h"
#include "model/FoundEntry.h"
#include "signatures/engine/RawFileSys.h"
#include "signatures/engine/SizeFinderRegistry.h"
#include "signatures/engine/SourceWindow.h"
#include "signatures/finders/FinderOutputs.h"
#include "signatures/finders/WindowValues.h"

#include <cstring>

namespace {

// Added to an end that is only known as the position where a scan gave up.
constexpr quint64 kAllowance = 50;
constexpr quint64 kWindow = 256 * 1024;

bool Is(SourceWindow &w, quint64 p, const char *token)
{
    return w.Equals(p, token, quint32(std::strlen(token)));
}

// "/Length", the length of a stream, as a whole name: "/Length1" to
// "/Length3" are the lengths of a font program's parts inside its stream.
bool IsLength(SourceWindow &w, quint64 p)
{
    if (!Is(w, p, "/Length"))
        return false;
    if (!w.Need(p + 7, 1))
        return true;
    const char next = char(*w.At(p + 7));
    return !((next >= '0' && next <= '9') || (next >= 'A' && next <= 'Z') || (next >= 'a' && next <= 'z'));
}

// A number after a token: at most 15 characters, leading blanks and a sign
// allowed; anything not then beginning with a digit reads as 0.
qint64 NumberAt(SourceWindow &w, quint64 p)
{
    int i = 0;
    auto byte = [&](int k) -> int { return w.Need(p + quint64(k), 1) ? *w.At(p + quint64(k)) : -1; };
    while (i < 15 && byte(i) == ' ')
        ++i;
    bool negative = false;
    if (i < 15 && (byte(i) == '-' || byte(i) == '+')) {
        negative = byte(i) == '-';
        ++i;
    }
    qint64 value = 0;
    for (; i < 15; ++i) {
        const int c = byte(i);
        if (c < '0' || c > '9')
            break;
        value = value * 10 + (c - '0');
    }
    return negative ? -value : value;
}

// The end of the line that follows an "%%EOF" at `eof`: CR, LF or CR LF.
quint64 AfterEof(SourceWindow &w, quint64 eof)
{
    quint64 end = eof + 5;
    if (Is(w, end, "\r\n"))
        return end + 2;
    if (Is(w, end, "\r") || Is(w, end, "\n"))
        return end + 1;
    return end;
}

// What the object walk found for the detail text.
struct DocumentText
{
    bool title = false;
    bool date = false;
    QString text;
};

// A title text from `start`: up to the first ')' (or "</" where `tagEnds`),
// at most 63 characters.
QString TitleAt(SourceWindow &w, quint64 start, bool tagEnds)
{
    QString title;
    for (quint64 i = 0; i < 63 && w.Need(start + i, 1); ++i) {
        const char c = char(*w.At(start + i));
        if (c == ')' || (tagEnds && Is(w, start + i, "</")))
            break;
        title += QLatin1Char(c);
    }
    return title;
}

// The 14 digits YYYYMMDDhhmmss at `p` as "MM-DD-YYYY hh-mm-ss".
QString DateAt(SourceWindow &w, quint64 p)
{
    if (!w.Need(p, 14))
        return QString();
    const QString d = QString::fromLatin1(reinterpret_cast<const char *>(w.At(p)), 14);
    return d.mid(4, 2) + QLatin1Char('-') + d.mid(6, 2) + QLatin1Char('-') + d.left(4) + QLatin1Char(' ')
        + d.mid(8, 2) + QLatin1Char('-') + d.mid(10, 2) + QLatin1Char('-') + d.mid(12, 2);
}

// Where the text of a title token at `p` begins ("/Title (", "Title" with
// or without '(', and, in the document's metadata, ":Title"); -1 when no
// title token stands there.
qint64 TitleStart(SourceWindow &w, quint64 p, bool metadata)
{
    if (Is(w, p, "/Title ("))
        return qint64(p + 8);
    if (metadata && Is(w, p, ":Title"))
        return qint64(p + 6);
    if (Is(w, p, "Title"))
        return qint64(p + 5) + (Is(w, p + 5, "(") ? 1 : 0);
    return -1;
}

// A title of 4 or more characters is taken.
void TakeTitle(SourceWindow &w, quint64 start, bool tagEnds, DocumentText &text)
{
    const QString title = TitleAt(w, start, tagEnds);
    if (title.size() >= 4) {
        text.text = title;
        text.title = true;
    }
}

bool IsCreationDate(SourceWindow &w, quint64 p)
{
    return Is(w, p, "/CreationDate (D:") || Is(w, p, "/CreationDate (");
}

enum class WalkEnd { Eof, Budget, ReadFailed };

// Walks from `p` to the next "%%EOF" (left in `p`), stepping over streams by
// their "/Length". Each "/Length" restarts the budget. Takes a title and a
// creation date on the way when `text` is given.
WalkEnd ObjectWalk(SourceWindow &w, quint64 &p, quint64 budget, DocumentText *text)
{
    quint64 budgetStart = p;
    for (;;) {
        if (!w.Need(p, 1))
            return WalkEnd::ReadFailed;
        if (IsLength(w, p)) {
            // Token, number and stream; a negative length steps no further
            // back than the token.
            p += quint64(qMax<qint64>(NumberAt(w, p + 8), 0)) + 14;
            budgetStart = p;
            continue;
        }
        if (text && !text->title) {
            const qint64 start = TitleStart(w, p, false);
            if (start >= 0) {
                TakeTitle(w, quint64(start), false, *text);
                p = quint64(start) + 1;
                continue;
            }
        }
        if (text && !text->title && !text->date && IsCreationDate(w, p)) {
            text->text = DateAt(w, p + 17);
            text->date = true;
            p += 32;
            continue;
        }
        if (Is(w, p, "%%EOF"))
            return WalkEnd::Eof;
        ++p;
        if (p - budgetStart >= budget)
            return WalkEnd::Budget;
    }
}

// A linearized file: its length /L, then any incremental updates after it.
// Returns the size.
quint64 LinearizedSize(const SizeFinderCall &call, SourceWindow &w, quint64 budget, DocumentText &text)
{
    const quint64 sector = call.engine.SectorBytes();
    bool seenH = false, seenT = false, seenL = false;
    qint64 h = 0, t = 0, l = 0;
    quint64 p = 12;
    const quint64 scanEnd = 2 * sector;
    for (; p < scanEnd && !(seenH && seenT && seenL); ++p) {
        if (!seenH && Is(w, p, "/H")) {
            h = NumberAt(w, p + 3);
            seenH = true;
        } else if (!seenT && Is(w, p, "/T")) {
            t = NumberAt(w, p + 3);
            seenT = true;
        } else if (!seenL && Is(w, p, "/L ")) {
            l = NumberAt(w, p + 3);
            seenL = true;
        }
    }
    if (!seenL)
        return p + kAllowance;

    // The title and date lie in the objects of the first page, ahead of the
    // main cross-reference table.
    qint64 x = t;
    quint64 sectors = 2;
    if (seenH && seenT) {
        x = t - h - h / 2;
        if (l > qint64(80 * sector) && t >= qint64(60 * sector))
            x -= qint64(20 * sector);
        sectors = l >= qint64(200 * sector) ? 100 : l >= qint64(100 * sector) ? 50 : l >= qint64(50 * sector) ? 21
                : l >= qint64(8 * sector)                                         ? 4
                                                                                  : 2;
    }
    {
        SourceWindow titles(call, sectors * sector);
        const quint64 from = quint64(qMax<qint64>(x, 0));
        if (titles.LoadAt(from)) {
            DocumentText found;
            QString date;
            // Within the window as first read: the token tests reload it
            // further on, and its end would move ahead of the search.
            const quint64 windowEnd = titles.End();
            for (quint64 q = from; q < windowEnd && !found.title; ++q) {
                const qint64 start = TitleStart(titles, q, true);
                if (start >= 0) {
                    TakeTitle(titles, quint64(start), true, found);
                } else if (!found.date && IsCreationDate(titles, q)) {
                    found.date = true;
                    date = DateAt(titles, q + 17);
                }
            }
            text.title = found.title;
            text.date = found.date;
            text.text = found.title ? found.text : date;
        }
    }

    // Incremental updates: an object ("obj" and, close after it, "<<")
    // right after the end reached is walked to its own "%%EOF".
    quint64 q = quint64(qMax<qint64>(l, 0));
    quint64 end = q;        // the end known so far
    bool endKnown = true;   // false after a walk that ran out of budget
    quint64 span = 51;
    for (;;) {
        qint64 obj = -1;
        for (quint64 i = 0; i < span && obj < 0; ++i)
            if (Is(w, q + i, "obj"))
                obj = qint64(q + i);
        span = 50;
        if (obj < 0)
            return endKnown ? end : q + kAllowance;
        qint64 open = -1;
        for (quint64 i = 0; i <= 5 && open < 0; ++i)
            if (Is(w, quint64(obj) + 3 + i, "<<"))
                open = qint64(quint64(obj) + 3 + i);
        if (open < 0)
            return quint64(obj) + 10;
        quint64 at = quint64(open);
        switch (ObjectWalk(w, at, budget, nullptr)) {
        case WalkEnd::Eof:
            end = AfterEof(w, at);
            endKnown = true;
            q = end;
            break;
        case WalkEnd::Budget:
            endKnown = false;
            q = at + 1;
            break;
        case WalkEnd::ReadFailed:
            return at + kAllowance;
        }
    }
}

bool GetPdfSize(const SizeFinderCall &call)
{
    RawFileSys &raw = call.engine;
    const quint64 sector = raw.SectorBytes();
    SourceWindow w(call, qMax<quint64>(kWindow, 2 * sector));
    if (!w.Need(0, 4) || !Is(w, 0, "%PDF"))
        return false;
    // "/Metadata" beginning at one of the first 1024 bytes of the first
    // sector: an illustration file.
    if (!raw.Flags.RawAiFlag && w.Find(0, qMin<quint64>(1024, sector - 8), "/Metadata", 9) >= 0)
        return false;
    const quint64 budget = 2048 * sector;
    DocumentText text;
    quint64 size = 0;
    quint64 p = 13;
    for (;; ++p) {
        if (p - 13 >= budget) {
            size = p + kAllowance;
            break;
        }
        if (!w.Need(p, 1))
            return false;
        if (Is(w, p, "/Linearized")) {
            size = LinearizedSize(call, w, budget, text);
            break;
        }
        if (IsLength(w, p)) {
            switch (ObjectWalk(w, p, budget, &text)) {
            case WalkEnd::Eof:
                size = AfterEof(w, p);
                break;
            case WalkEnd::Budget:
            case WalkEnd::ReadFailed:
                size = p + kAllowance;
                break;
            }
            break;
        }
    }
    if (text.title || text.date)
        raw.RawFileDetailText = text.text;
    if (raw.Flags.RawAiFlag) {
        // A size beyond what the hand-over holds would come back wrapped.
        raw.PdfHandOverSize = size <= 0xFFFFFFFFu ? quint32(size) : 0;
        return false;
    }
    FinishDetailText(raw.RawFileDetailText, call.startSector);
    call.entry->size = size;
    return true;
}

bool GetAiSize(const SizeFinderCall &call)
{
    RawFileSys &raw = call.engine;
    raw.Flags.RawAiFlag = 0;
    raw.PdfHandOverSize = 0;
    const quint64 sector = raw.SectorBytes();
    SourceWindow w(call, sector);
    if (!w.Need(0, 4) || !Is(w, 0, "%PDF"))
        return false;
    if (w.Find(0, qMin<quint64>(1025, sector - 8), "/Metadata", 9) < 0)
        return false;
    raw.Flags.RawAiFlag = 1;
    GetPdfSize(call);
    raw.Flags.RawAiFlag = 0;
    if (raw.PdfHandOverSize == 0)
        return false;
    call.entry->size = raw.PdfHandOverSize;
    return true;
}

} // namespace

void RegisterPdfFinders(SizeFinderRegistry &registry)
{
    registry.Register(74, GetPdfSize);
    registry.Register(77, GetAiSize);
}
