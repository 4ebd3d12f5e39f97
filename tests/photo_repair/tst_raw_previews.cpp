// The camera RAW and TIFF preview extractors over the layouts of
// make_raw_layouts.py: every file gives exactly the previews its manifest
// names, in that order, byte for byte, equal to what exiftool extracts where
// it names a tag, each with the verdict djpeg gives it; names stay unique
// within a run, a stop ends a search with what it found, and the frame's
// reads and walks hold at the edges of the file.
#include "PhotoFixtures.h"
#include "ProgramOutput.h"

#include "photo_repair/engine/JpgRepair.h"
#include "photo_repair/engine/PhotoRoads.h"
#include "photo_repair/engine/RepairRun.h"
#include "photo_repair/engine/RepairState.h"
#include "photo_repair/engine/UniqueWorkName.h"
#include "photo_repair/raw_previews/RawExtractors.h"
#include "photo_repair/raw_previews/RawRoutes.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

using namespace raw_previews;

namespace {

// The bytes an output must hold: length bytes of the file at offset, zeros
// past its end, after one FF when lead_ff.
QByteArray Expected(const QByteArray &file, const QJsonObject &output)
{
    const qint64 offset = qint64(output.value(QStringLiteral("offset")).toDouble());
    const qint64 length = qint64(output.value(QStringLiteral("length")).toDouble());
    QByteArray bytes = file.mid(int(offset), int(length));
    bytes.append(QByteArray(int(length - bytes.size()), '\0'));
    if (output.value(QStringLiteral("lead_ff")).toBool())
        bytes.prepend('\xFF');
    return bytes;
}

// A device over bytes that asks the run to stop when its second block is
// read: the first holds the header and the start of the search.
class StoppingBuffer : public QBuffer
{
public:
    using QBuffer::QBuffer;

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 n = QBuffer::readData(data, maxSize);
        if (++reads_ == 2)
            RepairState::AbortRequested = 1;
        return n;
    }

private:
    int reads_ = 0;
};

// A device over bytes that notes which DNG header-kind flags stood while it
// was read.
class FlagWatchingBuffer : public QBuffer
{
public:
    using QBuffer::QBuffer;
    int little = 0;
    int big = 0;
    int at18 = 0;

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        little |= RepairState::DngLittleEndianHeader;
        big |= RepairState::DngBigEndianHeader;
        at18 |= RepairState::DngIfdAt18Header;
        return QBuffer::readData(data, maxSize);
    }
};

QByteArray Noise(int size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator rng(seed);
    for (char &c : bytes)
        c = char(rng.bounded(0xFF)); // never FF: no marker at all
    return bytes;
}

} // namespace

class TstRawPreviews : public QObject
{
    Q_OBJECT

    QTemporaryDir fixtures_;
    QJsonArray manifest_;
    std::unique_ptr<QTemporaryDir> work_;

    QString Fixture(const QString &name) const { return fixtures_.filePath(name); }

private slots:
    void initTestCase()
    {
        QProcess make;
        make.start(QStringLiteral("python3"), {FixtureScript(QStringLiteral("make_raw_layouts.py")), fixtures_.path()});
        QVERIFY(make.waitForFinished(-1));
        QVERIFY2(make.exitCode() == 0, make.readAllStandardError().constData());
        manifest_ = QJsonDocument::fromJson(ReadAll(Fixture(QStringLiteral("manifest.json")))).array();
        QVERIFY(!manifest_.isEmpty());
    }

    void init()
    {
        RepairState::Reset();
        work_ = std::make_unique<QTemporaryDir>();
        QVERIFY(BeginRepairRun(work_->path()));
    }

    void cleanup()
    {
        EndRepairRun();
        RepairState::AbortRequested = 0;
    }

    // Every layout through the engine's dispatch, as the repair loop runs it.
    void layouts_data()
    {
        QTest::addColumn<QJsonObject>("row");
        for (const QJsonValue &row : manifest_) {
            const QJsonObject o = row.toObject();
            const QString name = o.value(QStringLiteral("file")).toString() + QStringLiteral(": ")
                + o.value(QStringLiteral("why")).toString();
            QTest::newRow(qPrintable(name)) << o;
        }
    }

    void layouts()
    {
        QFETCH(QJsonObject, row);
        const QString input = Fixture(row.value(QStringLiteral("file")).toString());
        const QByteArray file = ReadAll(input);
        const QJsonArray outputs = row.value(QStringLiteral("outputs")).toArray();
        QStringList names;
        for (const QJsonValue &o : outputs)
            names << o.toObject().value(QStringLiteral("name")).toString();

        const RepairOutcome outcome = RepairOneFile(input);
        QCOMPARE(int(outcome.status), int(RepairOutcome::Status::Ran));
        QCOMPARE(RepairState::DngLittleEndianHeader + RepairState::DngBigEndianHeader + RepairState::DngIfdAt18Header, 0);
        QCOMPARE(outcome.outputNames, names);
        QCOMPARE(QDir(work_->path()).entryList(QDir::Files).size(), names.size());
        for (int i = 0; i < outputs.size(); ++i) {
            const QJsonObject o = outputs[i].toObject();
            const QString written = outcome.outputPaths.value(i);
            QCOMPARE(written, work_->filePath(names[i]));
            const QByteArray bytes = ReadAll(written);
            QCOMPARE(bytes.size(), Expected(file, o).size());
            QVERIFY2(bytes == Expected(file, o), qPrintable(names[i]));
            const QString oracle = o.value(QStringLiteral("oracle")).toString();
            if (!oracle.isEmpty()) {
                const QByteArray theirs = ReadAll(Fixture(oracle));
                const QJsonValue skip = o.value(QStringLiteral("oracle_skip"));
                if (skip.isNull()) {
                    QVERIFY2(bytes == theirs, qPrintable(oracle));
                } else {
                    // A stored first byte replaced, or a picture written on
                    // to a later end marker: the same bytes from k on.
                    const int k = skip.toInt();
                    QVERIFY(theirs.size() > k && bytes.size() >= theirs.size());
                    QVERIFY2(bytes.mid(k, theirs.size() - k) == theirs.mid(k), qPrintable(oracle));
                }
            }
            // The verdict is djpeg's: exit 0 clean, 2 with warnings, 1 no
            // picture (a preview that does not start as a JPEG included).
            int exitCode = -1;
            QString errors;
            RunProgram(QStringLiteral("djpeg"), {QStringLiteral("-outfile"), QStringLiteral("/dev/null"), written},
                       &exitCode, &errors);
            if (o.value(QStringLiteral("decodes")).toBool())
                QVERIFY2(exitCode == 0 && errors.isEmpty(), qPrintable(names[i] + QLatin1Char(' ') + errors));
            const PhotoVerdict verdict = exitCode == 0   ? PhotoVerdict::Repaired
                                         : exitCode == 2 ? PhotoVerdict::RepairedWithDamage
                                                         : PhotoVerdict::Failed;
            QVERIFY2(outcome.outputChecks.value(i).verdict == verdict,
                     qPrintable(names[i] + QStringLiteral(": djpeg exit %1 ").arg(exitCode) + errors));
        }
    }

    // Two inputs of one run with one base name: the second's previews get
    // names of their own, and the first's stay as they were.
    void sameBaseNameInOneRun()
    {
        QTemporaryDir other;
        const QString second = other.filePath(QStringLiteral("sony.ARW"));
        QVERIFY(QFile::copy(Fixture(QStringLiteral("two.ARW")), second));
        const RepairOutcome first = RepairOneFile(Fixture(QStringLiteral("sony.ARW")));
        QCOMPARE(first.outputNames, (QStringList{"sony_1.jpg", "sony_2.jpg"}));
        const QByteArray firstPreview = ReadAll(first.outputPaths[0]);
        const RepairOutcome again = RepairOneFile(second);
        QCOMPARE(again.outputNames, (QStringList{"sony_1(2).jpg", "sony_2(2).jpg"}));
        QCOMPARE(ReadAll(first.outputPaths[0]), firstPreview);
        QVERIFY(ReadAll(again.outputPaths[0]) != firstPreview);
        QCOMPARE(UniqueWorkName(work_->path(), QStringLiteral("sony_1.jpg")), QStringLiteral("sony_1(3).jpg"));
        QCOMPARE(UniqueWorkName(work_->path(), QStringLiteral("free.jpg")), QStringLiteral("free.jpg"));
        QVERIFY(QFile::link(QStringLiteral("/nonexistent"), work_->filePath(QStringLiteral("dangling"))));
        QCOMPARE(UniqueWorkName(work_->path(), QStringLiteral("dangling")), QStringLiteral("dangling(2)"));
    }

    // A preview that cannot be created is not listed.
    void unwritableWorkFolder()
    {
        const QString blocker = work_->filePath(QStringLiteral("file"));
        QVERIFY(WriteAll(blocker, "x"));
        RepairState::WorkFolder = blocker + QStringLiteral("/sub");
        jpg_repair engine;
        engine.ExtractArwPreview(Fixture(QStringLiteral("sony.ARW")));
        QCOMPARE(RepairState::OutputNames, QStringList());
    }

    // A stop that arrives while the collecting search reads the file ends
    // it: the stream found before is written, the later one is never found.
    void stopDuringSearch()
    {
        const QByteArray stream = ReadAll(Fixture(QStringLiteral("one.ARW")));
        QByteArray bytes = Noise(3 << 20, 7);
        bytes.replace(1000, stream.size(), stream);
        bytes.replace(2 << 20, stream.size(), stream);
        StoppingBuffer device(&bytes);
        QVERIFY(device.open(QIODevice::ReadOnly));
        RawPreviewFile file(device, QStringLiteral("stopped.ARW"));
        jpg_repair engine;
        ExtractArw(engine, file);
        QCOMPARE(RepairState::OutputNames, QStringList{"stopped_1.jpg"});

        // Without the stop both are found: the first as "_1", the second as "_2".
        RepairState::AbortRequested = 0;
        RepairState::OutputNames.clear();
        QBuffer plain(&bytes);
        QVERIFY(plain.open(QIODevice::ReadOnly));
        RawPreviewFile again(plain, QStringLiteral("plain.ARW"));
        ExtractArw(engine, again);
        QCOMPARE(RepairState::OutputNames, (QStringList{"plain_1.jpg", "plain_2.jpg"}));
    }

    // Files of 4 GiB or more lie outside the extractors' 32-bit positions:
    // refused unread. A sparse copy of an ARW stretched to each size.
    void largestFile_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<int>("previews");
        QTest::newRow("4 GiB - 1") << qint64(0xFFFFFFFF) << 2;
        QTest::newRow("4 GiB") << qint64(0x100000000) << 0;
        QTest::newRow("4 GiB + 5") << qint64(0x100000005) << 0;
    }

    void largestFile()
    {
        QFETCH(qint64, size);
        QFETCH(int, previews);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("huge.ARW"));
        QVERIFY(QFile::copy(Fixture(QStringLiteral("sony.ARW")), path));
        QVERIFY(QFile::resize(path, size));
        jpg_repair engine;
        engine.ExtractArwPreview(path);
        QCOMPARE(RepairState::OutputNames.size(), previews);
    }

    // A stop requested before the extraction: only the searches that do not
    // test it still find something.
    void stoppedBeforeStart_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("ARW: walks and searches stop") << "sony.ARW" << QStringList();
        QTest::newRow("SRW passes stop") << "little.SRW" << QStringList();
        QTest::newRow("RAW IFD0 walk stops") << "panasonic.RAW" << QStringList();
        QTest::newRow("RAW passes and A's searches run, B's stop") << "noheader.RAW"
                                                                    << QStringList{"noheader_2.jpg"};
        QTest::newRow("CR3: boxes read, only the marker search stops") << "canon.CR3"
            << QStringList{"canon_1.jpg", "canon_2.jpg", "canon_3.jpg"};
        QTest::newRow("CR3 marker search stops") << "notcanon.CR3" << QStringList();
    }

    void stoppedBeforeStart()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, names);
        RepairState::AbortRequested = 1;
        jpg_repair engine;
        const QString path = Fixture(file);
        for (const RawPreviewRoute &route : RawPreviewRoutes()) {
            if (route.suffix == QFileInfo(path).suffix().toUpper())
                route.extract(engine, path);
        }
        QCOMPARE(RepairState::OutputNames, names);
    }

    // Each DNG road runs under its header kind's flag, and leaves it 0. The
    // header is followed by 3 MiB of zeros, so that the road's searches read
    // the file again after the header test.
    void dngHeaderKinds_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<int>("little");
        QTest::addColumn<int>("big");
        QTest::addColumn<int>("at18");
        QTest::newRow("little-endian") << QByteArray("II\x2A\0\x08\0\0\0", 8) << 1 << 0 << 0;
        QTest::newRow("big-endian") << QByteArray("MM\0\x2A\0\0\0\x08", 8) << 0 << 1 << 0;
        QTest::newRow("directory at 18") << QByteArray("MM\0\x2A\0\0\0\x12", 8) << 0 << 0 << 1;
        QTest::newRow("starting FF D8") << QByteArray("\xFF\xD8", 2) << 0 << 0 << 1;
        QTest::newRow("other") << QByteArray("MM\0\x2A\0\0\0\x10", 8) << 0 << 0 << 0;
    }

    void dngHeaderKinds()
    {
        QFETCH(QByteArray, header);
        QFETCH(int, little);
        QFETCH(int, big);
        QFETCH(int, at18);
        QByteArray bytes = header + QByteArray(3 << 20, '\0');
        FlagWatchingBuffer device(&bytes);
        QVERIFY(device.open(QIODevice::ReadOnly));
        RawPreviewFile raw(device, QStringLiteral("kind.DNG"));
        jpg_repair engine;
        ExtractDng(engine, raw);
        QCOMPARE(device.little, little);
        QCOMPARE(device.big, big);
        QCOMPARE(device.at18, at18);
        QCOMPARE(RepairState::DngLittleEndianHeader + RepairState::DngBigEndianHeader + RepairState::DngIfdAt18Header, 0);
    }

    void baseNames_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("base");
        QTest::newRow("plain") << "DSC01234.ARW" << "DSC01234";
        QTest::newRow("dots") << "IMG.0001.PEF" << "IMG";
        QTest::newRow("leading dot") << ".x.ARW" << "x";
        QTest::newRow("folder with a dot") << "/a.b/c.d.ARW" << "c";
        QTest::newRow("two dots first") << "..y.ARW" << "y";
    }

    void baseNames()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, base);
        QBuffer device;
        QVERIFY(device.open(QIODevice::ReadOnly));
        QCOMPARE(RawPreviewFile(device, fileName).BaseName(), base);
    }

    // Reads past the end are 0; tags match in either byte order; walks stop
    // at the directory limits.
    void frameReads()
    {
        QByteArray bytes("\x11\x22\x33\x44\x55\x66", 6);
        QBuffer device(&bytes);
        QVERIFY(device.open(QIODevice::ReadOnly));
        RawPreviewFile file(device, QStringLiteral("x.ARW"));
        QCOMPARE(file.U32(0), 0x44332211u);
        QCOMPARE(file.U32(4), 0x00006655u);
        QCOMPARE(file.U16(5), quint16(0x0066));
        QCOMPARE(file.U32(quint64(1) << 33), 0u);
        file.bigEndian = true;
        QCOMPARE(file.U32(0), 0x11223344u);
        QCOMPARE(file.U16(5), quint16(0x6600));
        QVERIFY(file.TagEither(0, 0x2211));
        QVERIFY(file.TagEither(0, 0x1122));
        QVERIFY(!file.TagEither(1, 0x1122));
        QVERIFY(file.TagIs(0, 0x1122));
        QVERIFY(!file.TagIs(0, 0x2211));
    }

    // The route table: 19 rows in comparison order, TIFF serving TIF too.
    void routeTable()
    {
        QStringList rows;
        for (const RawPreviewRoute &route : RawPreviewRoutes())
            rows << route.suffix + (route.otherSuffix.isEmpty() ? QString() : QLatin1Char('/') + route.otherSuffix);
        QCOMPARE(rows, (QStringList{"CR2", "CR3", "NRW", "ARW", "NEF", "SR2", "SRF", "TIFF/TIF", "CRW", "PEF", "ORF",
                                    "RAF", "RW2", "DNG", "ERF", "MRW", "SRW", "RAW", "BAY"}));
        for (const char *suffix : {"JPG", "JPEG", "GIF", "HEIC", "tif", ""})
            QVERIFY2(!FindRawPreviewRoute(QLatin1String(suffix)), suffix);
        QVERIFY(!PhotoRoadAvailable(QStringLiteral("ARW"), true));
    }

    // The suffix is compared upper-cased: every spelling reaches its
    // extractor; a GIF and a JPEG reach none.
    void routesByName_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("scan.tif") << "gradient.TIF" << "scan.tif" << QStringList{"scan_1.jpg"};
        QTest::newRow("scan.Tif") << "gradient.TIF" << "scan.Tif" << QStringList{"scan_1.jpg"};
        QTest::newRow("scan.TIFF") << "gradient.TIF" << "scan.TIFF" << QStringList{"scan_1.jpg"};
        QTest::newRow("photo.nef") << "nikon.NEF" << "photo.nef" << QStringList{"photo_1.jpg", "photo_2.jpg"};
        QTest::newRow("photo.gif") << "nikon.NEF" << "photo.gif" << QStringList();
        QTest::newRow("a JPEG") << "photo.DNG" << "photo.jpg" << QStringList();
        QTest::newRow("lower.arw") << "sony.ARW" << "lower.arw" << QStringList{"lower_1.jpg", "lower_2.jpg"};
    }

    void routesByName()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, name);
        QFETCH(QStringList, names);
        QTemporaryDir dir;
        QVERIFY(QFile::copy(Fixture(fixture), dir.filePath(name)));
        RepairState::InputPath = dir.filePath(name);
        jpg_repair engine;
        engine.RepairFile(RepairState::InputPath);
        // A JPEG goes to the JPEG road: whatever it wrote, it listed no preview.
        QStringList previews;
        for (const QString &n : RepairState::OutputNames) {
            if (n.contains(QLatin1String("_1.jpg")) || n.contains(QLatin1String("_2.jpg")))
                previews << n;
        }
        QCOMPARE(previews, names);
    }

    // Two CR3 files one after the other: each lists only its own pictures;
    // the BAY extractor leaves the byte order it found in the engine.
    void perFileState()
    {
        jpg_repair first;
        first.ExtractCr3Preview(Fixture(QStringLiteral("canon.CR3")));
        QCOMPARE(RepairState::OutputNames, (QStringList{"canon_1.jpg", "canon_2.jpg", "canon_3.jpg"}));
        RepairState::OutputNames.clear();
        jpg_repair second;
        second.ExtractCr3Preview(Fixture(QStringLiteral("notcanon.CR3")));
        QCOMPARE(RepairState::OutputNames, (QStringList{"notcanon_2.jpg", "notcanon_3.jpg"}));

        jpg_repair big;
        big.BigEndian = 0;
        big.ExtractBayPreview(Fixture(QStringLiteral("casio_be.BAY")));
        QCOMPARE(big.BigEndian, 1);
        jpg_repair little;
        little.ExtractBayPreview(Fixture(QStringLiteral("casio.BAY")));
        QCOMPARE(little.BigEndian, 0);
    }

    // The repair_photo tool now repairs these files.
    void tool()
    {
        const QString tool = qEnvironmentVariable("SX_REPAIR_PHOTO");
        if (tool.isEmpty())
            QSKIP("repair_photo is not built here");
        QTemporaryDir out;
        int exitCode = -1;
        const QStringList lines =
            RunProgram(tool, {QStringLiteral("--out"), out.path(), Fixture(QStringLiteral("sony.ARW")),
                              Fixture(QStringLiteral("sony.SRF")), Fixture(QStringLiteral("short.ARW"))},
                       &exitCode)
                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(exitCode, 0);
        QCOMPARE(lines.size(), 4);
        const QString folder = out.filePath(QStringLiteral("RepairedFiles/"));
        // the previews are JPEGs: the decoder checks them as it checks repairs
        QCOMPARE(lines[0], QStringLiteral("repaired\t%1\t%2sony_1.jpg\toutputs=2 | %2sony_2.jpg\tdjpeg=accepts")
                               .arg(Fixture(QStringLiteral("sony.ARW")), folder));
        QVERIFY(lines[1].startsWith(QStringLiteral("repaired\t")));
        QVERIFY(lines[1].contains(QStringLiteral("sony_1(2).jpg")));
        QVERIFY(lines[2].startsWith(QStringLiteral("failed\t")) && lines[2].endsWith(QStringLiteral("no output\tdjpeg=-")));
    }
};

QTEST_GUILESS_MAIN(TstRawPreviews)
#include "tst_raw_previews.moc"
