#include "fs/fat/QFileSysThread.h"

#include "disk/DriveRecords.h"
#include "disk/ScanSourceKind.h"
#include "fs/fat/DosPartition.h"

namespace {

// VolumeRecord::RawRegion of an unallocated area offered as a lost drive.
constexpr quint8 kLostDriveMarker = 16;

bool IsWholeDiskKind(quint8 kind)
{
    return kind == DriveKindFixedDisk || kind == DriveKindRemovableDisk || kind == DriveKindDiskImage
           || kind == DriveKindRemovableDiskImage;
}

} // namespace

bool IsRawScanSource(const Drive *drive)
{
    if (!drive)
        return false;
    if (IsWholeDiskKind(drive->Kind))
        return true;
    const VolumeRecord *volume = IsVolumeSetKind(drive->Kind) && drive->Record ? drive->Volume() : nullptr;
    return volume && volume->RawRegion == kLostDriveMarker && volume->FileSysKind == FileSysFat;
}

QFileSysThread::QFileSysThread(QObject *parent) : ReaderThread(parent) {}

QFileSysThread::~QFileSysThread()
{
    StopAndWait();
}

FatScanRoad QFileSysThread::ChooseScanRoad(const Drive *drive, quint8 scanMode, quint8 product)
{
    if (!scanMode)
        return FatRoadQuick;
    if (!drive || (product != ProductDataRecovery && product != ProductPhotoRecovery))
        return FatRoadDeep;
    return IsRawScanSource(drive) ? FatRoadRaw : FatRoadDeep;
}

void QFileSysThread::RunScan()
{
    CDosPartition *reader = gApp.FatReader;
    if (!reader)
        return;
    if (ConnectCommonSignals(reader)) {
        connect(reader, &CDosPartition::SetStatusMsg_Raw, this, &QFileSysThread::OnSetStatusMsg_Raw);
        connect(reader, &CDosPartition::FileFoundForPID, this, &QFileSysThread::OnFileFoundForPID);
        connect(reader, &CDosPartition::FAT_RunningPreview, this, &QFileSysThread::OnFATRunningPreview);
    }

    const bool alternateRead = PrepareImageSource();
    const FatScanRoad road = ChooseScanRoad(gApp.SelectedDrive, ScanMode.load(), gApp.Product);
    reader->SetPauseWait(&Mutex, &WaitCondition);
    bool ready = false;
    if (road == FatRoadQuick) {
        // The reader is not reset here: the result page resets it when it
        // closes a scan and before it switches to a deep scan.
        emit OnStopProcess(1);
        reader->InitScanState();
        ready = reader->ConnectRawFileSysSignals(alternateRead);
    } else {
        reader->ResetScanData();
        reader->InitScanState();
        ready = reader->ConnectRawFileSysSignals(alternateRead);
        gApp.SignatureSearchOn = 1;
        emit OnStopProcess(1);
    }

    if (ready) {
        if (RoadStandIn)
            RoadStandIn(road);
        else switch (road) {
        case FatRoadQuick:
            reader->QuickScan();
            break;
        case FatRoadDeep:
            reader->DeepScan();
            break;
        case FatRoadRaw:
            reader->RawScan();
            break;
        }
    } else {
        // The source cannot be read at all (the reader said why through
        // ProcessInfo): the empty result is not a completed scan.
        gApp.ScanInterrupted = 1;
    }
    reader->SetPauseWait(nullptr, nullptr);
}

void QFileSysThread::EmitRunEndSignals()
{
    const Drive *drive = gApp.SelectedDrive;
    if (drive && IsWholeDiskKind(drive->Kind))
        emit OnFileFoundForPID();
}
