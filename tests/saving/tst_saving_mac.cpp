// The saving run over HFS+ and APFS volumes: every file of the volumes of
// make_hfs_forks.sh (macOS-made, xorriso-made, with extents in the overflow
// tree, with a resource fork in the overflow tree) and of make_apfs.sh is
// saved, in every output, as icat reads it; a non-empty resource fork lies
// beside its file as "<name>.rsrc"; times are istat's; hashing while saving
// stores the data fork's digest; Finder records are neither written nor
// hashed; forks modelled over the real volume are cut to their size, and
// damaged ones are reported without a file. Classic HFS volumes made by
// hfsutils are saved as hcopy copies their files out, resource forks
// beside them; a file of a kind no saver knows is a counted failure. The
// images never change.
#include "SavingSupport.h"

#include "IstatDataPlace.h"

#include "FixtureRun.h"
#include "HashOracle.h"
#include "MacVolumeSetup.h"
#include "core/FileHashTable.h"
#include "core/FileHashing.h"
#include "fs/hfs_apfs/HfsRecords.h"
#include "model/FoundModel.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstring>
#include <memory>

using namespace savetest;

namespace {

struct DriveDeleter
{
    void operator()(Drive *d) const { FreeDrive(d); }
};
using DrivePtr = std::unique_ptr<Drive, DriveDeleter>;

QStringList ApfsArgs(const QString &image)
{
    return {QStringLiteral("-P"), QStringLiteral("apfs"), QStringLiteral("-B"), QStringLiteral("107"), image};
}

QStringList HfsArgs(const QString &image)
{
    return {QStringLiteral("-f"), QStringLiteral("hfs"), image};
}

struct OracleFile
{
    QString inode;
    QString path;
    bool link = false;
};

// The regular files fls lists (The Sleuth Kit's own "$" files left out).
QList<OracleFile> FlsFiles(const QStringList &args)
{
    QList<OracleFile> out;
    const QRegularExpression row(QStringLiteral("^([rl])/[rl] (\\d+):\\t(.+)$"));
    for (const QString &line :
         Run(QStringLiteral("fls"), QStringList{QStringLiteral("-r"), QStringLiteral("-p")} + args)
             .split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = row.match(line);
        if (m.hasMatch() && !m.captured(3).startsWith(QLatin1Char('$')))
            out << OracleFile{m.captured(2), m.captured(3), m.captured(1) == QLatin1String("l")};
    }
    return out;
}

QByteArray Icat(const QStringList &args, const QString &inode)
{
    QProcess p;
    p.start(QStringLiteral("icat"), QStringList(args) << inode);
    p.waitForFinished(-1);
    return p.readAllStandardOutput();
}

// Archives turned back into the plain tree they stand for: the shared one
// into "#Root", each archive of its own into its folder.
void Unpack(const QString &dest, quint8 zip, quint8 single)
{
    if (!zip)
        return;
    QStringList archives;
    QDirIterator it(dest, {QStringLiteral("*.zip")}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        archives << it.next();
    for (const QString &a : qAsConst(archives)) {
        const QString into = single ? dest + QStringLiteral("/#Root") : QFileInfo(a).path();
        int code = -1;
        Run(QStringLiteral("unzip"), {QStringLiteral("-q"), QStringLiteral("-o"), a, QStringLiteral("-d"), into},
            &code);
        QCOMPARE(code, 0);
        QFile::remove(a);
    }
}

QStringList SavedFilesBelow(const QString &root)
{
    QStringList out;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(root).relativeFilePath(it.next());
    out.sort();
    return out;
}

FoundEntry *FileNamed(const QString &path)
{
    const QString name = path.section(QLatin1Char('/'), -1);
    for (FoundEntry *e = gApp.FoundListHead; e; e = e->next)
        if ((e->attributes & kAttrFile) && e->name && QString::fromUtf16(e->name) == name)
            return e;
    return nullptr;
}

FoundEntry *FileById(quint32 id)
{
    for (FoundEntry *e : gApp.FoundIdIndex.values(id))
        if (e->attributes & kAttrFile)
            return e;
    return nullptr;
}

void MarkOnly(FoundEntry *only)
{
    for (FoundEntry *e = gApp.FoundListHead; e; e = e->next)
        e->treeMark = IsFolderEntry(*e) ? kMarkPartly : (only && e != only ? kMarkUnchecked : kMarkChecked);
}

} // namespace

class TstSavingMac : public QObject
{
    Q_OBJECT

    QTemporaryDir m_hfs;
    QTemporaryDir m_apfs;
    DrivePtr m_drive;

    MacFileSys &ScanHfs(const QString &path)
    {
        MacFileSys &r = PrepareHfsVolume(path, FileSysHfsPlus, m_drive);
        r.RunQuickScan();
        return r;
    }

    QAPFS &ScanApfs(const QString &path)
    {
        QAPFS &r = PrepareApfsVolume(path, m_drive);
        r.RunQuickScan();
        return r;
    }

    // The macOS-made volume of either kind scanned; its path.
    QString ScanPublicImage(bool apfs)
    {
        const QString path = apfs ? m_apfs.filePath(QStringLiteral("apfs.raw")) : m_hfs.filePath(QStringLiteral("hfsplus.raw"));
        if (apfs)
            ScanApfs(path);
        else
            ScanHfs(path);
        return path;
    }

private slots:
    void initTestCase()
    {
        for (const char *tool : {"icat", "fls", "istat", "unzip"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                QSKIP("sleuthkit and unzip are needed");
        QVERIFY(m_hfs.isValid() && m_apfs.isValid());
        QString error;
        if (!RunFixtureScript(QStringLiteral("make_hfs_forks.sh"), {m_hfs.path()}, 180000, &error)) {
            if (error.contains(QLatin1String("missing")))
                QSKIP(qPrintable(error));
            QFAIL(qPrintable(error));
        }
        if (!RunFixtureScript(QStringLiteral("make_apfs.sh"), {m_apfs.path()}, 60000, &error)) {
            if (error.contains(QLatin1String("missing")))
                QSKIP(qPrintable(error));
            QFAIL(qPrintable(error));
        }
        gApp.ScanCategoryFlags = {1, 0, 0, 0, 0, 0, 0, 0};
        gApp.QuickScanFlag = 1;
        gApp.DeepScanFlag = 0;
        gApp.ResultViewMode = 1;
    }

    void init()
    {
        gApp.SavingStopRequested = 0;
        for (auto &a : gApp.FileExistAnswers)
            a = 0;
    }

    void cleanup()
    {
        if (gApp.HfsReader)
            gApp.HfsReader->ResetScanData();
        if (gApp.ApfsReader)
            gApp.ApfsReader->ResetScanData();
        ClearFoundModel();
        gApp.SelectedDrive = nullptr;
        m_drive.reset();
        gApp.HashDuringSavingOn = 0;
        gApp.HashAlgorithmList.clear();
        FileHashTable.Free();
    }

    void cleanupTestCase()
    {
        DeleteHfsReader();
        DeleteApfsReader();
        RemoveApfsVolumeProber();
    }

    // Every file as icat reads it, at the path fls gives it, in every
    // output; resource forks beside their files; nothing else written.
    void savesAsIcat_data()
    {
        QTest::addColumn<bool>("apfs");
        QTest::addColumn<QString>("image");
        QTest::addColumn<quint8>("zip");
        QTest::addColumn<quint8>("single");
        for (const char *image : {"hfsplus.raw", "h.img", "overflow.raw", "overflow2.raw", "rsrc_overflow.raw"})
            QTest::addRow("HFS+ %s, plain", image) << false << QString::fromLatin1(image) << quint8(0) << quint8(0);
        QTest::newRow("HFS+ macOS volume, one archive") << false << "hfsplus.raw" << quint8(1) << quint8(1);
        QTest::newRow("HFS+ resource fork in overflow, archives of their own")
            << false << "rsrc_overflow.raw" << quint8(1) << quint8(0);
        QTest::newRow("APFS, plain") << true << "apfs.raw" << quint8(0) << quint8(0);
        QTest::newRow("APFS, one archive") << true << "apfs.raw" << quint8(1) << quint8(1);
        QTest::newRow("APFS, archives of their own") << true << "apfs.raw" << quint8(1) << quint8(0);
    }
    void savesAsIcat()
    {
        QFETCH(bool, apfs);
        QFETCH(QString, image);
        QFETCH(quint8, zip);
        QFETCH(quint8, single);
        const QString path = (apfs ? m_apfs : m_hfs).filePath(image);
        const QByteArray before = ImageSum(path);
        if (apfs)
            ScanApfs(path);
        else
            ScanHfs(path);
        MarkOnly(nullptr);
        QTemporaryDir dest;
        QSavingFilesThread t;
        const RunResult run = RunSave(t, dest.path(), zip, single);
        QVERIFY(run.finished);
        QVERIFY2(run.failures.isEmpty(), qPrintable(run.failures.join(QLatin1Char('\n'))));
        Unpack(dest.path(), zip, single);
        const QString root = dest.path() + QStringLiteral("/#Root/");
        const QStringList args = apfs ? ApfsArgs(path) : HfsArgs(path);
        QStringList expected;
        for (const OracleFile &f : FlsFiles(args)) {
            const QByteArray data = Icat(args, f.inode);
            const QByteArray rsrc = apfs ? QByteArray() : Icat(args, f.inode + QStringLiteral("-4353"));
            const QString saved = CleanedPath(f.path);
            // The APFS reader lists neither symbolic links nor empty files;
            // HFS+ keeps a link's target path as its data, as icat reads it.
            if (!QFile::exists(root + saved) && (f.link || (apfs && data.isEmpty())))
                continue;
            QVERIFY2(QFile::exists(root + saved), qPrintable(saved));
            QCOMPARE(ReadBytes(root + saved), data);
            expected << saved;
            if (!rsrc.isEmpty()) {
                QCOMPARE(ReadBytes(root + saved + QStringLiteral(".rsrc")), rsrc);
                expected << saved + QStringLiteral(".rsrc");
            }
        }
        expected.sort();
        QCOMPARE(SavedFilesBelow(root), expected);
        QVERIFY(expected.size() >= 5);
        QCOMPARE(ImageSum(path), before);
    }

    // A classic HFS volume: every file as hcopy -r copies it out, a
    // resource fork that holds bytes beside it as "<name>.rsrc" as hcopy -m
    // gives it, every file counted saved and nothing else written.
    void classicSavedAsHcopy_data()
    {
        QTest::addColumn<QString>("image");
        QTest::addColumn<quint8>("zip");
        QTest::addColumn<quint8>("single");
        QTest::addColumn<int>("files");
        for (const char *image : {"frag.img", "forks_classic.img"})
            QTest::addRow("%s, plain", image) << QString::fromLatin1(image) << quint8(0) << quint8(0) << 0;
        QTest::newRow("forks, one archive") << "forks_classic.img" << quint8(1) << quint8(1) << 4;
        QTest::newRow("forks, archives of their own") << "forks_classic.img" << quint8(1) << quint8(0) << 4;
    }
    void classicSavedAsHcopy()
    {
        QFETCH(QString, image);
        QFETCH(quint8, zip);
        QFETCH(quint8, single);
        QFETCH(int, files);
        const QString path = m_hfs.filePath(image);
        const QByteArray before = ImageSum(path);
        MacFileSys &r = PrepareHfsVolume(path, FileSysHfs, m_drive);
        r.RunQuickScan();
        MarkOnly(nullptr);
        QTemporaryDir dest;
        QSavingFilesThread t;
        const RunResult run = RunSave(t, dest.path(), zip, single);
        QVERIFY(run.finished);
        QVERIFY2(run.failures.isEmpty(), qPrintable(run.failures.join(QLatin1Char('\n'))));
        Unpack(dest.path(), zip, single);
        const QString oracle = m_hfs.filePath(QFileInfo(image).completeBaseName() + QStringLiteral(".tree"));
        const QStringList expected = SavedFilesBelow(oracle);
        const int dataForks = expected.size() - expected.filter(QRegularExpression(QStringLiteral("\\.rsrc$"))).size();
        QVERIFY(dataForks >= (files ? files : 4));
        if (files)
            QCOMPARE(dataForks, files);
        QCOMPARE(run.saved, (unsigned long)dataForks);
        const QString root = dest.path() + QStringLiteral("/#Root");
        QCOMPARE(SavedFilesBelow(root), expected);
        for (const QString &f : expected)
            QVERIFY2(ReadBytes(root + QLatin1Char('/') + f) == ReadBytes(oracle + QLatin1Char('/') + f), qPrintable(f));
        QCOMPARE(ImageSum(path), before);
    }

    // A volume of a kind no saver knows: every marked file is a failure
    // with its sentence, none counted saved, nothing written.
    void unknownKindCounted()
    {
        PrepareHfsVolume(m_hfs.filePath(QStringLiteral("forks_classic.img")), FileSysHfs, m_drive).RunQuickScan();
        m_drive->Volume()->FileSysKind = FileSysNone;
        MarkOnly(nullptr);
        QTemporaryDir dest;
        QSavingFilesThread t;
        const RunResult run = RunSave(t, dest.path());
        QVERIFY(run.finished);
        QCOMPARE(run.saved, 0ul);
        QCOMPARE(run.failures.size(), 4);
        for (const QString &line : run.failures)
            QVERIFY2(line.contains(QLatin1String("this program cannot save files of this file system")), qPrintable(line));
        QCOMPARE(SavedFilesBelow(dest.path()), QStringList());
    }

    // The saved files' last-write time is istat's content-modified stamp;
    // the offset the case report gives is istat's first block of the data
    // fork (HFS+) or of the first extent (APFS).
    void timesAndOffsetsAsIstat_data()
    {
        QTest::addColumn<bool>("apfs");
        QTest::newRow("HFS+") << false;
        QTest::newRow("APFS") << true;
    }
    void timesAndOffsetsAsIstat()
    {
        QFETCH(bool, apfs);
        const QString path = ScanPublicImage(apfs);
        MarkOnly(nullptr);
        QTemporaryDir dest;
        QSavingFilesThread t;
        t.KeepSavedPaths(true); // the test reads where each file went
        QVERIFY(RunSave(t, dest.path()).finished);
        qputenv("TZ", "UTC");
        const QStringList args = apfs ? ApfsArgs(path) : HfsArgs(path);
        int compared = 0;
        int placed = 0;
        for (const OracleFile &f : FlsFiles(args)) {
            const QFileInfo saved(dest.path() + QStringLiteral("/#Root/") + CleanedPath(f.path));
            if (!saved.exists())
                continue;
            const QString stat = Run(QStringLiteral("istat"), QStringList(args) << f.inode);
            const auto m = QRegularExpression(QStringLiteral("Content Modified:\\s+(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d)"))
                               .match(stat);
            QVERIFY2(m.hasMatch(), qPrintable(stat));
            QDateTime expected = QDateTime::fromString(m.captured(1), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            expected.setTimeSpec(Qt::UTC);
            QCOMPARE(saved.lastModified().toUTC(), expected);
            const FoundEntry *entry = EntryWrittenAt(t, CleanedPath(f.path));
            QVERIFY2(entry, qPrintable(f.path));
            const qint64 place = istatplace::FirstDataByte(args, f.inode);
            QVERIFY2(t.FileOffset(*entry) == place,
                     qPrintable(f.path + QStringLiteral(": %1 != %2").arg(t.FileOffset(*entry)).arg(place)));
            placed += place >= 0;
            ++compared;
        }
        qunsetenv("TZ");
        QVERIFY(compared >= 4);
        QVERIFY2(placed >= 3, qPrintable(QString::number(placed)));
    }

    // Hashing while saving and a hash-only run store the digest of the data
    // fork (the file as icat reads it), for a file with a resource fork too.
    void hashWhileSaving_data()
    {
        QTest::addColumn<bool>("apfs");
        QTest::addColumn<bool>("hashOnly");
        QTest::newRow("HFS+, while saving") << false << false;
        QTest::newRow("APFS, while saving") << true << false;
        QTest::newRow("HFS+, hash-only run") << false << true;
        QTest::newRow("APFS, hash-only run") << true << true;
    }
    void hashWhileSaving()
    {
        QFETCH(bool, apfs);
        QFETCH(bool, hashOnly);
        const QString path = ScanPublicImage(apfs);
        MarkOnly(nullptr);
        gApp.HashAlgorithmList = {HashSha256};
        gApp.HashDuringSavingOn = hashOnly ? 0 : 1;
        QTemporaryDir dest;
        QSavingFilesThread t;
        if (hashOnly) {
            QSignalSpy summary(&t, &QSavingFilesThread::RunSummary);
            t.SetHashParams();
            QVERIFY(QTest::qWaitFor([&t] { return t.isFinished(); }, 60000) && t.wait(10000));
            QVERIFY(!summary.isEmpty());
            QVERIFY2(summary.first().at(3).toStringList().isEmpty(),
                     qPrintable(summary.first().at(3).toStringList().join(QLatin1Char('\n'))));
            QVERIFY(summary.first().at(4).toString().isEmpty());
        } else {
            QVERIFY(RunSave(t, dest.path()).finished);
        }
        const QStringList args = apfs ? ApfsArgs(path) : HfsArgs(path);
        int compared = 0;
        for (const OracleFile &f : FlsFiles(args)) {
            FoundEntry *e = FileNamed(f.path);
            if (!e)
                continue;
            const StoredValues stored = StoredFor(e->id, e->parentId);
            QVERIFY2(stored.size() == 1, qPrintable(f.path));
            QCOMPARE(stored[0].value(0).second.toLower(),
                     QCryptographicHash::hash(Icat(args, f.inode), QCryptographicHash::Sha256).toHex());
            ++compared;
        }
        QVERIFY(compared >= 5);
    }

    // A hash-only run over a classic HFS volume stores each file's data
    // fork digest, as hcopy -r gives the file.
    void classicHashOnly()
    {
        PrepareHfsVolume(m_hfs.filePath(QStringLiteral("forks_classic.img")), FileSysHfs, m_drive).RunQuickScan();
        MarkOnly(nullptr);
        gApp.HashAlgorithmList = {HashSha256};
        QSavingFilesThread t;
        bool clean = false;
        const QStringList failures = HashingRun(t, true, QString(), &clean);
        QVERIFY2(clean && failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
        const QString oracle = m_hfs.filePath(QStringLiteral("forks_classic.tree/"));
        for (const char *file : {"Docs/both.txt", "big.bin", "plain.txt"}) {
            FoundEntry *e = FileNamed(QString::fromLatin1(file));
            QVERIFY2(e, file);
            const StoredValues stored = StoredFor(e->id, e->parentId);
            QCOMPARE(stored.size(), 1);
            QCOMPARE(stored[0].value(0).second.toLower(),
                     QCryptographicHash::hash(ReadBytes(oracle + QLatin1String(file)), QCryptographicHash::Sha256).toHex());
        }
    }

    // Finder records, by their name anywhere in it: nothing written, no
    // digest, no failure; a plain run counts them passed over.
    void finderRecords_data()
    {
        QTest::addColumn<bool>("apfs");
        QTest::addColumn<QString>("name");
        QTest::addColumn<quint8>("zip");
        QTest::newRow("HFS+ .DS_Store, plain") << false << ".DS_Store" << quint8(0);
        QTest::newRow("HFS+ a.DS_Store.txt, plain") << false << "a.DS_Store.txt" << quint8(0);
        QTest::newRow("HFS+ .DS_Store, archive") << false << ".DS_Store" << quint8(1);
        QTest::newRow("APFS ._.DS_Store, plain") << true << "._.DS_Store" << quint8(0);
        QTest::newRow("APFS .DS_Store, archive") << true << ".DS_Store" << quint8(1);
    }
    void finderRecords()
    {
        QFETCH(bool, apfs);
        QFETCH(QString, name);
        QFETCH(quint8, zip);
        const QString path = ScanPublicImage(apfs);
        FoundEntry *e = nullptr;
        for (FoundEntry *f = gApp.FoundListHead; f && !e; f = f->next)
            if ((f->attributes & kAttrFile) && f->size > 0 && QString::fromUtf16(f->name) == QLatin1String("passwords.txt"))
                e = f;
        QVERIFY(e);
        {
            QMutexLocker lock(&gApp.FoundModelMutex);
            ReplaceEntryName(e, NewNameBuffer(name));
        }
        MarkOnly(e);
        gApp.HashAlgorithmList = {HashSha256};
        gApp.HashDuringSavingOn = 1;
        QTemporaryDir dest;
        QSavingFilesThread t;
        const RunResult run = RunSave(t, dest.path(), zip, 1);
        QVERIFY(run.finished);
        QVERIFY(run.failures.isEmpty());
        QCOMPARE(SavedFilesBelow(dest.path()).filter(QStringLiteral("DS_Store")), QStringList());
        QVERIFY(StoredFor(e->id, e->parentId).isEmpty());
    }

    // Forks modelled over the real volume's blocks: the data fork is read
    // block by block until its size is covered, the last block cut to the
    // bytes left and space allocated past the size not read; extents that
    // leave the volume are reported, with no file standing for the data.
    void modelledForks_data()
    {
        QTest::addColumn<quint64>("size");
        QTest::addColumn<QList<quint32>>("runs"); // start, count, start, count ... (relative to the file's block)
        QTest::addColumn<int>("outcome");         // 0 whole, 1 nothing located, 2 cut short
        QTest::newRow("10,000 bytes over one run of three blocks") << quint64(10000) << QList<quint32>{0, 3} << 0;
        QTest::newRow("5,000 bytes over two runs of two blocks") << quint64(5000) << QList<quint32>{0, 2, 4, 2} << 0;
        QTest::newRow("three single-block runs") << quint64(3 * 4096) << QList<quint32>{2, 1, 0, 1, 5, 1} << 0;
        QTest::newRow("an extent past the volume") << quint64(8192) << QList<quint32>{0x7FFFFFF0u, 2} << 1;
        QTest::newRow("extents ending before the size") << quint64(5 * 4096) << QList<quint32>{0, 2} << 2;
        QTest::newRow("a zero-count extent ends the list") << quint64(8192) << QList<quint32>{0, 0, 1, 2} << 1;
    }
    void modelledForks()
    {
        QFETCH(quint64, size);
        QFETCH(QList<quint32>, runs);
        QFETCH(int, outcome);
        const QString path = m_hfs.filePath(QStringLiteral("hfsplus.raw"));
        const QByteArray before = ImageSum(path);
        MacFileSys &r = ScanHfs(path);
        FoundEntry *e = FileById(20);
        QVERIFY(e && e->forks);
        HfsEntryForks forks;
        ReadEntryForks(*e, forks);
        const quint32 base = forks.dataExtents[0].startBlock;
        std::memset(forks.dataExtents, 0, sizeof forks.dataExtents);
        forks.resourceSize = 0;
        QByteArray expected;
        QFile image(path);
        QVERIFY(image.open(QIODevice::ReadOnly));
        const quint32 blockBytes = quint32(r.SectorsPerBlock) * 512;
        for (int i = 0; i + 1 < runs.size(); i += 2) {
            const bool outside = runs[i] >= 0x70000000u;
            forks.dataExtents[i / 2].startBlock = outside ? runs[i] : base + runs[i];
            forks.dataExtents[i / 2].blockCount = runs[i + 1];
            if (!outside && runs[i + 1] && outcome != 1) {
                QVERIFY(image.seek(qint64(base + runs[i]) * blockBytes));
                expected += image.read(qint64(runs[i + 1]) * blockBytes);
            }
        }
        expected.truncate(int(qMin<quint64>(size, quint64(expected.size()))));
        QVERIFY(ReplaceEntryForks(e, reinterpret_cast<const quint8 *>(&forks)));
        e->size = size;
        MarkOnly(e);
        QTemporaryDir dest;
        QSavingFilesThread t;
        const RunResult run = RunSave(t, dest.path());
        QVERIFY(run.finished);
        const QString saved = dest.path() + QStringLiteral("/#Root/passwords.txt");
        QCOMPARE(run.failures.isEmpty(), outcome == 0);
        QCOMPARE(QFile::exists(saved), outcome != 1);
        if (outcome != 1)
            QCOMPARE(ReadBytes(saved), expected);
        if (outcome == 0)
            QCOMPARE(quint64(expected.size()), size);
        else
            QVERIFY2(run.failures.first().contains(QLatin1String("passwords.txt: ")), qPrintable(run.failures.first()));
        // A file not saved whole keeps its mark for another try.
        QCOMPARE(e->treeMark == kMarkUnchecked, outcome == 0);
        QCOMPARE(ImageSum(path), before);
    }
};

QTEST_GUILESS_MAIN(TstSavingMac)
#include "tst_saving_mac.moc"
