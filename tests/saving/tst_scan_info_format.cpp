// The scan-information file's byte layout: the common header fields, the
// disk identity and source text, the source block, the stored drives, the
// entries that are kept, the parser's walk of every state block, damaged
// files, and the four checks on the first two blocks.
#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "saving/ScanInfoFormat.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cstring>

namespace {

namespace O = ScanInfoOffset;
namespace S = ScanInfoSourceBlockOffset;

// Chain of drives that a test builds and hands on through head. The destructor passes the chain to
// FreeDriveList, so a pointer returned by Add is good while the list lives, and functions take the
// list by reference.
struct DriveList
{
    Drive *head = nullptr;
    Drive *tail = nullptr;
    ~DriveList() { FreeDriveList(head); }
    // Links the new drive behind the last one, or into head when the list is empty: the
    // conditional picks the pointer to write. Stored drives therefore come out in the order of the
    // Add calls, which the parser tests rely on when they index image.drives.
    Drive *Add(quint8 kind)
    {
        Drive *d = NewDrive(kind);
        (tail ? tail->Next : head) = d;
        tail = d;
        return d;
    }
};

// A null model leaves the disk without an identity, and serial and ataSectors are then not looked
// at. The two sector counts go to different records, ataSectors to the identity and sectors to the
// disk record, so a test can tell which of them a function used.
Drive *AddDisk(DriveList &list, quint8 kind, quint8 number, const char *model, const char *serial,
               quint32 ataSectors, qint64 sectors)
{
    Drive *d = list.Add(kind);
    d->Disk()->DriveNumber = number;
    d->Disk()->SectorCount = sectors;
    if (model) {
        d->Disk()->Identity = NewDiskIdentity();
        d->Disk()->Identity->SetModel(QString::fromLatin1(model));
        d->Disk()->Identity->SetSerial(QString::fromLatin1(serial));
        d->Disk()->Identity->SetFirmware(QStringLiteral("FW1"));
        d->Disk()->Identity->AtaSectors = ataSectors;
    }
    return d;
}

// The context is filled with 0x5A so that any of its bytes reaching a stored record would show up
// as non-zero.
Drive *AddBitLockerVolume(DriveList &list, quint8 kind, bool opensWithoutKey)
{
    Drive *d = list.Add(kind);
    d->Volume()->SetLabel(QStringLiteral("Data"));
    d->Volume()->SetShortName(QStringLiteral("E:\\"));
    d->Volume()->BitLocker = 1;
    std::memset(d->Volume()->BitLockerContext, 0x5A, sizeof d->Volume()->BitLockerContext);
    // Byte 693 of the volume record, counted from the context's start at 557, so index 136. The
    // source block's byte 623 is expected to follow this value.
    d->Volume()->BitLockerContext[693 - 557] = opensWithoutKey ? 1 : 0;
    return d;
}

// The entry borrows the name instead of copying it, so the text must outlive the entry; callers
// pass string literals. The const_cast just fits the field's type, and nobody may write through
// the pointer.
FoundEntry Entry(quint32 id, quint32 parent, quint8 attributes, const char16_t *name)
{
    FoundEntry e{};
    e.id = id;
    e.parentId = parent;
    e.attributes = attributes;
    e.name = const_cast<char16_t *>(name);
    e.fsKind = FsFat;
    return e;
}

// A whole file: header, source block, state, drives, selected drive, entries.
QByteArray AssembleFile(QByteArray header, const QByteArray &state, const Drive *drives, const Drive &selected,
                        const QByteArray &entries)
{
    // The drive list is serialised before the header is finished because the header needs its
    // drive count, though in the file the list comes after the state blocks.
    QByteArray list;
    const quint16 count = AppendScanInfoDriveList(list, drives);
    ScanInfoCommonFields common;
    // The file system kind and the two counts are read back from the caller's header, so that
    // writing the common fields puts the same values in again. Otherwise the counts would no
    // longer fit the state blocks passed with them. The header is a by-value parameter, so the
    // caller's array stays as it was.
    common.fileSysKind = quint8(header.at(0));
    common.remnantCount = ReadLittleEndian32(header.constData() + O::RemnantCount);
    common.videoCount = ReadLittleEndian32(header.constData() + O::VideoCount);
    common.driveCount = count;
    common.product = ProductDataRecovery;
    WriteScanInfoCommonFields(header.data(), common);
    QByteArray file = header + BuildScanInfoSourceBlock(QStringLiteral("2026-1-2 Fri 03:04:05"),
                                                        QStringLiteral("src"), &selected, true);
    file += state;
    file += list;
    AppendScanInfoSelectedDrive(file, selected);
    return file + entries;
}

QByteArray Filled(int bytes, char value)
{
    return QByteArray(bytes, value);
}

} // namespace

// QtTest runs a private slot once for each row of the slot with the same name and the suffix
// _data, or just once where there is none. The class has no data members: every test builds its
// own drives and buffers, so the order of the tests does not matter.
class TestScanInfoFormat : public QObject
{
    Q_OBJECT

private slots:
    void commonFieldsByEdition_data();
    void commonFieldsByEdition();
    void diskIdentityLastMatchWins();
    void sourceText_data();
    void sourceText();
    void dateText();
    void bitLockerNeverStored();
    void lostPartitionTableOnlyInList();
    void storedEntries_data();
    void storedEntries();
    void stateBlocksRoundTrip_data();
    void stateBlocksRoundTrip();
    void damagedFilesKeepWhatWasRead_data();
    void damagedFilesKeepWhatWasRead();
    void checksOnFirstBlocks();
};

// Each edition has its own version field: the one of the writing edition gets 12302 and the other
// stays 0. The last row covers the kind that is changed on the way into the header, 8 to 7.
void TestScanInfoFormat::commonFieldsByEdition_data()
{
    QTest::addColumn<quint8>("product");
    QTest::addColumn<quint8>("kind");
    QTest::addColumn<quint8>("storedKind");
    QTest::addColumn<quint32>("dataVersion");
    QTest::addColumn<quint32>("photoVersion");
    QTest::newRow("data edition, FAT") << quint8(ProductDataRecovery) << quint8(2) << quint8(2) << 12302u << 0u;
    QTest::newRow("photo edition, NTFS") << quint8(ProductPhotoRecovery) << quint8(4) << quint8(4) << 0u << 12302u;
    QTest::newRow("HFS+ kind 8 stored as 7") << quint8(ProductDataRecovery) << quint8(8) << quint8(7) << 12302u << 0u;
}

void TestScanInfoFormat::commonFieldsByEdition()
{
    QFETCH(quint8, product);
    QFETCH(quint8, kind);
    QFETCH(quint8, storedKind);
    QFETCH(quint32, dataVersion);
    QFETCH(quint32, photoVersion);
    // Starts as zeros, so the loop at the end can tell bytes that were written from bytes left
    // alone.
    QByteArray header(kScanInfoHeaderBytes, '\0');
    ScanInfoCommonFields f;
    f.fileSysKind = kind;
    f.remnantCount = 7;
    // Needs 33 bits, so a total stored or read back as 32 bits would fail the comparison at offset
    // 97.
    f.totalBytes = 0x123456789ull;
    f.entryCount = 120;
    f.driveCount = 3;
    f.videoCount = 2;
    f.scanMode = 2;
    f.product = product;
    WriteScanInfoCommonFields(header.data(), f);
    // The offsets below are plain numbers, not the named constants, so a field that moves makes
    // the test fail even if writer and constant move together.
    const char *h = header.constData();
    QCOMPARE(quint8(h[0]), storedKind);
    QCOMPARE(int(h[1]), 1);
    QCOMPARE(ReadLittleEndian32(h + 61), 7u);
    QCOMPARE(ReadLittleEndian64(h + 97), 0x123456789ull);
    QCOMPARE(ReadLittleEndian32(h + 105), 120u);
    QCOMPARE(ReadLittleEndian16(h + 109), quint16(3));
    QCOMPARE(ReadLittleEndian32(h + 1198), 2u);
    QCOMPARE(int(h[1267]), 2);
    QCOMPARE(ReadLittleEndian32(h + 1350), dataVersion);
    QCOMPARE(ReadLittleEndian32(h + 1354), photoVersion);
    QCOMPARE(int(h[1358]), 11);
    // Reads up to the first zero byte, so the size check also proves that the text ends after 45
    // characters, at offset 156.
    const QByteArray productText(h + 111);
    QCOMPARE(productText.size(), 45);
    QVERIFY(productText.startsWith("Vorlith Orvidel - Best "));
    QCOMPARE(QByteArray(h + 239), QByteArray("(C) Vorlith Systems and Software Co."));
    // Nothing else of the defined bytes is touched.
    for (int i : {2, 21, 368, 888, 1157, 1183, 1188, 1184, 1500, 2032})
        QCOMPARE(int(h[i]), 0);
}

// Two fixed disks share number 0x81, with a volume of that number and a disk 0x82 between them.
// The volume has no identity to give and the other number must not match, so the texts and the
// size come from the last disk added.
void TestScanInfoFormat::diskIdentityLastMatchWins()
{
    DriveList list;
    AddDisk(list, DriveKindFixedDisk, 0x81, "First", "S1", 1000, 0);
    list.Add(DriveKindVolume)->Volume()->DriveNumber = 0x81;
    AddDisk(list, DriveKindFixedDisk, 0x82, "Other", "S9", 9, 0);
    // The temporary string lives until the end of this full expression, so its c_str() is valid
    // throughout the call, and AddDisk turns it into a QString before returning.
    AddDisk(list, DriveKindFixedDisk, 0x81, std::string(200, 'M').c_str(), "S2", 2000, 0);
    SavedScanSource source;
    source.diskModel = "stale";
    FillScanInfoDiskIdentity(source, 0x81, list.head);
    QCOMPARE(source.diskModel, QByteArray(127, 'M')); // cut to the field
    QCOMPARE(source.diskSerial, QByteArray("S2"));
    QCOMPARE(source.diskFirmware, QByteArray("FW1"));
    // A fixed disk's size is the ATA count of its identity: 2000 here, while the sector count of
    // the disk record is 0.
    QCOMPARE(source.diskSize, 2000u);

    // A removable disk gives its record's sector count; one without identity
    // keeps the texts of an earlier match.
    DriveList removable;
    // The ATA count of 5 must not be used for a removable disk. The first record would give 4096
    // and the second, matching later, replaces it with 8192.
    AddDisk(removable, DriveKindRemovableDisk, 0x83, "Stick", "R1", 5, 4096);
    AddDisk(removable, DriveKindRemovableDisk, 0x83, nullptr, nullptr, 0, 8192);
    FillScanInfoDiskIdentity(source, 0x83, removable.head);
    QCOMPARE(source.diskModel, QByteArray("Stick"));
    // The stick's identity does hold the firmware text FW1, but for a removable disk the field
    // ends up empty, and the FW1 left in source by the call before is gone too.
    QCOMPARE(source.diskFirmware, QByteArray());
    QCOMPARE(source.diskSize, 8192u);

    // A number that no disk has clears the fields, so the stick's values from the call before do
    // not survive.
    FillScanInfoDiskIdentity(source, 0x90, removable.head);
    QVERIFY(source.diskModel.isEmpty() && source.diskSerial.isEmpty() && source.diskSize == 0);
}

// The rows also fix the precedence. The Desktop row has a virtual-machine type set and the
// location still wins; the virtual-machine row has a volume selected and the image path still
// wins. The drive kind decides only when both are 0. The short name "E:\" loses its backslash, and
// the untitled text stands in for a missing serial but not for a missing model.
void TestScanInfoFormat::sourceText_data()
{
    QTest::addColumn<int>("locationKind");
    QTest::addColumn<int>("vmType");
    QTest::addColumn<int>("driveKind");
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("expected");
    QTest::newRow("Desktop") << 2 << 1 << 0 << "" << "" << "/home/u/Desktop";
    QTest::newRow("Documents") << 1 << 0 << 0 << "" << "" << "/home/u/Documents";
    QTest::newRow("chosen folder") << 3 << 0 << 0 << "" << "" << "/data/pick";
    QTest::newRow("virtual-machine image") << 0 << 4 << 1 << "" << "" << "/vm/disk.vhdx";
    QTest::newRow("volume") << 0 << 0 << 1 << "" << "" << "Data (E:)";
    QTest::newRow("found partition") << 0 << 0 << 2 << "" << "" << "Data (E:)";
    QTest::newRow("disk") << 0 << 0 << 0 << "WDC" << "X1" << "WDC (X1)";
    QTest::newRow("disk without serial") << 0 << 0 << 4 << "Stick" << "" << "Stick (Untitled Disk)";
    QTest::newRow("disk without model") << 0 << 0 << 0 << "" << "X1" << "(X1)";
    QTest::newRow("disk image") << 0 << 0 << 6 << "" << "" << "/img/disk.img";
    QTest::newRow("volume image") << 0 << 0 << 7 << "" << "" << "";
}

void TestScanInfoFormat::sourceText()
{
    QFETCH(int, locationKind);
    QFETCH(int, vmType);
    QFETCH(int, driveKind);
    QFETCH(QString, model);
    QFETCH(QString, serial);
    DriveList list;
    // The kind decides which record the drive carries, hence the null tests on Volume() and Disk()
    // before they are filled.
    Drive *d = list.Add(quint8(driveKind));
    if (d->Volume()) {
        d->Volume()->SetLabel(QStringLiteral("Data"));
        d->Volume()->SetShortName(QStringLiteral("E:\\"));
    }
    if (d->Disk()) {
        d->Disk()->Identity = NewDiskIdentity();
        d->Disk()->Identity->SetModel(model);
        d->Disk()->Identity->SetSerial(serial);
    }
    d->SetImagePath(QStringLiteral("/img/disk.img"));
    // Every candidate text is filled in for every row, so a row passes only when the right one is
    // chosen, not because the others are empty. That is how the volume image row shows that its
    // image path is left out.
    ScanInfoSourceContext c;
    c.locationKind = quint8(locationKind);
    c.desktopFolder = QStringLiteral("/home/u/Desktop");
    c.documentsFolder = QStringLiteral("/home/u/Documents");
    c.locationFolder = QStringLiteral("/data/pick");
    c.vmImageType = quint8(vmType);
    c.vmImagePath = QStringLiteral("/vm/disk.vhdx");
    c.selected = d;
    c.untitledDisk = QStringLiteral("Untitled Disk");
    QTEST(ScanInfoSourceText(c), "expected");
}

// Month and day carry no leading zero while the time has two digits for each part: 7 March 2026,
// 9:05:01, becomes "2026-3-7 Sat 09:05:01".
void TestScanInfoFormat::dateText()
{
    const QDateTime when(QDate(2026, 3, 7), QTime(9, 5, 1));
    QCOMPARE(ScanInfoDateText(when), QStringLiteral("2026-3-7 Sat 09:05:01"));
    const QByteArray block = BuildScanInfoSourceBlock(ScanInfoDateText(when), QString(300, QLatin1Char('x')),
                                                      nullptr, true);
    QCOMPARE(block.size(), 1024);
    QCOMPARE(QString::fromUtf16(reinterpret_cast<const char16_t *>(block.constData())),
             QStringLiteral("2026-3-7 Sat 09:05:01"));
    // The source text keeps its terminating zero inside its field.
    QCOMPARE(int(block.at(64 + 2 * 258)), int('x'));
    // The field holds 260 UTF-16 units from offset 64 up to 584. Of the 300 characters 259 are
    // kept: the last one is at 64 + 2 * 258 = 580 and the zero at 582, right before the next field
    // at 584.
    QCOMPARE(int(block.at(64 + 2 * 259)), 0);
    QCOMPARE(int(block.at(584)), 11);
    // No selected drive was given, so the BitLocker flag stays 0 although the last argument is
    // true.
    QCOMPARE(int(block.at(622)), 0);
}

// Stores the same volume both in the drive list and as the selected drive, since the context must
// be blanked on either way into the file.
void TestScanInfoFormat::bitLockerNeverStored()
{
    for (bool opens : {false, true}) {
        DriveList list;
        Drive *volume = AddBitLockerVolume(list, DriveKindVolume, opens);
        QByteArray stored;
        QCOMPARE(AppendScanInfoDriveList(stored, list.head), quint16(1));
        const int listBytes = int(stored.size());
        AppendScanInfoSelectedDrive(stored, *volume);
        // A stored drive is kDriveBytes followed by its volume record. The first record therefore
        // starts at kDriveBytes, and the selected drive's record at the same distance behind the
        // end of the list.
        for (int recordAt : {kDriveBytes, listBytes + kDriveBytes}) {
            // The flag at 556 is kept, so a reader still learns that the volume was BitLocker; the
            // 152 context bytes from 557 to 708 are zeroed.
            QCOMPARE(int(stored.at(recordAt + 556)), 1);
            QCOMPARE(stored.mid(recordAt + 557, 152), QByteArray(152, '\0'));
        }
        QCOMPARE(quint8(volume->Volume()->BitLockerContext[0]), quint8(0x5A)); // live record untouched

        // The source block keeps just two facts about the encryption: byte 622 says it is a
        // BitLocker volume and byte 623 whether it opens without a key. With the last argument
        // false, byte 622 stays 0 for the same volume.
        const QByteArray block = BuildScanInfoSourceBlock(QString(), QString(), volume, true);
        QCOMPARE(int(block.at(622)), 1);
        QCOMPARE(int(block.at(623)), opens ? 1 : 0);
        QCOMPARE(int(BuildScanInfoSourceBlock(QString(), QString(), volume, false).at(622)), 0);
    }
    DriveList other;
    // A found partition with the same flag and context is not marked: the source block's flag
    // depends on the drive kind too.
    Drive *found = AddBitLockerVolume(other, DriveKindFoundPartition, true);
    QCOMPARE(int(BuildScanInfoSourceBlock(QString(), QString(), found, true).at(622)), 0);
}

void TestScanInfoFormat::lostPartitionTableOnlyInList()
{
    DriveList list;
    Drive *lost = list.Add(DriveKindFoundPartition);
    // The three entries are written through the returned pointer; AppendScanInfoDriveList reaches
    // them through the volume record. They add 3 * 4 = 12 bytes behind that record, with the third
    // value at + 8.
    quint32 *table = AllocateFatCopies(*lost->Volume(), 3);
    table[0] = 11, table[1] = 22, table[2] = 33;
    QByteArray stored;
    AppendScanInfoDriveList(stored, list.head);
    QCOMPARE(stored.size(), kDriveBytes + kVolumeRecordBytes + 12);
    QCOMPARE(ReadLittleEndian32(stored.constData() + kDriveBytes + kVolumeRecordBytes + 8), 33u);

    QByteArray selected;
    AppendScanInfoSelectedDrive(selected, *lost);
    QCOMPARE(selected.size(), kDriveBytes + kVolumeRecordBytes);

    DriveList disks;
    Drive *disk = AddDisk(disks, DriveKindFixedDisk, 0x81, "M", "S", 1, 1);
    // The attribute hangs on the identity but must not lengthen the selected drive, whose size
    // stays drive, disk record and identity.
    AppendSmartAttribute(*disk->Disk()->Identity);
    // AppendScanInfoSelectedDrive adds to what the array holds, so it is emptied before each size
    // check.
    selected.clear();
    AppendScanInfoSelectedDrive(selected, *disk);
    QCOMPARE(selected.size(), kDriveBytes + kDiskRecordBytes + kDiskIdentityBytes);
    selected.clear();
    // A raw volume has neither a disk nor a volume record, so just the drive itself is stored.
    AppendScanInfoSelectedDrive(selected, *disks.Add(DriveKindRawVolume));
    QCOMPARE(selected.size(), kDriveBytes);
}

// A folder is dropped once it has a File Type parent, while a file keeps its place with such a
// parent; what a file needs is the file bit.
void TestScanInfoFormat::storedEntries_data()
{
    QTest::addColumn<int>("attributes");
    QTest::addColumn<int>("typeParent");
    QTest::addColumn<bool>("stored");
    QTest::newRow("folder of the tree") << int(kAttrFolder) << 0 << true;
    QTest::newRow("File Type category folder") << int(kAttrFolder) << 5 << false;
    QTest::newRow("file") << int(kAttrFile) << 5 << true;
    QTest::newRow("file without the file bit") << int(kAttrReadOnly) << 0 << false;
}

void TestScanInfoFormat::storedEntries()
{
    QFETCH(int, attributes);
    QFETCH(int, typeParent);
    FoundEntry e = Entry(9, 2, quint8(attributes), u"name");
    e.typeParentId = quint32(typeParent);
    QTEST(IsStoredScanInfoEntry(e), "stored");
}

// Each row pairs a header with a state area whose length follows from the counts in that header.
// Kinds and sizes list the blocks the parser has to cut from it, in file order.
void TestScanInfoFormat::stateBlocksRoundTrip_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QByteArray>("state");
    QTest::addColumn<QList<int>>("kinds");
    QTest::addColumn<QList<int>>("sizes");
    using K = ScanInfoBlockKind;

    // Sets the file system kind at byte 0 and, at 21, the sector size in units of 512 bytes, by
    // which the FAT sector count is multiplied.
    auto header = [](quint8 kind, quint32 units) {
        QByteArray h(kScanInfoHeaderBytes, '\0');
        h[0] = char(kind);
        WriteLittleEndian32(h.data() + 21, units);
        return h;
    };
    {
        // 3 FAT sectors of 2 * 512 bytes give 3072, the cluster table is taken as its 5 bytes, 2
        // remnant records of 30 give 60, and one video record is 61.
        QByteArray h = header(2, 2);
        WriteLittleEndian32(h.data() + 4, 3);  // FAT sectors
        WriteLittleEndian32(h.data() + 12, 5); // cluster table bytes
        WriteLittleEndian32(h.data() + 61, 2);
        WriteLittleEndian32(h.data() + 1198, 1);
        QTest::newRow("FAT") << h << Filled(3 * 1024 + 5 + 60 + 61, 'f')
                             << QList<int>{int(K::FatCopy), int(K::ClusterTable), int(K::RemnantRecords),
                                           int(K::VideoRecords)}
                             << QList<int>{3072, 5, 60, 61};
        // The row above holds its own copy of the header, so this change affects the next row
        // alone. The FAT sector count is still 3 there, yet no FAT copy may be expected in the
        // state.
        h[28] = 2; // geometry from a lost partition: no FAT copy
        QTest::newRow("FAT without copy") << h << Filled(5 + 60 + 61, 'f')
                                          << QList<int>{int(K::ClusterTable), int(K::RemnantRecords),
                                                        int(K::VideoRecords)}
                                          << QList<int>{5, 60, 61};
    }
    {
        QByteArray h = header(3, 1);
        WriteLittleEndian32(h.data() + 4, 2);
        // Here the size is rounded up to blocks of 512, so 513 becomes 1024, unlike the FAT row's
        // table, which is read at its exact 5 bytes.
        WriteLittleEndian32(h.data() + 12, 513); // two whole blocks
        QTest::newRow("exFAT") << h << Filled(1024 + 1024, 'e')
                               << QList<int>{int(K::FatCopy), int(K::ClusterMap)} << QList<int>{1024, 1024};
    }
    {
        QByteArray h = header(4, 1);
        h[71] = 1;
        WriteLittleEndian32(h.data() + 53, 2);
        WriteLittleEndian32(h.data() + 57, 36);
        WriteLittleEndian32(h.data() + 61, 1);
        WriteLittleEndian32(h.data() + 1184, 2);
        QByteArray state = Filled(36 + 30, 'n');
        // Each chain node tells at offset 28 how many data bytes follow it, and node and data form
        // one block: 55 + 4 = 59, then 55 + 0 = 55. The node without data shows that the length
        // may be zero.
        for (quint32 dataBytes : {4u, 0u}) {
            QByteArray node(kNtfsChainNodeBytes, 'c');
            WriteLittleEndian32(node.data() + 28, dataBytes);
            state += node + Filled(int(dataBytes), 'd');
        }
        QTest::newRow("NTFS run list, records and chain")
            << h << state
            << QList<int>{int(K::MftRunList), int(K::RemnantRecords), int(K::NtfsChainNode), int(K::NtfsChainNode)}
            << QList<int>{36, 30, 59, 55};
    }
    {
        // The count of 2 gives 64 bytes of descriptors, 32 each; the 512-byte superblock follows,
        // then the one NAS segment counted at 1166.
        QByteArray h = header(6, 1);
        WriteLittleEndian32(h.data() + 1222, 2);
        WriteLittleEndian32(h.data() + 1166, 1);
        QTest::newRow("ext") << h << Filled(64 + 512 + kNasSegmentBytes, 'x')
                             << QList<int>{int(K::ExtDescriptors), int(K::ExtSuperblock), int(K::NasSegments)}
                             << QList<int>{64, 512, kNasSegmentBytes};
    }
    {
        // The four counts are 1, 2, 3 and 4, so a mixed-up pair would change the sizes: 1 * 20, 2
        // * 20, 3 * 30 and 4 * 32.
        QByteArray h = header(7, 1);
        for (int i = 0; i < 4; ++i)
            WriteLittleEndian32(h.data() + 1334 + 4 * i, quint32(i + 1));
        QTest::newRow("HFS+") << h << Filled(20 + 40 + 90 + 128, 'h')
                              << QList<int>{int(K::HfsExtents), int(K::HfsExtents2), int(K::HfsRecords30),
                                            int(K::HfsRecords32)}
                              << QList<int>{20, 40, 90, 128};
    }
    {
        QByteArray h = header(9, 1);
        WriteLittleEndian32(h.data() + 1158, 1);
        // The node's own count at offset 4 decides how much follows its 8 bytes: 2 items take 34
        // bytes, and the whole block is 42.
        QByteArray node(8, '\0');
        WriteLittleEndian32(node.data() + 4, 2);
        QTest::newRow("APFS") << h << node + Filled(34, 'a') << QList<int>{int(K::ApfsObjectNode)}
                              << QList<int>{42};
    }
    {
        QByteArray h = header(11, 1);
        WriteLittleEndian32(h.data() + 1170, 1);
        // Built like the APFS node, with the count at offset 17 of a 21-byte head: one item of 24
        // bytes makes 45.
        QByteArray node(21, '\0');
        WriteLittleEndian32(node.data() + 17, 1);
        QTest::newRow("cloud image") << h << node + Filled(24, 'c') << QList<int>{int(K::CloudImageNode)}
                                     << QList<int>{45};
    }
}

void TestScanInfoFormat::stateBlocksRoundTrip()
{
    QFETCH(QByteArray, header);
    QFETCH(QByteArray, state);
    QFETCH(QList<int>, kinds);
    QFETCH(QList<int>, sizes);

    DriveList drives;
    AddDisk(drives, DriveKindFixedDisk, 0x81, "M", "S", 1, 1);
    drives.Add(DriveKindVolume)->Volume()->SetLabel(QStringLiteral("Vol"));
    // The selected drive is the last one of the list, not a second object: it gets stored twice
    // but is freed once, by the list.
    Drive *selected = drives.tail;
    QByteArray entries;
    FoundEntry root = Entry(5, 0, kAttrFolder, u"");
    FoundEntry file = Entry(6, 5, kAttrFile, u"A.TXT");
    file.size = 77;
    AppendScanInfoEntry(entries, root);
    AppendScanInfoEntry(entries, file);
    const QByteArray bytes = AssembleFile(header, state, drives.head, *selected, entries);

    const ScanInfoImage image = ParseScanInfoFile(bytes.constData(), bytes.size());
    QVERIFY2(!image.damaged, qPrintable(image.problem));
    // Comes before the loop because the loop indexes image.state by the expected count; a failed
    // QCOMPARE leaves the test.
    QCOMPARE(int(image.state.size()), kinds.size());
    int at = 0;
    for (int i = 0; i < kinds.size(); ++i) {
        QCOMPARE(int(image.state[size_t(i)].kind), kinds[i]);
        QCOMPARE(image.state[size_t(i)].bytes, state.mid(at, sizes[i]));
        at += sizes[i];
    }
    // The expected sizes add up to the whole state area, so no byte of it is left out of the
    // comparison.
    QCOMPARE(at, state.size());
    // Drives, selected drive and entries lie behind the state, so they come out right only if the
    // parser's walk ended at the exact byte.
    QCOMPARE(int(image.drives.size()), 2);
    QCOMPARE(image.drives[1]->Volume()->GetLabel(), QStringLiteral("Vol"));
    QCOMPARE(image.drives[0]->Disk()->Identity->GetModel(), QStringLiteral("M"));
    QVERIFY(image.selected && image.selected->Volume());
    QCOMPARE(image.selected->Volume()->GetLabel(), QStringLiteral("Vol"));
    QCOMPARE(int(image.entries.size()), 2);
    QCOMPARE(image.entries[1].name, std::u16string(u"A.TXT"));
    QCOMPARE(image.entries[1].entry.size, quint64(77));
    QCOMPARE(image.entries[1].entry.parentId, 5u);
}

// A cut at -2 takes three bytes off the end of the file. That row expects the first entry, the
// loss of the incomplete last one, and no damage reported, whereas a cut in the header or the
// drive list counts as damage.
void TestScanInfoFormat::damagedFilesKeepWhatWasRead_data()
{
    QTest::addColumn<int>("cutAt");      // -1: whole file
    QTest::addColumn<quint32>("remnants"); // count written in the header
    QTest::addColumn<int>("drives");
    QTest::addColumn<int>("entries");
    QTest::addColumn<bool>("damaged");
    const int head = kScanInfoHeaderBytes + kScanInfoSourceBlockBytes;
    QTest::newRow("empty") << 0 << 0u << 0 << 0 << true;
    QTest::newRow("inside the header") << 100 << 0u << 0 << 0 << true;
    QTest::newRow("count far beyond the file") << -1 << 0xFFFFFFFFu << 0 << 0 << true;
    // 30 bytes are the one remnant record that the header counts, and 500 more end inside the
    // single drive, so no drive is kept.
    QTest::newRow("inside the drive list") << head + 30 + 500 << 1u << 0 << 0 << true;
    QTest::newRow("inside the last entry") << -2 << 1u << 1 << 1 << false;
}

void TestScanInfoFormat::damagedFilesKeepWhatWasRead()
{
    QFETCH(int, cutAt);
    QFETCH(quint32, remnants);
    QByteArray header(kScanInfoHeaderBytes, '\0');
    header[0] = char(FileSysFat);
    // Must be set before AssembleFile, which carries the count over into the finished header. The
    // state always holds one record of 30 bytes, so the count 0xFFFFFFFF asks for far more than
    // the file has.
    WriteLittleEndian32(header.data() + 61, remnants);
    DriveList drives;
    drives.Add(DriveKindVolume);
    QByteArray entries;
    AppendScanInfoEntry(entries, Entry(5, 0, kAttrFolder, u""));
    AppendScanInfoEntry(entries, Entry(6, 5, kAttrFile, u"B.TXT"));
    QByteArray bytes = AssembleFile(header, Filled(30, 'r'), drives.head, *drives.head, entries);
    if (cutAt >= 0)
        bytes.truncate(cutAt);
    else if (cutAt == -2)
        bytes.chop(3);

    const ScanInfoImage image = ParseScanInfoFile(bytes.constData(), bytes.size());
    // Both blocks have their full size even for an empty file, so code that reads fixed offsets in
    // them needs no length check of its own.
    QCOMPARE(image.header.size(), kScanInfoHeaderBytes);
    QCOMPARE(image.sourceBlock.size(), kScanInfoSourceBlockBytes);
    QTEST(int(image.drives.size()), "drives");
    QTEST(int(image.entries.size()), "entries");
    QTEST(image.damaged, "damaged");
    if (image.damaged)
        QVERIFY(!image.problem.isEmpty());
    // A count from the header must not make a block larger than the input, whatever the count
    // says.
    for (const ScanInfoBlock &b : image.state)
        QVERIFY(b.bytes.size() <= bytes.size());
}

void TestScanInfoFormat::checksOnFirstBlocks()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    DriveList list;
    Drive *volume = AddBitLockerVolume(list, DriveKindVolume, true);
    QByteArray header(kScanInfoHeaderBytes, '\0');
    header[0] = char(FileSysNtfs);
    const QByteArray file = AssembleFile(header, QByteArray(), list.head, *volume, QByteArray());
    const QString data = dir.filePath(QStringLiteral("data.DAT"));
    QFile out(data);
    QVERIFY(out.open(QIODevice::WriteOnly));
    // Just the header and the source block are written, which shows that the four checks need
    // nothing behind them.
    out.write(file.left(kScanInfoHeaderBytes + kScanInfoSourceBlockBytes));
    out.close();

    QVERIFY(CheckScanInfoProduct(data, ProductDataRecovery));
    QVERIFY(!CheckScanInfoProduct(data, ProductPhotoRecovery));
    QVERIFY(CheckScanInfoVersion(data, ProductDataRecovery));
    QVERIFY(!CheckScanInfoVersion(data, ProductPhotoRecovery));
    QVERIFY(IsScanInfoBitLockerVolume(data));
    QVERIFY(IsScanInfoBitLockerUnlocked(data));

    // Another build, a changed copyright, a missing file.
    QByteArray other = file.left(kScanInfoHeaderBytes + kScanInfoSourceBlockBytes);
    WriteLittleEndian32(other.data() + 1350, 12301);
    other[239 + 4] = 'X';
    const QString otherPath = dir.filePath(QStringLiteral("other.DAT"));
    QFile second(otherPath);
    QVERIFY(second.open(QIODevice::WriteOnly));
    second.write(other);
    second.close();
    QVERIFY(!CheckScanInfoVersion(otherPath, ProductDataRecovery));
    QVERIFY(!CheckScanInfoProduct(otherPath, ProductDataRecovery));
    const QString missing = dir.filePath(QStringLiteral("missing.DAT"));
    // A file that cannot be opened answers false in all four checks; there is no separate error
    // result, unlike ReadScanInfoFile, which also fills the error text.
    QVERIFY(!CheckScanInfoProduct(missing, ProductDataRecovery));
    QVERIFY(!CheckScanInfoVersion(missing, ProductDataRecovery));
    QVERIFY(!IsScanInfoBitLockerVolume(missing));
    QVERIFY(!IsScanInfoBitLockerUnlocked(missing));

    ScanInfoImage image;
    QString error;
    QVERIFY(!ReadScanInfoFile(missing, image, &error));
    QVERIFY(error.contains(QLatin1String("cannot be opened")));
}

// Runs the tests on a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestScanInfoFormat)
#include "tst_scan_info_format.moc"
