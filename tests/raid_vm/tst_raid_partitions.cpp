// The partition readers of the virtual RAID disk. make_raid_source.sh's MBR
// disk (FAT32, NTFS, an extended partition with exFAT and FAT16) and its GPT
// twin, striped by make_raid.py into RAID 0, RAID 5 in the four parity
// orders and RAID 6 sets, are read back through the RAID state the build
// engine makes: the virtual disk's first 8 MiB equal the source's (sha256),
// both readers list exactly the starts, lengths and types mmls prints for
// the source, and so does list_drives --raid. Tables made in memory show
// where strict and lenient differ and that damaged chains and GPT headers
// end with a defined list.
#include "FakePlatform.h"
#include "ProgramOutput.h"
#include "TestPaths.h"
#include "VolumeSystemOracles.h"
#include "core/GlobalApp.h"
#include "disk/VirtualRaid.h"
#include "raid_vm/raid_engine/RaidBuildEngine.h"
#include "raid_vm/raid_engine/RaidPartitionReader.h"
#include "raid_vm/raid_engine/RaidSearch.h"
#include "imaging/engine/ThreadForSearchVolume.h"
#include "disk/DriveList.h"
#include "disk/DriveRecords.h"
#include "SignalFromThread.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <cstring>

namespace {

constexpr int kSector = 512;

// A disk in memory for the readers; reads past its end fail.
RaidPartitionReader MemoryReader(const QByteArray &disk, int *reads = nullptr)
{
    return RaidPartitionReader(
        [disk, reads](qint64 sector, qint64 bytes, QByteArray &block) {
            if (reads)
                ++*reads;
            if (sector < 0 || sector * kSector + bytes > disk.size())
                return false;
            block = disk.mid(int(sector * kSector), int(bytes));
            return true;
        },
        0);
}

// Little-endian values written in place, through QByteArray::replace (the
// compiler loses track of a pointer into the array's data).
template <typename T>
void Put(QByteArray &disk, int offset, T value)
{
    char bytes[sizeof(T)];
    qToLittleEndian<T>(value, bytes);
    disk.replace(offset, int(sizeof(T)), bytes, int(sizeof(T)));
}

void PutEntry(QByteArray &disk, qint64 table, int slot, quint8 type, quint32 start, quint32 count)
{
    const int e = int(table * kSector) + 446 + 16 * slot;
    disk[e + 4] = char(type);
    Put<quint32>(disk, e + 8, start);
    Put<quint32>(disk, e + 12, count);
}

void Sign(QByteArray &disk, qint64 sector)
{
    disk[int(sector * kSector + 510)] = char(0x55);
    disk[int(sector * kSector + 511)] = char(0xAA);
}

// "start+count:type" of every record listed.
QString Listed()
{
    QStringList parts;
    for (const RaidPartitionRecord &r : gApp.RaidPartitions)
        parts << QStringLiteral("%1+%2:%3").arg(r.Start).arg(r.Size).arg(r.TypeCode, 0, 16);
    return parts.join(' ');
}

QString Sha256(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

} // namespace

class TestRaidPartitions : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    fakes::FakeDiskEnumerator m_disks;

    QString Path(const QString &name) const { return m_dir.filePath(name); }

    // The sets of one make_raid.py folder, as rows.
    void AddSets(const QString &folder, const QString &source)
    {
        QFile f(Path(folder + QStringLiteral("/raid.json")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QJsonObject manifest = QJsonDocument::fromJson(f.readAll()).object();
        for (const QJsonValue &v : manifest.value(QStringLiteral("sets")).toArray()) {
            const QJsonObject s = v.toObject();
            QStringList files;
            for (const QJsonValue &m : s.value(QStringLiteral("member_files")).toArray())
                files << Path(folder + QLatin1Char('/') + m.toString());
            for (bool strict : {true, false})
                QTest::newRow(qPrintable(QStringLiteral("%1 %2 %3").arg(folder, s.value("name").toString(),
                                                                         strict ? "strict" : "lenient")))
                    << Path(source) << s.value("level").toInt()
                    << s.value("order").toInt() << s.value("delay").toInt() << s.value("block_kb").toInt() << files
                    << strict;
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QProcess p;
        p.start(QStringLiteral("bash"), {FixtureScript(QStringLiteral("make_raid_source.sh")), m_dir.path()});
        QVERIFY(p.waitForFinished(-1));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
        platform::SetDisks(&m_disks);
    }
    void cleanupTestCase() { platform::SetDisks(nullptr); }
    void cleanup()
    {
        gApp.VirtualRaidMode = 0;
        gApp.RaidPartitions.clear();
        gApp.RaidLayout.clear();
        gApp.RaidStripeBytes = 0;
        gApp.RaidStripeSectors = 0;
        ReleaseRaidMembers();
        m_disks.nodes.clear();
    }

    // The striped sets through the engine's state and the dispatcher.
    void stripedSets_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("order");
        QTest::addColumn<int>("delay");
        QTest::addColumn<int>("blockKb");
        QTest::addColumn<QStringList>("members");
        QTest::addColumn<bool>("strict");
        AddSets(QStringLiteral("mbr_raid"), QStringLiteral("mbr.img"));
        AddSets(QStringLiteral("gpt_raid"), QStringLiteral("gpt.img"));
    }
    void stripedSets()
    {
        QFETCH(QString, source);
        QFETCH(int, level);
        QFETCH(int, order);
        QFETCH(int, delay);
        QFETCH(int, blockKb);
        QFETCH(QStringList, members);
        QFETCH(bool, strict);

        RaidBuildChoices c = RaidBuildChoices::Defaults();
        c.Level = level;
        c.DelayText = QString::number(delay);
        for (int m = 0; m < members.size(); ++m) {
            m_disks.nodes.insert(m, members[m]);
            c.Members.push_back(RaidBuildChoices::DiskRow(m, QFileInfo(members[m]).size() / kSector));
        }
        for (RaidChoiceEntry &e : c.BlockSizes)
            e.Checked = e.Text == RaidBlockSizeText(blockKb);
        for (int i = 0; i < int(c.ParityOrders.size()); ++i)
            c.ParityOrders[size_t(i)].Checked = i == order;
        RaidBuildEngine engine;
        QVERIFY(engine.BuildRaid(c, nullptr));
        gApp.VirtualRaidMode = 1;

        // The layout the engine built is the one the members were striped
        // by (md's layouts for RAID 5): the virtual disk's first 8 MiB, some
        // hundred stripe units, are the source's.
        QFile f(source);
        QVERIFY(f.open(QIODevice::ReadOnly));
        if (strict) {
            const qint64 head = 8 << 20;
            QByteArray disk(int(head), '\0');
            QVERIFY(RaidRead(0, disk.data(), head));
            QCOMPARE(Sha256(disk), Sha256(f.read(head)));
        }

        RaidPartitionReader reader;
        QVERIFY(reader.ReadDisk(strict));
        const bool gpt = source.endsWith(QLatin1String("gpt.img"));
        QCOMPARE(reader.GptFound(), gpt);
        QStringList expected;
        static const QRegularExpression typeCode(QStringLiteral("\\(0x([0-9a-f]{2})\\)$"));
        // The GPT volumes' kinds come from their boot sectors: FAT32 with 32
        // reserved sectors, NTFS, exFAT, FAT16 with fewer.
        const QStringList gptKinds{"b", "7", "7", "e"};
        int index = 0;
        for (const MmlsRow &row : Mmls(source)) {
            // A GPT entry whose last LBA is its first is no partition.
            if (!row.partition || (gpt && row.length == 1))
                continue;
            const QString type = gpt ? gptKinds.value(index++) : typeCode.match(row.description).captured(1);
            expected << QStringLiteral("%1+%2:%3").arg(row.start).arg(row.length).arg(type.toInt(nullptr, 16), 0, 16);
        }
        QCOMPARE(expected.size(), 4);
        QCOMPARE(Listed(), expected.join(' '));

        for (const RaidPartitionRecord &r : gApp.RaidPartitions) {
            QVERIFY(f.seek(r.Start * kSector));
            QCOMPARE(QByteArray(reinterpret_cast<const char *>(r.BootSector), kSector), f.read(kSector));
            QCOMPARE(r.VolumeIndex, 0);
        }
    }

    // The lost-partition search on the virtual RAID disk (kind 16), as the
    // search page runs it: a RAID 5 of three members striped from the MBR
    // disk whose table sgdisk --zap-all wiped (mmls then finds nothing)
    // gives back the partitions mmls listed before the wipe.
    void lostPartitionSearch()
    {
        const QString wiped = Path(QStringLiteral("wiped.img"));
        QFile::remove(wiped);
        QVERIFY(QFile::copy(Path(QStringLiteral("mbr.img")), wiped));
        QFile::setPermissions(wiped, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        int code = -1;
        RunProgram(QStringLiteral("sgdisk"), {QStringLiteral("--zap-all"), wiped}, &code);
        QCOMPARE(code, 0);
        for (const MmlsRow &row : Mmls(wiped))
            QVERIFY2(!row.partition, "the wiped disk still has a table");
        const QString sets = Path(QStringLiteral("wiped_raid"));
        QProcess make;
        make.start(QStringLiteral("python3"), {FixtureScript(QStringLiteral("make_raid.py")), sets, QStringLiteral("--source"),
                                               wiped, QStringLiteral("--only"), QStringLiteral("raid5_n3_o0")});
        QVERIFY(make.waitForFinished(300000));
        QVERIFY2(make.exitCode() == 0, make.readAllStandardError().constData());

        RaidBuildChoices c = RaidBuildChoices::Defaults();
        c.Level = 5;
        c.DelayText = QStringLiteral("1");
        for (int m = 0; m < 3; ++m) {
            const QString member = sets + QStringLiteral("/raid5_n3_o0_m%1.img").arg(m);
            m_disks.nodes.insert(m, member);
            c.Members.push_back(RaidBuildChoices::DiskRow(m, QFileInfo(member).size() / kSector));
        }
        for (RaidChoiceEntry &e : c.BlockSizes)
            e.Checked = e.Text == RaidBlockSizeText(32);
        for (int i = 0; i < int(c.ParityOrders.size()); ++i)
            c.ParityOrders[size_t(i)].Checked = i == 0;
        RaidBuildEngine engine;
        QVERIFY(engine.BuildRaid(c, nullptr));
        gApp.VirtualRaidMode = 1;
        FreeGlobalDriveList();
        // As the RAID page's "create the RAID disk" makes it.
        ComputeVirtualRaidSize();
        QVERIFY(gApp.RaidVirtualSectors >= QFileInfo(wiped).size() / kSector);
        RaidSearch::AddVirtualRaidDrives(true);
        Drive *raid = nullptr;
        for (Drive *d = gApp.DriveList; d && !raid; d = d->Next)
            if (d->Kind == DriveKindVirtualRaidDisk)
                raid = d;
        QVERIFY(raid);
        gApp.SelectedDrive = raid;

        ThreadForSearchVolume search;
        QString failure;
        connect(&search, &ThreadForSearchVolume::SearchFailed, this, [&failure](const QString &why) { failure = why; });
        QSignalSpy done(&search, &QThread::finished);
        search.StartVolumeSearch(0, false);
        QVERIFY(SeenFromThread(done, 600000));
        QCoreApplication::processEvents();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));

        QStringList found;
        for (const Drive *d = gApp.DriveList; d; d = d->Next)
            if (d->Kind == DriveKindFoundPartition && d->Volume())
                found << QStringLiteral("%1 %2").arg(d->Volume()->StartSector).arg(d->Volume()->GetFsName());
        QStringList expected;
        const QStringList names{"FAT32", "NTFS", "exFAT", "FAT16"};
        int n = 0;
        for (const MmlsRow &row : Mmls(Path(QStringLiteral("mbr.img"))))
            if (row.partition)
                expected << QStringLiteral("%1 %2").arg(row.start).arg(names.value(n++));
        QCOMPARE(expected.size(), 4);
        found.sort();
        expected.sort();
        QCOMPARE(found, expected);
        gApp.SelectedDrive = nullptr;
        FreeGlobalDriveList();
    }

    // list_drives --raid prints what both readers list, here for the RAID 5
    // set with its middle member gone (rebuilt from parity): the starts,
    // lengths and types mmls prints for the source.
    void listDrives()
    {
        const QString listDrives = qEnvironmentVariable("SX_LIST_DRIVES");
        if (listDrives.isEmpty())
            QSKIP("the developer tools are not built");
        const QStringList args{"--raid", "5,32,1,1", "--member", Path("mbr_raid/raid5_n3_o1_m0.img"), "--member",
                               "missing", "--member", Path("mbr_raid/raid5_n3_o1_m2.img")};
        int code = -1;
        const QStringList lines = RunProgram(listDrives, args, &code).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(code, 0);
        static const QRegularExpression typeCode(QStringLiteral("\\(0x([0-9a-f]{2})\\)$"));
        QStringList want;
        for (const MmlsRow &row : Mmls(Path(QStringLiteral("mbr.img"))))
            if (row.partition)
                want << QStringLiteral("%1\t%2\t%3")
                            .arg(row.start)
                            .arg(row.length)
                            .arg(typeCode.match(row.description).captured(1).toInt(nullptr, 16), 0, 16);
        QCOMPARE(want.size(), 4);
        for (const char *reader : {"strict", "lenient"}) {
            QStringList listed;
            for (const QString &line : lines)
                if (line.startsWith(QStringLiteral("raid-partition\t%1\t").arg(reader)))
                    listed << line.section('\t', 2);
            QCOMPARE(listed, want);
        }
    }

    // Where the strict and the lenient reader part, on tables made in memory.
    void strictAndLenient_data()
    {
        QTest::addColumn<QByteArray>("disk");
        QTest::addColumn<bool>("strictResult");
        QTest::addColumn<QString>("strictList");
        QTest::addColumn<QString>("lenientList");

        QByteArray plain(64 * kSector, '\0');
        PutEntry(plain, 0, 0, 0x07, 8, 16);
        PutEntry(plain, 0, 1, 0x0C, 24, 8);
        Sign(plain, 0);
        Sign(plain, 8);
        Sign(plain, 24);
        QTest::newRow("signed table and boot sectors") << plain << true << "8+16:7 24+8:c" << "8+16:7 24+8:c";

        QByteArray unsignedTable = plain;
        unsignedTable[510] = 0;
        QTest::newRow("table without 55 AA") << unsignedTable << true << "" << "8+16:7 24+8:c";

        QByteArray linux = plain;
        PutEntry(linux, 0, 0, 0x83, 8, 16);
        QTest::newRow("type 0x83 first") << linux << true << "" << "8+16:83 24+8:c";

        QByteArray badBoot = plain;
        badBoot[24 * kSector + 511] = 0;
        QTest::newRow("boot sector without 55 AA") << badBoot << false << "8+16:7" << "8+16:7 24+8:c";

        QByteArray beyond = plain;
        PutEntry(beyond, 0, 1, 0x0C, 4000, 8);
        QTest::newRow("boot sector past the disk's end") << beyond << false << "8+16:7" << "8+16:7 4000+8:c";

        QByteArray zero(8 * kSector, '\0');
        QTest::newRow("zero sector 0") << zero << true << "" << "";

        // The primary table links to 10; 10 holds a logical partition and
        // links to 20 (base + 10); 20 holds one more, placed by its table.
        QByteArray chain(64 * kSector, '\0');
        PutEntry(chain, 0, 0, 0x07, 2, 6);
        PutEntry(chain, 0, 1, 0x05, 10, 40);
        PutEntry(chain, 10, 0, 0x0B, 2, 4);
        PutEntry(chain, 10, 1, 0x05, 10, 20);
        PutEntry(chain, 20, 0, 0x06, 3, 5);
        for (int s : {0, 2, 10, 12, 20, 23})
            Sign(chain, s);
        QTest::newRow("extended chain") << chain << true << "2+6:7 12+4:b 23+5:6" << "2+6:7 12+4:b 23+5:6";

        // Links that loop: to the table itself and back to the first one.
        QByteArray loop = chain;
        PutEntry(loop, 20, 1, 0x05, 10, 20);
        PutEntry(loop, 20, 2, 0x0F, 0, 20);
        QTest::newRow("links to itself and back") << loop << true << "2+6:7 12+4:b 23+5:6" << "2+6:7 12+4:b 23+5:6";
    }
    void strictAndLenient()
    {
        QFETCH(QByteArray, disk);
        QFETCH(bool, strictResult);
        QFETCH(QString, strictList);
        QFETCH(QString, lenientList);
        RaidPartitionReader reader = MemoryReader(disk);
        QCOMPARE(reader.ReadDisk(true), strictResult);
        QCOMPARE(Listed(), strictList);
        QVERIFY(reader.ReadDisk(false));
        QCOMPARE(Listed(), lenientList);
        QVERIFY(!reader.GptFound());
    }

    // A chain of extended tables that never ends stops after 128 tables.
    void longChain()
    {
        QByteArray disk(400 * kSector, '\0');
        PutEntry(disk, 0, 0, 0x05, 1, 300);
        for (int t = 1; t < 300; ++t) {
            PutEntry(disk, t, 0, 0x05, quint32(t), 1); // base 1 + t: the next sector
            Sign(disk, t);
        }
        Sign(disk, 0);
        int reads = 0;
        RaidPartitionReader reader = MemoryReader(disk, &reads);
        QVERIFY(reader.ReadDisk(true));
        QVERIFY(gApp.RaidPartitions.empty());
        QCOMPARE(reads, kMaxRaidPartitionTables);
        QCOMPARE(reader.ExtendedBase(), qint64(1));
    }

    // GPT headers that announce too much, too little or nonsense. The
    // array holds 40..47 and 50..57, an entry whose last LBA is its first,
    // one whose last is below its first and one beyond 63 bits.
    void gptHeaders_data()
    {
        QTest::addColumn<quint32>("count");
        QTest::addColumn<quint32>("entrySize");
        QTest::addColumn<quint64>("arrayStart");
        QTest::addColumn<QString>("listed");
        QTest::newRow("128 entries, two used") << 128u << 128u << quint64(2) << "40+8:0 50+8:0";
        QTest::newRow("2^32 - 1 entries of 65536 bytes") << 0xFFFFFFFFu << 65536u << quint64(2) << "";
        QTest::newRow("entries of 64 bytes") << 128u << 64u << quint64(2) << "";
        QTest::newRow("array past the disk's end") << 128u << 128u << quint64(60) << "";
        QTest::newRow("array start beyond 63 bits") << 4u << 128u << ~quint64(0) << "";
        QTest::newRow("no entries") << 0u << 128u << quint64(2) << "";
    }
    void gptHeaders()
    {
        QFETCH(quint32, count);
        QFETCH(quint32, entrySize);
        QFETCH(quint64, arrayStart);
        QFETCH(QString, listed);
        QByteArray disk(64 * kSector, '\0');
        PutEntry(disk, 0, 0, 0xEE, 1, 63);
        Sign(disk, 0);
        disk.replace(kSector, 8, "EFI PART", 8);
        Put<quint64>(disk, kSector + 72, arrayStart);
        Put<quint32>(disk, kSector + 80, count);
        Put<quint32>(disk, kSector + 84, entrySize);
        const auto entry = [&](int i, quint64 first, quint64 last) {
            Put<quint64>(disk, 2 * kSector + i * 128 + 32, first);
            Put<quint64>(disk, 2 * kSector + i * 128 + 40, last);
        };
        entry(0, 40, 47);
        entry(1, 48, 48);
        entry(2, 60, 10);
        entry(3, 0x7FFFFFFFFFFFFFF0ULL, ~quint64(0));
        entry(4, 50, 57);
        RaidPartitionReader reader = MemoryReader(disk);
        QVERIFY(reader.ReadDisk(true));
        QVERIFY(reader.GptFound());
        QCOMPARE(Listed(), listed);
        QVERIFY(reader.ReadDisk(false));
        QCOMPARE(Listed(), listed);
    }

    // The kind of a GPT volume from its boot sector.
    void gptKinds_data()
    {
        QTest::addColumn<QByteArray>("oem");
        QTest::addColumn<int>("reserved");
        QTest::addColumn<QByteArray>("fatText"); // at 82 (FAT32) or 54
        QTest::addColumn<int>("kind");
        QTest::newRow("NTFS") << QByteArray("NTFS    ") << 0 << QByteArray() << 7;
        QTest::newRow("exFAT") << QByteArray("EXFAT   ") << 0 << QByteArray() << 7;
        QTest::newRow("MSDOS, 32 reserved") << QByteArray("MSDOS5.0") << 32 << QByteArray() << 11;
        QTest::newRow("MSWIN, 4 reserved") << QByteArray("MSWIN4.1") << 4 << QByteArray() << 14;
        QTest::newRow("mkfs.fat FAT32") << QByteArray("mkfs.fat") << 32 << QByteArray("82FAT32   ") << 11;
        QTest::newRow("mkfs.fat FAT16") << QByteArray("mkfs.fat") << 1 << QByteArray("54FAT16   ") << 14;
        QTest::newRow("anything else") << QByteArray("mkfs.fat") << 1 << QByteArray() << 0;
    }
    void gptKinds()
    {
        QFETCH(QByteArray, oem);
        QFETCH(int, reserved);
        QFETCH(QByteArray, fatText);
        QFETCH(int, kind);
        quint8 boot[kSector] = {};
        std::memcpy(boot + 3, oem.constData(), 8);
        qToLittleEndian<qint16>(qint16(reserved), boot + 0x0E);
        boot[16] = 2;
        boot[510] = 0x55;
        boot[511] = 0xAA;
        if (!fatText.isEmpty()) {
            // The rest of the BPB mkfs.fat writes: 512-byte sectors, 8 per
            // cluster, 4096 sectors, a FAT of one sector (FAT32: in the
            // 32-bit field), 512 root entries on FAT16.
            const bool fat32 = fatText.startsWith("82");
            std::memcpy(boot + fatText.left(2).toInt(), fatText.constData() + 2, 8);
            qToLittleEndian<quint16>(512, boot + 11);
            boot[13] = 8;
            qToLittleEndian<quint16>(fat32 ? 0 : 512, boot + 17);
            qToLittleEndian<quint16>(4096, boot + 19);
            boot[21] = 0xF8;
            if (fat32)
                qToLittleEndian<quint32>(1, boot + 36);
            else
                qToLittleEndian<quint16>(1, boot + 22);
        }
        QCOMPARE(int(RaidPartitionReader::GptPartitionKind(boot)), kind);
    }

    // A member that cannot be opened: sector 0 of the virtual disk cannot
    // be read and the walk lists nothing.
    void unopenedMember()
    {
        RaidBuildChoices c = RaidBuildChoices::Defaults();
        c.Level = 0;
        c.Members = {RaidBuildChoices::DiskRow(0, 1000), RaidBuildChoices::DiskRow(1, 1000)};
        m_disks.nodes.insert(0, Path(QStringLiteral("absent.img")));
        m_disks.nodes.insert(1, Path(QStringLiteral("mbr.img")));
        RaidBuildEngine engine;
        QVERIFY(engine.BuildRaid(c, nullptr));
        gApp.VirtualRaidMode = 1;
        gApp.RaidPartitions.push_back({});
        RaidPartitionReader reader;
        // 1 KB blocks: sector 0 lies on the absent member.
        QVERIFY(!reader.ReadDisk(true));
        QVERIFY(gApp.RaidPartitions.empty());
        QVERIFY(!reader.ReadDisk(false));
    }
};

QTEST_GUILESS_MAIN(TestRaidPartitions)
#include "tst_raid_partitions.moc"
