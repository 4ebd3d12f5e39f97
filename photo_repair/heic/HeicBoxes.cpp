#include "photo_repair/heic/HeicBoxes.h"

#include "photo_repair/engine/RepairState.h"

#include <limits>

quint32 BoxWord(RepairFileReader &reader, quint64 pos)
{
    // Positions are 64-bit here: one that a 32-bit sum would carry round
    // lies past the end instead.
    return pos > quint64(std::numeric_limits<qint64>::max() - 8) ? 0 : reader.BigEndian32(qint64(pos));
}

qint64 FindBoxType(RepairFileReader &reader, quint64 from, quint64 to, std::initializer_list<quint32> types,
                   quint32 *found)
{
    for (quint64 pos = from; pos < to; ++pos) {
        if (RepairState::AbortRequested)
            return -1;
        const quint8 first = reader.Byte(qint64(pos));
        for (quint32 type : types) {
            if (first == quint8(type >> 24) && BoxWord(reader, pos) == type) {
                if (found)
                    *found = type;
                return qint64(pos);
            }
        }
    }
    return -1;
}

HeicItemList FindHeicItemList(RepairFileReader &reader, quint64 size)
{
    HeicItemList items;
    for (quint64 from = 0;;) {
        quint32 type = 0;
        const qint64 at = FindBoxType(reader, from, size, {FourCC("meta"), FourCC("iinf")}, &type);
        if (at < 0)
            break;
        if (type == FourCC("iinf")) {
            items.count = reader.Pair(at + 8);
            break;
        }
        items.metaAt = quint64(at);
        from = quint64(at) + 1;
    }
    return items;
}

namespace {

// The type of the box behind the one whose type stands at pos.
quint64 NextType(RepairFileReader &reader, quint64 pos)
{
    return pos + BoxWord(reader, pos - 4);
}

// Steps from the box at pos through the expected types; pos ends on the
// last one. False at the first other type.
bool Follows(RepairFileReader &reader, quint64 *pos, std::initializer_list<quint32> types)
{
    for (quint32 type : types) {
        *pos = NextType(reader, *pos);
        if (BoxWord(reader, *pos) != type)
            return false;
    }
    return true;
}

} // namespace

HeicBoxWalk WalkHeicBoxes(RepairFileReader &reader, quint64 size)
{
    HeicBoxWalk walk;
    const qint64 ftyp = FindBoxType(reader, 0, size, {FourCC("ftyp")});
    if (ftyp < 0)
        return walk;
    // The ftyp box is taken to start at 0, wherever its type was found.
    const quint64 s = BoxWord(reader, quint64(ftyp) >= 4 ? quint64(ftyp) - 4 : 0);
    const quint32 second = BoxWord(reader, s + 4);
    if (second == FourCC("meta")) {
        const qint64 iinf = FindBoxType(reader, s + 8, size, {FourCC("iinf")});
        if (iinf < 0)
            return walk;
        quint64 pos = quint64(iinf);
        if (!Follows(reader, &pos, {FourCC("iref"), FourCC("iprp")}))
            return walk;
        pos = NextType(reader, pos);
        if (BoxWord(reader, pos) == FourCC("grpl"))
            pos = NextType(reader, pos);
        if (BoxWord(reader, pos) != FourCC("idat") || !Follows(reader, &pos, {FourCC("iloc")}))
            return walk;
        if (quint64(iinf) - s > 0xFFFFFFFF)
            return walk;
        walk.iinfDistance = quint32(quint64(iinf) - s);
        walk.order = HeicOrder::MetaFirst;
    } else if (second == FourCC("mdat")) {
        const quint64 meta = s + BoxWord(reader, s);
        // 12 bytes of meta header and a first child of 34 bytes lie between
        // the meta type and the item list's type.
        quint64 pos = meta + 50;
        if (BoxWord(reader, meta + 4) != FourCC("meta") || BoxWord(reader, pos) != FourCC("iinf")
            || !Follows(reader, &pos, {FourCC("pitm"), FourCC("iprp"), FourCC("iloc")}))
            return walk;
        const quint64 afterIloc = pos;
        if (!Follows(reader, &pos, {FourCC("iref"), FourCC("idat")})) {
            pos = afterIloc;
            if (!Follows(reader, &pos, {FourCC("idat"), FourCC("iref")}))
                return walk;
        }
        walk.order = HeicOrder::MdatFirst;
    }
    if (RepairState::AbortRequested)
        walk = HeicBoxWalk();
    return walk;
}
