// The saving run over BTRFS volumes written by the kernel's btrfs and
// btrfs-progs (tests/fixtures/make_btrfs.sh): every file saved, plain or in
// either archive form, equals what `btrfs restore` extracts (zlib, LZO and
// zstd extents, inline files of 36 and 120 bytes, a sparse file, a file of
// 200 pieces, a reflinked copy overwritten in its middle, an empty file,
// hard links), ".DS_Store" is never written, and plain files carry the
// source tree's modification times. Hash-only and hash-first runs store
// sha256sum's and md5sum's values of restore's bytes. Damaged copies (an
// unknown compression, an encrypted extent, an address outside every chunk,
// zlib data overwritten) give the walk's reason, no file and no value.
// Camera raw previews come from the photo's own bytes, also through
// compressed extents and when the photo itself is skipped. The source's
// sha256 never changes.
#include "SavingSupport.h"

#include "BtrfsEntries.h"
#include "FixtureRun.h"
#include "HashOracle.h"
#include "core/FileHashTable.h"
#include "core/FileHashing.h"
#include "fs/ext_btrfs/BTRFS.h"

#include <QRegularExpression>
#include <QTemporaryDir>

using namespace savetest;

namespace {

QString Text(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// NAME.sums of make_btrfs.sh (btrfs restore's files): "/path" -> sha256.
QMap<QString, QByteArray> RestoreSums(const QString &sumsPath)
{
    return Sha256SumLines(sumsPath, QStringLiteral("/"));
}

// "/a/b.txt" as the saving run writes it below its root (every name cleaned).
QString SavedPath(const QString &path)
{
    return QLatin1Char('/') + CleanedPath(path.mid(1));
}

bool IsFinderRecord(const QString &path)
{
    return path.contains(QLatin1String(".DS_Store"));
}

// The entry's path in the result model, "/a/b.txt" below the root (5).
QString ModelPath(const FoundEntry *e)
{
    const QString path = BtrfsEntryPath(e, true);
    return path.isEmpty() ? path : QLatin1Char('/') + path;
}

bool IsTreeFile(const FoundEntry &e)
{
    return IsBtrfsTreeFile(e);
}

// The file entry of the tree at `path`.
FoundEntry *TreeFile(const QString &path)
{
    for (FoundEntry *e = gApp.FoundListHead; e; e = e->next)
        if (IsTreeFile(*e) && ModelPath(e) == path)
            return e;
    return nullptr;
}

void Rename(FoundEntry *e, const QString &name)
{
    QMutexLocker lock(&gApp.FoundModelMutex);
    ReplaceEntryName(e, NewNameBuffer(name));
}

// Little-endian bytes of `v`.
QByteArray Le64(quint64 v)
{
    QByteArray out(8, '\0');
    for (int i = 0; i < 8; ++i)
        out[i] = char(v >> (8 * i));
    return out;
}

// Every place of `pattern` in the file at `path` gets `bytes` at `shift`
// from it; the number of places.
int PatchEvery(const QString &path, const QByteArray &pattern, int shift, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        return 0;
    const QByteArray all = f.readAll();
    int places = 0;
    for (int at = all.indexOf(pattern); at >= 0; at = all.indexOf(pattern, at + 1)) {
        if (!f.seek(at + shift) || f.write(bytes) != bytes.size())
            return 0;
        ++places;
    }
    return places;
}

bool PatchAt(const QString &path, qint64 offset, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::ReadWrite) && f.seek(offset) && f.write(bytes) == bytes.size();
}

} // namespace

class TstSavingBtrfs : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_restored; // the oracle's tree of syno.img's shared subvolume (make_btrfs.sh)
    bool m_shapes = false;

    QString Path(const QString &name) const { return m_dir.filePath(name); }
    quint64 TreeRoot(const QString &shape) const { return Text(Path(shape + QStringLiteral(".root"))).trimmed().toULongLong(); }
    QByteArray Restored(const QString &path) const { return ReadBytes(m_restored + path); }

    // A quick scan of `image` (a NAS shape of make_btrfs.sh) into the result model.
    bool LoadBtrfsImage(const QString &image, quint8 nasKind, quint64 treeRoot)
    {
        ClearFoundModel();
        Drive *drive = ImageDrive(image, 1, FileSysBtrfs);
        drive->Volume()->NasKind = nasKind;
        drive->Volume()->NasFields[1] = qint64(treeRoot);
        gApp.ImageFilePath = image;
        gApp.ImageFileMode = 1;
        BTRFS &r = *EnsureBtrfsReader();
        ScanSelectedDrive(r, r.TreeFeed());
        return r.SelectedSubvolume && gApp.FoundFileCount > 0;
    }

    bool LoadSyno(const QString &image) { return LoadBtrfsImage(image, 1, TreeRoot(QStringLiteral("syno"))); }

    // The tool's save road for a NAS shape; its standard output.
    QByteArray ToolSave(const QString &tool, const QString &shape, quint8 nasKind, const QString &dest,
                        const QString &zip, bool *ok)
    {
        QStringList args{QStringLiteral("--fs"),        QStringLiteral("btrfs"),       QStringLiteral("--mode"),
                         QStringLiteral("quick"),       QStringLiteral("--nas-kind"),  QString::number(nasKind),
                         QStringLiteral("--tree-root"), QString::number(TreeRoot(shape)), QStringLiteral("--save"),
                         dest};
        if (!zip.isEmpty())
            args << QStringLiteral("--zip") << zip;
        QProcess p;
        p.start(tool, args << Path(shape + QStringLiteral(".img")));
        *ok = p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        if (!*ok)
            qWarning("%s", p.readAllStandardError().constData());
        return p.readAllStandardOutput();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        for (const char *tool : {"btrfs", "unzip", "python3", "md5sum", "sha256sum"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                QSKIP("btrfs-progs, unzip, python3 and coreutils are needed");
        QString error;
        if (!RunFixtureScript(QStringLiteral("make_btrfs.sh"), {m_dir.path()}, 300000, &error)) {
            if (error.contains(QLatin1String("missing")))
                QSKIP(qPrintable(error));
            QFAIL(qPrintable(error));
        }
        m_shapes = Text(Path(QStringLiteral("shapes.txt"))).contains(QLatin1String("made"));
        if (!m_shapes)
            QSKIP(qPrintable(Text(Path(QStringLiteral("shapes.txt")))));
        // The oracle's bytes, kept for the hashes and the previews: what
        // btrfs restore extracts, or the files as written where it cannot.
        m_restored = Path(QStringLiteral("syno.files"));
        QVERIFY(QDir(m_restored).exists());
    }

    void init()
    {
        gApp.SavingStopRequested = 0;
        gApp.HashDuringSavingOn = 0;
        for (auto &a : gApp.FileExistAnswers)
            a = 0;
    }

    void cleanupTestCase()
    {
        FileHashTable.Free();
        gApp.HashDuringSavingOn = 0;
        gApp.HashAlgorithmList.clear();
        ClearFoundModel();
        FreeGlobalDriveList();
        DeleteBtrfsReader();
        gApp.ImageFileMode = 0;
    }

    // Through the tool's road: every file btrfs restore extracts is saved
    // whole with restore's bytes at its path, except the Finder record;
    // plain files carry the source tree's times (cp -a kept them).
    void savesAsRestore_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<quint8>("nasKind");
        QTest::addColumn<QString>("zip");
        QTest::newRow("Synology shape: compressed, sparse, reflinked, 200 pieces") << "syno" << quint8(1) << QString();
        QTest::newRow("Synology shape, one archive") << "syno" << quint8(1) << "single";
        QTest::newRow("Synology shape, archive per file") << "syno" << quint8(1) << "per-file";
        QTest::newRow("Asustor shape") << "asus" << quint8(3) << QString();
    }

    void savesAsRestore()
    {
        QFETCH(QString, shape);
        QFETCH(quint8, nasKind);
        QFETCH(QString, zip);
        const QString tool = qEnvironmentVariable("SX_SCAN_IMAGE");
        if (tool.isEmpty())
            QSKIP("scan_image is not built");
        const QString image = Path(shape + QStringLiteral(".img"));
        const QMap<QString, QByteArray> restored = RestoreSums(Path(shape + QStringLiteral(".sums")));
        QVERIFY(restored.size() > 10);
        const QByteArray before = ImageSum(image);
        QTemporaryDir dest;
        bool ran = false;
        const QByteArray out = ToolSave(tool, shape, nasKind, dest.path(), zip, &ran);
        QVERIFY(ran);
        QVERIFY2(out.contains(QByteArray(" failed=0 ")), out.right(200).constData());
        QCOMPARE(ImageSum(image), before);

        const QMap<QString, QByteArray> saved = SavedTree(dest.path(), zip);
        QStringList wrong;
        int written = 0;
        for (auto it = restored.cbegin(); it != restored.cend(); ++it) {
            if (IsFinderRecord(it.key())) {
                if (saved.contains(SavedPath(it.key())))
                    wrong << it.key() + QStringLiteral(" (written)");
                continue;
            }
            ++written;
            if (saved.value(SavedPath(it.key())) != it.value())
                wrong << it.key();
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char(' '))));
        QCOMPARE(saved.size(), written);
        QVERIFY(out.contains(QByteArray("saved=") + QByteArray::number(written) + ' '));
        if (!zip.isEmpty())
            return;
        QStringList badTimes;
        const QString src = Path(QStringLiteral("src"));
        QDirIterator it(src, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = QLatin1Char('/') + QDir(src).relativeFilePath(it.next());
            if (IsFinderRecord(path))
                continue;
            const QFileInfo copy(dest.path() + QStringLiteral("/#Root") + SavedPath(path));
            if (!copy.exists() || copy.lastModified().toSecsSinceEpoch() != it.fileInfo().lastModified().toSecsSinceEpoch())
                badTimes << path;
        }
        QVERIFY2(badTimes.isEmpty(), qPrintable(badTimes.join(QLatin1Char(' '))));
    }

    // Hash-only and hash-first runs: the stored SHA-256 and MD5 values are
    // sha256sum's and md5sum's over restore's bytes (and, saving, over the
    // saved file); a Finder record gets none.
    void hashesEqualCoreutils_data()
    {
        QTest::addColumn<bool>("hashOnly");
        QTest::newRow("hash-only") << true;
        QTest::newRow("hash-first while saving") << false;
    }

    void hashesEqualCoreutils()
    {
        QFETCH(bool, hashOnly);
        FileHashTable.Free();
        gApp.HashDuringSavingOn = 1;
        gApp.IgnoreSystemFilesHashOn = 0;
        gApp.ScanPaused = 0;
        gApp.HashAlgorithmList = {HashSha256, HashMd5};
        const QString image = Path(QStringLiteral("syno.img"));
        const QByteArray before = ImageSum(image);
        QVERIFY(LoadSyno(image));
        MarkAll();
        QSavingFilesThread t;
        QTemporaryDir dest;
        bool clean = false;
        const QStringList failures = HashingRun(t, hashOnly, dest.path(), &clean);
        QVERIFY(clean);
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
        QCOMPARE(ImageSum(image), before);
        QStringList wrong;
        int checked = 0;
        int placed = 0;
        for (const QString &path : RestoreSums(Path(QStringLiteral("syno.sums"))).keys()) {
            FoundEntry *e = TreeFile(path);
            QVERIFY2(e, qPrintable(path));
            const StoredValues stored = StoredFor(e->id, e->parentId);
            if (IsFinderRecord(path)) {
                if (!stored.isEmpty())
                    wrong << path + QStringLiteral(" (hashed)");
                continue;
            }
            const QByteArray content = Restored(path);
            QCOMPARE(qint64(content.size()), qint64(e->size));
            const QList<QPair<quint8, QByteArray>> expected{
                {HashSha256, CoreutilsHex(QStringLiteral("sha256sum"), content)},
                {HashMd5, CoreutilsHex(QStringLiteral("md5sum"), content)}};
            QList<QPair<quint8, QByteArray>> got = stored.value(0);
            for (auto &value : got)
                value.second = value.second.toUpper();
            if (stored.size() != 1 || got != expected)
                wrong << path;
            if (!hashOnly
                && FileSha256(dest.path() + QStringLiteral("/#Root") + SavedPath(path)).toUpper() != expected.first().second)
                wrong << path + QStringLiteral(" (saved)");
            // The case report's offset: the image holds the file's first
            // bytes (as btrfs restore gives them) there; a file of the
            // compressed folders has its stored extent there, inside the image.
            const qint64 offset = t.FileOffset(*e);
            if (offset >= 0) {
                QFile file(image);
                const int head = int(qMin<qint64>(content.size(), 4096));
                const bool compressed = path.startsWith(QLatin1String("/lzo/")) || path.startsWith(QLatin1String("/zlib/"))
                    || path.startsWith(QLatin1String("/zstd/"));
                if (!file.open(QIODevice::ReadOnly) || !file.seek(offset)
                    || (compressed ? offset >= file.size() : file.read(head) != content.left(head)))
                    wrong << path + QStringLiteral(" (offset %1)").arg(offset);
                ++placed;
            }
            ++checked;
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char(' '))));
        QVERIFY(checked > 10);
        QVERIFY2(placed > 5, qPrintable(QString::number(placed)));
        FileHashTable.Free();
        gApp.HashDuringSavingOn = 0;
    }

    // Damage on a copy: the file it hits is reported with the walk's
    // reason, leaves nothing behind and gets no hash value; the others are
    // saved; the copy is unchanged by the run.
    void damagedExtents_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("reason");
        QTest::newRow("compression of an unknown kind")
            << "compression" << "/docs/a/b/c/deep.doc" << "the extent's compression is of an unknown kind";
        QTest::newRow("encrypted extent") << "encryption" << "/docs/a/b/c/deep.doc"
                                          << "the file's data are encrypted or encoded";
        QTest::newRow("address outside every chunk")
            << "address" << "/docs/a/b/c/deep.doc" << "an extent's address lies in no chunk of the volume";
        QTest::newRow("zlib data overwritten") << "zlib" << "/zlib/text.txt" << "the zlib data are damaged";
    }

    void damagedExtents()
    {
        QFETCH(QString, damage);
        QFETCH(QString, path);
        QFETCH(QString, reason);
        QTemporaryDir work;
        const QString copy = work.filePath(QStringLiteral("copy.img"));
        QVERIFY(QFile::copy(Path(QStringLiteral("syno.img")), copy));
        if (damage == QLatin1String("zlib")) {
            // The first compressed extent's stored bytes, where the reader maps them.
            QVERIFY(LoadSyno(copy));
            const FoundEntry *e = TreeFile(path);
            QVERIFY(e);
            std::vector<BtrfsExtentNode> extents;
            QVERIFY(gApp.BtrfsReader->ExtentsOf(e->id, extents) && !extents.empty() && extents.front().compression == 1);
            QVERIFY(PatchAt(copy, qint64(extents.front().dataOffset), QByteArray(64, '\xFF')));
        } else {
            // The file extent item of deep.doc's one extent (its disk address
            // and size as dump-tree gives them), in both metadata copies:
            // compression at -5, encryption at -4 from the address.
            const QString dump = Text(Path(QStringLiteral("syno.fsdump")));
            const QRegularExpressionMatch inode =
                QRegularExpression(QStringLiteral("key \\((\\d+) INODE_REF \\d+\\)[^\\n]*\\n\\s+index \\d+ namelen 8 name: deep\\.doc"))
                    .match(dump);
            QVERIFY(inode.hasMatch());
            const QRegularExpressionMatch extent =
                QRegularExpression(QStringLiteral("key \\(%1 EXTENT_DATA 0\\)[^\\n]*\\n[^\\n]*\\n\\s+extent data disk byte (\\d+) nr (\\d+)")
                                       .arg(inode.captured(1)))
                    .match(dump);
            QVERIFY(extent.hasMatch());
            const QByteArray item = Le64(extent.captured(1).toULongLong()) + Le64(extent.captured(2).toULongLong());
            int places = 0;
            if (damage == QLatin1String("compression"))
                places = PatchEvery(copy, item, -5, QByteArray(1, '\x07'));
            else if (damage == QLatin1String("encryption"))
                places = PatchEvery(copy, item, -4, QByteArray(1, '\x01'));
            else
                places = PatchEvery(copy, item, 0, Le64(quint64(1) << 46));
            QVERIFY(places >= 1);
        }
        const QByteArray before = ImageSum(copy);
        QVERIFY(LoadSyno(copy));
        const quint32 files = MarkAll();
        quint32 treeFiles = 0;
        for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next)
            treeFiles += IsTreeFile(*e);
        QVERIFY(files >= treeFiles);
        {
            QSavingFilesThread t;
            Receiver answers(t);
            QTemporaryDir dest;
            const RunResult r = RunSave(t, dest.path());
            QVERIFY(r.finished);
            QCOMPARE(r.failures.size(), 1);
            QVERIFY2(r.failures.first().endsWith(path.section(QLatin1Char('/'), -1) + QStringLiteral(": ") + reason),
                     qPrintable(r.failures.first()));
            // Neither the damaged file nor the Finder record counts as saved.
            QCOMPARE(r.saved, treeFiles - 2);
            QVERIFY(!QFileInfo::exists(dest.path() + QStringLiteral("/#Root") + SavedPath(path)));
            QCOMPARE(Sha256(dest.path() + QStringLiteral("/#Root/photos/big3m.bin")),
                     RestoreSums(Path(QStringLiteral("syno.sums"))).value(QStringLiteral("/photos/big3m.bin")));
        }
        {
            FileHashTable.Free();
            gApp.HashAlgorithmList = {HashSha256};
            MarkAll();
            QSavingFilesThread t;
            bool clean = false;
            const QStringList failures = HashingRun(t, true, QString(), &clean);
            QVERIFY(clean);
            QVERIFY(!failures.isEmpty());
            for (const QString &line : failures)
                QVERIFY2(line.endsWith(QStringLiteral("no hash value: ") + reason), qPrintable(line));
            const FoundEntry *e = TreeFile(path);
            QVERIFY(e);
            QVERIFY(StoredFor(e->id, e->parentId).isEmpty());
            FileHashTable.Free();
        }
        QCOMPARE(ImageSum(copy), before);
    }

    // The stop question in the middle of a file: 0 goes on, 1 finishes it
    // and ends the run, 2 ends at once and the partial file is listed as
    // incomplete; either way the file keeps its time.
    void abortAnswers_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("allSaved");
        QTest::addColumn<bool>("bigWhole");
        QTest::newRow("continue") << 0 << true << true;
        QTest::newRow("save file and abort") << 1 << false << true;
        QTest::newRow("abort immediately") << 2 << false << false;
    }

    void abortAnswers()
    {
        QFETCH(int, answer);
        QFETCH(bool, allSaved);
        QFETCH(bool, bigWhole);
        QVERIFY(LoadSyno(Path(QStringLiteral("syno.img"))));
        quint32 treeFiles = 0;
        MarkAll();
        for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next)
            treeFiles += IsTreeFile(*e);
        QTemporaryDir dest;
        QSavingFilesThread t;
        Receiver answers(t);
        answers.abortScript = {answer};
        QObject trigger;
        connect(&t, &QSavingFilesThread::SetProgressMsg3, &trigger,
                [](const QString &text) {
                    if (text.endsWith(QLatin1String("big3m.bin")))
                        gApp.SavingStopRequested = 1;
                },
                Qt::DirectConnection);
        const RunResult r = RunSave(t, dest.path());
        QVERIFY(r.finished);
        QCOMPARE(answers.abortQuestions, 1);
        QCOMPARE(r.stopped, !allSaved);
        const QString big = dest.path() + QStringLiteral("/#Root/photos/big3m.bin");
        QVERIFY(QFileInfo::exists(big));
        QCOMPARE(Sha256(big) == RestoreSums(Path(QStringLiteral("syno.sums"))).value(QStringLiteral("/photos/big3m.bin")),
                 bigWhole);
        QCOMPARE(QFileInfo(big).lastModified().toSecsSinceEpoch(),
                 QFileInfo(Path(QStringLiteral("src/photos/big3m.bin"))).lastModified().toSecsSinceEpoch());
        if (bigWhole) {
            QVERIFY2(r.failures.isEmpty(), qPrintable(r.failures.join(QLatin1Char('\n'))));
        } else {
            QCOMPARE(r.failures.size(), 1);
            QVERIFY2(r.failures.first().contains(QLatin1String("big3m.bin: incomplete")), qPrintable(r.failures.first()));
        }
        // The Finder record is passed over, never counted.
        QCOMPARE(r.saved == treeFiles - 1, allSaved);
        QCOMPARE(gApp.SavingInProgress.load(), quint8(0));
    }

    // The JPEG previews inside a camera raw photo come from the photo's own
    // bytes: through its extents (expanded when compressed) for a photo
    // listed by its inode, from where it lies for one found by its content;
    // also when the photo's target exists and the answer skips it. A name
    // without a camera raw extension gets none.
    void previews_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("byContent");
        QTest::addColumn<bool>("skipPhoto");
        QTest::addColumn<bool>("previews");
        QTest::newRow("raw photo over zlib extents") << "TEXT.CR2" << false << false << true;
        QTest::newRow("raw photo skipped by the answer") << "TEXT.nef" << false << true << true;
        QTest::newRow("not a camera raw name") << "text.txt" << false << false << false;
        QTest::newRow("found by its content") << "IMG_1.ARW" << true << false << true;
    }

    void previews()
    {
        QFETCH(QString, name);
        QFETCH(bool, byContent);
        QFETCH(bool, skipPhoto);
        QFETCH(bool, previews);
        const QString image = Path(QStringLiteral("syno.img"));
        const QByteArray before = ImageSum(image);
        QVERIFY(LoadSyno(image));
        MarkAll(0);
        FoundEntry *text = TreeFile(QStringLiteral("/zlib/text.txt"));
        QVERIFY(text);
        FoundEntry *photo = text;
        QByteArray bytes = Restored(QStringLiteral("/zlib/text.txt"));
        QCOMPARE(bytes.size(), 307200);
        if (byContent) {
            // 200 KiB of the image from sector 2048 on, filed under the root.
            FoundEntry *head = gApp.FoundListHead;
            photo = AddFind(90000, name, 2048, 204800);
            photo->fsKind = FsBtrfs;
            photo->parentId = text->parentId;
            gApp.FoundListHead = photo->next;
            photo->next = head->next;
            head->next = photo;
            gApp.FoundChildrenIndex.insert(text->parentId, photo);
            QFile f(image);
            QVERIFY(f.open(QIODevice::ReadOnly) && f.seek(2048 * 512));
            bytes = f.read(204800);
        } else {
            Rename(photo, name);
        }
        photo->treeMark = kMarkChecked;
        for (quint32 parent = photo->parentId; parent != BTRFS::kRootId;) {
            FoundEntry *folder = nullptr;
            for (FoundEntry *c : gApp.FoundIdIndex.values(parent))
                if (IsFolderEntry(*c) && c->typeState == 0 && c->fsKind == FsBtrfs)
                    folder = c;
            QVERIFY(folder);
            folder->treeMark = kMarkChecked;
            parent = folder->parentId;
        }
        FoundEntryExtent block{};
        block.values[0] = 1000;
        block.values[1] = 5000;
        block.values[2] = 140000; // in the second extent of the zlib file
        block.values[3] = 3000;
        photo->extent = &block;
        QTemporaryDir dest;
        const QString folder = dest.path() + QStringLiteral("/#Root/zlib");
        const QString saved = folder + QLatin1Char('/') + SafeName(name);
        QSavingFilesThread t;
        Receiver answers(t);
        if (skipPhoto) {
            QVERIFY(QDir().mkpath(folder));
            QFile existing(saved);
            QVERIFY(existing.open(QIODevice::WriteOnly) && existing.write("kept") == 4);
            answers.existScript = QStringList{QStringLiteral("skip")};
        }
        const RunResult r = RunSave(t, dest.path());
        photo->extent = nullptr;
        QVERIFY(r.finished);
        QVERIFY2(r.failures.isEmpty(), qPrintable(r.failures.join(QLatin1Char('\n'))));
        QCOMPARE(ReadBytes(saved), skipPhoto ? QByteArray("kept") : bytes);
        const QString base = SafeName(name.left(name.lastIndexOf(QLatin1Char('.'))));
        const QString t1 = folder + QLatin1Char('/') + base + QStringLiteral("-T1.jpg");
        const QString t2 = folder + QLatin1Char('/') + base + QStringLiteral("-T2.jpg");
        QCOMPARE(QFileInfo::exists(t1), previews);
        QCOMPARE(QFileInfo::exists(t2), previews);
        if (previews) {
            QCOMPARE(ReadBytes(t1), bytes.mid(1000, 5000));
            QCOMPARE(ReadBytes(t2), bytes.mid(140000, 3000));
        }
        QCOMPARE(ImageSum(image), before);
    }
};

QTEST_GUILESS_MAIN(TstSavingBtrfs)
#include "tst_saving_btrfs.moc"
