// What every page of the main window starts from: the spacer that the main
// window shows only while it is maximised, and, until the page's own
// controls are built, a notice that it is not available yet.
#pragma once

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QMainWindow>

// A label int(30 × scale) wide, created hidden, at the left of the page.
inline QLabel *CreateMaximizedSpacer(QWidget *page)
{
    auto *spacer = new QLabel(page);
    spacer->setFixedWidth(int(30.0f * gApp.UiScale));
    spacer->hide();
    return spacer;
}

// The frame of the virtual-source list pages: the spacer, an empty column
// of at least 260, the content taking the rest, a column of at least 40;
// the page 1050 x 553 (not scaled).
inline void PlaceSourcePageContent(QWidget *page, QLabel *spacer, QLayout *content)
{
    const auto scaled = [](int pixels) { return int(float(pixels) * gApp.UiScale); };
    auto *grid = new QGridLayout(page);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->addWidget(spacer, 0, 0);
    grid->setColumnMinimumWidth(1, scaled(260));
    grid->addLayout(content, 0, 2);
    grid->setColumnStretch(2, 1);
    grid->setColumnMinimumWidth(3, scaled(40));
    page->resize(1050, 553);
    page->setMinimumSize(1050, 553);
}

// The notice in the theme's text colour: the page behind it is dark in
// Vibrant and Dark, light in Light.
inline void DressNotAvailableNotice(QLabel *notice)
{
    notice->setStyleSheet(gApp.Theme == ThemeLight ? QStringLiteral("QLabel{color: #202020;}")
                                                   : QStringLiteral("QLabel{color: #FFFFFF;}"));
}

// Every notice below `root`, after a theme change.
inline void DressNotAvailableNotices(QWidget *root)
{
    for (QLabel *notice : root->findChildren<QLabel *>(QStringLiteral("NotAvailableNotice")))
        DressNotAvailableNotice(notice);
}

// The spacer and a centred "not available yet" notice in the page's grid
// (a page that is a QMainWindow gets a central widget for it). Returns the
// spacer.
inline QLabel *BuildPageShell(QWidget *page)
{
    QWidget *host = page;
    if (auto *window = qobject_cast<QMainWindow *>(page)) {
        host = new QWidget(window);
        window->setCentralWidget(host);
    }
    QLabel *spacer = CreateMaximizedSpacer(host);
    auto *notice = new QLabel(QCoreApplication::translate("PageShell", "This page is not available yet."), host);
    notice->setObjectName(QStringLiteral("NotAvailableNotice"));
    notice->setAlignment(Qt::AlignCenter);
    notice->setFont(QFont(QStringLiteral("Roboto"), 12));
    DressNotAvailableNotice(notice);
    auto *grid = new QGridLayout(host);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->addWidget(spacer, 0, 0);
    grid->addWidget(notice, 0, 1);
    grid->setColumnStretch(1, 1);
    return spacer;
}
