// A saving run as the result page follows it: the progress dialog and its
// Stop, the abort and reading-error questions, the hash row of the outcome,
// and real runs over a scanned FAT32 image (mkfs.vfat + mcopy): progress
// routing, folders greyed then unchecked, every mark cleared afterwards,
// each abort answer on a 30 MiB file, and a destination that fills up.
#include "VolumeIds.h"
#include "FileBytes.h"
#include "../kit/KitTestSupport.h"
#include "FakePlatform.h"
#include "FatTestVolume.h"
#include "TestPaths.h"

#include "model/FoundEntry.h"
#include "model/FoundModel.h"
#include "ui/kit/ExtendedMessageDlg.h"
#include "ui/kit/SaveMessageWdgt.h"
#include "ui/kit/ResultViews.h"
#include "saving/SavingProgressFeed.h"
#include "ui/results/SavingRun.h"
#include "ui/results/SavingRunDialogs.h"
#include "ui/results/ScanResultPageWdgt.h"
#include "ui/results/ResultPageSaver.h"

#include <QCheckBox>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QProcess>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextEdit>

#include <QElapsedTimer>

#include <atomic>
#include <memory>
#include <unistd.h>

namespace {

QByteArray Sha256(const QString &path)
{
    return FileSha256Hex(path);
}

// Blocks until the program ends, with no time limit and without running the event loop. A crashed
// program reports -1 through `code`, so callers that compare with 0 also catch a crash; callers
// that pass no `code` ignore the result.
QString Run(const QString &program, const QStringList &args, int *code = nullptr)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(-1);
    if (code)
        *code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    // All of standard output comes first and standard error after it, so the two are not
    // interleaved in the order they were printed.
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
}

// Closes (and records) every message box and panel; answers the abort
// question with `abortAnswer` (-1: close it without a button, the first
// time only).
struct Watcher
{
    // 0 presses continueSaveBtn, 1 presses saveAbortBtn, and any other value presses AbortNowBtn.
    // Closing the question without a button is governed by closeFirstAbort, not by this value.
    int abortAnswer = 0;
    int abortQuestions = 0;
    bool closeFirstAbort = false;
    QStringList messages;
    // Panels are recorded but left open, so a test can read their paths and buttons first and then
    // close them itself. The pointers are not owned here.
    QList<SaveMessageWdgt *> panels;
    QTimer timer;

    Watcher()
    {
        // The lambda captures `this`, and the connection ends with its sender. Because the timer
        // is a member, no tick can arrive after the Watcher is gone.
        QObject::connect(&timer, &QTimer::timeout, [this] {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                // The mark sits on the widget, not in the Watcher, so a box handled on one tick is
                // skipped on the next, and a second Watcher also skips what an earlier one has
                // handled.
                if (!top->isVisible() || top->property("sxSeen").toBool())
                    continue;
                if (auto *abort = qobject_cast<QAbortSaving *>(top)) {
                    top->setProperty("sxSeen", true);
                    ++abortQuestions;
                    // With closeFirstAbort set, the first question is closed and the next one gets
                    // the button chosen by abortAnswer. This is how a run that asks again ends up
                    // counting two questions.
                    if (closeFirstAbort && abortQuestions == 1)
                        abort->close();
                    else
                        QTest::mouseClick(abortAnswer == 0   ? abort->continueSaveBtn
                                          : abortAnswer == 1 ? abort->saveAbortBtn
                                                             : abort->AbortNowBtn,
                                          Qt::LeftButton);
                } else if (auto *panel = qobject_cast<SaveMessageWdgt *>(top)) {
                    top->setProperty("sxSeen", true);
                    panels << panel;
                } else if (qobject_cast<QSavingProgress *>(top)) {
                    // The progress dialog belongs to the run, which has to hide it by itself. This
                    // test must stay ahead of the KitDialog branch, which closes whatever it
                    // matches.
                    continue;
                } else if (auto *kit = qobject_cast<KitDialog *>(top)) {
                    top->setProperty("sxSeen", true);
                    QStringList texts;
                    for (auto *edit : kit->findChildren<QTextEdit *>())
                        texts << edit->toPlainText().trimmed();
                    // The record is the title, a bar, then the trimmed text of each QTextEdit
                    // joined by bars, as in "title|first|second". Text held in plain labels is not
                    // part of it, so checks on messages search the title and the edits.
                    messages << (kit->TitleTextLabel() ? kit->TitleTextLabel()->text() : QString()) + QLatin1Char('|')
                                    + texts.join(QLatin1Char('|'));
                    kit->close();
                }
            }
        });
        // Ticks arrive only while an event loop runs, such as inside qWaitFor, qWait or a dialog's
        // own exec. A test that blocks the main thread gets no answers from its Watcher.
        timer.start(10);
    }
};

// The first found entry of that name, matched without case (FAT short
// names come in capitals).
const FoundEntry *EntryNamed(const char16_t *name)
{
    const QString wanted = QString::fromUtf16(name);
    // Empty slots in the index and entries without a name are passed over. The pointer returned
    // still belongs to the found model, so it must not be kept across a new scan.
    for (const FoundEntry *e : qAsConst(gApp.FoundIdIndex))
        if (e && e->name && QString::fromUtf16(e->name).compare(wanted, Qt::CaseInsensitive) == 0)
            return e;
    return nullptr;
}

QStringList FilesBelow(const QString &folder)
{
    QStringList files;
    // Walks subfolders too and returns full paths in no guaranteed order. Hidden files are not
    // listed, since the filter does not ask for them.
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

} // namespace

// The slots share one page and one temporary folder, and Qt Test runs them in the order they are
// declared. That order matters: stopAnswers builds big.img, and destinationFull and
// pageDestroyedDuringQuestion skip themselves when it is missing. Each of these three scans again
// only if the page is gone or shows another image.
class TestSavingRun : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    // Kept between slots so that one scan can serve several runs. Whoever reuses it has to set the
    // marks again, because a run changes them.
    std::unique_ptr<ScanResultPageWdgt> m_page;
    int m_destinations = 0;

    QString NewDestination()
    {
        // The counter gives dest1, dest2 and so on, so no run finds files left by an earlier one
        // and a check that a file is absent means what it says.
        const QString path = m_dir.filePath(QStringLiteral("dest%1").arg(++m_destinations));
        QDir().mkpath(path);
        return path;
    }

    // A page over a fresh scan of `image`; false when the scan never ended.
    bool ScanImage(const QString &image)
    {
        // The old page goes before ClearFoundModel, so no view is left showing entries of a model
        // that has been emptied. cleanupTestCase keeps the same order.
        m_page.reset();
        EnsureFatReader();
        SelectFatVolumeImage(image, 1, 0);
        ClearFoundModel();
        gApp.ScanCategoryFlags = {1, 0, 0, 0, 0, 0, 0, 0};
        m_page = std::make_unique<ScanResultPageWdgt>();
        m_page->InitScanView();
        // Both the spy and the watcher are in place before the scan starts: a scan that ends
        // quickly is still noticed, and a box opened by the scan is closed instead of holding up
        // the wait.
        QSignalSpy finished(&m_page->Readers().m_FatThread, &QThread::finished);
        Watcher closer;
        m_page->StartQuickScan();
        const bool ended = QTest::qWaitFor([&] { return !finished.isEmpty(); }, 120000);
        // The thread's end can be seen before the page has handled everything queued to it, so the
        // event loop gets a further 200 ms to deliver that and to close late boxes.
        QTest::qWait(200);
        return ended;
    }

    void MarkAll()
    {
        // Has to come before RunTo, which hands the MarkedFiles total of the current view to the
        // saving thread.
        m_page->MarkAllFoundChecked();
        m_page->StoreScanTotals();
    }

    // One run to `dest`; true once the page has shown its outcome and the
    // watchers had a turn to see it.
    bool RunTo(const QString &dest)
    {
        gApp.WholeResultSelected = 0;
        // The spy must exist before SetSavingParams, because that call also sets the run going; no
        // separate start follows it.
        QSignalSpy finished(&m_page->SavingThread(), &QSavingFilesThread::ProcessFinish);
        // ResultViewMode counts from 1 while m_Selection counts from 0, so mode 1 reads
        // m_Selection[0]. The mode therefore has to be at least 1 before a run.
        m_page->SavingThread().SetSavingParams(dest, gApp.SaveAsZip, gApp.ZipToSingleFile, 0, 1, nullptr,
                                               gApp.FoundListHead,
                                               quint32(m_page->m_Selection[gApp.ResultViewMode - 1].MarkedFiles));
        // ProcessFinish is emitted while the worker is still inside its run, so the signal alone
        // is not enough; the thread must have stopped too. The wait gives up after two minutes.
        const bool ended = QTest::qWaitFor([&] { return !finished.isEmpty() && !m_page->SavingThread().isRunning(); },
                                           120000);
        // The spy sees ProcessFinish when it is emitted, which can be before the page has acted on
        // it. These 100 ms let the page show its outcome and give a 10 ms watcher several ticks.
        QTest::qWait(100);
        return ended && (!m_page->Saver().m_pSavingProgress || !m_page->Saver().m_pSavingProgress->isVisible());
    }

    // After a whole run: no box of any view checked, every total 0.
    bool EverythingClear() const
    {
        // The iterator visits child items as well as top-level ones, and a partly checked box
        // counts as not clear, so a folder left grey fails here.
        for (QTreeWidget *tree : {static_cast<QTreeWidget *>(m_page->m_pNormalListTree),
                                  static_cast<QTreeWidget *>(m_page->m_pFileListTree),
                                  static_cast<QTreeWidget *>(m_page->m_pRightTree)})
            for (QTreeWidgetItemIterator it(tree); *it; ++it)
                if ((*it)->checkState(0) != Qt::Unchecked)
                    return false;
        // Covers the totals of all views, not just the current one, and both the file count and
        // the byte count.
        for (const auto &counters : m_page->m_Selection)
            if (counters.MarkedFiles != 0 || counters.MarkedBytes != 0)
                return false;
        return true;
    }

private slots:
    void initTestCase()
    {
        PrepareKitEnvironment();
        QVERIFY(m_dir.isValid());
    }
    void cleanupTestCase()
    {
        // Torn down from the user to the used: the page, then the entries it shows, then the
        // drives, then the environment the widgets were built in.
        m_page.reset();
        ClearFoundModel();
        FreeGlobalDriveList();
        FinishKitEnvironment();
    }
    // Runs after every slot and every data row, including failed ones. Without it, a stop request
    // or archive setting left by one run would carry over into the next. The page and its scan are
    // left alone.
    void cleanup()
    {
        ResetKitState();
        gApp.SavingStopRequested = 0;
        gApp.SavingInProgress = 0;
        gApp.SaveAsZip = gApp.ZipToSingleFile = 0;
    }

    // --- Dialogs -------------------------------------------------------------------------------

    void abortAnswers_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("answer");
        QTest::newRow("continue") << "continueSaveBtn" << 0;
        QTest::newRow("save file and abort") << "saveAbortBtn" << 1;
        QTest::newRow("abort now") << "AbortNowBtn" << 2;
        // An empty button name makes abortAnswers close the dialog instead of clicking; the value
        // then has to be -1, which is also what it starts with.
        QTest::newRow("closed") << "" << -1;
    }
    void abortAnswers()
    {
        QFETCH(QString, button);
        QFETCH(int, answer);
        int value = -1;
        // The name carries markup on purpose. A file name is free text, so the label has to show
        // the tags as typed rather than render them as italics; the format and the text are both
        // checked.
        QAbortSaving d(1, QStringLiteral("<i>photo</i>.jpg"), &value);
        // A doubled ampersand is how a Qt button shows one: a single "&" would be taken as a
        // shortcut marker and not appear.
        QCOMPARE(d.saveAbortBtn->text(), QStringLiteral("Save File && Abort"));
        QCOMPARE(d.labelAbortMsg->textFormat(), Qt::PlainText);
        QCOMPARE(d.labelAbortMsg->text(),
                 QStringLiteral("<i>photo</i>.jpg  is not saved completely. Click appropriate button to proceed."));
        ExecWith(d, [&] {
            // Escape must not count as an answer, so the dialog has to be still visible before the
            // row's own choice is made.
            QTest::keyClick(&d, Qt::Key_Escape);
            QVERIFY(d.isVisible());
            if (button.isEmpty())
                d.close();
            else
                QTest::mouseClick(d.findChild<QPushButton *>(button), Qt::LeftButton);
        });
        QCOMPARE(value, answer);
        QCOMPARE(d.size(), QSize(503, 203));
        QCOMPARE(d.continueSaveBtn->geometry(), QRect(356, 41, 122, 20));
    }

    void readingError_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("all");
        QTest::addColumn<int>("reply");
        // The tens digit of the reply is the button, 1 for Continue and 2 for Ignore, and the ones
        // digit is the "for all" box. Ignore with the box checked gives 20 + 1 = 21. The box is
        // also reported separately through forAll.
        QTest::newRow("continue") << "ContinueBtn" << false << 10;
        QTest::newRow("continue for all") << "ContinueBtn" << true << 11;
        QTest::newRow("ignore") << "IgnoreBtn" << false << 20;
        QTest::newRow("ignore for all") << "IgnoreBtn" << true << 21;
    }
    // Through the page's blocking connection from another thread, as the
    // worker asks.
    void readingError()
    {
        QFETCH(QString, button);
        QFETCH(bool, all);
        QFETCH(int, reply);
        // Only the page's connections are needed here, not a scan, so a bare page will do when an
        // earlier slot has left none.
        if (!m_page)
            m_page = std::make_unique<ScanResultPageWdgt>();
        const QString message = QStringLiteral("This file contains bad sectors.\nError reading sector: 1234\n"
                                               "Click 'Continue' to ignore bad sector and save file. Click 'Ignore' "
                                               "to skip this file.");
        int r = 10, forAll = 0;
        QStringList shown;
        QTimer answer;
        connect(&answer, &QTimer::timeout, [&] {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                auto *d = qobject_cast<QInfoDlg *>(top);
                if (!d || !d->isVisible() || d->property("sxSeen").toBool())
                    continue;
                d->setProperty("sxSeen", true);
                // The text is copied while the dialog is open, since the dialog may be gone once
                // it is answered. The message has two line breaks, so three parts are expected and
                // index 1 is the line with the sector number.
                shown = d->label_Msg->text().split(QLatin1Char('\n'));
                QCOMPARE(d->TitleTextLabel()->text(), QStringLiteral("Reading Error"));
                QVERIFY(!d->CheckForAll->isChecked());
                d->CheckForAll->setChecked(all);
                QTest::mouseClick(d->findChild<QPushButton *>(button), Qt::LeftButton);
            }
        });
        answer.start(10);
        QSavingFilesThread *worker = &m_page->SavingThread();
        // The signal is emitted on the worker's behalf without starting a run. It has to come from
        // a thread other than the page's, because a blocking queued connection deadlocks within
        // one thread. Blocking is also what keeps the pointers to these locals valid until the
        // answer is written.
        std::unique_ptr<QThread> asker(QThread::create([&] { emit worker->ErrorInfoMsg(&r, &forAll, message); }));
        asker->start();
        // The main thread must keep handling events here, because both the page's slot and the
        // answering timer run in it. A plain wait on the thread would leave the two waiting for
        // each other. Once the asker has finished, r and forAll no longer change.
        QVERIFY(QTest::qWaitFor([&] { return asker->isFinished(); }, 10000));
        QCOMPARE(r, reply);
        QCOMPARE(forAll, all ? 1 : 0);
        QCOMPARE(shown.size(), 3);
        QCOMPARE(shown.at(1), QStringLiteral("Error reading sector: 1234"));
    }

    // The progress dialog: its title per mode, Hindi's second line, Stop
    // ignored without a run, No leaves the flag clear, Yes sets it.
    void progressDialog()
    {
        QSavingProgress saving(1, false);
        QCOMPARE(saving.TitleTextLabel()->text(), QStringLiteral("Saving Data"));
        QSavingProgress hashing(1, true);
        QCOMPARE(hashing.TitleTextLabel()->text(), QStringLiteral("Generate the hash"));
        QCOMPARE(saving.size(), QSize(503, 229));
        QCOMPARE(saving.prgMsg2->geometry(), QRect(54, 87, 417, 37));
        // The language is global and has to be set before the dialog is built. In Hindi the second
        // line starts 5 pixels higher and is 8 taller, so 82 + 45 = 127 replaces 87 + 37 = 124 as
        // its lower edge. English is put back for the dialogs that follow.
        UseLanguageAndScale(LanguageHI, 1.0f);
        QSavingProgress hindi(1, false);
        QCOMPARE(hindi.prgMsg2->geometry(), QRect(54, 82, 417, 45));
        UseLanguageAndScale(LanguageEN, 1.0f);

        int questions = 0;
        // SavingInProgress is still 0, so Stop has to return without asking. No answer is prepared
        // at this point, and the flag must stay clear.
        saving.OnStopSaving();
        QCOMPARE(int(gApp.SavingStopRequested), 0);
        // Raising the flag is enough to make Stop believe a run is on; no worker is started.
        gApp.SavingInProgress = 1;
        // No comes first because the flag stays set after Yes, which would hide whether No leaves
        // it clear.
        for (const bool yes : {false, true}) {
            // The answer is armed before the click, because the click does not return until the
            // question has been answered in its own event loop. That is also why the lambda may
            // refer to the loop's `yes`.
            QTimer::singleShot(50, [&] {
                for (QWidget *top : QApplication::topLevelWidgets()) {
                    auto *q = qobject_cast<ExtendedMessageDlg *>(top);
                    if (!q || !q->isVisible())
                        continue;
                    ++questions;
                    QCOMPARE(q->TitleTextLabel()->text(), QStringLiteral("Abort Saving"));
                    QTest::mouseClick(yes ? q->YesButton : q->NoButton, Qt::LeftButton);
                }
            });
            QTest::mouseClick(saving.stopBtn, Qt::LeftButton);
            QCOMPARE(int(gApp.SavingStopRequested), yes ? 1 : 0);
        }
        // One question per click. A click that set or kept the flag without asking would pass the
        // checks inside the loop but fail here.
        QCOMPARE(questions, 2);
        gApp.SavingInProgress = 0;
        gApp.SavingStopRequested = 0;
    }

    // The hash row of "Data saved successfully", every row of its table.
    void hashRow_data()
    {
        QTest::addColumn<bool>("html");
        QTest::addColumn<bool>("log");
        QTest::addColumn<int>("location");
        QTest::addColumn<QString>("custom");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("labelShown");
        QTest::addColumn<bool>("button");
        QTest::addColumn<QString>("path");
        const QString html = QStringLiteral("Hash values saved in the HTML.");
        const QString logs = QStringLiteral("Hash values saved in the logs.");
        const QString both = QStringLiteral("Hash values saved in the logs and HTML.");
        // In these rows location 1 gives the path handed to the function, "/data", 2 gives the
        // custom path and 0 gives an empty one. With a count of 0 the HTML contributes nothing: on
        // its own it hides the whole row, and beside the logs it leaves the logs label without a
        // button.
        QTest::newRow("html, none") << true << false << 1 << "" << 0 << "" << false << false << "";
        QTest::newRow("html beside") << true << false << 1 << "" << 3 << html << true << true << "/data";
        QTest::newRow("html custom") << true << false << 2 << "/c" << 3 << html << true << true << "/c";
        QTest::newRow("html custom empty") << true << false << 2 << "" << 3 << html << true << true << "";
        QTest::newRow("html other") << true << false << 0 << "" << 3 << html << true << true << "";
        QTest::newRow("both beside") << true << true << 1 << "" << 3 << both << true << true << "/data";
        QTest::newRow("both beside, none") << true << true << 1 << "" << 0 << logs << true << false << "";
        QTest::newRow("both custom") << true << true << 2 << "/c" << 3 << both << true << true << "/c";
        QTest::newRow("both custom, none") << true << true << 2 << "/c" << 0 << logs << true << false << "";
        // An empty custom path is treated differently by mode. HTML alone keeps its label, while
        // with both on the label names the logs alone; the button is shown in either case with an
        // empty path.
        QTest::newRow("both custom empty") << true << true << 2 << "" << 3 << logs << true << true << "";
        // The label is expected to be shown here although its text is empty, so labelShown has to
        // be tested separately from label.
        QTest::newRow("both other") << true << true << 0 << "" << 3 << "" << true << true << "";
        QTest::newRow("logs") << false << true << 1 << "" << 3 << logs << true << false << "";
        QTest::newRow("none") << false << false << 1 << "" << 3 << "" << false << false << "";
    }
    void hashRow()
    {
        QFETCH(bool, html);
        QFETCH(bool, log);
        QFETCH(int, location);
        QFETCH(QString, custom);
        QFETCH(int, count);
        QFETCH(QString, label);
        QFETCH(bool, labelShown);
        QFETCH(bool, button);
        QFETCH(QString, path);
        const SavedHashRow row = DecideSavedHashRow(html, log, location, custom, count, QStringLiteral("/data"));
        QCOMPARE(row.label, label);
        QCOMPARE(row.labelShown, labelShown);
        QCOMPARE(row.buttonShown, button);
        QCOMPARE(row.hashPath, path);
    }

    // --- Real runs -----------------------------------------------------------------------------

    // A whole run: the progress dialog opens and closes, folders are greyed
    // while saved and unchecked after, every box of every view and every
    // total is clear afterwards, the panel's "View Data" is "#Root" (the
    // target folder for one archive).
    void routingAndOutcome()
    {
        // mkfs.vfat is looked for in the two sbin folders because they are often missing from an
        // ordinary user's PATH. mcopy is searched for in PATH.
        if (QStandardPaths::findExecutable("mkfs.vfat", {"/usr/sbin", "/sbin"}).isEmpty()
            || QStandardPaths::findExecutable("mcopy").isEmpty())
            QSKIP("dosfstools and mtools are needed");
        if (!QFile::exists(m_dir.filePath("save32.img"))) {
            int code = 0;
            Run("bash", {FixtureScript("make_fat.sh"), m_dir.path()}, &code);
            QCOMPARE(code, 0);
        }
        QVERIFY(ScanImage(m_dir.filePath("save32.img")));
        QVERIFY(gApp.FoundFileCount > 5);
        MarkAll();
        gApp.ResultViewMode = 1;
        // Counts starts, so a run that was begun twice for one request would show up as 2.
        QSignalSpy started(&m_page->SavingThread(), &QSavingFilesThread::ProcessStart);
        int greyedSeen = 0, uncheckedSeen = 0, dirCalls = 0;
        // The states are counted while the run is on because grey is passing: by the end every box
        // is unchecked, and a look at the tree then could not tell whether a folder had been grey.
        connect(m_page.get(), &ScanResultPageWdgt::SetCheckUNCHECKEDDirAfterSave, this,
                [&](unsigned long id, int gray, quint8) {
                    ++dirCalls;
                    for (QTreeWidgetItemIterator it(m_page->m_pNormalListTree); *it; ++it) {
                        // Column 1 of the folder tree holds the folder's id as text, which is what
                        // ties a row to the id in the signal. The search stops at the first match.
                        if ((*it)->text(1).toUInt() != id)
                            continue;
                        if (gray && (*it)->checkState(0) == Qt::PartiallyChecked)
                            ++greyedSeen;
                        if (!gray && (*it)->checkState(0) == Qt::Unchecked)
                            ++uncheckedSeen;
                        break;
                    }
                });
        Watcher watcher;
        const QString dest = NewDestination();
        QVERIFY(RunTo(dest));
        QCOMPARE(started.size(), 1);
        QVERIFY(dirCalls > 0);
        QVERIFY(greyedSeen > 0);
        QVERIFY(uncheckedSeen > 0);
        // A whole run reports through a SaveMessageWdgt panel, so a recorded message box would
        // mean that something else was reported.
        QVERIFY(watcher.messages.isEmpty());
        QCOMPARE(watcher.panels.size(), 1);
        QCOMPARE(watcher.panels[0]->RecoveredDataPath(), QDir(dest).filePath("#Root"));
        QVERIFY(!watcher.panels[0]->HashClickButton->isVisible());
        watcher.panels[0]->close();
        QVERIFY(EverythingClear());
        // The worker's final pass reported "Updating list..." on the page.
        QCOMPARE(m_page->Saver().m_pSavingProgress->prgMsg3->toPlainText(), QStringLiteral("Updating list..."));
        // The bar's range is the size of the whole found index, not the number of marked files.
        // The dialog is hidden by now but still exists, so its last text and range can be read.
        QCOMPARE(m_page->Saver().m_pSavingProgress->prgBarTemp->maximum(), gApp.FoundIdIndex.size());

        // One archive: "View Data" is the target folder.
        watcher.timer.stop();
        // The first run cleared every mark, so without marking again the archive run would have
        // nothing to save.
        MarkAll();
        gApp.SaveAsZip = gApp.ZipToSingleFile = 1;
        // The first watcher was stopped before this one starts. With both ticking, whichever met
        // the panel first would mark it as seen and the other would record nothing.
        Watcher zipWatcher;
        const QString zipDest = NewDestination();
        QVERIFY(RunTo(zipDest));
        QCOMPARE(zipWatcher.panels.size(), 1);
        QCOMPARE(zipWatcher.panels[0]->RecoveredDataPath(), zipDest);
        zipWatcher.panels[0]->close();
    }

    // A run of a few thousand small files: the page gets the run's progress
    // and its after-save updates in hand-overs of at most one per 40 ms, not
    // per file, and ends as before: every file written, each folder greyed
    // before it is unchecked, every box clear, the totals 0, the panel.
    void manySmallFiles()
    {
        const QString dir = m_dir.filePath(QStringLiteral("many"));
        QDir().mkpath(dir);
        int code = 0;
        // The 3000 passed to the script is the number of files expected in the destination below.
        // Exit code 77 is the script's way of saying it cannot run here, as opposed to having
        // failed.
        const QString log = Run("bash", {FixtureScript("make_fat_save_bench.sh"), dir, "3000", "10"}, &code);
        if (code == 77)
            QSKIP("dosfstools and mtools are needed");
        QVERIFY2(code == 0, qPrintable(log));
        QVERIFY(ScanImage(QDir(dir).filePath("fat.img")));
        // From here on the save cannot open the image by its path. On Linux, removing a file's
        // name leaves its data readable through a handle that is already open.
        QFile::remove(QDir(dir).filePath("fat.img"));
        MarkAll();
        gApp.ResultViewMode = 1;
        // Makes sure the right-hand list has rows, since EverythingClear would pass an empty tree
        // without checking anything in it.
        QVERIFY(m_page->m_pRightTree->topLevelItemCount() > 0);
        // Gathers the grey values of each folder in order of arrival, so greyed then unchecked
        // reads "10". Repeats such as "110" are accepted, because only the first and last step are
        // checked.
        QHash<unsigned long, QString> folderSteps;
        connect(m_page.get(), &ScanResultPageWdgt::SetCheckUNCHECKEDDirAfterSave, this,
                [&](unsigned long id, int gray, quint8) { folderSteps[id] += QString::number(gray); });
        // Every signal queued to the page arrives as a meta-call event.
        struct QueuedCalls : QObject
        {
            int count = 0;
            bool eventFilter(QObject *, QEvent *event) override
            {
                // The comparison adds 1 or 0. Returning false lets the event go on to the page;
                // returning true would swallow the very updates the run depends on.
                count += event->type() == QEvent::MetaCall;
                return false;
            }
        } queued;
        m_page->installEventFilter(&queued);
        // Counts what the worker emits, while the filter counts what reaches the page. The first
        // must be at least 3000 and the second far smaller, which shows that the updates were
        // gathered on the way.
        QSignalSpy perFile(&m_page->SavingThread(), &QSavingFilesThread::SetProgressMsg3);
        Watcher watcher;
        const QString dest = NewDestination();
        QElapsedTimer clock;
        clock.start();
        QVERIFY(RunTo(dest));
        // Includes the short wait at the end of RunTo, so the allowance below is slightly larger
        // than the run alone would give.
        const qint64 ms = clock.elapsed();
        m_page->removeEventFilter(&queued);

        QCOMPARE(FilesBelow(dest).size(), 3000);
        QVERIFY(perFile.size() >= 3000);
        // At most nine signals a hand-over, a few of the run's own.
        const qint64 allowed = 9 * (ms / SavingProgressFeed::kGapMs + 12);
        QVERIFY2(queued.count <= allowed, qPrintable(QStringLiteral("%1 queued calls in %2 ms").arg(queued.count).arg(ms)));
        int folders = 0;
        for (QTreeWidgetItemIterator it(m_page->m_pNormalListTree); *it; ++it, ++folders) {
            // A folder that was never reported yields an empty string, which fails the check below
            // just as a wrong order does.
            const QString steps = folderSteps.value((*it)->text(1).toULong());
            QVERIFY2(steps.startsWith(QLatin1Char('1')) && steps.endsWith(QLatin1Char('0')),
                     qPrintable((*it)->text(0) + QStringLiteral(": ") + steps));
        }
        QVERIFY(folders >= 10);
        QCOMPARE(watcher.panels.size(), 1);
        watcher.panels[0]->close();
        QVERIFY(EverythingClear());
    }

    // Stop confirmed during a 30 MiB file, then each answer of the abort
    // question: 0 saves everything, 1 ends after that file (whole), 2 keeps
    // the partial file and names it in the outcome; a question closed
    // without an answer comes again.
    void stopAnswers_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closeFirst");
        QTest::newRow("continue") << 0 << false;
        QTest::newRow("save file and abort") << 1 << false;
        QTest::newRow("abort immediately") << 2 << false;
        QTest::newRow("closed, then abort") << 2 << true;
    }
    void stopAnswers()
    {
        QFETCH(int, answer);
        QFETCH(bool, closeFirst);
        const QString image = m_dir.filePath("big.img");
        const QString big = m_dir.filePath("big30.bin");
        // Built once and left in the temporary folder for the other rows and the later slots.
        // big30.bin stays as well, since the saved copies are compared with it.
        if (!QFile::exists(image)) {
            if (QStandardPaths::findExecutable("mkfs.vfat", {"/usr/sbin", "/sbin"}).isEmpty()
                || QStandardPaths::findExecutable("mcopy").isEmpty())
                QSKIP("dosfstools and mtools are needed");
            QFile f(big);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QByteArray block(1 << 20, 0);
            for (int i = 0; i < 30; ++i) {
                // Every 4-byte word is the block number times 7919 plus its offset: block 0 starts
                // with 0, 4, 8 and block 1 with 7919, 7923. The blocks therefore differ, and one
                // that is lost, repeated or out of place changes the hash, which a file of zeros
                // would not show.
                for (int j = 0; j < block.size(); j += 4)
                    *reinterpret_cast<quint32 *>(block.data() + j) = quint32(i * 7919 + j);
                f.write(block);
            }
            f.close();
            // This small file shows whether the run went on. It is copied second and its name
            // sorts last, so it follows the big file both in the directory and by name.
            QFile small(m_dir.filePath("after.txt"));
            QVERIFY(small.open(QIODevice::WriteOnly));
            small.write("the file after the big one");
            small.close();
            int code = 0;
            Run("truncate", {"-s", "64M", image});
            // Names without the characters the saver replaces ("_" and the like).
            Run("/usr/sbin/mkfs.vfat", QStringList{"-F", "32"} + FatVolumeId(QStringLiteral("tst_saving_run fat ") + image) + QStringList{image},
                &code);
            QCOMPARE(code, 0);
            // Turns off the geometry checks of mtools, which can refuse an image like this one.
            // The setting stays in this process, and the mcopy calls inherit it.
            qputenv("MTOOLS_SKIP_CHECK", "1");
            Run("mcopy", {"-i", image, big, "::/abig.bin"}, &code);
            QCOMPARE(code, 0);
            Run("mcopy", {"-i", image, m_dir.filePath("after.txt"), "::/zafter.txt"}, &code);
            QCOMPARE(code, 0);
        }
        // The rows share one scan; a new one is made only when there is no page, no selected
        // drive, or a different image.
        if (!m_page || !gApp.SelectedDrive || gApp.SelectedDrive->GetImagePath() != image)
            QVERIFY(ScanImage(image));
        // Marks left by the row before differ with its answer, so every row starts from all files
        // marked.
        MarkAll();
        gApp.ResultViewMode = 1;
        Watcher watcher;
        watcher.abortAnswer = answer;
        watcher.closeFirstAbort = closeFirst;
        // Stop is confirmed as soon as the big file is announced.
        bool stopped = false;
        // The direct connection runs this in the worker thread at the moment the file is
        // announced, so the flag is up before the announcement returns. A queued one would wait
        // for the main thread, and the file could be finished by then.
        QMetaObject::Connection trigger = connect(
            &m_page->SavingThread(), &QSavingFilesThread::SetProgressMsg3, this, [&](const QString &text) {
                if (!stopped && text.contains(QStringLiteral("ABIG.BIN"), Qt::CaseInsensitive)) {
                    stopped = true;
                    // Sets the flag that a confirmed Stop sets, without going through the dialog;
                    // progressDialog covers that path.
                    gApp.SavingStopRequested = 1;
                }
            },
            Qt::DirectConnection);
        const QString dest = NewDestination();
        QVERIFY(RunTo(dest));
        // The lambda refers to a local and the page may serve the next row, so the connection has
        // to end here.
        disconnect(trigger);
        QVERIFY(stopped);
        QCOMPARE(watcher.abortQuestions, closeFirst ? 2 : 1);
        const QString savedBig = QDir(dest).filePath("#Root/abig.bin");
        const QString savedAfter = QDir(dest).filePath("#Root/zafter.txt");
        // The three answers are told apart by two facts: whether the big file is whole and whether
        // the small one exists. Continue gives both, answer 1 only the whole big file, and answer
        // 2 only part of it.
        if (answer == 0) {
            QCOMPARE(Sha256(savedBig), Sha256(big));
            QVERIFY(QFile::exists(savedAfter));
            QCOMPARE(watcher.panels.size(), 1);
        } else if (answer == 1) {
            QCOMPARE(Sha256(savedBig), Sha256(big));
            QVERIFY(!QFile::exists(savedAfter));
            // An aborted run reports in a message box and not in a panel, so the outcome is looked
            // for in messages.
            QCOMPARE(watcher.messages.size(), 1);
            QVERIFY(watcher.messages[0].contains(QStringLiteral("Saving process aborted")));
            QCOMPARE(m_page->m_Selection[0].MarkedFiles, 0);
        } else {
            QVERIFY(QFile::exists(savedBig));
            // The length is compared instead of the hash, because how much was written before the
            // stop depends on timing.
            QVERIFY(QFileInfo(savedBig).size() < QFileInfo(big).size());
            QVERIFY(!QFile::exists(savedAfter));
            QCOMPARE(watcher.messages.size(), 1);
            QVERIFY(watcher.messages[0].contains(QStringLiteral("Saving process aborted")));
            QVERIFY2(watcher.messages[0].contains(QStringLiteral("abig.bin: incomplete")),
                     qPrintable(watcher.messages[0]));
            // The partial file stays marked for a retry.
            QCOMPARE(m_page->m_Selection[0].MarkedFiles, 1);
        }
        // The file the run never reached was not saved, yet an abort ends
        // the run's marks like a whole run: it is left unmarked.
        if (answer != 0) {
            const FoundEntry *after = EntryNamed(u"zafter.txt");
            QVERIFY(after);
            QCOMPARE(after->treeMark, kMarkUnchecked);
        }
        for (SaveMessageWdgt *panel : watcher.panels)
            panel->close();
    }

    // A destination too small for the marked files: the outcome names the
    // space needed and free, nothing is written, the files stay checked and
    // counted, and a second run into a larger one saves them.
    void destinationFull()
    {
        // Mounting needs root, so under an ordinary account this slot is skipped rather than
        // failed.
        if (::geteuid() != 0)
            QSKIP("needs root to mount a small tmpfs");
        const QString image = m_dir.filePath("big.img");
        if (!QFile::exists(image))
            QSKIP("needs the image of stopAnswers");
        if (!m_page || !gApp.SelectedDrive || gApp.SelectedDrive->GetImagePath() != image)
            QVERIFY(ScanImage(image));
        const QString small = NewDestination();
        int code = 0;
        // 4 MiB is far less than the 30 MiB file alone, so the files cannot fit whatever overhead
        // the file system has.
        Run("mount", {"-t", "tmpfs", "-o", "size=4M", "tmpfs", small}, &code);
        if (code != 0)
            QSKIP("cannot mount a tmpfs here");
        MarkAll();
        gApp.ResultViewMode = 1;
        Watcher watcher;
        // The result and the list of files are taken first, then the mount is removed, and only
        // then come the checks. A failing check returns at once and would leave the tmpfs mounted;
        // listing after umount would show the empty folder underneath.
        const bool ran = RunTo(small);
        const QStringList written = FilesBelow(small);
        Run("umount", {small});
        QVERIFY(ran);
        QVERIFY(watcher.panels.isEmpty());
        QCOMPARE(watcher.messages.size(), 1);
        // The marked files do not fit: the run says so before it writes.
        QVERIFY2(watcher.messages[0].contains(GlobalApp::FormatSize(4 * 1024 * 1024))
                     && watcher.messages[0].contains(QStringLiteral("Nothing was saved")),
                 qPrintable(watcher.messages[0]));
        QVERIFY2(written.isEmpty(), qPrintable(written.join(QLatin1Char(' '))));
        // Nothing was saved, so the marks must survive: at least the big file, which alone is 30 *
        // 1024 * 1024 = 31457280 bytes.
        QVERIFY(m_page->m_Selection[0].MarkedFiles >= 1);
        QVERIFY(m_page->m_Selection[0].MarkedBytes >= 30 * 1024 * 1024);
        // The retry saves what is still marked.
        watcher.timer.stop();
        // MarkAll is deliberately not called again. If the failed run had dropped the marks, this
        // one would have nothing to save and abig.bin would be missing.
        Watcher retry;
        const QString dest = NewDestination();
        QVERIFY(RunTo(dest));
        QCOMPARE(retry.panels.size(), 1);
        QStringList names;
        for (const QString &file : FilesBelow(dest))
            names << QFileInfo(file).fileName().toLower();
        QVERIFY(names.contains(QStringLiteral("abig.bin")));
        retry.panels[0]->close();
    }

    // The page destroyed while the worker waits in the abort question: the
    // question is released unanswered, the run finds nobody to ask and ends
    // at once, and the page goes without a deadlock or a crash.
    void pageDestroyedDuringQuestion()
    {
        const QString image = m_dir.filePath("big.img");
        if (!QFile::exists(image))
            QSKIP("needs the image of stopAnswers");
        if (!m_page || !gApp.SelectedDrive || gApp.SelectedDrive->GetImagePath() != image)
            QVERIFY(ScanImage(image));
        MarkAll();
        gApp.ResultViewMode = 1;
        // Points into the page, so it must not be used once the page has been reset below.
        QSavingFilesThread *thread = &m_page->SavingThread();
        // Atomic because the worker sets it while the main thread polls it; here no finished
        // thread or event loop orders the two, as happens in stopAnswers.
        std::atomic<bool> stopped{false};
        connect(
            thread, &QSavingFilesThread::SetProgressMsg3, this,
            [&](const QString &text) {
                if (!stopped && text.contains(QStringLiteral("ABIG.BIN"), Qt::CaseInsensitive)) {
                    stopped = true;
                    gApp.SavingStopRequested = 1;
                }
            },
            Qt::DirectConnection);
        gApp.WholeResultSelected = 0;
        const QString dest = NewDestination();
        // RunTo is not used because it handles events while it waits, which would let the question
        // open and be answered.
        thread->SetSavingParams(dest, 0, 0, 0, 1, nullptr, gApp.FoundListHead,
                                quint32(m_page->m_Selection[0].MarkedFiles));
        // No events run here: the question stays posted to the page.
        QElapsedTimer clock;
        clock.start();
        while (!stopped && clock.elapsed() < 60000)
            QThread::msleep(5);
        QVERIFY(stopped);
        // Gives the worker time to get from the announcement to the abort question and block
        // there, which is the state the page is to be destroyed in.
        QThread::msleep(300);
        QElapsedTimer teardown;
        teardown.start();
        // The main thread is the one the worker waits for, so the page has to release the question
        // before it waits for the thread to end; the other way round neither could go on.
        m_page.reset();
        // A true deadlock would never get this far. The limit catches a teardown that does end,
        // but only after some long wait has run out.
        QVERIFY(teardown.elapsed() < 30000);
        QCOMPARE(gApp.SavingInProgress.load(), quint8(0));
        // The run ended at the big file: nothing after it was written.
        QVERIFY(!QFile::exists(QDir(dest).filePath("#Root/zafter.txt")));
        // A question that was still posted when the page went must not appear afterwards as a
        // window nobody owns.
        for (QWidget *top : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<QAbortSaving *>(top) || !top->isVisible());
    }
};

QTEST_MAIN(TestSavingRun)
#include "tst_saving_run.moc"
