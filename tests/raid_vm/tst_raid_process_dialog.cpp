// The RAID search dialog in the main window. make_raid_search.sh's RAID 5
// members (left-synchronous, 32 KiB blocks) are disks 1 to 3 of the
// file-backed disk enumerator; the build dialog is driven through its
// widgets (three disks, manual mode, 32 KB and every parity order, Build
// RAID) and the search dialog shows its rows, a 100 % row for the layout
// the set was striped by; Show Volume List adds the virtual disk and one
// volume per partition, beside mmls and fsstat of the source. Disks of
// zeros give the nothing-found and no-partition outcomes; stored results
// give the row texts; Stop, the close rules, the drive-list refresh and
// its refusal while a job runs, a language change and pictures per theme.
#include "RaidDialogTestSupport.h"
#include "tests/ui/main/ModalAnswer.h"

#include "ContextTranslator.h"
#include "FakeDiskList.h"
#include "ProgramOutput.h"
#include "TestPaths.h"
#include "VolumeSystemOracles.h"
#include "core/GlobalApp.h"
#include "core/ScrollBarStyleSheet.h"
#include "core/window/WindowHelpers.h"
#include "disk/DriveList.h"
#include "disk/DriveRecords.h"
#include "disk/VirtualRaid.h"
#include "raid_vm/RAIDBuildDialog.h"
#include "raid_vm/RAIDProcessDialog.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/KitMessageDialog.h"

#include <QGroupBox>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTreeWidget>
#include <QtTest>

namespace {

constexpr qint64 kSector = 512;

// Sets the box of each top-level row, so rows checked by default are cleared as well as the wanted
// ones set. The match is on the whole text of column 0. A list of exactly one "*" checks every
// row, while a text that matches no row is skipped without a failure, and the sweep is then
// smaller than the test meant.
void CheckOnly(QTreeWidget *list, const QStringList &texts)
{
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        list->topLevelItem(i)->setCheckState(0, texts.contains(list->topLevelItem(i)->text(0)) || texts == QStringList{"*"}
                                                     ? Qt::Checked
                                                     : Qt::Unchecked);
}

// Returns the RAID entries in list order, picked by a range of kinds, so the virtual disk comes
// before its volumes when it was added first. The pointers belong to gApp.DriveList and dangle
// once that list is freed or refreshed, so call this again after each step that may change the
// list.
QList<const Drive *> RaidEntries()
{
    QList<const Drive *> entries;
    for (const Drive *d = gApp.DriveList; d; d = d->Next)
        if (d->Kind >= DriveKindVirtualRaidDisk && d->Kind <= DriveKindFoundPartition19)
            entries << d;
    return entries;
}

} // namespace

// One environment and one shown main window serve all tests, while the drive list is built anew
// before each data row. The dialogs work on gApp, so whatever a test sets there is reset in
// cleanup() or at the end of the test itself.
class TstRaidProcessDialog : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Owned by hand: created in initTestCase() and deleted last in cleanupTestCase(), after the
    // window and the disk override that were set up on top of it.
    MainWindowEnvironment *m_env = nullptr;
    MainWindow *m_window = nullptr;
    // Declared before m_scopedDisks, which is given its address. Members are destroyed in reverse
    // order, so the enumerator outlives the override even if cleanupTestCase() did not get as far
    // as resetting it.
    fakes::FakeDiskEnumerator m_disks;
    std::unique_ptr<platform::ScopedDisks> m_scopedDisks;

    QString Path(const QString &name) const { return m_dir.filePath(name); }

    // Disks 1 to 3 the RAID 5 members, 4 and 5 files of zeros.
    void MakeDriveList()
    {
        // The list of the test before may have been extended with RAID entries, so it is freed and
        // rebuilt rather than reused. Head and tail are nulled together, as a tail left on a freed
        // node would be used by the next append.
        FreeDriveList(gApp.DriveList);
        gApp.DriveList = gApp.DriveListTail = nullptr;
        QVector<FakeDisk> disks;
        // Disk numbers start at 1 and the member files at 0: disk 1 is m0, disk 3 is m2. Adding
        // Disk 1, Disk 2, Disk 3 in that order therefore gives the order the set was striped in,
        // which the sweep shows as "1-2-3".
        for (int disk = 1; disk <= 5; ++disk) {
            const QString path = disk <= 3 ? Path(QStringLiteral("search_raid/raid5_n3_o0_m%1.img").arg(disk - 1))
                                           : Path(QStringLiteral("zero%1.img").arg(disk));
            // Opening for writing truncates the file and the resize fills it with zeros again. 8
            // << 20 bytes are 8388608, or 16384 sectors of 512, the number the RAID 0 size check
            // in outcomes() counts on.
            if (disk > 3) {
                QFile f(path);
                QVERIFY(f.open(QIODevice::WriteOnly));
                QVERIFY(f.resize(8 << 20));
            }
            m_disks.nodes.insert(disk, path);
            disks.push_back({DriveKindFixedDisk, quint8(0x80 + disk), QFileInfo(path).size() / kSector, 1, true,
                             QStringLiteral("QEMU HARDDISK"), QStringLiteral("QM%1").arg(disk), "", 0});
        }
        // MakeList() hands back the head, so the loop below walks to the end and leaves
        // DriveListTail on the last node. The two have to agree before a RAID entry is appended.
        gApp.DriveList = MakeList(disks);
        for (Drive *d = gApp.DriveList; d; d = d->Next)
            gApp.DriveListTail = d;
    }

    // Selects the row by its name and presses Add, once per name, so the order of `names` becomes
    // the order of the members. Names have to match column 0 exactly: without a match the current
    // row stays as it was and the button is pressed all the same.
    static void AddMembers(RAIDBuildDialog &d, const QStringList &names)
    {
        for (const QString &name : names) {
            for (int i = 0; i < d.SourceDiskTreeWidget->topLevelItemCount(); ++i)
                if (d.SourceDiskTreeWidget->topLevelItem(i)->text(0) == name)
                    d.SourceDiskTreeWidget->setCurrentItem(d.SourceDiskTreeWidget->topLevelItem(i));
            d.AddButton->click();
        }
    }

    // The build dialog over `members`: manual with the block sizes given
    // ("*" all) and every parity order, or automatic; Build RAID pressed
    // and the dialogs it shows answered. The search dialog is left open.
    QPointer<RAIDProcessDialog> Build(RAIDBuildDialog &d, int level, const QStringList &members, bool manual,
                                      const QStringList &blocks, QStringList *seen = nullptr,
                                      const QStringList &starts = {"0"}, const QMap<QString, QString> &byName = {})
    {
        (level == 0 ? d.RAIDZeroButton : level == 5 ? d.RAIDFiveButton : d.RAIDSixButton)->click();
        // The level button is pressed before this, and a level other than 0 or 5 counts as RAID 6.
        // Members are then added in the order given.
        AddMembers(d, members);
        // Block sizes and starts matter in the manual case alone; an automatic build ignores both
        // arguments. All parity orders stay checked, so they multiply the number of candidates by
        // four.
        if (manual) {
            d.ManuallyRadioButton->click();
            CheckOnly(d.StripBlockSizeTreeWidget, blocks);
            CheckOnly(d.SectorTreeWidget, starts);
            CheckOnly(d.ParityOrderTreeWidget, {"*"});
        }
        d.show();
        // A guarded pointer, since the search dialog is released by itself after it closes. The
        // tests wait for this pointer to turn null to see that happen.
        QPointer<RAIDProcessDialog> process;
        // The click returns when the search is over, with events handled meanwhile: the callers
        // look at the finished rows right after this, and the timer in stopEndsTheSweep() fires
        // during it. Messages shown on the way are answered by object name from `byName`, and
        // their texts come back in `told`.
        const QStringList told = AnswerMessages(byName, [&] {
            d.BuildRaidButton->click();
            process = d.ProcessDialog();
        });
        if (seen)
            *seen = told;
        return process;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QProcess p;
        // The script writes the images into the temporary directory, and waiting has no time limit
        // because building them may be slow. On a non-zero exit its error output becomes the
        // failure message.
        p.start(QStringLiteral("bash"), {FixtureScript(QStringLiteral("make_raid_search.sh")), m_dir.path()});
        QVERIFY(p.waitForFinished(-1));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
        // The order matters: environment first, then the file-backed disks, then the window, so
        // the window is created with the fake disks in place. cleanupTestCase() takes the three
        // down in the opposite order.
        m_env = new MainWindowEnvironment;
        m_scopedDisks = std::make_unique<platform::ScopedDisks>(&m_disks);
        m_window = NewShownMainWindow();
    }
    void cleanupTestCase()
    {
        FreeDriveList(gApp.DriveList);
        gApp.DriveList = gApp.DriveListTail = nullptr;
        MainWindowEnvironment::Forget(m_window);
        m_scopedDisks.reset();
        delete m_env;
    }
    // Runs before each data row, not just before each test function, so rows that refresh or
    // extend the drive list do not affect one another.
    void init() { MakeDriveList(); }
    void cleanup()
    {
        // Pending answers go first: one left by a test that failed early would otherwise press a
        // button in a dialog of the next test. Search dialogs still on the heap are deleted next,
        // then the global RAID state is reset, because gApp outlives the single test.
        CancelPendingAnswers();
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *p = qobject_cast<RAIDProcessDialog *>(w))
                delete p;
        gApp.VirtualRaidMode = 0;
        gApp.WorkerBusy = 0;
        gApp.ScanRunning = 0;
        gApp.RaidResults.clear();
        gApp.RaidPartitions.clear();
        gApp.RaidCandidates.Clear();
        ReleaseRaidMembers();
    }

    // The sweep through the build dialog: rows by the column table, a
    // 100 % row for the striped layout; Show Volume List with no row
    // selected applies row 0 and lists the source's partitions.
    void sweepAndVolumeList()
    {
        RAIDBuildDialog d(0);
        QStringList seen;
        QPointer<RAIDProcessDialog> process =
            Build(d, 5, {"Disk 1", "Disk 2", "Disk 3"}, true, {"32 KB"}, &seen);
        QVERIFY(process);
        QVERIFY(seen.isEmpty());
        QVERIFY(!d.isVisible() && process->isVisible());
        QCOMPARE(int(process->Mode()), int(RaidSearchSweep));
        QTreeWidget *rows = process->RAIDTreeWidget;
        QCOMPARE(rows->topLevelItemCount(), int(gApp.RaidResults.size()));
        QVERIFY(rows->topLevelItemCount() >= 1);
        // Three members give 3! = 6 orders; with one block size, one start sector and four parity
        // orders that makes 6 * 1 * 1 * 4 = 24 candidates, and the progress range counts
        // candidates.
        QCOMPARE(process->ProgressMaximum(), qint64(6 * 4));
        QTreeWidgetItem *best = rows->topLevelItem(0);
        QCOMPARE(best->text(0), QStringLiteral("4 Partitions found\nHDD Order: 1-2-3"));
        QCOMPARE(best->text(2), QStringLiteral("100%"));
        QCOMPARE(best->foreground(2).color(), QColor(Qt::darkGreen));
        QCOMPARE(best->text(3), QStringLiteral("0"));
        QCOMPARE(best->text(4), QStringLiteral("Left Synchronous"));
        QCOMPARE(best->text(5), QStringLiteral("32"));
        // Column 1 is hidden from the user but holds the index of the row in gApp.RaidResults.
        // Show Volume List goes by that id, so it has to stay in step with the results however
        // many rows the sweep gave.
        for (int i = 0; i < rows->topLevelItemCount(); ++i) {
            QCOMPARE(rows->topLevelItem(i)->text(1), QString::number(i));
            QCOMPARE(rows->topLevelItem(i)->text(2), QString::number(gApp.RaidResults[size_t(i)].Percentage) + "%");
            if (gApp.RaidResults[size_t(i)].Percentage != 100)
                QCOMPARE(rows->topLevelItem(i)->foreground(2).color(), QColor(Qt::black));
        }
        QVERIFY(!rows->isColumnHidden(2) && rows->isColumnHidden(1));
        QVERIFY(process->ShowVolumeListButton->isVisible());
        // The casts give the braced list one element type; the buttons and the progress bar are
        // different classes, from which the loop could not deduce one.
        for (QWidget *w : {static_cast<QWidget *>(process->StopButton), static_cast<QWidget *>(process->progressBar),
                           static_cast<QWidget *>(process->LabButton), static_cast<QWidget *>(process->CreateRAIDButton)})
            QVERIFY(!w->isVisible());
        QCOMPARE(process->ScanningGroupBox->title(), QStringLiteral("Important Information"));
        QVERIFY(process->CloseButton->isEnabled());
        QVERIFY(gApp.RaidResultsReady);
        QCOMPARE(int(gApp.WorkerBusy), 0);

        // The window system's close and Escape leave it.
        process->close();
        QTest::keyClick(process, Qt::Key_Escape);
        QVERIFY(process->isVisible());

        process->ShowVolumeListButton->click();
        // The click returns before the object is gone, so the check keeps running the event loop
        // until the pointer is null.
        QTRY_VERIFY(!process); // hidden, then released
        const QList<const Drive *> entries = RaidEntries();
        // One virtual disk and four volumes. The extended partition of the source is a container
        // and gets no entry of its own.
        QCOMPARE(entries.size(), 5);
        QCOMPARE(entries[0]->Kind, quint8(DriveKindVirtualRaidDisk));
        QVERIFY(gApp.RaidDriveListChanged);
        const QString source = Path(QStringLiteral("search.img"));
        const QStringList fsTypes{"FAT32", "NTFS", "exFAT", "FAT16"};
        int i = 0;
        // `i` counts the partitions kept, not the rows of mmls, and entry i + 1 belongs to
        // partition i because entry 0 is the disk. The bound check with five entries also keeps
        // `i` below 4, the length of the two name lists.
        for (const MmlsRow &row : Mmls(source)) {
            if (!row.partition || row.description.contains(QLatin1String("Extended")))
                continue;
            QVERIFY(i + 1 < entries.size());
            const Drive *e = entries[i + 1];
            QCOMPARE(e->Kind, quint8(DriveKindVirtualRaidVolume));
            QCOMPARE(e->Volume()->GetShortName(), QStringLiteral("Raid-Vol %1").arg(i));
            QCOMPARE(qint64(e->Volume()->StartSector), row.start);
            QCOMPARE(qint64(e->Volume()->SectorCount), row.length);
            const QString report = RunProgram(QStringLiteral("fsstat"), {"-o", QString::number(row.start), source});
            QVERIFY2(report.contains(QStringLiteral("File System Type: ") + fsTypes[i]), qPrintable(report.left(200)));
            // FAT16 is the odd one: fsstat calls it "FAT16" while the volume record says plain
            // "FAT", hence two lists of names with the same index.
            QCOMPARE(e->Volume()->GetFsName(), QStringList({"FAT32", "NTFS", "exFAT", "FAT"})[i]);
            ++i;
        }
        // Without this count the loop would pass on an mmls output with no usable rows.
        QCOMPARE(i, 4);
    }

    // Stop answered Yes ends the sweep before its end with the rows found
    // so far (or the nothing-found outcome when there were none).
    void stopEndsTheSweep()
    {
        RAIDBuildDialog d(0);
        QTimer stopper;
        bool pressed = false;
        // Polls while Build() is inside its click, since the test has no other way in during the
        // search. It waits until one candidate is done, so the stop falls within the sweep and not
        // before it.
        connect(&stopper, &QTimer::timeout, [&] {
            RAIDProcessDialog *p = d.ProcessDialog();
            if (pressed || !p || !p->Searching() || p->ProgressValue() < 1)
                return;
            // Set before the click, because the click brings up the abort question and the timer
            // goes on firing while that is open. The other way round, Stop would be pressed again
            // from inside its own handler.
            pressed = true;
            p->StopButton->click();
        });
        stopper.start(5);
        QStringList seen;
        // All thirteen block sizes and eight start sectors make 6 * 13 * 8 * 4 = 2496 candidates,
        // a sweep long enough for the 5 ms timer to catch. `pressed` is checked afterwards, so a
        // sweep that ended too early fails the test.
        QPointer<RAIDProcessDialog> process =
            Build(d, 5, {"Disk 1", "Disk 2", "Disk 3"}, true, {"*"}, &seen,
                  {"0", "63", "127", "255", "511", "1023", "1088", "2047"}, {{"AbortRaidQuestion", "YesButton"}});
        QVERIFY(pressed);
        QVERIFY(process);
        QVERIFY(!seen.isEmpty());
        QVERIFY(seen.first().startsWith(QLatin1String("Abort Process: Scanning process cannot be resumed")));
        QVERIFY(seen.first().endsWith(QLatin1String("Do you wish to abort the scanning process?")));
        QCOMPARE(process->ProgressMaximum(), qint64(6 * 13 * 8 * 4));
        QVERIFY(process->ProgressValue() < process->ProgressMaximum());
        QCOMPARE(process->RAIDTreeWidget->topLevelItemCount(), int(gApp.RaidResults.size()));
        // With rows found, the abort question is the one message needed; without rows, a second
        // one reports that nothing was found. Which case occurs depends on how far the sweep got,
        // so both are accepted.
        if (gApp.RaidResults.empty())
            QCOMPARE(seen.size(), 2); // the nothing-found message
        QVERIFY(!process->StopButton->isVisible());
    }

    // The outcomes over disks of zeros: nothing found (sweep) with its
    // message and the lab advice, no partitions (automatic) with "Create
    // Virtual RAID Drive"; the lab advice hidden by the product key.
    void outcomes_data()
    {
        QTest::addColumn<bool>("manual");
        QTest::addColumn<bool>("hideLab");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("create");
        const QString nothing = QStringLiteral("No RAID Partitions found based on given parameters.");
        // The expected messages have the form in which AnswerMessages() returns them: title,
        // colon, blank, text. An empty list means that no message may appear.
        const QStringList message{"Build RAID: No RAID Partitions found based on given parameters.\nTry again by "
                                  "providing different set of parameters."};
        QTest::newRow("sweep finds nothing") << true << false << nothing << message << false;
        QTest::newRow("sweep finds nothing, no lab") << true << true << nothing << message << false;
        QTest::newRow("automatic, no partitions")
            << false << false
            << "No RAID Partitions found. Create virtual RAID hard drive to search for lost partitions."
            << QStringList() << true;
    }
    void outcomes()
    {
        QFETCH(bool, manual);
        QFETCH(bool, hideLab);
        QFETCH(QString, status);
        QFETCH(QStringList, messages);
        QFETCH(bool, create);
        // The key is set before the build because the dialog decides about the lab advice when the
        // search ends, inside Build(). It is put back straight afterwards, ahead of the first
        // check, so a failing check cannot leave it set for the next row.
        m_env->SetProductKeyValue(QStringLiteral("HideLabServicesForRAID"), hideLab);
        RAIDBuildDialog d(0);
        QStringList seen;
        QPointer<RAIDProcessDialog> process = Build(d, 0, {"Disk 4", "Disk 5"}, manual, {"64 KB"}, &seen);
        m_env->SetProductKeyValue(QStringLiteral("HideLabServicesForRAID"), false);
        QVERIFY(process);
        QCOMPARE(seen, messages);
        QCOMPARE(process->SelectDescLabel->text(), status);
        QCOMPARE(process->RAIDTreeWidget->topLevelItemCount(), 0);
        QCOMPARE(process->LabButton->isVisible(), !hideLab);
        QCOMPARE(process->LabServiceLabel->isVisible(), !hideLab);
        if (!hideLab) {
            QCOMPARE(process->LabServiceLabel->text(),
                     QStringLiteral("It is recommended to avail 'Lab Services' for data recovery from your RAID."));
            // The offer with the language's texts from the product key,
            // modal over the dialog, ended by Close.
            m_env->SetProductKeyValue(QStringLiteral("EN/LabTitleForRAID"), QStringLiteral("RAID Lab"));
            m_env->SetProductKeyValue(QStringLiteral("EN/LabServiceTextForRAID"), QStringLiteral("We rebuild it."));
            m_env->SetProductKeyValue(QStringLiteral("EN/LabServiceCallForRAID"), QStringLiteral("Call 0800"));
            QString title, text;
            // The answer is registered before the click, which does not return while the offer is
            // open. Title and text are copied inside the callback, where the offer is sure to
            // exist, and compared after it has closed.
            AnswerNextModal([&](QWidget *modal) {
                auto *offer = qobject_cast<KitDialog *>(modal);
                QVERIFY(offer && modal->objectName() == QLatin1String("LabServiceDlgForRAID"));
                title = offer->TitleTextLabel()->text();
                text = modal->findChild<QLabel *>(QStringLiteral("ServiceCountryLabel"))->text();
                modal->findChild<QPushButton *>(QStringLiteral("CancelButton"))->click();
            });
            process->LabButton->click();
            QCOMPARE(title, QStringLiteral("RAID Lab"));
            QCOMPARE(text, QStringLiteral("We rebuild it."));
            QVERIFY(process->isVisible());
        }
        QVERIFY(!process->ShowVolumeListButton->isVisible());
        QCOMPARE(process->CreateRAIDButton->isVisible(), create);
        // Over the same zeros, the sweep ends as "nothing found" and the automatic search does
        // not: it still offers the virtual drive. This flag decides further down whether Close
        // asks a question.
        QCOMPARE(process->NothingFound(), manual);
        QVERIFY(!gApp.RaidResultsReady);
        if (create) {
            process->CreateRAIDButton->click();
            QVERIFY(process->isVisible());
            const QList<const Drive *> entries = RaidEntries();
            QCOMPARE(entries.size(), 1);
            QCOMPARE(entries[0]->Kind, quint8(DriveKindVirtualRaidDisk));
            // RAID 0 over two disks of 16384 sectors.
            QCOMPARE(qint64(entries[0]->Volume()->SectorCount), qint64(2 * 16384));
        }
        // Closing after nothing found asks nothing; it refreshes and ends
        // the virtual mode. Otherwise the question comes first.
        gApp.VirtualRaidMode = 1;
        // The mode is set by hand just before, so that the 0 checked afterwards shows that closing
        // ended it. The answer for the question is supplied in both cases, and the number of
        // messages seen tells whether it was asked.
        seen = AnswerMessages({{"ReconstructRaidQuestion", "YesButton"}}, [&] { process->CloseButton->click(); });
        QCOMPARE(seen.size(), manual ? 0 : 1);
        QTRY_VERIFY(!process);
        QCOMPARE(int(gApp.VirtualRaidMode), 0);
        QVERIFY(RaidEntries().isEmpty());
    }

    // No to "Reconstruct RAID" keeps the dialog, its rows and the virtual
    // RAID mode; Yes refreshes the drive list (three steps) and closes.
    void closeQuestion()
    {
        RAIDBuildDialog d(0);
        QPointer<RAIDProcessDialog> process = Build(d, 5, {"Disk 1", "Disk 2", "Disk 3"}, true, {"32 KB"});
        QVERIFY(process);
        const int rows = process->RAIDTreeWidget->topLevelItemCount();
        QVERIFY(gApp.VirtualRaidMode);
        // The first pass answers No and then also tries the window's own close; neither may lose
        // the rows or the mode. The second pass answers Yes on the same dialog, which shows that a
        // refused close can be repeated.
        QStringList seen = AnswerMessages({{"ReconstructRaidQuestion", "NoButton"}},
                                         [&] { process->CloseButton->click(); });
        QCOMPARE(seen, QStringList{"Reconstruct RAID: Do you want to go back to reconstruct RAID again with new "
                                   "parameters ?"});
        QVERIFY(process && process->isVisible());
        QCOMPARE(process->RAIDTreeWidget->topLevelItemCount(), rows);
        QVERIFY(gApp.VirtualRaidMode);
        process->close();
        QVERIFY(process->isVisible());

        // The wait window comes and goes within the click, so a 1 ms timer looks for it among the
        // top-level widgets and keeps the largest progress maximum seen. If it never caught the
        // window the value would stay 0 and the check for 3 would fail.
        int waitSteps = 0;
        QTimer watcher;
        connect(&watcher, &QTimer::timeout, [&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->objectName() == QLatin1String("RefreshDriveListWait") && w->isVisible())
                    waitSteps = std::max(waitSteps, w->findChild<QProgressBar *>()->maximum());
        });
        watcher.start(1);
        seen = AnswerMessages({{"ReconstructRaidQuestion", "YesButton"}}, [&] { process->CloseButton->click(); });
        QCOMPARE(seen.size(), 1);
        QTRY_VERIFY(!process);
        QCOMPARE(waitSteps, 3);
        QCOMPARE(int(gApp.VirtualRaidMode), 0);
        QVERIFY(RaidEntries().isEmpty());
    }

    // The rows of stored results (mode 1) and of the automatic row, by the
    // column table.
    void storedRows_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QList<int>>("order");
        QTest::addColumn<int>("partitions");
        QTest::addColumn<int>("score");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("details");
        QTest::addColumn<QString>("percent");
        QTest::addColumn<QString>("parity");
        // Negative members are placeholders: with two of them -1 and -2 print as M1 and M2, while
        // a single -1 prints as plain M. A partition is worth up to 6 points, so a score of 12 for
        // two partitions is 100 % and 4 for one is 400 / 6, cut to 66 %.
        QTest::newRow("RAID 6, two placeholders")
            << 6 << QList<int>{0, -1, -2, 3} << 2 << 12 << 2 << "2 Partitions found\nHDD Order: 0-M1-M2-3" << "100%"
            << "Left Asynchronous";
        QTest::newRow("RAID 0") << 0 << QList<int>{1, 2} << 1 << 6 << 0 << "1 Partitions found\nHDD Order: 1-2"
                                << "100%" << "No Parity";
        QTest::newRow("RAID 5, one placeholder, 66 %")
            << 5 << QList<int>{1, -1, 2} << 1 << 4 << 3 << "1 Partitions found\nHDD Order: 1-M-2" << "66%"
            << "Right Synchronous";
    }
    void storedRows()
    {
        QFETCH(int, level);
        QFETCH(QList<int>, order);
        QFETCH(int, partitions);
        QFETCH(int, score);
        QFETCH(int, code);
        QFETCH(QString, details);
        QFETCH(QString, percent);
        QFETCH(QString, parity);
        gApp.RaidLevel = quint8(level);
        gApp.RaidMemberCount = order.size();
        RaidResult r;
        r.PartitionCount = partitions;
        for (int i = 0; i < order.size(); ++i)
            r.DiskOrder[size_t(i)] = order[i];
        r.BlockKb = 64;
        r.StartSector = 2048;
        r.ParityCode = code;
        r.Score = score;
        // Two equal results, of which the second row is checked: its id has to be 1, so a dialog
        // that wrote 0 into each row would be noticed.
        gApp.RaidResults = {r, r};
        RAIDProcessDialog p(0, RaidSearchStoredResults);
        p.show();
        p.StartSearch();
        QCOMPARE(p.RAIDTreeWidget->topLevelItemCount(), 2);
        QTreeWidgetItem *row = p.RAIDTreeWidget->topLevelItem(1);
        QCOMPARE(row->text(0), details);
        QCOMPARE(row->text(1), QStringLiteral("1"));
        QCOMPARE(row->text(2), percent);
        QCOMPARE(row->foreground(2).color(), percent == "100%" ? QColor(Qt::darkGreen) : QColor(Qt::black));
        QCOMPARE(row->text(3), QStringLiteral("2048"));
        QCOMPARE(row->text(4), parity);
        QCOMPARE(row->text(5), QStringLiteral("64"));
        QVERIFY(p.ShowVolumeListButton->isVisible() && p.SelectDescLabel->isVisible());
        QVERIFY(!p.StopButton->isVisible() && !p.progressBar->isVisible() && !p.LabButton->isVisible());
        QCOMPARE(p.ScanningGroupBox->title(), QStringLiteral("Important Information"));
        // A row whose id is below 0 is refused with a sentence.
        row->setText(1, QStringLiteral("-1"));
        // The row has to be current, since with nothing selected the button falls back to row 0
        // and the id of -1 would not be looked at.
        p.RAIDTreeWidget->setCurrentItem(row);
        const QStringList seen = AnswerMessages({}, [&] { p.ShowVolumeListButton->click(); });
        QCOMPARE(seen, QStringList{"Select RAID: Select RAID from the list to proceed."});
        QVERIFY(p.isVisible());
        // Mode 1 closes without a question.
        p.CloseButton->click();
        QVERIFY(!p.isVisible());
    }
    void automaticRow_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("parity");
        // For RAID 0 the level decides the text. The test stores "Right Asynchronous" as the
        // parity order name for both rows, and it must not show up here.
        QTest::newRow("RAID 0") << 0 << ": No Parity";
        QTest::newRow("RAID 5") << 5 << "Right Asynchronous";
    }
    void automaticRow()
    {
        QFETCH(int, level);
        QFETCH(QString, parity);
        gApp.RaidLevel = quint8(level);
        gApp.RaidOrderText = QStringLiteral("1-M-3");
        gApp.RaidParityOrderName = QStringLiteral("Right Asynchronous");
        gApp.RaidStripeBytes = 64 * 1024;
        gApp.RaidMembers[0].Start = 63;
        // Partitions without any stored results are what makes the stored mode show the automatic
        // row; cleanup() has emptied RaidResults before. The row is put together from the order
        // text, the stripe size (64 * 1024 bytes give "64 KB") and the start of member 0.
        gApp.RaidPartitions.resize(3);
        RAIDProcessDialog p(0, RaidSearchStoredResults);
        p.StartSearch();
        QCOMPARE(p.RAIDTreeWidget->topLevelItemCount(), 1);
        QTreeWidgetItem *row = p.RAIDTreeWidget->topLevelItem(0);
        QCOMPARE(row->text(0), QStringLiteral("3 Partitions found\nHDD Order: 1-M-3"));
        QCOMPARE(row->text(3), QStringLiteral("63"));
        QCOMPARE(row->text(4), parity);
        QCOMPARE(row->text(5), QStringLiteral("64 KB"));
        // The automatic row has no candidates to be compared with, so the score column is hidden.
        QVERIFY(p.RAIDTreeWidget->isColumnHidden(2));
        QVERIFY(gApp.RaidResultsReady);
        // cleanup() does not set this field itself, so the value is put back here.
        gApp.RaidMembers[0].Start = 0;
    }

    // The drive-list refresh waits for a running scan or worker job.
    void refreshRefusedWhileBusy_data()
    {
        QTest::addColumn<bool>("scan");
        QTest::newRow("scan running") << true;
        QTest::newRow("worker busy") << false;
    }
    void refreshRefusedWhileBusy()
    {
        QFETCH(bool, scan);
        RaidSearch::AddVirtualRaidDrives(true);
        (scan ? gApp.ScanRunning : gApp.WorkerBusy) = 1;
        // The mode and the single disk entry added above are what a refresh would remove. Both
        // still being there after the message shows that the refusal comes before anything is
        // changed.
        gApp.VirtualRaidMode = 1;
        RAIDProcessDialog p(0, RaidSearchStoredResults);
        const QStringList seen = AnswerMessages({}, [&] { p.RefreshDriveList(); });
        QCOMPARE(seen, QStringList{"Refreshing: The drive list cannot be refreshed while another operation is "
                                   "running."});
        QCOMPARE(RaidEntries().size(), 1);
        QCOMPARE(int(gApp.VirtualRaidMode), 1);
    }

    // A language change renews the texts in the form's context and keeps
    // 622 x 417 times the scale.
    void languageChange()
    {
        gApp.UiScale = 1.5f;
        {
            RAIDProcessDialog p(0, RaidSearchStoredResults);
            // 622 * 1.5 is 933 and 417 * 1.5 is 625.5, which is cut to 625. The same size is
            // expected after the language change, so renewing the texts must not scale the dialog
            // a second time.
            QCOMPARE(p.size(), QSize(933, 625));
            ContextTranslator translator;
            QCoreApplication::installTranslator(&translator);
            // Qt posts the language change to the top-level widgets, so the new texts appear once
            // events have been processed. The translator is a local object and is removed again
            // before it goes out of scope.
            QCoreApplication::processEvents();
            QCOMPARE(p.StopButton->text(), QStringLiteral("RAIDProcessDlg|Stop"));
            QCOMPARE(p.groupBox->title(), QStringLiteral("RAIDProcessDlg|Select Constructed RAID"));
            QCOMPARE(p.TitleTextLabel()->text(), QStringLiteral("RAIDProcessDlg|Select Constructed RAID"));
            // The three leading blanks stand outside the translated text; they are added again
            // with each renewal.
            QCOMPARE(p.RAIDTreeWidget->headerItem()->text(2), QStringLiteral("   RAIDProcessDlg|Score"));
            QCOMPARE(p.size(), QSize(933, 625));
            QCOMPARE(p.ShowVolumeListButton->size(), QSize(196, 42));
            QCoreApplication::removeTranslator(&translator);
            QCoreApplication::processEvents();
        }
        gApp.UiScale = 1.0f;
    }

    // The dialog with rows in each theme over the themed main window.
    void themedPictures_data()
    {
        QTest::addColumn<int>("theme");
        QTest::newRow("Light") << int(ThemeLight);
        QTest::newRow("Dark") << int(ThemeDark);
        QTest::newRow("Vibrant") << int(ThemeVibrant);
    }
    void themedPictures()
    {
        QFETCH(int, theme);
        gApp.Theme = quint8(theme);
        // A second main window, created after the theme was set so that it starts out in that
        // theme. The shared window keeps its own look and takes no part in the picture.
        MainWindow *window = NewShownMainWindow();
        {
            gApp.RaidLevel = 5;
            gApp.RaidMemberCount = 3;
            RaidResult r;
            r.PartitionCount = 2;
            r.DiskOrder[0] = 1;
            r.DiskOrder[1] = -1;
            r.DiskOrder[2] = 3;
            r.BlockKb = 64;
            r.ParityCode = 1;
            r.Score = 12;
            // The same layout with half the points: 12 of 12 gives 100 % and 6 of 12 gives 50 %,
            // so the picture shows both colours of the score column.
            RaidResult half = r;
            half.Score = 6;
            gApp.RaidResults = {r, half};
            RAIDProcessDialog p(gApp.GetCurrentPageId(), RaidSearchStoredResults);
            CenterWidgetOnRect(&p, window->geometry());
            p.show();
            QVERIFY(QTest::qWaitForWindowExposed(&p));
            p.StartSearch();
            QCOMPARE(MissingSheetPicture(&p), QString());
            QVERIFY(!p.RAIDTreeWidget->topLevelItem(0)->icon(0).isNull());
            QCOMPARE(p.RAIDTreeWidget->alternatingRowColors(), theme != ThemeVibrant);
            KeepDialogOverWindow(window, &p, QStringLiteral("raid_process_dialog_") + QTest::currentDataTag());
        }
        // The dialog's block has ended by now, so the dialog is gone before the window it was
        // placed over. Theme and MainWnd go back to what the other tests use; MainWnd must not
        // stay on the window just forgotten.
        MainWindowEnvironment::Forget(window);
        gApp.PageTransitionBusy = false;
        gApp.Theme = ThemeDark;
        gApp.MainWnd = m_window;
    }
};

// The dialogs need a QApplication, which this macro creates. The moc output is included below
// because the Q_OBJECT class is declared in this source file itself.
QTEST_MAIN(TstRaidProcessDialog)
#include "tst_raid_process_dialog.moc"
