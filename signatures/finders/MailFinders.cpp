// Size finders of mail: a mail store file that states its length, and a
// single message whose length line is followed by a property list, whose
// subject describes the message.
#include "core/ByteOrder.h"
#include "model/FoundEntry.h"
#include "signatures/engine/RawFileSys.h"
#include "signatures/engine/SizeFinderRegistry.h"
#include "signatures/engine/SourceWindow.h"
#include "signatures/finders/FinderOutputs.h"
#include "signatures/finders/WindowValues.h"

#include <cstring>

namespace {

bool GetMailSize(const SizeFinderCall &call)
{
    // Two sectors, because with 512-byte sectors the check at 524 falls into the second one.
    SourceWindow w(call, 2 * call.engine.SectorBytes());
    if (!w.LoadAt(0) || !EnsureAt(w, 524, 4))
        return false;
    if (!BytesAt(w, 0, "\0\0\0\x03\0\0\0\x01", 8) && !BytesAt(w, 0, "\0\0\0\x04\0\0\0\x01", 8))
        return false;
    if (!BytesAt(w, 524, "\x01\x18\xC2\x00", 4))
        return false;
    call.entry->size = Be32At(w, 44);
    return true;
}

bool GetEmlxSize(const SizeFinderCall &call)
{
    constexpr quint64 kPlistRoom = 5 * 1024 * 1024;
    if (FinderStopped())
        return false;
    SourceWindow head(call, 2 * call.engine.SectorBytes());
    if (!head.LoadAt(0))
        return false;
    int at = -1;
    // Tries offsets 0 to 9, which leaves room for a length of up to eight digits and its line
    // feed.
    for (int i = 0; i <= 9 && at < 0; ++i)
        if (BytesAt(head, quint64(i), "Return-Path", 11) || BytesAt(head, quint64(i), "Mime-Version", 12))
            at = i;
    if (at < 0)
        return false;
    // The message length in decimal, on the line before the message.
    quint64 end = 0;
    if (at > 0) {
        // For "1234" and a line feed, `at` is 5, the digits are the 4 bytes before the line feed,
        // and the message ends at 5 + 1234 = 1239. Text that is no number counts as 0.
        const QByteArray digits(reinterpret_cast<const char *>(head.At(0)), at - 1);
        end = quint64(at) + digits.toULongLong();
    }
    SourceWindow w(call, kPlistRoom);
    if (!w.LoadAt(end))
        return true; // no size
    RawFileSys &raw = call.engine;
    quint64 size = 0;
    if (!w.InBuffer(end, "<?xml", 5)) {
        // Without a property list the size is an estimate, 524,288 bytes past `end`. A message
        // with no length line has `end` 0 and comes here too, as it starts with a mail header.
        size = end + 0x80000;
    } else if (FinderStopped()) {
        size = end;
    } else {
        // Stopping 128 bytes early leaves room for the longest tag compared (18 bytes) and the
        // 28-byte step to the subject's value.
        const quint64 limit = w.Begin() + kPlistRoom - 128;
        bool subject = false;
        quint64 p = end + 6;
        size = 0;
        for (; p < limit; ++p) {
            // Only tags matter; past what was read there are zeros.
            const quint64 read = qMin(limit, w.End());
            // Jumps from one '<' to the next instead of comparing at every byte; the test of p
            // keeps the length from going below zero.
            const void *tag = p < read ? std::memchr(w.At(p), '<', size_t(read - p)) : nullptr;
            if (!tag) {
                p = limit;
                break;
            }
            p += quint64(static_cast<const quint8 *>(tag) - w.At(p));
            if (w.InBuffer(p, "</plist>", 8)) {
                // The 8 characters of the tag and one byte after it.
                size = p + 9;
                break;
            }
            if (!subject && w.InBuffer(p, "<key>subject</key>", 18)) {
                subject = true;
                QString text;
                // 18 characters of key, a line feed, a tab and the 8 of "<string>" make 28.
                quint64 q = p + 28;
                for (; q < w.LoadLimit() && text.size() < 64 && !w.InBuffer(q, "</string>", 9); ++q)
                    text += QLatin1Char(char(*w.At(q)));
                // A subject of three characters or fewer leaves the detail text as it was.
                if (text.size() > 3)
                    raw.RawFileDetailText = text;
                // The loop's ++p then resumes at q, where the subject ended or was cut at 64
                // characters.
                p = q - 1;
            }
        }
        // No closing tag was found, so the size is where the walk ended plus 2048.
        if (size == 0)
            size = p + 2048;
    }
    FinishDetailText(raw.RawFileDetailText, call.startSector);
    call.entry->size = size;
    return true;
}

} // namespace

void RegisterMailFinders(SizeFinderRegistry &registry)
{
    // Both ids share one finder, which accepts either signature and does not look at the id.
    registry.Register(90, GetMailSize);
    registry.Register(91, GetMailSize);
    for (quint16 id = 130; id <= 149; ++id)
        registry.Register(id, GetEmlxSize);
}
