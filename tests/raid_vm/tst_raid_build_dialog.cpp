// The RAID build dialog in the main window, driven through its widgets:
// the source list per level (placeholders, disks of the drive list with
// their make texts), moving members and the parity-order map that follows
// them, the two modes and the accordion, the start-sector list with its
// 32-entry cap, the messages of "Build RAID" and its hand-over to the
// search dialog, a member disk that cannot be opened, Escape and the
// window system's close, a language change, and pictures per theme.
#include "RaidDialogTestSupport.h"
#include "tests/ui/main/ModalAnswer.h"

#include "ContextTranslator.h"
#include "FakeDiskList.h"
#include "core/GlobalApp.h"
#include "core/ScrollBarStyleSheet.h"
#include "core/window/WindowHelpers.h"
#include "disk/DriveRecords.h"
#include "raid_vm/RAIDBuildDialog.h"
#include "raid_vm/RAIDProcessDialog.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/KitMessageDialog.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTreeWidget>
#include <QtTest>

namespace {

// The texts of one column in row order, so that a comparison also checks the order. Only top-level
// rows count.
QStringList Column(const QTreeWidget *list, int column)
{
    QStringList texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        texts << list->topLevelItem(i)->text(column);
    return texts;
}

// A cell without an item gives an empty string, which keeps the later cells at their column's
// position.
QStringList MapRow(const QTableWidget *table, int row)
{
    QStringList texts;
    for (int c = 0; c < table->columnCount(); ++c)
        texts << (table->item(row, c) ? table->item(row, c)->text() : QString());
    return texts;
}

QStringList MapHeaders(const QTableWidget *table)
{
    QStringList texts;
    for (int c = 0; c < table->columnCount(); ++c)
        texts << table->horizontalHeaderItem(c)->text();
    return texts;
}

// Works on each row whose first column is exactly `text`; if there is none, nothing changes and
// nothing is reported.
void Check(QTreeWidget *list, const QString &text, bool on)
{
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(0) == text)
            list->topLevelItem(i)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
}

void CheckAll(QTreeWidget *list, bool on)
{
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        list->topLevelItem(i)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
}

} // namespace

class TstRaidBuildDialog : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Made before the main window and deleted after it.
    MainWindowEnvironment *m_env = nullptr;
    MainWindow *m_window = nullptr;
    // Maps a disk number to the file that is opened for it. Declared before m_scopedDisks, which
    // points to it, and therefore destroyed after it.
    fakes::FakeDiskEnumerator m_disks;
    std::unique_ptr<platform::ScopedDisks> m_scopedDisks;

    // Disks 1 to 3 (with identity), 4 (without) and a removable disk 5 of
    // small files; a volume entry that the source list leaves out.
    void MakeDriveList()
    {
        // Frees the records of the list that is replaced.
        FreeDriveList(gApp.DriveList);
        gApp.DriveList = MakeList({
            {DriveKindFixedDisk, 0x81, 4096, 1, true, "QEMU HARDDISK", "QM0001", "2.5", 0},
            {DriveKindFixedDisk, 0x82, 4096, 1, true, "QEMU HARDDISK", "", "2.5", 0},
            {DriveKindFixedDisk, 0x83, 4096, 1, true, "", "", "", 0},
            {DriveKindFixedDisk, 0x84, 8192, 1, false, "", "", "", 0},
            {DriveKindRemovableDisk, 0x85, 2048, 1, true, "USB Stick", "77", "", 0},
        });
        // Appended by hand behind the last disk. The tail pointer is kept apart from the list, so
        // it has to be moved to the new last record as well.
        Drive *volume = NewDrive(DriveKindVolume);
        Drive *tail = gApp.DriveList;
        while (tail->Next)
            tail = tail->Next;
        tail->Next = volume;
        gApp.DriveListTail = volume;
        for (int disk = 1; disk <= 5; ++disk) {
            const QString path = m_dir.filePath(QStringLiteral("disk%1.img").arg(disk));
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // 4096 sectors of 512 bytes, 2 MiB for each disk, whatever size its record states.
            QVERIFY(f.resize(4096 * 512));
            m_disks.nodes.insert(disk, path);
        }
    }

    // Selects the source row whose "Disk No" is `name` and presses Add.
    static void AddMember(RAIDBuildDialog &d, const QString &name)
    {
        // Takes the first row with that name, so of two "Missing or Corrupt" rows the upper one
        // goes. If no row matches, the selection stays as it was and Add is pressed all the same.
        for (int i = 0; i < d.SourceDiskTreeWidget->topLevelItemCount(); ++i) {
            QTreeWidgetItem *item = d.SourceDiskTreeWidget->topLevelItem(i);
            if (item->text(0) == name) {
                d.SourceDiskTreeWidget->setCurrentItem(item);
                break;
            }
        }
        d.AddButton->click();
    }
    static void SelectMember(RAIDBuildDialog &d, int row)
    {
        d.DiskOrderDiskTreeWidget->setCurrentItem(d.DiskOrderDiskTreeWidget->topLevelItem(row));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_env = new MainWindowEnvironment;
        m_scopedDisks = std::make_unique<platform::ScopedDisks>(&m_disks);
        m_window = NewShownMainWindow();
        // Comes last, so that this list replaces whatever the drive list held once the window was
        // up.
        MakeDriveList();
    }
    void cleanupTestCase()
    {
        FreeDriveList(gApp.DriveList);
        // Both ends are cleared after the free, so that nothing is left pointing to freed records
        // while the window is taken down.
        gApp.DriveList = gApp.DriveListTail = nullptr;
        MainWindowEnvironment::Forget(m_window);
        m_scopedDisks.reset();
        delete m_env;
    }
    // Runs after each test and each data row, so an answer still waiting for a dialog cannot reach
    // into the next one.
    void cleanup() { CancelPendingAnswers(); }

    // Each level offers its placeholders first, then the fixed and the
    // removable disks of the drive list; the disk order starts empty.
    void sourceListPerLevel_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("makes");
        const QStringList disks{"Disk 1", "Disk 2", "Disk 3", "Disk 4", "Disk 5"};
        // One text for each disk, by what its record holds: model with serial, model without
        // serial, neither, and "--" for disk 4, whose record has no identity at all.
        const QStringList makes{"QEMU HARDDISK (QM0001)", "QEMU HARDDISK (Untitled Disk)", "(Untitled Disk)", "--",
                                "USB Stick (77)"};
        QTest::newRow("RAID 0") << 0 << disks << makes;
        // RAID 5 can do without one member and RAID 6 without two, hence one and two placeholders;
        // RAID 0 has none.
        QTest::newRow("RAID 5") << 5 << QStringList{"Missing or Corrupt"} + disks << QStringList{"RAID Disk"} + makes;
        QTest::newRow("RAID 6") << 6 << QStringList{"Missing or Corrupt", "Missing or Corrupt"} + disks
                                << QStringList{"RAID Disk1", "RAID Disk2"} + makes;
    }
    void sourceListPerLevel()
    {
        QFETCH(int, level);
        QFETCH(QStringList, names);
        QFETCH(QStringList, makes);
        RAIDBuildDialog d(0);
        AddMember(d, "Disk 1");
        QPushButton *button = level == 0 ? d.RAIDZeroButton : level == 5 ? d.RAIDFiveButton : d.RAIDSixButton;
        // From another level, so that the click changes something.
        (level == 5 ? d.RAIDZeroButton : d.RAIDFiveButton)->click();
        // Puts a member into the order at the other level, so the empty order checked below is the
        // work of the level change.
        AddMember(d, "Disk 2");
        button->click();
        QCOMPARE(d.Level(), level);
        QVERIFY(button->isChecked());
        // The three flags add up to 1 when exactly one level button is down.
        QCOMPARE(int(d.RAIDZeroButton->isChecked() + d.RAIDFiveButton->isChecked() + d.RAIDSixButton->isChecked()), 1);
        QCOMPARE(Column(d.SourceDiskTreeWidget, 0), names);
        QCOMPARE(Column(d.SourceDiskTreeWidget, 2), makes);
        // The last row is disk 5, whose record gives 2048 sectors.
        QCOMPARE(Column(d.SourceDiskTreeWidget, 3).last(), QStringLiteral("2048"));
        QCOMPARE(d.DiskOrderDiskTreeWidget->topLevelItemCount(), 0);
        QCOMPARE(d.MapTableWidget->columnCount(), 0);
        // The strips of the level.
        QCOMPARE(!d.ParityOrderExpandButton->isHidden(), level != 0);
        QCOMPARE(!d.ParityDelayExpandButton->isHidden(), level != 0);
        QCOMPARE(!d.RAID6TypeExpandButton->isHidden(), level == 6);
    }

    // The map follows the order: RAID 5 Left Synchronous over three disks,
    // a placeholder in the middle, Up on the first and Down on the last
    // change nothing, Down on the first swaps the members.
    void orderAndMap()
    {
        RAIDBuildDialog d(0);
        AddMember(d, "Disk 1");
        AddMember(d, "Disk 2");
        QCOMPARE(d.MapTableWidget->columnCount(), 0); // fewer than three members
        AddMember(d, "Disk 3");
        QCOMPARE(Column(d.DiskOrderDiskTreeWidget, 0), (QStringList{"Disk 1", "Disk 2", "Disk 3"}));
        QCOMPARE(Column(d.DiskOrderDiskTreeWidget, 4), (QStringList{"0", "0", "0"}));
        // A disk that is a member leaves the source list, so it cannot be added twice.
        QVERIFY(!Column(d.SourceDiskTreeWidget, 0).contains("Disk 1"));
        QCOMPARE(MapHeaders(d.MapTableWidget), (QStringList{"Disk 1", "Disk 2", "Disk 3"}));
        QCOMPARE(d.MapTableWidget->rowCount(), 3);
        QCOMPARE(MapRow(d.MapTableWidget, 0), (QStringList{"1", "2", "P"}));
        // In the second stripe the parity moves one disk to the left. The data goes on right
        // behind it: block 3 on disk 3, then block 4 wraps round to disk 1.
        QCOMPARE(MapRow(d.MapTableWidget, 1), (QStringList{"4", "P", "3"}));
        // The parity cell stands out by its green ground and red letter.
        QCOMPARE(d.MapTableWidget->item(0, 2)->background().color(), QColor(100, 200, 100));
        QCOMPARE(d.MapTableWidget->item(0, 2)->foreground().color(), QColor(255, 0, 0));
        QVERIFY(!(d.MapTableWidget->item(0, 0)->flags() & Qt::ItemIsEditable));

        // Drawing the map anew replaces its items, so finding the same pointer afterwards shows
        // that the two moves without effect did not touch it.
        QTableWidgetItem *cell = d.MapTableWidget->item(0, 0);
        SelectMember(d, 0);
        d.UpButton->click();
        SelectMember(d, 2);
        d.DownButton->click();
        QCOMPARE(d.MapTableWidget->item(0, 0), cell); // not redrawn
        QCOMPARE(Column(d.DiskOrderDiskTreeWidget, 0), (QStringList{"Disk 1", "Disk 2", "Disk 3"}));
        SelectMember(d, 0);
        d.DownButton->click();
        QCOMPARE(Column(d.DiskOrderDiskTreeWidget, 0), (QStringList{"Disk 2", "Disk 1", "Disk 3"}));
        // The selection goes along with the moved member, so pressing Down again would move the
        // same disk.
        QCOMPARE(d.DiskOrderDiskTreeWidget->currentItem(), d.DiskOrderDiskTreeWidget->topLevelItem(1));
        QCOMPARE(MapHeaders(d.MapTableWidget), (QStringList{"Disk 2", "Disk 1", "Disk 3"}));

        // The placeholder in the middle, the delay of 2.
        SelectMember(d, 1);
        d.RemoveButton->click();
        // A removed disk goes back to the end of the source list, not to its old place.
        QCOMPARE(Column(d.SourceDiskTreeWidget, 0).last(), QStringLiteral("Disk 1"));
        AddMember(d, "Missing or Corrupt");
        SelectMember(d, 2);
        d.UpButton->click();
        QCOMPARE(MapHeaders(d.MapTableWidget), (QStringList{"Disk 2", "Missing", "Disk 3"}));
        // The order as text: the disk numbers, with M for the placeholder.
        QCOMPARE(gApp.RaidOrderText, QStringLiteral("2-M-3"));
        QCOMPARE(gApp.CurrentStripeMissing, -1);
        QVERIFY(!Column(d.SourceDiskTreeWidget, 0).contains("Missing or Corrupt"));
        d.SelectParityRepComboxBox->setCurrentIndex(1);
        // Setting the index in code does not emit textActivated, which Qt sends only for a choice
        // by the user, so the test emits it itself.
        emit d.SelectParityRepComboxBox->textActivated(QStringLiteral("2"));
        // Three members with a delay of 2: each parity position is held for two rows, so the
        // pattern repeats after 3 x 2 = 6.
        QCOMPARE(d.MapTableWidget->rowCount(), 6);

        // An edited start sector, negative as well, reaches the state.
        d.DiskOrderDiskTreeWidget->topLevelItem(2)->setText(4, QStringLiteral("-2048"));
        // Changing the text alone is not enough for this check; the refresh reads the column into
        // the shared state.
        d.RefreshParityMap();
        QCOMPARE(gApp.RaidMembers[2].Start, qint64(-2048));
        QCOMPARE(gApp.RaidMemberDefaults[2].Start, qint64(-2048));

        // RAID 0 forgets the order and the placeholder.
        d.RAIDZeroButton->click();
        QCOMPARE(d.DiskOrderDiskTreeWidget->topLevelItemCount(), 0);
        // RAID 0 cannot rebuild a missing member, so the placeholder is not given back to the
        // source list either.
        QVERIFY(!Column(d.SourceDiskTreeWidget, 0).contains("Missing or Corrupt"));
        AddMember(d, "Disk 1");
        AddMember(d, "Disk 2");
        // Two members are enough here, and no cell holds parity: the blocks simply run from left
        // to right.
        QCOMPARE(MapRow(d.MapTableWidget, 0), (QStringList{"1", "2"}));
        QCOMPARE(MapRow(d.MapTableWidget, 1), (QStringList{"3", "4"}));
        QCOMPARE(gApp.RaidLayoutPeriod, quint32(4));
    }

    // Only the start-sector column of the disk order takes an editor, and
    // only integers.
    void startSectorEditor()
    {
        RAIDBuildDialog d(0);
        AddMember(d, "Disk 1");
        QAbstractItemDelegate *delegate = d.DiskOrderDiskTreeWidget->itemDelegate();
        QVERIFY(qobject_cast<EditorDelegate *>(delegate));
        const QModelIndex start = d.DiskOrderDiskTreeWidget->model()->index(0, 4);
        // The test calls the delegate directly, without opening an editor in the view. The
        // unique_ptr deletes the widget before the dialog goes, as it is declared later.
        std::unique_ptr<QWidget> editor(delegate->createEditor(d.DiskOrderDiskTreeWidget, {}, start));
        auto *line = qobject_cast<QLineEdit *>(editor.get());
        QVERIFY(line && line->validator());
        QString text = QStringLiteral("12a");
        int pos = 0;
        QCOMPARE(line->validator()->validate(text, pos), QValidator::Invalid);
        text = QStringLiteral("-63");
        // A minus sign is allowed; orderAndMap relies on a start sector of -2048.
        QCOMPARE(line->validator()->validate(text, pos), QValidator::Acceptable);
        // For these columns the delegate returns no widget at all, so they cannot be edited.
        for (int column : {0, 2, 3})
            QVERIFY(!delegate->createEditor(d.DiskOrderDiskTreeWidget, {},
                                            d.DiskOrderDiskTreeWidget->model()->index(0, column)));
    }

    // The mode radios show the parameter frame; its five strips open one
    // section at a time; the manual map shows the generic pattern.
    void modesAndSections()
    {
        RAIDBuildDialog d(0);
        // Children of a hidden window do not count as visible, so the visibility checks below need
        // the dialog shown.
        d.show();
        QVERIFY(d.DefaultRadioButton->isChecked());
        QVERIFY(!d.RaidParameterFrame->isVisible());
        d.ManuallyRadioButton->click();
        QVERIFY(d.Manual());
        QVERIFY(d.ManuallyRadioButton->isChecked() && !d.DefaultRadioButton->isChecked());
        QVERIFY(d.RaidParameterFrame->isVisible());
        // Choosing the manual mode shows the strips, but leaves the sections under them closed.
        for (QFrame *f : {d.StartSectorFrame, d.BlockSizeFrame, d.ParityOrderFrame, d.ParityDelayFrame})
            QVERIFY(!f->isVisible());
        d.BlockSizeExpandButton->click();
        QVERIFY(d.BlockSizeFrame->isVisible() && d.StripBlockSizeTreeWidget->isVisible());
        d.StartSectorExpandButton->click();
        QVERIFY(d.StartSectorFrame->isVisible() && d.SectorLineEdit->isVisible() && d.AddSectorButton->isVisible());
        // Opening the second section has closed the first and released its button.
        QVERIFY(!d.BlockSizeFrame->isVisible() && !d.BlockSizeExpandButton->isChecked());
        // A second click on the strip of an open section closes it, which leaves none open.
        d.StartSectorExpandButton->click();
        QVERIFY(!d.StartSectorFrame->isVisible());

        // Delay 2 over four RAID 5 members in manual mode: 8 rows, "?" on
        // the diagonal, the running numbers around it.
        d.SelectParityRepComboxBox->setCurrentIndex(1);
        for (const char *disk : {"Disk 1", "Disk 2", "Disk 3", "Disk 4"})
            AddMember(d, QLatin1String(disk));
        QCOMPARE(d.MapTableWidget->rowCount(), 8);
        QCOMPARE(MapRow(d.MapTableWidget, 0), (QStringList{"?", "1", "2", "3"}));
        // Each row has three numbers and one "?", so row 5 starts at 5 x 3 + 1 = 16. Its "?" is in
        // column 1, the remainder of 5 / 4.
        QCOMPARE(MapRow(d.MapTableWidget, 5), (QStringList{"16", "?", "17", "18"}));
        QCOMPARE(d.MapTableWidget->item(0, 0)->foreground().color(), QColor(255, 0, 0));

        d.DefaultRadioButton->click();
        QVERIFY(!d.Manual() && !d.RaidParameterFrame->isVisible());
        d.RefreshParityMap();
        // Back in the default mode the same four members show a real layout again, with the parity
        // of the first row on the last disk.
        QCOMPARE(MapRow(d.MapTableWidget, 0), (QStringList{"1", "2", "3", "P"}));
    }

    // Duplicates add nothing and say nothing; at 32 entries the list is
    // full.
    void startSectorList()
    {
        RAIDBuildDialog d(0);
        QCOMPARE(Column(d.SectorTreeWidget, 0),
                 (QStringList{"0", "63", "127", "255", "511", "1023", "1088", "2047"}));
        // Sector 0 is marked from the start, so a start sector is chosen even if the user never
        // opens this section.
        QCOMPARE(d.SectorTreeWidget->topLevelItem(0)->checkState(0), Qt::Checked);
        QString text = QStringLiteral("x1");
        int pos = 0;
        QCOMPARE(d.SectorLineEdit->validator()->validate(text, pos), QValidator::Invalid);
        // An empty map answers any message with its OK button. Had one opened, its text would be
        // in `seen`.
        QStringList seen = AnswerMessages({}, [&] {
            d.SectorLineEdit->setText(QStringLiteral("63"));
            d.AddSectorButton->click();
            // An empty field is passed over as silently as the duplicate 63.
            d.SectorLineEdit->clear();
            d.AddSectorButton->click();
        });
        QVERIFY(seen.isEmpty());
        QCOMPARE(d.SectorTreeWidget->topLevelItemCount(), 8);
        // Eight entries are there already, so 24 new ones, 4096 to 4119, fill the list to exactly
        // 32.
        for (int s = 0; s < 24; ++s) {
            d.SectorLineEdit->setText(QString::number(4096 + s));
            d.AddSectorButton->click();
        }
        QCOMPARE(d.SectorTreeWidget->topLevelItemCount(), 32);
        // A sector added by the user is not marked; largeSweepAsks therefore marks them itself.
        QCOMPARE(d.SectorTreeWidget->topLevelItem(31)->checkState(0), Qt::Unchecked);
        // The field keeps its text after adding: the last one was 4096 + 23 = 4119.
        QCOMPARE(d.SectorLineEdit->text(), QStringLiteral("4119"));
        seen = AnswerMessages({}, [&] {
            d.SectorLineEdit->setText(QStringLiteral("99999"));
            d.AddSectorButton->click();
        });
        QCOMPARE(seen, QStringList{"Build RAID: Unable to add more sectors.\nMax entries added."});
        QCOMPARE(d.SectorTreeWidget->topLevelItemCount(), 32);
    }

    // The messages of "Build RAID"; the dialog stays open with them.
    void buildMessages_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QStringList>("members");
        QTest::addColumn<bool>("manual");
        // Names joined by "+"; the test looks for each name in the text, so one row can empty
        // several lists.
        QTest::addColumn<QString>("uncheck"); // list whose entries are all unchecked
        QTest::addColumn<QString>("message");
        const QStringList three{"Disk 1", "Disk 2", "Disk 3"};
        QTest::newRow("RAID 0, one disk") << 0 << QStringList{"Disk 1"} << false << QString()
                                          << "Select at least 2 disks to Build RAID.";
        // The placeholder counts as a member: with one disk there are two, still one short of
        // three.
        QTest::newRow("RAID 5, two disks")
            << 5 << QStringList{"Disk 1", "Missing or Corrupt"} << false << QString()
            << "Select at least 3 disks to Build RAID.\nAdd 'Missing or Corrupt' Disk to replace a failed disk.";
        QTest::newRow("RAID 6, three disks")
            << 6 << three << false << QString()
            << "Select at least 4 disks to Build RAID.\nAdd 'Missing or Corrupt' Disk to replace a failed disk.";
        QTest::newRow("no block size") << 5 << three << true << "blocks" << "Select at least one block size.";
        // All three lists are empty, yet only the first message comes: block sizes are checked
        // before parity orders and start sectors.
        QTest::newRow("no block size, no order")
            << 5 << three << true << "blocks+orders+sectors" << "Select at least one block size.";
        QTest::newRow("no parity order") << 5 << three << true << "orders" << "Select at least one parity order.";
        QTest::newRow("no start sector") << 5 << three << true << "sectors" << "Select at least one sector size.";
        QTest::newRow("member without rights")
            << 0 << QStringList{"Disk 1", "Disk 4"} << false << QString()
            << "Disk 4 could not be opened. Reading member disks needs administrator (root) rights.";
    }
    void buildMessages()
    {
        QFETCH(int, level);
        QFETCH(QStringList, members);
        QFETCH(bool, manual);
        QFETCH(QString, uncheck);
        QFETCH(QString, message);
        // Disk 4 is a device the user may not open.
        const QString disk4 = m_disks.nodes.take(4);
        RAIDBuildDialog d(0);
        bool started = false;
        // The hook takes the place of the real search and only notes that it was called.
        d.m_startSearch = [&](RAIDProcessDialog *) { started = true; };
        (level == 0 ? d.RAIDZeroButton : level == 5 ? d.RAIDFiveButton : d.RAIDSixButton)->click();
        for (const QString &m : members)
            AddMember(d, m);
        if (manual)
            d.ManuallyRadioButton->click();
        if (uncheck.contains("blocks"))
            CheckAll(d.StripBlockSizeTreeWidget, false);
        if (uncheck.contains("orders"))
            CheckAll(d.ParityOrderTreeWidget, false);
        if (uncheck.contains("sectors"))
            CheckAll(d.SectorTreeWidget, false);
        d.show();
        const QStringList seen = AnswerMessages({}, [&] { d.BuildRaidButton->click(); });
        // Given back before the checks, because a failed check leaves the function at once and the
        // later tests need disk 4.
        m_disks.nodes.insert(4, disk4);
        QCOMPARE(seen, QStringList{"Build RAID: " + message});
        QVERIFY(d.isVisible());
        QVERIFY(!started);
        // No search dialog may be left behind by a refused build.
        QVERIFY(!d.ProcessDialog());
    }

    // Manual mode with 64 KB and every parity order over three disks hands
    // a sweep of 6 orders x 4 parity orders to a new search dialog; the
    // build dialog hides. Automatic mode hands over mode 0 and no
    // candidates.
    void buildHandOver_data()
    {
        QTest::addColumn<bool>("manual");
        QTest::addColumn<int>("mode");
        QTest::addColumn<qint64>("candidates");
        // Three members have 3! = 6 orders. With one block size, one start sector and four parity
        // orders that makes 6 x 1 x 1 x 4 = 24.
        QTest::newRow("manual") << true << int(RaidSearchSweep) << qint64(24);
        QTest::newRow("automatic") << false << int(RaidSearchAutomatic) << qint64(0);
    }
    void buildHandOver()
    {
        QFETCH(bool, manual);
        QFETCH(int, mode);
        QFETCH(qint64, candidates);
        // The manual row runs first and leaves 24 candidates; without this the automatic row could
        // not show that it adds none.
        gApp.RaidCandidates.Clear();
        RAIDBuildDialog d(0);
        // Becomes null when the dialog is deleted, which the end of the test waits for.
        QPointer<RAIDProcessDialog> process;
        d.m_startSearch = [&](RAIDProcessDialog *p) { process = p; };
        for (const char *disk : {"Disk 1", "Disk 2", "Disk 3"})
            AddMember(d, QLatin1String(disk));
        if (manual) {
            d.ManuallyRadioButton->click();
            d.BlockSizeExpandButton->click();
            // Clears the marks set by default, so that 64 KB is the only block size in the sweep.
            CheckAll(d.StripBlockSizeTreeWidget, false);
            Check(d.StripBlockSizeTreeWidget, QStringLiteral("64 KB"), true);
            d.ParityOrderExpandButton->click();
            CheckAll(d.ParityOrderTreeWidget, true);
        }
        d.show();
        d.BuildRaidButton->click();
        QVERIFY(process);
        QCOMPARE(process.data(), d.ProcessDialog());
        QCOMPARE(int(process->Mode()), mode);
        QVERIFY(!d.isVisible());
        QVERIFY(process->isVisible());
        // Without a parent the search dialog is not deleted along with the build dialog.
        QVERIFY(!process->parent());
        QCOMPARE(gApp.RaidCandidates.Count(), candidates);
        // The order goes over as disk numbers, which also stand in DiskOrder of the first
        // candidate below.
        QCOMPARE(gApp.RaidOrderText, QStringLiteral("1-2-3"));
        QCOMPARE(gApp.RaidStartFromCandidate, quint8(manual ? 1 : 0));
        if (manual) {
            const RaidCandidate first = gApp.RaidCandidates.At(0);
            QCOMPARE(first.DiskOrder, (std::vector<qint32>{1, 2, 3}));
            QCOMPARE(first.BlockKb, 64);
            QCOMPARE(first.ParityCode, 1);
            // The first candidate has parity code 1 and the fourth has code 4, so the parity
            // orders are run through before anything else changes.
            QCOMPARE(gApp.RaidCandidates.At(3).ParityCode, 4);
        }
        // Released once it is hidden.
        process->hide();
        QTRY_VERIFY(!process);
    }

    // A sweep of more than 100,000 candidates asks first; No keeps the
    // dialog open without a search.
    void largeSweepAsks()
    {
        RAIDBuildDialog d(0);
        qint64 asked = 0;
        // Stands in for the question to the user: it keeps the count and answers No by returning
        // false.
        d.m_confirmLargeSweep = [&](qint64 count) {
            asked = count;
            return false;
        };
        bool started = false;
        d.m_startSearch = [&](RAIDProcessDialog *) { started = true; };
        d.RAIDZeroButton->click();
        for (const char *disk : {"Disk 1", "Disk 2", "Disk 3", "Disk 4", "Disk 5"})
            AddMember(d, QLatin1String(disk));
        d.ManuallyRadioButton->click();
        // Nine more than the eight that are listed make 17 start sectors. The sweep then has 120 x
        // 13 x 17 x 4 = 106,080 candidates; with eight it would have 49,920 and stay below the
        // limit.
        for (int s = 0; s < 9; ++s) {
            d.SectorLineEdit->setText(QString::number(4096 + s));
            d.AddSectorButton->click();
        }
        CheckAll(d.StripBlockSizeTreeWidget, true);
        // Needed for the full count, since added sectors come in unmarked.
        CheckAll(d.SectorTreeWidget, true);
        CheckAll(d.ParityOrderTreeWidget, true);
        d.show();
        d.BuildRaidButton->click();
        // 5! orders x 13 block sizes x 17 start sectors x 4 parity orders.
        QCOMPARE(asked, qint64(120 * 13 * 17 * 4));
        QVERIFY(!started && d.isVisible());
    }

    // Escape and the window system's close leave the dialog; the title
    // bar's close button closes it. Dragging starts on the title strip only.
    void escapeAndClose()
    {
        RAIDBuildDialog d(0);
        d.show();
        // Key and mouse events are sent only once the window is really on the screen.
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QTest::keyClick(&d, Qt::Key_Escape);
        QVERIFY(d.isVisible());
        const QPoint start = d.pos();
        // A point in the body, well below the title strip: a drag from here by 40 and 30 pixels
        // must not move the dialog.
        QTest::mousePress(&d, Qt::LeftButton, {}, QPoint(300, 200));
        QTest::mouseMove(&d, QPoint(340, 230));
        QTest::mouseRelease(&d, Qt::LeftButton, {}, QPoint(340, 230));
        QCOMPARE(d.pos(), start);
        d.CloseButton->click();
        QVERIFY(!d.isVisible());
    }

    // A language change renews the texts in the dialog's contexts, keeps
    // the level, the order, the mode and the marks, and gives the source
    // list back without the members; geometry stays 894 x 665 times the
    // scale.
    void languageChange()
    {
        // Set before the dialog is built, and put back at the end because the state is shared with
        // the tests that follow.
        gApp.UiScale = 1.25f;
        RAIDBuildDialog d(0);
        d.RAIDSixButton->click();
        AddMember(d, "Missing or Corrupt");
        AddMember(d, "Disk 2");
        d.ManuallyRadioButton->click();
        Check(d.StripBlockSizeTreeWidget, QStringLiteral("64 KB"), true);
        // Puts the context and a bar in front of each text, so the checks see both that a text was
        // renewed and in which context it was looked up.
        ContextTranslator translator;
        QCoreApplication::installTranslator(&translator);
        // Widgets learn of the new language through events, so these have to be handled before any
        // text is read.
        QCoreApplication::processEvents();
        const QString missing = QStringLiteral("RAIDBuildDialog|Missing or Corrupt");
        QCOMPARE(d.BuildRaidButton->text(), QStringLiteral("RAIDBuildDlg|Build RAID"));
        QCOMPARE(d.TitleTextLabel()->text(), QStringLiteral("RAIDBuildDlg|RAID Reconstruction"));
        QCOMPARE(d.BuildRaidButton->font().pointSize(), 9);
        QCOMPARE(d.Level(), 6);
        QVERIFY(d.Manual() && d.ManuallyRadioButton->isChecked());
        QCOMPARE(Column(d.DiskOrderDiskTreeWidget, 0), (QStringList{missing, "RAIDBuildDialog|Disk 2"}));
        // The member keeps the first placeholder, RAID Disk1, so the one still offered in the
        // source list is RAID Disk2.
        QCOMPARE(Column(d.DiskOrderDiskTreeWidget, 2).first(), QStringLiteral("RAIDBuildDlg|RAID Disk1"));
        QCOMPARE(Column(d.SourceDiskTreeWidget, 0).first(), missing);
        QCOMPARE(Column(d.SourceDiskTreeWidget, 2).first(), QStringLiteral("RAIDBuildDlg|RAID Disk2"));
        QVERIFY(!Column(d.SourceDiskTreeWidget, 0).contains(QStringLiteral("RAIDBuildDialog|Disk 2")));
        // One placeholder is left, and four of the five disks, as Disk 2 is a member.
        QCOMPARE(d.SourceDiskTreeWidget->topLevelItemCount(), 1 + 4);
        // Only the unit is translated; the number is put in front of it.
        QCOMPARE(d.StripBlockSizeTreeWidget->topLevelItem(6)->text(0), QStringLiteral("64 RAIDBuildDialog|KB"));
        QCOMPARE(d.StripBlockSizeTreeWidget->topLevelItem(6)->checkState(0), Qt::Checked);
        QCOMPARE(d.DiskOrderDiskTreeWidget->columnWidth(3), 125);
        // 894 x 1.25 = 1117.5 and 665 x 1.25 = 831.25; both are cut to whole pixels, not rounded
        // up.
        QCOMPARE(d.size(), QSize(1117, 831));
        QCOMPARE(d.RaidParameterFrame->geometry(), QRect(575, 490, 525, 277));
        QCOMPARE(d.DiskOrderDiskTreeWidget->headerItem()->text(4), QStringLiteral("\t\tRAIDBuildDlg|RAID Start Sector"));
        // The translator is a local object and is taken out before it goes. The events are handled
        // while the dialog still exists.
        QCoreApplication::removeTranslator(&translator);
        QCoreApplication::processEvents();
        gApp.UiScale = 1.0f;
    }

    // The dialog in each theme over the themed main window; every picture
    // its sheets name exists.
    void themedPictures_data()
    {
        QTest::addColumn<int>("theme");
        QTest::addColumn<QColor>("label");
        QTest::newRow("Light") << int(ThemeLight) << QColor(80, 80, 80);
        QTest::newRow("Dark") << int(ThemeDark) << QColor(Qt::white);
        QTest::newRow("Vibrant") << int(ThemeVibrant) << QColor(Qt::white);
    }
    void themedPictures()
    {
        QFETCH(int, theme);
        QFETCH(QColor, label);
        // Set before the window is made, since the window is built for the theme that is current
        // at that moment.
        gApp.Theme = quint8(theme);
        MainWindow *window = NewShownMainWindow();
        {
            // The inner block ends the dialog's life before the window under it is taken down.
            RAIDBuildDialog d(gApp.GetCurrentPageId());
            for (const char *disk : {"Disk 1", "Missing or Corrupt", "Disk 3"})
                AddMember(d, QLatin1String(disk));
            d.ManuallyRadioButton->click();
            d.StartSectorExpandButton->click();
            d.ReapplyFrameStyle();
            d.SetLabelPalette();
            QCOMPARE(d.DefaultLabel->palette().color(QPalette::Active, QPalette::WindowText), label);
            // The picture draws the dialog at its offset from the window, so it has to stand over
            // the window to be seen.
            CenterWidgetOnRect(&d, window->geometry());
            d.show();
            QVERIFY(QTest::qWaitForWindowExposed(&d));
            // The helper returns the first missing file, so a failure names the picture; an empty
            // string means that none is missing.
            QCOMPARE(MissingSheetPicture(&d), QString());
            KeepDialogOverWindow(window, &d, QStringLiteral("raid_build_dialog_") + QTest::currentDataTag());
        }
        MainWindowEnvironment::Forget(window);
        gApp.PageTransitionBusy = false;
        gApp.Theme = ThemeDark;
        // The themed window was only for this row; the tests after it use the shared one again, in
        // the dark theme.
        gApp.MainWnd = m_window;
    }
};

QTEST_MAIN(TstRaidBuildDialog)
#include "tst_raid_build_dialog.moc"
