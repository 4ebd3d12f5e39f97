#include "ui/kit/ThemedMenuStyle.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "imaging/LostVolumeScanWdgt.h"
#include "ui/main/MainWindow.h"

#include <QWidget>

#include <array>

namespace {

struct MenuColours
{
    const char *background;
    const char *text;
    const char *border;
    const char *selection;
    const char *disabled;
};

const MenuColours kDarkMenu{"#3A3A3A", "#BFBFBF", "#5D5D5D", "#285BB7", "#89A2B8"};
const MenuColours kLightMenu{"#ECE8E8", "#616161", "#5D5D5D", "#285BB7", "#89A2B8"};

// A Vibrant family of pages, named by the main window's page-id members.
struct VibrantMenuFamily
{
    std::array<int MainWindow::*, 4> pages;
    MenuColours colours;
};

#define SX_VIBRANT(background) {background, "#E2EAFF", "#7A8FC4", "#01A9FF", "#89A2B8"}
const VibrantMenuFamily kScanResultFamily{{&MainWindow::ScanResultPageId}, SX_VIBRANT("#596B9F")};
const VibrantMenuFamily kRecoverFromFamily{{&MainWindow::RecoverFromPageId, &MainWindow::LostVolumeSearchPageId},
                                           SX_VIBRANT("#4D859B")};
const VibrantMenuFamily kVibrantFamilies[] = {
    kScanResultFamily,
    {{&MainWindow::WhatToRecoverPageId}, SX_VIBRANT("#7A7AA4")},
    kRecoverFromFamily,
    {{&MainWindow::CreateImagePageId, &MainWindow::ImageCreationPageId}, SX_VIBRANT("#699091")},
    {{&MainWindow::GeneralPageId}, SX_VIBRANT("#6074A8")},
    {{&MainWindow::RawFileFormatsPageId}, SX_VIBRANT("#B77F89")},
    {{&MainWindow::ZozozudiFromImagePageId}, SX_VIBRANT("#796FAB")},
    {{&MainWindow::ResumeZozozudiPageId}, SX_VIBRANT("#9F769E")},
    {{&MainWindow::CreateZozozudiDrivePageId}, SX_VIBRANT("#287A96")},
    {{&MainWindow::VirtualMachinePageId, &MainWindow::VirtualMachineDrivePageId}, SX_VIBRANT("#758D57")},
    {{&MainWindow::RAIDMainPageId, &MainWindow::RAIDZozozudiPageId}, SX_VIBRANT("#216CA4")},
    {{&MainWindow::ForensicHashSettingsPageId}, {"#347A76", "#BEE6E4", "#59A29D", "#01A9FF", "#ECFBE8"}},
    {{&MainWindow::ForensicCalculateHashPageId, &MainWindow::ForensicHashResultPageId},
     {"#817CB5", "#E2E0F8", "#A7A4D2", "#01A9FF", "#ECFBE8"}},
    {{&MainWindow::ForensicLoadImagePageId, &MainWindow::ForensicDiskImagePageId},
     {"#789D6D", "#ECFBE8", "#A2C797", "#01A9FF", "#ECFBE8"}},
    {{&MainWindow::ForensicDriveListPageId, &MainWindow::ForensicFormPageId,
      &MainWindow::ForensicImageOptionsPageId, &MainWindow::ForensicImagingPageId},
     {"#66544D", "#ECFBE8", "#A8897E", "#01A9FF", "#ECFBE8"}},
};
#undef SX_VIBRANT

const VibrantMenuFamily *FamilyOf(const MainWindow &window, int pageId)
{
    for (const VibrantMenuFamily &family : kVibrantFamilies) {
        for (int MainWindow::*page : family.pages) {
            if (page && window.*page == pageId)
                return &family;
        }
    }
    return nullptr;
}

// The lost-partition scan page shows the colours of the flow that opened
// it: these pages keep their own, any other source gives RecoverFrom's.
const VibrantMenuFamily *LostVolumeScanFamily(const MainWindow &window)
{
    const int source = window.LostVolumeScanPage ? window.LostVolumeScanPage->GetSourcePageId() : 0;
    for (int MainWindow::*page : {&MainWindow::ZozozudiFromImagePageId, &MainWindow::ImageCreationPageId,
                                  &MainWindow::ResumeZozozudiPageId, &MainWindow::VirtualMachineDrivePageId,
                                  &MainWindow::RAIDZozozudiPageId, &MainWindow::ForensicDiskImagePageId}) {
        if (source == window.*page)
            return FamilyOf(window, source);
    }
    return &kRecoverFromFamily;
}

const MenuColours *VibrantColours(int pageId)
{
    gApp.DialogParent = gApp.MainWnd;
    const MainWindow *window = gApp.MainWnd;
    if (!window)
        return &kScanResultFamily.colours;
    const VibrantMenuFamily *family =
        pageId == window->LostVolumeScanPageId ? LostVolumeScanFamily(*window) : FamilyOf(*window, pageId);
    return family ? &family->colours : nullptr;
}

QString MenuSheet(const MenuColours &c, bool rightArrow)
{
    QString sheet =
        QStringLiteral("QMenu {background-color:%1;color:%2;border: 1px solid;border-color: %3;padding-left: 5px;"
                       "padding-right: 5px;border-radius: 5px;spacing: 5px;padding-top: 5px;padding-bottom: 5px;}"
                       "QMenu::item {background-color:%1;color:%2;padding:5px 20px;border-radius: 5px;}"
                       "QMenu::item:selected {background-color:%4;color:#FFFFFF;border-radius: 5px;}"
                       "QMenu::item:disabled{background-color:%1;color:%5;border-radius: 5px;}")
            .arg(QLatin1String(c.background), QLatin1String(c.text), QLatin1String(c.border),
                 QLatin1String(c.selection), QLatin1String(c.disabled));
    if (rightArrow)
        sheet += QStringLiteral("QMenu::right-arrow { image: url(:/images/Res/Rainbow/img_BranchClosed_LVS.png);}");
    return sheet;
}

} // namespace

void SetThemedMenuStyle(QWidget *menu, int pageId)
{
    const MenuColours *colours = nullptr;
    switch (gApp.Theme) {
    case ThemeDark: colours = &kDarkMenu; break;
    case ThemeLight: colours = &kLightMenu; break;
    case ThemeVibrant: colours = VibrantColours(pageId); break;
    default: break;
    }
    if (colours && menu)
        menu->setStyleSheet(MenuSheet(*colours, gApp.Theme == ThemeVibrant));
}
