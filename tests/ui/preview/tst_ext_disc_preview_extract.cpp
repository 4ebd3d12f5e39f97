// Copying found files of ext volumes and optical discs for the preview,
// headless. ext (tests/fixtures/make_ext.sh, e2fsprogs): every listed file
// of ext4 with inline data, 1 KiB extent trees, ext2 block maps and ext3
// equals icat's or debugfs's bytes (inline files of 36 and 120 bytes, a
// sparse file with data at 0 and 2 MiB, a file of 200 pieces); a content
// find of the ext2 volume follows its block map past the 12 direct blocks;
// a FAT record inside the volume is the bytes dd reads there; a limit cuts
// the copy; damaged inodes give short or empty copies; the FAT and NTFS
// files a deep scan finds in the free blocks of make_ext_remnants.sh's
// volumes equal icat of the former volumes; a live raw photo shows
// exiftool's preview JPEG, a deleted one is copied whole. Optical
// (make_optical_fixtures.sh, through DiscImageDevice): Rock Ridge files of
// xorriso and genisoimage discs equal `isoinfo -R -x`, a 10-sector audio
// track is 44 + 23,520 bytes of a WAVE header soxi reads and the bin's
// PCM, a file 300 bytes into its sector starts there. AFF4-L
// (make_logical_image.py): every file of the container, whole whatever
// the limit, equals its source. The busy mark is clear after every copy
// and no source changes.
#include "core/GlobalApp.h"
#include "fs/common/ReaderSource.h"
#include "fs/ext_btrfs/LinuxFileSys.h"
#include "fs/optical/CDFilesys.h"
#include "model/FoundEntry.h"
#include "model/FoundModel.h"
#include "tests/saving/SavingSupport.h"
#include "ui/preview/extract/DiscPreviewExtract.h"
#include "ui/preview/extract/ExtPreviewExtract.h"
#include "ui/preview/extract/VolumePreviewExtract.h"

#include "FakeOpticalDrives.h"
#include "ExtInodePlace.h"
#include "FixtureRun.h"
#include "HashOracle.h"
#include "LogicalImageItems.h"
#include "OpticalListings.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace savetest;

namespace {

QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray Hex256(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

QByteArray FileBytes(const QString &path, qint64 at, qint64 bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || !f.seek(at))
        return {};
    return f.read(bytes);
}

QByteArray ToolBytes(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.closeWriteChannel();
    p.waitForFinished(-1);
    return p.readAllStandardOutput();
}

struct ListedFile
{
    quint32 inode = 0;
    quint64 size = 0;
    QByteArray sha256;
    QString path;
};

// NAME.files of make_ext.sh: inode, size, sha256 of the oracle's bytes, path.
QVector<ListedFile> ListedFiles(const QString &filesPath)
{
    QVector<ListedFile> out;
    for (const QByteArray &line : ReadAll(filesPath).split('\n')) {
        const QList<QByteArray> c = line.split('\t');
        if (c.size() >= 4)
            out.append({c[0].toUInt(), c[1].toULongLong(), c[2], QString::fromUtf8(c[3])});
    }
    return out;
}

quint32 Le32(const QByteArray &b, int at)
{
    return quint32(quint8(b[at])) | quint32(quint8(b[at + 1])) << 8 | quint32(quint8(b[at + 2])) << 16
        | quint32(quint8(b[at + 3])) << 24;
}

bool Patch(const QString &path, qint64 offset, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::ReadWrite) && f.seek(offset) && f.write(bytes) == bytes.size();
}

} // namespace

class TstExtDiscPreviewExtract : public QObject
{
    Q_OBJECT

    QTemporaryDir m_ext;
    QTemporaryDir m_disc;
    QTemporaryDir m_remnants;
    QTemporaryDir m_raw;
    int m_haveRaw = -1; // not yet made
    bool m_haveExt = false;
    int m_haveRemnants = -1; // not yet made
    bool m_haveDisc = false;
    CCDInfo m_info;
    OpticalDriveRecord m_drive;

    // The ext reader on `image` (geometry and groups) and an empty model.
    bool LoadExt(const QString &image)
    {
        ImageDrive(image, 1, FileSysExt);
        ClearFoundModel();
        LinuxFileSys &r = *EnsureReader(gApp.ExtReader);
        r.ResetScanData();
        r.InitScanState();
        r.ConnectRawFileSysSignals(true);
        if (!r.ReadSuperblock())
            return false;
        r.ComputeVolumeGeometry();
        return r.ReadGroupDescriptors() > 0;
    }

    QString ExtImage(const QString &name) const { return m_ext.filePath(name + QStringLiteral(".img")); }

    // The preview copy of `entry` up to `limit`, the busy mark clear after it.
    QByteArray ExtCopy(FoundEntry &entry, qint64 limit, const QString &name = QStringLiteral("file.bin"))
    {
        const QString path = ExtractExtFileForPreview(*gApp.ExtReader, entry, limit, name);
        [&] { QCOMPARE(int(gApp.PreviewExtractBusy), 0); }();
        const QByteArray bytes = ReadAll(path);
        QFile::remove(path);
        return bytes;
    }

    bool Insert(const QString &image)
    {
        QString error;
        if (!fakes::InsertDiscImage(m_disc.filePath(image), 1, m_info, m_drive, &error))
            return false;
        delete gApp.CdReader;
        gApp.CdReader = new CDFilesys(&m_info);
        gApp.OpticalSourceSelected = 1;
        return true;
    }

    QByteArray DiscCopy(FoundEntry &entry, qint64 limit)
    {
        const QString path = ExtractOpticalFileForPreview(*gApp.CdReader, entry, limit, QStringLiteral("Track"));
        [&] { QCOMPARE(int(gApp.PreviewExtractBusy), 0); }();
        const QByteArray bytes = ReadAll(path);
        QFile::remove(path);
        return bytes;
    }

    static FoundEntry DiscFile(quint32 sector, quint64 size, quint16 offset, quint8 attributes)
    {
        FoundEntry e{};
        e.id = 2;
        e.fsKind = FsOpticalNode;
        e.attributes = attributes;
        e.location = sector;
        e.size = size;
        e.sectorOffset = offset;
        e.rawDetail = kTrackMode1;
        return e;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_ext.isValid() && m_disc.isValid());
        // The signature tables: the deep scan's records of other file
        // systems and a raw photo's embedded pictures are found through them.
        const QString headers = qEnvironmentVariable("SX_HEADER_FILE");
        QVERIFY2(QFile::exists(headers), qPrintable(headers));
        gApp.Product = ProductDataRecovery;
        gApp.HeaderFilePath = headers;
        gApp.LoadFileHeaderRecords();
        QVERIFY(!gApp.ActiveHeaderList.empty());
        QString error;
        for (const char *tool : {"icat", "debugfs"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                error = QStringLiteral("sleuthkit and e2fsprogs are needed");
        if (error.isEmpty())
            m_haveExt = RunFixtureScript(QStringLiteral("make_ext.sh"), {m_ext.path()}, 300000, &error);
        if (!m_haveExt)
            qWarning("ext volumes not made: %s", qPrintable(error));
        error.clear();
        for (const char *tool : {"xorriso", "genisoimage", "isoinfo", "soxi"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                error = QStringLiteral("xorriso, genisoimage, isoinfo and sox are needed");
        if (error.isEmpty())
            m_haveDisc = RunFixtureScript(QStringLiteral("make_optical_fixtures.sh"), {m_disc.path()}, 300000, &error);
        if (!m_haveDisc)
            qWarning("optical discs not made: %s", qPrintable(error));
    }

    void cleanup()
    {
        delete gApp.CdReader;
        gApp.CdReader = nullptr;
        gApp.OpticalDriveHandle.reset();
        gApp.OpticalSourceSelected = 0;
        m_info.SelectedDrive = nullptr;
        ClearFoundModel();
    }

    void cleanupTestCase()
    {
        DeleteReader(gApp.ExtReader);
        FreeGlobalDriveList();
    }

    // Every file e2fsprogs wrote, through the walk the ext saver takes:
    // extents, block maps, inline data, holes at their offsets.
    void extFilesEqualOracle_data()
    {
        QTest::addColumn<QString>("image");
        QTest::newRow("ext4 4 KiB, inline data") << "ext4_inline";
        QTest::newRow("ext4 1 KiB, depth-2 extent tree") << "ext4_1k";
        QTest::newRow("ext2 block maps, 128-byte inodes") << "ext2";
        QTest::newRow("ext3 4 KiB block maps") << "ext3_4k";
    }

    void extFilesEqualOracle()
    {
        if (!m_haveExt)
            QSKIP("the ext volumes could not be made");
        QFETCH(QString, image);
        const QString path = ExtImage(image);
        const QByteArray before = ImageSum(path);
        QVERIFY(LoadExt(path));
        const QVector<ListedFile> files = ListedFiles(m_ext.filePath(image + QStringLiteral(".files")));
        QVERIFY(files.size() > 10);
        QStringList wrong;
        for (const ListedFile &f : files) {
            FoundEntry e{};
            e.id = f.inode;
            e.size = f.size;
            e.fsKind = FsExt;
            if (Hex256(ExtCopy(e, qint64(f.size))) != f.sha256)
                wrong << f.path;
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char(' '))));
        QCOMPARE(ImageSum(path), before);
    }

    // Inline data: the copy is the file's own size (36 bytes in i_block, 120
    // with the rest in "system.data"), as debugfs reports it inline.
    void extInlineData_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("bytes");
        QTest::newRow("36 bytes inside i_block") << "/small36.txt" << 36;
        QTest::newRow("120 bytes, the rest in system.data") << "/inline120.txt" << 120;
    }

    void extInlineData()
    {
        if (!m_haveExt)
            QSKIP("the ext volumes could not be made");
        QFETCH(QString, file);
        QFETCH(int, bytes);
        const QString path = ExtImage(QStringLiteral("ext4_inline"));
        QVERIFY(LoadExt(path));
        const QString stat = Run(QStringLiteral("debugfs"), {QStringLiteral("-R"), QStringLiteral("stat ") + file, path});
        QVERIFY2(stat.contains(QLatin1String("Size of inline data")), qPrintable(stat));
        ListedFile listed;
        for (const ListedFile &f : ListedFiles(m_ext.filePath(QStringLiteral("ext4_inline.files"))))
            listed = f.path == file ? f : listed;
        QVERIFY(listed.inode);
        FoundEntry e{};
        e.id = listed.inode;
        e.size = listed.size;
        e.fsKind = FsExt;
        const QByteArray copy = ExtCopy(e, qint64(listed.size));
        QCOMPARE(copy.size(), bytes);
        QCOMPARE(Hex256(copy), listed.sha256);
    }

    // The limit cuts the copy; a sparse file's data at 2 MiB stay there;
    // the embedded pictures' walk is the same.
    void extLimitAndHoles()
    {
        if (!m_haveExt)
            QSKIP("the ext volumes could not be made");
        const QString path = ExtImage(QStringLiteral("ext4_1k"));
        QVERIFY(LoadExt(path));
        for (const ListedFile &f : ListedFiles(m_ext.filePath(QStringLiteral("ext4_1k.files")))) {
            if (f.path != QLatin1String("/medium.bin") && f.path != QLatin1String("/sparse.bin"))
                continue;
            const QByteArray whole = ToolBytes(QStringLiteral("icat"), {path, QString::number(f.inode)});
            FoundEntry e{};
            e.id = f.inode;
            e.size = f.size;
            e.fsKind = FsExt;
            QCOMPARE(ExtCopy(e, 1000), whole.left(1000));
            // The walk an embedded picture of the file is read through.
            quint32 sectorBytes = 0;
            const PreviewFeed walk = FoundFileWalk(6, e, &sectorBytes);
            QVERIFY(walk);
            QCOMPARE(sectorBytes, 512u);
            QByteArray walked;
            walk([&](const quint8 *data, quint32 bytes) {
                walked.append(reinterpret_cast<const char *>(data), int(bytes));
                return true;
            });
            QCOMPARE(walked, whole);
            if (f.path == QLatin1String("/sparse.bin")) {
                const QByteArray copy = ExtCopy(e, qint64(f.size));
                QVERIFY(copy.size() > (2 << 20));
                QCOMPARE(copy.mid(4096, (2 << 20) - 4096), QByteArray((2 << 20) - 4096, '\0'));
                QCOMPARE(copy, whole);
            }
        }
    }

    // A content find of the ext2 volume (1 KiB blocks, 128-byte inodes) at
    // medium.bin's first block: the block map after the 12 direct blocks
    // (single and double indirect) gives the whole file.
    void extContentFindFollowsBlockMap()
    {
        if (!m_haveExt)
            QSKIP("the ext volumes could not be made");
        const QString path = ExtImage(QStringLiteral("ext2"));
        QVERIFY(LoadExt(path));
        QCOMPARE(gApp.ExtReader->BlockBytes(), 1024u);
        const QString blocks = Run(QStringLiteral("debugfs"), {QStringLiteral("-R"), QStringLiteral("blocks /medium.bin"), path});
        const qint64 first = blocks.split(QLatin1Char(' '), Qt::SkipEmptyParts).value(0).toLongLong();
        QVERIFY(first > 0);
        ListedFile listed;
        for (const ListedFile &f : ListedFiles(m_ext.filePath(QStringLiteral("ext2.files"))))
            listed = f.path == QLatin1String("/medium.bin") ? f : listed;
        QVERIFY(listed.size > 12 * 1024 + 256 * 1024);
        FoundEntry e{};
        e.id = 900;
        e.size = listed.size;
        e.location = quint64(first);
        e.entryFlags = kEntryRemnantOrSignature;
        e.fsKind = FsExt;
        QCOMPARE(Hex256(ExtCopy(e, qint64(listed.size))), listed.sha256);
    }

    // A FAT record found inside the volume: contiguous from its base plus
    // cluster x cluster size, over more than one 8 MiB read, cut where the
    // volume ends.
    void extFatRemnant_data()
    {
        QTest::addColumn<qint64>("firstSector");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("3 MiB") << qint64(8192) << qint64(3 << 20) << qint64(3 << 20);
        QTest::newRow("20 MiB and 1 byte") << qint64(4096) << qint64((20 << 20) + 1) << qint64((20 << 20) + 1);
        QTest::newRow("crosses the volume's end") << qint64(126976) << qint64(4 << 20) << qint64(2 << 20);
        QTest::newRow("past the volume") << qint64(140000) << qint64(4096) << qint64(0);
    }

    void extFatRemnant()
    {
        if (!m_haveExt)
            QSKIP("the ext volumes could not be made");
        QFETCH(qint64, firstSector);
        QFETCH(qint64, size);
        QFETCH(qint64, expected);
        const QString path = ExtImage(QStringLiteral("ext4_inline"));
        QVERIFY(LoadExt(path));
        FoundEntry e{};
        e.id = 900;
        e.fsKind = FsFat;
        e.sectorsPerCluster = 4;
        e.location = 7;
        e.dataStart = quint64(firstSector - 28);
        e.size = quint64(size);
        e.entryFlags = kEntryRemnantOrSignature;
        QCOMPARE(ExtCopy(e, size), FileBytes(path, firstSector * 512, expected));
    }

    // A FAT32 and an NTFS volume formatted over with mkfs.ext4
    // (make_ext_remnants.sh): the deep scan's FAT and NTFS files found in
    // the ext volume's free blocks, whole and cut at a limit, equal icat of
    // the same inode of the former volume.
    void extRemnantsEqualIcat_data()
    {
        QTest::addColumn<QString>("former");
        QTest::addColumn<QString>("kind");
        QTest::newRow("FAT32 files (clusters from the former base)") << "f" << "fat";
        QTest::newRow("NTFS records (runs of the former volume)") << "n" << "ntfs";
    }

    void extRemnantsEqualIcat()
    {
        if (!m_haveExt)
            QSKIP("the ext volumes could not be made");
        QFETCH(QString, former);
        QFETCH(QString, kind);
        if (!MakeFixtureOnce(m_haveRemnants, QStringLiteral("make_ext_remnants.sh"), m_remnants.path(), 120000))
            QSKIP("the remnant volumes could not be made");
        const QString image = m_remnants.filePath(former + QStringLiteral(".img"));
        const QString original = m_remnants.filePath(former + QStringLiteral("_orig.img"));
        const QByteArray before = ImageSum(image);
        QVERIFY(LoadExt(image));
        // The deep scan reads the source as a scan's thread sets it up, and
        // lists what the chosen categories take.
        QVERIFY(TakeImageSource(gApp.SelectedDrive));
        gApp.ScanCategoryFlags = {1, 0, 0, 0, 0, 0, 0, 0};
        gApp.ScanStopRequested = 0;
        gApp.LowMemoryStop = 0;
        gApp.QuickScanFlag = 0;
        gApp.DeepScanFlag = 1;
        gApp.SignatureSearchOn = 0;
        gApp.ExtReader->RunDeepScan();
        gApp.DeepScanFlag = 0;
        gApp.SignatureSearchOn = 1;
        const quint8 fsKind = kind == QLatin1String("fat") ? FsFat : FsNtfs;
        const QString listPath = m_remnants.filePath(kind == QLatin1String("fat") ? QStringLiteral("files.txt")
                                                                                 : QStringLiteral("n_files.txt"));
        QStringList wrong;
        int compared = 0;
        for (const QByteArray &line : ReadAll(listPath).split('\n')) {
            const QList<QByteArray> c = line.split('\t');
            if (c.size() < 3)
                continue;
            const QString name = QString::fromUtf8(c.last()).section(QLatin1Char('/'), -1);
            FoundEntry *found = nullptr;
            for (FoundEntry *e = gApp.FoundListHead; e && !found; e = e->next)
                if (e->fsKind == fsKind && !IsFolderEntry(*e) && e->typeState != kTypeLevelCategory
                    && e->typeState != kTypeLevelExtension && e->name
                    && QString::fromUtf16(e->name) == name)
                    found = e;
            if (!found) {
                wrong << name + QStringLiteral(" (not found)");
                continue;
            }
            const QByteArray expected =
                ToolBytes(QStringLiteral("icat"), {QStringLiteral("-f"), kind, original, QString::fromLatin1(c[0])});
            QCOMPARE(Hex256(expected), c[1]);
            FoundEntry e = *found;
            ++compared;
            if (ExtCopy(e, qint64(e.size), name) != expected)
                wrong << name;
            if (expected.size() > 3000 && ExtCopy(e, 3000, name) != expected.left(3000))
                wrong << name + QStringLiteral(" (cut)");
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char(' '))));
        QVERIFY(compared >= 3);
        gApp.ExtReader->ResetScanData();
        QCOMPARE(ImageSum(image), before);
    }

    // A live raw photo of make_raw_volumes.sh's ext volume shows the JPEG
    // its first block names, as exiftool extracts it; a deleted one, and
    // the photo under a name of another kind, are copied whole.
    void extRawPhotoShortcut_data()
    {
        QTest::addColumn<bool>("deleted");
        QTest::newRow("live: the embedded JPEG") << false;
        QTest::newRow("deleted: the photo whole") << true;
    }

    void extRawPhotoShortcut()
    {
        QFETCH(bool, deleted);
        if (!MakeFixtureOnce(m_haveRaw, QStringLiteral("make_raw_volumes.sh"), m_raw.path(), 60000))
            QSKIP("the raw photo volumes could not be made");
        const QString image = m_raw.filePath(QStringLiteral("raw_ext.img"));
        const QByteArray before = ImageSum(image);
        QVERIFY(LoadExt(image));
        // The type dispatch reads the photo's further sectors from the image.
        gApp.ImageFilePath = image;
        gApp.ImageFileMode = 1;
        const QString listing = Run(QStringLiteral("debugfs"), {QStringLiteral("-R"), QStringLiteral("stat /photos/sony.ARW"), image});
        const QRegularExpressionMatch inode = QRegularExpression(QStringLiteral("Inode: (\\d+)")).match(listing);
        QVERIFY2(inode.hasMatch(), qPrintable(listing));
        const QByteArray photo = ReadAll(m_raw.filePath(QStringLiteral("sony.ARW")));
        FoundEntry e{};
        e.id = inode.captured(1).toUInt();
        e.size = quint64(photo.size());
        e.fsKind = FsExt;
        if (deleted)
            e.entryFlags |= kEntryDeleted;
        const QString shown = ExtractExtFileForPreview(*gApp.ExtReader, e, qint64(e.size), QStringLiteral("sony.ARW"));
        QCOMPARE(int(gApp.PreviewExtractBusy), 0);
        const QByteArray copy = ReadAll(shown);
        QFile::remove(shown);
        if (deleted) {
            QCOMPARE(copy, photo);
        } else {
            const QByteArray preview = ReadAll(m_raw.filePath(QStringLiteral("sony.ARW.preview.jpg")));
            QVERIFY(!preview.isEmpty());
            QVERIFY2(shown.endsWith(QLatin1String(".jpg")), qPrintable(shown));
            QVERIFY(copy.startsWith(preview));
            QVERIFY(copy.size() < photo.size());
        }
        QCOMPARE(ExtCopy(e, qint64(e.size)), photo);
        gApp.ImageFilePath.clear();
        gApp.ImageFileMode = 0;
        QCOMPARE(ImageSum(image), before);
    }

    // Damage on a copy: an empty or short file, the copy unchanged.
    void extDamagedCopies_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("extent magic changed") << "magic";
        QTest::newRow("a block pointer past the volume") << "past";
        QTest::newRow("an inode past the count") << "inode";
        QTest::newRow("inline length above the inode") << "inline";
    }

    void extDamagedCopies()
    {
        if (!m_haveExt)
            QSKIP("the ext volumes could not be made");
        QFETCH(QString, damage);
        QTemporaryDir work;
        const QString copy = work.filePath(QStringLiteral("copy.img"));
        QVERIFY(QFile::copy(ExtImage(QStringLiteral("ext4_inline")), copy));
        const bool inlineRow = damage == QLatin1String("inline");
        const QString file = inlineRow ? QStringLiteral("/small36.txt") : QStringLiteral("/medium.bin");
        const qint64 inode = ExtInodeOffset(copy, file, 4096);
        QVERIFY(inode > 0);
        if (damage == QLatin1String("magic"))
            QVERIFY(Patch(copy, inode + 0x28, QByteArray(2, '\0')));
        else if (damage == QLatin1String("past"))
            QVERIFY(Patch(copy, inode + 0x3C, QByteArray("\xF0\xFF\xFF\x7F", 4)));
        else if (inlineRow)
            QVERIFY(Patch(copy, inode + 0x04, QByteArray("\xFF\x00\x00\x00", 4))); // 255 bytes
        const QByteArray before = ImageSum(copy);
        QVERIFY(LoadExt(copy));
        ListedFile listed;
        for (const ListedFile &f : ListedFiles(m_ext.filePath(QStringLiteral("ext4_inline.files"))))
            listed = f.path == file ? f : listed;
        FoundEntry e{};
        e.id = damage == QLatin1String("inode") ? gApp.ExtReader->InodeCount + 100 : listed.inode;
        e.size = inlineRow ? 255 : listed.size;
        e.fsKind = FsExt;
        const QByteArray bytes = ExtCopy(e, qint64(e.size));
        QVERIFY(quint64(bytes.size()) < e.size);
        if (inlineRow) {
            // What the inode holds, never more than its inline area.
            QVERIFY(bytes.size() <= 60);
            QByteArray letters;
            for (char c = 'A'; c < 'A' + 36; ++c)
                letters.append(c);
            QCOMPARE(bytes.left(36), letters);
        }
        QCOMPARE(ImageSum(copy), before);
    }

    // Rock Ridge files of discs two writers made: each copy equals
    // `isoinfo -R -x` of its path.
    void discFilesEqualIsoinfo_data()
    {
        QTest::addColumn<QString>("image");
        QTest::newRow("xorriso -as mkisofs -R -J") << "deep_xorriso.iso";
        QTest::newRow("genisoimage -R -J") << "deep_geniso.iso";
    }

    void discFilesEqualIsoinfo()
    {
        if (!m_haveDisc)
            QSKIP("the optical discs could not be made");
        QFETCH(QString, image);
        const QString path = m_disc.filePath(image);
        const QByteArray before = ImageSum(path);
        QVERIFY(Insert(image));
        const DiscListing listing = IsoinfoListing(path, {QStringLiteral("-R")}, true);
        QStringList wrong;
        int files = 0;
        for (auto it = listing.cbegin(); it != listing.cend(); ++it) {
            const QByteArray expected = ToolBytes(QStringLiteral("isoinfo"),
                                                  {QStringLiteral("-i"), path, QStringLiteral("-R"),
                                                   QStringLiteral("-x"), it.key()});
            if (quint64(expected.size()) != it.value().second)
                continue; // a folder
            ++files;
            FoundEntry e = DiscFile(it.value().first, it.value().second, 0, kAttrFile);
            if (DiscCopy(e, qint64(e.size)) != expected)
                wrong << it.key();
        }
        QVERIFY(files >= 3);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char(' '))));
        QCOMPARE(ImageSum(path), before);
    }

    // A 10-sector audio track: a WAVE header soxi reads, then the bin's raw
    // frames; the header keeps the whole track's size when the limit cuts
    // the copy.
    void discAudioTrack_data()
    {
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<int>("pcmBytes");
        QTest::newRow("whole") << qint64(23520) << 23520;
        QTest::newRow("limit of 3 sectors") << qint64(3 * 2352) << 3 * 2352;
        QTest::newRow("limit inside a sector") << qint64(1000) << 1000;
    }

    void discAudioTrack()
    {
        if (!m_haveDisc)
            QSKIP("the optical discs could not be made");
        QFETCH(qint64, limit);
        QFETCH(int, pcmBytes);
        QVERIFY(Insert(QStringLiteral("audio.cue")));
        FoundEntry e = DiscFile(0, 23520, 0, kEntryAudioTrack);
        const QByteArray copy = DiscCopy(e, limit);
        QCOMPARE(copy.size(), 44 + pcmBytes);
        QCOMPARE(copy.left(4), QByteArray("RIFF"));
        QCOMPARE(Le32(copy, 40), 23520u);
        QCOMPARE(copy.mid(44), FileBytes(m_disc.filePath(QStringLiteral("audio.bin")), 0, pcmBytes));
        if (pcmBytes != 23520)
            return;
        QTemporaryDir work;
        const QString wav = work.filePath(QStringLiteral("t.wav"));
        QFile out(wav);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(copy) == copy.size());
        out.close();
        int code = -1;
        const QString info = Run(QStringLiteral("soxi"), {wav}, &code);
        QCOMPARE(code, 0);
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Channels\\s*: 2"))), qPrintable(info));
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Sample Rate\\s*: 44100"))), qPrintable(info));
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Precision\\s*: 16-bit"))), qPrintable(info));
    }

    // A file that starts inside its first sector: the copy starts at that
    // byte and holds the file's size, over the next sectors too.
    void discSectorOffset_data()
    {
        QTest::addColumn<quint64>("size");
        QTest::addColumn<int>("offset");
        QTest::newRow("300 bytes in, 5000 bytes") << quint64(5000) << 300;
        QTest::newRow("300 bytes in, inside the sector") << quint64(1000) << 300;
        QTest::newRow("2047 bytes in, 1 byte") << quint64(1) << 2047;
    }

    void discSectorOffset()
    {
        if (!m_haveDisc)
            QSKIP("the optical discs could not be made");
        QFETCH(quint64, size);
        QFETCH(int, offset);
        QVERIFY(Insert(QStringLiteral("plain.iso")));
        FoundEntry e = DiscFile(20, size, quint16(offset), kAttrFile);
        QCOMPARE(DiscCopy(e, qint64(size) + offset),
                 FileBytes(m_disc.filePath(QStringLiteral("plain.iso")), 20 * 2048 + offset, qint64(size)));
    }

    // Places no disc file has: an empty copy, nothing read past the list.
    void discBadEntries()
    {
        if (!m_haveDisc)
            QSKIP("the optical discs could not be made");
        QVERIFY(Insert(QStringLiteral("plain.iso")));
        FoundEntry offsetPastSector = DiscFile(20, 100, 2048, kAttrFile);
        QCOMPARE(DiscCopy(offsetPastSector, 2148), QByteArray());
        FoundEntry pastDisc = DiscFile(0xFFFFFFF0u, 1 << 20, 0, kAttrFile);
        QVERIFY(DiscCopy(pastDisc, 1 << 20).size() <= 16 * 2048);
    }

    // Every file of a logical image, LZ4 chunks, stored chunks, two
    // fragments and an empty file: whole, equal to its source by sha256;
    // an entry the image's list does not hold gives an empty file, a
    // source without a list no file.
    void cloudFilesWhole()
    {
        QTemporaryDir dir;
        QProcess p;
        p.start(QStringLiteral("/usr/bin/python3"), {FixtureScript(QStringLiteral("make_logical_image.py")), dir.path()});
        QVERIFY(p.waitForFinished(120000));
        const QByteArray err = p.readAllStandardError();
        if (err.contains("No module named 'lz4'") || QStandardPaths::findExecutable(QStringLiteral("zip")).isEmpty())
            QSKIP("python3-lz4 and zip are needed");
        QVERIFY2(p.exitCode() == 0, err.constData());
        const QList<ItemLine> items = ReadItems(dir.filePath(QStringLiteral("image.items")));
        QVERIFY(items.size() >= 5);
        const QString container = dir.filePath(QStringLiteral("image.zip"));
        const QByteArray before = ImageSum(container);
        SetCloudList(items);
        const auto copyOf = [&](FoundEntry &e, const CloudFileItem *list) {
            const QString path = ExtractCloudFileForPreview(list, container, e, QStringLiteral("file.bin"));
            [&] { QCOMPARE(int(gApp.PreviewExtractBusy), 0); }();
            const bool made = QFileInfo::exists(path);
            const QByteArray bytes = ReadAll(path);
            QFile::remove(path);
            return made ? bytes : QByteArray("no file");
        };
        QStringList wrong;
        for (const ItemLine &i : items) {
            FoundEntry e{};
            e.id = i.id;
            e.parentId = i.parent;
            e.size = i.size;
            e.fsKind = FsLogicalImage;
            if (Hex256(copyOf(e, gApp.CloudFileList)) != i.sha256)
                wrong << i.name;
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char(' '))));
        FoundEntry stranger{};
        stranger.id = 4000;
        stranger.parentId = 2;
        stranger.size = 100;
        QCOMPARE(copyOf(stranger, gApp.CloudFileList), QByteArray());
        QCOMPARE(copyOf(stranger, nullptr), QByteArray("no file"));
        FreeCloudFileList(gApp.CloudFileList);
        gApp.CloudFileList = nullptr;
        QCOMPARE(ImageSum(container), before);
    }
};

QTEST_GUILESS_MAIN(TstExtDiscPreviewExtract)
#include "tst_ext_disc_preview_extract.moc"
