// Restore of the exFAT reader from a scan-information header: the fields
// round-trip through the writer, damaged headers are refused without
// changing the reader, the source must be present again, and a FAT copy
// handed over by the loader serves the chain walks.
#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "fs/fat/CexFAT.h"
#include "fs/fat/ExFatScanInfo.h"

#include "FakePlatform.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <functional>
#include <vector>

namespace {

// Baseline that the other cases vary. Its numbers agree with each other and leave no slack: 15872
// clusters of 8 sectors from sector 4096 end at 4096 + 126976 = 131072, exactly volumeLength.
// Raising one of them alone can make the header invalid, so change them together.
ExFatScanInfoHeader GoodFields(const QString &path)
{
    ExFatScanInfoHeader h;
    h.driveNumber = 255;
    h.fatLength = 128;
    h.rootCluster = 5;
    h.heapStart = 4096;
    h.sectorUnits = 1;
    h.volumeFormat = 3;
    h.fatOffset = 2048;
    h.sectorsPerCluster = 8;
    h.imageMode = 1;
    h.volumeStart = 0;
    // Inclusive last sector, hence one less than volumeLength when the volume starts at 0.
    h.volumeEnd = 131071;
    h.volumeLength = 131072;
    h.clusterCount = 15872;
    h.ntfsRemnantCluster = 8;
    SetUtf16FieldText(h.source.sourcePath, 255, path);
    h.source.driveKind = DriveKindVolumeImage;
    return h;
}

// A disk file of 4096 sectors holding at sector 64 nothing, an exFAT boot
// sector with the layout of GoodFields (or `clusterCount` clusters), or only
// the FAT at its offset (both boot regions gone).
QString WriteDisk(const QString &path, const QString &content, quint32 clusterCount = 15872)
{
    // 2 MiB, far shorter than the 131072 sectors the boot sector claims. The start of the FAT at
    // sector 64 + 2048 = 2112 still lies inside the file, while the cluster heap at 64 + 4096 =
    // 4160 lies beyond its end. Content other than the two names tested below leaves the disk all
    // zero.
    std::vector<uchar> bytes(4096 * 512, 0);
    uchar *boot = bytes.data() + 64 * 512;
    if (content == QLatin1String("exfat")) {
        std::memcpy(boot + 3, "EXFAT   ", 8);
        // Only these fields are filled; FAT length and heap offset stay zero, so a restore has to
        // recognise the volume without them. They must match GoodFields, apart from a cluster
        // count the caller changes on purpose.
        WriteLittleEndian64(boot + 0x48, 131072);
        WriteLittleEndian32(boot + 0x50, 2048);
        WriteLittleEndian32(boot + 0x5C, clusterCount);
        WriteLittleEndian32(boot + 0x60, 5);
        boot[510] = 0x55;
        boot[511] = 0xAA;
    } else if (content == QLatin1String("fat only")) {
        std::memcpy(bytes.data() + (64 + 2048) * 512, "\xF8\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8);
    }
    QFile file(path);
    const auto size = qint64(bytes.size());
    // A short write counts as failure too; the empty path returned then is what the caller checks
    // for.
    if (!file.open(QIODevice::WriteOnly) || file.write(reinterpret_cast<const char *>(bytes.data()), size) != size)
        return QString();
    return path;
}

// Encodes through the real writer, so the damaged rows are well-formed bytes with bad values and
// the refusal has to come from the reading side.
QByteArray Header(const ExFatScanInfoHeader &h)
{
    QByteArray bytes;
    StoreExFatScanInfoHeader(bytes, h);
    return bytes;
}

} // namespace

// The cases share no members. What they have in common is the global gApp.SendHintOfDrive, which a
// case using it sets to a lambda over its own local string and clears again.
class TstExFatRestore : public QObject
{
    Q_OBJECT
private slots:
    void roundTrip();
    void damaged_data();
    void damaged();
    void sourcePresence();
    void adoptedFatCopy();
    void anonymousDiskByItsVolume_data();
    void anonymousDiskByItsVolume();
};

void TstExFatRestore::roundTrip()
{
    const ExFatScanInfoHeader h = GoodFields(QStringLiteral("/images/card.img"));
    ExFatScanInfoHeader back;
    QString error;
    QVERIFY2(ParseExFatScanInfoHeader(Header(h).constData(), kScanInfoHeaderBytes, back, &error), qPrintable(error));
    QCOMPARE(back.heapStart, h.heapStart);
    QCOMPARE(back.clusterCount, h.clusterCount);
    QCOMPARE(back.sectorsPerCluster, h.sectorsPerCluster);
    QCOMPARE(back.volumeEnd, h.volumeEnd);
    QCOMPARE(back.ntfsRemnantCluster, h.ntfsRemnantCluster);
    QCOMPARE(Utf16FieldText(back.source.sourcePath, 260), QStringLiteral("/images/card.img"));
}

void TstExFatRestore::damaged_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<int>("size");
    const ExFatScanInfoHeader good = GoodFields(QStringLiteral("/x.img"));
    // Starts from a fresh copy of the good header for each row, so that a refusal can be traced to
    // the change made here and not to an earlier row.
    auto row = [&](const char *name, const std::function<void(ExFatScanInfoHeader &)> &change) {
        ExFatScanInfoHeader h = good;
        change(h);
        QTest::newRow(name) << Header(h) << kScanInfoHeaderBytes;
    };
    // The buffer is passed whole; only the stated size is too small.
    QTest::newRow("short") << Header(good) << 2000;
    row("sector units 3", [](ExFatScanInfoHeader &h) { h.sectorUnits = 3; });
    row("sectors per cluster 0", [](ExFatScanInfoHeader &h) { h.sectorsPerCluster = 0; });
    // Not zero, but not a power of two either.
    row("sectors per cluster 12", [](ExFatScanInfoHeader &h) { h.sectorsPerCluster = 12; });
    // Both fields have to change: 32768 sectors of 512 bytes are only 16 MiB, with 8 units to a
    // sector they make 128 MiB.
    row("cluster over 32 MiB", [](ExFatScanInfoHeader &h) { h.sectorsPerCluster = 32768; h.sectorUnits = 8; });
    row("FAT state 1", [](ExFatScanInfoHeader &h) { h.fatState = 1; });
    row("image mode 2", [](ExFatScanInfoHeader &h) { h.imageMode = 2; });
    row("negative start", [](ExFatScanInfoHeader &h) { h.volumeStart = -1; });
    row("end before start", [](ExFatScanInfoHeader &h) { h.volumeStart = 10; h.volumeEnd = 5; });
    // Needs 64-bit arithmetic to be caught: 0xFFFFFFFF * 8 cut to 32 bits is 0xFFFFFFF8, and
    // adding 4096 wraps to 4088, which would seem to fit.
    row("heap past the volume", [](ExFatScanInfoHeader &h) { h.clusterCount = 0xFFFFFFFF; });
    // The same trap for the FAT: 2048 + 0xFFFFFFF0 wraps to 2032 in 32 bits, well inside the
    // volume.
    row("FAT past the volume", [](ExFatScanInfoHeader &h) { h.fatLength = 0xFFFFFFF0; });
    row("unknown drive kind", [](ExFatScanInfoHeader &h) { h.source.driveKind = 11; });
    // Fills the whole array, leaving no zero for a text read to stop at.
    row("source path not terminated", [](ExFatScanInfoHeader &h) {
        for (char16_t &c : h.source.sourcePath)
            c = u'a';
    });
}

void TstExFatRestore::damaged()
{
    QFETCH(QByteArray, header);
    QFETCH(int, size);
    CexFAT reader;
    // A marker that differs from the 4096 in the header, so a restore that stores fields before it
    // has checked them all shows up below.
    reader.HeapStart = 77;
    QString hint;
    gApp.SendHintOfDrive = [&hint](const QString &text) { hint = text; };
    QVERIFY(!reader.RestoreFromScanInfo(header.constData(), size));
    // Cleared before the checks, since a failing one returns at once and would leave the global
    // hook pointing at a dead local.
    gApp.SendHintOfDrive = nullptr;
    QCOMPARE(reader.HeapStart, 77u);
    QVERIFY(!hint.isEmpty());
}

void TstExFatRestore::sourcePresence()
{
    QTemporaryDir dir;
    const QString present = dir.filePath(QStringLiteral("card.img"));
    QFile f(present);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // One byte is enough: for an image source the restore succeeds on the file being there, not on
    // its content.
    f.write("x");
    f.close();
    QString hint;
    gApp.SendHintOfDrive = [&hint](const QString &text) { hint = text; };

    CexFAT reader;
    QByteArray header = Header(GoodFields(present));
    QVERIFY(reader.RestoreFromScanInfo(header.constData(), header.size()));
    QCOMPARE(reader.HeapStart, 4096u);
    QCOMPARE(reader.SectorsPerCluster, 8u);
    QCOMPARE(reader.ImagePathText(), present);
    QVERIFY(hint.isEmpty());

    const QString missing = dir.filePath(QStringLiteral("gone.img"));
    header = Header(GoodFields(missing));
    QVERIFY(!reader.RestoreFromScanInfo(header.constData(), header.size()));
    // The hint names the absent source by its full path.
    QCOMPARE(hint, missing);
    gApp.SendHintOfDrive = nullptr;
}

void TstExFatRestore::adoptedFatCopy()
{
    CexFAT reader;
    // Set by hand because no header is restored here.
    reader.ClusterCount = 100;
    reader.SectorsPerCluster = 8;
    char entries[512] = {};
    // Entries are 4 bytes, indexed by cluster: entry 10 at byte 40 leads to 12, and entry 12 at
    // byte 48 ends the chain.
    WriteLittleEndian32(entries + 4 * 10, 12);
    WriteLittleEndian32(entries + 4 * 12, 0xFFFFFFFF);
    const QByteArray fat(entries, sizeof entries);
    QVERIFY(reader.AdoptFatCopy(fat));
    const auto chain = reader.GetClusterChain(10);
    // The extra parentheses keep the preprocessor from splitting the braced list at its comma.
    QCOMPARE(QVector<quint32>(chain.begin(), chain.end()), (QVector<quint32>{10, 12}));
    QCOMPARE(reader.FatCopyBytes(), fat);
    reader.ResetScanData();
    QCOMPARE(int(reader.GetClusterChain(10).size()), 1); // no copy: the first cluster only
}

// Disks without model and serial (loop devices, virtual disks) all match a
// scan saved from such a disk: the one that holds the saved volume is read,
// wherever it stands in the list, and none when none holds it.
void TstExFatRestore::anonymousDiskByItsVolume_data()
{
    QTest::addColumn<QStringList>("disks"); // contents of disks 1, 2, ...
    QTest::addColumn<int>("driveNumber");   // 0: not found
    QTest::newRow("a blank disk first") << QStringList{"blank", "exfat"} << 0x82;
    QTest::newRow("an exFAT volume of another size first") << QStringList{"other", "exfat"} << 0x82;
    QTest::newRow("the volume first") << QStringList{"exfat", "other"} << 0x81;
    QTest::newRow("boot regions gone: the FAT where it was") << QStringList{"blank", "fat only"} << 0x82;
    QTest::newRow("only other disks") << QStringList{"blank", "other"} << 0;
}

void TstExFatRestore::anonymousDiskByItsVolume()
{
    QFETCH(QStringList, disks);
    QFETCH(int, driveNumber);
    QTemporaryDir dir;
    QString hint;
    gApp.SendHintOfDrive = [&hint](const QString &text) { hint = text; };
    fakes::FakeDiskEnumerator enumerator;
    for (int i = 0; i < disks.size(); ++i) {
        const bool other = disks[i] == QLatin1String("other");
        // The "other" disk has the same boot sector except for 7000 clusters instead of 15872, so
        // the cluster count alone has to tell the two apart.
        const QString node = WriteDisk(dir.filePath(QStringLiteral("anon%1.img").arg(i + 1)),
                                       other ? QStringLiteral("exfat") : disks[i], other ? 7000 : 15872);
        QVERIFY(!node.isEmpty());
        // Keys start at 1 and show up in the expected drive numbers as 0x80 + key: the second disk
        // is 0x82.
        enumerator.nodes.insert(i + 1, node);
    }
    platform::ScopedDisks scoped(&enumerator);

    ExFatScanInfoHeader fields = GoodFields(QString());
    fields.source.driveKind = DriveKindVolume;
    // Matches none of the listed disks, which begin at 0x81, so the stored number cannot give the
    // answer.
    fields.driveNumber = 0x80;
    fields.imageMode = 0;
    // Sectors are counted from the start of the disk here, so both bounds move by the 64 at which
    // WriteDisk puts the volume.
    fields.volumeStart = 64;
    fields.volumeEnd = 64 + 131071;
    CexFAT reader;
    const QByteArray header = Header(fields);
    QCOMPARE(reader.RestoreFromScanInfo(header.constData(), header.size()), driveNumber != 0);
    gApp.SendHintOfDrive = nullptr;
    // A source with neither path nor model has no name to report, so the hint falls back to a
    // fixed text.
    if (driveNumber)
        QCOMPARE(int(reader.DriveNumber), driveNumber);
    else
        QCOMPARE(hint, QStringLiteral("(Untitled Disk)"));
}

QTEST_GUILESS_MAIN(TstExFatRestore)
#include "tst_exfat_restore.moc"
