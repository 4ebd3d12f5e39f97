// The item views the pages build their lists on: three that report presses
// (MyTreeWidget, CustomListWidget, MyLeftTreeWidget) and the two views of
// the result page's right pane, the details tree (MyRightTreeWidget) and the
// thumbnail and column list (MyListWidget), with their right-click menus.
//
// The result page's views leave keys to their parent while the page is busy
// (ResultPageBusy) and hand Space to the page after the view's own
// handling.
#pragma once

#include <functional>

#include <QListWidget>
#include <QTreeWidget>

class QContextMenuEvent;
class QKeyEvent;
class QMouseEvent;

// A save run, a paused scan, or the result page filling its right pane,
// reading a file for a preview or carrying check states through the tree.
bool ResultPageBusy();

// The right-click menu's sheet for the theme; `itemPadding` is "3px 20px"
// for the menu and "3px 4px" for the tag submenu.
QString ResultContextMenuStyle(const QString &itemPadding);

class MyTreeWidget : public QTreeWidget
{
    Q_OBJECT
public:
    explicit MyTreeWidget(QWidget *parent = nullptr);
    ~MyTreeWidget() override;

signals:
    // After the view has handled the press (selection, current item, check
    // box already changed).
    void MousePressed();

protected:
    void mousePressEvent(QMouseEvent *event) override;
};

class CustomListWidget : public QListWidget
{
    Q_OBJECT
public:
    explicit CustomListWidget(QWidget *parent = nullptr);
    ~CustomListWidget() override;

signals:
    void MousePressed();

protected:
    void mousePressEvent(QMouseEvent *event) override;
};

// The result page's left trees: folder tree, file types, deleted and tag
// lists.
class MyLeftTreeWidget : public QTreeWidget
{
    Q_OBJECT
public:
    explicit MyLeftTreeWidget(QWidget *parent = nullptr);
    ~MyLeftTreeWidget() override;

signals:
    void MousePressed();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
};

// The details tree. While GlobalApp::DetailsViewActive is set its Right and
// Left keys also move the current row down and up.
class MyRightTreeWidget : public QTreeWidget
{
    Q_OBJECT
public:
    explicit MyRightTreeWidget(QWidget *parent = nullptr);
    ~MyRightTreeWidget() override;

    // Sorting by the header as QTreeView's, done by SortDetailsRows: the
    // rows are put in order when sorting is switched on, on a click on a
    // header section and on sortByColumn. The view's own sorting stays off
    // (it would compare the rows one pair at a time, and sort again).
    void setSortingEnabled(bool enable);
    bool isSortingEnabled() const { return m_Sorting; }
    // Switches sorting on for rows already put in the header's order.
    void SortingOnInOrder();
    void sortByColumn(int column, Qt::SortOrder order);
    // What puts the rows in order instead of SortDetailsRows (the page's
    // sort lets the events run while it works); empty for SortDetailsRows.
    void SetRowSorter(std::function<void(int column, Qt::SortOrder order)> sorter);

signals:
    void MousePressed();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void ShowSorting(bool enable);
    void SortRows(int column, Qt::SortOrder order);

    bool m_Sorting = false;
    std::function<void(int, Qt::SortOrder)> m_Sorter;
};

// The thumbnail and column list (ImageItem rows).
class MyListWidget : public QListWidget
{
    Q_OBJECT
public:
    explicit MyListWidget(QWidget *parent = nullptr);
    ~MyListWidget() override;

signals:
    void MousePressed();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
};
