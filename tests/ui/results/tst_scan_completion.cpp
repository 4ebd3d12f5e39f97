// The end of a scan on the result page: list buttons by source, the
// summary, "No Data Found" and "Scan Aborted", the list shown first, every
// entry and item marked, the status line and the folder lookup of an entry.
#include "../kit/KitTestSupport.h"

#include "disk/DriveRecords.h"
#include "model/FoundEntry.h"
#include "model/FoundModel.h"
#include "ui/kit/ExtendedSmallMessageDlg.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/MsgInfoDlg.h"
#include "ui/kit/ResultViews.h"
#include "ui/main/FloatingPanels.h"
#include "ui/results/CustomSearchWidget.h"
#include "ui/results/ScanResultPageWdgt.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextEdit>
#include <QTreeWidgetItemIterator>

#include <memory>

namespace {

// One message box as a user would read it. endDialogs joins the two fields as "title|text" to
// compare them with its expected notice.
struct Notice
{
    QString title;
    QString text;
};

// Every small message box that opens while `during` runs, closed at once.
QList<Notice> NoticesDuring(const std::function<void()> &during)
{
    QList<Notice> notices;
    // The timer fires only while an event loop runs: a loop started inside during(), as a modal
    // box does, or the wait after it. It is declared after the list its lambda refers to, so it is
    // destroyed first and cannot fire into a dead list.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&notices] {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<ExtendedSmallMessageDlg *>(top);
            // A closed box may still be among the top-level widgets on the next tick, 10 ms later.
            // Without the visibility test it would be recorded a second time, and the count of one
            // in endDialogs would fail.
            if (box && box->isVisible()) {
                const auto *edit = box->findChild<QTextEdit *>();
                notices.append({box->TitleTextLabel() ? box->TitleTextLabel()->text() : QString(),
                                edit ? edit->toPlainText().trimmed() : QString()});
                // Closing a modal box also ends its event loop, which lets during() go on to its
                // next step.
                box->close();
            }
        }
    });
    closer.start(10);
    during();
    // Boxes opened without blocking, or from queued events, appear only after during() has
    // returned. The 100 ms leave room for about ten ticks to catch them.
    QTest::qWait(100);
    return notices;
}

// Builds a record, lets NewFoundFileRecord make the entry from it, then puts the entry in the
// found list and the three indexes by hand. Tests add the same id twice with different fsKind
// values, so the id alone does not identify an entry.
FoundEntry *AddEntry(quint32 id, quint32 parentId, quint8 attributes, quint8 fsKind, quint64 size,
                     quint32 typeParentId = 0)
{
    // Value initialisation zeroes the members not set below, so the view marks a test later
    // expects to be 1 really have to be written by the page.
    FoundEntry record{};
    record.id = id;
    record.parentId = parentId;
    record.attributes = attributes;
    record.fsKind = fsKind;
    record.size = size;
    record.typeParentId = typeParentId;
    // Entries start unchecked, so a test that finds kMarkChecked at the end has seen the mark
    // change.
    record.treeMark = kMarkUnchecked;
    FoundEntry *entry = NewFoundFileRecord(record, u"x");
    AppendToFoundList(entry);
    gApp.FoundIdIndex.insert(id, entry);
    gApp.FoundChildrenIndex.insert(parentId, entry);
    gApp.FoundParentIndex.insert(id, parentId);
    return entry;
}

// Makes a list of exactly one drive, which is head, tail and selection at once. Call it before the
// page is told of the end of the scan, since what the page offers depends on the source.
Drive *SelectVolume(int kind, int fileSys, int marker)
{
    // The old list goes first, because the assignment to gApp.DriveList below drops the only head
    // pointer to it.
    FreeGlobalDriveList();
    Drive *drive = NewDrive(quint8(kind));
    // Where the drive has no volume record, fileSys and marker are ignored and only the kind
    // counts.
    if (VolumeRecord *volume = drive->Volume()) {
        volume->FileSysKind = quint8(fileSys);
        volume->FsCode = fileSys == FileSysNtfs ? 7 : 2;
        volume->RawRegion = quint8(marker);
    }
    gApp.DriveList = gApp.DriveListTail = gApp.SelectedDrive = drive;
    return drive;
}

} // namespace

// The tests share state through gApp and gPageState, not through members of this class. Each
// builds its own page and source, and cleanup() runs after every data row, even when a failed
// check has left the test function early, so state that must not reach the next row belongs there.
class TestScanCompletion : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScanResultPageWdgt> NewPage()
    {
        auto page = std::make_unique<ScanResultPageWdgt>();
        // InitScanView puts the page into the state of a starting scan. endInTurns calls it a
        // second time on the same page to play a new scan.
        page->InitScanView();
        return page;
    }

    // A folder tree (or File Type tree) of `items` items under one root.
    static void FillTree(QTreeWidget *tree, int items)
    {
        if (items <= 0)
            return;
        // The root counts as one of the items: 3 gives the root, "folder 1" and "folder 2". The
        // expected "3 folders" in the summaries include it.
        auto *root = new QTreeWidgetItem(tree, {QStringLiteral("root")});
        for (int i = 1; i < items; ++i)
            new QTreeWidgetItem(root, {QStringLiteral("folder %1").arg(i)});
    }

private slots:
    void initTestCase() { PrepareKitEnvironment(); }

    void cleanupTestCase()
    {
        ClearFoundModel();
        FreeGlobalDriveList();
        FinishKitEnvironment();
    }

    void cleanup()
    {
        ResetKitState();
        // topLevelWidgets() returns a list of its own, so closing windows does not disturb the
        // loop.
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (qobject_cast<MsgInfoDlg *>(top))
                top->close();
        }
        ClearFoundModel();
        // The selection is cleared before the drives are freed, so it never points at a freed
        // drive.
        gApp.SelectedDrive = nullptr;
        FreeGlobalDriveList();
        gApp.OpticalSourceSelected = 0;
        // Each row starts as a quick scan that was not resumed. endDialogs sets only the flags
        // that differ from this.
        gApp.DeepScanFlag = 0;
        gApp.QuickScanFlag = 1;
        gPageState.ResumedFromScanInfo = 0;
    }

    // The list buttons a finished scan offers, by source.
    void listButtonsBySource_data()
    {
        QTest::addColumn<int>("kind"); // -1 optical
        QTest::addColumn<int>("fileSys");
        QTest::addColumn<int>("marker");
        QTest::addColumn<bool>("fileList");
        QTest::addColumn<bool>("deletedList");
        QTest::newRow("optical") << -1 << 0 << 0 << true << true;
        // For these kinds both list buttons stay off, while the folder list button is still
        // expected to be on.
        for (int disk : {0, 4, 6, 9})
            QTest::addRow("disk kind %d", disk) << disk << 0 << 0 << false << false;
        // Differs from the next row only in the marker, so the pair shows that a RawRegion of 16
        // alone takes both lists away from a FAT volume.
        QTest::newRow("lost FAT volume") << 1 << int(FileSysFat) << 16 << false << false;
        QTest::newRow("FAT volume") << 1 << int(FileSysFat) << 0 << true << true;
        QTest::newRow("NTFS volume") << 1 << int(FileSysNtfs) << 0 << true << true;
        QTest::newRow("exFAT volume") << 1 << int(FileSysExFat) << 0 << true << true;
        QTest::newRow("AFF4-L image") << 7 << int(FileSysLogicalImage) << 0 << true << true;
        QTest::newRow("ext volume") << 24 << int(FileSysExt) << 0 << true << true;
    }
    void listButtonsBySource()
    {
        QFETCH(int, kind);
        QFETCH(int, fileSys);
        QFETCH(int, marker);
        QFETCH(bool, fileList);
        QFETCH(bool, deletedList);
        if (kind < 0)
            gApp.OpticalSourceSelected = 1;
        else
            SelectVolume(kind, fileSys, marker);
        auto page = NewPage();
        // The source has to be set up before this call, as the lists on offer depend on it.
        page->SelectInitialListMode();
        FillTree(page->m_pNormalListTree, 3);
        gApp.FoundFileCount = 5;
        // Whatever its name says, this call runs the end of the scan on the page: buttons, scan
        // bar, marks and counts. ShowRootChild, called after it in other tests, takes the
        // completed flag and brings the dialogs.
        page->OnHideMacFileSysWidget(QString());
        QVERIFY(page->m_pClassicListButton->isEnabled());
        QCOMPARE(page->m_pFileListButton->isEnabled(), fileList);
        QCOMPARE(page->m_pDeletedListButton->isEnabled(), deletedList);
        QVERIFY(!page->m_pTagListButton->isEnabled());
        QVERIFY(page->m_pFileListButton->toolTip().isEmpty());
        gApp.FoundFileCount = 0;
    }

    // The page as a result browser after the end of a scan.
    void resultBrowserLook()
    {
        SelectVolume(1, FileSysFat, 0);
        auto page = NewPage();
        FillTree(page->m_pNormalListTree, 2);
        CustomScanWidget *bar = gApp.MainWnd->ScanBar;
        gApp.ScanRunning = 0;
        page->OnHideMacFileSysWidget(QString());
        QCOMPARE(gApp.ResultViewMode, 1u);
        // The test never shows the page, so isVisible() would be false for all its child widgets.
        // isHidden() tells whether a widget was itself hidden, which also holds in a window that
        // is not shown.
        QVERIFY(!page->m_pNormalListTree->isHidden() && page->m_pFileListTree->isHidden());
        QVERIFY(page->m_pClassicListButton->isChecked() && !page->m_pFileListButton->isChecked());
        QVERIFY(page->m_pScanDetailsLinkButton->isHidden());
        QCOMPARE(bar->GetMode(), 4);
        QVERIFY(bar->PauseButton->isHidden() && bar->StopButtonOnResult->isHidden());
        QVERIFY(page->m_pBackButton->isEnabled());
        QVERIFY(gApp.MainWnd->AboutAction->isEnabled());
        // Actions keep their own visible flag, independent of whether a window is shown, so
        // isVisible() works here where it would not for the widgets.
        QVERIFY(page->m_pSaveScanAction->isVisible() && page->m_pSaveScanAction->isEnabled());
        QVERIFY(page->m_pExportFileListAction->isVisible() && page->m_pExportFileListAction->isEnabled());
        QVERIFY(!page->m_pSearchWidget->isHidden() && !page->m_pFindExpandButton->isHidden());
        QVERIFY(page->m_pFindButton->isHidden());
        QCOMPARE(gApp.DetailsViewActive, quint8(1));
        QVERIFY(page->m_pDetailsViewAction->isChecked());
        // A quick scan offers the deep scan.
        QVERIFY(!page->m_pDeepScanLinkButton->isHidden() && page->m_pDeepScanLinkButton->isEnabled());
    }

    // Completed with data: the summary (hint by the kind of scan); completed
    // without data: "No Data Found"; stopped: "Scan Aborted".
    void endDialogs_data()
    {
        QTest::addColumn<bool>("completed");
        QTest::addColumn<int>("items");
        QTest::addColumn<int>("scan"); // 0 quick, 1 deep, 2 resumed
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QString>("hint");
        QTest::newRow("quick, data") << true << 3 << 0 << ""
                                     << "In case you do not find what you are looking for, please click on 'Deep "
                                        "Scan' at the bottom of the results window for better results.";
        QTest::newRow("deep, data") << true << 3 << 1 << "" << "Click 'OK' to view all the data found in the Deep Scan.";
        // The empty hint of this row is not compared: for a resumed scan the test expects the bulb
        // to be hidden and skips the hint text.
        QTest::newRow("resumed, data") << true << 3 << 2 << "" << "";
        QTest::newRow("completed, empty") << true << 0 << 0 << "No Data Found|No data found after scanning media."
                                          << "";
        // Items were found here too. The row shows that stopping wins over the data: the notice
        // comes and no summary is shown.
        QTest::newRow("stopped") << false << 3 << 0 << "Scan Aborted|Scanning process aborted." << "";
    }
    void endDialogs()
    {
        QFETCH(bool, completed);
        QFETCH(int, items);
        QFETCH(int, scan);
        QFETCH(QString, notice);
        QFETCH(QString, hint);
        SelectVolume(1, FileSysFat, 0);
        auto page = NewPage();
        gApp.DeepScanFlag = scan == 1 ? 1 : 0;
        gPageState.ResumedFromScanInfo = scan == 2 ? 1 : 0;
        FillTree(page->m_pNormalListTree, items);
        gApp.FoundFileCount = items ? 4 : 0;
        // 3 * 1024 * 1024 bytes is what the summary below words as "3  MB".
        gApp.FoundTotalBytes = items ? 3 * 1024 * 1024 : 0;
        // Both calls run under the closing timer, so a notice that blocks cannot hang the test.
        // The timer picks out ExtendedSmallMessageDlg boxes, and the summary is still open for the
        // checks after it.
        QList<Notice> notices = NoticesDuring([&] {
            page->OnHideMacFileSysWidget(QString());
            page->ShowRootChild(completed);
        });
        auto *summary = page->findChild<MsgInfoDlg *>();
        if (notice.isEmpty()) {
            QVERIFY(notices.isEmpty());
            QVERIFY(summary && summary->isVisible());
            // The byte-count text keeps two blanks after a whole number.
            QCOMPARE(summary->DataFoundLabel->text(),
                     QStringLiteral("4 files found in 3 folders. 3  MB of Data Recoverable."));
            QCOMPARE(summary->BulbLabel->isHidden(), scan == 2);
            if (scan != 2)
                QCOMPARE(summary->DeepScanInfoLabel->text(), hint);
            // Deep and resumed scans offer no further deep scan.
            QCOMPARE(page->m_pDeepScanLinkButton->isHidden(), scan != 0);
        } else {
            // A summary object may exist without being shown; only a visible one would be wrong
            // here.
            QVERIFY(!summary || !summary->isVisible());
            QCOMPARE(notices.size(), 1);
            QCOMPARE(notices.first().title + QLatin1Char('|') + notices.first().text, notice);
        }
        gApp.FoundFileCount = 0;
        gApp.FoundTotalBytes = 0;
    }

    // The list the end opens first: the File Type list (2, counted from its
    // items) where the folder list is empty, or where the quick scan found
    // a formatted volume whose files lie in rebuilt folders and the source
    // offers that list; else the folder list (1).
    void firstList_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("folders");
        QTest::addColumn<bool>("formatted");
        QTest::addColumn<int>("list");
        QTest::newRow("File Type tree only") << 1 << 0 << false << 2;
        QTest::newRow("formatted FAT volume") << 1 << 3 << true << 2;
        QTest::newRow("FAT volume") << 1 << 3 << false << 1;
        // The same tree and the same formatted state as the second row, but on a source that does
        // not offer the File Type list, so the folder list stays first.
        QTest::newRow("formatted disk: no File Type list") << 0 << 3 << true << 1;
    }
    void firstList()
    {
        QFETCH(int, kind);
        QFETCH(int, folders);
        QFETCH(bool, formatted);
        QFETCH(int, list);
        SelectVolume(kind, FileSysFat, 0);
        auto page = NewPage();
        page->SelectInitialListMode();
        if (formatted) {
            // These two calls make the page take the volume for a formatted one. They must come
            // before the end of the scan, which chooses the first list by it.
            page->OnReaderSwitchesToDeepScan(FileSysFat, false, true);
            page->OnSwitchToDeepScanModeClose();
        }
        FillTree(page->m_pNormalListTree, folders);
        FillTree(page->m_pFileListTree, 6);
        gApp.FoundFileCount = 9;
        gApp.FoundTotalBytes = 2048;
        QList<Notice> notices = NoticesDuring([&] {
            page->OnHideMacFileSysWidget(QString());
            page->ShowRootChild(true);
        });
        QVERIFY(notices.isEmpty());
        QCOMPARE(gApp.ResultViewMode, quint32(list));
        QCOMPARE(page->m_pFileListButton->isChecked(), list == 2);
        QCOMPARE(page->m_pClassicListButton->isChecked(), list == 1);
        QCOMPARE(page->m_pFileListTree->isHidden(), list != 2);
        QCOMPARE(page->m_pNormalListTree->isHidden(), list != 1);
        auto *summary = page->findChild<MsgInfoDlg *>();
        QVERIFY(summary);
        // The summary counts the folder tree's items where it has any.
        const QString found = QStringLiteral("9 files found in %1 folders. ").arg(folders ? folders : 6);
        QVERIFY2(summary->DataFoundLabel->text().startsWith(found), qPrintable(summary->DataFoundLabel->text()));
        if (list == 2)
            QCOMPARE(page->m_Selection[1].SelFiles, qint64(9));
        // The File Type tree's 6 items are counted in every row, whichever list was opened.
        QCOMPARE(gPageState.SelectionTotals.Folders[1], 6);
        gApp.FoundFileCount = 0;
        gApp.FoundTotalBytes = 0;
    }

    // Every found entry and every item of the lists ends marked.
    void everythingMarked()
    {
        SelectVolume(1, FileSysFat, 0);
        auto page = NewPage();
        AddEntry(2, 1, kAttrFolder, 2, 0);
        AddEntry(3, 2, kAttrFile, 2, 100);
        // Its parent 9 is not an entry, so a walk down from folder 2 would miss it. It ends marked
        // only if the pass goes over all found entries.
        AddEntry(3, 9, kAttrFile, 4, 200); // the same id in another file system
        FillTree(page->m_pNormalListTree, 3);
        FillTree(page->m_pFileListTree, 2);
        FillTree(page->m_pDeletedListTree, 2);
        page->BackupDeletedListTree(); // the deleted list kept while hidden
        // The live tree is emptied after the backup, so the checks further down can only be met by
        // marking the kept copy.
        page->m_pDeletedListTree->clear();
        auto *row = new QTreeWidgetItem(page->m_pRightTree, {QStringLiteral("row")});
        // An explicit unchecked state at the start makes the later check prove a change.
        row->setCheckState(0, Qt::Unchecked);
        page->OnHideMacFileSysWidget(QString());
        for (FoundEntry *entry : gApp.FoundIdIndex) {
            QCOMPARE(entry->treeMark, kMarkChecked);
            QCOMPARE(entry->typeMark, kMarkChecked);
            QCOMPARE(entry->viewReserved, quint8(1));
            QCOMPARE(entry->typeViewMarked, quint8(1));
            QCOMPARE(entry->selectionView, quint8(1));
        }
        for (QTreeWidget *tree : std::initializer_list<QTreeWidget *>{page->m_pNormalListTree, page->m_pFileListTree}) {
            for (QTreeWidgetItemIterator it(tree); *it; ++it) {
                QCOMPARE((*it)->checkState(0), Qt::Checked);
                // The mark is held twice, as the check box and as "1" in column 5, and both must
                // agree.
                QCOMPARE((*it)->text(5), QStringLiteral("1"));
            }
        }
        QCOMPARE(page->m_KeptDeletedList.Items().size(), size_t(2));
        for (const KeptMemberList::Item &kept : page->m_KeptDeletedList.Items()) {
            QCOMPARE(KeptMemberList::CheckOf(kept.marks), int(Qt::Checked));
            // Above its two low bits, marks holds the number in column 5 plus one, so a text of
            // "1" reads back as 2.
            QCOMPARE(kept.marks >> 2, 1 + 1); // column 5 "1"
        }
        QCOMPARE(row->checkState(0), Qt::Checked);
        // Rows of the right-hand list carry their mark in column 11, not in column 5 as the trees
        // do.
        QCOMPARE(row->text(11), QStringLiteral("1"));
    }

    // A big scan's end runs over several turns of the event loop (here one
    // entry or item a turn): the same result at its end; meanwhile the
    // user's clicks go nowhere and a window the user closes closes after; a
    // new scan or the page's end meanwhile stops it.
    void endInTurns_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("nothing") << "";
        QTest::newRow("new scan") << "new scan";
        QTest::newRow("page closed") << "page closed";
    }
    void endInTurns()
    {
        QFETCH(QString, meanwhile);
        SelectVolume(1, FileSysFat, 0);
        auto page = NewPage();
        // Slicing from size 0 makes even this tiny scan run in turns. A chunk of 1 and a budget of
        // 0 ms keep each turn to one step, so the test can look at the page while the end is half
        // done.
        page->m_EndPass.slicedFrom = 0;
        page->m_EndPass.chunk = 1;
        page->m_EndPass.budgetMs = 0;
        AddEntry(2, 1, kAttrFolder, 2, 0);
        AddEntry(3, 2, kAttrFile, 2, 100);
        AddEntry(4, 2, kAttrFile, 2, 200);
        FillTree(page->m_pNormalListTree, 3);
        FillTree(page->m_pFileListTree, 2);
        gApp.FoundFileCount = 2;
        gApp.FoundTotalBytes = 300;
        // The button and the window below are separate from the page, so they show that input is
        // held back in the whole application, not only on the page.
        QPushButton probe(QStringLiteral("probe"));
        probe.show();
        QSignalSpy clicks(&probe, &QPushButton::clicked);
        QWidget window;
        window.show();

        page->OnHideMacFileSysWidget(QString());
        page->ShowRootChild(true);
        QVERIFY(page->EndOfScanPending());
        QVERIFY(!page->findChild<MsgInfoDlg *>());
        QTest::mouseClick(&probe, Qt::LeftButton);
        QCloseEvent closeAsked; // as the window system asks
        // The event is sent straight to the window handle without running the event loop, so the
        // end of the scan makes no progress through it.
        QCoreApplication::sendEvent(window.windowHandle(), &closeAsked);
        QCOMPARE(clicks.count(), 0);
        QVERIFY(window.isVisible());
        QVERIFY(page->EndOfScanPending());
        // "folder 2", the last of the three items, is still unchecked, which shows the marking
        // really is unfinished at this point.
        QCOMPARE(page->m_pNormalListTree->topLevelItem(0)->child(1)->checkState(0), Qt::Unchecked);

        if (meanwhile == QLatin1String("new scan")) {
            page->InitScanView();
            QVERIFY(!page->EndOfScanPending());
        } else if (meanwhile == QLatin1String("page closed")) {
            // The page is destroyed with its work pending. From here on page is null, which is why
            // the later conditions test it first.
            page.reset();
        }
        // The limit of 1000 turns makes an end that never finishes fail at a check below instead
        // of hanging the run.
        for (int turn = 0; turn < 1000 && page && page->EndOfScanPending(); ++turn)
            QCoreApplication::processEvents();
        // After a new scan or a closed page the loop above runs no turn at all, so this call gives
        // the postponed close its chance.
        QCoreApplication::processEvents();
        QVERIFY(!window.isVisible());
        QTest::mouseClick(&probe, Qt::LeftButton);
        // One click, not two: the click made during the end was dropped, not kept for later, and
        // input works again in all three cases.
        QCOMPARE(clicks.count(), 1);
        if (!meanwhile.isEmpty()) {
            // An end that was stopped must not bring up its summary afterwards.
            QVERIFY(!page || !page->findChild<MsgInfoDlg *>());
            gApp.FoundFileCount = 0;
            gApp.FoundTotalBytes = 0;
            return;
        }

        QVERIFY(!page->EndOfScanPending());
        for (FoundEntry *entry : gApp.FoundIdIndex) {
            QCOMPARE(entry->treeMark, kMarkChecked);
            QCOMPARE(entry->typeMark, kMarkChecked);
            QCOMPARE(entry->selectionView, quint8(1));
        }
        for (QTreeWidget *tree : std::initializer_list<QTreeWidget *>{page->m_pNormalListTree, page->m_pFileListTree}) {
            for (QTreeWidgetItemIterator it(tree); *it; ++it) {
                QCOMPARE((*it)->checkState(0), Qt::Checked);
                QCOMPARE((*it)->text(5), QStringLiteral("1"));
            }
        }
        QCOMPARE(page->m_Found[0].ItemCount, 3u);
        QCOMPARE(page->m_Found[1].ItemCount, 2u);
        QCOMPARE(gPageState.SelectionTotals.Folders[0], 3);
        QCOMPARE(gApp.MainWnd->ScanBar->GetMode(), 4);
        QVERIFY(page->m_pBackButton->isEnabled());
        auto *summary = page->findChild<MsgInfoDlg *>();
        QVERIFY(summary && summary->isVisible());
        QVERIFY(summary->DataFoundLabel->text().startsWith(QStringLiteral("2 files found in 3 folders. ")));
        gApp.FoundFileCount = 0;
        gApp.FoundTotalBytes = 0;
    }

    // The status line: the marked text while all three marked values are
    // non-zero, else the found text; empty for files without items.
    void statusLine_data()
    {
        QTest::addColumn<int>("list");
        QTest::addColumn<qint64>("markedBytes");
        QTest::addColumn<int>("markedFiles");
        QTest::addColumn<int>("markedFolders");
        QTest::addColumn<int>("items");
        QTest::addColumn<int>("files");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text"); // "%marked" and "%size" are filled in
        QTest::newRow("marked") << 1 << qint64(1610612736) << 120 << 7 << 7 << 120 << qint64(1610612736)
                                << "Marked %marked in 120 files in 7 folders";
        // The found values equal the row above and only the marked bytes are 0, which is enough to
        // fall back to the found text.
        QTest::newRow("one marked value zero") << 1 << qint64(0) << 120 << 7 << 7 << 120 << qint64(1610612736)
                                               << "120 files found in 7 folders. \n%size of Data Recoverable.";
        QTest::newRow("files without items") << 1 << qint64(0) << 0 << 0 << 0 << 5 << qint64(10) << "";
        QTest::newRow("nothing at all") << 1 << qint64(0) << 0 << 0 << 0 << 0 << qint64(0)
                                        << "0 files found in 0 folders. \n%size of Data Recoverable.";
        // The first factor is widened so the product is worked out in 64 bits: 5368709120 fits
        // neither an int nor 32 unsigned bits, so a total cut to 32 bits anywhere would fail the
        // row.
        QTest::newRow("tag list above 4 GiB") << 4 << qint64(5) * 1024 * 1024 * 1024 << 3 << 2 << 2 << 3
                                              << qint64(5) * 1024 * 1024 * 1024
                                              << "Marked %marked in 3 files in 2 folders";
    }
    void statusLine()
    {
        QFETCH(int, list);
        QFETCH(qint64, markedBytes);
        QFETCH(int, markedFiles);
        QFETCH(int, markedFolders);
        QFETCH(int, items);
        QFETCH(int, files);
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        auto page = NewPage();
        gApp.ScanRunning = 0;
        gApp.ResultViewMode = quint32(list);
        ListFoundTotals &found = page->m_Found[size_t(list - 1)];
        found.ItemCount = quint32(items);
        found.FileCount = quint32(files);
        found.TotalBytes = quint64(bytes);
        // For the folder and File Type lists the global counters are set to the same figures as
        // the list's own totals. For the other lists only the list's totals are filled.
        if (list <= 2) {
            gApp.FoundFileCount = quint32(files);
            gApp.FoundTotalBytes = quint64(bytes);
        }
        if (list == 4) {
            // The list's totals are stored whole (64 bits) and published.
            page->StoreScanTotals();
            QCOMPARE(gPageState.SelectionTotals.Bytes[3], bytes);
            QCOMPARE(page->m_Selection[3].SelBytes, bytes);
        }
        page->SetListTotals(list, markedBytes, markedFiles, markedFolders);
        page->UpdateStatusLine();
        // The sizes come from the program's own formatters, so this test fixes the sentence around
        // them and not the way a size is written.
        text.replace(QLatin1String("%marked"), GlobalApp::FormatSize(quint64(markedBytes)));
        text.replace(QLatin1String("%size"), SizeOfDriveText(bytes));
        QCOMPARE(page->m_pStatusLineLabel->text(), text);
        // Nothing changes while a job runs.
        gApp.ScanRunning = 1;
        // If these zeros got through, the "marked" row would switch to its found text, so an
        // unchanged label proves the call had no effect on it.
        page->SetListTotals(list, 0, 0, 0);
        page->UpdateStatusLine();
        QCOMPARE(page->m_pStatusLineLabel->text(), text);
        gApp.ScanRunning = 0;
        gApp.FoundFileCount = 0;
        gApp.FoundTotalBytes = 0;
    }

    // The folder of an entry: its own records tested for the flag mask and
    // the source; the File Type parent in list 2.
    void findLinkedEntryId_data()
    {
        QTest::addColumn<int>("list");
        QTest::addColumn<quint32>("id");
        QTest::addColumn<int>("mask");
        QTest::addColumn<int>("fsKind");
        QTest::addColumn<quint32>("parent");
        QTest::newRow("folder tree, NTFS record") << 1 << 10u << 0x20 << 4 << 40u;
        QTest::newRow("folder tree, FAT record") << 1 << 10u << 0x20 << 2 << 41u;
        QTest::newRow("File Type list") << 2 << 10u << 0x20 << 4 << 777u;
        QTest::newRow("deleted list") << 3 << 10u << 0x20 << 2 << 41u;
        // The same record is found with mask 0x20 two rows further up; with 0x10 it does not
        // match, and the answer is 0, as for the other failed lookups.
        QTest::newRow("folder mask on a file") << 1 << 10u << 0x10 << 4 << 0u;
        QTest::newRow("missing id") << 1 << 99u << 0x20 << 4 << 0u;
        QTest::newRow("no such file system") << 1 << 10u << 0x20 << 3 << 0u;
        QTest::newRow("list outside 1 to 4") << 5 << 10u << 0x20 << 4 << 0u;
        // The entry is stored with file system 9 and asked for with 3, yet its parent is returned,
        // because its parent is the NTFS root.
        QTest::newRow("folder under the source's root") << 1 << 11u << 0x10 << 3 << 5u;
    }
    void findLinkedEntryId()
    {
        QFETCH(int, list);
        QFETCH(quint32, id);
        QFETCH(int, mask);
        QFETCH(int, fsKind);
        QFETCH(quint32, parent);
        // The NTFS volume matters: the last row depends on 5 being the root of the selected
        // source.
        SelectVolume(1, FileSysNtfs, 0);
        auto page = NewPage();
        // Both entries have id 10, but each has its own parent and File Type parent, so picking
        // the wrong record or the wrong field gives a different number: 40 or 777 from the first,
        // 41 or 888 from the second.
        AddEntry(10, 40, kAttrFile, 4, 1, 777);
        AddEntry(10, 41, kAttrFile, 2, 1, 888);
        // Under the NTFS root (5) every entry belongs to the source.
        AddEntry(11, 5, kAttrFolder, 9, 0);
        // The lookup takes the list from this global and not from an argument, so it has to be set
        // before the call.
        gApp.ResultViewMode = quint32(list);
        QCOMPARE(page->FindLinkedEntryId(id, quint8(mask), fsKind), parent);
        gApp.ResultViewMode = 1;
    }
};

// Supplies main() with an application object and runs the private slots. The moc output is
// included after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestScanCompletion)
#include "tst_scan_completion.moc"
