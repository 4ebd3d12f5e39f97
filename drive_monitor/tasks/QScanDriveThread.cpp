#include "drive_monitor/tasks/QScanDriveThread.h"

#include "disk/DriveRecords.h"
#include "disk/SectorAccess.h"
#include "drive_monitor/tasks/AlignedBuffer.h"
#include "drive_monitor/tasks/BadSectorList.h"

#include <QMutexLocker>

#include <cerrno>
#include <cstring>

using platform::RawDevice;

namespace {

constexpr quint32 kChunkBytes = quint32(QScanDriveThread::ChunkSectors * 512);

// The disk's logical sector size in 512-byte units: what the device says, or
// what its record says for an image file. Anything but a power of two up to
// a chunk counts as 512 bytes.
quint32 UnitsOf(const RawDevice &device, quint32 recordUnits)
{
    const quint32 bytes = device.LogicalSectorSize();
    quint32 units = bytes >= 512 ? bytes / 512 : recordUnits;
    if (units == 0 || (units & (units - 1)) != 0 || qint64(units) > QScanDriveThread::ChunkSectors)
        units = 1;
    return units;
}

} // namespace

QString DiskOpenFailureText(const QString &node, int error)
{
    if (node.isEmpty())
        return QStringLiteral("The disk is no longer connected.");
    if (error == EACCES || error == EPERM)
        return QStringLiteral("Administrator (root) rights are needed to read %1.").arg(node);
    if (error == ENOENT || error == ENXIO || error == ENODEV)
        return QStringLiteral("The disk %1 is no longer connected.").arg(node);
    return QStringLiteral("%1 could not be opened: %2.").arg(node, QString::fromLocal8Bit(std::strerror(error)));
}

QScanDriveThread::QScanDriveThread(std::atomic<bool> &running, std::atomic<bool> &stopRequested,
                                   BadSectorList &badSectors, std::atomic<qint64> &scanBlockSize,
                                   QObject *parent)
    : QThread(parent), m_running(running), m_stopRequested(stopRequested), m_badSectors(badSectors),
      m_scanBlockSize(scanBlockSize)
{
    m_stopRequested = false;
}

QScanDriveThread::~QScanDriveThread()
{
    if (isRunning())
        m_stopRequested = true;
    wait();
}

void QScanDriveThread::SetScanDrive(const Drive *drive)
{
    QMutexLocker lock(&m_mutex);
    const DiskRecord *disk = drive ? drive->Disk() : nullptr;
    m_driveNumber = disk ? disk->DriveNumber : 0;
    m_device = DeviceOfDrive(disk ? drive : nullptr);
    m_diskUnits = disk && disk->SectorUnits ? disk->SectorUnits : 1;
    const qint64 count = disk ? disk->SectorCount : 0; // a packed field: copied, never bound
    m_diskSectors = qMax<qint64>(count, 0) * m_diskUnits;
}

void QScanDriveThread::SetScanRange(qint64 start, qint64 end)
{
    QMutexLocker lock(&m_mutex);
    m_startSector = qMax<qint64>(start, 0);
    m_endSector = qMax(end, m_startSector);
}

void QScanDriveThread::StartScan()
{
    // A running scan holds the mutex until it ends: ask it to stop without
    // waiting for it. A thread past the end of its scan is only let finish.
    if (m_scanning) {
        m_stopRequested = true;
        return;
    }
    wait();
    QMutexLocker lock(&m_mutex);
    m_scanning = true;
    start(QThread::LowPriority);
}

QString QScanDriveThread::FailureReason() const
{
    QMutexLocker lock(&m_reasonMutex);
    return m_failureReason;
}

void QScanDriveThread::run()
{
    QMutexLocker lock(&m_mutex);
    m_running = true;
    m_readFailed = false;
    m_completed = false;
    m_failedReads = 0;
    {
        QMutexLocker reason(&m_reasonMutex);
        m_failureReason.clear();
    }
    if (!m_stopRequested)
        RunScan();
    const bool pass = m_completed && !m_readFailed && m_badSectors.Count() == 0;
    emit OnFinish(pass ? PassText() : FailedText());
    m_running = false;
    m_scanning = false;
}

void QScanDriveThread::RunScan()
{
    m_badSectors.Clear();

    AlignedBuffer chunk = AllocateAligned(kChunkBytes);
    AlignedBuffer unit = AllocateAligned(kDirectAlignment);
    if (!chunk || !unit) {
        m_readFailed = true;
        QMutexLocker reason(&m_reasonMutex);
        m_failureReason = QStringLiteral("There is not enough memory for the scan.");
        return;
    }

    m_exactBadSectors = 0;
    emit MaximumBadBlockScanProgress();
    qint64 last = 1;

    const qint64 start = m_startSector;
    const qint64 end = m_endSector;
    const qint64 sectors = end - start;
    const qint64 blockSize = sectors / MapBlocks + (sectors % MapBlocks ? 1 : 0);
    m_scanBlockSize = blockSize;

    // The device chosen on its own node, checked before the first read.
    const QString node = m_device.IsKnown() ? m_device.node : DriveNodePath(m_driveNumber);
    QString changed;
    const RawDevice device =
        node.isEmpty() ? RawDevice()
        : m_device.IsKnown()
            ? platform::OpenChosenDevice(m_device, &changed, RawDevice::Access::ReadOnly, RawDevice::Caching::Direct)
            : RawDevice::Open(node, RawDevice::Access::ReadOnly, RawDevice::Caching::Direct);
    if (!device.IsOpen()) {
        m_readFailed = true;
        QMutexLocker reason(&m_reasonMutex);
        m_failureReason = changed.isEmpty() ? DiskOpenFailureText(node, device.OpenError()) : changed;
    } else {
        emit ScanProgressValue(1);
        const quint32 units = UnitsOf(device, m_diskUnits);
        if (qint64(units) * 512 > qint64(kDirectAlignment))
            unit = AllocateAligned(size_t(units) * 512);
        bool stopped = false;
        for (qint64 e = start; e < end; e += ChunkSectors) {
            if (m_stopRequested) {
                stopped = true;
                break;
            }
            // The buffer is not cleared first: a read fills it, and a failed
            // one leaves it zeroed; clearing 8 MiB per chunk costs a sixth of
            // the scan's speed.
            emit TotalBlockCount(e, sectors, blockSize);
            const qint64 n = qMin(ChunkSectors, end - e);
            // Whole logical sectors around the chunk; a sector of a unit that
            // reaches past the chunk belongs to the chunk that holds it.
            const qint64 firstUnit = e / units;
            const qint64 unitCount = (e + n - 1) / units - firstUnit + 1;
            const quint32 bytes = quint32(unitCount * units * 512);
            if (bytes > kChunkBytes
                || !ReadWriteSectors(units, m_driveNumber, firstUnit, chunk.get(), bytes, &device, 0)) {
                if (bytes <= kChunkBytes)
                    ++m_failedReads;
                ReReadChunk(device, e, n, units, unit.get());
            }
            if (e == start)
                emit setRemainingTime(n, end);
            last = (e - start) / blockSize;
            if (last == 0)
                last = 1;
            emit ScanProgressValue(last);
        }
        m_completed = !stopped && !m_stopRequested;
    }

    if (m_stopRequested) {
        emit ScanProgressValue(last);
    } else {
        emit AllBlockProcessed(m_diskSectors);
        if (!m_readFailed)
            emit ScanProgressValue(last + 2);
    }
    emit ExactBadSectorCount(m_exactBadSectors);
}

void QScanDriveThread::ReReadChunk(const RawDevice &device, qint64 first, qint64 count, quint32 units,
                                   char *unitBuffer)
{
    const qint64 end = first + count;
    const quint32 unitBytes = units * 512;
    for (qint64 u = first / units; u * units < end; ++u) {
        if (m_stopRequested)
            return;
        std::memset(unitBuffer, 0, unitBytes);
        if (ReadWriteSectors(units, m_driveNumber, u, unitBuffer, unitBytes, &device, 0))
            continue;
        ++m_failedReads;
        // Every 512-byte sector of the unit is unreadable; list those of
        // this chunk.
        const qint64 from = qMax(u * units, first);
        const qint64 to = qMin((u + 1) * units, end);
        for (qint64 s = from; s < to; ++s)
            m_badSectors.Append(s);
        // Found after a stop request: listed, not counted.
        if (m_stopRequested)
            return;
        for (qint64 s = from; s < to; ++s)
            emit ExactBadSectorCount(++m_exactBadSectors);
    }
}
