// FAT directory-entry decoding: built entries for the refusals, names, time
// stamps and the start-cluster repair of deleted entries over an in-memory
// volume, and directories made by mkfs.vfat and mtools read against
// The Sleuth Kit.
#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "fs/fat/DosDirectoryEntry.h"
#include "fs/fat/DosPartition.h"
#include "model/FoundEntry.h"
#include "FatEntries.h"
#include "MemoryDisk.h"
#include "FatTestVolume.h"
#include "FixtureRun.h"

#include <QCryptographicHash>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>

namespace {

// Counts the units up to the terminating zero, so the decoder has to have ended the name within
// the caller's buffer; a surrogate pair counts as two.
QString NameOf(const char16_t *name)
{
    int n = 0;
    while (name[n])
        ++n;
    return QString::fromUtf16(name, n);
}

// Unpacks the packed FAT date and time words into the text that fls -l prints, since the two are
// compared as strings. Date: year since 1980 in the top seven bits, month in four, day in five.
// Time: hours, minutes and two-second steps. 0x5862 with 0x6D2F gives 44, 3, 2 and 13, 41, 15, so
// "2024-03-02 13:41:30 (UTC)".
QString DosTime(quint32 date, quint32 time)
{
    return QString::asprintf("%04u-%02u-%02u %02u:%02u:%02u (UTC)", 1980 + (date >> 9), (date >> 5) & 15, date & 31,
                             time >> 11, (time >> 5) & 63, (time & 31) * 2);
}

// One decoded entry, in fls -l's terms.
struct Listed
{
    // Set by the entry's own deletion mark or because the folder that holds it is deleted.
    bool deleted = false;
    // Kept as text in DosTime's form, so that fls's columns can be stored without parsing them.
    QString written, created;
    // Zero for folders on both sides of the comparison.
    quint64 size = 0;
    bool folder = false;
};

} // namespace

// The tests share one reader, and its geometry outlives each of them. A test that decodes
// therefore sets it up first, either with MemoryGeometry and a ScopedMemoryDisk or with OpenImage
// followed by LoadBootSectorGeometry. The tests of the signature table need no volume.
class TestFatDirEntry : public QObject
{
    Q_OBJECT

    CDosPartition m_reader;
    // Holds the images and side files made once by initTestCase; the directory goes away with the
    // test object.
    QTemporaryDir m_dir;

    // One-sector clusters from sector 1 on, in memory: cluster c at sector c - 1.
    void MemoryGeometry(quint8 kind)
    {
        // With one reserved sector, no FAT sectors and no root area, the data area starts at
        // sector 1. Cluster 2 is the first data cluster, hence cluster c at sector c - 1.
        m_reader.FatKind = kind;
        m_reader.SectorUnits = 1;
        m_reader.SectorsPerCluster = 1;
        m_reader.ReservedSectors = 1;
        m_reader.FatCount = 2;
        m_reader.FatSize = 0;
        m_reader.RootDirSectors = 0;
        m_reader.VolumeStartSector = 0;
        // One reserved sector plus 0x20000 more. The cluster limit lies above 0xFFFF on purpose: a
        // 16-bit low word such as 5 then has exactly one further candidate below the limit,
        // 0x10005, which the relocation tests rely on.
        m_reader.VolumeSectorCount = 0x20001;
        m_reader.ClusterLimit = 0x20000;
        m_reader.AlternateRead = 0;
        // Set again for each test because relocation_on_fat32 leaves another drive number in the
        // shared reader.
        m_reader.DriveNumber = 2;
    }

    static void PutSector(MemoryDisk &disk, quint32 cluster, const QByteArray &bytes)
    {
        // Follows MemoryGeometry's layout: cluster 7 starts at byte 6 * 512 = 3072.
        const qint64 offset = qint64(cluster - 1) * 512;
        // Grows the disk to hold the whole sector. QByteArray::resize does not clear the bytes it
        // adds, so a test that may read other clusters fills the disk with zeros first.
        if (disk.bytes.size() < offset + 512)
            disk.bytes.resize(int(offset + 512));
        // Copies at most one sector; a shorter array leaves the rest of the sector as it was.
        std::memcpy(disk.bytes.data() + offset, bytes.constData(), size_t(std::min(bytes.size(), 512)));
    }

    void OpenImage(const QString &path)
    {
        // Drops the drives of an earlier test from the globals before the new image is selected,
        // so the selection starts from an empty list.
        gApp.SelectedDrive = gApp.DriveList = gApp.DriveListTail = nullptr;
        SelectFatVolumeImage(path, 1, 0);
        m_reader.ResetScanData();
        m_reader.InitScanState();
        // A failed QVERIFY returns from this helper only. The calling test is then marked as
        // failed but still runs on to its own checks.
        QVERIFY(m_reader.ConnectRawFileSysSignals(true));
    }

private slots:
    void initTestCase()
    {
        // QtTest runs this slot first and skips the test functions if it fails, so they can take
        // the images for granted.
        QVERIFY(m_dir.isValid());
        QString error;
        QVERIFY2(RunFixtureScript(QStringLiteral("make_fat_dirent_images.sh"), {m_dir.path()}, 120000, &error),
                 qPrintable(error));
    }

    void cleanupTestCase()
    {
        // The pointers are cleared before the call, so the list is freed with no drive selected
        // and nothing hanging off gApp.
        gApp.SelectedDrive = gApp.DriveList = gApp.DriveListTail = nullptr;
        FreeGlobalDriveList();
    }

    // Every entry of every folder, live or deleted, as fls -r -p -l lists it:
    // names (fls shows '_' where a deleted 8.3 name shows 'X'), deletion,
    // size and the write and creation times.
    void images_against_fls_data()
    {
        // One image per FAT kind, because the root differs: FAT12 and FAT16 keep it in a fixed
        // area before the clusters, FAT32 in an ordinary cluster chain.
        QTest::addColumn<QString>("image");
        QTest::newRow("FAT12") << "names12.img";
        QTest::newRow("FAT16") << "names16.img";
        QTest::newRow("FAT32") << "names32.img";
    }

    // Walks the image folder by folder through DecodeDirectoryEntry, collects what it lists under
    // full paths, runs fls on the same file and compares first the sets of paths, then the details
    // of each.
    void images_against_fls()
    {
        QFETCH(QString, image);
        const QString path = m_dir.filePath(image);
        OpenImage(path);
        // Has to come before the walk: the FAT kind, root cluster, sector counts and cluster size
        // used below are those of the loaded boot sector.
        QVERIFY(m_reader.LoadBootSectorGeometry());

        // Keyed by full path. QMap keeps its keys sorted, so the order in which folders are walked
        // does not affect the comparison.
        QMap<QString, Listed> mine;
        const quint32 clusterBytes = m_reader.SectorsPerCluster * m_reader.SectorBytes();
        // Folders to walk: path, first cluster (0: the FAT12/16 root), live.
        struct Folder { QString path; quint32 cluster; bool live; };
        // Zero can mark the fixed root because data clusters are numbered from 2.
        QVector<Folder> todo{{QString(), m_reader.FatKind == FatKind32 ? m_reader.RootCluster : 0, true}};
        while (!todo.isEmpty()) {
            // Taken from the front and added at the back, so the walk goes level by level without
            // recursion.
            const Folder folder = todo.takeFirst();
            QVector<quint32> clusters;
            if (folder.cluster == 0) {
                // The single 0 stands for the whole root area, which is read below in one piece.
                clusters.push_back(0);
            } else if (folder.live) {
                // The chain comes back as an array of 32-bit cluster numbers with its length in
                // bytes, so 12 bytes mean three clusters. The array belongs to the caller, hence
                // the delete[] after copying.
                quint32 bytes = 0;
                quint32 *chain = m_reader.FollowFatChain(ClusterNumber(folder.cluster), &bytes, false, 0);
                QVERIFY(chain);
                for (quint32 i = 0; i < bytes / 4; ++i)
                    clusters.push_back(chain[i]);
                delete[] chain;
            } else {
                // Deleting a folder frees its FAT chain, so only the first cluster is still known
                // from the entry.
                clusters.push_back(folder.cluster);
            }
            // -1 says that no cluster comes before this one. Later rounds pass the cluster just
            // walked, so that a long name begun at its end can be completed.
            qint32 previous = -1;
            for (quint32 cluster : clusters) {
                QByteArray data;
                if (cluster == 0) {
                    // The root area follows the reserved sectors and all FAT copies: with 1
                    // reserved sector and 2 FATs of 9 sectors it starts at sector 19.
                    data.resize(int(m_reader.RootDirSectors * m_reader.SectorBytes()));
                    QVERIFY(m_reader.ReadVolumeSectors(m_reader.ReservedSectors + m_reader.FatCount * m_reader.FatSize,
                                                       m_reader.RootDirSectors, data.data()));
                } else {
                    data.resize(int(clusterBytes));
                    QVERIFY(m_reader.ReadClusterSectors(cluster, 0, data.data(), m_reader.SectorsPerCluster));
                }
                // Tries each 32-byte slot and does not stop at an end mark: the decoder refuses a
                // zero entry, and the walk goes on to the next slot.
                for (quint32 at = 0; at + 32 <= quint32(data.size()); at += 32) {
                    FoundEntry record{};
                    // Entries inside a deleted folder need not carry a deletion mark of their own.
                    // The flag is put into the record beforehand, and the decoded record still has
                    // it.
                    if (!folder.live)
                        record.entryFlags = kEntryDeleted;
                    // Room for the longest long name, 255 units, and its terminating zero.
                    char16_t name[260];
                    // The last two arguments are the hint for the high cluster word, none here,
                    // and the demand that a deleted folder resolve. With the demand, a FAT32
                    // folder whose contents cannot be found is refused, so the walk does not enter
                    // a cluster that holds something else.
                    if (!m_reader.DecodeDirectoryEntry(reinterpret_cast<const quint8 *>(data.constData()),
                                                       quint32(data.size()), at, &record, previous, name, 0, 1))
                        continue;
                    Listed l;
                    l.deleted = record.entryFlags & kEntryDeleted;
                    l.folder = record.attributes & kAttrFolder;
                    l.size = record.size;
                    // The high half of a stamp is the date word, the low half the time word.
                    l.written = DosTime(record.modifiedTimeHigh, record.modifiedTimeLow);
                    // On FAT12 and FAT16 the decoder gives the write stamp as the creation stamp
                    // too, so there the match with fls holds only for entries whose two stamps
                    // agree.
                    l.created = DosTime(record.createdTimeHigh, record.createdTimeLow);
                    QString entryName = NameOf(name);
                    // A space is what tells a long name from an 8.3 name here. A deleted long name
                    // in the images that starts with X must therefore contain one, or its first
                    // letter would be replaced as well.
                    if (l.deleted && entryName.startsWith(QLatin1Char('X')) && !entryName.contains(QLatin1Char(' ')))
                        entryName[0] = QLatin1Char('_');
                    const QString full = folder.path.isEmpty() ? entryName : folder.path + QLatin1Char('/') + entryName;
                    // Both apply the lower-case bits of byte 12 to 8.3 names
                    // ("many" stored as MANY): names compare exactly.
                    mine.insert(full, l);
                    // An entry decoded inside a deleted folder counts as deleted, so the whole
                    // subtree is walked as not live. The walk ends because the decoder refuses "."
                    // and "..", which would lead back to folders already visited.
                    if (l.folder)
                        todo.push_back({full, quint32(record.location), !l.deleted});
                }
                // Set after the slots of this cluster are done, so the next cluster sees its real
                // predecessor in the chain.
                previous = qint32(cluster);
            }
        }

        QProcess fls;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // FAT stamps carry no time zone. fls would otherwise print them in the machine's local
        // zone, while DosTime writes "(UTC)".
        env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
        fls.setProcessEnvironment(env);
        fls.start(QStringLiteral("fls"), {QStringLiteral("-r"), QStringLiteral("-p"), QStringLiteral("-l"), path});
        // Waits without a time limit; it returns false if fls could not be started, for example
        // because it is not installed.
        QVERIFY(fls.waitForFinished(-1));
        QMap<QString, Listed> oracle;
        for (const QString &line : QString::fromUtf8(fls.readAllStandardOutput()).split(QLatin1Char('\n'))) {
            const QStringList f = line.split(QLatin1Char('\t'));
            // Skips the empty last line and the virtual files and folders that The Sleuth Kit
            // adds, which have no directory entry behind them.
            if (f.size() < 7 || line.startsWith(QLatin1String("v/v")) || line.startsWith(QLatin1String("V/V")))
                continue;
            Listed l;
            // fls puts an asterisk between the type and the address of a deleted entry.
            l.deleted = f[0].contains(QLatin1Char('*'));
            l.folder = f[0].startsWith(QLatin1String("d/"));
            // Tab-separated columns of the long listing: 1 is the path, 2 the write time, 5 the
            // creation time and 6 the size; columns 3 and 4 are not compared.
            l.written = f[2];
            l.created = f[5];
            // fls gives the space a folder takes up, whereas the decoder reports none, so folder
            // sizes are evened out to zero.
            l.size = l.folder ? 0 : f[6].toULongLong();
            oracle.insert(f[1], l);
        }
        // Guards against a comparison of two empty maps, should fls print nothing useful.
        QVERIFY(oracle.size() >= 13);
        // Comes before the loop because it returns on a difference; past it, looking up an fls
        // path in the other map cannot add an empty record.
        QCOMPARE(QStringList(mine.keys()), QStringList(oracle.keys()));
        for (auto it = oracle.cbegin(); it != oracle.cend(); ++it) {
            const Listed &m = mine[it.key()];
            QVERIFY2(m.deleted == it->deleted && m.size == it->size && m.folder == it->folder
                         && m.written == it->written && m.created == it->created,
                     qPrintable(it.key() + QLatin1Char(' ') + m.written + QLatin1Char('/') + it->written + QLatin1Char(' ')
                                + m.created + QLatin1Char('/') + it->created));
        }
        // Named one by one so that the images cannot lose these cases unnoticed: a name beyond
        // ASCII, entries below a folder, and a deleted short name in fls's spelling.
        QVERIFY(mine.contains(QString::fromUtf8("Prüfbericht – März ✓ 2024.txt")));
        QVERIFY(mine.contains(QStringLiteral("many/a long file name number 5.dat")));
        QVERIFY(mine.contains(QStringLiteral("_ONE.TXT")) && mine[QStringLiteral("_ONE.TXT")].deleted);
        QVERIFY(mine.contains(QStringLiteral("oldfolder/Inner long name.txt")));
    }

    // A deleted JPEG whose entry lost the high word of its start cluster is
    // found again at the cluster that holds its bytes; a deleted text file
    // costs no reads.
    void relocation_on_fat32()
    {
        const QString path = m_dir.filePath(QStringLiteral("reloc32.img"));
        OpenImage(path);
        QVERIFY(m_reader.LoadBootSectorGeometry());
        QFile clusterFile(m_dir.filePath(QStringLiteral("reloc32.cluster")));
        QVERIFY(clusterFile.open(QIODevice::ReadOnly));
        // The fixture script leaves the true start cluster as decimal text beside the image.
        const quint32 original = clusterFile.readAll().trimmed().toUInt();
        // Below 0x10000 the high word would be zero anyway, and its loss would change nothing.
        QVERIFY(original > 0xFFFF);

        // Only the first cluster of the root is read, so both deleted entries have to lie in it;
        // the check after the loop makes sure.
        QByteArray root(int(m_reader.SectorsPerCluster * m_reader.SectorBytes()), '\0');
        QVERIFY(m_reader.ReadClusterSectors(m_reader.RootCluster, 0, root.data(), m_reader.SectorsPerCluster));
        int photo = -1, notes = -1;
        for (int at = 0; at + 32 <= root.size(); at += 32) {
            // Compares the raw 11-byte name field: the deletion mark 0xE5 in place of the first
            // letter, then the space-padded rest and the extension.
            if (root.mid(at, 11) == QByteArray("\xE5HOTO   JPG"))
                photo = at;
            if (root.mid(at, 11) == QByteArray("\xE5OTES   TXT"))
                notes = at;
        }
        QVERIFY(photo >= 0 && notes >= 0);
        // Offset 20 holds the high word of the start cluster. It must be zero here, or there would
        // be nothing to repair.
        QCOMPARE(ReadLittleEndian16(root.constData() + photo + 20), quint16(0));

        FoundEntry record{};
        char16_t name[260];
        const auto *bytes = reinterpret_cast<const quint8 *>(root.constData());
        QVERIFY(m_reader.DecodeDirectoryEntry(bytes, quint32(root.size()), quint32(photo), &record, -1, name, 0, 0));
        QCOMPARE(quint32(record.location), original);
        QCOMPARE(record.attributes, quint8(kAttrFile));

        // Whole sectors are read, so the size is rounded up: 1200 bytes with 512-byte sectors give
        // 3 sectors, 1536 bytes. The hash below takes only the first record.size bytes, leaving
        // out the slack.
        QByteArray content(int((record.size + m_reader.SectorBytes() - 1) / m_reader.SectorBytes() * m_reader.SectorBytes()), '\0');
        QVERIFY(m_reader.ReadClusterSectors(original, 0, content.data(), quint16(content.size() / m_reader.SectorBytes())));
        QFile sha(m_dir.filePath(QStringLiteral("photo.sha256")));
        QVERIFY(sha.open(QIODevice::ReadOnly));
        QCOMPARE(QCryptographicHash::hash(content.left(int(record.size)), QCryptographicHash::Sha256).toHex(),
                 sha.readAll().trimmed());

        // No reads for notes.txt: an unreadable source would make no difference.
        const quint32 notesCluster = ReadLittleEndian16(root.constData() + notes + 26)
                                     | quint32(ReadLittleEndian16(root.constData() + notes + 20)) << 16;
        // This number stays in the shared reader after the test; MemoryGeometry sets its own
        // again.
        m_reader.DriveNumber = 0xEE;
        m_reader.AlternateRead = 0;
        QVERIFY(m_reader.DecodeDirectoryEntry(bytes, quint32(root.size()), quint32(notes), &record, -1, name, 0, 0));
        QCOMPARE(quint32(record.location), notesCluster);
        // The first letter is lost with the deletion, and the decoder puts X in its place.
        QCOMPARE(NameOf(name), QStringLiteral("XOTES.TXT"));
    }
    // The entry under test is the last 32 bytes of "dir"; anything before it is its long-name run.
    // For rows that are not listed, decode() stops after the result and the read count, so their
    // later columns are only fillers.
    void decode_data()
    {
        QTest::addColumn<QByteArray>("dir");
        QTest::addColumn<int>("fatKind");
        QTest::addColumn<bool>("listed");
        QTest::addColumn<QString>("name");
        QTest::addColumn<quint32>("cluster");
        QTest::addColumn<quint32>("size");
        QTest::addColumn<bool>("deleted");

        const QByteArray file = ShortEntry("README  TXT", 0x20, 9, 1200);
        QByteArray lower = ShortEntry("README  TXT", 0x20, 9, 1200);
        // Byte 12 holds two case bits: 0x08 for the name and 0x10 for the extension. 0x18 sets
        // both and gives "readme.txt".
        lower[12] = char(0x18);
        QByteArray lowerExt = ShortEntry("README  TXT", 0x20, 9, 1200);
        // Only the extension bit, so the name stays in capitals: "README.txt".
        lowerExt[12] = char(0x10);
        QTest::newRow("8.3 name given in lower case") << lower << int(FatKind32) << true << "readme.txt" << 9u << 1200u
                                                      << false;
        QTest::newRow("8.3 name, extension in lower case") << lowerExt << int(FatKind32) << true << "README.txt" << 9u
                                                           << 1200u << false;
        QTest::newRow("8.3 name") << file << int(FatKind32) << true << "README.TXT" << 9u << 1200u << false;
        QTest::newRow("no extension") << ShortEntry("MAKEFILE", 0x20, 9, 1) << int(FatKind16) << true << "MAKEFILE"
                                      << 9u << 1u << false;
        QTest::newRow("slash shown as dash")
            << ShortEntry("A/B     TXT", 0x20, 9, 1) << int(FatKind16) << true << "A-B.TXT" << 9u << 1u << false;
        QTest::newRow("deleted 8.3 name") << ShortEntry("\xE5ILE    TXT", 0x20, 9, 5) << int(FatKind16) << true
                                          << "XILE.TXT" << 9u << 5u << true;
        // The stored 4096 must not come through.
        QTest::newRow("folder has no size")
            << ShortEntry("DOCS", 0x10, 12, 4096) << int(FatKind32) << true << "DOCS" << 12u << 0u << false;
        QTest::newRow("dot entry") << ShortEntry(".", 0x10, 9, 0) << int(FatKind32) << false << "" << 0u << 0u
                                   << false;
        QTest::newRow("end of directory") << QByteArray(32, '\0') << int(FatKind32) << false << "" << 0u << 0u
                                          << false;
        // A single part placed last, where the short entry would be: a part is not a file of its
        // own.
        QTest::newRow("long-name part") << LongParts("x", 0).left(32) << int(FatKind32) << false << "" << 0u << 0u
                                        << false;
        QTest::newRow("volume label") << ShortEntry("LABEL", 0x08, 9, 0) << int(FatKind32) << false << "" << 0u
                                      << 0u << false;
        // Data clusters start at 2, so 1 can never be a start cluster.
        QTest::newRow("cluster 1") << ShortEntry("A       TXT", 0x20, 1, 1) << int(FatKind32) << false << "" << 0u
                                   << 0u << false;
        // An empty file owns no cluster; fls lists it, live or deleted. A
        // folder or a file with bytes needs a cluster.
        QTest::newRow("empty file, cluster 0")
            << ShortEntry("A       TXT", 0x20, 0, 0) << int(FatKind32) << true << "A.TXT" << 0u << 0u << false;
        QTest::newRow("deleted empty file, cluster 0")
            << ShortEntry("\xE5       JPG", 0x20, 0, 0) << int(FatKind32) << true << "X.JPG" << 0u << 0u << true;
        QTest::newRow("file with bytes, cluster 0")
            << ShortEntry("A       TXT", 0x20, 0, 5) << int(FatKind32) << false << "" << 0u << 0u << false;
        QTest::newRow("folder, cluster 0")
            << ShortEntry("DOCS", 0x10, 0, 0) << int(FatKind32) << false << "" << 0u << 0u << false;
        // The limit itself is already outside: 0x20000 equals the ClusterLimit set by
        // MemoryGeometry.
        QTest::newRow("cluster at the limit") << ShortEntry("A       TXT", 0x20, 0x20000, 1) << int(FatKind32)
                                              << false << "" << 0u << 0u << false;
        // Kept, its size cut to the data area and marked.
        QTest::newRow("size beyond the data area")
            << ShortEntry("A       TXT", 0x20, 9, 0x20000 * 512 + 1) << int(FatKind32) << true << "A.TXT" << 9u
            << quint32(0x20000 * 512) << false;
        // Eight spaces before the extension leave no name to show.
        QTest::newRow("empty short name") << ShortEntry("        TXT", 0x20, 9, 1) << int(FatKind32) << false << ""
                                          << 0u << 0u << false;
        QTest::newRow("long Unicode name")
            << Named(QString::fromUtf8("Prüfbericht – März 2024 ✓.pdf"), ShortEntry("PRFBER~1PDF", 0x20, 9, 77))
            << int(FatKind32) << true << QString::fromUtf8("Prüfbericht – März 2024 ✓.pdf") << 9u << 77u << false;
        // The longest name allowed. At 13 units per part it takes 20 parts, the last of them
        // partly filled.
        const QString longest(255, QLatin1Char('n'));
        QTest::newRow("255-unit long name")
            << Named(longest, ShortEntry("NNNNNN~1", 0x20, 9, 1)) << int(FatKind32) << true << longest << 9u << 1u
            << false;
        // 340 units need 27 parts, as 26 hold only 338. The entry is refused outright and does not
        // fall back to its short name, unlike the live entry with a stray run below.
        QTest::newRow("27 parts refused") << Named(QString(340, QLatin1Char('n')), ShortEntry("NNNNNN~1", 0x20, 9, 1))
                                          << int(FatKind32) << false << "" << 0u << 0u << false;
        // A run whose checksum belongs to another short name: a live entry
        // keeps its own short name; a deleted one (whose first byte no longer
        // matches any checksum) takes the run as it stands.
        QTest::newRow("stray run, live entry")
            << (LongParts("other name.doc", 0x55) + file) << int(FatKind32) << true << "README.TXT" << 9u << 1200u
            << false;
        // The literal is split after \xE5 because the E that follows is a hex digit and would be
        // read as part of the escape.
        QTest::newRow("stray run, deleted entry")
            << (LongParts("other name.dat", 0x55) + ShortEntry("\xE5" "EADME  TXT", 0x20, 9, 1200)) << int(FatKind32)
            << true << "other name.dat" << 9u << 1200u << true;
    }

    // Decodes the last slot of the row's buffer against an empty disk and compares the record
    // field by field.
    void decode()
    {
        QFETCH(QByteArray, dir);
        QFETCH(int, fatKind);
        QFETCH(bool, listed);
        QFETCH(QString, name);
        QFETCH(quint32, cluster);
        QFETCH(quint32, size);
        QFETCH(bool, deleted);

        MemoryGeometry(quint8(fatKind));
        MemoryDisk disk;
        ScopedMemoryDisk source(&disk);
        FoundEntry record{};
        char16_t out[260];
        // A known start value, so the checks at the end can show that a listed entry takes exactly
        // one number: 40 goes to the record and 41 is next.
        m_reader.NextFolderId = 40;
        const bool result = m_reader.DecodeDirectoryEntry(reinterpret_cast<const quint8 *>(dir.constData()),
                                                          quint32(dir.size()), quint32(dir.size() - 32), &record, -1,
                                                          out, 0, 0);
        QCOMPARE(result, listed);
        // Checked for refused rows too. Even the deleted JPG row costs no read, since an empty
        // file has no cluster to look for.
        QCOMPARE(disk.reads, 0);
        if (!listed)
            return;
        QCOMPARE(NameOf(out), name);
        QCOMPARE(quint32(record.location), cluster);
        QCOMPARE(quint32(record.size), size);
        // A file's size past the data area is cut and marked; a folder has none.
        const quint8 *entry = reinterpret_cast<const quint8 *>(dir.constData()) + dir.size() - 32;
        // The expected mark is worked out from the raw entry: attributes at byte 11, size at byte
        // 28. The row that stores 0x4000001 bytes comes back as 0x4000000 and must be marked,
        // while the folder row, 4096 cut to 0, must not.
        QCOMPARE(bool(record.entryFlags & kEntrySizeBeyondData),
                 !(entry[11] & kAttrFolder) && ReadLittleEndian32(entry + 28) > size);
        QCOMPARE(bool(record.entryFlags & kEntryDeleted), deleted);
        QCOMPARE(record.id, 40u);
        QCOMPARE(m_reader.NextFolderId, 41);
    }

    void time_stamps_and_marks()
    {
        MemoryGeometry(FatKind16);
        MemoryDisk disk;
        ScopedMemoryDisk source(&disk);
        // Four different stamp values, so that a swap of date and time or of write and creation
        // would show. They come in the order write time, write date, creation time, creation date.
        const QByteArray e = ShortEntry("IO      SYS", 0x27, 9, 10, 0x1111, 0x2222, 0x3333, 0x4444);
        FoundEntry record{};
        char16_t out[260];
        const auto *bytes = reinterpret_cast<const quint8 *>(e.constData());
        QVERIFY(m_reader.DecodeDirectoryEntry(bytes, 32, 0, &record, -1, out, 0, 0));
        // FAT12/16: the write pair twice.
        QCOMPARE(record.modifiedTimeLow, 0x1111u);
        QCOMPARE(record.modifiedTimeHigh, 0x2222u);
        QCOMPARE(record.createdTimeLow, 0x1111u);
        QCOMPARE(record.createdTimeHigh, 0x2222u);
        // 0x27 combines read-only, hidden, system and archive; the byte is kept unchanged.
        QCOMPARE(record.attributes, quint8(0x27));
        QVERIFY(record.detailFlags & 0x80);

        // The same bytes again with only the FAT kind changed: the creation pair now comes from
        // its own fields.
        m_reader.FatKind = FatKind32;
        QVERIFY(m_reader.DecodeDirectoryEntry(bytes, 32, 0, &record, -1, out, 0, 0));
        QCOMPARE(record.createdTimeLow, 0x3333u);
        QCOMPARE(record.createdTimeHigh, 0x4444u);

        // The mark does not stay on a reused template.
        const QByteArray plain = ShortEntry("A       TXT", 0x20, 9, 10);
        QVERIFY(m_reader.DecodeDirectoryEntry(reinterpret_cast<const quint8 *>(plain.constData()), 32, 0, &record,
                                              -1, out, 0, 0));
        QVERIFY(!(record.detailFlags & 0x80));

        // Positions outside the buffer are refused.
        QVERIFY(!m_reader.DecodeDirectoryEntry(bytes, 32, 32, &record, -1, out, 0, 0));
        // Position 16 lies inside the stated 40 bytes, but the entry would end at 48. The whole
        // entry has to fit, not just its start.
        QVERIFY(!m_reader.DecodeDirectoryEntry(bytes, 40, 16, &record, -1, out, 0, 0));
    }

    void long_name_from_previous_cluster()
    {
        MemoryGeometry(FatKind32);
        MemoryDisk disk;
        ScopedMemoryDisk source(&disk);
        // 46 units make four parts, so three of them, 96 bytes, go to the end of the previous
        // cluster, from byte 416 on.
        const QString name = QStringLiteral("a name that begins in the previous cluster.txt");
        const QByteArray shortEntry = ShortEntry("ANAMET~1TXT", 0x20, 9, 10);
        // Parts are stored last one first. The part next to the short entry, the final 32 bytes,
        // therefore holds the first 13 units of the name.
        const QByteArray parts = LongParts(name, Checksum(shortEntry));
        // The previous cluster (7) ends with all parts but the nearest; this
        // cluster starts with that one.
        QByteArray previous(512, '\0');
        previous.replace(512 - (parts.size() - 32), parts.size() - 32, parts.left(parts.size() - 32));
        PutSector(disk, 7, previous);
        const QByteArray here = parts.right(32) + shortEntry;
        FoundEntry record{};
        char16_t out[260];
        const auto *bytes = reinterpret_cast<const quint8 *>(here.constData());
        QVERIFY(m_reader.DecodeDirectoryEntry(bytes, quint32(here.size()), 32, &record, 7, out, 0, 0));
        QCOMPARE(NameOf(out), name);
        // One read is enough for the previous cluster, which is a single sector here.
        QCOMPARE(disk.reads, 1);
        // Without the previous cluster only the nearest part is known, and
        // its checksum no longer matters: the short name.
        QVERIFY(m_reader.DecodeDirectoryEntry(bytes, quint32(here.size()), 32, &record, -1, out, 0, 0));
        // The expected name is the nearest part alone, its first 13 units: "a name that b".
        QCOMPARE(NameOf(out), name.left(13));
        // A previous cluster outside the volume is not read.
        QVERIFY(m_reader.DecodeDirectoryEntry(bytes, quint32(here.size()), 32, &record, 0x20000, out, 0, 0));
        QVERIFY(m_reader.DecodeDirectoryEntry(bytes, quint32(here.size()), 32, &record, -7, out, 0, 0));
        // Still the one read of the first call: neither 0x20000, which is the cluster limit, nor
        // -7 led to another.
        QCOMPARE(disk.reads, 1);
    }

    // Each row is a deleted entry with only the low word of its cluster. The repair keeps that
    // word and tries high words, so 5 leads to 0x10005. The read numbers are upper bounds.
    void relocation_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<quint32>("hint");
        QTest::addColumn<bool>("mustResolve");
        QTest::addColumn<bool>("listed");
        QTest::addColumn<quint32>("cluster");
        QTest::addColumn<int>("maxReads");

        // Cluster 0x10005 holds a JPEG start, 0x10007 a folder's "." and "..".
        QTest::newRow("jpeg found by the high word")
            << ShortEntry("\xE5HOTO   JPG", 0x20, 5, 4000) << 0u << false << true << 0x10005u << 3;
        // The hint carries the high word to try, 0x00010000, which makes 0x10005 with fewer reads
        // than the search.
        QTest::newRow("jpeg found by the hint")
            << ShortEntry("\xE5HOTO   JPG", 0x20, 5, 4000) << 0x00010000u << false << true << 0x10005u << 2;
        // Cluster 0x10006 holds only zeros, which pass no JPEG check, so the stored 6 stands.
        QTest::newRow("jpeg not found, stored cluster kept")
            << ShortEntry("\xE5HOTO   JPG", 0x20, 6, 4000) << 0u << false << true << 6u << 3;
        QTest::newRow("text file, no relocation")
            << ShortEntry("\xE5OTES   TXT", 0x20, 5, 4000) << 0u << false << true << 5u << 0;
        QTest::newRow("folder found") << ShortEntry("\xE5OLDER", 0x10, 7, 0) << 0u << true << true << 0x10007u << 3;
        // 0x10008 has no "." and ".." entries. With the demand to resolve, the folder is refused
        // and its location must stay 0; without it, the next row keeps the stored 8.
        QTest::newRow("folder must resolve, none")
            << ShortEntry("\xE5OLDER", 0x10, 8, 0) << 0u << true << false << 0u << 3;
        QTest::newRow("folder need not resolve")
            << ShortEntry("\xE5OLDER", 0x10, 8, 0) << 0u << false << true << 8u << 3;
    }

    void relocation()
    {
        QFETCH(QByteArray, entry);
        QFETCH(quint32, hint);
        QFETCH(bool, mustResolve);
        QFETCH(bool, listed);
        QFETCH(quint32, cluster);
        QFETCH(int, maxReads);

        MemoryGeometry(FatKind32);
        MemoryDisk disk;
        // Covers the clusters up to 0x10010, so the candidates of the rows can be read. The zeros
        // matter: a cluster that was not planted must match nothing.
        disk.bytes = QByteArray(0x10010 * 512, '\0');
        PutSector(disk, 0x10005, QByteArray("\xFF\xD8\xFF\xE0", 4));
        // Two 32-byte entries padded with spaces: "." at offset 0 and ".." at offset 32.
        QByteArray folder(64, ' ');
        folder[0] = '.';
        folder[32] = '.';
        folder[33] = '.';
        PutSector(disk, 0x10007, folder);
        ScopedMemoryDisk source(&disk);

        FoundEntry record{};
        char16_t out[260];
        const bool result = m_reader.DecodeDirectoryEntry(reinterpret_cast<const quint8 *>(entry.constData()), 32, 0,
                                                          &record, -1, out, hint, mustResolve ? 1 : 0);
        QCOMPARE(result, listed);
        QVERIFY2(disk.reads <= maxReads, qPrintable(QString::number(disk.reads)));
        // These checks run for the refused row as well: the record must still carry the deletion
        // flag and attributes.
        QCOMPARE(quint32(record.location), cluster);
        QVERIFY(record.entryFlags & kEntryDeleted);
        QCOMPARE(record.attributes, quint8(entry[11]));
    }

    // A candidate whose read fails is not judged on what an earlier read left.
    void failed_read_is_no_match()
    {
        MemoryGeometry(FatKind32);
        MemoryDisk disk;
        disk.bytes = QByteArray(0x10010 * 512, '\0');
        // The first decode succeeds on these bytes, so a JPEG start has been read just before the
        // second decode, whose candidate must not be judged on it.
        PutSector(disk, 0x10005, QByteArray("\xFF\xD8", 2));
        ScopedMemoryDisk source(&disk);
        FoundEntry record{};
        char16_t out[260];
        const QByteArray found = ShortEntry("\xE5" "A      JPG", 0x20, 5, 10);
        QVERIFY(m_reader.DecodeDirectoryEntry(reinterpret_cast<const quint8 *>(found.constData()), 32, 0, &record, -1,
                                              out, 0, 0));
        QCOMPARE(quint32(record.location), 0x10005u);
        // Low word 0xFFF0: every candidate above 0xFFF0 lies past the disk's end.
        const QByteArray beyond = ShortEntry("\xE5" "B      JPG", 0x20, 0xFFF0, 10);
        // Reset so that the 3 checked below counts this entry alone.
        disk.reads = 0;
        QVERIFY(m_reader.DecodeDirectoryEntry(reinterpret_cast<const quint8 *>(beyond.constData()), 32, 0, &record,
                                              -1, out, 0, 0));
        // 0x1FFF0 is below the cluster limit but beyond the 0x10010 sectors of the disk. Its read
        // fails, and the stored low word is kept.
        QCOMPARE(quint32(record.location), 0xFFF0u);
        QCOMPARE(disk.reads, 3);
    }

    // Each row places bytes at an offset in a zeroed sector. Extensions come in both cases, since
    // the lookup ignores case. Arrays that contain a zero byte state their length, because
    // QByteArray would otherwise stop at it.
    void check_table_data()
    {
        QTest::addColumn<QString>("ext");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("passes");
        QTest::newRow("doc") << "DOC" << 0 << QByteArray("\xD0\xCF\x11\xE0") << true;
        QTest::newRow("mp4 moov") << "mp4" << 4 << QByteArray("moov") << true;
        // Something has to be known at offset 4, after the four-byte size, for an MP4 to pass; an
        // arbitrary atom name does not.
        QTest::newRow("mp4 other atom") << "mp4" << 4 << QByteArray("abcd") << false;
        QTest::newRow("mpeg pack at 12") << "mpeg" << 12 << QByteArray("\x00\x00\x01\xBB", 4) << true;
        QTest::newRow("mp3 frame") << "mp3" << 0 << QByteArray("\xFF\xFB") << true;
        // The first byte alone is not enough: the second has to continue the frame's sync bits, as
        // 0xFB does.
        QTest::newRow("mp3 bad frame") << "mp3" << 0 << QByteArray("\xFF\x00", 2) << false;
        QTest::newRow("mts at 215") << "mts" << 215 << QByteArray("HDMV") << true;
        QTest::newRow("nef little-endian") << "NEF" << 0 << QByteArray("II*\x00", 4) << true;
        // The TIFF header in its big-endian form, which the check for this extension does not
        // take.
        QTest::newRow("cr2 big-endian refused") << "cr2" << 0 << QByteArray("MM\x00*", 4) << false;
        QTest::newRow("html lower case") << "html" << 0 << QByteArray("<!doctyp") << true;
        // Offset 3 is the low byte of the big-endian atom size, here 32, and "ftyp" follows at 4.
        // The literal is split because f is a hex digit and would extend the escape.
        QTest::newRow("dv qt") << "dv" << 3 << QByteArray("\x20" "ftypqt") << true;
        QTest::newRow("f4v") << "f4v" << 3 << QByteArray("\x1C" "ftypf4v") << true;
        QTest::newRow("3g2") << "3G2" << 4 << QByteArray("ftyp3gp") << true;
        QTest::newRow("rtf") << "rtf" << 0 << QByteArray("{\\rtf1") << true;
    }

    void check_table()
    {
        QFETCH(QString, ext);
        QFETCH(int, offset);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, passes);
        const int code = DosRelocationCode(reinterpret_cast<const char16_t *>(ext.utf16()), ext.size());
        QVERIFY(code >= 0 && code < kDosRelocationCodes);
        QByteArray sector(512, '\0');
        // Replaces as many bytes as it inserts, so the sector stays at 512.
        sector.replace(offset, bytes.size(), bytes);
        QCOMPARE(DosRelocationCheck(code, reinterpret_cast<const quint8 *>(sector.constData()), 512), passes);
        // An all-zero sector passes no check.
        QVERIFY(!DosRelocationCheck(code, reinterpret_cast<const quint8 *>(QByteArray(512, '\0').constData()), 512));
    }

    void unknown_extensions()
    {
        // "jpgx" and "j" show that the whole extension has to match, neither a longer one nor a
        // mere beginning.
        for (const char16_t *ext : {u"txt", u"jpgx", u"", u"j"})
            QCOMPARE(DosRelocationCode(ext, int(std::char_traits<char16_t>::length(ext))), -1);
        int seen = 0;
        // Goes through all codes, including those without a row in check_table_data: unused,
        // zeroed clusters must never look like a file start.
        for (int code = 0; code < kDosRelocationCodes; ++code)
            seen += DosRelocationCheck(code, reinterpret_cast<const quint8 *>(QByteArray(512, '\0').constData()), 512);
        QCOMPARE(seen, 0);
    }
};

// Runs on QCoreApplication, so no display is needed. The .moc file is included below because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestFatDirEntry)
#include "tst_fat_dirent.moc"
