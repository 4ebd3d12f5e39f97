// The saving run over ext2, ext3 and ext4 volumes written by e2fsprogs
// (tests/fixtures/make_ext.sh, make_ext_deep.sh): every file saved, plain or
// in either archive form, equals `icat <image> <inode>` or, where icat gives
// up on a file, debugfs "cat" (inline files of 36 and 120 bytes, an empty
// file, sparse files, a file of 200 pieces, a depth-2 extent tree, unwritten
// extents, block maps); the saved times equal fls's
// modification times; the files a deep scan found by their content equal
// the removed originals. Hash-only and hash-first runs store sha256sum's and
// md5sum's values of the same bytes. FAT records found inside the volume
// are saved as one run from their first cluster, with their DOS time. Damaged copies (extent magic, a block
// past the volume, an inode past the groups) give reasons and no file; the
// source's sha256 never changes.
#include "VolumeIds.h"
#include "SavingSupport.h"

#include "IstatDataPlace.h"

#include "ExtInodePlace.h"
#include "FixtureRun.h"
#include "HashOracle.h"
#include "core/FileHashTable.h"
#include "core/FileHashing.h"
#include "fs/common/ContentFeed.h"
#include "fs/ext_btrfs/LinuxFileSys.h"
#include "platform/TargetFiles.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>

#include <unistd.h>

using namespace savetest;

namespace {

struct ListedFile
{
    quint32 inode = 0;
    QByteArray sha256;
    QString path;   // "/a/b.txt"
    QString oracle; // "icat", or "debugfs" where icat gives up on the file
};

// NAME.files of make_ext.sh: inode, size, sha256 of icat's bytes, path, oracle.
QVector<ListedFile> ListedFiles(const QString &filesPath)
{
    QVector<ListedFile> out;
    QFile f(filesPath);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray &line : f.readAll().split('\n')) {
        const QList<QByteArray> c = line.split('\t');
        if (c.size() >= 4)
            out.append({c[0].toUInt(), c[2], QString::fromUtf8(c[3]), QString::fromUtf8(c.value(4))});
    }
    return out;
}

// "/a/b.txt" as the saving run writes it below its root (every name cleaned).
QString SavedPath(const QString &path)
{
    return QLatin1Char('/') + CleanedPath(path.mid(1));
}

// fls's modification time of every regular file: path -> seconds.
QMap<QString, qint64> FlsTimes(const QString &image)
{
    QMap<QString, qint64> out;
    const QString body = Run(QStringLiteral("fls"), {QStringLiteral("-r"), QStringLiteral("-p"), QStringLiteral("-m"),
                                                     QStringLiteral("/"), image});
    for (const QString &line : body.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList f = line.split(QLatin1Char('|'));
        if (f.size() >= 11 && f[3].startsWith(QLatin1String("r/r")))
            out.insert(f[1], f[8].toLongLong());
    }
    return out;
}

// The oracle's bytes of an inode: icat's, or debugfs "cat"'s.
QByteArray OracleBytes(const QString &image, const ListedFile &f)
{
    QProcess p;
    if (f.oracle == QLatin1String("debugfs"))
        p.start(QStringLiteral("debugfs"), {QStringLiteral("-R"), QStringLiteral("cat <%1>").arg(f.inode), image});
    else
        p.start(QStringLiteral("icat"), {image, QString::number(f.inode)});
    p.closeWriteChannel();
    p.waitForFinished(-1);
    return p.readAllStandardOutput();
}

// Bytes written over a copy of the volume at `offset`.
bool Patch(const QString &path, qint64 offset, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::ReadWrite) && f.seek(offset) && f.write(bytes) == bytes.size();
}

} // namespace

class TstSavingExt : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    FoundTreeFeed m_feed;

    QString Image(const QString &name) const { return m_dir.filePath(name + QStringLiteral(".img")); }

    // make_ext_sizes.sh's folder, made on first use; empty (the reason in
    // `*error`) when the script could not run.
    QTemporaryDir m_sizesDir;
    bool m_sizesMade = false;
    QString SizesImage(const QString &name, QString *error)
    {
        if (!m_sizesMade && !RunFixtureScript(QStringLiteral("make_ext_sizes.sh"), {m_sizesDir.path()}, 120000, error))
            return QString();
        m_sizesMade = true;
        return m_sizesDir.filePath(name + QStringLiteral(".img"));
    }

    // A quick scan of `image` into the result model through the ext reader.
    bool LoadExtImage(const QString &image)
    {
        ImageDrive(image, 1, FileSysExt);
        ClearFoundModel();
        ClearFileTypeView(m_feed);
        m_feed.Reset();
        ScanSelectedDrive(*EnsureReader(gApp.ExtReader), m_feed);
        return gApp.FoundFileCount > 0;
    }

    FoundEntry *ModelFile(quint32 inode)
    {
        for (FoundEntry *e : gApp.FoundIdIndex.values(inode))
            if (!IsFolderEntry(*e) && e->fsKind == FsExt && e->typeState != kTypeLevelExtension)
                return e;
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        for (const char *tool : {"icat", "fls", "debugfs", "unzip", "python3", "md5sum"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                QSKIP("sleuthkit, e2fsprogs, unzip and python3 are needed");
        QString error;
        if (!RunFixtureScript(QStringLiteral("make_ext.sh"), {m_dir.path()}, 300000, &error)) {
            if (error.contains(QLatin1String("missing")))
                QSKIP(qPrintable(error));
            QFAIL(qPrintable(error));
        }
    }

    void init() { gApp.SavingStopRequested = 0; }

    void cleanupTestCase()
    {
        FileHashTable.Free();
        gApp.HashDuringSavingOn = 0;
        gApp.HashAlgorithmList.clear();
        ClearFoundModel();
        FreeGlobalDriveList();
        DeleteReader(gApp.ExtReader);
    }

    // Through the tool's road: every file e2fsprogs wrote is saved whole,
    // with icat's bytes, at its path; plain files carry fls's time.
    void savesAsIcat_data()
    {
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("zip");
        QTest::newRow("ext4 4 KiB, inline data") << "ext4_inline" << QString();
        QTest::newRow("ext4 1 KiB, depth-2 extent tree") << "ext4_1k" << QString();
        QTest::newRow("ext2 block maps, 128-byte inodes") << "ext2" << QString();
        QTest::newRow("ext3 4 KiB block maps") << "ext3_4k" << QString();
        QTest::newRow("ext4 without extents") << "ext4_noext" << QString();
        QTest::newRow("ext4 512-byte inodes") << "ext4_512" << QString();
        QTest::newRow("ext4 64 KiB blocks") << "ext4_64k" << QString();
        QTest::newRow("unwritten extents") << "unwritten" << QString();
        QTest::newRow("inline data, one archive") << "ext4_inline" << "single";
        QTest::newRow("inline data, archive per file") << "ext4_inline" << "per-file";
        QTest::newRow("1 KiB blocks, archive per file") << "ext4_1k" << "per-file";
    }

    void savesAsIcat()
    {
        QFETCH(QString, image);
        QFETCH(QString, zip);
        const QString tool = qEnvironmentVariable("SX_SCAN_IMAGE");
        if (tool.isEmpty())
            QSKIP("scan_image is not built");
        const QString path = Image(image);
        if (!QFileInfo::exists(path))
            QSKIP("this volume needs root and a loop device to be made");
        const QVector<ListedFile> files = ListedFiles(m_dir.filePath(image + QStringLiteral(".files")));
        QVERIFY(!files.isEmpty());
        const QByteArray before = ImageSum(path);
        QTemporaryDir dest;
        bool ran = false;
        const QByteArray out = ScanImageSave(tool, QStringLiteral("ext"), QStringLiteral("quick"), path, dest.path(),
                                             zip, &ran);
        QVERIFY(ran);
        QVERIFY2(out.contains(QByteArray(" failed=0 ")), out.right(200).constData());
        QCOMPARE(ImageSum(path), before);

        const QMap<QString, QByteArray> saved = SavedTree(dest.path(), zip);
        QStringList wrong;
        for (const ListedFile &f : files)
            if (saved.value(SavedPath(f.path)) != f.sha256)
                wrong << f.path;
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char(' '))));
        if (!zip.isEmpty())
            return;
        QStringList badTimes;
        const QMap<QString, qint64> times = FlsTimes(path);
        QVERIFY(!times.isEmpty());
        for (auto it = times.cbegin(); it != times.cend(); ++it) {
            const QFileInfo saved(dest.path() + QStringLiteral("/#Root") + SavedPath(it.key()));
            if (saved.lastModified().toSecsSinceEpoch() != it.value())
                badTimes << it.key();
        }
        QVERIFY2(badTimes.isEmpty(), qPrintable(badTimes.join(QLatin1Char(' '))));
    }

    // A deep scan of a volume damaged with debugfs: the folders it rebuilt
    // and the removed files it found by their names are saved with the
    // bytes of the originals, each once.
    void deepScanFindsSaved()
    {
        const QString tool = qEnvironmentVariable("SX_SCAN_IMAGE");
        if (tool.isEmpty())
            QSKIP("scan_image is not built");
        QTemporaryDir dir;
        QString error;
        if (!RunFixtureScript(QStringLiteral("make_ext_deep.sh"), {dir.path()}, 60000, &error)) {
            if (error.contains(QLatin1String("missing")))
                QSKIP(qPrintable(error));
            QFAIL(qPrintable(error));
        }
        const QString image = dir.filePath(QStringLiteral("deep_4k.img"));
        const QByteArray before = ImageSum(image);
        QTemporaryDir dest;
        bool ran = false;
        const QByteArray out =
            ScanImageSave(tool, QStringLiteral("ext"), QStringLiteral("deep"), image, dest.path(), QString(), &ran);
        QVERIFY(ran);
        QVERIFY2(out.contains(QByteArray(" failed=0 ")), out.right(200).constData());
        QCOMPARE(ImageSum(image), before);
        QMultiMap<QByteArray, QString> byContent;
        const QMap<QString, QByteArray> saved = SavedTree(dest.path(), QString());
        for (auto it = saved.cbegin(); it != saved.cend(); ++it)
            byContent.insert(it.value(), it.key());
        for (const QString &name : {QStringLiteral("photo.jpg"), QStringLiteral("doc.pdf"), QStringLiteral("tone.wav"),
                                    QStringLiteral("keep.txt"), QStringLiteral("docs/deep/a.txt"),
                                    QStringLiteral("docs/deep/b.txt"), QStringLiteral("a/b1/x.txt"),
                                    QStringLiteral("a/b2/y.txt")}) {
            const QStringList at = byContent.values(Sha256(dir.filePath(QStringLiteral("src/") + name)));
            QVERIFY2(!at.isEmpty(), qPrintable(name + QStringLiteral(" not saved")));
            // The removed files: by their names (their entries stay in the
            // root's gaps), once; their content where they start is the
            // same file and is not saved again under "Raw Data".
            if (name.endsWith(QLatin1String(".jpg")) || name.endsWith(QLatin1String(".pdf"))
                || name.endsWith(QLatin1String(".wav")))
                QVERIFY2(at == QStringList{QLatin1Char('/') + name}, qPrintable(at.join(QLatin1String(", "))));
        }
    }

    // Hash-only and hash-first runs: the stored SHA-256 and MD5 values are
    // sha256sum's and md5sum's over the oracle's bytes (and, saving, over the
    // saved file); the offset the case report gives is istat's first block
    // (none for inline data, an empty file, a first block that is a hole).
    void hashesEqualCoreutils_data()
    {
        QTest::addColumn<QString>("image");
        QTest::addColumn<bool>("hashOnly");
        QTest::newRow("inline data, hash-only") << "ext4_inline" << true;
        QTest::newRow("1 KiB blocks, hash-first while saving") << "ext4_1k" << false;
        QTest::newRow("1 KiB blocks, hash-only") << "ext4_1k" << true;
        QTest::newRow("block maps, hash-only") << "ext2" << true;
    }

    void hashesEqualCoreutils()
    {
        QFETCH(QString, image);
        QFETCH(bool, hashOnly);
        FileHashTable.Free();
        gApp.HashDuringSavingOn = 1;
        gApp.IgnoreSystemFilesHashOn = 0;
        gApp.ScanPaused = 0;
        gApp.HashAlgorithmList = {HashSha256, HashMd5};
        const QString path = Image(image);
        const QByteArray before = ImageSum(path);
        QVERIFY(LoadExtImage(path));
        MarkAll();
        QSavingFilesThread t;
        QTemporaryDir dest;
        bool clean = false;
        const QStringList failures = HashingRun(t, hashOnly, dest.path(), &clean);
        QVERIFY(clean);
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
        QCOMPARE(ImageSum(path), before);
        QStringList wrong;
        int placed = 0;
        for (const QString &name : {QStringLiteral("/small36.txt"), QStringLiteral("/inline120.txt"),
                                    QStringLiteral("/empty.txt"), QStringLiteral("/sparse.bin"),
                                    QStringLiteral("/frag.bin"), QStringLiteral("/deep.bin"),
                                    QStringLiteral("/medium.bin"), QStringLiteral("/café.txt")}) {
            ListedFile file;
            for (const ListedFile &f : ListedFiles(m_dir.filePath(image + QStringLiteral(".files"))))
                file = f.path == name ? f : file;
            FoundEntry *e = ModelFile(file.inode);
            QVERIFY2(e, qPrintable(name));
            const QByteArray content = OracleBytes(path, file);
            QCOMPARE(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex(), file.sha256);
            StoredValues stored = StoredFor(e->id, e->parentId);
            QCOMPARE(stored.size(), 1);
            for (auto &value : stored.first())
                value.second = value.second.toUpper();
            const QList<QPair<quint8, QByteArray>> expected{
                {HashSha256, CoreutilsHex(QStringLiteral("sha256sum"), content)},
                {HashMd5, CoreutilsHex(QStringLiteral("md5sum"), content)}};
            if (stored.first() != expected)
                wrong << name;
            const qint64 place = istatplace::FirstDataByte({path}, QString::number(file.inode));
            if (t.FileOffset(*e) != place)
                wrong << name + QStringLiteral(" (offset %1, istat %2)").arg(t.FileOffset(*e)).arg(place);
            placed += place >= 0;
            if (!hashOnly
                && FileSha256(dest.path() + QStringLiteral("/#Root") + SavedPath(name)).toUpper() != expected.first().second)
                wrong << name + QStringLiteral(" (saved)");
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char(' '))));
        QVERIFY2(placed >= 4, qPrintable(QString::number(placed)));
        FileHashTable.Free();
        gApp.HashDuringSavingOn = 0;
    }

    // A FAT record the deep scan found inside the volume: one run of
    // ceil(size / cluster) clusters from its first cluster, counted from its
    // own base; the bytes `dd` reads there, its DOS time; what lies past the
    // volume is reported, nothing left when none of it is on the volume.
    void fatRecordInsideVolume_data()
    {
        QTest::addColumn<qint64>("firstSector");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("expectedBytes"); // -1: nothing written
        QTest::addColumn<QString>("reason");
        QTest::newRow("3 MiB") << qint64(8192) << qint64(3 << 20) << qint64(3 << 20) << QString();
        QTest::newRow("20 MiB and 1 byte") << qint64(4096) << qint64((20 << 20) + 1) << qint64((20 << 20) + 1)
                                           << QString();
        QTest::newRow("crosses the volume's end") << qint64(126976) << qint64(4 << 20) << qint64(2 << 20)
                                                  << "the file lies beyond the volume";
        QTest::newRow("past the volume") << qint64(140000) << qint64(4096) << qint64(-1)
                                         << "the file lies beyond the volume";
    }

    void fatRecordInsideVolume()
    {
        QFETCH(qint64, firstSector);
        QFETCH(qint64, size);
        QFETCH(qint64, expectedBytes);
        QFETCH(QString, reason);
        const QString image = Image(QStringLiteral("ext4_inline"));
        const QByteArray before = ImageSum(image);
        QVERIFY(LoadExtImage(image));
        ClearFoundModel();
        AddRoot();
        gApp.FoundListHead->fsKind = FsExt;
        // Cluster 7 of 4 sectors from a base that puts it at `firstSector`.
        FoundEntry *e = AddEntry(900, 1, QStringLiteral("FOUND.BIN"));
        e->fsKind = FsFat;
        e->sectorsPerCluster = 4;
        e->location = 7;
        e->dataStart = quint64(firstSector - 28);
        e->size = quint64(size);
        // 2021-06-15 10:30:20 in DOS words.
        e->modifiedTimeHigh = ((2021 - 1980) << 9) | (6 << 5) | 15;
        e->modifiedTimeLow = (10 << 11) | (30 << 5) | 10;
        // The root first: the run starts at the head of the list.
        gApp.FoundListHead = e->next;
        e->next = gApp.FoundListHead->next;
        gApp.FoundListHead->next = e;
        QSavingFilesThread t;
        Receiver answers(t);
        QTemporaryDir dest;
        const RunResult r = RunSave(t, dest.path());
        QVERIFY(r.finished);
        const QString saved = dest.path() + QStringLiteral("/#Root/FOUND.BIN");
        if (reason.isEmpty()) {
            QVERIFY2(r.failures.isEmpty(), qPrintable(r.failures.join(QLatin1Char('\n'))));
        } else {
            QCOMPARE(r.failures.size(), 1);
            QVERIFY2(r.failures.first().endsWith(reason), qPrintable(r.failures.first()));
        }
        QCOMPARE(QFileInfo::exists(saved), expectedBytes >= 0);
        if (expectedBytes >= 0) {
            QFile source(image);
            QVERIFY(source.open(QIODevice::ReadOnly) && source.seek(firstSector * 512));
            QCOMPARE(ReadBytes(saved), source.read(expectedBytes));
            QCOMPARE(QFileInfo(saved).lastModified().toUTC(),
                     QDateTime(QDate(2021, 6, 15), QTime(10, 30, 20), Qt::UTC));
        }
        QCOMPARE(ImageSum(image), before);
    }

    // Damage on a copy: the file it hits is reported with the walk's reason
    // and leaves nothing behind, the others are saved, the copy unchanged.
    void damagedCopies_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("reason");
        QTest::newRow("extent magic changed") << "magic" << "the file's block list is damaged";
        QTest::newRow("a block pointer past the volume") << "past" << "the file's block list is damaged";
        QTest::newRow("an inode past the groups") << "inode" << "the file's inode cannot be read";
    }

    void damagedCopies()
    {
        QFETCH(QString, damage);
        QFETCH(QString, reason);
        QTemporaryDir work;
        const QString copy = work.filePath(QStringLiteral("copy.img"));
        QVERIFY(QFile::copy(Image(QStringLiteral("ext4_inline")), copy));
        const qint64 inode = ExtInodeOffset(copy, QStringLiteral("/medium.bin"), 4096);
        QVERIFY(inode > 0);
        if (damage == QLatin1String("magic"))
            QVERIFY(Patch(copy, inode + 0x28, QByteArray(2, '\0')));
        else if (damage == QLatin1String("past"))
            QVERIFY(Patch(copy, inode + 0x3C, QByteArray("\xF0\xFF\xFF\x7F", 4)));
        const QByteArray before = ImageSum(copy);
        QVERIFY(LoadExtImage(copy));
        FoundEntry *medium = FindFile(QStringLiteral("medium.bin"));
        QVERIFY(medium);
        if (damage == QLatin1String("inode"))
            medium->id = gApp.ExtReader->InodeCount + 100;
        const quint32 files = MarkAll();
        QSavingFilesThread t;
        Receiver answers(t);
        QTemporaryDir dest;
        const RunResult r = RunSave(t, dest.path());
        QVERIFY(r.finished);
        QCOMPARE(r.failures.size(), 1);
        QVERIFY2(r.failures.first().endsWith(QStringLiteral("medium.bin: ") + reason),
                 qPrintable(r.failures.first()));
        QCOMPARE(r.saved, files - 1);
        QVERIFY(!QFileInfo::exists(dest.path() + QStringLiteral("/#Root/medium.bin")));
        QVERIFY(QFileInfo::exists(dest.path() + QStringLiteral("/#Root/frag.bin")));
        QCOMPARE(ImageSum(copy), before);
    }

    // Sizes set by debugfs "sif" far past the data: the listing cuts each to
    // the end of its mapped data (one block; 293 blocks reached through
    // indirect blocks or extents) and says so; the saving run writes that
    // much, keeps the file as damaged and saves the untouched file whole.
    void sizeBeyondData_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("ext2 block maps") << "ext2";
        QTest::newRow("ext3 block maps") << "ext3";
        QTest::newRow("ext4 extents") << "ext4";
    }

    void sizeBeyondData()
    {
        QFETCH(QString, kind);
        QString error;
        const QString image = SizesImage(kind, &error);
        if (image.isEmpty()) {
            if (error.contains(QLatin1String("missing")))
                QSKIP(qPrintable(error));
            QFAIL(qPrintable(error));
        }
        const QByteArray before = ImageSum(image);
        QVERIFY(LoadExtImage(image));
        const QString src = m_sizesDir.filePath(QStringLiteral("src/"));
        const struct { const char *name; quint64 mapped; } cut[] = {{"small.txt", 1024}, {"big.bin", 293 * 1024}};
        for (const auto &c : cut) {
            FoundEntry *e = FindFile(QString::fromLatin1(c.name));
            QVERIFY2(e, c.name);
            QCOMPARE(e->size, c.mapped);
            QVERIFY(e->entryFlags & kEntrySizeBeyondData);
        }
        FoundEntry *note = FindFile(QStringLiteral("note.txt"));
        QVERIFY(note && !(note->entryFlags & kEntrySizeBeyondData));
        const quint32 files = MarkAll();
        QSavingFilesThread t;
        Receiver answers(t);
        QTemporaryDir dest;
        const RunResult r = RunSave(t, dest.path());
        QVERIFY(r.finished);
        QCOMPARE(r.saved, files - 2);
        QCOMPARE(r.failures.size(), 2);
        for (const QString &failure : r.failures)
            QVERIFY2(failure.contains(QLatin1String(kSizeBeyondDataText)), qPrintable(failure));
        for (const auto &c : cut) {
            const QByteArray saved = ReadBytes(dest.path() + QStringLiteral("/#Root/") + QLatin1String(c.name));
            const QByteArray original = ReadBytes(src + QLatin1String(c.name));
            QCOMPARE(quint64(saved.size()), c.mapped);
            QVERIFY(saved.startsWith(original));
        }
        QCOMPARE(ReadBytes(dest.path() + QStringLiteral("/#Root/note.txt")), ReadBytes(src + "note.txt"));
        QCOMPARE(ImageSum(image), before);
    }

    // Into a 4 MiB ext2 loop volume (1 KiB blocks, nothing reserved) of
    // which a filler leaves little: with less room than the 2 MiB file the
    // run stops before writing and names both figures; with just that room
    // (the file's indirect blocks do not fit) the write meets ENOSPC, the
    // partial file is removed and the stop says what was saved.
    void fullDestination_data()
    {
        QTest::addColumn<qint64>("spare"); // bytes free beyond the file's size
        QTest::addColumn<bool>("before");
        QTest::newRow("too small before the run") << qint64(-64 * 1024) << true;
        QTest::newRow("full while writing") << qint64(2048) << false;
    }

    void fullDestination()
    {
        QFETCH(qint64, spare);
        QFETCH(bool, before);
        if (::geteuid() != 0)
            QSKIP("needs root to mount a loop volume");
        QString error;
        const QString image = SizesImage(QStringLiteral("fill"), &error);
        if (image.isEmpty())
            QSKIP(qPrintable(error));
        QVERIFY(LoadExtImage(image));
        FoundEntry *fill = FindFile(QStringLiteral("fill.bin"));
        QVERIFY(fill && fill->size == 2 * 1024 * 1024);
        MarkAll();

        QTemporaryDir work;
        const QString volume = work.filePath(QStringLiteral("dest.img"));
        const QString mnt = work.filePath(QStringLiteral("mnt"));
        QVERIFY(QDir().mkpath(mnt));
        int code = 0;
        Run(QStringLiteral("truncate"), {QStringLiteral("-s"), QStringLiteral("4M"), volume}, &code);
        QCOMPARE(code, 0);
        Run(QStringLiteral("mkfs.ext2"),
            QStringList{QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-b"), QStringLiteral("1024"),
                        QStringLiteral("-m"), QStringLiteral("0"), QStringLiteral("-L"), QStringLiteral("sxsaveextdest")}
                + ExtVolumeIds(QStringLiteral("tst_saving_ext destination ") + volume) + QStringList{volume},
            &code);
        QCOMPARE(code, 0);
        Run(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("loop"), volume, mnt}, &code);
        if (code != 0)
            QSKIP("cannot mount a loop volume here");
        // One large filler, then pieces of at most 12 blocks (no indirect
        // block of their own) until exactly `want` bytes are left.
        const qint64 want = qint64(fill->size) + spare;
        for (int piece = 0; piece < 16; ++piece) {
            const qint64 free = qint64(platform::FreeBytesAt(mnt));
            const qint64 bytes = piece == 0 ? free - want - 48 * 1024 : qMin<qint64>(free - want, 12 * 1024);
            if (bytes <= 0)
                break;
            QFile filler(mnt + QStringLiteral("/filler%1").arg(piece));
            QVERIFY(filler.open(QIODevice::WriteOnly));
            QCOMPARE(filler.write(QByteArray(int(bytes), 'f')), bytes);
            filler.close();
            Run(QStringLiteral("sync"), {});
        }
        const qint64 room = qint64(platform::FreeBytesAt(mnt));
        QSavingFilesThread t;
        Receiver answers(t);
        const QString dest = mnt + QStringLiteral("/out");
        const RunResult r = RunSave(t, dest);
        const bool rootMade = QFileInfo::exists(dest + QStringLiteral("/#Root"));
        const bool partial = QFileInfo::exists(dest + QStringLiteral("/#Root/fill.bin"));
        Run(QStringLiteral("umount"), {mnt});
        QVERIFY2(room == want, qPrintable(QStringLiteral("free %1, wanted %2").arg(room).arg(want)));
        QVERIFY(r.finished);
        QCOMPARE(r.saved, 0ul);
        QVERIFY(!partial);
        if (before) {
            QVERIFY2(r.stopReason.contains(GlobalApp::FormatSize(fill->size))
                         && r.stopReason.contains(GlobalApp::FormatSize(quint64(room)))
                         && r.stopReason.contains(QLatin1String("Nothing was saved")),
                     qPrintable(r.stopReason));
            QVERIFY(r.failures.isEmpty());
            QVERIFY(!rootMade);
        } else {
            QVERIFY2(r.stopReason.startsWith(QLatin1String("The destination is full"))
                         && r.stopReason.contains(QLatin1String("after 0 files")),
                     qPrintable(r.stopReason));
            QCOMPARE(r.failures.size(), 1);
            QVERIFY2(r.failures.first().contains(QLatin1String("fill.bin: writing failed")),
                     qPrintable(r.failures.first()));
        }
    }
};

QTEST_GUILESS_MAIN(TstSavingExt)
#include "tst_saving_ext.moc"
