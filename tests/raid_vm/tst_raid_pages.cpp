// The RAID home page and the reconstructed-RAID page. make_raid_source.sh's
// MBR disk (FAT32, NTFS, exFAT and FAT16 volumes) is striped by
// make_raid.py into a RAID 5 of three members; the build engine's state
// reads it back through the virtual RAID, and the virtual RAID entries of
// its partitions are what page 16 lists: rows against mmls and fsstat of the
// source, the row choice, refreshes, Back's rebuild from the members as
// plain disks, the dynamic-disk volume switch, texts and sizes by language,
// and a picture of both pages per theme inside the main window.
#include "FakePlatform.h"
#include "ProgramOutput.h"
#include "TestPaths.h"
#include "RaidSetBuild.h"
#include "tests/ui/main/MainTestSupport.h"

#include "core/GlobalApp.h"
#include "core/ScrollBarStyleSheet.h"
#include "core/StartupChoices.h"
#include "disk/DriveList.h"
#include "disk/DriveRecords.h"
#include "disk/VirtualRaid.h"
#include "raid_vm/RAIDBuildDialog.h"
#include "raid_vm/RAIDMainPageWdgt.h"
#include "raid_vm/RAIDProcessDialog.h"
#include "raid_vm/RAIDZozozudi.h"
#include "raid_vm/raid_engine/RaidPartitionReader.h"
#include "raid_vm/raid_engine/RaidSearch.h"
#include "raid_vm/raid_engine/RaidVolumeChoice.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/ResultViews.h"
#include "ui/main/MainWindow.h"

#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// The unit shared by mmls, fsstat's -o option and the drive records, so starts and lengths can be
// compared without conversion. Dividing a member file's size by it drops an incomplete last
// sector.
constexpr qint64 kSector = 512;

// One row of mmls that fsstat recognised. Start and length are in sectors of the whole source
// disk, not of a member.
struct SourceVolume
{
    qint64 start;
    qint64 length;
    QString fs; // the name the entries give fsstat's type
};

// The file-system volumes of the source disk, by mmls and fsstat.
QList<SourceVolume> SourceVolumes(const QString &disk)
{
    QList<SourceVolume> volumes;
    // Matches the rows with a slot such as 000:000; the rows mmls marks "Meta" or "-------" have
    // no digits there and fall out. A row "002:  000:000   0000002048   0000206847   0000204800"
    // gives start 2048 and length 204800, the end sector being matched but not captured.
    // MultilineOption lets ^ match at each row instead of only at the start of the output.
    const QRegularExpression line(QStringLiteral("^\\d+:\\s+\\d+:\\d+\\s+(\\d+)\\s+\\d+\\s+(\\d+)\\s"),
                                  QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(RunProgram(QStringLiteral("mmls"), {disk})); it.hasNext();) {
        const auto m = it.next();
        const qint64 start = m.captured(1).toLongLong();
        const QString info = RunProgram(QStringLiteral("fsstat"), {QStringLiteral("-o"), QString::number(start), disk});
        const QString type =
            QRegularExpression(QStringLiteral("File System Type: (\\S+)")).match(info).captured(1);
        // The entries don't tell FAT16 by its width, so only this name is mapped; other types are
        // compared as fsstat prints them.
        QString fs = type == QLatin1String("FAT16") ? QStringLiteral("FAT") : type;
        // When fsstat prints no type, the capture is empty and the partition is left out. The rest
        // stay in mmls order, which listAsSourceHasIt relies on when it pairs row i with volume i.
        if (!fs.isEmpty())
            volumes << SourceVolume{start, m.captured(2).toLongLong(), fs};
    }
    return volumes;
}

// Puts a bare entry with only kind and id into the global list. The caller fills in the rest
// through the returned pointer, which must not be kept past the test, since ClearRaid frees the
// list.
Drive *AppendEntry(quint8 kind, quint16 id)
{
    Drive *d = NewDrive(kind);
    d->Id = id;
    AppendDrive(d);
    return d;
}

// Both ends of the range count: 16 to 17 takes in the kinds 16 and 17. Each comparison adds 0 or 1
// to the sum.
int EntriesOfKinds(quint8 first, quint8 last)
{
    int n = 0;
    for (const Drive *d = gApp.DriveList; d; d = d->Next)
        n += d->Kind >= first && d->Kind <= last;
    return n;
}

// The kind is checked before Volume() is asked for, so entries of other kinds are skipped whatever
// their name. The result is the first match, or null if no volume has the name.
Drive *EntryNamed(const QString &name)
{
    for (Drive *d = gApp.DriveList; d; d = d->Next)
        if (d->Kind == DriveKindVirtualRaidVolume && d->Volume()->GetShortName() == name)
            return d;
    return nullptr;
}

QString Language(int language)
{
    return LanguageCode(language);
}

} // namespace

// The tests share the three member images, made once in initTestCase, and the global state gApp,
// which cleanup() puts back after each data row. A test therefore starts with an empty drive list
// and fills it either with BuildRaidEntries, which reads the real images, or by hand with
// AppendEntry or RaidPartitions. Pages are created after that and filled by RefreshDiskList.
class TstRaidPages : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Disk number to image path. The platform layer is given a pointer to this object and to
    // m_volumes, so both must stay alive until cleanupTestCase takes the pointers back.
    fakes::FakeDiskEnumerator m_disks;
    fakes::FakeVolumeEnumerator m_volumes;
    // Null until initTestCase creates it. If that stops early for a missing tool, the delete in
    // cleanupTestCase does nothing.
    MainWindowEnvironment *m_env = nullptr;
    // In the order raid.json lists them. The index is also the disk number in m_disks, so
    // reordering the list would change which disk is which member.
    QStringList m_members;
    QList<SourceVolume> m_source;
    // Size of the virtual disk in sectors, worked out from the files by BuildRaidEntries and not
    // taken from the code under test, so it can serve as the expected value.
    qint64 m_virtualSectors = 0;

    QString Path(const QString &name) const { return m_dir.filePath(name); }

    // The RAID 5 of the members made into the RAID state, the partitions
    // read through it and its entries in the drive list.
    void BuildRaidEntries()
    {
        // -1 stands for "no member seen yet", so the first size is always taken. Members of 1000,
        // 1008 and 1000 sectors would give 1000.
        qint64 smallest = -1;
        QList<qint64> sizes;
        for (const QString &member : m_members) {
            const qint64 sectors = QFileInfo(member).size() / kSector;
            smallest = smallest < 0 ? sectors : std::min(smallest, sectors);
            sizes << sectors;
        }
        // A failing check in here leaves only this helper: the test is marked as failed, but its
        // caller goes on with whatever has been built so far.
        QVERIFY(BuildRaid5(sizes));
        // The steps depend on each other: the reader needs the RAID state to read through, and the
        // entries are made from the partitions it finds.
        RaidPartitionReader reader;
        QVERIFY(reader.ReadDisk(true));
        // RAID 5 gives up one member's worth of space to parity and can use no more of a member
        // than the smallest has: 1000 sectors on three members give 1000 * 2 = 2000.
        m_virtualSectors = smallest * (m_members.size() - 1);
        ComputeVirtualRaidSize();
        QCOMPARE(gApp.RaidVirtualSectors, m_virtualSectors);
        RaidSearch::AddVirtualRaidDrives(false);
    }

    // Takes the RAID state down from any point, including a test that failed halfway. RaidLevel is
    // not assigned here, so a test that depends on a level has to set one, and SelectedDrive is
    // reset separately in cleanup().
    static void ClearRaid()
    {
        FreeGlobalDriveList();
        gApp.VirtualRaidMode = 0;
        gApp.RaidPartitions.clear();
        gApp.RaidLayout.clear();
        gApp.RaidDriveListChanged = false;
        gApp.RaidResultsReady = false;
        gApp.LdmRaidMode = 0;
        gApp.LdmRaidVolumes.clear();
        ReleaseRaidMembers();
    }

    // Finds a group by its text rather than its position, because a group without rows has no
    // header and the others move up. Null means the group is not listed. The pointer holds only
    // until the list is rebuilt.
    static QTreeWidgetItem *Header(RAIDZozozudi &page, const QString &text)
    {
        for (int i = 0; i < page.RaidList()->topLevelItemCount(); ++i)
            if (page.RaidList()->topLevelItem(i)->text(0) == text)
                return page.RaidList()->topLevelItem(i);
        return nullptr;
    }

    // A real click on the row, through the list's viewport.
    static void Click(RAIDZozozudi &page, QTreeWidgetItem *item)
    {
        // The rectangle is in viewport coordinates, so a row scrolled out of sight has its centre
        // outside the viewport and the click would miss it. Scrolling has to come first.
        MyTreeWidget *list = page.RaidList();
        list->scrollToItem(item);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
    }

    // Needed where a test sends clicks or checks isVisible(), which is false for children of a
    // window that isn't shown.
    std::unique_ptr<RAIDZozozudi> ShownPage()
    {
        auto page = std::make_unique<RAIDZozozudi>();
        page->show();
        // QVERIFY expands to a plain return, which does not compile in a function that returns a
        // value; the lambda gives it a void function to leave. On failure the page is still
        // returned, and the test is marked as failed.
        [&] { QVERIFY(QTest::qWaitForWindowExposed(page.get())); }();
        return page;
    }

    // Installs no translator, so the texts stay English and the tests see the effect of the
    // language flags alone. The flags must be set before the event, since the page reads them
    // while handling it.
    static void ChangeLanguage(QWidget *page, int language)
    {
        SetLanguageFlags(language);
        // sendEvent handles the event before it returns and does not take ownership, so it can
        // live on the stack; postEvent would need one on the heap.
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(page, &change);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // A skip in initTestCase skips all the tests of the class, so a machine without these
        // tools reports no false failures.
        for (const char *tool : {"mmls", "fsstat", "sfdisk", "mkntfs", "mkfs.exfat", "mcopy"})
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
                QSKIP(qPrintable(QStringLiteral("%1 is needed for the RAID source disk").arg(QLatin1String(tool))));
        QProcess p;
        p.start(QStringLiteral("bash"), {FixtureScript(QStringLiteral("make_raid_source.sh")), m_dir.path()});
        // -1 waits without a time limit, as building the images can take longer than the default
        // of 30 seconds. The result is false if bash could not be started at all.
        QVERIFY(p.waitForFinished(-1));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
        QFile f(Path(QStringLiteral("mbr_raid/raid.json")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The script's description lists several sets by name; only the three-member RAID 5 is
        // taken.
        for (const QJsonValue &v : QJsonDocument::fromJson(f.readAll()).object().value("sets").toArray()) {
            const QJsonObject s = v.toObject();
            if (s.value("name").toString() != QLatin1String("raid5_n3_o0"))
                continue;
            // 32 KB are 64 sectors of 512 bytes. A fixture with another block size stops here, and
            // not later as unreadable partitions.
            QCOMPARE(s.value("block_kb").toInt(), 32);
            for (const QJsonValue &m : s.value("member_files").toArray())
                m_members << Path(QStringLiteral("mbr_raid/") + m.toString());
        }
        // Also catches a description without the wanted set, which would leave the list empty.
        QCOMPARE(m_members.size(), 3);
        m_source = SourceVolumes(Path(QStringLiteral("mbr.img")));
        QCOMPARE(m_source.size(), 4);
        for (int m = 0; m < m_members.size(); ++m)
            m_disks.nodes.insert(m, m_members[m]);
        // The fakes are in place before the environment is created, and cleanupTestCase takes
        // everything down in the reverse order.
        platform::SetDisks(&m_disks);
        platform::SetVolumes(&m_volumes);
        m_env = new MainWindowEnvironment;
        ScrollBarStyleSheet composer; // the themes' list and scroll-bar sheets
    }
    // The platform's pointers are set to null because they point at members of this object, which
    // is destroyed after the last test.
    void cleanupTestCase()
    {
        ClearRaid();
        delete m_env;
        platform::SetVolumes(nullptr);
        platform::SetDisks(nullptr);
    }
    // Runs after each data row, failed ones too, so a busy flag left set by a failing check
    // doesn't reach the next test. UiScale is not reset here; the tests that change it put it back
    // right after constructing their page.
    void cleanup()
    {
        ClearRaid();
        gApp.WorkerBusy = 0;
        gApp.ScanRunning = 0;
        gApp.LanguageFlags.fill(0);
        gApp.Theme = ThemeDark;
        gApp.SelectedDrive = nullptr;
    }

    // Page 15's texts, fonts and sizes by language; the picture and the
    // text colour by theme.
    void homePage_data()
    {
        // The eleven languages in two groups by the title's width at scale 1. The row is named by
        // language code, so a failure shows which language it was.
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("titleWidth");
        for (int language : {LanguageEN, LanguageIT, LanguageES, LanguageJA, LanguageDU, LanguageHI})
            QTest::newRow(qPrintable(Language(language))) << language << 200;
        for (int language : {LanguageDE, LanguageFR, LanguageCN, LanguageKO, LanguageBR})
            QTest::newRow(qPrintable(Language(language))) << language << 300;
    }
    void homePage()
    {
        QFETCH(int, language);
        QFETCH(int, titleWidth);
        // The scale is 1.5 only while the constructor runs. The sizes checked first are therefore
        // those of construction, and the ones after the language change are computed anew at 1.0.
        gApp.UiScale = 1.5f;
        gApp.Theme = ThemeLight;
        RAIDMainPageWdgt page;
        gApp.UiScale = 1.0f;
        QCOMPARE(page.objectName(), QStringLiteral("RAIDMainPageWidget"));
        QCOMPARE(page.size(), QSize(1050, 553));
        QCOMPARE(page.TitleLabel()->text(), QStringLiteral("RAID Recovery"));
        QVERIFY(page.DescriptionLabel()->text().startsWith("Recover data from RAID 0, RAID 5 and RAID 6."));
        QCOMPARE(page.TitleLabel()->font().pointSize(), 16);
        QCOMPARE(page.DescriptionLabel()->font().pointSize(), 10);
        auto *dim = qobject_cast<QGraphicsOpacityEffect *>(page.DescriptionLabel()->graphicsEffect());
        QVERIFY(dim);
        QCOMPARE(dim->opacity(), 0.5);
        QCOMPARE(page.PictureLabel()->size(), QSize(384, 384));
        QVERIFY(!page.PictureLabel()->pixmap(Qt::ReturnByValue).isNull());
        QCOMPARE(page.TitleLabel()->palette().color(QPalette::WindowText), QColor(80, 80, 80));
        // The unscaled 200 x 30 times 1.5; the description's 900 x 105 comes from 600 x 70 in the
        // same way.
        QCOMPARE(page.TitleLabel()->size(), QSize(300, 45));
        QCOMPARE(page.DescriptionLabel()->size(), QSize(900, 105));

        ChangeLanguage(&page, language);
        // Shows that the handler sizes from the current scale and language and doesn't reuse the
        // values of construction: the height goes from 45 to 30.
        QCOMPARE(page.TitleLabel()->size(), QSize(titleWidth, 30));
        QCOMPARE(page.DescriptionLabel()->size(), QSize(600, 70));
        // Changing gApp.Theme alone does not repaint the page; SetThemeIcons applies it, here
        // turning the text from the light theme's grey to white.
        gApp.Theme = ThemeVibrant;
        page.SetThemeIcons();
        QCOMPARE(page.DescriptionLabel()->palette().color(QPalette::WindowText), QColor(255, 255, 255));
    }

    // The RAID 5's entries: the disk under "Physical Disk", the four volumes
    // under "Partitions" with the names, sizes and file systems of the
    // source's volumes.
    void listAsSourceHasIt()
    {
        BuildRaidEntries();
        auto page = ShownPage();
        // The button depends on RaidResultsReady, and the page takes the flag over in
        // RefreshDiskList, so it appears only after the refresh below.
        QVERIFY(page->LoadButton()->isHidden());
        gApp.RaidResultsReady = true;
        page->RefreshDiskList();
        QVERIFY(page->LoadButton()->isVisible());
        // The refresh has used up the change mark. With it down, further refreshes keep the rows,
        // which rowChoiceAndRefresh checks.
        QVERIFY(!gApp.RaidDriveListChanged);
        MyTreeWidget *list = page->RaidList();
        QCOMPARE(list->topLevelItemCount(), 2);
        QTreeWidgetItem *disks = list->topLevelItem(0);
        QTreeWidgetItem *parts = list->topLevelItem(1);
        QCOMPARE(disks->text(0), QStringLiteral("Physical Disk"));
        QCOMPARE(parts->text(0), QStringLiteral("Partitions"));
        for (QTreeWidgetItem *header : {disks, parts}) {
            QCOMPARE(header->toolTip(0), header->text(0));
            QVERIFY(header->isExpanded());
            // 75 is QFont::Bold on the weight scale of Qt 5.
            QCOMPARE(header->font(0).weight(), 75);
        }
        QCOMPARE(disks->childCount(), 1);
        // The expected texts of columns 0 to 6. Column 1 is the entry's id, which is hidden from
        // the user but read from the row when it is clicked.
        const QStringList diskRow{"RAID 5", QString::number(gApp.DriveList->Id), "Virtual Drive", "Physical Disk",
                                  FormatSizeString(1, m_virtualSectors), "--", "127"};
        for (int column = 0; column < diskRow.size(); ++column)
            QCOMPARE(disks->child(0)->text(column), diskRow[column]);
        QCOMPARE(parts->childCount(), m_source.size());
        // The virtual disk reproduces the source sector for sector, so its volumes must have the
        // same starts and lengths as mmls gives. The start isn't among the compared columns and is
        // read from the entry of the row's name.
        for (int i = 0; i < m_source.size(); ++i) {
            QTreeWidgetItem *row = parts->child(i);
            QCOMPARE(row->text(0), QStringLiteral("Raid-Vol ") + QString::number(i));
            QCOMPARE(row->text(2), QStringLiteral("RaidVol"));
            QCOMPARE(row->text(3), QStringLiteral("FIXED"));
            QCOMPARE(row->text(4), FormatSizeString(1, m_source[i].length));
            QCOMPARE(row->text(5), m_source[i].fs);
            QCOMPARE(row->text(6), QStringLiteral("--"));
            QCOMPARE(EntryNamed(row->text(0))->Volume()->StartSector, m_source[i].start);
        }
        for (int hidden : {1, 7, 8, 9})
            QVERIFY(list->isColumnHidden(hidden));
        // The tabs and spaces are part of the header texts and are compared with them.
        QCOMPARE(list->headerItem()->text(0), QStringLiteral("\t\tMedia Name"));
        QCOMPARE(list->headerItem()->text(6), QStringLiteral("  Disk No"));
    }

    // A row click selects its entry, a header row nothing, a click while a
    // worker runs changes nothing; refreshes without a change keep rows and
    // choice, a new set of entries clears both.
    void rowChoiceAndRefresh()
    {
        BuildRaidEntries();
        auto page = ShownPage();
        page->RefreshDiskList();
        QTreeWidgetItem *parts = Header(*page, QStringLiteral("Partitions"));
        QTreeWidgetItem *disks = Header(*page, QStringLiteral("Physical Disk"));
        QVERIFY(parts && disks);
        Click(*page, parts->child(1));
        Drive *ntfs = EntryNamed(QStringLiteral("Raid-Vol 1"));
        QCOMPARE(gApp.SelectedDrive, ntfs);
        QCOMPARE(ntfs->Volume()->GetFsName(), QStringLiteral("NTFS"));

        // Clicked while a volume is chosen, so null proves that a header clears the choice and
        // doesn't just leave it alone.
        Click(*page, disks);
        QCOMPARE(gApp.SelectedDrive, nullptr);
        Click(*page, disks->child(0));
        QVERIFY(gApp.SelectedDrive);
        QCOMPARE(gApp.SelectedDrive->Kind, quint8(DriveKindVirtualRaidDisk));

        // The two flags are raised one at a time, so each is shown to block the click by itself.
        // The disk row stays chosen through both.
        gApp.WorkerBusy = 1;
        Click(*page, parts->child(2));
        QCOMPARE(gApp.SelectedDrive->Kind, quint8(DriveKindVirtualRaidDisk));
        gApp.WorkerBusy = 0;
        gApp.ScanRunning = 1;
        Click(*page, parts->child(2));
        QCOMPARE(gApp.SelectedDrive->Kind, quint8(DriveKindVirtualRaidDisk));
        gApp.ScanRunning = 0;

        // The disk row names its disk number: another number is another disk.
        disks->child(0)->setText(RAIDZozozudi::ColumnDiskNumber, QStringLiteral("3"));
        Click(*page, disks->child(0));
        QCOMPARE(gApp.SelectedDrive, nullptr);
        // The number must be put back, or later clicks on this row would find no entry.
        disks->child(0)->setText(RAIDZozozudi::ColumnDiskNumber, QStringLiteral("127"));

        Click(*page, parts->child(0));
        Drive *chosen = gApp.SelectedDrive;
        QVERIFY(chosen);
        for (int round = 0; round < 2; ++round) {
            page->RefreshDiskList();
            // The same item pointer shows that the rows were kept, not rebuilt with equal texts.
            QCOMPARE(Header(*page, QStringLiteral("Partitions")), parts);
            QCOMPARE(gApp.SelectedDrive, chosen);
        }
        // Entries the volume search adds are not the page's.
        Drive *found = AppendEntry(DriveKindFoundPartition18, 900);
        // "FIXED" is the type the page does list for RAID volumes, so only the entry's kind can be
        // what keeps it out.
        found->Volume()->SetTypeText(QStringLiteral("FIXED"));
        // The raised mark makes the refresh rebuild the list. The item pointers taken before it
        // are no longer valid, which is why the rows below are looked up again.
        gApp.RaidDriveListChanged = true;
        page->RefreshDiskList();
        QCOMPARE(gApp.SelectedDrive, nullptr);
        QCOMPARE(Header(*page, QStringLiteral("Partitions"))->childCount(), m_source.size());
        // The row now carries the id of an entry that exists in the drive list but isn't one of
        // the page's. The click must not choose it.
        page->RaidList()->topLevelItem(0)->child(0)->setText(RAIDZozozudi::ColumnId, QStringLiteral("900"));
        Click(*page, page->RaidList()->topLevelItem(0)->child(0));
        QCOMPARE(gApp.SelectedDrive, nullptr);
    }

    // What is listed for other entries: the level's text, no header without
    // rows, volumes that are not "FIXED" left out.
    void listTables_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QStringList>("volumeTypes");
        QTest::addColumn<bool>("withDisk");
        QTest::addColumn<QStringList>("expected"); // header: children's column 0
        QTest::newRow("RAID 0, two volumes") << 0 << QStringList{"FIXED", "FIXED"} << true
                                             << QStringList{"Physical Disk:RAID 0", "Partitions:Raid-Vol 0,Raid-Vol 1"};
        QTest::newRow("RAID 6, no partition") << 6 << QStringList() << true << QStringList{"Physical Disk:RAID 6"};
        // Level 1 has no text of its own, so nothing follows the colon.
        QTest::newRow("unknown level") << 1 << QStringList() << true << QStringList{"Physical Disk:"};
        // The remaining volume is still "Raid-Vol 1": the name belongs to the entry and isn't
        // renumbered by what is listed.
        QTest::newRow("a volume not FIXED") << 5 << QStringList{"REMOVABLE", "FIXED"} << true
                                            << QStringList{"Physical Disk:RAID 5", "Partitions:Raid-Vol 1"};
        QTest::newRow("only volumes not FIXED") << 5 << QStringList{"RAW"} << true << QStringList{"Physical Disk:RAID 5"};
        QTest::newRow("no entries") << 5 << QStringList() << false << QStringList();
    }
    void listTables()
    {
        QFETCH(int, level);
        QFETCH(QStringList, volumeTypes);
        QFETCH(bool, withDisk);
        QFETCH(QStringList, expected);
        gApp.RaidLevel = quint8(level);
        // An ordinary disk is in the list for each row of the table, and no expected result has
        // it. In "no entries" it is the only entry, and the page must stay empty.
        AppendEntry(DriveKindFixedDisk, 128);
        if (withDisk)
            AppendEntry(DriveKindVirtualRaidDisk, 129)->Volume()->DriveNumber = 255;
        for (int i = 0; i < volumeTypes.size(); ++i) {
            VolumeRecord &v = *AppendEntry(DriveKindVirtualRaidVolume, quint16(130 + i))->Volume();
            v.SetShortName(QStringLiteral("Raid-Vol ") + QString::number(i));
            v.SetTypeText(volumeTypes[i]);
        }
        // These entries were put in by hand, so the test raises the mark itself before the
        // refresh.
        gApp.RaidDriveListChanged = true;
        RAIDZozozudi page;
        page.RefreshDiskList();
        // Flattens the tree to one string per header, such as "Partitions:Raid-Vol 0,Raid-Vol 1",
        // so that a single comparison covers headers, rows and their order.
        QStringList listed;
        for (int i = 0; i < page.RaidList()->topLevelItemCount(); ++i) {
            QTreeWidgetItem *header = page.RaidList()->topLevelItem(i);
            QStringList children;
            for (int c = 0; c < header->childCount(); ++c)
                children << header->child(c)->text(0);
            listed << header->text(0) + QLatin1Char(':') + children.join(QLatin1Char(','));
        }
        QCOMPARE(listed, expected);
    }

    // Button widths by language, the Back text and size kept from start-up,
    // the type column of French and Spanish.
    void languageSizes_data()
    {
        // Back's text and width and the type column's width go with startLanguage, the widths of
        // the other two buttons with language. "ES from start" mixes them: 120 for the type column
        // is Spanish, 170 and 190 are Japanese.
        QTest::addColumn<int>("startLanguage");
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("startBack");
        QTest::addColumn<int>("backWidth");
        QTest::addColumn<int>("reconstructWidth");
        QTest::addColumn<int>("loadWidth");
        QTest::addColumn<int>("typeWidth");
        QTest::newRow("EN") << int(LanguageEN) << int(LanguageEN) << "  Back" << 65 << 170 << 180 << 80;
        QTest::newRow("DE from start") << int(LanguageDE) << int(LanguageDE) << "    Back" << 65 << 170 << 190 << 80;
        QTest::newRow("IT from start") << int(LanguageIT) << int(LanguageIT) << "     Back" << 68 << 162 << 170 << 80;
        QTest::newRow("EN to FR") << int(LanguageEN) << int(LanguageFR) << "  Back" << 65 << 180 << 190 << 80;
        QTest::newRow("FR from start") << int(LanguageFR) << int(LanguageFR) << "  Back" << 65 << 180 << 190 << 120;
        QTest::newRow("ES from start") << int(LanguageES) << int(LanguageJA) << "  Back" << 65 << 170 << 190 << 120;
        QTest::newRow("EN to HI") << int(LanguageEN) << int(LanguageHI) << "  Back" << 65 << 170 << 190 << 80;
    }
    void languageSizes()
    {
        QFETCH(int, startLanguage);
        QFETCH(int, language);
        QFETCH(QString, startBack);
        QFETCH(int, backWidth);
        QFETCH(int, reconstructWidth);
        QFETCH(int, loadWidth);
        QFETCH(int, typeWidth);
        // Must come before the page is constructed, which reads the flags for its start-up texts
        // and sizes.
        SetLanguageFlags(startLanguage);
        RAIDZozozudi page;
        QCOMPARE(page.BackButton()->text(), startBack);
        QCOMPARE(page.BackButton()->size(), QSize(backWidth, 25));
        QCOMPARE(page.BackButton()->toolTip(), QStringLiteral("Go back"));
        // Checked before the change, so this is the width of the start language: 80 in "EN to FR",
        // 120 in "FR from start".
        QCOMPARE(page.RaidList()->header()->sectionSize(RAIDZozozudi::ColumnType), typeWidth);
        ChangeLanguage(&page, language);
        // After any change: two spaces in every language, the size of start-up.
        QCOMPARE(page.BackButton()->text(), QStringLiteral("  Back"));
        QCOMPARE(page.BackButton()->size(), QSize(backWidth, 25));
        QCOMPARE(page.ReconstructButton()->size(), QSize(reconstructWidth, 29));
        QCOMPARE(page.LoadButton()->size(), QSize(loadWidth, 29));
        QCOMPARE(page.ReconstructButton()->text(), QStringLiteral("Reconstruct RAID"));
        QCOMPARE(page.LoadButton()->text(), QStringLiteral("Load Reconstructed RAID"));
    }

    // Sizes times the interface scale.
    void scaledSizes()
    {
        // Results are cut to whole pixels, not rounded: 65 * 1.25 = 81.25 gives 81, and 170 * 1.25
        // = 212.5 gives 212. The page itself keeps the 1050 x 553 that homePage finds at scale
        // 1.5.
        gApp.UiScale = 1.25f;
        RAIDZozozudi page;
        gApp.UiScale = 1.0f;
        QCOMPARE(page.size(), QSize(1050, 553));
        QCOMPARE(page.BackButton()->size(), QSize(81, 31));
        QCOMPARE(page.ReconstructButton()->size(), QSize(212, 36));
        QCOMPARE(page.TitleLabel()->height(), 37);
        QCOMPARE(page.DescriptionLabel()->height(), 50);
        QCOMPARE(page.RaidList()->header()->sectionSize(RAIDZozozudi::ColumnMediaName), 187);
        QCOMPARE(page.RaidList()->iconSize(), QSize(32, 32));
    }

    // "Reconstruct RAID" shows the build dialog without blocking the page,
    // on the page's screen, one at a time; "Load Reconstructed RAID" shows
    // the stored results in a search dialog of its own, and nothing without
    // them.
    void dialogsOfThePage()
    {
        auto page = ShownPage();
        page->ReconstructButton()->click();
        RAIDBuildDialog *build = page->BuildDialog();
        QVERIFY(build && build->isVisible());
        QVERIFY(!build->isModal());
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QVERIFY(page->isEnabled());
        const QRect screen = QGuiApplication::screens().first()->geometry();
        // Centred on the screen, then 25 pixels up. On a 1920 x 1080 screen at 0,0 a dialog of 800
        // x 600 would be at x = 560 and y = 240 - 25 = 215.
        QCOMPARE(build->pos(), QPoint(screen.x() + (screen.width() - build->width()) / 2,
                                      screen.y() + (screen.height() - build->height()) / 2 - 25));
        page->ReconstructButton()->click();
        QCOMPARE(page->BuildDialog(), build);
        // QPointer turns null when the dialog is deleted. The next click has to destroy the hidden
        // dialog and make a new one, so the raw pointer must not be used after it.
        QPointer<RAIDBuildDialog> first(build);
        build->hide();
        page->ReconstructButton()->click();
        QVERIFY(first.isNull());
        QVERIFY(page->BuildDialog() && page->BuildDialog()->isVisible());
        page->BuildDialog()->hide();

        // Looks through the application's top-level windows, since the search dialog has no parent
        // and is not reached through the page.
        const auto processDialogs = [] {
            QList<RAIDProcessDialog *> found;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *d = qobject_cast<RAIDProcessDialog *>(w); d && d->isVisible())
                    found << d;
            return found;
        };
        page->OnLoadConstructedRAID();
        QVERIFY(processDialogs().isEmpty());
        gApp.RaidResultsReady = true;
        page->RefreshDiskList();
        page->LoadButton()->click();
        const QList<RAIDProcessDialog *> shown = processDialogs();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first()->Mode(), RaidSearchStoredResults);
        QCOMPARE(shown.first()->parent(), nullptr);
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QPointer<RAIDProcessDialog> process(shown.first());
        // No parent would delete the dialog, so closing has to. QTRY_VERIFY keeps the event loop
        // running, which a deferred deletion needs to take place.
        process->OnClose();
        QTRY_VERIFY(process.isNull());
    }

    // Back: reads go to the real devices, the list is rebuilt from them (the
    // members come back as plain disks), no virtual RAID entry and no choice
    // is left; refused while a scan or the search runs.
    void backRebuildsFromDevices()
    {
        BuildRaidEntries();
        RAIDZozozudi page;
        page.RefreshDiskList();
        gApp.SelectedDrive = EntryNamed(QStringLiteral("Raid-Vol 0"));
        // First the refusal: with the worker busy, the disk and its four volumes, five entries,
        // the mode and the choice must all survive.
        gApp.WorkerBusy = 1;
        page.OnBackPage();
        QCOMPARE(EntriesOfKinds(16, 17), 1 + m_source.size());
        QCOMPARE(gApp.VirtualRaidMode, quint8(1));
        QVERIFY(gApp.SelectedDrive);
        gApp.WorkerBusy = 0;

        // The modes are set to non-zero values first, so the zeros below can only come from Back.
        gApp.VmImageMode = 1;
        gApp.ImageFileMode = 1;
        gApp.BitLockerMode = 1;
        gApp.RaidResultsReady = true;
        page.OnBackPage();
        QCOMPARE(EntriesOfKinds(16, 19), 0);
        QCOMPARE(gApp.VirtualRaidMode, quint8(0));
        QCOMPARE(gApp.VmImageMode, quint8(0));
        QCOMPARE(gApp.ImageFileMode, quint8(0));
        QCOMPARE(gApp.BitLockerMode, quint8(0));
        QCOMPARE(gApp.SelectedDrive, nullptr);
        QCOMPARE(page.RaidList()->topLevelItemCount(), 0);
        // The stored results outlive Back.
        QVERIFY(gApp.RaidResultsReady);
        // Pairs the disks found with the members by position, which works because the fake numbers
        // them in the order of m_members. The count after the loop catches a missing disk.
        int disks = 0;
        for (const Drive *d = gApp.DriveList; d; d = d->Next)
            if (d->Kind == DriveKindFixedDisk) {
                QCOMPARE(d->Disk()->SectorCount, QFileInfo(m_members[disks]).size() / kSector);
                ++disks;
            }
        QCOMPARE(disks, m_members.size());
    }

    // A volume of a dynamic-disk RAID: the click switches the reader to its
    // stripe unit, members and start; a volume over other members leaves
    // the state alone.
    void dynamicDiskVolumeSwitch()
    {
        // The state is written by hand and no images are read: only the switch between volumes is
        // tested.
        gApp.RaidLevel = 5;
        gApp.RaidMemberCount = 3;
        gApp.RaidParityIndex = RaidLeftAsynchronous;
        gApp.LdmRaidMode = 1;
        // Member m gets disk firstDisk + m and start memberStart + m, so no two members look alike
        // and a mixed-up order would show.
        const auto volume = [](quint32 stripe, qint32 firstDisk, qint64 memberStart, int members) {
            LdmRaidVolume v;
            v.StripeSectors = stripe;
            for (int m = 0; m < members; ++m)
                v.Members.push_back({firstDisk + m, {}, memberStart + m});
            return v;
        };
        // The third volume has two members against the RAID's three, which makes it the one the
        // switch has to refuse.
        gApp.LdmRaidVolumes = {volume(128, 0, 2048, 3), volume(32, 4, 9000, 3), volume(64, 7, 100, 2)};
        gApp.RaidPartitions.clear();
        // VolumeIndex ties each partition to its dynamic volume. The starts are 1000, 2000 and
        // 3000, so the start found after a click tells which partition was used.
        for (qint32 j = 0; j < 3; ++j) {
            RaidPartitionRecord p;
            p.Start = 1000 * (j + 1);
            p.Size = 500;
            p.VolumeIndex = j;
            gApp.RaidPartitions.push_back(p);
        }
        RaidSearch::AddVirtualRaidDrives(false);
        auto page = ShownPage();
        page->RefreshDiskList();
        QTreeWidgetItem *parts = Header(*page, QStringLiteral("Partitions"));
        Click(*page, parts->child(1));
        QCOMPARE(gApp.SelectedDrive, EntryNamed(QStringLiteral("Raid-Vol 1")));
        QCOMPARE(gApp.CurrentLdmRaidVolume, 1);
        QCOMPARE(gApp.RaidStripeSectors, 32u);
        QCOMPARE(gApp.RaidStripeBytes, qint64(32 * 512));
        // Volume 1 begins on disk 4 at sector 9000, so its member 2 is disk 4 + 2 = 6 at 9000 + 2
        // = 9002.
        QCOMPARE(gApp.RaidMembers[2].Disk, 6);
        QCOMPARE(gApp.RaidMembers[2].Start, qint64(9002));
        QCOMPARE(gApp.CurrentLdmRaidVolumeStart, qint64(2000));
        // The layout of the current parity order, as the reader builds it.
        const std::vector<RaidLayoutEntry> chosen = gApp.RaidLayout;
        // The layout left by the click was copied above, because the global one is emptied and
        // built again for the comparison. The check for a non-empty layout keeps two empty ones
        // from passing as equal.
        gApp.RaidLayout.clear();
        BuildRaidLayout(RaidLeftAsynchronous);
        QCOMPARE(chosen.size(), gApp.RaidLayout.size());
        QVERIFY(!chosen.empty());

        // The row is still chosen, but volume index and stripe stay those of volume 1, as its
        // members don't fit.
        Click(*page, parts->child(2));
        QCOMPARE(gApp.SelectedDrive, EntryNamed(QStringLiteral("Raid-Vol 2")));
        QCOMPARE(gApp.CurrentLdmRaidVolume, 1);
        QCOMPARE(gApp.RaidStripeSectors, 32u);
        // Index 7 is beyond the three volumes. Below, a valid index is refused as well once the
        // dynamic-disk mode is off.
        QVERIFY(!SelectLdmRaidVolume(7, 0));
        gApp.LdmRaidMode = 0;
        QVERIFY(!SelectLdmRaidVolume(0, 0));
    }

    // Both pages in each theme, inside the themed main window.
    void themedPictures_data()
    {
        // The grey is the value of all three colour components of the title text on the volume
        // page.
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
        // The theme is set before the style sheets and the window are made, so that they are built
        // for it.
        gApp.Theme = quint8(theme);
        ScrollBarStyleSheet composer;
        BuildRaidEntries();
        auto *window = new MainWindow;
        window->move(40, 40);
        window->show();
        window->ShowHomeAtStart();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        window->ShowRAIDMainPage();
        // A page is already visible while it slides in. Waiting for position 0,0 keeps the picture
        // from being taken in the middle of the movement.
        QTRY_VERIFY(window->RAIDMainPage->isVisible() && window->RAIDMainPage->pos() == QPoint(0, 0));
        const QString tag = QTest::currentDataTag();
        KeepPicture(window->grab().toImage(), QStringLiteral("raid_home_page_") + tag);
        window->SlideToRAIDZozozudiPage();
        RAIDZozozudi *page = window->RAIDZozozudiPage;
        QTRY_VERIFY(page->isVisible() && page->pos() == QPoint(0, 0));
        QTRY_COMPARE(page->RaidList()->topLevelItemCount(), 2);
        QCOMPARE(page->RaidList()->alternatingRowColors(), theme != ThemeVibrant);
        QCOMPARE(page->TitleLabel()->palette().color(QPalette::WindowText), QColor(grey, grey, grey));
        QVERIFY(!page->RaidList()->topLevelItem(0)->icon(0).isNull());
        KeepPicture(window->grab().toImage(), QStringLiteral("raid_volume_page_") + tag);
        MainWindowEnvironment::Forget(window);
        // cleanup() does not reset this flag, so it is lowered here, or the next theme could start
        // with a transition still marked as running.
        gApp.PageTransitionBusy = false;
    }
};

// The test class is defined in this source file, so its moc output has to be included after it for
// the Q_OBJECT code to be compiled.
QTEST_MAIN(TstRaidPages)
#include "tst_raid_pages.moc"
