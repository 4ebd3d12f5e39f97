/*
 * Builds the settings window in code, keeps it laid out and translated, and starts update checks,
 * help and language switches. The constructor creates the widgets, gives the threshold boxes their
 * limits and first values, then places, fills and finally connects them. The threshold boxes hold
 * numbers in the unit shown, so a change of unit has to rewrite both values and minimums. Update
 * checks run through a replaceable static factory that InstallUpdateChecker must have filled
 * beforehand. The shared flag gMonitor.ManualUpdateCheck marks a check the user started and blocks
 * a second one until it is cleared.
 */
#include "drive_monitor/mainwindow/Settings.h"

#include "drive_monitor/MonitorState.h"
#include "ui/about_box/AboutBoxParts.h"
#include "drive_monitor/app/SmallMessageDlg.h"
#include "drive_monitor/diskinfo/BootDisk.h"
#include "drive_monitor/mainwindow/LanguageSwitch.h"
#include "drive_monitor/mainwindow/MainWindow.h"
#include "drive_monitor/mainwindow/PageLabels.h"
#include "update/UpdateChecker.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>

// Starts empty. CheckUpdate tests for that before the call, since calling an empty std::function
// throws.
std::function<QWidget *(QWidget *)> Settings::UpdateCheckerFactory;

namespace {

// The monitor's checker below `parent`; a check the user asked for says
// what it found and ends the open request.
QWidget *MonitorUpdateChecker(QWidget *parent, bool askedByUser)
{
    update::UpdateHost host = update::HostOf(update::UpdateProgram::Spindlewarde, gMonitor.SettingsRegPath,
                                             gMonitor.LanguageCode(), gMonitor.MainWindow,
                                             MonitorPictureFolder(MonitorPictureSetOf(gMonitor.DpiScale))
                                                 + QStringLiteral("img_SoftwareUpdate.png"));
    host.askedByUser = askedByUser;
    // The start-up check leaves this callback unset, so its end cannot clear the flag of a request
    // the user has open.
    if (askedByUser)
        host.checkEnded = [] { gMonitor.ManualUpdateCheck = false; };
    // A message titled with the program's name shows its text alone. Any other title is put above
    // the text with a blank line between, so "Error" and "No connection" become one message of two
    // paragraphs.
    host.showMessage = [](const QString &title, const QString &text) {
        if (title == QLatin1String("Spindlewarde"))
            ShowSmallMessageDlg(text, 1);
        else
            ShowSmallMessageDlg(title + QStringLiteral("\n\n") + text, 3);
    };
    return new update::QCheckUpdate(host, parent);
}

} // namespace

void Settings::InstallUpdateChecker()
{
    // The two factories differ in the flag they pass: a check from this page counts as asked for
    // by the user, the main window's does not. The page also gets the widget back to place it,
    // while the main window's factory returns nothing.
    UpdateCheckerFactory = [](QWidget *parent) { return MonitorUpdateChecker(parent, true); };
    MainWindow::UpdateCheckerFactory = [](QWidget *window) { MonitorUpdateChecker(window, false); };
}

QString Settings::ToolPictureFolder(float scale)
{
    // The class without pictures falls through to the empty string, and the constructor then
    // leaves the tool buttons without picture styles.
    switch (aboutbox::ClassOfScale(scale)) {
    case aboutbox::DpiClass::Dpi96: return QStringLiteral(":/images/Preferences/96-DPI/");
    case aboutbox::DpiClass::Dpi120: return QStringLiteral(":/images/Preferences/120-DPI/");
    case aboutbox::DpiClass::Dpi144: return QStringLiteral(":/images/Preferences/144-DPI/");
    case aboutbox::DpiClass::None: break;
    }
    return QString();
}

QPair<int, int> Settings::DefaultThresholds(bool bootDiskIsHdd, bool fahrenheit)
{
    // Any boot disk not reported as a hard disk gets the higher pair. In Fahrenheit 50/60 becomes
    // 122/140 and 65/75 becomes 149/167; these four divide evenly, so the integer division loses
    // nothing.
    const QPair<int, int> celsius = bootDiskIsHdd ? qMakePair(50, 60) : qMakePair(65, 75);
    if (!fahrenheit)
        return celsius;
    return qMakePair(ToFahrenheit(celsius.first), ToFahrenheit(celsius.second));
}

Settings::Settings()
{
    setObjectName(QStringLiteral("m_pSettingswgt"));
    setWindowFlags(Qt::FramelessWindowHint);
    setWindowModality(Qt::ApplicationModal);
    monitorpage::SetWhiteBackground(this);
    using monitorpage::FormWidget;
    // No member keeps this frame. SetDpiGeometry finds it again by the name "frame" and uses the
    // result without a null test, so the name must stay the same in both places.
    auto *frame = FormWidget<QFrame>(this, "frame");
    frame->setFrameShape(QFrame::Box);
    HeaderLabel = FormWidget<QLabel>(frame, "HeaderLabel");
    HeaderLabel->setAlignment(Qt::AlignCenter);
    GeneraLabel = FormWidget<QLabel>(frame, "GeneraLabel");
    TempLabel = FormWidget<QLabel>(frame, "TempLabel");
    logSizeLbl_2 = FormWidget<QLabel>(frame, "logSizeLbl_2");
    logSizeLbl_3 = FormWidget<QLabel>(frame, "logSizeLbl_3");
    logSizeLbl_4 = FormWidget<QLabel>(frame, "logSizeLbl_4");
    TrayChkBox = FormWidget<QCheckBox>(frame, "TrayChkBox");
    WarningTemp = FormWidget<QCheckBox>(frame, "WarningTemp");
    degreeComboBox = FormWidget<QComboBox>(frame, "degreeComboBox");
    // The order of the two items matters: ChangeWarningTemperature goes by the index, 0 for
    // Celsius and 1 for Fahrenheit, and does not read the text.
    degreeComboBox->addItem(QChar(0x00B0) + QStringLiteral("C"));
    degreeComboBox->addItem(QChar(0x00B0) + QStringLiteral("F"));
    WarningSpinBox = FormWidget<QSpinBox>(frame, "WarningSpinBox");
    ShutDownSpinBox = FormWidget<QSpinBox>(frame, "ShutDownSpinBox");
    PathlineEdit = FormWidget<QLineEdit>(frame, "PathlineEdit");
    PathlineEdit->hide();
    line = FormWidget<QFrame>(frame, "line");
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    OkButton = FormWidget<QPushButton>(frame, "OkButton");
    OkButton->setDefault(true);
    CloseButton = FormWidget<QPushButton>(frame, "CloseButton");
    CloseButton->hide();
    // The strip and the tool buttons are children of the window, not of the frame. Being created
    // after the frame they lie above it, and the buttons, created after the strip, lie above the
    // strip.
    auto *strip = FormWidget<QLabel>(this, "ButtonLabel");
    strip->setGeometry(1, 29, 348, 40);
    // The buttons stand 34 pixels apart, 24 wide with a gap of 10: 22, 56, 90, 124. Their geometry
    // is set here once; SetDpiGeometry does not touch them.
    auto toolButton = [this](const char *name, int x) {
        auto *made = monitorpage::FormWidget<QPushButton>(this, name);
        made->setGeometry(x, 32, 24, 24);
        return made;
    };
    auto *settingsTab = toolButton("SettingsTabButton", 22);
    settingsTab->setToolTip(tr("Settings"));
    UpdateButton = toolButton("UpdateButton", 56);
    LanguageButton = toolButton("LanguageButton", 90);
    HelpButton = toolButton("HelpButton", 124);
    const QString folder = ToolPictureFolder(gMonitor.Scale);
    if (!folder.isEmpty()) {
        // Makes one style rule for a button state. With ":hover" and "img_Help.png" at scale 1 it
        // gives QPushButton:hover{border-image: url(:/images/Preferences/96-DPI/img_Help.png);}.
        // An empty state makes the rule for the plain button.
        const auto image = [&folder](const char *state, const char *picture) {
            return QStringLiteral("QPushButton%1{border-image: url(%2%3);}")
                .arg(QLatin1String(state), folder, QLatin1String(picture));
        };
        settingsTab->setStyleSheet(image("", "img_SettingSelected.png"));
        // The pressed rule follows the hover rule so that it wins while the mouse is over the
        // button. The last rule hides the arrow Qt draws on a button that has a menu.
        LanguageButton->setStyleSheet(image("", "img_Language.png") + image(":hover", "img_Language.png")
                                      + image(":pressed", "img_LanguageSelected.png")
                                      + image(":disabled", "img_LanguageDisable.png")
                                      + QStringLiteral("QPushButton::menu-indicator{image: none;}"));
        UpdateButton->setStyleSheet(image("", "img_Update.png") + image(":hover", "img_Update.png")
                                    + image(":pressed", "img_UpdateSelected.png")
                                    + image(":checked", "img_UpdateSelected.png"));
        HelpButton->setStyleSheet(image("", "img_Help.png") + image(":hover", "img_Help.png")
                                  + image(":pressed", "img_HelpSelected.png"));
    }

    // The log file lives in the program's data folder.
    PathlineEdit->setText(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                          + QStringLiteral("/LogFile.txt"));
    // A spin box stops at 99 by default, too low for Fahrenheit values such as 122. Conversions
    // above the new limit are held at it: 94 degrees Celsius gives 201 and shows as 200.
    WarningSpinBox->setMaximum(200);
    ShutDownSpinBox->setMaximum(200);
    // Celsius matches the combo box, which selects its first item when that is added.
    const QPair<int, int> defaults = DefaultThresholds(monitor::BootDisk().BootDiskIsHdd, false);
    // The default is also the lowest value allowed, so the user can raise a threshold but not take
    // it below the default.
    WarningSpinBox->setMinimum(defaults.first);
    ShutDownSpinBox->setMinimum(defaults.second);
    WarningSpinBox->setValue(defaults.first);
    ShutDownSpinBox->setValue(defaults.second);

    SetDpiGeometry();
    CreateLanguageMenu();
    Retranslate();
    // Connected after the setup, so the first values and items above trigger none of these slots.
    connect(CloseButton, &QPushButton::clicked, this, &Settings::CloseWindow);
    connect(WarningTemp, &QCheckBox::stateChanged, this, &Settings::WarningTempStateChanged);
    connect(UpdateButton, &QPushButton::clicked, this, &Settings::OnCheckUpdate);
    connect(HelpButton, &QPushButton::clicked, this, &Settings::OnOpenSettingsHelp);
    connect(degreeComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &Settings::ChangeWarningTemperature);
}

Settings::~Settings() = default;

namespace {

// What the languages change of the English rectangles: the width of the
// three temperature labels, of the tray box and of the alarm box, and the
// height of the "General" heading.
struct LanguageWidths
{
    int label;
    int tray;
    int alarm;
    int generalHeight;
};

// Codes are compared exactly, in capitals. A code not listed gets the widths in the last row.
LanguageWidths WidthsOfLanguage(const QString &code)
{
    if (code == QLatin1String("DE") || code == QLatin1String("FR") || code == QLatin1String("ES"))
        return {153, 280, 295, 23};
    if (code == QLatin1String("IT"))
        return {150, 250, 295, 23};
    if (code == QLatin1String("CN") || code == QLatin1String("KO"))
        return {141, 201, 201, 24};
    if (code == QLatin1String("JA") || code == QLatin1String("HI"))
        return {145, 250, 295, 24};
    if (code == QLatin1String("DU") || code == QLatin1String("BR"))
        return {150, 250, 295, 23};
    return {145, 201, 201, 21};
}

} // namespace

void Settings::SetDpiGeometry()
{
    const float scale = gMonitor.Scale;
    const LanguageWidths widths = WidthsOfLanguage(gMonitor.LanguageCode());
    // The three input boxes stand 5 pixels further right whatever the scale.
    auto place = [scale](QWidget *widget, int x, int y, int width, int height, int shift = 0) {
        // Sizes and positions are cut to whole pixels after scaling, and the shift is added
        // unscaled. At 1.25 the unit box lands at x 243 + 5 = 248 and is 46 wide.
        widget->setFixedSize(int(width * scale), int(height * scale));
        widget->move(int(x * scale) + shift, int(y * scale));
    };
    place(HeaderLabel, 1, 1, 348, 29);
    place(CloseButton, 305, 1, 45, 29);
    place(GeneraLabel, 10, 85, 281, widths.generalHeight);
    place(TrayChkBox, 20, 115, widths.tray, 20);
    place(TempLabel, 10, 145, 281, 20);
    place(logSizeLbl_2, 40, 170, widths.label, 20);
    place(degreeComboBox, 195, 170, 37, 22, 5);
    place(WarningTemp, 20, 195, widths.alarm, 20);
    place(logSizeLbl_3, 40, 220, widths.label, 20);
    place(WarningSpinBox, 195, 220, 45, 22, 5);
    place(logSizeLbl_4, 40, 245, widths.label, 20);
    place(ShutDownSpinBox, 195, 245, 45, 22, 5);
    place(line, 10, 280, 325, 5);
    place(OkButton, 280, 293, 51, 23);
    setFixedSize(350, 330);
    // The constructor has to create the frame before it calls this method.
    auto *frame = findChild<QFrame *>(QStringLiteral("frame"));
    frame->setFixedSize(350, 330);
    frame->move(0, 0);
}

void Settings::Retranslate()
{
    HeaderLabel->setText(tr("  Settings"));
    GeneraLabel->setText(tr("General"));
    TempLabel->setText(tr("Temperature"));
    logSizeLbl_2->setText(tr("Show Temperature in"));
    logSizeLbl_3->setText(tr("Warning Temperature"));
    logSizeLbl_4->setText(tr("Shutdown Temperature"));
    TrayChkBox->setText(tr("Show status in tray"));
    WarningTemp->setText(tr("Enable Temperature Alarm"));
    OkButton->setText(tr("OK"));
    UpdateButton->setToolTip(tr("Check for Updates"));
    HelpButton->setToolTip(tr("View Spindlewarde help document"));
    LanguageButton->setToolTip(tr("Languages"));
}

void Settings::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        Retranslate();
        // Placing follows the texts because label widths depend on the language: a temperature
        // label is 153 wide in German and 145 in English, before scaling.
        SetDpiGeometry();
    }
    QWidget::changeEvent(event);
}

void Settings::mousePressEvent(QMouseEvent *event)
{
    m_Drag.Press(this, event);
    QWidget::mousePressEvent(event);
}

void Settings::mouseMoveEvent(QMouseEvent *event)
{
    // The base class sees the move only when the drag helper reports that it did not use it. Press
    // and release are passed on in any case.
    if (!m_Drag.Move(this, event))
        QWidget::mouseMoveEvent(event);
}

void Settings::mouseReleaseEvent(QMouseEvent *event)
{
    m_Drag.Release();
    QWidget::mouseReleaseEvent(event);
}

void Settings::CloseWindow()
{
    // Hiding keeps the window object and the values in its boxes, so it can be shown again without
    // being rebuilt.
    hide();
}

void Settings::WarningTempStateChanged(int state)
{
    // State 0 is unchecked. Disabled boxes keep their values, which are back in use when the alarm
    // is checked again.
    WarningSpinBox->setEnabled(state != 0);
    ShutDownSpinBox->setEnabled(state != 0);
}

void Settings::ChangeWarningTemperature()
{
    // Minimums off first, so that the new values are not clamped.
    WarningSpinBox->setMinimum(0);
    ShutDownSpinBox->setMinimum(0);
    const bool hdd = monitor::BootDisk().BootDiskIsHdd;
    const int index = degreeComboBox->currentIndex();
    if (index == 0) {
        // A value the user chose is not converted back: a hard disk threshold of 55, shown as 131
        // in Fahrenheit, returns as 50.
        const QPair<int, int> celsius = DefaultThresholds(hdd, false);
        WarningSpinBox->setValue(celsius.first);
        ShutDownSpinBox->setValue(celsius.second);
        WarningSpinBox->setMinimum(celsius.first);
        ShutDownSpinBox->setMinimum(celsius.second);
    } else if (index == 1) {
        const QPair<int, int> fahrenheit = DefaultThresholds(hdd, true);
        // Reads the box as Celsius, which holds because the combo box signals real changes of
        // index only; choosing Fahrenheit again does not convert twice. On a hard disk 55 becomes
        // 99 + 32 = 131.
        WarningSpinBox->setValue(ToFahrenheit(WarningSpinBox->value()));
        ShutDownSpinBox->setValue(ToFahrenheit(ShutDownSpinBox->value()));
        // Set after the values. A Celsius value at or above its minimum converts to one at or
        // above the Fahrenheit minimum, so nothing is clamped here.
        WarningSpinBox->setMinimum(fahrenheit.first);
        ShutDownSpinBox->setMinimum(fahrenheit.second);
    }
}

void Settings::CreateLanguageMenu()
{
    using Slot = void (Settings::*)();
    struct Entry
    {
        const char *text;
        Slot slot;
    };
    // The row order is fixed by the numbers the slots below pass on. QT_TR_NOOP just marks the
    // names for the translation tools; tr() looks them up when the menu is built.
    static const Entry kEntries[] = {
        {QT_TR_NOOP("English"), &Settings::OnChangeEnglishLanguage},
        {QT_TR_NOOP("German"), &Settings::OnChangeGermanLanguage},
        {QT_TR_NOOP("French"), &Settings::OnChangeFrenchLanguage},
        {QT_TR_NOOP("Italian"), &Settings::OnChangeItalianLanguage},
        {QT_TR_NOOP("Spanish"), &Settings::OnChangeSpanishLanguage},
        {QT_TR_NOOP("Japanese"), &Settings::OnChangeJapneaseLanguage},
        {QT_TR_NOOP("Chinese"), &Settings::OnChangeChineaseLanguage},
        {QT_TR_NOOP("Korean"), &Settings::OnChangeKoreanLanguage},
        {QT_TR_NOOP("Dutch"), &Settings::OnChangeDutchLanguage},
        {QT_TR_NOOP("Portuguese Brazil"), &Settings::OnChangeBrazilLanguage},
        {QT_TR_NOOP("Hindi"), &Settings::OnChangeHindiLanguage},
    };
    LanguageMenu = new QMenu(this);
    for (const Entry &entry : kEntries) {
        QAction *action = LanguageMenu->addAction(tr(entry.text));
        action->setCheckable(true);
        connect(action, &QAction::triggered, this, entry.slot);
        LanguageEntries << action;
    }
    // Runs after the loop because it needs the complete list.
    MarkLanguageEntry(LanguageEntries);
    // The button does not take ownership of the menu; this window, its parent, deletes it.
    LanguageButton->setMenu(LanguageMenu);
}

// The number in each of these slots is the row of its language in kEntries, counted from 0: Korean
// is the eighth row and passes 7. A new language needs a matching row, slot and number.
void Settings::OnChangeEnglishLanguage() { SwitchMonitorLanguage(0, LanguageEntries); }
void Settings::OnChangeGermanLanguage() { SwitchMonitorLanguage(1, LanguageEntries); }
void Settings::OnChangeFrenchLanguage() { SwitchMonitorLanguage(2, LanguageEntries); }
void Settings::OnChangeItalianLanguage() { SwitchMonitorLanguage(3, LanguageEntries); }
void Settings::OnChangeSpanishLanguage() { SwitchMonitorLanguage(4, LanguageEntries); }
void Settings::OnChangeJapneaseLanguage() { SwitchMonitorLanguage(5, LanguageEntries); }
void Settings::OnChangeChineaseLanguage() { SwitchMonitorLanguage(6, LanguageEntries); }
void Settings::OnChangeKoreanLanguage() { SwitchMonitorLanguage(7, LanguageEntries); }
void Settings::OnChangeDutchLanguage() { SwitchMonitorLanguage(8, LanguageEntries); }
void Settings::OnChangeBrazilLanguage() { SwitchMonitorLanguage(9, LanguageEntries); }
void Settings::OnChangeHindiLanguage() { SwitchMonitorLanguage(10, LanguageEntries); }

void Settings::OnOpenSettingsHelp()
{
    // isVisible is also false while the whole window is hidden, so a call at that time opens
    // nothing.
    if (HelpButton->isVisible())
        OpenMonitorHelp(QStringLiteral("getting-familiar-with-settings"));
}

void Settings::OnCheckUpdate()
{
    if (gMonitor.ManualUpdateCheck)
        return;
    // Set before the check starts, because the factory may finish the check and clear the flag
    // before it returns. Setting it afterwards would leave it on and block later clicks.
    gMonitor.ManualUpdateCheck = true;
    CheckUpdate();
}

void Settings::CheckUpdate()
{
    if (!UpdateCheckerFactory) {
        // Cleared before the message: the check is over once the user reads it.
        gMonitor.ManualUpdateCheck = false;
        ShowSmallMessageDlg(tr("The update check is not available yet."), 1);
        return;
    }
    QWidget *checker = UpdateCheckerFactory(this);
    // A QPointer turns null by itself when the checker is deleted, so it does not dangle.
    UpdateCheckDlg = checker;
    if (checker) {
        // Centres the checker on the splash rectangle: with x 100 and width 600, a checker 400
        // wide goes to x 200. A checker larger than the rectangle sticks out evenly on both sides.
        const QRect around = gMonitor.SplashGeometry;
        checker->move(around.x() + (around.width() - checker->width()) / 2,
                      around.y() + (around.height() - checker->height()) / 2);
        checker->hide();
    }
}
