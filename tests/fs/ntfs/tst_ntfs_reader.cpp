// The NTFS reader object: its name and cluster-size rules, the source
// wiring from the selected drive, the reset of everything a scan owned, the
// image read path and the memory-load figure.
#include "core/FileHashTable.h"
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "fs/ntfs/MemoryLoad.h"
#include "fs/ntfs/NTFileSys.h"
#include "signatures/engine/RawFileSys.h"
#include "signatures/engine/VideoRecords.h"

#include "FakePlatform.h"

#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <vector>

namespace {

// Shorthand for one FatFolderClusterNode, so that a data row can spell out a whole list in braces.
// The flags become the 1 or 0 that the node stores.
struct FatNode
{
    quint32 cluster;
    qint64 sector;
    bool done;
    bool first;
};

// Appends the nodes in row order and leaves them to the reader, which owns them from then on: no
// test here deletes one, and the reset test expects ResetScanData to empty the list.
void AppendFatNodes(NTFileSys &reader, const QVector<FatNode> &nodes)
{
    for (const FatNode &n : nodes) {
        auto *node = new FatFolderClusterNode;
        node->ownCluster = n.cluster;
        node->sector = n.sector;
        node->done = n.done ? 1 : 0;
        node->firstEntry = n.first ? 1 : 0;
        // With no tail yet the node becomes the head as well. Both pointers have to be kept in
        // step, because the reset test checks that both are null afterwards.
        if (reader.FatFolderTail)
            reader.FatFolderTail->next = node;
        else
            reader.FatFolderHead = node;
        reader.FatFolderTail = node;
    }
}

} // namespace

// QTest::addColumn and QFETCH carry values through the meta-type system, so the vector type must
// be declared. The macro specialises a template and has to stand at global scope, outside the
// unnamed namespace.
Q_DECLARE_METATYPE(QVector<FatNode>)

class TstNtfsReader : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void isSystemFileName_data();
    void isSystemFileName();
    void estimateFatClusterSize_data();
    void estimateFatClusterSize();
    void sourceWiring_data();
    void sourceWiring();
    void engineSignalsReachTheReader();
    void resetFreesWhatTheScanOwned();
    void imageReadShortReadIsAFailure();
    void imageReadKeepsOneDescriptor();
    void imageReadUnopenableLeavesBuffer();
    void sectorPaths_data();
    void sectorPaths();
    void memoryLoadFromMeminfo_data();
    void memoryLoadFromMeminfo();
};

// Qt Test calls this after every test function and after each data row. The reader is a local of
// the test and is already destroyed when the drive it was wired from is freed here.
void TstNtfsReader::cleanup()
{
    FreeDrive(gApp.SelectedDrive);
    // A row that switched the location scan on would otherwise change the hash source kind
    // expected by the next one.
    gApp.LocationScanActive = 0;
}

void TstNtfsReader::isSystemFileName_data()
{
    QTest::addColumn<quint32>("record");
    QTest::addColumn<quint32>("parent");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("system");

    // Record number, parent and name must all agree: 0, 1 and 2 go with $MFT, $MFTMirr and
    // $LogFile, and the parent must be 5, the NTFS root folder. Letter case does not matter.
    QTest::newRow("$MFT") << 0u << 5u << "$MFT" << true;
    QTest::newRow("$MFTMirr lower case") << 1u << 5u << "$mftmirr" << true;
    QTest::newRow("$LogFile") << 2u << 5u << "$LogFile" << true;
    // A valid system name under the wrong number is refused, so the name is matched against the
    // one belonging to that record and not against the whole set.
    QTest::newRow("record 1 named $MFT") << 1u << 5u << "$MFT" << false;
    QTest::newRow("not in the root") << 0u << 6u << "$MFT" << false;
    // $Volume really is an NTFS system file, but the rule stops at record 2, so the expected
    // answer is false.
    QTest::newRow("record 3") << 3u << 5u << "$Volume" << false;
    QTest::newRow("empty name") << 0u << 5u << "" << false;
    // The whole name has to match; a comparison that stopped after the four characters of $MFT
    // would accept this one.
    QTest::newRow("longer name") << 0u << 5u << "$MFTX" << false;
}

void TstNtfsReader::isSystemFileName()
{
    QFETCH(quint32, record);
    QFETCH(quint32, parent);
    QFETCH(QString, name);
    QFETCH(bool, system);
    // The function takes a terminated char16_t string, while QString hands out ushort data. The
    // copy gives it the right type and its own terminator, and turns the empty row into a lone
    // zero character.
    std::u16string text(reinterpret_cast<const char16_t *>(name.utf16()), size_t(name.size()));
    QCOMPARE(NTFileSys::IsSystemFileName(record, parent, text.c_str()), system);
}

void TstNtfsReader::estimateFatClusterSize_data()
{
    QTest::addColumn<QVector<FatNode>>("nodes");
    QTest::addColumn<quint64>("volumeSectors");
    QTest::addColumn<int>("estimate");
    QTest::addColumn<int>("count");

    // A vote is the sector distance divided by the cluster distance. Here 10 to 11 gives 1/1 and
    // 11 to 14 gives 3/3, so both say one sector per cluster.
    QTest::newRow("spacing 1") << QVector<FatNode>{{10, 1000, false, true}, {11, 1001, false, true},
                                                   {14, 1004, false, true}}
                               << quint64(1) << 1 << 3;
    // Clusters 2, 3 and 4 lie 8 sectors apart, while the last node is only one sector after its
    // predecessor. The estimate follows the majority, and the count still includes all four nodes.
    QTest::newRow("spacing 8 outvotes 1")
        << QVector<FatNode>{{2, 100, false, true}, {3, 108, false, true}, {4, 116, false, true},
                            {20, 117, false, true}}
        << quint64(1) << 8 << 4;
    // Clusters 2 and 3 are 2 sectors apart, 50 and 51 are 4 apart. The step between the pairs is
    // 398 sectors over 47 clusters, which is no whole number, so 2 and 4 tie.
    QTest::newRow("equal votes: smaller wins")
        << QVector<FatNode>{{2, 100, false, true}, {3, 102, false, true}, {50, 500, false, true},
                            {51, 504, false, true}}
        << quint64(1) << 2 << 4;
    // A distance of 4900 sectors for one cluster is no usable size, so the default of 2 stays.
    QTest::newRow("no vote keeps 2")
        << QVector<FatNode>{{2, 100, false, true}, {3, 5000, false, true}} << quint64(1) << 2 << 2;
    // All three nodes are one sector apart and would give 1 if they voted. The result 2 shows that
    // the first two were left out, yet the count is 3.
    QTest::newRow("done and non-first nodes do not vote but count")
        << QVector<FatNode>{{2, 100, true, true}, {3, 101, false, false}, {4, 102, false, true}}
        << quint64(1) << 2 << 3;
    // A single node has no neighbour to measure against, so the volume size decides. 2097152
    // sectors of 512 bytes are 1 GiB and give 8; the next rows step up to 16 and 32.
    QTest::newRow("single node, 1 GiB") << QVector<FatNode>{{2, 100, false, true}} << quint64(2097152) << 8 << 1;
    QTest::newRow("single node, 12 GiB") << QVector<FatNode>{{2, 100, false, true}} << quint64(25165824) << 16
                                          << 1;
    QTest::newRow("single node, 20 GiB") << QVector<FatNode>{{2, 100, false, true}} << quint64(41943040) << 32
                                          << 1;
    // Above the sizes covered by the steps the estimate does not grow further but drops back to
    // the default of 2.
    QTest::newRow("single node, 40 GiB") << QVector<FatNode>{{2, 100, false, true}} << quint64(83886080) << 2
                                          << 1;
    QTest::newRow("empty list") << QVector<FatNode>{} << quint64(1) << 2 << 0;
}

void TstNtfsReader::estimateFatClusterSize()
{
    QFETCH(QVector<FatNode>, nodes);
    QFETCH(quint64, volumeSectors);
    QFETCH(int, estimate);
    QFETCH(int, count);
    // The fields are set by hand because no drive is selected here. They must be in place before
    // the estimate runs, as the single-node rows depend on VolumeSectors.
    NTFileSys reader;
    reader.SectorUnits = 1;
    reader.VolumeSectors = volumeSectors;
    AppendFatNodes(reader, nodes);
    reader.EstimateFatClusterSize();
    // QCOMPARE wants the same type on both sides, and a small integer field would print as a
    // character on failure, hence the casts to int.
    QCOMPARE(int(reader.FatClusterEstimate), estimate);
    QCOMPARE(int(reader.FatClusterCount), count);
}

void TstNtfsReader::sourceWiring_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("typeText");
    QTest::addColumn<int>("fsCode");
    QTest::addColumn<int>("fileSysKind");
    QTest::addColumn<int>("locationScan");
    QTest::addColumn<int>("removable");
    QTest::addColumn<int>("hashKind");
    QTest::addColumn<int>("hashRemovable");
    QTest::addColumn<bool>("volumeTaken");

    // For ordinary volumes the hash source kind equals FileSysKind, here 4, and the hash log's
    // removable flag follows the type text.
    QTest::newRow("fixed volume") << 1 << "FIXED" << 7 << 4 << 0 << 0 << 4 << 0 << true;
    QTest::newRow("removable volume") << 1 << "REMOVABLE" << 7 << 4 << 0 << 1 << 4 << 1 << true;
    // The two removable flags have different sources: for kind 7 the reader's own flag stays 0
    // although the type text says REMOVABLE, while the hash log flag becomes 1.
    QTest::newRow("volume image, removable text") << 7 << "REMOVABLE" << 7 << 4 << 0 << 0 << 4 << 1 << true;
    // FsCode 4 overrides FileSysKind: the volume says 4, but the hash source kind comes out as 2.
    QTest::newRow("format 4 counts as FAT") << 2 << "FIXED" << 4 << 4 << 0 << 0 << 2 << 0 << true;
    // A running location scan wins over the volume: the kind becomes 5 and the hash log flag is 0
    // despite the REMOVABLE text. The reader's own removable flag is still 1.
    QTest::newRow("location scan") << 1 << "REMOVABLE" << 7 << 4 << 1 << 1 << 5 << 0 << true;
    // Without a volume record the hash kind falls back to 2 and the removable flag comes from the
    // drive kind alone. The fsCode and fileSysKind columns are not used in these two rows.
    QTest::newRow("removable disk: no volume state") << 4 << "" << 0 << 0 << 0 << 1 << 2 << 0 << false;
    QTest::newRow("disk image: no volume state") << 6 << "" << 0 << 0 << 0 << 0 << 2 << 0 << false;
}

void TstNtfsReader::sourceWiring()
{
    QFETCH(int, kind);
    QFETCH(QString, typeText);
    QFETCH(int, fsCode);
    QFETCH(int, fileSysKind);
    QFETCH(int, locationScan);
    QFETCH(int, removable);
    QFETCH(int, hashKind);
    QFETCH(int, hashRemovable);
    QFETCH(bool, volumeTaken);

    Drive *drive = NewDrive(quint8(kind));
    drive->SetImagePath(QStringLiteral("/images/volume.img"));
    // Kinds without a volume record skip this block. The numbers are consistent with one another:
    // 2048 + 4096 - 1 = 6143, the last sector of the volume.
    if (VolumeRecord *volume = drive->Volume()) {
        volume->SetTypeText(typeText);
        volume->FsCode = quint8(fsCode);
        volume->FileSysKind = quint8(fileSysKind);
        volume->StartSector = 2048;
        volume->SectorCount = 4096;
        volume->EndSector = 6143;
        volume->SectorUnits = 8;
        volume->DriveNumber = 3;
    }
    // The reader takes its source from these globals, so both must be set before
    // ConnectRawFileSysSignals is called.
    gApp.SelectedDrive = drive;
    gApp.LocationScanActive = quint32(locationScan);

    NTFileSys reader;
    reader.ConnectRawFileSysSignals(true);
    QCOMPARE(int(reader.RemovableMedia), removable);
    QCOMPARE(int(reader.HashLogSourceKind), hashKind);
    QCOMPARE(int(reader.HashLogRemovable), hashRemovable);
    auto *engine = qobject_cast<RawFileSys *>(reader.SignatureEngine);
    // The signature engine exists exactly when a volume was taken over; for whole disks the
    // pointer must stay null.
    QCOMPARE(engine != nullptr, volumeTaken);
    if (volumeTaken) {
        // Sectors of a volume image (kind 7) count from the start of the file, so the first sector
        // is 0 even though the volume record says 2048.
        QCOMPARE(reader.PartitionFirstSector, kind == 7 ? 0u : 2048u);
        QCOMPARE(reader.SourcePathText(), QStringLiteral("/images/volume.img"));
        QCOMPARE(reader.SectorUnits, 8u);
        QCOMPARE(reader.VolumeSectors, 4096u);
        QCOMPARE(reader.LastSector, 6143u);
        QCOMPARE(int(reader.DriveNumber), 3);
        QCOMPARE(int(reader.ImageRead), 1);
        QCOMPARE(engine->UnitsPerSector, 8u);
    } else {
        QCOMPARE(reader.SourcePathText(), QString());
        QVERIFY(!reader.SignatureEngine);
    }
}

void TstNtfsReader::engineSignalsReachTheReader()
{
    Drive *drive = NewDrive(DriveKindVolume);
    drive->Volume()->SectorUnits = 1;
    gApp.SelectedDrive = drive;
    NTFileSys reader;
    // The spies listen on the reader, not on the engine, so a recorded signal proves that it was
    // passed on. The engine does not exist until the connect call below.
    QSignalSpy maxima(&reader, &NTFileSys::SetMaxProgressValue);
    QSignalSpy values(&reader, &NTFileSys::SetProgressValue);
    QSignalSpy texts(&reader, &NTFileSys::ProcessInfo);
    reader.ConnectRawFileSysSignals(false);
    auto *engine = qobject_cast<RawFileSys *>(reader.SignatureEngine);
    QVERIFY(engine);
    // The values are checked right after the emit with no event loop in between, so the
    // connections have to deliver at once. A queued connection would leave the spies empty.
    emit engine->ProgressMaxValue(40);
    emit engine->ProgressValue(7);
    emit engine->ProcessInfo(QStringLiteral("Reading Sector"));
    QCOMPARE(maxima.count(), 1);
    QCOMPARE(maxima.at(0).at(0).toULongLong(), 40u);
    QCOMPARE(values.at(0).at(0).toULongLong(), 7u);
    QCOMPARE(texts.at(0).at(0).toString(), QStringLiteral("Reading Sector"));
}

void TstNtfsReader::resetFreesWhatTheScanOwned()
{
    NTFileSys reader;
    // QPointer turns null when its object is destroyed. As no event loop runs in this test, a
    // deletion merely postponed with deleteLater would still leave it set at the check.
    QPointer<QObject> engine = new QObject;
    QVERIFY(AppendFoundVideoRecord(100, 1));
    QVERIFY(AppendOrphanMoov(300, 512));
    reader.SignatureEngine = engine;
    // Two run records of 18 bytes each, in agreement with MftRunCount. The content does not
    // matter, since the reset only has to drop it.
    reader.MftRunList = QByteArray(36, 'r');
    reader.MftRunCount = 2;
    auto *location = new NtfsRecordLocation{};
    location->id = 7;
    location->recordNumber = 40;
    // One location object is entered in two maps, by id and by record number. The reset must empty
    // both but delete the object only once.
    reader.LocationById.insert(7, location);
    reader.LocationByRecord.insert(40, location);
    AppendFatNodes(reader, {{2, 100, false, true}, {3, 101, false, true}});
    // Head and tail, and below them head and cursor, point to the same node, so each node must be
    // freed through one of its pointers only.
    reader.LogFileRunHead = reader.LogFileRunTail = new LogFileRun;
    auto *deleted = new NtfsEmptyDeletedFile;
    deleted->runRecords = new quint8[18]{};
    reader.EmptyDeletedHead = reader.EmptyDeletedCursor = deleted;
    reader.HeaderCandidateMap.insert(1, 2);
    // A hash record owns its value node, which in turn owns the digest text. The table takes over
    // the record, so the reset has to release all three levels.
    auto *hash = new FileHashRecord;
    hash->id = 7;
    hash->firstValue = new FileHashValue;
    hash->firstValue->digestText = new char[3]{'A', 'B', 0};
    FileHashTable.Append(hash);
    gApp.FoundRawKeyIndex.insert(1, 2);
    gApp.RootFolderItemCreated = 1;
    gApp.TypeTreeRootCreated = 1;

    reader.ResetScanData();

    QVERIFY(engine.isNull());
    QVERIFY(!reader.SignatureEngine);
    QVERIFY(reader.MftRunList.isEmpty());
    QCOMPARE(reader.MftRunCount, 0u);
    QVERIFY(reader.LocationById.isEmpty());
    QVERIFY(reader.LocationByRecord.isEmpty());
    QVERIFY(!reader.FatFolderHead && !reader.FatFolderTail);
    QVERIFY(!reader.LogFileRunHead && !reader.EmptyDeletedHead);
    QVERIFY(reader.HeaderCandidateMap.isEmpty());
    QVERIFY(!FileHashTable.head && FileHashTable.index.isEmpty());
    QVERIFY(gApp.FoundRawKeyIndex.isEmpty());
    QCOMPARE(int(gApp.RootFolderItemCreated), 0);
    QCOMPARE(int(gApp.TypeTreeRootCreated), 0);
    QVERIFY(!gApp.FoundVideoList && !gApp.OrphanMoovList);

    // The start values of the next scan.
    gApp.ReadErrorCount = 5;
    gApp.BadSectorNoAsk = 1;
    gApp.LowMemoryNoAsk = 1;
    gApp.SignatureSearchOn = 1;
    gApp.FoundFileCount = 3;
    reader.SectorsPerCluster = 8;
    reader.NextId = 99;
    reader.RecordsPerRead = 4;
    reader.InitScanState();
    QCOMPARE(gApp.ReadErrorCount.load(), 0u);
    QCOMPARE(int(gApp.BadSectorNoAsk), 0);
    QCOMPARE(int(gApp.LowMemoryNoAsk), 0);
    QCOMPARE(gApp.SignatureSearchOn.load(), 0u);
    QCOMPARE(gApp.FoundFileCount, 0u);
    QCOMPARE(int(reader.SectorsPerCluster), 0);
    QCOMPARE(reader.NextId, 0u);
    // Not everything starts at zero: a read covers at least one record, and SystemRecordBound
    // starts at 2 without having been set here.
    QCOMPARE(int(reader.RecordsPerRead), 1);
    QCOMPARE(reader.SystemRecordBound, 2u);
}

void TstNtfsReader::imageReadShortReadIsAFailure()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("short.img"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The file ends at byte 612, so a request for two sectors (1024 bytes) gets 100 bytes of the
    // second one.
    file.write(QByteArray(512 + 100, 'x')); // one sector and a piece
    file.close();

    NTFileSys reader;
    reader.SectorUnits = 1;
    reader.ImageRead = 1;
    reader.SetSourcePathText(path);
    gApp.ReadErrorCount = 0;
    std::vector<char> buffer(1024, '?');
    // A partial read returns 0 and counts one error, but the bytes that arrived stay in the buffer
    // up to index 611 and the rest is filled with zeros, which replaces the '?' from before.
    QCOMPARE(reader.ReadImageSectors(0, buffer.data(), 2), 0);
    QCOMPARE(gApp.ReadErrorCount.load(), 1u);
    QCOMPARE(buffer[611], 'x');
    QCOMPARE(buffer[612], '\0');
    QCOMPARE(buffer[1023], '\0');

    // The first sector is complete, so the same source still reads well, and the error counter
    // keeps its value after a success.
    QCOMPARE(reader.ReadImageSectors(0, buffer.data(), 1), 1);
    QCOMPARE(gApp.ReadErrorCount.load(), 1u);
    // A count that no read can hold fails without touching memory.
    QCOMPARE(reader.ReadImageSectors(0, buffer.data(), 0xFFFFFFFFu), 0);
    // The largest 64-bit sector number times 512 does not fit into 64 bits. The product must not
    // wrap round to an offset inside the file.
    QCOMPARE(reader.ReadImageSectors(~quint64(0), buffer.data(), 1), 0);
}

void TstNtfsReader::imageReadKeepsOneDescriptor()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kept.img"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(1024, 'k'));
    file.close();

    NTFileSys reader;
    reader.SectorUnits = 1;
    reader.ImageRead = 1;
    reader.SetSourcePathText(path);
    std::vector<char> buffer(512);
    QCOMPARE(reader.ReadImageSectors(0, buffer.data(), 1), 1);
    // The source stays readable through the descriptor opened by the first read.
    QVERIFY(QFile::remove(path));
    QCOMPARE(reader.ReadImageSectors(1, buffer.data(), 1), 1);
    QCOMPARE(buffer[0], 'k');
    // The reset lets it go.
    reader.ResetScanData();
    // Source and sizes are set again after the reset, so the failure below comes from the missing
    // file and not from cleared fields.
    reader.SectorUnits = 1;
    reader.ImageRead = 1;
    reader.SetSourcePathText(path);
    QCOMPARE(reader.ReadImageSectors(0, buffer.data(), 1), 0);
}

void TstNtfsReader::imageReadUnopenableLeavesBuffer()
{
    NTFileSys reader;
    reader.SectorUnits = 8;
    reader.ImageRead = 1;
    reader.SetSourcePathText(QStringLiteral("/nonexistent/volume.img"));
    std::vector<char> buffer(4096, '?');
    gApp.ReadErrorCount = 0;
    QCOMPARE(reader.ReadImageSectors(0, buffer.data(), 1), 0);
    // When the source cannot be opened the buffer keeps its old content, unlike the short read,
    // which fills the rest with zeros. The error is counted in both cases.
    QCOMPARE(buffer[0], '?');
    QCOMPARE(gApp.ReadErrorCount.load(), 1u);
}

void TstNtfsReader::sectorPaths_data()
{
    QTest::addColumn<bool>("imageRead");
    QTest::addColumn<bool>("cluster"); // ReadClusterSectors, else ReadVolumeSectors
    QTest::addColumn<int>("driveNumber");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("expectedSector"); // absolute 512-byte sector of the first byte read

    // Partition at sector 16, 4 sectors per cluster: cluster 3 + 1 sector = 16 + 13.
    QTest::newRow("cluster, disk through the dispatcher") << false << true << 0x80 << 1 << 29;
    QTest::newRow("cluster, image path") << true << true << 0x80 << 1 << 29;
    // ReadVolumeSectors adds only the partition start: sector 5 of the volume is 16 + 5 = 21 on
    // the disk.
    QTest::newRow("volume sector, disk") << false << false << 0x80 << 1 << 21;
    QTest::newRow("volume sector, image path") << true << false << 0x80 << 1 << 21;
    // No node is registered for 0x85, so the read has to fail and raise the error counter to 1.
    // The expected sector is not compared in this row.
    QTest::newRow("unknown disk: failure counted") << false << true << 0x85 << 0 << -1;
}

void TstNtfsReader::sectorPaths()
{
    QFETCH(bool, imageRead);
    QFETCH(bool, cluster);
    QFETCH(int, driveNumber);
    QFETCH(int, result);
    QFETCH(int, expectedSector);

    // Every 512-byte sector of the image starts with its own number.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("disk.img"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    for (quint32 sector = 0; sector < 64; ++sector) {
        QByteArray bytes(512, '\0');
        // The number is written and read back with memcpy on the same machine, so its byte order
        // plays no part.
        std::memcpy(bytes.data(), &sector, 4);
        file.write(bytes);
    }
    file.close();
    fakes::FakeDiskEnumerator disks;
    // Node 0 answers for drive number 0x80. Both routes lead to the same file, so the disk and
    // image rows can expect the same sectors.
    disks.nodes.insert(0, path);
    platform::ScopedDisks scoped(&disks);

    NTFileSys reader;
    reader.SectorUnits = 1;
    reader.SectorsPerCluster = 4;
    reader.PartitionFirstSector = 16;
    reader.DriveNumber = quint8(driveNumber);
    reader.ImageRead = imageRead ? 1 : 0;
    reader.SetSourcePathText(path);
    gApp.ReadErrorCount = 0;
    std::vector<char> buffer(1024, '?');
    // Both calls ask for 1024 bytes, but ReadClusterSectors counts in sectors (2) and
    // ReadVolumeSectors in bytes.
    const int got = cluster ? reader.ReadClusterSectors(3, 1, buffer.data(), 2)
                            : reader.ReadVolumeSectors(5, buffer.data(), 1024);
    QCOMPARE(got, result);
    QCOMPARE(gApp.ReadErrorCount.load(), result ? 0u : 1u);
    if (result) {
        quint32 first = 0, second = 0;
        std::memcpy(&first, buffer.data(), 4);
        std::memcpy(&second, buffer.data() + 512, 4);
        QCOMPARE(int(first), expectedSector);
        // Checking the second sector too shows that the whole length was read from consecutive
        // sectors and not just the first 512 bytes.
        QCOMPARE(int(second), expectedSector + 1);
    }
}

void TstNtfsReader::memoryLoadFromMeminfo_data()
{
    QTest::addColumn<QByteArray>("meminfo");
    QTest::addColumn<double>("percent");
    // The used part is total minus available: (1000 - 750) / 1000 = 25 percent. MemFree must be
    // ignored; with its 10 kB the result would be 99.
    QTest::newRow("quarter used") << QByteArray("MemTotal:       1000 kB\nMemFree:  10 kB\nMemAvailable:    750 kB\n")
                                  << 25.0;
    // Two of three kB are in use, 66.67 percent, and the fraction is cut off.
    QTest::newRow("whole percent, rounded down")
        << QByteArray("MemTotal: 3 kB\nMemAvailable: 1 kB\n") << 66.0;
    // From here on the text gives no usable ratio, and the answer is 0 rather than a division by
    // zero or a negative load.
    QTest::newRow("no MemAvailable") << QByteArray("MemTotal: 1000 kB\nMemFree: 5 kB\n") << 0.0;
    QTest::newRow("zero total") << QByteArray("MemTotal: 0 kB\nMemAvailable: 0 kB\n") << 0.0;
    QTest::newRow("available above total") << QByteArray("MemTotal: 10 kB\nMemAvailable: 20 kB\n") << 0.0;
    QTest::newRow("garbage") << QByteArray("MemTotal: lots\nMemAvailable: 1 kB\n") << 0.0;
}

void TstNtfsReader::memoryLoadFromMeminfo()
{
    QFETCH(QByteArray, meminfo);
    QFETCH(double, percent);
    QCOMPARE(MemoryLoadFromMeminfo(meminfo), percent);
    // The real figure differs from machine to machine, so only its range can be tested.
    const double system = GetMemoryLoadPercent();
    QVERIFY(system >= 0 && system <= 100);
    SetMemoryLoadHook([] { return 42.0; });
    QCOMPARE(GetMemoryLoadPercent(), 42.0);
    // The hook outlives this call. Left in place, it would answer 42 in the next row instead of
    // the system's own figure.
    SetMemoryLoadHook({});
}

// No test needs a window, so a plain QCoreApplication is enough. The moc file below is included
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TstNtfsReader)
#include "tst_ntfs_reader.moc"
