// The HFS+ reader's object on real volumes placed at sector 2048 of scratch
// images (tests/fixtures/make_hfs_reader_images.sh): the macOS volume of
// tests/fixtures/public, checked against fsstat and dd, and an hformat HFS
// volume checked against hmount. The source it takes from a drive, its
// reads, the header it opens, damaged headers, and its reset.
#include "FixtureRun.h"

#include "core/ByteOrder.h"
#include "core/FileHashTable.h"
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "disk/NodeChain.h"
#include "fs/hfs_apfs/MacFileSys.h"
#include "fs/hfs_apfs/MacScanTables.h"
#include "fs/ntfs/NTFileSys.h"
#include "signatures/engine/RawFileSys.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <memory>

namespace {

// Drives come from NewDrive and go back through FreeDrive, so the smart pointer must not fall back
// on a plain delete.
struct DriveDeleter
{
    void operator()(Drive *d) const { FreeDrive(d); }
};
using DrivePtr = std::unique_ptr<Drive, DriveDeleter>;

// Counted in 512-byte sectors, so the volume begins at byte 2048 * 512 = 1048576. The test with
// 4096-byte sectors divides it by 8 and starts at 256.
constexpr qint64 kVolumeStart = 2048;

// A volume drive of `kind` for the image at `path`.
DrivePtr VolumeDrive(quint8 kind, const QString &path, quint8 fileSys, qint64 start, quint8 driveNumber,
                     quint32 units = 1)
{
    // Some kinds carry no volume record. For those Volume() gives null, the fields below are
    // skipped, and the caller gets a drive with only an image path.
    DrivePtr drive(NewDrive(kind));
    drive->SetImagePath(path);
    if (VolumeRecord *v = drive->Volume()) {
        v->StartSector = start;
        v->SectorCount = 8112;
        // The end sector is inclusive: a start of 2048 with 8112 sectors ends at 10159, which puts
        // the alternate header at 10158.
        v->EndSector = start + 8111;
        v->SectorUnits = units;
        v->DriveNumber = driveNumber;
        v->FileSysKind = fileSys;
        v->HfsWrapperSector = quint32(start);
    }
    return drive;
}

// `sectors` sectors from sector `skipSectors` of the file, as dd reads them.
QByteArray Dd(const QString &path, qint64 skipSectors, int sectors)
{
    // Skip and count are in 512-byte sectors whatever unit the reader uses, so a caller testing
    // 4096-byte sectors multiplies by 8 first.
    QProcess dd;
    dd.start(QStringLiteral("dd"), {QStringLiteral("if=") + path, QStringLiteral("bs=512"),
                                    QStringLiteral("skip=%1").arg(skipSectors), QStringLiteral("count=%1").arg(sectors),
                                    QStringLiteral("status=none")});
    dd.closeWriteChannel();
    // A dd that can't start, runs past a minute or exits with an error gives an empty array, which
    // then fails the comparison with the reader's filled buffer.
    if (!dd.waitForFinished(60000) || dd.exitCode() != 0)
        return QByteArray();
    return dd.readAllStandardOutput();
}

QByteArray FileHash(const QString &path)
{
    // The file is streamed through the hash rather than loaded whole. A file that can't be opened
    // gives an empty array, not a hash.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(&f);
    return h.result();
}

// "Name: value" of a tool's report.
QString ReportValue(const QString &path, const QString &name)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    // The name is escaped so its punctuation matches literally, and the multiline option lets ^
    // and $ match at each line. With the name "Block Range:", a line "Block Range: 0 - 99" gives
    // "0 - 99". The first matching line wins, and no match gives an empty string.
    const QRegularExpression line(QStringLiteral("^") + QRegularExpression::escape(name) + QStringLiteral("\\s*(.+)$"),
                                  QRegularExpression::MultilineOption);
    return line.match(QString::fromUtf8(f.readAll())).captured(1).trimmed();
}

} // namespace

// Tests of the one HFS+ reader reached through the global application state. A typical test builds
// a drive, hands it to Connect, runs a read or a scan, and compares the reader's fields with what
// an outside tool reports. Because the reader and the counters outlive a single test, cleanup()
// resets them after each test function and each data row.
class TestHfsReader : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // SHA-256 of the main image, taken before any reader touches it and compared once all tests
    // are done.
    QByteArray m_imageHash;
    QString Path(const char *name) const { return m_dir.filePath(QLatin1String(name)); }

    MacFileSys &Reader() { return *EnsureHfsReader(); }

    // The reader prepared for `drive` as the scan thread prepares it.
    MacFileSys &Connect(Drive *drive, bool imageRead)
    {
        // The reader is passed no drive: it finds its source through SelectedDrive, so this must
        // be set before ConnectRawFileSysSignals. InitScanState comes in between, so the start
        // values don't wipe what the connection takes from the drive.
        gApp.SelectedDrive = drive;
        MacFileSys &r = Reader();
        r.SwitchNoticeMs = 0;
        r.InitScanState();
        r.ConnectRawFileSysSignals(imageRead);
        return r;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QString error;
        if (!RunFixtureScript(QStringLiteral("make_hfs_reader_images.sh"), {m_dir.path()}, 60000, &error)) {
            // Only an error that speaks of something missing, such as a tool the script needs,
            // skips the tests; other script errors fail them. The wording of the script's messages
            // therefore matters here.
            if (error.contains(QLatin1String("missing")))
                QSKIP(qPrintable(error));
            QFAIL(qPrintable(error));
        }
        m_imageHash = FileHash(Path("hfs_at_2048.img"));
        // The HFS+ reset also empties the NTFS reader's RemnantRecords, and startValuesAndReset
        // fills that map directly, so the NTFS reader has to exist before the tests run.
        EnsureNtfsReader();
    }

    void cleanup()
    {
        // A run of nameLength alone calls only a static function and creates no reader, hence the
        // null check.
        if (gApp.HfsReader)
            gApp.HfsReader->ResetScanData();
        // The drive belongs to a local pointer of the test function and is already freed here, so
        // the global pointer to it must not survive into the next test.
        gApp.SelectedDrive = nullptr;
        gApp.ImageFileMode = 0;
    }

    void cleanupTestCase()
    {
        // The HFS+ reader goes first because its reset reaches into the NTFS reader's map; the
        // NTFS reader thus outlives it.
        DeleteHfsReader();
        DeleteNtfsReader();
        // Nothing of the source was ever written.
        QCOMPARE(FileHash(Path("hfs_at_2048.img")), m_imageHash);
    }

    // What the reader takes from each kind of drive.
    void connectSource_data()
    {
        // recordDrive is what the test writes into the volume record, while start, driveNumber and
        // volumeKind are what the reader should hold afterwards. The record itself is given sector
        // 2048 in each row.
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("recordDrive");
        QTest::addColumn<bool>("imageRead");
        QTest::addColumn<qint64>("start");
        QTest::addColumn<int>("driveNumber");
        QTest::addColumn<int>("volumeKind");
        QTest::addColumn<bool>("engine");

        QTest::newRow("volume") << 1 << 0x21 << false << kVolumeStart << 0x21 << 7 << true;
        // The record says 2048 but 0 is expected: a volume image is the volume itself, so its
        // first sector is the file's first sector.
        QTest::newRow("volume image starts at 0") << 7 << 0xFF << true << qint64(0) << 0xFF << 7 << true;
        // The record's 0xFF must come out as 0, whereas the lost partition in the next row keeps
        // its 0x05.
        QTest::newRow("volume in an image keeps no drive number") << 10 << 0xFF << true << kVolumeStart << 0 << 7 << true;
        QTest::newRow("lost partition in an image") << 13 << 0x05 << true << kVolumeStart << 0x05 << 7 << true;
        // A whole disk carries no volume: nothing taken but the engine.
        QTest::newRow("disk image") << 6 << 0x80 << true << qint64(0) << 0 << 0 << true;
    }
    void connectSource()
    {
        QFETCH(int, kind);
        QFETCH(int, recordDrive);
        QFETCH(bool, imageRead);
        QFETCH(qint64, start);
        QFETCH(int, driveNumber);
        QFETCH(int, volumeKind);
        QFETCH(bool, engine);

        DrivePtr drive = VolumeDrive(quint8(kind), Path("hfs_at_2048.img"), FileSysHfsPlus, kVolumeStart,
                                     quint8(recordDrive));
        // Nonzero totals stand in for an earlier scan, so the zeros checked at the end show that
        // preparing the reader cleared them.
        gApp.FoundEntryCount = 7;
        gApp.FoundFileCount = 5;
        gApp.FoundFolderCount = 2;
        gApp.FoundTotalBytes = 9000;
        MacFileSys &r = Connect(drive.get(), imageRead);

        QCOMPARE(r.VolumeStartSector, start);
        QCOMPARE(int(r.DriveNumber), driveNumber);
        QCOMPARE(int(r.VolumeKind), volumeKind);
        QCOMPARE(int(r.ImageSource), imageRead ? 1 : 0);
        QCOMPARE(r.SectorUnits, 1u);
        // A volume drive takes the image path as its name. The whole-disk row expects kind 0 and
        // therefore an empty name and no sectors.
        QCOMPARE(r.VolumeName, volumeKind ? Path("hfs_at_2048.img") : QString());
        QCOMPARE(r.VolumeSectors, volumeKind ? qint64(8112) : qint64(0));
        QCOMPARE(qobject_cast<RawFileSys *>(r.SignatureEngine) != nullptr, engine);
        QCOMPARE(gApp.FoundEntryCount + gApp.FoundFileCount + gApp.FoundFolderCount, 0u);
        QCOMPARE(gApp.FoundTotalBytes, quint64(0));
    }

    // Block 0 is the volume's first sector before and after the header gave
    // the block size; block 1 lies one block (8 sectors) further.
    void readBlock()
    {
        const QString image = Path("hfs_at_2048.img");
        DrivePtr drive = VolumeDrive(DriveKindImageVolume, image, FileSysHfsPlus, kVolumeStart, 0xFF);
        MacFileSys &r = Connect(drive.get(), true);
        // Buffers start out filled with 'x', so bytes the reader leaves untouched show up as a
        // mismatch instead of passing for zeros.
        QByteArray got(4 * 512, 'x');
        QVERIFY(r.ReadBlock(0, 0, quint32(got.size()), got.data()));
        QCOMPARE(got, Dd(image, kVolumeStart, 4));
        QVERIFY(!r.ReadBlock(1, 0, 512, got.data())); // no block size yet

        // The scan opens the volume header and so supplies the block size that blocks beyond 0
        // need for their position.
        r.RunQuickScan();
        QCOMPARE(r.SectorsPerBlock, 8);
        QVERIFY(r.ReadBlock(0, 0, quint32(got.size()), got.data()));
        QCOMPARE(got, Dd(image, kVolumeStart, 4));
        QByteArray block(4096, 'x');
        // The second argument is an offset in sectors within the block, and the read may run on
        // into the next block: 2048 + 1 * 8 + 2 = sector 2058, then 4096 bytes or 8 sectors.
        QVERIFY(r.ReadBlock(1, 2, quint32(block.size()), block.data()));
        QCOMPARE(block, Dd(image, kVolumeStart + 8 + 2, 8));
        // Far past any source.
        QVERIFY(!r.ReadBlock(0xFFFFFFFFu, ~quint64(0) - 4, 512, got.data()));
    }

    // In image mode the file is read whatever the drive number names.
    void imageReadsIgnoreTheDriveNumber()
    {
        const QString image = Path("hfs_at_2048.img");
        // A plain volume drive, not an image kind, is paired with image reading on purpose, so the
        // drive number 0x9F stays in the reader and could be mistaken for the source.
        DrivePtr drive = VolumeDrive(DriveKindVolume, image, FileSysHfsPlus, kVolumeStart, 0x9F);
        MacFileSys &r = Connect(drive.get(), true);
        QCOMPARE(int(r.DriveNumber), 0x9F);
        QByteArray got(3 * 512, 'x');
        // Sectors here count from the volume's start, so 2 means sector 2050 of the file.
        QVERIFY(r.ReadVolumeSectors(2, 3, got.data()));
        QCOMPARE(got, Dd(image, kVolumeStart + 2, 3));
        // The image in a unit of 4096 bytes.
        QByteArray unit(4096, 'x');
        // This read counts from the start of the file, not of the volume, in units of 8 sectors:
        // unit 257 is sector 257 * 8 = 2056, or 8 sectors into the volume.
        QVERIFY(r.ReadImageSectors(8u, 257, unit.data(), 1));
        QCOMPARE(unit, Dd(image, 257 * 8, 8));
    }

    // A read across the end of a truncated image fails; what the file holds
    // is read, the rest is zeros, and the failure is counted.
    void truncatedImage()
    {
        const QString image = Path("hfs_truncated.img");
        DrivePtr drive = VolumeDrive(DriveKindImageVolume, image, FileSysHfsPlus, kVolumeStart, 0xFF);
        MacFileSys &r = Connect(drive.get(), true);
        QByteArray got(16 * 512, 'x');
        // The first 16 sectors of the volume are still present, so a read that ends exactly at the
        // cut succeeds.
        QVERIFY(r.ReadVolumeSectors(0, 16, got.data()));
        QCOMPARE(got, Dd(image, kVolumeStart, 16));

        const quint32 failedBefore = gApp.ReadErrorCount;
        QByteArray across(16 * 512, 'x');
        // Volume sectors 8 to 23 are asked for and the file ends after 15, so the first half is
        // data and the second half must be zeroed, not left as 'x'.
        QVERIFY(!r.ReadVolumeSectors(8, 16, across.data()));
        QCOMPARE(across.left(8 * 512), Dd(image, kVolumeStart + 8, 8));
        QCOMPARE(across.mid(8 * 512), QByteArray(8 * 512, '\0'));
        // Only growth is checked, since how many errors one failed read counts is not part of the
        // rule.
        QVERIFY(gApp.ReadErrorCount > failedBefore);
        QByteArray beyond(4096, 'x');
        // Block 0 needs no block size, so this refusal comes from the file's end: sector 100 of
        // the volume lies beyond the 16 that remain.
        QVERIFY(!r.ReadBlock(0, 100, 4096, beyond.data()));
    }

    // The volume header the scan opens, in 512- and 4096-byte sectors,
    // against fsstat and the header's raw bytes.
    void volumeHeader_data()
    {
        QTest::addColumn<quint32>("units");
        QTest::addColumn<qint64>("start");
        QTest::addColumn<int>("sectorsPerBlock");
        QTest::newRow("512-byte sectors") << 1u << kVolumeStart << 8;
        // The start is given in the drive's own sectors: 2048 / 8 = 256. A 4096-byte block is then
        // a single sector instead of eight.
        QTest::newRow("4096-byte sectors") << 8u << kVolumeStart / 8 << 1;
    }
    void volumeHeader()
    {
        QFETCH(quint32, units);
        QFETCH(qint64, start);
        QFETCH(int, sectorsPerBlock);
        const QString image = Path("hfs_at_2048.img");
        DrivePtr drive = VolumeDrive(DriveKindImageVolume, image, FileSysHfsPlus, start, 0xFF, units);
        MacFileSys &r = Connect(drive.get(), true);
        r.RunQuickScan();

        const QString fsstat = Path("hfs_at_2048.fsstat");
        const HfsVolumeHeader &h = r.VolumeHeader;
        QCOMPARE(QString::number(h.blockSize), ReportValue(fsstat, QStringLiteral("Allocation Block Size:")));
        // fsstat prints the number of the last block, which is one less than the block count.
        QCOMPARE(QStringLiteral("0 - %1").arg(h.totalBlocks - 1), ReportValue(fsstat, QStringLiteral("Block Range:")));
        QCOMPARE(QString::number(h.freeBlocks), ReportValue(fsstat, QStringLiteral("Number of Free Blocks:")));
        QCOMPARE(QString::number(h.fileCount), ReportValue(fsstat, QStringLiteral("Number of files:")));
        QCOMPARE(QString::number(h.folderCount), ReportValue(fsstat, QStringLiteral("Number of folders:")));
        QCOMPARE(r.SectorsPerBlock, sectorsPerBlock);

        // Signature, version and Finder information stay as stored; every
        // fork's size becomes its blocks.
        const QByteArray raw = Dd(image, kVolumeStart + 2, 1);
        // The first four bytes are the two-byte signature and the two-byte version. Comparing them
        // in place relies on the structure beginning with these fields, unpadded.
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(&h), 4), raw.left(4));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(h.finderInfo), 32), raw.mid(80, 32));
        QCOMPARE(h.catalogFile.logicalSize, quint64(h.blockSize) * h.catalogFile.totalBlocks);
        // Without this the size check above would also pass on an empty fork, as 0 equals 0.
        QVERIFY(h.catalogFile.totalBlocks > 0);
        QCOMPARE(h.allocationFile.logicalSize, quint64(h.blockSize) * h.allocationFile.totalBlocks);
        // The extents file's fork data begins at byte 192 of the header; a size of 8 bytes, a
        // clump size of 4 and a block count of 4 precede its first extent, hence the extra 16. The
        // raw bytes are big-endian, while the reader's structure already holds host order.
        QCOMPARE(h.extentsFile.extents[0].startBlock, ReadBigEndian32(raw.constData() + 192 + 16));
    }

    // Classic HFS: the master directory block two sectors after the
    // volume's start, against hmount.
    void masterDirectoryBlock()
    {
        const QString image = Path("classic_at_2048.img");
        DrivePtr drive = VolumeDrive(DriveKindVolumeImage, image, FileSysHfs, kVolumeStart, 0xFF);
        // A volume image starts at 0: its block lies at sector 2 of the file.
        MacFileSys &r = Connect(drive.get(), true);
        r.RunDeepScan();
        // Sector 2 of this file lies before the volume at 2048 and holds no directory block, so
        // the reader's copy stays zero.
        QCOMPARE(r.Mdb.signature[0], quint8(0));

        // The same file as a volume inside an image keeps its start of 2048, so the directory
        // block is found at sector 2050.
        DrivePtr inImage = VolumeDrive(DriveKindImageVolume, image, FileSysHfs, kVolumeStart, 0xFF);
        MacFileSys &c = Connect(inImage.get(), true);
        c.RunDeepScan();
        const HfsMasterDirectoryBlock &m = c.Mdb;
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(m.signature), 2), QByteArray("BD"));
        // The name is a length-prefixed string: byte 0 holds 6 and the text follows from byte 1,
        // without relying on a terminator.
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(m.volumeName + 1), m.volumeName[0]), QByteArray("OLDHFS"));
        const QString report = Path("classic.hmount");
        // Widening before the multiplication keeps the product of free blocks and block size from
        // overflowing 32 bits.
        QCOMPARE(QStringLiteral("%1 bytes free").arg(quint64(m.freeBlocks) * m.blockSize),
                 ReportValue(report, QStringLiteral("Volume has")));
        QCOMPARE(c.SectorsPerBlock, qint32(m.blockSize / 512));
    }

    // Damaged headers and drives without a volume give defined results:
    // no header, no block size, and block reads beyond block 0 refused. The
    // alternate header two sectors before the volume's end is damaged the
    // same way (an intact one would be taken instead).
    void damagedSources_data()
    {
        QTest::addColumn<int>("offset"); // byte of the header patched, -1 none
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("volumeRecord");
        // The lengths are passed explicitly because the patches contain zero bytes, at which a
        // plain C string would end.
        QTest::newRow("no signature") << 0 << QByteArray("\0\0", 2) << true;
        QTest::newRow("block size 0") << 40 << QByteArray("\0\0\0\0", 4) << true;
        // Offset 40 is the header's big-endian block size. These bytes make 256, half a sector,
        // which would divide down to 0 sectors per block.
        QTest::newRow("block smaller than a sector") << 40 << QByteArray("\0\0\x01\0", 4) << true;
        // 0x03E8 is 1000 bytes: larger than one sector but not a multiple of 512.
        QTest::newRow("block not whole sectors") << 40 << QByteArray("\0\0\x03\xE8", 4) << true;
        QTest::newRow("drive without a volume record") << -1 << QByteArray() << false;
    }
    void damagedSources()
    {
        QFETCH(int, offset);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, volumeRecord);
        const QString copy = Path("damaged.img");
        // QFile::copy refuses to overwrite, so the copy left by the previous row has to go first.
        QFile::remove(copy);
        QVERIFY(QFile::copy(Path("hfs_at_2048.img"), copy));
        if (offset >= 0) {
            // The file is closed at the end of this block, which flushes the patch before the copy
            // is hashed and read.
            QFile f(copy);
            QVERIFY(f.open(QIODevice::ReadWrite));
            // Both headers are patched, at sectors 2050 and 10158. For the block size in the
            // first, that is byte 2050 * 512 + 40 = 1049640.
            for (const qint64 header : {kVolumeStart + 2, kVolumeStart + 8112 - 2}) {
                QVERIFY(f.seek(header * 512 + offset));
                QCOMPARE(f.write(bytes), qint64(bytes.size()));
            }
        }
        DrivePtr drive = VolumeDrive(DriveKindImageVolume, copy, FileSysHfsPlus, kVolumeStart, 0xFF);
        if (!volumeRecord) {
            delete drive->Volume();
            // The pointer is cleared along with the delete, or the drive would go on pointing at
            // freed memory.
            drive->Record = nullptr;
        }
        // Hashed after the patching, so the comparison at the end covers only what the two scans
        // did.
        const QByteArray before = FileHash(copy);
        MacFileSys &r = Connect(drive.get(), true);
        r.RunQuickScan();
        r.RunDeepScan();
        QCOMPARE(r.SectorsPerBlock, 0);
        QCOMPARE(r.VolumeHeader.blockSize, 0u);
        QCOMPARE(r.VolumeHeader.signature[0], quint8(0));
        QByteArray got(512, 'x');
        // Block 3 has no position while the block size is 0, so the read must be refused rather
        // than land on the volume's first sectors.
        QVERIFY(!r.ReadBlock(3, 0, 512, got.data()));
        QCOMPARE(FileHash(copy), before);
    }

    // The start values, and the reset after a scan that filled every list
    // halfway; a second reset finds nothing to free.
    void startValuesAndReset()
    {
        MacFileSys &r = Reader();
        // Values that differ from the start values go in first; otherwise the checks after
        // InitScanState would pass even if it did nothing.
        r.CatalogNodeSize = 4096;
        r.ExtentsNodeSize = 4096;
        r.NextRemnantId = 10000042;
        r.InitScanState();
        QCOMPARE(r.NextRemnantId, 10000000u);
        QCOMPARE(r.CatalogNodeSize, quint16(0));
        QCOMPARE(r.ExtentsNodeSize, quint16(0));
        QCOMPARE(r.SectorsPerBlock, 0);

        // Each call allocates a new extent. Once appended it belongs to the list, and
        // ResetScanData is what frees it.
        auto extent = [] { return new HfsExtent{8, 4, nullptr}; };
        AppendNode(r.CatalogExtents, r.CatalogExtentsTail, extent());
        AppendNode(r.CatalogExtents, r.CatalogExtentsTail, extent());
        AppendNode(r.ExtentsFileExtents, r.ExtentsFileExtentsTail, extent());
        AppendNode(r.CatalogNodeRuns, r.CatalogNodeRunsTail, new HfsNodeRun{});
        AppendNode(r.ExtentsNodeRuns, r.ExtentsNodeRunsTail, new HfsLinkedNodeRun{});
        AppendNode(r.JournalExtentsNodeRuns, r.JournalExtentsNodeRunsTail, new HfsLinkedNodeRun{});
        AppendNode(r.FatDirNodes, r.FatDirNodesTail, new HfsFatDirNode{});
        AppendNode(r.AncestorChain, r.AncestorChainTail, new HfsAncestorLink{});
        // One folder goes into the owning list and into four maps that only refer to it. The reset
        // must free it, and its separately allocated name, once through the list and merely empty
        // the maps.
        auto *folder = new HfsFolderRecord{};
        folder->id = 77;
        folder->name = new char16_t[4]{u'D', u'o', u'c', 0};
        AppendNode(r.FolderRecords, r.FolderRecordsTail, folder);
        r.FolderRecordCount = 1;
        r.FoldersById.insert(77, folder);
        r.CatalogFolders.insert(77, folder);
        // This map is keyed by the parent's id, here 2, the HFS root folder, while the other maps
        // use the folder's own id 77.
        HfsTables().FoldersByParent.insert(2, folder);
        HfsTables().PendingFolders.insert(77, folder);
        AppendNode(r.ParentRefs, r.ParentRefsTail, new HfsParentRef{2, 5, nullptr});
        r.SeenFileIds.Insert(80);
        auto *name = new HfsFatNameRecord{};
        name->name = new char16_t[2]{u'A', 0};
        AppendNode(r.FatNames, r.FatNamesTail, name);
        // The map only borrows the record; the FatNames list above owns it and its name.
        r.FatNameByCluster.insert(5, name);
        // This map belongs to the NTFS reader, yet the HFS+ reset is expected to empty it as well.
        gApp.NtfsReader->RemnantRecords.insert(10000001, NtfsRecordLocation{});
        auto *hashed = new FileHashRecord;
        hashed->id = 80;
        FileHashTable.Append(hashed);
        // Called only so that a signature engine exists for the reset to remove; the test builds
        // no drive of its own.
        r.ConnectRawFileSysSignals(false);
        QVERIFY(r.SignatureEngine);

        // A pointer left set by the first round would be freed a second time in the next, so each
        // list's head has to be cleared along with its nodes.
        for (int round = 0; round < 2; ++round) {
            r.ResetScanData();
            QVERIFY(!r.CatalogExtents && !r.CatalogExtentsTail && !r.ExtentsFileExtents);
            QVERIFY(!r.CatalogNodeRuns && !r.ExtentsNodeRuns && !r.JournalExtentsNodeRuns);
            QVERIFY(!r.FatDirNodes && !r.AncestorChain && !r.FolderRecords && !r.FolderRecordsTail);
            QVERIFY(!r.ParentRefs && !r.FatNames && !r.SignatureEngine);
            QCOMPARE(r.FolderRecordCount, 0u);
            QVERIFY(r.FoldersById.isEmpty() && r.CatalogFolders.isEmpty() && r.SeenFileIds.IsEmpty());
            QVERIFY(r.FatNameByCluster.isEmpty());
            QVERIFY(HfsTables().FoldersByParent.isEmpty() && HfsTables().PendingFolders.isEmpty());
            QVERIFY(gApp.NtfsReader->RemnantRecords.isEmpty());
            QVERIFY(!FileHashTable.head && FileHashTable.index.isEmpty());
        }
    }

    void nameLength_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<uint>("length");
        // utf16() of an empty string still points at a terminating zero, so this row covers empty
        // text; the null pointer is checked separately below.
        QTest::newRow("empty") << QString() << 0u;
        QTest::newRow("to the zero") << QStringLiteral("Photos") << 6u;
        // No zero occurs within the first 255 units, so the count stops at 255, the longest name
        // HFS+ allows, instead of reaching 300.
        QTest::newRow("cut at 255") << QString(300, QLatin1Char('n')) << 255u;
    }
    void nameLength()
    {
        QFETCH(QString, text);
        QFETCH(uint, length);
        QCOMPARE(MacFileSys::NameLength(reinterpret_cast<const char16_t *>(text.utf16())), length);
        QCOMPARE(MacFileSys::NameLength(nullptr), 0u);
    }
};

// Starts a core application without a GUI, so the tests run without a display.
QTEST_GUILESS_MAIN(TestHfsReader)
#include "tst_hfs_reader.moc"
