// Size finders of CAD drawings: one whose header states its length, and one
// made of records, each with its length and a marker, walked to the first
// record that breaks the pattern.
#include "core/ByteOrder.h"
#include "model/FoundEntry.h"
#include "signatures/engine/RawFileSys.h"
#include "signatures/engine/SizeFinderRegistry.h"
#include "signatures/engine/SourceWindow.h"
#include "signatures/finders/WindowValues.h"

#include <cstring>

namespace {

bool GetVectorWorksSize(const SizeFinderCall &call)
{
    SourceWindow w(call, 2 * call.engine.SectorBytes());
    if (!w.LoadAt(0) || !BytesAt(w, 0, "\0\0\x08\x58\0\0\0\0", 8) || !BytesAt(w, 58, "VectorWo", 8)
        || !w.Holds(84, 4))
        return false;
    call.entry->size = Be32At(w, 84);
    return true;
}

// Records with their length at +10 and a marker at +14, in the byte order
// in which the drawing's first four bytes appear again near its start.
bool GetMcdSize(const SizeFinderCall &call)
{
    const quint64 twoSectors = 2 * call.engine.SectorBytes();
    SourceWindow w(call, twoSectors);
    if (!w.LoadAt(0) || Be16At(w, 0) != 0 || ByteAt(w, 2) != 7
        || !(BytesAt(w, 14, "Ve", 2) || BytesAt(w, 14, "VW", 2)))
        return false;
    const quint8 *first = w.At(0);
    const char reversed[4] = {char(first[3]), char(first[2]), char(first[1]), char(first[0])};
    qint64 found = -1;
    bool bigEndian = true;
    for (quint64 at = 4; at <= 399 && found < 0; ++at) {
        if (BytesAt(w, at, reinterpret_cast<const char *>(first), 4)) {
            found = qint64(at);
        } else if (BytesAt(w, at, reversed, 4)) {
            found = qint64(at);
            bigEndian = false;
        }
    }
    if (found < 0) {
        if (!FinderStopped())
            return false;
        return true; // size 0
    }
    // Each record's length field (R + 10 of the record at R) and marker
    // after it; the walk ends at the record maximum at the latest.
    const quint64 bound = quint64(call.maximumKb) * 1024;
    quint64 field = quint64(found);
    quint64 size = 0;
    while (field < bound) {
        if (FinderStopped())
            break;
        if (!w.Holds(field, 8) && !w.LoadAt(field))
            return true; // a failed read: no size
        if (!w.Holds(field, 8))
            break;
        const quint8 *record = w.At(field);
        quint32 length = 0;
        if (bigEndian) {
            length = ReadBigEndian32(record);
            if (length == 0)
                break;
            const bool marked = !std::memcmp(record + 4, "\x05\x79\x2C\xA4", 4) || !std::memcmp(record + 4, "\0\0\0\0", 4);
            if (length != 78 && length != 84 && !marked)
                break;
        } else {
            if (std::memcmp(record + 4, "\xA4\x2C\x79\x05", 4) && std::memcmp(record + 4, "\0\0\0\0", 4))
                break;
            length = ReadLittleEndian32(record);
            if (length == 0)
                break;
        }
        field += length;
        size = field;
    }
    call.entry->size = size;
    return true;
}

} // namespace

void RegisterCadFinders(SizeFinderRegistry &registry)
{
    registry.Register(163, GetVectorWorksSize);
    registry.Register(162, GetMcdSize);
}
