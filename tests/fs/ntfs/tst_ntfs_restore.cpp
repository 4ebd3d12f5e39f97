// Restoring the NTFS reader from a scan-information header: the header's
// checks, the source checks of image and virtual-machine scans, and finding
// a saved disk again among the connected ones.
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "fs/ntfs/NTFileSys.h"
#include "fs/ntfs/PhysicalDrives.h"
#include "fs/ntfs/ScanInfoHeader.h"

#include "FakeDiskList.h"
#include "FakePlatform.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>

namespace {

namespace O = ScanInfoHeaderOffset;

// Baseline for the tests: fields that pass the header checks and agree with each other, so a test
// can change one of them and know what caused the result. The $MFT at sector 32 and its mirror at
// 8191 lie inside the 16384 sectors, and the last sector counts inclusively, hence 16383.
NtfsScanInfoHeader ImageScanFields(const QString &imagePath)
{
    NtfsScanInfoHeader f;
    f.driveNumber = 0;
    f.recordsPerRead = 2;
    f.sectorUnits = 8;
    f.fatClusterEstimate = 4;
    f.mftFirstSector = 32;
    f.mftMirrFirstSector = 8191;
    f.mftRunCount = 3;
    // The length must be 18 times the run count: 3 * 18 = 54. Change both together.
    f.mftRunListLength = 54;
    f.baseRecordNumber = 16;
    f.sectorsPerCluster = 1;
    f.imageRead = 1;
    f.partitionFirstSector = 0;
    f.lastSector = 16383;
    f.volumeSectors = 16384;
    SetUtf16FieldText(f.source.sourcePath, 255, imagePath);
    f.source.driveKind = DriveKindVolumeImage;
    return f;
}

// A disk file of 4096 sectors: blank, or with an NTFS boot sector (one
// sector a cluster, the $MFT at cluster `mft`, its mirror at 8191), or with
// only a FILE record at sector 32 (its boot sector gone).
QString WriteDisk(const QString &path, const QString &content, quint64 mft = 32)
{
    QByteArray bytes(4096 * 512, '\0');
    if (content == QLatin1String("ntfs")) {
        // Eight bytes, name plus four spaces, copied without a terminating zero so that the field
        // after it stays untouched.
        std::memcpy(bytes.data() + 3, "NTFS    ", 8);
        // Bytes per sector, low byte first: 00 02 reads as 0x0200 = 512.
        bytes[0x0B] = 0x00;
        bytes[0x0C] = 0x02;
        bytes[0x0D] = 1;
        // Both cluster numbers are 64-bit little-endian. Cluster 32 becomes 20 00 00 ..., and 8191
        // (0x1FFF) becomes FF 1F 00 .... With one sector a cluster, they are sector numbers as
        // well.
        for (int i = 0; i < 8; ++i) {
            bytes[0x30 + i] = char(mft >> (8 * i));
            bytes[0x38 + i] = char(quint64(8191) >> (8 * i));
        }
        bytes[510] = char(0x55);
        bytes[511] = char(0xAA);
    } else if (content == QLatin1String("record")) {
        // Sector 32 is where ImageScanFields puts the $MFT, so this record can identify the volume
        // when the boot sector cannot.
        std::memcpy(bytes.data() + 32 * 512, "FILE0", 5);
    }
    QFile file(path);
    // An empty result means the file could not be created or was not written in full; callers
    // check for it before handing the path to the fake enumerator.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

QByteArray Header(const NtfsScanInfoHeader &fields)
{
    QByteArray header;
    StoreNtfsScanInfoHeader(header, fields);
    return header;
}

} // namespace

// QtTest runs the private slots as tests. A slot ending in _data fills the table for the slot of
// the same name, which then runs once per row, with init() and cleanup() around each row.
class TstNtfsRestore : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void damagedHeaderIsRefused_data();
    void damagedHeaderIsRefused();
    void imageScanRestored();
    void imageRenamedGivesItsPath();
    void virtualMachineImage();
    void opticalAndInImageSources();
    void diskFoundAgain_data();
    void diskFoundAgain();
    void systemEnumerationFindsMappedDisk();
    void anonymousDiskByItsVolume_data();
    void anonymousDiskByItsVolume();

private:
    // Texts passed to gApp.SendHintOfDrive during the current test or row, in order. Tests compare
    // the whole list, so an extra hint fails as well as a missing one.
    QStringList m_hints;
    // One directory for the whole run: files from earlier tests and rows remain in it, so a test
    // that needs a file to be absent must use a name of its own.
    QTemporaryDir m_dir;
};

void TstNtfsRestore::init()
{
    m_hints.clear();
    // The callback captures this and sits in a global, so cleanup() has to take it out again.
    gApp.SendHintOfDrive = [this](const QString &text) { m_hints << text; };
    gApp.VmImagePath.clear();
}

void TstNtfsRestore::cleanup()
{
    gApp.SendHintOfDrive = nullptr;
    // An empty lister removes the one a test installed. The tests with a FakeDiskEnumerator
    // install none and depend on this, since their disks must come from the system's enumeration.
    SetConnectedDiskLister({});
}

// Each row with an offset of 0 or more overwrites `width` bytes of an otherwise valid header, so
// just one field is wrong. The negative offsets select damage that is not a single number: -1
// fills the path field, -2 shortens the header.
void TstNtfsRestore::damagedHeaderIsRefused_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("width");
    QTest::addColumn<quint64>("value");

    QTest::newRow("sector units 3") << O::SectorUnits << 4 << quint64(3);
    QTest::newRow("sector units 16") << O::SectorUnits << 4 << quint64(16);
    QTest::newRow("sector units 0") << O::SectorUnits << 4 << quint64(0);
    QTest::newRow("sectors per cluster 0") << O::SectorsPerCluster << 2 << quint64(0);
    QTest::newRow("sectors per cluster 3") << O::SectorsPerCluster << 2 << quint64(3);
    QTest::newRow("sectors per cluster 1024") << O::SectorsPerCluster << 2 << quint64(1024);
    QTest::newRow("run count x 18 != length") << O::MftRunListLength << 4 << quint64(53);
    QTest::newRow("run count overflowing 32 bits") << O::MftRunCount << 4 << quint64(0xFFFFFFFF);
    QTest::newRow("records per read 3") << O::RecordsPerRead << 1 << quint64(3);
    QTest::newRow("FAT estimate 6") << O::FatClusterEstimate << 1 << quint64(6);
    QTest::newRow("image-read flag 2") << O::ImageRead << 1 << quint64(2);
    QTest::newRow("VM image type 6") << O::VmImageType << 1 << quint64(6);
    QTest::newRow("unknown drive kind") << O::DriveKind << 1 << quint64(11);
    // The baseline's last sector stays 16383, so a first sector of 20000 lies behind it.
    QTest::newRow("last sector before the first") << O::PartitionFirstSector << 8 << quint64(20000);
    // The largest 64-bit count; multiplied by 512 bytes a sector it no longer fits 64 bits.
    QTest::newRow("sector beyond any byte position") << O::VolumeSectors << 8 << ~quint64(0);
    // The boundary case: the volume has sectors 0 to 16383, so 16384 is the first one outside.
    QTest::newRow("$MFT beyond the volume") << O::MftFirstSector << 8 << quint64(16384);
    QTest::newRow("path without its zero") << -1 << 0 << quint64(0);
    QTest::newRow("short header") << -2 << 0 << quint64(0);
}

void TstNtfsRestore::damagedHeaderIsRefused()
{
    QFETCH(int, offset);
    QFETCH(int, width);
    QFETCH(quint64, value);

    const QString image = m_dir.filePath(QStringLiteral("volume.img"));
    // The image must exist. Otherwise the restore could also fail for a missing source, which
    // gives the path as its hint instead of the damage message. The temporary QFile creates an
    // empty file and closes it at the end of the statement.
    QFile(image).open(QIODevice::WriteOnly);
    QByteArray header = Header(ImageScanFields(image));
    if (offset >= 0) {
        // Stores the value low byte first, as the header holds it: 20000 (0x4E20) over 8 bytes
        // becomes 20 4E and six zeros.
        for (int i = 0; i < width; ++i)
            header[offset + i] = char(value >> (8 * i));
    } else if (offset == -1) {
        // Covers 520 bytes, that is 260 UTF-16 units, leaving no zero unit to end the text.
        for (int i = 0; i < 520; ++i)
            header[O::SourcePath + i] = 'A';
    } else {
        header.truncate(2559);
    }

    NTFileSys reader;
    // Values that differ from the header's (0, 1 and 8 for these three), so that a field assigned
    // before the checks have finished would show below.
    reader.DriveNumber = 0x42;
    reader.SectorsPerCluster = 8;
    reader.SectorUnits = 1;
    QVERIFY(!reader.RestoreFromScanInfo(header.constData(), header.size()));
    QCOMPARE(m_hints, QStringList{QStringLiteral("The scan information file is damaged.")});
    // Nothing half-restored.
    QCOMPARE(int(reader.DriveNumber), 0x42);
    QCOMPARE(int(reader.SectorsPerCluster), 8);
    QCOMPARE(reader.SectorUnits, 1u);
    QCOMPARE(reader.SourcePathText(), QString());
}

void TstNtfsRestore::imageScanRestored()
{
    const QString image = m_dir.filePath(QStringLiteral("scan.img"));
    QFile(image).open(QIODevice::WriteOnly);
    const NtfsScanInfoHeader fields = ImageScanFields(image);
    const QByteArray header = Header(fields);
    // Any nonzero count will do: the check for 0 below shows that a restore resets it.
    gApp.FoundFileCount = 9;

    NTFileSys reader;
    QVERIFY(reader.RestoreFromScanInfo(header.constData(), header.size()));
    QVERIFY(m_hints.isEmpty());
    QCOMPARE(reader.SourcePathText(), image);
    QCOMPARE(reader.SectorUnits, 8u);
    QCOMPARE(int(reader.RecordsPerRead), 2);
    QCOMPARE(int(reader.FatClusterEstimate), 4);
    QCOMPARE(reader.MftFirstSector, 32u);
    QCOMPARE(reader.MftMirrFirstSector, 8191u);
    QCOMPARE(reader.MftRunCount, 3u);
    QCOMPARE(reader.MftRunListLength, 54u);
    QCOMPARE(reader.BaseRecordNumber, 16u);
    QCOMPARE(int(reader.SectorsPerCluster), 1);
    QCOMPARE(int(reader.ImageRead), 1);
    QCOMPARE(reader.LastSector, 16383u);
    QCOMPARE(reader.VolumeSectors, 16384u);
    // ImageScanFields sets no such value; the 7 comes from the restore itself.
    QCOMPARE(int(reader.VolumeFormatCode), 7);
    QCOMPARE(gApp.FoundFileCount, 0u);

    // Writing the restored state back gives the same header fields.
    NtfsScanInfoHeader again;
    // Parses the stored bytes into fresh fields and stores those again. The byte-for-byte
    // comparison catches a field that parsing and storing place differently.
    QVERIFY(ParseNtfsScanInfoHeader(header.constData(), header.size(), again));
    QCOMPARE(Header(again), header);
}

void TstNtfsRestore::imageRenamedGivesItsPath()
{
    const QString image = m_dir.filePath(QStringLiteral("renamed.img"));
    QFile(image).open(QIODevice::WriteOnly);
    const QByteArray header = Header(ImageScanFields(image));
    // The header stays valid and only its source is gone. Unlike a damaged header, this fails
    // after the fields have been taken over, and the hint is the missing path.
    QVERIFY(QFile::rename(image, image + QStringLiteral(".old")));
    NTFileSys reader;
    QVERIFY(!reader.RestoreFromScanInfo(header.constData(), header.size()));
    QCOMPARE(m_hints, QStringList{image});
    // The state from the header stays.
    QCOMPARE(reader.SectorUnits, 8u);
}

void TstNtfsRestore::virtualMachineImage()
{
    NtfsScanInfoHeader fields = ImageScanFields(QString());
    // The nonzero image type makes this a virtual-machine scan although the kind is a plain
    // volume. The header's path is empty, so the file looked for is the one in gApp.VmImagePath.
    fields.source.driveKind = DriveKindVolume;
    fields.source.vmImageType = 2;
    const QByteArray header = Header(fields);
    const QString vm = m_dir.filePath(QStringLiteral("machine.vmdk"));
    gApp.VmImagePath = vm;

    NTFileSys reader;
    QVERIFY(!reader.RestoreFromScanInfo(header.constData(), header.size()));
    QCOMPARE(m_hints, QStringList{vm});
    // An empty file is enough: the restore that just failed now succeeds with the same header and
    // reader.
    QFile(vm).open(QIODevice::WriteOnly);
    QVERIFY(reader.RestoreFromScanInfo(header.constData(), header.size()));
}

void TstNtfsRestore::opticalAndInImageSources()
{
    // No disk is connected, so success here shows that these sources need no match in the disk
    // list. The cast gives the lambda the return type Drive *.
    SetConnectedDiskLister([] { return static_cast<Drive *>(nullptr); });
    NtfsScanInfoHeader fields = ImageScanFields(QString());
    fields.source.driveKind = DriveKindOpticalDisc;
    QByteArray header = Header(fields);
    NTFileSys reader;
    QVERIFY(reader.RestoreFromScanInfo(header.constData(), header.size()));
    fields.source.driveKind = DriveKindImageFoundPartition;
    fields.source.inImage = 1;
    header = Header(fields);
    QVERIFY(reader.RestoreFromScanInfo(header.constData(), header.size()));
    QVERIFY(m_hints.isEmpty());
}

void TstNtfsRestore::diskFoundAgain_data()
{
    QTest::addColumn<QVector<FakeDisk>>("disks");
    QTest::addColumn<int>("savedKind");
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<quint32>("size");
    QTest::addColumn<bool>("found");
    // For a disk that is found, the number and units are those of the fake disk, its second and
    // fourth values. Otherwise they are the 0x81 and 1 that the test saved in the header.
    QTest::addColumn<int>("driveNumber");
    QTest::addColumn<int>("units");
    QTest::addColumn<QString>("hint");

    const FakeDisk other{0, 0x80, 1000, 1, true, "Other", "O1", "FW1", 1000};
    QTest::newRow("fixed disk under a new number")
        << QVector<FakeDisk>{other, {0, 0x83, 5000, 8, true, "Disk Model", "SER42", "FW1", 5000}} << 0
        << "Disk Model" << "SER42" << 5000u << true << 0x83 << 8 << "";
    // Model, serial and size all agree; the firmware, FW2 against the saved FW1, is enough to
    // reject a fixed disk.
    QTest::newRow("fixed disk, other firmware")
        << QVector<FakeDisk>{{0, 0x83, 5000, 1, true, "Disk Model", "SER42", "FW2", 5000}} << 0 << "Disk Model"
        << "SER42" << 5000u << false << 0x81 << 1 << "Disk Model (SER42)";
    // The fake disk reports no identity, so the saved model and serial cannot be compared and the
    // count of 7777 decides.
    QTest::newRow("removable disk by sector count")
        << QVector<FakeDisk>{other, {4, 0x82, 7777, 1, false, "", "", "", 0}} << 4 << "Stick" << "S1" << 7777u
        << true << 0x82 << 1 << "";
    // Both sticks have 7777 sectors, so the serial must pick the second. Its empty firmware
    // differs from the saved FW1 and does not prevent the match, unlike for a fixed disk.
    QTest::newRow("removable disk with identity: model and serial too")
        << QVector<FakeDisk>{{4, 0x82, 7777, 1, true, "Stick", "S2", "", 0},
                             {4, 0x84, 7777, 1, true, "Stick", "S1", "", 0}}
        << 4 << "Stick" << "S1" << 7777u << true << 0x84 << 1 << "";
    QTest::newRow("gone: model and serial") << QVector<FakeDisk>{other} << 0 << "Disk Model" << "SER42" << 5000u
                                            << false << 0x81 << 1 << "Disk Model (SER42)";
    // Without a model the hint is only the bracketed serial, with no leading space.
    QTest::newRow("gone: serial only") << QVector<FakeDisk>{} << 4 << "" << "SER42" << 5000u << false << 0x81 << 1
                                       << "(SER42)";
    QTest::newRow("gone: nothing known") << QVector<FakeDisk>{} << 0 << "" << "" << 5000u << false << 0x81 << 1
                                         << "(Untitled Disk)";
}

void TstNtfsRestore::diskFoundAgain()
{
    QFETCH(QVector<FakeDisk>, disks);
    QFETCH(int, savedKind);
    QFETCH(QString, model);
    QFETCH(QString, serial);
    QFETCH(quint32, size);
    QFETCH(bool, found);
    QFETCH(int, driveNumber);
    QFETCH(int, units);
    QFETCH(QString, hint);

    SetConnectedDiskLister([disks] { return MakeList(disks); });
    NtfsScanInfoHeader fields = ImageScanFields(QString());
    fields.source.driveKind = quint8(savedKind);
    // No fake disk in the table uses 0x81, so finding it in the reader afterwards means the
    // header's number was kept.
    fields.driveNumber = 0x81;
    fields.sectorUnits = 1;
    fields.imageRead = 0;
    fields.source.diskModel = model.toUtf8();
    fields.source.diskSerial = serial.toUtf8();
    fields.source.diskFirmware = "FW1";
    fields.source.diskSize = size;
    const QByteArray header = Header(fields);

    NTFileSys reader;
    QCOMPARE(reader.RestoreFromScanInfo(header.constData(), header.size()), found);
    QCOMPARE(int(reader.DriveNumber), driveNumber);
    QCOMPARE(int(reader.SectorUnits), units);
    // An empty hint column stands for no call at all, not for a call with empty text.
    QCOMPARE(m_hints, hint.isEmpty() ? QStringList() : QStringList{hint});
}

void TstNtfsRestore::systemEnumerationFindsMappedDisk()
{
    // The system's enumeration over a fake disk mapping: disk 2 is a file
    // of 4096 sectors with neither identity nor sysfs entry; it holds the
    // saved volume.
    const QString node = WriteDisk(m_dir.filePath(QStringLiteral("disk2.img")), QStringLiteral("ntfs"));
    QVERIFY(!node.isEmpty());
    fakes::FakeDiskEnumerator disks;
    disks.nodes.insert(2, node);
    // Declared after `disks` and so destroyed before it: the enumerator outlives the scope that
    // points to it.
    platform::ScopedDisks scoped(&disks);

    Drive *list = ListConnectedDisks();
    QVERIFY(list);
    QVERIFY(!list->Next);
    QCOMPARE(int(list->Kind), int(DriveKindFixedDisk));
    QCOMPARE(int(list->Disk()->DriveNumber), 0x82);
    QCOMPARE(qint64(list->Disk()->SectorCount), qint64(4096));
    // 4096 sectors of 512 bytes are 2097152 bytes.
    QCOMPARE(list->Disk()->GetSizeText(), QStringLiteral("2.00 MB"));
    QVERIFY(list->Disk()->Identity);
    // The caller owns the list and frees it here; the restore below does its own search.
    FreeDrive(list);

    NtfsScanInfoHeader fields = ImageScanFields(QString());
    fields.source.driveKind = DriveKindVolume;
    // Saved as 0x80 but connected as 0x82, so the number in the reader must come from the search.
    // Model, serial and size are left unset to match a disk that reports none.
    fields.driveNumber = 0x80;
    fields.imageRead = 0;
    fields.source.diskSize = 0;
    const QByteArray header = Header(fields);
    NTFileSys reader;
    QVERIFY(reader.RestoreFromScanInfo(header.constData(), header.size()));
    QCOMPARE(int(reader.DriveNumber), 0x82);
}

// Disks that report neither model nor serial (loop devices, virtual disks)
// all match a scan saved from such a disk by identity: the one that holds
// the saved volume is taken, wherever it stands in the list, and none when
// none holds it (reading another disk would give back other data).
void TstNtfsRestore::anonymousDiskByItsVolume_data()
{
    QTest::addColumn<QStringList>("disks"); // contents of disks 1, 2, ...
    QTest::addColumn<int>("driveNumber");   // 0: not found
    QTest::newRow("a blank disk first") << QStringList{"blank", "ntfs"} << 0x82;
    // "other" is also a valid NTFS boot sector, but with its $MFT at cluster 64 instead of the
    // saved 32. Being NTFS is therefore not enough for a match.
    QTest::newRow("another NTFS volume first") << QStringList{"other", "ntfs"} << 0x82;
    QTest::newRow("the volume first") << QStringList{"ntfs", "other"} << 0x81;
    QTest::newRow("boot sector gone: the FILE record at the $MFT") << QStringList{"blank", "record"} << 0x82;
    QTest::newRow("only other disks") << QStringList{"blank", "other"} << 0;
}

void TstNtfsRestore::anonymousDiskByItsVolume()
{
    QFETCH(QStringList, disks);
    QFETCH(int, driveNumber);
    fakes::FakeDiskEnumerator enumerator;
    for (int i = 0; i < disks.size(); ++i) {
        const QString content = disks[i] == QLatin1String("other") ? QStringLiteral("ntfs") : disks[i];
        // Disks count from 1: index 0 becomes anon1.img under key 1 and is expected as drive 0x81.
        // Rows reuse these names, and opening for writing replaces the old content.
        const QString node = WriteDisk(m_dir.filePath(QStringLiteral("anon%1.img").arg(i + 1)), content,
                                       disks[i] == QLatin1String("other") ? 64 : 32);
        QVERIFY(!node.isEmpty());
        enumerator.nodes.insert(i + 1, node);
    }
    platform::ScopedDisks scoped(&enumerator);

    NtfsScanInfoHeader fields = ImageScanFields(QString());
    fields.source.driveKind = DriveKindVolume;
    fields.driveNumber = 0x80;
    fields.sectorUnits = 1;
    fields.imageRead = 0;
    fields.source.diskSize = 0;
    const QByteArray header = Header(fields);
    NTFileSys reader;
    // A driveNumber of 0 means that the restore must fail; the hint then has neither model nor
    // serial to show.
    QCOMPARE(reader.RestoreFromScanInfo(header.constData(), header.size()), driveNumber != 0);
    if (driveNumber)
        QCOMPARE(int(reader.DriveNumber), driveNumber);
    else
        QCOMPARE(m_hints, QStringList{QStringLiteral("(Untitled Disk)")});
}

// Needs no GUI application, so the test runs without a display. The .moc include below is required
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TstNtfsRestore)
#include "tst_ntfs_restore.moc"
