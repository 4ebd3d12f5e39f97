#include "drive_monitor/tasks/ThreadDriveClone.h"

#include "core/GlobalApp.h"
#include "disk/DriveList.h"
#include "disk/DriveRecords.h"
#include "disk/SectorAccess.h"
#include "drive_monitor/tasks/AlignedBuffer.h"
#include "drive_monitor/tasks/CloneDiskChecks.h"
#include "drive_monitor/tasks/ClonePartitionTable.h"
#include "drive_monitor/tasks/QScanDriveThread.h"
#include "platform/BlockDevices.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutexLocker>

#include <cerrno>
#include <cstring>

using platform::RawDevice;

namespace {

constexpr qint64 kChunkBytes = ThreadDriveClone::CloneChunkSectors * 512;
// The wiped head and tail of the destination: the MBR and primary GPT, the
// backup GPT, and the first blocks where old file systems keep their
// signatures.
constexpr qint64 kWipeBytes = 1024 * 1024;

QString Tr(const char *text)
{
    return QCoreApplication::translate("ThreadDriveClone", text);
}

QString NodeOf(quint8 drive)
{
    return drive >= 0x80 ? DriveNodePath(drive) : QString();
}

// The logical sector size in 512-byte units; the checks have made sure that
// both disks have the same.
quint32 UnitsOf(const RawDevice &device)
{
    const quint32 bytes = device.LogicalSectorSize();
    quint32 units = bytes >= 512 ? bytes / 512 : 1;
    if ((units & (units - 1)) != 0 || qint64(units) > ThreadDriveClone::CloneChunkSectors)
        units = 1;
    return units;
}

} // namespace

ThreadDriveClone::ThreadDriveClone(std::atomic<bool> &running, std::atomic<bool> &stopRequested, QObject *parent)
    : QThread(parent), m_running(running), m_stopRequested(stopRequested)
{
}

ThreadDriveClone::~ThreadDriveClone()
{
    if (isRunning())
        m_stopRequested = true;
    wait();
}

void ThreadDriveClone::SetCloneTarget(const Drive *destination, const CheckedCloneDisks &checked)
{
    QMutexLocker lock(&m_mutex);
    const DiskRecord *disk = destination ? destination->Disk() : nullptr;
    m_targetDrive = disk ? disk->DriveNumber : 0;
    m_checked = checked;
}

bool ThreadDriveClone::StartClone()
{
    if (m_cloning)
        return false;
    wait();
    QMutexLocker lock(&m_mutex);
    // The dispatcher refuses writes that reach the selected drive: the
    // source is taken from there and nowhere else.
    const DiskRecord *disk = gApp.SelectedDrive ? gApp.SelectedDrive->Disk() : nullptr;
    m_sourceDrive = disk ? disk->DriveNumber : 0;
    m_cloning = true;
    start();
    return true;
}

QString ThreadDriveClone::FailureReason() const
{
    QMutexLocker lock(&m_reasonMutex);
    return m_failureReason;
}

void ThreadDriveClone::Fail(const QString &reason)
{
    {
        QMutexLocker lock(&m_reasonMutex);
        m_failureReason = reason;
    }
    m_cloneFailed = true;
    m_running = false;
    emit CloningFailed();
}

void ThreadDriveClone::run()
{
    QMutexLocker lock(&m_mutex);
    m_cloneFailed = false;
    m_unreadable = 0;
    m_unwritable = 0;
    m_copiedSectors = 0;
    {
        QMutexLocker reason(&m_reasonMutex);
        m_failureReason.clear();
    }
    // A stop asked for before the start touches no disk.
    if (!m_stopRequested)
        CopyDisk();
    emit OnCloningFinish();
    m_running = false;
    m_cloning = false;
}

void ThreadDriveClone::CopyDisk()
{
    AlignedBuffer chunk = AllocateAligned(size_t(kChunkBytes));
    if (!chunk) {
        Fail(Tr("There is not enough memory for the copy."));
        return;
    }
    m_running = true;

    // The disks the page checked and no others, still the devices the
    // drive list was built with. Their numbers must still lead to them: the
    // dispatcher keeps writes away from the device the source's number
    // names.
    const QString sourceNode = m_checked.source.node;
    const QString targetNode = m_checked.destination.node;
    if (NodeOf(m_sourceDrive).isEmpty()) {
        Fail(DiskOpenFailureText(QString(), ENODEV));
        return;
    }
    if (NodeOf(m_targetDrive).isEmpty()) {
        Fail(DestinationOpenFailureText(QString(), ENODEV));
        return;
    }
    if (!NumberLeadsToCheckedDisk(m_sourceDrive, m_checked.source)) {
        Fail(MovedCloneDiskText(m_checked.source));
        return;
    }
    if (!NumberLeadsToCheckedDisk(m_targetDrive, m_checked.destination)) {
        Fail(MovedCloneDiskText(m_checked.destination));
        return;
    }
    const RawDevice source = RawDevice::Open(sourceNode, RawDevice::Access::ReadOnly, RawDevice::Caching::Direct);
    if (!source.IsOpen()) {
        Fail(DiskOpenFailureText(sourceNode, source.OpenError()));
        return;
    }
    if (!IsCheckedDisk(source, m_checked.source)) {
        Fail(CheckedDiskChangeText(source, m_checked.source));
        return;
    }
    if (!IsListedDevice(m_sourceDrive, source)) {
        Fail(ListedDeviceChangeText(m_sourceDrive, source) + QLatin1Char(' ') + Tr("Nothing was written."));
        return;
    }
    RawDevice target = RawDevice::Open(targetNode, RawDevice::Access::WriteOnly, RawDevice::Caching::Direct,
                                       RawDevice::Sharing::Exclusive);
    if (!target.IsOpen()) {
        Fail(DestinationOpenFailureText(targetNode, target.OpenError()));
        return;
    }
    // Nothing is written before the handle is known to reach the disk chosen.
    if (!IsCheckedDisk(target, m_checked.destination)) {
        Fail(CheckedDiskChangeText(target, m_checked.destination));
        return;
    }
    if (!IsListedDevice(m_targetDrive, target)) {
        Fail(ListedDeviceChangeText(m_targetDrive, target) + QLatin1Char(' ') + Tr("Nothing was written."));
        return;
    }
    // Asked again on the handles that will write: the disks may have
    // changed since the page asked.
    const QString refusal = CheckOpenCloneDisks(source, target, targetNode, CloneSystemFacts::Current());
    if (!refusal.isEmpty()) {
        Fail(refusal);
        return;
    }
    if (m_stopRequested) {
        m_running = false;
        emit CloningAbort();
        return;
    }

    const quint32 units = UnitsOf(source);
    const quint32 unitBytes = units * 512;
    const qint64 sectors = source.Size() / unitBytes * units;
    PrepareTargetDisk(target, units, target.Size() / 512);

    QElapsedTimer clock;
    clock.start();
    qint64 position = 0;
    int counter = 0;
    qint64 estimate = 0;
    bool firstChunkWhole = false;
    // One successful transfer: a whole chunk or one logical sector. The
    // first chunk's pace, when it read in one go, gives the estimate.
    const auto progressStep = [&]() {
        const qint64 elapsed = clock.elapsed();
        if (position == 0 && firstChunkWhole)
            estimate = elapsed * sectors / CloneChunkSectors;
        if (counter == 3) {
            const qint64 remaining = estimate > 0 ? estimate - elapsed : 0;
            emit SetProgressValue(position, remaining);
            counter = 0;
        }
        ++counter;
    };

    bool stopped = false;
    while (position < sectors) {
        if (m_stopRequested) {
            stopped = true;
            break;
        }
        const qint64 count = qMin(CloneChunkSectors, sectors - position);
        const quint32 bytes = quint32(count * 512);
        const qint64 firstUnit = position / units;
        char *buffer = chunk.get();
        // A failed read leaves the buffer zeroed: what stays unreadable is
        // written as zeros, never left as the destination's old data.
        const bool whole = ReadWriteSectors(units, m_sourceDrive, firstUnit, buffer, bytes, &source, 0) != 0;
        if (!whole) {
            for (qint64 u = 0; u * units < count; ++u) {
                if (m_stopRequested)
                    break;
                if (!ReadWriteSectors(units, m_sourceDrive, firstUnit + u, buffer + u * unitBytes, unitBytes,
                                      &source, 0))
                    m_unreadable += units;
            }
        }
        if (m_stopRequested) {
            stopped = true;
            break;
        }
        if (position == 0)
            firstChunkWhole = whole;
        if (ReadWriteSectors(units, m_targetDrive, firstUnit, buffer, bytes, &target, 1)) {
            progressStep();
        } else {
            for (qint64 u = 0; u * units < count; ++u) {
                if (m_stopRequested) {
                    stopped = true;
                    break;
                }
                if (ReadWriteSectors(units, m_targetDrive, firstUnit + u, buffer + u * unitBytes, unitBytes, &target,
                                     1))
                    progressStep();
                else
                    m_unwritable += units;
            }
            if (stopped)
                break;
        }
        position += count;
    }

    // Written data reaches the medium before anything is reported.
    const bool flushed = target.FlushToMedium();
    const int flushError = errno;
    // The table is on the destination once the first chunk is: it is told
    // of it after a stop too.
    RescanTargetDisk(target, source, flushed && (position > 0 || (!stopped && sectors > 0)));
    target.Close();

    if (stopped || m_stopRequested) {
        m_running = false;
        emit CloningAbort();
        return;
    }
    if (!flushed) {
        Fail(Tr("The destination disk did not confirm that the copy reached it: %1.")
                 .arg(QString::fromLocal8Bit(std::strerror(flushError))));
        return;
    }
    m_copiedSectors = sectors;
}

void ThreadDriveClone::PrepareTargetDisk(const RawDevice &destination, quint32 units, qint64 destinationSectors)
{
    const qint64 wipe = qMin(kWipeBytes, destinationSectors * 512) / (units * 512) * (units * 512);
    if (wipe <= 0)
        return;
    AlignedBuffer zeros = AllocateAligned(size_t(wipe));
    if (!zeros)
        return;
    std::memset(zeros.get(), 0, size_t(wipe));
    const qint64 wipeUnits = wipe / (units * 512);
    const qint64 lastUnits = destinationSectors / units;
    // A failed wipe stops nothing: the copy writes the head again, and a
    // tail that stays is reported by the tools that read it.
    ReadWriteSectors(units, m_targetDrive, 0, zeros.get(), quint32(wipe), &destination, 1);
    if (lastUnits > wipeUnits)
        ReadWriteSectors(units, m_targetDrive, lastUnits - wipeUnits, zeros.get(), quint32(wipe), &destination, 1);
}

void ThreadDriveClone::RescanTargetDisk(const RawDevice &destination, const RawDevice &source, bool tableWritten)
{
    platform::FlushBlockBuffers(destination);
    const platform::StorageIdentity id = destination.Identity();
    if (!id.blockDevice)
        return;
    // A disk whose kernel does not scan it (a loop device without partition
    // scanning) refuses the reread and keeps what it was told before: those
    // partitions describe the old table and go.
    if (!platform::RereadPartitionTable(destination)) {
        for (int number : platform::KernelPartitionNumbers(id.rdev))
            platform::DeleteKernelPartition(destination, number);
    }
    if (!tableWritten || !platform::KernelPartitionNumbers(id.rdev).isEmpty())
        return;
    // The kernel read no table (one built without MBR or GPT support, or a
    // disk it does not scan): the copied table, read from the source, which
    // holds the same bytes.
    const quint32 sectorBytes = UnitsOf(source) * 512;
    const TableReader read = [&](qint64 offset, char *buffer, qint64 bytes) {
        if (offset < 0 || bytes <= 0 || offset % sectorBytes != 0 || bytes > kChunkBytes)
            return false;
        const qint64 rounded = (bytes + sectorBytes - 1) / sectorBytes * sectorBytes;
        AlignedBuffer aligned = AllocateAligned(size_t(rounded));
        if (!aligned
            || !ReadWriteSectors(sectorBytes / 512, m_sourceDrive, offset / sectorBytes, aligned.get(),
                                 quint32(rounded), &source, 0))
            return false;
        std::memcpy(buffer, aligned.get(), size_t(bytes));
        return true;
    };
    for (const TablePartition &p : ReadPartitionTable(read, sectorBytes, destination.Size()))
        platform::AddKernelPartition(destination, p.number, p.start, p.length);
}
