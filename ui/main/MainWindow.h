// The main window of the main program: a frameless window with its own
// title bar, a toolbar strip under it and a page area that shows one of 28
// pages at a time. The option menu, the scan bar, the More Tools panel and
// the Scan Details panel float over it as top-level windows of their own.
// The constructor builds the window, every page and panel and the
// file-system engines; the splash then shows it and calls the start-up
// hooks.
#pragma once

#include "core/window/MainWindowPage.h"
#include "ui/kit/ScanBarJobHost.h"

#include <QHash>
#include <QMainWindow>
#include <QPoint>
#include <QPointer>
#include <QPropertyAnimation>
#include <QSize>

class CloseTitleButton;
class CustomScanWidget;
class CustomZozozudiOptionWidget;
class MaximizeButton;
class MinimizeButton;
class MoreToolsWdgt;
class MyButton;
class MyTitleLabel;
class PopupMenu;
class QAction;
class QFrame;
class QGridLayout;
class QLabel;
class QTimer;
class ScanDetailsWdgt;

class WhatToRecoverWdgt;
class RecoverFromWdgt;
class CreateZozozudiDriveWdgt;
class ResumeZozozudiWdgt;
class CreateImageWdgt;
class ZozozudiFromImage;
class GeneralWdgt;
class RawFileFormatsWdgt;
class LostVolumeSearchWdgt;
class LostVolumeScanWdgt;
class ImageCreationWdgt;
class VirtualMachineWindow;
class VirtualMachineDriveWindow;
class RAIDMainPageWdgt;
class RAIDZozozudi;
class OnlineNASZozozudiWdgt;
class ForensicHashSettingsWdgt;
class ForensicCalculateHashWdgt;
class ForensicLoadImageWdgt;
class ForensicHashResultWdgt;
class ForensicDiskImageWdgt;
class ForensicDriveListWdgt;
class ForensicFormWdgt;
class ForensicImageOptionsWdgt;
class ForensicImagingWdgt;
class FindFileByHashWdgt;
class VerifyImageByHashWdgt;

class MainWindow : public QMainWindow, public PageHost, public ScanBarJobHost
{
    Q_OBJECT
public:
    // Builds the whole window (it does not show it) and stores itself in
    // GlobalApp::MainWnd.
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // First show after start-up: the option menu, the scan bar and the
    // Scan Details panel join the floating panels, the scan bar takes the
    // start page's mode, the option menu stands at the window's left edge
    // with What To Recover selected (Create New Case in the forensic
    // editions, which open on the forensic drive list).
    void ShowHomeAtStart();
    void ShowForensicHomeAtStart();
    // Asks the general settings page to start the automatic update check.
    void RunStartupUpdateCheck();
    // After a power, session or display change: places the window's parts
    // again on the primary screen's available geometry.
    virtual void RelayoutForDisplayChange();
    // The spacer by the window state, the option menu (hidden on the scan
    // result page), then the floating panels.
    void RelayoutForWindowState();
    // The scan bar in the mode and place of the page shown, the More Tools
    // panel at the window's top-right corner.
    void PlaceFloatingPanels();
    // The Scan Details panel over the window's lower left, shown and raised.
    void ShowScanDetailsPanel();
    // The scan bar's places while the window is dragged to left edge `newX`.
    void DragScanBar(int newX);
    void DragScanBarForResultPage(int newX);
    // The maximised-only spacer of the page shown (not the result page),
    // page updates off while it changes.
    void SetMaximisedSpacer(bool shown);
    // Hides every floating panel (with the window).
    void HideFloatingPanels();
    // Moves the scan bar under the page area, right of the option menu,
    // shows and raises it.
    void PlaceAndShowScanBar();
    // Before a job: the scan bar's Stop shown and enabled (Stop on result
    // and Pause hidden), the About entry and the option menu disabled.
    void PrepareChromeForJob();
    // After a job: the About entry enabled again and the title bar's
    // lab-service button shown exactly when the product key's "LabService" is true.
    void RestoreChromeAfterJob() override;

    // The scale that lets the window fit `available` (the first screen's
    // available area): stepped down from `scale` while it does not fit,
    // ending at 1.0 at the latest.
    static float FitScaleToScreen(float scale, const QRect &available);

    // The page of a MainWindowPage id (page 9 is GlobalApp::ScanResultPage),
    // null for another id; the page's column in PageGrid, -1 for another id.
    QWidget *PageWidget(int pageId) const;
    // A switch to another page than `page` is under way: started from the
    // option menu (PageTransitionBusy) or by a page's own button (the
    // target is set before the outgoing page has slid away).
    bool SwitchingAwayFrom(const QWidget *page) const override;
    QWidget *ScanBarButton() const override;
    int ScanBarMode() const override;
    PageMenuSteps *OptionMenuSteps() const override;
    int TargetPageId() const override { return TargetPage; }
    bool ScanBarRecoverFromNext() override;
    ScanBarJobHost *JobHost() override { return this; }
    ScanBarParts ScanBarJobParts() const override;
    void SetScanBarMode(int mode) override;
    void SetScanBarProgressMode(int progressMode, int pageId) override;
    QAction *AboutEntry() const override { return AboutAction; }
    QWidget *LabServiceButton() const override;
    bool QuitUnderWay() const override { return QuitRequested; }
    HashFileChoice *HashFilePage() const override;
    static int PageGridColumn(int pageId);
    // The maximised-only spacer of a page, null for page 9 and other ids.
    QLabel *PageSpacer(int pageId) const;

    // Theming, by GlobalApp::Theme, the product, the window state and the
    // visible page at the time of the call.
    // Everything again after the user chose another theme.
    void ApplyTheme();
    // The page whose colours dialogs take in the Vibrant theme: the first
    // page shown in a fixed order (during a slide two are), 1 when none is.
    int ShownPageForColours() const;
    // One page (any but 9) before it is shown: its spacer by the window
    // state, the option menu's texts, logo, title, the page's own theme
    // operations and the More Options menu in the page's colours.
    void RestylePage(int pageId);
    // The window's border: the visible page's colour and round corners.
    void ApplyWindowBorderStyle();
    void ApplyProductLogo();
    void ApplyTitlePalette();
    void ApplyToolbarButtonStyles();
    void ApplyWindowButtonStyles();
    // The chrome set of `pageId` on the central frame, title bar and toolbar
    // strip.
    void ApplyChromeSheets(int pageId);
    // Back from the scan result page: the More Tools button and the scan bar.
    void RestoreChromeAfterResultPage();

    // Page switches. Each puts the scan bar, the chrome, the target page and
    // the option menu's header into the state the target needs, then asks
    // for its transition: vertical (an option of the menu), forward (a
    // flow's next page), back, or a reshow without animation.
    void ShowWhatToRecoverPage();
    void GoWhatToRecoverPage();
    void ShowRecoverFromPage();
    void ShowCreateZozozudiDrivePage();
    void ShowResumeZozozudiPage();
    void ShowCreateImagePage();
    void ShowZozozudiFromImagePage();
    void ShowGeneralPage();
    void ShowRawFileFormatsPage();
    void ShowVirtualMachinePage();
    void ShowRAIDMainPage();
    void ShowForensicHashSettingsPage();
    void ShowForensicCalculateHashPage();
    void ShowForensicLoadImagePage();
    void ShowOnlineNASZozozudiPage();
    void ShowForensicDriveListPage();
    void ShowForensicDriveListPageAtStart();
    void ShowFindFileByHashPage();
    void ShowVerifyImageByHashPage();
    void SlideToLostVolumeSearchPage();
    void SlideToLostVolumeScanPage();
    void SlideToCreatedImageVolumeScanPage();
    void SlideToImageFileVolumeScanPage();
    void SlideToVirtualDriveVolumeScanPage();
    void SlideToRAIDVolumeScanPage();
    void SlideToForensicImageVolumeScanPage();
    void SlideToResumedVolumeScanPage(QString scanFile);
    void SlideToImageCreationPage();
    void SlideToVirtualMachineDrivePage();
    void SlideToRAIDZozozudiPage();
    void SlideToForensicHashResultPage();
    void SlideToForensicDiskImagePage();
    void SlideToForensicFormPage();
    void SlideToForensicImageOptionsPage();
    void SlideToForensicImagingPage();
    void BackToRecoverFromPage();
    void BackToResumeZozozudiPage();
    void BackToCreateImagePage();
    void BackToZozozudiFromImagePage();
    void BackToLostVolumeSearchPage();
    void BackToImageCreationPage();
    void BackToVirtualMachinePage();
    void BackToVirtualMachineDrivePage();
    void BackToRAIDMainPage();
    void BackToRAIDZozozudiPage();
    void BackToForensicCalculateHashPage();
    void BackToForensicLoadImagePage();
    void BackToForensicDiskImagePage();
    void BackToForensicDriveListPage();
    void BackToForensicImageOptionsPage();
    void ReshowRecoverFromPage();
    void ReshowResumeZozozudiPage();
    void ReshowZozozudiFromImagePage();
    void ReshowLostVolumeScanPage(int flowPage);
    void ReshowImageCreationPage();
    void ReshowVirtualMachineDrivePage(int flowPage);
    void ReshowRAIDZozozudiPage();
    void ReshowForensicLoadImagePage();
    void ReshowForensicDiskImagePage();
    // Preparations several switches share.
    void PrepareRecoverFromPage();
    void PrepareResumeZozozudiPage();
    void PrepareZozozudiFromImagePage();
    void PrepareImageCreationPage();
    void PrepareVirtualMachinePage();
    void PrepareVirtualMachineDrivePage();
    void PrepareRAIDPages();
    void PrepareForensicLoadImagePage();
    void PrepareForensicDiskImagePage();

    // The scan bar under the page area, right of the option menu, and the
    // option menu left of the page area (raised and shown).
    void PlaceScanBar();
    // The place in the window of a panel (a part of it) for the place
    // `onScreen` computed from the window's geometry, kept inside the
    // window; a panel that is a window of its own keeps `onScreen`.
    QPoint PanelPoint(const QWidget *panel, const QPoint &onScreen) const;
    void PlaceOptionMenu();
    // Their places for a window at `window` (maximised or not), the first
    // screen's available area `available` and the sizes given.
    static QPoint ScanBarPlace(const QRect &window, bool maximised, int menuWidth, int buttonWidth, float scale,
                               bool ownScaling, const QRect &available);
    static QPoint OptionMenuPlace(const QRect &window, bool maximised, int titleHeight, int stripHeight,
                                  const QRect &available);

    // The scan result page: a fresh page for every scan and every saved
    // scan opened, the window in its result state, the geometry stored.
    enum class ScanChoice { None, Raw, Quick, Deep, ForensicQuick, ForensicDeep };
    // The scan a chosen source gets: an optical disc by the deep-scan
    // switch; disks and disk images raw; volumes deep when they are a raw
    // region or the switch is on, else quick; anything else none.
    static ScanChoice ScanChoiceFor(const struct Drive *drive, bool optical, bool deep);
    // A loaded forensic image: raw for a disk image, else its own scan.
    static ScanChoice ForensicScanChoiceFor(const struct Drive *drive, bool deep);
    void RecreateScanResultPage();
    void ShowScanResultPage();
    void StartScanForSelection();
    void ShowScanResultPageForForensicImage();
    void ShowResultPageForSavedScan(QString scanFile);
    void ShowResultPageForSavedVolumeScan(QString scanFile, QString credential, bool credentialKind);
    void PrepareScanResultDisplay();
    void LoadSavedScan(QString scanFile);
    void LoadSavedVolumeScan(QString scanFile, QString credential, bool credentialKind);
    // The scan bar centred under the whole window (the result page has no
    // option menu beside it), shown and raised; the Scan Details panel at
    // its place when it is shown.
    void PlaceScanBarForResultPage();

    // Transitions: two slides of 180 ms, the outgoing page first.
    void AnimatePageChange();
    void SlidePageForward();
    void SlidePageBack();
    void SlidePageUp();
    void SlidePageDown();
    void ShowHomePageAtOnce();
    // Checks the option-menu entry of TargetPage, where it has one.
    void SyncOptionSelection();

    // The online user guide's page for the product, edition and interface
    // language; empty where the edition has no guide.
    static QString OnlineHelpAddress(quint8 product, quint8 edition, int language);
    // Offers the in-lab service before the program ends (setting
    // "LabConsultation"); quits when the user closes the offer.
    void ShowLabConsultationPrompt();
    // Closes the window and every floating panel and ends the event loop
    // with exit code 0.
    void QuitApplication() override;
    // Set by QuitApplication: the close in hand ends the program.
    bool QuitRequested = false;

    // Title bar, toolbar, floating panels and the chrome's parts.
    QPoint DragOffset;
    ScanDetailsWdgt *ScanDetailsPanel = nullptr;
    MyButton *MoreToolsButton = nullptr;
    MyButton *MoreOptionsButton = nullptr;
    MyButton *LabServicesButton = nullptr;
    MyButton *HelpButton = nullptr;
    MyButton *RecoverNonBootButton = nullptr;
    MoreToolsWdgt *MoreToolsPanel = nullptr;
    QGridLayout *PageGrid = nullptr;
    MinimizeButton *MinimizeWindowButton = nullptr;
    MaximizeButton *MaximizeWindowButton = nullptr;
    CloseTitleButton *CloseWindowButton = nullptr;
    QFrame *CentralFrame = nullptr;
    QGridLayout *CentralGrid = nullptr;
    MyTitleLabel *TitleBar = nullptr;
    QLabel *PageArea = nullptr;
    QLabel *ToolbarStrip = nullptr;
    QTimer *MoreToolsTimer = nullptr;
    QSize MoreToolsSize;
    QSize MoreToolsFullSize;
    QLabel *ProductLogo = nullptr;
    QLabel *CompanyLogo = nullptr;
    QLabel *TitleText = nullptr;
    int TitleBarHeight = 40; // unscaled
    int ToolbarHeight = 28;  // unscaled
    QAction *SupportTicketAction = nullptr;
    QAction *AboutAction = nullptr;
    int WindowHeightBase = 0;     // int(690 * scale)
    int OptionMenuHeightBase = 0; // int(570 * scale)
    CustomScanWidget *ScanBar = nullptr;
    CustomZozozudiOptionWidget *OptionMenu = nullptr;
    PopupMenu *MoreOptionsMenu = nullptr;

    // The page being switched to, the page shown, and the option page
    // from which the running flow started.
    int TargetPage = 1;
    int CurrentPage = 1;
    int FlowStartPage = 0;
    // The image file chosen on the Create Image page.
    QString ImageDestinationPath;

    // The pages (the scan result page is GlobalApp::ScanResultPage).
    WhatToRecoverWdgt *WhatToRecoverPage = nullptr;
    RecoverFromWdgt *RecoverFromPage = nullptr;
    CreateZozozudiDriveWdgt *CreateZozozudiDrivePage = nullptr;
    ResumeZozozudiWdgt *ResumeZozozudiPage = nullptr;
    CreateImageWdgt *CreateImagePage = nullptr;
    ZozozudiFromImage *ZozozudiFromImagePage = nullptr;
    GeneralWdgt *GeneralPage = nullptr;
    RawFileFormatsWdgt *RawFileFormatsPage = nullptr;
    LostVolumeSearchWdgt *LostVolumeSearchPage = nullptr;
    LostVolumeScanWdgt *LostVolumeScanPage = nullptr;
    ImageCreationWdgt *ImageCreationPage = nullptr;
    VirtualMachineWindow *VirtualMachinePage = nullptr;
    VirtualMachineDriveWindow *VirtualMachineDrivePage = nullptr;
    RAIDMainPageWdgt *RAIDMainPage = nullptr;
    RAIDZozozudi *RAIDZozozudiPage = nullptr;
    OnlineNASZozozudiWdgt *OnlineNASZozozudiPage = nullptr;
    ForensicHashSettingsWdgt *ForensicHashSettingsPage = nullptr;
    ForensicCalculateHashWdgt *ForensicCalculateHashPage = nullptr;
    ForensicLoadImageWdgt *ForensicLoadImagePage = nullptr;
    ForensicHashResultWdgt *ForensicHashResultPage = nullptr;
    ForensicDiskImageWdgt *ForensicDiskImagePage = nullptr;
    ForensicDriveListWdgt *ForensicDriveListPage = nullptr;
    ForensicFormWdgt *ForensicFormPage = nullptr;
    ForensicImageOptionsWdgt *ForensicImageOptionsPage = nullptr;
    ForensicImagingWdgt *ForensicImagingPage = nullptr;
    FindFileByHashWdgt *FindFileByHashPage = nullptr;
    VerifyImageByHashWdgt *VerifyImageByHashPage = nullptr;

    // Their ids, set once by the constructor.
    int WhatToRecoverPageId = 0;
    int RecoverFromPageId = 0;
    int CreateZozozudiDrivePageId = 0;
    int ResumeZozozudiPageId = 0;
    int CreateImagePageId = 0;
    int ZozozudiFromImagePageId = 0;
    int GeneralPageId = 0;
    int RawFileFormatsPageId = 0;
    int ScanResultPageId = 0;
    int LostVolumeSearchPageId = 0;
    int LostVolumeScanPageId = 0;
    int ImageCreationPageId = 0;
    int VirtualMachinePageId = 0;
    int VirtualMachineDrivePageId = 0;
    int RAIDMainPageId = 0;
    int RAIDZozozudiPageId = 0;
    int ForensicHashSettingsPageId = 0;
    int ForensicCalculateHashPageId = 0;
    int ForensicLoadImagePageId = 0;
    int OnlineNASZozozudiPageId = 0;
    int ForensicHashResultPageId = 0;
    int ForensicDiskImagePageId = 0;
    int ForensicDriveListPageId = 0;
    int ForensicFormPageId = 0;
    int ForensicImageOptionsPageId = 0;
    int ForensicImagingPageId = 0;
    int FindFileByHashPageId = 0;
    int VerifyImageByHashPageId = 0;

public slots:
    void OnMinimized();
    void OnMaximized();
    void OnClose();
    void OnMousePressed();
    void OnEventMenuShow();
    void OnDoubleClickedTitle();
    void OnCreateZozozudiDrive();
    void OnMoreToolsOption();
    void ShowMoreToolsOptions();
    void RightToLeftPhase1();
    void LeftToRightPhase1();
    void LeftToRightPhase1Finished();
    void PageOut();
    void TopToBottom();
    void BottomToTop();
    void keyPressEvent(QKeyEvent *event) override;
    void OnLabServices();
    void OnAbout();
    void OnGenerateTicket();
    void OnViewSupport();
    void OnEmailSupport();
    void OpenMainHelp();
    void OnThisPage();

protected:
    // The frame: drag by a press anywhere in the window, the floating
    // panels follow every move, resize and state change; the geometry is
    // stored on every resize.
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // A move by the window system (maximise, restore, a display change)
    // takes the floating panels along; a drag places them itself.
    void moveEvent(QMoveEvent *event) override;
    // Refused while the result views or the saving engine work; a page
    // whose flow must not be cut off asks the user itself; otherwise the
    // program ends, after the in-lab offer where it is switched on.
    void closeEvent(QCloseEvent *event) override;
    // The confirm-close question of the page with that id.
    virtual void ConfirmPageClose(int pageId);

private:
    // Tells the widget kit and the theme getters how to reach this window
    // (they do not link it).
    static void FillMainWindowLink();
    // Switch steps.
    void CloseMoreTools();
    // Result-page steps shared by the scan starts.
    void ApplyResultChrome();
    void EnterResultPage();
    void WriteWindowGeometry();
    // The stored geometry on the result page, title palette, toolbar strip
    // hidden, the More Options menu in the result page's colours.
    void SettleResultPage();
    void RunScanChoice(ScanChoice choice);
    void SetBarMode(int mode);
    void SetBarProgress(int progressMode, int pageId);
    void CollapseBar(bool byScale);
    void HideOtherPages(int target);
    void FinishSwitch(int target, bool flowStart);
    // A page that says it is not available yet, and the raw file formats
    // page, offer nothing to start: the round button is disabled and the
    // bar hidden while it is shown.
    void WithdrawBarFromUnbuiltPage(int pageId);
    void VerticalSteps(int target, int barMode, int chrome);
    void VolumeScanSteps(int source, int progress, int progressPage, int mode, int chrome, bool restyle);
    // Starts a slide of `page` from `from` to `to`; `next` (if any) runs when
    // it ends. A slide of the same page still running is ended first.
    QPropertyAnimation *Slide(QWidget *page, const QPoint &from, const QPoint &to, void (MainWindow::*next)());
    // The second steps' common part: swap, hooks, restyle, slide in.
    // `from` gives the start for the page's size, read once the page grid
    // has laid the shown page out (a page hidden so far has no size yet).
    QPropertyAnimation *SlideIn(bool inSet, QPoint (*from)(const QSize &page));
    // The vertical second step: swap, hooks, restyle, slide in, flag off.
    void VerticalSlideIn(QPoint (*from)(const QSize &page));
    QHash<QWidget *, QPointer<QPropertyAnimation>> m_slides;

    void CreatePages();
    void BuildTitleBar();
    void CreateMenuActions();
    void CreateEngines();
    void AssembleCentralFrame();
    void FitToScreen();
    // The home hooks' common steps with the start page's scan-bar mode.
    void ShowHome(int startPage, int mode);
};

// Centres the widget horizontally on screen `screenNumber` with its top 25
// pixels above the vertically centred place; nothing when no such screen.
void MoveToScreenCentre(QWidget *widget, int screenNumber);

// The forensic editions' start-up choice, centred on the main window and
// shown without blocking.
void ShowForensicCasePopUp(MainWindow *window);

// Recover on the scan bar: the visible result page saves its marked files;
// nothing while no result page is shown.
void InvokeResultPageRecover();
