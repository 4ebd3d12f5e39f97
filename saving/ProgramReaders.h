// The program's file-system readers, one of each kind in GlobalApp (made by
// EnsureReader, deleted by DeleteReader): for the page and the scan
// information's load, which hand them what all of them take alike.
#pragma once

#include "core/GlobalApp.h"
#include "fs/ext_btrfs/BTRFS.h"
#include "fs/ext_btrfs/LinuxFileSys.h"
#include "fs/fat/CexFAT.h"
#include "fs/fat/DosPartition.h"
#include "fs/hfs_apfs/MacFileSys.h"
#include "fs/hfs_apfs/QAPFS.h"
#include "fs/logical_image/CloudFileSys.h"
#include "fs/ntfs/NTFileSys.h"

// `apply` called with every reader that is made.
template <typename Apply>
void ForEachProgramReader(Apply apply)
{
    if (gApp.FatReader)
        apply(*gApp.FatReader);
    if (gApp.NtfsReader)
        apply(*gApp.NtfsReader);
    if (gApp.ExFatReader)
        apply(*gApp.ExFatReader);
    if (gApp.HfsReader)
        apply(*gApp.HfsReader);
    if (gApp.ApfsReader)
        apply(*gApp.ApfsReader);
    if (gApp.BtrfsReader)
        apply(*gApp.BtrfsReader);
    if (gApp.ExtReader)
        apply(*gApp.ExtReader);
    if (gApp.CloudReader)
        apply(*gApp.CloudReader);
}
