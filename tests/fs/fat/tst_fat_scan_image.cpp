// scan_image run as a process over FAT volumes made by mkfs.vfat and mtools
// and over a disk image of samples laid by build_image.py, with The Sleuth
// Kit as the oracle: the quick scan lists what fls lists and saves icat's
// bytes; the deep scan of a FAT32 volume whose boot sectors (and FAT starts)
// are zeroed still gives the live files whole; the signature scan of a disk
// image reports each file at the start byte of a laid sample, and its files,
// which the savers cannot write yet, are counted failed, never saved.
#include "FixtureRun.h"
#include "ProgramOutput.h"
#include "ScanImageRun.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QByteArray Sha256(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

QByteArray Icat(const QString &image, const QString &inode)
{
    QProcess p;
    p.start(QStringLiteral("icat"), {image, inode});
    p.waitForFinished(-1);
    return p.readAllStandardOutput();
}

// One entry of fls -r -p -l, without the virtual entries.
struct FlsEntry
{
    QString path;
    QString inode;
    bool folder = false;
    bool deleted = false;
    qint64 size = 0;
};

QList<FlsEntry> FlsTree(const QString &image)
{
    QList<FlsEntry> out;
    const QString text = RunProgram(QStringLiteral("fls"), {QStringLiteral("-r"), QStringLiteral("-p"),
                                                            QStringLiteral("-l"), image});
    for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList f = line.split(QLatin1Char('\t'));
        if (f.size() < 8 || line.startsWith(QLatin1Char('v')) || line.startsWith(QLatin1Char('V')))
            continue;
        FlsEntry e;
        e.path = f[1];
        e.inode = f[0].section(QLatin1Char(' '), -1).remove(QLatin1Char(':'));
        e.folder = f[0].startsWith(QLatin1Char('d'));
        e.deleted = f[0].contains(QLatin1Char('*'));
        e.size = f[6].toLongLong();
        out << e;
    }
    return out;
}

// A listing line in a form both sides give: a deleted entry's name has lost
// its first character (fls shows '_', the reader 'X'); folders have no size.
QString Comparable(bool folder, bool deleted, qint64 size, const QString &path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    const QString name = path.mid(slash + 1);
    return QStringLiteral("%1 %2 %3 %4%5")
        .arg(deleted ? 1 : 0)
        .arg(folder ? QLatin1Char('d') : QLatin1Char('f'))
        .arg(folder ? 0 : size)
        .arg(path.left(slash + 1), deleted ? name.mid(1) : name);
}

// sha256 of every file saved below `dir`, with its repeats.
QMultiHash<QByteArray, QString> SavedFiles(const QString &dir)
{
    QMultiHash<QByteArray, QString> out;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly))
            out.insert(Sha256(f.readAll()), f.fileName());
    }
    return out;
}

// Whether istat shows the file's sectors one after another.
bool IsContiguous(const QString &image, const QString &inode)
{
    const QString stat = RunProgram(QStringLiteral("istat"), {image, inode});
    const QStringList sectors =
        stat.section(QStringLiteral("Sectors:"), 1).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    // The last line is filled up with zeros.
    for (int i = 1; i < sectors.size() && sectors[i].toLongLong() != 0; ++i)
        if (sectors[i].toLongLong() != sectors[i - 1].toLongLong() + 1)
            return false;
    return true;
}

} // namespace

class TstFatScanImage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void quickScanMatchesFls_data();
    void quickScanMatchesFls();
    void deepScanOfDamagedFat32_data();
    void deepScanOfDamagedFat32();
    void photosOnly();
    void signatureScanOfDiskImage();
    void ntfsRecordsInsideFatSaved();

private:
    QString Image(const QString &name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

void TstFatScanImage::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QString error;
    QVERIFY2(RunFixtureScript(QStringLiteral("make_fat.sh"), {m_dir.path()}, 120000, &error), qPrintable(error));
    QVERIFY2(RunFixtureScript(QStringLiteral("make_fat_images.sh"), {m_dir.filePath(QStringLiteral("plain"))},
                              120000, &error),
             qPrintable(error));
    QVERIFY2(RunFixtureScript(QStringLiteral("make_fat_images.sh"),
                              {m_dir.filePath(QStringLiteral("scan")), QStringLiteral("scan")}, 300000, &error),
             qPrintable(error));
}

void TstFatScanImage::quickScanMatchesFls_data()
{
    QTest::addColumn<QString>("image");
    // Names with spaces, "+", "#", long and non-ASCII names, an empty file,
    // a fragmented and a deleted file.
    QTest::newRow("FAT16") << "save16.img";
    QTest::newRow("FAT32, 1 sector a cluster") << "save32.img";
    QTest::newRow("FAT32, 8 sectors a cluster") << "scan/scan32.img";
    QTest::newRow("FAT16, 4096-byte sectors") << "plain/fat16_4k.img";
}

// Every entry fls lists, at its path with its deleted mark and size, and
// nothing else; saving writes every live file with icat's bytes.
void TstFatScanImage::quickScanMatchesFls()
{
    QFETCH(QString, image);
    QTemporaryDir out;
    const ScanRun r = ScanImage({"--fs", "fat", "--mode", "quick", "--save", out.path(), Image(image)});
    QCOMPARE(r.exitCode, 0);

    QStringList ours;
    for (const QString &line : r.entries) {
        const QStringList f = line.split(QLatin1Char('\t'));
        QCOMPARE(f.size(), 4); // nothing found by its content
        ours << Comparable(f[1] == QLatin1String("d"), f[0] == QLatin1String("1"), f[2].toLongLong(), f[3]);
    }
    QStringList theirs;
    const QList<FlsEntry> fls = FlsTree(Image(image));
    for (const FlsEntry &e : fls)
        theirs << Comparable(e.folder, e.deleted, e.size, e.path);
    ours.sort();
    theirs.sort();
    QCOMPARE(ours, theirs);
    QCOMPARE(Field(r.summary, QStringLiteral("entries")), fls.size());

    const QMultiHash<QByteArray, QString> saved = SavedFiles(out.path());
    QCOMPARE(Field(r.saved, QStringLiteral("saved")), saved.size());
    QCOMPARE(Field(r.saved, QStringLiteral("failed")), 0);
    for (const FlsEntry &e : fls)
        if (!e.folder && !e.deleted)
            QVERIFY2(saved.contains(Sha256(Icat(Image(image), e.inode))), qPrintable(e.path));
}

void TstFatScanImage::deepScanOfDamagedFat32_data()
{
    QTest::addColumn<QString>("image");
    QTest::addColumn<bool>("fatKept");
    QTest::newRow("boot sector and backup zeroed") << "scan/scan32_noboot.img" << true;
    QTest::newRow("boot sectors and FAT starts zeroed") << "scan/scan32_flat.img" << false;
}

// The geometry is rebuilt (8 sectors a cluster, as the intact boot sector
// says) and every live file is saved whole. Where the first sector of both
// FAT copies is gone, so are the chains of the first clusters: a file is
// whole when its clusters follow one another.
void TstFatScanImage::deepScanOfDamagedFat32()
{
    QFETCH(QString, image);
    QFETCH(bool, fatKept);
    QTemporaryDir out;
    const ScanRun r = ScanImage({"--fs", "fat", "--mode", "deep", "--save", out.path(), Image(image)});
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.errors.contains(QLatin1String("# geometry: FAT32, sector units 1, sectors per cluster 8,")),
             qPrintable(r.errors));
    QCOMPARE(Field(r.saved, QStringLiteral("failed")), 0);

    const QString intact = Image(QStringLiteral("scan/scan32.img"));
    const QMultiHash<QByteArray, QString> saved = SavedFiles(out.path());
    int whole = 0;
    for (const FlsEntry &e : FlsTree(intact)) {
        if (e.folder || e.deleted || (!fatKept && !IsContiguous(intact, e.inode)))
            continue;
        QVERIFY2(saved.contains(Sha256(Icat(intact, e.inode))), qPrintable(e.path));
        ++whole;
    }
    QVERIFY(whole >= (fatKept ? 8 : 7));
}

// The category filter reaches the FAT reader: the pictures, live and
// deleted, and the folder above one of them.
void TstFatScanImage::photosOnly()
{
    const ScanRun r =
        ScanImage({"--fs", "fat", "--mode", "quick", "--categories", "photos", Image(QStringLiteral("scan/scan16.img"))});
    QCOMPARE(r.exitCode, 0);
    QStringList expected{"0\tf\t6246\tpic1.bmp", "1\tf\t5562\tXic3.bmp", "0\td\t0\td1", "1\tf\t8566\td1/Xic2.bmp"};
    QStringList got = r.entries;
    expected.sort();
    got.sort();
    QCOMPARE(got, expected);
}

void TstFatScanImage::signatureScanOfDiskImage()
{
    const QString samples = m_dir.filePath(QStringLiteral("samples"));
    const QString image = m_dir.filePath(QStringLiteral("samples.img"));
    const QString manifest = m_dir.filePath(QStringLiteral("samples.tsv"));
    QString error;
    QVERIFY2(RunFixtureScript(QStringLiteral("gen_samples.sh"), {samples}, 180000, &error), qPrintable(error));
    int code = -1;
    RunProgram(QStringLiteral("python3"), {FixtureScript(QStringLiteral("build_image.py")), samples, image, manifest},
               &code);
    QCOMPARE(code, 0);
    QHash<qint64, QString> laid; // start byte -> sample
    {
        QFile m(manifest);
        QVERIFY(m.open(QIODevice::ReadOnly));
        m.readLine();
        while (!m.atEnd()) {
            const QList<QByteArray> c = m.readLine().trimmed().split('\t');
            QCOMPARE(c.size(), 4);
            laid.insert(c[1].toLongLong() * 512, QString::fromUtf8(c[0]));
        }
    }
    QVERIFY(laid.size() >= 40);

    QTemporaryDir out;
    const ScanRun r = ScanImage({"--fs", "raw", "--mode", "deep", "--save", out.path(), image});
    QCOMPARE(r.exitCode, 0);
    QSet<QString> found;
    int files = 0;
    for (const QString &line : r.entries) {
        const QStringList f = line.split(QLatin1Char('\t'));
        if (f[1] == QLatin1String("d")) {
            QCOMPARE(f.size(), 4);
            continue;
        }
        QCOMPARE(f.size(), 5);
        ++files;
        const qint64 start = f[4].toLongLong();
        QVERIFY2(laid.contains(start), qPrintable(line));
        // Named after its start sector, or by its finder's description,
        // which ends in "-" and the start sector.
        const QString name = f[3].section(QLatin1Char('/'), -1);
        const QString stem = name.left(name.lastIndexOf(QLatin1Char('.')));
        const QString sector = QString::number(start / 512);
        QVERIFY2(stem == sector || stem.endsWith(QLatin1Char('-') + sector), qPrintable(line));
        found << laid.value(start);
    }
    // The C text is sized by its type's maximum (no finder needed).
    QVERIFY2(found.contains(QStringLiteral("sample.c")), qPrintable(r.entries.join(QLatin1Char('\n'))));
    QCOMPARE(Field(r.summary, QStringLiteral("files")), files);
    // Every file found by its content is saved, one file each (their bytes
    // are checked against the samples by the saving tests); camera raw
    // photos bring their JPEG previews ("-T1", "-T2") beside them.
    QCOMPARE(Field(r.saved, QStringLiteral("saved")), files);
    QCOMPARE(Field(r.saved, QStringLiteral("failed")), 0);
    int previews = 0;
    const QMultiHash<QByteArray, QString> saved = SavedFiles(out.path());
    for (const QString &path : saved) {
        const QString stem = QFileInfo(path).completeBaseName();
        if (stem.endsWith(QLatin1String("-T1")) || stem.endsWith(QLatin1String("-T2")))
            ++previews;
    }
    QCOMPARE(saved.size() - previews, files);

    // The category filter: no text file among the photos.
    const ScanRun photos = ScanImage({"--fs", "raw", "--mode", "deep", "--categories", "photos", image});
    QCOMPARE(photos.exitCode, 0);
    for (const QString &line : photos.entries)
        QVERIFY2(!line.endsWith(QLatin1Char('\t') + QString::number(laid.key(QStringLiteral("sample.c")))),
                 qPrintable(line));
}

// A FAT16 volume made over a former NTFS volume (64 KiB clusters): the deep
// scan finds the old MFT's records, and saving writes every regular file
// of the old volume with the bytes icat gives from the image taken before
// the reformat.
void TstFatScanImage::ntfsRecordsInsideFatSaved()
{
    QTemporaryDir out;
    const QString image = Image(QStringLiteral("scan/ntfs_remnant.img"));
    const auto imageSum = [&image] {
        QFile f(image);
        QCryptographicHash h(QCryptographicHash::Sha256);
        return f.open(QIODevice::ReadOnly) && h.addData(&f) ? h.result() : QByteArray();
    };
    const QByteArray before = imageSum();
    const ScanRun r = ScanImage({"--fs", "fat", "--mode", "deep", "--save", out.path(), image});
    QCOMPARE(r.exitCode, 0);
    const QMultiHash<QByteArray, QString> saved = SavedFiles(out.path());
    int compared = 0;
    for (const FlsEntry &e : FlsTree(Image(QStringLiteral("scan/ntfs_before.img")))) {
        if (e.folder || e.path.contains(QLatin1Char('$')) || e.size == 0)
            continue;
        QVERIFY2(saved.contains(Sha256(Icat(Image(QStringLiteral("scan/ntfs_before.img")), e.inode))),
                 qPrintable(e.path));
        ++compared;
    }
    QVERIFY(compared >= 3);
    QCOMPARE(imageSum(), before);
}

QTEST_GUILESS_MAIN(TstFatScanImage)
#include "tst_fat_scan_image.moc"
