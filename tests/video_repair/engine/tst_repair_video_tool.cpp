// bench/repair_video as a process over the videos of make_video_cases.sh:
// one line per file in order with the road each took (for the ISO BMFF
// road: movie box found or not, the codecs and the route), nothing written
// outside DIR/Repaired, inputs and the reference opened read-only (strace)
// and unchanged (sha256sum), the "IMKH" remux against ffprobe, and the
// bad-argument answers.
#include "tests/support/FixtureRun.h"
#include "tests/support/ProgramOutput.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

struct ToolRun
{
    int exitCode = -1;
    QStringList out;
    QStringList err;
};

ToolRun RunTool(const QStringList &args, const QString &prefixProgram = QString(), const QStringList &prefixArgs = {})
{
    const QString tool = qEnvironmentVariable("SX_REPAIR_VIDEO");
    QProcess p;
    if (prefixProgram.isEmpty())
        p.start(tool, args);
    else
        p.start(prefixProgram, prefixArgs + QStringList{tool} + args);
    p.waitForFinished(-1);
    ToolRun r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    r.err = QString::fromUtf8(p.readAllStandardError()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return r;
}

// Every entry below `root` with its size (folders as "/"), `skip` left out.
QStringList Listing(const QString &root, const QString &skip = QString())
{
    QStringList out;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!skip.isEmpty() && (path == skip || path.startsWith(skip + QLatin1Char('/'))))
            continue;
        const QFileInfo info = it.fileInfo();
        out << path + (info.isDir() ? QStringLiteral("/") : QStringLiteral(" %1").arg(info.size()));
    }
    out.sort();
    return out;
}

QString Sums(const QStringList &files)
{
    return RunProgram(QStringLiteral("sha256sum"), files);
}

// What the ISO BMFF road reports for the movies of make_video_cases.sh; a
// trailing "*" matches any rest.
const QMap<QString, QString> kIsoDetails = {
    {"avc_aac.mp4", "avc1 + mp4a → H.264 road"},
    {"avc_aac_bf0.mp4", "avc1 + mp4a → H.264 road"},
    {"avc_aac_faststart.mp4", "avc1 + mp4a → H.264 road"},
    {"clip.mp4", "avc1 + mp4a → H.264 road"},
    {"clip.mov", "avc1 + mp4a → H.264 road"},
    // The MPEG-4 part 2 index cuts frames short: what the rebuild wrote
    // does not decode cleanly, so it is no repair.
    {"clip.3gp", "mp4v + mp4a → 3GP road: it does not decode cleanly: *"},
    {"mpeg4.3gp", "mp4v + mp4a → 3GP road: it does not decode cleanly: *"},
    {"mpeg4_vo.3gp", "mp4v → 3GP road: it does not decode cleanly: *"},
    {"ref_mpeg4.3gp", "mp4v → 3GP road: it does not decode cleanly: *"},
    {"mpeg4_vo_mdat_zeroed.3gp", "mp4v → 3GP road: it does not decode cleanly: *"},
    {"mpeg4_vo_cut.3gp", "movie box not found"},
    // ffmpeg's "s263" entry is 127 bytes long, which sets no flag; its
    // first chunk begins with a zero byte, so it is remuxed.
    {"h263.3gp", "s263 + mp4a → H.264 road"},
    {"h263_vo.3gp", "s263 → H.264 road*"},
    {"mjpeg_aac.mov", "jpeg + mp4a → JPEG road"},
    {"ref_mjpeg.mov", "jpeg + mp4a → JPEG road"},
    {"mjpeg_small.mov", "jpeg + mp4a → JPEG road"},
    // Its own movie box is found near the end.
    {"mjpeg_head.mov", "jpeg + mp4a → JPEG road"},
    {"mjpeg_moov_zeroed.mov", "movie box not found"},
    {"mjpeg_sowt.mov", "jpeg + sowt: no road for this combination of codecs"},
    {"prores_twos.mov", "apcn + twos → ProRes road"},
    {"ref_prores.mov", "apcn + twos → ProRes road"},
    {"prores_mdat_zeroed.mov", "apcn + twos → ProRes road"},
    {"prores_cut.mov", "movie box not found"},
    {"prores.mov", "apcn + sowt: no road for this combination of codecs"},
    {"hevc_lpcm.mov", "hvc1 + lpcm → HEVC lpcm road"},
    {"lpcm.mov", "avc1 + lpcm → lpcm road"},
    // Without a reference an HEVC movie whose own chunk table is sound is remuxed.
    {"hevc_aac.mov", "hvc1 + mp4a → HEVC road"},
    {"twos.mov", "avc1 + twos → twos road"},
    {"ref_twos.mov", "avc1 + twos → twos road"},
    {"twos_mdat_zeroed.mov", "avc1 + twos → twos road"},
    // Without a reference a "sowt" movie whose first video chunks open
    // with unit lengths is remuxed.
    {"sowt.mov", "avc1 + sowt → sowt road"},
    {"sowt_mono.mov", "avc1 + sowt → sowt road"},
    {"sowt_noaud.mov", "avc1 + sowt → sowt road"},
    // The remux copies the zeroed bytes too.
    {"sowt_mdat_holes.mov", "avc1 + sowt → sowt road: it does not decode cleanly: *"},
    {"ref_sowt.mov", "avc1 + sowt → sowt road"},
    {"ref_sowt_noaud.mov", "avc1 + sowt → sowt road"},
    {"len_20_10.mov", "avc1 + sowt → sowt road"},
    {"len_10_14.mov", "avc1 + sowt → sowt road"},
    {"len_10_15.mov", "avc1 + sowt → sowt road"},
    {"sowt_cut.mov", "movie box not found"},
    {"sowt_mono_cut.mov", "movie box not found"},
    {"sowt_noaud_cut.mov", "movie box not found"},
    {"twos_cut.mov", "movie box not found"},
    {"avc_aac_bf0_cut.mp4", "movie box not found"},
    {"lpcm_cut.mov", "movie box not found"},
    // Damaged copies of avc_aac.mp4: the near-end search finds the movie
    // box behind a broken walk, unless it is gone.
    {"moov_zeroed.mp4", "movie box not found"},
    {"cut_before_moov.mp4", "movie box not found"},
    {"mdat_size_zeroed.mp4", "avc1 + mp4a → H.264 road: its boxes do not lead to a movie box; a reference video is needed"},
    {"head_zeroed.mp4", "avc1 + mp4a → H.264 road: its boxes do not lead to a movie box; a reference video is needed"},
    {"imkh_ts.mp4", "IMKH mark → Matroska remux"},
    {"imkh_mp4.mp4", "IMKH mark → Matroska remux: ffmpeg: *"},
    {"empty.mp4", "movie box not found"},
    {"random.mp4", "movie box not found"},
};

// The files of the table above that their road repairs (without a
// reference, H.264 and HEVC movies whose own structure is usable are remuxed).
const QSet<QString> kIsoRepaired = {"imkh_ts.mp4", "hevc_aac.mov", "hevc_lpcm.mov", "lpcm.mov", "avc_aac.mp4", "avc_aac_bf0.mp4",
                                    "avc_aac_faststart.mp4", "clip.mp4", "clip.mov", "h263.3gp",
                                    "mjpeg_aac.mov", "ref_mjpeg.mov", "mjpeg_small.mov", "mjpeg_head.mov",
                                    "prores_twos.mov", "ref_prores.mov",
                                    "prores_mdat_zeroed.mov", "twos.mov", "ref_twos.mov", "twos_mdat_zeroed.mov",
                                    "sowt.mov", "sowt_mono.mov", "sowt_noaud.mov", "ref_sowt.mov",
                                    "ref_sowt_noaud.mov", "len_20_10.mov", "len_10_14.mov", "len_10_15.mov"};

// Of those, the ones repaired in part: the ProRes road indexes no sound
// run that does not follow zeros, which ffmpeg's "twos" chunks never do.
const QSet<QString> kIsoPartly = {"prores_twos.mov", "ref_prores.mov", "prores_mdat_zeroed.mov"};
const QString kWithoutSound = QStringLiteral(": partly repaired: 6 s of pictures without their sound");

bool Matches(const QString &line, const QString &expected)
{
    return expected.endsWith(QLatin1Char('*')) ? line.startsWith(expected.chopped(1)) : line == expected;
}

// The hashes of the decoded frames of `file`, stream by stream in order
// (the timestamps are left out: Matroska keeps them in milliseconds).
QStringList FrameHashes(const QString &file)
{
    QMap<QString, QStringList> streams;
    for (const QString &line : RunProgram(QStringLiteral("ffmpeg"), {"-v", "error", "-i", file, "-map", "0", "-f", "framemd5", "-"})
                                   .split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList f = line.split(QLatin1Char(','));
        streams[f.first().trimmed()] << f.last().trimmed();
    }
    QStringList out;
    for (auto it = streams.cbegin(); it != streams.cend(); ++it)
        out << it.key() + QLatin1Char(':') + it.value().join(QLatin1Char(' '));
    return out;
}

QString RoadOf(const QString &file)
{
    const QString suffix = QFileInfo(file).suffix();
    if (suffix == QLatin1String("avi") || suffix == QLatin1String("divx"))
        return QStringLiteral("AVI");
    if (suffix == QLatin1String("mkv") || suffix == QLatin1String("webm"))
        return QStringLiteral("Matroska");
    if (suffix == QLatin1String("mpg"))
        return QStringLiteral("MPEG");
    if (suffix == QLatin1String("wmv"))
        return QStringLiteral("ASF");
    if (suffix == QLatin1String("flv") || suffix == QLatin1String("dat") || suffix == QLatin1String("mts"))
        return suffix.toUpper();
    return QStringLiteral("ISO BMFF");
}

// The line the tool prints for a file of make_video_cases.sh repaired into
// `out`; for the files of random bytes only its start (the reason depends
// on what the bytes happen to hold).
QString ExpectedLine(const QString &file, const QString &out, bool missing)
{
    const QString name = QFileInfo(file).fileName();
    const QString road = RoadOf(file);
    if (missing)
        return QStringLiteral("failed\t%1\t-\t%2: cannot be opened").arg(file, road);
    if (road == QLatin1String("ISO BMFF") && kIsoPartly.contains(name))
        return QStringLiteral("partial\t%1\t%2/Repaired/%3\t%4: %5").arg(file, out, name, road, kIsoDetails.value(name))
               + kWithoutSound;
    if (road == QLatin1String("ISO BMFF") && kIsoRepaired.contains(name))
        return QStringLiteral("repaired\t%1\t%2/Repaired/%3\t%4: %5").arg(file, out, name, road, kIsoDetails.value(name));
    if (road == QLatin1String("ISO BMFF"))
        return QStringLiteral("failed\t%1\t-\t%2: %3").arg(file, road, kIsoDetails.value(name, QStringLiteral("<missing from the table>")));
    // Random bytes: the reason depends on what they happen to hold.
    if (name.startsWith(QLatin1String("random.")))
        return QStringLiteral("failed\t%1\t-\t%2: *").arg(file, road);
    // The Matroska road searches its header only in files of 100000 bytes or more.
    if (road == QLatin1String("Matroska") && QFileInfo(file).size() < 100000)
        return QStringLiteral("failed\t%1\t-\t%2: no Info with a Duration and no Tracks in the first 100000 bytes").arg(file, road);
    // Its one packet torn behind its head is copied and does not decode.
    if (name == QLatin1String("wmv2_torn.wmv"))
        return QStringLiteral("failed\t%1\t-\t%2: it does not decode cleanly: *").arg(file, road);
    static const QStringList rebuilt{QStringLiteral("AVI"), QStringLiteral("MPEG"), QStringLiteral("MTS"), QStringLiteral("DAT"),
                                     QStringLiteral("FLV"), QStringLiteral("Matroska"), QStringLiteral("ASF")};
    if (rebuilt.contains(road)) {
        const QString output = road == QLatin1String("DAT") ? QFileInfo(file).completeBaseName() + QStringLiteral(".mov") : name;
        return QStringLiteral("repaired\t%1\t%2/Repaired/%3\t%4").arg(file, out, output, road);
    }
    return QStringLiteral("failed\t%1\t-\t%2: not available yet").arg(file, road);
}

} // namespace

class TestRepairVideoTool : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void everyFileGivesOneLine();
    void isoRoadWithReference_data();
    void isoRoadWithReference();
    void imkhRemux();
    void inputsAreOpenedReadOnly();
    void leavesStandardInputAlone();
    void badArguments_data();
    void badArguments();

private:
    QTemporaryDir m_root;
    QString m_cases;
    QStringList m_files;
};

void TestRepairVideoTool::initTestCase()
{
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
        QSKIP("ffmpeg is not installed");
    m_cases = m_root.filePath(QStringLiteral("cases"));
    QString error;
    QVERIFY2(RunFixtureScript(QStringLiteral("make_video_cases.sh"), {m_cases}, 120000, &error), qPrintable(error));
    for (const QFileInfo &f : QDir(m_cases).entryInfoList(QDir::Files, QDir::Name))
        m_files << f.filePath();
    QVERIFY(m_files.size() >= 16);
}

void TestRepairVideoTool::everyFileGivesOneLine()
{
    const QString out = m_root.filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(out));
    const QString missing = m_cases + QStringLiteral("/missing.mp4");
    const QStringList before = Listing(m_root.path());
    const QString sums = Sums(m_files);

    const ToolRun r = RunTool(QStringList{QStringLiteral("--out"), out} + m_files + QStringList{missing});
    QCOMPARE(r.exitCode, 1);
    const QStringList inputs = m_files + QStringList{missing};
    QCOMPARE(r.out.size(), inputs.size() + 1);
    int repaired = 0, partial = 0;
    for (int i = 0; i < inputs.size(); ++i) {
        QVERIFY2(Matches(r.out[i], ExpectedLine(inputs[i], out, inputs[i] == missing)),
                 qPrintable(r.out[i] + QStringLiteral("\n  expected ") + ExpectedLine(inputs[i], out, inputs[i] == missing)));
        repaired += r.out[i].startsWith(QLatin1String("repaired")) ? 1 : 0;
        partial += r.out[i].startsWith(QLatin1String("partial")) ? 1 : 0;
    }
    QVERIFY(repaired >= 3);
    QCOMPARE(partial, kIsoPartly.size());
    QVERIFY2(r.out.last().startsWith(QStringLiteral("files=%1 repaired=%2 partial=%3 failed=%4 seconds=")
                                         .arg(inputs.size())
                                         .arg(repaired)
                                         .arg(partial)
                                         .arg(inputs.size() - repaired - partial)),
             qPrintable(r.out.last()));

    // Nothing changed outside DIR/Repaired; the inputs are unchanged.
    QCOMPARE(Listing(m_root.path(), out + QStringLiteral("/Repaired")), before);
    // The index file is the program's log, in its log folder.
    QVERIFY(!QFileInfo::exists(out + QStringLiteral("/Repaired/logFile.txt")));
    QVERIFY(QFileInfo(qEnvironmentVariable("XDG_STATE_HOME") + QStringLiteral("/kinoveld/logFile.txt")).isFile());
    QCOMPARE(Sums(m_files), sums);
}

void TestRepairVideoTool::isoRoadWithReference_data()
{
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QString>("video");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<bool>("repaired");
    QTest::newRow("movie box zeroed") << "avc_aac.mp4" << "moov_zeroed.mp4" << "avc1 + mp4a → H.264 road" << true;
    QTest::newRow("cut before the movie box") << "avc_aac.mp4" << "cut_before_moov.mp4" << "avc1 + mp4a → H.264 road" << true;
    QTest::newRow("sowt, movie box cut away") << "ref_sowt.mov" << "sowt_cut.mov" << "avc1 + sowt → sowt road" << true;
    // The "sowt" road indexes the video with the reference's starts: it
    // finds the few units that begin like the reference's, and the movie
    // made of them does not decode cleanly.
    QTest::newRow("the reference's codecs decide") << "sowt.mov" << "avc_aac.mp4" << "avc1 + sowt → sowt road: it does not decode cleanly: *"
                                                   << false;
    QTest::newRow("reference without a movie box") << "random.mp4" << "avc_aac.mp4" << "movie box not found in the reference" << false;
    // The reference is searched, not the video: no "IMKH" remux, and the
    // transport stream inside holds no length-prefixed units.
    QTest::newRow("IMKH video with a reference") << "avc_aac.mp4" << "imkh_ts.mp4" << "avc1 + mp4a → H.264 road: no H.264 unit was found in it" << false;
}

void TestRepairVideoTool::isoRoadWithReference()
{
    QFETCH(QString, reference);
    QFETCH(QString, video);
    QFETCH(QString, detail);
    QFETCH(bool, repaired);
    QTemporaryDir out;
    const QString path = m_cases + QLatin1Char('/') + video;
    const ToolRun r = RunTool({QStringLiteral("--reference"), m_cases + QLatin1Char('/') + reference, QStringLiteral("--out"), out.path(), path});
    QCOMPARE(r.exitCode, repaired ? 0 : 1);
    if (repaired)
        QCOMPARE(r.out.value(0), QStringLiteral("repaired\t%1\t%2/Repaired/%3\tISO BMFF: %4").arg(path, out.path(), video, detail));
    else
        QVERIFY2(Matches(r.out.value(0), QStringLiteral("failed\t%1\t-\tISO BMFF: %2").arg(path, detail)), qPrintable(r.out.value(0)));
}

// "IMKH" + an MPEG-TS: remuxed into Matroska under the video's own name,
// every frame as in the TS; "IMKH" + an MP4: ffmpeg cannot read it, nothing
// is left behind.
void TestRepairVideoTool::imkhRemux()
{
    QTemporaryDir out;
    const QString ts = m_cases + QStringLiteral("/imkh_ts.mp4");
    const QString mp4 = m_cases + QStringLiteral("/imkh_mp4.mp4");
    const ToolRun r = RunTool({QStringLiteral("--out"), out.path(), ts, mp4});
    QCOMPARE(r.exitCode, 1);
    const QString output = out.path() + QStringLiteral("/Repaired/imkh_ts.mp4");
    QCOMPARE(r.out.value(0).section(QLatin1Char('\t'), 0, 2), QStringLiteral("repaired\t%1\t%2").arg(ts, output));
    QVERIFY(r.out.value(1).startsWith(QStringLiteral("failed\t%1\t-\tISO BMFF: IMKH mark → Matroska remux: ffmpeg: ").arg(mp4)));

    QCOMPARE(RunProgram(QStringLiteral("ffprobe"), {"-v", "error", "-show_entries", "stream=codec_name", "-of", "csv=p=0", output}),
             QStringLiteral("h264\naac\n"));
    QCOMPARE(RunProgram(QStringLiteral("ffprobe"), {"-v", "error", "-show_entries", "format=format_name", "-of", "default=nw=1:nk=1", output}),
             QStringLiteral("matroska,webm\n"));
    int code = -1;
    QString errors;
    RunProgram(QStringLiteral("ffmpeg"), {"-v", "error", "-i", output, "-f", "null", "-"}, &code, &errors);
    QCOMPARE(code, 0);
    QCOMPARE(errors, QString());
    const QStringList hashes = FrameHashes(output);
    QCOMPARE(hashes.size(), 2);
    QCOMPARE(hashes, FrameHashes(ts));

    // Only the remux and the index file; no temporary copy, nothing for the MP4.
    QCOMPARE(QDir(out.path() + QStringLiteral("/Repaired")).entryList(QDir::Files | QDir::Hidden, QDir::Name),
             QStringList{"imkh_ts.mp4"});
}

void TestRepairVideoTool::inputsAreOpenedReadOnly()
{
    if (QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty())
        QSKIP("strace is not installed");
    int code = -1;
    RunProgram(QStringLiteral("strace"), {QStringLiteral("-f"), QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("true")}, &code);
    if (code != 0)
        QSKIP("tracing processes is not allowed here");

    QTemporaryDir out;
    const QString trace = m_root.filePath(QStringLiteral("trace.txt"));
    const QString reference = m_cases + QStringLiteral("/clip.mp4");
    const QString sums = Sums(m_files);
    const ToolRun r = RunTool(QStringList{QStringLiteral("--reference"), reference, QStringLiteral("--out"), out.path()} + m_files,
                              QStringLiteral("strace"),
                              // Only the calls traced stop the tool and ffmpeg
                              // (a filter where the kernel has one).
                              {QStringLiteral("-f"), QStringLiteral("--seccomp-bpf"), QStringLiteral("-qq"), QStringLiteral("-e"),
                               QStringLiteral("trace=openat,open,creat,truncate"), QStringLiteral("-o"), trace});
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.out.size(), m_files.size() + 1);

    QFile log(trace);
    QVERIFY(log.open(QIODevice::ReadOnly));
    int inputOpens = 0;
    int referenceOpens = 0;
    for (const QByteArray &line : log.readAll().split('\n')) {
        for (const QString &f : m_files) {
            if (!line.contains('"' + f.toUtf8() + '"'))
                continue;
            QVERIFY2(line.contains("O_RDONLY") && !line.contains("O_WRONLY") && !line.contains("O_RDWR")
                         && !line.contains("O_CREAT") && !line.contains("O_TRUNC") && !line.contains("truncate")
                         && !line.contains("creat("),
                     line.constData());
            ++inputOpens;
            if (f == reference)
                ++referenceOpens;
        }
    }
    // The tool's own check, the AVI, Matroska and MPEG roads open the reference.
    QVERIFY(referenceOpens >= 4);
    QVERIFY(inputOpens >= m_files.size());
    QCOMPARE(Sums(m_files), sums);
}

// A shell loop that reads file names from its input and runs the tool
// for each: the tool (and ffmpeg, which it starts for several roads) take
// nothing from that input, so the names after it arrive whole.
void TestRepairVideoTool::leavesStandardInputAlone()
{
    const QString names = m_root.filePath(QStringLiteral("names.txt"));
    QFile f(names);
    QVERIFY(f.open(QIODevice::WriteOnly));
    const QByteArray text = "first name\nsecond name\nthird name\n";
    f.write(text);
    f.close();
    QTemporaryDir out;
    QProcess shell;
    shell.setStandardInputFile(names);
    shell.start(QStringLiteral("bash"), QStringList{QStringLiteral("-c"), QStringLiteral("\"$0\" \"$@\" > /dev/null 2>&1; cat"),
                                                    qEnvironmentVariable("SX_REPAIR_VIDEO"), QStringLiteral("--reference"),
                                                    m_cases + QStringLiteral("/avc_aac.mp4"), QStringLiteral("--out"), out.path()}
                                            + m_files);
    QVERIFY(shell.waitForFinished(300000));
    QCOMPARE(shell.readAllStandardOutput(), text);
    QVERIFY(QFileInfo(out.path() + QStringLiteral("/Repaired")).isDir());
}

void TestRepairVideoTool::badArguments_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("unknown option") << QStringList{"--speed", "a.mp4"};
    QTest::newRow("no video") << QStringList{};
    QTest::newRow("only options") << QStringList{"--out", "/tmp"};
    QTest::newRow("--out without a value") << QStringList{"a.mp4", "--out"};
    QTest::newRow("missing reference") << QStringList{"--reference", "/nonexistent/ref.mp4", "a.mp4"};
    QTest::newRow("reference is a folder") << QStringList{"--reference", "/tmp", "a.mp4"};
    QTest::newRow("out is not a folder") << QStringList{"--out", "/etc/hostname", "a.mp4"};
    QTest::newRow("out does not exist") << QStringList{"--out", "/nonexistent/dir", "a.mp4"};
}

void TestRepairVideoTool::badArguments()
{
    QFETCH(QStringList, args);
    const ToolRun r = RunTool(args);
    QCOMPARE(r.exitCode, 2);
    QCOMPARE(r.err.size(), 1);
    QVERIFY(r.err.first().startsWith(QLatin1String("repair_video: ")));
    QVERIFY(r.out.isEmpty());
}

QTEST_GUILESS_MAIN(TestRepairVideoTool)
#include "tst_repair_video_tool.moc"
