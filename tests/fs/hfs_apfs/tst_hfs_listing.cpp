// The HFS+ quick scan: real volumes (tests/fixtures/make_hfs.sh) listed
// against The Sleuth Kit's fls (HFS+, HFSX, damaged headers, the public
// macOS volume in 512- and 4096-byte sectors, also on a loop device of
// 4096-byte sectors when the test runs as root) and hfsutils' hls (classic
// HFS); and small catalogs built here, one record case per row, for what
// real tools do not write: repeated ids, long and odd names, the private
// folder, damaged nodes, parent loops, the node-size vote and the extents
// file's root.
#include "FixtureRun.h"

#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "fs/hfs_apfs/MacFileSys.h"
#include "fs/hfs_apfs/MacScanTables.h"
#include "model/FileTypeView.h"
#include "model/FoundModel.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <functional>
#include <memory>

namespace {

constexpr qint64 kHfsEpochOffset = 2082844800; // seconds from 1904 to 1970

struct DriveDeleter
{
    void operator()(Drive *d) const { FreeDrive(d); }
};
using DrivePtr = std::unique_ptr<Drive, DriveDeleter>;

// The size of a block device as blockdev tells it.
qint64 DeviceBytes(const QString &device)
{
    QProcess p;
    p.start(QStringLiteral("blockdev"), {QStringLiteral("--getsize64"), device});
    p.closeWriteChannel();
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return 0;
    return p.readAllStandardOutput().trimmed().toLongLong();
}

// A read-only loop device of `blockSize`-byte sectors over a file, detached
// when it goes; empty when it cannot be made (no root, no loop devices).
struct LoopDevice
{
    QString path;
    LoopDevice(const QString &file, int blockSize)
    {
        QProcess p;
        p.start(QStringLiteral("losetup"), {QStringLiteral("-b"), QString::number(blockSize), QStringLiteral("-r"),
                                            QStringLiteral("--find"), QStringLiteral("--show"), file});
        p.closeWriteChannel();
        if (p.waitForFinished(30000) && p.exitCode() == 0)
            path = QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
    }
    ~LoopDevice()
    {
        if (!path.isEmpty())
            QProcess::execute(QStringLiteral("losetup"), {QStringLiteral("-d"), path});
    }
};

QByteArray FileHash(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(&f);
    return h.result();
}

// One listed entry: "d path" or "f path size", and for files the
// modification and creation times (Unix seconds).
struct Listed
{
    QStringList lines;
    QHash<QString, QPair<qint64, qint64>> fileTimes;
    QHash<QString, const FoundEntry *> entries;
};

void Walk(quint32 parentId, const QString &prefix, Listed &out, int depth)
{
    if (depth > 64)
        return;
    for (const FoundEntry *e : gApp.FoundChildrenIndex.values(parentId)) {
        if (e->id == parentId || e->typeState == kTypeLevelCategory || e->typeState == kTypeLevelExtension)
            continue;
        const QString path = prefix + QString::fromUtf16(e->name ? e->name : u"");
        out.entries.insert(path, e);
        if (IsFolderEntry(*e)) {
            out.lines << QStringLiteral("d ") + path;
            Walk(e->id, path + QLatin1Char('/'), out, depth + 1);
        } else {
            out.lines << QStringLiteral("f %1 %2").arg(path).arg(e->size);
            out.fileTimes.insert(path, {qint64(e->modifiedTimeLow) - kHfsEpochOffset,
                                        qint64(e->createdTimeLow) - kHfsEpochOffset});
        }
    }
}

Listed ListModel()
{
    Listed out;
    if (gApp.FoundListHead)
        Walk(gApp.FoundListHead->id, QString(), out, 0);
    out.lines.sort();
    return out;
}

qint64 FlsTime(const QString &text)
{
    QDateTime t = QDateTime::fromString(text.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    t.setTimeSpec(Qt::UTC);
    return t.toSecsSinceEpoch();
}

// fls -l -z UTC -f hfs -r -p: TSK's special files ("$...") and the private
// folders with what lies in them left out; links count as files.
Listed ReadFls(const QString &path)
{
    Listed out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    for (const QString &line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList cols = line.split(QLatin1Char('\t'));
        if (cols.size() < 9)
            continue;
        const QString name = cols[1];
        if (name.startsWith(QLatin1Char('$')) || name.startsWith(QLatin1String("^^^^HFS+ Private Data"))
            || name.startsWith(QLatin1String(".HFS+ Private Directory Data")))
            continue;
        if (cols[0].startsWith(QLatin1Char('d'))) {
            out.lines << QStringLiteral("d ") + name;
        } else {
            out.lines << QStringLiteral("f %1 %2").arg(name, cols[6]);
            out.fileTimes.insert(name, {FlsTime(cols[2]), FlsTime(cols[5])});
        }
    }
    out.lines.sort();
    return out;
}

// hls -lR: sections ":Docs:Inner:", lines "f  type/creator  rsize  dsize date name"
// and "d  n items date name".
QStringList ReadHls(const QString &path)
{
    QStringList out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    const QRegularExpression file(QStringLiteral("^f\\s+\\S+\\s+\\d+\\s+(\\d+) \\w{3} [ \\d]\\d (?:\\d\\d:\\d\\d|\\s\\d{4}) (.+)$"));
    const QRegularExpression folder(QStringLiteral("^d\\s+\\d+ items? +\\w{3} [ \\d]\\d (?:\\d\\d:\\d\\d|\\s\\d{4}) (.+)$"));
    QString prefix;
    for (const QString &line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.startsWith(QLatin1Char(':')) && line.endsWith(QLatin1Char(':'))) {
            prefix = line.mid(1, line.size() - 2).replace(QLatin1Char(':'), QLatin1Char('/')) + QLatin1Char('/');
            continue;
        }
        if (const QRegularExpressionMatch m = file.match(line); m.hasMatch())
            out << QStringLiteral("f %1%2 %3").arg(prefix, m.captured(2), m.captured(1));
        else if (const QRegularExpressionMatch d = folder.match(line); d.hasMatch())
            out << QStringLiteral("d ") + prefix + d.captured(1);
    }
    out.sort();
    return out;
}

// --- Small catalogs ----------------------------------------------------------------------------

void Put16(QByteArray &b, int at, quint16 v)
{
    b[at] = char(v >> 8);
    b[at + 1] = char(v);
}
void Put32(QByteArray &b, int at, quint32 v)
{
    Put16(b, at, quint16(v >> 16));
    Put16(b, at + 2, quint16(v));
}
void Put64(QByteArray &b, int at, quint64 v)
{
    Put32(b, at, quint32(v >> 32));
    Put32(b, at + 4, quint32(v));
}

// An HFS+ catalog record: key (parent, UTF-16 name) and body.
QByteArray Key(quint32 parent, const QString &name)
{
    QByteArray k(8 + 2 * name.size(), '\0');
    Put16(k, 0, quint16(6 + 2 * name.size()));
    Put32(k, 2, parent);
    Put16(k, 6, quint16(name.size()));
    for (int i = 0; i < name.size(); ++i)
        Put16(k, 8 + 2 * i, name.at(i).unicode());
    return k;
}

QByteArray FolderRecord(quint32 parent, const QString &name, quint32 id, quint32 created = 3600000000u)
{
    QByteArray body(88, '\0');
    Put16(body, 0, 1);
    Put32(body, 8, id);
    Put32(body, 12, created);
    return Key(parent, name) + body;
}

QByteArray FileRecord(quint32 parent, const QString &name, quint32 id, quint64 size, quint32 modified = 3600000100u,
                      const char *typeCreator = nullptr, quint32 special = 0)
{
    QByteArray body(248, '\0');
    Put16(body, 0, 2);
    Put32(body, 8, id);
    Put32(body, 12, 3600000000u);
    Put32(body, 16, modified);
    Put32(body, 24, 3600000200u);
    Put32(body, 44, special);
    if (typeCreator)
        std::memcpy(body.data() + 48, typeCreator, 8);
    Put64(body, 88, size);
    if (size) {
        Put32(body, 104, 40); // start block
        Put32(body, 108, quint32((size + 4095) / 4096));
    }
    return Key(parent, name) + body;
}

// A leaf node of `size` bytes holding the records.
QByteArray LeafNode(const QList<QByteArray> &records, int size = 4096)
{
    QByteArray node(size, '\0');
    node[8] = char(0xFF);
    node[9] = 1;
    Put16(node, 10, quint16(records.size()));
    int at = 14;
    for (int i = 0; i < records.size(); ++i) {
        Put16(node, size - 2 - 2 * i, quint16(at));
        node.replace(at, records[i].size(), records[i]);
        at += (records[i].size() + 1) & ~1;
    }
    Put16(node, size - 2 - 2 * records.size(), quint16(at)); // free space
    return node;
}

// A volume of 64 blocks of 4096 bytes: the header at 1024, the extents file
// at block 2 (one header node, empty tree), the catalog at blocks 4 to 11
// (node size 4096): its header node, then the leaf nodes given.
struct SmallVolume
{
    QByteArray bytes = QByteArray(64 * 4096, '\0');

    explicit SmallVolume(const QList<QByteArray> &leaves)
    {
        bytes[1024] = 'H';
        bytes[1025] = '+';
        Put16(bytes, 1026, 4);
        Put32(bytes, 1024 + 40, 4096);
        Put32(bytes, 1024 + 44, 64);
        SetFork(192, {{2, 1}});
        SetFork(272, {{4, 8}});
        HeaderNode(2 * 4096, 0, 1);
        HeaderNode(4 * 4096, 1, 8);
        for (int i = 0; i < leaves.size(); ++i)
            bytes.replace((5 + i) * 4096, 4096, leaves[i]);
    }
    void SetFork(int at, const QList<QPair<quint32, quint32>> &extents)
    {
        quint32 blocks = 0;
        for (int i = 0; i < extents.size(); ++i) {
            Put32(bytes, 1024 + at + 16 + 8 * i, extents[i].first);
            Put32(bytes, 1024 + at + 20 + 8 * i, extents[i].second);
            blocks += extents[i].second;
        }
        Put64(bytes, 1024 + at, quint64(blocks) * 4096);
        Put32(bytes, 1024 + at + 12, blocks);
    }
    void HeaderNode(int at, quint32 root, quint32 totalNodes)
    {
        bytes[at + 8] = 1; // header node
        Put16(bytes, at + 10, 3);
        Put32(bytes, at + 16, root);
        Put32(bytes, at + 24, root ? 1 : 0);
        Put32(bytes, at + 28, root ? 1 : 0);
        Put16(bytes, at + 32, 4096);
        Put16(bytes, at + 34, 516);
        Put32(bytes, at + 36, totalNodes);
        Put16(bytes, at + 4096 - 2, 14);
    }
};

} // namespace

class TestHfsListing : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QByteArray m_imageHash;
    DrivePtr m_drive;
    QString Path(const QString &name) const { return m_dir.filePath(name); }

    // The reader prepared for the volume image at `path` as the scan thread
    // prepares it.
    // A `start` other than 0 makes it a volume inside a disk image, of the
    // length of the volume image's h.img.
    MacFileSys &Prepare(const QString &path, quint8 fileSys = FileSysHfsPlus, quint32 units = 1, qint64 start = 0)
    {
        ClearFoundModel();
        m_drive.reset(NewDrive(start ? DriveKindImageVolume : DriveKindVolumeImage));
        m_drive->SetImagePath(path);
        VolumeRecord *v = m_drive->Volume();
        v->SectorUnits = units;
        v->StartSector = start;
        const qint64 bytes = path.startsWith(QLatin1String("/dev/")) ? DeviceBytes(path)
                             : QFileInfo(start ? Path(QStringLiteral("h.img")) : path).size();
        v->SectorCount = bytes / (512 * units);
        v->EndSector = start + v->SectorCount - 1;
        v->HfsWrapperSector = quint32(start);
        v->FileSysKind = fileSys;
        v->DriveNumber = 0xFF;
        gApp.SelectedDrive = m_drive.get();
        MacFileSys &r = *EnsureHfsReader();
        r.SwitchNoticeMs = 0;
        r.InitScanState();
        r.ConnectRawFileSysSignals(true);
        return r;
    }

    // A quick scan of it.
    MacFileSys &Scan(const QString &path, quint8 fileSys = FileSysHfsPlus, quint32 units = 1, qint64 start = 0)
    {
        MacFileSys &r = Prepare(path, fileSys, units, start);
        r.RunQuickScan();
        return r;
    }

    QString WriteBytes(const QByteArray &bytes)
    {
        const QString path = Path(QStringLiteral("small.img"));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            qFatal("cannot write the small volume");
        return path;
    }
    MacFileSys &ScanBytes(const QByteArray &bytes) { return Scan(WriteBytes(bytes)); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QString error;
        if (!RunFixtureScript(QStringLiteral("make_hfs.sh"), {m_dir.path()}, 120000, &error)) {
            if (error.contains(QLatin1String("missing")))
                QSKIP(qPrintable(error));
            QFAIL(qPrintable(error));
        }
        m_imageHash = FileHash(Path(QStringLiteral("h.img")));
        gApp.ScanCategoryFlags = {1, 0, 0, 0, 0, 0, 0, 0};
        gApp.QuickScanFlag = 1;
        gApp.DeepScanFlag = 0;
    }

    void cleanup()
    {
        if (gApp.HfsReader)
            gApp.HfsReader->ResetScanData();
        ClearFoundModel();
        gApp.SelectedDrive = nullptr;
        m_drive.reset();
        gApp.ScanStopRequested = 0;
        gApp.ScanWasStopped = 0;
        gApp.QuickScanFlag = 1;
        gApp.DeepScanFlag = 0;
    }

    void cleanupTestCase()
    {
        DeleteHfsReader();
        // Nothing of the source was ever written.
        QCOMPARE(FileHash(Path(QStringLiteral("h.img"))), m_imageHash);
    }

    // Paths, kinds, sizes and file dates as fls reads them; the damaged
    // primary header falls back to the alternate one, the damaged catalog
    // header node to the node size its leaves show.
    void listingEqualsFls_data()
    {
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("fls");
        QTest::addColumn<quint32>("units");
        QTest::addColumn<bool>("nodeSizeOfHeader");
        QTest::addColumn<qint64>("start");
        QTest::newRow("HFS+") << "h.img" << "h.fls" << 1u << true << qint64(0);
        QTest::newRow("HFS+ at sector 2048") << "h_at_2048.img" << "h.fls" << 1u << true << qint64(2048);
        QTest::newRow("HFSX") << "hx.img" << "h.fls" << 1u << true << qint64(0);
        QTest::newRow("primary header zeroed") << "h_noprimary.img" << "h.fls" << 1u << true << qint64(0);
        QTest::newRow("catalog header node zeroed") << "h_nocatalog.img" << "h.fls" << 1u << true << qint64(0);
        QTest::newRow("macOS volume") << "hfsplus.raw" << "hfsplus.fls" << 1u << false << qint64(0);
        QTest::newRow("macOS volume, 4096-byte sectors") << "hfsplus.raw" << "hfsplus.fls" << 8u << false << qint64(0);
        QTest::newRow("macOS volume on a 4096-byte loop device")
            << "loop:hfsplus.raw" << "hfsplus.fls" << 8u << false << qint64(0);
    }
    void listingEqualsFls()
    {
        QFETCH(QString, image);
        QFETCH(QString, fls);
        QFETCH(quint32, units);
        QFETCH(bool, nodeSizeOfHeader);
        QFETCH(qint64, start);
        std::unique_ptr<LoopDevice> loop;
        QString source = Path(image);
        if (image.startsWith(QLatin1String("loop:"))) {
            loop = std::make_unique<LoopDevice>(Path(image.mid(5)), 512 * int(units));
            if (loop->path.isEmpty())
                QSKIP("no loop device here (root needed)");
            source = loop->path;
        }
        MacFileSys &r = Scan(source, FileSysHfsPlus, units, start);
        Listed got = ListModel();
        const Listed want = ReadFls(Path(fls));
        QVERIFY(want.lines.size() > 5);
        // The private folders are left out as in fls's list.
        got.lines.removeAll(QStringLiteral("d ") + QString::number(r.PrivateDataFolderId));
        got.lines.erase(std::remove_if(got.lines.begin(), got.lines.end(),
                                       [](const QString &l) {
                                           return l.startsWith(QLatin1String("d .HFS+ Private Directory Data"));
                                       }),
                        got.lines.end());
        QCOMPARE(got.lines, want.lines);
        for (auto it = want.fileTimes.cbegin(); it != want.fileTimes.cend(); ++it)
            QCOMPARE(got.fileTimes.value(it.key()), it.value());
        QCOMPARE(gApp.ReadErrorCount.load(), 0u);
        if (nodeSizeOfHeader) {
            QFile size(Path(QStringLiteral("h.nodesize")));
            QVERIFY(size.open(QIODevice::ReadOnly));
            QCOMPARE(QString::number(r.CatalogNodeSize), QString::fromLatin1(size.readAll()).trimmed());
        }
        // Every file carries its forks: the data fork's first extent as stored.
        for (const FoundEntry *e : got.entries) {
            if (IsFolderEntry(*e))
                continue;
            QVERIFY(e->forks);
            QCOMPARE(e->fsKind, quint8(FsHfsPlus));
            QCOMPARE(e->parentAttached, quint8(1));
        }
    }

    // The forks block of a file with a resource fork, against istat.
    void resourceFork()
    {
        Scan(Path(QStringLiteral("hfsplus.raw")));
        const FoundEntry *e = ListModel().entries.value(QStringLiteral("a_directory/a_resourcefork"));
        QVERIFY(e && e->forks);
        HfsEntryForks forks;
        ReadEntryForks(*e, forks);
        QFile f(Path(QStringLiteral("hfsplus.istat25")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString istat = QString::fromUtf8(f.readAll());
        const QRegularExpression size(QStringLiteral("Resource fork size:\\s*(\\d+)"));
        const QRegularExpression blocks(QStringLiteral("Resource Fork Blocks:\\s*\\n(\\d+)"));
        QVERIFY(size.match(istat).hasMatch() && blocks.match(istat).hasMatch());
        QCOMPARE(QString::number(forks.resourceSize), size.match(istat).captured(1));
        QCOMPARE(QString::number(forks.resourceExtents[0].startBlock), blocks.match(istat).captured(1));
        QCOMPARE(e->size, quint64(0));
    }

    // Classic HFS against hls: MacRoman and UTF-8 names, the deleted file
    // gone with its record.
    void classicEqualsHls()
    {
        Scan(Path(QStringLiteral("classic.img")), FileSysHfs);
        const QStringList want = ReadHls(Path(QStringLiteral("classic.hls")));
        QVERIFY(want.contains(QStringLiteral("f Docs/Caf\u00e9 100")));
        QCOMPARE(ListModel().lines, want);
    }

    // Classic HFS whose catalog lost leaf nodes to hdel: what hls lists is
    // listed live and nothing else is; the records of nodes outside the
    // live tree are deleted, name removed files only, and read back with
    // the removed files' bytes.
    void classicRemovedOutsideTheTree()
    {
        QString error;
        if (!RunFixtureScript(QStringLiteral("make_hfs_classic_deleted.sh"), {m_dir.path()}, 60000, &error)) {
            if (error.contains(QLatin1String("missing")))
                QSKIP(qPrintable(error));
            QFAIL(qPrintable(error));
        }
        QMap<QString, QPair<QByteArray, bool>> written; // path -> sha256, removed
        QFile list(Path(QStringLiteral("classic_del.written")));
        QVERIFY(list.open(QIODevice::ReadOnly));
        for (const QByteArray &line : list.readAll().split('\n')) {
            const QList<QByteArray> f = line.split('\t');
            if (f.size() == 3)
                written.insert(QString::fromUtf8(f[1]), {f[0], f[2] == "deleted"});
        }
        QCOMPARE(written.size(), 60);
        MacFileSys &r = Scan(Path(QStringLiteral("classic_del.img")), FileSysHfs);
        const Listed found = ListModel();
        QStringList live;
        int removed = 0;
        for (const QString &line : found.lines) {
            const QString path = line.mid(2).section(QLatin1Char(' '), 0, line.startsWith(QLatin1Char('f')) ? -2 : -1);
            auto *e = const_cast<FoundEntry *>(found.entries.value(path));
            QVERIFY2(e, qPrintable(path));
            if (!IsDeletedEntry(*e)) {
                live << line;
                continue;
            }
            ++removed;
            QVERIFY2(written.value(path).second, qPrintable(path + QLatin1String(" is no removed file")));
            QCryptographicHash sha(QCryptographicHash::Sha256);
            const ContentFeedResult fed = r.FeedEntryContent(*e, [&sha](const quint8 *data, quint32 bytes) {
                sha.addData(reinterpret_cast<const char *>(data), int(bytes));
                return true;
            });
            QVERIFY(fed.Whole());
            QCOMPARE(sha.result().toHex(), written.value(path).first);
        }
        live.sort();
        QCOMPARE(live, ReadHls(Path(QStringLiteral("classic_del.hls"))));
        // hdel emptied ten of the sixteen records' nodes; the other six went
        // with their nodes' records.
        QCOMPARE(removed, 10);
    }

    // No header anywhere: the quick scan tells the page it goes on as a
    // deep scan, once, and lists nothing.
    void noHeaderSwitchesToDeepScan()
    {
        MacFileSys &reader = *EnsureHfsReader();
        QSignalSpy open(&reader, &MacFileSys::ShowSwitchToDeepScanMode);
        QSignalSpy close(&reader, &MacFileSys::ShowSwitchToDeepScanModeClose);
        Scan(Path(QStringLiteral("h_noheaders.img")));
        QCOMPARE(open.count(), 1);
        QCOMPARE(open.at(0).at(0).toBool(), false);
        QCOMPARE(close.count(), 1);
        QCOMPARE(gApp.DeepScanFlag, quint8(1));
        QCOMPARE(gApp.FoundFileCount, 0u);
    }

    // Files by their content go through the signature list: a JPEG header
    // is recognised, a zeroed sector is not.
    void contentTypes()
    {
        gApp.Product = ProductDataRecovery;
        gApp.HeaderFilePath = qEnvironmentVariable("SX_HEADER_FILE");
        gApp.LoadFileHeaderRecords();
        QVERIFY(!gApp.ActiveHeaderList.empty());
        MacFileSys &r = Prepare(Path(QStringLiteral("h.img")));
        QByteArray jpeg(512, '\0');
        const char head[] = "\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00";
        jpeg.replace(0, int(sizeof head - 1), QByteArray(head, int(sizeof head - 1)));
        const auto *sector = reinterpret_cast<const quint8 *>(jpeg.constData());
        char16_t extension[32] = {};
        quint8 skip = 0;
        QCOMPARE(r.IdentifyRawFile(sector, extension, nullptr, nullptr, 100, &skip), quint8(1));
        const QByteArray zeros(512, '\0');
        QCOMPARE(r.IdentifyRawFile(reinterpret_cast<const quint8 *>(zeros.constData()), extension, nullptr, nullptr,
                                   100, &skip),
                 quint8(0));
    }

    // Record cases of a catalog built here: what is listed, by path.
    void records_data()
    {
        QTest::addColumn<QList<QByteArray>>("leaves");
        QTest::addColumn<QStringList>("want"); // "f path size" or "d path"
        const QString longName = QStringLiteral("abcdefghij") + QString(235, QLatin1Char('m')) + QStringLiteral("0123456789");
        QTest::newRow("a file and a folder")
            << QList<QByteArray>{LeafNode({FolderRecord(2, QStringLiteral("Docs"), 20),
                                           FileRecord(20, QStringLiteral("a.txt"), 21, 5)})}
            << QStringList{"d Docs", "f Docs/a.txt 5"};
        QTest::newRow("same id, size and date: one entry")
            << QList<QByteArray>{LeafNode({FileRecord(2, QStringLiteral("x"), 30, 10)}),
                                 LeafNode({FileRecord(2, QStringLiteral("x"), 30, 10)})}
            << QStringList{"f x 10"};
        QTest::newRow("same id and size, another date: two entries")
            << QList<QByteArray>{LeafNode({FileRecord(2, QStringLiteral("x"), 30, 10)}),
                                 LeafNode({FileRecord(2, QStringLiteral("y"), 30, 10, 3600009999u)})}
            << QStringList{"f x 10", "f y 10"};
        // The size of one earlier record and the date of another repeat it too.
        QTest::newRow("same id, size of one record, date of another: repeated")
            << QList<QByteArray>{LeafNode({FileRecord(2, QStringLiteral("x"), 30, 10)}),
                                 LeafNode({FileRecord(2, QStringLiteral("y"), 30, 11, 3600009999u)}),
                                 LeafNode({FileRecord(2, QStringLiteral("z"), 30, 11)})}
            << QStringList{"f x 10", "f y 11"};
        QTest::newRow("255-unit name")
            << QList<QByteArray>{LeafNode({FileRecord(2, longName, 31, 1)})}
            << QStringList{"f abcdefghij--0123456789 1"};
        QTest::newRow("empty file in the private folder")
            << QList<QByteArray>{LeafNode({FolderRecord(2, QString(4, QChar(0)) + QStringLiteral("HFS+ Private Data"), 16),
                                           FileRecord(16, QStringLiteral("iNode40"), 40, 0),
                                           FileRecord(16, QStringLiteral("iNode41"), 41, 7)})}
            << QStringList{"d 16", "f 16/iNode41 7"};
        QTest::newRow("empty folder name skipped, zero first unit named by id")
            << QList<QByteArray>{LeafNode({FolderRecord(2, QString(), 50), FolderRecord(2, QString(QChar(0)) + "z", 51),
                                           FileRecord(51, QStringLiteral("in"), 52, 3)})}
            << QStringList{"d 51", "f 51/in 3"};
        QTest::newRow("directory hard link is a folder")
            << QList<QByteArray>{LeafNode({FileRecord(2, QStringLiteral("linked dir"), 60, 0, 3600000100u, "fdrpMACS", 7),
                                           FileRecord(60, QStringLiteral("inside"), 61, 2)})}
            << QStringList{"d linked dir", "f linked dir/inside 2"};
        QByteArray notFourteen = LeafNode({FileRecord(2, QStringLiteral("lost"), 70, 1)});
        Put16(notFourteen, 4094, 16);
        QTest::newRow("record 0 not at 14: node skipped")
            << QList<QByteArray>{notFourteen, LeafNode({FileRecord(2, QStringLiteral("kept"), 71, 1)})}
            << QStringList{"f kept 1"};
        QByteArray pastNode = LeafNode({FileRecord(2, QStringLiteral("first"), 80, 1),
                                        FileRecord(2, QStringLiteral("second"), 81, 1)});
        Put16(pastNode, 4092, 5000);
        QTest::newRow("offset past the node ends the node") << QList<QByteArray>{pastNode} << QStringList{"f first 1"};
        QByteArray zeroOffset = pastNode;
        Put16(zeroOffset, 4092, 0);
        QTest::newRow("offset 0 ends the node") << QList<QByteArray>{zeroOffset} << QStringList{"f first 1"};
        QByteArray longKey = LeafNode({FileRecord(2, QStringLiteral("first"), 82, 1)});
        Put16(longKey, 14, 0xFFF0);
        QTest::newRow("key length past the node") << QList<QByteArray>{longKey} << QStringList{};
        QByteArray longNameLength = LeafNode({FileRecord(2, QStringLiteral("first"), 83, 1)});
        Put16(longNameLength, 14 + 6, 2000);
        QTest::newRow("name length past the node") << QList<QByteArray>{longNameLength} << QStringList{};
        QByteArray manyRecords = LeafNode({FileRecord(2, QStringLiteral("only"), 84, 1)});
        Put16(manyRecords, 10, 0xFFFF);
        QTest::newRow("record count larger than the node holds")
            << QList<QByteArray>{manyRecords} << QStringList{"f only 1"};
        // Unlisted parents met in runs and again later: each lost folder once,
        // every file inside its own.
        QTest::newRow("unlisted parents in runs")
            << QList<QByteArray>{LeafNode({FileRecord(90, QStringLiteral("a"), 91, 1),
                                           FileRecord(90, QStringLiteral("b"), 92, 1),
                                           FileRecord(95, QStringLiteral("c"), 96, 1)}),
                                 LeafNode({FileRecord(90, QStringLiteral("d"), 93, 1),
                                           FileRecord(95, QStringLiteral("e"), 97, 1)})}
            << QStringList{"d Lost Folders", "d Lost Folders/Folder 90", "d Lost Folders/Folder 95",
                           "f Lost Folders/Folder 90/a 1", "f Lost Folders/Folder 90/b 1", "f Lost Folders/Folder 90/d 1",
                           "f Lost Folders/Folder 95/c 1", "f Lost Folders/Folder 95/e 1"};
        QTest::newRow("parent loop")
            << QList<QByteArray>{LeafNode({FolderRecord(91, QStringLiteral("A"), 90),
                                           FolderRecord(90, QStringLiteral("B"), 91),
                                           FileRecord(90, QStringLiteral("f"), 92, 1)})}
            << QStringList{"d Lost Folders", "d Lost Folders/Folder 90", "f Lost Folders/Folder 90/f 1"};
    }
    void records()
    {
        QFETCH(QList<QByteArray>, leaves);
        QFETCH(QStringList, want);
        ScanBytes(SmallVolume(leaves).bytes);
        want.sort();
        QCOMPARE(ListModel().lines, want);
    }

    // A scan limited to photos keeps the chosen files with the folders
    // between them and the root, and nothing else.
    void limitedScan()
    {
        gApp.ScanCategoryFlags = {0, 0, 0, 1, 0, 0, 0, 0};
        gApp.BuildSelectedExtensionList();
        ScanBytes(SmallVolume({LeafNode({FolderRecord(2, QStringLiteral("Docs"), 20),
                                         FolderRecord(20, QStringLiteral("Inner"), 21),
                                         FolderRecord(2, QStringLiteral("Other"), 24),
                                         FileRecord(21, QStringLiteral("photo.jpg"), 22, 9),
                                         FileRecord(20, QStringLiteral("note.txt"), 23, 4),
                                         FileRecord(24, QStringLiteral("x.txt"), 25, 4)})})
                      .bytes);
        gApp.ScanCategoryFlags = {1, 0, 0, 0, 0, 0, 0, 0};
        gApp.BuildSelectedExtensionList();
        QCOMPARE(ListModel().lines, (QStringList{"d Docs", "d Docs/Inner", "f Docs/Inner/photo.jpg 9"}));
    }

    // A repeated id with another size is another file, under the program's
    // next replacement ids (counting down from 0xFFFFFFFF over a run).
    void repeatedIdsTakeReplacementIds()
    {
        const quint32 before = HfsTables().NextDuplicateId;
        ScanBytes(SmallVolume({LeafNode({FileRecord(2, QStringLiteral("a"), 33, 10)}),
                               LeafNode({FileRecord(2, QStringLiteral("b"), 33, 11)}),
                               LeafNode({FileRecord(2, QStringLiteral("c"), 33, 12)})})
                      .bytes);
        const Listed got = ListModel();
        QCOMPARE(got.lines, (QStringList{"f a 10", "f b 11", "f c 12"}));
        QCOMPARE(got.entries.value(QStringLiteral("a"))->id, 33u);
        QCOMPARE(got.entries.value(QStringLiteral("b"))->id, quint32(before - 1));
        QCOMPARE(got.entries.value(QStringLiteral("c"))->id, quint32(before - 2));
        if (before == 0)
            QCOMPARE(got.entries.value(QStringLiteral("b"))->id, 0xFFFFFFFFu);
    }

    // The node size from the catalog's sectors when the header node is
    // unusable: nodes end 4 and 8 sectors apart once each; the smaller wins.
    void nodeSizeVoteTie()
    {
        SmallVolume v({});
        v.bytes.replace(4 * 4096, 4096, QByteArray(4096, '\0')); // no header node
        Put16(v.bytes, 4 * 4096 + 4 * 512 - 2, 14);              // sector 3: first hit, 4 sectors
        Put16(v.bytes, 4 * 4096 + 12 * 512 - 2, 14);             // sector 11: 8 sectors later
        MacFileSys &r = Prepare(WriteBytes(v.bytes));
        QVERIFY(r.OpenCatalog());
        QCOMPARE(r.CatalogNodeSize, quint16(4 * 512));
    }

    // An extents file in two extents with its root node in the second: the
    // root is found by its place in that extent.
    void extentsRootInSecondExtent()
    {
        SmallVolume v({LeafNode({FileRecord(2, QStringLiteral("x"), 20, 1)})});
        v.SetFork(192, {{2, 1}, {30, 2}});
        Put32(v.bytes, 2 * 4096 + 16, 2);  // root node 2: the second node of the second extent
        Put32(v.bytes, 2 * 4096 + 36, 3);
        MacFileSys &r = ScanBytes(v.bytes);
        QCOMPARE(r.ExtentsExtentCount, 2u);
        QCOMPARE(r.ExtentIndexOfNode(0), 0u);
        QCOMPARE(r.ExtentIndexOfNode(2), 1u);
        QCOMPARE(r.ExtentIndexOfNode(3), 2u);
        QCOMPARE(r.ExtentsRootSector, qint64(31 * 8));
        QCOMPARE(ListModel().lines, QStringList{"f x 1"});

        // A root beyond the extents file: the catalog is not opened.
        Put32(v.bytes, 2 * 4096 + 16, 3);
        QVERIFY(!Prepare(WriteBytes(v.bytes)).OpenCatalog());
    }
};

QTEST_GUILESS_MAIN(TestHfsListing)
#include "tst_hfs_listing.moc"
