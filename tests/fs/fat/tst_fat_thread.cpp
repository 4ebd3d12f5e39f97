// The FAT scan thread driven the way the result page drives it: StartScan on
// a small FAT image made by mkfs.vfat and mcopy, the thread's signals recorded
// in the GUI thread in the order they arrive. The reader's roads are observed
// through the thread's RoadStandIn, which plays the road's part: it
// emits reader signals, asks the questions and waits while paused.
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "fs/fat/DosPartition.h"
#include "fs/fat/QFileSysThread.h"
#include "TestPaths.h"

#include <QProcess>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>

Q_DECLARE_METATYPE(FatScanRoad)

namespace {

// Records the thread's signals as text, in the GUI thread.
class Recorder : public QObject
{
public:
    QStringList events;

    static QString Text(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }

    // Each connection has this object as its context, so a signal emitted on the scan thread is
    // queued and its lambda runs once the test thread's event loop turns. Queued calls to one
    // receiver keep their order, which lets a test compare the whole list. The lambdas copy note,
    // so it may go out of scope when Watch returns.
    void Watch(QFileSysThread *t)
    {
        auto note = [this](const QString &text) { events << text; };
        connect(t, &QFileSysThread::initialToolBarSettingsForFatFileSys, this,
                [=] { note(QStringLiteral("initialToolBarSettingsForFatFileSys")); });
        connect(t, &QFileSysThread::SetInitialText, this, [=] { note(QStringLiteral("SetInitialText")); });
        connect(t, &QFileSysThread::OnStopProcess, this,
                [=](int v) { note(QStringLiteral("OnStopProcess(%1)").arg(v)); });
        connect(t, &QFileSysThread::HideMacFileSysWidget, this,
                [=](const QString &s) { note(QStringLiteral("HideMacFileSysWidget(%1)").arg(s)); });
        connect(t, &QFileSysThread::SetExpandedTree, this, [=] { note(QStringLiteral("SetExpandedTree")); });
        connect(t, &QFileSysThread::ShowRootChildItems, this,
                [=](bool b) { note(QStringLiteral("ShowRootChildItems(%1)").arg(Text(b))); });
        connect(t, &QFileSysThread::OnFileFoundForPID, this, [=] { note(QStringLiteral("OnFileFoundForPID")); });
        connect(t, &QFileSysThread::OnResetProgress, this, [=] { note(QStringLiteral("OnResetProgress")); });
        connect(t, &QFileSysThread::SetProgressMaxValueForFile, this,
                [=](unsigned long v) { note(QStringLiteral("SetProgressMaxValueForFile(%1)").arg(v)); });
        connect(t, &QFileSysThread::SetProgressValueForSearching, this,
                [=](unsigned long v) { note(QStringLiteral("SetProgressValueForSearching(%1)").arg(v)); });
        // ShowProcessInfo is overloaded, so the QString form has to be named for connect to
        // resolve it.
        connect(t, QOverload<const QString &>::of(&QFileSysThread::ShowProcessInfo), this,
                [=](const QString &s) { note(QStringLiteral("ShowProcessInfo(%1)").arg(s)); });
        connect(t, &QFileSysThread::OnSetStatusMsg, this,
                [=](bool b) { note(QStringLiteral("OnSetStatusMsg(%1)").arg(Text(b))); });
        connect(t, &QFileSysThread::OnSetStatusMsg_Raw, this,
                [=](bool b) { note(QStringLiteral("OnSetStatusMsg_Raw(%1)").arg(Text(b))); });
        // The pointer is left out of the text because its value differs from run to run.
        connect(t, &QFileSysThread::OnFATRunningPreview, this,
                [=](void *, const QString &s) { note(QStringLiteral("OnFATRunningPreview(%1)").arg(s)); });
        connect(t, &QFileSysThread::PhaseMsgEnd, this, [=] { note(QStringLiteral("PhaseMsgEnd")); });
        connect(t, &QFileSysThread::PhaseMsgStart, this,
                [=](unsigned int v) { note(QStringLiteral("PhaseMsgStart(%1)").arg(v)); });
    }
};

// The page's side of the three blocking questions.
class FakePage : public QObject
{
public:
    int badAnswer = 2;
    int memoryAnswer = 1;
    int badAsked = 0;
    int memoryAsked = 0;
    int continueNotices = 0;
    // Starts true and can only fall to false, so one handler run on the wrong thread stays visible
    // at the end of the test.
    bool allInGuiThread = true;
    std::function<void()> onBadSector; // runs inside the question

    void Watch(QFileSysThread *t)
    {
        // The blocking connection holds the emitting thread until the lambda returns, so the
        // answer can be written straight into a variable of the road. It needs an emitter on
        // another thread and a running event loop here; emitted from the page's own thread it
        // would deadlock.
        connect(
            t, &QFileSysThread::OnBadSectorAlert, this,
            [this](int *answer) {
                Note();
                ++badAsked;
                // The hook runs before the answer is written, while the scan thread is still held
                // in its emit. A test can therefore call StartScan or StopScan here and know that
                // a run is in progress.
                if (onBadSector)
                    onBadSector();
                *answer = badAnswer;
            },
            Qt::BlockingQueuedConnection);
        connect(
            t, &QFileSysThread::OnLowMemoryWarningAlert, this,
            [this](int *answer) {
                Note();
                ++memoryAsked;
                *answer = memoryAnswer;
            },
            Qt::BlockingQueuedConnection);
        // There is no answer to carry back, yet the connection still blocks: the counter is raised
        // before the emit returns, and the road checks just that.
        connect(
            t, &QFileSysThread::OnContinueWithLowMemory, this,
            [this] {
                Note();
                ++continueNotices;
            },
            Qt::BlockingQueuedConnection);
    }

private:
    // thread() is the thread this object lives in, the one that built it in init.
    void Note() { allInGuiThread = allInGuiThread && QThread::currentThread() == thread(); }
};

QString Summary(quint64 bytes, quint32 files, quint32 folders)
{
    // Uses the application's own formatter, so a comparison checks the three numbers and the
    // signal that carries them, not the wording.
    return QStringLiteral("HideMacFileSysWidget(%1)").arg(GlobalApp::FormatTotalFoundText(bytes, files, folders));
}

} // namespace

// Qt Test runs init and cleanup around every data row as well as every plain test, so no row sees
// the thread, events or roads of another.
class TstFatThread : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void scanSignalSequence_data();
    void scanSignalSequence();
    void consecutiveScansSignalOnce();
    void stopBeforeRunSkipsTheScan();
    void stopDuringRunEndsIncomplete();
    void questionsForwardedToTheGuiAndAnswered();
    void stopScanDuringQuestionStopsWithoutWaiting();
    void pauseWaitsOnTheThreadAndResumes();
    void destructorWaitsForTheRun();
    void roadAndReadPathByDriveKind_data();
    void roadAndReadPathByDriveKind();
    void unreadableImageEndsIncomplete();
    void realQuickScanListsTheImage();

private:
    Drive *SelectDrive(quint8 kind, const QString &path = QString());
    // ends is the number of end signals expected in the recorder since its list was last cleared,
    // not the number of runs still to come.
    void WaitForEnd(int ends = 1);

    QTemporaryDir m_dir;
    QString m_image;
    // Made once in initTestCase and used by every thread the tests create, so what a run leaves in
    // it carries over to the next test.
    CDosPartition *m_reader = nullptr;
    QFileSysThread *m_thread = nullptr;
    Recorder *m_recorder = nullptr;
    FakePage *m_page = nullptr;
    // Owned by the fixture and also published as gApp.SelectedDrive; SelectDrive sets both
    // together.
    Drive *m_drive = nullptr;
    QVector<FatScanRoad> m_roads; // written on the scan thread, read after the run ended
};

void TstFatThread::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QProcess p;
    p.start(QStringLiteral("bash"), {FixtureScript(QStringLiteral("make_fat_thread_image.sh")), m_dir.path()});
    // Waits without a time limit. A script that cannot be started fails here, and one that ends
    // with an error fails on the next line with its error output as the message.
    QVERIFY(p.waitForFinished(-1));
    QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
    m_image = m_dir.filePath(QStringLiteral("small.img"));
    m_reader = EnsureFatReader();
}

void TstFatThread::cleanupTestCase()
{
    DeleteFatReader();
    m_reader = nullptr;
}

void TstFatThread::init()
{
    gApp.Product = ProductDataRecovery;
    gApp.ScanPaused = 0;
    gApp.ScanStopRequested = 0;
    gApp.ImageFileMode = 0;
    gApp.ImageFilePath.clear();
    m_roads.clear();
    m_thread = new QFileSysThread;
    // The default road does nothing but note which one was chosen, on the scan thread. Tests that
    // need more replace it before StartScan.
    m_thread->RoadStandIn = [this](FatScanRoad road) { m_roads << road; };
    m_recorder = new Recorder;
    // Both listeners are connected before any scan starts, so the first signals of a run are not
    // missed.
    m_recorder->Watch(m_thread);
    m_page = new FakePage;
    m_page->Watch(m_thread);
    m_drive = SelectDrive(DriveKindVolumeImage, m_image);
}

void TstFatThread::cleanup()
{
    // The thread goes first because its destructor waits for a run in progress. The recorder, the
    // page and the drive are freed once nothing can emit to them or read from them. After
    // destructorWaitsForTheRun the pointer is already null, and deleting null does nothing.
    delete m_thread;
    m_thread = nullptr;
    delete m_recorder;
    delete m_page;
    FreeDrive(m_drive);
    m_drive = nullptr;
    gApp.ScanPaused = 0;
    gApp.ImageFileMode = 0;
    gApp.ImageFilePath.clear();
}

// Replaces the selected drive and returns the new one, which the fixture keeps owning. The old
// drive is freed at once, while gApp still points to it until the new one is set, so call this
// only when no scan is running.
Drive *TstFatThread::SelectDrive(quint8 kind, const QString &path)
{
    FreeDrive(m_drive);
    Drive *drive = NewDrive(kind);
    // A drive carries either a disk record or a volume record depending on its kind, and only the
    // one present is filled in.
    if (DiskRecord *disk = drive->Disk()) {
        disk->DriveNumber = 0x80;
        disk->SectorUnits = 1;
        disk->SectorCount = 4096;
    } else if (VolumeRecord *volume = drive->Volume()) {
        volume->SectorUnits = 1;
        volume->SectorCount = 4096;
        volume->EndSector = 4096;
        // FAT is the default for volumes; the drive kind table overwrites it for rows that need
        // another kind.
        volume->FileSysKind = FileSysFat;
    }
    if (!path.isEmpty())
        drive->SetImagePath(path);
    gApp.SelectedDrive = drive;
    m_drive = drive;
    return drive;
}

// The run has sent its last signal and left; the recorder has seen them all.
void TstFatThread::WaitForEnd(int ends)
{
    // The filter matches the name without its argument, so completed and incomplete ends both
    // count.
    auto count = [this] { return m_recorder->events.filter(QStringLiteral("ShowRootChildItems")).size(); };
    // The retry loop keeps the event loop turning. That delivers the queued signals and also lets
    // the page answer blocking questions; a bare wait on the thread would leave a scan that asks
    // one stuck.
    QTRY_COMPARE_WITH_TIMEOUT(count(), ends, 10000);
    QVERIFY(m_thread->wait(10000));
    // ShowRootChildItems is not always the last signal: for a whole disk OnFileFoundForPID follows
    // it. Whatever was posted up to the thread's exit is delivered here, before a test looks at
    // events.last().
    QCoreApplication::processEvents();
    // These flags are global, so a value left over would leak into the next scan; a stop request
    // still set, for example, would make it skip its road.
    QCOMPARE(int(gApp.ScanRunning), 0);
    QCOMPARE(int(gApp.ScanStopRequested), 0);
    QCOMPARE(int(gApp.ScanWasStopped), 0);
    QCOMPARE(int(gApp.ScanInterrupted), 0);
    QCOMPARE(int(gApp.LowMemoryStop), 0);
}

void TstFatThread::scanSignalSequence_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<quint32>("files");
    QTest::addColumn<quint32>("folders");
    QTest::addColumn<quint64>("bytes");
    QTest::newRow("quick scan, nothing found") << 0 << 0u << 0u << quint64(0);
    QTest::newRow("deep scan, nothing found") << 1 << 0u << 0u << quint64(0);
    QTest::newRow("quick scan, files found") << 0 << 3u << 2u << quint64(5000);
}

// Every reader signal of the forwarding table arrives under the thread's
// name, between the start signals and the summary.
void TstFatThread::scanSignalSequence()
{
    QFETCH(int, mode);
    QFETCH(quint32, files);
    QFETCH(quint32, folders);
    QFETCH(quint64, bytes);
    // Only its address is used, as the pointer argument of the preview signal.
    int previewTag = 0;
    m_thread->RoadStandIn = [&, files, folders, bytes](FatScanRoad road) {
        m_roads << road;
        // The signals are emitted on the reader, from the scan thread; the recorder listens to the
        // thread object alone, so whatever it notes has passed through the forwarding.
        CDosPartition *r = gApp.FatReader;
        emit r->ResetProgress();
        emit r->SetMaxProgressValue(10);
        emit r->SetProgressValue(3);
        emit r->ProcessInfo(QStringLiteral("reading"));
        emit r->SetStatusMsg(true);
        emit r->SetStatusMsg_Raw(false);
        emit r->StopProcess(0);
        emit r->FileFoundForPID();
        emit r->FAT_RunningPreview(&previewTag, QStringLiteral("a.jpg"));
        emit r->PhaseMsgEnd();
        emit r->PhaseMsgStart(2);
        gApp.FoundFileCount = files;
        gApp.FoundFolderCount = folders;
        gApp.FoundTotalBytes = bytes;
    };
    m_thread->StartScan(quint8(mode));
    WaitForEnd();

    // Three start signals, then the eleven emitted by the road in the same order, then the three
    // that close a run. OnStopProcess appears twice: with 1 from the start and with 0 from the
    // road.
    const QStringList expected{
        QStringLiteral("initialToolBarSettingsForFatFileSys"),
        QStringLiteral("SetInitialText"),
        QStringLiteral("OnStopProcess(1)"),
        QStringLiteral("OnResetProgress"),
        QStringLiteral("SetProgressMaxValueForFile(10)"),
        QStringLiteral("SetProgressValueForSearching(3)"),
        QStringLiteral("ShowProcessInfo(reading)"),
        QStringLiteral("OnSetStatusMsg(true)"),
        QStringLiteral("OnSetStatusMsg_Raw(false)"),
        QStringLiteral("OnStopProcess(0)"),
        QStringLiteral("OnFileFoundForPID"),
        QStringLiteral("OnFATRunningPreview(a.jpg)"),
        QStringLiteral("PhaseMsgEnd"),
        QStringLiteral("PhaseMsgStart(2)"),
        Summary(bytes, files, folders),
        QStringLiteral("SetExpandedTree"),
        QStringLiteral("ShowRootChildItems(true)"),
    };
    QCOMPARE(m_recorder->events, expected);
    QCOMPARE(m_roads, QVector<FatScanRoad>{mode ? FatRoadDeep : FatRoadQuick});
    // Index 14 is the summary: entries 0 to 2 are the start signals and 3 to 13 the forwarded
    // ones.
    if (files == 0) // "Total ... in 0 Files in 0 Folders"
        QVERIFY(m_recorder->events.at(14).contains(QLatin1String(" 0 Files in 0 Folders")));
    QCOMPARE(gApp.SignatureSearchOn.load(), quint32(mode));
}

// The forwarding is made once: scans after the first deliver each signal
// once, whichever mode they run in.
void TstFatThread::consecutiveScansSignalOnce()
{
    m_thread->RoadStandIn = [this](FatScanRoad road) {
        m_roads << road;
        emit gApp.FatReader->SetProgressValue(7);
        emit gApp.FatReader->PhaseMsgStart(1);
    };
    QStringList first;
    for (int scan = 0; scan < 3; ++scan) {
        // With the list emptied, WaitForEnd can count to one again and each scan is compared on
        // its own.
        m_recorder->events.clear();
        m_thread->StartScan(scan == 1 ? 1 : 0);
        WaitForEnd();
        if (scan == 0)
            first = m_recorder->events;
        else
            QCOMPARE(m_recorder->events, first);
    }
    // Equal lists alone would also pass if every scan delivered its signals twice, so the first
    // list is checked for exactly one of each.
    QCOMPARE(first.count(QStringLiteral("SetProgressValueForSearching(7)")), 1);
    QCOMPARE(first.count(QStringLiteral("PhaseMsgStart(1)")), 1);
    QCOMPARE(m_roads, (QVector<FatScanRoad>{FatRoadQuick, FatRoadDeep, FatRoadQuick}));
}

void TstFatThread::stopBeforeRunSkipsTheScan()
{
    // The request is raised before the start and has to survive it. The run then sends its closing
    // signals with zero counts and none of the three start signals.
    gApp.ScanStopRequested = 1;
    m_thread->StartScan(1);
    WaitForEnd();
    QVERIFY(m_roads.isEmpty());
    const QStringList expected{Summary(0, 0, 0), QStringLiteral("SetExpandedTree"),
                               QStringLiteral("ShowRootChildItems(false)")};
    QCOMPARE(m_recorder->events, expected);

    // The cleared request lets the next scan run.
    m_recorder->events.clear();
    m_thread->StartScan(0);
    WaitForEnd();
    QCOMPARE(m_roads, QVector<FatScanRoad>{FatRoadQuick});
    QVERIFY(m_recorder->events.contains(QStringLiteral("ShowRootChildItems(true)")));
}

void TstFatThread::stopDuringRunEndsIncomplete()
{
    // A handshake: entered tells the test that the road is running, and proceed holds the road
    // there until the stop has been requested.
    QSemaphore entered, proceed;
    m_thread->RoadStandIn = [&](FatScanRoad road) {
        m_roads << road;
        entered.release();
        // The time limit lets the road leave even if the test gives up before releasing it.
        proceed.tryAcquire(1, 10000);
    };
    m_thread->StartScan(0);
    QVERIFY(entered.tryAcquire(1, 10000));
    // The road ignores the flag and returns normally, so the false in the end signal shows that
    // the thread itself looks at the request after the road.
    gApp.ScanStopRequested = 1; // the page's Stop
    proceed.release();
    WaitForEnd();
    QCOMPARE(m_recorder->events.last(), QStringLiteral("ShowRootChildItems(false)"));
    QCOMPARE(m_roads.size(), 1);
}

// The questions reach the page in the GUI thread while the road waits for
// the answer: each answer is in place when the emit returns.
void TstFatThread::questionsForwardedToTheGuiAndAnswered()
{
    // Neither value is one the page gives, so a question that went unanswered would show.
    int bad = -1, memory = -1;
    bool continueReturned = false;
    m_thread->RoadStandIn = [&](FatScanRoad) {
        emit gApp.FatReader->BadSectorAlert(&bad);
        emit gApp.FatReader->LowMemoryWarningAlert(&memory);
        emit gApp.FatReader->ContinueWithLowMemory();
        // Evaluated right after the emit: it is true only if the page's handler had already run by
        // then.
        continueReturned = m_page->continueNotices == 1;
    };
    m_page->badAnswer = 2;
    m_page->memoryAnswer = 1;
    m_thread->StartScan(1);
    WaitForEnd();
    QCOMPARE(bad, 2);
    QCOMPARE(memory, 1);
    QVERIFY(continueReturned);
    QCOMPARE(m_page->badAsked, 1);
    QCOMPARE(m_page->memoryAsked, 1);
    QVERIFY(m_page->allInGuiThread);
}

// Start and stop while a scan waits in a question: both return at once
// (neither takes the run's mutex), the start starts nothing, the stop ends
// the scan, and the next start runs its own mode.
void TstFatThread::stopScanDuringQuestionStopsWithoutWaiting()
{
    int answer = -1;
    m_thread->RoadStandIn = [&](FatScanRoad road) {
        m_roads << road;
        emit gApp.FatReader->BadSectorAlert(&answer);
    };
    bool startRefused = false, stopRequested = false;
    m_page->onBadSector = [&] {
        // The start is tried before the stop, so the stop flag must still be 0 here. This shows
        // that a refused start returns false and raises no stop request on the running scan.
        startRefused = !m_thread->StartScan(1) && !gApp.ScanStopRequested;
        stopRequested = m_thread->StopScan() && gApp.ScanStopRequested != 0;
    };
    // The value is only passed through to the road, so the false end below comes from StopScan and
    // not from the answer.
    m_page->badAnswer = 7; // neither continue nor abort
    m_thread->StartScan(0);
    WaitForEnd();
    QVERIFY(startRefused);
    QVERIFY(stopRequested);
    QCOMPARE(answer, 7);
    QCOMPARE(m_recorder->events.last(), QStringLiteral("ShowRootChildItems(false)"));
    // One road only: the refused deep start was dropped, not kept for later.
    QCOMPARE(m_roads, QVector<FatScanRoad>{FatRoadQuick});

    // The second scan asks the question again, and with the hook still in place it would be
    // stopped as well.
    m_page->onBadSector = nullptr;
    QVERIFY(!m_thread->StopScan()); // nothing left to stop
    QVERIFY(m_thread->StartScan(1));
    // The events were not cleared, so the end signal of the first run still counts and this one is
    // the second.
    WaitForEnd(2);
    QCOMPARE(m_roads, (QVector<FatScanRoad>{FatRoadQuick, FatRoadDeep}));
}

// While paused the road waits on the thread's own condition with the run's
// mutex released; the page's resume wakes it and the scan completes.
void TstFatThread::pauseWaitsOnTheThreadAndResumes()
{
    // Atomic because the scan thread writes them while this thread reads them.
    std::atomic<bool> entered{false}, left{false};
    m_thread->RoadStandIn = [&](FatScanRoad) {
        entered = true;
        gApp.FatReader->WaitWhilePausedOrStopped();
        left = true;
    };
    // Set before the start, so the road's first call to WaitWhilePausedOrStopped already finds the
    // pause.
    gApp.ScanPaused = 1; // the page's Pause
    m_thread->StartScan(0);
    QTRY_VERIFY_WITH_TIMEOUT(entered.load(), 10000);
    // The run holds the mutex except while its road waits in the pause.
    QVERIFY(m_thread->Mutex.tryLock(10000));
    // Unlocked again at once, since a wait on the condition has to retake the mutex before it can
    // return. Having held it also shows that the road is inside its wait, so the wake below cannot
    // come too early.
    m_thread->Mutex.unlock();
    QVERIFY(!left.load());

    // The page's Resume.
    gApp.ScanPaused = 0;
    // Both flags are changed before the wake, so the road sees the resumed state when it checks
    // again. The run has to bring ScanRunning back to 0 itself, which WaitForEnd verifies.
    gApp.ScanRunning = 1;
    m_thread->WaitCondition.wakeAll();
    WaitForEnd();
    QVERIFY(left.load());
    QCOMPARE(m_recorder->events.last(), QStringLiteral("ShowRootChildItems(true)"));
}

void TstFatThread::destructorWaitsForTheRun()
{
    std::atomic<bool> entered{false}, left{false};
    std::atomic<int> ends{0};
    // The direct connection runs the lambda on the scan thread at the moment of the emit. A queued
    // call would be lost, because this thread is busy in the destructor and the receiver is gone
    // afterwards. The counter is atomic for the same reason.
    connect(m_thread, &QFileSysThread::ShowRootChildItems, m_thread, [&](bool) { ++ends; },
            Qt::DirectConnection);
    m_thread->RoadStandIn = [&](FatScanRoad) {
        entered = true;
        // Paused from inside the road, so the run is certain to be waiting when the destructor
        // comes and nothing but the destructor ends that wait.
        gApp.ScanPaused = 1;
        gApp.FatReader->WaitWhilePausedOrStopped(); // until the destructor's stop
        left = true;
    };
    m_thread->StartScan(0);
    QTRY_VERIFY_WITH_TIMEOUT(entered.load(), 10000);
    delete m_thread;
    m_thread = nullptr;
    // Checked straight after the delete with no wait in between: the destructor must have returned
    // only after the road had left and the end signal had been sent.
    QVERIFY(left.load());
    QCOMPARE(ends.load(), 1);
    QCOMPARE(int(gApp.ScanRunning), 0);
    QCOMPARE(int(gApp.ScanStopRequested), 0);
}

void TstFatThread::roadAndReadPathByDriveKind_data()
{
    // kind is the drive kind; marker and fileSys go into RawRegion and FileSysKind of the volume
    // record and have no effect on disks. imageRead is the read path expected after the run.
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("product");
    QTest::addColumn<int>("marker");
    QTest::addColumn<int>("fileSys");
    QTest::addColumn<int>("imageModeBefore");
    QTest::addColumn<FatScanRoad>("road");
    QTest::addColumn<bool>("imageRead");

    const int data = ProductDataRecovery, photo = ProductPhotoRecovery;
    // In these rows quick mode gives FatRoadQuick whatever the drive. Deep mode gives FatRoadRaw
    // for a whole disk with either product, and for a volume with marker 16 and file system 2; the
    // other deep rows give FatRoadDeep.
    QTest::newRow("fixed disk, deep") << 0 << 1 << data << 0 << 0 << 0 << FatRoadRaw << false;
    QTest::newRow("fixed disk, quick") << 0 << 0 << data << 0 << 0 << 0 << FatRoadQuick << false;
    QTest::newRow("removable disk, deep, photo product") << 4 << 1 << photo << 0 << 0 << 0 << FatRoadRaw << false;
    // Differs from the first row only in the product, 0 instead of data recovery, and that alone
    // moves the road from raw to deep.
    QTest::newRow("fixed disk, deep, no product") << 0 << 1 << 0 << 0 << 0 << 0 << FatRoadDeep << false;
    QTest::newRow("disk image, deep") << 6 << 1 << data << 0 << 0 << 0 << FatRoadRaw << true;
    // Image mode is 0 before the start and 1 after it, so the start itself turns it on for an
    // image kind.
    QTest::newRow("disk image, quick, image mode off") << 6 << 0 << data << 0 << 0 << 0 << FatRoadQuick << true;
    QTest::newRow("volume image, deep") << 7 << 1 << data << 0 << 2 << 0 << FatRoadDeep << true;
    QTest::newRow("removable disk image, deep") << 9 << 1 << photo << 0 << 0 << 0 << FatRoadRaw << true;
    QTest::newRow("volume in an image, quick") << 10 << 0 << data << 0 << 2 << 0 << FatRoadQuick << true;
    QTest::newRow("found partition in an image, deep") << 13 << 1 << data << 0 << 2 << 0 << FatRoadDeep << true;
    QTest::newRow("rebuilt partition in an image, deep") << 14 << 1 << data << 0 << 2 << 0 << FatRoadDeep << true;
    // The same drive as the found partition two rows up except for the marker: 16 instead of 0
    // turns FatRoadDeep into FatRoadRaw.
    QTest::newRow("lost drive in an image, deep") << 13 << 1 << data << 16 << 2 << 0 << FatRoadRaw << true;
    QTest::newRow("lost drive, deep") << 1 << 1 << data << 16 << 2 << 0 << FatRoadRaw << false;
    QTest::newRow("lost drive, quick") << 1 << 0 << data << 16 << 2 << 0 << FatRoadQuick << false;
    // File system 4 instead of 2 is enough to keep a marked volume off the raw road.
    QTest::newRow("lost drive, NTFS kind, deep") << 1 << 1 << data << 16 << 4 << 0 << FatRoadDeep << false;
    QTest::newRow("lost partition, deep") << 2 << 1 << photo << 16 << 2 << 0 << FatRoadRaw << false;
    QTest::newRow("volume, deep") << 1 << 1 << data << 0 << 2 << 0 << FatRoadDeep << false;
    // Kind 1 is no image, yet the mode set beforehand stays on: the start does not clear it, and
    // the reader follows it.
    QTest::newRow("volume, image mode left on") << 1 << 1 << data << 0 << 2 << 1 << FatRoadDeep << true;
}

void TstFatThread::roadAndReadPathByDriveKind()
{
    QFETCH(int, kind);
    QFETCH(int, mode);
    QFETCH(int, product);
    QFETCH(int, marker);
    QFETCH(int, fileSys);
    QFETCH(int, imageModeBefore);
    QFETCH(FatScanRoad, road);
    QFETCH(bool, imageRead);

    const bool imageKind = IsImageKind(quint8(kind));
    Drive *drive = SelectDrive(quint8(kind), imageKind ? m_image : QString());
    if (VolumeRecord *volume = drive->Volume()) {
        volume->RawRegion = quint8(marker);
        volume->FileSysKind = quint8(fileSys);
    }
    gApp.Product = quint8(product);
    gApp.ImageFileMode = quint8(imageModeBefore);
    // The choice is checked as a plain function first and through a run below, so a failure tells
    // a wrong choice from a wrong hand-over.
    QCOMPARE(QFileSysThread::ChooseScanRoad(drive, quint8(mode), quint8(product)), road);

    m_thread->StartScan(quint8(mode));
    WaitForEnd();
    QCOMPARE(m_roads, QVector<FatScanRoad>{road});
    QCOMPARE(int(gApp.ImageFileMode), imageRead ? 1 : 0);
    // The reader's own switch has to agree with the global one, in both directions, since the
    // reader outlives the row.
    QCOMPARE(int(m_reader->AlternateRead), imageRead ? 1 : 0);
    if (imageKind) {
        QCOMPARE(gApp.ImageFilePath, m_image);
        QCOMPARE(m_reader->ImagePath, m_image);
    }
    // The file-found notice closes the run of a whole disk or disk image.
    const bool wholeDisk = kind == 0 || kind == 4 || kind == 6 || kind == 9;
    // For whole disks the end signal is last but one, so these rows also depend on WaitForEnd
    // delivering what comes after it.
    QCOMPARE(m_recorder->events.last(), wholeDisk ? QStringLiteral("OnFileFoundForPID")
                                                  : QStringLiteral("ShowRootChildItems(true)"));
    QCOMPARE(gApp.SignatureSearchOn.load(), quint32(mode));
}

// A disk image that cannot be opened: the reader says so, no road runs and
// the empty result is not reported as a completed scan.
void TstFatThread::unreadableImageEndsIncomplete()
{
    const QString missing = m_dir.filePath(QStringLiteral("gone.img"));
    SelectDrive(DriveKindDiskImage, missing);
    m_thread->StartScan(1);
    WaitForEnd();
    QVERIFY(m_roads.isEmpty());
    // The two filters together ask for an information line that names the missing path, so an
    // unrelated message does not pass.
    QVERIFY(!m_recorder->events.filter(QStringLiteral("ShowProcessInfo")).filter(missing).isEmpty());
    // Looked for anywhere in the list, because for a whole disk or disk image another signal can
    // follow it.
    QVERIFY(m_recorder->events.contains(QStringLiteral("ShowRootChildItems(false)")));
}

// The reader's own quick scan through the thread: the image's two files
// and its folder are found and the scan ends completed.
void TstFatThread::realQuickScanListsTheImage()
{
    m_thread->RoadStandIn = nullptr;
    m_thread->StartScan(0);
    WaitForEnd();
    const QStringList ends = m_recorder->events.filter(QStringLiteral("ShowRootChildItems"));
    QCOMPARE(ends, QStringList{QStringLiteral("ShowRootChildItems(true)")});
    const QStringList summary = m_recorder->events.filter(QStringLiteral("HideMacFileSysWidget"));
    QCOMPARE(summary.size(), 1);
    // The leading space keeps a count such as 12 Files from matching.
    QVERIFY2(summary[0].contains(QStringLiteral(" 2 Files")), qPrintable(summary[0]));
    QCOMPARE(gApp.FoundFileCount, 2u);
}

// The guiless main creates a QCoreApplication, which gives the event loop that queued signals need
// without a display. The moc include below is needed because the Q_OBJECT class is defined in this
// source file; the two listeners use only lambdas and need no moc.
QTEST_GUILESS_MAIN(TstFatThread)
#include "tst_fat_thread.moc"
