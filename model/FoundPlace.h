// Where a finder found a file's data, in the unit it counts in. Each unit is
// a type of its own, so that a sector is never taken for a cluster, nor a
// sector of the volume for one of the source: a reader's finder records its
// find through one of them, and its saver, hasher and preview read it back
// through the same one (the reader's PlaceOf says which an entry holds).
// FoundEntry::location keeps the bare number: scan-information files store
// it as it is, so files written before keep loading unchanged.
#pragma once

#include "model/FoundEntry.h"

#include <QtGlobal>

#include <variant>

template <class Tag>
class FoundUnit
{
public:
    constexpr FoundUnit() = default;
    constexpr explicit FoundUnit(quint64 value) : m_value(value) {}
    constexpr quint64 Value() const { return m_value; }
    friend constexpr bool operator==(FoundUnit a, FoundUnit b) { return a.m_value == b.m_value; }
    friend constexpr bool operator!=(FoundUnit a, FoundUnit b) { return a.m_value != b.m_value; }
    friend constexpr bool operator<(FoundUnit a, FoundUnit b) { return a.m_value < b.m_value; }

private:
    quint64 m_value = 0;
};

// A sector counted from the first sector of the volume the reader reads.
using VolumeSector = FoundUnit<struct VolumeSectorTag>;
// A sector counted from the first sector of the source: a whole disk, a
// disk image, a container.
using SourceSector = FoundUnit<struct SourceSectorTag>;
// An allocation unit as the file system numbers it: a FAT or exFAT cluster
// (the data area's first is 2), an NTFS cluster, an ext block.
using ClusterNumber = FoundUnit<struct ClusterNumberTag>;

// What an entry's location holds: one of the units, or nothing that places
// data (a record or inode number, a folder's id).
using FoundPlace = std::variant<std::monostate, ClusterNumber, VolumeSector, SourceSector>;

// The finders' side: the location in the unit of the value's type.
inline void SetFoundPlace(FoundEntry &e, ClusterNumber at) { e.location = at.Value(); }
inline void SetFoundPlace(FoundEntry &e, VolumeSector at) { e.location = at.Value(); }
inline void SetFoundPlace(FoundEntry &e, SourceSector at) { e.location = at.Value(); }
