#include "forensic/CasePageFrame.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "ui/kit/LostBackButton.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/KitGeometry.h"
#include "ui/setup/DriveTileBuilder.h"
#include "ui/setup/SetupPageFrame.h"
#include "ui/setup/SetupPictures.h"

#include <QGridLayout>
#include <QLabel>
#include <QMainWindow>

QString CaseSheetPixels(float designPixels)
{
    return QString::number(int(designPixels * gApp.UiScale)) + QStringLiteral("px");
}

QString CaseThemeFolder()
{
    const QString any = ThemeGroupPicture("Res", QStringLiteral("x"));
    return any.isEmpty() ? QString() : any.chopped(1);
}

MyButton *CreateCaseBackButton(QWidget *page, const QString &back)
{
    auto *button = new MyButton(page);
    button->setObjectName(QStringLiteral("BackButton"));
    ApplyCaseBackButtonText(button, back);
    ApplyCaseBackButtonStyle(button);
    return button;
}

void ApplyCaseBackButtonText(MyButton *button, const QString &back)
{
    ApplyLostBackButtonText(button, back, false);
}

void ApplyCaseBackButtonStyle(MyButton *button)
{
    ApplyLostBackButtonStyle(button);
    if (!button->styleSheet().isEmpty())
        button->setStyleSheet(button->styleSheet()
                              + QStringLiteral("QToolTip{color: black; background-color: white;}"));
}

QLabel *CreateCaseTitle(QWidget *page)
{
    QLabel *title = CreatePageHeading(page, false);
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    return title;
}

QLabel *CreateCaseHint(QWidget *page)
{
    auto *hint = new QLabel(page);
    hint->setObjectName(QStringLiteral("HintLabel"));
    hint->setFont(QFont(QStringLiteral("Roboto"), 10));
    hint->setWordWrap(true);
    hint->setFixedHeight(Scaled(30));
    hint->setAttribute(Qt::WA_TranslucentBackground);
    return hint;
}

void InstallCasePageFrame(QMainWindow *page, MyButton *back, QLabel *title, QWidget *form, QLabel **background,
                          QLabel **spacer)
{
    auto *backGrid = new QGridLayout;
    backGrid->setContentsMargins(0, 0, 0, 0);
    backGrid->addWidget(back, 0, 0, Qt::AlignLeft);
    auto *body = new QGridLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    body->addLayout(backGrid, 0, 0);
    body->setRowMinimumHeight(1, qMax(0, Scaled(30) - back->height()));
    body->addLayout(HeadingGrid(title), 2, 0);
    body->setRowMinimumHeight(3, Scaled(20));
    body->addWidget(form, 4, 0);
    body->setRowMinimumHeight(5, Scaled(60));
    body->setRowStretch(6, 1);
    InstallPageFrame(page, body, background, spacer);
}

QString CaseLineEditSheet(const char *widgetClass)
{
    const char *border = nullptr;
    const char *text = "#FFFFFF";
    if (gApp.Theme == ThemeLight) {
        border = "#444444";
        text = "#000000";
    } else if (gApp.Theme == ThemeDark) {
        border = "#6E6E6E";
    } else if (gApp.Theme == ThemeVibrant) {
        border = "#A8897E";
    } else {
        return QString();
    }
    return QStringLiteral("%1{background-color: transparent; border: 1px solid %2; border-radius: 4px; color: %3;}"
                          "QMenu{background-color: white; color: black;}"
                          "QMenu::item:disabled{color: #808080;}")
        .arg(QLatin1String(widgetClass), QLatin1String(border), QLatin1String(text));
}

QString CaseReadOnlyFieldSheet(const char *widgetClass)
{
    // No frame to type into: a tinted strip with the text, set by a button.
    const char *fill = nullptr;
    const char *text = "#FFFFFF";
    if (gApp.Theme == ThemeLight) {
        fill = "rgba(0, 0, 0, 18)";
        text = "#000000";
    } else if (gApp.Theme == ThemeDark) {
        fill = "rgba(255, 255, 255, 22)";
    } else if (gApp.Theme == ThemeVibrant) {
        fill = "rgba(255, 255, 255, 26)";
    } else {
        return QString();
    }
    return QStringLiteral("%1{background-color: %2; border: 0px; border-radius: 4px; color: %3; padding-left: 4px;}"
                          "QMenu{background-color: white; color: black;}"
                          "QMenu::item:disabled{color: #808080;}")
        .arg(QLatin1String(widgetClass), QLatin1String(fill), QLatin1String(text));
}

void ApplyCaseLabelColours(QLabel *title, const QList<QLabel *> &labels)
{
    const bool light = gApp.Theme == ThemeLight;
    SetLabelTextColour(title, light ? QColor(19, 19, 19) : QColor(255, 255, 255));
    for (QLabel *label : labels)
        SetLabelTextColour(label, light ? QColor(0, 0, 0) : QColor(223, 223, 223));
}
