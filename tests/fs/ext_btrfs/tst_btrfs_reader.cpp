// The BTRFS reader on volumes made by btrfs-progs
// (tests/fixtures/make_btrfs.sh): the chunk mappings against dump-tree's
// chunk tree, the Synology and Asustor subvolume shapes listed as btrfs
// restore extracts them (hard link in two folders, no symlink, empty file,
// UTF-8 name), the plain volume's switch to the deep scan, every file's
// bytes through the content walk against btrfs restore's; and the content
// walk and the bounds of the structures the reader reads, on hand-made bytes.
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "fs/ext_btrfs/BTRFS.h"
#include "fs/ext_btrfs/BtrfsStructures.h"
#include "model/FileTypeView.h"
#include "model/FoundModel.h"
#include "BtrfsEntries.h"
#include "FixtureRun.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <lzo/lzo1x.h>
#include <zstd.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <memory>

namespace {

// A drive made by NewDrive must go back through FreeDrive and not through delete, so this deleter
// is part of the DrivePtr type. A test that returns early at a failed QVERIFY still releases its
// drive through it.
struct DriveDeleter
{
    void operator()(Drive *d) const { FreeDrive(d); }
};
using DrivePtr = std::unique_ptr<Drive, DriveDeleter>;

// Builds a drive by hand whose one volume covers the whole image file, starting at sector 0.
// `units` is the sector size in steps of 512 bytes, so 8 stands for 4096-byte sectors. The file
// must be written and closed before this call, since the sector count comes from its size on disk
// and QFileInfo gives 0 for a file that is not there. The caller owns the result.
DrivePtr VolumeImage(const QString &path, quint32 units, quint8 nasKind, quint64 treeRoot)
{
    DrivePtr drive(NewDrive(DriveKindVolumeImage));
    drive->SetImagePath(path);
    VolumeRecord *v = drive->Volume();
    const qint64 bytes = QFileInfo(path).size();
    v->StartSector = 0;
    v->SectorUnits = units;
    // A tail shorter than a sector is dropped by the integer division, and EndSector is the last
    // sector itself, not one past it. An image of 0x40000 bytes has 512 sectors at `units` 1 (end
    // 511) and 64 at `units` 8 (end 63).
    v->SectorCount = bytes / (512 * units);
    v->EndSector = v->SectorCount - 1;
    v->FileSysKind = FileSysBtrfs;
    v->DriveNumber = 255;
    v->NasKind = nasKind;
    v->NasFields[1] = qint64(treeRoot);
    return drive;
}

QString Text(const QString &path)
{
    QFile f(path);
    // A file that does not open reads as an empty string, the same as an empty file. Callers
    // depend on a later check to notice: an absent shapes.txt lacks the word "made", and an absent
    // .root file converts to 0, which the tests refuse.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QString EntryPath(const FoundEntry *e)
{
    return BtrfsEntryPath(e);
}

// The bytes the pieces place, read from the volume image.
QByteArray Assemble(const QByteArray &image, const std::vector<BtrfsPiece> &pieces)
{
    // Turns the pieces LocateBtrfsBytes returns back into bytes without the reader's own content
    // walk, so fileContent can hold one against the other. The pieces must come in file order, as
    // they are simply joined. Offsets are cast to int, which limits this to images a QByteArray
    // can be indexed in that way.
    QByteArray out;
    for (const BtrfsPiece &p : pieces) {
        if (p.form == BtrfsPiece::Zeros) {
            out += QByteArray(int(p.bytes), 0);
        } else if (p.form == BtrfsPiece::Stored) {
            out += image.mid(int(p.volumeOffset), int(p.bytes));
        } else {
            // A compressed piece cannot be entered in the middle, so the stored extent is expanded
            // from its start for `expandedBytes` bytes, and the piece is then cut out at `skip`. A
            // decoder fault gives up the whole result: the empty array then differs from the
            // expected bytes in the caller's comparison.
            const QByteArray stored = image.mid(int(p.volumeOffset), int(p.storedBytes));
            std::vector<quint8> expanded;
            if (btrfs::DecompressExtent(p.compression, reinterpret_cast<const quint8 *>(stored.constData()),
                                        quint32(stored.size()), quint32(p.expandedBytes), p.sectorSize, expanded))
                return {};
            out += QByteArray(reinterpret_cast<const char *>(expanded.data()) + p.skip, int(p.bytes));
        }
    }
    return out;
}

// `data` in the kernel's LZO framing for `sectorBytes` sectors: a total
// length, then one segment per sector of input, a segment header never
// straddling a sector boundary.
QByteArray LzoFrame(const QByteArray &data, quint32 sectorBytes)
{
    // The first four bytes are held free for the total length, which is known once the last
    // segment is in place. They count as part of the first sector, so the boundary arithmetic
    // below works on the size of the whole buffer, not on the segments alone.
    QByteArray lzo(4, 0);
    QByteArray work(LZO1X_1_MEM_COMPRESS, 0);
    for (int at = 0; at < data.size(); at += int(sectorBytes)) {
        const QByteArray in = data.mid(at, int(sectorBytes));
        // Input that does not compress grows, and lzo1x_1_compress does not check the room it is
        // given. The size is the bound the library names for its worst case: 4096 bytes of input
        // get 4096 + 256 + 67 = 4419 bytes of output space.
        QByteArray out(in.size() + in.size() / 16 + 64 + 3, 0);
        lzo_uint outLength = 0;
        lzo1x_1_compress(reinterpret_cast<const quint8 *>(in.constData()), lzo_uint(in.size()),
                         reinterpret_cast<quint8 *>(out.data()), &outLength, work.data());
        // A segment header needs four bytes within one sector. At size 4094 two bytes are left, so
        // two zeros are added and the header starts at 4096. At exactly 4096 the remainder is 0,
        // the difference is a full sector and nothing is added. Segment data, unlike headers, may
        // run over a boundary.
        if (sectorBytes - lzo.size() % sectorBytes < 4)
            lzo += QByteArray(int(sectorBytes - lzo.size() % sectorBytes), 0);
        const quint32 n = quint32(outLength);
        lzo += QByteArray(reinterpret_cast<const char *>(&n), 4) + out.left(int(outLength));
    }
    // The total counts its own four bytes and the padding, since it is the size of the finished
    // buffer. It has to be taken after the loop, when no further segment can change it.
    const quint32 total = quint32(lzo.size());
    std::memcpy(lzo.data(), &total, 4);
    return lzo;
}

QByteArray Zstd(const QByteArray &data)
{
    // The buffer is first sized for the worst case, which ZSTD_compress needs to be sure of room,
    // and then cut to what was really written. Without the second resize the frame would be
    // followed by zeros up to the bound, and cases that cut the stream from its end would cut
    // padding instead.
    QByteArray out(int(ZSTD_compressBound(size_t(data.size()))), 0);
    out.resize(int(ZSTD_compress(out.data(), size_t(out.size()), data.constData(), size_t(data.size()), 3)));
    return out;
}

// The first `bytes` of `line` said over and over, as `yes` says it.
QByteArray Repeated(const QByteArray &line, int bytes)
{
    // Whole lines are added until there is enough, and the surplus is then cut, so the last line
    // may stop halfway. For 3000 bytes of a 35-character line, 36 with its newline, 84 rounds give
    // 3024 bytes and the last 24 are dropped.
    QByteArray out;
    while (out.size() < bytes)
        out += line + '\n';
    return out.left(bytes);
}

// "path<TAB>size" of every file entry (with `folders`, "path/" of every
// folder too).
QStringList Listing(bool folders = false)
{
    // Walks the global found list by its `next` links after a scan or after FinalizeDataList. The
    // result is sorted, so the tests compare what was found and not the order in which it was
    // found; an expected list that does not come sorted has to be sorted by its test first.
    QStringList out;
    for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
        // The list also carries rows that are no files of the volume: its head and the category
        // and extension levels of the view by type. Folders are dropped too unless asked for, and
        // even then those with a nonzero `typeState` stay out.
        if (e->typeState == kTypeLevelCategory || e->typeState == kTypeLevelExtension || e == gApp.FoundListHead
            || (IsFolderEntry(*e) && (!folders || e->typeState != 0)))
            continue;
        // A file entry that was not attached to a parent has no place in the folder tree and would
        // give a path that no expected list holds.
        if (!IsFolderEntry(*e) && !e->parentAttached)
            continue;
        const QString path = EntryPath(e);
        out << (IsFolderEntry(*e) ? path + QLatin1Char('/') : path + QLatin1Char('\t') + QString::number(e->size));
    }
    out.sort();
    return out;
}

// One leaf of a file-system tree, items in the order added (their data
// from the node's end down, as the format places it).
class Leaf
{
public:
    // Builds a leaf as the two ends of one buffer: 25-byte item headers grow upwards from byte
    // 101, just after the node header, while item data grow downwards from the end. The node
    // header itself stays zero, so the item count is not in the bytes and has to be handed to
    // ParseFsTreeLeaf from `items`.
    static constexpr quint32 kNodeSize = 4096;
    QByteArray node = QByteArray(int(kNodeSize), 0);
    quint32 items = 0;

    void Add(quint64 objectId, quint8 type, quint64 offset, const QByteArray &data)
    {
        // The end moves down before anything is written, because the header records where the data
        // begin. No check stops headers and data from meeting, so a case must keep the sum of its
        // items, at 25 bytes plus data each, below 3995 bytes.
        m_end -= quint32(data.size());
        auto *h = reinterpret_cast<quint8 *>(node.data()) + 101 + items * 25;
        Put(h, objectId, 8);
        h[8] = type;
        Put(h + 9, offset, 8);
        // Data offsets in a leaf count from the end of the 101-byte node header, not from the
        // start of the node. For a first item of 160 bytes `m_end` is 3936 and the value stored is
        // 3835; the reader adds the 101 again.
        Put(h + 17, m_end - 101, 4);
        Put(h + 21, quint64(data.size()), 4);
        std::memcpy(node.data() + m_end, data.constData(), size_t(data.size()));
        ++items;
    }
    // Adds an inode item (key type 1) of the full 160 bytes. The size is written both as file size
    // and as bytes used, and the two times are the change time at 124 and the modification time at
    // 136. The mode is octal with its file-type bits, so a folder needs 040755 and a symbolic link
    // 0120777; the default is a regular file.
    void Inode(quint64 inode, quint64 size, quint32 mode = 0100644)
    {
        QByteArray d(160, 0);
        auto *p = reinterpret_cast<quint8 *>(d.data());
        Put(p + 16, size, 8);
        Put(p + 24, size, 8);
        Put(p + 52, mode, 4);
        Put(p + 124, 1700000000, 8);
        Put(p + 136, 1700000100, 8);
        Add(inode, 1, 0, d);
    }
    // A regular (or, with `type` 2, preallocated) file extent item.
    void Extent(quint64 inode, quint64 fileOffset, quint64 logical, quint64 diskSize, quint64 extentOffset,
                quint64 bytes, quint8 compression = 0, quint64 ram = 0, quint8 encryption = 0, quint8 type = 1,
                int cut = 53)
    {
        // Adds a file extent item (key type 108) whose key offset is the place in the file. A
        // `logical` of 0 makes a hole. `extentOffset` and `bytes` choose a part of the expanded
        // extent, while `diskSize` is what lies on the disk, so for compressed data the two sizes
        // differ.
        QByteArray d(53, 0);
        auto *p = reinterpret_cast<quint8 *>(d.data());
        // With `ram` left at 0 the expanded size is the stored size, which is right for
        // uncompressed data. A compressed extent has to pass its own value, or it would claim to
        // expand to no more than its stored length.
        Put(p + 8, ram ? ram : diskSize, 8);
        p[16] = compression;
        p[17] = encryption;
        p[20] = type;
        Put(p + 21, logical, 8);
        Put(p + 29, diskSize, 8);
        Put(p + 37, extentOffset, 8);
        Put(p + 45, bytes, 8);
        // The full item is built first and then shortened, so `cut` can end it inside any field.
        // With 40 the item stops within the extent offset at bytes 37 to 44, and the length at 45
        // is missing entirely.
        Add(inode, 108, fileOffset, d.left(cut));
    }
    // An inline extent of `data` (expanding to `ram` bytes when compressed).
    void Inline(quint64 inode, const QByteArray &data, quint8 compression = 0, quint64 ram = 0)
    {
        // An inline extent has just the first 21 bytes of the extent item, with the file's data
        // straight behind them. Its type byte at 20 stays 0, which means inline, and the key
        // offset is 0 because such data begin the file.
        QByteArray d(21, 0);
        auto *p = reinterpret_cast<quint8 *>(d.data());
        Put(p + 8, ram ? ram : quint64(data.size()), 8);
        p[16] = compression;
        Add(inode, 108, 0, d + data);
    }
    // The node position of the data of the item added last. After Inline() the file's own bytes
    // start 21 further on, which is how contentWalk_data works out the expected inline position.
    // Another Add() moves it, so it has to be read before the next item.
    quint32 End() const { return m_end; }
    // Adds a directory item (key type 84) in the folder `parent`: the child's inode key, the name
    // length at 27, the entry type at 29 (1 file, 2 folder, 7 symbolic link) and the name from
    // byte 30. The key offset, a hash of the name on a real volume, is 0 here, so items of one
    // folder share a key and differ by position alone.
    void Dir(quint64 parent, quint64 child, const QByteArray &name, quint8 type)
    {
        QByteArray d(30, 0);
        auto *p = reinterpret_cast<quint8 *>(d.data());
        Put(p, child, 8);
        p[8] = 1;
        Put(p + 27, quint64(name.size()), 2);
        p[29] = type;
        Add(parent, 84, 0, d + name);
    }

private:
    quint32 m_end = kNodeSize;
    // Writes the low `bytes` bytes of the value in little-endian order, whatever the host's own
    // order, and drops the rest without a sign. A name length goes through here as two bytes, so
    // it must stay below 65,536.
    static void Put(quint8 *p, quint64 v, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            p[i] = quint8(v >> (8 * i));
    }
};

} // namespace

// The tests share one reader, kept by EnsureBtrfsReader until the end, and the settings in gApp,
// so each one sets what it needs before it runs and cleanup() takes the scan data away after it.
// Some go through Scan(), a real quick scan of an image built by the fixture script. Others parse
// a hand-made Leaf and call the steps of the scan themselves, and the rest exercise parsers,
// decoders and tables directly.
class TestBtrfsReader : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Whether the script could make the NAS volumes, read once from shapes.txt in initTestCase.
    // While it is false the tests that need those volumes skip and show why, and the ones on the
    // plain volume and on hand-made bytes still run.
    bool m_shapes = false;
    QString Path(const QString &name) const { return m_dir.filePath(name); }

    // Runs a whole quick scan of an image in the fixture folder. The drive goes into the caller's
    // DrivePtr, since gApp and the reader use it by raw pointer after this returns: the caller
    // must keep it alive for as long as it reads content through the returned reader.
    BTRFS &Scan(const QString &image, quint32 units, quint8 nasKind, quint64 treeRoot, DrivePtr &drive)
    {
        // The entries of the scan before have to go first: the list is global, and Listing() and
        // the loops over FoundListHead would count leftovers as files of this volume.
        ClearFoundModel();
        drive = VolumeImage(Path(image), units, nasKind, treeRoot);
        gApp.SelectedDrive = drive.get();
        gApp.ImageFilePath = Path(image);
        gApp.ImageFileMode = 1;
        gApp.QuickScanFlag = 1;
        gApp.DeepScanFlag = 0;
        gApp.ScanStopRequested = 0;
        gApp.ScanCategoryFlags = {1, 0, 0, 0, 0, 0, 0, 0};
        // A test may attach a signal spy before it calls Scan, because this hands out the reader
        // that already exists. For the same reason the data of an earlier volume are reset first,
        // then the scan state is set up and the signals connected, all before the scan starts.
        BTRFS &r = *EnsureBtrfsReader();
        r.ResetScanData();
        r.InitScanState();
        r.ConnectRawFileSysSignals(true);
        r.RunQuickScan();
        return r;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QString error;
        // A failure whose text says something is missing, such as a tool, skips, and any other
        // failure fails. Both happen in initTestCase, so either one keeps all the tests of this
        // class from running, the hand-made ones included.
        if (!RunFixtureScript(QStringLiteral("make_btrfs.sh"), {m_dir.path()}, 120000, &error)) {
            if (error.contains(QLatin1String("missing")))
                QSKIP(qPrintable(error));
            QFAIL(qPrintable(error));
        }
        m_shapes = Text(Path(QStringLiteral("shapes.txt"))).contains(QLatin1String("made"));
    }

    void cleanup()
    {
        // A test's DrivePtr is a local, so the drive is already freed when this runs, and
        // gApp.SelectedDrive would go on pointing at it. Clearing it and the list here means that
        // a test which stopped at a failed check leaves nothing behind for the next. The reader
        // may not exist yet, hence the test for it.
        if (gApp.BtrfsReader)
            gApp.BtrfsReader->ResetScanData();
        ClearFoundModel();
        gApp.SelectedDrive = nullptr;
        gApp.ImageFileMode = 0;
    }

    void cleanupTestCase() { DeleteBtrfsReader(); }

    // Every chunk of dump-tree's chunk tree is mapped from its first stripe,
    // DUP metadata and system chunks included; the quick scan of the plain
    // volume walks its file tree (no switch to the deep scan) and lists
    // every file of the source with its size.
    void plainVolume()
    {
        DrivePtr drive;
        BTRFS *reader = EnsureBtrfsReader();
        // The spy has to be in place before the scan, as a signal sent earlier would not be
        // counted. A count of 0 shows that the listing below came from the file tree and not from
        // a deep scan.
        QSignalSpy switched(reader, &BTRFS::ShowSwitchToDeepScanMode);
        Scan(QStringLiteral("plain.img"), 1, 0, 0, drive);
        QCOMPARE(switched.count(), 0);
        QStringList files;
        for (const QString &line : Text(Path(QStringLiteral("src.sums"))).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            // A line of src.sums is a SHA-256 in 64 hex digits, two separator characters and the
            // path, so the path starts at column 66. The size is not in the line and is taken from
            // the source file itself.
            const QString path = line.mid(66);
            files << path + QLatin1Char('\t') + QString::number(QFileInfo(Path(QStringLiteral("src/") + path)).size());
        }
        files.sort();
        QCOMPARE(Listing(), files);
        const QString dump = Text(Path(QStringLiteral("chunk.txt")));
        // Each match runs from a chunk item's key to the nearest stripe 0 after it, across line
        // ends, and captures the logical start, the length and that stripe's offset. The lazy gaps
        // matter: greedy ones would join the first chunk's start to the last chunk's stripe.
        const QRegularExpression chunk(
            QStringLiteral("CHUNK_ITEM (\\d+)\\).*?\\n\\s+length (\\d+) .*?stripe 0 devid \\d+ offset (\\d+)"),
            QRegularExpression::DotMatchesEverythingOption);
        QStringList expected, mapped;
        for (auto it = chunk.globalMatch(dump); it.hasNext();) {
            const auto m = it.next();
            expected << m.captured(1) + QLatin1Char(' ') + m.captured(2) + QLatin1Char(' ') + m.captured(3);
        }
        // Guards on the fixture: without a DUP chunk the case of two stripes for one mapping would
        // not be tested, and a dump the pattern does not match would leave two empty lists to
        // compare. The final comparison includes the order, so the mappings must stand as
        // dump-tree prints them.
        QVERIFY(dump.contains(QLatin1String("DUP")));
        for (const btrfs::ChunkMapping &m : reader->ChunkMappings)
            mapped << QStringLiteral("%1 %2 %3").arg(m.logicalStart).arg(m.length).arg(m.physicalOffset);
        QVERIFY(!expected.isEmpty());
        QCOMPARE(mapped, expected);
    }

    // Inode numbers above 2^32, each sharing its low 32 bits with another
    // file's: every file of the source is listed with its bytes, and the
    // inode the reader keeps for it is dump-tree's, all 64 bits.
    void inodesAbove32Bits()
    {
        const QString dump = Text(Path(QStringLiteral("highids.fsdump")));
        // dump-tree's INODE_REF items: (inode, parent, name); a folder has one.
        struct Ref
        {
            quint64 inode, parent;
            QString name;
        };
        std::vector<Ref> refs;
        QHash<quint64, Ref> folderRef;
        const QRegularExpression ref(
            QStringLiteral("key \\((\\d+) INODE_REF (\\d+)\\)[^\\n]*\\n\\s+index \\d+ namelen \\d+ name: ([^\\n]+)"));
        for (auto it = ref.globalMatch(dump); it.hasNext();) {
            const auto m = it.next();
            refs.push_back({m.captured(1).toULongLong(), m.captured(2).toULongLong(), m.captured(3)});
            // A later reference to the same inode replaces the one before. That loses names of a
            // hard-linked file, but the table is asked for parents alone, and `refs` keeps all the
            // names.
            folderRef.insert(refs.back().inode, refs.back());
        }
        QHash<QString, quint64> inodeOf;
        QSet<quint64> low;
        for (const Ref &r : refs) {
            // 256 is the top folder of the tree. Its reference names no entry that would be
            // listed, and it is also where the climb below ends.
            if (r.inode == 256)
                continue;
            QString path = r.name;
            // Puts the path together from the name upwards, one parent in front at a time, until
            // the top folder is reached. The second condition ends the climb at a parent the dump
            // does not name, where value() would give an empty record.
            for (quint64 p = r.parent; p != 256 && folderRef.contains(p); p = folderRef.value(p).parent)
                path = folderRef.value(p).name + QLatin1Char('/') + path;
            inodeOf.insert(path, r.inode);
            low.insert(r.inode & 0xFFFFFFFFu);
        }
        // Some above 2^32, and some cut to 32 bits alike.
        QVERIFY(std::any_of(inodeOf.cbegin(), inodeOf.cend(), [](quint64 i) { return i >> 32; }));
        // Fewer low halves than paths means that some inodes become equal when cut to 32 bits. A
        // reader that kept 32 bits would then mix up two files, so the comparisons of inode and
        // hash below have something to catch.
        QVERIFY(low.size() < inodeOf.size());
        DrivePtr drive;
        BTRFS &r = Scan(QStringLiteral("highids.img"), 1, 0, 0, drive);
        QHash<QString, QByteArray> sums;
        for (const QString &line : Text(Path(QStringLiteral("src.sums"))).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            sums.insert(line.mid(66), line.left(64).toLatin1());
        int files = 0;
        for (FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
            if (IsFolderEntry(*e) || !e->parentAttached || e->typeState == kTypeLevelCategory
                || e->typeState == kTypeLevelExtension || e == gApp.FoundListHead)
                continue;
            const QString path = EntryPath(e);
            QVERIFY2(sums.contains(path), qPrintable(path));
            // The inode is looked up by entry id, because the list entry does not carry the 64-bit
            // number to compare. The hash after it shows that the extents found under that inode
            // belong to this path.
            QCOMPARE(r.EntryInodes.value(e->id), inodeOf.value(path));
            QCryptographicHash h(QCryptographicHash::Sha256);
            const ContentFeedResult fed = r.FeedBtrfsFileContent(*e, [&h](const quint8 *data, quint32 n) {
                h.addData(reinterpret_cast<const char *>(data), int(n));
                return true;
            });
            QVERIFY(fed.Whole());
            QCOMPARE(h.result().toHex(), sums.value(path));
            ++files;
        }
        QCOMPARE(files, sums.size());
    }

    void nasShapes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<quint8>("nasKind");
        QTest::addColumn<quint32>("units");
        // `nasKind` and `units` go into the volume record in VolumeImage. The third row reads the
        // first row's image again with 4096-byte sectors: the bytes are the same and the sector
        // numbers are an eighth, so a place that assumes 512 bytes goes to the wrong offset.
        // fileContent runs on the same rows.
        QTest::newRow("Synology, root ref") << QStringLiteral("syno") << quint8(1) << 1u;
        QTest::newRow("Asustor, root backref") << QStringLiteral("asus") << quint8(3) << 1u;
        QTest::newRow("Synology, 4096-byte sectors") << QStringLiteral("syno") << quint8(1) << 8u;
    }

    // The listing is what btrfs restore extracts: every path and size.
    void nasShapes()
    {
        if (!m_shapes)
            QSKIP(qPrintable(Text(Path(QStringLiteral("shapes.txt")))));
        QFETCH(QString, name);
        QFETCH(quint8, nasKind);
        QFETCH(quint32, units);
        // The root's address stands in the file as a decimal number. toULongLong gives 0 for an
        // empty or unreadable text, and the next check stops there, since plain scans pass 0 when
        // they have no NAS root to give.
        const quint64 root = Text(Path(name + QStringLiteral(".root"))).trimmed().toULongLong();
        QVERIFY(root != 0);
        DrivePtr drive;
        BTRFS &r = Scan(name + QStringLiteral(".img"), units, nasKind, root, drive);
        QVERIFY(r.SelectedSubvolume);
        QStringList expected = Text(Path(name + QStringLiteral(".list"))).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        expected.sort();
        QCOMPARE(Listing(), expected);
        // The running counter has to agree with the list as well. A file counted twice or skipped
        // after counting would leave the listing right and this number wrong.
        QCOMPARE(gApp.FoundFileCount, quint32(expected.size()));
    }

    // A subvolume record whose tree root is not the volume's is not walked:
    // the scan switches to the deep scan, which finds the leaves itself.
    void wrongTreeRootSwitches()
    {
        if (!m_shapes)
            QSKIP("no NAS shapes");
        DrivePtr drive;
        BTRFS *reader = EnsureBtrfsReader();
        QSignalSpy switched(reader, &BTRFS::ShowSwitchToDeepScanMode);
        // Gives the Synology image the address 4096 in place of the one in syno.root. Scan()
        // starts with the deep scan off, so the leaves counted below can come from the switch
        // alone, and they are there by the time Scan() returns.
        Scan(QStringLiteral("syno.img"), 1, 1, 4096, drive);
        QCOMPARE(switched.count(), 1);
        QVERIFY(reader->DeepLeavesParsed > 0);
    }

    // Leaves parsed, gathered and finalised as the quick scan does.
    void leaves_data()
    {
        QTest::addColumn<QByteArray>("node");
        QTest::addColumn<quint32>("items");
        QTest::addColumn<qint64>("volumeSectors");
        QTest::addColumn<bool>("documentsOnly");
        QTest::addColumn<QStringList>("expected");
        // `sectors` becomes the reader's SourceSectors. The rows that leave it at 0 still expect
        // their sizes, so 0 sets no limit. `documents` narrows the scan to one extension. The
        // expected paths must be given in sorted order, because Listing() sorts its result and
        // leaves() does not sort them.
        auto row = [](const char *name, const Leaf &leaf, const QStringList &expected, qint64 sectors = 0,
                      bool documents = false) {
            QTest::newRow(name) << leaf.node << leaf.items << sectors << documents << expected;
        };
        {
            Leaf l;
            l.Inode(300, 10);
            l.Dir(256, 300, "a.txt", 1);
            row("inode item before its directory item", l, {QStringLiteral("a.txt\t10")});
        }
        {
            Leaf l;
            // With no name to show, the record's id takes its place. The expected "6" is the id of
            // the first record made after InitScanState, so a change in where the ids begin shows
            // up in this row.
            l.Dir(256, 300, "", 1);
            l.Inode(300, 5);
            row("empty name shows the record id", l, {QStringLiteral("6\t5")});
        }
        {
            Leaf l;
            l.Dir(256, 300, "ln", 7);
            l.Inode(300, 9, 0120777);
            row("symbolic link: no entry", l, {});
        }
        {
            Leaf l;
            // Inode 259 is named in two folders but has one inode item, which comes last. Its size
            // of 7 therefore has to reach both records already made for that inode, not just the
            // newest or the first.
            l.Dir(256, 257, "d1", 2);
            l.Dir(256, 258, "d2", 2);
            l.Inode(257, 0, 040755);
            l.Dir(257, 259, "f", 1);
            l.Inode(258, 0, 040755);
            l.Dir(258, 259, "g", 1);
            l.Inode(259, 7);
            row("hard link in two folders", l,
                {QStringLiteral("d1/"), QStringLiteral("d1/f\t7"), QStringLiteral("d2/"), QStringLiteral("d2/g\t7")});
        }
        {
            Leaf l;
            // File x is met while its parent 258 has no name yet, since the record for "late"
            // comes last. The parent can be found only after the whole leaf is read, which is why
            // the folders are joined in the gathering step and not while parsing.
            l.Dir(256, 300, "top", 2);
            l.Dir(258, 259, "x", 1);
            l.Inode(259, 3);
            l.Dir(300, 258, "late", 2);
            row("parent named after its child", l,
                {QStringLiteral("top/"), QStringLiteral("top/late/"), QStringLiteral("top/late/x\t3")});
        }
        {
            Leaf l;
            // Two records share inode 258, and the file one comes first. The child has to go under
            // the folder record, so taking the first record of an inode as the parent would be
            // wrong here. There is no inode item for 258, so "asfile" keeps size 0.
            l.Dir(256, 258, "asfile", 1);
            l.Dir(256, 258, "asdir", 2);
            l.Dir(258, 259, "x", 1);
            l.Inode(259, 3);
            row("parent inode with a file and a folder record", l,
                {QStringLiteral("asdir/"), QStringLiteral("asdir/x\t3"), QStringLiteral("asfile\t0")});
        }
        {
            Leaf l;
            // The one record of inode 258 is a file, which cannot hold children. The child is
            // listed under a made-up folder name with the inode in angle brackets, and no row for
            // that folder itself is expected.
            l.Dir(256, 258, "plain", 1);
            l.Dir(258, 259, "x", 1);
            l.Inode(259, 3);
            row("parent inode with only a file record", l,
                {QStringLiteral("<258>/x\t3"), QStringLiteral("plain\t0")});
        }
        {
            Leaf l;
            // The two names lie on either side of the limit: 261 bytes are passed over, and 255,
            // the longest name BTRFS itself allows, is kept. The item after the skipped one must
            // still be read, so the skip may not end the walk.
            l.Dir(256, 300, QByteArray(261, 'n'), 1);
            l.Dir(256, 301, QByteArray(255, 'k'), 1);
            l.Inode(301, 2);
            row("name over 260 bytes skipped", l, {QString(255, QLatin1Char('k')) + QStringLiteral("\t2")});
        }
        {
            Leaf l;
            // A size of 1 GiB cannot fit on a volume of 1000 sectors. The value is dropped but the
            // entry stays, listed with size 0, and the next file's 100 bytes are taken as usual.
            l.Dir(256, 300, "big", 1);
            l.Inode(300, 1 << 30);
            l.Dir(256, 301, "small", 1);
            l.Inode(301, 100);
            row("size past the volume skipped", l, {QStringLiteral("big\t0"), QStringLiteral("small\t100")}, 1000);
        }
        {
            Leaf l;
            // One file passes the filter, and all three folders above it must come with it, not
            // its direct parent alone. Folder "other" holds nothing that passes, so neither it nor
            // its file is expected.
            l.Dir(256, 257, "a", 2);
            l.Dir(256, 262, "other", 2);
            l.Dir(257, 258, "b", 2);
            l.Dir(258, 259, "c", 2);
            l.Dir(259, 260, "deep.doc", 1);
            l.Inode(260, 70);
            l.Dir(262, 263, "skip.xyz", 1);
            l.Inode(263, 80);
            row("documents only: a file three levels deep brings its folders", l,
                {QStringLiteral("a/"), QStringLiteral("a/b/"), QStringLiteral("a/b/c/"),
                 QStringLiteral("a/b/c/deep.doc\t70")},
                0, true);
        }
    }

    void leaves()
    {
        QFETCH(QByteArray, node);
        QFETCH(quint32, items);
        QFETCH(qint64, volumeSectors);
        QFETCH(bool, documentsOnly);
        QFETCH(QStringList, expected);
        ClearFoundModel();
        gApp.SelectedDrive = nullptr;
        gApp.QuickScanFlag = 1;
        gApp.DeepScanFlag = 0;
        gApp.ScanStopRequested = 0;
        gApp.ScanCategoryFlags = {1, 0, 0, 0, 0, 0, 0, 0};
        gApp.SelectedExtList.clear();
        // With the first flag off and the second on, the extension list decides what is taken. It
        // holds the extension in capitals while the file is named "deep.doc", so the match has to
        // ignore case.
        if (documentsOnly) {
            gApp.ScanCategoryFlags = {0, 1, 0, 0, 0, 0, 0, 0};
            gApp.SelectedExtList = {QByteArrayLiteral("DOC")};
        }
        BTRFS &r = *EnsureBtrfsReader();
        r.ResetScanData();
        r.InitScanState();
        r.SourceSectors = volumeSectors;
        // No scan has read a superblock here, so one is made by hand with the node size, which the
        // parser needs to bound the items. The first argument of ParseFsTreeLeaf is the leaf's
        // byte offset in the volume; 0 is enough, since these leaves carry no extents.
        r.Superblock = std::make_unique<btrfs::SuperblockInfo>();
        r.Superblock->nodeSize = Leaf::kNodeSize;
        r.ParseFsTreeLeaf(0, reinterpret_cast<const quint8 *>(node.constData()), items, false);
        r.GatherFilesAndFolders();
        // The steps run in a fixed order: gather the records into files and folders, mark the
        // folders above the files that a filter let through, then build the list from the pending
        // folders. Marking has to come before finalising, or the folders of a selected file would
        // be missing from the list.
        if (!r.SelectedFileParents.isEmpty())
            r.MarkSelectedFileFolders();
        if (!r.PendingFolders.isEmpty())
            r.FinalizeDataList();
        QCOMPARE(Listing(true), expected);
        gApp.ScanCategoryFlags = {1, 0, 0, 0, 0, 0, 0, 0};
        gApp.SelectedExtList.clear();
    }

    // The leaf parser's counter wraps to 1 without a signal; item counts
    // past the node end at the node.
    void progressWrapAndCount()
    {
        Leaf l;
        l.Inode(300, 10);
        BTRFS &r = *EnsureBtrfsReader();
        r.ResetScanData();
        r.InitScanState();
        r.Superblock = std::make_unique<btrfs::SuperblockInfo>();
        r.Superblock->nodeSize = Leaf::kNodeSize;
        QSignalSpy progress(&r, &BTRFS::SetProgressValue);
        // The counter starts at its upper limit, so the very first item makes it wrap. The item
        // count passed next is the largest a 32-bit field can hold, far more than a 4096-byte node
        // has room for.
        r.ProgressCounter = BTRFS::kProgressWrap;
        r.ParseFsTreeLeaf(0, reinterpret_cast<const quint8 *>(l.node.constData()), 0xFFFFFFFFu, false);
        // 1 after the wrap, then one step per further (empty) item header.
        QCOMPARE(r.ProgressCounter, 1u + btrfs::UsableItems(0xFFFFFFFFu, Leaf::kNodeSize) - 1);
        // The node has room for (4096 - 101) / 25 = 159 headers, so the counter ends at 1 + 158 =
        // 159. Progress may be reported at multiples of 100 alone, and a signal at the wrap would
        // carry another value. The empty headers make no record, hence the single one below.
        for (const QList<QVariant> &args : progress)
            QVERIFY(args.at(0).toULongLong() % 100 == 0);
        QCOMPARE(r.Records.size(), size_t(1));
    }

    void chunkMapping_data()
    {
        QTest::addColumn<qint64>("address");
        QTest::addColumn<qint64>("mapped");
        // Two chunks: [1000, 1100) at 50,000 and [1100, 1200) at 90,000.
        QTest::newRow("inside the first") << qint64(1010) << qint64(50010);
        // A chunk covers its start but not its end. Address 1100 is one past the first chunk and
        // the first byte of the second, so it gives 90,000; an inclusive end would give 50,100. An
        // address outside both chunks gives 0, which means not mapped.
        QTest::newRow("a chunk's end belongs to the next") << qint64(1100) << qint64(90000);
        QTest::newRow("past the last") << qint64(1200) << qint64(0);
        QTest::newRow("before the first") << qint64(999) << qint64(0);
        QTest::newRow("negative") << qint64(-1) << qint64(0);
    }

    void chunkMapping()
    {
        QFETCH(qint64, address);
        QFETCH(qint64, mapped);
        // The fields come in the order length, logical start, physical offset. Address 1010 lies
        // 10 bytes into the first chunk and so maps to 50,000 + 10.
        const std::vector<btrfs::ChunkMapping> maps{{100, 1000, 50000}, {100, 1100, 90000}};
        QCOMPARE(btrfs::MapLogical(maps, address), mapped);
    }

    void chunkItems_data()
    {
        QTest::addColumn<quint64>("profile");
        QTest::addColumn<int>("stripes");
        QTest::addColumn<int>("bytes");
        QTest::addColumn<bool>("everyStripe");
        QTest::addColumn<int>("verdict");
        QTest::addColumn<int>("mappings");
        // An item is 48 bytes plus 32 for each stripe, so one, two and three stripes need 80, 112
        // and 144 bytes. The profile is a single bit: none for single, bit 3 for RAID0, bit 5 for
        // DUP and bit 9 for RAID1C3. Copies need one mapping, while striped data cannot be
        // described by the first stripe and are refused unless every stripe is asked for.
        QTest::newRow("single") << quint64(0) << 1 << 80 << false << int(btrfs::ChunkVerdict::Taken) << 1;
        QTest::newRow("DUP, first stripe") << quint64(1 << 5) << 2 << 112 << false << int(btrfs::ChunkVerdict::Taken) << 1;
        QTest::newRow("RAID1C3, first stripe") << quint64(1 << 9) << 3 << 144 << false << int(btrfs::ChunkVerdict::Taken) << 1;
        QTest::newRow("RAID0 refused") << quint64(1 << 3) << 2 << 112 << false << int(btrfs::ChunkVerdict::Striped) << 0;
        QTest::newRow("NAS kind 3, every stripe") << quint64(1 << 3) << 2 << 112 << true << int(btrfs::ChunkVerdict::Taken) << 2;
        // Two stripes need 112 bytes but the item says 80. The verdict is for the whole item: the
        // first stripe would fit, yet no mapping may be made from it.
        QTest::newRow("stripes past the item") << quint64(1 << 5) << 2 << 80 << false << int(btrfs::ChunkVerdict::Short) << 0;
        QTest::newRow("shorter than one stripe") << quint64(0) << 1 << 60 << false << int(btrfs::ChunkVerdict::Short) << 0;
        QTest::newRow("no stripes") << quint64(0) << 0 << 80 << false << int(btrfs::ChunkVerdict::NoStripes) << 0;
    }

    void chunkItems()
    {
        QFETCH(quint64, profile);
        QFETCH(int, stripes);
        QFETCH(int, bytes);
        QFETCH(bool, everyStripe);
        QFETCH(int, verdict);
        QFETCH(int, mappings);
        // The buffer holds three stripes whatever the row says, and `bytes` alone tells the parser
        // how long the item is. A parser that trusted the stripe count over the length would find
        // believable offsets there and return the wrong verdict, with no read past the buffer to
        // give it away.
        QByteArray item(144, 0);
        auto *p = reinterpret_cast<quint8 *>(item.data());
        p[0] = 0x40; // length 64
        for (int b = 0; b < 8; ++b)
            p[0x18 + b] = quint8(profile >> (8 * b));
        p[0x2C] = quint8(stripes);
        for (int s = 0; s < 3; ++s)
            p[0x30 + s * 32 + 8 + 1] = quint8(s + 1); // offsets 256, 512, 768
        std::vector<btrfs::ChunkMapping> out;
        QCOMPARE(int(btrfs::ParseChunkItem(p, quint32(bytes), 4096, everyStripe, out)), verdict);
        QCOMPARE(int(out.size()), mappings);
        if (!out.empty())
            QCOMPARE(out.front().physicalOffset, quint64(256));
    }

    // The first system-array entry must be a chunk item of object 256.
    void systemArray_data()
    {
        // The array starts with a 17-byte key (object id, type at 8, offset at 9), followed by a
        // chunk item with one 32-byte stripe, 17 + 80 = 97 bytes in all. The two refused rows
        // differ from the good one in a single key field each.
        QTest::addColumn<quint64>("objectId");
        QTest::addColumn<int>("type");
        QTest::addColumn<qint64>("mapped");
        QTest::newRow("chunk item") << quint64(256) << 228 << qint64(0x500010);
        QTest::newRow("another type") << quint64(256) << 204 << qint64(0);
        QTest::newRow("another object") << quint64(257) << 228 << qint64(0);
    }

    void systemArray()
    {
        QFETCH(quint64, objectId);
        QFETCH(int, type);
        QFETCH(qint64, mapped);
        QByteArray a(97, 0);
        auto *p = reinterpret_cast<quint8 *>(a.data());
        p[0] = quint8(objectId);
        p[1] = quint8(objectId >> 8);
        p[8] = quint8(type);
        // The 0x10 in the third byte of the key offset makes a logical start of 0x100000. The
        // length at 17 becomes 0x400000 and the stripe's offset at 73 becomes 0x500000 in the same
        // way. Address 0x100010 therefore maps to 0x500010.
        p[9 + 2] = 0x10;  // logical start 0x100000
        p[17 + 2] = 0x40; // length 0x400000
        p[61] = 1;
        p[65 + 8 + 2] = 0x50; // first stripe at 0x500000
        QCOMPARE(btrfs::MapThroughSystemArray(a, 0x100010), mapped);
        // The chunk ends at 0x100000 + 0x400000 = 0x500000, so this is the first address outside
        // it. The line after cuts off the last byte of the stripe, and an incomplete entry must
        // map nothing.
        QCOMPARE(btrfs::MapThroughSystemArray(a, 0x500000), qint64(0));
        QCOMPARE(btrfs::MapThroughSystemArray(a.left(96), 0x100010), qint64(0));
    }

    // The records by inode, through the table's growth: inodes of the top
    // tree, of a subvolume's slot and past 32 bits, up to three records
    // each, come back in the order they were made (first, chain), the
    // newest by value(), all newest first by values(); a record listed
    // twice is taken once; half of the inodes removed, the others are still
    // found; cleared, nothing is left.
    void recordIndex()
    {
        std::deque<BtrfsDirRecord> records;
        // The index works on the records by reference and stores their places in the deque, so the
        // deque has to be declared first and outlive it. Records are appended and not moved: a
        // deque keeps pointers to its elements valid when it grows at the end, and the pointer
        // comparisons below need that.
        BtrfsRecordIndex index(records);
        QList<quint64> inodes;
        // Adds three inodes on each turn, 9000 in all: a small number, the same number with a tree
        // slot in its upper bits, and one above 2^33. The first two share their low part, so a
        // hash or comparison that dropped the upper bits would mix them.
        for (quint64 i = 0; i < 3000; ++i)
            inodes << 256 + i << ((quint64(1) << BTRFS::kTreeShift) | (256 + i)) << ((quint64(1) << 33) + i * 4096);
        for (int round = 0; round < 3; ++round)
            for (int k = 0; k < inodes.size(); ++k) {
                // Inode k gets k % 3 + 1 records, one in each round, which makes 3000 x (1 + 2 +
                // 3) = 18,000 records. An inode's records thus lie far apart in the deque with
                // thousands of others between them, and the chains have to survive each growth of
                // the table.
                if (round > k % 3)
                    continue;
                records.emplace_back();
                records.back().inode = inodes[k];
                records.back().recordId = quint32(round);
                index.insert(inodes[k], records.size() - 1);
            }
        index.insert(inodes[0], 0);
        // Place 0 holds a record of inodes[0], so inserting it under inodes[1] must be refused.
        // Neither this nor the repeated insert above may change the count, which still has to
        // equal the number of records made.
        index.insert(inodes[1], 0); // not that inode's record
        QCOMPARE(index.size(), qsizetype(records.size()));
        for (int k = 0; k < inodes.size(); ++k) {
            QList<quint32> made;
            for (const BtrfsDirRecord *r = index.First(inodes[k]); r; r = index.Next(r)) {
                QCOMPARE(r->inode, inodes[k]);
                made << r->recordId;
            }
            QList<quint32> expected;
            for (int round = 0; round <= k % 3; ++round)
                expected << quint32(round);
            QCOMPARE(made, expected);
            QCOMPARE(index.value(inodes[k], nullptr)->recordId, quint32(k % 3));
            const QList<BtrfsDirRecord *> newestFirst = index.values(inodes[k]);
            QCOMPARE(newestFirst.size(), expected.size());
            QCOMPARE(newestFirst.front()->recordId, quint32(k % 3));
        }
        QVERIFY(!index.First(255));
        // Neither 255 nor 2^40 was ever inserted. The lookup must end with nothing found even
        // though the table is well filled.
        QVERIFY(!index.value(quint64(1) << 40, nullptr));
        // Every other inode leaves: the ones left are still found past the
        // slots freed before them, the ones gone are not.
        qsizetype listed = index.size();
        for (int k = 0; k < inodes.size(); k += 2) {
            // Removing an inode drops its whole chain, so the count falls by k % 3 + 1 and not by
            // one. Removing 255, which was never listed, must change nothing.
            listed -= k % 3 + 1;
            index.remove(inodes[k]);
        }
        index.remove(255);
        QCOMPARE(index.size(), listed);
        // The first round made one record for each inode in turn.
        for (int k = 0; k < inodes.size(); ++k) {
            const bool kept = k % 2 == 1;
            // Round 0 skips no inode, so the first record of inodes[k] is at place k in the deque.
            // The places still hold after half of the inodes have gone, because removal takes them
            // out of the index and leaves the records where they are.
            QCOMPARE(index.First(inodes[k]), kept ? &records[size_t(k)] : nullptr);
            QCOMPARE(index.FirstPlace(inodes[k]), kept ? qsizetype(k) : qsizetype(-1));
        }
        index.clear();
        QCOMPARE(index.size(), qsizetype(0));
        QVERIFY(!index.First(inodes[0]));
    }

    // The packed extent lists give back every field as it was put in:
    // inline data (sector from its leaf), regular and compressed extents,
    // holes, a sector no data offset gives, negative and widest values,
    // reasons; inodes ascending (one run each) and out of order (runs
    // chained, with a list met in two runs); then sorted by file offset
    // (equal offsets in the order met), one list replaced, an empty list.
    void extentStore_data()
    {
        QTest::addColumn<bool>("ascending");
        QTest::newRow("inodes ascending") << true;
        QTest::newRow("inodes out of order") << false;
    }

    void extentStore()
    {
        QFETCH(bool, ascending);
        const auto node = [](qint64 fileOffset, quint64 dataOffset, quint8 kind) {
            BtrfsExtentNode n;
            n.fileOffset = fileOffset;
            n.dataOffset = dataOffset;
            n.kind = kind;
            n.length = 4096;
            n.bytes = n.ramBytes = 4096;
            // The sector follows from the data offset in 512-byte steps, the same sector size that
            // is passed to Append. The odd nodes below override it where the two should disagree.
            n.sector = qint64(dataOffset / 512);
            return n;
        };
        const auto same = [](const BtrfsExtentNode &a, const BtrfsExtentNode &b) {
            return a.sector == b.sector && a.length == b.length && a.fileOffset == b.fileOffset
                   && a.dataOffset == b.dataOffset && a.extentOffset == b.extentOffset && a.bytes == b.bytes
                   && a.ramBytes == b.ramBytes && a.inlinePosition == b.inlinePosition
                   && a.otherEncoding == b.otherEncoding && a.kind == b.kind && a.compression == b.compression
                   && a.encryption == b.encryption && a.hole == b.hole && a.broken == b.broken;
        };
        std::vector<BtrfsExtentNode> odd;
        // An inline node: the data lie at byte 0x65 of a leaf at 0x10000, so the data offset is
        // 0x10065, while the sector is that of the leaf, 0x10000 / 512 = 128. The length of 20
        // differs from the expanded 30 bytes, so the two cannot share one stored value.
        BtrfsExtentNode n = node(0, 0x10000 + 0x65, BtrfsExtentNode::kInline);
        n.inlinePosition = 0x65;
        n.sector = 0x10000 / 512;
        n.length = 20;
        n.bytes = n.ramBytes = 30;
        odd.push_back(n);
        n = node(8192, 0x200000, BtrfsExtentNode::kRegular);
        n.compression = 3;
        n.ramBytes = 128 * 1024;
        n.extentOffset = 512;
        odd.push_back(n);
        n = node(4096, 0, BtrfsExtentNode::kPreallocated);
        n.hole = true;
        n.sector = 0;
        odd.push_back(n);
        // The second node at file offset 4096. With the preallocated one before it, it shows
        // whether sorting keeps equal offsets in the order they were met, so an unstable sort
        // would be noticed.
        n = node(4096, 0x300000, BtrfsExtentNode::kRegular);
        n.sector = 7; // not where the offset lies
        n.encryption = 1;
        n.otherEncoding = 0xFFFF;
        n.broken = "an extent reaches past its stored extent";
        odd.push_back(n);
        // The extremes of the fields: the largest file offset, all bits set in the data offset and
        // the byte count, a kind that fills its byte, a negative sector and the smallest length. A
        // packing that saves bits for common values must still give these back unchanged.
        n = node(std::numeric_limits<qint64>::max(), ~quint64(0), 0xFF);
        n.sector = -1;
        n.length = std::numeric_limits<qint64>::min();
        n.bytes = ~quint64(0);
        n.ramBytes = 0;
        n.broken = "";
        odd.push_back(n);
        // In the second list 257 comes after 300 and then once more at the end, so its extents are
        // split over two runs. The value with bit 48 set has 257 in its low part and must remain a
        // list of its own.
        const QList<quint64> inodes = ascending ? QList<quint64>{257, 300, quint64(1) << 48 | 257}
                                                : QList<quint64>{300, 257, quint64(1) << 48 | 257, 257};
        BtrfsExtentStore store;
        std::map<quint64, std::vector<BtrfsExtentNode>> met;
        for (int k = 0; k < inodes.size(); ++k)
            for (size_t i = 0; i < odd.size(); ++i) {
                // The nodes are rotated by one place for each inode, so no two lists begin alike,
                // and the extent offset is raised by k. Extents that ended up in the wrong list
                // would therefore differ from the expected ones.
                BtrfsExtentNode e = odd[(i + size_t(k)) % odd.size()];
                e.extentOffset += quint64(k);
                store.Append(inodes[k], e, 512);
                met[inodes[k]].push_back(e);
            }
        // An inode can have a list without any extent, which is not the same as having no list:
        // Extents() succeeds for 400 and gives nothing. The line after makes the same empty list
        // in the map that is compared with.
        store.AddList(400);
        met[400];
        QCOMPARE(store.size(), qsizetype(met.size()));
        std::vector<quint64> listed;
        for (const auto &m : met)
            listed.push_back(m.first);
        QCOMPARE(store.Inodes(), listed);
        std::vector<BtrfsExtentNode> got;
        // The first pass expects the order in which the extents were met, the second the order by
        // file offset. SortLists also runs after the second pass, on lists already sorted, and the
        // checks after the loop read the store in that state.
        for (int sorted = 0; sorted < 2; ++sorted) {
            for (const auto &m : met) {
                QVERIFY(store.Extents(m.first, got));
                std::vector<BtrfsExtentNode> want = m.second;
                if (sorted)
                    std::stable_sort(want.begin(), want.end(), [](const BtrfsExtentNode &a, const BtrfsExtentNode &b) {
                        return a.fileOffset < b.fileOffset;
                    });
                QCOMPARE(got.size(), want.size());
                QVERIFY(std::equal(got.cbegin(), got.cend(), want.cbegin(), same));
            }
            store.SortLists();
        }
        // For an inode with no list the call returns false and also empties the vector, so extents
        // left from an earlier lookup cannot be taken for an answer.
        QVERIFY(!store.Extents(258, got) && got.empty());
        QVERIFY(!store.Contains(258));
        store.Replace(300, {odd[4]}, 512);
        QVERIFY(store.Extents(300, got) && got.size() == 1 && same(got[0], odd[4]));
        // Replacing the list of 300 by a single extent must leave its neighbours alone. Inode 257
        // still has its five extents, or ten where it was met twice.
        QVERIFY(store.Extents(257, got) && got.size() == (ascending ? 1 : 2) * odd.size());
        store.Clear();
        QVERIFY(!store.Contains(257) && store.Inodes().empty());
    }

    // Entries to inodes: ids numbered in turn (the table), out of turn, far
    // past them (the hash, taken into the table as it grows past them), id
    // 0 and an id given again (the newest inode stands); keys ascending.
    void entryInodes()
    {
        BtrfsEntryInodes map;
        std::map<quint32, quint64> want;
        // Each insert is mirrored in an ordinary map, which becomes the expected content. Since
        // std::map runs in ascending order, it also gives the order that keys() has to keep.
        const auto put = [&](quint32 id, quint64 inode) {
            map.insert(id, inode);
            want[id] = inode;
        };
        put(0x7FFFFFF0u, 1);
        put(9000, 2);
        // The ids run 6, 9, 12 and so on up to 19,998, and 9000 is one of them. That id had inode
        // 2 before the loop, gets 9000 << 20 in it and 4 afterwards, so an old value left in one
        // of the two structures would show.
        for (quint32 id = 6; id < 20000; id += 3)
            put(id, quint64(id) << 20);
        put(5, 3);
        // Id 0 with inode 0 must still count as present. A table that used 0 as its mark for an
        // empty slot would lose it and give the default of 77 in the loop below.
        put(0, 0);
        put(9000, 4);
        QCOMPARE(map.size(), qsizetype(want.size()));
        std::vector<quint32> ids;
        for (const auto &w : want) {
            ids.push_back(w.first);
            QVERIFY(map.contains(w.first));
            QCOMPARE(map.value(w.first, 77), w.second);
        }
        QCOMPARE(map.keys(), ids);
        // 7 lies inside the range of the ids but between two of them, and 0x7FFFFFF1 is next to
        // the far one. Both must be absent, with value() giving the caller's default.
        QVERIFY(!map.contains(7) && !map.contains(0x7FFFFFF1u));
        QCOMPARE(map.value(7, 77), quint64(77));
        map.clear();
        QVERIFY(!map.contains(6) && map.keys().empty());
    }

    // Items whose data leaves the node, or whose header lies past it.
    void leafBounds()
    {
        const quint32 nodeSize = 4096;
        QByteArray node(int(nodeSize), 0);
        auto *p = reinterpret_cast<quint8 *>(node.data());
        // Writes just the offset (at 17) and the size (at 21) of an item header; the key stays
        // zero, since the bounds check needs neither the type nor the object.
        auto item = [&](int index, quint32 offset, quint32 size) {
            quint8 *h = p + 101 + index * 25;
            for (int b = 0; b < 4; ++b) {
                h[17 + b] = quint8(offset >> (8 * b));
                h[21 + b] = quint8(size >> (8 * b));
            }
        };
        item(0, 3000, 100);  // inside
        item(1, 3990, 10);   // 101 + 3990 + 10 > 4096
        item(2, 0, 10);      // no offset
        item(3, 100, 0);     // no size
        // The data would begin at 101 + 3995 = 4096, exactly the node's end. In 32 bits the sum
        // with this size wraps round to 4080, which looks like a place inside the node, so the
        // check has to be made in a way that cannot overflow.
        item(4, 3995, 0xFFFFFFF0u);
        QVERIFY(btrfs::ItemAt(p, nodeSize, 0).data == p + 101 + 3000);
        for (int i = 1; i <= 4; ++i)
            QVERIFY2(!btrfs::ItemAt(p, nodeSize, quint32(i)).data, qPrintable(QString::number(i)));
        // A million items are cut to (4096 - 101) / 25 = 159, and for inner nodes with their
        // 33-byte pointers to 121. The division drops the rest, so a header only partly inside the
        // node is not counted.
        QCOMPARE(btrfs::UsableItems(1000000, nodeSize), (nodeSize - 101) / 25);
        QCOMPARE(btrfs::UsableKeyPointers(1000000, nodeSize), (nodeSize - 101) / 33);
        // A field a short item lacks reads 0.
        QCOMPARE(btrfs::FieldLe64(p, 20, 16), quint64(0));
    }

    // Every file of the NAS shapes walked and hashed: the bytes equal what
    // btrfs restore extracts (and the source tree holds). The Synology shape
    // has zlib, LZO and zstd extents, inline and regular, a 200-piece file,
    // a reflink copy overwritten in its middle and a sparse file.
    void fileContent_data() { nasShapes_data(); }

    void fileContent()
    {
        if (!m_shapes)
            QSKIP(qPrintable(Text(Path(QStringLiteral("shapes.txt")))));
        QFETCH(QString, name);
        QFETCH(quint8, nasKind);
        QFETCH(quint32, units);
        QHash<QString, QByteArray> restored;
        for (const QString &line : Text(Path(name + QStringLiteral(".sums"))).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            restored.insert(line.mid(66), line.left(64).toLatin1());
        // The oracles agree: the source tree's files come out of btrfs restore as they went in.
        for (const QString &line : Text(Path(QStringLiteral("src.sums"))).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            QCOMPARE(restored.value(line.mid(66)), line.left(64).toLatin1());
        // These checks are on the fixture, not on the reader: if the script stopped producing a
        // compression kind, a compressed inline file or a shared extent, the walk below would pass
        // without having tested it. A nonzero extent offset is the trace of the overwritten
        // reflink copy.
        if (name == QLatin1String("syno")) {
            const QString dump = Text(Path(QStringLiteral("syno.fsdump")));
            for (const char *shape : {"extent compression 1", "extent compression 2", "extent compression 3",
                                      "ram_bytes 3000 compression 1", "ram_bytes 3000 compression 2",
                                      "ram_bytes 3000 compression 3"})
                QVERIFY2(dump.contains(QLatin1String(shape)), shape);
            QVERIFY(dump.contains(QRegularExpression(QStringLiteral("extent data offset [1-9]"))));
            QVERIFY(dump.count(QStringLiteral("EXTENT_DATA")) > 200);
        }
        const quint64 root = Text(Path(name + QStringLiteral(".root"))).trimmed().toULongLong();
        DrivePtr drive;
        BTRFS &r = Scan(name + QStringLiteral(".img"), units, nasKind, root, drive);
        QVERIFY(r.SelectedSubvolume);
        QFile imageFile(Path(name + QStringLiteral(".img")));
        QVERIFY(imageFile.open(QIODevice::ReadOnly));
        const QByteArray image = imageFile.readAll();
        int walked = 0;
        for (FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
            if (IsFolderEntry(*e) || !e->parentAttached || e->typeState == kTypeLevelCategory
                || e->typeState == kTypeLevelExtension || e == gApp.FoundListHead)
                continue;
            const QString path = EntryPath(e);
            QVERIFY2(restored.contains(path), qPrintable(path));
            QByteArray bytes;
            const ContentFeedResult fed = r.FeedBtrfsFileContent(*e, [&](const quint8 *data, quint32 n) {
                bytes.append(reinterpret_cast<const char *>(data), int(n));
                return true;
            });
            // A walk that stops early still hands over the bytes before the fault, so Whole() is
            // asked before the bytes are compared, and the message gives the reader's reason. Only
            // then do the length and the hash mean something.
            QVERIFY2(fed.Whole(), qPrintable(path + QLatin1Char(' ') + QLatin1String(fed.broken ? fed.broken : "")));
            QCOMPARE(fed.fed, quint64(e->size));
            QCOMPARE(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex(), restored.value(path));
            // The preview's locator places a middle range where the walk found it.
            const quint64 from = e->size / 3, length = qMin<quint64>(e->size - from, 300000);
            // The range starts a third of the way in and has at most 300,000 bytes, so it usually
            // begins inside an extent and for compressed data needs the `skip` of a piece.
            // LocateBtrfsBytes returns null when it succeeds. For an empty file the range is empty
            // and so is the result.
            std::vector<BtrfsPiece> pieces;
            QVERIFY(!r.LocateBtrfsBytes(*e, from, length, pieces));
            QCOMPARE(Assemble(image, pieces), bytes.mid(int(from), int(length)));
            // The hashing walk is the same walk, except for ".DS_Store".
            QCryptographicHash own(QCryptographicHash::Sha256);
            // HashFileData adds to whatever FileHash points at. It is a plain pointer to a local
            // here, so it is set back to null before the object goes out of scope.
            r.FileHash = &own;
            const bool hashed = r.HashFileData(e);
            r.FileHash = nullptr;
            QCOMPARE(hashed, !path.endsWith(QLatin1String(".DS_Store")));
            if (hashed)
                QCOMPARE(own.result().toHex(), restored.value(path));
            ++walked;
        }
        // Each path was already looked up in `restored`, so equal counts show that no file was
        // left out of the walk.
        QCOMPARE(walked, restored.size());
        if (name == QLatin1String("syno")) {
            // The 200 pieces are 200 extents, in file-offset order.
            std::vector<BtrfsExtentNode> pieces;
            bool listed = false;
            for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next)
                if (!IsFolderEntry(*e) && e->parentAttached && EntryPath(e) == QLatin1String("other/pieces.bin"))
                    listed = r.ExtentsOf(e->id, pieces);
            QVERIFY(listed);
            // The bound is lower than the 200 pieces the file is made of, so the check does not
            // depend on each one being its own extent. The order matters more: the content walk
            // goes through the list from front to back.
            QVERIFY(pieces.size() >= 100);
            QVERIFY(std::is_sorted(pieces.begin(), pieces.end(),
                                   [](const BtrfsExtentNode &a, const BtrfsExtentNode &b) {
                                       return a.fileOffset < b.fileOffset;
                                   }));
        }
    }

    // Hand-made leaves over a hand-made volume: the leaf at volume byte
    // 64 KiB, data from 128 KiB on, logical addresses 1 MiB above physical.
    void contentWalk_data()
    {
        QTest::addColumn<QByteArray>("node");
        QTest::addColumn<quint32>("items");
        QTest::addColumn<QByteArray>("image");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<QString>("broken");
        QTest::addColumn<int>("inlinePosition");
        // contentWalk maps the whole image as one chunk that starts at logical 1 MiB and physical
        // 0, so a logical address is kLogical plus the byte in the image. Block a, for example,
        // lies at byte 0x20000 and is addressed as 0x120000.
        constexpr quint64 kLogical = 0x100000;
        constexpr quint32 kData = 0x20000;
        QByteArray image(0x80000, 0);
        auto put = [&image](quint32 at, const QByteArray &bytes) {
            image.replace(int(at), bytes.size(), bytes);
        };
        // The three blocks have different patterns, and the period of the first does not divide
        // 4096: its byte 4096 is 'C' (4096 % 23 = 2), where byte 0 is 'A'. Reading the wrong
        // block, or the right block at the wrong offset, therefore changes the result.
        QByteArray a(8192, 0), b(4096, 0), c(8192, 0);
        for (int i = 0; i < a.size(); ++i)
            a[i] = char('A' + i % 23);
        for (int i = 0; i < b.size(); ++i)
            b[i] = char('a' + i % 19);
        for (int i = 0; i < c.size(); ++i)
            c[i] = char(i * 7);
        put(kData, a);
        put(kData + 0x4000, b);
        put(kData + 0x8000, c);
        QByteArray text;
        for (int i = 0; text.size() < 20000; ++i)
            text += QByteArray::number(i) + ' ';
        text.truncate(20000);
        // qCompress puts four bytes with the length in front of the zlib stream, which a volume
        // does not have, so they are cut off. The other uses of qCompress in this class do the
        // same.
        const QByteArray zlib = qCompress(text.left(6000)).mid(4);
        put(kData + 0x10000, zlib);
        QByteArray damaged = zlib;
        damaged[40] = char(damaged[40] ^ 0x5A);
        damaged[41] = char(damaged[41] ^ 0xA5);
        put(kData + 0x12000, damaged);
        const QByteArray lzo = LzoFrame(text, 4096);
        put(kData + 0x18000, lzo);
        const QByteArray zstd = Zstd(text.left(3000));
        // As a kernel of today writes a 3,000-byte inline extent: the whole
        // 4 KiB sector compressed, the zeros past the file's end with it.
        const QByteArray sector = text.left(3000) + QByteArray(1096, 0);

        auto row = [&](const char *title, const Leaf &l, const QByteArray &expected, const QString &broken = {},
                       const QString &name = QStringLiteral("file"), int inlinePosition = -1) {
            QTest::newRow(title) << l.node << l.items << image << name << expected << broken << inlinePosition;
        };
        auto file = [](Leaf &l, quint64 size) {
            l.Inode(300, size);
            l.Dir(256, 300, "file", 1);
        };
        const QByteArray small = QByteArray("thirty-six bytes of inline file data");
        {
            Leaf l;
            file(l, 36);
            l.Inline(300, small);
            // The items take 160, 34 and 57 bytes from the end, so the inline item begins at 3845
            // and its 36 data bytes at 3866. The test compares that with the position the reader
            // keeps for the extent.
            row("inline data at their place in the leaf", l, small, {}, QStringLiteral("file"), int(l.End()) + 21);
        }
        {
            Leaf l;
            file(l, 8192);
            l.Extent(300, 4096, kLogical + kData + 0x4000, 4096, 0, 4096);
            l.Extent(300, 0, kLogical + kData, 8192, 0, 4096);
            row("extents met out of offset order", l, a.left(4096) + b);
        }
        {
            Leaf l;
            file(l, 20000);
            // Built up for 20,000 bytes: block a to 4096, an extent with address 0 to 8192,
            // nothing at all to 12,288, block b to 16,384, and then 3616 bytes up to the file's
            // size with no extent. All three kinds of absence must read as zeros, and the last
            // must stop at the size.
            l.Extent(300, 0, kLogical + kData, 8192, 0, 4096);
            l.Extent(300, 4096, 0, 4096, 0, 4096);
            l.Extent(300, 12288, kLogical + kData + 0x4000, 4096, 0, 4096);
            row("hole, gap and a hole at the end", l, a.left(4096) + QByteArray(8192, 0) + b + QByteArray(3616, 0));
        }
        {
            Leaf l;
            file(l, 8192);
            // The extent has an address, and block a really lies there. Its type says the space
            // was reserved but not written, so those old bytes must not appear in the file.
            l.Extent(300, 0, kLogical + kData, 8192, 0, 4096, 0, 0, 0, 2);
            l.Extent(300, 4096, kLogical + kData + 0x4000, 4096, 0, 4096);
            row("preallocated range as zeros", l, QByteArray(4096, 0) + b);
        }
        {
            Leaf l;
            file(l, 9000);
            l.Extent(300, 0, kLogical + kData, 8192, 0, 1000);
            l.Extent(300, 1000, kLogical + kData + 0x8000, 8192, 0, 8000);
            row("a first extent shorter than a node, then more", l, a.left(1000) + c.left(8000));
        }
        {
            Leaf l;
            file(l, 4096);
            l.Extent(300, 0, kLogical + kData, 8192, 4096, 4096);
            row("extent offset inside a shared extent", l, a.mid(4096, 4096));
        }
        {
            Leaf l;
            file(l, 6000);
            // The stream gives 6000 bytes while the extent claims 8192. That is no fault, because
            // the file itself ends at 6000. The later row with the same extent and a file size of
            // 8192 expects the opposite: 6000 bytes and then the reason.
            l.Extent(300, 0, kLogical + kData + 0x10000, quint64(zlib.size()), 0, 8192, 1, 8192);
            row("zlib extent", l, text.left(6000));
        }
        {
            Leaf l;
            file(l, 20000);
            l.Extent(300, 0, kLogical + kData + 0x18000, quint64(lzo.size()), 0, 20480, 2, 20480);
            row("LZO extent of several 4 KiB segments", l, text);
        }
        {
            Leaf l;
            file(l, 3000);
            l.Inline(300, zstd, 3, 3000);
            row("zstd inline extent", l, text.left(3000));
        }
        {
            Leaf l;
            file(l, 3000);
            l.Inline(300, qCompress(sector).mid(4), 1, 3000);
            row("zlib inline extent expanding past its ram bytes", l, text.left(3000));
        }
        {
            Leaf l;
            file(l, 3000);
            l.Inline(300, LzoFrame(sector, 4096), 2, 3000);
            row("LZO inline extent expanding past its ram bytes", l, text.left(3000));
        }
        {
            Leaf l;
            file(l, 3000);
            l.Inline(300, Zstd(sector), 3, 3000);
            row("zstd inline extent expanding past its ram bytes", l, text.left(3000));
        }
        {
            Leaf l;
            file(l, 3000);
            // The stream ends after 2000 of the 3000 bytes the file needs. The bytes that came out
            // are fed before the fault is told, and no zeros may be added to make up the missing
            // 1000.
            l.Inline(300, Zstd(text.left(2000)), 3, 3000);
            row("inline extent ending before its ram bytes", l, text.left(2000), QStringLiteral("end before"));
        }
        {
            Leaf l;
            file(l, 8192);
            l.Extent(300, 0, kLogical + kData + 0x10000, quint64(zlib.size()), 0, 8192, 1, 8192);
            row("regular extent ending before the bytes the file takes", l, text.left(6000),
                QStringLiteral("end before"));
        }
        {
            Leaf l;
            file(l, 0);
            row("empty file", l, {});
        }
        {
            Leaf l;
            file(l, 36);
            l.Inline(300, small);
            row(".DS_Store not hashed", l, small, {}, QStringLiteral("x.DS_Store"));
        }
        {
            Leaf l;
            file(l, 6000);
            l.Extent(300, 0, kLogical + kData + 0x12000, quint64(damaged.size()), 0, 8192, 1, 8192);
            row("damaged zlib stream", l, {}, QStringLiteral("zlib data are damaged"));
        }
        {
            Leaf l;
            file(l, 4096);
            // The stream goes on to 6000 bytes, but the extent ends at 4096. The rest belongs to
            // no file range, and meeting it must not be called damage.
            l.Extent(300, 0, kLogical + kData + 0x10000, quint64(zlib.size()), 0, 4096, 1, 4096);
            row("zlib data going on past the extent's size end there", l, text.left(4096));
        }
        {
            Leaf l;
            file(l, 4096);
            l.Extent(300, 0, kLogical + kData + 0x10000, 200000, 0, 4096, 1, 4096);
            row("compressed extent over 128 KiB", l, {}, QStringLiteral("128 KiB"));
        }
        {
            Leaf l;
            file(l, 8192);
            l.Extent(300, 0, kLogical + kData, 4096, 0, 4096);
            // The first extent is good and is fed; the second has its encryption byte set and ends
            // the walk. The bytes expected are therefore the first 4096 and not an empty result.
            l.Extent(300, 4096, kLogical + kData + 0x4000, 4096, 0, 4096, 0, 0, 1);
            row("encrypted extent", l, a.left(4096), QStringLiteral("encrypted"));
        }
        {
            Leaf l;
            file(l, 4096);
            l.Extent(300, 0, 0x900000, 4096, 0, 4096);
            row("address no chunk maps", l, {}, QStringLiteral("no chunk"));
        }
        {
            Leaf l;
            file(l, 8192);
            // Without compression an extent cannot give more than is stored: 8192 bytes are asked
            // of 4096 on the disk. The bytes behind it in the image are also part of block a, so a
            // missing check would hand over believable data.
            l.Extent(300, 0, kLogical + kData, 4096, 0, 8192);
            row("extent length beyond its disk extent", l, {}, QStringLiteral("reaches past"));
        }
        {
            Leaf l;
            file(l, 4096);
            l.Extent(300, 0, kLogical + kData, 4096, 0, 4096, 0, 0, 0, 1, 40);
            row("item shorter than its fields", l, {}, QStringLiteral("shorter than its fields"));
        }
        {
            Leaf l;
            file(l, 4096);
            l.Extent(300, 0, kLogical + kData, 4096, 0, 4096);
            // The item's data size reaches past the node.
            l.node[101 + int(l.items - 1) * 25 + 22] = char(0x40);
            // The poked byte is the second of the size field, so the item claims 53 + 0x4000 =
            // 16,437 bytes in a 4096-byte node. The file must then be reported as broken and not
            // pass as one that simply has no extent and reads as zeros.
            row("item leaving its leaf", l, {}, QStringLiteral("outside its leaf"));
        }
        {
            Leaf l;
            file(l, 36);
            // An uncompressed inline extent with 20 bytes present while it claims 36. Unlike a
            // compressed stream that ends early, nothing of it is fed.
            l.Inline(300, small.left(20), 0, 36);
            row("inline data shorter than they say", l, {}, QStringLiteral("cut short"));
        }
    }

    void contentWalk()
    {
        QFETCH(QByteArray, node);
        QFETCH(quint32, items);
        QFETCH(QByteArray, image);
        QFETCH(QString, name);
        QFETCH(QByteArray, expected);
        QFETCH(QString, broken);
        QFETCH(int, inlinePosition);
        constexpr qint64 kLeaf = 0x10000;
        // The leaf goes into the image as well as to the parser, because inline data are read back
        // from the volume at the position kept for them. A leaf that was parsed but not on the
        // volume would give zeros for such files.
        image.replace(int(kLeaf), node.size(), node);
        const QString path = Path(QStringLiteral("hand.img"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(f.write(image), qint64(image.size()));
        }
        ClearFoundModel();
        DrivePtr drive = VolumeImage(path, 1, 0, 0);
        gApp.SelectedDrive = drive.get();
        gApp.ImageFilePath = path;
        gApp.ImageFileMode = 1;
        gApp.ScanStopRequested = 0;
        gApp.ScanCategoryFlags = {1, 0, 0, 0, 0, 0, 0, 0};
        BTRFS &r = *EnsureBtrfsReader();
        r.ResetScanData();
        r.InitScanState();
        r.ConnectRawFileSysSignals(true);
        r.Superblock = std::make_unique<btrfs::SuperblockInfo>();
        r.Superblock->nodeSize = Leaf::kNodeSize;
        // One chunk over the whole image, with the fields length, logical start and physical
        // offset. Its end is at 0x180000, so the address 0x900000 in the unmapped case lies
        // outside it.
        r.ChunkMappings = {{quint64(image.size()), 0x100000, 0}};
        r.ParseFsTreeLeaf(kLeaf, reinterpret_cast<const quint8 *>(image.constData() + kLeaf), items, false);
        r.GatherFilesAndFolders();
        const BtrfsDirRecord *record = r.RecordsByInode.value(300, nullptr);
        QVERIFY(record);
        // The list is not finalised here, so the entry is made by hand from the record of inode
        // 300, whose id is the key to the extents. The name is the row's own, since the hashing
        // walk judges by the entry's name and not by the one in the leaf.
        FoundEntry e{};
        e.id = quint32(record->recordId);
        e.size = record->size;
        std::u16string ownName = name.toStdU16String();
        // The entry borrows the buffer of the local string and does not own it. For that reason
        // the string must live through both walks, and the pointer is cleared before the entry
        // goes away.
        e.name = ownName.data();
        std::vector<BtrfsExtentNode> extents;
        const bool listed = r.ExtentsOf(e.id, extents);
        if (inlinePosition >= 0) {
            QVERIFY(listed && !extents.empty());
            QCOMPARE(int(extents.front().inlinePosition), inlinePosition);
            QCOMPARE(extents.front().dataOffset, quint64(kLeaf + inlinePosition));
        }
        QByteArray got;
        const ContentFeedResult fed = r.FeedBtrfsFileContent(e, [&](const quint8 *data, quint32 bytes) {
            got.append(reinterpret_cast<const char *>(data), int(bytes));
            return true;
        });
        if (broken.isEmpty()) {
            QVERIFY2(fed.Whole(), fed.broken);
            QCOMPARE(got.size(), expected.size());
            QCOMPARE(got, expected);
        } else {
            QVERIFY(fed.broken);
            QVERIFY2(QString::fromLatin1(fed.broken).contains(broken), fed.broken);
            // Only the bytes before the fault were fed, never stored compressed bytes.
            QCOMPARE(got, expected);
        }
        QCryptographicHash hash(QCryptographicHash::Sha256);
        r.FileHash = &hash;
        const bool hashed = r.HashFileData(&e);
        r.FileHash = nullptr;
        e.name = nullptr;
        QCOMPARE(hashed, !name.contains(QLatin1String(".DS_Store")));
        // A hash has a defined expected value for whole files alone. For a broken one the checks
        // above on the reason and on the bytes fed are what counts.
        if (hashed && broken.isEmpty())
            QCOMPARE(hash.result(), QCryptographicHash::hash(expected, QCryptographicHash::Sha256));
    }

    void foundByContent_data()
    {
        QTest::addColumn<quint32>("units");
        QTest::newRow("512-byte sectors") << 1u;
        QTest::newRow("4096-byte sectors") << 8u;
    }

    // A file found by its content is read from where it lies, in the
    // source's sectors, whatever its name.
    void foundByContent()
    {
        QFETCH(quint32, units);
        QByteArray image(0x40000, 0);
        for (int i = 0; i < image.size(); ++i)
            image[i] = char((i * 31) >> 3);
        const QString path = Path(QStringLiteral("found.img"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(f.write(image), qint64(image.size()));
        }
        ClearFoundModel();
        DrivePtr drive = VolumeImage(path, units, 0, 0);
        gApp.SelectedDrive = drive.get();
        gApp.ImageFilePath = path;
        gApp.ImageFileMode = 1;
        gApp.ScanStopRequested = 0;
        BTRFS &r = *EnsureBtrfsReader();
        r.ResetScanData();
        r.InitScanState();
        r.ConnectRawFileSysSignals(true);
        FoundEntry e{};
        e.entryFlags = kEntryRemnantOrSignature;
        // The location counts in the volume's own sectors: 24 is byte 12,288 with 512-byte sectors
        // and byte 98,304 with 4096-byte ones. The size of 70,000 is a multiple of neither, so the
        // last sector must be handed over in part.
        e.location = 24;
        e.size = 70000;
        // In contentWalk this name keeps a file from being hashed. An entry flagged as found by
        // its content has to be hashed all the same, because its location alone says what it is.
        std::u16string name = u".DS_Store";
        e.name = name.data();
        const QByteArray expected = image.mid(int(24 * 512 * units), 70000);
        QByteArray got;
        const ContentFeedResult fed = r.FeedBtrfsFileContent(e, [&](const quint8 *data, quint32 n) {
            got.append(reinterpret_cast<const char *>(data), int(n));
            return true;
        });
        QVERIFY(fed.Whole());
        QCOMPARE(got, expected);
        QCryptographicHash hash(QCryptographicHash::Sha256);
        r.FileHash = &hash;
        QVERIFY(r.HashFileData(&e));
        r.FileHash = nullptr;
        e.name = nullptr;
        QCOMPARE(hash.result(), QCryptographicHash::hash(expected, QCryptographicHash::Sha256));
    }

    // The three decoders as the kernel reads: up to the size asked for and
    // no further, however far the stream goes on; an early end, damage or a
    // cut stream say so, an early end and a cut keeping the bytes that came
    // out before.
    void expansion_data()
    {
        QTest::addColumn<quint8>("compression");
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QByteArray>("whole"); // what the stream holds
        QTest::addColumn<quint32>("limit");
        QTest::addColumn<quint32>("sectorBytes");
        QTest::addColumn<QString>("why");
        QByteArray text;
        // Numbers in a scattered order between equal words give text that compresses but does not
        // repeat from line to line, so output from the wrong place in the stream would not match.
        for (int i = 0; text.size() < 40000; ++i)
            text += "line " + QByteArray::number(i * 7919 % 10007) + '\n';
        text.truncate(40000);
        const QByteArray page = text.left(4096), all = text.left(20000);
        const QByteArray zlib = qCompress(page).mid(4), lzo = LzoFrame(page, 4096), zstd = Zstd(page);
        auto row = [](const char *title, quint8 kind, const QByteArray &stored, const QByteArray &whole,
                      quint32 limit, quint32 sector = 4096, const QString &why = {}) {
            QTest::newRow(title) << kind << stored << whole << limit << sector << why;
        };
        row("zlib, all of it", 1, zlib, page, 4096);
        row("zlib, stopped at the size asked for", 1, zlib, page, 3000);
        // The stream holds 4096 bytes and 5000 are asked for. The decoder has to report the early
        // end and still hand back all 4096, which expansion() checks for this reason.
        row("zlib, ending early", 1, zlib, page, 5000, 4096, QStringLiteral("end before"));
        row("zlib, cut", 1, zlib.left(zlib.size() / 2), page, 4096, 4096, QStringLiteral("cut short"));
        row("LZO, stopped inside its one segment", 2, lzo, page, 3000);
        row("LZO, ending early", 2, lzo, page, 5000, 4096, QStringLiteral("end before"));
        row("LZO, segments across sector ends", 2, LzoFrame(all, 4096), all, 20000);
        row("LZO, stopped in a later segment", 2, LzoFrame(all, 4096), all, 9000);
        row("LZO, 16 KiB sectors", 2, LzoFrame(all, 16384), all, 20000, 16384);
        // The same frame as in the row before, read with the wrong sector size. The sector size
        // decides how far one segment may expand and where padding is expected, so it has to come
        // from the volume and cannot be fixed at 4 KiB.
        row("LZO, 16 KiB segments read as 4 KiB ones", 2, LzoFrame(all, 16384), all, 20000, 4096,
            QStringLiteral("damaged"));
        row("LZO, a segment length past the total", 2, lzo.left(lzo.size() - 10), page, 4096, 4096,
            QStringLiteral("damaged"));
        row("LZO, sector size no volume has", 2, lzo, page, 4096, 6000, QStringLiteral("sector size"));
        row("zstd, stopped at the size asked for", 3, zstd, page, 3000);
        // A stored extent fills whole sectors, so zeros follow the end of the frame. The decoder
        // must stop at the frame's end and not take them for the start of another one.
        row("zstd, padded to the sector", 3, zstd + QByteArray(4096 - zstd.size(), 0), page, 4096);
        row("zstd, ending early", 3, zstd, page, 5000, 4096, QStringLiteral("end before"));
        row("zstd, cut", 3, zstd.left(zstd.size() - 8), page, 4096, 4096, QStringLiteral("cut short"));
        row("zstd, not a frame", 3, zlib, page, 4096, 4096, QStringLiteral("damaged"));
        row("unknown kind", 4, zlib, page, 4096, 4096, QStringLiteral("unknown"));
    }

    void expansion()
    {
        QFETCH(quint8, compression);
        QFETCH(QByteArray, stored);
        QFETCH(QByteArray, whole);
        QFETCH(quint32, limit);
        QFETCH(quint32, sectorBytes);
        QFETCH(QString, why);
        std::vector<quint8> out;
        const char *fault = btrfs::DecompressExtent(compression, reinterpret_cast<const quint8 *>(stored.constData()),
                                                    quint32(stored.size()), limit, sectorBytes, out);
        const QByteArray got(reinterpret_cast<const char *>(out.data()), int(out.size()));
        if (why.isEmpty()) {
            QVERIFY2(!fault, fault);
            QCOMPARE(got, whole.left(int(limit)));
            return;
        }
        QVERIFY(fault);
        QVERIFY2(QString::fromLatin1(fault).contains(why), fault);
        // With a fault the output must be shorter than asked and must be a true beginning of the
        // data, so a caller can use what it got up to its length. After an early end that is the
        // whole stream; after damage it must be nothing.
        QVERIFY(got.size() < int(limit));
        QCOMPARE(got, whole.left(got.size()));
        if (why == QLatin1String("end before"))
            QCOMPARE(got, whole);
        // What a decoder gave before it saw damage is no one's bytes.
        if (why == QLatin1String("damaged"))
            QCOMPARE(got, QByteArray());
    }

    // A volume a Linux 7.3 kernel wrote (the folders zlib, lzo and zstd,
    // each with a 3,000-byte small.txt in a compressed inline extent whose
    // stream covers the whole 4 KiB sector, and a 300 KiB text.txt in
    // regular ones): every file reads back as the kernel gives it.
    void kernelInlineExtents()
    {
        const QString packed =
            SourceDir() + QStringLiteral("/../shared/findings/btrfs-inline-compressed.img.xz");
        if (!QFile::exists(packed))
            QSKIP(qPrintable(packed + QStringLiteral(" is not beside the source tree")));
        const QString image = Path(QStringLiteral("kernel-inline.img"));
        {
            QProcess xz;
            xz.setStandardInputFile(QProcess::nullDevice());
            // The output goes straight into the image file and not through a pipe, so the unpacked
            // volume is not held in memory. The block around the process makes sure it has ended
            // before the image is opened.
            xz.setStandardOutputFile(image, QIODevice::Truncate);
            xz.start(QStringLiteral("xz"), {QStringLiteral("-dc"), packed});
            // waitForFinished also returns false when the program could not be started, so a
            // machine without xz fails here with this message. The line after catches a damaged
            // archive through the exit code.
            QVERIFY2(xz.waitForFinished(120000), "xz did not finish");
            QVERIFY2(xz.exitStatus() == QProcess::NormalExit && xz.exitCode() == 0, xz.readAllStandardError());
        }
        // What the files hold, as a read-only mount of the volume gives them.
        const QByteArray small = Repeated("a line of text that compresses well", 3000);
        const QByteArray text = Repeated("another line, longer, that compresses well too", 307200);
        // The digests are fixed values for the two files, checked before the volume is read. A
        // slip in Repeated() or in the text lines thus fails here and is not taken for an error of
        // the reader.
        QCOMPARE(QCryptographicHash::hash(small, QCryptographicHash::Sha256).toHex(),
                 QByteArray("820176dd893862d248ea97012e42c983579fd5710ed2a1197083473ff8862ccd"));
        QCOMPARE(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex(),
                 QByteArray("fc38c35bd787a57273920d1f45cbc509ae67cfc78d5b6238681a90f76073ba04"));
        DrivePtr drive;
        BTRFS &r = Scan(QStringLiteral("kernel-inline.img"), 1, 0, 0, drive);
        QSet<QString> read;
        for (FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
            if (IsFolderEntry(*e) || !e->name || e->typeState == kTypeLevelCategory
                || e->typeState == kTypeLevelExtension || e == gApp.FoundListHead)
                continue;
            const QString path = EntryPath(e);
            const QString name = QString::fromUtf16(e->name);
            if (name != QLatin1String("small.txt") && name != QLatin1String("text.txt"))
                continue;
            QByteArray bytes;
            const ContentFeedResult fed = r.FeedBtrfsFileContent(*e, [&](const quint8 *data, quint32 n) {
                bytes.append(reinterpret_cast<const char *>(data), int(n));
                return true;
            });
            QVERIFY2(fed.Whole(), qPrintable(path + QLatin1Char(' ') + QLatin1String(fed.broken ? fed.broken : "")));
            QCOMPARE(bytes, name == QLatin1String("small.txt") ? small : text);
            read.insert(path);
        }
        // Comparing the set of paths catches a file that is missing from the list, which the loop
        // alone would pass over in silence. All three folders must have given both of their files.
        QCOMPARE(read, (QSet<QString>{QStringLiteral("zlib/small.txt"), QStringLiteral("zlib/text.txt"),
                                      QStringLiteral("lzo/small.txt"), QStringLiteral("lzo/text.txt"),
                                      QStringLiteral("zstd/small.txt"), QStringLiteral("zstd/text.txt")}));
    }

    void utf8Cut()
    {
        const QByteArray name = QByteArrayLiteral("caf\xc3\xa9");
        // The last letter takes two bytes, so the name has five. A plain cut after four would
        // leave the first half of that letter, and the cut therefore goes back to the three whole
        // ones. With a limit of five the name stays complete.
        QCOMPARE(btrfs::Utf8Cut(reinterpret_cast<const quint8 *>(name.constData()), 5, 4), QStringLiteral("caf"));
        QCOMPARE(btrfs::Utf8Cut(reinterpret_cast<const quint8 *>(name.constData()), 5, 5), QString::fromUtf8(name));
    }
};

QTEST_GUILESS_MAIN(TestBtrfsReader)
#include "tst_btrfs_reader.moc"
