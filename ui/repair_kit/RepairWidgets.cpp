/*
 * Gives the repair windows a button that can be kept hidden, a menu that shifts itself when shown
 * and a tree that leaves Space alone. The menu reads scale and main window from gRepairProgram at
 * each showing, so both must be current by then.
 */
#include "ui/repair_kit/RepairWidgets.h"

#include "ui/repair_kit/RepairProgram.h"

#include <QKeyEvent>

CustomButton::CustomButton(QWidget *parent) : QPushButton(parent)
{
    setAttribute(Qt::WA_MouseTracking);
    setFlat(true);
}

void CustomButton::SetWithheld(bool withheld)
{
    m_withheld = withheld;
    // Giving the button back does not show it; that waits for the next setVisible(true).
    if (withheld)
        hide();
}

void CustomButton::setVisible(bool visible)
{
    // show() and hide() both arrive here, so one test covers them.
    QPushButton::setVisible(visible && !m_withheld);
}

void CustomButton::mousePressEvent(QMouseEvent *event)
{
    QPushButton::mousePressEvent(event);
    emit MousePressed(ID);
}

QString MoreToolsButtonSheet(const QString &pictureFolder)
{
    if (pictureFolder.isEmpty())
        return QString();
    return QStringLiteral("QPushButton{border-image: url(%1img_MenuIcon.png)}QPushButton:hover "
                          "{ border-image: url(%1img_MenuIconHover.png);}QPushButton::menu-indicator{ image:none;}")
        .arg(pictureFolder);
}

PopupMenu::PopupMenu(QWidget *owner, bool rightAlign, QWidget *parent)
    : QMenu(parent), m_owner(owner), m_rightAlign(rightAlign)
{
    setAttribute(Qt::WA_MouseTracking);
}

void PopupMenu::showEvent(QShowEvent *event)
{
    const float s = gRepairProgram.Scale;
    const QWidget *main = gRepairProgram.MainWindow;
    if (!m_rightAlign) {
        move(x(), int(float(y()) + 12.0f * s));
    } else if (main && main->isVisible()) {
        const QRect window = main->geometry();
        // With the window's right edge at 1000, scale 1.5 and a menu 200 wide, x is 1000 - (27 +
        // 200) = 773.
        move(int(float(window.x() + window.width()) - (18.0f * s + float(sizeHint().width()))),
             int(float(y()) + 12.0f * s));
    }
    QMenu::showEvent(event);
}

MyTreeWidget::MyTreeWidget(QWidget *parent) : QTreeWidget(parent)
{
    setContextMenuPolicy(Qt::NoContextMenu);
}

void MyTreeWidget::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space) {
        // Ignored, the key goes on to the parent widget.
        event->ignore();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}
