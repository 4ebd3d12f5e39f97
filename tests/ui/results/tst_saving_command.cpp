// The recover command on the real result page over a scanned FAT32 image
// (mkfs.vfat + mcopy): nothing marked, the destination dialog cancelled or
// accepted without a folder, refusals of the destination checks, the
// evidence step, the preview window's and the context menu's Recover, a
// real run whose files equal mcopy's originals (sha256), runs with the
// saving options chosen in their dialog, and the file-exists question
// answered in its real dialog while the run waits.
#include "FileBytes.h"
#include "../kit/KitTestSupport.h"
#include "FakePlatform.h"
#include "FatTestVolume.h"
#include "TestPaths.h"

#include "forensic/EvidenceOnSavingDlg.h"
#include "model/FoundEntry.h"
#include "model/FoundModel.h"
#include "platform/Platform.h"
#include "platform/SettingsStore.h"
#include "ui/kit/KitDialog.h"
#include "ui/kit/ProgressDlg.h"
#include "ui/kit/ResultViews.h"
#include "ui/kit/SaveMessageWdgt.h"
#include "ui/results/FileExistDlg.h"
#include "ui/results/SavingMainWindow.h"
#include "ui/results/SavingRunDialogs.h"
#include "ui/results/SavingSettingsWindow.h"
#include "ui/results/ScanResultPageWdgt.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextEdit>

#include <memory>

namespace {

// One message dialog as Answer() found it. The title stays empty when the dialog has no title
// label, and the text is the joined output of AllTexts().
struct Shown
{
    QString title;
    QString text;
};

// What the dialogs of one command saw and answered.
struct Answers
{
    // The destination dialog: a folder to pick and Save, or cancel when empty.
    QString destination;
    // Takes the same path as typed. With destination left empty no key is typed, so Save is
    // pressed on an empty field.
    bool clickSaveWithoutFolder = false;
    // The destination typed into the field instead of picked.
    bool typed = false;
    // The evidence dialog: the button to press ("save", "skip", "cancel")
    // and whether its five fields are filled first.
    QString evidenceButton = QStringLiteral("cancel");
    // With evidenceButton "save" and this left false, Save is pressed on empty fields, which
    // evidence() expects to end in a "Case Number" message and no run.
    bool fillEvidence = false;
    // File-exists questions: the button (object name, or "close") for each
    // question in turn, the last one repeated; a text typed first.
    QStringList existButtons;
    // Written into each question of the run, not just the first, before its button is pressed.
    QString typedName;
    // Grows in step with proposals: one entry in both per question, so the index of a name here
    // also finds what was proposed for it.
    QStringList askedNames;
    QStringList proposals;
    int destinationDialogs = 0;
    int evidenceDialogs = 0;
    QList<Shown> messages;
};

// Text edits come first, then labels, joined by '|'. Tests look for a sentence with contains(),
// which works while the sentence sits inside one widget; text spread over two widgets has a '|' in
// between.
QString AllTexts(QWidget *dialog)
{
    QStringList parts;
    for (auto *edit : dialog->findChildren<QTextEdit *>())
        parts << edit->toPlainText().trimmed();
    for (auto *label : dialog->findChildren<QLabel *>())
        if (!label->text().isEmpty())
            parts << label->text();
    return parts.join(QLatin1Char('|'));
}

// Runs `command` and answers every dialog it opens.
void Answer(Answers &answers, const std::function<void()> &command)
{
    // A command may sit in a dialog's own event loop until that dialog closes. The timer fires
    // inside such nested loops too, which is how the answers get in before command() returns.
    QTimer timer;
    // Marked on the widget itself: a dialog built on the stack may take the
    // address of the one before it.
    struct Handled
    {
        // An unset property reads as an invalid QVariant, and so as false. The property goes away
        // with its widget, so a later dialog at the same address starts out unhandled.
        bool contains(QWidget *w) const { return w->property("sxAnswered").toBool(); }
        void insert(QWidget *w) { w->setProperty("sxAnswered", true); }
    } handled;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        // A dialog may stay visible for several ticks of 10 ms after its button was pressed. Each
        // branch therefore marks it as handled before acting on it; without the mark the next tick
        // would count and answer it again.
        for (QWidget *top : QApplication::topLevelWidgets()) {
            // The run's progress is followed, not answered; its success
            // panel is no message.
            if (!top->isVisible() || handled.contains(top) || qobject_cast<ProgressDlg *>(top)
                || qobject_cast<QSavingProgress *>(top))
                continue;
            if (qobject_cast<SaveMessageWdgt *>(top)) {
                handled.insert(top);
                top->close();
                continue;
            }
            if (auto *dest = qobject_cast<QSavingMainWindow *>(top)) {
                handled.insert(top);
                ++answers.destinationDialogs;
                if (answers.clickSaveWithoutFolder || answers.typed) {
                    // Typed, or nothing at all: Save explains what it refuses
                    // and keeps the dialog open, so it is closed after.
                    // Later, so that this answering pass returns and can
                    // answer the message Save may show.
                    const QString typed = answers.destination;
                    // The dialog is the context object, so the call is dropped if it is destroyed
                    // first. An accepted folder hides the dialog and the second click is skipped;
                    // after a refusal it is still visible and has to be closed, or command() would
                    // go on waiting in it.
                    QTimer::singleShot(0, dest, [dest, typed] {
                        QTest::keyClicks(dest->DestinationLineEdit, typed);
                        QTest::mouseClick(dest->StartZozozudiButton, Qt::LeftButton);
                        if (dest->isVisible())
                            QTest::mouseClick(dest->CloseButton, Qt::LeftButton);
                    });
                } else if (answers.destination.isEmpty()) {
                    QTest::mouseClick(dest->CloseButton, Qt::LeftButton);
                } else {
                    const QString folder = answers.destination;
                    // Takes the place of the folder chooser that Browse opens. The folder is
                    // captured by value because the hook stays installed after this pass has
                    // ended, until the last line of Answer() removes it.
                    QSavingMainWindow::FolderPickerStandIn = [folder] { return folder; };
                    QTest::mouseClick(dest->BrowseButton, Qt::LeftButton);
                    QTest::mouseClick(dest->StartZozozudiButton, Qt::LeftButton);
                }
            } else if (auto *evidence = qobject_cast<EvidenceOnSavingDlg *>(top)) {
                handled.insert(top);
                ++answers.evidenceDialogs;
                if (answers.fillEvidence) {
                    // Each field gets a text naming itself, such as "value of CaseNumberLineEdit",
                    // so evidence() can tell if two fields were swapped on their way into the
                    // stored details.
                    for (QLineEdit *field : {evidence->CaseNumberLineEdit, evidence->EvidenceNumberLineEdit,
                                             evidence->ExaminerNameLineEdit, evidence->UDLineEdit})
                        field->setText(QStringLiteral("value of ") + field->objectName());
                    // The blanks and the line break are there on purpose: evidence() expects plain
                    // "notes" back, so the text has to be trimmed before it is stored.
                    evidence->NotesLineEdit->setPlainText(QStringLiteral("  notes\n"));
                }
                // Any text other than "save" and "skip" ends at Cancel, a misspelt one too.
                QPushButton *button = answers.evidenceButton == QLatin1String("save") ? evidence->SaveContinueButton
                                      : answers.evidenceButton == QLatin1String("skip") ? evidence->SkipContinueButton
                                                                                         : evidence->CancelButton;
                QTest::mouseClick(button, Qt::LeftButton);
            } else if (auto *exists = qobject_cast<QFileExistDlg *>(top)) {
                handled.insert(top);
                answers.askedNames << exists->FileNameValueLabel->text();
                // Read before typedName overwrites this same field below, so the list holds what
                // the dialog proposed and not what the test typed.
                answers.proposals << exists->RenameToValueLabel->text();
                // Answers are used up until one is left, which then serves the remaining
                // questions. {"RenameBtn", "SkipBtn"} renames at the first question and skips from
                // the second on; an empty list closes the dialog.
                const QString button = answers.existButtons.size() > 1 ? answers.existButtons.takeFirst()
                                                                        : answers.existButtons.value(0, "close");
                if (!answers.typedName.isEmpty())
                    exists->RenameToValueLabel->setText(answers.typedName);
                // Apart from "close", the text must be the object name of a button in the dialog,
                // since findChild() returns null for an unknown name.
                if (button == QLatin1String("close"))
                    exists->close();
                else
                    QTest::mouseClick(exists->findChild<QPushButton *>(button), Qt::LeftButton);
            } else if (auto *kit = qobject_cast<KitDialog *>(top)) {
                // Reached when none of the casts above took the dialog, so what lands in messages
                // is a plain notice. A new dialog that needs an answer of its own must get its
                // branch before this one, or it is recorded here and closed.
                handled.insert(top);
                answers.messages.append({kit->TitleTextLabel() ? kit->TitleTextLabel()->text() : QString(),
                                         AllTexts(kit)});
                kit->close();
            }
        }
    });
    timer.start(10);
    // Answers are given only while this function runs. A saving run may outlive command(), and a
    // question it asks after that would find nobody, so fileExists() waits for the run inside its
    // command.
    command();
    // The timer keeps running for another 50 ms, so a dialog that appears just as the command
    // returns is still answered.
    QTest::qWait(50);
    // The hook is static and would otherwise hand this command's folder to the next Browse click.
    QSavingMainWindow::FolderPickerStandIn = nullptr;
}

QByteArray Sha256(const QString &path)
{
    return FileSha256Hex(path);
}

// Hidden files count, folders do not, and a missing folder gives an empty list. An empty result
// therefore means that no file was written, even if empty folders were made.
QStringList FilesBelow(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

} // namespace

// The tests share one page and one scan result, and init() puts marks and settings back before
// each row. Qt Test runs the slots in the order they are declared; destinationCheckOfCutSizes()
// has to stay last, because it replaces the page, the model and the selected volume with those of
// its patched copy.
class TestSavingCommand : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    std::unique_ptr<ScanResultPageWdgt> m_page;
    fakes::MemorySettingsProvider m_settings;
    // Built with a pointer to m_settings, so it is declared after it: members are destroyed in
    // reverse order, and the provider outlives the scope that refers to it.
    std::unique_ptr<platform::ScopedSettings> m_scopedSettings;
    // Raised before use, so the folders are dest1, dest2 and so on. A folder of its own for each
    // command means that FilesBelow() sees the files of a single run. optionsRuns() also uses the
    // number to name its unzip folder.
    int m_destinations = 0;

    QString NewDestination()
    {
        const QString path = m_dir.filePath(QStringLiteral("dest%1").arg(++m_destinations));
        QDir().mkpath(path);
        return path;
    }

    // After both calls m_Selection[0] agrees with the marks, and tests read MarkedBytes from it
    // straight away as the size a full run needs.
    void MarkAll()
    {
        m_page->MarkAllFoundChecked();
        m_page->StoreScanTotals();
    }

    // Returns true at once when no run was started, so true does not prove that anything was
    // saved; callers look at the files as well. The wait processes events, which lets queued
    // signals of the run reach the page. False means the run was still going after 60 seconds.
    bool WaitForRun()
    {
        return QTest::qWaitFor([this] { return !m_page->SavingThread().isRunning(); }, 60000);
    }

    // Goes through platform::Settings(), so it must be called after initTestCase() has installed
    // m_scopedSettings; then the value lands in m_settings in memory.
    void SetEvidenceSetting(bool on)
    {
        auto store = platform::Settings().Open(platform::SettingsLocationForRegistryPath(gApp.SettingsRegPath));
        store->SetValue(QStringLiteral("EvidenceOnSaving"), on);
    }

private slots:
    void initTestCase()
    {
        PrepareKitEnvironment();
        // Comes before the page is built and before init() stores the evidence setting, so that
        // both work on the settings in memory.
        m_scopedSettings = std::make_unique<platform::ScopedSettings>(&m_settings);
        QVERIFY(m_dir.isValid());
        // A skip here, in initTestCase(), skips the whole test class. m_page is still null then,
        // which cleanupTestCase() copes with, as reset() on an empty pointer does nothing.
        if (QStandardPaths::findExecutable("mkfs.vfat", {"/usr/sbin", "/sbin"}).isEmpty()
            || QStandardPaths::findExecutable("mcopy").isEmpty())
            QSKIP("dosfstools and mtools are needed");
        QProcess p;
        // Leaves save32.img in the folder and the original files below src/, which later tests
        // compare by checksum. The wait has no time limit.
        p.start("bash", {FixtureScript("make_fat.sh"), m_dir.path()});
        QVERIFY(p.waitForFinished(-1) && p.exitCode() == 0);
        EnsureFatReader();
        SelectFatVolumeImage(m_dir.filePath("save32.img"), 1, 0);
        ClearFoundModel();
        gApp.ScanCategoryFlags = {1, 0, 0, 0, 0, 0, 0, 0};
        m_page = std::make_unique<ScanResultPageWdgt>();
        m_page->InitScanView();
        // Set up before the scan starts, so the end of a very quick scan is not missed.
        QSignalSpy finished(&m_page->Readers().m_FatThread, &QThread::finished);
        Answers ignored;
        Answer(ignored, [&] {
            m_page->StartQuickScan();
            // Whether it ended is checked once the answers are back.
            (void)QTest::qWaitFor([&] { return !finished.isEmpty(); }, 120000);
            // Events run for a further 200 ms while the answers are still on, so a dialog opened
            // after the thread's end does not stay in the way of the first test.
            QTest::qWait(200);
        });
        QVERIFY(!finished.isEmpty());
        // Guards the tests that follow: on an almost empty result, marks and sizes would compare
        // equal without showing much.
        QVERIFY(gApp.FoundFileCount > 5);
    }

    void cleanupTestCase()
    {
        // The page goes first, while the settings, the found entries and the drive list it works
        // with still exist.
        m_page.reset();
        m_scopedSettings.reset();
        ClearFoundModel();
        FreeGlobalDriveList();
        FinishKitEnvironment();
    }

    // Runs before each data row, not just once per test function, so a row may change the state
    // set here without putting it back.
    void init()
    {
        ResetKitState();
        gApp.ResultViewMode = 1;
        // Details kept from an earlier "save" row would stop the evidence dialog from being shown
        // again for the same source.
        gSavingRunTexts.ClearEvidence();
        // The edition of the "standard edition" row, which is not asked for evidence, so tests on
        // other subjects get no extra dialog.
        gApp.EditionCode = 4;
        SetEvidenceSetting(false);
        // Replaces the fakes of an earlier row. Those capture local variables of their test by
        // reference, so they must not be called once that test has returned.
        m_page->DestinationChecks = SystemDestinationProbe();
        // Needed each time, because the end of a run clears the marks of what it saved.
        MarkAll();
    }

    // Nothing marked, or a view outside the four lists: "No files
    // selected." and no destination dialog; a busy page does nothing.
    void nothingMarked()
    {
        // Undoes the marks that init() has just set.
        m_page->ResetMarksAfterSave();
        Answers answers;
        Answer(answers, [&] { m_page->OnRecover(); });
        QCOMPARE(answers.destinationDialogs, 0);
        QCOMPARE(answers.messages.size(), 1);
        QCOMPARE(answers.messages[0].title, QStringLiteral("Select Data"));
        QVERIFY(answers.messages[0].text.contains(QStringLiteral("No files selected.")));

        // Everything is marked again, so the message below can come only from the view mode and
        // not from an empty selection.
        MarkAll();
        gApp.ResultViewMode = 7;
        Answers outside;
        Answer(outside, [&] { m_page->OnRecover(); });
        QCOMPARE(outside.destinationDialogs, 0);
        QCOMPARE(outside.messages.size(), 1);
        gApp.ResultViewMode = 1;

        gApp.RightPaneFillBusy = 1;
        Answers busy;
        Answer(busy, [&] { m_page->OnRecover(); });
        // Cleared before the compare: a failing QCOMPARE leaves the function at once and would
        // leave the page busy for the tests after it.
        gApp.RightPaneFillBusy = 0;
        // Neither count can be negative, so a sum of 0 means neither a dialog nor a message.
        QCOMPARE(busy.destinationDialogs + busy.messages.size(), 0);
    }

    // Cancel starts nothing and keeps every mark; Save without a folder
    // tells "Invalid Destination".
    void cancelAndEmptyDestination()
    {
        // Read before the command; the compare after Cancel shows that the marked bytes did not
        // change.
        const qint64 marked = m_page->m_Selection[0].MarkedBytes;
        Answers cancel;
        Answer(cancel, [&] { m_page->OnRecover(); });
        QCOMPARE(cancel.destinationDialogs, 1);
        QVERIFY(cancel.messages.isEmpty());
        QVERIFY(!m_page->SavingThread().isRunning());
        QCOMPARE(m_page->m_Selection[0].MarkedBytes, marked);

        Answers empty;
        empty.clickSaveWithoutFolder = true;
        Answer(empty, [&] { m_page->OnRecover(); });
        QCOMPARE(empty.messages.size(), 1);
        QCOMPARE(empty.messages[0].title, QStringLiteral("Invalid Destination"));
        QVERIFY(empty.messages[0].text.contains(QStringLiteral("Choose a valid destination to save data.")));
        QVERIFY(!m_page->SavingThread().isRunning());
    }

    // A typed folder saves as a picked one does, made when missing; a
    // relative path or the path of a file is refused with a sentence and
    // nothing is written.
    void typedDestination_data()
    {
        // "new", "missing" and "file" are placeholders that typedDestination() turns into real
        // paths; "relative/folder" is typed as it stands.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("saves");
        QTest::newRow("full path") << "new" << true;
        QTest::newRow("spaces around") << " new " << true;
        QTest::newRow("relative") << "relative/folder" << false;
        QTest::newRow("folder not made yet") << "missing" << true;
        QTest::newRow("a file") << "file" << false;
    }
    void typedDestination()
    {
        QFETCH(QString, typed);
        QFETCH(bool, saves);
        Answers answers;
        answers.typed = true;
        // Made for the refused rows too, where it is the folder that must still be empty at the
        // end.
        const QString folder = NewDestination();
        QString text = typed;
        // Compared without blanks but replaced inside the full text, so " new " becomes the folder
        // with a blank on either side. The saved files are then expected under the trimmed path.
        if (typed.trimmed() == QLatin1String("new"))
            text.replace(QLatin1String("new"), folder);
        else if (typed == QLatin1String("missing"))
            text = folder + QStringLiteral("/not-there");
        else if (typed == QLatin1String("file"))
            text = m_dir.filePath("save32.img");
        answers.destination = text;
        Answer(answers, [&] { m_page->OnRecover(); });
        QCOMPARE(answers.destinationDialogs, 1);
        if (saves) {
            QVERIFY(answers.messages.isEmpty());
            QVERIFY(WaitForRun());
            QVERIFY(!FilesBelow(text.trimmed()).isEmpty());
            return;
        }
        QCOMPARE(answers.messages.size(), 1);
        QCOMPARE(answers.messages[0].title, QStringLiteral("Invalid Destination"));
        QVERIFY(answers.messages[0].text.contains(text.trimmed()));
        QVERIFY(!m_page->SavingThread().isRunning());
        QVERIFY(FilesBelow(folder).isEmpty());
    }

    // The destination checks through the page, their questions faked: on
    // the source, one byte short (both sizes shown), exactly enough.
    void destinationChecks_data()
    {
        QTest::addColumn<bool>("onSource");
        // Free bytes relative to the marked bytes. With 1000 bytes marked, -1 offers 999 and is
        // refused, while 0 offers exactly 1000 and is accepted. The row on the source has 100
        // bytes to spare, so lack of space cannot be what refuses it.
        QTest::addColumn<qint64>("freeDelta");
        QTest::addColumn<QString>("title");
        QTest::newRow("on the source") << true << qint64(100) << "Invalid Destination";
        QTest::newRow("one byte short") << false << qint64(-1) << "Insufficient Space";
        QTest::newRow("exactly enough") << false << qint64(0) << "";
    }
    void destinationChecks()
    {
        QFETCH(bool, onSource);
        QFETCH(qint64, freeDelta);
        QFETCH(QString, title);
        const qint64 marked = m_page->m_Selection[0].MarkedBytes;
        QString askedSource;
        // The first function is given the destination and the source and tells whether they share
        // a partition; the second returns the free bytes at the destination. Both refer to locals
        // of this test, and init() replaces them before the next one.
        m_page->DestinationChecks = {[&](const QString &, const QString &source) {
                                         askedSource = source;
                                         return onSource;
                                     },
                                     [&](const QString &) { return quint64(marked + freeDelta); }};
        Answers answers;
        answers.destination = NewDestination();
        Answer(answers, [&] { m_page->OnRecover(); });
        // Shows that the source handed to the check is the image file, and that the check was
        // asked at all: askedSource starts out empty.
        QCOMPARE(askedSource, m_dir.filePath("save32.img"));
        // An empty title stands for the accepted row, which has to save files and leaves before
        // the checks of the refusals.
        if (title.isEmpty()) {
            QVERIFY(answers.messages.isEmpty());
            QVERIFY(WaitForRun());
            QVERIFY(!FilesBelow(answers.destination).isEmpty());
            return;
        }
        QVERIFY(!m_page->SavingThread().isRunning());
        QVERIFY(FilesBelow(answers.destination).isEmpty());
        QCOMPARE(answers.messages.size(), 1);
        QCOMPARE(answers.messages[0].title, title);
        // Besides the source row, only the row one byte short gets here, which is why the
        // available size is formatted from marked - 1.
        if (onSource)
            QVERIFY(answers.messages[0].text.contains(
                QStringLiteral("You can't save on the partition from which you are recovering data.")));
        else
            QVERIFY(answers.messages[0].text.contains(
                QStringLiteral("Required Space: ") + GlobalApp::FormatSizeWithTerabytes(marked) + QStringLiteral(", ")
                + QStringLiteral("Available Space: ") + GlobalApp::FormatSizeWithTerabytes(marked - 1)));
    }

    // The evidence step: only in the forensic editions while the setting is
    // on and no details were given for this source.
    void evidence_data()
    {
        QTest::addColumn<int>("edition");
        QTest::addColumn<int>("product");
        QTest::addColumn<bool>("setting");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("fill");
        QTest::addColumn<int>("dialogs");
        QTest::addColumn<bool>("runs");
        QTest::addColumn<int>("details");
        // Whether the next Recover shows the evidence dialog. Only stored details or a setting or
        // edition that does not ask keep it away: after "skip" the run went ahead but nothing was
        // stored, so it asks again, while after a complete "save" it does not.
        QTest::addColumn<bool>("askedAgain");
        // An int rather than the enum, since the type streamed into a row must match the type of
        // its column.
        const int data = ProductDataRecovery;
        QTest::newRow("setting off") << 6 << data << false << "cancel" << false << 0 << true << 0 << false;
        QTest::newRow("standard edition") << 4 << data << true << "cancel" << false << 0 << true << 0 << false;
        QTest::newRow("photo edition") << 1 << int(ProductPhotoRecovery) << true << "cancel" << false << 0 << true
                                       << 0 << false;
        QTest::newRow("cancel") << 6 << data << true << "cancel" << false << 1 << false << 0 << true;
        QTest::newRow("skip") << 7 << data << true << "skip" << false << 1 << true << 0 << true;
        QTest::newRow("save, a field empty") << 6 << data << true << "save" << false << 1 << false << 0 << true;
        QTest::newRow("save") << 6 << data << true << "save" << true << 1 << true << 5 << false;
        QTest::newRow("save, toolkit edition") << 7 << data << true << "save" << true << 1 << true << 5 << false;
    }
    void evidence()
    {
        QFETCH(int, edition);
        QFETCH(int, product);
        QFETCH(bool, setting);
        QFETCH(QString, button);
        QFETCH(bool, fill);
        QFETCH(int, dialogs);
        QFETCH(bool, runs);
        QFETCH(int, details);
        QFETCH(bool, askedAgain);
        // Set per row on top of what init() chose. The evidence setting, switched off there,
        // follows two lines below.
        gApp.Product = quint8(product);
        gApp.EditionCode = quint8(edition);
        SetEvidenceSetting(setting);
        Answers answers;
        answers.destination = NewDestination();
        answers.evidenceButton = button;
        answers.fillEvidence = fill;
        Answer(answers, [&] { m_page->OnRecover(); });
        QCOMPARE(answers.evidenceDialogs, dialogs);
        QVERIFY(WaitForRun());
        // Rows that cancel or leave the fields empty start no run, so the folder made for them has
        // to stay empty.
        QCOMPARE(!FilesBelow(answers.destination).isEmpty(), runs);
        QCOMPARE(gSavingRunTexts.EvidenceDetails.size(), details);
        if (button == QLatin1String("save") && !fill) {
            QCOMPARE(answers.messages.size(), 1);
            QCOMPARE(answers.messages[0].title, QStringLiteral("Case Number"));
            QVERIFY(answers.messages[0].text.contains(QStringLiteral("Enter a case number.")));
        }
        if (details) {
            using Pair = QPair<QString, QString>;
            // The order is part of the check. The notes were typed as "  notes" with a line break
            // and are expected without the blanks around them.
            const QList<Pair> expected = {{"Case Number", "value of CaseNumberLineEdit"},
                                          {"Evidence Number", "value of EvidenceNumberLineEdit"},
                                          {"Examiner Name", "value of ExaminerNameLineEdit"},
                                          {"Unique Description", "value of UDLineEdit"},
                                          {"Notes", "notes"}};
            QCOMPARE(gSavingRunTexts.EvidenceDetails, expected);
        }
        // The next Recover of the same source.
        MarkAll();
        // Cancel is the answer if the dialog shows up. If it does not, the command goes on to a
        // real run, so that run is waited for before the count is compared.
        Answers next;
        next.destination = NewDestination();
        next.evidenceButton = QStringLiteral("cancel");
        Answer(next, [&] { m_page->OnRecover(); });
        QVERIFY(WaitForRun());
        QCOMPARE(next.evidenceDialogs == 1, askedAgain);
    }

    // The preview window's Recover marks only the selected row (after the
    // "Updating list" pass); the context menu adds it to the marks.
    void previewAndContextMenu()
    {
        // Two found files as right-pane rows, the second selected.
        QList<FoundEntry *> files;
        // Takes the first two entries that are not folders (0x10 is the directory bit of FAT
        // attributes) and have content, so that their size shows up in the marked bytes.
        for (auto it = gApp.FoundIdIndex.cbegin(); it != gApp.FoundIdIndex.cend() && files.size() < 2; ++it)
            if (!(it.value()->attributes & 0x10) && it.value()->size > 0)
                files << it.value();
        QCOMPARE(files.size(), 2);
        gApp.DetailsViewActive = 1;
        m_page->m_pRightTree->clear();
        QTreeWidgetItem *selected = nullptr;
        // The loop leaves selected on the row made last, which belongs to files.last(); chosen
        // below depends on that.
        for (FoundEntry *file : files) {
            auto *row = new QTreeWidgetItem(m_page->m_pRightTree);
            row->setText(1, QStringLiteral("File"));
            row->setText(2, QString::number(file->id));
            row->setCheckState(0, Qt::Unchecked);
            selected = row;
        }
        selected->setSelected(true);
        const FoundEntry *chosen = files.last();

        // No selection: nothing happens, the origin is still recorded.
        selected->setSelected(false);
        Answers none;
        Answer(none, [&] { m_page->OnRecoverFilesOnRightClick(); });
        QCOMPARE(none.destinationDialogs, 0);
        // The origin is 2 for the context menu and 1 for the preview window's Recover, checked
        // further down.
        QCOMPARE(int(m_page->RecoverOrigin), 2);
        selected->setSelected(true);

        // The selection the run starts with (the run's end clears what it saved).
        qint64 bytesAtStart = -1;
        int filesAtStart = -1;
        // The connection is kept so that it can be cut once this part is done; the preview part
        // below makes its own to the same two variables.
        QMetaObject::Connection atStart =
            connect(&m_page->SavingThread(), &QSavingFilesThread::ProcessStart, this, [&] {
                filesAtStart = m_page->m_Selection[0].MarkedFiles;
                bytesAtStart = m_page->m_Selection[0].MarkedBytes;
            });
        const qint64 allMarked = m_page->m_Selection[0].MarkedBytes;
        Answers menu;
        menu.destination = NewDestination();
        Answer(menu, [&] { m_page->OnRecoverFilesOnRightClick(); });
        QVERIFY(WaitForRun());
        QTest::qWait(50);
        QCOMPARE(menu.destinationDialogs, 1);
        QVERIFY(gApp.CheckedListIds.contains(chosen->id));
        // init() had marked everything, the chosen file included, so adding it again must leave
        // the sum of bytes as it was.
        QCOMPARE(bytesAtStart, allMarked);
        disconnect(atStart);

        // Gives the preview command marks on other files to remove. Without them, a single marked
        // file at the start would prove nothing.
        MarkAll();
        m_page->m_pRightTree->clear();
        auto *row = new QTreeWidgetItem(m_page->m_pRightTree);
        row->setText(1, QStringLiteral("File"));
        row->setText(2, QString::number(chosen->id));
        row->setText(3, QString::number(chosen->parentId));
        row->setText(15, QString::number(chosen->fsKind));
        row->setCheckState(0, Qt::Unchecked);
        row->setSelected(true);
        QSignalSpy opened(m_page.get(), &ScanResultPageWdgt::UncheckAllSelectedItemForPreviewSaving);
        QSignalSpy progress(m_page.get(), &ScanResultPageWdgt::UncheckAllProgress);
        QSignalSpy finished(m_page.get(), &ScanResultPageWdgt::UncheckAllFinish);
        atStart = connect(&m_page->SavingThread(), &QSavingFilesThread::ProcessStart, this, [&] {
                filesAtStart = m_page->m_Selection[0].MarkedFiles;
                bytesAtStart = m_page->m_Selection[0].MarkedBytes;
            });
        Answers preview;
        preview.destination = NewDestination();
        Answer(preview, [&] { m_page->OnRecoverSelectedFiles(); });
        QVERIFY(WaitForRun());
        QTest::qWait(50);
        disconnect(atStart);
        QCOMPARE(int(m_page->RecoverOrigin), 1);
        QCOMPARE(opened.size(), 1);
        // The first argument of the opening signal is the number of entries the pass will go
        // through.
        QCOMPARE(opened[0][0].toULongLong(), qulonglong(gApp.FoundIdIndex.size()));
        // One progress signal per started block of 4096 entries, by rounding up: 20 entries give
        // 4115 / 4096 = 1, 4096 still give 1, and 4097 give 8192 / 4096 = 2.
        QCOMPARE(progress.size(), (gApp.FoundIdIndex.size() + 4095) / 4096);
        QCOMPARE(finished.size(), 1);
        QVERIFY(!m_page->m_pProgressDlg->isVisible());
        // The chosen file is the only id left, so the marks from MarkAll() are gone.
        QCOMPARE(gApp.CheckedListIds.keys(), QList<quint32>{chosen->id});
        QCOMPARE(filesAtStart, 1);
        QCOMPARE(bytesAtStart, qint64(chosen->size));
        QCOMPARE(gApp.WholeResultSelected, quint8(0));
        // The rows and the details view belong to this test alone and are removed before the next
        // one uses the page.
        m_page->m_pRightTree->clear();
        gApp.DetailsViewActive = 0;
    }

    // Everything marked, a real run: the whole-result flag is set, and every
    // file mcopy copied in comes back with its own content.
    void realRun()
    {
        Answers answers;
        answers.destination = NewDestination() + QStringLiteral("/not yet made");
        // From the moment the run starts its window keeps every other window
        // from input: no click changes the marks or lists the run reads.
        bool started = false;
        bool held = false;
        Answer(answers, [&] {
            m_page->OnRecover();
            // A small image may be saved before this line is reached, so a run that has already
            // ended counts as started too.
            started = m_page->SavingThread().isRunning() || m_page->SavingThread().isFinished();
            // Read inside the command, right after OnRecover() returns and before Answer() goes on
            // processing events.
            held = qobject_cast<QSavingProgress *>(QApplication::activeModalWidget()) != nullptr;
        });
        QVERIFY(started);
        QVERIFY(held);
        QVERIFY(answers.messages.isEmpty());
        QCOMPARE(gApp.WholeResultSelected, quint8(1));
        QVERIFY(WaitForRun());
        // Files are matched by content and not by name, so a file saved under a changed name still
        // counts. Files with equal content share one checksum in the set.
        QSet<QByteArray> saved;
        for (const QString &file : FilesBelow(answers.destination + QStringLiteral("/#Root")))
            saved.insert(Sha256(file));
        for (const char *name : {"empty.txt", "one.txt", "a_b.txt", "report.doc", "report2.doc", "big.bin",
                                 "after.bin", "frag.bin", "special.txt", "uni.txt", "long.txt"})
            QVERIFY2(saved.contains(Sha256(m_dir.filePath(QStringLiteral("src/") + QLatin1String(name)))), name);
    }

    // Options chosen in their dialog, then a run: one "Recovered Data.zip"
    // that unzip tests clean and whose entries are mcopy's files; an
    // exclude filter; only deleted files (the oracle is fls -rd).
    void optionsRuns_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::newRow("single zip") << "zip";
        QTest::newRow("exclude *.doc") << "exclude";
        QTest::newRow("only deleted") << "deleted";
    }
    void optionsRuns()
    {
        QFETCH(QString, choice);
        {
            // The three load calls fill the dialog from the current options before one of them is
            // changed. It is never shown, so the answering timer has no part in it; OK takes the
            // choice over, and the scope ends the dialog before Recover starts.
            SavingSettingsWindow d(1);
            d.LoadZipOptions();
            d.LoadDeletedMode();
            d.LoadExtensionFilter();
            if (choice == QLatin1String("zip")) {
                d.CreateZipCheckBox->setChecked(true);
                d.ZipSingleRadionButton->setChecked(true);
            } else if (choice == QLatin1String("exclude")) {
                // The pattern takes effect through the Add button; the text in the box alone is
                // not yet a filter.
                d.AddFilterComboBox->setCurrentText(QStringLiteral("*.doc"));
                QTest::mouseClick(d.AddButton, Qt::LeftButton);
                d.ExcludeButton->setChecked(true);
            } else {
                d.DeletedOnlyRadioButton->setChecked(true);
            }
            QTest::mouseClick(d.OkButton, Qt::LeftButton);
        }
        Answers answers;
        answers.destination = NewDestination();
        Answer(answers, [&] { m_page->OnRecover(); });
        QVERIFY(WaitForRun());
        const QString root = answers.destination + QStringLiteral("/#Root");
        const QStringList live = {"empty.txt", "one.txt", "a_b.txt", "report.doc", "report2.doc", "big.bin",
                                  "after.bin", "frag.bin", "special.txt", "uni.txt", "long.txt"};
        if (choice == QLatin1String("zip")) {
            // Put back before the first compare, because a failing one returns at once and the zip
            // options would leak into later rows. The other two branches do the same with their
            // options.
            gApp.SaveAsZip = gApp.ZipToSingleFile = 0;
            const QString zip = answers.destination + QStringLiteral("/Recovered Data.zip");
            // Compares the complete list: the zip has to be the sole file, with no loose copies
            // beside it.
            QCOMPARE(FilesBelow(answers.destination), QStringList{zip});
            int code = -1;
            QProcess unzip;
            // -t checks the entries against their stored checksums without writing them, and exit
            // code 0 means no error was found.
            unzip.start(QStringLiteral("unzip"), {QStringLiteral("-tq"), zip});
            QVERIFY(unzip.waitForFinished(-1));
            QCOMPARE(unzip.exitCode(), 0);
            const QString out = m_dir.filePath(QStringLiteral("unzipped%1").arg(m_destinations));
            unzip.start(QStringLiteral("unzip"), {QStringLiteral("-q"), zip, QStringLiteral("-d"), out});
            QVERIFY(unzip.waitForFinished(-1));
            code = unzip.exitCode();
            QCOMPARE(code, 0);
            QSet<QByteArray> saved;
            for (const QString &file : FilesBelow(out))
                saved.insert(Sha256(file));
            for (const QString &name : live)
                QVERIFY2(saved.contains(Sha256(m_dir.filePath(QStringLiteral("src/") + name))), qPrintable(name));
        } else if (choice == QLatin1String("exclude")) {
            gApp.SaveFilterList.clear();
            gApp.SaveFilterExclude = 0;
            const QStringList files = FilesBelow(root);
            QSet<QByteArray> saved;
            for (const QString &file : files) {
                // The name check covers whatever was saved, while the loop below shows that the
                // filter dropped nothing but the .doc files.
                QVERIFY2(!file.endsWith(QStringLiteral(".doc"), Qt::CaseInsensitive), qPrintable(file));
                saved.insert(Sha256(file));
            }
            for (const QString &name : live)
                if (!name.endsWith(QStringLiteral(".doc")))
                    QVERIFY2(saved.contains(Sha256(m_dir.filePath(QStringLiteral("src/") + name))), qPrintable(name));
        } else {
            gApp.SaveScope = 1;
            // fls -rd: the deleted files of the image, by name.
            QProcess fls;
            // -r goes into subfolders, -d lists deleted entries only, and -p prints full paths.
            fls.start(QStringLiteral("fls"), {QStringLiteral("-rdp"), m_dir.filePath("save32.img")});
            if (!fls.waitForStarted(10000))
                QSKIP("The Sleuth Kit (fls) is missing");
            QVERIFY(fls.waitForFinished(-1));
            QSet<QString> deleted;
            for (const QString &line : QString::fromUtf8(fls.readAllStandardOutput()).split(QLatin1Char('\n'))) {
                // Only regular files are kept; folders are listed with other type letters and are
                // not expected among the saved files.
                if (!line.startsWith(QStringLiteral("r/r")))
                    continue;
                // The path follows the tab, and its last part is the name. A line ending in a tab
                // and "dir/_old.txt" gives "_old.txt", in lower case like the saved names.
                const QString path = line.section(QLatin1Char('\t'), 1);
                deleted.insert(path.section(QLatin1Char('/'), -1).toLower());
            }
            QVERIFY(!deleted.isEmpty());
            QSet<QString> saved;
            for (const QString &file : FilesBelow(root))
                saved.insert(QFileInfo(file).fileName().toLower());
            // Equal sets mean that no deleted file is missing and no live one was saved. Two files
            // with the same name count as one here.
            QCOMPARE(saved, deleted);
        }
    }

    // The file-exists question in its real dialog while the run waits, on
    // a destination already holding one.txt, Copy1_one.txt and a_b.txt:
    // the proposal, each answer, and the files and contents it leaves.
    void fileExists_data()
    {
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QString>("typed");
        // Two when one.txt and a_b.txt are each asked about, one when an "all" button settles the
        // second without a question.
        QTest::addColumn<int>("questions");
        QTest::addColumn<QString>("newOne");   // where one.txt's data went ("" nowhere new)
        QTest::addColumn<bool>("oneReplaced"); // the old one.txt was overwritten
        QTest::newRow("rename as proposed") << QStringList{"RenameBtn", "SkipBtn"} << "" << 2 << "Copy2_one.txt"
                                            << false;
        // A slash in the typed name must not lead into a subfolder: it turns into an underscore.
        QTest::newRow("rename typed") << QStringList{"RenameBtn", "SkipBtn"} << "x/y.txt" << 2 << "x_y.txt" << false;
        QTest::newRow("skip") << QStringList{"SkipBtn"} << "" << 2 << "" << false;
        QTest::newRow("overwrite") << QStringList{"OverBtn", "SkipBtn"} << "" << 2 << "" << true;
        QTest::newRow("rename all") << QStringList{"RenAllBtn"} << "" << 1 << "Copy2_one.txt" << false;
        QTest::newRow("skip all") << QStringList{"SkipAllBtn"} << "" << 1 << "" << false;
        QTest::newRow("overwrite all") << QStringList{"OverAllBtn"} << "" << 1 << "" << true;
        // Closing the dialog acts as a skip of this one file: the second file is still asked about
        // and nothing new is written.
        QTest::newRow("closed") << QStringList{"close"} << "" << 2 << "" << false;
    }
    void fileExists()
    {
        QFETCH(QStringList, buttons);
        QFETCH(QString, typed);
        QFETCH(int, questions);
        QFETCH(QString, newOne);
        QFETCH(bool, oneReplaced);
        const QString dest = NewDestination();
        const QString root = dest + QStringLiteral("/#Root");
        QDir().mkpath(root);
        // Copy1_one.txt is taken as well, so the free name proposed for one.txt has to be
        // Copy2_one.txt, while for a_b.txt it is Copy1_a_b.txt.
        for (const char *name : {"one.txt", "Copy1_one.txt", "a_b.txt"}) {
            QFile f(root + QLatin1Char('/') + QLatin1String(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("old");
        }
        const QByteArray oldSum = Sha256(root + QStringLiteral("/one.txt"));
        const QByteArray oneSum = Sha256(m_dir.filePath(QStringLiteral("src/one.txt")));
        // Only the two root files one.txt and a_b.txt are marked.
        const auto markTwo = [] {
            // Sets the mark of each entry, the unwanted ones too, because init() had marked
            // everything. Names are compared in lower case, and an entry without a name is left
            // unmarked. The two files match the count of 2 given to SetSavingParams().
            for (auto it = gApp.FoundIdIndex.cbegin(); it != gApp.FoundIdIndex.cend(); ++it) {
                FoundEntry *e = it.value();
                const QString name = e->name ? QString::fromUtf16(e->name).toLower() : QString();
                e->treeMark = (name == QLatin1String("one.txt") || name == QLatin1String("a_b.txt"))
                                  ? kMarkChecked
                                  : kMarkUnchecked;
            }
        };
        markTwo();
        gApp.ResultViewMode = 1;
        Answers answers;
        answers.existButtons = buttons;
        answers.typedName = typed;
        // The run is started directly on the thread, past the destination dialog and its checks.
        // The wait belongs inside the command, since the run stands still at a question until the
        // answering timer presses a button.
        Answer(answers, [&] {
            m_page->SavingThread().SetSavingParams(dest, 0, 0, 0, 1, nullptr, gApp.FoundListHead, 2);
            QVERIFY(WaitForRun());
        });
        QCOMPARE(answers.askedNames.size(), questions);
        // Looked up by name, so the check of the proposal does not depend on the order of the
        // questions.
        const int oneAt = answers.askedNames.indexOf(QStringLiteral("one.txt"));
        QVERIFY(oneAt >= 0);
        QCOMPARE(answers.proposals.at(oneAt), QStringLiteral("Copy2_one.txt"));
        QCOMPARE(Sha256(root + QStringLiteral("/one.txt")), oneReplaced ? oneSum : oldSum);
        QCOMPARE(Sha256(root + QStringLiteral("/Copy1_one.txt")), oldSum);
        // a_b.txt was asked after one.txt, or silenced by an "all" answer.
        const bool abReplaced = buttons.first() == QLatin1String("OverAllBtn");
        QCOMPARE(Sha256(root + QStringLiteral("/a_b.txt")),
                 abReplaced ? Sha256(m_dir.filePath(QStringLiteral("src/a_b.txt"))) : oldSum);
        QStringList expected = {"Copy1_one.txt", "a_b.txt", "one.txt"};
        // "rename all" ends with five files: the three old ones, Copy2_one.txt and Copy1_a_b.txt.
        // A single rename ends with four, because the second file is skipped.
        if (!newOne.isEmpty()) {
            QCOMPARE(Sha256(root + QLatin1Char('/') + newOne), oneSum);
            expected << newOne;
            if (buttons.first() == QLatin1String("RenAllBtn"))
                expected << QStringLiteral("Copy1_a_b.txt");
        }
        expected.sort();
        QStringList present = QDir(root).entryList(QDir::Files);
        present.sort();
        // The whole folder listing is compared, so a leftover or doubly written file fails the row
        // as well.
        QCOMPARE(present, expected);
        if (buttons.first() == QLatin1String("SkipAllBtn")) {
            // The next run asks again.
            markTwo();
            Answers next;
            next.existButtons = QStringList{"SkipAllBtn"};
            Answer(next, [&] {
                m_page->SavingThread().SetSavingParams(dest, 0, 0, 0, 1, nullptr, gApp.FoundListHead, 2);
                QVERIFY(WaitForRun());
            });
            // "Skip all" holds for one run only. Had it been remembered, this second run would
            // have asked nothing.
            QCOMPARE(next.askedNames.size(), 1);
        }
    }

    // A copy of the volume whose big.bin claims 32 MiB over its 300,000
    // bytes of clusters, scanned on a page of its own: the listing cuts the
    // size to the clusters, so the marked bytes the destination check asks
    // for are what can be saved, not the recorded size.
    void destinationCheckOfCutSizes()
    {
        const QString copy = m_dir.filePath(QStringLiteral("oversize32.img"));
        // QFile::copy() refuses to overwrite an existing file.
        QFile::remove(copy);
        QVERIFY(QFile::copy(m_dir.filePath("save32.img"), copy));
        QFile image(copy);
        QVERIFY(image.open(QIODevice::ReadWrite));
        QByteArray bytes = image.readAll();
        // 32 << 20 is 33554432, or 0x02000000, stored with the low byte first as 00 00 00 02.
        const quint32 claimed = 32u << 20;
        int patched = 0;
        for (int at = bytes.indexOf("BIG     BIN"); at >= 0; at = bytes.indexOf("BIG     BIN", at + 1)) {
            // Directory entries are 32 bytes long and start at multiples of 32, so a hit elsewhere
            // is file data that happens to hold the same text.
            if (at % 32 != 0)
                continue;
            // The file size is the 32-bit little-endian field at offset 28 of a FAT directory
            // entry.
            for (int i = 0; i < 4; ++i)
                bytes[at + 28 + i] = char((claimed >> (8 * i)) & 0xFF);
            ++patched;
        }
        // Exactly one entry must have been changed; with none, the rest would run on an ordinary
        // volume.
        QCOMPARE(patched, 1);
        QVERIFY(image.seek(0) && image.write(bytes) == bytes.size());
        image.close();

        // The page resets the reader when it closes a scan.
        m_page.reset();
        EnsureFatReader()->ResetScanData();
        SelectFatVolumeImage(copy, 1, 0);
        ClearFoundModel();
        gApp.ScanStopRequested = 0;
        gApp.ScanCategoryFlags = {1, 0, 0, 0, 0, 0, 0, 0};
        m_page = std::make_unique<ScanResultPageWdgt>();
        m_page->InitScanView();
        QSignalSpy finished(&m_page->Readers().m_FatThread, &QThread::finished);
        Answers ignored;
        Answer(ignored, [&] {
            m_page->StartQuickScan();
            // Whether it ended is checked once the answers are back.
            (void)QTest::qWaitFor([&] { return !finished.isEmpty(); }, 120000);
            QTest::qWait(200);
        });
        QVERIFY(!finished.isEmpty());
        const FoundEntry *big = nullptr;
        quint64 files = 0;
        // Walks the whole result. With everything marked, the sizes of all entries that are not
        // folders must add up to the marked bytes compared below.
        for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
            if (IsFolderEntry(*e))
                continue;
            files += e->size;
            if (e->name && QString::fromUtf16(e->name).compare(QLatin1String("big.bin"), Qt::CaseInsensitive) == 0)
                big = e;
        }
        QVERIFY(big);
        QVERIFY(big->entryFlags & kEntrySizeBeyondData);
        // The data is 300,000 bytes, rounded up to whole clusters. With clusters of 512 bytes that
        // is 586 * 512 = 300,032; the upper bound leaves room for clusters of up to 64 KiB.
        QVERIFY2(big->size >= 300000 && big->size < 300000 + 65536, qPrintable(QString::number(big->size)));
        m_page->DestinationChecks = SystemDestinationProbe();
        MarkAll();
        const qint64 marked = m_page->m_Selection[0].MarkedBytes;
        QCOMPARE(quint64(marked), files);
        QVERIFY(marked < qint64(claimed));
        // Not on the source and one byte short, so the refusal has to quote the required size,
        // which is the sum with big.bin cut to its clusters.
        m_page->DestinationChecks = {[](const QString &, const QString &) { return false; },
                                     [&](const QString &) { return quint64(marked - 1); }};
        Answers answers;
        answers.destination = NewDestination();
        Answer(answers, [&] { m_page->OnRecover(); });
        QCOMPARE(answers.messages.size(), 1);
        QVERIFY2(answers.messages[0].text.contains(QStringLiteral("Required Space: ")
                                                   + GlobalApp::FormatSizeWithTerabytes(marked)),
                 qPrintable(answers.messages[0].text));
    }
};

// Creates the QApplication that the widgets need and then runs the slots. The .moc file is
// included below because the class with Q_OBJECT is defined in this .cpp and not in a header.
QTEST_MAIN(TestSavingCommand)
#include "tst_saving_command.moc"
