// The virtual-machine image page in the main window: rows added by hand
// (duplicates, letter case, unknown suffixes, a missing file), the size
// texts, Remove, Mount with and without a selection, the folder search
// through the page (rows, selection, the bar's look, the elided
// searching-in line, "No VM Image Found", the abort question during and
// after a walk), the folder question, the close question of the three
// virtual-source pages with the in-lab offer, and pictures per theme.
#include "tests/ui/main/MainTestSupport.h"
#include "tests/ui/main/ModalAnswer.h"

#include "core/GlobalApp.h"
#include "core/ScrollBarStyleSheet.h"
#include "core/StartupChoices.h"
#include "raid_vm/FindInfoDialog.h"
#include "raid_vm/RAIDZozozudi.h"
#include "raid_vm/VirtualMachineDriveWindow.h"
#include "raid_vm/VirtualMachineWindow.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/KitMessageDialog.h"
#include "ui/kit/ResultViews.h"
#include "ui/main/CustomScanWidget.h"
#include "lab/LabConsultDlg.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

namespace {

// Answers the dialogs that open while `during` runs, in order, by the
// name of the button to press ("tick+" first ticks the check box).
// Returns the titles (object names of dialogs without one) seen; the
// texts of their message areas go to `texts`.
QStringList AnswerDialogs(const QStringList &answers, const std::function<void()> &during,
                          QStringList *texts = nullptr)
{
    QStringList seen;
    // A modal dialog blocks `during` in its own event loop, but that loop still delivers timer
    // events. So the poller can reach the dialog from inside and press a button, which lets
    // `during` return.
    QTimer poller;
    // A QPointer goes null when its dialog is destroyed, so a later dialog that happens to get the
    // same address is not mistaken for one already answered.
    QPointer<QWidget> last;
    QObject::connect(&poller, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        // A dialog can still be modal on the next tick. Comparing with `last` keeps it from being
        // listed and answered twice, which would shift the answers of the dialogs after it.
        if (!modal || !modal->isVisible() || modal == last)
            return;
        last = modal;
        const auto *box = qobject_cast<KitMessageDialog *>(modal);
        seen << (box && !box->Title().isEmpty() ? box->Title() : modal->objectName());
        // The text is read before the button is pressed, because the dialog may be gone
        // afterwards. A dialog with a "textEdit" gives its plain text; without one, the texts of
        // its labels are joined line by line.
        if (texts) {
            auto *edit = modal->findChild<QTextEdit *>(QStringLiteral("textEdit"));
            QStringList labels;
            for (QLabel *label : modal->findChildren<QLabel *>())
                labels << label->text();
            *texts << (edit ? edit->toPlainText() : labels.join('\n'));
        }
        // Answer n belongs to dialog n: the first dialog makes seen.size() 1 and takes answers[0].
        // Past the end of the list the answer is "OkButton", so an unexpected dialog does not hang
        // the test but turns up in the returned list.
        QString answer = answers.value(seen.size() - 1, QStringLiteral("OkButton"));
        // "tick+CloseButton" ticks the box, then mid(5) drops the five characters of "tick+" and
        // leaves "CloseButton" to press. setChecked(true) rather than a click keeps a box ticked
        // that was ticked already.
        if (answer.startsWith(QLatin1String("tick+"))) {
            modal->findChild<QCheckBox *>()->setChecked(true);
            answer = answer.mid(5);
        }
        // A name that matches no button closes the dialog instead; closeRows uses "none" for this,
        // to end the offer without its Close button.
        if (auto *button = modal->findChild<QPushButton *>(answer))
            button->click();
        else
            modal->close();
    });
    poller.start(10);
    during();
    // Keeps the events running for about three more ticks, so a dialog that opens just as `during`
    // returns is still seen and answered before the poller goes away.
    QTest::qWait(30);
    return seen;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot ending in _data
// supplies the rows of the slot it is named after. The cases share one window, so whatever a case
// changes and cleanup() does not reset must be put back by the case itself.
class TstVmImagePage : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Made before the window in initTestCase() and deleted after it is forgotten in
    // cleanupTestCase(). It also gives access to the settings that closeRows() writes and
    // cleanup() clears.
    MainWindowEnvironment *m_env = nullptr;
    MainWindow *m_window = nullptr;

    VirtualMachineWindow *Page() const { return m_window->VirtualMachinePage; }
    QString Path(const QString &name) const { return m_dir.filePath(name); }

    // Makes the folders on the way and sets the length without writing any content, so the tests
    // rest on the names and sizes of the images alone. An existing file is emptied first. A
    // failing QVERIFY leaves just this helper: the case is marked failed, but its remaining lines
    // still run.
    void MakeFile(const QString &name, qint64 size)
    {
        QDir().mkpath(QFileInfo(Path(name)).path());
        QFile file(Path(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(size));
    }

    // Takes the same path as the Add button, with the file question replaced by a fixed answer.
    // The replacement stays on the page until the next one is set. An empty path stands for a
    // cancelled question.
    void AddByHand(const QString &path)
    {
        Page()->m_askImageFile = [path](QWidget *) { return path; };
        Page()->OnAdd();
    }

    void ClearList()
    {
        Page()->ImageList()->clear();
    }

    // The page's search of `folder` answered through its folder question;
    // returns the dialogs the search showed.
    QStringList Search(const QString &folder, QStringList *texts = nullptr)
    {
        // The page hands its folder question to this function instead of running it, so no modal
        // loop starts and the dialog is driven directly. The order matters: OnBrowse() takes the
        // folder and enables Find, and click() on a disabled button does nothing.
        Page()->m_runFindDialog = [folder](QDialog &base) {
            auto &dialog = static_cast<FindInfoDialog &>(base);
            dialog.m_askFolder = [folder](QWidget *) { return folder; };
            dialog.OnBrowse();
            dialog.FindButton->click();
            return dialog.result();
        };
        return AnswerDialogs({"OkButton"}, [&] {
            Page()->OnFindVirtualImages();
            // The walk runs in its own thread, so the wait needs three signs: no busy worker, the
            // thread ended, and Add enabled again, which shows that the page has handled the end
            // in the GUI thread. The wait also processes events, so what the thread has queued for
            // the page arrives.
            QTRY_VERIFY_WITH_TIMEOUT(!gApp.WorkerBusy && !Page()->SearchThread().isRunning()
                                         && Page()->AddButton()->isEnabled(),
                                     60000);
            QTest::qWait(20);
        }, texts);
    }

    // Hidden column 5 holds the bare path. Column 3 shows the same path behind three spaces and so
    // cannot be compared directly.
    static QString RowPath(QTreeWidgetItem *row) { return row->text(5); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The environment comes first, so that the window is built inside it.
        m_env = new MainWindowEnvironment;
        ScrollBarStyleSheet composer;
        m_window = new MainWindow;
        m_window->move(40, 40);
        m_window->show();
        m_window->ShowHomeAtStart();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        m_window->ShowVirtualMachinePage();
        // The page slides into place when shown. Waiting for position (0, 0) makes sure the slide
        // is over before the first case looks at the page.
        QTRY_VERIFY(Page()->isVisible() && Page()->pos() == QPoint(0, 0));
    }
    void cleanupTestCase()
    {
        // The window is let go before the environment it was built in is deleted.
        MainWindowEnvironment::Forget(m_window);
        delete m_env;
    }
    // Runs after each case and after each data row, also when a check failed. It returns the
    // shared globals, the list and the offer's settings to their starting values, so that no row
    // depends on the one before.
    void cleanup()
    {
        CancelPendingAnswers();
        gApp.WorkerBusy = 0;
        gApp.ScanStopRequested = 0;
        gApp.ScanRunning = 0;
        gApp.Product = ProductDataRecovery;
        gApp.EditionCode = 0;
        ClearList();
        // closeRows() tells an absent value from a stored false, so the keys are removed rather
        // than set to a default.
        for (const QString &key : {"LabConsultation", "EN/LabConsultationNo", "EN/WhatsAppNo"})
            m_env->settings.Open(platform::SettingsLocationForRegistryPath(gApp.SettingsRegPath))->Remove(key);
        // A closeRows() row that ends in quitting leaves the page hidden. It is shown again and
        // its slide awaited, so the next case finds it settled.
        if (!Page()->isVisible()) {
            Page()->show();
            m_window->ShowVirtualMachinePage();
            QTRY_VERIFY(Page()->isVisible() && Page()->pos() == QPoint(0, 0));
        }
    }

    void formatImageSize_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("nothing") << qint64(0) << "0 KB";
        QTest::newRow("half a KiB") << qint64(512) << "0.5 KB";
        // 1023 / 1024 is 0.99902..., and cutting after two decimals gives 0.99; rounding would
        // have given "1 KB".
        QTest::newRow("just under a KiB") << qint64(1023) << "0.99 KB";
        QTest::newRow("1.5 KiB") << qint64(1536) << "1.5 KB";
        // The unit is chosen from the bytes, which are still below a GiB, so it stays MB. The
        // value 1023.999999 then becomes 1024.0000 at eight significant digits, and the cut to two
        // decimals finds nothing left to drop.
        QTest::newRow("just under a GiB: 8 digits round up") << (qint64(1) << 30) - 1 << "1024 MB";
        QTest::newRow("1.5 GiB") << 3 * (qint64(1) << 29) << "1.5 GB";
        // 4700000000 / 2^30 is 4.3772..., cut to 4.37; rounding would have given 4.38.
        QTest::newRow("4.7e9: cut, not rounded") << qint64(4700000000) << "4.37 GB";
        QTest::newRow("a TiB stays in GB") << (qint64(1) << 40) << "1024 GB";
    }
    void formatImageSize()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(VirtualMachineWindow::FormatImageSize(bytes), text);
    }

    // Rows by hand: an exact duplicate is not added, another letter case
    // is; an unknown suffix has no type and no Remove; a missing file is
    // "0 KB"; Remove takes the selected row.
    void addAndRemove()
    {
        MakeFile(QStringLiteral("vms/disk.vmdk"), 1536);
        MakeFile(QStringLiteral("vms/notes.txt"), 10);
        MyTreeWidget *list = Page()->ImageList();
        AddByHand(Path("vms/disk.vmdk"));
        QCOMPARE(list->topLevelItemCount(), 1);
        QTreeWidgetItem *row = list->topLevelItem(0);
        QCOMPARE(row->text(0), QStringLiteral("disk.vmdk"));
        // Hidden column 1 carries the type as a number, 1 for .vmdk, while column 4 shows its
        // name. For an unknown suffix both stay empty.
        QCOMPARE(row->text(1), QStringLiteral("1"));
        QCOMPARE(row->text(2), QStringLiteral("   1.5 KB "));
        QCOMPARE(row->text(3), QStringLiteral("   ") + Path("vms/disk.vmdk"));
        QCOMPARE(row->text(4), QStringLiteral("   VMware (VMDK)"));
        QVERIFY(row->isSelected());
        QVERIFY(Page()->RemoveButton()->isEnabled());
        QVERIFY(list->isColumnHidden(1) && list->isColumnHidden(5));

        AddByHand(Path("vms/disk.vmdk"));
        QCOMPARE(list->topLevelItemCount(), 1);
        // An empty path is what a cancelled file question returns; it must not add an empty row.
        AddByHand(QString());
        QCOMPARE(list->topLevelItemCount(), 1);
        // Paths are compared exactly, so this spelling counts as a new image. Only disk.vmdk was
        // made, so on a file system that tells letter case apart the file is missing and its size
        // reads 0 KB.
        AddByHand(Path("vms/DISK.VMDK"));
        QCOMPARE(list->topLevelItemCount(), 2);
        QCOMPARE(list->topLevelItem(1)->text(2), QStringLiteral("   0 KB "));
        // The row just added takes the selection over from the earlier one, so exactly one of the
        // two is selected.
        QVERIFY(list->topLevelItem(1)->isSelected() && !list->topLevelItem(0)->isSelected());

        AddByHand(Path("vms/notes.txt"));
        QTreeWidgetItem *unknown = list->topLevelItem(2);
        QCOMPARE(unknown->text(1), QString());
        QCOMPARE(unknown->text(4), QString());
        QVERIFY(!Page()->RemoveButton()->isEnabled());
        QCOMPARE(Page()->CurrentType(), 0);

        // Calling the click handler directly moves the current path to row 0 but leaves the
        // selection on row 2. The two now differ, which the Remove below needs in order to show
        // which one it uses.
        Page()->OnImageClicked(list->topLevelItem(0), 0);
        QVERIFY(Page()->RemoveButton()->isEnabled());
        QCOMPARE(Page()->CurrentPath(), Path("vms/disk.vmdk"));

        // Remove takes the selected row (the unknown one), not the clicked.
        Page()->OnRemove();
        QCOMPARE(list->topLevelItemCount(), 2);
        QVERIFY(!Page()->IsImageListed(Path("vms/notes.txt")));
        // Nothing selected: nothing removed.
        list->clearSelection();
        Page()->OnRemove();
        QCOMPARE(list->topLevelItemCount(), 2);
        // After each removal the next row moves up to index 0, so selecting index 0 twice empties
        // the list of two. Each row is selected explicitly because Remove does nothing without a
        // selection.
        list->topLevelItem(0)->setSelected(true);
        Page()->OnRemove();
        list->topLevelItem(0)->setSelected(true);
        Page()->OnRemove();
        QCOMPARE(list->topLevelItemCount(), 0);
        QVERIFY(!Page()->RemoveButton()->isEnabled());
    }

    // Mount hands the selected row, not the one last clicked, to the
    // partition page; without a selection the user is told.
    void mount()
    {
        MakeFile(QStringLiteral("m/a.vdi"), 4096);
        MakeFile(QStringLiteral("m/b.vhdx"), 4096);
        MakeFile(QStringLiteral("m/c.img"), 4096);
        QStringList texts;
        // Starts as true, so that the false checked below can only come from the call. The list is
        // empty at this point, hence nothing is selected.
        bool mounted = true;
        QCOMPARE(AnswerDialogs({"OkButton"}, [&] { mounted = Page()->MountSelectedImage(); }, &texts),
                 QStringList{"Select VM image"});
        QVERIFY(!mounted);
        QVERIFY2(texts.join(' ').contains(QStringLiteral("Select a listed VM image to mount.")), qPrintable(texts.join('|')));

        AddByHand(Path("m/a.vdi"));
        AddByHand(Path("m/b.vhdx"));
        AddByHand(Path("m/c.img"));
        MyTreeWidget *list = Page()->ImageList();
        list->clearSelection();
        list->topLevelItem(0)->setSelected(true);
        // The selection is on a.vdi and the click on b.vhdx, so the path and type checked below
        // show which of the two was mounted.
        Page()->OnImageClicked(list->topLevelItem(1), 0);
        // Both globals start at values that a correct mount has to change: the type from 0 to 2
        // for .vdi, the file mode from 1 to 0.
        gApp.VmImageType = 0;
        gApp.ImageFileMode = 1;
        QVERIFY(Page()->MountSelectedImage());
        QCOMPARE(gApp.VmImageType, 2u);
        QCOMPARE(gApp.ImageFileMode, quint8(0));
        QCOMPARE(m_window->VirtualMachineDrivePage->ImagePath(), Path("m/a.vdi"));
        QCOMPARE(gApp.VmImageMode, quint8(1));

        // An unknown type keeps the type of the last image.
        list->clearSelection();
        // The .img suffix has no type of its own, so the 2 left by the .vdi stays, while the path
        // does move on to c.img.
        list->topLevelItem(2)->setSelected(true);
        QVERIFY(Page()->MountSelectedImage());
        QCOMPARE(gApp.VmImageType, 2u);
        QCOMPARE(m_window->VirtualMachineDrivePage->ImagePath(), Path("m/c.img"));

        // The bar's Mount does nothing while a worker runs.
        list->clearSelection();
        list->topLevelItem(1)->setSelected(true);
        // b.vhdx is selected, so a mount that went through would replace c.img as the drive page's
        // path. The unchanged path shows that the bar did nothing.
        gApp.WorkerBusy = 1;
        m_window->ScanBar->OnVirtualDriveMount();
        QCOMPARE(m_window->VirtualMachineDrivePage->ImagePath(), Path("m/c.img"));
        gApp.WorkerBusy = 0;
        // cleanup() does not reset this global, so the case does it.
        gApp.VmImageMode = 0;
    }

    // A search through the page: the images found below the folder, not
    // those listed already; the first new one selected, the last one
    // current; while it runs the controls are off, the bar shows the ring
    // and Stop, the searching-in line is elided with its tooltip.
    void searchThroughPage()
    {
        const QString root = Path(QStringLiteral("found"));
        // A folder name of 180 characters is too long for the searching-in line and forces it to
        // be shortened, yet it stays below the usual limit of 255 for one name.
        const QString longFolder = root + QLatin1Char('/') + QString(180, QLatin1Char('x'));
        // two.VHD checks that the suffix is matched in any letter case, and skip.vhd.bak that only
        // the last suffix counts. The files are empty, so an image is recognised by its name and
        // not by its content.
        for (const QString &name : {root + "/one.vmdk", root + "/sub/two.VHD", root + "/sub/skip.vhd.bak",
                                    longFolder + "/three.vdi"}) {
            QDir().mkpath(QFileInfo(name).path());
            QFile f(name);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        MakeFile(QStringLiteral("listed.vhdx"), 100);
        AddByHand(Path("listed.vhdx"));
        // The same image already listed: found again, not added again.
        AddByHand(root + "/one.vmdk");

        QStringList addDuring, tooltips;
        bool barRunning = false, stopShown = false, aboutOff = false;
        // The context object for the connection below. It is declared after the locals the lambda
        // refers to, so it is destroyed, and the connection cut, before they are.
        QObject probe;
        // The signal is emitted from the search thread. The queued connection runs the lambda in
        // the thread of `probe`, the GUI thread, where widgets may be read. Each folder reported
        // gives one sample of the page's state during the walk.
        connect(&Page()->SearchThread(), &FindVMThread::SearchFilePath, &probe,
                [&](const QString &folder) {
                    // Adds "1" if either button is enabled. One "1" in the list is enough to fail
                    // the check that both stay off during the whole walk.
                    addDuring << QString::number(Page()->AddButton()->isEnabled() || Page()->FindImagesButton()->isEnabled());
                    barRunning = m_window->ScanBar->ProgressFrame->isVisible()
                                 && !m_window->ScanBar->m_pActionButton->isVisible();
                    stopShown = m_window->ScanBar->StopButtonOnOther->isVisible();
                    aboutOff = !m_window->AboutAction->isEnabled();
                    if (folder == longFolder)
                        tooltips << Page()->SearchingInLabel()->toolTip() << Page()->SearchingInLabel()->text();
                },
                Qt::QueuedConnection);
        QCOMPARE(Search(root), QStringList());
        // The list must not be empty, or the probe never ran and the check for "1" would prove
        // nothing.
        QVERIFY(!addDuring.isEmpty() && !addDuring.contains("1"));
        QVERIFY(barRunning && stopShown && aboutOff);
        QCOMPARE(tooltips.value(0), QStringLiteral("Searching in: ") + longFolder);
        // U+2026 is the ellipsis character that ends a shortened text; the tooltip still carries
        // the folder in full.
        QVERIFY(tooltips.value(1).endsWith(QChar(0x2026)));

        MyTreeWidget *list = Page()->ImageList();
        QStringList paths;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            paths << RowPath(list->topLevelItem(i));
        // Two rows from before plus two new ones. one.vmdk lies below the searched folder too but
        // was listed already, so it does not make a fifth.
        QCOMPARE(paths.size(), 4);
        QCOMPARE(paths.mid(0, 2), (QStringList{Path("listed.vhdx"), root + "/one.vmdk"}));
        // Compared as a set, because the order in which the walk visits the folders is not fixed
        // here. The checks that follow therefore use paths[2] and paths[3] instead of names.
        QCOMPARE(QSet<QString>(paths.begin() + 2, paths.end()),
                 (QSet<QString>{root + "/sub/two.VHD", longFolder + "/three.vdi"}));
        QCOMPARE(list->selectedItems().size(), 1);
        // Selection and current path part after a search: with four rows the selection is on index
        // 2, the first new one, and the current path on index 3, the last.
        QCOMPARE(RowPath(list->selectedItems().first()), paths[2]);
        QCOMPARE(Page()->CurrentPath(), paths[3]);
        // Idle again: Mount on the bar, the lines hidden, Remove off.
        QCOMPARE(m_window->ScanBar->GetMode(), 12);
        QVERIFY(m_window->ScanBar->m_pActionButton->isVisible());
        QVERIFY(!m_window->ScanBar->StopButtonOnOther->isVisible());
        QVERIFY(!Page()->SearchingInLabel()->isVisible() && !Page()->SelectedFolderLabel()->isVisible());
        QVERIFY(!Page()->RemoveButton()->isEnabled());
        QVERIFY(m_window->AboutAction->isEnabled());

        // Mount takes the selection, not the current path.
        QVERIFY(Page()->MountSelectedImage());
        QCOMPARE(m_window->VirtualMachineDrivePage->ImagePath(), paths[2]);
        gApp.VmImageMode = 0;
    }

    // "No VM Image Found" only for an unstopped search that leaves the list
    // empty.
    void noImageFound()
    {
        const QString empty = Path(QStringLiteral("empty"));
        QDir().mkpath(empty);
        QStringList texts;
        // The message depends on the list being empty after the search; cleanup() of the previous
        // case has seen to that.
        QCOMPARE(Search(empty, &texts), QStringList{"No VM Image Found"});
        QVERIFY(texts.join(' ').contains(QStringLiteral("No Virtual Machine Image found in the selected folder.")));
        MakeFile(QStringLiteral("keep.vmdk"), 1);
        AddByHand(Path("keep.vmdk"));
        // The search finds nothing here either, but keep.vmdk is in the list, so no message is
        // shown.
        QCOMPARE(Search(empty), QStringList());
        // An empty folder line: "Select path", no search.
        Page()->m_runFindDialog = [](QDialog &base) {
            auto &dialog = static_cast<FindInfoDialog &>(base);
            // Find is off until a folder is chosen, and click() on a disabled button does nothing.
            // It is enabled by hand to reach the page with an empty folder line.
            dialog.FindButton->setEnabled(true);
            dialog.FindButton->click();
            return dialog.result();
        };
        QCOMPARE(AnswerDialogs({"OkButton"}, [&] { Page()->OnFindVirtualImages(); }), QStringList{"Select path"});
        QVERIFY(!Page()->SearchThread().isRunning());
        // Cancel: nothing.
        Page()->m_runFindDialog = [](QDialog &base) {
            static_cast<FindInfoDialog &>(base).CancelButton->click();
            return base.result();
        };
        QCOMPARE(AnswerDialogs({}, [&] { Page()->OnFindVirtualImages(); }), QStringList());
        QVERIFY(!Page()->SearchThread().isRunning());
    }

    // Stop during a walk held at its first folder: Yes asks the walk to
    // end; what it found stays, the first new image selected, no message.
    // After the end, Yes leaves no request behind.
    void stopQuestion()
    {
        const QString root = Path(QStringLiteral("held"));
        for (const QString &name : {root + "/a/first.vmdk", root + "/a/b/c/late.vmdk"}) {
            QDir().mkpath(QFileInfo(name).path());
            QFile f(name);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // `reached` tells the test that the walk is at its first folder, and `release` holds it
        // there until the stop request is in place. Without this hold the walk could end before
        // the question is answered.
        QSemaphore reached, release;
        QObject gate;
        bool first = true;
        // A direct connection runs the lambda in the search thread itself, so release.acquire()
        // blocks the walk and not the GUI. Only the first folder is held; later ones pass straight
        // through.
        connect(&Page()->SearchThread(), &FindVMThread::SearchFilePath, &gate,
                [&] {
                    if (!first)
                        return;
                    first = false;
                    reached.release();
                    release.acquire();
                },
                Qt::DirectConnection);
        Page()->m_runFindDialog = [root](QDialog &base) {
            auto &dialog = static_cast<FindInfoDialog &>(base);
            dialog.m_askFolder = [root](QWidget *) { return root; };
            dialog.OnBrowse();
            dialog.FindButton->click();
            return dialog.result();
        };
        // Called directly rather than through Search(), which would wait for the end of a walk
        // that cannot end before `release` is given.
        Page()->OnFindVirtualImages();
        QVERIFY(reached.tryAcquire(1, 60000));
        QStringList texts;
        QCOMPARE(AnswerDialogs({"YesButton"}, [&] { Page()->OnStop(); }, &texts), QStringList{"Abort Search"});
        QVERIFY(texts.value(0).startsWith(QStringLiteral("Search process cannot be resumed from the current stage.")));
        // The walk is still held, so the request can be seen standing. It has to be set before the
        // release below, so that the walk finds it as soon as it goes on.
        QCOMPARE(gApp.ScanStopRequested.load(), quint8(1));
        release.release();
        // No answers are given because no dialog is expected. The poller still runs, so a message
        // after the stopped search would be listed and fail the check.
        QStringList shown = AnswerDialogs({}, [&] {
            QTRY_VERIFY_WITH_TIMEOUT(!Page()->SearchThread().isRunning() && Page()->AddButton()->isEnabled(), 60000);
        });
        QCOMPARE(shown, QStringList());
        // late.vmdk lies three folders below the root, and the walk was stopped at its first
        // folder, so it must not have got that far.
        QVERIFY(!Page()->IsImageListed(root + "/a/b/c/late.vmdk"));
        QCOMPARE(gApp.ScanStopRequested.load(), quint8(0));
        gate.disconnect();
        // Removes the direct connection to `gate`, so the full search at the end of this case runs
        // without the hold.
        disconnect(&Page()->SearchThread(), nullptr, &gate, nullptr);

        // The question answered after the end: no request left over.
        QCOMPARE(AnswerDialogs({"YesButton"}, [&] { Page()->OnStop(); }), QStringList{"Abort Search"});
        QCOMPARE(gApp.ScanStopRequested.load(), quint8(0));
        // This search of the same folder runs to its end and finds late.vmdk, which shows that no
        // leftover stop request cut it short.
        QCOMPARE(Search(root), QStringList());
        QVERIFY(Page()->IsImageListed(root + "/a/b/c/late.vmdk"));
    }

    // The folder question: Find off until a folder is chosen, off again
    // after a cancelled choice (the line keeps the folder), Escape and
    // Enter do not close it, the language's geometry.
    void findDialog_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QRect>("browse");
        QTest::addColumn<QRect>("details");
        // In English the details label is one line of 22 pixels; the other two rows have 40 pixels
        // starting 14 higher. The German Browse button is wider, 118 instead of 103, and starts 10
        // further left. Japanese combines the taller label with the narrower button.
        QTest::newRow("EN") << int(LanguageEN) << QRect(388, 84, 103, 20) << QRect(95, 54, 395, 22);
        QTest::newRow("DE") << int(LanguageDE) << QRect(378, 84, 118, 20) << QRect(95, 40, 400, 40);
        QTest::newRow("JA") << int(LanguageJA) << QRect(388, 84, 103, 20) << QRect(95, 40, 400, 40);
    }
    void findDialog()
    {
        QFETCH(int, language);
        QFETCH(QRect, browse);
        QFETCH(QRect, details);
        // At most one language flag is set at a time. For a language with a negative index there
        // is no flag to set, and all flags stay clear.
        gApp.LanguageFlags = {};
        if (LanguageFlagIndex(language) >= 0)
            gApp.LanguageFlags[size_t(LanguageFlagIndex(language))] = 1;
        // Built after the flags are set, because the geometry is checked right after construction,
        // without any language event.
        FindInfoDialog dialog(0, Page());
        QCOMPARE(dialog.size(), QSize(503, 203));
        QCOMPARE(dialog.BrowseButton->geometry(), browse);
        QCOMPARE(dialog.DetailsLabel->geometry(), details);
        QVERIFY(!dialog.FindButton->isEnabled());
        QVERIFY(dialog.FindButton->isCheckable() && dialog.CancelButton->isCheckable());
        QString answer = Path(QStringLiteral("found"));
        // `answer` is captured by reference, so clearing it below turns the next folder question
        // into a cancelled one without replacing the function.
        dialog.m_askFolder = [&answer](QWidget *) { return answer; };
        dialog.OnBrowse();
        QVERIFY(dialog.FindButton->isEnabled());
        QCOMPARE(dialog.PathLineEdit->text(), answer);
        answer.clear();
        dialog.OnBrowse();
        QVERIFY(!dialog.FindButton->isEnabled());
        QCOMPARE(dialog.PathLineEdit->text(), Path(QStringLiteral("found")));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QTest::keyClick(&dialog, Qt::Key_Return);
        QTest::keyClick(&dialog, Qt::Key_Enter);
        // Nor on a focused Find.
        dialog.m_askFolder = [this](QWidget *) { return Path(QStringLiteral("found")); };
        dialog.OnBrowse();
        dialog.FindButton->setFocus();
        QTest::keyClick(dialog.FindButton, Qt::Key_Return);
        QTest::keyClick(dialog.FindButton, Qt::Key_Enter);
        QVERIFY(dialog.isVisible());
        // Find is checkable, so a press by key would leave it checked even if the dialog stayed
        // open. result() is 0 both before any answer and after a rejection, so it is the
        // visibility that shows nothing closed the dialog.
        QVERIFY(!dialog.FindButton->isChecked());
        QCOMPARE(dialog.result(), 0);
        if (language == LanguageEN) {
            QCOMPARE(dialog.windowModality(), Qt::ApplicationModal);
            KeepPicture(dialog.grab().toImage(), QStringLiteral("vm_find_dialog_Dark"));
        }
        // A language change re-places the widgets and empties the line.
        gApp.LanguageFlags = {};
        // Picks a language other than the current one: German changes to Japanese, English and
        // Japanese change to German. The label geometry checked below is the same for both, the
        // button's width is 103 for Japanese and 118 for German.
        gApp.LanguageFlags[size_t(LanguageFlagIndex(language == LanguageDE ? LanguageJA : LanguageDE))] = 1;
        QEvent change(QEvent::LanguageChange);
        // sendEvent() delivers the event before it returns, so the new layout can be checked at
        // once.
        QCoreApplication::sendEvent(&dialog, &change);
        QCOMPARE(dialog.PathLineEdit->text(), QString());
        QCOMPARE(dialog.DetailsLabel->geometry(), QRect(95, 40, 400, 40));
        QCOMPARE(dialog.BrowseButton->geometry().width(), language == LanguageDE ? 103 : 118);
        dialog.hide();
        // cleanup() does not touch the language flags; left set, they would carry over into the
        // following cases.
        gApp.LanguageFlags = {};
    }

    // The Find VM Image button is wider in French and Italian.
    void findButtonWidth_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("width");
        QTest::newRow("EN") << int(LanguageEN) << 200;
        QTest::newRow("FR") << int(LanguageFR) << 280;
        QTest::newRow("IT") << int(LanguageIT) << 280;
        QTest::newRow("DE") << int(LanguageDE) << 200;
    }
    void findButtonWidth()
    {
        QFETCH(int, language);
        QFETCH(int, width);
        gApp.LanguageFlags = {};
        if (LanguageFlagIndex(language) >= 0)
            gApp.LanguageFlags[size_t(LanguageFlagIndex(language))] = 1;
        // The size is recomputed only by this call, since changing the flags alone sends no event.
        // It is called again at the end with clear flags, because the page is shared with the
        // other cases.
        Page()->SetFindButtonSize();
        QCOMPARE(Page()->FindImagesButton()->size(), QSize(width, 30));
        gApp.LanguageFlags = {};
        Page()->SetFindButtonSize();
    }

    // The close question of the three pages. Columns: the page, its list
    // (page 13), a worker running, "LabConsultation", the numbers, product
    // and edition, the answers; the dialogs seen, whether the program ends
    // and the offer's text.
    void closeRows_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("rows");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<QVariant>("lab");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("messaging");
        QTest::addColumn<int>("product");
        QTest::addColumn<int>("edition");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QStringList>("seen");
        QTest::addColumn<bool>("quits");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("offerLine");
        const int d = ProductDataRecovery, p = ProductPhotoRecovery;
        const QString salvorix = "Do you want to close Salvorix ?";
        // AnswerDialogs() lists a dialog by its title if it is a message dialog with one,
        // otherwise by its object name. "Exit" is therefore a title, while "LabConsultMsg" is the
        // offer's object name.
        const QStringList exitOnly{"Exit"}, withOffer{"Exit", "LabConsultMsg"};
        QTest::newRow("13 busy: refused") << 13 << true << true << QVariant() << "" << "" << d << 0 << QStringList{}
                                          << QStringList{} << false << "" << "";
        QTest::newRow("13 empty: quits unasked") << 13 << false << false << QVariant() << "" << "" << d << 0
                                                 << QStringList{} << QStringList{} << true << "" << "";
        // With an empty list there is no question, but the offer still comes before the end and is
        // then the first dialog seen.
        QTest::newRow("13 empty, offer") << 13 << false << false << QVariant(true) << "" << "" << d << 0
                                         << QStringList{"CloseButton"} << QStringList{"LabConsultMsg"} << true << ""
                                         << "";
        QTest::newRow("13 no") << 13 << true << false << QVariant() << "" << "" << d << 0 << QStringList{"NoButton"}
                               << exitOnly << false << salvorix << "";
        QTest::newRow("13 yes, lab absent") << 13 << true << false << QVariant() << "" << "" << d << 0
                                            << QStringList{"YesButton"} << exitOnly << true << salvorix << "";
        QTest::newRow("13 yes, lab false") << 13 << true << false << QVariant(false) << "0800" << "" << d << 0
                                           << QStringList{"YesButton"} << exitOnly << true << salvorix << "";
        QTest::newRow("13 offer, both numbers") << 13 << true << false << QVariant(true) << "0800 1" << "+44 7"
                                                << d << 0 << QStringList{"YesButton", "CloseButton"} << withOffer
                                                << true << salvorix << "Call Us: 0800 1        Whats App: +44 7";
        QTest::newRow("14 offer, phone only") << 14 << true << false << QVariant(true) << "0800 1" << "" << d << 0
                                              << QStringList{"YesButton", "tick+CloseButton"} << withOffer << true
                                              << salvorix << "Call Us: 0800 1";
        // A messaging number alone gives no contact line: it is shown only next to a phone number,
        // as in the row with both.
        QTest::newRow("14 offer, messaging only") << 14 << true << false << QVariant(true) << "" << "+44 7" << d << 0
                                                  << QStringList{"YesButton", "CloseButton"} << withOffer << true
                                                  << salvorix << "";
        // "none" matches no button, so the offer is closed as a window. The program then goes on
        // although the exit question was answered Yes.
        QTest::newRow("14 offer closed otherwise") << 14 << true << false << QVariant(true) << "" << "" << d << 0
                                                   << QStringList{"YesButton", "none"} << withOffer << false
                                                   << salvorix << "";
        QTest::newRow("14 busy: refused") << 14 << true << true << QVariant() << "" << "" << d << 0 << QStringList{}
                                          << QStringList{} << false << "" << "";
        // The same edition with a different page: page 14 keeps the general name, while page 16 in
        // the next row uses the name of the edition.
        QTest::newRow("14 edition 6 names Salvorix") << 14 << true << false << QVariant() << "" << "" << d << 6
                                                     << QStringList{"NoButton"} << exitOnly << false << salvorix << "";
        QTest::newRow("16 edition 6") << 16 << true << false << QVariant() << "" << "" << d << 6
                                      << QStringList{"NoButton"} << exitOnly << false
                                      << "Do you want to close Corvanta ?" << "";
        QTest::newRow("16 edition 7") << 16 << true << false << QVariant() << "" << "" << d << 7
                                      << QStringList{"YesButton"} << exitOnly << true
                                      << "Do you want to close Tessarch ?" << "";
        QTest::newRow("16 photo") << 16 << true << false << QVariant() << "" << "" << p << 0
                                  << QStringList{"NoButton"} << exitOnly << false
                                  << "Do you want to close Lumarine ?" << "";
        QTest::newRow("13 photo") << 13 << true << false << QVariant() << "" << "" << p << 0
                                  << QStringList{"NoButton"} << exitOnly << false
                                  << "Do you want to close Lumarine ?" << "";
    }
    void closeRows()
    {
        QFETCH(int, page);
        QFETCH(bool, rows);
        QFETCH(bool, busy);
        QFETCH(QVariant, lab);
        QFETCH(QString, phone);
        QFETCH(QString, messaging);
        QFETCH(int, product);
        QFETCH(int, edition);
        QFETCH(QStringList, answers);
        QFETCH(QStringList, seen);
        QFETCH(bool, quits);
        QFETCH(QString, question);
        QFETCH(QString, offerLine);
        const auto key = [this] {
            return m_env->settings.Open(platform::SettingsLocationForRegistryPath(gApp.SettingsRegPath));
        };
        // An invalid QVariant means that the value is not written at all, which keeps "absent"
        // apart from a stored false. Empty numbers are left out in the same way.
        if (lab.isValid())
            key()->SetValue(QStringLiteral("LabConsultation"), lab);
        if (!phone.isEmpty())
            key()->SetValue(QStringLiteral("EN/LabConsultationNo"), phone);
        if (!messaging.isEmpty())
            key()->SetValue(QStringLiteral("EN/WhatsAppNo"), messaging);
        gApp.Product = quint8(product);
        gApp.EditionCode = quint8(edition);
        if (rows) {
            MakeFile(QStringLiteral("close.vmdk"), 1);
            AddByHand(Path("close.vmdk"));
        }
        QWidget *target = Page();
        std::function<void()> close = [this] { Page()->ConfirmClose(); };
        if (page == 14) {
            target = m_window->VirtualMachineDrivePage;
            close = [this] { m_window->VirtualMachineDrivePage->ConfirmClose(); };
        } else if (page == 16) {
            target = m_window->RAIDZozozudiPage;
            close = [this] { m_window->RAIDZozozudiPage->ConfirmClose(); };
        }
        // Pages 14 and 16 are shown directly, without moving to them. The target has to be visible
        // at the start, because the check below reads "hidden" as "the program ends".
        target->show();
        gApp.WorkerBusy = busy ? 1 : 0;
        // Gives the bar its idle look on purpose, so that the search look found after the refused
        // close must have been put back by ConfirmClose().
        if (busy)
            m_window->ScanBar->SetMode(12);
        QStringList texts;
        QCOMPARE(AnswerDialogs(answers, close, &texts), seen);
        QCOMPARE(!target->isVisible(), quits);
        // The quit the page asked for is dropped, so that the remaining rows can run.
        if (quits)
            ForgetQuitRequest();
        if (busy && page == 13) {
            // The search's look is back on the bar.
            QVERIFY(m_window->ScanBar->ProgressFrame->isVisible());
            QVERIFY(m_window->ScanBar->StopButtonOnOther->isVisible());
            QVERIFY(!m_window->ScanBar->m_pActionButton->isVisible());
        }
        if (!question.isEmpty())
            QCOMPARE(texts.value(0).trimmed(), question);
        // `seen` and `texts` run in parallel, so the offer's place in one gives its text in the
        // other: 1 after an exit question, 0 when the list was empty.
        const int offerAt = seen.indexOf(QStringLiteral("LabConsultMsg"));
        if (offerAt >= 0) {
            const QString offer = texts.value(offerAt);
            QVERIFY(offer.contains(QStringLiteral("We also offer in-lab data recovery services")));
            QCOMPARE(offer.contains(QStringLiteral("For Free Consultation")), !offerLine.isEmpty());
            if (!offerLine.isEmpty())
                QVERIFY2(offer.trimmed().endsWith(offerLine), qPrintable(offer));
            QVERIFY(!offer.contains(QStringLiteral("Whats App")) || offerLine.contains(QStringLiteral("Whats App")));
            // Written back from the box when Close ended the offer.
            const QVariant stored = key()->Value(QStringLiteral("LabConsultation"));
            // Close stores the opposite of the box: "tick+CloseButton" leaves false, so the offer
            // is not made again, and a plain "CloseButton" leaves true. An offer ended in another
            // way leaves the stored value as it was.
            if (quits)
                QCOMPARE(stored.toBool(), !answers.last().startsWith(QLatin1String("tick+")));
            else
                QCOMPARE(stored, lab);
        }
        // cleanup() looks after page 13 alone, so the other two pages are hidden again here.
        if (page != 13)
            target->hide();
    }

    // The page, the folder question and the close question in each theme,
    // grabbed inside the themed window.
    void themedPictures_data()
    {
        QTest::addColumn<int>("theme");
        QTest::addColumn<int>("grey");
        QTest::newRow("Light") << int(ThemeLight) << 19;
        QTest::newRow("Dark") << int(ThemeDark) << 255;
        QTest::newRow("Vibrant") << int(ThemeVibrant) << 255;
    }
    void themedPictures()
    {
        QFETCH(int, theme);
        QFETCH(int, grey);
        // Set before the window is built, so that the window is created in this theme. A second
        // window is used because the shared one was built under the theme of the start.
        gApp.Theme = quint8(theme);
        ScrollBarStyleSheet composer;
        auto *window = new MainWindow;
        window->move(40, 40);
        window->show();
        window->ShowHomeAtStart();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        window->ShowVirtualMachinePage();
        VirtualMachineWindow *page = window->VirtualMachinePage;
        // Settled at the top once its slide has ended.
        QTRY_VERIFY(page->isVisible() && page->pos() == QPoint(0, 0));
        for (const char *name : {"pic/win10.vmdk", "pic/ubuntu.vdi", "pic/legacy.vhd", "pic/server.vhdx"}) {
            MakeFile(QLatin1String(name), 3 * (qint64(1) << 20));
            // The lambda keeps the bare pointer in `name`. That holds after the loop as well,
            // because it points to a string literal.
            page->m_askImageFile = [this, name](QWidget *) { return Path(QLatin1String(name)); };
            page->OnAdd();
        }
        QCOMPARE(page->ImageList()->topLevelItemCount(), 4);
        QCOMPARE(page->ImageList()->alternatingRowColors(), theme != ThemeVibrant);
        QLabel *heading = page->findChild<QLabel *>(QStringLiteral("VirtualMachineTitle"));
        QCOMPARE(heading->palette().color(QPalette::Active, QPalette::WindowText), QColor(grey, grey, grey));
        QVERIFY(!page->ImageList()->topLevelItem(0)->icon(0).isNull());
        const QString tag = QTest::currentDataTag();
        KeepPicture(window->grab().toImage(), QStringLiteral("vm_image_page_") + tag);

        // The folder question over the page.
        page->m_runFindDialog = [&](QDialog &base) {
            auto &dialog = static_cast<FindInfoDialog &>(base);
            dialog.show();
            // QVERIFY contains a plain return, which does not compile in a function that returns a
            // value, as the enclosing lambda does. The inner lambda returns nothing and is called
            // on the spot.
            [&] { QVERIFY(QTest::qWaitForWindowExposed(&dialog)); }();
            KeepPicture(dialog.grab().toImage(), QStringLiteral("vm_find_dialog_") + tag);
            dialog.CancelButton->click();
            return dialog.result();
        };
        page->OnFindVirtualImages();
        // The close question over the page, answered No.
        QTimer::singleShot(0, [&] {
            QTRY_VERIFY(QApplication::activeModalWidget());
            QWidget *modal = QApplication::activeModalWidget();
            KeepPicture(modal->grab().toImage(), QStringLiteral("vm_close_question_") + tag);
            modal->findChild<QPushButton *>(QStringLiteral("NoButton"))->click();
        });
        page->ConfirmClose();
        QVERIFY(page->isVisible());
        MainWindowEnvironment::Forget(window);
        // cleanup() resets neither this flag nor the theme, so both are put back here after each
        // row.
        gApp.PageTransitionBusy = false;
        gApp.Theme = ThemeDark;
        // The test window of the other cases stays the main window.
        gApp.MainWnd = m_window;
    }
};

// Supplies main() with a QApplication and runs the slots of the class. As the class is declared in
// a .cpp file, the moc output has to be included below it.
QTEST_MAIN(TstVmImagePage)
#include "tst_vm_image_page.moc"
