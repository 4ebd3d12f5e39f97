// The widget kit and the window helpers in a program of their own, as the
// suite's other programs link them: no page, no start-up and no main window
// of the recovery program. A stand-in main window (a plain widget) answers
// through MainWindowLink what the real one answers.
#include "core/GlobalApp.h"
#include "core/ScrollBarStyleSheet.h"
#include "core/StartupChoices.h"
#include "core/window/MainWindowLink.h"
#include "core/window/MainWindowPage.h"
#include "ui/kit/ExtendedMessageDlg.h"
#include "ui/kit/MsgIconKind.h"
#include "ui/kit/QRoundProgressBar.h"
#include "ui/kit/ThemedMenuStyle.h"

#include <QMenu>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

#include <cmath>
#include <functional>

// GlobalApp only names the main window; this program has none of its own.
class MainWindow : public QWidget
{
};

namespace {

// Offscreen windows cannot be raised; Qt says so for every shown dialog.
QtMessageHandler gPrevious = nullptr;
void QuietExpectedWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (!message.contains(QLatin1String("This plugin does not support")))
        gPrevious(type, context, message);
}

bool Near(const QColor &a, const QColor &b)
{
    return qAbs(a.red() - b.red()) <= 6 && qAbs(a.green() - b.green()) <= 6 && qAbs(a.blue() - b.blue()) <= 6;
}

// The point of the ring's centre line at `degrees` (0 at three o'clock,
// counter-clockwise positive) for a ring of `side` with outline `outline`.
QPoint OnRing(int side, double outline, double degrees)
{
    const double centre = 1.0 + (side - 2) / 2.0;
    const double radius = (side - 2) / 2.0 - outline / 2.0;
    const double radians = degrees * M_PI / 180.0;
    return QPoint(int(std::lround(centre + radius * std::cos(radians))),
                  int(std::lround(centre - radius * std::sin(radians))));
}

// Runs `inspect` on the modal dialog once it is shown, then closes it.
void InspectNextModal(const std::function<void(KitDialog *)> &inspect, bool &seen)
{
    QTimer::singleShot(0, [inspect, &seen] {
        auto *dialog = qobject_cast<KitDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        seen = true;
        inspect(dialog);
        dialog->done(0);
    });
}

// The colour of a kit dialog's title strip, left of its centred title.
QColor StripColour(KitDialog *dialog)
{
    const QImage picture = dialog->grab().toImage();
    return picture.pixelColor(dialog->m_pTitleLabel->mapTo(dialog, QPoint(12, dialog->m_pTitleLabel->height() / 2)));
}

} // namespace

class TestKitAlone : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void messageWrapperShowsKitDialog();
    void questionBoxAnswers();
    void pageColoursThroughLink_data();
    void pageColoursThroughLink();
    void ringColoursPerTheme_data();
    void ringColoursPerTheme();

private:
    // Fills the link as the main window does, answering with these pages.
    void LinkStandIn(int shownPage, int lostVolumeScanSource);

    MainWindow m_standIn;
};

void TestKitAlone::initTestCase()
{
    gPrevious = qInstallMessageHandler(QuietExpectedWarnings);
    gApp.UiScale = 1.0f;
    gApp.Product = ProductDataRecovery;
    SetLanguageFlags(LanguageEN);
    ScrollBarStyleSheet composer;
    gApp.BuildThemeStyleSheets();
    m_standIn.resize(800, 600);
}

void TestKitAlone::cleanup()
{
    TheMainWindowLink() = MainWindowLink();
    gApp.MainWnd = nullptr;
    gApp.DialogParent = nullptr;
    gApp.Theme = ThemeDark;
    gApp.ScanPhase = 2;
}

void TestKitAlone::LinkStandIn(int shownPage, int lostVolumeScanSource)
{
    MainWindowLink &link = TheMainWindowLink();
    link.window = [this] { return &m_standIn; };
    link.shownPage = [shownPage] { return shownPage; };
    link.lostVolumeScanSource = [lostVolumeScanSource] { return lostVolumeScanSource; };
    gApp.MainWnd = &m_standIn;
}

void TestKitAlone::messageWrapperShowsKitDialog()
{
    // The helpers' wrapper puts the text under an empty paragraph and shows
    // OK only; the dialog is the kit's frame, centred on the given area.
    gApp.Theme = ThemeDark;
    const QRect area(100, 50, 800, 600);
    bool seen = false;
    InspectNextModal(
        [&](KitDialog *dialog) {
            QCOMPARE(dialog->objectName(), QStringLiteral("ExtendedSmallMsg"));
            QCOMPARE(dialog->TitleTextLabel()->text(), QStringLiteral("Saved"));
            const auto *text = dialog->findChild<QTextEdit *>(QStringLiteral("textEdit"));
            QVERIFY(text);
            QCOMPARE(text->toPlainText(), QStringLiteral("\nAll files were saved."));
            QVERIFY(dialog->findChild<QPushButton *>(QStringLiteral("OkButton"))->isVisible());
            QVERIFY(!dialog->findChild<QPushButton *>(QStringLiteral("ViewDetailsButton"))->isVisible());
            QCOMPARE(dialog->geometry().center(), area.center());
        },
        seen);
    gApp.ShowSmallMessageDlg(MsgIconInformation, QStringLiteral("Saved"), QStringLiteral("All files were saved."), 1,
                             area, nullptr);
    QVERIFY(seen);
}

void TestKitAlone::questionBoxAnswers()
{
    // The pressed answer ends exec() Accepted and stays checked.
    gApp.Theme = ThemeLight;
    ExtendedMessageDlg box(gApp.GetCurrentPageId(), MsgIconQuestion);
    box.SetTitle(QStringLiteral("Stop the scan?"));
    box.textEdit->setText(QStringLiteral("The scan has not finished."));
    box.ProceedButton->hide();
    box.CancelButton->hide();
    QTimer::singleShot(0, &box, [&box] { QTest::mouseClick(box.NoButton, Qt::LeftButton); });
    QCOMPARE(box.exec(), int(QDialog::Accepted));
    QVERIFY(box.NoButton->isChecked());
    QVERIFY(!box.YesButton->isChecked());
    QCOMPARE(box.TitleTextLabel()->text(), QStringLiteral("Stop the scan?"));
}

void TestKitAlone::pageColoursThroughLink_data()
{
    QTest::addColumn<bool>("linked");
    QTest::addColumn<int>("shownPage");
    QTest::addColumn<int>("scanSource");
    QTest::addColumn<int>("currentPage"); // what GetCurrentPageId answers
    QTest::addColumn<QString>("strip");   // the dialog's title strip
    QTest::addColumn<QString>("menu");    // the lost-partition scan page's menu background

    // Without a main window: the default dialog family and the menus of
    // the result page.
    QTest::newRow("no main window") << false << 0 << 0 << 1 << "#7A7AA4" << "#596B9F";
    QTest::newRow("RAID page shown") << true << int(PageRAIDZozozudi) << 0 << int(PageRAIDZozozudi) << "#216CA4"
                                     << "#4D859B";
    QTest::newRow("scan opened from a disk image") << true << int(PageForensicDiskImage)
                                                   << int(PageForensicDiskImage) << int(PageForensicDiskImage)
                                                   << "#639874" << "#789D6D";
    QTest::newRow("scan opened from elsewhere") << true << int(PageLostVolumeSearch) << int(PageGeneral)
                                                << int(PageLostVolumeSearch) << "#4D859B" << "#4D859B";
}

void TestKitAlone::pageColoursThroughLink()
{
    QFETCH(bool, linked);
    QFETCH(int, shownPage);
    QFETCH(int, scanSource);
    QFETCH(int, currentPage);
    QFETCH(QString, strip);
    QFETCH(QString, menu);
    if (linked)
        LinkStandIn(shownPage, scanSource);
    gApp.Theme = ThemeVibrant;

    QCOMPARE(gApp.GetCurrentPageId(), currentPage);
    QCOMPARE(gApp.DialogParent, linked ? static_cast<QWidget *>(&m_standIn) : nullptr);

    ExtendedMessageDlg box(gApp.GetCurrentPageId(), MsgIconQuestion);
    box.SetTitle(QStringLiteral("Question"));
    box.show();
    const QColor seen = StripColour(&box);
    QVERIFY2(Near(seen, QColor(strip)), qPrintable(seen.name()));

    QMenu pageMenu;
    gApp.DialogParent = nullptr;
    SetThemedMenuStyle(&pageMenu, PageLostVolumeScan);
    QVERIFY2(pageMenu.styleSheet().startsWith(QStringLiteral("QMenu {background-color:%1;").arg(menu)),
             qPrintable(pageMenu.styleSheet().left(40)));
    QCOMPARE(gApp.DialogParent, linked ? static_cast<QWidget *>(&m_standIn) : nullptr);
}

void TestKitAlone::ringColoursPerTheme_data()
{
    QTest::addColumn<int>("theme");
    QTest::addColumn<int>("look");
    QTest::addColumn<QColor>("ring");
    QTest::newRow("Light") << int(ThemeLight) << int(ProgressScanResult) << QColor(100, 100, 100);
    QTest::newRow("Dark") << int(ThemeDark) << int(ProgressScanResult) << QColor(181, 181, 181);
    QTest::newRow("Vibrant scan") << int(ThemeVibrant) << int(ProgressScanResult) << QColor(200, 216, 255);
    QTest::newRow("Vibrant hashing") << int(ThemeVibrant) << int(ProgressForensicHashing) << QColor(62, 92, 155);
}

void TestKitAlone::ringColoursPerTheme()
{
    QFETCH(int, theme);
    QFETCH(int, look);
    QFETCH(QColor, ring);
    LinkStandIn(PageScanResult, 0);
    gApp.Theme = quint8(theme);
    gApp.ScanPhase = 4;

    // Set up as the scan bar sets it: the arc starts at six o'clock.
    QRoundProgressBar bar;
    bar.SetPageId(look);
    bar.SetDecimalCount(0);
    bar.SetBarStyle(2);
    bar.SetOutlinePenWidth(14);
    bar.SetDataPenWidth(8);
    bar.SetStartAngle(-90.0);
    bar.resize(120, 120);
    QPalette palette = bar.palette();
    palette.setColor(QPalette::Window, Qt::white);
    bar.setPalette(palette);
    bar.setValue(37.0);
    bar.show();
    const QImage picture = bar.grab().toImage();

    // Three o'clock shows the ring alone; the arc's middle (133.2 degrees
    // clockwise from six o'clock) the blue of phase 4.
    const QColor bare = picture.pixelColor(OnRing(120, 14, 0.0));
    QVERIFY2(Near(bare, ring), qPrintable(bare.name()));
    const QColor arc = picture.pixelColor(OnRing(120, 14, -90.0 - 66.6));
    QVERIFY2(arc.blue() > arc.red() + 80 && arc.blue() > arc.green(), qPrintable(arc.name()));

    // After a change the ring lets the main window repaint: it becomes the
    // dialog parent through the link.
    gApp.DialogParent = nullptr;
    bar.setValue(38.0);
    QTRY_COMPARE(gApp.DialogParent, static_cast<QWidget *>(&m_standIn));
}

QTEST_MAIN(TestKitAlone)
#include "tst_kit_alone.moc"
