#include "app/TearDown.h"

#include "core/GlobalApp.h"
#include "disk/DriveList.h"
#include "disk/OpticalDriveInfo.h"
#include "forensic/engine/ForensicCreateCase.h"
#include "fs/fat/CexFAT.h"
#include "fs/fat/DosPartition.h"
#include "fs/ext_btrfs/LinuxFileSys.h"
#include "fs/ext_btrfs/BTRFS.h"
#include "fs/ext_btrfs/BTRFSVol.h"
#include "fs/logical_image/CloudFileSys.h"
#include "fs/hfs_apfs/MacFileSys.h"
#include "fs/hfs_apfs/QAPFS.h"
#include "fs/ntfs/NTFileSys.h"
#include "model/FoundModel.h"

#include <cstdlib>

void TearDownGlobalApp()
{
    std::free(gApp.ScanWorkBlock);
    gApp.ScanWorkBlock = nullptr;
    gApp.ForensicToolList.clear();

    // The drive list with what its records own (BitLocker contexts and
    // buffers too), the partition, SMART and NAS lists; then the optical
    // drive list of the last load.
    FreeDriveListState();
    if (gApp.OpticalDriveInfo) {
        gApp.OpticalDriveInfo->FreeDriveList();
        delete gApp.OpticalDriveInfo;
        gApp.OpticalDriveInfo = nullptr;
    }

    // The signature records active for the product and their tables.
    gApp.FreeActiveSignatureLists();

    // The engines, FAT first; the ext, APFS, HFS+, BTRFS and cloud engines
    // follow in that order (ext, APFS, BTRFS and cloud when their readers
    // are part of the program).
    DeleteFatReader();
    DeleteExFatReader();
    DeleteNtfsReader();
    DeleteApfsReader();
    DeleteReader(gApp.ExtReader);
    DeleteHfsReader();
    RemoveApfsVolumeProber();
    RemoveNasVolumeFinder();
    DeleteBtrfsReader();
    DeleteCloudReader();
    // The optical-disc readers (CD, UDF, HFS) reset and go here, then the
    // forensic case writer's lists.
    ClearCaseCreator();

    gApp.SelectedExtList.clear();

    // The found records with the File Type view's and the tree's indexes.
    ClearFoundModel();
}
