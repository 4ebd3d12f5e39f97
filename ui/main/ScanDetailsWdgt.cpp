/*
 * Builds a fixed-size panel of four text lines and a Close button and dresses it for the current
 * theme and interface language. The constructor makes the widgets and then runs the palette,
 * button and layout steps once; they are public and can be run again, and a language change
 * repeats the layout by itself. The page background is not part of construction, since it depends
 * on a page id that a caller passes in. The button and the slots end in close(), and a press on
 * the button first brings the visible top windows forward.
 */
#include "ui/main/ScanDetailsWdgt.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "core/window/WindowHelpers.h"
#include "ui/kit/KitGeometry.h"
#include "ui/main/FloatingPanelEvents.h"
#include "ui/main/MainWindow.h"

#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

namespace {

QLabel *ValueLabel(QFrame *parent, const char *name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setFont(QFont(QStringLiteral("Roboto"), 9));
    label->setFrameShape(QFrame::NoFrame);
    return label;
}

} // namespace

ScanDetailsWdgt::ScanDetailsWdgt(QWidget *parent) : QMainWindow(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("ScanDetailsWdgt"));
    // A provisional size; ApplyLayout fixes the scaled one at the end of the constructor.
    resize(382, 100);
    centralwidget = new QWidget(this);
    centralwidget->setObjectName(QStringLiteral("centralwidget"));
    OptionsFrame = new QFrame(centralwidget);
    OptionsFrame->setObjectName(QStringLiteral("OptionsFrame"));
    OptionsFrame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    OptionsFrame->setFrameShape(QFrame::NoFrame);
    OptionsFrame->setFrameShadow(QFrame::Plain);
    CloseButton = new QPushButton(OptionsFrame);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    CloseButton->setFont(QFont(QStringLiteral("Roboto")));
    m_pDrivePathValueLabel = ValueLabel(OptionsFrame, "m_pDrivePathValueLabel");
    m_pRightScanningStepText = ValueLabel(OptionsFrame, "m_pRightScanningStepText");
    m_pFileFoundValueLabel = ValueLabel(OptionsFrame, "m_pFileFoundValueLabel");
    m_pReadingSectorValueLabel = ValueLabel(OptionsFrame, "m_pReadingSectorValueLabel");
    setCentralWidget(centralwidget);

    // A part of the main window (a QMainWindow is a window of its own unless told).
    setWindowFlags(Qt::Widget);
    setAttribute(Qt::WA_TranslucentBackground);
    for (QLabel *label : {m_pDrivePathValueLabel, m_pRightScanningStepText, m_pFileFoundValueLabel,
                          m_pReadingSectorValueLabel})
        label->setAttribute(Qt::WA_TranslucentBackground);
    ApplyThemePalette();
    // A sheet without a selector also reaches the child widgets. CloseButton and OptionsFrame get
    // sheets of their own, and where two conflict the one set on the nearer widget wins.
    setStyleSheet(QStringLiteral("border: 0px;border-top-left-radius: 5px;border-top-right-radius: 5px;"
                                 "border-bottom-left-radius: 5px;border-bottom-right-radius: 5px;"));
    ApplyButtonStyles();
    CloseButton->installEventFilter(this);
    connect(CloseButton, &QPushButton::clicked, this, &ScanDetailsWdgt::OnClose);
    ApplyLayout();
}

ScanDetailsWdgt::~ScanDetailsWdgt() = default;

void ScanDetailsWdgt::ApplyLayout()
{
    const bool brazilian = ActiveLanguage() == LanguageBR;
    setFixedSize(Scaled(QSize(382, 100)));
    // Only the frame is shorter in the Brazilian form, 96 units instead of 100; the panel around
    // it keeps its height.
    OptionsFrame->setGeometry(Scaled(QRect(0, 0, 382, brazilian ? 96 : 100)));
    CloseButton->setGeometry(Scaled(QRect(363, 6, 14, 14)));
    // The rows are 22 units apart (8, 30, 52, 74) and 20 high, so the last ends at 94 and fits the
    // 96-unit frame too. They end at x = 360, three units short of the Close button at 363.
    m_pDrivePathValueLabel->setGeometry(Scaled(QRect(10, 8, 350, 20)));
    m_pRightScanningStepText->setGeometry(Scaled(QRect(10, 30, 350, 20)));
    m_pFileFoundValueLabel->setGeometry(Scaled(QRect(10, 52, 350, 20)));
    m_pReadingSectorValueLabel->setGeometry(Scaled(QRect(10, 74, 350, 20)));
}

void ScanDetailsWdgt::ApplyThemePalette()
{
    // Black stays for a theme that is neither Vibrant nor Dark.
    int grey = 0;
    if (gApp.Theme == ThemeVibrant)
        grey = 255;
    else if (gApp.Theme == ThemeDark)
        grey = 171;
    const QBrush text(QColor(grey, grey, grey, 255), Qt::SolidPattern);
    for (QLabel *label : {m_pDrivePathValueLabel, m_pRightScanningStepText, m_pFileFoundValueLabel,
                          m_pReadingSectorValueLabel}) {
        QPalette palette = label->palette();
        // All three groups get the brush, so the text keeps its colour when the window is inactive
        // or the label disabled.
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            palette.setBrush(group, QPalette::WindowText, text);
        label->setPalette(palette);
    }
}

void ScanDetailsWdgt::ApplyButtonStyles()
{
    const QString folder = QStringLiteral(":/images/Res/%1/").arg(QLatin1String(ThemeFolderName()));
    // A single arg() call fills in all three %1 markers with the same folder.
    CloseButton->setStyleSheet(
        QStringLiteral("QPushButton{background-color: transparent; border: 0px;color:#FFFFFF;border-radius: 5px;}"
                       "QPushButton{border-image: url(%1img_CloseDetails.png);}"
                       "QPushButton:hover{border-image: url(%1img_CloseDetailsHover.png);}"
                       "QPushButton:pressed { border-image: url(%1img_CloseDetailsHover.png);}")
            .arg(folder));
}

void ScanDetailsWdgt::ApplyPageBackground(int pageId)
{
    // Stays empty for the Vibrant theme on another page, because the later branches test for other
    // themes.
    QLatin1String colour("");
    if (gApp.Theme == ThemeVibrant && pageId == PageScanResult)
        colour = QLatin1String("#596B9F");
    else if (gApp.Theme == ThemeDark)
        colour = QLatin1String("#404345");
    else if (gApp.Theme == ThemeLight)
        colour = QLatin1String("#DCD6D6");
    // The frame keeps the sheet it already had; nothing is cleared here.
    if (colour.size() == 0)
        return;
    // One rule for the frame and what it holds, so that the tool tips can
    // have their own.
    OptionsFrame->setStyleSheet(
        QStringLiteral("*{border:0px;background-color: qlineargradient( x1:0 y1:0, x2:0 y2:1, stop:0 %1, stop:1 %1);}"
                       "QToolTip{color: #000000;background-color:#FFFFFF;border-radius: 0px;}")
            .arg(colour));
}

void ScanDetailsWdgt::OnClose()
{
    close();
}

void ScanDetailsWdgt::CloseMoreToolsOptions()
{
    close();
}

void ScanDetailsWdgt::changeAlwaysOnTop(Qt::ApplicationState state)
{
    ChangeAlwaysOnTop(this, state);
}

bool ScanDetailsWdgt::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == CloseButton && event->type() == QEvent::MouseButtonPress) {
        const auto *press = static_cast<QMouseEvent *>(event);
        if (press->button() == Qt::LeftButton || press->button() == Qt::RightButton)
            RaiseVisibleTopWindows();
    }
    // The press is only observed, not consumed, so the button still handles it and can send
    // clicked.
    return QMainWindow::eventFilter(watched, event);
}

void ScanDetailsWdgt::keyPressEvent(QKeyEvent *event)
{
    QMainWindow::keyPressEvent(event);
    KeepOnlySpaceBarIgnored(event);
}

void ScanDetailsWdgt::changeEvent(QEvent *event)
{
    // The frame height depends on the language, so the geometry is worked out again.
    if (event->type() == QEvent::LanguageChange)
        ApplyLayout();
    QMainWindow::changeEvent(event);
}
