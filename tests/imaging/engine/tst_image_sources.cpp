// Disk images as scan sources: the volume rows of whole-disk images made by
// sfdisk, sgdisk, mkntfs, mkfs.vfat, mkfs.exfat, mkfs.ext4 and xorriso
// (oracles mmls, fsstat, dump.exfat, dumpe2fs, pstat), the image and volume
// drives the rows select, and the image reads. Small files written here
// hold the damaged cases.
#include "disk/ApfsContainerProbe.h"
#include "disk/DriveList.h"
#include "disk/DriveRecords.h"
#include "disk/FileSystemNames.h"
#include "disk/GptGuids.h"
#include "disk/SectorEngines.h"
#include "imaging/engine/ImageSources.h"
#include "imaging/engine/ImageVolumeRows.h"

#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "DiskImageFiles.h"
#include "FakeApfsProber.h"
#include "FixtureRun.h"
#include "ListingOracle.h"
#include "ProgramOutput.h"
#include "VolumeSystemOracles.h"
#include "fs/hfs_apfs/APFSVol.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>

namespace {

QString Line(const ImageVolumeRow &r)
{
    QString line = QStringLiteral("%1|%2|%3|%4|%5").arg(r.name).arg(r.firstSector).arg(r.fsName, r.sizeText, r.fsKindText);
    if (!r.apfsVolumeOid.isEmpty() || !r.apfsFsIndex.isEmpty())
        line += QStringLiteral("|%1|%2").arg(r.apfsVolumeOid, r.apfsFsIndex);
    return line;
}

QStringList Lines(const QVector<ImageVolumeRow> &rows)
{
    QStringList lines;
    for (const ImageVolumeRow &r : rows)
        lines << Line(r);
    return lines;
}

bool WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

void PutEntry(QByteArray &sector, int index, quint8 type, quint32 start, quint32 count)
{
    char *e = sector.data() + 446 + 16 * index;
    e[4] = char(type);
    WriteLittleEndian32(reinterpret_cast<quint8 *>(e + 8), start);
    WriteLittleEndian32(reinterpret_cast<quint8 *>(e + 12), count);
    sector[510] = char(0x55);
    sector[511] = char(0xAA);
}

// The BitLocker reader of the tests: records where it was asked to read and
// answers with the offset in every byte's place, or fails.
class RecordingBitLocker final : public SectorEngines
{
public:
    qint64 offset = -1;
    quint32 units = 0;
    bool fail = false;
    quint32 BitLockerReadSectors(quint32 u, void *, void *buffer, quint32 bytes, qint64 at, int decrypt,
                                 const platform::RawDevice &device) override
    {
        units = u;
        offset = at;
        if (fail || !decrypt || !device.IsOpen())
            return 0;
        std::memset(buffer, 0x5A, bytes);
        return 1;
    }
};

} // namespace

Q_DECLARE_METATYPE(ImageLoadResult)

class TestImageSources : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString Path(const QString &name) const { return m_dir.filePath(name); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QString error;
        QVERIFY2(RunFixtureScript(QStringLiteral("make_image_volumes.sh"), {m_dir.path()}, 180000, &error),
                 qPrintable(error));
        QVERIFY2(RunFixtureScript(QStringLiteral("make_image_rows.sh"), {m_dir.path()}, 180000, &error),
                 qPrintable(error));
        // The oracles read the tool-made files; the lister reads copies
        // wrapped as images of this program.
        gApp.Product = ProductDataRecovery;
        for (const QString &name : QDir(m_dir.path()).entryList({"*.img", "*.iso"}, QDir::Files)) {
            const QString wrapped = Path(QFileInfo(name).completeBaseName() + ".disk.img");
            RunProgram("cp", {"--sparse=always", Path(name), wrapped});
            QVERIFY(QFile::exists(wrapped));
            QVERIFY(WrapAsDiskImage(wrapped, DriveKindFixedDisk));
        }
    }

    void cleanupTestCase() { FreeGlobalDriveList(); }

    // The rows of every image, as the Part's walk orders and names them.
    void rows_data()
    {
        QTest::addColumn<QString>("image");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("MBR: NTFS and two logical FAT32") << "mbr_ntfs_logical" << QStringList{
            "IMG_Volume 1|2048|NTFS|16 MB |", "IMG_Volume 2|36864|FAT32|40 MB |", "IMG_Volume 3|120832|FAT32|40 MB |"};
        QTest::newRow("GPT: EFI system and exFAT") << "gpt_efi_exfat" << QStringList{"IMG_Volume 1|206848|exFAT|200 MB |"};
        // The MBR's mirror of partition 2 after the protective entry adds nothing;
        // mkfs.fat's boot sector says "mkfs.fat", its fields say FAT32.
        QTest::newRow("hybrid MBR") << "hybrid" << QStringList{"IMG_Volume 1|2048|NTFS|16 MB |",
                                                               "IMG_Volume 2|34816|FAT32|16 MB |"};
        QTest::newRow("bare FAT32, byte 450 zero") << "fat32_bare" << QStringList{"IMG_Volume 1|0|FAT32|64 MB |"};
        QTest::newRow("bare FAT32, 8 sectors per cluster") << "fat32s8" << QStringList{"IMG_Volume 1|0|FAT32|64 MB |"};
        QTest::newRow("bare FAT32, 2 sectors per cluster") << "fat32_spc2" << QStringList{};
        QTest::newRow("bare FAT32, 1 sector per cluster") << "fat32s1" << QStringList{};
        QTest::newRow("bare NTFS, one sector more than its field") << "ntfs4k" << QStringList{"IMG_Volume 1|0|NTFS|32 MB |"};
        QTest::newRow("bare NTFS, 2 sectors per cluster") << "ntfs1k" << QStringList{};
        QTest::newRow("bare exFAT") << "exfat" << QStringList{"IMG_Volume 1|0|exFAT|32 MB |"};
        QTest::newRow("MBR, FAT32 of type 0x0C") << "mbr_fat32" << QStringList{"IMG_Volume 1|2048|FAT32|63 MB |"};
        QTest::newRow("logical partitions only, unformatted") << "logical" << QStringList{
            "IMG_Volume 1|4096|FAT32|4 MB |", "IMG_Volume 2|14336||4 MB |"};
        QTest::newRow("GPT: basic data and Linux data") << "gpt" << QStringList{
            "IMG_Volume 1|2048|--|4 MB |", "IMG_Volume 2|10240|Linux|4 MB |", "IMG_Volume 3|18432|NTFS|8 MB |",
            "IMG_Volume 4|34816|exFAT|8 MB |", "IMG_Volume 5|51200|ext4|8 MB |", "IMG_Volume 6|67584|FAT16|8 MB |"};
        QTest::newRow("MBR, three ext") << "mbr_ext" << QStringList{
            "IMG_Volume 1|2048|ext4|8 MB |", "IMG_Volume 2|18432|ext4|8 MB |", "IMG_Volume 3|34816|ext4|8 MB |"};
        // Partition rows take the table's type; the boot sector names only 0x07.
        QTest::newRow("BitLocker stamps inside an MBR") << "bitlocker" << QStringList{
            "IMG_Volume 1|2048||16 MB |", "IMG_Volume 2|34816|FAT32|32 MB |", "IMG_Volume 3|100352|FAT32|32 MB |"};
        QTest::newRow("Mac GPT, HFS+ first") << "mac_hfs" << QStringList{"MacData|2048|HFS+|8 MB|7",
                                                                         "Untitled|18432|HFS+|8 MB|7"};
        QTest::newRow("Mac GPT without a protective entry") << "mac_linux" << QStringList{
            "Untitled|2048|HFS+|8 MB|7", "Linux Drive (/mnt)|18432|ext4|8 MB |6", "Linux Drive 0|34816|ext4|8 MB |6",
            "Stick|51200|FAT32|40 MB |2", "Untitled|133120|ExFAT|8 MB |3"};
        QTest::newRow("APFS without a prober") << "apfs" << QStringList{};
        QTest::newRow("Apple partition map") << "apm" << QStringList{};
    }
    void rows()
    {
        QFETCH(QString, image);
        QFETCH(QStringList, expected);
        const QStringList got = Lines(ListImageVolumes(Path(image + ".disk.img")));
        if (got != expected)
            qWarning().noquote() << "\n" + got.join(QLatin1Char('\n'));
        QCOMPARE(got, expected);
    }

    // Numbered rows start where mmls puts partitions (logical ones at their
    // entry plus their own extended boot record) and fsstat, dump.exfat or
    // dumpe2fs find the file system the row names.
    void rowsAgreeWithTheOracles_data()
    {
        QTest::addColumn<QString>("image");
        QTest::addColumn<QStringList>("mmlsOptions");
        for (const char *image : {"mbr_ntfs_logical", "gpt_efi_exfat", "hybrid", "gpt", "mbr_ext", "mbr_fat32"})
            QTest::newRow(image) << image << QStringList{};
        QTest::newRow("mac_hfs") << "mac_hfs" << QStringList{"-t", "gpt"};
        QTest::newRow("mac_linux") << "mac_linux" << QStringList{"-t", "gpt"};
    }
    void rowsAgreeWithTheOracles()
    {
        QFETCH(QString, image);
        QFETCH(QStringList, mmlsOptions);
        const QString tool = Path(image + ".img");
        QSet<qint64> starts;
        for (const MmlsRow &row : Mmls(tool, mmlsOptions)) {
            if (row.partition)
                starts.insert(row.start);
        }
        const QVector<ImageVolumeRow> rows = ListImageVolumes(Path(image + ".disk.img"));
        QVERIFY(!rows.isEmpty());
        for (const ImageVolumeRow &row : rows) {
            QVERIFY2(starts.contains(qint64(row.firstSector)), qPrintable(Line(row)));
            const QString offset = QString::number(row.firstSector);
            const QString fs = row.fsName.toLower();
            if (fs == "ntfs" || fs == "fat32") {
                const QString report = RunProgram("fsstat", {"-o", offset, tool});
                const QString type = ReportValue(report, "File System Type").toLower();
                if (fs == "fat32" && type.isEmpty()) {
                    // fsstat types FAT by its cluster count; a small FAT32
                    // of mkfs.fat is FAT32 by its 16-bit FAT size of 0, as
                    // the kernel reads it, and says so in its type text.
                    qInfo().noquote() << "fsstat -o" << offset << "cannot read it:" << report.trimmed();
                    QFile file(tool);
                    QVERIFY(file.open(QIODevice::ReadOnly) && file.seek(qint64(row.firstSector) * 512));
                    const QByteArray boot = file.read(512);
                    QCOMPARE(boot.mid(82, 5), QByteArray("FAT32"));
                    QCOMPARE(boot.mid(22, 2), QByteArray(2, '\0'));
                    continue;
                }
                QCOMPARE(type, fs);
            } else if (fs == "exfat") {
                const QString cut = Path("cut.part");
                RunProgram("dd", {"if=" + tool, "of=" + cut, "bs=512", "skip=" + offset, "count=64"});
                QVERIFY(RunProgram("dump.exfat", {cut}).contains("Volume Length(sectors)"));
            } else if (IsExtVolumeName(row.fsName)) {
                // Named as blkid names the partition ("Linux" as sfdisk
                // names its type where blkid finds nothing).
                const QString type = Blkid(tool, qint64(row.firstSector) * 512).value(QStringLiteral("TYPE"));
                QCOMPARE(row.fsName, type.isEmpty() ? QStringLiteral("Linux") : type);
                if (row.fsKindText.toInt() != FileSysExt)
                    continue;
                const QString cut = Path("cut.part");
                RunProgram("dd", {"if=" + tool, "of=" + cut, "bs=512", "skip=" + offset, "count=4096"});
                const QString mounted = ReportValue(RunProgram("dumpe2fs", {"-h", cut}), "Last mounted on");
                QCOMPARE(row.name, mounted.startsWith('/') ? QStringLiteral("Linux Drive (%1)").arg(mounted)
                                                           : QStringLiteral("Linux Drive 0"));
            }
        }
    }

    // Every row the page lists gives the scan a drive of the row's start and
    // file system, whatever walk listed it; only a row that lies past the
    // end of the file gives none (the page then says why).
    void everyRowSelectsADrive_data()
    {
        QTest::addColumn<QString>("image");
        QTest::addColumn<QStringList>("unreadable");
        for (const char *image : {"mbr_ntfs_logical", "gpt_efi_exfat", "hybrid", "gpt", "mbr_ext", "mbr_fat32",
                                  "fat32_bare", "fat32s8", "ntfs4k", "exfat", "logical", "bitlocker", "mac_hfs",
                                  "mac_linux", "mac_files"})
            QTest::newRow(image) << image << QStringList{};
        QTest::newRow("gpt_bad") << "gpt_bad" << QStringList{"200000"};
    }
    void everyRowSelectsADrive()
    {
        QFETCH(QString, image);
        QFETCH(QStringList, unreadable);
        FreeGlobalDriveList();
        const QString path = Path(image + ".disk.img");
        const QVector<ImageVolumeRow> rows = ListImageVolumes(path);
        QVERIFY(!rows.isEmpty());
        for (const ImageVolumeRow &row : rows) {
            SelectImageVolume(path, qint64(row.firstSector), row.fsKindText.toInt(), 0, 0);
            const Drive *d = gApp.SelectedDrive;
            if (unreadable.contains(QString::number(row.firstSector))) {
                QVERIFY2(!d, qPrintable(Line(row)));
                continue;
            }
            QVERIFY2(d && d->Volume(), qPrintable(Line(row)));
            const VolumeRecord *v = d->Volume();
            QCOMPARE(d->Kind, quint8(DriveKindImageVolume));
            QCOMPARE(v->StartSector, qint64(row.firstSector));
            QCOMPARE(d->GetDisplayName(), row.name);
            QCOMPARE(gApp.ImageFilePath, path);
            const QString fs = row.fsName.toLower();
            // A partition whose first sectors name nothing keeps its
            // table's type.
            if (fs.isEmpty() || fs == "--")
                continue;
            const quint8 kind = fs == "ntfs" ? FileSysNtfs
                : fs == "exfat"             ? FileSysExFat
                : IsExtVolumeName(row.fsName) ? FileSysExt
                : fs == "hfs+" || fs == "hfsx"  ? FileSysHfsPlus
                                                : FileSysFat;
            QVERIFY2(v->FileSysKind == kind, qPrintable(Line(row) + " -> " + v->GetFsName()));
        }
        FreeGlobalDriveList();
        gApp.SelectedDrive = nullptr;
    }

    // The rows no table walk made a drive for (an Apple-style GPT's HFS+, a
    // GPT without its protective entry) and the readable row of a damaged
    // GPT, scanned as the page's Scan scans them: the files fls lists of
    // the tool-made disk, with their sizes.
    void rowScansListWhatFlsLists_data()
    {
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("fs");
        QTest::newRow("Mac GPT without a protective entry: HFS+") << "mac_files" << "2048" << "hfs";
        QTest::newRow("Mac GPT without a protective entry: ext4") << "mac_files" << "18432" << "ext";
        QTest::newRow("Mac GPT without a protective entry: FAT32") << "mac_files" << "51200" << "fat";
        QTest::newRow("Apple-style GPT: HFS+") << "mac_hfs" << "2048" << "hfs";
        QTest::newRow("GPT with overlapping entries: FAT32") << "gpt_bad" << "2048" << "fat";
    }
    void rowScansListWhatFlsLists()
    {
        QFETCH(QString, image);
        QFETCH(QString, start);
        QFETCH(QString, fs);
        const QString tool = qEnvironmentVariable("SX_SCAN_IMAGE");
        QVERIFY(!tool.isEmpty());
        const Listing oracle = FlsBodyListing(RunProgram("fls", {"-r", "-p", "-m", "/", "-o", start, Path(image + ".img")}), false);
        Listing expected;
        for (auto it = oracle.begin(); it != oracle.end(); ++it) {
            // The volume's own files: HFS+'s private folders, the Finder's
            // event log, links.
            if (!it.value().endsWith("\t-") && !it.key().startsWith('.') && !it.key().startsWith('^')
                && !it.key().contains(" -> ") && !it.key().contains("(Volume Label Entry)") && it.value().startsWith('0'))
                expected.insert(it.key(), it.value());
        }
        QVERIFY2(!expected.isEmpty(), qPrintable(image));
        int code = -1;
        QString error;
        const QString out = RunProgram(tool, {"--fs", fs, "--mode", "quick", "--image-row", start, Path(image + ".disk.img")},
                                       &code, &error);
        QVERIFY2(code == 0, qPrintable(error));
        const Listing scanned = ScanImageListing(out, false);
        for (auto it = expected.begin(); it != expected.end(); ++it)
            QVERIFY2(scanned.value(it.key()) == it.value(),
                     qPrintable(QStringLiteral("%1: fls %2, scan %3\n%4").arg(it.key(), it.value(), scanned.value(it.key()), out)));
    }

    // The row past the end of a damaged GPT gives no drive: the tool says so
    // and scans nothing.
    void rowPastTheEndIsRefused()
    {
        int code = -1;
        QString error;
        RunProgram(qEnvironmentVariable("SX_SCAN_IMAGE"),
                   {"--fs", "fat", "--mode", "quick", "--image-row", "200000", Path("gpt_bad.disk.img")}, &code, &error);
        QCOMPARE(code, 2);
        QVERIFY2(error.contains("gives no drive"), qPrintable(error));
    }

    // APFS containers: only the roles none, data and backup get rows, each
    // with the container's start and its own ids; the first GPT form counts
    // the container.
    void apfsRolesThroughTheFakeProber_data()
    {
        QTest::addColumn<QString>("image");
        QTest::addColumn<quint64>("start");
        QTest::newRow("EFI first") << "apfs" << quint64(4096);
        QTest::newRow("APFS first") << "mac_apfs" << quint64(2048);
    }
    void apfsRolesThroughTheFakeProber()
    {
        QFETCH(QString, image);
        QFETCH(quint64, start);
        FakeApfsProber prober;
        prober.volumes = {{"Macintosh HD", ApfsRoleNone}, {"System", ApfsRoleSystem}, {"Data", ApfsRoleData}};
        ScopedProber installed(&prober);
        const QStringList got = Lines(ListImageVolumes(Path(image + ".disk.img")));
        // The first GPT form shows the size without the trailing blank.
        QCOMPARE(got, (QStringList{QStringLiteral("Macintosh HD|%1|APFS|5 MB|9|1026|0").arg(start),
                                   QStringLiteral("Data|%1|APFS|5 MB|9|1028|2").arg(start)}));
        QCOMPARE(prober.ContainerCount, 1u);
        QVERIFY(!prober.VolumeList);
        QCOMPARE(prober.calls.size(), 1);
        QCOMPARE(prober.calls[0].start, start);
        QCOMPARE(prober.calls[0].fromFile, 1);
    }

    // The program's own prober names the volume as pstat does.
    void apfsNameAgreesWithPstat()
    {
        InstallApfsVolumeProber();
        const QVector<ImageVolumeRow> rows = ListImageVolumes(Path("mac_apfs.disk.img"));
        RemoveApfsVolumeProber();
        const QString pstat = RunProgram("pstat", {"-o", "2048", Path("mac_apfs.img")});
        const QString name = QRegularExpression(QStringLiteral("Name \\(Role\\): (.*) \\(")).match(pstat).captured(1);
        QVERIFY(!name.isEmpty());
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].name, name);
        QCOMPARE(rows[0].apfsVolumeOid, ReportValue(pstat, "APSB oid"));
    }

    // Damaged structures end the walk in bounded time with what they allow.
    void damagedStructures_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("expected");
        QByteArray selfLoop(64 * 512, '\0');
        {
            QByteArray mbr(512, '\0');
            PutEntry(mbr, 0, 0x0B, 2, 8);
            PutEntry(mbr, 1, 0x05, 20, 40);
            QByteArray ebr(512, '\0');
            PutEntry(ebr, 0, 0x0B, 2, 4);
            PutEntry(ebr, 1, 0x05, 0, 40); // the next record is this one again
            selfLoop.replace(0, 512, mbr);
            selfLoop.replace(20 * 512, 512, ebr);
        }
        QTest::newRow("extended record pointing to itself") << selfLoop << QStringList{
            "IMG_Volume 1|2|FAT32|4 KB |", "IMG_Volume 2|22|FAT32|2 KB |"};

        // A chain of 200 records, each one further on: only 128 are walked.
        QByteArray chain(210 * 512, '\0');
        {
            QByteArray mbr(512, '\0');
            PutEntry(mbr, 0, 0x05, 1, 200);
            chain.replace(0, 512, mbr);
            for (int i = 1; i <= 200; ++i) {
                QByteArray ebr(512, '\0');
                PutEntry(ebr, 0, 0x83, 0, 1);
                PutEntry(ebr, 1, 0x05, quint32(i), 1);
                chain.replace(i * 512, 512, ebr);
            }
        }
        QStringList chained;
        for (int i = 1; i <= 128; ++i)
            chained << QStringLiteral("IMG_Volume %1|%2|Linux|0.5 KB |").arg(i).arg(i);
        QTest::newRow("chain of 200 extended records") << chain << chained;

        // A GPT whose entries fill sectors 2 to 70: sector 62's entries are the last.
        QByteArray gpt(80 * 512, '\0');
        {
            QByteArray mbr(512, '\0');
            PutEntry(mbr, 0, 0xEE, 1, 79);
            gpt.replace(0, 512, mbr);
            gpt.replace(512, 8, "EFI PART");
            for (int lba = 2; lba <= 70; ++lba) {
                for (int i = 0; i < 4; ++i) {
                    quint8 *e = reinterpret_cast<quint8 *>(gpt.data()) + lba * 512 + i * 128;
                    std::memcpy(e, kLinuxDataGuid.data(), 16);
                    WriteLittleEndian64(e + 32, quint64(lba));
                    WriteLittleEndian64(e + 40, quint64(lba));
                }
            }
        }
        QStringList gptRows;
        for (int lba = 2; lba <= 62; ++lba) {
            for (int i = 0; i < 4; ++i)
                gptRows << QStringLiteral("IMG_Volume %1|%2|Linux|0.5 KB |").arg(gptRows.size() + 1).arg(lba);
        }
        QTest::newRow("GPT entries past sector 62") << gpt << gptRows;

        // Partitions without a boot sector or superblock are named by their
        // type as sfdisk names it, one holding a UDF recognition sequence
        // UDF (the 0x07 entry mkudffs gives a whole disk too).
        QByteArray typed(2 * 1024 * 1024, '\0');
        {
            QByteArray mbr(512, '\0');
            PutEntry(mbr, 0, 0x0E, 1, 100);
            PutEntry(mbr, 1, 0x01, 101, 100);
            PutEntry(mbr, 2, 0x83, 256, 1024);
            PutEntry(mbr, 3, 0x07, 2048, 1024);
            typed.replace(0, 512, mbr);
            for (const int start : {256, 2048}) {
                typed.replace(start * 512 + 32768, 6, QByteArray("\0BEA01", 6));
                typed.replace(start * 512 + 32768 + 2048, 6, QByteArray("\0NSR03", 6));
            }
        }
        QTest::newRow("FAT16 LBA, FAT12 and UDF by type and content") << typed << QStringList{
            "IMG_Volume 1|1|FAT16|50 KB |", "IMG_Volume 2|101|FAT12|50 KB |", "IMG_Volume 3|256|UDF|512 KB |",
            "IMG_Volume 4|2048|UDF|512 KB |"};

        // An Apple map that counts 0xFFFFFFFF entries, none of them counted.
        QByteArray apm(8 * 512, '\0');
        apm.replace(512, 2, "PM");
        apm.replace(512 + 48, 19, "Apple_partition_map");
        WriteBigEndian32(reinterpret_cast<quint8 *>(apm.data()) + 516, 0xFFFFFFFFu);
        QTest::newRow("Apple map count 0xFFFFFFFF") << apm << QStringList{};

        QTest::newRow("shorter than a sector") << QByteArray(100, '\x55') << QStringList{};
        QTest::newRow("empty") << QByteArray() << QStringList{};
    }
    void damagedStructures()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, expected);
        const QString path = Path("damaged.img");
        QVERIFY(WriteBytes(path, bytes));
        // Unwrapped: no trailer, one 512-byte unit.
        QCOMPARE(GetImageSectorUnits(path), 1u);
        QCOMPARE(Lines(ListImageVolumes(path)), expected);
    }

    // A trailer's sector size gives the units; 4096-byte sectors walk the
    // table in 4096-byte sectors, an absurd size is not walked.
    void sectorUnits_data()
    {
        QTest::addColumn<quint32>("sectorSize");
        QTest::addColumn<quint32>("units");
        QTest::newRow("4096") << 4096u << 8u;
        QTest::newRow("512") << 512u << 1u;
        QTest::newRow("0") << 0u << 1u;
        QTest::newRow("100") << 100u << 1u;
        QTest::newRow("2 GiB") << 0x80000000u << 0x400000u;
    }
    void sectorUnits()
    {
        QFETCH(quint32, sectorSize);
        QFETCH(quint32, units);
        QByteArray bytes(16 * 4096, '\0');
        QByteArray mbr(512, '\0');
        PutEntry(mbr, 0, 0x0B, 2, 4);
        bytes.replace(0, 512, mbr);
        QByteArray trailer(512, '\0');
        WriteLittleEndian32(reinterpret_cast<quint8 *>(trailer.data()) + 443, sectorSize);
        bytes += trailer;
        const QString path = Path("units.img");
        QVERIFY(WriteBytes(path, bytes));
        QCOMPARE(GetImageSectorUnits(path), units);
        const QStringList got = Lines(ListImageVolumes(path));
        if (units == 8)
            QCOMPARE(got, QStringList{"IMG_Volume 1|2|FAT32|16 KB |"});
        else if (units == 1)
            QCOMPARE(got, QStringList{"IMG_Volume 1|2|FAT32|2 KB |"});
        else
            QCOMPARE(got, QStringList{});
        QCOMPARE(GetImageSectorUnits(QString()), 1u);
        QCOMPARE(GetImageSectorUnits(Path("missing.img")), 1u);
    }

    // Plain reads: what lies inside the file, zeros beyond it, and a
    // failed or short read is a failure (never stale bytes).
    void plainReads()
    {
        QByteArray bytes(4 * 512, '\x11');
        const QString path = Path("reads.img");
        QVERIFY(WriteBytes(path, bytes));
        QByteArray buffer(1000 * 512, '\x77');
        QCOMPARE(ReadImageSectors(1, path, 2, buffer.data(), quint32(buffer.size())), 0);
        QCOMPARE(buffer.left(1024), QByteArray(1024, '\x11'));
        QCOMPARE(buffer.mid(1024), QByteArray(buffer.size() - 1024, '\0'));
        QByteArray sector(512, '\x77');
        QCOMPARE(ReadImageSectors(1, path, 3, sector.data(), 512), 1);
        QCOMPARE(sector, QByteArray(512, '\x11'));
        sector.fill('\x77');
        QCOMPARE(ReadImageSectors(1, Path("missing.img"), 0, sector.data(), 512), 0);
        QCOMPARE(sector, QByteArray(512, '\0'));
        sector.fill('\x77');
        QCOMPARE(ReadImageSectors(1, path, quint64(1) << 60, sector.data(), 512), 0);
        QCOMPARE(sector, QByteArray(512, '\0'));
    }

    // In BitLocker mode the reader gets the offset from the selected
    // volume's start; a sector before the volume is not read.
    void bitLockerReads()
    {
        const QString path = Path("reads.img");
        RecordingBitLocker engine;
        ScopedSectorEngines installed(&engine);
        Drive *volume = NewDrive(DriveKindImageVolume);
        volume->Volume()->StartSector = 2048;
        volume->Volume()->SectorUnits = 1;
        gApp.SelectedDrive = volume;
        gApp.BitLockerMode = 1;
        QByteArray sector(1024, '\x77');
        QCOMPARE(ReadImageSectors(1, path, 2050, sector.data(), 1024), 1);
        QCOMPARE(engine.offset, qint64(2 * 512));
        QCOMPARE(sector, QByteArray(1024, '\x5A'));
        QCOMPARE(ReadImageSectors(8, path, 2049, sector.data(), 1024), 1);
        QCOMPARE(engine.offset, qint64(1 * 4096));
        QCOMPARE(engine.units, 8u);
        engine.fail = true;
        QCOMPARE(ReadImageSectors(1, path, 2050, sector.data(), 1024), 0);
        QCOMPARE(sector, QByteArray(1024, '\0'));
        engine.fail = false;
        engine.offset = -1;
        QCOMPARE(ReadImageSectors(1, path, 2000, sector.data(), 1024), 0);
        QCOMPARE(engine.offset, qint64(-1));
        // The listing reads the partition structures as they are.
        QCOMPARE(Lines(ListImageVolumes(Path("mbr_fat32.disk.img"))), QStringList{"IMG_Volume 1|2048|FAT32|63 MB |"});
        gApp.BitLockerMode = 0;
        gApp.SelectedDrive = nullptr;
        FreeDrive(volume);
    }

    // An image row's Drive: the image's type, the stored record with the
    // trailer's count and sector size, the names; earlier image sources go.
    void loadImageDrive_data()
    {
        QTest::addColumn<quint8>("sourceKind");
        QTest::addColumn<quint32>("units");
        QTest::addColumn<bool>("raw");
        QTest::addColumn<quint8>("imageKind");
        QTest::newRow("fixed disk") << quint8(DriveKindFixedDisk) << 1u << false << quint8(DriveKindDiskImage);
        QTest::newRow("removable disk, 4096-byte sectors") << quint8(DriveKindRemovableDisk) << 8u << false
                                                           << quint8(DriveKindRemovableDiskImage);
        QTest::newRow("volume") << quint8(DriveKindVolume) << 1u << false << quint8(DriveKindVolumeImage);
        QTest::newRow("raw volume") << quint8(DriveKindVolume) << 1u << true << quint8(DriveKindVolumeImage);
    }
    void loadImageDrive()
    {
        QFETCH(quint8, sourceKind);
        QFETCH(quint32, units);
        QFETCH(bool, raw);
        QFETCH(quint8, imageKind);
        FreeGlobalDriveList();
        // What earlier selections left: an image, a volume of one, a disk.
        for (quint8 kind : {quint8(DriveKindFixedDisk), quint8(DriveKindDiskImage), quint8(DriveKindImageVolume),
                            quint8(DriveKindVolumeImage), quint8(DriveKindFoundPartition)}) {
            Drive *d = NewDrive(kind);
            d->Id = 400 + kind;
            AppendDrive(d);
        }
        const QString path = Path("load.img");
        QVERIFY(WriteBytes(path, QByteArray(8 * 4096, '\0')));
        QVERIFY(WrapAsDiskImage(path, sourceKind, units, ProductDataRecovery, raw));
        gApp.NextDriveId = 600;
        QCOMPARE(LoadImageDrive(path), ImageLoadResult::Loaded);
        QStringList kinds;
        for (const Drive *d = gApp.DriveList; d; d = d->Next)
            kinds << QString::number(d->Kind);
        QCOMPARE(kinds, (QStringList{"0", "2", QString::number(imageKind)}));
        const Drive *drive = gApp.SelectedDrive;
        QVERIFY(drive && drive == gApp.DriveListTail);
        QCOMPARE(drive->Id, quint16(600));
        QCOMPARE(gApp.NextDriveId, quint16(601));
        QCOMPARE(drive->GetImagePath(), path);
        QCOMPARE(gApp.ImageFilePath, path);
        QCOMPARE(drive->GetDisplayName(), QStringLiteral("load.img"));
        QCOMPARE(drive->GetDateText(), CreatedText(QDateTime(QDate(2024, 3, 7), QTime(9, 5, 31))));
        const qint64 sectors = 8 * 4096 / (512 * units);
        QCOMPARE(drive->GetSizeText(), FormatSizeString(units, sectors));
        if (const DiskRecord *disk = drive->Disk()) {
            QCOMPARE(disk->SectorUnits, units);
            QCOMPARE(disk->SectorCount, sectors);
            QVERIFY(disk->Identity);
            QCOMPARE(disk->Identity->GetModel(), QStringLiteral("Fixture Model"));
        } else {
            const VolumeRecord *v = drive->Volume();
            QVERIFY(v);
            QCOMPARE(v->SectorUnits, units);
            QCOMPARE(v->RawRegion, quint8(raw ? 16 : 0));
            if (raw) {
                QCOMPARE(v->FsCode, quint8(2));
                QCOMPARE((QList<quint32>{v->FatSectors, v->ReservedSectors, v->RootEntries, v->ClusterSectors,
                                         v->RootCluster}),
                         (QList<quint32>{1, 1, 0, 1, 1}));
            }
        }
        FreeGlobalDriveList();
        gApp.SelectedDrive = nullptr;
    }

    // What is not an image of ours: nothing changes; unreadable or
    // misnamed files are told, another product's images are not.
    void loadRefusals_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("make"); // 0 none, 1 data image, 2 photo image, 3 plain bytes, 4 truncated
        QTest::addColumn<ImageLoadResult>("expected");
        QTest::newRow("missing") << "gone.img" << 0 << ImageLoadResult::Undefined;
        QTest::newRow("upper-case name") << "upper.IMG" << 1 << ImageLoadResult::Undefined;
        QTest::newRow("photo product's image") << "photo.img" << 2 << ImageLoadResult::NotOurs;
        QTest::newRow("no trailer") << "plain.img" << 3 << ImageLoadResult::NotOurs;
        QTest::newRow("ours, record cut off") << "cut.img" << 4 << ImageLoadResult::Undefined;
        QTest::newRow("empty path") << "" << 0 << ImageLoadResult::NotOurs;
    }
    void loadRefusals()
    {
        QFETCH(QString, name);
        QFETCH(int, make);
        QFETCH(ImageLoadResult, expected);
        const QString path = name.isEmpty() ? QString() : Path(name);
        if (make)
            QVERIFY(WriteBytes(path, QByteArray(4096, '\0')));
        if (make == 1 || make == 4)
            QVERIFY(WrapAsDiskImage(path, DriveKindFixedDisk));
        if (make == 2)
            QVERIFY(WrapAsDiskImage(path, DriveKindFixedDisk, 1, ProductPhotoRecovery));
        if (make == 4) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QByteArray all = file.readAll();
            all.remove(0, all.size() - 600); // the record begins before the file now
            QVERIFY(file.resize(0) && file.seek(0) && file.write(all) == all.size());
        }
        FreeGlobalDriveList();
        Drive *before = NewDrive(DriveKindDiskImage);
        AppendDrive(before);
        gApp.SelectedDrive = before;
        gApp.ImageFilePath = QStringLiteral("/earlier.img");
        QCOMPARE(LoadImageDrive(path), expected);
        QCOMPARE(gApp.SelectedDrive, before);
        QCOMPARE(gApp.DriveList, before);
        QCOMPARE(before->Next, nullptr);
        QCOMPARE(gApp.ImageFilePath, QStringLiteral("/earlier.img"));
        FreeGlobalDriveList();
        gApp.SelectedDrive = nullptr;
    }

    // A volume row selects the builder's drive of the same start; clicking
    // again replaces the image's volume drives instead of adding them again.
    void selectImageVolume()
    {
        FreeGlobalDriveList();
        const QString path = Path("mbr_ntfs_logical.disk.img");
        QCOMPARE(LoadImageDrive(path), ImageLoadResult::Loaded);
        const QVector<ImageVolumeRow> rows = ListImageVolumes(path);
        QCOMPARE(rows.size(), 3);
        for (int click = 0; click < 2; ++click) {
            for (const ImageVolumeRow &row : rows) {
                SelectImageVolume(path, qint64(row.firstSector), row.fsKindText.toInt(), 0, 0);
                const Drive *d = gApp.SelectedDrive;
                QVERIFY2(d, qPrintable(Line(row)));
                QCOMPARE(d->Kind, quint8(DriveKindImageVolume));
                QCOMPARE(d->Volume()->StartSector, qint64(row.firstSector));
                QCOMPARE(d->GetDisplayName(), row.name);
                QCOMPARE(d->GetSizeText(), d->Volume()->GetSizeText());
                QCOMPARE(gApp.ImageFilePath, path);
            }
        }
        int volumes = 0;
        for (const Drive *d = gApp.DriveList; d; d = d->Next)
            volumes += d->Kind == DriveKindImageVolume ? 1 : 0;
        QCOMPARE(volumes, 3);
        // A start no volume has leaves nothing selected.
        SelectImageVolume(path, 12345, 0, 0, 0);
        QCOMPARE(gApp.SelectedDrive, nullptr);
        FreeGlobalDriveList();
    }

    // The same APFS row twice: the same container start and ids.
    void selectApfsVolumeTwice()
    {
        FakeApfsProber prober;
        prober.volumes = {{"Macintosh HD", ApfsRoleNone}, {"Data", ApfsRoleData}};
        ScopedProber installed(&prober);
        FreeGlobalDriveList();
        const QString path = Path("apfs.disk.img");
        const QVector<ImageVolumeRow> rows = ListImageVolumes(path);
        QCOMPARE(rows.size(), 2);
        const ImageVolumeRow &data = rows[1];
        for (int click = 0; click < 2; ++click) {
            SelectImageVolume(path, qint64(data.firstSector), data.fsKindText.toInt(), data.apfsVolumeOid.toUInt(),
                              data.apfsFsIndex.toUInt());
            const Drive *d = gApp.SelectedDrive;
            QVERIFY(d);
            QCOMPARE(d->Volume()->StartSector, qint64(data.firstSector));
            QCOMPARE(QString::number(d->Volume()->ApfsVolumeOid), data.apfsVolumeOid);
            QCOMPARE(QString::number(d->Volume()->ApfsVolumeIndex2), data.apfsFsIndex);
            QCOMPARE(d->GetDisplayName(), QStringLiteral("Data"));
        }
        FreeGlobalDriveList();
    }
};

QTEST_GUILESS_MAIN(TestImageSources)
#include "tst_image_sources.moc"
