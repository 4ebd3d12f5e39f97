/*
 * Builds a small yes/no window that warns that scan results will be lost, and keeps its wording
 * and layout in step with the monitor's language. The constructor creates the widgets, styles
 * them, fixes the window's size from the scale, then fills in the texts and places everything. A
 * language change repeats only the texts and the placing, so styling and window size stay as first
 * set. The answers are not handled here; the buttons are only created and styled.
 */
#include "drive_monitor/mainwindow/ScanSwitchClass.h"

#include "drive_monitor/MonitorState.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace {

QFont Font(const char *family, int points, bool bold = false)
{
    QFont font(QLatin1String(family), points);
    font.setBold(bold);
    return font;
}

bool Hindi()
{
    return gMonitor.LanguageCode() == QLatin1String("HI");
}

} // namespace

void Ui_ScanSwitchWgt::setupUi(QWidget *window)
{
    if (window->objectName().isEmpty())
        window->setObjectName(QStringLiteral("ScanSwitchWgt"));
    // The base form has to run first: label_2 and the other widgets used below exist only after
    // it.
    ConfermDlg::setupUi(window);
    label_2->setPixmap(QPixmap(QStringLiteral(":/images/img_SelectRegion.png")));
    retranslateUi(window);
}

void Ui_ScanSwitchWgt::retranslateUi(QWidget *window)
{
    // Translations are looked up under this context, while SetTexts() uses tr() and so the class's
    // own context.
    const char context[] = "ScanSwitchWgt";
    window->setWindowTitle(QCoreApplication::translate(context, "Spindlewarde - Leave Scan"));
    NoButton->setText(QCoreApplication::translate(context, "No"));
    YesButton->setText(QCoreApplication::translate(context, "Yes"));
    InfoLbl->setText(QCoreApplication::translate(
        context, "<html><head/><body><p>Scan results will be lost if you move away from this screen. </p></body></html>"));
}

ScanSwitchClass::ScanSwitchClass(QWidget *parent) : MonitorSmallWidget(parent)
{
    setupUi(this);
    smallwindowlook::Title(HeaderLabel);
    HeaderLabel->setFont(Font("Segoe UI SemiBold", 10));
    smallwindowlook::Border(frame);
    InfoLbl->setFont(Font("Segoe UI", 10, true));
    InfoLbl->setStyleSheet(QStringLiteral("QLabel {color : #000000;}"));
    label->setStyleSheet(QStringLiteral("QLabel {color : #000000;}"));
    for (QPushButton *button : {YesButton, NoButton}) {
        button->setFont(Font("Segoe UI", 9));
        smallwindowlook::SkinButton(button);
    }
    const QString question = smallwindowlook::QuestionPicture();
    // With no picture returned, the label keeps the resource image that setupUi() gave it.
    if (!question.isEmpty())
        label_2->setPixmap(QPixmap(question));
    smallwindowlook::Window(this);
    const float s = gMonitor.Scale;
    // Fractions are cut off: a scale of 1.25 gives 500 x 175.
    setFixedSize(int(400.0f * s), int(140.0f * s));
    SetTexts();
    SetDpiGeometry();
}

void ScanSwitchClass::SetTexts()
{
    HeaderLabel->setText(tr("Scan Disk"));
    InfoLbl->setText(tr("Scan results will be lost if you move away from this screen. "));
    label->setText(tr("Do you want to move away from this screen?"));
    // The question line is one point larger in Hindi, whose script needs it.
    label->setFont(Font("Segoe UI", Hindi() ? 9 : 8));
}

void ScanSwitchClass::SetDpiGeometry()
{
    // The statement and the question by language: longer translations
    // start further right and take a second line.
    struct Column
    {
        int x, infoY, infoWidth, infoHeight, questionHeight;
    };
    const QString code = gMonitor.LanguageCode();
    // The default serves English and every code not listed below. For "HI" the statement starts at
    // x 90 and is 302 wide, ending at 392 of the 400, and the question gets 22 instead of 20 in
    // height for its larger font.
    Column c{86, 36, 311, 40, 20};
    if (code == QLatin1String("DE") || code == QLatin1String("DU"))
        c = {90, 36, 306, 42, 20};
    else if (code == QLatin1String("FR") || code == QLatin1String("IT") || code == QLatin1String("ES"))
        c = {90, 36, 307, 44, 20};
    else if (code == QLatin1String("BR"))
        c = {90, 36, 304, 44, 20};
    else if (code == QLatin1String("JA") || code == QLatin1String("CN") || code == QLatin1String("KO"))
        c = {86, 42, 312, 40, 20};
    else if (code == QLatin1String("HI"))
        c = {90, 42, 302, 45, 22};
    Place({{frame, QRect(0, 0, 400, 140), true},
           {HeaderLabel, QRect(1, 1, 398, 26), true},
           {label_2, QRect(8, 34, 67, 67), true},
           {InfoLbl, QRect(c.x, c.infoY, c.infoWidth, c.infoHeight), true},
           {label, QRect(c.x, 77, 311, c.questionHeight), true},
           {YesButton, QRect(218, 102, 80, 26), true},
           {NoButton, QRect(306, 102, 80, 26), true}});
}

void ScanSwitchClass::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        // This order matters: retranslateUi() also writes InfoLbl, and SetTexts() then replaces
        // that text with its own translation. The title and button texts come only from
        // retranslateUi().
        retranslateUi(this);
        SetTexts();
        SetDpiGeometry();
    }
    QWidget::changeEvent(event);
}
