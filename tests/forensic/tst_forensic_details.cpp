// The Load Case page's check and case details of forensic images, against
// the tools that wrote them (tests/fixtures/make_forensic_images.sh):
// ewfinfo for ewfacquire's E01 and S01 images, affinfo -a for affconvert's
// and affsegment's AFF images, stat for sizes, make_ex01.py's own texts for
// Ex01. Damaged and missing members are made here from copies; nothing is
// ever written to a fixture file the parser reads.
#include "core/GlobalApp.h"
#include "forensic/image/ForensicImageParser.h"
#include "tests/support/FixtureRun.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <zlib.h>

#include <ctime>

namespace {

// An unopenable file and an empty file both give an empty array, so a caller has to check the
// result through something else, as ex01Details() does by comparing digests and size.
QByteArray FileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Truncation drops what an earlier file of that name held. A short write counts as failure, so a
// test does not go on with half a file.
bool WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Overwrites bytes in place and does not insert. ReadWrite is what keeps the rest of the file;
// opening with WriteOnly alone would empty it first.
bool PatchAt(const QString &path, qint64 offset, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::ReadWrite) && f.seek(offset) && f.write(bytes) == bytes.size();
}

// Runs a tool to its end and returns its standard output as text. A tool that cannot start, runs
// longer than 60 seconds or exits with a nonzero code gives an empty string, which the parsing
// helpers below turn into an empty map.
QString RunTool(const QString &program, const QStringList &args, QString *error = nullptr)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The tools print dates in their local zone, and the test process sets UTC for itself too, so
    // both sides show the same clock time.
    env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    p.setProcessEnvironment(env);
    // With the null device as input, a tool that asks a question reads end of file and does not
    // wait for the timeout.
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        if (error)
            *error = program + QStringLiteral(": ") + QString::fromLocal8Bit(p.readAllStandardError());
        // After a timeout the tool is still running. It is killed and waited for before the
        // QProcess is destroyed; for a process that has already ended both calls do nothing.
        p.kill();
        p.waitForFinished(5000);
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

// "Label:<tabs>value" lines of ewfinfo.
QMap<QString, QString> EwfInfo(const QString &path)
{
    // A label printed twice keeps its later value, because insert() replaces.
    QMap<QString, QString> fields;
    for (const QString &line : RunTool(QStringLiteral("ewfinfo"), {path}).split(QLatin1Char('\n'))) {
        // Splitting at the first colon keeps the later ones in the value: "Acquisition date: Thu
        // Dec 31 06:42:31 2026" still has its full time. Lines without a leading tab, such as
        // group titles, are skipped.
        const int colon = line.indexOf(QLatin1Char(':'));
        if (line.startsWith(QLatin1Char('\t')) && colon > 0)
            fields.insert(line.left(colon).trimmed(), line.mid(colon + 1).trimmed());
    }
    return fields;
}

// ewfinfo's "Thu Dec 31 06:42:31 2026" (ewfx: with " UTC" after it) as
// the details write it.
QString EwfInfoDate(const QString &text)
{
    // simplified() also folds the double space that stands before a one-digit day, which the
    // single "d" of the format below would not match.
    const QString plain = text.simplified().remove(QRegularExpression(QStringLiteral(" [A-Z]+$")));
    const QDateTime when = QLocale::c().toDateTime(plain, QStringLiteral("ddd MMM d hh:mm:ss yyyy"));
    // "Thu Dec 31 06:42:31 2026" becomes "Dec 31, 2026 06:42 AM". Unreadable text gives "?" and
    // not an empty string, so a date missing on both sides fails the comparison.
    return when.isValid() ? QLocale::c().toString(when, QStringLiteral("MMM dd, yyyy hh:mm AP")) : QStringLiteral("?");
}

// Segment name to data text of affinfo -a.
QMap<QString, QString> AffInfo(const QString &path)
{
    QMap<QString, QString> segments;
    // A row is a name, two whole numbers and then the data. Headings and other lines without the
    // two numbers do not match and are left out.
    static const QRegularExpression row(QStringLiteral("^(\\S+)\\s+\\d+\\s+\\d+\\s+(.*)$"));
    for (const QString &line : RunTool(QStringLiteral("affinfo"), {QStringLiteral("-a"), path}).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = row.match(line);
        if (m.hasMatch())
            segments.insert(m.captured(1), m.captured(2).trimmed());
    }
    return segments;
}

// Makes a complete zlib stream, the form in which the tests below store header text and chunks.
QByteArray Deflated(const QByteArray &text)
{
    // compressBound() gives the largest size the output can need. compress() then replaces it with
    // the size really used, and the array is cut to that.
    uLongf bound = compressBound(uLong(text.size()));
    QByteArray out(int(bound), '\0');
    compress(reinterpret_cast<Bytef *>(out.data()), &bound, reinterpret_cast<const Bytef *>(text.constData()),
             uLong(text.size()));
    out.resize(int(bound));
    return out;
}

// The leading FF FE marks little-endian UTF-16. The code units are copied in the host's byte
// order, so mark and text agree on little-endian machines. No terminating zero is added.
QByteArray Utf16Text(const QString &text)
{
    QByteArray bytes("\xFF\xFE", 2);
    bytes.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    return bytes;
}

// A file that does not exist adds 0, since that is what QFileInfo reports as its size.
qint64 SizeSum(const QStringList &files)
{
    qint64 sum = 0;
    for (const QString &f : files)
        sum += QFileInfo(f).size();
    return sum;
}

} // namespace

// Compares what the parser reports with what other tools or hand-made bytes say. initTestCase()
// builds the fixture images once, and the slots read them from there or copy them into folders of
// their own before changing them. Each test function makes its own parser, so details, media size
// and callbacks do not carry over between rows. Slots ending in _data supply the rows for the slot
// of the same name.
class TestForensicDetails : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Set by initTestCase(), and a folder inside m_dir, so the images disappear with the temporary
    // directory. Fixture() and Details() give usable paths only after that.
    QString m_fixture;

    QString Fixture(const QString &name) const { return m_fixture + QLatin1Char('/') + name; }
    QString Details(const QString &name) const { return Fixture(QStringLiteral("details/") + name); }
    // A folder of the temporary dir holding copies of `files`, under their names.
    QString CopiesIn(const QString &folder, const QStringList &files)
    {
        // Callers pass a folder name of their own because the parser looks at a chosen file's
        // neighbours, so a leftover copy would change the result. QFile::copy also refuses to
        // replace an existing target. An empty list still makes the folder.
        const QString to = m_dir.filePath(folder);
        QDir().mkpath(to);
        for (const QString &f : files)
            QFile::copy(f, to + QLatin1Char('/') + QFileInfo(f).fileName());
        return to;
    }

private slots:
    void initTestCase()
    {
        // Dates are compared as text, so the zone has to be fixed before anything is parsed.
        // tzset() makes the C library take up the new value.
        qputenv("TZ", "UTC");
        tzset();
        QVERIFY(m_dir.isValid());
        m_fixture = m_dir.filePath(QStringLiteral("images"));
        QString error;
        if (!RunFixtureScript(QStringLiteral("make_forensic_images.sh"), {m_fixture}, 300000, &error)) {
            // Missing tools skip the run, since a skip in initTestCase() skips all the tests.
            // Another error of the script is a failure.
            if (error.contains(QLatin1String("command not found")) || error.contains(QLatin1String("No such file")))
                QSKIP(qPrintable(error));
            QFAIL(qPrintable(error));
        }
    }

    // Runs after each row. The stop flag is global, so one left set would reach the parser calls
    // of the next row.
    void cleanup() { gApp.ScanStopRequested = 0; }

    void sizeText_data()
    {
        QTest::addColumn<quint64>("bytes");
        QTest::addColumn<QString>("text");
        // Sizes are cut to two decimals, not rounded, and trailing zeros are dropped: 1048575 /
        // 1024 is 1023.999 and shows as 1023.99, while 1200000000 bytes are 1.1176 GB and show as
        // 1.11. Zero still gets the unit KB.
        QTest::newRow("1536") << quint64(1536) << "1.5 KB";
        QTest::newRow("1048575") << quint64(1048575) << "1023.99 KB";
        QTest::newRow("1.2e9") << quint64(1200000000) << "1.11 GB";
        QTest::newRow("0") << quint64(0) << "0 KB";
    }
    void sizeText()
    {
        QFETCH(quint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(GlobalApp::FormatSize(bytes), text);
    }

    // The case fields, dates, geometry and hashes ewfinfo shows; a set's
    // stored hashes from its last segment.
    void ewfDetailsAreEwfinfos_data()
    {
        QTest::addColumn<QString>("file");
        // Decides whether the fragment rows must be there or must be absent; a one-file image has
        // no "fragmentsCnt" at all, not a count of 1.
        QTest::addColumn<bool>("segmented");
        QTest::newRow("encase6 -d sha1") << "details/sha1.E01" << false;
        QTest::newRow("encase6, UTF-16 header2 first") << "enc6.E01" << false;
        QTest::newRow("ftk, UTF-8 header first") << "ftk.E01" << false;
        QTest::newRow("smart") << "smart.s01" << false;
        QTest::newRow("ewfx, xheader first") << "ewfx.e01" << false;
        QTest::newRow("linen5, dates in seconds") << "linen5.E01" << false;
        QTest::newRow("linen6, dates in seconds") << "linen6.E01" << false;
        QTest::newRow("four segments") << "details/trio.E01" << true;
        // The chosen member is not the first one, yet case fields, hashes and fragment rows are
        // expected for the whole set.
        QTest::newRow("S01 set, chosen at its second segment") << "smartset.s02" << true;
        QTest::newRow("E01 set") << "set.E01" << true;
    }
    void ewfDetailsAreEwfinfos()
    {
        QFETCH(QString, file);
        QFETCH(bool, segmented);
        const QString path = Fixture(file);
        const QMap<QString, QString> oracle = EwfInfo(path);
        // Without this check a tool that failed would leave each expected value empty, and an
        // empty detail would then compare equal.
        QVERIFY2(!oracle.isEmpty(), "ewfinfo printed nothing");
        ForensicImageParser parser;
        // 6 is the verdict the verification rows below expect for images of whole disks.
        QCOMPARE(int(parser.VerifyFragments(ForensicImageEwf, path)), 6);
        parser.GetEwfDetails(path);
        const QMap<QString, QString> &d = parser.EwfDetails;
        QCOMPARE(d.value("c"), oracle.value("Case number"));
        QCOMPARE(d.value("a"), oracle.value("Description"));
        QCOMPARE(d.value("e"), oracle.value("Examiner name"));
        QCOMPARE(d.value("n"), oracle.value("Evidence number"));
        QCOMPARE(d.value("t"), oracle.value("Notes"));
        QCOMPARE(d.value("m"), EwfInfoDate(oracle.value("Acquisition date")));
        QCOMPARE(d.value("u"), EwfInfoDate(oracle.value("System date")));
        QCOMPARE(d.value("bpsect"), oracle.value("Bytes per sector"));
        QCOMPARE(d.value("nsect"), oracle.value("Number of sectors"));
        // The exact count stands in parentheses after the rounded size. From "48 MiB (50331648
        // bytes)" the first section() leaves "50331648 bytes)" and the second leaves "50331648".
        // Text without a parenthesis converts to 0, which the next line rejects.
        const qint64 bytes = oracle.value("Media size").section(QLatin1Char('('), 1).section(QLatin1Char(' '), 0, 0).toLongLong();
        QVERIFY(bytes > 0);
        QCOMPARE(parser.MediaSize, bytes);
        QCOMPARE(d.value("mdsize"), GlobalApp::FormatSize(quint64(bytes)));
        const QStringList segments = ForensicImageParser::ListSegmentFiles(path);
        // Guards the comparison below, since two missing hashes would be equal.
        QVERIFY(!oracle.value("MD5").isEmpty());
        // ewfinfo prints its hashes in lower case and the details hold them in upper case.
        QCOMPARE(d.value("MD5Hash"), oracle.value("MD5").toUpper());
        // Not each of these images stores a SHA1, so it is compared just where ewfinfo shows one.
        if (oracle.contains("SHA1"))
            QCOMPARE(d.value("SHA1Hash"), oracle.value("SHA1").toUpper());
        if (!segmented) {
            QVERIFY(!d.contains("fragmentsCnt"));
        } else {
            // With three or more segments the last one differs from both the first and the second,
            // so hashes stored at the end cannot come from the member chosen or from its neighbour
            // by luck.
            QVERIFY(segments.size() >= 3);
            QCOMPARE(d.value("fragmentsCnt"), QString::number(segments.size()));
            QCOMPARE(d.value("fragmentsSize"), QString::number(SizeSum(segments)));
        }
        QCOMPARE(parser.DetailNotices, QStringList());
    }

    void verification_data()
    {
        // The rows use 1 for E01 and S01, 2 for split DD, 3 for AFF, 5 for IMG, 6 for BIN and 7
        // for Ex01.
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("chosen"); // in the folder made
        QTest::addColumn<QStringList>("files"); // fixture files copied there
        // Disks and containers give 6 and volumes give 7. An EWF image whose chosen file or first
        // segment is missing gives 0.
        QTest::addColumn<int>("verdict");
        const QStringList trio{"details/trio.E01", "details/trio.E02", "details/trio.E03", "details/trio.E04"};
        // The index counts from 0, so without(0) leaves out trio.E01 and without(1) leaves out
        // trio.E02. The list is copied first and trio stays whole for the other rows.
        auto without = [&](int i) { QStringList l = trio; l.removeAt(i); return l; };
        QTest::newRow("segment 1 missing") << 1 << "trio.E03" << without(0) << 0;
        // A gap after the first segment does not lower the verdict: trio.E01 is there, and the
        // answer is the same 6 as for the whole set.
        QTest::newRow("segment 2 missing") << 1 << "trio.E03" << without(1) << 6;
        QTest::newRow("whole set, from its last") << 1 << "trio.E04" << trio << 6;
        QTest::newRow("E01 of the MBR disk") << 1 << "enc6.E01" << QStringList{"enc6.E01"} << 6;
        QTest::newRow("S01 of the disk") << 1 << "smart.s01" << QStringList{"smart.s01"} << 6;
        QTest::newRow("E01 of the FAT32 partition") << 1 << "volume.E01" << QStringList{"details/volume.E01"} << 7;
        QTest::newRow("E01 of a GPT disk") << 1 << "gpt.E01" << QStringList{"details/gpt.E01"} << 6;
        QTest::newRow("E01 of an APFS container") << 1 << "apfs.E01" << QStringList{"details/apfs.E01"} << 6;
        QTest::newRow("E01 not there") << 1 << "gone.E01" << QStringList{} << 0;
        QTest::newRow("Ex01, zlib") << 7 << "one.Ex01" << QStringList{"ex01/one.Ex01"} << 6;
        QTest::newRow("Ex01, bzip2 set") << 7 << "bz.Ex02" << QStringList{"ex01/bz.Ex01", "ex01/bz.Ex02"} << 6;
        // The same rule as for E01: the second segment alone has no first chunk to look at and
        // gives 0.
        QTest::newRow("Ex01 without segment 1") << 7 << "bz.Ex02" << QStringList{"ex01/bz.Ex02"} << 0;
        QTest::newRow("AFF with case segments") << 3 << "case.aff" << QStringList{"details/case.aff"} << 6;
        QTest::newRow("AFF set member") << 3 << "file_001.aff"
                                        << QStringList{"details/split.afd/file_000.aff", "details/split.afd/file_001.aff",
                                                       "details/split.afd/file_002.aff",
                                                       "details/split.afd/file_999.aff"}
                                        << 6;
        // The verdict follows the chosen fragment, even with case.001 beside it: case.002 starts
        // where the FAT32 partition begins and gives 7, while case.001, with the start of the
        // disk, gives 6 in the next row.
        QTest::newRow("split DD") << 2 << "case.002" << QStringList{"details/raw/case.001", "details/raw/case.002"} << 7;
        QTest::newRow("split DD fragment 1") << 2 << "case.001" << QStringList{"details/raw/case.001"} << 6;
        QTest::newRow("BIN volume") << 6 << "volume.bin" << QStringList{"details/raw/volume.bin"} << 7;
        QTest::newRow("IMG of an APFS container") << 5 << "apfs.img" << QStringList{"details/raw/apfs.img"} << 6;
        // A raw file that cannot be read gives 7, unlike a missing E01, which gives 0.
        QTest::newRow("raw not readable") << 2 << "gone.001" << QStringList{} << 7;
    }
    void verification()
    {
        QFETCH(int, type);
        QFETCH(QString, chosen);
        QFETCH(QStringList, files);
        QFETCH(int, verdict);
        QStringList paths;
        for (const QString &f : files)
            paths << Fixture(f);
        // The row's name becomes the folder's name, so no row sees the segments copied for
        // another.
        const QString folder = CopiesIn(QStringLiteral("verify/") + QString::fromLatin1(QTest::currentDataTag()), paths);
        ForensicImageParser parser;
        QCOMPARE(int(parser.VerifyFragments(type, folder + QLatin1Char('/') + chosen)), verdict);
    }

    // A one-file E01 whose header says segment 0, and chains that do not move.
    void damagedEwf()
    {
        const QString folder = CopiesIn(QStringLiteral("damaged"), {Details(QStringLiteral("sha1.E01"))});
        const QString numbered = folder + QStringLiteral("/sha1.E01");
        const QString looped = folder + QStringLiteral("/loop.E01");
        // The copy has to be made before the segment number is patched, or the looped file would
        // be rejected for segment 0 and its chain would not be walked.
        QVERIFY(QFile::copy(numbered, looped));
        // The two bytes at offset 9 of the file header hold the segment number, low byte first.
        QVERIFY(PatchAt(numbered, 9, QByteArray(2, '\0')));
        ForensicImageParser parser;
        QCOMPARE(int(parser.VerifyFragments(ForensicImageEwf, numbered)), 0);
        // The first section's next field names itself: the walks end there.
        QByteArray self(8, '\0');
        // The first section starts right after the 13-byte file header, and its next field lies 16
        // bytes in, after the type name. Writing 13 there, low byte first in eight bytes, points
        // the section at itself.
        self[0] = 13;
        QVERIFY(PatchAt(looped, 13 + 16, self));
        // The segment number is still 1, so the file is not refused with 0. The walk does not get
        // to a first chunk, and the verdict is 7.
        QCOMPARE(int(parser.VerifyFragments(ForensicImageEwf, looped)), 7);
        parser.GetEwfDetails(looped);
        QVERIFY(!parser.EwfDetails.value("c").isEmpty()); // the first header is read
        // The geometry stands in a later section that the looped chain does not reach, so neither
        // the sector count nor the media size is filled in.
        QVERIFY(!parser.EwfDetails.contains("nsect"));
        QCOMPARE(parser.MediaSize, qint64(0));
    }

    // Where a first chunk is read when its table entry is relative: below
    // a "sectors" section at 10000, entries count from its data (10076),
    // and an entry of 1 to 76 from the section itself.
    void firstChunkPlaces_data()
    {
        QTest::addColumn<quint32>("entry");
        QTest::addColumn<qint64>("chunkAt");
        QTest::addColumn<bool>("mbr");
        QTest::addColumn<int>("verdict");
        // 10076 + 5000 = 15076, where the chunk is written.
        QTest::newRow("5000 after the data") << quint32(5000) << qint64(15076) << true << 6;
        QTest::newRow("0: the data's start") << quint32(0) << qint64(10076) << true << 6;
        // Counted from the section, 10000 + 76 = 10076, the same place as entry 0 gives. Counted
        // from the data it would be 10152, where no chunk starts.
        QTest::newRow("76 from the section") << quint32(76) << qint64(10076) << true << 6;
        QTest::newRow("a volume boot sector") << quint32(5000) << qint64(15076) << false << 7;
        // The entry leads to 10076 + 4000 = 14076, but the chunk lies at 15076. The zeros found
        // there are no zlib stream, so the verdict falls to 7.
        QTest::newRow("read elsewhere") << quint32(4000) << qint64(15076) << true << 7;
    }
    void firstChunkPlaces()
    {
        QFETCH(quint32, entry);
        QFETCH(qint64, chunkAt);
        QFETCH(bool, mbr);
        QFETCH(int, verdict);
        // Writes a number low byte first, the order of EWF fields, whatever the host's order is.
        // Bytes above the asked width are dropped.
        auto le = [](quint64 v, int bytes) {
            QByteArray b(bytes, '\0');
            for (int i = 0; i < bytes; ++i)
                b[i] = char(v >> (8 * i));
            return b;
        };
        // A 76-byte section descriptor: type name at 0, offset of the next section at 16, section
        // size at 24. Each replace() swaps equal lengths, so the later offsets stay right. The
        // checksum in the last four bytes stays zero, so these rows rely on the parser accepting
        // that.
        auto descriptor = [&](const char *type, quint64 next, quint64 size) {
            QByteArray d(76, '\0');
            d.replace(0, int(qstrlen(type)), type);
            d.replace(16, 8, le(next, 8));
            d.replace(24, 8, le(size, 8));
            return d;
        };
        // Both kinds of sector carry the boot signature 55 AA at 510. They differ in what comes
        // before it: an MBR has a type byte in its first partition entry, at 446 + 4, and an NTFS
        // boot sector has its name at offset 3.
        QByteArray sector(512, '\0');
        sector[510] = char(0x55);
        sector[511] = char(0xAA);
        if (mbr)
            sector[446 + 4] = 0x07;
        else
            sector.replace(3, 4, "NTFS");
        // One full chunk of 32768 bytes, 64 sectors of 512, with the sector under test first. It
        // is nearly all zeros and deflates to far less than the room left before the table at
        // 16000.
        const QByteArray chunk = Deflated(sector + QByteArray(32768 - 512, '\0'));
        QByteArray file(17000, '\0');
        // The 13-byte file header carries segment number 1 at offset 9, the field that
        // damagedEwf() sets to zero.
        file.replace(0, 13, QByteArray("EVF\x09\x0d\x0a\xff\x00\x01\x01\x00\x00\x00", 13));
        // The chain runs 13, 10000, 16000, 16500. The sections are placed at round offsets so that
        // the expected chunk positions can be added up by hand; the gaps hold zeros.
        file.replace(13, 76, descriptor("data", 10000, 76));
        file.replace(10000, 76, descriptor("sectors", 16000, 6000));
        file.replace(int(chunkAt), chunk.size(), chunk);
        // The top bit of a table entry says that the chunk is compressed, and the lower 31 bits
        // are the offset. Without that bit the deflated bytes would be taken as the sector itself.
        const quint32 first = 0x80000000u | entry;
        file.replace(16000, 76, descriptor("table", 16500, 500));
        // The table's data starts at 16000 + 76 with the number of entries. Its header takes 24
        // bytes, so the entries start at 16100. The base offset in between stays 0, which is what
        // makes the entries relative.
        file.replace(16076, 4, le(2, 4));
        file.replace(16100, 4, le(first, 4));
        // The second entry gives the end of the first chunk: the stored size is the difference
        // between the two.
        file.replace(16104, 4, le(quint64(first) + quint64(chunk.size()), 4));
        // The last section of an EWF file names itself as the next one, and that marks the regular
        // end of the chain.
        file.replace(16500, 76, descriptor("done", 16500, 76));
        file.truncate(16576);
        const QString path = m_dir.filePath(QStringLiteral("chunk%1.E01").arg(QTest::currentDataTag()).remove(QLatin1Char(' ')));
        QVERIFY(WriteFile(path, file));
        ForensicImageParser parser;
        QCOMPARE(int(parser.VerifyFragments(ForensicImageEwf, path)), verdict);
    }

    void progressAbove100Files_data()
    {
        QTest::addColumn<int>("files");
        // The two rows sit on either side of the limit: 101 files report progress and 100 do not.
        QTest::newRow("101") << 101;
        QTest::newRow("100") << 100;
    }
    void progressAbove100Files()
    {
        QFETCH(int, files);
        QStringList trio;
        for (int i = 1; i <= 4; ++i)
            trio << Details(QStringLiteral("trio.E0%1").arg(i));
        const QString folder = CopiesIn(QStringLiteral("progress%1").arg(files), trio);
        // The four segments are already in the folder, so counting from 4 up to files brings it to
        // exactly that many.
        for (int i = 4; i < files; ++i)
            QVERIFY(WriteFile(folder + QStringLiteral("/other%1.txt").arg(i), "x"));
        ForensicImageParser parser;
        QList<QPair<int, int>> seen;
        QStringList messages;
        parser.FolderProgress = [&](int maximum, int value, const QString &message, const QString &) {
            seen << qMakePair(maximum, value);
            messages << message;
        };
        QCOMPARE(int(parser.VerifyFragments(ForensicImageEwf, folder + QStringLiteral("/trio.E02"))), 6);
        // At 100 files the callback must not have been called at all, not even with a start value.
        if (files <= 100) {
            QVERIFY(seen.isEmpty());
            return;
        }
        // Shown with the count, advanced every 50 files, left shown for the
        // gatherer, which hides it.
        QCOMPARE(seen, (QList<QPair<int, int>>{{101, 0}, {101, 50}, {101, 100}}));
        QCOMPARE(messages.first(), QStringLiteral("Verifying all fragments."));
        // The same parser and callback serve the second call, so the earlier reports have to go
        // for the list to show just this one.
        seen.clear();
        parser.GetEwfDetails(folder + QStringLiteral("/trio.E02"));
        // Gathering the details goes through the folder again with the same steps and ends with
        // -1, the value that hides the progress.
        QCOMPARE(seen, (QList<QPair<int, int>>{{101, 0}, {101, 50}, {101, 100}, {101, -1}}));
        QCOMPARE(parser.EwfDetails.value("fragmentsCnt"), QStringLiteral("4"));
    }

    void rawDetails_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("chosen");
        // The part before "=" is the name the copy gets, so one fixture can stand under a name
        // that tests the choice of fragments.
        QTest::addColumn<QStringList>("files"); // fixture file, or "name=fixture file"
        QTest::addColumn<QString>("kind");      // "": no layout rows
        QTest::addColumn<QString>("fileSystem");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<int>("fragments");
        // The second fragment is chosen, yet the layout is a disk's: here it comes from fragment
        // 1, while VerifyFragments() judges the chosen file. case.txt shares the base name but
        // counts neither as a fragment nor in the 3 MiB.
        QTest::newRow("split DD beside case.txt")
            << 2 << "case.002" << QStringList{"details/raw/case.001", "details/raw/case.002", "details/raw/case.003",
                                               "details/raw/case.txt"}
            << "Disk Image" << "" << qint64(3145728) << 3;
        // Both are fragment 1; case.1, listed later, stands: the disk's second
        // MiB, where the FAT32 partition begins.
        QTest::newRow("case.1 and case.01") << 2 << "case.1"
                                            << QStringList{"case.01=details/raw/case.001", "case.1=details/raw/case.002"}
                                            << "Volume Image" << "FAT32" << qint64(1048576) << 1;
        QTest::newRow("disk.img with an MBR") << 5 << "disk.img" << QStringList{"disk.img"} << "Disk Image" << ""
                                              << qint64(48 * 1048576) << 1;
        QTest::newRow("exFAT volume.bin") << 6 << "volume.bin" << QStringList{"details/raw/volume.bin"} << "Volume Image"
                                          << "ExFAT" << qint64(4194304) << 1;
        // The size is known, but no layout rows are written for FAT12, so the type and file system
        // stay empty.
        QTest::newRow("FAT12 image") << 5 << "fat12.img" << QStringList{"details/raw/fat12.img"} << "" << ""
                                     << qint64(1048576) << 1;
        // No boot signature before the container superblock: nothing said.
        QTest::newRow("APFS container") << 5 << "apfs.img" << QStringList{"details/raw/apfs.img"} << "" << ""
                                        << qint64(1048576) << 1;
        // The file ending in .aaa must not be taken for a fragment: the size stays that of
        // evidence.bin alone, and no fragment rows appear.
        QTest::newRow("evidence.aaa beside evidence.bin")
            << 6 << "evidence.bin" << QStringList{"evidence.aaa=details/raw/case.txt", "evidence.bin=details/raw/volume.bin"}
            << "Volume Image" << "ExFAT" << qint64(4194304) << 1;
    }
    void rawDetails()
    {
        QFETCH(int, type);
        QFETCH(QString, chosen);
        QFETCH(QStringList, files);
        QFETCH(QString, kind);
        QFETCH(QString, fileSystem);
        QFETCH(qint64, bytes);
        QFETCH(int, fragments);
        const QString folder = m_dir.filePath(QStringLiteral("raw/") + QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(folder));
        QStringList fragmentFiles;
        for (const QString &f : files) {
            // "case.01=details/raw/case.001" gives the name case.01 and the source
            // details/raw/case.001. Without "=" the last section is the whole string, and the copy
            // keeps its own file name.
            const QString name = f.contains(QLatin1Char('=')) ? f.section(QLatin1Char('='), 0, 0) : QFileInfo(f).fileName();
            const QString from = Fixture(f.section(QLatin1Char('='), -1));
            QVERIFY2(QFile::copy(from, folder + QLatin1Char('/') + name), qPrintable(from));
            // The .txt and .aaa files are there as decoys, so they are left out of the expected
            // size sum.
            if (!name.endsWith(QLatin1String(".txt")) && !name.endsWith(QLatin1String(".aaa")))
                fragmentFiles << folder + QLatin1Char('/') + name;
        }
        ForensicImageParser parser;
        parser.GetRawImageDetails(type, folder + QLatin1Char('/') + chosen);
        // Each raw type fills a map of its own; looking in the wrong one would find it empty.
        const QMap<QString, QString> &d = type == 2 ? parser.DdDetails : type == 5 ? parser.ImgDetails : parser.BinDetails;
        QCOMPARE(parser.MediaSize, bytes);
        QCOMPARE(d.value("type"), kind);
        QCOMPARE(d.value("filesystem"), fileSystem);
        if (!kind.isEmpty()) {
            // The start is 0 and the end equals the number of sectors, not the index of the last
            // one: 3145728 bytes give 6144 for both rows.
            QCOMPARE(d.value("nsect"), QString::number(bytes / 512));
            QCOMPARE(d.value("endsect"), QString::number(bytes / 512));
            QCOMPARE(d.value("stsect"), QStringLiteral("0"));
            QCOMPARE(d.value("bpsect"), QStringLiteral("512"));
            QCOMPARE(d.value("mdsize"), GlobalApp::FormatSize(quint64(bytes)));
        } else {
            QVERIFY(!d.contains("nsect"));
        }
        if (fragments > 1) {
            QCOMPARE(d.value("fragmentsCnt"), QString::number(fragments));
            QCOMPARE(d.value("fragmentsSize"), QString::number(SizeSum(fragmentFiles)));
        } else {
            QVERIFY(!d.contains("fragmentsCnt"));
        }
    }

    void rawProgressOf250Files()
    {
        const QString folder = CopiesIn(QStringLiteral("many"), {Details(QStringLiteral("raw/volume.bin"))});
        // 249 small files and volume.bin make 250.
        for (int i = 1; i < 250; ++i)
            QVERIFY(WriteFile(folder + QStringLiteral("/other%1.txt").arg(i), "x"));
        ForensicImageParser parser;
        QList<QPair<int, int>> seen;
        parser.FolderProgress = [&](int maximum, int value, const QString &, const QString &) {
            seen << qMakePair(maximum, value);
        };
        parser.GetRawImageDetails(ForensicImageRawBin, folder + QStringLiteral("/volume.bin"));
        // The steps match a count from 0 taken before each 50th file: the last file is number 249,
        // so 200 is the last step and 250 is not reported. The closing -1 hides the progress.
        QCOMPARE(seen, (QList<QPair<int, int>>{{250, 0}, {250, 50}, {250, 100}, {250, 150}, {250, 200}, {250, -1}}));
        QCOMPARE(parser.BinDetails.value("filesystem"), QStringLiteral("ExFAT"));
    }

    // Case segments against affinfo -a.
    void affDetails()
    {
        const QString single = Details(QStringLiteral("case.aff"));
        const QMap<QString, QString> oracle = AffInfo(single);
        // Stands against a failed affinfo, whose empty values would equal missing details.
        QVERIFY2(oracle.contains("case_num"), "affinfo -a lists no case_num");
        ForensicImageParser parser;
        QVERIFY(!ForensicImageParser::IsSplitAffImage(single));
        parser.GetAffDetails(single);
        const QMap<QString, QString> &d = parser.AffDetails;
        QCOMPARE(d.value("c"), oracle.value("case_num"));
        QCOMPARE(d.value("n"), oracle.value("ad_evidence_num"));
        // The key has to keep the spelling used in the AFF segment name. A corrected one would
        // find nothing in the map and give an empty string.
        QCOMPARE(d.value("e"), oracle.value("acquisition_tecnician"));
        QCOMPARE(d.value("a"), oracle.value("ad_unique_desc"));
        QCOMPARE(d.value("t"), oracle.value("acquisition_notes"));
        // The number is the second word of the data, after a first mark and a space. A failed
        // conversion gives 0, which the fixed size on the next line catches.
        const qint64 bytes = oracle.value("imagesize").section(QLatin1Char(' '), 1, 1).toLongLong();
        QCOMPARE(bytes, qint64(12582912));
        QCOMPARE(parser.MediaSize, bytes);
        QCOMPARE(d.value("nsect"), QString::number(bytes / 512));
        QCOMPARE(d.value("md"), QStringLiteral("Fixed Disk"));
        QVERIFY(!d.contains("fragmentsCnt"));

        // The split set: case segments from its metadata member, the size
        // from its last page member, fragments of the page members only.
        const QString member = Details(QStringLiteral("split.afd/file_001.aff"));
        QVERIFY(ForensicImageParser::IsSplitAffImage(member));
        // The set has the same media size as the single file read before. Setting 1 here makes the
        // check below prove that the call wrote the value and did not just leave the old one.
        parser.MediaSize = 1;
        parser.GetAffDetails(member);
        QCOMPARE(parser.AffDetails.value("c"), AffInfo(Details(QStringLiteral("split.afd/file_999.aff"))).value("case_num"));
        QCOMPARE(parser.AffDetails.value("n"), QStringLiteral("EV-7"));
        QCOMPARE(parser.MediaSize, qint64(12582912));
        const QStringList pages{Details(QStringLiteral("split.afd/file_000.aff")), Details(QStringLiteral("split.afd/file_001.aff")),
                                Details(QStringLiteral("split.afd/file_002.aff"))};
        // Three page members are counted; file_999.aff supplies the case fields but is no
        // fragment.
        QCOMPARE(parser.AffDetails.value("fragmentsCnt"), QStringLiteral("3"));
        QCOMPARE(parser.AffDetails.value("fragmentsSize"), QString::number(SizeSum(pages)));

        // Without the metadata member: the highest page member's segments.
        const QString bare = CopiesIn(QStringLiteral("bare"), pages);
        parser.GetAffDetails(bare + QStringLiteral("/file_000.aff"));
        // The call before this one had filled in "c", so its absence also shows that the details
        // are emptied at the start of each reading.
        QVERIFY(!parser.AffDetails.contains("c"));
        QVERIFY(parser.AffDetails.contains("m")); // acquisition_date, written last
        QCOMPARE(parser.MediaSize, qint64(12582912));

        // A trailer length of 0 ends the walk back at once.
        const QString zero = CopiesIn(QStringLiteral("zero"), {single}) + QStringLiteral("/case.aff");
        // The last four bytes of an AFF file are the length in the trailer of its last segment, by
        // which a reader steps backwards. With 0 it would stay on the same spot.
        QVERIFY(PatchAt(zero, QFileInfo(zero).size() - 4, QByteArray(4, '\0')));
        // Reports failure and also drops the fields of the call before, as the next line checks.
        QVERIFY(!parser.ReadAffCaseSegments(zero));
        QVERIFY(parser.AffDetails.isEmpty());
    }

    void ex01Details()
    {
        ForensicImageParser parser;
        const QString one = Fixture(QStringLiteral("ex01/one.Ex01"));
        parser.GetEwf2Details(one);
        // Hashing the raw disk here gives a reference that does not depend on the hashes stored in
        // the Ex01 file.
        const QByteArray disk = FileBytes(Fixture(QStringLiteral("disk.raw")));
        QCOMPARE(parser.EwfDetails.value("MD5Hash"),
                 QString::fromLatin1(QCryptographicHash::hash(disk, QCryptographicHash::Md5).toHex().toUpper()));
        QCOMPARE(parser.EwfDetails.value("SHA1Hash"),
                 QString::fromLatin1(QCryptographicHash::hash(disk, QCryptographicHash::Sha1).toHex().toUpper()));
        QCOMPARE(parser.EwfDetails.value("cn"), QStringLiteral("case 7"));
        QCOMPARE(parser.EwfDetails.value("sn"), QStringLiteral("SN-7"));
        QCOMPARE(parser.EwfDetails.value("mdsize"), QStringLiteral("48 MB"));
        QCOMPARE(parser.MediaSize, qint64(disk.size()));
        // The "auth" row appears just for a set with something wrong, so a complete image must not
        // have it.
        QVERIFY(!parser.EwfDetails.contains("auth"));

        // Just the first two members are copied. The verdict stays 6, because the first segment is
        // there, but the details mark the set, lack the hash and count the two files present.
        const QString folder = CopiesIn(QStringLiteral("ex01cut"), {Fixture(QStringLiteral("ex01/set.Ex01")),
                                                                     Fixture(QStringLiteral("ex01/set.Ex02"))});
        QCOMPARE(int(parser.VerifyFragments(ForensicImageEwf2, folder + QStringLiteral("/set.Ex02"))), 6);
        parser.GetEwf2Details(folder + QStringLiteral("/set.Ex02"));
        QCOMPARE(parser.EwfDetails.value("auth"), QStringLiteral("Partial corrupted"));
        QCOMPARE(parser.EwfDetails.value("en"), QStringLiteral("evidence 1"));
        QVERIFY(!parser.EwfDetails.contains("MD5Hash"));
        QCOMPARE(parser.EwfDetails.value("fragmentsCnt"), QStringLiteral("2"));
    }

    // The case text parser on texts no tool writes.
    void caseTexts_data()
    {
        QTest::addColumn<QByteArray>("inflated");
        QTest::addColumn<bool>("ex01");
        QTest::addColumn<QStringList>("want"); // key=value, in key order
        // The key line of a case text. The values line below it is matched by position, tab for
        // tab.
        const QByteArray keys = "c\tn\ta\te\tt\tav\tov\tm\tu";
        // Empty values keep their key, as "a=" and "t=" show. A date needs six numbers: "2021 3 4
        // 15 6 7" becomes 03:06 PM, while the five of the "u" field give an empty value.
        QTest::newRow("UTF-8, empty values, date")
            << QByteArray("1\r\nmain\r\n" + keys + "\r\nC1\tN1\t\tE1\t\t7.1\tLinux\t2021 3 4 15 6 7\t2021 3 4 15 6\r\n\r\n")
            << false
            << QStringList{"a=", "av=7.1", "c=C1", "e=E1", "m=Mar 04, 2021 03:06 PM", "n=N1", "ov=Linux", "t=", "u="};
        // The QDateTime is built in local time, which initTestCase() has set to UTC, so the
        // seconds stand for 15:06:07 UTC.
        const qint64 seconds = QDateTime(QDate(2021, 3, 4), QTime(15, 6, 7)).toSecsSinceEpoch();
        QTest::newRow("UTF-16, Unix seconds")
            << Utf16Text(QStringLiteral("1\nmain\nc\tm\tu\nC2\t%1\tnot a time\n").arg(seconds)) << false
            << QStringList{"c=C2", "m=Mar 04, 2021 03:06 PM", "u="};
        // A key beyond the last value is left out altogether, unlike a key whose value is empty.
        QTest::newRow("fewer values than keys") << QByteArray("1\nmain\n" + keys + "\nC3\tN3\n") << false
                                                << QStringList{"c=C3", "n=N3"};
        // The fourth line, where the values would be, is empty, so nothing is taken, not even keys
        // without values.
        QTest::newRow("under four lines") << QByteArray("1\nmain\n" + keys + "\n\n") << false << QStringList{};
        // Ex01 texts carry the geometry as well: 512 bytes per sector times 1000 sectors is 512000
        // bytes, shown as 500 KB. The "mdsize" row is computed and has no key in the text.
        QTest::newRow("Ex01 size and dates")
            << Utf16Text(QStringLiteral("1\nmain\nbp\tts\tat\n512\t1000\t%1\n").arg(seconds)) << true
            << QStringList{"at=Mar 04, 2021 03:06 PM", "bp=512", "mdsize=500 KB", "ts=1000"};
    }
    void caseTexts()
    {
        QFETCH(QByteArray, inflated);
        QFETCH(bool, ex01);
        QFETCH(QStringList, want);
        ForensicImageParser parser;
        QMap<QString, QString> got;
        parser.ParseCaseText(inflated, ex01, got);
        QStringList rows;
        // QMap goes through its keys in sorted order, so the rows can be compared with a fixed
        // list whatever the order in the text was.
        for (auto it = got.constBegin(); it != got.constEnd(); ++it)
            rows << it.key() + QLatin1Char('=') + it.value();
        QCOMPARE(rows, want);
        // The media size is set as a number too, not just as text in the map.
        if (ex01)
            QCOMPARE(parser.MediaSize, qint64(512000));
    }

    // Sections read from a file: stored sizes beyond it, short data,
    // streams that do not inflate.
    void badSections()
    {
        const QString path = m_dir.filePath(QStringLiteral("sections.bin"));
        const QByteArray text = Deflated("1\nmain\nc\tn\nC4\tN4\n");
        // The filler after the stream serves twice: as bytes behind a valid stream that must be
        // ignored, and as a section of its own that is no zlib stream.
        QVERIFY(WriteFile(path, text + QByteArray(64, '\x5A')));
        ForensicImageParser parser;
        // The size goes far beyond the file. The bytes that are there suffice, because a zlib
        // stream marks its own end.
        parser.ParseEwfHeaderText(path, 0, quint64(1) << 40); // announces 2^40 bytes
        QCOMPARE(parser.EwfDetails.value("c"), QStringLiteral("C4"));
        // The next check is for an empty map, so the C4 just read must be gone first.
        parser.EwfDetails.clear();
        parser.ParseEwfHeaderText(path, quint64(text.size()), 64); // no zlib stream
        QVERIFY(parser.EwfDetails.isEmpty());
        // Three sections too short for what they should hold: 35 bytes are one less than an MD5
        // and a SHA1 together, 16 + 20, and 19 are one less than a SHA1. None may leave a partial
        // value, which the one check after them covers.
        parser.ReadEwfVolumeGeometry(path, 0, 23);
        parser.ReadEwfDigest(path, 0, 35);
        parser.ReadEwf2Hash(path, 0, 19, QStringLiteral("sha1"));
        QVERIFY(parser.EwfDetails.isEmpty());
        // Here the stated size is enough and it is the offset that lies beyond the file, so a hash
        // is still stored: 16 zero bytes, written as 32 digits.
        parser.ReadEwfHash(path, quint64(1) << 50, 16); // past the end: zeros
        QCOMPARE(parser.EwfDetails.value("MD5Hash"), QString(32, QLatin1Char('0')));
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The moc file has to be
// included after it because the Q_OBJECT class is defined in this source and not in a header.
QTEST_GUILESS_MAIN(TestForensicDetails)
#include "tst_forensic_details.moc"
