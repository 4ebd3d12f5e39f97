// The scan threads of the nine readers, which the result page owns: their
// wiring to the page, the start of the one a scan asks for, and the stop
// requests the page's end repeats until every one of them has ended. The
// page decides which road a scan takes and what the user reads when none
// is there.
#pragma once

#include "fs/ext_btrfs/BTRFSThread.h"
#include "fs/ext_btrfs/QLinuxFileSysThread.h"
#include "fs/fat/QExFatThread.h"
#include "fs/fat/QFileSysThread.h"
#include "fs/hfs_apfs/APFSThread.h"
#include "fs/hfs_apfs/ThreadMacFileSys.h"
#include "fs/logical_image/QCloudThread.h"
#include "fs/ntfs/QNTFSThread.h"
#include "fs/optical/QCDDVDScanThread.h"

#include <QString>

#include <array>

class FolderTreeItems;
class FoundTreeFeed;
class QTimer;
class ScanResultPageWdgt;

class ResultPageReaders
{
public:
    ResultPageReaders() = default;
    ResultPageReaders(const ResultPageReaders &) = delete;
    ResultPageReaders &operator=(const ResultPageReaders &) = delete;

    // Every reader's progress, texts, phases, questions (blocking-queued)
    // and end to `page`, its tree requests to `items`; `foundCount` runs
    // while a reader runs. The readers' switches from a quick to a deep
    // scan reach the page under each reader's own kind.
    void Wire(ScanResultPageWdgt &page, FolderTreeItems &items, QTimer &foundCount);

    // Starts the reader of `fileSysKind` in `mode` (0 quick, 1 deep); a
    // reader whose scan still runs is asked to stop instead. An encrypted
    // APFS volume takes `apfsPassword` when one is given. False for a kind
    // without a reader: nothing was started.
    bool Start(quint8 fileSysKind, quint8 mode, const QString &apfsPassword);
    // The disc scan, with a fresh disc engine feeding `feed` unless a scan
    // still runs (that one is asked to stop and keeps its engine).
    void StartOptical(FoundTreeFeed &feed);

    bool AnyRunning() const;
    // The reader that Pause, Resume and Stop act on: the first running.
    ReaderThread *FirstRunning();
    // Every running reader asked to stop and woken at its pause.
    void RequestStop();
    // Waits up to `ms` for each reader in turn.
    void Wait(unsigned long ms);
    std::array<ReaderThread *, 9> All();

    QNTFSThread m_NtfsThread;
    QFileSysThread m_FatThread;
    QExFatThread m_ExFatThread;
    ThreadMacFileSys m_MacFileSysThread;
    BTRFSThread m_BtrfsThread;
    QLinuxFileSysThread m_LinuxFileSysThread;
    APFSThread m_ApfsThread;
    QCloudThread m_CloudThread;
    QCDDVDScanThread m_CdDvdScanThread;
};
