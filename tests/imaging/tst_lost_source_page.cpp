// The lost-partition source page over hand-built drive lists: which drives
// get tiles, one disk chosen with its check picture, a second click
// unchoosing it, clicks while a job or a refresh runs, a pick after the
// drive list was rebuilt elsewhere, the photo product's
// tiles without choice or hover, Search without a disk, the refresh dialog
// only on the visible page, the back text by language, and the page inside
// the main window: its Back, the scan bar's Search reaching the page, and
// a device change while the page slides out for the search or Recover From
// slides out to it.
#include "LostSearchFixture.h"

#include "disk/DriveListThread.h"
#include "imaging/LostVolumeScanWdgt.h"
#include "imaging/LostVolumeSearchWdgt.h"
#include "ui/kit/DriveTiles.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/KitLabels.h"
#include "ui/kit/ProgressDlg.h"
#include "ui/kit/ResultViews.h"
#include "ui/main/CustomScanWidget.h"
#include "ui/setup/DriveTileBuilder.h"
#include "ui/setup/RecoverFromWdgt.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// The disk tile whose name starts with the model; null when none.
KitTileButton *TileOfModel(CustomListWidget *list, const QString &model)
{
    for (KitTileButton *tile : ListTiles(list))
        if (auto *disk = qobject_cast<CustomHardDriveButton *>(tile))
            if (disk->m_pNameLabel->FullText().startsWith(model))
                return tile;
    return nullptr;
}

// A disk of the model with the id the builder gives its place in the list.
Drive *DiskOfModel(const QString &model, quint16 place)
{
    TestDisk d;
    d.id = quint16(128 + place);
    d.model = model;
    return AddDisk(d);
}

QStringList CheckedIds(CustomListWidget *list)
{
    QStringList ids;
    for (KitTileButton *tile : ListTiles(list))
        if (tile->isChecked())
            ids << QString::number(TileId(tile));
    return ids;
}

} // namespace

class TestLostSourcePage : public QObject, private LostSearchFixture
{
    Q_OBJECT

    std::unique_ptr<LostVolumeSearchWdgt> Page()
    {
        auto page = std::make_unique<LostVolumeSearchWdgt>();
        page->resize(1050, 553);
        page->show();
        page->RefreshDriveList();
        return page;
    }

private slots:
    void initTestCase() { StartFixture(); }
    void cleanupTestCase() { EndFixture(); }
    void cleanup() { ResetState(); }

    void tiles_data();
    void tiles();
    void oneDiskChosen();
    void clicksWhileBusy_data();
    void clicksWhileBusy();
    void pickAfterRebuild_data();
    void pickAfterRebuild();
    void photoProduct();
    void refreshOnlyWhileVisible();
    void backText_data();
    void backText();
    void insideMainWindow();
    void deviceChangeWhileLeaving();
    void deviceChangeWhileRecoverFromLeaves();
};

void TestLostSourcePage::tiles_data()
{
    QTest::addColumn<QList<int>>("diskKinds");
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<int>("height");
    QTest::newRow("no disk") << QList<int>{} << QStringList{} << 70;
    QTest::newRow("fixed and removable") << QList<int>{0, 4} << QStringList{"128", "129"} << 70;
    // Images, RAID disks and found volumes are no source here.
    QTest::newRow("image, RAID and found partition left out")
        << QList<int>{0, 6, 16, 2} << QStringList{"128"} << 70;
    QTest::newRow("three disks") << QList<int>{0, 0, 4} << QStringList{"128", "129", "130"} << 134;
}

void TestLostSourcePage::tiles()
{
    QFETCH(QList<int>, diskKinds);
    QFETCH(QStringList, ids);
    QFETCH(int, height);
    AddVolume(TestVolume());
    quint16 id = 128;
    for (int kind : diskKinds) {
        if (kind == DriveKindFoundPartition) {
            AddFoundVolume(quint8(kind), 2048, QStringLiteral("NTFS"));
            continue;
        }
        if (kind == DriveKindVirtualRaidDisk) {
            Drive *raid = NewDrive(quint8(kind));
            raid->Id = id++;
            AppendTestDrive(raid);
            continue;
        }
        TestDisk d;
        d.kind = quint8(kind);
        d.id = id++;
        AddDisk(d);
    }
    auto page = Page();
    QStringList shown;
    for (KitTileButton *tile : ListTiles(page->m_pDiskList))
        shown << QString::number(TileId(tile));
    QCOMPARE(shown, ids);
    QCOMPARE(page->m_DriveInfoActions.size(), ids.size());
    QCOMPARE(page->m_pDiskList->maximumHeight(), height);
    QCOMPARE(page->m_pDiskList->width(), 762);
    QCOMPARE(page->objectName(), QString("SearchLostVolumeWidget"));
    QCOMPARE(page->m_pHeadingLabel->text(), QString("Select Disk"));
    QCOMPARE(page->m_pSubHeadingLabel->text(), QString("Physical Disks"));
}

void TestLostSourcePage::oneDiskChosen()
{
    TestDisk first;
    Drive *disk = AddDisk(first);
    TestDisk second;
    second.id = 129;
    second.kind = DriveKindRemovableDisk;
    Drive *stick = AddDisk(second);
    auto page = Page();
    KitTileButton *firstTile = ListTileWithId(page->m_pDiskList, 128);
    KitTileButton *secondTile = ListTileWithId(page->m_pDiskList, 129);
    gApp.ImageFileMode = 1;
    gApp.OpticalSourceSelected = 1;

    QTest::mouseClick(firstTile, Qt::LeftButton);
    QCOMPARE(gApp.SelectedDrive, disk);
    QCOMPARE(gApp.OpticalSourceSelected, 0u);
    QCOMPARE(ShownPicture(firstTile->m_pCheckButton), QString(":/images/Res/Dark/img_Select.png"));
    QTest::mouseClick(secondTile, Qt::LeftButton);
    QCOMPARE(gApp.SelectedDrive, stick);
    QCOMPARE(CheckedIds(page->m_pDiskList), QStringList{"129"});
    QCOMPARE(ShownPicture(firstTile->m_pCheckButton), QString(":/images/Res/Dark/img_Unselect.png"));
    // The scan bar's Search check; reads go to the device.
    QVERIFY(page->IsSourceSelected());
    QCOMPARE(gApp.ImageFileMode, quint8(0));

    // The chosen tile again unchooses it, and Search says so.
    QTest::mouseClick(secondTile, Qt::LeftButton);
    QVERIFY(!gApp.SelectedDrive);
    QVERIFY(CheckedIds(page->m_pDiskList).isEmpty());
    MessageAnswerer answers;
    QVERIFY(!page->IsSourceSelected());
    QCOMPARE(answers.seen.size(), 1);
    QCOMPARE(answers.seen.first().text.trimmed(), QString("Choose a source to search for volumes."));

    // Coming back from the search page: nothing chosen, every tile plain.
    QTest::mouseClick(firstTile, Qt::LeftButton);
    page->ClearDriveSelection();
    QVERIFY(!gApp.SelectedDrive);
    QVERIFY(CheckedIds(page->m_pDiskList).isEmpty());
    QCOMPARE(ShownPicture(firstTile->m_pCheckButton), QString(":/images/Res/Dark/img_Unselect.png"));
}

void TestLostSourcePage::clicksWhileBusy_data()
{
    QTest::addColumn<bool>("refresh");
    QTest::newRow("a job runs") << false;
    QTest::newRow("the drive list is rebuilt") << true;
}

void TestLostSourcePage::clicksWhileBusy()
{
    QFETCH(bool, refresh);
    AddDisk(TestDisk());
    auto page = Page();
    if (refresh)
        emit page->m_driveListThread.OnRefreshing();
    else
        gApp.ScanRunning = 1;
    KitTileButton *tile = ListTileWithId(page->m_pDiskList, 128);
    QTest::mouseClick(tile, Qt::LeftButton);
    QVERIFY(!gApp.SelectedDrive);
    QVERIFY(!tile->isChecked());
    if (refresh) {
        QTRY_VERIFY(page->m_pRefreshDlg && page->m_pRefreshDlg->isVisible());
        emit page->m_driveListThread.OnLoading();
        QVERIFY(!page->m_pRefreshDlg->isVisible());
        QCOMPARE(page->m_pDiskList->count(), 1);
    }
}

void TestLostSourcePage::pickAfterRebuild_data()
{
    QTest::addColumn<bool>("noticeHeard");
    // The rebuild's notice reaches the page before the pick: the tiles are
    // made again from the new list.
    QTest::newRow("tiles made again") << true;
    // A pick on the tiles of the old list (the notice still on its way):
    // refused with a sentence, never turned into the disk that now has the
    // tile's id.
    QTest::newRow("pick on old tiles") << false;
}

void TestLostSourcePage::pickAfterRebuild()
{
    QFETCH(bool, noticeHeard);
    DiskOfModel(QStringLiteral("ALPHA"), 0);
    DiskOfModel(QStringLiteral("BETA"), 1);
    auto page = Page();
    MessageAnswerer answers;
    QVERIFY(TileOfModel(page->m_pDiskList, QStringLiteral("BETA")));

    // A device left and the list was rebuilt: every disk after it moved one
    // place (and id) up, a new one came last.
    ClearTestDrives();
    Drive *beta = DiskOfModel(QStringLiteral("BETA"), 0);
    Drive *gamma = DiskOfModel(QStringLiteral("GAMMA"), 1);
    if (noticeHeard) {
        emit DriveListRebuilds().Rebuilt();
        QTRY_VERIFY(!TileOfModel(page->m_pDiskList, QStringLiteral("ALPHA")));
    } else {
        QTest::mouseClick(TileOfModel(page->m_pDiskList, QStringLiteral("BETA")), Qt::LeftButton);
        QVERIFY(gApp.SelectedDrive != gamma);
        QVERIFY(!gApp.SelectedDrive);
        QTRY_COMPARE(answers.seen.size(), 1);
        QCOMPARE(answers.seen[0].text.trimmed(),
                 QString("The list of drives has changed. Choose the disk to search again."));
        QTRY_VERIFY(!TileOfModel(page->m_pDiskList, QStringLiteral("ALPHA")));
        QVERIFY(!page->IsSourceSelected());
        QTRY_COMPARE(answers.seen.size(), 2);
        answers.seen.clear();
    }

    KitTileButton *tile = TileOfModel(page->m_pDiskList, QStringLiteral("BETA"));
    QVERIFY(tile);
    QTest::mouseClick(tile, Qt::LeftButton);
    QCOMPARE(gApp.SelectedDrive, beta);
    QVERIFY(page->IsSourceSelected());
    QCOMPARE(gApp.SelectedDrive, beta);
    QTest::qWait(50);
    QVERIFY(answers.seen.isEmpty());
}

void TestLostSourcePage::photoProduct()
{
    gApp.Product = ProductPhotoRecovery;
    AddDisk(TestDisk());
    auto page = Page();
    QCOMPARE(page->m_pDiskList->count(), 1);
    KitTileButton *tile = ListTileWithId(page->m_pDiskList, 128);
    const QString before = ShownPicture(tile->m_pCheckButton);
    page->OnMouseEntered(QStringLiteral("128"));
    QCOMPARE(ShownPicture(tile->m_pCheckButton), before);
    QTest::mouseClick(tile, Qt::LeftButton);
    QVERIFY(!gApp.SelectedDrive);
}

void TestLostSourcePage::refreshOnlyWhileVisible()
{
    AddDisk(TestDisk());
    auto page = Page();
    page->hide();
    emit page->m_driveListThread.OnRefreshing();
    QVERIFY(!page->m_pRefreshDlg);
    emit page->m_driveListThread.OnLoading();
    // A device change on another page starts no rebuild here.
    page->OnDriveRefresh();
    QVERIFY(!page->m_driveListThread.isRunning());
}

void TestLostSourcePage::backText_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QSize>("size");
    QTest::newRow("English") << int(LanguageEN) << "  Back" << QSize(65, 25);
    QTest::newRow("German") << int(LanguageDE) << "    Back" << QSize(65, 25);
    QTest::newRow("French") << int(LanguageFR) << "    Back" << QSize(65, 25);
    QTest::newRow("Italian") << int(LanguageIT) << "     Back" << QSize(68, 25);
}

void TestLostSourcePage::backText()
{
    QFETCH(int, language);
    QFETCH(QString, text);
    QFETCH(QSize, size);
    if (language != LanguageEN)
        gApp.LanguageFlags[size_t(LanguageFlagIndex(language))] = 1;
    gApp.UiScale = 1.5f;
    auto page = Page();
    QEvent change(QEvent::LanguageChange);
    QApplication::sendEvent(page.get(), &change);
    QCOMPARE(page->m_pBackButton->text(), text);
    QCOMPARE(page->m_pBackButton->size(), QSize(int(size.width() * 1.5f), int(size.height() * 1.5f)));
    QCOMPARE(page->m_pBackButton->toolTip(), QString("Go back"));
}

void TestLostSourcePage::insideMainWindow()
{
    AddSampleDrives();
    auto *window = new MainWindow;
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    gApp.PageTransitionBusy = true;
    window->SlideToLostVolumeSearchPage();
    QTRY_COMPARE(window->CurrentPage, int(PageLostVolumeSearch));
    QTRY_VERIFY(!gApp.PageTransitionBusy);
    LostVolumeSearchWdgt *page = window->LostVolumeSearchPage;
    QCOMPARE(page->m_pDiskList->count(), 1);
    QVERIFY(!page->findChild<QLabel *>(QStringLiteral("NotAvailableNotice")));
    // Search without a disk keeps the user here.
    {
        MessageAnswerer answers;
        window->ScanBar->OnSearchLostVolume();
        QCOMPARE(answers.seen.size(), 1);
        QCOMPARE(answers.seen.first().text.trimmed(), QString("Choose a source to search for volumes."));
    }
    QCOMPARE(window->CurrentPage, int(PageLostVolumeSearch));
    QTest::mouseClick(page->m_pBackButton, Qt::LeftButton);
    QTRY_COMPARE(window->CurrentPage, int(PageRecoverFrom));
    MainWindowEnvironment::Forget(window);
}

// A device change while the page slides out for the search of the chosen
// disk: the search starts with that disk instead of finding none, and the
// page refreshes its list once it is shown again.
void TestLostSourcePage::deviceChangeWhileLeaving()
{
    TestDisk d;
    d.sectors = 4096;
    Drive *disk = AddDisk(d);
    MainWindow *created = new MainWindow;
    auto *window = created;
    auto forget = qScopeGuard([&created] { MainWindowEnvironment::Forget(created); });
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    gApp.PageTransitionBusy = true;
    window->SlideToLostVolumeSearchPage();
    QTRY_COMPARE(window->CurrentPage, int(PageLostVolumeSearch));
    QTRY_VERIFY(!gApp.PageTransitionBusy);
    LostVolumeSearchWdgt *page = window->LostVolumeSearchPage;
    page->m_driveListThread.SetSettleMs(0);
    QTest::mouseClick(TileOfModel(page->m_pDiskList, d.model), Qt::LeftButton);
    QCOMPARE(gApp.SelectedDrive, disk);

    MessageAnswerer answers;
    const Drive *searched = nullptr;
    LostVolumeScanWdgt *scan = window->LostVolumeScanPage;
    QMetaObject::Connection look = connect(&scan->m_searchThread, &ThreadForSearchVolume::InitSearchLostVolume, this,
                                           [&] { searched = gApp.SelectedDrive; }, Qt::DirectConnection);
    auto unlook = qScopeGuard([&] { disconnect(look); });
    window->ScanBar->OnSearchLostVolume();
    QVERIFY(gApp.PageTransitionBusy);
    QVERIFY(page->isVisible());
    // What the program does on a device change while the page is visible,
    // and another page's rebuild that kept the disk.
    page->OnDriveRefresh();
    QVERIFY(!page->m_driveListThread.isRunning());
    {
        QMutexLocker build(&DriveListBuildLock());
        NoteDriveListChanged();
    }
    emit DriveListRebuilds().Rebuilt();
    QTRY_COMPARE(window->CurrentPage, int(PageLostVolumeScan));
    QTRY_VERIFY_WITH_TIMEOUT(!answers.seen.isEmpty() && !gApp.ScanRunning, 60000);
    QCOMPARE(searched, disk);
    QCOMPARE(answers.Titles(), QStringList{"Search Complete"});
    QVERIFY(!page->m_pRefreshDlg || !page->m_pRefreshDlg->isVisible());

    // Back on the page, the refresh the change wanted runs.
    QSignalSpy refreshed(&page->m_driveListThread, &QThreadLoad::OnLoading);
    gApp.PageTransitionBusy = true;
    window->SlideToLostVolumeSearchPage();
    QTRY_COMPARE(window->CurrentPage, int(PageLostVolumeSearch));
    QTRY_VERIFY_WITH_TIMEOUT(refreshed.count() == 1 && !page->m_driveListThread.isRunning(), 60000);
    QTRY_VERIFY(page->m_pRefreshDlg && !page->m_pRefreshDlg->isVisible());
}

// Recover From slides out to this page once its check passed (and the
// switch has turned the transition flag off): a device change and another
// page's rebuild meanwhile neither refresh its list nor make its tiles
// again under the choice handed over (a sentence asked for the source
// again over this page); its refresh runs when it is shown again.
void TestLostSourcePage::deviceChangeWhileRecoverFromLeaves()
{
    TestDisk d;
    AddDisk(d);
    MainWindow *created = new MainWindow;
    auto *window = created;
    auto forget = qScopeGuard([&created] { MainWindowEnvironment::Forget(created); });
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    gApp.PageTransitionBusy = true;
    window->ShowRecoverFromPage();
    QTRY_COMPARE(window->CurrentPage, int(PageRecoverFrom));
    QTRY_VERIFY(!gApp.PageTransitionBusy);
    RecoverFromWdgt *from = window->RecoverFromPage;
    from->m_DriveLoader.SetSettleMs(0);
    KitTileButton *lost = RecoverFromWdgt::TileWithId(from->m_pConnectedDrivesList, LostPartitionTileId);
    QVERIFY(lost);
    QTest::mouseClick(lost, Qt::LeftButton);
    QVERIFY(from->IsLostPartitionSearchChosen());

    MessageAnswerer answers;
    QSignalSpy refreshed(&from->m_DriveLoader, &QThreadLoad::OnLoading);
    window->ScanBar->OnRecoverFromNext();
    QCOMPARE(window->TargetPage, int(PageLostVolumeSearch));
    QVERIFY(from->isVisible());
    from->OnDriveRefresh();
    QVERIFY(!from->m_DriveLoader.isRunning());
    {
        QMutexLocker build(&DriveListBuildLock());
        NoteDriveListChanged();
    }
    emit DriveListRebuilds().Rebuilt();
    QTRY_COMPARE(window->CurrentPage, int(PageLostVolumeSearch));
    QTRY_VERIFY(!from->isVisible() && !gApp.PageTransitionBusy);
    QCOMPARE(refreshed.count(), 0);
    QVERIFY2(answers.seen.isEmpty(), qPrintable(answers.seen.isEmpty() ? QString() : answers.seen.first().text));

    // Back on Recover From, the refresh the change wanted runs.
    QTest::mouseClick(window->LostVolumeSearchPage->m_pBackButton, Qt::LeftButton);
    QTRY_COMPARE(window->CurrentPage, int(PageRecoverFrom));
    QTRY_VERIFY_WITH_TIMEOUT(refreshed.count() == 1 && !from->m_DriveLoader.isRunning(), 60000);
    QTRY_VERIFY(!from->m_pRefreshDlg || !from->m_pRefreshDlg->isVisible());
}

QTEST_MAIN(TestLostSourcePage)
#include "tst_lost_source_page.moc"
