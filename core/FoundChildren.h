// The entries under a folder id: its children in the children index, then
// the files the File Type view filed under it when it is one of the view's
// folders (GlobalApp::TypeFiledFiles), each part newest first. Every read
// of "what lies under this id" goes through here, so that a File Type
// folder's files are met wherever a folder's children are. The caller
// holds the model mutex where a scan may be writing.
#pragma once

#include "core/GlobalApp.h"

#include <QList>

#include <type_traits>

// Calls visit(entry) for each entry under `parentId` until it returns false
// (a visit returning nothing walks them all).
template <typename Fn>
void ForEachFoundChild(quint32 parentId, Fn visit)
{
    const auto go = [&visit](FoundEntry *entry) {
        if constexpr (std::is_same_v<decltype(visit(entry)), void>) {
            visit(entry);
            return true;
        } else {
            return bool(visit(entry));
        }
    };
    for (auto it = gApp.FoundChildrenIndex.constFind(parentId);
         it != gApp.FoundChildrenIndex.cend() && it.key() == parentId; ++it)
        if (!go(it.value()))
            return;
    gApp.TypeFiledFiles.forEachNewestFirst(parentId, go);
}

inline QList<FoundEntry *> FoundChildren(quint32 parentId)
{
    QList<FoundEntry *> children;
    ForEachFoundChild(parentId, [&children](FoundEntry *entry) { children.append(entry); });
    return children;
}
