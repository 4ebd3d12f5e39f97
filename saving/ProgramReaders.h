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
    const auto each = [&apply](auto *reader) {
        if (reader)
            apply(*reader);
    };
    each(gApp.FatReader);
    each(gApp.NtfsReader);
    each(gApp.ExFatReader);
    each(gApp.HfsReader);
    each(gApp.ApfsReader);
    each(gApp.BtrfsReader);
    each(gApp.ExtReader);
    each(gApp.CloudReader);
}
