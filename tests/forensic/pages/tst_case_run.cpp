// The case creation page inside the main window: the settings it lists,
// the evidence line, the report lines, Stop with its question, the end
// message of every way a case can end (a stand-in job sends the signals in
// a scripted order and holds the case open while the test looks), closing
// during and after a case, a second case; a real case over slice.bin of
// make_case_sources.sh checked against the report file the job wrote; the
// start dialog of the forensic editions.
#include "tests/support/FakePlatform.h"
#include "tests/support/FixtureRun.h"
#include "tests/ui/setup/SetupDrives.h"
#include "tests/ui/setup/SetupTestSupport.h"

#include "forensic/ForensicCasePopUpDlg.h"
#include "forensic/ForensicImagingWdgt.h"
#include "forensic/engine/ForensicImagingOptions.h"
#include "core/FileHashing.h"
#include "core/StartupChoices.h"
#include "ui/kit/ExtendedMessageDlg.h"
#include "ui/kit/ImageCreatedMessageDlg.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/QRoundProgressBar.h"
#include "ui/main/CustomScanWidget.h"
#include "ui/main/CustomZozozudiOptionWidget.h"

#include <QAction>
#include <QFile>
#include <QFrame>
#include <QKeyEvent>
#include <QPointer>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextBlock>
#include <QtTest>

#include <memory>

namespace {

// A case job that sends a scripted case and waits for the test before its
// last signal.
class StandInCase : public ThreadForensicCreateCase
{
public:
    // caseEnds sets this to 100 for its first job and leaves 32768 for the second, so the ring's
    // maximum shows which job's signals have reached the page.
    unsigned long maximum = 32768;
    QString name = QStringLiteral("Evidence Disk");
    // Both sector numbers lie above 32 bits: 4294967296 + 7 = 4294967303, and 4294967296 * 3 =
    // 12884901888. The sector text in run() and the evidence line expected in caseEnds repeat them
    // as literals, so they have to change together.
    long long first = 4294967296LL + 7;
    long long last = 4294967296LL * 3;
    // Label and value pairs for the report lines. The worker thread reads the list without a lock,
    // so it has to be filled before the job starts.
    QList<QPair<QString, QString>> lines;
    // Starts with no permits, so run() blocks just before its last signal until a test calls
    // release().
    QSemaphore release;

protected:
    // Runs on the worker thread while the page lives in the GUI thread, so tests wait with QTRY
    // checks for what these signals change. The maximum goes out before the values. The half-way
    // value follows the sector text, so a ring at half shows that the earlier signals have arrived
    // too.
    void run() override
    {
        gApp.ScanRunning = 1;
        emit CreateCaseProgressReset();
        emit MaximumCreateCaseProgress(maximum);
        emit CreateCaseProgressValue(0);
        emit CreateCaseDisplayLable(name, first, last);
        emit CreateCaseSectorRead(QStringLiteral("Reading Sector  4294967303 of  12884901888"));
        emit BadSectorValue();
        emit CreateBadImageProgressValue();
        emit CreateCaseProgressValue(maximum / 2);
        for (const auto &line : lines)
            emit OnTextWriteInBrowser(line.first, line.second);
        // Never forever: a test that fails before releasing ends the case.
        release.tryAcquire(1, 60000);
        // The argument is taken from the stop flag, so this line has to come before the flag is
        // cleared below. Clearing it first would report every stopped case as not stopped.
        emit FinishImageCreate(gApp.ScanStopRequested != 0);
        gApp.ScanRunning = 0;
        gApp.ScanStopRequested = 0;
    }
};

// The visible end message of the page; null while none shows.
ImageCreatedMessageDlg *EndMessage()
{
    // A dialog that was closed but not yet destroyed can still be in this list, hence the
    // visibility test. Callers that loop until null also depend on it, because closing a dialog is
    // what takes it out of the result.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        auto *dialog = qobject_cast<ImageCreatedMessageDlg *>(top);
        if (dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// Heading and text of the end message, which is then closed.
QStringList TakeEndMessage()
{
    // QTRY_VERIFY leaves its enclosing function with a plain return when it fails, which does not
    // compile in a function that returns a list. The lambda takes that return. The failure is
    // still recorded, and the null check below then gives the caller an empty list.
    [] { QTRY_VERIFY_WITH_TIMEOUT(EndMessage(), 60000); }();
    ImageCreatedMessageDlg *dialog = EndMessage();
    if (!dialog)
        return {};
    // Both texts are copied before close(), so the result does not depend on how long the dialog
    // lives afterwards.
    const QStringList seen{dialog->TitleTextLabel()->text(), dialog->textEdit->toPlainText().trimmed()};
    dialog->close();
    return seen;
}

// Gives one string for each text block. An empty QTextDocument still holds one empty block, so
// without the early return an empty browser would give a list with one empty string and
// comparisons with an empty list would fail.
QStringList BrowserParagraphs(QTextBrowser *browser)
{
    QStringList out;
    if (browser->document()->isEmpty())
        return out;
    for (QTextBlock b = browser->document()->begin(); b.isValid(); b = b.next())
        out << b.text();
    return out;
}

// Creates the options record anew and fills it with known values, so changes made by an earlier
// test do not carry over. Tests call this first and then override single fields. The DD format
// together with the name "Case" is why the real case looks for Case.001.
void FillRecord()
{
    CreateForensicImagingOptions();
    ForensicImagingOptions &o = CurrentImagingOptions();
    o.OutputFormat = ForensicImageDd;
    o.HashCode = HashSha256;
    o.CaseName = QStringLiteral("Case");
    o.DestinationFolder = QStringLiteral("/tmp/cases");
    o.CaseNumber = QStringLiteral("C-17");
    o.EvidenceNumber = QStringLiteral("E-1");
    o.ExaminerName = QStringLiteral("Examiner");
    o.UniqueDescription = QStringLiteral("a stand-in case");
    o.CaseNotes = QStringLiteral("notes");
}

} // namespace

// One main window serves all tests, so a test has to leave the page idle and put back the globals
// it changes. Qt Test runs the slots in the order of their declaration. exitWithYes stands last
// because it closes the page and the floating panels that the others use.
class TestCaseRun : public QObject
{
    Q_OBJECT

    MainWindowEnvironment *m_env = nullptr;
    MainWindow *m_window = nullptr;
    QTemporaryDir m_work;
    // Empty when the fixture script failed; realCase then skips and shows m_fixtureError as the
    // reason.
    QString m_sources;
    QString m_fixtureError;

    // Builds the window on first use and returns the same one afterwards. It must not be called
    // before initTestCase has created the environment.
    MainWindow *Window()
    {
        if (!m_window) {
            m_window = new MainWindow;
            m_window->move(40, 40);
            m_window->show();
            (void)QTest::qWaitForWindowExposed(m_window);
        }
        return m_window;
    }
    ForensicImagingWdgt *Page() { return Window()->ForensicImagingPage; }

    // Ends the stand-in's case however the test ends and gives the page its
    // own job back.
    auto CaseGuard(StandInCase &job)
    {
        // The order matters. The permit lets run() finish, wait() joins the thread, and the posted
        // events deliver its last signals while the page still has this job. Only then is the job
        // taken away. The lambda holds the job by reference, so declare the guard after the job;
        // it is then destroyed first. A second release or a wait on a finished thread does no
        // harm.
        return qScopeGuard([this, &job] {
            job.release.release();
            job.wait();
            QCoreApplication::sendPostedEvents();
            Page()->UseCaseThread(nullptr);
            Page()->OutcomeSource = [] { return CaseCreator()->Outcome(); };
        });
    }

    // Slides to the page, which starts `job`, and waits until it runs.
    bool StartCase(ThreadForensicCreateCase *job)
    {
        // The job is handed over before the slide because arriving on the page is what starts it.
        // In the other order the page would start its own job.
        Page()->UseCaseThread(job);
        Window()->SlideToForensicImagingPage();
        if (!QTest::qWaitFor([this] { return Window()->CurrentPage == int(PageForensicImaging); }, 10000))
            return false;
        // A finished job counts as started too, since a short one can end between two polls.
        return QTest::qWaitFor([job] { return job->isRunning() || job->isFinished(); }, 10000);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_work.isValid());
        m_env = new MainWindowEnvironment;
        m_sources = m_work.filePath(QStringLiteral("sources"));
        // A failing script does not fail the whole run: the path is cleared and only the test that
        // needs the sources is skipped.
        if (!RunFixtureScript(QStringLiteral("make_case_sources.sh"), {m_sources}, 300000, &m_fixtureError))
            m_sources.clear();
    }
    void cleanupTestCase()
    {
        MainWindowEnvironment::Forget(m_window);
        delete m_env;
    }
    // Qt Test calls this after each data row, also after a failed one. The selected drive is set
    // to null before the test drives are cleared, so the global does not keep pointing at a
    // removed drive. The scale is reset here because startDialog changes it without restoring it.
    void cleanup()
    {
        gApp.ScanRunning = 0;
        gApp.ScanStopRequested = 0;
        gApp.SelectedDrive = nullptr;
        gApp.UiScale = 1.0f;
        while (ImageCreatedMessageDlg *dialog = EndMessage())
            dialog->close();
        ClearTestDrives();
    }

    // Qt Test pairs the functions by name: summary_data fills the table, then summary runs once
    // for each row. The same holds for the other pairs.
    void summary_data();
    void summary();
    void longValuesElided();
    void evidenceLine_data();
    void evidenceLine();
    void browserLines_data();
    void browserLines();
    void caseEnds_data();
    void caseEnds();
    void stop();
    void exitQuestion_data();
    void exitQuestion();
    void realCase_data();
    void realCase();
    void startDialog_data();
    void startDialog();
    void startDialogButtons();
    void exitWithYes();
};

// --- The settings -----------------------------------------------------------------------------------

void TestCaseRun::summary_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("compression");
    QTest::addColumn<int>("split");
    QTest::addColumn<qint64>("fragment");
    QTest::addColumn<int>("hash");
    QTest::addColumn<QStringList>("shown"); // type, compression, fragment, hash, path
    const qint64 mb = 1048576;
    // 1500 * 1048576 bytes are shown as 1500 MB. The path is made of the destination folder, the
    // case name and the extension of the format, so format 0 ends in .E01 and format 1 in .001.
    QTest::newRow("E01 fast fragments") << 0 << 1 << 1 << 1500 * mb << 9
                                        << QStringList{"Encase (.E01)", "Fast", "Fragmented File, 1500 MB",
                                                       "SHA3_384", "/tmp/cases/Case.E01"};
    QTest::newRow("DD single") << 1 << 0 << 0 << qint64(0) << 10
                               << QStringList{"DD (.001)", "None", "Single File", "SHA3_256", "/tmp/cases/Case.001"};
    // Below one megabyte the division leaves 0.
    QTest::newRow("good, small fragment, MD4") << 1 << 5 << 1 << mb - 1 << 1
                                               << QStringList{"DD (.001)", "Good", "Fragmented File, 0 MB", "MD4",
                                                              "/tmp/cases/Case.001"};
    QTest::newRow("best, Keccak_512") << 0 << 9 << 0 << qint64(0) << 15
                                      << QStringList{"Encase (.E01)", "Best", "Single File", "Keccak_512",
                                                     "/tmp/cases/Case.E01"};
    // Each code here is one the page has no text for, and its label has to stay empty rather than
    // show a neighbouring entry. The path is empty as well, since it needs the extension of a
    // known format. Hash 16 is the first code after 15, the highest one with a name in this table.
    QTest::newRow("unknown codes") << 2 << 3 << 2 << mb << 16 << QStringList{"", "", "", "", ""};
    QTest::newRow("hash 0") << 1 << 0 << 0 << qint64(0) << 0
                            << QStringList{"DD (.001)", "None", "Single File", "", "/tmp/cases/Case.001"};
}

// Fills the labels straight from the options record, without starting a case, so neither a job nor
// a drive is needed.
void TestCaseRun::summary()
{
    QFETCH(int, format);
    QFETCH(int, compression);
    QFETCH(int, split);
    QFETCH(qint64, fragment);
    QFETCH(int, hash);
    QFETCH(QStringList, shown);
    FillRecord();
    ForensicImagingOptions &o = CurrentImagingOptions();
    o.OutputFormat = quint8(format);
    o.CompressionLevel = quint8(compression);
    o.SplitMode = quint8(split);
    o.FragmentSizeBytes = fragment;
    o.HashCode = quint8(hash);
    ForensicImagingWdgt *page = Page();
    page->ResetPage();
    page->ShowCaseSummary();
    // The additional parentheses keep the commas inside the braces from being read as separate
    // macro arguments.
    QCOMPARE((QStringList{page->ImageTypeValueLabel->text(), page->CompressionValueLabel->text(),
                          page->FragmentSizeValueLabel->text(), page->HashValueLabel->text(),
                          page->PathValueLabel->text()}),
             shown);
    QCOMPARE(page->CaseNumberValueLabel->text(), QString("C-17"));
    QCOMPARE(page->UDValueLabel->text(), QString("a stand-in case"));
}

void TestCaseRun::longValuesElided()
{
    FillRecord();
    const QString longNumber = QString(200, QLatin1Char('7'));
    CurrentImagingOptions().CaseNumber = longNumber;
    ForensicImagingWdgt *page = Page();
    page->ResetPage();
    page->ShowCaseSummary();
    const QString shown = page->CaseNumberValueLabel->text();
    QVERIFY(shown.endsWith(QChar(0x2026)));
    QVERIFY(shown.size() < longNumber.size());
    // Without its last character, the ellipsis, the shown text has to be the beginning of the full
    // value. This shows that the cut is made at the end and not in the middle.
    QVERIFY(longNumber.startsWith(shown.chopped(1)));
    QCOMPARE(page->CaseNumberValueLabel->toolTip(), longNumber);
    // A short value is shown whole, without a tooltip, also after a long one.
    QCOMPARE(page->EvidenceNumberValueLabel->text(), QString("E-1"));
    QVERIFY(page->EvidenceNumberValueLabel->toolTip().isEmpty());
    // ShowCaseSummary runs again without ResetPage in between, so it has to remove the old tooltip
    // itself.
    CurrentImagingOptions().CaseNumber = QStringLiteral("C-18");
    page->ShowCaseSummary();
    QCOMPARE(page->CaseNumberValueLabel->text(), QString("C-18"));
    QVERIFY(page->CaseNumberValueLabel->toolTip().isEmpty());
}

void TestCaseRun::evidenceLine_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("prefix");
    QTest::newRow("disk") << int(DriveKindFixedDisk) << "Physical Disk: ";
    QTest::newRow("volume") << int(DriveKindVolume) << "Local Disk: ";
    QTest::newRow("removable") << int(DriveKindRemovableDisk) << "Removable Disk: ";
    QTest::newRow("optical") << int(DriveKindOpticalDisc) << "CD: ";
    QTest::newRow("linux volume") << int(DriveKindLinuxVolume) << "Local Disk: ";
    QTest::newRow("mac partition") << int(DriveKindMacPartition) << "Local Disk: ";
    QTest::newRow("apfs volume") << int(DriveKindApfsVolume) << "Local Disk: ";
    QTest::newRow("nas volume") << int(DriveKindNasBtrfsVolume) << "Local Disk: ";
    // Disk images and found partitions get no prefix, so the line begins directly with the name.
    QTest::newRow("disk image") << int(DriveKindDiskImage) << "";
    QTest::newRow("found partition") << int(DriveKindFoundPartition) << "";
}

// The line is put together from two sources: name and sectors come with the call, while the prefix
// and the size text come from the selected drive. Cut to 32 bits, the two sector numbers would
// read 7 and 0, so the comparison would catch a narrowing.
void TestCaseRun::evidenceLine()
{
    QFETCH(int, kind);
    QFETCH(QString, prefix);
    Drive *drive = NewDrive(quint8(kind));
    drive->SetSizeText(QStringLiteral("8.00 GB"));
    AppendTestDrive(drive);
    gApp.SelectedDrive = drive;
    // Sector numbers past 2^32 are shown as sent.
    Page()->OnCreateCaseDisplayLable(QStringLiteral("CASEFAT (/media/x)"), 4294967303LL, 12884901888LL);
    QCOMPARE(Page()->SourceDriveValueLabel->text(),
             prefix + "CASEFAT (/media/x), 8.00 GB, Start Sector: 4294967303, End Sector: 12884901888");
}

void TestCaseRun::browserLines_data()
{
    QTest::addColumn<QStringList>("sent"); // label, value, label, value ...
    QTest::addColumn<QStringList>("paragraphs");
    QTest::newRow("label and value") << QStringList{"Case Number", ": C-17"} << QStringList{"Case Number: C-17"};
    QTest::newRow("empty value") << QStringList{"Case Information: ", ""} << QStringList{"Case Information: "};
    QTest::newRow("empty label") << QStringList{"", ": lost"} << QStringList{};
    // Traced by pairs: "A" and ": 1" give "A: 1"; the pair with the empty label is dropped, value
    // included; "B" with an empty value stays as "B"; the tags of the last pair appear as typed,
    // because the text is not read as HTML.
    QTest::newRow("mixed") << QStringList{"A", ": 1", "", ": x", "B", "", "<b>C</b>", ": <i>2</i>"}
                           << QStringList{"A: 1", "B", "<b>C</b>: <i>2</i>"};
}

void TestCaseRun::browserLines()
{
    QFETCH(QStringList, sent);
    QFETCH(QStringList, paragraphs);
    Page()->ResetPage();
    // Takes two entries per step; the bound i + 1 keeps the value index inside the list.
    for (int i = 0; i + 1 < sent.size(); i += 2)
        Page()->TextWriteInBrowser(sent.at(i), sent.at(i + 1));
    QCOMPARE(BrowserParagraphs(Page()->textBrowser), paragraphs);
}

// --- A case from start to end -------------------------------------------------------------------------

void TestCaseRun::caseEnds_data()
{
    QTest::addColumn<int>("outcome");
    QTest::addColumn<bool>("labService");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QString>("text");
    // The rows go through the three themes.
    QTest::newRow("completed") << int(CaseOutcome::Completed) << true << "Case Created"
                               << "Case created successfully.";
    QTest::newRow("stopped") << int(CaseOutcome::Stopped) << false << "Case Stopped"
                             << "Case creation was stopped. The image holds the sectors read before the stop.";
    QTest::newRow("evidence not opened") << int(CaseOutcome::EvidenceNotOpened) << false << "Case Not Created"
                                         << "The evidence drive could not be opened. Root rights are needed.";
    QTest::newRow("image not created") << int(CaseOutcome::ImageNotCreated) << true << "Case Not Created"
                                       << "The image file could not be created.";
    QTest::newRow("write failed") << int(CaseOutcome::WriteFailed) << false << "Case Not Created"
                                  << "Writing the image failed (disk full or write error).";
    QTest::newRow("compression failed") << int(CaseOutcome::CompressionFailed) << false << "Case Not Created"
                                        << "Compressing the image failed.";
    QTest::newRow("evidence changed") << int(CaseOutcome::EvidenceChanged) << true << "Case Not Created"
                                      << "The disk list changed since the evidence drive was chosen: choose the "
                                         "drive again.";
}

void TestCaseRun::caseEnds()
{
    QFETCH(int, outcome);
    QFETCH(bool, labService);
    QFETCH(QString, heading);
    QFETCH(QString, text);
    // The outcome code picks the theme by its remainder: a code of 4, for example, gives 4 % 3 = 1
    // and so the light theme.
    static const quint8 themes[] = {ThemeDark, ThemeLight, ThemeVibrant};
    gApp.Theme = themes[outcome % 3];
    Window()->ApplyTheme();
    auto darkAgain = qScopeGuard([this] {
        gApp.Theme = ThemeDark;
        Window()->ApplyTheme();
    });
    // The value is checked further down: the lab services button may show after the case only when
    // this key is true.
    m_env->SetProductKeyValue(QStringLiteral("LabService"), labService);
    FillRecord();
    Drive *disk = AddDisk(TestDisk());
    disk->SetSizeText(QStringLiteral("931.51 GB")); // as the evidence list writes it
    gApp.SelectedDrive = disk;
    MainWindow *window = Window();
    ForensicImagingWdgt *page = Page();
    page->OutcomeSource = [outcome] { return CaseOutcome(outcome); };
    StandInCase job;
    job.maximum = 100;
    // Four pairs are sent, but the one without a label is dropped, so three paragraphs are
    // expected at the end.
    job.lines = {{"Case Information: ", ""}, {"", ": dropped"}, {"Case Number", ": C-17"}, {"Total Sectors", ": 7"}};
    QVERIFY(StartCase(&job));
    auto guard = CaseGuard(job);

    // Running: the settings, the evidence and the ring as sent.
    QCOMPARE(page->m_pTitleLabel->text(), QString("Creating Case"));
    QVERIFY(!page->m_pBackButton->isEnabled());
    QVERIFY(!window->AboutAction->isEnabled());
    QCOMPARE(gApp.HomeOptionsEnabled, quint8(0));
    QVERIFY(window->ScanBar->StopButtonOnOther->isVisible());
    QCOMPARE(page->HashValueLabel->text(), QString("SHA256"));
    QTRY_COMPARE(page->SourceDriveValueLabel->text(),
                 QString("Physical Disk: Evidence Disk, 931.51 GB, Start Sector: 4294967303, End Sector: 12884901888"));
    // Half of the maximum 100. Once this value is there, the maximum and the sector text sent
    // before it have arrived too, which is why the next two checks need no waiting.
    QTRY_COMPARE(window->ScanBar->m_pProgressBar->value(), 50.0);
    QCOMPARE(window->ScanBar->m_pProgressBar->maximum(), 100.0);
    QCOMPARE(page->OffsetValueLabel->text(), QString("Reading Sector  4294967303 of  12884901888"));
    QVERIFY(!page->TextBrowserFrame->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(page->AnimationFrameCount(), 10, 5000);
    QTRY_VERIFY(page->m_pAnimationLabel->property("busyFrame").toInt() > 0);
    KeepPicture(window->grab().toImage(), QStringLiteral("case_running"));

    // Closing is ignored, a language change keeps the title; Back does nothing.
    window->close();
    // Gives a wrongly opened exit question time to appear before the check for a modal dialog.
    QTest::qWait(50);
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(window->isVisible());
    // The event makes the page set its texts again. The title depends on the state of the case, so
    // it must not fall back to another one; the same event is sent once more after the end to
    // check the summary title.
    QEvent change(QEvent::LanguageChange);
    QApplication::sendEvent(page, &change);
    QCOMPARE(page->m_pTitleLabel->text(), QString("Creating Case"));
    // Called directly because the Back button is disabled during a case. The slot itself has to
    // refuse too.
    page->OnBackPage();
    QCOMPARE(window->CurrentPage, int(PageForensicImaging));

    job.release.release();
    QCOMPARE(TakeEndMessage(), (QStringList{heading, text}));
    QVERIFY(!job.isRunning());
    QCOMPARE(page->m_pTitleLabel->text(), QString("Case Summary"));
    QCOMPARE(BrowserParagraphs(page->textBrowser),
             (QStringList{"Case Information: ", "Case Number: C-17", "Total Sectors: 7"}));
    QVERIFY(page->TextBrowserFrame->isVisible());
    QVERIFY(!page->frame->isVisible());
    QVERIFY(!page->m_pAnimationLabel->isVisible());
    QVERIFY(!window->ScanBar->isVisible());
    QVERIFY(page->m_pBackButton->isEnabled());
    QVERIFY(window->AboutAction->isEnabled());
    QCOMPARE(window->LabServicesButton->isVisibleTo(window), labService);
    // Still 0 although the case is over: the option menu comes back only when Back leaves the
    // page.
    QCOMPARE(gApp.HomeOptionsEnabled, quint8(0));
    QTRY_COMPARE(page->AnimationFrameCount(), 0);
    QEvent again(QEvent::LanguageChange);
    QApplication::sendEvent(page, &again);
    QCOMPARE(page->m_pTitleLabel->text(), QString("Case Summary"));
    if (outcome == int(CaseOutcome::Completed))
        KeepPicture(window->grab().toImage(), QStringLiteral("case_summary"));

    // A second case on the page starts with empty values and the first picture.
    StandInCase second;
    // The first job has ended by now, so the page can take another one. The page is already
    // showing, so the case is started by direct calls instead of a slide.
    page->UseCaseThread(&second);
    auto secondGuard = CaseGuard(second);
    page->ResetPage();
    page->StartCaseCreation();
    // These checks run before the event loop gets a turn. The second job sends an evidence line
    // and a sector text right at its start, so waiting here would find the labels filled again.
    QVERIFY(BrowserParagraphs(page->textBrowser).isEmpty());
    QCOMPARE(page->m_pTitleLabel->text(), QString("Creating Case"));
    QVERIFY(page->SourceDriveValueLabel->text().isEmpty());
    QVERIFY(page->OffsetValueLabel->text().isEmpty());
    QCOMPARE(page->AnimationIndex(), 0);
    QCOMPARE(page->AnimationFrameCount(), 10);
    QTRY_COMPARE(window->ScanBar->m_pProgressBar->maximum(), 32768.0);
    second.release.release();
    // The texts were compared for the first case already. The call is still needed to wait for the
    // end and to close the message before going back.
    TakeEndMessage();

    // Back returns to the evidence list and the option menu comes back.
    page->OnBackPage();
    QTRY_COMPARE(window->CurrentPage, int(PageForensicDriveList));
    QCOMPARE(gApp.HomeOptionsEnabled, quint8(1));
}

void TestCaseRun::stop()
{
    FillRecord();
    MainWindow *window = Window();
    ForensicImagingWdgt *page = Page();
    page->OutcomeSource = [] { return CaseOutcome::Stopped; };
    StandInCase job;
    QVERIFY(StartCase(&job));
    auto guard = CaseGuard(job);
    QPushButton *stopButton = window->ScanBar->StopButtonOnOther;

    QString seen;
    // The answer has to be prepared before the click, because the question is modal and click()
    // does not return until it has been answered.
    AnswerNextDialog(QStringLiteral("NoButton"), [&seen](QWidget *dialog) { seen = DialogTexts(dialog); });
    stopButton->click();
    QVERIFY2(seen.contains("Abort Case Creation"), qPrintable(seen));
    QVERIFY(seen.contains("Case creation cannot be resumed from the current stage."));
    QVERIFY(seen.contains("Do you wish to abort the process?"));
    QCOMPARE(gApp.ScanStopRequested.load(), quint8(0));

    // The shared button while another page shows: no question here.
    page->hide();
    seen.clear();
    AnswerNextDialog(QStringLiteral("YesButton"), [&seen](QWidget *dialog) { seen = DialogTexts(dialog); });
    stopButton->click();
    // Leaves time for a wrongly shown question to take the waiting Yes. If that happened, the text
    // would be filled and the stop flag raised.
    QTest::qWait(100);
    QVERIFY(seen.isEmpty());
    QCOMPARE(gApp.ScanStopRequested.load(), quint8(0));
    page->show();
    stopButton->click(); // the answer still waiting takes this question
    QCOMPARE(gApp.ScanStopRequested.load(), quint8(1));
    QVERIFY(seen.contains("Abort Case Creation"));

    job.release.release();
    QCOMPARE(TakeEndMessage().value(0), QString("Case Stopped"));
    // The job clears the flag at its end, so a stop does not carry over into the next case.
    QCOMPARE(gApp.ScanStopRequested.load(), quint8(0));
    page->OnBackPage();
    QTRY_COMPARE(window->CurrentPage, int(PageForensicDriveList));
}

void TestCaseRun::exitQuestion_data()
{
    QTest::addColumn<int>("product");
    QTest::addColumn<int>("edition");
    QTest::addColumn<QString>("question");
    QTest::newRow("Salvorix") << int(ProductDataRecovery) << 4 << "Do you want to close Salvorix ?";
    QTest::newRow("forensic") << int(ProductDataRecovery) << 6 << "Do you want to close Corvanta ?";
    QTest::newRow("forensic toolkit") << int(ProductDataRecovery) << 7 << "Do you want to close Tessarch ?";
    QTest::newRow("Lumarine") << int(ProductPhotoRecovery) << 1 << "Do you want to close Lumarine ?";
}

void TestCaseRun::exitQuestion()
{
    QFETCH(int, product);
    QFETCH(int, edition);
    QFETCH(QString, question);
    // Makes sure the window exists before product and edition change, so it is not built with the
    // values of a row.
    Window();
    const quint8 oldProduct = gApp.Product;
    const quint8 oldEdition = gApp.EditionCode;
    gApp.Product = quint8(product);
    gApp.EditionCode = quint8(edition);
    // Captures by value, so the guard keeps the old codes and writes them back even when a check
    // below leaves the function early.
    auto restore = qScopeGuard([=] {
        gApp.Product = oldProduct;
        gApp.EditionCode = oldEdition;
    });
    QString seen;
    AnswerNextDialog(QStringLiteral("NoButton"), [&seen](QWidget *dialog) { seen = DialogTexts(dialog); });
    Page()->ConfirmExit();
    QVERIFY2(seen.contains("Exit"), qPrintable(seen));
    QVERIFY2(seen.contains(question), qPrintable(seen));
    QVERIFY(Window()->isVisible());
}

// --- A real case ----------------------------------------------------------------------------------------

void TestCaseRun::realCase_data()
{
    QTest::addColumn<bool>("evidenceOpens");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QString>("text");
    QTest::newRow("completed") << true << "Case Created" << "Case created successfully.";
    QTest::newRow("evidence not opened") << false << "Case Not Created"
                                         << "The evidence drive could not be opened. Root rights are needed.";
}

void TestCaseRun::realCase()
{
    QFETCH(bool, evidenceOpens);
    QFETCH(QString, heading);
    QFETCH(QString, text);
    if (m_sources.isEmpty())
        QSKIP(qPrintable(m_fixtureError));
    fakes::FakeDiskEnumerator disks;
    // Without this entry the disk is still in the list and can be selected, but there is nothing
    // to open behind it. That is how the second row gets its outcome.
    if (evidenceOpens)
        disks.nodes[0] = m_sources + QStringLiteral("/slice.bin");
    platform::ScopedDisks useDisks(&disks);
    TestDisk evidence;
    evidence.id = 0x80;
    // 1000 sectors of 512 bytes are 512000 bytes, which is the 500.00 KB of the size text.
    evidence.sectors = 1000;
    evidence.sizeText = QStringLiteral("500.00 KB");
    gApp.SelectedDrive = AddDisk(evidence);
    FillRecord();
    // A folder of its own for each row, with the spaces of the row name replaced. The check that
    // no image exists after a failed open would otherwise find the one of the completed row.
    const QString dest = m_work.filePath(QStringLiteral("real_%1").arg(QTest::currentDataTag()).replace(' ', '_'));
    QVERIFY(QDir().mkpath(dest));
    ForensicImagingOptions &o = CurrentImagingOptions();
    o.DestinationFolder = dest;
    o.LastSector = 1000;
    // The page's own job and the writer's outcome.
    Window()->SlideToForensicImagingPage();
    QCOMPARE(TakeEndMessage(), (QStringList{heading, text}));
    ForensicImagingWdgt *page = Page();
    QCOMPARE(page->m_pTitleLabel->text(), QString("Case Summary"));
    // One paragraph per line the job showed with a label, each as the
    // report file holds it, in the file's order.
    QStringList expected;
    // Builds the paragraphs from the writer's own lines: label, then ": " and the value, or the
    // label alone when the value is empty.
    for (const auto &line : CaseCreator()->ReportLines())
        expected << line.first + (line.second.isEmpty() ? QString() : QStringLiteral(": ") + line.second);
    const QStringList paragraphs = BrowserParagraphs(page->textBrowser);
    // Without a minimum, two empty lists would compare equal and the test would pass with nothing
    // shown.
    QVERIFY(paragraphs.size() > 10);
    QCOMPARE(paragraphs, expected);
    QFile report(dest + QStringLiteral("/Case.txt"));
    QVERIFY(report.open(QIODevice::ReadOnly));
    const QByteArray bytes = report.readAll();
    const QStringList fileLines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    // The position only moves forward, so the paragraphs have to appear in the file in the same
    // order, while other lines between them are skipped. Stepping past each match means that a
    // paragraph shown twice needs two lines in the file.
    int at = 0;
    for (const QString &paragraph : paragraphs) {
        while (at < fileLines.size() && fileLines.at(at) != paragraph)
            ++at;
        QVERIFY2(at < fileLines.size(), qPrintable(paragraph));
        ++at;
    }
    QCOMPARE(QFileInfo::exists(dest + QStringLiteral("/Case.001")), evidenceOpens);
    if (evidenceOpens) {
        QFile image(dest + QStringLiteral("/Case.001"));
        QFile source(m_sources + QStringLiteral("/slice.bin"));
        QVERIFY(image.open(QIODevice::ReadOnly) && source.open(QIODevice::ReadOnly));
        // The image is read whole and the source only up to 512000 bytes, so an image that is too
        // long or too short fails as well.
        QCOMPARE(image.readAll(), source.read(1000 * 512));
    }
    page->OnBackPage();
    QTRY_COMPARE(Window()->CurrentPage, int(PageForensicDriveList));
}

// --- The start dialog -------------------------------------------------------------------------------------

void TestCaseRun::startDialog_data()
{
    QTest::addColumn<int>("product");
    QTest::addColumn<int>("edition");
    QTest::addColumn<float>("scale");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("closeX");
    QTest::addColumn<int>("theme");
    // The edition's own name, the one its Exit question names.
    QTest::addColumn<QString>("heading");
    // The sizes are fixed per scale and not simply multiplied: 1110 * 1.25 would be about 1387,
    // yet 1372 is expected. The close button does follow the scale from the right edge: 1110 -
    // 1075 = 35, 1372 - 1328 = 44 and 1635 - 1582 = 53, which is 35 times the scale, rounded.
    QTest::newRow("forensic") << int(ProductDataRecovery) << 6 << 1.0f << QSize(1110, 740) << 1075
                              << int(ThemeDark) << "Corvanta";
    QTest::newRow("toolkit, 1.25") << int(ProductDataRecovery) << 7 << 1.25f << QSize(1372, 924) << 1328
                                   << int(ThemeLight) << "Tessarch";
    QTest::newRow("photo, 1.5") << int(ProductPhotoRecovery) << 6 << 1.5f << QSize(1635, 1110) << 1582
                                << int(ThemeVibrant) << "Corvanta";
}

void TestCaseRun::startDialog()
{
    QFETCH(int, product);
    QFETCH(int, edition);
    QFETCH(float, scale);
    QFETCH(QSize, size);
    QFETCH(int, closeX);
    QFETCH(int, theme);
    QFETCH(QString, heading);
    const quint8 oldProduct = gApp.Product;
    const quint8 oldEdition = gApp.EditionCode;
    auto restore = qScopeGuard([=] {
        gApp.Product = oldProduct;
        gApp.EditionCode = oldEdition;
        gApp.Theme = ThemeDark;
    });
    ApplyEdition(quint8(product), quint8(edition), false);
    gApp.Theme = quint8(theme);
    // Edition, theme and scale are set before the dialog is built, so that its constructor already
    // sees them. The dialog is declared after the guard and is therefore gone before the old
    // values return.
    gApp.UiScale = scale;
    ForensicCasePopUpDlg dialog(Window()->CurrentPage, Window());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.size(), size);
    QCOMPARE(dialog.CloseButton->x(), closeX);
    QCOMPARE(dialog.HeadingLabel->text(), heading);
    QVERIFY(!dialog.isModal());
    QVERIFY(!ShownPicture(dialog.MainImageLabel).isEmpty());
    QVERIFY(!dialog.MainImageLabel->pixmap(Qt::ReturnByValue).isNull());
    // Escape and Enter do nothing; dragging does not move it.
    for (int key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
        QTest::keyClick(&dialog, Qt::Key(key));
        QVERIFY(dialog.isVisible());
    }
    // The drag covers 100 pixels in both directions, enough to show a move if the dialog followed
    // the mouse.
    const QPoint at = dialog.pos();
    QTest::mousePress(&dialog, Qt::LeftButton, {}, QPoint(500, 100));
    QTest::mouseMove(&dialog, QPoint(600, 200));
    QTest::mouseRelease(&dialog, Qt::LeftButton, {}, QPoint(600, 200));
    QCOMPARE(dialog.pos(), at);
    KeepPicture(dialog.grab().toImage(), QStringLiteral("case_start_%1").arg(QTest::currentDataTag()));
    dialog.CloseButton->click();
    QVERIFY(!dialog.isVisible());
}

void TestCaseRun::startDialogButtons()
{
    MainWindow *window = Window();
    // QPointer turns null when the object is deleted, so the later check can tell a hidden dialog
    // from a destroyed one.
    QPointer<ForensicCasePopUpDlg> dialog = new ForensicCasePopUpDlg(window->CurrentPage, window);
    dialog->show();
    dialog->CreateCaseButton->click();
    QVERIFY(!dialog->isVisible());
    QTRY_COMPARE(window->CurrentPage, int(PageForensicDriveList));
    dialog->show();
    // The list page becomes current before its slide has ended; the wait keeps the next button
    // from starting a slide during the first.
    QTest::qWait(600); // the slide in ends
    dialog->LoadCaseButton->click();
    QVERIFY(!dialog->isVisible());
    QTRY_COMPARE(window->CurrentPage, int(PageForensicLoadImage));
    // Hidden, not gone: it stays a child of the main window.
    QVERIFY(dialog);
    // Deleted by hand, since its parent, the shared window, would otherwise keep it for the
    // following tests.
    delete dialog;
}

// Yes to "Exit" closes the page and the floating panels and ends the
// program (the window goes with the test).
void TestCaseRun::exitWithYes()
{
    MainWindow *window = Window();
    window->SlideToForensicImagingPage();
    QTRY_COMPARE(window->CurrentPage, int(PageForensicImaging));
    QTRY_VERIFY(!Page()->CaseRunning());
    TakeEndMessage();
    QVERIFY(Page()->isVisible());
    // With an empty list the loop below would check nothing and still pass.
    QVERIFY(!gApp.TopWindowList.isEmpty());
    AnswerNextDialog(QStringLiteral("YesButton"));
    Page()->ConfirmExit();
    QVERIFY(!Page()->isVisible());
    // An entry whose panel no longer exists counts as closed.
    for (const auto &panel : gApp.TopWindowList)
        QVERIFY(!panel.first || !panel.first->isVisible());
    MainWindowEnvironment::Forget(m_window);
}

// Supplies main() with a QApplication, which the widgets need. The moc include below is required
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestCaseRun)
#include "tst_case_run.moc"
