// The volumes of forensic images in the drive list, and the parse thread:
// the image lister's disks (make_image_volumes.sh) and a few more
// (make_forensic_volumes.sh) as E01 files of ewfacquire and split DD sets,
// their volumes compared with the raw image's through the image pages'
// walk; the oracles are mmls, fsstat and dumpe2fs. Small files written here
// hold the damaged cases.
#include "core/GlobalApp.h"
#include "disk/DriveList.h"
#include "disk/DriveRecords.h"
#include "disk/ImageVolumes.h"
#include "forensic/image/ForensicImageParser.h"
#include "forensic/image/ForensicVolumes.h"
#include "forensic/image/ThreadForensicImageParser.h"
#include "fs/hfs_apfs/APFSVol.h"

#include "FileBytes.h"
#include "FixtureRun.h"
#include "ProgramOutput.h"
#include "VolumeSystemOracles.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A volume as both roads give it: what the image's own drive does not add.
QString DescribeVolume(const Drive *d)
{
    // The drive must carry a volume record, since the pointer is used unchecked; a disk entry has
    // to go through Describe. FsCode is printed in hexadecimal and the other numbers in decimal,
    // so an NTFS partition shows "code 7" and a value of 12 would show "code c".
    const VolumeRecord *v = d->Volume();
    return QStringLiteral("%1 [%2] [%3] [%4] %5+%6 end %7 code %8 %9/%10 [%11] bl%12")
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

// One list entry as one line of text, so that a whole drive list compares as a QStringList and a
// failing test shows the differing entry. TotalBytes is added here and not in DescribeVolume: the
// comparison of raw and wrapped images therefore leaves it out.
QString Describe(const Drive *d)
{
    if (const DiskRecord *disk = d->Disk())
        return QStringLiteral("%1 disk [%2] %3 x%4 [%5]")
            .arg(d->Kind)
            .arg(d->GetDisplayName())
            .arg(disk->SectorCount)
            .arg(disk->SectorUnits)
            .arg(d->GetSizeText());
    // Reached for entries without a disk record, which must then have a volume record.
    QString line = DescribeVolume(d);
    if (d->Volume()->TotalBytes)
        line += QStringLiteral(" bytes %1").arg(d->Volume()->TotalBytes);
    return line;
}

// The default argument is evaluated anew at each call, so ListLines() starts at the list head of
// that moment. Passing an entry lists from there on, which lets a test skip what stood in front.
QStringList ListLines(const Drive *from = gApp.DriveList)
{
    QStringList lines;
    for (const Drive *d = from; d; d = d->Next)
        lines << Describe(d);
    return lines;
}

// The image opened by the program's parser and its volumes discovered.
void Discover(const QString &path)
{
    // The result of the open is not looked at: DiscoverVolumes runs after a failed open too, which
    // is how the zero-length image gets its empty list.
    OpenProgramImage(path);
    DiscoverVolumes();
}

// Writes one entry of an MBR or EBR partition table. The index runs from 0 to 3 and the sector
// must already hold 512 bytes. The boot flag and the CHS fields keep what they had.
void PutEntry(QByteArray &sector, int index, quint8 type, quint32 start, quint32 count)
{
    // The table starts at byte 446 with 16 bytes per entry, so index 1 lies at 462. Its start
    // sector goes to bytes 470 to 473 and its count to 474 to 477, low byte first: a start of 10
    // gives 0A 00 00 00.
    char *e = sector.data() + 446 + 16 * index;
    e[4] = char(type);
    for (int i = 0; i < 4; ++i) {
        e[8 + i] = char(start >> (8 * i));
        e[12 + i] = char(count >> (8 * i));
    }
}

} // namespace

// The tests share the global drive list, the image path, the stop flag and the program's one image
// parser. The fixture images are made once and only read; damaged images are written beside them
// under names of their own.
class TestForensicVolumes : public QObject
{
    Q_OBJECT

private:
    // Holds the raw/, ewf/ and dd/ images and the files the tests write; QTemporaryDir removes the
    // tree when the test object is destroyed.
    QTemporaryDir m_dir;

    QString Path(const QString &name) const { return m_dir.filePath(name); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The parser and the APFS prober are installed before any image is opened, and they stay
        // for the whole run; cleanupTestCase takes the prober out again.
        InstallProgramImageParser();
        InstallApfsVolumeProber();
        QString error;
        // The first script fills raw/, the second is given the directory above it, so it must run
        // after the first.
        QVERIFY2(RunFixtureScript(QStringLiteral("make_image_volumes.sh"), {Path("raw")}, 180000, &error),
                 qPrintable(error));
        QVERIFY2(RunFixtureScript(QStringLiteral("make_forensic_volumes.sh"), {m_dir.path()}, 300000, &error),
                 qPrintable(error));
    }

    // Qt calls this after every test function and data row, also when a QVERIFY has returned
    // early. Without it a list, a path or a stop request left by a failed test would reach the
    // next one.
    void cleanup()
    {
        FreeGlobalDriveList();
        gApp.ImageFilePath.clear();
        gApp.ScanStopRequested = 0;
    }

    void cleanupTestCase()
    {
        // cleanup() leaves the parser alone, so whatever the last test opened is let go here.
        ProgramImageParser().FreeReadTables();
        ProgramImageParser().Reset();
        RemoveApfsVolumeProber();
    }

    // Through both wrappers a disk image's volumes are those the image
    // pages list for the raw image, behind the image's own drive.
    void wrappersAsRawImage_data()
    {
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("wrapped");
        // Six images in two wrappers give twelve rows; "gpt E01", for example, compares
        // ewf/gpt.E01 with raw/gpt.img.
        for (const char *name : {"mbr_fat32", "logical", "gpt", "mbr_ext", "bitlocker", "apfs"}) {
            QTest::addRow("%s E01", name) << QString::fromLatin1(name) << QStringLiteral("ewf/%1.E01").arg(name);
            QTest::addRow("%s split DD", name) << QString::fromLatin1(name) << QStringLiteral("dd/%1.001").arg(name);
        }
    }
    void wrappersAsRawImage()
    {
        QFETCH(QString, image);
        QFETCH(QString, wrapped);
        const QString raw = Path("raw/" + image + ".img");
        // The reference comes from the raw image and is kept as text, because both ways fill the
        // same global list and it has to be emptied before the wrapped image is opened.
        AddImageDrives(raw, 1);
        QStringList expected;
        for (const Drive *d = gApp.DriveList; d; d = d->Next)
            expected << DescribeVolume(d);
        FreeGlobalDriveList();
        // Guards against a comparison of two empty lists, which would pass without having tested
        // anything.
        QVERIFY(expected.size() >= 1);

        Discover(Path(wrapped));
        const Drive *disk = gApp.DriveList;
        QVERIFY(disk);
        QCOMPARE(int(disk->Kind), int(DriveKindDiskImage));
        // The disk's length must be that of the media inside the wrapper, not that of the E01 file
        // or of the first DD segment.
        QCOMPARE(qint64(disk->Disk()->SectorCount), QFileInfo(raw).size() / 512);
        QCOMPARE(disk->GetDisplayName(), QFileInfo(wrapped).fileName());
        QCOMPARE(disk->GetImagePath(), ProgramImageParser().ImagePath);
        QStringList found;
        // Starts behind the disk entry and trails one entry, so each Id is checked against its
        // predecessor's: a disk with Id 257 wants volumes 258, 259 and so on. The cast is needed
        // because Id + 1 is an int and QCOMPARE wants equal types.
        for (const Drive *d = disk->Next, *previous = disk; d; previous = d, d = d->Next) {
            found << DescribeVolume(d);
            QCOMPARE(d->Id, quint16(previous->Id + 1));
        }
        QCOMPARE(found, expected);
        QCOMPARE(gApp.ImageFilePath, ProgramImageParser().ImagePath);
        QCOMPARE(int(DetectImageLayout(ProgramImageParser().ImagePath)), int(DriveKindDiskImage));
    }

    // What the forensic road alone makes of an image.
    void forensicRows_data()
    {
        QTest::addColumn<QString>("image");
        QTest::addColumn<QStringList>("expected");
        // In these GPT rows the end is the last sector itself: 2048 + 10240 - 1 = 12287. The FAT12
        // row further down ends one past it, 0 + 2048 = 2048. The second entry has no known file
        // system and is still listed, with code 0 and an empty name.
        QTest::newRow("GPT HFS+ entries") << "ewf/gpt_hfs.E01" << QStringList{
            "6 disk [gpt_hfs.E01] 32768 x1 [16.00 MB]",
            "10 [IMG_Volume 1] [Local DiskImage] [FIXED_IMG] 2048+10240 end 12287 code 9 HFS+/7 [5 MB] bl0",
            "10 [IMG_Volume 2] [Local DiskImage] [FIXED_IMG] 14336+10240 end 24575 code 0 /0 [5 MB] bl0"};
        // N stands for the media length in sectors, which forensicRows fills in from the opened
        // image.
        QTest::newRow("HFS+ volume") << "ewf/hfsplus.E01" << QStringList{
            "7 [hfsplus.E01] [] [] 0+N end N code 0 HFS+/7 [] bl0"};
        QTest::newRow("FAT12 volume") << "raw/fat12.img" << QStringList{
            "7 [fat12.img] [] [] 0+2048 end 2048 code 0 FAT12/2 [] bl0"};
        QTest::newRow("1 GiB ext4 volume") << "raw/big.img" << QStringList{
            "7 [big.img] [] [] 0+2097152 end 2097152 code 0 ext4/6 [] bl0"};
        QTest::newRow("exFAT volume") << "raw/exfat.img" << QStringList{
            "7 [exfat.img] [] [] 0+65536 end 65536 code 0 exFAT/3 [] bl0 bytes 33554432"};
        QTest::newRow("FAT32 volume") << "raw/fat32s1.img" << QStringList{
            "7 [fat32s1.img] [] [] 0+131072 end 131072 code 2 FAT32/2 [] bl0"};
        QTest::newRow("NTFS volume") << "raw/ntfs1k.img" << QStringList{
            "7 [ntfs1k.img] [] [] 0+65536 end 65536 code 0 NTFS/4 [] bl0"};
        // The fallback volume starts at sector 32 but counts and ends with the whole media: 600
        // sectors are 307200 bytes, and the end is 600, not 632. The later raw rows follow the
        // same pattern.
        QTest::newRow("300 KiB, nothing known: raw") << "raw/unknown.img" << QStringList{
            "6 disk [unknown.img] 600 x1 [300.00 KB]",
            "10 [IMG_RAWVolume 1] [] [] 32+600 end 600 code 2 FAT32/2 [300.00 KB] bl0 bytes 307200"};
        // The volume takes its name from APFS and covers the container's 8112 sectors, while its
        // end stays 0.
        QTest::newRow("APFS container alone") << "ewf/apfs_alone.E01" << QStringList{
            "6 disk [apfs_alone.E01] 8112 x1 [3.96 MB]",
            "10 [apfs_test] [APFS Disk Image] [FIXED_IMG] 0+8112 end 0 code 0 APFS/9 [3.96 MB] bl0"};
        QTest::newRow("Apple map: raw") << "raw/apm.img" << QStringList{
            "6 disk [apm.img] 768 x1 [384.00 KB]",
            "10 [IMG_RAWVolume 1] [] [] 32+768 end 768 code 2 FAT32/2 [384.00 KB] bl0 bytes 393216"};
        // The E01 file is a fraction of its media: the raw volume covers the media.
        QTest::newRow("compressed E01, nothing known: raw") << "ewf/swap64.E01" << QStringList{
            "6 disk [swap64.E01] 131072 x1 [64.00 MB]",
            "10 [IMG_RAWVolume 1] [] [] 32+131072 end 131072 code 2 FAT32/2 [64.00 MB] bl0 bytes 67108864"};
    }
    void forensicRows()
    {
        QFETCH(QString, image);
        QFETCH(QStringList, expected);
        Discover(Path(image));
        const QStringList found = ListLines();
        // N: the length of the image's media in sectors.
        const QString sectors = QString::number(ProgramImageParser().MediaSize / 512);
        // The word boundaries keep the replacement to a lone N: "0+N end N" is filled in, the N of
        // "NTFS" is left as it is.
        for (QString &line : expected)
            line.replace(QRegularExpression(QStringLiteral("\\bN\\b")), sectors);
        QCOMPARE(found, expected);
        // Layout detection on its own must agree with the head of the list: 6 for an image listed
        // as a disk, 7 for one that is a single volume.
        QCOMPARE(int(DetectImageLayout(ProgramImageParser().ImagePath)), int(gApp.DriveList->Kind));
    }

    // The tools' own reading of the images the rows above stand on.
    void oracles()
    {
        // Proves the premise of the compressed row: a file under 1 MiB stands for 64 MiB of media,
        // so a size taken from the file would show there.
        QVERIFY(QFileInfo(Path("ewf/swap64.E01")).size() < 1024 * 1024);
        // mmls names the GPT entries by their names.
        QStringList hfs;
        for (const MmlsRow &row : Mmls(Path("raw/gpt_hfs.img"))) {
            if (row.partition && (row.description == QLatin1String("First") || row.description == QLatin1String("Second")))
                hfs << QStringLiteral("%1+%2").arg(row.start).arg(row.length);
        }
        QCOMPARE(hfs, (QStringList{"2048+10240", "14336+10240"}));
        QVERIFY(RunProgram(QStringLiteral("fsstat"), {Path("raw/fat12.img")}).contains(QLatin1String("FAT12")));
        QVERIFY(RunProgram(QStringLiteral("fsstat"), {Path("raw/big.img")}).contains(QLatin1String("Ext4")));
        QVERIFY(RunProgram(QStringLiteral("fsstat"), {Path("raw/hfsplus.img")}).contains(QLatin1String("Type: HFS+")));
        // mmls does find a partition in the Apple map, so the raw row for apm.img records how the
        // program treats such a map and not a lack of partitions in the image.
        bool mapped = false;
        for (const MmlsRow &row : Mmls(Path("raw/apm.img"), {QStringLiteral("-t"), QStringLiteral("mac")}))
            mapped = mapped || row.description.contains(QLatin1String("Apple_HFS"));
        QVERIFY(mapped);
        // The offset is given in bytes: 1048576 / 512 = sector 2048, where the ext volume begins
        // inside the disk image.
        const QString ext = RunProgram(QStringLiteral("dumpe2fs"),
                                       {QStringLiteral("-h"), Path("raw/mbr_ext.img") + QStringLiteral("?offset=1048576")});
        QVERIFY2(ext.contains(QRegularExpression(QStringLiteral("Last mounted on:\\s+/srv/data"))), qPrintable(ext.left(600)));
    }

    // The developer tool runs the parse thread and prints what --image
    // prints of the raw image, behind the image's drive; an image that does
    // not open ends with exit code 1.
    void listDrivesTool()
    {
        // The variable holds the path of the built tool; without it the test is skipped, not
        // failed.
        const QString tool = qEnvironmentVariable("SX_LIST_DRIVES");
        if (tool.isEmpty())
            QSKIP("list_drives is not built");
        // Keeps the rows whose second column is 10, the image volumes, and drops the first column,
        // so that the numbering of the two runs does not enter the comparison. The field count is
        // checked before at(1), which must not be called out of range.
        const auto volumes = [](const QString &out) {
            QStringList lines;
            for (const QString &line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
                const QStringList fields = line.split(QLatin1Char('\t'));
                if (fields.size() > 2 && fields.at(1) == QLatin1String("10"))
                    lines << QStringList(fields.mid(1)).join(QLatin1Char('\t'));
            }
            return lines;
        };
        for (const QString &name : {"gpt", "logical"}) {
            int code = -1;
            const QString raw = RunProgram(tool, {QStringLiteral("--image"), Path("raw/" + name + ".img")}, &code);
            QCOMPARE(code, 0);
            const QString forensic = RunProgram(tool, {QStringLiteral("--forensic"), Path("ewf/" + name + ".E01")}, &code);
            QCOMPARE(code, 0);
            QVERIFY2(forensic.startsWith(QLatin1String("forensic\t1\t")), qPrintable(forensic));
            // The line breaks at both ends tie the pattern to one whole output line, and the
            // sector count is worked out from the raw file's size.
            QVERIFY(forensic.contains(QRegularExpression(QStringLiteral("\n257\t6\tdisk\t[^\n]*\t1\t%1\n")
                                                             .arg(QFileInfo(Path("raw/" + name + ".img")).size() / 512))));
            QVERIFY(!volumes(raw).isEmpty());
            QCOMPARE(volumes(forensic), volumes(raw));
        }
        QVERIFY(WriteFileBytes(Path("nothing.img"), QByteArray()));
        int code = -1;
        RunProgram(tool, {QStringLiteral("--forensic"), Path("nothing.img")}, &code);
        QCOMPARE(code, 1);
    }

    // The second image's entries alone, numbered from 1; an image entry at
    // the head goes, with the selection that named it, and the list goes on.
    void discoveriesInARow()
    {
        // The list starts as an image entry, which is also selected, followed by a volume that
        // belongs to no image. The first must go, the second must outlast both discoveries.
        Drive *image = NewDrive(DriveKindImageVolume);
        image->SetImagePath(QStringLiteral("/earlier.img"));
        AppendDrive(image);
        Drive *volume = NewDrive(DriveKindVolume);
        volume->Id = 300;
        AppendDrive(volume);
        gApp.SelectedDrive = image;
        gApp.ImageFilePath = QStringLiteral("/earlier.img");

        Discover(Path("ewf/gpt.E01"));
        QCOMPARE(gApp.SelectedDrive, nullptr);
        QCOMPARE(gApp.DriveList, volume);
        // Listing from behind the kept volume shows that the GPT image's entries were replaced,
        // not added to, and that the names count from 1 again.
        Discover(Path("dd/logical.001"));
        const QStringList found = ListLines(volume->Next);
        QCOMPARE(found, (QStringList{
            "6 disk [logical.001] 32768 x1 [16.00 MB]",
            "10 [IMG_Volume 1] [Local DiskImage] [FIXED_IMG] 4096+8192 end 12288 code 2 FAT32/2 [4 MB] bl0",
            "10 [IMG_Volume 2] [Local DiskImage] [FIXED_IMG] 14336+8192 end 22528 code 7 NTFS/4 [4 MB] bl0"}));
        QCOMPARE(gApp.DriveList, volume);
        // Appending relies on the tail pointer, so after entries were taken out it must still
        // point at the true last entry.
        QVERIFY(gApp.DriveListTail && !gApp.DriveListTail->Next);
        QCOMPARE(gApp.DriveListTail->Volume()->GetShortName(), QStringLiteral("IMG_Volume 2"));
        QCOMPARE(gApp.ImageFilePath, ProgramImageParser().ImagePath);
    }

    // Damaged images end with a defined list.
    void damaged_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("expected");

        // An extended record whose only entry leads back to itself.
        QByteArray looping(64 * 512, '\0');
        QByteArray mbr(512, '\0');
        // The MBR's entry places the extended area at sector 1, 63 sectors long, which fills the
        // image of 64 sectors.
        PutEntry(mbr, 0, 0x05, 1, 63);
        mbr[510] = char(0x55);
        mbr[511] = char(0xAA);
        // The copy brings the 55 AA signature along; without it the sector would not count as a
        // partition record.
        QByteArray ebr = mbr;
        // A link is relative to the start of the extended area: 1 + 0 is sector 1, this record
        // again. The FAT32 entry is relative to its own record, so 1 + 10 gives the expected start
        // 11 and 11 + 20 the end 31. It must be listed once, however often the chain comes round.
        PutEntry(ebr, 0, 0x05, 0, 63);
        PutEntry(ebr, 1, 0x0C, 10, 20);
        looping.replace(0, 512, mbr);
        looping.replace(512, 512, ebr);
        QTest::newRow("looping extended chain") << "looping.img" << looping << QStringList{
            "6 disk [looping.img] 64 x1 [32.00 KB]",
            "10 [IMG_Volume 1] [Local DiskImage] [FIXED_IMG] 11+20 end 31 code 2 FAT32/2 [10 KB] bl0"};

        // A protective entry and a GPT header over entry sectors of noise.
        QByteArray garbage(128 * 512, '\0');
        QByteArray gptMbr(512, '\0');
        // The protective entry covers everything behind sector 0, so 127 of the 128 sectors.
        PutEntry(gptMbr, 0, 0xEE, 1, 127);
        gptMbr[510] = char(0x55);
        gptMbr[511] = char(0xAA);
        garbage.replace(0, 512, gptMbr);
        garbage.replace(512, 8, "EFI PART");
        // A generator with a fixed seed gives the same noise on every run, so a failure can be
        // repeated. The unsigned arithmetic wraps around by definition, and the top byte is taken
        // because the low bits of such a generator repeat quickly.
        quint32 x = 12345;
        for (int i = 1024; i < 63 * 512; ++i) {
            x = x * 1103515245u + 12345u;
            garbage[i] = char(x >> 24);
        }
        QTest::newRow("GPT entries of noise") << "noise.img" << garbage << QStringList{
            "6 disk [noise.img] 128 x1 [64.00 KB]",
            "10 [IMG_RAWVolume 1] [] [] 32+128 end 128 code 2 FAT32/2 [64.00 KB] bl0 bytes 65536"};

        // Not even a disk entry is expected here, unlike the other damaged images.
        QTest::newRow("zero-length image") << "empty.img" << QByteArray() << QStringList{};
    }
    void damaged()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, expected);
        QVERIFY(WriteFileBytes(Path(name), bytes));
        Discover(Path(name));
        QCOMPARE(ListLines(), expected);
        // The partition walk keeps its extended base in global state. It must be back at 0 even
        // after the looping chain, or a base left behind could shift the next image's logical
        // volumes.
        QCOMPARE(gApp.PartitionWalk.EbrBase, 0u);
    }

    // A container whose checkpoint area is zeros lists no volume: raw.
    void brokenApfsCheckpoint()
    {
        QByteArray container = ReadFileBytes(Path("raw/apfs_alone.img"));
        QVERIFY(container.size() > 4096 * 8);
        // In the APFS container superblock the checkpoint descriptor area has its first block at
        // byte 112 and its block count at byte 104. Blocks are taken as 4096 bytes.
        const quint64 base = qFromLittleEndian<quint64>(container.constData() + 112);
        const quint32 blocks = qFromLittleEndian<quint32>(container.constData() + 104);
        // Keeps the overwrite inside the file, so the container's length does not change. A base
        // above 0 also leaves block 0 whole: the file still looks like an APFS container, but its
        // checkpoints are gone.
        QVERIFY(base > 0 && blocks > 0 && (base + blocks) * 4096 <= quint64(container.size()));
        container.replace(int(base * 4096), int(blocks * 4096), QByteArray(int(blocks * 4096), '\0'));
        QVERIFY(WriteFileBytes(Path("broken_apfs.img"), container));
        Discover(Path("broken_apfs.img"));
        const QStringList found = ListLines();
        QCOMPARE(found.size(), 2);
        // The whole container, 8112 sectors, comes back as the raw fallback volume in place of the
        // APFS one.
        QVERIFY2(found.at(1).startsWith(QLatin1String("10 [IMG_RAWVolume 1] [] [] 32+8112 end 8112")),
                 qPrintable(found.at(1)));
    }

    // The thread: one FinishImageParse per run with the stop flag, the
    // parser's progress forwarded, both flags cleared.
    void threadRuns()
    {
        ThreadForensicImageParser thread;
        QSignalSpy finished(&thread, &ThreadForensicImageParser::FinishImageParse);
        QSignalSpy maximum(&thread, &ThreadForensicImageParser::SetMaxProgress);
        QSignalSpy progress(&thread, &ThreadForensicImageParser::SetProgress);
        // The job counts as running until its end has been told.
        QList<int> busyAtFinish;
        // The direct connection runs the lambda in the emitting thread at the moment of the
        // signal. A queued call would need an event loop and would read WorkerBusy too late. The
        // list is read after wait() has returned.
        connect(&thread, &ThreadForensicImageParser::FinishImageParse, &thread,
                [&busyAtFinish] { busyAtFinish << gApp.WorkerBusy.load(); }, Qt::DirectConnection);

        thread.StartParse(ForensicImageEwf, Path("ewf/set7.E01"));
        QVERIFY(thread.wait(120000));
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toBool(), false);
        QCOMPARE(ProgramImageParser().Members().size(), 7);
        QVERIFY(maximum.count() >= 1);
        // At least one step for each of the seven segments, and the last value reported must be
        // 100.
        QVERIFY2(progress.count() >= 7, qPrintable(QString::number(progress.count())));
        QCOMPARE(progress.last().at(0).value<unsigned long>(), 100ul);
        QCOMPARE(gApp.WorkerBusy.load(), quint8(0));
        QStringList found = ListLines();
        QCOMPARE(found.size(), 2);
        QVERIFY2(found.at(1).contains(QLatin1String("2048+10240 end 12288 code 1 FAT16/2")), qPrintable(found.at(1)));

        // A second run frees the first one's tables.
        thread.StartParse(ForensicImageEwf, Path("ewf/logical.E01"));
        QVERIFY(thread.wait(120000));
        QCOMPARE(finished.count(), 2);
        // The member list is that of the new image alone; the seven segments of the first run are
        // gone.
        QCOMPARE(ProgramImageParser().Members(), QStringList{Path("ewf/logical.E01")});
        found = ListLines();
        QCOMPARE(found.size(), 3);
        QVERIFY(found.at(0).startsWith(QLatin1String("6 disk [logical.E01]")));

        // A stop asked before the run opens nothing and is reported.
        gApp.ScanStopRequested = 1;
        thread.StartParse(ForensicImageEwf, Path("ewf/gpt.E01"));
        QVERIFY(thread.wait(120000));
        QCOMPARE(finished.count(), 3);
        QCOMPARE(finished.at(2).at(0).toBool(), true);
        QCOMPARE(gApp.ScanStopRequested.load(), quint8(0));
        QCOMPARE(gApp.WorkerBusy.load(), quint8(0));
        QCOMPARE(ProgramImageParser().Members(), QStringList{Path("ewf/logical.E01")});
        QCOMPARE(ListLines(), found);

        // A logical image has a reader of its own: nothing is opened here.
        thread.StartParse(ForensicImageLogical, Path("ewf/gpt.E01"));
        QVERIFY(thread.wait(120000));
        QCOMPARE(finished.count(), 4);
        // Also the stopped run and the one that opened nothing count as busy while they report
        // their end.
        QCOMPARE(busyAtFinish, (QList<int>{1, 1, 1, 1}));
        QCOMPARE(ProgramImageParser().Members(), QStringList{Path("ewf/logical.E01")});
        QCOMPARE(ListLines(), found);
    }
};

// The guiless main creates a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestForensicVolumes)
#include "tst_forensic_volumes.moc"
