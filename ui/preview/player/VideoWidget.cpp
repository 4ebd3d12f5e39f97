/*
 * Shows video on a black background and switches full screen by mouse or keyboard; the events
 * handled here are accepted so that they do not reach the parent, and other keys go to the base
 * class.
 */
#include "ui/preview/player/VideoWidget.h"

#include <QKeyEvent>
#include <QMouseEvent>

VideoWidget::VideoWidget(QWidget *parent) : QVideoWidget(parent)
{
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    QPalette black = palette();
    // All three colour groups are set so that the background stays black when the window loses
    // focus or is disabled.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        black.setColor(group, QPalette::Window, Qt::black);
    setPalette(black);
    setToolTip(tr("Double-click to open or exit full screen preview."));
    setAttribute(Qt::WA_OpaquePaintEvent);
}

VideoWidget::~VideoWidget() = default;

void VideoWidget::mousePressEvent(QMouseEvent *event)
{
    QVideoWidget::mousePressEvent(event);
}

void VideoWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    setFullScreen(!isFullScreen());
    event->accept();
}

void VideoWidget::keyPressEvent(QKeyEvent *event)
{
    // Escape is taken only in full screen; embedded, it passes on to the base class.
    if (event->key() == Qt::Key_Escape && isFullScreen()) {
        setFullScreen(false);
        event->accept();
    } else if (event->key() == Qt::Key_Enter && (event->modifiers() & Qt::AltModifier)) {
        setFullScreen(!isFullScreen());
        event->accept();
    } else {
        QVideoWidget::keyPressEvent(event);
    }
}
