/*
 * Starts the photo repair program and runs it until its window closes. RunMendolith fills the
 * shared gRepairProgram first, then creates the application, reads the stored language, installs
 * its catalogues and takes the one-instance lock before any window is built. The other functions
 * supply what it needs: the settings path, the lock key, the catalogues and the factory for the
 * update checker. The order matters, because later steps read what earlier ones stored in
 * gRepairProgram.
 */
#include "photo_repair/ui/MendolithStartup.h"

#include "core/StartupChoices.h"
#include "photo_repair/ui/BrowseRepairDlg.h"
#include "photo_repair/ui/ToolBarFlags.h"
#include "platform/Platform.h"
#include "platform/ProgramOptions.h"
#include "platform/SettingsStore.h"
#include "platform/SingleInstanceLock.h"
#include "ui/repair_kit/RepairProgram.h"
#include "ui/repair_kit/RepairTranslators.h"
#include "ui/screen_place/ScreenPlace.h"
#include "update/UpdateChecker.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPointer>
#include <QtDebug>

QString MendolithKeyPath()
{
    return QStringLiteral(R"(HKEY_LOCAL_MACHINE\Software\Wow6432Node\Salvorix\Zaro Roravuzo\Mendolith)");
}

QString MendolithInstanceKey()
{
    return QStringLiteral("3f0b7c52-94d1-4e6a-b2c8-5d17e0a9c641");
}

int InstallPhotoTranslators(int language, const QString &programDir, const QString &qtDir)
{
    // Checked before LanguageCode is asked for a folder name: -1 or kLanguageCount itself returns
    // 0 with nothing loaded.
    if (language < 0 || language >= kLanguageCount)
        return 0;
    return InstallRepairTranslators(language, programDir + QStringLiteral("/PhotoTranslation/") + LanguageCode(language),
                                    qtDir, language == LanguageEN ? CatalogueOrder::ProgramFirst : CatalogueOrder::QtFirst);
}

void UsePhotoRepairFonts()
{
    UseRepairProgramFonts();
}

void InstallMendolithUpdateChecker()
{
    BrowseRepairDlg::CreateUpdateChecker = [](QWidget *window) -> QObject * {
        update::UpdateHost host = update::HostOf(update::UpdateProgram::Mendolith, gRepairProgram.SettingsRegPath,
                                                 gRepairProgram.LanguageCode(), window,
                                                 gRepairProgram.PictureFolder() + QStringLiteral("img_SoftwareUpdate.png"));
        host.askedByUser = UpdateRequest::UpdateAskedByUser;
        // The request flag is program-wide, so it is cleared when the check ends; otherwise the
        // next check would also count as asked for by the user.
        host.checkEnded = [] { UpdateRequest::UpdateAskedByUser = false; };
        // The cast gives null for another kind of window, and QPointer turns null when the window
        // is destroyed. A message that arrives late is then dropped instead of reaching a dead
        // window.
        const QPointer<BrowseRepairDlg> owner = qobject_cast<BrowseRepairDlg *>(window);
        host.showMessage = [owner](const QString &title, const QString &text) {
            if (owner)
                owner->ShowUpdateNotice(title, text);
        };
        return new update::QCheckUpdate(host, window);
    };
}

int RunMendolith(int argc, char **argv)
{
    // A result of 0 or more is the exit code and ends the program here; a negative one means carry
    // on.
    if (const int answered = platform::BeginProgram(
            argc, argv, {"Mendolith", "Repair damaged JPEG photos", "mendolith", false});
        answered >= 0)
        return answered;
    gRepairProgram.Product = RepairProduct::Mendolith;
    gRepairProgram.SettingsRegPath = MendolithKeyPath();
    gRepairProgram.Scale = PrepareRepairScreenScale();

    // Qt reads this attribute while the application object is constructed, so it has to be set
    // before the next line.
    QCoreApplication::setAttribute(Qt::AA_DisableHighDpiScaling);
    QApplication app(argc, argv);
    screenplace::KeepWindowsOnScreen(app);
    BeginRepairApplication(QStringLiteral("Mendolith"));

    // A missing LanguageType reads as 0.
    const int language = gRepairProgram.ProductKey()->Value(QStringLiteral("LanguageType"), 0).toInt();
    gRepairProgram.SetLanguage(LanguageCode(language));
    InstallPhotoTranslators(language, gRepairProgram.DataFolder(),
                            QLibraryInfo::location(QLibraryInfo::TranslationsPath));

    // Taken after the translators are installed, so the message below can appear in the user's
    // language. As a local object the lock lives until this function returns, which covers the
    // whole event loop.
    platform::SingleInstanceLock lock(MendolithInstanceKey());
    if (!lock.TryLock()) {
        QMessageBox::information(nullptr, QString(), QCoreApplication::translate("main", "Mendolith already running."),
                                 QMessageBox::Ok);
        return 0;
    }
    qDebug() << "Application started successfully.";

    // Set before the window exists, so the window can rely on the factory from its first moment.
    InstallMendolithUpdateChecker();
    BrowseRepairDlg window;
    window.CentreOnDesktop();
    window.show();
    return app.exec();
}
