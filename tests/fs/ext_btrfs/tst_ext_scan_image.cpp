// scan_image's ext road against fls on volumes written by e2fsprogs
// (tests/fixtures/make_ext.sh): the quick scan's files and folders, sizes and
// times equal fls's regular files and folders. Its deep scan of a volume
// damaged with debugfs (tests/fixtures/make_ext_deep.sh) lists the killed
// folders and the removed files.
#include "FixtureRun.h"
#include "ListingOracle.h"
#include "ProgramOutput.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

class TstExtScanImage : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        if (QStandardPaths::findExecutable(QStringLiteral("fls")).isEmpty())
            QSKIP("fls (package sleuthkit) is needed as the oracle");
        QString error;
        if (!RunFixtureScript(QStringLiteral("make_ext.sh"), {m_dir.path()}, 300000, &error)) {
            if (error.contains(QLatin1String("missing")))
                QSKIP(qPrintable(error));
            QFAIL(qPrintable(error));
        }
    }

    void quickScanMatchesFls_data()
    {
        QTest::addColumn<QString>("image");
        QTest::newRow("ext4 4 KiB, inline data, hashed folders") << "ext4_inline";
        QTest::newRow("ext4 1 KiB blocks") << "ext4_1k";
        QTest::newRow("ext2, 128-byte inodes") << "ext2";
        QTest::newRow("ext3 4 KiB block maps") << "ext3_4k";
        QTest::newRow("ext4 512-byte inodes") << "ext4_512";
        QTest::newRow("ext4 64 KiB blocks") << "ext4_64k";
    }

    void quickScanMatchesFls()
    {
        QFETCH(QString, image);
        const QString path = m_dir.filePath(image + QStringLiteral(".img"));
        int code = -1;
        const QString body = RunProgram(QStringLiteral("fls"), {QStringLiteral("-r"), QStringLiteral("-p"),
                                                                QStringLiteral("-m"), QStringLiteral("/"), path},
                                        &code);
        QCOMPARE(code, 0);
        // Regular files and folders (fls's mode column starts "r/r" or
        // "d/d"), with the change time as the second stamp.
        QString kept;
        for (const QString &line : body.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            QStringList f = line.split(QLatin1Char('|'));
            if (f.size() < 11 || !(f[3].startsWith(QLatin1String("r/r")) || f[3].startsWith(QLatin1String("d/d"))))
                continue;
            f[10] = f[9];
            kept += f.join(QLatin1Char('|')) + QLatin1Char('\n');
        }
        const Listing expected = FlsBodyListing(kept, true);
        QVERIFY(expected.contains(QStringLiteral("café.txt")));
        QVERIFY(expected.contains(QStringLiteral("many/file399.txt")));
        QString error;
        const QString out = RunProgram(qEnvironmentVariable("SX_SCAN_IMAGE"),
                                       {QStringLiteral("--fs"), QStringLiteral("ext"), QStringLiteral("--mode"),
                                        QStringLiteral("quick"), QStringLiteral("--times"), path},
                                       &code, &error);
        QVERIFY2(code == 0, qPrintable(error));
        QCOMPARE(ScanImageListing(out, true), expected);
    }

    void deepScanOfDamagedVolume()
    {
        QTemporaryDir dir;
        QString error;
        if (!RunFixtureScript(QStringLiteral("make_ext_deep.sh"), {dir.path()}, 60000, &error)) {
            if (error.contains(QLatin1String("missing")))
                QSKIP(qPrintable(error));
            QFAIL(qPrintable(error));
        }
        QMap<QString, QString> inodes;
        QFile list(dir.filePath(QStringLiteral("deep_4k.inodes")));
        QVERIFY(list.open(QIODevice::ReadOnly));
        for (const QByteArray &line : list.readAll().split('\n')) {
            const QList<QByteArray> cols = line.split('\t');
            if (cols.size() == 2)
                inodes.insert(QString::fromUtf8(cols[1]), QString::fromUtf8(cols[0]));
        }
        int code = -1;
        const QString out = RunProgram(qEnvironmentVariable("SX_SCAN_IMAGE"),
                                       {QStringLiteral("--fs"), QStringLiteral("ext"), QStringLiteral("--mode"),
                                        QStringLiteral("deep"), dir.filePath(QStringLiteral("deep_4k.img"))},
                                       &code, &error);
        QVERIFY2(code == 0, qPrintable(error));
        const Listing found = ScanImageListing(out, false);
        const QString folder = QStringLiteral("Lost Folders/Folder %1/").arg(inodes.value(QStringLiteral("a")));
        const QMap<QString, QString> expected{
            {QStringLiteral("keep.txt"), QStringLiteral("0\t500")},
            {QStringLiteral("docs/%1/a.txt").arg(inodes.value(QStringLiteral("docs/deep"))), QStringLiteral("0\t450")},
            {QStringLiteral("docs/%1/b.txt").arg(inodes.value(QStringLiteral("docs/deep"))), QStringLiteral("0\t6300")},
            {folder + inodes.value(QStringLiteral("a/b1")) + QStringLiteral("/x.txt"), QStringLiteral("0\t210")},
            {folder + inodes.value(QStringLiteral("a/b2")) + QStringLiteral("/y.txt"), QStringLiteral("0\t280")},
        };
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QVERIFY2(found.value(it.key()) == it.value(), qPrintable(it.key() + QLatin1String(" in\n") + out));
        QStringList raw;
        for (auto it = found.cbegin(); it != found.cend(); ++it)
            if (it.key().startsWith(QLatin1String("Raw Data/")) && !it.value().endsWith(QLatin1String("\t-")))
                raw << it.value();
        QStringList removed;
        for (const QString name : {QStringLiteral("photo.jpg"), QStringLiteral("doc.pdf"), QStringLiteral("tone.wav")})
            removed << QStringLiteral("0\t%1").arg(QFileInfo(dir.filePath(QStringLiteral("src/") + name)).size());
        raw.sort();
        removed.sort();
        QCOMPARE(raw, removed);
    }
};

QTEST_GUILESS_MAIN(TstExtScanImage)
#include "tst_ext_scan_image.moc"
