// The drive monitor's splash: layout and pictures by scale, the states from
// fade-in through the load to the fade-out and the one main window centred
// where the splash stood, the word shown when disks were refused or none
// was found, partition arrivals and removals (none while a disk task runs),
// a real partitioned loop device, and the drag.
#include "drive_monitor/splash/QWaitClass.h"

#include "core/GlobalApp.h"
#include "disk/DriveList.h"
#include "drive_monitor/MonitorStartup.h"
#include "drive_monitor/MonitorState.h"
#include "drive_monitor/app/QuestionWidgets.h"
#include "platform/DeviceWatcher.h"
#include "platform/Platform.h"
#include "platform/SmartctlRunner.h"
#include "FakePlatform.h"
#include "FixtureRun.h"

#include <QLabel>
#include <QMovie>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <functional>
#include <memory>

#include <sys/fsuid.h>
#include <unistd.h>

namespace {

// Runs the splash window QWaitClass against fake disks, volumes and processes, and in one test
// against a real loop device. Each test sets gMonitor and the static QWaitClass::TickMs before it
// constructs a splash; init restores their starting values and installs fresh scopes for the
// fakes. Tests of the whole course go through RunSplash, which waits until the splash is hidden,
// while tests of signals and dragging use a huge tick so that the fades stand still. Kernel events
// are either built here as bytes and handed to the watcher, or caused by attaching and detaching
// an image.
QByteArray KernelDatagram(const QList<QByteArray> &parts)
{
    QByteArray datagram;
    for (const QByteArray &part : parts) {
        datagram.append(part);
        // Every part ends in a zero byte, the last one too: the parts "ab" and "c" become the five
        // bytes a, b, 0, c, 0. The single-character append is needed, as an appended "\0" string
        // would count as empty.
        datagram.append('\0');
    }
    return datagram;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, with init and cleanup around
// every data row. RunSplash is a plain private method, so it is not taken for a test.
class TestMonitorSplash : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void scales_data();
    void scales();
    void states();
    void missingDisksWord_data();
    void missingDisksWord();
    void rightsTable_data();
    void rightsTable();
    void partitionSignals_data();
    void partitionSignals();
    void realPartitionArrival();
    void drag();

private:
    // Runs a splash from its creation until it has hidden itself.
    void RunSplash(QWaitClass &splash);

    // The scopes below are given the addresses of these three fakes. The fakes are declared first,
    // so they are destroyed after the scopes.
    fakes::FakeDiskEnumerator m_disks;
    fakes::FakeVolumeEnumerator m_volumes;
    fakes::FakeProcessRunner m_processes; // smartctl is never found
    std::unique_ptr<platform::ScopedDisks> m_diskScope;
    std::unique_ptr<platform::ScopedVolumes> m_volumeScope;
    std::unique_ptr<platform::ScopedProcesses> m_processScope;
    // Counts the windows made over the whole run and is not reset by init. The states test expects
    // exactly 1, so it has to come before any other test that lets a splash make its main window.
    int m_mainWindows = 0;
    // Owns the windows the factory hands out as bare pointers; they live until the test object is
    // destroyed.
    std::vector<std::unique_ptr<QWidget>> m_created;
};

void TestMonitorSplash::initTestCase()
{
    InitMonitorPictures();
    // The factory is static and captures this, so it is set once for all tests. The odd size 301 x
    // 199 makes the centring check in states cover halves that must be dropped.
    QWaitClass::MainWindowFactory = [this] {
        ++m_mainWindows;
        m_created.push_back(std::make_unique<QWidget>());
        m_created.back()->resize(301, 199);
        return m_created.back().get();
    };
}

void TestMonitorSplash::init()
{
    // missingDisksWord leaves a node behind in the fake, so the list is emptied before every row.
    m_disks.nodes.clear();
    m_diskScope = std::make_unique<platform::ScopedDisks>(&m_disks);
    m_volumeScope = std::make_unique<platform::ScopedVolumes>(&m_volumes);
    m_processScope = std::make_unique<platform::ScopedProcesses>(&m_processes);
    gMonitor.DpiScale = 1.0f;
    gMonitor.DiskTaskRunning = false;
    // Reset per test, not per splash: states runs two splashes in a row without touching it and
    // expects no second main window from the second.
    gMonitor.MainWindowCreated = false;
    // One millisecond per tick keeps the fades short. It also undoes the huge value some tests
    // leave in this static.
    QWaitClass::TickMs = 1;
}

void TestMonitorSplash::cleanup()
{
    // The drive list state is freed while the fakes are still in place; after that the scopes are
    // undone in the reverse order of init.
    FreeDriveListState();
    m_processScope.reset();
    m_volumeScope.reset();
    m_diskScope.reset();
}

// Takes out the load's delay, closes the watcher so that partitions changing on the test machine
// cannot interfere, and then lets the event loop run until the state is Hidden. Signals a test
// wants to observe must be connected before this call. A timeout marks the test as failed but
// returns only from this helper, so the caller goes on with its next line.
void TestMonitorSplash::RunSplash(QWaitClass &splash)
{
    splash.Loader().SetDelayMs(0);
    splash.Watcher().Close();
    splash.show();
    QTRY_COMPARE_WITH_TIMEOUT(splash.CurrentState(), QWaitClass::State::Hidden, 60000);
}

// Scales from 1 to 1.5 go up to the next picture set: 1.1 becomes 1.25 and 1.3 becomes 1.5. Above
// 1.5 the scale is kept and the 144-DPI pictures are used; below 1 it is kept too, with no
// pictures.
void TestMonitorSplash::scales_data()
{
    QTest::addColumn<float>("dpiScale");
    QTest::addColumn<float>("uiScale");
    QTest::addColumn<QString>("folder"); // empty: no pictures

    QTest::newRow("1.0") << 1.0f << 1.0f << "96-DPI";
    QTest::newRow("1.1 rounds up to 1.25") << 1.1f << 1.25f << "120-DPI";
    QTest::newRow("1.25") << 1.25f << 1.25f << "120-DPI";
    QTest::newRow("1.3 rounds up to 1.5") << 1.3f << 1.5f << "144-DPI";
    QTest::newRow("1.5") << 1.5f << 1.5f << "144-DPI";
    QTest::newRow("1.75 kept") << 1.75f << 1.75f << "144-DPI";
    QTest::newRow("2.0") << 2.0f << 2.0f << "144-DPI";
    QTest::newRow("below 1: none") << 0.75f << 0.75f << "";
}

void TestMonitorSplash::scales()
{
    QFETCH(float, dpiScale);
    QFETCH(float, uiScale);
    QFETCH(QString, folder);
    // Must precede the construction of the splash, which derives gMonitor.Scale from it.
    gMonitor.DpiScale = dpiScale;
    QWaitClass splash;
    QCOMPARE(gMonitor.Scale, uiScale);
    // Products are cut to whole pixels, as in the expected label rectangles below: at 1.25 the
    // window is 562 x 337 (from 562.5 x 337.5) and the text label starts at row 287 (from 287.5).
    QCOMPARE(splash.size(), QSize(int(450.0f * uiScale), int(270.0f * uiScale)));
    // The labels are looked up by object name, so renaming one in the splash makes the lookup
    // return null and fails the check below.
    const auto *progress = splash.findChild<QLabel *>(QStringLiteral("ProgressLabel"));
    const auto *side = splash.findChild<QLabel *>(QStringLiteral("label_3"));
    const auto *text = splash.findChild<QLabel *>(QStringLiteral("InitTextLabel"));
    QVERIFY(progress && side && text);
    QCOMPARE(progress->geometry(), QRect(int(1.0f * uiScale), int(208.0f * uiScale), int(448.0f * uiScale),
                                         int(16.0f * uiScale)));
    QCOMPARE(text->geometry(), QRect(int(1.0f * uiScale), int(230.0f * uiScale), int(448.0f * uiScale),
                                     int(20.0f * uiScale)));
    QCOMPARE(text->text(), QStringLiteral("Initializing Spindlewarde..."));
    QCOMPARE(splash.windowOpacity(), 0.0);

    const QString sidePicture = QWaitClass::SidePictureOf(uiScale);
    const QString animation = QWaitClass::BusyAnimationOf(uiScale);
    if (folder.isEmpty()) {
        QVERIFY(sidePicture.isEmpty() && animation.isEmpty());
        // An unset picture may show as a null pointer or as a null pixmap; both count as none.
        QVERIFY(!side->pixmap() || side->pixmap()->isNull());
        return;
    }
    QCOMPARE(sidePicture, QStringLiteral(":/images/Resources/%1/img_SideImage.png").arg(folder));
    QCOMPARE(animation, QStringLiteral(":/images/Resources/%1/img_InitProgress.gif").arg(folder));
    QVERIFY(side->pixmap() && !side->pixmap()->isNull());
    QVERIFY(QMovie(animation).isValid());
    const QString shots = qEnvironmentVariable("SX_SCREENSHOT_DIR");
    if (!shots.isEmpty() && QDir().mkpath(shots))
        splash.grab().save(QStringLiteral("%1/splash_%2.png").arg(shots).arg(double(uiScale)));
}

void TestMonitorSplash::states()
{
    QWaitClass splash;
    QCOMPARE(splash.CurrentState(), QWaitClass::State::FadingIn);
    QCOMPARE(gMonitor.SplashWindow.data(), &splash);
    // -1 can't be a tick count, so it shows that the load never started.
    int fadeInTicksAtLoad = -1;
    // The signal is emitted in the loading thread. With the splash as context the lambda is queued
    // to the splash's own thread, where it can read the tick count and write the local variable
    // without a race.
    connect(&splash.Loader(), &QThread::started, &splash, [&] { fadeInTicksAtLoad = splash.FadeInTicks(); });
    QSignalSpy loaded(&splash.Loader(), &QThreadDevicesLoad::OnLoadingDevices);
    splash.move(40, 30);
    RunSplash(splash);

    // The load starts on the 41st tick of the fade-in; 31 ticks fade out.
    QCOMPARE(fadeInTicksAtLoad, 41);
    QCOMPARE(splash.FadeInTicks(), 41);
    QCOMPARE(splash.FadeOutTicks(), 31);
    QCOMPARE(loaded.count(), 1);
    QVERIFY(!splash.isVisible());
    // Without smartctl the load still ends; the path is the system's one.
    QCOMPARE(gMonitor.SmartctlPath, platform::SmartctlRunner::ProgramPath());

    // One main window, centred on where the splash stood.
    QCOMPARE(m_mainWindows, 1);
    QCOMPARE(gMonitor.SplashGeometry, splash.geometry());
    const QRect where = gMonitor.SplashGeometry;
    QWidget *main = m_created.back().get();
    QVERIFY(main->isVisible());
    // With the splash at (40, 30) and 450 x 270 in size, the window belongs at 40 + 149 / 2 = 114
    // and 30 + 71 / 2 = 65, halves dropped.
    QCOMPARE(main->pos(), QPoint(where.x() + (where.width() - 301) / 2, where.y() + (where.height() - 199) / 2));
    QCOMPARE(gMonitor.MainWindow.data(), main);

    // A second splash of the same run makes no second main window.
    QWaitClass again;
    RunSplash(again);
    QCOMPARE(m_mainWindows, 1);
}

void TestMonitorSplash::missingDisksWord_data()
{
    QTest::addColumn<bool>("refused"); // the disk's node is there but refused
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    // "%1" stands for the disk's node: the refused disk is named.
    QTest::newRow("refused for want of rights") << true << "The disk %1 could not be opened."
                                                << "Reading disks needs administrator (root) rights.";
    QTest::newRow("no such node") << false << "No disk was found." << "";
}

// Puts a single disk into the fake enumerator and lets the real load try to open it. In one row
// the node is a file that only root may read, in the other no file exists, so the open fails with
// EACCES or ENOENT. The test then checks both the recorded error and the message left on the
// screen.
void TestMonitorSplash::missingDisksWord()
{
    QFETCH(bool, refused);
    QFETCH(QString, first);
    QFETCH(QString, second);
    // Only root can switch the loading thread's file identity, and only a file owned by root is
    // then closed to that thread.
    if (refused && geteuid() != 0)
        QSKIP("a refused open is made by dropping root's file rights");
    QTemporaryDir dir;
    const QString node = dir.filePath(QStringLiteral("disk.img"));
    if (refused) {
        QFile file(node);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(1 << 20));
        QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
    }
    m_disks.nodes[0] = node;

    QWaitClass splash;
    if (refused) {
        // The loading thread opens the disk as "nobody" (file rights are
        // per thread), so the open is refused as for a user.
        connect(&splash.Loader(), &QThread::started, &splash.Loader(), [] { setfsuid(65534); },
                Qt::DirectConnection);
    }
    RunSplash(splash);
    QCOMPARE(int(LeftOutDiskList().size()), 1);
    QCOMPARE(LeftOutDiskList()[0].OpenError, refused ? EACCES : ENOENT);
    InfoDialogClass *message = splash.RightsMessage();
    QVERIFY(message);
    QVERIFY(message->isVisible());
    // The node's path is known only at run time, so it is filled in here. The row without a %1 is
    // left alone because arg() would warn about a missing marker.
    QCOMPARE(message->label->text(), first.contains(QLatin1String("%1")) ? first.arg(node) : first);
    QCOMPARE(message->label_2->text(), second);
}

// EACCES and EPERM count as refusals, ENOENT and ENXIO as disks that are not there. A refusal is
// reported whether or not another disk was found; "No disk was found." comes only when nothing was
// refused and haveDisk is false. An empty list means there is nothing to say.
void TestMonitorSplash::rightsTable_data()
{
    QTest::addColumn<QVector<int>>("errors"); // of /dev/sda, /dev/sdb, ... in turn
    QTest::addColumn<bool>("root");
    QTest::addColumn<bool>("haveDisk");
    QTest::addColumn<QStringList>("word");
    const QString rights = QStringLiteral("Reading disks needs administrator (root) rights.");
    const QStringList none{QStringLiteral("No disk was found."), QString()};
    const QString sda = QStringLiteral("The disk /dev/sda could not be opened.");
    QTest::newRow("EACCES") << QVector<int>{EACCES} << false << true << QStringList{sda, rights};
    QTest::newRow("EPERM") << QVector<int>{EPERM} << false << false << QStringList{sda, rights};
    QTest::newRow("ENOENT") << QVector<int>{ENOENT} << false << true << QStringList();
    QTest::newRow("ENXIO") << QVector<int>{ENXIO} << false << true << QStringList();
    // Only the refused disks are named.
    QTest::newRow("one refusal among others")
        << QVector<int>{ENXIO, ENOENT, EPERM} << false << true
        << QStringList{QStringLiteral("The disk /dev/sdc could not be opened."), rights};
    QTest::newRow("two refused")
        << QVector<int>{EACCES, ENXIO, EACCES} << false << true
        << QStringList{QStringLiteral("These disks could not be opened: /dev/sda, /dev/sdc."), rights};
    QTest::newRow("nothing left out") << QVector<int>{} << false << true << QStringList();
    QTest::newRow("no disk at all") << QVector<int>{ENXIO} << false << false << none;
    // Root itself refused: asking for root would be no help.
    QTest::newRow("root refused")
        << QVector<int>{EPERM} << true << false
        << QStringList{sda, QStringLiteral("The system does not let this program read it.")};
    QTest::newRow("root refused, two disks")
        << QVector<int>{EPERM, EACCES} << true << false
        << QStringList{QStringLiteral("These disks could not be opened: /dev/sda, /dev/sdb."),
                       QStringLiteral("The system does not let this program read them.")};
}

void TestMonitorSplash::rightsTable()
{
    QFETCH(QVector<int>, errors);
    QFETCH(bool, root);
    QFETCH(bool, haveDisk);
    QFETCH(QStringList, word);
    std::vector<LeftOutDisk> leftOut;
    for (int i = 0; i < errors.size(); ++i) {
        LeftOutDisk disk;
        disk.Index = i;
        // The position in the list gives the letter: errors {ENXIO, ENOENT, EPERM} become sda, sdb
        // and sdc, of which only sdc is named in the word.
        disk.Node = QStringLiteral("/dev/sd") + QChar(QLatin1Char('a' + i));
        disk.OpenError = errors[i];
        leftOut.push_back(disk);
    }
    QCOMPARE(MissingDisksWord(leftOut, root, haveDisk), word);
}

void TestMonitorSplash::partitionSignals_data()
{
    QTest::addColumn<QList<QByteArray>>("datagram");
    QTest::addColumn<quint32>("port");
    QTest::addColumn<bool>("taskRunning");
    QTest::addColumn<int>("arrived");
    QTest::addColumn<int>("removed");

    // Builds the parts of a kernel device event: a header "action@path" followed by KEY=value
    // fields. The device is called loop7p1 in every row, so in the "whole disk added" row only
    // DEVTYPE tells that it is no partition.
    const auto event = [](const char *action, const char *devtype, const char *subsystem = "block") {
        const QByteArray a(action);
        return QList<QByteArray>{a + "@/devices/virtual/block/loop7/loop7p1", "ACTION=" + a,
                                 "DEVPATH=/devices/virtual/block/loop7/loop7p1", "SUBSYSTEM=" + QByteArray(subsystem),
                                 "DEVNAME=loop7p1", "DEVTYPE=" + QByteArray(devtype), "SEQNUM=4711"};
    };
    QTest::newRow("partition added") << event("add", "partition") << 0u << false << 1 << 0;
    QTest::newRow("partition removed") << event("remove", "partition") << 0u << false << 0 << 1;
    QTest::newRow("whole disk added") << event("add", "disk") << 0u << false << 0 << 0;
    QTest::newRow("partition changed") << event("change", "partition") << 0u << false << 0 << 0;
    QTest::newRow("not a block device") << event("add", "partition", "usb") << 0u << false << 0 << 0;
    // The kernel sends its events from netlink port 0. Any other port belongs to a process, so the
    // same datagram must have no effect.
    QTest::newRow("sent by a process") << event("add", "partition") << 4242u << false << 0 << 0;
    QTest::newRow("while a disk task runs") << event("add", "partition") << 0u << true << 0 << 0;
    QTest::newRow("removal while a disk task runs") << event("remove", "partition") << 0u << true << 0 << 0;
}

void TestMonitorSplash::partitionSignals()
{
    QFETCH(QList<QByteArray>, datagram);
    QFETCH(quint32, port);
    QFETCH(bool, taskRunning);
    QFETCH(int, arrived);
    QFETCH(int, removed);
    // Set before the splash is constructed, so that no fade and no load gets in between the
    // datagrams.
    QWaitClass::TickMs = 1000000; // the fades stand still
    QWaitClass splash;
    splash.Watcher().Close(); // only the test's datagrams
    QSignalSpy arrivals(&splash, &QWaitClass::DriveArrived);
    QSignalSpy removals(&splash, &QWaitClass::DriveRemoved);
    gMonitor.DiskTaskRunning = taskRunning;
    const QByteArray bytes = KernelDatagram(datagram);
    // The datagram goes straight to the handler, which works although the socket is closed. The
    // size is passed along because the bytes contain zeros. The signals are counted at once,
    // without running the event loop.
    splash.Watcher().HandleDatagram(bytes.constData(), bytes.size(), port);
    QCOMPARE(arrivals.count(), arrived);
    QCOMPARE(removals.count(), removed);
    if (taskRunning) {
        // Once the task has ended the next one counts.
        gMonitor.DiskTaskRunning = false;
        splash.Watcher().HandleDatagram(bytes.constData(), bytes.size(), port);
        // The sum is 1 for the arrival row and the removal row alike. It would be 2 if the event
        // ignored during the task had only been put off.
        QCOMPARE(arrivals.count() + removals.count(), 1);
    }
}

// Makes disk images, attaches them as loop devices and waits for the kernel to announce a
// partition, then detaches them and waits for its removal. The splash and the spies exist before
// the attach, so that no event is missed. Where root, the event socket or a loop device is
// lacking, the test is skipped.
void TestMonitorSplash::realPartitionArrival()
{
    if (geteuid() != 0)
        QSKIP("loop devices need root");
    QTemporaryDir dir;
    QString error;
    QVERIFY2(RunFixtureScript(QStringLiteral("make_monitor_disks.sh"), {QStringLiteral("images"), dir.path()}, 60000,
                              &error),
             qPrintable(error));
    QWaitClass::TickMs = 1000000;
    QWaitClass splash;
    if (!splash.Watcher().IsListening())
        QSKIP("no kernel event socket here");
    // The watcher's signal carries the partition's name and whether it was added. The splash's
    // signals are only counted, so this spy is what picks out the right partition.
    QSignalSpy partitions(&splash.Watcher(), &platform::DeviceWatcher::PartitionChanged);
    QSignalSpy arrivals(&splash, &QWaitClass::DriveArrived);
    QSignalSpy removals(&splash, &QWaitClass::DriveRemoved);

    const bool attached = RunFixtureScript(QStringLiteral("make_monitor_disks.sh"),
                                           {QStringLiteral("attach"), dir.path()}, 60000, &error);
    const auto detach = [&] {
        QString ignored;
        RunFixtureScript(QStringLiteral("make_monitor_disks.sh"), {QStringLiteral("detach"), dir.path()}, 60000,
                         &ignored);
    };
    // Detaches on every way out, including a skip or a failed check, even when the attach failed
    // halfway. The pointer is a dummy, but it must not be null, or the deleter would not run. As
    // the guard is declared after dir, the detach comes before the folder with the images is
    // deleted.
    const std::unique_ptr<void, std::function<void(void *)>> guard(reinterpret_cast<void *>(1),
                                                                   [&](void *) { detach(); });
    if (!attached && error.contains(QLatin1String("no loop device")))
        QSKIP("no loop device could be attached");
    QVERIFY2(attached, qPrintable(error));
    QFile list(dir.filePath(QStringLiteral("attached")));
    QVERIFY(list.open(QIODevice::ReadOnly));
    const QByteArray first = list.readLine().trimmed(); // "mbr /dev/loopN"
    // For the line "mbr /dev/loop7" the part after the blank is "/dev/loop7"; dropping its first
    // five characters leaves "loop7", and the partition becomes "loop7p1".
    const QString partition = QString::fromUtf8(first.mid(first.indexOf(' ') + 1)).mid(5) + QStringLiteral("p1");
    list.close();

    // Other tests attach loop devices too: wait for this partition.
    const auto seen = [&](bool added) {
        return std::any_of(partitions.cbegin(), partitions.cend(), [&](const QList<QVariant> &args) {
            return args.at(0).toString() == partition && args.at(1).toBool() == added;
        });
    };
    QTRY_VERIFY_WITH_TIMEOUT(seen(true), 10000);
    // At least one, not exactly one: partitions of other devices are counted here too.
    QVERIFY(arrivals.count() >= 1);
    // Called here to cause the removal events. The guard runs it a second time at the end, and
    // that outcome is ignored.
    detach();
    QTRY_VERIFY_WITH_TIMEOUT(seen(false), 10000);
    QVERIFY(removals.count() >= 1);
}

void TestMonitorSplash::drag()
{
    QWaitClass::TickMs = 1000000;
    QWaitClass splash;
    splash.show();
    splash.move(100, 80);
    // The position is read back and not assumed, so the check holds even if the window system
    // placed the splash elsewhere.
    const QPoint start = splash.pos();
    const QPoint inside(30, 20);
    QMouseEvent press(QEvent::MouseButtonPress, inside, splash.mapToGlobal(inside), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&splash, &press);
    const QPoint to = splash.mapToGlobal(inside) + QPoint(57, 33);
    // A move event names no button of its own; the held left button is in the list of pressed
    // buttons, and that is what makes this a drag. From (100, 80) the window must land at (157,
    // 113), exactly as far as the pointer went.
    QMouseEvent move(QEvent::MouseMove, inside + QPoint(57, 33), to, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&splash, &move);
    QCOMPARE(splash.pos(), start + QPoint(57, 33));
    // Moves without the left button held leave it where it is.
    QMouseEvent hover(QEvent::MouseMove, inside, to + QPoint(5, 5), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&splash, &hover);
    QCOMPARE(splash.pos(), start + QPoint(57, 33));
}

QTEST_MAIN(TestMonitorSplash)
#include "tst_monitor_splash.moc"
