#include "ui/kit/ResultViews.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "ui/kit/ResultItems.h"
#include "ui/kit/ResultPageServices.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QSignalBlocker>

namespace {

ResultPageServices *gRegisteredPage = nullptr;

// While the page is busy a key goes to the view's parent untouched.
bool LeaveKeyToParent(QKeyEvent *event)
{
    if (!ResultPageBusy())
        return false;
    event->ignore();
    return true;
}

// After the view's own handling, Space is the page's.
void PassSpaceToPage(const QKeyEvent *event, void (ResultPageServices::*handler)())
{
    if (event->key() != Qt::Key_Space)
        return;
    if (ResultPageServices *page = CurrentResultPage())
        (page->*handler)();
}

// The menu of a right-pane row: the page's recover action, and its tag
// menu for a file row. Shown only for a selected row under the mouse; the
// action and the tag menu stay the page's.
void ShowRowMenu(QWidget *view, bool rowExists, bool fileRow, bool rowSelected)
{
    ResultPageServices *page = CurrentResultPage();
    if (!page)
        return;
    QMenu menu(view);
    menu.setStyleSheet(ResultContextMenuStyle(QStringLiteral("3px 20px")));
    menu.setFont(QFont(QStringLiteral("Roboto"), 10));
    if (QAction *recover = page->RecoverAction())
        menu.addAction(recover);
    if (rowExists && fileRow) {
        if (QMenu *tags = page->BuildTagMenu()) {
            tags->setStyleSheet(ResultContextMenuStyle(QStringLiteral("3px 4px")));
            tags->setFont(QFont(QStringLiteral("Roboto"), 10));
            menu.addMenu(tags);
        }
    }
    if (rowExists && rowSelected)
        menu.exec(QCursor::pos());
}

} // namespace

void RegisterResultPage(ResultPageServices *page)
{
    gRegisteredPage = page;
}

void UnregisterResultPage(const ResultPageServices *page)
{
    if (gRegisteredPage == page)
        gRegisteredPage = nullptr;
}

ResultPageServices *CurrentResultPage()
{
    gApp.ScanResultPage = gApp.ScanResultPageSelf;
    return gApp.ScanResultPage ? gRegisteredPage : nullptr;
}

bool ResultPageBusy()
{
    return gApp.SavingInProgress || gApp.ScanPaused || gApp.RightPaneFillBusy || gApp.PreviewExtractBusy
           || gApp.CheckPropagationBusy;
}

QString ResultContextMenuStyle(const QString &itemPadding)
{
    struct Colours
    {
        const char *background, *text, *border, *spacing, *selection, *disabled;
    };
    Colours c;
    switch (gApp.Theme) {
    case ThemeVibrant: c = {"#596B9F", "#E2EAFF", "#7A8FC4", "5px", "#01A9FF", "#ECE8E8"}; break;
    case ThemeDark: c = {"#3A3A3A", "#BFBFBF", "#5D5D5D", "3px", "#285BB7", "#3A3A3A"}; break;
    default: c = {"#ECE8E8", "#616161", "#5D5D5D", "3px", "#285BB7", "#ECE8E8"}; break;
    }
    return QStringLiteral("QMenu {background-color:%1;color:%2;border: 1px solid;border-color: %3;"
                          "padding-left: 3px;padding-right: 3px;padding-top: 3px;padding-bottom: 3px;"
                          "border-radius: 4px;spacing: %4;}"
                          "QMenu::item {background-color:%1;color:%2;padding:%7;border-radius: 4px;}"
                          "QMenu::item:selected {background-color:%5;color:#FFFFFF;border-radius: 4px;}"
                          "QMenu::item:disabled{background-color:%6;color:#89A2B8;border-radius: 4px;}")
        .arg(QLatin1String(c.background), QLatin1String(c.text), QLatin1String(c.border),
             QLatin1String(c.spacing), QLatin1String(c.selection), QLatin1String(c.disabled), itemPadding);
}

MyTreeWidget::MyTreeWidget(QWidget *parent) : QTreeWidget(parent) {}

MyTreeWidget::~MyTreeWidget() = default;

void MyTreeWidget::mousePressEvent(QMouseEvent *event)
{
    QTreeWidget::mousePressEvent(event);
    emit MousePressed();
}

CustomListWidget::CustomListWidget(QWidget *parent) : QListWidget(parent) {}

CustomListWidget::~CustomListWidget() = default;

void CustomListWidget::mousePressEvent(QMouseEvent *event)
{
    QListWidget::mousePressEvent(event);
    emit MousePressed();
}

MyLeftTreeWidget::MyLeftTreeWidget(QWidget *parent) : QTreeWidget(parent) {}

MyLeftTreeWidget::~MyLeftTreeWidget() = default;

void MyLeftTreeWidget::mousePressEvent(QMouseEvent *event)
{
    QTreeWidget::mousePressEvent(event);
    emit MousePressed();
}

void MyLeftTreeWidget::keyPressEvent(QKeyEvent *event)
{
    if (LeaveKeyToParent(event))
        return;
    QTreeWidget::keyPressEvent(event);
    PassSpaceToPage(event, &ResultPageServices::OnLeftTreeKeyPressed);
}

void MyLeftTreeWidget::resizeEvent(QResizeEvent *event)
{
    QTreeWidget::resizeEvent(event);
}

MyRightTreeWidget::MyRightTreeWidget(QWidget *parent) : QTreeWidget(parent) {}

MyRightTreeWidget::~MyRightTreeWidget() = default;

void MyRightTreeWidget::setSortingEnabled(bool enable)
{
    ShowSorting(enable);
    if (enable)
        SortRows(header()->sortIndicatorSection(), header()->sortIndicatorOrder());
}

void MyRightTreeWidget::SetRowSorter(std::function<void(int, Qt::SortOrder)> sorter)
{
    m_Sorter = std::move(sorter);
}

void MyRightTreeWidget::SortRows(int column, Qt::SortOrder order)
{
    if (m_Sorter)
        m_Sorter(column, order);
    else
        SortDetailsRows(*this, column, order);
}

void MyRightTreeWidget::SortingOnInOrder()
{
    ShowSorting(true);
}

void MyRightTreeWidget::ShowSorting(bool enable)
{
    QTreeWidget::setSortingEnabled(false);
    QHeaderView *bar = header();
    bar->setSortIndicatorShown(enable);
    bar->setSectionsClickable(enable);
    m_Sorting = enable;
    // The header may have been replaced since the last call.
    disconnect(bar, &QHeaderView::sortIndicatorChanged, this, nullptr);
    if (!enable)
        return;
    connect(bar, &QHeaderView::sortIndicatorChanged, this,
            [this](int column, Qt::SortOrder order) { SortRows(column, order); });
}

void MyRightTreeWidget::sortByColumn(int column, Qt::SortOrder order)
{
    {
        const QSignalBlocker blocker(header());
        header()->setSortIndicator(column, order);
    }
    header()->viewport()->update();
    SortRows(column, order);
}

void MyRightTreeWidget::mousePressEvent(QMouseEvent *event)
{
    QTreeWidget::mousePressEvent(event);
    emit MousePressed();
}

void MyRightTreeWidget::keyPressEvent(QKeyEvent *event)
{
    if (LeaveKeyToParent(event))
        return;
    QTreeWidget::keyPressEvent(event);
    PassSpaceToPage(event, &ResultPageServices::OnRightTreeKeyPressed);
    if (!gApp.DetailsViewActive)
        return;
    QTreeWidgetItem *next = nullptr;
    if (event->key() == Qt::Key_Right)
        next = itemBelow(currentItem());
    else if (event->key() == Qt::Key_Left)
        next = itemAbove(currentItem());
    if (next)
        setCurrentItem(next);
}

void MyRightTreeWidget::contextMenuEvent(QContextMenuEvent *event)
{
    const auto *row = itemAt(event->pos());
    ShowRowMenu(this, row, row && IsDetailsFileRow(*row), row && row->isSelected());
}

MyListWidget::MyListWidget(QWidget *parent) : QListWidget(parent) {}

MyListWidget::~MyListWidget() = default;

void MyListWidget::mousePressEvent(QMouseEvent *event)
{
    QListWidget::mousePressEvent(event);
    emit MousePressed();
}

void MyListWidget::keyPressEvent(QKeyEvent *event)
{
    if (LeaveKeyToParent(event))
        return;
    QListWidget::keyPressEvent(event);
    PassSpaceToPage(event, &ResultPageServices::OnListKeyPressed);
}

void MyListWidget::contextMenuEvent(QContextMenuEvent *event)
{
    const auto *row = itemAt(event->pos());
    const auto *entry = dynamic_cast<const ImageItem *>(row);
    ShowRowMenu(this, row, entry && !entry->IsFolder(), row && row->isSelected());
}
