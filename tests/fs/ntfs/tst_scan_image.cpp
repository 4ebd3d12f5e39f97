// The developer tool scan_image: argument checking (one line, exit code 2)
// and the output format over a real NTFS image.
#include "ListingOracle.h"
#include "TestPaths.h"

#include <QFile>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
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
    p.waitForFinished(-1);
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
    void ntfsQuickScanMatchesFls_data();
    void ntfsQuickScanMatchesFls();
    void ntfsOwnMetafilesLeftOut();
};

void TstScanImage::badArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("nothing") << QStringList{};
    QTest::newRow("no mode") << QStringList{"--fs", "ntfs", "/dev/null"};
    QTest::newRow("unknown fs") << QStringList{"--fs", "apfs", "--mode", "quick", "/dev/null"};
    QTest::newRow("unknown mode") << QStringList{"--fs", "ntfs", "--mode", "slow", "/dev/null"};
    QTest::newRow("unknown option") << QStringList{"--fs", "ntfs", "--mode", "quick", "--fast", "/dev/null"};
    QTest::newRow("unknown category")
        << QStringList{"--fs", "ntfs", "--mode", "quick", "--categories", "photos,maps", "/dev/null"};
    QTest::newRow("two images") << QStringList{"--fs", "ntfs", "--mode", "quick", "/a", "/b"};
    QTest::newRow("signature scan in quick mode") << QStringList{"--fs", "raw", "--mode", "quick", "/dev/null"};
    QTest::newRow("zip without save") << QStringList{"--fs", "fat", "--mode", "quick", "--zip", "single", "/dev/null"};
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
        p.waitForFinished(-1);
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

void TstScanImage::ntfsQuickScanMatchesFls_data()
{
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<bool>("orphan");
    QTest::addColumn<QString>("categories");
    const QStringList plain{QStringLiteral("make_ntfs_fixture.sh")};
    QTest::newRow("healthy volume") << plain << false << QString();
    QTest::newRow("folder record zeroed") << plain << true << QString();
    // Only the photos (live and deleted) and the folders above them.
    QTest::newRow("photos only") << plain << false << QStringLiteral("photos");
    QTest::newRow("photos and documents") << plain << false << QStringLiteral("photos,documents");
    // $MFT in many runs; the fill folder's $FILE_NAME in an extension record.
    QTest::newRow("fragmented $MFT") << QStringList{QStringLiteral("make_ntfs_fragmented.sh"), QStringLiteral("48"),
                                                    QStringLiteral("4"), QStringLiteral("12000")}
                                     << false << QString();
    // One MFT record a cluster; thousands of deleted files in one folder.
    QTest::newRow("1 KiB clusters") << QStringList{QStringLiteral("make_ntfs_fragmented.sh"), QStringLiteral("24"),
                                                   QStringLiteral("1"), QStringLiteral("100"), QStringLiteral("1024")}
                                    << false << QString();
    // Four records in every sector read; a sparse file written in part.
    QTest::newRow("4096-byte sectors") << QStringList{QStringLiteral("make_ntfs_content.sh"), QStringLiteral("4096")}
                                       << false << QString();
}

// The quick scan's tree equals the Sleuth Kit's listing: the same paths, the
// same deleted marks and the same file sizes; the volume's own metafiles are
// not listed, and with the record of a deleted folder zeroed its orphans
// appear under "Lost Folders/Folder <record>" as they do under fls's
// $OrphanFiles.
void TstScanImage::ntfsQuickScanMatchesFls()
{
    QFETCH(QStringList, script);
    QFETCH(bool, orphan);
    QFETCH(QString, categories);
    QTemporaryDir dir;
    int code = 0;
    {
        QProcess p;
        p.start(QStringLiteral("bash"), QStringList{FixtureScript(script.first()), dir.path()} + script.mid(1));
        p.waitForFinished(-1);
        code = p.exitCode();
    }
    if (code == 77)
        QSKIP("root, FUSE, ntfs-3g and sleuthkit are needed for the NTFS fixture");
    QCOMPARE(code, 0);
    const QString image = dir.filePath(QStringLiteral("ntfs.img"));
    if (QStandardPaths::findExecutable(QStringLiteral("fls")).isEmpty())
        QSKIP("fls and ifind (package sleuthkit) are needed as the oracle");
    auto tool = [](const QString &name, const QStringList &args) {
        QProcess p;
        p.start(name, args);
        p.waitForFinished(-1);
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    quint32 zeroed = 0;
    if (orphan) {
        zeroed = tool(QStringLiteral("ifind"), {QStringLiteral("-n"), QStringLiteral("todelete"), image})
                     .trimmed().section(QLatin1Char('-'), 0, 0).toUInt();
        QVERIFY(zeroed >= 16);
        QFile f(image);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.seek(qint64(16 + zeroed) * 1024)); // $MFT at cluster 4 of 4096 bytes
        QVERIFY(f.write(QByteArray(1024, '\0')) == 1024);
    }
    // What fls files under $OrphanFiles: the children of the zeroed folder.
    const QString orphans = QStringLiteral("$OrphanFiles/");
    Listing expected = FlsBodyListing(
        tool(QStringLiteral("fls"), {QStringLiteral("-r"), QStringLiteral("-p"), QStringLiteral("-m"), QStringLiteral("/"), image}),
        false, [&](const QString &path) {
            if (orphan && path.startsWith(orphans) && !path.contains(QLatin1String("OrphanFile-")))
                return QStringLiteral("Lost Folders/Folder %1/").arg(zeroed) + path.mid(orphans.size());
            return path;
        });
    if (orphan) {
        expected.insert(QStringLiteral("Lost Folders"), QStringLiteral("0\t-"));
        expected.insert(QStringLiteral("Lost Folders/Folder %1").arg(zeroed), QStringLiteral("0\t-"));
    }
    if (!categories.isEmpty()) {
        // What the chosen categories keep: their files and every folder
        // above one of them; nothing else.
        QStringList kept{QStringLiteral("JPG"), QStringLiteral("JPEG"), QStringLiteral("PNG")};
        if (categories.contains(QLatin1String("documents")))
            kept << QStringLiteral("DOC") << QStringLiteral("DOCX") << QStringLiteral("PDF");
        QMap<QString, QString> filtered;
        for (auto it = expected.constBegin(); it != expected.constEnd(); ++it) {
            const QString name = it.key().section(QLatin1Char('/'), -1);
            if (it.value().endsWith(QLatin1Char('-')) || !name.contains(QLatin1Char('.'))
                || !kept.contains(name.section(QLatin1Char('.'), -1).toUpper()))
                continue;
            filtered.insert(it.key(), it.value());
            for (QString up = it.key().section(QLatin1Char('/'), 0, -2); !up.isEmpty();
                 up = up.section(QLatin1Char('/'), 0, -2))
                filtered.insert(up, expected.value(up));
        }
        QVERIFY(filtered.size() > 5);
        expected = filtered;
    }
    QStringList arguments{"--fs", "ntfs", "--mode", "quick"};
    if (!categories.isEmpty())
        arguments << QStringLiteral("--categories") << categories;
    const Result r = Run(arguments + QStringList{image});
    QCOMPARE(r.exitCode, 0);
    const Listing listed = ScanImageListing(r.out, false);
    QVERIFY2(listed == expected, qPrintable(ListingDifferences(listed, expected)));
}

// Records 0 to 2 are left out only while they are the volume's own $MFT,
// $MFTMirr and $LogFile: record 1 under another name is listed like any
// file, records 3 to 15 never are.
void TstScanImage::ntfsOwnMetafilesLeftOut()
{
    QTemporaryDir dir;
    QProcess p;
    p.start(QStringLiteral("bash"), {FixtureScript(QStringLiteral("make_ntfs_fixture.sh")), dir.path()});
    p.waitForFinished(-1);
    if (p.exitCode() == 77)
        QSKIP("root, FUSE and ntfs-3g are needed for the NTFS fixture");
    QCOMPARE(p.exitCode(), 0);
    const QString image = dir.filePath(QStringLiteral("ntfs.img"));
    QFile f(image);
    QVERIFY(f.open(QIODevice::ReadWrite));
    // Record 1 of the $MFT at cluster 4 (4096-byte clusters): its name.
    QVERIFY(f.seek(16 * 1024 + 1024));
    QByteArray record = f.read(1024);
    const QByteArray oldName = QByteArray::fromRawData(reinterpret_cast<const char *>(u"$MFTMirr"), 16);
    const int at = record.indexOf(oldName);
    QVERIFY(at > 0 && at + 16 < 510);
    record.replace(at, 16, QByteArray(reinterpret_cast<const char *>(u"OwnMirr1"), 16));
    QVERIFY(f.seek(16 * 1024 + 1024) && f.write(record) == 1024);
    f.close();
    const Result r = Run({"--fs", "ntfs", "--mode", "quick", image});
    QCOMPARE(r.exitCode, 0);
    QStringList rootNames;
    for (const QString &line : r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (fields.size() >= 4 && !fields[3].contains(QLatin1Char('/')))
            rootNames << fields[3];
    }
    QVERIFY2(rootNames.contains(QStringLiteral("OwnMirr1")), qPrintable(rootNames.join(',')));
    for (const QString &name : rootNames)
        QVERIFY2(!name.startsWith(QLatin1Char('$')), qPrintable(name));
}

QTEST_GUILESS_MAIN(TstScanImage)
#include "tst_scan_image.moc"
