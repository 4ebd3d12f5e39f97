// The hashing engine against Qt's own digests (an independent implementation)
// for every algorithm code, fed whole and in uneven pieces, small and past
// the size where the lanes take over; files against the coreutils tools;
// and the storing rule of the program's hash table.
#include "core/FileHashTable.h"
#include "core/FileHashing.h"

#include "HashOracle.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

namespace {

struct ValueRow
{
    qint32 id;
    quint8 code;
    QByteArray text;
};

// The table as (record id, parent, values) in list order.
QList<QList<ValueRow>> TableRecords()
{
    QList<QList<ValueRow>> out;
    for (FileHashRecord *r = FileHashTable.head; r; r = r->next) {
        QList<ValueRow> values;
        for (FileHashValue *v = r->firstValue; v; v = v->next)
            values.append({r->parentId, v->algorithm, QByteArray(v->digestText)});
        out.append(values);
    }
    return out;
}

} // namespace

class TstFileHashing : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { FileHashTable.Free(); }
    void digestsEqualQt_data();
    void digestsEqualQt();
    void lanesAcrossFiles();
    void filesEqualCoreutils();
    void codesAndNames();
    void storingRule();
};

void TstFileHashing::digestsEqualQt_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("piece");
    QByteArray random(9 << 20 | 77, Qt::Uninitialized);
    QRandomGenerator rng(52);
    rng.fillRange(reinterpret_cast<quint32 *>(random.data()), random.size() / 4);
    QTest::newRow("nothing") << QByteArray() << 1;
    QTest::newRow("abc") << QByteArray("abc") << 3;
    // Lengths around the block sizes of the algorithms (64, 72, 104, 128, 136, 144).
    QTest::newRow("143 bytes by 1") << random.left(143) << 1;
    // Past the first MiB the lanes hash; 9 MiB wrap their ring of pieces twice.
    QTest::newRow("1 MiB + 77 by 4093") << random.left(1 << 20 | 77) << 4093;
    QTest::newRow("9 MiB + 77 by 65537") << random << 65537;
    QTest::newRow("9 MiB + 77 whole") << random << random.size();
}

void TstFileHashing::digestsEqualQt()
{
    QFETCH(QByteArray, content);
    QFETCH(int, piece);
    FileHasher hasher(AllHashCodes());
    QVERIFY(hasher.HasAlgorithms());
    for (int at = 0; at < content.size(); at += piece)
        hasher.Add(content.constData() + at, size_t(qMin(piece, content.size() - at)));
    const std::vector<FileDigest> digests = hasher.Finish();
    QCOMPARE(int(digests.size()), 15);
    for (const FileDigest &d : digests)
        QCOMPARE(d.hex, QtHex(content, d.code));
    // Finish starts the hasher again: the same content gives the same values.
    hasher.Add(content.constData(), size_t(content.size()));
    QCOMPARE(hasher.Finish()[4].hex, digests[4].hex);
}

void TstFileHashing::lanesAcrossFiles()
{
    // One hasher, its lanes kept from a large file to the next ones: a small
    // file after a large one, a large one dropped half-way by Restart, and
    // more algorithms than lanes.
    QByteArray big(6 << 20, Qt::Uninitialized);
    QRandomGenerator rng(53);
    rng.fillRange(reinterpret_cast<quint32 *>(big.data()), big.size() / 4);
    const QList<quint8> codes{HashMd5, HashSha1, HashSha256, HashSha512, HashSha3_256, HashMd4};
    FileHasher hasher(codes);
    auto feed = [&hasher](const QByteArray &bytes) {
        for (int at = 0; at < bytes.size(); at += 300000)
            hasher.Add(bytes.constData() + at, size_t(qMin(300000, bytes.size() - at)));
    };
    auto check = [&codes](const std::vector<FileDigest> &digests, const QByteArray &content) {
        QCOMPARE(int(digests.size()), codes.size());
        for (const FileDigest &d : digests)
            QCOMPARE(d.hex, QtHex(content, d.code));
    };
    feed(big);
    check(hasher.Finish(), big);
    feed(big.left(100));
    check(hasher.Finish(), big.left(100));
    feed(big.left(5 << 20));
    hasher.Restart();
    feed(big.mid(77, 3 << 20));
    check(hasher.Finish(), big.mid(77, 3 << 20));
    check(hasher.Finish(), QByteArray());
}

void TstFileHashing::filesEqualCoreutils()
{
    // A file read in 64 KiB pieces, as a hash run reads it, against the
    // digest tools' own output on the same file.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("bytes.bin"));
    QByteArray bytes(5 << 20 | 11, Qt::Uninitialized);
    QRandomGenerator rng(54);
    rng.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size());
    out.close();
    const struct { quint8 code; const char *tool; } tools[] = {
        {HashMd5, "md5sum"}, {HashSha1, "sha1sum"}, {HashSha256, "sha256sum"}, {HashSha512, "sha512sum"}};
    QList<quint8> codes;
    for (const auto &t : tools)
        codes << t.code;
    FileHasher hasher(codes);
    QFile in(path);
    QVERIFY(in.open(QIODevice::ReadOnly));
    while (!in.atEnd()) {
        const QByteArray piece = in.read(65536);
        hasher.Add(piece.constData(), size_t(piece.size()));
    }
    const std::vector<FileDigest> digests = hasher.Finish();
    for (size_t i = 0; i < digests.size(); ++i) {
        QProcess tool;
        tool.start(QString::fromLatin1(tools[i].tool), {path});
        QVERIFY(tool.waitForFinished(60000) && tool.exitCode() == 0);
        QCOMPARE(digests[i].hex, tool.readAllStandardOutput().split(' ').value(0).toUpper());
    }
}

void TstFileHashing::codesAndNames()
{
    // The faster library where this system has it; Crypto++ for the rest.
    for (quint8 c : AllHashCodes()) {
        const bool openSsl = c != HashMd4 && c < HashKeccak224;
        QCOMPARE(HashLibraryOf(c), openSsl ? QStringLiteral("OpenSSL") : QStringLiteral("Crypto++"));
    }
    QCOMPARE(HashLibraryOf(16), QString());
    // Unknown codes compute nothing; a repeated code once; order as given.
    QVERIFY(!FileHasher({0, 16, 255}).HasAlgorithms());
    QCOMPARE(FileHasher({5, 0, 2, 5, 16}).Codes(), QList<quint8>({5, 2}));
    QCOMPARE(HashAlgorithmName(9), QStringLiteral("SHA3-384"));
    QCOMPARE(HashAlgorithmName(10), QStringLiteral("SHA3-256"));
    QCOMPARE(HashAlgorithmName(16), QString());
    for (quint8 c : AllHashCodes())
        QCOMPARE(HashAlgorithmCodeOf(HashAlgorithmName(c)), c);
    QCOMPARE(HashAlgorithmCodeOf(QStringLiteral("sha256")), quint8(HashSha256));
    QCOMPARE(HashAlgorithmCodeOf(QStringLiteral("keccak_512")), quint8(HashKeccak512));
    QCOMPARE(HashAlgorithmCodeOf(QStringLiteral("12")), quint8(12));
    QCOMPARE(HashAlgorithmCodeOf(QStringLiteral("16")), quint8(0));
    QCOMPARE(HashAlgorithmCodeOf(QStringLiteral("crc32")), quint8(0));
}

void TstFileHashing::storingRule()
{
    // Two codes: one record, values in list order.
    FileHasher two({HashMd5, HashSha256});
    two.Add("x", 1);
    RecordFileDigests(7, 5, 0x20, 2, two.Finish());
    QCOMPARE(TableRecords().size(), 1);
    QCOMPARE(TableRecords()[0].size(), 2);
    QCOMPARE(TableRecords()[0][0].code, quint8(HashMd5));
    QCOMPARE(TableRecords()[0][1].text, QCryptographicHash::hash("x", QCryptographicHash::Sha256).toHex().toUpper());

    // The same file again: appended to its record.
    FileHashTable.StoreValue(5, 7, 0x20, 2, HashSha1, "AB");
    // Same id, another parent, other attributes, another file system: new records.
    FileHashTable.StoreValue(6, 7, 0x20, 2, HashSha1, "CD");
    FileHashTable.StoreValue(5, 7, 0x21, 2, HashSha1, "EF");
    FileHashTable.StoreValue(5, 7, 0x20, 1, HashSha1, "01");
    // The matching record is the first in list order, also after newer ones.
    FileHashTable.StoreValue(6, 7, 0x20, 2, HashMd4, "23");
    // An empty text stores nothing.
    FileHashTable.StoreValue(5, 8, 0x20, 2, HashMd4, QByteArray());
    const auto records = TableRecords();
    QCOMPARE(records.size(), 4);
    QCOMPARE(records[0].size(), 3);
    QCOMPARE(records[0][2].text, QByteArray("AB"));
    QCOMPARE(records[1].size(), 2);
    QCOMPARE(records[1][1].text, QByteArray("23"));
    QCOMPARE(FileHashTable.index.values(7).size(), 4);
    QVERIFY(!FileHashTable.index.contains(8));
    FileHashTable.Free();
    QVERIFY(!FileHashTable.head && !FileHashTable.tail && FileHashTable.index.isEmpty());
}

QTEST_GUILESS_MAIN(TstFileHashing)
#include "tst_file_hashing.moc"
