// The device set of a BTRFS volume on hand-made members: chunk items that
// do not hold together are refused with their reason (no stripes, a count
// no item can hold, stripe lengths, counts a profile cannot have), stripes
// past a member's end are told and read from the other copy, a copy whose
// node checksum fails is passed over (RAID5: the strip rebuilt from
// parity), and every pair of missing members of a RAID6 row is rebuilt
// from P and Q.
#include "fs/ext_btrfs/BtrfsDeviceSet.h"
#include "fs/ext_btrfs/BtrfsStructures.h"
#include "disk/VirtualRaid.h"

#include <QtTest>

#include <cstring>
#include <map>
#include <memory>

using namespace btrfs;

namespace {

constexpr quint64 kRaid0 = 1ULL << 3;
constexpr quint64 kRaid10 = 1ULL << 6;
constexpr quint64 kRaid5 = 1ULL << 7;
constexpr quint64 kRaid6 = 1ULL << 8;

void Put64(QByteArray &b, int at, quint64 v)
{
    for (int i = 0; i < 8; ++i)
        b[at + i] = char(v >> (8 * i));
}

void Put16(QByteArray &b, int at, quint16 v)
{
    b[at] = char(v);
    b[at + 1] = char(v >> 8);
}

// A chunk item: `stripes` stripes (devid i + 1, offset `offset` each) of
// which `written` are present in the bytes.
QByteArray ChunkItem(quint64 length, quint64 profile, quint16 stripes, quint64 stripeLength = 65536,
                     quint16 subStripes = 1, int written = -1, quint64 offset = 1 << 20)
{
    if (written < 0)
        written = stripes;
    QByteArray b(0x30 + written * 32, '\0');
    Put64(b, 0, length);
    Put64(b, 0x10, stripeLength);
    Put64(b, 0x18, kProfileData | profile);
    Put16(b, 0x2C, stripes);
    Put16(b, 0x2E, subStripes);
    for (int s = 0; s < written; ++s) {
        Put64(b, 0x30 + s * 32, quint64(s) + 1);
        Put64(b, 0x30 + s * 32 + 8, offset);
    }
    return b;
}

const char *Parse(const QByteArray &item, Chunk &out)
{
    return ParseChunk(reinterpret_cast<const quint8 *>(item.constData()), quint32(item.size()), 1 << 24, out);
}

// Members as byte arrays, by device id.
struct Disks
{
    std::map<quint64, QByteArray> bytes;
    void AddTo(DeviceSet &set, quint64 devId)
    {
        const QByteArray *b = &bytes[devId];
        set.AddMember(devId, quint64(b->size()), [b](quint64 offset, void *buffer, quint32 n) {
            if (offset + n > quint64(b->size()))
                return false;
            std::memcpy(buffer, b->constData() + offset, n);
            return true;
        });
    }
};

// A node of `size` bytes filled with `fill`, its checksum set (or not).
QByteArray Node(quint32 size, char fill, bool goodChecksum)
{
    QByteArray n(int(size), fill);
    const quint32 crc = Crc32c(reinterpret_cast<const quint8 *>(n.constData()) + 32, size - 32);
    for (int i = 0; i < 4; ++i)
        n[i] = char((goodChecksum ? crc : ~crc) >> (8 * i));
    return n;
}

} // namespace

class TstBtrfsDevices : public QObject
{
    Q_OBJECT

private slots:
    // The first-choice read (the deep scan's reading threads) of a range
    // over several strips, whole and cut into parts at whole 4 KiB
    // sectors, gives what Read gives when every piece reads from its first
    // place; with the first member gone it fails where Read goes on to
    // another copy or a rebuild. The members' bytes differ, so a piece
    // from another copy would show.
    void firstChoice_data()
    {
        QTest::addColumn<quint64>("profile");
        QTest::addColumn<quint16>("stripes");
        QTest::addColumn<quint16>("subStripes");
        QTest::addColumn<bool>("firstMissing");
        QTest::addColumn<bool>("readDegraded"); // Read still gives the range
        QTest::newRow("single") << quint64(0) << quint16(1) << quint16(1) << false << false;
        QTest::newRow("RAID1") << kProfileRaid1 << quint16(2) << quint16(1) << false << false;
        QTest::newRow("RAID1C3") << kProfileRaid1C3 << quint16(3) << quint16(1) << false << false;
        QTest::newRow("RAID0") << kRaid0 << quint16(3) << quint16(1) << false << false;
        QTest::newRow("RAID10") << kRaid10 << quint16(4) << quint16(2) << false << false;
        QTest::newRow("RAID5") << kRaid5 << quint16(3) << quint16(1) << false << false;
        QTest::newRow("RAID6") << kRaid6 << quint16(4) << quint16(1) << false << false;
        QTest::newRow("RAID1, first copy missing") << kProfileRaid1 << quint16(2) << quint16(1) << true << true;
        QTest::newRow("RAID10, first copy missing") << kRaid10 << quint16(4) << quint16(2) << true << true;
        QTest::newRow("RAID5, a data strip missing") << kRaid5 << quint16(3) << quint16(1) << true << true;
        QTest::newRow("RAID0, a strip missing") << kRaid0 << quint16(3) << quint16(1) << true << false;
    }
    void firstChoice()
    {
        QFETCH(quint64, profile);
        QFETCH(quint16, stripes);
        QFETCH(quint16, subStripes);
        QFETCH(bool, firstMissing);
        QFETCH(bool, readDegraded);
        Disks disks;
        DeviceSet set;
        for (quint64 id = 1; id <= stripes; ++id) {
            QByteArray bytes(4 << 20, '\0');
            for (int i = 0; i < bytes.size(); i += 4096)
                std::memset(bytes.data() + i, int(id * 16 + quint64(i / 4096) % 16), 4096);
            disks.bytes[id] = bytes;
            if (!(firstMissing && id == 1))
                disks.AddTo(set, id);
        }
        Chunk c;
        QVERIFY(!Parse(ChunkItem(6 << 20, profile, stripes, 65536, subStripes, -1, 0), c));
        QVERIFY(set.AddChunk(c));
        const quint64 at = c.logical + 3 * 4096;
        const quint32 bytes = 300 * 1024;
        QByteArray whole(int(bytes), '\0'), first(int(bytes), '\0'), parts(int(bytes), '\0');
        const bool read = set.Read(at, whole.data(), bytes);
        QCOMPARE(read, !firstMissing || readDegraded);
        QCOMPARE(set.ReadFirstChoice(at, first.data(), bytes), !firstMissing);
        bool partsRead = true;
        for (quint32 from = 0; from < bytes;) {
            const quint32 n = qMin<quint32>(bytes - from, 4096 * (1 + from % 7));
            partsRead = set.ReadFirstChoice(at + from, parts.data() + from, n) && partsRead;
            from += n;
        }
        QCOMPARE(partsRead, !firstMissing);
        if (!firstMissing) {
            QCOMPARE(first, whole);
            QCOMPARE(parts, whole);
        }
    }

    void refusedChunks_data()
    {
        QTest::addColumn<QByteArray>("item");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no stripes (a count of 2^16 wraps to 0)") << ChunkItem(1 << 20, kRaid0, 0) << "no stripes";
        QTest::newRow("65,535 stripes") << ChunkItem(1 << 20, kRaid0, 0xFFFF, 65536, 1, 2) << "more stripes";
        QTest::newRow("stripes past the item") << ChunkItem(1 << 20, kRaid0, 4, 65536, 1, 2) << "shorter than its stripes";
        QTest::newRow("header cut") << ChunkItem(1 << 20, kRaid0, 2).left(0x20) << "shorter than its fields";
        QTest::newRow("stripe length 0") << ChunkItem(1 << 20, kRaid0, 2, 0) << "stripe length";
        QTest::newRow("stripe length below a 4 KiB sector") << ChunkItem(1 << 20, kRaid0, 2, 2048) << "stripe length";
        QTest::newRow("stripe length no power of two") << ChunkItem(1 << 20, kRaid5, 3, 65537) << "stripe length";
        QTest::newRow("RAID10 without sub-stripes") << ChunkItem(1 << 20, kRaid10, 4, 65536, 1) << "stripe count";
        QTest::newRow("RAID10 of 3") << ChunkItem(1 << 20, kRaid10, 3, 65536, 2) << "stripe count";
        QTest::newRow("RAID5 of 1") << ChunkItem(1 << 20, kRaid5, 1) << "stripe count";
        QTest::newRow("RAID6 of 2") << ChunkItem(1 << 20, kRaid6, 2) << "stripe count";
        QTest::newRow("DUP of 3") << ChunkItem(1 << 20, kProfileDup, 3) << "stripe count";
        QTest::newRow("RAID1C3 of 2") << ChunkItem(1 << 20, kProfileRaid1C3, 2) << "stripe count";
        QTest::newRow("two profiles") << ChunkItem(1 << 20, kRaid0 | kProfileRaid1, 2) << "several profiles";
        QTest::newRow("length 0") << ChunkItem(0, kProfileRaid1, 2) << "length is 0";
        QTest::newRow("length past 2^64") << ChunkItem(~0ULL, kProfileRaid1, 2) << "address space";
        QTest::newRow("length not divisible") << ChunkItem((1 << 20) + 1, kRaid5, 3) << "does not divide";
        QTest::newRow("stripe offset past 2^64")
            << ChunkItem(1 << 20, kProfileRaid1, 2, 65536, 1, -1, ~0ULL - 100) << "address space";
    }

    void refusedChunks()
    {
        QFETCH(QByteArray, item);
        QFETCH(QString, reason);
        Chunk c;
        const char *why = Parse(item, c);
        QVERIFY(why);
        QVERIFY2(QString::fromLatin1(why).contains(reason), why);
        QVERIFY(c.stripes.empty());
    }

    // A RAID1 chunk whose first stripe lies past its member's end: told,
    // read from the second; of RAID0 the part on that stripe fails.
    void stripePastMember()
    {
        Disks disks;
        disks.bytes[1] = QByteArray(1 << 20, 'a');
        disks.bytes[2] = QByteArray(1 << 20, 'b');
        DeviceSet set;
        disks.AddTo(set, 1);
        disks.AddTo(set, 2);
        Chunk mirror;
        QVERIFY(!Parse(ChunkItem(65536, kProfileRaid1, 2, 65536, 1, -1, 0), mirror));
        mirror.logical = 1 << 24;
        mirror.stripes[0].offset = 4 << 20;
        QVERIFY(set.AddChunk(mirror));
        Chunk striped;
        QVERIFY(!Parse(ChunkItem(4 * 65536, kRaid0, 2, 65536, 1, -1, 0), striped));
        striped.logical = 2 << 24;
        striped.stripes[1].offset = (1 << 20) - 65536;
        QVERIFY(set.AddChunk(striped));
        const QString notes = set.Notes().join(QLatin1Char('\n'));
        QVERIFY2(notes.contains(QStringLiteral("RAID1 chunk at logical 16777216 places stripe 0 past the end of "
                                               "device id 1")),
                 qPrintable(notes));
        QVERIFY2(notes.contains(QStringLiteral("RAID0 chunk at logical 33554432 places stripe 1 past the end of "
                                               "device id 2")),
                 qPrintable(notes));
        QByteArray out(4096, '\0');
        QVERIFY(set.Read(1 << 24, out.data(), 4096));
        QCOMPARE(out, QByteArray(4096, 'b'));
        // Strips 0 and 2 on device 1, 1 and 3 on device 2 (3 past its end).
        QVERIFY(set.Read((2 << 24) + 65536, out.data(), 4096));
        QCOMPARE(out, QByteArray(4096, 'b'));
        QVERIFY(!set.Read((2 << 24) + 3 * 65536, out.data(), 4096));
        QVERIFY(!set.Read((2 << 24) + 3 * 65536 - 10, out.data(), 20));
        // Outside every chunk, and a chunk laid over another.
        QVERIFY(!set.Read(3 << 24, out.data(), 16));
        QVERIFY(!set.AddChunk(mirror));
        Chunk over = mirror;
        over.logical += 4096;
        QVERIFY(!set.AddChunk(over));
        QVERIFY(set.Notes().join(QLatin1Char('\n')).contains(QLatin1String("overlaps")));
    }

    // The first copy whose checksum holds: RAID1 (second copy), RAID10
    // (the other sub-stripe), RAID5 (the strip rebuilt from P).
    void checksumChoosesCopy_data()
    {
        QTest::addColumn<quint64>("profile");
        QTest::addColumn<int>("stripes");
        QTest::newRow("RAID1") << kProfileRaid1 << 2;
        QTest::newRow("RAID10") << kRaid10 << 4;
        QTest::newRow("RAID5") << kRaid5 << 3;
    }

    void checksumChoosesCopy()
    {
        QFETCH(quint64, profile);
        QFETCH(int, stripes);
        constexpr quint32 kNode = 16384;
        const QByteArray good = Node(kNode, 'g', true);
        const QByteArray bad = Node(kNode, 'x', false);
        QVERIFY(NodeChecksumMatches(reinterpret_cast<const quint8 *>(good.constData()), kNode));
        QVERIFY(!NodeChecksumMatches(reinterpret_cast<const quint8 *>(bad.constData()), kNode));
        Disks disks;
        for (int d = 1; d <= stripes; ++d)
            disks.bytes[quint64(d)] = QByteArray(1 << 20, '\0');
        // Row 0: RAID1 copies on 1 and 2; RAID10 strip 0 on 1 and 2; RAID5
        // data 0 on 1, data 1 on 2, P on 3.
        disks.bytes[1].replace(0, kNode, bad);
        disks.bytes[2].replace(0, kNode, good);
        if (profile == kRaid5) {
            // Data 1 of the row, and P of the true data 0 with it.
            disks.bytes[2].replace(0, kNode, QByteArray(kNode, '\x5a'));
            QByteArray p(kNode, '\0');
            for (quint32 i = 0; i < kNode; ++i)
                p[i] = char(good[i] ^ '\x5a');
            disks.bytes[3].replace(0, kNode, p);
        }
        DeviceSet set;
        for (int d = 1; d <= stripes; ++d)
            disks.AddTo(set, quint64(d));
        Chunk c;
        // 1 MiB on each member.
        const quint64 length = profile == kProfileRaid1 ? 1 << 20 : 2 << 20;
        QVERIFY(!Parse(ChunkItem(length, profile, quint16(stripes), 65536, profile == kRaid10 ? 2 : 1, -1, 0), c));
        QVERIFY(set.AddChunk(c));
        // crc32c's check value.
        QCOMPARE(Crc32c(reinterpret_cast<const quint8 *>("123456789"), 9), 0xE3069283u);
        QByteArray out(kNode, '\0');
        QVERIFY(set.Read(c.logical, out.data(), kNode, NodeChecksumMatches));
        QCOMPARE(out, good);
        // Unchecked, the first copy is what reads.
        QVERIFY(set.Read(c.logical, out.data(), kNode));
        QCOMPARE(out, bad);
    }

    // Five members, 64 KiB strips, three data strips a row: the members
    // written as the kernel rotates P and Q, then every one and every pair
    // of them left out; each time every logical byte reads back.
    void raid6Rebuilds()
    {
        constexpr quint32 n = 5, d = 3, sl = 65536, rows = 5;
        QByteArray logical(int(rows * d * sl), '\0');
        for (int i = 0; i < logical.size(); ++i)
            logical[i] = char((i * 131 + i / 977) ^ (i >> 11));
        Disks disks;
        for (quint32 k = 1; k <= n; ++k)
            disks.bytes[k] = QByteArray(int(rows * sl), '\0');
        for (quint32 r = 0; r < rows; ++r) {
            QByteArray p(int(sl), '\0'), q(int(sl), '\0');
            for (quint32 i = 0; i < d; ++i) {
                const QByteArray strip = logical.mid(int((r * d + i) * sl), int(sl));
                disks.bytes[(r + i) % n + 1].replace(int(r * sl), int(sl), strip);
                for (quint32 b = 0; b < sl; ++b) {
                    p[b] = char(p[b] ^ strip[b]);
                    q[b] = char(q[b] ^ GfMultiply(quint8(strip[b]), GfExp(int(i))));
                }
            }
            disks.bytes[(r + d) % n + 1].replace(int(r * sl), int(sl), p);
            disks.bytes[(r + d + 1) % n + 1].replace(int(r * sl), int(sl), q);
        }
        Chunk c;
        QVERIFY(!Parse(ChunkItem(quint64(logical.size()), kRaid6, n, sl, 1, -1, 0), c));
        for (quint32 a = 0; a <= n; ++a) {
            for (quint32 b = a; b <= n; ++b) {
                DeviceSet set;
                for (quint32 k = 1; k <= n; ++k)
                    if (k != a && k != b)
                        disks.AddTo(set, k);
                QVERIFY(set.AddChunk(c));
                QByteArray out(logical.size(), '\0');
                QVERIFY2(set.Read(c.logical, out.data(), quint32(out.size())), qPrintable(QStringLiteral("%1 %2").arg(a).arg(b)));
                QVERIFY2(out == logical, qPrintable(QStringLiteral("members %1 and %2 missing").arg(a).arg(b)));
                // A read that starts and ends inside strips.
                QVERIFY(set.Read(c.logical + 70000, out.data(), 200000));
                QVERIFY(out.left(200000) == logical.mid(70000, 200000));
            }
        }
        // Three members gone: RAID6 keeps two parities, no more.
        DeviceSet set;
        disks.AddTo(set, 4);
        disks.AddTo(set, 5);
        QVERIFY(set.AddChunk(c));
        QByteArray out(int(sl), '\0');
        QVERIFY(!set.Read(c.logical, out.data(), sl));
        set.NoteMissingMembers();
        QVERIFY(set.Notes().join(QLatin1Char('\n')).contains(QLatin1String("lose what lies on it")));
    }

    // A damaged chunk item may claim far more than its members hold: a
    // walk over the logical space passes over what no member can give (a
    // terabyte of unreadable chunk once took the deep scan minutes) and
    // never over a byte that reads.
    void nextReadable_data()
    {
        QTest::addColumn<quint64>("profile");
        QTest::addColumn<quint16>("stripes");
        QTest::addColumn<QList<int>>("memberMiB"); // 0: the member is missing
        QTest::addColumn<quint64>("reach");
        QTest::newRow("single") << quint64(0) << quint16(1) << QList<int>{1} << quint64(1 << 20);
        QTest::newRow("RAID1, the larger copy counts") << kProfileRaid1 << quint16(2) << QList<int>{1, 2}
                                                        << quint64(2 << 20);
        QTest::newRow("RAID1, one member missing") << kProfileRaid1 << quint16(2) << QList<int>{1, 0}
                                                    << quint64(1 << 20);
        QTest::newRow("RAID0 of two") << kRaid0 << quint16(2) << QList<int>{1, 1} << quint64(2 << 20);
        QTest::newRow("RAID5 of three") << kRaid5 << quint16(3) << QList<int>{1, 1, 1} << quint64(2 << 20);
    }

    void nextReadable()
    {
        QFETCH(quint64, profile);
        QFETCH(quint16, stripes);
        QFETCH(QList<int>, memberMiB);
        QFETCH(quint64, reach);
        Disks disks;
        DeviceSet set;
        for (int k = 0; k < memberMiB.size(); ++k) {
            if (!memberMiB[k])
                continue;
            disks.bytes[quint64(k) + 1] = QByteArray(memberMiB[k] << 20, 'x');
            disks.AddTo(set, quint64(k) + 1);
        }
        Chunk huge;
        QVERIFY(!Parse(ChunkItem(1ULL << 40, profile, stripes, 65536, 1, -1, 0), huge));
        QVERIFY(set.AddChunk(huge));
        Chunk after;
        QVERIFY(!Parse(ChunkItem(65536, 0, 1, 65536, 1, -1, 0), after));
        after.logical = huge.logical + huge.length + (1ULL << 30);
        QVERIFY(set.AddChunk(after));

        const quint64 last = huge.logical + reach - 4096;
        QByteArray out(4096, '\0');
        QVERIFY(set.Read(last, out.data(), 4096));
        QCOMPARE(set.NextReadable(last), last);
        QCOMPARE(set.NextReadable(huge.logical), huge.logical);
        QVERIFY(!set.Read(last + 4096, out.data(), 4096));
        QCOMPARE(set.NextReadable(last + 4096), after.logical);
        QCOMPARE(set.NextReadable(huge.logical + (1ULL << 39)), after.logical);
        // Between chunks, and past the last.
        QCOMPARE(set.NextReadable(huge.logical + huge.length), after.logical);
        QCOMPARE(set.NextReadable(after.logical + after.length), set.LogicalEnd());
        QCOMPARE(set.NextReadable(0), huge.logical);
    }
};

QTEST_MAIN(TstBtrfsDevices)
#include "tst_btrfs_devices.moc"
