// The APFS primitives against published vectors (apfs_crypto_vectors.tsv,
// which tests/fixtures/apfs_crypto_vectors.py checks with
// python3-cryptography and openssl), the object checksum on every object
// block of real containers, and the sector decryption's unit handling.
#include "FixtureRun.h"

#include "fs/hfs_apfs/AesXtsContext.h"
#include "fs/hfs_apfs/ApfsCrypto.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <map>
#include <vector>

namespace {

// The table is read from the source tree, so the tests need that tree in place at run time.
QString VectorTable()
{
    return SourceDir() + QStringLiteral("/tests/fs/hfs_apfs/apfs_crypto_vectors.tsv");
}

// The rows of one kind: name and fields.
QList<QStringList> Vectors(const QString &kind)
{
    // An unopenable table gives an empty list, the same as a kind with no rows; AddRows turns both
    // into a failure.
    QList<QStringList> rows;
    QFile f(VectorTable());
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return rows;
    while (!f.atEnd()) {
        // Trimming takes off the line end but also trailing tabs, so a row whose last field is
        // empty comes out one field short and fails the count check in AddRows.
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        QStringList fields = line.split('\t');
        // The size is tested first because takeFirst changes the list. It removes the kind, so an
        // "aes" row of five fields is kept as four: name, key, plain, cipher.
        if (fields.size() > 2 && fields.takeFirst() == kind)
            rows.append(fields);
    }
    return rows;
}

QByteArray Hex(const QString &text)
{
    // fromHex skips characters that are not hex digits, so a typo in the table shows up as a
    // shorter array, not as an error here.
    return QByteArray::fromHex(text.toLatin1());
}

const quint8 *U8(const QByteArray &b)
{
    // constData never detaches, so the pointer is to the shared bytes and must only be read. It
    // holds as long as the array lives unchanged.
    return reinterpret_cast<const quint8 *>(b.constData());
}

quint8 *U8(QByteArray &b)
{
    // data() detaches first, so writing through this pointer cannot alter another QByteArray that
    // shared the same bytes. Resizing the array makes the pointer stale.
    return reinterpret_cast<quint8 *>(b.data());
}

int KeyCode(int bytes)
{
    // Any length other than 16 or 24 maps to the 256-bit code, so callers must pass a real AES key
    // length.
    return bytes == 16 ? ApfsAes128 : bytes == 24 ? ApfsAes192 : ApfsAes256;
}

} // namespace

// Qt Test runs the private slots in order of declaration; a slot with a _data partner runs once
// for each row that partner adds. The fixture directory and its outcome are set up once and shared
// by the slots.
class TestApfsCrypto : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Stays false unless the script succeeds; the container test then skips itself, and the vector
    // tests still run.
    bool m_made = false;
    QString m_makeError;

    // The column names must match the QFETCH names in the test, and their order must match the
    // order of fields in the table. All columns are QString; each test converts hex or numbers
    // itself.
    void AddRows(const QString &kind, const std::vector<const char *> &columns)
    {
        for (const char *c : columns)
            QTest::addColumn<QString>(c);
        const QList<QStringList> rows = Vectors(kind);
        // Without this check a missing table would leave the test with no vectors to compare.
        QVERIFY2(!rows.isEmpty(), qPrintable(VectorTable()));
        for (const QStringList &r : rows) {
            // One extra field is the row's name. Three columns need four fields, and the loop
            // below streams fields 1 to 3.
            QVERIFY(size_t(r.size()) == columns.size() + 1);
            auto &row = QTest::newRow(r[0].toUtf8().constData());
            for (int i = 1; i < r.size(); ++i)
                row << r[i];
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The result is stored and not verified, since a failed initTestCase would stop all the
        // tests, including those that need no container.
        m_made = RunFixtureScript(QStringLiteral("make_apfs.sh"), {m_dir.path()}, 120000, &m_makeError);
    }

    void oraclesAgreeWithTable()
    {
        QProcess p;
        p.start(QStringLiteral("python3"), {FixtureScript(QStringLiteral("apfs_crypto_vectors.py")), VectorTable()});
        // Closing standard input gives the script end-of-file if it reads from it, so it cannot
        // wait there for data.
        p.closeWriteChannel();
        // The limit is 20 minutes. The call also returns false when python3 cannot be started,
        // which counts as a failure and not as a skip.
        QVERIFY(p.waitForFinished(1200000));
        // Exit code 77 is taken as "cannot run here", with standard error as the reason; other
        // non-zero codes fail the test.
        if (p.exitCode() == 77)
            QSKIP(qPrintable(QString::fromLocal8Bit(p.readAllStandardError())));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
    }

    void aesBlock_data() { AddRows(QStringLiteral("aes"), {"key", "plain", "cipher"}); }
    void aesBlock()
    {
        QFETCH(QString, key);
        QFETCH(QString, plain);
        QFETCH(QString, cipher);
        const QByteArray k = Hex(key), p = Hex(plain), c = Hex(cipher);
        Aes aes;
        QVERIFY(aes.SetKey(U8(k), KeyCode(k.size())));
        QByteArray out(16, '\0');
        aes.EncryptBlock(U8(p), U8(out));
        QCOMPARE(out.toHex(), c.toHex());
        aes.DecryptBlock(U8(c), U8(out));
        QCOMPARE(out.toHex(), p.toHex());
        aes.Clear();
        QVERIFY(!aes.HasKey());
        // The buffer still holds the plaintext from DecryptBlock, so the zeros expected next show
        // that encrypting without a key overwrites the output.
        aes.EncryptBlock(U8(p), U8(out));
        QCOMPARE(out, QByteArray(16, '\0'));
        QVERIFY(!aes.SetKey(U8(k), 3));
    }

    void xtsUnit_data()
    {
        AddRows(QStringLiteral("xts"), {"key1", "key2", "unit",
                                        "plain", "cipher"});
    }
    void xtsUnit()
    {
        QFETCH(QString, key1);
        QFETCH(QString, key2);
        QFETCH(QString, unit);
        QFETCH(QString, plain);
        QFETCH(QString, cipher);
        const QByteArray k1 = Hex(key1), k2 = Hex(key2), p = Hex(plain);
        QByteArray data = Hex(cipher);
        AesXts xts;
        // The 16 is the length in bytes of each of the two keys, so the table rows for this kind
        // must carry 128-bit halves.
        QVERIFY(xts.SetKeys(U8(k1), U8(k2), 16));
        // In place, as the sector layer calls it.
        QVERIFY(xts.Decrypt(U8(data), U8(data), quint64(data.size()), unit.toULongLong()));
        QCOMPARE(data.toHex(), p.toHex());
        // Encryption writes to a separate buffer, so both in-place and two-buffer calls are
        // covered.
        QByteArray again(p.size(), '\0');
        QVERIFY(xts.Encrypt(U8(again), U8(p), quint64(p.size()), unit.toULongLong()));
        QCOMPARE(again.toHex(), Hex(cipher).toHex());
    }

    void keyUnwrap_data()
    {
        AddRows(QStringLiteral("keywrap"), {"kek", "plain", "wrapped"});
    }
    void keyUnwrap()
    {
        QFETCH(QString, kek);
        QFETCH(QString, plain);
        QFETCH(QString, wrapped);
        const QByteArray k = Hex(kek), p = Hex(plain);
        QByteArray w = Hex(wrapped);
        QByteArray out(p.size(), '\0'), integrity(8, '\0');
        QVERIFY(AesKeyUnwrap(U8(out), U8(w), quint32(p.size()), U8(k), KeyCode(k.size()), U8(integrity)));
        QCOMPARE(out.toHex(), p.toHex());
        // Eight bytes of 0xA6 are the default initial value of RFC 3394 key wrap; getting them
        // back is what proves the key and data intact.
        QCOMPARE(integrity, QByteArray(8, char(0xA6)));
        QByteArray rewrapped(w.size(), '\0');
        QVERIFY(AesKeyWrap(U8(rewrapped), U8(p), quint32(p.size()), U8(k), KeyCode(k.size())));
        QCOMPARE(rewrapped.toHex(), w.toHex());
        // One flipped byte anywhere fails the integrity check.
        for (int at : {0, 8, w.size() - 1}) {
            // Each round starts from a fresh copy, so only one byte is wrong at a time: in the
            // leading integrity block, at the start of the wrapped key, or at its very end.
            QByteArray bad = w;
            bad[at] = char(bad[at] ^ 0x01);
            QVERIFY(!AesKeyUnwrap(U8(out), U8(bad), quint32(p.size()), U8(k), KeyCode(k.size())));
        }
        // Key wrap works on 8-byte blocks, so a length of 12 must be refused even with the right
        // key.
        QVERIFY(!AesKeyUnwrap(U8(out), U8(w), 12, U8(k), KeyCode(k.size())));
    }

    void hmac_data() { AddRows(QStringLiteral("hmac"), {"key", "message", "mac"}); }
    void hmac()
    {
        QFETCH(QString, key);
        QFETCH(QString, message);
        QFETCH(QString, mac);
        const QByteArray k = Hex(key), m = Hex(message);
        QByteArray out(32, '\0');
        HmacSha256(U8(k), size_t(k.size()), U8(m), size_t(m.size()), U8(out));
        QCOMPARE(out.toHex(), Hex(mac).toHex());
    }

    void pbkdf2_data()
    {
        AddRows(QStringLiteral("pbkdf2"), {"password", "salt",
                                           "iterations", "key"});
    }
    void pbkdf2()
    {
        QFETCH(QString, password);
        QFETCH(QString, salt);
        QFETCH(QString, iterations);
        QFETCH(QString, key);
        const QByteArray p = Hex(password), s = Hex(salt), k = Hex(key);
        // The output length follows the table's key, so a row can ask for more or less than one
        // 32-byte digest.
        QByteArray out(k.size(), '\0');
        QVERIFY(Pbkdf2HmacSha256(U8(p), size_t(p.size()), U8(s), size_t(s.size()), iterations.toUInt(), U8(out),
                                 size_t(out.size())));
        QCOMPARE(out.toHex(), k.toHex());
    }

    void pbkdf2ZeroIterationsIsOne()
    {
        const QByteArray p("passwd"), s("salt");
        QByteArray zero(32, '\0'), one(32, '\0');
        QVERIFY(Pbkdf2HmacSha256(U8(p), 6, U8(s), 4, 0, U8(zero), 32));
        QVERIFY(Pbkdf2HmacSha256(U8(p), 6, U8(s), 4, 1, U8(one), 32));
        QCOMPARE(zero, one);
        // A request for no output bytes is refused.
        QVERIFY(!Pbkdf2HmacSha256(U8(p), 6, U8(s), 4, 1, U8(one), 0));
    }

    void sha256ContinuesAfterFinal()
    {
        Sha256 sha;
        QByteArray first(32, '\0'), second(32, '\0');
        sha.Update(reinterpret_cast<const quint8 *>("abc"), 3);
        sha.Final(U8(first));
        // No reset is called in between. The equal digests show that Final leaves the object ready
        // for a new message, with nothing left of the first.
        sha.Update(reinterpret_cast<const quint8 *>("abc"), 3);
        sha.Final(U8(second));
        QCOMPARE(first.toHex(), QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
        QCOMPARE(second, first);
    }

    void objectChecksum()
    {
        std::vector<quint8> zero(4096, 0);
        QVERIFY(!VerifyObjectChecksum(zero.data(), zero.size()));
        std::vector<quint8> ones(4096, 0xFF);
        QVERIFY(!VerifyObjectChecksum(ones.data(), ones.size()));
        // A sealed block verifies; any changed byte breaks it.
        std::vector<quint8> block(4096);
        // The values wrap at 256: index 36 gives 255 and index 37 gives 6.
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = quint8(i * 7 + 3);
        // The sum is taken while the first eight bytes still hold the pattern, then replaces them,
        // low byte first. Verification can succeed only because those bytes do not enter the sum.
        const quint64 sum = ComputeObjectChecksum(block.data(), block.size());
        for (int i = 0; i < 8; ++i)
            block[size_t(i)] = quint8(sum >> (8 * i));
        QVERIFY(VerifyObjectChecksum(block.data(), block.size()));
        block[2000] ^= 0x10;
        QVERIFY(!VerifyObjectChecksum(block.data(), block.size()));
    }

    void objectBlocksOfContainersVerify_data()
    {
        QTest::addColumn<QString>("image");
        QTest::newRow("public macOS container") << QStringLiteral("apfs.raw");
        QTest::newRow("mkapfs container") << QStringLiteral("mkapfs.img");
    }
    void objectBlocksOfContainersVerify()
    {
        if (!m_made)
            QSKIP(qPrintable(m_makeError));
        QFETCH(QString, image);
        QFile f(m_dir.filePath(image));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // An object block: a non-zero id and one of the object types a
        // container of these tools holds (superblocks, B-tree nodes, object
        // maps, checkpoint maps, the space manager and its pieces, the
        // reaper); file data does not look like that.
        static const QSet<quint16> objectTypes = {0x01, 0x02, 0x03, 0x05, 0x07, 0x08, 0x0B, 0x0C, 0x0D, 0x11, 0x12};
        // Looking up an absent type yields 0, so the final check fails for a type that was never
        // seen.
        std::map<quint16, int> verified;
        int failed = 0;
        std::vector<quint8> block(4096);
        // A short read ends the loop, so a partial block at the end of the image is not examined.
        while (f.read(reinterpret_cast<char *>(block.data()), 4096) == 4096) {
            quint64 oid = 0;
            // The id is copied in host byte order, which matches the on-disk order on
            // little-endian machines.
            std::memcpy(&oid, &block[8], 8);
            // Only the low 16 bits of the type field are used; bytes 0x0D 0x00 give type 0x0D.
            const quint16 type = quint16(block[24] | block[25] << 8);
            if (oid == 0 || !objectTypes.contains(type))
                continue;
            if (VerifyObjectChecksum(block.data(), block.size()))
                ++verified[type];
            else
                ++failed;
        }
        // Zero failures alone would also hold if no block had been recognised, hence the counts
        // checked below.
        QCOMPARE(failed, 0);
        // The container and volume superblocks, object maps and tree nodes
        // are among them.
        for (quint16 type : {0x01, 0x02, 0x0B, 0x0D})
            QVERIFY2(verified[type] > 0, qPrintable(QString::number(type, 16)));
    }

    // The sector decryption: units, tweaks and the end of the buffer.
    void decryptSectors_data()
    {
        QTest::addColumn<quint32>("sectorUnits");
        QTest::addColumn<quint64>("firstSector");
        QTest::addColumn<int>("bytes");
        QTest::newRow("nothing") << 1u << quint64(5) << 0;
        QTest::newRow("eight units") << 1u << quint64(77) << 4096;
        // Two sectors of eight units use tweaks 24 to 39, as 3 * 8 = 24.
        QTest::newRow("4096-byte sectors") << 8u << quint64(3) << 8192;
        // Units go through the cipher in runs of eight; the tweaks of a run
        // are worked out while the one before it is finished, also when the
        // two runs differ in length.
        QTest::newRow("two runs, five units in the second, and a tail") << 1u << quint64(11) << 13 * 512 + 100;
        // Unit 11 has number 0x100000000, so the tweak passes 32 bits in the middle of the second
        // run.
        QTest::newRow("three runs, three units in the last") << 1u << quint64(0xFFFFFFF5ull) << 19 * 512;
        QTest::newRow("runs of 4096-byte sectors") << 8u << quint64(0x123456789ull) << 7 * 4096;
        QTest::newRow("a unit and a tail") << 1u << quint64(2) << 1000;
        QTest::newRow("a tail only") << 1u << quint64(0) << 300;
    }
    void decryptSectors()
    {
        QFETCH(quint32, sectorUnits);
        QFETCH(quint64, firstSector);
        QFETCH(int, bytes);
        const QByteArray k1 = Hex(QStringLiteral("27182818284590452353602874713526"));
        const QByteArray k2 = Hex(QStringLiteral("31415926535897932384626433832795"));
        AesXtsContext context;
        // No container: only the sector size is kept.
        context.SectorSourceOverride = [](quint8 *, quint64, quint32) { return false; };
        QVERIFY(context.OpenContainer(sectorUnits, 0, 0));
        QByteArray data(bytes, '\0');
        // The pattern repeats every 256 bytes, so all whole units hold the same input and only the
        // tweak makes their output differ. A swapped or repeated tweak therefore shows.
        for (int i = 0; i < bytes; ++i)
            data[i] = char(i * 13 + 1);
        // Without a key nothing is decrypted.
        QByteArray probe(512, 'x');
        QVERIFY(!context.DecryptSectors(U8(probe), 512, firstSector));
        QCOMPARE(probe, QByteArray(512, 'x'));
        QVERIFY(context.SetKeys(U8(k1), U8(k2)));

        // Guard bytes around the buffer show any write outside it.
        QByteArray guarded = QByteArray(64, char(0x5A)) + data + QByteArray(64, char(0x5A));
        QVERIFY(context.DecryptSectors(U8(guarded) + 64, quint64(bytes), firstSector));
        QCOMPARE(guarded.left(64), QByteArray(64, char(0x5A)));
        QCOMPARE(guarded.right(64), QByteArray(64, char(0x5A)));
        const QByteArray out = guarded.mid(64, bytes);

        AesXts reference;
        QVERIFY(reference.SetKeys(U8(k1), U8(k2), 16));
        // Division drops the tail: 6756 bytes give 13 units, and the last 100 bytes start at
        // offset 6656.
        const int units = bytes / 512;
        for (int u = 0; u < units; ++u) {
            QByteArray unit = data.mid(u * 512, 512);
            // The tweak counts 512-byte units from the start of the container, not sectors. Each
            // unit is decrypted alone here, so the result does not depend on how the context
            // groups units into runs.
            QVERIFY(reference.Decrypt(U8(unit), U8(unit), 512, firstSector * sectorUnits + quint64(u)));
            QCOMPARE(out.mid(u * 512, 512), unit);
        }
        // What is not a whole unit stays as it was.
        QCOMPARE(out.mid(units * 512), data.mid(units * 512));
    }
};

// This main creates a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestApfsCrypto)
#include "tst_apfs_crypto.moc"
