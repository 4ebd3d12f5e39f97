/*
 * Builds the monitor's three small frameless windows: the exit question, a general yes/no question
 * and an information box. Each Ui form creates the widgets at unscaled design size; the window
 * class on top of it then applies scaled geometry, fonts, colours and the pictures of the scale's
 * set. Scale and language come from gMonitor, so both must be set before a window is constructed.
 * MonitorSmallWidget gives the three their dragging, their tie to the main window and the scaling
 * of rectangles. On a language change the forms empty their variable texts and the geometry is
 * laid out again. The smallwindowlook functions lend the same look to other windows.
 */
#include "drive_monitor/app/QuestionWidgets.h"

#include "drive_monitor/MonitorState.h"
#include "ui/about_box/AboutBoxParts.h"
#include "ui/repair_kit/FormParts.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QWindow>

namespace {

// The form's window: application-modal, 400 x 140 at most and at least.
void SetupWindow(QWidget *window, const char *name)
{
    // A name given before setup is kept.
    if (window->objectName().isEmpty())
        window->setObjectName(QLatin1String(name));
    window->setWindowModality(Qt::ApplicationModal);
    // This unscaled size is what FixScaledSize multiplies later, so it must be set first.
    window->resize(400, 140);
    window->setMinimumSize(400, 140);
    window->setMaximumSize(400, 140);
}

QFrame *MakeFrame(QWidget *window)
{
    return formparts::BorderFrame(window, QRect(0, 0, 400, 140), QFrame::Box);
}

// A flat button with white text in "Segoe UI" 9.
QPushButton *MakeButton(QFrame *frame, const char *name, const QRect &geometry)
{
    QPushButton *button = formparts::FlatButton(frame, name, geometry);
    QFont font(QStringLiteral("Segoe UI"), 9);
    font.setWeight(50);
    button->setFont(font);
    // The white text lasts only until SkinButton, which replaces the whole style sheet.
    button->setStyleSheet(QStringLiteral("color: rgb(255, 255, 255);"));
    return button;
}

QLabel *MakeLabel(QFrame *frame, const char *name, const QRect &geometry)
{
    return formparts::Make<QLabel>(frame, name, geometry);
}

// The form's picture label: the information picture, stretched to it.
QLabel *MakePictureLabel(QFrame *frame, const char *name, const QRect &geometry)
{
    // This picture remains when the scale has no set, because SetPicture then changes nothing.
    return formparts::PictureLabel(frame, name, geometry, QStringLiteral(":/images/img_SelectRegion.png"), true);
}

QString FormText(const char *context, const char *text)
{
    // The context is the form's name as the catalogues hold it, not the name of the window class
    // whose tr() gives the other texts. If context or source text changes here alone, the lookup
    // fails and the English text appears.
    return QCoreApplication::translate(context, text);
}

// The picture folder of the scale's set below ":/images/", or nothing when
// the scale has no set.
enum class PictureSet { None, Base, Dpi120, Dpi144 };

PictureSet SetOfScale()
{
    // Reads the same Scale that Place multiplies by, so pictures and geometry follow one factor.
    switch (aboutbox::ClassOfScale(gMonitor.Scale)) {
    case aboutbox::DpiClass::Dpi96: return PictureSet::Base;
    case aboutbox::DpiClass::Dpi120: return PictureSet::Dpi120;
    case aboutbox::DpiClass::Dpi144: return PictureSet::Dpi144;
    case aboutbox::DpiClass::None: break;
    }
    return PictureSet::None;
}

QString QuestionPicture(PictureSet set)
{
    switch (set) {
    // Relative to the resource root, as the 96-DPI question picture has
    // always been named.
    case PictureSet::Base: return QStringLiteral(":images/Resources/96-DPI/img_Question.png");
    case PictureSet::Dpi120: return QStringLiteral(":/images/Resources/120-DPI/img_Question.png");
    case PictureSet::Dpi144: return QStringLiteral(":/images/Resources/144-DPI/img_Question.png");
    case PictureSet::None: break;
    }
    // The empty path tells SetPicture to leave the label alone.
    return QString();
}

QString InformationPicture(PictureSet set)
{
    switch (set) {
    // The base picture lies directly below images, not in a 96-DPI folder like the question
    // picture.
    case PictureSet::Base: return QStringLiteral(":/images/img_SelectRegion.png");
    case PictureSet::Dpi120: return QStringLiteral(":/images/Resources/120-DPI/img_SelectRegion.png");
    case PictureSet::Dpi144: return QStringLiteral(":/images/Resources/144-DPI/img_SelectRegion.png");
    case PictureSet::None: break;
    }
    return QString();
}

// The set's picture on the label; without a set the label keeps what its
// form gave it, and a picture that does not load leaves it without one.
void SetPicture(QLabel *label, const QString &path)
{
    if (!path.isEmpty())
        label->setPixmap(QPixmap(path));
}

// The skin of the set followed by black text; black text alone without a
// set.
void SkinButton(QPushButton *button, PictureSet set)
{
    const QString black = QStringLiteral("QPushButton {color : #000000;}");
    QString folder;
    switch (set) {
    case PictureSet::Base: break;
    case PictureSet::Dpi120: folder = QStringLiteral("Resources/120-DPI/"); break;
    case PictureSet::Dpi144: folder = QStringLiteral("Resources/144-DPI/"); break;
    case PictureSet::None: button->setStyleSheet(black); return;
    }
    // With Dpi120 this becomes ":/images/Resources/120-DPI/img_BigButton.png"; with Base the
    // folder is empty and the file lies directly below images.
    const QString normal = QStringLiteral(":/images/") + folder + QStringLiteral("img_BigButton.png");
    const QString hover = QStringLiteral(":/images/") + folder + QStringLiteral("img_BigButtonActive.png");
    // A pressed button under the pointer matches both the hover and the pressed rule. The later
    // rule wins, so the order makes the button fall back to the normal picture while it is held
    // down.
    button->setStyleSheet(QStringLiteral("QPushButton{border-image: url(%1)}"
                                         "QPushButton:hover { border-image: url(%2)}"
                                         "QPushButton:disabled { border-image: url(%1)}"
                                         "QPushButton:pressed { border-image: url(%1)}")
                              .arg(normal, hover) +
                          black);
}

void TitleLook(QLabel *label)
{
    QPalette palette;
    palette.setColor(QPalette::All, QPalette::Window, QColor(237, 240, 243));
    palette.setColor(QPalette::All, QPalette::WindowText, Qt::black);
    label->setPalette(palette);
    // A label does not fill its background by itself; without this the title strip's colour would
    // not show.
    label->setAutoFillBackground(true);
}

// With the frame's box shape this draws a one-pixel grey border round the
// window.
void BorderLook(QFrame *frame)
{
    QPalette palette;
    // All three groups get the same grey, so the border does not change when the window loses the
    // focus. Labels inside the frame inherit this colour as their text colour, which is why title
    // and text labels are given black of their own.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::WindowText, QColor(150, 150, 150));
    frame->setPalette(palette);
}

// Setting window flags hides a widget that is already shown, so call this before the first show.
// The flags also make a widget with a parent a window of its own, which
// MonitorSmallWidget::showEvent tests with isWindow.
void WindowLook(QWidget *window)
{
    // A dialog: only a dialog's transient parent reaches the window manager.
    window->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    QPalette palette = window->palette();
    palette.setColor(QPalette::All, QPalette::Window, Qt::white);
    // The palette starts from the window's own, so roles other than the background keep their
    // colours.
    window->setPalette(palette);
    window->setAutoFillBackground(true);
}

void FixScaledSize(QWidget *window)
{
    // Multiplies the current size, so it may run only once per window: at 1.5 the 400 x 140 form
    // becomes 600 x 210, and a second call would make it 900 x 315. It also replaces the minimum
    // and maximum set by SetupWindow, which would otherwise hold the window at its design size.
    window->setFixedSize(aboutbox::Scaled(window->width(), gMonitor.Scale),
                         aboutbox::Scaled(window->height(), gMonitor.Scale));
}

void BlackText(QLabel *label)
{
    label->setStyleSheet(QStringLiteral("QLabel {color : #000000;}"));
}

QFont MonitorFont(const char *family, int points, int weight = 50)
{
    // On the weight scale from 0 to 99 used here, 50 is normal and 75 is bold.
    QFont font(QLatin1String(family), points);
    font.setWeight(weight);
    return font;
}

} // namespace

namespace Ui {

// The rectangles here are provisional: the window class calls SetDpiGeometry right after this and
// overrides them with scaled ones.
void m_pCloseWgt::setupUi(QWidget *window)
{
    SetupWindow(window, "m_pCloseWgt");
    frame = MakeFrame(window);
    label = MakeLabel(frame, "label", QRect(76, 50, 316, 20));
    label->setFrameShape(QFrame::NoFrame);
    label->setFrameShadow(QFrame::Plain);
    YesButton = MakeButton(frame, "YesButton", QRect(210, 88, 81, 26));
    NoButton = MakeButton(frame, "NoButton", QRect(310, 88, 81, 26));
    HeaderLabel = MakeLabel(frame, "HeaderLabel", QRect(2, 2, 397, 26));
    HeaderLabel->setAlignment(Qt::AlignCenter);
    InageLbl = MakePictureLabel(frame, "InageLbl", QRect(5, 30, 67, 67));
    retranslateUi(window);
}

// Only the window title and the buttons have fixed texts in the form. The header and the question
// are emptied, so CloseWgt must set them after every call.
void m_pCloseWgt::retranslateUi(QWidget *window)
{
    window->setWindowTitle(FormText("m_pCloseWgt", "Spindlewarde - Exit"));
    label->setText(QString());
    YesButton->setText(FormText("m_pCloseWgt", "Yes"));
    NoButton->setText(FormText("m_pCloseWgt", "No"));
    HeaderLabel->setText(QString());
    InageLbl->setText(QString());
}

void ConfermDlg::setupUi(QWidget *window)
{
    SetupWindow(window, "ConfermDlg");
    frame = MakeFrame(window);
    label = MakeLabel(frame, "label", QRect(86, 77, 311, 20));
    label->setFrameShape(QFrame::NoFrame);
    label->setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignVCenter);
    label->setWordWrap(true);
    NoButton = MakeButton(frame, "NoButton", QRect(326, 102, 61, 26));
    YesButton = MakeButton(frame, "YesButton", QRect(246, 102, 61, 26));
    HeaderLabel = MakeLabel(frame, "HeaderLabel", QRect(2, 2, 397, 26));
    HeaderLabel->setFrameShape(QFrame::NoFrame);
    HeaderLabel->setAlignment(Qt::AlignCenter);
    // Unlike the picture labels of the other two forms, this one starts without a picture, so a
    // scale without a set shows none. The picture is drawn at its own size and not stretched.
    label_2 = MakeLabel(frame, "label_2", QRect(5, 34, 67, 67));
    label_2->setScaledContents(false);
    InfoLbl = MakeLabel(frame, "InfoLbl", QRect(86, 36, 311, 30));
    InfoLbl->setWordWrap(true);
    retranslateUi(window);
}

// Header, statement and question all come back empty; the form itself supplies only the window
// title and the button texts.
void ConfermDlg::retranslateUi(QWidget *window)
{
    window->setWindowTitle(FormText("ConfermDlg", "Spindlewarde - Confirm"));
    label->setText(QString());
    NoButton->setText(FormText("ConfermDlg", "No"));
    YesButton->setText(FormText("ConfermDlg", "Yes"));
    HeaderLabel->setText(QString());
    label_2->setText(QString());
    InfoLbl->setText(QString());
}

void InfoDialog::setupUi(QWidget *window)
{
    SetupWindow(window, "InfoDialog");
    frame = MakeFrame(window);
    label = MakeLabel(frame, "label", QRect(77, 39, 312, 30));
    label->setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignVCenter);
    label->setWordWrap(true);
    OkButton = MakeButton(frame, "OkButton", QRect(309, 106, 81, 26));
    HeaderLabel = MakeLabel(frame, "HeaderLabel", QRect(2, 2, 397, 26));
    HeaderLabel->setAlignment(Qt::AlignCenter);
    InageLbl = MakePictureLabel(frame, "InageLbl", QRect(5, 30, 67, 67));
    // The second text row, under the bold statement in label; both wrap, so longer translations
    // can use the row's height.
    label_2 = MakeLabel(frame, "label_2", QRect(77, 80, 311, 20));
    label_2->setFrameShape(QFrame::NoFrame);
    label_2->setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignVCenter);
    label_2->setWordWrap(true);
    retranslateUi(window);
}

void InfoDialog::retranslateUi(QWidget *window)
{
    window->setWindowTitle(FormText("InfoDialog", "Spindlewarde - Information"));
    label->setText(QString());
    OkButton->setText(FormText("InfoDialog", "OK"));
    HeaderLabel->setText(QString());
    InageLbl->setText(QString());
    label_2->setText(QString());
}

} // namespace Ui

MonitorSmallWidget::MonitorSmallWidget(QWidget *parent) : QWidget(parent) {}

void MonitorSmallWidget::showEvent(QShowEvent *event)
{
    // The native window handles exist only once a window is being shown, so the tie to the main
    // window is made here and not in the constructor. Before the main window exists, or after it
    // is gone, the pointer is null and the window is shown without an owner. A transient parent
    // that is already set is kept.
    QWidget *owner = gMonitor.MainWindow;
    if (isWindow() && owner && owner != this && owner->windowHandle() && windowHandle()
        && !windowHandle()->transientParent())
        windowHandle()->setTransientParent(owner->windowHandle());
    QWidget::showEvent(event);
}

void MonitorSmallWidget::mousePressEvent(QMouseEvent *event)
{
    // These windows have no system title bar to move them by, so press, move and release go
    // through m_drag, which carries the state from one event to the next.
    m_drag.Press(this, event);
}

void MonitorSmallWidget::mouseReleaseEvent(QMouseEvent *)
{
    m_drag.Release();
}

void MonitorSmallWidget::mouseMoveEvent(QMouseEvent *event)
{
    m_drag.Move(this, event);
}

void MonitorSmallWidget::Place(const std::vector<Placement> &placements)
{
    // Scales from the design rectangles each time, so repeated calls give the same result and do
    // not add up. At 1.5 a button at (218, 102) of 80 x 26 lands at (327, 153) with 120 x 39.
    const float s = gMonitor.Scale;
    for (const Placement &p : placements) {
        const QRect scaled(aboutbox::Scaled(p.design.x(), s), aboutbox::Scaled(p.design.y(), s),
                           aboutbox::Scaled(p.design.width(), s), aboutbox::Scaled(p.design.height(), s));
        if (p.plainRectangle) {
            p.widget->setGeometry(scaled);
        } else {
            // A fixed size also pins the widget's minimum and maximum; a plain rectangle sets only
            // position and size and leaves those limits as they were.
            p.widget->setFixedSize(scaled.size());
            p.widget->move(scaled.topLeft());
        }
    }
}

// The constructor connects neither Yes nor No; acting on the answer is left to whoever creates the
// window.
CloseWgt::CloseWgt(QWidget *parent) : MonitorSmallWidget(parent)
{
    // Taken once, so a window that already exists keeps its pictures and skins if Scale changes
    // later.
    const PictureSet set = SetOfScale();
    // Must come first: it creates every widget used below and empties the header and the question,
    // so texts set earlier would be lost.
    setupUi(this);
    SetDpiGeometry();
    TitleLook(HeaderLabel);
    HeaderLabel->setText(tr("Exit"));
    HeaderLabel->setFont(MonitorFont("Segoe UI", 10));
    BorderLook(frame);
    SetPicture(InageLbl, QuestionPicture(set));
    FixScaledSize(this);
    BlackText(label);
    label->setFont(MonitorFont("Segoe UI", 10));
    SkinButton(YesButton, set);
    SkinButton(NoButton, set);
    WindowLook(this);
    label->setText(tr("Are you sure you want to exit?"));
}

void CloseWgt::SetDpiGeometry()
{
    Place({{frame, QRect(0, 0, 400, 140), false},
           {HeaderLabel, QRect(1, 1, 398, 26), false},
           {label, QRect(86, 36, 311, 37), false},
           {InageLbl, QRect(5, 34, 67, 67), false},
           {YesButton, QRect(218, 102, 80, 26), false},
           {NoButton, QRect(306, 102, 80, 26), false}});
}

// The exit question gets its own texts back in the new language.
void CloseWgt::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        // This empties the header and the question, so both are set again after it.
        retranslateUi(this);
        HeaderLabel->setText(tr("Exit"));
        label->setText(tr("Are you sure you want to exit?"));
        SetDpiGeometry();
    }
    QWidget::changeEvent(event);
}

// A reusable question: the constructor sets only the header, and the caller supplies the statement
// in InfoLbl and the question in label. Yes and No are not connected here.
ConfarmetionClass::ConfarmetionClass(QWidget *parent) : MonitorSmallWidget(parent)
{
    const PictureSet set = SetOfScale();
    setupUi(this);
    SetDpiGeometry();
    TitleLook(HeaderLabel);
    HeaderLabel->setText(tr("Information"));
    HeaderLabel->setFont(MonitorFont("Segoe UI SemiBold", 10));
    WindowLook(this);
    BlackText(InfoLbl);
    // The statement is bold and larger than the question below it, which uses 8 points at normal
    // weight.
    InfoLbl->setFont(MonitorFont("Segoe UI", 10, 75));
    BlackText(label);
    label->setFont(MonitorFont("Segoe UI", 8));
    BorderLook(frame);
    SetPicture(label_2, QuestionPicture(set));
    FixScaledSize(this);
    SkinButton(NoButton, set);
    SkinButton(YesButton, set);
}

void ConfarmetionClass::SetDpiGeometry()
{
    // The statement's column by language.
    struct Column
    {
        int x, width, height;
    };
    const QString code = gMonitor.LanguageCode();
    // English keeps these values, since no branch below names it. The widest column is the Spanish
    // one: 80 + 317 = 397, still inside the 400 units of the frame.
    Column c{86, 311, 37};
    if (code == QLatin1String("DE") || code == QLatin1String("DU"))
        c = {80, 290, 38};
    else if (code == QLatin1String("FR") || code == QLatin1String("IT") || code == QLatin1String("CN") ||
             code == QLatin1String("KO"))
        c = {80, 311, 35};
    else if (code == QLatin1String("ES"))
        c = {80, 317, 35};
    else if (code == QLatin1String("JA"))
        c = {80, 290, 35};
    else if (code == QLatin1String("BR"))
        c = {80, 290, 39};
    else if (code == QLatin1String("HI"))
        c = {80, 290, 40};
    // Statement and question share the column's x and width, but the question's row is fixed at
    // 77. The tallest statement, Hindi with 40, ends at 36 + 40 = 76 and so stays above it; a
    // greater height would run into the question.
    Place({{frame, QRect(0, 0, 400, 140), false},
           {HeaderLabel, QRect(1, 1, 398, 26), false},
           {InfoLbl, QRect(c.x, 36, c.width, c.height), false},
           {label, QRect(c.x, 77, c.width, 20), false},
           {label_2, QRect(8, 34, 67, 67), true},
           {YesButton, QRect(218, 102, 80, 26), false},
           {NoButton, QRect(306, 102, 80, 26), false}});
}

// The texts a caller set are gone after a language change, the header too,
// until the next caller fills them.
void ConfarmetionClass::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslateUi(this);
        // The column depends on the language flags, so gMonitor.SetLanguage must have run by the
        // time this event is handled.
        SetDpiGeometry();
    }
    QWidget::changeEvent(event);
}

InfoDialogClass::InfoDialogClass(QWidget *parent) : MonitorSmallWidget(parent)
{
    const PictureSet set = SetOfScale();
    // Creates the widgets and empties their texts, so the header is set only after it.
    setupUi(this);
    SetDpiGeometry();
    TitleLook(HeaderLabel);
    HeaderLabel->setText(tr("Information"));
    HeaderLabel->setFont(MonitorFont("Segoe UI SemiBold", 10));
    WindowLook(this);
    BlackText(label);
    label->setFont(MonitorFont("Segoe UI", 10, 75));
    BlackText(label_2);
    // Chosen once: a later change to or from Hindi keeps this size.
    label_2->setFont(MonitorFont("Segoe UI", gMonitor.LanguageCode() == QLatin1String("HI") ? 9 : 8));
    BorderLook(frame);
    FixScaledSize(this);
    SetPicture(InageLbl, InformationPicture(set));
    SkinButton(OkButton, set);
    connect(OkButton, &QPushButton::clicked, this, &InfoDialogClass::OnOk);
}

void InfoDialogClass::SetDpiGeometry()
{
    // Both text rows start at x, with a size each; ok is the button's top left corner, while its
    // size stays 80 x 26 in every language.
    struct Rows
    {
        int x;
        QSize first, second;
        QPoint ok;
    };
    const QString code = gMonitor.LanguageCode();
    // English keeps these values. Hindi, for example, puts the button at (309, 105), so it ends at
    // 389 x 131 inside the 400 x 140 form.
    Rows r{86, {311, 37}, {311, 22}, {306, 102}};
    if (code == QLatin1String("DE") || code == QLatin1String("DU"))
        r = {80, {311, 38}, {312, 29}, {307, 103}};
    else if (code == QLatin1String("FR") || code == QLatin1String("IT") || code == QLatin1String("CN"))
        r = {80, {311, 37}, {312, 29}, {307, 103}};
    else if (code == QLatin1String("ES"))
        r = {80, {317, 37}, {312, 29}, {307, 103}};
    else if (code == QLatin1String("JA") || code == QLatin1String("KO"))
        r = {80, {290, 37}, {312, 29}, {307, 103}};
    else if (code == QLatin1String("BR"))
        r = {80, {290, 37}, {312, 29}, {306, 102}};
    else if (code == QLatin1String("HI"))
        r = {80, {290, 38}, {312, 30}, {309, 105}};
    Place({{frame, QRect(0, 0, 400, 140), false},
           {HeaderLabel, QRect(1, 1, 398, 26), false},
           {InageLbl, QRect(5, 34, 67, 67), false},
           {label, QRect(QPoint(r.x, 36), r.first), false},
           {label_2, QRect(QPoint(r.x, 77), r.second), false},
           {OkButton, QRect(r.ok, QSize(80, 26)), false}});
}

void InfoDialogClass::OnOk()
{
    // The window is hidden and not deleted, so the same object can be filled and shown again.
    hide();
}

void InfoDialogClass::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        // Empties the header and both text rows as well, so a caller has to fill them again before
        // the next show. The geometry follows because the row sizes differ by language.
        retranslateUi(this);
        SetDpiGeometry();
    }
    QWidget::changeEvent(event);
}

namespace smallwindowlook {

void Title(QLabel *label)
{
    // These wrappers make the file's private helpers usable by other windows without exposing
    // PictureSet; those that need a set work it out from the current scale at each call.
    TitleLook(label);
}

void Border(QFrame *frame)
{
    BorderLook(frame);
}

QString QuestionPicture()
{
    // The leading :: selects the helper above that takes a set, not this function of the same
    // name.
    return ::QuestionPicture(SetOfScale());
}

void SkinButton(QPushButton *button)
{
    ::SkinButton(button, SetOfScale());
}

void Window(QWidget *window)
{
    // The rule of WindowLook holds for callers too: apply it before the window is shown.
    WindowLook(window);
}

} // namespace smallwindowlook
