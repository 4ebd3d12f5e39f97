// The marker scans: sound files from cjpeg, ffmpeg and exiftool give exactly
// exiv2's segments up to the start of scan and the end of image; damaged and
// joined files give the records of the walk's rules; the rescans differ
// where they should; a stop from another thread ends a long walk.
#include "PhotoFixtures.h"
#include "ProgramOutput.h"

#include "photo_repair/engine/JpegMarkers.h"
#include "photo_repair/engine/JpgRepair.h"

#include <QSemaphore>
#include <QtTest>

#include <thread>

using namespace jpeg;

namespace {

// A record as "marker@address:length", the address being the marker's.
QString Describe(quint16 marker, qint64 address, int length)
{
    return QStringLiteral("%1@%2:%3").arg(marker, 4, 16).arg(address).arg(length);
}

QStringList Describe(const MarkerSegment *list)
{
    QStringList out;
    for (const MarkerSegment *s = list; s; s = s->next)
        out << Describe(s->marker, s->offset - 2, s->length);
    return out;
}

QList<quint64> Strays()
{
    QList<quint64> out;
    for (const StrayMarker *s = RepairState::StrayMarkerList; s; s = s->next)
        out << s->distance;
    return out;
}

enum Scan
{
    Full,
    Rescan,
    RescanToSecond,
};

// Runs one scan of the file as the engine does: the file is CurrentFile,
// the repair loop is on, the lists start empty.
jpg_repair *RunScan(jpg_repair &engine, Scan scan, const QString &path)
{
    RepairState::Reset();
    RepairState::RepairLoopActive = 1;
    if (!OpenAsCurrentFile(path))
        return nullptr;
    QIODevice *file = RepairState::CurrentFile.get();
    if (scan == Full)
        engine.ScanMarkers(path, file, 0);
    else if (scan == Rescan)
        engine.RescanMarkers(path, file, 0);
    else
        engine.RescanMarkersToSecondList(path, file, 0);
    return &engine;
}

// Reads a file for the scan and, the second time a walk from the file's
// start goes on past `gate`, waits until the test has set the stop request.
class GatedFile : public QIODevice
{
public:
    GatedFile(const QString &path, qint64 gate) : file_(path), gate_(gate) {}
    bool open(OpenMode mode) override { return file_.open(mode) && QIODevice::open(mode | Unbuffered); }
    qint64 size() const override { return file_.size(); }

    QSemaphore reached;
    QSemaphore released;
    qint64 furthestAfterStop = 0;

protected:
    qint64 readData(char *data, qint64 max) override
    {
        const qint64 at = pos();
        if (at < gate_)
            below_ = true;
        else if (below_ && at < gate_ + (16 << 20)) { // a walk going on past the gate, not a look at the end
            below_ = false;
            if (++crossings_ == 2) {
                reached.release();
                released.acquire();
                stopped_ = true;
            }
        }
        if (stopped_)
            furthestAfterStop = qMax(furthestAfterStop, at + max);
        file_.seek(at);
        return file_.read(data, max);
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QFile file_;
    qint64 gate_;
    bool below_ = false;
    bool stopped_ = false;
    int crossings_ = 0;
};

} // namespace

class TstJpegMarkers : public QObject
{
    Q_OBJECT

    JpegFixtures fx_;
    QTemporaryDir work_;

    qint64 Size(const QString &name) const { return QFileInfo(fx_.Jpeg(name)).size(); }

    // exiv2's rows of a file up to and including its first start of scan,
    // shifted by `by` bytes from address `from` on, skipping `drop`.
    QStringList Header(const QString &name, qint64 from = 1 << 30, qint64 by = 0, const QSet<qint64> &drop = {})
    {
        const QByteArray bytes = ReadAll(fx_.Jpeg(name));
        QStringList out;
        for (const ExivRow &row : fx_.Rows(name)) {
            if (drop.contains(row.address))
                continue;
            int length = row.length;
            if (row.marker == kSOI)
                length = 0;
            else if (length < 0) // the start of scan: exiv2 shows no length
                length = quint8(bytes[int(row.address + 2)]) << 8 | quint8(bytes[int(row.address + 3)]);
            out << Describe(row.marker, row.address >= from ? row.address + by : row.address, length);
            if (row.marker == kSOS)
                break;
        }
        return out;
    }

    QString EndOfImage(const QString &file) const
    {
        return Describe(kEOI, QFileInfo(fx_.Jpeg(file)).size() - 2, 0);
    }

    qint64 Address(const QString &name, quint16 marker, int nth = 1)
    {
        int seen = 0;
        for (const ExivRow &row : fx_.Rows(name)) {
            if (row.marker == marker && ++seen == nth)
                return row.address;
        }
        return -1;
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(fx_.Make(&error), qPrintable(error));
    }

    void cleanupTestCase() { RepairState::Reset(); }

    // Sound files: exactly exiv2's segments through the start of scan, then
    // the end of image in the last two bytes, and no stray marker.
    void soundFilesGiveTheirSegments_data()
    {
        QTest::addColumn<QString>("name");
        for (const char *name :
             {"baseline", "restart", "progressive", "ffmpeg", "exif", "qtables3", "merged132", "merged197"})
            QTest::newRow(name) << name;
    }

    void soundFilesGiveTheirSegments()
    {
        QFETCH(QString, name);
        const QString path = fx_.Jpeg(name);
        QVERIFY(RunProgram(QStringLiteral("jpeginfo"), {QStringLiteral("-c"), path}).contains(QLatin1String("OK")));
        jpg_repair engine;
        QVERIFY(RunScan(engine, Full, path));
        QCOMPARE(Describe(RepairState::SegmentList), Header(name) << EndOfImage(name));
        QCOMPARE(Strays(), QList<quint64>());
        QCOMPARE(RepairState::SeveralImages, 0);
        QCOMPARE(RepairState::ScanDataStart, Address(name, kSOS));
        QCOMPARE(RepairState::ScannedFileSize, Size(name));
        QCOMPARE(engine.SecondImageFound, 0);
        QCOMPARE(RepairState::ThumbnailFound, name == QLatin1String("exif") ? 1 : 0);
        if (name == QLatin1String("restart"))
            QVERIFY(ReadAll(path).contains("\xFF\xD0"));
    }

    void edgeCases_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("records");
        QTest::addColumn<QList<quint64>>("strays");
        QTest::addColumn<int>("severalImages");
        QTest::addColumn<int>("secondImage");
        const qint64 a = Size(QStringLiteral("baseline"));
        const qint64 b = Size(QStringLiteral("picture2"));
        const qint64 sos = Address(QStringLiteral("baseline"), kSOS);
        const QStringList header = Header(QStringLiteral("baseline"));

        const qint64 ff12 = ReadAll(fx_.Path(QStringLiteral("ff12.at"))).trimmed().toLongLong();
        QTest::newRow("FF 12 in the coded data")
            << "ff12" << (QStringList(header) << EndOfImage(QStringLiteral("ff12"))) << QList<quint64>{quint64(ff12 - sos)}
            << 0 << 0;
        QTest::newRow("three pictures by cat: count 4, their starts stray")
            << "joined3" << (QStringList(header) << EndOfImage(QStringLiteral("joined3")))
            << QList<quint64>{quint64(a - sos), quint64(a + b - sos)} << 0 << 0;
        QTest::newRow("three joined by one byte: count 6, three starts")
            << "joined3gap"
            << QStringList{Describe(kSOI, 0, 0), Describe(kSOI, a + 1, 0), Describe(kSOI, a + 1 + b + 1, 0)}
            << QList<quint64>() << 1 << 0;
        QTest::newRow("two joined by one byte, end not FF D9: count 4, two starts")
            << "joined2tail" << QStringList{Describe(kSOI, 0, 0), Describe(kSOI, a + 1, 0)} << QList<quint64>() << 1
            << 0;
        const qint64 dht = Address(QStringLiteral("ffmpeg"), kDHT);
        QStringList dht419;
        for (const QString &r : Header(QStringLiteral("ffmpeg"))) {
            if (r.startsWith(QLatin1String("ffc4")))
                dht419 << Describe(kDHT, dht, 419);
            else if (!r.startsWith(QLatin1String("ffc0")) && !r.startsWith(QLatin1String("ffda")))
                dht419 << r;
        }
        QTest::newRow("DHT of 419: no coded-data walk")
            << "dht419" << (dht419 << EndOfImage(QStringLiteral("dht419"))) << QList<quint64>() << 0 << 0;
        QTest::newRow("SOS before any DQT: stepped by 2, its payload walked")
            << "sos-first"
            << (QStringList{Describe(kSOI, 0, 0), Describe(kAPP0, 2, 16), Describe(kCOM, 24, 4)}
                + Header(QStringLiteral("baseline"), 20, 14).mid(2)
                << EndOfImage(QStringLiteral("sos-first")))
            << QList<quint64>() << 0 << 0;
        QTest::newRow("EOI in the header: stepped over")
            << "eoi-mid" << (Header(QStringLiteral("baseline"), 20, 2) << EndOfImage(QStringLiteral("eoi-mid")))
            << QList<quint64>() << 0 << 0;
        QTest::newRow("second SOI after APP0, last pair FF D9")
            << "second-soi"
            << QStringList{Describe(kSOI, 0, 0), Describe(kAPP0, 2, 16), Describe(kSOI, 20, 0),
                           EndOfImage(QStringLiteral("second-soi"))}
            << QList<quint64>() << 0 << 1;
        QTest::newRow("second SOI after APP0, last pair FF D8")
            << "second-soi-d8" << QStringList{Describe(kSOI, 0, 0), Describe(kAPP0, 2, 16), Describe(kSOI, 20, 0)}
            << QList<quint64>() << 0 << 1;
        QTest::newRow("stray bytes between two DQTs")
            << "stray-between"
            << (Header(QStringLiteral("baseline"), 89, 3) << EndOfImage(QStringLiteral("stray-between")))
            << QList<quint64>() << 0 << 0;
        QTest::newRow("no SOI at the start") << "garbage-first" << QStringList() << QList<quint64>() << 0 << 0;
        QTest::newRow("all zero bytes") << "zeros" << QStringList() << QList<quint64>() << 0 << 0;
        QTest::newRow("one byte") << "one" << QStringList() << QList<quint64>() << 0 << 0;
    }

    void edgeCases()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, records);
        QFETCH(QList<quint64>, strays);
        QFETCH(int, severalImages);
        QFETCH(int, secondImage);
        jpg_repair engine;
        QVERIFY(RunScan(engine, Full, fx_.Jpeg(name)));
        QCOMPARE(Describe(RepairState::SegmentList), records);
        QCOMPARE(Strays(), strays);
        QCOMPARE(RepairState::SeveralImages, severalImages);
        QCOMPARE(engine.SecondImageFound, secondImage);
        if (name == QLatin1String("dht419")) {
            QCOMPARE(engine.DhtLengthFits, 0);
            QCOMPARE(RepairState::ScanDataStart, qint64(0));
        }
        if (name.startsWith(QLatin1String("second-soi"))) {
            // The second picture's record holds its extent when it closes.
            const MarkerSegment *second = RepairState::SegmentList->next->next;
            QCOMPARE(int(second->imageFound), 1);
            QCOMPARE(int(second->soiMarks), name.endsWith(QLatin1String("d8")) ? 1 : 2);
        }
    }

    // The rescans: only their three flags reset, a walk also without SOI at
    // 0, a first SOI elsewhere taken as the second one, a frame header
    // before the tables stepped over, an EOI recorded wherever it is met.
    void rescans_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("full");
        QTest::addColumn<QStringList>("rescan");
        const QStringList header = Header(QStringLiteral("baseline"));
        QTest::newRow("baseline") << "baseline" << (QStringList(header) << EndOfImage(QStringLiteral("baseline")))
                                  << (QStringList(header) << EndOfImage(QStringLiteral("baseline")));
        QTest::newRow("EOI in the header")
            << "eoi-mid" << (Header(QStringLiteral("baseline"), 20, 2) << EndOfImage(QStringLiteral("eoi-mid")))
            << QStringList{Describe(kSOI, 0, 0), Describe(kAPP0, 2, 16), Describe(kEOI, 20, 0)};
        QTest::newRow("first SOI at 2")
            << "garbage-first" << QStringList()
            << QStringList{Describe(kSOI, 2, 0), EndOfImage(QStringLiteral("garbage-first"))};
        // SOF0 (17 + 2 bytes) moved to 20, in front of the two DQTs: what
        // stood from 20 up to it lies 19 bytes further on.
        const qint64 sof = Address(QStringLiteral("baseline"), kSOF0);
        QStringList sofFirst;
        for (const QString &r : header) {
            const qint64 at = r.section(QLatin1Char('@'), 1).section(QLatin1Char(':'), 0, 0).toLongLong();
            if (at == sof)
                continue;
            const qint64 moved = at >= 20 && at < sof ? at + 19 : at;
            sofFirst << r.section(QLatin1Char('@'), 0, 0) + QLatin1Char('@') + QString::number(moved) + QLatin1Char(':')
                            + r.section(QLatin1Char(':'), 1);
        }
        QStringList sofFirstFull = sofFirst;
        sofFirstFull.insert(2, Describe(kSOF0, 20, 17));
        QTest::newRow("SOF before the tables") << "sof-first" << (sofFirstFull << EndOfImage(QStringLiteral("sof-first")))
                                               << (sofFirst << EndOfImage(QStringLiteral("sof-first")));
    }

    void rescans()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, full);
        QFETCH(QStringList, rescan);
        const QString path = fx_.Jpeg(name);
        QVERIFY(RunProgram(QStringLiteral("jpeginfo"), {QStringLiteral("-c"), fx_.Jpeg(QStringLiteral("sof-first"))})
                    .contains(QLatin1String("OK")));
        jpg_repair engine;
        QVERIFY(RunScan(engine, Full, path));
        QCOMPARE(Describe(RepairState::SegmentList), full);

        QVERIFY(RunScan(engine, Rescan, path));
        QCOMPARE(Describe(RepairState::SegmentList), rescan);
        QVERIFY(!RepairState::SecondSegmentList);

        RepairState::Reset();
        RepairState::DhtSegmentCount = 9;
        RepairState::DqtTableCount = 9;
        RepairState::SeveralImages = 1; // not the rescans' business
        RepairState::ScannedFileSize = Size(name);
        QVERIFY(OpenAsCurrentFile(path));
        engine.RescanMarkersToSecondList(path, RepairState::CurrentFile.get(), 0);
        QCOMPARE(Describe(RepairState::SecondSegmentList), rescan);
        QVERIFY(!RepairState::SegmentList);
        QCOMPARE(RepairState::SeveralImages, 1);
        if (name == QLatin1String("baseline")) {
            QCOMPARE(RepairState::DhtSegmentCount, 4);
            QCOMPARE(RepairState::DqtTableCount, 2);
        }
    }

    // A stop set from another thread while the coded-data walk runs over a
    // sound header followed by 200 MB of zero bytes: the walk ends soon, the
    // records made so far stay.
    void stopFromAnotherThread()
    {
        const QString path = work_.filePath(QStringLiteral("long.jpg"));
        QVERIFY(QFile::copy(fx_.Jpeg(QStringLiteral("baseline")), path));
        QVERIFY(QFile(path).resize(200 << 20));
        constexpr qint64 kGate = 50 << 20;
        RepairState::Reset();
        RepairState::RepairLoopActive = 1;
        auto gated = std::make_unique<GatedFile>(path, kGate);
        QVERIFY(gated->open(QIODevice::ReadOnly));
        GatedFile *file = gated.get();
        RepairState::CurrentFileSize = file->size();
        RepairState::SetCurrentFile(std::move(gated));
        jpg_repair engine;
        std::thread scan([&] { engine.ScanMarkers(path, file, 0); });
        // The first pass over the file is the picture count; the second the coded data.
        const bool reached = file->reached.tryAcquire(1, 60000);
        RepairState::AbortRequested = 1;
        file->released.release();
        scan.join();
        QVERIFY(reached);
        QCOMPARE(Describe(RepairState::SegmentList), Header(QStringLiteral("baseline")));
        QVERIFY(file->furthestAfterStop < kGate + (16 << 20));
        RepairState::Reset();
    }
};

QTEST_GUILESS_MAIN(TstJpegMarkers)
#include "tst_jpeg_markers.moc"
