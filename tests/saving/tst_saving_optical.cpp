// The saving run over optical discs made by the real tools
// (tests/fixtures/make_optical_fixtures.sh, make_udf_fixtures.sh), read
// through DiscImageDevice: through the tool's road every file of an ISO 9660
// / Joliet / Rock Ridge disc equals what `xorriso -osirrox on -extract`
// gives, every file of a UDF disc (and of UDF images of 512 and 4096-byte
// blocks, make_udf_block_sizes.sh, and of the UDF partition of its disk
// image, chosen by its row) the source file udfclient wrote, and
// each audio track saved as ".wav" equals `bchunk -w`'s file, passes
// python3's wave module and ffprobe. By hand-made entries over the same images: the
// byte offset inside the first sector, Mode 2 Form 2 sectors (2324 bytes a
// sector), a 10-sector track as 44 + 23,520 bytes (raw in an archive), a
// file reaching past the disc, the bad-sector answers (Continue, Ignore,
// each for all files), "Skip All" then a free name, and the hash of a track
// equal to sha256sum of its ".wav". The source's sha256 never changes.
#include "SavingSupport.h"

#include "FakeOpticalDrives.h"
#include "FixtureRun.h"
#include "HashOracle.h"
#include "core/FileHashTable.h"
#include "core/FileHashing.h"
#include "fs/optical/CDFilesys.h"

#include <QTemporaryDir>

using namespace savetest;

namespace {

// Answers the bad-sector question: `reply` (10 Continue, 20 Ignore) and
// the "Do this for all files" box.
class ReadErrorReceiver : public QObject
{
    Q_OBJECT
public:
    int reply = ReadErrorContinue;
    int forAll = 0;
    QStringList messages;

    explicit ReadErrorReceiver(QSavingFilesThread &t)
    {
        connect(&t, &QSavingFilesThread::ErrorInfoMsg, this, &ReadErrorReceiver::OnError,
                Qt::BlockingQueuedConnection);
    }

public slots:
    void OnError(int *r, int *all, const QString &message)
    {
        messages << message;
        *r = reply + (forAll ? 1 : 0);
        *all = forAll;
    }
};

// sha256 -> how many files below `root` have it.
QMap<QByteArray, int> HashCounts(const QString &root)
{
    QMap<QByteArray, int> out;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        ++out[Sha256(it.next())];
    return out;
}

quint32 Le32(const QByteArray &b, int at)
{
    return quint32(quint8(b[at])) | quint32(quint8(b[at + 1])) << 8 | quint32(quint8(b[at + 2])) << 16
        | quint32(quint8(b[at + 3])) << 24;
}

} // namespace

class TstSavingOptical : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QTemporaryDir m_udf;
    bool m_haveUdf = false;
    // UDF volumes of 512 to 4096-byte blocks (make_udf_block_sizes.sh).
    QTemporaryDir m_blocks;
    int m_blocksMade = -1;
    CCDInfo m_info;
    OpticalDriveRecord m_drive;
    platform::DiscImageDevice *m_device = nullptr;

    QString Image(const QString &name) const { return m_dir.filePath(name); }

    // `image` in the drive, the optical reader on it, an empty model.
    void Insert(const QString &image)
    {
        ClearFoundModel();
        QString error;
        m_device = fakes::InsertDiscImage(Image(image), 1, m_info, m_drive, &error);
        QVERIFY2(m_device, qPrintable(error));
        delete gApp.CdReader;
        gApp.CdReader = new CDFilesys(&m_info);
        gApp.OpticalSourceSelected = 1;
    }

    // A file of the disc: `size` bytes from `sector`, `offset` bytes into it.
    static FoundEntry *AddDiscFile(quint32 id, const QString &name, quint32 sector, quint64 size,
                                   quint16 offset = 0, quint8 mode = kTrackMode1, quint8 flags = kAttrFile)
    {
        FoundEntry *e = AddEntry(id, 1, name);
        e->fsKind = FsOpticalNode;
        e->attributes = flags;
        e->location = sector;
        e->size = size;
        e->sectorOffset = offset;
        e->rawDetail = mode;
        return e;
    }

    QByteArray ImageBytes(const QString &name, qint64 at, qint64 bytes) const
    {
        QFile f(Image(name));
        if (!f.open(QIODevice::ReadOnly) || !f.seek(at))
            return {};
        return f.read(bytes);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        for (const char *tool : {"xorriso", "bchunk", "ffprobe", "python3", "unzip"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                QSKIP("xorriso, bchunk, ffprobe, python3 and unzip are needed");
        QString error;
        if (!RunFixtureScript(QStringLiteral("make_optical_fixtures.sh"), {m_dir.path()}, 300000, &error))
            QSKIP(qPrintable(error));
        m_haveUdf = RunFixtureScript(QStringLiteral("make_udf_fixtures.sh"), {m_udf.path()}, 600000, &error);
        if (!m_haveUdf)
            qWarning("UDF discs not made: %s", qPrintable(error));
    }

    void init()
    {
        gApp.SavingStopRequested = 0;
        gApp.HashDuringSavingOn = 0;
        for (auto &a : gApp.FileExistAnswers)
            a = 0;
    }

    void cleanup()
    {
        delete gApp.CdReader;
        gApp.CdReader = nullptr;
        gApp.OpticalDriveHandle.reset();
        gApp.OpticalSourceSelected = 0;
        m_info.SelectedDrive = nullptr;
        m_device = nullptr;
        ClearFoundModel();
    }

    void cleanupTestCase()
    {
        FileHashTable.Free();
        gApp.HashAlgorithmList.clear();
    }

    // Through the tool's road: every file the oracle gives is among the
    // saved files with its bytes (the disc lists the ISO 9660, Rock Ridge
    // and Joliet views of one volume, so each comes more than once).
    void toolRoadEqualsOracle_data()
    {
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("oracle");
        QTest::addColumn<QString>("zip");
        QTest::newRow("genisoimage -R -J, xorriso -extract") << "deep_geniso.iso" << "xorriso" << QString();
        QTest::newRow("xorriso -R -J, xorriso -extract") << "deep_xorriso.iso" << "xorriso" << QString();
        QTest::newRow("xorriso -R -J, one archive") << "deep_xorriso.iso" << "xorriso" << "single";
        QTest::newRow("mkudffs + udfclient, source files") << "udf:dvd201.iso" << "udf" << QString();
        QTest::newRow("UDF 1.50 sparable, archive per file") << "udf:cdrw150.iso" << "udf" << "per-file";
        QTest::newRow("UDF, a file in two extents") << "udf:fragment.iso" << "udf" << QString();
        QTest::newRow("UDF of 512-byte blocks on an image file") << "blocks:udf512.img" << "blocks" << QString();
        QTest::newRow("UDF of 4096-byte blocks, one archive") << "blocks:udf4096.img" << "blocks" << "single";
        // The partition's row of the disk image, read as a disc.
        QTest::newRow("UDF partition of a disk image, its image row") << "blocks:udfdisk.img@2048" << "blocks"
                                                                       << QString();
        QTest::newRow("audio CD, bchunk -w") << "audio.cue" << "bchunk" << QString();
    }

    void toolRoadEqualsOracle()
    {
        QFETCH(QString, image);
        QFETCH(QString, oracle);
        QFETCH(QString, zip);
        const QString tool = qEnvironmentVariable("SX_SCAN_IMAGE");
        if (tool.isEmpty())
            QSKIP("scan_image is not built");
        QString path = Image(image);
        if (image.startsWith(QLatin1String("udf:"))) {
            if (!m_haveUdf)
                QSKIP("the UDF discs could not be made");
            path = m_udf.filePath(image.mid(4));
        }
        if (image.startsWith(QLatin1String("blocks:"))) {
            if (!MakeFixtureOnce(m_blocksMade, QStringLiteral("make_udf_block_sizes.sh"), m_blocks.path(), 120000))
                QFAIL("make_udf_block_sizes.sh failed (see the warning)");
            path = m_blocks.filePath(image.mid(7).section(QLatin1Char('@'), 0, 0));
        }
        const QString row = image.section(QLatin1Char('@'), 1);
        QTemporaryDir want;
        QMap<QByteArray, int> expected;
        if (oracle == QLatin1String("blocks")) {
            expected = HashCounts(m_blocks.filePath(QStringLiteral("src")));
        } else if (oracle == QLatin1String("xorriso")) {
            int code = -1;
            const QString out = Run(QStringLiteral("xorriso"), {QStringLiteral("-osirrox"), QStringLiteral("on"),
                                                                QStringLiteral("-indev"), path, QStringLiteral("-extract"),
                                                                QStringLiteral("/"), want.filePath(QStringLiteral("x"))},
                                    &code);
            QVERIFY2(code == 0, qPrintable(out));
            expected = HashCounts(want.filePath(QStringLiteral("x")));
        } else if (oracle == QLatin1String("udf")) {
            expected = HashCounts(m_udf.filePath(QStringLiteral("src")));
        } else {
            QProcess bchunk;
            bchunk.setWorkingDirectory(want.path());
            bchunk.start(QStringLiteral("bchunk"), {QStringLiteral("-w"), Image(QStringLiteral("audio.bin")), path,
                                                    QStringLiteral("t")});
            QVERIFY(bchunk.waitForFinished(60000));
            expected = HashCounts(want.path());
            QCOMPARE(expected.size(), 3);
        }
        QVERIFY(!expected.isEmpty());
        const QByteArray before = ImageSum(path);
        QTemporaryDir dest;
        bool ran = false;
        QStringList args{QStringLiteral("--fs"), QStringLiteral("optical"), QStringLiteral("--save"), dest.path()};
        if (!zip.isEmpty())
            args << QStringLiteral("--zip") << zip;
        if (!row.isEmpty())
            args << QStringLiteral("--image-row") << row;
        QProcess p;
        p.start(tool, args << path);
        ran = p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        const QByteArray out = p.readAllStandardOutput();
        QVERIFY2(ran, p.readAllStandardError().constData());
        QVERIFY2(out.contains(QByteArray(" failed=0 ")), out.right(200).constData());
        QCOMPARE(ImageSum(path), before);
        QSet<QByteArray> saved;
        for (const QByteArray &sum : SavedTree(dest.path(), zip))
            saved.insert(sum);
        QStringList missing;
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            if (!saved.contains(it.key()))
                missing << QString::fromLatin1(it.key());
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char(' '))));
        if (oracle != QLatin1String("bchunk"))
            return;
        // The tracks are WAVE files for python3 and ffprobe.
        const QString wav = dest.path() + QStringLiteral("/#Root/Session 1/Track 2.wav");
        int code = -1;
        const QString frames = Run(QStringLiteral("python3"),
                                   {QStringLiteral("-c"),
                                    QStringLiteral("import sys,wave\nw=wave.open(sys.argv[1])\n"
                                                   "print(w.getnchannels(),w.getsampwidth(),w.getframerate(),w.getnframes())"),
                                    wav},
                                   &code);
        QCOMPARE(code, 0);
        QCOMPARE(frames.trimmed(), QStringLiteral("2 2 44100 88200"));
        const QString probe = Run(QStringLiteral("ffprobe"),
                                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                   QStringLiteral("stream=codec_name,sample_rate,channels"), QStringLiteral("-of"),
                                   QStringLiteral("compact"), wav},
                                  &code);
        QCOMPARE(code, 0);
        QVERIFY2(probe.contains(QLatin1String("codec_name=pcm_s16le|sample_rate=44100|channels=2")), qPrintable(probe));
    }

    // Where a file's bytes come from: the offset inside its first sector,
    // Mode 2 Form 2 sectors, an audio track behind its header (raw in an
    // archive), a file whose sectors reach past the disc.
    void fileBytes_data()
    {
        QTest::addColumn<QString>("image");
        QTest::addColumn<int>("kind"); // 0 data, 1 Form 2, 2 audio
        QTest::addColumn<quint64>("size");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("zip");
        QTest::addColumn<qint64>("savedBytes");
        QTest::newRow("1900 bytes at offset 100") << "plain.iso" << 0 << quint64(1900) << 100 << QString() << qint64(1900);
        QTest::newRow("2000 bytes at offset 100: 1948 + 52") << "plain.iso" << 0 << quint64(2000) << 100 << QString()
                                                            << qint64(2000);
        QTest::newRow("Mode 2 Form 2, 4096 recorded: 2 x 2324") << "vcd.cue" << 1 << quint64(4096) << 0 << QString()
                                                                << qint64(4648);
        QTest::newRow("audio track of 10 sectors: 44 + 23520") << "audio.cue" << 2 << quint64(23520) << 0 << QString()
                                                              << qint64(23564);
        QTest::newRow("audio track in one archive: raw") << "audio.cue" << 2 << quint64(23520) << 0 << "single"
                                                         << qint64(23520);
        QTest::newRow("audio track in its own archive: raw") << "audio.cue" << 2 << quint64(23520) << 0 << "per-file"
                                                             << qint64(23520);
    }

    void fileBytes()
    {
        QFETCH(QString, image);
        QFETCH(int, kind);
        QFETCH(quint64, size);
        QFETCH(int, offset);
        QFETCH(QString, zip);
        QFETCH(qint64, savedBytes);
        Insert(image);
        quint32 sector = 20;
        QByteArray expected;
        if (kind == 0) {
            expected = ImageBytes(image, qint64(sector) * 2048 + offset, qint64(size));
        } else if (kind == 1) {
            const platform::DiscImageTrack *form2 = nullptr;
            for (const platform::DiscImageTrack &t : m_device->Layout().tracks)
                if (t.number == 2 && t.kind == platform::DiscImageTrack::Mode2Raw)
                    form2 = &t;
            QVERIFY(form2);
            sector = form2->start + 5;
            const qint64 at = qint64(form2->fileOffset) + 5 * 2352;
            expected = ImageBytes(QStringLiteral("vcd.bin"), at + 24, 2324)
                + ImageBytes(QStringLiteral("vcd.bin"), at + 2352 + 24, 2324);
        } else {
            sector = 0;
            expected = ImageBytes(QStringLiteral("audio.bin"), 0, qint64(size));
        }
        FoundEntry *e = AddDiscFile(2, QStringLiteral("Track"), sector, size, quint16(offset),
                                    kind == 1 ? kTrackMode2Form2 : kTrackMode1, kind == 2 ? kEntryAudioTrack : kAttrFile);
        e->modifiedTimeLow = 123000; // 12:30:00
        e->modifiedTimeHigh = 15062021;
        QSavingFilesThread t;
        QTemporaryDir dest;
        AddRoot(); // the run starts at the head of the list
        const RunResult r = RunSave(t, dest.path(), !zip.isEmpty(), zip == QLatin1String("single"));
        QVERIFY(r.finished);
        QVERIFY2(r.failures.isEmpty(), qPrintable(r.failures.join(QLatin1Char('\n'))));
        QCOMPARE(t.SavedBytes(), quint64(savedBytes));
        // The case report's offset: the file's sector x 2048 and its offset
        // inside it, where the bytes above were read; a track has none.
        QCOMPARE(t.FileOffset(*e), kind == 2 ? qint64(-1) : qint64(sector) * 2048 + offset);
        if (!zip.isEmpty()) {
            const QMap<QString, QByteArray> saved = SavedTree(dest.path(), zip);
            QCOMPARE(saved.keys(), QStringList{QStringLiteral("/Track")});
            QCOMPARE(saved.first(), QCryptographicHash::hash(expected, QCryptographicHash::Sha256).toHex());
            return;
        }
        const QString path = dest.path() + QStringLiteral("/#Root/Track") + (kind == 2 ? QStringLiteral(".wav") : QString());
        const QByteArray bytes = ReadBytes(path);
        QCOMPARE(bytes.size(), int(savedBytes));
        if (kind == 2) {
            QCOMPARE(bytes.left(4), QByteArray("RIFF"));
            QCOMPARE(Le32(bytes, 4), 23556u);
            QCOMPARE(Le32(bytes, 40), 23520u);
            QVERIFY(bytes.mid(44) == expected);
            // No time is given to a track: it keeps the time it was written at.
            QVERIFY(QFileInfo(path).lastModified().date() != QDate(2021, 6, 15));
        } else {
            QVERIFY(bytes == expected);
            QCOMPARE(QFileInfo(path).lastModified(), QDateTime(QDate(2021, 6, 15), QTime(12, 30), Qt::LocalTime));
        }
    }

    // Sectors past the end of the disc are not asked for: what lies on the
    // disc is written and the file is listed with the reason.
    void pastTheDisc()
    {
        Insert(QStringLiteral("plain.iso"));
        const quint32 sectors = quint32(QFileInfo(Image(QStringLiteral("plain.iso"))).size() / 2048);
        m_drive.DiscSectors = sectors;
        AddDiscFile(2, QStringLiteral("tail.bin"), sectors - 1, 3 * 2048);
        QSavingFilesThread t;
        ReadErrorReceiver errors(t);
        QTemporaryDir dest;
        AddRoot(); // the run starts at the head of the list
        const RunResult r = RunSave(t, dest.path());
        QVERIFY(r.finished);
        QCOMPARE(r.failures.size(), 1);
        QVERIFY2(r.failures.first().contains(QLatin1String("past the end of the disc")), qPrintable(r.failures.first()));
        QVERIFY(errors.messages.isEmpty());
        QCOMPARE(ReadBytes(dest.path() + QStringLiteral("/#Root/tail.bin")),
                 ImageBytes(QStringLiteral("plain.iso"), qint64(sectors - 1) * 2048, 2048));
    }

    // The bad-sector question and its answers for two files with one
    // unreadable sector each.
    void badSectors_data()
    {
        QTest::addColumn<int>("reply");
        QTest::addColumn<int>("forAll");
        QTest::addColumn<int>("questions");
        QTest::addColumn<int>("fileBytes");
        QTest::addColumn<QString>("reason");
        QTest::newRow("Continue: zeros, counted") << 10 << 0 << 2 << 3 * 2048 << "1 unreadable sectors";
        QTest::newRow("Continue for all files") << 10 << 1 << 1 << 3 * 2048 << "1 unreadable sectors";
        QTest::newRow("Ignore: the file ends there") << 20 << 0 << 2 << 2048 << "(Ignore)";
        QTest::newRow("Ignore for all files") << 20 << 1 << 1 << 2048 << "(Ignore)";
    }

    void badSectors()
    {
        QFETCH(int, reply);
        QFETCH(int, forAll);
        QFETCH(int, questions);
        QFETCH(int, fileBytes);
        QFETCH(QString, reason);
        Insert(QStringLiteral("plain.iso"));
        m_device->Layout().unreadable.push_back({31, 31});
        m_device->Layout().unreadable.push_back({41, 41});
        AddDiscFile(2, QStringLiteral("a.bin"), 30, 3 * 2048);
        AddDiscFile(3, QStringLiteral("b.bin"), 40, 3 * 2048);
        const QByteArray before = ImageSum(Image(QStringLiteral("plain.iso")));
        QSavingFilesThread t;
        ReadErrorReceiver errors(t);
        errors.reply = reply;
        errors.forAll = forAll;
        QTemporaryDir dest;
        AddRoot(); // the run starts at the head of the list
        const RunResult r = RunSave(t, dest.path());
        QVERIFY(r.finished);
        QCOMPARE(errors.messages.size(), questions);
        QVERIFY2(errors.messages.first().startsWith(QLatin1String("This file contains bad sectors.\nError reading sector: ")),
                 qPrintable(errors.messages.first()));
        QCOMPARE(r.failures.size(), 2);
        for (const QString &f : r.failures)
            QVERIFY2(f.contains(reason), qPrintable(f));
        QCOMPARE(t.SavedCount(), 0u);
        for (const auto &file : {qMakePair(QStringLiteral("a.bin"), 30), qMakePair(QStringLiteral("b.bin"), 40)}) {
            const QByteArray saved = ReadBytes(dest.path() + QStringLiteral("/#Root/") + file.first);
            QCOMPARE(saved.size(), fileBytes);
            QVERIFY(saved.left(2048) == ImageBytes(QStringLiteral("plain.iso"), qint64(file.second) * 2048, 2048));
            if (fileBytes > 2048) {
                QVERIFY(saved.mid(2048, 2048) == QByteArray(2048, '\0'));
                QVERIFY(saved.mid(4096) == ImageBytes(QStringLiteral("plain.iso"), qint64(file.second + 2) * 2048, 2048));
            }
        }
        QCOMPARE(ImageSum(Image(QStringLiteral("plain.iso"))), before);
    }

    // "Skip All" for a name that exists, then a file whose name is free: saved.
    void skipAllThenFreeName()
    {
        Insert(QStringLiteral("plain.iso"));
        AddDiscFile(3, QStringLiteral("free.bin"), 20, 100);
        AddDiscFile(2, QStringLiteral("taken.bin"), 21, 100);
        QTemporaryDir dest;
        QVERIFY(QDir().mkpath(dest.path() + QStringLiteral("/#Root")));
        QFile old(dest.path() + QStringLiteral("/#Root/taken.bin"));
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
        old.close();
        QSavingFilesThread t;
        Receiver answers(t);
        answers.existScript = QStringList{QStringLiteral("skipall")};
        AddRoot(); // the run starts at the head of the list
        const RunResult r = RunSave(t, dest.path());
        QVERIFY(r.finished);
        QCOMPARE(answers.askedNames, QStringList{QStringLiteral("taken.bin")});
        QCOMPARE(ReadBytes(dest.path() + QStringLiteral("/#Root/taken.bin")), QByteArray("old"));
        QVERIFY(ReadBytes(dest.path() + QStringLiteral("/#Root/free.bin")) == ImageBytes(QStringLiteral("plain.iso"), 20 * 2048, 100));
    }

    // A track hashed before it is saved: the stored value is sha256sum's
    // of the ".wav" (header and data); in a hash-only run as well.
    void trackHashEqualsWav_data()
    {
        QTest::addColumn<bool>("hashOnly");
        QTest::newRow("hash first while saving") << false;
        QTest::newRow("hash-only") << true;
    }

    void trackHashEqualsWav()
    {
        QFETCH(bool, hashOnly);
        Insert(QStringLiteral("audio.cue"));
        FoundEntry *e = AddDiscFile(2, QStringLiteral("Track 1"), 0, 150 * 2352, 0, kTrackMode1, kEntryAudioTrack);
        FileHashTable.Free();
        gApp.HashDuringSavingOn = 1;
        gApp.IgnoreSystemFilesHashOn = 0;
        gApp.ScanPaused = 0;
        gApp.HashAlgorithmList = {HashSha256};
        QSavingFilesThread t;
        QTemporaryDir dest;
        bool clean = false;
        AddRoot(); // the run starts at the head of the list
        const QStringList failures = HashingRun(t, hashOnly, dest.path(), &clean);
        QVERIFY(clean);
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
        const StoredValues stored = StoredFor(e->id, e->parentId);
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.first().size(), 1);
        QByteArray wav;
        if (hashOnly) {
            wav.resize(kWaveHeaderBytes);
            CDFilesys::InitWaveHeader(reinterpret_cast<quint8 *>(wav.data()), 44100, 16, 2, 150 * 2352);
            wav += ImageBytes(QStringLiteral("audio.bin"), 0, 150 * 2352);
        } else {
            wav = ReadBytes(dest.path() + QStringLiteral("/#Root/Track 1.wav"));
            QCOMPARE(wav.size(), 44 + 150 * 2352);
        }
        QCOMPARE(stored.first().first().second, QCryptographicHash::hash(wav, QCryptographicHash::Sha256).toHex().toUpper());
    }
};

QTEST_MAIN(TstSavingOptical)
#include "tst_saving_optical.moc"
