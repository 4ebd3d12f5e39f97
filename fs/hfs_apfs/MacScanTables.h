// Tables of the HFS+ listing that outlive one call: links, listed ids,
// folders by parent, the sizes and dates of files met, and the collection
// of extents searches. Only the HFS+ reader uses them; there is one set for
// the program, created empty with the first use.
#pragma once

#include "fs/hfs_apfs/HfsFileStamps.h"
#include "fs/hfs_apfs/HfsRecords.h"

#include <QHash>
#include <QMultiHash>

struct MacScanTables
{
    QHash<quint32, quint32> FileLinks; // hard-link file id -> inode number
    QHash<quint32, quint32> DirLinks;  // directory-link file id -> link reference
    QMultiHash<quint32, HfsFolderRecord *> FoldersByParent; // parent id -> folder records (not owned)
    QMultiHash<quint32, HfsFolderRecord *> PendingFolders;  // id -> folders waiting to be added (not owned)
    // The size and modification date of each file record met, by file id.
    HfsFileStamps FileStamps;
    // Replacement ids of repeated file ids: decreased before each use,
    // 0 when the program starts and never reset, so a run hands out
    // 0xFFFFFFFF, 0xFFFFFFFE, ...
    quint32 NextDuplicateId = 0;
    // Where the extents searches append; a caller clears both, searches,
    // takes the head and clears both again.
    HfsExtent *ExtentSearchHead = nullptr;
    HfsExtent *ExtentSearchTail = nullptr;
};

// The program's tables.
MacScanTables &HfsTables();
