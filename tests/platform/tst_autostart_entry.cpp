// The login start entry of a program: desktop-file-validate accepts it, gio
// launches it with a path holding blanks and quotes as one program and one
// argument (a percent sign is doubled), writing twice leaves one entry, removing twice is no error, and
// a write that fails keeps the entry that was there.
#include "platform/AutostartEntry.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {

// A file that cannot be opened reads as empty, so callers compare with text that is known not to
// be empty.
QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A stand-in program that records its argument count and arguments.
QString MakeRecorder(const QString &folder, const QString &record)
{
    QDir().mkpath(folder);
    const QString program = folder + QStringLiteral("/Healthwisp");
    QFile script(program);
    script.open(QIODevice::WriteOnly);
    // printf repeats its format for each argument, so one argument gives "1|Schedular|". The text
    // goes to a .part file first and is then moved, so a test waiting for the record to appear
    // never reads half of it.
    script.write("#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > \"$0.part\"\nmv \"$0.part\" '" + record.toUtf8() + "'\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return program;
}

} // namespace

class TestAutostartEntry : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and each data row, so none of them sees an
    // entry left by another.
    void init();
    void entryIsValidAndLaunches_data();
    void entryIsValidAndLaunches();
    void writeTwiceRemoveTwice();
    void refusedProgram();
    void failedWriteKeepsEntry();

private:
    std::unique_ptr<QTemporaryDir> m_config;
};

void TestAutostartEntry::init()
{
    // Assigning the new folder deletes the one from the test before.
    m_config = std::make_unique<QTemporaryDir>();
    // The entry path is derived from this variable, which keeps the tests away from the real login
    // entries of whoever runs them.
    qputenv("XDG_CONFIG_HOME", m_config->path().toUtf8());
}

void TestAutostartEntry::entryIsValidAndLaunches_data()
{
    QTest::addColumn<QString>("folder");
    QTest::newRow("plain") << QStringLiteral("programs");
    QTest::newRow("blank") << QStringLiteral("Program Files/Zaro Roravuzo");
    // Holds the characters that need escaping inside a quoted Exec argument (double quote,
    // backtick, dollar sign and backslash), plus blanks and a single quote.
    QTest::newRow("reserved characters") << QStringLiteral("it's $HOME `x` \"q\" a\\b");
}

void TestAutostartEntry::entryIsValidAndLaunches()
{
    QFETCH(QString, folder);
    const QString entry = platform::AutostartEntry::EntryPath(QStringLiteral("Healthwisp"));
    QCOMPARE(entry, m_config->path() + QStringLiteral("/autostart/Healthwisp.desktop"));
    const QString record = m_config->filePath(QStringLiteral("arguments.txt"));
    const QString program = MakeRecorder(m_config->filePath(folder), record);
    QVERIFY(platform::AutostartEntry::Write(QStringLiteral("Healthwisp"), program, {QStringLiteral("Schedular")}));
    const QByteArray text = ReadAll(entry);
    QVERIFY(text.startsWith("[Desktop Entry]\nType=Application\nName=Healthwisp\nExec="));
    QVERIFY(text.contains("\nTerminal=false\n"));

    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    // A skip leaves the function, so the launch below is not tried either; the checks on the text
    // have already run.
    if (validator.isEmpty())
        QSKIP("desktop-file-validate (desktop-file-utils) is not installed");
    QProcess validate;
    validate.start(validator, {entry});
    QVERIFY(validate.waitForFinished(60000));
    const QByteArray complaints = validate.readAllStandardOutput() + validate.readAllStandardError();
    // Any output fails the test, so a mere warning with exit code 0 is not accepted.
    QVERIFY2(validate.exitCode() == 0 && complaints.isEmpty(), complaints.constData());

    const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
    if (gio.isEmpty())
        QSKIP("gio (libglib2.0-bin) is not installed");
    QProcess launch;
    launch.setStandardInputFile(QProcess::nullDevice());
    launch.start(gio, {QStringLiteral("launch"), entry});
    QVERIFY(launch.waitForFinished(60000));
    QVERIFY2(launch.exitCode() == 0, launch.readAllStandardError().constData());
    // gio does not wait for the program it launches, so the record may appear after gio has ended.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(record), 60000);
    // A count of 1 shows that the path was not split at its blanks and that the argument arrived
    // whole.
    QCOMPARE(ReadAll(record), QByteArray("1|Schedular|"));
}

void TestAutostartEntry::writeTwiceRemoveTwice()
{
    const QString program = QStringLiteral("/opt/suite/Healthwisp");
    QVERIFY(platform::AutostartEntry::Write(QStringLiteral("Healthwisp"), program, {QStringLiteral("Schedular")}));
    QVERIFY(platform::AutostartEntry::Write(QStringLiteral("Healthwisp"), program, {QStringLiteral("Schedular")}));
    const QDir folder(m_config->filePath(QStringLiteral("autostart")));
    // Hidden files are listed too, so a temporary file left behind by writing would show up here.
    QCOMPARE(folder.entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Healthwisp.desktop")});
    QCOMPARE(ReadAll(folder.filePath(QStringLiteral("Healthwisp.desktop"))),
             platform::AutostartEntry::EntryText(QStringLiteral("Healthwisp"), program, {QStringLiteral("Schedular")}));
    QVERIFY(platform::AutostartEntry::Remove(QStringLiteral("Healthwisp")));
    QVERIFY(!QFile::exists(folder.filePath(QStringLiteral("Healthwisp.desktop"))));
    // The entry is already gone, and removing it again still reports success.
    QVERIFY(platform::AutostartEntry::Remove(QStringLiteral("Healthwisp")));
    // The percent sign is doubled because Exec uses it to start a field code; a path without other
    // special characters gets no quotes.
    QCOMPARE(platform::AutostartEntry::QuoteExecArgument(QStringLiteral("/a/100%")), QStringLiteral("/a/100%%"));
}

void TestAutostartEntry::refusedProgram()
{
    // A relative program would be looked up at login; a line break would
    // add keys of its own.
    QVERIFY(!platform::AutostartEntry::Write(QStringLiteral("Healthwisp"), QStringLiteral("Healthwisp"), {}));
    // This path is absolute, so the line break is the one reason left to refuse it.
    QVERIFY(!platform::AutostartEntry::Write(QStringLiteral("Healthwisp"), QStringLiteral("/opt/x\nExec=/bin/rm"), {}));
    QVERIFY(!QFile::exists(platform::AutostartEntry::EntryPath(QStringLiteral("Healthwisp"))));
}

void TestAutostartEntry::failedWriteKeepsEntry()
{
    const QString entry = platform::AutostartEntry::EntryPath(QStringLiteral("Healthwisp"));
    // This write also creates the autostart folder, whose permissions are changed below.
    QVERIFY(platform::AutostartEntry::Write(QStringLiteral("Healthwisp"), QStringLiteral("/old/Healthwisp"), {}));
    const QByteArray before = ReadAll(entry);
    const QString folder = m_config->filePath(QStringLiteral("autostart"));
    // Root is not held back by folder permissions, so the failure cannot be brought about that
    // way.
    if (geteuid() != 0) {
        // Without write permission no file can be created or renamed in the folder, while the
        // existing entry stays readable.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
        QVERIFY(!platform::AutostartEntry::Write(QStringLiteral("Healthwisp"), QStringLiteral("/new/Healthwisp"), {}));
        // Write permission has to come back so that the temporary folder can be deleted
        // afterwards.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The entry still has to hold the text for /old/Healthwisp, byte for byte, not an empty or
        // partly written file.
        QCOMPARE(ReadAll(entry), before);
    }
    else
        QSKIP("root writes into any folder");
}

QTEST_GUILESS_MAIN(TestAutostartEntry)
#include "tst_autostart_entry.moc"
