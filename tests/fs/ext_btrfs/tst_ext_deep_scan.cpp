// The ext deep scan on volumes damaged with e2fsprogs
// (tests/fixtures/make_ext_deep.sh, 1 KiB and 4 KiB blocks): files removed
// with debugfs rm are found by their names where debugfs listed their
// blocks (not again by their content), with the bytes of the source and at
// the offsets PhotoRec finds;
// a killed folder whose files stay allocated is listed under its known
// parent by its inode; two killed folders whose parent is gone and zeroed
// share one lost folder; a volume whose root block is zeroed switches to
// the scan of every block; bitmaps that mark every block in use keep the
// scan from reading any block window, but a group whose bitmap was never
// written is examined whole.
#include "FixtureRun.h"
#include "PhotoRecReport.h"
#include "ProgramOutput.h"

#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "disk/DriveList.h"
#include "disk/DriveRecords.h"
#include "fs/common/FreeClusterWalk.h"
#include "fs/common/ReaderSource.h"
#include "fs/common/SizingAhead.h"
#include "fs/ext_btrfs/LinuxFileSys.h"
#include "model/FileTypeView.h"
#include "model/FoundEntry.h"
#include "model/FoundModel.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <map>
#include <memory>

namespace {

struct DriveDeleter
{
    void operator()(Drive *d) const { FreeDrive(d); }
};
using DrivePtr = std::unique_ptr<Drive, DriveDeleter>;

QString ReadText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QByteArray FileSha(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex()
                                       : QByteArray();
}

// The path of a found entry from the root, through the folders of the tree.
QString FoundPath(const FoundEntry *e)
{
    QString path = QString::fromUtf16(e->name);
    quint32 parent = e->parentId;
    for (int guard = 0; parent != LinuxFileSys::kRootId && guard < 64; ++guard) {
        const FoundEntry *p = nullptr;
        for (const FoundEntry *c : gApp.FoundIdIndex.values(parent))
            if (IsFolderEntry(*c) && c->typeState == 0)
                p = c;
        if (!p)
            return QStringLiteral("<%1>/").arg(parent) + path;
        path = QString::fromUtf16(p->name) + QLatin1Char('/') + path;
        parent = p->parentId;
    }
    return path;
}

struct Found
{
    const FoundEntry *entry = nullptr;
    QString path;
};

// The tree's files and folders by path (File Type view left out).
std::map<QString, Found> FoundTree()
{
    std::map<QString, Found> out;
    for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
        if (e == gApp.FoundListHead || e->typeState == kTypeLevelCategory || e->typeState == kTypeLevelExtension
            || (IsFolderEntry(*e) && e->typeState != 0) || (!IsFolderEntry(*e) && !e->parentAttached))
            continue;
        const QString path = FoundPath(e);
        out[path] = {e, path};
    }
    return out;
}

} // namespace

class TestExtDeepScan : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    DrivePtr m_drive;
    QScopedPointer<QTemporaryDir> m_ext; // make_ext.sh's volumes, made by the first row that needs them
    QString Path(const QString &name) const { return m_dir.filePath(name); }

    LinuxFileSys &Open(const QString &image)
    {
        LinuxFileSys &r = *EnsureReader(gApp.ExtReader);
        r.ResetScanData();
        r.InitScanState();
        const qint64 sectors = QFileInfo(image).size() / 512;
        m_drive.reset(NewDrive(DriveKindVolumeImage));
        m_drive->SetImagePath(image);
        VolumeRecord *v = m_drive->Volume();
        v->SectorCount = sectors;
        v->EndSector = sectors;
        v->SectorUnits = 1;
        v->DriveNumber = 0xFF;
        gApp.SelectedDrive = m_drive.get();
        // The finders read the source as a scan's thread sets it up.
        TakeImageSource(m_drive.get());
        r.ConnectRawFileSysSignals(true);
        return r;
    }

    static QByteArray ContentSha(LinuxFileSys &r, const FoundEntry *e)
    {
        FoundEntry copy = *e;
        QCryptographicHash h(QCryptographicHash::Sha256);
        const ContentFeedResult result = r.FeedExtFileContent(copy, [&h](const quint8 *d, quint32 n) {
            h.addData(reinterpret_cast<const char *>(d), int(n));
            return true;
        });
        return result.Whole() ? h.result().toHex() : QByteArray("not whole");
    }

    // inode of a path of the saved listing (before the damage).
    quint32 InodeOf(const QString &image, const QString &path)
    {
        QFile f(Path(image + QStringLiteral(".inodes")));
        if (!f.open(QIODevice::ReadOnly))
            return 0;
        for (const QByteArray &line : f.readAll().split('\n')) {
            const QList<QByteArray> cols = line.split('\t');
            if (cols.size() == 2 && QString::fromUtf8(cols[1]) == path)
                return cols[0].toUInt();
        }
        return 0;
    }

    // The first block debugfs listed for a removed file.
    quint64 FirstBlockOf(const QString &image, const QString &file)
    {
        QFile f(Path(image + QStringLiteral(".blocks")));
        if (!f.open(QIODevice::ReadOnly))
            return 0;
        for (const QByteArray &line : f.readAll().split('\n'))
            if (line.startsWith(file.toUtf8() + '\t'))
                return line.mid(file.size() + 1).trimmed().split(' ').value(0).toULongLong();
        return 0;
    }

    static void ImageRows()
    {
        QTest::addColumn<QString>("image");
        QTest::newRow("1 KiB blocks, first data block 1") << "deep_1k";
        QTest::newRow("4 KiB blocks") << "deep_4k";
    }

    void DeepScan(LinuxFileSys &r, bool signatures = true)
    {
        ClearFoundModel();
        gApp.ScanStopRequested = 0;
        gApp.LowMemoryStop = 0;
        gApp.QuickScanFlag = 0;
        gApp.DeepScanFlag = 1;
        gApp.SignatureSearchOn = signatures ? 1 : 0;
        r.RunDeepScan();
        gApp.SignatureSearchOn = 1;
    }

    // The FAT32 volume formatted over with mkfs.ext4 (made once).
    QString FatRemnantImages()
    {
        const QString fat = Path(QStringLiteral("fat"));
        if (QFileInfo::exists(fat + QStringLiteral("/files.txt")))
            return fat;
        QString error;
        if (!RunFixtureScript(QStringLiteral("make_ext_remnants.sh"), {fat}, 120000, &error)) {
            if (error.contains(QLatin1String("missing")))
                QTest::qSkip(qPrintable(error), __FILE__, __LINE__);
            else
                QTest::qFail(qPrintable(error), __FILE__, __LINE__);
            return QString();
        }
        return fat;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QString error;
        if (!RunFixtureScript(QStringLiteral("make_ext_deep.sh"), {m_dir.path()}, 60000, &error)) {
            if (error.contains(QLatin1String("missing")))
                QSKIP(qPrintable(error));
            QFAIL(qPrintable(error));
        }
        gApp.Product = ProductDataRecovery;
        gApp.HeaderFilePath = qEnvironmentVariable("SX_HEADER_FILE");
        gApp.LoadFileHeaderRecords();
        QVERIFY(!gApp.ActiveHeaderList.empty());
        gApp.ScanCategoryFlags = {1, 0, 0, 0, 0, 0, 0, 0};
        gApp.LowMemoryWarningEnabled = 0;
    }

    void cleanupTestCase()
    {
        DeleteReader(gApp.ExtReader);
        ClearFoundModel();
        gApp.SelectedDrive = nullptr;
        gApp.ImageFileMode = 0;
        gApp.ImageFilePath.clear();
    }

    // After a listing that found entries only free blocks are examined:
    // the removed files once, by their names, the killed folder by its name
    // under its parent, the two folders of the removed parent (its block
    // zeroed) under that parent, named by its root entry and deleted.
    void freeBlocksAfterTheListing_data() { ImageRows(); }
    void freeBlocksAfterTheListing()
    {
        QFETCH(QString, image);
        const QString img = Path(image + QStringLiteral(".img"));
        LinuxFileSys &r = Open(img);
        DeepScan(r);
        QVERIFY(r.BlockWindowReads() > 0);
        const std::map<QString, Found> tree = FoundTree();
        QStringList paths;
        for (const auto &kv : tree)
            paths << kv.first;
        const QString shown = paths.join(QLatin1Char('\n'));
        QVERIFY2(tree.count(QStringLiteral("keep.txt")), qPrintable(shown));
        const quint32 deep = InodeOf(image, QStringLiteral("docs/deep"));
        const quint32 a = InodeOf(image, QStringLiteral("a"));
        const quint32 b1 = InodeOf(image, QStringLiteral("a/b1"));
        const quint32 b2 = InodeOf(image, QStringLiteral("a/b2"));
        QVERIFY(deep && a && b1 && b2);
        const struct
        {
            QString found;
            QString source;
        } listed[] = {
            {QStringLiteral("docs/deep/a.txt"), QStringLiteral("docs/deep/a.txt")},
            {QStringLiteral("docs/deep/b.txt"), QStringLiteral("docs/deep/b.txt")},
            {QStringLiteral("a/%1/x.txt").arg(b1), QStringLiteral("a/b1/x.txt")},
            {QStringLiteral("a/%1/y.txt").arg(b2), QStringLiteral("a/b2/y.txt")},
        };
        for (const auto &l : listed) {
            const auto it = tree.find(l.found);
            QVERIFY2(it != tree.end(), qPrintable(l.found + QLatin1String(" not in\n") + shown));
            QCOMPARE(it->second.entry->id, InodeOf(image, l.source));
            QCOMPARE(qint64(it->second.entry->size), QFileInfo(Path(QStringLiteral("src/") + l.source)).size());
            QCOMPARE(ContentSha(r, it->second.entry), FileSha(Path(QStringLiteral("src/") + l.source)));
        }
        // No lost folder: the removed parent is known by its entry.
        QVERIFY(tree.count(QStringLiteral("a")) && IsFolderEntry(*tree.at(QStringLiteral("a")).entry)
                && IsDeletedEntry(*tree.at(QStringLiteral("a")).entry));
        QCOMPARE(tree.at(QStringLiteral("a")).entry->id, a);
        for (const auto &kv : tree)
            QVERIFY2(!kv.first.startsWith(QLatin1String("Lost Folders/")), qPrintable(shown));
        // The removed files lie in free blocks, where debugfs listed them:
        // found there by their names, not again by their content.
        for (const QString file : {QStringLiteral("photo.jpg"), QStringLiteral("doc.pdf"), QStringLiteral("tone.wav")}) {
            const quint64 first = FirstBlockOf(image, file);
            QVERIFY(first > 0);
            const auto named = tree.find(file);
            QVERIFY2(named != tree.end(), qPrintable(file + QLatin1String(" not in\n") + shown));
            const FoundEntry *hit = named->second.entry;
            QVERIFY(IsDeletedEntry(*hit));
            QCOMPARE(r.FirstDataByte(*hit), qint64(first * r.BlockBytes()));
            QCOMPARE(qint64(hit->size), QFileInfo(Path(QStringLiteral("src/") + file)).size());
            QCOMPARE(ContentSha(r, hit), FileSha(Path(QStringLiteral("src/") + file)));
            for (const auto &kv : tree)
                QVERIFY2(!kv.first.startsWith(QLatin1String("Raw Data/")) || IsFolderEntry(*kv.second.entry)
                             || kv.second.entry->location != first,
                         qPrintable(kv.first));
        }
        r.ResetScanData();
    }

    void readingThreadsListAsOneThread_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("image");
        QTest::newRow("block maps, 128-byte inodes") << "make_ext.sh" << "ext2";
        QTest::newRow("block maps on ext4") << "make_ext.sh" << "ext4_noext";
        QTest::newRow("extents, 4 KiB blocks") << "make_ext_deep.sh" << "deep_4k";
    }

    // Copies of the photo in free blocks (debugfs ffb), four across the ends
    // of the walk's 1 MiB buffers: the deep scan lists the same entries
    // (path, location, size) in the same order with 0, 1, 2, 4 and 8
    // reading threads, the copies where they were written; with reading
    // threads the finds sized there are taken.
    void readingThreadsListAsOneThread()
    {
        QFETCH(QString, script);
        QFETCH(QString, image);
        QString dir = m_dir.path();
        if (script == QLatin1String("make_ext.sh")) {
            if (m_ext.isNull()) {
                m_ext.reset(new QTemporaryDir);
                QString error;
                if (!RunFixtureScript(script, {m_ext->path()}, 300000, &error)) {
                    if (error.contains(QLatin1String("missing")))
                        QSKIP(qPrintable(error));
                    QFAIL(qPrintable(error));
                }
            }
            dir = m_ext->path();
        }
        const QString source = dir + QLatin1Char('/') + image + QStringLiteral(".img");
        QFile in(source);
        QVERIFY(in.open(QIODevice::ReadOnly));
        QByteArray bytes = in.readAll();
        in.close();
        const auto *sb = reinterpret_cast<const quint8 *>(bytes.constData()) + 1024;
        const quint32 blockBytes = 1024u << ReadLittleEndian32(sb + 24);
        const quint32 blocks = ReadLittleEndian32(sb + 4);
        QVERIFY(blockBytes <= 65536 && quint64(blocks) * blockBytes <= quint64(bytes.size()));
        QSet<quint32> free;
        const QString ffb = RunProgram(QStringLiteral("debugfs"),
                                       {QStringLiteral("-R"), QStringLiteral("ffb %1 1").arg(blocks), source});
        for (const QString &word : ffb.section(QLatin1Char(':'), 1).split(QLatin1Char(' '), Qt::SkipEmptyParts))
            free.insert(word.toUInt());
        QVERIFY2(free.size() > 1000, qPrintable(ffb.left(200)));
        QFile photoFile(Path(QStringLiteral("src/photo.jpg")));
        QVERIFY(photoFile.open(QIODevice::ReadOnly));
        const QByteArray photo = photoFile.readAll();
        QVERIFY(photo.size() > 1024);
        const quint32 need = (quint32(photo.size()) + blockBytes - 1) / blockBytes;
        const quint32 perBuffer = (1u << 20) / blockBytes;
        QList<quint32> placed;
        auto place = [&](quint32 b) {
            for (quint32 p : placed)
                if (b < p + need + 2 && p < b + need + 2)
                    return false;
            for (quint32 k = 0; k < need; ++k)
                if (!free.contains(b + k))
                    return false;
            bytes.replace(int(quint64(b) * blockBytes), photo.size(), photo);
            placed << b;
            return true;
        };
        int crossing = 0;
        for (quint32 end = perBuffer; end < blocks && crossing < 4; end += perBuffer)
            crossing += place(end - 1 - quint32(crossing) % need) ? 1 : 0;
        for (quint32 b = 50; b + need < blocks && placed.size() < 12; b += blocks / 16)
            for (quint32 k = 0; k < 64 && !place(b + k); ++k) {
            }
        QVERIFY2(crossing >= 2 && placed.size() >= 6,
                 qPrintable(QStringLiteral("%1 placed, %2 across").arg(placed.size()).arg(crossing)));
        const QString path = Path(QStringLiteral("copies.img"));
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(bytes) == bytes.size());
        out.close();
        bytes.clear();

        QStringList first;
        for (int threads : {0, 1, 2, 4, 8}) {
            FreeClusterWalk::SetReaderThreads(threads);
            const quint64 takenBefore = SizingAhead::Taken();
            LinuxFileSys &r = Open(path);
            DeepScan(r);
            const quint64 taken = SizingAhead::Taken() - takenBefore;
            QCOMPARE(gApp.ScanWasStopped.load(), quint8(0));
            QStringList listing;
            QList<quint64> photos;
            for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
                if (e == gApp.FoundListHead || IsFolderEntry(*e) || e->typeState == kTypeLevelCategory
                    || e->typeState == kTypeLevelExtension || !e->parentAttached)
                    continue;
                const QString where = FoundPath(e);
                listing << QStringLiteral("%1 %2 %3").arg(where).arg(e->location).arg(e->size);
                if (where.startsWith(QLatin1String("Raw Data/")))
                    photos << e->location;
            }
            r.ResetScanData();
            if (threads == 0) {
                first = listing;
                QCOMPARE(taken, quint64(0));
                for (quint32 b : placed)
                    QVERIFY2(photos.contains(b), qPrintable(QString::number(b)));
            } else {
                QCOMPARE(listing, first);
                QVERIFY2(taken >= quint64(placed.size()), qPrintable(QString::number(taken)));
            }
        }
        FreeClusterWalk::SetReaderThreads(-1);
        QFile::remove(path);
    }

    // Every file PhotoRec's free-space run recovers is found at the same
    // offset with the same bytes: by its content, or by its name where the
    // file's entry is left (then once).
    void besidePhotoRec_data() { ImageRows(); }
    void besidePhotoRec()
    {
        QFETCH(QString, image);
        if (QStandardPaths::findExecutable(QStringLiteral("photorec")).isEmpty())
            QSKIP("photorec is needed");
        const QString img = Path(image + QStringLiteral(".img"));
        QTemporaryDir work;
        const QList<CarvedFile> carved =
            RunPhotoRec(img, work.filePath(QStringLiteral("rec")), QStringLiteral("freespace,search"),
                        QStringLiteral("mode_ext2,"));
        QVERIFY(carved.size() >= 3);
        LinuxFileSys &r = Open(img);
        DeepScan(r);
        std::map<qint64, const FoundEntry *> raw;
        std::multimap<qint64, const FoundEntry *> all;
        for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
            if (IsFolderEntry(*e) || e->size == 0)
                continue;
            const qint64 start = r.FirstDataByte(*e);
            all.insert({start, e});
            if (start >= 0 && !raw.count(start))
                raw[start] = e;
        }
        QFile volume(img);
        QVERIFY(volume.open(QIODevice::ReadOnly));
        for (const CarvedFile &c : carved) {
            if (c.name.endsWith(QLatin1String(".ext"))) {
                // PhotoRec carves ext folder blocks as file-system pieces:
                // here the folder of the block's "." inode.
                QVERIFY(volume.seek(c.offset));
                const QByteArray head = volume.read(4);
                const quint32 inode = quint32(quint8(head[0])) | quint32(quint8(head[1])) << 8
                                      | quint32(quint8(head[2])) << 16 | quint32(quint8(head[3])) << 24;
                bool folder = false;
                for (const FoundEntry *e : gApp.FoundIdIndex.values(inode))
                    folder = folder || IsFolderEntry(*e);
                QVERIFY2(folder, qPrintable(c.name));
                continue;
            }
            const auto it = raw.find(c.offset);
            QVERIFY2(it != raw.end(), qPrintable(c.name));
            QVERIFY2(all.count(c.offset) == 1, qPrintable(c.name + QLatin1String(" listed twice")));
            QCOMPARE(qint64(it->second->size), c.size);
            QCOMPARE(ContentSha(r, it->second), FileSha(c.path));
        }
        r.ResetScanData();
    }

    // A zeroed root block: the quick scan lists nothing and switches to
    // the scan of every block, which finds the folders by their blocks
    // (named by their inodes) and the removed files by their content.
    void zeroedRootSwitchesToEveryBlock()
    {
        const QString img = Path(QStringLiteral("noroot.img"));
        QFile::remove(img);
        QVERIFY(QFile::copy(Path(QStringLiteral("deep_4k.img")), img));
        const QString blocks = RunProgram(QStringLiteral("debugfs"), {QStringLiteral("-R"), QStringLiteral("blocks /"), img});
        const qint64 root = blocks.trimmed().section(QLatin1Char(' '), 0, 0).toLongLong();
        QVERIFY(root > 0);
        {
            QFile f(img);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.seek(root * 4096));
            QCOMPARE(f.write(QByteArray(4096, '\0')), qint64(4096));
        }
        LinuxFileSys &r = Open(img);
        ClearFoundModel();
        gApp.ScanStopRequested = 0;
        gApp.QuickScanFlag = 1;
        gApp.DeepScanFlag = 0;
        int switches = 0;
        connect(&r, &LinuxFileSys::SwitchingToDeepScan, this, [&switches] { ++switches; });
        r.RunQuickScan();
        disconnect(&r, &LinuxFileSys::SwitchingToDeepScan, this, nullptr);
        QCOMPARE(switches, 1);
        const std::map<QString, Found> tree = FoundTree();
        QStringList paths;
        for (const auto &kv : tree)
            paths << kv.first;
        const quint32 docs = InodeOf(QStringLiteral("deep_4k"), QStringLiteral("docs"));
        // The block scan lists docs by number; the removed entry of its
        // folder deep keeps its name.
        const QString a = QStringLiteral("%1/deep/a.txt").arg(docs);
        QVERIFY2(tree.count(a), qPrintable(paths.join(QLatin1Char('\n'))));
        int rawFiles = 0;
        for (const auto &kv : tree)
            rawFiles += kv.first.startsWith(QLatin1String("Raw Data/")) && !IsFolderEntry(*kv.second.entry);
        QVERIFY2(rawFiles >= 3, qPrintable(paths.join(QLatin1Char('\n'))));
        r.ResetScanData();
    }

    // "Abort" at the low-memory question of the block scan: the folder
    // tree, the lost folders and the files by content are not made, and
    // the records are freed.
    void lowMemoryAbortSkipsTheTree()
    {
        LinuxFileSys &r = Open(Path(QStringLiteral("deep_4k.img")));
        int asked = 0;
        connect(&r, &FileSystemReader::LowMemoryWarningAlert, this,
                [&asked](int *answer) {
                    ++asked;
                    *answer = 1;
                },
                Qt::DirectConnection);
        gApp.LowMemoryWarningEnabled = 1;
        gApp.LowMemoryNoAsk = 0;
        gApp.LowMemoryThreshold = 1;
        DeepScan(r);
        gApp.LowMemoryWarningEnabled = 0;
        gApp.LowMemoryThreshold = 0;
        disconnect(&r, &FileSystemReader::LowMemoryWarningAlert, this, nullptr);
        const bool stopped = gApp.LowMemoryStop != 0;
        gApp.LowMemoryStop = 0;
        gApp.ScanStopRequested = 0;
        QCOMPARE(asked, 1);
        QVERIFY(stopped);
        for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
            QVERIFY(!(e->entryFlags & kEntryRemnantOrSignature));
            QVERIFY2(e == gApp.FoundListHead || !IsFolderEntry(*e) || e->typeState != 0,
                     qPrintable(QString::fromUtf16(e->name)));
        }
        QCOMPARE(r.FolderRecordCount(), quint64(0));
        r.ResetScanData();
    }

    // A group whose bitmap was never written is examined whole, whatever
    // its bitmap block holds: the stale JPEG in it is found.
    void neverUsedGroupIsExaminedWhole()
    {
        LinuxFileSys &r = Open(Path(QStringLiteral("uninit_1k.img")));
        DeepScan(r);
        const FoundEntry *hit = nullptr;
        for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next)
            if (!IsFolderEntry(*e) && (e->entryFlags & kEntryRemnantOrSignature) && e->location == 9000)
                hit = e;
        QVERIFY(hit);
        QCOMPARE(qint64(hit->size), QFileInfo(Path(QStringLiteral("src/photo.jpg"))).size());
        QCOMPARE(ContentSha(r, hit), FileSha(Path(QStringLiteral("src/photo.jpg"))));
        r.ResetScanData();
    }

    // A FAT32 volume formatted over with mkfs.ext4: the folders it left in
    // the unused blocks give the former cluster size fsstat reports, and
    // phase 4 lists them under "FAT Folders" by the names fls shows, every
    // entry a deleted FAT remnant whose bytes equal icat's. Without the
    // signature search the remnants are the scan's only finds.
    void fatFoldersLeftInside_data()
    {
        QTest::addColumn<bool>("signatures");
        QTest::newRow("with the signature search") << true;
        QTest::newRow("remnants the only finds") << false;
    }
    void fatFoldersLeftInside()
    {
        QFETCH(bool, signatures);
        const QString fat = FatRemnantImages();
        if (fat.isEmpty())
            return;
        const QString fsstat = ReadText(fat + QStringLiteral("/f.fsstat"));
        const QRegularExpressionMatch cluster =
            QRegularExpression(QStringLiteral("Cluster Size: (\\d+)")).match(fsstat);
        QVERIFY(cluster.hasMatch());
        LinuxFileSys &r = Open(fat + QStringLiteral("/f.img"));
        int phase4 = 0;
        connect(&r, &FileSystemReader::ProcessInfo, this, [&phase4](const QString &text) {
            phase4 += text == QLatin1String("Searching FAT files and folders");
        });
        // The candidate count and cluster size are read once phase 4 began.
        quint32 candidates = 0, clusterSectors = 0;
        connect(&r, &FileSystemReader::SetMaxProgressValue, this, [&](unsigned long) {
            if (phase4 && !candidates) {
                candidates = r.FatCandidateCount();
                clusterSectors = r.FatSectorsPerCluster();
            }
        });
        DeepScan(r, signatures);
        disconnect(&r, nullptr, this, nullptr);
        QCOMPARE(phase4, 1);
        QVERIFY(candidates >= 3);
        QCOMPARE(clusterSectors * 512, cluster.captured(1).toUInt());

        const std::map<QString, Found> tree = FoundTree();
        QStringList paths;
        for (const auto &kv : tree)
            paths << kv.first;
        const QString shown = paths.join(QLatin1Char('\n'));
        const QString top = QStringLiteral("FAT Folders/");
        // Every file and folder fls lists (deleted ones included), by path.
        int listed = 0;
        for (const QString &line : ReadText(fat + QStringLiteral("/f.fls")).split(QLatin1Char('\n'))) {
            const QRegularExpressionMatch m =
                QRegularExpression(QStringLiteral("^([rd])/[rd] (\\* )?\\d+:\t(.+)$")).match(line);
            if (!m.hasMatch() || m.captured(3).contains(QLatin1String("(Volume Label Entry)"))
                || m.captured(3).startsWith(QLatin1Char('$')))
                continue;
            const auto it = tree.find(top + m.captured(3));
            QVERIFY2(it != tree.end(), qPrintable(m.captured(3) + QLatin1String(" not in\n") + shown));
            QCOMPARE(IsFolderEntry(*it->second.entry), m.captured(1) == QLatin1String("d"));
            ++listed;
        }
        QVERIFY(listed >= 9);
        for (const auto &kv : tree) {
            if (!kv.first.startsWith(top))
                continue;
            const FoundEntry &e = *kv.second.entry;
            QCOMPARE(int(e.fsKind), int(FsFat));
            if (!IsFolderEntry(e)) {
                QVERIFY2(e.entryFlags & kEntryDeleted, qPrintable(kv.first));
                // Entries of a folder's clusters carry the remnant bit
                // too; those of the former root only the deleted one.
                if (kv.first.count(QLatin1Char('/')) > 1)
                    QVERIFY2(e.entryFlags & kEntryRemnantOrSignature, qPrintable(kv.first));
                QCOMPARE(quint32(e.sectorsPerCluster), clusterSectors);
            }
        }
        // The bytes of the files the former volume still held.
        int read = 0;
        for (const QString &line : ReadText(fat + QStringLiteral("/files.txt")).split(QLatin1Char('\n'))) {
            const QStringList cols = line.split(QLatin1Char('\t'));
            if (cols.size() != 3)
                continue;
            const auto it = tree.find(top + cols[2]);
            QVERIFY2(it != tree.end(), qPrintable(cols[2]));
            QCOMPARE(ContentSha(r, it->second.entry), cols[1].toLatin1());
            ++read;
        }
        QCOMPARE(read, 4);
        r.ResetScanData();
    }

    // An NTFS volume formatted over with mkfs.ext4: the MFT records left in
    // free blocks give the files of the former root under "NTFS Folders"
    // with fls's names and icat's sizes and bytes, read with the cluster
    // size fsstat reports.
    void ntfsRecordsLeftInside()
    {
        const QString dir = FatRemnantImages();
        if (dir.isEmpty())
            return;
        const QRegularExpressionMatch cluster = QRegularExpression(QStringLiteral("Cluster Size: (\\d+)"))
                                                    .match(ReadText(dir + QStringLiteral("/n.fsstat")));
        QVERIFY(cluster.hasMatch());
        LinuxFileSys &r = Open(dir + QStringLiteral("/n.img"));
        DeepScan(r);
        QCOMPARE(quint32(r.NtfsSectorsPerCluster) * 512, cluster.captured(1).toUInt());
        const std::map<QString, Found> tree = FoundTree();
        QStringList paths;
        for (const auto &kv : tree)
            paths << kv.first;
        const QString shown = paths.join(QLatin1Char('\n'));
        int read = 0;
        for (const QString &line : ReadText(dir + QStringLiteral("/n_files.txt")).split(QLatin1Char('\n'))) {
            const QStringList cols = line.split(QLatin1Char('\t'));
            if (cols.size() != 4)
                continue;
            const auto it = tree.find(QStringLiteral("NTFS Folders/") + cols[3]);
            QVERIFY2(it != tree.end(), qPrintable(cols[3] + QLatin1String(" not in\n") + shown));
            const FoundEntry *e = it->second.entry;
            QCOMPARE(int(e->fsKind), int(FsNtfs));
            QCOMPARE(QString::number(e->size), cols[2]);
            QCOMPARE(ContentSha(r, e), cols[1].toLatin1());
            ++read;
        }
        QCOMPARE(read, 3);
        r.ResetScanData();

        // Records of a folder and the files below it, whatever their order.
        LinuxFileSys &moved = Open(dir + QStringLiteral("/mft_moved.img"));
        DeepScan(moved);
        const std::map<QString, Found> movedTree = FoundTree();
        paths.clear();
        for (const auto &kv : movedTree)
            paths << kv.first;
        int below = 0;
        for (const QString &line : ReadText(dir + QStringLiteral("/n.fls")).split(QLatin1Char('\n'))) {
            const QString path = line.section(QLatin1Char('\t'), 1).section(QLatin1Char(':'), 0, 0);
            if (!path.startsWith(QLatin1String("$Extend")))
                continue;
            QVERIFY2(movedTree.count(QStringLiteral("NTFS Folders/") + path),
                     qPrintable(path + QLatin1String(" not in\n") + paths.join(QLatin1Char('\n'))));
            below += path.contains(QLatin1Char('/'));
        }
        QVERIFY(below >= 3);
        QVERIFY(IsFolderEntry(*movedTree.at(QStringLiteral("NTFS Folders/$Extend")).entry));
        moved.ResetScanData();
    }

    // A stop as phase 4 begins: no FAT folder or file is listed, and the
    // scan ends without the lost-folder passes.
    void stopInFatPhase()
    {
        const QString fat = FatRemnantImages();
        if (fat.isEmpty())
            return;
        LinuxFileSys &r = Open(fat + QStringLiteral("/f.img"));
        connect(&r, &FileSystemReader::ProcessInfo, this, [](const QString &text) {
            if (text == QLatin1String("Searching FAT files and folders"))
                gApp.ScanStopRequested = 1;
        });
        DeepScan(r);
        disconnect(&r, nullptr, this, nullptr);
        gApp.ScanStopRequested = 0;
        for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next)
            QVERIFY2(e->fsKind != FsFat, qPrintable(QString::fromUtf16(e->name)));
        r.ResetScanData();
    }

    // Bitmaps that mark every block in use: no block window is read and
    // nothing is found by its content.
    void allBlocksInUseReadsOnlyBitmaps()
    {
        const QString img = Path(QStringLiteral("full.img"));
        QFile::remove(img);
        QVERIFY(QFile::copy(Path(QStringLiteral("deep_1k.img")), img));
        {
            LinuxFileSys &probe = Open(img);
            QVERIFY(probe.ReadSuperblock());
            probe.ComputeVolumeGeometry();
            QVERIFY(probe.ReadGroupDescriptors() > 0);
            QFile f(img);
            QVERIFY(f.open(QIODevice::ReadWrite));
            for (const BlockGroup *g = probe.BlockGroupList; g; g = g->next) {
                QVERIFY(f.seek(g->blockBitmapSector * 512));
                QCOMPARE(f.write(QByteArray(int(probe.BlockBytes()), '\xff')), qint64(probe.BlockBytes()));
            }
            probe.ResetScanData();
        }
        LinuxFileSys &r = Open(img);
        DeepScan(r);
        QCOMPARE(r.BlockWindowReads(), quint64(0));
        QCOMPARE(r.FoundDirectoryBlocks(), quint64(0));
        for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next)
            QVERIFY(!(e->entryFlags & kEntryRemnantOrSignature));
        QVERIFY(FoundTree().count(QStringLiteral("keep.txt")));
        r.ResetScanData();
    }
};

QTEST_GUILESS_MAIN(TestExtDeepScan)
#include "tst_ext_deep_scan.moc"
