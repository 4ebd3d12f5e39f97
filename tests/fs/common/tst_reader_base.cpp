// The readers' base: the read paths (device through the dispatcher, image
// file) with their failed-read counting and zero fill, the source taken from
// a drive record, the restore's source check, and what every reader's
// initialisation releases, and the running mark a scan start sets; the
// source the readers' type dispatch reads through. A read into a buffer
// holding anything leaves the same bytes as one into a cleared buffer.
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "disk/SectorEngines.h"
#include "fs/common/FileSystemReader.h"
#include "fs/common/ReaderDispatch.h"
#include "fs/common/ReaderLoop.h"
#include "fs/common/ReaderThread.h"
#include "fs/common/ScanInfoSource.h"
#include "fs/common/ScanRequest.h"
#include "fs/fat/CexFAT.h"
#include "fs/fat/DosPartition.h"
#include "fs/ntfs/NTFileSys.h"
#include "signatures/engine/RawTypeDispatch.h"

#include "MemoryDisk.h"
#include "SignalFromThread.h"

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <memory>
#include <set>

namespace {

class Reader : public FileSystemReader
{
public:
    using FileSystemReader::CheckRestoredSource;
    using FileSystemReader::TakeVolumeSource;
};

// 64 sectors of 512 bytes; byte i of sector s holds (s * 7 + i) & 0xFF.
QByteArray Pattern(int sectors)
{
    QByteArray bytes(sectors * 512, 0);
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(((i / 512) * 7 + i % 512) & 0xFF);
    return bytes;
}

// A loaded image engine over `bytes` that reads sector by sector and stops
// at the first sector of `bad` or at the end of its data: what it read
// before stays, the failing sector gets half its bytes, the rest of the
// request is left as the caller's buffer held it.
class FailingImage final : public SectorEngines
{
public:
    QByteArray bytes;
    std::set<qint64> bad;
    bool IsImageLoaded() override { return true; }
    quint32 ForensicReadSectors(const QString &, qint64 lba, void *buffer, quint32 count) override
    {
        auto *out = static_cast<char *>(buffer);
        for (quint32 done = 0; done < count; done += 512) {
            const qint64 sector = lba + qint64(done / 512);
            const qint64 at = sector * 512;
            const quint32 n = qMin<quint32>(512, count - done);
            if (bad.count(sector) || at + n > bytes.size()) {
                const qint64 left = qMax<qint64>(0, qMin<qint64>(n / 2, bytes.size() - at));
                if (left > 0)
                    std::memcpy(out + done, bytes.constData() + at, size_t(left));
                return 0;
            }
            std::memcpy(out + done, bytes.constData() + at, n);
        }
        return 1;
    }
};

class Tracked : public QObject
{
public:
    explicit Tracked(int *destroyed) : m_destroyed(destroyed) {}
    ~Tracked() override { ++*m_destroyed; }

private:
    int *m_destroyed;
};

} // namespace

// A scan that does nothing but count its runs.
class IdleScanThread : public ReaderThread
{
public:
    IdleScanThread() : ReaderThread(nullptr) {}
    ~IdleScanThread() override { StopAndWait(); }
    std::atomic<int> Runs{0};

protected:
    void RunScan() override { ++Runs; }
};

// A scan that stands still at a pause and takes a stop over, as the NTFS
// lost-folder pass does (the stop becomes "was stopped"), then checks the
// pause once more before it ends.
class PausingScanThread : public ReaderThread
{
public:
    PausingScanThread() : ReaderThread(nullptr) {}
    ~PausingScanThread() override { StopAndWait(); }
    std::atomic<bool> Waiting{false};

protected:
    void RunScan() override
    {
        Waiting = true;
        ReaderLoop::WaitWhilePausedOrStopped(&Mutex, &WaitCondition);
        if (gApp.ScanStopRequested) {
            gApp.ScanWasStopped = 1;
            gApp.ScanStopRequested = 0;
        }
        ReaderLoop::WaitWhilePausedOrStopped(&Mutex, &WaitCondition);
    }
};

class TstReaderBase : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void reads_data();
    void reads();
    void readsIntoAnyBuffer_data();
    void readsIntoAnyBuffer();
    void volumeSource_data();
    void volumeSource();
    void restoredSource();
    void initialisationReleasesEngine_data();
    void initialisationReleasesEngine();
    void runningFromTheStart();
    void stopEndsAPausedScan();
    void dispatchSource();
    void scanModeByte_data();
    void scanModeByte();

private:
    QTemporaryDir m_dir;
    QByteArray m_bytes = Pattern(64);
};

void TstReaderBase::initTestCase()
{
    QFile f(m_dir.filePath(QStringLiteral("disk.img")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(m_bytes);
}

void TstReaderBase::init()
{
    gApp.ReadErrorCount = 0;
}

void TstReaderBase::reads_data()
{
    QTest::addColumn<bool>("image");    // the image path, else the dispatcher
    QTest::addColumn<qint64>("start");  // the volume's first sector
    QTest::addColumn<int>("how");       // 0 sectors of the volume, 1 bytes of the source
    QTest::addColumn<qint64>("sector");
    QTest::addColumn<int>("amount");    // sectors or bytes
    QTest::addColumn<int>("good");      // bytes that read (the rest must be zero)
    for (bool image : {false, true}) {
        const char *path = image ? "image, " : "device, ";
        QTest::newRow(QByteArray(path).append("inside").constData()) << image << qint64(4) << 0 << qint64(2) << 3 << 1536;
        QTest::newRow(QByteArray(path).append("part of a sector").constData())
            << image << qint64(0) << 1 << qint64(5) << 100 << 100;
        // Past the end: a failed read, counted once; the device leaves zeros,
        // the image file keeps what it read and zeroes the rest.
        QTest::newRow(QByteArray(path).append("past the end").constData())
            << image << qint64(60) << 0 << qint64(2) << 4 << (image ? 1024 : 0);
        QTest::newRow(QByteArray(path).append("before the volume").constData())
            << image << qint64(4) << 0 << qint64(-1) << 1 << 0;
        QTest::newRow(QByteArray(path).append("nothing to read").constData())
            << image << qint64(0) << 0 << qint64(0) << 0 << 0;
    }
}

void TstReaderBase::reads()
{
    QFETCH(bool, image);
    QFETCH(qint64, start);
    QFETCH(int, how);
    QFETCH(qint64, sector);
    QFETCH(int, amount);
    QFETCH(int, good);
    MemoryDisk disk;
    disk.bytes = m_bytes;
    ScopedMemoryDisk installed(&disk);
    Reader reader;
    reader.SourceImageRead = image ? 1 : 0;
    reader.SetSourcePathText(m_dir.filePath(QStringLiteral("disk.img")));
    reader.SourceStart = start;
    const int bytes = how == 0 ? amount * 512 : amount;
    QByteArray buffer(qMax(bytes, 1), '?');
    const bool whole = how == 0 ? reader.ReadVolumeSectors(sector, quint32(amount), buffer.data())
                                : reader.ReadSourceBytes(sector, buffer.data(), quint32(amount));
    const bool expected = bytes > 0 && good == bytes;
    QCOMPARE(whole, expected);
    QCOMPARE(gApp.ReadErrorCount.load(), expected ? 0u : 1u);
    if (bytes == 0 || sector < 0)
        return;
    const qint64 at = (how == 0 ? start + sector : sector) * 512;
    QCOMPARE(buffer.left(good), m_bytes.mid(int(at), good));
    QCOMPARE(buffer.mid(good, bytes - good), QByteArray(bytes - good, 0));
}

void TstReaderBase::readsIntoAnyBuffer_data()
{
    QTest::addColumn<int>("path");     // 0 the image file, 1 an image engine, 2 the dispatcher, 3 no file
    QTest::addColumn<qint64>("sector");
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<qint64>>("bad");
    QTest::addColumn<int>("good");     // bytes that read
    const char *names[] = {"file", "engine", "dispatcher"};
    for (int path = 0; path < 3; ++path) {
        const auto row = [&](const char *what) -> QTestData & {
            return QTest::newRow(QByteArray(names[path]).append(", ").append(what).constData()) << path;
        };
        row("whole") << qint64(8) << 16 << QList<qint64>{} << 16 * 512;
        // The image file stops at its end, keeping what it read.
        row("short at the end") << qint64(56) << 16 << QList<qint64>{} << (path == 0 ? 8 * 512 : 0);
        if (path > 0) {
            row("bad sector inside") << qint64(8) << 16 << QList<qint64>{12} << 0;
            row("first sector bad") << qint64(8) << 16 << QList<qint64>{8} << 0;
        }
        row("before the source") << qint64(-1) << 4 << QList<qint64>{} << 0;
        row("nothing") << qint64(8) << 0 << QList<qint64>{} << 0;
    }
    QTest::newRow("image file missing") << 3 << qint64(8) << 16 << QList<qint64>{} << 0;
}

// The same bytes as a read into a cleared buffer, and the same verdict and
// count of failed reads.
void TstReaderBase::readsIntoAnyBuffer()
{
    QFETCH(int, path);
    QFETCH(qint64, sector);
    QFETCH(int, count);
    QFETCH(QList<qint64>, bad);
    QFETCH(int, good);
    FailingImage engine;
    engine.bytes = m_bytes;
    engine.bad = std::set<qint64>(bad.begin(), bad.end());
    struct Installed
    {
        explicit Installed(SectorEngines *e) { SetSectorEngines(e); }
        ~Installed() { SetSectorEngines(nullptr); }
    } installed(path == 1 || path == 2 ? &engine : nullptr);
    Reader reader;
    reader.SourceImageRead = path != 2 ? 1 : 0;
    reader.SetSourcePathText(path == 3 ? m_dir.filePath(QStringLiteral("missing.img"))
                                       : m_dir.filePath(QStringLiteral("disk.img")));
    const int bytes = count * 512;
    const auto read = [&](char fill, bool *whole, quint32 *failures) {
        gApp.ReadErrorCount = 0;
        // A margin after the request that no read may touch.
        QByteArray buffer(bytes + 512, fill);
        *whole = reader.ReadSourceSectors(sector, buffer.data(), quint32(count));
        *failures = gApp.ReadErrorCount.load();
        return buffer;
    };
    bool clearedWhole = false, anyWhole = false;
    quint32 clearedFailures = 0, anyFailures = 0;
    const QByteArray cleared = read(0, &clearedWhole, &clearedFailures);
    const QByteArray any = read(char(0xAA), &anyWhole, &anyFailures);
    QCOMPARE(anyWhole, clearedWhole);
    QCOMPARE(anyWhole, bytes > 0 && good == bytes);
    QCOMPARE(anyFailures, clearedFailures);
    QCOMPARE(any.left(bytes), cleared.left(bytes));
    QCOMPARE(any.mid(bytes), QByteArray(512, char(0xAA)));
    if (sector >= 0)
        QCOMPARE(any.left(good), m_bytes.mid(int(sector * 512), good));
}

void TstReaderBase::volumeSource_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("count");
    QTest::addColumn<bool>("withLength"); // the name's byte length is set
    QTest::addColumn<qint64>("wantStart");
    QTest::addColumn<qint64>("wantCount");
    QTest::newRow("volume") << int(DriveKindVolume) << qint64(2048) << qint64(4096) << true << qint64(2048)
                            << qint64(4096);
    QTest::newRow("volume image starts at 0") << int(DriveKindVolumeImage) << qint64(2048) << qint64(4096) << true
                                              << qint64(0) << qint64(4096);
    QTest::newRow("damaged values are 0") << int(DriveKindVolume) << qint64(-5) << qint64(-1) << true << qint64(0)
                                          << qint64(0);
    // A name stored without its length is read up to its zero.
    QTest::newRow("name without length") << int(DriveKindVolume) << qint64(63) << qint64(100) << false << qint64(63)
                                         << qint64(100);
}

void TstReaderBase::volumeSource()
{
    QFETCH(int, kind);
    QFETCH(qint64, start);
    QFETCH(qint64, count);
    QFETCH(bool, withLength);
    QFETCH(qint64, wantStart);
    QFETCH(qint64, wantCount);
    std::unique_ptr<Drive, void (*)(Drive *)> drive(NewDrive(quint8(kind)), FreeDrive);
    drive->SetImagePath(QStringLiteral("/images/volume.img"));
    if (!withLength)
        drive->ImagePathBytes = 0;
    VolumeRecord *v = drive->Volume();
    v->StartSector = start;
    v->SectorCount = count;
    v->EndSector = start + count;
    v->SectorUnits = 0;
    v->FsCode = 3;
    v->DriveNumber = 7;
    Reader reader;
    reader.SetSourcePathText(QStringLiteral("/an/earlier/source.img"));
    QVERIFY(reader.TakeVolumeSource(drive.get(), true));
    QCOMPARE(reader.SourceStart, wantStart);
    QCOMPARE(reader.SourceSectors, wantCount);
    QCOMPARE(reader.SectorUnits, 1u);
    QCOMPARE(int(reader.SourceFsCode), 3);
    QCOMPARE(int(reader.DriveNumber), 7);
    QCOMPARE(int(reader.SourceImageRead), 1);
    QCOMPARE(reader.SourcePathText(), QStringLiteral("/images/volume.img"));

    std::unique_ptr<Drive, void (*)(Drive *)> disk(NewDrive(DriveKindFixedDisk), FreeDrive);
    QVERIFY(!reader.TakeVolumeSource(disk.get(), false));
    QCOMPARE(reader.SourceStart, wantStart);
}

// An image source is there again when its file is; a missing one sends its
// path to the resume page.
void TstReaderBase::restoredSource()
{
    QStringList hints;
    gApp.SendHintOfDrive = [&hints](const QString &text) { hints << text; };
    SavedScanSource source;
    source.driveKind = DriveKindVolumeImage;
    const QString present = m_dir.filePath(QStringLiteral("disk.img"));
    SetUtf16FieldText(source.sourcePath, 259, present);
    Reader reader;
    QVERIFY(reader.CheckRestoredSource(source));
    QVERIFY(hints.isEmpty());
    const QString missing = m_dir.filePath(QStringLiteral("moved.img"));
    SetUtf16FieldText(source.sourcePath, 259, missing);
    QVERIFY(!reader.CheckRestoredSource(source));
    QCOMPARE(hints, QStringList{missing});
    gApp.SendHintOfDrive = nullptr;
}

void TstReaderBase::initialisationReleasesEngine_data()
{
    QTest::addColumn<int>("reader");
    QTest::newRow("NTFS") << 0;
    QTest::newRow("FAT") << 1;
    QTest::newRow("exFAT") << 2;
}

// A quick scan initialises a reader without resetting it first: the engine
// of the scan before is released, not dropped.
void TstReaderBase::initialisationReleasesEngine()
{
    QFETCH(int, reader);
    int destroyed = 0;
    std::unique_ptr<FileSystemReader> r;
    if (reader == 0)
        r = std::make_unique<NTFileSys>();
    else if (reader == 1)
        r = std::make_unique<CDosPartition>();
    else
        r = std::make_unique<CexFAT>();
    r->SignatureEngine = new Tracked(&destroyed);
    if (reader == 0)
        static_cast<NTFileSys *>(r.get())->InitScanState();
    else if (reader == 1)
        static_cast<CDosPartition *>(r.get())->InitScanState();
    else
        static_cast<CexFAT *>(r.get())->InitScanState();
    QCOMPARE(destroyed, 1);
    QVERIFY(!r->SignatureEngine);
}

// The page's guards (no file-type change, no second job) read the running
// mark: it is set when the start returns, not when the thread first runs,
// and cleared when the scan ends.
void TstReaderBase::runningFromTheStart()
{
    gApp.ScanRunning = 0;
    gApp.ScanStopRequested = 0;
    IdleScanThread thread;
    QSignalSpy ended(&thread, &QThread::finished);
    {
        // The scan's thread cannot get past its first step while this holds
        // its lock.
        QMutexLocker hold(&thread.Mutex);
        thread.StartScan(0);
        QCOMPARE(int(gApp.ScanRunning), 1);
        QCOMPARE(thread.Runs.load(), 0);
    }
    QVERIFY(SeenFromThread(ended, 10000));
    QCOMPARE(thread.Runs.load(), 1);
    QCOMPARE(int(gApp.ScanRunning), 0);
}

// The image path reaches the dispatch as its alternate read, the device
// path gives none; a null sector matches nothing and empties the map.
// A stop ends a paused scan, also one whose reader takes the stop over.
void TstReaderBase::stopEndsAPausedScan()
{
    gApp.ScanRunning = 0;
    gApp.ScanStopRequested = 0;
    gApp.ScanWasStopped = 0;
    PausingScanThread thread;
    // Whatever fails, the thread is released before it is destroyed.
    const auto release = qScopeGuard([&thread] {
        gApp.ScanPaused = 0;
        thread.WaitCondition.wakeAll();
        thread.wait();
    });
    gApp.ScanPaused = 1;
    QVERIFY(thread.StartScan(0));
    QVERIFY(QTest::qWaitFor([&thread] { return thread.Waiting.load(); }, 10000));
    QVERIFY(thread.StopScan());
    QVERIFY(thread.wait(10000));
    QCOMPARE(int(gApp.ScanPaused), 0);
    QCOMPARE(int(gApp.ScanStopRequested), 0);
}

void TstReaderBase::dispatchSource()
{
    Reader reader;
    reader.SourceImageRead = 1;
    reader.SetSourcePathText(m_dir.filePath(QStringLiteral("disk.img")));
    const ReaderDispatch::Source source = ReaderDispatch::SourceOf(&reader, 3, 8, 40, true, true);
    QCOMPARE(int(source.drive), 3);
    QCOMPARE(source.start, qint64(8));
    QCOMPARE(source.sectors, qint64(40));
    QVERIFY(source.removable);
    QVERIFY(source.alternateRead);
    QByteArray buffer(100, '?');
    QVERIFY(source.alternateRead(5, buffer.data(), 100));
    QCOMPARE(buffer, m_bytes.mid(5 * 512, 100));
    QVERIFY(!ReaderDispatch::SourceOf(&reader, 3, 8, 40, false, false).alternateRead);

    // The source the base keeps: its fields, the image path while it reads
    // the image.
    reader.DriveNumber = 5;
    reader.SourceStart = 6;
    reader.SourceSectors = 30;
    reader.RemovableMedia = 1;
    const ReaderDispatch::Source kept = ReaderDispatch::SourceOf(&reader);
    QCOMPARE(int(kept.drive), 5);
    QCOMPARE(kept.start, qint64(6));
    QCOMPARE(kept.sectors, qint64(30));
    QVERIFY(kept.removable);
    QVERIFY(kept.alternateRead);
    QVERIFY(kept.alternateRead(7, buffer.data(), 100));
    QCOMPARE(buffer, m_bytes.mid(7 * 512, 100));
    reader.SourceImageRead = 0;
    reader.RemovableMedia = 0;
    QVERIFY(!ReaderDispatch::SourceOf(&reader).alternateRead);
    QVERIFY(!ReaderDispatch::SourceOf(&reader).removable);

    ReaderDispatch dispatch(RawReaderKind::Ntfs);
    QMap<quint16, quint16> candidates{{7, 7}};
    QVERIFY(!dispatch.MatchInto(nullptr, source, nullptr, 512, candidates));
    QVERIFY(candidates.isEmpty());
}

// A saved scan's mode byte: a new scan's request writes 1 or 2; a loaded
// file's byte gives the flags back, and the same byte is saved again (a
// file that said neither, or held another value, is saved with 0).
void TstReaderBase::scanModeByte_data()
{
    QTest::addColumn<quint8>("loaded");
    QTest::addColumn<quint8>("savedAgain");
    QTest::newRow("quick") << quint8(1) << quint8(1);
    QTest::newRow("deep") << quint8(2) << quint8(2);
    QTest::newRow("neither") << quint8(0) << quint8(0);
    QTest::newRow("other value") << quint8(7) << quint8(0);
}

void TstReaderBase::scanModeByte()
{
    QFETCH(quint8, loaded);
    QFETCH(quint8, savedAgain);
    ScanRequest::WriteModeFlags(ScanRequest::Mode::Quick);
    QCOMPARE(ScanRequest::HeaderModeByte(), quint8(1));
    ScanRequest::WriteModeFlags(ScanRequest::Mode::Signature);
    QCOMPARE(ScanRequest::HeaderModeByte(), quint8(2));

    ScanRequest::TakeHeaderModeByte(loaded);
    QCOMPARE(ScanRequest::HeaderModeByte(), savedAgain);
    QCOMPARE(bool(gApp.QuickScanFlag), savedAgain == 1);
    QCOMPARE(bool(gApp.DeepScanFlag), savedAgain == 2);
}

QTEST_GUILESS_MAIN(TstReaderBase)
#include "tst_reader_base.moc"
