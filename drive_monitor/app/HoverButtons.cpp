/*
 * Replaces the mouse handlers of two button classes without calling QPushButton, so the mouse only
 * causes signals and Qt's own click and check handling does not run. PopupMenu corrects its
 * position after Qt has placed it, using the main window and scale in gMonitor.
 */
#include "drive_monitor/app/HoverButtons.h"

#include "drive_monitor/MonitorState.h"

#include <QMouseEvent>

// These sizes stay unscaled: the owner resizes the button.
MyButton::MyButton(const QString &text, QWidget *parent) : QPushButton(text, parent)
{
    setMouseTracking(true);
    setCheckable(true);
    setIconSize(QSize(172, 40));
    setGeometry(0, 0, 172, 40);
}

void MyButton::mousePressEvent(QMouseEvent *)
{
    emit OnPressPixmap();
}

void MyButton::mouseReleaseEvent(QMouseEvent *)
{
    emit OnReleasePixmap();
}

void MyButton::mouseMoveEvent(QMouseEvent *) {}

void MyButton::enterEvent(QEvent *)
{
    emit ChangePixmap();
}

void MyButton::leaveEvent(QEvent *)
{
    emit OnUpdatePixmap();
}

MyButton1::MyButton1(QWidget *parent) : QPushButton(parent)
{
    setMouseTracking(true);
    setCheckable(true);
    setIconSize(QSize(32, 30));
    QFont font(QStringLiteral("Segoe UI"), 11);
    font.setWeight(50);
    setFont(font);
    setGeometry(0, 0, 172, 40);
    setStyleSheet(QStringLiteral("QPushButton{border-style:outset;border-width:0px;}"));
}

void MyButton1::mousePressEvent(QMouseEvent *)
{
    emit OnPressPixmap1();
}

void MyButton1::mouseReleaseEvent(QMouseEvent *)
{
    emit OnReleasePixmap1();
}

void MyButton1::mouseMoveEvent(QMouseEvent *) {}

void MyButton1::enterEvent(QEvent *)
{
    emit ChangePixmap1();
}

void MyButton1::leaveEvent(QEvent *)
{
    emit OnUpdatePixmap1();
}

PopupMenu::PopupMenu(QWidget *parent) : QMenu(parent)
{
    setMouseTracking(true);
}

void PopupMenu::showEvent(QShowEvent *event)
{
    QMenu::showEvent(event);
    const QWidget *mainWindow = gMonitor.MainWindow;
    if (!mainWindow || !mainWindow->isVisible())
        return;
    const float scale = gMonitor.Scale;
    // With the window's right edge at 1100, scale 1.5 and a menu 200 wide, x is 1100 - (27 + 200)
    // = 873. The y shift counts from where the menu was opened, here 18 pixels down.
    const int x = int(float(mainWindow->x() + mainWindow->width()) - (18.0f * scale + float(sizeHint().width())));
    const int y = int(float(this->y()) + 12.0f * scale);
    move(x, y);
}
