// The index file of a video: the line cipher (round trips, damaged and
// foreign lines, the packed-payload bound), its writer and reader, and both
// against an independent implementation (tests/fixtures/index_cipher.py).
#include "video_repair/engine/IndexCipher.h"
#include "video_repair/engine/IndexLog.h"

#include "platform/TargetFiles.h"
#include "tests/support/ProgramOutput.h"
#include "tests/support/TestPaths.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <QtEndian>

namespace {

constexpr quint64 kKey = 0x0123456789ABCDEFull;

QString Python(const QStringList &args, int *code)
{
    return RunProgram(QStringLiteral("python3"), QStringList{FixtureScript(QStringLiteral("index_cipher.py"))} + args, code);
}

QStringList SampleLines(IndexLogReader &reader)
{
    QStringList out;
    IndexSample s;
    while (reader.NextSample(&s))
        out << QStringLiteral("%1 %2 %3").arg(SampleKindToken(s.kind)).arg(s.offset).arg(s.size);
    return out;
}

} // namespace

class TestIndexFile : public QObject
{
    Q_OBJECT
private slots:
    void cipher_data();
    void cipher();
    void enciphersDifferEachTime();
    void emptyTextIsFiveBytes();

    void readerSkipsWhatIsNoSample();
    void writerNeedsAnOpenLog();
    void oracleWrites_data();
    void oracleWrites();
    void oracleReadsOurLines();
};

// Each row enciphers `text` with the settings given, changes the cipher
// text as `damage` says, and deciphers it again.
void TestIndexFile::cipher_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("packing");
    QTest::addColumn<int>("check");
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("status");

    const int autoPack = int(CipherPacking::Automatic), never = int(CipherPacking::Never),
              always = int(CipherPacking::Always);
    const int crc = int(CipherCheck::Checksum), sha = int(CipherCheck::Digest), none = int(CipherCheck::None);
    const QString record = QStringLiteral("AVC(Vide) at = 18446744073709551615 Size = 4294967296");
    const int done = int(CipherStatus::Done), bad = int(CipherStatus::CheckFailed),
              foreign = int(CipherStatus::NotCipherText);

    QTest::newRow("utf-8 text") << QStringLiteral("Grüße ✓ 動画 ") << autoPack << crc << "" << QStringLiteral("Grüße ✓ 動画 ") << done;
    QTest::newRow("record, 64-bit numbers") << record << autoPack << crc << "" << record << done;
    QTest::newRow("long text packs") << QString(3000, QLatin1Char('a')) << autoPack << crc << "" << QString(3000, QLatin1Char('a')) << done;
    QTest::newRow("always packed") << record << always << crc << "" << record << done;
    QTest::newRow("digest check") << record << never << sha << "" << record << done;
    QTest::newRow("no check") << record << never << none << "" << record << done;
    QTest::newRow("plain parameter line") << QString() << autoPack << crc << "plain:FrameWidth = 1920" << QString() << foreign;
    QTest::newRow("line cut short") << record << autoPack << crc << "cut" << QString() << bad;
    QTest::newRow("digest line cut short") << record << never << sha << "cut" << QString() << bad;
    QTest::newRow("flipped payload bit") << record << autoPack << crc << "flip" << QString() << bad;
    QTest::newRow("stray blanks and characters") << record << autoPack << crc << "stray" << record << done;
    QTest::newRow("wrong key") << record << autoPack << crc << "key" << QString() << bad;
    // A packed payload that declares 2^31 bytes: refused before any allocation.
    QTest::newRow("packed payload declaring 2^31 bytes") << QString() << never << crc << "bomb" << QString() << bad;
    QTest::newRow("packed payload, false length") << QString() << never << crc << "shortbomb" << QString() << bad;
}

void TestIndexFile::cipher()
{
    QFETCH(QString, text);
    QFETCH(int, packing);
    QFETCH(int, check);
    QFETCH(QString, damage);
    QFETCH(QString, expected);
    QFETCH(int, status);

    IndexCipher cipher(kKey);
    cipher.SetPacking(CipherPacking(packing));
    cipher.SetCheck(CipherCheck(check));
    QString line;
    if (damage.startsWith(QLatin1String("plain:"))) {
        line = damage.mid(6);
        QTest::ignoreMessage(QtWarningMsg, "Invalid version or not a cyphertext.");
    } else if (damage.endsWith(QLatin1String("bomb"))) {
        // Payload in qCompress form: declared size, then a zlib stream of 16 bytes.
        QByteArray payload(4, '\0');
        qToBigEndian<quint32>(damage == QLatin1String("bomb") ? 0x80000000u : 100u, payload.data());
        payload += qCompress(QByteArray(16, 'x')).mid(4);
        QByteArray bytes = cipher.EncryptBytes(payload);
        bytes[1] = char(bytes[1] | 0x01); // the flags byte is not enciphered
        line = QString::fromLatin1(bytes.toBase64());
    } else {
        line = cipher.EncryptToString(text);
        if (damage == QLatin1String("cut"))
            line.chop(4);
        if (damage == QLatin1String("flip")) {
            QByteArray bytes = QByteArray::fromBase64(line.toLatin1());
            bytes[bytes.size() - 1] = char(bytes[bytes.size() - 1] ^ 0x10);
            line = QString::fromLatin1(bytes.toBase64());
        }
        if (damage == QLatin1String("stray"))
            for (int i = line.size() - 1; i > 0; i -= 5)
                line.insert(i, i % 2 ? QStringLiteral(" ") : QStringLiteral("#\t"));
        if (damage == QLatin1String("key"))
            cipher.SetKey(kKey ^ 1);
    }
    const QString got = cipher.DecryptToString(line);
    QCOMPARE(got, expected);
    QCOMPARE(int(cipher.Status()), status);
}

void TestIndexFile::enciphersDifferEachTime()
{
    IndexCipher cipher(kKey);
    const QString record = QStringLiteral("AAC(soun) at = 4096 Size = 371");
    QSet<QString> lines;
    for (int i = 0; i < 16; ++i) {
        const QString line = cipher.EncryptToString(record);
        QCOMPARE(cipher.DecryptToString(line), record);
        lines << line;
    }
    // One random byte: 16 draws repeat with a small chance, never all alike.
    QVERIFY(lines.size() > 1);
}

void TestIndexFile::emptyTextIsFiveBytes()
{
    IndexCipher cipher(kKey);
    const QByteArray bytes = cipher.EncryptBytes(QByteArray());
    QCOMPARE(bytes.size(), 5);
    QCOMPARE(int(bytes[0]), 3);
    QCOMPARE(int(bytes[1]), 0x02);
    const QString line = cipher.EncryptToString(QString());
    QCOMPARE(line.size(), 8);
    QCOMPARE(cipher.DecryptToString(line), QString());
    QCOMPARE(cipher.Status(), CipherStatus::Done);
}

void TestIndexFile::readerSkipsWhatIsNoSample()
{
    QTemporaryDir dir;
    const platform::TargetFolder folder = platform::TargetFolder::OpenPath(dir.path());
    platform::TargetFile log = folder.OpenForOverwrite(QStringLiteral("logFile.txt"));
    QVERIFY(log.IsOpen());
    IndexLogWriter writer(log, kKey);
    QVERIFY(writer.WritePlain(QStringLiteral("FrameWidth"), 1920));
    QVERIFY(writer.WriteSample(SampleKind::Video, 32, 1000));
    QVERIFY(writer.WriteSample(SampleKind::Zero, 1032, 512));
    QVERIFY(writer.WritePlain(QStringLiteral("TimeScaleSound"), 48000));
    QVERIFY(writer.WriteChunk(7, 8));
    QVERIFY(writer.WriteEnciphered(QStringLiteral("AVC(Vide) at = 1 Size")));
    QVERIFY(writer.WriteSample(SampleKind::Audio, quint64(1) << 40, 371));

    const QString path = dir.filePath(QStringLiteral("logFile.txt"));
    // The reader closes the writer's handle first.
    IndexLogReader reader(log, path, kKey);
    QVERIFY(!log.IsOpen());
    QCOMPARE(SampleLines(reader), (QStringList{QStringLiteral("AVC(Vide) 32 1000"),
                                               QStringLiteral("AAC(soun) 1099511627776 371")}));
    IndexLogReader chunks(log, path, kKey);
    quint64 offset = 0, size = 0;
    QVERIFY(chunks.NextChunk(&offset, &size));
    QCOMPARE(offset, quint64(7));
    QCOMPARE(size, quint64(8));
    QVERIFY(!chunks.NextChunk(&offset, &size));

    QFile raw(path);
    QVERIFY(raw.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = raw.readAll().split('\n');
    QCOMPARE(lines.size(), 8);
    QCOMPARE(lines[0], QByteArray("FrameWidth = 1920\r"));
    for (const QByteArray &l : lines.mid(0, 7))
        QVERIFY(l.endsWith('\r'));
}

void TestIndexFile::writerNeedsAnOpenLog()
{
    platform::TargetFile closed;
    IndexLogWriter writer(closed, kKey);
    QVERIFY(!writer.WriteSample(SampleKind::Video, 0, 1));
    QVERIFY(!writer.WritePlain(QStringLiteral("FrameWidth"), 1));
}

void TestIndexFile::oracleWrites_data()
{
    QTest::addColumn<QString>("lineEnd");
    QTest::newRow("CR LF") << QString();
    QTest::newRow("LF") << QStringLiteral("--lf");
}

void TestIndexFile::oracleWrites()
{
    QFETCH(QString, lineEnd);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("logFile.txt"));
    int code = -1;
    QStringList args{QStringLiteral("write"), QString::number(kKey), path};
    if (!lineEnd.isEmpty())
        args << lineEnd;
    const QStringList expected = Python(args, &code).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(code, 0);
    QCOMPARE(expected.size(), 6);
    platform::TargetFile none;
    IndexLogReader reader(none, path, kKey);
    QVERIFY(reader.IsOpen());
    QCOMPARE(SampleLines(reader), expected);
}

void TestIndexFile::oracleReadsOurLines()
{
    QTemporaryDir dir;
    const platform::TargetFolder folder = platform::TargetFolder::OpenPath(dir.path());
    platform::TargetFile log = folder.OpenForOverwrite(QStringLiteral("logFile.txt"));
    IndexLogWriter writer(log, kKey);
    QStringList expected;
    for (quint64 i = 0; i < 40; ++i) {
        const quint64 offset = (i * 0x9E3779B97F4A7C15ull) >> (i % 64);
        const SampleKind kind = SampleKind(i % 3);
        QVERIFY(writer.WriteSample(kind, offset, i * 1000 + 1));
        expected << QStringLiteral("%1 at = %2 Size = %3").arg(SampleKindToken(kind)).arg(offset).arg(i * 1000 + 1);
        if (i % 7 == 0) {
            QVERIFY(writer.WritePlain(QStringLiteral("FrameHeight"), 1080));
            expected << QString();
            QVERIFY(writer.WriteChunk(offset, i));
            expected << QStringLiteral("%1 %2").arg(offset).arg(i);
        }
    }
    QVERIFY(writer.WriteEnciphered(QString(500, QLatin1Char('z')))); // packed
    expected << QString(500, QLatin1Char('z'));
    log.Close();
    int code = -1;
    const QString out = Python({QStringLiteral("read"), QString::number(kKey), dir.filePath(QStringLiteral("logFile.txt"))}, &code);
    QCOMPARE(code, 0);
    QStringList got = out.split(QLatin1Char('\n'));
    QCOMPARE(got.takeLast(), QString());
    QCOMPARE(got, expected);
}

QTEST_GUILESS_MAIN(TestIndexFile)
#include "tst_index_file.moc"
