// The notifier's hand-overs: recording stand-ins of the drive monitor and
// the main program in the program folder get exactly the argument lists
// (one argument whatever the model holds), a stand-in this user runs already
// suppresses the start, and Shut Down asks the system once per press:
// recorded through a stand-in power service, and through logind's own call
// on a private bus where no logind answers.
#include "notifier/NotifierLaunch.h"

#include "notifier/NotifierState.h"
#include "notifier/QWaitClass.h"
#include "notifier/WarningDialogs.h"
#include "platform/Platform.h"
#include "platform/SystemPower.h"
#include "FakePlatform.h"
#include "PrivateBus.h"

#include <QDBusConnection>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A program that writes its arguments, each ended by a zero byte, into
// "<itself>.argv" (through a temporary name, so a reader sees all or
// nothing).
void WriteRecorder(const QString &path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n"
               "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$0.argv.part\"\n"
               "mv \"$0.argv.part\" \"$0.argv\"\n");
    file.close();
    QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
}

QStringList RecordedArguments(const QString &program)
{
    QFile file(program + QStringLiteral(".argv"));
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("<none>")};
    QStringList arguments;
    const QByteArray all = file.readAll();
    for (const QByteArray &argument : all.split('\0'))
        arguments << QString::fromUtf8(argument);
    arguments.removeLast(); // after the last zero byte
    return arguments;
}

class RecordingPower final : public platform::SystemPower
{
public:
    int calls = 0;
    QString answer;
    QString PowerOff() override
    {
        ++calls;
        return answer;
    }
};

} // namespace

class TestNotifierLaunch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cloneDisk_data();
    void cloneDisk();
    void recoverDataAndDriveMonitor();
    void runningCompanionIsNotStartedAgain();
    void shutDownOncePerPress_data();
    void shutDownOncePerPress();
    void noLogindOnTheBus();

private:
    QTemporaryDir m_config;
    QTemporaryDir m_programs;
    fakes::FakePlatformPaths m_paths;
    // No disks: the controller's polls find nothing to ask.
    fakes::FakeDiskEnumerator m_disks;
};

void TestNotifierLaunch::initTestCase()
{
    QVERIFY(m_config.isValid());
    QVERIFY(m_programs.isValid());
    qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
    m_paths.applicationDir = m_programs.path();
    m_paths.tempDir = m_programs.path();
    platform::SetPaths(&m_paths);
    platform::SetDisks(&m_disks);
    WriteRecorder(m_programs.filePath(QStringLiteral("Spindlewarde")));
    WriteRecorder(m_programs.filePath(QStringLiteral("Salvorix")));
}

void TestNotifierLaunch::init()
{
    for (const char *name : {"Spindlewarde.argv", "Salvorix.argv"})
        QFile::remove(m_programs.filePath(QLatin1String(name)));
}

void TestNotifierLaunch::cloneDisk_data()
{
    QTest::addColumn<QString>("diskName");
    QTest::addColumn<QString>("argument");

    QTest::newRow("model with blanks") << "VZR HDD  1000 " << "CloneDisk####VZRHDD1000";
    QTest::newRow("quotes, shell words, non-ASCII")
        << "Zürich \"Q\" 'x' $(true) ; ディスク " << "CloneDisk####Zürich\"Q\"'x'$(true);ディスク";
    QTest::newRow("no model") << "" << "CloneDisk####";
}

void TestNotifierLaunch::cloneDisk()
{
    QFETCH(QString, diskName);
    QFETCH(QString, argument);
    HealthWarning warning;
    warning.m_DiskName = diskName;
    warning.show();
    QTest::mouseClick(warning.CloneButton, Qt::LeftButton);
    QVERIFY(warning.isHidden());
    const QString program = m_programs.filePath(QStringLiteral("Spindlewarde"));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(program + QStringLiteral(".argv")), 30000);
    QCOMPARE(RecordedArguments(program), QStringList{argument});
    // The dialog keeps the name without blanks.
    QCOMPARE(warning.m_DiskName, argument.mid(13));
}

void TestNotifierLaunch::recoverDataAndDriveMonitor()
{
    HealthWarning warning;
    warning.m_DiskName = QStringLiteral("VZR HDD");
    warning.show();
    QTest::mouseClick(warning.RecoverData, Qt::LeftButton);
    QVERIFY(warning.isHidden());
    const QString salvorix = m_programs.filePath(QStringLiteral("Salvorix"));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(salvorix + QStringLiteral(".argv")), 30000);
    QCOMPARE(RecordedArguments(salvorix), QStringList());

    // The tray's "Go to Spindlewarde": the drive monitor without arguments.
    QWaitClass controller;
    controller.OnLaunchApplication();
    const QString monitor = m_programs.filePath(QStringLiteral("Spindlewarde"));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(monitor + QStringLiteral(".argv")), 30000);
    QCOMPARE(RecordedArguments(monitor), QStringList());
}

void TestNotifierLaunch::runningCompanionIsNotStartedAgain()
{
    // A copy of sleep under the drive monitor's name, run by this user.
    QTemporaryDir folder;
    const QString program = folder.filePath(QStringLiteral("Spindlewarde"));
    QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), program));
    QProcess running;
    running.start(program, {QStringLiteral("600")});
    QVERIFY(running.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(IsCompanionRunning(program), 30000);

    fakes::FakePlatformPaths paths;
    paths.applicationDir = folder.path();
    platform::ScopedPaths usePaths(&paths);
    fakes::FakeCompanionLauncher launcher;
    platform::ScopedCompanions useLauncher(&launcher);
    HealthWarning warning;
    warning.m_DiskName = QStringLiteral("VZR HDD");
    warning.show();
    QTest::mouseClick(warning.CloneButton, Qt::LeftButton);
    QVERIFY(warning.isHidden());
    QWaitClass controller;
    controller.OnLaunchApplication();
    QVERIFY(launcher.launches.empty());
    // Salvorix does not run: it is started, by its absolute path.
    QTest::mouseClick(warning.RecoverData, Qt::LeftButton);
    QCOMPARE(int(launcher.launches.size()), 1);
    QCOMPARE(launcher.launches[0].program, folder.filePath(QStringLiteral("Salvorix")));
    QCOMPARE(launcher.launches[0].workingDir, folder.path());

    running.kill();
    QVERIFY(running.waitForFinished());
    // Ended, it is started again.
    controller.OnLaunchApplication();
    QCOMPARE(int(launcher.launches.size()), 2);
    QCOMPARE(launcher.launches[1].program, program);
    QCOMPARE(launcher.launches[1].arguments, QStringList());
}

void TestNotifierLaunch::shutDownOncePerPress_data()
{
    QTest::addColumn<bool>("shutDownDialog"); // else the temperature warning
    QTest::addColumn<QString>("answer");
    QTest::newRow("temperature warning") << false << "";
    QTest::newRow("shut-down warning") << true << "";
    QTest::newRow("refused") << true << "The system refused to shut down. Not authorized.";
}

void TestNotifierLaunch::shutDownOncePerPress()
{
    QFETCH(bool, shutDownDialog);
    QFETCH(QString, answer);
    RecordingPower power;
    power.answer = answer;
    platform::SetPower(&power);
    {
        QWaitClass controller;
        TemperatureWarningBase *dialog = shutDownDialog
                                             ? static_cast<TemperatureWarningBase *>(controller.ShutDownWarningDialog())
                                             : static_cast<TemperatureWarningBase *>(controller.SmartWarningDialog());
        QPushButton *button = shutDownDialog ? controller.ShutDownWarningDialog()->ShutDownButton
                                             : controller.SmartWarningDialog()->ShutDownButton;
        QLabel *text = shutDownDialog ? controller.ShutDownWarningDialog()->WarningTxtLbl
                                      : controller.SmartWarningDialog()->WarningTxtLbl;
        const QString warningText = text->text();
        dialog->show();
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(power.calls, 1);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(power.calls, 2);
        // The dialog stays; a refusal is said there, until it is hidden.
        QVERIFY(dialog->isVisible());
        QCOMPARE(text->text(), answer.isEmpty() ? warningText : answer);
        dialog->hide();
        QCOMPARE(text->text(), warningText);
        // Hiding asks nothing more.
        QCOMPARE(power.calls, 2);
    }
    platform::SetPower(nullptr);
}

void TestNotifierLaunch::noLogindOnTheBus()
{
    PrivateBus bus;
    if (!bus.Start())
        QSKIP("dbus-daemon cannot start here");
    const QDBusConnection connection = QDBusConnection::connectToBus(bus.Address(), QStringLiteral("notifier-power"));
    QVERIFY(connection.isConnected());
    platform::LogindSystemPower power(connection);
    QCOMPARE(power.PowerOff(), QString::fromLatin1(platform::SystemPower::kNotAvailableText));

    // Through the notifier: the dialog says so, nothing is called a success.
    platform::SetPower(&power);
    {
        QWaitClass controller;
        ShutDownWarning *dialog = controller.ShutDownWarningDialog();
        dialog->show();
        QTest::mouseClick(dialog->ShutDownButton, Qt::LeftButton);
        QCOMPARE(dialog->WarningTxtLbl->text(), QStringLiteral("Shut down is not available on this system."));
    }
    platform::SetPower(nullptr);
    QDBusConnection::disconnectFromBus(QStringLiteral("notifier-power"));
}

QTEST_MAIN(TestNotifierLaunch)
#include "tst_notifier_launch.moc"
