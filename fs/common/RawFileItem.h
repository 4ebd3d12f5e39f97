// A file found by its content signature on its way to a reader's "Raw Data"
// folder: what the identification left of it, and the found-file template
// and name the filing makes of it. Every reader files its signature hits
// through these.
#pragma once

#include "model/FoundEntry.h"
#include "model/FoundPlace.h"

#include <QString>

// One file that a reader's signature search identified, handed to its
// BuildRawDataFolder (zeroed; fields not set stay zero).
struct RawFileItem
{
    char16_t extension[16] = {};        // type text, at most 8 characters used
    const char16_t *displayName = nullptr; // caller's, or null
    // Where its first sector lies, in the unit the reader's saver reads
    // back: the cluster or block (with `sectorOffset` sectors into it), or
    // the sector on the source.
    FoundPlace start;
    quint64 size = 0;
    quint32 createdHigh = 0;
    quint32 createdLow = 0;
    quint32 rawKey = 0;
    quint32 extent[4] = {};
    quint8 detailValid = 0;
    quint8 rawDetail = 0;
    quint16 sectorOffset = 0;
    // Further FoundEntry::entryFlags bits of the file's entry: kEntryEncrypted
    // when its data lies encrypted and was identified decrypted (its sizing,
    // preview and saving read it decrypted too).
    quint8 entryFlags = 0;
};

// The item of a file that a reader's identification sized (`t` the filled
// template with its extent block, `extension` the type text): the first 8
// characters of the extension, the size, times, raw key, extent words and
// detail. `nameStore` keeps the display name the item points to: the
// detail text the size finder left ('\\', '/' and ':' made '-') with "."
// and the extension, when there is one.
RawFileItem MakeRawFileItem(const FoundEntry &t, const FoundEntryExtent &extent, const char16_t *extension,
                            FoundPlace start, quint16 sectorOffset, QString &nameStore);
// One sector given to a reader's full identification, `identify(extension,
// entry, found)` filling a zeroed template with an extent block: the item
// of the file the sector starts (`nameStore` as above) and its size in
// `*size`; false when it starts none. The signature searches of the free
// clusters file every item they find through it.
template <typename Identify>
bool IdentifyRawFileItem(const Identify &identify, FoundPlace start, quint16 sectorOffset, quint8 *found,
                         qint64 *size, RawFileItem &item, QString &nameStore)
{
    FoundEntry t{};
    FoundEntryExtent block{};
    t.extent = &block;
    t.extentKind = kExtentKindBlock;
    char16_t extension[260] = {};
    if (!identify(extension, &t, found))
        return false;
    *size = qint64(t.size);
    item = MakeRawFileItem(t, block, extension, start, sectorOffset, nameStore);
    return true;
}
// The found-file template of an item under the type folder `parentId`
// (`fsKind`, `id`); `extent` receives the item's extent words when it has
// any and the template points to it. A size a header gave past the whole
// source (`sourceSectors` of `sectorBytes`, when known) is cut to it and
// marked.
FoundEntry RawFileItemEntry(const RawFileItem &item, quint32 id, quint32 parentId, quint8 fsKind,
                            FoundEntryExtent &extent, qint64 sourceSectors = 0, quint32 sectorBytes = 512);
// The item's display name (at most 255 units), else its start's number,
// "." and the extension.
QString RawFileItemName(const RawFileItem &item);
// The name a found file of a reader is filed under: `name` up to its first
// zero, at most 255 units; the id when that leaves nothing.
QString RawEntryName(const QString &name, quint32 id);
