/*
 * Keeps the failed sectors and the per-cell marks of the layout asked for last, both under one
 * mutex: Append marks only its own cell, and Cells rebuilds the marks only when the layout
 * differs.
 */
#include "drive_monitor/tasks/BadSectorList.h"

#include <QMutexLocker>

#include <algorithm>

qint64 BadSectorList::CellOf(qint64 sector, qint64 sectorsPerCell, int cellCount, qint64 sectorCount)
{
    if (sectorsPerCell <= 0 || cellCount <= 0 || sector < 0 || sector >= sectorCount)
        return -1;
    // Leftover sectors fall into the last cell: with 1000 sectors and 3 cells of 300, sector 950
    // gives 3 and is held to 2.
    return qMin<qint64>(sector / sectorsPerCell, cellCount - 1);
}

// The caller holds m_mutex. Before the first Cells call there are no cells, so CellOf gives -1 and
// nothing is marked.
void BadSectorList::MarkLocked(qint64 sector) const
{
    const qint64 cell = CellOf(sector, m_cellSectors, int(m_cells.size()), m_diskSectors);
    if (cell >= 0)
        m_cells[size_t(cell)] = 1;
}

void BadSectorList::Append(qint64 sector)
{
    QMutexLocker lock(&m_mutex);
    m_sectors.push_back(sector);
    MarkLocked(sector);
}

void BadSectorList::Clear()
{
    QMutexLocker lock(&m_mutex);
    // Swapping with an empty vector releases the memory, which clear() would keep.
    std::vector<qint64>().swap(m_sectors);
    std::fill(m_cells.begin(), m_cells.end(), 0);
}

qint64 BadSectorList::Count() const
{
    QMutexLocker lock(&m_mutex);
    return qint64(m_sectors.size());
}

std::vector<qint64> BadSectorList::Sectors() const
{
    QMutexLocker lock(&m_mutex);
    return m_sectors;
}

BadSectorList::CellMarks BadSectorList::Cells(qint64 sectorsPerCell, int cellCount, qint64 sectorCount) const
{
    QMutexLocker lock(&m_mutex);
    cellCount = qMax(cellCount, 0);
    if (sectorsPerCell != m_cellSectors || size_t(cellCount) != m_cells.size() || sectorCount != m_diskSectors) {
        m_cellSectors = sectorsPerCell;
        m_diskSectors = sectorCount;
        m_cells.assign(size_t(cellCount), 0);
        for (qint64 sector : m_sectors)
            MarkLocked(sector);
    }
    CellMarks marks;
    marks.bad = m_cells;
    marks.lastSector = m_sectors.empty() ? -1 : m_sectors.back();
    marks.count = qint64(m_sectors.size());
    return marks;
}
