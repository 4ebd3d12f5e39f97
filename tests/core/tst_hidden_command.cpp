/*
 * Runs real command-line programs through RunHiddenCommand and RunHiddenCommandWithOutput, and
 * checks what arrives at the program and what the result reports on success, a failing exit, a
 * missing program and a timeout. The companion tools are not really started: StartCompanionTool
 * runs against fake paths and a fake launcher that records each launch. That part works through
 * the global gApp and the process's current directory, so it puts back the directory and the
 * product code before it checks anything.
 */
#include "core/CompanionLaunch.h"
#include "core/GlobalApp.h"
#include "core/HiddenCommand.h"

#include "FakePlatform.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

// Qt Test calls the private slots in this order and runs a slot once for each row of its _data
// partner.
class TestHiddenCommand : public QObject
{
    Q_OBJECT
private slots:
    void argumentsReachProgramUnchanged_data();
    void argumentsReachProgramUnchanged();
    void exitCodeAndErrorOutput();
    void missingProgramFailsAtOnce();
    void timeLimitKillsProgram();
    void launchMatrix_data();
    void launchMatrix();
};

void TestHiddenCommand::argumentsReachProgramUnchanged_data()
{
    // The rows hold text that a shell would split, expand or run. They are passed as arguments
    // after the format, so printf does not interpret the percent signs in %PATH% either. No row
    // may contain a newline, because the check splits the output into lines.
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("spaces") << QStringList{"two words", "  padded  "};
    QTest::newRow("quotes") << QStringList{"\"double\"", "'single'", "mixed \"'"};
    QTest::newRow("separators") << QStringList{"a; rm -rf /tmp/nothing", "b && c", "d | e"};
    QTest::newRow("substitutions") << QStringList{"$(id)", "`id`", "${HOME}", "%PATH%"};
    QTest::newRow("empty argument") << QStringList{"", "x"};
    QTest::newRow("longer than a 511-character line") << QStringList{QString(2000, QLatin1Char('z'))};
}

void TestHiddenCommand::argumentsReachProgramUnchanged()
{
    QFETCH(QStringList, arguments);
    // printf repeats its format for every argument: one line each.
    const platform::ProcessResult result =
        RunHiddenCommandWithOutput(QStringLiteral("printf"), QStringList{"%s\\n"} + arguments);
    QVERIFY2(result.Succeeded(), qPrintable(result.errorText));
    QStringList lines = QString::fromUtf8(result.standardOutput).split(QLatin1Char('\n'));
    // Every argument is followed by a newline, so the split leaves one empty string at the end.
    // For the arguments "" and "x" the output splits into "", "x", "", and dropping the last
    // leaves the two arguments.
    QCOMPARE(lines.takeLast(), QString());
    QCOMPARE(lines, arguments);
    QVERIFY(RunHiddenCommand(QStringLiteral("printf"), QStringList{"%s\\n"} + arguments));
}

void TestHiddenCommand::exitCodeAndErrorOutput()
{
    const platform::ProcessResult result = RunHiddenCommandWithOutput(
        QStringLiteral("ls"), {QStringLiteral("/this/path/does/not/exist")});
    QVERIFY(result.started);
    QVERIFY(result.finished);
    QVERIFY(!result.Succeeded());
    // GNU ls exits with 2 when it cannot access a path named on its command line. The program did
    // start and finish, so only the exit code makes this a failure.
    QCOMPARE(result.exitCode, 2);
    QVERIFY(!result.standardError.isEmpty());
}

void TestHiddenCommand::missingProgramFailsAtOnce()
{
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!RunHiddenCommand(QStringLiteral("sx-no-such-program"), {QStringLiteral("x")}));
    const platform::ProcessResult result =
        RunHiddenCommandWithOutput(QStringLiteral("/nonexistent/sx-tool"), {});
    QVERIFY(!result.started);
    QVERIFY(!result.Succeeded());
    QVERIFY(!result.errorText.isEmpty());
    // One limit covers both calls, the bare name and the absolute path.
    QVERIFY(clock.elapsed() < 5000);
}

void TestHiddenCommand::timeLimitKillsProgram()
{
    QElapsedTimer clock;
    clock.start();
    // The limit of 300 is in milliseconds: sleep would run for 30 seconds, so a run that ends
    // within the 10 seconds allowed below was cut short.
    const platform::ProcessResult result =
        RunHiddenCommandWithOutput(QStringLiteral("sleep"), {QStringLiteral("30")}, 300);
    QVERIFY(result.started);
    QVERIFY(result.timedOut);
    QVERIFY(!result.Succeeded());
    QVERIFY(clock.elapsed() < 10000);
}

void TestHiddenCommand::launchMatrix_data()
{
    QTest::addColumn<int>("product");
    QTest::addColumn<int>("launchType");
    QTest::addColumn<int>("toolId");
    QTest::addColumn<QString>("started"); // empty: nothing may start

    // Launch type 1 covers tools 1 to 3 and type 2 only tool 4; product 32 differs from 16 in
    // having no tool 1.
    QTest::newRow("data: drive monitor") << 16 << 1 << 1 << "Spindlewarde";
    QTest::newRow("data: video repair") << 16 << 1 << 2 << "Kinoveld";
    QTest::newRow("data: photo repair") << 16 << 1 << 3 << "Mendolith";
    QTest::newRow("data: tool 4 as a repair tool") << 16 << 1 << 4 << "";
    QTest::newRow("data: recovery drive creator") << 16 << 2 << 4 << "Bootwright";
    QTest::newRow("data: tool 1 as recovery drive creator") << 16 << 2 << 1 << "";
    QTest::newRow("photo: no drive monitor") << 32 << 1 << 1 << "";
    QTest::newRow("photo: video repair") << 32 << 1 << 2 << "Kinoveld";
    QTest::newRow("photo: photo repair") << 32 << 1 << 3 << "Mendolith";
    QTest::newRow("photo: recovery drive creator") << 32 << 2 << 4 << "Bootwright";
    QTest::newRow("unknown launch type") << 16 << 3 << 1 << "";
    QTest::newRow("unknown product") << 0 << 1 << 2 << "";
}

void TestHiddenCommand::launchMatrix()
{
    QFETCH(int, product);
    QFETCH(int, launchType);
    QFETCH(int, toolId);
    QFETCH(QString, started);

    QTemporaryDir appDir;
    QVERIFY(appDir.isValid());
    fakes::FakePlatformPaths paths;
    paths.applicationDir = appDir.path();
    fakes::FakeCompanionLauncher launcher;
    // Declared after the fakes they point to, so these are destroyed first.
    platform::ScopedPaths usePaths(&paths);
    platform::ScopedCompanions useLauncher(&launcher);

    const QString before = QDir::currentPath();
    gApp.Product = quint8(product);
    gApp.DriveMonitorExe = QStringLiteral("Spindlewarde.exe");
    gApp.VideoRepairExe = QStringLiteral("Kinoveld.exe");
    gApp.PhotoRepairExe = QStringLiteral("Mendolith.exe");
    gApp.BootableCreatorExe = QStringLiteral("Bootwright.exe");
    // The names set above end in .exe, but the expected program does not: product 32, type 1, tool
    // 2 must launch Kinoveld from appDir.
    const bool launched = StartCompanionTool(launchType, toolId);
    const QString after = QDir::currentPath();
    // A successful launch leaves the process in appDir, which is deleted when this function ends.
    // A failing QCOMPARE returns at once, so the directory is restored before the checks.
    QDir::setCurrent(before);
    gApp.Product = 0;

    QCOMPARE(launched, !started.isEmpty());
    if (started.isEmpty()) {
        QCOMPARE(launcher.launches.size(), size_t(0));
        QCOMPARE(after, before);
        return;
    }
    QCOMPARE(launcher.launches.size(), size_t(1));
    QCOMPARE(launcher.launches[0].program, appDir.path() + QLatin1Char('/') + started);
    QCOMPARE(launcher.launches[0].workingDir, appDir.path());
    // Canonical paths are compared because the temporary directory may be reached through a
    // symbolic link, which currentPath can report resolved.
    QCOMPARE(QFileInfo(after).canonicalFilePath(), QFileInfo(appDir.path()).canonicalFilePath());
}

QTEST_GUILESS_MAIN(TestHiddenCommand)
#include "tst_hidden_command.moc"
