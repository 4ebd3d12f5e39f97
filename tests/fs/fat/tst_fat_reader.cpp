// The FAT reader's geometry, FAT choice, chains and reads, against volumes
// made by mkfs.vfat and mtools and read by The Sleuth Kit.
#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "disk/SectorEngines.h"
#include "fs/fat/DosPartition.h"
#include "signatures/engine/RawFileSys.h"
#include "signatures/engine/VideoRecords.h"
#include "MemoryDisk.h"
#include "TestPaths.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <vector>

namespace {

// Runs a tool to its end with no time limit and returns its standard output alone; the exit code
// is not looked at. A tool that cannot start gives an empty array, which the parsers below turn
// into zeros or empty strings, so tests check a parsed value before relying on the rest.
QByteArray Run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(-1);
    return p.readAllStandardOutput();
}

// The layout of a volume as fsstat reports it. The positions and sizes count sectors of the
// volume's own size, not 512-byte units: on a volume with 4096-byte sectors, spc 1 means a
// 4096-byte cluster.
struct Oracle
{
    qint64 reserved = 0, fatSize = 0, clusterArea = 0, spc = 0, sectorBytes = 0;
    QString type;
};

Oracle Fsstat(const QString &image)
{
    const QString text = QString::fromLocal8Bit(Run(QStringLiteral("fsstat"), {image}));
    Oracle o;
    // Returns the wanted group of the first match, or an empty string. An empty string converts to
    // 0, so a field fsstat did not print ends up as 0 instead of stopping the parse.
    auto grab = [&](const char *pattern, int group = 1) {
        const auto m = QRegularExpression(QLatin1String(pattern)).match(text);
        return m.hasMatch() ? m.captured(group) : QString();
    };
    o.type = grab(R"(File System Type: (FAT\d+))");
    // FAT 0 begins directly after the reserved sectors, so its first sector number equals their
    // count.
    o.reserved = grab(R"(\* FAT 0: (\d+) - (\d+))").toLongLong();
    // The printed range includes both ends, hence the + 1: a FAT listed as 4 - 67 has 67 - 4 + 1 =
    // 64 sectors.
    o.fatSize = grab(R"(\* FAT 0: (\d+) - (\d+))", 2).toLongLong() - o.reserved + 1;
    o.clusterArea = grab(R"(\* Cluster Area: (\d+))").toLongLong();
    o.sectorBytes = grab(R"(Sector Size: (\d+))").toLongLong();
    // fsstat gives the cluster size in bytes; 2048 bytes over 512-byte sectors makes 4. The test
    // for zero avoids a division by zero when the output could not be parsed, and leaves spc at 0
    // as the sign of that.
    o.spc = o.sectorBytes ? grab(R"(Cluster Size: (\d+))").toLongLong() / o.sectorBytes : 0;
    return o;
}

// The file's inode by its path (fls -r -p).
QString Inode(const QString &image, const QString &path)
{
    const QStringList lines =
        QString::fromLocal8Bit(Run(QStringLiteral("fls"), {QStringLiteral("-r"), QStringLiteral("-p"), image}))
            .split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        // An fls line is the type, an optional asterisk for a deleted entry, the inode number, a
        // colon, a tab and the path. The whole path is compared, so d3/f3.bin must be given with
        // its folder. The first matching line wins.
        const auto m = QRegularExpression(QStringLiteral(R"(^\S+ \*?\s*(\d+):\t(.*)$)")).match(line);
        if (m.hasMatch() && m.captured(2) == path)
            return m.captured(1);
    }
    return QString();
}

// istat's sector list turned into clusters, and the file size.
std::vector<quint32> OracleClusters(const QString &image, const QString &inode, const Oracle &o, qint64 *size)
{
    const QString text = QString::fromLocal8Bit(Run(QStringLiteral("istat"), {image, inode}));
    *size = QRegularExpression(QStringLiteral(R"(Size: (\d+))")).match(text).captured(1).toLongLong();
    std::vector<quint32> clusters;
    // The 8 is the length of "Sectors:", so splitting starts with the first number. Runs of blanks
    // and line ends separate the numbers alike.
    const QStringList sectors =
        text.mid(text.indexOf(QLatin1String("Sectors:")) + 8).split(QRegularExpression(QStringLiteral("\\s+")),
                                                                    Qt::SkipEmptyParts);
    for (const QString &s : sectors) {
        bool number = false;
        s.toLongLong(&number);
        // The list ends at the first word that is not a number, so text after it cannot add
        // clusters.
        if (!number)
            break;
        if (s.toLongLong() == 0) // istat pads the last cluster's unused sectors with 0
            continue;
        // The cluster area begins with cluster 2. With the area at sector 164 and 4 sectors per
        // cluster, sectors 164 to 167 give cluster 2 and sector 168 gives (168 - 164) / 4 + 2 = 3.
        const quint32 c = quint32((s.toLongLong() - o.clusterArea) / o.spc + 2);
        // The sectors of one cluster follow each other and collapse into one entry. Only
        // neighbours are compared, so the order of a fragmented file is kept as istat lists it.
        if (clusters.empty() || clusters.back() != c)
            clusters.push_back(c);
    }
    return clusters;
}

// `bytes` by reference: it is read after the chain builder has filled it.
std::vector<quint32> ChainVector(quint32 *chain, const quint32 &bytes)
{
    // The length is in bytes at 4 per cluster number. C++ leaves open which argument of a call is
    // evaluated first, so a length passed by value could be copied before the chain builder sets
    // it. A null chain with length 0 gives an empty vector.
    std::vector<quint32> v(chain, chain + bytes / 4);
    // The chain is an array the caller must free; this helper takes it over, so the pointer must
    // not be used after the call.
    delete[] chain;
    return v;
}

// Records what the alternate read path asks of the forensic image reader and
// of BitLocker decryption.
class RecordingEngines final : public SectorEngines
{
public:
    // Set by the test to choose whether a forensic image counts as loaded. The last* fields start
    // at values that the tests do not expect, so a read that never arrives here shows up in the
    // comparisons.
    bool imageLoaded = false;
    qint64 lastLba = -1;
    qint64 lastOffset = -1;
    quint32 lastBytes = 0;
    quint32 lastUnits = 0;
    bool IsImageLoaded() override { return imageLoaded; }
    quint32 ForensicReadSectors(const QString &, qint64 lba, void *buffer, quint32 bytes) override
    {
        lastLba = lba;
        lastBytes = bytes;
        // Each engine fills the buffer with its own byte, 0xEE here and 0xB1 for BitLocker, so the
        // test can tell from the data which one served the read and how far it filled the buffer.
        std::memset(buffer, 0xEE, bytes);
        return 1;
    }
    quint32 BitLockerReadSectors(quint32 units, void *, void *buffer, quint32 bytes, qint64 offset, int decrypt,
                                 const platform::RawDevice &device) override
    {
        lastUnits = units;
        lastOffset = offset;
        lastBytes = bytes;
        std::memset(buffer, 0xB1, bytes);
        // Succeeds only when decryption is asked for and the device is open, so a caller that
        // passes a closed device or another mode gets a failed read.
        return decrypt == 1 && device.IsOpen() ? 1 : 0;
    }
};

} // namespace

// One reader and the program-wide gApp state serve all tests. Each test therefore starts with
// ResetScanData and InitScanState, directly or through SelectVolumeImage, and must not count on
// what an earlier one left in the reader or in the drive list.
class TestFatReader : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Obtained from EnsureFatReader and given up through DeleteFatReader, which also clears
    // gApp.FatReader; the test class itself never deletes it.
    CDosPartition *m_reader = nullptr;

    QString Image(const QString &name) const { return m_dir.filePath(name); }

    // Selects the image as a volume image (kind 7) whose record names a start
    // sector far inside it: a volume image is read from its first byte.
    void SelectVolumeImage(const QString &path, quint32 units, quint8 driveNumber = 255,
                           qint64 sectors = -1, quint8 kind = DriveKindVolumeImage)
    {
        // The old drives go first, then the new one becomes head, tail and selection of a list of
        // one. The record has to be complete before ConnectRawFileSysSignals, since that call
        // prepares the reader from the selected drive.
        FreeGlobalDriveList();
        Drive *drive = NewDrive(kind);
        VolumeRecord *v = drive->Volume();
        v->SectorUnits = units;
        // A negative count means "take it from the file size", in sectors of the source's size: 32
        // MiB gives 65536 sectors for units 1 and 8192 for units 8. Tests that need a volume
        // larger than its file pass the count themselves. qMax keeps units 0 from dividing by
        // zero.
        v->SectorCount = sectors >= 0 ? sectors : QFileInfo(path).size() / (qMax(units, 1u) * 512);
        // Only the volume image gets the misleading start. Other kinds, such as the rebuilt
        // partition, start at 0, so their sectors also match the file from its first byte.
        v->StartSector = kind == DriveKindVolumeImage ? 2048 : 0;
        v->EndSector = v->StartSector + v->SectorCount;
        v->DriveNumber = driveNumber;
        v->FileSysKind = FileSysFat;
        drive->SetImagePath(path);
        gApp.DriveList = gApp.DriveListTail = gApp.SelectedDrive = drive;
        // The reset drops the FAT and the signature engine of the previous test before the state
        // is set up anew; connecting comes last because it fills in that fresh state from the
        // drive.
        m_reader->ResetScanData();
        m_reader->InitScanState();
        // A failed QVERIFY returns from this helper only. The calling test is marked as failed,
        // but its next lines still run.
        QVERIFY(m_reader->ConnectRawFileSysSignals(true));
    }

    QString CopyImage(const QString &from, const QString &to)
    {
        // QFile::copy refuses to overwrite, and data rows reuse the same target name, so the copy
        // of the previous row has to go first. Tests alter only such copies, which keeps the
        // images from the script intact for the others. An empty result means the copy failed.
        QFile::remove(Image(to));
        if (!QFile::copy(Image(from), Image(to)))
            return QString();
        return Image(to);
    }

    static void Poke(const QString &path, qint64 offset, const QByteArray &bytes)
    {
        // ReadWrite keeps the existing contents; WriteOnly would cut the image to nothing before
        // the few bytes are written.
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.seek(offset));
        QCOMPARE(f.write(bytes), qint64(bytes.size()));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QProcess p;
        // The script writes all images into the temporary directory once; every test that names an
        // image depends on this step. Its error output becomes the failure message when it exits
        // with another code than 0.
        p.start(QStringLiteral("bash"), {FixtureScript(QStringLiteral("make_fat_images.sh")), m_dir.path()});
        QVERIFY(p.waitForFinished(-1));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
        m_reader = EnsureFatReader();
        QCOMPARE(gApp.FatReader, m_reader);
    }

    void cleanupTestCase()
    {
        // The drive list is emptied while the reader still exists; only then is the reader
        // deleted.
        FreeGlobalDriveList();
        DeleteFatReader();
        QVERIFY(!gApp.FatReader);
    }

    // Geometry from the boot sector (or its backup) agrees with fsstat, and
    // the data area begins where fsstat's cluster area does.
    void geometry_data()
    {
        // units is the sector size in steps of 512 bytes, so 8 stands for 4096. oracle differs
        // from image only where the boot sector was zeroed: the expected numbers then come from
        // the intact volume.
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("oracle");
        QTest::addColumn<quint32>("units");
        QTest::addColumn<int>("kind");
        QTest::newRow("FAT12, 12-sector FAT") << "fat12.img" << "fat12.img" << 1u << int(FatKind12);
        QTest::newRow("FAT16") << "fat16.img" << "fat16.img" << 1u << int(FatKind16);
        QTest::newRow("FAT32") << "fat32.img" << "fat32.img" << 1u << int(FatKind32);
        QTest::newRow("FAT16, 4096-byte sectors, 4-sector FAT") << "fat16_4k.img" << "fat16_4k.img" << 8u
                                                                << int(FatKind16);
        QTest::newRow("FAT16 with one FAT") << "fat16_1fat.img" << "fat16_1fat.img" << 1u << int(FatKind16);
        QTest::newRow("FAT32, boot sector zeroed: backup") << "fat32_noboot.img" << "fat32.img" << 1u
                                                           << int(FatKind32);
    }

    void geometry()
    {
        QFETCH(QString, image);
        QFETCH(QString, oracle);
        QFETCH(quint32, units);
        QFETCH(int, kind);
        const Oracle o = Fsstat(Image(oracle));
        // A missing tool or unreadable output leaves the oracle all zero; stopping here gives a
        // clear failure instead of a row of confusing mismatches.
        QVERIFY(o.spc > 0);
        SelectVolumeImage(Image(image), units);
        QVERIFY(m_reader->LoadBootSectorGeometry());
        QCOMPARE(int(m_reader->FatKind), kind);
        // Ties the reader's kind numbers 0, 1 and 2 to fsstat's names FAT12, FAT16 and FAT32, so
        // the expected kind in the row is itself checked against the tool.
        QCOMPARE(o.type, QStringLiteral("FAT%1").arg(kind == 0 ? 12 : kind == 1 ? 16 : 32));
        QCOMPARE(qint64(m_reader->SectorBytes()), o.sectorBytes);
        QCOMPARE(qint64(m_reader->SectorsPerCluster), o.spc);
        QCOMPARE(qint64(m_reader->ReservedSectors), o.reserved);
        QCOMPARE(qint64(m_reader->FatSize), o.fatSize);
        // Cluster 2 is the first data cluster. Its sector depends on the reserved sectors, the FAT
        // copies and the root directory together, so an error in one of them shows here even if
        // the single fields look right.
        QCOMPARE(m_reader->ClusterToSector(2), o.clusterArea);
        QCOMPARE(int(m_reader->FatGeometrySource), int(FatFromFirstCopy));
        QVERIFY(m_reader->FatImage);
        QVERIFY(m_reader->ClusterLimit > 2);
    }

    // FollowFatChain returns istat's clusters, and the file read along the
    // chain equals icat's bytes.
    void chains_data()
    {
        QTest::addColumn<QString>("image");
        QTest::addColumn<quint32>("units");
        QTest::addColumn<QString>("path");
        // Five images times three files make fifteen rows. The sector units follow from the "4k"
        // in the image name, so a new image with 4096-byte sectors must carry it too.
        for (const char *img : {"fat12.img", "fat16.img", "fat32.img", "fat16_4k.img", "fat16_1fat.img"}) {
            const quint32 units = QByteArray(img).contains("4k") ? 8 : 1;
            for (const char *path : {"small.bin", "frag.bin", "d3/f3.bin"})
                QTest::addRow("%s %s", img, path) << QString::fromLatin1(img) << units << QString::fromLatin1(path);
        }
    }

    void chains()
    {
        QFETCH(QString, image);
        QFETCH(quint32, units);
        QFETCH(QString, path);
        const Oracle o = Fsstat(Image(image));
        const QString inode = Inode(Image(image), path);
        QVERIFY(!inode.isEmpty());
        qint64 size = 0;
        const std::vector<quint32> expected = OracleClusters(Image(image), inode, o, &size);
        QVERIFY(!expected.empty());
        // Without a gap in frag.bin, a reader that ignores the FAT and simply counts upwards would
        // pass. The search looks for a neighbour pair that is not a and a + 1, and the test fails
        // if there is none.
        if (path == QLatin1String("frag.bin"))
            QVERIFY2(std::adjacent_find(expected.begin(), expected.end(),
                                        [](quint32 a, quint32 b) { return b != a + 1; })
                         != expected.end(),
                     "frag.bin is not fragmented");

        SelectVolumeImage(Image(image), units);
        QVERIFY(m_reader->LoadBootSectorGeometry());
        quint32 bytes = 0;
        // Here false and 0 mean no size limit, so the chain runs to the end mark in the FAT and
        // must match istat entry by entry, order included.
        const std::vector<quint32> chain =
            ChainVector(m_reader->FollowFatChain(ClusterNumber(expected[0]), &bytes, false, 0), bytes);
        // Compared by hand so that a failure prints both lists, the reader's chain first and
        // istat's second.
        if (chain != expected) {
            QStringList a, b;
            for (quint32 c : chain) a << QString::number(c);
            for (quint32 c : expected) b << QString::number(c);
            QFAIL(qPrintable(a.join(u' ') + QStringLiteral(" / ") + b.join(u' ')));
        }
        // The size limit stops after the clusters the size needs.
        quint32 limitedBytes = 0;
        // One byte needs one cluster, so the chain must stop after its first entry although the
        // FAT goes on.
        const std::vector<quint32> limited =
            ChainVector(m_reader->FollowFatChain(ClusterNumber(expected[0]), &limitedBytes, true, 1), limitedBytes);
        QCOMPARE(limited, std::vector<quint32>{expected[0]});

        QByteArray data;
        // Clusters are read whole, from their sector 0, so the buffer must hold sectors per
        // cluster times the reader's sector size.
        const int clusterBytes = int(m_reader->SectorsPerCluster * m_reader->SectorBytes());
        for (quint32 c : chain) {
            QByteArray cluster(clusterBytes, 0);
            QVERIFY(m_reader->ReadClusterSectors(c, 0, cluster.data(), m_reader->SectorsPerCluster));
            data += cluster;
        }
        // The last cluster holds more than the file does. A file of 5000 bytes in 2048-byte
        // clusters is read as 3 * 2048 = 6144 bytes, and the last 1144 are cut off before the
        // comparison with icat.
        data.truncate(int(size));
        QCOMPARE(data, Run(QStringLiteral("icat"), {Image(image), inode}));
    }

    // A chain whose last entry points back to its first cluster lists each
    // cluster once.
    void loopedChain()
    {
        // The expected clusters come from the intact fat16.img, because the looped copy differs
        // from it in where the chain ends. The reader must stop on meeting a cluster it has
        // already listed, or it would never finish.
        const Oracle o = Fsstat(Image(QStringLiteral("fat16.img")));
        qint64 size = 0;
        const std::vector<quint32> expected = OracleClusters(
            Image(QStringLiteral("fat16.img")), Inode(Image(QStringLiteral("fat16.img")), QStringLiteral("frag.bin")),
            o, &size);
        SelectVolumeImage(Image(QStringLiteral("fat16_loop.img")), 1);
        QVERIFY(m_reader->LoadBootSectorGeometry());
        quint32 bytes = 0;
        QCOMPARE(ChainVector(m_reader->FollowFatChain(ClusterNumber(expected[0]), &bytes, false, 0), bytes),
                 expected);
    }

    // Which FAT copy is trusted, and whether it was loaded by the comparison
    // alone. Offsets are FAT16 entries of fat16.img's copies.
    void fatChoice_data()
    {
        // source is 0 for the first copy, 1 for the second and 2 for no usable FAT. A zeroed start
        // clears the first 4 bytes of a copy, which are its FAT16 entries 0 and 1.
        QTest::addColumn<QList<int>>("firstCopyEntries");  // entries set to 0x7777
        QTest::addColumn<QList<int>>("secondCopyEntries");
        QTest::addColumn<bool>("zeroFirstStart");
        QTest::addColumn<bool>("zeroSecondStart");
        QTest::addColumn<int>("source");
        QTest::addColumn<bool>("loadingSent");
        // With equal copies the comparison has already loaded the FAT, so no "Loading FAT" message
        // follows. Once the copies differ, one has to be chosen and loaded, and the message is
        // sent.
        QTest::newRow("identical copies") << QList<int>{} << QList<int>{} << false << false << 0 << false;
        QTest::newRow("second copy altered") << QList<int>{} << QList<int>{3, 4, 5} << false << false << 0 << true;
        QTest::newRow("first copy altered") << QList<int>{3, 4, 5} << QList<int>{} << false << false << 1 << true;
        // Each copy has one altered entry, at different places, so the copies differ but neither
        // has fewer bad entries. The tie goes to the first copy.
        QTest::newRow("equal counts: the first") << QList<int>{3} << QList<int>{4} << false << false << 0 << true;
        QTest::newRow("first start missing") << QList<int>{} << QList<int>{} << true << false << 1 << true;
        QTest::newRow("no FAT start") << QList<int>{} << QList<int>{} << true << true << 2 << false;
    }

    void fatChoice()
    {
        QFETCH(QList<int>, firstCopyEntries);
        QFETCH(QList<int>, secondCopyEntries);
        QFETCH(bool, zeroFirstStart);
        QFETCH(bool, zeroSecondStart);
        QFETCH(int, source);
        QFETCH(bool, loadingSent);
        const QString path = CopyImage(QStringLiteral("fat16.img"), QStringLiteral("choice.img"));
        QVERIFY(!path.isEmpty());
        const Oracle o = Fsstat(path);
        // Byte offsets of the two copies, which lie back to back after the reserved sectors. With
        // 4 reserved sectors and a FAT of 64, they start at 4 * 512 = 2048 and 68 * 512 = 34816.
        const qint64 first = o.reserved * 512, second = (o.reserved + o.fatSize) * 512;
        // A FAT16 entry takes 2 bytes, so entry 3 lies at byte 6 of the copy. The rows use entries
        // from 3 upwards and leave entries 0 and 1, the start that marks a FAT, as they are.
        for (int e : firstCopyEntries)
            Poke(path, first + 2 * e, QByteArray::fromHex("7777"));
        for (int e : secondCopyEntries)
            Poke(path, second + 2 * e, QByteArray::fromHex("7777"));
        if (zeroFirstStart)
            Poke(path, first, QByteArray(4, 0));
        if (zeroSecondStart)
            Poke(path, second, QByteArray(4, 0));

        SelectVolumeImage(path, 1);
        // Created after the volume is selected, so that only messages from loading the geometry
        // are counted and none from the preparation.
        QSignalSpy info(m_reader, &CDosPartition::ProcessInfo);
        const bool accepted = m_reader->LoadBootSectorGeometry();
        QCOMPARE(accepted, source != 2); // no FAT start: the boot sector is rejected
        // The rejected boot sector leaves the FAT choice open, so it is made directly here to
        // bring the reader into the state without a FAT that the checks below look at.
        if (!accepted) {
            m_reader->ChooseAndLoadFat();
        }
        QCOMPARE(int(m_reader->FatGeometrySource), source);
        QCOMPARE(m_reader->FatImage != nullptr, source != 2);
        bool loading = false;
        for (const QList<QVariant> &args : info)
            loading = loading || args.at(0).toString() == QLatin1String("Loading FAT");
        QCOMPARE(loading, loadingSent);
        if (source == 2) {
            // Contiguous reads: the chain is the first cluster alone, whatever it is.
            quint32 bytes = 0;
            // Without a FAT there are no links to follow and no range to check against. Even
            // cluster 0, which holds no file data, comes back as a chain of one entry and 4 bytes.
            QCOMPARE(ChainVector(m_reader->FollowFatChain(ClusterNumber(0), &bytes, false, 0), bytes),
                     std::vector<quint32>{0});
        }
    }

    // The uniform-sector rule: a sector of the trusted copy whose entries
    // are all alike is taken from the other copy; any other sector is kept.
    void uniformFatSectorTakenFromOtherCopy()
    {
        const QString path = CopyImage(QStringLiteral("fat16.img"), QStringLiteral("uniform.img"));
        const Oracle o = Fsstat(path);
        QFile f(Image(QStringLiteral("fat16.img")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.seek(o.reserved * 512));
        // The first two FAT sectors of the untouched image, kept as the expected contents. The
        // second copy inside uniform.img still holds the same bytes.
        const QByteArray original = f.read(1024);
        // Sector 0 loses its entries after the start; sector 1 becomes 256
        // entries of 5 (in range, so both copies verify alike).
        Poke(path, o.reserved * 512 + 8, QByteArray(504, 0));
        // 256 entries of 2 bytes fill exactly one 512-byte sector with the same value, which is
        // what makes it uniform.
        QByteArray fives;
        for (int i = 0; i < 256; ++i)
            fives += QByteArray::fromHex("0500");
        Poke(path, o.reserved * 512 + 512, fives);
        SelectVolumeImage(path, 1);
        QVERIFY(m_reader->LoadBootSectorGeometry());
        // The first copy must still be the trusted one; if the second had been chosen, its sectors
        // would be right without the rule being used at all.
        QCOMPARE(int(m_reader->FatGeometrySource), 0);
        const char *fat = reinterpret_cast<const char *>(m_reader->FatImage);
        // Sector 0 still has its first 8 bytes, entries 0 to 3, in front of 504 zeros. Its entries
        // are not all alike, so it stays as the first copy has it, damage included.
        QCOMPARE(QByteArray(fat, 512), original.left(8) + QByteArray(504, 0));
        // Sector 1 is uniform, so the original contents must have come back from the second copy.
        QCOMPARE(QByteArray(fat + 512, 512), original.mid(512));
    }

    // Boot-sector judgement on hand-made sectors.
    void judgement_data()
    {
        QTest::addColumn<QByteArray>("boot");
        QTest::addColumn<QByteArray>("backup");  // empty: none
        QTest::addColumn<qint64>("volumeSectors");
        QTest::addColumn<bool>("result");
        QTest::addColumn<int>("kind");
        QTest::addColumn<quint32>("fatSize");
        QTest::addColumn<int>("source");

        // Builds a boot sector with only the fields the judgement needs: sectors per cluster at
        // 13, reserved sectors at 14, two FATs at 16, 512 root entries at 17, the FAT16 size at
        // 22, the FAT32 size at 36 and the root cluster at 44. The sector size at 11 and the
        // closing signature at 510 stay zero, so the accepted rows also show that neither is
        // required.
        auto boot = [](int spc, int reserved, int fat16, quint32 fat32 = 0, quint32 root = 0) {
            std::vector<char> b(512, 0);
            b[13] = char(spc);
            WriteLittleEndian16(b.data() + 14, quint16(reserved));
            b[16] = 2;
            WriteLittleEndian16(b.data() + 17, 512);
            WriteLittleEndian16(b.data() + 22, quint16(fat16));
            WriteLittleEndian32(b.data() + 36, fat32);
            WriteLittleEndian32(b.data() + 44, root);
            return QByteArray(b.data(), 512);
        };
        // 65536 sectors of 512 bytes, a volume of 32 MiB.
        const qint64 vol = 65536;
        // Twelve sectors are 6144 bytes, room for 4096 entries of 1.5 bytes, which is as many as
        // 12-bit numbers can tell apart. One sector more, in the next row, makes it FAT16.
        QTest::newRow("FAT size 12: FAT12") << boot(4, 1, 12) << QByteArray() << vol << true << 0 << 12u << 0;
        QTest::newRow("FAT size 13: FAT16") << boot(4, 1, 13) << QByteArray() << vol << true << 1 << 13u << 0;
        // Sectors per cluster must be a power of two, so 3 is refused although the rest equals the
        // accepted row above.
        QTest::newRow("3 sectors per cluster") << boot(3, 1, 13) << QByteArray() << vol << false << 1 << 13u << 0;
        // A FAT16 has at most 65536 entries of 2 bytes, which fill 256 sectors of 512 bytes; 266
        // is more than it can ever need.
        QTest::newRow("FAT16 with FAT size 266") << boot(4, 1, 266) << QByteArray() << vol << false << 1 << 266u << 0;
        QTest::newRow("FAT size 0") << boot(4, 1, 0) << QByteArray() << vol << false << 1 << 0u << 0;
        // 200 of 2000 sectors is exactly a tenth, already too much. The same FAT size would be a
        // small part of the usual 65536.
        QTest::newRow("FAT a tenth of the volume") << boot(4, 1, 200) << QByteArray() << qint64(2000) << false << 1
                                                   << 200u << 0;
        // The main sector's FAT size of 266 is refused for FAT32, and the size 300 of the backup
        // in sector 6 shows which of the two was used.
        QTest::newRow("FAT32 with FAT size 266: backup at 6")
            << boot(8, 32, 0, 266, 2) << boot(8, 32, 0, 300, 2) << vol << true << 2 << 300u << 0;
        // Data clusters begin at 2, so a root directory in cluster 1 is refused. The backup of
        // repeated 0x5A bytes claims 90 sectors per cluster, no power of two, and cannot stand in.
        // The columns after a false result are not compared.
        QTest::newRow("FAT32 with root cluster 1, backup garbage")
            << boot(8, 32, 0, 300, 1) << QByteArray(512, char(0x5A)) << vol << false << 2 << 0u << 0;
        QTest::newRow("FAT16 above 4 GiB: FAT32") << boot(8, 1, 0, 300, 2) << QByteArray() << (qint64(9) << 30)
                                                  << true << 2 << 300u << 0;
        // 0x7FFFFFFF sectors are nearly 1 TiB of FAT. On a volume of 2^40 sectors that is only
        // about 1/512 of the space, so the geometry passes, but no copy is loaded and the source
        // becomes 2.
        QTest::newRow("FAT too large to hold: no FAT trusted")
            << boot(8, 32, 0, 0x7FFFFFFF, 2) << QByteArray() << (qint64(1) << 40) << true << 2 << 0x7FFFFFFFu << 2;
    }

    void judgement()
    {
        QFETCH(QByteArray, boot);
        QFETCH(QByteArray, backup);
        QFETCH(qint64, volumeSectors);
        QFETCH(bool, result);
        QFETCH(int, kind);
        QFETCH(quint32, fatSize);
        QFETCH(int, source);
        const QString path = Image(QStringLiteral("judge.img"));
        QFile::remove(path);
        {
            // The inner block closes the file, and so writes out what is buffered, before the
            // reader opens it.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The file has just 1 MiB, enough for the boot sectors and a FAT start. The much
            // larger volume sizes exist only in the drive record.
            QByteArray bytes(1 << 20, 0);
            bytes.replace(0, 512, boot);
            if (!backup.isEmpty())
                bytes.replace(6 * 512, 512, backup);
            // FAT starts where either boot sector puts the first copy.
            for (const QByteArray &b : {boot, backup}) {
                if (b.isEmpty())
                    continue;
                const int reserved = ReadLittleEndian16(b.constData() + 14);
                // A garbage backup can name a place outside the file: 0x5A5A is 23130 reserved
                // sectors, over 11 MiB into a file of 1 MiB. Such a start is left out, since
                // writing it would enlarge the array.
                if (reserved * 512 + 4 <= bytes.size())
                    bytes.replace(reserved * 512, 4, QByteArray::fromHex("F8FFFF0F"));
            }
            f.write(bytes);
        }
        SelectVolumeImage(path, 1, 255, volumeSectors);
        QCOMPARE(m_reader->LoadBootSectorGeometry(), result);
        // A refused boot sector has no geometry to compare, so the kind, size and source columns
        // count only for accepted rows.
        if (!result)
            return;
        QCOMPARE(int(m_reader->FatKind), kind);
        QCOMPARE(m_reader->FatSize, fatSize);
        QCOMPARE(int(m_reader->FatGeometrySource), source);
    }

    // A lost partition takes its geometry from the search's record, not from
    // the boot sector, and then loads a FAT when one is there.
    void lostPartition_data()
    {
        // With a FAT size of 0 the geometry is still accepted, but no FAT can be placed, so the
        // source is 2 and chains would be contiguous.
        QTest::addColumn<quint32>("fatSectors");
        QTest::addColumn<int>("source");
        QTest::newRow("the search's geometry") << 64u << 0;
        QTest::newRow("no FAT size") << 0u << 2;
    }

    void lostPartition()
    {
        QFETCH(quint32, fatSectors);
        QFETCH(int, source);
        // The boot sector is gone; the record knows the layout.
        const QString path = CopyImage(QStringLiteral("fat16_noboot.img"), QStringLiteral("lost.img"));
        // A rebuilt partition starts at sector 0 here, so its sectors match the file. The count of
        // -1 takes the length from the file.
        SelectVolumeImage(path, 1, 255, -1, DriveKindRebuiltPartition);
        VolumeRecord *v = gApp.SelectedDrive->Volume();
        // These numbers place cluster 2 at 4 reserved sectors + 2 * 64 FAT sectors + 32 root
        // sectors = sector 164, which must agree with what fsstat finds on the intact volume.
        // RootEntries counts sectors in this kind of record, so 32 is added as it stands.
        v->ClusterSectors = 4;
        v->FatSectors = fatSectors;
        v->ReservedSectors = 4;
        v->RootEntries = 32; // root-directory sectors in a search's record
        QVERIFY(m_reader->LoadBootSectorGeometry());
        QCOMPARE(int(m_reader->FatGeometrySource), source);
        QCOMPARE(int(m_reader->SectorsPerCluster), 4);
        QCOMPARE(m_reader->FatSize, fatSectors);
        if (source == 0)
            QCOMPARE(m_reader->ClusterToSector(2), Fsstat(Image(QStringLiteral("fat16.img"))).clusterArea);
    }

    // Chain rules on a FAT held in memory.
    void chainEdges_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("fat");
        QTest::addColumn<quint32>("limit");
        QTest::addColumn<quint32>("first");
        QTest::addColumn<QList<quint32>>("expected");
        // Lays the entries out from entry 0 in one 512-byte sector, which has room for 128 of 4
        // bytes. Entries not given stay 0. The first two values are never part of a chain, so a
        // row's third value is the link of cluster 2.
        auto fat32 = [](std::initializer_list<quint32> entries) {
            QByteArray b(512, 0);
            int i = 0;
            for (quint32 e : entries)
                WriteLittleEndian32(b.data() + 4 * i++, e);
            return b;
        };
        // Cluster 2 links to 3, 3 to 4, and 4 holds 0x0FFFFFF8. That value lies above the limit of
        // 128, so the limit ends the chain even though the mark is not the usual 0x0FFFFFFF.
        QTest::newRow("FAT32 end of chain 0x0FFFFFF8 ends by the limit")
            << 2 << fat32({0x0FFFFFF8, 0x0FFFFFFF, 3, 4, 0x0FFFFFF8}) << 128u << 2u << QList<quint32>{2, 3, 4};
        // Only the lower 28 bits of a FAT32 entry are the link: 0xF0000003 becomes 3. Unmasked, it
        // would be above the limit and end the chain after cluster 2.
        QTest::newRow("FAT32 upper bits masked") << 2 << fat32({0, 0, 0xF0000003, 0x0FFFFFFF}) << 128u << 2u
                                                 << QList<quint32>{2, 3};
        QTest::newRow("loop back") << 2 << fat32({0, 0, 3, 4, 2}) << 128u << 2u << QList<quint32>{2, 3, 4};
        // Numbers below 2 name no data cluster, so the chain is empty, which the test expects as a
        // null pointer with length 0.
        QTest::newRow("first cluster 1") << 2 << fat32({0, 0, 3}) << 128u << 1u << QList<quint32>{};
        // Entry 100 exists in this FAT of 128 entries, so only the limit of 50 can stop the chain
        // here.
        QTest::newRow("above the cluster limit") << 2 << fat32({0, 0, 3, 100}) << 50u << 2u << QList<quint32>{2, 3};
        // The opposite case: the limit allows cluster 5000, but its entry would lie at byte 20000
        // of a 512-byte FAT. The chain must end before that read.
        QTest::newRow("beyond the FAT") << 2 << fat32({0, 0, 3, 5000}) << 0xFFFFFFu << 2u << QList<quint32>{2, 3};
        QByteArray fat16(512, 0);
        // Entry 2 lies at byte 4 and links to cluster 3; entry 3 at byte 6 holds the end mark.
        WriteLittleEndian16(fat16.data() + 4, 3);
        WriteLittleEndian16(fat16.data() + 6, 0xFFF8);
        QTest::newRow("FAT16 end mark") << 1 << fat16 << 256u << 2u << QList<quint32>{2, 3};
        // FAT12: entries 2 = 3, 3 = 4, 4 = 0xFFF packed in 1.5 bytes each.
        QByteArray fat12(512, 0);
        // Entry n starts at byte n * 3 / 2. Entry 2, at byte 3, reads 0x4003 and keeps the lower
        // 12 bits, 3. Entry 3, at byte 4, reads 0x0040 and is shifted right by 4, giving 4. Entry
        // 4, at byte 6, reads 0x0FFF, the end mark.
        const quint8 packed[] = {0xF8, 0xFF, 0xFF, 0x03, 0x40, 0x00, 0xFF, 0x0F};
        fat12.replace(0, 8, QByteArray(reinterpret_cast<const char *>(packed), 8));
        QTest::newRow("FAT12 odd and even entries") << 0 << fat12 << 300u << 2u << QList<quint32>{2, 3, 4};
    }

    void chainEdges()
    {
        QFETCH(int, kind);
        QFETCH(QByteArray, fat);
        QFETCH(quint32, limit);
        QFETCH(quint32, first);
        QFETCH(QList<quint32>, expected);
        m_reader->ResetScanData();
        m_reader->InitScanState();
        // No volume is read in this test: the fields a loaded geometry would set are filled by
        // hand. FatSize has to match the array allocated below, because it is what bounds the
        // reads of the FAT.
        m_reader->FatKind = quint8(kind);
        m_reader->SectorUnits = 1;
        m_reader->SectorsPerCluster = 1;
        m_reader->FatSize = 1;
        m_reader->ClusterLimit = limit;
        m_reader->FatGeometrySource = FatFromFirstCopy;
        // The reader takes this array as its FAT and the test does not free it, so it must be a
        // separate new[] array and not the data of the row.
        m_reader->FatImage = new quint8[512];
        std::memcpy(m_reader->FatImage, fat.constData(), 512);
        // Starts at a value no row expects, so the length is right only if the call sets it, also
        // when the chain is empty.
        quint32 bytes = 123;
        quint32 *chain = m_reader->FollowFatChain(ClusterNumber(first), &bytes, false, 0);
        QCOMPARE(chain == nullptr, expected.isEmpty());
        QCOMPARE(bytes, quint32(expected.size() * 4));
        const std::vector<quint32> got = ChainVector(chain, bytes);
        QCOMPARE(QList<quint32>(got.begin(), got.end()), expected);
    }

    void contiguousChain_data()
    {
        // Clusters are 4 * 512 = 2048 bytes here, and sizes are rounded up to whole clusters: 2049
        // bytes need clusters 7 and 8. A size of 2^60 bytes would need 2^49 clusters, a list far
        // too long for its 32-bit length, and gives an empty chain.
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QList<quint32>>("expected");
        QTest::newRow("size 0") << qint64(0) << QList<quint32>{};
        QTest::newRow("size 1") << qint64(1) << QList<quint32>{7};
        QTest::newRow("one cluster") << qint64(2048) << QList<quint32>{7};
        QTest::newRow("a byte more") << qint64(2049) << QList<quint32>{7, 8};
        QTest::newRow("absurd size") << (qint64(1) << 60) << QList<quint32>{};
    }

    void contiguousChain()
    {
        QFETCH(qint64, size);
        QFETCH(QList<quint32>, expected);
        m_reader->ResetScanData();
        m_reader->InitScanState();
        m_reader->SectorUnits = 1;
        m_reader->SectorsPerCluster = 4;
        quint32 bytes = 99;
        // The last argument asks for a contiguous run, which is counted upwards from cluster 7 and
        // needs no FAT; none has been set up in this test.
        quint32 *chain = m_reader->GetClusterChain(ClusterNumber(7), &bytes, size, true);
        QCOMPARE(bytes, quint32(expected.size() * 4));
        const std::vector<quint32> got = ChainVector(chain, bytes);
        QCOMPARE(QList<quint32>(got.begin(), got.end()), expected);
    }

    // While a preview reads in the GUI thread, long chains let queued events
    // run; otherwise they do not.
    void eventsDuringLongChains_data()
    {
        QTest::addColumn<bool>("preview");
        QTest::addColumn<bool>("contiguous");
        QTest::newRow("FAT chain, preview") << true << false;
        QTest::newRow("FAT chain, scan") << false << false;
        QTest::newRow("contiguous, preview") << true << true;
        QTest::newRow("contiguous, scan") << false << true;
    }

    void eventsDuringLongChains()
    {
        QFETCH(bool, preview);
        QFETCH(bool, contiguous);
        m_reader->ResetScanData();
        m_reader->InitScanState();
        m_reader->FatKind = FatKind32;
        m_reader->SectorUnits = 1;
        m_reader->SectorsPerCluster = 1;
        // 20 sectors of 512 bytes hold 2560 entries of 4 bytes, and the limit is set to the same
        // number.
        m_reader->FatSize = 20; // 2560 entries
        m_reader->ClusterLimit = 2560;
        m_reader->FatImage = new quint8[20 * 512]();
        // Clusters 2 to 2499 each link to the next and 2500 ends the chain, so it has 2499
        // clusters.
        for (quint32 c = 2; c < 2500; ++c)
            WriteLittleEndian32(m_reader->FatImage + 4 * c, c + 1);
        WriteLittleEndian32(m_reader->FatImage + 4 * 2500, 0x0FFFFFFF);
        bool ran = false;
        // A queued call runs only when events are processed. Nothing in this test does so before
        // the chain is built, so ran tells whether the reader itself let events through.
        QMetaObject::invokeMethod(this, [&ran] { ran = true; }, Qt::QueuedConnection);
        gApp.PreviewReadActive = preview ? 1 : 0;
        quint32 bytes = 0;
        // 300 * 512 bytes in clusters of one sector make 300 clusters, enough for the contiguous
        // path to let events run as well.
        quint32 *chain = contiguous ? m_reader->GetClusterChain(ClusterNumber(2), &bytes, 300 * 512, true)
                                    : m_reader->FollowFatChain(ClusterNumber(2), &bytes, false, 0);
        // Cleared before the checks, because a failed check leaves the function at once and the
        // flag would stay set for the tests that follow.
        gApp.PreviewReadActive = 0;
        delete[] chain;
        QCOMPARE(bytes, contiguous ? 300u * 4 : 2499u * 4);
        QCOMPARE(ran, preview);
        // Runs the call that is still waiting in the scan rows. It proves that the call was really
        // queued, and it is over before ran, which it refers to, goes out of scope.
        QCoreApplication::processEvents();
        QVERIFY(ran);
    }

    // Both boot sectors gone: the geometry rebuilt from the directory starts
    // equals the original's, also where the reserved sectors are not the
    // usual count (mkfs.vfat gives FAT12 four, -R 40 FAT16 forty): the two
    // FAT copies in front of the data area place them.
    // With the first FAT copy's start zeroed too, the second copy's start
    // gives the reserved sectors, the root directory's own entries its
    // length, and the second copy is loaded.
    void criticalInformation_data()
    {
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("oracle");
        QTest::addColumn<bool>("firstFatZeroed");
        QTest::newRow("FAT12") << "fat12_noboot.img" << "fat12.img" << false;
        QTest::newRow("FAT16") << "fat16_noboot.img" << "fat16.img" << false;
        QTest::newRow("FAT16, 40 reserved sectors") << "fat16_r40_noboot.img" << "fat16_r40.img" << false;
        QTest::newRow("FAT32") << "fat32_noboots.img" << "fat32.img" << false;
        QTest::newRow("FAT16, first FAT start zeroed") << "fat16_noboot.img" << "fat16.img" << true;
        QTest::newRow("FAT32, first FAT start zeroed") << "fat32_noboots.img" << "fat32.img" << true;
    }

    void criticalInformation()
    {
        QFETCH(QString, image);
        QFETCH(QString, oracle);
        QFETCH(bool, firstFatZeroed);
        const Oracle o = Fsstat(Image(oracle));
        if (firstFatZeroed) {
            // From here on image holds a full path instead of a file name, in both branches. Only
            // the first sector of the first FAT is cleared, and in a copy, so the shared image
            // stays usable.
            image = CopyImage(image, QStringLiteral("fat1_zeroed.img"));
            Poke(image, o.reserved * o.sectorBytes, QByteArray(int(o.sectorBytes), '\0'));
        } else {
            image = Image(image);
        }
        SelectVolumeImage(image, 1);
        // The normal way has to fail first; otherwise the values checked below could come from a
        // boot sector and not from the search.
        QVERIFY(!m_reader->LoadBootSectorGeometry());
        QSignalSpy start(m_reader, &CDosPartition::PhaseMsgStart);
        QSignalSpy end(m_reader, &CDosPartition::PhaseMsgEnd);
        QVERIFY(m_reader->SearchCriticalInformation());
        // The search announces its phase once and closes it once, so a display that follows these
        // signals is not left open.
        QCOMPARE(start.count(), 1);
        QCOMPARE(end.count(), 1);
        QCOMPARE(qint64(m_reader->SectorsPerCluster), o.spc);
        QCOMPARE(qint64(m_reader->ReservedSectors), o.reserved);
        QCOMPARE(qint64(m_reader->FatSize), o.fatSize);
        QCOMPARE(m_reader->ClusterToSector(2), o.clusterArea);
        QCOMPARE(int(m_reader->FatGeometrySource), firstFatZeroed ? 1 : 0);
        // The table of directory starts is needed only during the search and must be gone when it
        // returns.
        QVERIFY(!m_reader->DirectoryStartTable);
    }

    void criticalInformationFloppyAndEmpty()
    {
        // A floppy drive number: the 1.44 MB layout once any directory is seen.
        SelectVolumeImage(Image(QStringLiteral("fat12.img")), 1, 0);
        // fat12.img really has a FAT of 12 sectors, so the 9 expected below can only come from the
        // fixed floppy layout, chosen by drive number 0. That layout has 1 reserved sector, two
        // FATs of 9 and 14 root sectors, so its data begins at sector 1 + 18 + 14 = 33.
        QVERIFY(m_reader->SearchCriticalInformation());
        QCOMPARE(int(m_reader->SectorsPerCluster), 1);
        QCOMPARE(int(m_reader->FatKind), int(FatKind12));
        QCOMPARE(m_reader->FatSize, 9u);
        QCOMPARE(m_reader->RootDirSectors, 14u);
        QCOMPARE(m_reader->ReservedSectors, 1u);

        // No directory start at all.
        const QString path = Image(QStringLiteral("empty.img"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Enlarging the new file gives 4 MiB of zeros, in which no directory can be found.
        QVERIFY(f.resize(4 << 20));
        f.close();
        SelectVolumeImage(path, 1);
        QVERIFY(!m_reader->SearchCriticalInformation());
        // A search without a result must leave no half-built geometry behind for later reads to
        // use.
        QCOMPARE(int(m_reader->SectorsPerCluster), 0);
        QCOMPARE(m_reader->FatSize, 0u);
    }

    // Source preparation by drive kind.
    void preparation()
    {
        // A disk image: size from the file, read through the image path.
        FreeGlobalDriveList();
        Drive *image = NewDrive(DriveKindDiskImage);
        // The record gives no sector size; the reader has to fall back to 512-byte sectors, units
        // 1. The length likewise comes from the file: 32 MiB are 32 << 11 = 65536 sectors.
        image->Disk()->SectorUnits = 0;
        image->SetImagePath(Image(QStringLiteral("fat16.img")));
        gApp.DriveList = gApp.DriveListTail = gApp.SelectedDrive = image;
        m_reader->ResetScanData();
        m_reader->InitScanState();
        QVERIFY(m_reader->ConnectRawFileSysSignals(true));
        QCOMPARE(m_reader->SectorUnits, 1u);
        QCOMPARE(m_reader->VolumeSectorCount, qint64(32 << 11));
        QCOMPARE(int(m_reader->AlternateRead), 1);
        QCOMPARE(m_reader->NextFolderId, 2);
        QCOMPARE(int(m_reader->EvidenceSourceKind), 2);
        // FAT16 against FAT32 in the disk code now sees this volume.
        QCOMPARE(qint64(m_reader->VolumeSectorCount), qint64(65536));

        // A missing image file: nothing to read, no engine.
        image->SetImagePath(Image(QStringLiteral("missing.img")));
        // The same drive now names a file that does not exist. The state is reset first, so the
        // engine and size of the previous connection cannot be mistaken for new ones.
        m_reader->ResetScanData();
        m_reader->InitScanState();
        QVERIFY(!m_reader->ConnectRawFileSysSignals(true));
        QVERIFY(!m_reader->SignatureEngine);

        // A removable disk.
        FreeGlobalDriveList();
        Drive *disk = NewDrive(DriveKindRemovableDisk);
        disk->Disk()->DriveNumber = 0x81;
        disk->Disk()->SectorCount = 1000;
        // The count of 1000 is already in sectors of 4096 bytes and must arrive unchanged, not
        // multiplied by 8.
        disk->Disk()->SectorUnits = 8;
        gApp.DriveList = gApp.DriveListTail = gApp.SelectedDrive = disk;
        m_reader->ResetScanData();
        m_reader->InitScanState();
        QVERIFY(m_reader->ConnectRawFileSysSignals(false));
        QCOMPARE(int(m_reader->RemovableMedia), 1);
        QCOMPARE(int(m_reader->DriveNumber), 0x81);
        QCOMPARE(m_reader->SectorUnits, 8u);
        QCOMPARE(m_reader->VolumeSectorCount, qint64(1000));
        QCOMPARE(int(m_reader->AlternateRead), 0);

        // A volume on a removable bus.
        FreeGlobalDriveList();
        Drive *volume = NewDrive(DriveKindVolume);
        // The drive kind only says volume; this text is the one thing in the record that marks it
        // as removable.
        volume->Volume()->SetTypeText(QStringLiteral("REMOVABLE"));
        volume->Volume()->StartSector = 63;
        volume->Volume()->SectorCount = 5000;
        volume->Volume()->DriveNumber = 4;
        volume->Volume()->FileSysKind = FileSysFat;
        // Expected back as the reader's FatKind, so the kind is known from the record before any
        // sector is read.
        volume->Volume()->FsCode = 1;
        gApp.DriveList = gApp.DriveListTail = gApp.SelectedDrive = volume;
        m_reader->ResetScanData();
        m_reader->InitScanState();
        QVERIFY(m_reader->ConnectRawFileSysSignals(false));
        QCOMPARE(int(m_reader->RemovableMedia), 1);
        QCOMPARE(int(m_reader->EvidenceRemovable), 1);
        QCOMPARE(int(m_reader->EvidenceSourceKind), int(FileSysFat));
        QCOMPARE(m_reader->VolumeStartSector, qint64(63));
        QCOMPARE(int(m_reader->DriveNumber), 4);
        QCOMPARE(int(m_reader->FatKind), 1);
    }

    // The dispatcher path (no alternate read): a volume 16 sectors into a
    // disk, read in the source's own sector size.
    void dispatcherPath_data()
    {
        QTest::addColumn<QString>("image");
        QTest::addColumn<quint32>("units");
        QTest::newRow("512-byte sectors") << "fat12.img" << 1u;
        QTest::newRow("4096-byte sectors") << "fat16_4k.img" << 8u;
    }

    void dispatcherPath()
    {
        QFETCH(QString, image);
        QFETCH(quint32, units);
        QFile f(Image(image));
        QVERIFY(f.open(QIODevice::ReadOnly));
        MemoryDisk disk;
        disk.sectorBytes = units * 512;
        // Sixteen empty sectors in front of the volume, 65536 bytes with 4096-byte sectors. A
        // reader that forgets the start sector finds zeros instead of a boot sector.
        disk.bytes = QByteArray(int(16 * disk.sectorBytes), 0) + f.readAll();
        // Declared after the disk it points to, so it is destroyed before it and never refers to a
        // disk that is gone.
        ScopedMemoryDisk source(&disk);
        FreeGlobalDriveList();
        Drive *drive = NewDrive(DriveKindVolume);
        VolumeRecord *v = drive->Volume();
        v->SectorUnits = units;
        v->StartSector = 16;
        v->SectorCount = f.size() / disk.sectorBytes;
        v->DriveNumber = 0x80;
        gApp.DriveList = gApp.DriveListTail = gApp.SelectedDrive = drive;
        m_reader->ResetScanData();
        m_reader->InitScanState();
        QVERIFY(m_reader->ConnectRawFileSysSignals(false));
        QVERIFY(m_reader->LoadBootSectorGeometry());
        const Oracle o = Fsstat(Image(image));
        // Sectors count from the volume's start: the result equals fsstat's number for the bare
        // image, without the 16 sectors in front.
        QCOMPARE(m_reader->ClusterToSector(2), o.clusterArea);
        const QString inode = Inode(Image(image), QStringLiteral("frag.bin"));
        qint64 size = 0;
        const std::vector<quint32> expected = OracleClusters(Image(image), inode, o, &size);
        quint32 bytes = 0;
        const std::vector<quint32> chain =
            ChainVector(m_reader->FollowFatChain(ClusterNumber(expected[0]), &bytes, false, 0), bytes);
        QVERIFY(chain == expected);
        QByteArray data;
        for (quint32 c : chain) {
            QByteArray cluster(int(m_reader->SectorsPerCluster * disk.sectorBytes), 0);
            QVERIFY(m_reader->ReadClusterSectors(c, 0, cluster.data(), m_reader->SectorsPerCluster));
            data += cluster;
        }
        data.truncate(int(size));
        QCOMPARE(data, Run(QStringLiteral("icat"), {Image(image), inode}));
    }

    // The alternate path prefers BitLocker, then the forensic image reader,
    // and reads whole sectors of the source's size on each.
    void alternatePathChoice()
    {
        RecordingEngines engines;
        // Local objects are destroyed in reverse order, so this one ends while the engines it
        // points to still exist.
        ScopedSectorEngines installed(&engines);
        SelectVolumeImage(Image(QStringLiteral("fat16_4k.img")), 8);
        // Set after the preparation. The BitLocker offset checked below is counted from this
        // value, so the start is taken from the drive's record at the time of the read.
        gApp.SelectedDrive->Volume()->StartSector = 100;
        QByteArray buffer(2 * 4096, 0);

        engines.imageLoaded = true;
        // Sector 5 of 4096 bytes is sector 40 in 512-byte steps; neither the start of 100 nor the
        // earlier 2048 is added. Two sectors make 8192 bytes, and the last of them shows that the
        // whole buffer was filled.
        QVERIFY(m_reader->ReadVolumeSectors(5, 2, buffer.data()));
        // A volume image starts at its first byte; the forensic reader
        // counts 512-byte sectors.
        QCOMPARE(engines.lastLba, qint64(5 * 8));
        QCOMPARE(engines.lastBytes, 8192u);
        QCOMPARE(buffer.at(8191), char(0xEE));

        // The forensic image still counts as loaded here, so a BitLocker read shows which of the
        // two comes first.
        gApp.BitLockerMode = 1;
        QVERIFY(m_reader->ReadImageSectors(103, buffer.data(), 1));
        gApp.BitLockerMode = 0;
        QCOMPARE(engines.lastOffset, qint64(3 * 4096)); // relative to the BitLocker volume's start
        QCOMPARE(engines.lastBytes, 4096u);
        QCOMPARE(engines.lastUnits, 8u);
        QCOMPARE(buffer.at(0), char(0xB1));
    }

    // The preparation creates the signature engine with the source's sector
    // units and forwards its signals; the reset deletes it and frees the
    // engine's program-wide lists.
    void signatureEngineLifetime()
    {
        SelectVolumeImage(Image(QStringLiteral("fat16_4k.img")), 8);
        // A QPointer turns null when its object is deleted, which lets the test watch the engine's
        // end without owning it.
        QPointer<RawFileSys> engine = qobject_cast<RawFileSys *>(m_reader->SignatureEngine);
        QVERIFY(engine);
        QCOMPARE(engine->UnitsPerSector, 8u);
        // The spies listen to the reader while the signals are sent by the engine, so each count
        // of 1 shows that a signal is passed on, and exactly once.
        QSignalSpy max(m_reader, &CDosPartition::SetMaxProgressValue);
        QSignalSpy info(m_reader, &CDosPartition::ProcessInfo);
        emit engine->ProgressMaxValue(7);
        emit engine->ProcessInfo(QStringLiteral("x"));
        QCOMPARE(max.count(), 1);
        QCOMPARE(info.count(), 1);
        // Puts an entry into gApp.FoundVideoList, so that the check for an empty list after the
        // reset means something.
        QVERIFY(AppendFoundVideoRecord(100, 1));
        m_reader->ResetScanData();
        // No events are processed in between, so the engine must be deleted during the reset
        // itself and not later by the event loop.
        QVERIFY(!engine);
        QVERIFY(!m_reader->SignatureEngine);
        QVERIFY(!gApp.FoundVideoList);
    }

    // Image reads: a read past the end of the file is a failed read.
    void shortImageRead()
    {
        SelectVolumeImage(Image(QStringLiteral("fat12.img")), 1);
        QByteArray buffer(1024, 'x');
        // Sector 16383 is the last one of the 8 MiB image, so one sector can be read there and two
        // cannot.
        QVERIFY(m_reader->ReadImageSectors(16383, buffer.data(), 1));
        QVERIFY(!m_reader->ReadImageSectors(16383, buffer.data(), 2));
        // The buffer was filled with 'x' at the start. After the failed read its second half is
        // zero, so old contents cannot pass for data from the image.
        QCOMPARE(buffer.mid(512), QByteArray(512, 0));
        QVERIFY(!m_reader->ReadImageSectors(-1, buffer.data(), 1));
    }
};

// Creates a QCoreApplication without a GUI, which is enough for processes, signals and queued
// calls. The moc file is included below because the class with Q_OBJECT is defined in this source
// file and not in a header.
QTEST_GUILESS_MAIN(TestFatReader)
#include "tst_fat_reader.moc"
