// Size finders of single applications' files: Flash movies, compiled
// scripts, computer-algebra notebooks, office-suite documents, e-books in a
// record database, motion-graphics projects and photo-library caches. Their
// ends come from a length field, an end marker, or a walk over their chunks
// or slots.
#include "core/ByteOrder.h"
#include "model/FoundEntry.h"
#include "signatures/engine/RawFileSys.h"
#include "signatures/engine/SizeFinderRegistry.h"
#include "signatures/engine/SourceWindow.h"
#include "signatures/finders/FinderOutputs.h"
#include "signatures/finders/WindowValues.h"

#include <cstring>
#include <unordered_set>

namespace {

constexpr quint64 kMiB = 1024 * 1024;

bool NeedBytes(SourceWindow &w, quint64 at, const char *bytes, quint32 length)
{
    return EnsureAt(w, at, length) && BytesAt(w, at, bytes, length);
}

quint32 Be32Loaded(SourceWindow &w, quint64 at) { return EnsureAt(w, at, 4) ? Be32At(w, at) : 0; }

// An uncompressed Flash movie states its length after "FWS" and the version.
bool GetSwfSize(const SizeFinderCall &call)
{
    if (FinderStopped())
        return false;
    SourceWindow w(call, call.engine.SectorBytes());
    if (!NeedBytes(w, 0, "FWS", 3) || !EnsureAt(w, 4, 4))
        return false;
    const quint32 size = Le32At(w, 4);
    if (size > 0x40000000) {
        call.entry->size = 0;
        if (call.entry->extent)
            call.entry->extent->values[0] = call.entry->extent->values[1] = 0;
        return false;
    }
    call.entry->size = size;
    return true;
}

// A compiled script ends with the marker FA DE DE AD.
bool GetScptSize(const SizeFinderCall &call)
{
    if (FinderStopped())
        return false;
    SourceWindow w(call, 5 * kMiB, SourceWindow::Fill::InSteps);
    if (!w.LoadAt(0) || !w.InBuffer(0, "FasdUAS ", 8))
        return false;
    const qint64 end = w.FindInBuffer(8, 0x4FFFFA + 1, "\xFA\xDE\xDE\xAD", 4);
    if (end < 0)
        return false;
    call.entry->size = quint64(end) + 4;
    return true;
}

// A notebook ends with its "NotebookSignature" line; its cells ("Cell[")
// are stepped over, so that a signature quoted inside one does not count.
bool GetNbpSize(const SizeFinderCall &call)
{
    constexpr quint64 kLimit = 0x9FFFEF;
    if (FinderStopped())
        return false;
    SourceWindow w(call, 10 * kMiB, SourceWindow::Fill::InSteps);
    if (!w.LoadAt(0) || !w.InBuffer(0, "(* Content-type:", 16) || !w.InBuffer(25168, "mgV65", 5))
        return false;
    quint64 p = 25327;
    qint64 signature = w.FindInBuffer(p, kLimit, "NotebookSignature", 17);
    while (p < kLimit) {
        const qint64 cell = w.FindInBuffer(p, kLimit, "Cell[", 5);
        if (cell >= 0 && (signature < 0 || cell < signature)) {
            p = quint64(cell) + 50;
            if (signature >= 0 && quint64(signature) < p)
                signature = w.FindInBuffer(p, kLimit, "NotebookSignature", 17);
            continue;
        }
        if (signature >= 0) {
            call.entry->size = quint64(signature) + 47;
            return true;
        }
        p = kLimit;
    }
    call.entry->size = p; // where the scan stopped
    return true;
}

// An office-suite document: chunks found by their tags while the walk moves
// on byte by byte; the table chunk "ETBL" closes the file.
bool GetCwkSize(const SizeFinderCall &call)
{
    constexpr quint64 kStepBudget = 0x100000;
    constexpr quint64 kLargest = 0x3200000;
    if (FinderStopped())
        return false;
    const quint64 sector = call.engine.SectorBytes();
    SourceWindow w(call, 64 * 1024);
    if (!NeedBytes(w, 3, "\0BOBO", 5))
        return false;
    // The walk keeps two places: A, where a chunk's tag is expected, and the
    // cursor at which the tags are tested; both move together except across
    // a chunk. The tests see a window of whole sectors loaded at A (two, or
    // as many as the last chunk length needs); at its end they start again
    // from A.
    quint64 a = 8;
    qint64 cursor = 8;
    quint64 lastLength = 0;
    quint64 windowBegin = 0, windowEnd = 0;
    bool seenHdni = false, seenStyl = false;
    quint64 steps = 0;
    std::unordered_set<qint64> chunks; // cursors where a "CHNK" was taken
    auto load = [&] {
        const quint64 sectors = lastLength > sector ? lastLength / sector + 1 : 2;
        windowBegin = a / sector * sector;
        windowEnd = windowBegin + sectors * sector;
        cursor = qint64(a);
        return EnsureAt(w, a, 1);
    };
    auto fits = [&] { return cursor >= qint64(windowBegin) && quint64(cursor) + 8 <= windowEnd; };
    auto tag = [&](const char *name) {
        return fits() && NeedBytes(w, quint64(cursor), name, 4);
    };
    if (!load())
        return true; // unreadable: no size
    for (;;) {
        if (FinderStopped())
            return true;
        if (!fits()) {
            if (!load())
                return true;
            continue;
        }
        if (!EnsureAt(w, quint64(cursor), 8))
            return true; // a failed read: no size
        if (tag("CHNK")) {
            // A chunk met again: the lengths lead round in a circle.
            if (!chunks.insert(cursor).second)
                return true;
            const quint64 n = cursor >= 4 ? Be32Loaded(w, quint64(cursor) - 4) : 0;
            lastLength = n;
            steps = 0;
            if (n < 100) {
                cursor += qint64(n) - 4;
                a += n;
            } else {
                cursor += qint64(n) - 104;
                a += n - 100;
            }
            if (!fits())
                continue;
        }
        auto skipChunk = [&] {
            const quint64 n = Be32Loaded(w, quint64(cursor) + 4);
            lastLength = n;
            steps = 0;
            cursor += qint64(n + 8);
            a += n + 8;
        };
        if (tag("DSET")) {
            skipChunk();
            if (!fits())
                continue;
        }
        if (!seenHdni && tag("HDNI")) {
            seenHdni = true;
            skipChunk();
            if (!fits())
                continue;
        }
        if (!seenStyl && tag("STYL")) {
            seenStyl = true;
            skipChunk();
            if (!fits())
                continue;
        }
        if (tag("ETBL")) {
            call.entry->size = a + Be32Loaded(w, quint64(cursor) + 4) + 8;
            return true;
        }
        if (++steps >= kStepBudget || a > kLargest) {
            call.entry->size = a;
            return true;
        }
        ++cursor;
        ++a;
    }
}

// An e-book in a record database: the last record, named in the record
// list, ends with the end mark E9 8E 0D 0A.
bool GetMobiSize(const SizeFinderCall &call)
{
    const quint64 span = 4 * call.engine.SectorBytes();
    SourceWindow head(call, span);
    if (!head.LoadAt(0) || !BytesAt(head, 60, "BOOKMOBI", 8))
        return false;
    const quint16 records = Be16At(head, 76);
    const quint64 entry = quint64(78 + 8 * (qint64(records) - 1));
    const quint64 last = Be32At(head, entry); // 0 when beyond what was read
    SourceWindow tail(call, span);
    if (!NeedBytes(tail, last, "\xE9\x8E\x0D\x0A", 4))
        return false;
    FinishDetailText(call.engine.RawFileDetailText, call.startSector);
    call.entry->size = last + 4;
    return true;
}

// A motion-graphics project: a big-endian RIFF container and, after it, an
// XMP packet whose room is the record's maximum.
bool GetAepSize(const SizeFinderCall &call)
{
    const quint64 span = 4 * call.engine.SectorBytes();
    SourceWindow head(call, span);
    if (!head.LoadAt(0) || !BytesAt(head, 0, "RIFX", 4) || !BytesAt(head, 8, "Egg!svap", 8))
        return false;
    const quint64 riffEnd = 8 + quint64(Be32At(head, 4));
    SourceWindow packet(call, span);
    if (!NeedBytes(packet, riffEnd, "<?xpacket begin", 15))
        return false;
    FinishDetailText(call.engine.RawFileDetailText, call.startSector);
    call.entry->size = riffEnd + 1024ull * call.maximumKb;
    return true;
}

// A photo-library cache: slots of 16 sectors after an 8-sector header,
// each holding a JPEG; the file ends at the first slot without one.
bool GetIPhotoSize(const SizeFinderCall &call)
{
    if (FinderStopped())
        return false;
    const quint64 sector = call.engine.SectorBytes();
    SourceWindow w(call, 25 * sector);
    if (!w.LoadAt(0))
        return false;
    quint64 x = 8 * sector;
    quint64 less = 0;
    if (BytesAt(w, 0, "iPhotoSegmentCache", 18)) {
    } else if (BytesAt(w, 0, "\0\0\x20\0\0\0", 6)) {
        x += 4;
        less = 4;
    } else {
        return false;
    }
    auto jpegAt = [&](quint64 at, bool &read) {
        read = EnsureAt(w, at, 10);
        return read && (BytesAt(w, at, "\xFF\xD8\xFF\xE1\x00\xC4" "Exif", 10)
                        || BytesAt(w, at, "\xFF\xD8\xFF\xE0\x00\x10" "JFIF", 10));
    };
    bool read = false;
    if (!jpegAt(x, read))
        return false;
    quint64 slot = x + 16 * sector;
    if (!jpegAt(slot, read))
        return false;
    for (;;) {
        slot += 16 * sector;
        if (FinderStopped())
            break;
        if (!jpegAt(slot, read)) {
            if (!read)
                return true; // a failed read after the second slot: no size
            break;
        }
    }
    call.entry->size = slot - less;
    return true;
}

} // namespace

void RegisterApplicationFileFinders(SizeFinderRegistry &registry)
{
    registry.Register(82, GetSwfSize);
    registry.Register(89, GetScptSize);
    registry.Register(100, GetNbpSize);
    registry.Register(73, GetCwkSize);
    registry.Register(267, GetMobiSize);
    registry.Register(266, GetAepSize);
    registry.Register(87, GetIPhotoSize);
    registry.Register(88, GetIPhotoSize);
}
