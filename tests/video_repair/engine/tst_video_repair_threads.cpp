// The repair and saving workers: the job protocol (stop before a job, empty
// job, stop between videos, a hand-over during a job), the destructor
// ending a real ffmpeg run, and the copy of repaired files that never
// replaces or follows anything in the destination.
#include "RepairRecorder.h"
#include "video_repair/engine/VideoRepairState.h"

#include "tests/support/FakePlatform.h"
#include "tests/support/FileBytes.h"
#include "tests/support/ProgramOutput.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <functional>

#include <unistd.h>

namespace {

// The result of mkpath is ignored because a folder that could not be made shows up as a failed
// open. Opening with WriteOnly alone truncates, so old content never survives behind shorter new
// bytes. False means the file could not be opened or took fewer bytes than given.
bool WriteBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A repair thread whose job is the test's function.
class ScriptedRepair final : public ThreadVideoRepair
{
public:
    // Runs on the worker thread, so set it before RepairFiles; what it captures by reference must
    // outlive the thread.
    std::function<void(ScriptedRepair &, const QStringList &)> job;
    // Counted on the worker and read by the test thread, hence atomic.
    std::atomic<int> jobs{0};
    // The thread has to end here and not in a base destructor: by then `job` would be destroyed
    // and the RepairVideos override gone while the worker might still be using them.
    ~ScriptedRepair() override { StopAndWait(); }

protected:
    void RepairVideos(const QStringList &files, const QString &) override
    {
        // Counted before the check for a script, so a job that ran without one is counted too.
        ++jobs;
        if (job)
            job(*this, files);
    }
};

// sha256sum prints the sum, then spaces, then the path; the part before the first space is the
// sum. A run without output gives an empty string, and two empty strings compare equal.
QString Sha256(const QString &path)
{
    return RunProgram(QStringLiteral("sha256sum"), {path}).section(QLatin1Char(' '), 0, 0);
}

// Pids of the ffmpeg processes this test process started.
QList<int> FfmpegChildren()
{
    QList<int> out;
    const QString me = QString::number(getpid());
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        // A process can end between the listing and this read; text without a closing parenthesis
        // is skipped below.
        const QByteArray stat = ReadFileBytes(QStringLiteral("/proc/%1/stat").arg(pid));
        // pid (comm) state ppid ...
        const int close = stat.lastIndexOf(')');
        // The command name may itself hold spaces or parentheses, so the fields are counted from
        // the last ")" and not from the start of the line.
        if (close < 0 || !stat.mid(0, close).contains("(ffmpeg"))
            continue;
        // Skips ") ", so "42 (ffmpeg) S 7 ..." leaves "S 7 ...": rest[0] is the state and rest[1]
        // the parent's pid, 7.
        const QList<QByteArray> rest = stat.mid(close + 2).split(' ');
        if (rest.size() > 1 && rest[1] == me.toLatin1())
            out << pid.toInt();
    }
    return out;
}

} // namespace

// The tests share the global gVideoRepair with the worker threads. Each starts a worker, waits for
// it with wait(), then uses a QTRY macro to run the event loop, because wait() delivers no events
// and signals queued to this thread would still be outstanding.
class TestVideoRepairThreads : public QObject
{
    Q_OBJECT
private slots:
    // Runs before every test and every data row, so a stop flag or file list left by one cannot
    // reach the next.
    void init() { gVideoRepair.Reset(); }

    void stopBeforeTheJobStarts();
    void emptyJob();
    void stopDuringTheSecondOfThreeVideos();
    void handOverDuringAJobOnlyStopsIt();
    void destructorEndsARunningFfmpeg();
    void cleanUpTakesOnlyWhatTheJobWrote();

    void saving_data();
    void saving();
};

void TestVideoRepairThreads::stopBeforeTheJobStarts()
{
    ScriptedRepair t;
    RepairRecorder rec(t);
    // RepairFiles must not clear a stop raised this early: the job body never runs, and the only
    // signal logged is ProcessAborted. The flag is lowered again afterwards, or the next job would
    // be aborted as well.
    gVideoRepair.RepairStopRequested = true; // raised between the hand-over and run()
    t.RepairFiles({QStringLiteral("/nonexistent/a.mp4")});
    QVERIFY(t.wait(5000));
    QTRY_VERIFY(rec.ended);
    QCOMPARE(rec.log, QStringList{QStringLiteral("ProcessAborted")});
    QCOMPARE(t.jobs.load(), 0);
    QVERIFY(!t.m_InputFile.IsOpen());
    QVERIFY(!gVideoRepair.RepairStopRequested);
    QVERIFY(!gVideoRepair.RepairJobRunning);
}

void TestVideoRepairThreads::emptyJob()
{
    // The real class and not the scripted one, so its own handling of an empty list is what runs.
    ThreadVideoRepair t;
    RepairRecorder rec(t);
    t.RepairFiles({});
    QVERIFY(t.wait(5000));
    QTRY_VERIFY(rec.ended);
    // The whole sequence in order: progress is still announced, with a maximum of 0, and the end
    // is RepairFinish, not ProcessAborted.
    QCOMPARE(rec.log, (QStringList{QStringLiteral("OverAllProgressValue 0 0"), QStringLiteral("ShowOverAllProgressBar"),
                                   QStringLiteral("OverAllProgressBarMax 0"), QStringLiteral("RepairFinish")}));
}

void TestVideoRepairThreads::stopDuringTheSecondOfThreeVideos()
{
    ScriptedRepair t;
    RepairRecorder rec(t);
    // The two semaphores fix the timing: the worker reports that it reached the second video, then
    // stays parked until the test has raised the stop flag. The loop check for i == 2 therefore
    // always sees the flag, and "c" is never logged.
    QSemaphore atSecond;
    QSemaphore goOn;
    t.job = [&](ScriptedRepair &self, const QStringList &files) {
        for (int i = 0; i < files.size() && !gVideoRepair.RepairStopRequested; ++i) {
            emit self.WriteProcessingStatus(files[i]);
            if (i == 1) {
                atSecond.release();
                goOn.acquire();
            }
        }
    };
    t.RepairFiles({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    QVERIFY(atSecond.tryAcquire(1, 5000));
    // The worker is parked inside the job here, so the running flag cannot have dropped yet.
    QVERIFY(gVideoRepair.RepairJobRunning);
    gVideoRepair.RepairStopRequested = true; // the window's stop confirmation
    goOn.release();
    QVERIFY(t.wait(5000));
    QTRY_VERIFY(rec.ended);
    QCOMPARE(rec.log, (QStringList{QStringLiteral("WriteProcessingStatus a"), QStringLiteral("WriteProcessingStatus b"),
                                   QStringLiteral("ProcessAborted")}));
    QVERIFY(!gVideoRepair.RepairStopRequested);
    QVERIFY(!gVideoRepair.RepairJobRunning);
}

void TestVideoRepairThreads::handOverDuringAJobOnlyStopsIt()
{
    ScriptedRepair t;
    RepairRecorder rec(t);
    QSemaphore inJob;
    QStringList seen;
    t.job = [&](ScriptedRepair &, const QStringList &files) {
        seen = files;
        inJob.release();
        // Nothing in this test raises the flag directly; the loop ends only because the second
        // RepairFiles call does.
        while (!gVideoRepair.RepairStopRequested)
            QThread::msleep(5);
    };
    t.RepairFiles({QStringLiteral("first")});
    QVERIFY(inJob.tryAcquire(1, 5000));
    QElapsedTimer clock;
    clock.start();
    t.RepairFiles({QStringLiteral("second")}); // must not wait for the job
    QVERIFY(clock.elapsed() < 1000);
    QVERIFY(t.wait(5000));
    QTRY_VERIFY(rec.ended);
    // The second list is dropped, not queued: one job ran, it saw "first", and it ended as
    // aborted. `seen` is read only after wait() has returned, when the worker is done writing it.
    QCOMPARE(t.jobs.load(), 1);
    QCOMPARE(seen, QStringList{QStringLiteral("first")});
    QCOMPARE(rec.log, QStringList{QStringLiteral("ProcessAborted")});
}

void TestVideoRepairThreads::destructorEndsARunningFfmpeg()
{
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
        QSKIP("ffmpeg is not installed");
    fakes::MemorySettingsProvider settings;
    platform::ScopedSettings useSettings(&settings);
    QTemporaryDir work;
    // These locals are used by the worker through references, so they are declared outside the job
    // and outlive the thread. The repair object is on the heap so that its destruction can be
    // timed and `result` read afterwards.
    QSemaphore started;
    FfmpegResult result;
    auto *t = new ScriptedRepair;
    t->job = [&](ScriptedRepair &self, const QStringList &) {
        self.m_RepairedFolder = work.path();
        gVideoRepair.FfmpegMuxRunning = true; // even a promised mux ends with the window
        started.release();
        // The generated test picture needs no input file, and the null format throws the output
        // away.
        result = self.RunFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                 QStringLiteral("testsrc=duration=600"), QStringLiteral("-f"), QStringLiteral("null"),
                                 QStringLiteral("out.null")},
                                -1);
    };
    t->RepairFiles({QStringLiteral("a.mp4")});
    QVERIFY(started.tryAcquire(1, 5000));
    // `started` is released before RunFfmpeg is called, so it does not prove that a process
    // exists. Without this wait the delete could come before ffmpeg was launched and the test
    // would prove nothing.
    QTRY_VERIFY_WITH_TIMEOUT(!FfmpegChildren().isEmpty(), 10000);
    QElapsedTimer clock;
    clock.start();
    delete t;
    QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(FfmpegChildren().isEmpty());
    // The three together tell a stopped run from one that never launched and from one that
    // finished by itself.
    QVERIFY(result.started);
    QVERIFY(result.stopped);
    QVERIFY(!result.Succeeded());
}

// Sources are "dir/name=content"; planted entries of the destination are
// "name=content" (a file) or "name->target" (a link, target relative to the
// scratch folder).
void TestVideoRepairThreads::saving_data()
{
    QTest::addColumn<QStringList>("sources");
    QTest::addColumn<QStringList>("planted");
    // failedIndexes below are positions in `sources`; `expected` is sorted by name and leaves out
    // links.
    QTest::addColumn<uint>("saved");
    QTest::addColumn<QList<int>>("failedIndexes");
    QTest::addColumn<QStringList>("expected"); // destination entries "name=content" afterwards

    QTest::newRow("plain copies") << QStringList{"r1/a.mp4=AAAA", "r1/b.mov=BB"} << QStringList{} << 2u
                                  << QList<int>{} << QStringList{"a.mp4=AAAA", "b.mov=BB"};
    // Index 0 is refused because a.mp4 is already there, yet b.mp4 is still copied: one saved, one
    // failed.
    QTest::newRow("existing target stays") << QStringList{"r1/a.mp4=NEW", "r1/b.mp4=BBB"}
                                           << QStringList{"a.mp4=OLD CONTENT"} << 1u << QList<int>{0}
                                           << QStringList{"a.mp4=OLD CONTENT", "b.mp4=BBB"};
    QTest::newRow("planted link not followed") << QStringList{"r1/c.mp4=CCC"} << QStringList{"c.mp4->outside.txt"}
                                               << 0u << QList<int>{0} << QStringList{};
    // QFile::exists() is false for a link whose target is missing, so a check with it alone would
    // take this name for free and the copy could create nowhere.txt through the link.
    QTest::newRow("dangling link not followed") << QStringList{"r1/e.mp4=EEE"} << QStringList{"e.mp4->nowhere.txt"}
                                                << 0u << QList<int>{0} << QStringList{};
    // The clash arises during the job: the first copy creates x.mp4, and the second finds it taken
    // and fails as index 1.
    QTest::newRow("one name from two folders") << QStringList{"r1/x.mp4=FIRST", "r2/x.mp4=SECOND"} << QStringList{}
                                               << 1u << QList<int>{1} << QStringList{"x.mp4=FIRST"};
    // "r1/gone.mp4" has no "=", so its path is handed over but the file is never written.
    QTest::newRow("missing source") << QStringList{"r1/gone.mp4", "r1/d.mp4=D"} << QStringList{} << 1u
                                    << QList<int>{0} << QStringList{"d.mp4=D"};
}

void TestVideoRepairThreads::saving()
{
    QFETCH(QStringList, sources);
    QFETCH(QStringList, planted);
    QFETCH(uint, saved);
    QFETCH(QList<int>, failedIndexes);
    QFETCH(QStringList, expected);

    QTemporaryDir scratch;
    const QString root = scratch.path();
    const QString dest = root + QStringLiteral("/dest");
    QVERIFY(QDir().mkpath(dest));
    QVERIFY(WriteFileBytes(root + QStringLiteral("/outside.txt"), "OUTSIDE"));
    const QString outsideSum = Sha256(root + QStringLiteral("/outside.txt"));

    QStringList paths;
    for (const QString &s : sources) {
        // "r1/a.mp4=AAAA" splits into the path "r1/a.mp4" and the content "AAAA".
        const QString rel = s.section(QLatin1Char('='), 0, 0);
        paths << root + QLatin1Char('/') + rel;
        QVERIFY(QDir().mkpath(QFileInfo(paths.last()).path()));
        if (s.contains(QLatin1Char('=')))
            QVERIFY(WriteFileBytes(paths.last(), s.section(QLatin1Char('='), 1).toUtf8()));
    }
    QMap<QString, QString> sumsBefore;
    for (const QString &p : planted) {
        if (p.contains(QStringLiteral("->"))) {
            const QString name = p.section(QStringLiteral("->"), 0, 0);
            // QFile::link takes the target first and the link's name second.
            QVERIFY(QFile::link(root + QLatin1Char('/') + p.section(QStringLiteral("->"), 1), dest + QLatin1Char('/') + name));
        } else {
            const QString name = p.section(QLatin1Char('='), 0, 0);
            QVERIFY(WriteFileBytes(dest + QLatin1Char('/') + name, p.section(QLatin1Char('='), 1).toUtf8()));
            sumsBefore[name] = Sha256(dest + QLatin1Char('/') + name);
        }
    }

    ThreadFileSaving t;
    QList<uint> progress;
    // No row expects 999, so a SaveSummary that never arrives fails the comparison.
    uint savedCount = 999;
    QStringList failures;
    int finishes = 0;
    connect(&t, &ThreadFileSaving::ProgressValue, this, [&](uint i) { progress << i; });
    connect(&t, &ThreadFileSaving::SaveSummary, this, [&](uint n, const QStringList &f) {
        // The summary has to arrive before ProgressFinish.
        QCOMPARE(finishes, 0);
        savedCount = n;
        failures = f;
    });
    connect(&t, &ThreadFileSaving::ProgressFinish, this, [&] { ++finishes; });
    t.SaveFiles(paths, dest);
    QVERIFY(t.wait(10000));
    QTRY_COMPARE(finishes, 1);

    // One progress value for each source, failed ones included: two sources give 0, 1.
    QList<uint> all;
    for (int i = 0; i < paths.size(); ++i)
        all << uint(i);
    QCOMPARE(progress, all);
    QCOMPARE(savedCount, saved);
    // Compared first, since the loop below indexes `failures` by the expected count.
    QCOMPARE(failures.size(), failedIndexes.size());
    // Each failure reads "<source path>: <reason>", in the order of the sources.
    for (int k = 0; k < failedIndexes.size(); ++k)
        QVERIFY2(failures[k].startsWith(paths[failedIndexes[k]] + QStringLiteral(": ")), qPrintable(failures[k]));

    for (auto it = sumsBefore.cbegin(); it != sumsBefore.cend(); ++it)
        QCOMPARE(Sha256(dest + QLatin1Char('/') + it.key()), it.value());
    QCOMPARE(Sha256(root + QStringLiteral("/outside.txt")), outsideSum);
    // Its absence shows that the dangling link was not written through.
    QVERIFY(!QFile::exists(root + QStringLiteral("/nowhere.txt")));
    QStringList after;
    // Links are skipped, so the two link rows expect an empty list; a link replaced by a real file
    // would appear here.
    for (const QFileInfo &fi : QDir(dest).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name))
        if (!fi.isSymLink())
            after << fi.fileName() + QLatin1Char('=') + QString::fromUtf8(ReadFileBytes(fi.filePath()));
    QCOMPARE(after, expected);
}

// Needs only a core application, so the test runs without a display.
QTEST_GUILESS_MAIN(TestVideoRepairThreads)

// A real job over two damaged videos: one beside a "Repaired" folder the
// user already had (with a "logFile.txt" of their own), one without. The
// index files go to the program's log folder, never into a work folder;
// the clean-up takes the folder the job created; the user's folder and
// files stay, byte for byte.
void TestVideoRepairThreads::cleanUpTakesOnlyWhatTheJobWrote()
{
    QTemporaryDir mineDir, freshDir;
    const QString mine = mineDir.filePath(QStringLiteral("Repaired/mine.txt"));
    const QString old = mineDir.filePath(QStringLiteral("Repaired/old.mov"));
    const QString log = mineDir.filePath(QStringLiteral("Repaired/logFile.txt"));
    QVERIFY(WriteBytes(mine, "the user's notes") && WriteBytes(old, QByteArray(4096, 'v')) &&
            WriteBytes(log, "the user's own log"));
    const QString damagedA = mineDir.filePath(QStringLiteral("clip.mp4"));
    const QString damagedB = freshDir.filePath(QStringLiteral("clip.mp4"));
    // Filler bytes of one value, with no video structure. Both files have the same name, so their
    // work folders differ only by parent.
    QVERIFY(WriteBytes(damagedA, QByteArray(20000, '\x5a')) && WriteBytes(damagedB, QByteArray(20000, '\x5a')));
    const QString mineSum = Sha256(mine);
    const QString oldSum = Sha256(old);
    const QString logSum = Sha256(log);
    // Guards the later comparisons: if sha256sum gave nothing, every sum would be empty and they
    // would all match.
    QVERIFY(!mineSum.isEmpty());

    ThreadVideoRepair t;
    RepairRecorder rec(t);
    t.RepairFiles({damagedA, damagedB});
    QVERIFY(t.wait(60000));
    QTRY_VERIFY(rec.ended);
    const QString freshFolder = freshDir.filePath(QStringLiteral("Repaired"));
    // Only the folder the job made is recorded. The other "Repaired" existed before, and being
    // listed here would mark it for removal.
    QCOMPARE(gVideoRepair.CreatedWorkFolders.Get(), QStringList{freshFolder});
    const QStringList written = gVideoRepair.WrittenFiles.Get();
    QVERIFY(written.filter(QStringLiteral("logFile")).isEmpty());
    QVERIFY(!written.contains(mine) && !written.contains(old) && !written.contains(log));
    // The expected path is built from XDG_STATE_HOME, so the test relies on that variable being
    // set in its environment.
    QCOMPARE(t.m_LogFilePath, qEnvironmentVariable("XDG_STATE_HOME") + QStringLiteral("/kinoveld/logFile.txt"));
    QVERIFY(QFileInfo(t.m_LogFilePath).isFile());
    QCOMPARE(Sha256(log), logSum);

    gVideoRepair.RemoveWrittenFiles();
    // Hidden entries are listed too, so a leftover dot file would also fail this. Names alone
    // would not reveal an overwritten file, hence the sums below.
    QCOMPARE(QDir(mineDir.filePath(QStringLiteral("Repaired"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{QStringLiteral("logFile.txt"), QStringLiteral("mine.txt"), QStringLiteral("old.mov")}));
    QCOMPARE(Sha256(mine), mineSum);
    QCOMPARE(Sha256(log), logSum);
    QCOMPARE(Sha256(old), oldSum);
    QVERIFY(!QFileInfo::exists(freshFolder));
    // Both lists are emptied by the clean-up, so a later one does not act on these paths again.
    QVERIFY(gVideoRepair.WrittenFiles.Get().isEmpty());
    QVERIFY(gVideoRepair.CreatedWorkFolders.Get().isEmpty());
}

#include "tst_video_repair_threads.moc"
