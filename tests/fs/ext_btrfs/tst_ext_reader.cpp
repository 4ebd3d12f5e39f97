// The ext reader on volumes written by e2fsprogs (tests/fixtures/make_ext.sh):
// ext2 and ext3 block maps, ext4 extents with 1 and 4 KiB blocks, inline
// data, 512-byte inodes, a volume inside a partitioned disk and unwritten
// extents left by the kernel. Every file's bytes through the content walk
// are checked against icat, the runs against debugfs "stat", the superblock
// and the groups against dumpe2fs; the search against dumpe2fs -o and
// e2fsck -b; damaged trees and block maps against their defined endings.
#include "FixtureRun.h"
#include "ListingOracle.h"
#include "ProgramOutput.h"

#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "disk/DriveList.h"
#include "disk/DriveRecords.h"
#include "disk/NasSegment.h"
#include "fs/common/ReaderSource.h"
#include "fs/ext_btrfs/LinuxFileSys.h"
#include "fs/ext_btrfs/QLinuxFileSysThread.h"
#include "model/FoundEntry.h"
#include "model/FoundModel.h"
#include "SignalFromThread.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <set>
#include <utility>

namespace {

// Pairs NewDrive with FreeDrive, so a drive held in a DrivePtr is released by the project's own
// function and not by plain delete.
struct DriveDeleter
{
    void operator()(Drive *d) const { FreeDrive(d); }
};
using DrivePtr = std::unique_ptr<Drive, DriveDeleter>;

// One line of a fixture's ".files" list. The hash is kept as the hex text found in the list, the
// form Feed() returns, so the two compare as bytes. An inode of 0 stands for "no such file", since
// ext numbers its inodes from 1.
struct OracleFile
{
    quint32 inode = 0;
    quint64 size = 0;
    QByteArray sha256;
    QString path;
};

// A list that can't be opened gives the same empty result as a list without lines, so a test that
// loops over the result has to check first that it isn't empty.
QList<OracleFile> ReadOracle(const QString &path)
{
    QList<OracleFile> files;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return files;
    for (const QByteArray &line : f.readAll().split('\n')) {
        const QList<QByteArray> cols = line.split('\t');
        // Splitting at newlines leaves an empty piece after the last line. It has one column and
        // is dropped here, as is any line with fewer than the four columns read below.
        if (cols.size() < 4)
            continue;
        files.append({cols[0].toUInt(), cols[1].toULongLong(), cols[2], QString::fromUtf8(cols[3])});
    }
    return files;
}

QString ReadText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Reads the number after "name:" at the start of a line, so "Block count" does not match "Reserved
// block count:". The name is escaped and is taken literally. Without a match the captured text is
// empty and the result is 0, which callers can't tell from a reported 0.
quint64 ReportNumber(const QString &text, const QString &name)
{
    const QRegularExpression re(QStringLiteral("^") + QRegularExpression::escape(name) + QStringLiteral(":\\s*(\\d+)"),
                                QRegularExpression::MultilineOption);
    return re.match(text).captured(1).toULongLong();
}

// (file block, volume block) of every data block debugfs "stat" lists,
// unwritten ones with the volume block negated.
std::set<std::pair<quint64, qint64>> DebugfsBlocks(const QString &stat)
{
    std::set<std::pair<quint64, qint64>> blocks;
    // Groups 1 and 2 are the file blocks, 3 the unwritten mark, 4 the first volume block. Example:
    // "(4-6[u]):100-102" yields (4,-100), (5,-101) and (6,-102). Entries for tree or indirect
    // blocks, such as "(ETB0):33", have no digit after the bracket and do not match.
    const QRegularExpression re(QStringLiteral("\\((\\d+)(?:-(\\d+))?(\\[u\\])?\\):(\\d+)(?:-(\\d+))?"));
    for (auto it = re.globalMatch(stat); it.hasNext();) {
        const auto m = it.next();
        const quint64 first = m.captured(1).toULongLong();
        // A single block is printed without a range, as in "(7):120". Then the first block is also
        // the last one, and the loop below inserts one pair.
        const quint64 last = m.captured(2).isEmpty() ? first : m.captured(2).toULongLong();
        const qint64 phys = m.captured(4).toLongLong();
        for (quint64 b = first; b <= last; ++b)
            blocks.insert({b, m.captured(3).isEmpty() ? phys + qint64(b - first) : -(phys + qint64(b - first))});
    }
    return blocks;
}

// Puts the reader's runs in the same form as DebugfsBlocks(), one pair for each block, so two
// lists that cut the same blocks into different runs still compare equal.
std::set<std::pair<quint64, qint64>> RunBlocks(const ExtBlockRun *runs)
{
    std::set<std::pair<quint64, qint64>> blocks;
    for (; runs; runs = runs->next) {
        // debugfs does not list holes, so they must not add pairs here either.
        if (runs->kind == ExtRunHole)
            continue;
        for (quint32 i = 0; i < runs->blockCount; ++i) {
            const qint64 phys = runs->firstBlock + i;
            blocks.insert({runs->logicalBlock + i, runs->kind == ExtRunUnwritten ? -phys : phys});
        }
    }
    return blocks;
}

// Holds the head of a run list and hands it to FreeBlockRuns, so the list is also released when a
// QVERIFY or QCOMPARE leaves the test early.
struct RunsDeleter
{
    void operator()(ExtBlockRun *r) const { FreeBlockRuns(r); }
};
using RunsPtr = std::unique_ptr<ExtBlockRun, RunsDeleter>;

// The found tree as fls's body lists it: path -> "0<TAB>size" ("-" for
// folders) with the modification and change times of files; a parent that
// is no folder of the tree shows as "<id>".
Listing FoundListing()
{
    Listing out;
    for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
        const bool folder = IsFolderEntry(*e);
        // The list also holds entries that are no files or folders of the volume: its head, the
        // category and extension levels of the type view, and folders with a type state of their
        // own. fls knows none of these, so they are left out.
        if (e == gApp.FoundListHead || e->fsKind != FsExt || e->typeState == kTypeLevelCategory
            || e->typeState == kTypeLevelExtension || (folder && e->typeState != 0))
            continue;
        // Only files need an attached parent to be listed. A folder stays in, and if its parent
        // can't be found the loop below shows it under "<id>".
        if (!folder && !e->parentAttached)
            continue;
        QString path = QString::fromUtf16(e->name);
        quint32 parent = e->parentId;
        // Builds the path from the leaf up, putting one parent name in front at each step until
        // the root id is reached. The guard ends the climb after 64 steps, so folders that name
        // each other as parents can't hang the test.
        for (int guard = 0; parent != LinuxFileSys::kRootId && guard < 64; ++guard) {
            const FoundEntry *p = nullptr;
            // One id can belong to several entries, for example a file and a folder of the type
            // view. Only a real ext folder counts as a parent, and the last one in the index's
            // order is taken.
            for (const FoundEntry *c : gApp.FoundIdIndex.values(parent))
                if (IsFolderEntry(*c) && c->typeState == 0 && c->fsKind == FsExt)
                    p = c;
            if (!p) {
                path = QStringLiteral("<%1>/").arg(parent) + path;
                break;
            }
            path = QString::fromUtf16(p->name) + QLatin1Char('/') + path;
            parent = p->parentId;
        }
        // The inode change time is read from the createdTimeLow field, which is why it stands
        // where FlsListing() puts fls's ctime. Sizes and times are compared as decimal text, so
        // both sides must print them in the same way.
        out.insert(path, folder ? QStringLiteral("0\t-")
                                : QStringLiteral("0\t%1\t%2\t%3").arg(e->size).arg(e->modifiedTimeLow).arg(e->createdTimeLow));
    }
    return out;
}

// fls's regular files (with their mtime and ctime) and folders.
Listing FlsListing(const QString &image, qint64 start)
{
    // -r descends into folders, -p prints full paths and -m prints the body format with "/" in
    // front of each path. The volume's start goes to -o in sectors and is left out for an image
    // that is a volume itself.
    QStringList args{QStringLiteral("-r"), QStringLiteral("-p"), QStringLiteral("-m"), QStringLiteral("/")};
    if (start)
        args << QStringLiteral("-o") << QString::number(start);
    const QString body = RunProgram(QStringLiteral("fls"), args << image);
    Listing out;
    for (const QString &line : body.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList f = line.split(QLatin1Char('|'));
        // A body line has 11 fields separated by "|". Names with "$" are skipped because fls uses
        // them for virtual entries such as $OrphanFiles, which no folder of the volume holds. The
        // ".." entries are no items of their own.
        if (f.size() < 11 || f[1].contains(QLatin1Char('$')) || f[1].endsWith(QLatin1String("/..")))
            continue;
        // Drops the leading "/" that -m added: "/sub/a.txt" becomes "sub/a.txt", the form
        // FoundListing() builds.
        const QString path = f[1].mid(1);
        // The field starts with the type from the folder entry and the type from the inode. Both
        // must agree, so links, devices and entries whose inode has another type are not expected
        // from the reader. Fields 6, 8 and 9 are size, mtime and ctime.
        if (f[3].startsWith(QLatin1String("d/d")))
            out.insert(path, QStringLiteral("0\t-"));
        else if (f[3].startsWith(QLatin1String("r/r")))
            out.insert(path, QStringLiteral("0\t%1\t%2\t%3").arg(f[6], f[8], f[9]));
    }
    return out;
}

} // namespace

// All tests share one reader, gApp.ExtReader, and the global scan settings in gApp. A test
// therefore sets what it needs before it runs the reader, and puts changed settings back before
// its first check where it can, because a failed check returns at once and the next test would
// inherit them.
class TestExtReader : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Owns the drive that gApp.SelectedDrive points to after Open(). The next Open() frees it, so
    // nothing taken from the drive may be used past that call.
    DrivePtr m_drive;
    QString Path(const QString &name) const { return m_dir.filePath(name); }

    // The reader over `image` (the volume at `start`), prepared as a scan
    // prepares it, with the superblock, geometry and groups read.
    LinuxFileSys &Open(const QString &image, qint64 start = 0, bool readStructures = true, quint32 units = 1)
    {
        // The reader is reused, so it is reset before anything else. This also has to come before
        // m_drive is replaced below, because that frees the drive of the previous run.
        LinuxFileSys &r = *EnsureReader(gApp.ExtReader);
        r.ResetScanData();
        r.InitScanState();
        // The count is in the volume's own sector unit. A 64 MiB image has 131072 sectors with
        // units 1 and 16384 sectors of 4096 bytes with units 8. The start is subtracted after the
        // division, so it must be given in the same unit.
        const qint64 sectors = QFileInfo(image).size() / (512 * units) - start;
        // A start other than 0 means that the volume lies inside a disk image. With 0 the image
        // file is the volume.
        m_drive.reset(NewDrive(start ? DriveKindImageVolume : DriveKindVolumeImage));
        m_drive->SetImagePath(image);
        VolumeRecord *v = m_drive->Volume();
        v->StartSector = start;
        v->SectorCount = sectors;
        // The end is one past the last sector: a start of 2048 and 77824 sectors give 79872.
        v->EndSector = start + sectors;
        v->SectorUnits = units;
        v->DriveNumber = 0xFF;
        gApp.SelectedDrive = m_drive.get();
        // Must follow the assignment of SelectedDrive, since the reader takes its source volume,
        // start and length from the selected drive during this call.
        r.ConnectRawFileSysSignals(true);
        // The order is fixed: the geometry is worked out from the superblock, and the group table
        // can be found only with the geometry. If the superblock can't be read, Open() still
        // returns the reader, and the test finds out through its own checks.
        if (readStructures && r.ReadSuperblock()) {
            r.ComputeVolumeGeometry();
            r.ReadGroupDescriptors();
        }
        return r;
    }

    // The listing of a quick scan over the volume at `start` of `image`.
    Listing QuickScanListing(const QString &image, qint64 start)
    {
        // Entries of an earlier scan would otherwise be counted and listed again, since
        // FoundListing() and FoundFileCount look at the whole global model.
        ClearFoundModel();
        gApp.ScanStopRequested = 0;
        gApp.QuickScanFlag = 1;
        gApp.DeepScanFlag = 0;
        // Only the first flag set is the setting for a scan without a filter. quickScanEdges()
        // shows the filtered form.
        gApp.ScanCategoryFlags = {1, 0, 0, 0, 0, 0, 0, 0};
        // The structures are not read in advance, so the scan has to read the superblock and
        // groups by itself.
        LinuxFileSys &r = Open(image, start, false);
        bool switched = false;
        connect(&r, &LinuxFileSys::SwitchingToDeepScan, this, [&switched] { switched = true; });
        r.RunQuickScan();
        // The reader outlives this call, while the lambda holds a reference to a local variable.
        // Left connected, a later scan that switches would write to a variable that is gone.
        disconnect(&r, &LinuxFileSys::SwitchingToDeepScan, this, nullptr);
        // Returns a listing that can't equal any expected one, so the failure message names the
        // switch and does not just show missing files.
        if (switched)
            return {{QStringLiteral("switched to the deep scan"), QString()}};
        return FoundListing();
    }

    // Counts the files of a listing by their values: a folder's value ends in a tab and "-", a
    // file's in a number. A listing of two folders and three files gives 3.
    static qsizetype FileCount(const Listing &listing)
    {
        qsizetype files = 0;
        for (const QString &value : listing)
            files += value.endsWith(QLatin1String("\t-")) ? 0 : 1;
        return files;
    }

    // Runs the content walk for an inode and hashes what it delivers. The entry carries only id,
    // size and file system, so the walk has to find the blocks through the inode. The callback
    // returns true to ask for more. The hash covers the bytes fed so far even if the walk broke
    // off, so callers check Whole() as well.
    static ContentFeedResult Feed(LinuxFileSys &r, quint32 inode, quint64 size, QByteArray *sha = nullptr)
    {
        FoundEntry e{};
        e.id = inode;
        e.size = size;
        e.fsKind = FsExt;
        QCryptographicHash h(QCryptographicHash::Sha256);
        const ContentFeedResult result = r.FeedExtFileContent(e, [&h](const quint8 *d, quint32 n) {
            h.addData(reinterpret_cast<const char *>(d), int(n));
            return true;
        });
        if (sha)
            *sha = h.result().toHex();
        return result;
    }

    // Looks up one file by its full path with the leading "/". Without a match it returns an empty
    // record with inode 0, which the reader rejects.
    OracleFile Find(const QString &image, const QString &path)
    {
        for (const OracleFile &f : ReadOracle(Path(image + QStringLiteral(".files"))))
            if (f.path == path)
                return f;
        return {};
    }

    // A copy of `image` with `bytes` written at byte `at` of the first block
    // of `folder` (as debugfs "blocks" lists it); empty when that fails.
    QString PatchedCopy(const QString &image, const QString &folder, int at, const QByteArray &bytes)
    {
        // The name is the same for each call, so a new copy replaces the one before it and only
        // one patched image can be in use at a time.
        const QString copy = Path(QStringLiteral("patched.img"));
        // QFile::copy does not overwrite, so a copy left by an earlier row would make it fail.
        QFile::remove(copy);
        if (!QFile::copy(image, copy))
            return QString();
        const QString blocks = RunProgram(QStringLiteral("debugfs"), {QStringLiteral("-R"), QStringLiteral("blocks ") + folder, copy});
        // debugfs prints the block numbers separated by spaces, and the first one is the folder's
        // first block. Empty output or an error text converts to 0, which is refused below, so
        // block 0 is never written to.
        const qint64 block = blocks.trimmed().section(QLatin1Char(' '), 0, 0).toLongLong();
        // The reader is opened on the copy only to learn the block size. That value is taken
        // before the reset, so that it does not depend on what the reset clears.
        LinuxFileSys &probe = Open(copy);
        const qint64 blockBytes = probe.BlockBytes();
        probe.ResetScanData();
        QFile f(copy);
        // The byte position counts from the start of the file, so this works for images that are a
        // volume themselves. Example: block 300 with 1024-byte blocks and at = 4 gives byte
        // 307204.
        if (block <= 0 || !blockBytes || !f.open(QIODevice::ReadWrite) || !f.seek(block * blockBytes + at)
            || f.write(bytes) != bytes.size())
            return QString();
        return copy;
    }

    // Overwrites bytes in place without changing the length of the image. A failed check here
    // leaves only this helper: the test is marked as failed, but its caller goes on.
    static void Patch(const QString &image, qint64 at, const QByteArray &bytes)
    {
        QFile f(image);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.seek(at));
        QCOMPARE(f.write(bytes), qint64(bytes.size()));
    }

private slots:
    // Builds the images once for all tests. An error that mentions something missing, such as a
    // tool, skips the whole test program, since QSKIP in this function skips every test. Any other
    // error fails it.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QString error;
        if (!RunFixtureScript(QStringLiteral("make_ext.sh"), {m_dir.path()}, 300000, &error)) {
            if (error.contains(QLatin1String("missing")))
                QSKIP(qPrintable(error));
            QFAIL(qPrintable(error));
        }
    }

    // A quick scan over an intact volume lists what fls lists: every
    // regular file with its size and times, every folder, linear, hashed
    // and inline folders alike.
    void quickScanListsWhatFlsLists_data()
    {
        QTest::addColumn<QString>("image");
        // The start is in sectors, as Open() and fls's -o take it. The landmarks are names in the
        // image's root that fls itself must report.
        QTest::addColumn<qint64>("start");
        QTest::addColumn<QStringList>("landmarks");
        const QStringList tree{QStringLiteral("many"), QStringLiteral("café.txt"), QStringLiteral("empty.txt")};
        QTest::newRow("ext4 4 KiB, inline data, hashed folders") << "ext4_inline" << qint64(0) << tree;
        QTest::newRow("ext4 1 KiB blocks") << "ext4_1k" << qint64(0) << tree;
        QTest::newRow("ext2 block maps, 128-byte inodes") << "ext2" << qint64(0) << tree;
        QTest::newRow("ext3 4 KiB block maps") << "ext3_4k" << qint64(0) << tree;
        QTest::newRow("ext4 without extents") << "ext4_noext" << qint64(0) << tree;
        QTest::newRow("ext4 512-byte inodes") << "ext4_512" << qint64(0) << tree;
        QTest::newRow("ext4 64 KiB blocks") << "ext4_64k" << qint64(0) << tree;
        QTest::newRow("ext4 at sector 2048 of a disk") << "part" << qint64(2048) << tree;
        QTest::newRow("hashed folder, two index levels") << "htree2" << qint64(0) << QStringList{QStringLiteral("big")};
    }

    void quickScanListsWhatFlsLists()
    {
        QFETCH(QString, image);
        QFETCH(qint64, start);
        QFETCH(QStringList, landmarks);
        const QString path = Path(image + QStringLiteral(".img"));
        const Listing expected = FlsListing(path, start);
        // Guards the oracle. If fls failed or printed nothing, the expected listing would be empty
        // and the loop below would pass without comparing anything.
        for (const QString &name : landmarks)
            QVERIFY2(expected.contains(name), qPrintable(name));
        const Listing found = QuickScanListing(path, start);
        // Compares entry by entry first, so a failure names the path that is missing or differs.
        // The sizes are compared afterwards to catch entries the reader lists but fls does not.
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QCOMPARE(found.value(it.key(), QStringLiteral("missing ") + it.key()), it.value());
        QCOMPARE(found.size(), expected.size());
        // Each entry once: no block of a folder was walked twice.
        QCOMPARE(qsizetype(gApp.FoundFileCount), FileCount(expected));
        gApp.ExtReader->ResetScanData();
    }

    // Hashed folders whose index root is damaged still list every entry
    // once: a count past the block, a leaf beyond the folder's blocks, a
    // wrong number of levels, no entry at all.
    void hashedFolderIndexDamage_data()
    {
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<int>("levels");
        // Byte offset in the folder's first block, or -1 to leave the image as it is. In a hashed
        // folder this block is the index root: byte 30 holds the number of index levels, bytes 34
        // and 35 the count of entries, and bytes 36 to 39 the block number of the first leaf, all
        // little-endian.
        QTest::addColumn<int>("at");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("one level as made") << "ext4_inline" << "many" << 0 << -1 << QByteArray();
        QTest::newRow("two levels as made") << "htree2" << "big" << 1 << -1 << QByteArray();
        // Sets the count to 65535. With 8 bytes for an entry that is far more than a 4 KiB block
        // can hold.
        QTest::newRow("count past the block") << "ext4_inline" << "many" << 0 << 34 << QByteArray("\xff\xff", 2);
        // The first leaf becomes file block 0x7FFFFFF0, which lies past the end of the folder. The
        // other index entries stay valid.
        QTest::newRow("first leaf beyond the runs")
            << "ext4_inline" << "many" << 0 << 36 << QByteArray("\xf0\xff\xff\x7f", 4);
        // Six bytes from 34 on cover the count (0xFFFF) and the first leaf's block number
        // (0x7FFFFFFF) in one write.
        QTest::newRow("every leaf beyond the runs, count past the block")
            << "ext4_inline" << "many" << 0 << 34 << QByteArray("\xff\xff\xff\xff\xff\x7f", 6);
        QTest::newRow("one level read as two") << "ext4_inline" << "many" << 0 << 30 << QByteArray("\x01", 1);
        // The length is passed explicitly, because a QByteArray made from "\0" without it would be
        // empty and nothing would be patched.
        QTest::newRow("two levels read as one") << "htree2" << "big" << 1 << 30 << QByteArray("\0", 1);
        QTest::newRow("count 0: walked as a linear folder") << "htree2" << "big" << 1 << 34 << QByteArray("\0\0", 2);
    }

    void hashedFolderIndexDamage()
    {
        QFETCH(QString, image);
        QFETCH(QString, folder);
        QFETCH(int, levels);
        QFETCH(int, at);
        QFETCH(QByteArray, bytes);
        const QString original = Path(image + QStringLiteral(".img"));
        // Makes sure that the fixture's folder really is hashed and has the expected number of
        // levels. On a linear folder the patched bytes would hit plain entries and the row would
        // test something else.
        const QString htree = RunProgram(QStringLiteral("debugfs"), {QStringLiteral("-R"), QStringLiteral("htree /") + folder, original});
        QVERIFY2(htree.contains(QStringLiteral("Indirect levels: %1").arg(levels)), qPrintable(htree.left(400)));
        // The expected listing comes from the undamaged image: the index only speeds up lookups,
        // the names are in the leaf blocks, so damage to the index must not change the result.
        const Listing expected = FlsListing(original, 0);
        QString path = original;
        if (at >= 0) {
            path = PatchedCopy(original, QStringLiteral("/") + folder, at, bytes);
            QVERIFY(!path.isEmpty());
        }
        const Listing found = QuickScanListing(path, 0);
        QCOMPARE(found, expected);
        // The comparison above works on paths. The count also shows a file that was added twice
        // because a leaf was walked once through the index and once more without it.
        QCOMPARE(qsizetype(gApp.FoundFileCount), FileCount(expected));
        gApp.ExtReader->ResetScanData();
    }

    // The scan thread as the result page runs it: a quick scan of a volume
    // whose root lists nothing switches to the block scan once, then a deep
    // scan on the same thread object; a reader signal sent after both runs
    // reaches the thread once.
    void quickThenDeepOnOneThread()
    {
        ClearFoundModel();
        gApp.ScanStopRequested = 0;
        gApp.ScanCategoryFlags = {1, 0, 0, 0, 0, 0, 0, 0};
        LinuxFileSys &r = Open(Path(QStringLiteral("empty_root.img")), 0, false);
        QLinuxFileSysThread thread;
        QSignalSpy switched(&thread, &QLinuxFileSysThread::ShowSwitchToDeepScanMode);
        QSignalSpy info(&thread, &ReaderThread::ShowProcessInfo);
        // Mode 0 is the quick scan and 1 the deep scan. The spy on finished is made anew for each
        // pass, so the second pass can't be satisfied by the signal of the first.
        for (quint8 mode : {quint8(0), quint8(1)}) {
            QSignalSpy finished(&thread, &QThread::finished);
            thread.StartScan(mode);
            QVERIFY(SeenFromThread(finished, 60000));
            // QThread emits finished just before the thread has really ended. Without the wait the
            // second StartScan could come while the first run is still winding down.
            QVERIFY(thread.wait(60000));
        }
        // Only the quick pass may ask for the switch. A second one would mean that the deep pass,
        // or a doubled connection, raised it again.
        QCOMPARE(switched.count(), 1);
        QCOMPARE(gApp.DeepScanFlag, quint8(1));
        // Even without a single file the scan leaves the head of the tree, so the result page has
        // something to show.
        QVERIFY(gApp.FoundListHead);
        QCOMPARE(gApp.FoundFileCount, 0u);
        // Drops the messages of the two runs, so that the count below belongs to the one signal
        // sent by hand. If each StartScan had added its own connection to the reader, that signal
        // would arrive twice.
        info.clear();
        emit r.ProcessInfo(QStringLiteral("once"));
        // Delivers the signal if it is queued between objects. Without it the count could still be
        // 0.
        QCoreApplication::processEvents();
        QCOMPARE(info.count(), 1);
        r.ResetScanData();
        gApp.ImageFileMode = 0;
        gApp.ImageFilePath.clear();
    }

    // Files known only by their first block: on block maps the size is
    // what the 12 direct and the indirect blocks after them list (here a
    // double indirect one too), as istat lists the file's data blocks; on
    // extents the finder sizes the JPEG to its bytes.
    void rawFileSizing_data()
    {
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("byBlockMap");
        QTest::newRow("ext2 block map through a double indirect block") << "ext2" << "/medium.bin" << true;
        QTest::newRow("ext4 extents: the JPEG by its finder") << "ext4_1k" << "/photo.jpg" << false;
    }

    void rawFileSizing()
    {
        QFETCH(QString, image);
        QFETCH(QString, file);
        QFETCH(bool, byBlockMap);
        gApp.Product = ProductDataRecovery;
        // The finders work from header records, whose file is named by an environment variable.
        // Without it no records are loaded, and the check below stops the test before a sizing
        // result could mislead.
        gApp.HeaderFilePath = qEnvironmentVariable("SX_HEADER_FILE");
        gApp.LoadFileHeaderRecords();
        QVERIFY(!gApp.ActiveHeaderList.empty());
        const QString img = Path(image + QStringLiteral(".img"));
        const OracleFile f = Find(image, file);
        QVERIFY(f.inode > 0);
        const QString istat = RunProgram(QStringLiteral("istat"), {img, QString::number(f.inode)});
        // Cuts out the text between the two headings, which leaves only the numbers of data
        // blocks. The indirect blocks are listed under the second heading and must not count
        // towards the size. If that heading is absent, the rest of the text is used.
        const QString direct = istat.section(QStringLiteral("Direct Blocks:"), 1).section(QStringLiteral("Indirect Blocks:"), 0, 0);
        const QStringList blocks = direct.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        QVERIFY(!blocks.isEmpty());
        QCOMPARE(ReportNumber(istat, QStringLiteral("size")), f.size);
        LinuxFileSys &r = Open(img);
        // The finders read the source as a scan's thread sets it up.
        QVERIFY(TakeImageSource(m_drive.get()));
        const qint64 first = blocks.first().toLongLong();
        const quint64 blockBytes = r.BlockBytes();
        FoundEntry e{};
        FoundEntryExtent pictures{};
        e.extent = &pictures;
        if (byBlockMap) {
            QCOMPARE(r.InodeSize, 128u);
            // The size found this way is in whole blocks, since a block map does not tell where
            // the last block's content ends.
            QCOMPARE(quint64(r.FindRawFileSize(&e, first)), quint64(blocks.size()) * blockBytes);
            // The true size is rounded up to full blocks: 2500 bytes in 1024-byte blocks become
            // (2500 + 1023) / 1024 * 1024 = 3072.
            QCOMPARE(e.size, (f.size + blockBytes - 1) / blockBytes * blockBytes);
        } else {
            // One sector from the start of the first block is all that the identification gets, as
            // in a scan that checks each block's beginning.
            QByteArray sector(int(r.SectorBytes()), '\0');
            QVERIFY(r.ReadBlock(quint64(first), 0, sector.data(), 1));
            const auto *bytes = reinterpret_cast<const quint8 *>(sector.constData());
            char16_t extension[33] = {};
            // Without mode and entry the call only tells whether the sector starts a known file
            // type. The second call passes both, and then the entry also receives its size.
            QVERIFY(r.IdentifyRawFile(bytes, extension, nullptr, nullptr, quint64(first) * r.SectorsPerBlock, first,
                                      nullptr));
            quint8 skip = 0;
            const int mode = 1;
            QVERIFY(r.IdentifyRawFile(bytes, extension, &mode, &e, quint64(first) * r.SectorsPerBlock, first, &skip));
            QCOMPARE(e.size, f.size);
            QCOMPARE(QString::fromUtf16(extension), QStringLiteral("JPEG"));
            const QByteArray zeros(int(r.SectorBytes()), '\0');
            // A sector of zeros must not match any header record, or empty space would be reported
            // as files.
            QVERIFY(!r.IdentifyRawFile(reinterpret_cast<const quint8 *>(zeros.constData()), extension, nullptr, nullptr,
                                       0, 0, nullptr));
        }
        gApp.ImageFileMode = 0;
        gApp.ImageFilePath.clear();
        r.ResetScanData();
    }

    // What a quick scan does with a category filter, an empty root, a stop
    // and damaged root entries.
    void quickScanEdges_data()
    {
        QTest::addColumn<QString>("image");
        // Offset in the root folder's first entry, which is ".". Bytes 4 and 5 hold the record
        // length, byte 6 the length of the name.
        QTest::addColumn<int>("rootEntryByte"); // -1: the image as made
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("textOnly");
        QTest::addColumn<bool>("stop");
        QTest::addColumn<bool>("switched");
        QTest::addColumn<QStringList>("folders");
        // The folders are compared as an ordered list, so they stand here in the order in which
        // the listing is walked.
        const QStringList textFolders{QStringLiteral("many"), QStringLiteral("sub"), QStringLiteral("sub/deeper")};
        QTest::newRow("text files only: the folders on their paths") << "ext4_1k" << -1 << QByteArray() << true
                                                                     << false << false << textFolders;
        QTest::newRow("root lists nothing: switch to the deep scan")
            << "empty_root" << -1 << QByteArray() << false << false << true << QStringList();
        QTest::newRow("stop before the listing: no switch, bare tree")
            << "ext4_1k" << -1 << QByteArray() << false << true << false << QStringList();
        // A record length of 0 gives no way to reach the next entry. The walk has to stop there
        // instead of reading the same entry forever, so the root counts as listing nothing.
        QTest::newRow("root record length 0 ends its block")
            << "ext4_1k" << 4 << QByteArray("\0\0", 2) << false << false << true << QStringList();
        QTest::newRow("root record length past the block")
            << "ext4_1k" << 4 << QByteArray("\xff\xff", 2) << false << false << true << QStringList();
        // A name length of 255 can't fit the 12-byte record of ".", so the entry is refused, and
        // the rest of the block with it.
        QTest::newRow("name longer than its record")
            << "ext4_1k" << 6 << QByteArray("\xff", 1) << false << false << true << QStringList();
    }

    void quickScanEdges()
    {
        QFETCH(QString, image);
        QFETCH(int, rootEntryByte);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, textOnly);
        QFETCH(bool, stop);
        QFETCH(bool, switched);
        QFETCH(QStringList, folders);
        QString path = Path(image + QStringLiteral(".img"));
        if (rootEntryByte >= 0) {
            path = PatchedCopy(path, QStringLiteral("/"), rootEntryByte, bytes);
            QVERIFY(!path.isEmpty());
        }
        ClearFoundModel();
        gApp.QuickScanFlag = 1;
        gApp.DeepScanFlag = 0;
        gApp.ScanCategoryFlags = {1, 0, 0, 0, 0, 0, 0, 0};
        gApp.SelectedExtList.clear();
        // The filter needs both parts: the flag in the second place and the extension that is
        // wanted.
        if (textOnly) {
            gApp.ScanCategoryFlags = {0, 1, 0, 0, 0, 0, 0, 0};
            gApp.SelectedExtList = {QByteArrayLiteral("TXT")};
        }
        LinuxFileSys &r = Open(path, 0, false);
        // Set only after Open(), so that the stop meets the scan itself and not its preparation.
        gApp.ScanStopRequested = stop ? 1 : 0;
        int switches = 0;
        connect(&r, &LinuxFileSys::SwitchingToDeepScan, this, [&switches] { ++switches; });
        r.RunQuickScan();
        disconnect(&r, &LinuxFileSys::SwitchingToDeepScan, this, nullptr);
        // The global settings go back to their defaults before the first check. A failing check
        // returns from the function, and the tests after it would otherwise run stopped or
        // filtered.
        gApp.ScanStopRequested = 0;
        gApp.ScanCategoryFlags = {1, 0, 0, 0, 0, 0, 0, 0};
        gApp.SelectedExtList.clear();
        QCOMPARE(switches, switched ? 1 : 0);
        // Holds for each row, the stopped one included: the tree's head is there even if nothing
        // was listed.
        QVERIFY(gApp.FoundListHead);
        const Listing found = FoundListing();
        QStringList foundFolders;
        for (auto it = found.cbegin(); it != found.cend(); ++it) {
            if (it.value().endsWith(QLatin1String("\t-")))
                foundFolders << it.key();
            else if (textOnly)
                QVERIFY2(it.key().endsWith(QLatin1String(".txt")), qPrintable(it.key()));
        }
        if (textOnly || switched || stop)
            QCOMPARE(foundFolders, folders);
        if (switched || stop)
            QCOMPARE(gApp.FoundFileCount, 0u);
        else
            QVERIFY(found.contains(QStringLiteral("sub/deeper/note.txt")));
        // Reached with the text filter too, where the file deepest in the tree must survive
        // together with the folders above it.
        r.ResetScanData();
    }

    void cleanupTestCase()
    {
        // The reader goes first, while the drive it worked on still exists. m_drive frees that
        // drive when the test object is destroyed, so the global pointer is cleared here.
        DeleteReader(gApp.ExtReader);
        gApp.SelectedDrive = nullptr;
    }

    void everyFileMatchesIcat_data()
    {
        QTest::addColumn<QString>("image");
        QTest::addColumn<qint64>("start");
        QTest::addColumn<quint32>("inodeSize");
        QTest::addColumn<quint32>("units");
        QTest::newRow("ext4 4 KiB, inline data, hashed folders") << "ext4_inline" << qint64(0) << 256u << 1u;
        // The same image, described in sectors of 8 x 512 bytes. One 4 KiB block is then a single
        // sector, so any place that assumes 512 bytes reads the wrong data.
        QTest::newRow("the same in 4096-byte sectors") << "ext4_inline" << qint64(0) << 256u << 8u;
        QTest::newRow("ext4 1 KiB, first data block 1") << "ext4_1k" << qint64(0) << 256u << 1u;
        QTest::newRow("ext2 block maps, 128-byte inodes") << "ext2" << qint64(0) << 128u << 1u;
        QTest::newRow("ext3 4 KiB block maps") << "ext3_4k" << qint64(0) << 256u << 1u;
        QTest::newRow("ext4 without extents") << "ext4_noext" << qint64(0) << 256u << 1u;
        QTest::newRow("ext4 512-byte inodes") << "ext4_512" << qint64(0) << 512u << 1u;
        QTest::newRow("ext4 64 KiB blocks, one group") << "ext4_64k" << qint64(0) << 256u << 1u;
        QTest::newRow("ext4 at sector 2048 of a disk") << "part" << qint64(2048) << 256u << 1u;
        QTest::newRow("unwritten extents over stale data") << "unwritten" << qint64(0) << 256u << 1u;
    }
    void everyFileMatchesIcat()
    {
        QFETCH(QString, image);
        QFETCH(qint64, start);
        QFETCH(quint32, inodeSize);
        QFETCH(quint32, units);
        const QString img = Path(image + QStringLiteral(".img"));
        // The script can make this image only with root rights, so its absence skips the row and
        // is no failure.
        if (!QFile::exists(img))
            QSKIP("the image needs root and a loop device");
        const QList<OracleFile> files = ReadOracle(Path(image + QStringLiteral(".files")));
        QVERIFY(!files.isEmpty());
        LinuxFileSys &r = Open(img, start, true, units);
        QVERIFY(r.GroupCount > 0);
        QCOMPARE(r.InodeSize, inodeSize);
        for (const OracleFile &f : files) {
            QByteArray sha;
            const ContentFeedResult result = Feed(r, f.inode, f.size, &sha);
            // Three checks in this order: the walk reached its end, it delivered exactly the
            // file's size, and the content is right. The first prints the reader's own reason,
            // which a differing hash could not show.
            QVERIFY2(result.Whole(), qPrintable(f.path + QLatin1String(": ") + QLatin1String(result.broken)));
            QCOMPARE(result.fed, f.size);
            QVERIFY2(sha == f.sha256, qPrintable(f.path));
        }
    }

    void structuresMatchDumpe2fs_data()
    {
        QTest::addColumn<QString>("image");
        for (const char *name : {"ext4_inline", "ext4_1k", "ext2", "ext3_4k", "ext4_512", "ext4_64k"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void structuresMatchDumpe2fs()
    {
        QFETCH(QString, image);
        const QString report = ReadText(Path(image + QStringLiteral(".dumpe2fs")));
        QVERIFY(!report.isEmpty());
        LinuxFileSys &r = Open(Path(image + QStringLiteral(".img")));
        // Base sector 0 shows that the primary superblock was used. A backup found by the search
        // would give another base.
        QCOMPARE(r.SuperblockBaseSector, qint64(0));
        QCOMPARE(quint64(r.BlockCount), ReportNumber(report, QStringLiteral("Block count")));
        QCOMPARE(quint64(r.InodeCount), ReportNumber(report, QStringLiteral("Inode count")));
        QCOMPARE(quint64(r.InodesPerGroup), ReportNumber(report, QStringLiteral("Inodes per group")));
        QCOMPARE(quint64(r.BlockBytes()), ReportNumber(report, QStringLiteral("Block size")));
        // The dots also match line ends, because the three numbers stand on different lines of a
        // group. The matches are lazy, so each one ends at the nearest table and does not run on
        // into the next group.
        const QRegularExpression group(QStringLiteral("^Group \\d+:.*?Block bitmap at (\\d+).*?Inode bitmap at (\\d+)"
                                                      ".*?Inode table at (\\d+)-"),
                                       QRegularExpression::MultilineOption | QRegularExpression::DotMatchesEverythingOption);
        const BlockGroup *g = r.BlockGroupList;
        quint32 groups = 0;
        // Walks the report and the reader's list in step. The check of g inside the loop catches a
        // list that is too short, the one after the loop a list that is too long.
        for (auto it = group.globalMatch(report); it.hasNext(); ++groups, g = g->next) {
            const auto m = it.next();
            QVERIFY(g);
            // The report counts in blocks, the reader in sectors. With 1 KiB blocks, 2 sectors
            // each, a bitmap at block 259 is expected at sector 518.
            QCOMPARE(g->blockBitmapSector, m.captured(1).toLongLong() * r.SectorsPerBlock);
            QCOMPARE(g->inodeBitmapSector, m.captured(2).toLongLong() * r.SectorsPerBlock);
            QCOMPARE(g->inodeTableSector, m.captured(3).toLongLong() * r.SectorsPerBlock);
        }
        QVERIFY(groups > 0);
        QCOMPARE(r.GroupCount, groups);
        QVERIFY(!g);
    }

    // The runs of a file against debugfs: every data block at its file
    // position, unwritten ones marked, none twice.
    void runsMatchDebugfs_data()
    {
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("file");
        for (const char *name : {"ext4_inline", "ext4_1k", "ext2", "ext3_4k", "ext4_noext"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1 frag").arg(QLatin1String(name)))) << name << "frag";
            QTest::newRow(qPrintable(QStringLiteral("%1 sparse").arg(QLatin1String(name)))) << name << "sparse";
        }
        QTest::newRow("ext4_1k deep") << "ext4_1k" << "deep";
        QTest::newRow("ext2 deep") << "ext2" << "deep";
        QTest::newRow("unwritten prealloc") << "unwritten" << "prealloc";
    }
    void runsMatchDebugfs()
    {
        QFETCH(QString, image);
        QFETCH(QString, file);
        const QString img = Path(image + QStringLiteral(".img"));
        if (!QFile::exists(img))
            QSKIP("the image needs root and a loop device");
        const QString stat = ReadText(Path(image + QLatin1Char('.') + file + QStringLiteral(".stat")));
        const QRegularExpression inodeLine(QStringLiteral("^Inode: (\\d+)"), QRegularExpression::MultilineOption);
        // Missing or unreadable debugfs output gives 0 here, and the next check stops the test.
        const quint32 inode = inodeLine.match(stat).captured(1).toUInt();
        QVERIFY(inode);
        LinuxFileSys &r = Open(img);
        const QByteArray copy = r.ReadInode(inode);
        QCOMPARE(quint32(copy.size()), r.InodeSize);
        quint32 blocks = 0;
        // Starts as true, so a call that never sets it fails the test just like a list that was
        // cut.
        bool cut = true;
        RunsPtr runs(r.GetInodeBlockList(reinterpret_cast<const quint8 *>(copy.constData()), quint32(copy.size()),
                                         &blocks, &cut));
        QVERIFY(!cut);
        const QRegularExpression section(QStringLiteral("^(EXTENTS|BLOCKS):"), QRegularExpression::MultilineOption);
        // Parsing begins at the block list's heading, so that nothing in the inode's general data
        // above it can be taken for a block.
        const auto expected = DebugfsBlocks(stat.mid(stat.indexOf(section)));
        QVERIFY(!expected.empty());
        QCOMPARE(RunBlocks(runs.get()), expected);
        // A block listed twice collapses into one pair in the set but still counts twice in the
        // reader's total, so this comparison finds it. Holes belong to neither number.
        QCOMPARE(quint64(blocks), quint64(expected.size()));
        // Checks the fixture, not the reader: if the file had fewer fragments, its tree would be
        // flatter and the row would no longer cover an index level.
        if (image == QLatin1String("ext4_1k") && file == QLatin1String("frag"))
            QVERIFY2(stat.contains(QLatin1String("(ETB0)")) && !stat.contains(QLatin1String("(ETB1)")),
                     "the fixture's frag.bin has an extent tree of depth 1");
        if (image == QLatin1String("ext4_1k") && file == QLatin1String("deep"))
            QVERIFY2(stat.contains(QLatin1String("(ETB1)")), "the fixture's deep.bin has an extent tree of depth 2");
    }

    // The unwritten extent reads as zeros although the freed blocks still
    // hold the deleted file's pattern.
    void unwrittenExtentIsNotReadFromDisk()
    {
        const QString img = Path(QStringLiteral("unwritten.img"));
        if (!QFile::exists(img))
            QSKIP("the image needs root and a loop device");
        const OracleFile f = Find(QStringLiteral("unwritten"), QStringLiteral("/prealloc.bin"));
        QCOMPARE(f.size, quint64(512 * 1024));
        LinuxFileSys &r = Open(img);
        const QByteArray copy = r.ReadInode(f.inode);
        quint32 blocks = 0;
        RunsPtr runs(r.GetInodeBlockList(reinterpret_cast<const quint8 *>(copy.constData()), quint32(copy.size()), &blocks));
        QVERIFY(runs);
        QCOMPARE(int(runs->kind), int(ExtRunUnwritten));
        QByteArray onDisk(int(r.BlockBytes()), 0);
        // Proves that old data really lies in these blocks. If the disk held zeros there, the hash
        // below would also match for a reader that ignores the unwritten mark.
        QVERIFY(r.ReadBlock(quint64(runs->firstBlock), 0, onDisk.data(), r.SectorsPerBlock));
        QVERIFY(onDisk.startsWith("PATTERN!"));
        QByteArray sha;
        QVERIFY(Feed(r, f.inode, f.size, &sha).Whole());
        QCOMPARE(sha, QCryptographicHash::hash(QByteArray(512 * 1024, 0), QCryptographicHash::Sha256).toHex());
    }

    void inodeNumbersAndInlineFiles()
    {
        LinuxFileSys &r = Open(Path(QStringLiteral("ext4_inline.img")));
        // Valid inode numbers run from 1 to InodeCount. The neighbours on both sides must give an
        // empty array and not bytes from another place.
        QVERIFY(r.ReadInode(0).isEmpty());
        QVERIFY(r.ReadInode(r.InodeCount + 1).isEmpty());
        // The last inode of the volume is a valid slot.
        QCOMPARE(quint32(r.ReadInode(r.InodeCount).size()), r.InodeSize);
        const OracleFile small = Find(QStringLiteral("ext4_inline"), QStringLiteral("/small36.txt"));
        // Starts at 7 so that the 0 checked below has to come from the call.
        quint32 blocks = 7;
        quint8 isInline = 0, offset = 0, length = 0;
        // An inline file has no runs, so the list is null and the data's place is given instead:
        // 36 bytes from byte 40 of the inode, where block pointers would stand in other files.
        QVERIFY(!r.GetExtentList(small.inode, &blocks, &isInline, &offset, &length));
        QCOMPARE(int(isInline), 1);
        QCOMPARE(int(offset), 40);
        QCOMPARE(int(length), 36);
        QCOMPARE(blocks, 0u);
        // Bytes 61 on come from the inode's "system.data" attribute.
        const OracleFile longer = Find(QStringLiteral("ext4_inline"), QStringLiteral("/inline120.txt"));
        QCOMPARE(r.InlineData(r.ReadInode(longer.inode)).size(), 120);
        // A size past the inline bytes is a cut file, not zeros.
        QVERIFY(!Feed(r, longer.inode, 200).Whole());
    }

    // Files known only by their first block.
    void locatedFiles_data()
    {
        QTest::addColumn<QString>("image");
        QTest::newRow("128-byte inodes: 12 blocks and the indirect blocks after them") << "ext2";
        QTest::newRow("256-byte inodes: one run") << "ext4_inline";
    }
    void locatedFiles()
    {
        QFETCH(QString, image);
        const OracleFile f = Find(image, QStringLiteral("/medium.bin"));
        LinuxFileSys &r = Open(Path(image + QStringLiteral(".img")));
        const QByteArray copy = r.ReadInode(f.inode);
        quint32 blocks = 0;
        RunsPtr byInode(r.GetInodeBlockList(reinterpret_cast<const quint8 *>(copy.constData()), quint32(copy.size()), &blocks));
        QVERIFY(byInode);
        quint32 located = 0;
        // Builds the runs from nothing but the size and the first block, as for a file whose inode
        // is lost. They must cover the same blocks as the list made from the inode.
        RunsPtr byFirst(r.GetBlockMapList(qint64(f.size), byInode->firstBlock, &located, 0, 1));
        QCOMPARE(RunBlocks(byFirst.get()), RunBlocks(byInode.get()));
        FoundEntry e{};
        e.size = f.size;
        e.location = quint64(byInode->firstBlock);
        // With this flag the content walk starts from the location and not from an inode. The id
        // stays 0, so a walk that went by the inode would fail.
        e.entryFlags = kEntryRemnantOrSignature;
        QCryptographicHash h(QCryptographicHash::Sha256);
        QVERIFY(r.FeedExtFileContent(e, [&h](const quint8 *d, quint32 n) {
                     h.addData(reinterpret_cast<const char *>(d), int(n));
                     return true;
                 }).Whole());
        QCOMPARE(h.result().toHex(), f.sha256);
        // Unrelated data after the 12 blocks is no indirect block.
        QVERIFY(!r.IsIndirectBlock(0));
    }

    void superblockSearch_data()
    {
        QTest::addColumn<QString>("image");
        QTest::addColumn<qint64>("sector");
        QTest::addColumn<QString>("report");
        // The sector is the block number times the sectors in a block: 32768 x 8 = 262144, and
        // 8193 x 2 = 16386. With 1 KiB blocks the first group starts at block 1, so the second
        // one, with its backup, starts at 8193 and not at 8192.
        QTest::newRow("1 GiB, 4 KiB blocks: block 32768") << "search_4k" << qint64(32768) * 8 << "search_4k.dumpe2fs";
        QTest::newRow("64 MiB ext2, 1 KiB blocks: block 8193") << "search_ext2" << qint64(8193) * 2
                                                               << "search_ext2.e2fsck";
    }
    void superblockSearch()
    {
        QFETCH(QString, image);
        QFETCH(qint64, sector);
        QFETCH(QString, report);
        const QString oracle = ReadText(Path(report));
        if (report.endsWith(QLatin1String(".e2fsck")))
            QVERIFY2(oracle.trimmed().endsWith(QLatin1Char('0')), "e2fsck -b 8193 accepts the backup");
        else
            QVERIFY(ReportNumber(oracle, QStringLiteral("Block count")) > 0);
        // Opened without reading the structures, so that the progress spy is in place before
        // ReadSuperblock() starts its search.
        LinuxFileSys &r = Open(Path(image + QStringLiteral(".img")), 0, false);
        QSignalSpy progress(&r, &LinuxFileSys::SetProgressValue);
        QVERIFY(r.ReadSuperblock());
        QCOMPARE(r.SuperblockBaseSector, sector);
        for (const QList<QVariant> &p : progress)
            QVERIFY(p.at(0).toULongLong() <= 100);
        r.ComputeVolumeGeometry();
        QVERIFY(r.ReadGroupDescriptors() > 0);
        if (image == QLatin1String("search_4k")) {
            QCOMPARE(quint64(r.BlockCount), ReportNumber(oracle, QStringLiteral("Block count")));
            // One block, which is 8 sectors with 4 KiB blocks. The row ends here because the file
            // list used below belongs to the other image.
            QCOMPARE(r.DescriptorTableSector, r.SectorsPerBlock);
            return;
        }
        // The files read through the backup's table.
        for (const OracleFile &f : ReadOracle(Path(QStringLiteral("ext2.files")))) {
            QByteArray sha;
            QVERIFY(Feed(r, f.inode, f.size, &sha).Whole());
            QCOMPARE(sha, f.sha256);
        }
    }

    void searchHonoursStop()
    {
        LinuxFileSys &r = Open(Path(QStringLiteral("search_4k.img")), 0, false);
        // Raised after Open() and lowered right after the call, before the check, so that a
        // failure can't leave later tests stopped. The image has no usable superblock at its
        // start, so only the search could succeed.
        gApp.ScanStopRequested = 1;
        const bool found = r.ReadSuperblock();
        gApp.ScanStopRequested = 0;
        QVERIFY(!found);
    }

    // A volume found by the lost-partition search keeps its superblock's
    // sector: a damaged primary copy is replaced without any search.
    void storedSuperblockSectorBeforeSearch()
    {
        LinuxFileSys &r = Open(Path(QStringLiteral("search_ext2.img")), 0, false);
        VolumeRecord *v = m_drive->Volume();
        // Stores sector 16386, the place of the backup at block 8193. The signals are connected
        // once more afterwards so that the reader takes over the changed volume record.
        WriteLittleEndian64(v->ExtGeometry, quint64(8193) * 2);
        r.ConnectRawFileSysSignals(true);
        QSignalSpy info(&r, &LinuxFileSys::ProcessInfo);
        QVERIFY(r.ReadSuperblock());
        QCOMPARE(info.count(), 0);
        // Unlike a superblock found by the search, one read from the stored sector leaves the base
        // at 0: the volume's start is known, and only the copy that was read lies elsewhere.
        QCOMPARE(r.SuperblockBaseSector, qint64(0));
        r.ComputeVolumeGeometry();
        QVERIFY(r.ReadGroupDescriptors() > 0);
        const OracleFile f = Find(QStringLiteral("ext2"), QStringLiteral("/medium.bin"));
        QByteArray sha;
        QVERIFY(Feed(r, f.inode, f.size, &sha).Whole());
        QCOMPARE(sha, f.sha256);
    }

    void sourceAndNasReadMode_data()
    {
        QTest::addColumn<int>("nasKind");
        QTest::addColumn<int>("segments");
        QTest::addColumn<bool>("synology");
        QTest::addColumn<bool>("asustor");
        // The rows show that both conditions are needed. A plain volume stays in normal mode even
        // with two segments present, and a NAS volume does so with only one.
        QTest::newRow("plain volume") << 0 << 2 << false << false;
        QTest::newRow("Synology volume over one segment") << 1 << 1 << false << false;
        QTest::newRow("Synology volume over two segments") << 1 << 2 << true << false;
        QTest::newRow("Asustor volume over two segments") << 3 << 2 << false << true;
    }
    void sourceAndNasReadMode()
    {
        QFETCH(int, nasKind);
        QFETCH(int, segments);
        QFETCH(bool, synology);
        QFETCH(bool, asustor);
        NasSegment *list = nullptr;
        for (int i = 0; i < segments; ++i) {
            auto *s = new NasSegment{};
            s->Next = list;
            list = s;
        }
        // A reference to the global list head, so the same list that the reader sees is freed
        // through it below. Kind 3 uses the Asustor list, the other rows the Synology one.
        NasSegment *&slot = nasKind == 3 ? gApp.AsustorSegments : gApp.SynologySegments;
        slot = list;
        LinuxFileSys &r = *EnsureReader(gApp.ExtReader);
        r.ResetScanData();
        r.InitScanState();
        DrivePtr drive(NewDrive(DriveKindImageVolume));
        drive->SetImagePath(Path(QStringLiteral("part.img")));
        VolumeRecord *v = drive->Volume();
        v->StartSector = 2048;
        v->SectorCount = 77824;
        v->EndSector = 2048 + 77824;
        v->SectorUnits = 1;
        v->DriveNumber = 0xFF;
        v->NasKind = quint8(nasKind);
        gApp.SelectedDrive = drive.get();
        r.ConnectRawFileSysSignals(true);
        // The modes are copied and cleared before anything is checked. Left on, they would change
        // how later tests read their images.
        const bool synologyMode = gApp.SynologyVolumeMode, asustorMode = gApp.AsustorVolumeMode;
        gApp.SynologyVolumeMode = gApp.QnapVolumeMode = gApp.AsustorVolumeMode = 0;
        FreeNasSegmentList(slot);
        QCOMPARE(synologyMode, synology);
        QCOMPARE(asustorMode, asustor);
        QCOMPARE(r.VolumeStartSector, qint64(2048));
        QCOMPARE(r.VolumeSectorCount, qint64(77824));
        QCOMPARE(int(r.AlternateReadPath), 1);
        // The reader must point to the drive's own record and not to a copy of it.
        QCOMPARE(r.SourceVolume, static_cast<const VolumeRecord *>(v));
        QVERIFY(r.SignatureEngine);
        // The drive is a local one and is freed on return, so the global pointer and the reader
        // let go of it first.
        gApp.SelectedDrive = nullptr;
        r.ResetScanData();
    }

    // A FAT remnant is one run from its first cluster, cut at its size.
    void fatRemnantRun_data()
    {
        QTest::addColumn<qint64>("clusterShift"); // clusters past the file's first block
        QTest::addColumn<bool>("whole");
        QTest::newRow("inside the volume") << qint64(0) << true;
        QTest::newRow("past the volume's end") << qint64(1) << false;
    }
    void fatRemnantRun()
    {
        QFETCH(qint64, clusterShift);
        QFETCH(bool, whole);
        const OracleFile f = Find(QStringLiteral("ext2"), QStringLiteral("/medium.bin"));
        LinuxFileSys &r = Open(Path(QStringLiteral("ext2.img")));
        const QByteArray copy = r.ReadInode(f.inode);
        // Byte 0x28 of an inode is its first block pointer, here the first of the 12 direct
        // blocks.
        const qint64 first = ReadLittleEndian32(copy.constData() + 0x28);
        FoundEntry e{};
        e.dataStart = 2;
        e.sectorsPerCluster = 2;
        // Clusters are counted from 0 at dataStart. For first block 100 the location is 99 and the
        // sector 2 + 99 x 2 = 200, which is block 100 in 1 KiB blocks. A shift of 1 adds the
        // volume's whole block count and so lands past its end.
        e.location = quint64(first - 1) + quint64(clusterShift) * quint64(r.VolumeBlocks());
        // Twelve blocks of 1 KiB are what the direct pointers cover. A longer single run would
        // meet the file's indirect block, which is no content.
        e.size = 12 * 1024;
        e.entryFlags = kEntryRemnantOrSignature;
        QByteArray bytes;
        const ContentFeedResult result = r.FeedExtFileContent(e, [&bytes](const quint8 *d, quint32 n) {
            bytes.append(reinterpret_cast<const char *>(d), int(n));
            return true;
        });
        QCOMPARE(result.Whole(), whole);
        if (!whole)
            return;
        QFile source(Path(QStringLiteral("src/medium.bin")));
        QVERIFY(source.open(QIODevice::ReadOnly));
        QCOMPARE(bytes, source.read(12 * 1024));
    }

    // Damaged trees and block maps end the list at the bad entry: the walk
    // reports a cut file, never a whole one, and never loops.
    void damagedRunsAreCut_data()
    {
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("where"); // "inode" or "child" (the first index entry's node)
        QTest::addColumn<int>("offset");
        QTest::addColumn<QByteArray>("bytes");
        // The number 0x7FFFFFFF in little-endian order, a block far beyond the end of these small
        // volumes.
        const QByteArray far("\xFF\xFF\xFF\x7F", 4);
        // The extent header starts at byte 0x28 of the inode: magic at 0x28, entries at 0x2A,
        // maximum at 0x2C, depth at 0x2E. The entries of 12 bytes follow at 0x34.
        QTest::newRow("extent root without magic") << "ext4_1k" << "/frag.bin" << "inode" << 0x28 << QByteArray(2, 0);
        // The inode has room for four entries: 60 bytes less the 12 of the header, divided by 12.
        // A count of 5 would read past the block area.
        QTest::newRow("root entries above its maximum") << "ext4_1k" << "/frag.bin" << "inode" << 0x2A << QByteArray("\x05\x00", 2);
        QTest::newRow("root depth above five") << "ext4_1k" << "/frag.bin" << "inode" << 0x2E << QByteArray("\x06\x00", 2);
        QTest::newRow("child past the volume") << "ext4_1k" << "/frag.bin" << "inode" << 0x28 + 12 + 4 << far;
        // The root has depth 1, so its child must have 0. With depth 1 the child's extents would
        // be taken for index entries.
        QTest::newRow("child depth not one below its parent") << "ext4_1k" << "/frag.bin" << "child" << 6 << QByteArray("\x01\x00", 2);
        QTest::newRow("leaf entries above its maximum") << "ext4_1k" << "/frag.bin" << "child" << 2 << QByteArray("\xFF\xFF", 2);
        // The node's header takes 12 bytes, and byte 8 of an extent holds the low half of its
        // first volume block.
        QTest::newRow("leaf extent past the volume") << "ext4_1k" << "/frag.bin" << "child" << 12 + 8 << far;
        QTest::newRow("two index entries to one node") << "ext4_1k" << "/frag.bin" << "second" << 0 << QByteArray();
        // Twelve direct pointers of 4 bytes come first, so the single indirect one is at 0x28 +
        // 48.
        QTest::newRow("single indirect pointer past the volume") << "ext2" << "/medium.bin" << "inode" << 0x28 + 48 << far;
        QTest::newRow("garbage single indirect block") << "ext2" << "/medium.bin" << "indirect" << 0 << QByteArray(1024, '\xEE');
    }
    void damagedRunsAreCut()
    {
        QFETCH(QString, image);
        QFETCH(QString, file);
        QFETCH(QString, where);
        QFETCH(int, offset);
        QFETCH(QByteArray, bytes);
        const OracleFile f = Find(image, file);
        QVERIFY(f.inode);
        const QString copyPath = Path(QStringLiteral("damaged.img"));
        QFile::remove(copyPath);
        QVERIFY(QFile::copy(Path(image + QStringLiteral(".img")), copyPath));
        // The place to damage is worked out on the intact copy, in a block of its own. The reader
        // is reset before the patch and opened again after it, so that it can't go on with what it
        // read before.
        qint64 at = 0;
        {
            LinuxFileSys &r = Open(copyPath);
            qint64 sector = 0;
            quint32 within = 0;
            QVERIFY(r.LocateInode(f.inode, &sector, &within));
            // Turns the inode's sector and its offset there into a byte position: sector 130 and
            // offset 128 give 66688.
            at = sector * 512 + within;
            const QByteArray inode = r.ReadInode(f.inode);
            const auto *p = reinterpret_cast<const quint8 *>(inode.constData());
            if (where == QLatin1String("child") || where == QLatin1String("second")) {
                // The two lower rows of cases rely on this shape: an index root whose children are
                // leaves, with at least two entries to tell apart.
                QCOMPARE(int(ReadLittleEndian16(p + 0x2E)), 1);
                QVERIFY(ReadLittleEndian16(p + 0x2A) >= 2);
                if (where == QLatin1String("second")) {
                    // Skips the header, the first entry and the second entry's file block number,
                    // which leads to the second entry's node pointer.
                    at += 0x28 + 24 + 4;
                    // The 6 bytes are the first entry's pointer, 4 low and 2 high bytes. Written
                    // over the second, they make both entries lead to the same node.
                    bytes = inode.mid(0x28 + 12 + 4, 6);
                } else {
                    at = qint64(ReadLittleEndian32(p + 0x28 + 12 + 4)) * r.BlockBytes();
                }
            } else if (where == QLatin1String("indirect")) {
                at = qint64(ReadLittleEndian32(p + 0x28 + 48)) * r.BlockBytes();
            }
            r.ResetScanData();
        }
        Patch(copyPath, at + offset, bytes);
        LinuxFileSys &r = Open(copyPath);
        const ContentFeedResult result = Feed(r, f.inode, f.size);
        QVERIFY(!result.Whole());
        QVERIFY(result.broken);
        // The walk must stop short of the size. Filling the rest with zeros would pass a damaged
        // file off as complete.
        QVERIFY(result.fed < f.size);
        r.ResetScanData();
        QFile::remove(copyPath);
    }
};

// Runs on QCoreApplication, so no display is needed, while signals between threads and
// processEvents still work.
QTEST_GUILESS_MAIN(TestExtReader)
#include "tst_ext_reader.moc"
