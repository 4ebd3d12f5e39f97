// scan_image --forensic over the FAT32 volume at sector 2048 of
// make_forensic_images.sh's disk, from E01, S01 and Ex01 sets, AFF images
// and split raw images: the files it lists are fls's, and the files it
// saves are the ones copied in (sha256).
#include "tests/support/FixtureRun.h"
#include "tests/support/ProgramOutput.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Gives the digest as 64 hex digits, or an empty array if the file can't be opened, so a saved
// file that is missing can't match a source file that is there.
QByteArray Sha256Of(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&f);
    return hash.result().toHex();
}

} // namespace

// The disk images are built once in initTestCase() and shared by the data rows. Each row saves
// into a temporary directory of its own, so no row sees files saved by another.
class TestForensicScanImage : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    // Lies inside m_dir, so the images are deleted along with it.
    QString m_fixture;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_fixture = m_dir.filePath(QStringLiteral("images"));
        QString error;
        if (!RunFixtureScript(QStringLiteral("make_forensic_images.sh"), {m_fixture}, 300000, &error)) {
            // A tool missing from the machine skips the whole test instead of failing it. Any
            // other script error is a failure, and the rows don't run.
            if (error.contains(QLatin1String("command not found")))
                QSKIP(qPrintable(error));
            QFAIL(qPrintable(error));
        }
    }

    void savesTheVolumesFiles_data()
    {
        // Paths are relative to m_fixture. Rows that name a middle or last segment make the
        // program start from a file that isn't the first of its set.
        QTest::addColumn<QString>("image");
        QTest::newRow("E01") << "enc6.E01";
        QTest::newRow("E01 set, middle segment") << "set.E02";
        QTest::newRow("S01 set, last segment") << "smartset.s25";
        QTest::newRow("ewfx") << "ewfx.e01";
        QTest::newRow("split DD by bytes") << "odd.002";
        QTest::newRow("AFF, LZMA") << "aff/lzma.aff";
        QTest::newRow("AFF, 1 MiB pages") << "aff/small.aff";
        QTest::newRow("Ex01 set, middle segment") << "ex01/set.Ex02";
        QTest::newRow("Ex01 set, bzip2") << "ex01/bz.Ex01";
    }
    void savesTheVolumesFiles()
    {
        QFETCH(QString, image);
        QTemporaryDir out;
        QVERIFY(out.isValid());
        // Starts as a failure, so the check below can't pass on a value that was never set.
        int exitCode = -1;
        QString errors;
        const QString listing = RunProgram(qEnvironmentVariable("SX_SCAN_IMAGE"),
                                           {QStringLiteral("--fs"), QStringLiteral("fat"), QStringLiteral("--mode"),
                                            QStringLiteral("quick"), QStringLiteral("--forensic"),
                                            m_fixture + QLatin1Char('/') + image, QStringLiteral("--start"),
                                            QStringLiteral("2048"), QStringLiteral("--save"), out.path()},
                                           &exitCode, &errors);
        QVERIFY2(exitCode == 0, qPrintable(errors));
        // Exit code 0 isn't enough: a report of damage in the error output fails the row too.
        QVERIFY2(!errors.contains(QLatin1String("damaged")), qPrintable(errors));
        // fls's regular files of the volume, without the label and its own entries.
        QStringList expected;
        for (const QString &line : QString::fromUtf8(
                 [&] {
                     QFile f(m_fixture + QStringLiteral("/fls.txt"));
                     return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
                 }())
                 .split(QLatin1Char('\n'))) {
            if (!line.startsWith(QLatin1String("r/r ")) || line.contains(QLatin1String("(Volume Label Entry)")))
                continue;
            // Takes everything after the first tab: "r/r 5:<tab>A.TXT" gives "A.TXT".
            const QString name = line.section(QLatin1Char('\t'), 1);
            if (!name.startsWith(QLatin1Char('$')))
                expected << name;
        }
        QStringList listed;
        // File rows have at least four tab-separated fields, counted from 0:
        // "x<tab>f<tab>y<tab>A.TXT" has "f" in field 1 and gives field 3, "A.TXT".
        for (const QString &line : listing.split(QLatin1Char('\n')))
            if (line.count(QLatin1Char('\t')) >= 3 && line.section(QLatin1Char('\t'), 1, 1) == QLatin1String("f"))
                listed << line.section(QLatin1Char('\t'), 3, 3);
        // Sorting makes the order of output irrelevant, but duplicates stay, so a file listed
        // twice fails.
        expected.sort();
        listed.sort();
        QCOMPARE(listed, expected);
        // The count is tied to the fixture: a change in the number of files on the volume needs a
        // change here.
        QVERIFY(listing.contains(QLatin1String("saved=2 failed=0")));
        for (const QString &name : expected)
            QCOMPARE(Sha256Of(out.path() + QStringLiteral("/#Root/") + name),
                     Sha256Of(m_fixture + QStringLiteral("/src/") + name));
    }
};

QTEST_GUILESS_MAIN(TestForensicScanImage)
#include "tst_forensic_scan_image.moc"
