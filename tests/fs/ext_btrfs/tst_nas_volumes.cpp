// The NAS volume finder: LVM2 metadata and BTRFS/ext probes over disks made
// by lvm2, btrfs-progs and e2fsprogs (checked against lvs, vgcfgbackup,
// pvs, dump-tree, dump-super and dumpe2fs), the positional metadata parser,
// the ordering of the arrays and the tree walks over damaged memory disks.
#include "core/GlobalApp.h"
#include "disk/DriveList.h"
#include "disk/DriveRecords.h"
#include "disk/LvmMetadata.h"
#include "disk/NasSegment.h"
#include "fs/ext_btrfs/BTRFSVol.h"

#include "FakePlatform.h"
#include "MemoryDisk.h"
#include "NasTestDisks.h"
#include "TestPaths.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <memory>

namespace {

// The volumes as one line each: "lv<N> x<extent> pe<pe_start> [start+count type
// xstripes: pv@extent ...] ...".
QString Describe(const std::vector<LvmVolume> &volumes)
{
    // The parser and lvmDamage tests compare one string for a whole parse result, so a changed
    // field, a lost segment or an extra volume fails the same check. An empty list gives an empty
    // string.
    QStringList out;
    for (const LvmVolume &v : volumes) {
        QString line = QStringLiteral("lv%1 x%2 pe%3").arg(v.lvNumber).arg(v.extentSectors).arg(v.peStart);
        for (const LvmSegment &s : v.segments) {
            // A type that was never read prints as nothing and leaves two spaces, as in "[3+0
            // x0:]". The expected strings in parser_data depend on that spacing.
            line += QStringLiteral(" [%1+%2 %3 x%4:").arg(s.startExtent).arg(s.extentCount)
                        .arg(QString::fromUtf8(s.type)).arg(s.stripeCount);
            // The stated stripe count and the stripes really read are printed separately, so a
            // disagreement stays visible: "x1000000000: pv0@5" is a huge count with one stripe
            // behind it.
            for (const LvmStripe &st : s.stripes)
                line += QStringLiteral(" %1@%2").arg(QString::fromUtf8(st.physicalVolume)).arg(st.startExtent);
            line += QLatin1Char(']');
        }
        out << line;
    }
    return out.join(QLatin1Char('|'));
}

// Builds one well-formed segment block with stripe_count directly before the stripes list, the
// order the parser expects. The stripe lines go in verbatim, so callers supply quotes and commas,
// and `stripes` is not checked against the number of lines, which lets a row state a false count.
QByteArray Segment(int number, int start, int count, const QString &type, int stripes, const QStringList &lines)
{
    QString s = QStringLiteral("segment%1 {\nstart_extent = %2\nextent_count = %3\ntype = \"%4\"\nstripe_count = %5\n"
                               "stripes = [\n")
                    .arg(number).arg(start).arg(count).arg(type).arg(stripes);
    s += lines.join(QLatin1Char('\n')) + QStringLiteral("\n]\n}\n");
    return s.toUtf8();
}

// A hand-made BTRFS file system in memory: the system chunk maps the chunk
// tree's logical range to another physical place, the chunk tree maps the
// root tree's; the root tree is one leaf (or an internal node over two).
struct SynthBtrfs
{
    // The logical address lies far beyond the 256 KiB image, so a reader that uses it as a disk
    // position without going through the chunk mapping cannot find the chunk tree.
    static constexpr quint64 kSysLogical = 0x400000, kSysPhysical = 0x20000;
    // The tests place nodes at offsets 0, 0x2000 and 0x4000 of this range, which land at 0x30000,
    // 0x32000 and 0x34000 of the image. With 4096-byte nodes they neither overlap nor reach the
    // end.
    static constexpr quint64 kDataLogical = 0x800000, kDataPhysical = 0x30000;
    static constexpr quint32 kNode = 4096;
    QByteArray disk = QByteArray(0x40000, '\0');

    // Writes only the superblock fields these tests need: its own address, the magic, the roots of
    // the root tree and chunk tree, total and used bytes, and the node size. Everything else,
    // checksums included, stays zero.
    void Super(quint32 nodeSize, quint64 rootLogical)
    {
        const int sb = 0x10000;
        Put64(disk, sb + 48, 0x10000);
        std::memcpy(disk.data() + sb + 64, "_BHRfS_M", 8);
        Put64(disk, sb + 80, rootLogical);
        Put64(disk, sb + 88, kSysLogical);
        // btrfsTrees expects these two values, total 0x40000 and used 0x8000, in each entry it
        // finds.
        Put64(disk, sb + 112, 0x40000);
        Put64(disk, sb + 120, 0x8000);
        Put32(disk, sb + 148, nodeSize);
        Put32(disk, sb + 152, nodeSize);
    }
    // A system chunk entry at byte `at` of the array: key (256, type, logical),
    // a chunk of one stripe.
    void SystemEntry(int at, quint8 type, quint64 logical, quint64 physical)
    {
        // The array of system chunks starts 0x32B bytes into the superblock. An entry is a 17-byte
        // key, a 48-byte chunk and one 32-byte stripe, 97 bytes in all, so a second entry belongs
        // at `at` = 97.
        const int p = 0x10000 + 0x32B + at;
        Put64(disk, p, 256);
        disk[p + 8] = char(type);
        Put64(disk, p + 9, logical);
        Put64(disk, p + 17, 0x100000);
        Put16(disk, p + 17 + 44, 1);
        Put64(disk, p + 17 + 48 + 8, physical);
        // The array size is set to the end of the entry just written, so entries must be added in
        // ascending order; writing an earlier one last would cut off those behind it.
        Put32(disk, 0x10000 + 160, quint32(at + 17 + 48 + 32));
    }
    void Header(int node, quint64 own, quint32 items, quint8 level)
    {
        // A node records its own logical address, its item count and its level; level 0 is a leaf
        // and anything higher holds pointers to children.
        Put64(disk, node + 48, own);
        Put32(disk, node + 96, items);
        disk[node + 100] = char(level);
    }
    // Item `i` of the leaf at `node`, its data at `dataOffset` (from the
    // header's end).
    void Item(int node, int i, quint64 objectId, quint8 type, quint64 offset, quint32 dataOffset, quint32 size)
    {
        // Item headers of 25 bytes follow the 101-byte node header, so item 1 starts at node +
        // 126. Data offsets count from the end of the node header, which is why callers add 101
        // again when they fill in the data.
        const int p = node + 101 + i * 25;
        Put64(disk, p, objectId);
        disk[p + 8] = char(type);
        Put64(disk, p + 9, offset);
        Put32(disk, p + 17, dataOffset);
        Put32(disk, p + 21, size);
    }
    void ChunkLeaf()
    {
        const int node = int(kSysPhysical);
        Header(node, kSysLogical, 1, 0);
        // The data size 80 is a 48-byte chunk plus one 32-byte stripe. The key's offset is the
        // logical start of the range being mapped, and the stripe below holds its physical place.
        Item(node, 0, 256, 228, kDataLogical, 2000, 80);
        const int d = node + 101 + 2000;
        Put64(disk, d, 0x100000);
        Put16(disk, d + 44, 1);
        Put64(disk, d + 48 + 8, kDataPhysical);
    }
    // A leaf at logical `logical` with the back reference of 256 (parent
    // `parent`) named `name` and, when `bytenr` is not 0, its root item.
    void RootLeaf(quint64 logical, quint64 parent, const QByteArray &name, quint64 bytenr)
    {
        // Applies the chunk mapping by hand: logical 0x802000 becomes image offset 0x32000.
        const int node = int(kDataPhysical + (logical - kDataLogical));
        // The item count decides whether the root item exists for a reader. With `bytenr` 0 the
        // second item is still written below, but the count of 1 leaves it outside the leaf.
        Header(node, logical, bytenr ? 2 : 1, 0);
        // The back reference is 18 fixed bytes, the last two being the name length, followed by
        // the name. Its data starts at 3000 and the root item's at 3400, so a name may take at
        // most 382 bytes.
        Item(node, 0, 256, 144, parent, 3000, quint32(18 + name.size()));
        const int r = node + 101 + 3000;
        Put16(disk, r + 16, quint16(name.size()));
        std::memcpy(disk.data() + r + 18, name.constData(), size_t(name.size()));
        Item(node, 1, 256, 132, 0, 3400, 439);
        Put64(disk, node + 101 + 3400 + 176, bytenr);
    }
    void Pointer(quint64 logical, int i, quint64 child)
    {
        // Pointers are 33 bytes each and the child address follows a 17-byte key. The key stays
        // zero, so only the addresses lead from node to node.
        const int node = int(kDataPhysical + (logical - kDataLogical));
        Put64(disk, node + 101 + i * 33 + 17, child);
    }
    int At(quint64 logical) const { return int(kDataPhysical + (logical - kDataLogical)); }
};

// An ext superblock with `blocks` blocks of 1024 << logBlock bytes.
QByteArray ExtDisk(quint32 blocks, quint32 freeBlocks, quint32 logBlock, const QByteArray &mounted)
{
    // The image ends at 64 KiB, just where a BTRFS superblock would begin, so a volume made from
    // it can only be recognised by its ext superblock at byte 1024.
    QByteArray disk(65536, '\0');
    const int sb = 1024;
    Put32(disk, sb + 4, blocks);
    Put32(disk, sb + 12, freeBlocks);
    Put32(disk, sb + 24, logBlock);
    // The magic number 0xEF53 is stored little-endian, low byte first.
    disk[sb + 56] = char(0x53);
    disk[sb + 57] = char(0xEF);
    // No terminator is copied; the zero fill behind the name ends it.
    std::memcpy(disk.data() + sb + 136, mounted.constData(), size_t(mounted.size()));
    return disk;
}

} // namespace

// Each test sets up segment lists in gApp, runs a finder over them and compares its entries. Tests
// on the generated images skip when the fixture could not be built; the others work on memory
// disks or plain text and run regardless.
class TestNasVolumes : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // The reason the fixture gave for not building the images; empty when they exist. Tests that
    // read the images check it first.
    QString m_skip;
    fakes::FakeDiskEnumerator m_disks;
    // From the oracles.
    qint64 m_peStart = 0;
    qint64 m_extent = 0;
    // The last extent is inclusive, so a segment's length is last - first + 1.
    QMap<QString, QList<QList<qint64>>> m_segments; // LV -> (start_pe, first, last)
    QMap<QString, QPair<qint64, qint64>> m_super;   // image -> total, used
    QMap<QString, QList<QStringList>> m_refs;       // image -> (id, bytenr, name)
    QStringList m_ext;                              // blocks, free, block size, last mounted

    void Reset()
    {
        FreeNasSegmentList(gApp.SynologySegments);
        FreeNasSegmentList(gApp.AsustorSegments);
        // CurrentSegment can point into a list that was just freed, so it is cleared together with
        // the lists.
        gApp.CurrentSegment = nullptr;
        // The modes live in the global state and a two-member row sets one of them to 1. Left
        // standing, it would carry over into the next row, where a one-member set must read 0.
        gApp.SynologyVolumeMode = gApp.AsustorVolumeMode = gApp.QnapVolumeMode = gApp.VmImageMode = 0;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QString error;
        // A false result has two meanings: with an empty error the images are merely unavailable
        // and m_skip says why; with an error text the run fails here.
        if (RunNasFixture(QStringLiteral("make_nas_lvm.sh"), m_dir.path(), &m_skip, &error)) {
            for (const QStringList &w : FactLines(m_dir.filePath(QStringLiteral("expected.txt")))) {
                if (w[0] == QLatin1String("pe_start"))
                    m_peStart = w[1].toLongLong();
                else if (w[0] == QLatin1String("extent_size"))
                    m_extent = w[1].toLongLong();
                else if (w[0] == QLatin1String("seg"))
                    m_segments[w[1]] << QList<qint64>{w[2].toLongLong(), w[3].toLongLong(), w[4].toLongLong()};
                else if (w[0] == QLatin1String("super"))
                    m_super[w[1]] = {w[2].toLongLong(), w[3].toLongLong()};
                else if (w[0] == QLatin1String("ref"))
                    m_refs[w[1]] << w.mid(2);
                else if (w[0] == QLatin1String("ext"))
                    m_ext = w.mid(1);
            }
            // The tests index these facts directly, so an incomplete expected.txt has to stop the
            // run here instead of causing out-of-range access later.
            QVERIFY(m_peStart > 0 && m_extent > 0 && m_ext.size() == 4);
            QCOMPARE(m_segments.value(QStringLiteral("volume_2")).size(), 2);
            QCOMPARE(m_refs.value(QStringLiteral("syno")).size(), 2);
        } else {
            QVERIFY2(error.isEmpty(), qPrintable(error));
        }
        // Both members of a mirror hold the same data, so one image serves as two disks: 0 and 1
        // for Synology, 2 and 3 for Asustor.
        m_disks.nodes[0] = m_dir.filePath(QStringLiteral("syno.img"));
        m_disks.nodes[1] = m_dir.filePath(QStringLiteral("syno.img"));
        m_disks.nodes[2] = m_dir.filePath(QStringLiteral("asus.img"));
        m_disks.nodes[3] = m_dir.filePath(QStringLiteral("asus.img"));
        platform::SetDisks(&m_disks);
    }

    void cleanupTestCase()
    {
        Reset();
        // The platform layer was given a pointer to a member of this object, so it must be
        // withdrawn before the object is destroyed.
        platform::SetDisks(nullptr);
    }

    // Qt Test runs this after each data row, so a row starts with empty lists and modes at 0 even
    // if the previous one failed midway.
    void cleanup() { Reset(); }

    // The Synology disk as a one-member set (label at the member's data
    // start + 1, disk sectors) and as a two-member mirror (label at sector 1
    // of the NAS space, read with the Synology mode on).
    void synologySet_data() { NasMemberRows(); }
    void synologySet()
    {
        if (!m_skip.isEmpty())
            QSKIP(qPrintable(m_skip));
        QFETCH(int, members);
        gApp.SynologySegments = NewNasSegment(0, quint32(members), 2048, 673792, 1);
        BTRFSVol finder;
        finder.InitFromSynologySegments();
        QVERIFY(finder.FindLvmVolumes(1));
        QCOMPARE(int(gApp.SynologyVolumeMode), members > 1 ? 1 : 0);
        // A one-member set is read straight from its disk, so sectors include the member's data
        // start of 2048; a mirror is addressed in its own space, which starts at 0. With pe_start
        // 2048, extents of 8192 sectors and first extent 5, a volume would start at 45056 or
        // 43008.
        const qint64 base = members > 1 ? 0 : 2048;
        const QString pv = members > 1 ? QStringLiteral("pv0") : QString();

        // The logical volumes against lvs: segments, their first extents.
        QStringList lvs;
        for (const LvmVolume &v : finder.LogicalVolumes()) {
            // Number 0 marks a volume whose name gave no number, and the expected facts are looked
            // up by number.
            if (v.lvNumber == 0)
                continue;
            QCOMPARE(qint64(v.extentSectors), m_extent);
            QCOMPARE(qint64(v.peStart), m_peStart);
            const auto &expected = m_segments.value(QStringLiteral("volume_%1").arg(v.lvNumber));
            QCOMPARE(int(v.segments.size()), expected.size());
            for (size_t i = 0; i < v.segments.size(); ++i) {
                QCOMPARE(v.segments[i].startExtent, expected[int(i)][0]);
                QCOMPARE(v.segments[i].extentCount, expected[int(i)][2] - expected[int(i)][1] + 1);
                QCOMPARE(v.segments[i].type, QByteArray("striped"));
                QCOMPARE(int(v.segments[i].stripes.size()), 1);
                // The metadata names pv0 for both set sizes, whereas the entries checked below
                // carry a physical volume only for the two-member set.
                QCOMPARE(v.segments[i].stripes[0].physicalVolume, QByteArray("pv0"));
                QCOMPARE(qint64(v.segments[i].stripes[0].startExtent), expected[int(i)][1]);
            }
            lvs << QString::number(v.lvNumber);
        }
        // Without this check the loop above would also pass on an empty list or with one volume
        // missing.
        QCOMPARE(lvs, QStringList({QStringLiteral("1"), QStringLiteral("2")}));

        // One entry per child of @syno and one for the ext volume; the
        // second segment of volume_2 holds neither file system.
        const std::vector<NasVolumeEntry> &entries = finder.Entries();
        QCOMPARE(int(entries.size()), 3);
        const qint64 btrfsStart = base + m_peStart + m_segments.value(QStringLiteral("volume_1"))[0][1] * m_extent;
        const auto refs = m_refs.value(QStringLiteral("syno"));
        for (int i = 0; i < 2; ++i) {
            const NasVolumeEntry &e = entries[size_t(i)];
            QCOMPARE(int(e.kind), int(DriveKindNasBtrfsVolume));
            QCOMPARE(e.name, refs[i][2]);
            QCOMPARE(qint64(e.refKeyOffset), refs[i][0].toLongLong());
            QCOMPARE(e.treeRoot, refs[i][1].toLongLong());
            QCOMPARE(e.totalBytes, m_super.value(QStringLiteral("syno")).first);
            QCOMPARE(e.usedBytes, m_super.value(QStringLiteral("syno")).second);
            QCOMPARE(e.startSector, btrfsStart);
            QCOMPARE(int(e.lvNumber), 1);
            QCOMPARE(e.volumeNumber, quint64(6 + i));
            QCOMPARE(e.physicalVolume, pv);
        }
        const NasVolumeEntry &ext = entries[2];
        const qint64 blocks = m_ext[0].toLongLong(), freeBlocks = m_ext[1].toLongLong(), bs = m_ext[2].toLongLong();
        QCOMPARE(int(ext.kind), int(DriveKindLinuxVolume));
        QCOMPARE(ext.name, m_ext[3]);
        QCOMPARE(ext.totalBytes, blocks * bs);
        QCOMPARE(ext.usedBytes, (blocks - freeBlocks) * bs);
        QCOMPARE(ext.startSector, base + m_peStart + m_segments.value(QStringLiteral("volume_2"))[0][1] * m_extent);
        // Although it lies in volume_2, the ext entry carries number 0; only the BTRFS entries
        // carry the number of their logical volume.
        QCOMPARE(int(ext.lvNumber), 0);
        QCOMPARE(ext.physicalVolume, pv);
        QVERIFY(gApp.CurrentSegment == gApp.SynologySegments);
    }

    // The Asustor disk: BTRFS at the array's start, subvolume 256 named by
    // its back reference.
    void asustorSet_data() { NasMemberRows(); }
    void asustorSet()
    {
        if (!m_skip.isEmpty())
            QSKIP(qPrintable(m_skip));
        QFETCH(int, members);
        NasSegment *s = NewNasSegment(0, quint32(members), 2048, 612352, 3);
        // The two Asustor images are nodes 2 and 3, so the members are redirected there; a
        // one-member set uses node 2 alone.
        for (quint32 m = 0; m < quint32(members); ++m)
            s->Members[m].Disk = qint32(2 + m);
        gApp.AsustorSegments = s;
        BTRFSVol finder;
        finder.InitFromAsustorSegments();
        QCOMPARE(int(gApp.AsustorVolumeMode), members > 1 ? 1 : 0);
        finder.FindAsustorVolumes();
        const auto refs = m_refs.value(QStringLiteral("asus"));
        QCOMPARE(refs.size(), 1);
        QCOMPARE(int(finder.Entries().size()), 1);
        const NasVolumeEntry &e = finder.Entries()[0];
        QCOMPARE(e.name, refs[0][2]);
        QCOMPARE(e.treeRoot, refs[0][1].toLongLong());
        QCOMPARE(e.totalBytes, m_super.value(QStringLiteral("asus")).first);
        QCOMPARE(e.usedBytes, m_super.value(QStringLiteral("asus")).second);
        // The same rule as for Synology: a sector of the disk for one member, of the array's own
        // space for two.
        QCOMPARE(e.startSector, qint64(members > 1 ? 0 : 2048));
        QCOMPARE(e.volumeNumber, quint64(6));
        QCOMPARE(int(e.lvNumber), 0);
    }

    // The drive-list services ask the installed finder; two builds give each
    // volume once, and a set without an LVM2 label gives none.
    void driveListServices()
    {
        if (!m_skip.isEmpty())
            QSKIP(qPrintable(m_skip));
        InstallNasVolumeFinder();
        gApp.SynologySegments = NewNasSegment(0, 1, 2048, 673792, 1);
        gApp.AsustorSegments = NewNasSegment(0, 1, 2048, 612352, 3);
        gApp.AsustorSegments->Members[0].Disk = 2;
        DriveListServices services;
        // The second round repeats the queries on the same finder. If entries piled up between
        // calls, the counts would grow to 6 and 2.
        for (int build = 0; build < 2; ++build) {
            QCOMPARE(int(services.FindNasVolumes(1).size()), 3);
            QCOMPARE(int(services.FindNasVolumes(3).size()), 1);
            QVERIFY(services.FindNasVolumes(2).empty());
        }
        // The logical volumes of the Synology set must still be available after the queries for
        // the other kinds.
        QVERIFY(NasFinder().LogicalVolume(1));
        gApp.SynologySegments->Members[0].Disk = -1; // the one member is missing
        QVERIFY(services.FindNasVolumes(1).empty());
        // The disk is put back first, so that the wrong start alone accounts for the empty result.
        // The label is looked for one sector behind the start, at sector 1 instead of 2049.
        gApp.SynologySegments->Members[0].Disk = 0;
        gApp.SynologySegments->Members[0].Start = 0; // sector 1 of the disk holds no label
        QVERIFY(services.FindNasVolumes(1).empty());
        RemoveNasVolumeFinder();
        QVERIFY(services.FindNasVolumes(1).empty());
    }

    void parser_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("expected");
        // The volume group and the logical_volumes section are left open here, so a complete row
        // ends with three closing braces: volume, section, group. The extent size and pe_start
        // appear in the expected strings as "x8192 pe2048".
        const QByteArray head = "vg1000 {\nextent_size = 8192\nphysical_volumes {\npv0 {\ndev_size = 100\n"
                                "pe_start = 2048\npe_count = 10\n}\n}\nlogical_volumes {\n";
        const QByteArray one = Segment(1, 0, 4, QStringLiteral("striped"), 1, {QStringLiteral("\"pv0\", 5")});
        QTest::newRow("one volume") << head + "volume_3 {\nsegment_count = 1\n" + one + "}\n}\n}\n"
                                    << "lv3 x8192 pe2048 [0+4 striped x1: pv0@5]";
        QTest::newRow("capital V: number 0") << head + "Volume_3 {\nsegment_count = 1\n" + one + "}\n}\n}\n"
                                             << "lv0 x8192 pe2048 [0+4 striped x1: pv0@5]";
        QTest::newRow("no logical_volumes section") << QByteArray("volume_1 {\nsegment_count = 1\n") + one << "";
        // The parser goes by position: the flags line stands where stripe_count is expected, so
        // the count stays 0 and no stripes are read, while the fields before it are kept.
        QTest::newRow("misplaced stripe_count")
            << head + "volume_1 {\nsegment_count = 1\nsegment1 {\nstart_extent = 0\nextent_count = 4\n"
                      "type = \"striped\"\nflags = []\nstripe_count = 1\nstripes = [\n\"pv0\", 5\n]\n}\n}\n}\n"
            << "lv1 x8192 pe2048 [0+4 striped x0:]";
        QTest::newRow("two segments, the second with two stripes")
            << head + "volume_1 {\nsegment_count = 2\n" + one
                   + Segment(2, 4, 8, QStringLiteral("striped"), 2,
                             {QStringLiteral("\"pv0\", 9,"), QStringLiteral("\"pv1\", 0")})
                   + "}\n}\n}\n"
            << "lv1 x8192 pe2048 [0+4 striped x1: pv0@5] [4+8 striped x2: pv0@9 pv1@0]";
        // Text that is not a number reads as 0, for the volume's number as well as the start
        // extent. Punctuation is dropped from names, so "str_i(ped)" becomes "striped" and "pv<7>"
        // becomes "pv7".
        QTest::newRow("not decimal, punctuation in type and name")
            << head + "volume_x {\nsegment_count = 1\n"
                   + Segment(1, 0, 0, QStringLiteral("str_i(ped)"), 1, {QStringLiteral("\"pv<7>\", seven")})
                   + "}\n}\n}\n"
            << "lv0 x8192 pe2048 [0+0 striped x1: pv7@0]";
        // Without a value on that line the segment count is 0, so the segment that follows is not
        // read, but the volume itself is still listed.
        QTest::newRow("segment_count not a key-value line")
            << head + "volume_1 {\nsegment_count\n" + one + "}\n" << "lv1 x8192 pe2048";
        QTest::newRow("text ends before segment_count") << head + "volume_1 {\nid = 1\n" << "lv1 x8192 pe2048";
        // Values read before the text ran out are kept and the rest stay at their defaults: start
        // 3, length 0, no type and no stripes.
        QTest::newRow("text ends inside a segment")
            << head + "volume_1 {\nsegment_count = 1\nsegment1 {\nstart_extent = 3\n" << "lv1 x8192 pe2048 [3+0  x0:]";
        // The count is reported as stated, but reading ends with the text. Storage must therefore
        // not be reserved from the count alone.
        QTest::newRow("stripe count past the text")
            << head + "volume_1 {\nsegment_count = 1\n"
                   + Segment(1, 0, 4, QStringLiteral("striped"), 1000000000, {QStringLiteral("\"pv0\", 5")})
            << "lv1 x8192 pe2048 [0+4 striped x1000000000: pv0@5]";
        // The quoted command line contains braces and a volume name, and a complete-looking
        // volume_3 block follows. None of it may count, because the group's closing brace ends the
        // search.
        QTest::newRow("footer after the group: no volume")
            << head + "volume_1 {\nsegment_count = 1\n" + one + "}\n}\n}\n"
                   + "description = \"Write from lvextend -L +16M vg1000/volume_2 --config 'devices { filter = [ "
                     "\\\"a|^/dev/sdb$|\\\" ] }\nbackup { backup = 0 }'.\"\nvolume_3 {\nsegment_count = 1\n" + one
            << "lv1 x8192 pe2048 [0+4 striped x1: pv0@5]";
        // The zero byte is added as an array of its own because inside a string literal it would
        // end the conversion to QByteArray.
        QTest::newRow("text up to its first zero byte")
            << head + "volume_1 {\nsegment_count = 1\n" + one + QByteArray(1, '\0') + "volume_2 {\n" << "lv1 x8192 pe2048 [0+4 striped x1: pv0@5]";
    }
    void parser()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, expected);
        QCOMPARE(Describe(ParseLvmMetadata(text)), expected);
    }

    // The arrays a volume uses come first in the order of its segments;
    // the rest keep their order behind them.
    void assignSegmentDisks_data()
    {
        QTest::addColumn<QStringList>("stripes"); // first stripe of each segment
        QTest::addColumn<QList<int>>("order");    // ArrayIndex of the list afterwards
        QTest::newRow("unused arrays stay behind") << QStringList{QStringLiteral("pv2")} << QList<int>{2, 0, 1, 3};
        QTest::newRow("two arrays, reversed") << QStringList{QStringLiteral("pv3"), QStringLiteral("pv1")}
                                              << QList<int>{3, 1, 0, 2};
        // The last use decides an array's place: pv1 serves segments 1 and 3 and pv2 serves
        // segment 2, so pv2 comes first and pv1 behind it.
        QTest::newRow("a later segment on the same array")
            << QStringList{QStringLiteral("pv1"), QStringLiteral("pv2"), QStringLiteral("pv1")}
            << QList<int>{2, 1, 0, 3};
        QTest::newRow("no such array") << QStringList{QStringLiteral("pv9")} << QList<int>{0, 1, 2, 3};
    }
    void assignSegmentDisks()
    {
        QFETCH(QStringList, stripes);
        QFETCH(QList<int>, order);
        NasSegment *head = nullptr;
        // Each new segment goes in front of the list, so counting down from 3 yields the order 0,
        // 1, 2, 3.
        for (int i = 3; i >= 0; --i) {
            NasSegment *s = NewNasSegment(quint32(i), 2, 0, 100, 3);
            s->Next = head;
            head = s;
        }
        gApp.AsustorSegments = head;
        LvmVolume volume;
        for (const QString &pv : stripes) {
            LvmSegment segment;
            segment.stripes.push_back({pv.toUtf8(), 0});
            volume.segments.push_back(segment);
        }
        NasVolumeFinder finder;
        finder.AssignSegmentDisks(volume, 3);
        QList<int> got;
        for (const NasSegment *s = gApp.AsustorSegments; s; s = s->Next)
            got << int(s->ArrayIndex);
        QCOMPARE(got, order);
        // Reordering can change the head of the list, and CurrentSegment has to follow it.
        QVERIFY(gApp.CurrentSegment == gApp.AsustorSegments);
        // In each row the last of the four arrays is one the volume does not use, and 128 is the
        // order value such an array ends up with. The comparison above has already shown that four
        // nodes exist, so following Next three times is valid.
        QCOMPARE(int(gApp.AsustorSegments->Next->Next->Next->MemberOrder), 128);
    }

    // Hand-made BTRFS trees (one-member Asustor set over a memory disk):
    // what each damage leaves, without a crash or a hang.
    void btrfsTrees_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("one leaf, chunk logical start differs from its place") << "leaf" << QStringList{"share1"};
        QTest::newRow("root tree of two leaves") << "two leaves" << QStringList{"share1", "share2"};
        QTest::newRow("chunk tree in the second system chunk") << "second system chunk" << QStringList{"share1"};
        QTest::newRow("first system entry not a chunk item") << "not a chunk item" << QStringList{};
        QTest::newRow("item data outside its node") << "item outside" << QStringList{};
        QTest::newRow("node pointing to itself") << "self" << QStringList{};
        QTest::newRow("level does not fall") << "same level" << QStringList{};
        QTest::newRow("node size 0xFFFFFFFF") << "node size" << QStringList{};
    }
    void btrfsTrees()
    {
        QFETCH(QString, shape);
        QFETCH(QStringList, names);
        SynthBtrfs fs;
        const quint64 leaf = SynthBtrfs::kDataLogical;
        const quint64 internal = SynthBtrfs::kDataLogical + 0x4000;
        const quint64 second = SynthBtrfs::kDataLogical + 0x2000;
        // The intact leaf and the shapes that damage something other than the tree's structure use
        // the leaf itself as root; the remaining shapes start at the internal node.
        fs.Super(shape == QLatin1String("node size") ? 0xFFFFFFFFu : SynthBtrfs::kNode,
                 shape == QLatin1String("leaf") || shape == QLatin1String("second system chunk")
                         || shape == QLatin1String("not a chunk item") || shape == QLatin1String("item outside")
                         || shape == QLatin1String("node size")
                     ? leaf
                     : internal);
        if (shape == QLatin1String("second system chunk")) {
            // This first entry maps a range that does not contain the chunk tree, so the reader
            // has to step over its 97 bytes to reach the one that does.
            fs.SystemEntry(0, 228, 0x9000000, 0x38000);
            fs.SystemEntry(17 + 48 + 32, 228, SynthBtrfs::kSysLogical, SynthBtrfs::kSysPhysical);
        } else {
            fs.SystemEntry(0, shape == QLatin1String("not a chunk item") ? 1 : 228, SynthBtrfs::kSysLogical,
                           SynthBtrfs::kSysPhysical);
        }
        fs.ChunkLeaf();
        // The valid leaf is written for every shape, so an empty result comes from the damage and
        // not from absent data.
        fs.RootLeaf(leaf, 5, "share1", 0x1234000);
        // Overwrites the data offset of item 0. The value points far beyond the 4096-byte node and
        // turns negative if taken as a signed 32-bit number, so the bounds check has to hold in
        // both readings.
        if (shape == QLatin1String("item outside"))
            Put32(fs.disk, fs.At(leaf) + 101 + 17, 0xFFFF0000u);
        if (shape == QLatin1String("two leaves")) {
            // This leaf has a back reference but no root item, so share2 must still be listed,
            // with tree root 0.
            fs.RootLeaf(second, 6, "share2", 0);
            fs.Header(fs.At(internal), internal, 2, 1);
            fs.Pointer(internal, 0, leaf);
            fs.Pointer(internal, 1, second);
        } else if (shape == QLatin1String("self")) {
            // Following this pointer would never end; the walk has to notice that the child's
            // level is not below its parent's.
            fs.Header(fs.At(internal), internal, 1, 1);
            fs.Pointer(internal, 0, internal);
        } else if (shape == QLatin1String("same level")) {
            // Two nodes of level 1 lead to the valid leaf. share1 could be reached through them,
            // but a child must have a lower level than its parent, so the walk gives up at the
            // second node.
            fs.Header(fs.At(internal), internal, 1, 1);
            fs.Pointer(internal, 0, second);
            fs.Header(fs.At(second), second, 1, 1);
            fs.Pointer(second, 0, leaf);
        }

        MemoryDisk disk;
        disk.bytes = fs.disk;
        // Declared after the disk it refers to, so it is destroyed first and the disk outlives its
        // registration.
        ScopedMemoryDisk scoped(&disk);
        gApp.AsustorSegments = NewNasSegment(0, 1, 0, 512, 3);
        BTRFSVol finder;
        finder.InitFromAsustorSegments();
        finder.FindAsustorVolumes();
        QStringList got;
        for (const NasVolumeEntry &e : finder.Entries()) {
            got << e.name;
            QCOMPARE(e.totalBytes, qint64(0x40000));
            QCOMPARE(e.usedBytes, qint64(0x8000));
            QCOMPARE(e.treeRoot, qint64(e.name == QLatin1String("share1") ? 0x1234000 : 0));
        }
        QCOMPARE(got, names);
        QVERIFY(finder.ChunkMap().empty()); // emptied when the walk ended
    }

    // The ext probe on 512-byte and 4 KiB sectors: the sizes come from the
    // block count and size alone.
    void extSizes_data()
    {
        QTest::addColumn<int>("units");
        QTest::addColumn<quint32>("logBlock");
        QTest::newRow("4 KiB blocks, 512-byte sectors") << 1 << 2u;
        QTest::newRow("4 KiB blocks, 4 KiB sectors") << 8 << 2u;
        QTest::newRow("1 KiB blocks, 4 KiB sectors") << 8 << 0u;
    }
    void extSizes()
    {
        QFETCH(int, units);
        QFETCH(quint32, logBlock);
        MemoryDisk disk;
        disk.sectorBytes = quint32(units) * 512;
        // 32 KiB of zeros come first, so the volume begins at sector 64 on a disk with 512-byte
        // sectors and at sector 8 with 4 KiB sectors.
        disk.bytes = QByteArray(8 * 4096, '\0') + ExtDisk(1000, 250, logBlock, "/volume1");
        ScopedMemoryDisk scoped(&disk);
        // Members count 512-byte sectors on disks of any sector size.
        NasSegment *s = NewNasSegment(0, 1, 8 * 4096 / 512, 4096, 3);
        // The number of 512-byte units in one disk sector; it turns the member start of 64 units
        // into sector 8 on the 4 KiB disk.
        s->SectorUnits = quint8(units);
        gApp.AsustorSegments = s;
        BTRFSVol finder;
        finder.InitFromAsustorSegments();
        finder.FindAsustorVolumes();
        QCOMPARE(int(finder.Entries().size()), 1);
        const NasVolumeEntry &e = finder.Entries()[0];
        // With logBlock 2 a block has 4096 bytes, giving 4096000 bytes in total and 3072000 used;
        // with 0 the figures are 1024000 and 768000. The disk's sector size must not enter into
        // this.
        const qint64 block = qint64(1024) << logBlock;
        QCOMPARE(e.name, QStringLiteral("/volume1"));
        QCOMPARE(e.totalBytes, 1000 * block);
        QCOMPARE(e.usedBytes, 750 * block);
        QCOMPARE(e.startSector, qint64(8 * 4096 / (units * 512)));
        QCOMPARE(int(e.kind), int(DriveKindLinuxVolume));
    }

    // Labels and metadata-area headers that do not hold, and text places
    // outside their area: false or no volumes, nothing read past them.
    void lvmDamage_data()
    {
        QTest::addColumn<QString>("damage");
        // Tells whether label and area header are accepted, not whether volumes result: the 2^40
        // row is found and still yields none.
        QTest::addColumn<bool>("found");
        QTest::newRow("sound") << "" << true;
        QTest::newRow("no label") << "label" << false;
        QTest::newRow("area header repeats another size") << "header" << false;
        QTest::newRow("text size 2^40") << "huge" << true;
        QTest::newRow("text wraps around the area's end") << "wrap" << true;
    }
    void lvmDamage()
    {
        QFETCH(QString, damage);
        QFETCH(bool, found);
        const QByteArray text = "vg1000 {\nextent_size = 8\nphysical_volumes {\npv0 {\npe_start = 2048\n}\n}\n"
                                "logical_volumes {\nvolume_4 {\nsegment_count = 1\n"
                                + Segment(1, 0, 4, QStringLiteral("striped"), 1, {QStringLiteral("\"pv0\", 1")})
                                + "}\n}\n}\n" + QByteArray(1, '\0');
        // The disk is large enough to hold the start of the volume, sector 2048 + 1 * 8 = 2056. It
        // reads as zeros there, so no file system is recognised.
        QByteArray d(2 * 1024 * 1024, '\0');
        std::memcpy(d.data() + 512, "LABELONE", 8);
        std::memcpy(d.data() + 512 + 24, "LVM2 001", 8);
        const quint64 area = 4096, areaSize = 8192;
        // These two fields of the label sector give the byte offset and size of the metadata area.
        Put64(d, 512 + 104, area);
        Put64(d, 512 + 112, areaSize);
        if (damage == QLatin1String("label"))
            d[512] = 'X';
        std::memcpy(d.data() + int(area) + 5, "LVM2 x[5A%r0N*>", 15);
        // The area header repeats its own offset and size, and both must agree with the label. The
        // "header" row makes the size differ by a single byte.
        Put64(d, int(area) + 24, area);
        Put64(d, int(area) + 32, damage == QLatin1String("header") ? areaSize + 1 : areaSize);
        quint64 at = 1024;
        if (damage == QLatin1String("wrap"))
            at = areaSize - 40;
        Put64(d, int(area) + 40, at);
        Put64(d, int(area) + 48, damage == QLatin1String("huge") ? (quint64(1) << 40) : quint64(text.size()));
        for (int i = 0; i < text.size(); ++i) {
            quint64 o = at + quint64(i);
            // The area is a ring whose first 512 bytes belong to the header. In the wrap row byte
            // 39 of the text lies at offset 8191, and byte 40 goes to 512 instead of 8192.
            if (o >= areaSize)
                o = 512 + (o - areaSize);
            d[int(area + o)] = text[i];
        }
        MemoryDisk disk;
        disk.bytes = d;
        ScopedMemoryDisk scoped(&disk);
        gApp.SynologySegments = NewNasSegment(0, 1, 0, 4096, 1);
        BTRFSVol finder;
        finder.InitFromSynologySegments();
        QCOMPARE(finder.FindLvmVolumes(1), found);
        QCOMPARE(Describe(finder.LogicalVolumes()),
                 found && damage != QLatin1String("huge") ? QStringLiteral("lv4 x8 pe2048 [0+4 striped x1: pv0@1]")
                                                          : QString());
        QVERIFY(finder.Entries().empty()); // nothing at the segment's start
    }
};

// Supplies a main function without a GUI application object, so the tests run without a display.
// The moc output is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_GUILESS_MAIN(TestNasVolumes)
#include "tst_nas_volumes.moc"
