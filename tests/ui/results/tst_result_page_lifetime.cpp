// The result page's lifetime (built with AddressSanitizer): pages replaced
// in a row, a page whose threads never ran, pages destroyed while their
// saving run (also one waiting on the page) or their FAT scan (waiting in a
// question) still runs, and a quick result freed by the switch to a deep
// scan.
#include "../kit/KitTestSupport.h"
#include "TestPaths.h"

#include "disk/DriveRecords.h"
#include "fs/fat/DosPartition.h"
#include "model/FoundModel.h"
#include "saving/QSavingFilesThread.h"
#include "saving/SavingProgressFeed.h"
#include "tests/saving/SavingSupport.h"
#include "ui/kit/ResultViews.h"
#include "ui/results/ScanResultPageWdgt.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>
#include <QTemporaryDir>

#include <atomic>

class TestResultPageLifetime : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_image;

private slots:
    void initTestCase()
    {
        PrepareKitEnvironment();
        QVERIFY(m_dir.isValid());
    }

    void cleanupTestCase()
    {
        ClearFoundModel();
        FreeGlobalDriveList();
        DeleteFatReader();
        FinishKitEnvironment();
    }

    // The newer page stays the current one when the older one goes.
    void pagesInARow()
    {
        auto *older = new ScanResultPageWdgt;
        gApp.ScanResultPage = older;
        auto *newer = new ScanResultPageWdgt;
        gApp.ScanResultPage = newer;
        QCOMPARE(gApp.ScanResultPageSelf, newer);
        older->deleteLater();
        QTest::qWait(0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(gApp.ScanResultPageSelf, newer);
        QCOMPARE(gApp.ScanResultPage, newer);
        // The readers post to the current page's feed.
        const auto *newerFeed = &newer->TreeFeed();
        QCOMPARE(&EnsureFatReader()->TreeFeed(), newerFeed);
        delete newer;
        QVERIFY(gApp.ScanResultPageSelf == nullptr && gApp.ScanResultPage == nullptr);
        // A page gives the readers their own feed back.
        QVERIFY(&EnsureFatReader()->TreeFeed() != newerFeed);
    }

    // Left-over stop requests are gone once a page exists.
    void newPageClearsStopRequests()
    {
        gApp.ScanStopRequested = 1;
        gApp.SavingStopRequested = 1;
        ScanResultPageWdgt page;
        QCOMPARE(gApp.ScanStopRequested.load(), quint8(0));
        QCOMPARE(gApp.SavingStopRequested.load(), quint8(0));
    }

    // No thread ever ran: the destructor does not wait.
    void idlePageGoesAtOnce()
    {
        auto *page = new ScanResultPageWdgt;
        QElapsedTimer timer;
        timer.start();
        delete page;
        QVERIFY2(timer.elapsed() < 2000, "an idle page must not wait for its threads");
    }

    // A saving run of a FAT image still going when its page is destroyed is
    // stopped and waited for: its last signal comes before the page is gone.
    void destroyDuringSavingRun()
    {
        if (QStandardPaths::findExecutable("mkfs.vfat", {"/usr/sbin", "/sbin"}).isEmpty()
            && QStandardPaths::findExecutable("mkfs.vfat").isEmpty())
            QSKIP("dosfstools are needed for the FAT image");
        if (QStandardPaths::findExecutable("mcopy").isEmpty())
            QSKIP("mtools are needed for the FAT image");
        int code = 0;
        const QString log = savetest::Run(QStringLiteral("bash"),
                                          {FixtureScript(QStringLiteral("make_fat.sh")), m_dir.path()}, &code);
        QVERIFY2(code == 0, qPrintable(log));
        m_image = m_dir.filePath(QStringLiteral("save32.img"));

        auto *page = new ScanResultPageWdgt;
        QVERIFY(savetest::LoadFatImage(m_image, page->TreeFeed()));
        const quint32 marked = savetest::MarkAll();
        std::atomic<bool> finished{false};
        connect(&page->m_SavingFilesThread, &QSavingFilesThread::ProcessFinish, &page->m_SavingFilesThread,
                [&finished](bool) { finished = true; }, Qt::DirectConnection);
        gApp.ResultViewMode = 1;
        page->m_SavingFilesThread.SetSavingParams(m_dir.filePath(QStringLiteral("out")), 0, 0, 0,
                                                  ScopeIncludeDeleted, nullptr, gApp.FoundListHead, marked);
        QVERIFY(page->m_SavingFilesThread.isRunning() || page->m_SavingFilesThread.isFinished());
        delete page;
        QVERIFY(finished);
        QCOMPARE(gApp.SavingInProgress.load(), quint8(0));
    }

    // The page destroyed while its saving run waits on it: in the abort
    // question, in the reading-error question, or while it hands over the
    // updates of saved folders. The wait is released without an answer, the
    // run finds nobody to ask and ends, and the page goes.
    void destroyWhileSavingWaits_data()
    {
        QTest::addColumn<int>("wait");
        QTest::newRow("abort question") << 0;
        QTest::newRow("reading error") << 1;
        QTest::newRow("folder updates") << 2;
    }
    void destroyWhileSavingWaits()
    {
        QFETCH(int, wait);
        if (m_image.isEmpty())
            QSKIP("needs the FAT image of destroyDuringSavingRun");
        auto *page = new ScanResultPageWdgt;
        QVERIFY(savetest::LoadFatImage(m_image, page->TreeFeed()));
        const quint32 marked = savetest::MarkAll();
        gApp.ResultViewMode = 1;
        QSavingFilesThread *run = &page->m_SavingFilesThread;
        std::atomic<bool> waiting{false};
        std::atomic<bool> finished{false};
        std::atomic<int> reply{-5};
        // The first file's name brings the wait, in the worker.
        connect(run, &QSavingFilesThread::SetProgressMsg3, run, [&, run](const QString &) {
            if (waiting.exchange(true))
                return;
            if (wait == 0) {
                gApp.SavingStopRequested = 1;
            } else if (wait == 1) {
                int answer = -5, forAll = 0;
                emit run->ErrorInfoMsg(&answer, &forAll, QStringLiteral("Sector 1234 cannot be read."));
                reply = answer;
            } else {
                emit run->CheckUncheckDirAfterSave(1, 1, FsFat);
                run->ProgressFeed().Flush();
            }
        }, Qt::DirectConnection);
        connect(run, &QSavingFilesThread::ProcessFinish, run, [&finished](bool) { finished = true; },
                Qt::DirectConnection);
        run->SetSavingParams(m_dir.filePath(QStringLiteral("waits%1").arg(wait)), 0, 0, 0, ScopeIncludeDeleted,
                             nullptr, gApp.FoundListHead, marked);
        QElapsedTimer limit;
        limit.start();
        while (!waiting && limit.elapsed() < 20000)
            QThread::msleep(1);
        QVERIFY(waiting);
        // Let the wait reach the page's queue (no event is processed here).
        QThread::msleep(50);
        QElapsedTimer teardown;
        teardown.start();
        delete page;
        QVERIFY(teardown.elapsed() < 20000);
        QVERIFY(finished);
        QCOMPARE(gApp.SavingInProgress.load(), quint8(0));
        if (wait == 1)
            QCOMPARE(int(reply), -5);
        for (QWidget *top : QApplication::topLevelWidgets())
            QVERIFY(!top->isVisible());
    }

    // A FAT scan thread waiting in its bad-sector question: destroying the
    // page releases it with no answer (-1), and the scan ends stopped.
    void destroyWhileScanAsks()
    {
        if (m_image.isEmpty())
            QSKIP("needs the FAT image of destroyDuringSavingRun");
        auto *page = new ScanResultPageWdgt;
        CDosPartition *fat = EnsureFatReader();
        savetest::ImageDrive(m_image, 1, FileSysFat);
        ClearFoundModel();
        fat->SetTreeFeed(&page->TreeFeed());
        gApp.ScanCategoryFlags = {1, 0, 0, 0, 0, 0, 0, 0};

        std::atomic<bool> asked{false};
        std::atomic<int> answer{0};
        std::atomic<bool> slotRan{false};
        std::atomic<bool> sawStop{false};
        // The page's question wire, as the scan-start wiring makes it.
        connect(&page->Readers().m_FatThread, &ReaderThread::OnBadSectorAlert, page, [&slotRan](int *) { slotRan = true; },
                Qt::BlockingQueuedConnection);
        page->Readers().m_FatThread.RoadStandIn = [&, thread = &page->Readers().m_FatThread](FatScanRoad) {
            int reply = -1;
            asked = true;
            emit thread->OnBadSectorAlert(&reply);
            answer = reply;
            // The scan goes on until it is asked to stop.
            QElapsedTimer limit;
            limit.start();
            while (!gApp.ScanStopRequested && limit.elapsed() < 20000)
                QThread::msleep(1);
            sawStop = gApp.ScanStopRequested != 0;
        };
        page->Readers().m_FatThread.StartScan(0);
        QElapsedTimer limit;
        limit.start();
        while (!asked && limit.elapsed() < 20000)
            QThread::msleep(1);
        QVERIFY(asked);
        // Let the question reach the page's queue (no event is processed here).
        QThread::msleep(50);
        delete page;
        QVERIFY(!slotRan);
        QCOMPARE(int(answer), -1);
        QVERIFY(sawStop);
        QCOMPARE(gApp.ScanRunning.load(), quint8(0));
        QCOMPARE(gApp.ScanStopRequested.load(), quint8(0));
    }

    // A quick scan's result shown (the root's rows on the right), then the
    // deep-scan switch: the freeing runs the event loop while the views
    // still exist, the deep scan refills the model, and the page goes.
    // AddressSanitizer stops the run at any use of a freed record.
    void deepSwitchAfterQuickScan()
    {
        if (m_image.isEmpty())
            QSKIP("needs the FAT image of destroyDuringSavingRun");
        QTimer answerer;
        connect(&answerer, &QTimer::timeout, [] {
            QWidget *modal = QApplication::activeModalWidget();
            if (modal && modal->isVisible() && modal->objectName() != QLatin1String("CleanInfoDlg"))
                modal->close();
        });
        answerer.start(10);
        ClearFoundModel();
        EnsureFatReader()->ResetScanData();
        savetest::ImageDrive(m_image, 1, FileSysFat);
        gApp.ScanCategoryFlags = {1, 1, 1, 1, 1, 1, 1, 1};
        auto *page = new ScanResultPageWdgt;
        page->InitScanView();
        page->show();
        QSignalSpy finished(&page->Readers().m_FatThread, &QThread::finished);
        page->StartQuickScan();
        QVERIFY(QTest::qWaitFor([&] { return finished.count() == 1; }, 120000));
        QTest::qWait(100);
        const int quickEntries = gApp.FoundIdIndex.size();
        QVERIFY(quickEntries > 0);
        page->FillDetailsForRoot();
        QVERIFY(page->m_pRightTree->topLevelItemCount() > 0);

        page->OnDeepScan();
        QCOMPARE(int(gApp.DeepScanFlag), 1);
        QVERIFY(QTest::qWaitFor([&] { return finished.count() == 2; }, 120000));
        QTest::qWait(100);
        QVERIFY(gApp.FoundIdIndex.size() > 0);
        page->FillDetailsForRoot();
        delete page;
        ClearFoundModel();
        QVERIFY(gApp.FoundIdIndex.isEmpty() && gApp.FoundListHead == nullptr);
    }
};

QTEST_MAIN(TestResultPageLifetime)
#include "tst_result_page_lifetime.moc"
