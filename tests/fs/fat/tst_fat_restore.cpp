// Restore of the FAT reader from a scan-information header: the fields
// round-trip through the writer, damaged headers are refused without
// changing the reader, an image must still be where it was, and a disk is
// looked for among the connected ones (a fake list) and, found under a new
// number, read from that number.
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "fs/fat/DosPartition.h"
#include "fs/fat/DosScanInfo.h"
#include "disk/SectorAccess.h"
#include "fs/common/ScanInfoSource.h"
#include "fs/ntfs/PhysicalDrives.h"
#include "signatures/engine/RawFileSys.h"

#include "CloneLoopDevices.h"
#include "FakeDiskList.h"
#include "FakePlatform.h"
#include "ProgramOutput.h"
#include "TestPaths.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

#include <cstring>
#include <functional>
#include <vector>

namespace {

FatScanInfoHeader GoodFields(const QString &path)
{
    FatScanInfoHeader h;
    h.driveNumber = 255;
    h.fatSize = 32;
    h.rootCluster = 2;
    h.usedClusterMapBytes = 4000;
    h.sectorUnits = 1;
    h.sectorsPerCluster = 8;
    h.fatKind = 2;
    h.fatGeometrySource = 1;
    h.reservedSectors = 32;
    h.rootDirSectors = 0;
    h.ntfsRemnantClusterSectors = 8;
    h.alternateRead = 1;
    h.volumeStart = 2048;
    h.volumeEnd = 2048 + 32768;
    h.volumeSectors = 32768;
    SetUtf16FieldText(h.source.sourcePath, 255, path);
    h.source.driveKind = DriveKindVolumeImage;
    return h;
}

// A disk file of 4096 sectors holding at sector 64 nothing, a FAT32 boot
// sector (clusters of `clusterSectors`, 32 reserved sectors, FATs of 32
// sectors), or only the first FAT at sector 64 + 32 (the boot sector gone).
QString WriteDisk(const QString &path, const QString &content, int clusterSectors = 8)
{
    std::vector<char> bytes(4096 * 512, '\0');
    char *boot = bytes.data() + 64 * 512;
    if (content == QLatin1String("fat")) {
        std::memcpy(boot + 3, "MSWIN4.1", 8);
        boot[0x0C] = 0x02;
        boot[0x0D] = char(clusterSectors);
        boot[0x0E] = 32;
        boot[0x10] = 2;
        boot[0x24] = 32;
        boot[510] = char(0x55);
        boot[511] = char(0xAA);
    } else if (content == QLatin1String("fat only")) {
        std::memcpy(boot + 32 * 512, "\xF8\xFF\xFF\x0F\xFF\xFF\xFF\x0F", 8);
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()))
        return QString();
    return path;
}

QByteArray Header(const FatScanInfoHeader &h)
{
    QByteArray bytes;
    StoreFatScanInfoHeader(bytes, h);
    return bytes;
}

} // namespace

class TstFatRestore : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void roundTrip();
    void damaged_data();
    void damaged();
    void imageSource();
    void otherSources();
    void diskFoundAgain_data();
    void diskFoundAgain();
    void anonymousDiskByItsVolume_data();
    void anonymousDiskByItsVolume();
    void lookAlikeVolumes_data();
    void lookAlikeVolumes();

private:
    QStringList m_hints;
    QTemporaryDir m_dir;
};

void TstFatRestore::init()
{
    m_hints.clear();
    gApp.SendHintOfDrive = [this](const QString &text) { m_hints << text; };
    gApp.ScanInfoRestoreDone = 0;
    gApp.VmImagePath.clear();
}

void TstFatRestore::cleanup()
{
    gApp.SendHintOfDrive = nullptr;
    SetConnectedDiskLister({});
    ChooseSavedSource(QString());
}

void TstFatRestore::roundTrip()
{
    const FatScanInfoHeader h = GoodFields(QStringLiteral("/images/stick.img"));
    FatScanInfoHeader back;
    QString error;
    QVERIFY2(ParseFatScanInfoHeader(Header(h).constData(), kScanInfoHeaderBytes, back, &error), qPrintable(error));
    QCOMPARE(back.fatSize, h.fatSize);
    QCOMPARE(back.usedClusterMapBytes, h.usedClusterMapBytes);
    QCOMPARE(back.sectorsPerCluster, h.sectorsPerCluster);
    QCOMPARE(back.fatGeometrySource, h.fatGeometrySource);
    QCOMPARE(back.reservedSectors, h.reservedSectors);
    QCOMPARE(back.ntfsRemnantClusterSectors, h.ntfsRemnantClusterSectors);
    QCOMPARE(back.volumeStart, h.volumeStart);
    QCOMPARE(back.volumeEnd, h.volumeEnd);
    QCOMPARE(back.volumeSectors, h.volumeSectors);
    QCOMPARE(Utf16FieldText(back.source.sourcePath, 260), QStringLiteral("/images/stick.img"));
    // The fields sit where the scan-information writer puts them.
    const QByteArray bytes = Header(h);
    QCOMPARE(quint8(bytes[2]), quint8(255));
    QCOMPARE(quint8(bytes[26]), quint8(8));
    QCOMPARE(quint8(bytes[27]), quint8(2));
    QCOMPARE(quint8(bytes[72]), quint8(1));
}

void TstFatRestore::damaged_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<int>("size");
    const FatScanInfoHeader good = GoodFields(QStringLiteral("/x.img"));
    auto row = [&](const char *name, const std::function<void(FatScanInfoHeader &)> &change) {
        FatScanInfoHeader h = good;
        change(h);
        QTest::newRow(name) << Header(h) << kScanInfoHeaderBytes;
    };
    QTest::newRow("short") << Header(good) << 2000;
    row("sector units 0", [](FatScanInfoHeader &h) { h.sectorUnits = 0; });
    row("sector units 3", [](FatScanInfoHeader &h) { h.sectorUnits = 3; });
    row("sectors per cluster 12", [](FatScanInfoHeader &h) { h.sectorsPerCluster = 12; });
    row("FAT kind 3", [](FatScanInfoHeader &h) { h.fatKind = 3; });
    row("geometry source 3", [](FatScanInfoHeader &h) { h.fatGeometrySource = 3; });
    row("read path 2", [](FatScanInfoHeader &h) { h.alternateRead = 2; });
    row("FAT copies past the volume", [](FatScanInfoHeader &h) { h.fatSize = 0x80000000; });
    row("reserved sectors past the volume", [](FatScanInfoHeader &h) { h.reservedSectors = 40000; });
    row("cluster map past the volume", [](FatScanInfoHeader &h) { h.usedClusterMapBytes = 0xFFFFFFFF; });
    row("root cluster past the volume", [](FatScanInfoHeader &h) { h.rootCluster = 100000; });
    row("NTFS cluster 3", [](FatScanInfoHeader &h) { h.ntfsRemnantClusterSectors = 3; });
    row("negative start", [](FatScanInfoHeader &h) { h.volumeStart = -1; });
    row("end before start", [](FatScanInfoHeader &h) { h.volumeEnd = 5; });
    row("sectors beyond any disk", [](FatScanInfoHeader &h) { h.volumeEnd = h.volumeSectors = qint64(1) << 62; });
    row("unknown drive kind", [](FatScanInfoHeader &h) { h.source.driveKind = 11; });
    row("image path not terminated", [](FatScanInfoHeader &h) {
        for (char16_t &c : h.source.sourcePath)
            c = u'a';
    });
}

void TstFatRestore::damaged()
{
    QFETCH(QByteArray, header);
    QFETCH(int, size);
    CDosPartition reader;
    reader.FatSize = 77;
    reader.DriveNumber = 0x81;
    QVERIFY(!reader.RestoreFromScanInfo(header.data(), size));
    QCOMPARE(reader.FatSize, 77u);
    QCOMPARE(int(reader.DriveNumber), 0x81);
    QCOMPARE(m_hints, QStringList{QStringLiteral("The scan information file is damaged.")});
    QCOMPARE(int(gApp.ScanInfoRestoreDone), 0);
}

void TstFatRestore::imageSource()
{
    const QString present = m_dir.filePath(QStringLiteral("stick.img"));
    QFile f(present);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();

    CDosPartition reader;
    QByteArray header = Header(GoodFields(present));
    QVERIFY(reader.RestoreFromScanInfo(header.data(), header.size()));
    QVERIFY(m_hints.isEmpty());
    QCOMPARE(int(gApp.ScanInfoRestoreDone), 1);
    QCOMPARE(reader.FatSize, 32u);
    QCOMPARE(reader.RootCluster, 2u);
    QCOMPARE(reader.UsedClusterMapBytes, 4000u);
    QCOMPARE(int(reader.SectorsPerCluster), 8);
    QCOMPARE(int(reader.FatKind), 2);
    QCOMPARE(int(reader.FatGeometrySource), 1);
    QCOMPARE(reader.ReservedSectors, 32u);
    QCOMPARE(int(reader.NtfsRemnantClusterSectors), 8);
    QCOMPARE(int(reader.AlternateRead), 1);
    QCOMPARE(reader.VolumeStartSector, qint64(2048));
    QCOMPARE(reader.VolumeEndSector, qint64(2048 + 32768));
    QCOMPARE(reader.VolumeSectorCount, qint64(32768));
    QCOMPARE(reader.ImagePath, present);
    // (32768 - (0 + 2 x 32 + 32)) / 8 + 2
    QCOMPARE(reader.ClusterLimit, 4086u);
    QCOMPARE(reader.NextFolderId, 2);
    auto *raw = qobject_cast<RawFileSys *>(reader.SignatureEngine);
    QVERIFY(raw);
    QCOMPARE(raw->UnitsPerSector, 1u);

    // The image was moved: the hint names it, and the restore is not done.
    gApp.ScanInfoRestoreDone = 0;
    const QString moved = m_dir.filePath(QStringLiteral("moved.img"));
    header = Header(GoodFields(moved));
    QVERIFY(!reader.RestoreFromScanInfo(header.data(), header.size()));
    QCOMPARE(m_hints, QStringList{moved});
    QCOMPARE(int(gApp.ScanInfoRestoreDone), 0);
    QVERIFY(qobject_cast<RawFileSys *>(reader.SignatureEngine)); // made whatever the outcome
}

void TstFatRestore::otherSources()
{
    // Nothing is connected: any disk lookup would fail.
    SetConnectedDiskLister([] { return static_cast<Drive *>(nullptr); });
    FatScanInfoHeader fields = GoodFields(QString());
    fields.source.driveKind = DriveKindVolume;
    fields.source.vmImageType = 2;
    QByteArray header = Header(fields);
    CDosPartition reader;

    // A volume of a virtual-machine image: the image must be there.
    gApp.VmImagePath = m_dir.filePath(QStringLiteral("disk.vmdk"));
    QVERIFY(!reader.RestoreFromScanInfo(header.data(), header.size()));
    QCOMPARE(m_hints, QStringList{gApp.VmImagePath});
    QCOMPARE(int(gApp.ScanInfoRestoreDone), 0);
    QFile vm(gApp.VmImagePath);
    QVERIFY(vm.open(QIODevice::WriteOnly));
    vm.close();
    QVERIFY(reader.RestoreFromScanInfo(header.data(), header.size()));
    QCOMPARE(int(gApp.ScanInfoRestoreDone), 1);

    // Inside an image, and an optical disc: no disk is looked for.
    m_hints.clear();
    fields.source.vmImageType = 0;
    fields.source.inImage = 1;
    header = Header(fields);
    QVERIFY(reader.RestoreFromScanInfo(header.data(), header.size()));
    fields.source.inImage = 0;
    fields.source.driveKind = DriveKindOpticalDisc;
    header = Header(fields);
    QVERIFY(reader.RestoreFromScanInfo(header.data(), header.size()));
    QVERIFY(m_hints.isEmpty());
}

void TstFatRestore::diskFoundAgain_data()
{
    QTest::addColumn<QVector<FakeDisk>>("disks");
    QTest::addColumn<int>("savedKind");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<bool>("found");
    QTest::addColumn<int>("driveNumber");
    QTest::addColumn<int>("units");
    QTest::addColumn<QString>("hint");

    const FakeDisk other{0, 0x80, 1000, 1, true, "Other", "O1", "FW1", 1000};
    QTest::newRow("removable disk under a new number")
        << QVector<FakeDisk>{other, {4, 0x83, 7777, 1, true, "Stick", "S1", "", 0}} << 4 << "S1" << true << 0x83
        << 1 << "";
    QTest::newRow("fixed disk with 4096-byte sectors under a new number")
        << QVector<FakeDisk>{other, {0, 0x82, 7777, 8, true, "Stick", "S1", "FW1", 7777}} << 0 << "S1" << true
        << 0x82 << 8 << "";
    QTest::newRow("fixed disk, other serial")
        << QVector<FakeDisk>{{0, 0x82, 7777, 1, true, "Stick", "S2", "FW1", 7777}} << 0 << "S1" << false << 0x81
        << 1 << "Stick (S1)";
    QTest::newRow("no disk connected") << QVector<FakeDisk>{} << 4 << "" << false << 0x81 << 1
                                       << "Stick (Untitled Disk)";
}

void TstFatRestore::diskFoundAgain()
{
    QFETCH(QVector<FakeDisk>, disks);
    QFETCH(int, savedKind);
    QFETCH(QString, serial);
    QFETCH(bool, found);
    QFETCH(int, driveNumber);
    QFETCH(int, units);
    QFETCH(QString, hint);

    SetConnectedDiskLister([disks] { return MakeList(disks); });
    FatScanInfoHeader fields = GoodFields(QString());
    fields.source.driveKind = quint8(savedKind);
    fields.driveNumber = 0x81;
    fields.alternateRead = 0;
    fields.source.diskModel = "Stick";
    fields.source.diskSerial = serial.toUtf8();
    fields.source.diskFirmware = "FW1";
    fields.source.diskSize = 7777;
    QByteArray header = Header(fields);

    CDosPartition reader;
    QCOMPARE(reader.RestoreFromScanInfo(header.data(), header.size()), found);
    // Reads go to the disk's current number: the reader's and the header's.
    QCOMPARE(int(reader.DriveNumber), driveNumber);
    QCOMPARE(int(quint8(header[FatScanInfoOffset::DriveNumber])), driveNumber);
    QCOMPARE(int(reader.SectorUnits), units);
    QCOMPARE(m_hints, hint.isEmpty() ? QStringList() : QStringList{hint});
    QCOMPARE(int(gApp.ScanInfoRestoreDone), 1);
}

// Disks without model and serial (loop devices, virtual disks) all match a
// scan saved from such a disk: the one that holds the saved volume is read,
// wherever it stands in the list, and none when none holds it; when two
// hold a volume laid out alike (and the file, written before volumes' marks
// were kept, tells nothing more) neither is taken unasked: the two are
// offered, and the one the user chose is read.
void TstFatRestore::anonymousDiskByItsVolume_data()
{
    QTest::addColumn<QStringList>("disks"); // contents of disks 1, 2, ...
    QTest::addColumn<int>("driveNumber");   // 0: not found, -1: not told apart
    QTest::newRow("a blank disk first") << QStringList{"blank", "fat"} << 0x82;
    QTest::newRow("a FAT volume of other clusters first") << QStringList{"other", "fat"} << 0x82;
    QTest::newRow("the volume first") << QStringList{"fat", "other"} << 0x81;
    QTest::newRow("boot sector gone: the FAT where it was") << QStringList{"blank", "fat only"} << 0x82;
    QTest::newRow("only other disks") << QStringList{"blank", "other"} << 0;
    QTest::newRow("two volumes laid out alike") << QStringList{"fat", "blank", "fat"} << -1;
    QTest::newRow("one volume, the other's FAT alone") << QStringList{"fat only", "fat"} << -1;
}

void TstFatRestore::anonymousDiskByItsVolume()
{
    QFETCH(QStringList, disks);
    QFETCH(int, driveNumber);
    fakes::FakeDiskEnumerator enumerator;
    for (int i = 0; i < disks.size(); ++i) {
        const bool other = disks[i] == QLatin1String("other");
        const QString node = WriteDisk(m_dir.filePath(QStringLiteral("anon%1.img").arg(i + 1)),
                                       other ? QStringLiteral("fat") : disks[i], other ? 4 : 8);
        QVERIFY(!node.isEmpty());
        enumerator.nodes.insert(i + 1, node);
    }
    platform::ScopedDisks scoped(&enumerator);

    FatScanInfoHeader fields = GoodFields(QString());
    fields.source.driveKind = DriveKindVolume;
    fields.driveNumber = 0x80;
    fields.alternateRead = 0;
    fields.volumeStart = 64;
    fields.volumeEnd = 64 + 4000;
    fields.volumeSectors = 4000;
    QByteArray header = Header(fields);
    CDosPartition reader;
    QCOMPARE(reader.RestoreFromScanInfo(header.data(), header.size()), driveNumber > 0);
    if (driveNumber > 0) {
        QCOMPARE(int(reader.DriveNumber), driveNumber);
    } else if (driveNumber == 0) {
        QCOMPARE(m_hints, QStringList{QStringLiteral("(Untitled Disk)")});
    } else {
        QCOMPARE(m_hints, QStringList());
        QStringList offered;
        for (const SavedSourceCandidate &c : SavedSourceCandidates())
            offered << c.node;
        QStringList holders;
        for (int i = 0; i < disks.size(); ++i) {
            if (disks[i] == QLatin1String("fat") || disks[i] == QLatin1String("fat only"))
                holders << enumerator.nodes.value(i + 1);
        }
        QCOMPARE(offered, holders);
        // The user picks the second: it is read.
        ChooseSavedSource(holders.last());
        header = Header(fields);
        CDosPartition chosen;
        QVERIFY(chosen.RestoreFromScanInfo(header.data(), header.size()));
        QCOMPARE(DriveNodePath(chosen.DriveNumber), holders.last());
        QVERIFY(SavedSourceCandidates().empty());
    }
}

// FAT32 volumes of one size and layout on loop devices, made by mkfs.vfat
// (make_volume_marks.sh): the kept scan's, one of another label and serial,
// and a twin alike in those too. The look-alike of other marks is passed
// over wherever it stands; the twin is offered with the kept one for the
// user to choose; a file written before marks were kept offers both
// look-alikes.
void TstFatRestore::lookAlikeVolumes_data()
{
    QTest::addColumn<QStringList>("disks"); // images of disks 1, 2, ...
    QTest::addColumn<bool>("marks");        // the file keeps the volume's marks
    QTest::addColumn<int>("found");         // the disk read (1, 2, ...); 0: the holders offered
    QTest::newRow("another label and serial beside it") << QStringList{"kept", "other"} << true << 1;
    QTest::newRow("another label and serial before it") << QStringList{"other", "kept"} << true << 2;
    QTest::newRow("a twin alike in label and serial") << QStringList{"kept", "twin"} << true << 0;
    QTest::newRow("kept before marks were, another beside") << QStringList{"kept", "other"} << false << 0;
}

void TstFatRestore::lookAlikeVolumes()
{
    QFETCH(QStringList, disks);
    QFETCH(bool, marks);
    QFETCH(int, found);
    if (::geteuid() != 0)
        QSKIP("needs root for loop devices");
    const QString images = m_dir.filePath(QStringLiteral("lookalikes"));
    if (!QFileInfo::exists(images + QStringLiteral("/twin.img"))) {
        int code = -1;
        QString error;
        RunProgram(QStringLiteral("bash"), {FixtureScript(QStringLiteral("make_volume_marks.sh")), images}, &code,
                   &error);
        if (code == 77)
            QSKIP(qPrintable(error.trimmed()));
        QVERIFY2(code == 0, qPrintable(error));
    }
    LoopDevices loops;
    fakes::FakeDiskEnumerator enumerator;
    for (int i = 0; i < disks.size(); ++i) {
        const QString node = loops.Attach(images + QLatin1Char('/') + disks[i] + QStringLiteral(".img"));
        QVERIFY(!node.isEmpty());
        enumerator.nodes.insert(i + 1, node);
    }
    platform::ScopedDisks scoped(&enumerator);

    // The kept scan of kept.img as a whole-disk volume: its geometry and,
    // as the writer takes them, its marks.
    QFile kept(images + QStringLiteral("/kept.img"));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    const QByteArray boot = kept.read(512);
    FatScanInfoHeader fields = GoodFields(QString());
    fields.source.driveKind = DriveKindVolume;
    fields.driveNumber = 0x80;
    fields.alternateRead = 0;
    fields.sectorsPerCluster = quint8(boot[0x0D]);
    fields.reservedSectors = ReadLittleEndian16(boot.constData() + 0x0E);
    fields.fatSize = ReadLittleEndian32(boot.constData() + 0x24);
    fields.usedClusterMapBytes = 4000;
    fields.volumeStart = 0;
    fields.volumeSectors = kept.size() / 512;
    fields.volumeEnd = fields.volumeSectors;
    if (marks)
        fields.source.marks = ParseVolumeMarks(FileSysFat, boot);
    QByteArray header = Header(fields);

    CDosPartition reader;
    QCOMPARE(reader.RestoreFromScanInfo(header.data(), header.size()), found > 0);
    if (found > 0) {
        QCOMPARE(int(reader.DriveNumber), 0x80 + found);
        QVERIFY(SavedSourceCandidates().empty());
        return;
    }
    QCOMPARE(m_hints, QStringList());
    QStringList offered;
    for (const SavedSourceCandidate &c : SavedSourceCandidates()) {
        offered << c.node;
        QVERIFY2(c.description.startsWith(c.node + QStringLiteral(" (40.00 MB")), qPrintable(c.description));
    }
    QCOMPARE(offered, (QStringList{enumerator.nodes.value(1), enumerator.nodes.value(2)}));
    ChooseSavedSource(enumerator.nodes.value(2));
    CDosPartition chosen;
    header = Header(fields);
    QVERIFY(chosen.RestoreFromScanInfo(header.data(), header.size()));
    QCOMPARE(int(chosen.DriveNumber), 0x82);
}

QTEST_GUILESS_MAIN(TstFatRestore)
#include "tst_fat_restore.moc"
