// The Mac volumes of disks: Apple partition maps made by xorriso and parted
// (with hformat's classic HFS and an HFS wrapper around a macOS volume), GPT
// disks made by sgdisk, MBR disks made by sfdisk and an mkapfs container,
// presented as disks through the fake disk enumerator; the oracles are mmls,
// fsstat, hmount, blkid and pstat. Small disks in memory hold the edge cases.
#include "disk/ApfsContainerProbe.h"
#include "disk/DriveList.h"
#include "disk/MacVolumes.h"
#include "disk/SectorAccess.h"

#include "FakePlatform.h"
#include "FixtureRun.h"
#include "DiskLayouts.h"
#include "FakeApfsProber.h"
#include "fs/hfs_apfs/APFSVol.h"
#include "MemoryDisk.h"
#include "VolumeSystemOracles.h"
#include "core/ByteOrder.h"
#include "core/GlobalApp.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cstring>

namespace {

// Writes every compared field of one record into a single line, so a mismatch in any of them shows
// as text. QString::arg fills the lowest-numbered marker left, so the calls must stay in marker
// order, with %10 to %18 read as two-digit numbers. The record is used unchecked; the caller
// filters the kinds first.
QString DescribeMac(const Drive *d)
{
    const VolumeRecord *v = d->Volume();
    return QStringLiteral("kind=%1 id=%2 name=%3 label=%4 type=%5 drive=%6 start=%7 count=%8 end=%9 fs=%10/%11 "
                          "free=%12 size=%13 wrap=%14 scheme=%15 freeSpace=%16 map=%17 parent=%18")
        .arg(d->Kind)
        .arg(d->Id)
        .arg(v->GetShortName(), v->GetLabel(), v->GetTypeText())
        .arg(v->DriveNumber, 2, 16, QLatin1Char('0'))
        .arg(v->StartSector)
        .arg(v->SectorCount)
        .arg(v->EndSector)
        .arg(v->GetFsName())
        .arg(v->FileSysKind)
        .arg(v->FreeBytes)
        .arg(v->GetSizeText())
        .arg(v->HfsWrapperSector)
        .arg(v->PartitionScheme)
        .arg(v->AppleFreeSpace)
        .arg(v->MapEntryCount)
        .arg(v->ParentDiskId);
}

// In the expected rows these two kinds appear as 25 (a Mac partition) and 26 (an APFS volume).
// Disks and ordinary volumes of the same list fall through, so the line builders can walk the
// whole list.
bool IsMacKind(quint8 kind)
{
    return kind == DriveKindMacPartition || kind == DriveKindApfsVolume;
}

// Keeps the order of the global list, so comparing the result also checks where each volume was
// placed and, through the ids, the order in which they were numbered.
QStringList MacLines()
{
    QStringList lines;
    for (const Drive *d = gApp.DriveList; d; d = d->Next) {
        if (IsMacKind(d->Kind))
            lines << DescribeMac(d);
    }
    return lines;
}

// Short form of the edge-case rows: kind, name, start+count, file system, size.
QStringList ShortMacLines()
{
    QStringList lines;
    for (const Drive *d = gApp.DriveList; d; d = d->Next) {
        if (!IsMacKind(d->Kind))
            continue;
        const VolumeRecord *v = d->Volume();
        // An empty file system name becomes "-", which keeps the columns apart in rows of free
        // space. 100 sectors from 64 on read "25 FreeSpace0 64+100 - 50.00 KB", since 100 * 512
        // bytes are 50 KB.
        lines << QStringLiteral("%1 %2 %3+%4 %5 %6").arg(d->Kind).arg(v->GetShortName()).arg(v->StartSector)
                     .arg(v->SectorCount).arg(v->GetFsName().isEmpty() ? QStringLiteral("-") : v->GetFsName())
                     .arg(v->GetSizeText());
    }
    return lines;
}

// One disk drive (0x80) in an otherwise empty list.
Drive *ListWithMemoryDisk(quint32 units, qint64 sectors)
{
    // The list is global and outlives a test that failed half way, so whatever is left in it goes
    // first. Numbering restarts at 257 and the disk gets its id 128 by hand, the parent id that
    // the fixture rows also show for drive 0x80.
    FreeGlobalDriveList();
    gApp.NextDriveId = 257;
    Drive *disk = NewDrive(DriveKindFixedDisk);
    disk->Id = 128;
    disk->Disk()->DriveNumber = 0x80;
    // The sector size in steps of 512 bytes: 1 for ordinary disks, 8 for 4096-byte sectors. The
    // count is in sectors of that size, so both must agree with the MemoryDisk that serves the
    // reads.
    disk->Disk()->SectorUnits = units;
    disk->Disk()->SectorCount = sectors;
    AppendDrive(disk);
    return disk;
}

} // namespace

Q_DECLARE_METATYPE(QList<QByteArray>)

class TestMacVolumes : public QObject
{
    Q_OBJECT

private:
    // Holds all generated images and is deleted with the test object. The two fakes below are
    // handed to the platform layer by address, so they have to stay alive until cleanupTestCase
    // takes them out again.
    QTemporaryDir m_dir;
    fakes::FakeDiskEnumerator m_disks;
    fakes::FakeVolumeEnumerator m_volumes;

    QString Path(const QString &name) const { return m_dir.filePath(name); }

    // The images as disks 0, 1, ... and `volumes` as the system's volume
    // list; then the build and the Mac-volume discovery the refresh runs.
    void Build(const QStringList &images, const QSet<QString> &removable = {},
               const std::vector<platform::VolumeInfo> &volumes = {})
    {
        // The fakes are shared by all tests; without clearing them a disk of an earlier call would
        // stay in the enumeration and shift the expected drives.
        m_disks.nodes.clear();
        m_disks.geometry.clear();
        for (int i = 0; i < images.size(); ++i) {
            m_disks.nodes.insert(i, Path(images[i]));
            // Only removable images get a geometry record, sized from the file itself. The others
            // leave the map without an entry for their index, and their rows expect the type
            // FIXED.
            if (removable.contains(images[i])) {
                platform::DiskGeometry g;
                g.valid = true;
                g.sizeBytes = QFileInfo(Path(images[i])).size();
                g.mediaType = platform::MediaTypeRemovable;
                m_disks.geometry.insert(i, g);
            }
        }
        m_volumes.volumes = volumes;
        // The order matters: the Mac discovery works on the drives that the builder has put into
        // gApp.DriveList. The list stays there when the builder goes out of scope, and the tests
        // walk it after Build has returned.
        CCreateDiskDriveList builder;
        builder.CreateDriveList();
        DriveServices().AddMacVolumes();
    }

    // Looks a volume up by the start in its record, which for a wrapped or classic HFS volume is
    // not the partition's start: Classic is found at 77830, not at 77824. The drive number is not
    // compared, so use it after building a single disk. The pointer belongs to the list and ends
    // with it; null means no match.
    const VolumeRecord *MacVolumeAt(qint64 start) const
    {
        for (const Drive *d = gApp.DriveList; d; d = d->Next) {
            if (IsMacKind(d->Kind) && d->Volume()->StartSector == start)
                return d->Volume();
        }
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QString error;
        // The script makes all images once for the whole run. An error text with "missing" in it
        // skips the tests instead of failing them; any other error is a failure. Both macros
        // return from here, so the fakes are installed only when the images exist.
        if (!RunFixtureScript(QStringLiteral("make_mac_disks.sh"), {m_dir.path()}, 180000, &error)) {
            if (error.contains(QLatin1String("missing")))
                QSKIP(qPrintable(error));
            QFAIL(qPrintable(error));
        }
        platform::SetDisks(&m_disks);
        platform::SetVolumes(&m_volumes);
    }

    void cleanupTestCase()
    {
        { CCreateDiskDriveList clear; }
        // The platform layer must let go of the fakes before the test object, which owns them, is
        // destroyed.
        platform::SetDisks(nullptr);
        platform::SetVolumes(nullptr);
    }

    // The whole Mac part of the list per disk; the numbers are those of
    // mmls (map entries, GPT and MBR partitions), fsstat (free blocks of
    // the macOS volume: 971 of 4096 bytes; the wrapper's embedded offset,
    // 16384 bytes) and the classic volume's first allocation block (6).
    void macVolumeLists_data()
    {
        // Each row gives one image, whether it counts as removable, and every Mac line in list
        // order. The scheme field tells where a volume was found: 1 an Apple map, 2 a GPT, 3 an
        // MBR. Map rows carry the number of map entries in "map" and leave "end" and "free" at 0.
        QTest::addColumn<QString>("image");
        QTest::addColumn<bool>("removable");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("xorriso map, 512-byte blocks") << "apm.iso" << false << QStringList{
            "kind=25 id=257 name=HFSPLUS_Hybrid label= type=FIXED drive=80 start=128 count=628 end=0 fs=HFS+/7 "
            "free=0 size=314.00 KB wrap=0 scheme=1 freeSpace=0 map=4 parent=128",
        };
        // The map of this image counts in 1024-byte blocks, 64+314, and the record holds 512-byte
        // sectors: 128+628. The row therefore equals the one above except for the removable type.
        QTest::newRow("1024-byte blocks: starts and sizes doubled") << "apm1024.img" << true << QStringList{
            "kind=25 id=257 name=HFSPLUS_Hybrid label= type=REMOVABLE drive=80 start=128 count=628 end=0 fs=HFS+/7 "
            "free=0 size=314.00 KB wrap=0 scheme=1 freeSpace=0 map=4 parent=128",
        };
        QTest::newRow("2048-byte blocks: nothing") << "apm2048.iso" << false << QStringList{};
        // Free space comes after all partitions, although FreeSpace0 (64+1984, ending where Alpha
        // starts at 2048) lies first on the disk. WRAPVOL starts at 61440 + 16384 / 512 = 61472
        // and has the 8112 sectors of the embedded volume, not the 12288 of its partition. Classic
        // moves by its 6 sectors to 77830 but keeps the partition's count. Both keep the
        // partition's start in "wrap".
        QTest::newRow("parted map") << "pm.img" << false << QStringList{
            "kind=25 id=257 name=Alpha label= type=FIXED drive=80 start=2048 count=10240 end=0 fs=HFS+/7 "
            "free=0 size=5.00 MB wrap=0 scheme=1 freeSpace=0 map=13 parent=128",
            "kind=25 id=258 name=Beta label= type=FIXED drive=80 start=16384 count=12288 end=0 fs=FAT32/2 "
            "free=0 size=6.00 MB wrap=0 scheme=1 freeSpace=0 map=13 parent=128",
            "kind=25 id=259 name=Gamma label= type=FIXED drive=80 start=32768 count=12288 end=0 fs=NTFS/4 "
            "free=0 size=6.00 MB wrap=0 scheme=1 freeSpace=0 map=13 parent=128",
            "kind=25 id=260 name=Delta label= type=FIXED drive=80 start=45056 count=12288 end=0 fs=ExFAT/3 "
            "free=0 size=6.00 MB wrap=0 scheme=1 freeSpace=0 map=13 parent=128",
            "kind=25 id=261 name=WRAPVOL label= type=FIXED drive=80 start=61472 count=8112 end=0 fs=HFS+/7 "
            "free=0 size=3.96 MB wrap=61440 scheme=1 freeSpace=0 map=13 parent=128",
            "kind=25 id=262 name=Classic label= type=FIXED drive=80 start=77830 count=12288 end=0 fs=HFS/8 "
            "free=0 size=6.00 MB wrap=77824 scheme=1 freeSpace=0 map=13 parent=128",
            "kind=25 id=263 name=FreeSpace0 label= type=FIXED drive=80 start=64 count=1984 end=0 fs=/0 "
            "free=0 size=992.00 KB wrap=64 scheme=1 freeSpace=1 map=13 parent=128",
            "kind=25 id=264 name=FreeSpace1 label= type=FIXED drive=80 start=12288 count=4096 end=0 fs=/0 "
            "free=0 size=2.00 MB wrap=12288 scheme=1 freeSpace=1 map=13 parent=128",
            "kind=25 id=265 name=FreeSpace2 label= type=FIXED drive=80 start=28672 count=4096 end=0 fs=/0 "
            "free=0 size=2.00 MB wrap=28672 scheme=1 freeSpace=1 map=13 parent=128",
            "kind=25 id=266 name=FreeSpace3 label= type=FIXED drive=80 start=57344 count=4096 end=0 fs=/0 "
            "free=0 size=2.00 MB wrap=57344 scheme=1 freeSpace=1 map=13 parent=128",
            "kind=25 id=267 name=FreeSpace4 label= type=FIXED drive=80 start=73728 count=4096 end=0 fs=/0 "
            "free=0 size=2.00 MB wrap=73728 scheme=1 freeSpace=1 map=13 parent=128",
            "kind=25 id=268 name=FreeSpace5 label= type=FIXED drive=80 start=90112 count=8192 end=0 fs=/0 "
            "free=0 size=4.00 MB wrap=90112 scheme=1 freeSpace=1 map=13 parent=128",
        };
        // "Booter OSX" is HFS+ and left out; "Tiny" has no volume header
        // and is still HFS+; the APFS container finds no prober.
        QTest::newRow("GPT, EFI system first") << "gpt_efi.img" << false << QStringList{
            "kind=25 id=257 name=MacHD label=MAC Disk type=FIXED drive=80 start=4096 count=10240 end=14335 fs=HFS+/7 "
            "free=3977216 size=5.00 MB wrap=4096 scheme=2 freeSpace=0 map=0 parent=128",
            "kind=25 id=258 name=Tiny label=MAC Disk type=FIXED drive=80 start=24576 count=1000 end=25575 fs=HFS+/7 "
            "free=0 size=500.00 KB wrap=24576 scheme=2 freeSpace=0 map=0 parent=128",
            "kind=25 id=259 name=MacX label=MAC Disk type=FIXED drive=80 start=26624 count=10240 end=36863 fs=HFSX/7 "
            "free=3977216 size=5.00 MB wrap=26624 scheme=2 freeSpace=0 map=0 parent=128",
        };
        // For GPT volumes "end" is the last sector itself: 2048 + 10240 - 1 = 12287. The free
        // bytes are 971 blocks of 4096 bytes, 3977216. The "wrap" field repeats the start, as
        // these volumes sit directly in their partition.
        QTest::newRow("GPT, HFS+ first") << "gpt_hfs.img" << true << QStringList{
            "kind=25 id=257 name=First label=MAC Disk type=REMOVABLE drive=80 start=2048 count=10240 end=12287 "
            "fs=HFS+/7 free=3977216 size=5.00 MB wrap=2048 scheme=2 freeSpace=0 map=0 parent=128",
            "kind=25 id=258 name=Second label=MAC Disk type=REMOVABLE drive=80 start=14336 count=10240 end=24575 "
            "fs=HFS+/7 free=3977216 size=5.00 MB wrap=14336 scheme=2 freeSpace=0 map=0 parent=128",
        };
        // An MBR has no partition names, so the volumes are numbered "Drive 1", "Drive 2" in the
        // order found. Here "end" is start plus count, 2048 + 10240 = 12288, one more than a GPT
        // row would give for the same range.
        QTest::newRow("MBR with a logical 0xAF") << "mbr_hfs.img" << false << QStringList{
            "kind=25 id=257 name=Drive 1 label=MAC Disk type=FIXED drive=80 start=2048 count=10240 end=12288 "
            "fs=HFS+/7 free=3977216 size=5.00 MB wrap=2048 scheme=3 freeSpace=0 map=0 parent=128",
            "kind=25 id=258 name=Drive 2 label=MAC Disk type=FIXED drive=80 start=16384 count=10240 end=26624 "
            "fs=HFS+/7 free=3977216 size=5.00 MB wrap=16384 scheme=3 freeSpace=0 map=0 parent=128",
        };
        QTest::newRow("APFS without a prober") << "apfs_big.img" << false << QStringList{};
    }
    void macVolumeLists()
    {
        QFETCH(QString, image);
        QFETCH(bool, removable);
        QFETCH(QStringList, expected);
        Build({image}, removable ? QSet<QString>{image} : QSet<QString>{});
        const QStringList got = MacLines();
        // QCOMPARE on string lists reports just the first element that differs, so the whole list
        // is printed beforehand; it can be held against the rows above as it stands.
        if (got != expected)
            qWarning().noquote() << "\n" + got.join(QLatin1Char('\n'));
        QCOMPARE(got, expected);
    }

    // Every map entry of an accepted type that mmls lists is a Mac volume
    // at mmls's start (doubled for 1024-byte blocks), except the two HFS
    // volumes whose start moves into the partition.
    void mapEntriesAgreeWithMmls_data()
    {
        // The factor turns mmls's block numbers into the 512-byte sectors of the records. With "-b
        // 1024" mmls counts in 1024-byte blocks, so its 64 must become 128.
        QTest::addColumn<QString>("image");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("factor");
        QTest::newRow("512") << "apm.iso" << QStringList{"-t", "mac"} << 1;
        QTest::newRow("1024") << "apm1024.img" << QStringList{"-t", "mac", "-b", "1024"} << 2;
        QTest::newRow("parted") << "pm.img" << QStringList{"-t", "mac"} << 1;
    }
    void mapEntriesAgreeWithMmls()
    {
        QFETCH(QString, image);
        QFETCH(QStringList, options);
        QFETCH(int, factor);
        Build({image});
        QStringList expected, got;
        for (const MmlsRow &row : Mmls(Path(image), options)) {
            // The types are compared by their beginning, and none of the four begins another, so a
            // row of mmls is added once at most. Rows that are not partitions, such as the table
            // itself, are kept out by the partition flag.
            for (const char *type : {"Apple_HFS", "Apple_Free", "DOS_FAT_32", "Windows_NTFS"}) {
                if (row.partition && row.description.startsWith(QLatin1String(type)))
                    expected << QStringLiteral("%1+%2").arg(row.start * factor).arg(row.length * factor);
            }
        }
        for (const Drive *d = gApp.DriveList; d; d = d->Next) {
            const VolumeRecord *v = d->Volume();
            if (d->Kind != DriveKindMacPartition)
                continue;
            // The wrapper and the classic volume keep the map's start as their probe sector.
            const qint64 mapStart = v->FileSysKind == FileSysHfs || (v->HfsWrapperSector && v->GetShortName() == "WRAPVOL")
                ? v->HfsWrapperSector : v->StartSector;
            // The record of the wrapped volume counts its own 8112 sectors, so the length of its
            // map entry, 12288, has to be given here. The classic volume still carries the entry's
            // length.
            const qint64 mapCount = v->GetShortName() == "WRAPVOL" ? 12288 : v->SectorCount;
            got << QStringLiteral("%1+%2").arg(mapStart).arg(mapCount);
        }
        // The list puts free space behind the partitions while mmls goes by position on the disk.
        // Sorting both as text removes that difference; the order itself is checked by
        // macVolumeLists.
        expected.sort();
        got.sort();
        QCOMPARE(got, expected);
    }

    // The wrapper's embedded volume and the classic volume against the
    // tools that read them.
    void hfsVolumesAgreeWithTheirReaders()
    {
        Build({"pm.img"});
        const QString image = Path("pm.img");
        const QString fsstat = RunProgram("fsstat", {"-o", "61440", image});
        QVERIFY2(fsstat.contains("embedded in an HFS wrapper at offset 16384"), qPrintable(fsstat));
        // fsstat states the offset of the embedded volume in bytes from the wrapper's start, so it
        // is divided by 512: 61440 + 32 = 61472. Finding a record there shows that the start was
        // moved into the wrapper.
        const VolumeRecord *wrapped = MacVolumeAt(61440 + 16384 / 512);
        QVERIFY(wrapped);
        const auto range = QRegularExpression("Block Range: (\\d+) - (\\d+)").match(fsstat);
        QVERIFY(range.hasMatch());
        // The range is inclusive and counts from 0, hence the + 1. With 4096-byte blocks, a range
        // of 0 - 1013 gives 1014 * 4096 / 512 = 8112 sectors.
        QCOMPARE(wrapped->SectorCount, (range.captured(2).toLongLong() + 1)
                                           * ReportValue(fsstat, "Allocation Block Size").toLongLong() / 512);
        QCOMPARE(wrapped->GetShortName(), QStringLiteral("WRAPVOL"));
        QCOMPARE(wrapped->HfsWrapperSector, 61440u);

        QVERIFY2(RunProgram("hmount", {image, "3"}).contains("Volume name is \"OLDHFS\""), "hmount");
        // hmount leaves its volume current for later calls of the hfsutils programs, until humount
        // ends that.
        RunProgram("humount", {});
        QFile file(image);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The master directory block of a classic HFS volume lies 1024 bytes into its partition
        // and begins with the letters "BD". It is read from the image directly, so the expected
        // start does not come from the code under test.
        QVERIFY(file.seek(77824 * 512 + 1024));
        const QByteArray mdb = file.read(162);
        QCOMPARE(mdb.left(2), QByteArray("BD"));
        // The big-endian word at byte 28 is the sector of the first allocation block, counted from
        // the partition's start. With 6 there the volume must be listed at 77824 + 6 = 77830.
        const qint64 firstBlock = ReadBigEndian16(mdb.constData() + 28);
        const VolumeRecord *classic = MacVolumeAt(77824 + firstBlock);
        QVERIFY(classic);
        QCOMPARE(classic->FileSysKind, quint8(FileSysHfs));
        QCOMPARE(classic->GetFsName(), QStringLiteral("HFS"));

        // HFS+ volumes of GPT and MBR disks: free bytes as fsstat counts them.
        for (const char *name : {"gpt_efi.img", "mbr_hfs.img"}) {
            Build({name});
            for (const Drive *d = gApp.DriveList; d; d = d->Next) {
                const VolumeRecord *v = d->Volume();
                // "Tiny" is listed as HFS+ by its partition type alone and has no volume header,
                // so fsstat and blkid have nothing to read there.
                if (d->Kind != DriveKindMacPartition || v->GetShortName() == "Tiny")
                    continue;
                const QString report = RunProgram("fsstat", {"-o", QString::number(v->StartSector), Path(name)});
                QCOMPARE(v->FreeBytes, ReportValue(report, "Allocation Block Size").toLongLong()
                                           * ReportValue(report, "Number of Free Blocks").toLongLong());
                // blkid takes a byte offset, whereas fsstat above takes sectors. It reports HFSX
                // as "hfsplus" too, so the volume MacX passes here although its record says HFSX.
                QCOMPARE(Blkid(Path(name), v->StartSector * 512).value("TYPE"), QStringLiteral("hfsplus"));
            }
        }
    }

    // APFS containers are probed once each, at their partition, and list
    // their volumes but "Preboot", "Recovery" and "VM"; the container
    // counter runs on across disks.
    void apfsContainersOfDisks()
    {
        FakeApfsProber prober;
        // The names come in mixed case to show that the three left-out names match in any case.
        // The last volume has no name and must appear as "Untitled".
        prober.volumes = {{"Macintosh HD", ApfsRoleSystem}, {"Data", ApfsRoleData}, {"preboot", ApfsRolePreboot},
                          {"RECOVERY", 0x4}, {"vm", 0x8}, {"", ApfsRoleData}};
        // The prober has to be in place before Build, because the containers are probed during the
        // discovery. Declared after the fake, this guard is destroyed first, so the installed
        // pointer does not outlive its object.
        ScopedProber installed(&prober);
        Build({"gpt_efi.img", "apfs_big.img"});

        QCOMPARE(prober.calls.size(), 2);
        QCOMPARE(prober.calls[0].drive, quint8(0x80));
        QCOMPARE(prober.calls[0].start, quint64(36864));
        QCOMPARE(prober.calls[1].drive, quint8(0x81));
        QCOMPARE(prober.calls[1].start, quint64(4096));
        // The empty path and the zero flag show that a disk is probed by its drive number and
        // start sector, not as an image file.
        for (const auto &call : prober.calls) {
            QVERIFY(call.path.isEmpty());
            QCOMPARE(call.fromFile, 0);
            QCOMPARE(call.units, 1u);
            QCOMPARE(call.imageFlag, 0);
        }
        QCOMPARE(prober.ContainerCount, 2u);
        // After the discovery no volume list may be left with the prober; a leftover would be met
        // again by the next container.
        QVERIFY(!prober.VolumeList);

        // pstat's block size and count of the two containers.
        const QString small = RunProgram("pstat", {"-o", "36864", Path("gpt_efi.img")});
        const QString big = RunProgram("pstat", {"-o", "4096", Path("apfs_big.img")});
        const qint64 smallSectors = ReportValue(small, "Block Size").toLongLong()
            * ReportValue(small, "Number of Blocks").toLongLong() / 512;
        const qint64 bigSectors = ReportValue(big, "Block Size").toLongLong()
            * ReportValue(big, "Number of Blocks").toLongLong() / 512;
        // The small container covers 8112 sectors of a partition of 10240 (36864 to 47103), while
        // the big one fills its partition: 4096 + 1228800 - 1 = 1232895. Only the first can show
        // that the record's count is the container's size and its end the partition's end.
        QCOMPARE(smallSectors, qint64(8112));
        QCOMPARE(bigSectors, qint64(1228800));

        QStringList got;
        for (const Drive *d = gApp.DriveList; d; d = d->Next) {
            if (d->Kind != DriveKindApfsVolume)
                continue;
            const VolumeRecord *v = d->Volume();
            got << QStringLiteral("%1 %2 %3+%4 end %5 %6/%7 c%8 v%9/%10 oid %11 f%12 label %13 type %14 apfs %15 "
                                  "parent %16")
                       .arg(v->DriveNumber, 0, 16).arg(v->GetShortName()).arg(v->StartSector).arg(v->SectorCount)
                       .arg(v->EndSector).arg(v->GetFsName()).arg(v->FileSysKind).arg(v->ApfsContainerIndex)
                       .arg(v->ApfsVolumeIndex).arg(v->ApfsVolumeIndex2).arg(v->ApfsVolumeOid)
                       .arg(v->ApfsVolumeFields[1]).arg(v->GetLabel()).arg(v->PartitionType).arg(v->ApfsVolume)
                       .arg(v->ParentDiskId);
            QCOMPARE(v->GetSizeText(), FormatSizeString(1, v->SectorCount));
        }
        // The first volume of a container takes the place of the partition's
        // "Lost Drive"; the list order is not at stake here.
        got.sort();
        // The volume index also counts the volumes left out: "Untitled" is the sixth of the
        // prober's list and keeps index 5, with oid 1026 + 5 = 1031 and field value 200 + 5. The
        // second container has index c1, while its volumes begin at 0 again.
        QCOMPARE(got, (QStringList{
            QStringLiteral("80 Data 36864+%1 end 47103 APFS/9 c0 v1/1 oid 1027 f201 label APFS Disk type 16 apfs 1 parent 128").arg(smallSectors),
            QStringLiteral("80 Macintosh HD 36864+%1 end 47103 APFS/9 c0 v0/0 oid 1026 f200 label APFS Disk type 16 apfs 1 parent 128").arg(smallSectors),
            QStringLiteral("80 Untitled 36864+%1 end 47103 APFS/9 c0 v5/5 oid 1031 f205 label APFS Disk type 16 apfs 1 parent 128").arg(smallSectors),
            QStringLiteral("81 Data 4096+%1 end 1232895 APFS/9 c1 v1/1 oid 1027 f201 label APFS Disk type 16 apfs 1 parent 129").arg(bigSectors),
            QStringLiteral("81 Macintosh HD 4096+%1 end 1232895 APFS/9 c1 v0/0 oid 1026 f200 label APFS Disk type 16 apfs 1 parent 129").arg(bigSectors),
            QStringLiteral("81 Untitled 4096+%1 end 1232895 APFS/9 c1 v5/5 oid 1031 f205 label APFS Disk type 16 apfs 1 parent 129").arg(bigSectors),
        }));
    }

    // The program's own prober on the same disks: the volumes pstat lists,
    // with the superblock block, role and encryption in the drive record; a
    // volume of the Recovery role stays out whatever its name.
    void apfsContainersThroughTheProber()
    {
        InstallApfsVolumeProber();
        // The third image adds no line to the expected list: its volume has the Recovery role and
        // is left out on that ground.
        Build({"gpt_efi.img", "apfs_big.img", "gpt_recovery.img"});
        QStringList got;
        for (const Drive *d = gApp.DriveList; d; d = d->Next) {
            if (d->Kind != DriveKindApfsVolume)
                continue;
            const VolumeRecord *v = d->Volume();
            got << QStringLiteral("%1 %2 %3/%4 sb %5 role %6 enc %7 fusion %8 oid %9")
                       .arg(v->DriveNumber, 0, 16).arg(v->GetShortName()).arg(v->GetFsName()).arg(v->FileSysKind)
                       .arg(ReadLittleEndian64(v->ApfsFields + VolumeRecord::kApfsSuperblockBlockAt))
                       .arg(ReadLittleEndian16(v->ApfsFields + VolumeRecord::kApfsRoleAt)).arg(v->EncryptedApfs)
                       .arg(v->ApfsFields[VolumeRecord::kApfsFusionFlagAt]).arg(v->ApfsVolumeOid);
        }
        // Taken out before the first check, because a failing QCOMPARE returns at once and would
        // leave the prober installed for the tests that follow, some of which count on having none
        // or their own.
        RemoveApfsVolumeProber();
        const QString small = RunProgram("pstat", {"-o", "36864", Path("gpt_efi.img")});
        const QString big = RunProgram("pstat", {"-o", "4096", Path("apfs_big.img")});
        got.sort();
        QCOMPARE(got, (QStringList{
            QStringLiteral("80 apfs_test APFS/9 sb %1 role 0 enc 0 fusion 0 oid %2")
                .arg(ReportValue(small, "APSB Block Number")).arg(ReportValue(small, "APSB oid")),
            QStringLiteral("81 APFSVOL APFS/9 sb %1 role 0 enc 0 fusion 0 oid %2")
                .arg(ReportValue(big, "APSB Block Number")).arg(ReportValue(big, "APSB oid")),
        }));
    }

    // A device without a partition table that one Mac volume fills (a disk
    // formatted whole, a loop device over a volume image): the volume,
    // named by its own name (blkid's LABEL; the APFS volume by pstat's),
    // with blkid's kind, and no "Lost Drive" for the same disk beside it.
    void wholeDeviceVolumes_data()
    {
        // The columns are the image, the type blkid must report, and the single line expected of
        // the list. Scheme 4 marks an HFS volume that fills the device; the APFS volume has 0
        // there. In the HFS line "5+8192" the start is counted from the beginning of the device.
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("blkidType");
        QTest::addColumn<QString>("expected");
        QTest::newRow("HFS+") << "hfsplus.raw" << "hfsplus"
                              << "25 hfsplus_test MAC Disk 0+8112 HFS+/7 wrap=0 scheme=4";
        QTest::newRow("HFSX") << "hfsx.raw" << "hfsplus" << "25 hfsplus_test MAC Disk 0+8112 HFSX/7 wrap=0 scheme=4";
        // The volume starts at its first allocation block (the MDB's drAlBlSt,
        // 5), as a map entry's does.
        QTest::newRow("HFS") << "hfs_whole.img" << "hfs" << "25 WHOLEHFS MAC Disk 5+8192 HFS/8 wrap=0 scheme=4";
        QTest::newRow("APFS") << "apfs.raw" << "apfs" << "26 apfs_test APFS Disk 0+8112 APFS/9 wrap=0 scheme=0";
    }
    void wholeDeviceVolumes()
    {
        QFETCH(QString, image);
        QFETCH(QString, blkidType);
        QFETCH(QString, expected);
        const QMap<QString, QString> oracle = Blkid(Path(image), 0);
        QCOMPARE(oracle.value(QStringLiteral("TYPE")), blkidType);
        InstallApfsVolumeProber();
        Build({image});
        RemoveApfsVolumeProber();
        QStringList got;
        for (const Drive *d = gApp.DriveList; d; d = d->Next) {
            const VolumeRecord *v = d->Volume();
            // Only drives without a volume record, such as the disk itself, are passed over. Kinds
            // are not filtered, so a "Lost Drive" beside the Mac volume would make a second line
            // and fail the comparison.
            if (!v)
                continue;
            got << QStringLiteral("%1 %2 %3 %4+%5 %6/%7 wrap=%8 scheme=%9")
                       .arg(d->Kind).arg(v->GetShortName(), v->GetLabel()).arg(v->StartSector).arg(v->SectorCount)
                       .arg(v->GetFsName()).arg(v->FileSysKind).arg(v->HfsWrapperSector).arg(v->PartitionScheme);
        }
        QCOMPARE(got, QStringList{expected});
        // blkid gives no label for some volumes, and then there is nothing to compare. The spaces
        // on both sides make sure that the whole name is matched and not a part of a longer one.
        if (oracle.contains(QStringLiteral("LABEL")))
            QVERIFY(expected.contains(QLatin1Char(' ') + oracle.value(QStringLiteral("LABEL")) + QLatin1Char(' ')));
    }

    // A partition the system listed as a volume (blkid found its FAT) is
    // replaced in place by the Mac volume: same node, same place, the Mac
    // volume's kind, id and record; nothing is listed twice.
    void listedVolumeReplacedInPlace()
    {
        const QString node = Path("beta.part");
        // Copies the 12288 sectors of the Beta partition into a file of their own, which serves as
        // the device node of the volume the system is said to have listed.
        QVERIFY(RunProgram("dd", {"if=" + Path("pm.img"), "of=" + node, "bs=512", "skip=16384", "count=12288"})
                    .isEmpty());
        const QMap<QString, QString> fs = Blkid(Path("pm.img"), 16384 * 512);
        platform::VolumeInfo beta;
        beta.node = node;
        beta.token = QStringLiteral("E:");
        beta.label = fs.value("LABEL");
        beta.fsName = platform::WindowsFsName(fs.value("TYPE"), fs.value("VERSION"));
        beta.type = platform::VolumeDriveType::Fixed;
        beta.totalBytes = 12288 * 512;
        beta.bytesPerSector = 512;
        beta.extentsKnown = true;
        // The extent is what ties this volume to the map entry: disk 0, byte 16384 * 512 =
        // 8388608, length 12288 * 512 = 6291456. Its file system name is "FAT" while the Mac
        // discovery says "FAT32", so the name later tells which record is in the list.
        beta.extents.push_back({0, 16384 * 512, 12288 * 512});
        QCOMPARE(beta.fsName, QStringLiteral("FAT"));

        // Build is not used here, because the list has to be looked at between the two steps:
        // after the system's volumes are in it and before the Mac volumes are added.
        m_disks.nodes = {{0, Path("pm.img")}};
        m_disks.geometry.clear();
        m_volumes.volumes = {beta};
        CCreateDiskDriveList builder;
        builder.CreateDriveList();
        Drive *listed = gApp.DriveList;
        int position = 0;
        // Remembers both the node and its position. The node pointer alone would not notice a move
        // within the list, and the position alone would not notice a new node put in its place.
        while (listed && !(listed->Kind == DriveKindVolume && listed->Volume()->StartSector == 16384)) {
            listed = listed->Next;
            ++position;
        }
        QVERIFY(listed);
        DriveServices().AddMacVolumes();

        int at = 0;
        const Drive *d = gApp.DriveList;
        for (; d && at < position; d = d->Next)
            ++at;
        QCOMPARE(d, listed);
        QCOMPARE(listed->Kind, quint8(DriveKindMacPartition));
        QCOMPARE(listed->Volume()->GetShortName(), QStringLiteral("Beta"));
        QCOMPARE(listed->Volume()->GetFsName(), QStringLiteral("FAT32"));
        QCOMPARE(listed->Volume()->PartitionScheme, quint8(1));
        int atStart = 0;
        QSet<quint16> ids;
        // Goes through the whole list and not just the Mac kinds, so an ordinary volume left at
        // sector 16384 would be counted as well.
        for (const Drive *e = gApp.DriveList; e; e = e->Next) {
            if (e->Volume() && e->Volume()->DriveNumber == 0x80 && e->Volume()->StartSector == 16384)
                ++atStart;
            if (IsMacKind(e->Kind))
                ids.insert(e->Id);
        }
        QCOMPARE(atStart, 1);
        // Six partitions and six free spaces, as in the "parted map" row. Collected in a set, they
        // reach 12 only if no two share an id, and the replaced node must have one of them.
        QCOMPARE(ids.size(), 12);
        QVERIFY(ids.contains(listed->Id));
        m_volumes.volumes.clear();
    }

    // Disks in memory for what no tool makes; each row lists the Mac
    // volumes in short form.
    void edgeCases_data()
    {
        // Each row holds the bytes of a disk, its sector size in units of 512 bytes, and the lines
        // of ShortMacLines. A map entry gives start, count, name and type; a GPT entry gives type,
        // first and last sector, and name. Partitions may lie beyond the few sectors present,
        // since their place and size come from the table alone.
        QTest::addColumn<QByteArray>("disk");
        QTest::addColumn<quint32>("units");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("two Apple_Free entries")
            << MapDisk(400, {MapEntry(0, 64, 100, "", "Apple_Free"), MapEntry(0, 200, 50, "", "Apple_Free")}) << 1u
            << QStringList{"25 FreeSpace0 64+100 - 50.00 KB", "25 FreeSpace1 200+50 - 25.00 KB"};
        // Neither partition has a volume header. The one at sector 0 is listed without a file
        // system, while the one at 300 is taken as HFS+ by its type.
        QTest::newRow("unrecognised Apple_HFS at sector 0 and elsewhere")
            << MapDisk(400, {MapEntry(0, 0, 100, "Zero", "Apple_HFS"), MapEntry(0, 300, 50, "Later", "Apple_HFS")})
            << 1u << QStringList{"25 Zero 0+100 - 50.00 KB", "25 Later 300+50 HFS+ 25.00 KB"};
        // "Apple_HFSX" and "DOS_FAT_32_LBA" are accepted because they begin with an accepted type;
        // "Apple_UNIX_SVR2" begins with none and gives no line.
        QTest::newRow("longer types that begin the same way count")
            << MapDisk(400, {MapEntry(0, 100, 50, "X", "Apple_HFSX"), MapEntry(0, 200, 50, "F", "DOS_FAT_32_LBA"),
                             MapEntry(0, 300, 50, "U", "Apple_UNIX_SVR2")})
            << 1u << QStringList{"25 X 100+50 HFS+ 25.00 KB", "25 F 200+50 FAT32 25.00 KB"};
        {
            QByteArray disk = MapDisk(40, {MapEntry(0, 10, 20, "Four", "Apple_HFS")}, 4096);
            // The header's place is fixed in bytes, 1024 into the volume, so with 4096-byte
            // sectors it lies inside the first sector, not in the third. The size follows the
            // sector size as well: 20 * 4096 bytes are 80 KB.
            Put(disk, 10 * 4096 + 1024, HfsPlusHeader("HX", 4096, 10, 3));
            QTest::newRow("4096-byte sectors: the header at byte 1024") << disk << 8u
                                                                         << QStringList{"25 Four 10+20 HFSX 80.00 KB"};
        }
        QTest::newRow("map count 0xFFFFFFFF: 256 entries at most, never past the disk")
            << MapDisk(300, {MapEntry(0, 100, 10, "A", "Apple_Free")}, 512, 0xFFFFFFFFu) << 1u
            << QStringList{"25 FreeSpace0 100+10 - 5.00 KB"};
        // Cut to sectors 0 to 2, the disk still holds entry A but no longer B, although the map
        // claims 9 entries. The walk has to end at the disk's size and keep what it found.
        QTest::newRow("map entries past the disk's end are not read")
            << MapDisk(3, {MapEntry(0, 100, 10, "A", "Apple_Free"), MapEntry(0, 200, 10, "B", "Apple_Free")}, 512, 9)
                   .left(3 * 512)
            << 1u << QStringList{"25 FreeSpace0 100+10 - 5.00 KB"};

        // Checks the count and the change of unit. 3000 to 4999 are 2000 sectors, 1000.00 KB,
        // still below the 1024 KB of a megabyte; 6291456 sectors are exactly 3 GB.
        QTest::newRow("GPT: HFS+ of 1000 sectors, 1000.00 KB and 3.00 GB")
            << GptDisk(1200, {GptEntry(kEfi, 40, 99), GptEntry(kHfsPlus, 1100, 2099, "Thousand"),
                              GptEntry(kHfsPlus, 3000, 3000 + 1999, "KB"),
                              GptEntry(kHfsPlus, 8000, 8000 + 6291455, "GB")})
            << 1u << QStringList{"25 Thousand 1100+1000 HFS+ 500.00 KB", "25 KB 3000+2000 HFS+ 1000.00 KB", "25 GB 8000+6291456 HFS+ 3.00 GB"};
        // A GUID's first field is stored with its low byte first, so AAAA0000 lies on the disk as
        // 00 00 AA AA. Such a type ends the walk before "Never", while the empty slot ahead of "A"
        // does not.
        QTest::newRow("GPT: empty slots passed over, stop at a zero-led type")
            << GptDisk(1200, {GptEntry(kEfi, 40, 99), GptEntry(nullptr, 0, 0), GptEntry(kHfsPlus, 100, 199, "A"),
                              GptEntry("AAAA0000-0000-11AA-AA11-00306543ECAC", 200, 299),
                              GptEntry(kHfsPlus, 300, 399, "Never")})
            << 1u << QStringList{"25 A 100+100 HFS+ 50.00 KB"};
        QTest::newRow("GPT: an empty slot with a zero-led unique GUID ends the walk")
            << GptDisk(1200, {GptEntry(kEfi, 40, 99), GptEntry(nullptr, 0, 0, {}, QByteArray(16, '\0')),
                              GptEntry(kHfsPlus, 100, 199, "Never")})
            << 1u << QStringList{};
        // The first entry decides how the disk is read. EFI system, Microsoft reserved, HFS+ and
        // APFS partitions in that place start the walk through the GPT; with basic data there, as
        // in the next row, the MBR is walked and the HFS+ entry is not found.
        QTest::newRow("GPT: Microsoft reserved first, entries from the first on")
            << GptDisk(1200, {GptEntry(kMsReserved, 40, 99), GptEntry(kHfsPlus, 100, 199, "B"),
                              GptEntry(kBasicData, 200, 299), GptEntry(kHfsPlus, 300, 399, "C")})
            << 1u << QStringList{"25 B 100+100 HFS+ 50.00 KB", "25 C 300+100 HFS+ 50.00 KB"};
        QTest::newRow("GPT: other first entries walk the MBR")
            << GptDisk(1200, {GptEntry(kBasicData, 40, 99), GptEntry(kHfsPlus, 100, 199, "Never")}) << 1u
            << QStringList{};
        // From 500 to 100 the count would be 100 - 500 + 1 = -399. Such an entry is dropped, and
        // the walk goes on to the next one.
        QTest::newRow("GPT: entries ending before they start are left out")
            << GptDisk(1200, {GptEntry(kEfi, 40, 99), GptEntry(kHfsPlus, 500, 100, "Back"),
                              GptEntry(kHfsPlus, 600, 699, "Fine")})
            << 1u << QStringList{"25 Fine 600+100 HFS+ 50.00 KB"};
        {
            // The 1000 sectors read end at sector 999: its last entry
            // counts, the one behind it is never read.
            QList<QByteArray> entries{GptEntry(kEfi, 40, 99)};
            // Entries of 128 bytes go four to a sector and begin at sector 2, so sectors 2 to 999
            // hold 998 * 4 = 3992 of them. The loop fills all but one, which makes "Last" number
            // 3992 and puts "Beyond" at the start of sector 1000.
            while (entries.size() < 998 * 4 - 1)
                entries << GptEntry(kBasicData, 100, 199);
            entries << GptEntry(kHfsPlus, 2000, 2099, "Last") << GptEntry(kHfsPlus, 3000, 3099, "Beyond");
            QTest::newRow("GPT: never past the first 1000 sectors") << GptDisk(1200, entries) << 1u
                                                                    << QStringList{"25 Last 2000+100 HFS+ 50.00 KB"};
        }
        {
            QByteArray disk = GptDisk(1200, {GptEntry(kEfi, 40, 99), GptEntry(kHfsPlus, 100, 199, "Booter HFS"),
                                             GptEntry(kApfs, 200, 1199, "Booter APFS")});
            // 125 blocks of 4096 bytes are 1000 sectors, just the partition's 200 to 1199. The
            // HFS+ partition with a "Booter" name gives no line, the container with one does.
            Put(disk, 200 * 512, ContainerBlock(4096, 125));
            QTest::newRow("GPT: \"Booter\" names are taken only for APFS")
                << disk << 1u << QStringList{"26 Inside 200+1000 APFS 500.00 KB"};
        }
        {
            QByteArray disk = GptDisk(1200, {GptEntry(kApfs, 40, 139, "First")});
            Put(disk, 40 * 512, ContainerBlock(512, 100));
            QTest::newRow("GPT: an APFS container as the first entry") << disk << 1u
                                                                       << QStringList{"26 Inside 40+100 APFS 50.00 KB"};
        }
        QTest::newRow("no 55 AA: nothing")
            << GptDisk(1200, {GptEntry(kEfi, 40, 99), GptEntry(kHfsPlus, 100, 199, "A")}).replace(510, 2, "..") << 1u
            << QStringList{};
        {
            // A disk of 40 sectors (a cut image): its GPT is read whole and
            // names partitions beyond its end; their headers read nothing.
            QByteArray disk = GptDisk(40, {GptEntry(kEfi, 34, 35), GptEntry(kHfsPlus, 100, 199, "Cut")});
            QTest::newRow("cut disk smaller than 1000 sectors") << disk << 1u << QStringList{"25 Cut 100+100 HFS+ 50.00 KB"};
        }
        {
            QByteArray disk(300 * 512, '\0');
            // The arguments are the sector of the record, the slot, the type, the start and the
            // count. A logical partition starts relative to its own record, 100 + 5 = 105, but a
            // link is relative to the first extended partition: 100 + 50 = 150, and from there 150
            // + 2 = 152.
            MbrEntry(disk, 0, 0, 0xAF, 10, 20);
            MbrEntry(disk, 0, 1, 0x05, 100, 100);
            MbrEntry(disk, 100, 0, 0xAF, 5, 10);
            MbrEntry(disk, 100, 1, 0x05, 50, 50);
            MbrEntry(disk, 150, 0, 0xAF, 2, 8);
            MbrEntry(disk, 150, 1, 0x05, 0, 50); // start 0: not followed
            MbrEntry(disk, 150, 2, 0xAF, 20, 8); // after it: never looked at
            QTest::newRow("MBR chain with logical 0xAF partitions")
                << disk << 1u << QStringList{"25 Drive 1 10+20 HFS+ 10.00 KB", "25 Drive 2 105+10 HFS+ 5.00 KB", "25 Drive 3 152+8 HFS+ 4.00 KB"};
        }
        {
            QByteArray disk(300 * 512, '\0');
            MbrEntry(disk, 0, 0, 0x05, 100, 100);
            MbrEntry(disk, 100, 0, 0xAF, 5, 10);
            MbrEntry(disk, 100, 1, 0x05, 0x7FFFFFFF, 50); // far past the disk
            // Added to the base of 100 this start does not fit 32 bits; cut off it would come out
            // as sector 99, which exists on this disk. The link must be dropped and not wrapped
            // round.
            MbrEntry(disk, 100, 2, 0x0F, 0xFFFFFFFF, 1);  // past 32 bits
            MbrEntry(disk, 100, 3, 0x05, 0, 1);           // start 0 ends this record
            QTest::newRow("MBR chain links that lead nowhere") << disk << 1u << QStringList{"25 Drive 1 105+10 HFS+ 5.00 KB"};
        }
        {
            QByteArray disk(300 * 512, '\0');
            MbrEntry(disk, 0, 0, 0x05, 100, 100);
            MbrEntry(disk, 100, 0, 0xAF, 5, 10);
            MbrEntry(disk, 100, 1, 0x05, 50, 50);
            MbrEntry(disk, 150, 0, 0xAF, 5, 10);
            MbrEntry(disk, 150, 1, 0x05, 100, 50);
            // Links count from 100, so 50 leads to the record at 150 and 100 to the one at 200
            // itself. If a record could be read twice, its partitions would be listed twice or the
            // walk would not end; each of 105 and 155 may appear once.
            MbrEntry(disk, 200, 0, 0x05, 50, 50);  // back to the record at 150
            MbrEntry(disk, 200, 1, 0x05, 100, 50); // to itself
            QTest::newRow("MBR chain that loops: each record once")
                << disk << 1u << QStringList{"25 Drive 1 105+10 HFS+ 5.00 KB", "25 Drive 2 155+10 HFS+ 5.00 KB"};
        }
        {
            // The macOS volume written over a whole device, its catalog
            // damaged: no name read, the kind and size instead.
            QFile file(Path(QStringLiteral("hfsplus.raw")));
            const QByteArray hfs = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            const auto *h = reinterpret_cast<const quint8 *>(hfs.constData()) + 1024;
            // Finds the catalog file in the image: the 32-bit number at 0x120 is the first block
            // of its first extent, and the one at 40 the block size. Their product is the byte
            // offset that the damaged copies below build on.
            const qint64 catalog = hfs.size() > 2048 ? qint64(ReadBigEndian32(h + 0x120)) * ReadBigEndian32(h + 40) : 0;
            // With no readable name the volume is called by its kind and size, "HFS+ 3.96 MB", and
            // both then appear again in their own columns. The three damaged catalogs must all end
            // in this line.
            const QString whole = QStringLiteral("25 HFS+ 3.96 MB 0+8112 HFS+ 3.96 MB");
            QByteArray disk = hfs;
            // The B-tree's header record follows a node descriptor of 14 bytes. In it the node
            // size is at byte 18 and the number of the first leaf node at byte 10. A node size of
            // 0 gives no place at which a leaf could be read.
            Put(disk, catalog + 14 + 18, QByteArray(2, '\0'));
            QTest::newRow("whole device: catalog node size 0") << disk << 1u << QStringList{whole};
            disk = hfs;
            Put(disk, catalog + 14 + 10, QByteArray(4, char(0xFF)));
            QTest::newRow("whole device: first leaf node past the catalog") << disk << 1u << QStringList{whole};
            disk = hfs;
            // Follows the way to the volume's name: first leaf node times node size gives the
            // leaf, and the last two bytes of that node hold the offset of its first record. In
            // the record's key the name length stands at byte 6, after the key length and the
            // parent id.
            const qint64 leaf = catalog + qint64(ReadBigEndian32(hfs.constData() + catalog + 14 + 10))
                    * ReadBigEndian16(hfs.constData() + catalog + 14 + 18);
            const qint64 nodeSize = ReadBigEndian16(hfs.constData() + catalog + 14 + 18);
            const qint64 first = ReadBigEndian16(hfs.constData() + leaf + nodeSize - 2);
            Put(disk, leaf + first + 6, QByteArray::fromHex("012C")); // 300 characters
            QTest::newRow("whole device: name longer than 255") << disk << 1u << QStringList{whole};
            disk = hfs;
            // With 55 AA at the end of sector 0 the disk is treated as a partitioned one. Its
            // table has no Mac partition, so nothing is listed although the volume itself is
            // intact.
            Put(disk, 510, QByteArray::fromHex("55AA")); // a table signature: no whole-device volume
            QTest::newRow("whole device: boot signature in sector 0") << disk << 1u << QStringList{};
        }
    }
    void edgeCases()
    {
        QFETCH(QByteArray, disk);
        QFETCH(quint32, units);
        QFETCH(QStringList, expected);
        // The memory disk and the prober are declared before the guards that install them, so they
        // outlive their use. The same sector size goes into the memory disk, the drive record and
        // the sector count.
        MemoryDisk memory;
        memory.bytes = disk;
        memory.sectorBytes = units * 512;
        FakeApfsProber prober;
        prober.volumes = {{"Inside", ApfsRoleData}};
        ScopedProber installed(&prober);
        ScopedMemoryDisk source(&memory);
        ListWithMemoryDisk(units, disk.size() / (units * 512));
        GetVol discovery;
        discovery.AddMacVolumes();
        const QStringList got = ShortMacLines();
        if (got != expected)
            qWarning().noquote() << "\n" + got.join(QLatin1Char('\n'));
        QCOMPARE(got, expected);
        // Bounds the work and not just the result: a map count of 0xFFFFFFFF or a looping MBR
        // chain could give the right list and still read far too much. The 1000 sectors of a GPT
        // stay under this limit only when many are read at once.
        QVERIFY2(memory.reads <= 300, qPrintable(QString::number(memory.reads)));
        // The discovery must leave nothing behind, neither candidates of its own nor the base
        // sector of an extended partition, which is kept in the global gApp and would shift the
        // links of the next disk.
        QVERIFY(!discovery.Candidates());
        QCOMPARE(gApp.PartitionWalk.EbrBase, 0u);
        FreeGlobalDriveList();
    }

    // A 0xAF partition the system already lists as an HFS volume is not
    // offered again; listed with another file system, it is.
    void mbrHfsAlreadyListed_data()
    {
        QTest::addColumn<quint8>("listedKind");
        QTest::addColumn<QStringList>("expected");
        // When the volume counts as already listed, no Mac line appears at all: the existing entry
        // keeps its ordinary kind, which ShortMacLines passes over.
        QTest::newRow("listed as HFS+") << quint8(FileSysHfsPlus) << QStringList{};
        QTest::newRow("listed as HFS") << quint8(FileSysHfs) << QStringList{};
        QTest::newRow("listed as FAT") << quint8(FileSysFat) << QStringList{"25 Drive 1 10+20 HFS+ 10.00 KB"};
    }
    void mbrHfsAlreadyListed()
    {
        QFETCH(quint8, listedKind);
        QFETCH(QStringList, expected);
        QByteArray disk(100 * 512, '\0');
        MbrEntry(disk, 0, 0, 0xAF, 10, 20);
        MemoryDisk memory;
        memory.bytes = disk;
        ScopedMemoryDisk source(&memory);
        ListWithMemoryDisk(1, 100);
        Drive *volume = NewDrive(DriveKindVolume);
        // Drive number and start sector are the same as those of the 0xAF partition in the table,
        // so the rows differ in nothing but the file system of the listed volume.
        volume->Volume()->DriveNumber = 0x80;
        volume->Volume()->StartSector = 10;
        volume->Volume()->FileSysKind = listedKind;
        AppendDrive(volume);
        GetVol discovery;
        discovery.AddMacVolumes();
        QCOMPARE(ShortMacLines(), expected);
        FreeGlobalDriveList();
    }

    // In the GUI thread, pending events are served while the map is read.
    void guiThreadStaysResponsive()
    {
        MemoryDisk memory;
        memory.bytes = MapDisk(400, {MapEntry(0, 64, 100, "", "Apple_Free")});
        ScopedMemoryDisk source(&memory);
        ListWithMemoryDisk(1, 400);
        bool served = false;
        // A timer of 0 ms fires as soon as events are processed, and this test runs no event loop
        // of its own. The flag can therefore only be set from within AddMacVolumes. The lambda
        // holds a reference to a local variable, which is still alive during that call.
        QTimer::singleShot(0, this, [&served] { served = true; });
        GetVol discovery;
        discovery.AddMacVolumes();
        QVERIFY(served);
        FreeGlobalDriveList();
    }

    // The byte-order conversions on the macOS volume header and hformat's
    // master directory block: numbers to host order, texts untouched.
    void structureConversions()
    {
        QFile hfs(Path("hfsplus.raw"));
        QVERIFY(hfs.open(QIODevice::ReadOnly) && hfs.seek(1024));
        const QByteArray original = hfs.read(512);
        QByteArray header = original;
        SwapHfsPlusVolumeHeader(reinterpret_cast<quint8 *>(header.data()));
        // Reads a number as the host would, without any swapping. It copies the bytes, because a
        // QByteArray offset need not be aligned for a 32-bit access.
        const auto host32 = [](const QByteArray &b, int at) {
            quint32 v;
            std::memcpy(&v, b.constData() + at, 4);
            return v;
        };
        // Signature, version and Finder information are compared with the untouched bytes, since a
        // conversion that swapped them would break every later test of the signature.
        QCOMPARE(header.left(4), original.left(4)); // signature and version
        QCOMPARE(header.mid(80, 32), original.mid(80, 32)); // Finder information
        // Block size, number of blocks and free blocks. 1014 * 4096 bytes are the 8112 sectors
        // that the whole-device rows show for this image.
        QCOMPARE(host32(header, 40), 4096u);
        QCOMPARE(host32(header, 44), 1014u);
        QCOMPARE(host32(header, 48), 971u);
        // The catalog file's first extent (fork at 272, extents from 16).
        QCOMPARE(host32(header, 272 + 16), ReadBigEndian32(original.constData() + 272 + 16));
        quint64 catalogSize;
        // The catalog's fork begins with its size in bytes as a 64-bit number, which has to be
        // swapped as a whole; swapping its two halves separately would exchange them.
        std::memcpy(&catalogSize, header.constData() + 272, 8);
        QCOMPARE(catalogSize, ReadBigEndian64(original.constData() + 272));

        QFile pm(Path("pm.img"));
        QVERIFY(pm.open(QIODevice::ReadOnly) && pm.seek(77824 * 512 + 1024));
        const QByteArray mdbOriginal = pm.read(162);
        QByteArray mdb = mdbOriginal;
        SwapHfsMasterDirectoryBlock(reinterpret_cast<quint8 *>(mdb.data()));
        QCOMPARE(mdb.left(2), QByteArray("BD"));
        // A length byte and up to 27 characters: single bytes that have no order to convert,
        // between numbers that do.
        QCOMPARE(mdb.mid(36, 28), mdbOriginal.mid(36, 28)); // volume name
        QCOMPARE(host32(mdb, 20), ReadBigEndian32(mdbOriginal.constData() + 20));
        // The same field that moves the start of a classic volume in the lists: a wrong conversion
        // here would put Classic at a wrong sector.
        quint16 firstBlock;
        std::memcpy(&firstBlock, mdb.constData() + 28, 2);
        QCOMPARE(firstBlock, ReadBigEndian16(mdbOriginal.constData() + 28));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed, while the event processing that
// guiThreadStaysResponsive relies on is still there.
QTEST_GUILESS_MAIN(TestMacVolumes)
#include "tst_mac_volumes.moc"
