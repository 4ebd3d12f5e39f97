// The APFS deep scan: the public macOS container (tests/fixtures/make_apfs.sh)
// against fls and istat, a 2 GiB mkapfs container with files written into
// its unallocated blocks and a 4 TiB one (tests/fixtures/make_apfs_deep.sh)
// against pstat, sha256 and file, the software-encrypted copy of the public
// one (tests/fixtures/make_apfs_encrypted.sh) with files in its free blocks
// for the reading threads; small containers held in memory for the space
// manager's bounds and the leaf test.
#include "ApfsImageReader.h"
#include "ApfsLeaves.h"
#include "FixtureRun.h"
#include "ProgramOutput.h"

#include "disk/DriveRecords.h"
#include "disk/MacVolumes.h"
#include "fs/common/ContentFeed.h"
#include "fs/common/FreeClusterWalk.h"
#include "fs/common/NodeChain.h"
#include "fs/common/SizingAhead.h"
#include "fs/hfs_apfs/APFSVol.h"
#include "fs/hfs_apfs/QAPFS.h"

#include <QCryptographicHash>
#include <QFile>
#include <QMap>
#include <QtTest>

#include <algorithm>
#include <map>
#include <memory>

namespace {

using Blocks = std::map<quint64, std::vector<quint8>>;
using Range = QPair<quint64, quint64>; // first and end block

// Makes a zeroed 4,096-byte block with only its object id filled in, at byte 8. The helpers below
// start from it and add their own fields, so each field they do not write reads as zero.
std::vector<quint8> Object(quint64 oid)
{
    std::vector<quint8> b(4096, 0);
    WriteLittleEndian64(&b[8], oid);
    return b;
}

// pstat's "Unallocated Container Blocks" as [first, end) ranges.
QList<Range> PstatFreeRanges(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(f.readAll());
    // Without the heading the index is -1 and mid() returns the whole text. Rows that do not match
    // then end the loop at once, and the callers' check for an empty list reports it.
    const int at = text.indexOf(QLatin1String("Unallocated Container Blocks"));
    QList<Range> ranges;
    const QRegularExpression row(QStringLiteral("^\\|\\s+0x([0-9a-f]+)-0x([0-9a-f]+)$"));
    // mid(2) drops the heading and the line under it. The table ends at the first line that is not
    // a range row, so later tables in the same output are not read.
    for (const QString &line : text.mid(at).split('\n').mid(2)) {
        const QRegularExpressionMatch m = row.match(line);
        if (!m.hasMatch())
            break;
        // pstat prints the last block of a range, the tests keep the block after it: 0x10-0x1f
        // becomes {16, 32}.
        ranges.append({m.captured(1).toULongLong(nullptr, 16), m.captured(2).toULongLong(nullptr, 16) + 1});
    }
    return ranges;
}

// The reader's free ranges with touching ones joined (pstat joins them
// across chunks).
QList<Range> JoinedFreeRanges(const QAPFS &r)
{
    QList<Range> ranges;
    // Only neighbours in the list are compared, so the joining relies on the reader keeping its
    // ranges in ascending order. {100, 164} followed by {164, 200} gives {100, 200}.
    for (const ApfsFreeRange *f = r.FreeRangeList; f; f = f->next) {
        if (!ranges.isEmpty() && ranges.last().second == f->firstBlock)
            ranges.last().second = f->endBlock;
        else
            ranges.append({f->firstBlock, f->endBlock});
    }
    return ranges;
}

// The reader's free ranges one by one, in list order and not joined, for the tests that count the
// list's entries or need the exact splits.
QList<Range> RawFreeRanges(const QAPFS &r)
{
    QList<Range> ranges;
    for (const ApfsFreeRange *f = r.FreeRangeList; f; f = f->next)
        ranges.append({f->firstBlock, f->endBlock});
    return ranges;
}

// Collects what FeedEntryContent hands over for an entry. Its result is dropped, so a read that
// breaks off shows up only as shorter bytes in the caller's comparison.
QByteArray Walk(QAPFS &reader, const FoundEntry &entry)
{
    QByteArray bytes;
    reader.FeedEntryContent(entry, [&bytes](const quint8 *data, quint32 n) {
        bytes.append(reinterpret_cast<const char *>(data), int(n));
        return true;
    });
    return bytes;
}

// A space manager at 30 listing the chunk-info blocks `chunks` (array at
// 0x150), a checkpoint of xid 5 in a two-block descriptor area at 1.
void AddCheckpoint(Blocks &blocks, const QList<quint64> &chunks, quint64 arrayOffset = 0x150, quint32 count = 0)
{
    // The container superblock. Its block count of 1000 is the value PrepareBlocks also gives the
    // reader, and addresses such as 5000 or 7000 in the tests count as outside because of it.
    std::vector<quint8> head = Object(1);
    WriteLittleEndian32(&head[32], 0x4253584E);
    WriteLittleEndian32(&head[36], 4096);
    WriteLittleEndian64(&head[40], 1000);
    WriteLittleEndian64(&head[16], 5);
    WriteLittleEndian32(&head[104], 2);
    WriteLittleEndian64(&head[112], 1);
    // The space manager is named by object id 1024, not by address. The checkpoint map below pairs
    // that id with block 30, so the id here, the one in the map and the one in block 30 itself
    // must stay equal.
    WriteLittleEndian64(&head[152], 1024);
    WriteLittleEndian64(&head[160], 20);
    // The same superblock stands at block 0 and in the descriptor area, which covers blocks 1 and
    // 2: the map first, then the superblock.
    blocks[0] = head;
    blocks[2] = head;
    std::vector<quint8> map = Object(1);
    WriteLittleEndian32(&map[36], 1);
    WriteLittleEndian32(&map[40], 0x80000005);
    WriteLittleEndian64(&map[64], 1024);
    WriteLittleEndian64(&map[72], 30);
    blocks[1] = map;
    std::vector<quint8> sm = Object(1024);
    // A non-zero `count` replaces the true number, which lets a test declare more addresses than
    // the array has. Zero means "use the list's size", so a count of 0 is had by passing an empty
    // list.
    WriteLittleEndian32(&sm[64], count ? count : quint32(chunks.size()));
    WriteLittleEndian64(&sm[80], arrayOffset);
    // The bound keeps the helper inside its own buffer. With an offset of 4090 the first address
    // would end at byte 4098, so none is written although the count still says 1.
    for (int i = 0; i < chunks.size() && arrayOffset + 8 * (i + 1) <= 4096; ++i)
        WriteLittleEndian64(&sm[size_t(arrayOffset + 8 * i)], chunks[i]);
    blocks[30] = sm;
}

// One entry of a chunk-info block: its first block, the block holding its bitmap, its length in
// blocks and how many of them are free. A bitmap address of 0 stands for a chunk without a bitmap.
// The order here is for short initialisers and differs from the order on disk: {200, 50, 16, 5} is
// 16 blocks from 200, five of them free, with the bitmap in block 50.
struct Chunk
{
    quint64 first, bitmap;
    quint32 count, free;
};

// Builds a chunk-info block. `address` is only the id written into it; the caller decides where
// the block is stored, and a test that stores it elsewhere gets a block whose id does not match
// its place. A non-zero `declared` replaces the entry count.
std::vector<quint8> ChunkInfo(quint64 address, const QList<Chunk> &chunks, quint32 declared = 0)
{
    std::vector<quint8> b = Object(address);
    WriteLittleEndian32(&b[36], declared ? declared : quint32(chunks.size()));
    // Entries are 32 bytes from byte 40, so at most 126 fit: (4096 - 40) / 32 is 126 with 24 bytes
    // left over.
    for (int i = 0; i < chunks.size() && 40 + 32 * (i + 1) <= 4096; ++i) {
        quint8 *e = &b[size_t(40 + 32 * i)];
        WriteLittleEndian64(e + 8, chunks[i].first);
        WriteLittleEndian32(e + 16, chunks[i].count);
        WriteLittleEndian32(e + 20, chunks[i].free);
        WriteLittleEndian64(e + 24, chunks[i].bitmap);
    }
    return b;
}

// A chunk-info address block at `address` listing `cibs`; `declared`
// replaces the count.
std::vector<quint8> AddressBlock(quint64 address, const QList<quint64> &cibs, quint32 declared = 0)
{
    std::vector<quint8> b = Object(address);
    // The type is written here, while ChunkInfo leaves its type zero. That difference is what the
    // row with a chunk-info block listed as an address block depends on.
    WriteLittleEndian32(&b[24], 0x40000006);
    WriteLittleEndian32(&b[36], declared ? declared : quint32(cibs.size()));
    // Addresses are 8 bytes from byte 40, so 507 fit. Longer lists are cut there, whatever count
    // is declared.
    for (int i = 0; i < cibs.size() && 40 + 8 * (i + 1) <= 4096; ++i)
        WriteLittleEndian64(&b[size_t(40 + 8 * i)], cibs[i]);
    return b;
}

} // namespace

// Runs the reader over image files and over blocks held in memory. The reader, the found list and
// the settings live in the global gApp, so tests share state: init and cleanup run around every
// row, and a test that scans more than once calls both by hand between scans. FoundEntry pointers
// are good only until the next cleanup.
class TestApfsDeep : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // The drive behind the image now open. Prepare fills it; cleanup releases it only after
    // gApp.SelectedDrive has been cleared.
    ApfsDrivePtr m_drive;
    // Stays false when make_apfs_deep.sh lacks a tool on this machine. The tests that need its
    // images then skip, while the others still run.
    bool m_deepMade = false;
    QString Path(const QString &name) const { return m_dir.filePath(name); }

    // Opens an image in the shared reader. What an earlier scan left in the reader is cleared
    // first; before the first use there is no reader yet, hence the null test.
    QAPFS &Prepare(const QString &path, const QString &password = QString())
    {
        if (QAPFS *old = gApp.ApfsReader)
            old->ResetScanData();
        return PrepareApfsImageReader(path, m_drive, password);
    }
    // make_apfs_encrypted.sh's folder, made by the first row that needs it;
    // "skipped ..." when it cannot be made here.
    QString m_encrypted;

    // icat's bytes of the public container's file `name` (its inode from fls).
    QByteArray IcatOfPublicFile(const QString &name) const
    {
        QFile fls(Path(QStringLiteral("fls.txt")));
        if (!fls.open(QIODevice::ReadOnly))
            return {};
        // Matches an fls line such as "r/r 21:", a tab and the name, and captures the inode
        // number. The name is escaped because its dot would otherwise match any character, and `$`
        // with the multiline option keeps a longer name from matching.
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("r/r (\\d+):\\t") + QRegularExpression::escape(name) + QLatin1Char('$'),
                               QRegularExpression::MultilineOption)
                .match(QString::fromUtf8(fls.readAll()));
        if (!m.hasMatch())
            return {};
        // icat takes the inode number, the pool type after -P and the volume's block in the pool
        // after -B. The result is empty if fls.txt cannot be opened or does not list the name.
        return RunProgramBytes(QStringLiteral("icat"), {QStringLiteral("-P"), QStringLiteral("apfs"), QStringLiteral("-B"),
                                                        QStringLiteral("107"), Path(QStringLiteral("apfs.raw")),
                                                        m.captured(1)});
    }

    // Gives the reader a container that exists only in memory: each block it asks for comes from
    // the map, and a block not in the map is a failed read. `reads`, if given, counts the requests
    // for block 0, which tells how often the superblock was read.
    QAPFS &PrepareBlocks(const Blocks &blocks, int *reads = nullptr)
    {
        ClearFoundModel();
        gApp.SelectedDrive = nullptr;
        QAPFS &r = *EnsureApfsReader();
        r.ResetScanData();
        r.InitScanState();
        r.BlockCount = 1000;
        // The map is captured by value, so the caller's may go out of scope. `reads` is captured
        // as a pointer and its target must live as long as the reader may ask for blocks; cleanup
        // removes the override.
        r.BlockSourceOverride = [blocks, reads](quint64 block, quint8 *buffer) {
            if (reads && block == 0)
                ++*reads;
            const auto it = blocks.find(block);
            if (it == blocks.end())
                return false;
            std::copy(it->second.begin(), it->second.end(), buffer);
            return true;
        };
        return r;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QString error;
        // A tool that is not installed skips the whole test class, any other failure of the script
        // fails it. The two are told apart by the word "missing" in the script's message.
        if (!RunFixtureScript(QStringLiteral("make_apfs.sh"), {m_dir.path()}, 60000, &error)) {
            if (error.contains(QLatin1String("missing")))
                QSKIP(qPrintable(error));
            QFAIL(qPrintable(error));
        }
        // Cleared so that the test for "missing" below sees only the second script's message.
        error.clear();
        m_deepMade = RunFixtureScript(QStringLiteral("make_apfs_deep.sh"), {m_dir.path()}, 120000, &error);
        if (!m_deepMade && !error.contains(QLatin1String("missing")))
            QFAIL(qPrintable(error));
        gApp.Product = ProductDataRecovery;
        // The signature table comes from the file named in the environment. Finding files by
        // content depends on it, so an empty table stops the run here and not later as files not
        // found.
        gApp.HeaderFilePath = qEnvironmentVariable("SX_HEADER_FILE");
        gApp.LoadFileHeaderRecords();
        QVERIFY(!gApp.ActiveHeaderList.empty());
        // Only the "everything" choice is set, and the scan flags and the extension list are then
        // built from it. Both calls must therefore follow the assignment.
        gApp.RecoverCategoryChoice.fill(0);
        gApp.RecoverCategoryChoice[RecoverEverything] = 1;
        gApp.ResetScanCategoryFlags();
        gApp.BuildSelectedExtensionList();
    }

    // Sets the state for a deep scan with signature search. LowMemoryStop is cleared here because
    // the low-memory test leaves it at 1 and cleanup does not touch it.
    void init()
    {
        gApp.QuickScanFlag = 0;
        gApp.DeepScanFlag = 1;
        gApp.SignatureSearchOn = 1;
        gApp.LowMemoryStop = 0;
    }

    void cleanup()
    {
        if (QAPFS *r = gApp.ApfsReader) {
            // The override is dropped before anything else so that no later test reads its blocks
            // from the memory of this one.
            r->BlockSourceOverride = nullptr;
            r->ResetScanData();
        }
        ClearFoundModel();
        gApp.SelectedDrive = nullptr;
        m_drive.reset();
        gApp.ImageFileMode = 0;
        gApp.ScanStopRequested = 0;
        gApp.ScanWasStopped = 0;
        // The thread count is set through a static call and outlives the test, so it is put back
        // here for rows that do not set one. A loop that calls cleanup must set its count again
        // each time.
        FreeClusterWalk::SetReaderThreads(-1);
    }

    void cleanupTestCase()
    {
        DeleteApfsReader();
        RemoveApfsVolumeProber();
    }

    // A container of 8,112 units, shorter than one window: its root leaf is
    // found on disk and gives what fls and istat list, bytes as icat's.
    void smallContainerListsItsTree()
    {
        const QStringList expected = ApfsOracleListing(m_dir);
        // Without this check two empty lists would compare equal and the test would pass with
        // nothing scanned.
        QVERIFY(!expected.isEmpty());
        QAPFS &r = Prepare(Path(QStringLiteral("apfs.raw")));
        r.RunDeepScan();
        QCOMPARE(Listing(), expected);
        // Shows that leaves were found on the disk during the scan, not just that the listing is
        // right.
        QVERIFY(r.FoundNodeList);
        const FoundEntry *file = nullptr;
        // Names are UTF-16 and may be null, so the pointer is tested before it is converted.
        for (const FoundEntry *e = gApp.FoundListHead; e && !file; e = e->next)
            if (e->name && QString::fromUtf16(e->name) == QLatin1String("passwords.txt"))
                file = e;
        QVERIFY(file);
        const QByteArray icat = IcatOfPublicFile(QStringLiteral("passwords.txt"));
        QCOMPARE(Walk(r, *file), icat);
    }

    // A file taken out of the live tree: the quick scan lacks it, the deep
    // scan finds the old leaf in a free block and lists the file in its
    // folder with the bytes icat reads from the original.
    void deletedFileFromOldLeaf()
    {
        // Finds the file in the current found list. Both returns of a lambda with a deduced type
        // must agree, which is why the null pointer is cast.
        auto passwords = [] {
            for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next)
                if (e->fsKind == FsApfs && e->name && QString::fromUtf16(e->name) == QLatin1String("passwords.txt"))
                    return e;
            return static_cast<const FoundEntry *>(nullptr);
        };
        QAPFS &quick = Prepare(Path(QStringLiteral("deleted.raw")));
        gApp.QuickScanFlag = 1;
        gApp.DeepScanFlag = 0;
        quick.RunQuickScan();
        // The quick scan must have listed something; otherwise the file's absence on the next line
        // would prove nothing.
        QVERIFY(gApp.FoundEntryCount > 0);
        QVERIFY(!passwords());
        // Empties the found list and resets the flags between the two scans. Without it the deep
        // scan would run with the quick-scan flags still set and on top of the entries already
        // listed.
        cleanup();
        init();

        QAPFS &r = Prepare(Path(QStringLiteral("deleted.raw")));
        r.RunDeepScan();
        // Exactly one entry of 116 bytes: the old leaf must bring the file back without listing it
        // twice.
        QVERIFY(Listing().filter(QRegularExpression(QStringLiteral("^r passwords\\.txt 116 "))).size() == 1);
        bool oldLeafFound = false;
        // Positions count 512-byte sectors, eight to a block, so the old leaf in block 200 is
        // expected at position 1600.
        for (const ApfsFoundNode *n = r.FoundNodeList; n; n = n->next)
            oldLeafFound |= n->position == 200 * 8;
        QVERIFY(oldLeafFound);
        const FoundEntry *file = passwords();
        QVERIFY(file);
        // 2 is the inode number of an APFS volume's root directory, the folder the file was in.
        QCOMPARE(file->parentId, 2u);
        const QByteArray icat = IcatOfPublicFile(QStringLiteral("passwords.txt"));
        QVERIFY(!icat.isEmpty());
        QCOMPARE(Walk(r, *file), icat);
    }

    // The free ranges of the newest checkpoint's space manager are pstat's.
    void freeRangesEqualPstat_data()
    {
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("pstat");
        QTest::newRow("public container") << "apfs.raw" << "pstat.txt";
        QTest::newRow("mkapfs 128 MiB") << "mkapfs.img" << "mkapfs.pstat";
        QTest::newRow("mkapfs 2 GiB") << "deep.img" << "deep.pstat";
        QTest::newRow("mkapfs 4 TiB") << "big.img" << "big.pstat";
        QTest::newRow("4 TiB, chunk-info address block") << "big_cab.img" << "big_cab.pstat";
    }

    void freeRangesEqualPstat()
    {
        QFETCH(QString, image);
        QFETCH(QString, pstat);
        // Tested for each image by itself, since the first row's container comes from the script
        // that must succeed and the others from the optional one.
        if (!QFileInfo::exists(Path(image)))
            QSKIP("the deep fixture could not be made here");
        const QList<Range> expected = PstatFreeRanges(Path(pstat));
        QVERIFY(!expected.isEmpty());
        QAPFS &r = Prepare(Path(image));
        // Reading the superblock is enough to fill the free list; no scan runs here.
        r.ReadContainerSuperblock();
        QCOMPARE(JoinedFreeRanges(r), expected);
        // No retry and no note: the ranges must come from the first attempt, without any block
        // having been passed over.
        QCOMPARE(r.SpacemanRetryCount, 0u);
        QCOMPARE(r.SpaceManagerNotes, QStringList());
    }

    // Every file written into the free blocks is found at its sector with
    // its size, its bytes and its type as file names it.
    void filesFoundByContent()
    {
        if (!m_deepMade)
            QSKIP("the deep fixture could not be made here");
        QAPFS &r = Prepare(Path(QStringLiteral("deep.img")));
        r.RunDeepScan();
        QFile places(Path(QStringLiteral("places.tsv")));
        QVERIFY(places.open(QIODevice::ReadOnly));
        int checked = 0;
        // Each line holds a name, the first block, the size, the SHA-256 and the type that `file`
        // gave, separated by tabs.
        for (const QString &line : QString::fromUtf8(places.readAll()).split('\n', Qt::SkipEmptyParts)) {
            const QStringList f = line.split('\t');
            QCOMPARE(f.size(), 5);
            const quint64 sector = f[1].toULongLong() * 8;
            const FoundEntry *found = nullptr;
            // Matched by start sector alone, so the size compared below is a finding of the scan
            // and not a condition of the search. Folders are passed over.
            for (const FoundEntry *e = gApp.FoundListHead; e && !found; e = e->next)
                if (e->fsKind == FsApfs && !(e->attributes & kAttrFolder) && e->location == sector)
                    found = e;
            QVERIFY2(found, qPrintable(f[0]));
            QCOMPARE(found->size, f[2].toULongLong());
            const QByteArray bytes = Walk(r, *found);
            QCOMPARE(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex(), f[3].toLatin1());
            // The bytes go to one neutral name, overwritten on each turn, so `file` judges by
            // content only.
            QFile out(Path(QStringLiteral("found.bin")));
            QVERIFY(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size());
            out.close();
            QCOMPARE(RunProgram(QStringLiteral("file"), {QStringLiteral("-b"), out.fileName()}).trimmed(), f[4]);
            ++checked;
        }
        QCOMPARE(checked, 5);
        // The scan's own count must also be five: nothing beyond the files written there was taken
        // for a file.
        QCOMPARE(r.RawFileCount, 5);
        // Consumed as the scan passed them: the range at the container's end is left.
        QVERIFY(r.FreeRangeList && !r.FreeRangeList->next);
        QCOMPARE(r.FreeRangeList->endBlock, r.BlockCount);
    }

    void readingThreadsListAsOneThread_data()
    {
        QTest::addColumn<bool>("encrypted");
        QTest::newRow("a 2 GiB container") << false;
        QTest::newRow("a software-encrypted container, unlocked") << true;
    }

    // A sparse copy of the 2 GiB container, or of the software-encrypted
    // one (make_apfs_encrypted.sh, unlocked with its first password), with
    // copies of the 2 GiB container's first JPEG in free blocks, six across
    // the ends of the scan's windows (2,048 blocks) where the container is
    // that long: the deep scan lists the same entries (path, location,
    // size, flags) in the same order with 0, 1, 2, 4 and 8 reading threads,
    // the copies where they were written; with reading threads the finds
    // sized there are taken. In the encrypted container every other copy
    // lies encrypted as the volume's deleted files do (apfs_xts_write.py,
    // OpenSSL's XTS under the volume key): it is found decrypted and marked
    // so, a plain copy as it lies, and either one's bytes as the saver and
    // the preview read them are the JPEG's, on the scan's thread alone and
    // with four reading threads.
    void readingThreadsListAsOneThread()
    {
        QFETCH(bool, encrypted);
        if (!m_deepMade)
            QSKIP("the deep fixture could not be made here");
        QString image = Path(QStringLiteral("deep.img"));
        QString password;
        if (encrypted) {
            // The script runs at most once. Its outcome is kept in m_encrypted as the folder's
            // path or as a text starting with "skipped" or "failed", which the tests below turn
            // into a skip or a failure.
            if (m_encrypted.isEmpty()) {
                m_encrypted = Path(QStringLiteral("encrypted"));
                QString error;
                if (!RunFixtureScript(QStringLiteral("make_apfs_encrypted.sh"), {m_encrypted}, 60000, &error))
                    m_encrypted = error.contains(QLatin1String("missing")) ? QStringLiteral("skipped: ") + error
                                                                             : QStringLiteral("failed: ") + error;
            }
            if (m_encrypted.startsWith(QLatin1String("skipped")))
                QSKIP(qPrintable(m_encrypted));
            QVERIFY2(!m_encrypted.startsWith(QLatin1String("failed")), qPrintable(m_encrypted));
            image = m_encrypted + QStringLiteral("/encrypted.raw");
            QFile passwords(m_encrypted + QStringLiteral("/passwords.txt"));
            QVERIFY(passwords.open(QIODevice::ReadOnly));
            password = QString::fromUtf8(passwords.readLine()).trimmed();
            QVERIFY(!password.isEmpty());
        }
        QFile places(Path(QStringLiteral("places.tsv")));
        QVERIFY(places.open(QIODevice::ReadOnly));
        QList<Range> taken; // the blocks of the files written there
        quint64 jpegBlock = 0;
        qint64 jpegSize = 0;
        for (const QString &line : QString::fromUtf8(places.readAll()).split('\n', Qt::SkipEmptyParts)) {
            const QStringList f = line.split('\t');
            QCOMPARE(f.size(), 5);
            const quint64 block = f[1].toULongLong();
            // places.tsv describes the 2 GiB image only, so its blocks are reserved only when that
            // image is copied. Sizes are rounded up to whole blocks: 5,000 bytes take (5000 +
            // 4095) / 4096 = 2.
            if (!encrypted)
                taken.append({block, block + (f[2].toULongLong() + 4095) / 4096});
            if (f[0] == QLatin1String("window.jpg")) {
                jpegBlock = block;
                jpegSize = f[2].toLongLong();
            }
        }
        QVERIFY(jpegSize > 0);
        QByteArray jpeg;
        {
            QFile deep(Path(QStringLiteral("deep.img")));
            QVERIFY(deep.open(QIODevice::ReadOnly) && deep.seek(qint64(jpegBlock) * 4096));
            jpeg = deep.read(jpegSize);
            QCOMPARE(jpeg.size(), int(jpegSize));
        }
        QList<Range> free;
        quint64 blocks = 0;
        {
            // This first opening only fetches the free ranges and the block count. Both are copied
            // out as values because the cleanup that follows resets the reader.
            QAPFS &r = Prepare(image, password);
            QVERIFY(!encrypted || r.EncryptedVolume);
            r.ReadContainerSuperblock();
            free = RawFreeRanges(r);
            blocks = r.BlockCount;
            cleanup();
            init();
        }
        QVERIFY(!free.isEmpty() && blocks > 0);
        QFile source(image);
        QFile copy(Path(QStringLiteral("copies.img")));
        QVERIFY(source.open(QIODevice::ReadOnly) && copy.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QVERIFY(copy.resize(source.size()));
        const QByteArray zeros(1 << 20, 0);
        for (qint64 at = 0; at < source.size(); at += zeros.size()) {
            const QByteArray chunk = source.read(zeros.size());
            // Pieces of 1 MiB that are all zero are not written, so they stay holes in the resized
            // file. The last piece may be shorter, hence the comparison with as many zeros as were
            // read.
            if (chunk != zeros.left(chunk.size()))
                QVERIFY(copy.seek(at) && copy.write(chunk) == chunk.size());
        }
        const quint64 need = (quint64(jpegSize) + 4095) / 4096;
        // Tells whether a copy can start at `block`. It must lie wholly inside one free range and
        // keep at least one block between itself and anything already there: with {10, 20} taken,
        // block 20 is refused and 21 accepted.
        auto fits = [&](quint64 block) {
            for (const Range &t : taken)
                if (block < t.second + 1 && t.first < block + need + 1)
                    return false;
            for (const Range &f : free)
                if (block >= f.first && block + need <= f.second)
                    return true;
            return false;
        };
        QList<quint64> placed;
        int crossing = 0;
        // From one block before a window's end to all but one past it, and
        // some inside windows.
        for (quint64 end = 2 * 2048; end < blocks && crossing < 6; end += 2048 * 7) {
            const quint64 block = end - 1 - quint64(crossing) % need;
            if (!fits(block))
                continue;
            QVERIFY(copy.seek(qint64(block) * 4096) && copy.write(jpeg) == jpeg.size());
            taken.append({block, block + need});
            placed << block;
            ++crossing;
        }
        // A large container gets copies spread 21,000 blocks apart, a small one gets them packed
        // with three blocks between. The start adapts too: 3000 in the 2 GiB container, 1000 in
        // one of 8,000 blocks. Together with the crossing ones at most 12 are placed.
        const quint64 step = blocks > 100000 ? 21000 : need + 3;
        for (quint64 block = qMin<quint64>(3000, blocks / 8); block < blocks && placed.size() < 12; block += step) {
            if (!fits(block))
                continue;
            QVERIFY(copy.seek(qint64(block) * 4096) && copy.write(jpeg) == jpeg.size());
            taken.append({block, block + need});
            placed << block;
        }
        copy.close();
        QList<quint64> sealed; // the copies written encrypted
        if (encrypted) {
            // Every other copy is encrypted below, starting with the first, so two are needed to
            // have one of each kind.
            QVERIFY2(placed.size() >= 2, qPrintable(QStringLiteral("%1 placed").arg(placed.size())));
            QFile plain(Path(QStringLiteral("window.jpg")));
            QVERIFY(plain.open(QIODevice::WriteOnly | QIODevice::Truncate) && plain.write(jpeg) == jpeg.size());
            plain.close();
            for (int i = 0; i < placed.size(); i += 2) {
                QString error;
                QVERIFY2(RunFixtureScript(QStringLiteral("apfs_xts_write.py"),
                                          {copy.fileName(), m_encrypted + QStringLiteral("/volume_key.hex"),
                                           QString::number(placed[i]), plain.fileName()},
                                          60000, &error),
                         qPrintable(error));
                sealed << placed[i];
            }
            // Checks that the script did change the copy on disk. If the plain JPEG were still
            // there, finding it would say nothing about decryption.
            QFile written(copy.fileName());
            QVERIFY(written.open(QIODevice::ReadOnly) && written.seek(qint64(sealed.first()) * 4096));
            QVERIFY(written.read(jpegSize) != jpeg);
        }
        else
            QVERIFY2(crossing >= 3 && placed.size() >= 8,
                     qPrintable(QStringLiteral("%1 placed, %2 across").arg(placed.size()).arg(crossing)));

        const QByteArray jpegSha = QCryptographicHash::hash(jpeg, QCryptographicHash::Sha256).toHex();
        QStringList first;
        // 0 must come first: its listing is the reference that the other counts are compared with.
        for (int threads : {0, 1, 2, 4, 8}) {
            FreeClusterWalk::SetReaderThreads(threads);
            // Taken() is a running total for the process, so the difference before and after the
            // scan gives this scan's share.
            const quint64 takenBefore = SizingAhead::Taken();
            QAPFS &r = Prepare(copy.fileName(), password);
            r.RunDeepScan();
            const quint64 sized = SizingAhead::Taken() - takenBefore;
            QCOMPARE(gApp.ScanWasStopped.load(), quint8(0));
            QStringList listing;
            QMap<quint64, const FoundEntry *> jpegs;
            for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
                if (e->attributes & kAttrFolder)
                    continue;
                // Lines are added in the order of the found list, so comparing the two string
                // lists checks the order as well as the contents.
                listing << QStringLiteral("%1 %2 %3 %4 %5")
                               .arg(e->name ? QString::fromUtf16(e->name) : QString())
                               .arg(e->parentId)
                               .arg(e->location)
                               .arg(e->size)
                               .arg(e->entryFlags);
                // Keyed by start sector, which is how the placed copies are looked up below.
                if (e->size == quint64(jpegSize))
                    jpegs.insert(e->location, e);
            }
            if (threads == 0 || threads == 4) {
                // The bytes are read back for 0 and 4 threads only; for the other counts the equal
                // listing has to do.
                for (quint64 block : placed) {
                    const FoundEntry *e = jpegs.value(block * 8, nullptr);
                    QVERIFY2(e, qPrintable(QString::number(block)));
                    QVERIFY(e->entryFlags & kEntryRemnantOrSignature);
                    // The flag must be set on the sealed copies and on no plain one, since it
                    // decides how the bytes are read later.
                    QCOMPARE(bool(e->entryFlags & kEntryEncrypted), sealed.contains(block));
                    QCOMPARE(QCryptographicHash::hash(Walk(r, *e), QCryptographicHash::Sha256).toHex(), jpegSha);
                }
            }
            if (threads == 0 && encrypted) {
                // A scan kept without the password: the encrypted copy is
                // refused, never handed over as it lies; a plain one is read.
                r.VolumeLocked = true;
                for (quint64 block : placed) {
                    const ContentFeedResult fed =
                        r.FeedEntryContent(*jpegs.value(block * 8), [](const quint8 *, quint32) { return true; });
                    // For a sealed copy the feed must report a break and hand over zero bytes; for
                    // a plain one no break and the full size.
                    QCOMPARE(fed.broken != nullptr, sealed.contains(block));
                    QCOMPARE(fed.fed, sealed.contains(block) ? quint64(0) : quint64(jpegSize));
                }
                // Put back so that the reader goes into the next turn as it was.
                r.VolumeLocked = false;
            }
            if (threads == 0) {
                first = listing;
                // With no reading threads nothing may be sized ahead. This also shows that the
                // counter separates the two ways of working.
                QCOMPARE(sized, quint64(0));
            } else {
                QCOMPARE(listing, first);
                // The encrypted copies are sized on the scan's thread.
                QVERIFY2(sized >= quint64(placed.size() - sealed.size()), qPrintable(QString::number(sized)));
            }
            // Frees the entries that `jpegs` points to; the map is rebuilt on the next turn.
            cleanup();
            init();
        }
        QFile::remove(copy.fileName());
    }

    // A stop ends the sector scan at the first free unit after it: asked
    // at unit 1023, after the leaves at units 712 and 808, it ends the scan
    // at 1024 (free from 880 on); what was collected is still listed, with
    // reading threads too.
    void stopKeepsTheTree_data()
    {
        QTest::addColumn<int>("readers");
        QTest::newRow("the scan's thread alone") << 0;
        QTest::newRow("four reading threads") << 4;
    }

    void stopKeepsTheTree()
    {
        QFETCH(int, readers);
        FreeClusterWalk::SetReaderThreads(readers);
        const QStringList expected = ApfsOracleListing(m_dir);
        QAPFS &r = Prepare(Path(QStringLiteral("apfs.raw")));
        QStringList texts;
        // The stop is requested from within the progress report, so it falls at the same unit on
        // every run and does not depend on timing.
        const QMetaObject::Connection stop = connect(&r, &QAPFS::ProcessInfo, [&texts](const QString &text) {
            texts << text;
            if (text == QLatin1String("Reading Sector 1023 of 8112"))
                gApp.ScanStopRequested = 1;
        });
        r.RunDeepScan();
        // The reader outlives this function while the lambda refers to the local `texts`, so the
        // connection has to end here.
        disconnect(stop);
        // A third progress text would show that the scan went on well past the stop.
        QCOMPARE(texts.filter(QStringLiteral("Reading Sector")),
                 (QStringList{QStringLiteral("Reading Sector 511 of 8112"), QStringLiteral("Reading Sector 1023 of 8112")}));
        QCOMPARE(Listing(), expected);
        QCOMPARE(gApp.ScanWasStopped.load(), quint8(1));
        // The scan has to take back the request itself and leave only the mark that it was
        // stopped; a request left standing would reach the next scan.
        QCOMPARE(gApp.ScanStopRequested.load(), quint8(0));
    }

    // A low-memory stop answered at the first check ends the scan before
    // any leaf and skips the listing.
    void lowMemoryStopSkipsListing()
    {
        QAPFS &r = Prepare(Path(QStringLiteral("apfs.raw")));
        // The two settings are kept and put back before the first comparison, because a failing
        // QCOMPARE returns from the function at once and would leave them changed for the tests
        // that follow.
        const auto enabled = gApp.LowMemoryWarningEnabled.load();
        const auto threshold = gApp.LowMemoryThreshold.load();
        gApp.LowMemoryWarningEnabled = 1;
        gApp.LowMemoryThreshold = 1;
        int asked = 0;
        // The signal carries a pointer through which the receiver answers; writing 1 chooses to
        // stop.
        const QMetaObject::Connection answer = connect(&r, &QAPFS::LowMemoryWarningAlert, [&asked](int *a) {
            ++asked;
            *a = 1;
        });
        r.RunDeepScan();
        disconnect(answer);
        gApp.LowMemoryWarningEnabled = enabled;
        gApp.LowMemoryThreshold = threshold;
        // Asked once only: after the answer the scan must not ask again.
        QCOMPARE(asked, 1);
        QCOMPARE(gApp.LowMemoryStop.load(), quint8(1));
        QVERIFY(!r.FoundNodeList);
        QCOMPARE(gApp.FoundEntryCount, 0u);
    }

    // Chunk-info blocks and bitmaps from memory: their edge cases.
    void spaceManagerCases_data()
    {
        // `chunks` are the addresses the space manager lists, blocks 40 to 45 being built in the
        // test below. `retries` is the number of further attempts expected after the first.
        QTest::addColumn<QList<quint64>>("chunks");
        QTest::addColumn<QList<Range>>("expected");
        QTest::addColumn<quint32>("retries");
        QTest::newRow("chunk without bitmap: wholly free")
            << QList<quint64>{40} << QList<Range>{{100, 164}} << 0u;
        QTest::newRow("bitmap runs, least significant bit first")
            << QList<quint64>{41} << QList<Range>{{200, 201}, {203, 206}, {208, 209}} << 0u;
        QTest::newRow("free count 0 adds nothing") << QList<quint64>{42} << QList<Range>{} << 0u;
        QTest::newRow("walk ends after free count clear bits")
            << QList<quint64>{43} << QList<Range>{{200, 201}, {203, 205}} << 0u;
        QTest::newRow("entry count past the block") << QList<quint64>{44} << QList<Range>{{0, 1}} << 0u;
        QTest::newRow("chunk-info block of another id skipped") << QList<quint64>{45} << QList<Range>{} << 0u;
        QTest::newRow("no chunk-info address: four retries, then stop") << QList<quint64>{} << QList<Range>{} << 4u;
    }

    void spaceManagerCases()
    {
        QFETCH(QList<quint64>, chunks);
        QFETCH(QList<Range>, expected);
        QFETCH(quint32, retries);
        Blocks blocks;
        AddCheckpoint(blocks, chunks);
        // No bitmap, 64 blocks from 100: the whole chunk is free and gives {100, 164}.
        blocks[40] = ChunkInfo(40, {{100, 0, 64, 64}});
        // Clear bits (free blocks): 200, 203 to 205, 208.
        std::vector<quint8> bitmap(4096, 0xFF);
        // A set bit is a used block. Bits 0, 3, 4 and 5 of the first byte are cleared for blocks
        // 200, 203, 204 and 205, and bit 0 of the second byte for block 208.
        bitmap[0] = quint8(~((1 << 0) | (1 << 3) | (1 << 4) | (1 << 5)));
        bitmap[1] = quint8(~(1 << 0));
        blocks[50] = bitmap;
        blocks[41] = ChunkInfo(41, {{200, 50, 16, 5}});
        // The same bitmap with a free count of 0: the count decides and the clear bits are not
        // turned into ranges.
        blocks[42] = ChunkInfo(42, {{200, 50, 16, 0}});
        // With a free count of 3 the walk takes 200, 203 and 204 and then ends, so the second
        // range is {203, 205} and block 208 is not reached.
        blocks[43] = ChunkInfo(43, {{200, 50, 16, 3}});
        // A huge entry count: only the entries inside the block are read.
        std::vector<quint8> wide = ChunkInfo(44, {}, 0xFFFFFFFF);
        // Every entry that fits is the one-block chunk at 0 without a bitmap, so each one read
        // adds {0, 1}, and the number of ranges tells how many entries were read. Their free count
        // stays 0, which does not matter for a chunk without a bitmap.
        for (size_t at = 40; at + 32 <= 4096; at += 32) {
            WriteLittleEndian64(&wide[at + 8], 0);
            WriteLittleEndian32(&wide[at + 16], 1);
        }
        blocks[44] = wide;
        // Stored at block 45 but carrying id 99, so it must not be taken for the block that was
        // asked for.
        blocks[45] = ChunkInfo(99, {{300, 0, 8, 8}});
        int superblockReads = 0;
        QAPFS &r = PrepareBlocks(blocks, &superblockReads);
        r.ReadContainerSuperblock();
        QList<Range> got = RawFreeRanges(r);
        if (QTest::currentDataTag() == QLatin1String("entry count past the block")) {
            // 126 entries are expected; the list is then cut to its first so that the comparison
            // shared by all rows still applies.
            QCOMPARE(got.size(), (4096 - 40) / 32);
            got = got.mid(0, 1);
        }
        QCOMPARE(got, expected);
        QCOMPARE(r.SpacemanRetryCount, retries);
        // Each retry starts again from the superblock at block 0, so four retries make five reads.
        QCOMPARE(superblockReads, int(retries) + 1);
    }

    // Large containers: the space manager lists chunk-info address blocks,
    // each listing chunk-info blocks. Address blocks or chunk-info blocks
    // outside the container, of another id or of another type are passed
    // over with a sentence; counts past a block read nothing outside it.
    void chunkInfoAddressBlocks_data()
    {
        QTest::addColumn<QList<quint64>>("cabs");
        QTest::addColumn<QList<Range>>("expected");
        QTest::addColumn<quint32>("retries");
        QTest::addColumn<QString>("note"); // part of the one sentence; empty: none
        const QList<Range> chunk40{{100, 164}};
        const QList<Range> chunk41{{200, 201}, {203, 206}, {208, 209}};
        const QList<Range> chunk43{{200, 201}, {203, 205}};
        QTest::newRow("two address blocks, three chunk-info blocks")
            << QList<quint64>{60, 61} << chunk40 + chunk41 + chunk43 << 0u << "";
        // 5000 is past the container's 1,000 blocks. The other address block is still used, so its
        // ranges are expected and no retry.
        QTest::newRow("an address block outside the container")
            << QList<quint64>{60, 5000} << chunk40 + chunk41 << 0u << "address block of the space manager lies outside";
        QTest::newRow("an address block of another id")
            << QList<quint64>{62} << QList<Range>{} << 4u << "address block of the space manager cannot be read";
        // Block 40 carries the right id for its place, so only its type can give it away.
        QTest::newRow("a chunk-info block listed as an address block")
            << QList<quint64>{40} << QList<Range>{} << 4u << "address block of the space manager cannot be read";
        QTest::newRow("a chunk-info block outside the container")
            << QList<quint64>{63} << chunk40 << 0u << "A chunk-info block of the space manager lies outside";
        QTest::newRow("an address count past the block") << QList<quint64>{64} << QList<Range>{} << 0u << "";
    }
    void chunkInfoAddressBlocks()
    {
        QFETCH(QList<quint64>, cabs);
        QFETCH(QList<Range>, expected);
        QFETCH(quint32, retries);
        QFETCH(QString, note);
        Blocks blocks;
        AddCheckpoint(blocks, cabs);
        WriteLittleEndian32(&blocks[30][64], 1000); // chunk-info blocks, not read
        // A count of address blocks other than zero makes the array's entries address blocks; in
        // spaceManagerCases it stays zero and the same array lists chunk-info blocks directly.
        WriteLittleEndian32(&blocks[30][68], quint32(cabs.size()));
        blocks[40] = ChunkInfo(40, {{100, 0, 64, 64}});
        std::vector<quint8> bitmap(4096, 0xFF);
        bitmap[0] = quint8(~((1 << 0) | (1 << 3) | (1 << 4) | (1 << 5)));
        bitmap[1] = quint8(~(1 << 0));
        blocks[50] = bitmap;
        blocks[41] = ChunkInfo(41, {{200, 50, 16, 5}});
        blocks[43] = ChunkInfo(43, {{200, 50, 16, 3}});
        blocks[60] = AddressBlock(60, {40, 41});
        blocks[61] = AddressBlock(61, {43});
        // Id 99 in block 62: the address block that must be refused, though its one address is
        // good.
        blocks[62] = AddressBlock(99, {40});
        // The second address, 7000, lies outside the container; the chunk behind the first must
        // still be listed.
        blocks[63] = AddressBlock(63, {40, 7000});
        QList<quint64> many;
        // All 600 addresses name the same chunk-info block, so each address read adds {100, 164}.
        // Only 507 fit in the block while the declared count is far larger, and the number of
        // ranges shows where the reader ended.
        for (int i = 0; i < 600; ++i)
            many << 40;
        blocks[64] = AddressBlock(64, many, 0xFFFFFFFF);
        QAPFS &r = PrepareBlocks(blocks);
        r.ReadContainerSuperblock();
        QList<Range> got = RawFreeRanges(r);
        if (cabs == QList<quint64>{64}) {
            // Only the addresses inside the block: (4096 - 40) / 8 of them.
            QCOMPARE(got.size(), (4096 - 40) / 8);
            QVERIFY(std::all_of(got.begin(), got.end(), [](const Range &x) { return x == Range{100, 164}; }));
            got.clear();
        }
        QCOMPARE(got, expected);
        QCOMPARE(r.SpacemanRetryCount, retries);
        if (note.isEmpty()) {
            QCOMPARE(r.SpaceManagerNotes, QStringList());
        } else {
            // One sentence even where four retries were made: the repeated attempts must not add
            // it again.
            QCOMPARE(r.SpaceManagerNotes.size(), 1);
            QVERIFY2(r.SpaceManagerNotes.first().contains(note), qPrintable(r.SpaceManagerNotes.first()));
        }
    }

    // Array offsets and counts past the space manager's block read nothing
    // outside it.
    void spaceManagerArrayBounds()
    {
        Blocks blocks;
        // An array at 4090 leaves no room for a whole address before the block's end at 4096. The
        // reader must treat it as having none and end after its four retries.
        AddCheckpoint(blocks, {40}, 4090);
        blocks[40] = ChunkInfo(40, {{100, 0, 64, 64}});
        QAPFS &r = PrepareBlocks(blocks);
        r.ReadContainerSuperblock();
        QVERIFY(!r.FreeRangeList);
        QCOMPARE(r.SpacemanRetryCount, 4u);
        Blocks huge;
        // The declared count is the largest a 32-bit field holds, with a single real address in
        // the array. That address must still be used, and the excess is reported in one sentence.
        AddCheckpoint(huge, {40}, 0x150, 0xFFFFFFFF);
        huge[40] = ChunkInfo(40, {{100, 0, 64, 64}});
        QAPFS &h = PrepareBlocks(huge);
        h.ReadContainerSuperblock();
        QCOMPARE(RawFreeRanges(h), (QList<Range>{{100, 164}}));
        QCOMPARE(h.SpaceManagerNotes.size(), 1);
        QVERIFY(h.SpaceManagerNotes.first().contains("more chunk-info addresses than it holds"));
    }

    // The leaf test: node types, flags, key counts and ids.
    void leafCandidate_data()
    {
        // The columns are the header fields the test weighs, in the order they stand on disk
        // except for the id. Most rows change one field of the accepted "leaf" row, so a wrong
        // result points to that field.
        QTest::addColumn<quint32>("type");
        QTest::addColumn<quint32>("subtype");
        QTest::addColumn<quint32>("flagsLevel");
        QTest::addColumn<quint32>("keys");
        QTest::addColumn<quint64>("oid");
        QTest::addColumn<bool>("candidate");
        QTest::newRow("leaf") << 3u << 14u << 2u << 5u << quint64(900) << true;
        QTest::newRow("encrypted leaf") << 0x10000003u << 14u << 2u << 5u << quint64(900) << true;
        // Root leaves have their own node type, 2, along with the extra flag bit. The row "node
        // type with root flags" pairs that bit with type 3 and is refused: type and flags must
        // agree.
        QTest::newRow("root leaf") << 2u << 14u << 3u << 5u << quint64(1028) << true;
        QTest::newRow("202 keys") << 3u << 14u << 2u << 202u << quint64(900) << true;
        // One more than the highest accepted key count; this pair of rows pins the limit.
        QTest::newRow("203 keys") << 3u << 14u << 2u << 203u << quint64(900) << false;
        QTest::newRow("no keys") << 3u << 14u << 2u << 0u << quint64(900) << false;
        QTest::newRow("object-map leaf") << 3u << 11u << 2u << 5u << quint64(900) << false;
        // The low 16 bits are flags and the high 16 the level, so this value is level 1 with no
        // leaf flag.
        QTest::newRow("index node") << 3u << 14u << (1u << 16) << 5u << quint64(900) << false;
        QTest::newRow("node type with root flags") << 3u << 14u << 3u << 5u << quint64(900) << false;
        QTest::newRow("id past the next object id") << 3u << 14u << 2u << 5u << quint64(5000) << false;
    }

    void leafCandidate()
    {
        QFETCH(quint32, type);
        QFETCH(quint32, subtype);
        QFETCH(quint32, flagsLevel);
        QFETCH(quint32, keys);
        QFETCH(quint64, oid);
        QFETCH(bool, candidate);
        // The test is given just the first 512 bytes of a node, so it has to decide from the
        // header fields alone.
        quint8 unit[512] = {};
        WriteLittleEndian64(unit + 8, oid);
        WriteLittleEndian32(unit + 24, type);
        WriteLittleEndian32(unit + 28, subtype);
        WriteLittleEndian32(unit + 32, flagsLevel);
        WriteLittleEndian32(unit + 36, keys);
        // 2000 is the next object id: ids 900 and 1028 lie below it, while 5000 could not have
        // been given out yet.
        QCOMPARE(IsApfsLeafCandidate(unit, 2000), candidate);
    }
};

// Supplies a main() without a GUI application. The .moc file is included after it because the
// class with Q_OBJECT is declared in this .cpp file and not in a header.
QTEST_GUILESS_MAIN(TestApfsDeep)
#include "tst_apfs_deep.moc"
