#include "fs/ntfs/QNTFSThread.h"

#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "fs/ntfs/NTFileSys.h"

QNTFSThread::QNTFSThread(QObject *parent) : QThread(parent)
{
    gApp.ScanStopRequested = 0;
}

QNTFSThread::~QNTFSThread()
{
    // A paused scan would wait again after a single wake: ask it to stop.
    if (isRunning())
        gApp.ScanStopRequested = 1;
    WaitCondition.wakeAll();
    wait();
}

void QNTFSThread::StartScan(bool deep)
{
    DeepScan = deep ? 1 : 0;
    if (isRunning()) {
        gApp.ScanStopRequested = 1;
        WaitCondition.wakeAll();
        return;
    }
    start(QThread::LowPriority);
}

void QNTFSThread::run()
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

void QNTFSThread::ConnectReader(NTFileSys *reader)
{
    // Once per thread object and reader: a later scan adds nothing.
    if (reader == m_connectedReader)
        return;
    if (m_connectedReader)
        disconnect(m_connectedReader, nullptr, this, nullptr);
    m_connectedReader = reader;
    connect(reader, &NTFileSys::SetMaxProgressValue, this, &QNTFSThread::SetProgressMaxValueForFile);
    connect(reader, &NTFileSys::SetProgressValue, this, &QNTFSThread::SetProgressValueForSearching);
    connect(reader, &NTFileSys::ProcessInfo, this, &QNTFSThread::ShowProcessInfo);
    connect(reader, &NTFileSys::StopProcess, this, &QNTFSThread::OnStopProcess);
    connect(reader, &NTFileSys::SetStatusMsg, this, &QNTFSThread::OnSetStatusMsg);
    connect(reader, &NTFileSys::ResetProgress, this, &QNTFSThread::OnResetProgress);
    connect(reader, &NTFileSys::NTFS_RunningPreview, this, &QNTFSThread::OnNTFSRunningPreview);
    connect(reader, &NTFileSys::PhaseMsgEnd, this, &QNTFSThread::PhaseMsgEnd);
    connect(reader, &NTFileSys::PhaseMsgStart, this, &QNTFSThread::PhaseMsgStart);
    connect(reader, &NTFileSys::BadSectorAlert, this, &QNTFSThread::OnBadSectorAlert, Qt::DirectConnection);
    connect(reader, &NTFileSys::LowMemoryWarningAlert, this, &QNTFSThread::OnLowMemoryWarningAlert,
            Qt::DirectConnection);
    connect(reader, &NTFileSys::ContinueWithLowMemory, this, &QNTFSThread::OnContinueWithLowMemory,
            Qt::DirectConnection);
}

void QNTFSThread::RunScan()
{
    emit initialToolBarSettingsForFatFileSys();
    emit SetInitialText();

    NTFileSys *reader = gApp.NtfsReader;
    if (!reader)
        return;
    ConnectReader(reader);
    reader->SetPauseWait(&Mutex, &WaitCondition);

    // Image sources: the image path comes from the drive's name.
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
        reader->DeepScan();
    } else {
        reader->InitScanState();
        reader->ConnectRawFileSysSignals(imageRead);
        emit OnStopProcess(1);
        reader->QuickScan();
    }
    reader->SetPauseWait(nullptr, nullptr);
}
