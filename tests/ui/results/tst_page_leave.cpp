// Leaving the result page: the decision tables of Back and of closing the
// program over the page (busy, job running, optical, restored, saved,
// empty, each answer), the in-lab offer and its setting, Pause, Resume and
// Stop on a real FAT deep scan, the temporary preview files, and Help with
// and without a document. Dialogs are answered by their buttons' names.
#include "../kit/KitTestSupport.h"
#include "ResultModelFixture.h"
#include "../main/ModalAnswer.h"
#include "FakePlatform.h"
#include "ManualPages.h"
#include "FatTestVolume.h"
#include "TestPaths.h"

#include "disk/DriveRecords.h"
#include "fs/fat/DosPartition.h"
#include "model/FoundModel.h"
#include "platform/LinkOpener.h"
#include "ui/kit/DialogDrag.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/KitMessageDialog.h"
#include "ui/main/CustomScanWidget.h"
#include "lab/LabConsultDlg.h"
#include "ui/main/WindowFrame.h"
#include "ui/results/ResultPageLeave.h"
#include "ui/results/ResultPageState.h"
#include "ui/results/ScanResultPageWdgt.h"

#include <QCheckBox>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextEdit>

#include <memory>

namespace {

// Answers the dialogs that open while `during` runs, in order: the name of
// the button to press ("YesButton", "NoButton", "CancelButton",
// "OkButton", "CloseButton"; "tick" first ticks a check box). Returns the
// titles (or object names of dialogs without a title) seen.
QStringList AnswerDialogs(const QStringList &answers, const std::function<void()> &during,
                          QString *offerText = nullptr)
{
    QStringList seen;
    // Modal dialogs block inside `during`, so the answers must come from a timer that keeps firing
    // in the dialog's own event loop.
    QTimer poller;
    // Each dialog is answered once, even if it is still open at the next tick. A QPointer turns
    // null when its dialog is destroyed, so a later dialog at the same address is not taken for
    // the old one.
    QPointer<QWidget> last;
    QObject::connect(&poller, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        // The freeing's wait dialog is no question: it closes itself.
        if (!modal || !modal->isVisible() || modal == last || modal->objectName() == QLatin1String("CleanInfoDlg"))
            return;
        last = modal;
        const auto *box = qobject_cast<KitMessageDialog *>(modal);
        seen << (box ? box->Title() : modal->objectName());
        // The text is copied before a button is pressed, because the dialog may be gone after the
        // click.
        if (offerText && modal->objectName() == QLatin1String("LabConsultForDataMsg"))
            *offerText = modal->findChild<QTextEdit *>(QStringLiteral("textEdit"))->toPlainText();
        // The title was appended just above, so size - 1 is the index of this dialog: the second
        // dialog makes seen.size() 2 and takes answers[1]. A dialog beyond the end of the list
        // gets OkButton, which is why tests that expect a plain notice can pass an empty list.
        QString answer = answers.value(seen.size() - 1, QStringLiteral("OkButton"));
        if (answer.startsWith(QLatin1String("tick+"))) {
            modal->findChild<QCheckBox *>()->setChecked(true);
            // "tick+" has five characters, so "tick+CloseButton" ticks the box and then goes on as
            // "CloseButton".
            answer = answer.mid(5);
        }
        // A name that matches no button closes the dialog as the window manager would.
        // labOfferDismissed relies on this with "no such button".
        if (auto *button = modal->findChild<QPushButton *>(answer))
            button->click();
        else
            modal->close();
    });
    poller.start(10);
    during();
    // The poller gets a few more ticks after `during` has returned, so a dialog that opens
    // slightly later is still recorded and answered.
    QTest::qWait(30);
    return seen;
}

// A record linked into the model by hand.
void AddRecord(quint32 id, quint32 parentId)
{
    // The entry is linked under the given id, and the tests look it up by that id in
    // gApp.FoundIdIndex. The counter is raised here as well because the tests compare it
    // separately.
    AddModelEntry(id, parentId, kAttrFile, QStringLiteral("entry.bin"));
    ++gApp.FoundEntryCount;
}

// Stands in for the system's link opener: it reports success and keeps the URL, so help() can
// check the target without starting a browser.
class RecordingLinks : public platform::LinkOpener
{
public:
    bool Open(const QUrl &url) override
    {
        opened << url;
        return true;
    }
    QList<QUrl> opened;
};

} // namespace

// The page reads its state from the globals gApp and gPageState, so each test sets them by hand
// and cleanup() puts them back. QtTest calls cleanup() after each data row, also after a failed
// one, which is why the resets are there and not at the end of the tests.
class TestPageLeave : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Declared before the scope and the page that use it: members are destroyed in reverse order,
    // so the provider outlives both.
    fakes::MemorySettingsProvider m_settings;
    std::unique_ptr<platform::ScopedSettings> m_scopedSettings;
    std::unique_ptr<ScanResultPageWdgt> m_page;

    // Builds and shows a fresh page owned by m_page. A second call in the same test destroys the
    // earlier page, so pointers to that one must not be used afterwards. The new page is
    // constructed before the old one is destroyed.
    ScanResultPageWdgt *Page()
    {
        m_page = std::make_unique<ScanResultPageWdgt>();
        // A cancelled file choice: the save offer's Yes saves nothing here.
        m_page->ScanInfoFileAnswer = [](const QString &) { return QString(); };
        m_page->show();
        return m_page.get();
    }

    // Opens the store at the product's settings path. What is written through one returned store
    // can be read through the next, because the values stay in m_settings until cleanup() clears
    // them.
    std::unique_ptr<platform::SettingsStore> ProductKey()
    {
        return m_settings.Open(platform::SettingsLocationForRegistryPath(gApp.SettingsRegPath));
    }

    // The state a row of the tables names.
    static void UseState(const QString &state)
    {
        // Every state starts with one found record, id 1 at the root. "new" matches none of the
        // names below, so it leaves all flags at 0 and stands for a finished result that nobody
        // has saved. "quitting" does the same here, and close() sets its own flag.
        AddRecord(1, 0);
        // The flags are assigned from the comparison and not merely switched on, so exactly the
        // named one is set, whatever the state before.
        gApp.ScanRunning = state == QLatin1String("running");
        gApp.OpticalSourceSelected = state == QLatin1String("optical");
        gPageState.ResumedFromScanInfo = state == QLatin1String("restored");
        gApp.ScanInfoStored = state == QLatin1String("saved");
        gApp.RightPaneFillBusy = state == QLatin1String("busy");
        // Must come after AddRecord, since it takes that record away again.
        if (state == QLatin1String("empty"))
            ClearFoundModel();
    }

private slots:
    void initTestCase()
    {
        PrepareKitEnvironment();
        // From here until cleanupTestCase() settings are opened in memory, so the tests neither
        // read nor change the user's own settings. It has to be in place before the first page is
        // built.
        m_scopedSettings = std::make_unique<platform::ScopedSettings>(&m_settings);
        QVERIFY(m_dir.isValid());
    }

    void cleanupTestCase()
    {
        // The page goes first because it works on the model, the drives and the reader that are
        // freed after it. The settings scope is dropped last of these, so the page's destructor
        // still runs under it.
        m_page.reset();
        ClearFoundModel();
        FreeGlobalDriveList();
        DeleteFatReader();
        m_scopedSettings.reset();
        FinishKitEnvironment();
    }

    void cleanup()
    {
        // The page is destroyed before the flags change, so it never sees a half-reset state.
        m_page.reset();
        CancelPendingAnswers();
        ResetKitState();
        ReleaseFatVolumeDrive();
        gApp.ScanRunning = 0;
        gApp.ScanPaused = 0;
        gApp.ScanStopRequested = 0;
        gApp.OpticalSourceSelected = 0;
        gApp.ScanInfoStored = 0;
        gApp.RightPaneFillBusy = 0;
        gApp.BitLockerMode = 0;
        gApp.VmImageMode = 0;
        gApp.VmImagePath.clear();
        gApp.EditionCode = 0;
        gApp.AppDirPath.clear();
        gPageState.ResumedFromScanInfo = 0;
        // Left at true, it would let the next ConfirmClose() quit without a question, as the "quit
        // already decided" row shows.
        gApp.MainWnd->QuitRequested = false;
        // Otherwise a stored window geometry or a switched-off lab offer would carry over into the
        // next row.
        m_settings.stores.clear();
    }

    // Back: what is asked, and whether the page goes back, saves first or
    // stays, the result freed or kept.
    void back_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<QString>("outcome"); // back, save, stay
        // While the right pane is being filled Back is ignored silently: no dialog opens and the
        // page stays. A running job is refused too, but with a notice that has only to be
        // confirmed.
        QTest::newRow("busy") << "busy" << QStringList{} << QStringList{} << "stay";
        QTest::newRow("job running") << "running" << QStringList{"OkButton"} << QStringList{"Back"} << "stay";
        QTest::newRow("optical, yes") << "optical" << QStringList{"YesButton"} << QStringList{"Back"} << "back";
        QTest::newRow("optical, no") << "optical" << QStringList{"NoButton"} << QStringList{"Back"} << "stay";
        // Restored and saved results can be read again from their file, so these rows expect Back
        // to leave without a question although a record is present.
        QTest::newRow("restored") << "restored" << QStringList{} << QStringList{} << "back";
        QTest::newRow("saved") << "saved" << QStringList{} << QStringList{} << "back";
        QTest::newRow("empty") << "empty" << QStringList{} << QStringList{} << "back";
        // Only an unsaved result offers three ways: Yes emits SaveScanInfo and keeps the page, No
        // leaves and drops the result, Cancel changes nothing.
        QTest::newRow("new result, yes") << "new" << QStringList{"YesButton"} << QStringList{"Save Scan"} << "save";
        QTest::newRow("new result, no") << "new" << QStringList{"NoButton"} << QStringList{"Save Scan"} << "back";
        QTest::newRow("new result, cancel")
            << "new" << QStringList{"CancelButton"} << QStringList{"Save Scan"} << "stay";
    }
    void back()
    {
        QFETCH(QString, state);
        QFETCH(QStringList, answers);
        QFETCH(QStringList, asked);
        QFETCH(QString, outcome);
        ScanResultPageWdgt *page = Page();
        UseState(state);
        // Set to non-default values so that the checks below can tell whether leaving cleared
        // them.
        gApp.BitLockerMode = 1;
        gApp.VmImageMode = 1;
        gApp.VmImagePath = QStringLiteral("/images/vm.vmdk");
        QSignalSpy back(page, &ScanResultPageWdgt::OnGoBack);
        QSignalSpy save(page, &ScanResultPageWdgt::SaveScanInfo);

        // Both lists are joined into one string, so a mismatch prints all titles side by side.
        // OnBack() returns only after its dialogs have been answered.
        QCOMPARE(AnswerDialogs(answers, [&] { page->OnBack(); }).join(QLatin1Char('|')), asked.join(QLatin1Char('|')));

        const bool leaves = outcome == QLatin1String("back");
        QCOMPARE(back.count(), leaves ? 1 : 0);
        QCOMPARE(page->isVisible(), !leaves);
        QCOMPARE(save.count(), outcome == QLatin1String("save") ? 1 : 0);
        // Back sends 1 with the signal and ConfirmClose() sends 0, so the two ways of leaving can
        // be told apart by whoever receives it.
        if (outcome == QLatin1String("save"))
            QCOMPARE(save.first().first().toUInt(), 1u);
        // The result goes only with the page.
        if (state != QLatin1String("empty"))
            QCOMPARE(gApp.FoundIdIndex.isEmpty(), leaves);
        QCOMPARE(gApp.BitLockerMode, quint8(leaves ? 0 : 1));
        // Only going back from a restored result empties the image path. After Back from a saved
        // result, for example, BitLockerMode is 0 but the path is still /images/vm.vmdk.
        QCOMPARE(gApp.VmImagePath.isEmpty(), state == QLatin1String("restored"));
        if (leaves) {
            // The page is hidden by now but still exists, so its present geometry can be compared
            // with what leaving has stored.
            auto store = m_settings.Open(GeometryStoreLocation());
            QCOMPARE(store->Value(QStringLiteral("geometry")).toByteArray(), page->saveGeometry());
        }
    }

    // Closing the program over the page.
    void close_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("edition");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<QString>("outcome"); // quit, save, stay
        QTest::newRow("busy") << "busy" << 0 << QStringList{} << QStringList{} << "stay";
        QTest::newRow("job running") << "running" << 0 << QStringList{"OkButton"} << QStringList{"Exit"} << "stay";
        QTest::newRow("optical, yes") << "optical" << 0 << QStringList{"YesButton"} << QStringList{"Close"} << "quit";
        QTest::newRow("optical, no") << "optical" << 0 << QStringList{"NoButton"} << QStringList{"Close"} << "stay";
        // Unlike Back, closing asks even over a restored or an empty result, because it ends the
        // whole program.
        QTest::newRow("restored, yes") << "restored" << 0 << QStringList{"YesButton"} << QStringList{"Exit"}
                                       << "quit";
        QTest::newRow("empty, no") << "empty" << 7 << QStringList{"NoButton"} << QStringList{"Exit"} << "stay";
        QTest::newRow("new result, yes") << "new" << 0 << QStringList{"YesButton"} << QStringList{"Save Scan"}
                                         << "save";
        QTest::newRow("new result, no") << "new" << 0 << QStringList{"NoButton"} << QStringList{"Save Scan"}
                                        << "quit";
        QTest::newRow("new result, cancel") << "new" << 0 << QStringList{"CancelButton"}
                                            << QStringList{"Save Scan"} << "stay";
        // A quit that has already been decided is not asked about again, although this state holds
        // an unsaved record.
        QTest::newRow("quit already decided") << "quitting" << 0 << QStringList{} << QStringList{} << "quit";
    }
    void close()
    {
        QFETCH(QString, state);
        QFETCH(int, edition);
        QFETCH(QStringList, answers);
        QFETCH(QStringList, asked);
        QFETCH(QString, outcome);
        gApp.EditionCode = quint8(edition);
        ScanResultPageWdgt *page = Page();
        UseState(state);
        // Assigned after UseState(), which knows nothing of "quitting"; for all other states this
        // makes sure the flag is false.
        gApp.MainWnd->QuitRequested = state == QLatin1String("quitting");
        QSignalSpy save(page, &ScanResultPageWdgt::SaveScanInfo);

        QCOMPARE(AnswerDialogs(answers, [&] { page->ConfirmClose(); }), asked);

        const bool quits = outcome == QLatin1String("quit");
        QCOMPARE(page->isVisible(), !quits);
        QCOMPARE(save.count(), outcome == QLatin1String("save") ? 1 : 0);
        // 0 marks a save asked for by closing; back() expects 1.
        if (outcome == QLatin1String("save"))
            QCOMPARE(save.first().first().toUInt(), 0u);
        // The empty state has no index entries even when the page stays, so the comparison would
        // fail there. For a quit decided earlier the fate of the result is not checked.
        if (state != QLatin1String("empty") && state != QLatin1String("quitting"))
            QCOMPARE(gApp.FoundIdIndex.isEmpty(), quits);
        // Tests in which the page has quit call this before they go on, so that the request does
        // not reach the next row.
        if (quits)
            ForgetQuitRequest();
    }

    // The close question names the product and edition.
    void closeQuestionNamesProduct_data()
    {
        QTest::addColumn<int>("product");
        QTest::addColumn<int>("edition");
        QTest::addColumn<QString>("name");
        QTest::newRow("data") << int(ProductDataRecovery) << 0 << "Salvorix";
        QTest::newRow("edition 6") << int(ProductDataRecovery) << 6 << "Corvanta";
        QTest::newRow("edition 7") << int(ProductDataRecovery) << 7 << "Tessarch";
        QTest::newRow("photo") << int(ProductPhotoRecovery) << 0 << "Lumarine";
    }
    void closeQuestionNamesProduct()
    {
        QFETCH(int, product);
        QFETCH(int, edition);
        QFETCH(QString, name);
        ScanResultPageWdgt *page = Page();
        // Product and edition are set after the page has been built, so the name has to be chosen
        // when the question is asked, not in the constructor.
        gApp.Product = quint8(product);
        gApp.EditionCode = quint8(edition);
        QString text;
        QTimer poller;
        // AnswerDialogs() hands out only the text of the lab offer, so this test polls for itself.
        // It answers No, which leaves the page open and no quit request behind.
        QObject::connect(&poller, &QTimer::timeout, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (modal && modal->isVisible()) {
                text = modal->findChild<QTextEdit *>(QStringLiteral("textEdit"))->toPlainText();
                modal->findChild<QPushButton *>(QStringLiteral("NoButton"))->click();
            }
        });
        poller.start(10);
        page->ConfirmClose();
        QVERIFY2(text.contains(QStringLiteral("Do you want to close %1?").arg(name)), qPrintable(text));
    }

    // The in-lab offer: ticked, it is stored off and the next close quits
    // without it; the telephone lines only with a number.
    void labOffer_data()
    {
        QTest::addColumn<QString>("number");
        QTest::newRow("with a number") << "0800 123";
        QTest::newRow("without a number") << "";
    }
    void labOffer()
    {
        QFETCH(QString, number);
        // The offer appears only while this setting is on, and it follows the Yes to the close
        // question.
        ProductKey()->SetValue(QStringLiteral("LabConsultationForData"), true);
        // The number is stored under the language's prefix. In the second row the key is not
        // written at all, which is not the same as storing an empty text.
        if (!number.isEmpty())
            ProductKey()->SetValue(QStringLiteral("EN/LabConsultationNo"), number);
        ScanResultPageWdgt *page = Page();
        UseState(QStringLiteral("restored"));
        QString offer;
        // The first answer belongs to the close question, the second to the offer: tick its box,
        // then close it.
        const QStringList seen =
            AnswerDialogs({"YesButton", "tick+CloseButton"}, [&] { page->ConfirmClose(); }, &offer);
        QCOMPARE(seen, (QStringList{"Exit", "LabConsultForDataMsg"}));
        QVERIFY(!page->isVisible());
        ForgetQuitRequest();
        QVERIFY(offer.startsWith(QStringLiteral("Not found what you are looking for?")));
        // With "0800 123" the text must contain "Call Us: 0800 123". With an empty number the
        // search text is just "Call Us: ", so the check also demands that the label itself is
        // absent.
        QCOMPARE(offer.contains(QStringLiteral("Call Us: ") + number), !number.isEmpty());
        QCOMPARE(offer.contains(QStringLiteral("For Free Consultation")), !number.isEmpty());
        QCOMPARE(ProductKey()->Value(QStringLiteral("LabConsultationForData")), QVariant(false));

        // Switched off: the next close asks only the close question.
        page = Page();
        // The first close freed the result along with the page, so the state has to be set up
        // again.
        UseState(QStringLiteral("restored"));
        QCOMPARE(AnswerDialogs({"YesButton"}, [&] { page->ConfirmClose(); }), QStringList{"Exit"});
        QVERIFY(!page->isVisible());
        ForgetQuitRequest();
    }

    // The offer closed by the window manager: nothing is written, the page
    // stays over its results, and the next close offers it again.
    void labOfferDismissed()
    {
        ProductKey()->SetValue(QStringLiteral("LabConsultationForData"), true);
        ScanResultPageWdgt *page = Page();
        UseState(QStringLiteral("restored"));
        // Noted after UseState(), so an offer that freed the results before it was answered would
        // show up as a changed count.
        const quint32 entries = gApp.FoundEntryCount;
        // The second answer names no existing button, so AnswerDialogs() closes the offer without
        // pressing anything. The Yes given to the close question must then count for nothing.
        QCOMPARE(AnswerDialogs({"YesButton", "no such button"}, [&] { page->ConfirmClose(); }),
                 (QStringList{"Exit", "LabConsultForDataMsg"}));
        QVERIFY(page->isVisible());
        QCOMPARE(gApp.FoundEntryCount, entries);
        QVERIFY(gApp.FoundIdIndex.contains(1));
        QCOMPARE(ProductKey()->Value(QStringLiteral("LabConsultationForData")), QVariant(true));
        // This time the offer's own button is pressed without the tick, and that is enough to let
        // the page quit.
        QCOMPARE(AnswerDialogs({"YesButton", "CloseButton"}, [&] { page->ConfirmClose(); }),
                 (QStringList{"Exit", "LabConsultForDataMsg"}));
        QVERIFY(!page->isVisible());
        ForgetQuitRequest();
    }

    // Stop asks first; Stop while the page is hidden does nothing; Pause
    // without a running reader keeps its flag until the next scan.
    void stopAndPauseWithoutReader()
    {
        ScanResultPageWdgt *page = Page();
        // With the page hidden, OnStop() must return before it asks anything: no title is seen and
        // the stop flag stays 0.
        page->hide();
        QCOMPARE(AnswerDialogs({}, [&] { page->OnStop(); }), QStringList{});
        QCOMPARE(int(gApp.ScanStopRequested), 0);
        page->show();
        QCOMPARE(AnswerDialogs({"NoButton"}, [&] { page->OnStop(); }), QStringList{"Abort Scan"});
        QCOMPARE(int(gApp.ScanStopRequested), 0);
        page->OnPause();
        QCOMPARE(int(gApp.ScanPaused), 1);
        // With a running reader a second press would resume and set the flag back to 0, as
        // pauseResumeStopOnFatDeepScan() shows. Without one it stays at 1.
        page->OnPause();
        QCOMPARE(int(gApp.ScanPaused), 1);
        // Yes raises the stop request but does not clear the pause, so both flags are 1 at the
        // end; cleanup() resets them.
        QCOMPARE(AnswerDialogs({"YesButton"}, [&] { page->OnStop(); }), QStringList{"Abort Scan"});
        QCOMPARE(int(gApp.ScanStopRequested), 1);
        QCOMPARE(int(gApp.ScanPaused), 1);
    }

    // Pause, Resume and Stop on a real FAT deep scan of the 1 GiB bench
    // volume: paused, the found count stands still; resumed, it moves; a
    // Stop during a pause ends the run with "Scan Aborted" within 2 s.
    void pauseResumeStopOnFatDeepScan()
    {
        // Directories given to findExecutable() replace PATH, and mkfs.vfat often lies in an sbin
        // directory that is not in an ordinary user's PATH. A machine without the tools skips the
        // test instead of failing it.
        if (QStandardPaths::findExecutable("mkfs.vfat", {"/usr/sbin", "/sbin"}).isEmpty()
            || QStandardPaths::findExecutable("mcopy").isEmpty()
            || QStandardPaths::findExecutable("convert").isEmpty())
            QSKIP("mkfs.vfat, mtools or ImageMagick missing");
        QProcess make;
        make.start(QStringLiteral("bash"), {FixtureScript("make_fat_deep_bench.sh"), m_dir.path()});
        // -1 waits without a limit, since making a volume of this size can take longer than the
        // default 30 seconds.
        QVERIFY(make.waitForFinished(-1));
        QCOMPARE(make.exitCode(), 0);
        const QString image = m_dir.filePath(QStringLiteral("fat_deep_bench.img"));

        // Results of an earlier scan are dropped from the shared reader before the new drive is
        // selected.
        EnsureFatReader()->ResetScanData();
        Drive *drive = SelectFatVolumeImage(image, 1, 0);
        drive->Volume()->FileSysKind = FileSysFat;
        drive->Volume()->FsCode = 2;
        gApp.ScanCategoryFlags = {1, 1, 1, 1, 1, 1, 1, 1};
        ScanResultPageWdgt *page = Page();
        page->InitScanView();
        // Connected before the scan starts, so even a very short run cannot finish unnoticed.
        QSignalSpy finished(&page->Readers().m_FatThread, &QThread::finished);
        QStringList seen;
        QString abortText;
        // Every question and notice answered: Stop's question with Yes.
        QTimer poller;
        QPointer<QWidget> last;
        QObject::connect(&poller, &QTimer::timeout, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible() || modal == last || modal->objectName() == QLatin1String("CleanInfoDlg"))
                return;
            last = modal;
            const auto *box = qobject_cast<KitMessageDialog *>(modal);
            seen << (box ? box->Title() : modal->objectName());
            // Yes is tried before OK, so Stop's question is confirmed and plain notices are
            // dismissed. Hidden buttons are passed over, since a dialog may contain buttons it
            // does not show.
            for (const char *name : {"YesButton", "OkButton"}) {
                auto *button = modal->findChild<QPushButton *>(QLatin1String(name));
                if (button && button->isVisible()) {
                    button->click();
                    return;
                }
            }
            modal->close();
        });
        poller.start(10);

        page->StartDeepScan();
        // Pausing makes sense only once the scan is producing entries; otherwise a count that
        // stands still would prove nothing.
        QVERIFY(QTest::qWaitFor([&] { return gApp.FoundEntryCount > 0; }, 60000));
        page->OnPause();
        // Gives the reader time to reach the point where it honours the pause, so entries already
        // under way are counted before the number is noted.
        QTest::qWait(300);
        const quint64 paused = gApp.FoundEntryCount;
        QTest::qWait(1000);
        QCOMPARE(quint64(gApp.FoundEntryCount), paused);
        // The thread is still alive, so the count stood still because of the pause and not because
        // the scan had ended.
        QVERIFY(page->Readers().m_FatThread.isRunning());

        page->OnPause();
        // The rest of the volume may hold no further entries, so the end of the scan counts as
        // proof of resuming too.
        QVERIFY(QTest::qWaitFor([&] { return gApp.FoundEntryCount > paused || !finished.isEmpty(); }, 20000));
        QCOMPARE(int(gApp.ScanPaused), 0);

        // On a fast machine the scan can be over by now, and then there is nothing left to stop.
        if (finished.isEmpty()) {
            page->OnPause();
            QTest::qWait(200);
            QElapsedTimer clock;
            // Started before OnStop(), so the time taken to answer its question counts towards the
            // two seconds. The wait below has its own limit, which begins only after OnStop() has
            // returned.
            clock.start();
            page->OnStop();
            QVERIFY(QTest::qWaitFor([&] { return !finished.isEmpty(); }, 2000));
            QVERIFY(clock.elapsed() < 2000);
            // The notice opens after the thread has ended, so the poller needs a moment to see it
            // and record its title.
            QTest::qWait(300);
            QVERIFY2(seen.contains(QStringLiteral("Scan Aborted")), qPrintable(seen.join(QLatin1Char(','))));
        }
        QVERIFY(seen.contains(QStringLiteral("Abort Scan")) || finished.count() == 1);
        // The temporary directory lives until the whole test class is destroyed, so the large
        // image is removed now.
        QFile::remove(image);
    }

    // Quick presses of Pause, Resume and Stop in a fixed random order never
    // leave a running FAT scan blocked.
    void pressesNeverBlock()
    {
        if (QStandardPaths::findExecutable("mkfs.vfat", {"/usr/sbin", "/sbin"}).isEmpty()
            || QStandardPaths::findExecutable("mcopy").isEmpty())
            QSKIP("mkfs.vfat or mtools missing");
        QProcess make;
        make.start(QStringLiteral("bash"), {FixtureScript("make_fat.sh"), m_dir.path()});
        QVERIFY(make.waitForFinished(-1));
        QCOMPARE(make.exitCode(), 0);
        EnsureFatReader()->ResetScanData();
        Drive *drive = SelectFatVolumeImage(m_dir.filePath(QStringLiteral("save32.img")), 1, 0);
        drive->Volume()->FileSysKind = FileSysFat;
        drive->Volume()->FsCode = 2;
        gApp.ScanCategoryFlags = {1, 1, 1, 1, 1, 1, 1, 1};
        ScanResultPageWdgt *page = Page();
        page->InitScanView();
        QSignalSpy finished(&page->Readers().m_FatThread, &QThread::finished);
        QTimer answerer;
        QObject::connect(&answerer, &QTimer::timeout, [] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible() || modal->objectName() == QLatin1String("CleanInfoDlg"))
                return;
            // No is tried first, so every Stop is refused and the scan continues; OK takes care of
            // the notices.
            for (const char *name : {"NoButton", "OkButton"}) {
                auto *button = modal->findChild<QPushButton *>(QLatin1String(name));
                if (button && button->isVisible()) {
                    button->click();
                    return;
                }
            }
            modal->close();
        });
        answerer.start(5);
        page->StartDeepScan();
        // The fixed seed gives the same sequence of presses in each run. Their timing against the
        // reader thread still varies.
        QRandomGenerator random(4711);
        for (int press = 0; press < 200 && finished.isEmpty(); ++press) {
            // bounded(3) yields 0, 1 or 2, so about one press in three is Stop and the others
            // switch between pause and resume.
            if (random.bounded(3) == 0)
                page->OnStop(); // answered No: the scan goes on
            else
                page->OnPause();
            QTest::qWait(int(random.bounded(3)));
        }
        // The presses may end on a pause, and a paused scan would never finish. One more press
        // resumes it, so running out of the 60 seconds below means that the reader is blocked.
        if (gApp.ScanPaused)
            page->OnPause();
        QVERIFY(QTest::qWaitFor([&] { return !finished.isEmpty(); }, 60000));
    }

    void deleteTempPreviewFiles()
    {
        ScanResultPageWdgt *page = Page();
        QStringList paths;
        for (int i = 0; i < 3; ++i) {
            paths << m_dir.filePath(QStringLiteral("preview%1.tmp").arg(i));
            // The middle file is listed but never created: a path that no longer exists must not
            // keep the files after it from being deleted.
            if (i != 1) {
                QFile file(paths.last());
                QVERIFY(file.open(QIODevice::WriteOnly));
            }
        }
        page->Previewer().m_TempPreviewFiles = paths;
        page->Previewer().DeleteTempPreviewFiles();
        QVERIFY(page->Previewer().m_TempPreviewFiles.isEmpty());
        for (const QString &path : paths)
            QVERIFY(!QFile::exists(path));
    }

    // Help: the installed manual's section of edition and job state, else
    // the document of the language at the topic; without either the user
    // is told.
    void help_data()
    {
        // The topic applies to the language document, the section to the manual, so each row
        // checks both ways of finding help for the same state.
        QTest::addColumn<int>("product");
        QTest::addColumn<int>("edition");
        QTest::addColumn<bool>("running");
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("topic");
        QTest::addColumn<QString>("section"); // page#anchor of the manual
        QTest::newRow("edition 7, running") << int(ProductDataRecovery) << 7 << true << int(LanguageEN) << 4
                                            << "salvorix#forensic-scan-running";
        QTest::newRow("edition 7, idle") << int(ProductDataRecovery) << 7 << false << int(LanguageEN) << 5
                                         << "salvorix#forensic-scan-results";
        QTest::newRow("data, running") << int(ProductDataRecovery) << 0 << true << int(LanguageEN) << 2
                                       << "salvorix#scan-running";
        QTest::newRow("photo, idle, Korean") << int(ProductPhotoRecovery) << 0 << false << int(LanguageKO) << 3
                                             << "lumarine#scan-results";
    }
    void help()
    {
        QFETCH(int, product);
        QFETCH(int, edition);
        QFETCH(bool, running);
        QFETCH(int, language);
        QFETCH(int, topic);
        QFETCH(QString, section);
        ScanResultPageWdgt *page = Page();
        RecordingLinks links;
        // Links go to the recorder until this scope ends. It is declared after `links` and
        // therefore destroyed before it.
        platform::ScopedLinks scoped(&links);
        gApp.AppDirPath = m_dir.path();
        gApp.Product = quint8(product);
        gApp.EditionCode = quint8(edition);
        gApp.ScanRunning = running ? 1 : 0;
        SetLanguageFlags(language);
        const QString document = m_dir.filePath(QStringLiteral("Help_%1.html").arg(LanguageCode(language)));

        // Neither manual nor document exists yet, so a notice titled "Help" opens; with no answers
        // given it is closed by its OK button.
        QCOMPARE(AnswerDialogs({}, [&] { page->OpenHelp(); }), QStringList{"Help"});
        QVERIFY(links.opened.isEmpty());

        QFile file(document);
        // An empty file is enough, because the recorder never opens it; only its existence
        // matters.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QCOMPARE(AnswerDialogs({}, [&] { page->OpenHelp(); }), QStringList{});
        QCOMPARE(links.opened.size(), 1);
        QCOMPARE(links.opened.first().toLocalFile(), document);
        // Topic 4, for example, must give the fragment "topic4".
        QCOMPARE(links.opened.first().fragment(), QStringLiteral("topic%1").arg(topic));

        // The manual comes before the document.
        fakes::FakePlatformPaths manualPaths = fakes::ManualPaths();
        // The document is still there when the manual becomes available, so this third call shows
        // which of the two wins.
        platform::ScopedPaths pathScope(&manualPaths);
        QCOMPARE(AnswerDialogs({}, [&] { page->OpenHelp(); }), QStringList{});
        QCOMPARE(links.opened.size(), 2);
        // Everything after the '#' is the anchor: a section ending in "#scan-running" gives
        // "scan-running". The part before it is the page, checked in the next statement.
        QCOMPARE(links.opened.last().fragment(), section.section(QLatin1Char('#'), 1));
        QVERIFY2(fakes::IsManualSection(links.opened.last(), section.section(QLatin1Char('#'), 0, 0)),
                 qPrintable(links.opened.last().toString()));
        // The directory is shared by all rows and several use the same language. A document left
        // behind would keep the next row from seeing the "Help" notice.
        QFile::remove(document);
    }

    // A left press inside the page starts a window drag and keeps the
    // panels raised; a right press changes nothing.
    void pressesAndHover()
    {
        ScanResultPageWdgt *page = Page();
        // The flag is global, so it is cleared before the presses to make the checks depend on
        // them alone, and again after the release.
        DialogDragActive = false;
        QTest::mousePress(page, Qt::RightButton, {}, QPoint(5, 5));
        QVERIFY(!DialogDragActive);
        QTest::mousePress(page, Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(DialogDragActive);
        QTest::mouseRelease(page, Qt::LeftButton, {}, QPoint(5, 5));
        DialogDragActive = false;

        // The view-type button drops its hover look when Back, Help or Find
        // is pressed, the More Options button when it is pressed itself.
        QSignalSpy viewTypeLeft(page->m_pViewTypeButton, &MyButton::MouseLeave);
        QSignalSpy moreOptionsLeft(page->m_pMoreOptionsButton, &MyButton::MouseLeave);
        // The signals are emitted directly, so the test checks the page's connections without
        // depending on where the buttons lie or whether they are enabled.
        emit page->m_pBackButton->MousePressed();
        emit page->m_pHelpButton->MousePressed();
        emit page->m_pFindButton->MousePressed();
        // One MouseLeave for each of the three buttons. The More Options button must not have
        // received any of them.
        QCOMPARE(viewTypeLeft.count(), 3);
        QCOMPARE(moreOptionsLeft.count(), 0);
        emit page->m_pMoreOptionsButton->MousePressed();
        QCOMPARE(moreOptionsLeft.count(), 1);
    }
};

// Provides main() with a QApplication and runs the private slots in the order of their
// declaration. The moc file is included below because the Q_OBJECT class is defined in this source
// file and not in a header.
QTEST_MAIN(TestPageLeave)
#include "tst_page_leave.moc"
