// The system rows of the About boxes: the Windows rule as one pure
// function, and this system's own name and version otherwise.
#include "FakePlatform.h"
#include "FakeDesktop.h"
#include "platform/WindowsVersion.h"

#include <QSysInfo>
#include <QtTest>

class TestSystemRows : public QObject
{
    Q_OBJECT
private slots:
    void windowsRule_data();
    void windowsRule();
    void thisSystem();
    void windowsBuildFromTheLayer();
};

void TestSystemRows::windowsRule_data()
{
    // The first five columns are the input, a build number and two name and version pairs; the
    // last two are the rows expected.
    QTest::addColumn<quint32>("build");
    QTest::addColumn<QString>("firstName");
    QTest::addColumn<QString>("firstVersion");
    QTest::addColumn<QString>("secondName");
    QTest::addColumn<QString>("secondVersion");
    QTest::addColumn<QString>("system");
    QTest::addColumn<QString>("version");
    // The last build under the limit: the first pair passes through unchanged.
    QTest::newRow("21995 is Windows 10") << 21995u << "Windows 10 Pro" << "6.3" << "Windows" << "6.2"
                                         << "Windows 10 Pro" << "6.3";
    // From 21996 on, "Windows 10" in the name turns into "Windows 11", and the version is the
    // build number unless the build has a release name, as 22000 and 22621 do below.
    QTest::newRow("21996 is Windows 11") << 21996u << "Windows 10 Pro" << "6.3" << "Windows" << "6.2"
                                         << "Windows 11 Pro" << "21996";
    QTest::newRow("22000 is 21H2") << 22000u << "Windows 10 Home" << "6.3" << "" << "" << "Windows 11 Home" << "21H2";
    // The name is found without regard to case and comes out with a capital W.
    QTest::newRow("22621 is 22H2") << 22621u << "windows 10 Enterprise" << "6.3" << "" << ""
                                   << "Windows 11 Enterprise" << "22H2";
    QTest::newRow("another build") << 22631u << "Windows 10 Pro" << "6.3" << "" << "" << "Windows 11 Pro"
                                   << "22631";
    // A first name of 6 characters gives way to the second key, however short.
    QTest::newRow("6 characters, old") << 19045u << "Win 10" << "6.3" << "Win" << "6.1" << "Win" << "6.1";
    QTest::newRow("7 characters, old") << 19045u << "Win 10x" << "6.3" << "Win" << "6.1" << "Win 10x" << "6.3";
    // The choice of the pair comes before the renaming: "Win 10" is too short, so "Windows 10
    // Education" is taken and then becomes "Windows 11 Education".
    QTest::newRow("6 characters, 11") << 22000u << "Win 10" << "6.3" << "Windows 10 Education" << "6.1"
                                      << "Windows 11 Education" << "21H2";
    QTest::newRow("names missing") << 19045u << "" << "" << "" << "" << "" << "";
}

void TestSystemRows::windowsRule()
{
    QFETCH(quint32, build);
    QFETCH(QString, firstName);
    QFETCH(QString, firstVersion);
    QFETCH(QString, secondName);
    QFETCH(QString, secondVersion);
    QFETCH(QString, system);
    QFETCH(QString, version);
    const platform::SystemRows rows =
        platform::WindowsSystemRows(build, firstName, firstVersion, secondName, secondVersion);
    QCOMPARE(rows.system, system);
    QCOMPARE(rows.version, version);
}

void TestSystemRows::thisSystem()
{
    const platform::LinuxSystemInfo system;
    const platform::SystemRows rows = platform::CurrentSystemRows(system);
    QCOMPARE(rows.system, QSysInfo::prettyProductName());
    const QString release = QSysInfo::productVersion();
    // Systems without a release number report "unknown", and the kernel version stands in for it
    // so that the row is not empty.
    QCOMPARE(rows.version, release == QLatin1String("unknown") ? QSysInfo::kernelVersion() : release);
    QVERIFY(!rows.version.isEmpty());
    QCOMPARE(system.ComputerName(), QSysInfo::machineHostName());
    // Starts with non-zero values so that a failed call can be seen to leave the build alone: it
    // is still 3 afterwards.
    platform::WindowsVersionInfo info{1, 2, 3};
    QVERIFY(!platform::GetWindowsVersion(info));
    QCOMPARE(info.build, 3u);
    // Even a minimum of 0 is not met, so a caller cannot mistake this system for some old Windows.
    QVERIFY(!platform::IsWindowsBuildAtLeast(0));
}

void TestSystemRows::windowsBuildFromTheLayer()
{
    fakes::FakeSystemInfo system;
    system.name = QStringLiteral("Windows 10 Pro");
    // A build number supplied by the system layer brings in the Windows rule even when the test
    // runs on Linux: 22621 turns the name into "Windows 11 Pro" and the version into "22H2".
    system.windowsBuild = 22621;
    const platform::SystemRows rows = platform::CurrentSystemRows(system);
    QCOMPARE(rows.system, QStringLiteral("Windows 11 Pro"));
    QCOMPARE(rows.version, QStringLiteral("22H2"));
}

QTEST_GUILESS_MAIN(TestSystemRows)
#include "tst_system_rows.moc"
