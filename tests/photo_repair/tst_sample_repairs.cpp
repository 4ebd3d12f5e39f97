// The repairs that cut and join byte ranges: a lost header made whole from a
// healthy sample of the same camera (and what the window says of a sample
// that cannot serve), the second try that starts a file the
// writers called invalid at its first table segment, the copy of a HEIC
// file's coded data behind its rebuilt boxes; and the thread the repair
// loops run on.
#include "PhotoFixtures.h"
#include "ProgramOutput.h"

#include "photo_repair/engine/JpgRepair.h"
#include "photo_repair/engine/RepairRun.h"
#include "photo_repair/engine/RepairSample.h"
#include "photo_repair/engine/RepairThread.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QSemaphore>
#include <QSignalSpy>
#include <QtTest>

namespace {

// The hash covers the decoded pixels that djpeg writes to its standard output, so two files with
// different headers or table layouts compare equal as long as they show the same picture. Exact
// bytes are compared separately, where a test calls for them.
QByteArray DecodedSha(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("djpeg"), {QStringLiteral("-ppm"), path});
    p.waitForFinished(60000);
    return QCryptographicHash::hash(p.readAllStandardOutput(), QCryptographicHash::Sha256).toHex();
}

// The segments of a JPEG up to and with its first scan header whose marker
// is one of `kept` (second bytes), in file order.
QByteArray SegmentsUpToScan(const QByteArray &jpeg, const QByteArray &kept)
{
    // Starts at 2 to step over the start-of-image marker, which has no length field. The loop
    // needs four readable bytes at each stop, two for the marker and two for the length, and ends
    // quietly when a file is cut short.
    QByteArray out;
    int at = 2;
    while (at + 4 <= jpeg.size()) {
        const char marker = jpeg[at + 1];
        // A segment length is big-endian and counts its own two bytes but not the marker. With 00
        // 10 the length is 16, so the whole segment takes 18 bytes and the next marker lies 18
        // bytes on.
        const int length = quint8(jpeg[at + 2]) << 8 | quint8(jpeg[at + 3]);
        if (kept.contains(marker))
            out += jpeg.mid(at, 2 + length);
        // The test for the scan header comes after the copy, so a caller that lists 0xDA gets the
        // scan header too. Walking further would read coded picture data as if it were segments.
        if (quint8(marker) == 0xDA)
            break;
        at += 2 + length;
    }
    return out;
}

int DjpegExit(const QString &path)
{
    // djpeg exits with 0 for a clean decode, 2 when it decoded with warnings and 1 when it gave
    // up. The callers rely on the difference between 0 and 2. The picture itself is thrown away.
    int code = -1;
    RunProgram(QStringLiteral("djpeg"), {QStringLiteral("-outfile"), QStringLiteral("/dev/null"), path}, &code);
    return code;
}

// The tables of a JPEG's DQT (0xDB) or DHT (0xC4) segments before its
// first scan header, each in a segment of its own, by table number (a
// later table of one number replaces an earlier one).
QByteArray OneTablePerSegment(const QByteArray &jpeg, quint8 marker)
{
    // A map rather than a list, for two reasons: a later table of the same number replaces the
    // earlier one, and the loop at the end then writes the tables in ascending key order, whatever
    // order the file had them in.
    QMap<int, QByteArray> tables;
    int at = 2;
    while (at + 4 <= jpeg.size() && quint8(jpeg[at + 1]) != 0xDA) {
        const int length = quint8(jpeg[at + 2]) << 8 | quint8(jpeg[at + 3]);
        // One segment may hold several tables back to back, so this walks from the first byte
        // behind the length field to the end of the segment. For segments of another marker the
        // condition is false at once and the outer loop steps over them.
        for (int t = at + 4; quint8(jpeg[at + 1]) == marker && t < at + 2 + length;) {
            const quint8 number = quint8(jpeg[t]);
            // Size of a quantisation table: one byte for precision and number, then 64 values of
            // one byte, or of two bytes if the high half is set. That gives 65 or 129 bytes.
            int size = 1 + ((number >> 4) ? 128 : 64);
            int key = number & 0x0F;
            if (marker == 0xC4) {
                // A Huffman table starts with one byte for class and number and 16 counts, one per
                // code length, which makes 17. The symbols follow, as many as the counts add up
                // to: counts that sum to 12 give a table of 29 bytes.
                size = 17;
                for (int i = 1; i <= 16; ++i)
                    size += quint8(jpeg[t + i]);
                // The class stays in the key, so DC table 0 (0x00) and AC table 0 (0x10) do not
                // replace each other. In key order both DC tables come before the AC tables.
                key = (number >> 4) << 4 | (number & 0x0F);
            }
            tables[key] = Segment(quint16(0xFF00 | marker), jpeg.mid(t, size));
            t += size;
        }
        at += 2 + length;
    }
    QByteArray out;
    for (const QByteArray &table : tables)
        out += table;
    return out;
}

// A length-prefixed unit whose NAL unit starts with pattern.
QByteArray Unit(quint32 pattern, int bytes, quint8 fill = 0x55)
{
    // The pattern overwrites the first four of the filled bytes, so `bytes` must be at least 4.
    // The prefix counts the NAL unit without itself: Unit(0x2801AF80, 20, 1) is 24 bytes long, 00
    // 00 00 14, then 28 01 AF 80, then sixteen bytes of 01.
    QByteArray nal(bytes, char(fill));
    qToBigEndian(pattern, nal.data());
    QByteArray prefix(4, 0);
    qToBigEndian(quint32(nal.size()), prefix.data());
    return prefix + nal;
}

// A repair loop owner whose loops wait for the test.
class FakeLoops : public RepairLoopOwner
{
public:
    void RepairJpegWithSample() override { Run(QStringLiteral("jpeg sample")); }
    void RepairHeicWithSample() override { Run(QStringLiteral("heic sample")); }
    void RepairCheckedFiles() override { Run(QStringLiteral("checked files")); }

    // Written on the repair thread. The test reads it only after wait() has returned, so it needs
    // no lock.
    QStringList ran;
    // Raised once per loop entry, which lets the test wait until the loop is really running
    // instead of sleeping for a guessed time.
    QSemaphore entered;
    // Holds the loop inside its run until the test lets it go, so the test can act while a run is
    // known to be in progress.
    QSemaphore release;

private:
    // The name is recorded before `entered` is raised, so once the test has got past `entered` the
    // list already holds this run. Each run needs one release from the test, or the thread stays
    // blocked here.
    void Run(const QString &which)
    {
        ran << which;
        entered.release();
        release.acquire();
    }
};

} // namespace

// Qt Test calls init() and cleanup() around each data row, not just each function. The engine
// keeps its settings and results in the static RepairState, so every row begins from a reset state
// and an empty work folder, while the costly fixtures are made once.
class TestSampleRepairs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup() { RepairState::Reset(); }
    void sampleHeader_data();
    void sampleHeader();
    void sampleFitness_data();
    void sampleFitness();
    void stripLeadingSegments_data();
    void stripLeadingSegments();
    void hevcCopyOfRealFiles_data();
    void hevcCopyOfRealFiles();
    void hevcCopyEdges_data();
    void hevcCopyEdges();
    void largeFilesRefused();
    void repairThread();

private:
    QString Work(const QString &name) const { return work_->filePath(name); }

    JpegFixtures fixtures_;
    QTemporaryDir heics_;
    // Held by pointer so that init() can replace it. A fresh folder per row means that an output
    // found there was written by this row and not by an earlier one.
    std::unique_ptr<QTemporaryDir> work_;
};

// Builds the JPEG and HEIC fixtures once for the whole class. If this fails, Qt Test runs none of
// the tests, and the script's error text becomes the failure message.
void TestSampleRepairs::initTestCase()
{
    QString error;
    QVERIFY2(fixtures_.Make(&error), qPrintable(error));
    QVERIFY2(RunFixtureScript(QStringLiteral("make_heic_units.sh"), {heics_.path()}, 60000, &error),
             qPrintable(error));
}

void TestSampleRepairs::init()
{
    // The reset comes before the work folder is set, so nothing it does can disturb the new path.
    RepairState::Reset();
    work_ = std::make_unique<QTemporaryDir>();
    RepairState::WorkFolder = work_->path();
}

// `lent` is true only where the exact output bytes can be foretold. In the other rows the test
// goes by the failure text or by djpeg's exit code.
void TestSampleRepairs::sampleHeader_data()
{
    QTest::addColumn<QString>("sample");
    QTest::addColumn<QString>("damaged");
    QTest::addColumn<bool>("lent");       // the sample's tables and frame behind the photo's own scan header
    QTest::addColumn<QString>("failure"); // "" when the output decodes; "oracle": as djpeg says
    QTest::addColumn<bool>("stop");
    // The lost header's tables and frame from the sample, each table in a
    // segment of its own; the photo's own scan header and data.
    QTest::newRow("header lost") << "sample.jpg"
                                 << "header-lost.jpg" << true << "" << false;
    QTest::newRow("sample without application segments")
        << "sample-dqt-first.jpg" << "header-lost.jpg" << true << "" << false;
    // A progressive frame does not fit the photo's sequential scan: the
    // sample's whole header is tried, and the decoder judges.
    QTest::newRow("progressive sample, sequential photo")
        << "sample-progressive.jpg" << "header-lost.jpg" << false << "oracle" << false;
    // The stop is requested before the call, so the engine must notice it by itself and report it
    // as a failure of its own, without leaving an output file.
    QTest::newRow("stop") << "sample.jpg"
                          << "header-lost.jpg" << false << "stopped" << true;
    QTest::newRow("unreadable sample") << "missing.jpg"
                                       << "header-lost.jpg" << false << "The sample cannot be read." << false;
    QTest::newRow("no scan header in the photo")
        << "sample.jpg"
        << "zeros.jpg" << false << "The coded picture data of the photo cannot be found: its scan header is lost."
        << false;
    QTest::newRow("neither has Huffman tables")
        << "no-dht.jpg"
        << "header-lost.jpg" << false
        << "The photo lacks its DC Huffman table 0, DC Huffman table 1, AC Huffman table 0 and AC Huffman table 1 "
           "and the sample has none to lend."
        << false;
}

void TestSampleRepairs::sampleHeader()
{
    QFETCH(QString, sample);
    QFETCH(QString, damaged);
    QFETCH(bool, lent);
    QFETCH(QString, failure);
    QFETCH(bool, stop);
    const QByteArray damagedBytes = ReadAll(fixtures_.Path(damaged));
    RepairState::AbortRequested = stop ? 1 : 0;
    // A name already in the list shows that a repair appends its result and that a failed one
    // leaves the list as it was.
    RepairState::OutputNames << QStringLiteral("earlier");

    jpg_repair engine;
    const bool decodes = engine.RepairWithSampleHeader(fixtures_.Path(sample), fixtures_.Path(damaged));
    // The output path and the current file name are expected in every row, also when the repair
    // fails early on an unreadable sample. The source file must be closed again in every case.
    QCOMPARE(RepairState::OutputPath, Work(damaged));
    QCOMPARE(RepairState::CurrentFileName, damaged);
    QVERIFY(!RepairState::CurrentFile);
    if (failure == QLatin1String("oracle")) {
        // djpeg decides what is right here: 0 must give the verdict Repaired, 2
        // RepairedWithDamage, and any other code must make the engine report failure. The test
        // thus holds whichever way the decoder judges the mixed file.
        const int djpeg = DjpegExit(RepairState::OutputPath);
        QCOMPARE(decodes, djpeg == 0 || djpeg == 2);
        if (decodes)
            QCOMPARE(RepairState::OutputChecks.value(damaged).verdict,
                     djpeg == 0 ? PhotoVerdict::Repaired : PhotoVerdict::RepairedWithDamage);
        return;
    }
    QCOMPARE(engine.SampleFailure, failure);
    QCOMPARE(decodes, failure.isEmpty());
    QCOMPARE(RepairState::OutputNames, decodes ? QStringList({"earlier", damaged}) : QStringList{"earlier"});
    // A failed attempt must not leave a half-made file behind, since the path in OutputPath stays
    // set.
    if (!decodes) {
        QVERIFY(!QFileInfo::exists(RepairState::OutputPath));
        return;
    }
    if (lent) {
        const QByteArray sampleBytes = ReadAll(fixtures_.Path(sample));
        // The first FF DA in the damaged photo is its own scan header. Everything from there on
        // must reach the output unchanged.
        const int scan = damagedBytes.indexOf("\xff\xda");
        QByteArray want("\xff\xd8");
        // The expected order is start of image, quantisation tables, the baseline frame header,
        // Huffman tables, then the photo's scan header and data. Only 0xC0 is asked of
        // SegmentsUpToScan, so the sample's application segments must not turn up in the output.
        want += OneTablePerSegment(sampleBytes, 0xDB) + SegmentsUpToScan(sampleBytes, "\xc0")
                + OneTablePerSegment(sampleBytes, 0xC4) + damagedBytes.mid(scan);
        QCOMPARE(ReadAll(RepairState::OutputPath), want);
    }
    QCOMPARE(RepairState::OutputChecks.value(damaged).verdict, PhotoVerdict::Repaired);
    QCOMPARE(DecodedSha(RepairState::OutputPath), DecodedSha(fixtures_.Jpeg(QStringLiteral("baseline"))));
    // A second opinion from another program: djpeg has shown that the pixels are right, jpeginfo
    // checks that it finds the file sound as well.
    int code = -1;
    QVERIFY(RunProgram(QStringLiteral("jpeginfo"), {QStringLiteral("-c"), RepairState::OutputPath}, &code)
                .contains(QLatin1String(" OK")));
}

// What the window shows when the user picks a JPEG sample: nothing for a
// sample that serves, else one sentence.
void TestSampleRepairs::sampleFitness_data()
{
    // An empty `why` means that the sample serves. The progressive sample counts as usable here
    // although a sequential photo may not decode with it, because the sample is judged alone,
    // before any photo is paired with it.
    QTest::addColumn<QString>("sample");
    QTest::addColumn<QString>("why");
    QTest::newRow("healthy") << "sample.jpg" << "";
    QTest::newRow("progressive") << "sample-progressive.jpg" << "";
    QTest::newRow("header lost")
        << "header-lost.jpg"
        << "The sample has no sound frame header, quantisation tables and Huffman tables: choose a healthy photo "
           "from the same camera.";
    QTest::newRow("Huffman symbols zeroed")
        << "dht-ac-zeroed.jpg" << "The sample has no sound Huffman tables: choose a healthy photo from the same camera.";
    QTest::newRow("12-bit frame")
        << "precision12.jpg"
        << "The sample does not decode itself (Unsupported JPEG data precision 12): choose a healthy photo from the "
           "same camera.";
    QTest::newRow("zeros") << "zeros.jpg"
                           << "The sample is not a JPEG photo: it holds no frame header, tables or scan header to lend.";
    QTest::newRow("missing") << "missing.jpg" << "The sample cannot be read.";
    QTest::newRow("not a photo") << "picture.gif" << "Only a JPEG or a HEIC photo can serve as a sample.";
}

void TestSampleRepairs::sampleFitness()
{
    QFETCH(QString, sample);
    QFETCH(QString, why);
    // Two of the rows need files that are made on the spot. The first changes one byte of a
    // healthy photo, so its tables stay sound and only the trial decode can turn it down.
    if (sample == QLatin1String("precision12.jpg")) {
        QByteArray bytes = ReadAll(fixtures_.Jpeg(QStringLiteral("baseline")));
        // Behind the frame marker FF C0 come two length bytes and then the sample precision, hence
        // the offset of 4. The value 12 takes the place of the usual 8 bits.
        bytes[bytes.indexOf("\xff\xc0") + 4] = 12;
        QVERIFY(WriteAll(fixtures_.Path(sample), bytes));
    } else if (sample == QLatin1String("picture.gif")) {
        QVERIFY(WriteAll(fixtures_.Path(sample), "GIF89a"));
    }
    const SampleFitness fitness = CheckRepairSample(fixtures_.Path(sample));
    QCOMPARE(fitness.why, why);
    QCOMPARE(fitness.usable, why.isEmpty());
}

void TestSampleRepairs::stripLeadingSegments_data()
{
    // `from` says how many leading segments are dropped. With APP0, APP1, DQT it is 2 and the
    // output starts at the DQT; with APP1, APP0, DQT it is 1 and the output starts at the APP0.
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("from"); // segments in front of what the output continues with; -1: no output
    QTest::newRow("APP1, DQT") << "strip-app1" << 1;
    QTest::newRow("APP0, APP1, DQT") << "strip-app0-app1" << 2;
    QTest::newRow("APP1, APP0, DQT: from the APP0") << "strip-app1-app0" << 1;
    QTest::newRow("no application segment: the last DQT") << "strip-noapp" << 0;
    QTest::newRow("APP1 length past the end") << "strip-past-end" << -1;
}

// Through the repair loop: the writers call the file invalid (its start of
// image is zeroed), the second try starts it anew.
void TestSampleRepairs::stripLeadingSegments()
{
    QFETCH(QString, name);
    QFETCH(int, from);
    const QString path = fixtures_.Jpeg(name);
    QVERIFY(BeginRepairRun(Work(QStringLiteral("RepairedFiles"))));
    const RepairOutcome outcome = RepairOneFile(path);
    // The invalid file is counted in the outcome that RepairOneFile returns, while the shared
    // counter must stay at 0. It counts as invalid even when the second try yields an output.
    QCOMPARE(outcome.invalidFiles, 1);
    QCOMPARE(RepairState::InvalidFileCount, 0);
    const QString output = Work(QStringLiteral("RepairedFiles/") + name + QStringLiteral(".jpg"));
    if (from < 0) {
        QVERIFY(outcome.outputNames.isEmpty());
        QVERIFY(!QFileInfo::exists(output)); // and no backward search wrote one
        return;
    }
    // The name carries a leading slash, the path is the full one. Both lists must hold this file
    // at the same place.
    QCOMPARE(outcome.outputNames, QStringList{QLatin1Char('/') + name + QStringLiteral(".jpg")});
    QCOMPARE(outcome.outputPaths.value(0), output);
    const QByteArray bytes = ReadAll(path);
    // Steps over `from` segments by their lengths. If the first segment has length 16, `at` goes
    // from 2 to 20. The output must then be a new start of image followed by the source from `at`
    // on, byte for byte.
    int at = 2; // behind the zeroed start of image
    for (int i = 0; i < from; ++i)
        at += 2 + (quint8(bytes[at + 2]) << 8 | quint8(bytes[at + 3]));
    QCOMPARE(ReadAll(output), QByteArray("\xff\xd8") + bytes.mid(at));
    QCOMPARE(DecodedSha(output), DecodedSha(fixtures_.Jpeg(QStringLiteral("baseline"))));
}

void TestSampleRepairs::hevcCopyOfRealFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("mode"); // 1 whole tail, 2 units
    QTest::addColumn<int>("units");
    // For this file the expected output is just the bytes that were there before the call, because
    // none of its units begins with one of the known patterns.
    QTest::newRow("heif-enc file: its slices match no start") << "container.heic" << 1 << 0;
    QTest::newRow("whole tail") << "units.heic" << 1 << 0;
    QTest::newRow("units, count 9") << "units.heic" << 2 << 9;
    QTest::newRow("units, more counted than there are") << "units.heic" << 2 << 40;
}

void TestSampleRepairs::hevcCopyOfRealFiles()
{
    QFETCH(QString, name);
    QFETCH(int, mode);
    QFETCH(int, units);
    const QByteArray source = ReadAll(heics_.filePath(name));
    const QByteArray container = ReadAll(heics_.filePath(QStringLiteral("container.heic")));
    RepairState::HeicInput = std::make_unique<QFile>(heics_.filePath(name));
    QVERIFY(RepairState::HeicInput->open(QIODevice::ReadOnly));
    RepairState::HeicOutput = std::make_unique<QFile>(Work(QStringLiteral("rebuilt.heic")));
    QVERIFY(RepairState::HeicOutput->open(QIODevice::WriteOnly));
    // Written through the open file before the call, to show that the copy continues behind what
    // the output already holds and does not start it over.
    RepairState::HeicOutput->write("BOXES");
    RepairState::HeicCopyWhole = mode == 1;
    RepairState::HeicCopyUnits = mode == 2;
    RepairState::HeicUnitCount = quint32(units);

    jpg_repair().FindHevcDataStart(QStringLiteral("rebuilt.heic"));

    QByteArray want("BOXES");
    if (name == QLatin1String("units.heic")) {
        // container, mdat header, a parameter-set unit, then the slices
        int at = container.size() + 8;
        // Steps over the parameter-set unit: its four-byte length prefix plus the length that the
        // prefix states. The copy must begin at the prefix of the first slice, not at the slice's
        // own first byte.
        at += 4 + qFromBigEndian<quint32>(source.constData() + at);
        const int firstSlice = at;
        if (mode == 1)
            want += source.mid(firstSlice);
        const QList<quint32> copied = {0x2801AF80, 0x2801AEE0, 0x2601AFB0, 0x2601AFE0};
        // The unit count is one more than the number of units copied, so 9 allows eight. With 40
        // the walk ends at the end of the file instead. Only units with a listed pattern use up
        // the allowance; others are stepped over.
        for (int taken = 0; mode == 2 && at < source.size() && taken < units - 1;) {
            const quint32 length = qFromBigEndian<quint32>(source.constData() + at);
            if (copied.contains(qFromBigEndian<quint32>(source.constData() + at + 4))) {
                want += source.mid(at, int(length) + 4);
                ++taken;
            }
            at += 4 + int(length);
        }
    }
    // The method closes and frees both files and clears the mode and count settings, so that the
    // next file cannot inherit them. The name is listed even if nothing was copied.
    QVERIFY(!RepairState::HeicInput && !RepairState::HeicOutput);
    QCOMPARE(ReadAll(Work(QStringLiteral("rebuilt.heic"))), want);
    QCOMPARE(RepairState::OutputNames, QStringList{"rebuilt.heic"});
    QVERIFY(!RepairState::HeicCopyWhole && !RepairState::HeicCopyUnits && RepairState::HeicUnitCount == 0);
}

void TestSampleRepairs::hevcCopyEdges_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("units");
    QTest::addColumn<QByteArray>("copied");
    // The three units share a pattern but differ in length and fill (24, 34 and 29 bytes with
    // their prefixes), so a unit that is missing, doubled or out of order changes the result.
    const QByteArray a = Unit(0x2801AF80, 20, 1), b = Unit(0x2801AF80, 30, 2), c = Unit(0x2801AF80, 25, 3);
    const QByteArray skipped = Unit(0x2801AF84, 22, 4);
    // With 4996 zero bytes in front, a unit's length prefix lies at 4996 and its pattern at 5000.
    // The expected tail starts at the prefix, four bytes before the match.
    const QByteArray lead(4996, 0);
    const QByteArray late = lead + Unit(0x2601AFB0, 40, 5);
    QTest::newRow("slice at 5000: the tail from 4996") << late << 1 << 0 << late.mid(4996);
    QTest::newRow("no slice start: nothing") << QByteArray(3000, 7) << 1 << 0 << QByteArray();
    QTest::newRow("count 3: two units") << lead + a + b + c << 2 << 3 << a + b;
    QTest::newRow("count 1: nothing") << lead + a + b + c << 2 << 1 << QByteArray();
    QTest::newRow("count 0: nothing") << lead + a + b + c << 2 << 0 << QByteArray();
    QTest::newRow("AF 84 between two copied") << lead + a + skipped + b << 2 << 3 << a + b;
    QTest::newRow("fewer units than counted") << lead + a + b << 2 << 10 << a + b;
    // Ten bytes are cut from the end, so b's prefix still says 30 while only 20 bytes of the NAL
    // unit are left. The copy must take those and stop: 24 bytes of b with its prefix.
    const QByteArray cut = (lead + a + b).chopped(10);
    QTest::newRow("a unit running past the end: what is there") << cut << 2 << 5 << a + b.chopped(10);
    QTest::newRow("neither mode") << late << 0 << 0 << QByteArray();
}

void TestSampleRepairs::hevcCopyEdges()
{
    QFETCH(QByteArray, file);
    QFETCH(int, mode);
    QFETCH(int, units);
    QFETCH(QByteArray, copied);
    QVERIFY(WriteAll(Work(QStringLiteral("damaged.heic")), file));
    RepairState::HeicInput = std::make_unique<QFile>(Work(QStringLiteral("damaged.heic")));
    QVERIFY(RepairState::HeicInput->open(QIODevice::ReadOnly));
    // Nothing is written to the output beforehand, so its whole content must equal the expected
    // copy.
    RepairState::HeicOutput = std::make_unique<QFile>(Work(QStringLiteral("rebuilt.heic")));
    QVERIFY(RepairState::HeicOutput->open(QIODevice::WriteOnly));
    RepairState::HeicCopyWhole = mode == 1;
    RepairState::HeicCopyUnits = mode == 2;
    RepairState::HeicUnitCount = quint32(units);
    jpg_repair().FindHevcDataStart(QStringLiteral("rebuilt.heic"));
    QCOMPARE(ReadAll(Work(QStringLiteral("rebuilt.heic"))), copied);
    QCOMPARE(RepairState::OutputNames, QStringList{"rebuilt.heic"});
}

// Files of 2 GiB or more are refused unread (positions are 32-bit).
void TestSampleRepairs::largeFilesRefused()
{
    QTemporaryDir elsewhere;
    const QString large = elsewhere.filePath(QStringLiteral("large.jpg"));
    {
        // The inner block closes the file before the engine opens it. It lies outside the work
        // folder, so an output of the same name there could only come from the engine.
        QFile file(large);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The length is given because the literal holds a zero byte, at which a plain C string
        // would end. The bytes look like the start of a JPEG, so it is the size that decides.
        QVERIFY(file.write(QByteArray("\xff\xd8\xff\xe0\x00\x10", 6)) == 6);
        // 2147483648 is one more than a signed 32-bit position can hold. The cast is needed, as
        // shifting a plain int that far would overflow.
        QVERIFY(file.resize(qint64(1) << 31)); // sparse
    }
    jpg_repair engine;
    QVERIFY(!engine.StripLeadingSegments(large));
    QVERIFY(!QFileInfo::exists(Work(QStringLiteral("large.jpg"))));
    QVERIFY(!RepairState::CurrentFile);

    const QString damaged = fixtures_.Path(QStringLiteral("header-lost.jpg"));
    // The same file is tried first as the sample and then as the photo. The failure text must name
    // the one that was refused.
    QVERIFY(!engine.RepairWithSampleHeader(large, damaged));
    QCOMPARE(engine.SampleFailure, QStringLiteral("The sample cannot be read."));
    QVERIFY(!QFileInfo::exists(Work(QStringLiteral("header-lost.jpg"))));
    QVERIFY(!engine.RepairWithSampleHeader(fixtures_.Path(QStringLiteral("sample.jpg")), large));
    QCOMPARE(engine.SampleFailure, QStringLiteral("The photo cannot be read."));
}

void TestSampleRepairs::repairThread()
{
    // Declared before the thread, so that it outlives it: the thread calls into this object
    // through Owner.
    FakeLoops loops;
    auto thread = std::make_unique<QRepairThread>();
    thread->Owner = &loops;
    QSignalSpy completed(thread.get(), &QRepairThread::ProcessCompleted);
    QSignalSpy aborted(thread.get(), &QRepairThread::AbortProcess);

    // Both samples chosen: the JPEG sample loop. A stop left from an earlier
    // run is cleared when a run starts.
    RepairState::SampleJpegChosen = RepairState::SampleHeicChosen = 1;
    RepairState::AbortRequested = 1;
    thread->StartOrResume();
    // From here on the loop is inside its run and blocked, so the cleared stop flag can be read
    // without a race. The time limit turns a thread that never starts into a failed test instead
    // of a hang.
    QVERIFY(loops.entered.tryAcquire(1, 10000));
    QCOMPARE(RepairState::AbortRequested.load(), 0);

    // A second start while the loop runs returns at once and starts nothing.
    QElapsedTimer timer;
    timer.start();
    // The loop cannot end before the release below, so a second start that waited for it would
    // never come back. The single entry in `ran` afterwards shows that the call was not queued for
    // later either.
    thread->StartOrResume();
    QVERIFY(timer.elapsed() < 1000);
    loops.release.release();
    QVERIFY(thread->wait(10000));
    QCOMPARE(loops.ran, QStringList{"jpeg sample"});
    QCOMPARE(completed.size(), 1);
    QCOMPARE(aborted.size(), 0);

    // A stop during the run: AbortProcess instead.
    RepairState::SampleJpegChosen = 0;
    thread->StartOrResume();
    QVERIFY(loops.entered.tryAcquire(1, 10000));
    // Set only after the loop has been entered, since a start clears the flag and an earlier stop
    // would be lost. The HEIC choice is still set from the first run, which is why that loop runs
    // now.
    RepairState::AbortRequested = 1;
    loops.release.release();
    QVERIFY(thread->wait(10000));
    QCOMPARE(loops.ran, QStringList({"jpeg sample", "heic sample"}));
    QCOMPARE(completed.size(), 1);
    QCOMPARE(aborted.size(), 1);

    // No sample: the checked files; destroying the idle thread returns at once.
    RepairState::SampleHeicChosen = 0;
    thread->StartOrResume();
    QVERIFY(loops.entered.tryAcquire(1, 10000));
    loops.release.release();
    QVERIFY(thread->wait(10000));
    QCOMPARE(loops.ran.last(), QStringLiteral("checked files"));
    timer.restart();
    thread.reset();
    QVERIFY(timer.elapsed() < 1000);
}

QTEST_GUILESS_MAIN(TestSampleRepairs)
#include "tst_sample_repairs.moc"
