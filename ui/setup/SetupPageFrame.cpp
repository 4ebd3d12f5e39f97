#include "ui/setup/SetupPageFrame.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "core/window/MainWindowLink.h"
#include "core/window/WindowHelpers.h"
#include "ui/kit/KitGeometry.h"
#include "ui/kit/ProgressDlg.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/PageHost.h"
#include "ui/setup/SetupPictures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSplitter>
#include <QStandardPaths>
#include <QUrl>
#include <QGridLayout>
#include <QProgressBar>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>

void PrepareSetupForm(QMainWindow *page, const QString &objectName)
{
    if (page->objectName().isEmpty())
        page->setObjectName(objectName);
    page->resize(1050, 553);
    page->setMinimumSize(1050, 553);
    auto *central = new QWidget(page);
    central->setObjectName(QStringLiteral("centralwidget"));
    page->setCentralWidget(central);
    page->setWindowTitle(QString());
}

QLabel *CreatePageHeading(QWidget *parent, bool fixedHeight)
{
    auto *heading = new QLabel(parent);
    heading->setObjectName(QStringLiteral("HeadingLabel"));
    if (fixedHeight)
        heading->setFixedHeight(Scaled(30));
    heading->setFont(QFont(QStringLiteral("Roboto"), 16));
    heading->setAttribute(Qt::WA_TranslucentBackground);
    heading->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    return heading;
}

QGridLayout *HeadingGrid(QLabel *heading)
{
    auto *grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->addWidget(heading, 0, 0);
    grid->setColumnStretch(1, 1);
    return grid;
}

void InstallPageFrame(QMainWindow *page, QGridLayout *column, QLabel **contentLabel, QLabel **spacer)
{
    auto *content = new QLabel(page);
    content->setObjectName(QStringLiteral("ContentLabel"));
    content->setScaledContents(true);
    content->setAttribute(Qt::WA_TranslucentBackground);

    auto *maximized = new QLabel(content);
    maximized->setObjectName(QStringLiteral("MaximizedSpacer"));
    maximized->setFixedSize(Scaled(30), int(gApp.UiScale));
    maximized->setAttribute(Qt::WA_TranslucentBackground);
    maximized->hide();

    auto *outer = new QGridLayout(content);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->setColumnMinimumWidth(0, Scaled(260));
    outer->addWidget(maximized, 0, 1);
    outer->addLayout(column, 0, 2);
    outer->setColumnMinimumWidth(3, Scaled(40));

    page->setCentralWidget(content);
    page->setAttribute(Qt::WA_TranslucentBackground);
    *contentLabel = content;
    *spacer = maximized;
}

void ApplyHeadingPalette(QLabel *heading)
{
    SetLabelTextColour(heading, gApp.Theme == ThemeLight ? QColor(19, 19, 19) : QColor(255, 255, 255));
}

namespace {

// What a refresh changed on its page and the scan bar, to be put back.
constexpr const char *kRefreshing = "sxDriveRefreshing";
constexpr const char *kPageWasEnabled = "sxEnabledBeforeRefresh";
constexpr const char *kButtonWasEnabled = "sxButtonEnabledBeforeRefresh";
constexpr const char *kBarMode = "sxBarModeBeforeRefresh";

QWidget *ScanBarButton()
{
    const PageHost *host = MainWindowPageHost();
    return host ? host->ScanBarButton() : nullptr;
}

void ShowPageBusy(QWidget *page)
{
    if (!page || page->property(kRefreshing).toBool())
        return;
    page->setProperty(kRefreshing, true);
    page->setProperty(kPageWasEnabled, page->isEnabled());
    page->setEnabled(false);
    page->setCursor(Qt::BusyCursor);
    if (QWidget *button = ScanBarButton(); button && button->isVisible()) {
        page->setProperty(kButtonWasEnabled, button->isEnabled());
        page->setProperty(kBarMode, MainWindowPageHost()->ScanBarMode());
        button->setEnabled(false);
        button->setCursor(Qt::BusyCursor);
    }
}

void EndPageBusy(QWidget *page)
{
    if (!page || !page->property(kRefreshing).toBool())
        return;
    page->setProperty(kRefreshing, false);
    page->setEnabled(page->property(kPageWasEnabled).toBool());
    page->unsetCursor();
    const QVariant wasEnabled = page->property(kButtonWasEnabled);
    page->setProperty(kButtonWasEnabled, QVariant());
    QWidget *button = ScanBarButton();
    if (!button || !wasEnabled.isValid())
        return;
    button->unsetCursor();
    // A switch to another page meanwhile set the bar for that page.
    if (MainWindowPageHost()->ScanBarMode() == page->property(kBarMode).toInt() && !button->isEnabled())
        button->setEnabled(wasEnabled.toBool());
}

} // namespace

void ShowDriveRefreshDialog(ProgressDlg *&dialog, QWidget *page)
{
    const int pageId = gApp.GetCurrentPageId();
    gApp.DialogParent = MainWindowWidget();
    if (!dialog)
        dialog = new ProgressDlg(pageId, page);
    // It only tells: the window stays usable (and closable) under it.
    dialog->setWindowModality(Qt::NonModal);
    if (QWidget *window = MainWindowWidget())
        CenterWidgetOnRect(dialog, window->geometry());
    dialog->SetPageStyle(pageId);
    dialog->progressBar->reset();
    dialog->progressBar->hide();
    dialog->InfoLabel->setText(QCoreApplication::translate("DriveRefresh", "Refreshing drive list, please wait..."));
    dialog->TitleTextLabel()->setText(QCoreApplication::translate("DriveRefresh", "Refreshing drive"));
    dialog->ApplyThemeTextColor();
    ShowPageBusy(page);
    dialog->setProperty(kRefreshing, true);
    QPointer<ProgressDlg> shown(dialog);
    QTimer::singleShot(kDriveRefreshNoticeMs, dialog, [shown] {
        if (!shown || !shown->property(kRefreshing).toBool() || shown->isVisible())
            return;
        shown->StartBusyAnimation();
        shown->show();
    });
}

void HideDriveRefreshDialog(ProgressDlg *dialog)
{
    if (!dialog)
        return;
    dialog->setProperty(kRefreshing, false);
    EndPageBusy(dialog->parentWidget());
    dialog->StopBusyAnimation();
    dialog->hide();
}

QString AskOpenFileName(const QString &caption, const QString &filter, const QString &systemStart,
                        const QString &themedStart)
{
    if (ActiveLanguage() == LanguageEN) {
        QFileDialog system(nullptr, caption, systemStart, filter);
        system.setAcceptMode(QFileDialog::AcceptOpen);
        system.setFileMode(QFileDialog::ExistingFile);
        return RunSystemFileDialog(system);
    }
    QFileDialog dialog(nullptr, caption, themedStart, filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    ApplyThemedFileDialogLook(dialog);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        return dialog.selectedFiles().first();
    return QString();
}

QString AskSaveFileName(const QString &caption, const QString &defaultPath, const QString &filter)
{
    if (ActiveLanguage() == LanguageEN) {
        QFileDialog system(nullptr, caption, QFileInfo(defaultPath).absolutePath(), filter);
        system.setAcceptMode(QFileDialog::AcceptSave);
        system.setFileMode(QFileDialog::AnyFile);
        system.selectFile(QFileInfo(defaultPath).fileName());
        return RunSystemFileDialog(system);
    }
    // The toolkit's own dialog, whose texts follow the translation.
    QFileDialog dialog(nullptr, caption, defaultPath, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    ApplyThemedFileDialogLook(dialog);
    dialog.selectFile(QFileInfo(defaultPath).fileName());
    if (dialog.exec() == QDialog::Accepted)
        return dialog.selectedFiles().value(0);
    return QString();
}

