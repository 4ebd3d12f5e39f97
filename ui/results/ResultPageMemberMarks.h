// The marks the deleted-files list and the tag list leave in the result
// model, which the result page owns: the walks that mark a list's members
// (the qualifying files, their folders and the folder tree's path to them)
// and clear them again, with the ids the last build marked. Which list a
// walk serves is told by its MemberListBytes. The page builds and shows the
// lists; the folder tree, the progress bar and the totals are its own.
// GUI thread only.
#pragma once

#include <QMultiHash>
#include <QtGlobal>

#include <vector>

class QTreeWidgetItem;
class ScanResultPageWdgt;
struct FoundEntry;
struct MemberListBytes;

class ResultPageMemberMarks
{
public:
    explicit ResultPageMemberMarks(ScanResultPageWdgt &page)
        : m_page(page)
    {
    }
    ResultPageMemberMarks(const ResultPageMemberMarks &) = delete;
    ResultPageMemberMarks &operator=(const ResultPageMemberMarks &) = delete;

    // A deleted file (or one the model counts like it) for the deleted
    // list; a file of one of the chosen tags for the tag list.
    bool Qualifies(const MemberListBytes &list, const FoundEntry *entry) const;
    // Every qualifying file and its folder marked checked and in the list
    // (the marks of the last build cleared first, even when nothing
    // qualifies now), the list's files and bytes counted into the page's
    // totals, and the folder tree's path to them marked.
    void MarkEntries(const MemberListBytes &list);
    // Column 7 of the folder tree: off the path, or on it for the listed
    // folders and every ancestor of one.
    void MarkFolderTreePaths();
    // The folders of the items under `tops` marked in the list, each as
    // its item's check state says.
    void MarkFolders(const MemberListBytes &list, const std::vector<QTreeWidgetItem *> &tops);
    // Every id the last build marked taken out of the list again.
    void ClearMarks(const MemberListBytes &list);
    // Byte 96 (or 100) of the record (id, kind) under its linked parent.
    void SetLinkedFlag(const MemberListBytes &list, quint32 id, quint8 value, quint8 mask, quint8 fsKind);
    // Whether the last walk found folders to list.
    bool HasListedFolders() const { return !ListedFolderKinds.isEmpty(); }
    // What the marks derived from a result that is freed.
    void Release();

    // What the last build marked: every file and folder id (an id may come
    // twice), and the folders of the list; in vectors of four bytes an id,
    // as they are kept until the next build. The folders with their kind
    // (one node per folder and kind) while a build walks the model; emptied
    // when it ends.
    std::vector<quint32> ListedEntryIds;
    QMultiHash<quint32, quint8> ListedFolderKinds;
    std::vector<quint32> ListedFolderIds;

private:
    ScanResultPageWdgt &m_page;
};
