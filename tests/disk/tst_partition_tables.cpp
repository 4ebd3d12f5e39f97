// Partition-table walkers over images made by sfdisk, sgdisk and the mkfs
// tools (tests/fixtures/make_partition_images.sh), checked against The
// Sleuth Kit's mmls (starts, lengths, order), blkid (file-system kinds) and
// dumpe2fs (ext sizes); pruning; the NTFS volume name, ext superblock and FAT
// BPB parsers; damaged tables on an in-memory disk.
#include "VolumeIds.h"
#include "core/ByteOrder.h"
#include "fs/fat/DosPartition.h"
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "disk/PartitionTables.h"
#include "disk/SectorAccess.h"

#include "FakePlatform.h"
#include "MemoryDisk.h"
#include "TestPaths.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {

// A by-value snapshot of the list fields the tests compare, so a test can keep it after the lists
// are freed. Three 8-byte and four 4-byte members fill 40 bytes without padding; the memcmp in
// walkMatchesMmls relies on that, so a new member must not open a gap.
struct Node
{
    quint64 start, count, end;
    int kind, type, drive;
    quint32 units;
};

// Follows next from the head and ignores the tail, so a list whose tail is wrong still reads
// correctly here; prune() checks the tail on its own.
std::vector<Node> Nodes(const PartitionList &list)
{
    std::vector<Node> out;
    for (const ProbedPartition *p = list.head; p; p = p->next)
        out.push_back({p->start, p->count, p->end, p->kind, p->partitionType, p->driveNumber, p->sectorUnits});
    return out;
}

// Failure text for QVERIFY2: start+count, the kind in decimal and the type in hex, so an ext
// partition reads like "2048+4096 k1/83".
QString Describe(const std::vector<Node> &nodes)
{
    QStringList parts;
    for (const Node &n : nodes)
        parts << QStringLiteral("%1+%2 k%3/%4").arg(n.start).arg(n.count).arg(n.kind).arg(n.type, 0, 16);
    return parts.join(QStringLiteral(", "));
}

// Waits without a time limit and returns standard output alone. A tool that cannot start or that
// fails is not reported here; it shows up as empty output, so callers check that they parsed
// something.
QByteArray Run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(-1);
    return p.readAllStandardOutput();
}

// Start and length in sectors of the size mmls was told to use.
struct Extent
{
    quint64 start, length;
};

// The partitions mmls lists (slot "ttt:sss" or "nnn"), in its order.
std::vector<Extent> Mmls(const QString &image, int blockSize = 512)
{
    // The block size goes on the command line only when it differs from 512, so the image files
    // are read with mmls' own default.
    QStringList args;
    if (blockSize != 512)
        args << QStringLiteral("-b") << QString::number(blockSize);
    args << image;
    const QString out = QString::fromLocal8Bit(Run(QStringLiteral("mmls"), args));
    // Only rows whose slot column is numeric match, which leaves out the table's metadata and
    // unallocated rows. The groups are slot, start, end and length.
    static const QRegularExpression row(QStringLiteral(R"(^\d+:\s+(\d+(?::\d+)?)\s+(\d+)\s+(\d+)\s+(\d+))"),
                                        QRegularExpression::MultilineOption);
    std::vector<Extent> extents;
    auto it = row.globalMatch(out);
    while (it.hasNext()) {
        const auto m = it.next();
        // Group 3, the inclusive end, is skipped because start and length already fix the extent.
        // The columns are zero-padded, and toULongLong reads them as decimal by default.
        extents.push_back({m.captured(2).toULongLong(), m.captured(4).toULongLong()});
    }
    return extents;
}

// The walker's kind and partition type for what blkid finds at the offset.
QString BlkidKind(const QString &image, quint64 byteOffset)
{
    // Low-level probing at a byte offset, not a sector number, printing the bare TYPE value. The
    // result is turned into the same text KindText() makes, so the two can be compared directly.
    const QString type = QString::fromLocal8Bit(
                             Run(QStringLiteral("blkid"), {QStringLiteral("-p"), QStringLiteral("-O"),
                                                           QString::number(byteOffset), QStringLiteral("-s"),
                                                           QStringLiteral("TYPE"), QStringLiteral("-o"),
                                                           QStringLiteral("value"), image}))
                             .trimmed();
    // blkid reports FAT12, FAT16 and FAT32 alike as vfat, so one kind stands for all three.
    if (type == QLatin1String("vfat"))
        return QStringLiteral("2");
    if (type == QLatin1String("ntfs"))
        return QStringLiteral("7");
    if (type == QLatin1String("exfat"))
        return QStringLiteral("3");
    // The prefix covers ext2, ext3 and ext4. It does not catch "exfat", whose third letter
    // differs.
    if (type.startsWith(QLatin1String("ext")))
        return QStringLiteral("1/83");
    // Other answers, and no answer at all for an unformatted partition, mean kind 1 with type 0,
    // which KindText() writes as a bare "1".
    return QStringLiteral("1");
}

// Both numbers are hex, and a type of 0 is left out: kind 0xAA gives "aa", kind 1 with type 0x83
// gives "1/83". The expected values in the data tables are written this way.
QString KindText(const Node &n)
{
    return n.type ? QStringLiteral("%1/%2").arg(n.kind, 0, 16).arg(n.type, 0, 16) : QString::number(n.kind, 16);
}

// Resets the walk state along with the lists. RecordCount and EbrBase live in the global gApp, so
// without this a test would start from the counts of the one before.
void ClearWalk()
{
    FreePartitionLists();
    gApp.PartitionWalk = PartitionWalkState();
}

// A 512-byte MBR-style sector with the entries given as (slot, type, relative start, count).
struct Entry
{
    // Usually 0 to 3. The "fifth" layout also uses 4 and 5, which fall on and behind the signature
    // and therefore need a sector larger than 512 bytes.
    int slot;
    quint8 type;
    quint32 start, count;
};

// Sets only the type, start and count of the given slots plus the signature; other bytes keep what
// they held. A second call on the same sector therefore replaces just the slots it names, which
// the "ebrgpt" layout uses.
void PutTable(char *disk, quint64 sector, quint32 sectorBytes, std::initializer_list<Entry> entries)
{
    char *s = disk + sector * sectorBytes;
    for (const Entry &e : entries) {
        // Entries begin at byte 446 and are 16 bytes long, so slot 1 is at 462 and slot 4 would be
        // at 510, where the signature sits.
        char *p = s + 446 + 16 * e.slot;
        p[4] = char(e.type);
        WriteLittleEndian32(p + 8, e.start);
        WriteLittleEndian32(p + 12, e.count);
    }
    // The signature stays at bytes 510 and 511 for 4096-byte sectors too; it does not move to the
    // sector's end.
    s[510] = char(0x55);
    s[511] = char(0xAA);
}

// A FAT boot sector with the given BPB fields.
QByteArray Bpb(int spc, int reserved, int fat16, quint32 fat32 = 0, quint32 rootCluster = 0, int rootEntries = 512)
{
    // Everything starts as zero, so bytes per sector (11), the number of FATs (16), the total
    // sector count (19) and the boot signature are missing until a caller writes them.
    std::vector<char> b(512);
    b[13] = char(spc);
    WriteLittleEndian16(b.data() + 14, quint16(reserved));
    WriteLittleEndian16(b.data() + 17, quint16(rootEntries));
    b[21] = char(0xF8);
    WriteLittleEndian16(b.data() + 22, quint16(fat16));
    // Offsets 36 and 44 hold the FAT size and root cluster on FAT32 only. With the default
    // arguments they stay 0, as suits a FAT12 or FAT16 sector.
    WriteLittleEndian32(b.data() + 36, fat32);
    WriteLittleEndian32(b.data() + 44, rootCluster);
    return QByteArray(b.data(), int(b.size()));
}

} // namespace

// The tests share the images made once in initTestCase() and the global gApp. Each one maps images
// to drive numbers, scans, and compares the lists left in gApp; cleanup() then empties that state
// after every data row, also when a check failed and the test returned early.
class TestPartitionTables : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Backs the drive numbers: nodes[0] is read as drive 0x80, nodes[1] as 0x81 and nodes[2] as
    // 0x82. The platform layer is given a pointer to this member, so it must be unhooked before
    // the object goes away.
    fakes::FakeDiskEnumerator m_disks;

    QString Image(const QString &name) const { return m_dir.filePath(name); }

    // Scans one image as drive 0x80 from a clean state and returns the disk's own list. The units
    // argument is the sector size in steps of 512 bytes, so 8 means 4096. Since it clears both
    // lists, tests that gather several disks call ScanPartitionTable() themselves.
    std::vector<Node> Walk(const QString &image, quint8 media = MediaFixed, quint32 units = 1)
    {
        ClearWalk();
        m_disks.nodes[0] = image;
        ScanPartitionTable(0x80, 0, units, media);
        return Nodes(gApp.DiskPartitionList);
    }

    // Returns nothing when the file cannot be opened or positioned, and fewer bytes than asked for
    // near its end, so callers check the size or the contents before indexing.
    QByteArray FileBytes(const QString &name, qint64 offset, qint64 size)
    {
        QFile f(Image(name));
        if (!f.open(QIODevice::ReadOnly) || !f.seek(offset))
            return {};
        return f.read(size);
    }

private slots:
    // Runs once before the tests. A missing tool or failed script stops here with the script's own
    // error text, which is clearer than a mismatch in every later test.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QProcess script;
        script.start(QStringLiteral("bash"), {FixtureScript(QStringLiteral("make_partition_images.sh")),
                                              QStringLiteral("all"), m_dir.path()});
        QVERIFY2(script.waitForFinished(-1), "fixture script did not finish");
        QVERIFY2(script.exitCode() == 0, script.readAllStandardError().constData());
        platform::SetDisks(&m_disks);
    }

    void cleanupTestCase()
    {
        ClearWalk();
        // Takes back the pointer to m_disks, which is a member and dies with this object.
        platform::SetDisks(nullptr);
    }

    void cleanup()
    {
        ClearWalk();
        // Frees the drives prune() links into the global list; the tests that create them do not
        // delete them.
        FreeGlobalDriveList();
        // The BPB tests hand gApp a reader to own. Deleting and clearing it here keeps its volume
        // size from influencing the FAT type in the next row; for the other tests it is null and
        // the delete does nothing.
        delete gApp.FatReader;
        gApp.FatReader = nullptr;
        m_disks.nodes.clear();
    }

    // The walker lists mmls' partitions in mmls' order (less the ones it
    // does not record) with the kinds the table names; where it read the file
    // system, blkid agrees. "*" marks a kind read from the partition.
    void walkMatchesMmls_data()
    {
        QTest::addColumn<QString>("image");
        QTest::addColumn<int>("media");
        // Selects how the node's end is checked, since GPT and MBR nodes count it differently.
        QTest::addColumn<bool>("gpt");
        QTest::addColumn<QList<int>>("unrecorded"); // indexes into mmls' list
        // One entry per recorded partition, in KindText() form, after the unrecorded ones are
        // taken out of mmls' list.
        QTest::addColumn<QStringList>("kinds");

        auto split = [](const char *s) { return QString::fromLatin1(s).split(QLatin1Char(' ')); };
        QTest::newRow("MBR: FAT32 with a Windows OEM name, NTFS, logical ext4 and mkfs.fat FAT16")
            << "mbr.img" << int(MediaFixed) << false << QList<int>{} << split("2* 7* 1/83 2*");
        // mmls lists thirteen partitions here; the one at index 1 is not recorded, which leaves
        // the twelve kinds given.
        QTest::newRow("GPT: every listed type GUID; NTFS, exFAT, unformatted, ext4, FAT32 and FAT12 basic data")
            << "gpt.img" << int(MediaFixed) << true << QList<int>{1}
            << split("aa 7* 1/83 1/fd 1/9 1/10 aa 3* 1* 1/83* 2* 2*");
        QTest::newRow("GPT: basic data past the end after an NTFS one")
            << "gptcut.img" << int(MediaFixed) << true << QList<int>{} << split("7* 1*");
        QTest::newRow("extended chain of six logical partitions")
            << "chain.img" << int(MediaFixed) << false << QList<int>{} << split("1/83 1/83 2* 1/83 1/fd 7* 1/83");
        // The partition behind the empty slot is in mmls' list but not in the walker's, hence
        // index 1.
        QTest::newRow("second slot empty") << "slot2.img" << int(MediaFixed) << false << QList<int>{1}
                                           << split("1/83");
        QTest::newRow("BitLocker on type 7, swap on a fixed disk, protective entry in an EBR")
            << "mixed.img" << int(MediaFixed) << false << QList<int>{2} << split("1* 1 1/83");
        // The same image as the row above. Only the media type changes, and the swap partition at
        // index 1 drops out as well.
        QTest::newRow("swap on a removable disk") << "mixed.img" << int(MediaRemovable) << false
                                                  << QList<int>{1, 2} << split("1* 1/83");
        QTest::newRow("two NTFS") << "sysres.img" << int(MediaFixed) << false << QList<int>{} << split("7* 7*");
    }

    void walkMatchesMmls()
    {
        QFETCH(QString, image);
        QFETCH(int, media);
        QFETCH(bool, gpt);
        QFETCH(QList<int>, unrecorded);
        QFETCH(QStringList, kinds);

        const QString path = Image(image);
        const std::vector<Extent> mmls = Mmls(path);
        QVERIFY(!mmls.empty());
        std::vector<Extent> expected;
        // mmls is the reference for position and size; the indexes name the partitions the walker
        // is expected to pass over.
        for (int i = 0; i < int(mmls.size()); ++i) {
            if (!unrecorded.contains(i))
                expected.push_back(mmls[size_t(i)]);
        }
        // Catches a row whose kinds and unrecorded indexes do not add up, before kinds is indexed
        // below.
        QCOMPARE(int(expected.size()), kinds.size());

        const std::vector<Node> nodes = Walk(path, quint8(media));
        // The counts must agree before the loop pairs nodes with extents by index. The message
        // prints the whole list, which shows which partition is extra or missing.
        QVERIFY2(nodes.size() == expected.size(), qPrintable(Describe(nodes)));
        for (size_t i = 0; i < nodes.size(); ++i) {
            const Node &n = nodes[i];
            QString kind = kinds[int(i)];
            // The star must come off before the comparison, as KindText() does not produce one.
            const bool probed = kind.endsWith(QLatin1Char('*'));
            kind.remove(QLatin1Char('*'));
            QCOMPARE(n.start, expected[i].start);
            QCOMPARE(n.count, expected[i].length);
            // A GPT node's end is its last sector, an MBR node's end is one past it. With start
            // 2048 and count 100 that is 2147 for GPT and 2148 for MBR.
            QCOMPARE(n.end, gpt ? n.start + n.count - 1 : n.start + n.count);
            QCOMPARE(KindText(n), kind);
            QCOMPARE(n.drive, 0x80);
            QCOMPARE(n.units, 1u);
            // Asks blkid only where the kind came from the partition's contents. The offset is in
            // bytes and the images walked here have 512-byte sectors.
            if (probed)
                QCOMPARE(KindText(n), BlkidKind(path, n.start * 512));
        }
        // Every node has its copy in the build's list, and the count.
        const std::vector<Node> all = Nodes(gApp.AllPartitionList);
        QCOMPARE(all.size(), nodes.size());
        // Compares all seven fields at once; this works because Node has no padding bytes.
        for (size_t i = 0; i < all.size(); ++i)
            QVERIFY(std::memcmp(&all[i], &nodes[i], sizeof(Node)) == 0);
        QCOMPARE(int(gApp.PartitionWalk.RecordCount), int(nodes.size()));
    }

    // A second disk appends to the build's list after the first one's nodes.
    void buildListSpansDisks()
    {
        Walk(Image(QStringLiteral("slot2.img")));
        // Empties the per-disk list alone. Walk() would also clear the build's list, which has to
        // keep the first disk's node.
        FreePartitionList(gApp.DiskPartitionList);
        gApp.PartitionWalk = PartitionWalkState();
        m_disks.nodes[1] = Image(QStringLiteral("sysres.img"));
        ScanPartitionTable(0x81, 0, 1, MediaFixed);
        // The disk's list holds only the second disk's partitions, while the build's list has the
        // one from slot2.img plus these two.
        QCOMPARE(int(Nodes(gApp.DiskPartitionList).size()), 2);
        const std::vector<Node> all = Nodes(gApp.AllPartitionList);
        QCOMPARE(int(all.size()), 3);
        QCOMPARE(all[0].drive, 0x80);
        QCOMPARE(all[2].drive, 0x81);
        // The second NTFS partition of sysres.img, so order within a disk is kept as well as order
        // between disks.
        QCOMPARE(all[2].start, quint64(18432));
    }

    // GPT on 4096-byte sectors: 32 entries per entry sector, so entries 33
    // and 40 lie in sector 3.
    void gptOn4096ByteSectors()
    {
        if (geteuid() != 0)
            QSKIP("attaching a loop device needs root");
        QProcess script;
        script.start(QStringLiteral("bash"), {FixtureScript(QStringLiteral("make_partition_images.sh")),
                                              QStringLiteral("gpt4k"), m_dir.path()});
        QVERIFY(script.waitForFinished(-1));
        // A host whose kernel or container cannot provide such a device skips the test instead of
        // failing it.
        if (script.exitCode() != 0)
            QSKIP(qPrintable(QStringLiteral("no loop device with 4096-byte sectors: ")
                             + QString::fromLocal8Bit(script.readAllStandardError())));
        // On success the script prints the path of the loop device it attached.
        const QString loop = QString::fromLocal8Bit(script.readAllStandardOutput()).trimmed();
        // Detaches the device on each way out, including the early returns hidden in QCOMPARE and
        // QVERIFY2. The lambda refers to loop, which is declared before the guard and so outlives
        // it.
        auto detach = qScopeGuard([&] { QProcess::execute(QStringLiteral("losetup"), {QStringLiteral("-d"), loop}); });

        const std::vector<Extent> mmls = Mmls(loop, 4096);
        QCOMPARE(int(mmls.size()), 3);
        // Eight units of 512 bytes make a 4096-byte sector. Starts and counts are then in
        // 4096-byte sectors, the same unit mmls was given with its block size.
        const std::vector<Node> nodes = Walk(loop, MediaFixed, 8);
        QVERIFY2(nodes.size() == 3, qPrintable(Describe(nodes)));
        const QStringList kinds = {QStringLiteral("1/83"), QStringLiteral("1/fd"), QStringLiteral("aa")};
        for (size_t i = 0; i < nodes.size(); ++i) {
            QCOMPARE(nodes[i].start, mmls[i].start);
            QCOMPARE(nodes[i].count, mmls[i].length);
            QCOMPARE(KindText(nodes[i]), kinds[int(i)]);
            QCOMPARE(nodes[i].units, 8u);
        }
    }

    // An ext volume on the whole disk: one node from sector 0 with
    // dumpe2fs' size; the superblock test alone gives the same size, and 0
    // once the log block size says 8 KiB.
    void wholeDiskExt_data()
    {
        QTest::addColumn<QString>("image");
        QTest::newRow("1 KiB blocks") << "ext1k.img";
        QTest::newRow("2 KiB blocks") << "ext2k.img";
        QTest::newRow("4 KiB blocks") << "ext4k.img";
    }

    void wholeDiskExt()
    {
        QFETCH(QString, image);
        const QString out = QString::fromLocal8Bit(Run(QStringLiteral("dumpe2fs"), {QStringLiteral("-h"), Image(image)}));
        const qint64 blocks = QRegularExpression(QStringLiteral(R"(Block count:\s+(\d+))")).match(out).captured(1).toLongLong();
        const qint64 blockSize = QRegularExpression(QStringLiteral(R"(Block size:\s+(\d+))")).match(out).captured(1).toLongLong();
        // A pattern that finds nothing converts to 0, so this also catches a missing tool or
        // changed output.
        QVERIFY(blocks > 0 && blockSize > 0);
        // Converts file-system blocks to 512-byte sectors: 5000 blocks of 2048 bytes are 20000
        // sectors.
        const quint64 sectors = quint64(blocks * blockSize / 512);

        const std::vector<Node> nodes = Walk(Image(image));
        QVERIFY2(nodes.size() == 1, qPrintable(Describe(nodes)));
        QCOMPARE(nodes[0].start, quint64(0));
        QCOMPARE(nodes[0].count, sectors);
        // The node starts at 0 and its end is one past the last sector, so end and count are
        // equal.
        QCOMPARE(nodes[0].end, sectors);
        QCOMPARE(KindText(nodes[0]), QStringLiteral("1/83"));

        // An ext superblock starts 1024 bytes into the volume whatever the block size.
        const QByteArray read = FileBytes(image, 1024, 1024);
        // A writable copy, because the block size field is changed further down.
        std::vector<char> sb(read.begin(), read.end());
        QCOMPARE(int(sb.size()), 1024);
        QCOMPARE(GetExtVolumeSectors(sb.data(), qsizetype(sb.size())), qint64(sectors));
        // A buffer of 339 bytes is refused even though the fields at its beginning are intact.
        QCOMPARE(GetExtVolumeSectors(sb.data(), 339), qint64(0));
        // The field at offset 24 is a shift applied to 1024, so 3 gives 1024 << 3 = 8192 bytes.
        WriteLittleEndian32(sb.data() + 24, 3);
        QCOMPARE(GetExtVolumeSectors(sb.data(), qsizetype(sb.size())), qint64(0));
    }

    void extSuperblockChecks_data()
    {
        // Byte offset of a 32-bit field in the superblock: 0 is the inode count, 4 the block
        // count, 32 the blocks per group and 40 the inodes per group.
        QTest::addColumn<int>("field");
        QTest::addColumn<quint32>("value");
        QTest::newRow("no inodes") << 0 << 0u;
        QTest::newRow("inodes not below blocks") << 0 << 16384u;
        QTest::newRow("no blocks") << 4 << 0u;
        QTest::newRow("no blocks per group") << 32 << 0u;
        QTest::newRow("one group as large as the volume") << 32 << 16384u;
        QTest::newRow("no inodes per group") << 40 << 0u;
        QTest::newRow("inodes per group not below inodes") << 40 << 0xFFFFFFu;
    }

    // Starts each row from the superblock mkfs wrote and changes a single field, so a size of 0
    // can be put down to that field.
    void extSuperblockChecks()
    {
        QFETCH(int, field);
        QFETCH(quint32, value);
        const QByteArray read = FileBytes(QStringLiteral("ext1k.img"), 1024, 1024);
        std::vector<char> sb(read.begin(), read.end());
        QCOMPARE(int(sb.size()), 1024);
        // Shows that the untouched superblock is accepted; otherwise the 0 expected below would
        // prove nothing.
        QVERIFY(GetExtVolumeSectors(sb.data(), qsizetype(sb.size())) > 0);
        WriteLittleEndian32(sb.data() + field, value);
        QCOMPARE(GetExtVolumeSectors(sb.data(), qsizetype(sb.size())), qint64(0));
    }

    // The Linux walk lists the ext volumes alone, as kind 0x83, and leaves
    // the build's list alone.
    void linuxPartitions_data()
    {
        QTest::addColumn<QString>("image");
        QTest::addColumn<QList<quint64>>("starts");
        QTest::newRow("MBR with a logical ext4") << "mbr.img" << QList<quint64>{266240};
        QTest::newRow("GPT: Linux data and ext4 basic data") << "gpt.img" << QList<quint64>{67584, 198656};
        // The image has seven partitions; the four of type 0x83 are listed, while the FAT, NTFS
        // and type 0xFD ones are not.
        QTest::newRow("chain: type 83 without a test") << "chain.img"
                                                      << QList<quint64>{2048, 12288, 57344, 96256};
        QTest::newRow("whole-disk ext4") << "ext2k.img" << QList<quint64>{0};
        // An empty list is a valid result here, not an error.
        QTest::newRow("NTFS only") << "sysres.img" << QList<quint64>{};
    }

    // Covers the second entry point, which takes its drive number and sector size from a
    // DiskRecord. It fills the same per-disk list as ScanPartitionTable().
    void linuxPartitions()
    {
        QFETCH(QString, image);
        QFETCH(QList<quint64>, starts);
        m_disks.nodes[2] = Image(image);
        DiskRecord disk{};
        disk.DriveNumber = 0x82;
        disk.SectorUnits = 1;
        ScanLinuxPartitions(disk, 0);
        const std::vector<Node> nodes = Nodes(gApp.DiskPartitionList);
        QVERIFY2(int(nodes.size()) == starts.size(), qPrintable(Describe(nodes)));
        for (size_t i = 0; i < nodes.size(); ++i) {
            QCOMPARE(nodes[i].start, starts[int(i)]);
            // This walk stores 0x83 as the kind with type 0, where ScanPartitionTable() records
            // kind 1 with type 0x83.
            QCOMPARE(nodes[i].kind, 0x83);
            QCOMPARE(nodes[i].type, 0);
            QCOMPARE(nodes[i].drive, 0x82);
        }
        // cleanup() left the build's list empty, so a head here could only come from this scan.
        QVERIFY(!gApp.AllPartitionList.head);
    }

    // Pruning drops partitions listed as volume drives (same start and drive
    // number, volume kinds only), EFI and recovery partitions, and the NTFS
    // partition named "system reserved"; the rest keep their order and the
    // list its tail.
    void prune()
    {
        m_disks.nodes[0] = Image(QStringLiteral("mbr.img"));
        m_disks.nodes[1] = Image(QStringLiteral("sysres.img"));
        m_disks.nodes[2] = Image(QStringLiteral("gpt.img"));
        // Each scan needs an empty per-disk list and a fresh walk state, while the build's list
        // goes on growing over the three disks.
        for (quint8 drive : {0x80, 0x81, 0x82}) {
            FreePartitionList(gApp.DiskPartitionList);
            gApp.PartitionWalk = PartitionWalkState();
            ScanPartitionTable(drive, 0, 1, MediaFixed);
        }
        QCOMPARE(int(Nodes(gApp.AllPartitionList).size()), 4 + 2 + 12);

        // Links a volume into the global drive list by hand, taking care of the empty list as well
        // as the tail. The list owns the drive from then on.
        auto volume = [](quint8 kind, quint8 drive, qint64 start) {
            Drive *d = NewDrive(kind);
            d->Volume()->DriveNumber = drive;
            d->Volume()->StartSector = start;
            if (gApp.DriveListTail)
                gApp.DriveListTail->Next = d;
            else
                gApp.DriveList = d;
            gApp.DriveListTail = d;
        };
        volume(DriveKindVolume, 0x80, 2048);            // FAT32: listed
        // Start 133120 exists on drive 0x80 but not on 0x81. A match on the start alone would
        // wrongly remove 80:133120.
        volume(DriveKindVolume, 0x81, 133120);          // NTFS start, other disk: stays
        volume(DriveKindFoundPartition, 0x80, 266240);  // not a volume kind: stays
        volume(DriveKindLinuxVolume, 0x82, 67584);      // GPT Linux data: listed
        // One sector before the partition at 313344, so a near miss must not remove it.
        volume(DriveKindNasBtrfsVolume, 0x82, 313343);  // no partition there
        // A disk record shares drive number 0x80 with real partitions but is no volume, so it must
        // not cause a removal.
        Drive *disk = NewDrive(DriveKindFixedDisk);
        disk->Disk()->DriveNumber = 0x80;
        gApp.DriveListTail->Next = disk;
        gApp.DriveListTail = disk;

        PrunePartitionList();
        QStringList left;
        for (const Node &n : Nodes(gApp.AllPartitionList))
            left << QStringLiteral("%1:%2").arg(n.drive, 0, 16).arg(n.start);
        // Of the 18 nodes five go: 80:2048 and 82:67584 because they are listed as volumes,
        // 81:2048 by its volume name, and the two of kind 0xAA on drive 0x82. Thirteen remain in
        // their scan order.
        const QStringList expected = {
            QStringLiteral("80:133120"), QStringLiteral("80:266240"), QStringLiteral("80:399360"),
            QStringLiteral("81:18432"),  QStringLiteral("82:34816"),  QStringLiteral("82:83968"),
            QStringLiteral("82:100352"), QStringLiteral("82:116736"), QStringLiteral("82:149504"),
            QStringLiteral("82:182272"), QStringLiteral("82:198656"), QStringLiteral("82:231424"),
            QStringLiteral("82:313344")};
        QCOMPARE(left, expected);
        // Removing nodes must leave the tail on the last survivor with no successor; appending
        // depends on both.
        QCOMPARE(gApp.AllPartitionList.tail->start, quint64(313344));
        QVERIFY(!gApp.AllPartitionList.tail->next);
        // The list stays usable: a further node lands at its end.
        AppendProbedPartition(gApp.AllPartitionList)->start = 7;
        QCOMPARE(Nodes(gApp.AllPartitionList).back().start, quint64(7));
    }

    // The $Volume record mkntfs wrote, read as it is and damaged.
    void ntfsVolumeName_data()
    {
        // Names the damage ntfsVolumeName() applies. An empty expected name means that no text may
        // be returned.
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("name");
        QTest::newRow("as written") << "" << "system reserved";
        QTest::newRow("stride ends with their own saved values") << "strides" << "system reserved";
        QTest::newRow("not a FILE record") << "magic" << "";
        QTest::newRow("torn second stride") << "torn" << "";
        QTest::newRow("update array past the record") << "usa" << "";
        QTest::newRow("attribute offset past the record") << "offset" << "";
        QTest::newRow("attribute of length 0") << "zerolength" << "";
        QTest::newRow("name past the record") << "longname" << "";
        QTest::newRow("end marker before the name") << "end" << "";
    }

    void ntfsVolumeName()
    {
        QFETCH(QString, damage);
        QFETCH(QString, name);
        // sysres.img partition 1 at 2048, one sector per cluster.
        const QByteArray boot = FileBytes(QStringLiteral("sysres.img"), 2048 * 512, 512);
        QCOMPARE(boot.mid(3, 4), QByteArray("NTFS"));
        // Byte 13 is the sectors per cluster and offset 48 the cluster where the MFT starts, so
        // the product is a sector offset within the volume. The quint8 cast keeps a value of 128
        // or more from turning negative.
        const quint64 mft = 2048 + quint8(boot[13]) * ReadLittleEndian64(boot.constData() + 48);
        // $Volume is MFT record 3, and records are 1024 bytes long, so it lies 3 * 1024 = 3072
        // bytes into the MFT.
        const QByteArray read = FileBytes(QStringLiteral("sysres.img"), qint64(mft * 512 + 3072), 1024);
        QCOMPARE(read.left(4), QByteArray("FILE"));
        std::vector<quint8> record(read.begin(), read.end());
        QCOMPARE(int(record.size()), 1024);
        quint8 *r = record.data();
        // Offset 4 gives the place of the update sequence array: first the sequence number, then
        // one saved word for each 512-byte stride.
        const int usa = ReadLittleEndian16(r + 4);
        QCOMPARE(usa, 48);
        const int firstAttribute = ReadLittleEndian16(r + 20);
        // The $VOLUME_NAME attribute's place, found by walking the record as written.
        int at = firstAttribute;
        // Type 0x60 is $VOLUME_NAME, and each attribute's length at offset 4 leads to the next.
        // The search has no bound of its own, so it must run before any damage is done to the
        // record.
        while (ReadLittleEndian32(r + at) != 0x60)
            at += ReadLittleEndian16(r + at + 4);

        if (damage == QLatin1String("strides")) {
            // Replaces the two saved words with distinct values, so the comparison at the end
            // shows that each stride got its own word back and not the other's.
            WriteLittleEndian16(r + usa + 2, 0xA1A2);
            WriteLittleEndian16(r + usa + 4, 0xB1B2);
        } else if (damage == QLatin1String("magic")) {
            r[0] = 'B';
        } else if (damage == QLatin1String("torn")) {
            // The last word of the second stride no longer equals the sequence number, which marks
            // a record that was only partly written.
            r[1022] ^= 0xFF;
        } else if (damage == QLatin1String("usa")) {
            // Offset 6 counts the array's 16-bit words; 600 of them take 1200 bytes, more than the
            // 1024-byte record.
            WriteLittleEndian16(r + 6, 600);
        } else if (damage == QLatin1String("offset")) {
            // 1024 is the first offset outside the record, so there is no room for even one
            // attribute.
            WriteLittleEndian16(r + 20, 1024);
        } else if (damage == QLatin1String("zerolength")) {
            // A length of 0 would keep a walk on the same attribute for good, so it has to be
            // treated as the end.
            WriteLittleEndian16(r + firstAttribute + 4, 0);
        } else if (damage == QLatin1String("longname")) {
            // The name attribute moved near the record's end, its value 250 bytes long.
            r[at + 16] = 250;
            // Copies the 24-byte resident header only. Its value would start at 924 and end at 924
            // + 250 = 1174, beyond the record's 1024 bytes.
            std::memcpy(r + 900, r + at, 24);
            // Makes the moved copy the first attribute, so the walk reaches it at once.
            WriteLittleEndian16(r + 20, 900);
        } else if (damage == QLatin1String("end")) {
            // The type 0xFFFFFFFF ends the attribute list, so the intact name further on must not
            // be found.
            std::memset(r + firstAttribute, 0xFF, 4);
        }

        // Preset to a value no row expects, so a length that was not written would be noticed.
        quint16 bytes = 0xFFFF;
        // The function works on the record in place, undoing the stride ends, and returns text the
        // caller owns, or null when there is no usable name.
        const std::unique_ptr<char16_t[]> text = ReadNtfsVolumeName(r, &bytes);
        if (name.isEmpty()) {
            QVERIFY(!text);
            return;
        }
        QVERIFY(text);
        // The length is in bytes, not characters: "system reserved" has 15 UTF-16 units, so 30.
        QCOMPARE(int(bytes), name.size() * 2);
        // No length is passed, so this also requires the text to end with a null character.
        QCOMPARE(QString::fromUtf16(text.get()), name);
        // The fixup put back what the stride ends hold.
        QCOMPARE(ReadLittleEndian16(r + 510), ReadLittleEndian16(r + usa + 2));
        QCOMPARE(ReadLittleEndian16(r + 1022), ReadLittleEndian16(r + usa + 4));
    }

    void parseFatBpb_data()
    {
        // A result of 1 means accepted and 0 refused. Type 0 is FAT12, 1 is FAT16 and 2 is FAT32,
        // with -1 where no type is checked; an end of chain of 0 turns off the checks on it and on
        // the FAT size.
        QTest::addColumn<QByteArray>("boot");
        QTest::addColumn<qint64>("fatVolumeBytes"); // 0: no FAT engine
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("fatType");
        QTest::addColumn<quint32>("endOfChain");
        QTest::addColumn<int>("sectorsPerFat");

        // Sectors per cluster must be a power of two. The type is 1 in this refused sector,
        // although the same FAT size of 9 counts as FAT12 in the row with one sector per cluster.
        QTest::newRow("3 sectors per cluster") << Bpb(3, 1, 9) << qint64(0) << 0 << 1 << 0u << 0;
        // The FAT size comes from the 32-bit field, 1000, and the 200 in the 16-bit field is
        // ignored.
        QTest::newRow("reserved 32 with a 16-bit FAT size: FAT32")
            << Bpb(8, 32, 200, 1000, 2) << qint64(0) << 1 << 2 << 0xFFFFFF8u << 1000;
        // Data clusters are numbered from 2, so a root at cluster 1 cannot exist. Type and FAT
        // size are filled in even though the sector is refused.
        QTest::newRow("FAT32 with root cluster 1") << Bpb(8, 32, 0, 1000, 1) << qint64(0) << 0 << 2 << 0xFFFFFF8u
                                                   << 1000;
        QTest::newRow("FAT32 with 266 sectors per FAT") << Bpb(8, 32, 0, 266, 2) << qint64(0) << 0 << 2
                                                        << 0xFFFFFF8u << 266;
        QTest::newRow("reserved 1, FAT size 9: FAT12") << Bpb(1, 1, 9) << qint64(0) << 1 << 0 << 0xFF8u << 9;
        // Together with the next row this brackets the FAT16 limit: 265 sectors per FAT pass, 300
        // do not.
        QTest::newRow("FAT16 with 300 sectors per FAT") << Bpb(4, 1, 300) << qint64(0) << 0 << 1 << 0xFFF8u << 300;
        QTest::newRow("FAT16 with 265 sectors per FAT") << Bpb(4, 1, 265) << qint64(0) << 1 << 1 << 0xFFF8u << 265;
        // Exactly 4 GiB still leaves the type to the sector's own fields.
        QTest::newRow("FAT16 beside a FAT volume of 4 GiB")
            << Bpb(4, 1, 200) << (qint64(1) << 32) << 1 << 1 << 0xFFF8u << 200;
        // One 4096-byte sector more than 4 GiB is enough to switch the same FAT size of 200 to
        // FAT32, so the size is then taken from the 32-bit field.
        QTest::newRow("FAT size 200 beside a FAT volume above 4 GiB: FAT32")
            << Bpb(4, 1, 200, 5000, 2) << ((qint64(1) << 32) + 4096) << 1 << 2 << 0xFFFFFF8u << 5000;
        // FAT12 or FAT16 depends on the FAT's size in bytes, not in sectors: 4 sectors of 4096
        // bytes are 16384 bytes, too many for FAT12, while 12 sectors of 512 bytes are 6144, just
        // the room for 4096 entries of 12 bits.
        QByteArray big = Bpb(4, 4, 4);
        WriteLittleEndian16(big.data() + 11, 4096);
        QTest::newRow("FAT size 4 of 4096-byte sectors: FAT16") << big << qint64(0) << 1 << 1 << 0xFFF8u << 4;
        // The row above keeps its own bytes, because data() on a shared QByteArray makes a
        // separate copy before it is written to.
        WriteLittleEndian16(big.data() + 22, 12);
        WriteLittleEndian16(big.data() + 11, 512);
        QTest::newRow("FAT size 12 of 512-byte sectors: FAT12") << big << qint64(0) << 1 << 0 << 0xFF8u << 12;
        // 0x8000 is -32768 as a signed 16-bit number. The sector still counts as FAT16 and is not
        // taken for FAT32 because of a large reserved count.
        QTest::newRow("negative reserved count") << Bpb(4, 0x8000, 200) << qint64(0) << 1 << 1 << 0xFFF8u << 200;
        // The root cluster field occupies bytes 44 to 47, so 47 bytes cut off its last one.
        QTest::newRow("too short") << Bpb(4, 1, 200).left(47) << qint64(0) << 0 << -1 << 0u << 0;
    }

    void parseFatBpb()
    {
        QFETCH(QByteArray, boot);
        QFETCH(qint64, fatVolumeBytes);
        QFETCH(int, result);
        QFETCH(int, fatType);
        QFETCH(quint32, endOfChain);
        QFETCH(int, sectorsPerFat);
        // Builds just enough engine state to give a volume size: 4 GiB becomes 1048576 sectors of
        // 4096 bytes. Without a size no reader is set, and the type rests on the boot sector
        // alone.
        if (fatVolumeBytes) {
            gApp.FatReader = new CDosPartition;
            gApp.FatReader->SectorUnits = 8;
            gApp.FatReader->VolumeSectorCount = fatVolumeBytes / 4096;
        }
        FatBpbInfo info{};
        QCOMPARE(ParseFatBpb(boot.constData(), boot.size(), info), result);
        if (fatType < 0)
            return;
        QCOMPARE(int(info.fatType), fatType);
        // Refused sectors are checked too where the row gives values, since the parser fills in
        // fields before it gives up on them.
        if (endOfChain) {
            QCOMPARE(info.endOfChain, endOfChain);
            QCOMPARE(info.sectorsPerFat, sectorsPerFat);
        }
    }

    // Boot sectors mkfs.vfat wrote, against fsstat's reading of them.
    void parseFatBpbOfRealVolumes_data()
    {
        QTest::addColumn<qint64>("sector");
        QTest::addColumn<int>("fatType");
        QTest::newRow("FAT32") << qint64(2048) << 2;
        QTest::newRow("FAT16") << qint64(399360) << 1;
    }

    void parseFatBpbOfRealVolumes()
    {
        QFETCH(qint64, sector);
        QFETCH(int, fatType);
        const QByteArray boot = FileBytes(QStringLiteral("mbr.img"), sector * 512, 512);
        FatBpbInfo info{};
        QCOMPARE(ParseFatBpb(boot.constData(), boot.size(), info), 1);
        QCOMPARE(int(info.fatType), fatType);
        // The offset for fsstat is in sectors, unlike blkid's, which is in bytes.
        const QString fsstat = QString::fromLocal8Bit(
            Run(QStringLiteral("fsstat"), {QStringLiteral("-o"), QString::number(sector), Image(QStringLiteral("mbr.img"))}));
        const auto range = QRegularExpression(QStringLiteral(R"(\* FAT 0: (\d+) - (\d+))")).match(fsstat);
        QVERIFY2(range.hasMatch(), qPrintable(fsstat.left(400)));
        // fsstat prints an inclusive range, hence the 1 added: "32 - 1031" would be 1000 sectors.
        QCOMPARE(qint64(info.sectorsPerFat), range.captured(2).toLongLong() - range.captured(1).toLongLong() + 1);
        // The first FAT follows directly on the reserved sectors, so its first sector equals their
        // number.
        QCOMPARE(qint64(info.reservedSectors), range.captured(1).toLongLong());
        QCOMPARE(info.mediaDescriptor, quint8(0xF8));
        // FAT12 and FAT16 have no root cluster, as their root directory lies in a fixed area, so 0
        // is expected for the FAT16 volume.
        QCOMPARE(info.rootCluster, fatType == 2 ? 2u : 0u);
        QCOMPARE(info.endOfChain, fatType == 2 ? 0xFFFFFF8u : 0xFFF8u);
    }

    // Damaged tables on an in-memory disk end with a defined list.
    void damagedTables_data()
    {
        QTest::addColumn<QString>("layout");
        // Starts separated by blanks, with "1:" before a node of kind 1 and type 0, or a node
        // count for the long chain. Empty means no nodes.
        QTest::addColumn<QString>("expected"); // starts of the nodes
        QTest::newRow("EBR linking to itself") << "self" << "3000";
        QTest::newRow("EBR link wrapping round to the MBR") << "wrap" << "3000";
        QTest::newRow("EBR chain longer than the depth bound") << "deep" << "256 nodes";
        QTest::newRow("EBR chain returning to an earlier record") << "loop" << "3000 5000";
        QTest::newRow("partition past the disk end") << "pastend" << "1:9000000";
        QTest::newRow("protective entry with a zeroed GPT header") << "nogpt" << "1:100";
        QTest::newRow("GPT entry ending before it starts") << "gptbackwards" << "40";
        QTest::newRow("GPT header but entry sector unreadable") << "gptshort" << "";
        QTest::newRow("GPT entry array running to sector 62") << "gptlong" << "";
        QTest::newRow("protective entry in an EBR over a GPT header") << "ebrgpt" << "";
        QTest::newRow("4096-byte sectors: entries beyond the signature") << "fifth" << "1 2 3 4";
        QTest::newRow("table sector unreadable") << "empty" << "";
    }

    void damagedTables()
    {
        QFETCH(QString, layout);
        QFETCH(QString, expected);
        MemoryDisk disk;
        ScopedMemoryDisk source(&disk);
        quint32 units = 1;
        // Sixty-four zeroed sectors unless a layout changes the size. Many partitions start far
        // behind them, which is fine where the table alone gives the kind.
        std::vector<char> b(64 * 512);
        if (layout == QLatin1String("self")) {
            // The extended partition starts at 10. A logical partition counts from its own record,
            // so 10 + 2990 = 3000; a link counts from the extended partition's start, so 0 leads
            // back to sector 10.
            PutTable(b.data(), 0, 512, {{0, 0x05, 10, 100}});
            PutTable(b.data(), 10, 512, {{0, 0x83, 2990, 10}, {1, 0x05, 0, 50}});
        } else if (layout == QLatin1String("wrap")) {
            PutTable(b.data(), 0, 512, {{0, 0x05, 10, 100}});
            // 10 + 0xFFFFFFF6 is 2^32, which is 0 in 32 bits and so names the MBR itself.
            PutTable(b.data(), 10, 512, {{0, 0x83, 2990, 10}, {1, 0x05, 0xFFFFFFF6u, 50}});
        } else if (layout == QLatin1String("deep")) {
            // Records at 1..63 and beyond the disk, each linking to the next.
            b.resize(300 * 512);
            PutTable(b.data(), 0, 512, {{0, 0x05, 1, 100}});
            // The record at sector i links to 1 + i, so 298 records follow each other without a
            // repeat. Only the depth limit can stop the walk at 256 nodes.
            for (int i = 1; i < 299; ++i)
                PutTable(b.data(), quint64(i), 512, {{0, 0x83, 1, 1}, {1, 0x05, quint32(i), 1}});
        } else if (layout == QLatin1String("loop")) {
            PutTable(b.data(), 0, 512, {{0, 0x05, 10, 100}});
            // The link 10 leads to 10 + 10 = 20, whose partition lies at 20 + 4980 = 5000 and
            // whose link 0 returns to sector 10. Comparing a link with the current record alone
            // would miss this cycle.
            PutTable(b.data(), 10, 512, {{0, 0x83, 2990, 10}, {1, 0x05, 10, 50}});
            PutTable(b.data(), 20, 512, {{0, 0x83, 4980, 10}, {1, 0x05, 0, 50}});
        } else if (layout == QLatin1String("pastend")) {
            // The partition's boot sector cannot be read, yet the entry is recorded with no file
            // system known, hence "1:".
            PutTable(b.data(), 0, 512, {{0, 0x07, 9000000, 100}});
        } else if (layout == QLatin1String("nogpt")) {
            // Sector 1 is all zeros, so the protective entry leads nowhere and the table's second
            // entry is still used.
            PutTable(b.data(), 0, 512, {{0, 0xEE, 1, 60}, {1, 0x82, 100, 10}});
        } else if (layout == QLatin1String("gptbackwards") || layout == QLatin1String("gptshort")) {
            PutTable(b.data(), 0, 512, {{0, 0xEE, 1, 60}});
            // Only the signature is set and the rest of the header stays zero, so the walk cannot
            // depend on a checksum or entry position from it.
            std::memcpy(b.data() + 512, "EFI PART", 8);
            const QByteArray linux = QByteArray::fromHex("AF3DC60F838472478E793D69D8477DE4");
            for (int i = 0; i < 2; ++i) {
                // Entries are 128 bytes each from sector 2 on, with the first sector at offset 32
                // and the last at 40. The first one spans 40 to 45; the second runs from 50 to 49
                // and must be dropped.
                char *e = b.data() + 1024 + 128 * i;
                std::memcpy(e, linux.constData(), 16);
                WriteLittleEndian64(e + 32, i ? 50 : 40);
                WriteLittleEndian64(e + 40, i ? 49 : 45);
            }
            // Cuts the disk 100 bytes into sector 2. The first entry's fields are all within those
            // bytes, but a sector that cannot be read whole must give no node.
            if (layout == QLatin1String("gptshort"))
                b.resize(1024 + 100);
        } else if (layout == QLatin1String("gptlong") || layout == QLatin1String("ebrgpt")) {
            // Entry sectors 2 to 62 hold no known type; sector 62 also looks
            // like a table with a Linux entry, sector 63 like a Linux GPT entry.
            // Neither is a partition.
            PutTable(b.data(), 0, 512, {{0, 0xEE, 1, 60}});
            std::memcpy(b.data() + 512, "EFI PART", 8);
            // Nonzero filler makes all 61 sectors look occupied by entries of an unknown type, so
            // an empty entry does not end the array early.
            std::memset(b.data() + 2 * 512, 0x11, 61 * 512);
            PutTable(b.data(), 62, 512, {{1, 0x83, 5, 5}});
            const QByteArray linux = QByteArray::fromHex("AF3DC60F838472478E793D69D8477DE4");
            std::memcpy(b.data() + 63 * 512, linux.constData(), 16);
            if (layout == QLatin1String("ebrgpt")) {
                // The MBR links to an extended boot record whose first entry is protective.
                std::memset(b.data() + 2 * 512, 0, 61 * 512);
                // A complete Linux entry from 40 to 45, which would be listed if the GPT were
                // consulted. No node may appear, because a protective entry counts only in the
                // MBR.
                std::memcpy(b.data() + 2 * 512, linux.constData(), 16);
                WriteLittleEndian64(b.data() + 2 * 512 + 32, 40);
                WriteLittleEndian64(b.data() + 2 * 512 + 40, 45);
                // Writes over the protective entry in slot 0, so the MBR now holds nothing but the
                // link to sector 10.
                PutTable(b.data(), 0, 512, {{0, 0x05, 10, 20}});
                PutTable(b.data(), 10, 512, {{0, 0xEE, 1, 5}});
            }
        } else if (layout == QLatin1String("fifth")) {
            // Slots 4 and 5 start at bytes 510 and 526, which a 4096-byte sector does contain.
            // Only the four slots before the signature are partitions.
            units = 8;
            disk.sectorBytes = 4096;
            PutTable(b.data(), 0, 4096, {{0, 0x83, 1, 1}, {1, 0x83, 2, 1}, {2, 0x83, 3, 1}, {3, 0x83, 4, 1},
                                  {4, 0x83, 5, 1}, {5, 0x83, 6, 1}});
        } else if (layout == QLatin1String("empty")) {
            // With no bytes at all even sector 0 cannot be read, and the walk must end with an
            // empty list.
            b.clear();
        }

        // The scoped source already points to disk, so the bytes only have to be in place before
        // the scan.
        disk.bytes = QByteArray(b.data(), int(b.size()));
        ClearWalk();
        ScanPartitionTable(0x80, 0, units, MediaFixed);
        const std::vector<Node> nodes = Nodes(gApp.DiskPartitionList);
        if (expected.endsWith(QLatin1String(" nodes"))) {
            QCOMPARE(int(nodes.size()), expected.split(QLatin1Char(' '))[0].toInt());
        } else {
            QStringList starts;
            for (const Node &n : nodes)
                starts << (n.kind == 1 && n.type == 0 ? QStringLiteral("1:%1").arg(n.start) : QString::number(n.start));
            QCOMPARE(starts.join(QLatin1Char(' ')), expected);
        }
        // The extended partition's base must be back at 0 however the chain ended, since the state
        // lives on in gApp after the scan.
        QCOMPARE(gApp.PartitionWalk.EbrBase, 0u);
    }

    // The file system read from a partition's boot sector: the OEM names
    // first ("BSD" in MBR partitions only), then a FAT BPB with its type text
    // and signature, whatever volume the FAT engine was last set up for.
    void fileSystemByBootSector_data()
    {
        QTest::addColumn<bool>("gpt");
        QTest::addColumn<QByteArray>("oem");
        // Empty for a sector with an OEM name and nothing else, "fat16" for a whole BPB; the other
        // words name the one thing that is changed or left out.
        QTest::addColumn<QString>("bpb");
        QTest::addColumn<bool>("bigFatVolume");
        QTest::addColumn<int>("kind");

        QTest::newRow("MBR, MSDOS5.0 alone") << false << QByteArray("MSDOS5.0") << "" << false << 2;
        QTest::newRow("MBR, BSD 4.4 alone") << false << QByteArray("BSD  4.4") << "" << false << 2;
        // The same name that means FAT in an MBR partition leaves a GPT partition without a known
        // file system.
        QTest::newRow("GPT, BSD 4.4 alone") << true << QByteArray("BSD  4.4") << "" << false << 1;
        QTest::newRow("GPT, MSWIN4.1 alone") << true << QByteArray("MSWIN4.1") << "" << false << 2;
        QTest::newRow("MBR, mkfs.fat with a FAT16 BPB") << false << QByteArray("mkfs.fat") << "fat16" << false << 2;
        QTest::newRow("GPT, mkfs.fat with a FAT16 BPB") << true << QByteArray("mkfs.fat") << "fat16" << false << 2;
        QTest::newRow("FAT16 BPB beside a FAT engine volume above 4 GiB")
            << false << QByteArray("mkfs.fat") << "fat16" << true << 2;
        // The fields decide, not the texts: a whole BPB without its type
        // text is FAT; one field out of its range is not.
        QTest::newRow("FAT16 BPB without its type text") << false << QByteArray("mkfs.fat") << "notext" << false << 2;
        QTest::newRow("FAT16 BPB without the boot signature") << false << QByteArray("mkfs.fat") << "nosig" << false
                                                              << 1;
        QTest::newRow("FAT16 text with 3 sectors per cluster") << false << QByteArray("mkfs.fat") << "spc3" << false
                                                               << 1;
        QTest::newRow("FAT16 text with no FAT") << false << QByteArray("mkfs.fat") << "nofats" << false << 1;
        QTest::newRow("FAT16 text with 0 bytes per sector") << false << QByteArray("mkfs.fat") << "nosectorsize" << false
                                                            << 1;
        QTest::newRow("FAT16 text, FATs larger than the volume") << false << QByteArray("mkfs.fat") << "toosmall" << false
                                                                 << 1;
    }

    void fileSystemByBootSector()
    {
        QFETCH(bool, gpt);
        QFETCH(QByteArray, oem);
        QFETCH(QString, bpb);
        QFETCH(bool, bigFatVolume);
        QFETCH(int, kind);

        std::vector<char> d(32 * 512);
        // One reserved sector, 8 sectors per FAT and, unless the row spoils it, 4 sectors per
        // cluster. Bpb() leaves the signature out, so it is added below.
        QByteArray boot = bpb.isEmpty() ? QByteArray(512, '\0') : Bpb(bpb == QLatin1String("spc3") ? 3 : 4, 1, 8);
        if (!bpb.isEmpty()) {
            // 512-byte sectors, two FATs, 8000 sectors in all.
            WriteLittleEndian16(boot.data() + 11, bpb == QLatin1String("nosectorsize") ? 0 : 512);
            boot[16] = char(bpb == QLatin1String("nofats") ? 0 : 2);
            // The metadata takes 1 reserved sector, 2 * 8 for the FATs and 512 * 32 / 512 = 32 for
            // the root directory, 49 in all. That fits in 8000 sectors but not in 40.
            WriteLittleEndian16(boot.data() + 19, bpb == QLatin1String("toosmall") ? 40 : 8000);
        }
        boot.replace(3, oem.size(), oem);
        if (!bpb.isEmpty() && bpb != QLatin1String("notext"))
            boot.replace(54, 8, QByteArray("FAT16   "));
        if (!bpb.isEmpty() && bpb != QLatin1String("nosig"))
            boot.replace(510, 2, QByteArray("\x55\xAA", 2));
        // Sector 8 is where both the MBR and the GPT variant place the partition.
        std::memcpy(d.data() + 8 * 512, boot.constData(), 512);
        if (gpt) {
            std::memcpy(d.data() + 512, "EFI PART", 8);
            const QByteArray basicData = QByteArray::fromHex("A2A0D0EBE5B9334487C068B6B72699C7");
            char *e = d.data() + 1024;
            std::memcpy(e, basicData.constData(), 16);
            // The last sector is inclusive, so 8 to 15 is the same extent as the MBR entry's start
            // 8 and count 8.
            WriteLittleEndian64(e + 32, 8);
            WriteLittleEndian64(e + 40, 15);
        }
        if (gpt)
            PutTable(d.data(), 0, 512, {{0, 0xEE, 1, 31}});
        else
            PutTable(d.data(), 0, 512, {{0, 0x0C, 8, 8}});
        MemoryDisk disk;
        disk.bytes = QByteArray(d.data(), int(d.size()));
        // This leftover reader would switch the type to FAT32 if its volume size were considered,
        // as parseFatBpb() shows. The walk must still find FAT16 from the sector.
        if (bigFatVolume) {
            gApp.FatReader = new CDosPartition;
            gApp.FatReader->SectorUnits = 1;
            // One GiB is 2^21 sectors of 512 bytes, so the shift by 21 turns GiB into sectors.
            gApp.FatReader->VolumeSectorCount = qint64(16) << 21; // 16 GiB
        }
        ScopedMemoryDisk source(&disk);
        ClearWalk();
        ScanPartitionTable(0x80, 0, 1, MediaFixed);
        const std::vector<Node> nodes = Nodes(gApp.DiskPartitionList);
        QVERIFY2(nodes.size() == 1, qPrintable(Describe(nodes)));
        QCOMPARE(nodes[0].start, quint64(8));
        QCOMPARE(nodes[0].kind, kind);
        QCOMPARE(nodes[0].type, 0);
    }

    // The FAT type of boot sectors the formatters write, by their fields
    // whatever the OEM name; NTFS and exFAT boot sectors are no FAT.
    void fatTypeByFields_data()
    {
        QTest::addColumn<QStringList>("command");
        // The image size in 512-byte sectors, also for the row that formats with 4096-byte ones.
        QTest::addColumn<int>("sectors");
        QTest::addColumn<QByteArray>("oem");
        QTest::addColumn<int>("type");
        const QStringList vfat = QStringList{"mkfs.vfat", "-S", "512"} + FatVolumeId(QStringLiteral("tst_partition_tables fields"));
        QTest::newRow("mkfs.fat FAT12") << (vfat + QStringList{"-F", "12"}) << 4096 << QByteArray() << int(FatType12);
        QTest::newRow("mkfs.fat FAT16") << (vfat + QStringList{"-F", "16"}) << 65536 << QByteArray() << int(FatType16);
        QTest::newRow("mkfs.fat FAT32") << (vfat + QStringList{"-F", "32"}) << 131072 << QByteArray() << int(FatType32);
        // 32768 sectors with one sector per cluster give far fewer than the 65525 clusters at
        // which FAT32 normally begins, so the type cannot come from the cluster count alone.
        QTest::newRow("small FAT32, fewer clusters than FAT16's")
            << (vfat + QStringList{"-F", "32", "-s", "1"}) << 32768 << QByteArray() << int(FatType32);
        // 262144 sectors of 512 bytes are 32768 of 4096 bytes, and with one sector per cluster
        // that is within FAT16's range.
        QTest::newRow("FAT16, 4096-byte sectors") << (QStringList{"mkfs.vfat", "-S", "4096", "-s", "1", "-F", "16"}
                                                      + FatVolumeId(QStringLiteral("tst_partition_tables fields 4096"))) << 262144
                                                  << QByteArray() << int(FatType16);
        QTest::newRow("a camera's OEM name") << (vfat + QStringList{"-F", "32"}) << 131072 << QByteArray("EOS1DX  ")
                                             << int(FatType32);
        QTest::newRow("Windows' OEM name") << (vfat + QStringList{"-F", "16"}) << 65536 << QByteArray("MSDOS5.0")
                                           << int(FatType16);
        QTest::newRow("NTFS") << QStringList{"mkntfs", "-F", "-Q", "-q"} << 65536 << QByteArray() << -1;
        QTest::newRow("exFAT") << QStringList{"mkfs.exfat"} << 65536 << QByteArray() << -1;
    }
    void fatTypeByFields()
    {
        QFETCH(QStringList, command);
        QFETCH(int, sectors);
        QFETCH(QByteArray, oem);
        QFETCH(int, type);
        const QString path = Image(QStringLiteral("fields.vol"));
        // All rows use the same file name, so the previous volume goes first and the new file
        // starts out as zeros.
        QFile::remove(path);
        {
            // The inner scope closes the file before the formatter opens it.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(qint64(sectors) * 512));
        }
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PATH"), env.value(QStringLiteral("PATH")) + QStringLiteral(":/usr/sbin:/sbin"));
        tool.setProcessEnvironment(env);
        // A tool that asks a question reads end of file at once instead of waiting for a keyboard.
        tool.setStandardInputFile(QProcess::nullDevice());
        tool.start(command.first(), command.mid(1) << path);
        QVERIFY(tool.waitForFinished(60000));
        QVERIFY2(tool.exitCode() == 0, tool.readAllStandardError().constData());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray boot = file.read(512);
        // Only the eight OEM bytes change, so the type must come out the same as for the
        // formatter's own sector.
        if (!oem.isEmpty())
            boot.replace(3, 8, oem);
        QCOMPARE(FatTypeOfBootSector(boot), type);
        // One field out of its range and the sector is no FAT.
        if (type >= 0) {
            // Offset 16 is the number of FATs, 13 the sectors per cluster, where 3 is no power of
            // two, 11 the bytes per sector, and 21 the media descriptor, where 0x12 is not a
            // defined value. Each change is made to a fresh copy, so they do not add up.
            for (const auto &[at, value] : {std::pair{16, 0}, std::pair{13, 3}, std::pair{11, 0}, std::pair{21, 0x12}}) {
                QByteArray damaged = boot;
                damaged[at] = char(value);
                // Bytes per sector is a 16-bit field. For 512, or 0x0200, the low byte is already
                // 0, so clearing byte 11 alone would change nothing.
                if (at == 11)
                    damaged[12] = 0;
                QVERIFY2(FatTypeOfBootSector(damaged) == -1, qPrintable(QString::number(at)));
            }
            // The signature ends at byte 511, so a sector one byte short is refused.
            QCOMPARE(FatTypeOfBootSector(boot.left(511)), -1);
        }
    }

    // Sector sizes the walker refuses, and a sector size of 0 taken as 512.
    void sectorUnits()
    {
        std::vector<char> d(64 * 512);
        PutTable(d.data(), 0, 512, {{0, 0x83, 4, 4}});
        MemoryDisk disk;
        disk.bytes = QByteArray(d.data(), int(d.size()));
        ScopedMemoryDisk source(&disk);
        ClearWalk();
        // Passes 0 units; the node must carry 1, so later reads of the partition have a usable
        // sector size.
        ScanPartitionTable(0x80, 0, 0, MediaFixed);
        QCOMPARE(int(Nodes(gApp.DiskPartitionList).size()), 1);
        QCOMPARE(gApp.DiskPartitionList.head->sectorUnits, 1u);
        ClearWalk();
        // Clears the count from the first scan, so the check below sees only the reads of the
        // refused one.
        disk.reads = 0;
        // 0x01000000 units of 512 bytes are 2^33 bytes, more than 32 bits can hold. The walker has
        // to turn this down before it reads anything.
        ScanPartitionTable(0x80, 0, 0x01000000, MediaFixed);
        QVERIFY(!gApp.DiskPartitionList.head);
        QCOMPARE(disk.reads, 0);
    }
};

// Supplies main() with a core application and no GUI, so the test runs without a display. The moc
// include below is needed because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestPartitionTables)
#include "tst_partition_tables.moc"
