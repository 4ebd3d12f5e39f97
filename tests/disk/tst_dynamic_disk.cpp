// Dynamic disks: the disks of tests/fixtures/make_ldm.py listed as the
// virtual-machine page lists an image and probed as RAID members, against
// what ldmtool, fsstat and sfdisk read from the same images; the volume
// rules and damaged databases on small disks made in memory.
#include "FakePlatform.h"
#include "MemoryDisk.h"
#include "ProgramOutput.h"
#include "TestPaths.h"
#include "core/GlobalApp.h"
#include "disk/DynamicDisk.h"
#include "disk/NodeChain.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <algorithm>
#include <cstring>
#include <tuple>

namespace {

// --- records and disks made in memory ----------------------------------------

QByteArray VarNumber(quint64 v)
{
    // Bytes are prepended low byte first, so the number ends up big-endian behind a one-byte
    // count: 0x0102030405 becomes 05 01 02 03 04 05.
    QByteArray raw;
    // The loop tests at its end so that 0 still gets a byte: it is written as 01 00, not as an
    // empty number.
    do {
        raw.prepend(char(v & 0xFF));
        v >>= 8;
    } while (v);
    return char(raw.size()) + raw;
}

// The length takes a single byte, so a string here may have at most 255 bytes. An empty string
// becomes one zero byte, which still holds its place among the fields.
QByteArray VarString(const QByteArray &s)
{
    return char(s.size()) + s;
}

QByteArray Zeros(int n)
{
    return QByteArray(n, '\0');
}

// One 128-byte slot: the "VBLK" header, the type byte at 0x13, the body at 0x18.
QByteArray Slot(quint8 type, const QByteArray &body)
{
    // The header takes 0x18 bytes, the four letters included, so the body that is appended next
    // starts exactly at 0x18.
    QByteArray slot = QByteArray("VBLK") + Zeros(0x18 - 4);
    slot[0x13] = char(type);
    slot += body;
    // A body too long for the slot is cut here, which the tests with overlong lengths rely on:
    // they append more bytes than fit, and the slot size still comes out right. The cut also keeps
    // the padding count below from going negative.
    slot = slot.left(kVblkSlotBytes);
    return slot + Zeros(kVblkSlotBytes - slot.size());
}

// The fields follow one another without fixed offsets: a reader must walk the id and the name to
// reach the type, so a wrong name length also spoils the type.
QByteArray VolumeSlot(quint64 id, const QByteArray &name, const QByteArray &type)
{
    return Slot(0x51, VarNumber(id) + VarString(name) + VarString(type));
}

// `id` is what partitions refer to, `volume` is the id of the volume the component belongs to.
// With a stripe of 0 the two trailing numbers are left out altogether, as for simple and spanned
// volumes.
QByteArray ComponentSlot(quint64 id, quint64 volume, quint64 stripe = 0)
{
    // The runs of zeros are fields of fixed width that the tests do not look at. They must keep
    // their lengths, because the volume id behind them is found only by walking past them.
    QByteArray body = VarNumber(id) + VarString("Volume-01") + VarString("ACTIVE") + Zeros(5) + VarNumber(1)
                      + Zeros(16) + VarNumber(volume) + Zeros(1);
    if (stripe)
        body += VarNumber(stripe) + VarNumber(2);
    return Slot(0x32, body);
}

// Links a piece of a disk to its component and its disk by their ids. `start` counts sectors from
// the logical disk start, not from sector 0: with the default header, start 100 lies at sector 63
// + 100 = 163.
QByteArray PartitionSlot(quint64 id, quint64 start, quint64 size, quint64 component, quint64 disk)
{
    // Unlike the size, the start is a fixed eight-byte big-endian field without a count byte: 100
    // is stored as seven zero bytes and 0x64.
    QByteArray start8(8, '\0');
    for (int i = 0; i < 8; ++i)
        start8[7 - i] = char((start >> (8 * i)) & 0xFF);
    return Slot(0x33, VarNumber(id) + VarString("Disk1-01") + Zeros(12) + start8 + Zeros(8) + VarNumber(size)
                          + VarNumber(component) + VarNumber(disk) + VarNumber(0));
}

// The number of the disk is not stored as such; readers take it from the digits of the name. An
// empty guid still leaves its zero length byte, so the fields behind it keep their places.
QByteArray DiskSlot(quint64 id, const QByteArray &name, const QByteArray &guid = QByteArray())
{
    return Slot(0x34, VarNumber(id) + VarString(name) + VarString(guid) + VarString("") + Zeros(12));
}

// A 2 MiB MBR dynamic disk: partition type 0x42 from 63, the database in
// the last MiB (VMDB at +17), the given slots after it.
struct DiskBuilder
{
    // 4096 sectors of 512 bytes make the 2 MiB. The database then starts at sector 2048, the VMDB
    // lies at 2065 and the first slots at 2066.
    static constexpr qint64 kSectors = 4096;
    static constexpr qint64 kDiskStart = 63;
    static constexpr qint64 kDatabase = kSectors - 2048;
    QByteArray bytes = QByteArray(int(kSectors * 512), '\0');

    // Sectors are not checked against the size of the disk. The non-const data() detaches shared
    // bytes, so writing through this pointer leaves a copy already handed to a test row unchanged.
    // The pointer is good only until `bytes` is assigned again.
    char *At(qint64 sector) { return bytes.data() + sector * 512; }
    void Mbr(quint8 type = 0x42, quint32 first = 63)
    {
        // The first of the four partition entries: type at +4, first sector at +8, sector count at
        // +12, little-endian. With the defaults the partition covers 4096 - 63 = 4033 sectors, up
        // to the end of the disk.
        char *e = At(0) + 446;
        e[4] = char(type);
        qToLittleEndian<quint32>(first, e + 8);
        qToLittleEndian<quint32>(quint32(kSectors - first), e + 12);
        At(0)[510] = char(0x55);
        At(0)[511] = char(0xAA);
    }
    // Writes the signature and three big-endian 32-bit numbers into one sector; no checksum is
    // filled in. The parameters let a test claim positions beyond the disk without changing the
    // disk itself.
    void PrivHead(qint64 at, quint32 diskStart = kDiskStart, quint32 dbStart = kDatabase, quint32 dbSectors = 2048)
    {
        char *h = At(at);
        std::memcpy(h, "PRIVHEAD", 8);
        qToBigEndian<quint32>(diskStart, h + 0x11F);
        qToBigEndian<quint32>(dbStart, h + 0x12F);
        qToBigEndian<quint32>(dbSectors, h + 0x137);
    }
    // Only the signature is written. A reader has to take the slots as starting in the following
    // sector, since nothing else here says where they are.
    void Vmdb(qint64 at = kDatabase + 17) { std::memcpy(At(at), "VMDB", 4); }
    // Slots from the sector after the VMDB on, four to a sector.
    void Slots(const QList<QByteArray> &records, qint64 first = kDatabase + 18)
    {
        // Record 5 goes to sector first + 1 at byte 128. Each record must hold at least 128 bytes,
        // as those from Slot() and Zeros(128) do, because the copy has a fixed length.
        for (int i = 0; i < records.size(); ++i)
            std::memcpy(At(first + i / 4) + (i % 4) * 128, records[i].constData(), 128);
    }
    void Boot(qint64 at, const char *oem)
    {
        // The OEM name sits at byte 3 of a boot sector. It is copied without its terminator, and
        // the rest of the sector stays zero unless a test fills it.
        std::memcpy(At(at) + 3, oem, std::strlen(oem));
    }
    // A simple dynamic disk: the header at 6, the database, the slots.
    static DiskBuilder Dynamic(const QList<QByteArray> &records)
    {
        // The result is a complete disk whose partitions carry no boot sector yet. Tests add one
        // with Boot(), or damage a single part, so that each row differs from a readable disk in
        // one respect.
        DiskBuilder d;
        d.Mbr();
        d.PrivHead(6);
        d.Vmdb();
        d.Slots(records);
        return d;
    }
};

// Turns the global node chain into one comparable string: start, size, type code, then the extent
// starts. A spanned volume reads "163 250 7 163 463"; an empty chain gives an empty string.
QString NodesText()
{
    QStringList lines;
    for (const VmPartitionNode *n = gApp.VmPartitionsHead; n; n = n->next) {
        QStringList fields{QString::number(n->Start), QString::number(n->Size), QString::number(n->TypeCode)};
        // An extent start of 0 marks an unused entry and is left out, so nodes without extents,
        // such as plain GPT partitions, print three numbers only.
        for (qint64 s : n->ExtentStarts)
            if (s)
                fields << QString::number(s);
        lines << fields.join(QLatin1Char(' '));
    }
    return lines.join(QLatin1String("; "));
}

// The tail is cleared by hand along with the chain; left alone it would keep pointing at a freed
// node, and the next listing could append to it.
void FreeNodes()
{
    FreeNodeChain(gApp.VmPartitionsHead);
    gApp.VmPartitionsTail = nullptr;
}

// The volumes of `image` read as a file through the image-file branch.
QString ListImage(const QString &image, bool *ok)
{
    // The source of the sectors is chosen by global state, so both settings must be in place
    // before the listing starts and are taken back afterwards. Otherwise the tests on memory disks
    // would inherit image mode.
    gApp.ImageFileMode = 1;
    gApp.ImageFilePath = image;
    *ok = ListVmImageVolumes(QFileInfo(image).size() / 512);
    // The text has to be taken before the nodes are freed, since it is built from the chain
    // itself.
    const QString text = NodesText();
    FreeNodes();
    gApp.ImageFileMode = 0;
    gApp.ImageFilePath.clear();
    return text;
}

// --- the oracles --------------------------------------------------------------

QJsonValue Json(const QStringList &args)
{
    // Output that is not a JSON object gives an empty object, so a failing ldmtool shows up as
    // missing fields and a failed comparison, not as an error here.
    return QJsonDocument::fromJson(RunProgram(QStringLiteral("ldmtool"), args).toUtf8()).object();
}

// The type code fsstat's file-system type gives: 0 when it finds none.
quint32 FsstatCode(const QString &image, qint64 start)
{
    // The offset is in sectors, as in the lists from sfdisk and ldmtool. A type outside the four
    // named below, FAT12 for example, also ends at 0, and callers then expect no node for it.
    const QString out = RunProgram(QStringLiteral("fsstat"), {QStringLiteral("-o"), QString::number(start), image});
    if (out.contains(QLatin1String("File System Type: FAT16")))
        return 6;
    if (out.contains(QLatin1String("File System Type: FAT32")))
        return 12;
    if (out.contains(QLatin1String("File System Type: NTFS")) || out.contains(QLatin1String("File System Type: exFAT")))
        return 7;
    return 0;
}

// `device` holds the image path as ldmtool was given it, which is how tests find the disk that
// belongs to an image. `dataStart` is the sector partition starts are counted from.
struct OracleDisk
{
    QString name;
    QString device;
    qint64 dataStart = 0;
};

// `disk` is the name of an OracleDisk of the same group, and `start` is relative to that disk's
// dataStart. Sizes and starts are in sectors.
struct OraclePartition
{
    QString name;
    QString disk;
    qint64 start = 0;
    qint64 size = 0;
};

// `partitions` keeps ldmtool's order, which AssembleStriped() takes as the order of the columns.
// `chunk` is in sectors and stays 0 when ldmtool gives no chunk size.
struct OracleVolume
{
    QString name;
    QString type;
    qint64 size = 0;
    qint64 chunk = 0;
    QList<OraclePartition> partitions;
};

// An empty `guid` means that ldmtool did not report exactly one group; the lists are then empty
// too.
struct OracleGroup
{
    QString guid;
    QList<OracleDisk> disks;
    QList<OracleVolume> volumes;
};

// Asks ldmtool from the top down: scan for the group, then one call for the group and one for each
// disk, volume and partition. Every call gets all images again, because each run of the program
// starts without knowledge of the previous one.
OracleGroup ReadGroup(const QStringList &images)
{
    OracleGroup g;
    QStringList devices;
    for (const QString &i : images)
        devices << QStringLiteral("-d") << i;
    const QJsonArray groups =
        QJsonDocument::fromJson(RunProgram(QStringLiteral("ldmtool"), devices + QStringList{QStringLiteral("scan")}).toUtf8())
            .array();
    // Images of more than one group, or none, would make the later comparison ambiguous, so the
    // result stays empty and the tests that use it fail on their first checks.
    if (groups.size() != 1)
        return g;
    g.guid = groups[0].toString();
    const QJsonObject group = Json(devices + QStringList{"show", "diskgroup", g.guid}).toObject();
    for (const QJsonValue &d : group.value("disks").toArray()) {
        const QJsonObject o = Json(devices + QStringList{"show", "disk", g.guid, d.toString()}).toObject();
        // JSON numbers arrive as doubles. They hold whole numbers exactly up to 2^53, far above
        // any sector number in these images.
        g.disks.append({o.value("name").toString(), o.value("device").toString(),
                        qint64(o.value("data-start").toDouble())});
    }
    for (const QJsonValue &v : group.value("volumes").toArray()) {
        const QJsonObject o = Json(devices + QStringList{"show", "volume", g.guid, v.toString()}).toObject();
        OracleVolume volume{o.value("name").toString(), o.value("type").toString(), qint64(o.value("size").toDouble()),
                            qint64(o.value("chunk-size").toDouble()), {}};
        for (const QJsonValue &p : o.value("partitions").toArray()) {
            const QJsonObject q = Json(devices + QStringList{"show", "partition", g.guid, p.toString()}).toObject();
            volume.partitions.append({q.value("name").toString(), q.value("disk").toString(),
                                      qint64(q.value("start").toDouble()), qint64(q.value("size").toDouble())});
        }
        g.volumes.append(volume);
    }
    return g;
}

// A striped volume put together from its columns, for fsstat.
QString AssembleStriped(const OracleGroup &g, const OracleVolume &v, const QString &path)
{
    // Returns `path` on success and an empty string when a file cannot be opened or positioned.
    // The file is closed as the function returns, so its contents are complete by the time fsstat
    // reads them.
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return QString();
    const qint64 unit = v.chunk * 512;
    QList<QByteArray> columns;
    for (const OraclePartition &p : v.partitions) {
        const auto disk = std::find_if(g.disks.begin(), g.disks.end(), [&](const OracleDisk &d) { return d.name == p.disk; });
        QFile f(disk->device);
        // The partition start is relative, so the disk's data start is added before the sum is
        // turned into bytes.
        if (!f.open(QIODevice::ReadOnly) || !f.seek((disk->dataStart + p.start) * 512))
            return QString();
        columns << f.read(p.size * 512);
    }
    // Each row takes one unit from every column in turn. With a chunk of 128 sectors a unit is
    // 65536 bytes: bytes 0 to 65535 of the volume come from the first column, the next 65536 from
    // the second. The first column's size sets the number of rows, so the columns are taken to be
    // equally long.
    for (qint64 row = 0; row * unit < columns[0].size(); ++row)
        for (const QByteArray &c : columns)
            out.write(c.mid(int(row * unit), int(unit)));
    return path;
}

} // namespace

// Checks the page's listing and the RAID probe against outside programs on generated images, and
// against fixed expectations on built disks. Both readers leave their results in gApp, so tests
// share that state: initTestCase() makes the images once, and cleanup() empties the lists after
// each test function or data row.
class TestDynamicDisk : public QObject
{
    Q_OBJECT

private:
    // Holds the generated images and the files single tests add. They stay for the whole run and
    // go with the test object, so file names must not clash between tests.
    QTemporaryDir m_dir;
    QString Image(const QString &name) const { return m_dir.filePath(name); }

private slots:
    void initTestCase()
    {
        // A failure in this function stops the whole run: without the images or ldmtool none of
        // the comparisons would mean anything.
        QVERIFY(m_dir.isValid());
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("ldmtool")).isEmpty(), "ldmtool is not installed");
        QProcess p;
        p.start(QStringLiteral("python3"), {FixtureScript(QStringLiteral("make_ldm.py")), m_dir.path()});
        // Waits without a time limit, as making the images may take a while. A python3 that cannot
        // be started makes the call return false and fails here.
        QVERIFY(p.waitForFinished(-1));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
    }

    // Runs after every data row, failed ones included, so nodes and records left by a test that
    // stopped halfway cannot reach the next one.
    void cleanup()
    {
        FreeNodes();
        gApp.LdmHeaders.clear();
        gApp.LdmDisks.clear();
        gApp.LdmPartitions.clear();
        gApp.LdmComponents.clear();
        gApp.LdmVolumes.clear();
        gApp.RaidMemberCount = 0;
        gApp.RaidMembers = {};
    }

    // Each image's nodes: its basic-data partitions that carry a file system
    // (sfdisk, fsstat), then per volume of the group the extents on this
    // disk (ldmtool) with the type of the file system fsstat finds there.
    void imageVolumes_data()
    {
        // `group` lists all images ldmtool must see together, `image` the one disk that is listed.
        // Both are needed because a volume can extend over disks while the page reads one at a
        // time.
        QTest::addColumn<QStringList>("group");
        QTest::addColumn<QString>("image");
        const QStringList mbr{Image("mbr_d1.img"), Image("mbr_d2.img"), Image("mbr_d3.img")};
        QTest::newRow("MBR disk 1: simple FAT16, spanned NTFS") << mbr << mbr[0];
        QTest::newRow("MBR disk 2: first column of a striped exFAT") << mbr << mbr[1];
        QTest::newRow("MBR disk 3: simple FAT32") << mbr << mbr[2];
        QTest::newRow("GPT disk: simple NTFS, spanned FAT16, basic exFAT") << QStringList{Image("gpt_d1.img")}
                                                                           << Image("gpt_d1.img");
    }
    void imageVolumes()
    {
        QFETCH(QStringList, group);
        QFETCH(QString, image);
        const OracleGroup g = ReadGroup(group);
        // Catches an ldmtool that failed or found no single group. The expected list would
        // otherwise be built from nothing.
        QVERIFY(!g.guid.isEmpty());
        QStringList expected;
        const QJsonObject table =
            QJsonDocument::fromJson(RunProgram(QStringLiteral("sfdisk"), {QStringLiteral("-J"), image}).toUtf8())
                .object()
                .value("partitiontable")
                .toObject();
        for (const QJsonValue &p : table.value("partitions").toArray()) {
            const QJsonObject o = p.toObject();
            const qint64 start = qint64(o.value("start").toDouble());
            // A partition counts only under this exact name. The container partitions of a dynamic
            // disk are named differently, and a start of 0 is skipped just as the listing skips
            // it.
            if (o.value("name").toString() != "Basic data partition" || start == 0)
                continue;
            if (const quint32 code = FsstatCode(image, start))
                expected << QStringLiteral("%1 %2 %3").arg(start).arg(qint64(o.value("size").toDouble())).arg(code);
        }
        // The disk record is matched by image path, because ldmtool's disk names say nothing about
        // the file they came from.
        const auto own = std::find_if(g.disks.begin(), g.disks.end(), [&](const OracleDisk &d) { return d.device == image; });
        QVERIFY(own != g.disks.end());
        for (const OracleVolume &v : g.volumes) {
            // The page does not assemble RAID-5, so no node is expected even when this disk holds
            // one of its columns.
            if (v.type == "RAID5")
                continue;
            QStringList starts;
            qint64 size = 0;
            // Gathers the extents of this volume on this disk only: absolute starts, and the sum
            // of their sizes. Extents on other disks do not count towards the node's size.
            for (const OraclePartition &p : v.partitions)
                if (p.disk == own->name) {
                    starts << QString::number(own->dataStart + p.start);
                    size += p.size;
                }
            if (starts.isEmpty())
                continue;
            // The boot sector of a volume lies at its first extent, so a disk holding only a later
            // piece normally gives 0 here and no node.
            quint32 code = FsstatCode(image, starts[0].toLongLong());
            // fsstat may reject a single column, because the file system it describes is larger
            // and interleaved with other disks. For the disk with the first column the whole
            // volume is put together first and examined from its sector 0.
            if (v.type == "striped" && v.partitions[0].disk == own->name)
                code = FsstatCode(AssembleStriped(g, v, m_dir.filePath(v.name + ".striped")), 0);
            if (code)
                expected << QStringLiteral("%1 %2 %3 %4").arg(starts[0]).arg(size).arg(code).arg(starts.join(' '));
        }
        bool ok = false;
        // The order is compared too: basic partitions come first, then the volumes in ldmtool's
        // order.
        QCOMPARE(ListImage(image, &ok), expected.join(QLatin1String("; ")));
        QVERIFY(ok);
    }

    // The member disks' databases: one header per member, its start replaced
    // by the logical disk start; the four lists hold what ldmtool lists.
    void raidMembers_data()
    {
        QTest::addColumn<QStringList>("images");
        QTest::addColumn<int>("gpt");
        QTest::newRow("three MBR disks") << QStringList{Image("mbr_d1.img"), Image("mbr_d2.img"), Image("mbr_d3.img")}
                                         << 0;
        QTest::newRow("one GPT disk") << QStringList{Image("gpt_d1.img")} << 1;
    }
    void raidMembers()
    {
        QFETCH(QStringList, images);
        QFETCH(int, gpt);
        const OracleGroup g = ReadGroup(images);
        // Every image must have its disk in the group, since the loop below looks each one up by
        // path and uses the record it finds.
        QCOMPARE(g.disks.size(), images.size());
        // Maps drive numbers to image files, so the probe opens an image when it asks for a drive.
        // It is declared before the ScopedDisks that points to it and is therefore destroyed after
        // it.
        fakes::FakeDiskEnumerator disks;
        platform::ScopedDisks useDisks{&disks};
        gApp.RaidMemberCount = images.size();
        for (int i = 0; i < images.size(); ++i) {
            disks.nodes.insert(i, images[i]);
            // The start given here must not survive: the loop after the probe expects each
            // member's Start to equal the data start ldmtool reports.
            gApp.RaidMembers[size_t(i)] = RaidMember{i, 12345, 0};
        }
        QVERIFY(ReadLdmPrivateHeaders());
        QCOMPARE(int(gApp.LdmHeaders.size()), images.size());
        for (int i = 0; i < images.size(); ++i) {
            const LdmHeaderRecord &h = gApp.LdmHeaders[size_t(i)];
            const auto d = std::find_if(g.disks.begin(), g.disks.end(), [&](const OracleDisk &o) { return o.device == images[i]; });
            QCOMPARE(h.DriveNumber, i);
            QCOMPARE(h.LogicalDiskStart, d->dataStart);
            QCOMPARE(h.FoundThroughGpt, gpt);
            QCOMPARE(gApp.RaidMembers[size_t(i)].Start, d->dataStart);
        }
        // Comes after the header probe, which fills gApp.LdmHeaders and so tells where each
        // member's database lies.
        ReadLdmVblkRecords();

        QStringList want, got;
        // Drops the four letters of "Disk", so "Disk2" is compared as "2" with the number parsed
        // from the record.
        for (const OracleDisk &d : g.disks)
            want << d.name.mid(4);
        for (const LdmDiskRecord &d : gApp.LdmDisks)
            got << QString::number(d.DiskNumber);
        QCOMPARE(got, want);
        want.clear();
        got.clear();
        for (const OracleVolume &v : g.volumes) {
            // The database knows only two types here: spanned and striped volumes are stored as
            // "gen" like simple ones, and only RAID-5 has a type of its own.
            want << v.name + ' ' + (v.type == "RAID5" ? "raid5" : "gen");
            for (const OraclePartition &p : v.partitions)
                want << QStringLiteral("%1 %2 %3").arg(v.name).arg(p.start).arg(p.size);
        }
        // The records joined volume → component → partition as the RAID
        // volumes are built from them.
        for (const LdmVolumeRecord &v : gApp.LdmVolumes) {
            got << QString::fromLatin1(v.Name) + ' ' + QString::fromLatin1(v.VolumeType);
            for (const LdmComponentRecord &c : gApp.LdmComponents)
                if (c.VolumeId == v.Id)
                    for (const LdmPartitionRecord &p : gApp.LdmPartitions)
                        if (p.ComponentId == c.Id)
                            got << QStringLiteral("%1 %2 %3").arg(QString::fromLatin1(v.Name)).arg(p.Start).arg(p.Size);
        }
        QCOMPARE(got, want);
        // One component for each volume: none of the images holds a mirrored volume, which would
        // have several.
        QCOMPARE(gApp.LdmComponents.size(), gApp.LdmVolumes.size());
        for (const LdmComponentRecord &c : gApp.LdmComponents) {
            const auto v = std::find_if(gApp.LdmVolumes.begin(), gApp.LdmVolumes.end(), [&](const LdmVolumeRecord &r) { return r.Id == c.VolumeId; });
            const auto o = std::find_if(g.volumes.begin(), g.volumes.end(), [&](const OracleVolume &x) { return x.name == v->Name; });
            // The stripe size is kept as four raw bytes in stored order. Read little-endian, 80 00
            // 00 00 gives 128 sectors, the same unit as ldmtool's chunk size; a volume without
            // stripes gives 0 on both sides.
            QCOMPARE(qint64(qFromLittleEndian<quint32>(c.StripeSize.data())), o->chunk);
        }
    }

    // A GPT member without an "LDM " entry among its first four ends the
    // probe at once; a member that does not open is skipped.
    void raidProbeEnds()
    {
        const QString plain = m_dir.filePath("gpt_plain.img");
        // QFile::copy() refuses to overwrite, so a file left at this path would make the next line
        // fail.
        QFile::remove(plain);
        QVERIFY(QFile::copy(Image("gpt_d1.img"), plain));
        {
            // The inner block closes the file before the probe opens it, so the renamed entries
            // have reached the disk.
            QFile f(plain);
            QVERIFY(f.open(QIODevice::ReadWrite));
            // The LDM entries (4th and 5th of the table at sector 2) renamed.
            for (int entry : {3, 4}) {
                // The name field starts at byte 0x38 of a 128-byte entry: for index 3 that is 1024
                // + 384 + 56 = 1464. The table is taken to start at sector 2.
                QVERIFY(f.seek(2 * 512 + entry * 128 + 0x38));
                // The length is given because the UTF-16 text contains NUL bytes. Five characters
                // are enough to destroy the "LDM " prefix; the rest of the name stays.
                f.write(QByteArray("B\0a\0s\0i\0c\0", 10));
            }
        }
        fakes::FakeDiskEnumerator disks;
        platform::ScopedDisks useDisks{&disks};
        // This file is never made, so member 0 fails to open and is passed over. Member 1 then
        // ends the probe before member 2, a good dynamic disk, gets its turn.
        disks.nodes.insert(0, m_dir.filePath("absent.img"));
        disks.nodes.insert(1, plain);
        disks.nodes.insert(2, Image("mbr_d1.img"));
        gApp.RaidMemberCount = 3;
        gApp.RaidMembers[0] = RaidMember{0, 0, 0};
        gApp.RaidMembers[1] = RaidMember{1, 0, 0};
        gApp.RaidMembers[2] = RaidMember{2, 0, 0};
        QVERIFY(!ReadLdmPrivateHeaders());
        QVERIFY(gApp.LdmHeaders.empty());
        // Shows that member 2 was not reached: a probe that had read it would have set its start
        // to 63.
        QCOMPARE(gApp.RaidMembers[2].Start, qint64(0));

        // Drive -1 has no node and is skipped like the absent file. With the plain GPT disk out of
        // the way the same call reaches member 2 and succeeds with one header.
        gApp.RaidMembers[1] = RaidMember{-1, 0, 0};
        QVERIFY(ReadLdmPrivateHeaders());
        QCOMPARE(int(gApp.LdmHeaders.size()), 1);
        QCOMPARE(gApp.LdmHeaders[0].DriveNumber, 2);
        QCOMPARE(gApp.RaidMembers[2].Start, qint64(63));
    }

    // The developer tool prints the same volumes; a dynamic disk without
    // its private header ends with exit code 1.
    void listDrivesTool()
    {
        const QString tool = qEnvironmentVariable("SX_LIST_DRIVES");
        // The tool is a separate program whose path comes from the environment, so the test is
        // skipped, not failed, where it was not built.
        if (tool.isEmpty())
            QSKIP("list_drives is not built");
        for (const QString &name : {"mbr_d1.img", "mbr_d2.img", "mbr_d3.img", "gpt_d1.img"}) {
            bool ok = false;
            QStringList want;
            // Each node becomes one line, "volume" and its numbers separated by tabs, so "163 200
            // 6 163" would print as volume, 163, 200, 6, 163.
            for (const QString &node : ListImage(Image(name), &ok).split(QLatin1String("; "), Qt::SkipEmptyParts))
                want << QStringLiteral("volume\t") + QString(node).replace(' ', '\t');
            int code = -1;
            const QString out = RunProgram(tool, {QStringLiteral("--ldm"), Image(name)}, &code);
            QCOMPARE(code, 0);
            QCOMPARE(out, want.join('\n') + '\n');
        }
        DiskBuilder d = DiskBuilder::Dynamic({});
        // Only the header sector is wiped. The partition type still says dynamic disk, so the tool
        // goes looking for the header and has to report that it is absent.
        std::memset(d.At(6), 0, 512);
        const QString damaged = m_dir.filePath("no_header.img");
        QFile f(damaged);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(d.bytes);
        // Closing writes out what QFile still buffers; the tool, another process, would otherwise
        // read a short file.
        f.close();
        int code = -1;
        QString errors;
        RunProgram(tool, {QStringLiteral("--ldm"), damaged}, &code, &errors);
        QCOMPARE(code, 1);
        QVERIFY(errors.contains(QLatin1String("no private header")));
    }

    // The volume rules and damaged databases, on disks made in memory and
    // listed in the page's order.
    void memoryDisks_data()
    {
        // `headerFound` is what the listing returns and is separate from `nodes`: a disk may have
        // a good header and still yield no volume.
        QTest::addColumn<QByteArray>("disk");
        QTest::addColumn<QString>("nodes");
        QTest::addColumn<bool>("headerFound");

        // The ids form the chain: component 2 belongs to volume 1, partition 3 to component 2 and
        // to disk 4. Its 200 sectors start at 100, so every row built on this expects a boot
        // sector at 63 + 100 = 163.
        const QList<QByteArray> simple{VolumeSlot(1, "Volume1", "gen"), ComponentSlot(2, 1), PartitionSlot(3, 100, 200, 2, 4),
                                       DiskSlot(4, "Disk1")};
        DiskBuilder d = DiskBuilder::Dynamic(simple);
        d.Boot(163, "MSWIN4.1");
        QTest::newRow("header at sector 6") << d.bytes << "163 200 6 163" << true;

        d = DiskBuilder::Dynamic(simple);
        std::memset(d.At(6), 0, 512);
        // With sector 6 wiped, the header at 777 can only be found by searching. The boot sector
        // name differs from the row above and brings type 12 where that one gave 6.
        d.PrivHead(777);
        d.Boot(163, "MSDOS5.0");
        QTest::newRow("header found by the scan") << d.bytes << "163 200 12 163" << true;

        // A FAT volume formatted on Linux names its formatter, not Windows:
        // its BPB's fields tell it (512-byte sectors, 8 per cluster, two
        // FATs, 200 sectors; FAT32 by a 16-bit FAT size of 0).
        for (const auto &[label, offset, text, code] :
             {std::tuple{"mkfs.fat FAT32", 82, "FAT32   ", "12"}, std::tuple{"mkfs.fat FAT16", 54, "FAT16   ", "6"}}) {
            const bool fat32 = offset == 82;
            d = DiskBuilder::Dynamic(simple);
            d.Boot(163, "mkfs.fat");
            char *b = d.At(163);
            std::memcpy(b + offset, text, 8);
            // Two-byte fields are little-endian and the low bytes stay 0, so setting only the high
            // byte to 2 gives 0x0200 = 512. The root entry count at bytes 17 and 18 works the same
            // way.
            b[12] = 2; // 512 bytes per sector
            b[13] = 8;
            b[14] = fat32 ? 32 : 1;
            b[16] = 2;
            b[18] = fat32 ? 0 : 2; // 512 root entries on FAT16
            // The volume's sector count equals the partition's 200, so the boot sector describes a
            // file system that fits its place.
            b[19] = char(200);
            b[21] = char(0xF8);
            // FAT32 keeps its FAT size at byte 36 and must leave the 16-bit one at 22 zero; FAT16
            // uses byte 22. Filling the wrong one would turn one kind into the other.
            b[fat32 ? 36 : 22] = 1;
            b[510] = 0x55;
            b[511] = char(0xAA);
            QTest::newRow(label) << d.bytes << QStringLiteral("163 200 %1 163").arg(QLatin1String(code)) << true;
        }
        d = DiskBuilder::Dynamic(simple);
        // The same formatter name without any of the fields: the name alone must not be taken for
        // a FAT volume.
        d.Boot(163, "mkfs.fat");
        QTest::newRow("unknown formatter without FAT text: no node") << d.bytes << "" << true;

        d = DiskBuilder::Dynamic(simple);
        std::memset(d.At(6), 0, 512);
        QTest::newRow("no header") << d.bytes << "" << false;

        // Two partitions share component 2, so they merge into one node: 200 + 50 = 250 sectors,
        // with extents at 163 and 63 + 400 = 463. The type in capitals shows that case does not
        // matter.
        d = DiskBuilder::Dynamic({VolumeSlot(1, "Volume2", "GEN"), ComponentSlot(2, 1), PartitionSlot(3, 100, 200, 2, 4),
                                  PartitionSlot(5, 400, 50, 2, 4), DiskSlot(4, "Disk1")});
        d.Boot(163, "NTFS    ");
        QTest::newRow("spanned volume: one node") << d.bytes << "163 250 7 163 463" << true;

        // Both volumes begin at sector 163. Only the first becomes a node, with its own size of
        // 200; the second, of 80 sectors, is dropped as a repeat of the same start.
        d = DiskBuilder::Dynamic({VolumeSlot(1, "Volume1", "gen"), ComponentSlot(2, 1), PartitionSlot(3, 100, 200, 2, 4),
                                  VolumeSlot(6, "Volume2", "gen"), ComponentSlot(7, 6), PartitionSlot(8, 100, 80, 7, 4),
                                  DiskSlot(4, "Disk1")});
        d.Boot(163, "EXFAT   ");
        QTest::newRow("two volumes at one start") << d.bytes << "163 200 7 163" << true;

        d = DiskBuilder::Dynamic(simple);
        d.Boot(163, "XYZZY");
        QTest::newRow("unrecognised boot sector") << d.bytes << "" << true;

        d = DiskBuilder::Dynamic(simple);
        // "NXSB" at byte 32 marks an APFS container. On the volumes of a dynamic disk it yields
        // nothing, while the GPT row further down expects type 16 for it.
        std::memcpy(d.At(163) + 32, "NXSB", 4);
        QTest::newRow("APFS only through GPT") << d.bytes << "" << true;

        // The partition and its NTFS boot sector are both readable, so the missing node can come
        // only from the volume's type.
        d = DiskBuilder::Dynamic({VolumeSlot(1, "Volume4", "raid5"), ComponentSlot(2, 1, 128), PartitionSlot(3, 100, 200, 2, 4),
                                  DiskSlot(4, "Disk1")});
        d.Boot(163, "NTFS    ");
        QTest::newRow("RAID-5 volume not assembled") << d.bytes << "" << true;

        // The empty third slot ends the reading before the partition and the disk. Volume and
        // component are known by then, but without a partition they have no place on the disk.
        d = DiskBuilder::Dynamic({VolumeSlot(1, "Volume1", "gen"), ComponentSlot(2, 1), Zeros(128),
                                  PartitionSlot(3, 100, 200, 2, 4), DiskSlot(4, "Disk1")});
        d.Boot(163, "NTFS    ");
        QTest::newRow("records end at an empty slot") << d.bytes << "" << true;

        d = DiskBuilder::Dynamic(simple);
        std::memset(d.At(DiskBuilder::kDatabase + 17), 0, 512);
        // Slots begin in the sector after the VMDB, which here would be 4096, one past the last
        // sector. The reader has to end without records although the old slots are still at 2066.
        d.Vmdb(DiskBuilder::kSectors - 1);
        d.Boot(163, "NTFS    ");
        QTest::newRow("VMDB at the last sector") << d.bytes << "" << true;

        d = DiskBuilder::Dynamic({VolumeSlot(1, "Volume1", "gen"), ComponentSlot(2, 1),
                                  PartitionSlot(3, 0xFFFFFF00u, 200, 2, 4), DiskSlot(4, "Disk1")});
        // Replaces the header at sector 6 with values near the 32-bit limit. Sums such as data
        // start plus partition start exceed 32 bits, and every position lies far outside the 4096
        // sectors. The header itself still counts as found.
        d.PrivHead(6, 0xFFFFFFFFu, 0xFFFFFFF0u, 0xFFFFFFFFu);
        QTest::newRow("header values past the disk") << d.bytes << "" << true;

        // The name claims 255 bytes while the slot has 128 in all, and Slot() cuts off what does
        // not fit. No type can follow such a name, so the volume gives no node.
        QByteArray longName = VarNumber(1) + char(255) + QByteArray(200, 'x');
        d = DiskBuilder::Dynamic({Slot(0x51, longName), ComponentSlot(2, 1), PartitionSlot(3, 100, 200, 2, 4), DiskSlot(4, "Disk1")});
        d.Boot(163, "NTFS    ");
        QTest::newRow("a name running past its slot") << d.bytes << "" << true;

        // GPT: basic data and APFS entries, the first LBA 0 skipped.
        d = DiskBuilder();
        // A protective MBR: type 0xEE from sector 1 sends the listing to the GPT, whose header is
        // built next.
        d.Mbr(0xEE, 1);
        char *h = d.At(1);
        std::memcpy(h, "EFI PART", 8);
        // The header says where the table is and how it is laid out: sector 2, four entries of 128
        // bytes, which fill exactly one sector.
        qToLittleEndian<quint64>(2, h + 0x48);
        qToLittleEndian<quint32>(4, h + 0x50);
        qToLittleEndian<quint32>(128, h + 0x54);
        // Both sector numbers are inclusive, so 100 to 299 gives 299 - 100 + 1 = 200 sectors.
        // Entries that are not APFS keep a zero type and are recognised by name.
        auto entry = [&](int i, quint64 first, quint64 last, const QString &name, bool apfs) {
            char *e = d.At(2) + i * 128;
            if (apfs)
                std::memcpy(e, "\xEF\x57\x34\x7C\x00\x00\xAA\x11", 8);
            qToLittleEndian<quint64>(first, e + 0x20);
            qToLittleEndian<quint64>(last, e + 0x28);
            std::memcpy(e + 0x38, name.utf16(), size_t(name.size()) * 2);
        };
        entry(0, 0, 99, "Basic data partition", false);
        entry(1, 100, 299, "Basic data partition", false);
        entry(2, 300, 399, "Basic data partition", false);
        entry(3, 400, 499, "", true);
        d.Boot(100, "MSWIN4.1");
        // This partition carries both marks. The expected type 16 shows that the APFS mark is
        // looked at before the OEM name, which alone would give 6.
        std::memcpy(d.At(300) + 32, "NXSB", 4);
        d.Boot(300, "MSWIN4.1");
        std::memcpy(d.At(400) + 32, "NXSB", 4);
        // Sector 0 gets a recognisable boot sector name, so the entry with first LBA 0 would
        // produce a node if it were not skipped. The bytes written lie well before the partition
        // entry and leave it intact.
        d.Boot(0, "MSDOS5.0");
        QTest::newRow("GPT: basic data, NXSB over MSWIN, APFS, LBA 0 skipped")
            << d.bytes << "100 200 6; 300 100 16; 400 100 16" << true;
    }
    // Each disk is listed from memory in the same call the page uses for an image. The nodes stay
    // in gApp until cleanup() frees them.
    void memoryDisks()
    {
        QFETCH(QByteArray, disk);
        QFETCH(QString, nodes);
        QFETCH(bool, headerFound);
        MemoryDisk memory;
        memory.bytes = disk;
        ScopedMemoryDisk source(&memory);
        QCOMPARE(ListVmImageVolumes(disk.size() / 512), headerFound);
        QCOMPARE(NodesText(), nodes);
    }

    // A private header at sector 6 is read without a scan.
    void headerAtSixReadOnce()
    {
        DiskBuilder d = DiskBuilder::Dynamic({});
        MemoryDisk memory;
        memory.bytes = d.bytes;
        ScopedMemoryDisk source(&memory);
        DynamicDiskIO io;
        QVERIFY(io.FindPrivHead(6));
        // The count of reads is the point here: a search that began before trying sector 6 would
        // give the same header but more reads.
        QCOMPARE(memory.reads, 1);
        QCOMPARE(io.LogicalDiskStart(), qint64(63));
        QCOMPARE(io.DatabaseStart(), DiskBuilder::kDatabase);
        QCOMPARE(io.DatabaseBytes(), qint64(2048) * 512);
    }

    // After an empty slot the page's reader stops; the RAID reader parses
    // the whole database area.
    void emptySlotBothReaders()
    {
        // The order of the slots matters: the volume and component come before the empty slot, the
        // partition and disk after it, so the counts show how far each reader went.
        DiskBuilder d = DiskBuilder::Dynamic({VolumeSlot(1, "Volume1", "gen"), ComponentSlot(2, 1), Zeros(128),
                                              PartitionSlot(3, 100, 200, 2, 4), DiskSlot(4, "Disk1")});
        {
            MemoryDisk memory;
            memory.bytes = d.bytes;
            ScopedMemoryDisk source(&memory);
            DynamicDiskIO io;
            QVERIFY(io.FindPrivHead(6));
            // The calls build on each other: the header gives the database start, the VMDB search
            // from there gives the first slot, and only then can the records be read.
            io.FindVmdb(DiskBuilder::kDatabase);
            QCOMPARE(io.DatabaseFound(), 1);
            QCOMPARE(io.VblkStart(), DiskBuilder::kDatabase + 18);
            io.ReadVblkRecords();
            QCOMPARE(int(io.Volumes().size()), 1);
            QCOMPARE(int(io.Components().size()), 1);
            QVERIFY(io.Partitions().empty());
            QVERIFY(io.Disks().empty());
        }
        const QString path = m_dir.filePath("empty_slot.img");
        // The RAID reader opens members by drive number, so the same bytes are written to a file
        // and offered as drive 0.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(d.bytes);
        f.close();
        fakes::FakeDiskEnumerator disks;
        platform::ScopedDisks useDisks{&disks};
        disks.nodes.insert(0, path);
        gApp.RaidMemberCount = 1;
        gApp.RaidMembers[0] = RaidMember{0, 0, 0};
        QVERIFY(ReadLdmPrivateHeaders());
        ReadLdmVblkRecords();
        QCOMPARE(int(gApp.LdmVolumes.size()), 1);
        QCOMPARE(int(gApp.LdmComponents.size()), 1);
        QCOMPARE(int(gApp.LdmPartitions.size()), 1);
        QCOMPARE(int(gApp.LdmDisks.size()), 1);
        // The record keeps the start as stored, relative to the logical disk start; 63 has not
        // been added.
        QCOMPARE(gApp.LdmPartitions[0].Start, 100u);
        QCOMPARE(gApp.LdmPartitions[0].Size, 200u);
    }

    // Digits after "Disk" count up to the first other character, so "Disk7b" gives 7. No digits,
    // or a number that does not fit an int, gives 0.
    void diskNumber_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<int>("number");
        QTest::newRow("Disk12") << QByteArray("Disk12") << 12;
        QTest::newRow("Diskx") << QByteArray("Diskx") << 0;
        QTest::newRow("Disk") << QByteArray("Disk") << 0;
        QTest::newRow("Disk7b") << QByteArray("Disk7b") << 7;
        QTest::newRow("too large") << QByteArray("Disk99999999999") << 0;
    }
    void diskNumber()
    {
        QFETCH(QByteArray, name);
        QFETCH(int, number);
        LdmScratchRecords scratch;
        // The parser returns the slot's type when it knows it. The slot is a temporary, but it
        // lives until the whole comparison is done, so the pointer into it stays good for the
        // call.
        QCOMPARE(ParseLdmVblkSlot(reinterpret_cast<const quint8 *>(DiskSlot(9, name).constData()), scratch), quint8(0x34));
        QCOMPARE(scratch.Disk.DiskNumber, number);
        QCOMPARE(scratch.Disk.Id, (LdmId{9, 0, 0, 0}));
    }

    // Fields come from inside the slot only: lengths that run past it read
    // zeros; ids keep their first four bytes as stored.
    void slotBounds()
    {
        // The same scratch records serve all three slots, so each check looks at the member that
        // the latest call filled.
        LdmScratchRecords scratch;
        // A size of 255 bytes, then the rest past the slot.
        QByteArray body = VarNumber(0x0102030405ull) + VarString("P") + Zeros(28) + char(255) + QByteArray(100, '\x11');
        // The size's length byte lands at 24 + 6 + 2 + 28 = 60. Its 255 bytes would run to 316,
        // but the slot ends at 128: the 0x11 bytes inside are the high ones, the low ones are
        // missing.
        QByteArray slot = Slot(0x33, body);
        QCOMPARE(ParseLdmVblkSlot(reinterpret_cast<const quint8 *>(slot.constData()), scratch), quint8(0x33));
        // Five bytes are stored for this id and the last, 05, is dropped. Ids that differ only
        // after the fourth byte would therefore compare equal.
        QCOMPARE(scratch.Partition.Id, (LdmId{1, 2, 3, 4}));
        QCOMPARE(scratch.Partition.ComponentId, (LdmId{}));
        QCOMPARE(scratch.Partition.DiskId, (LdmId{}));
        // The bytes past the slot count as zeros: the low bytes of the size.
        QCOMPARE(scratch.Partition.Size, 0u);

        // The same layout as ComponentSlot(), with other short values and the stripe size as the
        // last field.
        slot = Slot(0x32, VarNumber(5) + VarString("C") + VarString("ACTIVE") + Zeros(5) + VarNumber(2) + Zeros(16)
                              + VarNumber(0x77) + Zeros(1) + VarNumber(0x80));
        QCOMPARE(ParseLdmVblkSlot(reinterpret_cast<const quint8 *>(slot.constData()), scratch), quint8(0x32));
        QCOMPARE(scratch.Component.VolumeId, (LdmId{0x77, 0, 0, 0}));
        QCOMPARE(scratch.Component.StripeSize, (LdmId{0x80, 0, 0, 0}));

        // 0x35 is none of the types the parser handles; it answers 0, so a caller can pass over
        // the slot.
        slot = Slot(0x35, VarNumber(1));
        QCOMPARE(ParseLdmVblkSlot(reinterpret_cast<const quint8 *>(slot.constData()), scratch), quint8(0));
    }
};

// Runs the tests with a core application only, so no display is needed.
QTEST_GUILESS_MAIN(TestDynamicDisk)
#include "tst_dynamic_disk.moc"
