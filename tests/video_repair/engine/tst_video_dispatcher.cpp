// The repair job with its roads replaced by recorders: which road a suffix
// takes, the 3GP flag, the overall progress, stops, videos that cannot be
// opened, the "01wb" and PES searches, and the reference the AVI, ASF,
// Matroska and MPEG roads are given.
#include "RepairRecorder.h"
#include "video_repair/engine/VideoRepairState.h"

#include "platform/RawDevice.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// "name" (1000 zero bytes), "name=missing", or "name:size[:hexbytes@position]".
bool MakeFile(const QString &dir, const QString &spec, QString *path)
{
    // The name ends at the first ":" or "=", so "gone.MTS=missing" and "in.avi:1000:30317762@96"
    // give "gone.MTS" and "in.avi".
    const QString name = spec.section(QRegularExpression(QStringLiteral("[:=]")), 0, 0);
    *path = dir + QLatin1Char('/') + name;
    // The path is already set here, so the caller gets a usable name for a file that does not
    // exist. That is how a row feeds the job a video or reference it cannot open.
    if (spec.endsWith(QLatin1String("=missing")))
        return true;
    const QStringList parts = spec.split(QLatin1Char(':'));
    // 64-bit parsing matters: the rows use sizes such as 4294971392, which do not fit in 32 bits.
    const qint64 size = parts.size() > 1 ? parts[1].toLongLong() : 1000;
    QFile f(*path);
    // resize() extends the new file with bytes that read as zero, so no search can hit anything
    // but a marker written below. Where the file system supports sparse files, the rows above 4
    // GiB take almost no disk space.
    if (!f.open(QIODevice::WriteOnly) || !f.resize(size))
        return false;
    if (parts.size() > 2) {
        // "30317762@96" becomes the four bytes "01wb" written at offset 96. The file is already at
        // full size, so a marker that fits inside it leaves the size unchanged.
        const QByteArray marker = QByteArray::fromHex(parts[2].section(QLatin1Char('@'), 0, 0).toLatin1());
        if (!f.seek(parts[2].section(QLatin1Char('@'), 1).toLongLong()) || f.write(marker) != marker.size())
            return false;
    }
    return true;
}

// Strips the temporary folder, whose name differs on each run, so that rows can hold fixed
// strings. An empty path gives an empty name, which is why a job without a reference logs "ref=".
QString Name(const QString &path)
{
    return QFileInfo(path).fileName();
}

// Every road logs its call with what it was handed, and reports the video
// not repaired the way the real road does.
void InstallRecorders(ThreadVideoRepair &t, QStringList &calls, bool stopInFirst)
{
    // A reference, so the assignments below change the job object itself and must happen before
    // RepairFiles starts it. The lambdas keep a reference to calls, so that list has to outlive
    // the run.
    VideoRoads &r = t.m_Roads;
    r.IsoBmff = [&calls, stopInFirst](ThreadVideoRepair &v, const QString &reference) {
        calls << QStringLiteral("IsoBmff %1 3gp=%2 ref=%3").arg(v.m_InputFileName).arg(gVideoRepair.ThreeGppInput).arg(Name(reference));
        // Raised from inside the first road, so the stop arrives while a video is in progress.
        // That video still gets its status; the job has to notice the flag before it takes the
        // next one.
        if (stopInFirst)
            gVideoRepair.RepairStopRequested = true;
        emit v.WriteStatus(false, false, v.m_InputFileName, false);
        return true;
    };
    r.AviOwnHeaders = [&calls](ThreadVideoRepair &v, bool sound) {
        calls << QStringLiteral("AviOwnHeaders %1 sound=%2").arg(v.m_InputFileName).arg(sound);
        emit v.WriteAVIFileStatus(false, v.m_InputFileName);
    };
    r.AviWithReference = [&calls](ThreadVideoRepair &v, bool sound) {
        calls << QStringLiteral("AviWithReference %1 sound=%2 readOffset=%3 refSize=%4")
                     .arg(v.m_InputFileName).arg(sound).arg(v.m_ReadOffset).arg(v.m_ReferenceSize);
        emit v.WriteAVIFileStatus(false, v.m_InputFileName);
    };
    r.Flv = [&calls](ThreadVideoRepair &v, const QString &name) {
        calls << QStringLiteral("Flv %1").arg(name);
        emit v.WriteStatus(false, false, name, false);
    };
    // Emits no status, unlike the recorders above, and only returns false. job() still counts one
    // outcome per video, so for this road, as for AsfRebuild and Mts, the outcome must come from
    // the job.
    r.Dat = [&calls](ThreadVideoRepair &v, const QString &path) {
        calls << QStringLiteral("Dat %1 %2").arg(v.m_InputFileName, Name(path));
        return false;
    };
    // Returns true so that the job goes on to AsfRebuild. Both log the size of the open input,
    // which shows whether each step reads the video or the reference.
    r.AsfScanHeader = [&calls](ThreadVideoRepair &v) {
        calls << QStringLiteral("AsfScanHeader %1 reads=%2").arg(v.m_InputFileName).arg(v.m_InputFile.Size());
        return true;
    };
    r.AsfRebuild = [&calls](ThreadVideoRepair &v, const QString &folder) {
        calls << QStringLiteral("AsfRebuild %1 reads=%2 into=%3").arg(v.m_InputFileName).arg(v.m_InputFile.Size()).arg(Name(folder));
        return false;
    };
    r.Mts = [&calls](ThreadVideoRepair &v) {
        calls << QStringLiteral("Mts %1").arg(v.m_InputFileName);
        return false;
    };
    // The size argument and the size of the stream are logged separately, so a job that swaps in
    // the reference but passes on the video's size would fail the comparison.
    r.Matroska = [&calls](ThreadVideoRepair &v, quint64 size, platform::RawDevice &stream) {
        calls << QStringLiteral("Matroska %1 size=%2 stream=%3").arg(v.m_InputFileName).arg(size).arg(stream.Size());
        emit v.WriteAVIFileStatus(false, v.m_InputFileName);
    };
    r.Mpeg = [&calls](ThreadVideoRepair &v, bool pes, platform::RawDevice &stream, quint64 size) {
        calls << QStringLiteral("Mpeg %1 pes=%2 size=%3 stream=%4").arg(v.m_InputFileName).arg(pes).arg(size).arg(stream.Size());
        emit v.WriteAVIFileStatus(false, v.m_InputFileName);
    };
}

} // namespace

class TestVideoDispatcher : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs init() before each test function and before each data row. The job's settings
    // live in the global gVideoRepair, so without the reset a reference, a mode or a chosen folder
    // from one row would leak into the next.
    void init() { gVideoRepair.Reset(); }
    void job_data();
    void job();
    void reportsOfRoadsNotBuilt();
};

// Each row streams its values in the order of the columns declared here, and the types must match
// exactly: a column added in the middle means editing every row.
void TestVideoDispatcher::job_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("reference"); // spec as for files; empty: none
    QTest::addColumn<bool>("advance");      // ReferenceRepairMode
    QTest::addColumn<bool>("stopInFirst");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QStringList>("progress"); // OverAllProgressValue lines; empty: not checked
    QTest::addColumn<QString>("end");

    const QString finish = QStringLiteral("RepairFinish");
    // Only all-lower and all-upper spellings select the AVI road; the mixed "clip.Avi" falls
    // through to ISO BMFF. Progress lines hold the videos done and the percentage: after 2 of 5,
    // "2 40".
    QTest::newRow("suffix case decides the road")
        << QStringList{"clip.Mp4", "clip.MP4", "clip.Avi", "clip.AVI", "clip.avi"} << QString() << false << false
        << QStringList{"IsoBmff clip.Mp4 3gp=0 ref=", "IsoBmff clip.MP4 3gp=0 ref=", "IsoBmff clip.Avi 3gp=0 ref=",
                       "AviOwnHeaders clip.AVI sound=0", "AviOwnHeaders clip.avi sound=0"}
        << QStringList{"0 0", "1 20", "2 40", "3 60", "4 80", "5 100"} << finish;
    // ISO BMFF is the fallback: "a.Flv", "a.m2ts" and a name with no suffix all land there.
    // "a.tar.mov" checks a name with two dots. Each ASF video yields two calls, the header scan
    // and then the rebuild into the work folder.
    QTest::newRow("every suffix of the table")
        << QStringList{"a.divx", "a.DIVX", "a.flv", "a.FLV", "a.dat", "a.DAT", "a.wmv", "a.asf", "a.WMV", "a.ASF",
                       "a.mts", "a.MTS", "a.mkv", "a.MKV", "a.webm", "a.WEBM", "a.mpeg", "a.MPEG", "a.mpg", "a.MPG",
                       "a.Flv", "a.m2ts", "noext", "a.tar.mov"}
        << QString() << false << false
        << QStringList{"AviOwnHeaders a.divx sound=0", "AviOwnHeaders a.DIVX sound=0", "Flv a.flv", "Flv a.FLV",
                       "Dat a.dat a.dat", "Dat a.DAT a.DAT", "AsfScanHeader a.wmv reads=1000",
                       "AsfRebuild a.wmv reads=1000 into=Repaired", "AsfScanHeader a.asf reads=1000",
                       "AsfRebuild a.asf reads=1000 into=Repaired", "AsfScanHeader a.WMV reads=1000",
                       "AsfRebuild a.WMV reads=1000 into=Repaired", "AsfScanHeader a.ASF reads=1000",
                       "AsfRebuild a.ASF reads=1000 into=Repaired", "Mts a.mts", "Mts a.MTS",
                       "Matroska a.mkv size=1000 stream=1000", "Matroska a.MKV size=1000 stream=1000",
                       "Matroska a.webm size=1000 stream=1000", "Matroska a.WEBM size=1000 stream=1000",
                       "Mpeg a.mpeg pes=0 size=1000 stream=1000", "Mpeg a.MPEG pes=0 size=1000 stream=1000",
                       "Mpeg a.mpg pes=0 size=1000 stream=1000", "Mpeg a.MPG pes=0 size=1000 stream=1000",
                       "IsoBmff a.Flv 3gp=0 ref=", "IsoBmff a.m2ts 3gp=0 ref=", "IsoBmff noext 3gp=0 ref=",
                       "IsoBmff a.tar.mov 3gp=0 ref="}
        << QStringList{} << finish;
    // The flag is 1 for the lower-case suffixes 3gp and 3g2, and 0 for "clip.3GP". Placing b.mp4
    // right after a.3gp proves that the flag is cleared again for the next video.
    QTest::newRow("3gp flag for a.3gp only") << QStringList{"a.3gp", "b.mp4", "clip.3GP", "c.3g2"} << QString() << false << false
                                             << QStringList{"IsoBmff a.3gp 3gp=1 ref=", "IsoBmff b.mp4 3gp=0 ref=",
                                                            "IsoBmff clip.3GP 3gp=0 ref=", "IsoBmff c.3g2 3gp=1 ref="}
                                             << QStringList{} << finish;
    // With a single video the overall value stays at "0 0" to the end and does not become "1 100";
    // only jobs with several videos move it.
    QTest::newRow("one video") << QStringList{"x.mp4"} << QString() << false << false
                               << QStringList{"IsoBmff x.mp4 3gp=0 ref="} << QStringList{"0 0", "0 0"} << finish;
    // Percentages are cut to whole numbers: 100/3 gives 33, 200/3 gives 66, 300/3 gives 100.
    QTest::newRow("three videos") << QStringList{"a.mp4", "b.mp4", "c.mp4"} << QString() << false << false
                                  << QStringList{"IsoBmff a.mp4 3gp=0 ref=", "IsoBmff b.mp4 3gp=0 ref=", "IsoBmff c.mp4 3gp=0 ref="}
                                  << QStringList{"0 0", "1 33", "2 66", "3 100"} << finish;
    // The percentage is a share of the number of videos, so zero videos must not lead to a
    // division. The job still reports "0 0" once and ends normally.
    QTest::newRow("empty job") << QStringList{} << QString() << false << false << QStringList{} << QStringList{"0 0"} << finish;
    // The video in which the stop was raised still counts as done ("1 33"); b.mp4 and c.mp4 never
    // reach a road.
    QTest::newRow("stop between videos ends the job") << QStringList{"a.mp4", "b.mp4", "c.mp4"} << QString() << false << true
                                                      << QStringList{"IsoBmff a.mp4 3gp=0 ref="} << QStringList{"0 0", "1 33"}
                                                      << QStringLiteral("ProcessAborted");
    // Three videos fail to open and reach no road, yet each adds its 25 percent, so the bar still
    // ends at 100.
    QTest::newRow("videos that cannot be opened still advance")
        << QStringList{"gone.MTS=missing", "gone.dat=missing", "gone.avi=missing", "b.mp4"} << QString() << false << false
        << QStringList{"IsoBmff b.mp4 3gp=0 ref="} << QStringList{"0 0", "1 25", "2 50", "3 75", "4 100"} << finish;
    // A tenth of 1000 bytes is 100, and the start of the marker decides. At 99 it is found
    // although its last three bytes lie beyond the limit; at 100 it is not.
    QTest::newRow("01wb only within the first tenth")
        << QStringList{"in.avi:1000:30317762@96", "edge.avi:1000:30317762@99", "out.avi:1000:30317762@100",
                       "none.avi:1000"}
        << QString() << false << false
        << QStringList{"AviOwnHeaders in.avi sound=1", "AviOwnHeaders edge.avi sound=1", "AviOwnHeaders out.avi sound=0",
                       "AviOwnHeaders none.avi sound=0"}
        << QStringList{} << finish;
    // 4294967396 is 2^32 + 100, so a position cut to 32 bits would look at offset 100 and find
    // zeros. In audio.mpg the marker fills the last four bytes, 996 to 999, which catches a search
    // that stops short of the end. The code ending in BA does not count as a PES start.
    QTest::newRow("PES starts, one past 2^32 in a sparse file")
        << QStringList{"big.mpg:4294971392:000001E0@4294967396", "audio.mpg:1000:000001C0@996", "other.mpg:1000:000001BA@0"}
        << QString() << false << false
        << QStringList{"Mpeg big.mpg pes=1 size=4294971392 stream=4294971392", "Mpeg audio.mpg pes=1 size=1000 stream=1000",
                       "Mpeg other.mpg pes=0 size=1000 stream=1000"}
        << QStringList{} << finish;
    QTest::newRow("AVI with a small and a large reference")
        << QStringList{"a.avi"} << QStringLiteral("ref.avi:5000") << true << false
        << QStringList{"AviWithReference a.avi sound=0 readOffset=0 refSize=5000"} << QStringList{} << finish;
    // 4194304 - 3145728 = 1048576, the offset at which the last 3 MiB begin. The 5000-byte
    // reference of the row above is smaller than that window and is read from 0.
    QTest::newRow("reference above 3 MiB is read from its last 3 MiB")
        << QStringList{"a.avi"} << QStringLiteral("ref.avi:4194304") << true << false
        << QStringList{"AviWithReference a.avi sound=0 readOffset=1048576 refSize=4194304"} << QStringList{} << finish;
    // The size is 2^31 + 1, just over the limit and too large for a signed 32-bit integer.
    // 2147483649 - 6291456 = 2141192193.
    QTest::newRow("reference above 2 GiB is read from its last 6 MiB")
        << QStringList{"a.avi"} << QStringLiteral("ref.avi:2147483649") << true << false
        << QStringList{"AviWithReference a.avi sound=0 readOffset=2141192193 refSize=2147483649"} << QStringList{} << finish;
    // The AVI falls back to the road that uses its own headers, and the other roads see the
    // video's own 1000 bytes.
    QTest::newRow("a missing reference: the roads go on without it")
        << QStringList{"a.avi", "a.mkv", "a.wmv"} << QStringLiteral("ref.avi=missing") << true << false
        << QStringList{"AviOwnHeaders a.avi sound=0", "Matroska a.mkv size=1000 stream=1000",
                       "AsfScanHeader a.wmv reads=1000", "AsfRebuild a.wmv reads=1000 into=Repaired"}
        << QStringList{} << finish;
    QTest::newRow("a normal repair ignores the reference")
        << QStringList{"a.avi", "b.mp4"} << QStringLiteral("ref.mp4:5000") << false << false
        << QStringList{"AviOwnHeaders a.avi sound=0", "IsoBmff b.mp4 3gp=0 ref="} << QStringList{} << finish;
    // 7000 is the reference, 1000 the video. ASF scans the header of the reference but rebuilds
    // from the video, so the input has to be switched back between the two calls. ISO BMFF is
    // handed the path of the reference instead.
    QTest::newRow("reference in the video's place: Matroska, ASF, MPEG, ISO BMFF")
        << QStringList{"a.mkv", "a.wmv", "a.mpg", "a.mp4"} << QStringLiteral("ref.bin:7000") << true << false
        << QStringList{"Matroska a.mkv size=7000 stream=7000", "AsfScanHeader a.wmv reads=7000",
                       "AsfRebuild a.wmv reads=1000 into=Repaired", "Mpeg a.mpg pes=0 size=7000 stream=7000",
                       "IsoBmff a.mp4 3gp=0 ref=ref.bin"}
        << QStringList{} << finish;
}

void TestVideoDispatcher::job()
{
    QFETCH(QStringList, files);
    QFETCH(QString, reference);
    QFETCH(bool, advance);
    QFETCH(bool, stopInFirst);
    QFETCH(QStringList, calls);
    QFETCH(QStringList, progress);
    QFETCH(QString, end);

    QTemporaryDir dir;
    QStringList paths;
    for (const QString &spec : files) {
        // An empty entry is appended first so that MakeFile can write into it. The pointer is used
        // before the next append, which may move the entries.
        paths << QString();
        QVERIFY2(MakeFile(dir.path(), spec, &paths.last()), qPrintable(spec));
    }
    if (!reference.isEmpty()) {
        QString refPath;
        // The reference gets a subfolder of its own, so it cannot overwrite a video of the same
        // name.
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("sample"))));
        QVERIFY(MakeFile(dir.filePath(QStringLiteral("sample")), reference, &refPath));
        gVideoRepair.ReferenceVideoPath.Set(refPath);
    }
    gVideoRepair.ReferenceRepairMode = advance;

    ThreadVideoRepair t;
    // Created before the job starts, so that the earliest signals are logged too.
    RepairRecorder rec(t);
    QStringList got;
    InstallRecorders(t, got, stopInFirst);
    t.RepairFiles(paths);
    // wait() runs no event loop, so signals queued for this thread may still be pending when it
    // returns. QTRY_VERIFY processes events until the recorder has seen the end; only then are the
    // log and the list of calls complete.
    QVERIFY(t.wait(60000));
    QTRY_VERIFY(rec.ended);

    QCOMPARE(got, calls);
    QCOMPARE(rec.log.last(), end);
    QCOMPARE(rec.Only(QStringLiteral("OverAllProgressBarMax")), QStringList{QStringLiteral("OverAllProgressBarMax %1").arg(files.size())});
    // Sent once in reference mode, even when the reference file is missing, and not at all in a
    // normal repair.
    QCOMPARE(rec.Only(QStringLiteral("disableAddReferenceBtn")).size(), advance ? 1 : 0);
    if (!progress.isEmpty()) {
        QStringList want;
        for (const QString &p : progress)
            want << QStringLiteral("OverAllProgressValue ") + p;
        QCOMPARE(rec.Only(QStringLiteral("OverAllProgressValue")), want);
    }
    // Each video the job took up: one processing status, one outcome, one report.
    const int taken = stopInFirst ? 1 : files.size();
    QCOMPARE(rec.Only(QStringLiteral("WriteProcessingStatus")).size(), taken);
    // The processing status names the video by its full path, in job order.
    for (int i = 0; i < taken; ++i)
        QCOMPARE(rec.Only(QStringLiteral("WriteProcessingStatus")).at(i),
                 QStringLiteral("WriteProcessingStatus ") + paths.at(i));
    // Which of the two signals a video gets depends on its road, so only their sum is fixed: one
    // outcome for each video taken up, including those that could not be opened.
    QCOMPARE(rec.Only(QStringLiteral("WriteStatus")).size() + rec.Only(QStringLiteral("WriteAVIFileStatus")).size(), taken);
    QCOMPARE(rec.Only(QStringLiteral("VideoReport")).size(), taken);
    for (const QString &line : rec.Only(QStringLiteral("VideoReport")))
        QVERIFY2(line.contains(QLatin1String(" 0 - ")), qPrintable(line));
    // The job must lower the flag itself, also after the row that raised it; left set, it would
    // carry over into the next job.
    QVERIFY(!gVideoRepair.RepairStopRequested);
    // The work folder lies beside the videos; the index file lies in the
    // program's log folder, never beside them.
    if (!files.isEmpty() && !files.first().endsWith(QLatin1String("=missing"))) {
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("Repaired"))).isDir());
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("Repaired/logFile.txt"))));
        // Relies on XDG_STATE_HOME being set in the environment of the test; if it is unset, the
        // expected path starts at "/kinoveld".
        QCOMPARE(t.m_LogFilePath, qEnvironmentVariable("XDG_STATE_HOME") + QStringLiteral("/kinoveld/logFile.txt"));
        QVERIFY(QFileInfo(t.m_LogFilePath).isFile());
        // In Qt's permission bits 0x0070 is the group and 0x0007 is everyone else, so the log
        // folder must be open to its owner only.
        QCOMPARE(int(QFileInfo(QFileInfo(t.m_LogFilePath).path()).permissions() & 0x0077), 0);
    }
}

// With the rows empty every video is reported "not available yet" with the
// road's own status signal; one that cannot be opened "cannot be opened".
void TestVideoDispatcher::reportsOfRoadsNotBuilt()
{
    QTemporaryDir dir;
    QTemporaryDir out;
    QStringList paths;
    for (const QString &spec : QStringList{"a.mp4", "a.avi", "a.mkv", "a.mpg", "a.flv", "a.dat", "a.wmv", "a.mts", "gone.mts=missing"}) {
        paths << QString();
        QVERIFY(MakeFile(dir.path(), spec, &paths.last()));
    }
    // A chosen folder takes the place of the one beside the videos; the last two checks look at
    // both.
    gVideoRepair.CustomRepairFolder.Set(out.path());
    ThreadVideoRepair t;
    // Replaces the whole table with an empty one, so no road can be called and the job has to
    // produce each status and report itself.
    t.m_Roads = VideoRoads();
    RepairRecorder rec(t);
    t.RepairFiles(paths);
    QVERIFY(t.wait(60000));
    QTRY_VERIFY(rec.ended);
    QCOMPARE(rec.Only(QStringLiteral("WriteAVIFileStatus")),
             (QStringList{"WriteAVIFileStatus 0 a.avi", "WriteAVIFileStatus 0 a.mkv", "WriteAVIFileStatus 0 a.mpg"}));
    QCOMPARE(rec.Only(QStringLiteral("WriteStatus")),
             (QStringList{"WriteStatus 0 0 a.mp4 0", "WriteStatus 0 0 a.flv 0", "WriteStatus 0 0 a.dat 0",
                          "WriteStatus 0 0 a.wmv 0", "WriteStatus 0 0 a.mts 0", "WriteStatus 0 0 gone.mts 0"}));
    // gone.mts has neither a file nor a road, and the report names the file: a failure to open
    // takes precedence over a missing road.
    QCOMPARE(rec.Only(QStringLiteral("VideoReport")),
             (QStringList{"VideoReport a.mp4 0 - ISO BMFF: not available yet", "VideoReport a.avi 0 - AVI: not available yet",
                          "VideoReport a.mkv 0 - Matroska: not available yet", "VideoReport a.mpg 0 - MPEG: not available yet",
                          "VideoReport a.flv 0 - FLV: not available yet", "VideoReport a.dat 0 - DAT: not available yet",
                          "VideoReport a.wmv 0 - ASF: not available yet", "VideoReport a.mts 0 - MTS: not available yet",
                          "VideoReport gone.mts 0 - MTS: cannot be opened"}));
    // The chosen folder holds the work folder; nothing was made beside the videos.
    QVERIFY(QFileInfo(out.filePath(QStringLiteral("Repaired"))).isDir());
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("Repaired"))));
}

// Supplies a main() with a QCoreApplication, enough for the event processing in QTRY_VERIFY and
// with no need for a display. The .moc include after it is required because the Q_OBJECT class is
// declared in a .cpp file.
QTEST_GUILESS_MAIN(TestVideoDispatcher)
#include "tst_video_dispatcher.moc"
