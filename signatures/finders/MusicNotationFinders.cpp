// Size finders of music-notation files: one of tagged blocks, one of
// length-prefixed records, each walked to its last block or record.
#include "core/ByteOrder.h"
#include "model/FoundEntry.h"
#include "signatures/engine/RawFileSys.h"
#include "signatures/engine/SizeFinderRegistry.h"
#include "signatures/engine/SourceWindow.h"
#include "signatures/finders/WindowValues.h"

#include <cstring>

namespace {

constexpr quint64 kMiB = 1024 * 1024;

// "SCO5" files: blocks of a 4-character tag and a big-endian length from
// offset 470 on. After a score's staff data ("OMSD") the next measure
// ("MEAS") is searched for, the search's length counted over the whole walk.
bool GetEncoreSize(const SizeFinderCall &call)
{
    SourceWindow w(call, 10 * kMiB);
    if (!w.LoadAt(0) || !w.InBuffer(0, "SCO5", 4))
        return false;
    const quint64 limit = w.LoadLimit();
    auto tagIs = [&](quint64 at, const char *tag) { return w.InBuffer(at, tag, 4); };
    auto lengthAt = [&](quint64 at) { return quint64(ReadBigEndian32(w.At(at + 4))); };
    quint64 p = 470;
    quint64 size = 0;
    quint64 searched = 0;
    static const char *const kPlain[] = {"LINE", "PREC", "TITL", "TEXT", "FONT", "COLR", "DRUM", "WINI"};
    while (p + 8 <= limit && !FinderStopped()) {
        bool plain = false;
        for (const char *tag : kPlain)
            plain = plain || tagIs(p, tag);
        if (plain) {
            p += lengthAt(p) + 8;
        } else if (tagIs(p, "MEAS")) {
            p += lengthAt(p) + 62;
        } else if (tagIs(p, "OMSD")) {
            const quint64 end = p + lengthAt(p) + 8;
            bool found = false;
            for (; searched <= 1024; ++searched) {
                const quint64 at = end + searched;
                if (at + 8 > limit)
                    break;
                if (tagIs(at, "MEAS")) {
                    found = true;
                    p = at + lengthAt(at) + 62;
                    break;
                }
            }
            if (!found)
                break;
        } else {
            break;
        }
        size = p;
        if (searched >= 512)
            break;
    }
    call.entry->size = size; // 0 when the first tag is unknown: no file
    return true;
}

// "ENIGMA B" files: records from offset 512 on, each starting with two
// bytes and the length of the step to the next; the byte at 512 tells the
// lengths' byte order. The file ends at a record whose two bytes are 00 00,
// or 13 00 (little-endian) or 00 12 (big-endian).
bool GetMusSize(const SizeFinderCall &call)
{
    constexpr quint64 kRead = 20 * kMiB;
    if (FinderStopped())
        return false;
    SourceWindow w(call, kRead);
    if (!w.LoadAt(0) || !w.InBuffer(0, "ENIGMA B", 8))
        return false;
    const bool littleEndian = *w.At(512) != 0;
    const char *const last = littleEndian ? "\x13\x00" : "\x00\x12";
    quint64 p = 512;
    for (;;) {
        if (p + 6 >= kRead)
            return false;
        const quint32 step = littleEndian ? ReadLittleEndian32(w.At(p + 2)) : ReadBigEndian32(w.At(p + 2));
        // A record of length 0 leads nowhere: not this format.
        if (step == 0)
            return false;
        p += step;
        if (p + 2 >= kRead)
            return false;
        if (w.InBuffer(p, "\0\0", 2) || w.InBuffer(p, last, 2))
            break;
    }
    call.entry->size = p;
    return true;
}

} // namespace

void RegisterMusicNotationFinders(SizeFinderRegistry &registry)
{
    registry.Register(160, GetEncoreSize);
    registry.Register(164, GetMusSize);
}
