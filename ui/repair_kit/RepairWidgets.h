// The repair programs' small widgets: the row button that reports its id,
// the menu that places itself under its tool-bar button, and the file list
// that Space does not toggle.
#pragma once

#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>

// A flat push button that reports each press with the id its creator gave.
class CustomButton : public QPushButton
{
    Q_OBJECT
public:
    explicit CustomButton(QWidget *parent = nullptr);

    unsigned int ID = 0;

    // A list row's button is shown again by its view whenever the view lays
    // its rows out; a withheld one stays hidden until it is given back.
    void SetWithheld(bool withheld);
    void setVisible(bool visible) override;

signals:
    void MousePressed(unsigned int ID);

protected:
    // The standard press handling first, then MousePressed.
    void mousePressEvent(QMouseEvent *event) override;

private:
    bool m_withheld = false;
};

// The More Tools button's pictures from a picture folder (normal and under
// the mouse, no menu arrow); empty for no folder.
QString MoreToolsButtonSheet(const QString &pictureFolder);

// A tool-bar menu. Right-aligned: its right edge 18 x scale inside the main
// window's right edge, 12 x scale lower than Qt put it (while the main window
// is shown; otherwise where Qt put it). Otherwise only 12 x scale lower.
class PopupMenu : public QMenu
{
    Q_OBJECT
public:
    PopupMenu(QWidget *owner, bool rightAlign, QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *m_owner;
    bool m_rightAlign;
};

// The file lists: Space neither checks nor selects a row, and there is no
// context menu.
class MyTreeWidget : public QTreeWidget
{
    Q_OBJECT
public:
    explicit MyTreeWidget(QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
