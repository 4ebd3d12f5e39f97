#include "fs/fat/QExFatThread.h"

#include "fs/fat/CexFAT.h"

QExFatThread::QExFatThread(QObject *parent) : ReaderThread(parent) {}

QExFatThread::~QExFatThread()
{
    StopAndWait();
}

void QExFatThread::RunScan()
{
    CexFAT *reader = gApp.ExFatReader;
    if (!reader)
        return;
    if (ConnectCommonSignals(reader)) {
        connect(reader, &CexFAT::ExFAT_RunningPreview, this, &QExFatThread::OnExFATRunningPreview);
        connect(reader, &CexFAT::ShowSwitchToDeepScanMode, this, &QExFatThread::ShowSwitchToDeepScanMode);
        connect(reader, &CexFAT::ShowSwitchToDeepScanModeClose, this,
                &QExFatThread::ShowSwitchToDeepScanModeClose);
    }
    RunReaderScan(reader, &CexFAT::RunQuickScan, &CexFAT::RunDeepScan);
}
