/*
 * Prepares and runs file dialogs in two ways: one lets Qt use the desktop's native picker, the
 * other forces Qt's own widgets and adds side bar places. Both go through the same dressing with
 * font, style sheet and size. AskExistingFolder() chooses between them by the active language and
 * returns an empty string on cancel.
 */
#include "ui/kit/ThemedFileDialog.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "ui/kit/KitGeometry.h"

#include <QDir>
#include <QFileDialog>
#include <QSplitter>
#include <QStandardPaths>
#include <QUrl>

namespace {

// The theme's file-dialog sheet and font, and room for the side bar's
// names and the list's columns when Qt draws the dialog.
void DressFileDialog(QFileDialog &dialog)
{
    dialog.setFont(QFont(QStringLiteral("Roboto"), 10));
    // An index into the theme sheets: 116 for Vibrant, 115 for Dark, 114 for any other theme.
    const int sheet = gApp.Theme == ThemeVibrant ? 116 : gApp.Theme == ThemeDark ? 115 : 114;
    dialog.setStyleSheet(gApp.ThemeStyleStrings[size_t(sheet)]);
    dialog.resize(Scaled(QSize(900, 520)));
    // Qt's own dialog: a side bar wide enough for the places' names.
    if (auto *split = dialog.findChild<QSplitter *>(QStringLiteral("splitter"))) {
        if (split->count() == 2)
            split->setSizes({Scaled(170), Scaled(710)});
    }
}

} // namespace

QString RunSystemFileDialog(QFileDialog &dialog)
{
    DressFileDialog(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    // value(0) gives an empty string for an empty list, where first() would not be allowed.
    return dialog.selectedFiles().value(0);
}

void ApplyThemedFileDialogLook(QFileDialog &dialog)
{
    // Set before the dressing, which looks for the splitter of Qt's own dialog; a native dialog
    // has none to find.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    DressFileDialog(dialog);
    QList<QUrl> side;
    for (auto location : {QStandardPaths::HomeLocation, QStandardPaths::DesktopLocation,
                          QStandardPaths::DownloadLocation, QStandardPaths::DocumentsLocation}) {
        const QStringList found = QStandardPaths::standardLocations(location);
        if (!found.isEmpty())
            side << QUrl::fromLocalFile(found.first());
    }
    if (QDir(QStringLiteral("/Users")).exists())
        side << QUrl::fromLocalFile(QStringLiteral("/Users"));
    dialog.setSidebarUrls(side);
    // The desktop, if it exists, replaces the start folder the dialog was made with, such as the
    // /home passed by AskExistingFolder().
    const QStringList desktop = QStandardPaths::standardLocations(QStandardPaths::DesktopLocation);
    if (!desktop.isEmpty() && QDir(desktop.first()).exists())
        dialog.setDirectory(desktop.first());
}

QString AskExistingFolder(const QString &caption)
{
    if (ActiveLanguage() == LanguageEN) {
        QFileDialog system(nullptr, caption, QStringLiteral("/home"), QString());
        system.setAcceptMode(QFileDialog::AcceptOpen);
        system.setFileMode(QFileDialog::Directory);
        system.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
        return RunSystemFileDialog(system);
    }
    QFileDialog dialog(nullptr, caption, QStringLiteral("/home"), QString());
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    ApplyThemedFileDialogLook(dialog);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        return dialog.selectedFiles().first();
    return QString();
}
