// What the splash does with the events of the run: storage arrivals and
// removals (a loader run while it shows, the visible drive pages' refresh
// once the main window exists), display changes (the layout scale and the
// main window's layout), resume from sleep and session changes from
// logind (a stand-in on a private bus).
#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "app/QWaitClass.h"
#include "app/Startup.h"
#include "app/TearDown.h"
#include "disk/DriveRefreshGate.h"
#include "forensic/ForensicDriveListWdgt.h"
#include "imaging/CreateImageWdgt.h"
#include "imaging/LostVolumeSearchWdgt.h"
#include "platform/DeviceWatcher.h"
#include "ui/main/MainWindow.h"
#include "ui/setup/RecoverFromWdgt.h"
#include "ui/setup/ResumeZozozudiWdgt.h"
#include "ui/setup/WhatToRecoverWdgt.h"

#include "FakePlatform.h"
#include "SplashSupport.h"
#include "PrivateBus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QScreen>
#include <QtTest>

namespace {

// One list for all recorders, so it also keeps the order between pages; init empties it for every
// row.
QStringList gRefreshes; // the drive pages' refreshes, in call order

// Derives from the real page type so that the main window's typed page pointers accept it, while
// the override replaces the drive-list work with a note of the name.
template <class Page>
class RecordingPage final : public Page
{
public:
    explicit RecordingPage(QString name) : m_name(std::move(name)) {}
    void OnDriveRefresh() override { gRefreshes << m_name; }

private:
    QString m_name;
};

// The resume page is refreshed through another method than the rest, so it needs its own recorder.
// It notes the call without looking at visibility: a call made while the page is hidden would show
// up in the list.
class RecordingResumePage final : public ResumeZozozudiWdgt
{
public:
    void RefreshDrivesIfVisible() override { gRefreshes << QStringLiteral("ResumeZozozudi"); }
};

// Counts the requests in place of laying the window out, so tests see how often the splash asked.
class CountingMainWindow final : public MainWindow
{
public:
    int relayouts = 0;
    void RelayoutForDisplayChange() override { ++relayouts; }
};

class CountingDisks final : public platform::DiskEnumerator
{
public:
    // Atomic because the loader builds on its own thread while the test reads the count.
    QAtomicInt refreshes;
    void Refresh() override { refreshes.fetchAndAddOrdered(1); }
    QString DiskNode(int) const override { return QString(); }
};

// logind's manager as far as the watcher asks it: this process's session.
class Login1Manager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public slots:
    // The process id is ignored: whoever asks is given the same session, the one the tests send
    // their signals for.
    QDBusObjectPath GetSessionByPID(uint) { return QDBusObjectPath(QStringLiteral("/org/freedesktop/login1/session/_7")); }
};

// Repeats the path that GetSessionByPID returns. The two must stay equal, or the session signals
// would come from a session the watcher was not told is its own.
const QString kSessionPath = QStringLiteral("/org/freedesktop/login1/session/_7");

// A kernel datagram of a disk that arrived.
QByteArray DiskArrival()
{
    QByteArray datagram;
    // The layout of a kernel uevent: a header of action@path, then KEY=value fields.
    for (const char *part : {"add@/devices/virtual/block/sdz", "ACTION=add", "SUBSYSTEM=block", "DEVNAME=sdz"}) {
        datagram.append(part);
        // Every part ends in a NUL, which needs its own append, since appending a C string stops
        // before its terminator.
        datagram.append('\0');
    }
    return datagram;
}

} // namespace

class TestSplashEvents : public QObject
{
    Q_OBJECT

private:
    fakes::MemorySettingsProvider m_settings;
    CountingDisks m_disks;
    fakes::FakeVolumeEnumerator m_volumes;
    std::unique_ptr<platform::ScopedSettings> m_scopedSettings;
    std::unique_ptr<platform::ScopedDisks> m_scopedDisks;
    std::unique_ptr<platform::ScopedVolumes> m_scopedVolumes;
    PrivateBus m_bus;
    Login1Manager m_login1;
    bool m_busReady = false;

    std::unique_ptr<platform::SettingsStore> ProductKey()
    {
        return m_settings.Open(platform::SettingsLocationForRegistryPath(gApp.SettingsRegPath));
    }
    // The window is handed to gApp.StartupMainWindow, from where cleanup deletes it. Call it at
    // most once per test, as a second call would drop the pointer to the first window.
    CountingMainWindow *StartupMainWindow()
    {
        auto *window = new CountingMainWindow;
        gApp.StartupMainWindow = window;
        return window;
    }
    void SendLogindSignal(const QString &path, const QString &interface, const QString &name,
                          const QVariantList &arguments)
    {
        // The watcher's match rules go to the daemon without a reply being awaited; one
        // round trip on its connection makes sure the daemon holds them before the signal.
        const QDBusMessage ping = QDBusConnection::systemBus().call(
            QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                           QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping")),
            QDBus::Block, 30000);
        QCOMPARE(ping.type(), QDBusMessage::ReplyMessage);
        QDBusMessage message = QDBusMessage::createSignal(path, interface, name);
        message.setArguments(arguments);
        // Success means the message was queued for sending, not that the watcher has received it;
        // callers wait for the effect.
        QVERIFY(QDBusConnection(QStringLiteral("login1")).send(message));
    }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void storageChange_data();
    void storageChange();
    void displayChange_data();
    void displayChange();
    void screenSignalsReachTheSplash();
    void powerAndSession_data();
    void powerAndSession();
};

void TestSplashEvents::initTestCase()
{
    QuietOffscreenWarnings();
    m_scopedSettings = std::make_unique<platform::ScopedSettings>(&m_settings);
    m_scopedDisks = std::make_unique<platform::ScopedDisks>(&m_disks);
    m_scopedVolumes = std::make_unique<platform::ScopedVolumes>(&m_volumes);
    SetProductKeyPaths(ProductDataRecovery);
    QThreadDevicesLoad::PauseMs = 0;
    QWaitClass::TickMs = 1000000; // the fades stand still

    // The system bus of this process is a private one with a stand-in logind.
    m_busReady = m_bus.Start();
    // Without the bus the storage and display tests still run; powerAndSession skips itself.
    if (!m_busReady)
        return;
    // Must be set before anything in this process first uses the system bus, because that shared
    // connection reads the address when it is opened.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_bus.Address().toUtf8());
    m_login1.moveToThread(m_bus.ServiceThread());
    // A named connection apart from the system bus one, so signals really travel through the
    // daemon; SendLogindSignal finds it again by this name.
    QDBusConnection service = QDBusConnection::connectToBus(m_bus.Address(), QStringLiteral("login1"));
    QVERIFY(service.registerService(QStringLiteral("org.freedesktop.login1")));
    QVERIFY(service.registerObject(QStringLiteral("/org/freedesktop/login1"), &m_login1,
                                   QDBusConnection::ExportAllSlots));
}

void TestSplashEvents::cleanupTestCase()
{
    QDBusConnection::disconnectFromBus(QStringLiteral("login1"));
    if (m_busReady)
        QMetaObject::invokeMethod(&m_login1, [this] { m_login1.moveToThread(qApp->thread()); },
                                  Qt::BlockingQueuedConnection);
}

// The stores are emptied before the setting is written, and DpiScale returns to 1.0, so a display
// row leaves nothing behind for the next one.
void TestSplashEvents::init()
{
    m_settings.stores.clear();
    ProductKey()->SetValue(QStringLiteral("ResizeAppforDPI"), true);
    DpiScale = 1.0f;
    gRefreshes.clear();
}

// The main window takes the pages parented into it along; the splash and the global state follow.
void TestSplashEvents::cleanup()
{
    delete gApp.StartupMainWindow;
    gApp.StartupMainWindow = nullptr;
    delete gApp.Splash;
    TearDownGlobalApp();
}

// loaderRuns counts drive-list builds, refreshes names the pages expected in call order. In these
// rows a shown splash leads to one build and a main window to page refreshes, never both.
void TestSplashEvents::storageChange_data()
{
    QTest::addColumn<bool>("splashShown");
    QTest::addColumn<bool>("mainWindow");
    QTest::addColumn<QStringList>("shownPages");
    QTest::addColumn<int>("events");
    QTest::addColumn<int>("loaderRuns");
    QTest::addColumn<QStringList>("refreshes");
    const QStringList all{"WhatToRecover", "RecoverFrom", "LostVolumeSearch", "CreateImage", "ResumeZozozudi",
                          "ForensicDriveList"};
    QTest::newRow("splash shown: one loader run") << true << false << QStringList() << 1 << 1 << QStringList();
    QTest::newRow("a second event during the run adds none")
        << true << false << QStringList() << 2 << 1 << QStringList();
    // The shown pages are given backwards but expected forwards, so the order has to come from the
    // code under test.
    QTest::newRow("main window: every page shown, in order")
        << false << true << QStringList{all.crbegin(), all.crend()} << 1 << 0 << all;
    QTest::newRow("main window: only the shown pages")
        << false << true << QStringList{"ForensicDriveList", "CreateImage", "RecoverFrom"} << 1 << 0
        << QStringList{"RecoverFrom", "CreateImage", "ForensicDriveList"};
    QTest::newRow("main window: no page shown") << false << true << QStringList() << 1 << 0 << QStringList();
    // The event is still noted in DeviceChangeSeen, which the test waits for, but nothing is
    // refreshed.
    QTest::newRow("no main window, splash hidden") << false << false << QStringList() << 1 << 0 << QStringList();
}

// Builds the row's windows, feeds the datagrams straight to the watcher, then checks three
// moments: before the events settle, when they have settled, and after the loader's run.
void TestSplashEvents::storageChange()
{
    QFETCH(bool, splashShown);
    QFETCH(bool, mainWindow);
    QFETCH(QStringList, shownPages);
    QFETCH(int, events);
    QFETCH(int, loaderRuns);
    QFETCH(QStringList, refreshes);
    QThreadDevicesLoad::PauseMs = 300; // a second event lands inside the run
    auto *splash = NewSplash();
    if (splashShown)
        splash->show();
    if (mainWindow) {
        MainWindow *window = StartupMainWindow();
        window->WhatToRecoverPage = new RecordingPage<WhatToRecoverWdgt>(QStringLiteral("WhatToRecover"));
        window->RecoverFromPage = new RecordingPage<RecoverFromWdgt>(QStringLiteral("RecoverFrom"));
        window->LostVolumeSearchPage = new RecordingPage<LostVolumeSearchWdgt>(QStringLiteral("LostVolumeSearch"));
        window->CreateImagePage = new RecordingPage<CreateImageWdgt>(QStringLiteral("CreateImage"));
        window->ResumeZozozudiPage = new RecordingResumePage;
        window->ForensicDriveListPage =
            new RecordingPage<ForensicDriveListWdgt>(QStringLiteral("ForensicDriveList"));
        const QList<QPair<QString, QWidget *>> pages{
            {"WhatToRecover", window->WhatToRecoverPage},       {"RecoverFrom", window->RecoverFromPage},
            {"LostVolumeSearch", window->LostVolumeSearchPage}, {"CreateImage", window->CreateImagePage},
            {"ResumeZozozudi", window->ResumeZozozudiPage},     {"ForensicDriveList", window->ForensicDriveListPage}};
        for (const auto &page : pages) {
            // The parent has to be set before the visibility, because setParent hides a widget. It
            // also makes the window the owner of the page.
            page.second->setParent(window->centralWidget());
            page.second->setVisible(shownPages.contains(page.first));
        }
        // A child counts as visible only once its window is shown, so without this every page
        // would look hidden.
        window->show();
    }
    gApp.DeviceChangeSeen = 0;
    // Taken after the windows are built, so builds made during the setup do not count.
    const int before = m_disks.refreshes.loadAcquire();
    auto *watcher = splash->findChild<platform::DeviceWatcher *>();
    QVERIFY(watcher);
    // The disk of the event is one the list holds; its events settle at once.
    auto *gate = splash->findChild<DriveRefreshGate *>();
    QVERIFY(gate);
    gate->SetListed({{QStringLiteral("sdz"), DriveRefreshGate::ListedDisk()}});
    gate->SetTiming(20, 2000);
    const QByteArray datagram = DiskArrival();
    // Two events are handed over back to back, with no turn of the event loop between them.
    for (int i = 0; i < events; ++i)
        watcher->HandleDatagram(datagram.constData(), datagram.size(), 0);
    // Nothing before the events have settled.
    QCOMPARE(int(gApp.DeviceChangeSeen.load()), 0);
    QVERIFY(gRefreshes.isEmpty());

    QTRY_COMPARE(int(gApp.DeviceChangeSeen.load()), 1);
    // Compared without waiting: the refreshes must be made by the time the flag is seen. Comparing
    // whole lists also catches a wrong order or a page refreshed twice.
    QCOMPARE(gRefreshes, refreshes);
    // Once the loader's run (the pages' are recorded, not run) has ended,
    // the gate takes the next events.
    QTRY_VERIFY(!gate->Running());
    QTRY_VERIFY(!splash->LoaderRunActive());
    // Read once gate and loader are both idle, so the count is final. For two events it must still
    // be 1.
    QCOMPARE(m_disks.refreshes.loadAcquire() - before, loaderRuns);
    QThreadDevicesLoad::PauseMs = 0;
}

// The layout scale goes up to the next step, not to the nearest: 1.3 lies closer to 1.25 but
// becomes 1.5.
void TestSplashEvents::displayChange_data()
{
    QTest::addColumn<float>("dpiScale");
    QTest::addColumn<bool>("resizeOn");
    QTest::addColumn<bool>("mainWindow");
    QTest::addColumn<float>("uiScale");
    QTest::addColumn<int>("relayouts");
    QTest::newRow("1.1 becomes 1.25") << 1.1f << true << true << 1.25f << 1;
    // The main window is laid out again even when the scale comes out unchanged.
    QTest::newRow("1.25 stays") << 1.25f << true << true << 1.25f << 1;
    QTest::newRow("1.3 becomes 1.5") << 1.3f << true << true << 1.5f << 1;
    // With the setting off, the screen's 1.5 is ignored.
    QTest::newRow("scaling off: 1.0") << 1.5f << false << true << 1.0f << 1;
    QTest::newRow("no main window yet") << 1.3f << true << false << 1.5f << 0;
}

void TestSplashEvents::displayChange()
{
    QFETCH(float, dpiScale);
    QFETCH(bool, resizeOn);
    QFETCH(bool, mainWindow);
    QFETCH(float, uiScale);
    QFETCH(int, relayouts);
    // Built while DpiScale is still 1.0, so a new UiScale can only come from OnDisplayChange.
    auto *splash = NewSplash();
    CountingMainWindow *window = mainWindow ? StartupMainWindow() : nullptr;
    DpiScale = dpiScale;
    ProductKey()->SetValue(QStringLiteral("ResizeAppforDPI"), resizeOn);
    splash->OnDisplayChange();
    QCOMPARE(gApp.UiScale, uiScale);
    QCOMPARE(int(gApp.DpiScalingOn), resizeOn ? 1 : 0);
    if (window)
        QCOMPARE(window->relayouts, relayouts);
}

// Emits the screen signals by hand, with no real change of screens. Four signals must give four
// layouts, so a missing or doubled connection changes the sum.
void TestSplashEvents::screenSignalsReachTheSplash()
{
    auto *splash = NewSplash();
    Q_UNUSED(splash);
    CountingMainWindow *window = StartupMainWindow();
    QScreen *screen = QGuiApplication::primaryScreen();
    QVERIFY(screen);
    emit screen->geometryChanged(QRect(0, 0, 1280, 720));
    emit screen->physicalDotsPerInchChanged(144.0);
    emit qApp->screenAdded(screen);
    emit qApp->screenRemoved(screen);
    QCOMPARE(window->relayouts, 4);
}

// Covers which events lead to a layout and which window states allow it: a minimised, hidden or
// absent window gets none.
void TestSplashEvents::powerAndSession_data()
{
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("window"); // none, shown, minimised, hidden
    QTest::addColumn<int>("relayouts");
    QTest::newRow("resume, window shown") << "resume" << "shown" << 1;
    QTest::newRow("going to sleep") << "sleep" << "shown" << 0;
    QTest::newRow("unlock, window shown") << "unlock" << "shown" << 1;
    // Locking asks for a layout just as unlocking does.
    QTest::newRow("lock, window shown") << "lock" << "shown" << 1;
    QTest::newRow("session active again") << "active" << "shown" << 1;
    QTest::newRow("another property") << "idle" << "shown" << 0;
    QTest::newRow("resume, window minimised") << "resume" << "minimised" << 0;
    QTest::newRow("unlock, window hidden") << "unlock" << "hidden" << 0;
    QTest::newRow("resume before the main window") << "resume" << "none" << 0;
}

// Sends one logind signal over the private bus and watches the main window's layout count.
void TestSplashEvents::powerAndSession()
{
    if (!m_busReady)
        QSKIP("dbus-daemon is not installed");
    QFETCH(QString, event);
    QFETCH(QString, window);
    QFETCH(int, relayouts);
    auto *splash = NewSplash();
    Q_UNUSED(splash);
    // A "hidden" window is created here but matches neither branch below, so it is never shown;
    // "none" leaves the pointer null.
    CountingMainWindow *main = window == QLatin1String("none") ? nullptr : StartupMainWindow();
    if (window == QLatin1String("shown"))
        main->show();
    else if (window == QLatin1String("minimised"))
        main->showMinimized();

    const QString manager = QStringLiteral("org.freedesktop.login1.Manager");
    const QString session = QStringLiteral("org.freedesktop.login1.Session");
    // Property changes are sent under this general interface; the session's own interface travels
    // as the first argument.
    const QString properties = QStringLiteral("org.freedesktop.DBus.Properties");
    // Both rows use the same signal, told apart by its argument: true before going to sleep, false
    // after waking.
    if (event == QLatin1String("resume") || event == QLatin1String("sleep"))
        SendLogindSignal(QStringLiteral("/org/freedesktop/login1"), manager, QStringLiteral("PrepareForSleep"),
                         {event == QLatin1String("sleep")});
    else if (event == QLatin1String("unlock"))
        SendLogindSignal(kSessionPath, session, QStringLiteral("Unlock"), {});
    else if (event == QLatin1String("lock"))
        SendLogindSignal(kSessionPath, session, QStringLiteral("Lock"), {});
    else
        SendLogindSignal(kSessionPath, properties, QStringLiteral("PropertiesChanged"),
                         {session,
                          QVariantMap{{event == QLatin1String("active") ? QStringLiteral("Active")
                                                                        : QStringLiteral("IdleHint"),
                                       true}},
                          QStringList()});
    // An expected layout can be polled for, and rows that expect one have a window, so the pointer
    // is set. That nothing happens cannot be polled, hence the fixed wait in the other branch.
    if (relayouts > 0) {
        QTRY_COMPARE(main->relayouts, relayouts);
    } else {
        QTest::qWait(300);
        // Without a main window the row passes if the event was handled without a crash.
        if (main)
            QCOMPARE(main->relayouts, 0);
    }
}

QTEST_MAIN(TestSplashEvents)
#include "tst_splash_events.moc"
