// Hashing files that the FAT-family readers find: the camera movie whose
// media box lies apart is found through the reader that holds the volume
// (FAT, exFAT, the signature scan's absolute location) and fed by the one
// split-video walk.
#include "core/FileHashTable.h"
#include "core/FileHashing.h"
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "fs/fat/CexFAT.h"
#include "fs/fat/DosPartition.h"
#include "fs/ntfs/NTFileSys.h"
#include "model/FoundEntry.h"

#include "CameraMovie.h"

#include <QCryptographicHash>
#include <QTemporaryDir>
#include <QtTest>

class TstFatHashing : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void splitVideoOnFatFamilyVolumes_data();
    void splitVideoOnFatFamilyVolumes();

private:
    QTemporaryDir m_dir;
};

void TstFatHashing::cleanup()
{
    FileHashTable.Free();
    gApp.HashAlgorithmList.clear();
    if (gApp.SelectedDrive) {
        FreeDrive(gApp.SelectedDrive);
        gApp.SelectedDrive = nullptr;
    }
    DeleteNtfsReader();
    DeleteFatReader();
    DeleteExFatReader();
}

void TstFatHashing::splitVideoOnFatFamilyVolumes_data()
{
    QTest::addColumn<quint8>("sourceKind"); // the hash log's: 2 FAT or whole disk, 3 exFAT
    QTest::addColumn<bool>("rawScanSource");
    QTest::addColumn<bool>("readerThere");
    QTest::newRow("FAT volume: cluster and sector offset") << quint8(2) << false << true;
    QTest::newRow("whole disk: the location itself") << quint8(2) << true << true;
    QTest::newRow("exFAT volume: heap cluster") << quint8(3) << false << true;
    QTest::newRow("exFAT without its reader: no value") << quint8(3) << false << false;
}

void TstFatHashing::splitVideoOnFatFamilyVolumes()
{
    QFETCH(quint8, sourceKind);
    QFETCH(bool, rawScanSource);
    QFETCH(bool, readerThere);
    const CameraMovie movie = MakeCameraMovie(512, 6, 1, 8292, 3000);
    const QString path = m_dir.filePath(QStringLiteral("movie.img"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(movie.image) == movie.image.size());
    f.close();
    const qint64 sectors = movie.image.size() / 512;

    FoundEntry e{};
    e.id = 9;
    e.parentId = 3;
    e.attributes = kAttrFile;
    e.entryFlags = kEntryRemnantOrSignature;
    e.detailFlags = 0x40;
    e.rawDetail = 1;
    e.size = movie.size;
    // FAT: the data area at sector 4, 8 sectors a cluster: cluster 5 begins
    // at sector 28, the movie 4 sectors into it. exFAT: the heap at sector
    // 16, cluster 4 at sector 32.
    CDosPartition *fat = EnsureFatReader();
    fat->ReservedSectors = 2;
    fat->FatCount = 1;
    fat->FatSize = 2;
    fat->RootDirSectors = 0;
    fat->SectorsPerCluster = 8;
    if (sourceKind == 3) {
        if (readerThere) {
            CexFAT *exfat = EnsureExFatReader();
            exfat->HeapStart = 16;
            exfat->SectorsPerCluster = 8;
            exfat->SourceImageRead = 1;
            exfat->SourcePath = path;
            exfat->SourceSectors = sectors;
        }
        e.fsKind = FsExFat;
        e.location = 4;
    } else {
        fat->SourceImageRead = 1;
        fat->SourcePath = path;
        fat->SourceSectors = sectors;
        e.fsKind = FsFat;
        e.location = rawScanSource ? quint64(movie.firstSector) : 5;
        e.sectorOffset = rawScanSource ? 0 : 4;
        if (rawScanSource)
            gApp.SelectedDrive = NewDrive(DriveKindDiskImage);
    }

    // The NTFS reader's split-video walk, reached with the hash log's kind.
    NTFileSys *ntfs = EnsureNtfsReader();
    ntfs->HashLogSourceKind = sourceKind;
    ntfs->HashLogRemovable = 1;
    gApp.HashAlgorithmList = {HashSha256};
    ntfs->HashFoundFile(&e, 2);
    const bool stored = FileHashTable.head != nullptr;
    QCOMPARE(stored, readerThere);
    if (stored)
        QCOMPARE(QByteArray(FileHashTable.head->firstValue->digestText),
                 QCryptographicHash::hash(movie.expected, QCryptographicHash::Sha256).toHex().toUpper());
}

QTEST_GUILESS_MAIN(TstFatHashing)
#include "tst_fat_hashing.moc"
