// Starting a program again as root through pkexec: which command pkexec is
// given (the installed polkit actions, parsed from the policy the install
// writes), the watch that tells a started program from a refused request
// (stand-in pkexec scripts on PATH), and the folders of the user pkexec
// started it for.
#include "platform/AdministratorStart.h"
#include "platform/InvokingUser.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Creates or empties the file at path and reports a failed open, a short write or a refused mode
// as false. With the default empty permissions the mode stays as the system made it.
bool WriteFile(const QString &path, const QByteArray &bytes, QFile::Permissions permissions = {})
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return false;
    // Closing flushes the buffered bytes, so the content is complete on disk before the mode
    // changes and before another program reads or runs the file.
    file.close();
    return permissions == QFile::Permissions() || file.setPermissions(permissions);
}

// The policy the install writes for programs in `bindir`.
QByteArray InstalledPolicy(const QString &bindir)
{
    // SX_SOURCE_DIR has to point at the source tree. An unreadable template gives empty bytes
    // here, which the caller has to check for.
    QFile source(qEnvironmentVariable("SX_SOURCE_DIR") + QStringLiteral("/resources/desktop/example.salvorix.policy.in"));
    if (!source.open(QIODevice::ReadOnly))
        return {};
    return source.readAll().replace("@SX_BINDIR@", bindir.toUtf8());
}

// PATH holding only `folder` while it lives.
class ScopedPath
{
public:
    // The member is initialised before the body runs, so the old PATH is saved before it is
    // replaced. Scripts run under it have to name tools outside the folder by full path, as the
    // rows with /bin/sleep do.
    explicit ScopedPath(const QString &folder) : m_before(qgetenv("PATH")) { qputenv("PATH", QFile::encodeName(folder)); }
    ~ScopedPath() { qputenv("PATH", m_before); }

private:
    QByteArray m_before;
};

} // namespace

// Qt Test runs the private slots as tests and calls the slot of the same name ending in _data
// first to fill its rows. QFETCH finds a column by name and type, so both have to match the
// addColumn call.
class TestAdministratorStart : public QObject
{
    Q_OBJECT
private slots:
    void installedPolicyNamesEachProgram_data();
    void installedPolicyNamesEachProgram();
    void pkexecArguments_data();
    void pkexecArguments();
    void watchTellsStartedFromRefused_data();
    void watchTellsStartedFromRefused();
    void invoker_data();
    void invoker();
    void writtenFilesGoToTheUser();
};

void TestAdministratorStart::installedPolicyNamesEachProgram_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("named");
    for (const char *program : {"Salvorix", "Lumarine", "SalvorixForensic", "Spindlewarde", "Bootwright"})
        QTest::newRow(program) << QString::fromLatin1(program) << true;
    // The photo and video repair programs never run as root.
    QTest::newRow("Mendolith") << "Mendolith" << false;
    // An absolute path is used as it is, while the bare names above get /opt/sx/bin/ put in front.
    QTest::newRow("another prefix's Salvorix") << "/usr/local/bin/Salvorix" << false;
}

// The action file as installed for /opt/sx/bin (QXmlStreamReader on the
// real template), and a file of another name beside it that is not read.
void TestAdministratorStart::installedPolicyNamesEachProgram()
{
    QFETCH(QString, program);
    QFETCH(bool, named);
    QTemporaryDir actions;
    QVERIFY(actions.isValid());
    const QByteArray policy = InstalledPolicy(QStringLiteral("/opt/sx/bin"));
    // Guards the rows that expect false: with an empty or unreplaced policy they would pass for
    // the wrong reason. The closing < shows that the path ends there and is not the start of a
    // longer one.
    QVERIFY(policy.contains("/opt/sx/bin/Salvorix<"));
    QVERIFY(WriteFile(actions.filePath(QStringLiteral("example.salvorix.policy")), policy));
    // This file does name /usr/local/bin/Salvorix, so the row for the other prefix would turn true
    // if files not ending in .policy were read.
    QVERIFY(WriteFile(actions.filePath(QStringLiteral("other.policy.bak")),
                      InstalledPolicy(QStringLiteral("/usr/local/bin"))));
    const QString path = program.startsWith(QLatin1Char('/')) ? program : QStringLiteral("/opt/sx/bin/") + program;
    QCOMPARE(platform::PolkitActionNames(actions.path(), path), named);
    // A folder that does not exist counts as naming nothing, even for a program the real folder
    // names.
    QVERIFY(!platform::PolkitActionNames(actions.filePath(QStringLiteral("missing")), path));
}

void TestAdministratorStart::pkexecArguments_data()
{
    QTest::addColumn<bool>("actionNamesIt");
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QStringList>("expected");
    const QString program = QStringLiteral("/usr/bin/Salvorix");
    // When an action names the program, the arguments are the program alone and the display
    // variables are left out of them.
    QTest::newRow("installed action") << true << QStringList{"DISPLAY=:0", "XAUTHORITY=/run/user/1000/x"}
                                      << QStringList{program};
    // pkexec starts programs with a reduced environment, so env has to set the display again. HOME
    // is in the input and must not be passed on.
    QTest::newRow("no action: the display named")
        << false << QStringList{"DISPLAY=:0", "XAUTHORITY=/run/user/1000/x", "HOME=/home/u"}
        << QStringList{"env", "DISPLAY=:0", "XAUTHORITY=/run/user/1000/x", program};
    // An empty XAUTHORITY is treated like a missing one: DISPLAY=:1 is passed, but no bare
    // "XAUTHORITY=" follows it.
    QTest::newRow("no action, no authority file") << false << QStringList{"DISPLAY=:1", "XAUTHORITY="}
                                                  << QStringList{"env", "DISPLAY=:1", program};
}

void TestAdministratorStart::pkexecArguments()
{
    QFETCH(bool, actionNamesIt);
    QFETCH(QStringList, environment);
    QFETCH(QStringList, expected);
    // Starts empty instead of from the system environment, so the display of the session running
    // the test cannot change the result.
    QProcessEnvironment env;
    // Splits at the first equals sign: field 0 is the name and everything from field 1 on is the
    // value, so "XAUTHORITY=" is inserted with an empty value.
    for (const QString &pair : environment)
        env.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
    QCOMPARE(platform::PkexecArguments(QStringLiteral("/usr/bin/Salvorix"), actionNamesIt, env), expected);
}

void TestAdministratorStart::watchTellsStartedFromRefused_data()
{
    QTest::addColumn<QByteArray>("stand_in"); // empty: no pkexec on PATH
    QTest::addColumn<bool>("started");
    QTest::addColumn<QString>("said");
    // pkexec hands over by starting the program in its own process.
    QTest::newRow("authorised") << QByteArray("exec /bin/sleep 10\n") << true << "";
    // The script stays alive for half a second before it fails, like a password dialog that is
    // then dismissed. A watch that took a process still running for a started program would fail
    // this row.
    QTest::newRow("password not given") << QByteArray("/bin/sleep 0.5; exit 126\n") << false
                                        << "was not started as administrator";
    QTest::newRow("refused at once") << QByteArray("exit 127\n") << false << "was not started as administrator";
    QTest::newRow("no pkexec") << QByteArray() << false << "pkexec is not installed";
}

void TestAdministratorStart::watchTellsStartedFromRefused()
{
    QFETCH(QByteArray, stand_in);
    QFETCH(bool, started);
    QFETCH(QString, said);
    QTemporaryDir bin;
    QVERIFY(bin.isValid());
    const QString record = bin.filePath(QStringLiteral("args"));
    // The script records its process id and then its arguments, one per line, before the row's own
    // line runs. The exec in the first row keeps that id, so the .pid file then names the running
    // sleep.
    if (!stand_in.isEmpty())
        QVERIFY(WriteFile(bin.filePath(QStringLiteral("pkexec")),
                          "#!/bin/sh\necho $$ > " + QFile::encodeName(record) + ".pid\nprintf '%s\\n' \"$@\" > "
                              + QFile::encodeName(record) + "\n" + stand_in,
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    ScopedPath path(bin.path());
    platform::AdministratorStart start;
    // Both spies are connected before Start, so a signal sent from inside that call is counted
    // too.
    QSignalSpy startedSpy(&start, &platform::AdministratorStart::Started);
    QSignalSpy failedSpy(&start, &platform::AdministratorStart::Failed);
    const QString program = QStringLiteral("/nowhere/bin/Salvorix");
    // Start returns false when there is no pkexec to run, but Failed is still expected to carry
    // the message. A refusal by pkexec comes later, so Start returns true for it.
    QCOMPARE(start.Start(program), !stand_in.isEmpty());
    // Runs the event loop until one of the two signals has arrived; the next check tells which one
    // it was.
    QTRY_COMPARE_WITH_TIMEOUT(startedSpy.size() + failedSpy.size(), 1, 20000);
    QCOMPARE(startedSpy.size(), started ? 1 : 0);
    QVERIFY(!start.Waiting());
    if (!started)
        QVERIFY2(failedSpy.at(0).at(0).toString().contains(said), qPrintable(failedSpy.at(0).at(0).toString()));
    // The script wrote the record before it slept, exited or handed over, so it can be read once a
    // signal is in.
    if (!stand_in.isEmpty()) {
        // No installed action names the program: env with the display, then it.
        QFile args(record);
        QVERIFY(args.open(QIODevice::ReadOnly));
        const QStringList asked = QString::fromUtf8(args.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The first and last arguments alone are fixed; how many display variables stand between
        // them depends on the session the test runs in.
        QCOMPARE(asked.first(), QStringLiteral("env"));
        QCOMPARE(asked.last(), program);
        // Command() begins with the command itself, so dropping its first entry leaves what the
        // script received.
        QCOMPARE(start.Command().mid(1), asked);
    }
    if (started) {
        // The sleep would outlive the test by several seconds, so it is ended through the recorded
        // process id.
        QFile pid(record + QStringLiteral(".pid"));
        QVERIFY(pid.open(QIODevice::ReadOnly));
        ::kill(pid_t(pid.readAll().trimmed().toLongLong()), SIGTERM);
    }
}

void TestAdministratorStart::invoker_data()
{
    QTest::addColumn<uint>("euid");
    QTest::addColumn<QString>("pkexecUid"); // "-": not set
    QTest::addColumn<QString>("home");      // what the look-up gives; "-": no such user
    QTest::addColumn<QString>("expected");  // the invoker's home, empty for none
    // The trailing slash is removed: "/home/ada/" comes back as "/home/ada", so paths built by
    // appending "/.config" have a single slash.
    QTest::newRow("root for uid 1000") << 0u << "1000" << "/home/ada/" << "/home/ada";
    QTest::newRow("not root") << 1000u << "1000" << "/home/ada" << "";
    QTest::newRow("root, not through pkexec") << 0u << "-" << "/home/ada" << "";
    QTest::newRow("root for root") << 0u << "0" << "/root" << "";
    // The whole text has to be a number; reading the leading digits would wrongly give uid 1000.
    QTest::newRow("not a number") << 0u << "1000x" << "/home/ada" << "";
    QTest::newRow("no such user") << 0u << "4242" << "-" << "";
    // With / as the home, every absolute path would count as lying inside it.
    QTest::newRow("home is /") << 0u << "1000" << "/" << "";
    QTest::newRow("relative home") << 0u << "1000" << "home/ada" << "";
}

void TestAdministratorStart::invoker()
{
    QFETCH(uint, euid);
    QFETCH(QString, pkexecUid);
    QFETCH(QString, home);
    QFETCH(QString, expected);
    QProcessEnvironment env;
    if (pkexecUid != QLatin1String("-"))
        env.insert(QStringLiteral("PKEXEC_UID"), pkexecUid);
    // Stands in for the system's user database, so the rows do not depend on which accounts exist
    // on the machine.
    const auto lookUp = [home](uid_t uid) -> std::optional<platform::InvokingUser> {
        if (home == QLatin1String("-"))
            return std::nullopt;
        return platform::InvokingUser{uid, gid_t(uid + 1), home};
    };
    const std::optional<platform::InvokingUser> user = platform::InvokerOf(env, uid_t(euid), lookUp);
    // No invoker becomes a null string, which Qt compares as equal to the empty text in the rows.
    QCOMPARE(user ? user->home : QString(), expected);
    if (!user)
        return;
    QCOMPARE(user->uid, uid_t(pkexecUid.toUInt()));
    // The user's settings and folders; caches and the runtime folder root's.
    const QMap<QString, QString> variables = platform::InvokerEnvironment(*user, QStringLiteral("/root"),
                                                                          QStringLiteral("/run/user/0"));
    QCOMPARE(variables.value(QStringLiteral("HOME")), expected);
    QCOMPARE(variables.value(QStringLiteral("XDG_CONFIG_HOME")), expected + QStringLiteral("/.config"));
    QCOMPARE(variables.value(QStringLiteral("XDG_CACHE_HOME")), QStringLiteral("/root/.cache"));
    // The data folder stays with root like the caches, although the settings folder above is the
    // user's.
    QCOMPARE(variables.value(QStringLiteral("XDG_DATA_HOME")), QStringLiteral("/root/.local/share"));
    QCOMPARE(variables.value(QStringLiteral("XDG_RUNTIME_DIR")), QStringLiteral("/run/user/0"));
}

// A settings file root wrote into the user's home, with the folders root
// made for it, goes to the user; the home, a folder the user already owns
// and what lies outside the home stay as they are.
void TestAdministratorStart::writtenFilesGoToTheUser()
{
    if (::geteuid() != 0)
        QSKIP("needs root to give files to another user");
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString home = root.filePath(QStringLiteral("home"));
    QVERIFY(QDir().mkpath(home + QStringLiteral("/.config/Vorlith")));
    QVERIFY(QDir().mkpath(home + QStringLiteral("/kept")));
    const uid_t user = 65534;
    const gid_t group = 65534;
    // The folder goes to a third id, 65535, which is neither root nor the invoker, so any change
    // of its owner shows below.
    QCOMPARE(::chown(QFile::encodeName(home + QStringLiteral("/kept")).constData(), user + 1, group), 0);
    const QString ini = home + QStringLiteral("/.config/Vorlith/Salvorix.ini");
    const QString keptFile = home + QStringLiteral("/kept/notes.txt");
    const QString outside = root.filePath(QStringLiteral("outside.txt"));
    for (const QString &file : {ini, keptFile, outside})
        QVERIFY(WriteFile(file, "x"));
    const platform::InvokingUser invoker{user, group, home};
    for (const QString &file : {ini, keptFile, outside})
        platform::GiveToUser(file, invoker);
    const auto owner = [](const QString &path) {
        // lstat reads the entry itself without following a link. A failed call gives uid_t(-1),
        // which matches none of the expected owners.
        struct stat info{};
        return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_uid : uid_t(-1);
    };
    QCOMPARE(owner(ini), user);
    QCOMPARE(owner(home + QStringLiteral("/.config/Vorlith")), user);
    QCOMPARE(owner(home + QStringLiteral("/.config")), user);
    // The change of owner climbs from the file through Vorlith and .config and ends below the home
    // itself.
    QCOMPARE(owner(home), uid_t(0));
    // The file changes hands even though the folder holding it does not.
    QCOMPARE(owner(keptFile), user);
    QCOMPARE(owner(home + QStringLiteral("/kept")), user + 1);
    QCOMPARE(owner(outside), uid_t(0));
}

// Supplies main with a QCoreApplication, so the signals and timed waits work without a display.
QTEST_GUILESS_MAIN(TestAdministratorStart)
#include "tst_administrator_start.moc"
