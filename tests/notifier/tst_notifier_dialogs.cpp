// The notifier's three warnings: the scale by the screen's DPI and the main
// program's display choice with its picture set and sizes, the EN and DE
// rows, the look and texts, the drag band of the top 27 rows (also at 1.5),
// Ignore with and without the box and what the store holds after, and a
// language change.
#include "notifier/WarningDialogs.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "notifier/NotifierPictures.h"
#include "notifier/NotifierState.h"
#include "platform/Platform.h"
#include "ButtonLooks.h"
#include "ContextTranslator.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// The DPI the dialogs are told. A test sets it before it builds a dialog, and init() puts it back
// to 96 ahead of each row.
double gDpi = 96.0;
double TestDpi()
{
    return gDpi;
}

// An invalid QVariant removes the key instead of storing a value, so a test can tell "choice
// missing" from "choice off". The QVERIFY returns from this helper only; the calling test runs on
// with the failure already recorded.
void SetResize(const QVariant &value)
{
    auto store = platform::Settings().Open(UserStoreLocation(ProductDataRecovery));
    if (value.isValid())
        store->SetValue(QStringLiteral("ResizeAppforDPI"), value);
    else
        store->Remove(QStringLiteral("ResizeAppforDPI"));
    QVERIFY(store->Sync());
}

// Reads the INI file straight from the disk, past the platform's store, so a check sees what was
// really written. A missing key gives an invalid QVariant, and a stored flag comes back as text:
// "true", not a bool.
QVariant MonitorValue(const QString &config, const QString &name)
{
    QSettings key(config + QStringLiteral("/Salvorix/Zaro Roravuzo/Spindlewarde for Windows.ini"),
                  QSettings::IniFormat);
    return key.value(name);
}

// pos() counts from the parent widget, so the expected rectangles are relative to each control's
// parent, not to the screen.
QRect Rect(QWidget *widget)
{
    return QRect(widget->pos(), widget->size());
}

// Delivers the event to the window itself and at once, without the search for the child under the
// point. The dialog's own handlers therefore get it even where a label covers the row.
void SendMouse(QWidget *window, QEvent::Type type, const QPoint &local, Qt::MouseButton button,
               Qt::MouseButtons buttons)
{
    // The global position follows from where the window stands at the time of the call, so the
    // same local point gives another global one after a drag.
    QMouseEvent event(type, local, window->mapToGlobal(local), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &event);
}

} // namespace

// The tests share gDpi, gNotifier and the store under m_config. init() resets what they change
// there, except DialogScaleFactor, so they can run alone or in any order.
class TestNotifierDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    // Qt Test pairs a slot ending in _data with the slot of the same name without it, and calls
    // init() again for each row of the table.
    void scaleAndPictures_data();
    void scaleAndPictures();
    void germanRow();
    void lookAndTexts();
    void dragBand_data();
    void dragBand();
    void ignore_data();
    void ignore();
    void languageChange();

private:
    // Stands in for the user's configuration folder. It is emptied between rows and goes away with
    // the test object.
    QTemporaryDir m_config;
};

void TestNotifierDialogs::initTestCase()
{
    QVERIFY(m_config.isValid());
    // Must precede the first opening of the user store, because MonitorValue() looks for the file
    // under this folder.
    qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
    InitNotifierPictures();
    SetNotifierDpiSource(TestDpi);
}

void TestNotifierDialogs::init()
{
    // No key may pass from one row to the next: "health, box checked" leaves HealthDontShow
    // behind, and the following row expects it absent. The removal takes the folder itself too,
    // hence the mkpath after it.
    QDir(m_config.path()).removeRecursively();
    QDir().mkpath(m_config.path());
    gDpi = 96.0;
    // germanRow() leaves Japanese set, while other tests compare English texts and positions.
    gNotifier.UiLanguage = LanguageEN;
    gNotifier.TemperatureWarningMuted = false;
    gNotifier.WarningDragActive = false;
}

void TestNotifierDialogs::cleanupTestCase()
{
    SetNotifierDpiSource(nullptr);
}

// A DPI between two steps goes up to the next: 110 / 96 is about 1.15 and gives 1.25, 130 / 96 is
// about 1.35 and gives 1.5. Factor 2.0 takes the 144 pictures as well, 0.75 has none, and without
// the user's choice the factor is 1.0 at any DPI listed here.
void TestNotifierDialogs::scaleAndPictures_data()
{
    QTest::addColumn<double>("dpi");
    // A QVariant so that a row can also stand for a key that is not there. Qt Test wants each
    // value in the exact type of its column, hence the explicit QVariant(true) and the f on the
    // factors.
    QTest::addColumn<QVariant>("resize");
    QTest::addColumn<float>("factor");
    QTest::addColumn<QString>("folder");

    QTest::newRow("96") << 96.0 << QVariant(true) << 1.0f << ":/images/96/";
    QTest::newRow("110 raised") << 110.0 << QVariant(true) << 1.25f << ":/images/120/";
    QTest::newRow("120") << 120.0 << QVariant(true) << 1.25f << ":/images/120/";
    QTest::newRow("130 raised") << 130.0 << QVariant(true) << 1.5f << ":/images/144/";
    QTest::newRow("144") << 144.0 << QVariant(true) << 1.5f << ":/images/144/";
    QTest::newRow("192") << 192.0 << QVariant(true) << 2.0f << ":/images/144/";
    QTest::newRow("72, no pictures") << 72.0 << QVariant(true) << 0.75f << "";
    QTest::newRow("144, choice off") << 144.0 << QVariant(false) << 1.0f << ":/images/96/";
    QTest::newRow("192, choice missing") << 192.0 << QVariant() << 1.0f << ":/images/96/";
}

void TestNotifierDialogs::scaleAndPictures()
{
    QFETCH(double, dpi);
    QFETCH(QVariant, resize);
    QFETCH(float, factor);
    QFETCH(QString, folder);
    // The DPI and the stored choice must both be in place before the dialogs are built, since the
    // constructors already apply the scale.
    gDpi = dpi;
    SetResize(resize);
    // The two plain functions are checked first, so a wrong step or folder shows up here and not
    // as a wrong rectangle below. A missing choice converts to false.
    QCOMPARE(DialogScaleFactorFor(dpi, resize.toBool()), factor);
    QCOMPARE(NotifierPictureFolder(factor), folder);

    SmartWarning smart;
    ShutDownWarning shutDown;
    HealthWarning health;
    // init() does not reset this field. After a row with another factor it can match only if
    // building the dialogs has set it.
    QCOMPARE(gNotifier.DialogScaleFactor, factor);
    // Cuts the fraction off and does not round: 510 * 1.25 is 637.5 and becomes 637, 321 * 1.25 is
    // 401.25 and becomes 401. Rounding would put the first one pixel further right.
    auto scaled = [factor](int v) { return int(float(v) * factor); };
    for (QDialog *dialog : std::initializer_list<QDialog *>{&smart, &shutDown, &health})
        QCOMPARE(dialog->size(), QSize(scaled(636), scaled(321)));
    QCOMPARE(Rect(health.OkButton), QRect(scaled(510), scaled(260), scaled(100), scaled(32)));
    QCOMPARE(Rect(smart.ShutDownButton), QRect(scaled(400), scaled(260), scaled(100), scaled(32)));
    QCOMPARE(Rect(health.RecoverData), QRect(scaled(280), scaled(260), scaled(110), scaled(32)));
    QCOMPARE(health.CenterTitleLabel->size(), QSize(scaled(632), scaled(32)));
    QCOMPARE(health.CenterTitleLabel->pos(), QPoint(2, 2)); // from the form
    QCOMPARE(Rect(health.ImageLbl), QRect(scaled(30), scaled(60), scaled(100), scaled(100)));
    // Literal figures for one factor with fractions, so that the check does not rest on the lambda
    // alone.
    if (factor == 1.25f) {
        QCOMPARE(health.size(), QSize(795, 401));
        QCOMPARE(Rect(health.OkButton), QRect(637, 325, 125, 40));
    }
    // The pictures of the set, or none.
    const QPixmap picture = health.ImageLbl->pixmap(Qt::ReturnByValue);
    // A picture must be there exactly when the factor has a folder.
    QCOMPARE(!picture.isNull(), !folder.isEmpty());
    if (folder.isEmpty()) {
        QCOMPARE(health.RecoverData->styleSheet(), QStringLiteral("QPushButton {color : #ffffff;}"));
        QCOMPARE(health.OkButton->styleSheet(), QString());
    } else {
        // The picture keeps the pixel size of its file; at factor 2.0 it is still as large as the
        // one in the 144 set.
        QCOMPARE(picture.size(), QImage(folder + QStringLiteral("img_warning.png")).size());
        QCOMPARE(smart.ShutDownButton->styleSheet(),
                 BigButtonStyle(folder) + QStringLiteral("QPushButton {color : #ffffff;}"));
        // Spells out the start of the sheet, which the comparison with BigButtonStyle() alone
        // would not pin down. The 75 and 32 pixels in it stay the same at every factor; only the
        // folder changes.
        QVERIFY(smart.ShutDownButton->styleSheet().startsWith(
            QStringLiteral("QPushButton{border-image: url(") + folder
            + QStringLiteral("img_BigButton.png);width: 75px; height:32px}QPushButton:hover { border-image: url(")
            + folder + QStringLiteral("img_BigButtonActive.png);")));
        // The medium button has no picture for the hover state, unlike the big one.
        QCOMPARE(health.CloneButton->styleSheet(), MediumButtonStyle(folder));
        QVERIFY(!health.CloneButton->styleSheet().contains(QLatin1String("Active")));
        for (const char *name : {"img_BigButton.png", "img_BigButtonActive.png", "img_MediumButton.png"})
            QVERIFY2(!QImage(folder + QLatin1String(name)).isNull(), name);
    }
}

// The German row fits the same 636 pixels with wider buttons: Recover Data ends at 395, Clone Disk
// runs from 400 to 524 and Ignore from 530 to 623. The store is empty here, so the factor is 1.0.
void TestNotifierDialogs::germanRow()
{
    gNotifier.UiLanguage = LanguageDE;
    HealthWarning health;
    QCOMPARE(Rect(health.OkButton), QRect(530, 260, 93, 32));
    QCOMPARE(Rect(health.CloneButton), QRect(400, 260, 124, 32));
    QCOMPARE(Rect(health.RecoverData), QRect(230, 260, 165, 32));
    QCOMPARE(health.WarningLbl->width(), 180);
    QCOMPARE(health.WarningTxtLbl->width(), 465);
    QCOMPARE(Rect(health.MediaNameLabel), QRect(155, 102, 470, 30));
    QCOMPARE(Rect(health.DontShowLabel), QRect(50, 266, 200, 24));
    QCOMPARE(health.size(), QSize(636, 321));

    // A shorter language keeps the EN row; the temperature warnings' own widths.
    gNotifier.UiLanguage = LanguageJA;
    // The language is read when a dialog is built, so this one takes the other row although the
    // German dialog still exists.
    SmartWarning smart;
    QCOMPARE(Rect(smart.OkButton), QRect(510, 260, 100, 32));
    QCOMPARE(Rect(smart.MediaNameLabel), QRect(155, 102, 457, 30));
    QCOMPARE(Rect(smart.WarningTxtLbl), QRect(155, 131, 457, 68));
    ShutDownWarning shutDown;
    QCOMPARE(Rect(shutDown.WarningTxtLbl), QRect(155, 131, 457, 64));
    // This warning has no box, which is why ignore() looks for one before using it.
    QVERIFY(!shutDown.CheckBox);
}

void TestNotifierDialogs::lookAndTexts()
{
    SmartWarning smart;
    ShutDownWarning shutDown;
    HealthWarning health;
    const QList<QPair<QDialog *, QString>> titles{{&smart, "SMART Warning"},
                                                  {&shutDown, "Shut Down Warning"},
                                                  {&health, "Health Warning"}};
    for (const auto &[dialog, title] : titles) {
        // Named by this program, not by the monitor it warns for.
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Healthwisp - Warning"));
        // With the type bits masked off, the equality also rules out any further hint beside the
        // frameless one.
        QCOMPARE(dialog->windowFlags() & ~Qt::WindowType_Mask, Qt::FramelessWindowHint);
        QCOMPARE(dialog->windowFlags() & Qt::WindowStaysOnTopHint, Qt::WindowFlags());
        QVERIFY(!dialog->isModal());
        QVERIFY(!dialog->parentWidget());
        // The three classes share these object names, so one loop can check them all. Renaming a
        // control in one form makes findChild return null here.
        auto *strip = dialog->findChild<QLabel *>(QStringLiteral("CenterTitleLabel"));
        QCOMPARE(strip->text(), title);
        QCOMPARE(strip->palette().color(QPalette::Window), QColor(237, 240, 243));
        QCOMPARE(strip->font().family(), QStringLiteral("Segoe UI SemiBold"));
        auto *heading = dialog->findChild<QLabel *>(QStringLiteral("WarningLbl"));
        QCOMPARE(heading->text(), QStringLiteral("Warning"));
        QCOMPARE(heading->font().pointSize(), 24);
        QCOMPARE(dialog->palette().color(QPalette::Window), QColor(Qt::white));
        QCOMPARE(dialog->findChild<QPushButton *>(QStringLiteral("OkButton"))->text(), QStringLiteral("Ignore"));
        // No placeholder of the form is left.
        for (QLabel *label : dialog->findChildren<QLabel *>())
            QVERIFY2(label->text() != QLatin1String("TextLabel") || label->objectName() == QLatin1String("MediaNameLabel"),
                     qPrintable(label->objectName()));
        // As drawn: every shown button has its words or its picture (one
        // without words a tooltip), and its words can be read on its face.
        dialog->show();
        // The button check looks at drawn faces, so the window has to be on the screen first.
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QStringList readings;
        const QStringList faults = buttonlooks::Faults(dialog, &readings);
        // An empty list of faults proves something only if at least one button was read.
        QVERIFY2(!readings.isEmpty(), qPrintable(title + QStringLiteral(": no button read")));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        dialog->hide();
    }
    QCOMPARE(smart.WarningTxtLbl->text(),
             QStringLiteral("Your hard disk's temperature has exceeded threshold value. This may damage hard disk. It "
                            "is advisable to shut down the system immediately."));
    QCOMPARE(shutDown.ShutDownButton->text(), QStringLiteral("Shut Down"));
    QCOMPARE(health.CloneButton->text(), QStringLiteral("Clone Disk"));
    QCOMPARE(health.RecoverData->text(), QStringLiteral("Recover Data"));
    QCOMPARE(health.RecoverDataTxtLbl->text(),
             QStringLiteral("To recover data from the failing drive, click the 'Recover Data' button."));
    QCOMPARE(health.DontShowLabel->text(), QStringLiteral("Don't show this again"));
    QCOMPARE(health.MainFrame->palette().color(QPalette::Active, QPalette::WindowText), QColor(150, 150, 150));
}

// Rows 0 and 26 are the first and last of the band, row 27 the first below it. The right button is
// tried on row 10, where the left one would drag.
void TestNotifierDialogs::dragBand_data()
{
    QTest::addColumn<double>("dpi");
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("leftButton");
    QTest::addColumn<bool>("moves");

    QTest::newRow("row 26") << 96.0 << 26 << true << true;
    QTest::newRow("row 0") << 96.0 << 0 << true << true;
    QTest::newRow("row 27") << 96.0 << 27 << true << false;
    QTest::newRow("on the text") << 96.0 << 140 << true << false;
    QTest::newRow("right button") << 96.0 << 10 << false << false;
    // At 1.5 the strip is 48 rows high, the band still 27.
    QTest::newRow("1.5, row 26") << 144.0 << 26 << true << true;
    // The strip is 32 * 1.5 = 48 rows high, so row 27 still lies on it and yet must not drag.
    QTest::newRow("1.5, row 27, in the strip") << 144.0 << 27 << true << false;
}

void TestNotifierDialogs::dragBand()
{
    QFETCH(double, dpi);
    QFETCH(int, row);
    QFETCH(bool, leftButton);
    const Qt::MouseButton button = leftButton ? Qt::LeftButton : Qt::RightButton;
    QFETCH(bool, moves);
    gDpi = dpi;
    // init() has emptied the store, and without this choice 144 DPI would give factor 1.0 and a
    // strip of 32 rows.
    SetResize(true);
    HealthWarning dialog;
    dialog.move(100, 100);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    if (dpi == 144.0)
        QCOMPARE(dialog.CenterTitleLabel->height(), 48);
    // Read back and not taken as (100, 100), because a window manager may place the window
    // elsewhere.
    const QPoint start = dialog.pos();
    SendMouse(&dialog, QEvent::MouseButtonPress, QPoint(300, row), button, button);
    // As Qt sends it, a move names no button of its own and carries the held one in the set of
    // buttons.
    SendMouse(&dialog, QEvent::MouseMove, QPoint(340, row + 25), Qt::NoButton, button);
    // The window follows the pointer by the same distance: from (300, row) to (340, row + 25) is
    // 40 right and 25 down.
    QCOMPARE(dialog.pos(), moves ? start + QPoint(40, 25) : start);
    SendMouse(&dialog, QEvent::MouseButtonRelease, QPoint(340, row + 25), button, Qt::NoButton);
    QVERIFY(!gNotifier.WarningDragActive);
    // After the release a move does nothing.
    SendMouse(&dialog, QEvent::MouseMove, QPoint(360, row + 30), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(dialog.pos(), moves ? start + QPoint(40, 25) : start);
}

// The box of the temperature warning mutes in memory and writes nothing; the box of the health
// warning writes HealthDontShow and leaves the mute flag alone. An invalid QVariant means that the
// key must be absent.
void TestNotifierDialogs::ignore_data()
{
    QTest::addColumn<int>("kind"); // 0 temperature, 1 shut-down, 2 health
    QTest::addColumn<bool>("checked");
    QTest::addColumn<bool>("muted");
    QTest::addColumn<QVariant>("healthDontShow");

    QTest::newRow("temperature, box checked") << 0 << true << true << QVariant();
    QTest::newRow("temperature, box clear") << 0 << false << false << QVariant();
    QTest::newRow("shut-down") << 1 << false << false << QVariant();
    QTest::newRow("health, box checked") << 2 << true << false << QVariant(QStringLiteral("true"));
    QTest::newRow("health, box clear") << 2 << false << false << QVariant();
}

void TestNotifierDialogs::ignore()
{
    QFETCH(int, kind);
    QFETCH(bool, checked);
    QFETCH(bool, muted);
    QFETCH(QVariant, healthDontShow);
    // Starts from the opposite of the expected value, so a press that leaves the flag untouched
    // fails in both temperature rows.
    gNotifier.TemperatureWarningMuted = !muted; // the press sets it either way for the temperature warning
    // The other two warnings must not touch the flag; it starts and stays false.
    if (kind != 0)
        gNotifier.TemperatureWarningMuted = false;
    std::unique_ptr<QDialog> dialog;
    if (kind == 0)
        dialog = std::make_unique<SmartWarning>();
    else if (kind == 1)
        dialog = std::make_unique<ShutDownWarning>();
    else
        dialog = std::make_unique<HealthWarning>();
    // A dialog that was never shown counts as hidden too, so without this the check after the
    // click would prove nothing.
    dialog->show();
    if (auto *box = dialog->findChild<QCheckBox *>(QStringLiteral("CheckBox")))
        box->setChecked(checked);
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("OkButton")), Qt::LeftButton);
    QVERIFY(dialog->isHidden());
    QCOMPARE(gNotifier.TemperatureWarningMuted, muted);
    QCOMPARE(MonitorValue(m_config.path(), QStringLiteral("HealthDontShow")), healthDontShow);
    // Never written back to false, nor any other flag.
    QVERIFY(!MonitorValue(m_config.path(), QStringLiteral("DontShow")).isValid());
    QVERIFY(!MonitorValue(m_config.path(), QStringLiteral("ShutDownDontShow")).isValid());
    // Shown again, the box is as the user left it.
    dialog->show();
    // Ignore only hides the dialog. The same object is shown again, with its box unchanged.
    if (auto *box = dialog->findChild<QCheckBox *>(QStringLiteral("CheckBox")))
        QCOMPARE(box->isChecked(), checked);
}

void TestNotifierDialogs::languageChange()
{
    HealthWarning health;
    ShutDownWarning shutDown;
    health.MediaNameLabel->setText(QStringLiteral("Disk: VZR-HDD-1000 "));
    // Puts the context and a bar before each text, so the expected strings show which context a
    // text was looked up in.
    ContextTranslator translator;
    QCoreApplication::installTranslator(&translator);
    // Texts in the class's context, the form's captions in the form's (the
    // change arrives as a posted event).
    QTRY_COMPARE(health.CenterTitleLabel->text(), QStringLiteral("HealthWarning|Health Warning"));
    QTRY_COMPARE(shutDown.CenterTitleLabel->text(), QStringLiteral("ShutDownWarning|Shut Down Warning"));
    // Plain comparisons will do from here on: the waits above have already seen both dialogs
    // change their texts.
    QCOMPARE(health.windowTitle(), QStringLiteral("HealthWarning|Healthwisp - Warning"));
    QCOMPARE(health.CloneButton->text(), QStringLiteral("HealthWarning|Clone Disk"));
    // Ignore comes from the form and carries the form's context, while Clone Disk just above is
    // set by the class and carries the class's.
    QCOMPARE(health.OkButton->text(), QStringLiteral("HealthWarningDialog|Ignore"));
    QCOMPARE(health.DontShowLabel->text(), QStringLiteral("HealthWarning|Don't show this again"));
    QCOMPARE(shutDown.ShutDownButton->text(), QStringLiteral("SmartShutdownDialog|Shut Down"));
    QCOMPARE(shutDown.CenterTitleLabel->text(), QStringLiteral("ShutDownWarning|Shut Down Warning"));
    // The poll's disk line stays.
    QCOMPARE(health.MediaNameLabel->text(), QStringLiteral("Disk: VZR-HDD-1000 "));
    QCoreApplication::removeTranslator(&translator);
    // Removing the translator posts a second change, so this has to wait as well.
    QTRY_COMPARE(health.CenterTitleLabel->text(), QStringLiteral("Health Warning"));
    // Two changes of language must leave the size as it was built.
    QCOMPARE(health.size(), QSize(636, 321));
}

// Supplies a main() with a QApplication, which widgets need. The moc file is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestNotifierDialogs)
#include "tst_notifier_dialogs.moc"
