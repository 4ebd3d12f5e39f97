#include "fs/fat/QExFatThread.h"

#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "fs/fat/CexFAT.h"

QExFatThread::QExFatThread(QObject *parent) : QThread(parent)
{
    gApp.ScanStopRequested = 0;
}

QExFatThread::~QExFatThread()
{
    if (isRunning())
        gApp.ScanStopRequested = 1;
    WaitCondition.wakeAll();
    wait();
}

void QExFatThread::StartScan(bool deep)
{
    DeepScan = deep ? 1 : 0;
    if (isRunning()) {
        gApp.ScanStopRequested = 1;
        WaitCondition.wakeAll();
        return;
    }
    start(QThread::LowPriority);
}

void QExFatThread::run()
{
    QMutexLocker lock(&Mutex);
    gApp.ScanRunning = 1;
    if (!gApp.ScanStopRequested)
        RunScan();

    const QString summary
        = GlobalApp::FormatTotalFoundText(gApp.FoundTotalBytes, gApp.FoundFileCount, gApp.FoundFolderCount);
    emit HideMacFileSysWidget(summary);
    emit SetExpandedTree();
    const bool completed = !gApp.ScanInterrupted && !gApp.ScanStopRequested && !gApp.LowMemoryStop;
    emit ShowRootChildItems(completed);

    gApp.ScanRunning = 0;
    gApp.ScanStopRequested = 0;
    gApp.ScanInterrupted = 0;
    gApp.LowMemoryStop = 0;
}

void QExFatThread::ConnectReader(CexFAT *reader)
{
    if (reader == m_connectedReader)
        return;
    if (m_connectedReader)
        disconnect(m_connectedReader, nullptr, this, nullptr);
    m_connectedReader = reader;
    connect(reader, &CexFAT::SetMaxProgressValue, this, &QExFatThread::SetProgressMaxValueForFile);
    connect(reader, &CexFAT::SetProgressValue, this, &QExFatThread::SetProgressValueForSearching);
    connect(reader, &CexFAT::ProcessInfo, this, &QExFatThread::ShowProcessInfo);
    connect(reader, &CexFAT::StopProcess, this, &QExFatThread::OnStopProcess);
    connect(reader, &CexFAT::SetStatusMsg, this, &QExFatThread::OnSetStatusMsg);
    connect(reader, &CexFAT::ResetProgress, this, &QExFatThread::OnResetProgress);
    connect(reader, &CexFAT::ExFAT_RunningPreview, this, &QExFatThread::OnExFATRunningPreview);
    connect(reader, &CexFAT::PhaseMsgEnd, this, &QExFatThread::PhaseMsgEnd);
    connect(reader, &CexFAT::PhaseMsgStart, this, &QExFatThread::PhaseMsgStart);
    connect(reader, &CexFAT::ShowSwitchToDeepScanMode, this, &QExFatThread::ShowSwitchToDeepScanMode);
    connect(reader, &CexFAT::ShowSwitchToDeepScanModeClose, this, &QExFatThread::ShowSwitchToDeepScanModeClose);
    connect(reader, &CexFAT::BadSectorAlert, this, &QExFatThread::OnBadSectorAlert, Qt::DirectConnection);
    connect(reader, &CexFAT::LowMemoryWarningAlert, this, &QExFatThread::OnLowMemoryWarningAlert,
            Qt::DirectConnection);
    connect(reader, &CexFAT::ContinueWithLowMemory, this, &QExFatThread::OnContinueWithLowMemory,
            Qt::DirectConnection);
}

void QExFatThread::RunScan()
{
    emit initialToolBarSettingsForFatFileSys();
    emit SetInitialText();

    CexFAT *reader = gApp.ExFatReader;
    if (!reader)
        return;
    ConnectReader(reader);
    reader->SetPauseWait(&Mutex, &WaitCondition);

    bool imageRead = gApp.ImageFileMode != 0;
    if (const Drive *drive = gApp.SelectedDrive) {
        if (drive->Kind == DriveKindImageFoundPartition || drive->Kind == DriveKindImageRebuiltPartition) {
            gApp.ImageFilePath = Utf16FieldText(drive->ImagePath, 255);
            gApp.ImageFileMode = 1;
            imageRead = true;
        } else if (drive->Kind >= DriveKindDiskImage && drive->Kind <= DriveKindImageVolume) {
            gApp.ImageFilePath = drive->GetImagePath();
            gApp.ImageFileMode = 1;
            imageRead = true;
        }
    }

    if (DeepScan) {
        reader->ResetScanData();
        reader->InitScanState();
        reader->ConnectRawFileSysSignals(imageRead);
        gApp.SignatureSearchOn = 1;
        emit OnStopProcess(1);
        reader->RunDeepScan();
    } else {
        reader->InitScanState();
        reader->ConnectRawFileSysSignals(imageRead);
        emit OnStopProcess(1);
        reader->RunQuickScan();
    }
    reader->SetPauseWait(nullptr, nullptr);
}
