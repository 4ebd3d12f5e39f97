// smartctl runs of the drive monitor: the device argument of a disk, the
// argument lists, a stand-in smartctl killed at its limit, the answers for a
// disk "-n standby" left asleep, the rights sentence and a periodic read from
// the real program, the one-run job and the loading thread.
#include "drive_monitor/smart/SMARTThread.h"
#include "drive_monitor/smart/SmartFigures.h"
#include "drive_monitor/smart/SmartOutputParser.h"
#include "drive_monitor/smart/SmartctlJob.h"

#include "FakePlatform.h"
#include "SmartFixtures.h"
#include "SmartReplay.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <thread>
#include <unistd.h>

using monitor::SmartctlResult;

namespace {

// Disks 0..2 on /dev/sda.. /dev/sdc, each answering "-a" with a text that
// names it.
struct ThreeDisks
{
    // The fakes are declared before the scopes that hold pointers to them. Members are destroyed
    // in reverse order, so neither scope outlives its fake.
    fakes::FakeDiskEnumerator disks;
    fakes::FakeProcessRunner runner;
    platform::ScopedDisks diskScope{&disks};
    platform::ScopedProcesses processScope{&runner};

    // Disk n gets node "/dev/sd" plus the letter 'a' + n, so n = 2 gives /dev/sdc. The answer is
    // tied to the exact argument list "-a <node>".
    ThreeDisks()
    {
        for (int n = 0; n < 3; ++n) {
            const QString node = QStringLiteral("/dev/sd") + QChar('a' + n);
            disks.nodes[n] = node;
            disks.geometry[n].valid = true;
            // The last value is the exit code and equals the disk number. An answer for disk 2 can
            // so be told by its exit code 2 as well as by its text.
            runner.answers.push_back({{QStringLiteral("-a"), node}, "report of " + node.toUtf8(), n});
        }
    }
    // Lists the disks in the order their runs were started. The node is the last argument of a
    // call: {"-c", "/dev/sdc"} gives "/dev/sdc".
    QStringList Nodes()
    {
        QStringList nodes;
        for (const auto &call : runner.Calls())
            nodes << call.arguments.constLast();
        return nodes;
    }
};

// A stand-in "smartctl" first on PATH for the lifetime of the object.
class StandInSmartctl
{
public:
    // The script goes into a fresh directory that is put in front of PATH. The old PATH stays
    // behind it, since the scripts themselves need programs such as cat and sleep. A failed step
    // only clears m_ok, so a test must check Ok() before it runs anything.
    explicit StandInSmartctl(const QByteArray &script) : m_path(qgetenv("PATH"))
    {
        QFile file(m_dir.filePath(QStringLiteral("smartctl")));
        m_ok = m_dir.isValid() && file.open(QIODevice::WriteOnly) && file.write("#!/bin/sh\n" + script) > 0;
        // Closing writes out what QFile still buffers, and the kernel refuses to execute a file
        // that is open for writing.
        file.close();
        m_ok = m_ok && file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("PATH", m_dir.path().toLocal8Bit() + ':' + m_path);
    }
    // The body runs before m_dir is destroyed, so PATH stops naming the directory before it is
    // removed.
    ~StandInSmartctl() { qputenv("PATH", m_path); }
    bool Ok() const { return m_ok; }
    QString Path() const { return m_dir.filePath(QStringLiteral("smartctl")); }

private:
    QTemporaryDir m_dir;
    // PATH as it was before the object, kept for the destructor.
    QByteArray m_path;
    bool m_ok = false;
};

// The real runner, with the program started as user nobody.
class AsNobodyRunner final : public platform::ProcessRunner
{
public:
    // setpriv changes user and group to 65534, drops the extra groups and then executes the
    // program in its own place. The time limit and the exit code therefore still belong to the
    // program. Changing the user this way needs root.
    platform::ProcessResult Run(const QString &program, const QStringList &arguments, int timeoutMs) override
    {
        return platform::LinuxProcessRunner().Run(
            QStringLiteral("setpriv"),
            QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                        QStringLiteral("--clear-groups"), program} + arguments,
            timeoutMs);
    }
};

} // namespace

class TestMonitorSmartRuns : public QObject
{
    Q_OBJECT
private slots:
    void deviceArguments_data();
    void deviceArguments();
    void argumentLists_data();
    void argumentLists();
    void standInKilledAtLimit();
    void standInExitCodeKept();
    void asleepAnswers_data();
    void asleepAnswers();
    void periodicReadOfReplayedDisk();
    void rightsSentenceFromRealSmartctl();
    void selfTestLogFromRealSmartctl();
    void jobRunsOneAtATime();
    void jobDestroyedDuringRun();
    void threadReadsNewestAfterHeldRun();
    void threadAnswersEachReadQueued();
    void threadDestroyedDuringRun();
};

// The columns are fetched by name and type in deviceArguments(), so a changed column must be
// changed there too. An empty node stands for a disk the enumerator does not know.
void TestMonitorSmartRuns::deviceArguments_data()
{
    QTest::addColumn<int>("disk");
    QTest::addColumn<QString>("node");
    QTest::addColumn<bool>("external");
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("first disk") << 0 << "/dev/sda" << false << QStringList{"/dev/sda"};
    QTest::newRow("NVMe") << 1 << "/dev/nvme0n1" << false << QStringList{"/dev/nvme0n1"};
    QTest::newRow("virtio") << 2 << "/dev/vda" << false << QStringList{"/dev/vda"};
    QTest::newRow("fifteenth disk and more") << 20 << "/dev/sdu" << false << QStringList{"/dev/sdu"};
    // The node comes from the enumerator and is not worked out from the number: here disk 3 is
    // /dev/sdc. An external disk gets "-d sat,12" in front of its node.
    QTest::newRow("behind USB") << 3 << "/dev/sdc" << true << QStringList{"-d", "sat,12", "/dev/sdc"};
    QTest::newRow("no such disk") << 4 << "" << false << QStringList{};
    QTest::newRow("negative number") << -1 << "" << false << QStringList{};
}

void TestMonitorSmartRuns::deviceArguments()
{
    QFETCH(int, disk);
    QFETCH(QString, node);
    QFETCH(bool, external);
    QFETCH(QStringList, arguments);

    fakes::FakeDiskEnumerator disks;
    // For a row without a node the fake stays empty, so the lookup finds nothing under that
    // number.
    if (!node.isEmpty()) {
        disks.nodes[disk] = node;
        disks.geometry[disk].valid = true;
        disks.geometry[disk].external = external;
    }
    fakes::FakeProcessRunner runner;
    platform::ScopedDisks diskScope(&disks);
    platform::ScopedProcesses processScope(&runner);
    QCOMPARE(monitor::SmartDeviceName(disk), node);
    QCOMPARE(monitor::SmartDeviceArguments(disk), arguments);

    // Called without options, the run must ask for "-a".
    const SmartctlResult run = monitor::RunSmartctl(disk);
    if (node.isEmpty()) {
        QCOMPARE(run.errorText, QString::fromLatin1(monitor::kSmartNoDiskText));
        // An unknown disk is refused before any process is started.
        QVERIFY(runner.calls.empty());
    } else {
        QCOMPARE(int(runner.calls.size()), 1);
        // The options come first and the device arguments after them. The USB row gives "-a -d
        // sat,12 /dev/sdc".
        QCOMPARE(runner.calls[0].arguments, QStringList{"-a"} + arguments);
    }
}

// Whatever the options are, the device arguments must follow them, with the node last.
void TestMonitorSmartRuns::argumentLists_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("usb");
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("report") << QStringList{"-a"} << false << QStringList{"-a", "/dev/sdb"};
    QTest::newRow("report over USB") << QStringList{"-a"} << true << QStringList{"-a", "-d", "sat,12", "/dev/sdb"};
    QTest::newRow("capabilities") << QStringList{"-c"} << false << QStringList{"-c", "/dev/sdb"};
    QTest::newRow("short test over USB") << QStringList{"-t", "short"} << true
                                         << QStringList{"-t", "short", "-d", "sat,12", "/dev/sdb"};
    QTest::newRow("long test") << QStringList{"-t", "long"} << false << QStringList{"-t", "long", "/dev/sdb"};
    QTest::newRow("abort") << QStringList{"-X"} << false << QStringList{"-X", "/dev/sdb"};
    QTest::newRow("self-test log") << QStringList{"-l", "selftest"} << false
                                   << QStringList{"-l", "selftest", "/dev/sdb"};
    // The expected list spells out what LeavingAsleep() stands for, so a change to that helper
    // shows up here.
    QTest::newRow("periodic report") << monitor::LeavingAsleep() << false
                                     << QStringList{"-n", "standby", "-a", "/dev/sdb"};
    QTest::newRow("periodic report over USB") << monitor::LeavingAsleep() << true
                                              << QStringList{"-n", "standby", "-a", "-d", "sat,12", "/dev/sdb"};
}

void TestMonitorSmartRuns::argumentLists()
{
    QFETCH(QStringList, options);
    QFETCH(bool, usb);
    QFETCH(QStringList, arguments);

    fakes::FakeDiskEnumerator disks;
    disks.nodes[1] = QStringLiteral("/dev/sdb");
    disks.geometry[1].valid = true;
    // Only this flag decides about "-d sat,12"; node and number are the same in all rows.
    disks.geometry[1].external = usb;
    fakes::FakeProcessRunner runner;
    runner.nextResult.started = runner.nextResult.finished = true;
    runner.nextResult.exitCode = 4; // a bit mask: the output is still read
    runner.nextResult.standardOutput = "output";
    platform::ScopedDisks diskScope(&disks);
    platform::ScopedProcesses processScope(&runner);

    // 1234 is an arbitrary limit, chosen to be recognised when the runner receives it.
    const SmartctlResult run = monitor::RunSmartctl(1, options, 1234);
    QCOMPARE(int(runner.calls.size()), 1);
    QCOMPARE(runner.calls[0].arguments, arguments);
    QCOMPARE(runner.calls[0].timeoutMs, 1234);
    QCOMPARE(runner.calls[0].program, platform::SmartctlRunner::ProgramPath());
    // The path can only be expected to be absolute where smartctl is installed. Elsewhere the
    // comparison above is all that is checked.
    if (HaveSmartctl())
        QVERIFY(QFileInfo(runner.calls[0].program).isAbsolute());
    QCOMPARE(run.arguments, arguments);
    QCOMPARE(run.disk, 1);
    QCOMPARE(run.exitCode, 4);
    QCOMPARE(run.text, QByteArray("output"));
    // Exit code 4 is not zero, yet the run counts as answered: the code is kept, the text is
    // handed on and no error is set.
    QVERIFY(run.errorText.isEmpty());
}

void TestMonitorSmartRuns::standInKilledAtLimit()
{
    // exec puts sleep in the place of the shell, so the process killed at the limit is the sleep
    // itself. Without it the shell would die and leave a child behind that still holds the output
    // open.
    StandInSmartctl standIn("exec sleep 600\n");
    QVERIFY(standIn.Ok());
    // The program is looked up when asked for, so the changed PATH already counts. No
    // ScopedProcesses is set in this test because a real process has to be started.
    QCOMPARE(platform::SmartctlRunner::ProgramPath(), standIn.Path());
    fakes::FakeDiskEnumerator disks;
    disks.nodes[0] = QStringLiteral("/dev/sda");
    disks.geometry[0].valid = true;
    platform::ScopedDisks diskScope(&disks);

    // The limit is 300 ms against a sleep of 600 s, so the run can only end by the limit.
    const SmartctlResult run = monitor::RunSmartctl(0, {QStringLiteral("-a")}, 300);
    QVERIFY(!run.ran);
    QCOMPARE(run.errorText, QString::fromLatin1(monitor::kSmartNoAnswerText));
    monitor::SmartData data;
    monitor::LoadSmartData(run, data);
    QCOMPARE(data.errorText, QString::fromLatin1(monitor::kSmartNoAnswerText));
    // There is no exit code to take over from a killed run, and -1 cannot be mistaken for a bit
    // mask such as 0 or 8.
    QCOMPARE(data.exitStatus, -1);
}

void TestMonitorSmartRuns::standInExitCodeKept()
{
    // A PASSED report with the disk-failing bit: the bit wins.
    StandInSmartctl standIn("cat \"" + SmartFixturePath(QStringLiteral("ata_hdd_a.txt")).toLocal8Bit()
                            + "\"\nexit 8\n");
    QVERIFY(standIn.Ok());
    fakes::FakeDiskEnumerator disks;
    // The node must reach the program as one plain argument. Were the command line put through a
    // shell, the second half would run as a command and add "hacked" to the output.
    disks.nodes[0] = QStringLiteral("/dev/sda; echo hacked");
    disks.geometry[0].valid = true;
    platform::ScopedDisks diskScope(&disks);

    const SmartctlResult run = monitor::RunSmartctl(0);
    QVERIFY(run.ran);
    QCOMPARE(run.exitCode, 8);
    QVERIFY(!run.text.contains("hacked"));
    monitor::SmartData data;
    monitor::LoadSmartData(run, data);
    QVERIFY(data.errorText.isEmpty());
    QCOMPARE(data.exitStatus, 8);
    // 8 is bit 3 of the mask. It turns the verdict to Failed, while the report is still read in
    // full with its 7 attributes.
    QCOMPARE(data.verdict, monitor::SmartVerdict::Failed);
    QCOMPARE(int(data.SmartAttributeList.size()), 7);
}

// A disk counts as asleep only if both signs are there: the power mode line in the output and bit
// 1 (value 2) in the exit code. The rows take away one sign at a time.
void TestMonitorSmartRuns::asleepAnswers_data()
{
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("asleep");
    QTest::addColumn<QString>("errorText");

    const QString sentence = QString::fromLatin1(monitor::kSmartAsleepText);
    QTest::newRow("standby") << ReadSmartFixture(QStringLiteral("ata_standby.txt")) << 2 << true << sentence;
    QTest::newRow("standby as the kernel says") << ReadSmartFixture(QStringLiteral("ata_standby_os.txt")) << 2 << true
                                                << sentence;
    QByteArray sleep = ReadSmartFixture(QStringLiteral("ata_standby.txt"));
    // Changes only the mode word of the recorded text, so the rest of the line is still what
    // smartctl prints.
    sleep.replace("STANDBY", "SLEEP");
    QTest::newRow("sleep") << sleep << 2 << true << sentence;
    QTest::newRow("a report") << ReadSmartFixture(QStringLiteral("ata_hdd_a.txt")) << 0 << false << "";
    // Bit 1 is set but the text is a report, so the disk is awake and the report is used.
    QTest::newRow("exit 2 of a USB bridge") << ReadSmartFixture(QStringLiteral("usb_sat12_a.txt")) << 2 << false << "";
    // 4 is bit 2 alone. The power mode line without bit 1 is not enough.
    QTest::newRow("the line without exit bit 1") << ReadSmartFixture(QStringLiteral("ata_standby.txt")) << 4 << false
                                                 << "";
    // Also exit code 2, but with a refused open in the text: this must give the sentence about
    // rights, not the one about a sleeping disk.
    QTest::newRow("refused open") << QByteArray("smartctl 7.3\n\nSmartctl open device: /dev/sda failed: Permission denied\n")
                                  << 2 << false << QString::fromLatin1(monitor::kSmartNeedsRootText);
}

void TestMonitorSmartRuns::asleepAnswers()
{
    QFETCH(QByteArray, output);
    QFETCH(int, exitCode);
    QFETCH(bool, asleep);
    QFETCH(QString, errorText);
    fakes::FakeDiskEnumerator disks;
    disks.nodes[0] = QStringLiteral("/dev/sda");
    disks.geometry[0].valid = true;
    fakes::FakeProcessRunner runner;
    // The answer belongs to this exact argument list, so the run has to pass "-n standby" ahead of
    // "-a" to get it.
    runner.answers.push_back({{"-n", "standby", "-a", "/dev/sda"}, output, exitCode});
    platform::ScopedDisks diskScope(&disks);
    platform::ScopedProcesses processScope(&runner);

    const SmartctlResult run = monitor::RunSmartctl(0, monitor::LeavingAsleep());
    QCOMPARE(run.asleep, asleep);
    QCOMPARE(run.errorText, errorText);
    // The run's sentence is what the pages show.
    if (!errorText.isEmpty()) {
        monitor::SmartData data;
        monitor::LoadSmartData(run, data);
        QCOMPARE(data.errorText, errorText);
        QVERIFY(data.SmartAttributeList.empty());
    }
}

// The replay answers CHECK POWER MODE with "active": smartctl then reads the
// whole report as without "-n standby".
void TestMonitorSmartRuns::periodicReadOfReplayedDisk()
{
    if (!HaveSmartctl())
        QSKIP("smartctl (smartmontools) is not installed");
    ReplayAsDisk replayed(ReadSmartFixture(QStringLiteral("ata_replay.debug")));
    QVERIFY(replayed.Ok());
    const SmartctlResult run = monitor::RunSmartctl(0, monitor::LeavingAsleep());
    // "-" in the place of the node makes smartctl read the recorded answers from standard input.
    QCOMPARE(replayed.Arguments(), (QStringList{"-n", "standby", "-a", "-"}));
    QVERIFY(!run.asleep);
    QVERIFY2(run.errorText.isEmpty(), qPrintable(run.errorText));
    monitor::SmartData data;
    monitor::LoadSmartData(run, data);
    QCOMPARE(int(data.SmartAttributeList.size()), 7);
    QCOMPARE(monitor::ParseSmartTemperature(data), 31);
}

void TestMonitorSmartRuns::rightsSentenceFromRealSmartctl()
{
    if (!HaveSmartctl())
        QSKIP("smartctl (smartmontools) is not installed");
    // The test needs root twice: to set up the loop device and to change to another user.
    if (::geteuid() != 0)
        QSKIP("loop devices and setpriv need root");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // 8 << 20 is 8388608 bytes, or 8 MiB. The loop device is declared after the directory and so
    // is released before its image is deleted.
    LoopDevice loop(MakeImage(dir.path(), 8 << 20));
    if (loop.Node().isEmpty())
        QSKIP("no free loop device");
    // As a USB disk smartctl opens the node itself (a plain loop device is
    // refused before any open as an unknown type).
    fakes::FakeDiskEnumerator disks;
    disks.nodes[0] = loop.Node();
    disks.geometry[0].valid = true;
    disks.geometry[0].external = true;
    platform::ScopedDisks diskScope(&disks);

    {
        AsNobodyRunner nobody;
        // The runner is replaced only inside this block. The run after it starts smartctl
        // directly, with the rights of the test.
        platform::ScopedProcesses processScope(&nobody);
        const SmartctlResult run = monitor::RunSmartctl(0);
        QVERIFY2(run.text.contains("Permission denied"), run.text.constData());
        // The mask picks out the one bit, as smartctl may set others beside it. The cast gives
        // both sides the type int, which QCOMPARE needs.
        QCOMPARE(run.exitCode & monitor::SmartExitOpenFailed, int(monitor::SmartExitOpenFailed));
        QCOMPARE(run.errorText, QString::fromLatin1(monitor::kSmartNeedsRootText));
    }
    // As root the open works, and a loop device answers no SMART command.
    monitor::SmartData data;
    monitor::LoadSmartData(monitor::RunSmartctl(0), data);
    QCOMPARE(data.errorText, QString::fromLatin1(monitor::kSmartNotSupportedText));
    QVERIFY(data.SmartAttributeList.empty());
}

void TestMonitorSmartRuns::selfTestLogFromRealSmartctl()
{
    if (!HaveSmartctl())
        QSKIP("smartctl (smartmontools) is not installed");
    QByteArray debug = ReadSmartFixture(QStringLiteral("ata_replay.debug"));
    // The replay can hold several blocks read with the same command, so the position of the
    // self-test log is passed on to both the reading and the writing of the block.
    const int at = replay::SelfTestLogAt(debug);
    QVERIFY(at > 0);
    bool ok = false;
    platform::AtaBlock log = ReplayBlock(debug, replay::kReadLog, &ok, at);
    QVERIFY(ok);
    // Fills the newest entry: type 1 is printed as "Short offline", status 0x00 as "Completed
    // without error", and 4660 is the hour shown in the line below.
    replay::SetSelfTestEntry(log, 0, 1, 0x00, 4660);
    debug = replay::WithBlock(debug, replay::kReadLog, log, at);

    ReplayAsDisk replayed(debug);
    QVERIFY(replayed.Ok());

    // The same line the emulated disk gave after its short test.
    const SmartctlResult run = monitor::RunSmartctl(0, {QStringLiteral("-l"), QStringLiteral("selftest")});
    QCOMPARE(replayed.Arguments(), (QStringList{"-l", "selftest", "-"}));
    QVERIFY2(run.errorText.isEmpty(), qPrintable(run.errorText));
    const QByteArray recorded = ReadSmartFixture(QStringLiteral("ata_hdd_selftest.txt"));
    const QByteArray entry = "# 1  Short offline       Completed without error       00%      4660         -";
    // Ties the expected line to the recorded output first, spaces included. A mistyped line fails
    // here and not in the check of the new run.
    QVERIFY(recorded.contains(entry));
    QVERIFY2(run.text.contains(entry), run.text.constData());
}

void TestMonitorSmartRuns::jobRunsOneAtATime()
{
    ThreeDisks setup;
    monitor::SmartctlJob job;
    QSignalSpy finished(&job, &monitor::SmartctlJob::Finished);
    // While the runner holds its runs, the job is certain to be busy when the second Start() is
    // tried.
    setup.runner.Hold();
    QVERIFY(job.Start(0, {QStringLiteral("-a")}));
    QVERIFY(setup.runner.WaitForHeldRuns(1));
    QVERIFY(job.IsRunning());
    // A second run is refused, not queued: disk 1 does not appear in the list of nodes at the end.
    QVERIFY(!job.Start(1, {QStringLiteral("-a")}));
    setup.runner.Release();
    QVERIFY(finished.wait(30000));
    QCOMPARE(finished.count(), 1);
    const SmartctlResult first = finished.at(0).at(0).value<SmartctlResult>();
    QCOMPARE(first.disk, 0);
    QCOMPARE(first.text, QByteArray("report of /dev/sda"));
    QVERIFY(!job.IsRunning());

    // The next run may start from the answer itself.
    connect(&job, &monitor::SmartctlJob::Finished, &job, [&job](const SmartctlResult &result) {
        // Only the answer for disk 0 starts a further run. Without the condition the answer for
        // disk 2 would start the next one, and so on without end.
        if (result.disk == 0)
            QVERIFY(job.Start(2, {QStringLiteral("-c")}));
    });
    QVERIFY(job.Start(0, {QStringLiteral("-a")}));
    // One answer from the first part, one for disk 0 and one for the run started from that answer
    // make 3.
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 3, 30000);
    const SmartctlResult third = finished.at(2).at(0).value<SmartctlResult>();
    QCOMPARE(third.arguments, (QStringList{QStringLiteral("-c"), QStringLiteral("/dev/sdc")}));
    QCOMPARE(setup.Nodes(), (QStringList{"/dev/sda", "/dev/sda", "/dev/sdc"}));
}

// Destroying a job in the middle of a run must wait for the run to end, and its answer must not be
// delivered afterwards.
void TestMonitorSmartRuns::jobDestroyedDuringRun()
{
    ThreeDisks setup;
    auto job = std::make_unique<monitor::SmartctlJob>();
    int answers = 0;
    connect(job.get(), &monitor::SmartctlJob::Finished, this, [&answers] { ++answers; });
    setup.runner.Hold();
    QVERIFY(job->Start(1, {QStringLiteral("-a")}));
    QVERIFY(setup.runner.WaitForHeldRuns(1));
    // reset() blocks this thread until the run ends, so the run has to be released from another
    // one. Releasing it here first could let it finish before the job is destroyed.
    std::thread releaser([&setup] { setup.runner.Release(); });
    job.reset(); // waits for the run
    releaser.join();
    QCOMPARE(setup.runner.RunsInside(), 0);
    // Gives an answer left in the event queue the chance to arrive, so that the count of 0 means
    // something.
    QCoreApplication::processEvents();
    QCOMPARE(answers, 0);
}

// A request made during a run replaces the one already waiting. With disk 0 held, 1 and then 2 are
// asked for; only 0 and 2 are read.
void TestMonitorSmartRuns::threadReadsNewestAfterHeldRun()
{
    ThreeDisks setup;
    monitor::SMARTThread thread;
    QSignalSpy reads(&thread, &monitor::SMARTThread::OnLodingSmarInfo);
    setup.runner.Hold();
    thread.LoadDisk(0);
    QVERIFY(setup.runner.WaitForHeldRuns(1));
    // Checked during the held run, since QThread reports InheritPriority for a thread that is not
    // running.
    QCOMPARE(thread.priority(), QThread::LowPriority);
    // Both return while the run is held: LoadDisk never waits for it.
    thread.LoadDisk(1);
    thread.LoadDisk(2);
    // Still one call: the waiting requests start no run of their own beside the held one.
    QCOMPARE(int(setup.runner.Calls().size()), 1);
    setup.runner.Release();
    QTRY_COMPARE_WITH_TIMEOUT(reads.count(), 2, 30000);
    QVERIFY(thread.wait(30000));
    // The thread has ended, so any answer beyond the two must be in the queue by now. Handling the
    // events before counting again would bring it to light.
    QCoreApplication::processEvents();
    QCOMPARE(reads.count(), 2);
    QCOMPARE(setup.Nodes(), (QStringList{"/dev/sda", "/dev/sdc"}));
    const SmartctlResult first = reads.at(0).at(0).value<SmartctlResult>();
    const SmartctlResult second = reads.at(1).at(0).value<SmartctlResult>();
    QCOMPARE(first.disk, 0);
    QCOMPARE(first.text, QByteArray("report of /dev/sda"));
    QCOMPARE(second.disk, 2);
    QCOMPARE(second.text, QByteArray("report of /dev/sdc"));
    QCOMPARE(second.exitCode, 2);
}

// The counterpart of the test above: each request is made after the previous answer has come, so
// none is replaced and the same disk is read twice.
void TestMonitorSmartRuns::threadAnswersEachReadQueued()
{
    ThreeDisks setup;
    monitor::SMARTThread thread;
    QList<int> disks;
    QList<bool> onGuiThread;
    // With this as the context object the lambda runs in the thread of the test object, so the
    // lists need no lock.
    connect(&thread, &monitor::SMARTThread::OnLodingSmarInfo, this, [&](const SmartctlResult &result) {
        disks << result.disk;
        // The answer is sent by the loading thread but must be handled in the application's
        // thread, where pages can be changed.
        onGuiThread << (QThread::currentThread() == QCoreApplication::instance()->thread());
    });
    // One read per idle request, also when asked again right after an answer.
    thread.LoadDisk(1);
    QTRY_COMPARE_WITH_TIMEOUT(disks.size(), 1, 30000);
    thread.LoadDisk(1);
    QTRY_COMPARE_WITH_TIMEOUT(disks.size(), 2, 30000);
    thread.LoadDisk(0);
    QTRY_COMPARE_WITH_TIMEOUT(disks.size(), 3, 30000);
    QVERIFY(thread.wait(30000));
    QCoreApplication::processEvents();
    QCOMPARE(disks, (QList<int>{1, 1, 0}));
    QCOMPARE(onGuiThread, (QList<bool>{true, true, true}));
}

// Destroying the thread object must wait for the held run, even with another request waiting.
void TestMonitorSmartRuns::threadDestroyedDuringRun()
{
    ThreeDisks setup;
    auto thread = std::make_unique<monitor::SMARTThread>();
    setup.runner.Hold();
    thread->LoadDisk(0);
    QVERIFY(setup.runner.WaitForHeldRuns(1));
    thread->LoadDisk(1);
    std::thread releaser([&setup] { setup.runner.Release(); });
    thread.reset(); // waits for the run
    releaser.join();
    QCOMPARE(setup.runner.RunsInside(), 0);
    // Only the first node is compared; whether disk 1 is still read is left open. value(0) gives
    // an empty string for an empty list, so the check fails in an orderly way.
    QCOMPARE(setup.Nodes().value(0), QStringLiteral("/dev/sda"));
    // Events still queued are handled while setup exists, not in a later test.
    QCoreApplication::processEvents();
}

// Creates a QCoreApplication, so the tests have an event loop for queued signals but need no
// display. The moc file is included after the class because Q_OBJECT is used in a source file.
QTEST_GUILESS_MAIN(TestMonitorSmartRuns)
#include "tst_monitor_smart_runs.moc"
