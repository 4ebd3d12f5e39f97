// The lost-partition search page's second half inside the main window:
// a search of make_lost_partition_disk.sh's wiped disk saved and shown
// again on a fresh page (rows and starts against the fixture's oracles, the
// file's size, the resume page's own checks), the ring of ten saved
// searches, choosing rows and the Deep Scan switch, Back with its save
// offer and the clean-up of each flow, and closing the program with the
// save offer and the in-lab offer.
#include "LostSearchFixture.h"

#include "imaging/LostVolumeScanWdgt.h"
#include "saving/ScanInfoRecentList.h"
#include "ui/kit/DeepScanSwitch.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/ResultViews.h"
#include "ui/main/CustomScanWidget.h"
#include "lab/LabConsultDlg.h"
#include "ui/setup/ResumeZozozudiWdgt.h"

#include "TestPaths.h"

#include <QCheckBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidgetItem>
#include <QtTest>

namespace {

// Partition rows: name, size, file system, start.
QStringList PartitionRows(QTreeWidget *tree)
{
    // Only the children of top-level items are listed, so the disk row is left out and the list's
    // size is the number of partitions. The start has to stay the fourth and last field, because
    // roundTrip cuts it out with section('|', 3).
    QStringList rows;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        for (int j = 0; j < tree->topLevelItem(i)->childCount(); ++j) {
            const QTreeWidgetItem *r = tree->topLevelItem(i)->child(j);
            rows << QStringList{r->text(LostColumnName), r->text(LostColumnSize), r->text(LostColumnFileSystem),
                                r->text(LostColumnStartSector)}
                        .join(QLatin1Char('|'));
        }
    return rows;
}

// Kinds in the order of the linked drive list, the image's own entry included. back() compares the
// whole list, so a drive in another place fails as much as a missing one.
QList<int> ListKinds()
{
    QList<int> kinds;
    for (const Drive *d = gApp.DriveList; d; d = d->Next)
        kinds << d->Kind;
    return kinds;
}

void Click(QTreeWidget *tree, QTreeWidgetItem *item)
{
    // visualItemRect gives viewport coordinates, so an item scrolled out of view would have its
    // centre outside the viewport and the click would miss it. The scroll therefore comes first.
    tree->scrollToItem(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
}

// Answers the in-lab offer when it shows: its text kept, the box ticked
// when `tick`, then Close.
struct LabOfferAnswerer
{
    bool tick = false;
    QString text;
    // Point size of the character format at the end of the offer's text; stays 0 until an offer
    // has been seen.
    int points = 0;
    bool seen = false;
    // The timer is a member, so the polling ends with the struct and the captured `this` cannot be
    // used after it. labOffer checks `seen` straight after ConfirmClose returns, so the answer has
    // to be given by a tick that runs inside that call.
    QTimer poller;
    explicit LabOfferAnswerer(bool t) : tick(t)
    {
        QObject::connect(&poller, &QTimer::timeout, [this] {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                auto *offer = qobject_cast<LabConsultDlg *>(top);
                // An offer that is hidden is passed over, and once one offer was answered nothing
                // further is clicked.
                if (!offer || !offer->isVisible() || seen)
                    continue;
                // Set before the button is clicked, so a tick that comes while the dialog is
                // closing does not answer it a second time.
                seen = true;
                // Text and font are taken before Close is clicked, since the dialog need not
                // outlive the click.
                text = offer->textEdit->toPlainText();
                QTextCursor c(offer->textEdit->document());
                c.movePosition(QTextCursor::End);
                points = c.charFormat().font().pointSize();
                offer->checkBox->setChecked(tick);
                offer->CloseButton->click();
            }
        });
        poller.start(10);
    }
};

} // namespace

// Qt Test runs initTestCase once, then init and cleanup around each test and each of its data
// rows. All of them share one main window, its scan page and the global gApp, so whatever a test
// changes there must be put back by init, by cleanup or by the test itself.
class TestLostSearchHistory : public QObject, private LostSearchWindowFixture
{
    Q_OBJECT

    // The page after a search of an empty image of kind `imageKind` by
    // `slide`, with found partitions of `kinds` handed in as the search
    // hands them.
    void SearchWithFinds(Slide slide, int source, quint8 imageKind, const QList<int> &kinds)
    {
        // The image holds only zeros, so the search finds nothing of its own and the rows counted
        // at the end are exactly those handed in below.
        const QString empty = m_work.filePath(QStringLiteral("source.img"));
        QVERIFY(ZeroImage(empty, 8192));
        gApp.SelectedDrive = AddImageDrive(imageKind, empty);
        // This answerer ends with the helper. Notices of the search itself are therefore not among
        // those a test collects with an answerer it makes afterwards.
        MessageAnswerer answers;
        RunFlow(slide, source, answers);
        // The first find starts at 2048 and each further one 409600 later, so a second find starts
        // at 411648 and no two rows share a start.
        qint64 start = 2048;
        for (int kind : kinds) {
            Drive *found = AddFoundVolume(quint8(kind), start, QStringLiteral("FAT32"));
            // Bit 0x01 of Flags marks a partition read back from a saved search, as roundTrip
            // counts them; a fresh find must not carry it.
            found->Flags = 0;
            // The id in the label gives each row a name of its own.
            found->Volume()->SetLabel(QStringLiteral("Lost Drive %1").arg(found->Id));
            start += 409600;
            // Counted by hand, as the empty image's search had no finds to count. With an empty
            // `kinds` it is left alone, which is the "nothing found" case of back().
            ++gApp.LostPartitionCount;
            ScanPage()->OnAddSearchDrive(found, found->Volume()->GetLabel(), 1, 0);
        }
        // A failed check in here returns from this helper only: the calling test runs on, though
        // it is already recorded as failed.
        QCOMPARE(PartitionRows(ScanPage()->m_pTree).size(), kinds.size());
    }

    QString SavedPath(const QString &name) { return m_work.filePath(name); }

    // The program asked to end: the event loop's end is taken back (a loop
    // run once clears it) and the closed panels are shown again.
    void UndoQuit()
    {
        // The quit is queued before the loop starts, so exec() returns on its first pass instead
        // of blocking the test run.
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        QCoreApplication::exec();
        Window()->QuitRequested = false;
        for (const auto &panel : gApp.TopWindowList)
            if (panel.first)
                panel.first->show();
    }

public:
    // Set in the constructor so that it is in place before the first test asks FixtureDir for the
    // images.
    TestLostSearchHistory() { m_fixtureOptions = QStringList{QStringLiteral("--extensive")}; }

private slots:
    void initTestCase() { StartWindowFixture(); }
    void cleanupTestCase() { EndWindowFixture(); }
    void init()
    {
        // The general reset comes first; the values after it are the starting point the tests rely
        // on, such as edition 4, which choosing and close replace row by row.
        ResetState();
        gApp.EditionCode = 4;
        gApp.LostSearchSaved = 0;
        gApp.SavedDrivesLoaded = 0;
        gApp.LostPartitionCount = 0;
        gApp.PageTransitionBusy = false;
        Window()->QuitRequested = false;
        // The tests store lambdas here that capture their own locals by reference. Clearing it
        // keeps the next test from calling one whose locals are gone.
        ScanPage()->SaveFileAnswer = nullptr;
        m_env->settings.Open(UserStoreLocation(gApp.Product))->SetValue(QStringLiteral("HideSmallDisk"), false);
        // With the in-lab offer off, close() meets message boxes only. labOffer switches it on for
        // itself.
        m_env->SetProductKeyValue(QStringLiteral("LabConsultation"), false);
    }
    void cleanup()
    {
        // A notice a failed check left open goes; hidden dialogs are the pages' own.
        for (QWidget *top : QApplication::topLevelWidgets())
            if (qobject_cast<KitMessageDialog *>(top) && top->isVisible())
                top->close();
        // A failed check leaves a test at once, perhaps with a search marked as running or another
        // edition set. These are put back here because the end of the test may not have been
        // reached.
        gApp.SelectedDrive = nullptr;
        gApp.ScanRunning = 0;
        gApp.EditionCode = 4;
        ScanPage()->ResetPage();
        ResetState();
    }

    void roundTrip();
    void rebuiltFatKeepsItsList();
    void defaultName();
    void recentRing();
    void notCreatable();
    void choosing_data();
    void choosing();
    void deepScanSnaps_data();
    void deepScanSnaps();
    void back_data();
    void back();
    void close_data();
    void close();
    void labOffer_data();
    void labOffer();
    void virtualMachineSource();
};

// Standard and extensive pass over wiped.img (image flow), saved, then read
// by a fresh page: the same partition rows, at the starts the oracles give.
void TestLostSearchHistory::roundTrip()
{
    int code = 0;
    const QString dir = FixtureDir(&code);
    // Code 77 means that the images are not available, which skips the test with the fixture's log
    // as the reason. Any other code but 0 is a failure.
    if (code == 77)
        QSKIP(qPrintable(m_fixtureLog));
    QVERIFY2(code == 0, qPrintable(m_fixtureLog));
    const QString wiped = dir + QStringLiteral("/wiped.img");
    gApp.SelectedDrive = AddImageDrive(DriveKindDiskImage, wiped);
    LostVolumeScanWdgt *page = ScanPage();
    MessageAnswerer answers;
    RunFlow(&MainWindow::SlideToImageFileVolumeScanPage, PageZozozudiFromImage, answers);
    QVERIFY(page->m_pExtensiveRow->isVisible());
    // The standard search is over at this point; the button starts the extensive pass over the
    // same image.
    QTest::mouseClick(page->m_pClickHereButton, Qt::LeftButton);
    // The first notice belongs to the standard search, the second to the extensive pass. The
    // running flag is waited for as well, so that the rows are read only after the search has
    // ended; the limit is two minutes.
    QTRY_VERIFY_WITH_TIMEOUT(answers.seen.size() >= 2 && !gApp.ScanRunning, 120000);
    const QStringList before = PartitionRows(page->m_pTree);
    QCOMPARE(before.size(), 4);
    // After the extensive pass the disk row is chosen without the row
    // that would start it again.
    Click(page->m_pTree, page->m_pTree->topLevelItem(0));
    // With no drive selected, -1 stands for the id, so the check fails with a readable value
    // instead of following a null pointer.
    QCOMPARE(QString::number(gApp.SelectedDrive ? gApp.SelectedDrive->Id : -1),
             page->m_pTree->topLevelItem(0)->text(LostColumnId));
    QVERIFY(!page->m_pExtensiveRow->isVisible());

    // The starts mmls and fsstat give on the intact disk, ext4 last.
    QStringList starts;
    // Each line of expected.txt that counts begins with "wiped.img " and has the start as its
    // second field, separated by a space. Lines of other images are skipped.
    QFile expected(dir + QStringLiteral("/expected.txt"));
    QVERIFY(expected.open(QIODevice::ReadOnly));
    for (const QByteArray &line : expected.readAll().split('\n'))
        if (line.startsWith("wiped.img "))
            starts << QString::fromLatin1(line.split(' ').value(1));
    // This start is not taken from expected.txt. It is appended last and the lists are compared in
    // order, so the tree has to show the ext4 row after the other three.
    starts << QStringLiteral("821248");
    QStringList got;
    for (const QString &row : before)
        got << row.section(QLatin1Char('|'), 3);
    QCOMPARE(got, starts);

    const QString path = SavedPath(QStringLiteral("wiped search"));
    QString offered;
    // Takes the place of the file dialog: it receives the proposed path, which is kept for the
    // check of the default name, and returns the path to write.
    page->SaveFileAnswer = [&](const QString &defaultPath) {
        offered = defaultPath;
        return path;
    };
    QVERIFY(page->SaveSearch(page));
    // Two notices from the two passes, then the one of the save. The check is repeated for a while
    // because the last notice may be answered only after SaveSearch has returned.
    QTRY_COMPARE(answers.Titles(), (QStringList{"Search Complete", "Search Complete", "Scan Saved"}));
    QCOMPARE(answers.seen.last().text, QString("\n\nLost Partitions Scan Information is saved successfully."));
    QVERIFY(QFileInfo(offered).fileName().startsWith("Lost Partitions Scan Information ("));
    QCOMPARE(gApp.LostSearchSaved, quint8(1));
    // Three partitions found by their boot sectors, the rebuilt ext4
    // (kind 3, code 131) without a cluster list.
    QCOMPARE(QFileInfo(path).size(), qint64(2560 + 1024 + 4 * (968 + 709)));
    QVERIFY(ResumeZozozudiWdgt::IsLostVolumeScanFile(path));
    QVERIFY(ResumeZozozudiWdgt::CheckScanFileProduct(path));
    QVERIFY(ResumeZozozudiWdgt::CheckScanFileVersion(path));
    const auto store = m_env->settings.Open(UserStoreLocation(gApp.Product));
    QVERIFY(ReadRecentScanInfo(*store, QStringLiteral("LostVolumeSaveScan")).contains(path));

    // A page of its own, with an empty tree: its rows can come only from the file, not from what
    // the search left on the window's page.
    LostVolumeScanWdgt fresh;
    fresh.ShowSearchHistory(path);
    QCOMPARE(fresh.PageState(), int(LostStateSavedShown));
    QCOMPARE(fresh.m_pTitleLabel->text(), QString("Searched Lost Partition History"));
    QCOMPARE(fresh.SearchMode(), 6);
    QCOMPARE(PartitionRows(fresh.m_pTree), before);
    QTreeWidgetItem *disk = fresh.m_pTree->topLevelItem(0);
    QCOMPARE(disk->text(LostColumnName), wiped);
    QCOMPARE(disk->text(LostColumnRowCode), QString("5"));
    QCOMPARE(disk->text(LostColumnSize), QString("1.00 GB"));
    // The saved search's own pictures, drawn by the build.
    for (QTreeWidgetItem *row : {disk, disk->child(0)}) {
        // The name column keeps the path of the row's picture as user data; only the existence of
        // that file is checked, for the disk row and its first partition.
        const QString picture = row->data(LostColumnName, Qt::UserRole).toString();
        QVERIFY2(QFile::exists(picture), qPrintable(picture));
    }
    QVERIFY(Window()->ScanBar->m_pActionButton->isEnabled());
    // The partitions are in the drive list once, marked as read back; the
    // rebuilt ext4 volume carries no list.
    int loaded = 0;
    for (const Drive *d = gApp.DriveList; d; d = d->Next)
        if (d->Flags & 0x01) {
            ++loaded;
            if (d->Kind == DriveKindRebuiltPartition)
                QVERIFY(!d->Volume()->FatCopies);
        }
    QCOMPARE(loaded, 4);
    // Showing the same file again must replace the partitions read back before. Were they added
    // instead, the count would be 8 and not 4.
    fresh.ShowSearchHistory(path);
    loaded = 0;
    // Adds 1 for each drive with the mark and 0 for the others.
    for (const Drive *d = gApp.DriveList; d; d = d->Next)
        loaded += d->Flags & 0x01;
    QCOMPARE(loaded, 4);
}

// The FAT16 volume without its boot sector, rebuilt by the extensive pass:
// its directory-cluster list goes into the file and comes back whole.
void TestLostSearchHistory::rebuiltFatKeepsItsList()
{
    int code = 0;
    const QString dir = FixtureDir(&code);
    if (code == 77)
        QSKIP(qPrintable(m_fixtureLog));
    QVERIFY2(code == 0, qPrintable(m_fixtureLog));
    const QString image = dir + QStringLiteral("/fat16_dirs.img");
    gApp.SelectedDrive = AddImageDrive(DriveKindDiskImage, image);
    LostVolumeScanWdgt *page = ScanPage();
    MessageAnswerer answers;
    RunFlow(&MainWindow::SlideToImageFileVolumeScanPage, PageZozozudiFromImage, answers);
    QTest::mouseClick(page->m_pClickHereButton, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(answers.seen.size() >= 2 && !gApp.ScanRunning, 120000);
    // The cluster numbers are copied out of the drive, so the comparison at the end holds whatever
    // reading the file back does to the drive list.
    QList<quint32> live;
    int partitions = 0;
    for (const Drive *d = gApp.DriveList; d; d = d->Next) {
        // Only the two kinds of image partitions count; the entry of the image itself must not,
        // since the number goes into the expected file size.
        if (d->Kind != DriveKindImageFoundPartition && d->Kind != DriveKindImageRebuiltPartition)
            continue;
        ++partitions;
        // FatCopies points to the first number and FatCopyCount tells how many there are. A
        // rebuilt partition without a list has a null pointer and leaves `live` as it is.
        if (d->Kind == DriveKindImageRebuiltPartition && d->Volume()->FatCopies)
            live = QList<quint32>(d->Volume()->FatCopies, d->Volume()->FatCopies + d->Volume()->FatCopyCount);
    }
    // As the extensive search's own test proves against mmd: 30 folders.
    QCOMPARE(live.size(), 30);

    const QString path = SavedPath(QStringLiteral("fat16 search"));
    page->SaveFileAnswer = [&](const QString &) { return path; };
    QVERIFY(page->SaveSearch(page));
    QTRY_COMPARE(answers.Titles().last(), QString("Scan Saved"));
    // The list adds 4 bytes for each of its 30 entries, 120 in all. With one partition the file
    // has 3584 + 1677 + 120 = 5381 bytes.
    QCOMPARE(QFileInfo(path).size(), qint64(2560 + 1024 + partitions * (968 + 709) + 30 * 4));
    const QStringList before = PartitionRows(page->m_pTree);

    LostVolumeScanWdgt fresh;
    fresh.ShowSearchHistory(path);
    QCOMPARE(PartitionRows(fresh.m_pTree), before);
    QList<quint32> loaded;
    // The mark 0x01 is asked for because the rebuilt drive of the search itself could otherwise be
    // taken for the one from the file, and the comparison would prove nothing.
    for (const Drive *d = gApp.DriveList; d; d = d->Next)
        if ((d->Flags & 0x01) && d->Kind == DriveKindImageRebuiltPartition && d->Volume()->FatCopies) {
            loaded = QList<quint32>(d->Volume()->FatCopies, d->Volume()->FatCopies + d->Volume()->FatCopyCount);
            QCOMPARE(d->GetImagePath(), image);
        }
    // Compares number by number, so the order of the clusters has to survive as well as their
    // count.
    QCOMPARE(loaded, live);
}

// The name is offered as a file name, and Windows does not allow a colon in one. The time 14:05:09
// must therefore appear as 14-05-09, and neither value of the flag may bring a colon in.
void TestLostSearchHistory::defaultName()
{
    const QDateTime at(QDate(2026, 3, 7), QTime(14, 5, 9));
    const QString name = LostSearchDefaultName(at, false);
    QVERIFY2(name.startsWith("Lost Partitions Scan Information (") && name.endsWith(")"), qPrintable(name));
    QVERIFY2(name.contains("14-05-09"), qPrintable(name));
    QVERIFY(!name.contains(':'));
    QVERIFY(!LostSearchDefaultName(at, true).contains(':'));
}

// The eleventh save replaces element 0, the twelfth element 1.
void TestLostSearchHistory::recentRing()
{
    auto store = m_env->settings.Open(UserStoreLocation(gApp.Product));
    // Saves of other tests go into the same store, so list and count are removed first; the count
    // can then be expected to run from 1 to 12.
    store->Remove(QStringLiteral("LostVolumeSaveScan"));
    store->Remove(QStringLiteral("LostVolumeSaveScanCount"));
    for (int i = 0; i < 12; ++i) {
        // Only the list is tested, so the paths need no files behind them.
        ScanPage()->AddSavedSearchToList(ScanPage(), QStringLiteral("/s/%1").arg(i));
        // The count goes on past ten: it is the number of saves so far, not the number of entries
        // kept.
        QCOMPARE(store->Value("LostVolumeSaveScanCount").toInt(), i + 1);
    }
    // `i` begins at 0, so the eleventh save is "/s/10" and lies at element 0, the twelfth "/s/11"
    // at element 1. The list's size stays 10.
    QCOMPARE(store->Value(RecentScanInfoKey("LostVolumeSaveScan", 0)).toString(), QString("/s/10"));
    QCOMPARE(store->Value(RecentScanInfoKey("LostVolumeSaveScan", 1)).toString(), QString("/s/11"));
    QCOMPARE(store->Value("LostVolumeSaveScan/size").toInt(), 10);
    // Saves of lost-partition searches are counted under their own key; this other count must not
    // be touched.
    QVERIFY(store->Value("SaveScanInformationCount").isNull());
}

// A file that cannot be written is said, and nothing is marked as saved.
void TestLostSearchHistory::notCreatable()
{
    SearchWithFinds(&MainWindow::SlideToImageFileVolumeScanPage, PageZozozudiFromImage, DriveKindDiskImage,
                    {DriveKindImageFoundPartition});
    // The folder does not exist, so creating the file fails whatever rights the test runs with.
    const QString path = m_work.filePath(QStringLiteral("no such folder/search"));
    ScanPage()->SaveFileAnswer = [&](const QString &) { return path; };
    MessageAnswerer answers;
    QVERIFY(!ScanPage()->SaveSearch(ScanPage()));
    QCOMPARE(answers.Titles(), QStringList{"Scan Not Saved"});
    QVERIFY(!QFileInfo::exists(path));
    QCOMPARE(gApp.LostSearchSaved, quint8(0));
    // The image the search reads is no place for the file.
    ScanPage()->SaveFileAnswer = [&](const QString &) { return m_work.filePath(QStringLiteral("source.img")); };
    // Read before the attempt and compared after it, so the refusal has to come before anything is
    // written. If this read fails, the empty result makes the comparison fail too.
    const QByteArray image = [&] {
        QFile f(m_work.filePath(QStringLiteral("source.img")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    QVERIFY(!ScanPage()->SaveSearch(ScanPage()));
    // The same answerer serves both attempts, so its list holds the title of the first one as
    // well.
    QCOMPARE(answers.Titles(), (QStringList{"Scan Not Saved", "Invalid Destination"}));
    QFile f(m_work.filePath(QStringLiteral("source.img")));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), image);
}

void TestLostSearchHistory::choosing_data()
{
    QTest::addColumn<bool>("savedShown");
    QTest::addColumn<bool>("partitionRow");
    QTest::addColumn<int>("edition");
    QTest::addColumn<bool>("searching");
    QTest::addColumn<bool>("selectsRow");   // SelectedDrive is the row's drive
    // The row that starts the extensive search and the Deep Scan row are never expected together:
    // the first goes with the disk row of a standard search, the second with a partition row.
    QTest::addColumn<bool>("extensiveShown");
    QTest::addColumn<bool>("deepScanShown");
    QTest::addColumn<int>("switchValue");
    QTest::addColumn<QStringList>("scanMessages"); // of the scan bar's two checks
    const QStringList choose{"Choose a partition to scan for data."};
    QTest::newRow("standard search, disk row") << false << false << 4 << false << true << true << false << 0 << choose;
    QTest::newRow("partition row") << false << true << 4 << false << true << false << true << 0 << QStringList{};
    // Editions 6 and 7 find the switch already at 100 when a partition is chosen, edition 4 finds
    // it at 0.
    QTest::newRow("partition row, forensic edition") << false << true << 6 << false << true << false << true << 100
                                                     << QStringList{};
    QTest::newRow("partition row, edition 7") << false << true << 7 << false << true << false << true << 100
                                              << QStringList{};
    // The disk row of a saved search selects nothing: the drive chosen before is dropped, neither
    // extra row shows, and the scan bar's checks refuse without a message.
    QTest::newRow("saved search, disk row") << true << false << 4 << false << false << false << false << 0
                                            << QStringList{};
    QTest::newRow("saved search, partition row") << true << true << 4 << false << true << false << true << 0
                                                 << QStringList{};
    // During a search a click changes nothing: the earlier drive stays selected and the extensive
    // row stays as it was.
    QTest::newRow("while searching") << false << true << 4 << true << false << true << false << 0 << QStringList{};
    // Read back, a partition may carry the id of a disk of this session.
    QTest::newRow("saved search, partition with a disk's id") << true << true << 4 << false << true << false << true
                                                              << 0 << QStringList{};
}

void TestLostSearchHistory::choosing()
{
    QFETCH(bool, savedShown);
    QFETCH(bool, partitionRow);
    QFETCH(int, edition);
    QFETCH(bool, searching);
    QFETCH(bool, selectsRow);
    QFETCH(bool, extensiveShown);
    QFETCH(bool, deepScanShown);
    QFETCH(int, switchValue);
    QFETCH(QStringList, scanMessages);
    gApp.EditionCode = quint8(edition);
    // Two finds of different kinds, so that the checks below can tell which of them a click has
    // chosen.
    SearchWithFinds(&MainWindow::SlideToImageFileVolumeScanPage, PageZozozudiFromImage, DriveKindDiskImage,
                    {DriveKindImageFoundPartition, DriveKindImageRebuiltPartition});
    LostVolumeScanWdgt *page = ScanPage();
    if (savedShown) {
        // The last drive in the list is the rebuilt partition and the first is the image. Giving
        // both one id before the save puts that id into the file. The case is recognised by its
        // row name, so the name and this text must change together.
        if (QByteArray(QTest::currentDataTag()).contains("disk's id"))
            gApp.DriveListTail->Id = gApp.DriveList->Id;
        const QString path = SavedPath(QStringLiteral("choosing"));
        page->SaveFileAnswer = [&](const QString &) { return path; };
        MessageAnswerer answers;
        QVERIFY(page->SaveSearch(page));
        QTRY_COMPARE(answers.seen.size(), 1);
        page->ShowSearchHistory(path);
        QCOMPARE(PartitionRows(page->m_pTree).size(), 2);
    }
    QTreeWidgetItem *disk = page->m_pTree->topLevelItem(0);
    // child(1) is the second find, the rebuilt partition.
    QTreeWidgetItem *row = partitionRow ? disk->child(1) : disk;
    // The image is selected beforehand so that the outcomes differ: a click during a search must
    // leave it, and the disk row of a saved search must clear it to null.
    Drive *sentinel = gApp.DriveList;
    gApp.SelectedDrive = sentinel;
    // No search runs here; only the flag is raised for the one click and lowered straight after
    // it.
    gApp.ScanRunning = searching ? 1 : 0;
    Click(page->m_pTree, row);
    gApp.ScanRunning = 0;
    if (selectsRow) {
        QVERIFY(gApp.SelectedDrive);
        QCOMPARE(QString::number(gApp.SelectedDrive->Id), partitionRow ? row->text(LostColumnId)
                                                                       : QString::number(sentinel->Id));
        // Where partition and disk share an id, the id check alone would also pass with the disk
        // selected. The kind shows that the partition was found.
        if (partitionRow)
            QCOMPARE(int(gApp.SelectedDrive->Kind), int(DriveKindImageRebuiltPartition));
    } else {
        QCOMPARE(gApp.SelectedDrive, searching ? sentinel : nullptr);
    }
    QCOMPARE(page->m_pExtensiveRow->isVisible(), extensiveShown);
    QCOMPARE(page->m_pDeepScanRow->isVisible(), deepScanShown);
    QCOMPARE(page->m_pDeepScanSwitch->value(), switchValue);
    // The global flag follows the switch: 0 gives 0 and 100 gives 1.
    QCOMPARE(int(gApp.DeepScanSelected), switchValue ? 1 : 0);

    if (searching)
        return;
    MessageAnswerer answers;
    // Both checks have to pass, and the second is not asked when the first refuses. Only a chosen
    // partition row gets through; the disk row of a standard search yields the one message in the
    // table.
    const bool ready = page->IsPartitionSelected() && page->CheckDiskKindForScan();
    QCOMPARE(ready, selectsRow && partitionRow);
    QStringList texts;
    for (const SeenMessage &m : answers.seen)
        texts << m.text.trimmed();
    QCOMPARE(texts, scanMessages);
}

void TestLostSearchHistory::deepScanSnaps_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("snapped");
    // The two values on either side of the middle: 49 falls back to 0, 50 goes on to 100.
    QTest::newRow("49") << 49 << 0;
    QTest::newRow("50") << 50 << 100;
}

void TestLostSearchHistory::deepScanSnaps()
{
    QFETCH(int, value);
    LostVolumeScanWdgt *page = ScanPage();
    page->m_pDeepScanSwitch->setValue(value);
    // setValue only moves the switch. The signal is sent by hand in place of the user's click, and
    // its handler does the snapping and sets the global flag.
    emit page->m_pDeepScanSwitch->toggled();
    QTEST(page->m_pDeepScanSwitch->value(), "snapped");
    QCOMPARE(int(gApp.DeepScanSelected), value >= 50 ? 1 : 0);
    QCOMPARE(page->m_pDeepScanLabel->text(), QString("Deep Scan"));
    QCOMPARE(page->m_pDeepScanRow->height(), 19);
}

void TestLostSearchHistory::back_data()
{
    QTest::addColumn<Slide>("slide");
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("imageKind");
    QTest::addColumn<QList<int>>("found");
    QTest::addColumn<int>("saved"); // 0 not, 1 saved, 2 saved and read back
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<bool>("fileChosen");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<bool>("left");
    // The kinds left in the drive list afterwards, in list order, the image's own kind first.
    QTest::addColumn<QList<int>>("remaining");
    const Slide fromImage = &MainWindow::SlideToImageFileVolumeScanPage;
    const QList<int> two{13, 14};
    // The numbers after the slide are the source page and the kind of the image. Cancel keeps the
    // user on the page with every drive in place.
    QTest::newRow("unsaved, Cancel") << fromImage << 6 << 6 << two << 0 << QStringList{"CancelButton"} << false
                                     << QStringList{"Save Scan"} << false << QList<int>{6, 13, 14};
    // Yes followed by a cancelled file dialog counts as Cancel: the page stays and no drive is
    // removed.
    QTest::newRow("unsaved, Yes, save cancelled") << fromImage << 6 << 6 << two << 0 << QStringList{"YesButton"}
                                                  << false << QStringList{"Save Scan"} << false
                                                  << QList<int>{6, 13, 14};
    QTest::newRow("unsaved, Yes, saved") << fromImage << 6 << 6 << two << 0 << QStringList{"YesButton"} << true
                                         << QStringList{"Save Scan", "Scan Saved"} << true << QList<int>{};
    QTest::newRow("unsaved, No, image file") << fromImage << 6 << 6 << two << 0 << QStringList{"NoButton"} << false
                                             << QStringList{"Save Scan"} << true << QList<int>{};
    // Here only the finds are removed. In the image-file flow above the opened image goes with
    // them.
    QTest::newRow("No, created image keeps the image")
        << &MainWindow::SlideToCreatedImageVolumeScanPage << 12 << 9 << two << 0 << QStringList{"NoButton"} << false
        << QStringList{"Save Scan"} << true << QList<int>{9};
    // The find of kind 2 is there to show the limit: of {6, 2, 13} only 13 is taken out.
    QTest::newRow("No, forensic image: only kinds 13 and 14")
        << &MainWindow::SlideToForensicImageVolumeScanPage << 22 << 6 << QList<int>{2, 13} << 0
        << QStringList{"NoButton"} << false << QStringList{"Save Scan"} << true << QList<int>{6, 2};
    QTest::newRow("nothing found") << fromImage << 6 << 6 << QList<int>{} << 0 << QStringList{} << false
                                   << QStringList{} << true << QList<int>{6};
    // The finds stay in the drive list even though the page is left. Only a search that was also
    // read back, as in the next row, is cleaned up without an offer.
    QTest::newRow("saved: no offer, no clean-up") << fromImage << 6 << 6 << two << 1 << QStringList{} << false
                                                  << QStringList{} << true << QList<int>{6, 13, 14};
    QTest::newRow("saved search read back: clean-up") << fromImage << 6 << 6 << two << 2 << QStringList{} << false
                                                      << QStringList{} << true << QList<int>{};
}

void TestLostSearchHistory::back()
{
    QFETCH(Slide, slide);
    QFETCH(int, source);
    QFETCH(int, imageKind);
    QFETCH(QList<int>, found);
    QFETCH(int, saved);
    QFETCH(QStringList, answers);
    QFETCH(bool, fileChosen);
    QFETCH(bool, left);
    SearchWithFinds(slide, source, quint8(imageKind), found);
    LostVolumeScanWdgt *page = ScanPage();
    // The states are set as flags and no file is written or read for them, so these rows test only
    // what Back makes of the flags.
    gApp.LostSearchSaved = saved ? 1 : 0;
    gApp.SavedDrivesLoaded = saved == 2 ? 1 : 0;
    const QString path = SavedPath(QStringLiteral("back search"));
    // The rows share this file name. Without the removal, a file from an earlier row would pass
    // for one saved by this row.
    QFile::remove(path);
    page->SaveFileAnswer = [&](const QString &) { return fileChosen ? path : QString(); };
    MessageAnswerer answerer(answers);
    QTest::mouseClick(page->m_pBackButton, Qt::LeftButton);
    // Back may slide to another page; tree and drive list are looked at only after the transition
    // has ended.
    QTRY_VERIFY(!gApp.PageTransitionBusy);
    QFETCH(QStringList, titles);
    QTRY_COMPARE(answerer.Titles(), titles);
    if (!answerer.seen.isEmpty())
        QCOMPARE(answerer.seen.first().text, QString("Save Scan Information for Lost Partitions?\n\nClick Yes if you "
                                                     "wish to resume recovery at a later stage."));
    // Leaving resets the page: the tree is emptied and hidden.
    QCOMPARE(page->m_pTree->topLevelItemCount() == 0, left);
    // A path is handed out only in the row that answers Yes and saves, so the file must exist
    // there and in no other row.
    QCOMPARE(QFileInfo::exists(path), fileChosen);
    QTEST(ListKinds(), "remaining");
    if (left)
        QCOMPARE(gApp.LostPartitionCount, 0u);
}

void TestLostSearchHistory::close_data()
{
    QTest::addColumn<int>("edition");
    QTest::addColumn<bool>("searching");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<bool>("fileChosen");
    // An empty text means that no message may appear at all.
    QTest::addColumn<QString>("question");
    QTest::addColumn<bool>("quits");
    const QString offer = QStringLiteral("Save Scan Information for Lost Partitions?");
    QTest::newRow("while searching") << 4 << true << false << QStringList{} << false << QString() << false;
    QTest::newRow("unsaved, No") << 4 << false << false << QStringList{"NoButton"} << false << offer << true;
    QTest::newRow("unsaved, Cancel") << 4 << false << false << QStringList{"CancelButton"} << false << offer << false;
    QTest::newRow("unsaved, Yes, save cancelled") << 4 << false << false << QStringList{"YesButton"} << false << offer
                                                  << false;
    QTest::newRow("unsaved, Yes, saved") << 4 << false << false << QStringList{"YesButton"} << true << offer << true;
    // The answers mean different things in the two questions. No to the save offer closes the
    // program without saving, while No to this plain question keeps it open.
    QTest::newRow("saved, Yes") << 4 << false << true << QStringList{"YesButton"} << false
                                << "Do you want to close Salvorix ?" << true;
    QTest::newRow("saved, No") << 4 << false << true << QStringList{"NoButton"} << false
                               << "Do you want to close Salvorix ?" << false;
    QTest::newRow("saved, edition 6") << 6 << false << true << QStringList{"YesButton"} << false
                                      << "Do you want to close Corvanta ?" << true;
    QTest::newRow("saved, edition 7") << 7 << false << true << QStringList{"YesButton"} << false
                                      << "Do you want to close Tessarch ?" << true;
}

void TestLostSearchHistory::close()
{
    QFETCH(int, edition);
    QFETCH(bool, searching);
    QFETCH(bool, saved);
    QFETCH(QStringList, answers);
    QFETCH(bool, fileChosen);
    QFETCH(QString, question);
    QFETCH(bool, quits);
    SearchWithFinds(&MainWindow::SlideToImageFileVolumeScanPage, PageZozozudiFromImage, DriveKindDiskImage,
                    {DriveKindImageFoundPartition});
    // Set after the search, which has run with the edition from init(). The edition decides the
    // program name in the question.
    gApp.EditionCode = quint8(edition);
    gApp.LostSearchSaved = saved ? 1 : 0;
    gApp.ScanRunning = searching ? 1 : 0;
    const QString path = SavedPath(QStringLiteral("close search"));
    ScanPage()->SaveFileAnswer = [&](const QString &) { return fileChosen ? path : QString(); };
    MessageAnswerer answerer(answers);
    ScanPage()->ConfirmClose();
    gApp.ScanRunning = 0;
    // Either both are empty or neither is: a message that was not expected fails as well as one
    // that is missing.
    QCOMPARE(answerer.seen.isEmpty(), question.isEmpty());
    if (!question.isEmpty()) {
        QCOMPARE(answerer.seen.first().title, QString("Exit"));
        // Only a part of the text is asked for, as the save offer and the plain question go on
        // differently.
        QVERIFY2(answerer.seen.first().text.contains(question), qPrintable(answerer.seen.first().text));
    }
    QCOMPARE(Window()->QuitRequested, quits);
    // A row that ended in a quit must be undone here, or the following tests would find closed
    // panels and an event loop told to end.
    if (quits)
        UndoQuit();
}

void TestLostSearchHistory::labOffer_data()
{
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("messaging");
    QTest::addColumn<bool>("tick");
    QTest::addColumn<QString>("contact"); // empty: no consultation paragraph
    // A messaging number alone brings no contact line; the paragraph depends on the phone number.
    QTest::newRow("no numbers") << QString() << QString("777") << false << QString();
    QTest::newRow("phone") << QString("555-0100") << QString() << true << QString("Call Us: 555-0100");
    QTest::newRow("phone and messaging") << QString("555-0100") << QString("777") << false
                                         << QString("Call Us: 555-0100        Whats App: 777");
}

// The close confirmed with "LabConsultation" on: the offer first, its box
// stored back, then the quit.
void TestLostSearchHistory::labOffer()
{
    QFETCH(QString, phone);
    QFETCH(QString, messaging);
    QFETCH(bool, tick);
    QFETCH(QString, contact);
    SearchWithFinds(&MainWindow::SlideToImageFileVolumeScanPage, PageZozozudiFromImage, DriveKindDiskImage,
                    {DriveKindImageFoundPartition});
    // With the search marked as saved, the plain closing question comes and Yes confirms it. The
    // lab offer is not a message box, so `offer` answers it and it does not show among the titles.
    gApp.LostSearchSaved = 1;
    m_env->SetProductKeyValue(QStringLiteral("LabConsultation"), true);
    m_env->SetProductKeyValue(QStringLiteral("EN/LabConsultationNo"), phone);
    m_env->SetProductKeyValue(QStringLiteral("EN/WhatsAppNo"), messaging);
    MessageAnswerer answerer({"YesButton"});
    LabOfferAnswerer offer(tick);
    ScanPage()->ConfirmClose();
    QVERIFY(offer.seen);
    QCOMPARE(answerer.Titles(), QStringList{"Exit"});
    QVERIFY(offer.text.contains("We also offer in-lab data recovery services where we can recover up to 100% of your "
                                "data in our Class 100 Clean Room."));
    QCOMPARE(offer.text.contains("For Free Consultation"), !contact.isEmpty());
    // The contact line has to close the text: anything after it, such as an empty messaging entry
    // when only the phone is set, fails the check.
    if (!contact.isEmpty())
        QVERIFY2(offer.text.endsWith(contact), qPrintable(offer.text));
    QCOMPARE(offer.points, 11);
    const auto key = m_env->settings.Open(platform::SettingsLocationForRegistryPath(gApp.SettingsRegPath));
    // The box is stored the other way round: ticked turns the offer off for later, unticked leaves
    // it on.
    QCOMPARE(key->Value(QStringLiteral("LabConsultation")).toBool(), !tick);
    QVERIFY(Window()->QuitRequested);
    UndoQuit();
}

// A search of an opened virtual-machine disk: its image as source text and
// its kind in the header; read back, the machine names the disk row.
void TestLostSearchHistory::virtualMachineSource()
{
    SearchWithFinds(&MainWindow::SlideToImageFileVolumeScanPage, PageZozozudiFromImage, DriveKindDiskImage,
                    {DriveKindImageFoundPartition});
    const QString machine = m_work.filePath(QStringLiteral("machine.vdi"));
    QVERIFY(ZeroImage(machine, 16));
    // Set after the search, so the selected drive is still the plain image while the save has to
    // take the machine as its source.
    gApp.VmImageType = 2;
    gApp.VmImagePath = machine;
    const QString path = SavedPath(QStringLiteral("machine search"));
    {
        // A file of that name is replaced whole.
        QFile earlier(path);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        // Much longer than the new file of 5261 bytes, so any rest of the old content would show
        // in the size.
        earlier.write(QByteArray(100000, 'x'));
    }
    ScanPage()->SaveFileAnswer = [&](const QString &) { return path; };
    {
        MessageAnswerer answers;
        QVERIFY(ScanPage()->SaveSearch(ScanPage()));
        QTRY_COMPARE(answers.seen.size(), 1);
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QCOMPARE(bytes.size(), 2560 + 1024 + 968 + 709);
    // The machine type 2 set above has to be found at this place in the file.
    QCOMPARE(int(bytes.at(1188)), 2);
    // All three are changed from what was saved, so the values checked below can only come from
    // the file.
    gApp.VmImageType = 0;
    gApp.VmImageMode = 0;
    gApp.VmImagePath = QStringLiteral("/earlier");
    LostVolumeScanWdgt fresh;
    fresh.ShowSearchHistory(path);
    QCOMPARE(gApp.VmImageMode, quint8(1));
    QCOMPARE(gApp.VmImageType, 2u);
    QCOMPARE(gApp.VmImagePath, machine);
    QTreeWidgetItem *disk = fresh.m_pTree->topLevelItem(0);
    // The row shows the name of the machine's program instead of the path of an image.
    QCOMPARE(disk->text(LostColumnName), QString("VirtualBox"));
    QCOMPARE((QStringList{disk->text(LostColumnType), disk->text(LostColumnKind)}),
             (QStringList{"Virtual Disk", "Partition"}));
    QCOMPARE(disk->childCount(), 1);

    // A machine image that is gone leaves the path as it was; the rows show.
    QVERIFY(QFile::remove(machine));
    gApp.VmImagePath = QStringLiteral("/earlier");
    // The same page reads the same file again. The missing machine changes nothing but the path,
    // and the count of one row shows that the earlier rows were replaced.
    fresh.ShowSearchHistory(path);
    QCOMPARE(gApp.VmImagePath, QString("/earlier"));
    QCOMPARE(fresh.m_pTree->topLevelItem(0)->childCount(), 1);
    // The machine settings are global, so they are cleared again and later use does not start with
    // a machine image set.
    gApp.VmImageMode = 0;
    gApp.VmImageType = 0;
    gApp.VmImagePath.clear();
}

// The class with Q_OBJECT is declared in this .cpp, so the generated .moc file has to be included
// after it; without it the program would not link.
QTEST_MAIN(TestLostSearchHistory)
#include "tst_lost_search_history.moc"
