// Size finders of illustration files: the legacy layout states the length
// of its last part; the "FH31" and "AGD1" to "AGD4" layouts end with a marker
// found within 100 sectors of a place their header points to.
#include "core/ByteOrder.h"
#include "model/FoundEntry.h"
#include "signatures/engine/RawFileSys.h"
#include "signatures/engine/SizeFinderRegistry.h"
#include "signatures/engine/SourceWindow.h"
#include "signatures/finders/WindowValues.h"

namespace {

bool GetFreeHandLegacySize(const SizeFinderCall &call)
{
    const char kSignature[] = "\x1C\x01\0\0\x02\0\x04\x1C";
    SourceWindow w(call, 2 * call.engine.SectorBytes());
    if (!w.LoadAt(0))
        return false;
    // The signature at 0, or after a 128-byte prefix.
    quint64 lengthAt = 0, addition = 0;
    if (BytesAt(w, 0, kSignature, 8)) {
        const quint64 o = Be32At(w, 88);
        lengthAt = o + 103;
        addition = o + 116;
    } else if (BytesAt(w, 128, kSignature, 8)) {
        const quint64 o = Be32At(w, 216);
        lengthAt = o + 231;
        addition = o + 667;
    } else {
        return false;
    }
    SourceWindow part(call, 2 * call.engine.SectorBytes());
    if (!EnsureAt(part, lengthAt, 6))
        return true; // unreadable: no size
    if (!BytesAt(part, lengthAt + 4, "AG", 2))
        return false;
    call.entry->size = addition + Be32At(part, lengthAt);
    return true;
}

struct MarkerLayout
{
    const char *signature;
    quint32 signatureLength;
    quint64 startAdd;   // the scan starts at the sector holding D + this
    const char *marker; // four bytes
    quint64 addition;
    bool fallback;      // 102,400 bytes when the marker is missing; else no size
};

const MarkerLayout kFh3{"FH31", 4, 0, "\xFF\xFF\xFF\xFF", 4, false};
const MarkerLayout kAgd1{"AGD1\xBE\xB8\xBB\xCE", 8, 1000, "\xFF\xFF\xFF\xFF", 4, true};
const MarkerLayout kAgd2{"AGD2\xBE\xB8\xBB\xCD", 8, 14000, "PRVW", 12, true};
const MarkerLayout kAgd3{"AGD3\xBE\xB8\xBB\xCC", 8, 14000, "PRVW", 16, false};
const MarkerLayout kAgd4{"AGD4\xBE\xB8\xBB\xCB", 8, 14000, "PRVW", 16, false};

bool GetMarkedIllustrationSize(const SizeFinderCall &call, const MarkerLayout &layout)
{
    const quint64 sector = call.engine.SectorBytes();
    SourceWindow head(call, sector);
    if (!head.LoadAt(0) || !BytesAt(head, 0, layout.signature, layout.signatureLength) || !head.Holds(8, 4))
        return false;
    const quint64 start = Be32At(head, 8) + layout.startAdd;
    if (FinderStopped()) {
        call.entry->size = start;
        return true;
    }
    // From the first byte of the sector that holds the start, 100 sectors'
    // worth of positions.
    SourceWindow w(call, 100 * sector + 4);
    if (!w.LoadAt(start))
        return true; // unreadable: no size
    const qint64 marker = w.FindInBuffer(w.Begin(), w.Begin() + 100 * sector, layout.marker, 4);
    if (marker >= 0)
        call.entry->size = quint64(marker) + layout.addition;
    else if (layout.fallback)
        call.entry->size = 102400;
    return true;
}

} // namespace

void RegisterIllustrationFinders(SizeFinderRegistry &registry)
{
    registry.Register(156, GetFreeHandLegacySize);
    registry.Register(151, [](const SizeFinderCall &c) { return GetMarkedIllustrationSize(c, kFh3); });
    registry.Register(152, [](const SizeFinderCall &c) { return GetMarkedIllustrationSize(c, kAgd1); });
    registry.Register(153, [](const SizeFinderCall &c) { return GetMarkedIllustrationSize(c, kAgd2); });
    registry.Register(154, [](const SizeFinderCall &c) { return GetMarkedIllustrationSize(c, kAgd3); });
    registry.Register(155, [](const SizeFinderCall &c) { return GetMarkedIllustrationSize(c, kAgd4); });
}
