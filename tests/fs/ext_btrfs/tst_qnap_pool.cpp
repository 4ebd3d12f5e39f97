// The QNAP storage-pool finder: thick and thin pools made by lvm2,
// thin-provisioning-tools and e2fsprogs (checked against lvs, thin_dump and
// dumpe2fs), the pool parser's rules, and pools laid out in memory the way
// the finder reads thin-pool metadata, with their damage.
#include "core/GlobalApp.h"
#include "disk/DriveList.h"
#include "disk/DriveRecords.h"
#include "disk/LvmMetadata.h"
#include "disk/NasSegment.h"
#include "fs/ext_btrfs/BTRFSVol.h"
#include "fs/ext_btrfs/QNAPVol.h"

#include "FakePlatform.h"
#include "MemoryDisk.h"
#include "NasTestDisks.h"
#include "ProgramOutput.h"
#include "TestPaths.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>

namespace {

NasSegment *NewSegment(quint32 members, qint64 start, qint64 size)
{
    return NewNasSegment(0, members, start, size, 2);
}

// A pool user volume as a box's text writes it.
QByteArray PoolLv(const QByteArray &name, int extents, const QByteArray &type, int deviceId)
{
    return name + " {\nid = \"x\"\nsegment_count = 1\nsegment1 {\nstart_extent = 0\nextent_count = "
           + QByteArray::number(extents) + "\ntype = \"" + type + "\"\nthin_pool = \"tp1\"\ntransaction_id = 0\n"
           + "device_id = " + QByteArray::number(deviceId) + "\n}\n}\n";
}

QByteArray LinearLv(const QByteArray &name, int extents, int pvExtent)
{
    return name + " {\nsegment_count = 1\nsegment1 {\nstart_extent = 0\nextent_count = "
           + QByteArray::number(extents) + "\ntype = \"striped\"\nstripe_count = 1\nstripes = [\n\"pv0\", "
           + QByteArray::number(pvExtent) + "\n]\n}\n}\n";
}

QByteArray PoolHead(int extentSize = 4096)
{
    return "vg1 {\nextent_size = " + QByteArray::number(extentSize)
           + "\nphysical_volumes {\npv0 {\ndev_size = 16384\npe_start = 2048\npe_count = 4\n}\n}\n"
             "logical_volumes {\n";
}

// The records as "lvN type dDEVICE +COUNT [m]" joined by "|".
QString Records(const std::vector<QnapPoolLv> &records)
{
    QStringList out;
    for (const QnapPoolLv &r : records)
        out << QStringLiteral("lv%1 %2 d%3 +%4%5")
                   .arg(r.lvNumber)
                   .arg(QString::fromUtf8(r.type))
                   .arg(r.deviceId)
                   .arg(r.extentCount)
                   .arg(r.mixed ? QStringLiteral(" m") : QString());
    return out.join(QLatin1Char('|'));
}

// A disk in memory with an LVM2 label at sector 1 and `text` as its
// metadata (area at byte 4096, text 512 bytes into it).
QByteArray LvmDisk(const QByteArray &text, int bytes)
{
    QByteArray disk(bytes, '\0');
    std::memcpy(disk.data() + 512, "LABELONE", 8);
    std::memcpy(disk.data() + 512 + 24, "LVM2 001", 8);
    Put64(disk, 512 + 104, 4096);
    Put64(disk, 512 + 112, 1 << 20);
    std::memcpy(disk.data() + 4096 + 5, "LVM", 3);
    Put64(disk, 4096 + 24, 4096);
    Put64(disk, 4096 + 32, 1 << 20);
    Put64(disk, 4096 + 40, 512);
    Put64(disk, 4096 + 48, quint64(text.size()));
    std::memcpy(disk.data() + 4096 + 512, text.constData(), size_t(text.size()));
    return disk;
}

// An ext superblock for a file system at `sector`: 1024 blocks of 4 KiB,
// 100 free.
void ExtAt(QByteArray &disk, qint64 sector, const QByteArray &name, const QByteArray &mounted)
{
    const qint64 sb = sector * 512 + 1024;
    if (sb < 0 || sb + 1024 > disk.size())
        return;
    Put32(disk, sb + 4, 1024);
    Put32(disk, sb + 12, 100);
    Put32(disk, sb + 24, 2);
    disk[int(sb) + 56] = char(0x53);
    disk[int(sb) + 57] = char(0xEF);
    std::memcpy(disk.data() + sb + 120, name.constData(), size_t(qMin(16, int(name.size()))));
    std::memcpy(disk.data() + sb + 136, mounted.constData(), size_t(mounted.size()));
}

quint32 Le32At(const QByteArray &b, int at)
{
    quint32 v = 0;
    std::memcpy(&v, b.constData() + at, 4);
    return v;
}

QStringList Names(const std::vector<QnapVolumeEntry> &entries)
{
    QStringList out;
    for (const QnapVolumeEntry &e : entries)
        out << QStringLiteral("%1@%2#%3").arg(e.name).arg(e.startSector).arg(e.volumeNumber);
    return out;
}

} // namespace

class TestQnapPool : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_skip;
    fakes::FakeDiskEnumerator m_disks;
    // From the oracles.
    qint64 m_peStart = 0;
    qint64 m_extent = 0;
    qint64 m_metaRoot = 0;
    QMap<QString, QStringList> m_lvs;          // name -> segtype, size, thin id, first PV extent
    QMap<QString, QList<QList<qint64>>> m_segs; // name -> (first extent in it, first PV extent, extents) each
    QMap<QString, QString> m_thickTypes;       // name -> segtype lvs reads in the thick pool
    QMap<int, QPair<qint64, qint64>> m_thin;   // device -> first data block, block sectors
    QMap<QString, QList<QStringList>> m_ext;   // image -> (name, sector, blocks, free, block size, mounted)

    void Reset()
    {
        FreeNasSegmentList(gApp.QnapSegments);
        gApp.CurrentSegment = nullptr;
        gApp.SynologyVolumeMode = gApp.AsustorVolumeMode = gApp.QnapVolumeMode = gApp.VmImageMode = 0;
    }

    // The records the parser keeps against lvs: every user volume after
    // the first, with its type (as lvs reads it in that pool), its device
    // id (as lvs gives it in the thin pool) and its size in extents.
    void CompareRecords(const QNAPVol &finder, bool thick)
    {
        QStringList expected;
        for (const QString &name : {QStringLiteral("lv2"), QStringLiteral("lv3")}) {
            const QStringList lv = m_lvs.value(name);
            expected << QStringLiteral("%1 %2 d%3 +%4%5")
                            .arg(name, thick ? m_thickTypes.value(name) : lv.value(0), lv.value(2))
                            .arg(lv.value(1).toLongLong() / m_extent)
                            .arg(QString());
        }
        QCOMPARE(Records(finder.PoolRecords()), expected.join(QLatin1Char('|')));
        QCOMPARE(int(finder.TierDataVolumes().size()), 1);
        const LvmVolume &tier = finder.TierDataVolumes().front();
        QCOMPARE(int(tier.lvNumber), 10);
        QCOMPARE(qint64(tier.peStart), m_peStart);
        QCOMPARE(qint64(tier.extentSectors), m_extent);
        // Every segment as lvs --segments lists it.
        const auto segs = m_segs.value(QStringLiteral("tp1_tierdata_0"));
        QCOMPARE(int(tier.segments.size()), segs.size());
        QVERIFY(segs.size() >= 2);
        qint64 extents = 0;
        for (int i = 0; i < segs.size(); ++i) {
            QCOMPARE(tier.segments[size_t(i)].startExtent, segs[i][0]);
            QCOMPARE(qint64(tier.segments[size_t(i)].stripes.at(0).startExtent), segs[i][1]);
            QCOMPARE(tier.segments[size_t(i)].extentCount, segs[i][2]);
            extents += segs[i][2];
        }
        QCOMPARE(extents, m_lvs.value(QStringLiteral("tp1_tierdata_0")).value(1).toLongLong() / m_extent);
        QCOMPARE(int(tier.found), 1);
        QCOMPARE(int(finder.PoolMetadataVolumes().size()), 1);
        QCOMPARE(qint64(finder.PoolMetadataVolumes().front().segments.at(0).stripes.at(0).startExtent),
                 m_lvs.value(QStringLiteral("tp1_tmeta")).value(3).toLongLong());
    }

    // The entries of `image` against dumpe2fs, in the order expected.txt
    // lists them.
    void CompareEntries(const std::vector<QnapVolumeEntry> &entries, const QString &image, const QStringList &names,
                        qint64 base, const QString &pv)
    {
        QStringList got;
        for (const QnapVolumeEntry &e : entries)
            got << e.name;
        QCOMPARE(got, names);
        for (const QnapVolumeEntry &e : entries) {
            const auto ext = m_ext.value(image);
            const auto it = std::find_if(ext.begin(), ext.end(), [&e](const QStringList &x) { return x[0] == e.name; });
            QVERIFY(it != ext.end());
            const qint64 blocks = (*it)[2].toLongLong(), freeBlocks = (*it)[3].toLongLong(), bs = (*it)[4].toLongLong();
            QCOMPARE(int(e.kind), int(DriveKindLinuxVolume));
            QCOMPARE(e.startSector, (*it)[1].toLongLong() - 2048 + base);
            QCOMPARE(e.totalBytes, blocks * bs);
            QCOMPARE(e.usedBytes, (blocks - freeBlocks) * bs);
            QCOMPARE(e.physicalVolume, pv);
        }
    }

    // The disk sector where lvs puts volume `name`'s first extent.
    qint64 DiskSectorOf(const QString &name) const
    {
        return 2048 + m_peStart + m_lvs.value(name).value(3).toLongLong() * m_extent;
    }

    // The disk sector of 512-byte sector `sector` of volume `name`, through
    // the segment lvs --segments puts it in; -1 when none holds it.
    qint64 DiskSectorIn(const QString &name, qint64 sector) const
    {
        for (const QList<qint64> &s : m_segs.value(name)) {
            if (sector >= s[0] * m_extent && sector < (s[0] + s[2]) * m_extent)
                return 2048 + m_peStart + s[1] * m_extent + sector - s[0] * m_extent;
        }
        return -1;
    }

    // The finder over the one-member set of disk `index`, its data at
    // sector 2048.
    bool FindOnDisk(QNAPVol &finder, int index)
    {
        NasSegment *s = NewSegment(1, 2048, 81920);
        s->Members[0].Disk = index;
        gApp.QnapSegments = s;
        finder.InitFromQnapSegments();
        return finder.FindPoolVolumes();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QString error;
        if (!RunNasFixture(QStringLiteral("make_qnap_pool.sh"), m_dir.path(), &m_skip, &error)) {
            QVERIFY2(error.isEmpty(), qPrintable(error));
            return;
        }
        for (const QStringList &w : FactLines(m_dir.filePath(QStringLiteral("expected.txt")))) {
            if (w[0] == QLatin1String("pe_start"))
                m_peStart = w[1].toLongLong();
            else if (w[0] == QLatin1String("extent_size"))
                m_extent = w[1].toLongLong();
            else if (w[0] == QLatin1String("lv"))
                m_lvs[w[1]] = w.mid(2);
            else if (w[0] == QLatin1String("seg"))
                m_segs[w[1]] << QList<qint64>{w[2].toLongLong(), w[3].toLongLong(), w[4].toLongLong()};
            else if (w[0] == QLatin1String("thick_lv"))
                m_thickTypes[w[1]] = w[2];
            else if (w[0] == QLatin1String("thin"))
                m_thin[w[1].toInt()] = {w[2].toLongLong(), w[3].toLongLong()};
            else if (w[0] == QLatin1String("meta"))
                m_metaRoot = w[1].toLongLong();
            else if (w[0] == QLatin1String("ext"))
                m_ext[w[1]] << w.mid(2);
        }
        QVERIFY(m_peStart > 0 && m_extent > 0 && m_metaRoot > 0);
        QCOMPARE(m_thin.size(), 2);
        QCOMPARE(m_ext.value(QStringLiteral("qthick.img")).size(), 3);
        m_disks.nodes[0] = m_disks.nodes[1] = m_dir.filePath(QStringLiteral("qthick.img"));
        m_disks.nodes[2] = m_disks.nodes[3] = m_dir.filePath(QStringLiteral("qthin.img"));
        platform::SetDisks(&m_disks);
    }

    void cleanupTestCase()
    {
        Reset();
        platform::SetDisks(nullptr);
    }

    void cleanup() { Reset(); }

    // Every user volume thick: the tier data's ext volume, then one at the
    // running sum of each thick volume's extent count (the last in the tier
    // data's second segment), named and sized as dumpe2fs says; no pool
    // metadata is read.
    void thickPool_data() { NasMemberRows(); }
    void thickPool()
    {
        if (!m_skip.isEmpty())
            QSKIP(qPrintable(m_skip));
        QFETCH(int, members);
        gApp.QnapSegments = NewSegment(quint32(members), 2048, 81920);
        gApp.SynologyVolumeMode = gApp.AsustorVolumeMode = 1;
        QNAPVol finder;
        finder.InitFromQnapSegments();
        QVERIFY(finder.FindPoolVolumes());
        QCOMPARE(int(gApp.QnapVolumeMode), members > 1 ? 1 : 0);
        QCOMPARE(int(gApp.SynologyVolumeMode) + int(gApp.AsustorVolumeMode), 0);
        CompareRecords(finder, true);
        QCOMPARE(m_thickTypes.value(QStringLiteral("lv2")), QStringLiteral("thick"));
        CompareEntries(finder.Entries(), QStringLiteral("qthick.img"),
                       {QStringLiteral("tier"), QStringLiteral("thick2"), QStringLiteral("thick3")},
                       members > 1 ? 0 : 2048, members > 1 ? QStringLiteral("pv0") : QString());
        QVERIFY(finder.ThinRoots().empty());
        QCOMPARE(finder.ProbeCount(), quint64(3));
        QCOMPARE(finder.Faults(), QStringList());
    }

    // The thin pool of thin_restore's metadata. Its values are not where
    // the first reading looks (each device's tree root lies among the
    // root node's values, after its keys): that reading finds roots but no
    // start, and the mapping trees are walked instead, from an internal
    // root through the device trees to each device's lowest virtual block.
    // The ext volumes lie where thin_dump's mapping puts that block in the
    // pool's data volume (device 3's in the second of its segments), and
    // are listed named and sized as dumpe2fs says.
    void thinPool()
    {
        if (!m_skip.isEmpty())
            QSKIP(qPrintable(m_skip));
        QNAPVol finder;
        QVERIFY(FindOnDisk(finder, 2));
        CompareRecords(finder, false);
        QCOMPARE(m_lvs.value(QStringLiteral("lv2")).value(0), QStringLiteral("thin"));
        QCOMPARE(int(finder.ThinRoots().size()), 2);
        QVERIFY(finder.ThinVolumeStarts().empty());

        QCOMPARE(m_segs.value(QStringLiteral("tp1_tdata")).size(), 2);
        QStringList mappings, expected;
        for (const ThinMapping &m : finder.ThinMappings())
            mappings << QStringLiteral("d%1 v%2 b%3 @%4")
                            .arg(m.deviceId)
                            .arg(m.virtualBlock)
                            .arg(m.dataBlock)
                            .arg(m.sector);
        for (auto it = m_thin.cbegin(); it != m_thin.cend(); ++it)
            expected << QStringLiteral("d%1 v0 b%2 @%3")
                            .arg(it.key())
                            .arg(it->first)
                            .arg(DiskSectorIn(QStringLiteral("tp1_tdata"), it->first * it->second));
        QCOMPARE(mappings, expected);
        CompareEntries(finder.Entries(), QStringLiteral("qthin.img"),
                       {QStringLiteral("tier"), QStringLiteral("thin2"), QStringLiteral("thin3")}, 2048, QString());
        QStringList numbers;
        for (const QnapVolumeEntry &e : finder.Entries())
            numbers << QString::number(e.volumeNumber);
        QCOMPARE(numbers, (QStringList{"2", "3", "4"}));
        // The tools' own metadata: every checksum holds.
        QCOMPARE(finder.Faults(), QStringList());
    }

    // thin_restore's metadata with its data-mapping root (an internal
    // node over two leaves) damaged: the walk ends without a thin volume,
    // the tier data's alone is listed, and nothing loops.
    // Without a data volume the pool's first tier holds its data: the
    // blocks are counted from the tier's start, where nothing else lies.
    void damagedMappingTrees_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("more entries than the node holds") << "entries";
        QTest::newRow("child outside the metadata volume") << "outside";
        QTest::newRow("node pointing to itself") << "loop";
        QTest::newRow("not its own block number") << "blocknr";
        QTest::newRow("no data volume: blocks from the first tier") << "no data";
    }
    void damagedMappingTrees()
    {
        if (!m_skip.isEmpty())
            QSKIP(qPrintable(m_skip));
        QFETCH(QString, damage);
        const QString path = m_dir.filePath(QStringLiteral("damaged.img"));
        QFile::remove(path);
        QVERIFY(QFile::copy(m_disks.nodes[2], path));
        QFile disk(path);
        QVERIFY(disk.open(QIODevice::ReadWrite));
        const qint64 meta = DiskSectorOf(QStringLiteral("tp1_tmeta")) * 512;
        const qint64 root = meta + m_metaRoot * 4096;
        QVERIFY(disk.seek(root));
        QByteArray node = disk.read(4096);
        QCOMPARE(Le32At(node, 4), quint32(1)); // internal
        const quint32 maxEntries = Le32At(node, 20);
        const int firstChild = 32 + int(maxEntries) * 8;
        if (damage == QLatin1String("no data")) {
            QVERIFY(disk.seek(0));
            QByteArray head = disk.read(4 << 20);
            QVERIFY(head.contains("tp1_tdata {"));
            head.replace("tp1_tdata {", "tp1_xdata {");
            QVERIFY(disk.seek(0));
            QCOMPARE(disk.write(head), qint64(head.size()));
        } else if (damage == QLatin1String("entries")) {
            Put32(node, 16, maxEntries + 1);
        }
        if (damage == QLatin1String("outside"))
            Put64(node, firstChild, quint64(m_lvs.value(QStringLiteral("tp1_tmeta")).value(1).toLongLong() / 8));
        else if (damage == QLatin1String("loop"))
            Put64(node, firstChild, quint64(m_metaRoot));
        else if (damage == QLatin1String("blocknr"))
            Put64(node, 8, quint64(m_metaRoot) + 1);
        QVERIFY(disk.seek(root));
        QCOMPARE(disk.write(node), qint64(4096));
        disk.close();
        m_disks.nodes[4] = path;

        QNAPVol finder;
        QVERIFY(FindOnDisk(finder, 4));
        const QString tier = m_ext.value(QStringLiteral("qthin.img")).value(0).value(1);
        QStringList mappings, expected;
        for (const ThinMapping &m : finder.ThinMappings())
            mappings << QStringLiteral("d%1@%2").arg(m.deviceId).arg(m.sector);
        if (damage == QLatin1String("no data")) {
            for (auto it = m_thin.cbegin(); it != m_thin.cend(); ++it)
                expected << QStringLiteral("d%1@%2").arg(it.key()).arg(tier.toLongLong() + it->first * it->second);
        }
        QCOMPARE(mappings, expected);
        QCOMPARE(Names(finder.Entries()), QStringList{QStringLiteral("tier@%1#2").arg(tier)});
        QCOMPARE(finder.ProbeCount(), quint64(1 + expected.size()));
        m_disks.nodes.remove(4);
    }

    // Checksums of the LVM2 text, the thin-pool superblock and a mapping
    // node that fail while what they cover still holds together: one
    // sentence each, and every volume is still found where it lies.
    void checksumsSaidAndStillRead_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("said");
        QTest::newRow("LVM2 text") << "text" << "LVM2 metadata text";
        QTest::newRow("thin-pool superblock") << "superblock" << "thin-pool superblock at metadata block 0";
        QTest::newRow("mapping-tree root node") << "node" << "thin-pool mapping-tree node at metadata block";
    }
    void checksumsSaidAndStillRead()
    {
        if (!m_skip.isEmpty())
            QSKIP(qPrintable(m_skip));
        QFETCH(QString, damage);
        QFETCH(QString, said);
        const QString path = m_dir.filePath(QStringLiteral("checksum.img"));
        QFile::remove(path);
        QVERIFY(QFile::copy(m_disks.nodes[2], path));
        QFile disk(path);
        QVERIFY(disk.open(QIODevice::ReadWrite));
        const qint64 meta = DiskSectorOf(QStringLiteral("tp1_tmeta")) * 512;
        qint64 at = 0;
        if (damage == QLatin1String("text")) {
            // A volume's id: the text still says the same of the pool.
            QVERIFY(disk.seek(0));
            const QByteArray head = disk.read(4 << 20);
            at = head.indexOf("id = \"lv2");
            QVERIFY(at > 0);
            at += 8;
        } else if (damage == QLatin1String("superblock")) {
            at = meta + 2000; // past the superblock's fields
        } else {
            QVERIFY(disk.seek(meta + m_metaRoot * 4096));
            const QByteArray node = disk.read(4096);
            QVERIFY(Le32At(node, 16) < Le32At(node, 20));
            at = meta + m_metaRoot * 4096 + 32 + 8 * qint64(Le32At(node, 16)); // a key slot past the entries
        }
        QVERIFY(disk.seek(at));
        const char byte = disk.read(1).at(0);
        QVERIFY(disk.seek(at));
        QCOMPARE(disk.write(QByteArray(1, char(byte ^ 0x20))), qint64(1));
        disk.close();
        m_disks.nodes[4] = path;

        QNAPVol finder;
        QVERIFY(FindOnDisk(finder, 4));
        QCOMPARE(finder.Faults().size(), 1);
        QVERIFY2(finder.Faults()[0].contains(said) && finder.Faults()[0].contains(QLatin1String("fails its checksum")),
                 qPrintable(finder.Faults()[0]));
        CompareEntries(finder.Entries(), QStringLiteral("qthin.img"),
                       {QStringLiteral("tier"), QStringLiteral("thin2"), QStringLiteral("thin3")}, 2048, QString());
        m_disks.nodes.remove(4);
    }

    // The drive-list services ask the installed finder: each build gives
    // the pool's volumes once; a set without a label gives none.
    void driveListServices()
    {
        if (!m_skip.isEmpty())
            QSKIP(qPrintable(m_skip));
        InstallNasVolumeFinder();
        gApp.QnapSegments = NewSegment(1, 2048, 81920);
        DriveListServices services;
        for (int build = 0; build < 2; ++build)
            QCOMPARE(int(services.FindNasVolumes(2).size()), 3);
        gApp.QnapSegments->Members[0].Start = 0;
        QVERIFY(services.FindNasVolumes(2).empty());
        RemoveNasVolumeFinder();
        gApp.QnapSegments->Members[0].Start = 2048;
        QVERIFY(services.FindNasVolumes(2).empty());
    }

    // list_drives --disk over a three-disk QNAP RAID 5 holding the thick
    // or the thin pool: the tier data's and the thick or thin volumes as
    // "QNAP Disk" drives at their NAS-space sectors, sized as dumpe2fs says
    // (the thin ones where thin_dump's mapping puts them).
    void listDrivesEndToEnd_data()
    {
        QTest::addColumn<QString>("pool");
        QTest::newRow("thick") << "thick";
        QTest::newRow("thin") << "thin";
    }
    void listDrivesEndToEnd()
    {
        QFETCH(QString, pool);
        if (!m_skip.isEmpty())
            QSKIP(qPrintable(m_skip));
        const QString tool = qEnvironmentVariable("SX_LIST_DRIVES");
        if (tool.isEmpty())
            QSKIP("list_drives is not built (SX_BENCH off)");
        const QString raid = m_dir.filePath(QStringLiteral("raid_") + pool);
        int code = -1;
        QString err;
        RunProgram(QStringLiteral("python3"),
                   {FixtureScript(QStringLiteral("make_nas_raid.py")), raid, QStringLiteral("--qnap-pv"),
                    m_dir.filePath(pool + QStringLiteral("_pv.img"))},
                   &code, &err);
        QVERIFY2(code == 0, qPrintable(err));
        QStringList args;
        for (int k = 0; k < 3; ++k)
            args << QStringLiteral("--disk") << QStringLiteral("%1/qnap_pool_d%2.img").arg(raid).arg(k);
        const QString out = RunProgram(tool, args, &code, &err);
        QVERIFY2(code == 0, qPrintable(err));
        QStringList got;
        for (const QString &line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QStringList f = line.split(QLatin1Char('\t'));
            if (f.value(3) == QLatin1String("QNAP Disk"))
                got << QStringLiteral("%1 %2 %3 %4").arg(f.value(2), f.value(5), f.value(6), f.value(9));
        }
        QStringList expected;
        for (const QStringList &e : m_ext.value(QStringLiteral("q%1.img").arg(pool)))
            expected << QStringLiteral("%1 %2 %3 EXTx")
                            .arg(e[0])
                            .arg(e[1].toLongLong() - 2048)
                            .arg(e[2].toLongLong() * e[4].toLongLong() / 512);
        QCOMPARE(got, expected);
    }

    void parser_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("records");
        QTest::addColumn<QString>("tierData"); // numbers of the tier-data, metadata and data volumes
        const QByteArray head = PoolHead();
        const QByteArray tail = "}\n}\n";
        QTest::newRow("first lv makes no record")
            << head + PoolLv("lv1", 2, "thin", 1) + PoolLv("lv2", 3, "thin", 2) + tail << "lv2 thin d2 +3" << "";
        QTest::newRow("tier data and metadata numbers")
            << head + LinearLv("tp1_tierdata_0", 4, 0) + LinearLv("tp2_tierdata_1", 4, 4) + LinearLv("tp1_tmeta", 1, 8)
                   + LinearLv("tp1_tdata", 4, 9) + tail
            << "" << "t10 t21 m1 d1";
        QTest::newRow("thin and thick: every record mixed")
            << head + PoolLv("lv1", 1, "thin", 1) + PoolLv("lv2", 1, "thick", 2) + PoolLv("lv3", 1, "thin", 3) + tail
            << "lv2 thick d2 +1 m|lv3 thin d3 +1 m" << "";
        QTest::newRow("before the section: ignored")
            << QByteArray("lv0 {\n") + PoolLv("lv5", 1, "thin", 5) + head + PoolLv("lv1", 1, "thin", 1)
                   + PoolLv("lv2", 1, "thin", 2) + tail
            << "lv2 thin d2 +1" << "";
        QTest::newRow("capital LV, number after it")
            << head + PoolLv("LV1", 1, "thin", 1) + PoolLv("Lv7", 1, "thin", 7) + tail << "lv7 thin d7 +1" << "";
        QTest::newRow("two segments: the last one's values")
            << head + PoolLv("lv1", 1, "thin", 1)
                   + "lv2 {\nsegment_count = 2\nsegment1 {\nstart_extent = 0\nextent_count = 4\ntype = \"thick\"\n"
                     "a = 1\nb = 2\ndevice_id = 4\n}\nsegment2 {\nstart_extent = 4\nextent_count = 6\ntype = \"thick\"\n"
                     "a = 1\nb = 2\ndevice_id = 5\n}\n}\n"
                   + tail
            << "lv2 thick d5 +6" << "";
        QTest::newRow("huge numbers")
            << head + PoolLv("lv1", 1, "thin", 1)
                   + PoolLv("lv99999999999999999999", 2147483647, "thin", 0).replace("device_id = 0",
                                                                                    "device_id = 99999999999999999999")
                   + tail
            << "lv0 thin d0 +2147483647" << "";
        QTest::newRow("device id missing at its place")
            << head + PoolLv("lv1", 1, "thin", 1)
                   + QByteArray("lv2 {\nsegment_count = 1\nsegment1 {\nstart_extent = 0\nextent_count = 2\n"
                                "type = \"thin\"\ndevice_id = 9\n}\n}\n")
                   + tail
            << "lv2 thin d0 +2" << "";
        QTest::newRow("text ends inside a segment")
            << head + PoolLv("lv1", 1, "thin", 1) + "lv2 {\nsegment_count = 1\nsegment1 {\nstart_extent = 3\n"
            << "lv2  d0 +0" << "";
        // LVM2's footer repeats the command that wrote the text, with the
        // braces of its --config argument.
        QTest::newRow("footer after the group: no volume")
            << head + PoolLv("lv1", 2, "thin", 1) + PoolLv("lv2", 3, "thin", 2) + tail
                   + "# Generated by LVM2\ncontents = \"Text Format Volume Group\"\n"
                     "description = \"Write from lvcreate -n lv3 vg1 --config 'devices { filter = [ \\\"a|^/dev/sdb$|\\\" ] }\n"
                     "backup { backup = 0 }'.\"\ncreation_host = \"lv4 {\"\n"
            << "lv2 thin d2 +3" << "";
    }
    void parser()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, records);
        QFETCH(QString, tierData);
        const QnapPoolMetadata pool = ParsePoolMetadata(text);
        QCOMPARE(Records(pool.records), records);
        QStringList numbers;
        for (const LvmVolume &v : pool.tierData)
            numbers << QStringLiteral("t%1").arg(v.lvNumber);
        for (const LvmVolume &v : pool.poolMetadata)
            numbers << QStringLiteral("m%1").arg(v.lvNumber);
        for (const LvmVolume &v : pool.poolData)
            numbers << QStringLiteral("d%1").arg(v.lvNumber);
        QCOMPARE(numbers.join(QLatin1Char(' ')), tierData);
    }

    // Pools in memory laid out as the finder reads thin-pool metadata:
    // tier data at 512-byte sector 2048 (ext "tier"), the metadata volume at
    // 14336 (superblock, data-mapping root block 1, the device roots 8
    // sectors behind it, device nodes), thin volumes found backwards from
    // where their neighbour's smallest value points.
    void memoryPools_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<int>("probes");
        QTest::addColumn<int>("units");
        QTest::newRow("thin pool") << "thin"
                                   << QStringList{"tier@2048#2", "thin3@3072#3", "thin4@2560#4"} << 5 << 1;
        // From 3072 down to 0, then from 1536 (no entry 3) down to 512.
        QTest::newRow("last mounted elsewhere: not listed") << "elsewhere" << QStringList{"tier@2048#2"} << 7 << 1;
        QTest::newRow("a thin record without a device value: no search")
            << "no value" << QStringList{"tier@2048#2", "thin3@3072#3"} << 2 << 1;
        QTest::newRow("device nodes whose counts never match") << "no node" << QStringList{"tier@2048#2"} << 1 << 1;
        QTest::newRow("at most 8192 backward probes")
            << "far" << QStringList{"tier@2048#2", "thin3@3072#3"} << 2 + 8192 << 1;
        QTest::newRow("start at 0: no search") << "zero" << QStringList{} << 1 << 1;
        QTest::newRow("roots past the disk") << "past" << QStringList{"tier@2048#2"} << 1 << 1;
        QTest::newRow("mixed: after a thick neighbour")
            << "mixed" << QStringList{"tier@2048#2", "thick3@6144#3", "thin4@2560#4"} << 8 << 1;
        QTest::newRow("one user record: the tier data alone") << "one" << QStringList{"tier@2048#0"} << 1 << 1;
        QTest::newRow("no thin-pool superblock") << "no super" << QStringList{"tier@2048#2"} << 1 << 1;
        // The same pool on 4 KiB sectors: the metadata's sector steps count in
        // them, so lv3's search starts at 576 and its next step falls below 0.
        QTest::newRow("thin pool on 4 KiB sectors") << "thin" << QStringList{"tier@256#2", "thin3@384#3"} << 3 << 8;
    }
    void memoryPools()
    {
        QFETCH(QString, shape);
        QFETCH(QStringList, entries);
        QFETCH(int, probes);
        QFETCH(int, units);
        const qint64 unit = qint64(units) * 512; // the source's sector, in which the metadata's steps count
        const bool mixed = shape == QLatin1String("mixed");
        QByteArray text = PoolHead() + LinearLv("tp1_tierdata_0", 1, 0) + LinearLv("tp1_tmeta", 1, 3)
                          + PoolLv("lv1", 1, "thin", 1) + PoolLv("lv2", 1, mixed ? "thick" : "thin", 2);
        if (shape != QLatin1String("one"))
            text += PoolLv("lv3", 1, "thin", 3) + PoolLv("lv4", 1, "thin", 4);
        text += "}\n}\n";
        QByteArray disk = LvmDisk(text, 8 << 20);
        // The tier data's volume needs no mount path, and without one the
        // backward searches pass over it.
        if (shape != QLatin1String("zero"))
            ExtAt(disk, 2048, "tier", "");

        // Byte places: the metadata volume at 512-byte sector 14336, its
        // blocks 4 KiB each (block = value x extent size / sector bytes).
        const qint64 meta = (2048 + 3 * 4096) * 512;
        const quint32 records = shape == QLatin1String("one") ? 1 : 3;
        if (shape != QLatin1String("no super"))
            Put32(disk, meta + 32, 27022010);
        Put64(disk, meta + 320, 1);                          // the data-mapping root: block 1
        Put32(disk, meta + 4096 + 16, records);
        const quint64 root = shape == QLatin1String("past") ? quint64(1) << 40 : 3;
        const qint64 roots = meta + 4096 + 8 * unit;         // 8 sectors behind the root
        for (int i = 0; i < 3; ++i)
            Put64(disk, roots + 16 + 8 * i, root);           // every record's device root: block 3
        const qint64 node = meta + 3 * 4096;
        if (shape != QLatin1String("no node")) {
            Put32(disk, node + 16, records);
            Put32(disk, node + 24, shape == QLatin1String("no value") ? 3900 : 8); // lv3's past the block
        }
        // The values, 2 sectors into the node: lv2 2, lv3 3 (or far away),
        // lv4 5; P = B + 512 x value in 512-byte sectors.
        const qint64 values = node + 2 * unit;
        const bool zero = shape == QLatin1String("zero");
        Put64(disk, values + 256, zero ? 0 : 2);
        Put64(disk, values + 264, zero ? 0 : shape == QLatin1String("far") ? 20000 : 3);
        Put64(disk, values + 272, zero ? 0 : 5);
        ExtAt(disk, 3072, "thin3", shape == QLatin1String("elsewhere") ? "/mnt/elsewhere" : "/share/CACHEDEV2_DATA");
        // lv3's search starts at 3072 + 1536 and finds this one two steps back.
        ExtAt(disk, 3072 + 1536 - 2048, "thin4", "/share/CACHEDEV3_DATA");
        if (mixed)
            ExtAt(disk, 2048 + 4096, "thick3", "/share/CACHEDEV2_DATA");

        MemoryDisk memory;
        memory.bytes = disk;
        memory.sectorBytes = quint32(unit);
        ScopedMemoryDisk scoped(&memory);
        gApp.QnapSegments = NewSegment(1, 0, 16384 / units);
        gApp.QnapSegments->SectorUnits = quint8(units);
        QNAPVol finder;
        finder.InitFromQnapSegments();
        QVERIFY(finder.FindPoolVolumes());
        QCOMPARE(Names(finder.Entries()), entries);
        QCOMPARE(finder.ProbeCount(), quint64(probes));
        QVERIFY(memory.reads < 8192 + 64);
    }

    // Damage around the LVM2 text: no label, no header, a text past its
    // area: false or no volumes, and nothing shown.
    void damagedLabel_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("found");
        QTest::newRow("no label") << "label" << false;
        QTest::newRow("header of another area") << "header" << false;
        QTest::newRow("text size past the area") << "size" << true;
        QTest::newRow("member missing") << "member" << false;
    }
    void damagedLabel()
    {
        QFETCH(QString, damage);
        QFETCH(bool, found);
        QByteArray disk = LvmDisk(PoolHead() + LinearLv("tp1_tierdata_0", 1, 0) + "}\n}\n", 1 << 20);
        ExtAt(disk, 2048, "tier", "/share/CACHEDEV1_DATA");
        if (damage == QLatin1String("label"))
            disk[512] = 'X';
        else if (damage == QLatin1String("header"))
            Put64(disk, 4096 + 24, 8192);
        else if (damage == QLatin1String("size"))
            Put64(disk, 4096 + 48, quint64(1) << 62);
        MemoryDisk memory;
        memory.bytes = disk;
        ScopedMemoryDisk scoped(&memory);
        gApp.QnapSegments = NewSegment(1, 0, 2048);
        if (damage == QLatin1String("member"))
            gApp.QnapSegments->Members[0].Disk = -1;
        QNAPVol finder;
        finder.InitFromQnapSegments();
        QCOMPARE(finder.FindPoolVolumes(), found);
        QVERIFY(finder.Entries().empty());
        QVERIFY(finder.ListVolumes(2).empty());
    }
};

QTEST_GUILESS_MAIN(TestQnapPool)
#include "tst_qnap_pool.moc"
