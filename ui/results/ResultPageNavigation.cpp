// Moving around the result page: the Classic and File List switches, the
// details view switch, a click or Space on a left folder, a double click on
// a right row, revealing a folder in the left tree, the hidden copies of the
// deleted and tag trees, and the left trees' column width. Nothing here
// starts a second listing or undoes a check change while the page is busy.
#include "ui/results/ScanResultPageWdgt.h"

#include "core/GlobalApp.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/ResultItems.h"
#include "ui/kit/ResultViews.h"
#include "ui/results/CustomSearchWidget.h"
#include "ui/results/FolderTreeItems.h"

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QTreeWidgetItemIterator>

namespace {

bool PaneBusy()
{
    return gApp.RightPaneFillBusy.load() || gApp.PreviewExtractBusy.load() || gApp.CheckPropagationBusy.load();
}

// The first item (tree order) whose column 1 holds `id` and, when `fsKind`
// is not negative, whose column 8 holds `fsKind`.
QTreeWidgetItem *FindItem(QTreeWidget *tree, quint64 id, int fsKind = -1)
{
    if (!tree)
        return nullptr;
    const QString idText = QString::number(id);
    const QString kindText = QString::number(fsKind);
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if ((*it)->text(1) == idText && (fsKind < 0 || (*it)->text(8) == kindText))
            return *it;
    }
    return nullptr;
}

void MakeSelection(QTreeWidget *tree, QTreeWidgetItem *item)
{
    tree->clearSelection();
    item->setSelected(true);
    tree->setCurrentItem(item);
}

// A left item's check box back from its recorded text.
void PutCheckBack(QTreeWidgetItem *item)
{
    const QString recorded = item->text(5);
    if (recorded == QLatin1String("0"))
        item->setCheckState(0, Qt::Unchecked);
    else if (recorded == QLatin1String("1"))
        item->setCheckState(0, Qt::Checked);
    else if (recorded == QLatin1String("2"))
        item->setCheckState(0, Qt::PartiallyChecked);
}

void CloneTopLevelItems(QTreeWidget *from, QTreeWidget *to)
{
    to->clear();
    for (int i = 0; i < from->topLevelItemCount(); ++i)
        to->addTopLevelItem(from->topLevelItem(i)->clone());
}

} // namespace

QTreeWidget *ScanResultPageWdgt::CurrentLeftTree() const
{
    switch (gApp.ResultViewMode) {
    case 1: return m_pNormalListTree;
    case 2: return m_pFileListTree;
    case 3: return m_pDeletedListTree;
    case 4: return m_pTagListTree;
    default: return nullptr;
    }
}

void ScanResultPageWdgt::CheckListButtonOf(quint32 mode)
{
    m_pClassicListButton->setChecked(mode == 1);
    m_pFileListButton->setChecked(mode == 2);
    m_pDeletedListButton->setChecked(mode == 3);
    m_pTagListButton->setChecked(mode == 4);
}

void ScanResultPageWdgt::WireNavigation()
{
    connect(m_pClassicListButton, &QAbstractButton::clicked, this, &ScanResultPageWdgt::OnNormalList);
    connect(m_pFileListButton, &QAbstractButton::clicked, this, &ScanResultPageWdgt::OnFileList);
    for (QTreeWidget *tree : {static_cast<QTreeWidget *>(m_pNormalListTree), static_cast<QTreeWidget *>(m_pFileListTree),
                              static_cast<QTreeWidget *>(m_pDeletedListTree), static_cast<QTreeWidget *>(m_pTagListTree)})
        connect(tree, &QTreeWidget::itemClicked, this, &ScanResultPageWdgt::OnRightTreeWidgetItemShow);
    connect(m_pRightTree, &QTreeWidget::itemDoubleClicked, this, &ScanResultPageWdgt::OpenFolderContents);
    for (QTreeWidget *tree : {static_cast<QTreeWidget *>(m_pNormalListTree), static_cast<QTreeWidget *>(m_pFileListTree),
                              static_cast<QTreeWidget *>(m_pDeletedListTree)}) {
        const auto widen = [tree](const QModelIndex &index) { tree->resizeColumnToContents(index.column()); };
        connect(tree, &QTreeView::expanded, this, widen);
        connect(tree, &QTreeView::collapsed, this, widen);
    }
}

// --- The Classic and File List switches ----------------------------------------------------------

void ScanResultPageWdgt::OnNormalList()
{
    SwitchLeftList(1);
}

void ScanResultPageWdgt::OnFileList()
{
    SwitchLeftList(2);
}

void ScanResultPageWdgt::SwitchLeftList(quint32 target)
{
    const quint32 current = gApp.ResultViewMode;
    if (PaneBusy() || current == target) {
        CheckListButtonOf(current);
        return;
    }
    m_pDeletedEmptyPanel->hide();
    m_pTagEmptyPanel->hide();
    // The copy of the list left is refreshed while no job writes to it.
    if (!gApp.ScanRunning.load() && (current == 3 || current == 4)) {
        QTreeWidget *tree = current == 3 ? m_pDeletedListTree : m_pTagListTree;
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            const int kind = (*it)->text(6).toInt();
            if (kind < 1 || kind > 4)
                continue;
            if (current == 3 && kind == 3)
                BackupDeletedListTree();
            else if (current == 4 && kind == 4)
                BackupTagListTree();
            break;
        }
    }
    CheckListButtonOf(target);
    gApp.ResultViewMode = target;
    m_pNormalListTree->setVisible(target == 1);
    m_pFileListTree->setVisible(target == 2);
    m_pDeletedListTree->setVisible(false);
    m_pTagListTree->setVisible(false);

    m_pThumbList->clear();
    m_pThumbList->hide();
    m_pThumbHeaderFrame->hide();
    m_pRightTree->clear();
    m_pRightTree->show();
    QTreeWidget *tree = CurrentLeftTree();
    if (QTreeWidgetItem *first = tree->topLevelItem(0)) {
        if (target == 1) {
            FillDetailsForFolderTree(first);
            UpdateHeaderCheckState();
            first->setExpanded(true);
        } else {
            FillTypeLevel(first);
            UpdateHeaderCheckState();
        }
    }
    UpdateStatusLine();
    m_pSearchWidget->OnClearSearchBox();
    m_pSearchWidget->ApplyDefaultBoxStyle();
}

void ScanResultPageWdgt::FillTypeLevel(QTreeWidgetItem *item)
{
    const quint32 id = item->text(1).toUInt();
    const quint32 kind = item->text(8).toUInt();
    switch (item->text(7).toInt()) {
    case 0: FillDetailsForTypeCategories(id, kind); break;
    case 1: FillDetailsForTypeExtensions(id, kind); break;
    case 2: FillDetailsForTypeFiles(id, kind); break;
    default: break;
    }
}

// --- The details view switch ---------------------------------------------------------------------

void ScanResultPageWdgt::OnDetailsViewClicked()
{
    const bool shown = gApp.DetailsViewActive;
    if (gPageState.SaveAbortAnswered.load() || PaneBusy()) {
        m_pDetailsViewAction->setChecked(shown);
        return;
    }
    QTreeWidget *tree = CurrentLeftTree();
    if (!tree)
        return;
    // The same view again keeps the pane while it shows a folder of this list.
    if (shown && FindItem(tree, gPageState.RightPaneFolderId)) {
        m_pDetailsViewAction->setChecked(true);
        return;
    }
    gApp.DetailsViewActive = 1;
    gPageState.ThumbViewShown = 0;
    gPageState.ColumnViewShown = 0;
    m_pDetailsViewAction->setChecked(true);
    m_pIconsViewAction->setChecked(false);
    m_pListViewAction->setChecked(false);
    m_pRightTree->show();
    m_pThumbList->clear();
    m_pThumbList->hide();
    m_pThumbHeaderFrame->hide();

    QTreeWidgetItem *item = nullptr;
    for (QTreeWidgetItemIterator it(tree); *it && !item; ++it) {
        if ((*it)->isSelected())
            item = *it;
    }
    if (!item)
        item = tree->topLevelItem(0);
    if (!item)
        return;
    ListLeftItem(item);
}

void ScanResultPageWdgt::ListLeftItem(QTreeWidgetItem *item)
{
    const quint32 id = item->text(1).toUInt();
    const quint32 kind = item->text(8).toUInt();
    switch (gApp.ResultViewMode) {
    case 1: FillDetailsForFolderTree(item); break;
    case 2: FillTypeLevel(item); break;
    case 3: FillDetailsForDeletedList(id, kind); break;
    case 4: FillDetailsForTagList(id, kind); break;
    default: break;
    }
}

// --- Clicks, Space and double clicks -----------------------------------------------------------

void ScanResultPageWdgt::OnRightTreeWidgetItemShow(QTreeWidgetItem *item, int)
{
    if (!item)
        return;
    QTreeWidget *tree = item->treeWidget();
    if (gApp.RightPaneFillBusy.load()) {
        // The folder being listed stays the selection.
        item->setSelected(false);
        PutCheckBack(item);
        if (QTreeWidgetItem *listed = FindItem(CurrentLeftTree(), gPageState.RightPaneFolderId))
            MakeSelection(listed->treeWidget(), listed);
        return;
    }
    gPageState.RightPaneFolderId = item->text(1).toULongLong();
    if (gApp.PreviewExtractBusy.load() || gApp.CheckPropagationBusy.load()) {
        item->setSelected(false);
        PutCheckBack(item);
        return;
    }
    if (!gApp.DetailsViewActive)
        return;
    if (tree)
        MakeSelection(tree, item);
    const int kind = item->text(6).toInt();
    const quint32 id = item->text(1).toUInt();
    const quint32 fsKind = item->text(8).toUInt();
    switch (kind) {
    case 2:
        FillTypeLevel(item);
        UpdateHeaderCheckState();
        break;
    case 3: FillDetailsForDeletedList(id, fsKind); break;
    case 4: FillDetailsForTagList(id, fsKind); break;
    default: FillDetailsForFolderTree(item); break;
    }
    UpdateStatusLine();
    if (kind != 2)
        UpdateHeaderCheckState();
}

void ScanResultPageWdgt::OnLeftTreeKeyPressed()
{
    QTreeWidget *tree = CurrentLeftTree();
    if (!tree)
        return;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if ((*it)->isSelected()) {
            OnRightTreeWidgetItemShow(*it, 0);
            return;
        }
    }
}

void ScanResultPageWdgt::OpenFolderContents(QTreeWidgetItem *row, int)
{
    if (!row || gPageState.SaveAbortAnswered.load() || PaneBusy())
        return;
    const quint64 id = row->text(DetailsIdColumn).toULongLong();
    const int fsKind = row->text(DetailsFsKindColumn).toInt();
    const QString kind = row->text(DetailsTypeColumn).trimmed();
    if (kind == tr("File") || kind == tr("Deleted File")) {
        m_pRightTree->clearSelection();
        row->setSelected(true);
        ShowNotAvailableMessage(tr("Preview is not available yet."));
        return;
    }
    if (kind != tr("Folder") && kind != tr("Deleted Folder"))
        return;
    QTreeWidget *tree = CurrentLeftTree();
    if (!tree)
        return;
    tree->clearSelection();
    QTreeWidgetItem *item = FindItem(tree, id, fsKind);
    if (!item)
        return;
    item->setSelected(true);
    RevealLeftTreeItem(quint32(id));
    if (gApp.DetailsViewActive)
        FillDetailsForFolderContents(item);
}

void ScanResultPageWdgt::RevealLeftTreeItem(quint32 id)
{
    QTreeWidget *tree = CurrentLeftTree();
    if (!tree)
        return;
    tree->clearSelection();
    QTreeWidgetItem *item = FindItem(tree, id);
    if (!item)
        return;
    MakeSelection(tree, item);
    item->setExpanded(true);
    for (QTreeWidgetItem *up = item->parent(); up; up = up->parent())
        up->setExpanded(true);
    tree->scrollToItem(item, QAbstractItemView::EnsureVisible);
}

// --- Copies of the deleted and tag trees ---------------------------------------------------------

void ScanResultPageWdgt::BackupDeletedListTree()
{
    CloneTopLevelItems(m_pDeletedListTree, m_pDeletedListBackupTree);
}

void ScanResultPageWdgt::BackupTagListTree()
{
    CloneTopLevelItems(m_pTagListTree, m_pTagListBackupTree);
}

void ScanResultPageWdgt::RestoreDeletedListTree()
{
    m_pDeletedListTree->setIconSize(QSize(int(16 * gApp.UiScale), int(16 * gApp.UiScale)));
    CloneTopLevelItems(m_pDeletedListBackupTree, m_pDeletedListTree);
    const QString deleted = QStringLiteral("3");
    for (QTreeWidgetItemIterator it(m_pDeletedListTree); *it; ++it)
        (*it)->setText(6, deleted);
}
