// The theme getters of GlobalApp: which page's colours dialogs take in the
// Vibrant theme, and the border, background and text-field sheets of a page.
#include "core/GlobalApp.h"

#include "core/StartupChoices.h"
#include "core/window/MainWindowLink.h"
#include "core/window/MainWindowPage.h"

#include <array>

namespace {

// A Vibrant family of pages (0 ends a family's list).
struct VibrantFamily
{
    std::array<int, 4> pages;
    const char *border;
    const char *background;
    int scrollString;
};

const VibrantFamily kFamilies[] = {
    {{PageWhatToRecover}, "#9494BC", "#7A7AA4", 92},
    {{PageRecoverFrom, PageLostVolumeSearch, PageLostVolumeScan}, "#5F9AB1", "#4D859B", 81},
    {{PageCreateZozozudiDrive}, "#4390AA", "#287A96", 91},
    {{PageResumeZozozudi}, "#AF89AE", "#9F769E", 83},
    {{PageCreateImage, PageImageCreation}, "#84A9AA", "#699091", 84},
    {{PageZozozudiFromImage}, "#8F86BB", "#796FAB", 86},
    {{PageGeneral}, "#7789B7", "#6074A8", 93},
    {{PageRawFileFormats}, "#C5949D", "#B77F89", 87},
    {{PageScanResult}, "#7488C2", "#596B9F", 82},
    {{PageVirtualMachine, PageVirtualMachineDrive}, "#8C9E76", "#758D57", 85},
    {{PageRAIDMain, PageRAIDZozozudi}, "#3A83B9", "#216CA4", 98},
    {{PageForensicHashSettings}, "#418E87", "#367B75", 77},
    {{PageForensicCalculateHash, PageForensicHashResult}, "#9FA8DC", "#838CC4", 96},
    {{PageForensicLoadImage, PageForensicDiskImage}, "#74B489", "#639874", 94},
    {{PageForensicDriveList, PageForensicForm, PageForensicImageOptions, PageForensicImaging},
     "#A8897E",
     "#66544D",
     97},
};
// Any other id, or no main window yet.
const VibrantFamily kDefaultFamily = {{}, "#9494BC", "#7A7AA4", 77};

// The family of a page id, in the table's order; the main window becomes
// the dialog parent.
const VibrantFamily &FamilyOf(int pageId)
{
    gApp.DialogParent = MainWindowWidget();
    if (!gApp.MainWnd || pageId == 0)
        return kDefaultFamily;
    for (const VibrantFamily &family : kFamilies) {
        for (int page : family.pages) {
            if (page == pageId)
                return family;
        }
    }
    return kDefaultFamily;
}

} // namespace

int GlobalApp::GetCurrentPageId()
{
    if (Theme != ThemeVibrant)
        return 0;
    DialogParent = MainWindowWidget();
    if (!MainWnd)
        return 1;
    const auto &shownPage = TheMainWindowLink().shownPage;
    return shownPage ? shownPage() : 1;
}

QString GlobalApp::GetDialogBorderStyle(int pageId, bool mainWindow)
{
    const char *colour = nullptr;
    switch (Theme) {
    case ThemeVibrant:
        colour = FamilyOf(pageId).border;
        break;
    case ThemeDark:
        colour = "#505050";
        break;
    case ThemeLight:
        colour = mainWindow && pageId != 100 ? "#D5D5D5" : "#D1D7E1";
        break;
    default:
        return QString();
    }
    return QStringLiteral("border:1px solid %1;").arg(QLatin1String(colour));
}

QString GlobalApp::GetPageBackgroundStyle(int pageId)
{
    if (Theme != ThemeVibrant)
        return QString();
    return QStringLiteral("background: qlineargradient(x1:0 y1:0, x2:0 y2:1, stop:0 %1, stop:1 %1);")
        .arg(QLatin1String(FamilyOf(pageId).background));
}

QString GlobalApp::GetTextEditStyle(int pageId)
{
    switch (Theme) {
    case ThemeVibrant:
        return ThemeStyleStrings[size_t(FamilyOf(pageId).scrollString)];
    case ThemeDark:
        return ThemeStyleStrings[77];
    case ThemeLight:
        return ThemeStyleStrings[79];
    default:
        return QString();
    }
}
