// The option menu in step with the main window: the selection (one option
// checked, its picture selected, the menu's background and text palette of
// the theme), the option clicks that select and switch the page, and the
// hand-offs that the scan bar, the pages' Back, dialogs and the return from
// the scan result page go through before the main window switches.
// GlobalApp::PageTransitionBusy keeps a second switch from starting while a
// slide runs; a guarded call that meets it is dropped.
#include "ui/main/CustomZozozudiOptionWidget.h"

#include "ui/main/AfterPageSlide.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "ui/kit/OptionButtons.h"
#include "ui/main/MainWindow.h"
#include "ui/setup/RecoverFromWdgt.h"

#include <QFrame>

using Menu = CustomZozozudiOptionWidget;

namespace {

// The option-menu background sheets (numbers of GlobalApp::ThemeStyleStrings)
// of the Vibrant theme; Dark and Light have one each for every option.
int VibrantBackground(Menu::Background background)
{
    switch (background) {
    case Menu::Background::WhatToRecover: return 18;
    case Menu::Background::RecoverFrom: return 19;
    case Menu::Background::CreateImage: return 20;
    case Menu::Background::RecoverFromImage: return 21;
    case Menu::Background::VirtualMachine: return 22;
    case Menu::Background::General: return 23;
    case Menu::Background::RawFileFormats: return 24;
    case Menu::Background::RecoverNonBootPC: return 25;
    case Menu::Background::ResumeZozozudi: return 26;
    case Menu::Background::RAID: return 27;
    case Menu::Background::ForensicSettings: return 61;
    case Menu::Background::CreateHash: return 65;
    case Menu::Background::LoadCase: return 69;
    case Menu::Background::CreateNewCase: return 73;
    case Menu::Background::ScanResult: break;
    }
    return -1;
}

MainWindow *Window()
{
    return gApp.MainWnd;
}

// The main window, which every switch is called on, becomes the parent of
// the next dialog; null while there is no main window.
MainWindow *SwitchingWindow()
{
    MainWindow *window = Window();
    if (window)
        gApp.DialogParent = window;
    return window;
}

} // namespace

// --- Selection -------------------------------------------------------------------------

QString Menu::BackgroundSheet(Background background)
{
    if (background == Background::ScanResult) {
        switch (gApp.Theme) {
        case ThemeVibrant:
            return QStringLiteral("background: qlineargradient(x1:0 y1:0, x2:0 y2:1, stop:0 #609ACE, stop:1 #2F5C87);");
        case ThemeDark: return gApp.ThemeStyleStrings[16];
        case ThemeLight:
            return QStringLiteral("border:0px;background-color: qlineargradient( x1:0 y1:0, x2:0 y2:1, stop:0 "
                                  "#F1F1F1, stop:1 #D5D5D5);");
        default: return QString();
        }
    }
    switch (gApp.Theme) {
    case ThemeDark: return gApp.ThemeStyleStrings[16];
    case ThemeLight: return gApp.ThemeStyleStrings[17];
    case ThemeVibrant: return gApp.ThemeStyleStrings[size_t(VibrantBackground(background))];
    default: return QString();
    }
}

void Menu::SetBackground(Background background)
{
    // Another theme value leaves the frame as it is; the palette follows.
    if (gApp.Theme == ThemeDark || gApp.Theme == ThemeLight || gApp.Theme == ThemeVibrant)
        OptionsFrame->setStyleSheet(BackgroundSheet(background));
    ApplyThemePalette();
}

void Menu::Select(CustomOptionButton *option, Background background)
{
    SelectOption(option);
    SetBackground(background);
}

void Menu::UncheckAllOptions()
{
    for (CustomOptionButton *entry : CheckableOptions())
        entry->setChecked(false);
    UpdateOptionIcons();
}

bool Menu::Guard(CustomOptionButton *uncheckWhenBusy, std::function<void()> again)
{
    if (gApp.PageTransitionBusy) {
        if (uncheckWhenBusy)
            uncheckWhenBusy->setChecked(false);
        // A user's click during a slide is taken once the slide is over.
        if (again)
            AfterPageSlide(this, std::move(again));
        return false;
    }
    // Without a main window no slide would ever clear the flag.
    if (Window())
        gApp.PageTransitionBusy = true;
    return true;
}

Menu::Background Menu::ForensicToolBackground()
{
    const ForensicToolEntry *first = ForensicToolAt(1);
    switch (first ? first->ToolId : 0) {
    case 20: return Background::ForensicSettings;
    case 30: return Background::LoadCase;
    default: return Background::CreateHash;
    }
}

void Menu::SelectCreateImageOption() { Select(m_pCreateImage, Background::CreateImage); }
void Menu::SelectCreateForensicImageOption() { Select(m_pCreateNewCase, Background::CreateNewCase); }
void Menu::SelectCreateForensicImageStepOption() { SelectCreateForensicImageOption(); }
void Menu::SelectOtherSelectedOption() { Select(m_pForensicTool, Background::CreateHash); }
void Menu::SelectOnlineNASZozozudiOption() { Select(m_pRecoverNASOnline, Background::RecoverFrom); }
void Menu::SelectRAIDZozozudiOption() { Select(m_pRAIDZozozudi, Background::RAID); }
void Menu::SelectRecoverFromImageOption() { Select(m_pRecoverFromImage, Background::RecoverFromImage); }
void Menu::SelectRecoverFromOption() { Select(m_pRecoverFrom, Background::RecoverFrom); }
void Menu::SelectResumeZozozudiOption() { Select(m_pResumeZozozudi, Background::ResumeZozozudi); }
void Menu::SelectVirtualDriveMountOption() { Select(m_pVirtualMachineZozozudi, Background::VirtualMachine); }

void Menu::SelectForensicLoadImageOption()
{
    // Load Case keeps its state: checked after its own click, unchecked on
    // the way back from the result page of a forensic image.
    for (CustomOptionButton *entry : CheckableOptions()) {
        if (entry != m_pLoadCase)
            entry->setChecked(false);
    }
    UpdateOptionIcons();
    SetBackground(Background::LoadCase);
}

// --- Option clicks that select and switch ------------------------------------------------

void Menu::OnWhatToRecoverClicked()
{
    if (!Guard(m_pWhatToRecover, [this] { OnWhatToRecoverClicked(); }))
        return;
    // The page switch sets the What To Recover background itself.
    SelectOption(m_pWhatToRecover);
    if (MainWindow *window = Window())
        window->GoWhatToRecoverPage();
}

void Menu::OnRecoverFromNonBootingMacClicked()
{
    if (!Guard(m_pRecoverNonBootPC, [this] { OnRecoverFromNonBootingMacClicked(); }))
        return;
    Select(m_pRecoverNonBootPC, Background::RecoverNonBootPC);
    if (MainWindow *window = Window())
        window->ShowCreateZozozudiDrivePage();
}

void Menu::OnGeneralClicked()
{
    if (!Guard(m_pGeneral, [this] { OnGeneralClicked(); }))
        return;
    Select(m_pGeneral, Background::General);
    if (MainWindow *window = Window())
        window->ShowGeneralPage();
}

void Menu::OnFileFormatsClicked()
{
    if (!Guard(m_pAddRawFileFormats, [this] { OnFileFormatsClicked(); }))
        return;
    Select(m_pAddRawFileFormats, Background::RawFileFormats);
    if (MainWindow *window = Window())
        window->ShowRawFileFormatsPage();
}

void Menu::OnForensicSettingsClicked()
{
    if (!Guard(nullptr, [this] { OnForensicSettingsClicked(); }))
        return;
    Select(m_pForensicSettings, Background::ForensicSettings);
    if (MainWindow *window = Window())
        window->ShowForensicHashSettingsPage();
}

void Menu::OnForensicLoadImageClicked()
{
    // Not guarded: the start-up choice of the forensic editions calls it.
    Select(m_pLoadCase, Background::LoadCase);
    if (MainWindow *window = Window())
        window->ShowForensicLoadImagePage();
}

void Menu::OnOtherSelectedOptionClicked()
{
    if (!Guard(nullptr, [this] { OnOtherSelectedOptionClicked(); }))
        return;
    SelectOption(m_pForensicTool);
    SetBackground(ForensicToolBackground());
    MainWindow *window = Window();
    if (!window)
        return;
    const ForensicToolEntry *first = ForensicToolAt(1);
    switch (first ? first->ToolId : 0) {
    case 20: window->ShowVerifyImageByHashPage(); break;
    case 30: window->ShowFindFileByHashPage(); break;
    default: window->ShowForensicCalculateHashPage(); break;
    }
}

void Menu::GoImageCreationPage()
{
    if (!Guard(m_pCreateImage))
        return;
    Select(m_pCreateImage, Background::CreateImage);
    if (MainWindow *window = SwitchingWindow())
        window->SlideToImageCreationPage();
}

// --- Hand-offs -------------------------------------------------------------------------

// Guard (unchecking `own` when busy), mark through `select`, then `go` on
// the main window.
void Menu::ClickHandOff(CustomOptionButton *own, void (Menu::*select)(), void (MainWindow::*go)())
{
    if (!Guard(own, [this, own, select, go] { ClickHandOff(own, select, go); }))
        return;
    (this->*select)();
    if (MainWindow *window = SwitchingWindow())
        (window->*go)();
}

void Menu::OnRecoverFromClicked()
{
    ClickHandOff(m_pRecoverFrom, &Menu::SelectRecoverFromOption, &MainWindow::ShowRecoverFromPage);
}
void Menu::OnResumeZozozudiClicked()
{
    ClickHandOff(m_pResumeZozozudi, &Menu::SelectResumeZozozudiOption, &MainWindow::ShowResumeZozozudiPage);
}
void Menu::OnCreateImageClicked()
{
    ClickHandOff(m_pCreateImage, &Menu::SelectCreateImageOption, &MainWindow::ShowCreateImagePage);
}
void Menu::OnRecoverFromImageClicked()
{
    ClickHandOff(m_pRecoverFromImage, &Menu::SelectRecoverFromImageOption, &MainWindow::ShowZozozudiFromImagePage);
}
void Menu::OnVirtualDriveMountClicked()
{
    ClickHandOff(m_pVirtualMachineZozozudi, &Menu::SelectVirtualDriveMountOption, &MainWindow::ShowVirtualMachinePage);
}
void Menu::OnRAIDZozozudiHomeClicked()
{
    ClickHandOff(m_pRAIDZozozudi, &Menu::SelectRAIDZozozudiOption, &MainWindow::ShowRAIDMainPage);
}
void Menu::OnOnlineNASZozozudiClicked()
{
    ClickHandOff(m_pRecoverNASOnline, &Menu::SelectOnlineNASZozozudiOption, &MainWindow::ShowOnlineNASZozozudiPage);
}
void Menu::OnCreateForensicImageClicked()
{
    ClickHandOff(m_pCreateNewCase, &Menu::SelectCreateForensicImageOption, &MainWindow::ShowForensicDriveListPage);
}
void Menu::SelectForensicHomeAtStart()
{
    ClickHandOff(m_pCreateNewCase, &Menu::SelectCreateForensicImageOption,
                 &MainWindow::ShowForensicDriveListPageAtStart);
}

// Guard, dim, background, switch: the flows that go on to an operation page.
void Menu::OperationHandOff(Background background, void (MainWindow::*go)())
{
    if (!Guard(nullptr))
        return;
    DisableOptions();
    SetBackground(background);
    if (MainWindow *window = SwitchingWindow())
        (window->*go)();
}

void Menu::GoLostVolumeScan()
{
    if (!Guard(nullptr))
        return;
    DisableOptions();
    SelectRecoverFromOption();
    if (MainWindow *window = SwitchingWindow())
        window->SlideToLostVolumeScanPage();
}
void Menu::GoCreatedImageVolumeScan()
{
    OperationHandOff(Background::CreateImage, &MainWindow::SlideToCreatedImageVolumeScanPage);
}
void Menu::GoImageFileVolumeScan()
{
    OperationHandOff(Background::RecoverFromImage, &MainWindow::SlideToImageFileVolumeScanPage);
}
void Menu::GoRAIDVolumeScan() { OperationHandOff(Background::RAID, &MainWindow::SlideToRAIDVolumeScanPage); }
void Menu::GoVirtualDriveVolumeScan()
{
    OperationHandOff(Background::VirtualMachine, &MainWindow::SlideToVirtualDriveVolumeScanPage);
}

void Menu::GoVirtualMachineDrive()
{
    if (!Guard(m_pVirtualMachineZozozudi))
        return;
    DisableOptions();
    SelectVirtualDriveMountOption();
    if (MainWindow *window = SwitchingWindow())
        window->SlideToVirtualMachineDrivePage();
}

void Menu::GoRAIDZozozudiVolumeList()
{
    if (!Guard(nullptr))
        return;
    SelectRAIDZozozudiOption();
    DisableOptions();
    if (MainWindow *window = SwitchingWindow())
        window->SlideToRAIDZozozudiPage();
}

void Menu::GoResumedVolumeScan(QString scanFile)
{
    if (!Guard(nullptr))
        return;
    SetBackground(Background::ResumeZozozudi);
    if (MainWindow *window = SwitchingWindow())
        window->SlideToResumedVolumeScanPage(scanFile);
}

void Menu::GoForensicDiskImagePage()
{
    if (!Guard(nullptr))
        return;
    DisableOptions();
    SelectForensicLoadImageOption();
    if (MainWindow *window = SwitchingWindow())
        window->SlideToForensicDiskImagePage();
}

void Menu::GoForensicImageVolumeScan()
{
    OperationHandOff(Background::LoadCase, &MainWindow::SlideToForensicImageVolumeScanPage);
}

void Menu::GoForensicImageOptions()
{
    ClickHandOff(m_pCreateNewCase, &Menu::SelectCreateForensicImageStepOption,
                 &MainWindow::SlideToForensicImageOptionsPage);
}
void Menu::GoForensicForm()
{
    ClickHandOff(m_pCreateNewCase, &Menu::SelectCreateForensicImageStepOption, &MainWindow::SlideToForensicFormPage);
}
void Menu::GoForensicImaging()
{
    ClickHandOff(m_pCreateNewCase, &Menu::SelectCreateForensicImageStepOption,
                 &MainWindow::SlideToForensicImagingPage);
}

void Menu::GoForensicHashResult()
{
    if (!Guard(nullptr))
        return;
    DisableOptions();
    SelectOtherSelectedOption();
    if (MainWindow *window = SwitchingWindow())
        window->SlideToForensicHashResultPage();
}

// Back on a page: guard, the flow's background, the back switch.
void Menu::BackHandOff(Background background, void (MainWindow::*back)())
{
    if (!Guard(nullptr))
        return;
    SetBackground(background);
    if (MainWindow *window = SwitchingWindow())
        (window->*back)();
}

void Menu::BackToRecoverFrom() { BackHandOff(Background::RecoverFrom, &MainWindow::BackToRecoverFromPage); }
void Menu::BackToCreateImage() { BackHandOff(Background::CreateImage, &MainWindow::BackToCreateImagePage); }
void Menu::BackToRAIDMain() { BackHandOff(Background::RAID, &MainWindow::BackToRAIDMainPage); }
void Menu::BackToVirtualMachine() { BackHandOff(Background::VirtualMachine, &MainWindow::BackToVirtualMachinePage); }
void Menu::BackToForensicLoadImage() { BackHandOff(Background::LoadCase, &MainWindow::BackToForensicLoadImagePage); }
void Menu::BackToForensicDriveList()
{
    BackHandOff(Background::CreateNewCase, &MainWindow::BackToForensicDriveListPage);
}
void Menu::BackToForensicImageOptions()
{
    BackHandOff(Background::CreateNewCase, &MainWindow::BackToForensicImageOptionsPage);
}
void Menu::BackToForensicCalculateHash()
{
    BackHandOff(Background::CreateHash, &MainWindow::BackToForensicCalculateHashPage);
}
void Menu::BackToLostVolumeSearch() { BackHandOff(Background::RecoverFrom, &MainWindow::BackToLostVolumeSearchPage); }
void Menu::BackToZozozudiFromImage()
{
    BackHandOff(Background::RecoverFromImage, &MainWindow::BackToZozozudiFromImagePage);
}
void Menu::BackToImageCreation() { BackHandOff(Background::CreateImage, &MainWindow::BackToImageCreationPage); }
void Menu::BackToResumeZozozudi() { BackHandOff(Background::ResumeZozozudi, &MainWindow::BackToResumeZozozudiPage); }
void Menu::BackToVirtualMachineDrive()
{
    BackHandOff(Background::VirtualMachine, &MainWindow::BackToVirtualMachineDrivePage);
}
void Menu::BackToRAIDZozozudi() { BackHandOff(Background::RAID, &MainWindow::BackToRAIDZozozudiPage); }
void Menu::BackToForensicDiskImage() { BackHandOff(Background::LoadCase, &MainWindow::BackToForensicDiskImagePage); }

// --- Reshows on the way back from the scan result page --------------------------------

void Menu::ReshowHandOff(void (Menu::*select)(), void (MainWindow::*reshow)())
{
    (this->*select)();
    if (MainWindow *window = SwitchingWindow())
        (window->*reshow)();
}

void Menu::ReshowRecoverFrom() { ReshowHandOff(&Menu::SelectRecoverFromOption, &MainWindow::ReshowRecoverFromPage); }
void Menu::ReshowResumeZozozudi()
{
    ReshowHandOff(&Menu::SelectResumeZozozudiOption, &MainWindow::ReshowResumeZozozudiPage);
}
void Menu::ReshowZozozudiFromImage()
{
    ReshowHandOff(&Menu::SelectRecoverFromImageOption, &MainWindow::ReshowZozozudiFromImagePage);
}
void Menu::ReshowImageCreation()
{
    ReshowHandOff(&Menu::SelectCreateImageOption, &MainWindow::ReshowImageCreationPage);
}
void Menu::ReshowRAIDZozozudi() { ReshowHandOff(&Menu::SelectRAIDZozozudiOption, &MainWindow::ReshowRAIDZozozudiPage); }
void Menu::ReshowForensicDiskImage()
{
    ReshowHandOff(&Menu::SelectForensicLoadImageOption, &MainWindow::ReshowForensicDiskImagePage);
}

void Menu::ReshowForensicLoadImage()
{
    gApp.PageTransitionBusy = false;
    SelectForensicLoadImageOption();
    if (MainWindow *window = SwitchingWindow())
        window->ReshowForensicLoadImagePage();
}

void Menu::ReshowLostVolumeScan(int sourcePageId)
{
    switch (sourcePageId) {
    case PageZozozudiFromImage: SelectRecoverFromImageOption(); break;
    case PageCreateImage: SelectCreateImageOption(); break;
    case PageResumeZozozudi: SelectResumeZozozudiOption(); break;
    case PageVirtualMachine: SelectVirtualDriveMountOption(); break;
    case PageRAIDMain: SelectRAIDZozozudiOption(); break;
    case PageForensicLoadImage: SelectForensicLoadImageOption(); break;
    default: SelectRecoverFromOption(); break;
    }
    if (MainWindow *window = SwitchingWindow())
        window->ReshowLostVolumeScanPage(sourcePageId);
}

void Menu::ReshowVirtualMachineDrive(int sourcePageId)
{
    if (sourcePageId == PageResumeZozozudi)
        SelectResumeZozozudiOption();
    else
        SelectVirtualDriveMountOption();
    if (MainWindow *window = SwitchingWindow())
        window->ReshowVirtualMachineDrivePage(sourcePageId);
}

// --- The scan result page ----------------------------------------------------------------

void Menu::OnResultPageShow()
{
    MainWindow *window = SwitchingWindow();
    gApp.PageTransitionBusy = false;
    if (!window)
        return;
    if (gApp.Product == ProductDataRecovery && window->RecoverFromPage
        && window->RecoverFromPage->IsLostPartitionSearchChosen()) {
        SelectRecoverFromOption();
        window->SlideToLostVolumeSearchPage();
        return;
    }
    window->ShowScanResultPage();
}

void Menu::GoScanResult()
{
    gApp.PageTransitionBusy = false;
    UncheckAllOptions();
    SetBackground(Background::ScanResult);
    if (MainWindow *window = SwitchingWindow())
        window->ShowScanResultPage();
}

void Menu::GoScanResultForForensicImage()
{
    gApp.PageTransitionBusy = false;
    UncheckAllOptions();
    SetBackground(Background::LoadCase);
    if (MainWindow *window = SwitchingWindow())
        window->ShowScanResultPageForForensicImage();
}

void Menu::OpenSavedScan(QString scanFile)
{
    UncheckAllOptions();
    SetBackground(Background::ScanResult);
    hide();
    if (MainWindow *window = SwitchingWindow())
        window->ShowResultPageForSavedScan(scanFile);
}

void Menu::OpenSavedVolumeScan(QString scanFile, QString credential, bool credentialKind)
{
    UncheckAllOptions();
    SetBackground(Background::ScanResult);
    hide();
    if (MainWindow *window = SwitchingWindow())
        window->ShowResultPageForSavedVolumeScan(scanFile, credential, credentialKind);
}
