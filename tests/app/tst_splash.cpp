// The splash: its scaled form and picture, the settings it reads, the
// fade-in that starts the device pre-load, the fade-out that hands over to
// one main window, and the pre-load's place among the drive-list builds.
#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "app/QWaitClass.h"
#include "app/Startup.h"
#include "app/TearDown.h"
#include "disk/DriveList.h"
#include "disk/DriveListThread.h"
#include "platform/DeviceWatcher.h"
#include "ui/main/MainWindow.h"

#include "FakePlatform.h"
#include "SplashSupport.h"

#include <QLabel>
#include <QSemaphore>
#include <QtTest>

namespace {

// Disks of nobody: each build asks once; a test may hold a build inside
// the build lock until it opens the gate.
class RecordingDisks final : public platform::DiskEnumerator
{
public:
    // Rises after the gate, so a build held there is not counted yet.
    QAtomicInt refreshes;
    QAtomicInt mainWindowSeen;           // a build ran while the main window existed
    // Kept for comparing thread addresses; the test never follows the pointer.
    QAtomicPointer<QThread> lastThread;
    // A value of 1 holds one build; that build sets it back to 0.
    QAtomicInt gateFirst;                // hold the next build at the gate
    // Both start with no permits: entered tells the test that the build has arrived, and gate lets
    // that build go on.
    QSemaphore entered, gate;

    void Refresh() override
    {
        lastThread.storeRelease(QThread::currentThread());
        // The mark stays set until a test clears it, so one early build is enough to show up at
        // the end.
        if (gApp.MainWnd)
            mainWindowSeen.storeRelease(1);
        // The flag is taken and cleared in one atomic step, so just one build stops here. The next
        // one passes, and a single release of the gate is enough.
        if (gateFirst.testAndSetOrdered(1, 0)) {
            entered.release();
            gate.acquire();
        }
        refreshes.fetchAndAddOrdered(1);
    }
    QString DiskNode(int) const override { return QString(); }
};

// Counts by type over the application's top-level widgets, hidden ones included, so it also finds
// a second main window that gApp.MainWnd does not point to.
int MainWindowCount()
{
    int count = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        count += qobject_cast<MainWindow *>(w) ? 1 : 0;
    return count;
}

} // namespace

class TestSplash : public QObject
{
    Q_OBJECT

private:
    // The three fakes stand before the scoped guards that point to them: members are destroyed in
    // reverse order, so the guards go first.
    fakes::MemorySettingsProvider m_settings;
    RecordingDisks m_disks;
    fakes::FakeVolumeEnumerator m_volumes;
    std::unique_ptr<platform::ScopedSettings> m_scopedSettings;
    std::unique_ptr<platform::ScopedDisks> m_scopedDisks;
    std::unique_ptr<platform::ScopedVolumes> m_scopedVolumes;

    // The path is read from gApp on every call, so a value written here lands under whatever
    // SettingsRegPath holds at that moment.
    std::unique_ptr<platform::SettingsStore> ProductKey()
    {
        return m_settings.Open(platform::SettingsLocationForRegistryPath(gApp.SettingsRegPath));
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void scaledFormAndSettings_data();
    void scaledFormAndSettings();
    void fadeInStartsLoaderOn41stTick();
    void fadeOutHandsOverOn31stTick();
    void oneMainWindowWithTimers();
    void refreshInFadeOutWaitsForSecondRun();
    void refreshDuringRunAddsNone();
    void pageRefreshWaitsForPreload();
};

// Runs once, before the first test: the fakes are in place before the startup resources are made
// and before any splash exists.
void TestSplash::initTestCase()
{
    QuietOffscreenWarnings();
    m_scopedSettings = std::make_unique<platform::ScopedSettings>(&m_settings);
    m_scopedDisks = std::make_unique<platform::ScopedDisks>(&m_disks);
    m_scopedVolumes = std::make_unique<platform::ScopedVolumes>(&m_volumes);
    InitStartupResources();
    SetProductKeyPaths(ProductDataRecovery);
    QThreadDevicesLoad::PauseMs = 0;
}

// QtTest calls this before every test and every data row, so no row sees the settings of the one
// before.
void TestSplash::init()
{
    // Clearing comes first; after the SetValue it would wipe the value just written.
    m_settings.stores.clear();
    ProductKey()->SetValue(QStringLiteral("ResizeAppforDPI"), true);
    gApp.Theme = ThemeDark;
    DpiScale = 1.0f;
    // fadeOutHandsOverOn31stTick expects 1 after the hand-over, which proves something only when
    // the count starts at 0.
    gApp.MainWindowCreated = 0;
    // Timers that never fire unless a test lets them: the test steps them.
    QWaitClass::TickMs = 1000000;
}

// Runs after failed tests too. The windows go before the global state is torn down, and deleting a
// null main window is harmless for the tests that never reach one.
void TestSplash::cleanup()
{
    delete gApp.StartupMainWindow;
    gApp.StartupMainWindow = nullptr;
    delete gApp.Splash;
    TearDownGlobalApp();
    // Undoes the 300 ms pause of the refresh tests even when one of them returned early at a
    // failed check.
    QThreadDevicesLoad::PauseMs = 0;
}

// Expected sizes are the base form times the layout scale with fractions cut off. At 1.25, 436 x
// 264 gives 545 x 330, and the label's 50, 213, 338, 25 give 62.5, 266.25, 422.5, 31.25, hence 62,
// 266, 422, 31.
void TestSplash::scaledFormAndSettings_data()
{
    QTest::addColumn<float>("dpiScale");
    QTest::addColumn<bool>("resizeOn");
    QTest::addColumn<int>("theme");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("textLabel");
    QTest::addColumn<bool>("picture");
    QTest::newRow("1.0, Light") << 1.0f << true << 1 << QSize(436, 264) << QRect(50, 213, 338, 25) << true;
    QTest::newRow("1.1 lays out at 1.25, Dark") << 1.1f << true << 2 << QSize(545, 330) << QRect(62, 266, 422, 31)
                                                << true;
    QTest::newRow("1.5, Vibrant") << 1.5f << true << 3 << QSize(654, 396) << QRect(75, 319, 507, 37) << true;
    // With the setting off, a DpiScale of 1.5 leaves the base size as it is.
    QTest::newRow("scaling off") << 1.5f << false << 2 << QSize(436, 264) << QRect(50, 213, 338, 25) << true;
    QTest::newRow("no theme, no picture") << 1.0f << true << 0 << QSize(436, 264) << QRect(50, 213, 338, 25)
                                          << false;
}

void TestSplash::scaledFormAndSettings()
{
    QFETCH(float, dpiScale);
    QFETCH(bool, resizeOn);
    QFETCH(int, theme);
    QFETCH(QSize, size);
    QFETCH(QRect, textLabel);
    QFETCH(bool, picture);
    // Scale, theme and settings have to be in place before NewSplash: the checks follow at once,
    // with no event loop in between to pick up later changes.
    DpiScale = dpiScale;
    gApp.Theme = quint8(theme);
    ProductKey()->SetValue(QStringLiteral("ResizeAppforDPI"), resizeOn);
    ProductKey()->SetValue(QStringLiteral("BadSectorCount"), 0);
    ProductKey()->SetValue(QStringLiteral("MMVal"), 0);
    ProductKey()->SetValue(QStringLiteral("LabService"), true);
    // Set to 1 beforehand, so the 0 checked at the end shows that building the splash clears it.
    gApp.DeviceChangeSeen = 1;

    auto *splash = NewSplash();
    QCOMPARE(gApp.Splash, splash);
    QCOMPARE(splash->size(), size);
    QCOMPARE(splash->findChild<QLabel *>(QStringLiteral("label"))->geometry(), textLabel);
    QCOMPARE(splash->findChild<QLabel *>(QStringLiteral("ImageLabel"))->geometry(), QRect(QPoint(0, 0), size));
    QVERIFY(splash->findChild<QLabel *>(QStringLiteral("label_2"))->isHidden());
    QCOMPARE(!splash->findChild<QLabel *>(QStringLiteral("ImageLabel"))->pixmap(Qt::ReturnByValue).isNull(),
             picture);
    QCOMPARE(splash->findChild<QLabel *>(QStringLiteral("label"))->text(), QStringLiteral("Initializing Salvorix..."));
    QCOMPARE(splash->windowTitle(), QStringLiteral("Salvorix"));
    QCOMPARE(splash->windowOpacity(), 0.0);
    QVERIFY(splash->windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(int(gApp.DpiScalingOn), resizeOn ? 1 : 0);
    // The stored 0 is not taken as a limit: BadSectorCount and MMVal come out as 2000 and 90.
    QCOMPARE(gApp.BadSectorLimit.load(), 2000u);
    QCOMPARE(gApp.LowMemoryThreshold.load(), 90u);
    QCOMPARE(int(gApp.LabServiceEnabled), 1);
    QCOMPARE(int(gApp.DeviceChangeSeen.load()), 0);
}

// Steps the fade by hand. Forty steps must start nothing; the next one emits WidgetDisable and
// starts the loader's run.
void TestSplash::fadeInStartsLoaderOn41stTick()
{
    auto *splash = NewSplash();
    QSignalSpy disabled(splash, &QWaitClass::WidgetDisable);
    for (int tick = 1; tick <= 40; ++tick)
        splash->OnTimerLoadSlot();
    QCOMPARE(disabled.count(), 0);
    QVERIFY(!splash->LoaderRunActive());
    QCOMPARE(splash->windowOpacity(), 1.0); // opaque from the 11th tick on
    // Read before the step that starts the run, because the build may finish on its thread before
    // the next line here.
    const int before = m_disks.refreshes.loadAcquire();
    splash->OnTimerLoadSlot();
    QCOMPARE(disabled.count(), 1);
    QVERIFY(splash->LoaderRunActive());
    // The build runs on the loader's thread; its end reaches the splash
    // only through the GUI thread's event loop.
    QElapsedTimer waited;
    waited.start();
    // Sleeping instead of QTRY keeps the event loop still, so the run's end cannot be delivered
    // yet. The 10 s limit ends the wait if no build comes.
    while (m_disks.refreshes.loadAcquire() == before && waited.elapsed() < 10000)
        QThread::msleep(10);
    // Gives the loader's thread time to finish after its build, so that the run still counting as
    // active is due to the undelivered end.
    QThread::msleep(50);
    QVERIFY(m_disks.lastThread.loadAcquire() != QThread::currentThread());
    QVERIFY(splash->LoaderRunActive());
    // QTRY turns the event loop, which lets the end through.
    QTRY_VERIFY(!splash->LoaderRunActive());
}

void TestSplash::fadeOutHandsOverOn31stTick()
{
    auto *splash = NewSplash();
    splash->show();
    for (int tick = 1; tick <= 41; ++tick)
        splash->OnTimerLoadSlot();
    // The run must have ended before the fade-out is stepped: while one is active, the last step
    // does not hand over.
    QTRY_VERIFY(!splash->LoaderRunActive());
    for (int tick = 1; tick <= 30; ++tick)
        splash->OnTimerSlot();
    QVERIFY(splash->isVisible());
    QVERIFY(!gApp.MainWnd);
    splash->OnTimerSlot();
    QVERIFY(!splash->isVisible());
    QVERIFY(gApp.MainWnd);
    QCOMPARE(gApp.StartupMainWindow, gApp.MainWnd);
    QCOMPARE(int(gApp.MainWindowCreated), 1);
    QVERIFY(gApp.MainWnd->isVisible());
    QCOMPARE(gApp.MainWnd->windowTitle(), QStringLiteral("Salvorix"));
    // The engines and the work block came with it.
    QVERIFY(gApp.NtfsReader && gApp.FatReader && gApp.ExFatReader);
    QVERIFY(gApp.ScanWorkBlock);
    // Later steps hand over nothing more.
    splash->OnTimerSlot();
    QCOMPARE(MainWindowCount(), 1);
}

void TestSplash::oneMainWindowWithTimers()
{
    // Set before the splash is built, so its own timers drive both fades here; init puts the long
    // interval back for the next test.
    QWaitClass::TickMs = 5;
    const int before = m_disks.refreshes.loadAcquire();
    auto *splash = NewSplash();
    splash->show();
    QTRY_VERIFY_WITH_TIMEOUT(gApp.MainWnd, 10000);
    // The whole start, from the first fade step to the main window, builds the drive list once.
    QCOMPARE(m_disks.refreshes.loadAcquire(), before + 1);
    QCOMPARE(m_disks.mainWindowSeen.loadAcquire(), 0);
    QVERIFY(!splash->isVisible());
    // About twenty intervals of 5 ms, time enough for a timer left running to bring up a second
    // window.
    QTest::qWait(100);
    QCOMPARE(MainWindowCount(), 1);
}

// Ten fade-out steps, then a refresh, then 21 more make 31, the number that normally hands over;
// the active run holds the main window back.
void TestSplash::refreshInFadeOutWaitsForSecondRun()
{
    // Clears what an earlier test may have left, as the mark does not reset itself.
    m_disks.mainWindowSeen = 0;
    const int before = m_disks.refreshes.loadAcquire();
    auto *splash = NewSplash();
    QSignalSpy disabled(splash, &QWaitClass::WidgetDisable);
    splash->show();
    for (int tick = 1; tick <= 41; ++tick)
        splash->OnTimerLoadSlot();
    QTRY_VERIFY(!splash->LoaderRunActive());
    for (int tick = 1; tick <= 10; ++tick)
        splash->OnTimerSlot();
    // A device arrives while the splash fades out; its run outlasts the fade.
    QThreadDevicesLoad::PauseMs = 300;
    splash->GetDriveRefresh();
    // One signal came from the 41st fade-in step, the other from this refresh.
    QCOMPARE(disabled.count(), 2);
    // These steps run without the event loop, so the run's end cannot arrive among them, however
    // long they take.
    for (int tick = 11; tick <= 31; ++tick)
        splash->OnTimerSlot();
    QVERIFY(!gApp.MainWnd);
    QVERIFY(splash->isVisible());
    // The run's end starts the fade timer again; its next step hands over.
    QTRY_VERIFY(!splash->LoaderRunActive());
    splash->OnTimerSlot();
    QVERIFY(gApp.MainWnd);
    QCOMPARE(m_disks.refreshes.loadAcquire(), before + 2);
    QCOMPARE(m_disks.mainWindowSeen.loadAcquire(), 0);
    QCOMPARE(MainWindowCount(), 1);
}

// Three requests give three WidgetDisable signals but one build: those made during a run neither
// start another nor queue one for later.
void TestSplash::refreshDuringRunAddsNone()
{
    QThreadDevicesLoad::PauseMs = 300;
    const int before = m_disks.refreshes.loadAcquire();
    auto *splash = NewSplash();
    QSignalSpy disabled(splash, &QWaitClass::WidgetDisable);
    splash->GetDriveRefresh();
    splash->GetDriveRefresh();
    splash->GetDriveRefresh();
    QCOMPARE(disabled.count(), 3);
    QTRY_VERIFY(!splash->LoaderRunActive());
    // Time for a wrongly queued run to show itself in the count.
    QTest::qWait(50);
    QCOMPARE(m_disks.refreshes.loadAcquire(), before + 1);
    // Once the run has ended a new one starts.
    QThreadDevicesLoad::PauseMs = 0;
    splash->GetDriveRefresh();
    QTRY_COMPARE(m_disks.refreshes.loadAcquire(), before + 2);
}

void TestSplash::pageRefreshWaitsForPreload()
{
    auto *splash = NewSplash();
    // Has to be set before the refresh, or the build could pass the gate unheld.
    m_disks.gateFirst = 1;
    splash->GetDriveRefresh();
    QVERIFY(m_disks.entered.tryAcquire(1, 5000)); // the pre-load builds, holding the build lock

    QThreadLoad page;
    // With no settling time of its own, the page's thread is held back by the build lock alone.
    page.SetSettleMs(0);
    QSignalSpy loaded(&page, &QThreadLoad::OnLoading);
    // The held build has not been counted yet, so the final before + 2 is that build plus the
    // page's.
    const int before = m_disks.refreshes.loadAcquire();
    page.start();
    QTest::qWait(300);
    QVERIFY(loaded.isEmpty());
    QCOMPARE(m_disks.refreshes.loadAcquire(), before);

    m_disks.gate.release();
    QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), 10000);
    QCOMPARE(m_disks.refreshes.loadAcquire(), before + 2);
    QTRY_VERIFY(!splash->LoaderRunActive());
}

QTEST_MAIN(TestSplash)
#include "tst_splash.moc"
