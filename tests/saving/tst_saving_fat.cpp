// The saving run over FAT volumes made by mkfs.vfat and mtools: what it
// writes is checked against The Sleuth Kit's tsk_recover -e (the same
// consecutive-cluster rule for deleted files), istat for the times, and
// unzip / python3 zipfile for the archives. The source image's sha256 must
// not change in any test.
#include "VolumeIds.h"
#include "SavingSupport.h"

#include "FaultyDisk.h"

#include "platform/TargetFiles.h"
#include "saving/SaveNames.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace savetest;

class TstSavingFat : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    FoundTreeFeed m_feed;
    QHash<QString, QByteArray> m_imageSums;
    QSet<QString> m_used; // images the running test read

    QString Image(const QString &name) const { return m_dir.filePath(name); }

    // The oracle: tsk_recover -e of the image, as relative path -> sha256
    // (empty files are not written by tsk_recover; left out of both sides).
    QMap<QString, QByteArray> Oracle(const QString &image)
    {
        const QString out = m_dir.filePath(QStringLiteral("tsk-") + QFileInfo(image).baseName());
        if (!QFileInfo::exists(out)) {
            int code = 0;
            Run(QStringLiteral("tsk_recover"), {QStringLiteral("-e"), image, out}, &code);
            if (code != 0)
                return {};
        }
        QMap<QString, QByteArray> expected;
        const QMap<QString, QByteArray> tsk = TreeHashes(out);
        for (auto it = tsk.begin(); it != tsk.end(); ++it)
            expected.insert(it.key().toLower(), it.value());
        return expected;
    }

    QMap<QString, QByteArray> Saved(const QString &dest)
    {
        QMap<QString, QByteArray> out;
        const QMap<QString, QByteArray> all = TreeHashes(dest + QStringLiteral("/#Root"));
        const QByteArray emptySum = QCryptographicHash::hash({}, QCryptographicHash::Sha256).toHex();
        for (auto it = all.begin(); it != all.end(); ++it)
            if (it.value() != emptySum)
                out.insert(it.key(), it.value());
        return out;
    }

    void Load(const QString &name)
    {
        m_used.insert(name);
        QVERIFY(LoadFatImage(Image(name), m_feed));
        MarkAll();
    }

    void CheckSourceUnchanged()
    {
        for (const QString &name : qAsConst(m_used))
            QCOMPARE(ImageSum(Image(name)), m_imageSums.value(name));
        m_used.clear();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        for (const char *tool : {"tsk_recover", "istat", "mkfs.vfat", "mcopy", "unzip", "python3"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()
                && QStandardPaths::findExecutable(QString::fromLatin1(tool), {"/usr/sbin", "/sbin"}).isEmpty())
                QSKIP("sleuthkit, dosfstools, mtools, unzip and python3 are needed");
        int code = 0;
        const QString log = Run(QStringLiteral("bash"), {FixtureScript(QStringLiteral("make_fat.sh")), m_dir.path()},
                                &code);
        QVERIFY2(code == 0, qPrintable(log));
        for (const QString &name : {QStringLiteral("save12.img"), QStringLiteral("save16.img"),
                                    QStringLiteral("save32.img"), QStringLiteral("fragdel16.img"),
                                    QStringLiteral("taken16.img")})
            m_imageSums.insert(name, ImageSum(Image(name)));
    }

    void cleanup() { CheckSourceUnchanged(); }

    void cleanupTestCase()
    {
        ClearFoundModel();
        FreeGlobalDriveList();
        DeleteFatReader();
    }

    // Every live file and the deleted one come out as tsk_recover -e writes
    // them, below "#Root", name for name.
    void plainSaveMatchesSleuthKit_data()
    {
        QTest::addColumn<QString>("image");
        QTest::newRow("FAT12") << "save12.img";
        QTest::newRow("FAT16") << "save16.img";
        QTest::newRow("FAT32") << "save32.img";
    }

    void plainSaveMatchesSleuthKit()
    {
        QFETCH(QString, image);
        Load(image);
        QTemporaryDir dest;
        QSavingFilesThread t;
        const RunResult r = RunSave(t, dest.path());
        QVERIFY(r.finished);
        QVERIFY2(r.failures.isEmpty(), qPrintable(r.failures.join(QLatin1Char('\n'))));
        QVERIFY(!r.stopped);
        const QMap<QString, QByteArray> expected = Oracle(Image(image));
        QVERIFY(expected.size() >= 10);
        QCOMPARE(Saved(dest.path()), expected);
        // The found names, kept.
        QVERIFY(QFileInfo::exists(Ci(dest.path(), "#Root/a_b.txt")));
        QVERIFY(QFileInfo::exists(Ci(dest.path(), "#Root/Fotos+Bilder/a#b(c)_d,e.txt")));
        // Every entry ends the run saved. The run kept nothing for each file
        // (no report, nobody asked): its memory does not grow with them.
        for (FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
            QCOMPARE(e->treeMark, kMarkUnchecked);
            QVERIFY(t.SavedRelativePath(e).isEmpty() && !t.TookFile(e));
        }
        // Asked, a run keeps where each file went.
        QTemporaryDir kept;
        QSavingFilesThread asked;
        asked.KeepSavedPaths(true);
        for (FoundEntry *e = gApp.FoundListHead; e; e = e->next)
            e->treeMark = kMarkChecked;
        QVERIFY(RunSave(asked, kept.path()).finished);
        int files = 0;
        for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
            if (IsFolderEntry(*e))
                continue;
            ++files;
            QVERIFY(asked.TookFile(e));
            const QString relative = asked.SavedRelativePath(e);
            QVERIFY2(QFileInfo(kept.path() + QStringLiteral("/#Root/") + relative).isFile(), qPrintable(relative));
        }
        QVERIFY(files >= expected.size());
        QCOMPARE(Saved(kept.path()), expected);
    }

    // A deleted file has lost its chain: it is read from its first cluster
    // over the clusters the FAT leaves free, as tsk_recover reads it, so the
    // file deleted after it was written around after.bin comes out whole.
    void deletedFilePassesClustersInUse()
    {
        Load(QStringLiteral("fragdel16.img"));
        QTemporaryDir dest;
        QSavingFilesThread t;
        QVERIFY(RunSave(t, dest.path()).finished);
        const QMap<QString, QByteArray> saved = Saved(dest.path());
        QCOMPARE(saved, Oracle(Image(QStringLiteral("fragdel16.img"))));
        QCOMPARE(saved.value(QStringLiteral("fragmented file.bin")), Sha256(m_dir.filePath(QStringLiteral("src/frag.bin"))));
    }

    // A deleted file whose later clusters other files hold since: only its
    // first cluster is free, and its failure says what became of the rest
    // (tsk_recover gives nothing of it); the live files come out whole.
    void deletedFileWhoseClustersOthersHold()
    {
        Load(QStringLiteral("taken16.img"));
        QTemporaryDir dest;
        QSavingFilesThread t;
        const RunResult r = RunSave(t, dest.path());
        QVERIFY(r.finished);
        const QStringList failures = r.failures.filter(QStringLiteral("aken.bin"));
        QCOMPARE(failures.size(), 1);
        QVERIFY2(failures[0].contains(QStringLiteral("38912 bytes are missing: its later clusters are in use by other files")),
                 qPrintable(failures[0]));
        QVERIFY2(!failures[0].contains(QStringLiteral("outside the source")), qPrintable(failures[0]));
        QCOMPARE(r.failures.size(), 1);
        const QMap<QString, QByteArray> saved = Saved(dest.path());
        for (const char *live : {"rest.bin", "full.bin"})
            QCOMPARE(saved.value(QString::fromLatin1(live)), Sha256(m_dir.filePath(QStringLiteral("src/") + QLatin1String(live))));
    }

    // The last-write time is the FAT stamp read as UTC (istat under TZ=UTC).
    void timesAsUtc()
    {
        Load(QStringLiteral("save16.img"));
        QTemporaryDir dest;
        QSavingFilesThread t;
        QVERIFY(RunSave(t, dest.path()).finished);
        FoundEntry *e = FindFile(QStringLiteral("a_b.txt"));
        QVERIFY(e);
        // The inode tsk gives the entry: fls lists "r/r N:\ta_b.txt".
        const QString fls = Run(QStringLiteral("fls"), {Image(QStringLiteral("save16.img"))});
        const QRegularExpression re(QStringLiteral("r/r (\\d+):\\ta_b.txt"));
        const auto m = re.match(fls);
        QVERIFY(m.hasMatch());
        qputenv("TZ", "UTC");
        const QString istat = Run(QStringLiteral("istat"), {Image(QStringLiteral("save16.img")), m.captured(1)});
        qunsetenv("TZ");
        const QRegularExpression written(QStringLiteral("Written:\\s+(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d)"));
        const auto w = written.match(istat);
        QVERIFY2(w.hasMatch(), qPrintable(istat));
        const QDateTime expected = QDateTime::fromString(w.captured(1), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        QDateTime stamp = expected;
        stamp.setTimeSpec(Qt::UTC);
        QCOMPARE(QFileInfo(Ci(dest.path(), "#Root/a_b.txt")).lastModified().toUTC(), stamp);
    }

    // A second and third run into the same destination with "Rename All":
    // Copy1_ then Copy2_, the first files untouched; "Skip All" writes
    // nothing new; "Overwrite" once is asked again for the next file.
    void fileExistsAnswers()
    {
        Load(QStringLiteral("save16.img"));
        QTemporaryDir dest;
        QSavingFilesThread t;
        Receiver answers(t);
        QVERIFY(RunSave(t, dest.path()).finished);
        const QMap<QString, QByteArray> first = TreeHashes(dest.path());
        QVERIFY(answers.askedNames.isEmpty());

        MarkAll();
        answers.existScript = QStringList{QStringLiteral("renameall")};
        RunResult r = RunSave(t, dest.path());
        QVERIFY(r.failures.isEmpty());
        QCOMPARE(answers.askedNames.size(), 1); // the answer holds for the run
        QVERIFY(answers.onGuiThread);
        QCOMPARE(Sha256(Ci(dest.path(), "#Root/Copy1_a_b.txt")), Sha256(Ci(dest.path(), "#Root/a_b.txt")));
        MarkAll();
        QVERIFY(RunSave(t, dest.path()).finished);
        QVERIFY(QFileInfo::exists(Ci(dest.path(), "#Root/Docs/2019/Q1/Copy2_report.doc")));
        const QMap<QString, QByteArray> afterRename = TreeHashes(dest.path());
        for (auto it = first.begin(); it != first.end(); ++it)
            QCOMPARE(afterRename.value(it.key()), it.value());

        MarkAll();
        answers.askedNames.clear();
        answers.existScript = QStringList{QStringLiteral("skipall")};
        r = RunSave(t, dest.path());
        QCOMPARE(answers.askedNames.size(), 1);
        QCOMPARE(TreeHashes(dest.path()), afterRename);
        QCOMPARE(r.saved, 0ul);

        // "Overwrite" for the first question, then "Skip": one file
        // replaced, the next conflict asked again.
        QFile::resize(Ci(dest.path(), "#Root/one.txt"), 0);
        MarkAll(3);
        FindFile(QStringLiteral("one.txt"))->treeMark = kMarkChecked;
        FindFile(QStringLiteral("a_b.txt"))->treeMark = kMarkChecked;
        answers.askedNames.clear();
        answers.existScript = QStringList{QStringLiteral("overwrite"), QStringLiteral("skip")};
        r = RunSave(t, dest.path());
        QCOMPARE(answers.askedNames, QStringList({"one.txt", "a_b.txt"})); // the found names
        QCOMPARE(r.saved, 1ul);
        QCOMPARE(Sha256(Ci(dest.path(), "#Root/one.txt")), afterRename.value("#root/one.txt"));

        // "Rename" to a name that exists as well is asked again.
        MarkAll(3);
        FindFile(QStringLiteral("one.txt"))->treeMark = kMarkChecked;
        answers.askedNames.clear();
        answers.existScript = QStringList{"rename:" + SavedName("a_b.txt"), QStringLiteral("rename:x/y.txt")};
        r = RunSave(t, dest.path(), 0, 0, ScopeIncludeDeleted, 0);
        QCOMPARE(answers.askedNames, QStringList({"one.txt", "a_b.txt"}));
        // A typed "/" never makes a path.
        QCOMPARE(Sha256(Ci(dest.path(), "#Root/x_y.txt")), afterRename.value("#root/one.txt"));
    }

    // Names from the source never climb out of the destination: "../x",
    // an absolute name and a folder named ".." are saved inside it with
    // "/" and ".." replaced, and "Changed names.txt" lists each beside the
    // name found.
    void hostileNamesStayInside()
    {
        Load(QStringLiteral("save16.img"));
        const auto rename = [](FoundEntry *e, const QString &name) {
            QVERIFY(e);
            QMutexLocker lock(&gApp.FoundModelMutex);
            ReplaceEntryName(e, NewNameBuffer(name));
        };
        FoundEntry *docs = nullptr;
        for (FoundEntry *e = gApp.FoundListHead; e; e = e->next)
            if (IsFolderEntry(*e) && e->name && QString::fromUtf16(e->name) == QLatin1String("Docs"))
                docs = e;
        rename(FindFile(QStringLiteral("one.txt")), QStringLiteral("../escape.txt"));
        rename(FindFile(QStringLiteral("a_b.txt")), QStringLiteral("/tmp/abs.txt"));
        rename(docs, QStringLiteral(".."));
        QTemporaryDir outer;
        const QString dest = outer.filePath(QStringLiteral("dest"));
        QSavingFilesThread t;
        const RunResult r = RunSave(t, dest);
        QVERIFY(r.finished);
        QVERIFY2(r.failures.isEmpty(), qPrintable(r.failures.join(QLatin1Char('\n'))));
        QCOMPARE(QDir(outer.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
                 QStringList{"dest"});
        QCOMPARE(Sha256(dest + "/#Root/.._escape.txt"), Sha256(m_dir.filePath(QStringLiteral("src/one.txt"))));
        QCOMPARE(Sha256(dest + "/#Root/_tmp_abs.txt"), Sha256(m_dir.filePath(QStringLiteral("src/a_b.txt"))));
        QCOMPARE(Sha256(Ci(dest, "#Root/__/report.doc")), Sha256(m_dir.filePath(QStringLiteral("src/report.doc"))));
        QCOMPARE(t.ChangedNames().size(), 3);
        QFile log(dest + QStringLiteral("/Changed names.txt"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(log.readAll());
        for (const QString &line : {"#Root/.._escape.txt\t../escape.txt", "#Root/_tmp_abs.txt\t/tmp/abs.txt",
                                    "#Root/__\t.."})
            QVERIFY2(text.contains(QLatin1Char('/') + line + QLatin1Char('\n')), qPrintable(text));
        // A second run keeps the first list and writes its own beside it.
        const QByteArray first = Sha256(log.fileName());
        MarkAll();
        Receiver answers(t);
        answers.existScript = QStringList{QStringLiteral("skipall")};
        RunSave(t, dest);
        QVERIFY(QFileInfo::exists(dest + QStringLiteral("/Changed names (2).txt")));
        QCOMPARE(Sha256(log.fileName()), first);
    }

    // big.bin on a disk that fails every read of more than one of its
    // sectors (each sector read alone answers): Stop comes with the fifth
    // sector read alone. "Abort Immediately" ends the run there, not after
    // the rest of the piece (seconds a sector on a failing disk);
    // "Continue" saves the file whole, none of its bytes zeroed.
    void stopDuringRetry_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("abort immediately") << int(AbortImmediately);
        QTest::newRow("continue") << int(AbortContinue);
    }
    void stopDuringRetry()
    {
        QFETCH(int, answer);
        FaultyDisk disk;
        QVERIFY(disk.OpenSource(Image(QStringLiteral("save16.img"))));
        ScopedFaultyDisk use(&disk);
        Load(QStringLiteral("save16.img"));
        // The saving run reads through the sector dispatcher, which serves the disk.
        gApp.FatReader->SourceImageRead = false;
        FoundEntry *big = nullptr;
        for (FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
            if (IsFolderEntry(*e))
                continue;
            const bool isBig = e->name && QString::fromUtf16(e->name).compare("big.bin", Qt::CaseInsensitive) == 0;
            e->treeMark = isBig ? kMarkChecked : kMarkUnchecked;
            if (isBig)
                big = e;
        }
        QVERIFY(big);
        const qint64 first = gApp.FatReader->ClusterToSector(big->location);
        const qint64 count = qint64(big->size + 511) / 512;
        for (qint64 s = first; s < first + count; ++s)
            disk.flaky.insert(s);
        int singles = 0;
        disk.beforeRead = [&](qint64 lba, quint32 bytes) {
            if (bytes == 512 && lba >= first && lba < first + count && ++singles == 5)
                gApp.SavingStopRequested = 1;
        };
        QSavingFilesThread t;
        Receiver answers(t);
        answers.abortScript = {answer};
        QTemporaryDir dest;
        const RunResult r = RunSave(t, dest.path());
        QVERIFY(r.finished);
        QVERIFY2(answers.abortQuestions == 1, qPrintable(QStringLiteral("asked %1 times after %2 sectors read alone")
                                                             .arg(answers.abortQuestions)
                                                             .arg(singles)));
        const QByteArray saved = ReadBytes(Ci(dest.path(), "#Root/Docs/2019/big.bin"));
        const QByteArray original = ReadBytes(m_dir.filePath(QStringLiteral("src/big.bin")));
        QCOMPARE(original.size(), 300000);
        if (answer == AbortImmediately) {
            QCOMPARE(singles, 5);
            QCOMPARE(r.failures.size(), 1);
            QVERIFY2(r.failures.first().contains(QLatin1String("incomplete, saving was stopped")),
                     qPrintable(r.failures.first()));
            QVERIFY(original.startsWith(saved));
        } else {
            QCOMPARE(singles, int(count));
            QVERIFY(r.failures.isEmpty());
            QVERIFY(saved == original);
        }
    }

    // Links planted in the destination and entries that are not regular
    // files are never followed or replaced, whatever the answer.
    void plantedLinksAndForeignEntries()
    {
        Load(QStringLiteral("save16.img"));
        QTemporaryDir dest;
        QTemporaryDir outside;
        QVERIFY(QDir(dest.path()).mkpath("#Root"));
        QFile victim(outside.filePath("victim.txt"));
        QVERIFY(victim.open(QIODevice::WriteOnly));
        victim.write("keep me");
        victim.close();
        // A link named like a target file, one named like a target folder,
        // a FIFO, and a file nobody may read.
        QVERIFY(QFile::link(victim.fileName(), dest.path() + "/#Root/" + SavedName("one.txt")));
        QVERIFY(QFile::link(outside.path(), dest.path() + "/#Root/Docs"));
        QCOMPARE(::mkfifo(QFile::encodeName(dest.path() + "/#Root/" + SavedName("after.bin")).constData(), 0644), 0);
        QFile locked(dest.path() + "/#Root/" + SavedName("frag.bin"));
        QVERIFY(locked.open(QIODevice::WriteOnly));
        locked.write("old");
        locked.close();
        QVERIFY(locked.setPermissions(QFileDevice::Permissions()));

        QSavingFilesThread t;
        Receiver answers(t);
        answers.existScript = QStringList{QStringLiteral("overwrite")};
        const RunResult r = RunSave(t, dest.path());
        QVERIFY(r.finished);
        // Outside the destination nothing changed.
        QCOMPARE(QDir(outside.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 QStringList{"victim.txt"});
        QFile check(victim.fileName());
        QVERIFY(check.open(QIODevice::ReadOnly));
        QCOMPARE(check.readAll(), QByteArray("keep me"));
        QVERIFY(QFileInfo(Ci(dest.path(), "#Root/one.txt")).isSymLink());
        QVERIFY(QFileInfo(Ci(dest.path(), "#Root/Docs")).isSymLink());
        // The unreadable file was asked about (it exists) and overwritten
        // (a regular file, and the answer allowed it).
        QVERIFY(answers.askedNames.contains(QStringLiteral("frag.bin")));
        QCOMPARE(QFileInfo(Ci(dest.path(), "#Root/frag.bin")).size(), 50000);
        // The link and the FIFO are reported, not silently passed over.
        const QString failures = r.failures.join(QLatin1Char('\n'));
        QVERIFY2(failures.contains(QLatin1String("one.txt"), Qt::CaseInsensitive), qPrintable(failures));
        QVERIFY2(failures.contains(QLatin1String("after.bin"), Qt::CaseInsensitive), qPrintable(failures));
        // The folder whose name a link holds is saved beside it.
        QVERIFY(!failures.contains(QLatin1String("Docs"), Qt::CaseInsensitive));
        QCOMPARE(Sha256(Ci(dest.path(), "#Root/Copy1_Docs/report.doc")),
                 Sha256(m_dir.filePath(QStringLiteral("src/report.doc"))));
    }

    // The image being read, lying where a target goes, is never replaced,
    // even after "Overwrite All".
    void sourceImageNeverReplaced()
    {
        QTemporaryDir dest;
        QVERIFY(QDir(dest.path()).mkpath("#Root"));
        QVERIFY(LoadFatImage(Image(QStringLiteral("save16.img")), m_feed));
        const QString copy = dest.path() + "/#Root/" + SavedName("one.txt");
        QVERIFY(QFile::copy(Image(QStringLiteral("save16.img")), copy));
        QVERIFY(LoadFatImage(copy, m_feed));
        MarkAll();
        const QByteArray before = ImageSum(copy);
        QSavingFilesThread t;
        Receiver answers(t);
        answers.existScript = QStringList{QStringLiteral("overwriteall")};
        const RunResult r = RunSave(t, dest.path());
        QVERIFY(r.finished);
        QCOMPARE(ImageSum(copy), before);
        QVERIFY2(r.failures.join(QLatin1Char('\n')).contains(QLatin1String("source being read")),
                 qPrintable(r.failures.join(QLatin1Char('\n'))));
    }

    // The geometry the whole-disk signature scan sets up (one sector per
    // cluster, no tables): a file is read as 8 MiB chunks from its first
    // sector. big.bin is contiguous in the image; istat gives its sectors.
    void syntheticGeometryReadsChunks()
    {
        Load(QStringLiteral("save16.img"));
        const QString fls = Run(QStringLiteral("fls"), {"-r", "-p", Image(QStringLiteral("save16.img"))});
        const auto m = QRegularExpression(QStringLiteral("r/r (\\d+):\tDocs/2019/big.bin")).match(fls);
        QVERIFY(m.hasMatch());
        const QString istat = Run(QStringLiteral("istat"), {Image(QStringLiteral("save16.img")), m.captured(1)});
        QStringList sectors = istat.section(QStringLiteral("Sectors:"), 1).simplified().split(QLatin1Char(' '));
        while (!sectors.isEmpty() && sectors.last() == QLatin1String("0")) // istat pads its last row
            sectors.removeLast();
        QVERIFY(sectors.size() >= 586);
        QCOMPARE(sectors.last().toLongLong() - sectors.first().toLongLong(), qint64(sectors.size() - 1));
        CDosPartition *fat = gApp.FatReader;
        fat->SectorsPerCluster = 1;
        fat->FatSize = 1;
        fat->ReservedSectors = 0;
        fat->RootDirSectors = 0;
        fat->FatGeometrySource = FatNotTrusted;
        MarkAll(3);
        FoundEntry *big = FindFile(QStringLiteral("big.bin"));
        big->treeMark = kMarkChecked;
        big->location = sectors.first().toULongLong(); // sector = first cluster with this geometry
        for (FoundEntry *e = gApp.FoundListHead; e; e = e->next)
            if (IsFolderEntry(*e))
                e->treeMark = kMarkPartly;
        QTemporaryDir dest;
        QSavingFilesThread t;
        const RunResult r = RunSave(t, dest.path());
        QVERIFY(r.failures.isEmpty());
        QCOMPARE(Sha256(Ci(dest.path(), "#Root/Docs/2019/big.bin")), Sha256(m_dir.filePath("src/big.bin")));
    }

    // A file the destination cannot take (RLIMIT_FSIZE, SIGXFSZ ignored) is
    // reported failed and the run goes on with the next files.
    void writeFailureReported()
    {
        Load(QStringLiteral("save16.img"));
        QTemporaryDir dest;
        struct rlimit old;
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &old), 0);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = old;
        small.rlim_cur = 100000; // big.bin (300000 bytes) cannot be written
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
        QSavingFilesThread t;
        const RunResult r = RunSave(t, dest.path());
        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
        QVERIFY(r.finished);
        QCOMPARE(r.failures.size(), 1);
        QVERIFY2(r.failures.first().contains(QLatin1String("big.bin"), Qt::CaseInsensitive), qPrintable(r.failures.first()));
        QVERIFY(r.stopReason.isEmpty());
        QVERIFY(QFileInfo::exists(Ci(dest.path(), "#Root/Docs/2019/Q1/report.doc")));
        // The failed file keeps its mark, and so do its folders.
        QCOMPARE(FindFile(QStringLiteral("big.bin"))->treeMark, kMarkChecked);
        QCOMPARE(FindFile(QStringLiteral("one.txt"))->treeMark, kMarkUnchecked);
    }

    // A destination too small for the marked files (a 128 KiB tmpfs) stops
    // the run before it writes, with a sentence naming the free space.
    void fullDestinationStops()
    {
        if (::geteuid() != 0)
            QSKIP("needs root to mount a small tmpfs");
        Load(QStringLiteral("save16.img"));
        const QString mnt = Image(QStringLiteral("small"));
        QVERIFY(QDir().mkpath(mnt));
        int code = 0;
        Run(QStringLiteral("mount"), {"-t", "tmpfs", "-o", "size=128k", "tmpfs", mnt}, &code);
        if (code != 0)
            QSKIP("cannot mount a tmpfs here");
        QSavingFilesThread t;
        const RunResult r = RunSave(t, mnt);
        const QStringList written = QDir(mnt).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        Run(QStringLiteral("umount"), {mnt});
        QVERIFY(r.finished);
        // The marked files do not fit: the run ends before it writes anything.
        QVERIFY2(r.stopReason.contains(GlobalApp::FormatSize(128 * 1024))
                     && r.stopReason.contains(QLatin1String("Nothing was saved")),
                 qPrintable(r.stopReason));
        QVERIFY(r.failures.isEmpty());
        QCOMPARE(r.saved, 0ul);
        QVERIFY2(written.isEmpty(), qPrintable(written.join(QLatin1Char(' '))));
    }

    // The abort question: 0 goes on, 1 finishes this file and ends the run,
    // 2 ends at once with the partial file kept.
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
        Load(QStringLiteral("save32.img")); // one-sector clusters: big.bin has many pieces
        // Only big.bin and the files after it in its folder walk.
        QTemporaryDir dest;
        QSavingFilesThread t;
        Receiver answers(t);
        answers.abortScript = {answer};
        QObject trigger;
        connect(&t, &QSavingFilesThread::SetProgressMsg3, &trigger,
                [](const QString &text) {
                    if (text.endsWith(QLatin1String("big.bin"), Qt::CaseInsensitive))
                        gApp.SavingStopRequested = 1;
                },
                Qt::DirectConnection);
        const RunResult r = RunSave(t, dest.path());
        QVERIFY(r.finished);
        QCOMPARE(answers.abortQuestions, 1);
        QCOMPARE(r.stopped, !allSaved);
        const qint64 big = QFileInfo(Ci(dest.path(), "#Root/Docs/2019/big.bin")).size();
        QVERIFY(QFileInfo::exists(Ci(dest.path(), "#Root/Docs/2019/big.bin")));
        QCOMPARE(big == 300000, bigWhole);
        QCOMPARE(QFileInfo::exists(Ci(dest.path(), "#Root/Docs/2019/Q1/report.doc")), allSaved);
        QCOMPARE(gApp.SavingInProgress.load(), quint8(0));
    }

    // Scope, extension filter and view marks decide what is written; files
    // left out by scope still end the run saved.
    void scopeAndFilter()
    {
        Load(QStringLiteral("save16.img"));
        QTemporaryDir dest;
        QSavingFilesThread t;
        RunSave(t, dest.path(), 0, 0, ScopeOnlyDeleted);
        QCOMPARE(TreeHashes(dest.path() + "/#Root").keys(), QStringList({"gone file.bin"}));

        Load(QStringLiteral("save16.img"));
        QTemporaryDir dest2;
        gApp.SaveFilterList = {QByteArray("*.DOC")};
        gApp.SaveFilterExclude = 0;
        RunSave(t, dest2.path(), 0, 0, ScopeExcludeDeleted);
        gApp.SaveFilterList.clear();
        QCOMPARE(TreeHashes(dest2.path() + "/#Root").keys(),
                 QStringList({"docs/2019/q1/report.doc", "docs/report.doc"}));

        // Unmarked files are not saved; a partly marked folder is walked.
        Load(QStringLiteral("save16.img"));
        MarkAll(0);
        gApp.FoundListHead->treeMark = kMarkPartly;
        FoundEntry *docs = nullptr;
        for (FoundEntry *e = gApp.FoundListHead; e; e = e->next)
            if (IsFolderEntry(*e) && e->name && QString::fromUtf16(e->name) == QLatin1String("Docs"))
                docs = e;
        QVERIFY(docs);
        docs->treeMark = kMarkPartly;
        for (FoundEntry *e = gApp.FoundListHead; e; e = e->next)
            if (!IsFolderEntry(*e) && e->parentId == docs->id && e->name
                && QString::fromUtf16(e->name).compare("report.doc", Qt::CaseInsensitive) == 0)
                e->treeMark = kMarkChecked;
        QTemporaryDir dest3;
        RunSave(t, dest3.path());
        QCOMPARE(TreeHashes(dest3.path() + "/#Root").size(), 1);
    }

    // Damaged records: a negative size, a size beyond the volume, a first
    // cluster past the end and a parent cycle give defined results.
    void damagedRecords()
    {
        Load(QStringLiteral("save12.img"));
        FoundEntry *one = FindFile(QStringLiteral("one.txt"));
        FoundEntry *ab = FindFile(QStringLiteral("a_b.txt"));
        FoundEntry *after = FindFile(QStringLiteral("after.bin"));
        QVERIFY(one && ab && after);
        one->size = quint64(-5);
        ab->size = 1ull << 40;
        ab->entryFlags |= kEntryDeleted; // read as consecutive clusters: runs past the volume
        after->location = 0xFFFFFF0;
        // Docs/2019 made a child of Docs/2019/Q1.
        FoundEntry *q1 = nullptr, *y2019 = nullptr;
        for (FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
            if (!IsFolderEntry(*e) || !e->name)
                continue;
            if (QString::fromUtf16(e->name) == QLatin1String("Q1"))
                q1 = e;
            if (QString::fromUtf16(e->name) == QLatin1String("2019"))
                y2019 = e;
        }
        QVERIFY(q1 && y2019);
        gApp.FoundChildrenIndex.insert(q1->id, y2019);

        QTemporaryDir dest;
        QSavingFilesThread t;
        const RunResult r = RunSave(t, dest.path());
        QVERIFY(r.finished);
        const QString failures = r.failures.join(QLatin1Char('\n'));
        QVERIFY2(failures.contains(QLatin1String("one.txt: not handled"), Qt::CaseInsensitive), qPrintable(failures));
        QVERIFY2(failures.contains(QLatin1String("a_b.txt"), Qt::CaseInsensitive), qPrintable(failures));
        QVERIFY2(failures.contains(QLatin1String("after.bin"), Qt::CaseInsensitive), qPrintable(failures));
        QVERIFY(QFileInfo(Ci(dest.path(), "#Root/a_b.txt")).size() < 4 * 1024 * 1024);
        QCOMPARE(QFileInfo(Ci(dest.path(), "#Root/after.bin")).size(), 0);
        QVERIFY(QFileInfo::exists(Ci(dest.path(), "#Root/Docs/2019/Q1/report.doc")));
        QVERIFY(!QFileInfo::exists(Ci(dest.path(), "#Root/Docs/2019/Q1/2019/Q1")));
    }

    // One "Recovered Data.zip": "/"-separated UTF-8 names, folder entries once
    // and never empty, modes 0644/0755, contents as tsk_recover's; an archive
    // of that name already there is kept ("Copy1_" with Rename All).
    void singleArchive()
    {
        Load(QStringLiteral("save16.img"));
        QTemporaryDir dest;
        QSavingFilesThread t;
        Receiver answers(t);
        RunResult r = RunSave(t, dest.path(), 1, 1);
        QVERIFY(r.failures.isEmpty());
        const QString zipPath = Ci(dest.path(), "Recovered Data.zip");
        int code = 0;
        const QString test = Run(QStringLiteral("unzip"), {QStringLiteral("-t"), zipPath}, &code);
        QVERIFY2(code == 0, qPrintable(test));
        const QString check = Run(QStringLiteral("python3"), {QStringLiteral("-c"), QStringLiteral(R"PY(
import sys, zipfile, hashlib, json
z = zipfile.ZipFile(sys.argv[1])
out = {}
for i in z.infolist():
    mode = (i.external_attr >> 16) & 0o777
    out[i.filename] = [hashlib.sha256(z.read(i)).hexdigest(), oct(mode), bool(i.flag_bits & 0x800)]
print(json.dumps(out))
)PY"), zipPath});
        QJsonObject entries;
        const QJsonObject raw = QJsonDocument::fromJson(check.toUtf8()).object();
        for (auto it = raw.begin(); it != raw.end(); ++it)
            entries.insert(it.key().toLower(), it.value());
        QVERIFY2(!entries.isEmpty(), qPrintable(check));
        const QMap<QString, QByteArray> expected = Oracle(Image(QStringLiteral("save16.img")));
        for (auto it = expected.begin(); it != expected.end(); ++it) {
            const QJsonArray v = entries.value(it.key()).toArray();
            QVERIFY2(!v.isEmpty(), qPrintable(it.key()));
            QCOMPARE(v.at(0).toString().toLatin1(), it.value());
            QCOMPARE(v.at(1).toString(), QStringLiteral("0o644"));
        }
        QCOMPARE(entries.value("docs/2019/q1/").toArray().at(1).toString(), QStringLiteral("0o755"));
        QVERIFY(entries.value("ünïcode ordner/日本語のファイル.txt").toArray().at(2).toBool());
        for (const QString &name : entries.keys()) {
            QVERIFY(!name.isEmpty() && !name.startsWith(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')));
            QVERIFY(!name.split(QLatin1Char('/')).contains(QStringLiteral("..")));
        }
        QCOMPARE(entries.keys().count(QStringLiteral("docs/")), 1);

        const QByteArray before = Sha256(zipPath);
        MarkAll();
        answers.existScript = QStringList{QStringLiteral("renameall")};
        r = RunSave(t, dest.path(), 1, 1);
        QCOMPARE(Sha256(zipPath), before);
        QVERIFY(QFileInfo::exists(Ci(dest.path(), "Copy1_Recovered Data.zip")));
    }

    // One archive per file: "<name>.zip" holding "<name>", tested under the
    // archive's own name.
    void archivePerFile()
    {
        Load(QStringLiteral("save16.img"));
        QTemporaryDir dest;
        QSavingFilesThread t;
        Receiver answers(t);
        QVERIFY(RunSave(t, dest.path(), 1, 0).failures.isEmpty());
        const QString zip = Ci(dest.path(), "#Root/a_b.txt.zip");
        const QString listing = Run(QStringLiteral("zipinfo"), {QStringLiteral("-1"), zip});
        QCOMPARE(listing.trimmed().toLower(), QStringLiteral("a_b.txt"));
        int code = 0;
        Run(QStringLiteral("unzip"), {QStringLiteral("-t"), Ci(dest.path(), "#Root/Docs/2019/big.bin.zip")}, &code);
        QCOMPARE(code, 0);
        // A plain file "frag.bin" does not clash with the archive; an existing archive does.
        QFile plain(dest.path() + "/#Root/" + SavedName("frag.bin"));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        MarkAll();
        answers.existScript = QStringList{QStringLiteral("renameall")};
        RunSave(t, dest.path(), 1, 0);
        QVERIFY(!answers.askedNames.isEmpty());
        for (const QString &asked : answers.askedNames)
            QVERIFY2(asked.endsWith(QLatin1String(".zip")), qPrintable(asked));
        QCOMPARE(QFileInfo(dest.path() + "/#Root/" + SavedName("frag.bin")).size(), 0);
        QVERIFY(QFileInfo::exists(dest.path() + "/#Root/Copy1_" + SavedName("frag.bin") + ".zip"));
        QCOMPARE(Run(QStringLiteral("zipinfo"), {QStringLiteral("-1"), Ci(dest.path(), "#Root/Copy1_a_b.txt.zip")})
                     .trimmed()
                     .toLower(),
                 QStringLiteral("copy1_a_b.txt"));
    }

    // A destination on a file system mounted from the image being read, or
    // on the source device itself, is refused before anything is written.
    void destinationOnSourceRefused()
    {
        if (::geteuid() != 0)
            QSKIP("needs root for a loop device and a mount");
        const QString ext = Image(QStringLiteral("ext.img"));
        const QString mnt = Image(QStringLiteral("mnt"));
        QVERIFY(QDir().mkpath(mnt));
        int code = 0;
        Run(QStringLiteral("truncate"), {"-s", "8M", ext});
        Run(QStringLiteral("mkfs.ext4"),
            QStringList{"-q", "-F", "-L", "sxsavefatext"} + ExtVolumeIds(QStringLiteral("tst_saving_fat ext ") + ext) + QStringList{ext},
            &code);
        if (code != 0)
            QSKIP("mkfs.ext4 is missing");
        const QString loop = Run(QStringLiteral("losetup"), {"--find", "--show", ext}, &code).trimmed();
        if (code != 0 || !loop.startsWith(QLatin1String("/dev/loop")))
            QSKIP("no loop device");
        Run(QStringLiteral("mount"), {loop, mnt}, &code);
        if (code != 0) {
            Run(QStringLiteral("losetup"), {"-d", loop});
            QSKIP("cannot mount ext4 here");
        }
        QDir().mkpath(mnt + "/out");
        const bool byImage = platform::DestinationOverlapsSource(mnt + "/out", ext);
        const bool byDevice = platform::DestinationOverlapsSource(mnt + "/out", loop);
        const bool elsewhere = platform::DestinationOverlapsSource(m_dir.path(), ext);

        // The same refusal through a run whose source is that image.
        Load(QStringLiteral("save12.img"));
        gApp.SelectedDrive->SetImagePath(ext);
        QSavingFilesThread t;
        const RunResult r = RunSave(t, mnt + "/out");
        const QStringList written = QDir(mnt + "/out").entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
        Run(QStringLiteral("umount"), {mnt});
        Run(QStringLiteral("losetup"), {"-d", loop});
        QVERIFY(byImage);
        QVERIFY(byDevice);
        QVERIFY(!elsewhere);
        QVERIFY(r.finished);
        QVERIFY(!r.stopReason.isEmpty());
        QVERIFY(written.isEmpty());
        // Nothing was saved, so nothing ends the run as saved.
        QCOMPARE(FindFile(QStringLiteral("one.txt"))->treeMark, kMarkChecked);
    }
};

QTEST_GUILESS_MAIN(TstSavingFat)
#include "tst_saving_fat.moc"
