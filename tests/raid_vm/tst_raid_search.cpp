// The RAID layout search. make_raid_search.sh's disks (FAT32 with a folder,
// NTFS, exFAT and FAT16 behind an extended partition; an NTFS-only disk),
// striped by make_raid.py into RAID 0, RAID 5 in four orders with delay 1
// and 2 and RAID 6 with members gone, are swept as the build dialog sets
// the sweep up: the generator's layout is among the 100 % rows, the chosen
// row read back through the virtual RAID hashes like the source
// (sha256sum), and its drive entries carry the partitions of mmls and the
// geometry of fsstat. Scoring rules, ranking, sizes, outcomes and damaged
// records are checked on disks and records made in memory; the worker
// reports through its signals and stops when asked.
#include "FakePlatform.h"
#include "ProgramOutput.h"
#include "TestPaths.h"
#include "VolumeSystemOracles.h"
#include "core/GlobalApp.h"
#include "disk/DriveList.h"
#include "disk/DriveRecords.h"
#include "disk/VirtualRaid.h"
#include "raid_vm/raid_engine/RaidBuildEngine.h"
#include "raid_vm/raid_engine/RaidSearch.h"
#include "raid_vm/raid_engine/RaidSearchWorker.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <cstring>

namespace {

constexpr int kSector = 512;

// Overwrites sizeof(T) bytes in place in little-endian order. The callers name T, because it sets
// the width of the field: Put<quint16> touches two bytes, whatever the type of the value passed.
// The offset plus the width has to lie within the array, so that its size stays the same.
template <typename T>
void Put(QByteArray &disk, int offset, T value)
{
    char bytes[sizeof(T)];
    qToLittleEndian<T>(value, bytes);
    disk.replace(offset, int(sizeof(T)), bytes, int(sizeof(T)));
}

// Writes the characters without a terminating zero, so the byte behind the text keeps its value.
// Fixed-width names therefore carry their padding blanks in the literal.
void PutText(QByteArray &disk, int offset, const char *text)
{
    disk.replace(offset, int(std::strlen(text)), text, int(std::strlen(text)));
}

// The search over a disk in memory; reads past its end fail.
RaidSearch MemorySearch(const QByteArray &disk)
{
    // The lambda holds its own copy of the array, so the search stays valid after the caller
    // changes or drops the original. The bounds are tested before mid(), which would return a
    // shorter block and report no failure.
    return RaidSearch([disk](qint64 sector, qint64 bytes, QByteArray &block) {
        if (sector < 0 || sector * kSector + bytes > disk.size())
            return false;
        block = disk.mid(int(sector * kSector), int(bytes));
        return true;
    });
}

// A 1024-byte MFT record: "FILE", the update sequence at 48 (the check
// value in place of each half's last two bytes, which stay in the array),
// one $FILE_NAME per name (namespace, text) and, with `dataCluster` >= 0, a
// non-resident $DATA whose first run starts there.
QByteArray MftRecord(const QList<QPair<int, QString>> &names, qint64 dataCluster = -1, bool file = true)
{
    QByteArray r(1024, '\0');
    if (file)
        PutText(r, 0, "FILE");
    // The array at 48 has three words: the check value, then the original last words of the two
    // 512-byte halves. Here 0x0007 stands at 510 and 1022, and a reader that applies the array
    // puts 0x1111 and 0x2222 back there.
    Put<quint16>(r, 4, 48);
    Put<quint16>(r, 6, 3);
    Put<quint16>(r, 48, 0x0007);
    Put<quint16>(r, 50, 0x1111);
    Put<quint16>(r, 52, 0x2222);
    Put<quint16>(r, 510, 0x0007);
    Put<quint16>(r, 1022, 0x0007);
    // The array ends at 48 + 3 * 2 = 54, so 56 is the next multiple of 8; the word at 20 tells
    // readers where this first attribute starts.
    int at = 56;
    Put<quint16>(r, 20, quint16(at));
    // Within a name attribute the length in characters is at +88, the namespace at +89 and the
    // UTF-16 text from +90. With 112 bytes per attribute there is room for (112 - 90) / 2 = 11
    // characters; a longer name would run into the next attribute.
    for (const auto &n : names) {
        Put<quint32>(r, at, 0x30);
        Put<quint16>(r, at + 4, 112);
        r[at + 88] = char(n.second.size());
        r[at + 89] = char(n.first);
        for (int c = 0; c < n.second.size(); ++c)
            Put<quint16>(r, at + 90 + 2 * c, n.second.at(c).unicode());
        at += 112;
    }
    // The run list starts 64 bytes into the attribute. For cluster 16 its bytes are 31 04 10 00
    // 00: four clusters from cluster 16. The offset has three bytes and is signed, so a start of
    // 0x800000 or more is written here but reads back as negative, which mftRecords_data() makes
    // use of.
    if (dataCluster >= 0) {
        Put<quint32>(r, at, 0x80);
        Put<quint16>(r, at + 4, 80);
        r[at + 8] = 1;
        Put<quint16>(r, at + 32, 64);
        r[at + 64] = char(0x31); // one length byte, three offset bytes
        r[at + 65] = 4;
        Put<quint16>(r, at + 66, quint16(dataCluster & 0xFFFF));
        r[at + 68] = char((dataCluster >> 16) & 0xFF);
        at += 80;
    }
    // The end mark, after which the attribute walk has nothing more to read. The run list needs no
    // end byte of its own, as the record was filled with zeros.
    Put<quint32>(r, at, 0xFFFFFFFF);
    return r;
}

// An NTFS volume at `start` of `disk`: one sector per cluster, $MFT at
// cluster 16, $MFTMirr at 40 (or no run for it).
void PutNtfs(QByteArray &disk, int start, bool mirrorRun = true)
{
    // A record takes two sectors, so with $MFT at cluster 16 record 0 is in sectors 16 and 17 and
    // record 1, $MFTMirr, at 18. Cluster 40 holds a copy of record 0, where the run of $MFTMirr
    // points. The volume uses 42 sectors from `start` on, and the disk has to be at least that
    // long.
    const int b = start * kSector;
    PutText(disk, b + 3, "NTFS    ");
    disk[b + 0x0D] = 1;
    Put<quint64>(disk, b + 0x30, 16);
    Put<quint64>(disk, b + 0x38, 40);
    disk.replace(b + 16 * kSector, 1024, MftRecord({{3, QStringLiteral("$MFT")}}, 16));
    disk.replace(b + 18 * kSector, 1024, MftRecord({{3, QStringLiteral("$MFTMirr")}}, mirrorRun ? 40 : -1));
    disk.replace(b + 40 * kSector, 1024, MftRecord({{3, QStringLiteral("$MFT")}}, 16));
}

// A FAT32 volume at `start`: reserved 4, one FAT of one sector, one sector
// per cluster, root cluster 2; `fat` gives entries 0.. of the FAT.
void PutFat32(QByteArray &disk, int start, const QList<quint32> &fat)
{
    // With four reserved sectors the FAT begins at start + 4. Its entries have four bytes: entry
    // 3, the link of cluster 3, is at byte 12 of that sector. The list is given from entry 0, so
    // the first two values are the reserved ones and the root's link is the third.
    const int b = start * kSector;
    PutText(disk, b + 3, "MSWIN4.1");
    disk[b + 0x0D] = 1;
    Put<quint16>(disk, b + 0x0E, 4);
    Put<quint32>(disk, b + 0x24, 1);
    Put<quint32>(disk, b + 0x2C, 2);
    for (int i = 0; i < fat.size(); ++i)
        Put<quint32>(disk, b + 4 * kSector + 4 * i, fat[i]);
}

// Cluster c of that FAT32 volume.
int Fat32Cluster(int start, int cluster)
{
    // The data area starts six sectors into the volume and its first cluster has the number 2,
    // hence the subtraction. For a volume at 0, cluster 3 is sector 7, or byte 3584. The result is
    // a byte offset, ready for Put() and PutText().
    return (start + 4 + 2 + cluster - 2) * kSector;
}

// The record carries a copy of the boot sector, taken from the disk as it is at the moment of the
// call. Damage meant for the boot sector has to be done before this. `start` must leave a whole
// sector within the array.
RaidPartitionRecord Partition(const QByteArray &disk, quint8 type, qint64 start, qint64 size)
{
    RaidPartitionRecord p;
    p.TypeCode = type;
    p.Start = start;
    p.Size = size;
    std::memcpy(p.BootSector, disk.constData() + start * kSector, kSector);
    return p;
}

// Reads through the layout set in gApp, so a result has to be applied first. It goes in pieces of
// 4 MiB with a shorter last one: 10 MiB are read as 4, 4 and 2. A failed read returns a sentence
// with its offset, which can never equal a checksum and shows up in the failed comparison.
QString Sha256OfVirtualDisk(qint64 bytes)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray chunk(4 << 20, '\0');
    for (qint64 at = 0; at < bytes; at += chunk.size()) {
        const qint64 n = std::min<qint64>(chunk.size(), bytes - at);
        if (!RaidRead(at / kSector, chunk.data(), n))
            return QStringLiteral("read failed at %1").arg(at);
        hash.addData(chunk.constData(), int(n));
    }
    return QString::fromLatin1(hash.result().toHex());
}

// sha256sum of a source disk, once per file.
QString Sha256Sum(const QString &file)
{
    // The cache lives for the whole run, which is right as long as the source images are not
    // written to. sha256sum prints the sum, then the file name, so the part before the first blank
    // is the sum.
    static QMap<QString, QString> sums;
    if (!sums.contains(file))
        sums.insert(file, RunProgram(QStringLiteral("sha256sum"), {file}).section(QLatin1Char(' '), 0, 0));
    return sums.value(file);
}

// Finds the row with this block size, parity code and member order, or returns -1. `order` lists
// member numbers from 0 on, with negative numbers for placeholders, and as many positions are
// compared as it has. The index changes when the results are ranked again, so look it up after the
// search.
int ResultIndex(const QList<qint32> &order, int kb, int code)
{
    for (size_t i = 0; i < gApp.RaidResults.size(); ++i) {
        const RaidResult &r = gApp.RaidResults[i];
        bool same = r.BlockKb == quint32(kb) && r.ParityCode == code;
        for (int m = 0; same && m < order.size(); ++m)
            same = r.DiskOrder[size_t(m)] == order[m];
        if (same)
            return int(i);
    }
    return -1;
}

} // namespace

class TestRaidSearch : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Both fakes are registered as plain pointers in initTestCase(), and cleanupTestCase() takes
    // the registration back before these members are destroyed.
    fakes::FakeDiskEnumerator m_disks;
    fakes::MemorySettingsProvider m_settings;

    QString Path(const QString &name) const { return m_dir.filePath(name); }

    // The RAID state and candidates of a manual build over `members` (a
    // file, or "missing"), every listed block size and parity code.
    bool BuildSweep(int level, int delay, const QStringList &members, const QList<int> &blocks,
                    const QList<int> &codes, bool manual = true)
    {
        // Goes through the same choices and the same engine as the dialog, so the candidates are
        // those a user would get. The start sectors stay at their default, which adds a single
        // value: three members with two block sizes and two parity codes make 6 * 2 * 2 = 24
        // candidates.
        RaidBuildChoices c = RaidBuildChoices::Defaults();
        c.Level = level;
        c.DelayText = QString::number(delay);
        m_disks.nodes.clear();
        // The position in `members` doubles as the disk number in the enumerator. A "missing"
        // entry takes its position but registers no disk, so the later members keep their numbers.
        for (int m = 0; m < members.size(); ++m) {
            if (members[m] == QLatin1String("missing")) {
                c.Members.push_back(RaidBuildChoices::MissingRow());
                continue;
            }
            m_disks.nodes.insert(m, members[m]);
            c.Members.push_back(RaidBuildChoices::DiskRow(m, QFileInfo(members[m]).size() / kSector));
        }
        c.SetManual(manual);
        // The entries read like "32 KB"; the part before the blank is compared as a number. Sizes
        // not in `blocks` are switched off, whatever the default was.
        for (RaidChoiceEntry &e : c.BlockSizes)
            e.Checked = blocks.contains(e.Text.section(QLatin1Char(' '), 0, 0).toInt());
        // Parity codes count from 1 and the list from 0, so entry 0 is code 1.
        for (int i = 0; i < int(c.ParityOrders.size()); ++i)
            c.ParityOrders[size_t(i)].Checked = codes.contains(i + 1);
        RaidBuildEngine engine;
        RaidSearchMode mode;
        // `mode` is read after BuildRaid() has succeeded, as && stops at a failure. A build that
        // was accepted but led to the wrong kind of search counts as failed too.
        return engine.BuildRaid(c, &mode) && mode == (manual ? RaidSearchSweep : RaidSearchAutomatic);
    }

    static QList<int> AllBlocks() { return {1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096}; }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QProcess p;
        p.start(QStringLiteral("bash"), {FixtureScript(QStringLiteral("make_raid_search.sh")), m_dir.path()});
        QVERIFY(p.waitForFinished(-1));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
        platform::SetDisks(&m_disks);
        platform::SetSettings(&m_settings);
    }
    void cleanupTestCase()
    {
        // The global list is freed while the fakes are still registered; the null pointers after
        // that end the use of the two members.
        FreeGlobalDriveList();
        platform::SetDisks(nullptr);
        platform::SetSettings(nullptr);
    }
    void cleanup()
    {
        // The engine, the search and the worker keep their state in gApp, so all of it is reset
        // after each data row, failed ones included. The open members are released before the node
        // table they came from is emptied. The drive list is not touched here: tests that add
        // entries free them on their own.
        gApp.VirtualRaidMode = 0;
        gApp.LdmRaidMode = 0;
        gApp.RaidPartitions.clear();
        gApp.RaidResults.clear();
        gApp.RaidResultsReady = false;
        gApp.RaidLayout.clear();
        gApp.RaidStripeBytes = 0;
        gApp.RaidStripeSectors = 0;
        gApp.RaidMembers = {};
        gApp.RaidMemberDefaults = {};
        gApp.RaidCandidates.Clear();
        ReleaseRaidMembers();
        m_disks.nodes.clear();
        m_settings.stores.clear();
    }

    // Every set swept over all thirteen block sizes and four parity orders
    // (RAID 6: 32 and 64 KB): the generator's layout scores 100 %; applied
    // again, the virtual disk is the source byte for byte and its partitions
    // are those of mmls.
    void sweepFindsTheLayout_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("set");
        QTest::addColumn<QList<int>>("missing");
        // The names follow the files of the generator. A set whose name ends in d2 was striped
        // with a delay of 2, which the test reads from the manifest and passes to the build.
        for (const char *set : {"raid0_n2", "raid5_n3_o0", "raid5_n3_o1", "raid5_n3_o2", "raid5_n3_o3", "raid5_n3_o0_d2",
                                "raid5_n3_o1_d2", "raid5_n3_o2_d2", "raid5_n3_o3_d2", "raid6_n4_o0"})
            QTest::newRow(set) << "search_raid" << set << QList<int>{};
        QTest::newRow("raid6_n4_o0 member 1 gone") << "search_raid" << "raid6_n4_o0" << QList<int>{1};
        QTest::newRow("raid6_n4_o0 members 0 and 2 gone") << "search_raid" << "raid6_n4_o0" << QList<int>{0, 2};
        QTest::newRow("NTFS-only raid0_n2") << "ntfs_raid" << "raid0_n2" << QList<int>{};
    }
    void sweepFindsTheLayout()
    {
        QFETCH(QString, folder);
        QFETCH(QString, set);
        QFETCH(QList<int>, missing);
        QFile f(Path(folder + QStringLiteral("/raid.json")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QJsonObject manifest = QJsonDocument::fromJson(f.readAll()).object();
        QJsonObject s;
        // The set is found in the manifest by its name. An object that is still empty after the
        // loop means the generator did not write this set, and the next check stops the test
        // there.
        for (const QJsonValue &v : manifest.value(QStringLiteral("sets")).toArray())
            if (v.toObject().value(QStringLiteral("name")).toString() == set)
                s = v.toObject();
        QVERIFY(!s.isEmpty());
        const int level = s.value("level").toInt();
        const int kb = s.value("block_kb").toInt();
        // The manifest counts parity orders from 0, while the parity codes start at 1.
        const int code = s.value("order").toInt() + 1;
        QStringList members;
        QList<qint32> order;
        int placeholders = 0;
        // members.size() is the index of the current member until the last statement of the loop
        // appends it. Members that are gone are numbered -1, -2 in the order met: with 0 and 2
        // gone, the expected order is -1, 1, -2, 3.
        for (const QJsonValue &m : s.value(QStringLiteral("member_files")).toArray()) {
            const bool gone = missing.contains(members.size());
            order << (gone ? -(++placeholders) : qint32(members.size()));
            members << (gone ? QStringLiteral("missing") : Path(folder + QLatin1Char('/') + m.toString()));
        }
        const QList<int> blocks = level == 6 ? QList<int>{32, 64} : AllBlocks();
        QVERIFY(BuildSweep(level, s.value("delay").toInt(), members, blocks, {1, 2, 3, 4}));

        RaidSearch search;
        const RaidSearchOutcome outcome = search.StartSearch(RaidSearchSweep);
        QCOMPARE(outcome.Kind, RaidSearchOutcomeKind::Results);
        QVERIFY(gApp.RaidResultsReady);
        QVERIFY(!search.NothingFound());
        // RAID 0 has no parity, and its rows carry code 1 whatever the manifest says.
        const int index = ResultIndex(order, kb, level == 0 ? 1 : code);
        QVERIFY2(index >= 0, "the generator's layout did not score");
        const RaidResult truth = gApp.RaidResults[size_t(index)];
        QCOMPARE(truth.Percentage, 100);
        if (folder == QLatin1String("ntfs_raid")) {
            // A sound NTFS volume earns 6 points, the most for one partition. The other disk has
            // four partitions, yet its full score is 18, because no more than three are scored: 3
            // * 6.
            QCOMPARE(truth.PartitionCount, 1);
            QCOMPARE(truth.Score, 6);
        } else {
            QCOMPARE(truth.PartitionCount, 4);
            QCOMPARE(truth.Score, 18);
        }
        // The true layout need not be the first row, since others may reach 100 % too. What is
        // required is that percentages never rise from one row to the next.
        for (size_t i = 1; i < gApp.RaidResults.size(); ++i)
            QVERIFY(gApp.RaidResults[i - 1].Percentage >= gApp.RaidResults[i].Percentage);

        const QString source = Path(folder == QLatin1String("ntfs_raid") ? "ntfs.img" : "search.img");
        // Applying the row sets the layout in gApp, and the hash and the partition list below
        // depend on it. The sweep itself leaves behind whatever it tried last. The hash covers the
        // length of the source image, not the size of the virtual disk.
        QVERIFY(search.ApplyResult(index));
        QCOMPARE(gApp.VirtualRaidMode, quint8(1));
        QCOMPARE(Sha256OfVirtualDisk(QFileInfo(source).size()), Sha256Sum(source));
        QStringList want;
        for (const MmlsRow &row : Mmls(source))
            if (row.partition && !row.description.contains(QLatin1String("Extended")))
                want << QStringLiteral("%1+%2").arg(row.start).arg(row.length);
        QStringList listed;
        for (const RaidPartitionRecord &p : gApp.RaidPartitions)
            listed << QStringLiteral("%1+%2").arg(p.Start).arg(p.Size);
        QCOMPARE(listed, want);
    }

    // The chosen RAID 5 row's drive entries beside mmls and fsstat of the
    // source: one disk, one volume per partition, the geometry the scanners
    // need.
    void driveEntriesMatchTheSource()
    {
        const QString folder = Path(QStringLiteral("search_raid/"));
        const QStringList members{folder + "raid5_n3_o2_m0.img", folder + "raid5_n3_o2_m1.img",
                                  folder + "raid5_n3_o2_m2.img"};
        // One block size and one code, so that just the member order varies. The set is o2,
        // counted from 0, which is code 3.
        QVERIFY(BuildSweep(5, 1, members, {32}, {3}));
        RaidSearch search;
        QCOMPARE(search.StartSearch(RaidSearchSweep).Kind, RaidSearchOutcomeKind::Results);
        const int index = ResultIndex({0, 1, 2}, 32, 3);
        QVERIFY(index >= 0);
        QVERIFY(search.ApplyResult(index));
        // The size is computed before the entries are made, because the disk entry takes its
        // sector count from gApp.RaidVirtualSectors.
        ComputeVirtualRaidSize();
        RaidSearch::AddVirtualRaidDrives(false);
        QVERIFY(gApp.RaidDriveListChanged);

        const QString source = Path(QStringLiteral("search.img"));
        // No physical disks were put into the list by this test, so its head is the virtual disk
        // and the volumes follow from Next on.
        const Drive *disk = gApp.DriveList;
        QVERIFY(disk);
        QCOMPARE(disk->Kind, quint8(DriveKindVirtualRaidDisk));
        // Three members of a RAID 5 hold the data of two; the rest is parity.
        QCOMPARE(disk->Volume()->SectorCount, QFileInfo(members[0]).size() / kSector * 2);
        QCOMPARE(disk->Volume()->DriveNumber, quint8(255));
        QCOMPARE(disk->Volume()->SectorUnits, 1u);
        QCOMPARE(disk->Volume()->GetSizeText(), FormatSizeString(1, disk->Volume()->SectorCount));

        const QStringList fsNames{"FAT32", "NTFS", "exFAT", "FAT"};
        int i = 0;
        const Drive *d = disk->Next;
        for (const MmlsRow &row : Mmls(source)) {
            if (!row.partition || row.description.contains(QLatin1String("Extended")))
                continue;
            QVERIFY(d);
            const VolumeRecord *v = d->Volume();
            QCOMPARE(d->Kind, quint8(DriveKindVirtualRaidVolume));
            QCOMPARE(d->Id, quint16(disk->Id + 1 + i));
            QCOMPARE(v->GetShortName(), QStringLiteral("Raid-Vol %1").arg(i));
            QCOMPARE(v->GetTypeText(), QStringLiteral("FIXED"));
            QCOMPARE(v->GetLabel(), QStringLiteral("RaidVol"));
            QCOMPARE(v->StartSector, row.start);
            QCOMPARE(v->SectorCount, row.length);
            // The end is the first sector after the volume, not its last one.
            QCOMPARE(v->EndSector, row.start + row.length);
            QCOMPARE(v->TotalBytes, row.length * kSector);
            QCOMPARE(v->GetFsName(), fsNames[i]);

            const QString report = RunProgram(QStringLiteral("fsstat"), {"-o", QString::number(row.start), source});
            // fsstat gives the cluster size in bytes and the record holds sectors, so a report of
            // 4096 becomes 8.
            const int clusterSectors = ReportValue(report, QStringLiteral("Cluster Size")).toInt() / kSector;
            static const QRegularExpression fat0(QStringLiteral("\\* FAT 0: (\\d+) - (\\d+)"));
            static const QRegularExpression root(QStringLiteral("(?m)^Root Directory: (\\d+)"));
            if (i == 0 || i == 3) {
                // The range printed for FAT 0 includes both ends: "4 - 10" would mean four
                // reserved sectors before it and 10 - 4 + 1 = 7 sectors of FAT.
                const auto m = fat0.match(report);
                QVERIFY(m.hasMatch());
                QCOMPARE(v->FileSysKind, quint8(FileSysFat));
                QCOMPARE(int(v->ClusterSectors), clusterSectors);
                QCOMPARE(qint64(v->ReservedSectors), m.captured(1).toLongLong());
                QCOMPARE(qint64(v->FatSectors), m.captured(2).toLongLong() - m.captured(1).toLongLong() + 1);
                // FAT32 keeps its root directory in a cluster chain, so it has a root cluster and
                // no fixed root entries. FAT16 is the reverse, and its root cluster has to be 0.
                if (i == 0) {
                    QCOMPARE(v->FsCode, quint8(2));
                    QCOMPARE(qint64(v->RootCluster), root.match(report).captured(1).toLongLong());
                    QCOMPARE(int(v->RootEntries), 0);
                } else {
                    QCOMPARE(v->FsCode, quint8(1));
                    QCOMPARE(v->RootCluster, 0u);
                }
            } else if (i == 1) {
                QCOMPARE(v->FileSysKind, quint8(FileSysNtfs));
                QCOMPARE(v->FsCode, quint8(7));
                QCOMPARE(int(v->NtfsClusterSectors), clusterSectors);
                // The report counts in clusters and the record in sectors from the start of the
                // volume, so the product needs no volume start added.
                QCOMPARE(v->MftSector, ReportValue(report, QStringLiteral("First Cluster of MFT")).toLongLong() * clusterSectors);
                QCOMPARE(v->MftMirrSector,
                         ReportValue(report, QStringLiteral("First Cluster of MFT Mirror")).toLongLong() * clusterSectors);
            } else {
                QCOMPARE(v->FileSysKind, quint8(FileSysExFat));
                QCOMPARE(v->FsCode, quint8(3));
                QCOMPARE(int(v->ClusterSectors), clusterSectors);
            }
            d = d->Next;
            ++i;
        }
        QCOMPARE(i, 4);
        // The list has to end here; a fifth volume, for instance one for the extended container,
        // would be caught by this.
        QVERIFY(!d);
        // cleanup() leaves the drive list alone, so the entries are freed before the next test
        // counts on an empty one.
        FreeGlobalDriveList();
    }

    // The automatic search over the geometry as built lists the partitions
    // (lenient) and offers the single row; over empty members it offers the
    // virtual drive instead, with the lab advice unless the key hides it.
    void automaticSearch_data()
    {
        QTest::addColumn<bool>("empty");
        QTest::addColumn<bool>("hideLab");
        QTest::newRow("partitions") << false << false;
        QTest::newRow("no partitions") << true << false;
        QTest::newRow("no partitions, lab hidden") << true << true;
    }
    void automaticSearch()
    {
        QFETCH(bool, empty);
        QFETCH(bool, hideLab);
        QStringList members;
        for (int m = 0; m < 3; ++m) {
            if (empty) {
                const QString file = Path(QStringLiteral("zero_m%1.img").arg(m));
                QFile z(file);
                QVERIFY(z.open(QIODevice::WriteOnly));
                QVERIFY(z.resize(4 << 20));
                members << file;
            } else {
                members << Path(QStringLiteral("search_raid/raid5_n3_o1_m%1.img").arg(m));
            }
        }
        // The value has to be in the settings before the search builds its outcome. cleanup()
        // empties the stores, so it does not reach the next row.
        if (hideLab)
            platform::Settings()
                .Open(platform::SettingsLocationForRegistryPath(gApp.SettingsRegPath))
                ->SetValue(QStringLiteral("HideLabServicesForRAID"), true);
        // With `manual` false the helper also checks that the build asked for the automatic
        // search. The set is o1, which matches code 2.
        QVERIFY(BuildSweep(5, 1, members, {32}, {2}, false));
        RaidSearch search;
        const RaidSearchOutcome o = search.StartSearch(RaidSearchAutomatic);
        QCOMPARE(o.StatusTitle, QStringLiteral("Important Information"));
        QVERIFY(o.MessageTitle.isEmpty());
        if (!empty) {
            QCOMPARE(o.Kind, RaidSearchOutcomeKind::AutomaticRow);
            QVERIFY(gApp.RaidResultsReady);
            QVERIFY(o.ShowVolumeListButton && !o.ShowLabAdvice && !o.ShowCreateRaidButton);
            QCOMPARE(o.StatusText, QStringLiteral("Select probable RAID reconstruction from above list and click 'Show "
                                                  "Partition List' button. You can select only one list at a time."));
            QCOMPARE(int(gApp.RaidPartitions.size()), 4);
            // Sector 83968 times 512 is 42991616 bytes, exactly 41 MiB: the start of the second
            // partition of the source.
            QCOMPARE(gApp.RaidPartitions[1].Start, qint64(83968));
            return;
        }
        QCOMPARE(o.Kind, RaidSearchOutcomeKind::NoPartitions);
        QVERIFY(!gApp.RaidResultsReady);
        QVERIFY(o.ShowCreateRaidButton && !o.ShowVolumeListButton);
        QCOMPARE(o.StatusText, QStringLiteral("No RAID Partitions found. Create virtual RAID hard drive to search for "
                                              "lost partitions."));
        QCOMPARE(o.ShowLabAdvice, !hideLab);
        QCOMPARE(o.LabText, hideLab ? QString()
                                    : QStringLiteral("It is recommended to avail 'Lab Services' for data recovery from "
                                                     "your RAID."));
    }

    // A sweep where nothing scores: the nothing-found outcome and message;
    // the members read as zeros, and a sector 0 that cannot be read at all.
    void sweepWithoutResults_data()
    {
        QTest::addColumn<bool>("unreadable");
        QTest::newRow("zero members") << false;
        QTest::newRow("sector 0 unreadable") << true;
    }
    void sweepWithoutResults()
    {
        QFETCH(bool, unreadable);
        QStringList members;
        for (int m = 0; m < 3; ++m) {
            const QString file = Path(QStringLiteral("zero_m%1.img").arg(m));
            QFile z(file);
            QVERIFY(z.open(QIODevice::WriteOnly));
            QVERIFY(z.resize(4 << 20));
            members << file;
        }
        QVERIFY(BuildSweep(5, 1, members, {32, 64}, {1, 2}));
        // With the default reader the search goes through the virtual RAID and finds zeros; the
        // other reader fails on each call. Both have to end in the same outcome, so a failed read
        // counts as a candidate without a score and does not break off with an error of its own.
        RaidSearch search = unreadable ? RaidSearch([](qint64, qint64, QByteArray &) { return false; }) : RaidSearch();
        const RaidSearchOutcome o = search.StartSearch(RaidSearchSweep);
        QCOMPARE(o.Kind, RaidSearchOutcomeKind::NothingFound);
        // The flag is kept twice, in the outcome and in the search object, and the two have to
        // agree.
        QVERIFY(o.NothingFound && search.NothingFound());
        QVERIFY(!gApp.RaidResultsReady);
        QVERIFY(gApp.RaidResults.empty());
        QCOMPARE(o.StatusText, QStringLiteral("No RAID Partitions found based on given parameters."));
        QCOMPARE(o.MessageTitle, QStringLiteral("Build RAID"));
        QCOMPARE(o.MessageText, QStringLiteral("No RAID Partitions found based on given parameters.\nTry again by "
                                               "providing different set of parameters."));
        QVERIFY(o.ShowLabAdvice && !o.ShowVolumeListButton);
    }

    // make_ldm.py's dynamic disks: the sweep and the automatic search take
    // the layout from the database; the RAID-5 NTFS volume scores 100 %
    // under the disks' true order and its parity order, its size is
    // ldmtool's and fsstat reads NTFS in it; a database of another number
    // of disks than members gives nothing.
    void dynamicDisks_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QStringList>("images");
        QTest::addColumn<bool>("manual");
        QTest::addColumn<bool>("found");
        const QStringList all{"mbr_d1.img", "mbr_d2.img", "mbr_d3.img"};
        QTest::newRow("sweep, RAID-5 volume") << 5 << all << true << true;
        QTest::newRow("automatic, RAID-5 volume") << 5 << all << false << true;
        // Here the database describes three disks and two are given as members; the last row has
        // it the other way round, with a file of zeros as a fourth member. The numbers have to be
        // equal for the layout to be used.
        QTest::newRow("sweep, striped volume on two of three disks")
            << 0 << QStringList{"mbr_d2.img", "mbr_d3.img"} << true << false;
        QTest::newRow("automatic, four members, three database disks")
            << 5 << (QStringList(all) << "zero") << false << false;
    }
    void dynamicDisks()
    {
        QFETCH(int, level);
        QFETCH(QStringList, images);
        QFETCH(bool, manual);
        QFETCH(bool, found);
        // The expected volume size comes from ldmtool, so without the program there is nothing to
        // compare with, and the rows are skipped instead of failed.
        if (QStandardPaths::findExecutable(QStringLiteral("ldmtool")).isEmpty())
            QSKIP("ldmtool is not installed");
        const QString ldm = Path(QStringLiteral("ldm"));
        // The images are made by the first row that gets here and reused by the others, so a row
        // can also be run alone. The file of zeros for the fourth member is made in the same step.
        if (!QFile::exists(ldm + QStringLiteral("/mbr_d1.img"))) {
            QProcess p;
            p.start(QStringLiteral("python3"), {FixtureScript(QStringLiteral("make_ldm.py")), ldm});
            QVERIFY(p.waitForFinished(-1));
            QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
            QFile zero(ldm + QStringLiteral("/zero"));
            QVERIFY(zero.open(QIODevice::WriteOnly) && zero.resize(64 << 20));
        }
        QStringList members;
        for (const QString &i : images)
            members << ldm + QLatin1Char('/') + i;
        QVERIFY(BuildSweep(level, 1, members, {64}, {1, 2, 3, 4}, manual));
        // An automatic search has no parity orders to try, so the order is named by hand. This
        // comes after the build, so that the build cannot replace it, and the search has to turn
        // the name into the matching parity index.
        if (!manual)
            gApp.RaidParityOrderName = RaidParityOrderName(RaidLeftAsynchronous);
        RaidSearch search;
        const RaidSearchOutcome o = search.StartSearch(manual ? RaidSearchSweep : RaidSearchAutomatic);
        if (!found) {
            QCOMPARE(o.Kind, RaidSearchOutcomeKind::NothingFound);
            QVERIFY(search.NothingFound());
            QCOMPARE(o.MessageTitle, QStringLiteral("Build RAID"));
            return;
        }
        QCOMPARE(gApp.LdmRaidMode, 1);
        if (manual) {
            QCOMPARE(o.Kind, RaidSearchOutcomeKind::Results);
            // The block size is 0 in this row, although 64 KB was checked for the build: the
            // stripe comes from the database, not from the candidate. Code 2 is the left
            // asynchronous order.
            const int index = ResultIndex({0, 1, 2}, 0, 2);
            QVERIFY(index >= 0);
            const RaidResult truth = gApp.RaidResults[size_t(index)];
            QCOMPARE(truth.PartitionCount, 1);
            QCOMPARE(truth.Score, 6);
            QCOMPARE(truth.Percentage, 100);
            QVERIFY(search.ApplyResult(index));
        } else {
            QCOMPARE(o.Kind, RaidSearchOutcomeKind::AutomaticRow);
            QCOMPARE(gApp.RaidParityIndex, int(RaidLeftAsynchronous));
        }
        QCOMPARE(int(gApp.RaidPartitions.size()), 1);
        const RaidPartitionRecord volume = gApp.RaidPartitions.front();
        QCOMPARE(int(volume.TypeCode), 7);

        const QJsonObject oracle = LdmtoolVolume(members, QStringLiteral("Volume4"));
        // JSON numbers are doubles, which hold whole numbers exactly up to 2^53, far above any
        // sector count used here.
        QCOMPARE(volume.Size, qint64(oracle.value("size").toDouble()));
        QFile out(Path(QStringLiteral("volume4.img")));
        QVERIFY(out.open(QIODevice::WriteOnly));
        QByteArray bytes(int(volume.Size * kSector), '\0');
        // The volume is read through the virtual RAID from its start sector and written to a file
        // of its own, so fsstat can be run without an offset. The file is closed first, so that
        // all bytes are written before the other program opens it.
        QVERIFY(RaidRead(volume.Start, bytes.data(), bytes.size()));
        out.write(bytes);
        out.close();
        QVERIFY(RunProgram(QStringLiteral("fsstat"), {out.fileName()}).contains(QLatin1String("File System Type: NTFS")));
    }

    // The scorer on volumes made in memory.
    void scoring_data()
    {
        QTest::addColumn<QByteArray>("disk");
        QTest::addColumn<QList<int>>("partitions"); // type, start, type, start, ...
        QTest::addColumn<bool>("scored");
        QTest::addColumn<int>("score");

        QByteArray ntfs(200 * kSector, '\0');
        // The volume at sector 10 uses sectors 10 to 51, which leaves room behind it for the FAT16
        // volume at 100.
        PutNtfs(ntfs, 10);
        QTest::newRow("NTFS intact") << ntfs << QList<int>{7, 10} << true << 6;
        QByteArray noRun(200 * kSector, '\0');
        // With no run for $MFTMirr the mirror cannot be located through its record. Two of the six
        // points are lost, but the candidate still counts.
        PutNtfs(noRun, 10, false);
        QTest::newRow("$MFTMirr without a data run") << noRun << QList<int>{7, 10} << true << 4;
        QByteArray dosName = ntfs;
        // Record 0 is at sector 10 + 16 = 26. It loses its "FILE" mark and has just a DOS name,
        // and the full score shows that neither is held against the volume.
        dosName.replace(10 * kSector + 16 * kSector, 1024, MftRecord({{2, QStringLiteral("$MFT")}}, 16, false));
        QTest::newRow("record 0 without FILE, DOS name") << dosName << QList<int>{7, 10} << true << 6;

        QByteArray fat16 = ntfs;
        PutText(fat16, 100 * kSector + 3, "MSDOS5.0");
        // One reserved sector puts the FAT at sector 101, and its first word decides. With 0xFFF8
        // the volume passes but adds no points, so the score stays at the 6 of the NTFS volume.
        // With 0xFFF0 the whole candidate is rejected, points of the NTFS volume included.
        Put<quint16>(fat16, 100 * kSector + 0x0E, 1);
        Put<quint16>(fat16, 101 * kSector, 0xFFF8);
        QTest::newRow("FAT16 intact after NTFS") << fat16 << QList<int>{7, 10, 6, 100} << true << 6;
        // The array is changed after the row above was added, which is fine because a data row
        // keeps its own copy.
        Put<quint16>(fat16, 101 * kSector, 0xFFF0);
        QTest::newRow("FAT16 damaged after NTFS") << fat16 << QList<int>{7, 10, 6, 100} << false << 0;
        QTest::newRow("type 0 gives nothing") << fat16 << QList<int>{0, 100, 7, 10} << true << 6;

        // Root cluster 2 -> 3 -> 2: the walk must end.
        QByteArray loop(64 * kSector, '\0');
        // Entry 2 holds 3 and entry 3 holds 2, so the chain never reaches an end mark. No folder
        // is found on the way, which leaves 3 points instead of 6.
        PutFat32(loop, 0, {0x0FFFFFF8, 0x0FFFFFFF, 3, 2});
        QTest::newRow("FAT32 root chain loops") << loop << QList<int>{12, 0} << true << 3;
        QByteArray folder = loop;
        // Entry 3 becomes an end mark, so the root is now the two clusters 2 and 3 and the walk
        // ends by itself.
        Put<quint32>(folder, 4 * kSector + 4 * 3, 0x0FFFFFFF);
        // Cluster 3 is sector 7, so the entry is at byte 7 * 512 + 64 = 3648, the third 32-byte
        // entry of that sector. Being in the second cluster, it can be reached only by following
        // the chain.
        const int entry = Fat32Cluster(0, 3) + 64;
        PutText(folder, entry, "PHOTOS     ");
        folder[entry + 11] = char(0x10);
        // The first cluster of the folder is 5. The "." and ".." entries written there are what
        // confirms the folder and brings the other 3 points.
        Put<quint16>(folder, entry + 26, 5);
        PutText(folder, Fat32Cluster(0, 5), ".          ");
        PutText(folder, Fat32Cluster(0, 5) + 32, "..         ");
        QTest::newRow("FAT32 folder in the root's second cluster") << folder << QList<int>{12, 0} << true << 6;
        QByteArray label = folder;
        // The attribute 0x08 marks a volume label. Its entry also points to cluster 5 with the two
        // dot entries, but it must not be taken for a folder.
        label[entry + 11] = char(0x08);
        QTest::newRow("FAT32 label entry is no folder") << label << QList<int>{12, 0} << true << 3;
        QByteArray noSize = folder;
        Put<quint32>(noSize, 0x24, 0);
        QTest::newRow("FAT32 with 0 sectors per FAT") << noSize << QList<int>{12, 0} << true << 3;
        QByteArray empty(64 * kSector, '\0');
        PutText(empty, 3, "MSWIN4.1");
        QTest::newRow("FAT32 of zeros") << empty << QList<int>{12, 0} << false << 0;

        // Four NTFS partitions: only three are scored.
        QByteArray four(400 * kSector, '\0');
        // The four volumes would give 24 points if all were scored; 18 shows that the fourth is
        // left out.
        for (int s : {10, 100, 200, 300})
            PutNtfs(four, s);
        QTest::newRow("four partitions, three scored") << four << QList<int>{7, 10, 7, 100, 7, 200, 7, 300} << true << 18;
    }
    void scoring()
    {
        QFETCH(QByteArray, disk);
        QFETCH(QList<int>, partitions);
        QFETCH(bool, scored);
        QFETCH(int, score);
        // ScoreCandidate() is called directly, without a sweep to set the stripe size, so the test
        // sets it. The list is read in pairs of type and start, and each partition gets a size of
        // 40 sectors.
        gApp.RaidStripeBytes = 1024;
        for (int i = 0; i + 1 < partitions.size(); i += 2)
            gApp.RaidPartitions.push_back(Partition(disk, quint8(partitions[i]), partitions[i + 1], 40));
        RaidSearch search = MemorySearch(disk);
        QCOMPARE(search.ScoreCandidate(), scored);
        QCOMPARE(search.Score(), score);
    }

    // Names and runs of damaged and odd MFT records: a defined answer.
    void mftRecords_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QList<qint64>>("runs");
        // The start 0xFF0000 fills three offset bytes with the top bit set, so it reads as
        // 0xFF0000 - 0x1000000 = -0x10000. This record is the base for most of the damaged ones
        // below.
        const QByteArray plain = MftRecord({{1, QStringLiteral("$MFTMirr")}}, 0xFF0000);
        QTest::newRow("Win32 name, run sign-extended") << plain << "$MFTMirr" << QList<qint64>{-0x10000};
        QTest::newRow("DOS name kept for last")
            << MftRecord({{2, QStringLiteral("MFTMIR~1")}, {1, QStringLiteral("$MFTMirr")}}) << "$MFTMirr" << QList<qint64>{};
        QTest::newRow("DOS name alone") << MftRecord({{2, QStringLiteral("MFTMIR~1")}}) << "MFTMIR~1" << QList<qint64>{};
        // A name across the first half's end: its character there was
        // moved into the update-sequence array when the record was written.
        QByteArray fixup = MftRecord({});
        // The attribute is placed at 420 so that its text begins at 420 + 90 = 510, exactly the
        // word the update sequence takes over in the first half.
        Put<quint16>(fixup, 20, 420);
        Put<quint32>(fixup, 420, 0x30);
        Put<quint16>(fixup, 424, 112);
        fixup[420 + 88] = 8;
        fixup[420 + 89] = 1;
        for (int c = 0; c < 8; ++c)
            Put<quint16>(fixup, 510 + 2 * c, QStringLiteral("$MFTMirr").at(c).unicode());
        // The loop has written "$" to 510. It is now moved to the array at 50 and the check value
        // takes its place, so this has to follow the loop. Without the array applied, the name
        // would start with character 7.
        Put<quint16>(fixup, 50, '$');
        Put<quint16>(fixup, 510, 0x0007);
        Put<quint32>(fixup, 532, 0xFFFFFFFF);
        QTest::newRow("update sequence applied") << fixup << "$MFTMirr" << QList<qint64>{};
        QByteArray wrongUsa = plain;
        // The array offset becomes 42 instead of 48. The name is then refused, while the runs are
        // still read: the two functions do not share this condition.
        wrongUsa[4] = 0x2A;
        QTest::newRow("update sequence elsewhere") << wrongUsa << "" << QList<qint64>{-0x10000};
        QByteArray zeroLength = plain;
        Put<quint32>(zeroLength, 56, 0x10);
        // An attribute of length 0 would keep a walk on the same spot forever, so it has to end
        // there, with neither a name nor runs.
        Put<quint16>(zeroLength, 60, 0);
        QTest::newRow("attribute length 0") << zeroLength << "" << QList<qint64>{};
        QByteArray past = plain;
        // 1030 is beyond the 1024 bytes of the record, so not even the first attribute type may be
        // read.
        Put<quint16>(past, 20, 1030);
        QTest::newRow("first attribute past the record") << past << "" << QList<qint64>{};
        QByteArray longName = plain;
        longName[56 + 88] = char(255);
        Put<quint16>(longName, 20, 900);
        // The text starts at 900 + 90 = 990 and 100 characters need 200 bytes, up to 1190. The
        // attribute itself ends at 1004, within the record, so its length alone does not reveal
        // the problem.
        Put<quint32>(longName, 900, 0x30);
        Put<quint16>(longName, 904, 104);
        longName[900 + 88] = char(100);
        QTest::newRow("name past the record's end") << longName << "" << QList<qint64>{};
        QByteArray wide = plain;
        // The name attribute starts at 56 and takes 112 bytes, the data attribute follows at 168
        // and its run list is 64 bytes into it: byte 232.
        const int run = 56 + 112 + 64;
        wide[run] = char(0xF5); // five length bytes, fifteen offset bytes
        QTest::newRow("run fields of 5 and 15 bytes count 0") << wide << "$MFTMirr" << QList<qint64>{0};
        QByteArray five = plain;
        five[run] = char(0x15);
        QTest::newRow("run length of 5 bytes counts 0") << five << "$MFTMirr" << QList<qint64>{0};
        // The low half of a run's first byte is the number of length bytes, the high half that of
        // offset bytes. 0x21 gives 8 clusters at 100. The second run is relative to the first, and
        // its single byte 0xFE counts as 254, not -2, so it starts at 354. The 0 behind it ends
        // the list.
        QByteArray twoRuns = plain;
        twoRuns[run] = char(0x21);
        twoRuns[run + 1] = 8;
        Put<quint16>(twoRuns, run + 2, 100);
        twoRuns[run + 4] = char(0x11);
        twoRuns[run + 5] = 2;
        twoRuns[run + 6] = char(0xFE); // one byte, not extended
        twoRuns[run + 7] = 0;
        QTest::newRow("two runs") << twoRuns << "$MFTMirr" << QList<qint64>{100, 100 + 254};
    }
    void mftRecords()
    {
        QFETCH(QByteArray, record);
        QFETCH(QString, name);
        QFETCH(QList<qint64>, runs);
        const quint8 *r = reinterpret_cast<const quint8 *>(record.constData());
        QCOMPARE(RaidSearch::ReadMftRecordName(r, record.size()), name);
        const std::vector<qint64> got = RaidSearch::ReadMftDataRuns(r, record.size());
        QCOMPARE(QList<qint64>(got.begin(), got.end()), runs);
        // A length other than that of a full record gives no name, even where the name itself lies
        // well within the first 1000 bytes.
        QCOMPARE(RaidSearch::ReadMftRecordName(r, 1000), QString());
    }

    // Percentages by partition count and the stable order.
    void ranking()
    {
        // BlockKb serves as a tag to follow the results through the sorting; ranking does not go
        // by it here.
        auto result = [](int partitions, int score, int tag) {
            RaidResult r;
            r.PartitionCount = partitions;
            r.Score = score;
            r.BlockKb = quint32(tag);
            return r;
        };
        // The full score is 6 per partition for at most three partitions. So 4 of 6, 8 of 12 and
        // 12 of 18 all come to 66 %, cut and not rounded, while 18 for four partitions is 100 %.
        // Within each group the input order stays: 2, 5, 6, then 1, 3, 4.
        RaidResultList results{result(1, 4, 1), result(4, 18, 2), result(2, 8, 3), result(3, 12, 4),
                               result(2, 12, 5), result(1, 6, 6)};
        RaidSearch::RankResults(results);
        QList<int> tags, percentages;
        for (const RaidResult &r : results) {
            tags << int(r.BlockKb);
            percentages << r.Percentage;
        }
        QCOMPARE(percentages, (QList<int>{100, 100, 100, 66, 66, 66}));
        QCOMPARE(tags, (QList<int>{2, 5, 6, 1, 3, 4}));
    }

    // The virtual disk's size from the smallest present member.
    void virtualSize_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("sizesInDefaults");
        QTest::addColumn<qint64>("sectors");
        QTest::newRow("RAID 5") << 5 << false << qint64(3000000);
        QTest::newRow("RAID 6") << 6 << false << qint64(2000000);
        QTest::newRow("RAID 0") << 0 << false << qint64(4000000);
        QTest::newRow("RAID 5, sizes only in the defaults") << 5 << true << qint64(3000000);
    }
    void virtualSize()
    {
        QFETCH(int, level);
        QFETCH(bool, sizesInDefaults);
        QFETCH(qint64, sectors);
        gApp.RaidLevel = quint8(level);
        gApp.RaidMemberCount = 4;
        // Member 1 is a placeholder with size 0, which must not count as the smallest. The
        // smallest real one has 1000000 sectors. All four members count for the width: RAID 5
        // gives 3 * 1000000, RAID 6 twice and RAID 0 four times that number.
        const qint64 sizes[4] = {1500000, 0, 1000000, 1200000};
        for (int m = 0; m < 4; ++m) {
            RaidMember member{m == 1 ? -1 : m, 0, sizes[m]};
            // The defaults are filled before the size is cleared, so in the last row they are the
            // one place where the sizes can still be found.
            gApp.RaidMemberDefaults[size_t(m)] = member;
            if (sizesInDefaults)
                member.TotalSectors = 0;
            gApp.RaidMembers[size_t(m)] = member;
        }
        // A value no computation gives, so the comparison fails if the function leaves the field
        // as it was. Level 1 below is the opposite check: the size found before has to stay.
        gApp.RaidVirtualSectors = -7;
        ComputeVirtualRaidSize();
        QCOMPARE(gApp.RaidVirtualSectors, sectors);
        gApp.RaidLevel = 1;
        ComputeVirtualRaidSize();
        QCOMPARE(gApp.RaidVirtualSectors, sectors);
    }

    // "Load Reconstructed RAID": the results, else the automatic row, else nothing.
    void storedResults()
    {
        RaidSearch search;
        // The steps build on each other. An empty state gives nothing, a partition gives the
        // automatic row, and a result wins over the partition, which is still there.
        QCOMPARE(search.StartSearch(RaidSearchStoredResults).Kind, RaidSearchOutcomeKind::None);
        QVERIFY(!gApp.RaidResultsReady);
        gApp.RaidPartitions.push_back(RaidPartitionRecord{});
        QCOMPARE(search.StartSearch(RaidSearchStoredResults).Kind, RaidSearchOutcomeKind::AutomaticRow);
        QVERIFY(gApp.RaidResultsReady);
        RaidResult r;
        r.PartitionCount = 1;
        r.Score = 3;
        gApp.RaidResults.push_back(r);
        const RaidSearchOutcome o = search.StartSearch(RaidSearchStoredResults);
        QCOMPARE(o.Kind, RaidSearchOutcomeKind::Results);
        QVERIFY(gApp.RaidResultsReady);
        // The percentage was not set in the stored result. 3 of 6 points is 50 %, so loading
        // stored results ranks them again.
        QCOMPARE(gApp.RaidResults.front().Percentage, 50);
    }

    // The drive entries of partitions made in memory.
    void driveEntries()
    {
        QByteArray disk(300 * kSector, '\0');
        PutNtfs(disk, 10);
        PutFat32(disk, 100, {0x0FFFFFF8});
        PutText(disk, 200 * kSector + 3, "EXFAT   ");
        // Fields of the exFAT boot sector: volume length at 0x48, FAT offset 24 at 0x50, FAT
        // length 8 at 0x54, 500 clusters at 0x5C and root cluster 5 at 0x60. The byte at 0x6D is
        // an exponent: 3 stands for 2^3 = 8 sectors per cluster.
        Put<quint64>(disk, 200 * kSector + 0x48, 4096);
        Put<quint32>(disk, 200 * kSector + 0x5C, 500);
        Put<quint32>(disk, 200 * kSector + 0x50, 24);
        Put<quint32>(disk, 200 * kSector + 0x54, 8);
        Put<quint32>(disk, 200 * kSector + 0x60, 5);
        disk[200 * kSector + 0x6D] = 3;
        PutText(disk, 250 * kSector + 3, "XYZ");

        Drive *physical = NewDrive(DriveKindFixedDisk);
        // An id well above 0, so that the ids of the new entries show whether they continue from
        // the existing list: 131 for the disk, 132 and 133 for the volumes.
        physical->Id = 130;
        AppendDrive(physical);
        gApp.RaidVirtualSectors = 123456;
        gApp.RaidPartitions = {Partition(disk, 7, 10, 90), Partition(disk, 12, 100, 100)};
        // The second round has to give the same list, so entries from an earlier call are removed
        // before new ones are added, the physical disk stays and the ids do not climb.
        for (int round = 0; round < 2; ++round) {
            RaidSearch::AddVirtualRaidDrives(false);
            QStringList entries;
            for (const Drive *d = gApp.DriveList; d; d = d->Next)
                entries << QStringLiteral("%1:%2:%3").arg(d->Id).arg(d->Kind).arg(d->Kind == DriveKindVirtualRaidVolume ? d->Volume()->GetShortName() : "");
            QCOMPARE(entries.join(' '), QStringLiteral("130:0: 131:16: 132:17:Raid-Vol 0 133:17:Raid-Vol 1"));
            QCOMPARE(gApp.DriveListTail->Id, quint16(133));
        }
        gApp.RaidDriveListChanged = false;
        // The first and the last partition both have type 7, and the text in the boot sector tells
        // exFAT from NTFS. The middle one has a boot sector that matches nothing and is listed as
        // RAW without a label.
        gApp.RaidPartitions = {Partition(disk, 7, 200, 50), Partition(disk, 0x83, 250, 50), Partition(disk, 7, 10, 90)};
        RaidSearch::AddVirtualRaidDrives(false);
        QVERIFY(gApp.RaidDriveListChanged);
        const Drive *d = gApp.DriveList->Next;
        QCOMPARE(d->Id, quint16(131));
        QCOMPARE(d->Volume()->SectorCount, qint64(123456));
        const VolumeRecord *exfat = d->Next->Volume();
        QCOMPARE(exfat->GetFsName(), QStringLiteral("exFAT"));
        QCOMPARE(exfat->FileSysKind, quint8(FileSysExFat));
        QCOMPARE(int(exfat->ClusterSectors), 8); // 2^3, not 4096 / 500
        QCOMPARE(exfat->FatSectors, 8u);
        QCOMPARE(exfat->ReservedSectors, 24u);
        QCOMPARE(exfat->RootCluster, 5u);
        const VolumeRecord *raw = d->Next->Next->Volume();
        QCOMPARE(raw->GetFsName(), QStringLiteral("RAW"));
        QCOMPARE(raw->FileSysKind, quint8(FileSysFat));
        QCOMPARE(raw->FsCode, quint8(4));
        QCOMPARE(raw->GetLabel(), QString());
        const VolumeRecord *ntfs = d->Next->Next->Next->Volume();
        QCOMPARE(ntfs->GetFsName(), QStringLiteral("NTFS"));
        // The volume starts at sector 10, yet 16 and 40 are expected: both positions count from
        // the start of the volume.
        QCOMPARE(ntfs->MftSector, qint64(16));
        QCOMPARE(ntfs->MftMirrSector, qint64(40));

        RaidSearch::AddVirtualRaidDrives(true);
        // With true as argument the disk is added without volumes, though three partitions are
        // still stored. It is both the second entry and the tail.
        QCOMPARE(gApp.DriveList->Next, gApp.DriveListTail);
        QCOMPARE(gApp.DriveListTail->Kind, quint8(DriveKindVirtualRaidDisk));
        FreeGlobalDriveList();
        RaidSearch::AddVirtualRaidDrives(true);
        // In an empty list there is no id to continue from, so the disk gets 0.
        QCOMPARE(gApp.DriveList->Id, quint16(0));
        FreeGlobalDriveList();
    }

    // The worker: one progress step per candidate, the results and the
    // outcome through queued signals; a stop during the sweep ends it
    // before the next candidate.
    void worker_data()
    {
        QTest::addColumn<bool>("stop");
        QTest::newRow("to the end") << false;
        QTest::newRow("stopped after the first candidate") << true;
    }
    void worker()
    {
        QFETCH(bool, stop);
        QStringList members;
        for (int m = 0; m < 3; ++m)
            members << Path(QStringLiteral("search_raid/raid5_n3_o0_m%1.img").arg(m));
        QVERIFY(BuildSweep(5, 1, members, {32, 64}, {1, 2}));
        const qint64 count = gApp.RaidCandidates.Count();
        // Six member orders, two block sizes and two codes. The progress checks below are derived
        // from this number.
        QCOMPARE(count, qint64(24));
        RaidSearchWorker worker;
        // A spy is connected directly and records in the thread that emits, so its entries are
        // there without an event loop in this test. They are read after wait() has returned, when
        // the worker no longer adds to them.
        QSignalSpy range(&worker, &RaidSearchWorker::ProgressRangeChanged);
        QSignalSpy progress(&worker, &RaidSearchWorker::ProgressChanged);
        QSignalSpy results(&worker, &RaidSearchWorker::ResultsReady);
        QSignalSpy finished(&worker, &RaidSearchWorker::SearchFinished);
        // The direct connection is what makes the stop exact: the lambda runs in the worker's
        // thread within the emit, before the next candidate starts. A queued call would wait for
        // this thread, which is blocked in wait() until the search is over.
        if (stop)
            connect(&worker, &RaidSearchWorker::ProgressChanged, &worker,
                    [&worker](qint64 value) {
                        if (value == 1)
                            worker.RequestStop();
                    },
                    Qt::DirectConnection);
        QVERIFY(worker.StartSearch(RaidSearchSweep));
        QVERIFY(worker.wait(60000));
        QCOMPARE(finished.count(), 1);
        QCOMPARE(range.count(), 1);
        QCOMPARE(range.at(0).at(0).toLongLong(), count);
        QList<qint64> steps;
        for (const QList<QVariant> &s : progress)
            steps << s.at(0).toLongLong();
        // Progress starts with a 0 before the first candidate, so 24 candidates give 25 values
        // from 0 to 24. Stopped at 1, the sweep has sent 0 and 1 and nothing more.
        QCOMPARE(steps.size(), stop ? 2 : int(count) + 1);
        for (int i = 0; i < steps.size(); ++i)
            QCOMPARE(steps[i], qint64(i));
        const RaidSearchOutcome o = finished.at(0).at(0).value<RaidSearchOutcome>();
        QCOMPARE(o.Stopped, stop);
        QCOMPARE(o.Kind, RaidSearchOutcomeKind::Results); // the first candidate is the true layout
        QCOMPARE(results.count(), 1);
        const RaidResultList shown = results.at(0).at(0).value<RaidResultList>();
        QCOMPARE(shown.size(), gApp.RaidResults.size());
        // The stopped sweep shows the one row it had found, so a stop keeps what was scored before
        // it. In the other case this line adds nothing to the comparison above.
        QCOMPARE(shown.size(), stop ? size_t(1) : size_t(gApp.RaidResults.size()));
        QCOMPARE(shown.front().Percentage, 100);
    }
};

// Nothing here uses widgets, so a QCoreApplication is enough and the test runs without a display.
QTEST_GUILESS_MAIN(TestRaidSearch)
#include "tst_raid_search.moc"
