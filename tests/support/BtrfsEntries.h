// The BTRFS reader's result entries as the tests name them.
#pragma once

#include "core/GlobalApp.h"
#include "fs/ext_btrfs/BTRFS.h"
#include "model/FileTypeView.h"
#include "model/FoundModel.h"

#include <QString>

// The entry's path from the root (5) through the reader's folders. A parent
// that is no folder of the tree shows as "<id>/", or, with `strict`, makes
// the path empty.
inline QString BtrfsEntryPath(const FoundEntry *e, bool strict = false)
{
    QString path = QString::fromUtf16(e->name);
    quint32 parent = e->parentId;
    for (int guard = 0; parent != BTRFS::kRootId && guard < 64; ++guard) {
        const FoundEntry *p = nullptr;
        for (const FoundEntry *c : gApp.FoundIdIndex.values(parent))
            if (IsFolderEntry(*c) && c->typeState == 0 && c->fsKind == FsBtrfs)
                p = c;
        if (!p)
            return strict ? QString() : QStringLiteral("<%1>/").arg(parent) + path;
        path = QString::fromUtf16(p->name) + QLatin1Char('/') + path;
        parent = p->parentId;
    }
    return path;
}

// A file entry of the tree, not a level of the File Type view.
inline bool IsBtrfsTreeFile(const FoundEntry &e)
{
    return !IsFolderEntry(e) && e.parentAttached && e.name && e.typeState != kTypeLevelCategory
        && e.typeState != kTypeLevelExtension;
}
