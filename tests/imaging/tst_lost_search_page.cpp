// The lost-partition search page inside the main window, with the real
// search thread: the seven flows' scan bar modes, pictures, row codes and
// names over hand-built drives and empty sources; the standard and the
// extensive pass over make_lost_partition_disk.sh's wiped disk, as an
// image file and as a read-only loop device, checked against the fixture's
// oracles (mmls, fsstat, dump.exfat); stopping with Yes and No; the page
// destroyed while the search waits for it; titles and sizes by language;
// and the page after a pass in the three themes.
#include "LostSearchFixture.h"

#include "disk/VirtualRaid.h"
#include "imaging/LostVolumeScanWdgt.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/ResultViews.h"
#include "ui/main/CustomScanWidget.h"

#include "ContextTranslator.h"
#include "TestPaths.h"
#include "tests/raid_vm/RaidSetBuild.h"

#include <QAction>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTreeWidgetItem>
#include <QtTest>

#include <atomic>

namespace {

// Every row of the tree: the disk rows, each followed by its children.
QStringList Rows(QTreeWidget *tree, int column)
{
    QStringList rows;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *disk = tree->topLevelItem(i);
        rows << disk->text(column);
        for (int j = 0; j < disk->childCount(); ++j)
            rows << disk->child(j)->text(column);
    }
    return rows;
}

QString Picture(QTreeWidgetItem *item)
{
    return item->data(LostColumnName, Qt::UserRole).toString();
}

QString Run(const QString &program, const QStringList &arguments, int *code = nullptr)
{
    QProcess p;
    p.start(program, arguments);
    p.closeWriteChannel();
    const bool done = p.waitForFinished(60000);
    if (code)
        *code = done && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

struct FoundRow
{
    qint64 start;
    QString fsName;
};

} // namespace

class TestLostSearchPage : public QObject, private LostSearchWindowFixture
{
    Q_OBJECT

    // What the standard search must find on wiped.img, from the oracles.
    static QList<FoundRow> ExpectedFinds(const QString &dir)
    {
        QList<FoundRow> rows;
        QFile list(dir + QStringLiteral("/expected.txt"));
        if (!list.open(QIODevice::ReadOnly))
            return rows;
        for (const QByteArray &line : list.readAll().split('\n')) {
            const QList<QByteArray> f = line.split(' ');
            if (f.size() == 5 && f[0] == "wiped.img")
                rows << FoundRow{f[1].toLongLong(), QString::fromUtf8(f[3])};
        }
        return rows;
    }

    // A disk of kind `kind` whose sectors the fake enumerator reads from
    // `node` (disk index 0).
    Drive *AddNodeDisk(quint8 kind, const QString &node, bool identity = true)
    {
        TestDisk d;
        d.kind = kind;
        d.identity = identity;
        d.sectors = QFileInfo(node).size() / 512;
        d.sizeText = QStringLiteral("1.00 GB");
        Drive *drive = AddDisk(d);
        drive->Disk()->DriveNumber = 0x80;
        m_fakeDisks.nodes[0] = node;
        return drive;
    }

    // The wiped disk of the fixture as the flow's source: the image file
    // (Recover From Image) or, with `loopDevice`, a read-only loop device
    // over it read as disk 0 (the lost-partition source page), detached
    // when the WipedSource goes. False when no loop device can be had here.
    struct WipedSource
    {
        Slide slide = &MainWindow::SlideToImageFileVolumeScanPage;
        int page = PageZozozudiFromImage;
        QString named = QStringLiteral("Selected Disk Image: wiped.img");
        QString loop;
        ~WipedSource()
        {
            if (!loop.isEmpty())
                Run(QStringLiteral("losetup"), {QStringLiteral("-d"), loop});
        }
    };
    bool SelectWiped(const QString &wiped, bool loopDevice, WipedSource *source)
    {
        if (!loopDevice) {
            gApp.SelectedDrive = AddImageDrive(DriveKindDiskImage, wiped);
            return true;
        }
        int rc = 0;
        const QString loop = Run(QStringLiteral("losetup"),
                                 {QStringLiteral("--show"), QStringLiteral("-f"), QStringLiteral("-r"), wiped}, &rc)
                                 .trimmed();
        if (rc != 0 || loop.isEmpty())
            return false;
        source->loop = loop;
        gApp.SelectedDrive = AddNodeDisk(DriveKindFixedDisk, loop);
        gApp.SelectedDrive->Disk()->SectorCount = QFileInfo(wiped).size() / 512;
        source->slide = &MainWindow::SlideToLostVolumeScanPage;
        source->page = PageLostVolumeSearch;
        source->named = QStringLiteral("Selected Disk: WDC WD10EZEX (WD-1234)");
        return true;
    }

    // Clicks "Click here" and waits for the extensive pass's message.
    void RunExtensive(MessageAnswerer &answers, int messages)
    {
        QVERIFY(ScanPage()->m_pExtensiveRow->isVisible());
        QTest::mouseClick(ScanPage()->m_pClickHereButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(answers.seen.size() >= messages && !gApp.ScanRunning, 120000);
    }

private slots:
    void initTestCase() { StartWindowFixture(); }
    void cleanupTestCase() { EndWindowFixture(); }
    void init()
    {
        ResetState();
        // Every volume of the fixtures is listed, however small.
        m_env->settings.Open(UserStoreLocation(gApp.Product))->SetValue(QStringLiteral("HideSmallDisk"), false);
    }
    void cleanup()
    {
        gApp.SelectedDrive = nullptr;
        gApp.VirtualRaidMode = 0;
        gApp.RaidLayout.clear();
        ReleaseRaidMembers();
        ResetState();
    }

    // A RAID 5 of three empty members of `sectors` sectors each, built and
    // assembled; its disk is read through the RAID reader.
    bool AssembleEmptyRaid5(qint64 sectors)
    {
        for (int m = 0; m < 3; ++m) {
            const QString member = m_work.filePath(QStringLiteral("member%1.img").arg(m));
            if (!ZeroImage(member, sectors))
                return false;
            m_fakeDisks.nodes.insert(m, member);
        }
        return BuildRaid5({sectors, sectors, sectors});
    }

    void flows_data();
    void flows();
    void raidSetNotAssembled();
    void fixtureDisk_data();
    void fixtureDisk();
    void stop_data();
    void stop();
    void destroyedWhileTheSearchWaits();
    void listRebuiltDuringTheSearch_data();
    void listRebuiltDuringTheSearch();
    void languageRows_data();
    void languageRows();
    void titleByState_data();
    void titleByState();
    void busyAnimation_data();
    void busyAnimation();
    void insideMainWindow_data();
    void insideMainWindow();
};

void TestLostSearchPage::flows_data()
{
    QTest::addColumn<Slide>("slide");
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("diskKind");
    QTest::addColumn<int>("theme");
    QTest::addColumn<bool>("identity");
    QTest::addColumn<int>("barMode");
    QTest::addColumn<QString>("selectedLabel");
    QTest::addColumn<QStringList>("diskColumns"); // name, type, kind, row code
    QTest::addColumn<QStringList>("volumeColumns"); // type, kind
    QTest::addColumn<QString>("diskPicture");
    QTest::addColumn<QString>("volumePicture");
    const QString v = QStringLiteral(":/images/Res/Rainbow/");
    const QStringList local{"Local Disk", "FIXED"};
    const QStringList virtualVolume{"Virtual Disk", "Partition"};
    const int vibrant = ThemeVibrant;
    QTest::newRow("lost-partition source page")
        << &MainWindow::SlideToLostVolumeScanPage << 10 << 0 << vibrant << true << 6 << "Selected Disk: "
        << QStringList{"WDC WD10EZEX (WD-1234)", "Local Disk", "FIXED", "1"} << local << v + "img_SearchDrive.png"
        << v + "img_LostVolume.png";
    // Named as its tile names it: the device's own name where no serial is.
    QTest::newRow("disk without identity, Dark")
        << &MainWindow::SlideToLostVolumeScanPage << 10 << 4 << int(ThemeDark) << false << 6 << "Selected Disk: "
        << QStringList{"Untitled Disk (source.img)", "Local Disk", "FIXED", "1"} << local
        << ":/images/Res/Dark/img_SearchDrive.png" << ":/images/Res/Dark/img_LostVolume.png";
    QTest::newRow("created image")
        << &MainWindow::SlideToCreatedImageVolumeScanPage << 12 << 9 << vibrant << true << 10
        << "Selected Disk Image: " << QStringList{"source.img", "Local Disk", "FIXED", "12"} << local
        << v + "img_DriveImageCreate.png" << v + "img_LostVolumeImaging.png";
    QTest::newRow("image file")
        << &MainWindow::SlideToImageFileVolumeScanPage << 6 << 6 << vibrant << true << 7 << "Selected Disk Image: "
        << QStringList{"source.img", "Local Disk", "FIXED", "5"} << local << v + "img_DriveRFI.png"
        << v + "img_LostVolumeROI.png";
    QTest::newRow("RAID volume, Light")
        << &MainWindow::SlideToRAIDVolumeScanPage << 16 << 16 << int(ThemeLight) << true << 19
        << "Selected RAID Disk: " << QStringList{"RAID 5", "RAID Disk", "--", "1"} << virtualVolume
        << ":/images/Res/Light/img_SearchDrive.png" << ":/images/Res/Light/img_LostVolume.png";
    QTest::newRow("RAID volume")
        << &MainWindow::SlideToRAIDVolumeScanPage << 16 << 16 << vibrant << true << 19 << "Selected RAID Disk: "
        << QStringList{"RAID 5", "RAID Disk", "--", "1"} << virtualVolume << ":/images/RAID/Rainbow/img_RAIDVolume.png"
        << ":/images/RAID/Rainbow/img_RAIDLostVolume.png";
    QTest::newRow("virtual drive")
        << &MainWindow::SlideToVirtualDriveVolumeScanPage << 14 << 0 << vibrant << true << 13
        << "Selected Virtual Disk: " << QStringList{"VirtualBox", "Virtual Disk", "--", "1"} << virtualVolume
        << v + "img_VMSearchDrive.png" << v + "img_VMLostVolume.png";
    QTest::newRow("forensic image")
        << &MainWindow::SlideToForensicImageVolumeScanPage << 22 << 6 << vibrant << true << 26
        << "Selected Disk Image: " << QStringList{"source.img", "Local Disk", "FIXED", "5"} << local
        << v + "img_ForensicVolume.png" << v + "img_ForensicLostVolume.png";
}

// Each flow over a source without volumes: the pass ends with the flow's
// scan bar mode, no disk row, a message that counts 0 and offers the
// extensive search; a find handed in then gets the flow's rows.
void TestLostSearchPage::flows()
{
    QFETCH(Slide, slide);
    QFETCH(int, source);
    QFETCH(int, diskKind);
    QFETCH(int, theme);
    QFETCH(bool, identity);
    QFETCH(int, barMode);
    QFETCH(QString, selectedLabel);
    QFETCH(QStringList, diskColumns);
    QFETCH(QStringList, volumeColumns);
    QFETCH(QString, diskPicture);
    QFETCH(QString, volumePicture);
    gApp.Theme = quint8(theme);
    const QString empty = m_work.filePath(QStringLiteral("source.img"));
    QVERIFY(ZeroImage(empty, 8192));
    Drive *disk = nullptr;
    if (diskKind == DriveKindDiskImage || diskKind == DriveKindRemovableDiskImage) {
        disk = AddImageDrive(quint8(diskKind), empty);
    } else if (diskKind == DriveKindVirtualRaidDisk) {
        // The rebuilt RAID disk carries a volume record, and the search
        // reads it through the RAID reader like any disk.
        QVERIFY(AssembleEmptyRaid5(4096));
        disk = NewDrive(DriveKindVirtualRaidDisk);
        disk->Id = 400;
        disk->Volume()->SectorCount = 2 * 4096;
        disk->Volume()->SetSizeText(QStringLiteral("1.00 GB"));
        AppendTestDrive(disk);
        gApp.RaidLevel = 5;
    } else {
        disk = AddNodeDisk(quint8(diskKind), empty, identity);
        if (source == PageVirtualMachineDrive) {
            disk->Disk()->VirtualDiskMark = 11;
            gApp.VmImageMode = 1;
            gApp.VmImageType = 2;
        }
    }
    gApp.SelectedDrive = disk;
    MainWindow *window = Window();
    window->ApplyTheme();
    LostVolumeScanWdgt *page = ScanPage();

    MessageAnswerer answers;
    RunFlow(slide, source, answers);
    QCOMPARE(answers.Titles(), QStringList{"Search Complete"});
    QVERIFY2(answers.seen.first().text.contains("Total Lost/Deleted Partitions Found: 0"),
             qPrintable(answers.seen.first().text));
    QVERIFY(answers.seen.first().text.contains("run 'Extensive Partition Search'"));
    QCOMPARE(page->PageState(), int(LostStateCompleted));
    QCOMPARE(page->GetSourcePageId(), source);
    QCOMPARE(page->m_pTree->topLevelItemCount(), 0);
    QVERIFY(page->m_pExtensiveRow->isVisible());
    QCOMPARE(page->m_pTitleLabel->text(), QString("Select Partition"));
    QCOMPARE(window->ScanBar->GetMode(), barMode);
    QVERIFY(!window->ScanBar->StopButtonOnOther->isVisible());
    QVERIFY(window->AboutAction->isEnabled());
    QCOMPARE(page->m_pSelectedDiskLabel->text(), selectedLabel);
    QCOMPARE(page->DiskDisplayName(), diskColumns.first());

    const bool image = diskKind == DriveKindDiskImage || diskKind == DriveKindRemovableDiskImage;
    Drive *found = AddFoundVolume(image ? DriveKindImageFoundPartition : DriveKindFoundPartition, 411648,
                                  QStringLiteral("NTFS"));
    gApp.LostPartitionCount = 1;
    page->OnAddSearchDrive(found, QStringLiteral("Std Vol 1"), 1, 0);
    QCOMPARE(page->m_pCountLabel->text(), QString("Lost Partitions Found: 1"));
    QCOMPARE(page->m_pTree->topLevelItemCount(), 1);
    QTreeWidgetItem *diskRow = page->m_pTree->topLevelItem(0);
    QCOMPARE((QStringList{diskRow->text(LostColumnName), diskRow->text(LostColumnType), diskRow->text(LostColumnKind),
                          diskRow->text(LostColumnRowCode)}),
             diskColumns);
    QCOMPARE(diskRow->text(LostColumnId), QString::number(disk->Id));
    QCOMPARE(diskRow->text(LostColumnSize), QString("1.00 GB"));
    QVERIFY(diskRow->isExpanded());
    QCOMPARE(Picture(diskRow), diskPicture);
    QVERIFY2(QFile::exists(diskPicture), qPrintable(diskPicture));
    QCOMPARE(diskRow->childCount(), 1);
    QTreeWidgetItem *volumeRow = diskRow->child(0);
    QCOMPARE((QStringList{volumeRow->text(LostColumnType), volumeRow->text(LostColumnKind)}), volumeColumns);
    QCOMPARE(volumeRow->text(LostColumnName), QString("Std Vol 1"));
    QCOMPARE(volumeRow->text(LostColumnId), QString::number(found->Id));
    QCOMPARE(volumeRow->text(LostColumnFileSystem), QString("NTFS"));
    QCOMPARE(volumeRow->text(LostColumnSize), QString("200.00 MB"));
    QCOMPARE(volumeRow->text(LostColumnRowCode), QString("3"));
    QCOMPARE(volumeRow->text(LostColumnStartSector), QString("411648"));
    QCOMPARE(Picture(volumeRow), volumePicture);
    QVERIFY2(QFile::exists(volumePicture), qPrintable(volumePicture));
    // Marked as listed; the bits above it cleared, those below kept.
    QCOMPARE(int(found->Flags), 0x11);
}

// A RAID disk whose set is no longer assembled is not read: the search
// says why it could not run and the page ends aborted.
void TestLostSearchPage::raidSetNotAssembled()
{
    Drive *disk = NewDrive(DriveKindVirtualRaidDisk);
    disk->Id = 400;
    disk->Volume()->SectorCount = 8192;
    AppendTestDrive(disk);
    gApp.RaidLevel = 5;
    gApp.SelectedDrive = disk;
    LostVolumeScanWdgt *page = ScanPage();

    MessageAnswerer answers;
    RunFlow(&MainWindow::SlideToRAIDVolumeScanPage, PageRAIDZozozudi, answers);
    QCOMPARE(answers.Titles(), QStringList{"Search Failed"});
    QVERIFY2(answers.seen.first().text.contains("The RAID set is not assembled."),
             qPrintable(answers.seen.first().text));
    QCOMPARE(page->PageState(), int(LostStateAborted));
    QCOMPARE(page->m_pTree->topLevelItemCount(), 0);
}

void TestLostSearchPage::fixtureDisk_data()
{
    QTest::addColumn<bool>("loopDevice");
    QTest::newRow("image file (Recover From Image)") << false;
    QTest::newRow("disk (read-only loop device)") << true;
}

// The standard pass finds what the oracles list, the extensive pass adds
// the ext4 volume under the same disk row and the count goes on.
void TestLostSearchPage::fixtureDisk()
{
    QFETCH(bool, loopDevice);
    int code = 0;
    const QString dir = FixtureDir(&code);
    if (code == 77)
        QSKIP(qPrintable(m_fixtureLog));
    QVERIFY2(code == 0, qPrintable(m_fixtureLog));
    const QString wiped = dir + QStringLiteral("/wiped.img");
    const QDateTime before = QFileInfo(wiped).lastModified();
    WipedSource source;
    if (!SelectWiped(wiped, loopDevice, &source))
        QSKIP("no loop device here (root needed)");
    const QString sourceLine = source.named;
    LostVolumeScanWdgt *page = ScanPage();
    QStringList countAtStart;
    QMetaObject::Connection look = connect(&page->m_searchThread, &ThreadForSearchVolume::InitSearchLostVolume, this,
                                           [&] { countAtStart << page->m_pCountLabel->text(); }, Qt::DirectConnection);
    auto forget = qScopeGuard([&] { disconnect(look); });

    MessageAnswerer answers;
    RunFlow(source.slide, source.page, answers);
    const QList<FoundRow> expected = ExpectedFinds(dir);
    QCOMPARE(expected.size(), 3);
    QCOMPARE(page->m_pTree->topLevelItemCount(), 1);
    QStringList starts{"--"};
    QStringList systems{"--"};
    for (const FoundRow &row : expected) {
        starts << QString::number(row.start);
        systems << row.fsName;
    }
    QCOMPARE(Rows(page->m_pTree, LostColumnStartSector), starts);
    QCOMPARE(Rows(page->m_pTree, LostColumnFileSystem), systems);
    QCOMPARE(Rows(page->m_pTree, LostColumnRowCode), (QStringList{loopDevice ? "1" : "5", "3", "3", "3"}));
    QCOMPARE(answers.seen.first().text,
             QString("Process to search lost partitions completed.\n%1\nTotal Lost/Deleted Partitions Found: 3\nIf the "
                     "desired partition is not visible, run 'Extensive Partition Search'.")
                 .arg(sourceLine));

    RunExtensive(answers, 2);
    QCOMPARE(answers.Titles(), (QStringList{"Search Complete", "Search Complete"}));
    QCOMPARE(countAtStart, (QStringList{"Lost Partitions Found: ", "Lost Partitions Found: 3"}));
    QCOMPARE(page->m_pTree->topLevelItemCount(), 1);
    // ext4 where mmls of the intact disk puts it.
    QCOMPARE(Rows(page->m_pTree, LostColumnStartSector), starts << QStringLiteral("821248"));
    QCOMPARE(page->m_pTree->topLevelItem(0)->child(3)->text(LostColumnFileSystem), QString("ext4"));
    QCOMPARE(answers.seen.last().text,
             QString("Process to search lost partitions completed.\n\n%1\nTotal Lost/Deleted Partitions Found: 4")
                 .arg(sourceLine));
    QVERIFY(!page->m_pExtensiveRow->isVisible());
    QCOMPARE(page->SearchMode(), 1);
    QCOMPARE(QFileInfo(wiped).lastModified(), before);
}

void TestLostSearchPage::stop_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("loopDevice");
    QTest::newRow("Yes, image") << "YesButton" << false;
    QTest::newRow("No, image") << "NoButton" << false;
    QTest::newRow("Yes, disk") << "YesButton" << true;
}

// The scan bar's Stop after the first find: Yes ends the pass with what it
// found, No lets it run on.
void TestLostSearchPage::stop()
{
    QFETCH(QString, answer);
    QFETCH(bool, loopDevice);
    int code = 0;
    const QString dir = FixtureDir(&code);
    if (code == 77)
        QSKIP(qPrintable(m_fixtureLog));
    QVERIFY2(code == 0, qPrintable(m_fixtureLog));
    const QString wiped = dir + QStringLiteral("/wiped.img");
    WipedSource source;
    if (!SelectWiped(wiped, loopDevice, &source))
        QSKIP("no loop device here (root needed)");
    MainWindow *window = Window();
    LostVolumeScanWdgt *page = ScanPage();
    int finds = 0;
    QMetaObject::Connection stopper = connect(&page->m_searchThread, &ThreadForSearchVolume::AddSearchDrive, this,
                                              [&] {
                                                  if (++finds == 1)
                                                      window->ScanBar->StopButtonOnOther->click();
                                              },
                                              Qt::DirectConnection);
    auto forget = qScopeGuard([&] { disconnect(stopper); });
    MessageAnswerer answers({answer});
    RunFlow(source.slide, source.page, answers, 2);
    QCOMPARE(answers.seen.first().title, QString("Abort Scan"));
    QCOMPARE(answers.seen.first().text, QString("Scanning process cannot be resumed from the current stage.\n\nDo you "
                                                "wish to abort the scanning process?"));
    const bool yes = answer == QLatin1String("YesButton");
    QCOMPARE(answers.seen.at(1).title, QString(yes ? "Search Aborted" : "Search Complete"));
    QVERIFY2(answers.seen.at(1).text.contains(source.named), qPrintable(answers.seen.at(1).text));
    QVERIFY(answers.seen.at(1).text.contains(
        QStringLiteral("Total Lost/Deleted Partitions Found: %1").arg(yes ? 1 : 3)));
    QCOMPARE(page->PageState(), int(yes ? LostStateAborted : LostStateCompleted));
    QCOMPARE(page->m_pTree->topLevelItem(0)->childCount(), yes ? 1 : 3);
    QCOMPARE(gApp.ScanStopRequested.load(), quint8(0));
}

// The search waits for the page's pass start (the GUI thread runs no
// events meanwhile); the page goes: the search is released, not awaited.
void TestLostSearchPage::destroyedWhileTheSearchWaits()
{
    const QString empty = m_work.filePath(QStringLiteral("big.img"));
    QVERIFY(ZeroImage(empty, 2097152));
    gApp.SelectedDrive = AddImageDrive(DriveKindDiskImage, empty);
    auto *page = new LostVolumeScanWdgt;
    page->show();
    page->StartSearch();
    QTRY_VERIFY(gApp.ScanRunning);
    QThread::msleep(200);
    delete page;
    QCOMPARE(gApp.ScanRunning.load(), quint8(0));

    // Hidden during a pass, a page goes on and ends it.
    page = new LostVolumeScanWdgt;
    page->show();
    MessageAnswerer answers;
    page->StartSearch();
    page->hide();
    QTRY_VERIFY_WITH_TIMEOUT(answers.seen.size() == 1 && !gApp.ScanRunning, 60000);
    QCOMPARE(page->PageState(), int(LostStateCompleted));
    delete page;
}

// A rebuild of the drive list during a pass frees what the pass had found
// (and may move its disk): the pass ends and says why, instead of going on
// over a list that no longer holds its finds.
void TestLostSearchPage::listRebuiltDuringTheSearch_data()
{
    QTest::addColumn<bool>("afterFind");
    QTest::newRow("as the pass starts") << false;
    QTest::newRow("after the first find") << true;
}

void TestLostSearchPage::listRebuiltDuringTheSearch()
{
    QFETCH(bool, afterFind);
    QString image = m_work.filePath(QStringLiteral("big.img"));
    if (afterFind) {
        int code = 0;
        const QString dir = FixtureDir(&code);
        if (code == 77)
            QSKIP(qPrintable(m_fixtureLog));
        QVERIFY2(code == 0, qPrintable(m_fixtureLog));
        image = dir + QStringLiteral("/wiped.img");
    } else {
        QVERIFY(ZeroImage(image, 2097152));
    }
    gApp.SelectedDrive = AddImageDrive(DriveKindDiskImage, image);
    LostVolumeScanWdgt *page = ScanPage();
    // What a rebuild does to the list's build number as it frees the list:
    // as the pass starts, while it waits for the page; after the first
    // find, once the page has taken it (a find is handed over with the
    // build lock held), from the search's thread as from a refresh's.
    const auto rebuild = [] {
        QMutexLocker build(&DriveListBuildLock());
        NoteDriveListChanged();
    };
    std::atomic<int> finds{0};
    bool rebuilt = false;
    QMetaObject::Connection hook =
        afterFind ? connect(&page->m_searchThread, &ThreadForSearchVolume::AddSearchDrive, this, [&] { ++finds; },
                            Qt::DirectConnection)
                  : connect(&page->m_searchThread, &ThreadForSearchVolume::InitSearchLostVolume, this, rebuild,
                            Qt::DirectConnection);
    QMetaObject::Connection reading;
    if (afterFind)
        reading = connect(
            &page->m_searchThread, &ThreadForSearchVolume::ProcessInfo, this,
            [&] {
                if (finds == 1 && !rebuilt) {
                    rebuilt = true;
                    rebuild();
                }
            },
            Qt::DirectConnection);
    auto forget = qScopeGuard([&] {
        disconnect(hook);
        disconnect(reading);
    });
    MessageAnswerer answers;
    RunFlow(&MainWindow::SlideToImageFileVolumeScanPage, PageZozozudiFromImage, answers);
    QCOMPARE(answers.Titles(), QStringList{"Search Failed"});
    QVERIFY2(answers.seen.first().text.contains(
                 "The list of drives changed during the search (a device was attached or removed)"),
             qPrintable(answers.seen.first().text));
    QCOMPARE(page->PageState(), int(LostStateAborted));
    QCOMPARE(finds.load(), afterFind ? 1 : 0);
}

void TestLostSearchPage::languageRows_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("back");
    QTest::addColumn<QSize>("backSize");
    QTest::addColumn<QSize>("deepScan");
    QTest::addColumn<QSize>("clickHere");
    QTest::newRow("English") << int(LanguageEN) << "  Back" << QSize(65, 25) << QSize(120, 19) << QSize(70, 32);
    QTest::newRow("German") << int(LanguageDE) << "    Back" << QSize(65, 25) << QSize(160, 19) << QSize(80, 32);
    // French keeps two blanks here, unlike the source page.
    QTest::newRow("French") << int(LanguageFR) << "  Back" << QSize(65, 25) << QSize(220, 19) << QSize(70, 32);
    QTest::newRow("Spanish") << int(LanguageES) << "  Back" << QSize(65, 25) << QSize(210, 19) << QSize(100, 32);
    QTest::newRow("Japanese") << int(LanguageJA) << "  Back" << QSize(65, 25) << QSize(120, 19) << QSize(90, 32);
    QTest::newRow("Italian") << int(LanguageIT) << "     Back" << QSize(68, 25) << QSize() << QSize(70, 32);
}

void TestLostSearchPage::languageRows()
{
    QFETCH(int, language);
    QFETCH(QString, back);
    QFETCH(QSize, backSize);
    QFETCH(QSize, deepScan);
    QFETCH(QSize, clickHere);
    if (language != LanguageEN)
        gApp.LanguageFlags[size_t(LanguageFlagIndex(language))] = 1;
    QCOMPARE(ActiveLanguage(), language);
    gApp.UiScale = 1.5f;
    LostVolumeScanWdgt page;
    QEvent change(QEvent::LanguageChange);
    QApplication::sendEvent(&page, &change);
    QCOMPARE(page.m_pBackButton->text(), back);
    QCOMPARE(page.m_pBackButton->size(), QSize(int(backSize.width() * 1.5f), int(backSize.height() * 1.5f)));
    if (deepScan.isValid())
        QCOMPARE(page.m_pDeepScanLabel->size(), QSize(int(deepScan.width() * 1.5f), int(deepScan.height() * 1.5f)));
    else
        QCOMPARE(page.m_pDeepScanLabel->height(), 28);
    QCOMPARE(page.m_pClickHereButton->size(), QSize(int(clickHere.width() * 1.5f), int(clickHere.height() * 1.5f)));
    QCOMPARE(page.m_pClickHereButton->font().pointSize(), language == LanguageES ? 9 : 10);
    QVERIFY(page.m_pClickHereButton->font().underline());
}

void TestLostSearchPage::titleByState_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("title");
    QTest::newRow("new") << int(LostStateNew) << "LostVolumeScanWdgt|Searching Partitions";
    QTest::newRow("searching") << int(LostStateSearching) << "Searching Partitions";
    QTest::newRow("aborted") << int(LostStateAborted) << "LostVolumeScanWdgt|Select Partition";
    QTest::newRow("completed") << int(LostStateCompleted) << "LostVolumeScanWdgt|Select Partition";
}

// A language change turns the title by page state; the count label loses
// its number.
void TestLostSearchPage::titleByState()
{
    QFETCH(int, state);
    QFETCH(QString, title);
    LostVolumeScanWdgt page;
    page.show();
    {
        MessageAnswerer answers;
        if (state != LostStateNew)
            page.OnInitSearchLostVolume(0);
        if (state == LostStateAborted)
            page.ShowLostVolumeFoundAborted();
        else if (state == LostStateCompleted)
            page.ShowLostVolumeFoundCompleted(0);
        QTRY_COMPARE(answers.seen.size(), state == LostStateAborted || state == LostStateCompleted ? 1 : 0);
    }
    QCOMPARE(page.PageState(), state);
    page.m_pCountLabel->setText(QStringLiteral("Lost Partitions Found: 2"));
    ContextTranslator translator;
    QCoreApplication::installTranslator(&translator);
    auto remove = qScopeGuard([&] { QCoreApplication::removeTranslator(&translator); });
    QTRY_COMPARE(page.m_pHintLabel->text(), QString("LostVolumeScanWdgt|Select partition to scan and recover files."));
    QCOMPARE(page.m_pTitleLabel->text(), title);
    QCOMPARE(page.m_pCountLabel->text(), QString("LostVolumeScanWdgt|Lost Partitions Found: "));
    QCOMPARE(page.m_pTree->headerItem()->text(LostColumnName), QString(14, ' ') + "LostVolumeScanWdgt|Disk");
    QCOMPARE(page.m_pTree->headerItem()->text(LostColumnId), QString("ID"));
    QCOMPARE(page.m_pTree->headerItem()->text(LostColumnRowCode), QString("DiskType"));
}

// The three themes.
void TestLostSearchPage::busyAnimation_data()
{
    QTest::addColumn<int>("theme");
    QTest::newRow("Light") << int(ThemeLight);
    QTest::newRow("Dark") << int(ThemeDark);
    QTest::newRow("Vibrant") << int(ThemeVibrant);
}

// The busy picture runs through frames 1 to 13 of the theme and starts
// again at 1; without frames a tick shows nothing.
void TestLostSearchPage::busyAnimation()
{
    QFETCH(int, theme);
    gApp.Theme = quint8(theme);
    LostVolumeScanWdgt page;
    page.OnSetImageAtIndex();
    QVERIFY(!page.m_pBusyLabel->property("busyFrame").isValid());
    page.OnImageRotateStart();
    QList<int> shown;
    for (int tick = 0; tick < 15; ++tick) {
        page.OnSetImageAtIndex();
        QVERIFY(!page.m_pBusyLabel->pixmap(Qt::ReturnByValue).isNull());
        shown << page.m_pBusyLabel->property("busyFrame").toInt();
    }
    QCOMPARE(shown, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 1, 2}));
    page.OnImageRotateFinish();
    page.m_pBusyLabel->setProperty("busyFrame", QVariant());
    page.OnSetImageAtIndex();
    QVERIFY(!page.m_pBusyLabel->property("busyFrame").isValid());
}

void TestLostSearchPage::insideMainWindow_data()
{
    busyAnimation_data();
}

// After a pass: the page in the window with its disk and two finds.
void TestLostSearchPage::insideMainWindow()
{
    QFETCH(int, theme);
    gApp.Theme = quint8(theme);
    const QString empty = m_work.filePath(QStringLiteral("shown.img"));
    QVERIFY(ZeroImage(empty, 8192));
    gApp.SelectedDrive = AddNodeDisk(DriveKindFixedDisk, empty);
    MainWindow *window = Window();
    window->ApplyTheme();
    MessageAnswerer answers;
    RunFlow(&MainWindow::SlideToLostVolumeScanPage, PageLostVolumeSearch, answers);
    LostVolumeScanWdgt *page = ScanPage();
    gApp.LostPartitionCount = 0;
    for (const auto &find : {qMakePair(qint64(2048), QStringLiteral("FAT32")), qMakePair(qint64(411648), QStringLiteral("NTFS"))}) {
        Drive *found = AddFoundVolume(DriveKindFoundPartition, find.first, find.second);
        ++gApp.LostPartitionCount;
        page->OnAddSearchDrive(found, QStringLiteral("Std Vol %1").arg(gApp.LostPartitionCount), 1, 0);
    }
    // The rows were handed in after the pass: its end once more.
    page->OnFinishSearchLostVolume(0);
    QTRY_COMPARE(page->pos(), QPoint(0, 0));
    QVERIFY(page->isVisible());
    QVERIFY(!page->findChild<QLabel *>(QStringLiteral("NotAvailableNotice")));
    for (QLabel *label : {page->m_pTitleLabel, page->m_pHintLabel}) {
        const int width = label->fontMetrics().horizontalAdvance(label->text());
        const QRect words(label->mapTo(window, QPoint(0, 0)), QSize(width, label->height()));
        QVERIFY2(LightnessSpread(window, words) > 90, qPrintable(label->text()));
    }
    KeepPicture(window->grab().toImage(), QStringLiteral("lost_search_theme%1").arg(theme));
}

QTEST_MAIN(TestLostSearchPage)
#include "tst_lost_search_page.moc"
