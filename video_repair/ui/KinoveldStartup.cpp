/*
 * Starts the program and runs it until the event loop ends. RunKinoveld settles the product,
 * settings and scale first, then creates the application, installs the translators, takes the
 * single-instance lock and only then builds the main window. The results go into gRepairProgram
 * and gKinoveld, which the windows read, so these steps must come before the first window.
 */
#include "video_repair/ui/KinoveldStartup.h"

#include "core/StartupChoices.h"
#include "platform/ProgramOptions.h"
#include "platform/SettingsStore.h"
#include "platform/SingleInstanceLock.h"
#include "ui/repair_kit/RepairProgram.h"
#include "ui/repair_kit/RepairTranslators.h"
#include "video_repair/ui/KinoveldProgram.h"
#include "video_repair/ui/VideoDialogs.h"
#include "video_repair/ui/VideoRepairWindow.h"
#include "ui/screen_place/ScreenPlace.h"
#include "update/UpdateChecker.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QtDebug>

int InstallVideoTranslators(int language, const QString &programDir, const QString &qtDir)
{
    // An index outside the language table installs nothing and returns 0.
    if (language < 0 || language >= kLanguageCount)
        return 0;
    // The order matters because Qt asks the translator installed last first: a text found in both
    // catalogues comes from that one.
    const bool programFirst = language == LanguageEN || language == LanguageDU || language == LanguageBR
                              || language == LanguageHI;
    return InstallRepairTranslators(language, programDir + QStringLiteral("/VideoTranslation/") + LanguageCode(language),
                                    qtDir, programFirst ? CatalogueOrder::ProgramFirst : CatalogueOrder::QtFirst);
}

void InstallKinoveldUpdateChecker()
{
    VideoRepairWindow::CreateUpdateChecker = [](QWidget *window) -> QWidget * {
        update::UpdateHost host = update::HostOf(update::UpdateProgram::Kinoveld, gRepairProgram.SettingsRegPath,
                                                 gRepairProgram.LanguageCode(), window,
                                                 gRepairProgram.PictureFolder() + QStringLiteral("img_SoftwareUpdate.png"));
        // The flag is copied for this check and cleared when the check ends, so the next one does
        // not count as asked for by the user.
        host.askedByUser = gKinoveld.UpdateCheckRequested;
        host.checkEnded = [] { gKinoveld.UpdateCheckRequested = false; };
        // The pointer turns null when the window is destroyed, so a message that arrives later is
        // dropped.
        const QPointer<VideoRepairWindow> owner = qobject_cast<VideoRepairWindow *>(window);
        host.showMessage = [owner](const QString &title, const QString &text) {
            if (owner)
                owner->ShowUpdateNotice(title, text);
        };
        return new update::QCheckUpdate(host, window);
    };
}

int RunKinoveld(int argc, char **argv)
{
    // An answer of 0 or more ends the run with that exit code; a negative one lets the start go
    // on.
    if (const int answered = platform::BeginProgram(
            argc, argv, {"Kinoveld", "Repair damaged MP4, MOV and other video files", "kinoveld", false});
        answered >= 0)
        return answered;
    gRepairProgram.Product = RepairProduct::Kinoveld;
    gRepairProgram.SettingsRegPath = KinoveldKeyPath();
    gKinoveld.UiScale = PrepareRepairScreenScale();
    gRepairProgram.Scale = gKinoveld.UiScale;

    // Qt needs this attribute before the QApplication exists.
    QCoreApplication::setAttribute(Qt::AA_DisableHighDpiScaling);
    QApplication app(argc, argv);
    screenplace::KeepWindowsOnScreen(app);
    BeginRepairApplication(QStringLiteral("Kinoveld"));

    const QString folder = gRepairProgram.ProgramFolder();
    gKinoveld.PlayerPath = QStandardPaths::findExecutable(QStringLiteral("mplayer"));
    gKinoveld.PlayerKind = 3;
    gKinoveld.ToolsFolder = folder + QStringLiteral("/Libmp4");

    const int language = KinoveldLanguage(gRepairProgram.ProductKey()->Value(QStringLiteral("LanguageType"), 0).toInt());
    gRepairProgram.SetLanguage(LanguageCode(language));
    InstallVideoTranslators(language, gRepairProgram.DataFolder(), QLibraryInfo::location(QLibraryInfo::TranslationsPath));

    // A lock file, not shared memory: a crashed run leaves a stale lock that
    // the next start takes over.
    platform::SingleInstanceLock lock(KinoveldInstanceKey());
    // The translators are already installed, so the notice can appear in the user's language. The
    // lock is a local of this function and stays held until it returns.
    if (!lock.TryLock()) {
        const QString text = QCoreApplication::translate("main", "Kinoveld is already running.");
        qInfo().noquote() << text;
        InfoDlgClass notice;
        notice.SetMessage(text);
        CenterOnDesktop(&notice);
        notice.exec();
        return 0;
    }
    qDebug() << "Application started successfully.";

    InstallKinoveldUpdateChecker();
    // Locals are destroyed in reverse order, so the window goes before the lock and the
    // application.
    VideoRepairWindow window;
    CenterOnDesktop(&window);
    window.StartFadeIn();
    window.show();
    window.FinishStartUp();
    return app.exec();
}
