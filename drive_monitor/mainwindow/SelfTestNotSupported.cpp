/*
 * Shows a small modal notice with a title band, a picture, two lines of text and a close button.
 * The constructor runs three stages in a fixed order: setupUi creates the widgets at their
 * unscaled design sizes, SetDpiGeometry replaces those sizes for the screen scale, and InitUi adds
 * colours, fonts, texts and pictures. Geometry and pictures both start from RoundedScale, so the
 * picture set matches the widget sizes. A language change later repeats the text and geometry
 * stages, while mouse events go to the drag helper.
 */
#include "drive_monitor/mainwindow/SelfTestNotSupported.h"

#include "drive_monitor/MonitorState.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>

namespace {

const char kBlackLabel[] = "QLabel {color : #000000;}";

// Sets the role in all three colour groups, so the widget looks the same when its window loses
// focus or it is disabled. The palette is copied, changed and set back, because palette() gives
// read-only access.
void SetColour(QWidget *widget, QPalette::ColorRole role, const QColor &colour)
{
    QPalette palette = widget->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, role, colour);
    widget->setPalette(palette);
}

// The picture folder of a rounded scale; empty when it has none.
QString FolderOf(float scale, bool topAtOne)
{
    // Comparing floats exactly works here because 1, 1.25 and 1.5 have exact binary forms and
    // RoundedScale returns these very literals for the values in between.
    if (scale == 1.0f)
        return topAtOne ? QStringLiteral(":/images/") : QStringLiteral(":/images/Resources/96-DPI/");
    if (scale == 1.25f)
        return QStringLiteral(":/images/Resources/120-DPI/");
    // Larger scales share this set: at 2.0 the widgets still grow and the pictures are stretched
    // to fit.
    if (scale >= 1.5f)
        return QStringLiteral(":/images/Resources/144-DPI/");
    // Reached for scales below 1, such as 0.75. InitUi tests for the empty folder and then sets no
    // pictures.
    return QString();
}

} // namespace

void Ui_SelftestNotSupportDialog::setupUi(QDialog *dialog)
{
    dialog->setObjectName(QStringLiteral("SelftestNotSupportDialog"));
    dialog->resize(400, 140);
    dialog->setMaximumSize(500, 300);
    SetColour(dialog, QPalette::Base, QColor(253, 253, 253));
    SetColour(dialog, QPalette::Window, QColor(253, 253, 253));
    QFont font;
    // Child widgets inherit this one-point font, so a widget that shows text needs a font of its
    // own; InitUi sets them.
    font.setPointSize(1);
    dialog->setFont(font);
    dialog->setModal(true);

    MainFrame = new QFrame(dialog);
    MainFrame->setObjectName(QStringLiteral("MainFrame"));
    MainFrame->setGeometry(0, 0, 400, 140);
    MainFrame->setFrameShape(QFrame::Box);
    MainFrame->setFrameShadow(QFrame::Plain);
    QPalette frame = MainFrame->palette();
    // The disabled group gets a different grey, so SetColour, which writes one colour to all
    // groups, does not fit here.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        frame.setColor(group, QPalette::WindowText, QColor(150, 150, 150));
    frame.setColor(QPalette::Disabled, QPalette::WindowText, QColor(118, 116, 108));
    MainFrame->setPalette(frame);

    WarningTxtLbl = new QLabel(MainFrame);
    WarningTxtLbl->setObjectName(QStringLiteral("WarningTxtLbl"));
    WarningTxtLbl->setGeometry(86, 28, 311, 30);
    WarningTxtLbl->setFrameShape(QFrame::NoFrame);
    WarningTxtLbl->setTextFormat(Qt::AutoText);
    WarningTxtLbl->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    WarningTxtLbl->setWordWrap(true);

    ImageLbl = new QLabel(MainFrame);
    ImageLbl->setObjectName(QStringLiteral("ImageLbl"));
    ImageLbl->setGeometry(5, 35, 67, 67);
    ImageLbl->setFrameShape(QFrame::NoFrame);
    ImageLbl->setScaledContents(true);

    CloseButton = new QPushButton(MainFrame);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    CloseButton->setGeometry(300, 100, 90, 32);
    CloseButton->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    CloseButton->setFont(QFont(QStringLiteral("Segoe UI"), 9));
    CloseButton->setFlat(false);

    WarningTxtLbl_2 = new QLabel(MainFrame);
    WarningTxtLbl_2->setObjectName(QStringLiteral("WarningTxtLbl_2"));
    WarningTxtLbl_2->setGeometry(86, 58, 300, 42);
    WarningTxtLbl_2->setFrameShape(QFrame::NoFrame);
    WarningTxtLbl_2->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    WarningTxtLbl_2->setWordWrap(true);

    CenterTitleLabel = new QLabel(dialog);
    CenterTitleLabel->setObjectName(QStringLiteral("CenterTitleLabel"));
    CenterTitleLabel->setGeometry(2, 2, 478, 26);
    CenterTitleLabel->setMaximumSize(498, 30);
    CenterTitleLabel->setFrameShape(QFrame::NoFrame);
    CenterTitleLabel->setAlignment(Qt::AlignCenter);

    // Comes last because it writes to widgets created above.
    retranslateUi(dialog);
}

void Ui_SelftestNotSupportDialog::retranslateUi(QDialog *dialog)
{
    dialog->setWindowTitle(tr("Spindlewarde"));
    CloseButton->setText(tr("OK"));
    // A placeholder that stays until SetTexts replaces it, so SetTexts has to follow each call of
    // this method.
    WarningTxtLbl_2->setText(tr("TextLabel"));
    // The picture label keeps its picture: a text, even an empty one,
    // would take its place.
    WarningTxtLbl->clear();
    CenterTitleLabel->clear();
}

SelfTestNotSupported::SelfTestNotSupported(QWidget *parent) : QDialog(parent)
{
    setupUi(this);
    SetDpiGeometry();
    // Changing window flags hides a widget that is already visible, so this is done before the
    // first show.
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setWindowTitle(tr("Spindlewarde"));
    SetColour(this, QPalette::Window, Qt::white);
    setAutoFillBackground(true);
    InitUi();
}

float SelfTestNotSupported::RoundedScale(float scale)
{
    if (scale > 1.0f && scale < 1.25f)
        return 1.25f;
    if (scale > 1.25f && scale < 1.5f)
        return 1.5f;
    // Steps themselves, values up to 1 and values from 1.5 pass unchanged: 1.75 stays 1.75 for the
    // geometry.
    return scale;
}

void SelfTestNotSupported::SetDpiGeometry()
{
    const float scale = RoundedScale(gMonitor.Scale);
    // Fractions are cut off, not rounded: at 1.25 the button width 95 gives 118.75 and becomes
    // 118.
    const auto s = [scale](int design) { return int(design * scale); };
    const auto place = [&s](QWidget *widget, int x, int y, int width, int height) {
        widget->setFixedSize(s(width), s(height));
        widget->move(s(x), s(y));
    };
    // Fixing the size also replaces the maximum from setupUi. At 1.5 the dialog needs 600 by 210,
    // more than the 500 by 300 allowed there.
    setFixedSize(s(400), s(140));
    MainFrame->setFixedSize(s(400), s(140));
    CenterTitleLabel->setFixedSize(s(396), s(26));
    place(CloseButton, 295, 100, 95, 27);
    place(ImageLbl, 8, 35, 67, 67);
    place(WarningTxtLbl, 86, 35, 311, 30);
    place(WarningTxtLbl_2, 86, 58, 300, 42);
}

void SelfTestNotSupported::SetTexts()
{
    CenterTitleLabel->setText(tr("Drive Test"));
    WarningTxtLbl->setText(tr("Self-test not supported."));
    WarningTxtLbl_2->setText(tr("Selected disk doesn't support self test."));
}

void SelfTestNotSupported::InitUi()
{
    SetColour(CenterTitleLabel, QPalette::Window, QColor(237, 240, 243));
    SetColour(CenterTitleLabel, QPalette::WindowText, Qt::black);
    CenterTitleLabel->setAutoFillBackground(true);
    CenterTitleLabel->setFont(QFont(QStringLiteral("Segoe UI Semibold"), 10));
    QFont bold(QStringLiteral("Segoe UI"), 10);
    bold.setWeight(75);
    WarningTxtLbl->setFont(bold);
    WarningTxtLbl->setStyleSheet(QLatin1String(kBlackLabel));
    WarningTxtLbl_2->setStyleSheet(QLatin1String(kBlackLabel));
    WarningTxtLbl_2->setFont(QFont(QStringLiteral("Segoe UI"), gMonitor.LanguageCode() == QLatin1String("HI") ? 9 : 8));
    SetTexts();

    const float scale = RoundedScale(gMonitor.Scale);
    CloseButton->setFont(QFont(QStringLiteral("Segoe UI"), 10));
    const QString folder = FolderOf(scale, true);
    QString sheet;
    if (!folder.isEmpty()) {
        const QString normal = folder + QStringLiteral("img_BigButton.png");
        // The two-argument arg fills both markers in one pass, so %1 can serve three states. The
        // pressed rule stands after the hover rule because a pressed button under the mouse
        // matches both and the later one wins.
        sheet = QStringLiteral("QPushButton{border-image: url(%1)}QPushButton:hover { border-image: url(%2)}"
                               "QPushButton:disabled { border-image: url(%1)}QPushButton:pressed { border-image: url(%1)}")
                    .arg(normal, folder + QStringLiteral("img_BigButtonActive.png"));
    }
    // Joined into one sheet because a second setStyleSheet call would drop the picture rules.
    CloseButton->setStyleSheet(sheet + QStringLiteral("QPushButton {color : #000000;}"));
    const QString pictures = FolderOf(scale, false);
    if (!pictures.isEmpty())
        ImageLbl->setPixmap(QPixmap(pictures + QStringLiteral("img_SelectRegion.png")));
}

void SelfTestNotSupported::mousePressEvent(QMouseEvent *event)
{
    m_drag.Press(this, event);
}

void SelfTestNotSupported::mouseReleaseEvent(QMouseEvent *)
{
    m_drag.Release();
}

void SelfTestNotSupported::mouseMoveEvent(QMouseEvent *event)
{
    m_drag.Move(this, event);
}

void SelfTestNotSupported::changeEvent(QEvent *event)
{
    // Qt sends this event when a translator is installed or removed. SetTexts must run after
    // retranslateUi, which clears two labels and puts the placeholder back into the third.
    if (event->type() == QEvent::LanguageChange) {
        retranslateUi(this);
        SetTexts();
        SetDpiGeometry();
    }
    QDialog::changeEvent(event);
}
