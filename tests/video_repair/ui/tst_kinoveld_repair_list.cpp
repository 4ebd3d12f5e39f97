// The repair page's list driven by the repair thread's signals (each
// outcome on its own row, also for two videos of one name, nothing after a
// confirmed stop, the failed rows locked), the stop question, Select All,
// the save dialog's hand-off and its message, the help pages through a
// recording link opener, the update button without a checker, the stored
// geometry, the exit question and its clean-up, and the headings of the
// language pass.
#include "FakeDesktop.h"
#include "FakePlatform.h"
#include "ManualPages.h"
#include "ModalAnswers.h"
#include "core/StartupChoices.h"
#include "ui/repair_kit/RepairProgram.h"
#include "ui/repair_kit/RepairWidgets.h"
#include "video_repair/engine/VideoRepairState.h"
#include "video_repair/ui/KinoveldProgram.h"
#include "video_repair/ui/VideoLayouts.h"
#include "video_repair/ui/VideoMessageDialogs.h"
#include "video_repair/ui/VideoRepairWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

// Relies on RepairViewRecords holding one record per row, in the order of the rows in the list.
CustomButton *ButtonOf(VideoRepairWindow &window, int row)
{
    return window.RepairViewRecords.at(row).Button;
}

} // namespace

class TestKinoveldRepairList : public QObject
{
    Q_OBJECT
private:
    // Declared before the scope object that points to it, as with the link opener below: members
    // are destroyed in reverse order, so each scope ends while its fake still exists.
    fakes::MemorySettingsProvider m_settings;
    std::unique_ptr<platform::ScopedSettings> m_useSettings;
    fakes::RecordingLinkOpener m_links;
    std::unique_ptr<platform::ScopedLinks> m_useLinks;
    QStringList m_notices;
    // Gives the rows' paths a common root. The tests build names under it but write no files
    // there.
    QTemporaryDir m_dir;

    QString Source(const QString &name) const { return m_dir.filePath(name); }
    // The output lies in a "Repaired" folder beside its source: a/x.mp4 becomes a/Repaired/x.mp4.
    // Two videos of one name in different folders thus have different outputs.
    QString Output(const QString &name) const
    {
        const QFileInfo source(Source(name));
        return source.absolutePath() + QStringLiteral("/Repaired/") + source.fileName();
    }
    // The ids start at 0 on each call, so they match the row numbers only in a window whose list
    // was empty before.
    void AddRows(VideoRepairWindow &window, const QStringList &names)
    {
        unsigned int id = 0;
        for (const QString &name : names)
            window.AddQueuedRepairRow(id++, Source(name), Output(name));
    }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void rowStates_data();
    void rowStates();
    void reasonTooltip();
    void partialRepairRow();
    void stopQuestion_data();
    void stopQuestion();
    void selectAll_data();
    void selectAll();
    void saveDialog_data();
    void saveDialog();
    void savedMessage_data();
    void savedMessage();
    void helpPages_data();
    void helpPages();
    void helpWithoutTopic();
    void updateNotAvailable();
    void geometryStored();
    void exitQuestion_data();
    void exitQuestion();
    void headings_data();
    void headings();
    void geometryPass();
};

void TestKinoveldRepairList::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_useSettings = std::make_unique<platform::ScopedSettings>(&m_settings);
    m_useLinks = std::make_unique<platform::ScopedLinks>(&m_links);
    UseRepairProgramFonts();
    // Collects the notices instead of showing a box that would wait for a click. The static hook
    // holds this object, so cleanupTestCase has to take it back.
    VideoRepairWindow::ShowNotice = [this](QWidget *, const QString &text) { m_notices << text; };
}

// The hooks are static and would outlive the test object and the locals their lambdas were made
// with.
void TestKinoveldRepairList::cleanupTestCase()
{
    VideoRepairWindow::ShowNotice = nullptr;
    VideoRepairWindow::CreateUpdateChecker = nullptr;
    SaveDlgClass::ChooseFolder = nullptr;
}

void TestKinoveldRepairList::init()
{
    gRepairProgram = RepairProgram();
    gRepairProgram.Product = RepairProduct::Kinoveld;
    gRepairProgram.SettingsRegPath = KinoveldKeyPath();
    gKinoveld = KinoveldProgram();
    gVideoRepair.Reset();
    // A language, help site or geometry stored by one test would otherwise be read by the next
    // window.
    m_settings.stores.clear();
    m_notices.clear();
    m_links.opened.clear();
}

void TestKinoveldRepairList::rowStates_data()
{
    // Rows: videos under the test folder. Steps: "P:<video>" the job takes
    // it up, "S:<ok>:<name>:<preview>" its outcome, "A:<ok>:<name>" an AVI
    // outcome, "stop" a confirmed stop, "fail:<row>" the end of the run
    // finding the row's output missing, "lock" the advance run's lock.
    // Expected per row: status | progress | result | queue | preview |
    // button text | button shown | button enabled.
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("listEnabled");

    // A row goes from queue 4 to 5 and progress 1 when its video is taken up; success then gives
    // progress 2 and result 1, failure leaves progress at 1 with result 0. The last outcome names
    // a video that is not the one in work, so the third row stays in processing.
    QTest::newRow("normal run") << QStringList{"a/one.mp4", "a/two.mov", "a/three.mp4"}
                                << QStringList{"P:a/one.mp4", "S:1:one.mp4:1", "P:a/two.mov", "S:0:two.mov:0",
                                               "P:a/three.mp4", "S:1:elsewhere.mp4:0"}
                                << QStringList{"Completed|2|1|5|1|Preview|1|1",
                                               "Awaiting Action|1|0|5|0|Advance Repair|1|1",
                                               "Processing|1||5|||0|1"}
                                << true;
    // After the stop neither an outcome nor the next start counts: the first row stays in
    // processing without a result, the second is still queued with progress 0 and queue 4.
    QTest::newRow("stop during a run") << QStringList{"a/one.mp4", "a/two.mp4"}
                                       << QStringList{"P:a/one.mp4", "stop", "S:1:one.mp4:1", "P:a/two.mp4"}
                                       << QStringList{"Processing|1||5|||0|1", "Queued|0||4|||1|1"} << true;
    // The outcome from before the stop stays. The two late successes change nothing, neither for
    // the video in work nor for the one already judged.
    QTest::newRow("report after the stop")
        << QStringList{"a/one.mp4", "a/two.mp4"}
        << QStringList{"P:a/one.mp4", "S:0:one.mp4:0", "P:a/two.mp4", "stop", "S:1:two.mp4:1", "S:1:one.mp4:1"}
        << QStringList{"Awaiting Action|1|0|5|0|Advance Repair|1|1", "Processing|1||5|||0|1"} << true;
    // Both rows have the same path, so the path alone cannot tell them apart. In the end both read
    // "Completed", but only the second has progress 2 and the Preview button; the first stays at
    // progress 1 with its button hidden.
    QTest::newRow("repaired later") << QStringList{"a/x.mp4", "a/x.mp4"}
                                    << QStringList{"P:a/x.mp4", "S:0:x.mp4:0", "P:a/x.mp4", "S:1:x.mp4:1"}
                                    << QStringList{"Completed|1|1|5|1||0|1", "Completed|2|1|5|1|Preview|1|1"}
                                    << true;
    // The job takes the second folder's video first: each outcome stays on
    // its own video's row.
    QTest::newRow("one name, two folders") << QStringList{"a/x.mp4", "b/x.mp4"}
                                           << QStringList{"P:b/x.mp4", "S:1:x.mp4:1", "P:a/x.mp4", "S:0:x.mp4:0"}
                                           << QStringList{"Awaiting Action|1|0|5|0|Advance Repair|1|1",
                                                          "Completed|2|1|5|1|Preview|1|1"}
                                           << true;
    // An AVI outcome carries no preview flag, so the fifth field stays empty instead of turning 0
    // or 1.
    QTest::newRow("AVI reports") << QStringList{"a/clip.avi", "a/b.avi"}
                                 << QStringList{"P:a/clip.avi", "A:1:clip.avi", "P:a/b.avi", "A:0:b.avi"}
                                 << QStringList{"Completed|2|1|5||Preview|1|1",
                                                "Awaiting Action|1|0|5||Advance Repair|1|1"}
                                 << true;
    // The second video is taken up again after its failure and ends as repaired, while the first
    // keeps its earlier outcome.
    QTest::newRow("advance run") << QStringList{"a/one.mp4", "a/two.mp4"}
                                 << QStringList{"P:a/one.mp4", "S:0:one.mp4:0", "P:a/two.mp4", "S:0:two.mp4:0",
                                                "P:a/two.mp4", "S:1:two.mp4:1"}
                                 << QStringList{"Awaiting Action|1|0|5|0|Advance Repair|1|1",
                                                "Completed|2|1|5|1|Preview|1|1"}
                                 << true;
    // The first row was repaired and then found without its output: the status turns to "Failed",
    // the markers stay and its button is locked. The second row's button is not locked itself,
    // although the list as a whole is disabled.
    QTest::newRow("failed rows locked")
        << QStringList{"a/one.mp4", "a/two.mp4"}
        << QStringList{"P:a/one.mp4", "S:1:one.mp4:0", "P:a/two.mp4", "S:0:two.mp4:0", "fail:0", "lock"}
        << QStringList{"Failed|2|1|5|0|Preview|1|0", "Awaiting Action|1|0|5|0|Advance Repair|1|1"} << false;
}

void TestKinoveldRepairList::rowStates()
{
    QFETCH(QStringList, rows);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, expected);
    QFETCH(bool, listEnabled);

    VideoRepairWindow window;
    AddRows(window, rows);
    // The test emits the thread object's signals itself, from the window's own thread, so no
    // repair has to run and each step has taken effect before the next.
    ThreadVideoRepair &job = window.RepairThread;
    for (const QString &step : steps) {
        // The colon separates the fields, so the names in the steps must not contain one. A "P"
        // step is turned into a full path, while the outcomes pass the bare file name, just as the
        // signals differ.
        const QStringList part = step.split(QLatin1Char(':'));
        if (part[0] == QLatin1String("P"))
            emit job.WriteProcessingStatus(Source(part[1]));
        else if (part[0] == QLatin1String("S"))
            emit job.WriteStatus(part[1] == QLatin1String("1"), false, part[2], part[3] == QLatin1String("1"));
        else if (part[0] == QLatin1String("A"))
            emit job.WriteAVIFileStatus(part[1] == QLatin1String("1"), part[2]);
        else if (part[0] == QLatin1String("stop"))
            gVideoRepair.RepairStopRequested = true;
        else if (part[0] == QLatin1String("fail"))
            window.SetRowStatus(window.RepairView->topLevelItem(part[1].toInt()), RepairRowState::Failed, Qt::black);
        else if (part[0] == QLatin1String("lock"))
            emit job.disableAddReferenceBtn();
    }
    QStringList got;
    for (int i = 0; i < window.RepairView->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *row = window.RepairView->topLevelItem(i);
        const CustomButton *button = ButtonOf(window, i);
        // The button's own state is asked for, not the effective one. In a window that is not
        // shown isVisible is false for every child, and under a disabled list isEnabled is false
        // too; isHidden and WA_ForceDisabled tell what was set on the button itself.
        got << QStringList{row->text(8),  row->text(10),   row->text(11),
                           row->text(13), row->text(14),   button->text(),
                           button->isHidden() ? "0" : "1",
                           button->testAttribute(Qt::WA_ForceDisabled) ? "0" : "1"}
                   .join(QLatin1Char('|'));
    }
    QCOMPARE(got, expected);
    QCOMPARE(window.RepairView->isEnabled(), listEnabled);
    // A video not repaired loses its check; rows without an outcome keep it.
    for (int i = 0; i < window.RepairView->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *row = window.RepairView->topLevelItem(i);
        // Column 11 holds the result: "0" for not repaired, "1" for repaired, empty while there is
        // no outcome.
        if (row->text(11) == QLatin1String("0"))
            QCOMPARE(row->checkState(0), Qt::Unchecked);
        if (row->text(11).isEmpty())
            QCOMPARE(row->checkState(0), Qt::Checked);
    }
}

// The job's reason for a video it did not repair is the tooltip of that
// video's status; a repaired one (the same name again) has none.
void TestKinoveldRepairList::reasonTooltip()
{
    VideoRepairWindow window;
    AddRows(window, {"a/x.avi", "a/y.avi"});
    ThreadVideoRepair &job = window.RepairThread;
    const QString why = QStringLiteral("AVI: it does not decode cleanly: Invalid pixel format.");
    // The report names its video by file name only, so it is tied to the status that came just
    // before it. Start, status and report have to arrive in this order for each video.
    emit job.WriteProcessingStatus(Source("a/x.avi"));
    emit job.WriteAVIFileStatus(false, QStringLiteral("x.avi"));
    emit job.VideoReport(QStringLiteral("x.avi"), false, QString(), why);
    emit job.WriteProcessingStatus(Source("a/y.avi"));
    emit job.WriteAVIFileStatus(true, QStringLiteral("y.avi"));
    emit job.VideoReport(QStringLiteral("y.avi"), true, Output("a/y.avi"), QStringLiteral("AVI"));
    // A report without a status before it names no row.
    emit job.VideoReport(QStringLiteral("x.avi"), false, QString(), QStringLiteral("AVI: stopped"));
    // The last report bears the first row's file name. Had it been matched by name, "AVI: stopped"
    // would stand here in place of the reason.
    QCOMPARE(window.RepairView->topLevelItem(0)->toolTip(8), why);
    // A repaired video's report has a text as well, "AVI", but that is no reason for a failure and
    // must not show.
    QCOMPARE(window.RepairView->topLevelItem(1)->toolTip(8), QString());
}

// A video repaired only in part says so in its status, with what it kept,
// through the save's reset of the statuses too; a later whole repair of it
// (an advance repair) reads "Completed" again.
void TestKinoveldRepairList::partialRepairRow()
{
    VideoRepairWindow window;
    AddRows(window, {"a/x.mp4", "a/y.mp4"});
    ThreadVideoRepair &job = window.RepairThread;
    const QString kept = QStringLiteral("1.1 s of about 4 s");
    emit job.WriteProcessingStatus(Source("a/x.mp4"));
    emit job.WriteStatus(true, false, QStringLiteral("x.mp4"), false);
    // Comes after the status that already made the row "Completed" and before the report, so it
    // has to refine a finished row, and the report after it must not undo that.
    emit job.PartialRepair(QStringLiteral("x.mp4"), kept);
    emit job.VideoReport(QStringLiteral("x.mp4"), true, Output("a/x.mp4"),
                         QStringLiteral("ISO BMFF: avc1 + mp4a → H.264 road: partly repaired: ") + kept);
    emit job.WriteProcessingStatus(Source("a/y.mp4"));
    emit job.WriteStatus(true, false, QStringLiteral("y.mp4"), false);
    emit job.VideoReport(QStringLiteral("y.mp4"), true, Output("a/y.mp4"), QStringLiteral("ISO BMFF"));
    // A partial report without its status before it names no row.
    emit job.PartialRepair(QStringLiteral("y.mp4"), kept);
    QTreeWidgetItem *x = window.RepairView->topLevelItem(0);
    QTreeWidgetItem *y = window.RepairView->topLevelItem(1);
    const QString partly = QStringLiteral("Partly repaired: 1.1 s of about 4 s");
    QCOMPARE(x->text(8), partly);
    QCOMPARE(x->toolTip(8), partly);
    QCOMPARE(x->text(11), QStringLiteral("1"));
    QCOMPARE(VideoRepairWindow::KeptPart(x), kept);
    QCOMPARE(y->text(8), QStringLiteral("Completed"));
    // The stray partial report named y.mp4 after that video's report had closed it, so nothing of
    // it may be kept on the row.
    QCOMPARE(VideoRepairWindow::KeptPart(y), QString());
    QString shown;
    // Has to be prepared before the call below, which blocks in its message until the answer
    // comes.
    AnswerModal("label_2", "OkBtn", &shown);
    window.OnProgressFinish(); // the end of a save sets every status again
    QVERIFY(!shown.isEmpty());
    QCOMPARE(x->text(8), partly);
    QCOMPARE(y->text(8), QStringLiteral("Completed"));

    x->setText(10, QStringLiteral("1")); // taken up again, as an advance run does
    // A success without a partial report after it is a whole repair, so the part remembered from
    // the first run has to be forgotten, or the row would go on reading as partly repaired.
    emit job.WriteStatus(true, false, QStringLiteral("x.mp4"), false);
    QCOMPARE(x->text(8), QStringLiteral("Completed"));
    QCOMPARE(VideoRepairWindow::KeptPart(x), QString());
}

void TestKinoveldRepairList::stopQuestion_data()
{
    QTest::addColumn<bool>("mux");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    const QString plainFirst = QStringLiteral("Do you want to stop the current process?");
    const QString plainSecond =
        QStringLiteral("You can't resume the process from this point. All the changes will be discarded. ");
    const QString muxFirst = QStringLiteral("This process will stop after processing the current file.");
    const QString muxSecond = QStringLiteral("Do you want to stop the process?");
    // Whether a mux is running changes the wording alone; the answer has the same effect in both
    // cases.
    QTest::newRow("plain, yes") << false << true << plainFirst << plainSecond;
    QTest::newRow("plain, no") << false << false << plainFirst << plainSecond;
    QTest::newRow("mux running, yes") << true << true << muxFirst << muxSecond;
    QTest::newRow("mux running, no") << true << false << muxFirst << muxSecond;
}

// Yes asks the job to stop and ends the advance mode; No lets it go on.
// Asked twice, Yes still answers once.
void TestKinoveldRepairList::stopQuestion()
{
    QFETCH(bool, mux);
    QFETCH(bool, yes);
    QFETCH(QString, first);
    QFETCH(QString, second);
    VideoRepairWindow window;
    gVideoRepair.FfmpegMuxRunning = mux;
    gVideoRepair.ReferenceRepairMode = true;
    QString shown;
    for (int round = 0; round < 2; ++round) {
        // Cleared for each round, so that the second Yes has to set it again by itself.
        gVideoRepair.RepairStopRequested = false;
        // In this dialog "OkBtn_2" is Yes and "OkBtn" is No, unlike the message boxes, where
        // "OkBtn" confirms.
        AnswerModal("label_2", yes ? "OkBtn_2" : "OkBtn", &shown);
        window.stopBtn->click();
        QCOMPARE(shown, first);
        QCOMPARE(window.StopConfirmDialog->label_6->text(), second);
        QVERIFY(!window.StopConfirmDialog->isVisible());
        QCOMPARE(bool(gVideoRepair.RepairStopRequested), yes);
        // No leaves the advance mode on, so a run that goes on is still treated as an advance run.
        QCOMPARE(bool(gVideoRepair.ReferenceRepairMode), !yes);
    }
    // Centred on the window, with halves cut to whole pixels in the same way on both sides of the
    // comparison.
    QCOMPARE(window.StopConfirmDialog->pos(),
             QPoint(window.x() + (window.width() - window.StopConfirmDialog->width()) / 2,
                    window.y() + (window.height() - window.StopConfirmDialog->height()) / 2));
}

void TestKinoveldRepairList::selectAll_data()
{
    // Per row: result marker and what lies at its output ("data", "empty",
    // "missing"); expected check after Select All (1 checked).
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("checked");
    QTest::addColumn<bool>("saveEnabled");
    // A row is checked only when its result is 1 and its output holds data. The empty and the
    // missing output fail on the file, the last row on its result although its file is there:
    // "1000". One checked row is enough to enable Save.
    QTest::newRow("mixed") << QStringList{"1:data", "1:empty", "1:missing", "0:data"} << "1000" << true;
    QTest::newRow("none repaired") << QStringList{"0:data", "0:missing"} << "00" << false;
}

void TestKinoveldRepairList::selectAll()
{
    QFETCH(QStringList, rows);
    QFETCH(QString, checked);
    QFETCH(bool, saveEnabled);
    QTemporaryDir dir;
    VideoRepairWindow window;
    for (int i = 0; i < rows.size(); ++i) {
        const QStringList part = rows[i].split(QLatin1Char(':'));
        const QString output = dir.filePath(QStringLiteral("Repaired/v%1.mp4").arg(i));
        if (part[1] != QLatin1String("missing"))
            QVERIFY(Write(output, part[1] == QLatin1String("data") ? QByteArray("movie") : QByteArray()));
        QTreeWidgetItem *row = window.AddQueuedRepairRow(unsigned(i), dir.filePath(QStringLiteral("v%1.mp4").arg(i)),
                                                         output);
        row->setText(11, part[0]);
        // New rows come checked, so they are cleared first; any check found later was set by
        // Select All.
        row->setCheckState(0, Qt::Unchecked);
    }
    // Starts disabled, so that an enabled Save can only come from the click.
    window.saveBtn->setEnabled(false);
    // A click on an unchecked box with three states leads to the partial state, not to checked.
    // The window has to put the box back to two states, which the second click below also needs in
    // order to uncheck it.
    window.Select_All->setTristate(true);
    window.Select_All->click();
    QVERIFY(!window.Select_All->isTristate());
    QString got;
    for (int i = 0; i < window.RepairView->topLevelItemCount(); ++i)
        got += window.RepairView->topLevelItem(i)->checkState(0) == Qt::Checked ? '1' : '0';
    QCOMPARE(got, checked);
    QCOMPARE(window.saveBtn->isEnabled(), saveEnabled);

    window.Select_All->click();
    for (int i = 0; i < window.RepairView->topLevelItemCount(); ++i)
        QCOMPARE(window.RepairView->topLevelItem(i)->checkState(0), Qt::Unchecked);
    QVERIFY(!window.saveBtn->isEnabled());
}

void TestKinoveldRepairList::saveDialog_data()
{
    // Steps: "custom" and "default" click the choices, "pick:<folder>" and
    // "pick:" choose (or cancel) in Browse, "save" calls the Save slot.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("savedMessages");
    QTest::addColumn<QStringList>("customFolders");
    QTest::addColumn<bool>("keptAtSource");
    // The source is already chosen after Reset, so Save reports at once. SaveAtSourceLocation
    // still stays false here; it is true only in the row where the source is clicked.
    QTest::newRow("Save at once") << QStringList{"save"} << 1 << QStringList() << false;
    QTest::newRow("custom folder") << QStringList{"custom", "pick:/media/backup", "save"} << 0
                                   << QStringList{"/media/backup"} << false;
    // A cancelled Browse gives an empty folder. Even when the Save slot is called then, neither of
    // the two signals may come.
    QTest::newRow("custom, Browse cancelled") << QStringList{"custom", "pick:", "save"} << 0 << QStringList()
                                              << false;
    // Going back to the source drops the folder picked before, so Save sends SavedMsg and no
    // custom location.
    QTest::newRow("custom, then the source") << QStringList{"custom", "pick:/media/backup", "default", "save"} << 1
                                             << QStringList() << true;
}

// The dialog reports the choice and stays open; an empty folder is never
// handed on.
void TestKinoveldRepairList::saveDialog()
{
    QFETCH(QStringList, steps);
    QFETCH(int, savedMessages);
    QFETCH(QStringList, customFolders);
    QFETCH(bool, keptAtSource);
    QWidget window;
    SaveDlgClass dialog(&window);
    // Puts the dialog into its starting state before the spies are made, so that they count
    // nothing but the steps.
    dialog.Reset();
    QVERIFY(dialog.defaultLoc->isChecked());
    QVERIFY(!dialog.LocBrowse_Btn->isEnabled());
    QVERIFY(dialog.Save->isEnabled());
    QSignalSpy saved(&dialog, &SaveDlgClass::SavedMsg);
    QSignalSpy custom(&dialog, &SaveDlgClass::CustomLocation);
    for (const QString &step : steps) {
        if (step == QLatin1String("custom")) {
            dialog.customLoc->click();
            QVERIFY(dialog.LocBrowse_Btn->isEnabled());
            // Without a folder there is nowhere to save to, so Save waits until Browse has
            // returned one.
            QVERIFY(!dialog.Save->isEnabled());
        } else if (step == QLatin1String("default")) {
            dialog.defaultLoc->click();
            QCOMPARE(dialog.RefPath_Edit->toPlainText(), QString());
        } else if (step.startsWith(QLatin1String("pick:"))) {
            // Cuts off the five characters of "pick:", so the bare step gives the empty string a
            // cancelled dialog returns.
            const QString folder = step.mid(5);
            // Captures the folder by value because the hook is static and stays set after this
            // step.
            SaveDlgClass::ChooseFolder = [folder](QWidget *, const QString &) { return folder; };
            dialog.LocBrowse_Btn->click();
            QCOMPARE(dialog.Save->isEnabled(), !folder.isEmpty());
        } else {
            // Calls the slot directly: a click on a disabled button would be swallowed, and the
            // slot's own check for an empty folder would never be reached.
            dialog.OnSaveFiles();
        }
    }
    QCOMPARE(saved.size(), savedMessages);
    QStringList folders;
    for (const QList<QVariant> &call : custom)
        folders << call.first().toString();
    QCOMPARE(folders, customFolders);
    QCOMPARE(gKinoveld.SaveAtSourceLocation, keptAtSource);
    // Using the dialog makes saving the current help topic, whichever location was chosen.
    QVERIFY(gKinoveld.HelpTopicPreviewSave);
}

void TestKinoveldRepairList::savedMessage_data()
{
    QTest::addColumn<QString>("output"); // data, partial (data of a partial repair), empty, missing
    QTest::addColumn<QString>("message");
    QTest::newRow("repaired file there") << "data" << "Repaired files saved successfully.";
    QTest::newRow("partly repaired file there")
        << "partial" << "Repaired files saved.\nPartly repaired, not whole:\na.mp4: 1.1 s of about 4 s";
    QTest::newRow("empty file") << "empty" << "No repaired file was there to keep: nothing was saved.";
    QTest::newRow("no file") << "missing" << "No repaired file was there to keep: nothing was saved.";
}

// Saving at the source moves nothing: the rows and Select All are cleared,
// Save is disabled, and the message says whether a repaired file was kept.
void TestKinoveldRepairList::savedMessage()
{
    QFETCH(QString, output);
    QFETCH(QString, message);
    QTemporaryDir dir;
    // The same path goes to the row as its output, so the message depends on what lies here.
    const QString repaired = dir.filePath(QStringLiteral("Repaired/a.mp4"));
    const bool partial = output == QLatin1String("partial");
    if (output != QLatin1String("missing"))
        QVERIFY(Write(repaired, output == QLatin1String("data") || partial ? QByteArray("movie") : QByteArray()));
    VideoRepairWindow window;
    QTreeWidgetItem *row = window.AddQueuedRepairRow(0, dir.filePath(QStringLiteral("a.mp4")), repaired);
    if (partial) {
        // The kept part cannot be set through a marker, so the row is taken through the signals of
        // a partial repair.
        ThreadVideoRepair &job = window.RepairThread;
        emit job.WriteProcessingStatus(dir.filePath(QStringLiteral("a.mp4")));
        emit job.WriteStatus(true, false, QStringLiteral("a.mp4"), false);
        emit job.PartialRepair(QStringLiteral("a.mp4"), QStringLiteral("1.1 s of about 4 s"));
    }
    // Every case counts as repaired by its marker; what decides the message is whether the file is
    // there with data in it.
    row->setText(11, QStringLiteral("1"));
    // The check box and the button are set first, so that their clearing can be seen.
    window.Select_All->setChecked(true);
    window.saveBtn->setEnabled(true);
    QString shown;
    AnswerModal("label_2", "OkBtn", &shown);
    // The dialog's signal alone starts the save at the source. The window answers it with a
    // message that blocks, so the answer is prepared one line earlier.
    emit window.SaveDialog->SavedMsg();
    QCOMPARE(shown, message);
    QVERIFY(gKinoveld.SaveAtSourceLocation);
    QCOMPARE(window.RepairView->topLevelItem(0)->checkState(0), Qt::Unchecked);
    QVERIFY(!window.Select_All->isChecked());
    QVERIFY(!window.saveBtn->isEnabled());
    QVERIFY(!window.SaveDialog->isVisible());
    // The work folder keeps its name: this system has no hidden mark.
    QCOMPARE(QFileInfo::exists(repaired), output != QLatin1String("missing"));
}

void TestKinoveldRepairList::helpPages_data()
{
    QTest::addColumn<QString>("topic");
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("page");
    QTest::newRow("about, English") << "about" << 0 << "en-about-kinoveld";
    QTest::newRow("adding files, Dutch") << "add" << 8 << "nl-adding-files-for-repair";
    QTest::newRow("saving, Brazil") << "save" << 9 << "pt-previewing-and-saving-files";
    // The page names use "jp" for Japanese and "pt" for Brazil; they are the help site's own
    // prefixes.
    QTest::newRow("advance repair, Japanese") << "advance" << 5 << "jp-performing-advanced-repair";
    QTest::newRow("repairing, German") << "repair" << 1 << "de-repairing-corrupt-files";
    // Two topics are set at once, and adding files takes precedence.
    QTest::newRow("adding files wins over saving, Hindi") << "add+save" << 10 << "hi-adding-files-for-repair";
}

void TestKinoveldRepairList::helpPages()
{
    QFETCH(QString, topic);
    QFETCH(int, language);
    QFETCH(QString, page);
    gRepairProgram.ProductKey()->SetValue(QStringLiteral("LanguageType"), language);
    // The blanks around the address and the slash at its end must go, or the page's address would
    // have a blank or a double slash before "help".
    gRepairProgram.ProductKey()->SetValue(QStringLiteral("HelpSite"), QStringLiteral(" https://help.example.org/ "));
    VideoRepairWindow window;
    // Set after the window is made, so that these values count whatever its creation left in the
    // flags. The search for a part of the topic lets "add+save" set two of them.
    gKinoveld.StartPageShown = topic == QLatin1String("about");
    gKinoveld.HelpTopicAddFiles = topic.contains(QLatin1String("add"));
    gKinoveld.HelpTopicPreviewSave = topic.contains(QLatin1String("save"));
    gKinoveld.HelpTopicAdvancedRepair = topic == QLatin1String("advance");
    gKinoveld.HelpTopicRepair = topic == QLatin1String("repair");
    window.HelpBtn_2->click();
    QCOMPARE(m_links.opened,
             QList<QUrl>{QUrl(QStringLiteral("https://help.example.org/help/kinoveld-6-windows-standard-") + page
                              + QStringLiteral(".html"))});
    QVERIFY(m_notices.isEmpty());

    // The installed manual's section of the topic comes before the site.
    fakes::FakePlatformPaths manualPaths = fakes::ManualPaths();
    platform::ScopedPaths pathScope(&manualPaths);
    window.HelpBtn_2->click();
    QCOMPARE(m_links.opened.size(), 2);
    // The sections carry no language prefix: "nl-adding-files-for-repair" is the section
    // "adding-files-for-repair".
    QCOMPARE(m_links.opened.last().fragment(), page.mid(3));
    QVERIFY2(fakes::IsManualSection(m_links.opened.last(), QStringLiteral("kinoveld")),
             qPrintable(m_links.opened.last().toString()));
    QVERIFY(m_notices.isEmpty());
}

// Without a topic the page opened last opens again, and before the first
// nothing does; without the manual, a help site that is not a web address
// opens nothing and the user reads that the manual is missing.
void TestKinoveldRepairList::helpWithoutTopic()
{
    gRepairProgram.ProductKey()->SetValue(QStringLiteral("HelpSite"), QStringLiteral("https://help.example.org"));
    VideoRepairWindow window;
    // With the start page shown the "about" page would be the topic, and there would be no case
    // without one.
    gKinoveld.StartPageShown = false;
    window.HelpBtn_1->click();
    QVERIFY(m_links.opened.isEmpty());
    gKinoveld.HelpTopicRepair = true;
    window.HelpBtn_1->click();
    // With the topic gone the next click can only repeat the remembered page, so the same address
    // is expected twice.
    gKinoveld.HelpTopicRepair = false;
    window.HelpBtn_1->click();
    const QUrl page(QStringLiteral("https://help.example.org/help/kinoveld-6-windows-standard-en-repairing-corrupt-files.html"));
    QCOMPARE(m_links.opened, (QList<QUrl>{page, page}));
    QVERIFY(m_notices.isEmpty());

    m_links.opened.clear();
    // A file address must not be handed to the link opener, even though a topic is set and a page
    // was opened before.
    gRepairProgram.ProductKey()->SetValue(QStringLiteral("HelpSite"), QStringLiteral("file:///etc"));
    gKinoveld.HelpTopicAddFiles = true;
    window.HelpBtn_1->click();
    QVERIFY(m_links.opened.isEmpty());
    QCOMPARE(m_notices, QStringList{QStringLiteral("The help manual is not installed on this system (%1).")
                                        .arg(QCoreApplication::applicationDirPath() + QStringLiteral("/manual"))});
    // The opener now refuses the link, as a system without a browser would. init does not reset
    // this flag, so it is set back before the comparison, which could end the test early.
    m_links.accepts = false;
    gRepairProgram.ProductKey()->SetValue(QStringLiteral("HelpSite"), QStringLiteral("https://help.example.org"));
    window.HelpBtn_1->click();
    m_links.accepts = true;
    QCOMPARE(m_notices.last(), QStringLiteral("No web browser was found to open the help page."));
}

// Without an update checker the button says so; with one the checker runs
// hidden, centred on the window, asked for by the user.
void TestKinoveldRepairList::updateNotAvailable()
{
    VideoRepairWindow window;
    QString shown;
    AnswerModal("repairedLabl", "OkBtn", &shown);
    window.UpdateBtn_1->click();
    QCOMPARE(shown, QStringLiteral("Updates are not available yet."));
    QVERIFY(!gKinoveld.UpdateCheckRequested);

    QWidget *checker = nullptr;
    VideoRepairWindow::CreateUpdateChecker = [&checker](QWidget *owner) {
        checker = new QWidget(owner, Qt::Dialog);
        checker->resize(300, 200);
        // Shown by the factory on purpose: if the checker is hidden afterwards, the window hid it.
        checker->show();
        return checker;
    };
    window.move(40, 30);
    window.UpdateBtn_2->click();
    // Taken back at once, because the lambda refers to a local of this test.
    VideoRepairWindow::CreateUpdateChecker = nullptr;
    QVERIFY(checker && checker->isHidden());
    // The window is 850 by 600 and the checker 300 by 200, so the checker belongs at 40 + 275 =
    // 315 and 30 + 200 = 230.
    QCOMPARE(checker->pos(), QPoint(40 + (850 - 300) / 2, 30 + (600 - 200) / 2));
    QVERIFY(gKinoveld.UpdateCheckRequested);
}

void TestKinoveldRepairList::geometryStored()
{
    VideoRepairWindow window;
    window.show();
    // The geometry is compared once the window is really on the screen, since the window system
    // may still move or size it until then.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QByteArray stored =
        m_settings.stores.value(QStringLiteral("Vorlith|VorlithOrvidelVideoRepair")).value(QStringLiteral("geometry")).toByteArray();
    QVERIFY(!stored.isEmpty());
    QCOMPARE(stored, window.saveGeometry());
}

void TestKinoveldRepairList::exitQuestion_data()
{
    QTest::addColumn<bool>("running");
    QTest::addColumn<bool>("notRepaired");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<QString>("answer"); // a button's name; empty: Escape
    QTest::addColumn<QString>("question");
    QTest::addColumn<bool>("closes");
    const QString plain = QStringLiteral("Are you sure you want to exit?");
    const QString advance =
        QStringLiteral("Do you want to run advance repair on the severely corrupted files before exiting?");
    // During a run the window gives a message instead of a question, and it stays open after OK.
    QTest::newRow("running") << true << false << false << "OkBtn"
                             << "Application Running! \nPlease halt the current process to Exit." << false;
    // The meaning of the buttons turns round here: Yes goes to the advance repair and keeps the
    // window, No closes it. In the plain question Yes closes.
    QTest::newRow("not repaired, yes") << false << true << false << "YesBtn" << advance << false;
    QTest::newRow("not repaired, no") << false << true << false << "NoBtn" << advance << true;
    QTest::newRow("plain, yes") << false << false << false << "YesBtn" << plain << true;
    QTest::newRow("plain, yes, saved") << false << false << true << "YesBtn" << plain << true;
    QTest::newRow("plain, no") << false << false << false << "NoBtn" << plain << false;
    // Escape counts as No, so a dialog that is merely dismissed neither closes the window nor
    // removes a file.
    QTest::newRow("plain, Escape") << false << false << false << "" << plain << false;
}

// A window that goes removes the repaired files it recorded unless they
// were kept; the user's own files in the same folder stay.
void TestKinoveldRepairList::exitQuestion()
{
    QFETCH(bool, running);
    QFETCH(bool, notRepaired);
    QFETCH(bool, saved);
    QFETCH(QString, answer);
    QFETCH(QString, question);
    QFETCH(bool, closes);
    QTemporaryDir dir;
    const QString output = dir.filePath(QStringLiteral("Repaired/clip.mp4"));
    const QString mine = dir.filePath(QStringLiteral("Repaired/mine.txt"));
    QVERIFY(Write(output, "repaired") && Write(mine, "the user's"));
    // The output and its folder are recorded, mine.txt is not. The clean-up must go by these
    // records and not empty the whole folder.
    gVideoRepair.RepairedOutputList.Set({output, dir.filePath(QStringLiteral("Repaired"))});
    gVideoRepair.WrittenFiles.Set({output});

    VideoRepairWindow window;
    // The result marker selects the question: a row with "0" leads to the one about the advance
    // repair.
    window.AddQueuedRepairRow(0, dir.filePath(QStringLiteral("clip.mp4")), output)
        ->setText(11, notRepaired ? QStringLiteral("0") : QStringLiteral("1"));
    gKinoveld.RepairPageShown = true;
    gKinoveld.SaveAtSourceLocation = saved;
    gVideoRepair.RepairJobRunning = running;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QString shown;
    // Kept in a variable because the pointer passed on must stay valid until the dialog has been
    // answered inside close.
    const QByteArray button = answer.toLatin1();
    AnswerModal(running ? "repairedLabl" : "label_2", button.constData(), &shown);
    QCOMPARE(window.close(), closes);
    QCOMPARE(shown, question);
    QCOMPARE(window.isVisible(), !closes);
    // The output goes only when the window closes without a save: "plain, yes" removes it, "plain,
    // yes, saved" and "plain, no" leave it.
    QCOMPARE(QFileInfo::exists(output), !closes || saved);
    QVERIFY(QFileInfo::exists(mine));
    QCOMPARE(window.CloseDialog == nullptr, closes);
    gVideoRepair.RepairJobRunning = false;
}

void TestKinoveldRepairList::headings_data()
{
    QTest::addColumn<bool>("running");
    QTest::addColumn<bool>("advance");
    QTest::addColumn<QString>("heading");
    QTest::newRow("first run") << true << false << "Repairing selected videos";
    QTest::newRow("advance run") << true << true << "Advance Repair Running";
    QTest::newRow("finished") << false << false << "Repair Process Completed";
    // The advance mode counts only while a job is running; afterwards both kinds of run have the
    // same heading.
    QTest::newRow("finished after an advance run") << false << true << "Repair Process Completed";
}

// The language pass names the page by the job of the moment; any other
// change event leaves the page alone.
void TestKinoveldRepairList::headings()
{
    QFETCH(bool, running);
    QFETCH(bool, advance);
    QFETCH(QString, heading);
    VideoRepairWindow window;
    // A text the window would not set itself, so that any rewriting shows.
    window.stringLabl->setText(QStringLiteral("before"));
    QEvent palette(QEvent::PaletteChange);
    // sendEvent delivers at once and does not take the event over, so the event can live on the
    // stack and the result can be read on the next line.
    QCoreApplication::sendEvent(&window, &palette);
    QCOMPARE(window.stringLabl->text(), QStringLiteral("before"));
    gVideoRepair.RepairJobRunning = running;
    gVideoRepair.ReferenceRepairMode = advance;
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(&window, &change);
    // Cleared before the comparison, which leaves the function if it fails; the window should not
    // be destroyed with a job marked as running.
    gVideoRepair.RepairJobRunning = false;
    QCOMPARE(window.stringLabl->text(), heading);
    QVERIFY(!window.stringLabl_2->text().isEmpty());
}

// A language change lays the windows out again: the main window for the
// stored language, the stop question at the scale "ResizeAppforDPI" gives
// now (true again when the value went missing), showing its plain texts.
void TestKinoveldRepairList::geometryPass()
{
    gKinoveld.UiScale = 1.25f;
    // With resizing turned off the 1.25 of UiScale does not apply, and the dialog is made at its
    // plain size of 498 by 174.
    gRepairProgram.ProductKey()->SetValue(QStringLiteral("ResizeAppforDPI"), false);
    VideoRepairWindow window;
    StopDlg *stop = window.StopConfirmDialog;
    QCOMPARE(stop->size(), QSize(498, 174));
    // Leaves the dialog with the wording of a running mux, which the pass has to replace with the
    // plain question.
    stop->label_2->setText(QStringLiteral("This process will stop after processing the current file."));

    // A missing value means true: the next pass has to use the 1.25 and write the value back, as
    // the last check on the dialog expects.
    gRepairProgram.ProductKey()->Remove(QStringLiteral("ResizeAppforDPI"));
    gRepairProgram.ProductKey()->SetValue(QStringLiteral("LanguageType"), int(LanguageDE));
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(stop, &change);
    QCOMPARE(gRepairProgram.Scale, 1.25f);
    // Fractions are cut off: 622.5 becomes 622 and 217.5 becomes 217.
    QCOMPARE(stop->size(), QSize(int(498 * 1.25f), int(174 * 1.25f)));
    QCOMPARE(stop->label_2->text(), QStringLiteral("Do you want to stop the current process?"));
    QVERIFY(gRepairProgram.ProductKey()->Value(QStringLiteral("ResizeAppforDPI")).toBool());

    // Back to the plain scale, because the button is compared with the rectangle from the table as
    // it stands, without scaling.
    gRepairProgram.Scale = 1.0f;
    // The stored German has not been chosen from a menu here; the pass itself has to read it from
    // the key and lay the window out for it.
    QCoreApplication::sendEvent(&window, &change);
    QCOMPARE(gRepairProgram.LanguageIndex(), int(LanguageDE));
    QCOMPARE(window.SelectAllBtn->geometry(), videolayouts::MainWindow(LanguageDE, 0).RectOf("SelectAllBtn"));
}

QTEST_MAIN(TestKinoveldRepairList)
#include "tst_kinoveld_repair_list.moc"
