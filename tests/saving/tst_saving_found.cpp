// Saving files found by their content, in process, over small image files
// written by the test: the copy plan of joined movies, the runs copied from a
// whole disk (chunks, progress, the source's end, stops), camera movies
// whose media box lies apart, and the JPEG previews of raw photos. The
// oracle is the image's own bytes at the places the scan recorded; the
// image's sha256 must not change.
#include "VolumeIds.h"
#include "SavingSupport.h"

#include "CameraMovie.h"
#include "HashOracle.h"
#include "PhotoRecReport.h"
#include "SplitMovieParts.h"
#include "saving/FoundByContentPlan.h"
#include "signatures/engine/VideoRecords.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstring>

using namespace savetest;

namespace {

// Nonzero on purpose: planRuns uses a rawKey of 0 for "no key". The find and its movie record must
// carry the same key, and each test adds at most one record under this one.
constexpr quint32 kKey = 77;

// A file of `sectors` sectors whose every 4-byte word holds its own byte
// offset, so any misplaced byte shows.
QByteArray PatternImage(qint64 bytes)
{
    // The size is a count of bytes. It passes through int, so an image must stay below 2 GiB.
    QByteArray b(int(bytes), '\0');
    // The offset is XORed with a constant, so the word at offset 0 is 0x5A5A5A5A and not zero, and
    // a stretch of zero filling in a saved file can't pass for the image's start. When the size is
    // no multiple of 4, the last one to three bytes stay zero.
    for (qint64 i = 0; i + 4 <= bytes; i += 4)
        qToLittleEndian(quint32(i ^ 0x5A5A5A5A), reinterpret_cast<uchar *>(b.data() + i));
    return b;
}

// True only when every byte was taken; a short write counts as a failure. The file is closed as f
// leaves scope, so the caller can read it back at once.
bool WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Makes a record with all fields zero apart from kind and key; the caller fills in the parts its
// layout needs. The index holds the only lasting pointer, and ClearMovies deletes the record
// through it, so a caller must neither delete it nor put it on the stack.
FoundVideoRecord *AddMovieRecord(quint8 kind)
{
    auto *r = new FoundVideoRecord;
    // Fields a test leaves alone must read as zero, not as leftover heap bytes, or the copy plan
    // would vary from run to run. The cast to void * keeps the compiler from warning about
    // clearing a class type.
    std::memset(static_cast<void *>(r), 0, sizeof *r);
    r->kind = kind;
    r->videoKey = kKey;
    gApp.FoundVideoIndex.insert(kKey, r);
    return r;
}

void ClearMovies()
{
    // Delete first, then clear: the index would otherwise keep dangling pointers that the next
    // lookup by key could follow. qAsConst keeps the loop from detaching the container.
    for (FoundVideoRecord *r : qAsConst(gApp.FoundVideoIndex))
        delete r;
    gApp.FoundVideoIndex.clear();
}

// The oracle for saved files: the bytes a run should have copied, taken from the image in memory.
// mid() returns fewer bytes when the range passes the image's end, so a test of a cut file must
// ask for the shortened length itself.
QByteArray Slice(const QByteArray &image, qint64 sector, qint64 bytes, quint32 sectorBytes = 512)
{
    return image.mid(int(sector * sectorBytes), int(bytes));
}

// "movie.mov" (id 15), found by its content, whose joined-movie record of
// layout 1 names its parts: 300,000 bytes at sector 500, 200,000 at 9000.
void AddJoinedMovie()
{
    // The find's own run, 999 bytes at sector 0, differs from the record's parts in place and
    // length, so a save that ignored the record would show up at once.
    FoundEntry *movie = AddFind(15, QStringLiteral("movie.mov"), 0, 999);
    movie->rawKey = kKey;
    FoundVideoRecord *r = AddMovieRecord(VideoMdatAttached);
    r->recordSector = 500;
    // 300,000 bytes are 585 whole sectors and 480 bytes, so the first part ends inside a sector.
    // The second must follow right after that byte; a copy rounded to whole sectors would put
    // padding between them.
    r->headerLength = 300000;
    r->mediaDataLocation = 9000;
    r->mediaDataSize = 200000;
}

} // namespace

// Qt Test runs each private slot as a test, once per row of its _data function, with init before
// and cleanup after each row. The model, the movie index and the settings live in the global gApp
// and outlast a row, which is why both clear them. A saving test calls UseImage, adds finds, then
// AddRoot, runs RunSave and compares the output with m_bytes.
class TstSavingFound : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Empty until the first UseImage, which tells cleanup that there is nothing to check yet.
    // Later images overwrite the same file.
    QString m_image;
    // The image's content as written, kept in memory so that expected bytes never come from the
    // file the saving code reads.
    QByteArray m_bytes;
    QByteArray m_sum;
    // Set by UseImage and linked into gApp.DriveList; it is let go through FreeGlobalDriveList,
    // not by this class.
    Drive *m_drive = nullptr;

    // `bytes` of pattern as a whole-disk image (or a removable FAT volume)
    // of `units` × 512-byte sectors, selected, with the FAT reader on it.
    void UseImage(const QByteArray &bytes, quint32 units = 1, bool removableVolume = false)
    {
        m_image = m_dir.filePath(QStringLiteral("source.img"));
        m_bytes = bytes;
        QVERIFY(WriteBytes(m_image, m_bytes));
        // Summed before the drive and the reader are set up on it, so any later change to the file
        // shows in cleanup.
        m_sum = ImageSum(m_image);
        // The previous row's drive has to go while the list still points to it, because the list's
        // head and tail are overwritten below.
        FreeGlobalDriveList();
        if (removableVolume) {
            m_drive = NewDrive(DriveKindVolumeImage);
            VolumeRecord *v = m_drive->Volume();
            v->SectorUnits = units;
            // Counted in the volume's own sectors: with units of 8, a 32,768-byte image would have
            // 8 sectors, not 64.
            v->SectorCount = bytes.size() / (units * 512);
            v->EndSector = v->SectorCount;
            v->DriveNumber = 255;
            v->FileSysKind = FileSysFat;
            v->SetTypeText(QStringLiteral("REMOVABLE"));
        } else {
            m_drive = NewDrive(DriveKindDiskImage);
            m_drive->Disk()->SectorUnits = units;
            m_drive->Disk()->DriveNumber = 255;
        }
        m_drive->SetImagePath(m_image);
        // A list of one drive: head, tail and selection are the same object, so both a walk of the
        // list and a look at the selection reach this image.
        gApp.DriveList = gApp.DriveListTail = gApp.SelectedDrive = m_drive;
        CDosPartition *fat = EnsureFatReader();
        fat->InitScanState();
        // QVERIFY returns from this helper only. After a failure here the calling test still runs
        // on, though it is already marked as failed.
        QVERIFY(fat->ConnectRawFileSysSignals(true));
    }

    // Where a file ends up when the output is not a single archive. The name must be the one on
    // disk, so callers apply SafeName or add ".zip" first.
    QString SavedPath(const QString &dest, const QString &name) const
    {
        return dest + QStringLiteral("/#Root/") + name;
    }

private slots:
    // No image can be written without the folder. When initTestCase fails, Qt Test runs none of
    // the tests.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void init()
    {
        ClearFoundModel();
        ClearMovies();
        // stopDuringAMovie raises this flag. Left set, it would reach into the next row's run.
        gApp.SavingStopRequested = 0;
    }

    void cleanup()
    {
        // Runs after failed and skipped rows as well, so every image that UseImage wrote is
        // checked. A mismatch leaves cleanup at this line; init clears the model and the movies
        // again before the next row.
        if (!m_image.isEmpty())
            QCOMPARE(ImageSum(m_image), m_sum);
        ClearFoundModel();
        ClearMovies();
        // hashesWhileSaving turns hashing on for the whole process. The table and both settings
        // are reset here so that the other tests save without it.
        FileHashTable.Free();
        gApp.HashDuringSavingOn = 0;
        gApp.HashAlgorithmList.clear();
    }

    void cleanupTestCase()
    {
        FreeGlobalDriveList();
        DeleteFatReader();
    }

    // The runs of a find: its own run unless its key names a joined movie
    // of layout 1, 2, 4 or 5; the movie's parts by the layout's rules.
    void planRuns_data()
    {
        QTest::addColumn<int>("kind"); // -1: no key, -2: key missing from the index
        QTest::addColumn<QList<qint64>>("record"); // first, length, second, atom offset, second/added length, last, last length
        // The runs are flattened to pairs of start sector and byte count, so comparing the lists
        // also checks the order of the parts.
        QTest::addColumn<QList<qint64>>("runs");   // sector, bytes, ...
        QTest::newRow("no key: one run") << -1 << QList<qint64>{} << QList<qint64>{4000, 12345};
        QTest::newRow("key not in the index: one run") << -2 << QList<qint64>{} << QList<qint64>{4000, 12345};
        QTest::newRow("other layout: one run") << 0 << QList<qint64>{500, 300000, 0, 0, 0, 0, 0}
                                               << QList<qint64>{4000, 12345};
        QTest::newRow("layout 1: first and second")
            << 1 << QList<qint64>{500, 300000, 90000, 0, 2000000, 0, 0}
            << QList<qint64>{500, 300000, 90000, 2000000};
        // The added length extends the first run instead of making one of its own: 100 + 900 =
        // 1000 bytes at sector 20, then 50 bytes at sector 300.
        QTest::newRow("layout 5: first with its added length, then last")
            << 5 << QList<qint64>{20, 100, 0, 0, 900, 300, 50} << QList<qint64>{20, 1000, 300, 50};
        // 16 comes off the added length: 40 - 16 = 24 bytes. They need one sector, so their run
        // starts at 4999, just before the last part at 5000.
        QTest::newRow("layout 2: added length before the last")
            << 2 << QList<qint64>{1000, 2048, 0, 0, 40, 5000, 777}
            << QList<qint64>{1000, 2048, 4999, 24, 5000, 777};
        // 16 - 16 leaves nothing, and the plan must then drop the middle run rather than list one
        // of zero bytes.
        QTest::newRow("layout 2: added length 16 adds nothing")
            << 2 << QList<qint64>{1000, 2048, 0, 0, 16, 5000, 777} << QList<qint64>{1000, 2048, 5000, 777};
        // The second run starts 256 sectors before the recorded one, 1000 - 256 = 744. Its length
        // is those 256 sectors (131,072 bytes), plus the atom offset less 4 (496), plus the size
        // 3000: 134,568 bytes.
        QTest::newRow("layout 4: media data from before the atom")
            << 4 << QList<qint64>{10, 1000, 1000, 500, 3000, 0, 0} << QList<qint64>{10, 1000, 744, 134568};
        // Here 100 - 256 is negative, so the second run has no valid start and only the first part
        // remains.
        QTest::newRow("layout 4: a part before the disk's start is left out")
            << 4 << QList<qint64>{10, 1000, 100, 500, 3000, 0, 0} << QList<qint64>{10, 1000};
    }

    // Needs no image or thread: the plan is worked out from the entry and the movie index alone.
    void planRuns()
    {
        QFETCH(int, kind);
        QFETCH(QList<qint64>, record);
        QFETCH(QList<qint64>, runs);
        FoundEntry e{};
        e.location = 4000;
        e.size = 12345;
        // For -2 the key is set but no record is added. init has emptied the index, so the lookup
        // finds nothing and the find's own run must come back.
        e.rawKey = kind == -1 ? 0 : kKey;
        if (kind >= 0) {
            FoundVideoRecord *r = AddMovieRecord(quint8(kind));
            // The numbers are read by position, so a new row has to keep the order given at the
            // "record" column. Fields that a layout doesn't use are 0 in the rows.
            r->recordSector = record[0];
            r->headerLength = quint32(record[1]);
            r->mediaDataLocation = record[2];
            r->mediaDataOffset = quint32(record[3]);
            r->mediaDataSize = quint32(record[4]);
            r->movieHeaderSector = record[5];
            r->movieHeaderSize = quint32(record[6]);
        }
        QList<qint64> got;
        for (const ByteRun &run : FoundByContentPlan(e, 512, 0))
            got << run.first << qint64(run.second);
        QCOMPARE(got, runs);
    }

    // A find on a whole disk comes out as the disk's bytes at its start, in
    // every output; near the disk's end only what remains is read; past it
    // nothing, reported.
    void findsSavedFromTheDisk_data()
    {
        QTest::addColumn<quint8>("zipOutput");
        QTest::addColumn<quint8>("zipSingle");
        QTest::newRow("plain") << quint8(0) << quint8(0);
        QTest::newRow("one archive") << quint8(1) << quint8(1);
        QTest::newRow("archive per file") << quint8(1) << quint8(0);
    }

    void findsSavedFromTheDisk()
    {
        QFETCH(quint8, zipOutput);
        QFETCH(quint8, zipSingle);
        // 24,576 sectors of 512 bytes, 12 MiB. It leaves room for the joined movie's second part,
        // which ends in sector 9390.
        const qint64 sectors = 12 * 2048;
        UseImage(PatternImage(sectors * 512));
        // Four chunks of 1 MiB and a fifth of only 1000 bytes, 4,195,304 in all, so the last chunk
        // is a short one that ends inside a sector.
        const quint64 fiveChunks = 4 * 1048576 + 1000;
        AddFind(10, QStringLiteral("big.bin"), 7, fiveChunks);
        // 1529 bytes from the third sector before the end: the find stops 7 bytes short of the
        // disk's end, so it is whole although its last sector is the disk's last.
        AddFind(11, QStringLiteral("tail.bin"), sectors - 3, 3 * 512 - 7);
        // Asks for 1536 bytes where 1024 are left. Together with the find above it, this marks
        // both sides of the limit.
        AddFind(12, QStringLiteral("cut.bin"), sectors - 2, 3 * 512);
        AddFind(13, QStringLiteral("gone.bin"), sectors + 5, 4096);
        AddFind(14, QStringLiteral("empty.bin"), 40, 0);
        // Its parts lie away from the find's own sector 0, so this one file checks the copied
        // bytes and the reported offset of a joined movie.
        AddJoinedMovie();
        AddRoot();

        QTemporaryDir dest;
        QSavingFilesThread t;
        // Attached before the run, since a spy records only what is emitted after it was made.
        QSignalSpy progress(&t, &QSavingFilesThread::SavingProgress);
        const RunResult run = RunSave(t, dest.path(), zipOutput, zipSingle);
        QVERIFY(run.finished);

        // File name to content, filled in a different way for each kind of output, so that the
        // checks below are the same for all three.
        QMap<QString, QByteArray> saved;
        const QString root = dest.path() + QStringLiteral("/#Root");
        if (zipOutput && zipSingle) {
            // Python's zipfile reads the archive here, independent of the code that wrote it. Each
            // entry is printed as name, tab and hex, because raw bytes could hold line breaks or
            // be altered on the way through a QString.
            const QString script = QStringLiteral(
                "import sys,zipfile\nz=zipfile.ZipFile(sys.argv[1])\nfor n in z.namelist():\n"
                " sys.stdout.write(n+'\\t'+z.read(n).hex()+'\\n')\n");
            for (const QString &line :
                 Run(QStringLiteral("python3"), {QStringLiteral("-c"), script,
                                                 dest.path() + QStringLiteral("/Recovered Data.zip")})
                     .split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                saved.insert(line.section(QLatin1Char('\t'), 0, 0).section(QLatin1Char('/'), -1),
                             QByteArray::fromHex(line.section(QLatin1Char('\t'), 1).toLatin1()));
        } else {
            for (const QString &name : QDir(root).entryList(QDir::Files)) {
                if (!zipOutput) {
                    saved.insert(name, ReadBytes(root + QLatin1Char('/') + name));
                    continue;
                }
                int code = -1;
                // Tests the stored checksums before anything is extracted; a damaged archive gives
                // a nonzero exit code.
                Run(QStringLiteral("unzip"), {QStringLiteral("-tq"), root + QLatin1Char('/') + name}, &code);
                QCOMPARE(code, 0);
                QTemporaryDir out;
                Run(QStringLiteral("unzip"), {QStringLiteral("-q"), root + QLatin1Char('/') + name, QStringLiteral("-d"),
                                              out.path()});
                // Takes off ".zip": the archive "big.bin.zip" must hold an entry called "big.bin".
                const QString inner = name.chopped(4);
                saved.insert(inner, ReadBytes(out.path() + QLatin1Char('/') + inner));
            }
        }
        QCOMPARE(saved.value(QStringLiteral("big.bin")), Slice(m_bytes, 7, qint64(fiveChunks)));
        QCOMPARE(saved.value(QStringLiteral("tail.bin")), Slice(m_bytes, sectors - 3, 3 * 512 - 7));
        QCOMPARE(saved.value(QStringLiteral("cut.bin")), Slice(m_bytes, sectors - 2, 2 * 512));
        // The name is checked first because value() also gives an empty array for a missing key.
        // Without this line a file that was never created would pass the comparison below.
        QVERIFY(saved.contains(QStringLiteral("gone.bin")));
        QCOMPARE(saved.value(QStringLiteral("gone.bin")), QByteArray());
        QVERIFY(saved.contains(QStringLiteral("empty.bin")));
        QCOMPARE(saved.value(QStringLiteral("movie.mov")),
                 Slice(m_bytes, 500, 300000) + Slice(m_bytes, 9000, 200000));
        // The case report's offsets: where those bytes start on the disk (a
        // joined movie at its first piece); none for an empty find or one
        // past the disk's end.
        QCOMPARE(t.FileOffset(*FindFile(QStringLiteral("big.bin"))), qint64(7) * 512);
        QCOMPARE(t.FileOffset(*FindFile(QStringLiteral("tail.bin"))), (sectors - 3) * 512);
        // The offset comes from the movie record's first part, sector 500 or byte 256,000, and not
        // from the entry's own sector 0.
        QCOMPARE(t.FileOffset(*FindFile(QStringLiteral("movie.mov"))), qint64(500) * 512);
        QCOMPARE(t.FileOffset(*FindFile(QStringLiteral("empty.bin"))), qint64(-1));
        QCOMPARE(t.FileOffset(*FindFile(QStringLiteral("gone.bin"))), qint64(-1));
        // The whole files count as saved, the cut ones are listed with their reason.
        QCOMPARE(run.failures.size(), 2);
        // value(0) gives an empty string when nothing matches, so a missing message fails the
        // check instead of reading past the list.
        QVERIFY(run.failures.filter(QStringLiteral("cut.bin")).value(0).contains(QStringLiteral("outside the source")));
        QVERIFY(!run.failures.filter(QStringLiteral("gone.bin")).isEmpty());
        // big.bin, tail.bin, movie.mov and empty.bin: a find of zero bytes counts as saved, unlike
        // one that lies past the end.
        QCOMPARE(run.saved, 4ul);

        // The five chunks of the big file: progress after each, in per cent of the file.
        QList<unsigned long> percents;
        for (const QList<QVariant> &p : progress)
            percents << p.at(0).toULongLong();
        // Percentages are rounded down: after the first chunk 1,048,576 of 4,195,304 bytes is
        // 24.99, so 24. After the fourth it is 99.97, so 99, and only the last 1000 bytes bring
        // 100.
        const QList<unsigned long> bigFile{24, 49, 74, 99, 100};
        // The other files report progress through the same signal, so the five values are looked
        // for as an unbroken sequence somewhere in the whole list.
        QVERIFY2(std::search(percents.begin(), percents.end(), bigFile.begin(), bigFile.end()) != percents.end(),
                 qPrintable(QString::number(percents.size())));
    }

    // On 4 KiB sectors a chunk is 2048 sectors (8 MiB) and the file still
    // comes out whole.
    void findOnFourKibSectors()
    {
        // 8 units of 512 bytes make a sector of 4096; the image holds 6144 of them, 24 MiB.
        UseImage(PatternImage(3 * 2048 * 4096), 8);
        // One full chunk of 8,388,608 bytes and a rest of 5000, which is one sector and 904 bytes.
        // The copy has to go on into a second chunk and end inside a sector.
        const quint64 size = 2048ull * 4096 + 5000;
        AddFind(10, QStringLiteral("f.bin"), 3, size);
        AddRoot();
        QTemporaryDir dest;
        QSavingFilesThread t;
        const RunResult run = RunSave(t, dest.path());
        QVERIFY(run.finished);
        QVERIFY2(run.failures.isEmpty(), qPrintable(run.failures.join(QLatin1Char('\n'))));
        // The start is sector 3 of 4096 bytes, byte 12,288. With Slice's default of 512 the oracle
        // would look at byte 1536.
        QCOMPARE(ReadBytes(SavedPath(dest.path(), QStringLiteral("f.bin"))), Slice(m_bytes, 3, qint64(size), 4096));
    }

    // Stop during the first part of a joined movie: answer 2 ends the file
    // there, answer 0 lets it go on whole.
    void stopDuringAMovie_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("stop at once") << int(AbortImmediately);
        QTest::newRow("continue") << int(AbortContinue);
    }

    void stopDuringAMovie()
    {
        QFETCH(int, answer);
        UseImage(PatternImage(8 * 2048 * 512));
        FoundEntry *movie = AddFind(10, QStringLiteral("movie.mov"), 0, 1);
        movie->rawKey = kKey;
        FoundVideoRecord *r = AddMovieRecord(VideoMdatAttached);
        r->recordSector = 100;
        // Three chunks, so the stop raised after the first one falls well inside the first part,
        // with two chunks and the whole second part still to come.
        r->headerLength = 3 * 1048576;
        r->mediaDataLocation = 9000;
        r->mediaDataSize = 70000;
        AddRoot();
        QTemporaryDir dest;
        QSavingFilesThread t;
        Receiver receiver(t);
        receiver.abortScript = {answer};
        // The user's stop arrives after the first chunk.
        bool asked = false;
        // The direct connection runs the lambda in the thread that emits, before the emit returns,
        // so the flag is up before the next chunk. A queued call would arrive at some later point
        // and the saved length would depend on timing.
        connect(&t, &QSavingFilesThread::SavingProgress, &t, [&asked](unsigned long) {
            // Only the first progress signal raises the flag. Otherwise the "continue" row would
            // be stopped again after every chunk and ask more than once.
            if (!asked)
                gApp.SavingStopRequested = 1;
            asked = true;
        }, Qt::DirectConnection);
        const RunResult run = RunSave(t, dest.path());
        QVERIFY(run.finished);
        QCOMPARE(receiver.abortQuestions, 1);
        const QByteArray whole = Slice(m_bytes, 100, 3 * 1048576) + Slice(m_bytes, 9000, 70000);
        const QByteArray saved = ReadBytes(SavedPath(dest.path(), QStringLiteral("movie.mov")));
        // Exactly the chunk already written remains: the rest of the first part is dropped and the
        // second part is not appended either.
        if (answer == AbortImmediately)
            QCOMPARE(saved, whole.left(1048576));
        else
            QCOMPARE(saved, whole);
    }

    // The camera movie on a removable FAT volume: the leading boxes, the
    // media box and the "skip" box after it; no media box near the place
    // the header names: the found size from the first sector.
    void joinedCameraMovie_data()
    {
        QTest::addColumn<int>("mdatBack");
        QTest::addColumn<quint32>("mdatSize");
        QTest::addColumn<quint32>("skipSize");
        QTest::addColumn<quint8>("zipOutput");
        QTest::addColumn<bool>("joined");
        // 8292 is two blocks of 4096 and 100 bytes, so the media box ends early in its third block
        // and the skip box's header fits behind it there.
        QTest::newRow("box at the place named, skip after it") << 0 << 8292u << 3000u << quint8(0) << true;
        // Four blocks back is the furthest place where the media box is still found; the next row,
        // at five, falls back to the contiguous bytes.
        QTest::newRow("box four blocks back") << 4 << 8292u << 3000u << quint8(0) << true;
        QTest::newRow("box five blocks back: contiguous") << 5 << 8292u << 3000u << quint8(0) << false;
        QTest::newRow("box of whole blocks: no skip looked for") << 1 << 8192u << 0u << quint8(0) << true;
        // 8188 bytes leave 4 in the last block, too few for the 8 bytes of size and tag that begin
        // a box, so the skip box stays out of the saved movie.
        QTest::newRow("skip tag past the block: not taken") << 1 << 4092u + 4096u << 500u << quint8(0) << true;
        QTest::newRow("archive per file") << 1 << 8292u << 3000u << quint8(1) << true;
    }

    void joinedCameraMovie()
    {
        QFETCH(int, mdatBack);
        QFETCH(quint32, mdatSize);
        QFETCH(quint32, skipSize);
        QFETCH(quint8, zipOutput);
        QFETCH(bool, joined);
        const CameraMovie m = MakeCameraMovie(512, 6, mdatBack, mdatSize, skipSize, 1);
        UseImage(m.image, 1, true);
        FoundEntry *e = AddFind(10, QStringLiteral("MVI_1.MOV"), quint64(m.firstSector), m.size);
        // The finds tested as camera movies carry this flag, with the camera's code in rawDetail;
        // cameraMovieFromFfmpeg varies that code.
        e->detailFlags = 0x40;
        e->rawDetail = 1;
        AddRoot();
        QTemporaryDir dest;
        QSavingFilesThread t;
        const RunResult run = RunSave(t, dest.path(), zipOutput, 0);
        QVERIFY(run.finished);
        QVERIFY2(run.failures.isEmpty(), qPrintable(run.failures.join(QLatin1Char('\n'))));
        QByteArray saved;
        const QString name = SafeName(QStringLiteral("MVI_1.MOV"));
        if (zipOutput) {
            QTemporaryDir out;
            Run(QStringLiteral("unzip"), {QStringLiteral("-q"), SavedPath(dest.path(), name + QStringLiteral(".zip")),
                                          QStringLiteral("-d"), out.path()});
            saved = ReadBytes(out.path() + QLatin1Char('/') + name);
        } else {
            saved = ReadBytes(SavedPath(dest.path(), name));
        }
        QByteArray expected = joined ? m.expected : m.whole;
        // True only for the row where fewer than 8 bytes remain in the block: 8188 % 4096 = 4092,
        // which is above 4088. There the helper's expected movie loses its last 500 bytes, the
        // skip box. For 8292 the remainder is 100 and nothing is cut.
        if (joined && skipSize && (mdatSize % 4096) > 4096 - 8)
            expected = m.expected.left(m.expected.size() - int(skipSize));
        // Compared first so that a wrong length is reported as two plain numbers and not as a
        // difference between long byte arrays.
        QCOMPARE(saved.size(), expected.size());
        QCOMPARE(saved, expected);
    }

    // A real movie (ffmpeg MOV) in a camera's layout by make_camera_movie.py,
    // copied onto a FAT card image by mcopy and found by its content: the
    // saved movie is the rebuilt one and decodes to as many frames; a media
    // box further back than the reader looks gives the contiguous bytes.
    void cameraMovieFromFfmpeg_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("back"); // blocks before the place the sizes name
        QTest::addColumn<bool>("joined");
        QTest::newRow("camera 1: box at the place named, skip after it") << 1 << 0 << true;
        QTest::newRow("camera 5: field in the second block") << 5 << 0 << true;
        QTest::newRow("camera 4: box 32 sectors back") << 4 << 4 << true;
        QTest::newRow("camera 1: box 40 sectors back: contiguous") << 1 << 5 << false;
    }

    void cameraMovieFromFfmpeg()
    {
        QFETCH(int, code);
        QFETCH(int, back);
        QFETCH(bool, joined);
        QString log;
        const QString layout = MakeCameraLayout(m_dir.path(), code, back, &log);
        // A log that starts with "ffmpeg" skips the row; any other empty layout is a failure at
        // the next check.
        if (layout.isEmpty() && log.startsWith(QLatin1String("ffmpeg")))
            QSKIP(qPrintable(log));
        QVERIFY2(!layout.isEmpty(), qPrintable(log));
        int status = -1;
        const QString card = layout + QStringLiteral("/card.img");
        // "card" becomes $0, so the paths are $1 and $2 and the volume id is $3. The id is passed
        // in because mkfs.vfat would otherwise take one from the clock. The sbin folders are added
        // since mkfs.vfat is often outside a normal user's PATH, and MTOOLS_SKIP_CHECK lets mcopy
        // accept the image's geometry.
        log = Run(QStringLiteral("bash"),
                  {QStringLiteral("-c"),
                   QStringLiteral("export MTOOLS_SKIP_CHECK=1 PATH=$PATH:/usr/sbin:/sbin; rm -f \"$1\"; "
                                  "truncate -s 32M \"$1\" && mkfs.vfat -F 16 -i \"$3\" \"$1\" >/dev/null && "
                                  "mcopy -i \"$1\" \"$2\" ::/MVI_0001.MOV"),
                   QStringLiteral("card"), card, layout + QStringLiteral("/laid.bin"), VolumeId(QStringLiteral("tst_saving_found card ") + card)},
                  &status);
        if (status != 0)
            QSKIP(qPrintable(QStringLiteral("mkfs.vfat / mcopy: ") + log));
        // The Sleuth Kit tells where mcopy put the file: fls gives its inode, and istat then lists
        // its sectors, of which the first is taken. The start thus comes from a reader other than
        // the one under test.
        const auto inode = QRegularExpression(QStringLiteral("r/r (\\d+):\\tMVI_0001.MOV")).match(Run(QStringLiteral("fls"), {card}));
        QVERIFY(inode.hasMatch());
        const auto first = QRegularExpression(QStringLiteral("Sectors:\\s+(\\d+)"))
                               .match(Run(QStringLiteral("istat"), {card, inode.captured(1)}));
        QVERIFY(first.hasMatch());
        const QByteArray laid = ReadBytes(layout + QStringLiteral("/laid.bin"));
        // Works on a copy of the card in source.img, which is the file cleanup checks for changes.
        UseImage(ReadBytes(card), 1, true);
        // The sector from istat can be used as it is: the card has no partition table, so its
        // sectors count from the start of the volume.
        FoundEntry *e = AddFind(10, QStringLiteral("MVI_0001.MOV"), first.captured(1).toULongLong(), quint64(laid.size()));
        e->detailFlags = 0x40;
        e->rawDetail = quint8(code);
        AddRoot();
        QTemporaryDir dest;
        QSavingFilesThread t;
        const RunResult run = RunSave(t, dest.path());
        QVERIFY(run.finished);
        QVERIFY2(run.failures.isEmpty(), qPrintable(run.failures.join(QLatin1Char('\n'))));
        CheckSavedCameraMovie(SavedPath(dest.path(), SafeName(QStringLiteral("MVI_0001.MOV"))), layout, joined);
    }

    // Hashing while saving: each find read whole gets one record whose values
    // are the coreutils sums of the file the run wrote (a find's own run, the
    // parts of a joined movie, a camera movie with its media box apart); a
    // find cut at the source's end gets none.
    void hashesWhileSaving_data()
    {
        QTest::addColumn<bool>("camera");
        QTest::newRow("finds on a whole disk") << false;
        QTest::newRow("camera movie on a removable volume") << true;
    }

    void hashesWhileSaving()
    {
        QFETCH(bool, camera);
        // The order matters. HashAlgorithmList is filled from this list, and the stored values are
        // compared as a whole list with the sums made in the same order.
        const QList<QPair<quint8, QString>> tools{
            {HashMd5, QStringLiteral("md5sum")}, {HashSha1, QStringLiteral("sha1sum")},
            {HashSha256, QStringLiteral("sha256sum")}, {HashSha512, QStringLiteral("sha512sum")}};
        gApp.HashDuringSavingOn = 1;
        gApp.IgnoreSystemFilesHashOn = 0;
        gApp.ScanPaused = 0;
        gApp.HashAlgorithmList.clear();
        for (const auto &t : tools)
            gApp.HashAlgorithmList << t.first;
        // Records from an earlier run would add to the count, and the check below wants exactly
        // one for each whole find.
        FileHashTable.Free();

        QStringList whole;
        const qint64 sectors = 6 * 2048;
        if (camera) {
            const CameraMovie m = MakeCameraMovie(512, 6, 2, 8292, 3000, 1);
            UseImage(m.image, 1, true);
            FoundEntry *e = AddFind(10, QStringLiteral("MVI_1.MOV"), quint64(m.firstSector), m.size);
            e->detailFlags = 0x40;
            e->rawDetail = 1;
            whole << QStringLiteral("MVI_1.MOV");
        } else {
            UseImage(PatternImage(sectors * 512));
            // Two full chunks and 1000 bytes, so the hash has to be carried on from chunk to
            // chunk.
            AddFind(10, QStringLiteral("big.bin"), 7, 2 * 1048576 + 1000);
            AddFind(11, QStringLiteral("tail.bin"), sectors - 3, 3 * 512 - 7);
            AddFind(12, QStringLiteral("cut.bin"), sectors - 2, 3 * 512);
            AddJoinedMovie();
            whole << QStringLiteral("big.bin") << QStringLiteral("tail.bin") << QStringLiteral("movie.mov");
        }
        AddRoot();

        QTemporaryDir dest;
        QSavingFilesThread t;
        const RunResult run = RunSave(t, dest.path());
        QVERIFY(run.finished);
        QStringList wrong;
        for (const QString &name : qAsConst(whole)) {
            const FoundEntry *e = FindFile(name);
            QVERIFY(e);
            const QString saved = SavedPath(dest.path(), SafeName(name));
            // The sums are taken from the saved file itself, so an empty file would agree with the
            // hash of nothing. Its size has to be checked apart.
            QVERIFY2(QFileInfo(saved).size() > 0, qPrintable(saved));
            QList<QPair<quint8, QByteArray>> expected;
            // The tools print the sum, spaces and the path. The first field is kept and put in
            // upper case, the form in which the values are stored.
            for (const auto &tool : tools)
                expected.append(
                    {tool.first, Run(tool.second, {saved}).section(QLatin1Char(' '), 0, 0).toUpper().toLatin1()});
            const StoredValues stored = StoredFor(e->id, e->parentId);
            if (stored.size() != 1 || stored.first() != expected)
                wrong << name;
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char(' '))));
        if (!camera) {
            // 12 is the id of cut.bin. Its copy ended at the source's end, so a hash would
            // describe only part of the find.
            QVERIFY(StoredFor(12).isEmpty());
            QVERIFY(!run.failures.filter(QStringLiteral("cut.bin")).isEmpty());
        }
    }

    // A real movie (ffmpeg MP4) laid apart in the pieces its joined-movie
    // record names comes out as the original: same sha256, and ffprobe
    // decodes as many frames.
    void movieRecordsSaved_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("kind 1: found part, then the mdat orphan") << 1;
        QTest::newRow("kind 5: found part with its media data, then the moov") << 5;
        QTest::newRow("kind 2: found part, media data before the moov, the moov") << 2;
        QTest::newRow("kind 4: found part, orphan at byte 500 with its lead") << 4;
    }

    void movieRecordsSaved()
    {
        QFETCH(int, kind);
        const QString original = m_dir.filePath(QStringLiteral("movie.mp4"));
        // Four seconds at 25 frames a second make the 100 frames counted at the end.
        const QByteArray movie = Ffmpeg({QStringLiteral("testsrc=size=640x480:rate=25"), QStringLiteral("-t"),
                                         QStringLiteral("4"), QStringLiteral("-c:v"), QStringLiteral("mpeg4"),
                                         QStringLiteral("-q:v"), QStringLiteral("2")},
                                        original);
        if (movie.size() < 200000)
            QSKIP("ffmpeg could not make the movie");
        const LaidMovie laid = LayMovieParts(movie, kind);
        QVERIFY(!laid.image.isEmpty());
        UseImage(laid.image);
        // A heap copy, because ClearMovies deletes whatever the index holds. The key is the one in
        // the laid record, not kKey.
        auto *r = new FoundVideoRecord(laid.record);
        gApp.FoundVideoIndex.insert(r->videoKey, r);
        // The find has the movie's full size, so a plain copy from sector 100 would have the right
        // length but the wrong bytes; the sha256 tells the two apart.
        FoundEntry *e = AddFind(10, QStringLiteral("movie.mp4"), 100, quint64(movie.size()));
        e->rawKey = r->videoKey;
        AddRoot();
        QTemporaryDir dest;
        QSavingFilesThread t;
        const RunResult run = RunSave(t, dest.path());
        QVERIFY(run.finished);
        QVERIFY2(run.failures.isEmpty(), qPrintable(run.failures.join(QLatin1Char('\n'))));
        const QString saved = SavedPath(dest.path(), QStringLiteral("movie.mp4"));
        QCOMPARE(Sha256(saved), QCryptographicHash::hash(movie, QCryptographicHash::Sha256).toHex());
        QCOMPARE(VideoFrames(saved), 100);
        QCOMPARE(VideoFrames(original), 100);
    }

    // Previews of a raw photo next to it: "-T1"/"-T2" after the base name,
    // the bytes from the photo's start plus the recorded offset, a taken
    // name numbered, the first byte put right for ERF.
    void previews_data()
    {
        QTest::addColumn<QString>("photo");
        // Offset and length of the first preview, then of the second, counted from the photo's
        // start. A length of 0 means no preview, even with an offset given.
        QTest::addColumn<QList<quint32>>("extent");
        QTest::addColumn<QString>("existing");
        QTest::addColumn<QStringList>("files"); // name, then offset and length of each preview written
        QTest::addColumn<quint8>("zipOutput");
        QTest::newRow("first preview") << "IMG_1.CR2" << QList<quint32>{100000, 5000, 0, 0} << ""
                                       << QStringList{SafeName(QStringLiteral("IMG_1-T1.jpg")), "100000", "5000"}
                                       << quint8(0);
        QTest::newRow("second only") << "DSC.NEF" << QList<quint32>{0, 0, 2000, 700} << ""
                                     << QStringList{"DSC-T2.jpg", "2000", "700"} << quint8(0);
        QTest::newRow("offset without length") << "DSC.NEF" << QList<quint32>{2000, 0, 0, 0} << ""
                                               << QStringList{} << quint8(0);
        QTest::newRow("no extension") << "PHOTO" << QList<quint32>{600, 100, 0, 0} << ""
                                      << QStringList{"PHOTO-T1.jpg", "600", "100"} << quint8(0);
        // The added number, 20, equals the sector at which previews() puts the find.
        QTest::newRow("taken name numbered") << "A.NEF" << QList<quint32>{600, 100, 0, 0} << "A-T1.jpg"
                                             << QStringList{"A-T1-20.jpg", "600", "100"} << quint8(0);
        // The photo has 200,000 bytes, so 50,000 remain from offset 150,000. In 32 bits offset
        // plus length would wrap round to 149,984 and look like an end inside the photo.
        QTest::newRow("longer than the photo: cut at its end")
            << "A.NEF" << QList<quint32>{150000, 0xFFFFFFF0u, 0, 0} << ""
            << QStringList{"A-T1.jpg", "150000", "50000"} << quint8(0);
        QTest::newRow("past the photo: nothing") << "A.NEF" << QList<quint32>{250000, 100, 0, 0} << ""
                                                 << QStringList{} << quint8(0);
        QTest::newRow("archive per file") << "A.NEF" << QList<quint32>{600, 100, 0, 0} << ""
                                          << QStringList{"A-T1.jpg.zip", "600", "100"} << quint8(1);
    }

    void previews()
    {
        QFETCH(QString, photo);
        QFETCH(QList<quint32>, extent);
        QFETCH(QString, existing);
        QFETCH(QStringList, files);
        QFETCH(quint8, zipOutput);
        UseImage(PatternImage(1024 * 512));
        // The photo covers bytes 10,240 to 210,240 of a 524,288-byte image. There is readable data
        // behind it, so the rows that cut a preview or write none test the photo's end and not the
        // disk's.
        FoundEntry *e = AddFind(10, photo, 20, 200000);
        e->extent = new FoundEntryExtent;
        // Copies as many values as the row has; the rows give four, two offset and length pairs.
        std::copy(extent.begin(), extent.end(), e->extent->values);
        e->extentKind = kExtentKindBlock;
        AddRoot();
        QTemporaryDir dest;
        if (!existing.isEmpty()) {
            // The run has not made its folder yet, so the test creates it in order to place the
            // file that takes the name.
            QVERIFY(QDir().mkpath(dest.path() + QStringLiteral("/#Root")));
            QVERIFY(WriteBytes(SavedPath(dest.path(), existing), "keep"));
        }
        QSavingFilesThread t;
        const RunResult run = RunSave(t, dest.path(), zipOutput, 0);
        QVERIFY(run.finished);
        QStringList written = QDir(dest.path() + QStringLiteral("/#Root")).entryList(QDir::Files);
        written.removeAll(SafeName(photo) + (zipOutput ? QStringLiteral(".zip") : QString()));
        written.removeAll(existing);
        // Once the photo and the file placed beforehand are taken out, the one preview must be all
        // that is left; this also catches a second preview that should not be there.
        QCOMPARE(written, files.isEmpty() ? QStringList() : QStringList{files[0]});
        if (!existing.isEmpty())
            QCOMPARE(ReadBytes(SavedPath(dest.path(), existing)), QByteArray("keep"));
        if (files.isEmpty())
            return;
        QByteArray bytes;
        if (zipOutput) {
            QTemporaryDir out;
            Run(QStringLiteral("unzip"), {QStringLiteral("-q"), SavedPath(dest.path(), files[0]), QStringLiteral("-d"),
                                          out.path()});
            bytes = ReadBytes(out.path() + QLatin1Char('/') + files[0].chopped(4));
        } else {
            bytes = ReadBytes(SavedPath(dest.path(), files[0]));
        }
        // In the row with 600 and 100 these are image bytes 10,840 to 10,939.
        QCOMPARE(bytes, m_bytes.mid(20 * 512 + files[1].toInt(), files[2].toInt()));
    }

    // The road of the tool: a disk of real sample files laid by
    // build_image.py, searched by their signatures and saved; every sample
    // found at its start with its own size is saved with its own sha256.
    void scanImageSavesSamples_data()
    {
        QTest::addColumn<QString>("zip");
        QTest::newRow("plain") << QString();
        QTest::newRow("one archive") << "single";
        QTest::newRow("archive per file") << "per-file";
    }

    void scanImageSavesSamples()
    {
        QFETCH(QString, zip);
        const QString tool = qEnvironmentVariable("SX_SCAN_IMAGE");
        if (tool.isEmpty())
            QSKIP("scan_image is not built");
        const QString image = m_dir.filePath(QStringLiteral("samples.img"));
        const QString manifest = m_dir.filePath(QStringLiteral("manifest.tsv"));
        // The first row builds the image and the later rows reuse it. The fixed seed repeats the
        // same layout on every run.
        if (!QFile::exists(manifest)) {
            int code = -1;
            const QString log = Run(QStringLiteral("bash"),
                                    {FixtureScript(QStringLiteral("gen_samples.sh")), m_dir.filePath("s")}, &code);
            QVERIFY2(code == 0, qPrintable(log));
            Run(QStringLiteral("python3"), {FixtureScript(QStringLiteral("build_image.py")), m_dir.filePath("s"),
                                            image, manifest, QStringLiteral("--seed"), QStringLiteral("7")},
                &code);
            QVERIFY(code == 0);
        }
        // cleanup watches only the file UseImage wrote, so this image is summed here and compared
        // after the save and after PhotoRec.
        const QByteArray before = ImageSum(image);
        QTemporaryDir dest;
        bool ran = false;
        const QByteArray listing =
            ScanImageSave(tool, QStringLiteral("raw"), QStringLiteral("deep"), image, dest.path(), zip, &ran);
        QVERIFY(ran);
        QCOMPARE(ImageSum(image), before);

        // Found files: start byte -> size.
        QHash<qint64, quint64> found;
        for (const QByteArray &line : listing.split('\n')) {
            const QList<QByteArray> f = line.split('\t');
            // Only rows of type "f" with a start byte count; the size is in the third field and
            // the start in the fifth.
            if (f.size() >= 5 && f[1] == "f" && !f[4].isEmpty())
                found.insert(f[4].toLongLong(), f[2].toULongLong());
        }
        // Saved bytes: the sha256 of every file written (or archive entry).
        QSet<QByteArray> saved;
        const QString script = QStringLiteral(
            "import sys,zipfile,hashlib\nfor a in sys.argv[1:]:\n z=zipfile.ZipFile(a)\n"
            " assert z.testzip() is None\n for n in z.namelist():\n"
            "  print(hashlib.sha256(z.read(n)).hexdigest())\n");
        QStringList archives;
        QDirIterator it(dest.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (zip.isEmpty())
                saved.insert(Sha256(path));
            else
                archives << path;
        }
        if (!zip.isEmpty()) {
            for (const QString &a : archives) {
                int code = -1;
                Run(QStringLiteral("unzip"), {QStringLiteral("-tq"), a}, &code);
                QVERIFY2(code == 0, qPrintable(a));
            }
            int code = -1;
            const QString sums = Run(QStringLiteral("python3"), QStringList{QStringLiteral("-c"), script} + archives,
                                     &code);
            QVERIFY2(code == 0, qPrintable(sums.left(400)));
            for (const QString &sum : sums.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                saved.insert(sum.toLatin1());
        }
        QFile list(manifest);
        QVERIFY(list.open(QIODevice::ReadOnly));
        int matched = 0;
        QStringList missing;
        for (const QByteArray &line : list.readAll().split('\n')) {
            const QList<QByteArray> f = line.split('\t');
            bool number = false;
            // The manifest gives the start in sectors of 512 bytes while the listing gives bytes,
            // so it is converted before the lookup. The flag also stays false for lines with fewer
            // than four fields, such as the empty one after the last line break.
            const qint64 start = f.size() >= 4 ? f[1].toLongLong(&number) * 512 : 0;
            if (!number) // the heading line
                continue;
            // A sample that the scan missed, or found with another size, is passed over: this test
            // judges the saving, not the search.
            if (found.value(start, 0) != f[2].toULongLong())
                continue;
            ++matched;
            if (!saved.contains(f[3].trimmed()))
                missing << QString::fromUtf8(f[0]);
        }
        // Without a minimum, a scan that found nothing would leave the list of missing files empty
        // and the test would pass.
        QVERIFY2(matched >= 10, qPrintable(QString::number(matched)));
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char(' '))));

        // PhotoRec over the same disk: where it carves a file at the start
        // and with the size of one of ours, our saved bytes are its bytes.
        if (!zip.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("photorec")).isEmpty())
            return;
        QTemporaryDir carveDir;
        const QList<CarvedFile> carved = RunPhotoRec(image, carveDir.path(), QStringLiteral("blocksize,512,search"));
        QVERIFY(!carved.isEmpty());
        int alike = 0;
        QStringList differ;
        for (const CarvedFile &c : carved) {
            // Only files carved at the same start and with the same size can be expected to hold
            // the same bytes; carved files with a negative offset are left out.
            if (c.offset < 0 || found.value(c.offset, 0) != quint64(c.size))
                continue;
            ++alike;
            if (!saved.contains(Sha256(c.path)))
                differ << c.name;
        }
        qInfo("PhotoRec carved %d files, %d at the start and with the size of one of ours", int(carved.size()), alike);
        QVERIFY2(alike >= 10, qPrintable(QString::number(alike)));
        QVERIFY2(differ.isEmpty(), qPrintable(differ.join(QLatin1Char(' '))));
        QCOMPARE(ImageSum(image), before);
    }

    // Previews written from photos the signature scan found on a disk: a
    // JPEG whose thumbnail exiftool put in (the "-T1.jpg" is exiftool's own
    // extract, and jpeginfo passes both) and a raw photo of the TIFF raw
    // builder with two previews (its recorded places); a second run into the
    // same folder numbers the taken preview names and leaves the first ones.
    void previewsOfFoundPhotos()
    {
        const QString tool = qEnvironmentVariable("SX_SCAN_IMAGE");
        if (tool.isEmpty())
            QSKIP("scan_image is not built");
        for (const char *program : {"ffmpeg", "exiftool", "jpeginfo"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty())
                QSKIP(qPrintable(QStringLiteral("%1 missing").arg(QLatin1String(program))));
        const QString dir = m_dir.filePath(QStringLiteral("previews"));
        const QString samples = dir + QStringLiteral("/samples");
        QVERIFY(QDir().mkpath(samples));
        int code = -1;
        // set -e ends the script at the first failing step, so the exit code covers all of them.
        // The thumbnail is put into photo.jpg and read back out to thumb.jpg, and that extract is
        // what the saved preview is compared with. $1 is the folder, $2 the raw builder and $3 the
        // image builder.
        const QString log = Run(
            QStringLiteral("bash"),
            {QStringLiteral("-c"),
             QStringLiteral("set -e; cd \"$1\"; f='ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i'; "
                            "$f testsrc=size=640x480:rate=1 -frames:v 1 -q:v 3 samples/photo.jpg; "
                            "$f testsrc=size=160x120:rate=1 -frames:v 1 -q:v 5 t.jpg; "
                            "exiftool -q -overwrite_original '-ThumbnailImage<=t.jpg' samples/photo.jpg; "
                            "exiftool -b -ThumbnailImage samples/photo.jpg > thumb.jpg; "
                            "python3 \"$2\" raws > /dev/null; cp raws/nef_two_subifds.nef samples/; "
                            "python3 \"$3\" samples disk.img manifest.tsv --seed 3"),
             QStringLiteral("previews"), dir, FixtureScript(QStringLiteral("make_tiff_raw.py")),
             FixtureScript(QStringLiteral("build_image.py"))},
            &code);
        QVERIFY2(code == 0, qPrintable(log));
        const QString thumb = dir + QStringLiteral("/thumb.jpg");
        // The shell creates thumb.jpg even when exiftool writes nothing into it, so its size is
        // checked too.
        QVERIFY(QFileInfo(thumb).size() > 1000);
        // The raw builder's record of the two previews.
        QFile cases(dir + QStringLiteral("/raws/cases.json"));
        QVERIFY(cases.open(QIODevice::ReadOnly));
        QJsonArray extent;
        for (const QJsonValue &row : QJsonDocument::fromJson(cases.readAll()).array())
            if (row[QStringLiteral("file")].toString() == QLatin1String("nef_two_subifds.nef"))
                extent = row[QStringLiteral("extent")].toArray();
        // Also fails when no row of the JSON file names this photo, since the array then stays
        // empty.
        QCOMPARE(extent.size(), 4);
        const QByteArray raw = ReadBytes(samples + QStringLiteral("/nef_two_subifds.nef"));
        const QString image = dir + QStringLiteral("/disk.img");
        const QByteArray before = ImageSum(image);

        const QString dest = dir + QStringLiteral("/saved");
        bool ran = false;
        ScanImageSave(tool, QStringLiteral("raw"), QStringLiteral("deep"), image, dest, QString(), &ran);
        QVERIFY(ran);
        // Reads the folder anew on every call, so it can be used again after the second run. The
        // map sorts by name, which puts "-T1" before "-T2" for the same photo.
        const auto previews = [&dest](const QString &folder) {
            QMap<QString, QByteArray> found; // name -> bytes
            QDirIterator it(dest + QStringLiteral("/#Root/Photos/") + folder, {QStringLiteral("*-T*.jpg")}, QDir::Files);
            while (it.hasNext()) {
                const QString path = it.next();
                found.insert(QFileInfo(path).fileName(), ReadBytes(path));
            }
            return found;
        };
        const QMap<QString, QByteArray> jpeg = previews(QStringLiteral("JPEG"));
        QCOMPARE(jpeg.size(), 1);
        QVERIFY(jpeg.firstKey().endsWith(QLatin1String("-T1.jpg")));
        const QString saved = dest + QStringLiteral("/#Root/Photos/JPEG/") + jpeg.firstKey();
        Run(QStringLiteral("cmp"), {saved, thumb}, &code);
        QCOMPARE(code, 0);
        for (const QString &picture : {saved, thumb}) {
            Run(QStringLiteral("jpeginfo"), {QStringLiteral("-c"), picture}, &code);
            QVERIFY2(code == 0, qPrintable(picture));
        }
        // Photos without a stamp of their own keep the time they were written.
        QVERIFY(QFileInfo(saved).lastModified() > QDateTime::currentDateTime().addDays(-1));
        // Seven characters are "-T1.jpg"; with ".JPEG" in their place this is the photo saved
        // beside the preview.
        QVERIFY(QFileInfo(saved.left(saved.size() - 7) + QStringLiteral(".JPEG")).lastModified()
                > QDateTime::currentDateTime().addDays(-1));
        const QMap<QString, QByteArray> nef = previews(QStringLiteral("NEF"));
        QCOMPARE(nef.size(), 2);
        QVERIFY(nef.firstKey().endsWith(QLatin1String("-T1.jpg")) && nef.lastKey().endsWith(QLatin1String("-T2.jpg")));
        QCOMPARE(nef.first(), raw.mid(extent[0].toInt(), extent[1].toInt()));
        QCOMPARE(nef.last(), raw.mid(extent[2].toInt(), extent[3].toInt()));

        // Again into the same folder: numbered names, the first ones kept.
        ScanImageSave(tool, QStringLiteral("raw"), QStringLiteral("deep"), image, dest, QString(), &ran);
        QVERIFY(ran);
        const QMap<QString, QByteArray> again = previews(QStringLiteral("JPEG"));
        QCOMPARE(again.size(), 2);
        QCOMPARE(again.value(jpeg.firstKey()), jpeg.first());
        // Subtracting the first run's names leaves the one added by the second. value(0) gives an
        // empty string if there is none, and the pattern below then fails.
        const QString numbered = (again.keys().toSet() - jpeg.keys().toSet()).values().value(0);
        QVERIFY2(QRegularExpression(QStringLiteral("-T1-\\d+\\.jpg$")).match(numbered).hasMatch(), qPrintable(numbered));
        QCOMPARE(again.value(numbered), jpeg.first());
        // Two previews from each of the two runs.
        QCOMPARE(previews(QStringLiteral("NEF")).size(), 4);
        QCOMPARE(ImageSum(image), before);
    }

    void previewStartRepairs_data()
    {
        QTest::addColumn<QString>("tail");
        QTest::addColumn<QByteArray>("in");
        QTest::addColumn<QByteArray>("out");
        // The lengths are given because some of these arrays hold a zero byte, at which a plain C
        // string would end.
        QTest::newRow("ERF: 0xEE becomes 0xFF") << "1.ERF" << QByteArray("\xEE\xD8\xFF", 3) << QByteArray("\xFF\xD8\xFF", 3);
        QTest::newRow("erf in lower case") << "1.erf" << QByteArray("\xEE\xD8\xFF", 3) << QByteArray("\xFF\xD8\xFF", 3);
        // Only the first byte changes, 00 to FF; the D8 FF E0 behind it is already in place.
        QTest::newRow("MRW: marker one byte late") << ".MRW" << QByteArray("\x00\xD8\xFF\xE0", 4)
                                                   << QByteArray("\xFF\xD8\xFF\xE0", 4);
        QTest::newRow("NEF: untouched") << ".NEF" << QByteArray("\xEE\xD8\xFF", 3) << QByteArray("\xEE\xD8\xFF", 3);
        // One byte is too short to show the D8 FF that should follow, so nothing may be changed or
        // read past it.
        QTest::newRow("MRW of one byte: untouched") << ".MRW" << QByteArray("\x00", 1) << QByteArray("\x00", 1);
    }

    void previewStartRepairs()
    {
        QFETCH(QString, tail);
        QFETCH(QByteArray, in);
        QFETCH(QByteArray, out);
        // Works in place on the buffer. data() detaches the array first, so the row's stored input
        // is not altered.
        RepairPreviewStart(reinterpret_cast<quint8 *>(in.data()), quint64(in.size()), tail);
        QCOMPARE(in, out);
    }
};

// Supplies main(). The moc file is included below it because the Q_OBJECT class is declared in a
// .cpp file and not in a header.
QTEST_MAIN(TstSavingFound)
#include "tst_saving_found.moc"
