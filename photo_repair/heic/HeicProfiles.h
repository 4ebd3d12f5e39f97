// The header profiles of the HEIC rebuild: which grid layouts of which
// cameras it can write a header for. A profile is chosen by the box order,
// the tile class (the layout flag the slice count sets) and the entry count
// N of the source's item list; it gives the tiles T and the grid item G.
// New camera layouts are new rows of the table in HeicProfiles.cpp.
#pragma once

#include <QString>
#include <QtGlobal>

#include <vector>

enum class HeicOrder
{
    None,
    MetaFirst, // ftyp, meta (item list, references, properties, idat, iloc), mdat
    MdatFirst, // ftyp, mdat, meta
};

// The order's name as the repair reports it.
QString HeicOrderName(HeicOrder order);

struct HeicProfile
{
    quint32 itemCount = 0; // the item count the camera's own iloc names
    quint32 tiles = 0;     // T: items 1..T point at the slices, in file order
    quint32 gridItem = 0;  // G: the grid item, its 8-byte descriptor in idat
};

enum class HeicProfileResult
{
    Found,
    NoProfile,      // the class has no header in this order
    ItemsRefused,   // the profile does not take this item count
};

// The profile for order, the set layout flags (RepairState::HeicLayoutFlags),
// the slice count and the item count n.
HeicProfileResult FindHeicProfile(HeicOrder order, quint32 sliceCount, quint32 n, HeicProfile *profile);

// The slice counts that set layout flag (1 to 16), from the tile classes
// of the structure check (HeicStructure.cpp).
std::vector<quint32> SliceCountsOfLayoutFlag(int flag);

// The slice counts the profiles of order know, ascending.
std::vector<quint32> KnownSliceCounts(HeicOrder order);
