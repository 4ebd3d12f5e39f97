// The photo repair engine's frame: dispatch of a file by its suffix with the
// clean-up that separates one file from the next, a repair run's work folder,
// the work-file services (listing outputs, copying work files, positioned
// reads, emptying temporary subfolders) and the buffered reader the scans
// read through.
#include "photo_repair/engine/JpgRepair.h"
#include "photo_repair/engine/PhotoRoads.h"
#include "photo_repair/engine/RepairFileReader.h"
#include "photo_repair/engine/RepairRun.h"
#include "photo_repair/engine/RepairState.h"
#include "photo_repair/engine/SaveFile.h"
#include "photo_repair/raw_previews/RawRoutes.h"

#include "platform/PrivateTempFolder.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Holds only the messages of the running test row, because init() clears it before each one. That
// is what lets a check count messages, as fileThatCannotBeOpened does.
QStringList gLog;
// Null until initTestCase stores the handler it replaced. Collect can already be called before
// that assignment is done, which is why it tests the pointer.
QtMessageHandler gPrevious = nullptr;

// The engine's log is kept for the checks; everything else goes on to
// QtTest (and the guards), which report it against the test function.
void Collect(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // The category is compared by content, not by pointer, and a null category falls through to
    // the previous handler.
    if (context.category && QByteArray(context.category) == "sx.photo_repair")
        gLog << message;
    else if (gPrevious)
        gPrevious(type, context, message);
}

// Which road the engine took, read from its log.
QString RoadInLog()
{
    // One entry goes in per matching log line, so an engine that took two roads gives "JPEG,HEIC"
    // and one that ran a road twice gives "JPEG,JPEG". Neither equals a single expected name. No
    // matching line gives an empty string.
    QStringList roads;
    for (const QString &line : gLog) {
        if (line.contains(QLatin1String("JPEG repair")))
            roads << QStringLiteral("JPEG");
        else if (line.contains(QLatin1String("HEIC repair")))
            roads << QStringLiteral("HEIC");
    }
    return roads.join(QLatin1Char(','));
}

// What the test route saw when it ran.
struct RouteCall
{
    // The fields are copies taken during the call. By the time RepairFile returns, its clean-up
    // has closed the file and emptied the current name, so a test could no longer read them from
    // the state.
    QString path;
    qint64 fileSize = -1;
    bool fileOpen = false;
    QString suffix;
    QString currentName;
};
QVector<RouteCall> gRouteCalls;

// Stands in for a real extractor under the suffix XYZ. The call is recorded before the work folder
// is looked at, so a test that has none still sees that the route ran.
void TestExtractor(jpg_repair &engine, const QString &path)
{
    gRouteCalls.append({path, engine.FileSize, RepairState::CurrentFile && RepairState::CurrentFile->isOpen(),
                        RepairState::CurrentSuffix, RepairState::CurrentFileName});
    // Writes one preview, as the extractors do.
    if (RepairState::WorkFolder.isEmpty())
        return;
    // For "cam.XYZ" the complete base name is "cam", giving "cam_1.jpg", the output
    // repairOneFileByRoad expects.
    const QString name = QFileInfo(path).completeBaseName() + QStringLiteral("_1.jpg");
    QFile out(RepairState::WorkFolder + QLatin1Char('/') + name);
    // The name is listed only after all 7 bytes were accepted, so a listed output has a file
    // behind it.
    if (out.open(QIODevice::WriteOnly) && out.write("preview") == 7)
        RepairState::OutputNames << name;
}

// A file that cannot be opened gives an empty array, which differs from any real digest. Comparing
// with a hash taken earlier therefore also catches a file that has vanished.
QByteArray Sha256(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex();
}

// Opening with WriteOnly truncates, so an existing file of that name is replaced. The result is
// true only when every byte was accepted.
bool WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Leaves something in every per-file field the clean-up must empty.
void DirtyPerFileState()
{
    // Head and tail point at the same node, a valid list of one element. The nodes are allocated
    // with new and handed over to the state; nothing in this function keeps or frees them.
    auto *segment = new MarkerSegment;
    segment->marker = 0xFFD8;
    RepairState::SegmentList = RepairState::SegmentListTail = segment;
    auto *stray = new StrayMarker;
    RepairState::StrayMarkerList = RepairState::StrayMarkerListTail = stray;
    RepairState::ThumbnailFound = 1;
    RepairState::UseTempFile = 1;
    // The clean value of this field is 1, as CheckPerFileStateClean shows, so 0 is the dirty value
    // here, the reverse of the flags around it.
    RepairState::DqtNoMatch = 0;
    RepairState::DhtSegmentCount = 3;
    RepairState::DqtTableCount = 2;
    RepairState::DqtPrefix0[0] = 9;
    RepairState::DqtPrefix1[0] = 9;
    RepairState::DhtReplacementLength = 420;
    RepairState::RepairedFileName = QStringLiteral("r");
    RepairState::RepairedFilePath = QStringLiteral("r");
    RepairState::Thumbnail1Name = QStringLiteral("t");
    RepairState::Thumbnail1Path = QStringLiteral("t");
    RepairState::TempFilePath = QStringLiteral("t");
    RepairState::CurrentFileName = QStringLiteral("/x");
}

// Covers what must not pass from one file to the next. CurrentSuffix and CurrentFileSize are left
// out because tests read them after the clean-up, and OutputNames because it carries the result. A
// failing check returns from this helper only: the test is marked as failed, but its caller
// carries on.
void CheckPerFileStateClean()
{
    QVERIFY(!RepairState::SegmentList && !RepairState::SegmentListTail);
    QVERIFY(!RepairState::StrayMarkerList && !RepairState::StrayMarkerListTail);
    QVERIFY(!RepairState::CurrentFile);
    QCOMPARE(RepairState::InputPath, QString());
    QCOMPARE(RepairState::CurrentFileName, QString());
    QCOMPARE(RepairState::RepairedFileName, QString());
    QCOMPARE(RepairState::RepairedFilePath, QString());
    QCOMPARE(RepairState::Thumbnail1Name, QString());
    QCOMPARE(RepairState::Thumbnail1Path, QString());
    QCOMPARE(RepairState::TempFilePath, QString());
    QCOMPARE(RepairState::ThumbnailFound, 0);
    QCOMPARE(RepairState::UseTempFile, 0);
    QCOMPARE(RepairState::DqtNoMatch, 1);
    QCOMPARE(RepairState::DhtSegmentCount, 0);
    QCOMPARE(RepairState::DqtTableCount, 0);
    QCOMPARE(int(RepairState::DqtPrefix0[0]), 0);
    QCOMPARE(int(RepairState::DqtPrefix1[0]), 0);
    QCOMPARE(RepairState::DhtReplacementLength, 0);
}

// Records every write with the position it was made at.
class PieceRecorder : public QIODevice
{
public:
    // Start position and size of every write, in the order made.
    QVector<QPair<qint64, qint64>> pieces;
    QByteArray data;

protected:
    // The base class requires a read function. This device is only written to, so reading reports
    // an error.
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *bytes, qint64 size) override
    {
        // QIODevice moves its position after writeData returns, so pos() is still the start of
        // this piece. With pieces of 952 and 1024 bytes the entries are (0, 952) and (952, 1024),
        // and data grows to 1976.
        pieces.append({pos(), size});
        if (data.size() < pos() + size)
            data.resize(int(pos() + size));
        memcpy(data.data() + pos(), bytes, size_t(size));
        return size;
    }
};

} // namespace

// The test functions share one temporary folder for the whole run, so a file made by one row is
// still there for the next unless it is removed. The engine's state is global and shared as well;
// init() resets it before every row.
class TstPhotoEngine : public QObject
{
    Q_OBJECT

    QTemporaryDir dir_;

    // Replaces a file of the same name. The default content is only the first four bytes of a
    // JPEG, enough for tests that need a file to exist but no picture in it.
    QString Make(const QString &name, const QByteArray &bytes = QByteArray("\xFF\xD8\xFF\xE0", 4))
    {
        const QString path = dir_.filePath(name);
        WriteFile(path, bytes);
        return path;
    }

private slots:
    void initTestCase()
    {
        gPrevious = qInstallMessageHandler(Collect);
        // The route is added once, in upper case, and stays for all tests. The rows "scan.XYZ" and
        // "scan.xyz" both have to reach it.
        RawPreviewRoutes().append({QStringLiteral("XYZ"), TestExtractor});
    }

    void init()
    {
        RepairState::Reset();
        gLog.clear();
        gRouteCalls.clear();
    }

    void stateStartsEmpty()
    {
        // Every field is dirtied first, so the checks prove that Reset empties them and do not
        // merely see values that were never set. The abort flag and the output names are dirtied
        // separately because DirtyPerFileState leaves them alone.
        DirtyPerFileState();
        RepairState::AbortRequested = 1;
        RepairState::OutputNames << QStringLiteral("x");
        RepairState::Reset();
        CheckPerFileStateClean();
        QCOMPARE(RepairState::AbortRequested.load(), 0);
        QVERIFY(RepairState::OutputNames.isEmpty());
    }

    // --- Dispatch by suffix ---------------------------------------------------

    void repairFileRoutesBySuffix_data()
    {
        QTest::addColumn<QString>("name");
        // The expected road as RoadInLog spells it, or "XYZ" for the test route. An empty string
        // means that no road may be logged and the route may not be called.
        QTest::addColumn<QString>("road");
        QTest::newRow("JPG") << "photo.JPG" << "JPEG";
        QTest::newRow("jpeg") << "photo.jpeg" << "JPEG";
        QTest::newRow("jpg") << "photo.jpg" << "JPEG";
        // RepairFile takes JPEG suffixes only in certain spellings: "JPG", "jpg" and "jpeg" have a
        // road, "Jpg" and "JpEg" have none. HEIC is taken in mixed case too, as the "Heic" row
        // shows.
        QTest::newRow("Jpg: no road") << "photo.Jpg" << "";
        QTest::newRow("JpEg: no road") << "photo.JpEg" << "";
        QTest::newRow("gif") << "x.gif" << "";
        QTest::newRow("no suffix") << "noSuffix" << "";
        QTest::newRow("jpg inside the name") << "x.jpg.bak" << "";
        QTest::newRow("heif") << "x.heif" << "HEIC";
        QTest::newRow("HEIC") << "x.HEIC" << "HEIC";
        QTest::newRow("Heic") << "x.Heic" << "HEIC";
        QTest::newRow("route row") << "scan.XYZ" << "XYZ";
        QTest::newRow("route row, lower case") << "scan.xyz" << "XYZ";
    }

    void repairFileRoutesBySuffix()
    {
        QFETCH(QString, name);
        QFETCH(QString, road);
        const QByteArray bytes(1234, 'x');
        const QString path = Make(name, bytes);
        DirtyPerFileState();
        // DirtyPerFileState does not touch InputPath, so it is set here. Without this the later
        // check that it was emptied would prove nothing.
        RepairState::InputPath = path;
        jpg_repair engine;
        engine.RepairFile(path);

        if (road == QLatin1String("XYZ")) {
            QCOMPARE(RoadInLog(), QString());
            QCOMPARE(gRouteCalls.size(), 1);
            QCOMPARE(gRouteCalls[0].path, path);
            // These values were captured inside the route, so they show that the size was set and
            // the file opened before the extractor was called, not just at some point during the
            // repair.
            QCOMPARE(gRouteCalls[0].fileSize, qint64(bytes.size()));
            QVERIFY(gRouteCalls[0].fileOpen);
            // The suffix keeps the spelling of the file name: "scan.xyz" gives "xyz" although the
            // route is registered as "XYZ".
            QCOMPARE(gRouteCalls[0].suffix, QFileInfo(name).suffix());
        } else {
            QCOMPARE(RoadInLog(), road);
            QVERIFY(gRouteCalls.isEmpty());
        }
        // Both sizes outlive the clean-up that empties the other per-file fields.
        QCOMPARE(engine.FileSize, qint64(bytes.size()));
        QCOMPARE(RepairState::CurrentFileSize, qint64(bytes.size()));
        CheckPerFileStateClean();
    }

    void fileThatCannotBeOpened_data()
    {
        QTest::addColumn<QString>("name");
        // All four names end in .XYZ, a suffix that has a route. If a failed opening were ignored,
        // the route would run and leave a call in gRouteCalls.
        QTest::newRow("missing") << "missing.XYZ";
        QTest::newRow("folder") << "folder.XYZ";
        QTest::newRow("fifo") << "fifo.XYZ";
        QTest::newRow("unreadable") << "locked.XYZ";
    }

    void fileThatCannotBeOpened()
    {
        QFETCH(QString, name);
        const QString path = dir_.filePath(name);
        if (name.startsWith(QLatin1String("folder")))
            QDir().mkpath(path);
        // The owner may read this pipe, so a refusal cannot come from its permissions. A plain
        // blocking open for reading would wait for a writer that never comes, and the test would
        // hang instead of failing.
        if (name.startsWith(QLatin1String("fifo")))
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        if (name.startsWith(QLatin1String("locked"))) {
            // File permissions do not stop root from reading, so under root this row could not
            // produce the failure it is about.
            if (::geteuid() == 0)
                QSKIP("root reads every file");
            Make(name);
            QFile(path).setPermissions(QFileDevice::WriteOwner);
        }
        DirtyPerFileState();
        RepairState::InputPath = path;
        jpg_repair engine;
        engine.RepairFile(path);
        QVERIFY(gRouteCalls.isEmpty());
        // Counted before RepairOneFile is called below, so the single message belongs to
        // RepairFile alone.
        QVERIFY(gLog.filter(QStringLiteral("error")).size() == 1);
        CheckPerFileStateClean();

        const RepairOutcome outcome = RepairOneFile(path);
        QCOMPARE(int(outcome.status), int(RepairOutcome::Status::CannotOpen));
        QVERIFY(!outcome.reason.isEmpty());
        QVERIFY(gRouteCalls.isEmpty());
    }

    // The engine's positions are 32-bit signed: one byte less than 2 GiB is
    // repaired, 2 GiB is refused without a byte read (sparse files).
    void twoGibibytesAreRefused_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("taken");
        QTest::newRow("2 GiB - 1") << qint64(0x7FFFFFFF) << true;
        QTest::newRow("2 GiB") << qint64(0x80000000) << false;
        // The low 32 bits of 0x100000005 are 5. A size cut down to 32 bits before the comparison
        // would look like a five-byte file and be accepted.
        QTest::newRow("4 GiB + 5 (wraps to 5)") << qint64(0x100000005) << false;
    }

    void twoGibibytesAreRefused()
    {
        QFETCH(qint64, size);
        QFETCH(bool, taken);
        const QString path = dir_.filePath(QStringLiteral("big.XYZ"));
        QFile f(path);
        // Resizing sets the length without writing any content, so on a file system with sparse
        // files these sizes take almost no disk space.
        QVERIFY(f.open(QIODevice::WriteOnly) && f.resize(size));
        f.close();
        QVERIFY(BeginRepairRun());
        const RepairOutcome outcome = RepairOneFile(path);
        QCOMPARE(gRouteCalls.size(), taken ? 1 : 0);
        QCOMPARE(int(outcome.status), int(taken ? RepairOutcome::Status::Ran : RepairOutcome::Status::TooLarge));

        // The limit is checked on both ways in: RepairOneFile above and RepairFile called directly
        // here. The first part may have recorded a call, so the list is emptied before counting
        // again.
        gRouteCalls.clear();
        RepairState::InputPath = path;
        jpg_repair engine;
        engine.RepairFile(path);
        QCOMPARE(gRouteCalls.size(), taken ? 1 : 0);
        CheckPerFileStateClean();
        QFile::remove(path);
    }

    // --- A repair run ---------------------------------------------------------

    void runPreparesAndEmptiesTheWorkFolder()
    {
        QVERIFY(BeginRepairRun());
        const QString work = RepairState::WorkFolder;
        QCOMPARE(work, platform::PrivateTempFolder() + QStringLiteral("/RepairedFiles"));
        QVERIFY(WriteFile(work + QStringLiteral("/old.jpg"), "old"));
        QVERIFY(QDir().mkpath(work + QStringLiteral("/Thumbnail Repaired")));
        QVERIFY(WriteFile(work + QStringLiteral("/Thumbnail Repaired/old_[T1].jpg"), "old"));
        // From here on the run fields get values that differ from those a new run must set, for
        // example RunMode 0 against 2 and RepairLoopActive 0 against 1. A field that
        // BeginRepairRun skipped would therefore show up below.
        RepairState::AbortRequested = 1;
        RepairState::RepairLoopActive = 0;
        RepairState::RunMode = 0;
        RepairState::SkipAll = 1;
        RepairState::FolderCancelled = 1;
        RepairState::InvalidFileCount = 4;
        SaveFile save;
        RepairState::OutputPath = work + QStringLiteral("/old.jpg");
        // Only files that exist are recorded, so this depends on old.jpg having been written
        // above. The record is what the second BeginRepairRun has to drop.
        save.AppendOutputRecord(RepairState::OutputPath, QStringLiteral("old.jpg"), 1, 1, 1, 0, 0);
        QVERIFY(RepairState::OutputRecords);

        QVERIFY(BeginRepairRun());
        QCOMPARE(RepairState::WorkFolder, work);
        QVERIFY(!QFile::exists(work + QStringLiteral("/old.jpg")));
        QVERIFY(!QFile::exists(work + QStringLiteral("/Thumbnail Repaired/old_[T1].jpg")));
        // The files inside are gone, but the subfolder itself stays.
        QVERIFY(QFileInfo(work + QStringLiteral("/Thumbnail Repaired")).isDir());
        QCOMPARE(RepairState::AbortRequested.load(), 0);
        QCOMPARE(RepairState::RepairLoopActive, 1);
        QCOMPARE(RepairState::RunMode, 2);
        QCOMPARE(RepairState::SkipAll, 0);
        QCOMPARE(RepairState::FolderCancelled, 0);
        QCOMPARE(RepairState::InvalidFileCount, 0);
        QVERIFY(!RepairState::OutputRecords && !RepairState::OutputRecordsTail);
        EndRepairRun();
        QCOMPARE(RepairState::RepairLoopActive, 0);
    }

    void repairOneFileByRoad_data()
    {
        QTest::addColumn<QString>("name");
        // Ran says only that a road was taken. It does not promise an output, as most rows expect
        // an empty list with it.
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("outputs");
        using S = RepairOutcome::Status;
        QTest::newRow("JPEG: no picture in it") << "a.jpg" << int(S::Ran) << QStringList();
        // RepairFile itself takes no road for "Jpg", yet the outcome here is Ran and not NoRoad.
        // The suffix test behind RepairOneFile is wider than the dispatch in RepairFile.
        QTest::newRow("Jpg: JPEG road, no spelling the engine takes") << "a.Jpg" << int(S::Ran) << QStringList();
        QTest::newRow("HEIC: not recognised") << "a.heic" << int(S::Ran) << QStringList();
        QTest::newRow("NEF: nothing in it") << "a.NEF" << int(S::Ran) << QStringList();
        QTest::newRow("gif") << "a.gif" << int(S::NoRoad) << QStringList();
        QTest::newRow("empty JPEG") << "empty.jpg" << int(S::Ran) << QStringList();
        QTest::newRow("route row") << "cam.XYZ" << int(S::Ran) << QStringList{"cam_1.jpg"};
    }

    void repairOneFileByRoad()
    {
        QFETCH(QString, name);
        QFETCH(int, status);
        QFETCH(QStringList, outputs);
        const QString path = Make(name, name.startsWith(QLatin1String("empty")) ? QByteArray() : QByteArray(10, 'x'));
        QVERIFY(BeginRepairRun());
        // A leftover name must disappear from both the outcome and the global list. It is added
        // after BeginRepairRun, so only RepairOneFile can have removed it.
        RepairState::OutputNames << QStringLiteral("left from the last file");
        const RepairOutcome outcome = RepairOneFile(path);
        QCOMPARE(int(outcome.status), status);
        QCOMPARE(outcome.outputNames, outputs);
        QCOMPARE(RepairState::OutputNames, outputs);
        for (int i = 0; i < outputs.size(); ++i) {
            QCOMPARE(outcome.outputPaths[i], RepairState::WorkFolder + QLatin1Char('/') + outputs[i]);
            QVERIFY(QFile::exists(outcome.outputPaths[i]));
        }
        if (name.endsWith(QLatin1String(".XYZ"))) {
            QCOMPARE(gRouteCalls.size(), 1);
            QCOMPARE(gRouteCalls[0].path, QFileInfo(path).absoluteFilePath());
            // The current name carries a leading slash: "cam.XYZ" is seen by the route as
            // "/cam.XYZ".
            QCOMPARE(gRouteCalls[0].currentName, QLatin1Char('/') + name);
        }
        QCOMPARE(RepairState::CurrentSuffix, QFileInfo(name).suffix());
        CheckPerFileStateClean();
    }

    void sampleRepairRoads()
    {
        QVERIFY(BeginRepairRun());
        const QString jpegSample = Make(QStringLiteral("sample.jpg"));
        const QString heicSample = Make(QStringLiteral("sample.heic"));
        using S = RepairOutcome::Status;
        QCOMPARE(int(RepairOneFileWithSample(jpegSample, Make(QStringLiteral("d.jpg"))).status), int(S::Ran));
        // The suffixes differ in spelling, heic for the sample and HEIF for the damaged file, but
        // belong to the same road. The four-byte sample holds no usable structure, so the road
        // runs and explains in its reason why it could not go on.
        const RepairOutcome heic = RepairOneFileWithSample(heicSample, Make(QStringLiteral("d.HEIF")));
        QCOMPARE(int(heic.status), int(S::Ran));
        QVERIFY2(heic.reason.startsWith(QLatin1String("The sample matches no camera profile this repair knows: it "
                                                      "has 0 coded slices and its boxes in neither known order")),
                 qPrintable(heic.reason));
        // A sample of one format cannot serve a file of the other, and that is reported as NoRoad.
        // The next check has a matching pair but no damaged file, which gives CannotOpen.
        QCOMPARE(int(RepairOneFileWithSample(jpegSample, Make(QStringLiteral("d.heic"))).status), int(S::NoRoad));
        QCOMPARE(int(RepairOneFileWithSample(jpegSample, dir_.filePath(QStringLiteral("gone.jpg"))).status),
                 int(S::CannotOpen));
        QVERIFY(!PhotoRoadAvailable(QStringLiteral("XYZ"), true));
    }

    // --- Work-file services -----------------------------------------------------

    void copyWorkFileInPieces_data()
    {
        QTest::addColumn<int>("fileBytes");
        QTest::addColumn<qint64>("copyLength");
        QTest::addColumn<QList<qint64>>("pieces");
        // The odd remainder is copied first and whole blocks of 1024 follow: 3000 = 952 + 1024 +
        // 1024. Without a remainder there is no empty first piece, as the 2048 row shows.
        QTest::newRow("3000") << 5000 << qint64(3000) << QList<qint64>{952, 1024, 1024};
        QTest::newRow("2048") << 5000 << qint64(2048) << QList<qint64>{1024, 1024};
        QTest::newRow("1024") << 5000 << qint64(1024) << QList<qint64>{1024};
        QTest::newRow("5") << 5000 << qint64(5) << QList<qint64>{5};
        QTest::newRow("0") << 5000 << qint64(0) << QList<qint64>{};
        QTest::newRow("negative") << 5000 << qint64(-1) << QList<qint64>{};
        // Of the 1500 bytes the first piece takes 952, leaving 548 for a block of 1024. The short
        // piece is written as it is and the copy ends there.
        QTest::newRow("file shorter than said") << 1500 << qint64(3000) << QList<qint64>{952, 548};
        // A size of -1 means that the work file is not created at all.
        QTest::newRow("no file") << -1 << qint64(3000) << QList<qint64>{};
    }

    void copyWorkFileInPieces()
    {
        QFETCH(int, fileBytes);
        QFETCH(qint64, copyLength);
        QFETCH(QList<qint64>, pieces);
        QByteArray content(qMax(fileBytes, 0), Qt::Uninitialized);
        // The i / 256 term keeps the pattern from repeating every 256 bytes. Byte 0 is 0 and byte
        // 1024 is 4, so a block copied from the wrong place does not pass for the right one.
        for (int i = 0; i < content.size(); ++i)
            content[i] = char(i * 7 + i / 256);
        RepairState::OutputPath = dir_.filePath(QStringLiteral("work.jpg"));
        // The rows share one path. Without the removal the "no file" row would find the file of
        // the row before it.
        QFile::remove(RepairState::OutputPath);
        if (fileBytes >= 0)
            QVERIFY(WriteFile(RepairState::OutputPath, content));
        RepairState::CopyLength = copyLength;
        PieceRecorder out;
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.seek(0);
        SaveFile().CopyWorkFile(out);
        qint64 at = 0;
        QCOMPARE(out.pieces.size(), pieces.size());
        for (int i = 0; i < pieces.size(); ++i) {
            // Each piece must start where the previous one ended, so gaps, overlaps and reordering
            // fail even if the total length is right.
            QCOMPARE(out.pieces[i].first, at);
            QCOMPARE(out.pieces[i].second, pieces[i]);
            at += pieces[i];
        }
        QCOMPARE(out.data, content.left(int(at)));
    }

    void appendOutputRecordListsExistingFiles()
    {
        const QString made = Make(QStringLiteral("made.jpg"));
        SaveFile save;
        // The text is not the bare file name, which shows that OutputNames and the record take the
        // text as passed. The second call names a file that does not exist and must leave neither
        // a name nor a record.
        save.AppendOutputRecord(made, QStringLiteral("/made.jpg    (Invalid File)"), 7, 1, 2, 3, 4);
        save.AppendOutputRecord(dir_.filePath(QStringLiteral("never-written.jpg")), QStringLiteral("x"), 8, 1, 1, 1, 1);
        QCOMPARE(RepairState::OutputNames, QStringList{QStringLiteral("/made.jpg    (Invalid File)")});
        const OutputRecord *r = RepairState::OutputRecords;
        QVERIFY(r && r == RepairState::OutputRecordsTail && !r->next);
        QCOMPARE(r->path, made);
        QCOMPARE(r->text, QStringLiteral("/made.jpg    (Invalid File)"));
        QCOMPARE(r->recordNumber, 7);
        QCOMPARE(int(r->outputCount), 1);
        QCOMPARE(int(r->slotCount), 2);
        QCOMPARE(int(r->resultCode), 3);
        QCOMPARE(int(r->writerFlag), 4);

        // A tail that is not the last record: the list is left alone.
        OutputRecord stray;
        RepairState::OutputRecordsTail->next = &stray;
        save.AppendOutputRecord(made, QStringLiteral("again"), 9, 0, 0, 0, 0);
        // The link has to be cut before FreeOutputRecords walks the list: stray lives on the stack
        // and must not be freed.
        RepairState::OutputRecordsTail->next = nullptr;
        QCOMPARE(RepairState::OutputNames.size(), 1);
        FreeOutputRecords();
        QVERIFY(!RepairState::OutputRecords && !RepairState::OutputRecordsTail);
    }

    void readAtZeroFillsAndPositions()
    {
        const QByteArray bytes("0123456789");
        const QString path = Make(QStringLiteral("ten.bin"), bytes);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QBuffer buffer;
        buffer.setData(bytes);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        // Both devices are needed because they differ at the edges: QFile accepts a seek past the
        // end, while a read-only QBuffer refuses it. ReadAt must give the same result either way.
        for (QIODevice *device : {static_cast<QIODevice *>(&file), static_cast<QIODevice *>(&buffer)}) {
            char out[6];
            // The buffer is filled with 0xAA before the reads that check for zeros, so a zero
            // found afterwards was written by ReadAt and was not there by chance.
            memset(out, 0xAA, sizeof out);
            // Only three bytes remain from position 7, so "789" is followed by three zeros. The
            // return value is 1 even here, and also for positions wholly outside the file, so it
            // does not tell a caller how much was read.
            QCOMPARE(ReadAt(*device, 7, out, 6), 1);
            QCOMPARE(QByteArray(out, 6), QByteArray("789\0\0\0", 6));
            memset(out, 0xAA, sizeof out);
            QCOMPARE(ReadAt(*device, 50, out, 6), 1);
            QCOMPARE(QByteArray(out, 6), QByteArray(6, 0));
            memset(out, 0xAA, sizeof out);
            QCOMPARE(ReadAt(*device, -3, out, 6), 1);
            QCOMPARE(QByteArray(out, 6), QByteArray(6, 0));
            QCOMPARE(ReadAt(*device, 3, out, 1), 1);
            // Reading one byte at 3 leaves the device at 4. The position moves with the read and
            // is not restored.
            QCOMPARE(device->pos(), qint64(4));
        }
    }

    void resultSubfolders_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("folder");
        QTest::newRow("repaired") << "/a.jpg" << "JPG" << "";
        // The marker is [T followed by at least one digit and ]. "[T12]" counts, while "[T]" is
        // treated as an ordinary repaired file.
        QTest::newRow("thumbnail") << "/a_[T1].jpg" << "JPG" << "Thumbnail Repaired/";
        QTest::newRow("thumbnail 12") << "/a_[T12].jpg" << "jpeg" << "Thumbnail Repaired/";
        QTest::newRow("no digits") << "/a_[T].jpg" << "JPG" << "";
        QTest::newRow("HEIC") << "a.heic" << "HEIC" << "HEIC_Repaired/";
        QTest::newRow("heif") << "a.heic" << "heif" << "HEIC_Repaired/";
        QTest::newRow("RAW preview") << "a_1.jpg" << "NEF" << "";
    }

    void resultSubfolders()
    {
        QFETCH(QString, name);
        QFETCH(QString, suffix);
        QFETCH(QString, folder);
        QCOMPARE(ResultSubfolder(name, suffix), folder);
        RepairState::WorkFolder = QStringLiteral("/w");
        // Leading slashes of the name are dropped before joining: "/a_[T1].jpg" becomes
        // "/w/Thumbnail Repaired/a_[T1].jpg". The name is copied first because remove() changes
        // the string it is called on.
        QCOMPARE(ResultFilePath(name, suffix), QStringLiteral("/w/") + folder + QString(name).remove(QRegularExpression(QStringLiteral("^/+"))));
    }

    // --- The private temporary folder and its cleaner -----------------------------

    void privateFolderIsTheProcesss()
    {
        const QString folder = platform::PrivateTempFolder();
        QVERIFY(!folder.isEmpty());
        QCOMPARE(folder, platform::PrivateTempFolder());
        QCOMPARE(QFileInfo(folder).absolutePath(), QDir(QDir::tempPath()).absolutePath());
        struct stat st;
        // lstat does not follow links, so a symbolic link that points to a folder would fail the
        // S_ISDIR check.
        QCOMPARE(::lstat(QFile::encodeName(folder).constData(), &st), 0);
        QVERIFY(S_ISDIR(st.st_mode));
        QCOMPARE(int(st.st_mode & 0777), 0700);
        QCOMPARE(DefaultWorkFolder(), folder + QStringLiteral("/RepairedFiles"));
        QCOMPARE(BrandTempFolder(), folder + QStringLiteral("/Vorlith"));
    }

    void removeTempSubfolderUnlinksFilesOnly()
    {
        const QString brand = BrandTempFolder();
        QVERIFY(QDir().mkpath(brand + QStringLiteral("/sub/deeper")));
        QVERIFY(WriteFile(brand + QStringLiteral("/temp.jpg"), "t"));
        QVERIFY(WriteFile(brand + QStringLiteral("/.hidden"), "h"));
        QVERIFY(WriteFile(brand + QStringLiteral("/sub/b.jpg"), "b"));
        QVERIFY(WriteFile(brand + QStringLiteral("/sub/deeper/c.jpg"), "c"));
        // Outside files reached through a link, a link to a folder and a hard
        // link keep their content: nothing is followed, opened or shortened.
        QTemporaryDir outside;
        const QString precious = outside.filePath(QStringLiteral("precious.jpg"));
        QVERIFY(WriteFile(precious, QByteArray(5000, 'p')));
        QVERIFY(WriteFile(outside.filePath(QStringLiteral("kept.jpg")), "k"));
        const QByteArray hash = Sha256(precious);
        QVERIFY(QFile::link(precious, brand + QStringLiteral("/link.jpg")));
        QVERIFY(QFile::link(outside.path(), brand + QStringLiteral("/sub/folderlink")));
        // The file system may refuse a hard link, so failure is remembered and reported at the end
        // instead of failing the test. The hash check still covers the symbolic link.
        const bool hardLinked = ::link(QFile::encodeName(precious).constData(),
                                       QFile::encodeName(brand + QStringLiteral("/hard.jpg")).constData()) == 0;

        RemoveTempSubfolder(QStringLiteral("Vorlith"));

        QVERIFY(QFileInfo(brand).isDir());
        QVERIFY(QFileInfo(brand + QStringLiteral("/sub/deeper")).isDir());
        QDir walk(brand);
        // Hidden is needed to see .hidden if it were left behind, and System to see links whose
        // target is gone. Only the folder may remain.
        QCOMPARE(walk.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("sub")});
        QCOMPARE(QDir(brand + QStringLiteral("/sub")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("deeper")});
        QVERIFY(QDir(brand + QStringLiteral("/sub/deeper")).isEmpty());
        QCOMPARE(Sha256(precious), hash);
        QVERIFY(QFile::exists(outside.filePath(QStringLiteral("kept.jpg"))));
        if (!hardLinked)
            qWarning("no hard link here: the shortening check was skipped");
    }

    void removeTempSubfolderStaysInside_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("empty") << "";
        QTest::newRow("dot") << ".";
        QTest::newRow("parent") << "..";
        // %1 stands for the name of the outside folder and %2 for its full path. Both are known
        // only at run time and are filled in by the test.
        QTest::newRow("up and out") << "../%1";
        QTest::newRow("down, up and out") << "Vorlith/../../%1";
        QTest::newRow("absolute") << "%2";
    }

    void removeTempSubfolderStaysInside()
    {
        QFETCH(QString, name);
        // This folder lies directly in the temporary directory, next to the private one. That
        // makes "../" plus its name a path that really reaches it.
        QTemporaryDir beside(QDir::tempPath() + QStringLiteral("/outside-XXXXXX"));
        const QString victim = beside.filePath(QStringLiteral("x.jpg"));
        QVERIFY(WriteFile(victim, "keep"));
        const QString inRoot = platform::PrivateTempFolder() + QStringLiteral("/root.jpg");
        const QString inBrand = BrandTempFolder() + QStringLiteral("/b.jpg");
        // "Vorlith/../../%1" passes through this folder, so it must exist for the path to resolve
        // at all.
        QVERIFY(QDir().mkpath(BrandTempFolder()));
        QVERIFY(WriteFile(inRoot, "r"));
        QVERIFY(WriteFile(inBrand, "b"));
        RemoveTempSubfolder(QString(name)
                                .replace(QLatin1String("%1"), QFileInfo(beside.path()).fileName())
                                .replace(QLatin1String("%2"), beside.path()));
        QVERIFY(QFile::exists(victim));
        // The empty name and "." would mean the private folder itself. These two files show that
        // neither it nor the subfolder in it was emptied.
        QVERIFY(QFile::exists(inRoot));
        QVERIFY(QFile::exists(inBrand));
        QFile::remove(inRoot);
    }

    void removeTempSubfolderOnAFileOrLink()
    {
        const QString base = platform::PrivateTempFolder();
        QVERIFY(WriteFile(base + QStringLiteral("/plain"), "p"));
        // A name that is a plain file, not a folder, is unlinked itself. For a link below, the
        // link goes and the folder behind it stays untouched.
        RemoveTempSubfolder(QStringLiteral("plain"));
        QVERIFY(!QFile::exists(base + QStringLiteral("/plain")));

        QTemporaryDir outside;
        QVERIFY(WriteFile(outside.filePath(QStringLiteral("o.jpg")), "o"));
        QVERIFY(QFile::link(outside.path(), base + QStringLiteral("/linked")));
        RemoveTempSubfolder(QStringLiteral("linked"));
        // isSymLink looks at the link itself, whereas an existence test would follow it to the
        // target.
        QVERIFY(!QFileInfo(base + QStringLiteral("/linked")).isSymLink());
        QVERIFY(QFile::exists(outside.filePath(QStringLiteral("o.jpg"))));
        RemoveTempSubfolder(QStringLiteral("never-made")); // nothing to do
    }

    // --- Buffered reader -----------------------------------------------------------

    // Windows of 4 KiB over 100 KB: every read, inside, across windows, before
    // 0 and past the end, gives the file's bytes and zeros outside.
    void readerGivesTheFileAndZerosOutside()
    {
        QByteArray bytes(100000, Qt::Uninitialized);
        // The fixed seed gives the same bytes, positions and lengths on every run, so a failure
        // can be repeated.
        QRandomGenerator rng(7);
        for (char &c : bytes)
            c = char(rng.bounded(256));
        // The last byte is fixed so that the Find checks at the end of the file have a known
        // answer: FF at 99999, and no 00 before position 100000.
        bytes[99999] = char(0xFF);
        QBuffer buffer(&bytes);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        RepairFileReader reader(&buffer, 4096);
        // The plain model the reader is compared with. The cast to quint8 keeps bytes from 0x80 up
        // from turning negative. A pair that starts at 99999 is FF followed by an outside zero, so
        // 0xFF00.
        auto expected = [&](qint64 pos) { return pos < 0 || pos >= bytes.size() ? 0 : quint8(bytes[int(pos)]); };
        // The positions sit on the edges: a pair at 4095 takes its second byte from beyond the
        // first 4096, one at 99999 runs over the end, and 1 << 40 does not fit in 32 bits.
        for (qint64 pos : {qint64(-2), qint64(0), qint64(4095), qint64(4096), qint64(70000), qint64(99999),
                           qint64(100000), qint64(1) << 40}) {
            QCOMPARE(reader.Byte(pos), expected(pos));
            QCOMPARE(reader.Pair(pos), quint16(expected(pos) << 8 | expected(pos + 1)));
        }
        for (int i = 0; i < 300; ++i) {
            // Positions run from -5000 to 104999. Every tenth read may be up to 19999 bytes long
            // and so span several windows; the others stay below 80, and a length of 0 can occur.
            const qint64 pos = qint64(rng.bounded(110000)) - 5000;
            const qint64 len = rng.bounded(i % 10 == 0 ? 20000 : 80);
            QByteArray got(int(len), char(0xAA));
            reader.Read(pos, got.data(), len);
            for (qint64 k = 0; k < len; ++k)
                QCOMPARE(quint8(got[int(k)]), expected(pos + k));
        }
        // Every FF of the file, found window by window.
        qint64 p = 0;
        int found = 0;
        // Find returns its end argument when nothing matches, which ends the loop. The step past
        // each hit is needed, or the same byte would be found again.
        while ((p = reader.Find(p, bytes.size() + 10, 0xFF)) < bytes.size() + 10) {
            QCOMPARE(quint8(bytes[int(p)]), quint8(0xFF));
            ++found;
            ++p;
        }
        QCOMPARE(found, int(bytes.count(char(0xFF))));
        // An empty range finds nothing and returns its end, even though the byte at that position
        // would match.
        QCOMPARE(reader.Find(99999, 99999, 0xFF), qint64(99999));
        QCOMPARE(reader.Find(99999, 100000, 0xFF), qint64(99999));
        // Zeros outside the file count as matches too: the last real byte is FF, so the first 00
        // is found at 100000, one past the data.
        QCOMPARE(reader.Find(bytes.size() - 1, bytes.size() + 5, 0x00), qint64(bytes.size()));
    }

    void currentFileReaderFollowsTheCurrentFile()
    {
        auto first = std::make_unique<QBuffer>();
        // The literal is split because the f of "first" is a hexadecimal digit and would otherwise
        // be read as part of the \xD8 escape.
        first->setData("\xFF\xD8" "first");
        QVERIFY(first->open(QIODevice::ReadOnly));
        RepairState::SetCurrentFile(std::move(first));
        QCOMPARE(CurrentFileReader().Pair(0), quint16(0xFFD8));
        auto second = std::make_unique<QBuffer>();
        second->setData("\xFF\xD9");
        QVERIFY(second->open(QIODevice::ReadOnly));
        RepairState::SetCurrentFile(std::move(second));
        // The same position was read from the first buffer just before. An answer of 0xFFD8 would
        // mean the reader still served bytes it had kept from the old file.
        QCOMPARE(CurrentFileReader().Pair(0), quint16(0xFFD9));
        QCOMPARE(CurrentFileReader().Size(), qint64(2));
        RepairState::CloseCurrentFile();
        // With no current file the reader stays usable and gives zeros, as it does outside a file.
        QCOMPARE(CurrentFileReader().Pair(0), quint16(0));
    }
};

QTEST_GUILESS_MAIN(TstPhotoEngine)
#include "tst_photo_engine.moc"
