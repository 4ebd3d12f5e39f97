// The TIFF-based size finders: ImageMagick TIFFs (both byte orders, LZW,
// several strips, edited by ExifTool) are sized to their length, with the
// IFD chain and strips tiffdump lists lying inside; camera raw files laid out
// by tests/fixtures/make_tiff_raw.py are sized as their makers' layouts say,
// with tiffdump reading the same IFD chain and ExifTool the same previews.
#include "FinderTestSupport.h"
#include "ProgramOutput.h"
#include "TestPaths.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr quint16 kJpeg = 14, kTiffLe = 15, kTiffBe = 16, kDngLe = 24, kBay = 250;

// What tiffdump says of a file's main IFD chain.
struct DumpedIfd
{
    quint64 offset = 0;
    int entries = 0;
    QList<quint64> stripOffsets, stripCounts;
};

QList<DumpedIfd> TiffDump(const QString &path)
{
    QList<DumpedIfd> ifds;
    static const QRegularExpression directory(QStringLiteral("^Directory \\d+: offset (\\d+)"));
    static const QRegularExpression strips(QStringLiteral("^Strip(Offsets|ByteCounts) \\(27[39]\\) \\w+ \\(\\d\\) \\d+<([\\d ]+)>"));
    for (const QString &line : RunProgram(QStringLiteral("tiffdump"), {path}).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch d = directory.match(line);
        if (d.hasMatch()) {
            ifds.append(DumpedIfd());
            ifds.last().offset = d.captured(1).toULongLong();
            continue;
        }
        if (ifds.isEmpty() || !line.contains(QLatin1Char('(')))
            continue;
        ++ifds.last().entries;
        const QRegularExpressionMatch s = strips.match(line);
        if (s.hasMatch()) {
            QList<quint64> &list = s.captured(1) == QLatin1String("Offsets") ? ifds.last().stripOffsets
                                                                             : ifds.last().stripCounts;
            for (const QString &v : s.captured(2).split(QLatin1Char(' '), Qt::SkipEmptyParts))
                list.append(v.toULongLong());
        }
    }
    return ifds;
}

} // namespace

class TstTiffFinders : public QObject
{
    Q_OBJECT

    QTemporaryDir dir_;
    QString tiffs_, raws_;
    FinderSource source_;
    std::unique_ptr<ScopedSectorEngines> scoped_;

    void Place(const QByteArray &file, qint64 start, quint32 units)
    {
        source_.sectorBytes = 512 * units;
        source_.bytes = PlacedFile(file, start, source_.sectorBytes);
        source_.pieces.clear();
        source_.size = quint64(source_.bytes.size());
    }

private slots:
    void initTestCase();
    void init() { gApp.ScanStopRequested = 0; }
    void imageMagickTiffs_data();
    void imageMagickTiffs();
    void dngVersionMovesTheFile();
    void casioJpegsGoToBay_data();
    void casioJpegsGoToBay();
    void rawLayouts_data() { AddFinderCaseRows(ReadWholeFile(raws_ + QStringLiteral("/cases.json"))); }
    void rawLayouts();
};

void TstTiffFinders::initTestCase()
{
    QVERIFY(dir_.isValid());
    tiffs_ = dir_.filePath(QStringLiteral("tiffs"));
    raws_ = dir_.filePath(QStringLiteral("raws"));
    int code = -1;
    RunProgram(QStringLiteral("bash"), {FixtureScript(QStringLiteral("make_tiff_samples.sh")), tiffs_}, &code);
    QCOMPARE(code, 0);
    RunProgram(QStringLiteral("python3"), {FixtureScript(QStringLiteral("make_tiff_raw.py")), raws_}, &code);
    QCOMPARE(code, 0);
    scoped_ = std::make_unique<ScopedSectorEngines>(&source_);
}

void TstTiffFinders::imageMagickTiffs_data()
{
    QTest::addColumn<QString>("sample");
    QTest::addColumn<quint32>("units");
    for (const char *sample : {"le.tif", "be.tif", "lzw.tif", "strips_le.tif", "strips_be.tif", "camera.tif"}) {
        for (quint32 units : {1u, 8u})
            QTest::addRow("%s/%u", sample, 512 * units) << QString::fromLatin1(sample) << units;
    }
}

// Sized to the file's length wherever it starts: the end of everything the
// IFD chain holds. tiffdump's IFD ends and strip ends lie within it.
void TstTiffFinders::imageMagickTiffs()
{
    QFETCH(QString, sample);
    QFETCH(quint32, units);
    const QString path = tiffs_ + QLatin1Char('/') + sample;
    const QByteArray file = ReadWholeFile(path);
    QVERIFY(file.size() > 8);
    Place(file, 3, units);
    const FinderOutcome out = RunFinder(file.startsWith("MM") ? kTiffBe : kTiffLe, 3, units);
    QVERIFY(out.accepted);
    QCOMPARE(out.size, qint64(file.size()));
    QCOMPARE(out.extent[0], 0u);
    QCOMPARE(out.extent[1], quint32(file.size()));

    const QList<DumpedIfd> ifds = TiffDump(path);
    QVERIFY(!ifds.isEmpty());
    for (const DumpedIfd &ifd : ifds) {
        QVERIFY(ifd.offset + 6 + 12 * quint64(ifd.entries) <= quint64(out.size));
        QVERIFY(!ifd.stripOffsets.isEmpty() && ifd.stripOffsets.size() == ifd.stripCounts.size());
        QVERIFY(ifd.stripOffsets.last() + ifd.stripCounts.last() <= quint64(out.size));
    }
    const bool camera = sample == QLatin1String("camera.tif");
    QCOMPARE(out.detail, QString::fromLatin1(camera ? "X1-64x48-3" : "64x48-3"));
    const QDateTime taken(QDate(2011, 5, 6), QTime(7, 8, 9), Qt::UTC);
    QCOMPARE(out.contentTime, camera ? ShiftedFileTime(taken) : 0);
}

// A DNG version in IFD0 makes the file a DNG: the TIFF finders refuse it,
// the DNG finder takes it, sized to the end of IFD0 as tiffdump lists it.
void TstTiffFinders::dngVersionMovesTheFile()
{
    const QString path = tiffs_ + QStringLiteral("/dng_marked.tif");
    Place(ReadWholeFile(path), 3, 1);
    QVERIFY(!RunFinder(kTiffLe, 3).accepted);
    const FinderOutcome dng = RunFinder(kDngLe, 3);
    QVERIFY(dng.accepted);
    const QList<DumpedIfd> ifds = TiffDump(path);
    QCOMPARE(ifds.size(), 1);
    QCOMPARE(dng.size, qint64(ifds[0].offset + 12 * quint64(ifds[0].entries) + 6));
}

void TstTiffFinders::casioJpegsGoToBay_data()
{
    QTest::addColumn<QString>("sample");
    QTest::addColumn<bool>("jpeg");
    QTest::addColumn<bool>("bay");
    QTest::newRow("Casio camera text") << QStringLiteral("casio.jpg") << false << true;
    QTest::newRow("other maker") << QStringLiteral("other.jpg") << true << false;
    QTest::newRow("no camera text") << QStringLiteral("plain.jpg") << true << true;
}

// ExifTool's camera texts decide between the JPEG and the BAY finder; both
// size a file they take to its length, with the skip flag set.
void TstTiffFinders::casioJpegsGoToBay()
{
    QFETCH(QString, sample);
    QFETCH(bool, jpeg);
    QFETCH(bool, bay);
    const QByteArray file = ReadWholeFile(tiffs_ + QLatin1Char('/') + sample);
    QVERIFY(!file.isEmpty());
    Place(file, 3, 1);
    for (const auto &[id, accepted] : {std::pair<quint16, bool>{kJpeg, jpeg}, {kBay, bay}}) {
        const FinderOutcome out = RunFinder(id, 3);
        QCOMPARE(out.accepted, accepted);
        QCOMPARE(out.size, accepted ? qint64(file.size()) : 0);
        QCOMPARE(out.skip, quint8(accepted ? 1 : 0));
    }
}

// Built raw files: tiffdump reads the IFD chain the builder laid out and
// ExifTool the previews it placed; the finder's results are the row's.
void TstTiffFinders::rawLayouts()
{
    QFETCH(QJsonObject, row);
    const QString path = raws_ + QLatin1Char('/') + row.value(QStringLiteral("file")).toString();
    QList<quint64> chain;
    for (const DumpedIfd &ifd : TiffDump(path))
        chain.append(ifd.offset);
    QList<quint64> laid;
    for (const QJsonValue &v : row.value(QStringLiteral("ifds")).toArray())
        laid.append(quint64(v.toDouble()));
    QCOMPARE(chain, laid);
    const QJsonObject tool = row.value(QStringLiteral("exiftool")).toObject();
    if (!tool.isEmpty()) {
        QStringList args{QStringLiteral("-n"), QStringLiteral("-j")};
        for (const QString &tag : tool.keys())
            args << QLatin1Char('-') + tag;
        const QJsonObject read =
            QJsonDocument::fromJson(RunProgram(QStringLiteral("exiftool"), args << path).toUtf8()).array().first().toObject();
        for (const QString &tag : tool.keys())
            QCOMPARE(read.value(tag).toDouble(), tool.value(tag).toDouble());
    }
    CheckFinderCase(row, raws_, source_);
}

QTEST_GUILESS_MAIN(TstTiffFinders)
#include "tst_tiff_finders.moc"
