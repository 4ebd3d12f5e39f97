// scan_image --fs exfat over the exFAT fixture: the tree lines and the
// summary the developer tool prints for a quick and a deep scan, and the
// hash lines of a deep scan with hashing on against sha256sum and md5sum
// of icat's bytes.
#include "TestPaths.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

// Runs the program named by the SX_SCAN_IMAGE environment variable on a freshly made exFAT image
// and checks what it prints. Both tests build their own image in a temporary folder through the
// fixture script and skip when the script exits with 77. One test looks for fixed tree lines and
// totals. The other collects the printed hash lines by path and then walks the fls listing, so a
// file the scan missed shows up as a missing value.
class TstExFatScanImage : public QObject
{
    Q_OBJECT
private slots:
    void quickAndDeep();
    void deepScanHashes();
};

namespace {

// make_exfat_fixture.sh into `dir`: its exit code (77: cannot be made here).
int MakeFixture(const QString &dir)
{
    QProcess make;
    make.start(QStringLiteral("bash"), {FixtureScript(QStringLiteral("make_exfat_fixture.sh")), dir});
    make.waitForFinished(-1);
    return make.exitCode();
}

QByteArray Output(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(-1);
    return p.readAllStandardOutput();
}

// The coreutils digest of a file's bytes as icat gives them, upper case.
QByteArray IcatSum(const QString &tool, const QString &image, const QString &inode)
{
    QProcess p;
    // The "-" argument becomes $0 of the bash command, so the image is $1 and the inode $2. Both
    // stay quoted inside the command, which keeps a path with spaces in one piece; only the tool
    // name is pasted into the text.
    p.start(QStringLiteral("bash"), {QStringLiteral("-c"), QStringLiteral("icat \"$1\" \"$2\" | %1").arg(tool),
                                     QStringLiteral("-"), image, inode});
    p.waitForFinished(-1);
    // The coreutils tools print the digest, blanks and then "-" for standard input, so the first
    // field is the digest. It is put in upper case because the scan tool's value is compared byte
    // for byte.
    return p.readAllStandardOutput().split(' ').value(0).toUpper();
}

} // namespace

void TstExFatScanImage::quickAndDeep()
{
    QTemporaryDir dir;
    const int made = MakeFixture(dir.path());
    if (made == 77)
        QSKIP("root, a loop device, FUSE and exfat-fuse are needed for the exFAT image");
    QCOMPARE(made, 0);
    // Both modes read the same image and must meet the same expectations, so a deep scan may
    // neither lose nor add an entry.
    for (const char *mode : {"quick", "deep"}) {
        QProcess p;
        p.start(qEnvironmentVariable("SX_SCAN_IMAGE"),
                {QStringLiteral("--fs"), QStringLiteral("exfat"), QStringLiteral("--mode"), QString::fromLatin1(mode),
                 dir.filePath(QStringLiteral("exfat.img"))});
        QVERIFY(p.waitForFinished(-1));
        QCOMPARE(p.exitCode(), 0);
        const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The columns are the deleted flag, d or f, the size and the path, with tabs between them.
        QVERIFY(lines.contains(QStringLiteral("1\td\t0\ttodelete/inner/deeper")));
        QVERIFY(lines.contains(QStringLiteral("0\tf\t84000\tPhotos/chain_b.bin")));
        QVERIFY(lines.contains(QStringLiteral("0\tf\t0\tDocuments/Letters/empty letter.txt")));
        // 167 files and 13 folders make the 180 entries. The blank after "deleted=7" keeps a count
        // such as 70 from matching, while the rest of the line stays free.
        QVERIFY2(lines.last().startsWith(QLatin1String("entries=180 files=167 folders=13 deleted=7 ")),
                 qPrintable(lines.last()));
        QVERIFY(QString::fromUtf8(p.readAllStandardError()).contains(QLatin1String("declared geometry")));
    }
}

void TstExFatScanImage::deepScanHashes()
{
    if (QStandardPaths::findExecutable(QStringLiteral("icat")).isEmpty())
        QSKIP("sleuthkit is needed as the oracle");
    QTemporaryDir dir;
    const int made = MakeFixture(dir.path());
    if (made == 77)
        QSKIP("root, a loop device, FUSE and exfat-fuse are needed for the exFAT image");
    QCOMPARE(made, 0);
    const QString image = dir.filePath(QStringLiteral("exfat.img"));
    QMap<QString, QByteArray> sha256, md5; // path -> value
    for (const QByteArray &line :
         Output(qEnvironmentVariable("SX_SCAN_IMAGE"), {QStringLiteral("--fs"), QStringLiteral("exfat"), QStringLiteral("--mode"),
                                                        QStringLiteral("deep"), QStringLiteral("--hash"),
                                                        QStringLiteral("md5,sha256"), image})
             .split('\n')) {
        const QList<QByteArray> cols = line.split('\t');
        // A hash line has four columns: the word "hash", the algorithm, the value and the path.
        // Whatever is not MD5 goes to the SHA-256 map, which holds only while these two algorithms
        // are the ones requested.
        if (cols.size() == 4 && cols[0] == "hash")
            (cols[1] == "MD5" ? md5 : sha256).insert(QString::fromUtf8(cols[3]), cols[2]);
    }
    // Every live regular file fls lists (the 150 files of Many/ sampled).
    const QRegularExpression row(QStringLiteral("^r/r (\\d+):\\t(.+)$"));
    int compared = 0;
    QStringList wrong;
    for (const QString &line : QString::fromUtf8(Output(QStringLiteral("fls"), {QStringLiteral("-r"), QStringLiteral("-p"), image}))
                                   .split(QLatin1Char('\n'))) {
        // fls puts a star before the inode of a deleted entry, so the pattern matches live files
        // alone.
        const auto m = row.match(line);
        if (!m.hasMatch() || m.captured(2).startsWith(QLatin1Char('$')) || m.captured(2).contains(QLatin1String("Volume Label"))
            || (m.captured(2).startsWith(QLatin1String("Many/")) && !m.captured(2).startsWith(QLatin1String("Many/file_1"))))
            continue;
        const QString path = m.captured(2);
        const QByteArray expected = IcatSum(QStringLiteral("sha256sum"), image, m.captured(1));
        // A path without a hash line gives an empty value, which differs from a digest and so
        // counts as wrong.
        if (sha256.value(path) != expected || md5.value(path) != IcatSum(QStringLiteral("md5sum"), image, m.captured(1)))
            wrong << path;
        ++compared;
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
    // Without a lower limit the test would pass when fls printed nothing.
    QVERIFY(compared >= 20);
    QVERIFY(sha256.contains(QStringLiteral("Photos/chain_a.bin")));
}

QTEST_GUILESS_MAIN(TstExFatScanImage)
#include "tst_exfat_scan_image.moc"
