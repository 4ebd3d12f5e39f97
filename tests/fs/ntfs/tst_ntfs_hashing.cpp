// Hashing NTFS files while the quick scan runs, against The Sleuth Kit: every
// file of real images (resident, plain, sparse, LZNT1, deleted, empty,
// 512- and 4096-byte sectors, a file in a thousand runs behind an attribute
// list) hashed with all fifteen algorithms equals Qt's digests of `icat`'s
// output, and md5sum/sha256sum of it. Then the rules around it (which files
// are hashed, when nothing is stored) and the split camera-video walk on a
// hand-made movie.
#include "core/FileHashTable.h"
#include "core/FileHashing.h"
#include "core/GlobalApp.h"
#include "fs/common/FoundFileHashing.h"
#include "fs/common/SplitVideoFeed.h"
#include "fs/ntfs/NTFileSys.h"
#include "model/FileTypeView.h"
#include "model/FoundModel.h"

#include "CameraMovie.h"
#include "HashOracle.h"
#include "NtfsFileOracle.h"
#include "NtfsImage.h"
#include "TestPaths.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>

using namespace ntfsoracle;

namespace {

// Puts the five hashing switches into a known state, so a row that set the system-file rule, the
// load flag or a stop can't influence the next one. An empty list also clears
// HashDuringScanningOn, which is how hashingRules keeps the scan itself from filling the table.
void SetHashing(const QList<quint8> &codes)
{
    gApp.HashAlgorithmList = codes;
    gApp.HashDuringScanningOn = codes.isEmpty() ? 0 : 1;
    gApp.IgnoreSystemFilesHashOn = 0;
    gApp.ScanInfoLoadActive = 0;
    gApp.ScanStopRequested = 0;
}

// More than one entry can be indexed under an id, so folders and entries at the extension level of
// the type view are passed over and the first one left is taken. Null means that the scan found no
// such file, and the caller has to check for it.
FoundEntry *ModelFile(quint32 id)
{
    for (FoundEntry *e : gApp.FoundIdIndex.values(id))
        if (!IsFolderEntry(*e) && e->typeState != kTypeLevelExtension)
            return e;
    return nullptr;
}

} // namespace

class TstNtfsHashing : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void quickScanHashesEqualIcat_data();
    void quickScanHashesEqualIcat();
    void hashingRules_data();
    void hashingRules();
    void splitCameraVideo_data();
    void splitCameraVideo();
    void scanImagePrintsValues();

private:
    bool Scan(const QString &image);
    // The images, the cut copy and the movie all lie here. QTemporaryDir removes the folder with
    // the test object, so no row has to delete its files.
    QTemporaryDir m_dir;
    QMap<QString, QString> m_images; // row name -> image
};

// Builds the three images once for the whole run. A QSKIP in here makes Qt Test skip all test
// functions, so a machine without icat reports skips and not failures.
void TstNtfsHashing::initTestCase()
{
    if (QStandardPaths::findExecutable(QStringLiteral("icat")).isEmpty())
        QSKIP("icat (sleuthkit) missing");
    struct Fixture
    {
        const char *name;
        QStringList args;
    };
    const Fixture fixtures[] = {
        {"content 512", {QStringLiteral("make_ntfs_content.sh"), QStringLiteral("512")}},
        {"content 4096", {QStringLiteral("make_ntfs_content.sh"), QStringLiteral("4096")}},
        {"fragmented", {QStringLiteral("make_ntfs_fragmented.sh"), QStringLiteral("48"), QStringLiteral("4"),
                        QStringLiteral("5000")}},
    };
    for (const Fixture &f : fixtures) {
        // The row name doubles as folder name with its space replaced: "content 512" gives
        // content_512. The images need separate folders because each is called ntfs.img.
        const QString folder = m_dir.filePath(QString::fromLatin1(f.name).replace(QLatin1Char(' '), QLatin1Char('_')));
        QDir().mkpath(folder);
        // The folder goes between the script and the script's own arguments: the first fixture
        // runs bash with the script's path, the folder and then 512.
        QStringList args{FixtureScript(f.args[0]), folder};
        args += f.args.mid(1);
        QProcess make;
        make.start(QStringLiteral("bash"), args);
        // -1 waits without a limit; the default of QProcess would give up after 30 seconds, which
        // building an image may exceed.
        QVERIFY(make.waitForFinished(-1));
        // Exit code 77 tells that the image can't be built on this machine, which is a skip. Any
        // other code but 0 is a failure, shown with the script's error output.
        if (make.exitCode() == 77)
            QSKIP(qPrintable(QStringLiteral("fixture not buildable here: ") + make.readAllStandardError()));
        QVERIFY2(make.exitCode() == 0, make.readAllStandardError().constData());
        m_images[QString::fromLatin1(f.name)] = folder + QStringLiteral("/ntfs.img");
    }
}

// Qt Test calls this before each data row. Tests that want other codes than the full set call
// SetHashing again themselves.
void TstNtfsHashing::init()
{
    ClearFoundModel();
    EnsureNtfsReader();
    SetHashing(AllHashCodes());
    gApp.ReadErrorCount = 0;
}

// Also runs after a failed row. The reader drops its scan data while it still exists and is
// deleted after that; the null check covers a row that ends without a reader.
void TstNtfsHashing::cleanup()
{
    SetHashing({});
    FileHashTable.Free();
    if (gApp.NtfsReader)
        gApp.NtfsReader->ResetScanData();
    DeleteNtfsReader();
    ClearFoundModel();
}

// The quick scan of the program's reader over an image, as the scan thread runs it.
bool TstNtfsHashing::Scan(const QString &image)
{
    NTFileSys *reader = gApp.NtfsReader;
    reader->InitScanState();
    if (!OpenNtfsImage(*reader, image))
        return false;
    // The flag is up just while QuickScan runs. An image that doesn't open returns earlier and
    // leaves both flags as they were.
    gApp.QuickScanFlag = 1;
    gApp.DeepScanFlag = 0;
    reader->QuickScan();
    gApp.QuickScanFlag = 0;
    // A scan that finds nothing counts as failed, so the tests don't go on with an empty model.
    return gApp.FoundFileCount > 0;
}

void TstNtfsHashing::quickScanHashesEqualIcat_data()
{
    QTest::addColumn<QString>("image");
    QTest::addColumn<QString>("onlyFile"); // the fragmented image: its large file only
    // Qt Test calls the data functions after initTestCase, so m_images is already filled here.
    QTest::newRow("512-byte sectors") << m_images.value(QStringLiteral("content 512")) << QString();
    QTest::newRow("4096-byte sectors") << m_images.value(QStringLiteral("content 4096")) << QString();
    QTest::newRow("1009 runs, attribute list") << m_images.value(QStringLiteral("fragmented"))
                                               << QStringLiteral("large.bin");
}

void TstNtfsHashing::quickScanHashesEqualIcat()
{
    QFETCH(QString, image);
    QFETCH(QString, onlyFile);
    QVERIFY(Scan(image));
    const QVector<OracleFile> files = ListFiles(image);
    // Guards the loops below, which would compare nothing and pass on an empty listing. The
    // fragmented image has to list nine files as well, though just one of them is compared with
    // icat.
    QVERIFY(files.size() >= 9);

    // Every listed file has its one record, and nothing else has one.
    QSet<quint32> listed;
    for (const OracleFile &f : files)
        listed.insert(f.inode);
    // Covers the second half of the rule: a record whose id is outside the listing fails here. The
    // first half, one record per listed file, is checked in the loop below through StoredFor.
    for (FileHashRecord *r = FileHashTable.head; r; r = r->next)
        QVERIFY2(listed.contains(quint32(r->id)), qPrintable(QString::number(r->id)));

    int checked = 0;
    for (const OracleFile &f : files) {
        if (!onlyFile.isEmpty() && !f.path.endsWith(onlyFile))
            continue;
        const QByteArray content = RunBytes(QStringLiteral("icat"), {image, QString::number(f.inode)});
        // StoredFor gives one list of code and digest pairs for each record with this id, so a
        // size of 1 means one record, and stored[0] holds its values.
        const auto stored = StoredFor(f.inode);
        QVERIFY2(stored.size() == 1, qPrintable(f.path));
        QCOMPARE(stored[0].size(), 15);
        for (int i = 0; i < 15; ++i) {
            // The codes run from 1 to 15 in ascending order, so slot i holds code i + 1. The
            // indices HashMd5 - 1 and HashSha256 - 1 below rest on this.
            QCOMPARE(stored[0][i].first, quint8(i + 1));
            QVERIFY2(stored[0][i].second == QtHex(content, quint8(i + 1)),
                     qPrintable(f.path + QStringLiteral(" code ") + QString::number(i + 1)));
        }
        // The coreutils digests of the same bytes.
        const QString pipe = QStringLiteral("icat '%1' %2 | %3").arg(image).arg(f.inode);
        // The path and the record number are already filled in; the remaining place marker takes
        // the tool's name, so one text serves both commands.
        const QByteArray md5 = RunBytes(QStringLiteral("bash"), {QStringLiteral("-c"), pipe.arg(QStringLiteral("md5sum"))});
        const QByteArray sha = RunBytes(QStringLiteral("bash"), {QStringLiteral("-c"), pipe.arg(QStringLiteral("sha256sum"))});
        // The tools print lower-case hex followed by a file name. The first 32 digits (MD5) or 64
        // digits (SHA-256) are taken and raised to the upper case that the table holds.
        QCOMPARE(stored[0][HashMd5 - 1].second, md5.left(32).toUpper());
        QCOMPARE(stored[0][HashSha256 - 1].second, sha.left(64).toUpper());
        ++checked;
    }
    // Fails when onlyFile matches no listed path, which would otherwise pass without one
    // comparison.
    QVERIFY(checked >= 1);
}

// The rows carry these values as int, a type Qt Test columns take without a metatype declaration;
// hashingRules casts back for its switch.
enum RuleCase {
    TwoCodesOneRecord,
    SameFileAppends,
    SystemFileNotHashed,
    NoCodeReadsNothing,
    LoadReadsNothing,
    ResidentValueExactly,
    UnreadableSectorNoValue,
    StopMidFileNoValue,
    StopAfterLastPieceKeepsValue,
};

void TstNtfsHashing::hashingRules_data()
{
    QTest::addColumn<int>("rule");
    QTest::addColumn<QString>("file");
    QTest::newRow("two codes: one record, list order") << int(TwoCodesOneRecord) << "docs/big.bin";
    QTest::newRow("same file again: appended") << int(SameFileAppends) << "docs/big.bin";
    QTest::newRow("system file, ignored: filed, not hashed") << int(SystemFileNotHashed) << "docs/big.bin";
    QTest::newRow("no code: nothing read") << int(NoCodeReadsNothing) << "docs/big.bin";
    QTest::newRow("scan information loading: nothing read") << int(LoadReadsNothing) << "docs/big.bin";
    QTest::newRow("resident value: exactly its bytes") << int(ResidentValueExactly) << "docs/report.txt";
    QTest::newRow("unreadable sector: no value") << int(UnreadableSectorNoValue) << "docs/big.bin";
    QTest::newRow("stop mid-file: no value") << int(StopMidFileNoValue) << "comp/c_notes.txt";
    QTest::newRow("stop after the last piece: value") << int(StopAfterLastPieceKeepsValue) << "docs/report.txt";
}

void TstNtfsHashing::hashingRules()
{
    QFETCH(int, rule);
    QFETCH(QString, file);
    const QString image = m_images.value(QStringLiteral("content 512"));
    // The scan itself hashes nothing here; the rows hash one file.
    SetHashing({});
    QVERIFY(Scan(image));
    quint32 inode = 0;
    // The record number found for the path then selects the model entry, icat's output and the
    // stored record alike.
    for (const OracleFile &f : ListFiles(image))
        inode = f.path == file ? f.inode : inode;
    FoundEntry *entry = ModelFile(inode);
    QVERIFY(entry);
    const QByteArray content = RunBytes(QStringLiteral("icat"), {image, QString::number(inode)});
    NTFileSys &reader = *gApp.NtfsReader;
    // Emptied before the two codes are switched on, so whatever the checks find in the table comes
    // from the calls of the case itself.
    FileHashTable.Free();
    SetHashing({HashMd5, HashSha256});

    switch (RuleCase(rule)) {
    case TwoCodesOneRecord:
    case SameFileAppends: {
        reader.HashFoundFile(entry, 2);
        // The second call has to extend the record and not open another: one record then holds
        // MD5, SHA-256, MD5, SHA-256.
        if (rule == SameFileAppends)
            reader.HashFoundFile(entry, 2);
        reader.HashFoundFile(entry, 1); // only mode 2 hashes
        const auto stored = StoredFor(inode);
        QCOMPARE(stored.size(), 1);
        QList<QPair<quint8, QByteArray>> expected{{HashMd5, QtHex(content, HashMd5)},
                                                  {HashSha256, QtHex(content, HashSha256)}};
        if (rule == SameFileAppends)
            expected += expected;
        QCOMPARE(stored[0], expected);
        QCOMPARE(FileHashTable.head->parentId, qint32(entry->parentId));
        QCOMPARE(FileHashTable.head->attributes, entry->attributes);
        QCOMPARE(FileHashTable.head->fsKind, quint8(FsNtfs));
        break;
    }
    case SystemFileNotHashed:
    case NoCodeReadsNothing:
    case LoadReadsNothing: {
        // Filing again as the scan files: every read would fail and count.
        entry->typeParentId = 0;
        reader.SourcePath = m_dir.filePath(QStringLiteral("missing.img"));
        if (rule == SystemFileNotHashed) {
            entry->detailFlags |= 0x80;
            gApp.IgnoreSystemFilesHashOn = 1;
        } else if (rule == NoCodeReadsNothing) {
            // HashDuringScanningOn stays 1 here, so the empty list alone has to prevent the read.
            gApp.HashAlgorithmList.clear();
        } else {
            gApp.ScanInfoLoadActive = 1;
        }
        // Cleared last, so the count covers the one filing call below. That typeParentId is set
        // again afterwards proves that the call did its filing and left out just the hashing.
        gApp.ReadErrorCount = 0;
        reader.GroupNoExtensionFiles(entry);
        QVERIFY(entry->typeParentId != 0);
        QVERIFY(!FileHashTable.head);
        QCOMPARE(gApp.ReadErrorCount.load(), 0u);
        // The same file when the system mark is not ignored: hashed (and
        // the failed reads leave it without a value).
        if (rule == SystemFileNotHashed) {
            gApp.IgnoreSystemFilesHashOn = 0;
            reader.GroupNoExtensionFiles(entry);
            // Errors now show that the reader did try the file, so the count of 0 before was due
            // to the system mark and not to a call that reads nothing in any case.
            QVERIFY(gApp.ReadErrorCount.load() > 0);
            QVERIFY(!FileHashTable.head);
        }
        break;
    }
    case ResidentValueExactly: {
        QByteArray fed;
        // Collects the fed bytes, so that length and content can be compared directly. A resident
        // value lies inside its MFT record, where a wrong length would bring in other bytes of the
        // record.
        const ContentFeedResult r = reader.FeedFileToHash(*entry, [&fed](const quint8 *d, quint32 n) {
            fed.append(reinterpret_cast<const char *>(d), int(n));
            return true;
        });
        QVERIFY(r.Whole());
        QCOMPARE(fed, content);
        QCOMPARE(quint64(fed.size()), entry->size);
        reader.HashFoundFile(entry, 2);
        // SHA-256 is second in the code list, hence slot 1. value() gives an empty default when
        // the record is missing, so the comparison fails instead of indexing out of range.
        QCOMPARE(StoredFor(inode).value(0).value(1).second, QtHex(content, HashSha256));
        break;
    }
    case UnreadableSectorNoValue: {
        // A copy of the image cut in the middle of the file's data.
        const QString cut = m_dir.filePath(QStringLiteral("cut.img"));
        QFile::remove(cut);
        QVERIFY(QFile::copy(image, cut));
        qint64 dataSector = 0;
        QVERIFY(reader.FirstRunSector(*entry, &dataSector));
        QFile f(cut);
        // Leaves 100 KiB of the data readable. With the first run at sector 2000 the copy would
        // end at 2000 * 512 + 102400 = 1126400 bytes, and reads past that fail.
        QVERIFY(f.open(QIODevice::ReadWrite) && f.resize(dataSector * 512 + 100 * 1024));
        f.close();
        reader.SourcePath = cut;
        gApp.ReadErrorCount = 0;
        // The callback accepts each piece, so a feed that isn't whole is due to the sectors and
        // not to a refusal here.
        const ContentFeedResult r = reader.FeedFileToHash(*entry, [](const quint8 *, quint32) { return true; });
        QVERIFY(r.unreadableSectors > 0 && !r.Whole());
        // A digest of the readable part would look like any other value, so nothing at all may be
        // stored.
        reader.HashFoundFile(entry, 2);
        QVERIFY(!FileHashTable.head);
        QVERIFY(gApp.ReadErrorCount.load() > 0);
        break;
    }
    case StopMidFileNoValue:
    case StopAfterLastPieceKeepsValue: {
        // The stop is seen after the first piece: a compressed file has one
        // piece per 16-cluster unit, a resident one a single piece.
        gApp.ScanStopRequested = 1;
        reader.HashFoundFile(entry, 2);
        // One check serves both rows: a record exists exactly when the first piece was also the
        // last.
        QCOMPARE(FileHashTable.head != nullptr, rule == StopAfterLastPieceKeepsValue);
        gApp.ScanStopRequested = 0;
        if (rule == StopMidFileNoValue) {
            // Without the stop the compressed file hashes as icat reads it.
            QVERIFY(entry->entryFlags & kEntryCompressedOrFatChain);
            reader.HashFoundFile(entry, 2);
            QCOMPARE(StoredFor(inode).value(0).value(0).second, QtHex(content, HashMd5));
        }
        break;
    }
    }
}

// A block is 4096 bytes: 8 sectors of 512 or one of 4096. gap 6 with mdatBack 1 puts the box 6 - 1
// = 5 blocks after the file's start, while block 6 is looked at first. The u suffixes are needed
// because Qt Test checks each value against the type of its column.
void TstNtfsHashing::splitCameraVideo_data()
{
    QTest::addColumn<quint32>("sectorBytes");
    QTest::addColumn<int>("gap");      // blocks from the file's start to the expected box
    QTest::addColumn<int>("mdatBack"); // blocks the box lies before that
    QTest::addColumn<quint32>("mdatSize");
    QTest::addColumn<quint32>("skipSize");
    QTest::addColumn<bool>("split"); // else the file is fed as one piece
    QTest::newRow("box where expected") << 512u << 6 << 0 << 9000u << 0u << true;
    QTest::newRow("box 8 sectors before: second probe") << 512u << 6 << 1 << 9000u << 0u << true;
    // 8292 is two blocks and 100 bytes, so this box ends inside its third block; the 8192 of the
    // next row ends exactly on a block border.
    QTest::newRow("skip box after the box") << 512u << 6 << 1 << 8292u << 3000u << true;
    QTest::newRow("box of whole blocks") << 512u << 6 << 0 << 8192u << 0u << true;
    QTest::newRow("4096-byte sectors") << 4096u << 6 << 1 << 9000u << 500u << true;
    QTest::newRow("box size 0: one piece") << 512u << 6 << 0 << 0u << 0u << false;
    // The probes go back block by block from the expected place. Five of them reach 0 to 4 blocks
    // back, so a box 5 blocks back is just missed.
    QTest::newRow("no box within five probes: one piece") << 512u << 9 << 5 << 9000u << 0u << false;
    // The movie starts at cluster 4, so a gap of -2 expects the box at cluster 2, in front of the
    // file.
    QTest::newRow("candidate before the file: one piece") << 512u << -2 << 0 << 9000u << 0u << false;
}

void TstNtfsHashing::splitCameraVideo()
{
    QFETCH(quint32, sectorBytes);
    QFETCH(int, gap);
    QFETCH(int, mdatBack);
    QFETCH(quint32, mdatSize);
    QFETCH(quint32, skipSize);
    QFETCH(bool, split);
    const CameraMovie movie = MakeCameraMovie(sectorBytes, gap, mdatBack, mdatSize, skipSize);
    const QString path = m_dir.filePath(QStringLiteral("movie.img"));
    QFile f(path);
    // The rows share movie.img, so it is truncated first; otherwise a longer image of an earlier
    // row would leave its tail behind.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(movie.image) == movie.image.size());
    f.close();

    // A removable NTFS volume image; the movie found by its content at
    // cluster 4 (one block a cluster).
    NTFileSys &reader = *gApp.NtfsReader;
    reader.InitScanState();
    const std::u16string text(reinterpret_cast<const char16_t *>(path.utf16()), size_t(path.size()));
    reader.SetReadContext(0, 1, text.c_str(), sectorBytes / 512);
    // Counted in the image's own sectors. The cluster stays at 4096 bytes in all rows, 8 sectors
    // of 512 or 1 of 4096, which keeps the movie's blocks and the clusters in step.
    reader.VolumeSectors = movie.image.size() / sectorBytes;
    reader.SectorsPerCluster = quint16(4096 / sectorBytes);
    reader.HashLogSourceKind = 4;
    reader.HashLogRemovable = 1;
    // Made by hand and not part of the found model. The id 77 is the key under which StoredFor
    // finds the values.
    FoundEntry e{};
    e.id = 77;
    e.parentId = 5;
    e.attributes = kAttrFile;
    e.fsKind = FsNtfs;
    e.entryFlags = kEntryRemnantOrSignature;
    // Together with rawDetail this selects the split walk. Clearing detailFlags alone, as done
    // further down, is enough to get the contiguous read.
    e.detailFlags = 0x40;
    e.rawDetail = 1;
    e.location = 4;
    e.size = movie.size;
    SetHashing({HashSha256});
    reader.HashFoundFile(&e, 2);
    // Without a usable box the digest must be that of the bytes as they lie on the volume; storing
    // nothing would fail the row too.
    const QByteArray expected = split ? movie.expected : movie.whole;
    QCOMPARE(StoredFor(77).value(0).value(0).second, QtHex(expected, HashSha256));

    // Without the camera code the same entry is one contiguous piece.
    FileHashTable.Free();
    // The table was freed just before because hashing the same id again appends, and slot 0 would
    // still show the first digest.
    e.detailFlags = 0;
    reader.HashFoundFile(&e, 2);
    QCOMPARE(StoredFor(77).value(0).value(0).second, QtHex(movie.whole, HashSha256));
}

// The developer tool's --hash: each file's values after the listing.
void TstNtfsHashing::scanImagePrintsValues()
{
    const QString tool = qEnvironmentVariable("SX_SCAN_IMAGE");
    if (tool.isEmpty())
        QSKIP("scan_image is not built");
    const QString image = m_images.value(QStringLiteral("content 4096"));
    QProcess run;
    // md5 is asked for in lower case but printed as MD5, the form in which the lookups below
    // expect it.
    run.start(tool, {QStringLiteral("--fs"), QStringLiteral("ntfs"), QStringLiteral("--mode"), QStringLiteral("quick"),
                     QStringLiteral("--hash"), QStringLiteral("md5,SHA-256"), image});
    QVERIFY(run.waitForFinished(-1));
    QCOMPARE(run.exitCode(), 0);
    QMap<QString, QString> printed; // "<algorithm> <path>" -> hex
    for (const QString &line : QString::fromUtf8(run.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const QStringList cols = line.split(QLatin1Char('\t'));
        // A value line has four columns split by tabs: the word hash, the algorithm, the hex
        // digits and the path. Other output lines are passed over.
        if (cols.size() == 4 && cols[0] == QLatin1String("hash"))
            printed.insert(cols[1] + QLatin1Char(' ') + cols[3], cols[2]);
    }
    const QVector<OracleFile> files = ListFiles(image);
    // Two algorithms give two lines a file, so nine files make 18. The exact count also catches a
    // value printed for something outside the listing.
    QCOMPARE(printed.size(), 2 * files.size());
    for (const OracleFile &f : files) {
        const QByteArray content = RunBytes(QStringLiteral("icat"), {image, QString::number(f.inode)});
        QCOMPARE(printed.value(QStringLiteral("MD5 ") + f.path).toLatin1(), QtHex(content, HashMd5));
        QCOMPARE(printed.value(QStringLiteral("SHA-256 ") + f.path).toLatin1(), QtHex(content, HashSha256));
    }
    // An algorithm name the tool must refuse with exit code 2. The QProcess can be started again
    // because the first run has finished.
    run.start(tool, {QStringLiteral("--fs"), QStringLiteral("ntfs"), QStringLiteral("--mode"), QStringLiteral("quick"),
                     QStringLiteral("--hash"), QStringLiteral("crc32"), image});
    QVERIFY(run.waitForFinished(-1));
    QCOMPARE(run.exitCode(), 2);
}

// The guiless main needs no display. The .moc include after it is required because the Q_OBJECT
// class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TstNtfsHashing)
#include "tst_ntfs_hashing.moc"
