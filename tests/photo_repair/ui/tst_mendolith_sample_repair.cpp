// The photo repair window after a run: the repair with a sample file on the
// real engine and thread (a JPEG whose first 600 bytes are zeroed against
// djpeg's decoding of the undamaged original, a cut HEIC grid against
// heif-convert's pixels, every failed JPEG at once, a photo no sample can
// help, a sample that cannot serve), the completion's row buttons and Save
// rule, the preview, the idle state after a stop, and the sibling launches.
#include "FakePlatform.h"
#include "../PhotoFixtures.h"
#include "ProgramOutput.h"
#include "WindowDriving.h"

#include "photo_repair/engine/RepairState.h"
#include "photo_repair/engine/SaveFile.h"
#include "photo_repair/ui/BrowseRepairDlg.h"
#include "photo_repair/ui/MendolithStartup.h"
#include "photo_repair/ui/PhotoAnswers.h"
#include "photo_repair/ui/PhotoDialogs.h"
#include "platform/Platform.h"
#include "ui/repair_kit/RepairProgram.h"
#include "ui/repair_kit/RepairWidgets.h"

#include <QCheckBox>
#include <QGraphicsPixmapItem>
#include <QGraphicsView>
#include <QMenu>
#include <QProgressBar>
#include <QTextEdit>
#include <QtTest>

namespace {

// Gives the photo's decoded pixels as PPM bytes, waiting without a time limit. A failed start, a
// crash or a non-zero exit gives an empty array, so a caller comparing two results must first
// check that one of them is not empty, or two failures would match.
QByteArray Djpeg(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("djpeg"), {QStringLiteral("-ppm"), path});
    p.waitForFinished(-1);
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 ? p.readAllStandardOutput() : QByteArray();
}

// The button-text colour of a row button.
QColor TextColour(const QPushButton *button)
{
    // The Active group is named outright so that a disabled button still gives its set colour and
    // not the Disabled group's grey.
    return button->palette().color(QPalette::Active, QPalette::ButtonText);
}

} // namespace

// Much of what these tests touch lives outside the object: the hooks on the dialog classes,
// RepairState, PhotoAnswers and gRepairProgram are shared by the whole process. init and cleanup
// bracket each test so that one test's hooks and answers do not reach the next.
class TestMendolithSampleRepair : public QObject
{
    Q_OBJECT
private:
    // Declared before m_useSettings, which is given its address, so it is destroyed after it.
    fakes::MemorySettingsProvider m_settings;
    std::unique_ptr<platform::ScopedSettings> m_useSettings;
    // Made once in initTestCase and shared by the tests. Photos to repair are copied out by
    // Fixture; samples are used in place.
    JpegFixtures m_jpegs;
    QTemporaryDir m_heics;
    // A new folder for each test, made in init; replacing the pointer deletes the folder before it
    // with its contents.
    std::unique_ptr<QTemporaryDir> m_inputs;
    // One entry per finished run, in run order, so first() and last() tell the plain run from the
    // sample run.
    QStringList m_notices; // the completion notices' messages

    // Copies a fixture into this test's folder under the given name; the ending .heic picks the
    // folder it comes from. The same fixture can be copied under two names, as applyToAll does
    // with a.jpg and c.jpg.
    QString Fixture(const QString &fixture, const QString &name)
    {
        const QString from = fixture.endsWith(QLatin1String(".heic")) ? m_heics.filePath(fixture) : m_jpegs.Path(fixture);
        return Copy(from, m_inputs->path(), name);
    }
    // The photos added and repaired; back when the page is idle.
    static bool AddAndRepair(BrowseRepairDlg &window, const QStringList &paths)
    {
        // The paths are captured by value because the hook stays set after this function returns,
        // until cleanup clears it.
        BrowseRepairDlg::ChooseFiles = [paths](QWidget *, const QString &, const QString &, const QString &) {
            return paths;
        };
        window.AddFilesOverlayBtn()->click();
        window.StartRepairFilesBtnN->click();
        // Waiting runs the event loop, which the thread's queued signals need in order to arrive.
        // Save must be visible, not enabled: after a run with nothing repaired it is shown but
        // off. False after two minutes.
        return QTest::qWaitFor([&] { return !window.RepairThread().isRunning() && window.SaveRepairBtn->isVisible(); },
                               120000);
    }
    // Advance Repair on row r, Next in the advice (its text into *advice),
    // the sample chosen (and apply-to-all ticked), Repair; back when the
    // sample run is over. False when a step could not be taken.
    static bool SampleRepair(BrowseRepairDlg &window, int r, const QString &sample, bool applyToAll,
                             QString *advice = nullptr)
    {
        // The window's own sample dialog, the same object before, during and after the run, so
        // callers can inspect it afterwards.
        ReferenceFileDlg *dialog = window.SampleDialog();
        ReferenceFileDlg::ChooseFile = [sample](QWidget *, const QString &, const QString &, const QString &) {
            return sample;
        };
        // The advice is modal: Next is pressed from a timer while it runs.
        auto advised = std::make_shared<bool>(false);
        // The timer is the window's child and can outlive this call when no advice appears, which
        // is why the flag is shared and the loop level copied into the lambda.
        auto *poll = new QTimer(&window);
        // The event loop depth before the press. The poll does nothing until InModalLoop accepts
        // against this base.
        const int base = QThread::currentThread()->loopLevel();
        QObject::connect(poll, &QTimer::timeout, &window, [poll, advised, advice, base] {
            if (!InModalLoop(base))
                return;
            // The advice is found by its type among the open top-level widgets, as no pointer to
            // it is at hand here. Hidden ones are passed over.
            for (QWidget *top : QApplication::topLevelWidgets()) {
                auto *offer = qobject_cast<AdvancedRepairDlg *>(top);
                if (offer && offer->isVisible()) {
                    // Read before Next is pressed, since the label may not outlive the press.
                    if (advice)
                        *advice = offer->label->text();
                    *advised = true;
                    // Deferred, because the timer is still emitting the signal that runs this
                    // lambda; a plain delete would destroy it mid-call.
                    poll->deleteLater();
                    offer->NextBtn->click();
                    // The list was taken before the click and may now hold widgets that are gone,
                    // so the walk must not go on.
                    return;
                }
            }
        });
        // Started before the press below, which does not return until the advice has closed.
        poll->start(5);
        // The button reports presses by its id.
        CustomButton *button = window.RowButtons().at(r)->button;
        emit button->MousePressed(button->ID);
        // The modal advice has ended by now, so the flag is final: false means that no advice was
        // seen.
        if (!*advised)
            return false;
        // The sample dialog is waited for, not assumed open once the press returns; the wait gives
        // up after Qt's default of five seconds.
        if (!QTest::qWaitFor([&] { return dialog->isVisible(); }))
            return false;
        // Browse asks the ChooseFile hook set above. A refused sample leaves Repair off, and the
        // function returns false with the dialog still open, which sampleCannotServe relies on.
        dialog->RefBrowse_Btn->click();
        if (!dialog->RefRepairBtn->isEnabled())
            return false;
        // Ticked after the sample is chosen, since the box is enabled by that choice and a click
        // on a disabled box does nothing.
        if (applyToAll)
            dialog->refe_CheckBox->click();
        // Over once the run's completion has been handled (queued after
        // the window's own slot).
        int completions = 0;
        // Connected before Repair is clicked, so the run's completion cannot be missed.
        const QMetaObject::Connection counting =
            QObject::connect(&window, &BrowseRepairDlg::CompletionMsgBox, &window, [&] { ++completions; });
        dialog->RefRepairBtn->click();
        // The count is needed because the page still looks idle from the earlier run just after
        // the click: no thread running yet and Save visible. Without it the wait could end before
        // the run began.
        const bool over = QTest::qWaitFor(
            [&] { return completions > 0 && !window.RepairThread().isRunning() && window.SaveRepairBtn->isVisible(); },
            120000);
        // The lambda refers to a local counter. Left connected, the completion of a later run on
        // the same window, as in heicWithSample, would write to a variable that no longer exists.
        QObject::disconnect(counting);
        return over && !dialog->isVisible();
    }
    // A window whose result list holds one source row per state given
    // (nothing repaired: each photo takes no road), the states then set.
    bool RowsInStates(BrowseRepairDlg &window, const QList<int> &states)
    {
        // An empty outcome for each photo, so the engine is not run and the rows carry no result
        // of their own. The stub stays on this window afterwards.
        window.RepairPhoto = [](const QString &) { return RepairOutcome(); };
        QStringList paths;
        for (int i = 0; i < states.size(); ++i) {
            paths << m_inputs->filePath(QStringLiteral("p%1.jpg").arg(i));
            // The content is never decoded, since RepairPhoto is stubbed; the file just has to
            // exist.
            if (!WriteAll(paths.last(), "photo"))
                return false;
        }
        if (!AddAndRepair(window, paths))
            return false;
        // Column 4 holds a row's state as text, with state 0 written as an empty cell: states {0,
        // 5} give "" and "5".
        for (int i = 0; i < states.size(); ++i)
            window.ResultList()->topLevelItem(i)->setText(4, states[i] ? QString::number(states[i]) : QString());
        return true;
    }

private slots:
    // Qt Test calls initTestCase once, then init and cleanup around each test and around each row
    // of a test's data table. A slot ending in _data fills the table for the slot of the same
    // name.
    void initTestCase();
    void init();
    void cleanup();
    void jpegWithSample();
    void applyToAll();
    void sampleCannotServe();
    void heicWithSample();
    void heicKindNames_data();
    void heicKindNames();
    void completionButtons_data();
    void completionButtons();
    void invalidCountMatchesButtons();
    void saveRule_data();
    void saveRule();
    void hintNames_data();
    void hintNames();
    void completionPictures();
    void previewCounts_data();
    void previewCounts();
    void previewSizes_data();
    void previewSizes();
    void previewHints();
    void abortMapping();
    void centreOnDesktop();
    void launches_data();
    void launches();
};

void TestMendolithSampleRepair::initTestCase()
{
    // Set first, so that the fonts, fixtures and windows that follow find the in-memory settings
    // in place.
    m_useSettings = std::make_unique<platform::ScopedSettings>(&m_settings);
    UsePhotoRepairFonts();
    QString error;
    QVERIFY2(m_jpegs.Make(&error), qPrintable(error));
    // A failure here makes Qt Test skip the tests altogether, so the script's error text is passed
    // on as the message.
    QVERIFY2(RunFixtureScript(QStringLiteral("make_heic_grids.py"), {m_heics.path()}, 600000, &error), qPrintable(error));
}

void TestMendolithSampleRepair::init()
{
    // A test starts from reset engine state even if something ran before it, such as the fixture
    // making.
    RepairState::Reset();
    m_inputs = std::make_unique<QTemporaryDir>();
    QVERIFY(m_inputs->isValid());
    m_notices.clear();
    // The hook notes the message and returns at once, so a run can finish with nobody there to
    // press a button.
    BrowseRepairDlg::RunCompletionNotice = [this](repairFinishDialog &notice) {
        m_notices << notice.repairedLabl->text();
    };
}

void TestMendolithSampleRepair::cleanup()
{
    // cleanup runs after a failed test too. The hooks must go because their lambdas hold this
    // object or a test's locals, such as the quit counter in launches.
    BrowseRepairDlg::ChooseFiles = nullptr;
    BrowseRepairDlg::RunCompletionNotice = nullptr;
    BrowseRepairDlg::QuitProgram = nullptr;
    ReferenceFileDlg::ChooseFile = nullptr;
    gRepairProgram = RepairProgram();
    PhotoAnswers::CloseDialogSender.clear();
    // The check for an empty name matters: QDir takes an empty path as the current directory, and
    // removeRecursively would then delete that.
    const QString work = DefaultWorkFolder();
    if (!work.isEmpty())
        QDir(work).removeRecursively();
    RepairState::Reset();
}

// ---------------------------------------------------------------------------------------------
// The repair with a sample, real engine and thread

void TestMendolithSampleRepair::jpegWithSample()
{
    BrowseRepairDlg window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QString photo = Fixture(QStringLiteral("head600.jpg"), QStringLiteral("photo.jpg"));
    QVERIFY(AddAndRepair(window, {photo}));
    QTreeWidgetItem *source = window.ResultList()->topLevelItem(0);
    // State 2 is a failed photo: the zeroed head defeats the plain repair, and this is the state
    // from which a sample is offered.
    QCOMPARE(int(BrowseRepairDlg::RowState(source)), 2);
    // Kept across the sample run, to show later that this same button is hidden once the photo is
    // repaired.
    CustomButton *button = window.RowButtons().at(0)->button;
    QVERIFY(button->isVisible() && button->isEnabled());
    QCOMPARE(TextColour(button), QColor(Qt::blue));
    QVERIFY(!window.SaveRepairBtn->isEnabled());

    QStringList progress;
    // Connected after the first run, so the list holds the progress of the sample run alone.
    connect(&window, &BrowseRepairDlg::ShowProgressLabel, &window,
            [&](const QString &text, const QString &percent) { progress << text << percent; });
    QString advice;
    ReferenceFileDlg *dialog = window.SampleDialog();
    QVERIFY(SampleRepair(window, 0, m_jpegs.Path(QStringLiteral("sample-plain.jpg")), false, &advice));
    QVERIFY(advice.contains(QLatin1String("'sample JPEG' of the same format")));
    // Each sentence ends with a stop and a blank.
    QVERIFY2(advice.contains(QLatin1String("the same device. The sample")), qPrintable(advice));
    // The JPEG dialog offered the apply-to-all box, enabled once a sample was chosen.
    QVERIFY(!dialog->refe_CheckBox->isHidden() && dialog->refe_CheckBox->isEnabled());
    // The dialog keeps its chosen path after it has closed, so it can still be read here.
    QCOMPARE(dialog->RefPath_Edit->toPlainText(), m_jpegs.Path(QStringLiteral("sample-plain.jpg")));
    // The queue holds source paths, here just the photo whose button was pressed, since
    // apply-to-all was not ticked.
    QCOMPARE(window.SampleQueue(), QStringList{photo});

    // State 5 marks a repaired source row. The result is a child row in state 4, checked for
    // saving.
    QCOMPARE(int(BrowseRepairDlg::RowState(source)), 5);
    QCOMPARE(source->childCount(), 1);
    const QTreeWidgetItem *output = source->child(0);
    QCOMPARE(output->text(0), QStringLiteral("photo.jpg"));
    QCOMPARE(output->text(1), QStringLiteral("Repaired"));
    QCOMPARE(output->text(3), QStringLiteral("160x120")); // jpeginfo: 160 x 120
    QCOMPARE(output->text(4), QStringLiteral("4"));
    QCOMPARE(output->checkState(0), Qt::Checked);
    QVERIFY(!button->isVisible() && !button->isEnabled());
    // One photo gives one report, a text and a percentage, hence two entries.
    QCOMPARE(progress, (QStringList{"Repairing file 1 of 1", "100 %"}));
    // djpeg decodes the output to exactly the undamaged original's pixels.
    const QByteArray original = Djpeg(m_jpegs.Jpeg(QStringLiteral("baseline")));
    // Djpeg gives an empty array on failure, so without this check two failed decodings would
    // compare as equal pixels.
    QVERIFY(!original.isEmpty());
    QCOMPARE(Djpeg(RepairState::WorkFolder + QStringLiteral("/photo.jpg")), original);
    // The completion of both runs, and the page after it.
    QCOMPARE(m_notices.size(), 2);
    QVERIFY(m_notices.last().startsWith(QLatin1String("Repair process completed.\n\n")));
    // The first run left its one row in state 2, which counts as one invalid file; the last notice
    // belongs to the sample run.
    QVERIFY(m_notices.first().endsWith(QLatin1String("\n1 Invalid Files")));
    QCOMPARE(window.label->text(), QStringLiteral("Repair process completed."));
    QVERIFY(window.SaveRepairBtn->isVisible() && window.SaveRepairBtn->isEnabled());
    QVERIFY(window.ResultList()->isEnabled() && window.BackBtn->isEnabled());
    // The chosen-sample mark is back at 0 after the run, so it does not carry over to a later one.
    QCOMPARE(RepairState::SampleJpegChosen, 0);
    QVERIFY(!window.StopRepairProcessBtn->isVisible() && !window.progressBar->isVisible());
    // The repaired photo previewed, the page grabbed.
    window.OnItemClicked(source->child(0), 0);
    QVERIFY(window.graphicsView->isVisible() && window.PreviewItem());
    // The picture is written just when SX_SCREENSHOT_DIR is set; without it the test ends here.
    const QString folder = qEnvironmentVariable("SX_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        QVERIFY(window.grab().save(folder + QStringLiteral("/mendolith_sample_repair.png")));
    }
}

// Every failed JPEG at once: queued in list order (6), each tried (7); the
// photo no sample can help keeps 7, its button and no file; one repaired
// with visible damage says so.
void TestMendolithSampleRepair::applyToAll()
{
    BrowseRepairDlg window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The first and third photo carry the same damage and should end alike. The hopeless one sits
    // between them, to show that a failure does not stop the queue.
    const QStringList photos{Fixture(QStringLiteral("head600.jpg"), QStringLiteral("a.jpg")),
                             Fixture(QStringLiteral("zeros.jpg"), QStringLiteral("b.jpg")),
                             Fixture(QStringLiteral("head600.jpg"), QStringLiteral("c.jpg"))};
    QVERIFY(AddAndRepair(window, photos));
    MyTreeWidget *list = window.ResultList();
    for (int r = 0; r < 3; ++r)
        QCOMPARE(int(BrowseRepairDlg::RowState(list->topLevelItem(r))), 2);

    // Each change of a source row's state, as "row:state".
    QStringList changes;
    // dataChanged also fires for other columns, so a change is noted when the state text differs
    // from the last one seen.
    QStringList last{"2", "2", "2"};
    connect(list->model(), &QAbstractItemModel::dataChanged, &window, [&](const QModelIndex &from) {
        // Output rows are children with a valid parent; their changes would otherwise be taken for
        // those of source rows.
        if (from.parent().isValid())
            return;
        const int r = from.row();
        const QString state = list->topLevelItem(r)->text(4);
        // The bound keeps last[r] in range, as last has three entries.
        if (r < 3 && state != last[r]) {
            last[r] = state;
            changes << QStringLiteral("%1:%2").arg(r).arg(state);
        }
    });
    // The button pressed is that of the last row, yet the expected changes start at row 0: the
    // queue follows the list, not the press.
    QVERIFY(SampleRepair(window, 2, m_jpegs.Path(QStringLiteral("gray-sample.jpg")), true));
    // First the three rows are queued (6). Then row 0 is tried (7) and repaired (5), row 1 is
    // tried and stays at 7, and row 2 is tried and repaired.
    QCOMPARE(changes, (QStringList{"0:6", "1:6", "2:6", "0:7", "0:5", "1:7", "2:7", "2:5"}));

    for (int r : {0, 2}) {
        const QTreeWidgetItem *output = list->topLevelItem(r)->child(0);
        QCOMPARE(output->text(1), QStringLiteral("Repaired with visible damage"));
        QVERIFY(output->toolTip(1).startsWith(QLatin1String("repaired with visible damage: ")));
        QVERIFY(!window.RowButtons().at(r)->button->isVisible());
    }
    const QTreeWidgetItem *failed = list->topLevelItem(1);
    QCOMPARE(failed->childCount(), 0);
    QVERIFY(failed->toolTip(1).startsWith(QLatin1String("The sample did not repair this photo: ")));
    // The reason for the failure closes the name column's tooltip too, so it can be read from
    // either column.
    QVERIFY(failed->toolTip(0).endsWith(failed->toolTip(1)));
    CustomButton *button = window.RowButtons().at(1)->button;
    QVERIFY(button->isVisible() && button->isEnabled());
    QCOMPARE(button->text(), QStringLiteral("Advance Repair"));
    QVERIFY(!QFileInfo::exists(RepairState::WorkFolder + QStringLiteral("/b.jpg")));
    // The answer outlasts the run; OnAbortProcess is one place that sets it back to 0, as
    // abortMapping checks.
    QCOMPARE(PhotoAnswers::ApplySampleToAll, 1);
}

// A sample that cannot serve: its sentence reaches the user and Repair
// stays off.
void TestMendolithSampleRepair::sampleCannotServe()
{
    BrowseRepairDlg window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(AddAndRepair(window, {Fixture(QStringLiteral("head600.jpg"), QStringLiteral("photo.jpg"))}));
    // The ending says JPEG but the bytes start like a GIF, so the refusal has to come from the
    // content and not from the name.
    const QString bad = m_inputs->filePath(QStringLiteral("bad.jpg"));
    QVERIFY(WriteAll(bad, "GIF89a not a photo"));
    QStringList seen;
    // Set up before the attempt, because the message opens inside the Browse click and would wait
    // for an answer. It collects the title as entry 0 and the message as entry 1.
    AnswerWhenShown<repairFinishDialog>(&window, QStringLiteral("OkBtn"), &seen);
    // False is expected: SampleRepair stops at the disabled Repair button, so no run starts and
    // the dialog is left open for the checks below.
    QVERIFY(!SampleRepair(window, 0, bad, false));
    ReferenceFileDlg *dialog = window.SampleDialog();
    // value() gives an empty string when nothing was shown, so the comparison fails cleanly
    // instead of reading past the list's end.
    QCOMPARE(seen.value(0), QStringLiteral("Sample not usable"));
    QVERIFY2(seen.value(1).startsWith(QLatin1String("bad.jpg\nThe sample is not a JPEG photo")), qPrintable(seen.value(1)));
    QVERIFY(!dialog->RefRepairBtn->isEnabled());
    QVERIFY(dialog->RefPath_Edit->toPlainText().isEmpty());
    dialog->cancle->click();
    QVERIFY(!dialog->isVisible());
    // Cancelling leaves the photo failed (2), not tried (7), so the sample can still be chosen
    // later.
    QCOMPARE(int(BrowseRepairDlg::RowState(window.ResultList()->topLevelItem(0))), 2);
}

void TestMendolithSampleRepair::heicWithSample()
{
    BrowseRepairDlg window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(AddAndRepair(window, {Fixture(QStringLiteral("mdat7x3-cut.heic"), QStringLiteral("cut.heic"))}));
    QTreeWidgetItem *source = window.ResultList()->topLevelItem(0);
    QCOMPARE(int(BrowseRepairDlg::RowState(source)), 2);
    // A sample of the other box order: the rebuild writes nothing, and the
    // row says so instead of listing a result.
    QVERIFY(SampleRepair(window, 0, m_heics.filePath(QStringLiteral("meta3x2.heic")), false));
    // State 7, tried without success, and not 5, although the run itself completed.
    QCOMPARE(int(BrowseRepairDlg::RowState(source)), 7);
    QCOMPARE(source->childCount(), 0);
    QVERIFY(window.RowButtons().at(0)->button->isVisible());
    QVERIFY(source->toolTip(1).startsWith(QLatin1String("The sample did not repair this photo: ")));
    QVERIFY(!QFileInfo::exists(RepairState::WorkFolder + QStringLiteral("/HEIC_Repaired/cut.heic")));
    QVERIFY(!window.SaveRepairBtn->isEnabled());
    QString advice;
    // A second attempt on the same row and window works because state 7 still offers Advance
    // Repair.
    QVERIFY(SampleRepair(window, 0, m_heics.filePath(QStringLiteral("mdat7x3.heic")), false, &advice));
    // 22 slices in the damaged grid.
    QVERIFY2(advice.contains(QLatin1String("' sample HEIC image FullPhoto_selfie ' of the same format. The sample")),
             qPrintable(advice));
    // With a HEIC photo the apply-to-all box is not offered at all, unlike the JPEG case.
    QVERIFY(window.SampleDialog()->refe_CheckBox->isHidden());
    QCOMPARE(int(BrowseRepairDlg::RowState(source)), 5);
    QCOMPARE(source->childCount(), 1);
    const QTreeWidgetItem *output = source->child(0);
    QCOMPARE(output->text(0), QStringLiteral("cut.heic"));
    QCOMPARE(output->text(1), QStringLiteral("Repaired"));
    QCOMPARE(output->text(4), QStringLiteral("4"));
    QVERIFY(!window.RowButtons().at(0)->button->isVisible());
    const QString file = RepairState::WorkFolder + QStringLiteral("/HEIC_Repaired/cut.heic");
    const QString png = m_inputs->filePath(QStringLiteral("cut.png"));
    // Starts at -1 so that an exit code left unset cannot pass for success.
    int exit = -1;
    QString errors;
    RunProgram(QStringLiteral("heif-convert"), {file, png}, &exit, &errors);
    QVERIFY2(exit == 0, qPrintable(errors));
    // ImageMagick's compare writes the number of differing pixels (AE) to the error stream, and
    // null: drops the difference picture. The result is therefore read from errors, and 0 means
    // that the pixels are identical.
    RunProgram(QStringLiteral("compare"),
               {QStringLiteral("-metric"), QStringLiteral("AE"), png, m_heics.filePath(QStringLiteral("mdat7x3.png")),
                QStringLiteral("null:")},
               &exit, &errors);
    QCOMPARE(errors.trimmed(), QStringLiteral("0"));
    // HEIC only: the Preview Not Supported hint.
    QCOMPARE(window.Preview_Label->pixmap(Qt::ReturnByValue).toImage(),
             QImage(QStringLiteral(":/images/96-DPI/notSupporteden100.png")).convertToFormat(
                 window.Preview_Label->pixmap(Qt::ReturnByValue).toImage().format()));
}

void TestMendolithSampleRepair::heicKindNames_data()
{
    QTest::addColumn<int>("slices");
    QTest::addColumn<QString>("kind");
    QTest::newRow("6") << 6 << "standard_selfie";
    QTest::newRow("22") << 22 << "FullPhoto_selfie";
    QTest::newRow("48") << 48 << "standard";
    QTest::newRow("71") << 71 << "Three_RatioFour";
    QTest::newRow("433") << 433 << "High_MP_Camera";
    // A slice count outside the known ones gives an empty kind, as 0 and 1000 do.
    QTest::newRow("0") << 0 << "";
    QTest::newRow("1000") << 1000 << "";
}

void TestMendolithSampleRepair::heicKindNames()
{
    QFETCH(int, slices);
    QFETCH(QString, kind);
    // A plain mapping from count to name, so it needs no window and no run.
    QCOMPARE(BrowseRepairDlg::HeicSampleKind(slices), kind);
}

// ---------------------------------------------------------------------------------------------
// Completion

void TestMendolithSampleRepair::completionButtons_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("colour");
    // A stopped photo keeps its button on show as a label: visible, but not to be pressed.
    QTest::newRow("1 stopped") << 1 << true << false << "Aborted" << QColor(Qt::red);
    QTest::newRow("2 failed") << 2 << true << true << "Advance Repair" << QColor(Qt::blue);
    // For the hidden buttons (states 3, 4 and 5) the text and colour are checked as well: the text
    // is emptied and the colour goes back to red, so no Advance Repair is left behind.
    QTest::newRow("3 nothing made") << 3 << false << false << "" << QColor(Qt::red);
    QTest::newRow("4") << 4 << false << false << "" << QColor(Qt::red);
    QTest::newRow("5 repaired") << 5 << false << false << "" << QColor(Qt::red);
    // States 6 and 7 look the same as 2: a photo still queued or tried in vain can be given a
    // sample again.
    QTest::newRow("6 queued") << 6 << true << true << "Advance Repair" << QColor(Qt::blue);
    QTest::newRow("7 tried") << 7 << true << true << "Advance Repair" << QColor(Qt::blue);
}

void TestMendolithSampleRepair::completionButtons()
{
    QFETCH(int, state);
    QFETCH(bool, visible);
    QFETCH(bool, enabled);
    QFETCH(QString, text);
    QFETCH(QColor, colour);
    BrowseRepairDlg window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(RowsInStates(window, {state}));
    // Called directly because the states were set after the run had ended; the run's own
    // completion saw the rows before that.
    window.OnCompletionMsgBox();
    CustomButton *button = window.RowButtons().at(0)->button;
    QCOMPARE(button->isVisible(), visible);
    QCOMPARE(button->isEnabled(), enabled);
    QCOMPARE(button->text(), text);
    QCOMPARE(TextColour(button), colour);
    QCOMPARE(window.label_7->text(), QStringLiteral("Click on the 'Save Repaired Files' to save all your repaired "
                                                    "photos. Click the file to preview it. "));
    QVERIFY(window.checkBox1_2->isChecked() && window.checkBox1_2->isEnabled());
}

// The completion's "N Invalid Files" counts the photos that offer Advance
// Repair, whatever made each one fail: the writers' invalid file, outputs
// that do not decode, a HEIC photo with nothing rebuilt.
void TestMendolithSampleRepair::invalidCountMatchesButtons()
{
    BrowseRepairDlg window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Chooses the outcome by file name. Two names get a failure of their own, while nothing.heic
    // and plain.jpg get the same bare outcome and differ just in their ending.
    window.RepairPhoto = [](const QString &path) {
        RepairOutcome outcome;
        // Ran sets these photos apart from the empty outcome of RowsInStates, where no repair took
        // place.
        outcome.status = RepairOutcome::Status::Ran;
        const QString name = QFileInfo(path).fileName();
        if (name == QLatin1String("invalid.jpg")) {
            outcome.invalidFiles = 1;
        } else if (name == QLatin1String("undecodable.jpg")) {
            // The three lists run in parallel, one entry per output: name, path and the result of
            // the decoding check.
            outcome.outputNames << QStringLiteral("/undecodable.jpg");
            outcome.outputPaths << path;
            outcome.outputChecks << PhotoCheck{PhotoVerdict::Failed, QStringLiteral("Bogus marker length")};
        }
        return outcome;
    };
    QStringList paths;
    for (const char *name : {"invalid.jpg", "undecodable.jpg", "nothing.heic", "plain.jpg"}) {
        paths << m_inputs->filePath(QLatin1String(name));
        QVERIFY(WriteAll(paths.last(), "photo"));
    }
    QVERIFY(AddAndRepair(window, paths));
    int offering = 0;
    for (int r = 0; r < paths.size(); ++r) {
        const CustomButton *button = window.RowButtons().at(r)->button;
        // The condition adds 1 or 0, so a button has to be both visible and carry the text to
        // count.
        offering += button->isVisible() && button->text() == QLatin1String("Advance Repair");
    }
    // The three are invalid.jpg, undecodable.jpg and nothing.heic. A JPEG with nothing made,
    // plain.jpg, is not among them.
    QCOMPARE(offering, 3);
    QCOMPARE(m_notices.size(), 1);
    QVERIFY2(m_notices.first().endsWith(QLatin1String("\n3 Invalid Files")), qPrintable(m_notices.first()));
}

void TestMendolithSampleRepair::saveRule_data()
{
    // Source rows' states; "+N" adds an output row in state N to the last.
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<bool>("save");
    QTest::newRow("all failed") << QStringList{"2", "2", "2"} << false;
    // State 0 means no result for the photo itself; one output row in state 4 is enough to turn
    // Save on.
    QTest::newRow("one thumbnail") << QStringList{"0", "+4"} << true;
    // Traced: two source rows in states 5 and 2, with an output in state 4 under the first. The
    // failed second photo does not hold Save back.
    QTest::newRow("repaired photo") << QStringList{"5", "+4", "2"} << true;
    QTest::newRow("stopped and nothing made") << QStringList{"1", "3"} << false;
}

void TestMendolithSampleRepair::saveRule()
{
    QFETCH(QStringList, rows);
    QFETCH(bool, save);
    BrowseRepairDlg window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // First pass: the source rows alone, since RowsInStates builds one photo for each.
    QList<int> states;
    for (const QString &row : rows) {
        if (!row.startsWith(QLatin1Char('+')))
            states << row.toInt();
    }
    QVERIFY(RowsInStates(window, states));
    // Second pass: starts at -1 so that the first source row moves it to 0. An output entry must
    // therefore follow a source entry.
    int source = -1;
    for (const QString &row : rows) {
        if (!row.startsWith(QLatin1Char('+'))) {
            ++source;
            continue;
        }
        auto *child = new QTreeWidgetItem(window.ResultList()->topLevelItem(source));
        child->setText(0, QStringLiteral("p_[T1].jpg"));
        // Drops the plus sign, so "+4" becomes state "4".
        child->setText(4, row.mid(1));
    }
    window.OnCompletionMsgBox();
    QCOMPARE(window.SaveRepairBtn->isEnabled(), save);
    // Save is shown in each case; the rule decides just whether it can be pressed.
    QVERIFY(window.SaveRepairBtn->isVisible());
}

void TestMendolithSampleRepair::hintNames_data()
{
    QTest::addColumn<QString>("stem");
    QTest::addColumn<float>("scale");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("name");
    // The folder follows the scale, but the number in the name does not always: at 1.25 Japanese
    // takes 100 where English takes 125.
    QTest::newRow("1.25 Japanese") << "notSupported" << 1.25f << "JA" << ":/images/120-DPI/notSupportedja100.png";
    QTest::newRow("1.25 English") << "notSupported" << 1.25f << "EN" << ":/images/120-DPI/notSupporteden125.png";
    // 1.75 uses the 144-DPI set and the size code 150, the same folder as 1.5.
    QTest::newRow("1.75 German") << "notSupported" << 1.75f << "DE" << ":/images/144-DPI/notSupportedde150.png";
    // Korean pictures have a folder of their own above the DPI sets.
    QTest::newRow("Korean 1.5") << "notSupported" << 1.5f << "KO" << ":/images/Korean/144-DPI/notSupportedko100.png";
    // The two preview stems carry no size code, just the language in lower case.
    QTest::newRow("click to preview") << "preview1" << 1.0f << "EN" << ":/images/96-DPI/preview1en.png";
    QTest::newRow("no preview, Korean") << "preview" << 1.25f << "KO" << ":/images/Korean/120-DPI/previewko.png";
    // A scale with no set of its own gives an empty name; it is not rounded to the nearest one.
    QTest::newRow("1.1: none") << "preview1" << 1.1f << "EN" << "";
    QTest::newRow("unknown language") << "preview" << 1.0f << "XX" << "";
}

void TestMendolithSampleRepair::hintNames()
{
    QFETCH(QString, stem);
    QFETCH(float, scale);
    QFETCH(QString, language);
    QFETCH(QString, name);
    QCOMPARE(BrowseRepairDlg::HintPicture(stem, scale, language), name);
    // Every name the window can ask for is a picture of the program.
    if (!name.isEmpty())
        QVERIFY2(!QPixmap(name).isNull(), qPrintable(name));
}

// Every hint picture by set, language and size code is drawn.
void TestMendolithSampleRepair::completionPictures()
{
    BrowseRepairDlg window; // registers the pictures
    // Eleven languages, three scales and three stems: 99 names, each of which must lead to a
    // picture.
    for (const char *code : {"EN", "DE", "FR", "IT", "ES", "CN", "JA", "KO", "DU", "BR", "HI"}) {
        for (float scale : {1.0f, 1.25f, 1.5f}) {
            for (const char *stem : {"preview1", "preview", "notSupported"}) {
                const QString name = BrowseRepairDlg::HintPicture(QLatin1String(stem), scale, QLatin1String(code));
                const QSize size = QPixmap(name).size();
                // Sizes are 420x320, 525x400 and 630x480 for the three scales. A missing picture
                // loads as a null pixmap of size 0x0, so it fails here as well.
                QVERIFY2(size == QSize(int(420 * scale), int(320 * scale)), qPrintable(name));
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Preview

void TestMendolithSampleRepair::previewCounts_data()
{
    // Output rows under one source row: "4c" state 4 checked, "4" state 4
    // unchecked, "1c" state 1 checked, "0c" state 0 checked.
    QTest::addColumn<QStringList>("rows");
    // The check state is held as an int, to be compared with the box's state cast the same way.
    QTest::addColumn<int>("box");
    QTest::addColumn<bool>("save");
    QTest::newRow("two of three checked") << QStringList{"4c", "4c", "4"} << int(Qt::PartiallyChecked) << true;
    // With no output checked the box is empty and Save goes off, although there are three outputs
    // that could be saved.
    QTest::newRow("none checked") << QStringList{"4", "4", "4"} << int(Qt::Unchecked) << false;
    QTest::newRow("all checked") << QStringList{"4c", "4c"} << int(Qt::Checked) << true;
    // A row in state 0 is not counted. With nothing to count, the box stays full and Save stays
    // on.
    QTest::newRow("no row in 1, 2 or 4") << QStringList{"0c"} << int(Qt::Checked) << true;
    // The checked stopped row counts for the box, one of two, hence partial. It does not count for
    // Save, which needs a checked row in state 4.
    QTest::newRow("stopped rows only") << QStringList{"1c", "4"} << int(Qt::PartiallyChecked) << false;
}

void TestMendolithSampleRepair::previewCounts()
{
    QFETCH(QStringList, rows);
    QFETCH(int, box);
    QFETCH(bool, save);
    BrowseRepairDlg window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(RowsInStates(window, {5}));
    QTreeWidgetItem *source = window.ResultList()->topLevelItem(0);
    for (const QString &row : rows) {
        auto *child = new QTreeWidgetItem(source);
        child->setText(0, QStringLiteral("x.jpg"));
        // "4c" gives state "4" and a tick; "0c" gives an empty cell, the way a source row in state
        // 0 is written.
        child->setText(4, row.left(1) == QLatin1String("0") ? QString() : row.left(1));
        child->setCheckState(0, row.endsWith(QLatin1Char('c')) ? Qt::Checked : Qt::Unchecked);
    }
    // Collapsed first, so that the check after the click shows that the click opened it.
    source->setExpanded(false);
    window.OnItemClicked(source, 0);
    QVERIFY(source->isExpanded());
    QVERIFY(window.checkBox1_2->isTristate());
    QCOMPARE(int(window.checkBox1_2->checkState()), box);
    QCOMPARE(window.SaveRepairBtn->isEnabled(), save);
}

void TestMendolithSampleRepair::previewSizes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("shown"); // on the view, about
    QTest::newRow("4000 x 3000 fills the area") << "big.jpg" << QSize(4000, 3000) << QSize(420, 310);
    // The "_[T" in the name marks a thumbnail, which the preview looks up in a folder of its own.
    QTest::newRow("200 x 150 thumbnail at its size") << "small_[T2].jpg" << QSize(200, 150) << QSize(200, 150);
    // Two dots in the name must not upset the test of the ending.
    QTest::newRow("a.b.jpg is never HEIC") << "a.b.jpg" << QSize(200, 150) << QSize(200, 150);
}

void TestMendolithSampleRepair::previewSizes()
{
    QFETCH(QString, name);
    QFETCH(QSize, picture);
    QFETCH(QSize, shown);
    BrowseRepairDlg window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(RowsInStates(window, {5}));
    // A row carries a bare file name, so the picture has to lie where the window will look: in the
    // work folder, or in its thumbnail subfolder.
    const QString folder = RepairState::WorkFolder
                           + (name.contains(QLatin1String("_[T")) ? QStringLiteral("/Thumbnail Repaired") : QString());
    QVERIFY(QDir().mkpath(folder));
    // The picture goes through PPM because cjpeg reads that format and writes the JPEG.
    const QString ppm = m_inputs->filePath(QStringLiteral("picture.ppm"));
    QCOMPARE(RunProgram(QStringLiteral("convert"),
                        {QStringLiteral("-size"), QStringLiteral("%1x%2").arg(picture.width()).arg(picture.height()),
                         QStringLiteral("gradient:red-blue"), ppm}),
             QString());
    int exit = -1;
    RunProgram(QStringLiteral("cjpeg"), {QStringLiteral("-outfile"), folder + QLatin1Char('/') + name, ppm}, &exit);
    QCOMPARE(exit, 0);
    auto *row = new QTreeWidgetItem(window.ResultList()->topLevelItem(0));
    row->setText(0, name);
    row->setText(4, QStringLiteral("4"));
    window.OnItemClicked(row, 0);
    QVERIFY(window.graphicsView->isVisible());
    QVERIFY(!window.Preview_Label->isVisible());
    QCOMPARE(window.graphicsView->size(), QSize(420, 310));
    QGraphicsPixmapItem *item = window.PreviewItem();
    QVERIFY(item);
    // The item may be scaled by the view, so its size is taken in view pixels, not in those of the
    // picture.
    const QRect onView = window.graphicsView->mapFromScene(item->sceneBoundingRect()).boundingRect();
    // The tolerance covers the kept proportions: 4000x3000 fitted into 420x310 comes to about
    // 413x310, 7 short in width.
    QVERIFY2(qAbs(onView.width() - shown.width()) <= 8 && qAbs(onView.height() - shown.height()) <= 8,
             qPrintable(QStringLiteral("%1x%2").arg(onView.width()).arg(onView.height())));
    // A small picture is neither enlarged nor centred; it starts at the corner.
    if (shown.width() < 420)
        QVERIFY(qAbs(onView.left()) <= 4 && qAbs(onView.top()) <= 4); // from the top-left corner
}

// Rows that cannot be shown get a hint: source rows, unreadable outputs,
// HEIC files.
void TestMendolithSampleRepair::previewHints()
{
    BrowseRepairDlg window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(RowsInStates(window, {5}));
    QTreeWidgetItem *source = window.ResultList()->topLevelItem(0);
    // Clicks the row and returns the hint shown. A null image stands for no hint, so the
    // comparisons below fail if the label is hidden.
    auto hintOf = [&](QTreeWidgetItem *row) {
        window.OnItemClicked(row, 0);
        return window.Preview_Label->isVisible() ? window.Preview_Label->pixmap(Qt::ReturnByValue).toImage()
                                                  : QImage();
    };
    const QImage none = QImage(QStringLiteral(":/images/96-DPI/previewen.png"));
    const QImage notSupported = QImage(QStringLiteral(":/images/96-DPI/notSupporteden100.png"));
    // Converted first, since a pixmap may hand back another pixel format and QImage compares
    // unlike formats as different.
    QCOMPARE(hintOf(source).convertToFormat(none.format()), none);
    auto *unreadable = new QTreeWidgetItem(source);
    // No such file is in the work folder, so the output cannot be read.
    unreadable->setText(0, QStringLiteral("gone.jpg"));
    unreadable->setText(4, QStringLiteral("4"));
    QCOMPARE(hintOf(unreadable).convertToFormat(none.format()), none);
    auto *heic = new QTreeWidgetItem(source);
    // This file does not exist either, yet it gets another hint than gone.jpg: the ending decides
    // before any reading.
    heic->setText(0, QStringLiteral("x.heic"));
    heic->setText(4, QStringLiteral("4"));
    QCOMPARE(hintOf(heic).convertToFormat(notSupported.format()), notSupported);
    QVERIFY(!window.graphicsView->isVisible());
}

// ---------------------------------------------------------------------------------------------
// Abort, centring, launches

void TestMendolithSampleRepair::abortMapping()
{
    BrowseRepairDlg window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Row number and state are the same here, so entry n of the lists below is the result for
    // state n.
    const QList<int> states{0, 1, 2, 3, 4, 5, 6, 7};
    QVERIFY(RowsInStates(window, states));
    for (int r = 0; r < states.size(); ++r) {
        // The buttons all start out alike, so whatever differs afterwards is the work of the
        // abort.
        window.RowButtons().at(r)->button->setText(QStringLiteral("Advance Repair"));
        window.RowButtons().at(r)->button->show();
        window.RowButtons().at(r)->button->setEnabled(true);
    }
    // Set to values the abort must undo. DqtNoMatch starts at 0 for the same reason, as its idle
    // value is 1.
    RepairState::OverwriteAll = RepairState::SkipOnce = RepairState::FolderRenamed = RepairState::FolderCancelled = 1;
    RepairState::InputPath = RepairState::CurrentFileName = RepairState::OutputPath = QStringLiteral("x");
    RepairState::DqtNoMatch = 0;
    PhotoAnswers::ApplySampleToAll = 1;
    window.OnAbortProcess();
    // States 2 and 7 become 6, queued again; the others keep theirs. Buttons are hidden for 3, 4
    // and 5, which have nothing left to repair.
    const QStringList after{"", "1", "6", "3", "4", "5", "6", "6"};
    const QList<bool> buttons{true, true, true, false, false, false, true, true};
    for (int r = 0; r < states.size(); ++r) {
        QCOMPARE(window.ResultList()->topLevelItem(r)->text(4), after[r]);
        QCOMPARE(window.RowButtons().at(r)->button->isVisible(), buttons[r]);
        QCOMPARE(window.RowButtons().at(r)->button->isEnabled(), buttons[r]);
    }
    // Idle: no progress, Save shown and offered (a row in state 4), the
    // saving answers and the current file forgotten.
    QVERIFY(window.SaveRepairBtn->isVisible() && window.SaveRepairBtn->isEnabled());
    QVERIFY(!window.StopRepairProcessBtn->isVisible() && !window.progressBar->isVisible());
    QVERIFY(window.ResultList()->isEnabled() && window.BackBtn->isEnabled() && window.checkBox1_2->isEnabled());
    QCOMPARE(PhotoAnswers::ApplySampleToAll, 0);
    // The four were set to 1, so the sum is 0 when each has been cleared.
    QCOMPARE(RepairState::OverwriteAll + RepairState::SkipOnce + RepairState::FolderRenamed
                 + RepairState::FolderCancelled,
             0);
    QVERIFY(RepairState::InputPath.isEmpty() && RepairState::CurrentFileName.isEmpty()
            && RepairState::OutputPath.isEmpty());
    QCOMPARE(RepairState::DqtNoMatch, 1);
}

void TestMendolithSampleRepair::centreOnDesktop()
{
    // Centred across, but 25 pixels above the middle: (1920 - 850) / 2 = 535 and (1080 - 600) / 2
    // - 25 = 215.
    QCOMPARE(BrowseRepairDlg::CentredOnDesktop(QSize(1920, 1080), QSize(850, 600)), QPoint(535, 215));
    // A window taller than the desktop gets a negative top, which is not clamped: (720 - 750) / 2
    // - 25 = -40.
    QCOMPARE(BrowseRepairDlg::CentredOnDesktop(QSize(1280, 720), QSize(1062, 750)), QPoint(109, -40));
}

void TestMendolithSampleRepair::launches_data()
{
    QTest::addColumn<int>("action"); // of the window's four More Tools entries
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("starts");
    QTest::newRow("Recover Data") << 0 << "Salvorix" << true;
    // This entry exists and starts its program when triggered, but it is left out of the menu.
    QTest::newRow("Recover Photo, not offered") << 1 << "Lumarine" << true;
    QTest::newRow("Repair Video") << 2 << "Kinoveld" << true;
    QTest::newRow("Monitor Drive") << 3 << "Spindlewarde" << true;
    // The two failing rows take the same path: the launcher is asked and reports that the start
    // failed.
    QTest::newRow("Repair Video, missing") << 2 << "Kinoveld" << false;
    QTest::newRow("Monitor Drive, cannot start") << 3 << "Spindlewarde" << false;
}

void TestMendolithSampleRepair::launches()
{
    QFETCH(int, action);
    QFETCH(QString, program);
    QFETCH(bool, starts);
    fakes::FakePlatformPaths paths;
    paths.applicationDir = m_inputs->filePath(QStringLiteral("programs"));
    QVERIFY(QDir().mkpath(paths.applicationDir));
    // Each fake is declared before the scope object that is given its address, and the window
    // after them, so the window goes first and the fakes last.
    const platform::ScopedPaths usePaths(&paths);
    fakes::FakeCompanionLauncher launcher;
    launcher.startSucceeds = starts;
    const platform::ScopedCompanions useLauncher(&launcher);
    int quits = 0;
    // Stands in for quitting, which would end the test program, and counts the requests.
    BrowseRepairDlg::QuitProgram = [&] { ++quits; };

    BrowseRepairDlg window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(RowsInStates(window, {2}));
    // Copied before the launch, so the later check is on the folder that was in use when the entry
    // was triggered.
    const QString work = RepairState::WorkFolder;
    QVERIFY(QFileInfo(work).isDir());
    QStringList seen;
    // Watches before the entry is triggered, since the message of a failed start would otherwise
    // wait for someone to press OK.
    AnswerWhenShown<repairFinishDialog>(&window, QStringLiteral("OkBtn"), &seen);
    QAction *entry = window.MoreToolsAction(action);
    QCOMPARE(window.MoreToolsBtn()->menu()->actions().contains(entry), action != 1);
    entry->trigger();
    QCOMPARE(int(launcher.launches.size()), 1);
    QCOMPARE(launcher.launches[0].program, paths.applicationDir + QLatin1Char('/') + program);
    QCOMPARE(launcher.launches[0].workingDir, paths.applicationDir);
    // The program quits just when the sibling has started.
    QCOMPARE(quits, starts ? 1 : 0);
    if (!starts) {
        // Entry 1 is the message. A failed start must leave the window open and the work folder,
        // with any repaired photos, in place.
        QCOMPARE(seen.value(1), program + QStringLiteral(" is not available on this system."));
        QVERIFY(window.isVisible());
        QVERIFY(QFileInfo(work).isDir());
    }
}

// Provides main with a QApplication, which the widgets need. The moc file is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestMendolithSampleRepair)
#include "tst_mendolith_sample_repair.moc"
