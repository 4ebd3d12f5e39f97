// The FAT reader's scan thread: runs GlobalApp::FatReader's quick scan,
// deep scan or signature scan (see ReaderThread for the shared start, pause,
// stop and completion behaviour).
#pragma once

#include "fs/common/ReaderThread.h"

#include <functional>

class CDosPartition;
struct Drive;

// The reader operation a FAT scan runs.
enum FatScanRoad : quint8 {
    FatRoadQuick = 0, // CDosPartition::QuickScan (falls back to the deep scan itself)
    FatRoadDeep = 1,  // CDosPartition::DeepScan
    FatRoadRaw = 2,   // CDosPartition::RawScan: signatures only
};

// The sources whose deep scan is the signature scan: a whole disk or disk
// image (kinds 0, 4, 6, 9), or a lost drive (a volume-like kind whose record
// carries the lost-drive marker 16 and FileSysKind FAT). Files found there
// keep their absolute start sector as their location.
bool IsRawScanSource(const Drive *drive);

class QFileSysThread : public ReaderThread
{
    Q_OBJECT
public:
    explicit QFileSysThread(QObject *parent = nullptr);
    // Stops a running scan (a paused one included) and waits for it.
    ~QFileSysThread() override;

    // Quick scans take the quick road. Deep scans of a whole disk or disk
    // image (kinds 0, 4, 6, 9) and of a lost drive (a volume-like kind whose
    // record carries the lost-drive marker 16 and FileSysKind FAT) take the
    // signature road in the data and photo products; every other deep scan
    // takes the FAT deep scan.
    static FatScanRoad ChooseScanRoad(const Drive *drive, quint8 scanMode, quint8 product);

    // Test seam: when set, runs on the scan thread with the chosen road in
    // place of the reader's own road (the reader is prepared and the run's
    // mutex held), so that the thread's part can be watched alone. Unset in
    // the program.
    std::function<void(FatScanRoad)> RoadStandIn;

    // The three-text overload below would hide the base's one-text signal.
    using ReaderThread::ShowProcessInfo;

signals:
    // Declared for the result page's wiring; this thread never sends them.
    void ReplaceName();
    void ShowRootDirChild();
    void AddRootInTree();
    void CheckAbortBeforeDataFound();
    void CheckIfNoDataFound();
    void ShowProcessInfo(const QString &, const QString &, const QString &);
    void CreateFatZozozudiLog(const QString &, const QString &, const QString &);
    void OnStepProgressBar();
    void AbortProcess();
    void HideRawFilesWidget();
    void CompleteProcess();
    void OnSwitchingToDeepScan();

    // Forwarded from the FAT reader (the rest are the base's).
    void OnSetStatusMsg_Raw(bool);
    void OnFileFoundForPID();
    void OnFATRunningPreview(void *, QString);

protected:
    void RunScan() override;
    void EmitRunEndSignals() override;
};
