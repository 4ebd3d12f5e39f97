// ThreadVideoRepair::RunFfmpeg with the real ffmpeg (and a stand-in program
// set as FfmpegPath): where the output lands, an existing output, stop and
// time limit, the missing program, and arguments that a shell would split
// or expand.
#include "video_repair/engine/ThreadVideoRepair.h"
#include "video_repair/engine/VideoRepairState.h"

#include "platform/SettingsStore.h"
#include "tests/support/FakePlatform.h"
#include "tests/support/ProgramOutput.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <thread>

namespace {

// Key into m_settings.stores, as organisation and application joined by '|'. It is derived from
// the registry path constant, so a row that inserts FfmpegPathSetting writes to the store that
// path maps to.
const QString kStoreKey = [] {
    const platform::SettingsLocation l = platform::SettingsLocationForRegistryPath(KinoveldSettingsRegPath);
    return l.organisation + QLatin1Char('|') + l.application;
}();

// Input arguments for a picture source that ffmpeg generates itself, so no media file is needed.
// -f has to stand before -i, because ffmpeg applies options to the file named next; callers append
// the output last.
QStringList Lavfi(const QString &source)
{
    return {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), source};
}

// sha256sum prints the digest, blanks and the path; only the part before the first blank is kept.
QString Sha256(const QString &path)
{
    return RunProgram(QStringLiteral("sha256sum"), {path}).section(QLatin1Char(' '), 0, 0);
}

// Raises the stop flag from another thread after `ms`.
class LateStop
{
public:
    // The thread starts while the object is being built. It captures `ms` by value, since the
    // parameter is gone once the constructor returns.
    explicit LateStop(int ms)
        : m_thread([ms] {
              std::this_thread::sleep_for(std::chrono::milliseconds(ms));
              gVideoRepair.RepairStopRequested = true;
          })
    {
    }
    // Destroying a std::thread that was not joined ends the program. The join also makes sure that
    // the flag is raised before init() resets the state for the next row, so a late stop cannot
    // leak into it.
    ~LateStop() { m_thread.join(); }

private:
    std::thread m_thread;
};

} // namespace

// Calls RunFfmpeg directly on one ThreadVideoRepair that all tests share. What a run depends on
// lies outside the call: the global gVideoRepair, the settings store and the work folder. init()
// therefore puts all three back before each test row.
class TestFfmpegRunner : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void outputLandsInTheWorkFolder();
    void existingOutputFailsAtOnce();
    void stopAndTimeLimit_data();
    void stopAndTimeLimit();
    void programNotAvailable_data();
    void programNotAvailable();
    void argumentsStayWhole();
    void muxTimeLimit_data();
    void muxTimeLimit();

private:
    fakes::MemorySettingsProvider m_settings;
    // Declared after m_settings, so it is destroyed first, while the provider it points to still
    // exists.
    std::unique_ptr<platform::ScopedSettings> m_useSettings;
    QTemporaryDir m_work;
    ThreadVideoRepair m_thread;
};

void TestFfmpegRunner::initTestCase()
{
    // A skip in initTestCase skips the whole class, including the tests that would not need the
    // real ffmpeg.
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
        QSKIP("ffmpeg is not installed");
    m_useSettings = std::make_unique<platform::ScopedSettings>(&m_settings);
}

// QtTest runs this before every data row, not only before every test function. Without the emptied
// folder, the out.mp4 of one row would make a later run fail as an existing output; without the
// cleared stores, an FfmpegPath would carry over.
void TestFfmpegRunner::init()
{
    gVideoRepair.Reset();
    m_settings.stores.clear();
    QDir(m_work.path()).removeRecursively();
    QVERIFY(QDir().mkpath(m_work.path()));
    m_thread.m_RepairedFolder = m_work.path();
}

// The output is given as a bare name, so its place depends on the folder ffmpeg is started in. The
// test's own current folder must neither change nor receive the file.
void TestFfmpegRunner::outputLandsInTheWorkFolder()
{
    const QString cwd = QDir::currentPath();
    const FfmpegResult r = m_thread.RunFfmpeg(
        Lavfi(QStringLiteral("testsrc=duration=1:size=64x48:rate=10")) + QStringList{QStringLiteral("clip.mp4")}, 60000);
    QVERIFY2(r.Succeeded(), qPrintable(r.Reason()));
    QVERIFY(r.Reason().isEmpty());
    QCOMPARE(QDir::currentPath(), cwd);
    QVERIFY(!QFile::exists(cwd + QStringLiteral("/clip.mp4")));
    // Starts at -1, so a call that never sets the code cannot pass as exit code 0.
    int code = -1;
    const QString frames = RunProgram(QStringLiteral("ffprobe"),
                                      {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_frames"),
                                       QStringLiteral("-show_entries"), QStringLiteral("stream=nb_read_frames"),
                                       QStringLiteral("-of"), QStringLiteral("csv=p=0"), m_work.filePath(QStringLiteral("clip.mp4"))},
                                      &code);
    QCOMPARE(code, 0);
    // One second at 10 frames per second gives 10 frames. -count_frames decodes the stream, so the
    // number also shows that the file is complete and readable.
    QCOMPARE(frames.trimmed(), QStringLiteral("10"));
}

void TestFfmpegRunner::existingOutputFailsAtOnce()
{
    const QString out = m_work.filePath(QStringLiteral("clip.mp4"));
    QFile f(out);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("an earlier result");
    f.close();
    // The digest before and after shows that the refused run did not touch the file.
    const QString before = Sha256(out);
    QElapsedTimer clock;
    clock.start();
    const FfmpegResult r = m_thread.RunFfmpeg(
        Lavfi(QStringLiteral("testsrc=duration=600")) + QStringList{QStringLiteral("clip.mp4")}, 60000);
    // The bound lies far below the 60 s limit, so a run that waits for an answer about overwriting
    // until that limit fails here.
    QVERIFY(clock.elapsed() < 10000);
    QVERIFY(r.started);
    QVERIFY(r.exitCode != 0);
    QVERIFY(!r.Succeeded());
    QVERIFY2(r.Reason().contains(QStringLiteral("already exists")), qPrintable(r.Reason()));
    QCOMPARE(Sha256(out), before);
}

void TestFfmpegRunner::stopAndTimeLimit_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("limitMs");
    QTest::addColumn<int>("stopAfterMs"); // < 0: no stop
    QTest::addColumn<bool>("muxRunning");
    QTest::addColumn<int>("withinMs");
    QTest::addColumn<bool>("stopped");
    QTest::addColumn<bool>("timedOut");
    QTest::addColumn<bool>("succeeded");

    // withinMs is counted from the stop: 300 ms until the flag plus 1300 gives a bound of 1600 ms.
    // The next row has no stop, so its bound is 1400 ms, one second after the 400 ms limit.
    QTest::newRow("stop kills a long run") << "testsrc=duration=600" << -1 << 300 << false << 1300 << true << false << false;
    QTest::newRow("time limit kills a long run") << "testsrc=duration=600" << 400 << -1 << false << 1400 << false << true << false;
    // A mux the window promised to finish runs to its end despite the stop.
    QTest::newRow("promised mux finishes") << "testsrc=duration=1:size=64x48:rate=10" << 60000 << 0 << true << 60000
                                           << false << false << true;
}

void TestFfmpegRunner::stopAndTimeLimit()
{
    QFETCH(QString, source);
    QFETCH(int, limitMs);
    QFETCH(int, stopAfterMs);
    QFETCH(bool, muxRunning);
    QFETCH(int, withinMs);
    QFETCH(bool, stopped);
    QFETCH(bool, timedOut);
    QFETCH(bool, succeeded);

    // Has to be set before LateStop starts, because with a delay of 0 the stop flag can be up at
    // once.
    gVideoRepair.FfmpegMuxRunning = muxRunning;
    std::unique_ptr<LateStop> stop;
    if (stopAfterMs >= 0)
        stop = std::make_unique<LateStop>(stopAfterMs);
    QStringList args = Lavfi(source);
    // The runs that get killed write to the null muxer, which discards the pictures; only the run
    // that must succeed makes a real MP4.
    if (!succeeded)
        args << QStringLiteral("-f") << QStringLiteral("null");
    args << QStringLiteral("out.mp4");
    QElapsedTimer clock;
    clock.start();
    const FfmpegResult r = m_thread.RunFfmpeg(args, limitMs);
    const qint64 took = clock.elapsed();
    // The time is taken before this join, which could otherwise add the rest of the delay to it.
    stop.reset();
    QVERIFY2(took < withinMs + (stopAfterMs > 0 ? stopAfterMs : 0), qPrintable(QString::number(took)));
    QCOMPARE(r.stopped, stopped);
    QCOMPARE(r.timedOut, timedOut);
    QCOMPARE(r.Succeeded(), succeeded);
    QCOMPARE(r.Reason().isEmpty(), succeeded);
}

void TestFfmpegRunner::programNotAvailable_data()
{
    QTest::addColumn<QString>("ffmpegPath"); // empty: not set
    QTest::addColumn<QByteArray>("searchPath");

    // The first two rows keep the real search path. If a bad FfmpegPath fell back to the ffmpeg
    // found there, the run would start and the row would fail.
    QTest::newRow("FfmpegPath names nothing") << QStringLiteral("/nonexistent/ffmpeg") << qgetenv("PATH");
    QTest::newRow("FfmpegPath is a folder") << QStringLiteral("/tmp") << qgetenv("PATH");
    QTest::newRow("none on the search path") << QString() << QByteArray("/nonexistent");
}

void TestFfmpegRunner::programNotAvailable()
{
    QFETCH(QString, ffmpegPath);
    QFETCH(QByteArray, searchPath);
    if (!ffmpegPath.isEmpty())
        m_settings.stores[kStoreKey].insert(FfmpegPathSetting, ffmpegPath);
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", searchPath);
    const FfmpegResult r = m_thread.RunFfmpeg(Lavfi(QStringLiteral("testsrc=duration=1")) + QStringList{QStringLiteral("a.mp4")}, 60000);
    // PATH belongs to the whole process. It is restored before the checks, because a failing check
    // returns at once and would leave later tests without their programs.
    qputenv("PATH", oldPath);
    QVERIFY(!r.started);
    QCOMPARE(r.Reason(), QStringLiteral("ffmpeg is not available on this system"));
    QVERIFY(QDir(m_work.path()).isEmpty());
}

void TestFfmpegRunner::argumentsStayWhole()
{
    // The stand-in writes each argument it receives, NUL-terminated, and
    // makes the output named last.
    QTemporaryDir tools;
    // The blank in the program's own name tests that the path, too, is passed on whole.
    const QString standIn = tools.filePath(QStringLiteral("fake ffmpeg"));
    QFile script(standIn);
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\n"
                 "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$FAKE_FFMPEG_LOG\"\n"
                 "for a in \"$@\"; do last=$a; done\n"
                 "printf made > \"${last#file:}\"\n");
    // Closed before it is run: the buffered text has to reach the disk, and Linux can refuse to
    // execute a file that is still open for writing.
    script.close();
    QVERIFY(script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    m_settings.stores[kStoreKey].insert(FfmpegPathSetting, standIn);
    const QString log = tools.filePath(QStringLiteral("args"));
    qputenv("FAKE_FFMPEG_LOG", QFile::encodeName(log));

    const QString input = tools.filePath(QStringLiteral("in 'a' \"b\"; $(touch pwned) `touch pwned2`.mp4"));
    const QString output = QStringLiteral("-out; $(touch pwned3) 'x'.mp4");
    const FfmpegResult r = m_thread.RunFfmpeg({QStringLiteral("-i"), input, QStringLiteral("-c"), QStringLiteral("copy"), output}, 60000);
    qunsetenv("FAKE_FFMPEG_LOG");
    QVERIFY2(r.Succeeded(), qPrintable(r.Reason()));

    QFile got(log);
    QVERIFY(got.open(QIODevice::ReadOnly));
    QList<QByteArray> received = got.readAll().split('\0');
    // Every argument ends with a NUL, so splitting "a\0b\0" gives "a", "b" and an empty last
    // piece. Anything else there means the log was cut short.
    QCOMPARE(received.takeLast(), QByteArray());
    QStringList args;
    for (const QByteArray &a : received)
        args << QString::fromUtf8(a);
    const QStringList expected = FfmpegFixedArguments
        + QStringList{QStringLiteral("-i"), input, QStringLiteral("-c"), QStringLiteral("copy"), QStringLiteral("file:") + output};
    QCOMPARE(args, expected);
    QVERIFY(QFile::exists(m_work.filePath(output)));
    // A shell would run the touch commands in its current folder, so the markers are looked for in
    // each folder it could have been started in.
    for (const QString &dir : {m_work.path(), tools.path(), QDir::currentPath()})
        for (const char *name : {"pwned", "pwned2", "pwned3"})
            QVERIFY(!QFile::exists(dir + QLatin1Char('/') + QLatin1String(name)));
}

// The limit is 120 s plus 30 s for each started 100 MiB. 4 GiB are 4096 MiB, or 40.96 steps, which
// round up to 41 and give 1350 s. The rows around 100 MiB pin the rounding: exactly one step costs
// 30 s, one byte more costs 60 s.
void TestFfmpegRunner::muxTimeLimit_data()
{
    QTest::addColumn<quint64>("bytes");
    QTest::addColumn<int>("ms");
    const quint64 step = quint64(100) << 20;
    QTest::newRow("empty") << quint64(0) << 120000;
    QTest::newRow("one byte") << quint64(1) << 150000;
    QTest::newRow("100 MiB") << step << 150000;
    QTest::newRow("100 MiB and a byte") << step + 1 << 180000;
    QTest::newRow("4 GiB") << (quint64(4) << 30) << 120000 + 41 * 30000;
}

void TestFfmpegRunner::muxTimeLimit()
{
    QFETCH(quint64, bytes);
    QFETCH(int, ms);
    QCOMPARE(FfmpegMuxTimeLimitMs(bytes), ms);
}

// Runs on a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestFfmpegRunner)
#include "tst_ffmpeg_runner.moc"
