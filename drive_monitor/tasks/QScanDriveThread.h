// The surface scan: reads every sector of one disk in 8 MiB chunks and, when
// a chunk cannot be read, reads it again one logical sector at a time to
// find the sectors that fail. Those go into the bad-sector list that the
// block map paints. The thread never looks at the data and never writes.
//
// One object serves every scan of its page. Progress reaches the page only
// through the signals below, queued, in the order they are emitted.
#pragma once

#include "platform/DeviceIdentity.h"
#include "platform/RawDevice.h"

#include <QMutex>
#include <QString>
#include <QThread>
#include <QtGlobal>

#include <atomic>

class BadSectorList;
struct Drive;

// The sentence a disk task gives when it cannot open the disk's node (`error`
// is errno; an empty node is a disk that went away).
QString DiskOpenFailureText(const QString &node, int error);

class QScanDriveThread : public QThread
{
    Q_OBJECT

public:
    // Sectors read at once (8 MiB).
    static constexpr qint64 ChunkSectors = 16384;
    // The map shows the range in this many blocks.
    static constexpr qint64 MapBlocks = 400;

    // `running` and `stopRequested` are the program's disk-task flags (the
    // clone watches the same ones); `badSectors` and `scanBlockSize` are
    // what the block map reads. All of them outlive the thread.
    QScanDriveThread(std::atomic<bool> &running, std::atomic<bool> &stopRequested,
                     BadSectorList &badSectors, std::atomic<qint64> &scanBlockSize,
                     QObject *parent = nullptr);
    // Asks a running scan to stop and waits for it.
    ~QScanDriveThread() override;

    // The disk of the next scan: its drive number, its size and the device
    // the list found it on (DeviceOfDrive), copied now, so that a drive list
    // rebuilt during the scan does not reach the thread. The scan reads that
    // device or nothing: a disk that is no longer there ends it, named.
    void SetScanDrive(const Drive *drive);
    // The scan range in 512-byte sectors, first and end (exclusive).
    void SetScanRange(qint64 start, qint64 end);
    // Starts a scan at low priority; while one runs it asks that one to stop.
    void StartScan();

    // Why the last scan could not read the disk (empty when it could).
    QString FailureReason() const;
    // Read calls of the last scan that failed, chunks and re-reads together.
    qint64 FailedReadCalls() const { return m_failedReads.load(); }

    // The verdicts OnFinish carries.
    static QString PassText() { return QStringLiteral("Pass"); }
    static QString FailedText() { return QStringLiteral("Failed"); }

signals:
    void MaximumBadBlockScanProgress();
    // Before each chunk: its first sector, the range's size, sectors per block.
    void TotalBlockCount(qint64 current, qint64 total, qint64 blockSize);
    void ScanProgressValue(qint64 block);
    void ExactBadSectorCount(qint64 count);
    // Once, after the first chunk: its sectors and the range end.
    void setRemainingTime(qint64 sectors, qint64 end);
    void AllBlockProcessed(qint64 i64ProcessedBlocks);
    // "Pass" only when the whole range was read and every sector read well.
    void OnFinish(const QString &verdict);

protected:
    void run() override;

private:
    void RunScan();
    // Re-reads the units of a failed chunk; stops early on a stop request.
    void ReReadChunk(const platform::RawDevice &device, qint64 first, qint64 count,
                     quint32 units, char *unitBuffer);

    std::atomic<bool> &m_running;
    std::atomic<bool> &m_stopRequested;
    BadSectorList &m_badSectors;
    std::atomic<qint64> &m_scanBlockSize;

    QMutex m_mutex; // held by run for the whole scan and by the setters
    quint8 m_driveNumber = 0;
    platform::DeviceIdentity m_device; // not known: the number's node is read
    qint64 m_diskSectors = 0; // 512-byte sectors of the disk's record
    quint32 m_diskUnits = 1;  // the record's sector size in 512-byte units
    qint64 m_startSector = 0;
    qint64 m_endSector = 0;

    // Set while the scan runs; read by the GUI thread once it has ended.
    bool m_readFailed = false;   // the disk could not be opened or no buffer
    bool m_completed = false;    // every chunk of the range was handled
    qint64 m_exactBadSectors = 0;
    std::atomic<qint64> m_failedReads{0};
    std::atomic<bool> m_scanning{false}; // from StartScan to the end of run
    mutable QMutex m_reasonMutex;
    QString m_failureReason;
};
