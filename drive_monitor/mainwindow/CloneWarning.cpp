#include "drive_monitor/mainwindow/CloneWarning.h"

#include "drive_monitor/MonitorState.h"
#include "drive_monitor/mainwindow/PageLabels.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

namespace {

const char kBlackLabel[] = "QLabel {color : #000000;}";

// A frame border whose text colour is grey, darker when disabled.
QFrame *MakeMainFrame(QWidget *dialog, const QRect &form)
{
    auto *frame = monitorpage::FormWidget<QFrame>(dialog, "MainFrame");
    frame->setGeometry(form);
    frame->setFrameShape(QFrame::Box);
    frame->setFrameShadow(QFrame::Plain);
    QPalette palette = frame->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        palette.setColor(group, QPalette::WindowText, QColor(150, 150, 150));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(118, 116, 108));
    frame->setPalette(palette);
    return frame;
}

QLabel *MakeLabel(QWidget *parent, const char *name, const QRect &form)
{
    QLabel *label = monitorpage::FormLabel(parent, name);
    label->setGeometry(form);
    return label;
}

QPushButton *MakeButton(QWidget *parent, const char *name, const QRect &form)
{
    auto *button = monitorpage::FormWidget<QPushButton>(parent, name);
    button->setGeometry(form);
    button->setFont(QFont(QStringLiteral("Segoe UI"), 9));
    return button;
}

// The form's window: modal, frameless, the window and base colours near
// white, the dialog's own font tiny (its children set theirs).
void SetupDialog(QDialog *dialog, const char *name, const QSize &size)
{
    dialog->setObjectName(QLatin1String(name));
    dialog->resize(size);
    dialog->setModal(true);
    QPalette palette = dialog->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Window, QColor(253, 253, 253));
        palette.setColor(group, QPalette::Base, QColor(253, 253, 253));
    }
    dialog->setPalette(palette);
    QFont font = dialog->font();
    font.setPointSize(1);
    dialog->setFont(font);
    dialog->setWindowFlags(Qt::FramelessWindowHint | Qt::Dialog);
    monitorpage::SetWhiteBackground(dialog);
}

void SetTitleLook(QLabel *title, const QString &text)
{
    QPalette palette = title->palette();
    palette.setColor(QPalette::All, QPalette::Window, QColor(237, 240, 243));
    palette.setColor(QPalette::All, QPalette::WindowText, Qt::black);
    title->setPalette(palette);
    title->setAutoFillBackground(true);
    title->setAlignment(Qt::AlignCenter);
    title->setText(text);
    title->setFont(QFont(QStringLiteral("Segoe UI Semibold"), 10));
}

void SetTextLook(QLabel *label, const QString &family, int pointSize, const QString &text = QString())
{
    label->setFont(QFont(family, pointSize));
    label->setStyleSheet(QLatin1String(kBlackLabel));
    if (!text.isNull())
        label->setText(text);
}

// One picture for every state of the button.
QString ButtonSkin(const QString &picture)
{
    QString sheet;
    for (const char *state : {"", ":hover", ":disabled", ":pressed"})
        sheet += QStringLiteral("QPushButton%1{border-image: url(%2);width: 75px; height:32px;}")
                     .arg(QLatin1String(state), picture);
    return sheet;
}

void Scaled(const QRect &r, float s, QWidget *widget, bool size, bool position)
{
    if (size)
        widget->setFixedSize(int(float(r.width()) * s), int(float(r.height()) * s));
    if (position)
        widget->move(int(float(r.x()) * s), int(float(r.y()) * s));
}

} // namespace

QString ClonePictureFolder(float scale)
{
    const QString text = QString::number(double(scale), 'g', 6);
    if (text == QLatin1String("1"))
        return QStringLiteral("96-DPI");
    if (text == QLatin1String("1.25"))
        return QStringLiteral("120-DPI");
    if (text.toDouble() >= 1.5)
        return QStringLiteral("144-DPI");
    return QString();
}

void CloneDialog::mousePressEvent(QMouseEvent *event)
{
    m_drag.Press(this, event);
}

void CloneDialog::mouseReleaseEvent(QMouseEvent *)
{
    m_drag.Release();
}

void CloneDialog::mouseMoveEvent(QMouseEvent *event)
{
    m_drag.Move(this, event);
}

// ---------------------------------------------------------------------------
// CloneWarning

CloneWarning::CloneWarning()
{
    SetupDialog(this, "CloningWarningDialog", QSize(636, 321));
    MainFrame = MakeMainFrame(this, QRect(0, 0, 636, 321));
    SourceNameLbl = MakeLabel(MainFrame, "SourceNameLbl", QRect(155, 102, 457, 30));
    WarningTxtLbl = MakeLabel(MainFrame, "WarningTxtLbl", QRect(155, 160, 456, 75));
    WarningTxtLbl->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    WarningTxtLbl->setWordWrap(true);
    ImageLbl = MakeLabel(MainFrame, "ImageLbl", QRect(30, 60, 100, 100));
    ImageLbl->setScaledContents(true);
    WarningLbl = MakeLabel(MainFrame, "WarningLbl", QRect(155, 53, 135, 50));
    WarningLbl->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    StartButton = MakeButton(MainFrame, "StartButton", QRect(400, 260, 100, 32));
    StartButton->setAutoDefault(true);
    CancelButton = MakeButton(MainFrame, "CancelButton", QRect(510, 260, 100, 32));
    DestinationNameLbl = MakeLabel(MainFrame, "DestinationNameLbl", QRect(155, 131, 457, 30));
    DestinationNameLbl->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    WarningTxtLbl_2 = MakeLabel(MainFrame, "WarningTxtLbl_2", QRect(155, 210, 451, 30));
    CenterTitleLabel = MakeLabel(this, "CenterTitleLabel", QRect(2, 2, 632, 30));
    CenterTitleLabel->setAlignment(Qt::AlignCenter);
    RetranslateForm();
}

void CloneWarning::RetranslateForm()
{
    setWindowTitle(tr("Spindlewarde"));
    WarningLbl->setText(tr("TextLabel"));
    WarningTxtLbl_2->setText(tr("TextLabel"));
    StartButton->setText(tr("Start"));
    CancelButton->setText(tr("Cancel"));
    for (QLabel *label : {SourceNameLbl, WarningTxtLbl, ImageLbl, DestinationNameLbl, CenterTitleLabel})
        label->clear();
}

void CloneWarning::SetDpiGeometry()
{
    const QString language = gMonitor.LanguageCode();
    int headingWidth = 135;
    if (language == QLatin1String("DE"))
        headingWidth = 140;
    else if (language == QLatin1String("FR"))
        headingWidth = 215;
    else if (language == QLatin1String("ES"))
        headingWidth = 190;
    else if (language == QLatin1String("DU"))
        headingWidth = 220;
    else if (language == QLatin1String("BR") || language == QLatin1String("HI"))
        headingWidth = 200;
    m_DpiGeometry = {
        {QStringLiteral("CloningWarningDialog"), QRect(0, 0, 636, 321)},
        {QStringLiteral("MainFrame"), QRect(0, 0, 636, 321)},
        {QStringLiteral("SourceNameLbl"), QRect(155, 102, 457, 30)},
        {QStringLiteral("WarningTxtLbl"), QRect(155, 160, 456, language == QLatin1String("DU") ? 85 : 75)},
        {QStringLiteral("ImageLbl"), QRect(30, 60, 100, 100)},
        {QStringLiteral("WarningLbl"), QRect(155, 53, headingWidth, 50)},
        {QStringLiteral("StartButton"), QRect(400, 260, 100, 32)},
        {QStringLiteral("CancelButton"), QRect(510, 260, 100, 32)},
        {QStringLiteral("DestinationNameLbl"), QRect(155, 131, 490, 30)},
        {QStringLiteral("WarningTxtLbl_2"), QRect(155, 210, 456, 30)},
        {QStringLiteral("CenterTitleLabel"), QRect(2, 2, 633, 32)},
    };
    const float s = gMonitor.Scale;
    Scaled(m_DpiGeometry.value(objectName()), s, this, true, false);
    Scaled(m_DpiGeometry.value(QStringLiteral("MainFrame")), s, MainFrame, true, false);
    Scaled(m_DpiGeometry.value(QStringLiteral("CenterTitleLabel")), s, CenterTitleLabel, true, false);
    for (QWidget *widget : std::initializer_list<QWidget *>{SourceNameLbl, WarningTxtLbl, ImageLbl, WarningLbl,
                                                             StartButton, CancelButton, DestinationNameLbl,
                                                             WarningTxtLbl_2})
        Scaled(m_DpiGeometry.value(widget->objectName()), s, widget, true, true);
}

void CloneWarning::InitUi()
{
    SetTitleLook(CenterTitleLabel, tr("Clone Disk"));
    SetTextLook(SourceNameLbl, QStringLiteral("Segoe UI"), 10);
    SetTextLook(DestinationNameLbl, QStringLiteral("Segoe UI"), 10);
    SetTextLook(WarningLbl, QStringLiteral("Segoe UI SemiBold"), 24, tr("Warning"));
    SetTextLook(WarningTxtLbl, QStringLiteral("Segoe UI"), 10,
                tr("This action will create a clone of the source drive on the destination drive. Make sure that "
                   "source and destination disk selection is correct since this operation is irreversible."));
    SetTextLook(WarningTxtLbl_2, QStringLiteral("Segoe UI"), 10,
                tr("Existing data on the destination disk will be lost."));
    CancelButton->setFont(QFont(QStringLiteral("Segoe UI"), 12));
    StartButton->setFont(QFont(QStringLiteral("Segoe UI"), 12));
    const QString folder = ClonePictureFolder(gMonitor.Scale);
    const QString white = QStringLiteral("QPushButton {color : #ffffff;}");
    if (folder.isEmpty()) {
        CancelButton->setStyleSheet(QString());
        StartButton->setStyleSheet(white);
        ImageLbl->clear();
        return;
    }
    const QString base = QStringLiteral(":/images/Resources/%1/").arg(folder);
    CancelButton->setStyleSheet(ButtonSkin(base + QStringLiteral("img_MediumButton.png")));
    StartButton->setStyleSheet(ButtonSkin(base + QStringLiteral("img_ButtonActive.png")) + white);
    ImageLbl->setPixmap(QPixmap(base + QStringLiteral("img_Warning.png")));
}

void CloneWarning::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        RetranslateForm();
        CenterTitleLabel->setText(tr("Clone Disk"));
        WarningLbl->setText(tr("Warning"));
        WarningTxtLbl->setText(
            tr("This action will create a clone of the source drive on the destination drive. Make sure that "
               "source and destination disk selection is correct since this operation is irreversible."));
        WarningTxtLbl_2->setText(tr("Existing data on the destination disk will be lost."));
        if (!ClonePictureFolder(gMonitor.Scale).isEmpty())
            ImageLbl->setPixmap(QPixmap(QStringLiteral(":/images/Resources/%1/img_Warning.png")
                                            .arg(ClonePictureFolder(gMonitor.Scale))));
        SetDpiGeometry();
    }
    QDialog::changeEvent(event);
}

// ---------------------------------------------------------------------------
// DestinitionWarning

DestinitionWarning::DestinitionWarning(QWidget *parent) : CloneDialog(parent)
{
    SetupDialog(this, "DestinitionWarningDailog", QSize(400, 140));
    setMaximumSize(450, 160);
    MainFrame = MakeMainFrame(this, QRect(0, 0, 400, 140));
    WarningTxtLbl = MakeLabel(MainFrame, "WarningTxtLbl", QRect(86, 36, 311, 37));
    WarningTxtLbl->setTextFormat(Qt::AutoText);
    WarningTxtLbl->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    WarningTxtLbl->setWordWrap(true);
    ImageLbl = MakeLabel(MainFrame, "ImageLbl", QRect(5, 34, 67, 67));
    ImageLbl->setScaledContents(true);
    CloseButton = MakeButton(MainFrame, "CloseButton", QRect(290, 150, 100, 32));
    WarningTxtLbl_2 = MakeLabel(MainFrame, "WarningTxtLbl_2", QRect(86, 77, 311, 20));
    CenterTitleLabel = MakeLabel(this, "CenterTitleLabel", QRect(2, 2, 398, 26));
    CenterTitleLabel->setMaximumSize(398, 30);
    CenterTitleLabel->setAlignment(Qt::AlignCenter);
    RetranslateForm();
    SetDpiGeometry();
    setWindowTitle(tr("Spindlewarde"));
    InitUi();
}

void DestinitionWarning::RetranslateForm()
{
    setWindowTitle(tr("Spindlewarde"));
    CloseButton->setText(tr("OK"));
    WarningTxtLbl_2->setText(tr("TextLabel"));
    for (QLabel *label : {WarningTxtLbl, ImageLbl, CenterTitleLabel})
        label->clear();
}

void DestinitionWarning::SetDpiGeometry()
{
    const QString language = gMonitor.LanguageCode();
    const bool wide = language == QLatin1String("DE") || language == QLatin1String("FR")
                      || language == QLatin1String("IT") || language == QLatin1String("ES")
                      || language == QLatin1String("DU") || language == QLatin1String("BR");
    const int lineWidth = wide ? 337 : 311;
    const int secondHeight = wide ? 30 : language == QLatin1String("HI") ? 25 : 20;
    m_DpiGeometry = {
        {QStringLiteral("DestinitionWarningDailog"), wide ? QRect(0, 0, 420, 150) : QRect(0, 0, 400, 140)},
        {QStringLiteral("MainFrame"), wide ? QRect(0, 0, 420, 150) : QRect(0, 0, 400, 140)},
        {QStringLiteral("CenterTitleLabel"), QRect(2, 2, wide ? 416 : 396, 26)},
        {QStringLiteral("CloseButton"), wide ? QRect(326, 112, 80, 26) : QRect(306, 102, 80, 26)},
        {QStringLiteral("WarningTxtLbl"), QRect(86, 36, lineWidth, 37)},
        {QStringLiteral("WarningTxtLbl_2"), QRect(86, 77, lineWidth, secondHeight)},
        {QStringLiteral("ImageLbl"), QRect(5, 34, 67, 67)},
    };
    const float s = gMonitor.Scale;
    // The form's upper bound gives way to the scaled size.
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    CenterTitleLabel->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    Scaled(m_DpiGeometry.value(objectName()), s, this, true, false);
    Scaled(m_DpiGeometry.value(QStringLiteral("MainFrame")), s, MainFrame, true, false);
    Scaled(m_DpiGeometry.value(QStringLiteral("CenterTitleLabel")), s, CenterTitleLabel, true, false);
    for (QWidget *widget : std::initializer_list<QWidget *>{WarningTxtLbl, ImageLbl, CloseButton, WarningTxtLbl_2})
        Scaled(m_DpiGeometry.value(widget->objectName()), s, widget, true, true);
}

void DestinitionWarning::InitUi()
{
    SetTitleLook(CenterTitleLabel, tr("Clone Disk"));
    QFont bold(QStringLiteral("Segoe UI"), 10);
    bold.setWeight(75);
    WarningTxtLbl->setFont(bold);
    WarningTxtLbl->setStyleSheet(QLatin1String(kBlackLabel));
    WarningTxtLbl->setText(tr("Select target disk."));
    WarningTxtLbl_2->setStyleSheet(QLatin1String(kBlackLabel));
    WarningTxtLbl_2->setText(tr("Select target disk to start cloning process."));
    WarningTxtLbl_2->setFont(
        QFont(QStringLiteral("Segoe UI"), gMonitor.LanguageCode() == QLatin1String("HI") ? 9 : 8));
    CloseButton->setFont(QFont(QStringLiteral("Segoe UI"), 10));
    const QString folder = ClonePictureFolder(gMonitor.Scale);
    const QString black = QStringLiteral("QPushButton {color : #000000;}");
    if (folder.isEmpty()) {
        CloseButton->setStyleSheet(black);
        ImageLbl->clear();
        return;
    }
    const QString skins = folder == QLatin1String("96-DPI") ? QStringLiteral(":/images/")
                                                             : QStringLiteral(":/images/Resources/%1/").arg(folder);
    CloseButton->setStyleSheet(
        QStringLiteral("QPushButton{border-image: url(%1img_BigButton.png);width: 75px; height:32px;}"
                       "QPushButton:hover{border-image: url(%1img_BigButtonActive.png);width: 75px; height:32px;}")
            .arg(skins)
        + black);
    // The scale-1 picture lies at the top of the pictures.
    ImageLbl->setPixmap(QPixmap(skins + QStringLiteral("img_SelectRegion.png")));
}

void DestinitionWarning::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        RetranslateForm();
        InitUi();
        SetDpiGeometry();
    }
    QDialog::changeEvent(event);
}
