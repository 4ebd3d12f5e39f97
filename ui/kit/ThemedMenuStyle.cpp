/*
 * Styles a popup menu to match the theme and, in Vibrant, the page it belongs to.
 * SetThemedMenuStyle() picks a set of five colours, and MenuSheet() writes them into one style
 * sheet. Dark and Light have one fixed set each; Vibrant searches a table of page families, with a
 * detour for the lost-partition scan page, whose colours depend on the page that led to it.
 */
#include "ui/kit/ThemedMenuStyle.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "core/window/MainWindowLink.h"
#include "core/window/MainWindowPage.h"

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

// A Vibrant family of pages (0 ends a family's list).
struct VibrantMenuFamily
{
    // Places not named in an initialiser become 0; a family of four pages fills the array and has
    // no 0 at its end, so a loop must go by the array's size.
    std::array<int, 4> pages;
    MenuColours colours;
};

#define SX_VIBRANT(background) {background, "#E2EAFF", "#7A8FC4", "#01A9FF", "#89A2B8"}
// Also used by name outside the table, as the fallback when there is no main window.
const VibrantMenuFamily kScanResultFamily{{PageScanResult}, SX_VIBRANT("#596B9F")};
const VibrantMenuFamily kRecoverFromFamily{{PageRecoverFrom, PageLostVolumeSearch}, SX_VIBRANT("#4D859B")};
const VibrantMenuFamily kVibrantFamilies[] = {
    kScanResultFamily,
    {{PageWhatToRecover}, SX_VIBRANT("#7A7AA4")},
    kRecoverFromFamily,
    {{PageCreateImage, PageImageCreation}, SX_VIBRANT("#699091")},
    {{PageGeneral}, SX_VIBRANT("#6074A8")},
    {{PageRawFileFormats}, SX_VIBRANT("#B77F89")},
    {{PageZozozudiFromImage}, SX_VIBRANT("#796FAB")},
    {{PageResumeZozozudi}, SX_VIBRANT("#9F769E")},
    {{PageCreateZozozudiDrive}, SX_VIBRANT("#287A96")},
    {{PageVirtualMachine, PageVirtualMachineDrive}, SX_VIBRANT("#758D57")},
    {{PageRAIDMain, PageRAIDZozozudi}, SX_VIBRANT("#216CA4")},
    {{PageForensicHashSettings}, {"#347A76", "#BEE6E4", "#59A29D", "#01A9FF", "#ECFBE8"}},
    {{PageForensicCalculateHash, PageForensicHashResult}, {"#817CB5", "#E2E0F8", "#A7A4D2", "#01A9FF", "#ECFBE8"}},
    {{PageForensicLoadImage, PageForensicDiskImage}, {"#789D6D", "#ECFBE8", "#A2C797", "#01A9FF", "#ECFBE8"}},
    {{PageForensicDriveList, PageForensicForm, PageForensicImageOptions, PageForensicImaging},
     {"#66544D", "#ECFBE8", "#A8897E", "#01A9FF", "#ECFBE8"}},
};
#undef SX_VIBRANT

const VibrantMenuFamily *FamilyOf(int pageId)
{
    // The unused places in the table hold 0, so without this check page 0 would match the first
    // family, that of the scan result.
    if (pageId == 0)
        return nullptr;
    for (const VibrantMenuFamily &family : kVibrantFamilies) {
        for (int page : family.pages) {
            if (page == pageId)
                return &family;
        }
    }
    return nullptr;
}

// The lost-partition scan page shows the colours of the flow that opened
// it: these pages keep their own, any other source gives RecoverFrom's.
const VibrantMenuFamily *LostVolumeScanFamily()
{
    const auto &sourceOf = TheMainWindowLink().lostVolumeScanSource;
    const int source = sourceOf ? sourceOf() : 0;
    // Each of these pages has a row in the table, so FamilyOf() finds it; a page added here needs
    // a row too, or its menu gets no colours.
    for (int page : {PageZozozudiFromImage, PageImageCreation, PageResumeZozozudi, PageVirtualMachineDrive,
                     PageRAIDZozozudi, PageForensicDiskImage}) {
        if (source == page)
            return FamilyOf(source);
    }
    return &kRecoverFromFamily;
}

const MenuColours *VibrantColours(int pageId)
{
    // A side effect of each Vibrant call, with or without a main window: the shared dialog parent
    // is set anew.
    gApp.DialogParent = MainWindowWidget();
    if (!gApp.MainWnd)
        return &kScanResultFamily.colours;
    // PageLostVolumeScan has no row of its own, hence the detour. A page found in no family gives
    // null, and the menu then keeps the sheet it had.
    const VibrantMenuFamily *family = pageId == PageLostVolumeScan ? LostVolumeScanFamily() : FamilyOf(pageId);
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
    // The arrow picture goes with Vibrant alone; in the other themes this sheet leaves the submenu
    // arrow unstyled.
    if (colours && menu)
        menu->setStyleSheet(MenuSheet(*colours, gApp.Theme == ThemeVibrant));
}
