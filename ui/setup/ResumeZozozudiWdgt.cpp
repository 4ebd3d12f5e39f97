#include "ui/setup/ResumeZozozudiWdgt.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "core/DriveListEvents.h"
#include "core/window/WindowHelpers.h"
#include "ui/kit/CustomHeader.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/KitList.h"
#include "ui/kit/MsgIconKind.h"
#include "ui/kit/PageShell.h"
#include "ui/kit/ProgressDlg.h"
#include "ui/kit/ResultViews.h"
#include "ui/kit/PageHost.h"
#include "ui/setup/SetupPageFrame.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMovie>
#include <QProgressBar>
#include <QScrollBar>

namespace {

QString ThemeFolder()
{
    switch (gApp.Theme) {
    case ThemeLight: return QStringLiteral(":/images/Res/Light/");
    case ThemeDark: return QStringLiteral(":/images/Res/Dark/");
    case ThemeVibrant: return QStringLiteral(":/images/Res/Rainbow/");
    default: return QString();
    }
}

QString ButtonSheet(const QString &normal, const QString &hover)
{
    return QStringLiteral("QPushButton{background-color: transparent; border: 0px;border-radius: 0px;}"
                          "QPushButton{border-image: url(%1);}QPushButton:hover { border-image: url(%2);}"
                          "QPushButton:pressed { border-image: url(%2);}"
                          "QToolTip{color: #000000;background-color:#FFFFFF;border-radius: 0px;}")
        .arg(normal, hover);
}

void SetGrey(QLabel *label, int v)
{
    QPalette palette = label->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::WindowText, QColor(v, v, v, 255));
    label->setPalette(palette);
}

QFont Roboto(int points)
{
    return QFont(QStringLiteral("Roboto"), points);
}

void Translucent(QWidget *widget)
{
    widget->setAttribute(Qt::WA_TranslucentBackground);
}

QGridLayout *Grid()
{
    auto *grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    return grid;
}

int Scaled(int pixels)
{
    return int(float(pixels) * gApp.UiScale);
}

} // namespace

ResumeZozozudiWdgt::ResumeZozozudiWdgt(QWidget *parent) : QWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("ResumeZozozudiWidget"));
    BuildLayout();
    if (gApp.Splash)
        connect(&DriveListEvents::Instance(), &DriveListEvents::WidgetDisable, this, &ResumeZozozudiWdgt::OnWidgetDisable);
    connect(&m_resumeThread, &QThreadLoad::OnRefreshing, this, &ResumeZozozudiWdgt::OnRefreshingList);
    connect(&m_resumeThread, &QThreadLoad::OnLoading, this, &ResumeZozozudiWdgt::OnRefreshedShow);
    connect(this, &ResumeZozozudiWdgt::HintOfDrive, this, &ResumeZozozudiWdgt::OnHintForConnectDrive);
    // The readers tell a missing source through the program's hint hook.
    gApp.SendHintOfDrive = [this](const QString &hint) { SendHintOfDrive(hint); };
    connect(&m_driveListThread, &QThreadLoad::OnRefreshing, this, &ResumeZozozudiWdgt::OnDriveRefreshingStart);
    connect(&m_driveListThread, &QThreadLoad::OnLoading, this, &ResumeZozozudiWdgt::OnDriveRefreshingEnd);
    connect(&m_driveListThread, &QThread::finished, this, &ResumeZozozudiWdgt::OnDriveRefreshFinished,
            Qt::QueuedConnection);
    connect(m_pAddButton, &MyButton::MousePressed, this, &ResumeZozozudiWdgt::OnMousePressed);
    connect(m_pRemoveButton, &MyButton::MousePressed, this, &ResumeZozozudiWdgt::OnMousePressed);
    connect(m_pScanList, &MyTreeWidget::MousePressed, this, &ResumeZozozudiWdgt::OnMousePressed);
    connect(m_pScanList, &QTreeWidget::itemClicked, this, &ResumeZozozudiWdgt::OnSaveScanClicked);
    connect(m_pScanList, &QTreeWidget::itemDoubleClicked, this, &ResumeZozozudiWdgt::OnItemDoubleClicked);
    connect(m_pAddButton, &QPushButton::clicked, this, &ResumeZozozudiWdgt::OnAdd);
    connect(m_pRemoveButton, &QPushButton::clicked, this, &ResumeZozozudiWdgt::OnRemove);
    m_pScanList->setSelectionMode(QAbstractItemView::SingleSelection);
    for (QScrollBar *bar : {m_pScanList->horizontalScrollBar(), m_pScanList->verticalScrollBar()}) {
        bar->setContextMenuPolicy(Qt::NoContextMenu);
        connect(bar, &QScrollBar::sliderPressed, this, &ResumeZozozudiWdgt::OnMousePressed);
    }
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
}

ResumeZozozudiWdgt::~ResumeZozozudiWdgt()
{
    gApp.SendHintOfDrive = nullptr;
    m_resumeThread.wait();
    m_driveListThread.wait();
}

void ResumeZozozudiWdgt::BuildLayout()
{
    m_pHeadingLabel = new QLabel;
    m_pHeadingLabel->setFont(Roboto(16));
    m_pHeadingLabel->setAlignment(Qt::AlignCenter);
    m_pHeadingLabel->setFixedHeight(Scaled(30));
    Translucent(m_pHeadingLabel);
    QGridLayout *heading = Grid();
    heading->addWidget(m_pHeadingLabel, 0, 0);
    heading->setColumnStretch(1, 1);

    m_pInfoLabel = new QLabel;
    Translucent(m_pInfoLabel);
    m_pAddButton = new MyOverrideButton;
    m_pRemoveButton = new MyOverrideButton;
    for (MyOverrideButton *button : {m_pAddButton, m_pRemoveButton}) {
        button->setFixedSize(Scaled(26), Scaled(26));
        button->setFont(Roboto(10));
    }

    m_pBusyLabel = new QLabel;
    m_pBusyLabel->setFixedSize(Scaled(24), Scaled(24));
    m_pBusyLabel->setAlignment(Qt::AlignCenter);
    Translucent(m_pBusyLabel);
    m_pStatusLabel = new QLabel;
    m_pStatusLabel->setFixedSize(Scaled(500), Scaled(20));
    m_pStatusLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_pStatusLabel->setFont(Roboto(10));
    m_pStatusLabel->setAutoFillBackground(true);
    Translucent(m_pStatusLabel);
    QGridLayout *status = Grid();
    status->setColumnStretch(0, 1);
    status->addWidget(m_pBusyLabel, 0, 1);
    status->addWidget(m_pStatusLabel, 0, 2);
    status->setColumnStretch(3, 1);

    ApplyThemePalette();
    ApplyButtonStyle();

    m_pInfoLabel->setWordWrap(true);
    m_pInfoLabel->setFixedHeight(Scaled(30));
    m_pInfoLabel->setFont(Roboto(10));

    m_pScanList = new MyTreeWidget(this);
    m_pScanList->setFrameShadow(QFrame::Plain);
    m_pScanList->setFrameShape(QFrame::NoFrame);
    m_pListHeader = InstallListHeader(m_pScanList, 7, {3, 4}, {{0, 280}, {1, 150}, {2, 90}, {5, 90}, {6, 90}});
    Translucent(m_pListHeader);
    m_pScanList->setUniformRowHeights(true);
    m_pScanList->setAutoFillBackground(true);
    m_pScanList->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_pScanList->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setMouseTracking(true);
    m_pScanList->setFont(Roboto(10));
    m_pScanList->setTextElideMode(Qt::ElideMiddle);
    m_pScanList->setFocusPolicy(Qt::StrongFocus);
    m_pListHeader->setCascadingSectionResizes(false);
    m_pListHeader->setSectionsClickable(true);
    StyleHeaderTexts(m_pScanList, {0, 1, 2, 5, 6}, Roboto(10), QBrush(Qt::white));
    ApplyScrollBarStyle();

    QGridLayout *buttons = Grid();
    buttons->addWidget(m_pAddButton, 0, 0);
    buttons->addWidget(m_pRemoveButton, 0, 1);
    buttons->setColumnMinimumWidth(2, Scaled(10));
    buttons->addLayout(status, 0, 3);
    buttons->setColumnStretch(4, 1);

    QGridLayout *column = Grid();
    column->setRowMinimumHeight(0, Scaled(30));
    column->addLayout(heading, 1, 0);
    column->setRowMinimumHeight(2, Scaled(30));
    column->addWidget(m_pInfoLabel, 3, 0);
    column->addWidget(m_pScanList, 4, 0);
    column->setRowStretch(4, 1);
    column->setColumnStretch(0, 1);
    column->setRowMinimumHeight(5, Scaled(3));
    column->addLayout(buttons, 7, 0);
    column->setRowMinimumHeight(8, Scaled(200));

    m_pMaximizedSpacer = CreateMaximizedSpacer(this);
    m_pMaximizedSpacer->setFixedHeight(1);
    Translucent(m_pMaximizedSpacer);
    QGridLayout *outer = Grid();
    outer->setColumnMinimumWidth(0, Scaled(260));
    outer->addWidget(m_pMaximizedSpacer, 0, 1);
    outer->addLayout(column, 0, 2);
    outer->setColumnMinimumWidth(3, Scaled(40));
    setLayout(outer);
    Translucent(this);

    m_pAddButton->setEnabled(true);
    m_pRemoveButton->setEnabled(false);
    m_pBusyLabel->clear();
    m_pStatusLabel->clear();
    RetranslatePage();
}

// --- Drive refreshes ----------------------------------------------------------------------

void ResumeZozozudiWdgt::RefreshDrivesIfVisible()
{
    // Not while a resume is pending: its check, or the question for the
    // saved volume's credential or password, which the refresh's wait would
    // cover.
    if (isVisible() && !m_resumePending && !m_resumeThread.isRunning() && !m_driveListThread.isRunning())
        m_driveListThread.start(QThread::InheritPriority);
}

void ResumeZozozudiWdgt::OnDriveRefreshingStart()
{
    if (!isVisible())
        return;
    ShowDriveRefreshDialog(m_pRefreshDlg, this);
    m_refreshShown = true;
}

void ResumeZozozudiWdgt::OnDriveRefreshingEnd()
{
    // The dialog is application-modal: left up after the page was hidden
    // it would hold every window from input for good.
    if (m_refreshShown) {
        m_refreshShown = false;
        HideDriveRefreshDialog(m_pRefreshDlg);
    }
}

void ResumeZozozudiWdgt::OnDriveRefreshFinished()
{
    // A Continue given during the refresh goes on with the list just
    // rebuilt, once the thread has ended (the resume's own thread never
    // runs beside it).
    if (!m_continueAfterRefresh)
        return;
    m_continueAfterRefresh = false;
    if (isVisible())
        OnContinue();
}

void ResumeZozozudiWdgt::StartBusyAnimation()
{
    delete m_pBusyMovie;
    m_pBusyMovie = new QMovie(ThemeFolder() + QStringLiteral("img_Scan.gif"), QByteArray(), this);
    m_pBusyMovie->start();
    m_pBusyLabel->setMovie(m_pBusyMovie);
    m_pBusyLabel->setScaledContents(true);
}

void ResumeZozozudiWdgt::OnWidgetDisable()
{
    if (!isVisible())
        return;
    gApp.DialogParent = MainWindowWidget();
    if (PageMenuSteps *menu = MainWindowOptionMenu())
        menu->DisableOptions();
    m_pAddButton->setEnabled(false);
    m_pRemoveButton->setEnabled(false);
    m_pScanList->setSelectionMode(QAbstractItemView::NoSelection);
    StartBusyAnimation();
    m_pStatusLabel->setFont(Roboto(10));
    m_pStatusLabel->setText(QStringLiteral("   ") + tr("Refreshing drive list, please wait...")
                            + QStringLiteral("   "));
}

void ResumeZozozudiWdgt::OnLoadingDrive()
{
    if (!isVisible())
        return;
    gApp.RemovablePromptHandled = 0;
    if (m_pBusyMovie)
        m_pBusyMovie->stop();
    m_pAddButton->setEnabled(true);
    m_pRemoveButton->setEnabled(true);
    m_pBusyLabel->clear();
    m_pStatusLabel->clear();
    m_pScanList->setSelectionMode(QAbstractItemView::SingleSelection);
    gApp.DialogParent = MainWindowWidget();
    if (PageMenuSteps *menu = MainWindowOptionMenu())
        menu->EnableOptions();
}

void ResumeZozozudiWdgt::OnMousePressed()
{
    RaiseVisibleTopWindows();
}

// --- Messages and list helpers --------------------------------------------------------------

void ResumeZozozudiWdgt::ShowIncompatibleScanMessage()
{
    gApp.DialogParent = MainWindowWidget();
    gApp.ShowSmallMessageDlg(MsgIconInformation, tr("Incompatible Saved Scan"),
                             tr("Selected scan information is incompatible as it was saved using an older version "
                                "of the software. You need to rescan the drive to recover data."),
                             2, MainWindowGeometry(geometry()), this);
}

bool ResumeZozozudiWdgt::IsFileListed(const QString &path) const
{
    return m_listedPaths.contains(path, Qt::CaseSensitive);
}

// --- Theme and language --------------------------------------------------------------------

void ResumeZozozudiWdgt::ApplyThemePalette()
{
    const bool dark = gApp.Theme == ThemeDark || gApp.Theme == ThemeVibrant;
    SetGrey(m_pHeadingLabel, dark ? 255 : gApp.Theme == ThemeLight ? 19 : 0);
    for (QLabel *label : {m_pInfoLabel, m_pBusyLabel, m_pStatusLabel})
        SetGrey(label, dark ? 255 : 0);
}

void ResumeZozozudiWdgt::ApplyButtonStyle()
{
    const QString folder = ThemeFolder();
    if (folder.isEmpty()) {
        m_pAddButton->setStyleSheet(QString());
        m_pRemoveButton->setStyleSheet(QString());
        return;
    }
    const QString tail = gApp.Theme == ThemeLight ? QStringLiteral(".png") : QStringLiteral("_RR.png");
    m_pAddButton->setStyleSheet(ButtonSheet(folder + "img_Add" + tail, folder + "img_AddHover" + tail));
    m_pRemoveButton->setStyleSheet(ButtonSheet(folder + "img_Remove" + tail, folder + "img_RemoveHover" + tail));
}

void ResumeZozozudiWdgt::ApplyScrollBarStyle()
{
    int tree = 0;
    int scroll = 0;
    switch (gApp.Theme) {
    case ThemeVibrant: tree = 103; scroll = 82; break;
    case ThemeDark: tree = 101; scroll = 77; break;
    case ThemeLight: tree = 100; scroll = 79; break;
    default:
        m_pScanList->setStyleSheet(QString());
        return;
    }
    m_pScanList->setStyleSheet(gApp.ThemeStyleStrings[size_t(tree)] + gApp.ThemeStyleStrings[size_t(scroll)]);
    m_pScanList->setAlternatingRowColors(gApp.Theme != ThemeVibrant);
}

void ResumeZozozudiWdgt::RetranslatePage()
{
    setWindowTitle(QString());
    m_pHeadingLabel->setText(tr("Resume Recovery"));
    m_pAddButton->setToolTip(tr("Add scan information to the list"));
    m_pRemoveButton->setToolTip(tr("Remove scan information from the list"));
    m_pInfoLabel->setText(tr("Select the scan information and click on 'Resume' to resume recovery."));
    // The hidden columns keep their untranslated names.
    m_pScanList->setHeaderLabels({QStringLiteral("       ") + tr("Name"), QStringLiteral("    ") + tr("Date & Time"),
                                  QStringLiteral("    ") + tr("Size"), QStringLiteral("Type"), QStringLiteral("Path"),
                                  QStringLiteral("    ") + tr("Volume"), QStringLiteral("    ") + tr("Path")});
}

void ResumeZozozudiWdgt::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        RetranslatePage();
    QWidget::changeEvent(event);
}
