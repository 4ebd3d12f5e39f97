// The saving run over an exFAT volume made by mkfs.exfat and exfat-fuse
// (interleaved FAT chains, deleted files and a deleted tree), checked
// against tsk_recover -e; deleted fragmented files whose chains are still
// whole, against icat; and a destination inside the image being read,
// mounted through exfat-fuse, refused.
#include "VolumeIds.h"
#include "SavingSupport.h"

#include "HashOracle.h"
#include "NtfsFileOracle.h"
#include "core/FileHashTable.h"

#include <QTemporaryDir>

#include <unistd.h>

using namespace savetest;

class TstSavingExFat : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_image;
    QByteArray m_imageSum;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        if (QStandardPaths::findExecutable(QStringLiteral("tsk_recover")).isEmpty())
            QSKIP("sleuthkit is needed as the oracle");
        QString log;
        const int code = MakeExFatImage(m_dir.path(), &m_image, &log);
        if (code == 77)
            QSKIP(qPrintable(log));
        QVERIFY2(code == 0, qPrintable(log));
        m_imageSum = ImageSum(m_image);
        EnsureExFatReader();
    }

    void cleanup() { QCOMPARE(ImageSum(m_image), m_imageSum); }

    void cleanupTestCase()
    {
        ClearFoundModel();
        FreeGlobalDriveList();
        DeleteExFatReader();
    }

    // Every file tsk_recover -e writes (live, deleted in live folders, the
    // interleaved chains) comes out with the same content, plainly and in
    // the shared archive.
    void saveMatchesSleuthKit_data()
    {
        QTest::addColumn<bool>("zip");
        QTest::newRow("plain") << false;
        QTest::newRow("single archive") << true;
    }

    void saveMatchesSleuthKit()
    {
        QFETCH(bool, zip);
        QVERIFY(LoadExFatImage(m_image, 512));
        MarkAll();
        QTemporaryDir dest;
        QSavingFilesThread t;
        const RunResult r = RunSave(t, dest.path(), zip, zip);
        QVERIFY(r.finished);
        QVERIFY2(r.failures.isEmpty(), qPrintable(r.failures.join(QLatin1Char('\n'))));

        const QString tsk = m_dir.filePath(QStringLiteral("tsk"));
        if (!QFileInfo::exists(tsk)) {
            int code = 0;
            Run(QStringLiteral("tsk_recover"), {QStringLiteral("-e"), m_image, tsk}, &code);
            QCOMPARE(code, 0);
        }
        QMap<QString, QByteArray> saved;
        if (zip) {
            const QString unpacked = dest.filePath(QStringLiteral("unpacked"));
            int code = 0;
            Run(QStringLiteral("unzip"), {QStringLiteral("-q"), dest.filePath(QStringLiteral("Recovered Data.zip")),
                                          QStringLiteral("-d"), unpacked},
                &code);
            QCOMPARE(code, 0);
            saved = TreeHashes(unpacked);
        } else {
            saved = TreeHashes(dest.filePath(QStringLiteral("#Root")));
        }
        const QMap<QString, QByteArray> oracle = TreeHashes(tsk);
        int compared = 0;
        for (auto it = oracle.begin(); it != oracle.end(); ++it) {
            const QString key = it.key().toLower();
            // tsk_recover also writes the volume's system files and the deleted
            // tree, which the reader files under its lost branch; that tree is
            // compared by name below.
            if (key.startsWith(QLatin1String("todelete/")) || it.key().startsWith(QLatin1Char('$')))
                continue;
            QVERIFY2(saved.contains(key), qPrintable(key));
            QCOMPARE(saved.value(key), it.value());
            ++compared;
        }
        QVERIFY(compared >= 150);
        if (!zip) {
            // The exFAT stamp read as UTC, as istat shows it under TZ=UTC.
            const QRegularExpression inode(QStringLiteral("r/r (\\d+):\treadme.txt"));
            const auto m = inode.match(Run(QStringLiteral("fls"), {m_image}));
            QVERIFY(m.hasMatch());
            qputenv("TZ", "UTC");
            const QString istat = Run(QStringLiteral("istat"), {m_image, m.captured(1)});
            qunsetenv("TZ");
            const auto w = QRegularExpression(QStringLiteral("Written:\\s+(\\S+ \\S+)")).match(istat);
            QVERIFY2(w.hasMatch(), qPrintable(istat));
            QDateTime stamp = QDateTime::fromString(w.captured(1), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            stamp.setTimeSpec(Qt::UTC);
            QCOMPARE(QFileInfo(dest.filePath(QStringLiteral("#Root/readme.txt"))).lastModified().toUTC(), stamp);
        }
        QVERIFY(saved.contains(QStringLiteral("photos/chain_a.bin")));
        QCOMPARE(saved.value(QStringLiteral("documents/gr\u00f6\u00dfe.txt")),
                 oracle.value(QStringLiteral("documents/gr\u00f6\u00dfe.txt")));
        // The deleted tree's files, wherever the reader placed them.
        QStringList deleted;
        for (auto it = saved.begin(); it != saved.end(); ++it)
            if (it.key().contains(QLatin1String("gone")))
                deleted << it.key().section(QLatin1Char('/'), -1);
        deleted.sort();
        QCOMPARE(deleted, QStringList({"gone1.txt", "gone2.txt", "gone3.txt"}));
    }

    // Deleted fragmented files (1 MiB in four pieces, 512 KiB interleaved
    // with a live file) are saved and hashed whole, as icat gives them,
    // while saving and while scanning: along the chain where the FAT still
    // holds it whole, else (the first link broken, or the FAT entries zeroed
    // as exfat-fuse leaves them) through the clusters no live file holds,
    // which is how icat reads them.
    void deletedFragmentedFiles_data()
    {
        QTest::addColumn<QString>("volume");
        QTest::addColumn<bool>("breakFirstLink");
        QTest::newRow("chains whole") << "frag.img" << false;
        QTest::newRow("first link of big.bin broken") << "frag.img" << true;
        QTest::newRow("FAT entries zeroed") << "zeroed.img" << false;
    }

    void deletedFragmentedFiles()
    {
        QFETCH(QString, volume);
        QFETCH(bool, breakFirstLink);
        const QString dir = m_dir.filePath(QStringLiteral("frag"));
        const QString made = dir + QStringLiteral("/frag.img");
        if (!QFileInfo::exists(made)) {
            QDir().mkpath(dir);
            int code = 0;
            const QString log =
                Run(QStringLiteral("bash"), {FixtureScript(QStringLiteral("make_exfat_deleted_fragments.sh")), dir}, &code);
            if (code == 77)
                QSKIP(qPrintable(log));
            QVERIFY2(code == 0, qPrintable(log));
        }
        // A new name for each case: the read path keeps its image open.
        const QString image = dir + QLatin1Char('/') + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_')
                              + QStringLiteral(".img");
        QFile::remove(image);
        QVERIFY(QFile::copy(dir + QLatin1Char('/') + volume, image));
        QMap<QString, QByteArray> expected;
        QMap<QString, qint64> firstSector;
        const QString listing = Run(QStringLiteral("fls"), {image});
        for (const QString &name : {QStringLiteral("big.bin"), QStringLiteral("inter_a.bin")}) {
            const auto m = QRegularExpression(QStringLiteral("r/r \\* (\\d+):\\t%1").arg(name)).match(listing);
            QVERIFY2(m.hasMatch(), qPrintable(listing));
            expected[name] = ntfsoracle::RunBytes(QStringLiteral("icat"), {image, m.captured(1)});
            const auto s = QRegularExpression(QStringLiteral("Sectors:\\s+(\\d+)"))
                               .match(Run(QStringLiteral("istat"), {image, m.captured(1)}));
            QVERIFY(s.hasMatch());
            firstSector[name] = s.captured(1).toLongLong();
            QVERIFY(expected[name].size() >= 512 * 1024);
        }
        if (breakFirstLink) {
            // The FAT entry of big.bin's first cluster pointed past the heap.
            const QString script = QStringLiteral(
                "import struct,sys\nf=open(sys.argv[1],'r+b')\nb=f.read(512)\n"
                "fat=struct.unpack_from('<I',b,80)[0]\nheap=struct.unpack_from('<I',b,88)[0]\nspc=1<<b[109]\n"
                "c=(int(sys.argv[2])-heap)//spc+2\nf.seek(fat*512+4*c)\nf.write(struct.pack('<I',0x0FFFFFFF))\n");
            int code = 0;
            Run(QStringLiteral("python3"),
                {QStringLiteral("-c"), script, image, QString::number(firstSector[QStringLiteral("big.bin")])}, &code);
            QCOMPARE(code, 0);
        }
        // The files are whole in every case: icat's bytes of the volume whose
        // chains are whole.
        if (volume != QLatin1String("frag.img") || breakFirstLink) {
            const QString whole = dir + QStringLiteral("/frag.img");
            const QString listed = Run(QStringLiteral("fls"), {whole});
            for (auto it = expected.begin(); it != expected.end(); ++it) {
                const auto m = QRegularExpression(QStringLiteral("r/r \\* (\\d+):\\t%1").arg(it.key())).match(listed);
                QVERIFY(m.hasMatch());
                QVERIFY2(it.value() == ntfsoracle::RunBytes(QStringLiteral("icat"), {whole, m.captured(1)}),
                         qPrintable(it.key()));
            }
        }
        const QByteArray sum = ImageSum(image);

        QVERIFY(LoadExFatImage(image, 512));
        MarkAll();
        // Previews (offset, length) as a raw photo's would be recorded: across
        // the joins of big.bin's 256 KiB pieces and inter_a.bin's 64 KiB ones.
        const QMap<QString, QList<quint32>> previews{
            {QStringLiteral("big.bin"), {262144 - 1000, 3000, 600001, 5000}},
            {QStringLiteral("inter_a.bin"), {65536 - 7, 65536 + 100, 0, 0}}};
        for (auto it = previews.cbegin(); it != previews.cend(); ++it) {
            FoundEntry *e = FindFile(it.key());
            QVERIFY(e);
            e->extent = new FoundEntryExtent;
            std::copy(it.value().begin(), it.value().end(), e->extent->values);
            e->extentKind = kExtentKindBlock;
        }
        FileHashTable.Free();
        gApp.HashDuringSavingOn = 1;
        gApp.IgnoreSystemFilesHashOn = 0;
        gApp.HashAlgorithmList = {HashSha256};
        QTemporaryDir dest;
        QSavingFilesThread t;
        const RunResult r = RunSave(t, dest.path());
        gApp.HashDuringSavingOn = 0;
        QVERIFY(r.finished);
        QVERIFY2(r.failures.isEmpty(), qPrintable(r.failures.join(QLatin1Char('\n'))));
        QHash<FoundEntry *, StoredValues> whileSaving;
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            FoundEntry *e = FindFile(it.key());
            QVERIFY(e);
            QDirIterator saved(dest.path(), {SavedName(it.key())}, QDir::Files, QDirIterator::Subdirectories);
            QVERIFY2(saved.hasNext(), qPrintable(it.key()));
            QCOMPARE(Sha256(saved.next()), QCryptographicHash::hash(it.value(), QCryptographicHash::Sha256).toHex());
            whileSaving[e] = StoredFor(e->id, e->parentId);
            QCOMPARE(whileSaving[e].size(), 1);
            QCOMPARE(whileSaving[e].first().value(0).second, QtHex(it.value()));
            // Each preview holds the file's own bytes at its offset, read
            // through the same clusters.
            const QList<quint32> extent = previews.value(it.key());
            for (int i = 0; i < 2; ++i) {
                const QString name = it.key().section(QLatin1Char('.'), 0, 0) + (i ? "-T2.jpg" : "-T1.jpg");
                QDirIterator preview(dest.path(), {SafeName(name)}, QDir::Files, QDirIterator::Subdirectories);
                QVERIFY2(preview.hasNext() == (extent[2 * i] != 0),
                         qPrintable(name + QStringLiteral(" among: ") + Run(QStringLiteral("find"), {dest.path()})));
                if (extent[2 * i] == 0)
                    continue;
                QFile f(preview.next());
                QVERIFY(f.open(QIODevice::ReadOnly));
                QVERIFY2(f.readAll() == it.value().mid(extent[2 * i], extent[2 * i + 1]), qPrintable(name));
            }
        }
        // The scan's own hasher walks the same clusters.
        FileHashTable.Free();
        for (auto it = whileSaving.cbegin(); it != whileSaving.cend(); ++it) {
            gApp.ExFatReader->HashFoundFile(it.key());
            QCOMPARE(StoredFor(it.key()->id, it.key()->parentId), it.value());
        }
        FileHashTable.Free();
        gApp.HashAlgorithmList.clear();
        QCOMPARE(ImageSum(image), sum);
    }

    // A FAT record found inside the exFAT volume is read as consecutive
    // clusters of its own size, counted from its own base sector.
    void foreignFatRecord()
    {
        QVERIFY(LoadExFatImage(m_image, 512));
        const QRegularExpression inode(QStringLiteral("r/r (\\d+):\tPhotos/Trip/Day 1/IMG_0001.JPG"));
        const auto m = inode.match(Run(QStringLiteral("fls"), {"-r", "-p", m_image}));
        QVERIFY(m.hasMatch());
        const QString istat = Run(QStringLiteral("istat"), {m_image, m.captured(1)});
        const quint64 first = istat.section(QStringLiteral("Sectors:"), 1).simplified().section(QLatin1Char(' '), 0, 0)
                                  .toULongLong();
        QVERIFY(first > 100);
        MarkAll(3);
        FoundEntry *photo = FindFile(QStringLiteral("IMG_0001.JPG"));
        QVERIFY(photo);
        photo->treeMark = kMarkChecked;
        for (FoundEntry *e = gApp.FoundListHead; e; e = e->next)
            if (IsFolderEntry(*e))
                e->treeMark = kMarkPartly;
        // Cluster 5 of two-sector clusters whose cluster 0 lies 10 sectors earlier.
        photo->fsKind = FsFat;
        photo->sectorsPerCluster = 2;
        photo->location = 5;
        photo->dataStart = first - 10;
        // Records of another file system are walked only directly under the
        // root (as the lost branches hold them).
        photo->parentId = 1;
        gApp.FoundChildrenIndex.insert(1, photo);
        QTemporaryDir dest;
        QSavingFilesThread t;
        const RunResult r = RunSave(t, dest.path());
        QVERIFY(r.finished);
        const QString tsk = dest.filePath(QStringLiteral("photo.jpg"));
        int code = 0;
        Run(QStringLiteral("bash"), {"-c", QStringLiteral("icat '%1' %2 > '%3'").arg(m_image, m.captured(1), tsk)}, &code);
        QCOMPARE(code, 0);
        QCOMPARE(Sha256(Ci(dest.path(), "#Root/IMG_0001.JPG")), Sha256(tsk));
    }

    // A real movie (ffmpeg MOV) in a camera's layout by make_camera_movie.py,
    // laid in the free clusters of an exFAT card image and found by its
    // content: the saved movie is the rebuilt one and decodes to as many
    // frames; a media box further back than the reader looks gives the
    // contiguous bytes.
    void cameraMovieFromFfmpeg_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("back"); // blocks before the place the sizes name
        QTest::addColumn<bool>("joined");
        QTest::newRow("camera 2: box at the place named, skip after it") << 2 << 0 << true;
        QTest::newRow("camera 6: box 32 sectors back") << 6 << 4 << true;
        QTest::newRow("camera 2: box 40 sectors back: contiguous") << 2 << 5 << false;
    }

    void cameraMovieFromFfmpeg()
    {
        QFETCH(int, code);
        QFETCH(int, back);
        QFETCH(bool, joined);
        QString log;
        const QString layout = MakeCameraLayout(m_dir.path(), code, back, &log);
        if (layout.isEmpty() && log.startsWith(QLatin1String("ffmpeg")))
            QSKIP(qPrintable(log));
        QVERIFY2(!layout.isEmpty(), qPrintable(log));
        // A fresh card of 4 KiB clusters; the movie's bytes from cluster 100 on.
        const QString card = layout + QStringLiteral("/card.img");
        const quint32 cluster = 100;
        int status = -1;
        log = Run(QStringLiteral("bash"),
                  {QStringLiteral("-c"),
                   QStringLiteral("PATH=$PATH:/usr/sbin:/sbin; rm -f \"$1\"; truncate -s 32M \"$1\" && "
                                  "mkfs.exfat -c 4K \"$1\" >/dev/null && tune.exfat -I 0x%2 \"$1\" >/dev/null && "
                                  "python3 -c \"$3\" \"$1\" \"$2\" %1")
                       .arg(cluster)
                       .arg(VolumeId(QStringLiteral("tst_saving_exfat card ") + card)),
                   QStringLiteral("card"), card, layout + QStringLiteral("/laid.bin"),
                   QStringLiteral("import struct,sys\nf=open(sys.argv[1],'r+b')\nb=f.read(512)\n"
                                  "heap=struct.unpack_from('<I',b,88)[0]\nspc=1<<b[109]\n"
                                  "f.seek((heap+(int(sys.argv[3])-2)*spc)*512)\nf.write(open(sys.argv[2],'rb').read())\n")},
                  &status);
        if (status != 0)
            QSKIP(qPrintable(QStringLiteral("mkfs.exfat: ") + log));
        const QByteArray laid = ReadBytes(layout + QStringLiteral("/laid.bin"));
        const QByteArray sum = ImageSum(card);
        LoadExFatImage(card, 512);
        gApp.SelectedDrive->Volume()->SetTypeText(QStringLiteral("REMOVABLE"));
        ClearFoundModel();
        FoundEntry *e = AddFind(10, QStringLiteral("MVI_0001.MOV"), cluster, quint64(laid.size()));
        e->fsKind = FsExFat;
        e->detailFlags = 0x40;
        e->rawDetail = quint8(code);
        AddRoot();
        QTemporaryDir dest;
        QSavingFilesThread t;
        const RunResult run = RunSave(t, dest.path());
        QVERIFY(run.finished);
        QVERIFY2(run.failures.isEmpty(), qPrintable(run.failures.join(QLatin1Char('\n'))));
        QCOMPARE(ImageSum(card), sum);
        CheckSavedCameraMovie(Ci(dest.path(), "#Root/MVI_0001.MOV"), layout, joined);
    }

    // The developer tool saves what it found and ends with its summary line;
    // a second run into the same folder renames ("Copy1_").
    void scanImageSaves()
    {
        const QString tool = qEnvironmentVariable("SX_SCAN_IMAGE");
        if (tool.isEmpty())
            QSKIP("scan_image is not built");
        QTemporaryDir dest;
        const QString out = dest.filePath(QStringLiteral("saved"));
        QString last;
        for (int run = 0; run < 2; ++run) {
            int code = 0;
            QProcess p;
            p.start(tool, {"--fs", "exfat", "--mode", "quick", "--save", out, m_image});
            QVERIFY(p.waitForFinished(-1));
            QCOMPARE(p.exitCode(), 0);
            Q_UNUSED(code);
            last = QString::fromUtf8(p.readAllStandardOutput()).trimmed().section(QLatin1Char('\n'), -1);
        }
        const QRegularExpression summary(
            QStringLiteral("^saved=(\\d+) failed=0 bytes=(\\d+) seconds=[0-9.]+ MiB/s=[0-9.]+$"));
        const auto m = summary.match(last);
        QVERIFY2(m.hasMatch(), qPrintable(last));
        QVERIFY(m.captured(1).toInt() >= 160);
        QCOMPARE(Sha256(out + "/#Root/Photos/Copy1_chain_a.bin"), Sha256(out + "/#Root/Photos/chain_a.bin"));
    }

    // The image mounted through exfat-fuse: a destination inside it lies on
    // the source and is refused; nothing is written there.
    void destinationInsideImageRefused()
    {
        if (::geteuid() != 0 || QStandardPaths::findExecutable(QStringLiteral("mount.exfat-fuse")).isEmpty())
            QSKIP("root and exfat-fuse are needed");
        QVERIFY(LoadExFatImage(m_image, 512));
        MarkAll();
        const QString mnt = m_dir.filePath(QStringLiteral("mnt"));
        QVERIFY(QDir().mkpath(mnt));
        int code = 0;
        const QString loop =
            Run(QStringLiteral("losetup"), {"--find", "--show", "--read-only", m_image}, &code).trimmed();
        if (code != 0 || !loop.startsWith(QLatin1String("/dev/loop")))
            QSKIP("no loop device");
        Run(QStringLiteral("mount.exfat-fuse"), {"-o", "ro", loop, mnt}, &code);
        if (code != 0) {
            Run(QStringLiteral("losetup"), {"-d", loop});
            QSKIP("cannot mount through exfat-fuse");
        }
        QSavingFilesThread t;
        const RunResult r = RunSave(t, mnt + QStringLiteral("/Documents"));
        Run(QStringLiteral("umount"), {mnt});
        Run(QStringLiteral("losetup"), {"-d", loop});
        QVERIFY(r.finished);
        QVERIFY2(r.stopReason.contains(QLatin1String("lies on the drive")), qPrintable(r.stopReason));
        QCOMPARE(r.saved, 0ul);
    }
};

QTEST_GUILESS_MAIN(TstSavingExFat)
#include "tst_saving_exfat.moc"
