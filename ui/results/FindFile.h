// The find engine of the result views. A search runs over the found-entry
// index (parent id -> entry): FindFirst from its first node, FindNext after
// the last match. Every entry that the shown left list files is looked at
// once, under the key that is its folder in that list, and matches when its
// name contains the text (case ignored, taken literally). On a match the
// engine selects the entry's folder in the left list, fills the right pane
// with that folder (its own fills, FindFills.cpp), selects a file's row or
// item and sends ShowFindNext(); when nothing (more) matches it sends
// InfoSignal with the message for the user and then ClearSearchBox().
//
// The walk keeps its place between steps while the index is unchanged: it
// holds a shared copy of the index, and any write to the index detaches the
// program's copy from it, so an unchanged index is one still shared with the
// held copy. After a change (or the release of the result) the walk starts
// over from the counted position on the current index, and never touches
// the entries of the old one. A step walks in stretches of about 20 ms and
// lets the events run between them (the same holds then: the index may
// change meanwhile); a Find call while a step walks is not taken, and a
// step ends without an answer when the result begins to be freed.
#pragma once

#include "core/FoundIndex.h"

#include <QIcon>
#include <QMultiHash>
#include <QObject>
#include <QString>

struct FoundEntry;
class QTreeWidget;
class QTreeWidgetItem;
class ScanResultPageWdgt;

class FindFile : public QObject
{
    Q_OBJECT
public:
    FindFile();
    ~FindFile() override;

    virtual void FindFirst(const QString &text);
    virtual void FindNext(const QString &text);
    // One search step from the counted position.
    void SearchEntries(const QString &text);
    // Selects and lists a hit; a null hit does nothing.
    void ShowFoundEntry(FoundEntry *hit);
    bool Found() const { return m_bFound; }

    // The places (index nodes, then filed files) the searches since the
    // last FindFirst have passed (program-wide: it outlives the page).
    static qint32 VisitedCount;

    // The row picture of an entry: the page's rule and its shared cache.
    static QIcon GetItemIcon(const QString &name, quint8 flags, quint8 state);

    // --- The fills of a hit's folder (FindFills.cpp) ---------------------------
    // Details rows of a folder of the folder tree, of a type folder of the
    // File Type list, of a folder of the deleted and of the tag list.
    void FillDetailsForFolderTree(quint32 folderId, quint8 fsKind);
    void FillDetailsForFileTypeList(quint32 typeFolderId, quint8 fsKind);
    void FillDetailsForDeletedList(quint32 folderId, quint8 fsKind);
    void FillDetailsForTagList(quint32 folderId, quint8 fsKind);
    // The File Type list's top level (its group folders) and a group
    // folder (its type folders, written white).
    void FillDetailsForTypeRoot(quint32 id);
    void FillDetailsForTypeGroup(quint32 groupId, quint8 fsKind);
    // The thumbnail or column view with the folder's entries; `level` is
    // the File Type level of the folder's left item (0 top, 1 group, 2 type).
    void FillListViewForFolder(quint32 folderId, quint8 fsKind, int level);

signals:
    void InfoSignal(const QString &message);
    void ClearSearchBox();
    void ShowFindNext();

private:
    struct DetailsFill;
    void RunDetailsFill(const DetailsFill &fill);
    // The left list of the shown mode (null for any other mode).
    static QTreeWidget *ShownLeftTree(ScanResultPageWdgt &page);
    // Drops the held copy of the index (the walk starts over next time).
    void ReleaseWalk();

    // The longest stretch of a walk before the events run.
    static constexpr qint64 kWalkStretchMs = 20;

    bool m_bFound = false;
    bool m_bFirstSearch = false;
    bool m_bWalking = false;
    FoundIndex<quint32, FoundEntry *> m_Walk;
    FoundIndex<quint32, FoundEntry *>::const_iterator m_WalkNext;
    // Past the index's end, the walk goes on through the File Type view's
    // filed files: the list and the place in it.
    int m_nFiledList = 0;
    quint32 m_nFiledAt = 0;
    // The VisitedCount that m_WalkNext stands at; -1 when there is no walk.
    qint64 m_nWalkPosition = -1;
};

// The source kind the find's date columns read entries by: 5 for an optical
// disc, the volume's file system, FAT for whole disks and disk images in the
// photo product (none in the data product), 0 for none.
quint8 FindDateSourceKind();

// Columns 7, 8 (texts) and 12, 13 (date-time values) of a find row.
void FillEntryDateColumns(QTreeWidgetItem &row, const FoundEntry &entry, quint8 sourceKind, bool yearFirst);
