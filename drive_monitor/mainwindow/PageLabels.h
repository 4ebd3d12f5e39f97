// Small helpers the drive monitor's pages share for their form labels.
#pragma once

#include <QFont>
#include <QLabel>
#include <QLatin1String>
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

// Text, font and colour of a left-aligned page label; `colour` "#rrggbb".
inline void SetLabelLook(QLabel *label, const QString &text, const char *family, int pointSize, const char *colour)
{
    label->setText(text);
    label->setFont(QFont(QLatin1String(family), pointSize));
    label->setStyleSheet(QStringLiteral("QLabel {color : %1;}").arg(QLatin1String(colour)));
    label->setAlignment(Qt::AlignLeft);
}

} // namespace monitorpage
