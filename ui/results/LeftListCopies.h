// What the deleted and the tag list share: the bytes of a found entry each
// one marks, the check that a shown list holds its own items before it is
// kept (the user's check marks survive leaving the list), and the list
// made again from what it kept.
#pragma once

#include "model/FoundEntry.h"
#include "ui/results/KeptMemberList.h"
#include "ui/results/LeftTreeItem.h"

#include <QSize>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <vector>

// The bytes of a member list (a list of the files that qualify and the
// folders leading to them): its list code (ResultViewMode and column 6
// of its items), the in-list flag, the check code in the list, and whether
// the members take the tag of the record that qualified.
struct MemberListBytes
{
    quint32 listCode;
    quint8 FoundEntry::*inList;
    quint8 FoundEntry::*mark;
    bool carriesTag;
};

constexpr MemberListBytes kDeletedListBytes{3, &FoundEntry::inDeletedList, &FoundEntry::deletedMark, false};
constexpr MemberListBytes kTagListBytes{4, &FoundEntry::tagged, &FoundEntry::tagMark, true};

// Whether the first item of `tree` (tree order) that carries a list code in
// column 6 (1 to 4) carries `listCode`.
inline bool FirstListCodeIs(QTreeWidget *tree, int listCode)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        const int code = (*it)->text(6).toInt();
        if (code >= 1 && code <= 4)
            return code == listCode;
    }
    return false;
}

// The shown list made anew from what `kept` holds of it and the folder
// tree's items, every item carrying `listCode` in column 6; its passes cut
// in steps with `turns`. Returns the items made.
inline int RestoreMemberList(const KeptMemberList &kept, const QTreeWidget *folderTree, QTreeWidget *shown,
                             quint32 listCode, qreal uiScale, const KeptMemberList::Turns *turns = nullptr)
{
    shown->setIconSize(QSize(int(16 * uiScale), int(16 * uiScale)));
    return kept.RestoreInto(shown, folderTree, listCode, turns);
}

class QWidget;

// A listing, a preview extract or a check change is under way: a list
// button press only puts the current list's button back.
bool LeftListsBusy();
// Centres `widget` on the main window (its own window without one).
void CentreOnMainWindow(QWidget *widget);
// Every item of `tree`, all levels.
int CountItems(QTreeWidget *tree);
// The top-level items of `tree`, in order.
std::vector<QTreeWidgetItem *> TopLevelItemsOf(QTreeWidget *tree);
