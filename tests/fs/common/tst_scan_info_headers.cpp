// The scan-information header each reader's state gives after a scan of a
// fixture image, byte for byte against the headers kept in
// tests/fixtures/scaninfo/. The images are named by a path relative to the
// test's working folder, so that the source path field is the same on every
// machine. A header that differs is written next to the test (the working
// folder at start) for a look.
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "fs/fat/CexFAT.h"
#include "fs/fat/DosPartition.h"
#include "fs/fat/DosScanInfo.h"
#include "fs/fat/ExFatScanInfo.h"
#include "fs/fat/QExFatThread.h"
#include "fs/fat/QFileSysThread.h"
#include "fs/ntfs/NTFileSys.h"
#include "fs/ntfs/QNTFSThread.h"
#include "fs/ntfs/ScanInfoHeader.h"
#include "model/FoundModel.h"

#include "FixtureRun.h"
#include "ProgramOutput.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The fields a scan-information writer takes from each reader.
QByteArray NtfsHeader(const NTFileSys &r, quint8 driveKind)
{
    NtfsScanInfoHeader h;
    h.driveNumber = r.DriveNumber;
    h.recordsPerRead = r.RecordsPerRead;
    h.sectorUnits = r.SectorUnits;
    h.fatClusterEstimate = r.FatClusterEstimate;
    h.mftFirstSector = r.MftFirstSector;
    h.mftMirrFirstSector = r.MftMirrFirstSector;
    h.mftRunCount = r.MftRunCount;
    h.mftRunListLength = r.MftRunListLength;
    h.baseRecordNumber = r.BaseRecordNumber;
    h.sectorsPerCluster = r.SectorsPerCluster;
    h.imageRead = r.ImageRead;
    h.partitionFirstSector = r.PartitionFirstSector;
    h.lastSector = r.LastSector;
    h.volumeSectors = r.VolumeSectors;
    SetUtf16FieldText(h.source.sourcePath, 259, r.SourcePathText());
    h.source.driveKind = driveKind;
    // Starting from an empty array keeps older bytes out of the header; the store call brings it
    // to full size, which headers() checks.
    QByteArray bytes;
    StoreNtfsScanInfoHeader(bytes, h);
    return bytes;
}

QByteArray FatHeader(const CDosPartition &r, quint8 driveKind)
{
    FatScanInfoHeader h;
    h.driveNumber = r.DriveNumber;
    h.fatSize = r.FatSize;
    h.rootCluster = r.RootCluster;
    h.usedClusterMapBytes = r.UsedClusterMapBytes;
    h.sectorUnits = r.SectorUnits;
    h.sectorsPerCluster = r.SectorsPerCluster;
    h.fatKind = r.FatKind;
    h.fatGeometrySource = r.FatGeometrySource;
    h.reservedSectors = r.ReservedSectors;
    h.rootDirSectors = r.RootDirSectors;
    h.ntfsRemnantClusterSectors = r.NtfsRemnantClusterSectors;
    h.alternateRead = r.AlternateRead;
    h.volumeStart = r.VolumeStartSector;
    h.volumeEnd = r.VolumeEndSector;
    h.volumeSectors = r.VolumeSectorCount;
    SetUtf16FieldText(h.source.sourcePath, 259, r.ImagePath);
    h.source.driveKind = driveKind;
    QByteArray bytes;
    StoreFatScanInfoHeader(bytes, h);
    return bytes;
}

QByteArray ExFatHeader(const CexFAT &r, quint8 driveKind)
{
    ExFatScanInfoHeader h;
    h.driveNumber = r.DriveNumber;
    h.fatLength = r.FatLength;
    h.rootCluster = r.RootCluster;
    h.heapStart = r.HeapStart;
    h.sectorUnits = r.SectorUnits;
    h.fatRemnantCluster = r.FatRemnantCluster;
    h.volumeFormat = r.VolumeFormat;
    h.fatState = r.FatState;
    h.fatOffset = r.FatOffset;
    // Only the low 16 bits are passed on, so the count has to stay below 65536.
    h.sectorsPerCluster = quint16(r.SectorsPerCluster);
    h.imageMode = r.ImageMode;
    h.volumeStart = r.VolumeStart;
    h.volumeEnd = r.VolumeEnd;
    h.volumeLength = r.VolumeLength;
    h.clusterCount = r.ClusterCount;
    h.ntfsRemnantCluster = r.NtfsRemnantCluster;
    SetUtf16FieldText(h.source.sourcePath, 259, r.ImagePathText());
    h.source.driveKind = driveKind;
    QByteArray bytes;
    StoreExFatScanInfoHeader(bytes, h);
    return bytes;
}

// The image (a name in the working folder) as the selected volume image.
Drive *SelectVolumeImage(const QString &name, quint32 sectorBytes, quint8 fsCode, quint8 fileSysKind)
{
    Drive *drive = NewDrive(DriveKindVolumeImage);
    drive->SetImagePath(name);
    VolumeRecord *v = drive->Volume();
    // Sector size in units of 512 bytes: 512 gives 1, 4096 would give 8.
    v->SectorUnits = sectorBytes / 512;
    // The name is relative, so the working folder must already be the one with the images. The
    // division drops a partial last sector, and EndSector is inclusive: 1000 sectors end at 999.
    v->SectorCount = QFileInfo(name).size() / sectorBytes;
    v->EndSector = v->SectorCount - 1;
    v->FsCode = fsCode;
    v->FileSysKind = fileSysKind;
    v->DriveNumber = 255;
    // The same pointer is global and returned; the caller frees it and must then clear
    // gApp.SelectedDrive.
    gApp.SelectedDrive = drive;
    return drive;
}

// Blocks until the scan thread has ended. The caller reads the reader's fields right afterwards,
// and a QThread must not be destroyed while it is running.
template <class Thread>
void RunScan(bool deep)
{
    Thread thread;
    thread.StartScan(deep);
    thread.wait();
}

} // namespace

class TstScanInfoHeaders : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void headers_data();
    void headers();

private:
    // Taken before the working folder changes; differing headers are written here, and the last
    // step returns here.
    QString m_start;
    QTemporaryDir m_dir;
    // Whether the NTFS image could be built; if not, only the NTFS row is skipped.
    bool m_ntfs = false;
};

void TstScanInfoHeaders::initTestCase()
{
    m_start = QDir::currentPath();
    QVERIFY(m_dir.isValid());
    QString error;
    QVERIFY2(RunFixtureScript(QStringLiteral("make_fat.sh"), {m_dir.path()}, 120000, &error), qPrintable(error));
    int code = -1;
    // With bash -c the first argument after the command is $0 and the second $1. Passing the paths
    // this way, in quotes, keeps spaces in them harmless.
    RunProgram(QStringLiteral("bash"), {QStringLiteral("-c"),
                                        QStringLiteral("xz -dc \"$0\" > \"$1\""),
                                        FixtureScript(QStringLiteral("saving_exfat.img.xz")),
                                        m_dir.filePath(QStringLiteral("exfat.img"))},
               &code);
    // The redirection creates exfat.img even when xz fails, so the exit code is checked and not
    // the file's existence.
    QCOMPARE(code, 0);
    m_ntfs = RunFixtureScript(QStringLiteral("make_ntfs_types_fixture.sh"), {m_dir.path()}, 120000, &error);
    // From here on the bare image names in the table resolve to the temporary folder, and the
    // source path in the header does not depend on that folder's random name.
    QVERIFY(QDir::setCurrent(m_dir.path()));
    gApp.Product = ProductDataRecovery;
    gApp.ScanCategoryFlags = {1, 0, 0, 0, 0, 0, 0, 0};
}

// Leaves the temporary folder before m_dir removes it, since some systems refuse to delete a
// current folder. The readers are kept between rows and deleted once, here.
void TstScanInfoHeaders::cleanupTestCase()
{
    QDir::setCurrent(m_start);
    DeleteNtfsReader();
    DeleteFatReader();
    DeleteExFatReader();
}

// Runs before each row. Results of an earlier scan must not remain, because headers() takes a
// non-zero FoundEntryCount as the sign that its own scan found something.
void TstScanInfoHeaders::init()
{
    ClearFoundModel();
    gApp.ImageFileMode = 0;
    gApp.ImageFilePath.clear();
}

// The reader column picks the branch in headers(), where anything other than "ntfs" or "fat" is
// run as exFAT.
void TstScanInfoHeaders::headers_data()
{
    QTest::addColumn<QString>("reader");
    QTest::addColumn<QString>("image");
    QTest::addColumn<bool>("deep");
    QTest::addColumn<QString>("expected");
    QTest::newRow("NTFS quick") << "ntfs" << "types.img" << false << "ntfs_quick.bin";
    QTest::newRow("FAT16 quick") << "fat" << "save16.img" << false << "fat16_quick.bin";
    QTest::newRow("FAT32 deep") << "fat" << "save32.img" << true << "fat32_deep.bin";
    QTest::newRow("exFAT quick") << "exfat" << "exfat.img" << false << "exfat_quick.bin";
}

void TstScanInfoHeaders::headers()
{
    QFETCH(QString, reader);
    QFETCH(QString, image);
    QFETCH(bool, deep);
    QFETCH(QString, expected);
    QByteArray header;
    if (reader == QLatin1String("ntfs")) {
        // The skip returns from the function, so it has to come before a drive is allocated.
        if (!m_ntfs)
            QSKIP("root, FUSE, ntfs-3g and ffmpeg are needed for the NTFS image");
        Drive *drive = SelectVolumeImage(image, 512, 7, FileSysNtfs);
        EnsureNtfsReader();
        RunScan<QNTFSThread>(deep);
        // The header is built before FreeDrive because it still needs drive->Kind.
        header = NtfsHeader(*gApp.NtfsReader, drive->Kind);
        FreeDrive(drive);
    } else if (reader == QLatin1String("fat")) {
        Drive *drive = SelectVolumeImage(image, 512, 2, FileSysFat);
        EnsureFatReader();
        RunScan<QFileSysThread>(deep);
        header = FatHeader(*gApp.FatReader, drive->Kind);
        FreeDrive(drive);
    } else {
        Drive *drive = SelectVolumeImage(image, 512, 3, FileSysExFat);
        EnsureExFatReader();
        RunScan<QExFatThread>(deep);
        header = ExFatHeader(*gApp.ExFatReader, drive->Kind);
        FreeDrive(drive);
    }
    // Comes before the first check: a failing QVERIFY returns at once and would leave the global
    // pointing at a freed drive.
    gApp.SelectedDrive = nullptr;
    QVERIFY(gApp.FoundEntryCount > 0);

    // A kept file that cannot be opened gives an empty array, which then counts as a difference,
    // so the new header is still written out before the test fails.
    QFile kept(FixtureScript(QStringLiteral("scaninfo/") + expected));
    const QByteArray want = kept.open(QIODevice::ReadOnly) ? kept.readAll() : QByteArray();
    if (header != want) {
        // The full path is needed because the current folder is the temporary one, which is
        // removed at the end.
        QFile out(m_start + QLatin1Char('/') + expected);
        if (out.open(QIODevice::WriteOnly))
            out.write(header);
    }
    // The size is compared first, so a wrong length is reported with its numbers and not just as a
    // differing file.
    QCOMPARE(header.size(), kScanInfoHeaderBytes);
    QVERIFY2(header == want, qPrintable(expected));
}

QTEST_GUILESS_MAIN(TstScanInfoHeaders)
#include "tst_scan_info_headers.moc"
