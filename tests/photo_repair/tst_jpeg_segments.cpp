// The segment-list builder, the Huffman table catalogue and the HEIC sample
// check, against files made by cjpeg, ffmpeg, exiftool and heif-enc and the
// listings of exiv2, djpeg and exiftool.
#include "PhotoFixtures.h"
#include "ProgramOutput.h"

#include "photo_repair/engine/HuffmanCatalogue.h"
#include "photo_repair/engine/JpegMarkers.h"
#include "photo_repair/engine/JpgRepair.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QtTest>

using namespace jpeg;

namespace {

// Puts the list's own nodes, not copies, into a vector in list order, so tests can count, index
// and compare them. An empty list gives an empty vector.
QVector<MarkerSegment *> Records(MarkerSegment *list)
{
    QVector<MarkerSegment *> out;
    for (MarkerSegment *s = list; s; s = s->next)
        out << s;
    return out;
}

// The first 25 values in zig-zag order of each table `djpeg -verbose
// -verbose` printed (it prints them in natural order, 8 rows of 8).
QVector<QByteArray> DjpegTablePrefixes(const QString &listing)
{
    // Zig-zag order: along the anti-diagonals, alternating direction.
    QVector<int> zigzag;
    // s numbers the anti-diagonal, so row + col is s. An even s runs upwards and an odd one
    // downwards: s = 1 gives (0,1), (1,0), which are indexes 1 and 8, and s = 2 gives 16, 9, 2.
    for (int s = 0; s < 15; ++s) {
        for (int i = 0; i <= s; ++i) {
            const int row = s % 2 ? i : s - i;
            const int col = s - row;
            // From s = 8 on, part of a diagonal lies outside the 8x8 square; s = 8 starts at row
            // 8, which is dropped. 64 indexes remain.
            if (row < 8 && col < 8)
                zigzag << row * 8 + col;
        }
    }
    QVector<QByteArray> tables;
    const QStringList lines = QString::fromUtf8(ReadAll(listing)).split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        // Only the heading line starts a table. The eight value rows below it fail this test when
        // the loop comes to them, so they need no skipping.
        if (!lines[i].startsWith(QLatin1String("Define Quantization Table")))
            continue;
        QVector<int> natural;
        // Rows count from 1, below the heading. The second condition keeps a listing that ends
        // early from being read past its last line.
        for (int r = 1; r <= 8 && i + r < lines.size(); ++r) {
            for (const QString &v : lines[i + r].split(QLatin1Char(' '), Qt::SkipEmptyParts))
                natural << v.toInt();
        }
        QByteArray prefix;
        // A builder prefix holds 25 of the 64 values, so the rest of the table is not compared.
        // value() gives 0 where the listing had too few numbers.
        for (int k = 0; k < 25; ++k)
            prefix.append(char(natural.value(zigzag[k])));
        tables << prefix;
    }
    return tables;
}

// The explicit size matters: the prefix is binary and may hold zero bytes, at which a plain C
// string would end.
QByteArray Prefix(const std::array<quint8, 25> &p)
{
    return QByteArray(reinterpret_cast<const char *>(p.data()), 25);
}

// Gives the digest as hex text, the form in which the .ppm-sha256 fixture files are compared.
QByteArray Hash(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// Standard output of `djpeg -ppm` of the bytes.
QByteArray DecodedHash(const QByteArray &jpeg)
{
    QProcess p;
    p.start(QStringLiteral("djpeg"), {QStringLiteral("-ppm")});
    p.write(jpeg);
    // Marks the end of the input. Without it djpeg could wait for more bytes when a damaged file
    // lacks its end, and the wait below has no time limit.
    p.closeWriteChannel();
    p.waitForFinished(-1);
    return Hash(p.readAllStandardOutput());
}

// A small picture: SOI, an opening marker with its length field, 8 bytes, EOI.
QByteArray TinyPicture(quint16 opening = kDQT, int length = 67)
{
    // The length field is only a claim: 8 bytes follow it whatever it says. A test can therefore
    // vary the length alone, and the picture keeps its 16 bytes: 2 + 2 + 2 + 8 + 2.
    QByteArray p = Marker(kSOI) + Marker(opening);
    p.append(char(length >> 8)).append(char(length & 0xFF)).append(QByteArray(8, 0x11));
    return p + Marker(kEOI);
}

// Wraps the bytes as an Exif segment. What is inside begins 10 bytes behind the segment's address:
// marker 2, length 2, identifier 6.
QByteArray Application(quint16 marker, const QByteArray &inside)
{
    // The size 6 is given because the identifier ends in two zero bytes, which the constructor
    // would otherwise cut off.
    return Segment(marker, QByteArray("Exif\0\0", 6) + inside);
}

// The per-table heads and offsets the header writers fill for a DHT segment
// that holds every table of the file.
void FillTableHeads(const QByteArray &segment)
{
    // Slot t - 1 belongs to table t, counted from 0. The first table has no slot, as it stands at
    // the fixed offset 4.
    qint32 *offsets[] = {&RepairState::DhtTable2Offset, &RepairState::DhtTable3Offset, &RepairState::DhtTable4Offset};
    std::array<quint8, 17> *heads[] = {&RepairState::DhtTable2Head, &RepairState::DhtTable3Head,
                                       &RepairState::DhtTable4Head};
    // Offsets count from the marker, so the first table stands behind 2 marker and 2 length bytes.
    // The segment must hold four whole tables, or the reads below run past its end.
    int at = 4;
    for (int t = 0; t < 4; ++t) {
        if (t > 0) {
            *offsets[t - 1] = at;
            memcpy(heads[t - 1]->data(), segment.constData() + at, 17);
        }
        // A table is one class and id byte, 16 counts and as many symbols as the counts add up to.
        // In ffmpeg's segment 12 symbols make the first table 29 bytes, so the next ones stand at
        // 33, 62 and 241.
        int symbols = 0;
        for (int k = 1; k <= 16; ++k)
            symbols += quint8(segment[at + k]);
        at += 17 + symbols;
    }
}

} // namespace

// Tests the three parts directly, without the marker walk: each test prepares the static
// RepairState fields that a scan would have set, calls the builder, the catalogue or the sample
// check, and reads the result back from RepairState or the engine. As that state is shared by all
// tests, init() resets it before each test and each data row. The fixtures are made once and only
// read; changed copies are made in memory.
class TstJpegSegments : public QObject
{
    Q_OBJECT

    JpegFixtures fx_;
    // Takes the HEIC files made during the tests and removes them when the test object goes.
    QTemporaryDir work_;

    // Feeds the builder every row of the file's exiv2 listing.
    void BuildFromListing(const QString &name, jpg_repair &engine)
    {
        QVERIFY(OpenAsCurrentFile(fx_.Jpeg(name)));
        for (const ExivRow &row : fx_.Rows(name)) {
            // The builder gets the bytes that stand at the listed address, so the listing decides
            // only where segments begin, not what they hold.
            const auto head = HeadAt(row.address);
            engine.AppendSegment(RepairState::SegmentList, RepairState::SegmentListTail, head.data(), row.address);
        }
    }

    // Returns the nth DHT segment, counted from 1, with its marker, or an empty array if the file
    // has fewer.
    QByteArray DhtSegment(const QString &name, int nth)
    {
        const QByteArray file = ReadAll(fx_.Jpeg(name));
        int seen = 0;
        for (const ExivRow &row : fx_.Rows(name)) {
            // A JPEG length field counts itself but not the marker, hence + 2: a length of 31 is a
            // segment of 33 bytes.
            if (row.marker == kDHT && ++seen == nth)
                return file.mid(int(row.address), row.length + 2);
        }
        return {};
    }

private slots:
    // Runs once, before the first test. If the fixtures can't be made, Qt Test runs none of the
    // tests, and the message tells why.
    void initTestCase()
    {
        QString error;
        QVERIFY2(fx_.Make(&error), qPrintable(error));
    }

    // Qt Test calls this before every test function and every data row, so no list, counter or
    // flag passes from one to the next.
    void init()
    {
        RepairState::Reset();
        // Outside a repair loop the primary list takes only its first record, so tests that append
        // several need the loop on.
        RepairState::RepairLoopActive = 1;
    }

    // init() resets before a test, not behind it, so the state of the last test is dropped here.
    void cleanupTestCase() { RepairState::Reset(); }

    // --- Records against exiv2 -------------------------------------------------

    void recordsEqualTheListing_data()
    {
        QTest::addColumn<QString>("name");
        // Counts DQT segments that hold a single table. A merged segment, such as length 132 = 2 +
        // 2 * 65, adds nothing here although its tables are captured.
        QTest::addColumn<int>("oneTableDqts");
        QTest::addColumn<int>("tablesCaptured");
        QTest::addColumn<int>("dhtCount");
        // The quantization table named by the frame's third component; -1 leaves it unchecked.
        QTest::addColumn<int>("component3Table");
        QTest::newRow("cjpeg baseline") << "baseline" << 2 << 2 << 4 << 1;
        QTest::newRow("ffmpeg") << "ffmpeg" << 1 << 1 << 1 << -1;
        QTest::newRow("three tables") << "qtables3" << 3 << 3 << 4 << 2;
        QTest::newRow("merged 132") << "merged132" << 0 << 2 << 4 << 1;
        QTest::newRow("merged 197") << "merged197" << 0 << 3 << 4 << 2;
        QTest::newRow("Exif thumbnail") << "exif" << 2 << 2 << 4 << 1;
    }

    void recordsEqualTheListing()
    {
        QFETCH(QString, name);
        QFETCH(int, oneTableDqts);
        QFETCH(int, tablesCaptured);
        QFETCH(int, dhtCount);
        QFETCH(int, component3Table);
        jpg_repair engine;
        // The marker scan sets this before it appends a DHT. There is no scan here, and a DHT
        // appended with the flag at 0 is not counted.
        engine.DhtLengthFits = 1;
        BuildFromListing(name, engine);
        const QVector<ExivRow> rows = fx_.Rows(name);
        const QVector<MarkerSegment *> records = Records(RepairState::SegmentList);
        // Keeps an empty or broken listing from passing, since the comparisons below would then
        // have nothing to compare.
        QVERIFY(rows.size() >= 6);
        QCOMPARE(records.size(), rows.size());
        // A stale tail would not show in the list itself, only in the next append.
        QCOMPARE(RepairState::SegmentListTail, records.last());
        for (int i = 0; i < rows.size(); ++i) {
            QCOMPARE(records[i]->marker, rows[i].marker);
            // A record's offset points behind the two marker bytes, at the length field, while
            // exiv2 lists the address of the marker.
            QCOMPARE(records[i]->offset, rows[i].address + 2);
            // A negative length stands for a row where exiv2 shows none, as at the start of scan.
            if (rows[i].length >= 0)
                QCOMPARE(int(records[i]->length), rows[i].length);
            // The saved head begins at the marker, not at the record's offset, and is 71 bytes
            // long.
            QCOMPARE(QByteArray(reinterpret_cast<const char *>(records[i]->head.data()), 71),
                     ReadAll(fx_.Jpeg(name)).mid(int(rows[i].address), 71));
        }
        QCOMPARE(int(records[0]->length), 0); // the file's own SOI: plain
        QCOMPARE(RepairState::DqtTableCount, oneTableDqts);
        QCOMPARE(RepairState::DhtSegmentCount, dhtCount);
        if (component3Table >= 0)
            QCOMPARE(int(RepairState::Component3TableId), component3Table);

        const QVector<QByteArray> tables = DjpegTablePrefixes(fx_.Path(name + QStringLiteral(".dqt")));
        // Ties the expected number to djpeg's own reading of the file before tables[t] is used
        // below.
        QCOMPARE(tables.size(), tablesCaptured);
        const std::array<quint8, 25> *prefixes[] = {&RepairState::DqtPrefix0, &RepairState::DqtPrefix1,
                                                    &RepairState::DqtPrefix2};
        // Slots beyond the file's tables must still be all zero, so a table stored twice or in the
        // wrong slot fails too.
        for (int t = 0; t < 3; ++t)
            QCOMPARE(Prefix(*prefixes[t]), t < tablesCaptured ? tables[t] : QByteArray(25, 0));
    }

    // The Exif thumbnail written by exiftool: one complete picture in APP1
    // where exiftool says, with exiftool's bytes.
    void exifThumbnailIsFound()
    {
        jpg_repair engine;
        BuildFromListing(QStringLiteral("exif"), engine);
        // The first line holds the thumbnail's offset, the second its length.
        const QStringList offsetAndLength =
            QString::fromUtf8(ReadAll(fx_.Path(QStringLiteral("thumb.offset")))).split(QLatin1Char('\n'));
        const qint64 thumbOffset = offsetAndLength.value(0).toLongLong();
        const qint64 thumbLength = offsetAndLength.value(1).toLongLong();
        // A missing or empty fixture reads as 0 and would otherwise only show as a confusing
        // mismatch further down.
        QVERIFY(thumbLength > 100);
        MarkerSegment *app1 = nullptr;
        for (MarkerSegment *s : Records(RepairState::SegmentList)) {
            // Embedded pictures may be noted in the APP1 record alone; a mark in another record
            // means the search ran where it should not.
            if (s->marker == kAPP1)
                app1 = s;
            else
                QCOMPARE(int(s->app1Marks + s->app2Marks + s->app13Marks + s->soiMarks), 0);
        }
        QVERIFY(app1);
        // One mark for the start of image and one for the end.
        QCOMPARE(int(app1->app1Marks), 2);
        // exiftool's offset counts from the TIFF header, 10 bytes behind the APP1 marker. offset -
        // 2 is the marker's address, because the record's offset points behind the marker.
        QCOMPARE(qint64(app1->imageStart[0]), app1->offset - 2 + 10 + thumbOffset);
        QCOMPARE(qint64(app1->imageLength[0]), thumbLength);
        QCOMPARE(ReadAll(fx_.Jpeg(QStringLiteral("exif"))).mid(app1->imageStart[0], app1->imageLength[0]),
                 ReadAll(fx_.Path(QStringLiteral("thumb.bytes"))));
        QCOMPARE(RepairState::ThumbnailFound, 1);
    }

    // Pictures joined by cat: the pictures behind a second start of image,
    // one picture of a series, and the two lists' ends with a thumbnail.
    void joinedPictures()
    {
        const qint64 a = QFileInfo(fx_.Jpeg(QStringLiteral("baseline"))).size();
        const qint64 b = QFileInfo(fx_.Jpeg(QStringLiteral("picture2"))).size();
        const qint64 c = QFileInfo(fx_.Jpeg(QStringLiteral("picture3"))).size();
        QVERIFY(OpenAsCurrentFile(fx_.Jpeg(QStringLiteral("joined3"))));
        {
            jpg_repair engine;
            // With this flag on, a start of image is searched for the pictures behind it. With it
            // off, and no series, the same marker gives a plain record of length 0.
            engine.SecondImageFound = 1;
            engine.AppendSegment(RepairState::SegmentList, RepairState::SegmentListTail, HeadAt(a).data(), a);
            const MarkerSegment *s = RepairState::SegmentList;
            // Two whole pictures, each with a start and an end. The first picture of the file lies
            // before the search and is not counted.
            QCOMPARE(int(s->soiMarks), 4);
            QCOMPARE(int(s->imageFound), 1);
            QCOMPARE(qint64(s->imageStart[0]), a);
            QCOMPARE(qint64(s->imageLength[0]), b);
            QCOMPARE(qint64(s->imageStart[1]), a + b);
            QCOMPARE(qint64(s->imageLength[1]), c);
            QCOMPARE(s->imageLength[2], 0);
        }
        // The list must be empty before the next part, or its record would go behind the old one
        // and SegmentList would still show the old one.
        FreeSegmentAndStrayLists();
        {
            jpg_repair engine;
            // In a series the record covers just its own picture: two marks and the length a,
            // although two more pictures follow.
            RepairState::SeveralImages = 1;
            engine.AppendSegment(RepairState::SegmentList, RepairState::SegmentListTail, HeadAt(0).data(), 0);
            const MarkerSegment *s = RepairState::SegmentList;
            QCOMPARE(int(s->soiMarks), 2);
            QCOMPARE(s->imageStart[0], 0);
            QCOMPARE(qint64(s->imageLength[0]), a);
        }
        FreeSegmentAndStrayLists();

        // exif.jpg + picture 2: the series record spans the whole first
        // picture (its APP1 jumped over), the second list's record ends at
        // the thumbnail's end of image.
        const qint64 exifSize = QFileInfo(fx_.Jpeg(QStringLiteral("exif"))).size();
        QVERIFY(OpenAsCurrentFile(fx_.Jpeg(QStringLiteral("exifjoined"))));
        jpg_repair engine;
        RepairState::SeveralImages = 1;
        engine.AppendSegment(RepairState::SegmentList, RepairState::SegmentListTail, HeadAt(0).data(), 0);
        QCOMPARE(qint64(RepairState::SegmentList->imageLength[0]), exifSize);
        // The second list does not depend on the loop, so it is filled with the loop off.
        RepairState::RepairLoopActive = 0;
        engine.AppendSecondSegment(RepairState::SecondSegmentList, RepairState::SecondSegmentListTail,
                                   HeadAt(0).data(), 0);
        const QStringList thumb =
            QString::fromUtf8(ReadAll(fx_.Path(QStringLiteral("thumb.offset")))).split(QLatin1Char('\n'));
        qint64 app1 = -1;
        for (const ExivRow &row : fx_.Rows(QStringLiteral("exif")))
            app1 = row.marker == kAPP1 ? row.address : app1;
        // The record starts at address 0, so its length equals the address just behind the
        // thumbnail's end of image: APP1, 10 bytes up to the TIFF header, then offset and length.
        const qint64 thumbEnd = app1 + 10 + thumb[0].toLongLong() + thumb[1].toLongLong();
        QCOMPARE(qint64(RepairState::SecondSegmentList->imageLength[0]), thumbEnd);
        QCOMPARE(int(RepairState::SecondSegmentList->soiMarks), 2);
        FreeSecondSegmentList();
        // The tail has to be cleared with the list, as it would otherwise point at a freed record.
        QVERIFY(!RepairState::SecondSegmentList && !RepairState::SecondSegmentListTail);
    }

    // --- Hand-made segments --------------------------------------------------------

    // Which marker may open a picture: inside an application segment with a
    // plausible length, behind a start of image of the file whatever length.
    void pictureStartTests_data()
    {
        QTest::addColumn<bool>("insideApplication");
        QTest::addColumn<int>("opening");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("starts");
        // The rows come in pairs on both sides of each limit. 197 is 2 + 3 * 65, three 8-bit
        // tables in one DQT; 418 is the four standard Huffman tables; 17 and 12 are a frame header
        // and a scan header with three components.
        QTest::newRow("APP1: DQT 197") << true << int(kDQT) << 197 << true;
        QTest::newRow("APP1: DQT 198") << true << int(kDQT) << 198 << false;
        QTest::newRow("APP1: DHT 418") << true << int(kDHT) << 418 << true;
        QTest::newRow("APP1: DHT 419") << true << int(kDHT) << 419 << false;
        QTest::newRow("APP1: APP0 16") << true << int(kAPP0) << 16 << true;
        QTest::newRow("APP1: APP0 17") << true << int(kAPP0) << 17 << false;
        QTest::newRow("APP1: SOF0 17") << true << int(kSOF0) << 17 << true;
        QTest::newRow("APP1: SOF0 18") << true << int(kSOF0) << 18 << false;
        QTest::newRow("APP1: SOS 12") << true << int(kSOS) << 12 << true;
        QTest::newRow("APP1: SOS 13") << true << int(kSOS) << 13 << false;
        QTest::newRow("APP1: APP13 12") << true << int(kAPP13) << 12 << true;
        QTest::newRow("APP1: APP13 13") << true << int(kAPP13) << 13 << false;
        QTest::newRow("APP1: APP14 any") << true << int(kAPP14) << 65535 << true;
        QTest::newRow("APP1: APP2 any") << true << int(kAPP2) << 9999 << true;
        // Length 0 is not even a valid field, yet it is accepted, which shows that the length is
        // not looked at for this marker.
        QTest::newRow("APP1: APP1 any") << true << int(kAPP1) << 0 << true;
        QTest::newRow("APP1: APP3") << true << int(kAPP3) << 2 << false;
        QTest::newRow("APP1: SOF2") << true << int(kSOF2) << 17 << false;
        // Behind a start of image APP3 opens a picture too, though it does not inside APP1. COM
        // and SOF2 open none in either place.
        QTest::newRow("SOI: APP3") << false << int(kAPP3) << 2 << true;
        QTest::newRow("SOI: DQT 198") << false << int(kDQT) << 198 << true;
        QTest::newRow("SOI: SOS 500") << false << int(kSOS) << 500 << true;
        QTest::newRow("SOI: COM") << false << int(kCOM) << 2 << false;
        QTest::newRow("SOI: SOF2") << false << int(kSOF2) << 17 << false;
    }

    void pictureStartTests()
    {
        QFETCH(bool, insideApplication);
        QFETCH(int, opening);
        QFETCH(int, length);
        QFETCH(bool, starts);
        const QByteArray picture = TinyPicture(quint16(opening), length);
        jpg_repair engine;
        if (insideApplication) {
            UseAsCurrentFile(Marker(kSOI) + Application(kAPP1, picture) + QByteArray(100, 0));
            engine.AppendSegment(RepairState::SegmentList, RepairState::SegmentListTail, HeadAt(2).data(), 2);
            QCOMPARE(int(RepairState::SegmentList->app1Marks), starts ? 2 : 0);
            // SOI 2, marker and length 4, Exif identifier 6: the picture starts at 12. A refused
            // one leaves the slot at 0.
            QCOMPARE(RepairState::SegmentList->imageStart[0], starts ? 2 + 4 + 6 : 0);
        } else {
            // A complete first picture of 2 + 18 + 2 = 22 bytes, so the start of image under test
            // stands at 22 and not at the start of the file.
            const QByteArray first = Marker(kSOI) + Segment(kAPP0, QByteArray(14, 0)) + Marker(kEOI);
            UseAsCurrentFile(first + picture);
            engine.SecondImageFound = 1;
            engine.AppendSegment(RepairState::SegmentList, RepairState::SegmentListTail,
                                 HeadAt(first.size()).data(), first.size());
            QCOMPARE(int(RepairState::SegmentList->soiMarks), starts ? 2 : 0);
            QCOMPARE(int(RepairState::SegmentList->imageFound), starts ? 1 : 0);
        }
        // The extent runs from the start of image through both bytes of the end of image, 16 bytes
        // here, whatever the inner length field claims.
        QCOMPARE(RepairState::SegmentList->imageLength[0], starts ? picture.size() : 0);
        // The flag is set by a picture behind a second start of image as well, not only by one
        // inside an application segment.
        QCOMPARE(RepairState::ThumbnailFound, starts ? 1 : 0);
    }

    // Where the search inside an application segment ends, and pictures that
    // do not close or nest.
    void applicationSegmentPictures_data()
    {
        QTest::addColumn<QByteArray>("file");   // the segment stands at 2
        QTest::addColumn<int>("marks");
        QTest::addColumn<int>("length0");
        const QByteArray pic = TinyPicture();
        const QByteArray open = pic.left(pic.size() - 2); // no end of image
        QTest::newRow("APP1, picture")
            << Marker(kSOI) + Application(kAPP1, pic) << 2 << pic.size();
        // A picture that does not close leaves its one start mark and no length.
        QTest::newRow("APP1, no end")
            << Marker(kSOI) + Application(kAPP1, open) << 1 << 0;
        // This row and the next differ only in the marker. The search in APP1 stops at the
        // segment's end and misses the end of image there; the one in APP13 still takes it and
        // closes the picture at 16 bytes.
        QTest::newRow("APP1, end just behind")
            << Marker(kSOI) + Application(kAPP1, open) + Marker(kEOI) << 1 << 0;
        QTest::newRow("APP13, end just behind")
            << Marker(kSOI) + Application(kAPP13, open) + Marker(kEOI) << 2 << pic.size();
        // A start inside an open picture is not counted, and the first end closes the outer one:
        // two marks, and a length of 14 + 16 = 30.
        QTest::newRow("APP2, nested start")
            << Marker(kSOI) + Application(kAPP2, open + TinyPicture()) << 2 << open.size() + pic.size();
        // The field claims 0x7FF0 = 32752 bytes in a file of 28. The picture is still found, while
        // the record's own length becomes 0.
        QTest::newRow("APP1, length past the file")
            << Marker(kSOI) + Marker(kAPP1) + QByteArray("\x7F\xF0", 2) + QByteArray("Exif\0\0", 6) + pic << 2
            << pic.size();
    }

    void applicationSegmentPictures()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, marks);
        QFETCH(int, length0);
        UseAsCurrentFile(file);
        jpg_repair engine;
        engine.AppendSegment(RepairState::SegmentList, RepairState::SegmentListTail, HeadAt(2).data(), 2);
        const MarkerSegment *s = RepairState::SegmentList;
        // The segment is of one of these three kinds, so the sum lets one column serve all rows.
        QCOMPARE(int(s->app1Marks + s->app2Marks + s->app13Marks), marks);
        QCOMPARE(s->imageLength[0], length0);
        QCOMPARE(RepairState::ThumbnailFound, length0 > 0 ? 1 : 0);
        // The record keeps the length field only while it is smaller than what the file holds from
        // address 2 on. In the first row 24 < 28 - 2, so 24 is kept.
        const int field = quint8(file[4]) << 8 | quint8(file[5]);
        QCOMPARE(int(s->length), field < file.size() - 2 ? field : 0);
    }

    // 1100 pictures of six bytes in one APP1: every mark counts, 1024 extents are kept.
    void moreThan1024Pictures()
    {
        QByteArray inside;
        // The shortest picture the search takes: APP14 opens one whatever its length, so the end
        // of image may stand where its length field would be.
        for (int i = 0; i < 1100; ++i)
            inside += QByteArray("\xFF\xD8\xFF\xEE\xFF\xD9", 6);
        UseAsCurrentFile(Marker(kSOI) + Application(kAPP1, inside));
        jpg_repair engine;
        engine.AppendSegment(RepairState::SegmentList, RepairState::SegmentListTail, HeadAt(2).data(), 2);
        const MarkerSegment *s = RepairState::SegmentList;
        // Two marks for each of the 1100 pictures, those without a stored extent included. The
        // count must go past 1024 and past what a byte holds.
        QCOMPARE(int(s->app1Marks), 2200);
        for (int i = 0; i < kMaxEmbeddedImages; ++i) {
            // The first picture stands at 12 and each takes 6 bytes, so the last one kept, number
            // 1023, starts at 6150.
            QCOMPARE(s->imageStart[size_t(i)], 12 + 6 * i);
            QCOMPARE(s->imageLength[size_t(i)], 6);
        }
    }

    void tablesAndFrameValues()
    {
        // One byte for precision and id, then 64 values. The id stays 0 in all four tables, so the
        // slots below follow the order of the segments and not the ids.
        const QByteArray table(65, 0);
        QByteArray file = Marker(kSOI);
        for (int i = 1; i <= 4; ++i) {
            QByteArray t = table;
            t[1] = char(i); // first value of table i
            file += Segment(kDQT, t);
        }
        // SOF1: length 17, precision, 16x16, three components; the third uses table 2.
        file += Segment(kSOF1, QByteArray::fromHex("080010001003011100021101031102"));
        // The same header as SOF3 and with table 7, so the value 2 checked below can only come
        // from the SOF1.
        file += Segment(0xFFC3, QByteArray::fromHex("080010001003011100021101031107"));
        file += Segment(kDHT, QByteArray(30, 0)) + Segment(kDHT, QByteArray(30, 0));
        file += Segment(kDQT, QByteArray(300, 1));
        file.chop(100); // the last DQT reaches past the file: length 0, nothing taken
        UseAsCurrentFile(file);
        jpg_repair engine;
        qint64 at = 2;
        int dht = 0;
        // Steps from segment to segment by their length fields. It starts behind the SOI, which
        // has none, and the file has no EOI for the same reason. The last DQT claims more than is
        // left, which ends the loop.
        while (at < file.size()) {
            const auto head = HeadAt(at);
            // Set just before each append, as the builder reads the flag for the DHT at hand: the
            // first gets 1, the second 0.
            if (head[1] == 0xC4)
                engine.DhtLengthFits = dht++ == 0; // only the first DHT fits
            engine.AppendSegment(RepairState::SegmentList, RepairState::SegmentListTail, head.data(), at);
            at += 2 + (head[2] << 8 | head[3]);
        }
        // The last DQT, with length 302, adds nothing to the count.
        QCOMPARE(RepairState::DqtTableCount, 4);
        // The prefix starts behind the precision and id byte, so its first value is the 1 written
        // to t[1].
        QCOMPARE(int(RepairState::DqtPrefix0[0]), 1);
        QCOMPARE(int(RepairState::DqtPrefix1[0]), 2);
        QCOMPARE(int(RepairState::DqtPrefix2[0]), 3); // the fourth is counted, not taken
        QCOMPARE(int(RepairState::Component3TableId), 2); // SOF3 takes nothing
        QCOMPARE(RepairState::DhtSegmentCount, 1);
        // A segment that reaches past the file still gets its record, only with length 0.
        QCOMPARE(int(RepairState::SegmentListTail->length), 0);
        QCOMPARE(int(RepairState::SegmentListTail->marker), int(kDQT));
    }

    // Appends refused: a non-empty primary list outside a repair loop, a tail
    // that has a successor. The second list grows regardless of the loop.
    void appendRules()
    {
        // The SOI stands at 0, the APP0 at 2 and the EOI at 20, the addresses used throughout this
        // test.
        const QByteArray file = Marker(kSOI) + Segment(kAPP0, QByteArray(14, 0)) + Marker(kEOI);
        UseAsCurrentFile(file);
        jpg_repair engine;
        RepairState::RepairLoopActive = 0;
        auto add = [&](qint64 at) {
            engine.AppendSegment(RepairState::SegmentList, RepairState::SegmentListTail, HeadAt(at).data(), at);
        };
        add(0); // an empty list always takes the record
        // Refused: the list has a record now and the loop is off.
        add(2);
        QCOMPARE(Records(RepairState::SegmentList).size(), 1);
        RepairState::RepairLoopActive = 1;
        add(2);
        QCOMPARE(Records(RepairState::SegmentList).size(), 2);
        RepairState::SegmentListTail = RepairState::SegmentList; // a tail that is not the last
        // Taking this one would overwrite the link to the APP0 record and lose it.
        add(20);
        // The real last record again, or the append of the EOI below would be refused too.
        RepairState::SegmentListTail = RepairState::SegmentList->next;
        QCOMPARE(Records(RepairState::SegmentList).size(), 2);

        // The end of image appended to a non-empty list is plain, even in a series.
        RepairState::SeveralImages = 1;
        add(20);
        QCOMPARE(int(RepairState::SegmentListTail->marker), int(kEOI));
        QCOMPARE(int(RepairState::SegmentListTail->length), 0);

        RepairState::RepairLoopActive = 0;
        // A size that fits no file here, to show whose size the second list works with: with the
        // sub-image scan on, CurrentFileSize is set back to this value, and lengths are checked
        // against it.
        RepairState::ScannedFileSize = 5;
        RepairState::SubImageScanActive = 1;
        for (qint64 at : {qint64(0), qint64(2), qint64(20)})
            engine.AppendSecondSegment(RepairState::SecondSegmentList, RepairState::SecondSegmentListTail,
                                       HeadAt(at).data(), at);
        QCOMPARE(Records(RepairState::SecondSegmentList).size(), 3);
        QCOMPARE(RepairState::CurrentFileSize, qint64(5)); // the size of the full scan again
        QCOMPARE(int(RepairState::SecondSegmentList->next->length), 0); // 16 reaches past 5

        for (quint64 v : {7, 9})
            engine.AppendStrayMarker(RepairState::StrayMarkerList, RepairState::StrayMarkerListTail, v);
        // As with the segments, a tail that is not the last refuses the append, so 11 must not
        // appear and 9 must not be lost.
        RepairState::StrayMarkerListTail = RepairState::StrayMarkerList; // has a successor
        engine.AppendStrayMarker(RepairState::StrayMarkerList, RepairState::StrayMarkerListTail, 11);
        QCOMPARE(RepairState::StrayMarkerList->distance, quint64(7));
        QCOMPARE(RepairState::StrayMarkerList->next->distance, quint64(9));
        QVERIFY(!RepairState::StrayMarkerList->next->next);
    }

    // --- Huffman table catalogue ---------------------------------------------------------

    // The entries are the Annex K tables as cjpeg writes them (each its own
    // segment) and, joined in three orders, as ffmpeg writes entry 6.
    void catalogueHoldsTheAnnexKSets()
    {
        // cjpeg writes DC 0, AC 0, DC 1, AC 1, which are K.3, K.5, K.4 and K.6. The numbering of
        // the variables follows Annex K and not the file.
        const QByteArray k3 = DhtSegment(QStringLiteral("baseline"), 1);
        const QByteArray k5 = DhtSegment(QStringLiteral("baseline"), 2);
        const QByteArray k4 = DhtSegment(QStringLiteral("baseline"), 3);
        const QByteArray k6 = DhtSegment(QStringLiteral("baseline"), 4);
        QCOMPARE(k3.size(), 33);
        QCOMPARE(k5.size(), 183);
        auto joined = [](std::initializer_list<QByteArray> tables) {
            // One marker and the length 0x01A2 = 418 for all four tables; mid(4) drops each
            // segment's own. The whole is 4 + 29 + 179 + 29 + 179 = 420 bytes.
            QByteArray s = QByteArray::fromHex("FFC401A2");
            for (const QByteArray &t : tables)
                s += t.mid(4);
            return s;
        };
        // The position in this list is the entry number the other tests use: 0 to 3 are single
        // tables, 4 has DC and AC alternating, 5 is the same with chrominance first, 6 has both DC
        // tables before the AC tables.
        const QVector<QByteArray> expected = {k3, k4, k5, k6, joined({k3, k5, k4, k6}), joined({k4, k6, k3, k5}),
                                              joined({k3, k4, k5, k6})};
        QCOMPARE(Hoffmann::Entries(), expected);
        QCOMPARE(DhtSegment(QStringLiteral("ffmpeg"), 1), expected[6]);
    }

    void cjpegSegmentsComeBackWhole()
    {
        for (int nth = 1; nth <= 4; ++nth) {
            const QByteArray segment = DhtSegment(QStringLiteral("baseline"), nth);
            // Cleared in each round, so a lookup that finds nothing can't pass with the result of
            // the round before.
            RepairState::DhtReplacementLength = 0;
            RepairState::DhtSegmentCount = 4;
            // The length passed in is the one of the length field, without the marker; the
            // replacement's length counts the marker as well, hence size() - 2 here and size()
            // below.
            Hoffmann().FindStandardTable(reinterpret_cast<const quint8 *>(segment.constData()),
                                         int(segment.size() - 2));
            QCOMPARE(RepairState::DhtReplacementLength, int(segment.size()));
            QCOMPARE(QByteArray(reinterpret_cast<const char *>(RepairState::DhtReplacement.data()), segment.size()),
                     segment);
        }
    }

    void ffmpegSegmentByItsHeads()
    {
        const QByteArray segment = DhtSegment(QStringLiteral("ffmpeg"), 1);
        const auto *head = reinterpret_cast<const quint8 *>(segment.constData());
        RepairState::DhtSegmentCount = 1;
        // Must come before the lookup: entries 4 and 6 both begin with K.3, and the heads of the
        // later tables tell them apart.
        FillTableHeads(segment);
        Hoffmann().FindStandardTable(head, 418);
        QCOMPARE(RepairState::DhtReplacementLength, 420);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(RepairState::DhtReplacement.data()), 420),
                 Hoffmann::Entries()[6]);
        // With a count other than 1 the heads do not decide, and the same bytes give entry 4, the
        // first joined set that begins like them.
        RepairState::DhtSegmentCount = 2;
        Hoffmann().FindStandardTable(head, 418);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(RepairState::DhtReplacement.data()), 420),
                 Hoffmann::Entries()[4]);
    }

    // Symbols behind the compared head zeroed by dd: the delivered entry
    // spliced in decodes exactly like the undamaged file.
    void damagedSymbolsAreReplaced_data()
    {
        QTest::addColumn<QString>("damaged");
        QTest::addColumn<QString>("original");
        QTest::addColumn<int>("dhtCount");
        QTest::newRow("AC table of 181") << "dht181-damaged" << "baseline" << 4;
        QTest::newRow("four tables of 418") << "dht418-damaged" << "ffmpeg" << 1;
    }

    void damagedSymbolsAreReplaced()
    {
        QFETCH(QString, damaged);
        QFETCH(QString, original);
        QFETCH(int, dhtCount);
        const QByteArray want = ReadAll(fx_.Path(original + QStringLiteral(".ppm-sha256"))).trimmed();
        // The damage must change the decoded picture, or the test would pass without any
        // replacement.
        QVERIFY(ReadAll(fx_.Path(damaged + QStringLiteral(".ppm-sha256"))).trimmed() != want);
        QByteArray file = ReadAll(fx_.Jpeg(damaged));
        // In the cjpeg file the damaged AC table is the second DHT segment; ffmpeg writes only
        // one.
        const int nth = dhtCount == 4 ? 2 : 1;
        const QByteArray segment = DhtSegment(damaged, nth);
        const int at = file.indexOf(segment);
        QVERIFY(at > 0);
        RepairState::DhtSegmentCount = dhtCount;
        // The heads are taken from the damaged segment itself. That works because the damage lies
        // in the symbols and leaves the counts whole.
        if (dhtCount == 1)
            FillTableHeads(segment);
        Hoffmann().FindStandardTable(reinterpret_cast<const quint8 *>(segment.constData()), int(segment.size() - 2));
        QCOMPARE(RepairState::DhtReplacementLength, int(segment.size()));
        // Both sides have the same size, checked just above, so nothing behind the segment moves.
        file.replace(at, segment.size(),
                     QByteArray(reinterpret_cast<const char *>(RepairState::DhtReplacement.data()), segment.size()));
        QCOMPARE(DecodedHash(file), want);
    }

    void lookupEdges_data()
    {
        QTest::addColumn<QByteArray>("segment");
        QTest::addColumn<int>("dhtCount");
        QTest::addColumn<bool>("fillHeads");
        // The number of the catalogue entry that must be delivered.
        QTest::addColumn<int>("entry"); // -1: length 0, -2: left as it was
        const QVector<QByteArray> &e = Hoffmann::Entries();
        // Keeps the first bytes and zeroes the rest. The segment comes by value, so the catalogue
        // entry itself is not changed.
        auto zeroedBehind = [](QByteArray s, int keep) {
            for (int i = keep; i < s.size(); ++i)
                s[i] = 0;
            return s;
        };
        // Annex K order DC0, AC0, DC1, AC1 with intact heads, damaged symbols.
        QByteArray order1 = e[4];
        // Where each table's symbols begin: 21, 50, 229 and 258. The first three symbols of a
        // table stay and the next nine become 0, which leaves all heads and the first 24 bytes of
        // the segment intact.
        for (int at : {21, 21 + 12 + 17, 21 + 12 + 17 + 162 + 17, 21 + 12 + 17 + 162 + 17 + 12 + 17})
            for (int i = at + 3; i < at + 12 && i < order1.size(); ++i)
                order1[i] = 0;
        QTest::newRow("418, DC0 AC0 DC1 AC1, damaged symbols") << order1 << 1 << true << 4;
        QTest::newRow("418, DC0 AC0 DC1 AC1, count 2") << order1 << 2 << false << 4;
        // K.5's symbols (79 to 240) zeroed in part; every table head intact.
        QByteArray order6 = e[6];
        for (int i = 100; i < 200; ++i)
            order6[i] = 0;
        QTest::newRow("418, DC0 DC1 AC0 AC1, count 1") << order6 << 1 << true << 6;
        // The same damaged bytes as above, but with count 3 the heads are not used and entry 4 is
        // delivered.
        QTest::newRow("418, DC0 DC1 AC0 AC1, count 3") << order6 << 3 << false << 4;
        QTest::newRow("418, chrominance first") << zeroedBehind(e[5], 21) << 0 << false << 5;
        QByteArray thirdSymbol = e[0];
        // Symbols start at byte 21, so 23 is the third. This row and the next show that bytes 0 to
        // 23 count for a single table of 31 and that byte 24 no longer does.
        thirdSymbol[23] = char(9);
        QTest::newRow("31, third symbol differs") << thirdSymbol << 0 << false << -1;
        QTest::newRow("31, fourth symbol differs") << zeroedBehind(e[0], 24) << 0 << false << 0;
        QTest::newRow("181, count 1 (one table: no head test)") << zeroedBehind(e[3], 24) << 1 << false << 3;
        QByteArray odd = QByteArray::fromHex("FFC40064") + QByteArray(98, 1);
        QTest::newRow("100: no entry") << odd << 1 << false << -1;
        odd[3] = char(195);
        QTest::newRow("195: no entry") << odd << 0 << false << -1;
        QByteArray several = QByteArray::fromHex("FFC400F6") + QByteArray(244, 1);
        QTest::newRow("246: no entry") << several << 1 << false << -1;
        QByteArray unknown418 = e[6];
        unknown418[5] = char(7); // counts of no entry
        // With count 1 a miss leaves the earlier result alone, while with count 0 the same segment
        // sets the length to 0.
        QTest::newRow("418 matching nothing, count 1") << unknown418 << 1 << false << -2;
        QTest::newRow("418 matching nothing, count 0") << unknown418 << 0 << false << -1;
    }

    void lookupEdges()
    {
        QFETCH(QByteArray, segment);
        QFETCH(int, dhtCount);
        QFETCH(bool, fillHeads);
        QFETCH(int, entry);
        RepairState::DhtSegmentCount = dhtCount;
        if (fillHeads)
            FillTableHeads(segment);
        // A length that no entry has, so that a result set to 0 can be told from one left
        // untouched.
        RepairState::DhtReplacementLength = 99;
        const int length = quint8(segment[2]) << 8 | quint8(segment[3]);
        Hoffmann().FindStandardTable(reinterpret_cast<const quint8 *>(segment.constData()), length);
        if (entry == -2) {
            QCOMPARE(RepairState::DhtReplacementLength, 99);
        } else if (entry == -1) {
            QCOMPARE(RepairState::DhtReplacementLength, 0);
        } else {
            const QByteArray &want = Hoffmann::Entries()[entry];
            QCOMPARE(RepairState::DhtReplacementLength, int(want.size()));
            QCOMPARE(QByteArray(reinterpret_cast<const char *>(RepairState::DhtReplacement.data()), want.size()), want);
        }
    }

    // A head that would lie past the entry matches nothing.
    void headPastTheEntry()
    {
        const QByteArray segment = Hoffmann::Entries()[6];
        RepairState::DhtSegmentCount = 1;
        FillTableHeads(segment);
        // A head of 17 bytes at 410 would end at 427, beyond the entry's 420 bytes. The other two
        // heads still match, so the refusal comes from this offset alone.
        RepairState::DhtTable4Offset = 410;
        RepairState::DhtReplacementLength = 0;
        Hoffmann().FindStandardTable(reinterpret_cast<const quint8 *>(segment.constData()), 418);
        QCOMPARE(RepairState::DhtReplacementLength, 0);
        // 21 bytes are marker, length, class and id, and the 16 counts; with count 2 the first
        // three symbols are compared as well.
        QCOMPARE(Hoffmann::ComparedPrefix(212), 21);
        RepairState::DhtSegmentCount = 2;
        QCOMPARE(Hoffmann::ComparedPrefix(212), 24);
    }

    // --- HEIC sample check ------------------------------------------------------------------

    void heicSampleCounts_data()
    {
        QTest::addColumn<int>("slices");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("bigEndian");
        QTest::addColumn<int>("count");
        // The numbers, counted from 1, of the layout flags that must be set; all others must be 0.
        QTest::addColumn<QList<int>>("flags");
        QTest::newRow("48") << 48 << QStringList() << 1 << 48 << QList<int>{2};
        QTest::newRow("36") << 36 << QStringList() << 1 << 36 << QList<int>{3, 10};
        QTest::newRow("25") << 25 << QStringList() << 1 << 25 << QList<int>{4, 13};
        QTest::newRow("42") << 42 << QStringList() << 1 << 42 << QList<int>{5};
        QTest::newRow("55") << 55 << QStringList() << 1 << 55 << QList<int>{1};
        QTest::newRow("433") << 433 << QStringList() << 1 << 433 << QList<int>{15};
        // One more slice than the 435 sizes that are kept: the count still tells all 436.
        QTest::newRow("436") << 436 << QStringList() << 1 << 436 << QList<int>();
        QTest::newRow("little-endian prefixes") << 48 << QStringList{"--little-endian"} << 0 << 48 << QList<int>{2};
        QTest::newRow("pattern in the first 4 bytes") << 48 << QStringList{"--pattern-at-start"} << 1 << 0
                                                      << QList<int>();
        // The count stops at the bad prefix, with the six slices in front of it.
        QTest::newRow("prefix FF FF FF FC") << 48 << QStringList{"--wrap-after", "6"} << 1 << 6 << QList<int>{1};
    }

    void heicSampleCounts()
    {
        QFETCH(int, slices);
        QFETCH(QStringList, options);
        QFETCH(int, bigEndian);
        QFETCH(int, count);
        QFETCH(QList<int>, flags);
        // The row's name goes into the file name, so each row has a sample and a .sizes list of
        // its own.
        const QString path = work_.filePath(QStringLiteral("sample%1.heic").arg(QTest::currentDataTag()));
        int exit = -1;
        RunProgram(QStringLiteral("python3"),
                   QStringList{FixtureScript(QStringLiteral("make_heic_slices.py")), path, QString::number(slices)}
                       + options,
                   &exit);
        QCOMPARE(exit, 0);
        // All flags start set, so the check has to clear those that do not apply as well as set
        // those that do.
        RepairState::HeicLayoutFlags.fill(1);
        jpg_repair engine;
        // Has to agree with the byte order the script used for the length prefixes.
        engine.BigEndian = bigEndian;
        QCOMPARE(engine.CheckHeicSample(path), quint32(count));
        QCOMPARE(RepairState::HevcSliceCount, quint32(count));
        for (int flag = 1; flag <= 16; ++flag)
            QCOMPARE(RepairState::HeicLayoutFlags[size_t(flag - 1)], flags.contains(flag) ? 1 : 0);
        QCOMPARE(engine.SampleFileName, QFileInfo(path).fileName());
        QCOMPARE(qint64(engine.SampleFileSize), QFileInfo(path).size());
        // The script writes the true size of each slice, one to a line, into a file beside the
        // sample.
        const QStringList sizes = QString::fromUtf8(ReadAll(path + QStringLiteral(".sizes"))).split(
            QLatin1Char('\n'), Qt::SkipEmptyParts);
        const int kept = qMin(count, 435);
        for (int i = 0; i < kept; ++i)
            QCOMPARE(engine.SliceNalSizes[size_t(i)], sizes[i].toInt());
        // Slots behind the last kept slice must be 0.
        for (int i = kept; i < 435; ++i)
            QCOMPARE(engine.SliceNalSizes[size_t(i)], 0);
    }

    // A real encoder's slices start with other slice-header bytes: no count.
    void heifEncSampleCountsNothing()
    {
        const QString heic = work_.filePath(QStringLiteral("camera.heic"));
        int exit = -1;
        RunProgram(QStringLiteral("heif-enc"), {QStringLiteral("-q"), QStringLiteral("60"), QStringLiteral("-o"), heic,
                                                fx_.Jpeg(QStringLiteral("baseline"))},
                   &exit);
        QCOMPARE(exit, 0);
        jpg_repair engine;
        QCOMPARE(engine.CheckHeicSample(heic), quint32(0));
        // A path that is missing, and below it a directory instead of a file: both count as no
        // slices.
        QCOMPARE(engine.CheckHeicSample(work_.filePath(QStringLiteral("missing.heic"))), quint32(0));
        QCOMPARE(engine.CheckHeicSample(work_.path()), quint32(0));
    }

    void heicSampleStops()
    {
        const QString path = work_.filePath(QStringLiteral("stop.heic"));
        int exit = -1;
        RunProgram(QStringLiteral("python3"),
                   {FixtureScript(QStringLiteral("make_heic_slices.py")), path, QStringLiteral("48")}, &exit);
        QCOMPARE(exit, 0);
        // Set before the call, so the check must give up by itself. Without the request a sample
        // of 48 slices gives 48, as in the test above.
        RepairState::AbortRequested = 1;
        jpg_repair engine;
        QCOMPARE(engine.CheckHeicSample(path), quint32(0));
        // No layout may be reported for a check that was stopped.
        QCOMPARE(RepairState::HeicLayoutFlags, (std::array<qint32, 16>{}));
    }
};

// Provides main() with a core application only, so the test needs no display. The moc file is
// included below because the Q_OBJECT class is declared in this source and not in a header.
QTEST_GUILESS_MAIN(TstJpegSegments)
#include "tst_jpeg_segments.moc"
