// The repair page over scripted jobs in a temporary tree: the rows made from
// the checked videos, each outcome once the job ended or was stopped (a
// repaired file missing or empty fails its row), the way back with its
// question and the clean-up that takes only what the repair wrote, the
// preview player's arguments through a stand-in player, saving into a
// folder, and the advance repair's choice of videos.
#include "FakeDesktop.h"
#include "FakePlatform.h"
#include "ModalAnswers.h"
#include "ProgramOutput.h"
#include "ui/repair_kit/RepairProgram.h"
#include "ui/repair_kit/RepairWidgets.h"
#include "video_repair/engine/VideoRepairState.h"
#include "video_repair/ui/KinoveldProgram.h"
#include "video_repair/ui/VideoMessageDialogs.h"
#include "video_repair/ui/VideoRepairWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

// Gives an empty array both for an empty file and for one that can't be opened. The callers
// compare with text that isn't empty, so a missing file fails their check as well.
QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString Sha256(const QString &path)
{
    // sha256sum prints the digest, then the file name, so the first field before a space is the
    // digest alone. The tool must be installed on the machine that runs the tests.
    return RunProgram(QStringLiteral("sha256sum"), {path}).section(QLatin1Char(' '), 0, 0);
}

// Lets the window take every report queued so far before the job goes on.
void SyncWithWindow()
{
    // The empty call waits its turn in the event queue of the application's thread, behind the
    // reports posted before it, and the caller blocks until it has run. Calling this from the
    // application's own thread would deadlock, so it belongs in the job's thread only.
    QMetaObject::invokeMethod(qApp, [] {}, Qt::BlockingQueuedConnection);
}

// A job that answers each video with the letter of `outcomes`: r repaired
// (output written), p repaired in part (output written, what it kept
// reported), e repaired with an empty output, m repaired without an
// output, n not repaired, s stopped while the video is repaired. Every video
// also leaves a work file beside its output.
void ScriptJob(ThreadVideoRepair &thread, const QString &outcomes)
{
    // The letters are captured by value because the job runs long after this function has
    // returned. The third argument, the sample's path, is ignored here; advanceRepair puts in a
    // job of its own to read it.
    thread.ScriptedJob = [outcomes](ThreadVideoRepair &job, const QStringList &files, const QString &) {
        for (int i = 0; i < files.size(); ++i) {
            const QFileInfo video(files.at(i));
            QString problem;
            // Entered anew for each video, before m_RepairedFolder is read, because the videos of
            // one run may lie in different folders, as clip.mp4 and fresh/other.mp4 do in cleanUp.
            if (!job.EnterWorkFolder(video.absolutePath(), &problem))
                return;
            emit job.WriteProcessingStatus(files.at(i));
            // Letters are matched to the files handed over, not to the videos listed. There must
            // be one for each file reached: for "rs_" the job returns at the s, so the underscore
            // is never read.
            const QChar outcome = outcomes.at(i);
            const QString output = job.m_RepairedFolder + QLatin1Char('/') + video.fileName();
            Write(job.m_RepairedFolder + QStringLiteral("/video.h264"), "stream");
            // Of the remaining letters, m, n and s write no output. m is still reported as
            // repaired below, so the window can learn of the missing file only by looking for it.
            if (outcome == QLatin1Char('r') || outcome == QLatin1Char('p'))
                Write(output, "repaired " + video.fileName().toUtf8());
            else if (outcome == QLatin1Char('e'))
                Write(output, QByteArray());
            // Both calls come after the writes and before the stop is handled, so a stopped
            // video's work file is on disk when the written files are recorded.
            job.m_LogFile.Close();
            job.RecordWrittenFiles();
            if (outcome == QLatin1Char('s')) {
                // The window must have taken the reports of the earlier videos before the flag
                // goes up. In "rs_" the first row is thus already settled as Completed when the
                // stop shows; without the wait the result would depend on timing. The stopped
                // video itself sends no WriteStatus.
                SyncWithWindow();
                gVideoRepair.RepairStopRequested = true;
                return;
            }
            // The first argument is true for r, p, e and m alike. For p the kept part is reported
            // after the status, under the same file name.
            emit job.WriteStatus(outcome != QLatin1Char('n'), false, video.fileName(), false);
            if (outcome == QLatin1Char('p'))
                emit job.PartialRepair(video.fileName(), QStringLiteral("1.1 s of about 4 s"));
        }
    };
}

} // namespace

// Qt Test runs the private slots as tests, each once for every row of its _data slot, with init
// before each row. The fakes are put in once for the whole run, while the global repair state is
// made new for every row, so no test may count on what another left behind.
class TestKinoveldRepairPage : public QObject
{
    Q_OBJECT
private:
    // The fakes are declared before the scoped objects that are given their addresses. Members are
    // destroyed in reverse order, so each scoped object goes before the fake it points to.
    fakes::MemorySettingsProvider m_settings;
    std::unique_ptr<platform::ScopedSettings> m_useSettings;
    fakes::RecordingLinkOpener m_links;
    std::unique_ptr<platform::ScopedLinks> m_useLinks;
    // Texts the window would have shown as notices, gathered by the ShowNotice hook so that no box
    // opens and a test can require that there were none.
    QStringList m_notices;

    // Lists the videos on the start page, checked as `checks` says ('1'/'0').
    void ListVideos(VideoRepairWindow &window, const QStringList &paths, const QString &checks)
    {
        // The hook stands in for the file chooser and keeps its own copy of the paths, since it
        // stays set after this call. `checks` may not be longer than the list: a digit without a
        // row would reach a null item.
        VideoRepairWindow::ChooseVideos = [paths](QWidget *, const QString &, const QString &) { return paths; };
        window.OnAddMOVFile();
        for (int i = 0; i < checks.size(); ++i)
            window.VideoList->topLevelItem(i)->setCheckState(
                0, checks.at(i) == QLatin1Char('1') ? Qt::Checked : Qt::Unchecked);
    }
    // Runs the repair and waits for its end (the finish message answered).
    QString RunRepair(VideoRepairWindow &window, bool finishes)
    {
        QString finished;
        // The answer is set up before the click so that it is ready when the message opens. A
        // stopped run is not expected to show that message, so nothing is set up for it and the
        // returned text stays empty.
        if (finishes)
            AnswerModal("repairedLabl", "OkBtn", &finished);
        // click() does nothing on a disabled button, so the button is enabled by hand first.
        window.RepairBtn->setEnabled(true);
        window.RepairBtn->click();
        // On failure the macro executes a plain return, which can't compile in a function that
        // returns a QString; the void lambda gives it a place to return from. A timeout therefore
        // marks the test as failed but leaves only the lambda, and the caller runs on.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(window.RepairThread.isFinished() && window.BackBtn->isEnabled(), 20000); }();
        return finished;
    }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void outcomes_data();
    void outcomes();
    void backQuestion_data();
    void backQuestion();
    void cleanUp_data();
    void cleanUp();
    void preview_data();
    void preview();
    void saving_data();
    void saving();
    void advanceRepair_data();
    void advanceRepair();
    void readableAtDefaultSize();
    void selectedRowShowsItsCheck();
};

void TestKinoveldRepairPage::initTestCase()
{
    m_useSettings = std::make_unique<platform::ScopedSettings>(&m_settings);
    m_useLinks = std::make_unique<platform::ScopedLinks>(&m_links);
    UseRepairProgramFonts();
    VideoRepairWindow::ShowNotice = [this](QWidget *, const QString &text) { m_notices << text; };
}

void TestKinoveldRepairPage::cleanupTestCase()
{
    // The hook captured this object, and it is static, so it is cleared before the object goes
    // away.
    VideoRepairWindow::ShowNotice = nullptr;
    VideoRepairWindow::ChooseVideos = nullptr;
}

void TestKinoveldRepairPage::init()
{
    // Whole objects are replaced instead of single fields, so values a row set, such as
    // SaveDialogOpened or PlayerPath, can't reach the next one. The product and the settings path
    // must be set after the replacement, which would wipe them.
    gRepairProgram = RepairProgram();
    gRepairProgram.Product = RepairProduct::Kinoveld;
    gRepairProgram.SettingsRegPath = KinoveldKeyPath();
    gKinoveld = KinoveldProgram();
    gVideoRepair.Reset();
    m_settings.stores.clear();
    m_notices.clear();
    m_links.opened.clear();
}

void TestKinoveldRepairPage::outcomes_data()
{
    QTest::addColumn<QString>("checks");
    QTest::addColumn<QString>("outcomes"); // one letter per repaired row, as ScriptJob reads them
    // Positions in the full video list, one for each expected repair row. An unchecked video gets
    // no row but still uses up its number: checks "101" gives the ids 0 and 2.
    QTest::addColumn<QList<unsigned>>("ids");
    QTest::addColumn<QStringList>("statuses");
    QTest::addColumn<QString>("rowChecks");
    QTest::addColumn<QString>("enabledRows");
    // The queue column's texts of all rows joined from top to bottom with no separator, so one
    // string covers the whole list.
    QTest::addColumn<QString>("queueMarks");
    QTest::addColumn<Qt::CheckState>("selectAll");
    QTest::addColumn<bool>("save");
    const QString done = QStringLiteral("Completed");
    const QString waiting = QStringLiteral("Awaiting Action");
    QTest::newRow("second of three unchecked")
        << "101" << "rr" << QList<unsigned>{0, 2} << QStringList{done, done} << "11" << "11" << "55" << Qt::Checked
        << true;
    // Failed repairs leave their rows unchecked but still enabled, and with nothing repaired there
    // is nothing to save.
    QTest::newRow("all fail") << "111" << "nnn" << QList<unsigned>{0, 1, 2} << QStringList{waiting, waiting, waiting}
                              << "000" << "111" << "555" << Qt::Unchecked << false;
    // The job reports all three as repaired, so the two failures come from the output files alone.
    // The row with the empty output stays enabled and the one without an output is disabled.
    // Select All still reads as fully checked, although only the first row is.
    QTest::newRow("output empty, output missing")
        << "111" << "rem" << QList<unsigned>{0, 1, 2} << QStringList{done, "Failed", "Failed"} << "100" << "110"
        << "555" << Qt::Checked << true;
    // The video being repaired and the one not yet reached both end as Aborted, unchecked but
    // enabled. The first keeps its result and can still be saved.
    QTest::newRow("stop during the second of three")
        << "111" << "rs_" << QList<unsigned>{0, 1, 2} << QStringList{done, "Aborted", "Aborted"} << "100" << "111"
        << "5-1-1" << Qt::Checked << true;
}

void TestKinoveldRepairPage::outcomes()
{
    QFETCH(QString, checks);
    QFETCH(QString, outcomes);
    QFETCH(QList<unsigned>, ids);
    QFETCH(QStringList, statuses);
    QFETCH(QString, rowChecks);
    QFETCH(QString, enabledRows);
    QFETCH(QString, queueMarks);
    QFETCH(Qt::CheckState, selectAll);
    QFETCH(bool, save);
    QTemporaryDir dir;
    QStringList videos;
    for (const char *name : {"a.mp4", "b.mov", "c.mp4"}) {
        videos << dir.filePath(QLatin1String(name));
        QVERIFY(Write(videos.last(), "damaged"));
    }
    VideoRepairWindow window;
    ListVideos(window, videos, checks);
    ScriptJob(window.RepairThread, outcomes);
    const bool stops = outcomes.contains(QLatin1Char('s'));
    const QString finished = RunRepair(window, !stops);
    if (!stops)
        QCOMPARE(finished, QStringLiteral("Repair process completed.\nCheck 'Status' column to view the repair outcome."));

    QCOMPARE(window.RepairView->topLevelItemCount(), ids.size());
    QString marks;
    for (int i = 0; i < ids.size(); ++i) {
        const QTreeWidgetItem *row = window.RepairView->topLevelItem(i);
        // Leads from the row back to its video through the id. With ids 0 and 2, row 1 must show
        // c.mp4, not b.mov.
        const QString source = videos.at(int(ids.at(i)));
        QCOMPARE(window.RepairViewRecords.at(i).Id, ids.at(i));
        // The button carries the id as well as the record, and the two must agree with the video
        // the row shows.
        QCOMPARE(window.RepairViewRecords.at(i).Button->ID, ids.at(i));
        QCOMPARE(row->text(VideoRepairWindow::SourceColumn), source);
        QCOMPARE(row->text(VideoRepairWindow::OutputColumn), dir.filePath(QStringLiteral("Repaired/"))
                                                                 + QFileInfo(source).fileName());
        QCOMPARE(row->text(VideoRepairWindow::StatusColumn), statuses.at(i));
        QCOMPARE(row->checkState(0) == Qt::Checked, rowChecks.at(i) == QLatin1Char('1'));
        QCOMPARE(bool(row->flags() & Qt::ItemIsEnabled), enabledRows.at(i) == QLatin1Char('1'));
        marks += row->text(VideoRepairWindow::QueueColumn);
        if (statuses.at(i) == QLatin1String("Aborted"))
            QCOMPARE(row->foreground(VideoRepairWindow::StatusColumn).color(), QColor(Qt::red));
        // This window is never shown, so isVisible() would be false for every button and prove
        // nothing. isVisibleTo() tells whether the button itself was hidden below the list.
        if (statuses.at(i) == QLatin1String("Failed"))
            QVERIFY(!window.RepairViewRecords.at(i).Button->isVisibleTo(window.RepairView));
    }
    // The view shows its rows' buttons again whenever it lays them out (a
    // resize, a scroll, a busy machine's late layout): a failed row's stays
    // hidden.
    window.RepairView->doItemsLayout();
    // The size has to change, as a resize to the same size does nothing. The events are then run
    // so that a postponed layout gets its chance to bring the buttons back before the second
    // check.
    window.RepairView->resize(window.RepairView->size() + QSize(1, 1));
    QCoreApplication::processEvents();
    for (int i = 0; i < ids.size(); ++i) {
        if (statuses.at(i) == QLatin1String("Failed"))
            QVERIFY2(!window.RepairViewRecords.at(i).Button->isVisibleTo(window.RepairView), qPrintable(QString::number(i)));
    }
    QCOMPARE(marks, queueMarks);
    QCOMPARE(window.Select_All->checkState(), selectAll);
    QCOMPARE(window.saveBtn->isEnabled(), save);
    QVERIFY(window.RepairView->isEnabled());
    QVERIFY(m_notices.isEmpty());
}

void TestKinoveldRepairPage::backQuestion_data()
{
    QTest::addColumn<QString>("outcomes");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("question");
    QTest::addColumn<bool>("leaves");
    const QString advance = QStringLiteral(
        "Do you want to run advance repair on the severely corrupted video before leaving this page?");
    const QString clear = QStringLiteral("This action will clear repair results.\nDo you want to go back to previous screen?");
    // One video that was not repaired is enough to change the question, and with it what the
    // buttons mean: Yes accepts the advance repair and stays, while in the other question Yes
    // leaves.
    QTest::newRow("not repaired, yes stays") << "rn" << "YesBtn" << advance << false;
    QTest::newRow("not repaired, no leaves") << "rn" << "NoBtn" << advance << true;
    QTest::newRow("repaired, yes leaves") << "rr" << "YesBtn" << clear << true;
    QTest::newRow("repaired, no stays") << "rr" << "NoBtn" << clear << false;
}

void TestKinoveldRepairPage::backQuestion()
{
    QFETCH(QString, outcomes);
    QFETCH(QString, answer);
    QFETCH(QString, question);
    QFETCH(bool, leaves);
    QTemporaryDir dir;
    const QStringList videos{dir.filePath(QStringLiteral("a.mp4")), dir.filePath(QStringLiteral("b.mp4"))};
    QVERIFY(Write(videos.at(0), "damaged") && Write(videos.at(1), "damaged"));
    VideoRepairWindow window;
    ListVideos(window, videos, QStringLiteral("11"));
    ScriptJob(window.RepairThread, outcomes);
    RunRepair(window, true);

    QString asked;
    // The button's name is handed on as a bare pointer, so its bytes are kept in a local that
    // outlives the click. A temporary would be gone by the time the dialog is answered.
    const QByteArray button = answer.toLatin1();
    AnswerModal("label_2", button.constData(), &asked);
    window.BackBtn->click();
    QCOMPARE(asked, question);
    // The two frames take turns: staying keeps the repair list with its two rows, leaving empties
    // it and brings back the start page. The start page's own list keeps its videos and checks
    // either way.
    QCOMPARE(window.frame_2->isVisibleTo(&window), !leaves);
    QCOMPARE(window.AddFile_frame->isVisibleTo(&window), leaves);
    QCOMPARE(window.RepairView->topLevelItemCount(), leaves ? 0 : 2);
    QCOMPARE(window.VideoList->topLevelItemCount(), 2);
    QCOMPARE(window.VideoList->topLevelItem(1)->checkState(0), Qt::Checked);
}

void TestKinoveldRepairPage::cleanUp_data()
{
    QTest::addColumn<bool>("byExit");
    QTest::addColumn<bool>("saveDialogOpened");
    QTest::newRow("back") << false << false;
    QTest::newRow("exit") << true << false;
    // Once the save dialog has been opened, leaving deletes nothing: the output, the work file and
    // the new folder are all expected to remain.
    QTest::newRow("back after the save dialog") << false << true;
}

// The user's own "Repaired" folder beside the video holds files before the
// repair; leaving takes only the output and work file the job wrote.
void TestKinoveldRepairPage::cleanUp()
{
    QFETCH(bool, byExit);
    QFETCH(bool, saveDialogOpened);
    QTemporaryDir dir;
    const QString video = dir.filePath(QStringLiteral("clip.mp4"));
    const QString mine = dir.filePath(QStringLiteral("Repaired/mine.txt"));
    const QString old = dir.filePath(QStringLiteral("Repaired/old.mov"));
    QVERIFY(Write(video, "damaged") && Write(mine, "the user's notes") && Write(old, QByteArray(8192, 'o')));
    // The sums are taken before the repair, so the later comparison catches a changed file as well
    // as a deleted one.
    const QString mineSum = Sha256(mine);
    const QString oldSum = Sha256(old);
    // A second video in a folder of its own: its work folder is the job's.
    const QString other = dir.filePath(QStringLiteral("fresh/other.mp4"));
    QVERIFY(Write(other, "damaged"));

    VideoRepairWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    ListVideos(window, {video, other}, QStringLiteral("11"));
    ScriptJob(window.RepairThread, QStringLiteral("rr"));
    gVideoRepair.StreamRouteUsed = true;
    RunRepair(window, true);
    const QString output = dir.filePath(QStringLiteral("Repaired/clip.mp4"));
    QVERIFY(QFileInfo::exists(output));
    // Set only after the run and before leaving, because it is the leaving that depends on it.
    gKinoveld.SaveDialogOpened = saveDialogOpened;

    QString asked;
    AnswerModal("label_2", "YesBtn", &asked);
    if (byExit)
        QVERIFY(window.close());
    else
        window.BackBtn->click();
    QVERIFY(!asked.isEmpty());
    QCOMPARE(Sha256(mine), mineSum);
    QCOMPARE(Sha256(old), oldSum);
    QCOMPARE(QFileInfo::exists(output), saveDialogOpened);
    QCOMPARE(QFileInfo::exists(dir.filePath(QStringLiteral("Repaired/video.h264"))), saveDialogOpened);
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("Repaired/logFile.txt")))); // the log is the program's
    // This Repaired folder did not exist before the job, so it must go as a whole. The one beside
    // clip.mp4 has to stay because it holds the user's files, which the sums above prove.
    QCOMPARE(QFileInfo::exists(dir.filePath(QStringLiteral("fresh/Repaired"))), saveDialogOpened);
    QVERIFY(QFileInfo::exists(video) && QFileInfo::exists(other));
}

void TestKinoveldRepairPage::preview_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("played"); // in the work folder
    QTest::addColumn<bool>("doubleClick");
    // The space in the name shows that the path reaches the player as one argument.
    QTest::newRow("repaired row") << "clip one.mp4" << "clip one.mp4" << false;
    // The name is cut at its first dot, giving a.mov and not a.b.mov. The scripted job writes no
    // such file; only the argument handed to the player is compared.
    QTest::newRow("DAT video plays its MOV") << "a.b.dat" << "a.mov" << false;
    QTest::newRow("double click on the path") << "clip.mp4" << "clip.mp4" << true;
}

void TestKinoveldRepairPage::preview()
{
    QFETCH(QString, name);
    QFETCH(QString, played);
    QFETCH(bool, doubleClick);
    QTemporaryDir dir;
    const QString record = dir.filePath(QStringLiteral("arguments.txt"));
    const QString player = dir.filePath(QStringLiteral("player.sh"));
    QVERIFY(Write(player, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + record.toUtf8() + "\"\n"));
    // A newly written script is not executable, and without this the player could not be started.
    QFile(player).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    gKinoveld.PlayerPath = player;
    const QString video = dir.filePath(name);
    QVERIFY(Write(video, "damaged"));

    VideoRepairWindow window;
    ListVideos(window, {video}, QStringLiteral("1"));
    ScriptJob(window.RepairThread, QStringLiteral("r"));
    RunRepair(window, true);
    QTreeWidgetItem *row = window.RepairView->topLevelItem(0);
    if (doubleClick) {
        // A double click on the name must start nothing. This is checked first, while there is
        // still no process, so the one found later can only come from the click on the output
        // path.
        emit window.RepairView->itemDoubleClicked(row, VideoRepairWindow::NameColumn);
        QVERIFY(!gKinoveld.PreviewProcess);
        emit window.RepairView->itemDoubleClicked(row, VideoRepairWindow::OutputColumn);
    } else {
        emit window.RepairViewRecords.at(0).Button->MousePressed(0);
    }
    QVERIFY(gKinoveld.PreviewProcess);
    // The record is complete only when the script has ended, so it is not read before that.
    QVERIFY(gKinoveld.PreviewProcess->waitForFinished(20000));
    QFile arguments(record);
    QVERIFY(arguments.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(arguments.readAll()),
             QStringLiteral("-nofs\n") + dir.filePath(QStringLiteral("Repaired/")) + played + QLatin1Char('\n'));
    delete gKinoveld.PreviewProcess.data();
}

void TestKinoveldRepairPage::saving_data()
{
    QTest::addColumn<QString>("outcomes");
    QTest::addColumn<bool>("targetExists"); // the destination already holds a.mp4
    QTest::addColumn<QStringList>("copied");
    // Only the beginning of the end message; after "Not saved:" more text follows that the test
    // does not compare in full.
    QTest::addColumn<QString>("message");
    // Both rows get checked before saving, also the one that was not repaired. It is left out of
    // the copies, and its absence does not spoil the message of success.
    QTest::newRow("two checked, one not repaired")
        << "rn" << false << QStringList{"a.mp4"} << "Repaired files saved successfully.";
    QTest::newRow("a target already there") << "rr" << true << QStringList{"a.mp4", "b.mp4"}
                                            << "1 of 2 repaired files saved.\nNot saved:\n";
    // Saved whole, but one holds only part of its video: never "successfully".
    QTest::newRow("one partly repaired") << "rp" << false << QStringList{"a.mp4", "b.mp4"}
                                         << "2 of 2 repaired files saved.\nPartly repaired, not whole:\nb.mp4: 1.1 s of about 4 s";
}

// The checked repaired files are copied; an existing file is never
// replaced and the end message names it.
void TestKinoveldRepairPage::saving()
{
    QFETCH(QString, outcomes);
    QFETCH(bool, targetExists);
    QFETCH(QStringList, copied);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QStringList videos{dir.filePath(QStringLiteral("a.mp4")), dir.filePath(QStringLiteral("b.mp4"))};
    QVERIFY(Write(videos.at(0), "damaged") && Write(videos.at(1), "damaged"));
    const QString destination = dir.filePath(QStringLiteral("saved"));
    QVERIFY(QDir().mkpath(destination));
    const QString existing = destination + QStringLiteral("/a.mp4");
    if (targetExists)
        QVERIFY(Write(existing, "the user's own a.mp4"));
    const QString existingSum = targetExists ? Sha256(existing) : QString();

    VideoRepairWindow window;
    ListVideos(window, videos, QStringLiteral("11"));
    ScriptJob(window.RepairThread, outcomes);
    RunRepair(window, true);
    for (int i = 0; i < 2; ++i)
        window.RepairView->topLevelItem(i)->setCheckState(0, Qt::Checked);

    QString shown;
    AnswerModal("label_2", "OkBtn", &shown);
    // Sent straight from the save dialog's signal, as if the folder had been chosen there, so the
    // dialog itself need not open.
    emit window.SaveDialog->CustomLocation(destination);
    // The progress counts the checked rows, not the files that can be copied: it is 2 even for
    // "rn", where one file is saved.
    QCOMPARE(window.FileProgress->maximum(), 2);
    QTRY_VERIFY_WITH_TIMEOUT(!shown.isEmpty(), 20000);
    QVERIFY2(shown.startsWith(message), qPrintable(shown));
    // QDir sorts by name, so the expected list is in that order. Comparing the whole list also
    // catches a stray file left in the folder.
    QCOMPARE(QDir(destination).entryList(QDir::Files), copied);
    if (targetExists) {
        QCOMPARE(Sha256(existing), existingSum);
        QVERIFY(shown.contains(QLatin1String("a.mp4")));
        QCOMPARE(ReadAll(destination + QStringLiteral("/b.mp4")), QByteArray("repaired b.mp4"));
    } else {
        QCOMPARE(ReadAll(existing), QByteArray("repaired a.mp4"));
    }
    // Saving unchecks both rows, including one whose file was not saved.
    for (int i = 0; i < 2; ++i)
        QCOMPARE(window.RepairView->topLevelItem(i)->checkState(0), Qt::Unchecked);
    QVERIFY(window.RepairView->isEnabled() && window.BackBtn->isEnabled());
}

void TestKinoveldRepairPage::advanceRepair_data()
{
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QString>("clicks"); // the box's states clicked in turn: "1", "10"
    QTest::addColumn<QString>("opener");
    QTest::addColumn<QStringList>("job"); // file names handed to the job; empty: none ran
    // A.MP4 matches the sample's mp4 whatever its case, c.mov has another format and d.mp4 was
    // repaired. The opener b.mp4 is in the chosen list too, yet is handed over only once.
    QTest::newRow("apply to all, mp4") << "x.mp4" << "1" << "b.mp4" << QStringList{"A.MP4", "b.mp4"};
    QTest::newRow("checked, then unchecked") << "x.mp4" << "10" << "b.mp4" << QStringList{"b.mp4"};
    // Without the box the job gets just the video the dialog was opened for, even though its
    // format differs from the sample's.
    QTest::newRow("the opener's mov row") << "x.mp4" << "" << "c.mov" << QStringList{"c.mov"};
    QTest::newRow("nothing to repair") << "x.mp4" << "" << "" << QStringList();
}

// The sample's suffix picks the failed rows of its format when the box is
// checked; the job reads the sample from the engine's state.
void TestKinoveldRepairPage::advanceRepair()
{
    QFETCH(QString, reference);
    QFETCH(QString, clicks);
    QFETCH(QString, opener);
    QFETCH(QStringList, job);
    QTemporaryDir dir;
    QStringList videos;
    for (const char *name : {"A.MP4", "b.mp4", "c.mov", "d.mp4"}) {
        videos << dir.filePath(QLatin1String(name));
        QVERIFY(Write(videos.last(), "damaged"));
    }
    VideoRepairWindow window;
    ListVideos(window, videos, QStringLiteral("1111"));
    ScriptJob(window.RepairThread, QStringLiteral("nnnr"));
    RunRepair(window, true);

    const QString sample = dir.filePath(reference);
    gKinoveld.ChosenReferencePath = sample;
    gVideoRepair.ReferenceVideoPath.Set(sample);
    gKinoveld.AdvanceRepairPath = opener.isEmpty() ? QString() : dir.filePath(opener);
    ReferenceFileDlg *dialog = gKinoveld.ReferenceDialog;
    // No sample was chosen through the dialog, so its controls are enabled by hand; a click on a
    // disabled control would be ignored.
    dialog->refe_CheckBox->setEnabled(true);
    dialog->RefRepairBtn->setEnabled(true);
    for (const QChar click : clicks) {
        dialog->refe_CheckBox->click();
        QCOMPARE(dialog->refe_CheckBox->isChecked(), click == QLatin1Char('1'));
    }
    // The list holds both mp4 failures after "10" as well as after "1", though in the first case
    // the job gets only b.mp4. The box's state decides what is repaired, not whether this list is
    // filled.
    if (!clicks.isEmpty())
        QCOMPARE(gKinoveld.SameFormatFailedList, (QStringList{videos.at(0), videos.at(1)}));

    QStringList handed;
    QString readReference;
    // This job writes to the test's locals by reference from the repair thread, so they must live
    // until it has ended.
    window.RepairThread.ScriptedJob = [&](ThreadVideoRepair &, const QStringList &files, const QString &ref) {
        handed = files;
        readReference = ref;
    };
    QString finished;
    AnswerModal("repairedLabl", "OkBtn", &finished);
    dialog->RefRepairBtn->click();
    QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 20000);
    // The message alone does not prove that the thread has ended. Waiting here makes it right to
    // read `handed` and `readReference`; wait() also returns true when no thread is running, as in
    // the row without a job.
    QVERIFY(window.RepairThread.wait(20000));
    QStringList names;
    for (const QString &path : qAsConst(handed))
        names << QFileInfo(path).fileName();
    QCOMPARE(names, job);
    if (!job.isEmpty())
        QCOMPARE(readReference, sample);
    // Expected even when there was nothing to repair.
    QVERIFY(gVideoRepair.ReferenceRepairMode);
    QVERIFY(window.BackBtn->isEnabled());
}

// A selected row's check box reads as checked: its tick stands out from
// the selection behind it.
void TestKinoveldRepairPage::selectedRowShowsItsCheck()
{
    QTemporaryDir dir;
    QStringList videos;
    for (const char *name : {"MOV_0001.MP4", "MOV_0002.MP4"}) {
        videos << dir.filePath(QLatin1String(name));
        QVERIFY(Write(videos.last(), "damaged"));
    }
    VideoRepairWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    ListVideos(window, videos, QStringLiteral("11"));
    ScriptJob(window.RepairThread, QStringLiteral("rn"));
    RunRepair(window, true);
    QTreeWidget *list = window.RepairView;
    QCOMPARE(list->topLevelItem(0)->checkState(0), Qt::Checked);
    QCOMPARE(list->topLevelItem(1)->checkState(0), Qt::Unchecked);
    // The check box's square of each row, drawn selected.
    const auto indicator = [list](int r) {
        // Making the row current also selects it, so both pictures have the same selection behind
        // the box and differ by the tick.
        list->setCurrentItem(list->topLevelItem(r));
        const QRect row = list->visualItemRect(list->topLevelItem(r));
        const int side = row.height();
        // Takes the left end of the row, as wide as the indentation plus one row height, so the
        // box is inside whatever the style's sizes are.
        return list->viewport()->grab(QRect(row.left(), row.top(), list->indentation() + side, side)).toImage();
    };
    const QImage checked = indicator(0);
    const QImage unchecked = indicator(1);
    QCOMPARE(checked.size(), unchecked.size());
    int standingOut = 0;
    for (int y = 0; y < checked.height(); ++y) {
        for (int x = 0; x < checked.width(); ++x) {
            const QColor a = checked.pixelColor(x, y);
            const QColor b = unchecked.pixelColor(x, y);
            // Counts the pixels whose three channel differences add up to more than 150: 60 in
            // each channel gives 180 and counts, 50 in each gives exactly 150 and does not. A
            // faint tick therefore adds nothing.
            standingOut += qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue()) > 150;
        }
    }
    QVERIFY2(standingOut >= 12, qPrintable(QString::number(standingOut)));
}

// The repair list at the default size: names, dates, status and headings
// whole in their columns, the Action links and Select All uncut.
void TestKinoveldRepairPage::readableAtDefaultSize()
{
    QTemporaryDir dir;
    QStringList videos;
    for (const char *name : {"MOV_0001.MP4", "MOV_0002.MP4"}) {
        videos << dir.filePath(QLatin1String(name));
        QVERIFY(Write(videos.last(), "damaged"));
    }
    VideoRepairWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    ListVideos(window, videos, QStringLiteral("11"));
    ScriptJob(window.RepairThread, QStringLiteral("rn"));
    RunRepair(window, true);
    QTreeWidget *list = window.RepairView;
    const QHeaderView *header = list->header();
    const auto width = [](const QFont &font, const QString &text) { return QFontMetrics(font).horizontalAdvance(text); };
    // The path columns are left out, since a long path may be cut there; the tool tips checked
    // below carry the source path whole.
    for (int column : {0, 2, 6, 7, 8, 9}) {
        const QString heading = list->headerItem()->text(column);
        QVERIFY2(width(header->font(), heading) + 4 <= header->sectionSize(column), qPrintable(heading));
    }
    for (int r = 0; r < list->topLevelItemCount(); ++r) {
        const QTreeWidgetItem *row = list->topLevelItem(r);
        // The name beside its check box and icon.
        const int nameRoom = header->sectionSize(0) - list->iconSize().width()
                             - list->style()->pixelMetric(QStyle::PM_IndicatorWidth) - 16;
        // The room left is the column's width less the icon, the check box and 16 pixels for the
        // gaps. In a column of 200 with an icon and a box of 16 each, the name may take 152.
        QVERIFY2(width(row->font(0), row->text(0)) <= nameRoom, qPrintable(row->text(0)));
        QCOMPARE(row->toolTip(0), videos.at(r));
        QCOMPARE(row->toolTip(1), videos.at(r));
        for (int column : {6, 7, 8})
            QVERIFY2(width(row->font(column), row->text(column)) + 8 <= header->sectionSize(column),
                     qPrintable(row->text(column)));
        const QPushButton *action = window.RecordOfRow(r).Button;
        // isVisible() can be used here because the window is shown. The second row's video was not
        // repaired, and its button must be there all the same.
        QVERIFY(action && action->isVisible());
        QVERIFY2(width(action->font(), action->text()) <= action->width(), qPrintable(action->text()));
        QVERIFY(action->width() <= header->sectionSize(9));
    }
    QVERIFY(width(window.Select_All->font(), window.Select_All->text()) + 24 <= window.Select_All->width());
}

// Supplies main() with a QApplication, which the widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestKinoveldRepairPage)
#include "tst_kinoveld_repair_page.moc"
