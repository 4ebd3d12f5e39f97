#include "ui/main/MoreToolsWdgt.h"

#include "core/CompanionLaunch.h"
#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "core/window/WindowHelpers.h"
#include "ui/kit/KitGeometry.h"
#include "ui/kit/MsgIconKind.h"
#include "ui/main/FloatingPanelEvents.h"
#include "ui/main/MainWindow.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

namespace {

// The panel's full size and the closing's step per 10 ms, at scale 1.
constexpr int kFullWidth = 500;
constexpr int kFullHeight = 610;
constexpr float kClosingStep = 50.0f;
constexpr int kCornerGap = 10;

// Panel and tile gradients, top and bottom colours.
struct PanelColours
{
    int pageId;
    const char *panelTop;
    const char *panelBottom;
    const char *tileTop;
    const char *tileBottom;
};

const PanelColours kDarkColours = {0, "#343434", "#141414", "#4A4A4A", "#202020"};
const PanelColours kLightColours = {0, "#F2F2F2", "#D9D9D9", "#F2F2F2", "#C4C4C4"};
const PanelColours kVibrantColours[] = {
    {PageWhatToRecover, "#614877", "#2F3262", "#6A5E8E", "#54507E"},
    {PageRecoverFrom, "#297070", "#2B3162", "#48788C", "#435E7F"},
    {PageCreateZozozudiDrive, "#2894A5", "#1D2C57", "#27879B", "#254C68"},
    {PageResumeZozozudi, "#97587A", "#3B3161", "#A46688", "#4B3651"},
    {PageCreateImage, "#819473", "#30699F", "#98B286", "#5894CC"},
    {PageZozozudiFromImage, "#916DC5", "#292A48", "#8C6FB8", "#343154"},
    {PageGeneral, "#3D598B", "#2B3062", "#526697", "#4A5487"},
    {PageRawFileFormats, "#8E4647", "#2D3061", "#895D70", "#695275"},
    {PageVirtualMachine, "#5E7442", "#363E29", "#A0AF89", "#414E2C"},
    {PageRAIDMain, "#1E659B", "#002947", "#2478B7", "#003B68"},
    {PageOnlineNASZozozudi, "#1E659B", "#002947", "#2478B7", "#003B68"},
    {PageFindFileByHash, "#1E659B", "#002947", "#2478B7", "#003B68"},
    {PageVerifyImageByHash, "#1E659B", "#002947", "#2478B7", "#003B68"},
    {PageForensicHashSettings, "#3C8B86", "#17554E", "#68B5B0", "#1D605B"},
    {PageForensicCalculateHash, "#8981B5", "#6381B5", "#A49CD2", "#5875AB"},
    {PageForensicLoadImage, "#89AF77", "#296050", "#9EC48B", "#2D6452"},
    {PageForensicDriveList, "#6E493F", "#2C4747", "#8A5C4E", "#324340"},
};

const char *const kDriveMonitorText = QT_TRANSLATE_NOOP("MoreToolsWdgt", "Drive Monitor");
const char *const kPhotoRepairText = QT_TRANSLATE_NOOP("MoreToolsWdgt", "Photo Repair");
const char *const kVideoRepairText = QT_TRANSLATE_NOOP("MoreToolsWdgt", "Video Repair");

QString Gradient(const char *selector, const char *top, const char *bottom)
{
    return QStringLiteral("%1{border:0px;background-color: qlineargradient( x1:0 y1:0, x2:0 y2:1, stop:0 %2, "
                          "stop:1 %3);}")
        .arg(QLatin1String(selector), QLatin1String(top), QLatin1String(bottom));
}

QGroupBox *Tile(QFrame *parent, const char *name)
{
    auto *tile = new QGroupBox(parent);
    tile->setObjectName(QLatin1String(name));
    tile->setTitle(QString());
    return tile;
}

QPushButton *ToolButton(QGroupBox *tile, const char *name)
{
    auto *button = new QPushButton(tile);
    button->setObjectName(QLatin1String(name));
    button->setFont(QFont(QStringLiteral("Roboto"), 10));
    return button;
}

QLabel *Description(QGroupBox *tile, const char *name)
{
    auto *label = new QLabel(tile);
    label->setObjectName(QLatin1String(name));
    label->setFont(QFont(QStringLiteral("Roboto"), 10));
    label->setWordWrap(true);
    return label;
}

// The window the panel hangs from: the main window, or the parent that a
// panel of its own has.
QWidget *AnchorWindow(QWidget *panel)
{
    if (gApp.MainWnd)
        return gApp.MainWnd;
    return panel->parentWidget();
}

} // namespace

MoreToolsWdgt::MoreToolsWdgt(QWidget *parent) : QMainWindow(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("MoreToolsWdgt"));
    resize(kFullWidth, 550);
    centralwidget = new QWidget(this);
    centralwidget->setObjectName(QStringLiteral("centralwidget"));
    OptionsFrame = new QFrame(centralwidget);
    OptionsFrame->setObjectName(QStringLiteral("OptionsFrame"));
    OptionsFrame->setFrameShape(QFrame::NoFrame);
    OptionsFrame->setFrameShadow(QFrame::Plain);
    OptionsFrame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    OptionsFrame->setGeometry(Scaled(QRect(0, 0, kFullWidth, 550)));
    CloseButton = new QPushButton(OptionsFrame);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    CloseButton->setFont(QFont(QStringLiteral("Roboto"), 10));
    label = new QLabel(OptionsFrame);
    label->setObjectName(QStringLiteral("label"));
    DriveMonitorGroupBox = Tile(OptionsFrame, "DriveMonitorGroupBox");
    DriveMonitorButton = ToolButton(DriveMonitorGroupBox, "DriveMonitorButton");
    DriveMonitorLabel = Description(DriveMonitorGroupBox, "DriveMonitorLabel");
    PhotoRepairGroupBox = Tile(OptionsFrame, "PhotoRepairGroupBox");
    PhotoRepairButton = ToolButton(PhotoRepairGroupBox, "PhotoRepairButton");
    PhotoRepairLabel = Description(PhotoRepairGroupBox, "PhotoRepairLabel");
    VideoRepairGroupBox = Tile(OptionsFrame, "VideoRepairGroupBox");
    VideoRepairButton = ToolButton(VideoRepairGroupBox, "VideoRepairButton");
    VideoRepairLabel = Description(VideoRepairGroupBox, "VideoRepairLabel");
    frame = new QFrame(OptionsFrame);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    setCentralWidget(centralwidget);
    RetranslateTexts();

    // A part of the main window (a QMainWindow is a window of its own unless told).
    setWindowFlags(Qt::Widget);
    setAttribute(Qt::WA_TranslucentBackground);
    setStyleSheet(QStringLiteral("border: 0px;border-top-left-radius: 10px;border-top-right-radius: 10px;"
                                 "border-bottom-left-radius: 10px;border-bottom-right-radius: 10px;"));

    ApplyLayout();

    for (QPushButton *button : {CloseButton, DriveMonitorButton, PhotoRepairButton, VideoRepairButton})
        button->installEventFilter(this);

    ApplyButtonStyles();
    for (QWidget *widget : std::initializer_list<QWidget *>{DriveMonitorGroupBox, PhotoRepairGroupBox,
                                                            VideoRepairGroupBox, DriveMonitorLabel, PhotoRepairLabel,
                                                            VideoRepairLabel, label, frame})
        widget->setAttribute(Qt::WA_TranslucentBackground);
    ApplyThemePalette();
    label->setFont(QFont(QStringLiteral("Roboto"), 12));

    m_pOptionsTimer = new QTimer(this);
    m_pOptionsTimer->setInterval(10);
    connect(m_pOptionsTimer, &QTimer::timeout, this, &MoreToolsWdgt::OnOptionsTimer);

    connect(CloseButton, &QPushButton::clicked, this, &MoreToolsWdgt::OnClose);
    // The opening shows Close once the panel has its full size.
    CloseButton->hide();
    connect(DriveMonitorButton, &QPushButton::clicked, this, &MoreToolsWdgt::OnDriveMonitor);
    connect(VideoRepairButton, &QPushButton::clicked, this, &MoreToolsWdgt::OnVideoRepair);
    connect(PhotoRepairButton, &QPushButton::clicked, this, &MoreToolsWdgt::OnPhotoRepair);

    UpdateToolList();
}

MoreToolsWdgt::~MoreToolsWdgt() = default;

void MoreToolsWdgt::RetranslateTexts()
{
    setWindowTitle(QString());
    CloseButton->setText(tr("Close"));
    label->setText(tr("More Tools"));
    DriveMonitorButton->setText(tr(kDriveMonitorText));
    DriveMonitorLabel->setText(tr("<html><head/><body><p>Check the health of your disk.</p></body></html>"));
    PhotoRepairButton->setText(tr(kPhotoRepairText));
    PhotoRepairLabel->setText(tr("<html><head/><body><p>Repair corrupt photos.</p></body></html>"));
    VideoRepairButton->setText(tr(kVideoRepairText));
    VideoRepairLabel->setText(tr("<html><head/><body><p>Repair corrupt videos.</p></body></html>"));
}

void MoreToolsWdgt::ApplyLayout()
{
    const bool german = ActiveLanguage() == LanguageDE;
    CloseButton->setGeometry(Scaled(QRect(404, 10, 86, 20)));
    label->setGeometry(Scaled(QRect(20, 70, 141, 20)));
    for (QGroupBox *tile : {DriveMonitorGroupBox, PhotoRepairGroupBox, VideoRepairGroupBox})
        tile->setFixedSize(Scaled(QSize(150, 151)));
    DriveMonitorButton->setGeometry(Scaled(QRect(10, 100, 130, 32)));
    DriveMonitorLabel->setGeometry(Scaled(german ? QRect(18, 21, 110, 81) : QRect(18, 31, 110, 61)));
    PhotoRepairButton->setGeometry(Scaled(QRect(9, 100, 130, 32)));
    PhotoRepairLabel->setGeometry(Scaled(QRect(18, 30, 111, 61)));
    VideoRepairButton->setGeometry(Scaled(QRect(11, 100, 130, 32)));
    VideoRepairLabel->setGeometry(Scaled(QRect(18, 30, 110, 61)));
    frame->setGeometry(Scaled(QRect(20, 440, 120, 80)));

    QList<QGroupBox *> order;
    if (gApp.Product == ProductPhotoRecovery)
        order = {PhotoRepairGroupBox, VideoRepairGroupBox};
    else
        order = {DriveMonitorGroupBox, PhotoRepairGroupBox, VideoRepairGroupBox};
    const int columns[] = {10, 175, 340};
    for (int i = 0; i < order.size(); ++i)
        order[i]->move(Scaled(columns[i]), Scaled(110));
}

void MoreToolsWdgt::UpdateToolList()
{
    const bool driveMonitor = gApp.Product != ProductPhotoRecovery;
    DriveMonitorGroupBox->setVisible(driveMonitor);
    DriveMonitorButton->setVisible(driveMonitor);
    DriveMonitorLabel->setVisible(driveMonitor);
    PhotoRepairGroupBox->show();
    VideoRepairGroupBox->show();
    ApplyLayout();
}

void MoreToolsWdgt::ApplyButtonStyles()
{
    const QString folder = QStringLiteral(":/images/Res/%1/").arg(QLatin1String(ThemeFolderName()));
    const QLatin1String text(gApp.Theme == ThemeLight ? "#000000" : "#FFFFFF");
    const QString tool =
        QStringLiteral("QPushButton{background-color: transparent; border: 0px;color:%2;border-radius: 5px;}"
                       "QPushButton{border-image: url(%1img_Button.png);color:%2}"
                       "QPushButton:pressed { border-image: url(%1img_Button.png);color:%2}"
                       "QPushButton:checked { border-image: url(%1img_Button.png);color:%2}")
            .arg(folder, text);
    for (QPushButton *button : {DriveMonitorButton, PhotoRepairButton, VideoRepairButton})
        button->setStyleSheet(tool);
    CloseButton->setStyleSheet(
        QStringLiteral("QPushButton{background-color: transparent; border: 0px;color:#FFFFFF;border-radius: 0px;}"
                       "QPushButton{border-image: url(%1img_BackPage.png);}"
                       "QPushButton:hover{border-image: url(%1img_BackPageHover.png);}"
                       "QPushButton:pressed{border-image: url(%1img_BackPageHover.png);}"
                       "QPushButton:checked{border-image: url(%1img_BackPageHover.png);}")
            .arg(folder));
}

void MoreToolsWdgt::ApplyThemePalette()
{
    int grey = 0;
    if (gApp.Theme == ThemeVibrant || gApp.Theme == ThemeDark)
        grey = 255;
    else if (gApp.Theme == ThemeLight)
        grey = 80;
    const QBrush brush(QColor(grey, grey, grey, 255), Qt::SolidPattern);
    for (QLabel *text : {label, DriveMonitorLabel, PhotoRepairLabel, VideoRepairLabel}) {
        QPalette palette = text->palette();
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            palette.setBrush(group, QPalette::WindowText, brush);
        text->setPalette(palette);
    }
}

void MoreToolsWdgt::ApplyPageBackground(int pageId)
{
    gApp.DialogParent = gApp.MainWnd;
    const PanelColours *colours = nullptr;
    if (gApp.Theme == ThemeDark) {
        colours = &kDarkColours;
    } else if (gApp.Theme == ThemeLight) {
        colours = &kLightColours;
    } else if (gApp.Theme == ThemeVibrant) {
        for (const PanelColours &entry : kVibrantColours) {
            if (entry.pageId == pageId)
                colours = &entry;
        }
    }
    if (!colours)
        return;
    // Each sheet names its own widget, so that the frame's gradient does
    // not start again in every label and button it holds.
    OptionsFrame->setStyleSheet(Gradient("QFrame#OptionsFrame", colours->panelTop, colours->panelBottom));
    for (QGroupBox *tile : {DriveMonitorGroupBox, PhotoRepairGroupBox, VideoRepairGroupBox})
        tile->setStyleSheet(Gradient("QGroupBox", colours->tileTop, colours->tileBottom));
}

bool MoreToolsWdgt::IsClosing() const
{
    return m_pOptionsTimer->isActive();
}

void MoreToolsWdgt::OnClose()
{
    RequestTool(MoreToolsCloseOnly);
}

void MoreToolsWdgt::OnDriveMonitor()
{
    // The photo product has no drive monitor.
    if (gApp.Product == ProductDataRecovery)
        RequestTool(CompanionDriveMonitor);
}

void MoreToolsWdgt::OnVideoRepair()
{
    RequestTool(CompanionVideoRepair);
}

void MoreToolsWdgt::OnPhotoRepair()
{
    RequestTool(CompanionPhotoRepair);
}

void MoreToolsWdgt::RequestTool(int request)
{
    m_targetWidth = m_currentWidth = Scaled(kFullWidth);
    m_targetHeight = m_currentHeight = Scaled(kFullHeight);
    m_request = request;
    if (m_pOptionsTimer->isActive())
        m_pOptionsTimer->stop();
    m_pOptionsTimer->start(10);
}

void MoreToolsWdgt::OnOptionsTimer()
{
    const float step = kClosingStep * gApp.UiScale;
    m_currentWidth = int(float(m_currentWidth) - step);
    m_currentHeight = int(float(m_currentHeight) - step);
    gApp.DialogParent = gApp.MainWnd;
    // A part of its window shrinks toward the window's corner in the
    // window's coordinates; a window of its own toward the main window's.
    QWidget *anchorWindow = isWindow() ? AnchorWindow(this) : parentWidget();
    const QPoint origin = anchorWindow && isWindow() ? anchorWindow->pos() : QPoint(0, 0);
    const int gap = Scaled(kCornerGap);
    const int anchor = anchorWindow ? origin.x() + anchorWindow->width() : x() + width() + gap;
    const int top = anchorWindow ? origin.y() + gap : y();

    if (m_currentHeight > 0) {
        const int width = qMax(m_currentWidth, 0);
        setFixedSize(width, m_currentHeight);
        OptionsFrame->setFixedSize(width, m_currentHeight);
        move(anchor - width - gap, top);
        return;
    }
    setFixedSize(0, 0);
    OptionsFrame->setFixedSize(0, 0);
    move(anchor - gap, top);
    close();
    m_pOptionsTimer->stop();
    const int request = m_request;
    m_request = MoreToolsNoRequest;
    if (request > 0)
        StartCompanion(request);
}

void MoreToolsWdgt::StartCompanion(int toolId)
{
    MainWindow *window = gApp.MainWnd;
    if (window)
        window->hide();
    if (StartCompanionTool(LaunchRepairOrMonitorTool, toolId)) {
        QCoreApplication::exit(0);
        return;
    }
    // The sibling did not start: the program goes on instead of ending
    // with nothing on screen.
    const char *name = toolId == CompanionDriveMonitor ? kDriveMonitorText
                       : toolId == CompanionVideoRepair ? kVideoRepairText
                                                        : kPhotoRepairText;
    if (window)
        window->show();
    gApp.DialogParent = window;
    gApp.ShowSmallMessageDlg(MsgIconInformation, tr("More Tools"),
                             tr("%1 could not be started. Check that it is installed in the program folder.")
                                 .arg(tr(name)),
                             0, window ? window->geometry() : QRect(), window);
}

bool MoreToolsWdgt::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress
        && (watched == CloseButton || watched == DriveMonitorButton || watched == PhotoRepairButton
            || watched == VideoRepairButton)) {
        const auto *press = static_cast<QMouseEvent *>(event);
        if (press->button() == Qt::LeftButton || press->button() == Qt::RightButton)
            RaiseVisibleTopWindows();
    }
    return QMainWindow::eventFilter(watched, event);
}

void MoreToolsWdgt::keyPressEvent(QKeyEvent *event)
{
    QMainWindow::keyPressEvent(event);
    KeepOnlySpaceBarIgnored(event);
}

void MoreToolsWdgt::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        RetranslateTexts();
        ApplyLayout();
    }
    QMainWindow::changeEvent(event);
}

void MoreToolsWdgt::changeAlwaysOnTop(Qt::ApplicationState state)
{
    ChangeAlwaysOnTop(this, state);
}
