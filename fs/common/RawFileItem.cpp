/*
 * Carries a signature hit through two conversions: MakeRawFileItem condenses the identified
 * template into an item, and RawFileItemEntry expands that item into a found entry. The item does
 * not own its display name; it points into the string passed as `nameStore`, which must stay
 * unchanged while the item is in use. In the same way the finished entry points to the extent
 * block its caller supplied.
 */
#include "fs/common/RawFileItem.h"

#include "core/GlobalApp.h"
#include "fs/common/SectorTests.h"

#include <cstring>
#include <type_traits>
#include <variant>

namespace {

quint64 PlaceNumber(const FoundPlace &place)
{
    return std::visit(
        [](const auto &at) -> quint64 {
            // An unset place holds monostate, which has no Value(), so the choice is made at
            // compile time and the number is 0.
            if constexpr (std::is_same_v<std::decay_t<decltype(at)>, std::monostate>)
                return 0;
            else
                return at.Value();
        },
        place);
}

} // namespace

RawFileItem MakeRawFileItem(const FoundEntry &t, const FoundEntryExtent &extent, const char16_t *extension,
                            FoundPlace start, quint16 sectorOffset, QString &nameStore)
{
    RawFileItem item{};
    // At most 8 of the 16 zeroed units are filled, so the text stays zero-terminated.
    for (int i = 0; i < 8 && extension[i]; ++i)
        item.extension[i] = extension[i];
    item.start = start;
    item.size = t.size;
    item.createdHigh = t.createdTimeHigh;
    item.createdLow = t.createdTimeLow;
    item.rawKey = t.rawKey;
    std::memcpy(item.extent, extent.values, sizeof item.extent);
    item.detailValid = (t.detailFlags & 0x40) ? 1 : 0;
    item.rawDetail = t.rawDetail;
    item.sectorOffset = sectorOffset;
    nameStore.clear();
    // The detail text comes from global state that the identification has just written, so the
    // item has to be made before another identification replaces it.
    if (!gApp.RawFileExt.isEmpty()) {
        int length = 0;
        while (length < 8 && item.extension[length])
            ++length;
        nameStore = DetailTextAsName(gApp.RawFileExt) + QLatin1Char('.') + QString::fromUtf16(item.extension, length);
        item.displayName = reinterpret_cast<const char16_t *>(nameStore.utf16());
    }
    return item;
}

FoundEntry RawFileItemEntry(const RawFileItem &item, quint32 id, quint32 parentId, quint8 fsKind,
                            FoundEntryExtent &extent, qint64 sourceSectors, quint32 sectorBytes)
{
    FoundEntry e{};
    // Of the item's flags only the encrypted bit passes; other bits are dropped.
    e.entryFlags = quint8(kEntryRemnantOrSignature | (item.entryFlags & kEntryEncrypted));
    e.attributes = kAttrFile;
    std::visit(
        [&e](const auto &at) {
            if constexpr (!std::is_same_v<std::decay_t<decltype(at)>, std::monostate>)
                SetFoundPlace(e, at);
        },
        item.start);
    e.size = item.size;
    e.sectorOffset = item.sectorOffset;
    e.rawDetail = item.rawDetail;
    if (item.detailValid)
        e.detailFlags |= 0x40;
    e.rawKey = item.rawKey;
    e.createdTimeHigh = item.createdHigh;
    e.createdTimeLow = item.createdLow;
    e.treeMark = kMarkUnchecked;
    e.parentAttached = 1;
    e.parentId = parentId;
    e.id = id;
    e.fsKind = fsKind;
    // Four zero words mean the item has no extent, and the entry is then left without one.
    if (item.extent[0] || item.extent[1] || item.extent[2] || item.extent[3]) {
        std::memcpy(extent.values, item.extent, sizeof extent.values);
        e.extentKind = kExtentKindBlock;
        e.extent = &extent;
    }
    // Zero sectors means the source length is unknown and nothing is cut; 2048 sectors of 512
    // bytes set the limit at 1048576.
    if (sourceSectors > 0)
        CutSizeToData(e, quint64(sourceSectors) * sectorBytes);
    return e;
}

QString RawFileItemName(const RawFileItem &item)
{
    if (item.displayName) {
        int length = 0;
        while (length < 255 && item.displayName[length])
            ++length;
        return QString::fromUtf16(item.displayName, length);
    }
    int length = 0;
    while (length < 16 && item.extension[length])
        ++length;
    // Without a display name, start 1234 and extension "JPEG" give "1234.JPEG".
    return QString::number(PlaceNumber(item.start)) + QLatin1Char('.') + QString::fromUtf16(item.extension, length);
}

QString RawEntryName(const QString &name, quint32 id)
{
    const int zero = name.indexOf(QChar(0));
    const QString shown = (zero < 0 ? name : name.left(zero)).left(255);
    return shown.isEmpty() ? QString::number(id) : shown;
}
