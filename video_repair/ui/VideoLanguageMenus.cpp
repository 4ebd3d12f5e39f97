// The language menus of both pages' flag buttons and the language switch:
// the choice is stored for this program and its siblings, the other
// languages' catalogues go out, the chosen pair comes in, and the window is
// laid out for the new language.
#include "video_repair/ui/VideoRepairWindow.h"

#include "core/StartupChoices.h"
#include "platform/SettingsStore.h"
#include "ui/repair_kit/RepairProgram.h"
#include "ui/repair_kit/RepairTranslators.h"
#include "video_repair/ui/KinoveldProgram.h"
#include "video_repair/ui/VideoLayouts.h"

#include <QAction>
#include <QLibraryInfo>
#include <QMenu>
#include <QPushButton>

namespace {

using Slot = void (VideoRepairWindow::*)();

// By UiLanguage: the entry's text and the slots of the two menus.
struct LanguageEntry
{
    const char *text;
    Slot first, second;
};

const LanguageEntry kLanguageEntries[kLanguageCount] = {
    {QT_TRANSLATE_NOOP("VideoRepairWindow", "English"), &VideoRepairWindow::LoadEnglishLanguages,
     &VideoRepairWindow::LoadEnglishLanguages2},
    {QT_TRANSLATE_NOOP("VideoRepairWindow", "German"), &VideoRepairWindow::LoadGermanLanguages,
     &VideoRepairWindow::LoadGermanLanguages2},
    {QT_TRANSLATE_NOOP("VideoRepairWindow", "French"), &VideoRepairWindow::LoadFrenchLanguages,
     &VideoRepairWindow::LoadFrenchLanguages2},
    {QT_TRANSLATE_NOOP("VideoRepairWindow", "Italian"), &VideoRepairWindow::LoadItalianLanguages,
     &VideoRepairWindow::LoadItalianLanguages2},
    {QT_TRANSLATE_NOOP("VideoRepairWindow", "Spanish"), &VideoRepairWindow::LoadSpanishLanguages,
     &VideoRepairWindow::LoadSpanishLanguages2},
    {QT_TRANSLATE_NOOP("VideoRepairWindow", "Japanese"), &VideoRepairWindow::LoadJapaneseLanguages,
     &VideoRepairWindow::LoadJapaneseLanguages2},
    {QT_TRANSLATE_NOOP("VideoRepairWindow", "Chinese"), &VideoRepairWindow::LoadChineseLanguages,
     &VideoRepairWindow::LoadChineseLanguages2},
    {QT_TRANSLATE_NOOP("VideoRepairWindow", "Korean"), &VideoRepairWindow::LoadKoreanLanguages,
     &VideoRepairWindow::LoadKoreanLanguages2},
    {QT_TRANSLATE_NOOP("VideoRepairWindow", "Dutch"), &VideoRepairWindow::LoadDutchLanguages,
     &VideoRepairWindow::LoadDutchLanguages2},
    {QT_TRANSLATE_NOOP("VideoRepairWindow", "Portuguese Brazil"), &VideoRepairWindow::LoadBrazilLanguages,
     &VideoRepairWindow::LoadBrazilLanguages2},
    {QT_TRANSLATE_NOOP("VideoRepairWindow", "Hindi"), &VideoRepairWindow::LoadHindiLanguages,
     &VideoRepairWindow::LoadHindiLanguages2},
};

int Scaled(int pixels)
{
    return int(float(pixels) * gRepairProgram.Scale);
}

void PlaceFlag(QPushButton *flag, int x)
{
    flag->setGeometry(Scaled(x), Scaled(40), Scaled(20), Scaled(20));
    flag->setFixedSize(Scaled(20), Scaled(20));
}

} // namespace

// The slots differ only in the language and the menu they mark.
#define SX_LANGUAGE_SLOTS(Name, language)                                                                    \
    void VideoRepairWindow::Load##Name##Languages() { SwitchLanguage(language, false); }                     \
    void VideoRepairWindow::Load##Name##Languages2() { SwitchLanguage(language, true); }
SX_LANGUAGE_SLOTS(English, LanguageEN)
SX_LANGUAGE_SLOTS(German, LanguageDE)
SX_LANGUAGE_SLOTS(French, LanguageFR)
SX_LANGUAGE_SLOTS(Italian, LanguageIT)
SX_LANGUAGE_SLOTS(Spanish, LanguageES)
SX_LANGUAGE_SLOTS(Japanese, LanguageJA)
SX_LANGUAGE_SLOTS(Chinese, LanguageCN)
SX_LANGUAGE_SLOTS(Korean, LanguageKO)
SX_LANGUAGE_SLOTS(Dutch, LanguageDU)
SX_LANGUAGE_SLOTS(Brazil, LanguageBR)
SX_LANGUAGE_SLOTS(Hindi, LanguageHI)
#undef SX_LANGUAGE_SLOTS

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
    auto *menu = new QMenu(this);
    for (const LanguageEntry &entry : kLanguageEntries) {
        QAction *action = menu->addAction(tr(entry.text));
        action->setCheckable(true);
        action->setChecked(false);
        connect(action, &QAction::triggered, this, secondPage ? entry.second : entry.first);
    }
    // The stored language, English for a value outside 0 to 10.
    const int stored = gRepairProgram.ProductKey()->Value(QStringLiteral("LanguageType"), 0).toInt();
    gRepairProgram.SetLanguage(LanguageCode(KinoveldLanguage(stored)));
    menu->actions().at(KinoveldLanguage(stored))->setChecked(true);
    return menu;
}

void VideoRepairWindow::CreateMenuBar()
{
    LanguageBtn_1->setToolTip(tr("Languages"));
    PlaceFlag(LanguageBtn_1, 70);
    LanguageBtn_1->setStyleSheet(LanguageFlagSheet(gRepairProgram.Scale, false));
    delete LanguageMenu_1;
    LanguageMenu_1 = BuildLanguageMenu(false);
    LanguageBtn_1->setMenu(LanguageMenu_1);
}

void VideoRepairWindow::CreateMenuBar2()
{
    LanguageBtn_2->setToolTip(tr("Languages"));
    PlaceFlag(LanguageBtn_2, 96);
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
    if (!menu)
        return;
    const QList<QAction *> entries = menu->actions();
    for (QAction *entry : entries)
        entry->setChecked(false);
    entries.at(language)->setChecked(true);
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
