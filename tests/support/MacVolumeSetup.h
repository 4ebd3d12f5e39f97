// HFS+ and APFS readers prepared over an image file as the scan threads
// prepare them: the drive the image stands for becomes the selected drive
// (kept in `drive`), the reader's scan state is reset and its volume opened.
#pragma once

#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "disk/MacVolumes.h"
#include "fs/hfs_apfs/APFSVol.h"
#include "fs/hfs_apfs/MacFileSys.h"
#include "fs/hfs_apfs/QAPFS.h"
#include "model/FoundModel.h"
#include "ImageVolumeScan.h"

#include <QFileInfo>
#include <QString>

#include <memory>

// The whole image as an HFS+ (or classic HFS, `fileSys`) volume.
template <typename DrivePtr>
MacFileSys &PrepareHfsVolume(const QString &path, quint8 fileSys, DrivePtr &drive)
{
    ClearFoundModel();
    drive.reset(NewWholeImageVolume(path, fileSys, 0));
    gApp.SelectedDrive = drive.get();
    MacFileSys &r = *EnsureHfsReader();
    r.SwitchNoticeMs = 0;
    r.InitScanState();
    r.ConnectRawFileSysSignals(true);
    return r;
}

// The first volume the drive list offers of the APFS container image,
// selected, its reader ready but the source not yet opened (an encrypted
// volume's password is given first).
template <typename DrivePtr>
QAPFS &SelectApfsVolume(const QString &path, DrivePtr &drive)
{
    ClearFoundModel();
    APFSVol &probe = *InstallApfsVolumeProber();
    probe.Reset(1, 0);
    drive.reset();
    if (probe.ProbeContainer(0, 0, path, 1)) {
        for (const ApfsVolumeRecord *r = probe.VolumeList; r && !drive; r = r->next)
            if (ApfsImageVolumeListed(r->role))
                drive.reset(NewApfsImageVolume(path, *r, probe, 0, QFileInfo(path).size() / 512 - 1, 1));
        probe.FreeVolumeList();
    }
    if (!drive)
        qFatal("no APFS volume in %s", qPrintable(path));
    gApp.SelectedDrive = drive.get();
    QAPFS &r = *EnsureApfsReader();
    r.SwitchNoticeMs = 0;
    r.InitScanState();
    return r;
}

// The same, the source opened.
template <typename DrivePtr>
QAPFS &PrepareApfsVolume(const QString &path, DrivePtr &drive)
{
    QAPFS &r = SelectApfsVolume(path, drive);
    if (!r.ConnectRawFileSysSignals(true))
        qFatal("the volume of %s did not open", qPrintable(path));
    return r;
}
