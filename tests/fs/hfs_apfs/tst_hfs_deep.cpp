// The HFS+ deep scan on hfsplus.raw with what tests/fixtures/make_hfs_deep.sh
// wrote into its free blocks: deleted catalog records in leaf nodes (one
// inside a journal), a fragmented deleted file whose overflow leaf lies in
// a free block, MFT records of an NTFS donor, the start of a FAT donor's
// data area and a JPEG. What it finds equals what The Sleuth Kit, sha256sum
// and ffprobe say of the unedited volume and the donors, and the image is
// never written. Built nodes and bitmaps here end the node tests and the
// walk the way the edge cases want.
#include "FixtureRun.h"

#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "fs/common/FreeClusterWalk.h"
#include "fs/common/NodeChain.h"
#include "fs/common/SizingAhead.h"
#include "fs/common/ReaderSource.h"
#include "fs/hfs_apfs/MacFileSys.h"
#include "fs/ntfs/NTFileSys.h"
#include "model/FoundModel.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <memory>

namespace {

struct DriveDeleter
{
    void operator()(Drive *d) const { FreeDrive(d); }
};
using DrivePtr = std::unique_ptr<Drive, DriveDeleter>;

constexpr quint32 kBlock = 4096;

QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString Sha256(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QString NameOf(const FoundEntry *e)
{
    return e && e->name ? QString::fromUtf16(e->name) : QString();
}

const FoundEntry *FolderById(quint32 id, quint8 kind)
{
    for (const FoundEntry *e : gApp.FoundIdIndex.values(id))
        if (IsFolderEntry(*e) && (e->fsKind == kind || id == 2))
            return e;
    return nullptr;
}

// The entry's path from the scan root ("a_directory/b_file").
QString PathOf(const FoundEntry *e)
{
    QStringList parts{NameOf(e)};
    quint32 parent = e->parentId;
    for (int depth = 0; parent != 2 && depth < 32; ++depth) {
        const FoundEntry *p = FolderById(parent, e->fsKind);
        if (!p)
            p = FolderById(parent, FsHfsPlus);
        if (!p)
            return QStringLiteral("?/") + parts.join(QLatin1Char('/'));
        parts.prepend(NameOf(p));
        parent = p->parentId;
    }
    return parts.join(QLatin1Char('/'));
}

// The files found, by path (each path once: a second one is a duplicate).
QMultiHash<QString, FoundEntry *> FilesByPath()
{
    QMultiHash<QString, FoundEntry *> out;
    for (FoundEntry *e = gApp.FoundListHead; e; e = e->next)
        if (e->attributes & kAttrFile)
            out.insert(PathOf(e), e);
    return out;
}

QByteArray Walk(MacFileSys &r, FoundEntry &e, bool *whole)
{
    QByteArray bytes;
    const ContentFeedResult result = r.FeedEntryContent(e, [&bytes](const quint8 *data, quint32 n) {
        bytes.append(reinterpret_cast<const char *>(data), int(n));
        return true;
    });
    *whole = result.unreadableSectors == 0 && bytes.size() == int(e.size);
    return bytes;
}

// Seconds since 1970 of a FILETIME split into its two words.
qint64 FileTimeSeconds(quint32 high, quint32 low)
{
    const quint64 t = (quint64(high) << 32) | low;
    return qint64(t / 10000000ull) - 11644473600ll;
}

// An HFS+ leaf node of `size` bytes holding `records`.
QByteArray LeafNode(quint32 size, const QList<QByteArray> &records)
{
    QByteArray node(int(size), '\0');
    auto *b = reinterpret_cast<quint8 *>(node.data());
    b[8] = 0xFF;
    b[9] = 1;
    WriteBigEndian16(b + 10, quint16(records.size()));
    quint32 at = 14;
    for (int i = 0; i < records.size(); ++i) {
        WriteBigEndian16(b + size - 2 - 2 * i, quint16(at));
        std::memcpy(b + at, records[i].constData(), size_t(records[i].size()));
        at += quint32(records[i].size());
    }
    WriteBigEndian16(b + size - 2 - 2 * records.size(), quint16(at));
    return node;
}

// A folder thread record of the HFS+ catalog: key (parent `id`, no name)
// and the thread naming the folder `name` in `parent`.
QByteArray ThreadRecord(quint32 id, quint32 parent, const QString &name)
{
    QByteArray r(8, '\0');
    auto *b = reinterpret_cast<quint8 *>(r.data());
    WriteBigEndian16(b, 6);
    WriteBigEndian32(b + 2, id);
    QByteArray body(10 + 2 * name.size(), '\0');
    auto *t = reinterpret_cast<quint8 *>(body.data());
    WriteBigEndian16(t, 3);
    WriteBigEndian32(t + 4, parent);
    WriteBigEndian16(t + 8, quint16(name.size()));
    for (int i = 0; i < name.size(); ++i)
        WriteBigEndian16(t + 10 + 2 * i, name.at(i).unicode());
    return r + body;
}

// An extents-overflow leaf of one record: file 40's data fork from block 8.
QByteArray ExtentsLeaf(quint32 size, quint32 start)
{
    QByteArray rec(76, '\0');
    auto *b = reinterpret_cast<quint8 *>(rec.data());
    WriteBigEndian16(b, 10);
    WriteBigEndian32(b + 4, 40);
    WriteBigEndian32(b + 8, 8);
    WriteBigEndian32(b + 12, start);
    WriteBigEndian32(b + 16, 1);
    return LeafNode(size, {rec});
}

} // namespace

class TestHfsDeep : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    DrivePtr m_drive;
    QHash<QString, QPair<quint32, quint32>> m_layout; // name -> first block, blocks
    QString Path(const QString &name) const { return m_dir.filePath(name); }

    MacFileSys &DeepScan(const QString &path, quint8 fileSys = FileSysHfsPlus, quint32 units = 1)
    {
        ClearFoundModel();
        m_drive.reset(NewDrive(DriveKindVolumeImage));
        m_drive->SetImagePath(path);
        VolumeRecord *v = m_drive->Volume();
        v->SectorUnits = units;
        v->StartSector = 0;
        v->SectorCount = QFileInfo(path).size() / (512 * units);
        v->EndSector = v->SectorCount - 1;
        v->FileSysKind = fileSys;
        v->DriveNumber = 0xFF;
        gApp.SelectedDrive = m_drive.get();
        MacFileSys &r = *EnsureHfsReader();
        // As the scan thread starts a deep scan.
        r.ResetScanData();
        r.InitScanState();
        r.ConnectRawFileSysSignals(TakeImageSource(gApp.SelectedDrive));
        gApp.SignatureSearchOn = 1;
        r.RunDeepScan();
        return r;
    }

    // A copy of deep.raw with `bytes` written at block `block`.
    QString EditedCopy(const QString &name, quint32 block, const QByteArray &bytes)
    {
        QByteArray image = ReadAll(Path("deep.raw"));
        image.replace(int(block * kBlock), bytes.size(), bytes);
        QFile f(Path(name));
        if (!f.open(QIODevice::WriteOnly) || f.write(image) != image.size())
            return {};
        return f.fileName();
    }

    // The first free block after the layout's pieces with `blocks` free blocks.
    quint32 SpareBlock() const
    {
        quint32 end = 0;
        for (const auto &p : m_layout)
            end = qMax(end, p.first + p.second);
        return end + 8;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QString error;
        if (!RunFixtureScript(QStringLiteral("make_hfs_deep.sh"), {m_dir.path()}, 300000, &error)) {
            if (error.contains(QLatin1String("missing")) || error.contains(QLatin1String("cannot mount")))
                QSKIP(qPrintable(error));
            QFAIL(qPrintable(error));
        }
        for (const QString &line : QString::fromUtf8(ReadAll(Path("deep.layout"))).split('\n', Qt::SkipEmptyParts)) {
            const QStringList f = line.split(' ');
            QCOMPARE(f.size(), 3);
            m_layout.insert(f[0], {f[1].toUInt(), f[2].toUInt()});
        }
        gApp.Product = ProductDataRecovery;
        gApp.HeaderFilePath = qEnvironmentVariable("SX_HEADER_FILE");
        gApp.LoadFileHeaderRecords();
        QVERIFY(!gApp.ActiveHeaderList.empty());
        gApp.RecoverCategoryChoice.fill(0);
        gApp.RecoverCategoryChoice[RecoverEverything] = 1;
        gApp.ResetScanCategoryFlags();
        gApp.BuildSelectedExtensionList();
        gApp.QuickScanFlag = 0;
        gApp.DeepScanFlag = 1;
    }
    void cleanupTestCase()
    {
        ClearFoundModel();
        DeleteHfsReader();
        DeleteNtfsReader();
    }

    // Deleted catalog records: the renamed copy of file 20 in a free leaf,
    // file 21 whole through its overflow leaf in a free block, file 19 from
    // the journal's leaf; the live records those leaves repeat once only.
    void deletedCatalogRecords()
    {
        MacFileSys &r = DeepScan(Path("deep.raw"));
        const QMultiHash<QString, FoundEntry *> files = FilesByPath();
        QCOMPARE(files.count(QStringLiteral("a_link")), 1);
        QCOMPARE(files.count(QStringLiteral(".fseventsd/fseventsd-uuid")), 1);
        QVERIFY(!files.contains(QStringLiteral("passwords.txt")));
        QVERIFY(!files.contains(QStringLiteral("a_directory/a_file")));

        const struct
        {
            const char *path;
            const char *oracle;
            bool fragmented;
        } cases[] = {{"passwords.old", "f20.data", false},
                     {"a_directory/another_file", "f21.data", true},
                     {"a_directory/b_file", "f19.data", false}};
        for (const auto &c : cases) {
            const QList<FoundEntry *> found = files.values(QLatin1String(c.path));
            QVERIFY2(found.size() == 1, c.path);
            FoundEntry &e = *found.first();
            const QByteArray oracle = ReadAll(Path(QLatin1String(c.oracle)));
            QCOMPARE(qint64(e.size), qint64(oracle.size()));
            bool whole = false;
            QVERIFY2(Sha256(Walk(r, e, &whole)) == Sha256(oracle), c.path);
            QVERIFY2(whole, c.path);
            if (c.fragmented) {
                HfsExtent *extents = r.GetDataForkExtents(&e);
                int n = 0;
                for (const HfsExtent *x = extents; x; x = x->next)
                    ++n;
                FreeHfsExtents(extents);
                QCOMPARE(n, 12);
            }
        }
        // The extents leaf came from its free block, the journal from its own.
        QVERIFY(r.ExtentsNodeRuns);
        QCOMPARE(r.ExtentsNodeRuns->firstSector, qint64(m_layout.value("extents").first) * 8);
        QCOMPARE(r.JournalSector, qint64(m_layout.value("journal").first) * 8);
        QCOMPARE(r.JournalSectors, quint64(16 * 8 - 8));
        // Journal sectors start no run of the free-block pass: the only run
        // inside the journal is the journal pass's node.
        int inJournal = 0;
        for (const HfsNodeRun *run = r.CatalogNodeRuns; run; run = run->next)
            if (run->firstSector >= r.JournalSector && quint64(run->firstSector - r.JournalSector) < r.JournalSectors) {
                ++inJournal;
                QCOMPARE(run->firstSector, r.JournalSector + 16);
            }
        QCOMPARE(inJournal, 1);
        // The two leaves side by side are one run.
        QCOMPARE(r.CatalogNodeRuns->firstSector, qint64(m_layout.value("catalog").first) * 8);
        QCOMPARE(r.CatalogNodeRuns->sectorCount, 16u);
    }

    // The same volume read in 4,096-byte sectors: one sector a block, the
    // node candidates two sectors and one, four MFT records a sector.
    void largeSectors()
    {
        MacFileSys &r = DeepScan(Path("deep.raw"), FileSysHfsPlus, 8);
        QCOMPARE(r.SectorsPerBlock, 1);
        const QMultiHash<QString, FoundEntry *> files = FilesByPath();
        for (const char *path : {"passwords.old", "a_directory/another_file", "a_directory/b_file",
                                 "NTFS Folders/Old Folder/inner.txt", "FAT Folders/DOCS/Long Folder Name/deep note.txt"})
            QVERIFY2(files.count(QLatin1String(path)) == 1, path);
        bool whole = false;
        FoundEntry &fragmented = *files.value(QStringLiteral("a_directory/another_file"));
        QCOMPARE(Sha256(Walk(r, fragmented, &whole)), Sha256(ReadAll(Path("f21.data"))));
        QVERIFY(whole);
        FoundEntry &fat = *files.value(QStringLiteral("FAT Folders/DOCS/note.txt"));
        QCOMPARE(Sha256(Walk(r, fat, &whole)), Sha256(QByteArray("a document\n")));
        QCOMPARE(r.NtfsClusterSectors, 1u);
        QCOMPARE(r.FatClusterSectors, 1u);
        int photos = 0;
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            photos += it.key().startsWith(QLatin1String("Raw Data/JPEG/"));
        QCOMPARE(photos, 1);
    }

    // MFT records of the NTFS donor: names, parents, sizes and times as
    // fls gives them, "." never listed, the cluster size of 25 votes.
    void ntfsRemnants()
    {
        MacFileSys &r = DeepScan(Path("deep.raw"));
        const QMultiHash<QString, FoundEntry *> files = FilesByPath();
        int compared = 0;
        for (const QString &line : QString::fromUtf8(ReadAll(Path("ntfs.fls"))).split('\n', Qt::SkipEmptyParts)) {
            const QStringList f = line.split('\t');
            if (f.size() < 7 || !f[0].startsWith(QLatin1String("r/r")) || f[1].contains('$'))
                continue;
            const QString path = QStringLiteral("NTFS Folders/") + f[1];
            const QList<FoundEntry *> found = files.values(path);
            QVERIFY2(found.size() == 1, qPrintable(path));
            const FoundEntry *e = found.first();
            QCOMPARE(e->fsKind, quint8(FsNtfs));
            QCOMPARE(QString::number(e->size), f[6]);
            const QDateTime modified = QDateTime::fromString(f[2].left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            QVERIFY(modified.isValid());
            QCOMPARE(FileTimeSeconds(e->modifiedTimeHigh, e->modifiedTimeLow),
                     QDateTime(modified.date(), modified.time(), Qt::UTC).toSecsSinceEpoch());
            ++compared;
        }
        QCOMPARE(compared, 32); // 30 + small.txt + Old Folder/inner.txt
        QCOMPARE(r.NtfsVoteCount, 25u);
        QCOMPARE(r.NtfsClusterSectors, 8u);
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            QVERIFY(NameOf(it.value()) != QLatin1String("."));
    }

    // The FAT donor's data area start: names as fls gives them, bytes as
    // icat reads them, the cluster size of fsstat, the root's names.
    void fatRemnants()
    {
        MacFileSys &r = DeepScan(Path("deep.raw"));
        const QMultiHash<QString, FoundEntry *> files = FilesByPath();
        int compared = 0;
        for (const QString &line : QString::fromUtf8(ReadAll(Path("fat.sums"))).split('\n', Qt::SkipEmptyParts)) {
            const QStringList f = line.split('\t');
            const QString path = QStringLiteral("FAT Folders/") + f[0];
            const QList<FoundEntry *> found = files.values(path);
            QVERIFY2(found.size() == 1, qPrintable(path));
            FoundEntry &e = *found.first();
            QCOMPARE(e.fsKind, quint8(FsFat));
            bool whole = false;
            QCOMPARE(Sha256(Walk(r, e, &whole)), f[1]);
            QVERIFY(whole);
            ++compared;
        }
        QCOMPARE(compared, 4);
        QCOMPARE(QString::number(r.FatClusterSectors), QString::fromLatin1(ReadAll(Path("fat.cluster"))).trimmed());
    }

    // The JPEG by its content: its bytes, which ffprobe read as a JPEG.
    void photoByContent()
    {
        QCOMPARE(QString::fromLatin1(ReadAll(Path("photo.probe"))).trimmed(), QStringLiteral("mjpeg"));
        MacFileSys &r = DeepScan(Path("deep.raw"));
        FoundEntry *photo = nullptr;
        for (FoundEntry *e = gApp.FoundListHead; e; e = e->next)
            if ((e->attributes & kAttrFile) && PathOf(e).startsWith(QLatin1String("Raw Data/JPEG/")))
                photo = e;
        QVERIFY(photo);
        QCOMPARE(photo->location, quint64(m_layout.value("photo").first) * 8);
        bool whole = false;
        QCOMPARE(Sha256(Walk(r, *photo, &whole)), QString::fromLatin1(ReadAll(Path("photo.sha256"))).trimmed());
        QVERIFY(whole);
    }

    // The scans read the image only.
    void imageUnchanged()
    {
        DeepScan(Path("deep.raw"));
        QCOMPARE(Sha256(ReadAll(Path("deep.raw"))), QString::fromLatin1(ReadAll(Path("deep.sha256"))).trimmed());
    }

    // Edited copies: what the walk reads and what the passes drop.
    void editedVolumes_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::newRow("all-ones bitmap reads no chunk") << "full bitmap";
        QTest::newRow("two adjacent 8 KiB nodes form one 32-sector run") << "8k nodes";
        QTest::newRow("FAT folder of an unknown parent: placeholder") << "fat placeholder";
        QTest::newRow("FAT root entry of month 13 ignored") << "month 13";
        QTest::newRow("MFT record with a broken fix-up dropped") << "fix-up";
    }
    void editedVolumes()
    {
        QFETCH(QString, edit);
        QByteArray image = ReadAll(Path("deep.raw"));
        auto *bytes = reinterpret_cast<quint8 *>(image.data());
        const quint32 spare = SpareBlock();
        if (edit == QLatin1String("full bitmap")) {
            // The allocation file: block 1 (one block) of hfsplus.raw.
            QCOMPARE(ReadBigEndian32(bytes + 1024 + 112 + 16), 1u);
            std::memset(bytes + kBlock, 0xFF, kBlock);
        } else if (edit == QLatin1String("8k nodes")) {
            const QByteArray a = LeafNode(8192, {ThreadRecord(900, 2, QStringLiteral("gone"))});
            const QByteArray b = LeafNode(8192, {ThreadRecord(901, 2, QStringLiteral("gone too"))});
            image.replace(int(spare * kBlock), a.size() + b.size(), a + b);
        } else if (edit == QLatin1String("fat placeholder")) {
            // A copy of the "Long Folder Name" cluster claiming clusters 900 and 901.
            const QByteArray data = ReadAll(Path("fat.data"));
            int at = -1;
            for (int c = 1; c < data.size() / int(kBlock) && at < 0; ++c) {
                const QByteArray dot = data.mid(c * int(kBlock), 64);
                if (dot.startsWith(".          ") && dot.mid(32, 2) == "..")
                    at = c * int(kBlock);
                if (at >= 0 && ReadLittleEndian16(reinterpret_cast<const quint8 *>(dot.constData()) + 32 + 26) == 0)
                    at = -1; // a folder of the root; the one below DOCS is wanted
            }
            QVERIFY(at >= 0);
            QByteArray cluster = data.mid(at, int(kBlock));
            auto *c = reinterpret_cast<quint8 *>(cluster.data());
            WriteLittleEndian16(c + 26, 900);
            WriteLittleEndian16(c + 20, 0);
            WriteLittleEndian16(c + 32 + 26, 901);
            WriteLittleEndian16(c + 32 + 20, 0);
            image.replace(int(spare * kBlock), cluster.size(), cluster);
        } else if (edit == QLatin1String("fix-up")) {
            // small.txt's record (its number from fls): the end of its first
            // sector no longer repeats the update sequence number.
            quint32 number = 0;
            for (const QString &line : QString::fromUtf8(ReadAll(Path("ntfs.fls"))).split('\n'))
                if (line.contains(QLatin1String("\tsmall.txt\t")))
                    number = line.section(' ', 1).section('-', 0, 0).toUInt();
            QVERIFY(number > 0);
            const int at = int(m_layout.value("ntfs").first * kBlock + number * 1024);
            QVERIFY(image.mid(at, 4) == "FILE");
            bytes[at + 510] ^= 0xFF;
        } else {
            // ROOT.TXT's write date in the copied root cluster: month 13.
            const int at = image.indexOf("ROOT    TXT", int(m_layout.value("fat").first * kBlock));
            QVERIFY(at > 0);
            const quint16 date = ReadLittleEndian16(bytes + at + 24);
            WriteLittleEndian16(bytes + at + 24, quint16((date & ~0x01E0) | (13 << 5)));
        }
        QFile f(Path("edited.raw"));
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(image) == image.size());
        f.close();

        MacFileSys &r = DeepScan(Path("edited.raw"));
        const QMultiHash<QString, FoundEntry *> files = FilesByPath();
        if (edit == QLatin1String("full bitmap")) {
            QCOMPARE(r.DeepWindowReads, 0u);
            QCOMPARE(r.DeepBlocksExamined, 0u);
            QVERIFY(!r.CatalogNodeRuns);
            QVERIFY(files.contains(QStringLiteral("a_link")));
            QVERIFY(!files.contains(QStringLiteral("passwords.old")));
        } else if (edit == QLatin1String("8k nodes")) {
            bool seen = false;
            for (const HfsNodeRun *run = r.CatalogNodeRuns; run; run = run->next)
                if (run->firstSector == qint64(spare) * 8) {
                    QCOMPARE(run->sectorCount, 32u);
                    QCOMPARE(run->nodeSize, 8192u);
                    QCOMPARE(run->volumeKind, quint8(7));
                    seen = true;
                }
            QVERIFY(seen);
        } else if (edit == QLatin1String("fat placeholder")) {
            QVERIFY(files.contains(QStringLiteral("FAT Folders/Folder 901/Folder 900/deep note.txt")));
            QVERIFY(files.contains(QStringLiteral("FAT Folders/DOCS/Long Folder Name/deep note.txt")));
        } else if (edit == QLatin1String("fix-up")) {
            QVERIFY(!files.contains(QStringLiteral("NTFS Folders/small.txt")));
            QVERIFY(files.contains(QStringLiteral("NTFS Folders/eight_1.bin")));
        } else {
            QVERIFY(!files.contains(QStringLiteral("FAT Folders/ROOT.TXT")));
            QVERIFY(files.contains(QStringLiteral("FAT Folders/DOCS/note.txt")));
        }
    }

    // Copies of the photo in free blocks after the layout's pieces, several
    // across the ends of the walk's 1 MiB buffers (256 blocks): the scan
    // lists the same entries (path, location, size) in the same order with
    // 0, 1, 2, 4 and 8 reading threads, the photos where they were written;
    // with reading threads the finds sized there are taken.
    void readingThreadsListAsOneThread()
    {
        QByteArray image = ReadAll(Path("deep.raw"));
        const QByteArray photo = ReadAll(Path("photo.jpg"));
        QVERIFY(!photo.isEmpty());
        const auto *header = reinterpret_cast<const quint8 *>(image.constData()) + 1024;
        const quint32 blocks = ReadBigEndian32(header + 44);
        QCOMPARE(ReadBigEndian32(header + 40), kBlock);
        const auto *bitmap = reinterpret_cast<const quint8 *>(image.constData()) + kBlock; // block 1
        auto isFree = [&](quint32 b) { return b < blocks && !(bitmap[b / 8] & (0x80 >> (b % 8))); };
        const quint32 need = (quint32(photo.size()) + kBlock - 1) / kBlock;
        QList<quint32> placed;
        int crossing = 0;
        for (quint32 b = SpareBlock() + 16; b + need < blocks && placed.size() < 12; ++b) {
            // Ending one block past a buffer's end, or every 32 blocks.
            const bool crosses = (b + need) % 256 == 1;
            if (!crosses && b % 32 != 16)
                continue;
            bool free = true;
            for (quint32 k = 0; k < need && free; ++k)
                free = isFree(b + k);
            if (!free || (!placed.isEmpty() && b < placed.last() + need + 2))
                continue;
            image.replace(int(b * kBlock), photo.size(), photo);
            placed << b;
            crossing += crosses ? 1 : 0;
        }
        QVERIFY2(placed.size() >= 6 && crossing >= 1, qPrintable(QStringLiteral("%1 of %2 blocks free from %3").arg(placed.size()).arg(blocks).arg(SpareBlock())));
        QFile f(Path("photos.raw"));
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(image) == image.size());
        f.close();

        QStringList first;
        for (int threads : {0, 1, 2, 4, 8}) {
            FreeClusterWalk::SetReaderThreads(threads);
            const quint64 takenBefore = SizingAhead::Taken();
            DeepScan(f.fileName());
            const quint64 taken = SizingAhead::Taken() - takenBefore;
            QStringList listing;
            QList<quint64> photos;
            for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
                if (!(e->attributes & kAttrFile))
                    continue;
                const QString path = PathOf(e);
                listing << QStringLiteral("%1 %2 %3").arg(path).arg(e->location).arg(e->size);
                if (path.startsWith(QLatin1String("Raw Data/JPEG/")))
                    photos << e->location;
            }
            if (threads == 0) {
                first = listing;
                QCOMPARE(taken, quint64(0));
                for (quint32 b : placed)
                    QVERIFY2(photos.contains(quint64(b) * 8), qPrintable(QString::number(b)));
            } else {
                QCOMPARE(listing, first);
                QVERIFY(taken >= quint64(placed.size()));
            }
        }
        FreeClusterWalk::SetReaderThreads(-1);
    }

    // A stop at the walk's first check point ends it within the first
    // bitmap byte: the live catalog is listed, nothing of the free blocks,
    // the scan ends as stopped, the image unchanged.
    void stopEndsTheSearch()
    {
        bool asked = false;
        QMetaObject::Connection c = connect(EnsureHfsReader(), &MacFileSys::ProcessInfo, [&](const QString &text) {
            if (text.startsWith(QLatin1String("Reading Cluster "))) {
                gApp.ScanStopRequested = 1;
                asked = true;
            }
        });
        MacFileSys &r = DeepScan(Path("deep.raw"));
        disconnect(c);
        gApp.ScanStopRequested = 0;
        QVERIFY(asked);
        QVERIFY(r.DeepBlocksExamined <= 8);
        QCOMPARE(int(gApp.ScanWasStopped), 1);
        const QMultiHash<QString, FoundEntry *> files = FilesByPath();
        QVERIFY(files.contains(QStringLiteral("a_link")));
        QVERIFY(!files.contains(QStringLiteral("passwords.old")));
        QCOMPARE(Sha256(ReadAll(Path("deep.raw"))), QString::fromLatin1(ReadAll(Path("deep.sha256"))).trimmed());
    }

    // Classic HFS: the volume bitmap after the master directory block, the
    // blocks counted from the first allocation block; a JPEG written into
    // free blocks near the end is found where it was written.
    void classicFreeBlocks()
    {
        const QString classic = Path("hfs/classic.img");
        if (!QFile::exists(classic))
            QSKIP("hfsutils and xorriso are needed");
        QByteArray image = ReadAll(classic);
        const auto *mdb = reinterpret_cast<const quint8 *>(image.constData()) + 1024;
        const quint32 bitmap = ReadBigEndian16(mdb + 14);
        const quint32 blocks = ReadBigEndian16(mdb + 18);
        const quint32 blockSize = ReadBigEndian32(mdb + 20);
        const quint32 firstBlock = ReadBigEndian16(mdb + 28);
        const QByteArray photo = ReadAll(Path("photo.jpg"));
        const quint32 need = (quint32(photo.size()) + blockSize - 1) / blockSize;
        const quint32 at = blocks - need - 10;
        for (quint32 b = at; b < at + need; ++b)
            QVERIFY(!(quint8(image[int(bitmap * 512 + b / 8)]) & (0x80 >> (b % 8))));
        image.replace(int(firstBlock * 512 + at * blockSize), photo.size(), photo);
        QFile f(Path("classic_photo.img"));
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(image) == image.size());
        f.close();

        MacFileSys &r = DeepScan(f.fileName(), FileSysHfs);
        QVERIFY(r.DeepBlocksExamined > 0);
        const QMultiHash<QString, FoundEntry *> files = FilesByPath();
        QVERIFY(files.contains(QStringLiteral("Docs/Inner/big.bin")));
        FoundEntry *found = nullptr;
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            if (it.key().startsWith(QLatin1String("Raw Data/JPEG/")))
                found = it.value();
        QVERIFY(found);
        QCOMPARE(found->location, quint64(firstBlock) + quint64(at) * (blockSize / 512));
        bool whole = false;
        QCOMPARE(Sha256(Walk(r, *found, &whole)), QString::fromLatin1(ReadAll(Path("photo.sha256"))).trimmed());
    }

    // Extents leaves in back-link order, then along their forward links from
    // the one whose back link is 0 (node n of the extents file at its block
    // 2 lies at sector 16 + 8n); a leaf off the chain follows the chain.
    void extentsRunsInChainOrder()
    {
        MacFileSys &r = *EnsureHfsReader();
        r.InitScanState();
        r.SectorUnits = 1;
        r.SectorsPerBlock = 8;
        r.VolumeHeader.blockSize = 4096;
        r.ExtentsNodeSize = 4096;
        auto *file = new HfsExtent{};
        file->start = 2;
        file->count = 8;
        AppendToChain(r.ExtentsFileExtents, r.ExtentsFileExtentsTail, file);
        r.ExtentsExtentCount = 1;
        // (sector, back link, forward link), in the order the search met them.
        const QList<QList<quint32>> met{{56, 3, 0}, {500, 0, 3}, {40, 2, 5}, {700, 1, 0}};
        for (const QList<quint32> &m : met) {
            auto *run = new HfsLinkedNodeRun{};
            run->firstSector = m[0];
            run->sectorCount = 8;
            run->backwardLink = m[1];
            run->forwardLink = m[2];
            AppendToChain(r.ExtentsNodeRuns, r.ExtentsNodeRunsTail, run);
        }
        r.SortNodeRunsByBackLink(r.ExtentsNodeRuns, false);
        QList<qint64> sorted;
        for (const HfsLinkedNodeRun *run = r.ExtentsNodeRuns; run; run = run->next)
            sorted << run->firstSector;
        QCOMPARE(sorted, (QList<qint64>{500, 700, 40, 56}));
        r.OrderNodeRunsByChain(r.ExtentsNodeRuns);
        QList<qint64> chained;
        for (const HfsLinkedNodeRun *run = r.ExtentsNodeRuns; run; run = run->next)
            chained << run->firstSector;
        QCOMPARE(chained, (QList<qint64>{500, 40, 56, 700}));
        QCOMPARE(r.ExtentsNodeRunsTail->firstSector, qint64(700));
        r.InitScanState();
    }

    // Node candidates that end the tests: each damage of a node the test accepts.
    void nodeTests_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("catalog"); // the catalog test, else the extents test
        QTest::addColumn<bool>("accepted");
        QTest::newRow("catalog leaf") << "" << true << true;
        QTest::newRow("odd offset") << "odd" << true << false;
        QTest::newRow("decreasing offsets") << "decreasing" << true << false;
        QTest::newRow("record of 17 bytes") << "short" << true << false;
        QTest::newRow("record of 735 bytes") << "long" << true << false;
        QTest::newRow("key past the record") << "key" << true << false;
        QTest::newRow("index node") << "index" << true << false;
        QTest::newRow("more records than room") << "count" << true << false;
        QTest::newRow("extents leaf is no catalog leaf") << "" << true << false;
        QTest::newRow("extents leaf") << "" << false << true;
        QTest::newRow("extents record of 75 bytes") << "short" << false << false;
        QTest::newRow("extents key length 12") << "key" << false << false;
        QTest::newRow("extent beyond the volume") << "beyond" << false << false;
    }
    void nodeTests()
    {
        QFETCH(QString, damage);
        QFETCH(bool, catalog);
        QFETCH(bool, accepted);
        constexpr quint32 size = 4096;
        const bool extentsLeaf = !catalog || QByteArray(QTest::currentDataTag()).startsWith("extents");
        QByteArray node = !extentsLeaf ? LeafNode(size, {ThreadRecord(30, 2, QStringLiteral("one")),
                                                         ThreadRecord(31, 2, QStringLiteral("two"))})
                                       : ExtentsLeaf(size, 100);
        auto *b = reinterpret_cast<quint8 *>(node.data());
        const quint32 first = ReadBigEndian16(b + size - 4); // record 1's offset
        if (damage == QLatin1String("odd")) {
            WriteBigEndian16(b + size - 4, quint16(first + 1));
        } else if (damage == QLatin1String("decreasing")) {
            WriteBigEndian16(b + size - 4, 12);
        } else if (damage == QLatin1String("short")) {
            WriteBigEndian16(b + size - 4, quint16(catalog ? 14 + 17 : 14 + 75));
        } else if (damage == QLatin1String("long")) {
            WriteBigEndian16(b + size - 6, quint16(first + 735));
        } else if (damage == QLatin1String("key")) {
            WriteBigEndian16(b + 14, catalog ? 4000 : 12);
        } else if (damage == QLatin1String("index")) {
            b[8] = 0;
            b[9] = 2;
        } else if (damage == QLatin1String("count")) {
            WriteBigEndian16(b + 10, 300);
        } else if (damage == QLatin1String("beyond")) {
            WriteBigEndian32(b + 14 + 12, 5000);
            WriteBigEndian32(b + 14 + 16, 5000);
        }
        quint8 kind = 0;
        quint32 back = 1, forward = 1;
        const bool result = catalog ? MacFileSys::IsCatalogLeafNode(b, size, &kind)
                                    : MacFileSys::IsExtentsLeafNode(b, size, 1014, &back, &forward);
        QCOMPARE(result, accepted);
        if (accepted && catalog)
            QCOMPARE(kind, quint8(7));
        if (!catalog)
            QCOMPARE(back, 0u);
    }
};

QTEST_MAIN(TestHfsDeep)
#include "tst_hfs_deep.moc"
