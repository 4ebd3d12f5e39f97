// Small helpers the drive monitor's pages share for their form labels.
#pragma once

#include <QFont>
#include <QLabel>
#include <QLatin1String>
#include <QPalette>
#include <QRect>
#include <QString>
#include <QWidget>

namespace monitorpage {

// A label of the page's form, named as the form names it.
inline QLabel *FormLabel(QWidget *page, const char *name)
{
    auto *label = new QLabel(page);
    label->setObjectName(QLatin1String(name));
    return label;
}

// Any widget of a form, named as the form names it.
template <typename T>
T *FormWidget(QWidget *parent, const char *name)
{
    auto *widget = new T(parent);
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// A white window background, filled automatically.
inline void SetWhiteBackground(QWidget *widget)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::All, QPalette::Window, Qt::white);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

// Text, font and colour of a left-aligned page label; `colour` "#rrggbb".
inline void SetLabelLook(QLabel *label, const QString &text, const char *family, int pointSize, const char *colour)
{
    label->setText(text);
    label->setFont(QFont(QLatin1String(family), pointSize));
    label->setStyleSheet(QStringLiteral("QLabel {color : %1;}").arg(QLatin1String(colour)));
    label->setAlignment(Qt::AlignLeft);
}

// Moves the widget to the middle of the rectangle (integer halves).
inline void CenterWidgetOnRect(QWidget *widget, const QRect &rect)
{
    widget->move(rect.x() + (rect.width() - widget->width()) / 2, rect.y() + (rect.height() - widget->height()) / 2);
}

} // namespace monitorpage
