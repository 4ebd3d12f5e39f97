// The disk clone: copies every sector of the source disk to the same place
// of the destination, in chunks of 16 MiB. A chunk that cannot be read is
// read again one logical sector at a time and what stays unreadable is
// written as zeros; a chunk that cannot be written is written again one
// logical sector at a time. Before the copy the destination's old
// partition tables are wiped; after it the kernel is told of the new ones.
//
// The source is the program's selected drive, so the sector dispatcher
// refuses any write that would reach it. Nothing is written before both
// disks are open (the destination exclusively) and checked again. A run
// counts as completed only once the destination has confirmed that every
// written byte reached the medium.
//
// One object serves every clone of its page. It reports only through its
// signals, queued, in the order they are emitted.
#pragma once

#include "drive_monitor/tasks/CloneDiskChecks.h"
#include "platform/RawDevice.h"

#include <QMutex>
#include <QString>
#include <QThread>
#include <QtGlobal>

#include <atomic>

struct Drive;

class ThreadDriveClone : public QThread
{
    Q_OBJECT

public:
    // Sectors copied at once (16 MiB).
    static constexpr qint64 CloneChunkSectors = 32768;

    // `running` and `stopRequested` are the program's disk-task flags (the
    // surface scan watches the same ones); they outlive the thread.
    ThreadDriveClone(std::atomic<bool> &running, std::atomic<bool> &stopRequested, QObject *parent = nullptr);
    // Asks a running copy to stop and waits for it.
    ~ThreadDriveClone() override;

    // The destination of the next clone and the two disks as the page's
    // check found them (CheckCloneDisks). The run opens exactly the checked
    // nodes and fails, writing nothing, when a disk is no longer the one
    // checked: a drive number that leads elsewhere (the disk list was
    // built again) or a node that now names another device or size.
    void SetCloneTarget(const Drive *destination, const CheckedCloneDisks &checked);
    // Starts a clone of the program's selected drive onto the destination.
    // Refused (false) while a clone runs.
    bool StartClone();

    // Set when the last run failed before it could copy: no buffer, a disk
    // that could not be opened, a refusal of the checks, or a destination
    // that did not confirm its writes. Read after the run's signals.
    bool CloneFailed() const { return m_cloneFailed; }
    // Why it failed, as a sentence (empty otherwise).
    QString FailureReason() const;
    // 512-byte sectors of the last run that could not be read from the
    // source (written as zeros) and that could not be written.
    qint64 UnreadableSectors() const { return m_unreadable; }
    qint64 UnwritableSectors() const { return m_unwritable; }
    // 512-byte sectors the last run copied to the end (0 after a stop or a
    // failure).
    qint64 CopiedSectors() const { return m_copiedSectors; }

signals:
    void OnCloningFinish();
    // The first sector of the chunk whose transfer has just completed and
    // the estimated remaining milliseconds: 0 without an estimate, negative
    // once the estimate is exceeded.
    void SetProgressValue(qint64 position, qint64 remainingMs);
    void CloningFailed();
    void CloningAbort();

protected:
    void run() override;

private:
    void CopyDisk();
    // Wipes the destination's first and last MiB: its old partition
    // tables, the backup GPT at the end included.
    void PrepareTargetDisk(const platform::RawDevice &destination, quint32 units, qint64 destinationSectors);
    // The kernel drops its cache of the destination and reads its table
    // again; when it shows no partitions for a table it cannot read, they
    // are added one by one from the copied table (`tableWritten`: the first
    // chunk reached the destination).
    void RescanTargetDisk(const platform::RawDevice &destination, const platform::RawDevice &source,
                          bool tableWritten);
    void Fail(const QString &reason);

    std::atomic<bool> &m_running;
    std::atomic<bool> &m_stopRequested;

    QMutex m_mutex; // held by run for the whole clone and by the setters
    quint8 m_sourceDrive = 0;
    quint8 m_targetDrive = 0;
    CheckedCloneDisks m_checked;

    std::atomic<bool> m_cloneFailed{false};
    std::atomic<qint64> m_unreadable{0};
    std::atomic<qint64> m_unwritable{0};
    std::atomic<qint64> m_copiedSectors{0};
    std::atomic<bool> m_cloning{false}; // from StartClone to the end of run
    mutable QMutex m_reasonMutex;
    QString m_failureReason;
};
