// Copying found files of HFS+, APFS and BTRFS volumes for the preview,
// headless, through the walks the savers take: every file of the HFS+
// volumes of make_hfs_forks.sh (macOS-made, xorriso-made, extents in the
// overflow tree, a resource fork in the overflow tree; deleted records and
// a FAT donor's files of make_hfs_deep.sh's deep scan) and of the APFS
// volume of make_apfs.sh equals `icat` of the same inode, a file whose data
// fork is empty gives its resource fork, the encrypted container of
// make_apfs_encrypted.sh gives the plain one's bytes; every file of make_btrfs.sh's
// Synology-shaped volume equals what `btrfs restore` extracts (compressed
// and several-extent files among them), as does the walk an embedded
// picture is read through. A limit cuts each copy; Finder
// records give an empty path; damaged places (extents past the volume, a
// block size of 0, files whose extents are not known) give short or empty
// copies or an empty path; a raw photo of make_raw_volumes.sh's HFS+ and
// BTRFS volumes shows exiftool's preview JPEG (a deleted HFS+ one is copied
// whole), as does make_apfs_raw_photo.py's photo in an APFS container, live
// and, after its deletion, found by the deep scan in the old tree leaf; the
// busy mark is clear after every copy and no image changes.
#include "core/GlobalApp.h"
#include "fs/common/ReaderSource.h"
#include "fs/ext_btrfs/BTRFS.h"
#include "fs/hfs_apfs/HfsRecords.h"
#include "fs/hfs_apfs/MacFileSys.h"
#include "fs/hfs_apfs/QAPFS.h"
#include "fs/ntfs/NTFileSys.h"
#include "model/FoundEntry.h"
#include "model/FoundModel.h"
#include "tests/saving/SavingSupport.h"
#include "ui/preview/extract/MacPreviewExtract.h"
#include "ui/preview/extract/VolumePreviewExtract.h"

#include "FixtureRun.h"
#include "HashOracle.h"
#include "MacVolumeSetup.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <memory>

using namespace savetest;

namespace {

struct DriveDeleter
{
    void operator()(Drive *d) const { FreeDrive(d); }
};
using DrivePtr = std::unique_ptr<Drive, DriveDeleter>;

QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray ToolBytes(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.closeWriteChannel();
    p.waitForFinished(-1);
    return p.readAllStandardOutput();
}

// The regular files fls lists: inode -> path (The Sleuth Kit's "$" files left out).
QMap<QString, QString> FlsFiles(const QStringList &args)
{
    QMap<QString, QString> out;
    const QRegularExpression row(QStringLiteral("^r/r (\\d+):\\t(.+)$"));
    for (const QString &line : savetest::Run(QStringLiteral("fls"), QStringList{QStringLiteral("-r"), QStringLiteral("-p")} + args)
                                   .split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = row.match(line);
        if (m.hasMatch() && !m.captured(2).startsWith(QLatin1Char('$')))
            out.insert(m.captured(1), m.captured(2));
    }
    return out;
}

// The entry's path up the folders the model holds, "a/b.txt".
QString PathUp(const FoundEntry *e)
{
    QString path = QString::fromUtf16(e->name);
    quint32 parent = e->parentId;
    for (int guard = 0; guard < 64; ++guard) {
        const FoundEntry *p = nullptr;
        for (const FoundEntry *c : gApp.FoundIdIndex.values(parent))
            if (IsFolderEntry(*c) && c->typeState == 0 && c->fsKind == e->fsKind && c->name)
                p = c;
        if (!p || p->id == p->parentId)
            break;
        path = QString::fromUtf16(p->name) + QLatin1Char('/') + path;
        parent = p->parentId;
    }
    return path;
}

// The model's tree file whose path ends in `path` (case ignored).
FoundEntry *ModelFileAt(const QString &path)
{
    const QString want = path.toLower();
    for (FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
        if (IsFolderEntry(*e) || !e->name || e->typeState == kTypeLevelCategory || e->typeState == kTypeLevelExtension)
            continue;
        const QString at = PathUp(e).toLower();
        if (at == want || at.endsWith(QLatin1Char('/') + want))
            return e;
    }
    return nullptr;
}

// The copy's bytes (removed), the busy mark checked clear.
QByteArray Taken(const QString &path)
{
    [&] { QCOMPARE(int(gApp.PreviewExtractBusy), 0); }();
    const QByteArray bytes = ReadAll(path);
    if (!path.isEmpty())
        QFile::remove(path);
    return bytes;
}

QString EntryName(const FoundEntry &e)
{
    return QString::fromUtf16(e.name);
}

// What the walk an embedded picture is read through gives of `entry`
// on the source of reader kind `kind`; "no walk" without one.
QByteArray Walked(quint8 kind, FoundEntry &entry)
{
    quint32 sectorBytes = 0;
    const PreviewFeed walk = FoundFileWalk(kind, entry, &sectorBytes);
    if (!walk || sectorBytes == 0)
        return QByteArray("no walk");
    QByteArray bytes;
    walk([&](const quint8 *data, quint32 n) {
        bytes.append(reinterpret_cast<const char *>(data), int(n));
        return true;
    });
    return bytes;
}

} // namespace

class TstMacBtrfsPreviewExtract : public QObject
{
    Q_OBJECT

    QTemporaryDir m_hfs;
    QTemporaryDir m_apfs;
    QTemporaryDir m_btrfs;
    QTemporaryDir m_raw;
    QTemporaryDir m_encrypted;
    QTemporaryDir m_deep;
    int m_haveDeep = -1; // not yet made
    int m_haveEncrypted = -1; // not yet made
    int m_haveRaw = -1; // not yet made
    QTemporaryDir m_apfsRaw;
    int m_haveApfsRaw = -1; // not yet made
    bool m_haveMac = false;
    bool m_haveBtrfs = false;
    DrivePtr m_drive;

    // The quick scan of an APFS container's first volume or an HFS+ volume.
    void ScanMacVolume(const QString &path, bool apfs)
    {
        gApp.QuickScanFlag = 1;
        if (apfs)
            PrepareApfsVolume(path, m_drive).RunQuickScan();
        else
            PrepareHfsVolume(path, FileSysHfsPlus, m_drive).RunQuickScan();
        gApp.QuickScanFlag = 0;
    }

    // The quick scan of make_btrfs.sh's Synology-shaped volume.
    BTRFS &ScanSyno(const QString &image)
    {
        return ScanBtrfs(image, qint64(ReadAll(m_btrfs.filePath(QStringLiteral("syno.root"))).trimmed().toULongLong()));
    }

    // The quick scan of a BTRFS volume image; `nasRoot` the shared
    // subvolume's tree root of a Synology-shaped one, 0 for a plain volume.
    BTRFS &ScanBtrfs(const QString &image, qint64 nasRoot)
    {
        ClearFoundModel();
        Drive *drive = ImageDrive(image, 1, FileSysBtrfs);
        if (nasRoot) {
            drive->Volume()->NasKind = 1;
            drive->Volume()->NasFields[1] = nasRoot;
        }
        gApp.ImageFilePath = image;
        gApp.ImageFileMode = 1;
        BTRFS &r = *EnsureBtrfsReader();
        ScanSelectedDrive(r, r.TreeFeed());
        return r;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_hfs.isValid() && m_apfs.isValid() && m_btrfs.isValid());
        // The signature tables that name a raw photo's embedded pictures.
        const QString headers = qEnvironmentVariable("SX_HEADER_FILE");
        QVERIFY2(QFile::exists(headers), qPrintable(headers));
        gApp.Product = ProductDataRecovery;
        gApp.HeaderFilePath = headers;
        gApp.LoadFileHeaderRecords();
        QVERIFY(!gApp.ActiveHeaderList.empty());
        QString error;
        bool tools = true;
        for (const char *tool : {"icat", "fls"})
            tools = tools && !QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty();
        m_haveMac = tools && RunFixtureScript(QStringLiteral("make_hfs_forks.sh"), {m_hfs.path()}, 180000, &error)
                    && RunFixtureScript(QStringLiteral("make_apfs.sh"), {m_apfs.path()}, 60000, &error);
        if (!m_haveMac)
            qWarning("HFS+ and APFS volumes not made: %s", qPrintable(error));
        error.clear();
        m_haveBtrfs = !QStandardPaths::findExecutable(QStringLiteral("btrfs")).isEmpty()
                      && RunFixtureScript(QStringLiteral("make_btrfs.sh"), {m_btrfs.path()}, 300000, &error)
                      && ReadAll(m_btrfs.filePath(QStringLiteral("shapes.txt"))).contains("made");
        if (!m_haveBtrfs)
            qWarning("BTRFS volumes not made: %s", qPrintable(error));
        gApp.ScanCategoryFlags = {1, 0, 0, 0, 0, 0, 0, 0};
        gApp.ResultViewMode = 1;
    }

    void cleanup()
    {
        if (gApp.HfsReader)
            gApp.HfsReader->ResetScanData();
        if (gApp.ApfsReader)
            gApp.ApfsReader->ResetScanData();
        ClearFoundModel();
        gApp.SelectedDrive = nullptr;
        gApp.ImageFilePath.clear();
        gApp.ImageFileMode = 0;
        m_drive.reset();
    }

    void cleanupTestCase()
    {
        DeleteHfsReader();
        DeleteApfsReader();
        DeleteNtfsReader();
        RemoveApfsVolumeProber();
        DeleteReader(gApp.BtrfsReader);
        FreeGlobalDriveList();
    }

    // Every file as icat reads it (its resource fork when the data fork is
    // empty), also cut at a limit; Finder records give an empty path.
    void macFilesEqualIcat_data()
    {
        QTest::addColumn<bool>("apfs");
        QTest::addColumn<QString>("image");
        for (const char *image : {"hfsplus.raw", "h.img", "overflow.raw", "overflow2.raw", "rsrc_overflow.raw"})
            QTest::addRow("HFS+ %s", image) << false << QString::fromLatin1(image);
        QTest::newRow("APFS") << true << "apfs.raw";
    }

    void macFilesEqualIcat()
    {
        if (!m_haveMac)
            QSKIP("the HFS+ and APFS volumes could not be made");
        QFETCH(bool, apfs);
        QFETCH(QString, image);
        const QString path = (apfs ? m_apfs : m_hfs).filePath(image);
        const QByteArray before = ImageSum(path);
        ScanMacVolume(path, apfs);
        const QStringList args = apfs ? QStringList{QStringLiteral("-P"), QStringLiteral("apfs"), QStringLiteral("-B"),
                                                    QStringLiteral("107"), path}
                                      : QStringList{QStringLiteral("-f"), QStringLiteral("hfs"), path};
        const auto extract = [&](FoundEntry &e, qint64 limit, const QString &name) {
            return apfs ? ExtractApfsFileForPreview(*gApp.ApfsReader, e, limit, name)
                        : ExtractHfsFileForPreview(*gApp.HfsReader, e, limit, name);
        };
        QStringList wrong;
        int compared = 0;
        int finder = 0;
        int resource = 0;
        const QMap<QString, QString> files = FlsFiles(args);
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            FoundEntry *found = ModelFileAt(it.value());
            if (!found)
                continue; // symbolic links and, on APFS, empty files are not listed
            FoundEntry e = *found;
            const QString name = EntryName(e);
            if (IsFinderRecordDisplayName(name)) {
                ++finder;
                if (!extract(e, qint64(e.size), name).isEmpty())
                    wrong << it.value() + QStringLiteral(" (Finder record copied)");
                continue;
            }
            QByteArray expected = ToolBytes(QStringLiteral("icat"), QStringList(args) << it.key());
            if (!apfs && expected.isEmpty()) {
                expected = ToolBytes(QStringLiteral("icat"), QStringList(args) << it.key() + QStringLiteral("-4353"));
                resource += expected.isEmpty() ? 0 : 1;
            }
            ++compared;
            const qint64 limit = qMax<qint64>(qint64(e.size), expected.size());
            if (Taken(extract(e, limit, name)) != expected)
                wrong << it.value();
            // An embedded picture is read through the data fork's walk.
            if (e.size > 0 && Walked(apfs ? 9 : 7, e) != expected)
                wrong << it.value() + QStringLiteral(" (walk)");
            if (expected.size() > 5000 && Taken(extract(e, 5000, name)) != expected.left(5000))
                wrong << it.value() + QStringLiteral(" (cut)");
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char(' '))));
        QVERIFY(compared >= 3);
        if (image == QLatin1String("rsrc_overflow.raw"))
            QVERIFY(resource > 0);
        // A file shown under a Finder record's name is never copied.
        if (finder == 0) {
            FoundEntry *any = ModelFileAt(files.first());
            QVERIFY(any);
            FoundEntry e = *any;
            QCOMPARE(extract(e, qint64(e.size), QStringLiteral("Photos.DS_Store")), QString());
            QCOMPARE(int(gApp.PreviewExtractBusy), 0);
        }
        if (apfs) {
            // A file of no bytes: an empty copy.
            FoundEntry *any = nullptr;
            for (auto it = files.cbegin(); it != files.cend() && !any; ++it)
                any = ModelFileAt(it.value());
            QVERIFY(any);
            FoundEntry empty = *any;
            empty.size = 0;
            const QString made = extract(empty, 100, QStringLiteral("empty.txt"));
            QVERIFY(QFileInfo(made).isFile());
            QCOMPARE(Taken(made), QByteArray());
        }
        QCOMPARE(ImageSum(path), before);
    }

    // The encrypted container of make_apfs_encrypted.sh unlocked with its
    // first password: every file's copy is the plaintext icat reads of the
    // same inode of the plain container it was made from.
    void apfsEncryptedGivesPlaintext()
    {
        if (!MakeFixtureOnce(m_haveEncrypted, QStringLiteral("make_apfs_encrypted.sh"), m_encrypted.path(), 60000))
            QSKIP("the encrypted APFS container could not be made");
        const QString path = m_encrypted.filePath(QStringLiteral("encrypted.raw"));
        const QString plain = m_encrypted.filePath(QStringLiteral("apfs.raw"));
        const QByteArray before = ImageSum(path);
        const QStringList passwords =
            QString::fromUtf8(ReadAll(m_encrypted.filePath(QStringLiteral("passwords.txt")))).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY(!passwords.isEmpty());
        gApp.ImageFileMode = 1;
        gApp.ImageFilePath = path;
        QAPFS &r = SelectApfsVolume(path, m_drive);
        QVERIFY(gApp.SelectedDrive && gApp.SelectedDrive->Volume()->EncryptedApfs);
        r.SetVolumePassword(passwords.first());
        r.PasswordGiven = true;
        QVERIFY(r.ConnectRawFileSysSignals(true));
        gApp.QuickScanFlag = 1;
        QCOMPARE(r.RunQuickScan(), 1);
        gApp.QuickScanFlag = 0;
        QVERIFY(r.EncryptedVolume);
        const QStringList args{QStringLiteral("-P"), QStringLiteral("apfs"), QStringLiteral("-B"), QStringLiteral("107"),
                               plain};
        QStringList wrong;
        int compared = 0;
        const QMap<QString, QString> files = FlsFiles(args);
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            FoundEntry *found = ModelFileAt(it.value());
            if (!found || IsFinderRecordDisplayName(EntryName(*found)))
                continue;
            FoundEntry e = *found;
            const QByteArray expected = ToolBytes(QStringLiteral("icat"), QStringList(args) << it.key());
            ++compared;
            if (Taken(ExtractApfsFileForPreview(r, e, qint64(e.size), EntryName(e))) != expected)
                wrong << it.value();
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char(' '))));
        QVERIFY(compared >= 3);
        QCOMPARE(ImageSum(path), before);
    }

    // The deep scan of make_hfs_deep.sh's volume: deleted catalog records
    // (a free leaf's, a free journal's, a fragmented file's twelve extents
    // through an extents leaf in a free block) and the FAT
    // donor's files found in free blocks, each copied as its oracle reads
    // it (the bytes the script placed, icat of the donor). The NTFS donor
    // left only its records there, not its data: the NTFS road's bytes are
    // proved on ext volumes.
    void hfsDeepFindsEqualOracles()
    {
        if (!MakeFixtureOnce(m_haveDeep, QStringLiteral("make_hfs_deep.sh"), m_deep.path(), 300000))
            QSKIP("the HFS+ deep-scan volume could not be made");
        const QString path = m_deep.filePath(QStringLiteral("deep.raw"));
        const QByteArray before = ImageSum(path);
        ClearFoundModel();
        m_drive.reset(NewDrive(DriveKindVolumeImage));
        m_drive->SetImagePath(path);
        VolumeRecord *v = m_drive->Volume();
        v->SectorUnits = 1;
        v->StartSector = 0;
        v->SectorCount = QFileInfo(path).size() / 512;
        v->EndSector = v->SectorCount - 1;
        v->FileSysKind = FileSysHfsPlus;
        v->DriveNumber = 0xFF;
        gApp.SelectedDrive = m_drive.get();
        MacFileSys &r = *EnsureHfsReader();
        r.ResetScanData();
        r.InitScanState();
        r.ConnectRawFileSysSignals(TakeImageSource(gApp.SelectedDrive));
        gApp.QuickScanFlag = 0;
        gApp.DeepScanFlag = 1;
        gApp.SignatureSearchOn = 1;
        gApp.ScanStopRequested = 0;
        // The results of a deep scan are previewed with the deep scan's
        // flag still set, as the page leaves it: a deleted file's further
        // extents come from the leaf nodes that scan kept.
        r.RunDeepScan();
        QMap<QString, QByteArray> expected; // path -> bytes
        expected.insert(QStringLiteral("passwords.old"), ReadAll(m_deep.filePath(QStringLiteral("f20.data"))));
        expected.insert(QStringLiteral("a_directory/another_file"), ReadAll(m_deep.filePath(QStringLiteral("f21.data"))));
        expected.insert(QStringLiteral("a_directory/b_file"), ReadAll(m_deep.filePath(QStringLiteral("f19.data"))));
        const QString fat = m_deep.filePath(QStringLiteral("fat.img"));
        const QRegularExpression fatRow(QStringLiteral("^r/r (\\d+):\\t(.+)$"));
        for (const QString &line : savetest::Run(QStringLiteral("fls"), {QStringLiteral("-f"), QStringLiteral("fat"),
                                                                         QStringLiteral("-r"), QStringLiteral("-p"), fat})
                                       .split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QRegularExpressionMatch m = fatRow.match(line);
            if (m.hasMatch() && !m.captured(2).startsWith(QLatin1Char('$'))
                && !m.captured(2).contains(QLatin1String("(Volume Label Entry)")))
                expected.insert(QStringLiteral("FAT Folders/") + m.captured(2),
                                ToolBytes(QStringLiteral("icat"), {QStringLiteral("-f"), QStringLiteral("fat"), fat, m.captured(1)}));
        }
        QStringList wrong;
        int fatFiles = 0;
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            FoundEntry *found = ModelFileAt(it.key());
            if (!found) {
                wrong << it.key() + QStringLiteral(" (not found)");
                continue;
            }
            FoundEntry e = *found;
            fatFiles += e.fsKind == FsFat;
            if (Taken(ExtractHfsFileForPreview(r, e, qint64(e.size), EntryName(e))) != it.value())
                wrong << it.key();
        }
        gApp.DeepScanFlag = 0;
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char(' '))));
        QVERIFY(fatFiles >= 4);
        QCOMPARE(ImageSum(path), before);
    }

    // Damaged places: every data-fork extent past the volume, a block
    // size of 0, an APFS file whose extents are not known.
    void macDamagedPlaces_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("HFS+ extents past the volume") << "past";
        QTest::newRow("HFS+ block size 0") << "hfs block";
        QTest::newRow("APFS block size 0") << "apfs block";
        QTest::newRow("APFS extents not known") << "apfs unknown";
    }

    void macDamagedPlaces()
    {
        if (!m_haveMac)
            QSKIP("the HFS+ and APFS volumes could not be made");
        QFETCH(QString, damage);
        const bool apfs = damage.startsWith(QLatin1String("apfs"));
        const QString path = apfs ? m_apfs.filePath(QStringLiteral("apfs.raw")) : m_hfs.filePath(QStringLiteral("h.img"));
        const QByteArray before = ImageSum(path);
        ScanMacVolume(path, apfs);
        FoundEntry *found = nullptr;
        // The largest file of the tree.
        for (FoundEntry *e = gApp.FoundListHead; e; e = e->next)
            if (!IsFolderEntry(*e) && e->name && e->typeState != kTypeLevelCategory
                && e->typeState != kTypeLevelExtension && e->size > 0 && (apfs || e->forks)
                && (!found || e->size > found->size))
                found = e;
        QVERIFY(found);
        FoundEntry e = *found;
        std::unique_ptr<FoundEntryForks> forks;
        QByteArray copy;
        if (damage == QLatin1String("past")) {
            HfsEntryForks f;
            ReadEntryForks(*found, f);
            for (auto &run : f.dataExtents)
                run.startBlock = run.blockCount ? 0x7FFFFFF0u : 0;
            forks.reset(PackEntryForks(f));
            e.forks = forks.get();
            copy = Taken(ExtractHfsFileForPreview(*gApp.HfsReader, e, qint64(e.size), QStringLiteral("file.bin")));
            QVERIFY(copy.count('\0') == copy.size());
        } else if (damage == QLatin1String("hfs block")) {
            const qint32 kept = gApp.HfsReader->SectorsPerBlock;
            gApp.HfsReader->SectorsPerBlock = 0;
            copy = Taken(ExtractHfsFileForPreview(*gApp.HfsReader, e, qint64(e.size), QStringLiteral("photo.cr2")));
            gApp.HfsReader->SectorsPerBlock = kept;
        } else if (damage == QLatin1String("apfs block")) {
            const quint32 kept = gApp.ApfsReader->BlockSize;
            gApp.ApfsReader->BlockSize = 0;
            copy = Taken(ExtractApfsFileForPreview(*gApp.ApfsReader, e, qint64(e.size), QStringLiteral("photo.cr2")));
            gApp.ApfsReader->BlockSize = kept;
        } else {
            e.id = 0x7FFFFFF0u;
            QCOMPARE(ExtractApfsFileForPreview(*gApp.ApfsReader, e, qint64(e.size), QStringLiteral("file.bin")), QString());
        }
        QVERIFY(quint64(copy.size()) < e.size);
        QCOMPARE(ImageSum(path), before);
    }

    // Every file btrfs restore extracts, also cut at a limit; the Finder
    // record gives an empty path.
    void btrfsFilesEqualRestore()
    {
        if (!m_haveBtrfs)
            QSKIP("the BTRFS volumes could not be made");
        const QString image = m_btrfs.filePath(QStringLiteral("syno.img"));
        const QByteArray before = ImageSum(image);
        BTRFS &r = ScanSyno(image);
        QVERIFY(gApp.FoundFileCount > 0);
        QMap<QString, QByteArray> sums;
        for (const QByteArray &line : ReadAll(m_btrfs.filePath(QStringLiteral("syno.sums"))).split('\n'))
            if (line.size() > 66)
                sums.insert(QString::fromUtf8(line.mid(66)), line.left(64));
        QVERIFY(sums.size() > 10);
        // What btrfs restore extracts, or the files as written where it cannot (make_btrfs.sh).
        const QString restored = m_btrfs.filePath(QStringLiteral("syno.files"));
        QStringList wrong;
        int finder = 0;
        for (auto it = sums.cbegin(); it != sums.cend(); ++it) {
            FoundEntry *found = ModelFileAt(it.key());
            if (!found) {
                wrong << it.key() + QStringLiteral(" (not listed)");
                continue;
            }
            FoundEntry e = *found;
            const QString name = EntryName(e);
            if (IsFinderRecordDisplayName(name)) {
                ++finder;
                if (!ExtractBtrfsFileForPreview(r, e, qint64(e.size), name).isEmpty())
                    wrong << it.key() + QStringLiteral(" (Finder record copied)");
                continue;
            }
            const QByteArray copy = Taken(ExtractBtrfsFileForPreview(r, e, qint64(e.size), name));
            if (QCryptographicHash::hash(copy, QCryptographicHash::Sha256).toHex() != it.value()
                || (e.size > 0 && Walked(10, e) != copy))
                wrong << it.key();
            const QByteArray whole = ReadAll(restored + QLatin1Char('/') + it.key());
            if (whole.size() > 5000 && Taken(ExtractBtrfsFileForPreview(r, e, 5000, name)) != whole.left(5000))
                wrong << it.key() + QStringLiteral(" (cut)");
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char(' '))));
        QVERIFY(finder > 0);
        QCOMPARE(ImageSum(image), before);
    }

    // Damaged extent items of a scanned volume: data placed past the
    // volume read as zeros, never other bytes; an encrypted extent, a
    // compression kind not known or a range past its extent ends the copy
    // where that extent starts, never with its stored bytes; a file whose
    // extents are not known gives an empty path.
    void btrfsDamagedExtents_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("damage");
        QTest::newRow("stored extents past the volume") << "other/pieces.bin" << "past";
        QTest::newRow("an encrypted extent in the middle") << "other/pieces.bin" << "encrypted";
        QTest::newRow("a compression kind not known") << "zlib/text.txt" << "compression";
        QTest::newRow("a range past its compressed extent") << "zlib/text.txt" << "range";
        QTest::newRow("extents not known") << "other/pieces.bin" << "unknown";
    }

    void btrfsDamagedExtents()
    {
        if (!m_haveBtrfs)
            QSKIP("the BTRFS volumes could not be made");
        QFETCH(QString, file);
        QFETCH(QString, damage);
        const QString image = m_btrfs.filePath(QStringLiteral("syno.img"));
        const QByteArray before = ImageSum(image);
        BTRFS &r = ScanSyno(image);
        FoundEntry *found = ModelFileAt(file);
        QVERIFY(found);
        FoundEntry e = *found;
        // The damage is to the reader's records only: the volume's own bytes stand.
        const QString restored = m_btrfs.filePath(QStringLiteral("syno.files"));
        const QByteArray whole = ReadAll(restored + QLatin1Char('/') + file);
        QCOMPARE(quint64(whole.size()), e.size);
        if (damage == QLatin1String("unknown")) {
            e.id = 0x7FFFFFF0u;
            QCOMPARE(ExtractBtrfsFileForPreview(r, e, qint64(e.size), EntryName(e)), QString());
            QCOMPARE(int(gApp.PreviewExtractBusy), 0);
            return;
        }
        QVERIFY(r.EntryInodes.contains(e.id));
        std::vector<BtrfsExtentNode> extents;
        QVERIFY(r.ExtentsOf(e.id, extents));
        QVERIFY(extents.size() > 1);
        quint64 cutAt = e.size;
        for (BtrfsExtentNode &node : extents) {
            if (node.hole || node.kind == BtrfsExtentNode::kInline)
                continue;
            if (damage == QLatin1String("past")) {
                node.dataOffset = quint64(r.SourceSectors + 1000) * r.SectorBytes();
                node.sector = r.SourceSectors + 1000;
            } else if (quint64(node.fileOffset) >= (damage == QLatin1String("encrypted") ? e.size / 2 : 0)
                       && cutAt == e.size) {
                cutAt = quint64(node.fileOffset);
                if (damage == QLatin1String("encrypted"))
                    node.encryption = 1;
                else if (damage == QLatin1String("compression"))
                    node.compression = 9;
                else
                    node.extentOffset = node.ramBytes + 1;
            }
        }
        r.BtrfsExtents.Replace(r.EntryInodes.value(e.id), extents, r.SectorBytes());
        const QByteArray copy = Taken(ExtractBtrfsFileForPreview(r, e, qint64(e.size), EntryName(e)));
        if (damage == QLatin1String("past")) {
            QVERIFY(quint64(copy.size()) <= e.size);
            QCOMPARE(copy.count('\0'), copy.size());
        } else {
            QVERIFY(cutAt < e.size);
            QCOMPARE(copy, whole.left(int(cutAt)));
        }
        QCOMPARE(ImageSum(image), before);
    }

    // A raw photo (make_raw_volumes.sh) shows the JPEG its first block
    // names, as exiftool extracts it: a live one on HFS+ and BTRFS, a
    // deleted one on BTRFS too; a deleted HFS+ one, and the photo under a
    // name of another kind, are copied whole.
    void rawPhotoShortcut_data()
    {
        QTest::addColumn<QString>("image");
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<bool>("jpeg");
        QTest::newRow("HFS+ live") << "raw_hfs.img" << false << true;
        QTest::newRow("HFS+ deleted") << "raw_hfs.img" << true << false;
        QTest::newRow("BTRFS live") << "raw_btrfs.img" << false << true;
        QTest::newRow("BTRFS deleted") << "raw_btrfs.img" << true << true;
    }

    void rawPhotoShortcut()
    {
        QFETCH(QString, image);
        QFETCH(bool, deleted);
        QFETCH(bool, jpeg);
        if (!MakeFixtureOnce(m_haveRaw, QStringLiteral("make_raw_volumes.sh"), m_raw.path(), 60000))
            QSKIP("the raw photo volumes could not be made");
        const QString path = m_raw.filePath(image);
        const QByteArray before = ImageSum(path);
        const bool hfs = image == QLatin1String("raw_hfs.img");
        if (hfs) {
            // The type dispatch reads the photo's further sectors from the image.
            gApp.ImageFilePath = path;
            gApp.ImageFileMode = 1;
            ScanMacVolume(path, false);
        } else {
            ScanBtrfs(path, 0);
        }
        FoundEntry *found = ModelFileAt(QStringLiteral("photos/sony.ARW"));
        QVERIFY(found);
        FoundEntry e = *found;
        if (deleted)
            e.entryFlags |= kEntryDeleted;
        const auto extract = [&](const QString &name) {
            return hfs ? ExtractHfsFileForPreview(*gApp.HfsReader, e, qint64(e.size), name)
                       : ExtractBtrfsFileForPreview(*gApp.BtrfsReader, e, qint64(e.size), name);
        };
        const QByteArray photoSum = ReadAll(m_raw.filePath(QStringLiteral("sony.ARW.sha256"))).trimmed();
        const auto sum = [](const QByteArray &b) { return QCryptographicHash::hash(b, QCryptographicHash::Sha256).toHex(); };
        const QString shown = extract(QStringLiteral("sony.ARW"));
        const QByteArray copy = Taken(shown);
        if (jpeg) {
            const QByteArray preview = ReadAll(m_raw.filePath(QStringLiteral("sony.ARW.preview.jpg")));
            QVERIFY(!preview.isEmpty());
            QVERIFY2(shown.endsWith(QLatin1String(".jpg")), qPrintable(shown));
            QVERIFY(copy.startsWith(preview));
            QVERIFY(quint64(copy.size()) < e.size);
        } else {
            QCOMPARE(sum(copy), photoSum);
        }
        QCOMPARE(sum(Taken(extract(QStringLiteral("photo.bin")))), photoSum);
        QCOMPARE(ImageSum(path), before);
    }

    // make_apfs_raw_photo.py's Canon photo of 27 blocks: live, from the quick
    // scan; deleted, from the deep scan, which finds its records only in the
    // old tree leaf left in a free block. Either way the preview is the JPEG
    // exiftool extracts, and the photo under a name of another kind is
    // copied whole.
    void apfsRawPhoto_data()
    {
        QTest::addColumn<QString>("image");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("APFS live") << "photo.raw" << false;
        QTest::newRow("APFS deleted") << "deleted.raw" << true;
    }

    void apfsRawPhoto()
    {
        QFETCH(QString, image);
        QFETCH(bool, deleted);
        if (!MakeFixtureOnce(m_haveApfsRaw, QStringLiteral("make_apfs_raw_photo.py"), m_apfsRaw.path(), 60000))
            QSKIP("the APFS raw photo containers could not be made");
        const QString path = m_apfsRaw.filePath(image);
        const QByteArray before = ImageSum(path);
        gApp.ImageFilePath = path;
        gApp.ImageFileMode = 1;
        const QString photo = QStringLiteral("canon.CR2");
        ScanMacVolume(path, true);
        QCOMPARE(ModelFileAt(photo) != nullptr, !deleted);
        if (deleted) {
            gApp.ApfsReader->ResetScanData();
            QAPFS &r = PrepareApfsVolume(path, m_drive);
            gApp.DeepScanFlag = 1;
            gApp.SignatureSearchOn = 1;
            gApp.ScanStopRequested = 0;
            r.RunDeepScan();
        }
        FoundEntry *found = ModelFileAt(photo);
        gApp.DeepScanFlag = 0;
        QVERIFY(found);
        FoundEntry e = *found;
        QCOMPARE(e.parentId, 2u);
        if (deleted) {
            // Found through the old leaf the script names, and shown as
            // deleted, as the photo is.
            const QStringList places = QString::fromUtf8(ReadAll(m_apfsRaw.filePath(QStringLiteral("places.txt")))).split(QLatin1Char(' '));
            const int at = places.indexOf(QStringLiteral("old_leaf"));
            QVERIFY(at >= 0 && at + 1 < places.size());
            bool oldLeaf = false;
            for (const ApfsFoundNode *n = gApp.ApfsReader->FoundNodeList; n; n = n->next)
                oldLeaf |= n->position == places[at + 1].trimmed().toLongLong() * 8;
            QVERIFY(oldLeaf);
            e.entryFlags |= kEntryDeleted;
        }
        const QByteArray original = ReadAll(m_apfsRaw.filePath(photo));
        QCOMPARE(e.size, quint64(original.size()));
        const QByteArray preview = ReadAll(m_apfsRaw.filePath(photo + QStringLiteral(".preview.jpg")));
        QVERIFY(preview.startsWith("\xff\xd8"));
        const QString shown = ExtractApfsFileForPreview(*gApp.ApfsReader, e, qint64(e.size), photo);
        QVERIFY2(shown.endsWith(QLatin1String(".jpg")), qPrintable(shown));
        // exiftool's JPEG, then at most the two sectors of the photo after it.
        const QByteArray copy = Taken(shown);
        QVERIFY(copy.startsWith(preview));
        QVERIFY(copy.size() <= preview.size() + 1024);
        QCOMPARE(copy, original.mid(original.indexOf(preview), copy.size()));
        const auto sum = [](const QByteArray &b) { return QCryptographicHash::hash(b, QCryptographicHash::Sha256).toHex(); };
        QCOMPARE(sum(Taken(ExtractApfsFileForPreview(*gApp.ApfsReader, e, qint64(e.size), QStringLiteral("photo.bin")))),
                 ReadAll(m_apfsRaw.filePath(photo + QStringLiteral(".sha256"))).trimmed());
        QCOMPARE(ImageSum(path), before);
    }
};

QTEST_GUILESS_MAIN(TstMacBtrfsPreviewExtract)
#include "tst_mac_btrfs_preview_extract.moc"
