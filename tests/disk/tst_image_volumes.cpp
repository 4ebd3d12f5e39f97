// Disk-image files as drives: images made by sfdisk, sgdisk, mkfs.vfat,
// mkntfs, mkfs.exfat, mkfs.ext4 and xorriso, listed in the image pages'
// order; the oracles are mmls, fsstat, dump.exfat, minfo, dumpe2fs and
// pstat. Small files written here hold the damaged cases.
#include "disk/ApfsContainerProbe.h"
#include "disk/DriveList.h"
#include "disk/ImageVolumes.h"
#include "disk/MacVolumes.h"

#include "DiskLayouts.h"
#include "FakeApfsProber.h"
#include "core/ByteOrder.h"
#include "fs/hfs_apfs/APFSVol.h"
#include "FixtureRun.h"
#include "VolumeSystemOracles.h"
#include "core/GlobalApp.h"

#include <QFile>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QtTest>

namespace {

// Packs one drive into a single line of text, so one string comparison covers the id, names,
// sector range, file system and BitLocker mark together. The file system code is printed in hex:
// "code 83" is 0x83, while the other numbers are decimal.
QString Describe(const Drive *d)
{
    const VolumeRecord *v = d->Volume();
    // Each arg() call fills the lowest-numbered markers still left, so the calls must stay in the
    // order of the markers. A new field needs a new marker and a call at the matching place, and
    // every expected line must change with it.
    return QStringLiteral("%1 %2 [%3] [%4] [%5] %6+%7 end %8 code %9 %10/%11 [%12] bl%13")
        .arg(d->Id)
        .arg(d->Kind)
        .arg(v->GetShortName(), v->GetLabel(), v->GetTypeText())
        .arg(v->StartSector)
        .arg(v->SectorCount)
        .arg(v->EndSector)
        .arg(v->FsCode, 0, 16)
        .arg(v->GetFsName())
        .arg(v->FileSysKind)
        .arg(v->GetSizeText())
        .arg(v->BitLocker);
}

// The drives after the first one of the list (the marker).
QStringList ImageLines()
{
    QStringList lines;
    // Starts at the second node, so it is only right after ListWithMarker(). On a list without the
    // marker the first real drive would be skipped. A null list gives an empty result.
    for (const Drive *d = gApp.DriveList ? gApp.DriveList->Next : nullptr; d; d = d->Next)
        lines << Describe(d);
    return lines;
}

// An empty list but for one marker drive of id 300, so that ids are known.
void ListWithMarker()
{
    // The old list goes first, so that the marker is the only node and the next drive appended
    // gets id 301, the id the expected lines begin with.
    FreeGlobalDriveList();
    Drive *marker = NewDrive(DriveKindVolume);
    marker->Id = 300;
    AppendDrive(marker);
}

// Returns the path, or an empty string when the file can't be opened or is written short, which
// callers check before they use it. The file is closed on return, so its bytes can be read by
// then. Truncation matters because data rows reuse one file name, and a shorter image must not
// keep the tail of a longer one.
QString WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

} // namespace

// The images are made once by initTestCase and then only read. The drive list, the partition walk
// state and the installed prober are global and outlast a test, so a test has to reset the list
// before it adds drives and must not leave a prober behind.
class TestImageVolumes : public QObject
{
    Q_OBJECT

private:
    // Removed with its contents when the test object is destroyed, including the small images and
    // cut partitions written by the tests.
    QTemporaryDir m_dir;

    QString Path(const QString &name) const { return m_dir.filePath(name); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QString error;
        // A failure here makes QtTest skip the test functions, so none of them runs on a half-made
        // set of images. The script's error text becomes the failure message.
        QVERIFY2(RunFixtureScript(QStringLiteral("make_image_volumes.sh"), {m_dir.path()}, 180000, &error),
                 qPrintable(error));
    }

    void cleanupTestCase()
    {
        // Several tests end with drives still in the global list, so the last of them are released
        // here.
        FreeGlobalDriveList();
    }

    // Every image through the callers' order: the volumes of its tables or
    // of its first sector, else its APFS volumes (none without a prober),
    // else the raw drive.
    void imageLists_data()
    {
        QTest::addColumn<QString>("image");
        QTest::addColumn<QStringList>("expected");
        // How to read a line: 2048+129024 is start and sector count, and the end for an MBR
        // partition is their sum, 131072, one past the last sector. 129024 * 512 bytes is exactly
        // 63 MB.
        QTest::newRow("MBR, FAT32 of type 0x0C") << "mbr_fat32.img" << QStringList{
            "301 10 [IMG_Volume 1] [Local DiskImage] [FIXED_IMG] 2048+129024 end 131072 code 2 FAT32/2 [63 MB] bl0"};
        // The extended partition that holds the two logical ones is not listed and takes no label
        // number. Starts are absolute sectors in the image, not offsets from the extended
        // partition.
        QTest::newRow("logical partitions only") << "logical.img" << QStringList{
            "301 10 [IMG_Volume 1] [Local DiskImage] [FIXED_IMG] 4096+8192 end 12288 code 2 FAT32/2 [4 MB] bl0",
            "302 10 [IMG_Volume 2] [Local DiskImage] [FIXED_IMG] 14336+8192 end 22528 code 7 NTFS/4 [4 MB] bl0"};
        // For GPT the end is the last sector itself, as the table stores it: 2048+8192 ends at
        // 10239, not 10240 as it would for an MBR partition.
        QTest::newRow("GPT") << "gpt.img" << QStringList{
            "301 10 [IMG_Volume 1] [Local DiskImage] [FIXED_IMG] 2048+8192 end 10239 code 2 FAT32/2 [4 MB] bl0",
            "302 10 [IMG_Volume 2] [Local DiskImage] [FIXED_IMG] 10240+8192 end 18431 code 83 Linux/6 [4 MB] bl0",
            "303 10 [IMG_Volume 3] [Local DiskImage] [FIXED_IMG] 18432+16384 end 34815 code 7 NTFS/4 [8 MB] bl0",
            "304 10 [IMG_Volume 4] [Local DiskImage] [FIXED_IMG] 34816+16384 end 51199 code 3 exFAT/3 [8 MB] bl0",
            "305 10 [IMG_Volume 5] [Local DiskImage] [FIXED_IMG] 51200+16384 end 67583 code 83 ext4/6 [8 MB] bl0",
            "306 10 [IMG_Volume 6] [Local DiskImage] [FIXED_IMG] 67584+16384 end 83967 code 1 FAT16/2 [8 MB] bl0"};
        // The number in a fallback label is the volume's position in the image: the third volume
        // is "IMG_Volume 3" although the two before it carry names of their own.
        QTest::newRow("MBR, ext labels") << "mbr_ext.img" << QStringList{
            "301 10 [/srv/data] [Local DiskImage] [FIXED_IMG] 2048+16384 end 18432 code 83 ext4/6 [8 MB] bl0",
            "302 10 [/named] [Local DiskImage] [FIXED_IMG] 18432+16384 end 34816 code 83 ext4/6 [8 MB] bl0",
            "303 10 [IMG_Volume 3] [Local DiskImage] [FIXED_IMG] 34816+16384 end 51200 code 83 ext4/6 [8 MB] bl0"};
        // 65535 sectors are 31.9995 MB and the expected text is 31.99, so the size is cut off
        // after two decimals, not rounded up to 32.
        QTest::newRow("NTFS, 8 sectors per cluster") << "ntfs4k.img" << QStringList{
            "301 10 [IMG_Volume 1] [Local DiskImage] [FIXED_IMG] 0+65535 end 65535 code 7 NTFS/4 [31.99 MB] bl0"};
        // The raw drive has a fixed form: start 32, end equal to the sector count of the file (not
        // start plus count), empty label and type, and the FAT32 code whatever the content is.
        // Here the content is NTFS and the line still says FAT32.
        QTest::newRow("NTFS, 2 sectors per cluster: raw") << "ntfs1k.img" << QStringList{
            "301 10 [IMG_RAWVolume 1] [] [] 32+65536 end 65536 code 2 FAT32/2 [32.00 MB] bl0"};
        QTest::newRow("exFAT") << "exfat.img" << QStringList{
            "301 10 [IMG_Volume 1] [Local DiskImage] [FIXED_IMG] 0+65536 end 65536 code 3 exFAT/3 [32 MB] bl0"};
        QTest::newRow("FAT32, 8 sectors per cluster") << "fat32s8.img" << QStringList{
            "301 10 [IMG_Volume 1] [Local DiskImage] [FIXED_IMG] 0+131072 end 131072 code 2 FAT32/2 [64 MB] bl0"};
        QTest::newRow("FAT32, 1 sector per cluster: raw") << "fat32s1.img" << QStringList{
            "301 10 [IMG_RAWVolume 1] [] [] 32+131072 end 131072 code 2 FAT32/2 [64.00 MB] bl0"};
        // The mark belongs to the single volume: the FAT32 volume in the middle stays at bl0
        // between two marked neighbours. The marked ones still show their NTFS or FAT32 code.
        QTest::newRow("BitLocker marks") << "bitlocker.img" << QStringList{
            "301 10 [IMG_Volume 1] [Local DiskImage] [FIXED_IMG] 2048+32768 end 34816 code 7 NTFS/4 [16 MB] bl1",
            "302 10 [IMG_Volume 2] [Local DiskImage] [FIXED_IMG] 34816+65536 end 100352 code 2 FAT32/2 [32 MB] bl0",
            "303 10 [IMG_Volume 3] [Local DiskImage] [FIXED_IMG] 100352+65536 end 165888 code 2 FAT32/2 [32 MB] bl1"};
        // This row holds only while no prober is installed, so the APFS tests have to take theirs
        // out again.
        QTest::newRow("APFS without a prober: raw") << "apfs.img" << QStringList{
            "301 10 [IMG_RAWVolume 1] [] [] 32+32768 end 32768 code 2 FAT32/2 [16.00 MB] bl0"};
        QTest::newRow("Apple partition map: raw") << "apm.iso" << QStringList{
            "301 10 [IMG_RAWVolume 1] [] [] 32+768 end 768 code 2 FAT32/2 [384.00 KB] bl0"};
    }
    void imageLists()
    {
        QFETCH(QString, image);
        QFETCH(QStringList, expected);
        ListWithMarker();
        // The second argument is the sector size in units of 512 bytes, checked below through
        // SectorUnits. A 4096-byte sector would be 8.
        AddImageDrives(Path(image), 1);
        const QStringList got = ImageLines();
        // QCOMPARE on string lists shows just the first difference, so the whole list is printed
        // as well.
        if (got != expected)
            qWarning().noquote() << "\n" + got.join(QLatin1Char('\n'));
        QCOMPARE(got, expected);
        for (const Drive *d = gApp.DriveList->Next; d; d = d->Next) {
            QCOMPARE(d->GetImagePath(), Path(image));
            // The length is in bytes of UTF-16 without a terminator: a path of 20 characters gives
            // 40.
            QCOMPARE(int(d->ImagePathBytes), Path(image).size() * 2);
            QCOMPARE(d->Volume()->SectorUnits, 1u);
        }
        // The tail pointer must name the real last node, or a later append would cut off or lose
        // drives.
        QCOMPARE(gApp.DriveListTail->Next, nullptr);
    }

    // The partitions of the images agree with mmls, start for start and
    // length for length.
    void partitionsAgreeWithMmls_data()
    {
        QTest::addColumn<QString>("image");
        for (const char *image : {"mbr_fat32.img", "logical.img", "gpt.img", "mbr_ext.img", "bitlocker.img"})
            QTest::newRow(image) << image;
    }
    void partitionsAgreeWithMmls()
    {
        QFETCH(QString, image);
        ListWithMarker();
        // The walk state lives in gApp and outlasts a call. AddImageVolumes is called directly
        // here, so the state is zeroed first to keep leftovers of an earlier walk out of the
        // result.
        gApp.PartitionWalk = PartitionWalkState{};
        QVERIFY(AddImageVolumes(1, Path(image), 0));
        QStringList expected, got;
        // mmls also prints rows for tables and unallocated space; only partition rows count. The
        // lists are compared in order, so the order of the volumes is tested too.
        for (const MmlsRow &row : Mmls(Path(image))) {
            if (row.partition)
                expected << QStringLiteral("%1+%2").arg(row.start).arg(row.length);
        }
        for (const Drive *d = gApp.DriveList->Next; d; d = d->Next)
            got << QStringLiteral("%1+%2").arg(d->Volume()->StartSector).arg(d->Volume()->SectorCount);
        QCOMPARE(got, expected);
    }

    // Whole-image volumes: the sizes their own tools report.
    void bareVolumesAgreeWithTheirTools()
    {
        // Returns the sector count of the first drive after the marker, or -1 when nothing was
        // added, a value no tool reports as a size.
        const auto countOf = [this](const char *image) {
            ListWithMarker();
            AddImageDrives(Path(image), 1);
            return gApp.DriveList->Next ? gApp.DriveList->Next->Volume()->SectorCount : -1;
        };
        const auto range = QRegularExpression(QStringLiteral("Total Sector Range: (\\d+) - (\\d+)"))
                               .match(RunProgram("fsstat", {Path("ntfs4k.img")}));
        QVERIFY(range.hasMatch());
        // fsstat gives an inclusive range that starts at 0, so the count is the last sector plus
        // one: 0 - 65534 means 65535 sectors.
        QCOMPARE(countOf("ntfs4k.img"), range.captured(2).toLongLong() + 1);
        // If the report lacks the value, toLongLong() gives 0, which matches neither the real size
        // nor the -1 for a missing drive, so the comparison fails.
        QCOMPARE(countOf("exfat.img"),
                 ReportValue(RunProgram("dump.exfat", {Path("exfat.img")}), "Volume Length(sectors)").toLongLong());
        QCOMPARE(countOf("fat32s8.img"),
                 ReportValue(RunProgram("minfo", {"-i", Path("fat32s8.img"), "::"}), "big size").toLongLong());
    }

    // ext volumes take the last-mounted path that dumpe2fs reports, else a
    // volume name that begins with "/".
    void extLabelsAgreeWithDumpe2fs()
    {
        ListWithMarker();
        AddImageDrives(Path("mbr_ext.img"), 1);
        // Counts the volumes compared. Without the check at the end, an empty list would pass with
        // nothing tested. It also numbers the fallback label.
        int checked = 0;
        for (const Drive *d = gApp.DriveList->Next; d; d = d->Next, ++checked) {
            const VolumeRecord *v = d->Volume();
            const QString cut = Path("ext.part");
            // dumpe2fs expects the file system at the start of its file, so the partition is cut
            // out first. With bs=512, skip and count can take the volume's sector numbers as they
            // are. dd truncates its output, so one file serves every volume.
            RunProgram("dd", {"if=" + Path("mbr_ext.img"), "of=" + cut, "bs=512",
                              QStringLiteral("skip=%1").arg(v->StartSector), QStringLiteral("count=%1").arg(v->SectorCount)});
            const QString header = RunProgram("dumpe2fs", {"-h", cut});
            const QString mounted = ReportValue(header, "Last mounted on");
            const QString name = ReportValue(header, "Filesystem volume name");
            // dumpe2fs prints a placeholder in angle brackets for a value that isn't set, so
            // testing for a leading "/" rules out both unset values and plain names. The third
            // volume has checked == 2 and falls back to "IMG_Volume 3".
            const QString expected = mounted.startsWith('/') ? mounted
                : name.startsWith('/')                        ? name
                                                              : QStringLiteral("IMG_Volume %1").arg(checked + 1);
            QCOMPARE(v->GetShortName(), expected);
        }
        QCOMPARE(checked, 3);
    }

    // Ids follow the last drive of the list; an empty list starts from the
    // builder's own count. Labels start again with every image.
    void imagesInARow()
    {
        FreeGlobalDriveList();
        AddImageDrives(Path("logical.img"), 1);
        QVERIFY(gApp.DriveList && gApp.DriveList->Next);
        // The first id depends on how many lists earlier tests started in this process, so it is
        // read here and the others are compared relative to it.
        const quint16 first = gApp.DriveList->Id;
        QCOMPARE(gApp.DriveList->Next->Id, quint16(first + 1));
        AddImageDrives(Path("gpt.img"), 1);
        QStringList labels;
        // Walks the drives of both images as one run: two from logical.img and six from gpt.img
        // must have ids first to first + 7 without a gap.
        quint16 expectedId = first;
        for (const Drive *d = gApp.DriveList; d; d = d->Next, ++expectedId) {
            QCOMPARE(d->Id, expectedId);
            labels << d->Volume()->GetShortName();
        }
        QCOMPARE(labels, (QStringList{"IMG_Volume 1", "IMG_Volume 2", "IMG_Volume 1", "IMG_Volume 2", "IMG_Volume 3",
                                      "IMG_Volume 4", "IMG_Volume 5", "IMG_Volume 6"}));
        // A second start on an empty list takes the next count.
        FreeGlobalDriveList();
        AddImageFileDrive(Path("logical.img"), 1);
        // The builder's count went up by one for the earlier start on an empty list, not by the
        // eight drives that followed, so the id is first + 1.
        QCOMPARE(gApp.DriveList->Id, quint16(first + 1));
        FreeGlobalDriveList();
    }

    // The APFS volumes of an image: only roles none, data and backup; the
    // prober reads the image file at the container's partition.
    void apfsImageVolumes()
    {
        FakeApfsProber prober;
        // Of these three only "Data" has a role that is listed. The skipped ones still count for
        // the position: "Data" keeps volume index 1 below, not 0.
        prober.volumes = {{"System", ApfsRoleSystem}, {"Data", ApfsRoleData}, {"preboot", ApfsRolePreboot}};
        // Declared after the prober, so it is destroyed before it, also when a failed check
        // returns early.
        ScopedProber installed(&prober);
        const quint32 counterBefore = prober.ContainerCount;

        ListWithMarker();
        AddImageDrives(Path("apfs.img"), 1);
        // One call for an image with two partitions: the prober is asked only about the one that
        // holds the container, the second, as its start sector shows below.
        QCOMPARE(prober.calls.size(), 1);
        std::vector<MmlsRow> parts;
        for (const MmlsRow &row : Mmls(Path("apfs.img"))) {
            if (row.partition)
                parts.push_back(row);
        }
        QCOMPARE(int(parts.size()), 2);
        QCOMPARE(prober.calls[0].start, quint64(parts[1].start));
        QCOMPARE(prober.calls[0].path, Path("apfs.img"));
        QCOMPARE(prober.calls[0].fromFile, 1);
        QCOMPARE(prober.calls[0].imageFlag, 0);
        // One container raises the count by one, and the volume's container index, checked below,
        // is the count from before the rise.
        QCOMPARE(prober.ContainerCount, counterBefore + 1);
        QVERIFY(!prober.VolumeList);

        const QString pstat = RunProgram("pstat", {"-o", QString::number(parts[1].start), Path("apfs.img")});
        // The volume's size is that of its container, block size times number of blocks. A value
        // missing from the report would make the product 0, which the next check catches.
        const qint64 bytes = ReportValue(pstat, "Block Size").toLongLong() * ReportValue(pstat, "Number of Blocks").toLongLong();
        QVERIFY(bytes > 0);
        // Count and end have different sources: the count is the container's bytes / 512, the end
        // is the partition's last sector from the table. They need not agree when the partition
        // isn't filled to its last sector.
        const QStringList expected{
            QStringLiteral("301 10 [Data] [APFS Disk Image] [FIXED_IMG] %1+%2 end %3 code 0 APFS/9 [%4] bl0")
                .arg(parts[1].start).arg(bytes / 512).arg(parts[1].start + parts[1].length - 1)
                .arg(GlobalApp::FormatSize(quint64(bytes)))};
        QCOMPARE(ImageLines(), expected);
        const Drive *data = gApp.DriveList->Next;
        QCOMPARE(data->GetImagePath(), Path("apfs.img"));
        QCOMPARE(data->Volume()->ApfsVolume, quint8(1));
        QCOMPARE(data->Volume()->PartitionType, quint8(16));
        QCOMPARE(data->Volume()->ApfsContainerIndex, counterBefore);
        QCOMPARE(data->Volume()->ApfsVolumeIndex, 1u);
        QCOMPARE(data->Volume()->ApfsVolumeOid, 1027u);

        // No APFS volume for images with an Apple map or without a GPT.
        GetVol discovery;
        for (const char *image : {"apm.iso", "mbr_fat32.img", "exfat.img"}) {
            ListWithMarker();
            QVERIFY(!discovery.AddApfsImageVolumes(1, Path(image)));
            QCOMPARE(ImageLines(), QStringList{});
        }

        // Still the one call from apfs.img: the prober is installed during the loop above but is
        // not consulted for those images.
        QCOMPARE(prober.calls.size(), 1);
    }

    // The program's prober lists the container's own volume, named as
    // pstat names it.
    void apfsImageVolumesThroughTheProber()
    {
        InstallApfsVolumeProber();
        ListWithMarker();
        AddImageDrives(Path("apfs.img"), 1);
        // Removed before the first check, because a failed QCOMPARE or QVERIFY returns from the
        // function and would leave the prober installed for later tests.
        RemoveApfsVolumeProber();
        std::vector<MmlsRow> parts;
        for (const MmlsRow &row : Mmls(Path("apfs.img"))) {
            if (row.partition)
                parts.push_back(row);
        }
        QCOMPARE(int(parts.size()), 2);
        const QString pstat = RunProgram("pstat", {"-o", QString::number(parts[1].start), Path("apfs.img")});
        // The greedy match runs to the last " (" of the line, so a name with brackets of its own
        // stays whole: "Data (old) (role)" gives "Data (old)".
        const QString name = QRegularExpression(QStringLiteral("Name \\(Role\\): (.*) \\(")).match(pstat).captured(1);
        QVERIFY(!name.isEmpty());
        const QStringList lines = ImageLines();
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines[0].contains(QStringLiteral("[%1] [APFS Disk Image]").arg(name)), qPrintable(lines[0]));
        const VolumeRecord *v = gApp.DriveList->Next->Volume();
        QCOMPARE(QString::number(ReadLittleEndian64(v->ApfsFields + VolumeRecord::kApfsSuperblockBlockAt)),
                 ReportValue(pstat, "APSB Block Number"));
        QCOMPARE(QString::number(v->ApfsVolumeOid), ReportValue(pstat, "APSB oid"));
    }

    // Partitions named by their content, else by their MBR type as sfdisk
    // names it (0x0E is FAT16 with LBA: FAT16's code); a UDF recognition
    // sequence makes a UDF drive, whether a 0x83 or 0x07 entry holds it
    // (mkudffs --bootarea=mbr gives a whole disk one at sector 0) or it
    // fills an image without a table.
    void typedPartitions_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("expected");
        // The sequence starts 32768 bytes into the volume, with one descriptor each 2048 bytes.
        // For sector 256 that is byte 163840 of the disk. The explicit length 6 is needed because
        // the text begins with a zero byte, where a plain C string would end.
        const auto udfAt = [](QByteArray &disk, qint64 sector) {
            Put(disk, sector * 512 + 32768, QByteArray("\0BEA01", 6));
            Put(disk, sector * 512 + 32768 + 2048, QByteArray("\0NSR02", 6));
        };
        {
            QByteArray disk(2048 * 512, '\0');
            MbrEntry(disk, 0, 0, 0x0E, 1, 100);
            MbrEntry(disk, 0, 1, 0x01, 101, 100);
            MbrEntry(disk, 0, 2, 0x0B, 201, 50);
            // The first three partitions hold only zeros, so their types decide. This one has type
            // 0x83, but its content is recognised first and gives UDF with code 0 instead of Linux
            // with code 83.
            MbrEntry(disk, 0, 3, 0x83, 256, 1024);
            udfAt(disk, 256);
            QTest::newRow("FAT16 LBA, FAT12, FAT32, UDF in a Linux entry")
                << disk << QStringList{"1+100 code 1 FAT16/2", "101+100 code 0 FAT12/2", "201+50 code 2 FAT32/2",
                                       "256+1024 code 0 UDF/12"};
        }
        {
            // The entry starts at sector 0, so the volume contains the very table that describes
            // it. It must come out once, as a volume of 1024 sectors.
            QByteArray disk(1024 * 512, '\0');
            MbrEntry(disk, 0, 0, 0x07, 0, 1024);
            udfAt(disk, 0);
            QTest::newRow("mkudffs whole-disk entry") << disk << QStringList{"0+1024 code 0 UDF/12"};
        }
        {
            // Neither a partition table nor a boot signature is present; the count of 1024 comes
            // from the size of the file.
            QByteArray disk(1024 * 512, '\0');
            udfAt(disk, 0);
            QTest::newRow("UDF filling the image") << disk << QStringList{"0+1024 code 0 UDF/12"};
        }
        {
            // A terminating descriptor before it: no recognition sequence.
            QByteArray disk(1024 * 512, '\0');
            // The NSR descriptor alone is not enough: it must follow an opening BEA one. Without
            // it the entry keeps the name and code of its type, 0x83.
            Put(disk, 32768, QByteArray("\0TEA01", 6));
            Put(disk, 32768 + 2048, QByteArray("\0NSR02", 6));
            MbrEntry(disk, 0, 0, 0x83, 0, 1024);
            QTest::newRow("NSR without BEA") << disk << QStringList{"0+1024 code 83 Linux/6"};
        }
    }
    void typedPartitions()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, expected);
        const QString path = WriteFile(Path("typed.img"), bytes);
        QVERIFY(!path.isEmpty());
        // No marker is needed here, since ids are not compared; the loop below therefore starts at
        // the head of the list.
        FreeGlobalDriveList();
        AddImageDrives(path, 1);
        QStringList got;
        for (const Drive *d = gApp.DriveList; d; d = d->Next) {
            const VolumeRecord *v = d->Volume();
            got << QStringLiteral("%1+%2 code %3 %4/%5")
                       .arg(v->StartSector).arg(v->SectorCount).arg(v->FsCode, 0, 16).arg(v->GetFsName()).arg(v->FileSysKind);
        }
        QCOMPARE(got, expected);
        FreeGlobalDriveList();
    }

    // Damaged and odd images written here: defined, bounded results through
    // the callers' order.
    void damagedImages_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<quint32>("units");
        QTest::addColumn<QStringList>("expected");

        {
            QByteArray disk(64 * 512, '\0');
            // The file has 64 sectors, yet start and count are reported as the table gives them,
            // 40+100000, without being cut to the file's size.
            MbrEntry(disk, 0, 0, 0x0C, 40, 100000); // runs far past the end
            QTest::newRow("truncated image") << disk << 1u
                                             << QStringList{"IMG_Volume 1 40+100000 end 100040 FAT32 bl0"};
        }
        {
            // A logical partition's start counts from its own table, a link from the first
            // extended table at 100. So 100+5 gives 105, the link 50 leads to 150, 150+5 gives
            // 155, and the link 100 leads to 200. That table points only to 150 and 200, both
            // already visited, and the walk must end with two volumes.
            QByteArray disk(300 * 512, '\0');
            MbrEntry(disk, 0, 0, 0x05, 100, 100);
            MbrEntry(disk, 100, 0, 0x0C, 5, 10);
            MbrEntry(disk, 100, 1, 0x05, 50, 50);
            MbrEntry(disk, 150, 0, 0x0C, 5, 10);
            MbrEntry(disk, 150, 1, 0x05, 100, 50);
            MbrEntry(disk, 200, 0, 0x05, 50, 50);  // back to 150
            MbrEntry(disk, 200, 1, 0x05, 100, 50); // itself
            QTest::newRow("extended chain that loops")
                << disk << 1u << QStringList{"IMG_Volume 1 105+10 end 115 FAT32 bl0", "IMG_Volume 2 155+10 end 165 FAT32 bl0"};
        }
        {
            // A partition table without a used entry counts as no volumes at all, so the image
            // falls through to the raw drive.
            QByteArray disk = GptDisk(100, {});
            QTest::newRow("GPT entry array of zeros") << disk << 1u
                                                      << QStringList{"IMG_RAWVolume 1 32+100 end 100 FAT32 bl0"};
        }
        {
            // The first entry runs from 50 back to 40 and is dropped without using up a label
            // number, so the second is "IMG_Volume 1". Its last sector 69 is inclusive: 69 - 60 +
            // 1 = 10 sectors.
            QByteArray disk = GptDisk(100, {GptEntry(kLinuxData, 50, 40), GptEntry(kLinuxData, 60, 69)});
            QTest::newRow("GPT entry ending before it starts")
                << disk << 1u << QStringList{"IMG_Volume 1 60+10 end 69 Linux bl0"};
        }
        {
            // 32 entries per 4096-byte sector: the 21st lies in sector 2.
            QList<QByteArray> entries;
            // The fillers are not empty entries, but their sector numbers, made of 0x01 bytes, lie
            // far outside the disk; they must be passed over without ending the search. The real
            // entry is at 20 * 128 = 2560 bytes into the array, past the first 512, so reading
            // only that much of the sector would miss it.
            for (int i = 0; i < 20; ++i)
                entries << QByteArray(128, '\x01');
            entries << GptEntry(kLinuxData, 20, 29);
            QTest::newRow("GPT of 4096-byte sectors") << GptDisk(40, entries, 4096) << 8u
                                                      << QStringList{"IMG_Volume 1 20+10 end 29 Linux bl0"};
        }
        {
            QByteArray boot(64 * 512, '\0');
            boot.replace(3, 4, "NTFS");
            // The rest of the record is plausible: name, media byte, 64 sectors in total and
            // signature. The zero cluster size alone must turn it down, before anything divides by
            // it.
            boot[13] = 0;
            boot[21] = char(0xF8);
            boot.replace(40, 8, Le(64, 8));
            boot[510] = char(0x55);
            boot[511] = char(0xAA);
            QTest::newRow("boot record with 0 sectors per cluster")
                << boot << 1u << QStringList{"IMG_RAWVolume 1 32+64 end 64 FAT32 bl0"};
        }
        {
            QByteArray boot(64 * 512, '\0');
            boot.replace(3, 8, "MSWIN4.1");
            boot[17] = 2;
            boot[510] = char(0x55);
            boot[511] = char(0xAA);
            // The copy for sector 6 keeps the signature but differs from sector 0 in one byte. The
            // record's own fields for the total size are zero, so the expected 64 sectors come
            // from the length of the file.
            QByteArray backup = boot.left(512);
            backup[100] = 'x';
            boot.replace(6 * 512, 512, backup);
            QTest::newRow("BitLocker To Go stub as the whole image")
                << boot << 1u << QStringList{"IMG_Volume 1 0+64 end 64 FAT32 bl1"};
        }
        // Even a file without a first sector gives a drive: the raw form with its fixed start 32
        // and a count and end of 0.
        QTest::newRow("empty file") << QByteArray() << 1u << QStringList{"IMG_RAWVolume 1 32+0 end 0 FAT32 bl0"};
    }
    void damagedImages()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(quint32, units);
        QFETCH(QStringList, expected);
        const QString path = WriteFile(Path("damaged.img"), bytes);
        QVERIFY(!path.isEmpty());
        FreeGlobalDriveList();
        AddImageDrives(path, units);
        QStringList got;
        for (const Drive *d = gApp.DriveList; d; d = d->Next) {
            const VolumeRecord *v = d->Volume();
            got << QStringLiteral("%1 %2+%3 end %4 %5 bl%6").arg(v->GetShortName()).arg(v->StartSector)
                       .arg(v->SectorCount).arg(v->EndSector).arg(v->GetFsName()).arg(v->BitLocker);
        }
        QCOMPARE(got, expected);
        // Whatever the image held, the base of the extended chain must be back at 0, or it would
        // shift the partitions of the next image. The looping chain above is the hard case.
        QCOMPARE(gApp.PartitionWalk.EbrBase, 0u);
        FreeGlobalDriveList();
    }

    // A file that does not exist: no volumes, no APFS volumes, a raw drive of 0 sectors.
    void missingImage()
    {
        FreeGlobalDriveList();
        gApp.PartitionWalk = PartitionWalkState{};
        QVERIFY(!AddImageVolumes(1, Path("missing.img"), 0));
        GetVol discovery;
        QVERIFY(!discovery.AddApfsImageVolumes(1, Path("missing.img")));
        QCOMPARE(gApp.DriveList, nullptr);
        // Unlike the two calls above, this one adds a drive whether or not the file can be opened,
        // so the list is no longer empty afterwards.
        AddImageFileDrive(Path("missing.img"), 1);
        QVERIFY(gApp.DriveList);
        QCOMPARE(qint64(gApp.DriveList->Volume()->SectorCount), qint64(0));
        // Filled with 'x' so that the zeros below prove that a failed read clears the buffer as
        // well as returning 0, rather than leaving old bytes for the caller.
        QByteArray buffer(512, 'x');
        QCOMPARE(GetVol::ReadFileSectors(1, Path("missing.img"), 0, buffer.data(), 512), 0);
        QCOMPARE(buffer, QByteArray(512, '\0'));
        FreeGlobalDriveList();
    }
};

// Runs with a QCoreApplication, so no display is needed. The moc output has to be included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestImageVolumes)
#include "tst_image_volumes.moc"
