/*
 * Shows a frameless pop-up that offers to create or load a case and passes the choice to the main
 * window's option menu. The constructor builds the widgets and then picks pictures and colours
 * from the theme in force at that moment. A language change later renews the texts and the
 * geometry, not the theme. Choosing a case only hides the dialog, while the close button accepts
 * it.
 */
#include "forensic/ForensicCasePopUpDlg.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "ui/kit/KitStyles.h"
#include "ui/kit/PageHost.h"
#include "ui/setup/SetupPictures.h"

#include <QEvent>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

namespace {

// The theme's folder of the Forensic pictures.
QString ThemeFolder()
{
    // Every theme other than Light and Dark uses the Rainbow pictures.
    switch (gApp.Theme) {
    case ThemeLight: return QStringLiteral("Light");
    case ThemeDark: return QStringLiteral("Dark");
    default: return QStringLiteral("Rainbow");
    }
}

QFont Roboto(int points) { return QFont(QStringLiteral("Roboto"), points); }

} // namespace

// The order matters: texts come before the second geometry pass, and that pass before the dialog
// is centred, because the height follows the text and the position follows the size.
ForensicCasePopUpDlg::ForensicCasePopUpDlg(int pageId, QWidget *parent) : QDialog(parent), m_pageId(pageId)
{
    // The style sheet at the end of the constructor selects the dialog by this name, as the frame
    // and title sheets do with theirs; renaming one means changing both places.
    setObjectName(QStringLiteral("ForensicCasePopUpDlg"));
    m_pBackgroundFrame = new QFrame(this);
    m_pBackgroundFrame->setObjectName(QStringLiteral("m_pBackgroundFrame"));
    m_pBackgroundFrame->setFrameShape(QFrame::NoFrame);
    m_pTitleLabel = new QLabel(m_pBackgroundFrame);
    m_pTitleLabel->setObjectName(QStringLiteral("m_pTitleLabel"));
    MainImageLabel = new QLabel(m_pBackgroundFrame);
    MainImageLabel->setObjectName(QStringLiteral("MainImageLabel"));
    MainImageLabel->setScaledContents(true);
    MainImageLabel->setAlignment(Qt::AlignCenter);
    MainDescLabel = new QLabel(m_pBackgroundFrame);
    MainDescLabel->setObjectName(QStringLiteral("MainDescLabel"));
    MainDescLabel->setFont(Roboto(9));
    MainDescLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    MainDescLabel->setWordWrap(true);
    LoadCaseButton = new QPushButton(m_pBackgroundFrame);
    LoadCaseButton->setObjectName(QStringLiteral("LoadCaseButton"));
    LoadCaseButton->setFont(Roboto(11));
    CreateCaseButton = new QPushButton(m_pBackgroundFrame);
    CreateCaseButton->setObjectName(QStringLiteral("CreateCaseButton"));
    CreateCaseButton->setFont(Roboto(11));
    CloseButton = new QPushButton(m_pBackgroundFrame);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    HeadingLabel = new QLabel(m_pBackgroundFrame);
    HeadingLabel->setObjectName(QStringLiteral("HeadingLabel"));
    HeadingLabel->setFont(Roboto(20));
    HeadingLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Push buttons in a dialog are auto-default, so Return could press one; this and the missing
    // focus leave them to the mouse.
    for (QPushButton *button : {LoadCaseButton, CreateCaseButton, CloseButton}) {
        button->setAutoDefault(false);
        button->setDefault(false);
        button->setFocusPolicy(Qt::NoFocus);
    }
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);
    // First pass, with the description still empty; its height is not final until the texts are
    // set.
    ApplyLanguageGeometry();

    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowTitle(ProgramWindowTitle());

    const QString folder = ThemeFolder();
    const bool light = gApp.Theme == ThemeLight;
    const QString hoverText = light ? QStringLiteral("#FFFFFF") : QStringLiteral("#000000");
    // The picture folder goes into both image paths, the second argument into the hover colour:
    // white text in the light theme, black in the others.
    const QString caseSheet =
        QStringLiteral("QPushButton{border: none; border-radius: 0px; color: #FFFFFF; background: transparent;"
                       " border-image: url(:/images/Forensic/%1/img_ForensicCase.png);}"
                       "QPushButton:hover, QPushButton:pressed{color: %2;"
                       " border-image: url(:/images/Forensic/%1/img_ForensicCaseHover.png);}")
            .arg(folder, hoverText);
    CreateCaseButton->setStyleSheet(caseSheet);
    LoadCaseButton->setStyleSheet(caseSheet);
    RetranslateTexts();
    // Sized to the texts now there.
    ApplyLanguageGeometry();
    const QString background = QStringLiteral(":/images/Forensic/%1/img_ForenicPopUpBackground.png").arg(folder);
    MainImageLabel->setPixmap(QPixmap(background));
    SetLabelPixmapPath(MainImageLabel, background);

    const QString frameBackground = gApp.Theme == ThemeVibrant ? gApp.GetPageBackgroundStyle(pageId)
                                                               : DialogBackground(pageId);
    // The selector names the frame because QLabel is itself a QFrame; a bare QFrame rule would
    // paint this background behind the labels inside as well.
    m_pBackgroundFrame->setStyleSheet(QStringLiteral("QFrame#m_pBackgroundFrame{%1}").arg(frameBackground));
    m_pTitleLabel->setStyleSheet(QStringLiteral("QLabel#m_pTitleLabel{%1}").arg(frameBackground));

    // Centres the dialog on the primary screen, then lifts it by 25 pixels. On a 1920 by 1080
    // screen at the origin, a dialog of 431 by 193 lands at x 744 and y 443 - 25 = 418. Without a
    // screen it is not moved.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2 - 25);
    }
    CloseButton->setStyleSheet(QStringLiteral("QPushButton{border: none; border-radius: 0px; background: transparent;"
                                              " border-image: url(:/images/Forensic/%1/img_PopUpClose.png);}"
                                              "QPushButton:hover{border-image: url(:/images/Forensic/%1/img_PopUpCloseHover.png);}")
                                   .arg(folder));
    connect(CreateCaseButton, &QPushButton::clicked, this, &ForensicCasePopUpDlg::OnCreateCaseClicked);
    connect(LoadCaseButton, &QPushButton::clicked, this, &ForensicCasePopUpDlg::OnLoadCaseClicked);

    HeadingLabel->setText(gApp.EditionCode == 7 ? gApp.ForensicToolkitTitle : gApp.ForensicTitle);
    // The effect dims the description alone; the heading keeps full opacity. The label takes
    // ownership of the effect.
    auto *effect = new QGraphicsOpacityEffect(MainDescLabel);
    effect->setOpacity(0.7);
    MainDescLabel->setGraphicsEffect(effect);
    const QColor text = light ? QColor(0, 0, 0) : QColor(255, 255, 255);
    SetLabelTextColour(HeadingLabel, text);
    SetLabelTextColour(MainDescLabel, text);
    for (QWidget *w : std::initializer_list<QWidget *>{HeadingLabel, MainDescLabel, MainImageLabel})
        w->setAttribute(Qt::WA_TranslucentBackground);
    // The border style is inserted directly before the first radius property, so a text that is
    // not empty has to end with a semicolon.
    setStyleSheet(QStringLiteral("QDialog#ForensicCasePopUpDlg{%1border-top-left-radius: 0px;"
                                 "border-top-right-radius: 0px;border-bottom-left-radius: 0px;"
                                 "border-bottom-right-radius: 0px;}")
                      .arg(gApp.GetDialogBorderStyle(pageId, false)));
}

ForensicCasePopUpDlg::~ForensicCasePopUpDlg() = default;

// A new description can wrap to another number of lines, so callers run ApplyLanguageGeometry
// afterwards.
void ForensicCasePopUpDlg::RetranslateTexts()
{
    CreateCaseButton->setText(tr("Create New Case"));
    LoadCaseButton->setText(tr("Load Case"));
    MainDescLabel->setText(
        tr("To create a new case, click 'Create New Case' or 'Load Case' to continue working with an existing case."));
}

void ForensicCasePopUpDlg::ApplyLanguageGeometry()
{
    // As large as what it shows: the name, the line of explanation and the
    // two buttons in a 40-pixel margin, the close button in the corner. The
    // main window stays in sight around it.
    const float s = gApp.UiScale;
    // Scales a design measure and cuts off the fraction: 41 at a scale of 1.25 is 51.25 and
    // becomes 51.
    const auto px = [s](float design) { return int(design * s); };
    const int margin = px(40);
    const int column = px(351);
    const int headingTop = px(36);
    HeadingLabel->setGeometry(margin, headingTop, column, px(41));
    const int descriptionTop = headingTop + px(41) + px(2);
    // The height the wrapped text needs at this width, held between 20 and 90 scaled pixels; text
    // needing more than 90 is cut off. Everything below moves with it.
    const int descriptionHeight = qBound(px(20), MainDescLabel->heightForWidth(column), px(90));
    MainDescLabel->setGeometry(margin, descriptionTop, column, descriptionHeight);
    const int buttonsTop = descriptionTop + descriptionHeight + px(18);
    CreateCaseButton->setGeometry(margin, buttonsTop, px(161), px(36));
    LoadCaseButton->setGeometry(margin + px(180), buttonsTop, px(161), px(36));
    // At scale 1 the width is 40 + 351 + 40 = 431. With the smallest description the buttons start
    // at 36 + 41 + 2 + 20 + 18 = 117, so the height is 117 + 36 + 40 = 193; the tallest
    // description makes it 263.
    const QSize whole(margin + column + margin, buttonsTop + px(36) + margin);
    setFixedSize(whole);
    m_pBackgroundFrame->setGeometry(QRect(QPoint(0, 0), whole));
    // The picture fills the whole frame yet covers neither texts nor buttons, since those were
    // created after it and so lie above it.
    MainImageLabel->setGeometry(QRect(QPoint(0, 0), whole));
    // Four pixels from the top and right edges: at scale 1, x is 431 - 4 - 32 = 395.
    CloseButton->setGeometry(whole.width() - px(4) - px(32), px(4), px(32), px(32));
    m_pTitleLabel->setGeometry(0, 0, whole.width(), px(30));
    // The title strip gets a place but stays hidden after each pass.
    m_pTitleLabel->hide();
}

// The dialog is hidden first, so it no longer covers the main window when the menu acts. Without
// an option menu the click just hides it.
void ForensicCasePopUpDlg::OnCreateCaseClicked()
{
    // The option menu takes a click during a page slide once it is over.
    hide();
    if (PageMenuSteps *menu = MainWindowOptionMenu())
        menu->OnCreateForensicImageClicked();
}

// Works like OnCreateCaseClicked, with the menu's load step.
void ForensicCasePopUpDlg::OnLoadCaseClicked()
{
    hide();
    if (PageMenuSteps *menu = MainWindowOptionMenu())
        menu->OnForensicLoadImageClicked();
}

// The dialog stays where it was placed.
void ForensicCasePopUpDlg::mousePressEvent(QMouseEvent *) {}
// An empty handler leaves the event accepted, so it is not passed on to a parent widget.
void ForensicCasePopUpDlg::mouseReleaseEvent(QMouseEvent *) {}
void ForensicCasePopUpDlg::mouseMoveEvent(QMouseEvent *) {}

void ForensicCasePopUpDlg::keyPressEvent(QKeyEvent *event)
{
    // Never to QDialog: Escape would reject it, Return press a button.
    if (event->key() == Qt::Key_Escape)
        event->ignore();
    else
        event->accept();
}

// Texts are renewed before the geometry, which measures them. The dialog may change height here
// but is not centred again; its top left corner stays put.
void ForensicCasePopUpDlg::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        RetranslateTexts();
        ApplyLanguageGeometry();
    }
    QDialog::changeEvent(event);
}
