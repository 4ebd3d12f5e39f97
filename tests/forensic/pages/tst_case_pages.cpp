// The three pages that set up a new case, over hand-built drive lists: the
// evidence choice across both tile lists with the range it sets, clicks
// during a scan or a drive refresh, the page's own tiles; the options
// page's checks (fragment size, case name, destination that cannot be
// written, lies on the evidence or holds an earlier case) and the record
// they fill; the case details; the three pages inside the main window in
// every theme.
#include "VolumeIds.h"
#include "tests/support/CloneLoopDevices.h"
#include "tests/support/ProgramOutput.h"
#include "tests/ui/setup/SetupDrives.h"
#include "tests/ui/setup/SetupTestSupport.h"

#include "forensic/ForensicDriveListWdgt.h"
#include "forensic/ForensicFormWdgt.h"
#include "forensic/ForensicImageOptionsWdgt.h"
#include "forensic/engine/ForensicImagingOptions.h"
#include "platform/SettingsStore.h"
#include "core/StartupChoices.h"
#include "ui/kit/DriveTiles.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/KitLabels.h"
#include "ui/kit/ProgressDlg.h"
#include "ui/kit/ResultViews.h"
#include "ui/main/CustomScanWidget.h"
#include "ui/setup/DriveTileBuilder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextCursor>

#include <memory>

#include <unistd.h>

namespace {

// Unmounts what a test mounted, however the test ends.
struct MountGuard
{
    // Stays empty until the mount has succeeded, and an empty path makes the destructor do
    // nothing. A guard must be declared after the loop device and the temporary folder it depends
    // on, because locals are destroyed in reverse order and the unmount has to come before them.
    QString point;
    ~MountGuard()
    {
        if (!point.isEmpty())
            RunProgram(QStringLiteral("umount"), {point});
    }
};

// The range button counts as shown only when it is enabled and its text is not hidden.
// isVisibleTo(page) asks whether the text would be visible if the page were, so the answer does
// not depend on the page being on screen.
bool SegmentShown(ForensicDriveListWdgt *page)
{
    return page->m_pSegmentButton->isEnabled() && page->m_pSegmentButton->m_pTextLabel->isVisibleTo(page);
}

} // namespace

// The fixture replaces the lookup of folders and the list of disks for the whole run, and each
// test adds its own drives before it builds a page. cleanup() runs after every data row, also
// after a failed one, and so is the place to put back what a test changes in gApp.
class TestCasePages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_env = new MainWindowEnvironment;
        m_locations = std::make_unique<platform::ScopedLocations>(&m_locator);
        m_disks = std::make_unique<platform::ScopedDisks>(&m_fakeDisks);
    }
    void cleanupTestCase()
    {
        // The two replacements are taken back before the environment goes, in the reverse order of
        // initTestCase().
        m_disks.reset();
        m_locations.reset();
        delete m_env;
    }
    void cleanup()
    {
        ClearTestDrives();
        m_fakeDisks.nodes.clear();
        gApp.LanguageFlags.fill(0);
        gApp.UiScale = 1.0f;
        gApp.Theme = ThemeDark;
        gApp.ScanRunning = 0;
        // The drives were cleared above, so a selection left here would point to a drive of the
        // finished test.
        gApp.SelectedDrive = nullptr;
        gApp.SegmentStart = gApp.SegmentEnd = 0;
        gApp.SegmentFirstSector = gApp.SegmentEndSector = 0;
        gApp.SegmentRangeStale = false;
        // Drops the record of the case, so that no test finds one made by another.
        ReleaseForensicImagingOptions();
    }

    void selection_data();
    void selection();
    void refreshRefusesTheOldList();
    void pageTiles();
    void options_data();
    void options();
    void optionsRecord();
    void destinationOnEvidence();
    void details_data();
    void details();
    void insideMainWindow_data();
    void insideMainWindow();

private:
    // Builds the page over the drives that exist at this moment, so the test must add them first.
    // The tiles are there when it returns, and the tests look them up at once.
    std::unique_ptr<ForensicDriveListWdgt> DriveListPage()
    {
        auto page = std::make_unique<ForensicDriveListWdgt>();
        page->resize(1050, 553);
        page->show();
        page->ResetSelection();
        page->ReloadDrives();
        return page;
    }
    // An options page with a filled, passing form over a folder of the test.
    std::unique_ptr<ForensicImageOptionsWdgt> OptionsPage(const QString &folder)
    {
        // The record is created here because ValidateOptions() copies the form into it when the
        // checks pass. The folder reaches the form through the page's own browse handler, with the
        // hook standing in for the dialog, as if a user had chosen it.
        auto page = std::make_unique<ForensicImageOptionsWdgt>();
        page->ResetOptions();
        CreateForensicImagingOptions();
        page->CaseNameLineEdit->setText(QStringLiteral("Case 7"));
        page->m_askFolder = [folder](QWidget *) { return folder; };
        page->OnBrowseFolder();
        return page;
    }

    MainWindowEnvironment *m_env = nullptr;
    TestFolderLocator m_locator;
    fakes::FakeDiskEnumerator m_fakeDisks;
    // The two scopes hold pointers to the members above them, so they must stay declared below
    // them: members are destroyed in reverse order.
    std::unique_ptr<platform::ScopedLocations> m_locations;
    std::unique_ptr<platform::ScopedDisks> m_disks;
};

// --- The evidence choice -----------------------------------------------------------------------------

void TestCasePages::selection_data()
{
    // Clicks: v the volume (starts at 2048, no file system), d the disk.
    QTest::addColumn<QString>("clicks");
    // With this set the clicks arrive while a scan runs and must change nothing.
    QTest::addColumn<bool>("scanRunning");
    QTest::addColumn<QString>("chosen"); // "v", "d" or "" for none
    // First and end sector of the evidence range. The end is the start plus the length, so it is
    // the first sector after the range: 2048 + 2097152 = 2099200 for the volume.
    QTest::addColumn<qint64>("first");
    QTest::addColumn<qint64>("end");
    QTest::addColumn<int>("volumeFileSys");
    const qint64 volumeEnd = 2048 + 2097152;
    // The volume begins with no file system, and choosing it sets FAT. That stays even when the
    // disk is chosen afterwards, so the rows that click the volume outside a scan expect FAT.
    QTest::newRow("volume") << "v" << false << "v" << qint64(2048) << volumeEnd << int(FileSysFat);
    QTest::newRow("volume, disk") << "vd" << false << "d" << qint64(0) << qint64(1953525168) << int(FileSysFat);
    // The chosen tile again leaves nothing chosen and the range as it was.
    QTest::newRow("volume, disk, disk") << "vdd" << false << "" << qint64(0) << qint64(1953525168)
                                        << int(FileSysFat);
    // The clicks in turn: the disk is chosen, then the volume, then the volume is dropped, then
    // chosen again, so an even number of clicks on the same tile would leave nothing chosen.
    QTest::newRow("disk, volume again twice") << "dvvv" << false << "v" << qint64(2048) << volumeEnd
                                              << int(FileSysFat);
    // Both the range and the file system keep their starting values, which shows that the clicks
    // were refused before any part of the choice was made.
    QTest::newRow("during a scan") << "vd" << true << "" << qint64(0) << qint64(0) << int(FileSysNone);
}

// Replays the clicks of the row and checks the result in gApp, on the tiles and on the range
// button, then asks the page whether it would let the user go on.
void TestCasePages::selection()
{
    QFETCH(QString, clicks);
    QFETCH(bool, scanRunning);
    QFETCH(QString, chosen);
    QFETCH(qint64, first);
    QFETCH(qint64, end);
    QFETCH(int, volumeFileSys);
    TestVolume v;
    v.id = 300;
    v.fileSysKind = FileSysNone;
    Drive *volume = AddVolume(v);
    volume->Volume()->StartSector = 2048;
    Drive *disk = AddDisk(TestDisk());
    auto page = DriveListPage();
    // Without a chosen evidence there is no range to set, so the button must start out hidden or
    // disabled.
    QVERIFY(!SegmentShown(page.get()));
    KitTileButton *volumeTile = ListTileWithId(page->m_pConnectedDrivesList, 300);
    // The tile of the test disk carries the number 128, the same value as the 0x80 used as a drive
    // number in destinationOnEvidence().
    KitTileButton *diskTile = ListTileWithId(page->m_pPhysicalDisksList, 128);
    QVERIFY(volumeTile && diskTile);
    // Set after the page is built, so only the clicks meet a running scan and not the loading of
    // the drives.
    gApp.ScanRunning = scanRunning ? 1 : 0;
    for (QChar c : clicks)
        QTest::mouseClick(c == 'v' ? volumeTile : diskTile, Qt::LeftButton);

    // Picks the drive that gApp must point to. The same null case decides below whether the page
    // must refuse to go on.
    Drive *expected = chosen == "v" ? volume : chosen == "d" ? disk : nullptr;
    QCOMPARE(gApp.SelectedDrive, expected);
    // The two lists are separate widgets, yet at most one tile may be checked across both, so both
    // tiles are compared each time.
    QCOMPARE(volumeTile->isChecked(), chosen == "v");
    QCOMPARE(diskTile->isChecked(), chosen == "d");
    QCOMPARE(gApp.SegmentStart, first);
    // The range is kept twice in gApp, and a choice must set both pairs to the same sectors.
    QCOMPARE(gApp.SegmentFirstSector, first);
    QCOMPARE(gApp.SegmentEnd, end);
    QCOMPARE(gApp.SegmentEndSector, end);
    QCOMPARE(int(volume->Volume()->FileSysKind), volumeFileSys);
    QCOMPARE(SegmentShown(page.get()), expected != nullptr);
    // Each accepted click marks the range as stale, even the one that drops the choice and leaves
    // the sectors as they were.
    QCOMPARE(gApp.SegmentRangeStale, !scanRunning);
    QCOMPARE(ShownPicture(volumeTile->m_pCheckButton),
             QString(":/images/Res/Dark/") + (chosen == "v" ? "img_Select.png" : "img_Unselect.png"));

    gApp.ScanRunning = 0;
    // Starts from 1 so that the 0 expected below proves that the check itself resets the mode,
    // whether it accepts or refuses.
    gApp.ImageFileMode = 1;
    QString shown;
    // The answer has to be arranged before the call, because the dialog is modal and the call
    // returns only after it is closed. Nothing is arranged when no dialog is expected.
    if (!expected)
        AnswerNextDialog(QStringLiteral("OkButton"), [&shown](QWidget *dialog) { shown = DialogTexts(dialog); });
    QCOMPARE(page->CheckEvidenceSelected(), expected != nullptr);
    QCOMPARE(gApp.ImageFileMode, quint8(0));
    if (!expected)
        QVERIFY2(shown.contains("Choose an evidence to create case."), qPrintable(shown));
}

// A refresh runs in two steps, OnRefreshing and then OnLoading. From the first to the second the
// tiles still stand on the page but their drives may be gone, so a click on them must not select
// anything.
void TestCasePages::refreshRefusesTheOldList()
{
    AddDisk(TestDisk());
    auto page = DriveListPage();
    QTest::mouseClick(ListTileWithId(page->m_pPhysicalDisksList, 128), Qt::LeftButton);
    QVERIFY(gApp.SelectedDrive);

    // Between the two signals the old list is being freed.
    emit page->m_driveListThread.OnRefreshing();
    // The selection is dropped at the first signal, before the list is replaced, so gApp does not
    // keep a pointer to a drive that is being freed.
    QVERIFY(!gApp.SelectedDrive);
    QVERIFY(!SegmentShown(page.get()));
    QVERIFY(page->m_pRefreshDlg && page->m_pRefreshDlg->isVisible());
    KitTileButton *tile = ListTileWithId(page->m_pPhysicalDisksList, 128);
    // The old tile still takes the click as a widget, but the page must refuse it until the new
    // list is loaded.
    QTest::mouseClick(tile, Qt::LeftButton);
    QVERIFY(!gApp.SelectedDrive);
    QString shown;
    AnswerNextDialog(QStringLiteral("OkButton"), [&shown](QWidget *dialog) { shown = DialogTexts(dialog); });
    QVERIFY(!page->CheckEvidenceSelected());
    QVERIFY2(shown.contains("Choose an evidence to create case."), qPrintable(shown));
    emit page->m_driveListThread.OnLoading();
    QVERIFY(!page->m_pRefreshDlg->isVisible());
    QVERIFY(!gApp.SelectedDrive);
    // The tile is looked up again rather than taken from `tile`, since loading may have replaced
    // the tiles. The new one starts unchecked, and the user has to choose again.
    QVERIFY(!ListTileWithId(page->m_pPhysicalDisksList, 128)->isChecked());
    QTest::mouseClick(ListTileWithId(page->m_pPhysicalDisksList, 128), Qt::LeftButton);
    QVERIFY(gApp.SelectedDrive);

    // A refresh that ends after the page was left closes its wait dialog.
    emit page->m_driveListThread.OnRefreshing();
    QVERIFY(page->m_pRefreshDlg->isVisible());
    // Hidden between the two signals, as when the user leaves the page in the middle of a refresh.
    // The second signal must still close the dialog, or it would stay open over another page.
    page->hide();
    emit page->m_driveListThread.OnLoading();
    QVERIFY(!page->m_pRefreshDlg->isVisible());
}

// Fills the lists with a system volume, a locked one, an encrypted APFS volume, an optical drive
// and a disk without identity, then checks names, pictures and the tool tip of the tiles.
void TestCasePages::pageTiles()
{
    TestVolume system;
    system.root = QStringLiteral("/");
    system.label = QStringLiteral("ROOT");
    system.smartValid = 1;
    system.health = 2;
    AddVolume(system);
    TestVolume locked;
    locked.id = 258;
    locked.bitLocker = 1;
    locked.label = QStringLiteral("LOCKED");
    AddVolume(locked);
    TestVolume apfs;
    apfs.id = 259;
    apfs.kind = DriveKindApfsVolume;
    apfs.label = QStringLiteral("Macintosh HD");
    AddVolume(apfs)->Volume()->EncryptedApfs = 1;
    // Added only to be left out: four drives go in beside the disk, and the volume list must hold
    // three tiles, none of them optical.
    AddOptical(OpticalRecord(0, QStringLiteral("sr0"), 700000000, 1, QStringLiteral("HOLIDAY")));
    TestDisk bare;
    bare.identity = false;
    Drive *disk = AddDisk(bare);
    // The Desktop lies elsewhere: "/" alone makes the system drive.
    m_locator.mountPoint = QStringLiteral("/mnt/data");
    auto page = DriveListPage();
    // The locator is shared by all the tests and cleanup() does not reset it, so the root is put
    // back as soon as the page is built.
    m_locator.mountPoint = QStringLiteral("/");

    QCOMPARE(page->m_pConnectedDrivesList->count(), 3);
    QCOMPARE(page->m_pConnectedDrivesList->maximumHeight(), 134);
    for (KitTileButton *tile : ListTiles(page->m_pConnectedDrivesList))
        QVERIFY(!IsOpticalTile(tile));
    // The cast gives null for a missing tile or one of another class, and the checks below use the
    // result directly.
    auto volumeTile = [&](unsigned id) {
        return qobject_cast<CustomVolumeButton *>(ListTileWithId(page->m_pConnectedDrivesList, id));
    };
    // 257 is the tile of the volume that was given no id above. It must get the picture of the
    // system drive although the Desktop is on another mount point.
    QCOMPARE(ShownPicture(volumeTile(257)->m_pIconLabel),
             QString(":/images/Drive/Dark/img_SystemDriveLayout_DriveGreen.png"));
    // The name is the label followed by the mount point in brackets.
    QCOMPARE(volumeTile(258)->m_pNameLabel->FullText(), QString("LOCKED (/mnt/data)"));
    QCOMPARE(ShownPicture(volumeTile(258)->m_pIconLabel),
             QString(":/images/Drive/Dark/img_DriveLayout_BitlockerBlue.png"));
    QCOMPARE(volumeTile(259)->m_pNameLabel->FullText(), QString("Macintosh HD (/mnt/data)"));

    auto *diskTile = qobject_cast<CustomHardDriveButton *>(ListTileWithId(page->m_pPhysicalDisksList, 128));
    QVERIFY(diskTile);
    // Without model and serial number the name falls back to fixed text with zeros for the number,
    // and the drive itself must report the same name as its tile.
    QCOMPARE(diskTile->m_pNameLabel->FullText(), QString("Untitled Disk (000000000000)"));
    QCOMPARE(disk->GetDisplayName(), QString("Untitled Disk (000000000000)"));
    // The tool tip is filled when the mouse enters, so the signal is sent first with the number of
    // the tile as its text.
    emit diskTile->OnMouseEnter(QStringLiteral("128"));
    QCOMPARE(diskTile->toolTip(), QString("SMART: Not Supported"));
    QCOMPARE(page->m_DriveInfoActions.size(), 1);
}

// --- The options page ------------------------------------------------------------------------------

void TestCasePages::options_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("fragmented");
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("refusal"); // empty: passes
    QTest::addColumn<qint64>("fragmentBytes");
    const QString tooSmall = QStringLiteral("Fragment size must be greater than 500 MB.");
    // The smallest size that passes: 500 * 1024 * 1024 = 524288000 bytes. The next row, 499, is
    // refused.
    QTest::newRow("500 MB") << "Case 7" << true << "500" << "" << qint64(524288000);
    QTest::newRow("499") << "Case 7" << true << "499" << tooSmall << qint64(0);
    QTest::newRow("0") << "Case 7" << true << "0" << tooSmall << qint64(0);
    QTest::newRow("-600") << "Case 7" << true << "-600" << tooSmall << qint64(0);
    // An empty size has its own message and is not treated as the number 0, which is refused as
    // too small.
    QTest::newRow("empty size") << "Case 7" << true << "" << "Fragment size needs to be entered." << qint64(0);
    // With a single file the size is not looked at, so text that is no number passes and 0 is
    // recorded.
    QTest::newRow("single, garbage size") << "Case 7" << false << "x1" << "" << qint64(0);
    QTest::newRow("blanks are a name") << "   " << false << "1500" << "" << qint64(0);
    // Name and size are both empty here. Only the name is reported, so the order of the checks is
    // part of what is tested.
    QTest::newRow("empty name first") << "" << true << "" << "Enter case name to proceed." << qint64(0);
    const QString invalid = QStringLiteral("Enter a valid case name.");
    // The name becomes the beginning of file names in the destination, such as "Case 7
    // Report.pdf", so a separator would lead to another folder. The rows below add the names for
    // the folder itself and its parent, and a control character.
    QTest::newRow("../x") << "../x" << false << "1500" << invalid << qint64(0);
    QTest::newRow("a/b") << "a/b" << false << "1500" << invalid << qint64(0);
    QTest::newRow(".") << "." << false << "1500" << invalid << qint64(0);
    QTest::newRow("..") << ".." << false << "1500" << invalid << qint64(0);
    QTest::newRow("tab") << "a\tb" << false << "1500" << invalid << qint64(0);
}

void TestCasePages::options()
{
    QFETCH(QString, name);
    QFETCH(bool, fragmented);
    QFETCH(QString, size);
    QFETCH(QString, refusal);
    QFETCH(qint64, fragmentBytes);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    auto page = OptionsPage(dir.path());
    // Replaces the valid name that OptionsPage() has filled in; the folder stays valid, so only
    // the name or the size can cause a refusal.
    page->CaseNameLineEdit->setText(name);
    if (fragmented)
        page->FragmentFileRadioButton->click();
    // What a user cannot type (the validator) is set past it.
    page->FragmentSizeLineEdit->setValidator(nullptr);
    // Must follow the radio button and the removal of the validator.
    page->FragmentSizeLineEdit->setText(size);
    QString shown;
    if (!refusal.isEmpty())
        AnswerNextDialog(QStringLiteral("OkButton"), [&shown](QWidget *dialog) { shown = DialogTexts(dialog); });
    QCOMPARE(page->ValidateOptions(), refusal.isEmpty());
    const ForensicImagingOptions &record = CurrentImagingOptions();
    if (!refusal.isEmpty()) {
        QVERIFY2(shown.contains(refusal), qPrintable(shown));
        // A refused form must leave the record as it was, and an empty case name shows that
        // nothing was copied.
        QVERIFY(record.CaseName.isEmpty());
        return;
    }
    QCOMPARE(record.CaseName, name);
    QCOMPARE(record.DestinationFolder, dir.path());
    QCOMPARE(int(record.SplitMode), fragmented ? int(ForensicSplitFragments) : int(ForensicSplitNone));
    QCOMPARE(record.FragmentSizeBytes, fragmentBytes);
    // The check for a writable folder must leave nothing behind, and no case file may be created
    // before the case really starts.
    QVERIFY(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

// Takes one page through a series of validations, each writing to the same record, so later steps
// build on the choices of earlier ones: the default format, the raw format, existing case files, a
// missing folder, and back.
void TestCasePages::optionsRecord()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Stored as true before the page is made, so the false read below must come from the page. The
    // reading default is true as well, so a key that was merely removed would not pass.
    m_env->settings.Open(UserStoreLocation(gApp.Product))->SetValue("VerifyForensicImage", true);
    auto page = OptionsPage(dir.path());
    QVERIFY(!m_env->settings.Open(UserStoreLocation(gApp.Product))->Value("VerifyForensicImage", true).toBool());
    // The defaults of a forward entry.
    QCOMPARE(page->SelectImageTypeComboBox->currentText(), QString("Encase (E01)"));
    QCOMPARE(page->SelectCompressionComboBox->currentText(), QString("None"));
    QVERIFY(page->SelectCompressionComboBox->isEnabled());
    QCOMPARE(page->SelectImageHashComboBox->currentText(), QString("SHA256"));
    QVERIFY(page->SingleFileRadioButton->isChecked());
    QCOMPARE(page->FragmentSizeLineEdit->text(), QString("1500"));
    QVERIFY(!page->FragmentSizeLineEdit->isEnabled());
    QVERIFY(!page->VerfiyCreatedImageCheckBox->isChecked());

    // The range is taken from gApp during validation and not from the form, so it is set here in
    // place of the drive page.
    gApp.SegmentStart = 2048;
    gApp.SegmentEnd = 4096;
    // The fourth entry of the list must give level 9 in the record.
    page->SelectCompressionComboBox->setCurrentIndex(3);
    QVERIFY(page->ValidateOptions());
    // Not const, because the test clears the name further down. It stays the same record through
    // all the validations below.
    ForensicImagingOptions &record = CurrentImagingOptions();
    QCOMPARE(int(record.OutputFormat), int(ForensicImageE01));
    QCOMPARE(int(record.CompressionLevel), 9);
    // 5 is the code of SHA256 on the hashing settings page too, so the two pages share one
    // numbering.
    QCOMPARE(int(record.HashCode), 5);
    QCOMPARE(int(record.VerifyAfterCreation), 0);
    QCOMPARE(record.FirstSector, qint64(2048));
    QCOMPARE(record.LastSector, qint64(4096));

    // DD: no compression; the SHA-3 codes.
    page->SelectImageTypeComboBox->setCurrentIndex(1);
    // setCurrentIndex() does not emit activated(), the signal for a choice made by the user, so
    // the handler is called directly. Calling it again after an automatic change does no harm.
    page->OnSelectImageTypeChanged(1);
    QVERIFY(!page->SelectCompressionComboBox->isEnabled());
    page->SelectImageHashComboBox->setCurrentText("SHA3_256");
    page->VerfiyCreatedImageCheckBox->setChecked(true);
    QVERIFY(page->ValidateOptions());
    QCOMPARE(int(record.OutputFormat), int(ForensicImageDd));
    // The compression box still holds the fourth entry from before, but the raw format takes no
    // compression, so the record must say 0 and not 9.
    QCOMPARE(int(record.CompressionLevel), 0);
    // 10 for SHA3_256 and, below, 9 for SHA3_384: the longer digest has the lower code, so the
    // code cannot be worked out from the size.
    QCOMPARE(int(record.HashCode), 10);
    QCOMPARE(int(record.VerifyAfterCreation), 1);
    page->SelectImageHashComboBox->setCurrentText("SHA3_384");
    QVERIFY(page->ValidateOptions());
    QCOMPARE(int(record.HashCode), 9);
    page->OnSelectImageTypeChanged(0);
    QVERIFY(page->SelectCompressionComboBox->isEnabled());

    // Earlier case files: No keeps the page and the record, Yes goes on.
    QFile old(dir.filePath("Case 7 Report.pdf"));
    // An empty file is enough, as only the name counts: the case name followed by " Report.pdf".
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.close();
    page->CaseNameLineEdit->setText("Case 7");
    // The passes above have already filled in the name. It is emptied so that a refused run can be
    // told from one that wrote the record.
    record.CaseName.clear();
    QString shown;
    AnswerNextDialog(QStringLiteral("NoButton"), [&shown](QWidget *dialog) { shown = DialogTexts(dialog); });
    QVERIFY(!page->ValidateOptions());
    QVERIFY2(shown.contains("Case files of this name exist in the destination. Replace them?"), qPrintable(shown));
    QVERIFY(record.CaseName.isEmpty());
    AnswerNextDialog(QStringLiteral("YesButton"));
    QVERIFY(page->ValidateOptions());
    QCOMPARE(record.CaseName, QString("Case 7"));
    // Yes only lets the case go on. At this point the earlier file must still be there.
    QVERIFY(old.exists());

    // A folder gone or read-only cannot take the case.
    const QStringList unusable{dir.filePath("missing")};
    for (const QString &folder : unusable) {
        page->m_askFolder = [folder](QWidget *) { return folder; };
        page->OnBrowseFolder();
        // The chooser itself accepts a folder that does not exist; it is the validation that
        // refuses it, so the dialog is expected there.
        AnswerNextDialog(QStringLiteral("OkButton"), [&shown](QWidget *dialog) { shown = DialogTexts(dialog); });
        QVERIFY(!page->ValidateOptions());
        QVERIFY2(shown.contains("The destination folder cannot be written."), qPrintable(shown));
    }
    // A cancelled chooser keeps the folder.
    page->m_askFolder = [](QWidget *) { return QString(); };
    page->OnBrowseFolder();
    // An empty answer means cancelled and must not overwrite the field, even if the folder in it
    // was refused before.
    QCOMPARE(page->SelectDestinationLineEdit->text(), dir.filePath("missing"));

    QVERIFY(HasCurrentImagingOptions());
    page->OnBackPage();
    QVERIFY(!HasCurrentImagingOptions());
    // Once the record is released the function still returns one, with empty fields, so its result
    // does not tell whether a case is being set up. HasCurrentImagingOptions() does.
    QVERIFY(CurrentImagingOptions().CaseName.isEmpty());
}

// Uses a real file system on a loop device as the evidence, since the page has to find out which
// device a folder lies on. Without root or a free loop device the test is skipped.
void TestCasePages::destinationOnEvidence()
{
    if (geteuid() != 0)
        QSKIP("attaching and mounting a loop device needs root");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("evidence.raw"));
    {
        QFile raw(file);
        // The file gets its size without being written: 8 << 20 is 8388608 bytes, or 16384 sectors
        // of 512 bytes, the number given to the test disk below.
        QVERIFY(raw.open(QIODevice::WriteOnly) && raw.resize(qint64(8) << 20));
    }
    LoopDevices loops;
    const QString node = loops.Attach(file);
    if (node.isEmpty())
        QSKIP("losetup found no free loop device");
    int code = -1;
    QString error;
    RunProgram(QStringLiteral("mkfs.ext4"),
               QStringList{"-q", "-F", "-L", "sxcasepages"} + ExtVolumeIds(QStringLiteral("tst_case_pages source ") + file) + QStringList{node},
               &code, &error);
    QVERIFY2(code == 0, qPrintable(error));
    const QString mountPoint = dir.filePath(QStringLiteral("mnt"));
    QVERIFY(QDir().mkpath(mountPoint));
    // Declared before the mount but given its path only after the mount has succeeded, so a failed
    // mount is not followed by an unmount.
    MountGuard mounted;
    RunProgram(QStringLiteral("mount"), {node, mountPoint}, &code, &error);
    QVERIFY2(code == 0, qPrintable(error));
    mounted.point = mountPoint;
    const QString inside = mountPoint + QStringLiteral("/cases");
    // The destination is a folder below the mount point, so comparing it with the path of the
    // mount alone would not find it.
    QVERIFY(QDir().mkpath(inside));
    // Oracle: the folder's file system is the loop device.
    QCOMPARE(RunProgram("stat", {"-c", "%Hd:%Ld", inside}).trimmed(),
             RunProgram("stat", {"-c", "%Hr:%Lr", node}).trimmed());

    // The loop device takes the first place among the disks, so that the test disk and the volume
    // on it both lead to this node.
    m_fakeDisks.nodes.insert(0, node);
    TestDisk d;
    d.sectors = 16384;
    Drive *disk = AddDisk(d);
    TestVolume v;
    // Ties the volume to the test disk through its number, 0x80 or 128.
    v.driveNumber = 0x80;
    Drive *volume = AddVolume(v);
    // The folder must be refused whether the whole disk or just the volume on it is the evidence.
    for (Drive *evidence : {disk, volume}) {
        gApp.SelectedDrive = evidence;
        auto page = OptionsPage(inside);
        QString shown;
        AnswerNextDialog(QStringLiteral("OkButton"), [&shown](QWidget *dialog) { shown = DialogTexts(dialog); });
        QVERIFY(!page->ValidateOptions());
        QVERIFY2(shown.contains("The destination folder is on the evidence drive. Choose another drive."),
                 qPrintable(shown));
        // The outer folder holds the image file and the mount point but lies on another file
        // system, so it is accepted with the same evidence.
        page->m_askFolder = [&dir](QWidget *) { return dir.path(); };
        page->OnBrowseFolder();
        QVERIFY(page->ValidateOptions());
    }
    // The refused folder must be untouched, because even a short-lived test file would have
    // changed the evidence.
    QVERIFY(QDir(inside).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

// --- The case details ----------------------------------------------------------------------------

void TestCasePages::details_data()
{
    // The first four are line fields and the fifth is the text box for the notes. The messages
    // follow this order when several fields are empty.
    QTest::addColumn<QStringList>("fields"); // case, evidence, examiner, description, notes
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("storedNotes");
    QTest::newRow("all empty") << QStringList{"", "", "", "", ""} << "Enter a case number." << "";
    QTest::newRow("only notes empty") << QStringList{"1", "2", "3", "4", ""} << "Enter case notes." << "";
    QTest::newRow("examiner empty") << QStringList{"1", "2", "", "4", "n"} << "Enter examiner name." << "";
    // A field is refused only if it has no characters at all, so blanks pass. The notes are
    // trimmed after that check, which is how an accepted form can store empty notes.
    QTest::newRow("blank notes stored empty") << QStringList{" ", " ", " ", " ", " \n "} << "" << "";
    // Only the ends are trimmed: the line break between a and b stays.
    QTest::newRow("notes trimmed") << QStringList{"1", "2", "3", "4", "\n a\nb \n"} << "" << "a\nb";
}

// Checks the refusal or the stored record of the row and, for accepted rows, goes on with the
// length limits and the clearing of the form.
void TestCasePages::details()
{
    QFETCH(QStringList, fields);
    QFETCH(QString, refusal);
    QFETCH(QString, storedNotes);
    CreateForensicImagingOptions();
    ForensicFormWdgt page;
    // In the order of the first four texts in the row, so that edits[i] takes fields[i].
    QLineEdit *edits[] = {page.CaseNumberLineEdit, page.EvidenceNumberLineEdit, page.ExaminerNameLineEdit,
                          page.UDLineEdit};
    for (int i = 0; i < 4; ++i)
        edits[i]->setText(fields[i]);
    page.NotesLineEdit->setPlainText(fields[4]);
    QString shown;
    if (!refusal.isEmpty())
        AnswerNextDialog(QStringLiteral("OkButton"), [&shown](QWidget *dialog) { shown = DialogTexts(dialog); });
    QCOMPARE(page.ValidateForm(), refusal.isEmpty());
    const ForensicImagingOptions &record = CurrentImagingOptions();
    if (!refusal.isEmpty()) {
        QVERIFY2(shown.contains(refusal), qPrintable(shown));
        // Only the first empty field is told.
        QCOMPARE(shown.count("Enter "), 1);
        // Nothing may reach the record on a refusal, even when the case number itself was filled
        // in, as in the rows without notes or examiner.
        QVERIFY(record.CaseNumber.isEmpty());
        return;
    }
    QCOMPARE(record.CaseNumber, fields[0]);
    QCOMPARE(record.UniqueDescription, fields[3]);
    QCOMPARE(record.CaseNotes, storedNotes);

    // Notes past 256 characters are cut, the cursor at the end; 64 per line.
    page.NotesLineEdit->clear();
    // Inserts all 300 characters in one step, as pasting does, so the limit must hold for a whole
    // block and not just for single keys.
    page.NotesLineEdit->textCursor().insertText(QString(300, QLatin1Char('n')));
    QCOMPARE(page.NotesLineEdit->toPlainText().size(), 256);
    QCOMPARE(page.NotesLineEdit->textCursor().position(), 256);
    page.CaseNumberLineEdit->setText(QString(80, QLatin1Char('c')));
    // A line field cuts a text that is too long, even one set by the program: of 80 characters 64
    // remain.
    QCOMPARE(page.CaseNumberLineEdit->text().size(), 64);
    page.ClearFields();
    for (QLineEdit *edit : edits)
        QVERIFY(edit->text().isEmpty());
    QVERIFY(page.NotesLineEdit->toPlainText().isEmpty());
}

// --- Inside the main window ----------------------------------------------------------------------

void TestCasePages::insideMainWindow_data()
{
    QTest::addColumn<int>("theme");
    QTest::newRow("Light") << int(ThemeLight);
    QTest::newRow("Dark") << int(ThemeDark);
    QTest::newRow("Vibrant") << int(ThemeVibrant);
}

// Goes through the three pages with the real window and its bar, so it covers what the tests of
// single pages leave out: the order of the pages, when the record is created, and what going back
// keeps.
void TestCasePages::insideMainWindow()
{
    QFETCH(int, theme);
    // Set before the window is created, as are the drives, since the pages take both from gApp
    // when they are built and loaded.
    gApp.Theme = quint8(theme);
    AddSampleDrives();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    auto *window = new MainWindow;
    window->move(40, 40);
    window->show();
    window->ApplyTheme();
    QVERIFY(QTest::qWaitForWindowExposed(window));

    window->ShowForensicDriveListPage();
    // Pages change with a slide, so the test waits for the page number and then for the position
    // (0, 0), where the page comes to rest. A picture taken earlier would show it half way.
    QTRY_COMPARE(window->CurrentPage, int(PageForensicDriveList));
    ForensicDriveListWdgt *list = window->ForensicDriveListPage;
    QTRY_COMPARE(list->pos(), QPoint(0, 0));
    const QList<QWidget *> pages{list, window->ForensicImageOptionsPage, window->ForensicFormPage};
    for (QWidget *page : pages) {
        // Each page must be a child of the page area and not a window of its own, and must not
        // carry the notice that stands for a page without content.
        QVERIFY(!page->isWindow());
        QCOMPARE(page->parentWidget(), window->PageArea);
        QVERIFY(!page->findChild<QLabel *>(QStringLiteral("NotAvailableNotice")));
    }
    QCOMPARE(list->m_pConnectedDrivesList->count(), 2);
    QCOMPARE(list->m_pPhysicalDisksList->count(), 1);
    QVERIFY(list->isVisible());
    KeepPicture(window->grab().toImage(), QStringLiteral("case_evidence_theme%1").arg(theme));

    // The bar's Next goes on only with an evidence chosen.
    QVERIFY(window->ScanBar->isVisible());
    QString shown;
    AnswerNextDialog(QStringLiteral("OkButton"), [&shown](QWidget *dialog) { shown = DialogTexts(dialog); });
    // The click runs the check and the dialog before it returns, so the page number can be
    // compared directly afterwards: the window must not have moved on.
    window->ScanBar->m_pActionButton->click();
    QVERIFY2(shown.contains("Choose an evidence to create case."), qPrintable(shown));
    QCOMPARE(window->CurrentPage, int(PageForensicDriveList));
    QTest::mouseClick(ListTileWithId(list->m_pPhysicalDisksList, 128), Qt::LeftButton);
    window->ScanBar->m_pActionButton->click();
    ForensicImageOptionsWdgt *options = window->ForensicImageOptionsPage;
    QTRY_COMPARE(window->CurrentPage, int(PageForensicImageOptions));
    // The record is made on the way to the options page, so it has to be there before the form is
    // filled in and validated.
    QTRY_VERIFY(HasCurrentImagingOptions());
    QTRY_COMPARE(options->pos(), QPoint(0, 0));
    QVERIFY(options->isVisible());
    // The rectangle of the title is mapped to the window, because the picture is taken from the
    // whole window. A spread above 90 means that the title stands out from its background in this
    // theme.
    QVERIFY(LightnessSpread(window, QRect(options->m_pTitleLabel->mapTo(window, QPoint(0, 0)),
                                          options->m_pTitleLabel->size()))
            > 90);
    options->CaseNameLineEdit->setText("Grab");
    options->m_askFolder = [&dir](QWidget *) { return dir.path(); };
    options->OnBrowseFolder();
    KeepPicture(window->grab().toImage(), QStringLiteral("case_options_theme%1").arg(theme));
    // Next validates the form first, so the name and the folder set above are needed to get to the
    // details page.
    window->ScanBar->m_pActionButton->click();
    QTRY_COMPARE(window->CurrentPage, int(PageForensicForm));
    ForensicFormWdgt *form = window->ForensicFormPage;
    QTRY_COMPARE(form->pos(), QPoint(0, 0));
    QVERIFY(form->isVisible());
    QCOMPARE(CurrentImagingOptions().CaseName, QString("Grab"));
    // The end of the range set by the click on the disk two pages earlier, carried through gApp
    // into the record.
    QCOMPARE(CurrentImagingOptions().LastSector, qint64(1953525168));
    form->CaseNumberLineEdit->setText("2026-17");
    KeepPicture(window->grab().toImage(), QStringLiteral("case_details_theme%1").arg(theme));
    // Back keeps the record, and Next clears the details again.
    window->BackToForensicImageOptionsPage();
    QTRY_COMPARE(window->CurrentPage, int(PageForensicImageOptions));
    QVERIFY(HasCurrentImagingOptions());
    QCOMPARE(CurrentImagingOptions().CaseName, QString("Grab"));
    window->SlideToForensicFormPage();
    QTRY_COMPARE(window->CurrentPage, int(PageForensicForm));
    // The number typed earlier must be gone, so entering the details page again starts with an
    // empty form while the options are kept.
    QVERIFY(form->CaseNumberLineEdit->text().isEmpty());
    MainWindowEnvironment::Forget(window);
}

QTEST_MAIN(TestCasePages)
#include "tst_case_pages.moc"
