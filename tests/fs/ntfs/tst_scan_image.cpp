// The developer tool scan_image: argument checking (one line, exit code 2)
// and the output format over a real NTFS image.
#include "TestPaths.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

struct Result
{
    int exitCode = -1;
    QString out;
    QString err;
};

Result Run(const QStringList &arguments)
{
    QProcess p;
    p.start(qEnvironmentVariable("SX_SCAN_IMAGE"), arguments);
    p.waitForFinished(60000);
    Result r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

} // namespace

class TstScanImage : public QObject
{
    Q_OBJECT
private slots:
    void badArguments_data();
    void badArguments();
    void ntfsImageSummary();
};

void TstScanImage::badArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("nothing") << QStringList{};
    QTest::newRow("no mode") << QStringList{"--fs", "ntfs", "/dev/null"};
    QTest::newRow("unknown fs") << QStringList{"--fs", "hfs", "--mode", "quick", "/dev/null"};
    QTest::newRow("unknown mode") << QStringList{"--fs", "ntfs", "--mode", "slow", "/dev/null"};
    QTest::newRow("unknown option") << QStringList{"--fs", "ntfs", "--mode", "quick", "--fast", "/dev/null"};
    QTest::newRow("unknown category")
        << QStringList{"--fs", "ntfs", "--mode", "quick", "--categories", "photos,maps", "/dev/null"};
    QTest::newRow("two images") << QStringList{"--fs", "ntfs", "--mode", "quick", "/a", "/b"};
    QTest::newRow("missing image") << QStringList{"--fs", "ntfs", "--mode", "quick", "/nonexistent/x.img"};
    QTest::newRow("empty image") << QStringList{"--fs", "ntfs", "--mode", "deep", "/dev/null"};
}

void TstScanImage::badArguments()
{
    QFETCH(QStringList, arguments);
    const Result r = Run(arguments);
    QCOMPARE(r.exitCode, 2);
    QVERIFY(r.out.isEmpty());
    QCOMPARE(r.err.count(QLatin1Char('\n')), 1);
    QVERIFY(r.err.startsWith(QLatin1String("scan_image: ")));
}

void TstScanImage::ntfsImageSummary()
{
    QTemporaryDir dir;
    int code = 0;
    {
        QProcess p;
        p.start(QStringLiteral("bash"), {FixtureScript(QStringLiteral("make_ntfs_boot_variants.sh")), dir.path()});
        p.waitForFinished(60000);
        code = p.exitCode();
    }
    if (code == 77)
        QSKIP("mkntfs (package ntfs-3g) is needed for the NTFS image");
    QCOMPARE(code, 0);
    const QRegularExpression summary(
        QStringLiteral(R"(^entries=(\d+) files=(\d+) folders=(\d+) deleted=(\d+) seconds=[\d.]+ MiB/s=[\d.]+$)"));
    const QRegularExpression entry(QStringLiteral(R"(^[01]\t[df]\t\d+\t[^\t]+(\t\d+)?$)"));
    for (const QString &mode : {QStringLiteral("quick"), QStringLiteral("deep")}) {
        const Result r = Run({"--fs", "ntfs", "--mode", mode, "--categories", "photos,documents",
                              dir.filePath(QStringLiteral("s4k.img"))});
        QCOMPARE(r.exitCode, 0);
        QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY(!lines.isEmpty());
        const QRegularExpressionMatch m = summary.match(lines.takeLast());
        QVERIFY2(m.hasMatch(), qPrintable(r.out));
        QCOMPARE(m.captured(1).toInt(), lines.size());
        QCOMPARE(m.captured(2).toInt() + m.captured(3).toInt(), lines.size());
        for (const QString &line : lines)
            QVERIFY2(entry.match(line).hasMatch(), qPrintable(line));
        // The reader's view of the volume: 4096-byte sectors, one per cluster.
        QVERIFY2(r.err.contains(QLatin1String("sector units 8, sectors per cluster 1")), qPrintable(r.err));
    }
}

QTEST_GUILESS_MAIN(TstScanImage)
#include "tst_scan_image.moc"
