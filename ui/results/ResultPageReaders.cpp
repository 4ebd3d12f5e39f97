/*
 * Connects the scan threads to the result page, then starts, stops and waits for them. Wire comes
 * first: it makes the links all threads share, then those peculiar to some. The NTFS, FAT and HFS
 * engines in gApp must exist by then, as a missing one is passed over. Start picks a thread by
 * file system kind and StartOptical serves discs; both become a stop request when that thread is
 * still busy. To end, RequestStop sets the shared stop flag and wakes pausing threads, Wait gives
 * them time, and AnyRunning tells whether to repeat.
 */
#include "ui/results/ResultPageReaders.h"

#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "fs/fat/DosPartition.h"
#include "fs/hfs_apfs/MacFileSys.h"
#include "fs/ntfs/NTFileSys.h"
#include "fs/optical/CDFilesys.h"
#include "ui/results/FolderTreeItems.h"
#include "ui/results/ScanResultPageWdgt.h"

#include <QTimer>

#include <initializer_list>

namespace {

// Apart from the questions, these connections are left to Qt's automatic choice: a signal emitted
// in the worker is queued to the receiver's thread, and the reader goes on without waiting.
void WireReader(ReaderThread &thread, ScanResultPageWdgt &page, FolderTreeItems &items, QTimer &foundCount)
{
    using Page = ScanResultPageWdgt;
    QObject::connect(&thread, &ReaderThread::SetProgressMaxValueForFile, &page, &Page::SetMaxProgress_NTFS);
    QObject::connect(&thread, &ReaderThread::SetProgressValueForSearching, &page,
                     &Page::SetSearchFoldersProgress_NTFS);
    // ShowProcessInfo is overloaded, so its plain address would be ambiguous; qOverload picks the
    // one with a text.
    QObject::connect(&thread, qOverload<const QString &>(&ReaderThread::ShowProcessInfo), &page,
                     &Page::ProcessInfo);
    QObject::connect(&thread, &ReaderThread::OnSetStatusMsg, &page, &Page::SetStatusMsg_NTFS);
    QObject::connect(&thread, &ReaderThread::OnResetProgress, &page, &Page::ResetProgress);
    QObject::connect(&thread, &ReaderThread::PhaseMsgStart, &page, &Page::OnPhaseMsgStart);
    QObject::connect(&thread, &ReaderThread::PhaseMsgEnd, &page, &Page::OnPhaseMsgEnd);
    QObject::connect(&thread, &ReaderThread::OnStopProcess, &page, &Page::StopProcessNTFS);
    QObject::connect(&thread, &ReaderThread::HideMacFileSysWidget, &page, &Page::OnHideMacFileSysWidget);
    QObject::connect(&thread, &ReaderThread::SetExpandedTree, &items, &FolderTreeItems::OnExpandedTree);
    QObject::connect(&thread, &ReaderThread::ShowRootChildItems, &page, &Page::ShowRootChild);
    // Blocking, because the reader uses the answer right after the emit and it must be filled by
    // then. Such a signal must come from the worker: emitted in the page's own thread it would
    // deadlock.
    QObject::connect(&thread, &ReaderThread::OnBadSectorAlert, &page, &Page::BadSectorAlert,
                     Qt::BlockingQueuedConnection);
    QObject::connect(&thread, &ReaderThread::OnLowMemoryWarningAlert, &page, &Page::LowMemoryWarningAlert,
                     Qt::BlockingQueuedConnection);
    QObject::connect(&thread, &ReaderThread::OnContinueWithLowMemory, &page, &Page::ContinueWithLowMemory,
                     Qt::BlockingQueuedConnection);
    // The start() without an argument keeps the interval already set on the timer.
    QObject::connect(&thread, &QThread::started, &foundCount, qOverload<>(&QTimer::start));
    // With the page as context the lambda runs in the page's thread and not in the ending one, and
    // is dropped if the page goes first. The last status call shows what was found after the
    // timer's final tick.
    QObject::connect(&thread, &QThread::finished, &page, [&page, timer = &foundCount] {
        timer->stop();
        page.SetStatusMsg_NTFS(false);
    });
}

// A start while the reader's scan still runs asks that scan to stop and
// starts nothing; the next start, once it has ended, scans.
void StartOrStop(ReaderThread &thread, quint8 mode)
{
    if (!thread.StartScan(mode))
        thread.StopScan();
}

} // namespace

// The number in the return type must match the list: an entry short would leave a null pointer,
// which the loops over All() would follow.
std::array<ReaderThread *, 9> ResultPageReaders::All()
{
    return {&m_NtfsThread, &m_FatThread,  &m_ExFatThread, &m_MacFileSysThread, &m_BtrfsThread,
            &m_LinuxFileSysThread,  &m_ApfsThread, &m_CloudThread, &m_CdDvdScanThread};
}

// To be called once: Qt adds a further connection for a repeated connect, and each slot would then
// run twice per signal.
void ResultPageReaders::Wire(ScanResultPageWdgt &page, FolderTreeItems &items, QTimer &foundCount)
{
    using Page = ScanResultPageWdgt;
    for (ReaderThread *reader : All())
        WireReader(*reader, page, items, foundCount);
    // The FAT thread has a second status signal of its own; it ends in the same slot, which reads
    // the totals afresh.
    QObject::connect(&m_FatThread, &QFileSysThread::OnSetStatusMsg_Raw, &page, &Page::SetStatusMsg_NTFS);
    QObject::connect(&m_FatThread, &QFileSysThread::OnFileFoundForPID, &items, &FolderTreeItems::SetFileFoundForPID);
    // NTFS, FAT and HFS announce the switch from the engine in gApp and not from the thread. The
    // NTFS signal brings no flag, and false chooses the text saying that the quick scan found
    // nothing.
    if (NTFileSys *ntfs = gApp.NtfsReader)
        QObject::connect(ntfs, &NTFileSys::SwitchingToDeepScan, &page,
                         [&page] { page.OnReaderSwitchesToDeepScan(FileSysNtfs, false); });
    if (CDosPartition *fat = gApp.FatReader) {
        // FAT alone passes on whether the volume looks formatted; the other readers leave that
        // argument at its default.
        QObject::connect(fat, &CDosPartition::ShowSwitchToDeepScanMode, &page, [&page](bool flag, bool formatted) {
            page.OnReaderSwitchesToDeepScan(FileSysFat, flag, formatted);
        });
        QObject::connect(fat, &CDosPartition::ShowSwitchToDeepScanModeClose, &page, &Page::OnSwitchToDeepScanModeClose);
    }
    if (MacFileSys *hfs = gApp.HfsReader) {
        // Classic HFS has the same deep scan as HFS+.
        QObject::connect(hfs, &MacFileSys::ShowSwitchToDeepScanMode, &page,
                         [&page](bool flag) { page.OnReaderSwitchesToDeepScan(FileSysHfsPlus, flag); });
        QObject::connect(hfs, &MacFileSys::ShowSwitchToDeepScanModeClose, &page, &Page::OnSwitchToDeepScanModeClose);
    }
    // This signal carries an int, so it is compared with 0 to get the flag.
    QObject::connect(&m_ExFatThread, &QExFatThread::ShowSwitchToDeepScanMode, &page,
                     [&page](int flag) { page.OnReaderSwitchesToDeepScan(FileSysExFat, flag != 0); });
    QObject::connect(&m_ExFatThread, &QExFatThread::ShowSwitchToDeepScanModeClose, &page,
                     &Page::OnSwitchToDeepScanModeClose);
    QObject::connect(&m_BtrfsThread, &BTRFSThread::ShowSwitchToDeepScanMode, &page,
                     [&page](bool flag) { page.OnReaderSwitchesToDeepScan(FileSysBtrfs, flag); });
    QObject::connect(&m_BtrfsThread, &BTRFSThread::ShowSwitchToDeepScanModeClose, &page,
                     &Page::OnSwitchToDeepScanModeClose);
    // No close signal is connected here, nor for NTFS: their notice goes when SetMaxProgress_NTFS
    // runs with the deep scan flag set.
    QObject::connect(&m_LinuxFileSysThread, &QLinuxFileSysThread::ShowSwitchToDeepScanMode, &page,
                     [&page](bool flag) { page.OnReaderSwitchesToDeepScan(FileSysExt, flag); });
    QObject::connect(&m_ApfsThread, &APFSThread::ShowSwitchToDeepScanMode, &page,
                     [&page](bool flag) { page.OnReaderSwitchesToDeepScan(FileSysApfs, flag); });
    QObject::connect(&m_ApfsThread, &APFSThread::ShowSwitchToDeepScanModeClose, &page,
                     &Page::OnSwitchToDeepScanModeClose);
    // Comes on top of the SetExpandedTree link from WireReader and leads to the same slot.
    QObject::connect(&m_ApfsThread, &APFSThread::APFSExpandedTree, &items, &FolderTreeItems::OnExpandedTree);
    QObject::connect(&m_ApfsThread, &APFSThread::OnFailedToScan, &page, &Page::FailedToScan);
}

// True says that the kind has a reader, not that a scan began: a call that turned into a stop
// request gives true as well.
bool ResultPageReaders::Start(quint8 fileSysKind, quint8 mode, const QString &apfsPassword)
{
    switch (fileSysKind) {
    case FileSysFat:
        StartOrStop(m_FatThread, mode);
        return true;
    case FileSysExFat:
        StartOrStop(m_ExFatThread, mode);
        return true;
    case FileSysNtfs:
        StartOrStop(m_NtfsThread, mode);
        return true;
    // Both HFS kinds share one thread.
    case FileSysHfsPlus:
    case FileSysHfs:
        StartOrStop(m_MacFileSysThread, mode);
        return true;
    case FileSysBtrfs:
        StartOrStop(m_BtrfsThread, mode);
        return true;
    case FileSysExt:
        StartOrStop(m_LinuxFileSysThread, mode);
        return true;
    case FileSysApfs:
        // An encrypted volume is unlocked with the password asked for before
        // the scan. Without a new one (the deep scan after the quick scan of
        // the same volume) the reader keeps the unlock it holds, or the
        // scan fails.
        if (gApp.SelectedDrive && gApp.SelectedDrive->Volume() && gApp.SelectedDrive->Volume()->EncryptedApfs
            && !apfsPassword.isEmpty()) {
            // This call takes the mode as a bool, so StartOrStop does not fit; a refusal is
            // treated the same way, as a request to stop.
            if (!m_ApfsThread.StartEncryptedScan(apfsPassword, mode != 0))
                m_ApfsThread.StopScan();
            return true;
        }
        // Reached for a volume that is not encrypted, when no volume is selected, and for an
        // encrypted one without a new password.
        StartOrStop(m_ApfsThread, mode);
        return true;
    case FileSysLogicalImage:
        // The mode plays no part for this thread.
        if (!m_CloudThread.StartOrResume())
            m_CloudThread.StopScan();
        return true;
    default:
        return false;
    }
}

void ResultPageReaders::StartOptical(FoundTreeFeed &feed)
{
    // A running scan is asked to stop; its engine stays until it has ended.
    if (!m_CdDvdScanThread.isRunning()) {
        // Every optical scan gets an engine of its own; the old one (and
        // the lists it built) goes.
        delete gApp.CdReader;
        // Deleting a null pointer does nothing, so the first disc scan takes the same path as
        // later ones. Engine and feed must be in place before the thread starts below.
        gApp.CdReader = new CDFilesys(gApp.OpticalDriveInfo);
        gApp.CdReader->Feed = &feed;
    }
    // The mode is fixed at 1. If the thread was still running, StartScan refuses and this becomes
    // the stop request.
    StartOrStop(m_CdDvdScanThread, 1);
}

// Lists the members by name, since All() is not const. A new thread has to be added here, in All()
// and in FirstRunning.
bool ResultPageReaders::AnyRunning() const
{
    return m_NtfsThread.isRunning() || m_FatThread.isRunning() || m_ExFatThread.isRunning()
           || m_MacFileSysThread.isRunning() || m_BtrfsThread.isRunning() || m_LinuxFileSysThread.isRunning()
           || m_ApfsThread.isRunning() || m_CloudThread.isRunning() || m_CdDvdScanThread.isRunning();
}

// The order matters if several run: exFAT is asked before FAT here, the other way round from
// All(). Null when none runs, so callers must test.
ReaderThread *ResultPageReaders::FirstRunning()
{
    for (ReaderThread *reader : std::initializer_list<ReaderThread *>{&m_NtfsThread, &m_ExFatThread, &m_FatThread,
                                                                      &m_MacFileSysThread, &m_BtrfsThread, &m_LinuxFileSysThread,
                                                                      &m_ApfsThread, &m_CloudThread, &m_CdDvdScanThread}) {
        if (reader->isRunning())
            return reader;
    }
    return nullptr;
}

// With no reader running the stop flag is left as it is.
void ResultPageReaders::RequestStop()
{
    for (ReaderThread *reader : All()) {
        if (reader->isRunning()) {
            gApp.ScanStopRequested = 1;
            // The flag is set before the wake: a reader woken earlier would find no stop request
            // and could go back to waiting.
            reader->WaitCondition.wakeAll();
        }
    }
}

// The limit counts per reader, so 100 ms can add up to 900 ms with all nine running. A thread that
// is not running is passed at once. Whether any is left has to be asked of AnyRunning.
void ResultPageReaders::Wait(unsigned long ms)
{
    for (ReaderThread *reader : All())
        reader->wait(ms);
}
