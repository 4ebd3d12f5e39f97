// The BTRFS deep scan on volumes made by btrfs-progs
// (tests/fixtures/make_btrfs_deep.sh): the free ranges are the free-space
// tree's extents as dump-tree lists them; on the plain mkfs --rootdir volume
// every file btrfs restore extracts is listed with its size and bytes; on
// the Synology-shaped volume the removed files and the removed folder come
// back from old leaf copies with the bytes btrfs restore gives from an older
// root, the removed JPEG's data in a free range, listed once (by name); a
// stop in each phase, the low-memory question's answers and a damaged
// volume give part of the result. On hand-made images: the bounds and order
// of the free ranges, which sectors of a free range are offered, files found
// across a block's end, volumes of one block or less and a short last
// block, the category filter, leaves without a superblock, and leaf-looking
// sectors of garbage. The reading threads list what the scan's thread lists
// on the plain volume and on device sets of tests/fixtures/make_btrfs_raid.sh.
#include "BtrfsEntries.h"
#include "FixtureRun.h"

#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "fs/common/FreeClusterWalk.h"
#include "fs/common/ReaderSource.h"
#include "fs/common/SizingAhead.h"
#include "fs/ext_btrfs/BTRFS.h"
#include "fs/ext_btrfs/BtrfsDeviceSet.h"
#include "model/FileTypeView.h"
#include "model/FoundEntry.h"
#include "model/FoundModel.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <map>
#include <memory>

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

bool WriteAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QStringList Lines(const QString &path)
{
    return QString::fromUtf8(ReadAll(path)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString EntryPath(const FoundEntry *e)
{
    return BtrfsEntryPath(e);
}

// The tree's file entries (the File Type view left out).
QList<const FoundEntry *> Files()
{
    QList<const FoundEntry *> out;
    for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next)
        if (e != gApp.FoundListHead && !IsFolderEntry(*e) && e->parentAttached && e->typeState != kTypeLevelCategory
            && e->typeState != kTypeLevelExtension)
            out << e;
    return out;
}

// "path<TAB>size" of the files the reader's own records made.
QStringList Listing()
{
    QStringList out;
    for (const FoundEntry *e : Files())
        if (!(e->entryFlags & kEntryRemnantOrSignature))
            out << EntryPath(e) + QLatin1Char('\t') + QString::number(e->size);
    out.sort();
    return out;
}

// The files found by their content: "sector size" (the ones a block scan
// holds filed first).
QStringList ContentFinds()
{
    if (gApp.BtrfsReader)
        gApp.BtrfsReader->Roles.FileHeldRawFiles();
    QStringList out;
    for (const FoundEntry *e : Files())
        if (e->entryFlags & kEntryRemnantOrSignature)
            out << QStringLiteral("%1 %2").arg(e->location).arg(e->size);
    out.sort();
    return out;
}

QByteArray ContentSha(BTRFS &r, const FoundEntry *e)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    const ContentFeedResult fed = r.FeedBtrfsFileContent(*e, [&h](const quint8 *d, quint32 n) {
        h.addData(reinterpret_cast<const char *>(d), int(n));
        return true;
    });
    return fed.Whole() ? h.result().toHex() : QByteArray("not whole");
}

void Put(QByteArray &b, int at, quint64 v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        b[at + i] = char(quint8(v >> (8 * i)));
}

// A leaf of `size` bytes naming itself at `own`: for each file an inode
// item and a directory item under the top directory.
QByteArray FileLeaf(quint32 size, quint64 own, const QList<QPair<QByteArray, quint64>> &files)
{
    QByteArray node(int(size), 0);
    Put(node, 0x30, own, 8);
    node[0x38] = 1;
    quint32 items = 0;
    quint32 end = size - 101;
    auto add = [&](quint64 objectId, quint8 type, const QByteArray &data) {
        end -= quint32(data.size());
        const int h = 101 + int(items) * 25;
        Put(node, h, objectId, 8);
        node[h + 8] = char(type);
        Put(node, h + 17, end, 4);
        Put(node, h + 21, quint64(data.size()), 4);
        node.replace(int(101 + end), data.size(), data);
        ++items;
    };
    quint64 inode = 300;
    for (const auto &file : files) {
        QByteArray in(160, 0);
        Put(in, 16, file.second, 8);
        Put(in, 52, 0100644, 4);
        add(inode, 1, in);
        QByteArray dir(30, 0);
        Put(dir, 0, inode, 8);
        dir[8] = 1;
        Put(dir, 27, quint64(file.first.size()), 2);
        dir[29] = 1;
        add(256, 84, dir + file.first);
        ++inode;
    }
    Put(node, 0x60, items, 4);
    return node;
}

// The member images of a device set copied by CopySet, by device id.
using SetMembers = std::map<quint64, QString>;

// Writes `bytes` at logical byte `at` of a device set into its members, as
// `chunks` lay it out: on every copy (the one stripe of a single chunk), or
// strip by strip over RAID0 and RAID10 (on both copies of a strip there).
// False when the bytes are not in one chunk of these profiles.
bool WriteLogical(const std::map<quint64, btrfs::Chunk> &chunks, const SetMembers &members, quint64 at,
                  const QByteArray &bytes)
{
    constexpr quint64 kRaid0 = 1ULL << 3, kRaid10 = 1ULL << 6, kParity = (1ULL << 7) | (1ULL << 8);
    auto it = chunks.upper_bound(at);
    if (it == chunks.begin())
        return false;
    const btrfs::Chunk &c = (--it)->second;
    if (at - c.logical + quint64(bytes.size()) > c.length || (c.profile & kParity) || c.stripes.empty())
        return false;
    auto put = [&](const btrfs::ChunkStripe &stripe, quint64 offset, const char *data, qint64 n) {
        QFile f(members.count(stripe.devId) ? members.at(stripe.devId) : QString());
        return f.open(QIODevice::ReadWrite) && f.seek(qint64(stripe.offset + offset)) && f.write(data, n) == n;
    };
    const quint64 sl = c.stripeLength;
    const quint64 n = c.stripes.size();
    for (qint64 done = 0; done < bytes.size();) {
        const quint64 o = at - c.logical + quint64(done);
        const char *data = bytes.constData() + done;
        qint64 piece = bytes.size() - done;
        if (c.profile & (kRaid0 | kRaid10)) {
            piece = qMin<qint64>(piece, qint64(sl - o % sl));
            const quint64 nr = o / sl;
            const quint64 sub = (c.profile & kRaid10) ? qMax<quint64>(c.subStripes, 1) : 1;
            const quint64 factor = n / sub;
            for (quint64 k = 0; k < sub; ++k)
                if (!put(c.stripes[size_t((nr % factor) * sub + k)], (nr / factor) * sl + o % sl, data, piece))
                    return false;
        } else {
            for (size_t k = 0; k < (c.profile == 0 ? 1 : c.stripes.size()); ++k)
                if (!put(c.stripes[k], o, data, piece))
                    return false;
        }
        done += piece;
    }
    return true;
}

} // namespace

class TestBtrfsDeepScan : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    bool m_shapes = false;
    QScopedPointer<QTemporaryDir> m_subvolumes; // make_btrfs_subvolumes.sh's volume, made by the first row
    DrivePtr m_drive;
    QByteArray m_jpeg;
    QString Path(const QString &name) const { return m_dir.filePath(name); }
    QString m_sets; // make_btrfs_raid.sh's volumes, made by the first row that needs them; "skipped ..." when not

    // The members of make_btrfs_raid.sh's `name` copied (sparse) beside the
    // fixture, by the device ids their superblocks give.
    SetMembers CopySet(const QString &name)
    {
        SetMembers members;
        for (int i = 1;; ++i) {
            const QString member = QStringLiteral("%1/%2.%3.img").arg(m_sets, name).arg(i);
            if (!QFileInfo::exists(member))
                break;
            const QString copy = Path(QStringLiteral("set.%1.img").arg(i));
            QFile::remove(copy);
            if (QProcess::execute(QStringLiteral("cp"), {QStringLiteral("--sparse=always"), member, copy}) != 0)
                return {};
            QFile f(copy);
            if (!f.open(QIODevice::ReadOnly) || !f.seek(65536 + 0xC9))
                return {};
            const QByteArray id = f.read(8);
            if (id.size() != 8)
                return {};
            members[btrfs::Le64(reinterpret_cast<const quint8 *>(id.constData()))] = copy;
        }
        return members;
    }

    // The reader in the state a deep scan of an image starts in.
    static BTRFS &StartDeepScan()
    {
        gApp.ImageFileMode = 1;
        gApp.ScanStopRequested = 0;
        gApp.ScanWasStopped = 0;
        gApp.LowMemoryStop = 0;
        gApp.QuickScanFlag = 0;
        gApp.DeepScanFlag = 1;
        BTRFS &r = *EnsureBtrfsReader();
        r.ResetScanData();
        r.InitScanState();
        return r;
    }

    // The device set of `members` but the device ids in `leftOut`, each a
    // volume image of the drive list, as the scan thread sets it up (the
    // first one selected).
    BTRFS &OpenSet(const SetMembers &members, const QList<int> &leftOut)
    {
        ClearFoundModel();
        FreeGlobalDriveList();
        Drive *last = nullptr;
        for (const auto &member : members) {
            if (leftOut.contains(int(member.first)))
                continue;
            Drive *d = NewDrive(DriveKindVolumeImage);
            VolumeRecord *v = d->Volume();
            v->SectorUnits = 1;
            v->SectorCount = QFileInfo(member.second).size() / 512;
            v->EndSector = v->SectorCount - 1;
            v->DriveNumber = 255;
            v->FileSysKind = FileSysBtrfs;
            d->SetImagePath(member.second);
            (last ? last->Next : gApp.DriveList) = d;
            last = d;
        }
        gApp.DriveListTail = last;
        gApp.SelectedDrive = gApp.DriveList;
        gApp.ImageFilePath = gApp.SelectedDrive->GetImagePath();
        BTRFS &r = StartDeepScan();
        r.ConnectRawFileSysSignals(true);
        gApp.SignatureSearchOn = 1;
        return r;
    }

    // The reader on `image` as the scan thread sets it up (a volume of
    // `sectors` sectors of `units` x 512 bytes; 0: the image's length).
    BTRFS &Open(const QString &image, quint32 units = 1, qint64 sectors = 0)
    {
        ClearFoundModel();
        m_drive.reset(NewDrive(DriveKindVolumeImage));
        m_drive->SetImagePath(image);
        VolumeRecord *v = m_drive->Volume();
        v->StartSector = 0;
        v->SectorUnits = units;
        v->SectorCount = sectors ? sectors : QFileInfo(image).size() / (512 * units);
        v->EndSector = v->SectorCount - 1;
        v->FileSysKind = FileSysBtrfs;
        v->DriveNumber = 255;
        gApp.SelectedDrive = m_drive.get();
        gApp.ImageFilePath = image;
        BTRFS &r = StartDeepScan();
        TakeImageSource(m_drive.get());
        r.ConnectRawFileSysSignals(true);
        // As the scan thread starts a deep scan.
        gApp.SignatureSearchOn = 1;
        return r;
    }

    BTRFS &DeepScan(const QString &image, quint32 units = 1, qint64 sectors = 0)
    {
        BTRFS &r = Open(image, units, sectors);
        r.RunDeepScan();
        return r;
    }

    // The free-space tree's extents of `name`.free, mapped as the reader
    // maps them, in sectors.
    QStringList ExpectedRanges(BTRFS &r, const QString &name)
    {
        QStringList out;
        const qint64 sectorBytes = r.SectorBytes();
        for (const QString &line : Lines(Path(name + QStringLiteral(".free")))) {
            const QStringList cols = line.split(QLatin1Char('\t'));
            // mkfs leaves the entries of its first block groups, which no
            // chunk maps any more.
            const qint64 p = r.MapLogicalAddress(cols.value(0).toLongLong());
            if (p <= 0)
                continue;
            const qint64 first = p / sectorBytes;
            out << QStringLiteral("%1-%2").arg(first).arg(first + cols.value(1).toLongLong() / sectorBytes);
        }
        out.sort();
        return out;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QString error;
        if (!RunFixtureScript(QStringLiteral("make_btrfs_deep.sh"), {m_dir.path()}, 120000, &error)) {
            if (error.contains(QLatin1String("missing")))
                QSKIP(qPrintable(error));
            QFAIL(qPrintable(error));
        }
        m_shapes = ReadAll(Path(QStringLiteral("shapes.txt"))).contains("made");
        m_jpeg = ReadAll(Path(QStringLiteral("src/photo.jpg")));
        QVERIFY(m_jpeg.size() > 4096);
        gApp.Product = ProductDataRecovery;
        gApp.HeaderFilePath = qEnvironmentVariable("SX_HEADER_FILE");
        gApp.LoadFileHeaderRecords();
        QVERIFY(!gApp.ActiveHeaderList.empty());
        gApp.ScanCategoryFlags = {1, 0, 0, 0, 0, 0, 0, 0};
        gApp.LowMemoryWarningEnabled = 0;
    }

    // A plain volume with subvolumes, a nested one and a snapshot, written
    // and changed through the kernel (tests/fixtures/make_btrfs_subvolumes.sh):
    // each subvolume and snapshot is a folder where `btrfs subvolume list`
    // puts it, each file is listed once per tree that holds it with the
    // size and bytes the kernel showed (the 228,894-byte file whole), so
    // that at least as many files read back byte for byte as btrfs restore
    // -s -i extracts at paths the mount shows. The quick scan walks the
    // trees (no switch to the deep scan); the deep scan adds the two
    // removed files, deleted, with their bytes.
    void subvolumesAndSnapshots_data()
    {
        QTest::addColumn<bool>("deep");
        QTest::newRow("quick") << false;
        QTest::newRow("deep") << true;
    }

    void subvolumesAndSnapshots()
    {
        QFETCH(bool, deep);
        if (m_subvolumes.isNull()) {
            m_subvolumes.reset(new QTemporaryDir);
            QString error;
            if (!RunFixtureScript(QStringLiteral("make_btrfs_subvolumes.sh"), {m_subvolumes->path()}, 120000, &error)) {
                if (error.contains(QLatin1String("missing")))
                    QSKIP(qPrintable(error));
                QFAIL(qPrintable(error));
            }
        }
        const QString dir = m_subvolumes->path() + QLatin1Char('/');
        const QByteArray state = ReadAll(dir + QStringLiteral("subvolumes.txt"));
        if (!state.startsWith("made"))
            QSKIP(state.constData());
        BTRFS &r = Open(dir + QStringLiteral("subvol.img"));
        gApp.QuickScanFlag = deep ? 0 : 1;
        gApp.DeepScanFlag = deep ? 1 : 0;
        QSignalSpy switched(&r, &BTRFS::ShowSwitchToDeepScanMode);
        if (deep)
            r.RunDeepScan();
        else
            r.RunQuickScan();
        QCOMPARE(switched.count(), 0);
        // Folders by path, files by path with their entries.
        QSet<QString> folders;
        QMap<QString, const FoundEntry *> files;
        for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next)
            if (e != gApp.FoundListHead && IsFolderEntry(*e) && e->typeState == 0)
                folders.insert(EntryPath(e));
        for (const FoundEntry *e : Files())
            if (!(e->entryFlags & kEntryRemnantOrSignature))
                files.insert(EntryPath(e), e);
        for (const QString &line : Lines(dir + QStringLiteral("subvol.sublist")))
            QVERIFY2(folders.contains(line.section(QStringLiteral(" path "), 1)), qPrintable(line));
        QMap<QString, QPair<QByteArray, bool>> expected; // path -> sha256, removed
        for (const QString &line : Lines(dir + QStringLiteral("subvol.written"))) {
            const QStringList f = line.split(QLatin1Char('\t'));
            QVERIFY(f.size() == 3);
            expected.insert(f[2], {f[0].toLatin1(), false});
        }
        if (deep)
            for (const QString &line : Lines(dir + QStringLiteral("subvol.deleted")))
                expected.insert(line.section(QLatin1Char('\t'), 1), {line.section(QLatin1Char('\t'), 0, 0).toLatin1(), true});
        QCOMPARE(QStringList(files.keys()), QStringList(expected.keys()));
        int exact = 0;
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            QCOMPARE(IsDeletedEntry(*it.value()), expected.value(it.key()).second);
            QCOMPARE(ContentSha(r, it.value()), expected.value(it.key()).first);
            exact += !expected.value(it.key()).second;
        }
        int restored = 0;
        for (const QString &line : Lines(dir + QStringLiteral("subvol.restore")))
            restored += expected.contains(line.section(QLatin1Char('\t'), 1))
                        && expected.value(line.section(QLatin1Char('\t'), 1)).first == line.section(QLatin1Char('\t'), 0, 0).toLatin1();
        QVERIFY2(exact >= restored, qPrintable(QStringLiteral("%1 byte for byte, btrfs restore %2").arg(exact).arg(restored)));
    }

    void cleanup()
    {
        if (gApp.BtrfsReader)
            gApp.BtrfsReader->ResetScanData();
        ClearFoundModel();
        gApp.SelectedDrive = nullptr;
        gApp.ImageFileMode = 0;
        gApp.ScanStopRequested = 0;
        m_drive.reset();
        FreeGlobalDriveList();
        FreeClusterWalk::SetReaderThreads(-1);
    }

    void cleanupTestCase() { DeleteBtrfsReader(); }

    void freeRanges_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<quint32>("units");
        QTest::newRow("plain, 512-byte sectors") << QStringLiteral("plain") << 1u;
        QTest::newRow("plain, 4096-byte sectors") << QStringLiteral("plain") << 8u;
        QTest::newRow("Synology, after the removals") << QStringLiteral("syno") << 1u;
    }

    // The free ranges are the free-space tree's extents, in disk order.
    void freeRanges()
    {
        QFETCH(QString, name);
        QFETCH(quint32, units);
        if (name == QLatin1String("syno") && !m_shapes)
            QSKIP(ReadAll(Path(QStringLiteral("shapes.txt"))).constData());
        BTRFS &r = Open(Path(name + QStringLiteral(".img")), units);
        QVERIFY(r.ReadSuperblock());
        r.FindFreeSpaceTreeRoot(r.Superblock->rootTree);
        QVERIFY(r.Superblock->freeSpaceTree != 0);
        r.ReadFreeSpaceTree(r.Superblock->freeSpaceTree);
        QStringList got;
        qint64 last = -1;
        for (const BtrfsFreeRange &range : r.FreeRanges) {
            QVERIFY(range.firstSector >= last);
            last = range.firstSector;
            got << QStringLiteral("%1-%2").arg(range.firstSector).arg(range.endSector);
        }
        got.sort();
        const QStringList expected = ExpectedRanges(r, name);
        QVERIFY(!expected.isEmpty());
        QCOMPARE(got, expected);
    }

    // Free-space extents of no length, past the volume or in no chunk are
    // left out, one reaching past the volume's end is cut there, and the
    // ranges come in disk order whatever the order of the chunks.
    void freeRangeBounds()
    {
        constexpr quint64 kMiB = 1 << 20;
        QByteArray image(int(4 * kMiB), 0);
        QByteArray leaf(4096, 0);
        const quint64 own = 17 * kMiB;
        Put(leaf, 0x30, own, 8);
        leaf[0x38] = 1;
        const QList<QPair<quint64, quint64>> extents = {
            {16 * kMiB + 512 * 1024, 65536},     // physical 512 KiB
            {18 * kMiB, 65536},                  // physical 2 MiB
            {18 * kMiB + 128 * 1024, 0},         // no length
            {19 * kMiB + 512 * 1024, 4 * kMiB},  // past the volume's end
            {24 * kMiB, 65536},                  // in no chunk
            {32 * kMiB + 65536, 65536},          // the second chunk: physical 64 KiB
        };
        for (int i = 0; i < extents.size(); ++i) {
            Put(leaf, 101 + i * 25, extents[i].first, 8);
            leaf[101 + i * 25 + 8] = char(199);
            Put(leaf, 101 + i * 25 + 9, extents[i].second, 8);
        }
        Put(leaf, 0x60, quint64(extents.size()), 4);
        image.replace(int(kMiB), leaf.size(), leaf);
        const QString path = Path(QStringLiteral("ranges.img"));
        QVERIFY(WriteAll(path, image));
        BTRFS &r = Open(path);
        r.Superblock = std::make_unique<btrfs::SuperblockInfo>();
        r.Superblock->nodeSize = 4096;
        r.ChunkMappings = {{4 * kMiB, 16 * kMiB, 0}, {kMiB, 32 * kMiB, 0}};
        r.ReadFreeSpaceTree(own);
        QStringList got;
        for (const BtrfsFreeRange &range : r.FreeRanges)
            got << QStringLiteral("%1-%2").arg(range.firstSector).arg(range.endSector);
        QCOMPARE(got, (QStringList{QStringLiteral("128-256"), QStringLiteral("1024-1152"),
                                   QStringLiteral("4096-4224"), QStringLiteral("7168-8192")}));
        r.Superblock.reset();
    }

    void plainVolume_data()
    {
        QTest::addColumn<quint32>("units");
        QTest::newRow("512-byte sectors") << 1u;
        QTest::newRow("4096-byte sectors") << 8u;
    }

    // Live leaves are parsed too: every file btrfs restore extracts, with
    // its size and its bytes.
    void plainVolume()
    {
        QFETCH(quint32, units);
        BTRFS &r = DeepScan(Path(QStringLiteral("plain.img")), units);
        QStringList expected = Lines(Path(QStringLiteral("plain.list")));
        expected.sort();
        QCOMPARE(Listing(), expected);
        QVERIFY(r.DeepLeavesParsed > 0);
        QCOMPARE(gApp.ScanWasStopped.load(), quint8(0));
        const QStringList sums = Lines(Path(QStringLiteral("src.sums")));
        for (const FoundEntry *e : Files()) {
            const QString path = EntryPath(e);
            const QByteArray sha = ContentSha(r, e);
            QVERIFY2(sums.contains(QString::fromLatin1(sha) + QStringLiteral("  ") + path), qPrintable(path));
        }
    }

    // The removed files and the removed folder's files come back from old
    // leaf copies, deleted, under the subvolume that held them, with the
    // bytes btrfs restore gives from an older root; the removed JPEG lies
    // in a free range, where its content would find it again: it is listed
    // once, by its name.
    void removedFiles()
    {
        if (!m_shapes)
            QSKIP(ReadAll(Path(QStringLiteral("shapes.txt"))).constData());
        BTRFS &r = DeepScan(Path(QStringLiteral("syno.img")));
        const QStringList removed = Lines(Path(QStringLiteral("syno.removed")));
        QCOMPARE(removed.size(), 4);
        const QList<const FoundEntry *> files = Files();
        for (const QString &line : removed) {
            const QStringList cols = line.split(QLatin1Char('\t'));
            bool found = false;
            for (const FoundEntry *e : files) {
                if (e->entryFlags & kEntryRemnantOrSignature || EntryPath(e) != QStringLiteral("syno/share1/") + cols[0])
                    continue;
                found = true;
                QCOMPARE(QString::number(e->size), cols[1]);
                QCOMPARE(QString::fromLatin1(ContentSha(r, e)), cols[2]);
                QVERIFY(IsDeletedEntry(*e));
            }
            QVERIFY2(found, qPrintable(cols[0]));
        }
        // The JPEG's data lies where a free range of the tree lies.
        const QStringList photo = removed.filter(QRegularExpression(QStringLiteral("^photo.jpg\t")));
        QCOMPARE(photo.size(), 1);
        const FoundEntry *named = nullptr;
        for (const FoundEntry *e : files)
            if (!(e->entryFlags & kEntryRemnantOrSignature) && EntryPath(e) == QStringLiteral("syno/share1/photo.jpg"))
                named = e;
        QVERIFY(named);
        const qint64 start = r.FirstDataByte(*named);
        bool inside = false;
        for (const QString &range : ExpectedRanges(r, QStringLiteral("syno"))) {
            const QStringList ends = range.split(QLatin1Char('-'));
            inside = inside || (start >= ends[0].toLongLong() * r.SectorBytes() && start < ends[1].toLongLong() * r.SectorBytes());
        }
        QVERIFY(inside);
        QVERIFY2(ContentFinds().isEmpty(), qPrintable(ContentFinds().join(QLatin1Char(','))));
    }

    void stops_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("blocksRead");
        QTest::addColumn<int>("readers");
        QTest::newRow("phase 1, the free-space tree") << QStringLiteral("Gathering unused blocks information") << false
                                                      << 0;
        QTest::newRow("phase 2, after the first file") << QStringLiteral("Reading Sector ") << true << 0;
        QTest::newRow("phase 2, four reading threads") << QStringLiteral("Reading Sector ") << true << 4;
        QTest::newRow("phase 4, the gathering") << QStringLiteral("Gathering all files and folders information")
                                               << true << 0;
    }

    // A stop ends the phase it comes in; what was found before it is still
    // listed, and never more than the whole scan finds. The live trees are
    // walked before the block scan: a stop there keeps their whole listing.
    void stops()
    {
        QFETCH(QString, text);
        QFETCH(bool, blocksRead);
        QFETCH(int, readers);
        FreeClusterWalk::SetReaderThreads(readers);
        const QString image = Path(QStringLiteral("plain.img"));
        BTRFS &whole = DeepScan(image);
        const QStringList all = Listing();
        const quint64 allLeaves = whole.DeepLeavesParsed;
        QVERIFY(!all.isEmpty());

        BTRFS &r = Open(image);
        // The block scan is stopped at its first check after a file was
        // found: the second copy of the DUP metadata is never reached.
        const auto connection = connect(
            &r, &BTRFS::ProcessInfo, this,
            [&](const QString &info) {
                if (info.startsWith(text) && (text != QLatin1String("Reading Sector ") || gApp.FoundFileCount > 0))
                    gApp.ScanStopRequested = 1;
            },
            Qt::DirectConnection);
        r.RunDeepScan();
        disconnect(connection);
        const QStringList part = Listing();
        for (const QString &line : part)
            QVERIFY2(all.contains(line), qPrintable(line));
        if (blocksRead) {
            QVERIFY(r.DeepLeavesParsed > 0 || text == QLatin1String("Reading Sector "));
        } else {
            QCOMPARE(r.DeepLeavesParsed, quint64(0));
            QVERIFY(part.isEmpty());
        }
        if (text == QLatin1String("Reading Sector ")) {
            QVERIFY(r.DeepLeavesParsed < allLeaves || allLeaves == 0);
            QCOMPARE(part, all);
            // The stop of the block scan is taken over: the gathering ran.
            QCOMPARE(gApp.ScanStopRequested.load(), quint8(0));
            QVERIFY(!part.isEmpty());
        }
        QVERIFY(gApp.ScanWasStopped || gApp.ScanStopRequested);
    }

    void lowMemory_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("whole");
        QTest::newRow("1 stops the block scan") << 1 << false;
        QTest::newRow("2 goes on and is not asked again") << 2 << true;
        QTest::newRow("no answer changes nothing") << -1 << true;
    }

    // The low-memory question at the block scan's check points; a stop
    // from it still leaves what was found listed (the live trees, walked
    // before the block scan, whole).
    void lowMemory()
    {
        QFETCH(int, answer);
        QFETCH(bool, whole);
        const QString image = Path(QStringLiteral("plain.img"));
        DeepScan(image);
        const QStringList all = Listing();
        BTRFS &r = Open(image);
        gApp.LowMemoryWarningEnabled = 1;
        gApp.LowMemoryNoAsk = 0;
        gApp.LowMemoryThreshold = 1; // every check point finds the load at least that high
        int asked = 0;
        const auto connection = connect(
            &r, &BTRFS::LowMemoryWarningAlert, this,
            [&](int *reply) {
                // The first question, at sector 0, goes unanswered: the
                // answer comes once some leaves were parsed.
                if (++asked > 1)
                    *reply = answer;
            },
            Qt::DirectConnection);
        r.RunDeepScan();
        disconnect(connection);
        gApp.LowMemoryWarningEnabled = 0;
        gApp.LowMemoryThreshold = 0;
        gApp.LowMemoryNoAsk = 0;
        const QStringList part = Listing();
        if (whole) {
            QCOMPARE(part, all);
            QVERIFY(asked >= 2);
        } else {
            QCOMPARE(part, all);
            QCOMPARE(int(gApp.LowMemoryStop.load()), 1);
            QCOMPARE(int(gApp.ScanWasStopped.load()), 1);
        }
        if (answer == 2)
            QCOMPARE(asked, 2);
        gApp.LowMemoryStop = 0;
    }

    void damage_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("superblock zeroed: node size from the leaves") << QStringLiteral("superblock");
        QTest::newRow("volume longer than its image: the tail unreadable") << QStringLiteral("longer");
    }

    // A damaged volume still gives every file's name and size from its leaves.
    void damage()
    {
        QFETCH(QString, kind);
        QByteArray image = ReadAll(Path(QStringLiteral("plain.img")));
        qint64 sectors = 0;
        if (kind == QLatin1String("superblock"))
            image.replace(65536, 4096, QByteArray(4096, 0));
        else
            sectors = image.size() / 512 + 40000;
        const QString path = Path(QStringLiteral("damaged.img"));
        QVERIFY(WriteAll(path, image));
        BTRFS &r = DeepScan(path, 1, sectors);
        QCOMPARE(bool(r.Superblock), kind != QLatin1String("superblock"));
        QStringList expected = Lines(Path(QStringLiteral("plain.list")));
        expected.sort();
        QCOMPARE(Listing(), expected);
        QFile::remove(path);
    }

    void freeSectors_data()
    {
        QTest::addColumn<quint32>("units");
        QTest::addColumn<qint64>("volume");
        QTest::addColumn<qint64>("first");
        QTest::addColumn<qint64>("end");
        QTest::addColumn<QList<qint64>>("jpegs");
        QTest::addColumn<qint64>("leafAt"); // a leaf-looking sector (512-byte units), -1 none
        QTest::addColumn<QList<qint64>>("found");
        QTest::addColumn<quint64>("leaves");
        using L = QList<qint64>;
        QTest::newRow("a range's last sector is offered")
            << 1u << qint64(20000) << qint64(100) << qint64(200) << L{199} << qint64(-1) << L{199} << quint64(0);
        QTest::newRow("its end sector, the first past it, is not")
            << 1u << qint64(20000) << qint64(100) << qint64(200) << L{200} << qint64(-1) << L{} << quint64(0);
        QTest::newRow("its first sector is offered")
            << 1u << qint64(20000) << qint64(100) << qint64(200) << L{100} << qint64(-1) << L{100} << quint64(0);
        QTest::newRow("nor one before the range")
            << 1u << qint64(20000) << qint64(100) << qint64(200) << L{99} << qint64(-1) << L{} << quint64(0);
        // The first file's sectors past the block end are passed over (the
        // leaf-looking one among them too); the look goes on right after it.
        QTest::newRow("across the block end, the next file right after it")
            << 1u << qint64(40000) << qint64(0) << qint64(40000) << L{16374, 16374 + 46} << qint64(16400)
            << L{16374, 16374 + 46} << quint64(0);
        QTest::newRow("a leaf-looking sector outside files is parsed")
            << 1u << qint64(40000) << qint64(0) << qint64(40000) << L{16374} << qint64(16500) << L{16374}
            << quint64(1);
        QTest::newRow("a volume of one block")
            << 1u << qint64(16384) << qint64(0) << qint64(16384) << L{16000} << qint64(-1) << L{16000} << quint64(0);
        QTest::newRow("a short last block")
            << 1u << qint64(16584) << qint64(0) << qint64(16584) << L{16450} << qint64(-1) << L{16450} << quint64(0);
        QTest::newRow("a volume smaller than a block")
            << 1u << qint64(1000) << qint64(0) << qint64(1000) << L{500} << qint64(-1) << L{500} << quint64(0);
        QTest::newRow("4096-byte sectors, in the second block")
            << 8u << qint64(4000) << qint64(10) << qint64(3000) << L{2100} << qint64(-1) << L{2100} << quint64(0);
    }

    // Which sectors the block scan offers the signature engine, and where
    // it goes on after a file it found.
    void freeSectors()
    {
        QFETCH(quint32, units);
        QFETCH(qint64, volume);
        QFETCH(qint64, first);
        QFETCH(qint64, end);
        QFETCH(QList<qint64>, jpegs);
        QFETCH(qint64, leafAt);
        QFETCH(QList<qint64>, found);
        QFETCH(quint64, leaves);
        QByteArray image(int(volume * 512 * units), 0);
        for (qint64 s : jpegs)
            image.replace(int(s * 512 * units), m_jpeg.size(), m_jpeg);
        if (leafAt >= 0) {
            // Zeros and small values only: no marker of the JPEG it may lie in.
            const int at = int(leafAt * 512);
            std::memcpy(image.data() + at + 0x38, "\x01\0\0\0\0\0\0", 7);
            Put(image, at + 0x60, 1, 4);
            image[at + 0x64] = 0;
        }
        const QString path = Path(QStringLiteral("edge.img"));
        QVERIFY(WriteAll(path, image));
        BTRFS &r = Open(path, units);
        r.Superblock = std::make_unique<btrfs::SuperblockInfo>();
        r.Superblock->nodeSize = 4096;
        r.FreeRanges.push_back({first, end});
        r.ScanBlocksForLostData();
        r.Superblock.reset();
        QStringList expected;
        for (qint64 s : found)
            expected << QStringLiteral("%1 %2").arg(s).arg(m_jpeg.size());
        expected.sort();
        QCOMPARE(ContentFinds(), expected);
        QCOMPARE(r.DeepLeavesParsed, leaves);
        for (const FoundEntry *e : Files()) {
            const QByteArray bytes = image.mid(int(e->location * 512 * units), int(e->size));
            QCOMPARE(ContentSha(r, e), QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
        }
    }

    void readingThreadsListAsOneThread_data()
    {
        QTest::addColumn<QString>("set"); // make_btrfs_raid.sh's volume, "" the plain one
        QTest::addColumn<QList<int>>("leftOut");
        QTest::addColumn<bool>("shortCopy");
        QTest::newRow("one device") << QString() << QList<int>{} << false;
        QTest::newRow("RAID0 over 2: strips") << QStringLiteral("raid0") << QList<int>{} << false;
        QTest::newRow("RAID1 over 2: copies") << QStringLiteral("raid1") << QList<int>{} << false;
        QTest::newRow("RAID10 over 4, device 3 missing") << QStringLiteral("raid10") << QList<int>{3} << false;
        QTest::newRow("RAID1 over 2, a chunk's first copy cut short")
            << QStringLiteral("raid1") << QList<int>{} << true;
    }

    // Copies of the photo in the free ranges of the plain volume, or of a
    // device set (written through its chunks), four across the ends of the
    // scan's blocks (16,384 sectors): the deep scan lists the same entries
    // (path, location, size) in the same order with 0, 1, 2, 4 and 8 reading
    // threads, the photos where they were written; with reading threads the
    // finds sized there are taken. With a short copy, one more photo lies
    // on the second copy of a chunk only (zeros on the first), and the first
    // copy's device ends right after the photo's first sector, in the middle
    // of a block: a read of that block, or of the photo, through the first
    // copy fails, so the scan's thread reads them from the second copy and
    // finds the photo; a reading thread that read the block in parts, each
    // from whichever copy reads it, would take the part before that end
    // from the first copy and miss it.
    void readingThreadsListAsOneThread()
    {
        QFETCH(QString, set);
        QFETCH(QList<int>, leftOut);
        QFETCH(bool, shortCopy);
        SetMembers members;
        std::map<quint64, btrfs::Chunk> chunks;
        QByteArray image;
        qint64 sectors = 0;
        std::vector<BtrfsFreeRange> ranges;
        if (set.isEmpty()) {
            image = ReadAll(Path(QStringLiteral("plain.img")));
            QVERIFY(!image.isEmpty());
            sectors = image.size() / 512;
            BTRFS &r = Open(Path(QStringLiteral("plain.img")));
            QVERIFY(r.ReadSuperblock());
            r.FindFreeSpaceTreeRoot(r.Superblock->rootTree);
            r.ReadFreeSpaceTree(r.Superblock->freeSpaceTree);
            ranges.assign(r.FreeRanges.begin(), r.FreeRanges.end());
            cleanup();
        } else {
            if (m_sets.isEmpty()) {
                m_sets = Path(QStringLiteral("sets"));
                QString error;
                if (!RunFixtureScript(QStringLiteral("make_btrfs_raid.sh"), {m_sets}, 300000, &error))
                    QFAIL(qPrintable(error));
                const QByteArray made = ReadAll(m_sets + QStringLiteral("/profiles.txt"));
                if (made.startsWith("skipped"))
                    m_sets = QString::fromUtf8(made);
            }
            if (m_sets.startsWith(QLatin1String("skipped")))
                QSKIP(qPrintable(m_sets));
            members = CopySet(set);
            QVERIFY(members.size() >= 2);
            BTRFS &r = OpenSet(members, {});
            QVERIFY(r.ReadSuperblock());
            QVERIFY(r.Devices());
            chunks = r.Devices()->Chunks();
            sectors = qint64(r.Devices()->LogicalEnd() / 512);
            r.FindFreeSpaceTreeRoot(r.Superblock->rootTree);
            r.ReadFreeSpaceTree(r.Superblock->freeSpaceTree);
            ranges.assign(r.FreeRanges.begin(), r.FreeRanges.end());
            cleanup();
        }
        QVERIFY(!ranges.empty());
        const qint64 need = (m_jpeg.size() + 511) / 512;
        auto isFree = [&](qint64 first) {
            for (const BtrfsFreeRange &range : ranges)
                if (first >= range.firstSector && first + need <= range.endSector)
                    return true;
            return false;
        };
        QList<qint64> placed;
        auto place = [&](qint64 s) {
            for (qint64 p : placed)
                if (s < p + need + 2 && p < s + need + 2)
                    return false;
            if (!isFree(s))
                return false;
            if (set.isEmpty())
                image.replace(int(s * 512), m_jpeg.size(), m_jpeg);
            else if (!WriteLogical(chunks, members, quint64(s) * 512, m_jpeg))
                return false;
            placed << s;
            return true;
        };
        int crossing = 0;
        // Across a block's end (a few sectors to most of the file past it).
        for (qint64 end = 16384; end < sectors && crossing < 4; end += 16384)
            crossing += place(end - 3 - (crossing * need) / 4) ? 1 : 0;
        for (qint64 s = 100; s + need < sectors && placed.size() < 12; s += 1000)
            place(s);
        QVERIFY2(crossing >= 1 && placed.size() >= 6,
                 qPrintable(QStringLiteral("%1 placed, %2 across").arg(placed.size()).arg(crossing)));
        if (shortCopy) {
            bool cut = false;
            // The last chunk first: the first copy's device is cut inside it.
            for (auto it = chunks.crbegin(); it != chunks.crend() && !cut; ++it) {
                const btrfs::Chunk &c = it->second;
                if (c.profile != btrfs::kProfileRaid1 || c.stripes.size() != 2 || !members.count(c.stripes[0].devId))
                    continue;
                const qint64 chunkFirst = qint64((c.logical + 511) / 512);
                const qint64 chunkEnd = qint64((c.logical + c.length) / 512);
                for (qint64 block = (chunkFirst + 16383) / 16384 * 16384; block + 16384 <= chunkEnd && !cut;
                     block += 16384) {
                    // The photo's first sector right before the middle of the
                    // block, where the first copy's device ends.
                    const qint64 end = block + 8224;
                    const qint64 s = end - 1;
                    bool clear = isFree(s) && s + need < block + 16384;
                    for (qint64 p : placed)
                        clear = clear && (p + need + 2 <= block || p >= block + 16384 + 64);
                    if (!clear)
                        continue;
                    std::map<quint64, btrfs::Chunk> second{{c.logical, c}}, first{{c.logical, c}};
                    second.begin()->second.profile = 0;
                    second.begin()->second.stripes = {c.stripes[1]};
                    first.begin()->second.profile = 0;
                    first.begin()->second.stripes = {c.stripes[0]};
                    QVERIFY(WriteLogical(second, members, quint64(s) * 512, m_jpeg));
                    QVERIFY(WriteLogical(first, members, quint64(s) * 512, QByteArray(m_jpeg.size(), 0)));
                    QVERIFY(QFile::resize(members.at(c.stripes[0].devId),
                                          qint64(c.stripes[0].offset + quint64(end) * 512 - c.logical)));
                    placed << s;
                    cut = true;
                }
            }
            QVERIFY2(cut, "no block of a RAID1 chunk to place the photo in");
        }
        const QString path = Path(QStringLiteral("photos.img"));
        if (set.isEmpty()) {
            QVERIFY(WriteAll(path, image));
            image.clear();
        }

        QStringList first;
        for (int threads : {0, 1, 2, 4, 8}) {
            FreeClusterWalk::SetReaderThreads(threads);
            const quint64 takenBefore = SizingAhead::Taken();
            if (set.isEmpty()) {
                DeepScan(path);
            } else {
                BTRFS &r = OpenSet(members, leftOut);
                r.RunDeepScan();
                QVERIFY(r.Devices());
            }
            const quint64 taken = SizingAhead::Taken() - takenBefore;
            QCOMPARE(gApp.ScanWasStopped.load(), quint8(0));
            QStringList listing;
            QList<qint64> photos;
            for (const FoundEntry *e : Files()) {
                listing << QStringLiteral("%1 %2 %3").arg(EntryPath(e)).arg(e->location).arg(e->size);
                if ((e->entryFlags & kEntryRemnantOrSignature) && e->size == quint64(m_jpeg.size()))
                    photos << qint64(e->location);
            }
            if (threads == 0) {
                first = listing;
                QCOMPARE(taken, quint64(0));
                for (qint64 s : placed)
                    QVERIFY2(photos.contains(s), qPrintable(QString::number(s)));
            } else {
                QCOMPARE(listing, first);
                QVERIFY2(taken >= quint64(placed.size()), qPrintable(QString::number(taken)));
            }
            cleanup();
        }
        for (const auto &member : members)
            QFile::remove(member.second);
    }

    void categoryLimited_data()
    {
        QTest::addColumn<int>("category");
        QTest::addColumn<int>("kept");
        QTest::newRow("photos keep the JPEG") << int(RecoverPhotos) << 1;
        QTest::newRow("documents drop it") << int(RecoverDocuments) << 0;
    }

    // A scan limited to chosen categories enters only files of their types.
    void categoryLimited()
    {
        QFETCH(int, category);
        QFETCH(int, kept);
        QByteArray image(20000 * 512, 0);
        image.replace(100 * 512, m_jpeg.size(), m_jpeg);
        const QString path = Path(QStringLiteral("category.img"));
        QVERIFY(WriteAll(path, image));
        gApp.RecoverCategoryChoice.fill(0);
        gApp.RecoverCategoryChoice[size_t(category)] = 1;
        gApp.ResetScanCategoryFlags();
        gApp.BuildSelectedExtensionList();
        BTRFS &r = Open(path);
        r.FreeRanges.push_back({0, 20000});
        r.ScanBlocksForLostData();
        const int found = ContentFinds().size();
        gApp.RecoverCategoryChoice.fill(0);
        gApp.RecoverCategoryChoice[RecoverEverything] = 1;
        gApp.ResetScanCategoryFlags();
        gApp.BuildSelectedExtensionList();
        QCOMPARE(found, kept);
    }

    // Without a superblock a leaf's size is read from its first item, whose
    // data end at the node's end; a leaf whose items say otherwise is left.
    void leavesWithoutSuperblock()
    {
        QByteArray image(4 << 20, 0);
        image.replace(40 * 512, 4096, FileLeaf(4096, 0x1000000, {{"four.txt", 10}}));
        image.replace(1 << 20, 16384, FileLeaf(16384, 0x1004000, {{"sixteen.txt", 20}, {"more.txt", 30}}));
        QByteArray odd = FileLeaf(16384, 0x1008000, {{"odd.txt", 40}});
        Put(odd, 101 + 17, 100, 4); // the first item's data no longer at the node's end
        image.replace(2 << 20, 16384, odd);
        image.replace(3 << 20, 8192, FileLeaf(8192, 0x100C000, {{"eight.txt", 50}}));
        const QString path = Path(QStringLiteral("leaves.img"));
        QVERIFY(WriteAll(path, image));
        BTRFS &r = DeepScan(path);
        QVERIFY(!r.Superblock);
        QCOMPARE(Listing(), (QStringList{QStringLiteral("four.txt\t10"), QStringLiteral("more.txt\t30"),
                                         QStringLiteral("sixteen.txt\t20")}));
    }

    // Sectors of garbage that look like leaf starts are parsed within
    // their node: the scan ends, whatever their items say.
    void leafLookalikes()
    {
        QRandomGenerator random(191);
        QByteArray image(3 << 20, 0);
        for (int i = 0; i < image.size(); i += 4)
            Put(image, i, random.generate(), 4);
        for (int s = 0; s < image.size() / 512; s += 37) {
            const int at = s * 512;
            std::memcpy(image.data() + at + 0x38, "\x01\0\0\0\0\0\0", 7);
            Put(image, at + 0x60, 1 + random.bounded(655), 4);
            image[at + 0x64] = 0;
        }
        const QString path = Path(QStringLiteral("garbage.img"));
        QVERIFY(WriteAll(path, image));
        for (quint32 nodeSize : {0u, 16384u, 65536u}) {
            BTRFS &r = Open(path);
            if (nodeSize) {
                r.Superblock = std::make_unique<btrfs::SuperblockInfo>();
                r.Superblock->nodeSize = nodeSize;
            }
            r.ScanBlocksForLostData();
            r.GatherFilesAndFolders();
            // Each is parsed, but for those whose node reaches past the volume.
            quint64 inside = 0;
            for (int s = 0; s < image.size() / 512; s += 37)
                inside += quint64(s) * 512 + nodeSize <= quint64(image.size());
            if (nodeSize)
                QCOMPARE(r.DeepLeavesParsed, inside);
            r.Superblock.reset();
        }
    }
};

QTEST_GUILESS_MAIN(TestBtrfsDeepScan)
#include "tst_btrfs_deep_scan.moc"
