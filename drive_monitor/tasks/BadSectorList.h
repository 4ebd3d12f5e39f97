// The sectors that failed in the last surface scan, in 512-byte sector
// numbers and in the order they were found. The scan thread appends while
// the block map reads: every access takes the list's lock, and the map asks
// for cell marks, which the list keeps up to date on each append, so a paint
// costs the same with ten listed sectors or a hundred thousand.
#pragma once

#include <QMutex>
#include <QtGlobal>

#include <vector>

class BadSectorList
{
public:
    // What a map of `cellCount` cells of `sectorsPerCell` sectors each shows
    // for a disk of `sectorCount` sectors. When the disk is not a whole number
    // of cells, its last cell also holds the sectors past the others.
    struct CellMarks
    {
        std::vector<char> bad; // one per cell: a listed sector lies in it
        qint64 lastSector = -1; // the sector appended last; -1 when none
        qint64 count = 0;
    };

    void Append(qint64 sector);
    // Frees the whole list (a new scan, or the user left the scan's page).
    void Clear();

    qint64 Count() const;
    std::vector<qint64> Sectors() const;
    CellMarks Cells(qint64 sectorsPerCell, int cellCount, qint64 sectorCount) const;

    // The cell that shows `sector` in that layout; -1 for a sector outside
    // the disk or a layout without cells.
    static qint64 CellOf(qint64 sector, qint64 sectorsPerCell, int cellCount, qint64 sectorCount);

private:
    void MarkLocked(qint64 sector) const;

    mutable QMutex m_mutex;
    std::vector<qint64> m_sectors;
    // The marks of the layout asked for last; rebuilt from the whole list only
    // when a map asks for another layout.
    mutable qint64 m_cellSectors = 0;
    mutable qint64 m_diskSectors = 0;
    mutable std::vector<char> m_cells;
};
