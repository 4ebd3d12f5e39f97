// Making a user's own file type: the header text and its bytes, typed
// sizes, cuts at UTF-8 character boundaries, the next type id, the
// extension look-up; the sample files a collection takes (files written
// here), the heads read from them, and the signature inferred from
// synthetic heads and from samples that ffmpeg and zip made
// (tests/fixtures/make_type_samples.sh).
#include "core/UserFileTypes.h"

#include "FixtureRun.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

// A head from hex ("89 50 4e ..."), its size the bytes given.
SampleHead Head(const QByteArray &hex)
{
    // fromHex skips the spaces between pairs, and whatever goes past kSampleHeadBytes is dropped,
    // so the copy stays inside the array. An empty text gives a head of size 0.
    const QByteArray bytes = QByteArray::fromHex(hex);
    SampleHead head;
    head.size = std::min(int(bytes.size()), kSampleHeadBytes);
    std::memcpy(head.bytes.data(), bytes.constData(), size_t(head.size));
    return head;
}

// n heads of 16 bytes that share nothing: each byte its own value.
std::vector<SampleHead> Unlike(int n, int seed)
{
    std::vector<SampleHead> heads;
    for (int i = 0; i < n; ++i) {
        SampleHead head;
        head.size = kSampleHeadBytes;
        // The values run from 1 to 251, so no filler byte is zero. Each head starts 16 values
        // after the one before; the twelve heads of the largest table row take 192 values in a
        // row, fewer than 251, so no value comes twice. From 16 heads on, values would repeat.
        for (int b = 0; b < kSampleHeadBytes; ++b)
            head.bytes[size_t(b)] = quint8(1 + (seed * 37 + i * 16 + b) % 251);
        heads.push_back(head);
    }
    return heads;
}

// Plants the bytes that several heads are to share. The head's size stays as it was and the end is
// not checked: offset plus length must be at most 16, as with three bytes at offset 13.
void Put(SampleHead &head, int offset, const QByteArray &hex)
{
    const QByteArray bytes = QByteArray::fromHex(hex);
    std::memcpy(head.bytes.data() + offset, bytes.constData(), size_t(bytes.size()));
}

// Writes a signature as offset/length and bytes, such as 0/4 a1 b2 c3 d4, so that one string
// comparison covers all three and a failed row shows them.
QString Found(const InferredSignature &s)
{
    return s.found ? QStringLiteral("%1/%2 %3").arg(s.offset).arg(s.bytes.size()).arg(QString::fromLatin1(s.bytes.toHex(' ')))
                   : QStringLiteral("none");
}

// A short write counts as a failure, since the collection rows depend on exact sizes, such as 255
// against 256 bytes.
bool WriteFile(const QString &path, qint64 size)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(QByteArray(int(size), 'x')) == size;
}

} // namespace

// Lets QTest keep the vector in a QVariant for addColumn and QFETCH. The macro has to stand at
// global scope, hence after the namespace is closed.
Q_DECLARE_METATYPE(std::vector<SampleHead>)

class TestUserFileTypes : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Holds one subfolder per type, such as png; set in initTestCase and read by
    // inferredFromToolSamples.
    QString m_samples;

private slots:
    // Qt Test runs this once before the test functions and skips them if it fails, so the samples
    // exist whenever a test reads them.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_samples = m_dir.filePath(QStringLiteral("samples"));
        QString error;
        QVERIFY2(RunFixtureScript(QStringLiteral("make_type_samples.sh"), {m_samples}, 60000, &error),
                 qPrintable(error));
    }

    void headerText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("invalid");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("one digit") << "1" << false << QByteArray("\x01", 1);
        QTest::newRow("group and digit") << "01 A" << false << QByteArray("\x01\x0a", 2);
        // The length is passed because of the 00 among the bytes; without it the array would end
        // after the first five.
        QTest::newRow("eight groups") << "01 ff 0c d1 F4 00 03 05" << false
                                      << QByteArray("\x01\xff\x0c\xd1\xf4\x00\x03\x05", 8);
        // A single space may follow a full pair at the end of the text; it adds no byte.
        QTest::newRow("ends in a space") << "01 ff " << false << QByteArray("\x01\xff", 2);
        QTest::newRow("empty") << "" << false << QByteArray();
        // From here on the texts are invalid, and the empty bytes are a filler that headerText
        // does not compare.
        QTest::newRow("no space") << "01ff" << true << QByteArray();
        QTest::newRow("two spaces") << "01  ff" << true << QByteArray();
        QTest::newRow("two spaces, digit, space") << "01  A " << true << QByteArray();
        // One digit makes a byte in the last group, as in 01 A above, but not when another group
        // follows.
        QTest::newRow("one digit in the middle") << "1 ff" << true << QByteArray();
        QTest::newRow("not hex") << "0g" << true << QByteArray();
    }

    void headerText()
    {
        QFETCH(QString, text);
        QFETCH(bool, invalid);
        QFETCH(QByteArray, bytes);
        QCOMPARE(IsHeaderTextInvalid(text), invalid);
        if (!invalid)
            QCOMPARE(HeaderTextBytes(text).toHex(' '), bytes.toHex(' '));
    }

    void typedSize_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("megabytes");
        QTest::addColumn<quint64>("kb");
        QTest::newRow("5 KB") << "5" << false << quint64(5);
        QTest::newRow("2048 MB") << "2048" << true << quint64(2097152);
        // 4194305 * 1024 is 4294968320, just over what 32 bits hold; a 32-bit product would come
        // out as 1024. The ull suffix keeps the expected value itself in 64 bits.
        QTest::newRow("4194305 MB") << "4194305" << true << quint64(4194305ull * 1024);
        QTest::newRow("empty") << "" << true << quint64(0);
        // A sign makes the text unusable as a number, and the result is 0, the same as for empty
        // text.
        QTest::newRow("sign") << "-5" << false << quint64(0);
        QTest::newRow("zeros first") << "0005" << false << quint64(5);
        // This number does not fit in 64 bits. The result is pinned to one above the maximum, and
        // the megabyte factor is not applied to it.
        QTest::newRow("twenty digits") << "99999999999999999999" << true << quint64(kUserTypeMaxSizeKb + 1);
    }

    void typedSize()
    {
        QFETCH(QString, text);
        QFETCH(bool, megabytes);
        QFETCH(quint64, kb);
        QCOMPARE(TypedSizeKb(text, megabytes), kb);
    }

    // Cuts never split a character; ids follow the highest and stop at
    // 65535; the extension look-up takes whole texts, trimmed, any case.
    void namesIdsAndExtensions()
    {
        const QString e = QString::fromUtf8("\xc3\xa9"); // two bytes
        // 131 letters are 262 bytes, and the limit of 260 falls between two letters, so exactly
        // 130 remain.
        QCOMPARE(Utf8Prefix(e.repeated(131), 260), e.repeated(130).toUtf8());
        // The leading a moves the letter boundaries to odd positions. Byte 260 would be the first
        // half of a letter, so the cut goes back to 1 + 129 * 2 = 259 bytes.
        QCOMPARE(Utf8Prefix(QStringLiteral("a") + e.repeated(130), 260), (QStringLiteral("a") + e.repeated(129)).toUtf8());
        // The same at a limit of 16: 1 + 7 * 2 = 15 bytes, as an eighth letter would need 17.
        QCOMPARE(Utf8Prefix(QStringLiteral("a") + e.repeated(9), 16).size(), 15);
        QCOMPARE(Utf8Prefix(QStringLiteral("abc"), 16), QByteArray("abc"));
        // The record makes the same cuts, and its lengths count bytes, not characters: the name
        // goes from 400 bytes to 260, the extension from 19 to 15.
        const FileHeaderRecord cut =
            MakeUserTypeRecord(e.repeated(200), QStringLiteral("a") + e.repeated(9), 0, "\x01\x02\x03", 5, 2, 300);
        QCOMPARE(cut.nameLength, 260u);
        QCOMPARE(cut.extensionLength, 15u);

        std::vector<FileHeaderRecord> list;
        // The first id given out is 272. Lower ids in the list, such as the 14 added next, do not
        // change that.
        QCOMPARE(NextUserTypeId(list), quint16(272));
        FileHeaderRecord r;
        r.typeId = 14;
        r.extension = "JPEG, JPG";
        list.push_back(r);
        QCOMPARE(NextUserTypeId(list), quint16(272));
        r.typeId = 300;
        r.extension = "JPG";
        list.push_back(r);
        r.typeId = 280; // not the highest, though the last
        r.extension = QByteArray("ABCDEFGHIJKLMNOP");
        list.push_back(r);
        QCOMPARE(NextUserTypeId(list), quint16(301));
        r.typeId = 65535;
        list.push_back(r);
        // 65535 is the highest 16-bit id, so nothing can follow it, and 0 reports that no id is
        // left.
        QCOMPARE(NextUserTypeId(list), quint16(0));

        // This finds the record with id 300, whose whole text is JPG. The text JPEG, JPG of id 14
        // is not split at its comma, which is why jpeg alone is not found below.
        QVERIFY(ExtensionListed(list, QStringLiteral("jpg")));
        QVERIFY(ExtensionListed(list, QStringLiteral(" jpg ")));
        QVERIFY(ExtensionListed(list, QStringLiteral("jpeg, jpg")));
        QVERIFY(!ExtensionListed(list, QStringLiteral("jpeg")));
        QVERIFY(ExtensionListed(list, QStringLiteral("abcdefghijklmnop")));
    }

    // One table over synthetic heads of ten samples (t = 7) unless a row
    // says otherwise.
    void inference_data()
    {
        QTest::addColumn<std::vector<SampleHead>>("heads");
        QTest::addColumn<QString>("found");

        std::vector<SampleHead> seven = Unlike(10, 1);
        // Samples 1, 4 and 7 keep their filler, so exactly t samples match. From the fifth byte on
        // the seven differ again, which ends the window at four.
        for (int i : {0, 2, 3, 5, 6, 8, 9})
            Put(seven[size_t(i)], 0, "a1b2c3d4");
        QTest::newRow("seven of ten share four bytes") << seven << "0/4 a1 b2 c3 d4";

        std::vector<SampleHead> six = Unlike(10, 2);
        for (int i : {0, 2, 3, 5, 6, 8})
            Put(six[size_t(i)], 0, "a1b2c3d4");
        QTest::newRow("six of ten are too few") << six << "none";

        // All 16 bytes agree, yet a window has at most eight, and among windows of equal length
        // the smallest offset wins.
        std::vector<SampleHead> same(10, Head("0102030405060708090a0b0c0d0e0f10"));
        QTest::newRow("all alike: the first eight") << same << "0/8 01 02 03 04 05 06 07 08";

        // The 44 stands at offset 8. The window over bytes 0 to 7 holds nothing but zeros and is
        // passed over; the one over bytes 1 to 8 is the first to reach the 44.
        std::vector<SampleHead> zeros(10, Head("00000000000000004400000000000000"));
        QTest::newRow("zero windows skipped") << zeros << "1/8 00 00 00 00 00 00 00 44";
        QTest::newRow("nothing but zeros") << std::vector<SampleHead>(10, Head("00000000000000000000000000000000"))
                                           << "none";

        // Seven matching samples out of ten must include one of the first four, so sample 3 is the
        // last that can be the first match.
        std::vector<SampleHead> late = Unlike(10, 3);
        for (int i = 3; i < 10; ++i)
            Put(late[size_t(i)], 2, "5566778899");
        QTest::newRow("samples 0 to 2 unlike: found from sample 3") << late << "2/5 55 66 77 88 99";
        std::vector<SampleHead> later = Unlike(10, 4);
        for (int i = 4; i < 10; ++i)
            Put(later[size_t(i)], 2, "5566778899");
        QTest::newRow("samples 0 to 3 unlike: six agree") << later << "none";

        std::vector<SampleHead> longer = Unlike(10, 5);
        // Byte 8 keeps its filler and parts the two runs; if it were shared too, bytes 5 to 12
        // would form one window of eight.
        for (int i = 0; i < 7; ++i) {
            Put(longer[size_t(i)], 5, "313233");
            Put(longer[size_t(i)], 9, "41424344");
        }
        QTest::newRow("longer window beats smaller offset") << longer << "9/4 41 42 43 44";

        // A sample cut short matches nothing past its end; an empty one
        // counts but matches nothing.
        std::vector<SampleHead> shorter(10, Head("0102030405060708090a0b0c0d0e0f10"));
        // The six full heads are too few for a window of seven or eight bytes, but all ten samples
        // agree on the first six.
        for (int i = 0; i < 4; ++i)
            shorter[size_t(i)] = Head("010203040506");
        QTest::newRow("short samples") << shorter << "0/6 01 02 03 04 05 06";
        std::vector<SampleHead> empty(10, Head("0102030405060708090a0b0c0d0e0f10"));
        // The six heads left are identical, but t is still worked out from ten samples, so one
        // match is lacking.
        for (int i = 0; i < 4; ++i)
            empty[size_t(i)] = Head("");
        QTest::newRow("empty samples") << empty << "none";

        // Twelve samples: t = 8.
        std::vector<SampleHead> twelve = Unlike(12, 6);
        // The shared bytes end exactly at the end of the head, 13 + 3 = 16, so a search that
        // stopped one offset early would miss them.
        for (int i = 0; i < 8; ++i)
            Put(twelve[size_t(i)], 13, "fefdfc");
        QTest::newRow("twelve, eight share the last three") << twelve << "13/3 fe fd fc";
    }

    void inference()
    {
        QFETCH(std::vector<SampleHead>, heads);
        QFETCH(QString, found);
        QCOMPARE(Found(InferSignature(heads)), found);
    }

    // The heads and signatures of samples made by the real tools.
    void inferredFromToolSamples_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("found");
        // The count has to equal the number of files the script puts into the type's folder; a
        // sample added there must be counted here too.
        QTest::newRow("png") << "png" << 11 << "0/8 89 50 4e 47 0d 0a 1a 0a";
        QTest::newRow("jpg") << "jpg" << 10 << "0/8 ff d8 ff e0 00 10 4a 46";
        QTest::newRow("zip") << "zip" << 10 << "0/8 50 4b 03 04 14 00 00 00";
        QTest::newRow("mkv") << "mkv" << 10 << "0/8 1a 45 df a3 a3 42 86 81";
        QTest::newRow("caf") << "caf" << 12 << "0/8 63 61 66 66 00 01 00 00";
    }

    void inferredFromToolSamples()
    {
        QFETCH(QString, type);
        QFETCH(int, count);
        QFETCH(QString, found);
        QDir folder(m_samples + QLatin1Char('/') + type);
        // Sorting by name gives the heads the same order on each run.
        QStringList paths;
        for (const QString &name : folder.entryList(QDir::Files, QDir::Name))
            paths << folder.filePath(name);
        // Checked before any head is read, because t depends on the number of samples and a lost
        // file could shift the result.
        QCOMPARE(paths.size(), count);
        const std::vector<SampleHead> heads = ReadSampleHeads(paths);
        QCOMPARE(int(heads.size()), count);
        // Short heads match less, so they are ruled out before the signature is compared.
        for (const SampleHead &head : heads)
            QCOMPARE(head.size, kSampleHeadBytes);
        QCOMPARE(Found(InferSignature(heads)), found);
    }

    // Unreadable samples and those that are no regular files are left
    // out; each head is read afresh, so a short one does not repeat the one
    // before.
    void readHeads()
    {
        const QString full = m_dir.filePath(QStringLiteral("full.bin"));
        const QString brief = m_dir.filePath(QStringLiteral("brief.bin"));
        QFile f(full);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Eighteen bytes are two more than a head holds: reading must stop at 16, where the last
        // byte is 10.
        f.write(QByteArray::fromHex("0102030405060708090a0b0c0d0e0f101112"));
        // Closing writes out what QFile still buffers, before ReadSampleHeads gets the path.
        f.close();
        QFile b(brief);
        QVERIFY(b.open(QIODevice::WriteOnly));
        b.write("\x7f\x7e", 2);
        b.close();
        // A pipe in a sample's place is not opened (its open would wait for
        // a writer).
        const QString pipe = m_dir.filePath(QStringLiteral("pipe.bin"));
        QCOMPARE(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        // Three of the five paths drop out, so heads and paths do not line up by index: brief is
        // the third path but the second head.
        const std::vector<SampleHead> heads =
            ReadSampleHeads({full, m_dir.filePath(QStringLiteral("gone.bin")), brief, m_dir.path(), pipe});
        QCOMPARE(int(heads.size()), 2);
        QCOMPARE(heads[0].size, 16);
        QCOMPARE(heads[0].bytes[15], quint8(0x10));
        QCOMPARE(heads[1].size, 2);
        QCOMPARE(heads[1].bytes[0], quint8(0x7f));
        // The head before has 03 in this place, so a 0 shows that nothing was carried over.
        QCOMPARE(heads[1].bytes[2], quint8(0));
    }

    // Which candidates a collection takes, in order, and why it refused
    // the others: files written here, the collection starting with
    // `before` already listed.
    void collection_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("candidates");
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<QString>("refused"); // m(ismatch) l(isted) s(mall)
        // Nothing is listed yet, so a.jpg is taken and sets the extension; b.png then fails
        // against it.
        QTest::newRow("first fixes the extension")
            << QStringList() << QStringList{"a.jpg", "b.png", "c.jpg"} << QStringList{"a.jpg", "c.jpg"} << "m";
        // b.jpg is compared exactly with the listed x.JPG and refused. Once c.JPG is taken, d.jpg
        // passes in spite of its case.
        QTest::newRow("case counts until one is taken")
            << QStringList{"x.JPG"} << QStringList{"b.jpg", "c.JPG", "d.jpg"} << QStringList{"c.JPG", "d.jpg"} << "m";
        // 256 bytes is the smallest size taken.
        QTest::newRow("255 and 256 bytes")
            << QStringList() << QStringList{"small.dat", "exact.dat"} << QStringList{"exact.dat"} << "s";
        // a.jpg is refused as listed, and c.jpg enters once although it is offered twice.
        QTest::newRow("listed already, given twice")
            << QStringList{"a.jpg"} << QStringList{"a.jpg", "c.jpg", "c.jpg"} << QStringList{"c.jpg"} << "l";
        // A folder and a missing file have no reason of their own; both are reported as too small.
        QTest::newRow("a folder and a missing file")
            << QStringList() << QStringList{"folder.jpg", "missing.jpg", "a.jpg"} << QStringList{"a.jpg"} << "s";
        // The letters follow the fixed order in which collection() reads the flags.
        QTest::newRow("every reason at once")
            << QStringList{"a.jpg"} << QStringList{"b.png", "a.jpg", "tiny.jpg", "c.jpg"} << QStringList{"c.jpg"}
            << "mls";
        // Having no extension is matched like an extension: plain2 goes with plain, a.jpg does
        // not.
        QTest::newRow("no extension takes none after it")
            << QStringList{"plain"} << QStringList{"plain2", "a.jpg"} << QStringList{"plain2"} << "m";
    }

    void collection()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, candidates);
        QFETCH(QStringList, taken);
        QFETCH(QString, refused);
        QTemporaryDir dir;
        // These get 256 bytes, just enough to be taken. No file is made for missing.jpg, and its
        // row relies on that.
        for (const char *name : {"a.jpg", "b.png", "c.jpg", "x.JPG", "b.jpg", "c.JPG", "d.jpg", "exact.dat", "plain",
                                 "plain2"})
            QVERIFY(WriteFile(dir.filePath(QLatin1String(name)), 256));
        QVERIFY(WriteFile(dir.filePath(QStringLiteral("small.dat")), 255));
        QVERIFY(WriteFile(dir.filePath(QStringLiteral("tiny.jpg")), 10));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.jpg")));
        const auto full = [&dir](const QStringList &names) {
            QStringList paths;
            for (const QString &name : names)
                paths << dir.filePath(name);
            return paths;
        };
        // The list goes in as the collection so far and comes back with the taken files appended,
        // while the return value holds just the new ones.
        QStringList samples = full(before);
        SampleRefusals why;
        QCOMPARE(FilterSampleFiles(samples, full(candidates), why), full(taken));
        QCOMPARE(samples, full(before) + full(taken));
        QString flags;
        if (why.mismatch)
            flags += QLatin1Char('m');
        if (why.alreadyListed)
            flags += QLatin1Char('l');
        if (why.tooSmall)
            flags += QLatin1Char('s');
        QVERIFY(!why.bundle);
        QCOMPARE(flags, refused);
    }
};

// Runs the tests under QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestUserFileTypes)
#include "tst_user_file_types.moc"
