// The FAT deep scan of volumes whose boot sectors are gone (and, in the
// second variant, the first 64 sectors of both FAT copies), run through
// scan_image over the volumes of make_fat_lost_boot.sh: FAT32 with 1, 8 and
// 64 sectors a cluster, FAT16 with 4 and a 1024-entry root directory. The
// oracles: fsstat of the intact volume for the geometry, the bytes the
// fixture wrote for every file, tsk_recover -e on the intact volume for how
// many of them a reader of the whole volume gives back, and PhotoRec on the
// damaged volume for how many carving gives back.
//
// FAT32 with 64 sectors a cluster needs 65525 clusters, 2100 MiB: that image
// is sparse, and its two deep scans are most of this test's few dozen
// seconds.
#include "FixtureRun.h"
#include "PhotoRecReport.h"
#include "ProgramOutput.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

struct ScanRun
{
    int exitCode = -1;
    QStringList entries; // <deleted>\t<d|f>\t<size>\t<path>[\t<start>]
    QString saved;       // saved=... failed=...
    QString errors;
};

ScanRun DeepScan(const QString &image, const QString &saveDir)
{
    ScanRun r;
    QStringList lines = RunProgram(qEnvironmentVariable("SX_SCAN_IMAGE"),
                                   {"--fs", "fat", "--mode", "deep", "--save", saveDir, image}, &r.exitCode,
                                   &r.errors)
                            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (!lines.isEmpty() && lines.last().startsWith(QLatin1String("saved=")))
        r.saved = lines.takeLast();
    if (!lines.isEmpty())
        lines.removeLast(); // the scan's summary
    r.entries = lines;
    return r;
}

// A file's path as both sides give it: lower case, and without the first
// character of its name, which a deleted entry loses (the reader shows
// 'X', tsk_recover '_'). The fixture's names differ without it too.
QString Key(const QString &path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return (path.left(slash + 1) + path.mid(slash + 2)).toLower();
}

QString NameKey(const QString &path)
{
    return Key(path).section(QLatin1Char('/'), -1);
}

// sha256 (hex) of every file below `root`, by Key of its path there.
QHash<QString, QByteArray> TreeHashes(const QString &root)
{
    QHash<QString, QByteArray> out;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        QCryptographicHash h(QCryptographicHash::Sha256);
        if (f.open(QIODevice::ReadOnly) && h.addData(&f))
            out.insert(Key(QDir(root).relativeFilePath(f.fileName())), h.result().toHex());
    }
    return out;
}

// What the fixture wrote: every file (fillers too) by Key, and the folders.
struct Manifest
{
    QHash<QString, QByteArray> files;
    QHash<QByteArray, QString> byHash;
    QSet<QString> folders; // paths, lower case
};

Manifest ReadManifest(const QString &path)
{
    Manifest m;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return m;
    while (!f.atEnd()) {
        const QStringList c = QString::fromUtf8(f.readLine()).trimmed().split(QLatin1Char('\t'));
        if (c.size() != 3)
            continue;
        m.files.insert(Key(c[0]), c[1].toLatin1());
        m.byHash.insert(c[1].toLatin1(), Key(c[0]));
        for (int slash = c[0].indexOf(QLatin1Char('/')); slash > 0; slash = c[0].indexOf(QLatin1Char('/'), slash + 1))
            m.folders.insert(c[0].left(slash).toLower());
    }
    return m;
}

// The intact volume's layout as fsstat gives it.
struct Layout
{
    QString type;
    qint64 spc = 0, reserved = 0, fatSize = 0, rootSectors = 0, clusterArea = 0;
};

Layout Fsstat(const QString &image)
{
    const QString text = RunProgram(QStringLiteral("fsstat"), {image});
    const auto number = [&text](const char *pattern, int group = 1) {
        return QRegularExpression(QLatin1String(pattern)).match(text).captured(group).toLongLong();
    };
    Layout l;
    l.type = QRegularExpression(QStringLiteral("File System Type: (FAT\\d+)")).match(text).captured(1);
    l.reserved = number(R"(\* FAT 0: (\d+) - (\d+))");
    l.fatSize = number(R"(\* FAT 0: (\d+) - (\d+))", 2) - l.reserved + 1;
    l.clusterArea = number(R"(\* Cluster Area: (\d+))");
    l.spc = number(R"(Cluster Size: (\d+))") / qMax<qint64>(number(R"(Sector Size: (\d+))"), 1);
    if (l.type != QLatin1String("FAT32"))
        l.rootSectors = l.clusterArea - number(R"(\*\* Root Directory: (\d+))");
    return l;
}

// scan_image's geometry line: kind, sectors per cluster, reserved
// sectors, FAT sectors, root-directory sectors, FAT copy.
struct Geometry
{
    QString type, copy;
    qint64 spc = -1, reserved = -1, fatSize = -1, rootSectors = -1;
};

Geometry ScannedGeometry(const QString &errors)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("# geometry: (FAT\\d+), sector units 1, sectors per cluster (\\d+), "
                                          "reserved sectors (\\d+), FAT sectors (\\d+), root-directory sectors "
                                          "(\\d+), FAT copy ([a-z ]+),"))
            .match(errors);
    Geometry g;
    if (!m.hasMatch())
        return g;
    g.type = m.captured(1);
    g.spc = m.captured(2).toLongLong();
    g.reserved = m.captured(3).toLongLong();
    g.fatSize = m.captured(4).toLongLong();
    g.rootSectors = m.captured(5).toLongLong();
    g.copy = m.captured(6);
    return g;
}

} // namespace

class TstFatLostBoot : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void bootSectorsZeroed_data();
    void bootSectorsZeroed();
    void fatStartsZeroed_data();
    void fatStartsZeroed();

private:
    QString Image(const QString &name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
    QHash<QString, Manifest> m_manifests;
    QHash<QString, QHash<QString, QByteArray>> m_tsk; // tsk_recover -e of the intact volume
};

void TstFatLostBoot::initTestCase()
{
    QVERIFY(m_dir.isValid());
    for (const char *tool : {"tsk_recover", "fsstat", "photorec", "mcopy", "cjpeg", "python3"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QSKIP("sleuthkit, testdisk, mtools, libjpeg-turbo-progs and python3 are needed");
    QString error;
    QVERIFY2(RunFixtureScript(QStringLiteral("make_fat_lost_boot.sh"), {m_dir.path()}, 300000, &error),
             qPrintable(error));
    for (const char *name : {"s1", "s8", "s64", "f16"}) {
        const QString layout = QString::fromLatin1(name);
        m_manifests.insert(layout, ReadManifest(Image(layout + QStringLiteral(".tsv"))));
        const QString tsk = Image(QStringLiteral("tsk-") + layout);
        int code = -1;
        RunProgram(QStringLiteral("tsk_recover"), {QStringLiteral("-e"), Image(layout + QStringLiteral(".img")), tsk},
                   &code);
        QCOMPARE(code, 0);
        m_tsk.insert(layout, TreeHashes(tsk));
    }
}

void TstFatLostBoot::bootSectorsZeroed_data()
{
    QTest::addColumn<QString>("layout");
    QTest::newRow("FAT32, 1 sector a cluster") << "s1";
    QTest::newRow("FAT32, 8 sectors a cluster") << "s8";
    QTest::newRow("FAT32, 64 sectors a cluster") << "s64";
    QTest::newRow("FAT16, 4 sectors a cluster, 64-sector root") << "f16";
}

// The geometry rebuilt from the directories is the intact volume's, to the
// root directory's length, the first FAT copy is trusted, and the tree is
// walked as on the intact volume: of the files the fixture wrote, at most
// three fewer come out byte-exact than tsk_recover gets from the intact
// volume (live, fragmented, deleted), and every one at its own path.
void TstFatLostBoot::bootSectorsZeroed()
{
    QFETCH(QString, layout);
    const Manifest &manifest = m_manifests[layout];
    QVERIFY(manifest.files.size() >= 300);
    QTemporaryDir out;
    const ScanRun r = DeepScan(Image(layout + QStringLiteral("_noboot.img")), out.path());
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.saved.contains(QLatin1String(" failed=0 ")), qPrintable(r.saved));

    const Layout intact = Fsstat(Image(layout + QStringLiteral(".img")));
    const Geometry g = ScannedGeometry(r.errors);
    QVERIFY2(g.spc > 0, qPrintable(r.errors));
    QCOMPARE(g.type, intact.type);
    QCOMPARE(g.spc, intact.spc);
    QCOMPARE(g.reserved, intact.reserved);
    QCOMPARE(g.fatSize, intact.fatSize);
    QCOMPARE(g.rootSectors, intact.rootSectors);
    QCOMPARE(g.copy, QStringLiteral("first"));

    const QHash<QString, QByteArray> &tsk = m_tsk[layout];
    const QHash<QString, QByteArray> ours = TreeHashes(out.filePath(QStringLiteral("#Root")));
    int theirs = 0, exact = 0;
    QStringList missed;
    for (auto it = manifest.files.begin(); it != manifest.files.end(); ++it) {
        theirs += tsk.value(it.key()) == it.value();
        if (ours.value(it.key()) == it.value())
            ++exact;
        else if (tsk.value(it.key()) == it.value())
            missed << it.key();
    }
    QVERIFY2(theirs >= 250, qPrintable(QString::number(theirs)));
    QVERIFY2(exact >= theirs - 3, qPrintable(QStringLiteral("%1 of tsk_recover's %2; missed: %3")
                                                  .arg(exact)
                                                  .arg(theirs)
                                                  .arg(missed.join(QStringLiteral(", ")))));
    for (auto it = ours.begin(); it != ours.end(); ++it) {
        const QString at = manifest.byHash.value(it.value());
        QVERIFY2(at.isEmpty() || at == it.key(), qPrintable(it.key() + QStringLiteral(" belongs at ") + at));
    }
}

void TstFatLostBoot::fatStartsZeroed_data()
{
    bootSectorsZeroed_data();
}

// With the FAT starts gone no copy is trusted: the data area still begins
// where it did (and a FAT16 root keeps its 64 sectors, judged from its
// entries), every folder keeps its name and place, files are read as contiguous runs
// from their entries, and at least four times as many come out byte-exact
// under their own names as PhotoRec carves from the same image.
void TstFatLostBoot::fatStartsZeroed()
{
    QFETCH(QString, layout);
    const Manifest &manifest = m_manifests[layout];
    const QString image = Image(layout + QStringLiteral("_flat.img"));
    QTemporaryDir out;
    const ScanRun r = DeepScan(image, out.path());
    QCOMPARE(r.exitCode, 0);

    const Layout intact = Fsstat(Image(layout + QStringLiteral(".img")));
    const Geometry g = ScannedGeometry(r.errors);
    QVERIFY2(g.spc > 0, qPrintable(r.errors));
    QCOMPARE(g.type, intact.type);
    QCOMPARE(g.spc, intact.spc);
    QCOMPARE(g.reserved + 2 * g.fatSize + g.rootSectors, intact.clusterArea);
    QCOMPARE(g.rootSectors, intact.rootSectors);
    QCOMPARE(g.copy, QStringLiteral("none trusted"));

    QSet<QString> folders;
    const QRegularExpression invented(QStringLiteral("^Folder \\d+$"));
    for (const QString &line : r.entries) {
        const QStringList f = line.split(QLatin1Char('\t'));
        if (f.size() < 4 || f[1] != QLatin1String("d"))
            continue;
        QVERIFY2(!invented.match(f[3].section(QLatin1Char('/'), -1)).hasMatch(), qPrintable(f[3]));
        folders.insert(f[3].toLower());
    }
    for (const QString &path : manifest.folders)
        QVERIFY2(folders.contains(path), qPrintable(path));

    int exact = 0;
    QSet<QString> counted;
    const QHash<QString, QByteArray> ours = TreeHashes(out.path());
    for (auto it = ours.begin(); it != ours.end(); ++it) {
        const QString at = manifest.byHash.value(it.value());
        if (!at.isEmpty() && NameKey(it.key()) == NameKey(at) && !counted.contains(at)) {
            counted.insert(at);
            ++exact;
        }
    }
    const QList<CarvedFile> carved = RunPhotoRec(image, out.filePath(QStringLiteral("photorec")),
                                                 QStringLiteral("wholespace,search"));
    QVERIFY(!carved.isEmpty());
    QVERIFY2(exact >= 4 * carved.size(),
             qPrintable(QStringLiteral("%1 byte-exact, PhotoRec %2").arg(exact).arg(carved.size())));
}

QTEST_GUILESS_MAIN(TstFatLostBoot)
#include "tst_fat_lost_boot.moc"
