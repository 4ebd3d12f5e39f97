/*
 * Builds a frameless window in two steps around the widgets of a derived class, then lets the user
 * drag it. The constructor makes the frame and the empty title strip, the derived constructor
 * fills the frame through AddLabel and SetPicture, and FinishFrame adds the title text, the looks
 * and a first position. PlaceOnHost belongs after FinishFrame, because it replaces that position.
 * The title text doubles as the sign that the dialog is complete enough to be translated.
 */
#include "update/UpdateDialog.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>

namespace update {

UpdateDialog::UpdateDialog(const UpdateHost &host, const char *formName, QWidget *parent)
    : QDialog(parent), m_host(host), m_font(QLatin1String(ValuesOf(host.program).fontFamily), 10)
{
    // FinishFrame builds its style selector from this name, so it has to be set first and be valid
    // in a style sheet.
    setObjectName(QLatin1String(formName));
    setWindowModality(Qt::ApplicationModal);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(490, 384);
    m_pBackgroundFrame = new QFrame(this);
    m_pBackgroundFrame->setObjectName(QStringLiteral("m_pBackgroundFrame"));
    m_pBackgroundFrame->setFrameShape(QFrame::NoFrame);
    m_pBackgroundFrame->setGeometry(0, 0, 490, 384);
    m_pTitleLabel = new QLabel(m_pBackgroundFrame);
    m_pTitleLabel->setObjectName(QStringLiteral("m_pTitleLabel"));
    m_pTitleLabel->setGeometry(0, 0, 490, 30);
}

QLabel *UpdateDialog::AddLabel(const char *name, const QRect &geometry, int points, bool bold)
{
    auto *label = new QLabel(m_pBackgroundFrame);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(geometry);
    QFont font = m_font;
    if (points > 0)
        font.setPointSize(points);
    font.setBold(bold);
    label->setFont(font);
    label->setAttribute(Qt::WA_TranslucentBackground);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, m_host.looks.textColour);
    label->setPalette(palette);
    return label;
}

void UpdateDialog::SetPicture(QLabel *label) const
{
    if (!m_host.looks.picture.isEmpty())
        label->setPixmap(QPixmap(m_host.looks.picture));
    label->setScaledContents(true);
}

void UpdateDialog::FinishFrame(const QString &title)
{
    // Made without a parent; setLayout below hands it to m_pTitleLabel, which then owns it.
    m_titleText = new QLabel;
    m_titleText->setObjectName(QStringLiteral("TitleText"));
    m_titleText->setFixedHeight(30);
    m_titleText->setAlignment(Qt::AlignCenter);
    m_titleText->setFont(m_font);
    m_titleText->setText(title);
    m_titleText->setAttribute(Qt::WA_TranslucentBackground);
    QPalette palette = m_titleText->palette();
    palette.setColor(QPalette::WindowText, m_host.looks.textColour);
    m_titleText->setPalette(palette);
    auto *layout = new QGridLayout;
    // Equal stretch on the empty columns at both sides keeps the middle column centred whatever
    // the title's length.
    layout->setColumnStretch(0, 1);
    layout->addWidget(m_titleText, 0, 1);
    layout->setColumnStretch(2, 1);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_pTitleLabel->setLayout(layout);

    setWindowTitle(QLatin1String(ValuesOf(m_host.program).displayName));
    QString background = m_host.looks.background.isEmpty() ? QStringLiteral("background-color: #F6F7F9;")
                                                           : m_host.looks.background;
    // The themes' sheets close a rule they did not open.
    if (background.endsWith(QLatin1Char('}')))
        background.chop(1);
    // The selector names the object, so the sheet does not spread to the widgets inside the frame.
    m_pBackgroundFrame->setStyleSheet(QStringLiteral("QFrame#m_pBackgroundFrame{%1}").arg(background));
    m_pTitleLabel->setStyleSheet(QStringLiteral("QLabel#m_pTitleLabel{%1}").arg(background));
    const QString border =
        m_host.looks.border.isEmpty() ? QStringLiteral("border:1px solid #D1D7E1;") : m_host.looks.border;
    setAttribute(Qt::WA_TranslucentBackground);
    // The radius follows the border text directly, so that text must end with a semicolon.
    setStyleSheet(QStringLiteral("QDialog#%1{%2border-radius: 10px;}").arg(objectName(), border));
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        // On a 1920 x 1080 screen this gives x = (1920 - 490) / 2 = 715 and y = (1080 - 384) / 2 -
        // 50 = 298.
        move((area.width() - width()) / 2, (area.height() - height()) / 2 - 50);
    }
}

void UpdateDialog::PlaceOnHost()
{
    // centreOn is a QPointer: a window destroyed in the meantime reads as null, and the dialog
    // keeps its place.
    if (!m_host.centreOn)
        return;
    const QRect around = m_host.centreOn->geometry();
    move(around.x() + (around.width() - width()) / 2, around.y() + (around.height() - height()) / 2);
}

void UpdateDialog::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_dragging = rect().contains(event->pos());
        // Pressed at 500, 400 with the corner at 480, 390, the offset is 20, 10; a move to 600,
        // 450 then puts the corner at 580, 440.
        m_dragOffset = event->globalPos() - frameGeometry().topLeft();
    }
    QDialog::mousePressEvent(event);
}

void UpdateDialog::mouseMoveEvent(QMouseEvent *event)
{
    QDialog::mouseMoveEvent(event);
    if (m_dragging && (event->buttons() & Qt::LeftButton)) {
        move(event->globalPos() - m_dragOffset);
        event->accept();
    }
}

void UpdateDialog::mouseReleaseEvent(QMouseEvent *event)
{
    QDialog::mouseReleaseEvent(event);
    m_dragging = false;
}

void UpdateDialog::changeEvent(QEvent *event)
{
    // A change event can arrive before FinishFrame has run, when Retranslate would find no title
    // text to set.
    if (event->type() == QEvent::LanguageChange && m_titleText)
        Retranslate();
    QDialog::changeEvent(event);
}

// QDialog's handler is left out on purpose of the key rule: it is the one that rejects on Escape
// and clicks the default button on Enter.
void UpdateDialog::keyPressEvent(QKeyEvent *event)
{
    // Neither Escape nor Enter closes the dialog or presses a button.
    event->setAccepted(event->key() != Qt::Key_Escape);
}

} // namespace update
