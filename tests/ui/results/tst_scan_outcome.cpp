// The outcome of a finished scan from its facts alone: the list that opens,
// the deep scan still offered, the message and its folder count, the hint.
#include "ui/results/ScanOutcome.h"

#include <QtTest>

// Each data row packs the facts of a finished scan into two item counts and a set of flags.
// outcome() unpacks them into ScanEndFacts, passes them to ScanOutcome::Of and compares the result
// field by field. No page, reader or global state takes part, so a row can be read as one line of
// the decision table. The two enums are registered as metatypes so that they can be test data
// columns.
Q_DECLARE_METATYPE(ScanOutcome::Message)
Q_DECLARE_METATYPE(ScanOutcome::DeepScanHint)

namespace {

using Message = ScanOutcome::Message;
using Hint = ScanOutcome::DeepScanHint;

// Each value is a separate bit, so one int column can carry several facts: Formatted | Deep is 1 +
// 4 = 5, and outcome() tests each bit on its own.
enum Flag { Formatted = 1, FolderOnly = 2, Deep = 4, Resumed = 8, ApfsFailed = 16 };

} // namespace

class TestScanOutcome : public QObject
{
    Q_OBJECT

private slots:
    void outcome_data()
    {
        QTest::addColumn<quint32>("folderItems");
        QTest::addColumn<quint32>("typeItems");
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("list");
        QTest::addColumn<bool>("deepScanOffered");
        QTest::addColumn<Message>("message");
        QTest::addColumn<quint32>("summaryFolders");
        QTest::addColumn<Hint>("hint");

        QTest::newRow("quick scan, both lists") << 7u << 3u << 0 << 1 << true << Message::Summary << 7u
                                                << Hint::TryDeepScan;
        // With no folder items the File Type list, number 2, opens and the summary takes the type
        // count, 3. When both counts are set, as in the row above, the summary takes the folder
        // count, 7.
        QTest::newRow("deep scan, File Type list only")
            << 0u << 3u << int(Deep) << 2 << false << Message::Summary << 3u << Hint::AfterDeepScan;
        QTest::newRow("formatted volume opens the File Type list")
            << 7u << 3u << int(Formatted | Deep) << 2 << false << Message::Summary << 7u << Hint::AfterDeepScan;
        QTest::newRow("formatted, folder-only source")
            << 7u << 3u << int(Formatted | FolderOnly) << 1 << true << Message::Summary << 7u << Hint::TryDeepScan;
        QTest::newRow("kept scan: no deep scan, no hint")
            << 7u << 0u << int(Resumed) << 1 << false << Message::Summary << 7u << Hint::Hidden;
        QTest::newRow("nothing found") << 0u << 0u << 0 << 1 << true << Message::NoDataFound << 0u << Hint::Hidden;
        // The user was already told the APFS volume would not open: no
        // second notice that nothing was found.
        QTest::newRow("nothing found, APFS open failed")
            << 0u << 0u << int(ApfsFailed) << 1 << true << Message::None << 0u << Hint::Hidden;
    }
    void outcome()
    {
        QFETCH(quint32, folderItems);
        QFETCH(quint32, typeItems);
        QFETCH(int, flags);
        ScanEndFacts facts;
        facts.folderItems = folderItems;
        facts.typeItems = typeItems;
        // Each row starts with list 1 shown, so an expected 2 means that the outcome itself
        // changed the list.
        facts.listShown = 1;
        facts.formattedVolume = flags & Formatted;
        facts.fileListOffered = !(flags & FolderOnly);
        facts.deepScan = flags & Deep;
        facts.resumedFromScanInfo = flags & Resumed;
        facts.apfsOpenFailed = flags & ApfsFailed;

        const ScanOutcome outcome = ScanOutcome::Of(facts);
        QTEST(int(outcome.list), "list");
        QTEST(outcome.deepScanOffered, "deepScanOffered");
        QTEST(outcome.message, "message");
        QTEST(outcome.summaryFolders, "summaryFolders");
        QTEST(outcome.hint, "hint");
        QCOMPARE(outcome.fileListOffered, facts.fileListOffered);
    }
};

QTEST_GUILESS_MAIN(TestScanOutcome)
#include "tst_scan_outcome.moc"
