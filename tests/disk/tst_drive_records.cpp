// Drive records: the stored form (offsets, round trip of every kind, key
// material and pointers written as zeros, rejection of damaged input) and
// freeing by ownership.
#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"

#include <QtTest>

#include <cstring>

namespace {

const QList<int> kKnownKinds = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 13, 14, 15, 16,
                                17, 18, 19, 22, 23, 24, 25, 26, 27};

// Fills every byte of a record with a position-dependent pattern (no zero
// bytes), so that a field written at a wrong place or dropped shows.
template <typename T>
void Pattern(T &record, quint8 seed)
{
    auto *bytes = reinterpret_cast<quint8 *>(&record);
    for (size_t i = 0; i < sizeof(T); ++i)
        bytes[i] = quint8(1 + (i * 7 + seed) % 250);
}

// A drive of the kind with every field set, its identity with two SMART
// records or its volume with three FAT-copy positions, an unlocked BitLocker
// context and an APFS key.
Drive *FullDrive(quint8 kind)
{
    Drive *drive = NewDrive(kind);
    void *record = drive->Record;
    Pattern(*drive, 3);
    drive->Next = nullptr;
    drive->Kind = kind;
    drive->Record = record;
    drive->SetImagePath(QStringLiteral("/images/disk one.img"));
    drive->SetDisplayName(QStringLiteral("Disk (ST1000, S3R1AL, 931.51 GB)"));
    drive->SetDateText(QStringLiteral("2024-05-01 10:11"));
    drive->SetSizeText(QStringLiteral("931.51 GB"));
    std::memset(drive->Reserved1, 0, sizeof drive->Reserved1);
    std::memset(drive->Reserved2, 0, sizeof drive->Reserved2);
    if (DiskRecord *disk = drive->Disk()) {
        Pattern(*disk, 5);
        disk->Identity = NewDiskIdentity();
        Pattern(*disk->Identity, 9);
        disk->Identity->SmartAttributes = nullptr;
        disk->Identity->SmartAttributeCount = 0;
        disk->Identity->SetModel(QStringLiteral("ST1000DM003"));
        for (int i = 0; i < 2; ++i) {
            SmartAttributeRecord *attribute = AppendSmartAttribute(*disk->Identity);
            Pattern(*attribute, quint8(11 + i));
            attribute->next = nullptr;
        }
    } else if (VolumeRecord *volume = drive->Volume()) {
        Pattern(*volume, 7);
        volume->FatCopies = nullptr;
        AllocateFatCopies(*volume, 3);
        volume->FatCopies[0] = 0x11223344;
        volume->FatCopies[1] = 2;
        volume->FatCopies[2] = 0xFFFFFFFF;
        volume->BitLocker = 1;
    }
    return drive;
}

// Bytes of a record except the ranges [from, to).
template <typename T>
QByteArray Masked(const T &record, std::initializer_list<std::pair<int, int>> skip)
{
    QByteArray bytes(reinterpret_cast<const char *>(&record), int(sizeof(T)));
    for (const auto &range : skip)
        bytes.replace(range.first, range.second - range.first, QByteArray(range.second - range.first, '\0'));
    return bytes;
}

bool ZeroRange(const QByteArray &bytes, int from, int to)
{
    for (int i = from; i < to; ++i)
        if (bytes.at(i))
            return false;
    return true;
}

// Puts a little-endian 32-bit value into a byte array.
void PutLe32(QByteArray &bytes, int at, quint32 value)
{
    char le[4];
    WriteLittleEndian32(le, value);
    bytes.replace(at, 4, le, 4);
}

Drive *Load(const QByteArray &bytes, qsizetype *consumed = nullptr, QString *error = nullptr)
{
    return LoadStoredDrive(bytes.constData(), bytes.size(), consumed, error);
}

} // namespace

class TestDriveRecords : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        FreeGlobalDriveList();
        SetBitLockerContextReleaser(nullptr);
    }

    // Fields land at their stored offsets, little-endian, pointers as zeros.
    void storedOffsets()
    {
        Drive *drive = NewDrive(DriveKindVolume);
        drive->Next = drive; // any non-null pointer
        drive->Id = 0x0102;
        drive->SetDisplayName(QStringLiteral("C:"));
        VolumeRecord *volume = drive->Volume();
        volume->StartSector = 0x0102030405060708;
        volume->DriveNumber = 0x81;
        volume->SectorUnits = 8;
        volume->SetFsName(QStringLiteral("NTFS"));
        volume->FileSysKind = FileSysNtfs;

        const QByteArray stored = StoreDrive(*drive);
        QCOMPARE(stored.size(), kDriveBytes + kVolumeRecordBytes);
        const char *p = stored.constData();
        QVERIFY(ZeroRange(stored, 0, 8));   // Next
        QVERIFY(ZeroRange(stored, 12, 20)); // Record
        QCOMPARE(ReadLittleEndian16(p + 8), quint16(0x0102));
        QCOMPARE(quint8(p[11]), quint8(1));
        QCOMPARE(QByteArray(p + 540, 4), QByteArray("C\0:\0", 4));
        QCOMPARE(ReadLittleEndian32(p + 960), 4u);
        const char *v = p + kDriveBytes;
        QCOMPARE(quint8(v[276]), quint8(0x81));
        QCOMPARE(ReadLittleEndian64(v + 277), quint64(0x0102030405060708));
        QCOMPARE(QByteArray(v + 211, 8), QByteArray("N\0T\0F\0S\0", 8));
        QCOMPARE(quint8(v[302]), quint8(4));
        QCOMPARE(ReadLittleEndian32(v + 303), 8u);
        drive->Next = nullptr;
        FreeDrive(drive);
    }

    void roundTripEveryKind_data()
    {
        QTest::addColumn<int>("kind");
        for (int kind : kKnownKinds)
            QTest::newRow(qPrintable(QStringLiteral("kind %1").arg(kind))) << kind;
    }

    void roundTripEveryKind()
    {
        QFETCH(int, kind);
        Drive *original = FullDrive(quint8(kind));
        const QByteArray stored = StoreDrive(*original);

        qsizetype consumed = 0;
        QString error;
        Drive *loaded = Load(stored + QByteArray("tail"), &consumed, &error);
        QVERIFY2(loaded, qPrintable(error));
        QCOMPARE(consumed, qsizetype(stored.size()));
        QVERIFY(loaded != original && loaded->Record && loaded->Record != original->Record);
        QVERIFY(loaded->Next == nullptr);
        QCOMPARE(Masked(*loaded, {{0, 8}, {12, 20}}), Masked(*original, {{0, 8}, {12, 20}}));
        QCOMPARE(loaded->GetImagePath(), QStringLiteral("/images/disk one.img"));
        QCOMPARE(loaded->GetSizeText(), QStringLiteral("931.51 GB"));

        if (IsDiskKind(quint8(kind))) {
            const DiskRecord &a = *original->Disk();
            const DiskRecord &b = *loaded->Disk();
            QCOMPARE(Masked(b, {{289, 297}}), Masked(a, {{289, 297}}));
            QVERIFY(b.Identity && b.Identity != a.Identity);
            QCOMPARE(b.Identity->GetModel(), QStringLiteral("ST1000DM003"));
            const bool smartStored = kind == 0 || kind == 6;
            QCOMPARE(Masked(*b.Identity, {{0, 8}, {291, 292}}), Masked(*a.Identity, {{0, 8}, {291, 292}}));
            QCOMPARE(int(b.Identity->SmartAttributeCount), smartStored ? 2 : 0);
            QCOMPARE(stored.size(), kDriveBytes + kDiskRecordBytes + kDiskIdentityBytes
                                        + (smartStored ? 2 * kSmartAttributeRecordBytes : 0));
            const SmartAttributeRecord *x = a.Identity->SmartAttributes;
            const SmartAttributeRecord *y = b.Identity->SmartAttributes;
            if (smartStored) {
                for (int i = 0; i < 2; ++i, x = x->next, y = y->next) {
                    QVERIFY(y && y != x);
                    QCOMPARE(Masked(*y, {{0, 8}}), Masked(*x, {{0, 8}}));
                }
            }
            QVERIFY(y == nullptr);
        } else {
            const VolumeRecord &a = *original->Volume();
            const VolumeRecord &b = *loaded->Volume();
            const std::initializer_list<std::pair<int, int>> unstored = {
                {322, 330}, {kApfsKeyOffset, kApfsKeyOffset + kApfsKeyBytes}, {557, 709}};
            QCOMPARE(Masked(b, unstored), Masked(a, unstored));
            QCOMPARE(b.BitLocker, quint8(1));
            QCOMPARE(b.FatCopyCount, 3u);
            QVERIFY(b.FatCopies && b.FatCopies != a.FatCopies);
            QCOMPARE(b.FatCopies[0], 0x11223344u);
            QCOMPARE(b.FatCopies[2], 0xFFFFFFFFu);
            QCOMPARE(Masked(b, {}).mid(557), QByteArray(152, '\0'));
        }
        // A reader that takes as many bytes as StoredDriveBytes asks for,
        // from none, ends with the whole stored drive, and one byte fewer
        // does not load.
        qsizetype held = 0;
        for (int step = 0; step < 4; ++step) {
            const qint64 need = StoredDriveBytes(stored.constData(), held);
            QVERIFY(need >= held);
            if (need == held)
                break;
            held = qsizetype(need);
        }
        QCOMPARE(held, qsizetype(stored.size()));
        QCOMPARE(StoredDriveBytes((stored + QByteArray("tail")).constData(), stored.size() + 4), qint64(stored.size()));
        QVERIFY(!Load(stored.left(stored.size() - 1)));
        // Storing what was read gives the same bytes again.
        QCOMPARE(StoreDrive(*loaded), stored);
        FreeDrive(loaded);
        FreeDrive(original);
    }

    // Neither the unlocked BitLocker context nor the APFS volume key reaches a file.
    void keyMaterialStoredAsZeros_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("volume") << 1;
        QTest::newRow("volume image") << 7;
        QTest::newRow("image volume") << 10;
        QTest::newRow("APFS volume") << 26;
    }

    void keyMaterialStoredAsZeros()
    {
        QFETCH(int, kind);
        Drive *drive = FullDrive(quint8(kind));
        VolumeRecord *volume = drive->Volume();
        volume->EncryptedApfs = 1;
        const QByteArray record = StoreDrive(*drive).mid(kDriveBytes, kVolumeRecordBytes);
        QCOMPARE(quint8(record.at(556)), quint8(1));
        QVERIFY(ZeroRange(record, 557, 709));
        QVERIFY(ZeroRange(record, kApfsKeyOffset, kApfsKeyOffset + kApfsKeyBytes));
        QVERIFY(ZeroRange(record, 322, 330)); // FatCopies pointer
        QVERIFY(!ZeroRange(record, 512, kApfsKeyOffset));     // the other unlock fields stay
        QVERIFY(!ZeroRange(record, kApfsKeyOffset + kApfsKeyBytes, 555));

        // A file that carries key bytes anyway gives none to the reader.
        QByteArray forged = StoreDrive(*drive);
        forged.replace(kDriveBytes + kApfsKeyOffset, kApfsKeyBytes, QByteArray(kApfsKeyBytes, 'K'));
        forged.replace(kDriveBytes + 557, 152, QByteArray(152, 'C'));
        Drive *loaded = Load(forged);
        QVERIFY(loaded);
        const QByteArray loadedBytes = Masked(*loaded->Volume(), {});
        QVERIFY(ZeroRange(loadedBytes, kApfsKeyOffset, kApfsKeyOffset + kApfsKeyBytes));
        QVERIFY(ZeroRange(loadedBytes, 557, 709));
        FreeDrive(loaded);
        FreeDrive(drive);
    }

    void fullImagePathHasNoTerminator()
    {
        Drive *drive = NewDrive(DriveKindDiskImage);
        QString path = QStringLiteral("/media/backup/");
        while (path.size() < 260)
            path.append(QLatin1Char('a' + path.size() % 26));
        path.replace(259, 1, QStringLiteral("g"));
        drive->SetImagePath(path + QStringLiteral("ignored"));
        QCOMPARE(drive->ImagePathBytes, 520u);
        const QByteArray stored = StoreDrive(*drive);
        QCOMPARE(ReadLittleEndian32(stored.constData() + 956), 520u);
        QCOMPARE(stored.mid(538, 2), QByteArray("g\0", 2));
        Drive *loaded = Load(stored);
        QVERIFY(loaded);
        QCOMPARE(loaded->GetImagePath(), path);
        FreeDrive(loaded);
        FreeDrive(drive);
    }

    void diskWithoutIdentity()
    {
        Drive *drive = NewDrive(DriveKindFixedDisk);
        drive->Disk()->DriveNumber = 0x80;
        const QByteArray stored = StoreDrive(*drive);
        QCOMPARE(stored.size(), kDriveBytes + kDiskRecordBytes + kDiskIdentityBytes);
        QVERIFY(ZeroRange(stored, kDriveBytes + kDiskRecordBytes, stored.size()));
        Drive *loaded = Load(stored);
        QVERIFY(loaded && loaded->Disk());
        QVERIFY(loaded->Disk()->Identity == nullptr);
        QCOMPARE(loaded->Disk()->DriveNumber, quint8(0x80));
        FreeDrive(loaded);
        FreeDrive(drive);
    }

    // 8-bit fields are written as UTF-8; older files in a Windows code page read as Latin-1.
    void eightBitTexts()
    {
        DiskIdentity identity{};
        identity.SetModel(QStringLiteral("Café drive"));
        QCOMPARE(QByteArray(identity.Model), QByteArray("Caf\xc3\xa9 drive"));
        QCOMPARE(identity.GetModel(), QStringLiteral("Café drive"));
        std::memcpy(identity.Serial, "SN\xe9\xb5", 5);
        QCOMPARE(identity.GetSerial(), QStringLiteral("SN\u00e9\u00b5"));
        // The firmware field keeps at most 8 bytes and never half a character.
        identity.SetFirmware(QStringLiteral("ABCDEFGé"));
        QCOMPARE(QByteArray(identity.Firmware), QByteArray("ABCDEFG"));
        QCOMPARE(identity.Firmware[8], '\0');
    }

    void loadRejectsDamagedInput_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");

        Drive *disk = FullDrive(DriveKindFixedDisk);
        const QByteArray storedDisk = StoreDrive(*disk);
        FreeDrive(disk);
        Drive *volume = FullDrive(DriveKindRebuiltPartition);
        const QByteArray storedVolume = StoreDrive(*volume);
        FreeDrive(volume);

        QTest::newRow("empty") << QByteArray() << "node";
        QTest::newRow("half a node") << storedDisk.left(500) << "node";
        QTest::newRow("node only") << storedDisk.left(kDriveBytes) << "disk record";
        QTest::newRow("identity cut") << storedDisk.left(kDriveBytes + kDiskRecordBytes + 100) << "disk record";
        QTest::newRow("SMART record cut") << storedDisk.left(storedDisk.size() - 1) << "SMART";
        QTest::newRow("volume cut") << storedVolume.left(kDriveBytes + 708) << "volume record";
        QTest::newRow("FAT copies cut") << storedVolume.left(storedVolume.size() - 2) << "FAT-copy";

        QByteArray count = storedVolume;
        PutLe32(count, kDriveBytes + 330, 0x40000001);
        QTest::newRow("FAT copy count too large") << count << "FAT-copy";

        QByteArray smartCount = storedDisk;
        smartCount[kDriveBytes + kDiskRecordBytes + 291] = char(3);
        QTest::newRow("SMART count too large") << smartCount << "SMART";

        QByteArray orphan = storedDisk.left(kDriveBytes + kDiskRecordBytes + kDiskIdentityBytes);
        orphan.replace(kDriveBytes + kDiskRecordBytes, kDiskIdentityBytes, QByteArray(kDiskIdentityBytes, '\0'));
        orphan[kDriveBytes + kDiskRecordBytes + 291] = char(1);
        orphan.append(QByteArray(kSmartAttributeRecordBytes, 'x'));
        // All-zero identity except its count: not an empty identity, so it loads.
        QTest::newRow("identity of a count only") << orphan << QString();

        for (int kind : {11, 12, 20, 21, 28, 255}) {
            QByteArray unknown = storedVolume;
            unknown[11] = char(kind);
            QTest::newRow(qPrintable(QStringLiteral("kind %1").arg(kind))) << unknown << "kind";
        }
        const struct
        {
            int at;
            quint32 value;
            const char *name;
        } lengths[] = {{956, 522, "image path 522"},
                       {956, 7, "image path odd"},
                       {960, 130, "display name 130"},
                       {964, 0xFFFFFFFF, "date text huge"}};
        for (const auto &l : lengths) {
            QByteArray bad = storedVolume;
            PutLe32(bad, l.at, l.value);
            QTest::newRow(l.name) << bad << "length";
        }
    }

    void loadRejectsDamagedInput()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        QString error;
        qsizetype consumed = -1;
        Drive *drive = Load(bytes, &consumed, &error);
        if (reason.isEmpty()) {
            QVERIFY2(drive, qPrintable(error));
            FreeDrive(drive);
            return;
        }
        QVERIFY(drive == nullptr);
        QVERIFY2(error.contains(reason), qPrintable(error));
        QCOMPARE(consumed, qsizetype(-1));
    }

    void imageTrailerRecords()
    {
        Drive *disk = FullDrive(DriveKindDiskImage);
        QByteArray trailer;
        AppendStoredDiskRecord(trailer, *disk->Disk());
        QCOMPARE(trailer.size(), kDiskRecordBytes + kDiskIdentityBytes);
        QVERIFY(LoadStoredDiskRecord(trailer.constData(), trailer.size() - 1) == nullptr);
        DiskRecord *record = LoadStoredDiskRecord(trailer.constData(), trailer.size());
        QVERIFY(record && record->Identity);
        QCOMPARE(record->Identity->GetModel(), QStringLiteral("ST1000DM003"));
        QVERIFY(record->Identity->SmartAttributes == nullptr);
        QCOMPARE(int(record->Identity->SmartAttributeCount), 0);
        delete record->Identity;
        delete record;
        FreeDrive(disk);

        Drive *volume = FullDrive(DriveKindVolumeImage);
        trailer.clear();
        AppendStoredVolumeRecord(trailer, *volume->Volume());
        QCOMPARE(trailer.size(), kVolumeRecordBytes);
        VolumeRecord *v = LoadStoredVolumeRecord(trailer.constData(), trailer.size());
        QVERIFY(v && !v->FatCopies && v->FatCopyCount == 0);
        QCOMPARE(v->StartSector, volume->Volume()->StartSector);
        delete v;
        FreeDrive(volume);
    }

    // Freeing follows ownership and leaves no pointer to freed nodes behind.
    void freeingClearsSelection()
    {
        static int released;
        released = 0;
        SetBitLockerContextReleaser([](VolumeRecord &volume) {
            QCOMPARE(volume.BitLockerContext[0], quint8(0xAB));
            ++released;
        });
        Drive *a = FullDrive(DriveKindFixedDisk);
        Drive *b = FullDrive(DriveKindVolume);
        b->Volume()->BitLockerContext[0] = 0xAB;
        Drive *c = FullDrive(DriveKindMacPartition);
        c->Volume()->BitLocker = 0;
        a->Next = b;
        b->Next = c;
        gApp.DriveList = a;
        gApp.DriveListTail = c;
        gApp.SelectedDrive = b;
        FreeGlobalDriveList();
        QVERIFY(!gApp.DriveList && !gApp.DriveListTail && !gApp.SelectedDrive);
        QCOMPARE(released, 1);

        Drive *page = NewDrive(DriveKindImageVolume);
        gApp.SelectedDrive = page;
        FreeDrive(page);
        QVERIFY(gApp.SelectedDrive == nullptr);
    }

    void storedListReadsBackInOrder()
    {
        QByteArray file;
        for (int kind : {0, 1, 26, 9})
        {
            Drive *d = FullDrive(quint8(kind));
            d->Id = quint16(300 + kind);
            AppendStoredDrive(file, *d);
            FreeDrive(d);
        }
        qsizetype at = 0;
        QList<int> ids;
        while (at < file.size()) {
            qsizetype used = 0;
            Drive *d = LoadStoredDrive(file.constData() + at, file.size() - at, &used, nullptr);
            QVERIFY(d);
            ids << d->Id;
            at += used;
            FreeDrive(d);
        }
        QCOMPARE(ids, (QList<int>{300, 301, 326, 309}));
    }
};

QTEST_GUILESS_MAIN(TestDriveRecords)
#include "tst_drive_records.moc"
