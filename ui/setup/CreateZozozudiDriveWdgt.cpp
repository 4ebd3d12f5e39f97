/*
 * Builds a frameless page with a heading, two paragraphs of text and one sentence whose first
 * words are a flat button drawn as a link. The constructor creates the widgets and their texts,
 * then SetupPage adds the heading, colours, positions and layout. Inside the frame the widgets are
 * placed by hand from design coordinates, so a language change sets the texts and runs
 * ApplyGeometry again. A mouse press on the link raises the program's windows through the event
 * filter. The completed click runs OpenLink, which ends the program or brings the hidden window
 * back.
 */
#include "ui/setup/CreateZozozudiDriveWdgt.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "core/window/MainWindowLink.h"
#include "core/window/WindowHelpers.h"
#include "ui/kit/KitGeometry.h"
#include "ui/setup/SetupPageFrame.h"
#include "ui/setup/SetupPictures.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

namespace {

// Width of the link and shift of the rest of the sentence, by language.
struct LinkGeometry
{
    int width;
    int shift;
};

// Both numbers are design units, before UiScale is applied. A new language with a longer link text
// needs its own case here, otherwise it gets the default width of 64 and the text is cut off by
// the button's edge.
LinkGeometry LinkGeometryFor(int language)
{
    switch (language) {
    case LanguageDE:
    case LanguageBR:
    case LanguageHI: return {80, 14};
    case LanguageJA: return {94, 14};
    case LanguageCN: return {112, 44};
    case LanguageES: return {118, 36};
    case LanguageDU: return {64, -10};
    default: return {64, 0}; // EN, FR, IT, KO
    }
}

QRect ScaledRect(int x, int y, int w, int h)
{
    return Scaled(QRect(x, y, w, h));
}

} // namespace

CreateZozozudiDriveWdgt::CreateZozozudiDriveWdgt(QWidget *parent) : QMainWindow(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("CreateZozozudiDriveWidget"));
    resize(1050, 553);
    setMinimumSize(1050, 553);
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("centralwidget"));
    frame = new QFrame(central);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setFrameShape(QFrame::NoFrame);
    Label1 = new QLabel(frame);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(QFont(QStringLiteral("Roboto"), 10));
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label1->setWordWrap(true);
    Label2 = new QLabel(frame);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setFont(QFont(QStringLiteral("Roboto"), 10));
    LinkButton = new QPushButton(frame);
    LinkButton->setObjectName(QStringLiteral("LinkButton"));
    LinkButton->setFlat(true);
    setCentralWidget(central);
    // The heading does not exist yet at this point, so RetranslateForm leaves it alone; SetupPage
    // and changeEvent set its text themselves.
    RetranslateForm();

    SetupPage();
    // This replaces the whole flag set, including the window type QMainWindow gave itself. With a
    // parent the page therefore becomes an ordinary child widget that can sit inside another
    // window.
    setWindowFlags(Qt::FramelessWindowHint);
}

CreateZozozudiDriveWdgt::~CreateZozozudiDriveWdgt() = default;

void CreateZozozudiDriveWdgt::RetranslateForm()
{
    setWindowTitle(QString());
    Label1->setText(QCoreApplication::translate("CreateZozozudiDriveWidget",
                                                "Create a recovery drive to recover data from a non booting computer.")
                    + QStringLiteral("\n\n")
                    + QCoreApplication::translate("CreateZozozudiDriveWidget",
                                                  "You need to connect an external USB storage to create the "
                                                  "recovery drive."));
    Label2->setText(QCoreApplication::translate("CreateZozozudiDriveWidget",
                                                "<html><head/><body><p>to Create Recovery Drive.</p></body></html>"));
    LinkButton->setText(QCoreApplication::translate("CreateZozozudiDriveWidget", "Click here"));
}

void CreateZozozudiDriveWdgt::SetupPage()
{
    // The heading must exist before ApplyThemePalette runs, which skips a null heading and would
    // leave it uncoloured.
    m_pHeadingLabel = CreatePageHeading(this, true);
    m_pHeadingLabel->setText(tr("Recover Data From Non Booting PC"));

    ApplyThemePalette();
    for (QWidget *widget : {static_cast<QWidget *>(frame), static_cast<QWidget *>(Label1),
                            static_cast<QWidget *>(Label2)})
        widget->setAttribute(Qt::WA_TranslucentBackground);

    QFont linkFont(QStringLiteral("Roboto"), 10);
    linkFont.setUnderline(true);
    LinkButton->setFont(linkFont);
    LinkButton->setCursor(Qt::PointingHandCursor);
    // tr looks the text up under this class's own name, while RetranslateForm uses the context
    // CreateZozozudiDriveWidget. The later call decides what is shown, and changeEvent keeps the
    // same order.
    LinkButton->setText(tr("Click here"));
    LinkButton->setFlat(true);
    LinkButton->setFocusPolicy(Qt::NoFocus);

    ApplyGeometry();
    ApplyLinkStyle();

    // The filter sees the press itself; the clicked signal comes later, when the button is
    // released over the link.
    LinkButton->installEventFilter(this);
    connect(LinkButton, &QPushButton::clicked, this, &CreateZozozudiDriveWdgt::OpenLink);

    auto *column = new QGridLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->setRowMinimumHeight(0, Scaled(30));
    column->addLayout(HeadingGrid(m_pHeadingLabel), 1, 0);
    column->setRowMinimumHeight(2, Scaled(30));
    column->addWidget(frame, 3, 0);
    column->setRowMinimumHeight(4, Scaled(60));
    // Rows 0, 2 and 4 are fixed gaps. Row 5 is empty and takes the spare height, so the heading
    // and text stay at the top when the page grows.
    column->setRowStretch(5, 1);
    InstallPageFrame(this, column, &m_pContentLabel, &m_pMaximizedSpacer);
}

void CreateZozozudiDriveWdgt::ApplyGeometry()
{
    const float s = gApp.UiScale;
    const LinkGeometry link = LinkGeometryFor(ActiveLanguage());
    frame->setMinimumSize(Scaled(QSize(731, 521)));
    Label1->setGeometry(ScaledRect(0, 0, 711, 91));
    LinkButton->setGeometry(0, Scaled(106), Scaled(link.width), Scaled(24));
    // The rest of the sentence starts 5 design units after the link column plus the language's
    // shift. In English at scale 1 that is 65 + 0 + 5 = 70, just past the 64 wide link; in German
    // it is 65 + 14 + 5 = 84 past a width of 80. Width and shift have to be changed together.
    const int x = int(float(m_linkTextX + link.shift) * s + 5.0f * s);
    Label2->setGeometry(x, Scaled(109), Scaled(641), Scaled(20));
}

void CreateZozozudiDriveWdgt::ApplyThemePalette()
{
    if (m_pHeadingLabel)
        ApplyHeadingPalette(m_pHeadingLabel);
    // Black serves the light theme and any theme value not named below.
    QColor text(0, 0, 0);
    if (gApp.Theme == ThemeVibrant)
        text = QColor(231, 241, 244);
    else if (gApp.Theme == ThemeDark)
        text = QColor(255, 255, 255);
    SetLabelTextColour(Label1, text);
    SetLabelTextColour(Label2, text);
}

void CreateZozozudiDriveWdgt::ApplyLinkStyle()
{
    QString colour = QStringLiteral("#026FF3");
    if (gApp.Theme == ThemeVibrant)
        colour = QStringLiteral("#00D7FF");
    else if (gApp.Theme == ThemeDark)
        colour = QStringLiteral("#67C2FF");
    LinkButton->setStyleSheet(QStringLiteral("QPushButton{background-color: transparent; border: none; "
                                             "border-radius: 0px; color: %1;}"
                                             "QPushButton:pressed{border: none;}")
                                  .arg(colour));
}

void CreateZozozudiDriveWdgt::OnMousePressed()
{
    RaiseVisibleTopWindows();
}

void CreateZozozudiDriveWdgt::OpenLink()
{
    // The pointer is kept in a local so that the window hidden here is the one shown again after a
    // failed start.
    QWidget *shownWindow = gApp.DialogParent;
    if (shownWindow)
        shownWindow->hide();
    if (gApp.LaunchCompanionTool(LaunchRecoveryDriveCreator, CompanionBootableCreator)) {
        // exit only asks the event loop to end, so the return is needed to keep the failure path
        // below from running.
        QCoreApplication::exit(0);
        return;
    }
    // The creator did not start: the program stays, and says so.
    if (shownWindow)
        shownWindow->show();
    gApp.DialogParent = MainWindowWidget();
    // The message is placed over the main window, or over this page when there is no main window.
    const QRect area = MainWindowWidget() ? MainWindowWidget()->geometry() : geometry();
    gApp.ShowSmallMessageDlg(2, QString(), tr("Bootwright could not be started."), 2, area, this);
}

bool CreateZozozudiDriveWdgt::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == LinkButton && event->type() == QEvent::MouseButtonPress) {
        const auto button = static_cast<QMouseEvent *>(event)->button();
        if (button == Qt::LeftButton || button == Qt::RightButton)
            RaiseVisibleTopWindows();
    }
    // Returning false lets the press go on to the button; swallowing it would mean the link never
    // emits clicked.
    return false;
}

void CreateZozozudiDriveWdgt::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        RetranslateForm();
        // The link's width and the start of the following text depend on the active language, so
        // new texts without this call would sit in the old language's positions.
        ApplyGeometry();
        m_pHeadingLabel->setText(tr("Recover Data From Non Booting PC"));
        LinkButton->setText(tr("Click here"));
    }
    QMainWindow::changeEvent(event);
}
