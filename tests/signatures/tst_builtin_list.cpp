// The built-in signature list: the table data/signatures/builtin.tsv, the
// HeaderFile64.cfg that tools/mksiglist writes from it (read back through the
// program's loader), the rules the readers rely on, and real files made by
// real tools (tests/fixtures/gen_samples.sh), whose first sector must name
// their type among the candidates.
#include "core/GlobalApp.h"
#include "signatures/engine/SizeFinderRegistry.h"

#include "TestPaths.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <map>

namespace {

// One data line of the table, with the members grouped by type and not in column order: the file
// has id, name, extension, group, offset, signature in hex, maxKb, rowHead.
struct Row
{
    quint16 id;
    QByteArray name, extension, signature;
    quint8 group;
    quint32 offset, maxKb, rowHead;
};

// Reads the table into rows in file order. A file that cannot be opened and a line without exactly
// eight columns both give an empty result, so the check for empty rows in initTestCase covers both
// and no test runs on half a table.
std::vector<Row> ReadTable()
{
    std::vector<Row> rows;
    QFile f(SourceDir() + QStringLiteral("/data/signatures/builtin.tsv"));
    if (!f.open(QIODevice::ReadOnly))
        return rows;
    for (const QByteArray &line : f.readAll().split('\n')) {
        // The newline at the end of the file leaves an empty last piece after the split; it is
        // passed over here like a comment line, before the column count could reject it.
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QList<QByteArray> c = line.split('\t');
        if (c.size() != 8)
            return {};
        // Column 5 is hex text, so 414243 becomes the three bytes "ABC", and every later length or
        // offset check counts bytes, not hex digits.
        rows.push_back({quint16(c[0].toUInt()), c[1], c[2], QByteArray::fromHex(c[5]),
                        quint8(c[3].toUInt()), c[4].toUInt(), c[6].toUInt(), c[7].toUInt()});
    }
    return rows;
}

// The path comes from the environment. When the variable is unset the string is empty, and the
// existence check in initTestCase stops the run.
QString HeaderFile() { return qEnvironmentVariable("SX_HEADER_FILE"); }

// Looks one sector up in gApp's tables, so the records must be loaded first. The ids are widened
// to int, the type in which the tests compare them.
QList<int> Candidates(const QByteArray &sector)
{
    std::vector<quint16> ids;
    gApp.MatchSignatureTables(reinterpret_cast<const quint8 *>(sector.constData()), sector.size(),
                              ids);
    return QList<int>(ids.begin(), ids.end());
}

} // namespace

// The table rows, gApp's records and the sample files are set up once in initTestCase, and the
// tests after it only read them, so they do not depend on each other's order. A test that needs
// other settings makes its own object or directory.
class TestBuiltinList : public QObject
{
    Q_OBJECT

    std::vector<Row> rows_;
    QTemporaryDir samples_;
    // Sample name to reason, from the lists the generator script leaves beside its samples;
    // corpus() looks each sample up here before opening it.
    std::map<QString, QString> skipped_, failed_;

    // Reads lines of a name, a tab and a reason. A file that is not there gives an empty map,
    // which means that no sample is listed.
    static std::map<QString, QString> ReadReasons(const QString &path)
    {
        std::map<QString, QString> reasons;
        QFile f(path);
        if (f.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : f.readAll().split('\n')) {
                const int tab = line.indexOf('\t');
                // Drops lines without a tab (-1) and lines with an empty name (0). Only the first
                // tab divides, so a reason may hold further ones.
                if (tab > 0)
                    reasons[QString::fromUtf8(line.left(tab))] = QString::fromUtf8(line.mid(tab + 1));
            }
        }
        return reasons;
    }

private slots:
    // A failure here keeps Qt Test from running the test functions, so they may take loaded
    // records and generated samples for granted.
    void initTestCase()
    {
        rows_ = ReadTable();
        QVERIFY(!rows_.empty());
        QVERIFY2(QFile::exists(HeaderFile()), qPrintable(HeaderFile()));
        // The product and the path have to be in place before the load, which takes no arguments
        // and works from the object's own fields.
        gApp.Product = ProductDataRecovery;
        gApp.HeaderFilePath = HeaderFile();
        gApp.LoadFileHeaderRecords();

        QProcess gen;
        gen.start(QStringLiteral("bash"), {FixtureScript(QStringLiteral("gen_samples.sh")), samples_.path()});
        // False after three minutes and also when bash cannot be started, so the exit code below
        // is read only from a script that has ended.
        QVERIFY(gen.waitForFinished(180000));
        QCOMPARE(gen.exitCode(), 0);
        skipped_ = ReadReasons(samples_.filePath(QStringLiteral("skipped.txt")));
        failed_ = ReadReasons(samples_.filePath(QStringLiteral("failed.txt")));
    }

    // Every line of the table comes back from the file through the loader.
    void roundTrip()
    {
        // The file is records and nothing else: no header, no trailer, one record of fixed size
        // for each row.
        QCOMPARE(QFileInfo(HeaderFile()).size(), qint64(rows_.size()) * kFileHeaderRecordSize);
        QCOMPARE(gApp.AllHeaderList.size(), rows_.size());
        // The active list is as long as the full one, since every built-in record is selected. The
        // size checks also keep the index in the loop below within both lists.
        QCOMPARE(gApp.ActiveHeaderList.size(), rows_.size());
        // Compared by position, so the order of the records is tested along with their contents.
        for (size_t i = 0; i < rows_.size(); ++i) {
            const Row &t = rows_[i];
            const FileHeaderRecord &r = gApp.AllHeaderList[i];
            const QByteArray where = "line of id " + QByteArray::number(t.id);
            QVERIFY2(r.typeId == t.id && r.name == t.name && r.extension == t.extension, where);
            QVERIFY2(r.group == t.group && r.signatureOffset == t.offset && r.maxSizeKiB == t.maxKb
                         && r.rowHead == t.rowHead, where);
            QVERIFY2(QByteArray(reinterpret_cast<const char *>(r.signature.data()), r.signatureLength)
                         == t.signature, where);
            // These fields have no column of their own: the flags are the same for every record,
            // and the lengths must agree with the texts in bytes.
            QVERIFY2(r.builtIn == 1 && r.selected == 1 && r.nameLength == quint32(t.name.size())
                         && r.extensionLength == quint32(t.extension.size()), where);
        }
    }

    // Checks the table itself, in one pass that remembers only the previous id and the number of
    // row heads of each id.
    void rules()
    {
        std::map<int, int> rowHeads;
        // Below every id, so the first row may have id 0 but cannot be a further signature, which
        // needs a row of its own id before it.
        int previousId = -1;
        for (const Row &r : rows_) {
            const QByteArray where = "id " + QByteArray::number(r.id);
            QVERIFY2(r.id <= kLastBuiltInTypeId, where);
            QVERIFY2(r.group >= 1 && r.group <= 8, where);
            QVERIFY2(r.signature.size() >= 1 && r.signature.size() <= kMaxSignatureLength, where);
            // A signature may end with the sector's last byte but not beyond it: three bytes at
            // offset 510 need a sector of 513.
            QVERIFY2(r.offset + quint32(r.signature.size()) <= quint32(kSignatureSectorBytes), where);
            QVERIFY2(r.extension.size() >= 1 && r.extension.size() <= 16, where);
            // Offset-0 signatures are looked up by their first bytes, which
            // must not all be zero; 2-byte ones go to the two-byte table.
            if (r.offset == 0) {
                QVERIFY2(r.signature.size() >= 2, where);
                // At least one of the first three bytes is not zero: 00 00 01 BA passes with two
                // zeros of three, 00 00 00 BA fails. A 2-byte signature is judged by both its
                // bytes.
                QVERIFY2(r.signature.left(3).count('\0') < r.signature.left(3).size(), where);
            }
            // Further signatures follow directly on a row of the same id, so the rows of an id
            // stay together with the head first.
            if (r.rowHead == 1)
                ++rowHeads[r.id];
            else
                QVERIFY2(r.rowHead == 0 && previousId == r.id, where);
            // Ids ascend, so shared signatures are tried in the dispatch's order.
            QVERIFY2(int(r.id) >= previousId, where);
            previousId = r.id;
        }
        // No id is above the last one, so this many different ids with a head means that none from
        // 0 up is left out.
        QCOMPARE(int(rowHeads.size()), int(kLastBuiltInTypeId) + 1);
        // The number of ids does not show an id with two heads; the counts do.
        for (const auto &[id, count] : rowHeads)
            QVERIFY2(count == 1, qPrintable(QStringLiteral("id %1 has %2 row heads").arg(id).arg(count)));
    }

    // A sector holding nothing but a record's signature at its offset finds
    // the record's type through the tables.
    void everyRecordReachable()
    {
        // Other types may match the same bytes, so the type has to be among the candidates but
        // need not be alone.
        for (const Row &r : rows_) {
            QByteArray sector(kSignatureSectorBytes, '\0');
            sector.replace(int(r.offset), r.signature.size(), r.signature);
            QVERIFY2(Candidates(sector).contains(r.id), qPrintable(QStringLiteral("id %1").arg(r.id)));
        }
    }

    // The program-wide lists look a sector up through a first-bytes filter
    // that skips lookups which cannot match; a second list object (looked
    // up without it) must give the same candidates for every sector:
    // signatures alone, one byte changed or moved, and sectors that begin
    // with a signature's first bytes and go on at random.
    void filteredLookupSameAsPlain()
    {
        GlobalApp plain;
        plain.Product = gApp.Product;
        plain.HeaderFilePath = gApp.HeaderFilePath;
        plain.LoadFileHeaderRecords();
        // Both objects must hold equally many records, or a difference below could come from the
        // load and not from the lookup.
        QCOMPARE(plain.ActiveHeaderList.size(), gApp.ActiveHeaderList.size());

        QList<QByteArray> sectors;
        // A fixed seed gives the same sectors on each run, so a failure can be repeated.
        QRandomGenerator random(69);
        auto randomSector = [&random] {
            QByteArray sector(kSignatureSectorBytes, '\0');
            for (char &c : sector)
                c = char(random.bounded(256));
            return sector;
        };
        for (const Row &r : rows_) {
            QByteArray sector(kSignatureSectorBytes, '\0');
            sector.replace(int(r.offset), r.signature.size(), r.signature);
            sectors << sector;
            QByteArray changed = sector;
            // The lowest bit of the last signature byte is flipped: a near miss that agrees with
            // the signature up to its end.
            changed[int(r.offset) + r.signature.size() - 1] = char(changed[int(r.offset) + r.signature.size() - 1] ^ 0x01);
            sectors << changed;
            QByteArray moved(kSignatureSectorBytes, '\0');
            // The right bytes one place too late, which a lookup must not take for a match at the
            // record's offset.
            moved.replace(int(r.offset) + 1, r.signature.size(), r.signature);
            sectors << moved;
            for (int i = 0; i < 20; ++i) {
                QByteArray start = randomSector();
                // Replaces as many bytes as it inserts, one for a 1-byte signature, so the sector
                // keeps its length.
                start.replace(int(r.offset), qMin(2, r.signature.size()), r.signature.left(2));
                sectors << start;
            }
        }
        for (int i = 0; i < 20000; ++i)
            sectors << randomSector();

        for (const QByteArray &sector : qAsConst(sectors)) {
            // The short counts pass the same sector as if only its first 2, 7 or 11 bytes were
            // there, so both lookups must also agree on where the data ends.
            for (const int available : {int(sector.size()), 2, 7, 11}) {
                const auto *bytes = reinterpret_cast<const quint8 *>(sector.constData());
                // The two lists begin with different ids, so they can be equal only if each call
                // drops what was in its list, also when nothing matches. The comparison covers the
                // order of the candidates too.
                std::vector<quint16> filtered{1}, unfiltered{2};
                const bool a = gApp.MatchSignatureTables(bytes, available, filtered);
                const bool b = plain.MatchSignatureTables(bytes, available, unfiltered);
                QVERIFY2(a == b && filtered == unfiltered, sector.left(16).toHex().constData());
            }
        }
    }

    // Texts that the dispatch's extension step recognises, and groups that
    // its category choice relies on.
    void typeFacts_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QByteArray>("extension");
        QTest::addColumn<int>("group");
        QTest::newRow("JPEG") << 14 << QByteArray("JPEG, JPG") << int(GroupPhotos);
        QTest::newRow("TIFF LE") << 15 << QByteArray("TIFF, TIF") << int(GroupPhotos);
        QTest::newRow("TIFF BE") << 16 << QByteArray("TIFF, TIF") << int(GroupPhotos);
        QTest::newRow("AIFF") << 30 << QByteArray("AIFF, AIF") << int(GroupAudio);
        QTest::newRow("AIFF-C") << 170 << QByteArray("AIFF, AIF") << int(GroupAudio);
        QTest::newRow("MIDI") << 32 << QByteArray("MIDI, MID") << int(GroupAudio);
        QTest::newRow("MPEG PS") << 68 << QByteArray("MPEG, MPG") << int(GroupVideo);
        QTest::newRow("MPEG ES") << 69 << QByteArray("MPEG, MPG") << int(GroupVideo);
        QTest::newRow("compound office") << 71 << QByteArray("Office") << int(GroupDocument);
        QTest::newRow("office XML") << 92 << QByteArray("Office") << int(GroupDocument);
        QTest::newRow("iWork") << 247 << QByteArray("iWork") << int(GroupDocument);
        QTest::newRow("PDF") << 74 << QByteArray("PDF") << int(GroupDocument);
        QTest::newRow("AppleScript (e-mail category)") << 89 << QByteArray("SCPT") << int(GroupApplication);
        QTest::newRow("EMLX first") << 130 << QByteArray("EMLX") << int(GroupApplication);
        QTest::newRow("EMLX last") << 149 << QByteArray("EMLX") << int(GroupApplication);
        QTest::newRow("Finale (e-mail category)") << 164 << QByteArray("MUS") << int(GroupApplication);
        QTest::newRow("EML") << 214 << QByteArray("EML") << int(GroupApplication);
        const char *odf[] = {"ODT", "ODS", "OTT", "OTS", "ODM", "ODB", "ODP", "OTP"};
        // The eight types have consecutive ids in the order of the array, from ODT at 257 to OTP
        // at 264; moving an entry changes the id it is tested with.
        for (int i = 0; i < 8; ++i)
            QTest::newRow(odf[i]) << 257 + i << QByteArray(odf[i]) << int(GroupDocument);
    }
    void typeFacts()
    {
        QFETCH(int, id);
        QFETCH(QByteArray, extension);
        QFETCH(int, group);
        // Only the head row is looked at, since an id may have further rows for its other
        // signatures.
        const auto it = std::find_if(rows_.begin(), rows_.end(),
                                     [&](const Row &r) { return r.id == id && r.rowHead == 1; });
        QVERIFY(it != rows_.end());
        QCOMPARE(it->extension, extension);
        QCOMPARE(int(it->group), group);
    }

    void unknownIdHasNoRecord()
    {
        // contains() looks without inserting, so the question itself adds no entry to the shared
        // map.
        QVERIFY(!gApp.HeaderRecordById.contains(272));
        QVERIFY(!gApp.HeaderRecordById.contains(65535));
    }

    // Each line breaks one rule: 510 + 3 bytes end at 513, the orphan has id 1 after a row of id
    // 0, and the extension is one byte over the 16 that rules() allows.
    void generatorRefusesBrokenTables_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("16-byte signature") << QByteArray("1\tx\tX\t6\t0\t000102030405060708090A0B0C0D0E0F\t1\t1");
        QTest::newRow("signature past the sector") << QByteArray("1\tx\tX\t6\t510\t414243\t1\t1");
        QTest::newRow("group 9") << QByteArray("1\tx\tX\t9\t0\t414243\t1\t1");
        QTest::newRow("orphan further signature") << QByteArray("1\tx\tX\t6\t0\t414243\t1\t0");
        QTest::newRow("17-byte extension") << QByteArray("1\tx\tABCDEFGHIJKLMNOPQ\t6\t0\t414243\t1\t1");
        QTest::newRow("seven columns") << QByteArray("1\tx\tX\t6\t0\t414243\t1");
    }
    void generatorRefusesBrokenTables()
    {
        QFETCH(QByteArray, line);
        QTemporaryDir dir;
        QFile table(dir.filePath(QStringLiteral("t.tsv")));
        QVERIFY(table.open(QIODevice::WriteOnly));
        // The first line is a good one, so the refusal must come from the line under test, and the
        // orphan has a row of another id before it.
        table.write("0\tok\tOK\t6\t0\t414243\t1\t1\n" + line + "\n");
        // Closing writes the buffered text out before the generator opens the file.
        table.close();
        const QString out = dir.filePath(QStringLiteral("out.cfg"));
        QProcess p;
        p.start(QStringLiteral("python3"), {SourceDir() + QStringLiteral("/tools/mksiglist"),
                                            table.fileName(), out});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 1);
        // A refusal must leave no output, not even the record of the good first line.
        QVERIFY(!QFile::exists(out));
    }

    void corpus_data()
    {
        QTest::addColumn<QString>("sample");
        QTest::addColumn<int>("id");
        const std::pair<const char *, int> samples[] = {
            {"sample.jpg", 14}, {"sample_exif.jpg", 14}, {"sample.png", 19}, {"sample.gif", 18},
            {"sample.bmp", 17}, {"sample_le.tif", 15}, {"sample_be.tif", 16}, {"sample.psd", 76},
            {"sample.pgm", 192}, {"sample.ppm", 193}, {"sample.pcx", 194}, {"sample.mng", 195},
            {"sample.heic", 251},
            {"sample.wav", 29}, {"sample.aiff", 30}, {"sample.au", 34}, {"sample.ogg", 35},
            {"sample.opus", 246}, {"sample_id3v23.mp3", 43}, {"sample_id3v24.mp3", 44},
            {"sample_bare.mp3", 45}, {"sample.aac", 37}, {"sample.m4a", 33}, {"sample.wma", 36},
            {"sample.rm", 42},
            {"sample.mp4", 49}, {"sample.mov", 50}, {"sample.3gp", 60}, {"sample.m4v", 59},
            {"sample.f4v", 268}, {"sample.mkv", 62}, {"sample.avi", 47}, {"sample.flv", 84},
            {"sample.swf", 82}, {"sample.wmv", 48}, {"sample.mpg", 68}, {"sample.m1v", 69},
            {"sample.vob", 67}, {"sample.ts", 271}, {"sample.m2ts", 63}, {"sample.mxf", 61},
            {"sample.pdf", 74}, {"sample.eps", 78}, {"sample.ps", 158},
            {"sample.docx", 92}, {"sample.xlsx", 92},
            {"sample.zip", 72}, {"sample.7z", 218}, {"sample.arj", 216}, {"sample.bz2", 96},
            {"sample.tar", 221}, {"sample.sqlite", 243}, {"sample.c", 85},
        };
        for (const auto &[name, id] : samples)
            QTest::newRow(name) << QString::fromLatin1(name) << id;
    }
    void corpus()
    {
        QFETCH(QString, sample);
        QFETCH(int, id);
        // Asked before the failed list and before the file is opened, so a sample that was not
        // made shows as skipped with its reason, not as a missing file.
        if (skipped_.count(sample))
            QSKIP(qPrintable(skipped_[sample]));
        QVERIFY2(!failed_.count(sample), qPrintable(failed_[sample]));
        QFile f(samples_.filePath(sample));
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(sample));
        QByteArray sector = f.read(kSignatureSectorBytes);
        // A sample shorter than a sector is filled up with zeros, so the lookup gets a full sector
        // each time; for a longer sample nothing is appended.
        sector.append(QByteArray(kSignatureSectorBytes - sector.size(), '\0'));
        const QList<int> got = Candidates(sector);
        // A negative id: a type that must not be a candidate (the transport
        // stream type takes 192-byte packets, not plain 188-byte ones).
        if (id < 0) {
            QVERIFY2(!got.contains(-id), qPrintable(sample));
            return;
        }
        // Types can share a signature, so further candidates are allowed. The message gives their
        // number, not their ids.
        QVERIFY2(got.contains(id), qPrintable(QStringLiteral("candidates of %1: %2").arg(sample)
                     .arg(QString::fromLatin1(QByteArray::number(got.size())))));
    }
};

// Runs without a GUI application, so no display is needed. The moc file is included below because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestBuiltinList)
#include "tst_builtin_list.moc"
