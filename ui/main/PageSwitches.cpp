// The main window's page switches. Every switch runs the same steps, those
// its page needs, in this order: close More Tools, place the scan bar, give
// the bar its mode, progress look or collapse it, apply the chrome set,
// hide the other pages, the page's own steps, set the flow start and the
// target, the option menu's header, the transition, and the lock or unlock
// of the option menu.
#include "ui/main/MainWindow.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "core/window/WindowHelpers.h"
#include "disk/DrivePurge.h"
#include "forensic/ForensicCalculateHashWdgt.h"
#include "forensic/ForensicDiskImageWdgt.h"
#include "forensic/ForensicDriveListWdgt.h"
#include "forensic/ForensicFormWdgt.h"
#include "forensic/ForensicHashResultWdgt.h"
#include "forensic/ForensicImageOptionsWdgt.h"
#include "forensic/ForensicImagingWdgt.h"
#include "forensic/ForensicLoadImageWdgt.h"
#include "imaging/CreateImageWdgt.h"
#include "imaging/ImageCreationWdgt.h"
#include "imaging/LostVolumeScanWdgt.h"
#include "imaging/LostVolumeSearchWdgt.h"
#include "imaging/ZozozudiFromImage.h"
#include "raid_vm/RAIDZozozudi.h"
#include "raid_vm/VirtualMachineDriveWindow.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/KitLabels.h"
#include "ui/main/CustomZozozudiOptionWidget.h"
#include "ui/main/FloatingPanels.h"
#include "ui/main/ThemeChrome.h"
#include "ui/main/WindowFrame.h"
#include "ui/main/myCustomWidgetAction.h"
#include "ui/setup/RecoverFromWdgt.h"
#include "ui/setup/ResumeZozozudiWdgt.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

namespace {

// The chrome sets by the page that names them.
enum ChromeSet : int {
    // Each value is a page id, but a set may serve several pages: SlideToLostVolumeSearchPage
    // applies RecoverFromSet and ShowOnlineNASZozozudiPage applies RawFormatsSet.
    WhatToRecoverSet = PageWhatToRecover,
    RecoverFromSet = PageRecoverFrom,
    NonBootSet = PageCreateZozozudiDrive,
    ResumeSet = PageResumeZozozudi,
    CreateImageSet = PageCreateImage,
    FromImageSet = PageZozozudiFromImage,
    GeneralSet = PageGeneral,
    RawFormatsSet = PageRawFileFormats,
    VirtualMachineSet = PageVirtualMachine,
    RaidSet = PageRAIDMain,
    ForensicSettingsSet = PageForensicHashSettings,
    ForensicToolsSet = PageForensicCalculateHash,
    LoadCaseSet = PageForensicLoadImage,
    NewCaseSet = PageForensicDriveList,
};

// Called before a page rebuilds its drive list, so that the rebuild starts from the purged one.
void PurgeAndRaise(DrivePurge purge)
{
    PurgeDriveList(purge);
    RaiseVisibleTopWindows();
}

} // namespace

// --- Placement ---------------------------------------------------------------------------

QPoint MainWindow::ScanBarPlace(const QRect &window, bool maximised, int menuWidth, int buttonWidth, float scale,
                                bool ownScaling, const QRect &available)
{
    // The bar is centred in the area right of the option menu, then moved 12 left. A window at x
    // 100, 1000 wide, with a menu of 200 and a button of 180 gives dx = 200 + 400 - 90 - 12 = 498,
    // so x is 598. Whether the window is maximised does not matter.
    Q_UNUSED(maximised)
    const int dx = menuWidth + (window.width() - menuWidth) / 2 - buttonWidth / 2 - 12;
    // Distance up from the window's bottom edge; it grows with the scale, so at 1.5 the bar stands
    // one and a half times as high above the edge.
    const float k = kScanBarLift;
    // Parts of the window: placed from its own top wherever it stands.
    Q_UNUSED(ownScaling)
    Q_UNUSED(available)
    return {window.x() + dx, int(float(window.y() + window.height()) - scale * k)};
}

QPoint MainWindow::OptionMenuPlace(const QRect &window, bool maximised, int titleHeight, int stripHeight,
                                   const QRect &available)
{
    // Flush with the window's left edge and 10 pixels below the toolbar strip and title bar: a
    // window at (100, 50) with a strip of 60 and a title of 30 gives (100, 150).
    Q_UNUSED(maximised)
    Q_UNUSED(available)
    return {window.x(), window.y() + stripHeight + titleHeight + 10};
}

void MainWindow::PlaceScanBar()
{
    // Uses the widths the option menu and the action button have now, so a later change to either
    // needs another call.
    ScanBar->move(PanelPoint(ScanBar, ScanBarPlace(geometry(), isMaximized(), OptionMenu->width(), ScanBar->m_pActionButton->width(),
                               gApp.UiScale, gApp.DpiScalingOn != 0, FirstScreenAvailableArea())));
}

void MainWindow::PlaceOptionMenu()
{
    OptionMenu->move(PanelPoint(OptionMenu, 
        OptionMenuPlace(geometry(), isMaximized(), TitleBar->height(), ToolbarStrip->height(), FirstScreenAvailableArea())));
    // Placing the menu also brings it to the front and shows it; PlaceScanBar only moves the bar
    // and leaves its visibility to SetBarMode and SetBarProgress.
    OptionMenu->raise();
    OptionMenu->show();
}

// --- Common steps ------------------------------------------------------------------------

void MainWindow::CloseMoreTools()
{
    // OnClose runs only for a visible panel, which lets switches call this without knowing whether
    // More Tools is open.
    if (MoreToolsPanel->isVisible())
        MoreToolsPanel->OnClose();
}

// Undoes both other looks of the bar: it hides the frame that SetBarProgress shows, and it enables
// and shows the button that WithdrawBarFromUnbuiltPage turns off. The button's item id and the
// bar's mode get the same number and must stay in step.
void MainWindow::SetBarMode(int mode)
{
    ScanBar->ProgressFrame->hide();
    ScanBar->m_pActionButton->SetItemId(unsigned(mode));
    ScanBar->SetMode(mode);
    ScanBar->m_pActionButton->setEnabled(true);
    ScanBar->m_pActionButton->show();
    ScanBar->show();
}

// The counterpart of SetBarMode: progress frame visible, button hidden. The next SetBarMode turns
// this round again, so a switch calls one or the other.
void MainWindow::SetBarProgress(int progressMode, int pageId)
{
    ScanBar->SetProgressMode(progressMode, pageId);
    ScanBar->ProgressFrame->show();
    ScanBar->m_pActionButton->hide();
    ScanBar->show();
}

void MainWindow::CollapseBar(bool byScale)
{
    // The scale is cut to a whole number: 1.5 gives a side of 1, 2.0 a side of 2. The bar is
    // shrunk, not hidden.
    const int side = byScale ? int(gApp.UiScale) : 1;
    ScanBar->setFixedSize(side, side);
    ScanBar->m_pActionButton->setFixedSize(int(95.0f * gApp.UiScale), int(gApp.UiScale));
}

// Leaves the target page alone, neither showing nor hiding it; showing it is left to the steps
// that follow. Ids run from 1 to 28, so a page added with a higher id needs a wider loop here and
// in PrepareRAIDPages.
void MainWindow::HideOtherPages(int target)
{
    for (int id = 1; id <= 28; ++id) {
        if (id != target) {
            if (QWidget *page = PageWidget(id))
                page->hide();
        }
    }
}

// Records where the switch leads. TargetPage changes every time, FlowStartPage only when flowStart
// is true: ShowCreateImagePage stores PageCreateImage in both, and SlideToImageCreationPage then
// moves TargetPage alone, so the start of the flow is still known.
void MainWindow::FinishSwitch(int target, bool flowStart)
{
    if (flowStart)
        FlowStartPage = target;
    TargetPage = target;
    if (OptionMenu->m_pForensicToolAction)
        OptionMenu->m_pForensicToolAction->SetPageStyle(target);
    // Runs after the bar has been set up, because SetBarMode shows and enables the bar and would
    // undo the withdrawal.
    WithdrawBarFromUnbuiltPage(target);
}

void MainWindow::WithdrawBarFromUnbuiltPage(int pageId)
{
    // The raw file formats page has nothing for the bar to start either.
    const QWidget *page = PageWidget(pageId);
    // The bar goes for the raw file formats page in any case, and for another page only if it
    // exists and holds a label named NotAvailableNotice at some depth. A missing page keeps the
    // bar.
    if (pageId != PageRawFileFormats && (!page || !page->findChild<QLabel *>(QStringLiteral("NotAvailableNotice"))))
        return;
    ScanBar->m_pActionButton->setEnabled(false);
    ScanBar->hide();
}

// --- Preparations ------------------------------------------------------------------------

void MainWindow::PrepareRecoverFromPage()
{
    CloseMoreTools();
    PlaceScanBar();
    SetBarMode(2);
    ApplyChromeSheets(RecoverFromSet);
    HideOtherPages(PageRecoverFrom);
    RestylePage(PageRecoverFrom);
    RecoverFromPage->ResetDeepScanSlider();
    RecoverFromPage->OnSetSliderImage();
    // The switch shows once a volume it applies to is ticked.
    RecoverFromPage->HideDeepScanSwitch();
    // Comes after ResetDeepScanSlider, so the reset cannot undo what is loaded here.
    RecoverFromPage->LoadDeepScanSetting();
}

void MainWindow::PrepareZozozudiFromImagePage()
{
    CloseMoreTools();
    PlaceScanBar();
    SetBarMode(7);
    ApplyChromeSheets(FromImageSet);
    HideOtherPages(PageZozozudiFromImage);
    RestylePage(PageZozozudiFromImage);
    ZozozudiFromImagePage->ResetDeepScanSlider();
    ZozozudiFromImagePage->OnSetSliderImage();
    // Each entry, back and reshow included, starts with the volume area hidden and the list of
    // images read again.
    ZozozudiFromImagePage->HideVolumeArea();
    ZozozudiFromImagePage->ReloadImageList();
}

// Does not fill the page: its three callers each run LoadSavedScanList afterwards.
void MainWindow::PrepareResumeZozozudiPage()
{
    CloseMoreTools();
    PlaceScanBar();
    SetBarMode(8);
    ApplyChromeSheets(ResumeSet);
    HideOtherPages(PageResumeZozozudi);
    RestylePage(PageResumeZozozudi);
}

void MainWindow::PrepareImageCreationPage()
{
    PlaceScanBar();
    SetBarMode(10);
    ApplyChromeSheets(CreateImageSet);
    HideOtherPages(PageImageCreation);
}

void MainWindow::PrepareVirtualMachinePage()
{
    CloseMoreTools();
    PlaceScanBar();
    SetBarMode(12);
    ApplyChromeSheets(VirtualMachineSet);
    HideOtherPages(PageVirtualMachine);
    RestylePage(PageVirtualMachine);
}

void MainWindow::PrepareVirtualMachineDrivePage()
{
    CloseMoreTools();
    PlaceScanBar();
    SetBarMode(13);
    // The drive page keeps the chrome of the virtual machine page it belongs to; the bar mode
    // differs, 13 against 12.
    ApplyChromeSheets(VirtualMachineSet);
    HideOtherPages(PageVirtualMachineDrive);
    RestylePage(PageVirtualMachineDrive);
}

void MainWindow::PrepareRAIDPages()
{
    // Sets no bar mode, as the two pages differ: ShowRAIDMainPage uses 18, SlideToRAIDZozozudiPage
    // 19.
    PlaceScanBar();
    ApplyChromeSheets(RaidSet);
    // Both RAID pages stay as they are.
    for (int id = 1; id <= 28; ++id) {
        // HideOtherPages spares a single page, so the loop is repeated here with two exceptions.
        if (id != PageRAIDMain && id != PageRAIDZozozudi) {
            if (QWidget *page = PageWidget(id))
                page->hide();
        }
    }
}

void MainWindow::PrepareForensicLoadImagePage()
{
    CloseMoreTools();
    PlaceScanBar();
    SetBarMode(20);
    ApplyChromeSheets(LoadCaseSet);
    HideOtherPages(PageForensicLoadImage);
}

void MainWindow::PrepareForensicDiskImagePage()
{
    CloseMoreTools();
    PlaceScanBar();
    SetBarMode(25);
    ApplyChromeSheets(LoadCaseSet);
    HideOtherPages(PageForensicDiskImage);
}

// --- Vertical switches (the option menu) -------------------------------------------------

// More Tools closed, the bar placed and set (a mode above 0; 0 collapsed to
// 1 x 1, below 0 collapsed by the scale), the chrome, other pages hidden.
void MainWindow::VerticalSteps(int target, int barMode, int chrome)
{
    CloseMoreTools();
    PlaceScanBar();
    // Examples: 28 sets mode 28; 0 gives a bar of 1 x 1; -1 passes true to CollapseBar and gives 2
    // x 2 at scale 2.
    if (barMode > 0)
        SetBarMode(barMode);
    else
        CollapseBar(barMode < 0);
    ApplyChromeSheets(chrome);
    HideOtherPages(target);
}

void MainWindow::ShowWhatToRecoverPage()
{
    VerticalSteps(PageWhatToRecover, 1, WhatToRecoverSet);
    OptionMenu->OptionsFrame->setStyleSheet(OptionMenuBackgroundFor(PageWhatToRecover));
    RestylePage(PageWhatToRecover);
    FinishSwitch(PageWhatToRecover, false);
    AnimatePageChange();
}

void MainWindow::GoWhatToRecoverPage()
{
    ShowWhatToRecoverPage();
}

void MainWindow::ShowRecoverFromPage()
{
    PrepareRecoverFromPage();
    PurgeAndRaise(DrivePurge::Transient);
    RecoverFromPage->RefreshDriveTiles();
    FinishSwitch(PageRecoverFrom, true);
    AnimatePageChange();
}

void MainWindow::ShowCreateZozozudiDrivePage()
{
    VerticalSteps(PageCreateZozozudiDrive, -1, NonBootSet);
    RestylePage(PageCreateZozozudiDrive);
    FinishSwitch(PageCreateZozozudiDrive, false);
    AnimatePageChange();
}

void MainWindow::ShowResumeZozozudiPage()
{
    PrepareResumeZozozudiPage();
    ResumeZozozudiPage->LoadSavedScanList();
    FinishSwitch(PageResumeZozozudi, true);
    AnimatePageChange();
}

void MainWindow::ShowCreateImagePage()
{
    VerticalSteps(PageCreateImage, 3, CreateImageSet);
    RestylePage(PageCreateImage);
    PurgeAndRaise(DrivePurge::Transient);
    // The selection is dropped before the list is rebuilt, so it cannot point to an entry that is
    // gone.
    CreateImagePage->ResetSelection();
    CreateImagePage->RefreshDriveList();
    FinishSwitch(PageCreateImage, true);
    AnimatePageChange();
}

void MainWindow::ShowZozozudiFromImagePage()
{
    PrepareZozozudiFromImagePage();
    FinishSwitch(PageZozozudiFromImage, true);
    AnimatePageChange();
}

void MainWindow::ShowGeneralPage()
{
    VerticalSteps(PageGeneral, -1, GeneralSet);
    RestylePage(PageGeneral);
    FinishSwitch(PageGeneral, false);
    AnimatePageChange();
}

void MainWindow::ShowRawFileFormatsPage()
{
    // Collapsing the bar is only the first half: FinishSwitch reaches WithdrawBarFromUnbuiltPage,
    // which hides it and disables its button for this page.
    VerticalSteps(PageRawFileFormats, 0, RawFormatsSet);
    RestylePage(PageRawFileFormats);
    FinishSwitch(PageRawFileFormats, false);
    AnimatePageChange();
}

void MainWindow::ShowVirtualMachinePage()
{
    PrepareVirtualMachinePage();
    FinishSwitch(PageVirtualMachine, true);
    AnimatePageChange();
}

void MainWindow::ShowRAIDMainPage()
{
    // Needed here because PrepareRAIDPages does not close the panel. SetBarMode comes after that
    // call, so the bar is in place before it is shown.
    CloseMoreTools();
    PrepareRAIDPages();
    SetBarMode(18);
    RestylePage(PageRAIDMain);
    FinishSwitch(PageRAIDMain, true);
    AnimatePageChange();
}

void MainWindow::ShowForensicHashSettingsPage()
{
    VerticalSteps(PageForensicHashSettings, 0, ForensicSettingsSet);
    RestylePage(PageForensicHashSettings);
    FinishSwitch(PageForensicHashSettings, false);
    AnimatePageChange();
}

void MainWindow::ShowForensicCalculateHashPage()
{
    // The three hash tools, this one, find file by hash and verify image by hash, share
    // ForensicToolsSet and differ in the bar mode: 22, 32 and 33. None of them marks a flow start.
    VerticalSteps(PageForensicCalculateHash, 22, ForensicToolsSet);
    RestylePage(PageForensicCalculateHash);
    FinishSwitch(PageForensicCalculateHash, false);
    AnimatePageChange();
}

void MainWindow::ShowForensicLoadImagePage()
{
    PrepareForensicLoadImagePage();
    RestylePage(PageForensicLoadImage);
    FinishSwitch(PageForensicLoadImage, true);
    AnimatePageChange();
}

void MainWindow::ShowOnlineNASZozozudiPage()
{
    // Borrows the raw file formats chrome. The bar is collapsed here, and FinishSwitch hides it
    // too if the page holds the notice label.
    VerticalSteps(PageOnlineNASZozozudi, 0, RawFormatsSet);
    RestylePage(PageOnlineNASZozozudi);
    FinishSwitch(PageOnlineNASZozozudi, false);
    AnimatePageChange();
}

void MainWindow::ShowForensicDriveListPage()
{
    VerticalSteps(PageForensicDriveList, 28, NewCaseSet);
    RestylePage(PageForensicDriveList);
    PurgeAndRaise(DrivePurge::Transient);
    ForensicDriveListPage->ResetSelection();
    ForensicDriveListPage->ReloadDrives();
    FinishSwitch(PageForensicDriveList, true);
    AnimatePageChange();
}

// The same as ShowForensicDriveListPage but without the purge and the raising of windows. A new
// step for this page has to go into both.
void MainWindow::ShowForensicDriveListPageAtStart()
{
    VerticalSteps(PageForensicDriveList, 28, NewCaseSet);
    RestylePage(PageForensicDriveList);
    ForensicDriveListPage->ResetSelection();
    ForensicDriveListPage->ReloadDrives();
    FinishSwitch(PageForensicDriveList, true);
    AnimatePageChange();
}

void MainWindow::ShowFindFileByHashPage()
{
    VerticalSteps(PageFindFileByHash, 32, ForensicToolsSet);
    RestylePage(PageFindFileByHash);
    FinishSwitch(PageFindFileByHash, false);
    AnimatePageChange();
}

void MainWindow::ShowVerifyImageByHashPage()
{
    VerticalSteps(PageVerifyImageByHash, 33, ForensicToolsSet);
    RestylePage(PageVerifyImageByHash);
    FinishSwitch(PageVerifyImageByHash, false);
    AnimatePageChange();
}

// --- Forward switches --------------------------------------------------------------------

void MainWindow::SlideToLostVolumeSearchPage()
{
    CloseMoreTools();
    PlaceScanBar();
    SetBarMode(5);
    ApplyChromeSheets(RecoverFromSet);
    HideOtherPages(PageLostVolumeSearch);
    RestylePage(PageLostVolumeSearch);
    PurgeAndRaise(DrivePurge::Transient);
    LostVolumeSearchPage->RefreshDriveList();
    FinishSwitch(PageLostVolumeSearch, false);
    SlidePageForward();
}

// Into the volume-scan page from `source`: the bar's progress look (or
// `mode` when `progress` is 0), the chrome, the page told its source.
void MainWindow::VolumeScanSteps(int source, int progress, int progressPage, int mode, int chrome, bool restyle)
{
    CloseMoreTools();
    PlaceScanBar();
    // A progress above 0 wins and mode is then ignored. The resumed scan passes 0 and uses mode
    // 11; the other callers pass 16 or 27.
    if (progress > 0)
        SetBarProgress(progress, progressPage);
    else
        SetBarMode(mode);
    ApplyChromeSheets(chrome);
    HideOtherPages(PageLostVolumeScan);
    // One page serves all these scans, so it is told its source each time before it appears; a
    // leftover source would belong to the previous flow.
    LostVolumeScanPage->SetSourcePageId(source);
    LostVolumeScanPage->ApplyThemeColors(source);
    if (restyle)
        RestylePage(PageLostVolumeScan);
}

void MainWindow::SlideToLostVolumeScanPage()
{
    VolumeScanSteps(PageLostVolumeSearch, 16, PageLostVolumeSearch, 0, RecoverFromSet, true);
    FinishSwitch(PageLostVolumeScan, false);
    SlidePageForward();
}

void MainWindow::SlideToCreatedImageVolumeScanPage()
{
    VolumeScanSteps(PageImageCreation, 16, PageImageCreation, 0, CreateImageSet, false);
    FinishSwitch(PageLostVolumeScan, false);
    SlidePageForward();
}

void MainWindow::SlideToImageFileVolumeScanPage()
{
    VolumeScanSteps(PageZozozudiFromImage, 16, PageZozozudiFromImage, 0, FromImageSet, false);
    FinishSwitch(PageLostVolumeScan, false);
    SlidePageForward();
}

void MainWindow::SlideToVirtualDriveVolumeScanPage()
{
    VolumeScanSteps(PageVirtualMachineDrive, 16, PageVirtualMachineDrive, 0, VirtualMachineSet, false);
    FinishSwitch(PageLostVolumeScan, false);
    SlidePageForward();
}

void MainWindow::SlideToRAIDVolumeScanPage()
{
    VolumeScanSteps(PageRAIDZozozudi, 16, PageRAIDZozozudi, 0, RaidSet, false);
    FinishSwitch(PageLostVolumeScan, false);
    SlidePageForward();
}

void MainWindow::SlideToForensicImageVolumeScanPage()
{
    // Progress look 27 with page id 0, where the scans above use 16 with the id of their source
    // page.
    VolumeScanSteps(PageForensicDiskImage, 27, 0, 0, LoadCaseSet, false);
    FinishSwitch(PageLostVolumeScan, false);
    SlidePageForward();
}

void MainWindow::SlideToResumedVolumeScanPage(QString scanFile)
{
    VolumeScanSteps(PageResumeZozozudi, 0, 0, 11, ResumeSet, false);
    // Runs after VolumeScanSteps, so the page has already been given its source when the saved
    // scan is shown.
    LostVolumeScanPage->ShowSearchHistory(scanFile);
    FinishSwitch(PageLostVolumeScan, false);
    SlidePageForward();
}

void MainWindow::SlideToImageCreationPage()
{
    // The image file first: without one nothing changes and the next
    // click is accepted.
    ImageDestinationPath = CreateImagePage->GetImageDestinationPath();
    if (ImageDestinationPath.isEmpty()) {
        // No transition starts on this path, so the flag must be cleared here; left set, it would
        // hold off the next click.
        gApp.PageTransitionBusy = false;
        return;
    }
    CloseMoreTools();
    PlaceScanBar();
    SetBarProgress(14, PageImageCreation);
    ApplyChromeSheets(CreateImageSet);
    HideOtherPages(PageImageCreation);
    RestylePage(PageImageCreation);
    ImageCreationPage->ResetPage();
    FinishSwitch(PageImageCreation, false);
    SlidePageForward();
}

void MainWindow::SlideToVirtualMachineDrivePage()
{
    PrepareVirtualMachineDrivePage();
    VirtualMachineDrivePage->SetPageIndex(PageVirtualMachine);
    VirtualMachineDrivePage->SetThemeListStyle();
    FinishSwitch(PageVirtualMachineDrive, false);
    SlidePageForward();
}

void MainWindow::SlideToRAIDZozozudiPage()
{
    CloseMoreTools();
    PrepareRAIDPages();
    SetBarMode(19);
    FinishSwitch(PageRAIDZozozudi, false);
    SlidePageForward();
}

void MainWindow::SlideToForensicHashResultPage()
{
    CloseMoreTools();
    PlaceScanBar();
    SetBarProgress(24, PageForensicHashResult);
    ApplyChromeSheets(ForensicToolsSet);
    HideOtherPages(PageForensicHashResult);
    RestylePage(PageForensicHashResult);
    FinishSwitch(PageForensicHashResult, false);
    SlidePageForward();
}

void MainWindow::SlideToForensicDiskImagePage()
{
    PrepareForensicDiskImagePage();
    RestylePage(PageForensicDiskImage);
    FinishSwitch(PageForensicDiskImage, false);
    SlidePageForward();
}

void MainWindow::SlideToForensicFormPage()
{
    CloseMoreTools();
    PlaceScanBar();
    SetBarMode(30);
    ApplyChromeSheets(NewCaseSet);
    HideOtherPages(PageForensicForm);
    ForensicFormPage->ClearFields();
    RestylePage(PageForensicForm);
    FinishSwitch(PageForensicForm, false);
    SlidePageForward();
}

void MainWindow::SlideToForensicImageOptionsPage()
{
    CloseMoreTools();
    PlaceScanBar();
    SetBarMode(29);
    ApplyChromeSheets(NewCaseSet);
    HideOtherPages(PageForensicImageOptions);
    ForensicImageOptionsPage->ResetOptions();
    RestylePage(PageForensicImageOptions);
    FinishSwitch(PageForensicImageOptions, false);
    SlidePageForward();
    // Locks the option menu once the slide has been called; BackToForensicDriveListPage unlocks
    // it. BackToForensicImageOptionsPage leaves the lock alone, since that switch stays within the
    // locked part of the flow.
    OptionMenu->DisableOptions();
}

void MainWindow::SlideToForensicImagingPage()
{
    CloseMoreTools();
    PlaceScanBar();
    SetBarProgress(31, PageForensicImaging);
    ApplyChromeSheets(NewCaseSet);
    HideOtherPages(PageForensicImaging);
    ForensicImagingPage->ResetPage();
    RestylePage(PageForensicImaging);
    FinishSwitch(PageForensicImaging, false);
    SlidePageForward();
}

// --- Back switches -----------------------------------------------------------------------

void MainWindow::BackToRecoverFromPage()
{
    CloseMoreTools();
    ApplyChromeSheets(RecoverFromSet);
    HideOtherPages(PageRecoverFrom);
    // The same slider steps as in PrepareRecoverFromPage, in the same order; a change to one
    // belongs in both.
    RecoverFromPage->ResetDeepScanSlider();
    RecoverFromPage->OnSetSliderImage();
    // The switch shows once a volume it applies to is ticked.
    RecoverFromPage->HideDeepScanSwitch();
    RecoverFromPage->LoadDeepScanSetting();
    RecoverFromPage->RefreshDriveTiles();
    FinishSwitch(PageRecoverFrom, false);
    SlidePageBack();
}

void MainWindow::BackToResumeZozozudiPage()
{
    PrepareResumeZozozudiPage();
    // The scan page being left is reset here, so its last scan does not show up when the page is
    // entered again.
    LostVolumeScanPage->ResetPage();
    ResumeZozozudiPage->LoadSavedScanList();
    FinishSwitch(PageResumeZozozudi, false);
    SlidePageBack();
}

void MainWindow::BackToCreateImagePage()
{
    CloseMoreTools();
    PlaceScanBar();
    SetBarMode(3);
    ApplyChromeSheets(CreateImageSet);
    HideOtherPages(PageCreateImage);
    PurgeAndRaise(DrivePurge::Transient);
    CreateImagePage->ResetSelection();
    CreateImagePage->RefreshDriveList();
    FinishSwitch(PageCreateImage, false);
    SlidePageBack();
    // Going back to the start of the flow unlocks the option menu, after the slide is called.
    OptionMenu->EnableOptions();
}

void MainWindow::BackToZozozudiFromImagePage()
{
    PrepareZozozudiFromImagePage();
    LostVolumeScanPage->ResetPage();
    FinishSwitch(PageZozozudiFromImage, false);
    SlidePageBack();
    OptionMenu->EnableOptions();
}

void MainWindow::BackToLostVolumeSearchPage()
{
    CloseMoreTools();
    ApplyChromeSheets(RecoverFromSet);
    HideOtherPages(PageLostVolumeSearch);
    // The drive list is kept and only its selection cleared, unlike the forward switch, which
    // purges and refreshes it.
    LostVolumeSearchPage->ClearDriveSelection();
    LostVolumeScanPage->ResetPage();
    FinishSwitch(PageLostVolumeSearch, false);
    SlidePageBack();
    OptionMenu->EnableOptions();
}

void MainWindow::BackToImageCreationPage()
{
    PrepareImageCreationPage();
    LostVolumeScanPage->ResetPage();
    FinishSwitch(PageImageCreation, false);
    SlidePageBack();
    OptionMenu->EnableOptions();
}

void MainWindow::BackToVirtualMachinePage()
{
    PrepareVirtualMachinePage();
    FinishSwitch(PageVirtualMachine, false);
    SlidePageBack();
    OptionMenu->EnableOptions();
}

// The option menu is left as it is; it is unlocked one step further back, in
// BackToVirtualMachinePage.
void MainWindow::BackToVirtualMachineDrivePage()
{
    PrepareVirtualMachineDrivePage();
    VirtualMachineDrivePage->ClearSelection();
    LostVolumeScanPage->ResetPage();
    FinishSwitch(PageVirtualMachineDrive, false);
    SlidePageBack();
}

void MainWindow::BackToRAIDMainPage()
{
    CloseMoreTools();
    PrepareRAIDPages();
    FinishSwitch(PageRAIDMain, false);
    SlidePageBack();
    OptionMenu->EnableOptions();
}

void MainWindow::BackToRAIDZozozudiPage()
{
    PrepareRAIDPages();
    // Selection and scan page are both reset, so the next scan starts from a new choice; unlocking
    // the option menu waits for BackToRAIDMainPage.
    RAIDZozozudiPage->ClearSelection();
    LostVolumeScanPage->ResetPage();
    FinishSwitch(PageRAIDZozozudi, false);
    SlidePageBack();
}

void MainWindow::BackToForensicCalculateHashPage()
{
    CloseMoreTools();
    PlaceScanBar();
    SetBarMode(22);
    ApplyChromeSheets(ForensicToolsSet);
    HideOtherPages(PageForensicCalculateHash);
    // Results belong to the run just left; clearing them keeps them from showing with the next
    // one.
    ForensicHashResultPage->ClearResults();
    FinishSwitch(PageForensicCalculateHash, false);
    SlidePageBack();
    OptionMenu->EnableOptions();
}

void MainWindow::BackToForensicLoadImagePage()
{
    CloseMoreTools();
    PlaceScanBar();
    SetBarMode(20);
    ApplyChromeSheets(LoadCaseSet);
    HideOtherPages(PageForensicLoadImage);
    // The image the volume page read is let go; the list stays.
    ForensicLoadImagePage->ResetForensicImageParser();
    FinishSwitch(PageForensicLoadImage, false);
    SlidePageBack();
    OptionMenu->EnableOptions();
}

void MainWindow::BackToForensicDiskImagePage()
{
    CloseMoreTools();
    PlaceScanBar();
    SetBarMode(25);
    ApplyChromeSheets(LoadCaseSet);
    HideOtherPages(PageForensicDiskImage);
    ForensicDiskImagePage->SelectCurrentItem();
    // The image parser is not reset here, as the flow still works on the same image;
    // BackToForensicLoadImagePage does that.
    LostVolumeScanPage->ResetPage();
    FinishSwitch(PageForensicDiskImage, false);
    SlidePageBack();
}

void MainWindow::BackToForensicDriveListPage()
{
    PlaceScanBar();
    SetBarMode(28);
    ApplyChromeSheets(NewCaseSet);
    HideOtherPages(PageForensicDriveList);
    RestylePage(PageForensicDriveList);
    PurgeAndRaise(DrivePurge::Transient);
    ForensicDriveListPage->ResetSelection();
    ForensicDriveListPage->ReloadDrives();
    // The one back switch that sets the flow start, as the page begins the new-case flow.
    FinishSwitch(PageForensicDriveList, true);
    SlidePageBack();
    OptionMenu->EnableOptions();
}

void MainWindow::BackToForensicImageOptionsPage()
{
    // ResetOptions is not called, unlike in SlideToForensicImageOptionsPage, so going back does
    // not throw away the options chosen.
    PlaceScanBar();
    SetBarMode(29);
    ApplyChromeSheets(NewCaseSet);
    HideOtherPages(PageForensicImageOptions);
    RestylePage(PageForensicImageOptions);
    FinishSwitch(PageForensicImageOptions, false);
    SlidePageBack();
}

// --- Reshows after the scan result page --------------------------------------------------

void MainWindow::ReshowRecoverFromPage()
{
    PrepareRecoverFromPage();
    PurgeAndRaise(DrivePurge::Transient);
    RecoverFromPage->RefreshDriveTiles();
    FinishSwitch(PageRecoverFrom, false);
    // Reshows run no transition, so the page has to be shown directly; HideOtherPages has only
    // hidden the rest.
    RecoverFromPage->show();
}

void MainWindow::ReshowResumeZozozudiPage()
{
    PrepareResumeZozozudiPage();
    ResumeZozozudiPage->LoadSavedScanList();
    FinishSwitch(PageResumeZozozudi, false);
    ResumeZozozudiPage->show();
}

void MainWindow::ReshowZozozudiFromImagePage()
{
    PrepareZozozudiFromImagePage();
    FinishSwitch(PageZozozudiFromImage, false);
    ZozozudiFromImagePage->show();
}

void MainWindow::ReshowLostVolumeScanPage(int flowPage)
{
    CloseMoreTools();
    PlaceScanBar();
    // Part of SetBarMode done by hand, because the mode is known only after the flow has been
    // looked up below.
    ScanBar->ProgressFrame->hide();
    ScanBar->m_pActionButton->show();
    ScanBar->show();
    // Mode and chrome of the flow that opened the page: Vibrant mode, its
    // set, Dark and Light mode.
    struct FlowRow
    {
        int flow;
        int vibrantMode;
        int chrome;
        int otherMode;
    };
    // With flow PageCreateImage, Vibrant gives mode 10 and Dark or Light mode 7, both with
    // CreateImageSet. Adding a flow that can reach the volume scan page means adding a row.
    static const FlowRow rows[] = {
        {PageRecoverFrom, 6, RecoverFromSet, 6},      {PageZozozudiFromImage, 7, FromImageSet, 7},
        {PageCreateImage, 10, CreateImageSet, 7},     {PageResumeZozozudi, 11, ResumeSet, 8},
        {PageVirtualMachine, 13, VirtualMachineSet, 13}, {PageRAIDMain, 19, RaidSet, 19},
        {PageForensicLoadImage, 26, LoadCaseSet, 26},
    };
    // If no row matches, the loop ends without a change: the bar keeps its mode and the chrome
    // stays, yet the page is still shown.
    for (const FlowRow &row : rows) {
        if (row.flow != flowPage)
            continue;
        const int mode = gApp.Theme == ThemeVibrant ? row.vibrantMode : row.otherMode;
        ScanBar->m_pActionButton->SetItemId(unsigned(mode));
        ScanBar->SetMode(mode);
        ApplyChromeSheets(row.chrome);
        break;
    }
    HideOtherPages(PageLostVolumeScan);
    RestylePage(PageLostVolumeScan);
    LostVolumeScanPage->show();
    FinishSwitch(PageLostVolumeScan, false);
}

void MainWindow::ReshowImageCreationPage()
{
    PlaceScanBar();
    SetBarMode(10);
    ApplyChromeSheets(CreateImageSet);
    HideOtherPages(PageImageCreation);
    RestylePage(PageImageCreation);
    FinishSwitch(PageImageCreation, false);
    ImageCreationPage->show();
}

void MainWindow::ReshowVirtualMachineDrivePage(int flowPage)
{
    CloseMoreTools();
    PlaceScanBar();
    ScanBar->ProgressFrame->hide();
    ScanBar->m_pActionButton->show();
    ScanBar->show();
    // 0 stands for no match: for a flow other than these two the bar's mode and the chrome are
    // left as they were. Resume gives mode 8 with ResumeSet, the virtual machine flow 13 with
    // VirtualMachineSet.
    int mode = 0, chrome = 0;
    if (flowPage == PageResumeZozozudi) {
        mode = 8;
        chrome = ResumeSet;
    } else if (flowPage == PageVirtualMachine) {
        mode = 13;
        chrome = VirtualMachineSet;
    }
    if (mode) {
        ScanBar->m_pActionButton->SetItemId(unsigned(mode));
        ScanBar->SetMode(mode);
        ApplyChromeSheets(chrome);
    }
    HideOtherPages(PageVirtualMachineDrive);
    RestylePage(PageVirtualMachineDrive);
    VirtualMachineDrivePage->show();
    FinishSwitch(PageVirtualMachineDrive, false);
}

void MainWindow::ReshowRAIDZozozudiPage()
{
    CloseMoreTools();
    PrepareRAIDPages();
    // Must be set here, since PrepareRAIDPages sets no mode. RestylePage is added as well, while
    // the slide and back switches to this page leave it out.
    SetBarMode(19);
    RestylePage(PageRAIDZozozudi);
    FinishSwitch(PageRAIDZozozudi, false);
    RAIDZozozudiPage->show();
}

void MainWindow::ReshowForensicLoadImagePage()
{
    // The parser is let go before anything is prepared, so the page comes up ready for another
    // image.
    ForensicLoadImagePage->ResetForensicImageParser();
    PrepareForensicLoadImagePage();
    RestylePage(PageForensicLoadImage);
    FinishSwitch(PageForensicLoadImage, false);
    ForensicLoadImagePage->show();
}

void MainWindow::ReshowForensicDiskImagePage()
{
    // No ResetForensicImageParser here, in contrast to ReshowForensicLoadImagePage: this page lies
    // deeper in the flow and this switch keeps the opened image.
    PrepareForensicDiskImagePage();
    RestylePage(PageForensicDiskImage);
    FinishSwitch(PageForensicDiskImage, false);
    ForensicDiskImagePage->show();
}
