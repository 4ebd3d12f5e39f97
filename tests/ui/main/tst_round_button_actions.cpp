// The scan bar's round-button actions: for every mode, which page checks
// run, which option-menu step follows, the image-file flag, and where the
// action ends (a false check, no drive, a kind the mode does not take, a
// page that is not there). Recorders stand in for the pages and the menu;
// two cases run on the real main window.
#include "MainTestSupport.h"
#include "ModalAnswer.h"

#include "disk/DriveRecords.h"
#include "ui/kit/KitButtons.h"
#include "ui/main/CustomScanWidget.h"
#include "ui/main/CustomZozozudiOptionWidget.h"
#include "ui/main/ScanBarActions.h"
#include "ui/results/ScanResultPageWdgt.h"

#include <QTextEdit>

#include <memory>

namespace {

// Every step and check below logs "<page>.<name>"; a check answers false
// when its "<page>.<name>" is listed in `falses`.
class Recorder : public QWidget,
                 public ScanBarMenuSteps,
                 public ScanBarRecoverPage,
                 public ScanSelectionCheck,
                 public SourceChoiceCheck,
                 public VolumeScanChecks,
                 public ImageFileChecks,
                 public ResumeScanStep,
                 public VirtualMachineMount,
                 public ForensicImageChecks,
                 public HashFileChoice,
                 public HashResultSteps,
                 public ForensicVolumeChoice,
                 public EvidenceChoiceCheck,
                 public ImageOptionsCheck,
                 public CaseFormCheck
{
    Q_OBJECT
public:
    // The log and the list of false answers are held by pointer, not copied, so one log keeps the
    // calls of several recorders in their true order. Both lists have to outlive the recorder;
    // here they are members of the test class.
    Recorder(const QString &name, QStringList *log, const QStringList *falses)
        : m_name(name), m_log(log), m_falses(falses)
    {
        setObjectName(name);
    }

// The override's own name becomes the logged text, so a row's calls and falses entries must spell
// the method exactly. CHECK(HasImages) on the page "fromImage" logs "fromImage.HasImages" and
// returns what Answer finds for that text.
#define CHECK(n) \
    bool n() override { return Answer(QStringLiteral(#n)); }
// The same as CHECK for methods the interfaces declare const. Without the const the function would
// not override them, and the override keyword would make that a compile error.
#define CONST_CHECK(n) \
    bool n() const override { return Answer(QStringLiteral(#n)); }
// A step has no answer to give, so listing its name in falses has no effect; it just leaves its
// entry in the log.
#define STEP(n) \
    void n() override { Log(QStringLiteral(#n)); }
    // One class takes on the checks and steps of all the interfaces, so the same type can stand
    // for the menu and for each page. Which page a call reached is told by the prefix in the log,
    // not by the type.
    CHECK(ValidateSelectionForScan)
    CHECK(CheckEncryptedVolume)
    CHECK(IsSourceSelected)
    CHECK(IsPartitionSelected)
    CHECK(CheckDiskKindForScan)
    CHECK(HasImages)
    CHECK(CheckImageValid)
    CONST_CHECK(HasHashResults)
    CHECK(CheckVolumeSelected)
    CONST_CHECK(IsLostPartitionScanChosen)
    CONST_CHECK(IsRawScanChosen)
    CHECK(CheckEvidenceSelected)
    CHECK(ValidateOptions)
    CHECK(ValidateForm)
    CHECK(MountSelectedImage)
    STEP(AnalyzeSelectedImage)
    STEP(SaveHashResults)
    STEP(OnContinue)
    STEP(OnRecover)
    STEP(OnRecoverFromClicked)
    STEP(OnResultPageShow)
    STEP(GoImageCreationPage)
    STEP(GoLostVolumeScan)
    STEP(GoScanResult)
    STEP(GoImageFileVolumeScan)
    STEP(GoCreatedImageVolumeScan)
    STEP(GoVirtualMachineDrive)
    STEP(GoVirtualDriveVolumeScan)
    STEP(GoRAIDVolumeScan)
    STEP(GoForensicHashResult)
    STEP(GoForensicDiskImagePage)
    STEP(GoForensicImageVolumeScan)
    STEP(GoScanResultForForensicImage)
    STEP(GoForensicImageOptions)
    STEP(GoForensicForm)
    STEP(GoForensicImaging)
    STEP(BackToForensicLoadImage)
#undef CHECK
#undef CONST_CHECK
#undef STEP

    // An empty list when "<page>.GetFilePaths" is listed as false.
    QStringList GetFilePaths() const override
    {
        // The call is logged in both cases. One made-up path is enough for a list that is not
        // empty; nothing here opens the file.
        return Answer(QStringLiteral("GetFilePaths")) ? QStringList{QStringLiteral("/evidence/a.bin")} : QStringList();
    }

private:
    // Const, so that the const checks can call it: the list is changed through the pointer and the
    // recorder itself stays as it was.
    void Log(const QString &name) const { m_log->append(m_name + QLatin1Char('.') + name); }
    bool Answer(const QString &name) const
    {
        // Logged before the answer is looked up, so a refused check still shows in the log. That
        // is why the row "3 no source" expects createImage.IsSourceSelected in its calls although
        // that check answers false.
        Log(name);
        return !m_falses->contains(m_name + QLatin1Char('.') + name);
    }

    QString m_name;
    // Not owned. It points to the test's m_log, which init() empties before each run.
    QStringList *m_log;
    // Not owned, and read at the moment of each call, so a change to the test's list takes effect
    // on recorders that already exist.
    const QStringList *m_falses;
};

using DrivePtr = std::unique_ptr<Drive, void (*)(Drive *)>;

// A drive of `kind` (none for -1): a BitLocker volume, or a disk with the
// opened virtual-machine mark.
DrivePtr MakeDrive(int kind, bool bitLocker, bool vmDisk)
{
    // The deleter is FreeDrive, to match NewDrive. A negative kind gives an empty pointer, for
    // which unique_ptr does not call the deleter, so the caller can pass get() on as "no drive
    // selected".
    DrivePtr drive(kind < 0 ? nullptr : NewDrive(quint8(kind)), FreeDrive);
    // The mark is written just for kinds that have a volume record; for other kinds the bitLocker
    // argument has no effect. The rows use it with kinds 10 and 1.
    if (drive && drive->Volume())
        drive->Volume()->BitLocker = bitLocker ? 1 : 0;
    // Written both ways, so the row "13 plain disk: nothing" has a mark of 0 and "13
    // virtual-machine disk" has 11, on the same drive kind 0.
    if (drive && drive->Disk())
        drive->Disk()->VirtualDiskMark = vmDisk ? 11 : 0;
    return drive;
}

// The texts of the message dialogs answered while `run` ran.
QStringList MessagesDuring(const std::function<void()> &run)
{
    // Shared with the handlers, so each of them adds to the one list that is returned at the end.
    auto told = std::make_shared<QStringList>();
    // Declared before it is assigned because the handler has to name it in order to arm itself
    // again. The handlers hold a reference to this local, so none of them may still be pending
    // when the function returns.
    std::function<void()> arm;
    arm = [told, &arm] {
        AnswerNextModal([told, &arm](QWidget *dialog) {
            // Label and text-edit contents are run together without separators, so callers look
            // for a phrase with contains() and do not compare the whole text.
            QString text;
            for (QTextEdit *edit : dialog->findChildren<QTextEdit *>())
                text += edit->toPlainText();
            for (QLabel *label : dialog->findChildren<QLabel *>())
                text += label->text();
            told->append(text);
            // Ends the dialog's modal loop with result 0, which is QDialog::Rejected, so the code
            // that opened it can go on.
            qobject_cast<QDialog *>(dialog)->done(0);
            // Arms again for a further dialog, so a second message during the same run is also
            // answered and counted. Otherwise it would stay open and block the test.
            arm();
        });
    };
    // Must come before run(): a modal dialog does not return to its caller until it is closed, so
    // there would be no later chance to arm.
    arm();
    run();
    // Gives events queued by the run their turn while a handler is still armed, so a message that
    // opens late is counted as well.
    QCoreApplication::processEvents();
    // The last arming has met no dialog. It has to be dropped here, since it refers to the local
    // arm, which ends with this function.
    CancelPendingAnswers();
    return *told;
}

const QString kNotAvailable = QStringLiteral("This function is not available yet.");

} // namespace

// Each test points the scan bar at recorders through SetScanBarTargetSource, clicks, and compares
// the shared log with the calls it expects; mainWindowRoads leaves the recorders out. The state in
// gApp is global, so init() and cleanup() put it back around each run.
class TestRoundButtonActions : public QObject
{
    Q_OBJECT

private slots:
    // Made once for the whole class. With no cleanupTestCase() it lives until the test object
    // itself is destroyed.
    void initTestCase() { m_env = std::make_unique<MainWindowEnvironment>(); }
    void init();
    void cleanup();
    void actions_data();
    void actions();
    void slideInProgress();
    void raidNextOpensBuilder();
    void mainWindowRoads();

private:
    // Recorders for every page (those named in `bare` are not there) and
    // the menu; the ones named in `shown` are visible.
    void UseRecorders(const QStringList &shown, const QStringList &bare);

    // Declared first, so it is destroyed last, after the bar and the recorders.
    std::unique_ptr<MainWindowEnvironment> m_env;
    std::unique_ptr<CustomScanWidget> m_bar;
    // Owns the recorders. The scan bar's targets hold plain pointers to them, so the target source
    // must be cleared before this vector is.
    std::vector<std::unique_ptr<Recorder>> m_pages;
    QStringList m_log;
    QStringList m_falses;
};

// Qt Test calls this before each test function and before each data row, so every row starts with
// a new bar, an empty log and no refused checks.
void TestRoundButtonActions::init()
{
    m_bar = std::make_unique<CustomScanWidget>();
    m_log.clear();
    m_falses.clear();
    gApp.ImageFileMode = 7; // neither value the actions set
    gApp.ScanPaused = 0;
    gApp.PageTransitionBusy = false;
}

void TestRoundButtonActions::cleanup()
{
    // First of all, because the installed source hands out plain pointers to the recorders that
    // are freed two lines below. This also lets mainWindowRoads run without them. Cleanup runs
    // after a failed check too, so the reset does not depend on the test reaching its end.
    SetScanBarTargetSource(nullptr);
    m_bar.reset();
    m_pages.clear();
    // The drive belonged to a local of the test function and is gone by now; this clears the
    // pointer left in gApp before other code can read it.
    gApp.SelectedDrive = nullptr;
    gApp.ScanPaused = 0;
    gApp.PageTransitionBusy = false;
    gApp.ImageFileMode = 0;
    CancelPendingAnswers();
}

void TestRoundButtonActions::UseRecorders(const QStringList &shown, const QStringList &bare)
{
    auto make = [this, &shown, &bare](const char *name) -> Recorder * {
        // A null target stands for a page that is not there. The row "5 shell check: not available
        // once" uses it for lostSearch and expects an empty log and one message.
        if (bare.contains(QLatin1String(name)))
            return nullptr;
        auto page = std::make_unique<Recorder>(QLatin1String(name), &m_log, &m_falses);
        // The recorders have no parent, so show() alone makes one visible and the rest stay
        // hidden. This matters to actions that ask a page just while it is shown: with lostScan
        // hidden, "6 page hidden: no page checks" expects menu.GoScanResult alone.
        if (shown.contains(QLatin1String(name)))
            page->show();
        m_pages.push_back(std::move(page));
        // Read from the vector because page is empty after the move. The pointer stays good when
        // the vector grows, since only the unique_ptr is moved and not the recorder.
        return m_pages.back().get();
    };
    ScanBarTargets t;
    t.menu = make("menu");
    t.recoverFrom = make("recoverFrom");
    t.createImage = make("createImage");
    t.lostSearch = make("lostSearch");
    t.lostScan = make("lostScan");
    t.fromImage = make("fromImage");
    t.resume = make("resume");
    t.imageCreation = make("imageCreation");
    t.virtualMachine = make("virtualMachine");
    t.virtualDrive = make("virtualDrive");
    t.forensicLoad = make("forensicLoad");
    t.hashCalc = make("hashCalc");
    t.hashResult = make("hashResult");
    t.forensicDiskImage = make("forensicDiskImage");
    t.forensicDriveList = make("forensicDriveList");
    t.forensicImageOptions = make("forensicImageOptions");
    t.forensicForm = make("forensicForm");
    t.resultPage = make("resultPage");
    // The targets are captured by value because t is a local. The pointers inside the copy remain
    // valid until cleanup() clears m_pages.
    SetScanBarTargetSource([t] { return t; });
}

// Each row gives the click, the state it meets and the exact calls expected. A name in falses
// normally marks where the road ends: "20 no images" refuses forensicLoad.HasImages, so neither
// CheckImageValid nor AnalyzeSelectedImage follows. In mode 25 a false answer may instead lead on
// to the next question, as in "25 raw", where the refused lost-partition choice is followed by
// IsRawScanChosen.
void TestRoundButtonActions::actions_data()
{
    // The id is passed to SetItemClicked and barMode to SetMode. They agree in most rows; the mode
    // 29 and 30 rows pass id 0, so there the bar's own mode has to pick the action.
    QTest::addColumn<uint>("id");
    QTest::addColumn<int>("barMode");
    QTest::addColumn<int>("kind"); // -1: no selected drive
    QTest::addColumn<QString>("drive"); // "bitlocker", "vm" or empty
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("falses");
    QTest::addColumn<QStringList>("bare");
    // In the order of the calls, each written "<page>.<name>" as the recorder logs it.
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<int>("imageMode"); // 7: left alone
    // The number of "not available" messages expected. With 0, no message dialog at all may appear
    // during the click.
    QTest::addColumn<int>("notAvailable");

    // A named QStringList, because the type streamed into a row has to match the type of its
    // column.
    const QStringList none;
    const QStringList lostScan{QStringLiteral("lostScan")};
    // Returns a pointer because a lambda with a deduced return type would return the row by value,
    // and QTestData cannot be copied. The rows therefore start with *row(...).
    auto row = [](const char *name) { return &QTest::newRow(name); };
    auto L = [](std::initializer_list<const char *> items) {
        QStringList list;
        for (const char *item : items)
            list << QLatin1String(item);
        return list;
    };

    *row("1 next") << 1u << 1 << -1 << "" << none << none << none << L({"menu.OnRecoverFromClicked"}) << 7 << 0;
    *row("2 scan") << 2u << 2 << 1 << "" << none << none << none
                   << L({"recoverFrom.ValidateSelectionForScan", "menu.OnResultPageShow"}) << 7 << 0;
    *row("2 refused source: the page's message only") << 2u << 2 << -1 << "" << none
                                                       << L({"recoverFrom.ValidateSelectionForScan"}) << none
                                                       << L({"recoverFrom.ValidateSelectionForScan"}) << 7 << 0;
    *row("3 create") << 3u << 3 << -1 << "" << none << none << none
                     << L({"createImage.IsSourceSelected", "menu.GoImageCreationPage"}) << 7 << 0;
    *row("3 no source") << 3u << 3 << -1 << "" << none << L({"createImage.IsSourceSelected"}) << none
                        << L({"createImage.IsSourceSelected"}) << 7 << 0;
    *row("4 recover on the shown page") << 4u << 4 << 1 << "" << L({"resultPage"}) << none << none
                                        << L({"resultPage.OnRecover"}) << 7 << 0;
    *row("4 no page shown") << 4u << 4 << 1 << "" << none << none << none << none << 7 << 0;
    *row("5 search") << 5u << 5 << -1 << "" << none << none << none
                     << L({"lostSearch.IsSourceSelected", "menu.GoLostVolumeScan"}) << 7 << 0;
    *row("5 shell check: not available once") << 5u << 5 << -1 << "" << none << none << L({"lostSearch"}) << none
                                              << 7 << 1;
    *row("6 partition") << 6u << 6 << 2 << "" << lostScan << none << none
                        << L({"lostScan.IsPartitionSelected", "lostScan.CheckDiskKindForScan", "menu.GoScanResult"})
                        << 7 << 0;
    *row("11 empty partition list: silent") << 11u << 11 << 2 << "" << lostScan
                                             << L({"lostScan.IsPartitionSelected"}) << none
                                             << L({"lostScan.IsPartitionSelected"}) << 7 << 0;
    *row("11 no drive after the partition check") << 11u << 11 << -1 << "" << lostScan << none << none
                                                   << L({"lostScan.IsPartitionSelected"}) << 7 << 0;
    *row("6 page hidden: no page checks") << 6u << 6 << 1 << "" << none << none << none << L({"menu.GoScanResult"})
                                          << 7 << 0;
    *row("7 disk image") << 7u << 7 << 6 << "" << L({"fromImage"}) << none << none
                         << L({"fromImage.HasImages", "menu.GoImageFileVolumeScan"}) << 1 << 0;
    *row("7 removable disk image") << 7u << 7 << 9 << "" << none << none << none
                                   << L({"menu.GoImageFileVolumeScan"}) << 1 << 0;
    *row("7 no images: silent") << 7u << 7 << 6 << "" << L({"fromImage"}) << L({"fromImage.HasImages"}) << none
                                << L({"fromImage.HasImages"}) << 7 << 0;
    *row("7 volume image") << 7u << 7 << 7 << "" << none << none << none << L({"menu.GoScanResult"}) << 1 << 0;
    *row("7 BitLocker volume unlocked") << 7u << 7 << 10 << "bitlocker" << none << none << none
                                        << L({"fromImage.CheckEncryptedVolume", "menu.GoScanResult"}) << 1 << 0;
    *row("7 BitLocker credentials cancelled") << 7u << 7 << 10 << "bitlocker" << none
                                              << L({"fromImage.CheckEncryptedVolume"}) << none
                                              << L({"fromImage.CheckEncryptedVolume"}) << 7 << 0;
    *row("7 fixed disk: nothing") << 7u << 7 << 0 << "" << none << none << none << none << 7 << 0;
    *row("7 on the volume-scan page, empty list") << 7u << 7 << 10 << "" << lostScan
                                                  << L({"lostScan.IsPartitionSelected"}) << none
                                                  << L({"lostScan.IsPartitionSelected"}) << 7 << 0;
    *row("8 resume") << 8u << 8 << -1 << "" << none << none << none << L({"resume.OnContinue"}) << 7 << 0;
    *row("8 volume on the volume-scan page") << 8u << 8 << 2 << "" << lostScan << none << none
                                             << L({"lostScan.IsPartitionSelected", "menu.GoScanResult"}) << 7 << 0;
    *row("8 disk on the volume-scan page: nothing") << 8u << 8 << 0 << "" << lostScan << none << none
                                                    << L({"lostScan.IsPartitionSelected"}) << 7 << 0;
    *row("8 empty partition list: silent") << 8u << 8 << 2 << "" << lostScan
                                           << L({"lostScan.IsPartitionSelected"}) << none
                                           << L({"lostScan.IsPartitionSelected"}) << 7 << 0;
    *row("10 disk image: volume search") << 10u << 10 << 6 << "" << none << none << none
                                         << L({"menu.GoCreatedImageVolumeScan"}) << 1 << 0;
    *row("10 volume image: result page") << 10u << 10 << 7 << "" << none << none << none
                                         << L({"menu.GoScanResult"}) << 1 << 0;
    *row("10 BitLocker credentials cancelled") << 10u << 10 << 1 << "bitlocker" << none
                                               << L({"imageCreation.CheckEncryptedVolume"}) << none
                                               << L({"imageCreation.CheckEncryptedVolume"}) << 7 << 0;
    *row("10 no drive") << 10u << 10 << -1 << "" << none << none << none << none << 7 << 0;
    *row("12 mount") << 12u << 12 << -1 << "" << none << none << none
                     << L({"virtualMachine.MountSelectedImage", "menu.GoVirtualMachineDrive"}) << 0 << 0;
    *row("12 mount refused") << 12u << 12 << -1 << "" << none << L({"virtualMachine.MountSelectedImage"}) << none
                             << L({"virtualMachine.MountSelectedImage"}) << 7 << 0;
    *row("13 virtual-machine disk") << 13u << 13 << 0 << "vm" << none << none << none
                                    << L({"virtualDrive.IsPartitionSelected", "menu.GoVirtualDriveVolumeScan"}) << 7
                                    << 0;
    *row("13 plain disk: nothing") << 13u << 13 << 0 << "" << none << none << none
                                   << L({"virtualDrive.IsPartitionSelected"}) << 7 << 0;
    *row("13 volume") << 13u << 13 << 24 << "" << none << none << none
                      << L({"virtualDrive.IsPartitionSelected", "menu.GoScanResult"}) << 7 << 0;
    *row("13 empty partition list: silent") << 13u << 13 << 2 << "" << lostScan
                                            << L({"lostScan.IsPartitionSelected"}) << none
                                            << L({"lostScan.IsPartitionSelected"}) << 7 << 0;
    *row("19 virtual RAID disk") << 19u << 19 << 16 << "" << none << none << none << L({"menu.GoRAIDVolumeScan"})
                                 << 7 << 0;
    *row("19 RAID volume") << 19u << 19 << 17 << "" << none << none << none << L({"menu.GoScanResult"}) << 7 << 0;
    *row("19 reserved partition kind") << 19u << 19 << 18 << "" << none << none << none << L({"menu.GoScanResult"})
                                       << 7 << 0;
    *row("19 empty partition list: silent") << 19u << 19 << 17 << "" << lostScan
                                            << L({"lostScan.IsPartitionSelected"}) << none
                                            << L({"lostScan.IsPartitionSelected"}) << 7 << 0;
    *row("20 analyse") << 20u << 20 << -1 << "" << L({"forensicLoad"}) << none << none
                       << L({"forensicLoad.HasImages", "forensicLoad.CheckImageValid",
                             "forensicLoad.AnalyzeSelectedImage"})
                       << 7 << 0;
    *row("20 no images") << 20u << 20 << -1 << "" << L({"forensicLoad"}) << L({"forensicLoad.HasImages"}) << none
                         << L({"forensicLoad.HasImages"}) << 7 << 0;
    *row("22 hash") << 22u << 22 << -1 << "" << none << none << none
                    << L({"hashCalc.GetFilePaths", "menu.GoForensicHashResult"}) << 7 << 0;
    *row("22 no files") << 22u << 22 << -1 << "" << none << L({"hashCalc.GetFilePaths"}) << none
                        << L({"hashCalc.GetFilePaths"}) << 7 << 0;
    *row("23 save") << 23u << 23 << -1 << "" << none << none << none
                    << L({"hashResult.HasHashResults", "hashResult.SaveHashResults"}) << 7 << 0;
    *row("23 no results") << 23u << 23 << -1 << "" << none << L({"hashResult.HasHashResults"}) << none
                          << L({"hashResult.HasHashResults"}) << 7 << 0;
    *row("25 lost partitions") << 25u << 25 << 6 << "" << none << none << none
                               << L({"forensicDiskImage.CheckVolumeSelected", "forensicDiskImage.IsLostPartitionScanChosen",
                                     "menu.GoForensicImageVolumeScan"})
                               << 7 << 0;
    *row("25 raw") << 25u << 25 << 6 << "" << none << L({"forensicDiskImage.IsLostPartitionScanChosen"}) << none
                   << L({"forensicDiskImage.CheckVolumeSelected", "forensicDiskImage.IsLostPartitionScanChosen",
                         "forensicDiskImage.IsRawScanChosen", "menu.GoScanResultForForensicImage"})
                   << 7 << 0;
    *row("25 neither choice") << 25u << 25 << 6 << ""
                              << none
                              << L({"forensicDiskImage.IsLostPartitionScanChosen", "forensicDiskImage.IsRawScanChosen"})
                              << none
                              << L({"forensicDiskImage.CheckVolumeSelected", "forensicDiskImage.IsLostPartitionScanChosen",
                                    "forensicDiskImage.IsRawScanChosen"})
                              << 7 << 0;
    *row("25 image volume") << 25u << 25 << 10 << "" << none << none << none
                            << L({"forensicDiskImage.CheckVolumeSelected", "menu.GoScanResultForForensicImage"}) << 7
                            << 0;
    *row("25 removable disk image: nothing") << 25u << 25 << 9 << "" << none << none << none
                                             << L({"forensicDiskImage.CheckVolumeSelected"}) << 7 << 0;
    *row("26 volume") << 26u << 26 << 27 << "" << none << none << none << L({"menu.GoScanResult"}) << 7 << 0;
    *row("26 RAID volume: nothing") << 26u << 26 << 17 << "" << none << none << none << none << 7 << 0;
    *row("26 reserved kind 18: nothing") << 26u << 26 << 18 << "" << none << none << none << none << 7 << 0;
    *row("26 reserved kind 19: nothing") << 26u << 26 << 19 << "" << none << none << none << none << 7 << 0;
    *row("26 empty partition list: silent") << 26u << 26 << 1 << "" << lostScan
                                            << L({"lostScan.IsPartitionSelected"}) << none
                                            << L({"lostScan.IsPartitionSelected"}) << 7 << 0;
    *row("28 evidence") << 28u << 28 << -1 << "" << none << none << none
                        << L({"forensicDriveList.CheckEvidenceSelected", "menu.GoForensicImageOptions"}) << 7 << 0;
    *row("mode 29 by the bar") << 0u << 29 << -1 << "" << none << none << none
                               << L({"forensicImageOptions.ValidateOptions", "menu.GoForensicForm"}) << 7 << 0;
    *row("mode 30 refused form") << 0u << 30 << -1 << "" << none << L({"forensicForm.ValidateForm"}) << none
                                 << L({"forensicForm.ValidateForm"}) << 7 << 0;
    *row("mode 30 by the bar") << 0u << 30 << -1 << "" << none << none << none
                               << L({"forensicForm.ValidateForm", "menu.GoForensicImaging"}) << 7 << 0;
    // A volume of kind 1 is selected in these rows, so the empty log cannot be put down to a
    // missing drive. The temporary name is good enough, as newRow() keeps its own copy.
    for (uint id : {21u, 32u, 33u})
        *row(qPrintable(QStringLiteral("%1 nothing").arg(id))) << id << int(id) << 1 << "" << none << none << none
                                                               << none << 7 << 0;
}

void TestRoundButtonActions::actions()
{
    QFETCH(uint, id);
    QFETCH(int, barMode);
    QFETCH(int, kind);
    QFETCH(QString, drive);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, falses);
    QFETCH(QStringList, bare);
    QFETCH(QStringList, calls);
    QFETCH(int, imageMode);
    QFETCH(int, notAvailable);

    m_falses = falses;
    UseRecorders(shown, bare);
    // Kept in a local for the whole function: gApp stores a plain pointer, and the drive must
    // still exist while the action runs.
    const DrivePtr selected = MakeDrive(kind, drive == QLatin1String("bitlocker"), drive == QLatin1String("vm"));
    gApp.SelectedDrive = selected.get();
    // Set before the click, because a click with id 0 is resolved by the bar's mode.
    m_bar->SetMode(barMode);
    gApp.DialogParent = nullptr;

    // The click runs inside MessagesDuring, so a message it opens is closed and its text collected
    // instead of holding up the test.
    const QStringList told = MessagesDuring([&] { m_bar->SetItemClicked(id); });
    // Compares the whole list: an extra call, a missing one or a changed order fails the row.
    QCOMPARE(m_log, calls);
    QCOMPARE(int(gApp.ImageFileMode), imageMode);
    // The recorders open no dialogs, so a message counted here comes from the action itself. For
    // "2 refused source: the page's message only" the count is 0, which shows that the bar adds no
    // message of its own.
    QCOMPARE(told.size(), notAvailable);
    for (const QString &text : told)
        QVERIFY2(text.contains(kNotAvailable), qPrintable(text));
}

// Next on the RAID page runs the RAID build dialog modally, without a
// parent; the image-file flag is cleared first.
void TestRoundButtonActions::raidNextOpensBuilder()
{
    UseRecorders({}, {});
    // Set to 1 so that the 0 checked at the end has to come from the click.
    gApp.ImageFileMode = 1;
    m_bar->SetMode(18);
    QString seen;
    bool parentless = false;
    // Armed before the click, which does not return until the dialog is closed. The handler just
    // notes what it saw; a failing QVERIFY inside it would leave the lambda and not the test
    // function.
    AnswerNextModal([&](QWidget *modal) {
        seen = modal->objectName();
        parentless = !modal->parent();
        // Whichever way is taken, the dialog has to close, or the click below would not return.
        if (auto *close = modal->findChild<QPushButton *>(QStringLiteral("CloseButton")))
            close->click();
        else
            modal->close();
    });
    m_bar->SetItemClicked(18);
    // If no dialog opened, seen is still empty and this comparison fails.
    QCOMPARE(seen, QStringLiteral("RAIDBuildDlg"));
    QVERIFY(parentless);
    QCOMPARE(int(gApp.ImageFileMode), 0);
    // The builder is opened without a call to the menu or to a page.
    QVERIFY(m_log.isEmpty());
}

// A click while a page slides is dropped; the same click afterwards runs,
// and a Mount click while a scan is paused is dropped too.
void TestRoundButtonActions::slideInProgress()
{
    UseRecorders({}, {});
    // The same drive kind as in the row "2 scan", so the later click has a full road to run.
    const DrivePtr volume = MakeDrive(1, false, false);
    gApp.SelectedDrive = volume.get();
    m_bar->SetMode(2);
    gApp.PageTransitionBusy = true;
    m_bar->m_pActionButton->SetItemId(2);
    m_bar->m_pActionButton->click();
    QVERIFY(m_log.isEmpty());
    gApp.PageTransitionBusy = false;
    // Only the busy flag has changed since the first click. The calls logged now show that the
    // flag, and not a missing target or drive, stopped it.
    m_bar->m_pActionButton->click();
    QCOMPARE(m_log, (QStringList{QStringLiteral("recoverFrom.ValidateSelectionForScan"),
                                 QStringLiteral("menu.OnResultPageShow")}));

    // Emptied so that the next check sees the Mount click alone.
    m_log.clear();
    gApp.ScanPaused = 1;
    m_bar->SetItemClicked(12);
    QVERIFY(m_log.isEmpty());
    // The row "12 mount" ends with 0 here. The untouched 7 shows that the click was dropped before
    // the flag was changed.
    QCOMPARE(int(gApp.ImageFileMode), 7);
}

// Without recorders the main window's own menu and pages answer: Next on
// What To Recover goes to Recover From, Recover on a shown result page
// runs the page's saving command (which asks for marked files), and Search
// on the lost-partition source page asks for a disk when none is chosen.
void TestRoundButtonActions::mainWindowRoads()
{
    auto *window = new MainWindow;
    window->move(40, 40);
    window->show();
    window->OptionMenu->show();
    // Both are set to the same page, so the window starts at rest on What To Recover and the
    // change of TargetPage below is due to the click.
    window->TargetPage = window->CurrentPage = PageWhatToRecover;

    window->ScanBar->SetItemClicked(1);
    QCOMPARE(window->TargetPage, int(PageRecoverFrom));
    // TargetPage changes at once but the slide takes time. Clicks during a slide are dropped, so
    // the next steps have to wait for its end.
    QTRY_VERIFY(!gApp.PageTransitionBusy);

    const DrivePtr raid = MakeDrive(16, false, false);
    gApp.SelectedDrive = raid.get();
    // Brings up the real result page for the selected drive, since Recover needs a result page
    // that is shown, as the two rows for mode 4 set out.
    window->OptionMenu->GoScanResult();
    QVERIFY(gApp.ScanResultPage && gApp.ScanResultPage->isVisible());
    // A value other than 0, so that the 0 checked below proves the page's command ran.
    gApp.ScanResultPage->RecoverOrigin = 2;
    QStringList told = MessagesDuring([&] { window->ScanBar->SetItemClicked(4); });
    QCOMPARE(gApp.ScanResultPage->RecoverOrigin, quint8(0));
    QCOMPARE(told.size(), 1);
    QVERIFY2(told.first().contains(QLatin1String("No files selected.")), qPrintable(told.first()));

    // Search reaches the lost-partition source page's check, which asks
    // for a disk while none is chosen.
    gApp.SelectedDrive = nullptr;
    told = MessagesDuring([&] { window->ScanBar->SetItemClicked(5); });
    // Holds for exactly one message: two entries differ from the one-entry list, and so does an
    // empty list, because value(0) then gives an empty string and the right side still has one
    // entry. On failure the list contents help to show which case it was.
    QCOMPARE(told, QStringList{told.value(0)});
    QVERIFY2(told.value(0).contains(QLatin1String("Choose a source to search for volumes.")), qPrintable(told.value(0)));

    MainWindowEnvironment::Forget(window);
}

// Recorder and the test class declare Q_OBJECT in a source file and not in a header, so the
// generated moc code has to be included below, where both classes are already defined.
QTEST_MAIN(TestRoundButtonActions)
#include "tst_round_button_actions.moc"
