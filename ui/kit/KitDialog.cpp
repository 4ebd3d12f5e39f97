/*
 * Assembles the shared dialog frame and handles its dragging, keys, language changes and window
 * title. The constructor makes only the background frame and the strip; SetupTitleBar later adds
 * the text label, so code that reads m_pTitleText tests it for null. The mouse handlers pass a
 * drag along through DialogDragActive and m_dragOffset: press decides, move follows, release ends.
 * NameWindow reads the strip's label, so the label's text has to be up to date before it runs.
 */
#include "ui/kit/KitDialog.h"

#include "core/StartupChoices.h"

#include "core/GlobalApp.h"
#include "core/window/WindowHelpers.h"
#include "ui/kit/DialogDrag.h"
#include "ui/kit/KitStyles.h"

#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QMovie>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTextDocument>
#include <QTextEdit>

// One flag shared by all dialogs of the kit, whereas the grab offset belongs to each dialog.
bool DialogDragActive = false;

KitDialog::KitDialog(int pageId, DragArea dragArea, const char *formName, QWidget *parent)
    : QDialog(parent), m_pageId(pageId), m_dragArea(dragArea)
{
    // ApplyScopedFrameStyle puts this name into its style selector, so the two have to agree.
    setObjectName(QLatin1String(formName));
    setWindowModality(Qt::ApplicationModal);
    m_pBackgroundFrame = new QFrame(this);
    m_pBackgroundFrame->setObjectName(QStringLiteral("m_pBackgroundFrame"));
    m_pBackgroundFrame->setFrameShape(QFrame::NoFrame);
    m_pBackgroundFrame->setFrameShadow(QFrame::Plain);
    m_pTitleLabel = new QLabel(m_pBackgroundFrame);
    m_pTitleLabel->setObjectName(QStringLiteral("m_pTitleLabel"));
    m_pTitleLabel->setFrameShape(QFrame::NoFrame);
}

KitDialog::~KitDialog() = default;

// setWindowFlags replaces all flags, so the frameless bit is added for both kinds. Qt hides a
// visible window when its flags change, so call this before showing the dialog.
void KitDialog::SetWindowKind(WindowKind kind)
{
    // A dialog either way: only a dialog's owner reaches the window manager.
    setWindowFlags((kind == WindowKind::Tool ? Qt::Tool : Qt::Dialog) | Qt::FramelessWindowHint);
    setWindowTitle(ProductTitle());
}

QString KitDialog::ProductTitle() const
{
    // The forensic editions' windows carry their own name, as the main
    // window does.
    const QString title = ProgramWindowTitle();
    // A special edition's name is returned untranslated. The two plain names are looked up under
    // metaObject()->className(), which is the derived dialog's class, so each dialog needs its own
    // translation entry; without one the source text comes back.
    if (title != QLatin1String("Salvorix") && title != QLatin1String("Lumarine"))
        return title;
    // Translated in the dialog class's own context.
    return QCoreApplication::translate(metaObject()->className(),
                                       gApp.Product == ProductPhotoRecovery ? "Lumarine" : "Salvorix");
}

// Call it once: Qt refuses a second layout on the strip, and m_pTitleText would then point to a
// label outside it. The label is made without a parent and passes to the strip with the layout.
void KitDialog::SetupTitleBar(const QString &title, int labelHeight)
{
    m_pTitleText = new QLabel;
    m_pTitleText->setFixedHeight(labelHeight);
    m_pTitleText->setAlignment(Qt::AlignCenter);
    m_pTitleText->setText(title);
    m_pTitleText->setFont(QFont(QStringLiteral("Roboto"), 10, QFont::Normal, false));
    m_pTitleText->setAttribute(Qt::WA_TranslucentBackground);
    SetWindowTextColor(m_pTitleText, TitleTextColor());
    auto *layout = new QGridLayout;
    // The empty columns 0 and 2 share the spare width equally: a 100-pixel title in a 500-pixel
    // strip gets 200 on each side.
    layout->setColumnStretch(0, 1);
    layout->addWidget(m_pTitleText, 0, 1);
    layout->setColumnStretch(2, 1);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_pTitleLabel->setLayout(layout);
    m_pTitleLabel->setScaledContents(true);
}

// The sheet is bare declarations without a selector, so widgets inside inherit it. The page id
// given here may differ from m_pageId, which FinishFrame uses for the border.
void KitDialog::SetBackground(int pageId, int vibrantFixed)
{
    const QString background = DialogBackground(pageId, vibrantFixed);
    m_pBackgroundFrame->setStyleSheet(background);
    m_pTitleLabel->setStyleSheet(background);
}

void KitDialog::FinishFrame()
{
    setAttribute(Qt::WA_TranslucentBackground);
    setStyleSheet(DialogFrameStyle(m_pageId));
}

void KitDialog::ApplyScopedFrameStyle()
{
    const QString background = DialogBackground(m_pageId);
    m_pBackgroundFrame->setStyleSheet(QStringLiteral("QFrame#m_pBackgroundFrame{%1}").arg(background));
    m_pTitleLabel->setStyleSheet(QStringLiteral("QLabel#m_pTitleLabel{%1}").arg(background));
    setAttribute(Qt::WA_TranslucentBackground);
    // Both values go into one arg() call, so a percent sign inside either is not taken for a
    // placeholder.
    setStyleSheet(QStringLiteral("QDialog#%1{%2}").arg(objectName(), DialogFrameStyle(m_pageId)));
}

// Needs the dialog's final size. An 800 x 600 dialog on a 1920 x 1080 screen goes to x = 560 and y
// = 240 - 25 = 215.
void KitDialog::MoveAboveScreenCentre()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen) {
        move(0, 0);
        return;
    }
    const QRect area = screen->geometry();
    move((area.width() - width()) / 2, (area.height() - height()) / 2 - 25);
}

QLabel *KitDialog::AddLabel(QWidget *parent, const char *name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setFrameShape(QFrame::NoFrame);
    return label;
}

QPushButton *KitDialog::AddButton(QWidget *parent, const char *name, bool checkable)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setCheckable(checkable);
    button->setFont(QFont(QStringLiteral("Roboto"), 10));
    return button;
}

QTextEdit *KitDialog::AddMessageArea(QWidget *parent, int points)
{
    auto *area = new QTextEdit(parent);
    area->setObjectName(QStringLiteral("textEdit"));
    area->setReadOnly(true);
    // Has to follow setReadOnly, which itself turns text selection by mouse on.
    area->setTextInteractionFlags(Qt::NoTextInteraction);
    area->setFocusPolicy(Qt::StrongFocus);
    area->setAutoFillBackground(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setFont(QFont(QStringLiteral("Roboto"), points));
    return area;
}

void KitDialog::SetTranslucent(std::initializer_list<QWidget *> widgets)
{
    for (QWidget *widget : widgets)
        widget->setAttribute(Qt::WA_TranslucentBackground);
}

void KitDialog::SetThemePicture(QLabel *label, const QString &fileName)
{
    label->setPixmap(QPixmap(ThemePicture(fileName)));
    label->setScaledContents(true);
}

// The old movie is deleted after the label has taken the new one, so the label does not lose its
// movie while showing it. On the first start `previous` is null and the delete does nothing.
void KitDialog::StartBusyMovie(QLabel *label)
{
    QMovie *previous = m_pBusyMovie;
    m_pBusyMovie = new QMovie(ThemePicture(QStringLiteral("img_Scan.gif")), QByteArray(), this);
    label->setMovie(m_pBusyMovie);
    label->setScaledContents(true);
    delete previous;
    m_pBusyMovie->start();
}

// The stopped movie is kept, so BusyMovie() stays non-null until the next start replaces it.
void KitDialog::StopBusyMovie(QLabel *label)
{
    if (m_pBusyMovie)
        m_pBusyMovie->stop();
    label->clear();
}

bool KitDialog::InDragArea(const QPoint &pos) const
{
    switch (m_dragArea) {
    case DragArea::ScaledDialog: return IsPointInScaledWidget(this, pos);
    case DragArea::Dialog: return IsPointInWidget(this, pos);
    case DragArea::TitleStrip: return IsPointInTitleStrip(this, pos);
    }
    return false;
}

void KitDialog::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        // Cleared first, so that a left press outside the drag area also ends a drag whose release
        // never arrived.
        DialogDragActive = false;
        if (InDragArea(event->pos())) {
            DialogDragActive = true;
            // The grab point relative to the window's corner: a press at (150, 110) on a dialog at
            // (100, 100) stores (50, 10), and moving the mouse to (170, 130) puts the dialog at
            // (120, 120).
            m_dragOffset = event->globalPos() - frameGeometry().topLeft();
        }
    }
    QDialog::mousePressEvent(event);
}

void KitDialog::mouseMoveEvent(QMouseEvent *event)
{
    // Qt's handler marks the event ignored, so it runs before the accept() below.
    QDialog::mouseMoveEvent(event);
    if (DialogDragActive && (event->buttons() & Qt::LeftButton)) {
        move(event->globalPos() - m_dragOffset);
        event->accept();
    }
}

// Releasing any button ends the drag, even with the left one still held.
void KitDialog::mouseReleaseEvent(QMouseEvent *event)
{
    QDialog::mouseReleaseEvent(event);
    DialogDragActive = false;
}

void KitDialog::keyPressEvent(QKeyEvent *event)
{
    // Never to QDialog: Escape would reject, Return press a default button.
    if (event->key() == Qt::Key_Escape)
        event->ignore();
    else
        event->accept();
}

void KitDialog::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange && m_followsLanguage) {
        RetranslateForm();
        setWindowTitle(ProductTitle());
        const QString title = TitleAfterLanguageChange();
        // Null and empty differ here: a null text keeps the shown title, while an empty one clears
        // it and leaves the window with the product name alone.
        if (!title.isNull() && m_pTitleText)
            m_pTitleText->setText(title);
        ApplyLanguageGeometry();
        if (isVisible())
            NameWindow();
    }
    QDialog::changeEvent(event);
}

// Replaces any window title set before the dialog is shown.
void KitDialog::showEvent(QShowEvent *event)
{
    NameWindow();
    QDialog::showEvent(event);
}

void KitDialog::NameWindow()
{
    // The strip may hold rich text: the window title takes its words.
    QTextDocument strip;
    strip.setHtml(m_pTitleText ? m_pTitleText->text() : QString());
    // simplified() turns line breaks into single spaces: "<b>Select</b><br>Drive" adds " - Select
    // Drive" to the product name.
    const QString title = strip.toPlainText().simplified();
    setWindowTitle(title.isEmpty() ? ProductTitle() : ProductTitle() + QStringLiteral(" - ") + title);
}
