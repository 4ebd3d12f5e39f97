// The main window's theme operations: the whole re-theme after a theme
// change, the restyle of one page before it is shown, and the pieces of the
// chrome (border, logos, title colour, toolbar and window buttons).
#include "ui/main/MainWindow.h"
#include "ui/main/ScanBarActions.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "core/window/MainWindowLink.h"
#include "forensic/FindFileByHashWdgt.h"
#include "forensic/ForensicCalculateHashWdgt.h"
#include "forensic/ForensicDiskImageWdgt.h"
#include "forensic/ForensicDriveListWdgt.h"
#include "forensic/ForensicFormWdgt.h"
#include "forensic/ForensicHashResultWdgt.h"
#include "forensic/ForensicHashSettingsWdgt.h"
#include "forensic/ForensicImageOptionsWdgt.h"
#include "forensic/ForensicImagingWdgt.h"
#include "forensic/ForensicLoadImageWdgt.h"
#include "forensic/VerifyImageByHashWdgt.h"
#include "imaging/CreateImageWdgt.h"
#include "imaging/ImageCreationWdgt.h"
#include "imaging/LostVolumeScanWdgt.h"
#include "imaging/LostVolumeSearchWdgt.h"
#include "imaging/ZozozudiFromImage.h"
#include "raid_vm/RAIDMainPageWdgt.h"
#include "raid_vm/RAIDZozozudi.h"
#include "raid_vm/VirtualMachineDriveWindow.h"
#include "raid_vm/VirtualMachineWindow.h"
#include "signatures/editor/AddFileTypeWidget.h"
#include "signatures/editor/AddHeaderAdvancedWdgtNew.h"
#include "signatures/editor/AddHeaderAdvancedWdgt_NextNew.h"
#include "signatures/editor/ManuallyAddHeaderWdgtNew.h"
#include "signatures/editor/RawFileFormatsWdgt.h"
#include "signatures/editor/SelectFileTypeWidget.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/KitLabels.h"
#include "ui/kit/PageShell.h"
#include "ui/kit/PopupMenus.h"
#include "ui/kit/ThemedMenuStyle.h"
#include "ui/main/CustomZozozudiOptionWidget.h"
#include "ui/main/FloatingPanels.h"
#include "ui/main/GeneralWdgt.h"
#include "ui/main/ThemeChrome.h"
#include "ui/main/myCustomWidgetAction.h"
#include "ui/results/ScanResultPageWdgt.h"
#include "ui/setup/CreateZozozudiDriveWdgt.h"
#include "ui/setup/OnlineNASZozozudiWdgt.h"
#include "ui/setup/RecoverFromWdgt.h"
#include "ui/setup/ResumeZozozudiWdgt.h"
#include "ui/setup/WhatToRecoverWdgt.h"

#include <QFrame>
#include <QLabel>
#include <QPixmap>

namespace {

// The picture folder of the theme under "Res": "Light", "Dark", "Rainbow";
// under "TitleBar" Vibrant is "Vibrant". Empty for another theme.
QString ThemeFolder(bool titleBar)
{
    switch (gApp.Theme) {
    case ThemeLight: return QStringLiteral("Light");
    case ThemeDark: return QStringLiteral("Dark");
    case ThemeVibrant: return titleBar ? QStringLiteral("Vibrant") : QStringLiteral("Rainbow");
    default: return QString();
    }
}

const char kToolTipRule[] = "QToolTip{color: #000000;background-color:#FFFFFF;border-radius: 0px;}";

// The toolbar buttons' two sheet forms: the first for More Tools, More
// Options and the lab services, the second for Help and Recover Non Boot PC.
QString ToolbarSheet(const QString &folder, const char *picture, bool firstForm, bool menuButton)
{
    const QString base = QStringLiteral(":/images/Res/") + folder + QStringLiteral("/") + QLatin1String(picture);
    QString sheet = firstForm ? QStringLiteral("QPushButton{background-color: transparent; border: 0px}"
                                               "QPushButton{border-image: url(%1.png);}")
                              : QStringLiteral("QPushButton{background-color: transparent; border: "
                                               "0px;border-radius:0px;}QPushButton{border-image: url(%1.png)}");
    sheet += QStringLiteral("QPushButton:hover { border-image: url(%1Hover.png)}"
                            "QPushButton:pressed { border-image: url(%1Pressed.png);}"
                            "QPushButton:disabled { border-image: url(%1Disabled.png);}");
    sheet = sheet.arg(base) + QLatin1String(kToolTipRule);
    if (menuButton)
        sheet += QStringLiteral("QPushButton::menu-indicator{image:none;}");
    return sheet;
}

QString WindowButtonSheet(const QString &folder, const char *picture)
{
    const QString base = QStringLiteral(":/images/TitleBar/") + folder + QStringLiteral("/") + QLatin1String(picture);
    return QStringLiteral("QPushButton{background-color: transparent; border: 0px;border-radius: 0px;}"
                          "QPushButton{border-image: url(%1.png)}"
                          "QPushButton:hover { border-image: url(%1Hover.png)}"
                          "QPushButton:pressed { border-image: url(%1Pressed.png);}")
        .arg(base);
}

const char kCornerRules[] = "border-top-left-radius: 10px;border-top-right-radius: 10px;"
                            "border-bottom-left-radius: 10px;border-bottom-right-radius: 10px;";

bool Shown(const QWidget *page)
{
    return page && page->isVisible();
}

} // namespace

void MainWindow::FillMainWindowLink()
{
    MainWindowLink &link = TheMainWindowLink();
    link.window = [] { return static_cast<QWidget *>(gApp.MainWnd); };
    link.shownPage = [] { return gApp.MainWnd ? gApp.MainWnd->ShownPageForColours() : 1; };
    link.lostVolumeScanSource = [] {
        const MainWindow *w = gApp.MainWnd;
        return w && w->LostVolumeScanPage ? w->LostVolumeScanPage->GetSourcePageId() : 0;
    };
    link.pageHost = []() -> PageHost * { return gApp.MainWnd; };
    SetMainWindowScanBarTargets(&MainWindowScanBarTargets);
}

int MainWindow::ShownPageForColours() const
{
    // The volume-scan page takes the colours of the flow that opened it.
    // 20, 27 and 28 are not tested.
    if (Shown(WhatToRecoverPage))
        return PageWhatToRecover;
    if (Shown(RecoverFromPage))
        return PageRecoverFrom;
    if (Shown(RawFileFormatsPage))
        return PageRawFileFormats;
    if (Shown(GeneralPage))
        return PageGeneral;
    if (Shown(CreateImagePage))
        return PageCreateImage;
    if (Shown(LostVolumeScanPage)) {
        const int source = LostVolumeScanPage->GetSourcePageId();
        return source != 0 ? source : PageLostVolumeSearch;
    }
    if (Shown(LostVolumeSearchPage))
        return PageLostVolumeSearch;
    if (Shown(ImageCreationPage))
        return PageImageCreation;
    if (Shown(gApp.ScanResultPage))
        return PageScanResult;
    if (Shown(ZozozudiFromImagePage))
        return PageZozozudiFromImage;
    if (Shown(ResumeZozozudiPage))
        return PageResumeZozozudi;
    const std::pair<const QWidget *, int> later[] = {
        {CreateZozozudiDrivePage, PageCreateZozozudiDrive},
        {VirtualMachinePage, PageVirtualMachine},
        {VirtualMachineDrivePage, PageVirtualMachineDrive},
        {RAIDMainPage, PageRAIDMain},
        {RAIDZozozudiPage, PageRAIDZozozudi},
        {ForensicLoadImagePage, PageForensicLoadImage},
        {ForensicHashSettingsPage, PageForensicHashSettings},
        {ForensicCalculateHashPage, PageForensicCalculateHash},
        {ForensicHashResultPage, PageForensicHashResult},
        {ForensicDiskImagePage, PageForensicDiskImage},
        {ForensicDriveListPage, PageForensicDriveList},
        {ForensicImageOptionsPage, PageForensicImageOptions},
        {ForensicFormPage, PageForensicForm},
        {ForensicImagingPage, PageForensicImaging},
    };
    for (const auto &page : later) {
        if (Shown(page.first))
            return page.second;
    }
    return 1;
}

QLabel *MainWindow::PageSpacer(int pageId) const
{
    switch (pageId) {
    case PageWhatToRecover: return WhatToRecoverPage->m_pMaximizedSpacer;
    case PageRecoverFrom: return RecoverFromPage->m_pMaximizedSpacer;
    case PageCreateZozozudiDrive: return CreateZozozudiDrivePage->m_pMaximizedSpacer;
    case PageResumeZozozudi: return ResumeZozozudiPage->m_pMaximizedSpacer;
    case PageCreateImage: return CreateImagePage->m_pMaximizedSpacer;
    case PageZozozudiFromImage: return ZozozudiFromImagePage->m_pMaximizedSpacer;
    case PageGeneral: return GeneralPage->m_pMaximizedSpacer;
    case PageRawFileFormats: return RawFileFormatsPage->m_pMaximizedSpacer;
    case PageLostVolumeSearch: return LostVolumeSearchPage->m_pMaximizedSpacer;
    case PageLostVolumeScan: return LostVolumeScanPage->m_pMaximizedSpacer;
    case PageImageCreation: return ImageCreationPage->m_pMaximizedSpacer;
    case PageVirtualMachine: return VirtualMachinePage->m_pMaximizedSpacer;
    case PageVirtualMachineDrive: return VirtualMachineDrivePage->m_pMaximizedSpacer;
    case PageRAIDMain: return RAIDMainPage->m_pMaximizedSpacer;
    case PageRAIDZozozudi: return RAIDZozozudiPage->m_pMaximizedSpacer;
    case PageForensicHashSettings: return ForensicHashSettingsPage->m_pMaximizedSpacer;
    case PageForensicCalculateHash: return ForensicCalculateHashPage->m_pMaximizedSpacer;
    case PageForensicLoadImage: return ForensicLoadImagePage->m_pMaximizedSpacer;
    case PageOnlineNASZozozudi: return OnlineNASZozozudiPage->m_pMaximizedSpacer;
    case PageForensicHashResult: return ForensicHashResultPage->m_pMaximizedSpacer;
    case PageForensicDiskImage: return ForensicDiskImagePage->m_pMaximizedSpacer;
    case PageForensicDriveList: return ForensicDriveListPage->m_pMaximizedSpacer;
    case PageForensicForm: return ForensicFormPage->m_pMaximizedSpacer;
    case PageForensicImageOptions: return ForensicImageOptionsPage->m_pMaximizedSpacer;
    case PageForensicImaging: return ForensicImagingPage->m_pMaximizedSpacer;
    case PageFindFileByHash: return FindFileByHashPage->m_pMaximizedSpacer;
    case PageVerifyImageByHash: return VerifyImageByHashPage->m_pMaximizedSpacer;
    default: return nullptr;
    }
}

void MainWindow::ApplyChromeSheets(int pageId)
{
    const ChromeSheets sheets = ChromeSheetsFor(pageId);
    CentralFrame->setStyleSheet(sheets.frame);
    TitleBar->setStyleSheet(sheets.title);
    ToolbarStrip->setStyleSheet(sheets.strip);
}

void MainWindow::ApplyTheme()
{
    const int pageId = gApp.GetCurrentPageId();
    ApplyChromeSheets(pageId);
    ApplyWindowBorderStyle();
    ApplyToolbarButtonStyles();
    ApplyProductLogo();
    ApplyTitlePalette();
    ApplyWindowButtonStyles();

    OptionMenu->OptionsFrame->setStyleSheet(OptionMenuBackgroundFor(pageId));
    OptionMenu->ApplyMenuButtonStyles();
    OptionMenu->ApplyThemePalette();
    OptionMenu->UpdateOptionIcons();
    OptionMenu->ApplyForensicMenu();

    // The pages in this order; the scan result page is built anew for
    // every scan and Recover NAS Online takes the theme when it is next
    // restyled.
    WhatToRecoverPage->ApplyThemeSelectionIcons();
    WhatToRecoverPage->ApplyThemeTileImages();
    WhatToRecoverPage->ApplyThemePalette();
    RecoverFromPage->ApplyThemePalette();
    RecoverFromPage->ApplyScrollBarStyle();
    GeneralPage->ApplyThemePalette();
    GeneralPage->ApplyThemeSeparators();
    GeneralPage->ApplyThemeStyleSheets();
    CreateZozozudiDrivePage->ApplyThemePalette();
    CreateZozozudiDrivePage->ApplyLinkStyle();
    ResumeZozozudiPage->ApplyThemePalette();
    ResumeZozozudiPage->ApplyButtonStyle();
    ResumeZozozudiPage->ApplyScrollBarStyle();
    VirtualMachinePage->SetThemePalette();
    VirtualMachinePage->SetThemeButtonStyle();
    VirtualMachinePage->SetThemeListStyle();
    VirtualMachinePage->SetThemeIcons();
    VirtualMachinePage->SetThemeItemIcons();
    VirtualMachineDrivePage->SetThemePalette();
    VirtualMachineDrivePage->SetThemeButtonStyle();
    VirtualMachineDrivePage->SetThemeListStyle();
    RAIDMainPage->SetThemeIcons();
    RAIDZozozudiPage->SetThemePalette();
    RAIDZozozudiPage->SetThemeBackButtonStyle();
    RAIDZozozudiPage->SetThemeListStyle();
    RAIDZozozudiPage->SetThemeButtonStyle();
    CreateImagePage->ApplyThemePalette();
    CreateImagePage->ApplyScrollBarStyle();
    CreateImagePage->ApplyThemeImages();
    ZozozudiFromImagePage->ApplyScrollBarStyle();
    ZozozudiFromImagePage->ApplyThemePalette();
    ZozozudiFromImagePage->ApplyButtonStyle();
    RawFileFormatsPage->ApplyThemeTabButtons();
    RawFileFormatsPage->ApplyThemeTitleColor();
    AddFileTypeWidget *addView = RawFileFormatsPage->AddView;
    addView->ManualForm->ApplyThemeAddButton();
    addView->ManualForm->ApplyThemeComboBoxes();
    addView->ManualForm->ApplyThemeLabelColor();
    addView->ManualForm->ApplyThemeLineEdits();
    addView->ApplyThemeBackground();
    addView->ApplyThemeRadioButtons();
    addView->SampleFiles->ApplyThemeButtons();
    addView->SampleFiles->ApplyThemeLabelColor();
    addView->SampleFiles->ApplyThemeNextButton();
    addView->SampleFiles->NextStep->ApplyThemeLabelColor();
    addView->SampleFiles->NextStep->ApplyThemeButtons();
    addView->SampleFiles->NextStep->ApplyThemeLineEdit();
    addView->SampleFiles->NextStep->ApplyThemeComboBoxes();
    RawFileFormatsPage->SelectView->ApplyThemeTablePalette();
    RawFileFormatsPage->SelectView->ApplyThemeHeaders();
    RawFileFormatsPage->SelectView->ApplyThemeAddButtons();
    RawFileFormatsPage->SelectView->ApplyThemeCheckBoxes();
    RawFileFormatsPage->SelectView->ApplyThemeTables();
    LostVolumeSearchPage->ApplyButtonStyle();
    LostVolumeSearchPage->ApplyThemePalette();
    LostVolumeSearchPage->ApplyScrollBarStyle();
    LostVolumeScanPage->ApplyThemePalette();
    LostVolumeScanPage->ApplyThemeBackground();
    LostVolumeScanPage->ApplyBackButtonStyle();
    LostVolumeScanPage->ApplyDefaultThemeColors();
    LostVolumeScanPage->ApplyThemeButtons();
    ImageCreationPage->ApplyScrollBarStyle();
    ImageCreationPage->ApplyBackButtonStyle();
    ImageCreationPage->ApplyThemePalette();
    ForensicHashSettingsPage->SetThemeCheckBoxStyle();
    ForensicHashSettingsPage->SetThemePalette();
    ForensicHashSettingsPage->SetThemeSeparators();
    ForensicCalculateHashPage->SetThemePalette();
    ForensicCalculateHashPage->SetThemeIcons();
    ForensicCalculateHashPage->SetThemeListStyle();
    ForensicHashResultPage->SetThemePalette();
    ForensicHashResultPage->SetThemeTableStyle();
    ForensicHashResultPage->SetThemeListStyle();
    ForensicLoadImagePage->SetThemeListStyle();
    ForensicLoadImagePage->SetThemeItemColours();
    ForensicLoadImagePage->SetThemePalette();
    ForensicLoadImagePage->SetThemeTableStyle();
    ForensicLoadImagePage->SetThemeIcons();
    ForensicLoadImagePage->SetDeepScanSliderImage(ForensicLoadImagePage->IsDeepScanOn() ? 1 : 0);
    ForensicDiskImagePage->SetThemePalette();
    ForensicDiskImagePage->SetThemeListStyle();
    ForensicDiskImagePage->SetThemeRadioStyle();
    ForensicDiskImagePage->SetDeepScanSliderImage(ForensicDiskImagePage->IsDeepScanOn() ? 1 : 0);
    ForensicDriveListPage->SetThemePalette();
    ForensicDriveListPage->SetThemeScrollBarStyle();
    ForensicDriveListPage->SetThemeIcons();
    ForensicImageOptionsPage->SetThemePalette();
    ForensicImageOptionsPage->SetThemeButtonStyle();
    ForensicImageOptionsPage->SetThemeLineEditStyle();
    ForensicFormPage->SetThemePalette();
    ForensicFormPage->SetThemeLabelPalette();
    ForensicFormPage->SetThemeLineEditStyle();
    ForensicFormPage->SetThemeButtonStyle();
    ForensicImagingPage->SetThemePalette();
    ForensicImagingPage->SetThemeButtonStyle();
    VerifyImageByHashWdgt::SetThemePalette(FindFileByHashPage);
    VerifyImageByHashWdgt::SetThemePalette(VerifyImageByHashPage);
    for (int id = 1; id <= 28; ++id) {
        if (QWidget *page = PageWidget(id))
            DressNotAvailableNotices(page);
    }

    ScanBar->ApplyControlIcons();
    ScanBar->ApplyModeStyle(ScanBar->GetMode());
    MoreToolsPanel->ApplyButtonStyles();
    MoreToolsPanel->ApplyThemePalette();
    ScanDetailsPanel->ApplyThemePalette();
    ScanDetailsPanel->ApplyButtonStyles();
    SetThemedMenuStyle(MoreOptionsMenu, gApp.GetCurrentPageId());
    if (OptionMenu->m_pForensicToolAction)
        OptionMenu->m_pForensicToolAction->SetPageStyle(TargetPage);
}

void MainWindow::RestylePage(int pageId)
{
    QWidget *page = PageWidget(pageId);
    if (!page || pageId == PageScanResult)
        return;
    if (QLabel *spacer = PageSpacer(pageId)) {
        page->setUpdatesEnabled(false);
        spacer->setVisible(isMaximized());
        page->setUpdatesEnabled(true);
    }
    OptionMenu->ApplyThemePalette();
    ApplyProductLogo();
    ApplyTitlePalette();

    switch (pageId) {
    case PageWhatToRecover:
        WhatToRecoverPage->ApplyThemeTileImages();
        WhatToRecoverPage->ApplyThemePalette();
        break;
    case PageRecoverFrom: RecoverFromPage->ApplyThemePalette(); break;
    case PageCreateZozozudiDrive: CreateZozozudiDrivePage->ApplyThemePalette(); break;
    case PageResumeZozozudi: ResumeZozozudiPage->ApplyThemePalette(); break;
    case PageCreateImage:
        CreateImagePage->ApplyThemePalette();
        CreateImagePage->ApplyThemeImages();
        break;
    case PageZozozudiFromImage: ZozozudiFromImagePage->ApplyThemePalette(); break;
    case PageGeneral:
        GeneralPage->ApplyThemePalette();
        GeneralPage->ApplyThemeSeparators();
        break;
    case PageRawFileFormats: RawFileFormatsPage->ApplyThemeTitleColor(); break;
    case PageLostVolumeSearch: LostVolumeSearchPage->ApplyThemePalette(); break;
    case PageLostVolumeScan:
        LostVolumeScanPage->ApplyThemePalette();
        LostVolumeScanPage->ApplyThemeBackground();
        break;
    case PageImageCreation: ImageCreationPage->ApplyThemePalette(); break;
    case PageVirtualMachine:
        VirtualMachinePage->SetThemePalette();
        VirtualMachinePage->SetThemeIcons();
        break;
    case PageVirtualMachineDrive: VirtualMachineDrivePage->SetThemePalette(); break;
    case PageRAIDMain: RAIDMainPage->SetThemeIcons(); break;
    case PageForensicHashSettings:
        ForensicHashSettingsPage->SetThemePalette();
        ForensicHashSettingsPage->SetThemeSeparators();
        break;
    case PageForensicCalculateHash:
        ForensicCalculateHashPage->SetThemePalette();
        ForensicCalculateHashPage->SetThemeIcons();
        break;
    case PageForensicLoadImage:
        ForensicLoadImagePage->SetThemePalette();
        ForensicLoadImagePage->SetThemeTextPalette();
        break;
    case PageOnlineNASZozozudi: OnlineNASZozozudiPage->ApplyThemePalette(); break;
    case PageForensicHashResult: ForensicHashResultPage->SetThemePalette(); break;
    case PageForensicDiskImage: ForensicDiskImagePage->SetThemePalette(); break;
    case PageForensicDriveList:
        ForensicDriveListPage->SetThemePalette();
        ForensicDriveListPage->SetThemeIcons();
        break;
    case PageForensicForm: ForensicFormPage->SetThemePalette(); break;
    case PageForensicImageOptions: ForensicImageOptionsPage->SetThemePalette(); break;
    case PageForensicImaging: ForensicImagingPage->SetThemePalette(); break;
    case PageFindFileByHash: VerifyImageByHashWdgt::SetThemePalette(FindFileByHashPage); break;
    case PageVerifyImageByHash: VerifyImageByHashWdgt::SetThemePalette(VerifyImageByHashPage); break;
    default: break; // 16: its page is not built yet
    }
    SetThemedMenuStyle(MoreOptionsMenu, pageId);
}

void MainWindow::ApplyWindowBorderStyle()
{
    setStyleSheet(gApp.GetDialogBorderStyle(gApp.GetCurrentPageId(), true) + QLatin1String(kCornerRules));
}

void MainWindow::ApplyProductLogo()
{
    const char *product = gApp.Product == ProductDataRecovery    ? "Data"
                          : gApp.Product == ProductPhotoRecovery ? "Photo"
                                                                 : nullptr;
    const QString folder = ThemeFolder(false);
    if (product && !folder.isEmpty())
        ProductLogo->setPixmap(QPixmap(QStringLiteral(":/images/Res/%1/img_%2ZozozudiSmallLogo.png")
                                           .arg(folder, QLatin1String(product))));
    ProductLogo->setScaledContents(true);
}

void MainWindow::ApplyTitlePalette()
{
    int grey = 0;
    if (gApp.Theme == ThemeVibrant)
        grey = 255;
    else if (gApp.Theme == ThemeDark)
        grey = 239;
    QPalette palette = TitleText->palette();
    const QBrush brush(QColor(grey, grey, grey, 255), Qt::SolidPattern);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setBrush(group, QPalette::WindowText, brush);
    TitleText->setPalette(palette);
}

void MainWindow::ApplyToolbarButtonStyles()
{
    const QString folder = ThemeFolder(false);
    if (folder.isEmpty())
        return;
    MoreToolsButton->setStyleSheet(ToolbarSheet(folder, "img_MoreOptions", true, false));
    MoreOptionsButton->setStyleSheet(ToolbarSheet(folder, "img_MenuOptions", true, true));
    LabServicesButton->setStyleSheet(ToolbarSheet(folder, "img_LabServiceIcon", true, false));
    HelpButton->setStyleSheet(ToolbarSheet(folder, "img_Help", false, false));
    RecoverNonBootButton->setStyleSheet(ToolbarSheet(folder, "img_CreateZozozudiDrive", false, false));
    CompanyLogo->setPixmap(QPixmap(QStringLiteral(":/images/Res/%1/img_CompanyLogo.png").arg(folder)));
}

void MainWindow::ApplyWindowButtonStyles()
{
    const QString folder = ThemeFolder(true);
    if (folder.isEmpty())
        return;
    MinimizeWindowButton->setStyleSheet(WindowButtonSheet(folder, "img_Minimize"));
    MaximizeWindowButton->setStyleSheet(WindowButtonSheet(folder, "img_Maximize"));
    CloseWindowButton->setStyleSheet(WindowButtonSheet(folder, "img_Close"));
}

void MainWindow::RestoreChromeAfterResultPage()
{
    MoreToolsButton->show();
    PlaceAndShowScanBar();
}
