// The NTFS deep scan on hand-built volumes, for the cases real tools do not
// make: the cluster-size vote, which records become entries, records at the
// end of an 8 MiB chunk, 1024-byte records two or four to a sector, the ids
// of missing parents, and the stops of the scan.
#include "core/GlobalApp.h"
#include "fs/common/MemoryLoad.h"
#include "fs/ntfs/NTFileSys.h"
#include "model/FoundModel.h"

#include "NtfsScanRun.h"
#include "NtfsSynthVolume.h"
#include "ScanCategories.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

SynthRecord File(quint32 number, quint32 parent, const QString &name, quint64 size = 10, quint16 flags = 1)
{
    SynthRecord r;
    r.number = number;
    r.parent = parent;
    r.name = name;
    r.size = size;
    r.flags = flags;
    r.created = 132000000000000000ull + number;
    r.modified = 132100000000000000ull + number;
    return r;
}

SynthRecord Folder(quint32 number, quint32 parent, const QString &name, quint16 flags = 3)
{
    SynthRecord r = File(number, parent, name, 0, flags);
    return r;
}

// A live file with one run of `clusters` and the allocated size of
// `sectorsPerCluster` sectors a cluster.
SynthRecord Voter(quint32 number, quint32 clusters, quint32 sectorsPerCluster)
{
    SynthRecord r = File(number, 5, QStringLiteral("v%1.bin").arg(number));
    r.runs = SynthNtfsVolume::Run(clusters, 1000 + number);
    r.allocated = quint64(clusters) * sectorsPerCluster * 512;
    r.size = r.allocated;
    return r;
}

// One record for the kept table and its name.
struct KeptRecord
{
    MftRecordEntry entry;
    QString name;
};
using KeptRecords = QVector<KeptRecord>;

KeptRecord Kept(quint32 record, quint32 parent, quint64 sector, quint64 created, quint64 modified, quint64 size,
                const QString &name)
{
    KeptRecord k;
    k.entry.record = record;
    k.entry.parent = parent;
    k.entry.sector = sector;
    k.entry.slotOffset = quint16((record % 4) * 1024);
    k.entry.isFile = size ? 1 : 0;
    k.entry.createdHigh = quint32(created >> 32);
    k.entry.createdLow = quint32(created);
    k.entry.modifiedHigh = quint32(modified >> 32);
    k.entry.modifiedLow = quint32(modified);
    k.entry.size = size;
    k.entry.flags = quint8(record);
    k.entry.dataAttributeOffset = 0x98;
    k.entry.runListOffset = 0xD8;
    k.name = name;
    return k;
}

QString EntryText(const MftRecordEntry &t)
{
    return QStringLiteral("%1 %2 %3 %4 %5 %6:%7 %8:%9 %10 %11 %12 %13 %14")
        .arg(t.record)
        .arg(t.parent)
        .arg(t.sector)
        .arg(t.slotOffset)
        .arg(t.isFile)
        .arg(t.createdHigh)
        .arg(t.createdLow)
        .arg(t.modifiedHigh)
        .arg(t.modifiedLow)
        .arg(t.size)
        .arg(t.flags)
        .arg(t.system)
        .arg(t.dataAttributeOffset)
        .arg(t.runListOffset);
}

} // namespace

Q_DECLARE_METATYPE(KeptRecords)

class TstNtfsDeepRecords : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void clusterSizeVote_data();
    void clusterSizeVote();
    void recordsListed();
    void recordsAtChunkEnds();
    void recordsSeveralToASector_data();
    void recordsSeveralToASector();
    void missingParentKeepsItsOwnId();
    void recordTableEntries();
    void recordTableKeepsEveryField_data();
    void recordTableKeepsEveryField();
    void stops_data();
    void stops();

private:
    QString Image(const SynthNtfsVolume &volume, const std::vector<SynthRecord> &records);
    QTemporaryDir m_dir;
};

void TstNtfsDeepRecords::init()
{
    QVERIFY(m_dir.isValid());
    ClearFoundModel();
    ChooseEveryCategory();
}

void TstNtfsDeepRecords::cleanup()
{
    ClearFoundModel();
    DeleteNtfsReader();
    FreeDrive(gApp.SelectedDrive);
    gApp.SelectedDrive = nullptr;
    SetMemoryLoadHook({});
    gApp.LowMemoryWarningEnabled = 0;
}

QString TstNtfsDeepRecords::Image(const SynthNtfsVolume &volume, const std::vector<SynthRecord> &records)
{
    const QString path = m_dir.filePath(QStringLiteral("synth.img"));
    return volume.Write(path, records) ? path : QString();
}

void TstNtfsDeepRecords::clusterSizeVote_data()
{
    QTest::addColumn<QList<int>>("votes"); // sectors per cluster of each record, in $MFT order
    QTest::addColumn<int>("megabytes");
    QTest::addColumn<int>("result");
    // The walk reaches the second quarter: decided by the votes.
    QTest::newRow("majority") << QList<int>{8, 4, 8} << 64 << 8;
    QTest::newRow("equal votes: the smaller size") << QList<int>{8, 8, 4, 4} << 64 << 4;
    // A small volume whose walk ends in its first quarter: the last fit.
    QTest::newRow("undecided: the last fit") << QList<int>{8, 8, 4} << 4 << 4;
    QTest::newRow("no record fits") << QList<int>{} << 64 << 0;
}

void TstNtfsDeepRecords::clusterSizeVote()
{
    QFETCH(QList<int>, votes);
    QFETCH(int, megabytes);
    QFETCH(int, result);
    SynthNtfsVolume volume;
    volume.bootSectors = false;
    volume.bytes = quint64(megabytes) << 20;
    volume.mftAllocated = 16 * 512 * 3; // record 0 does not vote
    std::vector<SynthRecord> records;
    for (int i = 0; i < votes.size(); ++i)
        records.push_back(Voter(quint32(20 + i), 3, quint32(votes[i])));
    // A record whose allocated size is no power-of-two multiple, and a
    // folder: neither votes.
    SynthRecord odd = Voter(40, 3, 1);
    odd.allocated = 3 * 512 * 3;
    records.push_back(odd);
    records.push_back(Folder(41, 5, QStringLiteral("dir")));
    const QString image = Image(volume, records);
    QVERIFY(!image.isEmpty());
    NTFileSys *reader = PrepareNtfsReader(image);
    QCOMPARE(int(reader->SearchCriticalInfo(32)), result);
}

// Which records become entries: records 3 to 14 never, record 0 only under
// another name than "$MFT", "." never, a folder record without a parent as
// a file; deleted ones marked; times and sizes from the record.
void TstNtfsDeepRecords::recordsListed()
{
    SynthNtfsVolume volume;
    std::vector<SynthRecord> records;
    records.push_back(Folder(5, 5, QStringLiteral(".")));
    for (quint32 n = 3; n <= 14; ++n)
        if (n != 5)
            records.push_back(File(n, 5, QStringLiteral("meta%1").arg(n)));
    records.push_back(File(1, 5, QStringLiteral("OwnMirr1")));
    records.push_back(File(2, 5, QStringLiteral("$LogFile")));
    records.push_back(File(20, 5, QStringLiteral("kept.txt"), 123));
    records.push_back(File(21, 5, QStringLiteral("gone.txt"), 7, 0));
    records.push_back(File(22, 5, QStringLiteral(".")));
    records.push_back(Folder(23, 5, QStringLiteral("docs")));
    records.push_back(File(24, 23, QStringLiteral("inner.doc"), 44));
    records.push_back(Folder(25, 23, QStringLiteral("old"), 2));
    records.push_back(File(26, 25, QStringLiteral("old.txt"), 5, 0));
    // A file below $Extend (record 11): the volume's own.
    records.push_back(File(27, 11, QStringLiteral("$Quota")));
    SynthRecord big = File(28, 5, QStringLiteral("big.bin"));
    big.runs = SynthNtfsVolume::Run(4, 100);
    big.size = 4 * 4096 - 100;
    records.push_back(big);
    // Its data size reads 0 (larger than the volume), its runs cover 4 GiB.
    SynthRecord tooBig = File(29, 5, QStringLiteral("beyond.bin"));
    tooBig.runs = SynthNtfsVolume::Run(0x100000, 100);
    tooBig.size = 1ull << 40;
    records.push_back(tooBig);
    records.push_back(File(30, 5, QStringLiteral("emptied.txt"), 0, 0));
    const QString image = Image(volume, records);
    QVERIFY(!image.isEmpty());
    NTFileSys *reader = ScanNtfsThroughThread(image, true);
    const Listing listed = ModelListing();
    const Listing expected{{"OwnMirr1", "0\t10"},        {"kept.txt", "0\t123"},
                           {"gone.txt", "1\t7"},         {"docs", "0\t-"},
                           {"docs/inner.doc", "0\t44"},  {"docs/old", "1\t-"},
                           {"docs/old/old.txt", "1\t5"}, {"big.bin", QStringLiteral("0\t%1").arg(4 * 4096 - 100)},
                           {"emptied.txt", "1\t0"}};
    QVERIFY2(listed == expected, qPrintable(ListingDifferences(listed, expected)));
    // Ids from 10, the sector and slot of each record; times from its
    // $STANDARD_INFORMATION.
    for (FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
        if (e->fsKind != FsNtfs || e->id == 5 || !e->name || QString::fromUtf16(e->name) != QLatin1String("kept.txt"))
            continue;
        QVERIFY(e->id >= 10);
        const NtfsRecordLocation *l = reader->LocationById.value(e->id, nullptr);
        QVERIFY(l);
        QCOMPARE(l->recordNumber, 20u);
        QCOMPARE(l->sector, quint64(4 * 8 + 20 * 2));
        QCOMPARE(e->location, l->sector);
        QCOMPARE((quint64(e->modifiedTimeHigh) << 32) | e->modifiedTimeLow, 132100000000000020ull);
        QCOMPARE((quint64(e->createdTimeHigh) << 32) | e->createdTimeLow, 132000000000000020ull);
    }
    // The journal pass finds every file record by its number, the volume's
    // own included; not one whose size cannot be on the volume.
    QVERIFY(!reader->LocationByRecord.values(2).isEmpty());
    QVERIFY(!reader->LocationByRecord.values(7).isEmpty());
    QVERIFY(reader->LocationByRecord.values(29).isEmpty());
    QVERIFY(reader->LocationByRecord.values(23).isEmpty()); // a folder
    // The deleted file of size 0 waits for the journal pass, under its id.
    QVERIFY(reader->EmptyDeletedHead);
    QCOMPARE(reader->EmptyDeletedHead->record, 30u);
    QVERIFY(!reader->EmptyDeletedHead->next);
    const NtfsRecordLocation *emptied = reader->LocationById.value(reader->EmptyDeletedHead->id, nullptr);
    QVERIFY(emptied && emptied->recordNumber == 30);
}

// The last record of an 8 MiB chunk and the first of the next are read like
// all others.
void TstNtfsDeepRecords::recordsAtChunkEnds()
{
    SynthNtfsVolume volume;
    volume.bytes = 24u << 20;
    volume.mftClusters = 2100; // 8400 records
    const QString image = Image(volume, {File(8191, 5, QStringLiteral("last.txt")), File(8192, 5, QStringLiteral("next.txt")),
                                         File(8399, 5, QStringLiteral("end.txt")), File(100, 5, QStringLiteral("mid.txt"))});
    QVERIFY(!image.isEmpty());
    ScanNtfsThroughThread(image, true);
    const Listing expected{{"last.txt", "0\t10"}, {"next.txt", "0\t10"}, {"end.txt", "0\t10"}, {"mid.txt", "0\t10"}};
    QCOMPARE(ModelListing(), expected);
}

void TstNtfsDeepRecords::recordsSeveralToASector_data()
{
    QTest::addColumn<int>("sectorBytes");
    QTest::addColumn<int>("mode");
    QTest::newRow("2048-byte sectors: two") << 2048 << 2;
    QTest::newRow("4096-byte sectors: four") << 4096 << 4;
}

// 1024-byte records two or four to a sector read (no mkntfs makes these):
// each is listed, its location the sector read and its slot.
void TstNtfsDeepRecords::recordsSeveralToASector()
{
    QFETCH(int, sectorBytes);
    QFETCH(int, mode);
    SynthNtfsVolume volume;
    volume.sectorBytes = quint32(sectorBytes);
    std::vector<SynthRecord> records{File(1, 5, QStringLiteral("$MFTMirr"))};
    for (quint32 n = 16; n < 24; ++n)
        records.push_back(File(n, 5, QStringLiteral("f%1.txt").arg(n), n));
    const QString image = Image(volume, records);
    QVERIFY(!image.isEmpty());
    NTFileSys *reader = ScanNtfsThroughThread(image, true, quint32(sectorBytes));
    QCOMPARE(int(reader->RecordsPerRead), mode);
    int listed = 0;
    ModelListing([&](FoundEntry *e, const QString &path) {
        const quint32 n = path.mid(1, 2).toUInt();
        QCOMPARE(e->size, quint64(n));
        const NtfsRecordLocation *l = reader->LocationById.value(e->id, nullptr);
        QVERIFY(l);
        QCOMPARE(l->recordNumber, n);
        const quint32 perCluster = 4096 / quint32(sectorBytes);
        QCOMPARE(l->sector, 4 * perCluster + n / quint32(mode));
        QCOMPARE(int(l->slotOffset), int(n % quint32(mode)) * 1024);
        QCOMPARE(int(e->recordSlot), int(n % quint32(mode)));
        ++listed;
    });
    QCOMPARE(listed, 8);
}

// A folder whose parent record is gone goes under "Lost Folders/Folder
// <record>" even when a listed folder's deep-scan id equals that record.
void TstNtfsDeepRecords::missingParentKeepsItsOwnId()
{
    SynthNtfsVolume volume;
    std::vector<SynthRecord> records;
    // Ids are handed out from 10 in $MFT order to FILE records: record 0
    // takes 10, records 16 to 29 and 31 to 35 take 11 to 29, record 36 id 30.
    // Record 30 is gone.
    for (quint32 n = 16; n <= 35; ++n)
        if (n != 30)
            records.push_back(File(n, 5, QStringLiteral("f%1").arg(n)));
    records.push_back(Folder(36, 5, QStringLiteral("thirty")));
    records.push_back(Folder(40, 30, QStringLiteral("orphan")));
    records.push_back(File(41, 40, QStringLiteral("child.txt")));
    records.push_back(File(42, 30, QStringLiteral("loose.txt")));
    const QString image = Image(volume, records);
    QVERIFY(!image.isEmpty());
    NTFileSys *reader = ScanNtfsThroughThread(image, true);
    const NtfsRecordLocation *thirty = nullptr;
    for (const NtfsRecordLocation *l : qAsConst(reader->LocationById))
        if (l->recordNumber == 36)
            thirty = l;
    QVERIFY(thirty);
    QCOMPARE(thirty->id, 30u);
    const Listing listed = ModelListing();
    QCOMPARE(listed.value(QStringLiteral("thirty")), QStringLiteral("0\t-"));
    QVERIFY(!listed.contains(QStringLiteral("thirty/orphan")));
    QCOMPARE(listed.value(QStringLiteral("Lost Folders/Folder 30/orphan/child.txt")), QStringLiteral("0\t10"));
    QCOMPARE(listed.value(QStringLiteral("Lost Folders/Folder 30/loose.txt")), QStringLiteral("0\t10"));
}

// The records a quick scan kept: names of 1 to 259 units are kept, longer
// or empty ones give the decimal id; entries without a parent take an id
// and are dropped; "$MFT" under the root is the volume's own.
void TstNtfsDeepRecords::recordTableEntries()
{
    SynthNtfsVolume volume;
    const QString image = Image(volume, {});
    QVERIFY(!image.isEmpty());
    NTFileSys *reader = PrepareNtfsReader(image);
    QCOMPARE(reader->ReadBootSector(), 1);
    QCOMPARE(reader->LoadMftRunList(), 1);
    auto add = [reader](quint32 record, quint32 parent, const QString &name, bool file) {
        MftRecordEntry t;
        t.record = record;
        t.parent = parent;
        t.isFile = file ? 1 : 0;
        t.sector = 32 + record * 2;
        t.size = file ? 9 : 0;
        reader->MftRecordTable.Append(t, name.toStdU16String());
    };
    add(0, 5, QStringLiteral("$MFT"), true);           // id 10, not listed
    add(30, 0, QStringLiteral("noparent.txt"), true);  // id 11, dropped
    add(31, 5, QString(300, QLatin1Char('x')), true);  // id 12
    add(32, 5, QStringLiteral("dir"), false);          // id 13
    add(33, 32, QString(), true);                      // id 14
    add(34, 32, QStringLiteral("named.txt"), true);    // id 15
    reader->ProcessMftRecordTable();
    QVERIFY(reader->MftRecordTable.empty());
    QCOMPARE(reader->LocationById.size(), 5); // every id but the dropped one
    reader->FinishScan(true);
    const Listing expected{{"12", "0\t9"}, {"dir", "0\t-"}, {"dir/14", "0\t9"}, {"dir/named.txt", "0\t9"}};
    QCOMPARE(ModelListing(), expected);
}

void TstNtfsDeepRecords::recordTableKeepsEveryField_data()
{
    QTest::addColumn<KeptRecords>("records");
    const quint64 t0 = 133000000000000000ull;
    KeptRecords neighbours;
    for (quint32 n = 16; n < 400; ++n)
        neighbours.push_back(Kept(n, 5 + n / 50, 32 + n / 4 * 8, t0 + n * 13, t0 + n * 13 + (n % 3), n * 7,
                                  QStringLiteral("file%1.jpg").arg(n)));
    QTest::newRow("neighbouring records") << neighbours;

    // Every field at its ends, and steps backwards between records (a
    // parent later in the $MFT, an $MFT run before the one read last).
    KeptRecord top = Kept(0xFFFFFFFFu, 0xFFFFFFFFu, ~quint64(0), ~quint64(0), 0, ~quint64(0), QStringLiteral("a"));
    top.entry.slotOffset = 0xFFFF;
    top.entry.isFile = 0xFFFFFFFFu;
    top.entry.flags = 0xFF;
    top.entry.system = 0xFF;
    top.entry.dataAttributeOffset = 0xFFFF;
    top.entry.runListOffset = 0xFFFF;
    KeptRecord bottom = Kept(0, 0, 0, 0, ~quint64(0), 0, QString());
    bottom.entry.dataAttributeOffset = 0;
    bottom.entry.runListOffset = 0;
    QTest::newRow("extreme values and steps back")
        << KeptRecords{Kept(9000, 700, 1u << 30, t0, t0 - 1, 5, QStringLiteral("later.txt")), top, bottom, top,
                       Kept(20, 9000, 40, t0 - 5000000, t0, 0, QStringLiteral("dir"))};

    // Names: empty, the last one-byte unit, units above it, a surrogate
    // pair, and lengths about the 259 units the deep scan takes.
    KeptRecords names;
    const QStringList texts{QString(), QStringLiteral("\u00FF\u00E9t\u00E9.txt"), QStringLiteral("\u0100"),
                            QStringLiteral("\u0420\u0443\u0441.doc"), QString::fromUtf8("\xF0\x9F\x93\xB7.jpg"),
                            QString(259, QLatin1Char('x')), QString(260, QChar(0x4E2D)), QString(300, QLatin1Char('y'))};
    for (int i = 0; i < texts.size(); ++i)
        names.push_back(Kept(quint32(30 + i), 5, 100, t0, t0, quint64(i), texts.at(i)));
    QTest::newRow("names of every kind") << names;

    // More than one block of the list, and a name of more than 65535 units.
    KeptRecords many;
    for (quint32 n = 0; n < 6000; ++n)
        many.push_back(Kept(n, 5, n * 2, t0 + n, t0 + n, n, QString(255, QChar(0x3042 + int(n % 50)))));
    many.push_back(Kept(7000, 5, 1, t0, t0, 1, QString(600000, QChar(0x3042))));
    many.push_back(Kept(7001, 5, 2, t0, t0, 2, QStringLiteral("after.txt")));
    QTest::newRow("several blocks") << many;
}

// The kept table gives back every record as it was appended, in order
// (names of more than 65535 units are cut there), and nothing after them.
void TstNtfsDeepRecords::recordTableKeepsEveryField()
{
    QFETCH(KeptRecords, records);
    MftRecordList list;
    for (const KeptRecord &k : qAsConst(records))
        QVERIFY(list.Append(k.entry, k.name.toStdU16String()));
    QCOMPARE(list.size(), size_t(records.size()));
    MftRecordList::Cursor cursor;
    MftRecordEntry t;
    std::u16string name;
    for (int i = 0; i < records.size(); ++i) {
        QVERIFY2(list.Next(cursor, t, name), qPrintable(QString::number(i)));
        QCOMPARE(EntryText(t), EntryText(records.at(i).entry));
        QCOMPARE(QString::fromStdU16String(name), records.at(i).name.left(0xFFFF));
    }
    QVERIFY(!list.Next(cursor, t, name));
    list.Free();
    QVERIFY(list.empty());
    MftRecordList::Cursor again;
    QVERIFY(!list.Next(again, t, name));
    // A list filled again after Free starts from nothing.
    QVERIFY(list.Append(records.at(0).entry, records.at(0).name.toStdU16String()));
    QVERIFY(list.Next(again, t, name));
    QCOMPARE(EntryText(t), EntryText(records.at(0).entry));
}

void TstNtfsDeepRecords::stops_data()
{
    QTest::addColumn<bool>("lowMemory");
    QTest::newRow("user stop in phase 2") << false;
    QTest::newRow("stop at the low-memory question") << true;
}

// A stop during the metadata pass: the tree of what was found, no lost
// folders, an incomplete scan. A stop at the low-memory question: no final
// phase, the lists released.
void TstNtfsDeepRecords::stops()
{
    QFETCH(bool, lowMemory);
    SynthNtfsVolume volume;
    volume.mftClusters = 300; // 1200 records: progress at 512 and 1024
    std::vector<SynthRecord> records{Folder(20, 5, QStringLiteral("early")), File(21, 20, QStringLiteral("a.txt")),
                                     File(22, 99, QStringLiteral("orphan.txt")), File(900, 5, QStringLiteral("late.txt"))};
    const QString image = Image(volume, records);
    QVERIFY(!image.isEmpty());
    NTFileSys *reader = PrepareNtfsReader(image);
    gApp.ScanStopRequested = 0;
    gApp.LowMemoryStop = 0;
    gApp.ScanInterrupted = 0;
    // At the progress step of record 512: the user's stop, or memory runs
    // low and the answer is to stop.
    bool reached = false;
    connect(reader, &NTFileSys::SetProgressValue, this, [&](unsigned long value) {
        if (value == 512 && gApp.PhaseText == QLatin1String("Phase 2 of 5")) {
            reached = true;
            if (!lowMemory)
                gApp.ScanStopRequested = 1;
        }
    }, Qt::DirectConnection);
    if (lowMemory) {
        gApp.LowMemoryWarningEnabled = 1;
        gApp.LowMemoryNoAsk = 0;
        SetMemoryLoadHook([&] { return reached ? 99.0 : 10.0; });
        connect(reader, &NTFileSys::LowMemoryWarningAlert, this, [](int *answer) { *answer = 1; },
                Qt::DirectConnection);
    }
    reader->DeepScan();
    QVERIFY(reached);
    const Listing listed = ModelListing();
    if (lowMemory) {
        QCOMPARE(int(gApp.LowMemoryStop), 1);
        QVERIFY(!reader->FolderHead); // released, no final phase
        QVERIFY(!listed.contains(QStringLiteral("Lost Folders")));
    } else {
        QCOMPARE(int(gApp.ScanInterrupted), 1);
        QCOMPARE(int(gApp.ScanStopRequested), 0);
        const Listing expected{{"early", "0\t-"}, {"early/a.txt", "0\t10"}};
        QVERIFY2(listed == expected, qPrintable(ListingDifferences(listed, expected)));
    }
    QVERIFY(!listed.contains(QStringLiteral("late.txt")));
    gApp.ScanStopRequested = 0;
    gApp.LowMemoryStop = 0;
    gApp.ScanInterrupted = 0;
}

QTEST_GUILESS_MAIN(TstNtfsDeepRecords)
#include "tst_ntfs_deep_records.moc"
