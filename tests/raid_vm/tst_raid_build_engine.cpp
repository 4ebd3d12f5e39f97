// The build dialog's engine without widgets: the choices read into the RAID
// state (order texts, placeholders, start sectors, cleared state), the
// layout maps of every level and parity order by their worked rows, the
// manual checks and collected lists, the candidates in the sweep's order
// (the lazy list against the recursive walk of the disk orders), the
// dynamic-disk probe over make_ldm.py's disks, members that cannot be
// opened and sets too large to sweep.
#include "FakePlatform.h"
#include "TestPaths.h"
#include "core/GlobalApp.h"
#include "core/RaidCandidates.h"
#include "raid_vm/raid_engine/RaidBuildEngine.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The dialog with `disks` in the disk order ("M" a placeholder); level,
// delay and the parity order checked (the others not).
RaidBuildChoices Choices(int level, const QStringList &disks, int order = 0, int delay = 1)
{
    RaidBuildChoices c = RaidBuildChoices::Defaults();
    c.Level = level;
    c.DelayText = QString::number(delay);
    for (const QString &d : disks)
        c.Members.push_back(d == QLatin1String("M") ? RaidBuildChoices::MissingRow()
                                                    : RaidBuildChoices::DiskRow(d.toInt(), 1000000));
    for (int i = 0; i < int(c.ParityOrders.size()); ++i)
        c.ParityOrders[size_t(i)].Checked = i == order;
    return c;
}

QString RowsText(const RaidParityMap &map)
{
    QStringList rows;
    for (const QStringList &r : map.Rows)
        rows << r.join(QLatin1Char(' '));
    return rows.join(QLatin1String(" / "));
}

QString DiskNumbers(int n)
{
    QStringList parts;
    for (int m = 0; m < n; ++m)
        parts << QString::number(gApp.RaidMembers[size_t(m)].Disk);
    return parts.join(QLatin1Char(','));
}

QString CandidateText(const RaidCandidate &c)
{
    QStringList order;
    for (qint32 d : c.DiskOrder)
        order << QString::number(d);
    return QStringLiteral("%1/%2/%3/%4").arg(order.join(QString())).arg(c.BlockKb).arg(c.StartSector).arg(c.ParityCode);
}

void Check(RaidBuildChoices &c, std::vector<RaidChoiceEntry> RaidBuildChoices::*list, const QStringList &texts)
{
    for (RaidChoiceEntry &e : c.*list)
        e.Checked = texts.contains(e.Text);
}

} // namespace

class TestRaidBuildEngine : public QObject
{
    Q_OBJECT

    fakes::FakeDiskEnumerator m_disks;
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        platform::SetDisks(&m_disks);
    }
    void cleanupTestCase() { platform::SetDisks(nullptr); }
    void cleanup()
    {
        m_disks.nodes.clear();
        gApp.RaidCandidates.Clear();
        gApp.LdmRaidMode = 0;
        gApp.LdmHeaders.clear();
        gApp.LdmDisks.clear();
        gApp.LdmPartitions.clear();
        gApp.LdmComponents.clear();
        gApp.LdmVolumes.clear();
    }

    // One cycle of every layout by its worked rows (columns: member
    // positions), with the blocks and cells per cycle.
    void layouts_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("members");
        QTest::addColumn<int>("order");
        QTest::addColumn<int>("delay");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<int>("blocksPerCycle");
        QTest::addColumn<int>("cellsPerCycle"); // RAID 6 only
        QTest::addColumn<QString>("orderName");
        QTest::newRow("RAID 5 LS") << 5 << 4 << 0 << 1 << "1 2 3 P / 5 6 P 4 / 9 P 7 8 / P 10 11 12" << 12 << 0
                                   << "Left Synchronous";
        QTest::newRow("RAID 5 LA") << 5 << 4 << 1 << 1 << "1 2 3 P / 4 5 P 6 / 7 P 8 9 / P 10 11 12" << 12 << 0
                                   << "Left Asynchronous";
        QTest::newRow("RAID 5 RS") << 5 << 4 << 2 << 1 << "P 1 2 3 / 6 P 4 5 / 8 9 P 7 / 10 11 12 P" << 12 << 0
                                   << "Right Synchronous";
        QTest::newRow("RAID 5 RA") << 5 << 4 << 3 << 1 << "P 1 2 3 / 4 P 5 6 / 7 8 P 9 / 10 11 12 P" << 12 << 0
                                   << "Right Asynchronous";
        QTest::newRow("RAID 6 LS") << 6 << 4 << 0 << 1 << "1 2 P RS / 4 P RS 3 / P RS 5 6 / RS 7 8 P" << 8 << 16
                                   << "Left Synchronous";
        QTest::newRow("RAID 6 LA") << 6 << 4 << 1 << 1 << "1 2 P RS / 3 P RS 4 / P RS 5 6 / RS 7 8 P" << 8 << 16
                                   << "Left Asynchronous";
        QTest::newRow("RAID 6 RS") << 6 << 4 << 2 << 1 << "RS 1 2 P / P RS 3 4 / 6 P RS 5 / 7 8 P RS" << 8 << 16
                                   << "Right Synchronous";
        QTest::newRow("RAID 6 RA") << 6 << 4 << 3 << 1 << "RS 1 2 P / P RS 3 4 / 5 P RS 6 / 7 8 P RS" << 8 << 16
                                   << "Right Asynchronous";
        QTest::newRow("RAID 5 LS n=5 d=2")
            << 5 << 5 << 0 << 2
            << "1 2 3 4 P / 5 6 7 8 P / 10 11 12 P 9 / 14 15 16 P 13 / 19 20 P 17 18 / 23 24 P 21 22 / "
               "28 P 25 26 27 / 32 P 29 30 31 / P 33 34 35 36 / P 37 38 39 40"
            << 40 << 0 << "Left Synchronous";
        QTest::newRow("RAID 0 n=2") << 0 << 2 << 0 << 1 << "1 2 / 3 4" << 4 << 0 << "";
    }
    void layouts()
    {
        QFETCH(int, level);
        QFETCH(int, members);
        QFETCH(int, order);
        QFETCH(int, delay);
        QFETCH(QString, rows);
        QFETCH(int, blocksPerCycle);
        QFETCH(int, cellsPerCycle);
        QFETCH(QString, orderName);
        QStringList disks;
        for (int m = 0; m < members; ++m)
            disks << QString::number(m + 3);
        gApp.RaidLayoutEntryCount = 0;
        gApp.RaidParityOrderName.clear();
        RaidBuildEngine engine;
        const RaidParityMap map = engine.RefreshParityMap(Choices(level, disks, order, delay));
        QVERIFY(!map.Generic);
        QCOMPARE(RowsText(map), rows);
        QCOMPARE(int(gApp.RaidLayoutPeriod), blocksPerCycle);
        QCOMPARE(gApp.RaidLayoutEntryCount, cellsPerCycle);
        QCOMPARE(int(gApp.RaidLayout.size()), members * int(map.Rows.size()));
        QCOMPARE(gApp.RaidParityOrderName, orderName);
        QCOMPARE(map.Headers.first(), QStringLiteral("Disk 3"));
        // Each cell names its member's disk: the reader finds blocks by it.
        for (size_t i = 0; i < gApp.RaidLayout.size(); ++i)
            QCOMPARE(gApp.RaidLayout[i].MemberDisk, qint32(i % size_t(members)) + 3);
    }

    // The members as the list shows them: order texts, placeholders,
    // headers, the cleared state block, the defaults table.
    void members_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QStringList>("disks");
        QTest::addColumn<QString>("orderText");
        QTest::addColumn<QString>("diskNumbers");
        QTest::addColumn<int>("lastMissing");
        QTest::addColumn<QString>("headers");
        QTest::newRow("RAID 0, two disks") << 0 << QStringList{"1", "2"} << "1-2" << "1,2" << 0 << "Disk 1|Disk 2";
        QTest::newRow("RAID 5, placeholder in the middle")
            << 5 << QStringList{"1", "M", "2"} << "1-M-2" << "1,-1,2" << -1 << "Disk 1|Missing|Disk 2";
        QTest::newRow("RAID 6, two placeholders")
            << 6 << QStringList{"3", "M", "M", "4"} << "3-M1-M2-4" << "3,-1,-2,4" << -2
            << "Disk 3|Missing|Missing|Disk 4";
        QTest::newRow("RAID 6, one placeholder")
            << 6 << QStringList{"1", "M", "2", "4"} << "1-M1-2-4" << "1,-1,2,4" << -1 << "Disk 1|Missing|Disk 2|Disk 4";
        QTest::newRow("disk number 0") << 5 << QStringList{"0", "10", "2"} << "0-10-2" << "0,10,2" << 0
                                       << "Disk 0|Disk 10|Disk 2";
    }
    void members()
    {
        QFETCH(int, level);
        QFETCH(QStringList, disks);
        QFETCH(QString, orderText);
        QFETCH(QString, diskNumbers);
        QFETCH(int, lastMissing);
        QFETCH(QString, headers);
        // What an earlier, larger build left behind.
        for (int m = 0; m < 8; ++m)
            gApp.RaidMembers[size_t(m)] = {99, 7, 7};
        RaidBuildChoices c = Choices(level, disks);
        c.Members[0].StartText = QStringLiteral("2048");
        RaidBuildEngine engine;
        const RaidParityMap map = engine.RefreshParityMap(c);
        QCOMPARE(gApp.RaidOrderText, orderText);
        QCOMPARE(DiskNumbers(int(disks.size())), diskNumbers);
        QCOMPARE(gApp.CurrentStripeMissing, lastMissing);
        QCOMPARE(map.Headers.join('|'), headers);
        QCOMPARE(gApp.RaidMemberCount, int(disks.size()));
        QCOMPARE(gApp.RaidMembers[0].Start, qint64(2048));
        QCOMPARE(gApp.RaidMemberDefaults[0].Start, qint64(2048));
        QCOMPARE(gApp.RaidMembers[1].Start, qint64(0));
        QCOMPARE(gApp.RaidMembers[1].TotalSectors, disks[1] == "M" ? qint64(0) : qint64(1000000));
        for (int m = int(disks.size()); m < 8; ++m)
            QCOMPARE(gApp.RaidMembers[size_t(m)].Disk, 0);
        for (int m = 0; m < int(disks.size()); ++m)
            QCOMPARE(gApp.RaidMemberDefaults[size_t(m)].Disk, gApp.RaidMembers[size_t(m)].Disk);
    }

    // Automatic mode with the dialog's defaults: 1 KB blocks, left
    // synchronous, start 0, nothing to sweep; fewer members than the level
    // needs show no map.
    void automaticDefaults()
    {
        RaidBuildEngine engine;
        RaidSearchMode mode = RaidSearchSweep;
        QVERIFY(engine.BuildRaid(Choices(5, {"1", "2", "3"}), &mode));
        QCOMPARE(mode, RaidSearchAutomatic);
        QCOMPARE(gApp.RaidStripeSectors, quint32(2));
        QCOMPARE(gApp.RaidStripeBytes, qint64(1024));
        QCOMPARE(gApp.RaidParityOrderName, QStringLiteral("Left Synchronous"));
        QCOMPARE(gApp.RaidStartFromCandidate, quint8(0));
        QVERIFY(gApp.RaidCandidates.IsEmpty());
        QCOMPARE(int(gApp.RaidLayout.size()), 9);

        QVERIFY(engine.RefreshParityMap(Choices(6, {"1", "2", "3"})).Rows.empty());
        QVERIFY(engine.RefreshParityMap(Choices(0, {"1"})).Headers.isEmpty());
    }

    // Manual builds: the messages in their order, the collected lists and
    // the candidates in the sweep's nesting.
    void manual_data()
    {
        QTest::addColumn<QStringList>("blocks");  // texts checked
        QTest::addColumn<QStringList>("starts");
        QTest::addColumn<QList<int>>("orders");
        QTest::addColumn<QString>("added");       // a start sector the user typed
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("candidates");  // order/block/start/code, first ones
        QTest::addColumn<qint64>("count");
        QTest::newRow("defaults and 63")
            << QStringList{"1 KB"} << QStringList{"0", "63"} << QList<int>{0} << "" << ""
            << "123/1/0/1 123/1/63/1 132/1/0/1 132/1/63/1 213/1/0/1 213/1/63/1 231/1/0/1 231/1/63/1 "
               "321/1/0/1 321/1/63/1 312/1/0/1 312/1/63/1"
            << qint64(12);
        QTest::newRow("nesting: block outside start outside parity")
            << QStringList{"4 KB", "64 KB"} << QStringList{"2047"} << QList<int>{1, 3} << "" << ""
            << "123/4/2047/2 123/4/2047/4 123/64/2047/2 123/64/2047/4 132/4/2047/2" << qint64(24);
        QTest::newRow("a start sector typed in")
            << QStringList{"64 KB"} << QStringList{} << QList<int>{0} << "2048" << "" << "123/64/2048/1 132/64/2048/1"
            << qint64(6);
        QTest::newRow("a negative start is kept")
            << QStringList{"64 KB"} << QStringList{} << QList<int>{0} << "-8" << "" << "123/64/-8/1" << qint64(6);
        QTest::newRow("nothing checked anywhere")
            << QStringList{} << QStringList{} << QList<int>{} << "" << "Select at least one block size." << "" << qint64(0);
        QTest::newRow("no parity order") << QStringList{"1 KB"} << QStringList{} << QList<int>{} << ""
                                         << "Select at least one parity order." << "" << qint64(0);
        QTest::newRow("no start sector") << QStringList{"1 KB"} << QStringList{} << QList<int>{2} << ""
                                         << "Select at least one sector size." << "" << qint64(0);
    }
    void manual()
    {
        QFETCH(QStringList, blocks);
        QFETCH(QStringList, starts);
        QFETCH(QList<int>, orders);
        QFETCH(QString, added);
        QFETCH(QString, message);
        QFETCH(QString, candidates);
        QFETCH(qint64, count);
        RaidBuildChoices c = Choices(5, {"1", "2", "3"});
        c.SetManual(true);
        Check(c, &RaidBuildChoices::BlockSizes, blocks);
        Check(c, &RaidBuildChoices::StartSectors, starts);
        for (int i = 0; i < int(c.ParityOrders.size()); ++i)
            c.ParityOrders[size_t(i)].Checked = orders.contains(i);
        if (!added.isEmpty())
            QVERIFY(c.AddStartSector(added));
        RaidBuildEngine engine;
        RaidSearchMode mode = RaidSearchAutomatic;
        QCOMPARE(engine.BuildRaid(c, &mode), message.isEmpty());
        QCOMPARE(engine.Message(), message);
        QCOMPARE(gApp.RaidCandidates.Count(), count);
        if (!message.isEmpty())
            return;
        QCOMPARE(mode, RaidSearchSweep);
        QCOMPARE(gApp.RaidStartFromCandidate, quint8(1));
        QStringList made;
        const QStringList expected = candidates.split(' ');
        for (int i = 0; i < expected.size(); ++i)
            made << CandidateText(gApp.RaidCandidates.At(i));
        QCOMPARE(made.join(' '), candidates);
        // The sweep rewrites the members; the order text and the defaults
        // stay as the dialog built them.
        QCOMPARE(gApp.RaidOrderText, QStringLiteral("1-2-3"));
        QCOMPARE(gApp.RaidMemberDefaults[2].Disk, 3);
    }

    // The start-sector switch off: one start 0, the sweep keeps the
    // members' own starts; nothing checked in a list that is off takes its
    // first entry.
    void switchesOff()
    {
        RaidBuildChoices c = Choices(0, {"1", "2"});
        c.UseBlockList = true;
        Check(c, &RaidBuildChoices::BlockSizes, {"8 KB", "16 KB"});
        for (RaidChoiceEntry &e : c.ParityOrders)
            e.Checked = false;
        RaidBuildEngine engine;
        gApp.RaidStartFromCandidate = 1;
        QVERIFY(engine.BuildRaid(c, nullptr));
        QCOMPARE(gApp.RaidStartFromCandidate, quint8(0));
        QCOMPARE(engine.StartSectors(), std::vector<qint64>{0});
        QCOMPARE(engine.ParityCodes(), std::vector<qint32>{1});
        QCOMPARE(gApp.RaidCandidates.Count(), qint64(2 * 2));
        QCOMPARE(CandidateText(gApp.RaidCandidates.At(3)), QStringLiteral("21/16/0/1"));
    }

    // The lazy list makes the orders of the recursive swap walk, in its
    // order, for every set size up to 7.
    void diskOrders()
    {
        for (int n = 1; n <= 7; ++n) {
            std::vector<qint32> members;
            for (int m = 0; m < n; ++m)
                members.push_back(10 + m);
            std::vector<std::vector<qint32>> walked;
            std::vector<qint32> work = members;
            RaidBuildEngine::GenerateDiskOrders(work, 0, n - 1, walked);
            QCOMPARE(qint64(walked.size()), RaidCandidateList::OrderCount(n));
            QCOMPARE(work, members);
            for (size_t i = 0; i < walked.size(); ++i)
                QCOMPARE(RaidCandidateList::DiskOrderAt(members, qint64(i)), walked[i]);
        }
        QStringList abc;
        for (qint64 i = 0; i < 6; ++i) {
            QString text;
            for (qint32 d : RaidCandidateList::DiskOrderAt({'a', 'b', 'c'}, i))
                text += QChar(d);
            abc << text;
        }
        QCOMPARE(abc.join(' '), QStringLiteral("abc acb bac bca cba cab"));
    }

    // Eight members with every choice: about 16.8 million candidates, the
    // last one made on demand like the first.
    void largeSweep()
    {
        QStringList disks;
        for (int m = 1; m <= 8; ++m)
            disks << QString::number(m);
        RaidBuildChoices c = Choices(5, disks);
        c.SetManual(true);
        for (RaidChoiceEntry &e : c.BlockSizes)
            e.Checked = true;
        for (RaidChoiceEntry &e : c.StartSectors)
            e.Checked = true;
        for (RaidChoiceEntry &e : c.ParityOrders)
            e.Checked = true;
        RaidBuildEngine engine;
        QVERIFY(engine.BuildRaid(c, nullptr));
        QCOMPARE(gApp.RaidCandidates.Count(), qint64(40320) * 13 * 8 * 4);
        QCOMPARE(CandidateText(gApp.RaidCandidates.At(0)), QStringLiteral("12345678/1/0/1"));
        std::vector<std::vector<qint32>> walked;
        std::vector<qint32> work{1, 2, 3, 4, 5, 6, 7, 8};
        RaidBuildEngine::GenerateDiskOrders(work, 0, 7, walked);
        const RaidCandidate last = gApp.RaidCandidates.At(gApp.RaidCandidates.Count() - 1);
        QCOMPARE(last.DiskOrder, walked.back());
        QCOMPARE(last.BlockKb, 4096);
        QCOMPARE(last.StartSector, qint64(2047));
        QCOMPARE(last.ParityCode, 4);
        QVERIFY(gApp.RaidCandidates.At(gApp.RaidCandidates.Count()).DiskOrder.empty());
        QVERIFY(gApp.RaidCandidates.At(-1).DiskOrder.empty());
    }

    // Sets no sweep can handle are refused with a sentence.
    void tooLarge_data()
    {
        QTest::addColumn<int>("members");
        QTest::addColumn<bool>("manual");
        QTest::addColumn<QString>("message");
        QTest::newRow("66 members") << 66 << false << "A RAID set can be built from at most 65 disks.";
        QTest::newRow("21 members, sweep")
            << 21 << true << "There are too many combinations to try. Choose fewer disks or fewer values.";
    }
    void tooLarge()
    {
        QFETCH(int, members);
        QFETCH(bool, manual);
        QFETCH(QString, message);
        QStringList disks;
        for (int m = 0; m < members; ++m)
            disks << QString::number(m);
        RaidBuildChoices c = Choices(5, disks);
        c.SetManual(manual);
        RaidBuildEngine engine;
        QVERIFY(!engine.BuildRaid(c, nullptr));
        QCOMPARE(engine.Message(), message);
        QVERIFY(gApp.RaidCandidates.IsEmpty());
        QCOMPARE(engine.RefreshParityMap(c).Rows.empty(), members > 65);
        if (!manual)
            return;
        // Twenty members still fit: 20! orders.
        RaidBuildChoices twenty = Choices(5, disks.mid(0, 20));
        twenty.SetManual(true);
        QVERIFY(engine.BuildRaid(twenty, nullptr));
        QCOMPARE(gApp.RaidCandidates.Count(), RaidCandidateList::OrderCount(20));
    }

    // Delay 3, RAID 5 over four members: 12 rows; the manual pattern puts
    // "?" on the diagonal, repeating every four rows.
    void genericPattern()
    {
        RaidBuildChoices c = Choices(5, {"1", "2", "3", "4"}, 0, 3);
        RaidBuildEngine engine;
        QCOMPARE(engine.RefreshParityMap(c).Rows.size(), size_t(12));
        c.SetManual(true);
        const RaidParityMap map = engine.RefreshParityMap(c);
        QVERIFY(map.Generic);
        QCOMPARE(map.Rows.size(), size_t(12));
        QCOMPARE(map.Rows[0].join(' '), QStringLiteral("? 1 2 3"));
        QCOMPARE(map.Rows[1].join(' '), QStringLiteral("4 ? 5 6"));
        QCOMPARE(map.Rows[4].join(' '), QStringLiteral("? 13 14 15"));
        QCOMPARE(map.Rows[11].join(' '), QStringLiteral("34 35 36 ?"));
        // The manual map still builds the layout the reader would use.
        QCOMPARE(int(gApp.RaidLayout.size()), 4 * 12);
    }

    // make_ldm.py's three dynamic disks: the probe finds the database, the
    // disk records are sorted by their number, the candidates are the
    // orders times the parity codes; RAID 6 does not probe and sweeps the
    // ordinary way, and a stale database flag is not carried into it.
    void dynamicDisks()
    {
        const QString dir = m_dir.filePath(QStringLiteral("ldm"));
        QProcess p;
        p.start(QStringLiteral("python3"), {FixtureScript(QStringLiteral("make_ldm.py")), dir});
        QVERIFY(p.waitForFinished(-1));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
        m_disks.nodes.insert(3, dir + QStringLiteral("/mbr_d3.img"));
        m_disks.nodes.insert(1, dir + QStringLiteral("/mbr_d1.img"));
        m_disks.nodes.insert(2, dir + QStringLiteral("/mbr_d2.img"));

        RaidBuildChoices c = Choices(5, {"3", "1", "2"});
        c.SetManual(true);
        c.ParityOrders[2].Checked = true;
        RaidBuildEngine engine;
        QVERIFY(engine.BuildRaid(c, nullptr));
        QCOMPARE(gApp.LdmRaidMode, 1);
        QVERIFY(engine.UnopenedMembers().empty());
        QCOMPARE(gApp.LdmDisks.size(), size_t(3));
        for (size_t i = 0; i < gApp.LdmDisks.size(); ++i)
            QCOMPARE(gApp.LdmDisks[i].DiskNumber, qint32(i + 1));
        QCOMPARE(gApp.RaidCandidates.Count(), qint64(6 * 2));
        QCOMPARE(CandidateText(gApp.RaidCandidates.At(0)), QStringLiteral("312/0/0/1"));
        QCOMPARE(CandidateText(gApp.RaidCandidates.At(1)), QStringLiteral("312/0/0/3"));
        // The probe gave the members the logical disk start of their header.
        QVERIFY(gApp.RaidMembers[0].Start > 0);
        QCOMPARE(gApp.RaidMemberDefaults[0].Start, qint64(0));

        c.Level = 0;
        QVERIFY(engine.BuildRaid(c, nullptr));
        QCOMPARE(gApp.RaidCandidates.Count(), qint64(6));
        QCOMPARE(CandidateText(gApp.RaidCandidates.At(5)), QStringLiteral("231/0/0/0"));

        c.Level = 6;
        c.Members.push_back(RaidBuildChoices::MissingRow());
        QVERIFY(engine.BuildRaid(c, nullptr));
        QCOMPARE(gApp.LdmRaidMode, 0);
        QCOMPARE(gApp.RaidCandidates.Count(), qint64(24 * 2));
        // With the database flag set, RAID 6 has nothing to try.
        gApp.LdmRaidMode = 1;
        QVERIFY(engine.BuildCandidateList());
        QVERIFY(gApp.RaidCandidates.IsEmpty());
    }

    // A member disk that cannot be opened is named, so the dialog can ask
    // for administrator rights; the build goes on with the ordinary sweep.
    void unopenedMember()
    {
        m_disks.nodes.insert(1, m_dir.filePath(QStringLiteral("absent.img")));
        RaidBuildChoices c = Choices(5, {"1", "M", "7"});
        c.SetManual(true);
        RaidBuildEngine engine;
        QVERIFY(engine.BuildRaid(c, nullptr));
        QCOMPARE(engine.UnopenedMembers(), (std::vector<qint32>{1, 7}));
        QCOMPARE(engine.UnopenedMembersText(),
                 QStringLiteral("Disk 1, Disk 7 could not be opened. Reading member disks needs administrator (root) "
                                "rights."));
        QCOMPARE(gApp.LdmRaidMode, 0);
        QCOMPARE(gApp.RaidCandidates.Count(), qint64(6));
    }
};

QTEST_GUILESS_MAIN(TestRaidBuildEngine)
#include "tst_raid_build_engine.moc"
