// The create-recovery-drive and NAS pages: the link starts the bootable
// media creator from the program folder and ends the program, or, when the
// creator cannot start, brings the window back with a message; the rest of
// the link sentence is placed per language; the NAS heading lets the mouse
// through.
#include "SetupTestSupport.h"

#include "platform/PlatformPaths.h"
#include "ui/setup/CreateZozozudiDriveWdgt.h"
#include "ui/setup/OnlineNASZozozudiWdgt.h"

#include <QPushButton>
#include <QTemporaryDir>

namespace {

// The page shown over a stand-in main window, with the program folder and
// the sibling launcher faked; the working folder is restored afterwards.
struct LinkRun
{
    // Members are built in declaration order, so the page exists before this body runs. The folder
    // path is filled in here, after the page's constructor has run but before the click that needs
    // it.
    LinkRun()
    {
        paths.applicationDir = appDir.path();
        mainWindow.show();
        gApp.DialogParent = &mainWindow;
        page.show();
    }
    // This body runs before the members are destroyed, so the working folder is already back when
    // appDir deletes its directory.
    ~LinkRun() { QDir::setCurrent(before); }

    // Declared first, so that the folder is read before the page or a click can change it.
    const QString before = QDir::currentPath();
    QTemporaryDir appDir;
    fakes::FakePlatformPaths paths;
    fakes::FakeCompanionLauncher launcher;
    // The two scopes stand after the fakes they point to. Destruction goes in reverse, so each
    // scope ends while its fake is still alive.
    platform::ScopedPaths usePaths{&paths};
    platform::ScopedCompanions useLauncher{&launcher};
    QWidget mainWindow;
    CreateZozozudiDriveWdgt page;
};

} // namespace

class TestPlainPages : public QObject
{
    Q_OBJECT

private:
    MainWindowEnvironment *m_env = nullptr;

private slots:
    void initTestCase()
    {
        m_env = new MainWindowEnvironment;
        gApp.BootableCreatorExe = QStringLiteral("Bootwright.exe");
    }
    void cleanupTestCase() { delete m_env; }
    // Qt Test runs this after every test function and data row. DialogParent is cleared because it
    // pointed at the main window of a LinkRun that is gone by now.
    void cleanup()
    {
        gApp.LanguageFlags.fill(0);
        gApp.UiScale = 1.0f;
        gApp.DialogParent = nullptr;
    }

    void linkStartsCreatorAndEnds();
    void linkFailureKeepsProgram();
    void rightPressStartsNothing();
    void sentenceFollowsLink_data();
    void sentenceFollowsLink();
    void nasHeadingOnly();
};

void TestPlainPages::linkStartsCreatorAndEnds()
{
    LinkRun run;
    fakes::FakeCompanionLauncher &launcher = run.launcher;
    QWidget &mainWindow = run.mainWindow;
    CreateZozozudiDriveWdgt &page = run.page;

    // The click is queued because exit() has no effect before exec() has started the loop. Clicked
    // directly, the page's request to end would be lost.
    QTimer::singleShot(0, page.LinkButton, [&page]() { QTest::mouseClick(page.LinkButton, Qt::LeftButton); });
    // A way out if the page never ends the program: code 99 then fails the comparison with 0
    // instead of hanging.
    QTimer::singleShot(5000, []() { QCoreApplication::exit(99); });
    const int code = QCoreApplication::exec();

    QCOMPARE(code, 0);
    QCOMPARE(launcher.launches.size(), size_t(1));
    QCOMPARE(launcher.launches[0].program,
             QDir(run.appDir.path()).filePath(platform::SiblingProgramName(QStringLiteral("Bootwright.exe"))));
    QVERIFY(QFileInfo(launcher.launches[0].program).isAbsolute());
    QVERIFY(!mainWindow.isVisible());
}

void TestPlainPages::linkFailureKeepsProgram()
{
    LinkRun run;
    fakes::FakeCompanionLauncher &launcher = run.launcher;
    // Must be set before the click, which reaches the launcher from inside the event loop.
    launcher.startSucceeds = false;
    QWidget &mainWindow = run.mainWindow;
    CreateZozozudiDriveWdgt &page = run.page;

    QString message;
    // Armed before the loop starts, since the message stays open until its button is pressed.
    AnswerNextDialog(QStringLiteral("OkButton"), [&message](QWidget *dialog) { message = DialogTexts(dialog); });
    // The program goes on: the loop ends only by the test's own timer.
    QTimer::singleShot(0, page.LinkButton, [&page]() { QTest::mouseClick(page.LinkButton, Qt::LeftButton); });
    QTimer::singleShot(300, []() { QCoreApplication::exit(7); });
    const int code = QCoreApplication::exec();

    // Code 7 can come from the test's timer alone; a page that ended the program itself would give
    // another code.
    QCOMPARE(code, 7);
    QCOMPARE(launcher.launches.size(), size_t(1));
    // The message names the program without its suffix: Bootwright.exe is told as Bootwright.
    QVERIFY(message.contains("Bootwright could not be started."));
    QVERIFY(mainWindow.isVisible());
}

void TestPlainPages::rightPressStartsNothing()
{
    fakes::FakeCompanionLauncher launcher;
    platform::ScopedCompanions useLauncher(&launcher);
    CreateZozozudiDriveWdgt page;
    page.show();
    QTest::mouseClick(page.LinkButton, Qt::RightButton);
    // A press without a release is tried as well, in case the link acts on the press and not on
    // the full click.
    QTest::mousePress(page.LinkButton, Qt::RightButton);
    QCOMPARE(launcher.launches.size(), size_t(0));
}

void TestPlainPages::sentenceFollowsLink_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<float>("scale");
    QTest::addColumn<int>("labelX");
    QTest::addColumn<int>("linkWidth");
    QTest::newRow("English") << int(LanguageEN) << 1.0f << 70 << 64;
    QTest::newRow("Chinese") << int(LanguageCN) << 1.0f << 114 << 112;
    QTest::newRow("Dutch, inside the link") << int(LanguageDU) << 1.0f << 60 << 64;
    // Both numbers carry the scale: 106 times 1.5 is 159, and 118 times 1.5 is 177.
    QTest::newRow("Spanish at 1.5") << int(LanguageES) << 1.5f << 159 << 177;
}

void TestPlainPages::sentenceFollowsLink()
{
    QFETCH(int, language);
    QFETCH(float, scale);
    QFETCH(int, labelX);
    QFETCH(int, linkWidth);
    SetLanguageFlags(language);
    gApp.UiScale = scale;
    CreateZozozudiDriveWdgt page;
    QCOMPARE(page.Label2->x(), labelX);
    QCOMPARE(page.LinkButton->width(), linkWidth);
    // A language change places it again.
    SetLanguageFlags(LanguageEN);
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(&page, &change);
    // The scale stays while the language changes, so the Spanish row ends at 70 times 1.5, which
    // is 105.
    QCOMPARE(page.Label2->x(), int(70 * scale));
    QCOMPARE(page.LinkButton->text(), QString("Click here"));
}

void TestPlainPages::nasHeadingOnly()
{
    for (quint8 theme : {ThemeLight, ThemeVibrant}) {
        gApp.Theme = theme;
        OnlineNASZozozudiWdgt page;
        QCOMPARE(page.m_pHeadingLabel->text(), QString("Recover NAS Online"));
        QVERIFY(page.m_pHeadingLabel->testAttribute(Qt::WA_TransparentForMouseEvents));
        // The page is never shown, so isVisible() would be false for any child. isVisibleTo()
        // tells whether the spacer would appear with its page.
        QVERIFY(!page.m_pMaximizedSpacer->isVisibleTo(&page));
        QCOMPARE(page.m_pHeadingLabel->palette().color(QPalette::WindowText),
                 theme == ThemeLight ? QColor(19, 19, 19) : QColor(255, 255, 255));
    }
    // Put back by hand, because cleanup() does not touch the theme.
    gApp.Theme = ThemeDark;
}

QTEST_MAIN(TestPlainPages)
#include "tst_plain_pages.moc"
