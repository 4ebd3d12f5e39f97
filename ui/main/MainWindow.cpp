#include "ui/main/MainWindow.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "core/window/WindowHelpers.h"
#include "forensic/FindFileByHashWdgt.h"
#include "forensic/ForensicCalculateHashWdgt.h"
#include "forensic/ForensicCasePopUpDlg.h"
#include "forensic/ForensicDiskImageWdgt.h"
#include "forensic/ForensicDriveListWdgt.h"
#include "forensic/ForensicFormWdgt.h"
#include "forensic/ForensicHashResultWdgt.h"
#include "forensic/ForensicHashSettingsWdgt.h"
#include "forensic/ForensicImageOptionsWdgt.h"
#include "forensic/ForensicImagingWdgt.h"
#include "forensic/ForensicLoadImageWdgt.h"
#include "forensic/VerifyImageByHashWdgt.h"
#include "fs/fat/CexFAT.h"
#include "fs/fat/DosPartition.h"
#include "fs/ext_btrfs/LinuxFileSys.h"
#include "fs/ext_btrfs/BTRFS.h"
#include "fs/logical_image/CloudFileSys.h"
#include "fs/hfs_apfs/MacFileSys.h"
#include "fs/hfs_apfs/QAPFS.h"
#include "fs/ntfs/NTFileSys.h"
#include "imaging/CreateImageWdgt.h"
#include "imaging/ImageCreationWdgt.h"
#include "imaging/LostVolumeScanWdgt.h"
#include "imaging/LostVolumeSearchWdgt.h"
#include "imaging/ZozozudiFromImage.h"
#include "platform/Platform.h"
#include "raid_vm/RAIDMainPageWdgt.h"
#include "raid_vm/RAIDZozozudi.h"
#include "raid_vm/VirtualMachineDriveWindow.h"
#include "raid_vm/VirtualMachineWindow.h"
#include "signatures/editor/RawFileFormatsWdgt.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/KitGeometry.h"
#include "ui/kit/KitLabels.h"
#include "ui/kit/PopupMenus.h"
#include "ui/main/CustomZozozudiOptionWidget.h"
#include "ui/main/FloatingPanels.h"
#include "ui/main/GeneralWdgt.h"
#include "ui/main/ThemeChrome.h"
#include "ui/main/WindowFrame.h"
#include "ui/results/ScanResultPageWdgt.h"
#include "ui/setup/CreateZozozudiDriveWdgt.h"
#include "ui/setup/OnlineNASZozozudiWdgt.h"
#include "ui/setup/RecoverFromWdgt.h"
#include "ui/setup/ResumeZozozudiWdgt.h"
#include "ui/setup/WhatToRecoverWdgt.h"

#include <QAction>
#include <QApplication>
#include <QDesktopWidget>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QTimer>

#include <cstdlib>

namespace {

constexpr size_t kScanWorkBlockBytes = 1824;

bool IsForensicEdition()
{
    return gApp.EditionCode == 6 || gApp.EditionCode == 7;
}

// A grid row of the given columns' minimum widths: an empty column of
// `width` pixels without stretch.
void AddGap(QGridLayout *grid, int column, int width)
{
    grid->setColumnMinimumWidth(column, width);
    grid->setColumnStretch(column, 0);
}

QGridLayout *BareGrid()
{
    auto *grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    return grid;
}

} // namespace

float MainWindow::FitScaleToScreen(float scale, const QRect &available)
{
    return FitScaleToWorkArea(scale, available.width(), available.height());
}

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainWin"));
    resize(kMainWindowWidth, kMainWindowHeight);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHorizontalStretch(0);
    policy.setVerticalStretch(0);
    policy.setHeightForWidth(sizePolicy().hasHeightForWidth());
    setSizePolicy(policy);
    setMinimumSize(kMainWindowWidth, kMainWindowHeight);
    QPalette white;
    const QBrush whiteBrush(QColor(255, 255, 255), Qt::SolidPattern);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Disabled, QPalette::Inactive}) {
        white.setBrush(group, QPalette::Base, whiteBrush);
        white.setBrush(group, QPalette::Window, whiteBrush);
    }
    setPalette(white);
    setAutoFillBackground(true);
    auto *formCentral = new QWidget(this);
    formCentral->setObjectName(QStringLiteral("centralwidget"));
    setCentralWidget(formCentral);
    setWindowTitle(QString());

    setWindowFlags(Qt::FramelessWindowHint);
    const float firstScale = gApp.UiScale;
    resize(int(float(minimumWidth()) * firstScale), int(float(minimumHeight()) * firstScale));
    FitToScreen();

    if (gApp.Product == ProductDataRecovery) {
        if (gApp.EditionCode == 6)
            setWindowTitle(gApp.ForensicTitle);
        else if (gApp.EditionCode == 7)
            setWindowTitle(gApp.ForensicToolkitTitle);
        else
            setWindowTitle(tr("Salvorix"));
    } else if (gApp.Product == ProductPhotoRecovery) {
        setWindowTitle(tr("Lumarine"));
    }

    WhatToRecoverPageId = PageWhatToRecover;
    RecoverFromPageId = PageRecoverFrom;
    CreateZozozudiDrivePageId = PageCreateZozozudiDrive;
    ResumeZozozudiPageId = PageResumeZozozudi;
    CreateImagePageId = PageCreateImage;
    ZozozudiFromImagePageId = PageZozozudiFromImage;
    GeneralPageId = PageGeneral;
    RawFileFormatsPageId = PageRawFileFormats;
    ScanResultPageId = PageScanResult;
    LostVolumeSearchPageId = PageLostVolumeSearch;
    LostVolumeScanPageId = PageLostVolumeScan;
    ImageCreationPageId = PageImageCreation;
    VirtualMachinePageId = PageVirtualMachine;
    VirtualMachineDrivePageId = PageVirtualMachineDrive;
    RAIDMainPageId = PageRAIDMain;
    RAIDZozozudiPageId = PageRAIDZozozudi;
    ForensicHashSettingsPageId = PageForensicHashSettings;
    ForensicCalculateHashPageId = PageForensicCalculateHash;
    ForensicLoadImagePageId = PageForensicLoadImage;
    OnlineNASZozozudiPageId = PageOnlineNASZozozudi;
    ForensicHashResultPageId = PageForensicHashResult;
    ForensicDiskImagePageId = PageForensicDiskImage;
    ForensicDriveListPageId = PageForensicDriveList;
    ForensicFormPageId = PageForensicForm;
    ForensicImageOptionsPageId = PageForensicImageOptions;
    ForensicImagingPageId = PageForensicImaging;
    FindFileByHashPageId = PageFindFileByHash;
    VerifyImageByHashPageId = PageVerifyImageByHash;
    TargetPage = CurrentPage = IsForensicEdition() ? PageForensicDriveList : PageWhatToRecover;
    TitleBarHeight = 40;
    ToolbarHeight = 28;
    const float s = gApp.UiScale;
    WindowHeightBase = int(690.0f * s);
    OptionMenuHeightBase = int(570.0f * s);

    FillMainWindowLink();
    gApp.MainWnd = this;

    const QRect desktop = QApplication::desktop()->geometry();
    move((desktop.width() - width()) / 2, (desktop.height() - height()) / 2 - 25);

    BuildTitleBar();
    CreateMenuActions();

    MoreOptionsMenu = new PopupMenu(MoreOptionsButton, PageWhatToRecover, this);
    MoreOptionsMenu->setFont(QFont(QStringLiteral("Roboto"), 10));
    MoreOptionsMenu->addAction(SupportTicketAction);
    MoreOptionsMenu->addSeparator();
    MoreOptionsMenu->addAction(AboutAction);
    if (gApp.EditionCode == 7 || gApp.PeBuild)
        SupportTicketAction->setVisible(false);
    MoreOptionsButton->setMenu(MoreOptionsMenu);
    connect(MoreOptionsButton, &MyButton::MousePressed, this, &MainWindow::OnEventMenuShow);

    CreatePages();
    CreateEngines();
    AssembleCentralFrame();
}

MainWindow::~MainWindow()
{
    // The panels go with the window: the raise of the floating panels must
    // not reach them afterwards.
    for (int i = gApp.TopWindowList.size() - 1; i >= 0; --i) {
        QWidget *panel = gApp.TopWindowList.at(i).first;
        if (panel && (panel == this || isAncestorOf(panel) || panel->parentWidget() == this))
            gApp.TopWindowList.removeAt(i);
    }
    if (gApp.MainWnd == this)
        gApp.MainWnd = nullptr;
    if (gApp.DialogParent == this)
        gApp.DialogParent = nullptr;
}

void MainWindow::FitToScreen()
{
    const float scale = FitScaleToScreen(gApp.UiScale, FirstScreenAvailableArea());
    if (scale == gApp.UiScale)
        return;
    gApp.UiScale = scale;
    resize(int(float(minimumWidth()) * scale), int(float(minimumHeight()) * scale));
}

void MainWindow::BuildTitleBar()
{
    // Window buttons.
    auto *buttonBox = new QLabel;
    buttonBox->setFixedSize(Scaled(120), Scaled(40));
    MinimizeWindowButton = new MinimizeButton;
    MaximizeWindowButton = new MaximizeButton;
    CloseWindowButton = new CloseTitleButton;
    CloseWindowButton->setFlat(true);
    auto *buttonRow = BareGrid();
    int column = 0;
    for (MyButton *button : std::initializer_list<MyButton *>{MinimizeWindowButton, MaximizeWindowButton,
                                                             CloseWindowButton}) {
        button->setFixedSize(Scaled(40), Scaled(21));
        button->setFocusPolicy(Qt::NoFocus);
        button->setAttribute(Qt::WA_TranslucentBackground);
        buttonRow->addWidget(button, 0, column++, Qt::AlignCenter);
        connect(button, &MyButton::MousePressed, this, &MainWindow::OnMousePressed);
    }
    buttonBox->setAttribute(Qt::WA_TranslucentBackground);
    buttonBox->setLayout(buttonRow);
    connect(MinimizeWindowButton, &QPushButton::clicked, this, &MainWindow::OnMinimized);
    connect(MaximizeWindowButton, &QPushButton::clicked, this, &MainWindow::OnMaximized);
    connect(CloseWindowButton, &QPushButton::clicked, this, &MainWindow::OnClose);
    ApplyWindowButtonStyles();

    // Title text, company and product logos.
    TitleText = new QLabel;
    TitleText->setFixedHeight(Scaled(40));
    TitleText->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    TitleText->setFont(QFont(QStringLiteral("Roboto"), 10));
    TitleText->setAttribute(Qt::WA_TranslucentBackground);
    TitleText->setText(RunningEditionTitle());
    ApplyTitlePalette();
    auto *titleTextGrid = BareGrid();
    titleTextGrid->addWidget(TitleText, 0, 0);

    CompanyLogo = new QLabel;
    CompanyLogo->setFixedSize(Scaled(66), Scaled(20));
    CompanyLogo->setAttribute(Qt::WA_TranslucentBackground);
    CompanyLogo->setScaledContents(true);
    auto *companyGrid = BareGrid();
    companyGrid->addWidget(CompanyLogo, 0, 0, Qt::AlignCenter);

    ProductLogo = new QLabel;
    ProductLogo->setFixedSize(Scaled(20), Scaled(20));
    ProductLogo->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ProductLogo->setAttribute(Qt::WA_TranslucentBackground);
    ProductLogo->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *productGrid = BareGrid();
    productGrid->addWidget(ProductLogo, 0, 0, Qt::AlignCenter);

    const float s = gApp.UiScale;
    auto *titleRow = BareGrid();
    AddGap(titleRow, 0, Scaled(10));
    titleRow->addLayout(companyGrid, 0, 1);
    const int logoWidth = CompanyLogo->width();
    AddGap(titleRow, 2, int(float(int(6.0f * s + 120.0f * s)) - (10.0f * s + float(logoWidth))));
    titleRow->setColumnStretch(3, 1);
    titleRow->addLayout(productGrid, 0, 4, Qt::AlignCenter);
    AddGap(titleRow, 5, Scaled(5));
    titleRow->addLayout(titleTextGrid, 0, 6, Qt::AlignCenter);
    titleRow->setColumnStretch(6, 0);
    titleRow->setColumnStretch(7, 1);
    titleRow->addWidget(buttonBox, 0, 8, Qt::AlignCenter);
    ApplyProductLogo();

    TitleBar = new MyTitleLabel;
    TitleBar->setFixedHeight(Scaled(40));
    TitleBar->setScaledContents(true);
    auto *titleGrid = BareGrid();
    titleGrid->addLayout(titleRow, 0, 0);
    TitleBar->setLayout(titleGrid);
    connect(TitleBar, &MyTitleLabel::MouseDoubleClicked, this, &MainWindow::OnDoubleClickedTitle);

    // Toolbar strip and its five buttons.
    ToolbarStrip = new QLabel;
    ToolbarStrip->setFixedHeight(Scaled(28));
    struct ToolbarButton
    {
        MyButton **member;
        const char *tip;
        void (MainWindow::*clicked)();
    };
    const ToolbarButton buttons[] = {
        {&MoreToolsButton, QT_TR_NOOP("More Tools"), &MainWindow::OnMoreToolsOption},
        {&MoreOptionsButton, QT_TR_NOOP("More Options"), nullptr},
        {&LabServicesButton, QT_TR_NOOP("Vorlith Laboratory Services"), &MainWindow::OnLabServices},
        {&RecoverNonBootButton, QT_TR_NOOP("Recover Non Boot PC"), &MainWindow::OnCreateZozozudiDrive},
        {&HelpButton, QT_TR_NOOP("Help"), &MainWindow::OpenMainHelp},
    };
    for (const ToolbarButton &entry : buttons) {
        auto *button = new MyButton;
        button->setFixedSize(Scaled(25), Scaled(25));
        button->setFocusPolicy(Qt::NoFocus);
        button->setToolTip(tr(entry.tip));
        if (entry.clicked)
            connect(button, &QPushButton::clicked, this, entry.clicked);
        connect(button, &MyButton::MousePressed, this, &MainWindow::OnMousePressed);
        *entry.member = button;
    }

    const std::unique_ptr<platform::SettingsStore> productKey =
        platform::Settings().Open(platform::SettingsLocationForRegistryPath(gApp.SettingsRegPath));
    const bool labService = productKey->Value(QStringLiteral("LabService"), false).toBool();
    if (!labService)
        LabServicesButton->hide();

    // Right-hand group: Help (after Recover Non Boot PC in the forensic
    // edition), the lab services where offered, a closing gap.
    auto *rightGroup = BareGrid();
    int right = 0;
    const auto addButton = [&](QWidget *button) { rightGroup->addWidget(button, 0, right++, Qt::AlignCenter); };
    const auto addGap = [&]() { AddGap(rightGroup, right++, Scaled(10)); };
    if (gApp.EditionCode == 6) {
        addButton(RecoverNonBootButton);
        addGap();
        MoreToolsButton->setEnabled(false);
    } else {
        RecoverNonBootButton->hide();
    }
    addButton(HelpButton);
    if (labService) {
        addGap();
        addButton(LabServicesButton);
    }
    addGap();

    auto *moreOptionsGroup = BareGrid();
    moreOptionsGroup->addWidget(MoreOptionsButton, 0, 0);
    auto *moreToolsGroup = BareGrid();
    moreToolsGroup->setRowMinimumHeight(0, Scaled(2));
    moreToolsGroup->setRowStretch(0, 0);
    moreToolsGroup->addWidget(MoreToolsButton, 1, 0, Qt::AlignCenter);

    auto *toolbar = BareGrid();
    AddGap(toolbar, 0, Scaled(10));
    toolbar->addLayout(moreOptionsGroup, 0, 1);
    toolbar->setColumnStretch(2, 1);
    toolbar->addLayout(rightGroup, 0, 3);
    AddGap(toolbar, 4, Scaled(10));
    toolbar->addLayout(moreToolsGroup, 0, 5);
    AddGap(toolbar, 6, Scaled(10));
    ToolbarStrip->setLayout(toolbar);
    ApplyToolbarButtonStyles();

    if (gApp.PeBuild)
        MoreToolsButton->setEnabled(false);
}

void MainWindow::CreateMenuActions()
{
    AboutAction = new QAction(tr("&About"), this);
    connect(AboutAction, &QAction::triggered, this, &MainWindow::OnAbout);
    SupportTicketAction = new QAction(tr("Submit Support Ticket"), nullptr);
    // Without a parent the action would outlive the window.
    connect(this, &QObject::destroyed, SupportTicketAction, &QObject::deleteLater);
    connect(SupportTicketAction, &QAction::triggered, this, &MainWindow::OnGenerateTicket);
}

bool MainWindow::SwitchingAwayFrom(const QWidget *page) const
{
    return PageWidget(TargetPage) != page && (gApp.PageTransitionBusy || CurrentPage != TargetPage);
}

QWidget *MainWindow::ScanBarButton() const
{
    return ScanBar ? ScanBar->m_pActionButton : nullptr;
}

int MainWindow::ScanBarMode() const
{
    return ScanBar ? ScanBar->GetMode() : 0;
}

PageMenuSteps *MainWindow::OptionMenuSteps() const
{
    return OptionMenu;
}

ScanBarParts MainWindow::ScanBarJobParts() const
{
    if (!ScanBar)
        return {};
    ScanBarParts parts;
    parts.bar = ScanBar;
    parts.progressFrame = ScanBar->ProgressFrame;
    parts.ring = ScanBar->m_pProgressBar;
    parts.pause = ScanBar->PauseButton;
    parts.stopOnResult = ScanBar->StopButtonOnResult;
    parts.stopOnOther = ScanBar->StopButtonOnOther;
    parts.roundButton = ScanBar->m_pActionButton;
    return parts;
}

void MainWindow::SetScanBarMode(int mode)
{
    if (ScanBar)
        ScanBar->SetMode(mode);
}

void MainWindow::SetScanBarProgressMode(int progressMode, int pageId)
{
    if (ScanBar)
        ScanBar->SetProgressMode(progressMode, pageId);
}

QWidget *MainWindow::LabServiceButton() const
{
    return LabServicesButton;
}

HashFileChoice *MainWindow::HashFilePage() const
{
    return ForensicCalculateHashPage;
}

bool MainWindow::ScanBarRecoverFromNext()
{
    return ScanBar && ScanBar->OnRecoverFromNext();
}

QWidget *MainWindow::PageWidget(int pageId) const
{
    switch (pageId) {
    case PageWhatToRecover: return WhatToRecoverPage;
    case PageRecoverFrom: return RecoverFromPage;
    case PageCreateZozozudiDrive: return CreateZozozudiDrivePage;
    case PageResumeZozozudi: return ResumeZozozudiPage;
    case PageCreateImage: return CreateImagePage;
    case PageZozozudiFromImage: return ZozozudiFromImagePage;
    case PageGeneral: return GeneralPage;
    case PageRawFileFormats: return RawFileFormatsPage;
    case PageScanResult: return gApp.ScanResultPage;
    case PageLostVolumeSearch: return LostVolumeSearchPage;
    case PageLostVolumeScan: return LostVolumeScanPage;
    case PageImageCreation: return ImageCreationPage;
    case PageVirtualMachine: return VirtualMachinePage;
    case PageVirtualMachineDrive: return VirtualMachineDrivePage;
    case PageRAIDMain: return RAIDMainPage;
    case PageRAIDZozozudi: return RAIDZozozudiPage;
    case PageForensicHashSettings: return ForensicHashSettingsPage;
    case PageForensicCalculateHash: return ForensicCalculateHashPage;
    case PageForensicLoadImage: return ForensicLoadImagePage;
    case PageOnlineNASZozozudi: return OnlineNASZozozudiPage;
    case PageForensicHashResult: return ForensicHashResultPage;
    case PageForensicDiskImage: return ForensicDiskImagePage;
    case PageForensicDriveList: return ForensicDriveListPage;
    case PageForensicForm: return ForensicFormPage;
    case PageForensicImageOptions: return ForensicImageOptionsPage;
    case PageForensicImaging: return ForensicImagingPage;
    case PageFindFileByHash: return FindFileByHashPage;
    case PageVerifyImageByHash: return VerifyImageByHashPage;
    default: return nullptr;
    }
}

int MainWindow::PageGridColumn(int pageId)
{
    static const int kColumns[] = {0,  1,  10, 9,  4,  8,  3,  2,  27, 6,  7,  5,  11, 12,
                                   13, 14, 16, 17, 15, 20, 18, 19, 21, 22, 23, 24, 25, 26};
    return pageId >= 1 && pageId <= 28 ? kColumns[pageId - 1] : -1;
}

void MainWindow::CreatePages()
{
    PageArea = new QLabel(this);
    PageArea->setScaledContents(true);
    // The window's border sheet reaches every child; the page area keeps
    // none, so that the shown page fills it from (0, 0), where the slides
    // bring it.
    PageArea->setObjectName(QStringLiteral("PageArea"));
    PageArea->setStyleSheet(QStringLiteral("#PageArea { border: 0px; }"));
    gApp.LoadFileHeaderRecords();

    MoreToolsPanel = new MoreToolsWdgt(this);
    ScanDetailsPanel = new ScanDetailsWdgt(this);
    ScanBar = new CustomScanWidget(this);
    OptionMenu = new CustomZozozudiOptionWidget(this);
    // Parts of the window, shown when a page asks for them (a child shows
    // with its window unless hidden).
    for (QWidget *panel : {static_cast<QWidget *>(MoreToolsPanel), static_cast<QWidget *>(ScanDetailsPanel),
                           static_cast<QWidget *>(ScanBar), static_cast<QWidget *>(OptionMenu)})
        panel->hide();

    QWidget *area = PageArea;
    WhatToRecoverPage = new WhatToRecoverWdgt(area);
    RecoverFromPage = new RecoverFromWdgt(area);
    GeneralPage = new GeneralWdgt(area);
    CreateZozozudiDrivePage = new CreateZozozudiDriveWdgt(area);
    RawFileFormatsPage = new RawFileFormatsWdgt(area);
    LostVolumeSearchPage = new LostVolumeSearchWdgt(area);
    LostVolumeScanPage = new LostVolumeScanWdgt(area);
    CreateImagePage = new CreateImageWdgt(area);
    ImageCreationPage = new ImageCreationWdgt(area);
    VirtualMachinePage = new VirtualMachineWindow(area);
    VirtualMachineDrivePage = new VirtualMachineDriveWindow(area);
    RAIDMainPage = new RAIDMainPageWdgt(area);
    RAIDZozozudiPage = new RAIDZozozudi(area);
    OnlineNASZozozudiPage = new OnlineNASZozozudiWdgt(area);
    ForensicLoadImagePage = new ForensicLoadImageWdgt(area);
    ForensicHashSettingsPage = new ForensicHashSettingsWdgt(area);
    ForensicCalculateHashPage = new ForensicCalculateHashWdgt(area);
    ForensicHashResultPage = new ForensicHashResultWdgt(area);
    ForensicDiskImagePage = new ForensicDiskImageWdgt(area);
    ForensicDriveListPage = new ForensicDriveListWdgt(area);
    ForensicFormPage = new ForensicFormWdgt(area);
    ForensicImageOptionsPage = new ForensicImageOptionsWdgt(area);
    ForensicImagingPage = new ForensicImagingWdgt(area);
    FindFileByHashPage = new FindFileByHashWdgt(area);
    VerifyImageByHashPage = new VerifyImageByHashWdgt(area);
    ZozozudiFromImagePage = new ZozozudiFromImage(area);
    ResumeZozozudiPage = new ResumeZozozudiWdgt(area);
    gApp.ScanResultPage = new ScanResultPageWdgt(area);
    // A checked saved scan leaves the resume page through the menu's hand-offs.
    ResumeZozozudiPage->OpenSavedScan = [this](const QString &path) { OptionMenu->OpenSavedScan(path); };
    ResumeZozozudiPage->OpenSavedVolumeScan = [this](const QString &path, const QString &credential, bool keyFile) {
        OptionMenu->OpenSavedVolumeScan(path, credential, keyFile);
    };
    ResumeZozozudiPage->GoResumedVolumeScan = [this](const QString &path) { OptionMenu->GoResumedVolumeScan(path); };

    PageGrid = new QGridLayout;
    for (int id = 1; id <= 28; ++id)
        PageGrid->addWidget(PageWidget(id), 0, PageGridColumn(id), Qt::Alignment());
    PageGrid->setContentsMargins(0, 0, 0, 0);
    PageGrid->setSpacing(0);
    PageArea->setLayout(PageGrid);

    for (int id = 1; id <= 28; ++id) {
        if (id != PageWhatToRecover && id != PageForensicDriveList)
            PageWidget(id)->hide();
    }
    PageWidget(IsForensicEdition() ? PageWhatToRecover : PageForensicDriveList)->hide();
}

void MainWindow::CreateEngines()
{
    gApp.TopWindowList.append({MoreToolsPanel, QPoint()});
    // The engines in the order NTFS, FAT, exFAT, APFS, ext, BTRFS, HFS+,
    // cloud.
    EnsureNtfsReader();
    EnsureFatReader();
    EnsureExFatReader();
    EnsureApfsReader();
    EnsureReader(gApp.ExtReader);
    EnsureBtrfsReader();
    EnsureHfsReader();
    EnsureCloudReader();
    gApp.LoadFileHeaderRecords();
    if (!gApp.ScanWorkBlock)
        gApp.ScanWorkBlock = static_cast<quint8 *>(std::calloc(1, kScanWorkBlockBytes));
}

void MainWindow::AssembleCentralFrame()
{
    setAttribute(Qt::WA_TranslucentBackground);
    ApplyWindowBorderStyle();
    TitleBar->setAttribute(Qt::WA_TranslucentBackground);
    PageArea->setAttribute(Qt::WA_TranslucentBackground);
    MoreToolsPanel->setAttribute(Qt::WA_TranslucentBackground);
    QPalette palette;
    const QBrush text(QColor(37, 37, 57, 255), Qt::SolidPattern);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setBrush(group, QPalette::WindowText, text);
    CentralGrid = BareGrid();
    CentralGrid->addWidget(TitleBar, 0, 0, Qt::Alignment());
    CentralGrid->addWidget(ToolbarStrip, 1, 0, Qt::Alignment());
    CentralGrid->addWidget(PageArea, 2, 0, Qt::Alignment());
    CentralFrame = new QFrame;
    CentralFrame->setLayout(CentralGrid);
    CentralFrame->setFrameShape(QFrame::NoFrame);
    CentralFrame->setFrameShadow(QFrame::Plain);
    CentralFrame->setPalette(palette);
    setCentralWidget(CentralFrame);
}

// --- Start-up --------------------------------------------------------------------------

void MainWindow::ShowHome(int startPage, int mode)
{
    gApp.TopWindowList.append({OptionMenu, QPoint()});
    gApp.TopWindowList.append({ScanBar, QPoint()});
    gApp.TopWindowList.append({ScanDetailsPanel, QPoint()});
    const QRect available = FirstScreenAvailableArea();

    int startMode = 0;
    if (PageWidget(startPage)->isVisible())
        startMode = mode;
    else if (startPage == PageWhatToRecover && RecoverFromPage->isVisible())
        startMode = 2;
    if (startMode) {
        ScanBar->m_pActionButton->SetItemId(unsigned(startMode));
        ScanBar->SetMode(startMode);
        ScanBar->m_pActionButton->show();
        PlaceAndShowScanBar();
    }

    OptionMenu->move(PanelPoint(OptionMenu, OptionMenuPlace(geometry(), isMaximized(), TitleBar->height(),
                                                            ToolbarStrip->height(), available)));
    // The start page's chrome and option-menu background, as a switch to it
    // would set them.
    ApplyChromeSheets(startPage);
    OptionMenu->OptionsFrame->setStyleSheet(OptionMenuBackgroundFor(startPage));
    RestylePage(startPage);
    if (startPage == PageWhatToRecover)
        OptionMenu->OnWhatToRecoverClicked();
    else
        OptionMenu->SelectForensicHomeAtStart();
    OptionMenu->show();
    ScanBar->show();
    ScanBar->raise();
    WithdrawBarFromUnbuiltPage(startPage);
    OptionMenu->raise();
    activateWindow();
}

void MainWindow::ShowHomeAtStart()
{
    ShowHome(PageWhatToRecover, 1);
}

void MainWindow::ShowForensicHomeAtStart()
{
    ShowHome(PageForensicDriveList, 28);
}

void MainWindow::RunStartupUpdateCheck()
{
    if (GeneralPage)
        GeneralPage->StartAutoUpdateCheck();
}

void MainWindow::PlaceAndShowScanBar()
{
    PlaceScanBar();
    ScanBar->show();
    ScanBar->raise();
}

// --- Slots (the frame's own live in WindowFrame.cpp, help, support, About and
// closing in MainWindowHelp.cpp) --------------------------------------------------

void MainWindow::OnClose()
{
    close();
}

void MainWindow::OnThisPage()
{
    ToolbarStrip->show();
    MoreToolsButton->show();
    PlaceAndShowScanBar();
    // The page the scan started from comes back through the option menu,
    // which marks its option first.
    switch (CurrentPage) {
    case PageRecoverFrom: OptionMenu->ReshowRecoverFrom(); break;
    case PageResumeZozozudi: OptionMenu->ReshowResumeZozozudi(); break;
    case PageLostVolumeScan: OptionMenu->ReshowLostVolumeScan(FlowStartPage); break;
    case PageImageCreation: OptionMenu->ReshowImageCreation(); break;
    case PageZozozudiFromImage: OptionMenu->ReshowZozozudiFromImage(); break;
    case PageRAIDZozozudi: OptionMenu->ReshowRAIDZozozudi(); break;
    case PageVirtualMachineDrive: OptionMenu->ReshowVirtualMachineDrive(FlowStartPage); break;
    case PageForensicLoadImage: OptionMenu->ReshowForensicLoadImage(); break;
    case PageForensicDiskImage: OptionMenu->ReshowForensicDiskImage(); break;
    default: break;
    }
    PlaceOptionMenu();
}

void MoveToScreenCentre(QWidget *widget, int screenNumber)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (!widget || screenNumber < 0 || screenNumber >= screens.size())
        return;
    const QRect area = screens.at(screenNumber)->geometry();
    widget->move(area.x() + (area.width() - widget->width()) / 2,
                 area.y() + (area.height() - widget->height()) / 2 - 25);
}

void ShowForensicCasePopUp(MainWindow *window)
{
    const int pageId = gApp.GetCurrentPageId();
    const QRect area = window->geometry();
    auto *dialog = new ForensicCasePopUpDlg(pageId, window);
    CenterWidgetOnRect(dialog, area);
    dialog->show();
    dialog->raise();
}
