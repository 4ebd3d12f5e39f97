// scan_image's APFS road on the public macOS container
// (tests/fixtures/make_apfs.sh): the quick scan's files and folders, sizes
// and times equal fls's and istat's, from the quick and the deep scan; the
// deep scan of a container with files in its free blocks
// (tests/fixtures/make_apfs_deep.sh) files them under "Raw Data"; it saves
// every file as icat reads it, and keeps the scan in a file (its loading is
// tests/saving/tst_scan_info_linux_mac).
#include "ApfsLeaves.h"
#include "FixtureRun.h"

#include <QtTest>

class TstApfsScanImage : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString Run(const QStringList &arguments, int *code, QString *error)
    {
        return RunProgram(qEnvironmentVariable("SX_SCAN_IMAGE"), arguments, code, error);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QString error;
        if (!RunFixtureScript(QStringLiteral("make_apfs.sh"), {m_dir.path()}, 60000, &error)) {
            if (error.contains(QLatin1String("missing")))
                QSKIP(qPrintable(error));
            QFAIL(qPrintable(error));
        }
    }

    void scanMatchesFls_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("quick") << "quick";
        QTest::newRow("deep") << "deep";
    }

    void scanMatchesFls()
    {
        QFETCH(QString, mode);
        const QStringList expected = ApfsOracleListing(m_dir);
        QVERIFY(!expected.isEmpty());
        int code = -1;
        QString error;
        const QString out = Run({QStringLiteral("--fs"), QStringLiteral("apfs"), QStringLiteral("--mode"),
                                 mode, QStringLiteral("--times"), m_dir.filePath("apfs.raw")},
                                &code, &error);
        QVERIFY2(code == 0, qPrintable(error));
        // "<deleted> <d|f> <size> <path> <start> <modified> <created>" as the
        // oracle's "<d|r> <path> <size> <modified> <created>".
        QStringList listed;
        for (const QString &line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QStringList f = line.split(QLatin1Char('\t'));
            if (f.size() != 7)
                continue;
            QCOMPARE(f[0], QStringLiteral("0"));
            listed << QStringLiteral("%1 %2 %3 %4 %5")
                          .arg(f[1] == QLatin1String("d") ? 'd' : 'r')
                          .arg(f[3], f[2], f[5], f[6]);
        }
        listed.sort();
        QCOMPARE(listed, expected);
        QVERIFY(out.contains(QStringLiteral("files=%1 ").arg(expected.filter(QRegularExpression("^r ")).size())));
    }

    void deepScanFilesRawData()
    {
        QString error;
        if (!RunFixtureScript(QStringLiteral("make_apfs_deep.sh"), {m_dir.path()}, 120000, &error)) {
            if (error.contains(QLatin1String("missing")))
                QSKIP(qPrintable(error));
            QFAIL(qPrintable(error));
        }
        int code = -1;
        const QString out = Run({QStringLiteral("--fs"), QStringLiteral("apfs"), QStringLiteral("--mode"),
                                 QStringLiteral("deep"), m_dir.filePath("deep.img")},
                                &code, &error);
        QVERIFY2(code == 0, qPrintable(error));
        QFile places(m_dir.filePath("places.tsv"));
        QVERIFY(places.open(QIODevice::ReadOnly));
        int files = 0;
        for (const QString &line : QString::fromUtf8(places.readAll()).split('\n', Qt::SkipEmptyParts)) {
            const QStringList f = line.split('\t');
            const QString type = f[0].section('.', -1).toUpper() == QLatin1String("JPG") ? QStringLiteral("JPEG")
                                                                                       : f[0].section('.', -1).toUpper();
            // "<deleted>\t<d|f>\t<size>\tRaw Data/<TYPE>/<name>-<sector>.<TYPE>"
            const QRegularExpression row(QStringLiteral("^0\tf\t%1\tRaw Data/%2/(.*-)?%3\\.%2$")
                                             .arg(f[2], type, QString::number(f[1].toULongLong() * 8)),
                                         QRegularExpression::MultilineOption);
            QVERIFY2(row.match(out).hasMatch(), qPrintable(line + QLatin1Char('\n') + out));
            ++files;
        }
        QCOMPARE(files, 5);
        QVERIFY(out.contains(QStringLiteral("files=5 ")));
    }

    void savesAsIcat()
    {
        int code = -1;
        QString error;
        const QString saved = m_dir.filePath("saved");
        const QString out = Run({QStringLiteral("--fs"), QStringLiteral("apfs"), QStringLiteral("--mode"),
                                 QStringLiteral("quick"), QStringLiteral("--save"), saved, m_dir.filePath("apfs.raw")},
                                &code, &error);
        QVERIFY2(code == 0, qPrintable(error));
        QVERIFY2(out.contains(QLatin1String(" failed=0 ")), qPrintable(out));
        const QByteArray icat = RunProgramBytes(
            QStringLiteral("icat"), {QStringLiteral("-P"), QStringLiteral("apfs"), QStringLiteral("-B"),
                                     QStringLiteral("107"), m_dir.filePath("apfs.raw"), QStringLiteral("18")});
        QFile file(saved + QStringLiteral("/#Root/passwords.txt"));
        QVERIFY(!icat.isEmpty() && file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), icat);
    }

    void keepingTheScan()
    {
        int code = -1;
        QString error;
        Run({QStringLiteral("--fs"), QStringLiteral("apfs"), QStringLiteral("--mode"), QStringLiteral("quick"),
             QStringLiteral("--save-info"), m_dir.filePath("scan.info"), m_dir.filePath("apfs.raw")},
            &code, &error);
        QCOMPARE(code, 0);
        QVERIFY2(error.contains(QLatin1String("# scan information: ")), qPrintable(error));
        QVERIFY(QFileInfo(m_dir.filePath("scan.info")).size() > 2560);
    }
};

QTEST_GUILESS_MAIN(TstApfsScanImage)
#include "tst_apfs_scan_image.moc"
