/*
 * Runs the platform layer against real temporary folders, INI files and child processes instead of
 * mocks. Path rules are checked through data tables, while the store, the folder operations and
 * the process runner are judged by what they leave on disk or running. The slots share no members,
 * but initTestCase() has to come first, because it moves the settings location that the store test
 * writes to and reads back. Temporary folders belong to the slot that makes them. The process
 * tests need a POSIX shell and pass facts back through small files written by the started scripts.
 */
#include "ProgramOutput.h"
#include "platform/HelpManual.h"
#include "platform/Platform.h"
#include "platform/PlatformPaths.h"
#include "platform/SuiteBuild.h"
#include "platform/TargetFiles.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <signal.h>

Q_DECLARE_METATYPE(platform::SettingsLocation)

class TestPlatform : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls these slots itself, initTestCase() before the others. A slot ending in _data
    // fills the table for the slot of the same name without that ending, so the two must be
    // renamed together.
    void initTestCase();
    void registryPathsBecomeStores_data();
    void registryPathsBecomeStores();
    void iniStoreKeepsValueNames();
    void siblingNames_data();
    void siblingNames();
    void applicationFolders();
    void dataFolderOfInstalledAndBuiltPrograms_data();
    void dataFolderOfInstalledAndBuiltPrograms();
    void companionStartsDetachedInWorkingDir();
    void missingCompanionIsReported();
    void targetFolderRemovesRenamesAndPatches();
    void processGroupEndsWithProgram_data();
    void processGroupEndsWithProgram();
};

// Test mode is process-wide and changes what QStandardPaths returns, so it has to be set before a
// store is opened or its file path is worked out.
void TestPlatform::initTestCase()
{
    // Keeps the INI files away from the real configuration folder.
    QStandardPaths::setTestModeEnabled(true);
}

void TestPlatform::registryPathsBecomeStores_data()
{
    QTest::addColumn<QString>("registryPath");
    QTest::addColumn<QString>("organisation");
    QTest::addColumn<QString>("application");

    const QString product = QStringLiteral("Salvorix/Zaro Roravuzo");
    // The hive, "Software" and "Wow6432Node" fall away, the last part becomes the application, and
    // what lies between is joined with a forward slash: here "Salvorix/Zaro Roravuzo" and
    // "Salvorix for Windows".
    QTest::newRow("product key") << R"(HKEY_LOCAL_MACHINE\Software\Wow6432Node\Salvorix\Zaro Roravuzo\Salvorix for Windows)"
                                 << product << "Salvorix for Windows";
    // The 32-bit view and the plain key must lead to the same store, so both rows expect the same
    // pair.
    QTest::newRow("same key without Wow6432Node") << R"(HKEY_LOCAL_MACHINE\Software\Salvorix\Zaro Roravuzo\Salvorix for Windows)"
                                                  << product << "Salvorix for Windows";
    QTest::newRow("user store") << R"(HKEY_CURRENT_USER\Software\Vorlith\DiroRavoreroZuzi)"
                                << "Vorlith" << "DiroRavoreroZuzi";
    // Nothing has to be stripped here: the first part is the organisation and the second the
    // application, with "/" accepted as separator.
    QTest::newRow("forward slashes, no hive") << "Vorlith/DataZozozudiGeometrySettings"
                                              << "Vorlith" << "DataZozozudiGeometrySettings";
    // An empty path gives two empty names, not an error.
    QTest::newRow("empty") << "" << "" << "";
}

void TestPlatform::registryPathsBecomeStores()
{
    QFETCH(QString, registryPath);
    QFETCH(QString, organisation);
    QFETCH(QString, application);
    const platform::SettingsLocation location = platform::SettingsLocationForRegistryPath(registryPath);
    QCOMPARE(location.organisation, organisation);
    QCOMPARE(location.application, application);
}

void TestPlatform::iniStoreKeepsValueNames()
{
    const platform::SettingsLocation location{QStringLiteral("Vorlith"), QStringLiteral("SxPlatformTest")};
    {
        // This handle goes out of scope at the end of the block, so the values checked afterwards
        // have to come back through a second Open().
        auto store = platform::Settings().Open(location);
        // A run that failed half-way can leave its file behind; without this the Contains() check
        // below would find the old value.
        store->Remove(QString()); // start from an empty store
        QVERIFY(!store->Contains(QStringLiteral("ResizeAppforDPI")));
        store->SetValue(QStringLiteral("ResizeAppforDPI"), true);
        store->SetValue(QStringLiteral("LanguageType"), 3);
        // The part before the slash becomes an INI section, which the raw text check for "[EN]"
        // relies on. The value has slashes and a space of its own and must come back unchanged.
        store->SetValue(QStringLiteral("EN/SupportLink"), QStringLiteral("https://example.invalid/a b"));
        store->SetValue(QStringLiteral("Obsolete"), 1);
        store->Remove(QStringLiteral("Obsolete"));
        QVERIFY(store->Sync());
    }
    auto reopened = platform::Settings().Open(location);
    QVERIFY(reopened->Value(QStringLiteral("ResizeAppforDPI")).toBool());
    QCOMPARE(reopened->Value(QStringLiteral("LanguageType")).toInt(), 3);
    QCOMPARE(reopened->Value(QStringLiteral("EN/SupportLink")).toString(),
             QStringLiteral("https://example.invalid/a b"));
    QVERIFY(!reopened->Contains(QStringLiteral("Obsolete")));
    // ThemeType is not written above, so the second argument supplies the answer.
    QCOMPARE(reopened->Value(QStringLiteral("ThemeType"), 0).toInt(), 0);

    // The organisation is the folder and the application the file name. Test mode redirects this
    // lookup as well, so both sides agree on the place.
    const QString file = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Vorlith/SxPlatformTest.ini");
    QFile ini(file);
    QVERIFY2(ini.open(QIODevice::ReadOnly), qPrintable(file));
    // The raw text is read too, because a round trip through the store alone would not show how
    // the names, the section and the boolean are spelled in the file.
    const QByteArray text = ini.readAll();
    QVERIFY(text.contains("ResizeAppforDPI=true"));
    QVERIFY(text.contains("[EN]"));
    ini.close();
    // Reached only when the checks above pass, since a failing QVERIFY leaves the slot at once.
    QFile::remove(file);
}

void TestPlatform::siblingNames_data()
{
    QTest::addColumn<QString>("windowsName");
    QTest::addColumn<QString>("name");
    QTest::newRow("exe") << "Spindlewarde.exe" << "Spindlewarde";
    // The suffix is matched without regard to case.
    QTest::newRow("upper case") << "Bootwright.EXE" << "Bootwright";
    QTest::newRow("no suffix") << "Kinoveld" << "Kinoveld";
    // Only a suffix at the very end counts: this name ends in ".bak" and so stays whole.
    QTest::newRow("dot inside") << "Mendolith.exe.bak" << "Mendolith.exe.bak";
}

void TestPlatform::siblingNames()
{
    QFETCH(QString, windowsName);
    QFETCH(QString, name);
    QCOMPARE(platform::SiblingProgramName(windowsName), name);
}

void TestPlatform::applicationFolders()
{
    const QString appDir = QFileInfo(QCoreApplication::applicationFilePath()).absolutePath();
    QCOMPARE(platform::Paths().ApplicationDir(), appDir);
    // This test is a program of the build tree: its data is the build folder's.
    const QString build = QDir::cleanPath(QString::fromUtf8(platform::BuildDataDir()));
    // The data folder checks below hold only for a program in the build tree, so this is checked
    // first and prints the folder on failure.
    QVERIFY2(platform::InBuildTree(appDir, build), qPrintable(appDir));
    QCOMPARE(platform::DataDir(), build);
    QCOMPARE(platform::Paths().TranslationDir(), build + QStringLiteral("/Translation"));
    QCOMPARE(platform::SignatureListPath(), build + QStringLiteral("/HeaderFile64.cfg"));
    QVERIFY(QFileInfo(platform::Paths().TempDir()).isDir());
}

// An installed program (<prefix>/bin) reads <prefix>/share/salvorix and
// its manual in <prefix>/share/doc/salvorix/manual; a program of the build
// tree (the build folder or below it, as benches and tests are) reads the
// build folder; any other program its own folder. The manual of a program
// that is not installed is "manual" in its own folder (the build's programs
// are in the build folder).
void TestPlatform::dataFolderOfInstalledAndBuiltPrograms_data()
{
    // The paths are relative to a temporary root: the folders to create, the program's folder,
    // then the data and manual folders expected for it.
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QString>("programDir");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("manual");
    QTest::newRow("installed") << QStringList{"usr/bin", "usr/share/salvorix", "usr/share/doc/salvorix/manual"}
                               << "usr/bin" << "usr/share/salvorix" << "usr/share/doc/salvorix/manual";
    // The program lies below the build folder, yet the share/salvorix folder next to its bin
    // decides: the installed layout is looked at before the build tree.
    QTest::newRow("installed in the build tree")
        << QStringList{"build/p/bin", "build/p/share/salvorix", "build/p/share/doc/salvorix/manual"} << "build/p/bin"
        << "build/p/share/salvorix" << "build/p/share/doc/salvorix/manual";
    QTest::newRow("build folder") << QStringList{"build"} << "build" << "build" << "build/manual";
    // Data and manual part ways here: the data comes from the build folder, the manual path from
    // the program's own folder.
    QTest::newRow("bench of the build") << QStringList{"build/bench"} << "build/bench" << "build" << "build/bench/manual";
    // "build-other" begins with the text "build", so a bare prefix comparison would wrongly count
    // it as part of the build tree.
    QTest::newRow("sibling named like the build") << QStringList{"build", "build-other"} << "build-other"
                                                  << "build-other" << "build-other/manual";
    QTest::newRow("share without salvorix")
        << QStringList{"build", "usr/bin", "usr/share/other"} << "usr/bin" << "usr/bin" << "usr/bin/manual";
    // With a plain file in the place of share/salvorix the program does not count as installed and
    // falls back to its own folder.
    QTest::newRow("salvorix a file") << QStringList{"build", "usr/bin", "usr/share"} << "usr/bin" << "usr/bin"
                                     << "usr/bin/manual";
}

void TestPlatform::dataFolderOfInstalledAndBuiltPrograms()
{
    QFETCH(QStringList, folders);
    QFETCH(QString, programDir);
    QFETCH(QString, expected);
    QFETCH(QString, manual);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    for (const QString &folder : folders)
        QVERIFY(QDir(root.path()).mkpath(folder));
    // Only this row needs a file where others have a folder, and it is found by its tag. If the
    // row is renamed, this text has to follow, or the file is no longer made.
    if (QString::fromLatin1(QTest::currentDataTag()) == QLatin1String("salvorix a file")) {
        QFile file(root.filePath(QStringLiteral("usr/share/salvorix")));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const QString build = root.filePath(QStringLiteral("build"));
    QCOMPARE(platform::DataDirOf(root.filePath(programDir), build), root.filePath(expected));
    QCOMPARE(platform::ManualDirOf(root.filePath(programDir)), root.filePath(manual));
}

void TestPlatform::companionStartsDetachedInWorkingDir()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A stand-in sibling that notes the folder it was started in.
    const QString sibling = dir.filePath(QStringLiteral("Sibling"));
    QFile script(sibling);
    QVERIFY(script.open(QIODevice::WriteOnly));
    // The path is written under a temporary name and then renamed in the same folder, so the loop
    // below, which looks only for started.txt, cannot meet a half-written file.
    script.write("#!/bin/sh\npwd > started.txt.tmp && mv started.txt.tmp started.txt\n");
    // Closed before the start because Linux refuses to execute a file that is still open for
    // writing.
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QVERIFY(platform::Companions().StartDetached(sibling, dir.path()));
    const QString marker = dir.filePath(QStringLiteral("started.txt"));
    QElapsedTimer clock;
    clock.start();
    // The detached program gives no end to wait for, so its marker is polled every 20 ms for up to
    // 10 seconds. A timeout shows as the failed open() below.
    while (!QFile::exists(marker) && clock.elapsed() < 10000)
        QThread::msleep(20);
    QFile started(marker);
    QVERIFY(started.open(QIODevice::ReadOnly));
    // The temporary path may lead through a symbolic link, so its resolved form is compared with
    // what pwd printed, without the newline.
    QCOMPARE(QString::fromUtf8(started.readAll()).trimmed(),
             QFileInfo(dir.path()).canonicalFilePath());
}

void TestPlatform::missingCompanionIsReported()
{
    QTemporaryDir dir;
    QVERIFY(!platform::Companions().StartDetached(dir.filePath(QStringLiteral("Missing")), dir.path()));
}

void TestPlatform::targetFolderRemovesRenamesAndPatches()
{
    QTemporaryDir dir;
    // True only if all bytes were taken. The QFile closes when the lambda returns, so the bytes
    // are flushed before anything else reads the file.
    auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile f(dir.filePath(name));
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    };
    auto read = [&](const QString &name) {
        QFile f(dir.filePath(name));
        // The marker text keeps a file that cannot be opened apart from one that is empty.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    };
    QVERIFY(write(QStringLiteral("a"), "alpha") && write(QStringLiteral("b"), "beta") && write(QStringLiteral("kept"), "kept"));
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("kept")), dir.filePath(QStringLiteral("link"))));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    const platform::TargetFolder folder = platform::TargetFolder::OpenPath(dir.path());
    int error = 0;

    // A rename never replaces what is there.
    QVERIFY(!folder.RenameNoReplace(QStringLiteral("a"), QStringLiteral("b"), &error));
    // The error is an errno value. The pointer may be left out, as the calls below do.
    QCOMPARE(error, EEXIST);
    // Both contents in one comparison: "alpha" still in a and "beta" still in b, so the refused
    // rename touched neither.
    QCOMPARE(read(QStringLiteral("a")) + read(QStringLiteral("b")), QByteArray("alphabeta"));
    QVERIFY(folder.RenameNoReplace(QStringLiteral("a"), QStringLiteral("c")));
    QCOMPARE(read(QStringLiteral("c")), QByteArray("alpha"));
    // The source c exists by now, so the refusal comes from the target name, which would lead out
    // of the folder.
    QVERIFY(!folder.RenameNoReplace(QStringLiteral("c"), QStringLiteral("../c")));
    QVERIFY(write(QStringLiteral("d"), "delta"));
    // The counterpart that does replace: b held "beta" and now holds "delta", and d is gone.
    QVERIFY(folder.RenameOver(QStringLiteral("d"), QStringLiteral("b")));
    QCOMPARE(read(QStringLiteral("b")), QByteArray("delta"));
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("d"))));

    // A link is removed, not what it names; a folder is refused; nothing is fine.
    QVERIFY(folder.RemoveFile(QStringLiteral("link")));
    QCOMPARE(read(QStringLiteral("kept")), QByteArray("kept"));
    // exists() follows links, and kept is still there, so false means that the link itself is
    // gone.
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("link"))));
    QVERIFY(!folder.RemoveFile(QStringLiteral("sub")));
    QVERIFY(folder.RemoveFile(QStringLiteral("never-there")));
    QVERIFY(folder.RemoveFile(QStringLiteral("b")));
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("b"))));

    // A positioned write fills in a field and leaves the file position.
    platform::TargetFile file = folder.OpenForOverwrite(QStringLiteral("c"));
    QVERIFY(file.WriteAll("0123456789", 10));
    // Ten bytes are written, then "ab" replaces "23", giving "01ab456789". The next plain write
    // still lands at position 10; had this call moved the position to 4, the X would have
    // overwritten the second 4-byte group's start.
    QVERIFY(file.WriteAllAt(2, "ab", 2));
    QVERIFY(file.WriteAll("X", 1));
    file.Close();
    QCOMPARE(read(QStringLiteral("c")), QByteArray("01ab456789X"));
}


// A program run in a group of its own hands its work to a child (as
// LibreOffice's launcher does): the child ends with the program whether the
// program ends by itself or is killed at the limit. Without the option the
// child is left alone.
void TestPlatform::processGroupEndsWithProgram_data()
{
    QTest::addColumn<bool>("ownGroup");
    QTest::addColumn<bool>("outlivesLimit");
    QTest::newRow("ends by itself") << true << false;
    QTest::newRow("killed at the limit") << true << true;
    QTest::newRow("no group: the child stays") << false << false;
}

void TestPlatform::processGroupEndsWithProgram()
{
    QFETCH(bool, ownGroup);
    QFETCH(bool, outlivesLimit);
    QTemporaryDir dir;
    const QString pidFile = dir.filePath(QStringLiteral("child.pid"));
    // The shell starts a long sleep in the background, notes its process id from $!, and then
    // either waits for it past the limit or exits at once, leaving the sleep behind.
    const QString script = QStringLiteral("sleep 600 & echo $! > '%1'; %2").arg(pidFile, outlivesLimit ? "wait" : "exit 0");
    platform::ProcessOptions options;
    // One second makes the limit strike while the shell waits; a minute is ample for a shell that
    // exits at once. The child would sleep 600 seconds, so an early end cannot be its own doing.
    options.timeoutMs = outlivesLimit ? 1000 : 60000;
    options.ownProcessGroup = ownGroup;
    platform::LinuxProcessRunner runner;
    const platform::ProcessResult result = runner.Run(QStringLiteral("sh"), {QStringLiteral("-c"), script}, options);
    QVERIFY(result.started);
    QCOMPARE(result.timedOut, outlivesLimit);
    QFile file(pidFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const qint64 child = file.readAll().trimmed().toLongLong();
    // Unreadable text converts to 0, and kill() with 0 would signal the test's own process group,
    // so this check must stay ahead of the kill below.
    QVERIFY(child > 0);
    if (ownGroup) {
        // Polled, since a signalled process may take a moment to disappear.
        QTRY_VERIFY_WITH_TIMEOUT(ProcessEnded(child), 30000);
    } else {
        // The child must still be running here; it is then killed so that it does not outlast the
        // test by minutes.
        QVERIFY(!ProcessEnded(child));
        ::kill(pid_t(child), SIGKILL);
    }
}
// Runs with a QCoreApplication, so no display is needed. The moc file is included after it because
// the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestPlatform)
#include "tst_platform.moc"
