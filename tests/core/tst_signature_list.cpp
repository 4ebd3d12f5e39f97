// HeaderFile64.cfg: record codec, loader, lookup tables and sector lookup.
// The list files are written by tests/fixtures/make_header_cfg.py, which packs
// the records with Python's struct module independently of the C++ codec.
#include "core/FileHeaderRecord.h"
#include "core/GlobalApp.h"

#include "TestPaths.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <utility>

namespace {

// A 512-byte zero sector with the given bytes placed at their positions.
QByteArray Sector(std::initializer_list<std::pair<int, QByteArray>> parts, int size = 512)
{
    QByteArray s(size, '\0');
    for (const auto &part : parts)
        s.replace(part.first, part.second.size(), part.second);
    return s;
}

QByteArray Bytes(const char *data, int size) { return QByteArray(data, size); }

QList<int> ToList(const std::vector<quint16> &ids) { return QList<int>(ids.begin(), ids.end()); }

const QByteArray kJpeg = Bytes("\xFF\xD8\xFF\xE0", 4);
const QByteArray kPng = Bytes("\x89PNG\r\n\x1a\n", 8);

} // namespace

class TestSignatureList : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    quint8 m_savedProduct = 0;
    QString m_savedPath;

    QString CfgPath(const QString &variant) const { return m_dir.filePath(variant + ".cfg"); }

    void Load(const QString &variant, int product)
    {
        // The damaged list files of the fixture script, and what the loader
        // logs about each.
        if (variant == QLatin1String("three_records") || variant == QLatin1String("short_100"))
            QTest::ignoreMessage(QtWarningMsg, "HeaderFile64.cfg: 100 byte(s) after the last whole record ignored");
        if (variant == QLatin1String("rejected"))
            QTest::ignoreMessage(QtWarningMsg, "HeaderFile64.cfg: 3 record(s) ignored: signature longer than 15 bytes "
                                               "or reaching past byte 512 of the sector");
        gApp.HeaderFilePath = CfgPath(variant);
        gApp.Product = quint8(product);
        gApp.LoadFileHeaderRecords();
    }

    QByteArray FileRecord(const QString &variant, int index) const
    {
        QFile f(CfgPath(variant));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return f.readAll().mid(index * kFileHeaderRecordSize, kFileHeaderRecordSize);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_savedProduct = gApp.Product;
        m_savedPath = gApp.HeaderFilePath;
        QProcess script;
        script.start(QStringLiteral("python3"),
                     {FixtureScript(QStringLiteral("make_header_cfg.py")), m_dir.path()});
        QVERIFY2(script.waitForFinished(-1), "python3 did not run");
        QVERIFY2(script.exitStatus() == QProcess::NormalExit && script.exitCode() == 0,
                 script.readAllStandardError().constData());
    }

    void cleanupTestCase()
    {
        gApp.Product = m_savedProduct;
        gApp.HeaderFilePath = m_savedPath;
        gApp.LoadFileHeaderRecordsFromBytes({});
    }

    // Each row loads a list file under a product, then looks one sector up.
    // Rows run in order, so a smaller file after a larger one also shows
    // that a reload replaces the lists instead of adding to them.
    void loadAndMatch_data()
    {
        QTest::addColumn<QString>("variant");
        QTest::addColumn<int>("product");
        QTest::addColumn<QByteArray>("sector");
        QTest::addColumn<int>("available"); // -1: the whole sector
        QTest::addColumn<int>("allCount");
        QTest::addColumn<int>("activeCount");
        QTest::addColumn<QList<int>>("candidates");

        const QString three = QStringLiteral("three_records");
        QTest::newRow("3 records + 100 bytes: JPEG at 0")
            << three << 16 << Sector({{0, kJpeg}}) << -1 << 3 << 3 << QList<int>{0x0102};
        QTest::newRow("3-byte hit does not stop the probe at 4")
            << three << 16 << Sector({{0, kJpeg}, {4, "ftyp"}}) << -1 << 3 << 3
            << QList<int>{40, 0x0102};
        QTest::newRow("8-byte signature")
            << three << 16 << Sector({{0, kPng}}) << -1 << 3 << 3 << QList<int>{7};
        QTest::newRow("signature reaches past available bytes")
            << three << 16 << Sector({{0, kPng}}) << 7 << 3 << 3 << QList<int>{};
        QTest::newRow("3-byte sector holding a 3-byte signature")
            << three << 16 << Bytes("\xFF\xD8\xFF", 3) << -1 << 3 << 3 << QList<int>{0x0102};
        QTest::newRow("3-byte sector, start of an 8-byte signature")
            << three << 16 << kPng.left(3) << -1 << 3 << 3 << QList<int>{};
        QTest::newRow("zero sector") << three << 16 << Sector({}) << -1 << 3 << 3 << QList<int>{};
        QTest::newRow("no bytes at all") << three << 16 << QByteArray() << -1 << 3 << 3 << QList<int>{};

        QTest::newRow("empty file after a full one")
            << "empty" << 16 << Sector({{0, kJpeg}}) << -1 << 0 << 0 << QList<int>{};
        QTest::newRow("file shorter than a record")
            << "short_100" << 16 << Sector({{0, kJpeg}}) << -1 << 0 << 0 << QList<int>{};
        QTest::newRow("missing file")
            << "no_such_file" << 16 << Sector({{0, kJpeg}}) << -1 << 0 << 0 << QList<int>{};

        const QString mix = QStringLiteral("photo_mix");
        QTest::newRow("photo product: archive group inactive")
            << mix << 32 << Sector({{0, Bytes("PK\3\4", 4)}}) << -1 << 4 << 3 << QList<int>{};
        QTest::newRow("photo product: photos active")
            << mix << 32 << Sector({{0, "PIC1"}}) << -1 << 4 << 3 << QList<int>{23};
        QTest::newRow("photo product: video active")
            << mix << 32 << Sector({{0, "VID1"}}) << -1 << 4 << 3 << QList<int>{21};
        QTest::newRow("data recovery: archive active")
            << mix << 16 << Sector({{0, Bytes("PK\3\4", 4)}}) << -1 << 4 << 4 << QList<int>{24};
        QTest::newRow("unknown product: nothing active")
            << mix << 0 << Sector({{0, "PIC1"}}) << -1 << 4 << 0 << QList<int>{};

        QTest::newRow("1-byte signature at 0 never matches")
            << "sig1_at0" << 16 << Sector({{0, "QQQQ"}}) << -1 << 1 << 1 << QList<int>{};

        const QString sig2 = QStringLiteral("sig2");
        QTest::newRow("2-byte signature at 4, probe at 4")
            << sig2 << 16 << Sector({{4, "mo"}}) << -1 << 3 << 3 << QList<int>{50};
        QTest::newRow("2-byte signature at 4, probe at 0")
            << sig2 << 16 << Sector({{0, "mo"}}) << -1 << 3 << 3 << QList<int>{50};
        QTest::newRow("3-byte hit shadows the 2-byte one")
            << sig2 << 16 << Sector({{0, "ABC"}}) << -1 << 3 << 3 << QList<int>{51};
        QTest::newRow("2-byte signature at 0")
            << sig2 << 16 << Sector({{0, "ABD"}}) << -1 << 3 << 3 << QList<int>{52};
        QTest::newRow("hit at 0 skips the 2-byte probe at 4")
            << sig2 << 16 << Sector({{0, "AB"}, {4, "mo"}}) << -1 << 3 << 3 << QList<int>{52};

        const QString sig3 = QStringLiteral("sig3_at4");
        QTest::newRow("3-byte signature at 4, zero byte 7")
            << sig3 << 16 << Sector({{4, "moo"}}) << -1 << 4 << 4 << QList<int>{60};
        QTest::newRow("3-byte signature at 4, key byte 7 not available")
            << sig3 << 16 << Sector({{4, "moo"}}) << 7 << 4 << 4 << QList<int>{};
        QTest::newRow("3-byte signature at 4, byte 7 not zero")
            << sig3 << 16 << Sector({{4, "moox"}}) << -1 << 4 << 4 << QList<int>{};
        QTest::newRow("offsets 0, 4 and 8 together")
            << sig3 << 16 << Sector({{0, "RIFF"}, {4, "moo"}, {8, "WAVE"}}) << -1 << 4 << 4
            << QList<int>{60, 61, 62};
        QTest::newRow("3-byte signature at 8, zero byte 11")
            << sig3 << 16 << Sector({{8, "AVI"}}) << -1 << 4 << 4 << QList<int>{63};
        QTest::newRow("3-byte signature at 8, key byte 11 not available")
            << sig3 << 16 << Sector({{8, "AVI"}}) << 11 << 4 << 4 << QList<int>{};

        const QString prefix = QStringLiteral("same_prefix3");
        QTest::newRow("equal 3-byte prefixes: every match, ascending")
            << prefix << 16 << Sector({{0, "RIFF"}}) << -1 << 4 << 4 << QList<int>{31, 32};
        QTest::newRow("equal 3-byte prefixes: fourth byte decides")
            << prefix << 16 << Sector({{0, "RIFX"}}) << -1 << 4 << 4 << QList<int>{30, 32};
        QTest::newRow("zero 3-byte key is never looked up")
            << prefix << 16 << Sector({{3, "\1"}}) << -1 << 4 << 4 << QList<int>{};

        QTest::newRow("one type id reached by two records")
            << "same_type_id" << 16 << Sector({{0, "GIF87a"}}) << -1 << 2 << 2 << QList<int>{12};

        const QString other = QStringLiteral("other_offset");
        QTest::newRow("signature at offset 257")
            << other << 16 << Sector({{257, "ustar"}}) << -1 << 3 << 3 << QList<int>{90};
        QTest::newRow("3-byte hit shadows offset 257")
            << other << 16 << Sector({{0, kJpeg}, {257, "ustar"}}) << -1 << 3 << 3
            << QList<int>{5};
        QTest::newRow("offset 257 past available bytes")
            << other << 16 << Sector({{257, "ustar"}}) << 261 << 3 << 3 << QList<int>{};
        QTest::newRow("photo product: offset 257 archive inactive")
            << other << 32 << Sector({{257, "ustar"}}) << -1 << 3 << 1 << QList<int>{};

        const QString rejected = QStringLiteral("rejected");
        QTest::newRow("signature ending at byte 512 kept, others dropped")
            << rejected << 16 << Sector({{510, Bytes("\x55\xAA", 2)}}) << -1 << 1 << 1
            << QList<int>{72};
        QTest::newRow("dropped 16-byte signature never matches")
            << rejected << 16 << Sector({{0, "LONGSIGNATURE15"}}) << -1 << 1 << 1 << QList<int>{};
    }

    void loadAndMatch()
    {
        QFETCH(QString, variant);
        QFETCH(int, product);
        QFETCH(QByteArray, sector);
        QFETCH(int, available);
        QFETCH(int, allCount);
        QFETCH(int, activeCount);
        QFETCH(QList<int>, candidates);

        Load(variant, product);
        QCOMPARE(int(gApp.AllHeaderList.size()), allCount);
        QCOMPARE(int(gApp.ActiveHeaderList.size()), activeCount);

        std::vector<quint16> found{999}; // must be emptied first
        const bool matched = gApp.MatchSignatureTables(
            reinterpret_cast<const quint8 *>(sector.constData()),
            available < 0 ? sector.size() : available, found);
        QCOMPARE(ToList(found), candidates);
        QCOMPARE(matched, !candidates.isEmpty());
    }

    void decodedFieldsEqualWriter_data()
    {
        QTest::addColumn<QString>("variant");
        QTest::addColumn<int>("index");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("extension");
        QTest::addColumn<uint>("signatureOffset");
        QTest::addColumn<QByteArray>("signature");
        QTest::addColumn<uint>("maxSizeKiB");
        QTest::addColumn<int>("typeId");
        QTest::addColumn<int>("group");
        QTest::addColumn<uint>("rowHead");
        QTest::addColumn<int>("selected");

        QTest::newRow("JPEG, byte-order sensitive values")
            << "three_records" << 0 << QByteArray("JPEG Image") << QByteArray("JPEG, JPG") << 0u
            << Bytes("\xFF\xD8\xFF", 3) << 0x00ABCDEFu << 0x0102 << 6 << 1u << 1;
        QTest::newRow("signature at 4, non-zero link words before it")
            << "three_records" << 2 << QByteArray("MPEG-4 Video") << QByteArray("MP4") << 4u
            << QByteArray("ftyp") << 4u * 1024 * 1024 << 40 << 3 << 1u << 1;
        QTest::newRow("additional signature (row head 0)")
            << "same_type_id" << 1 << QByteArray("GIF Image") << QByteArray("GIF") << 0u
            << QByteArray("GIF8") << 1024u << 12 << 6 << 0u << 1;
        QTest::newRow("name and extension fill their fields, no NUL")
            << "ext16_no_nul" << 0 << QByteArray(259, 'N').append('Z')
            << QByteArray("ABCDEFGHIJKLMNOP") << 0u << QByteArray("XYZW") << 1024u << 80 << 1
            << 1u << 1;
    }

    void decodedFieldsEqualWriter()
    {
        QFETCH(QString, variant);
        QFETCH(int, index);
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, extension);
        QFETCH(uint, signatureOffset);
        QFETCH(QByteArray, signature);
        QFETCH(uint, maxSizeKiB);
        QFETCH(int, typeId);
        QFETCH(int, group);
        QFETCH(uint, rowHead);
        QFETCH(int, selected);

        Load(variant, 16);
        QVERIFY(size_t(index) < gApp.AllHeaderList.size());
        const FileHeaderRecord &r = gApp.AllHeaderList[size_t(index)];
        QCOMPARE(r.name, name);
        QCOMPARE(r.extension, extension);
        QCOMPARE(r.nameLength, quint32(name.size()));
        QCOMPARE(r.extensionLength, quint32(extension.size()));
        QCOMPARE(r.signatureOffset, quint32(signatureOffset));
        QCOMPARE(int(r.signatureLength), signature.size());
        QByteArray field(reinterpret_cast<const char *>(r.signature.data()), kMaxSignatureLength);
        QCOMPARE(field, signature + QByteArray(kMaxSignatureLength - signature.size(), '\0'));
        QCOMPARE(r.maxSizeKiB, quint32(maxSizeKiB));
        QCOMPARE(int(r.typeId), typeId);
        QCOMPARE(int(r.group), group);
        QCOMPARE(r.rowHead, quint32(rowHead));
        QCOMPARE(int(r.selected), selected);
        QCOMPARE(int(r.secondFlag), 1);
        QCOMPARE(int(r.builtIn), 1);
    }

    void swapTwiceGivesRecordBack()
    {
        for (int i = 0; i < 3; ++i) {
            const QByteArray file = FileRecord(QStringLiteral("three_records"), i);
            QCOMPARE(file.size(), kFileHeaderRecordSize);
            FileHeaderRecordBytes raw;
            std::memcpy(&raw, file.constData(), sizeof raw);
            GlobalApp::SwapFileHeaderRecord(raw);
            QVERIFY(std::memcmp(&raw, file.constData(), sizeof raw) != 0);
            GlobalApp::SwapFileHeaderRecord(raw);
            QCOMPARE(QByteArray(reinterpret_cast<const char *>(&raw), sizeof raw), file);
        }
    }

    // What the file-type editor will write back: encode, swap to file order.
    void encodeThenSwapGivesFileBytes()
    {
        Load(QStringLiteral("three_records"), 16);
        QCOMPARE(int(gApp.AllHeaderList.size()), 3);
        for (int i = 0; i < 3; ++i) {
            QByteArray expected = FileRecord(QStringLiteral("three_records"), i);
            expected.replace(0, 16, QByteArray(16, '\0')); // link words are not kept
            FileHeaderRecordBytes raw = EncodeFileHeaderRecord(gApp.AllHeaderList[size_t(i)]);
            GlobalApp::SwapFileHeaderRecord(raw);
            QCOMPARE(QByteArray(reinterpret_cast<const char *>(&raw), sizeof raw), expected);
        }
    }

    void lastInsertedFoundFirst()
    {
        const auto inActiveList = [](const FileHeaderRecord *p) {
            const auto &list = gApp.ActiveHeaderList;
            return !list.empty() && p >= &list.front() && p <= &list.back();
        };

        Load(QStringLiteral("same_prefix3"), 16);
        const quint32 riffKey = 'R' + 256u * 'I' + 65536u * 'F';
        QCOMPARE(gApp.HeaderPrefix3Table.count(riffKey), 3);
        const FileHeaderRecord *prefixHit = gApp.HeaderPrefix3Table.value(riffKey);
        QVERIFY(inActiveList(prefixHit));
        QCOMPARE(int(prefixHit->typeId), 32);

        Load(QStringLiteral("same_type_id"), 16);
        QCOMPARE(gApp.HeaderRecordById.count(12), 2);
        const FileHeaderRecord *byId = gApp.HeaderRecordById.value(12);
        QVERIFY(inActiveList(byId));
        QCOMPARE(byId->rowHead, 0u);
        QCOMPARE(byId->signatureLength, quint8(4));
    }
};

QTEST_GUILESS_MAIN(TestSignatureList)
#include "tst_signature_list.moc"
