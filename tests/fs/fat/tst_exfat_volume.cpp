// The exFAT reader's volume work on small hand-made volumes: which boot
// sectors are accepted (primary, backup at sector 12), the geometry when the
// declared fields are damaged, chain walks through the FAT copy (loops,
// last cluster, out of range, no FAT), the clusters a live or deleted file
// is read from and the bytes that bound its size, and the lost-folder
// placeholders.
#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "fs/fat/CexFAT.h"
#include "model/FoundEntry.h"
#include "model/FoundModel.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

// GCC cannot see that QByteArray::data() of a sized array is not the
// shared empty array and warns about every write through it.
#pragma GCC diagnostic ignored "-Wstringop-overflow"

namespace {

// A volume of 512-byte sectors: FAT at 24 (8 sectors), heap at 32, 8
// sectors per cluster, 500 clusters, root folder at cluster 4 with the
// label, bitmap and up-case entries.
struct Volume
{
    // The heap starts at sector 32 and holds 500 clusters of 8 sectors, which gives 4,032 sectors.
    quint64 volumeLength = 32 + 500 * 8;
    // Cluster numbers start at 2, so the 500 clusters are 2 to 501 and 502 is the first number out
    // of range. The FAT's 8 sectors have room for 1,024 entries of 4 bytes.
    quint32 fatOffset = 24, fatLength = 8, heap = 32, clusters = 500, root = 4;
    // Both are powers of two: 1 << 9 is 512 bytes per sector and 1 << 3 is 8 sectors per cluster,
    // so a cluster has 4,096 bytes.
    quint8 sectorShift = 9, clusterShift = 3;
};

// The sector is found in units of 512 bytes whatever v.sectorShift says, so a volume with a
// damaged shift still has its boot sectors in their usual places.
void PutBoot(QByteArray &img, quint32 sector, const Volume &v)
{
    quint8 *b = reinterpret_cast<quint8 *>(img.data()) + sector * 512;
    std::memset(b, 0, 512);
    b[0] = 0xEB;
    b[1] = 0x76;
    std::memcpy(b + 3, "EXFAT   ", 8);
    WriteLittleEndian64(b + 72, v.volumeLength);
    WriteLittleEndian32(b + 80, v.fatOffset);
    WriteLittleEndian32(b + 84, v.fatLength);
    WriteLittleEndian32(b + 88, v.heap);
    WriteLittleEndian32(b + 92, v.clusters);
    WriteLittleEndian32(b + 96, v.root);
    b[108] = v.sectorShift;
    b[109] = v.clusterShift;
    b[510] = 0x55;
    b[511] = 0xAA;
}

// The image always has 4,032 sectors, and the FAT and root folder sit at the default positions
// whatever `v` declares. This lets a test declare a geometry that differs from the bytes. `change`
// runs last and may overwrite anything written before it.
QByteArray MakeVolume(const Volume &v, const std::function<void(QByteArray &)> &change = {})
{
    QByteArray img(int(32 + 500 * 8) * 512, '\0');
    PutBoot(img, 0, v);
    PutBoot(img, 12, v);
    quint8 *fat = reinterpret_cast<quint8 *>(img.data()) + 24 * 512;
    // Entries 0 and 1 are reserved and belong to no cluster; the links start with entry 2.
    WriteLittleEndian32(fat, 0xFFFFFFF8);
    WriteLittleEndian32(fat + 4, 0xFFFFFFFF);
    WriteLittleEndian32(fat + 4 * 4, 0xFFFFFFFF); // root: one cluster
    // 10 -> 11 -> 10 (a loop); 20 -> 501 (the last cluster) -> end;
    // 30 -> 502 (beyond the last cluster); 40 -> 41 -> 42 -> end.
    WriteLittleEndian32(fat + 4 * 10, 11);
    // Links back to 10, so a walk that does not remember where it has been would never end.
    WriteLittleEndian32(fat + 4 * 11, 10);
    WriteLittleEndian32(fat + 4 * 20, 501);
    WriteLittleEndian32(fat + 4 * 501, 0xFFFFFFFF);
    // 502 is one past the last cluster, the smallest link that has to be refused.
    WriteLittleEndian32(fat + 4 * 30, 502);
    WriteLittleEndian32(fat + 4 * 40, 41);
    WriteLittleEndian32(fat + 4 * 41, 42);
    WriteLittleEndian32(fat + 4 * 42, 0xFFFFFFFF);
    // Cluster 4 is the third of the heap, so it starts 2 * 8 sectors after sector 32, at sector
    // 48.
    quint8 *root = reinterpret_cast<quint8 *>(img.data()) + (32 + 2 * 8) * 512;
    root[0] = 0x83;
    // The bitmap entry gets its type byte only, and its first cluster stays 0. A test that needs a
    // real bitmap has to fill in the cluster, the length and the bits through `change`.
    root[32] = 0x81;
    root[64] = 0x82;
    if (change)
        change(img);
    return img;
}

} // namespace

// Each test hands its volume bytes to Open, which writes them to a file and selects it as the
// drive. Tests of chains, clusters and placeholders then call CheckBootSector before anything
// else. The reader, the found list and the selected drive are global, so init and cleanup run
// around every data row to keep one row from seeing another's results.
class TstExFatVolume : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void bootAcceptance_data();
    void bootAcceptance();
    void chains_data();
    void chains();
    void contiguousAndNoFat();
    void dataClusters_data();
    void dataClusters();
    void fatPastTheSourceEnds();
    void sharedPlaceholderForHomelessFiles();
    void entrySets_data();
    void entrySets();
    void quickScanPhases_data();
    void quickScanPhases();

private:
    CexFAT *Open(const QByteArray &image);
    QTemporaryDir m_dir;
    Drive *m_drive = nullptr;
};

void TstExFatVolume::init()
{
    // cleanup deletes the reader after each row, so a state set by hand, such as ExFatNoFat, does
    // not reach the next row.
    EnsureExFatReader();
    gApp.ScanStopRequested = 0;
    gApp.ScanCategoryFlags.fill(0);
    gApp.ScanCategoryFlags[0] = 1;
}

void TstExFatVolume::cleanup()
{
    DeleteExFatReader();
    ClearFoundModel();
    // The global pointer is cleared before the drive is freed, so it never refers to a freed
    // record.
    gApp.SelectedDrive = nullptr;
    if (m_drive)
        FreeDrive(m_drive);
    // Makes the next Open create a drive again and keeps the next cleanup from freeing this one
    // twice.
    m_drive = nullptr;
}

// Writes the image to a file, describes that file as the selected drive and returns the global
// reader with its scan state reset. It makes no call to judge the boot sectors; a test that needs
// the geometry does that next. init must have run, because the reader is used without a check.
CexFAT *TstExFatVolume::Open(const QByteArray &image)
{
    const QString path = m_dir.filePath(QStringLiteral("volume.img"));
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(image);
    // Closing flushes the buffered bytes, so the reader finds the whole image when it opens the
    // path.
    f.close();
    // The file as the drive list enters a volume image.
    if (!m_drive)
        m_drive = NewDrive(DriveKindVolumeImage);
    m_drive->SetImagePath(path);
    VolumeRecord *volume = m_drive->Volume();
    // The count comes from the real length of the image, not from the boot sector, so the two can
    // disagree in a test. EndSector is inclusive: 4,032 sectors end at 4,031.
    volume->SectorCount = image.size() / 512;
    volume->EndSector = volume->SectorCount - 1;
    volume->SectorUnits = 1;
    volume->FsCode = 3;
    volume->DriveNumber = 255;
    gApp.SelectedDrive = m_drive;
    CexFAT *r = gApp.ExFatReader;
    r->ResetScanData();
    r->InitScanState();
    r->ConnectRawFileSysSignals(true);
    return r;
}

void TstExFatVolume::bootAcceptance_data()
{
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<int>("judged"); // 0 rejected, 1 primary, 2 backup
    QTest::addColumn<quint32>("spc");
    QTest::addColumn<quint32>("heap");

    const Volume good;
    QTest::newRow("declared geometry") << MakeVolume(good) << 1 << 8u << 32u;
    Volume one = good;
    one.clusterShift = 0;
    one.clusters = 4000;
    // 4,000 clusters of one sector fill the same 4,032 sectors as the default volume.
    one.volumeLength = 32 + 4000;
    QByteArray oneImage = MakeVolume(one, [](QByteArray &img) {
        // With one sector per cluster the root (cluster 4) lies at 34.
        quint8 *root = reinterpret_cast<quint8 *>(img.data()) + 34 * 512;
        root[32] = 0x81;
    });
    QTest::newRow("1 sector per cluster from the primary") << oneImage << 1 << 1u << 32u;
    QByteArray oneBackupOnly = oneImage;
    std::memset(oneBackupOnly.data(), 0, 512);
    // The same geometry that the primary may declare is refused when only the backup has it. In
    // rows with 0 the last two columns are fillers and are not compared.
    QTest::newRow("1 sector per cluster from the backup") << oneBackupOnly << 0 << 0u << 0u;

    QByteArray backup = MakeVolume(good);
    // Only the 8 bytes of VolumeLength are cleared. The signature and the other fields stay, so it
    // is the zero length that sends the reader on to sector 12.
    std::memset(backup.data() + 72, 0, 8); // primary VolumeLength 0
    QTest::newRow("damaged primary, good backup") << backup << 2 << 8u << 32u;

    Volume fatTooLong = good;
    // 4,032 / 10 is 403 sectors. MakeVolume writes this value to the primary and the backup alike,
    // as in the rows below, so there is no good copy left and 0 is expected rather than 2.
    fatTooLong.fatLength = quint32(good.volumeLength / 10);
    QTest::newRow("FatLength a tenth of the volume") << MakeVolume(fatTooLong) << 0 << 0u << 0u;
    Volume noFatOffset = good;
    noFatOffset.fatOffset = 0;
    QTest::newRow("FatOffset 0") << MakeVolume(noFatOffset) << 0 << 0u << 0u;
    Volume noClusters = good;
    noClusters.clusters = 0;
    QTest::newRow("ClusterCount 0") << MakeVolume(noClusters) << 0 << 0u << 0u;
    Volume noLength = good;
    noLength.volumeLength = 0;
    QTest::newRow("VolumeLength 0") << MakeVolume(noLength) << 0 << 0u << 0u;

    // Shift fields damaged: sectors per cluster from VolumeLength /
    // ClusterCount, the heap guess (48) corrected to FatOffset + FatLength
    // because the root's bitmap entry is found there.
    Volume badShift = good;
    badShift.sectorShift = 0;
    // 4,032 / 500 gives 8 in whole numbers; the 32 sectors before the heap are lost in the
    // remainder and do not disturb the result.
    QTest::newRow("derived geometry, heap corrected") << MakeVolume(badShift) << 1 << 8u << 32u;
    Volume heapOutside = good;
    heapOutside.heap = 0x7FFFFFF0;
    // The offset is far beyond the 4,032 sectors, yet the primary stays accepted: the heap is
    // expected at 24 + 8 = 32 instead of the declared value.
    QTest::newRow("heap offset outside the volume") << MakeVolume(heapOutside) << 1 << 8u << 32u;
    Volume oddSpc = good;
    oddSpc.sectorShift = 0;
    oddSpc.volumeLength = 32 + 500 * 3;
    // 1,532 / 500 gives 3 sectors per cluster, which is not a power of two, so the volume is
    // rejected.
    QTest::newRow("odd derived sectors per cluster") << MakeVolume(oddSpc) << 0 << 0u << 0u;
}

void TstExFatVolume::bootAcceptance()
{
    QFETCH(QByteArray, image);
    QFETCH(int, judged);
    QFETCH(quint32, spc);
    QFETCH(quint32, heap);
    CexFAT *r = Open(image);
    const QByteArray before = image;
    QCOMPARE(r->JudgeBootSectors(), judged);
    // A rejected volume has no geometry to promise, so the two values are compared only after an
    // accepted one.
    if (judged) {
        QCOMPARE(r->SectorsPerCluster, spc);
        QCOMPARE(r->HeapStart, heap);
    }
    // Nothing was written to the source.
    QFile f(m_dir.filePath(QStringLiteral("volume.img")));
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Compares the whole file, so a changed byte anywhere in the volume would be noticed.
    QCOMPARE(f.readAll(), before);
}

void TstExFatVolume::chains_data()
{
    QTest::addColumn<quint32>("first");
    QTest::addColumn<QVector<quint32>>("expected");
    QTest::newRow("loop yields each cluster once") << 10u << QVector<quint32>{10, 11};
    // 501 is 500 + 2 - 1. A limit taken from the cluster count alone, without the two reserved
    // numbers, would drop it.
    QTest::newRow("last cluster kept") << 20u << QVector<quint32>{20, 501};
    // The bad link ends the walk and is not part of the result, but the cluster holding it is
    // kept.
    QTest::newRow("ends before a cluster out of range") << 30u << QVector<quint32>{30};
    QTest::newRow("three clusters") << 40u << QVector<quint32>{40, 41, 42};
    QTest::newRow("first cluster out of range") << 502u << QVector<quint32>{};
    // 1 lies just below the first valid number 2, as 502 lies just above the last, so both ends of
    // the range are covered.
    QTest::newRow("cluster 1") << 1u << QVector<quint32>{};
}

void TstExFatVolume::chains()
{
    QFETCH(quint32, first);
    QFETCH(QVector<quint32>, expected);
    CexFAT *r = Open(MakeVolume(Volume{}));
    // Has to come before the walk, which needs the cluster count and the FAT copy.
    QVERIFY(r->CheckBootSector());
    const std::vector<quint32> chain = r->GetClusterChain(first);
    QCOMPARE(QVector<quint32>(chain.begin(), chain.end()), expected);
    // Limited by size: 4096 bytes per cluster, 5000 bytes take two.
    if (expected.size() >= 2) {
        QCOMPARE(int(r->GetClusterChain(first, true, 5000).size()), 2);
        // A size that fills its cluster exactly must not add another one. Chains shorter than two
        // clusters skip both checks, as a limit could not show there.
        QCOMPARE(int(r->GetClusterChain(first, true, 4096).size()), 1);
    }
}

void TstExFatVolume::contiguousAndNoFat()
{
    CexFAT *r = Open(MakeVolume(Volume{}));
    QVERIFY(r->CheckBootSector());
    // NoFatChain: consecutive clusters for the size; none for 0 bytes; a run
    // that would pass the last cluster ends there.
    QCOMPARE(int(r->GetClusterChainFromFatFile(100, 8193, true).size()), 3);
    // Cluster 100 is valid, so it is the size alone that empties the result.
    QVERIFY(r->GetClusterChainFromFatFile(100, 0, true).empty());
    // Five clusters are asked for from 500 on, but only 500 and 501 exist.
    QCOMPARE(int(r->GetClusterChainFromFatFile(500, 5 * 4096, true).size()), 2);
    // Without a FAT every chain is its first cluster.
    r->FatState = ExFatNoFat;
    // The FAT bytes still link 40 to 41 and 42, so a result of one cluster shows that the state is
    // obeyed.
    QCOMPARE(int(r->GetClusterChain(40).size()), 1);
    // Here the size is known, so 12,288 bytes give three consecutive clusters even though the file
    // is not marked contiguous.
    QCOMPARE(int(r->GetClusterChainFromFatFile(40, 3 * 4096, false).size()), 3);
}

void TstExFatVolume::dataClusters_data()
{
    QTest::addColumn<quint32>("first");
    QTest::addColumn<quint64>("size");
    QTest::addColumn<bool>("deleted");
    QTest::addColumn<bool>("fatChain");
    QTest::addColumn<QVector<quint32>>("clusters"); // read from, in file order
    QTest::addColumn<quint64>("bound");             // DataBehind, in clusters of 4,096 bytes
    // The end is exclusive: cluster 501 is the last, so a deleted file starting at 60 has 442
    // clusters from its start to the end.
    const quint64 heapEnd = 502;
    // The bitmap (cluster 2) marks 61, 63, 71, 73 and 80 in use.
    QTest::newRow("deleted, chain whole: the chain") << 60u << quint64(12000) << true << true
                                                    << QVector<quint32>{60, 62, 64} << heapEnd - 60;
    // No link starts at 70. The 12,000 bytes need three clusters, and passing over the used 71 and
    // 73 gives 70, 72 and 74.
    QTest::newRow("deleted, chain gone: the free clusters") << 70u << quint64(12000) << true << true
                                                           << QVector<quint32>{70, 72, 74} << heapEnd - 70;
    // With the first cluster itself marked in use the search for free clusters is not applied;
    // 8,000 bytes take 80 and the one after it.
    QTest::newRow("deleted, first cluster in use: consecutive") << 80u << quint64(8000) << true << true
                                                               << QVector<quint32>{80, 81} << heapEnd - 80;
    // Same start and size as the free-cluster row, but without the FAT chain flag the used 71 is
    // not passed over.
    QTest::newRow("deleted NoFatChain: consecutive") << 70u << quint64(12000) << true << false
                                                     << QVector<quint32>{70, 71, 72} << heapEnd - 70;
    // A chain that wraps from the heap's end to its start.
    QTest::newRow("deleted, whole chain wrapped: the chain") << 501u << quint64(12000) << true << true
                                                            << QVector<quint32>{501, 9, 10} << quint64(3);
    // The distance from 500 to the heap's end is only 2 clusters, so the bound has to come from
    // the 4 clusters of the chain. The deleted row above is alike, with 1 cluster to the end and 3
    // in its chain.
    QTest::newRow("live chain wrapped: the chain") << 500u << quint64(16000) << false << true
                                                   << QVector<quint32>{500, 6, 7, 8} << quint64(4);
    // 20,000 bytes need five clusters, but the chain ends after three. The list is not filled up
    // with guessed clusters, and the bound follows the chain.
    QTest::newRow("live chain shorter than the size") << 40u << quint64(20000) << false << true
                                                      << QVector<quint32>{40, 41, 42} << quint64(3);
    QTest::newRow("live NoFatChain: to the heap's end") << 498u << quint64(20000) << false << false
                                                        << QVector<quint32>{498, 499, 500, 501} << quint64(4);
}

void TstExFatVolume::dataClusters()
{
    QFETCH(quint32, first);
    QFETCH(quint64, size);
    QFETCH(bool, deleted);
    QFETCH(bool, fatChain);
    QFETCH(QVector<quint32>, clusters);
    QFETCH(quint64, bound);
    CexFAT *r = Open(MakeVolume(Volume{}, [](QByteArray &img) {
        quint8 *fat = reinterpret_cast<quint8 *>(img.data()) + 24 * 512;
        const auto link = [fat](quint32 from, quint32 to) { WriteLittleEndian32(fat + 4 * from, to); };
        link(60, 62), link(62, 64), link(64, 0xFFFFFFFF);
        // Replaces links of the base volume: 501 was the end of a chain and 10 pointed to 11.
        link(501, 9), link(9, 10), link(10, 0xFFFFFFFF);
        link(500, 6), link(6, 7), link(7, 8), link(8, 0xFFFFFFFF);
        // The root's bitmap entry names cluster 2, the heap's first.
        quint8 *root = reinterpret_cast<quint8 *>(img.data()) + (32 + 2 * 8) * 512;
        WriteLittleEndian32(root + 32 + 20, 2);
        // 500 clusters need 63 bytes at one bit each, so 64 bytes cover the heap.
        WriteLittleEndian64(root + 32 + 24, 64);
        quint8 *bitmap = reinterpret_cast<quint8 *>(img.data()) + 32 * 512;
        // Bit 0 stands for cluster 2. Cluster 61 is therefore bit 59, which is bit 3 of byte 7.
        for (const quint32 used : {61u, 63u, 71u, 73u, 80u})
            bitmap[(used - 2) / 8] |= quint8(1u << ((used - 2) % 8));
    }));
    QVERIFY(r->CheckBootSector());
    FoundEntry e{};
    e.location = first;
    e.size = size;
    e.fsKind = FsExFat;
    e.entryFlags = quint8((deleted ? kEntryDeleted : 0) | (fatChain ? kEntryCompressedOrFatChain : 0));
    // The second argument is true only for a live file with a FAT chain. Deleted files pass false
    // even when they carry the chain flag, and the rows above show that a whole chain is still
    // found for them.
    const std::vector<quint32> read = r->FileDataClusters(e, !deleted && fatChain);
    QCOMPARE(QVector<quint32>(read.begin(), read.end()), clusters);
    QCOMPARE(r->DataBehind(e), bound * 4096);
}

void TstExFatVolume::fatPastTheSourceEnds()
{
    // A boot sector that declares a 512 GiB volume with a FAT of 2^30 sectors
    // on a 2 MiB source: the copy stops where the source ends.
    Volume huge;
    // 2^26 sectors of 512 bytes are 32 GiB of FAT, still less than a tenth of the declared volume,
    // the size at which bootAcceptance expects a refusal.
    huge.fatLength = 1u << 26;
    huge.clusters = 0x7FFFFFF0;
    // The product is about 1.7 * 10^10 and does not fit in 32 bits, so the count is widened before
    // it is multiplied.
    huge.volumeLength = quint64(32) + quint64(huge.clusters) * 8;
    CexFAT *r = Open(MakeVolume(huge));
    QVERIFY(r->CheckBootSector());
    // 20 MiB is well above the 2 MiB source and far below the declared FAT. The check shows that
    // the copy stops without fixing its exact length.
    QVERIFY(r->FatCopyBytes().size() <= 20 * (1 << 20));
    // Chains still follow what was copied.
    const std::vector<quint32> chain = r->GetClusterChain(40);
    // Entries 40 to 42 are bytes 160 to 171 of the FAT, well inside what the source holds.
    QCOMPARE(QVector<quint32>(chain.begin(), chain.end()), (QVector<quint32>{40, 41, 42}));
}

void TstExFatVolume::sharedPlaceholderForHomelessFiles()
{
    CexFAT *r = Open(MakeVolume(Volume{}));
    QVERIFY(r->CheckBootSector());
    // Two files whose folder 77 was never listed, one in a listed root.
    for (quint32 id : {200u, 201u}) {
        FoundEntry t{};
        t.id = id;
        t.parentId = 77;
        t.size = 10;
        t.fsKind = FsExFat;
        r->AddFoundFile(t, u"lost.txt");
    }
    FoundEntry t{};
    // parentId stays 0 from the initializer; the last check expects this file under the root.
    t.id = 202;
    t.size = 10;
    t.fsKind = FsExFat;
    r->AddFoundFile(t, u"top.txt");
    // The checks below rely on this call, as the placeholder folders are looked for only after the
    // scan is finished.
    r->FinishScan(0);

    int lostRoots = 0, placeholders = 0;
    // Walks all entries and counts the matches instead of looking up one id, so a second
    // placeholder made for the second file would be noticed.
    for (FoundEntry *e : gApp.FoundIdIndex.values()) {
        if (!IsFolderEntry(*e))
            continue;
        if (e->id == kExFatLostFoldersId) {
            ++lostRoots;
            QCOMPARE(QString::fromUtf16(e->name), QStringLiteral("Lost Folders"));
            QCOMPARE(e->parentId, kExFatRootId);
        }
        if (e->id == 77) {
            ++placeholders;
            QCOMPARE(QString::fromUtf16(e->name), QStringLiteral("Folder 77"));
            QCOMPARE(e->parentId, kExFatLostFoldersId);
        }
    }
    QCOMPARE(lostRoots, 1);
    QCOMPARE(placeholders, 1);
    // Both files keep 77 as their parent, which now exists as root, "Lost Folders", "Folder 77".
    QCOMPARE(gApp.FoundChildrenIndex.values(77).size(), 2);
    QCOMPARE(GetParentIdOf(202), kExFatRootId);
}

namespace {

// One file entry set: file entry, stream extension, `nameEntries` name
// entries carrying `name` (NameLength = nameLength).
QByteArray FileSet(const QString &name, int nameLength, int nameEntries, quint64 size = 10)
{
    // Entries have 32 bytes each. Bytes not set below stay 0, the set checksum in bytes 2 and 3
    // among them, and the sets are still expected to be listed.
    QByteArray set((2 + nameEntries) * 32, '\0');
    char *e = set.data();
    e[0] = char(0x85);
    // Counts the entries that follow the first: the stream extension and the name entries.
    e[1] = char(1 + nameEntries);
    e[4] = 0x20;
    e[32] = char(0xC0);
    // Sets both allocation bits, clusters allocated and NoFatChain, so the file is one run of
    // clusters.
    e[33] = 3;
    e[35] = char(nameLength);
    WriteLittleEndian64(e + 32 + 8, size);
    WriteLittleEndian32(e + 32 + 20, 40);
    for (int i = 0; i < nameEntries; ++i) {
        e[64 + 32 * i] = char(0xC1);
        // A name entry holds 15 UTF-16 units. For 16 characters the second entry gets one unit and
        // the rest stay 0; characters beyond the given entries are left out.
        for (int k = 0; k < 15 && 15 * i + k < name.size(); ++k)
            WriteLittleEndian16(e + 64 + 32 * i + 2 + 2 * k, name.at(15 * i + k).unicode());
    }
    return set;
}

} // namespace

void TstExFatVolume::entrySets_data()
{
    QTest::addColumn<QByteArray>("entries");
    QTest::addColumn<bool>("root");
    QTest::addColumn<QStringList>("names");
    const QString longName(300, QLatin1Char('n'));
    QTest::newRow("15 characters, one name entry") << FileSet("fifteen_chars.t", 15, 1) << false
                                                   << QStringList{"fifteen_chars.t"};
    QTest::newRow("16 characters, two name entries") << FileSet("sixteen_chars.tx", 16, 2) << false
                                                     << QStringList{"sixteen_chars.tx"};
    // The dropped set still has a name entry with "x.txt", so it is the zero length that counts.
    // The set after it must be found, so the parser has to step over the whole bad set.
    QTest::newRow("NameLength 0 in a folder: dropped") << FileSet("x.txt", 0, 1) + FileSet("b.txt", 5, 1) << false
                                                       << QStringList{"b.txt"};
    // 20 name entries carry all 300 characters, while NameLength, a single byte, says 255.
    QTest::newRow("name longer than the buffer: cut at 255") << FileSet(longName, 255, 20) << false
                                                             << QStringList{QString(255, QLatin1Char('n'))};
    // Empty files (no cluster), live and deleted, are files as fls lists them.
    QByteArray empty = FileSet("e.txt", 5, 1, 0);
    QByteArray removedEmpty = FileSet("d.txt", 5, 1, 0);
    // FileSet writes cluster 40 into every set, so an empty file needs it cleared by hand.
    WriteLittleEndian32(empty.data() + 32 + 20, 0);
    WriteLittleEndian32(removedEmpty.data() + 32 + 20, 0);
    // Clearing bit 0x80 marks an entry as no longer in use. It is done for all three entries of
    // the set: 0x85 becomes 0x05, 0xC0 becomes 0x40 and 0xC1 becomes 0x41.
    removedEmpty[0] = char(0x05);
    removedEmpty[32] = char(0x40);
    removedEmpty[64] = char(0x41);
    QTest::newRow("empty files listed") << empty + removedEmpty + FileSet("b.txt", 5, 1) << false
                                        << QStringList{"e.txt", "d.txt", "b.txt"};
    // 64 bytes keep the file and stream entries, but the name entry they announce is gone. The set
    // must be left out without reading past the buffer.
    QTest::newRow("set cut by the end of the data") << FileSet("b.txt", 5, 1) + FileSet("cut.txt", 7, 1).left(64)
                                                    << false << QStringList{"b.txt"};
    QTest::newRow("system entries skipped")
        << QByteArray("\x83", 1) + QByteArray(31, '\0') + QByteArray("\x81", 1) + QByteArray(31, '\0')
               + FileSet("b.txt", 5, 1)
        << true << QStringList{"b.txt"};
}

void TstExFatVolume::entrySets()
{
    QFETCH(QByteArray, entries);
    QFETCH(bool, root);
    QFETCH(QStringList, names);
    CexFAT *r = Open(MakeVolume(Volume{}));
    // The entries go straight to the parser and are not part of the volume, so no boot sector is
    // judged here. The root uses folder id 0, the other rows use 7 as a stand-alone folder number.
    r->ListFolderBytes(reinterpret_cast<const quint8 *>(entries.constData()), quint32(entries.size()), root ? 0 : 7,
                       root, false);
    QStringList listed;
    // Follows the list in its own order, so the test also requires that files are added in the
    // order of their entries.
    for (FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
        if (!IsFolderEntry(*e))
            listed << QString::fromUtf16(e->name);
    }
    QCOMPARE(listed, names);
}

void TstExFatVolume::quickScanPhases_data()
{
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<QStringList>("phases");
    QTest::addColumn<bool>("switched");
    QTest::addColumn<int>("files");

    // The root holds one file set (0x85, 0xC0, 0xC1): "a.txt", 10 bytes at cluster 40.
    const QByteArray withFile = MakeVolume(Volume{}, [](QByteArray &img) {
        // 96 bytes skip the label, bitmap and up-case entries, so the file set is the fourth to
        // sixth entry of the root.
        quint8 *e = reinterpret_cast<quint8 *>(img.data()) + (32 + 2 * 8) * 512 + 96;
        e[0] = 0x85;
        e[1] = 2;
        e[4] = 0x20;
        e[32] = 0xC0;
        e[33] = 3;
        e[35] = 5;
        WriteLittleEndian64(e + 32 + 8, 10);
        WriteLittleEndian32(e + 32 + 20, 40);
        e[64] = 0xC1;
        const char16_t name[] = u"a.txt";
        for (int i = 0; i < 5; ++i)
            WriteLittleEndian16(e + 64 + 2 + 2 * i, name[i]);
    });
    // Phase 4 is reported twice and phase 3 not at all, unlike the scan of the fixture with
    // deleted folders.
    const QStringList quick{"Phase 1 of 4", "Phase 2 of 4", "Phase 4 of 4", "Phase 4 of 4"};
    const QStringList deep{"Phase 1 of 6", "Phase 2 of 6", "Phase 3 of 6", "Phase 3 of 6", "Phase 4 of 6",
                           "Phase 5 of 6", "Phase 6 of 6"};
    QTest::newRow("a file: quick scan only") << withFile << quick << false << 1;
    // An empty root makes the quick scan run to its end before the deep scan starts, so the phases
    // of both appear in turn.
    QTest::newRow("nothing found: the deep scan follows") << MakeVolume(Volume{}) << quick + deep << true << 0;
    QByteArray noBoot = MakeVolume(Volume{});
    std::memset(noBoot.data(), 0, 512);
    // The backup has to be wiped too, or the reader could take the geometry from sector 12.
    std::memset(noBoot.data() + 12 * 512, 0, 512);
    QTest::newRow("both boot sectors rejected: deep scan at once")
        << noBoot << QStringList{"Phase 3 of 6", "Phase 3 of 6", "Phase 4 of 6", "Phase 5 of 6", "Phase 6 of 6"}
        << true << 0;
}

void TstExFatVolume::quickScanPhases()
{
    QFETCH(QByteArray, image);
    QFETCH(QStringList, phases);
    QFETCH(bool, switched);
    QFETCH(int, files);
    CexFAT *r = Open(image);
    QStringList seen;
    bool notice = false;
    // Declared after `seen` and `notice`, so it is destroyed first and ends the connections before
    // the variables they write to are gone.
    QObject guard;
    // A direct connection reads PhaseText while the signal is being sent. A queued one would need
    // an event loop and would see a later text.
    connect(r, &CexFAT::ResetProgress, &guard, [&seen] { seen << gApp.PhaseText; }, Qt::DirectConnection);
    connect(r, &CexFAT::ShowSwitchToDeepScanMode, &guard, [&notice] { notice = true; }, Qt::DirectConnection);
    // Runs on the test's own thread and includes a deep scan that follows, so all phases are
    // recorded when it returns.
    r->RunQuickScan();
    QCOMPARE(seen.join(QLatin1Char(',')), phases.join(QLatin1Char(',')));
    QCOMPARE(notice, switched);
    QCOMPARE(int(gApp.FoundFileCount), files);
    if (files) {
        // The last file (the File Type view's folders follow it in the list).
        const FoundEntry *last = nullptr;
        for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next)
            if (!IsFolderEntry(*e))
                last = e;
        QVERIFY(last);
        QCOMPARE(GetParentIdOf(last->id), kExFatRootId);
    }
}

QTEST_GUILESS_MAIN(TstExFatVolume)
#include "tst_exfat_volume.moc"
