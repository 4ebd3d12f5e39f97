// scan_image --fs exfat over the exFAT fixture: the tree lines and the
// summary the developer tool prints for a quick and a deep scan.
#include "TestPaths.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TstExFatScanImage : public QObject
{
    Q_OBJECT
private slots:
    void quickAndDeep();
};

void TstExFatScanImage::quickAndDeep()
{
    QTemporaryDir dir;
    QProcess make;
    make.start(QStringLiteral("bash"), {FixtureScript(QStringLiteral("make_exfat_fixture.sh")), dir.path()});
    make.waitForFinished(180000);
    if (make.exitCode() == 77)
        QSKIP("root, a loop device, FUSE and exfat-fuse are needed for the exFAT image");
    QCOMPARE(make.exitCode(), 0);
    for (const char *mode : {"quick", "deep"}) {
        QProcess p;
        p.start(qEnvironmentVariable("SX_SCAN_IMAGE"),
                {QStringLiteral("--fs"), QStringLiteral("exfat"), QStringLiteral("--mode"), QString::fromLatin1(mode),
                 dir.filePath(QStringLiteral("exfat.img"))});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY(lines.contains(QStringLiteral("1\td\t0\ttodelete/inner/deeper")));
        QVERIFY(lines.contains(QStringLiteral("0\tf\t84000\tPhotos/chain_b.bin")));
        QVERIFY2(lines.last().startsWith(QLatin1String("entries=178 files=165 folders=13 deleted=7 ")),
                 qPrintable(lines.last()));
        QVERIFY(QString::fromUtf8(p.readAllStandardError()).contains(QLatin1String("declared geometry")));
    }
}

QTEST_GUILESS_MAIN(TstExFatScanImage)
#include "tst_exfat_scan_image.moc"
