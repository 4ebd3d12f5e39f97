// Hashing while scanning and saved scans of the ext, HFS+, APFS and BTRFS
// readers, on volumes written by e2fsprogs, btrfs-progs and the public HFS+
// and APFS images:
//  - the values bench/scan_image prints for MD5, SHA-1, SHA-256 and SHA3-256
//    equal md5sum, sha1sum, sha256sum and openssl of the files as The
//    Sleuth Kit (icat) or btrfs restore reads them, all fifteen codes equal
//    Qt's digests, and the rules (".DS_Store", empty files, one inode under
//    two folders) hold;
//  - a scan kept with --save-info and loaded with --load-info prints the same
//    tree, saves the same files, and kept again equals the first file but
//    for its date (an encrypted APFS volume's too, its password given to
//    the load again and never kept in the file); a loaded BTRFS scan walks
//    every file as btrfs restore reads it; a loaded encrypted APFS scan
//    without its password lists the files and saves none;
//  - damaged headers and state records are refused with a sentence, and a
//    saved source is found again (or named for the resume page).
#include "core/FileHashTable.h"
#include "core/FileHashing.h"
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "fs/common/PhysicalDrives.h"
#include "fs/ext_btrfs/BTRFS.h"
#include "fs/ext_btrfs/BtrfsScanInfo.h"
#include "fs/ext_btrfs/ExtScanInfo.h"
#include "fs/ext_btrfs/LinuxFileSys.h"
#include "fs/hfs_apfs/ApfsScanInfo.h"
#include "fs/hfs_apfs/HfsScanInfo.h"
#include "fs/hfs_apfs/MacFileSys.h"
#include "fs/hfs_apfs/QAPFS.h"
#include "model/FileTypeView.h"
#include "model/FoundModel.h"
#include "saving/ScanInfoFormat.h"
#include "fs/common/ScanInfoSource.h"
#include "saving/ThreadForSavingScanInfo.h"
#include "FakeDiskList.h"
#include "FakePlatform.h"
#include "FixtureRun.h"
#include "HashOracle.h"
#include "ScanInfoSupport.h"
#include "TestPaths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace {

using namespace scaninfotest;

QString Run(const QString &program, const QStringList &args, int *exitCode = nullptr)
{
    return RunProgram(program, args, exitCode);
}

// path -> (algorithm name -> value) of the "hash" lines of scan_image.
using PrintedHashes = QMap<QString, QMap<QString, QByteArray>>;
PrintedHashes HashLines(const QString &output, int *lines = nullptr)
{
    PrintedHashes out;
    int n = 0;
    for (const QString &line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList f = line.split(QLatin1Char('\t'));
        if (f.size() == 4 && f[0] == QLatin1String("hash")) {
            out[f[3]].insert(f[1], f[2].toLatin1());
            ++n;
        }
    }
    if (lines)
        *lines = n;
    return out;
}

// The files of an image as The Sleuth Kit reads them: path -> bytes.
QMap<QString, QByteArray> IcatFiles(const QStringList &imageArgs)
{
    QMap<QString, QByteArray> out;
    const QRegularExpression row(QStringLiteral("^[rl]/[rl] (\\d+):\\t(.+)$"));
    const QString listing = Run(QStringLiteral("fls"), QStringList{QStringLiteral("-r"), QStringLiteral("-p")} + imageArgs);
    for (const QString &line : listing.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = row.match(line);
        if (!m.hasMatch() || m.captured(2).startsWith(QLatin1Char('$')) || m.captured(2).contains(QLatin1String("/$")))
            continue;
        QProcess p;
        p.start(QStringLiteral("icat"), QStringList(imageArgs) << m.captured(1));
        p.waitForFinished(-1);
        out.insert(m.captured(2), p.readAllStandardOutput());
    }
    return out;
}

// The files below a folder: relative path -> bytes.
QMap<QString, QByteArray> FolderFiles(const QString &root)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        out.insert(QDir(root).relativeFilePath(path), ReadAll(path));
    }
    return out;
}

// The digests the tools print for each file, one run of each tool over all
// of them: path -> (algorithm name -> upper-case value).
PrintedHashes ToolDigests(const QMap<QString, QByteArray> &files, const QString &workDir)
{
    QDir().mkpath(workDir);
    QStringList paths;
    QMap<QString, QString> pathOf;
    int i = 0;
    for (auto it = files.cbegin(); it != files.cend(); ++it, ++i) {
        const QString p = workDir + QStringLiteral("/f%1").arg(i);
        WriteAll(p, it.value());
        paths << p;
        pathOf.insert(p, it.key());
    }
    PrintedHashes out;
    auto take = [&](const QString &program, const QStringList &args, const QString &name) {
        for (const QString &line : Run(program, args + paths).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const int space = line.indexOf(QLatin1Char(' '));
            QString file = line.mid(space + 1);
            if (file.startsWith(QLatin1Char('*')) || file.startsWith(QLatin1Char(' ')))
                file = file.mid(1);
            if (pathOf.contains(file))
                out[pathOf.value(file)].insert(name, line.left(space).toUpper().toLatin1());
        }
    };
    take(QStringLiteral("md5sum"), {}, QStringLiteral("MD5"));
    take(QStringLiteral("sha1sum"), {}, QStringLiteral("SHA-1"));
    take(QStringLiteral("sha256sum"), {}, QStringLiteral("SHA-256"));
    take(QStringLiteral("openssl"), {QStringLiteral("dgst"), QStringLiteral("-sha3-256"), QStringLiteral("-r")},
         QStringLiteral("SHA3-256"));
    return out;
}

// A load through the thread in this process, which keeps the loaded drive
// while it lives; the sentences it sent.
QStringList LoadHere(const QString &path, ThreadForSavingScanInfo &thread)
{
    QStringList status;
    QObject::connect(&thread, &ThreadForSavingScanInfo::ScanFileStatus, [&](const QString &s) { status << s; });
    thread.SetLoadParams(reinterpret_cast<const char16_t *>(path.utf16()), 0, QString(), 0, 0);
    thread.wait();
    return status;
}

FoundEntry *FileAt(const QString &path)
{
    // The path's folders by name from the root down, then the file.
    const QStringList parts = path.split(QLatin1Char('/'));
    quint32 parent = gApp.FoundListHead ? gApp.FoundListHead->id : 0;
    for (int i = 0; i < parts.size(); ++i) {
        FoundEntry *found = nullptr;
        for (FoundEntry *e : gApp.FoundChildrenIndex.values(parent))
            if (e->name && QString::fromUtf16(e->name) == parts[i] && e->typeState != kTypeLevelCategory
                && e->typeState != kTypeLevelExtension
                && (i + 1 < parts.size()) == IsFolderEntry(*e))
                found = e;
        if (!found)
            return nullptr;
        if (i + 1 == parts.size())
            return found;
        parent = found->id;
    }
    return nullptr;
}

} // namespace

class TestScanInfoLinuxMac : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void hashesEqualTools_data();
    void hashesEqualTools();
    void allCodesEqualQt();
    void hashRules_data();
    void hashRules();
    void roundTrip_data();
    void roundTrip();
    void btrfsFilesReadAfterLoad();
    void encryptedLoadWithoutPassword_data();
    void encryptedLoadWithoutPassword();
    void damagedFiles_data();
    void damagedFiles();
    void sourceFoundAgain_data();
    void sourceFoundAgain();
    void macDiskByItsVolume_data();
    void macDiskByItsVolume();

private:
    // The folder of a fixture, made once; empty (with the reason) when it
    // cannot be made here.
    QString Fixture(const QString &name, QString *why);
    // The image of a row and the scan_image arguments before it.
    bool Image(const QString &row, QString &fs, QStringList &extra, QString &image, QString *why);
    // The files of a row's image as its oracle reads them.
    QMap<QString, QByteArray> OracleFiles(const QString &row, const QString &image);
    // scan_image's quick scan of an image hashing with `codes`.
    QString ScanHashing(const QString &fs, const QStringList &extra, const QString &image, const QString &codes,
                        int *exitCode);
    // A kept scan of `row` in `dat` (made once).
    bool KeptScan(const QString &row, const QString &mode, QString &dat, QString *why);
    QTemporaryDir m_dir;
    QString m_tool;
    QMap<QString, QString> m_fixtures;
    QStringList m_hints;
};

void TestScanInfoLinuxMac::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_tool = qEnvironmentVariable("SX_SCAN_IMAGE");
    gApp.SendHintOfDrive = [this](const QString &hint) { m_hints << hint; };
}

void TestScanInfoLinuxMac::init()
{
    gApp.Product = ProductDataRecovery;
    gApp.ScanStopRequested = 0;
    m_hints.clear();
    ClearFoundModel();
}

void TestScanInfoLinuxMac::cleanup()
{
    ClearFoundModel();
    gApp.SelectedDrive = nullptr;
    FreeGlobalDriveList();
    SetConnectedDiskLister(nullptr);
}

QString TestScanInfoLinuxMac::Fixture(const QString &name, QString *why)
{
    if (m_fixtures.contains(name))
        return m_fixtures.value(name);
    const QString folder = m_dir.filePath(name);
    QDir().mkpath(folder);
    bool made = false;
    if (name == QLatin1String("hfs") || name == QLatin1String("apfs")) {
        QProcess xz;
        xz.setStandardOutputFile(folder + QLatin1Char('/') + name + QStringLiteral(".raw"));
        xz.start(QStringLiteral("xz"), {QStringLiteral("-dc"), SourceDir() + QStringLiteral("/tests/fixtures/public/")
                                                                   + (name == QLatin1String("hfs") ? "hfsplus" : "apfs")
                                                                   + QStringLiteral(".raw.xz")});
        made = xz.waitForFinished(-1) && xz.exitCode() == 0;
    } else {
        const QString script = name == QLatin1String("ext")         ? QStringLiteral("make_ext.sh")
                               : name == QLatin1String("remnants")  ? QStringLiteral("make_ext_remnants.sh")
                               : name == QLatin1String("rules")     ? QStringLiteral("make_ext_hash_rules.sh")
                               : name == QLatin1String("hfsfix")    ? QStringLiteral("make_hfs.sh")
                               : name == QLatin1String("apfsenc")   ? QStringLiteral("make_apfs_encrypted.sh")
                                                                    : QStringLiteral("make_btrfs.sh");
        made = RunFixtureScript(script, {folder}, 300000, why);
        if (name == QLatin1String("btrfs") && !QFile::exists(folder + QStringLiteral("/syno.img"))) {
            *why = QStringLiteral("make_btrfs.sh made no syno.img (root and a loop device needed)");
            made = false;
        }
    }
    if (!made)
        return QString();
    m_fixtures.insert(name, folder);
    return folder;
}

bool TestScanInfoLinuxMac::Image(const QString &row, QString &fs, QStringList &extra, QString &image, QString *why)
{
    const QString fixture = row.section(QLatin1Char('/'), 0, 0);
    const QString folder = Fixture(fixture, why);
    if (folder.isEmpty())
        return false;
    const QString file = row.section(QLatin1Char('/'), 1);
    image = folder + QLatin1Char('/') + file;
    extra.clear();
    if (fixture == QLatin1String("btrfs")) {
        fs = QStringLiteral("btrfs");
        extra << QStringLiteral("--nas-kind") << QStringLiteral("1") << QStringLiteral("--tree-root")
              << QString::fromLatin1(ReadAll(folder + QStringLiteral("/syno.root")).trimmed());
    } else if (fixture == QLatin1String("hfs") || fixture == QLatin1String("apfs")) {
        fs = fixture;
    } else if (fixture == QLatin1String("hfsfix")) {
        fs = QStringLiteral("hfs");
    } else if (fixture == QLatin1String("apfsenc")) {
        fs = QStringLiteral("apfs");
        extra << QStringLiteral("--password")
              << QString::fromUtf8(ReadAll(folder + QStringLiteral("/passwords.txt"))).section(QLatin1Char('\n'), 0, 0);
    } else {
        fs = QStringLiteral("ext");
    }
    return true;
}

QMap<QString, QByteArray> TestScanInfoLinuxMac::OracleFiles(const QString &row, const QString &image)
{
    if (row.startsWith(QLatin1String("hfs/")))
        return IcatFiles({QStringLiteral("-f"), QStringLiteral("hfs"), image});
    if (row.startsWith(QLatin1String("apfs/")))
        return IcatFiles({QStringLiteral("-P"), QStringLiteral("apfs"), QStringLiteral("-B"), QStringLiteral("107"), image});
    if (row.startsWith(QLatin1String("btrfs/"))) {
        // make_btrfs.sh keeps what btrfs restore extracts (or, where it
        // cannot read the volume, the files as written) beside the image.
        return FolderFiles(image.left(image.size() - 4) + QStringLiteral(".files"));
    }
    // make_ext.sh names the oracle of each file (icat, or debugfs where
    // icat cannot read it); the other ext images are read by icat alone.
    const QString list = image.left(image.size() - 4) + QStringLiteral(".files");
    if (!image.endsWith(QLatin1String(".img")) || !QFile::exists(list))
        return IcatFiles({QStringLiteral("-f"), QStringLiteral("ext4"), image});
    QMap<QString, QByteArray> out;
    for (const QString &line : QString::fromUtf8(ReadAll(list)).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList f = line.split(QLatin1Char('\t'));
        if (f.size() < 5)
            continue;
        QProcess p;
        if (f[4] == QLatin1String("debugfs"))
            p.start(QStringLiteral("debugfs"), {QStringLiteral("-R"), QStringLiteral("cat <%1>").arg(f[0]), image});
        else
            p.start(QStringLiteral("icat"), {QStringLiteral("-f"), QStringLiteral("ext4"), image, f[0]});
        p.waitForFinished(-1);
        out.insert(f[3].mid(1), p.readAllStandardOutput());
    }
    return out;
}

QString TestScanInfoLinuxMac::ScanHashing(const QString &fs, const QStringList &extra, const QString &image,
                                         const QString &codes, int *exitCode)
{
    return Run(m_tool, QStringList{QStringLiteral("--fs"), fs, QStringLiteral("--mode"), QStringLiteral("quick"),
                                   QStringLiteral("--hash"), codes}
                           + extra + QStringList{image},
               exitCode);
}

bool TestScanInfoLinuxMac::KeptScan(const QString &row, const QString &mode, QString &dat, QString *why)
{
    QString fs, image;
    QStringList extra;
    if (!Image(row, fs, extra, image, why))
        return false;
    dat = m_dir.filePath(QString(row).replace(QLatin1Char('/'), QLatin1Char('_')) + mode + QStringLiteral(".dat"));
    if (QFile::exists(dat))
        return true;
    int exitCode = -1;
    Run(m_tool, QStringList{QStringLiteral("--fs"), fs, QStringLiteral("--mode"), mode, QStringLiteral("--save-info"), dat}
                    + extra + QStringList{image},
        &exitCode);
    *why = QStringLiteral("scan_image ended with %1").arg(exitCode);
    return exitCode == 0;
}

// --- Hashing while scanning ------------------------------------------------------------------

void TestScanInfoLinuxMac::hashesEqualTools_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<QStringList>("notHashed"); // files of the oracle the reader does not hash
    QTest::newRow("ext4, 1 KiB blocks, fragmented and sparse files") << "ext/ext4_1k.img" << QStringList();
    QTest::newRow("ext2, block maps") << "ext/ext2.img" << QStringList();
    QTest::newRow("HFS+, a link and a resource fork") << "hfs/hfs.raw" << QStringList();
    // The link's inline target is not walked by the APFS reader; the file
    // whose data fork is empty (its bytes lie in a resource fork) is hashed
    // as the empty file icat gives.
    QTest::newRow("APFS") << "apfs/apfs.raw" << QStringList{"a_link"};
    // zlib, LZO and zstd extents, inline data, holes, reflinks; no Finder record.
    QTest::newRow("BTRFS, compressed files") << "btrfs/syno.img" << QStringList{"other/.DS_Store"};
}

// Every file the reader files is hashed during the scan with the four
// algorithms, each value that of the tools over the oracle's bytes.
void TestScanInfoLinuxMac::hashesEqualTools()
{
    QFETCH(QString, row);
    QFETCH(QStringList, notHashed);
    if (m_tool.isEmpty())
        QSKIP("scan_image is not built");
    for (const char *tool : {"fls", "icat", "openssl", "btrfs"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QSKIP(qPrintable(QStringLiteral("%1 missing").arg(QLatin1String(tool))));
    QString fs, image, why;
    QStringList extra;
    if (!Image(row, fs, extra, image, &why))
        QSKIP(qPrintable(QStringLiteral("fixture not buildable here: ") + why));
    int exitCode = -1;
    const QString printed = ScanHashing(fs, extra, image, QStringLiteral("md5,sha1,sha256,sha3-256"), &exitCode);
    QCOMPARE(exitCode, 0);
    const PrintedHashes hashed = HashLines(printed);
    QMap<QString, QByteArray> oracle = OracleFiles(row, image);
    QVERIFY(oracle.size() >= 5);
    for (const QString &path : notHashed) {
        QVERIFY2(oracle.contains(path), qPrintable(path));
        QVERIFY2(!hashed.contains(path), qPrintable(path));
        oracle.remove(path);
    }
    const PrintedHashes tools = ToolDigests(oracle, m_dir.filePath(QStringLiteral("digests-") + fs));
    QCOMPARE(hashed.keys(), oracle.keys());
    for (auto it = hashed.cbegin(); it != hashed.cend(); ++it)
        QVERIFY2(it.value() == tools.value(it.key()), qPrintable(it.key()));
}

// All fifteen codes at once: each value equals Qt's digest of icat's bytes.
void TestScanInfoLinuxMac::allCodesEqualQt()
{
    if (m_tool.isEmpty())
        QSKIP("scan_image is not built");
    if (QStandardPaths::findExecutable(QStringLiteral("icat")).isEmpty())
        QSKIP("icat missing");
    QString fs, image, why;
    QStringList extra;
    if (!Image(QStringLiteral("ext/ext4_inline.img"), fs, extra, image, &why))
        QSKIP(qPrintable(QStringLiteral("fixture not buildable here: ") + why));
    QStringList codes;
    for (quint8 code : AllHashCodes())
        codes << QString::number(code);
    int exitCode = -1;
    const QString printed = ScanHashing(fs, extra, image, codes.join(QLatin1Char(',')), &exitCode);
    QCOMPARE(exitCode, 0);
    const PrintedHashes hashed = HashLines(printed);
    const QMap<QString, QByteArray> oracle = OracleFiles(QStringLiteral("ext/"), image);
    QCOMPARE(hashed.keys(), oracle.keys());
    for (auto it = hashed.cbegin(); it != hashed.cend(); ++it) {
        QCOMPARE(it.value().size(), 15);
        for (quint8 code : AllHashCodes())
            QCOMPARE(it.value().value(HashAlgorithmName(code)), QtHex(oracle.value(it.key()), code));
    }
}

void TestScanInfoLinuxMac::hashRules_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("records"); // hash records printed for the path
    QTest::addColumn<QByteArray>("md5");
    QTest::newRow("ext: .DS_Store hashed") << "rules/rules.img" << ".DS_Store" << 1 << QByteArray();
    QTest::newRow("ext: empty file, digest of nothing")
        << "rules/rules.img" << "empty.txt" << 1 << QByteArray("D41D8CD98F00B204E9800998ECF8427E");
    // One inode (one id) under two folders: a record for each parent.
    QTest::newRow("ext: one id, two parents: first") << "rules/rules.img" << "a/twice.txt" << 1 << QByteArray();
    QTest::newRow("ext: one id, two parents: second") << "rules/rules.img" << "b/twice.txt" << 1 << QByteArray();
    QTest::newRow("BTRFS: .DS_Store not hashed") << "btrfs/syno.img" << "other/.DS_Store" << 0 << QByteArray();
    QTest::newRow("BTRFS: empty file, digest of nothing")
        << "btrfs/syno.img" << "other/empty.bin" << 1 << QByteArray("D41D8CD98F00B204E9800998ECF8427E");
}

// With MD5 and SHA-256 chosen, each hashed file has one record whose values
// come in code order; the table's rules decide which files have one.
void TestScanInfoLinuxMac::hashRules()
{
    QFETCH(QString, row);
    QFETCH(QString, path);
    QFETCH(int, records);
    QFETCH(QByteArray, md5);
    if (m_tool.isEmpty())
        QSKIP("scan_image is not built");
    QString fs, image, why;
    QStringList extra;
    if (!Image(row, fs, extra, image, &why))
        QSKIP(qPrintable(QStringLiteral("fixture not buildable here: ") + why));
    int exitCode = -1;
    const QString printed = ScanHashing(fs, extra, image, QStringLiteral("sha256,md5"), &exitCode);
    QCOMPARE(exitCode, 0);
    QStringList lines;
    for (const QString &line : printed.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (line.startsWith(QLatin1String("hash\t")) && line.endsWith(QLatin1Char('\t') + path))
            lines << line.section(QLatin1Char('\t'), 1, 1);
    const QStringList expected = records ? QStringList{"MD5", "SHA-256"} : QStringList();
    QCOMPARE(lines, expected);
    QVERIFY(printed.contains(QLatin1Char('\t') + path + QLatin1Char('\n')) || printed.contains(QLatin1Char('\t') + path + QLatin1Char('\t')));
    if (!md5.isEmpty())
        QCOMPARE(HashLines(printed).value(path).value(QStringLiteral("MD5")), md5);
}

// --- Saved scans -------------------------------------------------------------------------------

void TestScanInfoLinuxMac::roundTrip_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("saves"); // the reader's files can be saved
    QTest::newRow("ext4 1 KiB quick") << "ext/ext4_1k.img" << "quick" << true;
    QTest::newRow("ext4 inline quick") << "ext/ext4_inline.img" << "quick" << true;
    QTest::newRow("ext2 deep") << "ext/ext2.img" << "deep" << true;
    QTest::newRow("ext superblock searched") << "ext/search_ext2.img" << "quick" << true;
    QTest::newRow("ext with FAT remnants, deep") << "remnants/f.img" << "deep" << true;
    QTest::newRow("ext with NTFS remnants, deep") << "remnants/n.img" << "deep" << true;
    QTest::newRow("HFS+ quick") << "hfs/hfs.raw" << "quick" << true;
    QTest::newRow("HFS+ deep") << "hfs/hfs.raw" << "deep" << true;
    QTest::newRow("HFS+ by xorriso, 400 files") << "hfsfix/h.img" << "quick" << true;
    // The master directory block comes back with the scan.
    QTest::newRow("classic HFS") << "hfsfix/classic.img" << "quick" << true;
    QTest::newRow("APFS quick") << "apfs/apfs.raw" << "quick" << true;
    QTest::newRow("APFS deep") << "apfs/apfs.raw" << "deep" << true;
    // Kept like a plain one; the password is given again to the load.
    QTest::newRow("encrypted APFS quick") << "apfsenc/encrypted.raw" << "quick" << true;
    QTest::newRow("BTRFS quick, compressed files") << "btrfs/syno.img" << "quick" << true;
}

// Scan and keep; load in a fresh process: the same tree line for line, the
// same saved files; keep the loaded scan again: equal but for the date.
void TestScanInfoLinuxMac::roundTrip()
{
    QFETCH(QString, row);
    QFETCH(QString, mode);
    QFETCH(bool, saves);
    if (m_tool.isEmpty())
        QSKIP("scan_image is not built");
    QString fs, image, why;
    QStringList extra;
    if (!Image(row, fs, extra, image, &why))
        QSKIP(qPrintable(QStringLiteral("fixture not buildable here: ") + why));
    const QString tag = m_dir.filePath(QString(row).replace(QLatin1Char('/'), QLatin1Char('_')) + mode);
    const QString first = tag + QStringLiteral("-1.dat"), second = tag + QStringLiteral("-2.dat"),
                  third = tag + QStringLiteral("-3.dat");
    int exitCode = -1;
    const QString scan = Run(m_tool, QStringList{QStringLiteral("--fs"), fs, QStringLiteral("--mode"), mode,
                                                 QStringLiteral("--save-info"), first, QStringLiteral("--save"),
                                                 tag + QStringLiteral("-scanned")}
                                         + extra + QStringList{image},
                             &exitCode);
    QCOMPARE(exitCode, 0);
    // An encrypted volume's password, never kept in the file, is given to
    // every load.
    const int secretAt = extra.indexOf(QStringLiteral("--password"));
    const QStringList secret = secretAt < 0 ? QStringList() : extra.mid(secretAt, 2);
    const QString load = Run(m_tool,
                             QStringList{QStringLiteral("--load-info"), first, QStringLiteral("--save-info"), second,
                                         QStringLiteral("--save"), tag + QStringLiteral("-loaded")}
                                 + secret,
                             &exitCode);
    if (!secret.isEmpty())
        QVERIFY2(!ReadAll(first).contains(secret.last().toUtf8()), "the password is not kept");
    QCOMPARE(exitCode, 0);
    const QStringList tree = PrintedTree(scan);
    QVERIFY(tree.size() > 5);
    QCOMPARE(PrintedTree(load), tree);
    const auto summary = [](const QString &out) {
        return out.section(QStringLiteral("saved="), 1).section(QStringLiteral(" seconds="), 0, 0);
    };
    QCOMPARE(summary(load), summary(scan));
    const QMap<QString, QByteArray> saved = TreeHashes(tag + QStringLiteral("-scanned"));
    QCOMPARE(saved.isEmpty(), !saves);
    QCOMPARE(TreeHashes(tag + QStringLiteral("-loaded")), saved);

    Run(m_tool, QStringList{QStringLiteral("--load-info"), second, QStringLiteral("--save-info"), third} + secret,
        &exitCode);
    QCOMPARE(exitCode, 0);
    QByteArray b = ReadAll(second), c = ReadAll(third);
    const int date = kScanInfoHeaderBytes + ScanInfoSourceBlockOffset::DateText;
    b.replace(date, 64, QByteArray(64, '\0'));
    c.replace(date, 64, QByteArray(64, '\0'));
    QCOMPARE(b.size(), c.size());
    QVERIFY(b == c);
}

// A kept scan of an encrypted APFS volume loaded without its password, or
// with a wrong one: the same tree, a sentence that the volume stays locked,
// and not one file with data saved (never its undecrypted bytes; the empty
// file, which has none, is saved empty); the image unchanged.
void TestScanInfoLinuxMac::encryptedLoadWithoutPassword_data()
{
    QTest::addColumn<QString>("password");
    QTest::newRow("no password") << QString();
    QTest::newRow("wrong password") << QStringLiteral("not the password");
}
void TestScanInfoLinuxMac::encryptedLoadWithoutPassword()
{
    QFETCH(QString, password);
    if (m_tool.isEmpty())
        QSKIP("scan_image is not built");
    QString dat, why;
    if (!KeptScan(QStringLiteral("apfsenc/encrypted.raw"), QStringLiteral("quick"), dat, &why))
        QSKIP(qPrintable(QStringLiteral("fixture not buildable here: ") + why));
    const QString image = m_fixtures.value(QStringLiteral("apfsenc")) + QStringLiteral("/encrypted.raw");
    const QByteArray before = QCryptographicHash::hash(ReadAll(image), QCryptographicHash::Sha256);
    QTemporaryDir out;
    QStringList args{QStringLiteral("--load-info"), dat, QStringLiteral("--save"), out.path()};
    if (!password.isEmpty())
        args << QStringLiteral("--password") << password;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(m_tool, args);
    p.closeWriteChannel();
    QVERIFY(p.waitForFinished(120000));
    QCOMPARE(p.exitCode(), 0);
    const QString load = QString::fromUtf8(p.readAll());
    QVERIFY(PrintedTree(load).size() > 5);
    QVERIFY2(load.contains(QLatin1String("stays locked")), qPrintable(load));
    QVERIFY2(load.contains(QLatin1String("saved=1 failed=6")), qPrintable(load));
    const QMap<QString, QByteArray> saved = TreeHashes(out.path());
    QCOMPARE(saved.keys(), QStringList{QStringLiteral("#Root/a_directory/a_resourcefork")});
    QCOMPARE(saved.first(), QByteArray("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
    QCOMPARE(QCryptographicHash::hash(ReadAll(image), QCryptographicHash::Sha256), before);
}

// The BTRFS files of a loaded scan are walked (as the savers and the
// preview read them) to the bytes btrfs restore gives.
void TestScanInfoLinuxMac::btrfsFilesReadAfterLoad()
{
    if (m_tool.isEmpty())
        QSKIP("scan_image is not built");
    QString dat, why;
    if (!KeptScan(QStringLiteral("btrfs/syno.img"), QStringLiteral("quick"), dat, &why))
        QSKIP(qPrintable(QStringLiteral("fixture not buildable here: ") + why));
    const QMap<QString, QByteArray> oracle =
        OracleFiles(QStringLiteral("btrfs/"), m_fixtures.value(QStringLiteral("btrfs")) + QStringLiteral("/syno.img"));
    ThreadForSavingScanInfo thread;
    QCOMPARE(LoadHere(dat, thread), QStringList());
    BTRFS *r = gApp.BtrfsReader;
    QVERIFY(r);
    int walked = 0;
    for (auto it = oracle.cbegin(); it != oracle.cend(); ++it) {
        FoundEntry *e = FileAt(it.key());
        QVERIFY2(e, qPrintable(it.key()));
        QByteArray bytes;
        const ContentFeedResult fed = r->FeedBtrfsFileContent(*e, [&](const quint8 *data, quint32 n) {
            bytes.append(reinterpret_cast<const char *>(data), int(n));
            return true;
        });
        QVERIFY2(fed.Whole(), qPrintable(it.key()));
        QVERIFY2(bytes == it.value(), qPrintable(it.key()));
        ++walked;
    }
    QVERIFY(walked >= 20);
}

void TestScanInfoLinuxMac::damagedFiles_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("width"); // 1, 2, 4, 8 bytes; 0: the path's 520 bytes without a zero
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QString>("status");
    const QString damaged = QStringLiteral("The scan information file is damaged.");
    const QString error = QStringLiteral("Error in Scan File");
    const int path = ScanInfoSourceOffset::SourcePath;
    // End before start: the end sector below the first.
    for (const char *row : {"ext/ext4_1k.img", "hfs/hfs.raw", "apfs/apfs.raw", "btrfs/syno.img"}) {
        const QString name = QString::fromLatin1(row).section(QLatin1Char('/'), 0, 0);
        QTest::newRow(qPrintable(name + QStringLiteral(": sector units 3"))) << row << 21 << 4 << qint64(3) << damaged;
        QTest::newRow(qPrintable(name + QStringLiteral(": path without its zero"))) << row << path << 0 << qint64(0)
                                                                                  << damaged;
        QTest::newRow(qPrintable(name + QStringLiteral(": end before start"))) << row << 81 << 8 << qint64(-5)
                                                                             << damaged;
    }
    QTest::newRow("ext: sectors per block 3") << "ext/ext4_1k.img" << 1214 << 4 << qint64(3) << damaged;
    QTest::newRow("ext: inode size 100") << "ext/ext4_1k.img" << 1210 << 4 << qint64(100) << damaged;
    QTest::newRow("ext: mark byte") << "ext/ext4_1k.img" << 27 << 1 << qint64(0) << damaged;
    QTest::newRow("ext: group records past the file") << "ext/ext4_1k.img" << 1222 << 4 << qint64(0x10000000)
                                                      << damaged;
    QTest::newRow("ext: a group past the volume") << "ext/ext4_1k.img" << 2560 + 1024 + 8 << 8 << (qint64(1) << 40) << damaged;
    QTest::newRow("HFS+: node size 1000") << "hfs/hfs.raw" << 1272 << 2 << qint64(1000) << damaged;
    QTest::newRow("HFS+: volume kind 9") << "hfs/hfs.raw" << 26 << 1 << qint64(9) << damaged;
    QTest::newRow("HFS+: extents past the file") << "hfs/hfs.raw" << 1334 << 4 << qint64(0x7FFFFFF) << error;
    QTest::newRow("APFS: block size 5000") << "apfs/apfs.raw" << 1272 << 2 << qint64(5000) << damaged;
    QTest::newRow("APFS: nodes past the file") << "apfs/apfs.raw" << 1158 << 4 << qint64(0x7FFFFFF) << error;
    QTest::newRow("APFS: a node's extents past the file") << "apfs/apfs.raw" << 2560 + 1024 + 4 << 4
                                                          << qint64(0x7FFFFFF) << error;
    QTest::newRow("BTRFS: node size 5000") << "btrfs/syno.img" << 1272 << 2 << qint64(5000) << damaged;
    QTest::newRow("BTRFS: nodes past the file") << "btrfs/syno.img" << 1162 << 4 << qint64(0x7FFFFFF) << error;
    QTest::newRow("BTRFS: a piece of no kind") << "btrfs/syno.img" << 2560 + 1024 + 8 + 60 << 1 << qint64(99)
                                               << damaged;
    QTest::newRow("BTRFS: NAS kind 7") << "btrfs/syno.img" << 1178 << 1 << qint64(7) << damaged;
}

// A damaged header or state record: the load is refused with a sentence and
// nothing of the file reaches the model.
void TestScanInfoLinuxMac::damagedFiles()
{
    QFETCH(QString, row);
    QFETCH(int, offset);
    QFETCH(int, width);
    QFETCH(qint64, value);
    QFETCH(QString, status);
    if (m_tool.isEmpty())
        QSKIP("scan_image is not built");
    QString dat, why;
    if (!KeptScan(row, QStringLiteral("quick"), dat, &why))
        QSKIP(qPrintable(QStringLiteral("fixture not buildable here: ") + why));
    QByteArray bytes = ReadAll(dat);
    if (width == 0) {
        for (int i = 0; i < 520; i += 2)
            PatchU16(bytes, offset + i, 'A');
    } else {
        for (int i = 0; i < width; ++i)
            bytes[offset + i] = char(quint64(value) >> (8 * i));
    }
    const QString path = m_dir.filePath(QStringLiteral("damaged.dat"));
    QVERIFY(WriteAll(path, bytes));
    ThreadForSavingScanInfo thread;
    QCOMPARE(LoadHere(path, thread), QStringList{status});
    QVERIFY(!gApp.FoundListHead);
}

void TestScanInfoLinuxMac::sourceFoundAgain_data()
{
    QTest::addColumn<int>("kind"); // FileSysKind of the reader
    QTest::addColumn<int>("savedDrive");
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<bool>("found");
    QTest::addColumn<int>("driveNumber");
    QTest::addColumn<QString>("hint");
    for (int kind : {int(FileSysExt), int(FileSysHfsPlus), int(FileSysApfs), int(FileSysBtrfs)}) {
        const QString k = QString::number(kind);
        QTest::newRow(qPrintable(k + QStringLiteral(": fixed disk under another number")))
            << kind << int(DriveKindFixedDisk) << "Stick" << "S1" << true << true << 0x83 << "";
        QTest::newRow(qPrintable(k + QStringLiteral(": model without serial")))
            << kind << int(DriveKindFixedDisk) << "Stick" << "" << false << false << 0x81 << "Stick (Untitled Disk)";
        QTest::newRow(qPrintable(k + QStringLiteral(": neither model nor serial")))
            << kind << int(DriveKindFixedDisk) << "" << "" << false << false << 0x81 << "(Untitled Disk)";
        // A moved image: its old path is the hint (the ext reader checks it too).
        QTest::newRow(qPrintable(k + QStringLiteral(": image moved")))
            << kind << int(DriveKindVolumeImage) << "" << "" << false << false << 0x81 << "/nowhere/volume.img";
    }
}

// The saved source found again among the connected disks (reading goes to
// its number now), or named for the resume page.
void TestScanInfoLinuxMac::sourceFoundAgain()
{
    QFETCH(int, kind);
    QFETCH(int, savedDrive);
    QFETCH(QString, model);
    QFETCH(QString, serial);
    QFETCH(bool, connected);
    QFETCH(bool, found);
    QFETCH(int, driveNumber);
    QFETCH(QString, hint);
    const QVector<FakeDisk> disks{{DriveKindFixedDisk, 0x83, 7777, 1, true, model, serial, "FW1", 7777}};
    SetConnectedDiskLister([disks, connected] { return connected ? MakeList(disks) : nullptr; });
    ScanInfoSourceFields source;
    source.driveNumber = 0x81;
    source.sectorUnits = 1;
    source.source.driveKind = quint8(savedDrive);
    source.source.diskModel = model.toUtf8();
    source.source.diskSerial = serial.toUtf8();
    source.source.diskFirmware = "FW1";
    source.source.diskSize = 7777;
    if (savedDrive == DriveKindVolumeImage) {
        const QString path = QStringLiteral("/nowhere/volume.img");
        for (int i = 0; i < path.size(); ++i)
            source.source.sourcePath[i] = path.at(i).unicode();
    }
    const ScanInfoVolumeFields volume{0, 0, 99, 100};
    QByteArray header(kScanInfoHeaderBytes, '\0');
    // The reader's header with the source above, and its restore.
    const auto build = [&](auto fields, auto store) {
        static_cast<ScanInfoSourceFields &>(fields) = source;
        fields.volume = volume;
        store(header, fields);
    };
    FileSystemReader *reader = nullptr;
    std::function<bool(const char *, qsizetype)> restore;
    switch (kind) {
    case FileSysExt:
        build(ExtScanInfoHeader{}, StoreExtScanInfoHeader);
        reader = EnsureReader(gApp.ExtReader);
        restore = [](const char *h, qsizetype n) { return gApp.ExtReader->RestoreFromScanInfo(h, n); };
        break;
    case FileSysHfsPlus:
        build(HfsScanInfoHeader{}, StoreHfsScanInfoHeader);
        reader = EnsureHfsReader();
        restore = [](const char *h, qsizetype n) { return gApp.HfsReader->RestoreFromScanInfo(h, n); };
        break;
    case FileSysApfs:
        build(ApfsScanInfoHeader{}, StoreApfsScanInfoHeader);
        reader = EnsureApfsReader();
        restore = [](const char *h, qsizetype n) { return gApp.ApfsReader->RestoreFromScanInfo(h, n); };
        break;
    default:
        build(BtrfsScanInfoHeader{}, StoreBtrfsScanInfoHeader);
        reader = EnsureBtrfsReader();
        restore = [](const char *h, qsizetype n) { return gApp.BtrfsReader->RestoreFromScanInfo(h, n); };
        break;
    }
    QCOMPARE(restore(header.constData(), header.size()), found);
    QCOMPARE(int(reader->DriveNumber), driveNumber);
    QCOMPARE(m_hints, hint.isEmpty() ? QStringList() : QStringList{hint});
}

QTEST_GUILESS_MAIN(TestScanInfoLinuxMac)
// A Mac volume's scan saved from a disk without model or serial: the
// connected disk whose sectors hold the saved volume (the HFS+ header at
// byte 1024, the APFS container superblock) is read, wherever it stands,
// and none unasked when two hold one (the wrong one would be saved as the
// scan's): those are offered.
void TestScanInfoLinuxMac::macDiskByItsVolume_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("disks"); // "blank" or "volume", disks 1, 2, ...
    QTest::addColumn<int>("driveNumber");   // 0: not found, -1: not told apart
    for (int kind : {int(FileSysHfsPlus), int(FileSysApfs)}) {
        const QString k = kind == FileSysApfs ? QStringLiteral("APFS") : QStringLiteral("HFS+");
        QTest::newRow(qPrintable(k + QStringLiteral(": a blank disk first")))
            << kind << QStringList{"blank", "volume"} << 0x82;
        QTest::newRow(qPrintable(k + QStringLiteral(": the volume first")))
            << kind << QStringList{"volume", "blank"} << 0x81;
        QTest::newRow(qPrintable(k + QStringLiteral(": only blank disks"))) << kind << QStringList{"blank", "blank"} << 0;
        QTest::newRow(qPrintable(k + QStringLiteral(": two disks hold it")))
            << kind << QStringList{"volume", "blank", "volume"} << -1;
    }
}
void TestScanInfoLinuxMac::macDiskByItsVolume()
{
    QFETCH(int, kind);
    QFETCH(QStringList, disks);
    QFETCH(int, driveNumber);
    const bool apfs = kind == FileSysApfs;
    QString why;
    const QString folder = Fixture(apfs ? QStringLiteral("apfs") : QStringLiteral("hfs"), &why);
    if (folder.isEmpty())
        QSKIP(qPrintable(why));
    const QByteArray volume = ReadAll(folder + (apfs ? QStringLiteral("/apfs.raw") : QStringLiteral("/hfs.raw")));
    QVERIFY(!volume.isEmpty());
    constexpr qint64 kStart = 64;
    fakes::FakeDiskEnumerator enumerator;
    for (int i = 0; i < disks.size(); ++i) {
        const QString path = m_dir.filePath(QStringLiteral("mac%1.img").arg(i + 1));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.resize(kStart * 512 + volume.size()));
        if (disks[i] == QLatin1String("volume")) {
            QVERIFY(f.seek(kStart * 512));
            QCOMPARE(f.write(volume), qint64(volume.size()));
        }
        f.close();
        enumerator.nodes.insert(i + 1, path);
    }
    platform::ScopedDisks scoped(&enumerator);
    gApp.SendHintOfDrive = [this](const QString &hint) { m_hints << hint; };
    ScanInfoSourceFields source;
    source.driveNumber = 0x80;
    source.sectorUnits = 1;
    source.source.driveKind = quint8(apfs ? DriveKindApfsVolume : DriveKindMacPartition);
    const qint64 sectors = volume.size() / 512;
    const ScanInfoVolumeFields fields{0, kStart, kStart + sectors - 1, sectors};
    QByteArray header(kScanInfoHeaderBytes, '\0');
    FileSystemReader *reader = nullptr;
    bool restored = false;
    if (apfs) {
        ApfsScanInfoHeader h;
        static_cast<ScanInfoSourceFields &>(h) = source;
        h.volume = fields;
        StoreApfsScanInfoHeader(header, h);
        reader = EnsureApfsReader();
        restored = gApp.ApfsReader->RestoreFromScanInfo(header.constData(), header.size());
    } else {
        HfsScanInfoHeader h;
        static_cast<ScanInfoSourceFields &>(h) = source;
        h.volume = fields;
        StoreHfsScanInfoHeader(header, h);
        reader = EnsureHfsReader();
        restored = gApp.HfsReader->RestoreFromScanInfo(header.constData(), header.size());
    }
    QCOMPARE(restored, driveNumber > 0);
    if (driveNumber > 0) {
        QCOMPARE(int(reader->DriveNumber), driveNumber);
    } else if (driveNumber == 0) {
        QCOMPARE(m_hints, QStringList{QStringLiteral("(Untitled Disk)")});
    } else {
        // Not told apart by a file without the volume's marks: both are
        // offered for the user to choose, and no hint says the source is
        // missing.
        QCOMPARE(m_hints, QStringList());
        QStringList offered;
        for (const SavedSourceCandidate &c : SavedSourceCandidates())
            offered << c.node;
        QCOMPARE(offered, (QStringList{enumerator.nodes.value(1), enumerator.nodes.value(3)}));
    }
}

#include "tst_scan_info_linux_mac.moc"
