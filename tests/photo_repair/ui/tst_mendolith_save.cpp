// Saving the repaired photos from the window, on the real engine: a work
// folder laid out by a real repair run (cjpeg pictures, exiftool
// thumbnails, a heif-enc HEIC, a camera file without a result), the folder
// and file-exists questions answered by the test once they show, the saved
// tree compared with `sha256sum` against the work folder, failures on a
// read-only and a full file system, and the file-exists question's layout.
#include "VolumeIds.h"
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
#include "photo_repair/ui/SaveDialogs.h"
#include "platform/LinkOpener.h"
#include "platform/Platform.h"
#include "ui/repair_kit/RepairProgram.h"
#include "ui/repair_kit/RepairWidgets.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTextEdit>
#include <QtTest>

#include <unistd.h>

namespace {

// Takes the place of the platform's link opener for the whole run, through the ScopedLinks made in
// initTestCase. A click on a link ends in a list the tests can compare, and the true it returns
// tells the caller that the link opened.
class RecordingLinks : public platform::LinkOpener
{
public:
    bool Open(const QUrl &url) override
    {
        opened << url;
        return true;
    }
    // In order of opening. init empties it, so a row sees only the links its own steps opened.
    QList<QUrl> opened;
};

// `sha256sum` of every file below folder, by relative path.
QStringList Listing(const QString &folder)
{
    // The folder goes in as $1 ("-" fills $0), so the shell never parses its name. LC_ALL=C sorts
    // by byte, capitals before small letters. xargs splits at newlines only, which keeps
    // "Thumbnail Repaired/..." one argument, and -r stops sha256sum from hashing its standard
    // input when the tree holds no file.
    const QString found = RunProgram(
        QStringLiteral("bash"),
        {QStringLiteral("-c"),
         QStringLiteral("cd \"$1\" && find . -type f | LC_ALL=C sort | xargs -r -d '\\n' sha256sum"),
         QStringLiteral("-"), folder});
    // An entry reads "<hex sum>  ./relative/path" with two spaces between, which is what callers
    // split on. An empty tree gives an empty list, and so does a folder that cannot be entered,
    // since && ends the command there.
    return found.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Also shows folders without files, which Listing cannot. -mindepth 1 leaves out the folder
// itself.
QStringList Folders(const QString &folder)
{
    const QString found = RunProgram(QStringLiteral("bash"),
                                     {QStringLiteral("-c"),
                                      QStringLiteral("cd \"$1\" && find . -mindepth 1 -type d | LC_ALL=C sort"),
                                      QStringLiteral("-"), folder});
    return found.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The bare hex sum, cut at the first space of sha256sum's line, so sums of files under different
// names can be compared.
QByteArray Sha(const QString &path)
{
    return RunProgram(QStringLiteral("sha256sum"), {path}).section(QLatin1Char(' '), 0, 0).toLatin1();
}

// Runs a program for its effect and tells whether it exited with 0. The code starts at -1, so a
// run that sets no code counts as failed. The error text is filled in on success too, so it means
// something only after a false.
bool Run(const QString &program, const QStringList &arguments, QString *error = nullptr)
{
    int code = -1;
    QString stderrText;
    RunProgram(program, arguments, &code, &stderrText);
    if (error)
        *error = program + QLatin1String(": ") + stderrText;
    return code == 0;
}

// A picture of the widget in the screenshot folder, for a look by eye.
void Keep(QWidget &widget, const QString &name)
{
    // Without this variable nothing is drawn or written. The results of mkpath and save are not
    // looked at, so a picture that cannot be stored does not fail a test.
    const QString folder = qEnvironmentVariable("SX_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    widget.grab().save(folder + QLatin1Char('/') + name);
}

// What the saving-finished dialog showed.
struct Finished
{
    int shown = 0;
    QString message;
    QString failures;
    // Taken from PhotoAnswers::DialogPathText while the dialog is up, not from one of its widgets.
    QString path;
};

} // namespace

// One real repair run and one window serve all the tests. initTestCase makes them, init gives each
// row a new destination and checked rows, and cleanup proves that the row left the work folder and
// the originals alone. A test that changes the window or a global has to put it back, or the next
// row starts from the changed state.
class TestMendolithSave : public QObject
{
    Q_OBJECT
private:
    fakes::MemorySettingsProvider m_settings;
    // Declared after m_settings, to which it holds a pointer. Members are destroyed in reverse
    // order, so the scope ends before the provider goes. m_links and m_useLinks keep the same
    // order.
    std::unique_ptr<platform::ScopedSettings> m_useSettings;
    RecordingLinks m_links;
    std::unique_ptr<platform::ScopedLinks> m_useLinks;
    JpegFixtures m_jpegs;
    QTemporaryDir m_heics;
    QTemporaryDir m_inputs;
    QStringList m_photos;
    // Same order and length as m_photos: entry i is the sum of photo i before the repair.
    QStringList m_inputSums;
    std::unique_ptr<BrowseRepairDlg> m_window;
    // Taken once, right after the repair. It serves both as the tree a full save is measured
    // against and as the proof in cleanup that saving changed nothing in the work folder.
    QStringList m_workListing;
    std::unique_ptr<QTemporaryDir> m_dest;
    Finished m_finished;
    QString m_mount; // a file system mounted by the test, unmounted in cleanup

    // Without a name this is the temporary folder itself, the one most tests give to the folder
    // chooser.
    QString Dest(const QString &name = QString()) const { return m_dest->filePath(name); }
    // Every result row checked again, every row shown.
    void CheckAll()
    {
        for (QTreeWidgetItemIterator it(m_window->ResultList()); *it; ++it)
            (*it)->setHidden(false);
        // setChecked emits no clicked signal, so the handler is called directly with the same
        // value.
        m_window->checkBox1_2->setChecked(true);
        m_window->OnSaveCheckBoxbtnClicked(true);
    }
    // Only the rows named stay checked.
    void CheckOnly(const QStringList &names)
    {
        // Checks everything first and then takes away, so the result does not depend on what an
        // earlier save left. Names must match exactly, including case. A name that fits no row,
        // such as "no such row", leaves nothing checked.
        CheckAll();
        for (QTreeWidgetItemIterator it(m_window->ResultList()); *it; ++it) {
            QTreeWidgetItem *row = *it;
            // A row without check state data has no check box. Calling setCheckState on it would
            // give it one, so such rows are passed over.
            if (row->data(0, Qt::CheckStateRole).isValid() && !names.contains(row->text(0)))
                row->setCheckState(0, Qt::Unchecked);
        }
    }
    // The iterator visits hidden rows as well, so a row that is checked but out of sight is still
    // reported.
    QStringList CheckedRows() const
    {
        QStringList checked;
        for (QTreeWidgetItemIterator it(m_window->ResultList()); *it; ++it) {
            if ((*it)->data(0, Qt::CheckStateRole).isValid() && (*it)->checkState(0) == Qt::Checked)
                checked << (*it)->text(0);
        }
        return checked;
    }
    // Save pressed with the chooser answered `folder`.
    void Save(const QString &folder)
    {
        // The hook outlives this call, until cleanup, so it keeps its own copy of the folder. It
        // answers only a chooser with the expected caption that starts in the home folder.
        // Anything else gets an empty string, and the comparisons after the save then fail.
        BrowseRepairDlg::ChooseFolder = [folder](QWidget *, const QString &caption, const QString &start) {
            return caption == QLatin1String("Select Folder") && start == QDir::homePath() ? folder : QString();
        };
        // A finished save leaves the button disabled, and click() on a disabled button does
        // nothing. A second save in the same test needs this line.
        m_window->SaveRepairBtn->setEnabled(true);
        // Callers compare files and dialog texts as soon as this returns, so the save has to run
        // to its end within the click, questions included.
        m_window->SaveRepairBtn->click();
    }
    QString Work(const QString &name) const { return RepairState::WorkFolder + QLatin1Char('/') + name; }
    bool WriteOld(const QString &path)
    {
        // The parent folders may not exist yet. The text written below is what fileQuestion looks
        // for to tell the old file from the repaired one.
        QDir().mkpath(QFileInfo(path).path());
        return WriteAll(path, "the old file");
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void savesTheCheckedRows();
    void rowsAndFolders_data();
    void rowsAndFolders();
    void folderQuestion_data();
    void folderQuestion();
    void fileQuestion_data();
    void fileQuestion();
    void failures_data();
    void failures();
    void fileExistGeometry_data();
    void fileExistGeometry();
    void folderExistGeometry_data();
    void folderExistGeometry();
};

void TestMendolithSave::initTestCase()
{
    // Settings and link opener are replaced before the window is built, so nothing the window does
    // from its construction on reaches the user's own.
    m_useSettings = std::make_unique<platform::ScopedSettings>(&m_settings);
    m_useLinks = std::make_unique<platform::ScopedLinks>(&m_links);
    UsePhotoRepairFonts();
    QString error;
    QVERIFY2(m_jpegs.Make(&error), qPrintable(error));
    QVERIFY2(RunFixtureScript(QStringLiteral("make_heic_grids.py"), {m_heics.path()}, 600000, &error), qPrintable(error));

    // A ".png" renamed ".cr2": a camera file's row with nothing to save.
    const QString raw = m_inputs.filePath(QStringLiteral("camera.cr2"));
    // The "png:" prefix fixes the format; otherwise convert would choose one by the .cr2 ending.
    QVERIFY(Run(QStringLiteral("convert"), {"-size", "20x20", "xc:red", "png:" + raw}));
    // The repair works on copies. The second one gets a name with a lower-case "[t1]" although it
    // is a full picture, which later shows how the save sorts by name.
    m_photos = QStringList{Copy(m_jpegs.Path(QStringLiteral("exif2.jpg")), m_inputs.path(), QStringLiteral("exif2.jpg")),
                           Copy(m_jpegs.Path(QStringLiteral("baseline.jpg")), m_inputs.path(),
                                QStringLiteral("photo_[t1].JPG")),
                           Copy(m_heics.filePath(QStringLiteral("meta3x2-iloc-zeroed.heic")), m_inputs.path(),
                                QStringLiteral("grid.HEIC")),
                           raw};
    // Summed before the repair starts, so cleanup notices an original changed by the repair as
    // well as by a save.
    for (const QString &photo : m_photos)
        m_inputSums << Sha(photo);

    RepairState::Reset();
    m_window = std::make_unique<BrowseRepairDlg>();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // Installed before the repair is started, because the run ends with this notice. The empty
    // function leaves the dialog alone, so nobody has to close it.
    BrowseRepairDlg::RunCompletionNotice = [](repairFinishDialog &) {};
    const QStringList photos = m_photos;
    BrowseRepairDlg::ChooseFiles = [photos](QWidget *, const QString &, const QString &, const QString &) {
        return photos;
    };
    m_window->AddFilesOverlayBtn()->click();
    m_window->StartRepairFilesBtnN->click();
    // Both conditions are needed: the thread is also "not running" before it has started, and the
    // visible Save button shows that the window has taken in the result. qWaitFor keeps handling
    // events meanwhile, so the thread's messages can arrive. It gives up after 120000 ms.
    QVERIFY(QTest::qWaitFor(
        [&] { return !m_window->RepairThread().isRunning() && m_window->SaveRepairBtn->isVisible(); }, 120000));
    m_workListing = Listing(RepairState::WorkFolder);
    // In byte order, as Listing sorts: "H" and "T" come before "e" and "p". camera.cr2 has no
    // entry, because the run made no result for it.
    const QStringList expectedWork{"./HEIC_Repaired/grid.heic", "./Thumbnail Repaired/exif2_[T1].jpg",
                                   "./Thumbnail Repaired/exif2_[T2].jpg", "./exif2.jpg", "./photo_[t1].JPG"};
    QStringList names;
    // Everything after the first double space is the path. The single space in "Thumbnail
    // Repaired" does not split it.
    for (const QString &line : m_workListing)
        names << line.section(QStringLiteral("  "), 1);
    QCOMPARE(names, expectedWork);
}

void TestMendolithSave::init()
{
    // The assignment destroys the previous row's folder with its contents. By then cleanup has
    // unmounted what was in it and made it writable again.
    m_dest = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dest->isValid());
    m_finished = Finished();
    m_links.opened.clear();
    RepairState::CopyCounter = 0;
    // The window calls this in place of showing the dialog, so the texts are read here while the
    // dialog exists. FailureList() may be null, which is recorded as an empty text. Counting the
    // calls lets a test notice a dialog that came twice.
    BrowseRepairDlg::RunSavingFinish = [this](SavingFinishDlg &dialog) {
        ++m_finished.shown;
        m_finished.message = dialog.label_5->text();
        m_finished.failures = dialog.FailureList() ? dialog.FailureList()->toPlainText() : QString();
        m_finished.path = PhotoAnswers::DialogPathText;
        if (dialog.FailureList())
            Keep(dialog, QStringLiteral("mendolith_saving_failures.png"));
    };
    // A save unchecks the rows it was given, so each test row starts from a fully checked list
    // again.
    CheckAll();
}

void TestMendolithSave::cleanup()
{
    // Comes first, because a folder with a file system mounted on it cannot be deleted together
    // with m_dest. It also runs after a failed check, since QtTest calls cleanup in that case too.
    if (!m_mount.isEmpty()) {
        Run(QStringLiteral("umount"), {m_mount});
        m_mount.clear();
    }
    // The read-only row takes the write permission from its folder when not run by root. It is
    // given back here so the temporary folder can be emptied.
    if (m_dest)
        Run(QStringLiteral("chmod"), {QStringLiteral("-R"), QStringLiteral("u+w"), m_dest->path()});
    // Both hooks belong to one row: the first holds that row's folder and the second is installed
    // anew by init. The hooks for choosing files and for the completion notice stay until
    // cleanupTestCase.
    BrowseRepairDlg::ChooseFolder = nullptr;
    BrowseRepairDlg::RunSavingFinish = nullptr;
    // The layout tests set language and scale on this global. A fresh object keeps them from
    // reaching the next row.
    gRepairProgram = RepairProgram();
    // The work folder and the originals are only ever read.
    QCOMPARE(Listing(RepairState::WorkFolder), m_workListing);
    for (int i = 0; i < m_photos.size(); ++i)
        QCOMPARE(Sha(m_photos[i]), m_inputSums[i].toLatin1());
}

void TestMendolithSave::cleanupTestCase()
{
    BrowseRepairDlg::ChooseFiles = nullptr;
    BrowseRepairDlg::RunCompletionNotice = nullptr;
    PhotoAnswers::CloseDialogSender.clear();
    // The window goes before the work folder is deleted and the state reset, so its destructor
    // still finds both.
    m_window.reset();
    const QString work = DefaultWorkFolder();
    // A QDir with an empty path means the current directory, and removeRecursively would then
    // delete that.
    if (!work.isEmpty())
        QDir(work).removeRecursively();
    RepairState::Reset();
}

// Everything checked into an empty folder: the work folder's tree again,
// byte for byte, with the camera file's row copying nothing.
void TestMendolithSave::savesTheCheckedRows()
{
    QVERIFY(CheckedRows().contains(QStringLiteral("camera.cr2")));
    QVERIFY(CheckedRows().contains(QStringLiteral("photo_[t1].JPG")));
    Save(Dest());
    // The same files, a name with a thumbnail marker in any case among the thumbnails.
    QStringList expected = m_workListing;
    // Only the path in the line changes and the sum stays, so the moved file is still compared
    // byte for byte.
    expected.replaceInStrings(QStringLiteral("./photo_[t1].JPG"), QStringLiteral("./Thumbnail Repaired/photo_[t1].JPG"));
    // The replaced path no longer stands where Listing would put it. Both lists are therefore
    // sorted as whole lines, which begin with the sum.
    expected.sort();
    QStringList saved = Listing(Dest(QStringLiteral("RepairedFiles")));
    saved.sort();
    QCOMPARE(saved, expected);
    QCOMPARE(m_finished.shown, 1);
    QCOMPARE(m_finished.message, QStringLiteral("Image(s) saved successfully."));
    QVERIFY(m_finished.failures.isEmpty());
    QCOMPARE(m_finished.path, Dest(QStringLiteral("RepairedFiles")));
    // After the save: nothing checked, Save shown and disabled, no answer kept.
    QVERIFY(CheckedRows().isEmpty());
    QCOMPARE(m_window->checkBox1_2->checkState(), Qt::Unchecked);
    QVERIFY(m_window->SaveRepairBtn->isVisible() && !m_window->SaveRepairBtn->isEnabled());
    QCOMPARE(RepairState::FolderOverwrite, 0);
    QVERIFY(!RepairState::FolderExistDialog && !RepairState::FileExistDialog);

    // "Click here" opens the folder; OK sets the copy counter back.
    SavingFinishDlg dialog(m_window.get(), Dest(QStringLiteral("RepairedFiles")));
    dialog.ViewSavedFiles->click();
    QCOMPARE(m_links.opened, QList<QUrl>{QUrl::fromLocalFile(Dest(QStringLiteral("RepairedFiles")))});
    // Any value other than 0 would do; it makes the reset by OK visible.
    RepairState::CopyCounter = 4;
    dialog.OkBtn->click();
    QCOMPARE(RepairState::CopyCounter, 0u);
}

void TestMendolithSave::rowsAndFolders_data()
{
    // An empty list stands for all rows, so "nothing checked" needs a name that no row has.
    QTest::addColumn<QStringList>("checked"); // empty: all
    QTest::addColumn<bool>("hideThumbnails");
    QTest::addColumn<bool>("heicInWork");
    QTest::addColumn<QStringList>("saved");   // below RepairedFiles
    QTest::addColumn<QStringList>("folders"); // below the chosen folder
    QTest::addColumn<QString>("message"); // "" no dialog
    const QString ok = QStringLiteral("Image(s) saved successfully.");
    // Differs from the next row only in the dialog. A checked row without a result is answered
    // with a message, while no checked row at all ends silently. The folders are made in both
    // cases.
    QTest::newRow("the camera file alone: nothing to copy, the dialog says so")
        << QStringList{"camera.cr2"} << false << true << QStringList{}
        << QStringList{"./RepairedFiles", "./RepairedFiles/HEIC_Repaired", "./RepairedFiles/Thumbnail Repaired"}
        << QStringLiteral("The checked files hold no repaired image to save.");
    QTest::newRow("nothing checked: nothing copied, no dialog")
        << QStringList{"no such row"} << false << true << QStringList{}
        << QStringList{"./RepairedFiles", "./RepairedFiles/HEIC_Repaired", "./RepairedFiles/Thumbnail Repaired"}
        << QString();
    // exif2_[T1].jpg and exif2_[T2].jpg drop out with the hidden rows. photo_[t1].JPG is still
    // saved, and still lands among the thumbnails because of its name.
    QTest::newRow("thumbnails hidden: not copied, still unchecked after")
        << QStringList{} << true << true
        << QStringList{"./HEIC_Repaired/grid.heic", "./Thumbnail Repaired/photo_[t1].JPG", "./exif2.jpg"}
        << QStringList{"./RepairedFiles", "./RepairedFiles/HEIC_Repaired", "./RepairedFiles/Thumbnail Repaired"}
        << ok;
    // The HEIC folder follows the work folder, not the checked rows: here it is absent, while the
    // other rows get an empty one even when grid.heic is not checked.
    QTest::newRow("no HEIC result in the run: no HEIC folder")
        << QStringList{"exif2.jpg"} << false << false << QStringList{"./exif2.jpg"}
        << QStringList{"./RepairedFiles", "./RepairedFiles/Thumbnail Repaired"} << ok;
    QTest::newRow("upper- and lower-case thumbnail names, one folder")
        << QStringList{"exif2_[T1].jpg", "photo_[t1].JPG"} << false << true
        << QStringList{"./Thumbnail Repaired/exif2_[T1].jpg", "./Thumbnail Repaired/photo_[t1].JPG"}
        << QStringList{"./RepairedFiles", "./RepairedFiles/HEIC_Repaired", "./RepairedFiles/Thumbnail Repaired"}
        << ok;
}

void TestMendolithSave::rowsAndFolders()
{
    QFETCH(QStringList, checked);
    QFETCH(bool, hideThumbnails);
    QFETCH(bool, heicInWork);
    QFETCH(QStringList, saved);
    QFETCH(QStringList, folders);
    QFETCH(QString, message);
    if (checked.isEmpty())
        CheckAll();
    else
        CheckOnly(checked);
    if (hideThumbnails) {
        m_window->ThumbChkbx->setChecked(false);
        m_window->OnThumbnailHideChkBox(false);
    }
    // A run without a HEIC result has no HEIC folder in its work folder.
    const QString heic = Work(QStringLiteral("HEIC_Repaired"));
    // Beside the work folder, not inside it, so the save cannot come across it. The same parent
    // also keeps it a plain rename on one file system.
    const QString aside = RepairState::WorkFolder + QStringLiteral("-heic-aside");
    if (!heicInWork)
        QVERIFY(QDir().rename(heic, aside));
    Save(Dest());
    // Moved back before the first comparison. A failing QCOMPARE leaves the function at once and
    // would otherwise leave the work folder incomplete for the rows after it.
    if (!heicInWork)
        QVERIFY(QDir().rename(aside, heic));

    QStringList names;
    for (const QString &line : Listing(Dest(QStringLiteral("RepairedFiles"))))
        names << line.section(QStringLiteral("  "), 1);
    QCOMPARE(names, saved);
    // Listed from the chosen folder, one level higher than the files above, so "./RepairedFiles"
    // itself is part of the expected list.
    QCOMPARE(Folders(Dest()), folders);
    QCOMPARE(m_finished.shown, message.isEmpty() ? 0 : 1);
    QCOMPARE(m_finished.message, message);
    QVERIFY(CheckedRows().isEmpty());
    // The window is shared, so the thumbnails are shown again for the rows that follow.
    if (hideThumbnails) {
        m_window->ThumbChkbx->setChecked(true);
        m_window->OnThumbnailHideChkBox(true);
    }
}

void TestMendolithSave::folderQuestion_data()
{
    QTest::addColumn<QStringList>("present"); // folders already in the chosen one
    QTest::addColumn<QString>("answer");      // button of the folder question
    QTest::addColumn<QString>("proposal");    // the question's suggestion
    QTest::addColumn<QString>("savedAt");     // exif2.jpg's place; "" none
    QTest::addColumn<QString>("finishedPath"); // the dialog's folder; "" no dialog
    // Rename does not put the files straight into the proposed folder: a new "RepairedFiles" is
    // made inside "Copy(1)_RepairedFiles". The dialog names the outer folder, so savedAt and
    // finishedPath differ by that level.
    QTest::newRow("Rename: the first copy name")
        << QStringList{"RepairedFiles"} << "RenameBtn" << "Copy(1)_RepairedFiles"
        << "Copy(1)_RepairedFiles/RepairedFiles/exif2.jpg" << "Copy(1)_RepairedFiles";
    // The proposal is the first free number: Copy(1) is taken here, so Copy(2) is offered.
    QTest::newRow("Rename with Copy(1) present: Copy(2)")
        << QStringList{"RepairedFiles", "Copy(1)_RepairedFiles"} << "RenameBtn" << "Copy(2)_RepairedFiles"
        << "Copy(2)_RepairedFiles/RepairedFiles/exif2.jpg" << "Copy(2)_RepairedFiles";
    QTest::newRow("Overwrite: into the existing folder")
        << QStringList{"RepairedFiles"} << "OverwriteBtn" << "Copy(1)_RepairedFiles" << "RepairedFiles/exif2.jpg"
        << "RepairedFiles";
    QTest::newRow("Cancel: nothing written, nothing shown")
        << QStringList{"RepairedFiles"} << "CancelBtn" << "Copy(1)_RepairedFiles" << "" << "";
    // Escape is not Cancel here. The save goes on as with Overwrite, whereas Escape on the file
    // question writes nothing.
    QTest::newRow("Escape: on into the existing folder")
        << QStringList{"RepairedFiles"} << "Escape" << "Copy(1)_RepairedFiles" << "RepairedFiles/exif2.jpg"
        << "RepairedFiles";
}

void TestMendolithSave::folderQuestion()
{
    QFETCH(QStringList, present);
    QFETCH(QString, answer);
    QFETCH(QString, proposal);
    QFETCH(QString, savedAt);
    QFETCH(QString, finishedPath);
    for (const QString &folder : present)
        QVERIFY(QDir().mkpath(Dest(folder)));
    CheckOnly({QStringLiteral("exif2.jpg")});
    QStringList shown;
    QPoint centre;
    // Has to be armed before Save, because the click does not return while the question waits for
    // its answer. The lambda runs with the question open, so texts and position are read before a
    // button closes it.
    WhenShown<FolderExist>(this, [&](FolderExist *question) {
        shown << question->FolderNameTxt->text() << question->RenameToText->text();
        QVERIFY(question->FolderNameTxt->isReadOnly() && question->RenameToText->isReadOnly());
        centre = question->geometry().center();
        if (answer == QLatin1String("Escape"))
            QTest::keyClick(question, Qt::Key_Escape);
        else
            question->findChild<QPushButton *>(answer)->click();
    });
    Save(Dest());
    // Two entries also prove that the question came exactly once; a second one would have added
    // two more.
    QCOMPARE(shown, (QStringList{"RepairedFiles", proposal}));
    // Up to 2 pixels of horizontal and vertical distance together, which leaves room for the
    // rounding of halved sizes.
    QVERIFY((centre - m_window->geometry().center()).manhattanLength() <= 2);
    const QStringList listing = Listing(Dest());
    if (savedAt.isEmpty()) {
        QVERIFY(listing.isEmpty());
        QCOMPARE(m_finished.shown, 0);
        QVERIFY(!CheckedRows().isEmpty()); // a cancelled save leaves the rows as they were
        return;
    }
    // One comparison covers content, place and number: the sum comes from the work folder, the
    // path from the row, and a single entry means that nothing else was written anywhere below the
    // chosen folder.
    QCOMPARE(listing, QStringList{QString::fromLatin1(Sha(Work(QStringLiteral("exif2.jpg")))) + "  ./" + savedAt});
    QCOMPARE(m_finished.path, Dest(finishedPath));
    QCOMPARE(m_finished.message, QStringLiteral("Image(s) saved successfully."));

    // The next save starts from "RepairedFiles" again.
    CheckOnly({QStringLiteral("exif2.jpg")});
    // The first "RepairedFiles" is still there after Rename as well as Overwrite, so the question
    // must come again. Had the window kept the new name, the text shown here would be
    // "Copy(1)_RepairedFiles". Cancel ends the save without further files.
    shown.clear();
    WhenShown<FolderExist>(this, [&](FolderExist *question) {
        shown << question->FolderNameTxt->text();
        question->CancelBtn->click();
    });
    Save(Dest());
    QCOMPARE(shown, QStringList{"RepairedFiles"});
}

void TestMendolithSave::fileQuestion_data()
{
    QTest::addColumn<QStringList>("present"); // files in RepairedFiles before
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("proposal");
    QTest::addColumn<QString>("newAt");       // where the repaired copy lands; "" nowhere
    QTest::addColumn<bool>("oldKept");        // exif2.jpg still the old file
    QTest::addColumn<quint32>("counter");
    QTest::addColumn<QString>("message");
    const QString ok = QStringLiteral("Image(s) saved successfully.");
    const QString none = QStringLiteral("0 of 1 image(s) saved.");
    // The counter is 1 even though nothing is renamed: it moves when the proposal is worked out,
    // before the answer. A skipped file counts as not saved, hence "0 of 1".
    QTest::newRow("Skip keeps the old file") << QStringList{"exif2.jpg"} << "SkipBtn" << "Copy(1)_exif2.jpg" << ""
                                             << true << 1u << none;
    QTest::newRow("Overwrite replaces it") << QStringList{"exif2.jpg"} << "OverwriteBtn" << "Copy(1)_exif2.jpg"
                                           << "exif2.jpg" << false << 1u << ok;
    QTest::newRow("Rename: the proposal") << QStringList{"exif2.jpg"} << "RenameBtn" << "Copy(1)_exif2.jpg"
                                          << "Copy(1)_exif2.jpg" << true << 1u << ok;
    // Copy(1) and Copy(2) exist, so the search stops at 3. That number is both in the proposed
    // name and in the counter after the save.
    QTest::newRow("Rename All past Copy(1) and Copy(2): Copy(3)")
        << QStringList{"exif2.jpg", "Copy(1)_exif2.jpg", "Copy(2)_exif2.jpg"} << "RenameAllBtn"
        << "Copy(3)_exif2.jpg" << "Copy(3)_exif2.jpg" << true << 3u << ok;
    QTest::newRow("Escape writes nothing") << QStringList{"exif2.jpg"} << "Escape" << "Copy(1)_exif2.jpg" << ""
                                           << true << 1u << none;
}

void TestMendolithSave::fileQuestion()
{
    QFETCH(QStringList, present);
    QFETCH(QString, answer);
    QFETCH(QString, proposal);
    QFETCH(QString, newAt);
    QFETCH(bool, oldKept);
    QFETCH(quint32, counter);
    QFETCH(QString, message);
    for (const QString &name : present)
        QVERIFY(WriteOld(Dest(QStringLiteral("RepairedFiles/") + name)));
    CheckOnly({QStringLiteral("exif2.jpg")});
    // The old files make RepairedFiles exist, so the folder question comes first. Overwrite leads
    // on into that folder, where the file question can arise.
    AnswerWhenShown<FolderExist>(this, QStringLiteral("OverwriteBtn"));
    QStringList shown;
    WhenShown<AlreadyExistFileDlg>(this, [&](AlreadyExistFileDlg *question) {
        shown << question->FileNameText->text() << question->RenameFileText->text();
        // "1" means visible. The real run had several outputs, so the answers for all files are
        // offered, unlike in fileExistGeometry, where the count is set to 1.
        shown << QString::number(question->RenameAllBtn->isVisible());
        if (answer == QLatin1String("Escape"))
            QTest::keyClick(question, Qt::Key_Escape);
        else
            question->findChild<QPushButton *>(answer)->click();
    });
    Save(Dest());
    QCOMPARE(shown, (QStringList{"exif2.jpg", proposal, "1"}));
    const QString old = Dest(QStringLiteral("RepairedFiles/exif2.jpg"));
    // Compares two truth values, so the same line demands the old text where oldKept is true and
    // its disappearance after Overwrite.
    QCOMPARE(ReadAll(old) == "the old file", oldKept);
    if (!newAt.isEmpty())
        QCOMPARE(Sha(Dest(QStringLiteral("RepairedFiles/") + newAt)), Sha(Work(QStringLiteral("exif2.jpg"))));
    // Rename All starts with 3 files and ends with 4; Overwrite, Skip and Escape stay at 1. find
    // lists hidden files too, so a leftover temporary file would raise the count.
    QCOMPARE(Listing(Dest(QStringLiteral("RepairedFiles"))).size(), present.size() + (newAt.isEmpty() || newAt == "exif2.jpg" ? 0 : 1));
    QCOMPARE(RepairState::CopyCounter, counter);
    QCOMPARE(m_finished.message, message);
    QCOMPARE(m_finished.failures.isEmpty(), message == QLatin1String("Image(s) saved successfully."));
    // A file left out by Skip or Escape is also listed, by name, in the dialog's failures.
    if (!m_finished.failures.isEmpty())
        QVERIFY2(m_finished.failures.startsWith(QLatin1String("exif2.jpg: ")), qPrintable(m_finished.failures));
}

// The destination refuses the copies: every failure is named, the dialog
// does not claim success, an old file an overwrite could not replace
// survives byte for byte and no temporary file is left.
void TestMendolithSave::failures_data()
{
    QTest::addColumn<QString>("kind");
    // The system's own English wording for the error, which has to appear in each failure line.
    QTest::addColumn<QString>("reason");
    QTest::newRow("read-only destination") << "read-only" << "Read-only file system";
    QTest::newRow("full 1 MiB file system") << "full" << "No space left on device";
    QTest::newRow("overwrite on a full file system keeps the old file") << "full-overwrite"
                                                                        << "No space left on device";
}

void TestMendolithSave::failures()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    const bool root = ::geteuid() == 0;
    // The two "full" kinds need a mount, which only root may make. The read-only kind has a way
    // without root below.
    if (!root && kind != QLatin1String("read-only"))
        QSKIP("needs root to mount the small file system");
    QString error;
    const QString mount = Dest(QStringLiteral("mnt"));
    QVERIFY(QDir().mkpath(mount));
    QByteArray oldBytes;
    if (kind == QLatin1String("read-only") && !root) {
        QVERIFY(Run(QStringLiteral("chmod"), {QStringLiteral("0555"), mount}));
        // Replaces the reason from the table: a folder without write permission fails with another
        // error than a read-only file system.
        reason = QStringLiteral("Permission denied");
    } else if (kind == QLatin1String("read-only")) {
        // As root a 0555 folder is still writable: a read-only mount is not.
        QVERIFY2(Run(QStringLiteral("mount"), {"-t", "tmpfs", "-o", "ro,size=1m", "tmpfs", mount}, &error),
                 qPrintable(error));
        // Set only once the mount has worked, so cleanup unmounts it even when a later check
        // fails, and does not try for a mount that never came about.
        m_mount = mount;
    } else {
        const QString image = Dest(QStringLiteral("small.img"));
        // The image lies in the temporary folder beside the mount point, so it is removed together
        // with it.
        QVERIFY2(Run(QStringLiteral("truncate"), {"-s", "1M", image}, &error), qPrintable(error));
        // -F lets mkfs work on a plain file, and -m 0 sets no blocks aside for root, so "full"
        // means the same for every user.
        QVERIFY2(Run(QStringLiteral("/usr/sbin/mkfs.ext2"),
                     QStringList{"-q", "-F", "-m", "0", "-L", "sxmendosmall"} + ExtVolumeIds(QStringLiteral("tst_mendolith_save small ") + image)
                         + QStringList{image},
                     &error),
                 qPrintable(error));
        // Some machines and containers offer no loop device. That says nothing about saving, so
        // the row is skipped and not failed.
        if (!Run(QStringLiteral("mount"), {"-o", "loop", image, mount}, &error))
            QSKIP(qPrintable(QStringLiteral("no loop device to mount the small file system on: ") + error));
        m_mount = mount;
        // The folders and the old file are put in place before the filling, as there is no room
        // for them afterwards. The save then meets its first lack of space when it writes the
        // replacement.
        if (kind == QLatin1String("full-overwrite")) {
            QVERIFY(QDir().mkpath(mount + QStringLiteral("/RepairedFiles/Thumbnail Repaired")));
            QVERIFY(QDir().mkpath(mount + QStringLiteral("/RepairedFiles/HEIC_Repaired")));
            oldBytes = QByteArray(3000, 'o');
            QVERIFY(WriteAll(mount + QStringLiteral("/RepairedFiles/exif2.jpg"), oldBytes));
        }
        // Filled to the last block.
        Run(QStringLiteral("dd"), {"if=/dev/zero", "of=" + mount + "/fill", "bs=1k", "status=none"});
        // Writes out what is still held in memory, so the blocks are really taken before the save
        // starts.
        Run(QStringLiteral("sync"), {});
    }
    const bool overwrite = kind == QLatin1String("full-overwrite");
    if (overwrite) {
        AnswerWhenShown<FolderExist>(this, QStringLiteral("OverwriteBtn"));
        AnswerWhenShown<AlreadyExistFileDlg>(this, QStringLiteral("OverwriteBtn"));
        CheckOnly({QStringLiteral("exif2.jpg")});
    } else {
        // A picture, a thumbnail and a HEIC result, one for each place the save writes to. All
        // three must be reported, so the save may not stop at the first failure.
        CheckOnly({QStringLiteral("exif2.jpg"), QStringLiteral("exif2_[T1].jpg"), QStringLiteral("grid.heic")});
    }
    Save(mount);
    QCOMPARE(m_finished.shown, 1);
    QVERIFY2(m_finished.message != QLatin1String("Image(s) saved successfully."), qPrintable(m_finished.message));
    QCOMPARE(m_finished.message, overwrite ? QStringLiteral("0 of 1 image(s) saved.") : QStringLiteral("0 of 3 image(s) saved."));
    const QStringList lines = m_finished.failures.split(QLatin1Char('\n'));
    // One line for each file that failed, in step with the numbers in the message.
    QCOMPARE(lines.size(), overwrite ? 1 : 3);
    for (const QString &line : lines)
        QVERIFY2(line.contains(reason), qPrintable(m_finished.failures));
    QVERIFY(lines.first().startsWith(QLatin1String("exif2.jpg: ")));
    if (overwrite) {
        QCOMPARE(ReadAll(mount + QStringLiteral("/RepairedFiles/exif2.jpg")), oldBytes);
        // QDir::Hidden is needed to see a temporary file whose name starts with a dot. Subfolders
        // are not part of this list.
        QCOMPARE(QDir(mount + QStringLiteral("/RepairedFiles")).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"exif2.jpg"});
    } else if (kind == QLatin1String("full")) {
        // Nothing half-written is left as if it were a photo.
        for (const QString &line : Listing(mount + QStringLiteral("/RepairedFiles")))
            QFAIL(qPrintable(QStringLiteral("left behind: ") + line));
    }
}

void TestMendolithSave::fileExistGeometry_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<float>("scale");
    QTest::addColumn<QRect>("renameText");
    QTest::addColumn<QRect>("overwriteAll");
    QTest::addColumn<QRect>("skipAll");
    QTest::addColumn<QRect>("label4");
    // Positions at scale 1, one line per language. Longer captions get wider labels and buttons:
    // "Skip All" is 101 wide in EN and 130 in DE, where it also starts 10 further left.
    const struct
    {
        const char *language;
        QRect renameText, overwriteAll, skipAll, label4;
    } rows[] = {
        {"EN", {147, 85, 311, 25}, {190, 190, 101, 27}, {350, 190, 101, 27}, {40, 85, 81, 20}},
        {"CN", {143, 85, 311, 25}, {190, 190, 101, 27}, {350, 190, 101, 27}, {40, 85, 81, 20}},
        {"KO", {143, 85, 311, 25}, {190, 190, 101, 27}, {350, 190, 101, 27}, {40, 85, 81, 20}},
        {"FR", {155, 85, 311, 25}, {190, 190, 101, 27}, {350, 190, 101, 27}, {20, 85, 110, 20}},
        {"DE", {155, 85, 311, 25}, {190, 190, 130, 27}, {340, 190, 130, 27}, {20, 85, 110, 20}},
        {"IT", {140, 85, 311, 25}, {200, 190, 120, 27}, {350, 190, 101, 27}, {20, 85, 110, 20}},
        {"ES", {155, 85, 311, 25}, {200, 190, 130, 27}, {350, 190, 101, 27}, {20, 85, 110, 20}},
        {"JA", {155, 85, 311, 25}, {190, 190, 130, 27}, {350, 190, 120, 27}, {20, 85, 140, 20}},
        {"HI", {155, 85, 311, 25}, {190, 190, 140, 27}, {340, 190, 120, 27}, {20, 85, 110, 20}},
        {"BR", {155, 85, 311, 25}, {190, 190, 130, 27}, {350, 190, 120, 27}, {20, 85, 110, 20}},
        {"DU", {155, 85, 311, 25}, {190, 190, 130, 27}, {350, 190, 120, 27}, {20, 85, 110, 20}},
    };
    // Eleven languages at two scales make 22 rows, named like "DE at 1.25".
    for (float scale : {1.0f, 1.25f}) {
        for (const auto &row : rows)
            QTest::addRow("%s at %.2f", row.language, double(scale))
                << QString::fromLatin1(row.language) << scale << row.renameText << row.overwriteAll << row.skipAll
                << row.label4;
    }
}

void TestMendolithSave::fileExistGeometry()
{
    QFETCH(QString, language);
    QFETCH(float, scale);
    QFETCH(QRect, renameText);
    QFETCH(QRect, overwriteAll);
    QFETCH(QRect, skipAll);
    QFETCH(QRect, label4);
    // Language and scale are set before the dialog is built, so it can lay itself out by them.
    // cleanup puts the global back.
    gRepairProgram.SetLanguage(language);
    gRepairProgram.Scale = scale;
    RepairState::OutputRecordCount = 1; // a run with one output: no "All" answers
    AlreadyExistFileDlg dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Position and size are each multiplied and cut to whole pixels, not rounded. At 1.25 the EN
    // rectangle 147, 85, 311, 25 becomes 183, 106, 388, 31. Scaling the right and bottom edges
    // instead could differ by a pixel.
    const auto scaled = [scale](const QRect &r) {
        return QRect(int(float(r.x()) * scale), int(float(r.y()) * scale), int(float(r.width()) * scale),
                     int(float(r.height()) * scale));
    };
    // The same cut applies to the window: 476 x 259 at 1.25 gives 595 x 323.
    QCOMPARE(dialog.size(), QSize(int(476 * scale), int(259 * scale)));
    QCOMPARE(dialog.RenameFileText->geometry(), scaled(renameText));
    // The "All" buttons are hidden in this test, yet their geometry is set and can be compared.
    QCOMPARE(dialog.OverwriteAllBtn->geometry(), scaled(overwriteAll));
    QCOMPARE(dialog.SkipAllBtn->geometry(), scaled(skipAll));
    QCOMPARE(dialog.label_4->geometry(), scaled(label4));
    // The pictures are not stretched: scale 1 takes the 96-DPI set and 1.25 the 120-DPI set.
    QCOMPARE(dialog.label_3->styleSheet(),
             scale == 1.0f ? QStringLiteral("border-image:url(:/images/96-DPI/24.png);")
                           : QStringLiteral("border-image:url(:/images/120-DPI/24.png);"));
    QVERIFY(dialog.RenameBtn->isVisible() && dialog.OverwriteBtn->isVisible() && dialog.SkipBtn->isVisible());
    QVERIFY(!dialog.RenameAllBtn->isVisible() && !dialog.OverwriteAllBtn->isVisible()
            && !dialog.SkipAllBtn->isVisible());
    // The title is expected in English for every language in the table.
    QCOMPARE(dialog.label_8->text(), QStringLiteral("File Exists"));
    // The count is shared state and not part of what cleanup restores. QtTest runs the slots in
    // the order they are declared, so the tests that save have already run by now.
    RepairState::OutputRecordCount = 0;
    if (language == QLatin1String("EN"))
        Keep(dialog, QStringLiteral("mendolith_file_exists_%1.png").arg(double(scale)));
}

void TestMendolithSave::folderExistGeometry_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<float>("scale");
    QTest::addColumn<QRect>("folderCaption");
    QTest::addColumn<QRect>("renameCaption");
    QTest::addColumn<QRect>("folderName");
    // The icon is 24 wide at scale 1 but 32 at the larger scales, before scaling: at 1.25 that
    // makes 40 x 30 pixels, at 1.5 48 x 36.
    QTest::addColumn<QRect>("icon");
    QTest::newRow("EN at 1.0") << "EN" << 1.0f << QRect(40, 40, 91, 20) << QRect(40, 80, 81, 20)
                               << QRect(157, 40, 295, 25) << QRect(10, 2, 24, 24);
    QTest::newRow("DE at 1.0") << "DE" << 1.0f << QRect(20, 40, 142, 20) << QRect(20, 80, 115, 20)
                               << QRect(157, 40, 295, 25) << QRect(10, 2, 24, 24);
    QTest::newRow("ES at 1.25") << "ES" << 1.25f << QRect(20, 40, 142, 20) << QRect(20, 80, 115, 20)
                                << QRect(167, 40, 295, 25) << QRect(10, 2, 32, 24);
    QTest::newRow("JA at 1.5") << "JA" << 1.5f << QRect(20, 40, 142, 20) << QRect(20, 80, 142, 20)
                               << QRect(167, 40, 295, 25) << QRect(10, 2, 32, 24);
}

// The folder-exists question's table by language, times the scale.
void TestMendolithSave::folderExistGeometry()
{
    QFETCH(QString, language);
    QFETCH(float, scale);
    QFETCH(QRect, folderCaption);
    QFETCH(QRect, renameCaption);
    QFETCH(QRect, folderName);
    QFETCH(QRect, icon);
    gRepairProgram.SetLanguage(language);
    gRepairProgram.Scale = scale;
    // Built but never shown, since the geometry is already there after construction.
    FolderExist dialog(Dest(), QStringLiteral("RepairedFiles"));
    // Cut to whole pixels as in fileExistGeometry: the folder name's x of 167 at 1.25 is 208.75
    // and becomes 208.
    const auto scaled = [scale](const QRect &r) {
        return QRect(int(float(r.x()) * scale), int(float(r.y()) * scale), int(float(r.width()) * scale),
                     int(float(r.height()) * scale));
    };
    QCOMPARE(dialog.size(), QSize(int(500 * scale), int(212 * scale)));
    QCOMPARE(dialog.label_2->geometry(), scaled(folderCaption));
    QCOMPARE(dialog.label_4->geometry(), scaled(renameCaption));
    QCOMPARE(dialog.FolderNameTxt->geometry(), scaled(folderName));
    QCOMPARE(dialog.label_3->geometry(), scaled(icon));
    QCOMPARE(dialog.label_8->text(), QStringLiteral("Folder Exists"));
    // Nothing exists in the new destination, so the search for a free name ends at its first
    // number.
    QCOMPARE(dialog.RenameToText->text(), QStringLiteral("Copy(1)_RepairedFiles"));
    if (language == QLatin1String("EN"))
        Keep(dialog, QStringLiteral("mendolith_folder_exists.png"));
}

// Supplies main with an application object and runs the private slots in order of declaration. The
// .moc include below is needed because the Q_OBJECT class is defined in this source file and not
// in a header.
QTEST_MAIN(TestMendolithSave)
#include "tst_mendolith_save.moc"
