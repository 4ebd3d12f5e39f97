// Copying found files out of the scanned source for the preview, headless:
// the temporary names and their creation, the span of a raw photo's
// embedded JPEG and its makers' quirks, the FAT reader's files against The
// Sleuth Kit on mkfs.vfat volumes of 512- and 4096-byte sectors (live,
// fragmented and deleted files, raw photos through their embedded JPEG), a
// failing source, and the finds of a signature scan of a whole disk
// (ffmpeg movies laid apart by joined-movie kind).
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "fs/fat/DosPartition.h"
#include "model/FoundEntry.h"
#include "model/FoundModel.h"
#include "signatures/engine/VideoRecords.h"
#include "ui/preview/extract/FatPreviewExtract.h"
#include "ui/preview/extract/PreviewExtract.h"

#include "FatTestVolume.h"
#include "FixtureRun.h"
#include "HashOracle.h"
#include "SplitMovieParts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

QString HeaderFile()
{
    // An unset variable gives an empty path, which the exists() check in initTestCase turns into a
    // failure before any test runs.
    return qEnvironmentVariable("SX_HEADER_FILE");
}

QByteArray ReadAll(const QString &path)
{
    // A file that cannot be opened reads the same as an empty one, so a caller that needs the
    // difference has to check for it separately.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString EntryName(const FoundEntry &e)
{
    if (!e.name)
        return QString();
    // The name is counted up to its terminator or 255 UTF-16 units, whichever comes first, so a
    // name that fills the field without a terminator is not read past its end.
    int n = 0;
    while (n < 255 && e.name[n])
        ++n;
    return QString::fromUtf16(e.name, n);
}

// The scanned file of that name; a deleted one by the name's tail (its
// first character is gone).
FoundEntry *ModelFile(const QString &name, bool deleted)
{
    // Walks the linked list of found entries and returns the first match. The pointer belongs to
    // the model, so it is good only until the next scan or ClearFoundModel().
    for (FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
        if (IsFolderEntry(*e) || e->fsKind != FsFat || IsDeletedEntry(*e) != deleted)
            continue;
        const QString n = EntryName(*e);
        // FAT overwrites the first byte of a deleted entry's name, so "gone.jpg" is looked for as
        // anything that ends in "one.jpg". Live names must match whole, and case is ignored in
        // both.
        if (deleted ? n.endsWith(name.mid(1), Qt::CaseInsensitive) : n.compare(name, Qt::CaseInsensitive) == 0)
            return e;
    }
    return nullptr;
}

// An in-memory file walked in blocks of `block` bytes.
PreviewFeed MemoryFeed(const QByteArray &bytes, int block)
{
    // The bytes are captured by value, so the feed stays usable after the caller's array is gone;
    // several tests pass a temporary.
    return [bytes, block](const ContentSink &sink) {
        ContentFeedResult r;
        for (int at = 0; at < bytes.size(); at += block) {
            // The last block may be short: 9 bytes in blocks of 4 go out as 4, 4 and 1, with 5, 1
            // and 0 bytes reported as still to come.
            const int n = qMin(block, bytes.size() - at);
            // A false return from Feed ends the walk early; the result then carries what was fed
            // and whether the walk was stopped.
            if (!r.Feed(sink, reinterpret_cast<const quint8 *>(bytes.constData()) + at, quint32(n),
                        quint64(bytes.size() - at - n)))
                break;
        }
        return r;
    };
}

// One line of the table that the fixture script writes beside each image, with the cells in the
// order of these fields.
struct Row
{
    QString name;
    qint64 size = 0;
    QByteArray sha256;
    QString preview; // raw photos: the embedded JPEG the copy starts with
};

QList<Row> ReadRows(const QString &tsv)
{
    QList<Row> rows;
    const QList<QByteArray> lines = ReadAll(tsv).split('\n');
    for (const QByteArray &line : lines) {
        // Lines with fewer than four cells are passed over, which also drops the empty piece after
        // the final newline. An ordinary file needs its empty fourth cell, that is a trailing tab,
        // to be counted.
        const QList<QByteArray> cells = line.split('\t');
        if (cells.size() < 4)
            continue;
        rows.append({QString::fromUtf8(cells[0]), cells[1].toLongLong(), cells[2], QString::fromUtf8(cells[3])});
    }
    return rows;
}

} // namespace

// Qt Test runs the slots in the order they are declared, calls a _data slot before its namesake
// and cleanup() after each row. The tests share one FAT reader and the global gApp, so a test that
// changes either has to put it back or mark the cached scan as stale.
class TstPreviewExtract : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();
    void temporaryNames_data();
    void temporaryNames();
    void countersAndOwnFiles();
    void embeddedJpegSpan_data();
    void embeddedJpegSpan();
    void embeddedJpegQuirks_data();
    void embeddedJpegQuirks();
    void embeddedPictureRead_data();
    void embeddedPictureRead();
    void embeddedPictureWritten_data();
    void embeddedPictureWritten();
    void fatFilesEqualSleuthkit_data();
    void fatFilesEqualSleuthkit();
    void failingSource();
    void signatureFinds_data();
    void signatureFinds();
    // Has to stay the last slot: it compares the images after all the other tests have read them.
    void sourcesNeverWritten();

private:
    void Scan(const QString &image, quint32 units);

    QTemporaryDir m_dir;
    QString m_images;
    // Image file name to its SHA-256, taken before the reader first opens the image.
    QHash<QString, QByteArray> m_imageSums;
    // Path of the image whose files the model holds now; empty when the next Scan() must run
    // again.
    QString m_scanned;
    FoundTreeFeed m_feed;
    // Obtained from EnsureFatReader() and given up through DeleteFatReader(), so it is not deleted
    // directly here.
    CDosPartition *m_fat = nullptr;
};

void TstPreviewExtract::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The signature tables that name a raw photo's embedded pictures.
    QVERIFY2(QFile::exists(HeaderFile()), qPrintable(HeaderFile()));
    // LoadFileHeaderRecords() takes no arguments, so the product and the path are set in gApp
    // before the call.
    gApp.Product = ProductDataRecovery;
    gApp.HeaderFilePath = HeaderFile();
    gApp.LoadFileHeaderRecords();
    QVERIFY(!gApp.ActiveHeaderList.empty());
    m_images = m_dir.filePath(QStringLiteral("images"));
    QString error;
    // A script error that speaks of something missing skips the whole class, since QSKIP in
    // initTestCase keeps the test slots from running. Any other script error is a real failure.
    if (!RunFixtureScript(QStringLiteral("make_preview_images.sh"), {m_images}, 300000, &error)) {
        if (error.contains(QLatin1String("missing")))
            QSKIP(qPrintable(error));
        QFAIL(qPrintable(error));
    }
    // The sums must be taken here, before any scan, or sourcesNeverWritten() would compare an
    // image with an already altered state of itself.
    for (const char *image : {"preview512.img", "preview4096.img"})
        m_imageSums.insert(QLatin1String(image), FileSha256(m_images + QLatin1Char('/') + QLatin1String(image)));
    m_fat = EnsureFatReader();
}

void TstPreviewExtract::cleanup()
{
    // Both markers must be back at 0 after each row, so an extraction that leaves one set is
    // reported against the row that caused it.
    QCOMPARE(int(gApp.PreviewExtractBusy), 0);
    QCOMPARE(int(gApp.PreviewReadActive), 0);
    // The index holds plain pointers to records that live on the stack of signatureFinds(). It is
    // emptied here so that a later lookup does not reach a record that is gone.
    gApp.FoundVideoIndex.clear();
}

void TstPreviewExtract::cleanupTestCase()
{
    ClearFoundModel();
    FreeGlobalDriveList();
    // SelectedDrive is a plain pointer, so it is reset once the drive list has been freed.
    gApp.SelectedDrive = nullptr;
    gApp.ImageFileMode = 0;
    DeleteFatReader();
}

void TstPreviewExtract::Scan(const QString &image, quint32 units)
{
    // The data rows come grouped by image, so a run of rows on the same volume shares a single
    // scan.
    if (m_scanned == image)
        return;
    QVERIFY(PrepareFatImageScan(*m_fat, m_feed, image, units));
    m_fat->QuickScan();
    gApp.QuickScanFlag = 0;
    // Recorded only after the scan, so when the preparation fails the next row tries again instead
    // of working on a half-filled model.
    m_scanned = image;
}

void TstPreviewExtract::temporaryNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<quint32>("id");
    QTest::addColumn<quint32>("counter");
    QTest::addColumn<QString>("expected");
    // The expected name is the id, the counter, "Scanned" and the lower-cased extension with
    // nothing between them: id 5 and counter 3 give "53". Without a dot the whole name takes the
    // extension's place.
    QTest::newRow("no dot: the whole name") << "README" << 5u << 3u << "53Scannedreadme";
    QTest::newRow(".JPEG") << "Holiday.JPEG" << 1234u << 7u << "12347Scanned.jpg";
    QTest::newRow(".TIFF") << "scan.TIFF" << 1u << 0u << "10Scanned.tif";
    QTest::newRow(".Jpg") << "a.Jpg" << 2u << 1u << "21Scanned.jpg";
    // The extension starts at the last dot, here ".c,d"; the comma in it turns into a dash, and
    // the one before the dot is dropped with the rest of the name.
    QTest::newRow("comma before the last dot") << "a,b.c,d" << 9u << 9u << "99Scanned.c-d";
    QTest::newRow("outside Latin-1") << QString::fromUtf8("写真.ж") << 4u << 2u << "42Scanned.?";
    // The last dot is the one before "/y", so the extension is "./y". Its slash turns into a dash,
    // which keeps the result a single file name that cannot climb out of the folder.
    QTest::newRow("a separator in the name stays in the folder") << "x.a/../../y" << 3u << 3u
                                                                  << "33Scanned.-y";
}

void TstPreviewExtract::temporaryNames()
{
    QFETCH(QString, name);
    QFETCH(quint32, id);
    QFETCH(quint32, counter);
    QFETCH(QString, expected);
    QCOMPARE(PreviewTempFileName(name, id, counter), expected);
}

void TstPreviewExtract::countersAndOwnFiles()
{
    // Same name and same id twice: only the running counter can make the two paths differ.
    const QString first = NewPreviewTempPath(QStringLiteral("a.jpg"), 7);
    const QString second = NewPreviewTempPath(QStringLiteral("a.jpg"), 7);
    QVERIFY(!first.isEmpty());
    QVERIFY(first != second);
    QCOMPARE(QFileInfo(first).absolutePath(), QFileInfo(second).absolutePath());

    // A link planted at the name is removed, not written through.
    const QString outside = m_dir.filePath(QStringLiteral("outside.txt"));
    {
        QFile f(outside);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("keep");
    }
    // QFile::link makes a symbolic link, so opening the name for writing without removing it first
    // would overwrite outside.txt.
    QVERIFY(QFile::link(outside, first));
    const PreviewCopyResult copy = CopyFeedToPreviewFile(MemoryFeed("new bytes", 4), 100, first);
    QVERIFY(copy.created);
    // The 9 bytes arrive as blocks of 4, 4 and 1 and stay below the limit of 100, so the limit
    // plays no part here.
    QCOMPARE(copy.written, quint64(9));
    QCOMPARE(ReadAll(outside), QByteArray("keep"));
    QVERIFY(!QFileInfo(first).isSymLink());
    QCOMPARE(ReadAll(first), QByteArray("new bytes"));
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(first).constData(), &st), 0);
    // The mask keeps the nine permission bits; 0600 lets only the owner read or write the copied
    // user data.
    QCOMPARE(int(st.st_mode & 0777), 0600);

    // A file that cannot be made: the walk still runs, nothing is written.
    const PreviewCopyResult none = CopyFeedToPreviewFile(MemoryFeed("abc", 1), 100, m_dir.filePath("no/such/x"));
    QVERIFY(!none.created);
    QCOMPARE(none.written, quint64(0));
    QCOMPARE(none.walk.fed, quint64(3));

    // An old file of ours is replaced; the limit cuts the walk.
    const PreviewCopyResult cut = CopyFeedToPreviewFile(MemoryFeed("0123456789", 3), 5, first);
    // With blocks of 3 and a limit of 5 the first block is written whole and only "34" of the
    // second, so the limit also has to cut inside a block.
    QCOMPARE(ReadAll(first), QByteArray("01234"));
    QVERIFY(cut.walk.stopped);
    QFile::remove(first);
}

void TstPreviewExtract::embeddedJpegSpan_data()
{
    QTest::addColumn<quint64>("offset");
    QTest::addColumn<quint64>("length");
    QTest::addColumn<quint32>("sector");
    QTest::addColumn<quint64>("file");
    QTest::addColumn<quint64>("bytes");
    // 99470 = 194 x 512 + 142: 194 sectors and two more from the sector
    // holding byte 4120 (24 bytes into it).
    QTest::newRow("inside, 512") << quint64(4120) << quint64(99470) << 512u << quint64(1000000)
                                 << quint64(194 * 512 + 1024 - 24);
    // 99470 holds 24 whole sectors of 4096; with two more that is 26 sectors or 106496 bytes, less
    // the 24 bytes before the picture in its first sector.
    QTest::newRow("inside, 4096") << quint64(4120) << quint64(99470) << 4096u << quint64(1000000)
                                  << quint64(24 * 4096 + 8192 - 24);
    // Rounded up to sectors the span would be 100328 bytes and end at 104448, beyond the file's
    // 100000, so it shrinks to 95880.
    QTest::newRow("cut at the file's end") << quint64(4120) << quint64(99470) << 512u << quint64(100000)
                                           << quint64(100000 - 4120);
    // A length field of all ones must neither overflow nor reach past the file: from byte 100 only
    // 4900 bytes are left.
    QTest::newRow("length past the file") << quint64(100) << quint64(0xFFFFFFFF) << 512u << quint64(5000)
                                          << quint64(4900);
    // From here on the rows expect an empty span: an offset at the end, an offset of 0, a length
    // of 0, and a sector size of 0, which must not be divided by.
    QTest::newRow("offset at the end") << quint64(5000) << quint64(10) << 512u << quint64(5000) << quint64(0);
    QTest::newRow("offset 0") << quint64(0) << quint64(10) << 512u << quint64(5000) << quint64(0);
    QTest::newRow("length 0") << quint64(10) << quint64(0) << 512u << quint64(5000) << quint64(0);
    QTest::newRow("no sector size") << quint64(10) << quint64(10) << 0u << quint64(5000) << quint64(0);
}

void TstPreviewExtract::embeddedJpegSpan()
{
    QFETCH(quint64, offset);
    QFETCH(quint64, length);
    QFETCH(quint32, sector);
    QFETCH(quint64, file);
    QFETCH(quint64, bytes);
    const EmbeddedJpegSpan span = EmbeddedJpegSpanOf(offset, length, sector, file);
    QCOMPARE(span.bytes, bytes);
    // For an empty span only the byte count is checked; its start carries no meaning.
    if (bytes)
        QCOMPARE(span.first, offset);
}

void TstPreviewExtract::embeddedJpegQuirks_data()
{
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("ERF starting 0xEE") << ".erf" << QByteArray("\xEE\xD8\xFF\xE0", 4) << QByteArray("\xFF\xD8\xFF\xE0", 4);
    // The explicit length of 4 is needed because the data begins with a zero byte, at which a
    // plain C string would end.
    QTest::newRow("MRW start marker one late") << ".mrw" << QByteArray("\x00\xD8\xFF\xE0", 4)
                                               << QByteArray("\xFF\xD8\xFF\xE0", 4);
    // The same wrong first byte as in the ERF row, but kept: the repair depends on the photo's
    // extension and not on the bytes alone.
    QTest::newRow("NEF left alone") << ".nef" << QByteArray("\xEE\xD8\xFF\xE0", 4) << QByteArray("\xEE\xD8\xFF\xE0", 4);
}

void TstPreviewExtract::embeddedJpegQuirks()
{
    QFETCH(QString, extension);
    QFETCH(QByteArray, stored);
    QFETCH(QByteArray, written);
    // The picture at byte 1000 of a 3000-byte photo, walked in odd blocks.
    QByteArray photo(3000, 'r');
    photo.replace(1000, stored.size(), stored);
    const QString path = QFileInfo(NewPreviewTempPath(QStringLiteral("x") + extension, 1)).absoluteFilePath();
    // In blocks of 333 the fourth block starts at byte 999, so the picture begins one byte into a
    // block and the writer must cut the front off that block.
    const QString jpeg = WriteEmbeddedJpegPreview(MemoryFeed(photo, 333), 1000, 600, 512, photo.size(), path);
    // Only the extension changes; the counter and id in the name stay those of the path passed in.
    QCOMPARE(jpeg, path.left(path.lastIndexOf(QLatin1Char('.')) + 1) + QLatin1String("jpg"));
    const QByteArray out = ReadAll(jpeg);
    // 600 bytes: one whole sector and two more, from byte 1000 % 512 on.
    QCOMPARE(out.size(), 512 + 1024 - 1000 % 512);
    QCOMPARE(out.left(4), written);
    // Past the first four bytes the copy must equal the photo up to byte 2048, a sector boundary,
    // so a repair may not touch or shift anything else.
    QCOMPARE(out.mid(4), photo.mid(1004, out.size() - 4));
    QFile::remove(jpeg);
    // A walk that gives none of the picture writes nothing.
    QCOMPARE(WriteEmbeddedJpegPreview(MemoryFeed(photo.left(900), 333), 1000, 600, 512, photo.size(), path),
             QString(""));
    // The first copy was removed above, so a file found here could only come from the second call,
    // whose 900 bytes end before the picture at 1000.
    QVERIFY(!QFile::exists(jpeg));
}

void TstPreviewExtract::embeddedPictureRead_data()
{
    QTest::addColumn<quint64>("offset");
    QTest::addColumn<quint64>("length");
    QTest::addColumn<quint32>("sector");
    QTest::addColumn<quint64>("firstSector");
    QTest::addColumn<quint32>("skip");
    QTest::addColumn<quint64>("readBytes");
    QTest::addColumn<bool>("allowed");
    // The first sector is 1000 / 512 = 1 and the skip 1000 % 512 = 488. The size is the whole
    // sectors in the length plus two: the skip and the leftover of the length are each less than a
    // sector, so two extra ones always hold them.
    QTest::newRow("inside a sector") << quint64(1000) << quint64(100) << 512u << quint64(1) << 488u << quint64(1024)
                                     << true;
    QTest::newRow("whole sectors") << quint64(8192) << quint64(4096) << 4096u << quint64(2) << 0u << quint64(12288)
                                   << true;
    QTest::newRow("no length: two sectors") << quint64(1) << quint64(0) << 512u << quint64(0) << 1u << quint64(1024)
                                            << true;
    // The length is 1024 below the limit because the two extra sectors count as well: the read
    // comes to exactly 1 GiB, which is still allowed. One sector more in the next row is refused.
    QTest::newRow("1 GiB") << quint64(0) << quint64(1073741824 - 1024) << 512u << quint64(0) << 0u
                           << quint64(1073741824) << true;
    QTest::newRow("above 1 GiB") << quint64(0) << quint64(1073741824 - 512) << 512u << quint64(0) << 0u
                                 << quint64(1073741824 + 512) << false;
    // The read size comes to 0x100000200 and no longer fits 32 bits; worked out in 32 bits it
    // would wrap to 512 and pass as allowed.
    QTest::newRow("largest pair") << quint64(0xffffffff) << quint64(0xffffffff) << 512u << quint64(0x7fffff) << 511u
                                  << quint64(0xffffffffull - 511 + 1024) << false;
}

void TstPreviewExtract::embeddedPictureRead()
{
    QFETCH(quint64, offset);
    QFETCH(quint64, length);
    QFETCH(quint32, sector);
    QFETCH(quint64, firstSector);
    QFETCH(quint32, skip);
    QFETCH(quint64, readBytes);
    QFETCH(bool, allowed);
    const EmbeddedPictureRead read = EmbeddedPictureReadOf(offset, length, sector);
    QCOMPARE(read.firstSector, firstSector);
    QCOMPARE(read.skip, skip);
    QCOMPARE(read.readBytes, readBytes);
    QCOMPARE(read.allowed, allowed);
    // Run for each row: without a sector size no read is allowed, whatever the offset and length.
    QVERIFY(!EmbeddedPictureReadOf(offset, length, 0).allowed);
}

// Through a walk in blocks that do not meet the sectors: the picture and
// the rest of its last sectors, cut where the file ends; the makers' quirks
// put right only when asked; nothing read once a stop was requested; a
// read above 1 GiB refused.
void TstPreviewExtract::embeddedPictureWritten_data()
{
    QTest::addColumn<quint64>("offset");
    QTest::addColumn<quint64>("length");
    QTest::addColumn<QString>("quirksOf");
    QTest::addColumn<QByteArray>("start"); // the file's bytes at the offset
    QTest::addColumn<bool>("stop");
    QTest::addColumn<int>("from");         // -2: refused; else the file's bytes written from here
    QTest::addColumn<int>("bytes");
    QTest::addColumn<QByteArray>("written"); // the written start, when it differs
    // The two sectors read cover bytes 512 to 1535; less the 488 before the offset, 536 bytes are
    // written.
    QTest::newRow("inside a sector") << quint64(1000) << quint64(100) << QString() << QByteArray() << false << 1000
                                     << 536 << QByteArray();
    // The read would run from 4608 to 5632, but the file ends at 5000, which leaves 100 bytes from
    // the offset.
    QTest::newRow("cut at the file's end") << quint64(4900) << quint64(100) << QString() << QByteArray() << false
                                           << 4900 << 100 << QByteArray();
    QTest::newRow("ERF quirk") << quint64(1024) << quint64(50) << QStringLiteral("a.erf")
                               << QByteArray("\xee\xd8\xff", 3) << false << 1024 << 1024
                               << QByteArray("\xff\xd8\xff", 3);
    QTest::newRow("ERF quirk not asked for") << quint64(1024) << quint64(50) << QString()
                                             << QByteArray("\xee\xd8\xff", 3) << false << 1024 << 1024
                                             << QByteArray();
    // The upper-case extension shows that the maker is recognised regardless of case.
    QTest::newRow("MRW quirk") << quint64(1024) << quint64(50) << QStringLiteral("b.MRW")
                               << QByteArray("\x00\xd8\xff", 3) << false << 1024 << 1024
                               << QByteArray("\xff\xd8\xff", 3);
    // Nothing to copy is not a refusal: a path still comes back, and reading it gives no bytes.
    // The stop row below expects the same.
    QTest::newRow("past the file's end") << quint64(5000) << quint64(100) << QString() << QByteArray() << false
                                         << 5000 << 0 << QByteArray();
    QTest::newRow("stop requested") << quint64(1000) << quint64(100) << QString() << QByteArray() << true << 0 << 0
                                    << QByteArray();
    // The read would take about 2 GiB. A refusal is told apart from an empty result by a null
    // path.
    QTest::newRow("above 1 GiB") << quint64(1000) << quint64(0x7fffffff) << QString() << QByteArray() << false << -2
                                 << 0 << QByteArray();
}

void TstPreviewExtract::embeddedPictureWritten()
{
    QFETCH(quint64, offset);
    QFETCH(quint64, length);
    QFETCH(QString, quirksOf);
    QFETCH(QByteArray, start);
    QFETCH(bool, stop);
    QFETCH(int, from);
    QFETCH(int, bytes);
    QFETCH(QByteArray, written);
    QByteArray file(5000, '\0');
    // i * 7 alone repeats every 256 bytes, which would make all sectors equal; the slow i / 251
    // term shifts each one, so bytes taken from a wrong sector do not match.
    for (int i = 0; i < file.size(); ++i)
        file[i] = char(i * 7 + i / 251);
    file.replace(int(offset), start.size(), start);
    gApp.ScanStopRequested = stop ? 1 : 0;
    const QString path = WriteEmbeddedPicture(MemoryFeed(file, 700), offset, length, 512, quint64(file.size()), 9,
                                              quirksOf);
    // Reset before the first check, because a failing check returns from the function and would
    // leave the stop request set for later tests.
    gApp.ScanStopRequested = 0;
    if (from == -2) {
        QVERIFY(path.isNull());
        return;
    }
    QVERIFY2(QFileInfo(path).fileName().startsWith(QLatin1Char('9'))
                 && path.endsWith(QLatin1String("Scanned.jpg")), qPrintable(path));
    QByteArray expected = file.mid(from, bytes);
    // Lays the repaired start over the file's own bytes. For rows that expect no change the array
    // is empty and this does nothing.
    expected.replace(0, written.size(), written);
    QCOMPARE(ReadAll(path), expected);
    QFile::remove(path);
}

void TstPreviewExtract::fatFilesEqualSleuthkit_data()
{
    QTest::addColumn<QString>("image");
    QTest::addColumn<quint32>("units");
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QByteArray>("sha256");
    QTest::addColumn<QString>("preview");
    // The number is the sector size in units of 512 bytes: 1 for 512 and 8 for 4096.
    for (const auto &image : {qMakePair(QStringLiteral("preview512.img"), 1u), qMakePair(QStringLiteral("preview4096.img"), 8u)}) {
        for (const Row &row : ReadRows(m_images + QLatin1Char('/') + image.first + QStringLiteral(".tsv")))
            QTest::addRow("%s, %s", qPrintable(image.first), qPrintable(row.name))
                << image.first << image.second << row.name << row.size << row.sha256 << row.preview;
    }
}

void TstPreviewExtract::fatFilesEqualSleuthkit()
{
    QFETCH(QString, image);
    QFETCH(quint32, units);
    QFETCH(QString, name);
    QFETCH(qint64, size);
    QFETCH(QByteArray, sha256);
    QFETCH(QString, preview);
    Scan(m_images + QLatin1Char('/') + image, units);
    // The fixture's one deleted file is known by its name; the other rows are looked up among the
    // live entries.
    const bool deleted = name == QLatin1String("gone.jpg");
    FoundEntry *e = ModelFile(name, deleted);
    QVERIFY2(e, qPrintable(name));
    QCOMPARE(qint64(e->size), size);
    const QString path = ExtractFatFileForPreview(*m_fat, *e, qint64(e->size), EntryName(*e));
    QVERIFY(!path.isEmpty());
    // An empty preview cell means that the copy must be the file itself, compared by its checksum.
    // Otherwise the copy must be the photo's embedded picture.
    if (preview.isEmpty()) {
        QCOMPARE(FileSha256(path), sha256);
        const QString extension = name.mid(name.lastIndexOf(QLatin1Char('.'))).toLower();
        QVERIFY2(path.endsWith(QStringLiteral("Scanned") + extension), qPrintable(path));
    } else {
        // The raw photo's embedded JPEG, read through the photo's own clusters.
        QVERIFY2(path.endsWith(QLatin1String("Scanned.jpg")), qPrintable(path));
        const QByteArray jpeg = ReadAll(path);
        const QByteArray expected = ReadAll(m_images + QLatin1Char('/') + preview);
        // Any array starts with an empty one, so an unreadable reference file would let the next
        // check pass without this line.
        QVERIFY(!expected.isEmpty());
        QVERIFY(jpeg.startsWith(expected));
        // The picture is read in whole sectors, so up to two sectors of the photo may follow it:
        // 1024 bytes on the first volume, 8192 on the second.
        QVERIFY(jpeg.size() <= expected.size() + 2 * int(units * 512));
        // Without the shortcut (a name of another kind) the photo itself.
        QFile::remove(path);
        // The name passed in, not the entry's own, decides whether the shortcut is taken, so the
        // same entry now yields the complete photo.
        const QString whole = ExtractFatFileForPreview(*m_fat, *e, qint64(e->size), QStringLiteral("photo.bin"));
        QCOMPARE(FileSha256(whole), sha256);
        QFile::remove(whole);
        return;
    }
    QFile::remove(path);
    // A limit below one cluster writes only the limit.
    const QString head = ExtractFatFileForPreview(*m_fat, *e, 100, EntryName(*e));
    const QByteArray headBytes = ReadAll(head);
    // A file shorter than 100 bytes is copied whole, hence the smaller of the two sizes.
    QCOMPARE(headBytes.size(), qMin<int>(100, int(size)));
    QFile::remove(head);
}

void TstPreviewExtract::failingSource()
{
    const QString image = m_images + QStringLiteral("/preview512.img");
    // The model must be filled while the image is still readable; only the copying is meant to
    // meet a failing source.
    Scan(image, 1);
    FoundEntry *e = ModelFile(QStringLiteral("photo.jpg"), false);
    QVERIFY(e);
    FoundEntry *raw = ModelFile(QStringLiteral("sony.ARW"), false);
    QVERIFY(raw);
    // The image gone from under the reader: every read fails. The copy
    // ends with a file of zeros (nothing the picture loader takes), the
    // raw shortcut finds no picture and the photo is copied instead.
    const QString moved = image + QStringLiteral(".away");
    QVERIFY(QFile::rename(image, moved));
    m_fat->SourcePath = QStringLiteral("/nonexistent/preview512.img");
    const QString path = ExtractFatFileForPreview(*m_fat, *e, qint64(e->size), QStringLiteral("photo.jpg"));
    const QString rawPath = ExtractFatFileForPreview(*m_fat, *raw, qint64(raw->size), QStringLiteral("sony.ARW"));
    // The image and the path go back before the results are checked, so a failed check cannot
    // leave later tests without their image.
    QVERIFY(QFile::rename(moved, image));
    m_fat->SourcePath = image;
    // Makes the next Scan() of this image prepare the reader afresh instead of relying on the
    // state left by the failed reads.
    m_scanned.clear();
    const QByteArray bytes = ReadAll(path);
    QVERIFY(bytes.count('\0') == bytes.size());
    // The shortcut would have produced a .jpg name, so .arw shows that the extraction fell back to
    // the photo itself.
    QVERIFY(rawPath.endsWith(QLatin1String(".arw")));
    QFile::remove(path);
    QFile::remove(rawPath);
}

void TstPreviewExtract::signatureFinds_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<qint64>("limit"); // -1: the find's size
    // A kind of -1 means that no movie record is entered in the index, so the find is plain
    // consecutive data.
    QTest::newRow("no record: from its start") << -1 << qint64(-1);
    QTest::newRow("kind 1") << int(VideoMdatAttached) << qint64(-1);
    QTest::newRow("kind 2") << int(VideoDataFirstAt500) << qint64(-1);
    QTest::newRow("kind 4") << int(VideoMdatAttachedAt500) << qint64(-1);
    QTest::newRow("kind 5") << int(VideoDataFirst) << qint64(-1);
    QTest::newRow("no record, a limit") << -1 << qint64(5000);
    // A joined movie is put together from parts lying apart, and the limit of 5000 is expected to
    // be ignored for it; the row above shows the same limit cutting a plain find.
    QTest::newRow("kind 5, the limit does not cut a joined movie") << int(VideoDataFirst) << qint64(5000);
}

void TstPreviewExtract::signatureFinds()
{
    QFETCH(int, kind);
    QFETCH(qint64, limit);
    if (QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty())
        QSKIP("ffprobe missing");
    const QByteArray movie = Ffmpeg({QStringLiteral("testsrc=size=640x480:rate=25"), QStringLiteral("-t"),
                                     QStringLiteral("4"), QStringLiteral("-c:v"), QStringLiteral("mpeg4"),
                                     QStringLiteral("-q:v"), QStringLiteral("2")},
                                    m_dir.filePath(QStringLiteral("movie.mp4")));
    // Four seconds at this quality are expected to exceed 200000 bytes; anything smaller is taken
    // as a failed ffmpeg run, not as a fault in the extraction.
    if (movie.size() < 200000)
        QSKIP("ffmpeg could not make the movie");
    LaidMovie laid = LayMovieParts(movie, kind);
    QVERIFY(!laid.image.isEmpty());
    const QString disk = m_dir.filePath(QStringLiteral("disk.img"));
    {
        QFile f(disk);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(f.write(laid.image), qint64(laid.image.size()));
    }
    // Taken before the reader opens the disk, for the comparison at the end of the test.
    const QByteArray diskSum = FileSha256(disk);
    QVERIFY(SelectFatDiskImage(*m_fat, disk, laid.image.size() / 512));
    // The reader now points at this disk, so the cached scan of a FAT image no longer holds.
    m_scanned.clear();
    // The index keeps the address of laid.record, so laid has to outlive the extraction below.
    if (kind != -1)
        gApp.FoundVideoIndex.insert(laid.record.videoKey, &laid.record);

    FoundEntry e{};
    // Built by hand instead of by a scan; the braces zero the fields not set below, so the entry
    // has no name and the file name is passed separately.
    e.id = 2;
    e.parentId = 1;
    e.fsKind = FsFat;
    e.attributes = kAttrFile;
    e.entryFlags = kEntryRemnantOrSignature;
    // Counted in sectors of 512 bytes, so the find begins at byte 51200 of the disk.
    e.location = 100;
    e.size = quint64(movie.size());
    // Must equal the key used for the index above, since it is the entry's only tie to its movie
    // record.
    e.rawKey = laid.record.videoKey;
    QVERIFY(IsSignatureScanFind(e));
    const QString path = ExtractFatFileForPreview(*m_fat, e, limit < 0 ? qint64(e.size) : limit,
                                                  QStringLiteral("movie.mp4"));
    const QByteArray copied = ReadAll(path);
    // Only the plain find is cut, to its first 5000 bytes. Such a fragment is no complete movie,
    // so ffprobe is asked only in the other branch.
    if (limit >= 0 && kind == -1) {
        QCOMPARE(copied, laid.expected.left(int(limit)));
    } else {
        QCOMPARE(copied, laid.expected);
        QProcess probe;
        probe.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"),
                                                QStringLiteral("-show_entries"), QStringLiteral("format=duration"),
                                                QStringLiteral("-of"), QStringLiteral("csv=p=0"), path});
        QVERIFY(probe.waitForFinished(60000));
        QCOMPARE(probe.exitCode(), 0);
        // The source runs 4 seconds; the margin allows for rounding, while a copy whose header
        // cannot be read gives no such duration.
        QVERIFY(probe.readAllStandardOutput().trimmed().toDouble() > 3.5);
    }
    QFile::remove(path);

    // A find that runs past the disk's end: what the disk still holds.
    e.rawKey = 0;
    // Three sectors before the end only 1536 of the 10000 bytes exist; the copy must hold exactly
    // these, without padding.
    e.location = quint64(laid.image.size() / 512 - 3);
    e.size = 10000;
    const QString tail = ExtractFatFileForPreview(*m_fat, e, qint64(e.size), QStringLiteral("tail.bin"));
    QCOMPARE(ReadAll(tail), laid.image.right(3 * 512));
    QFile::remove(tail);
    QCOMPARE(FileSha256(disk), diskSum);
}

void TstPreviewExtract::sourcesNeverWritten()
{
    for (auto it = m_imageSums.cbegin(); it != m_imageSums.cend(); ++it)
        QCOMPARE(FileSha256(m_images + QLatin1Char('/') + it.key()), it.value());
}

// The guiless main creates a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(TstPreviewExtract)
#include "tst_preview_extract.moc"
