/*
 * Wraps one small flat picture button so that a table cell can hold it, and turns a click on the
 * button into a signal that carries the group and type id last stored in the widget. Presses on
 * the widget itself and the pointer's entering and leaving go out as signals too, each after the
 * base class has handled the event.
 */
#include "signatures/editor/RemoveWidget.h"

#include "ui/kit/KitButtons.h"

#include <QGridLayout>

RemoveWidget::RemoveWidget(const QString &pictureFolder, QWidget *parent) : QWidget(parent)
{
    setMouseTracking(true);
    RemoveButton = new MyButton;
    RemoveButton->setObjectName(QStringLiteral("RemoveButton"));
    RemoveButton->setFlat(true);
    // The picture keeps its size at every scale.
    RemoveButton->setFixedSize(16, 16);
    if (!pictureFolder.isEmpty()) {
        RemoveButton->setStyleSheet(
            TransparentButtonStyle()
            + QStringLiteral("QPushButton{border-image: url(%1img_FormatRemove.png)}QPushButton:hover { border-image: "
                             "url(%1img_FormatRemove.png);}QPushButton:checked { border-image: "
                             "url(%1img_FormatRemove.png);}QToolTip{color: #000000;background-color:#FFFFFF;"
                             "border-radius: 0px;}")
                  .arg(pictureFolder));
    } else {
        RemoveButton->setStyleSheet(QString());
    }
    auto *grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->addWidget(RemoveButton, 0, 0);
    setLayout(grid);
    // The ids are read when the click happens, not when the connection is made, so SetFileTypeId
    // may be called again on a live cell.
    connect(RemoveButton, &QPushButton::clicked, this, [this]() { emit OnRemoveClicked(m_groupId, m_fileTypeId); });
}

RemoveWidget::~RemoveWidget() = default;

void RemoveWidget::SetFileTypeId(char groupId, unsigned short fileTypeId)
{
    m_groupId = groupId;
    m_fileTypeId = fileTypeId;
}

void RemoveWidget::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    emit MousePressed();
}

void RemoveWidget::enterEvent(QEvent *event)
{
    QWidget::enterEvent(event);
    emit MouseEnter();
}

void RemoveWidget::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    emit MouseLeave();
}
