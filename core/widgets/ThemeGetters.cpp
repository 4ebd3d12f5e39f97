// The theme getters of GlobalApp: which page's colours dialogs take in the
// Vibrant theme, and the border, background and text-field sheets of a page.
#include "core/GlobalApp.h"

#include "core/StartupChoices.h"
#include "forensic/ForensicCalculateHashWdgt.h"
#include "forensic/ForensicDiskImageWdgt.h"
#include "forensic/ForensicDriveListWdgt.h"
#include "forensic/ForensicFormWdgt.h"
#include "forensic/ForensicHashResultWdgt.h"
#include "forensic/ForensicHashSettingsWdgt.h"
#include "forensic/ForensicImageOptionsWdgt.h"
#include "forensic/ForensicImagingWdgt.h"
#include "forensic/ForensicLoadImageWdgt.h"
#include "imaging/CreateImageWdgt.h"
#include "imaging/ImageCreationWdgt.h"
#include "imaging/LostVolumeScanWdgt.h"
#include "imaging/LostVolumeSearchWdgt.h"
#include "imaging/ZozozudiFromImage.h"
#include "raid_vm/RAIDMainPageWdgt.h"
#include "raid_vm/RAIDZozozudi.h"
#include "raid_vm/VirtualMachineDriveWindow.h"
#include "raid_vm/VirtualMachineWindow.h"
#include "signatures/editor/RawFileFormatsWdgt.h"
#include "ui/main/GeneralWdgt.h"
#include "ui/main/MainWindow.h"
#include "ui/results/ScanResultPageWdgt.h"
#include "ui/setup/CreateZozozudiDriveWdgt.h"
#include "ui/setup/RecoverFromWdgt.h"
#include "ui/setup/ResumeZozozudiWdgt.h"
#include "ui/setup/WhatToRecoverWdgt.h"

#include <array>

namespace {

// A Vibrant family of pages, named by the main window's page-id members.
struct VibrantFamily
{
    std::array<int MainWindow::*, 4> pages;
    const char *border;
    const char *background;
    int scrollString;
};

const VibrantFamily kFamilies[] = {
    {{&MainWindow::WhatToRecoverPageId}, "#9494BC", "#7A7AA4", 92},
    {{&MainWindow::RecoverFromPageId, &MainWindow::LostVolumeSearchPageId, &MainWindow::LostVolumeScanPageId},
     "#5F9AB1",
     "#4D859B",
     81},
    {{&MainWindow::CreateZozozudiDrivePageId}, "#4390AA", "#287A96", 91},
    {{&MainWindow::ResumeZozozudiPageId}, "#AF89AE", "#9F769E", 83},
    {{&MainWindow::CreateImagePageId, &MainWindow::ImageCreationPageId}, "#84A9AA", "#699091", 84},
    {{&MainWindow::ZozozudiFromImagePageId}, "#8F86BB", "#796FAB", 86},
    {{&MainWindow::GeneralPageId}, "#7789B7", "#6074A8", 93},
    {{&MainWindow::RawFileFormatsPageId}, "#C5949D", "#B77F89", 87},
    {{&MainWindow::ScanResultPageId}, "#7488C2", "#596B9F", 82},
    {{&MainWindow::VirtualMachinePageId, &MainWindow::VirtualMachineDrivePageId}, "#8C9E76", "#758D57", 85},
    {{&MainWindow::RAIDMainPageId, &MainWindow::RAIDZozozudiPageId}, "#3A83B9", "#216CA4", 98},
    {{&MainWindow::ForensicHashSettingsPageId}, "#418E87", "#367B75", 77},
    {{&MainWindow::ForensicCalculateHashPageId, &MainWindow::ForensicHashResultPageId}, "#9FA8DC", "#838CC4", 96},
    {{&MainWindow::ForensicLoadImagePageId, &MainWindow::ForensicDiskImagePageId}, "#74B489", "#639874", 94},
    {{&MainWindow::ForensicDriveListPageId, &MainWindow::ForensicFormPageId,
      &MainWindow::ForensicImageOptionsPageId, &MainWindow::ForensicImagingPageId},
     "#A8897E",
     "#66544D",
     97},
};
// Any other id, or no main window yet.
const VibrantFamily kDefaultFamily = {{}, "#9494BC", "#7A7AA4", 77};

// The family of a page id, compared with the main window's page ids in the
// table's order; the main window becomes the dialog parent.
const VibrantFamily &FamilyOf(int pageId)
{
    gApp.DialogParent = gApp.MainWnd;
    const MainWindow *window = gApp.MainWnd;
    if (!window)
        return kDefaultFamily;
    for (const VibrantFamily &family : kFamilies) {
        for (int MainWindow::*page : family.pages) {
            if (page && window->*page == pageId)
                return family;
        }
    }
    return kDefaultFamily;
}

bool Shown(const QWidget *page)
{
    return page && page->isVisible();
}

} // namespace

int GlobalApp::GetCurrentPageId()
{
    if (Theme != ThemeVibrant)
        return 0;
    DialogParent = MainWnd;
    const MainWindow *w = MainWnd;
    if (!w)
        return 1;
    // The pages in a fixed order; the first one shown wins (during a slide
    // two are). The volume-scan page takes the colours of the flow that
    // opened it. 20, 27 and 28 are not tested.
    if (Shown(w->WhatToRecoverPage))
        return w->WhatToRecoverPageId;
    if (Shown(w->RecoverFromPage))
        return w->RecoverFromPageId;
    if (Shown(w->RawFileFormatsPage))
        return w->RawFileFormatsPageId;
    if (Shown(w->GeneralPage))
        return w->GeneralPageId;
    if (Shown(w->CreateImagePage))
        return w->CreateImagePageId;
    if (Shown(w->LostVolumeScanPage)) {
        const int source = w->LostVolumeScanPage->GetSourcePageId();
        return source != 0 ? source : w->LostVolumeSearchPageId;
    }
    if (Shown(w->LostVolumeSearchPage))
        return w->LostVolumeSearchPageId;
    if (Shown(w->ImageCreationPage))
        return w->ImageCreationPageId;
    if (Shown(ScanResultPage))
        return w->ScanResultPageId;
    if (Shown(w->ZozozudiFromImagePage))
        return w->ZozozudiFromImagePageId;
    if (Shown(w->ResumeZozozudiPage))
        return w->ResumeZozozudiPageId;
    const std::pair<const QWidget *, int> later[] = {
        {w->CreateZozozudiDrivePage, w->CreateZozozudiDrivePageId},
        {w->VirtualMachinePage, w->VirtualMachinePageId},
        {w->VirtualMachineDrivePage, w->VirtualMachineDrivePageId},
        {w->RAIDMainPage, w->RAIDMainPageId},
        {w->RAIDZozozudiPage, w->RAIDZozozudiPageId},
        {w->ForensicLoadImagePage, w->ForensicLoadImagePageId},
        {w->ForensicHashSettingsPage, w->ForensicHashSettingsPageId},
        {w->ForensicCalculateHashPage, w->ForensicCalculateHashPageId},
        {w->ForensicHashResultPage, w->ForensicHashResultPageId},
        {w->ForensicDiskImagePage, w->ForensicDiskImagePageId},
        {w->ForensicDriveListPage, w->ForensicDriveListPageId},
        {w->ForensicImageOptionsPage, w->ForensicImageOptionsPageId},
        {w->ForensicFormPage, w->ForensicFormPageId},
        {w->ForensicImagingPage, w->ForensicImagingPageId},
    };
    for (const auto &page : later) {
        if (Shown(page.first))
            return page.second;
    }
    return 1;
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
