// The real QNTFSThread drives a reader whose scan is a fake loop that
// follows the loop rules (pause, stop, low memory, bad sectors); the test
// plays the result page: it answers the questions through blocking-queued
// slots and pauses, resumes and stops through the program-wide flags.
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "fs/ntfs/MemoryLoad.h"
#include "fs/ntfs/NTFileSys.h"
#include "fs/ntfs/QNTFSThread.h"

#include <QSemaphore>
#include <QSignalSpy>
#include <QtTest>

#include <atomic>

namespace {

// A reader whose scans walk `steps` items; each item needs a permit from
// the test, then follows the loop rules.
class FakeLoopReader : public NTFileSys
{
public:
    int steps = 5;
    QSemaphore permits;
    bool gated = true;
    std::atomic<int> position{0};
    std::atomic<bool> sawPause{false};
    std::atomic<int> quickScans{0};
    std::atomic<int> deepScans{0};
    // Failed reads added at each step (index = step), counted before the step's check.
    QVector<quint32> failuresAt;

    void QuickScan() override
    {
        ++quickScans;
        Loop();
    }
    void DeepScan() override
    {
        ++deepScans;
        Loop();
    }

private:
    void Loop()
    {
        BeginPhase(QStringLiteral("Phase 1 of 2"), 5);
        emit SetMaxProgressValue(ulong(steps));
        for (int i = 0; i < steps; ++i) {
            if (gated && !permits.tryAcquire(1, 10000))
                return;
            if (gApp.ScanPaused)
                sawPause = true;
            if (WaitWhilePausedOrStopped())
                return;
            for (quint32 n = 0; i < failuresAt.size() && n < failuresAt[i]; ++n)
                CountFailedRead();
            ++position;
            emit SetProgressValue(ulong(position));
            CheckLowMemory();
            CheckBadSectors();
        }
    }
};

// The page's side of the questions.
class FakePage : public QObject
{
    Q_OBJECT
public:
    int badAnswer = 2;
    int memoryAnswer = 2;
    int badAsked = 0;
    quint32 badAskedAtCount = 0;
    int memoryAsked = 0;
    int continueNotices = 0;

public slots:
    void BadSectorAlert(int *answer)
    {
        ++badAsked;
        badAskedAtCount = gApp.ReadErrorCount;
        *answer = badAnswer;
    }
    void LowMemoryWarningAlert(int *answer)
    {
        ++memoryAsked;
        *answer = memoryAnswer;
    }
    void ContinueWithLowMemory() { ++continueNotices; }
};

} // namespace

class TstNtfsThread : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void pauseResumeContinuesWhereItWaited();
    void stopWhilePausedEndsIncomplete();
    void startOnRunningThreadStartsNothingStopEndsIt();
    void lowMemoryContinueWhileStillHigh();
    void lowMemoryAskedAgainAfterDropping();
    void lowMemoryAnswerStopEndsScan();
    void lowMemoryWarningOffNeverAsks();
    void badSectorQuestionAfterLimit_data();
    void badSectorQuestionAfterLimit();
    void signalsConnectedOncePerThread();
    void imageSourceSetsImagePath_data();
    void imageSourceSetsImagePath();

private:
    void Start(bool deep = false);
    void Connect();

    FakeLoopReader *m_reader = nullptr;
    QNTFSThread *m_thread = nullptr;
    FakePage *m_page = nullptr;
    QSignalSpy *m_end = nullptr;
};

void TstNtfsThread::init()
{
    gApp.ScanPaused = 0;
    gApp.ScanStopRequested = 0;
    gApp.LowMemoryWarningEnabled = 0;
    gApp.LowMemoryThreshold = 0;
    gApp.BadSectorLimit = 0;
    gApp.SelectedDrive = nullptr;
    m_reader = new FakeLoopReader;
    gApp.NtfsReader = m_reader;
    m_thread = new QNTFSThread;
    m_page = new FakePage;
    Connect();
    m_end = new QSignalSpy(m_thread, &QNTFSThread::ShowRootChildItems);
}

void TstNtfsThread::cleanup()
{
    m_reader->gated = false;
    m_reader->permits.release(1000);
    delete m_thread;
    delete m_end;
    delete m_page;
    delete m_reader;
    gApp.NtfsReader = nullptr;
    SetMemoryLoadHook({});
}

void TstNtfsThread::Connect()
{
    connect(m_thread, &QNTFSThread::OnBadSectorAlert, m_page, &FakePage::BadSectorAlert,
            Qt::BlockingQueuedConnection);
    connect(m_thread, &QNTFSThread::OnLowMemoryWarningAlert, m_page, &FakePage::LowMemoryWarningAlert,
            Qt::BlockingQueuedConnection);
    connect(m_thread, &QNTFSThread::OnContinueWithLowMemory, m_page, &FakePage::ContinueWithLowMemory,
            Qt::BlockingQueuedConnection);
}

void TstNtfsThread::Start(bool deep)
{
    m_thread->StartScan(deep);
    QTRY_VERIFY_WITH_TIMEOUT(m_thread->isRunning() || m_thread->isFinished(), 5000);
}

// After the end signal the flags are clear, and the scan ended as `completed` says.
#define VERIFY_ENDED(completed)                                                                   \
    do {                                                                                          \
        QTRY_COMPARE_WITH_TIMEOUT(m_end->count(), 1, 10000);                                      \
        QVERIFY(m_thread->wait(10000));                                                           \
        QCOMPARE(m_end->at(0).at(0).toBool(), completed);                                         \
        QCOMPARE(int(gApp.ScanRunning), 0);                                                       \
        QCOMPARE(int(gApp.ScanStopRequested), 0);                                                 \
        QCOMPARE(int(gApp.ScanInterrupted), 0);                                                   \
        QCOMPARE(int(gApp.LowMemoryStop), 0);                                                     \
    } while (0)

void TstNtfsThread::pauseResumeContinuesWhereItWaited()
{
    QSignalSpy summaries(m_thread, &QNTFSThread::HideMacFileSysWidget);
    QSignalSpy expands(m_thread, &QNTFSThread::SetExpandedTree);
    Start();
    m_reader->permits.release(2);
    QTRY_COMPARE_WITH_TIMEOUT(m_reader->position.load(), 2, 5000);

    gApp.ScanPaused = 1;
    m_reader->permits.release(1);
    QTRY_VERIFY_WITH_TIMEOUT(m_reader->sawPause.load(), 5000);
    QCOMPARE(m_reader->position.load(), 2); // waiting, not advancing

    // The page's Resume.
    gApp.ScanPaused = 0;
    gApp.ScanRunning = 1;
    m_thread->WaitCondition.wakeAll();
    QTRY_COMPARE_WITH_TIMEOUT(m_reader->position.load(), 3, 5000);
    m_reader->permits.release(2);
    VERIFY_ENDED(true);
    QCOMPARE(m_reader->position.load(), 5);
    QCOMPARE(m_reader->quickScans.load(), 1);
    QCOMPARE(summaries.count(), 1);
    QCOMPARE(summaries.at(0).at(0).toString(), GlobalApp::FormatTotalFoundText(0, 0, 0));
    QCOMPARE(expands.count(), 1);
}

void TstNtfsThread::stopWhilePausedEndsIncomplete()
{
    Start();
    gApp.ScanPaused = 1;
    m_reader->permits.release(1);
    QTRY_VERIFY_WITH_TIMEOUT(m_reader->sawPause.load(), 5000);

    // The page's Stop.
    gApp.ScanPaused = 0;
    gApp.ScanStopRequested = 1;
    m_thread->WaitCondition.wakeAll();
    VERIFY_ENDED(false);
    QCOMPARE(m_reader->position.load(), 0);
}

void TstNtfsThread::startOnRunningThreadStartsNothingStopEndsIt()
{
    Start(false);
    m_reader->permits.release(1);
    QTRY_COMPARE_WITH_TIMEOUT(m_reader->position.load(), 1, 5000);

    QVERIFY(!m_thread->StartScan(true)); // returns at once, no second scan
    QCOMPARE(int(gApp.ScanStopRequested), 0);
    QVERIFY(m_thread->StopScan());
    QCOMPARE(int(gApp.ScanStopRequested), 1);
    m_reader->permits.release(1);
    VERIFY_ENDED(false);
    QCOMPARE(m_reader->quickScans.load(), 1);
    QCOMPARE(m_reader->deepScans.load(), 0);
    QCOMPARE(m_reader->position.load(), 1);
}

void TstNtfsThread::lowMemoryContinueWhileStillHigh()
{
    gApp.LowMemoryWarningEnabled = 1; // threshold 0 reads as 90
    SetMemoryLoadHook([] { return 90.0; });
    m_reader->gated = false;
    Start();
    VERIFY_ENDED(true);
    QCOMPARE(m_page->memoryAsked, 1);
    QCOMPARE(m_page->continueNotices, 1);
    QCOMPARE(m_reader->position.load(), 5);
}

void TstNtfsThread::lowMemoryAskedAgainAfterDropping()
{
    gApp.LowMemoryWarningEnabled = 1;
    gApp.LowMemoryThreshold = 80;
    // Each check point finds memory high (85%); the measurement right after
    // the answer finds it low again (10%), so no notice and no "ask no more".
    std::atomic<int> calls{0};
    SetMemoryLoadHook([&calls] { return ++calls % 2 ? 85.0 : 10.0; });
    m_reader->steps = 3;
    m_reader->gated = false;
    Start();
    VERIFY_ENDED(true);
    QCOMPARE(m_page->memoryAsked, 3);
    QCOMPARE(m_page->continueNotices, 0);
    QCOMPARE(calls.load(), 6);
}

void TstNtfsThread::lowMemoryAnswerStopEndsScan()
{
    gApp.LowMemoryWarningEnabled = 1;
    SetMemoryLoadHook([] { return 99.0; });
    m_page->memoryAnswer = 1;
    m_reader->gated = false;
    Start();
    VERIFY_ENDED(false);
    QCOMPARE(m_page->memoryAsked, 1);
    QCOMPARE(m_reader->position.load(), 1);
}

void TstNtfsThread::lowMemoryWarningOffNeverAsks()
{
    gApp.LowMemoryWarningEnabled = 0;
    SetMemoryLoadHook([] { return 100.0; });
    m_reader->gated = false;
    Start();
    VERIFY_ENDED(true);
    QCOMPARE(m_page->memoryAsked, 0);
}

void TstNtfsThread::badSectorQuestionAfterLimit_data()
{
    QTest::addColumn<quint32>("limit");
    QTest::addColumn<QVector<quint32>>("failures");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("asked");
    QTest::addColumn<quint32>("askedAt");
    QTest::addColumn<int>("position");
    QTest::addColumn<bool>("completed");

    QTest::newRow("0 reads as 2000: asked after the 2001st, continue")
        << 0u << QVector<quint32>{2000, 1, 500, 500} << 2 << 1 << 2001u << 5 << true;
    QTest::newRow("exactly at the limit: not asked") << 0u << QVector<quint32>{2000} << 2 << 0 << 0u << 5 << true;
    QTest::newRow("limit 10, answer stop") << 10u << QVector<quint32>{5, 6, 1} << 1 << 1 << 11u << 2 << false;
}

void TstNtfsThread::badSectorQuestionAfterLimit()
{
    QFETCH(quint32, limit);
    QFETCH(QVector<quint32>, failures);
    QFETCH(int, answer);
    QFETCH(int, asked);
    QFETCH(quint32, askedAt);
    QFETCH(int, position);
    QFETCH(bool, completed);

    gApp.BadSectorLimit = limit;
    m_reader->failuresAt = failures;
    m_reader->gated = false;
    m_page->badAnswer = answer;
    Start();
    VERIFY_ENDED(completed);
    QCOMPARE(m_page->badAsked, asked);
    QCOMPARE(m_page->badAskedAtCount, askedAt);
    QCOMPARE(m_reader->position.load(), position);
}

void TstNtfsThread::signalsConnectedOncePerThread()
{
    QSignalSpy maxima(m_thread, &QNTFSThread::SetProgressMaxValueForFile);
    QSignalSpy resets(m_thread, &QNTFSThread::OnResetProgress);
    m_reader->gated = false;
    for (int scan = 1; scan <= 3; ++scan) {
        Start(scan == 2);
        QTRY_COMPARE_WITH_TIMEOUT(m_end->count(), scan, 10000);
        QVERIFY(m_thread->wait(10000));
        QTRY_COMPARE_WITH_TIMEOUT(maxima.count(), scan, 5000);
    }
    QCOMPARE(resets.count(), 3);
    QCOMPARE(m_reader->quickScans.load(), 2);
    QCOMPARE(m_reader->deepScans.load(), 1);
}

void TstNtfsThread::imageSourceSetsImagePath_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("imageRead");
    QTest::newRow("volume image") << int(DriveKindVolumeImage) << true;
    QTest::newRow("partition inside an image") << int(DriveKindImageFoundPartition) << true;
    QTest::newRow("volume") << int(DriveKindVolume) << false;
}

void TstNtfsThread::imageSourceSetsImagePath()
{
    QFETCH(int, kind);
    QFETCH(bool, imageRead);
    const QString path = QStringLiteral("/images/source.img");
    Drive *drive = NewDrive(quint8(kind));
    drive->SetImagePath(path);
    drive->Volume()->SectorUnits = 1;
    gApp.SelectedDrive = drive;
    gApp.ImageFileMode = 0;
    gApp.ImageFilePath.clear();
    m_reader->gated = false;
    Start(kind == DriveKindVolume);
    VERIFY_ENDED(true);
    QCOMPARE(int(gApp.ImageFileMode), imageRead ? 1 : 0);
    QCOMPARE(gApp.ImageFilePath, imageRead ? path : QString());
    QCOMPARE(int(m_reader->ImageRead), imageRead ? 1 : 0);
    QCOMPARE(m_reader->SourcePathText(), path);
    QCOMPARE(gApp.SignatureSearchOn.load(), kind == DriveKindVolume ? 1u : 0u);
    FreeDrive(drive);
    gApp.ImageFileMode = 0;
    gApp.ImageFilePath.clear();
}

QTEST_GUILESS_MAIN(TstNtfsThread)
#include "tst_ntfs_thread.moc"
