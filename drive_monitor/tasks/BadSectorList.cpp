#include "drive_monitor/tasks/BadSectorList.h"

#include <QMutexLocker>

#include <algorithm>

void BadSectorList::MarkLocked(qint64 sector) const
{
    if (m_cellSectors <= 0 || sector < 0)
        return;
    const qint64 cell = sector / m_cellSectors;
    if (cell < qint64(m_cells.size()))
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

BadSectorList::CellMarks BadSectorList::Cells(qint64 sectorsPerCell, int cellCount) const
{
    QMutexLocker lock(&m_mutex);
    cellCount = qMax(cellCount, 0);
    if (sectorsPerCell != m_cellSectors || size_t(cellCount) != m_cells.size()) {
        m_cellSectors = sectorsPerCell;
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
