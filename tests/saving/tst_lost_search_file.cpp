// The lost-partition search file against its layout, offset by offset as
// the format fixes it (header shared with the scan-information files:
// count 109, product 111, notice 239, machine kind 1188, versions 1350 and
// 1354, kind 1358; source block: date 0, source 64, size text 589, kind
// 621), the source text of each kind of source, the records read back with
// their cluster lists, the other product's file refused, and damaged files.
#include "saving/LostSearchFile.h"

#include "core/ByteOrder.h"
#include "core/GlobalApp.h"

#include <QtTest>

#include <cstring>

namespace {

// Frees the whole chain when a test ends, also when a failed check returns early. Functions take
// it by reference, because a copy would hold the same head and free the same drives twice.
struct ListOwner
{
    Drive *head = nullptr;
    Drive *tail = nullptr;
    ~ListOwner() { FreeDriveList(head); }
    // Appends in list order, which the file's records must follow. The conditional picks the slot
    // to fill: the head of an empty list, otherwise the last drive's Next. Returning the drive
    // lets a caller go on setting its fields.
    Drive *Add(Drive *d)
    {
        (tail ? tail->Next : head) = d;
        tail = d;
        return d;
    }
};

Drive *Disk(quint8 kind, const QString &model, const QString &serial, quint8 number = 0x80)
{
    Drive *d = NewDrive(kind);
    d->Id = 128;
    // Ties the disk to its partitions: Partition() writes 0x80 too, so the default matches, while
    // a disk numbered 0x81 yields an empty source text.
    d->Disk()->DriveNumber = number;
    d->Disk()->SetSizeText(QStringLiteral("1.00 GB"));
    // With both texts empty no identity is attached, which is how the disk image row is built.
    if (!model.isEmpty() || !serial.isEmpty()) {
        d->Disk()->Identity = NewDiskIdentity();
        d->Disk()->Identity->SetModel(model);
        d->Disk()->Identity->SetSerial(serial);
    }
    return d;
}

Drive *Partition(quint8 kind, quint16 id, qint64 start, const QString &fs, quint8 code,
                 const QList<quint32> &clusters = {})
{
    Drive *d = NewDrive(kind);
    d->Id = id;
    // The low four bits start at zero, so the bit 0 that roundTrip() finds there was set by the
    // reader and not carried over from here.
    d->Flags = 0x10;
    VolumeRecord *v = d->Volume();
    v->DriveNumber = 0x80;
    v->StartSector = start;
    v->FsCode = code;
    v->SetLabel(QStringLiteral("Lost Drive %1").arg(id));
    v->SetFsName(fs);
    v->SetSizeText(QStringLiteral("200.00 MB"));
    if (!clusters.isEmpty()) {
        // Nothing here sets FatCopyCount; the tests rely on the allocation having recorded it, and
        // expect 3 for a three-cluster list.
        quint32 *list = AllocateFatCopies(*v, quint32(clusters.size()));
        for (int i = 0; i < clusters.size(); ++i)
            list[i] = clusters[i];
    }
    if (kind == DriveKindImageFoundPartition || kind == DriveKindImageRebuiltPartition)
        d->SetImagePath(QStringLiteral("/images/disk.img"));
    return d;
}

// Takes a byte offset but a length in 16-bit units, and stops at the first NUL or after that many
// units. A full field without a terminator therefore doesn't run into the next one.
QString Utf16At(const QByteArray &b, int at, int units)
{
    QString s;
    for (int i = 0; i < units; ++i) {
        const quint16 u = ReadLittleEndian16(b.constData() + at + 2 * i);
        if (!u)
            break;
        s += QChar(u);
    }
    return s;
}

// A disk with a FAT32 partition (kind 2), a rebuilt FAT16 one with three
// directory clusters (kind 3), a rebuilt ext4 one without a list (kind 3,
// code 131) and a lettered volume that is not stored.
void StandardList(ListOwner &list)
{
    list.Add(Disk(DriveKindFixedDisk, QStringLiteral("WDC WD10"), QStringLiteral("WD-1")));
    list.Add(Partition(DriveKindFoundPartition, 1, 2048, QStringLiteral("FAT32"), 2));
    // Placed between stored partitions, so a writer that failed to skip it would shift the later
    // records and raise the stored count from 3.
    list.Add(NewDrive(DriveKindVolume))->Id = 7;
    // The last cluster is above the signed 32-bit range, so a signed conversion on the way would
    // show in the list read back.
    list.Add(Partition(DriveKindRebuiltPartition, 2, 411648, QStringLiteral("FAT16"), 1, {2, 0x1234, 0xFFFFFFF0}));
    list.Add(Partition(DriveKindRebuiltPartition, 3, 821248, QStringLiteral("EXTx"), 131));
}

// 968 bytes of list node, then 709 of volume record, 1677 together. Cluster lists come on top,
// with 4 bytes an entry.
constexpr int kRecord = 968 + 709;
// Header and source block come first, so the first node starts at byte 3584.
constexpr int kFirstRecord = 2560 + 1024;

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data runs before its namesake and
// fills the table whose columns that test fetches, so column names and types must agree on both
// sides.
class TestLostSearchFile : public QObject
{
    Q_OBJECT

private slots:
    void layout_data();
    void layout();
    void sourceText_data();
    void sourceText();
    void roundTrip();
    void otherEditionRefused_data();
    void otherEditionRefused();
    void damaged_data();
    void damaged();
};

// The two rows cover both version fields and both origins of the source text: machine kind 0 takes
// it from the disk in the list, kind 2 from the path passed in.
void TestLostSearchFile::layout_data()
{
    QTest::addColumn<quint8>("product");
    QTest::addColumn<quint32>("vmKind");
    QTest::newRow("data product") << quint8(ProductDataRecovery) << 0u;
    QTest::newRow("photo product, VirtualBox image") << quint8(ProductPhotoRecovery) << 2u;
}

// Every byte of header and source block outside the fields is zero.
void TestLostSearchFile::layout()
{
    QFETCH(quint8, product);
    QFETCH(quint32, vmKind);
    ListOwner list;
    StandardList(list);
    const LostSearchSource source = LostSearchSourceOf(list.head, vmKind, QStringLiteral("/vm/disk.vdi"),
                                                       QStringLiteral("Untitled Disk"));
    const QByteArray f = BuildLostSearchFile(list.head, product, vmKind, QStringLiteral("2026-3-7 Sat 14:05:09"), source);
    // Three of the five drives are stored: 3584 + 3 * 1677 + 12 bytes for the FAT16 partition's
    // three clusters makes 8627.
    QCOMPARE(f.size(), kFirstRecord + 3 * kRecord + 3 * 4);

    QByteArray header = f.left(2560);
    QCOMPARE(ReadLittleEndian16(header.constData() + 109), quint16(3));
    const QByteArray productText = product == ProductDataRecovery ? "Vorlith Orvidel - Best Zaro Roravuzo Software"
                                                                   : "Vorlith Orvidel - Best Phto Zozozudi Software";
    // Building the QByteArray from a char pointer stops at the first NUL, so this compares the
    // text without the padding behind it.
    QCOMPARE(QByteArray(header.constData() + 111), productText);
    QCOMPARE(QByteArray(header.constData() + 239), QByteArray("(C) Vorlith Systems and Software Co."));
    QCOMPARE(quint8(header[1188]), quint8(vmKind));
    // Each product writes its version into its own field and leaves the other at zero, one of the
    // marks that tell the two kinds of file apart.
    QCOMPARE(ReadLittleEndian32(header.constData() + 1350), product == ProductDataRecovery ? 12302u : 0u);
    QCOMPARE(ReadLittleEndian32(header.constData() + 1354), product == ProductPhotoRecovery ? 12302u : 0u);
    QCOMPARE(quint8(header[1358]), quint8(12));
    // Blank the fields: nothing else may be set.
    std::memset(header.data() + 109, 0, 2 + 128 + 37);
    header[1188] = 0;
    // Nine bytes are the two 4-byte versions and the kind byte at 1358.
    std::memset(header.data() + 1350, 0, 9);
    QCOMPARE(header, QByteArray(2560, '\0'));

    QByteArray block = f.mid(2560, 1024);
    QCOMPARE(Utf16At(block, 0, 32), QStringLiteral("2026-3-7 Sat 14:05:09"));
    // 260 units from byte 64 end at 584, exactly where the kind mark checked below lies.
    QCOMPARE(Utf16At(block, 64, 260), vmKind ? QStringLiteral("/vm/disk.vdi") : QStringLiteral("WDC WD10 (WD-1)"));
    QCOMPARE(QByteArray(block.constData() + 589), vmKind ? QByteArray() : QByteArray("1.00 GB"));
    QCOMPARE(quint8(block[621]), quint8(0));
    // The kind mark the resume page reads beside date and source.
    QCOMPARE(quint8(block[584]), quint8(12));
    // Clears bytes 0 to 620: date and source up to 584, the mark, four bytes that are blanked
    // without a check, and 32 of size text. Byte 621 was compared on its own above.
    std::memset(block.data(), 0, 584 + 1 + 4 + 32);
    QCOMPARE(block, QByteArray(1024, '\0'));

    // Records in list order: node (id 8, kind 11), record, the FAT16 list.
    const char *r = f.constData() + kFirstRecord;
    QCOMPARE(ReadLittleEndian16(r + 8), quint16(1));
    QCOMPARE(quint8(r[11]), quint8(DriveKindFoundPartition));
    QCOMPARE(qint64(ReadLittleEndian64(r + 968 + 277)), qint64(2048));
    r += kRecord;
    QCOMPARE(ReadLittleEndian16(r + 8), quint16(2));
    QCOMPARE(ReadLittleEndian32(r + 968 + 330), 3u);
    // The list follows its record directly, so 4 bytes past the record's end is the second
    // cluster.
    QCOMPARE(ReadLittleEndian32(r + kRecord + 4), 0x1234u);
    // Pointers are stored as zeros.
    QCOMPARE(ReadLittleEndian64(r + 968 + 322), quint64(0));
    QCOMPARE(ReadLittleEndian64(r), quint64(0));
    // The next node begins after the 12 list bytes; stepping by the record size alone would land
    // inside the list.
    r += kRecord + 12;
    QCOMPARE(ReadLittleEndian16(r + 8), quint16(3));
    QCOMPARE(ReadLittleEndian32(r + 968 + 330), 0u);
}

void TestLostSearchFile::sourceText_data()
{
    QTest::addColumn<quint8>("kind");
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<quint8>("diskNumber");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("sizeText");
    QTest::addColumn<quint8>("sourceKind");
    QTest::newRow("disk") << quint8(0) << "WDC" << "WD-1" << quint8(0x80) << "WDC (WD-1)" << QByteArray("1.00 GB")
                          << quint8(0);
    // With no model the text starts at the bracket, without a leading space.
    QTest::newRow("disk without model") << quint8(0) << "" << "WD-1" << quint8(0x80) << "(WD-1)"
                                        << QByteArray("1.00 GB") << quint8(0);
    // A missing serial is replaced by the untitled name passed to LostSearchSourceOf.
    QTest::newRow("disk without serial") << quint8(4) << "Stick" << "" << quint8(0x80) << "Stick (Untitled Disk)"
                                         << QByteArray("1.00 GB") << quint8(4);
    // The partition names disk 0x80 and the list holds 0x81, so no disk matches: text and size
    // stay empty and the kind stays 0.
    QTest::newRow("another disk's number") << quint8(0) << "WDC" << "WD-1" << quint8(0x81) << "" << QByteArray()
                                           << quint8(0);
    QTest::newRow("disk image") << quint8(6) << "" << "" << quint8(0x80) << "/images/wiped.img"
                                << QByteArray("1.00 GB") << quint8(6);
}

void TestLostSearchFile::sourceText()
{
    QFETCH(quint8, kind);
    QFETCH(QString, model);
    QFETCH(QString, serial);
    QFETCH(quint8, diskNumber);
    ListOwner list;
    Drive *disk = list.Add(Disk(kind, model, serial, diskNumber));
    // An image is described by its path and by the size text of the drive itself. The differing
    // text in the disk record shows up in the result if the wrong one is used.
    if (kind == DriveKindDiskImage) {
        disk->SetImagePath(QStringLiteral("/images/wiped.img"));
        disk->SetSizeText(QStringLiteral("1.00 GB"));
        disk->Disk()->SetSizeText(QStringLiteral("ignored"));
    }
    list.Add(Partition(DriveKindFoundPartition, 1, 2048, QStringLiteral("FAT32"), 2));
    const LostSearchSource source = LostSearchSourceOf(list.head, 0, QString(), QStringLiteral("Untitled Disk"));
    QTEST(source.text, "text");
    QTEST(source.sizeText, "sizeText");
    QTEST(source.kind, "sourceKind");
}

void TestLostSearchFile::roundTrip()
{
    ListOwner list;
    StandardList(list);
    // Adds an image kind, which carries a path, and a second cluster list that ends the file, so
    // the reader must accept a list reaching exactly to the last byte.
    list.Add(Partition(DriveKindImageRebuiltPartition, 4, 4096, QStringLiteral("FAT12"), 0, {9}));
    const QByteArray f = BuildLostSearchFile(list.head, ProductDataRecovery, 0, QStringLiteral("d"),
                                             LostSearchSourceOf(list.head, 0, QString(), QString()));
    const LostSearchImage image = ParseLostSearchFile(f.constData(), f.size(), ProductDataRecovery);
    QVERIFY(image.accepted);
    QVERIFY(!image.damaged);
    QCOMPARE(image.sourceText, QStringLiteral("WDC WD10 (WD-1)"));
    QCOMPARE(image.sizeText, QStringLiteral("1.00 GB"));
    QCOMPARE(int(image.drives.size()), 4);
    const QList<quint16> ids{1, 2, 3, 4};
    const QList<qint64> starts{2048, 411648, 821248, 4096};
    const QList<QList<quint32>> lists{{}, {2, 0x1234, 0xFFFFFFF0}, {}, {9}};
    for (int i = 0; i < 4; ++i) {
        const Drive &d = *image.drives[size_t(i)];
        QCOMPARE(d.Id, ids[i]);
        // Read from a saved file: bit 0 alone of the low four.
        QCOMPARE(d.Flags & 0x0F, 0x01);
        QCOMPARE(qint64(d.Volume()->StartSector), starts[i]);
        QCOMPARE(d.Volume()->GetLabel(), QStringLiteral("Lost Drive %1").arg(ids[i]));
        QList<quint32> got;
        // The pointer is tested first because a partition stored without clusters may have no list
        // to index.
        for (quint32 j = 0; d.Volume()->FatCopies && j < d.Volume()->FatCopyCount; ++j)
            got << d.Volume()->FatCopies[j];
        QCOMPARE(got, lists[i]);
    }
    QCOMPARE(image.drives[3]->GetImagePath(), QStringLiteral("/images/disk.img"));
    QCOMPARE(image.drives[0]->GetImagePath(), QString());
}

void TestLostSearchFile::otherEditionRefused_data()
{
    QTest::addColumn<quint8>("writer");
    QTest::addColumn<quint8>("reader");
    QTest::addColumn<int>("patchAt"); // -1: none
    QTest::newRow("photo file, data product") << quint8(ProductPhotoRecovery) << quint8(ProductDataRecovery) << -1;
    QTest::newRow("data file, photo product") << quint8(ProductDataRecovery) << quint8(ProductPhotoRecovery) << -1;
    // Raises the low byte of the version, turning 12302 into 12303.
    QTest::newRow("another version") << quint8(ProductDataRecovery) << quint8(ProductDataRecovery) << 1350;
    QTest::newRow("another notice") << quint8(ProductDataRecovery) << quint8(ProductDataRecovery) << 240;
    // The control row: -2 patches nothing, like -1, but marks the file as one to accept, with its
    // three drives.
    QTest::newRow("same product") << quint8(ProductDataRecovery) << quint8(ProductDataRecovery) << -2;
}

void TestLostSearchFile::otherEditionRefused()
{
    QFETCH(quint8, writer);
    QFETCH(quint8, reader);
    QFETCH(int, patchAt);
    ListOwner list;
    StandardList(list);
    QByteArray f = BuildLostSearchFile(list.head, writer, 0, QString(), {});
    if (patchAt >= 0)
        f[patchAt] = char(f[patchAt] + 1);
    const LostSearchImage image = ParseLostSearchFile(f.constData(), f.size(), reader);
    QCOMPARE(image.accepted, patchAt == -2);
    QCOMPARE(int(image.drives.size()), patchAt == -2 ? 3 : 0);
}

void TestLostSearchFile::damaged_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QList<quint16>>("ids");
    QTest::addColumn<int>("sourceUnits");

    ListOwner list;
    StandardList(list);
    const QByteArray whole = BuildLostSearchFile(list.head, ProductDataRecovery, 0, QString(),
                                                 LostSearchSourceOf(list.head, 0, QString(), QString()));
    const int srcUnits = int(QStringLiteral("WDC WD10 (WD-1)").size());
    QTest::newRow("truncated header") << whole.left(1000) << false << QList<quint16>{} << 0;
    QTest::newRow("header alone") << whole.left(2560) << true << QList<quint16>{} << 0;
    // Changing the copy detaches it, so whole stays intact for the rows that follow.
    QByteArray many = whole;
    WriteLittleEndian16(many.data() + 109, 65535);
    QTest::newRow("count 65535 over 3 records") << many << true << QList<quint16>{1, 2, 3} << srcUnits;
    // The cut falls 900 bytes into the second node, short of its 968, so the first record alone
    // survives.
    QTest::newRow("cut inside the second record") << whole.left(kFirstRecord + kRecord + 900) << true
                                                  << QList<quint16>{1} << srcUnits;
    // One of three clusters is left. The partition is dropped as a whole, not returned with a
    // shortened list.
    QTest::newRow("cut inside the cluster list") << whole.left(kFirstRecord + 2 * kRecord + 4) << true
                                                 << QList<quint16>{1} << srcUnits;
    QByteArray huge = whole;
    // Such a list would need nearly 16 GiB. The third record can't be located behind it, so
    // reading ends with the first.
    WriteLittleEndian32(huge.data() + kFirstRecord + kRecord + 968 + 330, 0xFFFFFFFFu);
    QTest::newRow("cluster count 2^32-1") << huge << true << QList<quint16>{1} << srcUnits;
    QByteArray pointers = whole;
    for (int r : {kFirstRecord, kFirstRecord + kRecord}) {
        std::memset(pointers.data() + r, 0xFF, 8);            // node link
        std::memset(pointers.data() + r + 12, 0xFF, 8);       // record pointer
        std::memset(pointers.data() + r + 968 + 322, 0xFF, 8); // cluster list pointer
        std::memset(pointers.data() + r + 968 + 557, 0xFF, 152); // BitLocker context
    }
    QTest::newRow("pointer fields of 0xFF") << pointers << true << QList<quint16>{1, 2, 3} << srcUnits;
    QByteArray longText = whole;
    for (int i = 0; i < 300; ++i) // runs on over the bytes after the field
        WriteLittleEndian16(longText.data() + 2560 + 64 + 2 * i, 'A');
    // The 600 bytes overrun the field's 520 and cover the size text and kind as well, yet the text
    // is cut at 255 units.
    QTest::newRow("300-unit source text without NUL") << longText << true << QList<quint16>{1, 2, 3} << 255;
    QByteArray foreign = whole;
    foreign[kFirstRecord + 11] = char(DriveKindVolume); // no record follows an unknown node
    // Removing the 709 bytes puts the next node right after the changed one, so partitions 2 and 3
    // are found when the reader steps over the node alone.
    foreign.remove(kFirstRecord + 968, 709);
    QTest::newRow("a node of another kind") << foreign << true << QList<quint16>{2, 3} << srcUnits;
}

void TestLostSearchFile::damaged()
{
    QFETCH(QByteArray, file);
    QFETCH(QList<quint16>, ids);
    const LostSearchImage image = ParseLostSearchFile(file.constData(), file.size(), ProductDataRecovery);
    QTEST(image.accepted, "accepted");
    QList<quint16> got;
    for (const LostSearchDrivePtr &d : image.drives) {
        got << d->Id;
        // Drives come back unlinked, even where the stored link was filled with 0xFF.
        QVERIFY(d->Next == nullptr);
        const VolumeRecord *v = d->Volume();
        QVERIFY(v);
        // A count without a list would send a caller that trusts the count through a null pointer.
        QVERIFY(v->FatCopies || v->FatCopyCount == 0);
    }
    QCOMPARE(got, ids);
    QTEST(int(image.sourceText.size()), "sourceUnits");
}

QTEST_GUILESS_MAIN(TestLostSearchFile)
#include "tst_lost_search_file.moc"
