// The repaired-JPEG writers, their header check and the save driver: damaged
// cjpeg and exiftool pictures come back as djpeg decodes them from the
// undamaged file (or as close as the damage allows), thumbnails as exiftool
// extracts them; invalid files are counted and listed nowhere; the stream
// writer keeps what a decoder needs and drops the rest, record by record.
#include "FileBytes.h"
#include "PhotoFixtures.h"
#include "ProgramOutput.h"

#include "photo_repair/engine/JpegMarkers.h"
#include "photo_repair/engine/JpgRepair.h"
#include "photo_repair/engine/RepairRun.h"
#include "photo_repair/engine/SaveFile.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QImage>
#include <QtTest>

#include <cmath>

using namespace jpeg;

namespace {

struct Decoded
{
    int exitCode = -1;
    QByteArray ppm;
    QImage image;
};

Decoded Djpeg(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("djpeg"), {QStringLiteral("-ppm"), path});
    p.waitForFinished(-1);
    Decoded d;
    d.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    d.ppm = p.readAllStandardOutput();
    d.image = QImage::fromData(d.ppm, "PPM");
    return d;
}

QByteArray Sha(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

bool JpeginfoOk(const QString &path)
{
    int code = -1;
    const QString out = RunProgram(QStringLiteral("jpeginfo"), {QStringLiteral("-c"), path}, &code);
    return code == 0 && out.contains(QLatin1String(" OK"));
}

// Peak signal-to-noise ratio of two pictures of one size, over R, G and B.
double Psnr(const QImage &a, const QImage &b, int rows = -1)
{
    if (a.size() != b.size())
        return 0;
    rows = rows < 0 ? a.height() : rows;
    double sum = 0;
    qint64 n = 0;
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            for (int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)})
                sum += d * d;
            n += 3;
        }
    }
    return sum == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 / (sum / double(n)));
}

// The segments of a JPEG in bytes as records, marker positions shifted by
// base: SOI, every segment through the first SOS and, with withEnd, an EOI
// record at the last two bytes.
void AppendRecords(const QByteArray &jpeg, qint64 base, bool withEnd)
{
    auto add = [](quint16 marker, quint16 length, qint64 at) {
        auto *s = new MarkerSegment;
        s->marker = marker;
        s->length = length;
        s->offset = at + 2;
        LinkAtTail(RepairState::SegmentList, RepairState::SegmentListTail, s);
    };
    add(kSOI, 0, base);
    int at = 2;
    while (at + 4 <= jpeg.size()) {
        const quint16 marker = quint16(quint8(jpeg[at]) << 8 | quint8(jpeg[at + 1]));
        const quint16 length = quint16(quint8(jpeg[at + 2]) << 8 | quint8(jpeg[at + 3]));
        add(marker, length, base + at);
        if (marker == kSOS)
            break;
        at += 2 + length;
    }
    if (withEnd)
        add(kEOI, 0, base + jpeg.size() - 2);
}

// The bytes of a JPEG without its application segments and comments.
QByteArray WithoutAppSegments(const QByteArray &jpeg)
{
    QByteArray out = jpeg.left(2);
    int at = 2;
    while (at + 4 <= jpeg.size()) {
        const int marker = quint8(jpeg[at + 1]);
        if (marker == 0xDA)
            return out + jpeg.mid(at);
        const int length = quint8(jpeg[at + 2]) << 8 | quint8(jpeg[at + 3]);
        if (!(marker >= 0xE0 && marker <= 0xEF) && marker != 0xFE)
            out += jpeg.mid(at, 2 + length);
        at += 2 + length;
    }
    return out;
}

QByteArray WriteList(int skipFirstImage, const QString &source)
{
    RepairState::InputPath = source;
    RepairState::CurrentFileSize = QFileInfo(source).size();
    QBuffer out;
    out.open(QIODevice::ReadWrite);
    SaveFile().WriteRepairedJpeg(out, skipFirstImage);
    return out.data();
}

QStringList FilesBelow(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next().mid(folder.size() + 1);
    files.sort();
    return files;
}

} // namespace

class TestJpegWriters : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init() { RepairState::Reset(); }
    void cleanup() { RepairState::Reset(); }
    void exactRepairs_data();
    void exactRepairs();
    void damagedData_data();
    void damagedData();
    void thumbnails_data();
    void thumbnails();
    void invalidFiles_data();
    void invalidFiles();
    void streamWriter();
    void headerCheck_data();
    void headerCheck();
    void driver_data();
    void driver();
    void series_data();
    void series();
    void seriesNames_data();
    void seriesNames();
    void seriesPictureByPicture_data();
    void seriesPictureByPicture();

private:
    RepairOutcome Repair(const QString &path);
    QString WorkFolder() const { return work_->filePath(QStringLiteral("RepairedFiles")); }

    JpegFixtures fixtures_;
    std::unique_ptr<QTemporaryDir> work_;
};

void TestJpegWriters::initTestCase()
{
    QString error;
    QVERIFY2(fixtures_.Make(&error), qPrintable(error));
}

// One file through the engine as the repair loop runs it, into a fresh work
// folder; the brand folder is empty again afterwards.
RepairOutcome TestJpegWriters::Repair(const QString &path)
{
    work_ = std::make_unique<QTemporaryDir>();
    RepairOutcome outcome;
    if (!BeginRepairRun(WorkFolder()))
        return outcome;
    outcome = RepairOneFile(path);
    EndRepairRun();
    if (!FilesBelow(BrandTempFolder()).isEmpty() || RepairState::TempFileState != 0)
        outcome.reason = QStringLiteral("brand folder left behind");
    return outcome;
}

void TestJpegWriters::exactRepairs_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reference");
    QTest::addColumn<bool>("damaged");
    QTest::newRow("sound") << "baseline" << "baseline" << false;
    QTest::newRow("tables 26-64 zeroed") << "dqt-zeroed" << "baseline" << true;
    QTest::newRow("joined tables 26-64 zeroed") << "dqt-zeroed-merged" << "baseline" << true;
    QTest::newRow("AC Huffman symbols zeroed") << "dht-ac-zeroed" << "baseline" << true;
    QTest::newRow("table identifier 05") << "dqt-id5" << "baseline" << true;
    QTest::newRow("four tables in one DQT kept") << "dqt262" << "baseline" << false;
    QTest::newRow("tables of no catalogue kept") << "qtables3" << "qtables3" << false;
    QTest::newRow("Exif picture") << "exif" << "baseline" << false;
}

void TestJpegWriters::exactRepairs()
{
    QFETCH(QString, name);
    QFETCH(QString, reference);
    QFETCH(bool, damaged);
    const QByteArray want = Djpeg(fixtures_.Jpeg(reference)).ppm;
    QVERIFY(!want.isEmpty());
    QCOMPARE(Djpeg(fixtures_.Jpeg(name)).ppm != want, damaged);

    const RepairOutcome outcome = Repair(fixtures_.Jpeg(name));
    QCOMPARE(outcome.reason, QString());
    QCOMPARE(int(outcome.status), int(RepairOutcome::Status::Ran));
    QCOMPARE(outcome.outputNames.value(0), QLatin1Char('/') + name + QStringLiteral(".jpg"));
    const QString repaired = outcome.outputPaths.value(0);
    QCOMPARE(repaired, WorkFolder() + QLatin1Char('/') + name + QStringLiteral(".jpg"));
    const Decoded got = Djpeg(repaired);
    QCOMPARE(got.exitCode, 0);
    QCOMPARE(Sha(got.ppm), Sha(want));
    QVERIFY(JpeginfoOk(repaired));
    QCOMPARE(outcome.verdict, PhotoVerdict::Repaired);
    QCOMPARE(outcome.invalidFiles, 0);
}

void TestJpegWriters::damagedData_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reference");
    QTest::addColumn<double>("minimumPsnr");
    QTest::addColumn<double>("exactTop"); // fraction of rows that must be identical
    QTest::addColumn<bool>("clean");      // djpeg without warnings, jpeginfo OK
    QTest::newRow("stray FF 12, restart markers") << "restart-ff12" << "restart-large" << 35.0 << 0.0 << true;
    QTest::newRow("stray FF 12") << "ff12" << "baseline" << 0.0 << 0.0 << false;
    QTest::newRow("cut at 60 %") << "cut60" << "baseline" << 0.0 << 0.4 << false;
    QTest::newRow("2 KiB zeroed, restart markers") << "restart-zeroed" << "restart-large" << 25.0 << 0.0 << false;
}

void TestJpegWriters::damagedData()
{
    QFETCH(QString, name);
    QFETCH(QString, reference);
    QFETCH(double, minimumPsnr);
    QFETCH(double, exactTop);
    QFETCH(bool, clean);
    const Decoded want = Djpeg(fixtures_.Jpeg(reference));
    if (name == QLatin1String("ff12")) {
        // the damage as found: djpeg gives up, Qt refuses the picture
        QCOMPARE(Djpeg(fixtures_.Jpeg(name)).exitCode, 1);
        QTest::ignoreMessage(QtWarningMsg, "Corrupt JPEG data: premature end of data segment");
        QTest::ignoreMessage(QtWarningMsg, "Unsupported marker type 0x12");
        QVERIFY(!QImage().load(fixtures_.Jpeg(name)));
    }

    const RepairOutcome outcome = Repair(fixtures_.Jpeg(name));
    QCOMPARE(outcome.reason, QString());
    QCOMPARE(outcome.outputPaths.size(), 1);
    const Decoded got = Djpeg(outcome.outputPaths[0]);
    QVERIFY2(got.exitCode == 0 || got.exitCode == 2, qPrintable(QString::number(got.exitCode))); // 2: warnings
    // djpeg's warnings are the decoder's: the verdict says what they say
    QCOMPARE(outcome.verdict, got.exitCode == 0 ? PhotoVerdict::Repaired : PhotoVerdict::RepairedWithDamage);
    QCOMPARE(outcome.outputChecks.value(0).decoderMessage.isEmpty(), got.exitCode == 0);
    // A reader of the writers' result codes alone sees damage as a picture
    // that did not load.
    const OutputRecord *record = RepairState::OutputRecords;
    QVERIFY(record);
    QCOMPARE(record->verdict, outcome.verdict);
    QCOMPARE(int(record->resultCode), outcome.verdict == PhotoVerdict::Repaired ? 0 : 101);
    QCOMPARE(got.image.size(), want.image.size());
    if (clean) {
        QCOMPARE(got.exitCode, 0);
        QVERIFY(JpeginfoOk(outcome.outputPaths[0]));
    }
    if (minimumPsnr > 0) {
        const double psnr = Psnr(got.image, want.image);
        QVERIFY2(psnr >= minimumPsnr, qPrintable(QString::number(psnr)));
    }
    if (exactTop > 0)
        QCOMPARE(Psnr(got.image, want.image, int(want.image.height() * exactTop)), double(INFINITY));
}

void TestJpegWriters::thumbnails_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("thumbnails"); // what each "_[Tn]" must decode like
    QTest::newRow("Exif thumbnail") << "exif" << QStringList{"thumb.bytes"};
    QTest::newRow("Exif and APP2 pictures") << "exif2" << QStringList{"thumb.bytes", "thumb2.jpg"};
    // the main picture's stray byte lies inside the thumbnail's data too
    QTest::newRow("main picture with a stray byte") << "exif-ff12" << QStringList{"thumb.bytes"};
}

void TestJpegWriters::thumbnails()
{
    QFETCH(QString, name);
    QFETCH(QStringList, thumbnails);
    const RepairOutcome outcome = Repair(fixtures_.Jpeg(name));
    QCOMPARE(outcome.reason, QString());
    QStringList names{QLatin1Char('/') + name + QStringLiteral(".jpg")};
    for (int i = 1; i <= thumbnails.size(); ++i)
        names << QStringLiteral("/%1_[T%2].jpg").arg(name).arg(i);
    QCOMPARE(outcome.outputNames, names);
    QCOMPARE(Djpeg(outcome.outputPaths[0]).exitCode, 0);
    for (int i = 1; i <= thumbnails.size(); ++i) {
        const QString path = outcome.outputPaths[i];
        QCOMPARE(path, WorkFolder() + QStringLiteral("/Thumbnail Repaired") + names[i]);
        const Decoded got = Djpeg(path);
        QCOMPARE(got.exitCode, 0);
        QCOMPARE(Sha(got.ppm), Sha(Djpeg(fixtures_.Path(thumbnails[i - 1])).ppm));
    }
}

void TestJpegWriters::invalidFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("secondTryLoads"); // the strip of the leading segments
    QTest::addColumn<quint32>("seed");        // of the random bytes; 0: a fixture file
    QTest::addColumn<bool>("withMarkers");    // random bytes as drawn, else without any FF byte
    QTest::addColumn<QString>("reason");      // how the outcome's reason starts
    QTest::newRow("no DHT (the decoder puts in standard tables)") << "no-dht" << true << 0u << false << QString();
    QTest::newRow("three one-table DQTs, third component on table 1")
        << "qtables3-sel1" << true << 0u << false << QString();
    QTest::newRow("zeros") << "zeros" << false << 0u << false << QString();
    QTest::newRow("empty") << "empty" << false << 0u << false << QString();
    // Random bytes without a marker: nothing for either try to take.
    QTest::newRow("random bytes") << "noise" << false << TestSeed(1) << false << QString();
    // Random bytes as drawn hold stray FF DB pairs; with these the second
    // try writes a file from one, which does not decode: no file, and why.
    QTest::newRow("random bytes with a stray DQT (seed 27)")
        << "noise" << false << 27u << true << QStringLiteral("does not decode: ");
}

void TestJpegWriters::invalidFiles()
{
    QFETCH(QString, name);
    QFETCH(bool, secondTryLoads);
    QFETCH(quint32, seed);
    QFETCH(bool, withMarkers);
    QFETCH(QString, reason);
    if (name == QLatin1String("empty") || name == QLatin1String("noise")) {
        QByteArray bytes;
        if (name == QLatin1String("noise")) {
            bytes = SeededBytes(65536, seed);
            bytes[0] = 0x12; // not a start of image
            if (!withMarkers)
                bytes.replace('\xff', '\xfe');
            // What the row needs of the bytes, checked rather than assumed.
            const bool fits = withMarkers ? bytes.contains("\xff\xdb") : !bytes.contains('\xff');
            QVERIFY2(fits, qPrintable(QStringLiteral("seed %1: %2").arg(seed).arg(withMarkers ? "no FF DB" : "an FF byte")));
        }
        QVERIFY(WriteAll(fixtures_.Jpeg(name), bytes));
    }
    const RepairOutcome outcome = Repair(fixtures_.Jpeg(name));
    QVERIFY2(reason.isEmpty() ? outcome.reason.isEmpty() : outcome.reason.startsWith(reason),
             qPrintable(QStringLiteral("seed %1: \"%2\"").arg(seed).arg(outcome.reason)));
    QCOMPARE(outcome.invalidFiles, 1);
    QVERIFY(RepairState::OutputRecords == nullptr); // the writers made no file, so no record
    QCOMPARE(RepairState::InvalidFileCount, 0);      // lowered for the next file
    // The repair loop's second try alone may list the file.
    QCOMPARE(outcome.outputNames,
             secondTryLoads ? QStringList{QLatin1Char('/') + name + QStringLiteral(".jpg")} : QStringList());
}

// Lists made by hand over real files: what the writer keeps, where the
// scan data ends, and which records a skipped first picture takes along.
void TestJpegWriters::streamWriter()
{
    const QByteArray base = ReadAll(fixtures_.Jpeg(QStringLiteral("baseline")));

    // Application segments gone, everything else as found.
    AppendRecords(ReadAll(fixtures_.Jpeg(QStringLiteral("exif"))), 0, true);
    QCOMPARE(WriteList(0, fixtures_.Jpeg(QStringLiteral("exif"))), WithoutAppSegments(base));
    FreeMarkerLists();

    // A 1250-byte DHT is written whole (not 1250 mod 1024 bytes).
    const QByteArray longDht = ReadAll(fixtures_.Jpeg(QStringLiteral("dht-long")));
    AppendRecords(longDht, 0, true);
    const QByteArray written = WriteList(0, fixtures_.Jpeg(QStringLiteral("dht-long")));
    QCOMPARE(written, WithoutAppSegments(longDht));
    const QString longOut = work_->filePath(QStringLiteral("long.jpg"));
    QVERIFY(WriteAll(longOut, written));
    QCOMPARE(Sha(Djpeg(longOut).ppm), Sha(Djpeg(fixtures_.Jpeg(QStringLiteral("baseline"))).ppm));
    FreeMarkerLists();

    // No end-of-image record: the data are kept to the source's last byte
    // and FF D9 follows.
    const QByteArray cut = base.left(base.size() - 100);
    const QString cutPath = work_->filePath(QStringLiteral("cut.jpg"));
    QVERIFY(WriteAll(cutPath, cut));
    AppendRecords(cut, 0, false);
    QCOMPARE(WriteList(0, cutPath), WithoutAppSegments(cut) + QByteArray("\xff\xd9"));

    // A stray byte 100 bytes behind the scan header becomes 00.
    jpg_repair engine;
    engine.AppendStrayMarker(RepairState::StrayMarkerList, RepairState::StrayMarkerListTail, 100);
    QByteArray patched = WriteList(0, cutPath);
    QCOMPARE(RepairState::ScanDataOutputOffset, qint64(WithoutAppSegments(cut).indexOf("\xff\xda")));
    QByteArray want = WithoutAppSegments(cut) + QByteArray("\xff\xd9");
    want[int(RepairState::ScanDataOutputOffset) + 100] = 0;
    QCOMPARE(patched, want);

    // One picture, its first picture skipped: only FF D8 FF D9, and the
    // stray bytes are not patched into it (no scan header was written).
    QCOMPARE(WriteList(1, cutPath), QByteArray("\xff\xd8\xff\xd9"));
    FreeMarkerLists();

    // Two pictures behind records before the first start of image: the
    // second one alone.
    const QByteArray second = ReadAll(fixtures_.Jpeg(QStringLiteral("picture2")));
    const QString twoPath = work_->filePath(QStringLiteral("two.jpg"));
    QVERIFY(WriteAll(twoPath, base + second));
    auto *early = new MarkerSegment;
    early->marker = kDQT;
    early->length = 67;
    early->offset = 22;
    LinkAtTail(RepairState::SegmentList, RepairState::SegmentListTail, early);
    AppendRecords(base, 0, true);
    AppendRecords(second, base.size(), true);
    QCOMPARE(WriteList(1, twoPath), WithoutAppSegments(second));
}

void TestJpegWriters::headerCheck_data()
{
    QTest::addColumn<QString>("records");
    QTest::addColumn<int>("oneTableCount");
    QTest::addColumn<int>("selector");
    QTest::addColumn<int>("result");
    QTest::newRow("complete") << "SOI APP0 APP1 DQT SOF0 DHT DHT SOS EOI" << 0 << 0xFF << 1;
    QTest::newRow("without SOI or EOI") << "DQT SOF1 DHT SOS" << 0 << 0xFF << 1;
    QTest::newRow("progressive, restart interval, comment") << "SOI DQT COM0 DRI SOF2 DHT SOS" << 0 << 0xFF << 1;
    QTest::newRow("no DHT") << "SOI DQT SOF0 SOS EOI" << 0 << 0xFF << 0;
    QTest::newRow("no frame") << "SOI DQT DHT SOS EOI" << 0 << 0xFF << 0;
    QTest::newRow("scan before the Huffman tables") << "SOI DQT SOF0 SOS DHT EOI" << 0 << 0xFF << 0;
    QTest::newRow("DQT length 0") << "SOI DQT0 SOF0 DHT SOS" << 0 << 0xFF << 0;
    QTest::newRow("DHT length 0") << "SOI DQT SOF0 DHT0 SOS" << 0 << 0xFF << 0;
    QTest::newRow("three one-table DQTs, selector 1") << "SOI DQT67 DQT67 DQT67 SOF0 DHT SOS" << 3 << 1 << 0;
    QTest::newRow("two one-table DQTs, selector 1") << "SOI DQT67 DQT67 SOF0 DHT SOS" << 2 << 1 << 1;
    QTest::newRow("three one-table DQTs, selector 2") << "SOI DQT67 DQT67 DQT67 SOF0 DHT SOS" << 3 << 2 << 1;
    QTest::newRow("selector 5 is not tested") << "SOI DQT67 SOF0 DHT SOS" << 3 << 5 << 1;
    QTest::newRow("empty list") << "" << 0 << 0 << 0;
}

void TestJpegWriters::headerCheck()
{
    QFETCH(QString, records);
    QFETCH(int, oneTableCount);
    QFETCH(int, selector);
    QFETCH(int, result);
    const QMap<QString, QPair<quint16, quint16>> kinds = {
        {"SOI", {kSOI, 0}},     {"EOI", {kEOI, 0}},       {"APP0", {kAPP0, 16}},   {"APP1", {kAPP1, 900}},
        {"DQT", {kDQT, 132}},   {"DQT67", {kDQT, 67}},    {"DQT0", {kDQT, 0}},     {"SOF0", {kSOF0, 17}},
        {"SOF1", {kSOF1, 17}},  {"SOF2", {kSOF2, 17}},    {"DHT", {kDHT, 418}},    {"DHT0", {kDHT, 0}},
        {"SOS", {kSOS, 12}},    {"DRI", {kDRI, 4}},       {"COM0", {kCOM, 0}},
    };
    qint64 at = 0;
    for (const QString &word : records.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        QVERIFY2(kinds.contains(word), qPrintable(word));
        auto *s = new MarkerSegment;
        s->marker = kinds[word].first;
        s->length = kinds[word].second;
        s->offset = (at += 100);
        LinkAtTail(RepairState::SegmentList, RepairState::SegmentListTail, s);
    }
    RepairState::DqtTableCount = oneTableCount;
    RepairState::Component3TableId = quint8(selector);
    QCOMPARE(SaveFile().CheckHeaderMarkers(), result);
}

void TestJpegWriters::driver_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QList<int>>("marks"); // APP1, APP2, APP13, SOI (image found)
    QTest::addColumn<int>("severalImages");
    QTest::addColumn<int>("folderCancelled");
    QTest::addColumn<int>("embedded");
    QTest::addColumn<int>("slotCount");
    QTest::addColumn<QStringList>("thumbnails");
    QTest::addColumn<bool>("severalRoute");
    QTest::newRow("one Exif thumbnail") << "/IMG_0001.JPG" << QList<int>{2, 0, 0, 0} << 0 << 0 << 1 << 2
                                        << QStringList{"/IMG_0001_[T1].jpg"} << false;
    QTest::newRow("APP1 4, APP2 2: capped at two") << "/photo.jpeg" << QList<int>{4, 2, 0, 0} << 0 << 0 << 2 << 3
                                                   << QStringList{"/photo_[T1].jpeg", "/photo_[T2].jpeg"} << false;
    QTest::newRow("odd sums count down") << "/PHOTO.JPEG" << QList<int>{3, 3, 0, 0} << 0 << 0 << 2 << 3
                                         << QStringList{"/PHOTO_[T1].jpeg", "/PHOTO_[T2].jpeg"} << false;
    QTest::newRow("several pictures with an Exif thumbnail") << "/PHOTO.JPG" << QList<int>{2, 0, 0, 6} << 1 << 0
                                                             << 2 << 3
                                                             << QStringList{"/PHOTO_[T1].jpg", "/PHOTO_[T2].jpg"}
                                                             << false;
    QTest::newRow("several pictures, none in APP segments") << "/x.jpg" << QList<int>{0, 0, 0, 6} << 1 << 0 << 3
                                                            << 0 << QStringList{} << true;
    QTest::newRow("no embedded picture") << "/x.jpg" << QList<int>{0, 0, 0, 0} << 0 << 0 << 0 << 1 << QStringList{}
                                         << false;
    QTest::newRow("folder question cancelled") << "/x.jpg" << QList<int>{2, 0, 0, 0} << 0 << 1 << 1 << 0
                                               << QStringList{} << false;
    QTest::newRow("mixed-case peg") << "/photo.Jpeg" << QList<int>{2, 0, 0, 0} << 0 << 0 << 1 << 2
                                    << QStringList{"/photo_[T1].jpeg"} << false;
}

void TestJpegWriters::driver()
{
    QFETCH(QString, name);
    QFETCH(QList<int>, marks);
    QFETCH(int, severalImages);
    QFETCH(int, folderCancelled);
    QFETCH(int, embedded);
    QFETCH(int, slotCount);
    QFETCH(QStringList, thumbnails);
    QFETCH(bool, severalRoute);
    work_ = std::make_unique<QTemporaryDir>();
    RepairState::WorkFolder = work_->path();
    RepairState::CurrentFileName = name;
    RepairState::InputPath = work_->filePath(QStringLiteral("missing.jpg"));
    RepairState::SeveralImages = severalImages;
    RepairState::FolderCancelled = folderCancelled;
    RepairState::ThumbnailFound = marks[0] + marks[1] + marks[2] + marks[3] > 0 ? 1 : 0;
    const quint16 markers[] = {kAPP1, kAPP2, kAPP13, kSOI};
    for (int i = 0; i < 4; ++i) {
        auto *s = new MarkerSegment;
        s->marker = markers[i];
        (i == 0 ? s->app1Marks : i == 1 ? s->app2Marks : i == 2 ? s->app13Marks : s->soiMarks) = quint16(marks[i]);
        s->imageFound = 1;
        LinkAtTail(RepairState::SegmentList, RepairState::SegmentListTail, s);
    }

    SaveFile saveFile;
    saveFile.SaveRepairedJpeg(); // RunMode 0: no thumbnail pass changes the counts
    QCOMPARE(saveFile.App1Images, marks[0] / 2);
    QCOMPARE(saveFile.EmbeddedImageCount, embedded);
    QCOMPARE(saveFile.ThumbnailSlots, slotCount);
    QCOMPARE(RepairState::Thumbnail1Name, thumbnails.value(0));
    QCOMPARE(RepairState::Thumbnail2Name, thumbnails.value(1));
    if (!thumbnails.isEmpty()) {
        QCOMPARE(RepairState::Thumbnail1Path, work_->path() + QStringLiteral("/Thumbnail Repaired") + thumbnails[0]);
        QVERIFY(QFileInfo(RepairState::ThumbnailFolder).isDir());
    }
    QCOMPARE(RepairState::RepairedFilePath, severalRoute ? QString() : work_->path() + name);
    // either writer counts the file invalid: the list has no header, or it is a series
    QCOMPARE(RepairState::InvalidFileCount, folderCancelled ? 0 : 1);
}

void TestJpegWriters::series_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("pictures"); // what "_[Tn]" decodes like; "" not compared
    const QStringList three{"series1.jpg", "series2.jpg", "series3.jpg"};
    QTest::newRow("three pictures") << "IMG.JPG" << three;
    // Each picture is scanned with its own strays and tables: the first
    // one's stray byte and DQT counts do not reach the next ones.
    QTest::newRow("stray byte in the first") << "IMG-stray.JPG" << QStringList{"", "series2.jpg", "series3.jpg"};
    QTest::newRow("tables 26-64 zeroed in all three") << "IMG-dqt.JPG" << three;
    QTest::newRow("five pictures") << "IMG5.JPG"
                                   << QStringList{"baseline.jpg", "picture2.jpg", "picture3.jpg", "series3.jpg",
                                                  "thumb.jpg"};
}

void TestJpegWriters::series()
{
    QFETCH(QString, file);
    QFETCH(QStringList, pictures);
    const RepairOutcome outcome = Repair(fixtures_.Path(file));
    QCOMPARE(outcome.reason, QString());
    QCOMPARE(outcome.invalidFiles, 1);
    const QString base = QFileInfo(file).completeBaseName();
    QStringList names;
    for (int i = 1; i <= pictures.size(); ++i)
        names << QStringLiteral("/%1_[T%2].jpg").arg(base).arg(i);
    QCOMPARE(outcome.outputNames.mid(0, pictures.size()), names);
    for (int i = 0; i < pictures.size(); ++i) {
        QCOMPARE(outcome.outputPaths[i], WorkFolder() + QStringLiteral("/Thumbnail Repaired") + names[i]);
        const Decoded got = Djpeg(outcome.outputPaths[i]);
        QCOMPARE(got.exitCode, 0);
        if (pictures[i].isEmpty())
            continue;
        QCOMPARE(Sha(got.ppm), Sha(Djpeg(fixtures_.Path(pictures[i])).ppm));
        QVERIFY(JpeginfoOk(outcome.outputPaths[i]));
    }
    // The file itself is counted invalid; the repair loop's second try then
    // lists the file from its first table on (it loads as the first picture).
    QCOMPARE(outcome.outputNames.value(pictures.size()), QLatin1Char('/') + file);
}

void TestJpegWriters::seriesNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("first");
    QTest::newRow("photo.jpeg") << "photo.jpeg" << "/photo_[T1].jpeg";
    QTest::newRow("photo.Jpeg: ends in peg") << "photo.Jpeg" << "/photo_[T1].jpeg";
    QTest::newRow("photo.JpEG: four characters cut") << "photo.JpEG" << "/photo._[T1].jpg";
}

void TestJpegWriters::seriesNames()
{
    QFETCH(QString, name);
    QFETCH(QString, first);
    // the engine repairs four spellings only; the name rule works on any
    RepairState::WorkFolder = QStringLiteral("/w");
    QCOMPARE(RepairedThumbnailName(QLatin1Char('/') + name, 1), first);
    if (name != QLatin1String("photo.jpeg"))
        return;
    QTemporaryDir copy;
    const QString path = copy.filePath(name);
    QVERIFY(QFile::copy(fixtures_.Path(QStringLiteral("IMG5.JPG")), path));
    const RepairOutcome outcome = Repair(path);
    QCOMPARE(outcome.outputNames.size(), 6); // and the second try's "/photo.jpeg"
    QCOMPARE(outcome.outputNames.value(0), first);
    QCOMPARE(outcome.outputNames.value(4), QStringLiteral("/photo_[T5].jpeg"));
}

// The writer called directly on a list made by hand over baseline.jpg, 2000
// zero bytes (a record whose picture does not load) and ffmpeg.jpg (a
// picture opening with a comment, which the extractor's scan does not take
// as a start), one 00 byte between them.
void TestJpegWriters::seriesPictureByPicture_data()
{
    QTest::addColumn<int>("runMode");
    QTest::addColumn<int>("thumbnailFound");
    QTest::addColumn<int>("skipAll");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<int>("invalid");
    QTest::newRow("repair run") << 2 << 1 << 0 << QStringList{"/mix_[T1].jpg", "/mix_[T3].jpg"} << 1;
    QTest::newRow("not a repair run") << 0 << 1 << 0 << QStringList{} << 1;
    QTest::newRow("no picture found") << 2 << 0 << 0 << QStringList{} << 1;
    QTest::newRow("skip all") << 2 << 1 << 1 << QStringList{} << 0;
}

void TestJpegWriters::seriesPictureByPicture()
{
    QFETCH(int, runMode);
    QFETCH(int, thumbnailFound);
    QFETCH(int, skipAll);
    QFETCH(QStringList, listed);
    QFETCH(int, invalid);
    const QByteArray first = ReadAll(fixtures_.Jpeg(QStringLiteral("baseline")));
    const QByteArray third = ReadAll(fixtures_.Jpeg(QStringLiteral("ffmpeg")));
    const QByteArray file = first + '\0' + QByteArray(2000, 0) + '\0' + third;
    work_ = std::make_unique<QTemporaryDir>();
    const QString path = work_->filePath(QStringLiteral("mix.jpg"));
    QVERIFY(WriteAll(path, file));
    const qint64 starts[] = {0, first.size() + 1, first.size() + 2002};
    const qint64 lengths[] = {first.size(), 2000, third.size()};
    for (int i = 0; i < 3; ++i) {
        auto *s = new MarkerSegment;
        s->marker = kSOI;
        s->offset = starts[i] + 2;
        s->imageStart[0] = qint32(starts[i]);
        s->imageLength[0] = qint32(lengths[i]);
        s->soiMarks = 2;
        s->imageFound = 1;
        LinkAtTail(RepairState::SegmentList, RepairState::SegmentListTail, s);
    }
    RepairState::InputPath = path;
    RepairState::CurrentFileName = QStringLiteral("/mix.jpg");
    RepairState::WorkFolder = work_->filePath(QStringLiteral("work"));
    QVERIFY(QDir().mkpath(RepairState::WorkFolder));
    RepairState::ScannedFileSize = file.size();
    RepairState::RunMode = runMode;
    RepairState::ThumbnailFound = thumbnailFound;
    RepairState::SkipAll = skipAll;
    RepairState::RepairLoopActive = 1;

    SaveFile saveFile;
    saveFile.SoiImages = 3;
    saveFile.EmbeddedImageCount = 3;
    QCOMPARE(saveFile.WriteRepairedSubImages(), 1);
    QCOMPARE(RepairState::OutputNames, listed);
    QCOMPARE(RepairState::InvalidFileCount, invalid);
    QVERIFY(FilesBelow(BrandTempFolder()).isEmpty());
    QCOMPARE(RepairState::TempFileState, 0);
    QVERIFY(!RepairState::SecondSegmentList);
    if (listed.isEmpty())
        return;
    const QString folder = RepairState::WorkFolder + QStringLiteral("/Thumbnail Repaired");
    QCOMPARE(FilesBelow(folder), QStringList({"mix_[T1].jpg", "mix_[T3].jpg"}));
    QCOMPARE(Sha(Djpeg(folder + listed[0]).ppm), Sha(Djpeg(fixtures_.Jpeg(QStringLiteral("baseline"))).ppm));
    // The FF D8 FF FE picture: its coded data as they were (its tables, of
    // first value 8, come from the catalogue of that value).
    const QByteArray made = ReadAll(folder + listed[1]);
    QCOMPARE(Djpeg(folder + listed[1]).exitCode, 0);
    QCOMPARE(made.mid(made.lastIndexOf("\xff\xda")), third.mid(third.lastIndexOf("\xff\xda")));
    // The result codes stay once set: 102 after the invalid report, 101
    // after the picture that did not load.
    const OutputRecord *record = RepairState::OutputRecords;
    QVERIFY(record && record->next && !record->next->next);
    QCOMPARE(int(record->resultCode), 102);
    QCOMPARE(int(record->next->resultCode), 101);
    QCOMPARE(int(record->writerFlag), 1);
    QCOMPARE(int(record->slotCount), 1);
    QCOMPARE(int(record->next->slotCount), 3);
}

QTEST_GUILESS_MAIN(TestJpegWriters)
#include "tst_jpeg_writers.moc"
