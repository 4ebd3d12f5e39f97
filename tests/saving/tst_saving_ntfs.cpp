// The saving run over NTFS images made by mkntfs and ntfs-3g (resident,
// plain, sparse, LZNT1-compressed, deleted files, an alternate stream, 512-
// and 4096-byte sectors, a file in a thousand runs behind an attribute
// list): every file saved equals `icat`'s output for its inode, in every
// output; then the run lists a deep scan kept, good and damaged, and file
// records damaged on the source (python3 over ntfs_record.py). The source
// image's sha256 must not change.
#include "SavingSupport.h"

#include "IstatDataPlace.h"

#include "NtfsFileOracle.h"
#include "fs/ntfs/NtfsRecords.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstring>

using namespace savetest;
using namespace ntfsoracle;

namespace {

// File name (lower case) -> sha256 of each file saved below `root` or, for
// archives, of each archive entry.
QMultiHash<QString, QByteArray> SavedFiles(const QString &root, bool archives)
{
    QMultiHash<QString, QByteArray> out;
    QStringList zips;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (archives)
            zips << path;
        else
            out.insert(QFileInfo(path).fileName().toLower(), Sha256(path));
    }
    if (zips.isEmpty())
        return out;
    const QString script = QStringLiteral(
        "import sys,zipfile,hashlib\nfor a in sys.argv[1:]:\n z=zipfile.ZipFile(a)\n assert z.testzip() is None\n"
        " for n in z.namelist():\n  if not n.endswith('/'):\n"
        "   print(n.split('/')[-1]+'\\t'+hashlib.sha256(z.read(n)).hexdigest())\n");
    for (const QString &line :
         Run(QStringLiteral("python3"), QStringList{QStringLiteral("-c"), script} + zips).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        out.insert(line.section(QLatin1Char('\t'), 0, 0).toLower(), line.section(QLatin1Char('\t'), 1).toLatin1());
    return out;
}

} // namespace

class TstSavingNtfs : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QMap<QString, QString> m_images;

    FoundEntry *ModelFile(quint32 id)
    {
        for (FoundEntry *e : gApp.FoundIdIndex.values(id))
            if (!IsFolderEntry(*e) && e->typeState != kTypeLevelExtension)
                return e;
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        for (const char *tool : {"icat", "fls", "unzip", "python3"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                QSKIP("sleuthkit, unzip and python3 are needed");
        const QList<QPair<QString, QStringList>> fixtures = {
            {QStringLiteral("content512"), {QStringLiteral("make_ntfs_content.sh"), QStringLiteral("512")}},
            {QStringLiteral("content4096"), {QStringLiteral("make_ntfs_content.sh"), QStringLiteral("4096")}},
            {QStringLiteral("fragmented"),
             {QStringLiteral("make_ntfs_fragmented.sh"), QStringLiteral("48"), QStringLiteral("4"),
              QStringLiteral("5000")}},
        };
        for (const auto &f : fixtures) {
            const QString folder = m_dir.filePath(f.first);
            QDir().mkpath(folder);
            QProcess make;
            make.start(QStringLiteral("bash"), QStringList{FixtureScript(f.second[0]), folder} + f.second.mid(1));
            QVERIFY(make.waitForFinished(-1));
            if (make.exitCode() == 77)
                QSKIP(qPrintable(QStringLiteral("fixture not buildable here: ") + make.readAllStandardError()));
            QVERIFY2(make.exitCode() == 0, make.readAllStandardError().constData());
            m_images[f.first] = folder + QStringLiteral("/ntfs.img");
        }
    }

    void init() { gApp.SavingStopRequested = 0; }

    void cleanupTestCase()
    {
        ClearFoundModel();
        FreeGlobalDriveList();
        DeleteNtfsReader();
    }

    // Through the tool's road: every file fls lists is saved with the bytes
    // icat gives for its inode, under its own name.
    void scanImageSavesAsIcat_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("zip");
        QTest::addColumn<QString>("onlyFile"); // the fragmented image: its large file only
        QTest::newRow("512-byte sectors, plain") << "content512" << QString() << QString();
        QTest::newRow("4096-byte sectors, plain") << "content4096" << QString() << QString();
        QTest::newRow("1009 runs, attribute list") << "fragmented" << QString() << "large.bin";
        QTest::newRow("one archive") << "content512" << "single" << QString();
        QTest::newRow("archive per file") << "content512" << "per-file" << QString();
    }

    void scanImageSavesAsIcat()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, zip);
        QFETCH(QString, onlyFile);
        const QString tool = qEnvironmentVariable("SX_SCAN_IMAGE");
        if (tool.isEmpty())
            QSKIP("scan_image is not built");
        const QString image = m_images.value(fixture);
        const QByteArray before = ImageSum(image);
        QTemporaryDir dest;
        bool ran = false;
        ScanImageSave(tool, QStringLiteral("ntfs"), QStringLiteral("quick"), image, dest.path(), zip, &ran);
        QVERIFY(ran);
        QCOMPARE(ImageSum(image), before);

        const QMultiHash<QString, QByteArray> saved = SavedFiles(dest.path(), !zip.isEmpty());
        const QVector<OracleFile> files = ListFiles(image);
        QVERIFY(files.size() >= 9);
        QStringList wrong;
        for (const OracleFile &f : files) {
            if (!onlyFile.isEmpty() && !f.path.endsWith(onlyFile))
                continue;
            const QByteArray content = RunBytes(QStringLiteral("icat"), {image, QString::number(f.inode)});
            const QByteArray sum = QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex();
            const QString name = SafeName(f.path.section(QLatin1Char('/'), -1)).toLower();
            if (!saved.values(name).contains(sum))
                wrong << f.path;
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char(' '))));
    }

    // A run list the deep scan kept (byte 101) is saved from those runs,
    // whatever the record says now; damaged lists give what lies inside the
    // volume and their reason.
    void keptRuns_data()
    {
        QTest::addColumn<int>("damage");
        QTest::addColumn<bool>("whole");
        QTest::newRow("kept runs: the file as icat gave it") << 0 << true;
        QTest::newRow("no kept list: nothing written, reported") << 1 << false;
        QTest::newRow("first run past the volume: nothing written, reported") << 2 << false;
        QTest::newRow("list ends early: shorter, reported") << 3 << false;
    }

    void keptRuns()
    {
        QFETCH(int, damage);
        QFETCH(bool, whole);
        const QString image = m_images.value(QStringLiteral("content512"));
        const QByteArray before = ImageSum(image);
        QVERIFY(LoadNtfsImage(image, 512));
        quint32 inode = 0;
        for (const OracleFile &f : ListFiles(image))
            inode = f.path == QLatin1String("docs/big.bin") ? f.inode : inode;
        FoundEntry *entry = ModelFile(inode);
        QVERIFY(entry);
        const QByteArray content = RunBytes(QStringLiteral("icat"), {image, QString::number(inode)});
        NTFileSys &reader = *gApp.NtfsReader;
        quint32 attributeOffset = 0, clusters = 0;
        QByteArray runs = reader.GetDataRunList(*entry, &attributeOffset, &clusters, nullptr);
        QVERIFY(runs.size() >= kRunRecordBytes);
        if (damage == 2) {
            RunRecord r;
            std::memcpy(&r, runs.constData(), sizeof r);
            r.offsetField = 0xFFFFFF;
            r.offsetSize = 3;
            std::memcpy(runs.data(), &r, sizeof r);
        } else if (damage == 3) {
            RunRecord r;
            std::memcpy(&r, runs.constData(), sizeof r);
            r.length = 1;
            std::memcpy(runs.data(), &r, sizeof r);
            runs.truncate(kRunRecordBytes);
        }
        auto *node = new NtfsEmptyDeletedFile;
        node->id = damage == 1 ? entry->id + 1 : entry->id;
        node->runRecordCount = quint32(runs.size() / kRunRecordBytes);
        node->runRecords = new quint8[size_t(runs.size())];
        std::memcpy(node->runRecords, runs.constData(), size_t(runs.size()));
        node->next = reader.EmptyDeletedHead;
        reader.EmptyDeletedHead = node;
        entry->journalSize = 1;
        // Only this file: its folders partly marked.
        for (FoundEntry *e = gApp.FoundListHead; e; e = e->next)
            e->treeMark = IsFolderEntry(*e) ? kMarkPartly : kMarkUnchecked;
        entry->treeMark = kMarkChecked;

        QTemporaryDir dest;
        QSavingFilesThread t;
        const RunResult run = RunSave(t, dest.path());
        QVERIFY(run.finished);
        const QStringList failures = run.failures;
        QCOMPARE(failures.filter(QStringLiteral("big.bin")).isEmpty(), whole);
        QDirIterator it(dest.path(), {QStringLiteral("big.bin")}, QDir::Files, QDirIterator::Subdirectories);
        // Where none of the data could be found, no file stands for it.
        QCOMPARE(it.hasNext(), damage != 1 && damage != 2);
        if (whole)
            QCOMPARE(ReadBytes(it.next()), content);
        else if (damage == 3)
            QCOMPARE(ReadBytes(it.next()), content.left(4096));
        QCOMPARE(ImageSum(image), before);
        entry->journalSize = 0;
    }

    // The saved files' last-write time is the record's modified stamp as
    // istat shows it under TZ=UTC (to the second); the offset the case
    // report gives is istat's first cluster (resident data: none).
    void timesAndOffsetsAsIstat()
    {
        const QString image = m_images.value(QStringLiteral("content512"));
        QVERIFY(LoadNtfsImage(image, 512));
        for (FoundEntry *e = gApp.FoundListHead; e; e = e->next)
            e->treeMark = kMarkChecked;
        QTemporaryDir dest;
        QSavingFilesThread t;
        t.KeepSavedPaths(true); // the test reads where each file went
        QVERIFY(RunSave(t, dest.path()).finished);
        qputenv("TZ", "UTC");
        int compared = 0;
        int placed = 0;
        int resident = 0;
        for (const OracleFile &f : ListFiles(image)) {
            if (f.path.startsWith(QLatin1String("todelete/")))
                continue; // deleted: its folder is saved under another name
            const QString stat = QString::fromUtf8(RunBytes(QStringLiteral("istat"), {image, QString::number(f.inode)}));
            const auto m = QRegularExpression(QStringLiteral("File Modified:\\s+(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d)"))
                               .match(stat);
            QVERIFY2(m.hasMatch(), qPrintable(stat));
            QDateTime expected = QDateTime::fromString(m.captured(1), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            expected.setTimeSpec(Qt::UTC);
            QStringList parts = f.path.split(QLatin1Char('/'));
            for (QString &part : parts)
                part = SafeName(part);
            const QFileInfo saved(dest.path() + QStringLiteral("/#Root/") + parts.join(QLatin1Char('/')));
            QVERIFY2(saved.exists(), qPrintable(saved.filePath()));
            QCOMPARE(saved.lastModified().toUTC(), expected);
            const FoundEntry *entry = EntryWrittenAt(t, parts.join(QLatin1Char('/')));
            QVERIFY2(entry, qPrintable(f.path));
            const qint64 place = istatplace::FirstDataByte({image}, QString::number(f.inode));
            QVERIFY2(t.FileOffset(*entry) == place,
                     qPrintable(f.path + QStringLiteral(": %1 != %2").arg(t.FileOffset(*entry)).arg(place)));
            placed += place >= 0;
            resident += place < 0 && entry->size > 0;
            ++compared;
        }
        qunsetenv("TZ");
        QVERIFY(compared >= 6);
        QVERIFY2(placed >= 3 && resident >= 1, qPrintable(QStringLiteral("%1 placed, %2 resident").arg(placed).arg(resident)));
    }

    // A deleted camera raw photo written a cluster at a time between the
    // clusters of another file: its two JPEG previews ("-T1", "-T2") are read
    // through its own run list, so each equals what exiftool takes out of
    // icat's copy of the photo (the clusters after its first hold another
    // file's bytes).
    void previewsOfFragmentedPhoto_data()
    {
        QTest::addColumn<QString>("zip");
        QTest::newRow("plain files") << QString();
        QTest::newRow("archive per file") << "per-file";
    }

    void previewsOfFragmentedPhoto()
    {
        QFETCH(QString, zip);
        const QString tool = qEnvironmentVariable("SX_SCAN_IMAGE");
        if (tool.isEmpty())
            QSKIP("scan_image is not built");
        for (const char *tool : {"exiftool", "ffmpeg", "cjpeg", "istat"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                QSKIP(qPrintable(QStringLiteral("%1 missing").arg(QLatin1String(tool))));
        const QString dir = m_dir.filePath(QStringLiteral("photo"));
        const QString image = dir + QStringLiteral("/ntfs.img");
        if (!QFileInfo::exists(image)) {
            int code = -1;
            const QString log = Run(QStringLiteral("bash"),
                                    {QStringLiteral("-c"),
                                     QStringLiteral("set -e; python3 \"$1\" \"$3/layouts\" > /dev/null; "
                                                    "bash \"$2\" \"$3\" 24 4 1024 4096 \"$3/layouts/canon.CR2\""),
                                     QStringLiteral("photo"), FixtureScript(QStringLiteral("make_raw_layouts.py")),
                                     FixtureScript(QStringLiteral("make_ntfs_fragmented.sh")), dir},
                                    &code);
            if (code == 77)
                QSKIP(qPrintable(QStringLiteral("fixture not buildable here: ") + log));
            QVERIFY2(code == 0, qPrintable(log));
        }
        quint32 inode = 0;
        for (const OracleFile &f : ListFiles(image))
            if (f.path == QLatin1String("canon.CR2"))
                inode = f.inode;
        QVERIFY(inode != 0);
        const QByteArray photo = RunBytes(QStringLiteral("icat"), {image, QString::number(inode)});
        QCOMPARE(photo, ReadBytes(dir + QStringLiteral("/layouts/canon.CR2")));
        // The photo's second cluster is not the one after its first.
        const QStringList clusters =
            QString::fromUtf8(RunBytes(QStringLiteral("istat"), {image, QString::number(inode)}))
                .section(QStringLiteral("Non-Resident"), -1)
                .split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)
                .filter(QRegularExpression(QStringLiteral("^\\d+$")));
        QVERIFY2(clusters.size() > 2, qPrintable(clusters.join(QLatin1Char(' '))));
        QVERIFY(clusters[1].toULongLong() != clusters[0].toULongLong() + 1);
        const QString copy = dir + QStringLiteral("/icat.CR2");
        {
            QFile out(copy);
            QVERIFY(out.open(QIODevice::WriteOnly) && out.write(photo) == photo.size());
        }
        const QByteArray preview = RunBytes(QStringLiteral("exiftool"), {QStringLiteral("-b"), QStringLiteral("-PreviewImage"), copy});
        const QByteArray thumbnail =
            RunBytes(QStringLiteral("exiftool"), {QStringLiteral("-b"), QStringLiteral("-ThumbnailImage"), copy});
        QVERIFY(preview.size() > 4096 && thumbnail.size() > 1000);

        // Through the tool's road, which loads the signature list that
        // identifies the deleted photo's previews.
        const QByteArray before = ImageSum(image);
        QTemporaryDir dest;
        bool ran = false;
        ScanImageSave(tool, QStringLiteral("ntfs"), QStringLiteral("quick"), image, dest.path(), zip, &ran);
        QVERIFY(ran);
        const QMultiHash<QString, QByteArray> saved = SavedFiles(dest.path(), !zip.isEmpty());
        const auto sha256 = [](const QByteArray &bytes) {
            return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
        };
        QCOMPARE(saved.values(QStringLiteral("canon.cr2")), QList<QByteArray>{sha256(photo)});
        QCOMPARE(saved.values(QStringLiteral("canon-t1.jpg")), QList<QByteArray>{sha256(preview)});
        QCOMPARE(saved.values(QStringLiteral("canon-t2.jpg")), QList<QByteArray>{sha256(thumbnail)});
        QCOMPARE(ImageSum(image), before);
    }

    // The file's record damaged on the source after the scan listed it: the
    // saver writes what lies inside the volume (a part, or nothing: then no
    // file at all, never an empty one), names the file and the reason in the
    // summary, and never writes to the source.
    void damagedRecords_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("zip"); // "", "single" or "each"
        QTest::newRow("record zeroed") << "zeroed" << "docs/big.bin" << QString();
        QTest::newRow("wrong signature") << "signature" << "docs/big.bin" << QString();
        QTest::newRow("first sector's end torn") << "fixup" << "docs/big.bin" << QString();
        QTest::newRow("attribute offset 1020") << "attroffset" << "docs/big.bin" << QString();
        QTest::newRow("resident value length 65535") << "valuelength" << "docs/report.txt" << QString();
        QTest::newRow("run offset width 5") << "runwidth" << "docs/big.bin" << QString();
        QTest::newRow("first run past the volume") << "lcnpast" << "docs/big.bin" << QString();
        QTest::newRow("compressed run of 2^31 clusters") << "hugerun" << "comp/c_notes.txt" << QString();
        QTest::newRow("record zeroed, one archive") << "zeroed" << "docs/big.bin" << "single";
        QTest::newRow("record zeroed, an archive each") << "zeroed" << "docs/big.bin" << "each";
    }

    void damagedRecords()
    {
        QFETCH(QString, damage);
        QFETCH(QString, file);
        QFETCH(QString, zip);
        const QString image = m_images.value(QStringLiteral("content512"));
        QVERIFY(LoadNtfsImage(image, 512));
        quint32 inode = 0;
        for (const OracleFile &f : ListFiles(image))
            inode = f.path == file ? f.inode : inode;
        FoundEntry *entry = ModelFile(inode);
        QVERIFY(entry);
        const QByteArray content = RunBytes(QStringLiteral("icat"), {image, QString::number(inode)});
        QVERIFY(!content.isEmpty());

        const QString damaged = m_dir.filePath(QStringLiteral("damaged.img"));
        QFile::remove(damaged);
        QVERIFY(QFile::copy(image, damaged));
        int code = 0;
        const QString log = Run(QStringLiteral("python3"), {FixtureScript(QStringLiteral("damage_ntfs_record.py")),
                                                            damaged, QString::number(inode), damage},
                                &code);
        QVERIFY2(code == 0, qPrintable(log));
        const QByteArray before = ImageSum(damaged);
        NTFileSys &reader = *gApp.NtfsReader;
        const QString healthy = reader.SourcePath;
        reader.SourcePath = damaged;
        for (FoundEntry *e = gApp.FoundListHead; e; e = e->next)
            e->treeMark = IsFolderEntry(*e) ? kMarkPartly : kMarkUnchecked;
        entry->treeMark = kMarkChecked;

        QTemporaryDir dest;
        QSavingFilesThread t;
        const RunResult run = RunSave(t, dest.path(), zip.isEmpty() ? 0 : 1, zip == QLatin1String("single") ? 1 : 0);
        reader.SourcePath = healthy;
        QVERIFY(run.finished);
        const QString name = SafeName(file.section(QLatin1Char('/'), -1));
        QVERIFY2(!run.failures.filter(name).isEmpty(), qPrintable(run.failures.join(QLatin1Char('\n'))));
        // Whatever stands in the destination for the file holds some of its
        // bytes, never all of them, and is never empty.
        const QMultiHash<QString, QByteArray> saved = SavedFiles(dest.path(), !zip.isEmpty());
        const QList<QByteArray> copies = saved.values(name.toLower());
        QVERIFY(copies.size() <= 1);
        const auto sha256 = [](const QByteArray &bytes) {
            return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
        };
        for (const QByteArray &sum : copies) {
            QVERIFY(sum != sha256(content));
            QVERIFY2(sum != sha256(QByteArray()), "an empty file stands for a file whose data was not found");
        }
        QCOMPARE(ImageSum(damaged), before);
    }
};

QTEST_MAIN(TstSavingNtfs)
#include "tst_saving_ntfs.moc"
