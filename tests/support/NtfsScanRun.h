// Runs the NTFS reader's scan through its scan thread, in-process, over a
// volume image, and reads back what the result model holds.
#pragma once

#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "fs/ntfs/NTFileSys.h"
#include "fs/ntfs/QNTFSThread.h"
#include "model/FileTypeView.h"
#include "model/FoundModel.h"

#include "ListingOracle.h"
#include "NtfsImage.h"

#include <functional>

// One scan of `image` (a volume of `sectorSize`-byte sectors) as the result
// page runs it; the reader stays for a look.
inline NTFileSys *ScanNtfsThroughThread(const QString &image, bool deep, quint32 sectorSize = 512)
{
    FreeDrive(gApp.SelectedDrive);
    gApp.SelectedDrive = NtfsVolumeImageDrive(image, sectorSize);
    NTFileSys *reader = EnsureNtfsReader();
    QNTFSThread thread;
    thread.StartScan(deep);
    thread.wait();
    return reader;
}

// The program's NTFS reader on `image` as the scan thread prepares it (reset,
// its source the selected volume-image drive), before any scan step.
inline NTFileSys *PrepareNtfsReader(const QString &image, quint32 sectorSize = 512)
{
    FreeDrive(gApp.SelectedDrive);
    gApp.SelectedDrive = NtfsVolumeImageDrive(image, sectorSize);
    NTFileSys *reader = EnsureNtfsReader();
    reader->InitScanState();
    reader->ConnectRawFileSysSignals(true);
    return reader;
}

// The folder tree of the model from its root, as scan_image prints it (no
// times); `visit` sees every entry with its path.
inline Listing ModelListing(const std::function<void(FoundEntry *, const QString &)> &visit = {})
{
    Listing out;
    if (!gApp.FoundListHead)
        return out;
    std::function<void(quint32, const QString &, int)> walk = [&](quint32 parent, const QString &prefix, int depth) {
        if (depth > 64)
            return;
        for (FoundEntry *e : gApp.FoundChildrenIndex.values(parent)) {
            if (e->id == parent || e->typeState == kTypeLevelCategory || e->typeState == kTypeLevelExtension)
                continue;
            const QString path = prefix + QString::fromUtf16(e->name);
            const bool folder = IsFolderEntry(*e);
            out.insert(path, QStringLiteral("%1\t%2").arg(IsDeletedEntry(*e) ? 1 : 0).arg(folder ? QStringLiteral("-") : QString::number(e->size)));
            if (visit)
                visit(e, path);
            if (folder)
                walk(e->id, path + QLatin1Char('/'), depth + 1);
        }
    };
    walk(gApp.FoundListHead->id, QString(), 0);
    return out;
}
