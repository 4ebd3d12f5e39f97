// The navigation buttons of the monitor: they report the pointer entering,
// leaving, pressing and releasing as signals and never click or toggle; the
// owner switches pages and pictures in its slots and marks the current page
// with setDown. The More Tools menu, placed against the main window.
#pragma once

#include <QMenu>
#include <QPushButton>

class MyButton : public QPushButton
{
    Q_OBJECT

public:
    MyButton(const QString &text, QWidget *parent);

signals:
    void ChangePixmap();
    void OnUpdatePixmap();
    void OnPressPixmap();
    void OnReleasePixmap();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
};

class MyButton1 : public QPushButton
{
    Q_OBJECT

public:
    explicit MyButton1(QWidget *parent);

signals:
    void ChangePixmap1();
    void OnUpdatePixmap1();
    void OnPressPixmap1();
    void OnReleasePixmap1();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
};

class PopupMenu : public QMenu
{
public:
    explicit PopupMenu(QWidget *parent);

protected:
    // With the main window visible: the menu's right edge 18 scaled pixels
    // inside the main window's, 12 scaled pixels lower than placed.
    void showEvent(QShowEvent *event) override;
};
