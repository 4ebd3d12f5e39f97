// The APFS container prober on the containers of tests/fixtures/make_apfs.sh:
// mkapfs's, the public macOS one and edited copies of it, checked against
// pstat (The Sleuth Kit) and fsapfsinfo (libfsapfs).
#include "FixtureRun.h"
#include "ProgramOutput.h"

#include "core/GlobalApp.h"
#include "fs/hfs_apfs/APFSVol.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>

namespace {

// One volume as pstat prints it. A field whose pattern finds nothing becomes zero, empty or false,
// so a mismatch shows up later as a failed comparison, not as a parse error.
struct OracleVolume
{
    quint64 block = 0;
    quint32 oid = 0;
    QString name;
    bool encrypted = false;
};

struct Oracle
{
    quint32 blockSize = 0;
    quint64 blockCount = 0;
    quint64 xid = 0;
    QString uuid;
    QList<OracleVolume> volumes;
};

// Reads the container's fields from the whole text, then cuts the text at each volume marker and
// reads that volume's fields from its own piece.
Oracle ParsePstat(const QString &text)
{
    Oracle o;
    // Takes the first match in the text. The label is escaped so that it is matched literally, and
    // a label that is not found gives an empty capture, which converts to 0.
    auto number = [&](const QString &label) {
        const QRegularExpression re(QRegularExpression::escape(label) + QStringLiteral(":\\s+(\\d+)"));
        return re.match(text).captured(1).toULongLong();
    };
    o.blockSize = quint32(number(QStringLiteral("Block Size")));
    o.blockCount = number(QStringLiteral("Number of Blocks"));
    o.xid = number(QStringLiteral("NX xid"));
    o.uuid = QRegularExpression(QStringLiteral("Container ([0-9a-f-]{36})")).match(text).captured(1);
    const QStringList parts = text.split(QStringLiteral("+-> Volume "));
    // Piece 0 is the container's text before the first marker, so volumes start at 1. Each piece
    // ends at the next marker, which keeps one volume's fields from being read for another.
    for (int i = 1; i < parts.size(); ++i) {
        const QString &p = parts[i];
        OracleVolume v;
        v.block = QRegularExpression(QStringLiteral("APSB Block Number: (\\d+)")).match(p).captured(1).toULongLong();
        v.oid = QRegularExpression(QStringLiteral("APSB oid: (\\d+)")).match(p).captured(1).toUInt();
        // The greedy group runs to the last " (" on the line, so a name with parentheses stays
        // whole: "a (b) (role)" gives "a (b)".
        v.name = QRegularExpression(QStringLiteral("Name \\(Role\\): (.*) \\(")).match(p).captured(1);
        v.encrypted = QRegularExpression(QStringLiteral("Encrypted: (\\w+)")).match(p).captured(1) == QLatin1String("Yes");
        o.volumes.append(v);
    }
    return o;
}

// Needs 16 readable bytes at b. Their 32 lower-case hex digits are grouped 8-4-4-4-12, the form
// the fsapfsinfo pattern captures.
QString UuidText(const quint8 *b)
{
    const QString hex = QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(b), 16).toHex());
    return hex.mid(0, 8) + '-' + hex.mid(8, 4) + '-' + hex.mid(12, 4) + '-' + hex.mid(16, 4) + '-' + hex.mid(20);
}

int Count(const ApfsVolumeRecord *r)
{
    int n = 0;
    for (; r; r = r->next)
        ++n;
    return n;
}

} // namespace

class TestApfsProbe : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Shared by all the tests. The volume list of a probe stays here until cleanup() frees it
    // after each test or data row, even one that failed early.
    APFSVol m_probe;

    QString Path(const QString &name) const { return m_dir.filePath(name); }
    bool Probe(const QString &file, quint64 start = 0)
    {
        m_probe.Reset(1, 0);
        return m_probe.ProbeContainer(0, start, Path(file), 1);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QString error;
        if (!RunFixtureScript(QStringLiteral("make_apfs.sh"), {m_dir.path()}, 60000, &error)) {
            // A script error that mentions something missing skips the whole class; any other
            // error fails it. Either way no test runs without its images.
            if (error.contains(QLatin1String("missing")))
                QSKIP(qPrintable(error));
            QFAIL(qPrintable(error));
        }
    }

    void cleanup() { m_probe.FreeVolumeList(); }

    void matchesPstat_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("oracle");
        QTest::newRow("macOS container") << "apfs.raw" << "pstat.txt";
        QTest::newRow("mkapfs container") << "mkapfs.img" << "mkapfs.pstat";
        // pstat reads the turned copy the same way; its superblocks sit at even positions.
        QTest::newRow("superblocks at even positions") << "rotated.raw" << "pstat.txt";
    }

    void matchesPstat()
    {
        QFETCH(QString, file);
        QFETCH(QString, oracle);
        QFile text(Path(oracle));
        QVERIFY(text.open(QIODevice::ReadOnly));
        const Oracle o = ParsePstat(QString::fromUtf8(text.readAll()));
        // With no volumes parsed, the loop below would compare nothing.
        QVERIFY(!o.volumes.isEmpty());

        // An arbitrary non-zero count, set to show that neither Reset nor a successful probe
        // changes it.
        m_probe.ContainerCount = 7;
        QVERIFY(Probe(file));
        QCOMPARE(m_probe.ContainerCount, 7u);
        QCOMPARE(m_probe.BlockSize, o.blockSize);
        QCOMPARE(m_probe.BlockCount, o.blockCount);
        // The newest checkpoint is the container's transaction.
        QVERIFY(!m_probe.CheckpointMap.isEmpty());
        // The map is ordered by key, so its last key is the highest transaction id. lastKey()
        // needs a non-empty map, hence the check before it.
        QCOMPARE(m_probe.CheckpointMap.lastKey(), o.xid);
        // Equal counts keep r non-null on every pass of the loop. The records must also come in
        // pstat's order, since they are compared pairwise.
        QCOMPARE(Count(m_probe.VolumeList), o.volumes.size());
        const ApfsVolumeRecord *r = m_probe.VolumeList;
        for (const OracleVolume &v : o.volumes) {
            QCOMPARE(r->superblockBlock, v.block);
            QCOMPARE(r->objectId, v.oid);
            QCOMPARE(r->Name(), v.name);
            // The length counts UTF-8 bytes, not characters: a name of one "é" has length 2.
            QCOMPARE(r->nameLength, quint32(v.name.toUtf8().size()));
            QCOMPARE(bool(r->encrypted), v.encrypted);
            QCOMPARE(r->role, quint16(0));
            QCOMPARE(r->kind, quint8(5));
            QCOMPARE(r->blockSize, o.blockSize);
            QVERIFY(r->rootTreeOid != 0 && r->objectMapOid != 0 && r->allocatedBlocks != 0);
            QCOMPARE(r->fusionFlag, quint8(0));
            r = r->next;
        }
    }

    void matchesFsapfsinfo()
    {
        const QString info = RunProgram(QStringLiteral("fsapfsinfo"), {Path(QStringLiteral("apfs.raw"))});
        QVERIFY(Probe(QStringLiteral("apfs.raw")));
        const ApfsVolumeRecord *r = m_probe.VolumeList;
        QVERIFY(r);
        // \s+ crosses line breaks, so the identifier and name lines must directly follow the
        // volume's heading. The dot stops at the line's end, and trimmed() later drops any
        // trailing blanks.
        const QRegularExpression volume(QStringLiteral("Volume: 1 information:\\s+Identifier\\s+: ([0-9a-f-]+)\\s+Name\\s+: (.*)\\n"));
        const QRegularExpressionMatch m = volume.match(info);
        QVERIFY2(m.hasMatch(), qPrintable(info));
        QCOMPARE(UuidText(r->uuid), m.captured(1));
        // The uuid array has a 17th byte after the 16 of the id, and it must be zero.
        QCOMPARE(r->uuid[16], quint8(0));
        QCOMPARE(r->Name(), m.captured(2).trimmed());
    }

    // The edited copies: what the probe makes of the field that was changed.
    void editedVolume_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<quint16>("role");
        QTest::addColumn<int>("nameLength");
        QTest::addColumn<QByteArray>("uuidHead");
        // Expected results: an unlisted role becomes 0, zero uuid bytes become 0x11 (so the head
        // 458ed10d turns into 118ed10d), and a 200-byte name is cut to 128. The 9 is the length of
        // "apfs_test".
        QTest::newRow("role outside the list") << "badrole.raw" << quint16(0) << 9 << QByteArray::fromHex("458ed10d");
        QTest::newRow("recovery role") << "recovery.raw" << quint16(4) << 9 << QByteArray::fromHex("458ed10d");
        QTest::newRow("uuid with zero bytes") << "zerouuid.raw" << quint16(0) << 9 << QByteArray::fromHex("118ed10d");
        QTest::newRow("200-byte name") << "longname.raw" << quint16(0) << 128 << QByteArray::fromHex("458ed10d");
    }

    void editedVolume()
    {
        QFETCH(QString, file);
        QFETCH(quint16, role);
        QFETCH(int, nameLength);
        QFETCH(QByteArray, uuidHead);
        QVERIFY(Probe(file));
        QCOMPARE(Count(m_probe.VolumeList), 1);
        const ApfsVolumeRecord &r = *m_probe.VolumeList;
        QCOMPARE(r.role, role);
        QCOMPARE(r.nameLength, quint32(nameLength));
        // Name() counts characters and nameLength bytes; the two agree here only if each byte
        // gives one character, as in ASCII.
        QCOMPARE(r.Name().size(), nameLength);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(r.uuid), 4), uuidHead);
        if (file == QLatin1String("zerouuid.raw")) {
            QCOMPARE(r.uuid[5], quint8(0x11));
            QCOMPARE(r.uuid[15], quint8(0x11));
        }
    }

    // One volume gives two list entries: the volume itself, then a nameless record for the second
    // tier with superblock block 0. The shared 16-byte fusion id ties them together. The count
    // check must come before volume.next is dereferenced.
    void fusionTierTwoGetsItsOwnRecord()
    {
        QVERIFY(Probe(QStringLiteral("fusion.raw")));
        QCOMPARE(m_probe.FusionFlag, quint8(1));
        QCOMPARE(m_probe.FusionRole, quint8(2));
        QCOMPARE(Count(m_probe.VolumeList), 2);
        const ApfsVolumeRecord &volume = *m_probe.VolumeList;
        const ApfsVolumeRecord &tier = *volume.next;
        QCOMPARE(volume.Name(), QStringLiteral("apfs_test"));
        QCOMPARE(volume.fusionRole, quint8(2));
        QCOMPARE(volume.fusionId[15], quint8(3));
        QCOMPARE(tier.Name(), QString());
        QCOMPARE(tier.kind, quint8(5));
        QCOMPARE(tier.blockSize, 4096u);
        QCOMPARE(tier.superblockBlock, quint64(0));
        QCOMPARE(tier.fusionFlag, quint8(1));
        QCOMPARE(std::memcmp(tier.fusionId, volume.fusionId, 16), 0);
    }

    void noContainerLeavesTheListAlone()
    {
        // Read before the first probe, so the final comparison covers the successful probe as well
        // as both failed ones.
        const quint32 containers = m_probe.ContainerCount;
        QVERIFY(Probe(QStringLiteral("apfs.raw")));
        QCOMPARE(Count(m_probe.VolumeList), 1);
        // Sector 8 is inside the container, not its start; a missing file reads nothing.
        QVERIFY(!Probe(QStringLiteral("apfs.raw"), 8));
        // Probe() calls Reset each time, so the record still counted below has outlasted two
        // resets as well as two failed probes.
        QVERIFY(!Probe(QStringLiteral("missing.raw")));
        QCOMPARE(Count(m_probe.VolumeList), 1);
        QCOMPARE(m_probe.ContainerCount, containers);
    }

    // Copying hands the volumes over: the working list is empty afterwards and the kept list
    // carries the names, with totalBlocksAllocated at 0.
    void keptCopyOutlivesTheList()
    {
        QVERIFY(Probe(QStringLiteral("apfs.raw")));
        m_probe.CopyVolumeList();
        QVERIFY(!m_probe.VolumeList);
        QVERIFY(m_probe.KeptVolumeList);
        QCOMPARE(m_probe.KeptVolumeList->Name(), QStringLiteral("apfs_test"));
        QCOMPARE(m_probe.KeptVolumeList->totalBlocksAllocated, quint64(0));
        // cleanup() frees only VolumeList, so the kept list has to be freed here.
        m_probe.FreeKeptVolumeList();
    }
};

QTEST_GUILESS_MAIN(TestApfsProbe)
#include "tst_apfs_probe.moc"
