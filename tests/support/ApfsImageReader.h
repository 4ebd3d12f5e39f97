// Shared by the APFS reader tests: the reader prepared for the first volume
// that the drive list offers of a container image, as the scan thread
// prepares it.
#pragma once

#include "disk/DriveRecords.h"
#include "disk/MacVolumes.h"
#include "fs/hfs_apfs/APFSVol.h"
#include "fs/hfs_apfs/QAPFS.h"
#include "model/FoundModel.h"

#include <QFileInfo>

#include <memory>

struct ApfsDriveDeleter
{
    void operator()(Drive *d) const { FreeDrive(d); }
};
using ApfsDrivePtr = std::unique_ptr<Drive, ApfsDriveDeleter>;

// The found model cleared, `drive` the image's first listed volume and the
// selected drive, the reader's scan state fresh and its source connected
// (an encrypted volume unlocked with `password`).
inline QAPFS &PrepareApfsImageReader(const QString &path, ApfsDrivePtr &drive, const QString &password = QString())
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
    if (!password.isEmpty()) {
        r.SetVolumePassword(password);
        r.PasswordGiven = true;
    }
    if (!r.ConnectRawFileSysSignals(true))
        qFatal("the volume of %s did not open", qPrintable(path));
    return r;
}
