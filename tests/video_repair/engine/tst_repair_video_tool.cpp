// bench/repair_video as a process over the videos of make_video_cases.sh:
// one line per file in order, nothing written outside DIR/Repaired, inputs
// and the reference opened read-only (strace) and unchanged (sha256sum), and
// the bad-argument answers.
#include "tests/support/FixtureRun.h"
#include "tests/support/ProgramOutput.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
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
    p.waitForFinished(120000);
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

// The line the tool prints for a file of make_video_cases.sh repaired into `out`.
QString ExpectedLine(const QString &file, const QString &out, bool missing)
{
    const QString name = QFileInfo(file).fileName();
    const QString road = RoadOf(file);
    QString reason = QStringLiteral("not available yet");
    if (missing)
        reason = QStringLiteral("cannot be opened");
    else if (name == QLatin1String("random.avi"))
        reason = QStringLiteral("no usable stream headers in the first tenth of the video");
    else if (road == QLatin1String("AVI"))
        return QStringLiteral("repaired\t%1\t%2/Repaired/%3\t%4").arg(file, out, name, road);
    return QStringLiteral("failed\t%1\t-\t%2: %3").arg(file, road, reason);
}

} // namespace

class TestRepairVideoTool : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void everyFileGivesOneLine();
    void inputsAreOpenedReadOnly();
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
    int repaired = 0;
    for (int i = 0; i < inputs.size(); ++i) {
        QCOMPARE(r.out[i], ExpectedLine(inputs[i], out, inputs[i] == missing));
        repaired += r.out[i].startsWith(QLatin1String("repaired")) ? 1 : 0;
    }
    QVERIFY(repaired >= 2);
    QVERIFY2(r.out.last().startsWith(QStringLiteral("files=%1 repaired=%2 failed=%3 seconds=")
                                         .arg(inputs.size())
                                         .arg(repaired)
                                         .arg(inputs.size() - repaired)),
             qPrintable(r.out.last()));

    // Nothing changed outside DIR/Repaired; the inputs are unchanged.
    QCOMPARE(Listing(m_root.path(), out + QStringLiteral("/Repaired")), before);
    QVERIFY(QFileInfo(out + QStringLiteral("/Repaired/logFile.txt")).isFile());
    QCOMPARE(Sums(m_files), sums);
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
                              {QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-e"), QStringLiteral("trace=openat,open,creat,truncate"),
                               QStringLiteral("-o"), trace});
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
