// The language menus of both pages' flag buttons and the language switch:
// the choice is stored for this program and its siblings, the other
// languages' catalogues go out, the chosen pair comes in, and the window is
// laid out for the new language.
#include "video_repair/ui/VideoRepairWindow.h"

#include "core/StartupChoices.h"
#include "platform/SettingsStore.h"
#include "ui/repair_kit/RepairLanguageMenu.h"
#include "ui/repair_kit/RepairProgram.h"
#include "ui/repair_kit/RepairTranslators.h"
#include "video_repair/ui/KinoveldProgram.h"
#include "video_repair/ui/VideoLayouts.h"

#include <QLibraryInfo>
#include <QMenu>
#include <QPushButton>

QString VideoRepairWindow::LanguageFlagSheet(float scale, bool secondPage)
{
    // Normal, hover (the first page only) and disabled pictures of each set.
    static const char *const kPictures[2][3][3] = {
        {{"Lang- FlagNormal.bmp", "Lang- Flag 1.bmp", "Lang- Flag disable.bmp"},
         {"Lang- Flag 125 hot.bmp", "Lang- Flag hover.bmp", "Lang- Flag disable.bmp"},
         {"Lang- Flag N.bmp", "Lang- Flag 150 hot.bmp", "Lang- Flag disable 150 hot.bmp"}},
        {{"Lang- Flag 1.bmp", nullptr, "Lang- Flag disable.bmp"},
         {"Lang- Flag 125 hot.bmp", nullptr, "Lang- Flag disable.bmp"},
         {"Lang- Flag 150 hot.bmp", nullptr, "Lang- Flag disable 150 hot.bmp"}}};
    const int set = scale == 1.0f ? 0 : scale == 1.25f ? 1 : scale >= 1.5f ? 2 : -1;
    if (set < 0)
        return QString();
    const QString folder = PictureFolderOf(scale);
    const auto &pictures = kPictures[secondPage ? 1 : 0][set];
    QString sheet = QStringLiteral("QPushButton:enabled {border-image: url(%1%2);}").arg(folder, QLatin1String(pictures[0]));
    if (pictures[1])
        sheet += QStringLiteral("QPushButton:hover { border-image: url(%1%2);}").arg(folder, QLatin1String(pictures[1]));
    sheet += QStringLiteral("QPushButton:disabled { border-image: url(%1%2);}QPushButton::menu-indicator{image:none;}")
                 .arg(folder, QLatin1String(pictures[2]));
    return sheet;
}

QMenu *VideoRepairWindow::BuildLanguageMenu(bool secondPage)
{
    QMenu *menu = BuildRepairLanguageMenu(
        this, "VideoRepairWindow", [this, secondPage](int language) { SwitchLanguage(language, secondPage); });
    // The stored language, English for a value outside 0 to 10.
    const int stored = gRepairProgram.ProductKey()->Value(QStringLiteral("LanguageType"), 0).toInt();
    gRepairProgram.SetLanguage(LanguageCode(KinoveldLanguage(stored)));
    MarkRepairLanguage(menu, KinoveldLanguage(stored));
    return menu;
}

void VideoRepairWindow::CreateMenuBar()
{
    LanguageBtn_1->setToolTip(tr("Languages"));
    PlaceRepairLanguageFlag(LanguageBtn_1, 70, gRepairProgram.Scale);
    LanguageBtn_1->setStyleSheet(LanguageFlagSheet(gRepairProgram.Scale, false));
    delete LanguageMenu_1;
    LanguageMenu_1 = BuildLanguageMenu(false);
    LanguageBtn_1->setMenu(LanguageMenu_1);
}

void VideoRepairWindow::CreateMenuBar2()
{
    LanguageBtn_2->setToolTip(tr("Languages"));
    PlaceRepairLanguageFlag(LanguageBtn_2, 96, gRepairProgram.Scale);
    LanguageBtn_2->setStyleSheet(LanguageFlagSheet(gRepairProgram.Scale, true));
    LanguageBtn_2->setEnabled(false);
    // The previous run's menu goes with its entries.
    QMenu *previous = LanguageMenu_2;
    LanguageMenu_2 = BuildLanguageMenu(true);
    LanguageBtn_2->setMenu(LanguageMenu_2);
    if (previous)
        previous->deleteLater();
    LanguageBtn_2->show();
    // The repair page offers no language change: its flag stays greyed.
    LanguageBtn_2->setEnabled(false);
}

void VideoRepairWindow::UpdateLanguageMenu()
{
    MarkLanguage(LanguageMenu_1);
}

void VideoRepairWindow::UpdateLanguageMenu2()
{
    MarkLanguage(LanguageMenu_2);
}

void VideoRepairWindow::MarkLanguage(QMenu *menu)
{
    const int language = gRepairProgram.LanguageIndex();
    ApplyLanguageGeometry(language);
    MarkRepairLanguage(menu, language);
}

void VideoRepairWindow::SwitchLanguage(int language, bool secondPage)
{
    StoreRepairLanguage(language);
    if (secondPage)
        UpdateLanguageMenu2();
    else
        UpdateLanguageMenu();
    // Qt's catalogue first, then the program's, which is then asked first.
    SwitchRepairTranslators(language,
                            gRepairProgram.DataFolder() + QStringLiteral("/VideoTranslation/")
                                + LanguageCode(language),
                            QLibraryInfo::location(QLibraryInfo::TranslationsPath), CatalogueOrder::QtFirst);
}
