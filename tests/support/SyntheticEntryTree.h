// A large synthetic result tree for the memory tests: folders under the
// root and under earlier folders (a tree of some depth), each with a fixed
// number of files, NTFS kind, the folders added as a quick scan adds them
// and the files inserted (as a signature scan or a load does) or filed as a
// reader files its own.
#pragma once

#include "model/FoundModel.h"

#include <QString>
#include <QtGlobal>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

// A name of 4 to 40 units, about 17 on average (as the names of a system's
// program and library files), with one of a few extensions or none.
inline std::u16string SyntheticEntryName(quint32 i)
{
    static const char16_t *const kExtensions[] = {u".so", u".h", u".py", u".gz", u".png", u"", u".txt", u".conf"};
    std::u16string name = u"f";
    const quint32 length = 3 + (i * 2654435761u >> 16) % 26;
    for (quint32 k = 0; k < length; ++k)
        name += char16_t(u'a' + (i + k * 7) % 26);
    name += kExtensions[i % 8];
    return name;
}

// How AddSyntheticEntryTree adds the files; FiledWithForks files them as
// the HFS+ reader does, each with the forks block of one data extent.
enum class SyntheticFiling { Inserted, FiledByReader, FiledWithForks };

// Adds the root and `entries` entries in all. `onFile` sees each file as it
// is added (false stops with failure); `drain` takes the feed's pending
// requests every 65,536 entries or so, and once at the end. False when an
// entry could not be added.
inline bool AddSyntheticEntryTree(FoundTreeFeed &feed, quint32 entries, quint32 filesPerFolder,
                                  const std::function<bool(FoundEntry *)> &onFile,
                                  const std::function<void()> &drain,
                                  SyntheticFiling filing = SyntheticFiling::Inserted)
{
    if (!CreateRootEntryAndItem(feed, RootKindNtfs))
        return false;
    quint32 count = 1;
    quint32 nextId = 16;
    std::vector<quint32> folders;
    while (count < entries) {
        const quint32 folderId = nextId++;
        FoundEntry folder = FolderRecord(folderId, folders.size() < 16 ? 5 : folders[folders.size() / 2], FsNtfs);
        folder.location = folder.id;
        if (!AddFolderEntry(feed, folder, QString::fromStdU16String(SyntheticEntryName(folder.id))))
            return false;
        folders.push_back(folderId);
        ++count;
        for (quint32 k = 0; k < filesPerFolder && count < entries; ++k, ++count) {
            FoundEntry file{};
            file.id = nextId++;
            file.parentId = folderId;
            file.fsKind = FsNtfs;
            file.attributes = kAttrFile;
            file.size = 1000 + k;
            file.location = file.id;
            FoundEntry *e = nullptr;
            if (filing == SyntheticFiling::Inserted) {
                e = InsertFoundEntry(feed, file, SyntheticEntryName(file.id), RootKindNtfs);
            } else {
                FoundFileDraft draft(file);
                if (filing == SyntheticFiling::FiledWithForks) {
                    // The first data extent's start block and block count.
                    quint8 forks[FoundEntryForks::kBytes] = {};
                    const quint32 run[2] = {file.id * 4, 1 + k % 3};
                    std::memcpy(forks + 40, run, sizeof run);
                    draft.record.forks = FoundEntryForks::Pack(forks);
                    if (!draft.record.forks)
                        return false;
                }
                e = FileFoundRecord(draft, SyntheticEntryName(file.id), [](FoundEntry &f) { f.parentAttached = 1; });
            }
            if (!e || (onFile && !onFile(e)))
                return false;
        }
        if ((count & 0xFFFF) < filesPerFolder + 1)
            drain();
    }
    drain();
    return true;
}
