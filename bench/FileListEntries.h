// Found entries named as the files and folders of a real file list (`/usr`
// of the machine, say): the list read once, then repeated under top folders
// of their own below the root until the wanted number of entries stands in
// the result model, the files filed in the File Type view as a scan files
// them. result_page --entries and scaninfo_save --entries build their
// models this way.
#pragma once

#include "core/GlobalApp.h"
#include "model/ExtensionFolders.h"
#include "model/FileTypeView.h"
#include "model/FoundModel.h"
#include "model/FoundTreeFeed.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QString>

#include <chrono>
#include <string>
#include <vector>

namespace filelist {

constexpr char16_t kBigFolderLastName[] = u"big folder's last file";

struct TemplateEntry
{
    int parent = -1; // index of the parent folder in the template; -1 the copy's top folder
    bool folder = false;
    std::u16string name;
};

// The files and folders under `top` (symbolic links not followed), parents
// before their children, at most `limit`.
inline std::vector<TemplateEntry> ReadFileList(const QString &top, quint32 limit)
{
    std::vector<TemplateEntry> list;
    QHash<QString, int> folders;
    QDirIterator it(top, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext() && list.size() < limit) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        const QString parentPath = info.path();
        int parent = -1;
        if (parentPath != top) {
            const auto found = folders.constFind(parentPath);
            if (found == folders.cend())
                continue;
            parent = found.value();
        }
        TemplateEntry e;
        e.parent = parent;
        e.folder = info.isDir() && !info.isSymLink();
        const QString name = info.fileName().left(kMaxEntryNameUnits);
        e.name.assign(reinterpret_cast<const char16_t *>(name.utf16()), size_t(name.size()));
        if (e.folder)
            folders.insert(path, int(list.size()));
        list.push_back(std::move(e));
    }
    return list;
}

// Inserts `total` entries of the root kind `rootKind`: the root, then
// copies of the template, each under a top folder of its own below the
// root, the files filed in the File Type view (its time in
// `fileTypeSeconds`). `drain` drops the requests as a GUI thread would take
// them. With `bigFolderFiles`, the last of the `total` entries are that
// many files in one folder of their own below the root ("big", its id in
// `bigFolderId`), named as the template's files in turn but the last,
// named kBigFolderLastName (a name to find). Gives the entries added, the
// root included.
inline quint32 InsertCopies(FoundTreeFeed &feed, const std::vector<TemplateEntry> &list, quint32 total, bool drain,
                            ExtensionFolderList &typeFolders, double *fileTypeSeconds,
                            quint8 rootKind = RootKindNtfs, quint32 bigFolderFiles = 0,
                            quint32 *bigFolderId = nullptr)
{
    quint32 rootId = 5;
    quint8 fsKind = FsNtfs;
    RootIdAndFsKind(rootKind, rootId, fsKind);
    CreateRootEntryAndItem(feed, rootKind);
    quint32 count = 1;
    quint32 nextId = 16;
    std::vector<FoundEntry *> files;
    double typeSeconds = 0;
    const auto fileByType = [&] {
        const auto start = std::chrono::steady_clock::now();
        for (FoundEntry *e : files)
            FileEntryByType(feed, typeFolders, e, rootKind);
        files.clear();
        typeSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    const quint32 copiesEnd = bigFolderFiles && total > bigFolderFiles + 2 ? total - bigFolderFiles - 1 : total;
    for (quint32 copy = 0; count < copiesEnd; ++copy) {
        FoundEntry top = FolderRecord(nextId++, rootId, fsKind);
        top.location = top.id;
        const quint32 topId = top.id;
        AddFolderEntry(feed, top, copy == 0 ? QStringLiteral("usr") : QStringLiteral("usr %1").arg(copy));
        ++count;
        const quint32 base = nextId;
        nextId += quint32(list.size());
        for (size_t i = 0; i < list.size() && count < copiesEnd; ++i) {
            const TemplateEntry &t = list[i];
            FoundEntry r = t.folder ? FolderRecord(base + quint32(i), t.parent < 0 ? topId : base + quint32(t.parent),
                                                   fsKind)
                                    : FoundEntry{};
            if (!t.folder) {
                r.id = base + quint32(i);
                r.parentId = t.parent < 0 ? topId : base + quint32(t.parent);
                r.fsKind = fsKind;
                r.attributes = kAttrFile;
                r.size = 4096 + i % 100000;
            }
            r.location = r.id;
            if (t.folder) {
                AddFolderEntry(feed, r, QString(reinterpret_cast<const QChar *>(t.name.data()), int(t.name.size())));
            } else if (FoundEntry *e = InsertFoundEntry(feed, r, t.name, rootKind)) {
                files.push_back(e);
            }
            ++count;
            if ((count & 65535) == 0) {
                fileByType();
                if (drain)
                    feed.TakeAll();
            }
        }
    }
    if (count < total) {
        FoundEntry big = FolderRecord(nextId++, rootId, fsKind);
        big.location = big.id;
        const quint32 bigId = big.id;
        if (bigFolderId)
            *bigFolderId = bigId;
        AddFolderEntry(feed, big, QStringLiteral("big"));
        ++count;
        size_t t = 0;
        for (quint32 i = 0; count < total; ++i) {
            for (size_t tried = 0; tried < list.size() && list[t].folder; ++tried)
                t = (t + 1) % list.size();
            FoundEntry r{};
            r.id = nextId++;
            r.parentId = bigId;
            r.fsKind = fsKind;
            r.attributes = kAttrFile;
            r.size = 4096 + (quint64(i) * 7919u) % 1000003u;
            r.location = r.id;
            const std::u16string_view name = count + 1 == total ? std::u16string_view(kBigFolderLastName) : list[t].name;
            if (FoundEntry *e = InsertFoundEntry(feed, r, name, rootKind))
                files.push_back(e);
            t = (t + 1) % list.size();
            ++count;
            if ((count & 65535) == 0) {
                fileByType();
                if (drain)
                    feed.TakeAll();
            }
        }
    }
    fileByType();
    if (drain)
        feed.TakeAll();
    if (fileTypeSeconds)
        *fileTypeSeconds = typeSeconds;
    return count;
}

} // namespace filelist
