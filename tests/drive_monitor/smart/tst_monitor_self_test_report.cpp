// The self-test readers against the real smartctl: a replayed disk whose
// self-test status byte or self-test log a test rewrote, the kept answers
// of an emulated disk, and texts that are cut or damaged.
#include "drive_monitor/smart/SelfTestReport.h"
#include "drive_monitor/smart/SmartctlRun.h"

#include "SmartFixtures.h"
#include "SmartReplay.h"

#include <QtTest>

using monitor::SelfTestLogResult;
using monitor::SelfTestState;

// Lets both enums be column types: addColumn and QFETCH pass values through Qt's meta-type system,
// which refuses an undeclared type at compile time. The macro specialises a Qt template, so it has
// to stand outside any namespace and before the first addColumn that uses the enum.
Q_DECLARE_METATYPE(monitor::SelfTestState)
Q_DECLARE_METATYPE(monitor::SelfTestLogResult)

class TestMonitorSelfTestReport : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with the one of the same name plus _data and runs it once per row; a
    // renamed slot loses its rows, and its QFETCH calls then fail.
    void capabilities_data();
    void capabilities();
    void statusFromRealSmartctl_data();
    void statusFromRealSmartctl();
    void damagedStatus_data();
    void damagedStatus();
    void logFromRealSmartctl_data();
    void logFromRealSmartctl();
    void keptStartAndAbort();
};

// Times are read only from a complete, numeric bracket, and each one is independent of the other
// and of the supported flag.
void TestMonitorSelfTestReport::capabilities_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("supported");
    QTest::addColumn<int>("shortMinutes");  // -1: no time read
    QTest::addColumn<int>("extendedMinutes");

    QTest::newRow("kept ATA hard disk") << ReadSmartFixture(QStringLiteral("ata_hdd_a.txt")) << true << 2 << 54;
    QTest::newRow("kept NVMe") << ReadSmartFixture(QStringLiteral("nvme_a.txt")) << false << -1 << -1;
    QTest::newRow("no extended time") << QByteArray("\t\t\t\t\tSelf-test supported.\nShort self-test routine \n"
                                                    "recommended polling time: \t (   3) minutes.\n")
                                      << true << 3 << -1;
    // The denial contains the words of the affirmative line, so a plain search for "Self-test
    // supported." would get this row wrong.
    QTest::newRow("no self-test") << QByteArray("\t\t\t\t\tNo Self-test supported.\n") << false << -1 << -1;
    // The 3 is there but its closing bracket is not. A cut number could be the start of a longer
    // one, such as 30, so no time is expected, while the support line before it still counts.
    QTest::newRow("time cut off") << QByteArray("\t\t\tSelf-test supported.\nShort self-test routine \n"
                                                "recommended polling time: \t (   3")
                                  << true << -1 << -1;
    // Digits behind a stray letter must not be picked out as 9 minutes.
    QTest::newRow("time not a number") << QByteArray("Self-test supported.\nExtended self-test routine\n"
                                                     "recommended polling time: \t ( x9) minutes.\n")
                                       << true << -1 << -1;
    // The time belongs on the line after the routine's name; here there is none, and the reader
    // has to stop at the end of the text.
    QTest::newRow("routine as the last line") << QByteArray("Short self-test routine") << false << -1 << -1;
}

void TestMonitorSelfTestReport::capabilities()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, supported);
    QFETCH(int, shortMinutes);
    QFETCH(int, extendedMinutes);
    // Empty text could meet the expectations of the NVMe row, not supported and no times, without
    // anything having been read.
    QVERIFY(!text.isEmpty());
    const monitor::SelfTestCapabilities caps = monitor::ReadSelfTestCapabilities(text);
    QCOMPARE(caps.supported, supported);
    // Folds flag and value into one comparison: without the flag the result is -1, whatever the
    // minutes field holds.
    QCOMPARE(caps.hasShortTime ? caps.shortMinutes : -1, shortMinutes);
    QCOMPARE(caps.hasExtendedTime ? caps.extendedMinutes : -1, extendedMinutes);
}

// The high nibble of the byte gives the outcome and, while a test runs, the low nibble gives the
// tenths left: 0xF9 is outcome 15 with 9 tenths, so 90. Outside Running the percentage is -1,
// which keeps it apart from the real 0 of 0xF0.
void TestMonitorSelfTestReport::statusFromRealSmartctl_data()
{
    QTest::addColumn<int>("byte");
    QTest::addColumn<SelfTestState>("state");
    QTest::addColumn<int>("remaining");
    QTest::addColumn<QString>("sentence"); // smartctl's, on one line

    QTest::newRow("0xF9 running") << 0xF9 << SelfTestState::Running << 90
                                  << "Self-test routine in progress... 90% of test remaining.";
    QTest::newRow("0xF0 nothing left") << 0xF0 << SelfTestState::Running << 0
                                       << "Self-test routine in progress... 00% of test remaining.";
    // Byte 0 is also what a disk reports that has never run a test, so Passed alone does not prove
    // that one took place.
    QTest::newRow("0x00 completed") << 0x00 << SelfTestState::Passed << -1
                                    << "The previous self-test routine completed without error or no self-test has "
                                       "ever been run.";
    QTest::newRow("0x10 aborted by the host") << 0x10 << SelfTestState::Aborted << -1
                                              << "The self-test routine was aborted by the host.";
    // Only 0x10 counts as Aborted; an interruption by reset is expected as Failed, although the
    // host caused that too.
    QTest::newRow("0x20 interrupted by a reset")
        << 0x20 << SelfTestState::Failed << -1
        << "The self-test routine was interrupted by the host with a hard or soft reset.";
    QTest::newRow("0x30 fatal error") << 0x30 << SelfTestState::Failed << -1
                                      << "A fatal error or unknown test error occurred while the device was executing "
                                         "its self-test routine and the device was unable to complete the self-test "
                                         "routine.";
    QTest::newRow("0x50 electrical element") << 0x50 << SelfTestState::Failed << -1
                                             << "The previous self-test completed having the electrical element of "
                                                "the test failed.";
    QTest::newRow("0x70 read element") << 0x70 << SelfTestState::ReadFailure << -1
                                       << "The previous self-test completed having the read element of the test "
                                          "failed.";
    QTest::newRow("0x80 handling damage") << 0x80 << SelfTestState::Failed << -1
                                          << "The previous self-test completed having a test element that failed "
                                             "and the device is suspected of having handling damage.";
}

// Covers the whole path: the status byte is rewritten in a recorded session, smartctl runs against
// the replay, and its printed text goes to the reader.
void TestMonitorSelfTestReport::statusFromRealSmartctl()
{
    QFETCH(int, byte);
    QFETCH(SelfTestState, state);
    QFETCH(int, remaining);
    QFETCH(QString, sentence);
    if (!HaveSmartctl())
        QSKIP("smartctl (smartmontools) is not installed");
    const QByteArray debug = ReadSmartFixture(QStringLiteral("ata_replay.debug"));
    const QByteArray edited = replay::WithSelfTestStatus(debug, quint8(byte));
    // If the rewrite changed nothing, smartctl would report the recorded status instead of the
    // row's. Only for byte 0 is an unchanged recording accepted.
    QVERIFY(edited != debug || byte == 0);
    // A named local, so the replay object lives until the test function ends and is still there
    // while smartctl runs.
    ReplayAsDisk replayed(edited);
    QVERIFY(replayed.Ok());
    const monitor::SmartctlResult run = monitor::RunSmartctl(0, {QStringLiteral("-c")});
    QVERIFY2(run.errorText.isEmpty(), qPrintable(run.errorText));

    const monitor::SelfTestStatus status = monitor::ReadSelfTestStatus(run.text);
    QCOMPARE(status.code, byte);
    QCOMPARE(status.state, state);
    QCOMPARE(status.remainingPercent, remaining);
    QCOMPARE(status.sentence, sentence);
    // The same answer still names the disk's self-test times.
    const monitor::SelfTestCapabilities caps = monitor::ReadSelfTestCapabilities(run.text);
    QVERIFY(caps.supported);
    QCOMPARE(caps.shortMinutes, 2);
    QCOMPARE(caps.extendedMinutes, 54);
}

// Each unreadable status must give Unknown and -1, never a guess. In the last row 245 is 0xF5, so
// 5 tenths make 50 even without the percentage line.
void TestMonitorSelfTestReport::damagedStatus_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<SelfTestState>("state");
    QTest::addColumn<int>("remaining");

    QTest::newRow("empty") << QByteArray() << SelfTestState::Unknown << -1;
    QTest::newRow("no brackets") << QByteArray("Self-test execution status:  249") << SelfTestState::Unknown << -1;
    QTest::newRow("open bracket only") << QByteArray("Self-test execution status:  ( 249") << SelfTestState::Unknown
                                       << -1;
    // Squeezed into a byte, 300 would become 44, or 0x2C, and pass for an interrupted test.
    QTest::newRow("beyond a byte") << QByteArray("Self-test execution status:  ( 300)\tx") << SelfTestState::Unknown
                                   << -1;
    // As a byte, -1 would be 0xFF, whose high nibble means a running test.
    QTest::newRow("negative") << QByteArray("Self-test execution status:  ( -1)\tx") << SelfTestState::Unknown << -1;
    // The percentage line is missing: the low nibble gives the tenths.
    QTest::newRow("running, sentence cut") << QByteArray("Self-test execution status:  ( 245)\tSelf-test routine")
                                           << SelfTestState::Running << 50;
}

void TestMonitorSelfTestReport::damagedStatus()
{
    QFETCH(QByteArray, text);
    QFETCH(SelfTestState, state);
    QFETCH(int, remaining);
    const monitor::SelfTestStatus status = monitor::ReadSelfTestStatus(text);
    QCOMPARE(status.state, state);
    QCOMPARE(status.remainingPercent, remaining);
}

void TestMonitorSelfTestReport::logFromRealSmartctl_data()
{
    QTest::addColumn<QVector<int>>("entries"); // type, status, hours ...; the last the newest
    QTest::addColumn<QByteArray>("line");      // what smartctl prints for the newest
    QTest::addColumn<bool>("found");
    QTest::addColumn<bool>("extended");
    QTest::addColumn<SelfTestLogResult>("result");

    QTest::newRow("short, completed") << QVector<int>{1, 0x00, 4660} << QByteArray("Completed without error")
                                      << true << false << SelfTestLogResult::Passed;
    QTest::newRow("short, aborted by the host")
        << QVector<int>{1, 0x10, 4661} << QByteArray("Aborted by host") << true << false << SelfTestLogResult::Aborted;
    // The log's status byte is split like the one above: in 0x79 the 7 is the read failure and the
    // 9 stands for 90% left.
    QTest::newRow("extended, read failure 90% left")
        << QVector<int>{2, 0x79, 4662} << QByteArray("Completed: read failure       90%") << true << true
        << SelfTestLogResult::ReadFailure;
    // An entry can be found and still have the result NotAvailable, so that result does not mean
    // an empty log; only found tells the two apart.
    QTest::newRow("extended, electrical failure")
        << QVector<int>{2, 0x50, 4663} << QByteArray("Completed: electrical failure") << true << true
        << SelfTestLogResult::NotAvailable;
    // A conveyance test is newer: the short one before it is the entry.
    QTest::newRow("conveyance passed over") << QVector<int>{1, 0x10, 4664, 3, 0x00, 4665}
                                            << QByteArray("Conveyance offline") << true << false
                                            << SelfTestLogResult::Aborted;
    QTest::newRow("empty log") << QVector<int>{} << QByteArray("No self-tests have been logged.") << false << false
                               << SelfTestLogResult::NotAvailable;
}

void TestMonitorSelfTestReport::logFromRealSmartctl()
{
    QFETCH(QVector<int>, entries);
    QFETCH(QByteArray, line);
    QFETCH(bool, found);
    QFETCH(bool, extended);
    QFETCH(SelfTestLogResult, result);
    if (!HaveSmartctl())
        QSKIP("smartctl (smartmontools) is not installed");
    std::vector<replay::SelfTestEntryEdit> edits;
    // Takes whole triples only: six numbers give entries at 0 and 3, an empty list gives none, and
    // a leftover of one or two numbers is ignored. The casts are needed because braces do not
    // allow an int to narrow silently.
    for (int i = 0; i + 2 < entries.size(); i += 3)
        edits.push_back({quint8(entries[i]), quint8(entries[i + 1]), quint16(entries[i + 2])});
    const QByteArray debug = ReadSmartFixture(QStringLiteral("ata_replay.debug"));
    ReplayAsDisk replayed(replay::WithSelfTestLog(debug, edits));
    QVERIFY(replayed.Ok());
    const monitor::SmartctlResult run = monitor::RunSmartctl(0, {QStringLiteral("-l"), QStringLiteral("selftest")});
    QVERIFY2(run.errorText.isEmpty(), qPrintable(run.errorText));
    // Shows that the rewritten log reached smartctl's output before the reader is judged. In the
    // conveyance row it proves that the newer entry was really there to be passed over.
    QVERIFY2(run.text.contains(line), run.text.constData());

    const monitor::SelfTestLogEntry entry = monitor::ReadNewestSelfTestLogEntry(run.text);
    QCOMPARE(entry.found, found);
    // Checked for the empty log too, where extended must stay false and the result NotAvailable.
    QCOMPARE(entry.extended, extended);
    QCOMPARE(entry.result, result);
}

// Works on kept texts alone, so it also runs where smartctl is not installed.
void TestMonitorSelfTestReport::keptStartAndAbort()
{
    // What the emulated disk answered: both starts begun, the abort
    // refused by QEMU ("aborted command", exit 4).
    QVERIFY(monitor::SelfTestBegun(ReadSmartFixture(QStringLiteral("ata_hdd_t_short.txt"))));
    QVERIFY(monitor::SelfTestBegun(ReadSmartFixture(QStringLiteral("ata_hdd_t_long.txt"))));
    const QByteArray abort = ReadSmartFixture(QStringLiteral("ata_hdd_X.txt"));
    // Makes sure the fixture holds the refusal; otherwise the next check could pass on an empty or
    // unrelated text.
    QVERIFY(abort.contains("failed: scsi error aborted command"));
    QVERIFY(!monitor::SelfTestBegun(abort));
    // The log the disk kept after its short test.
    const monitor::SelfTestLogEntry entry =
        monitor::ReadNewestSelfTestLogEntry(ReadSmartFixture(QStringLiteral("ata_hdd_selftest.txt")));
    QVERIFY(entry.found);
    QVERIFY(!entry.extended);
    QCOMPARE(entry.result, SelfTestLogResult::Passed);
}

// Generates main(), which runs the test slots in the order they are declared. The moc file is
// included after it because a Q_OBJECT class declared in a .cpp file needs its generated code in
// the same translation unit.
QTEST_MAIN(TestMonitorSelfTestReport)
#include "tst_monitor_self_test_report.moc"
