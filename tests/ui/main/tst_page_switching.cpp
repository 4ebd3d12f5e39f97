// The main window's page switches and slides: the places of the scan bar
// and the option menu, the slides' movements and directions, the flag of a
// running transition, the start hooks, the bar and chrome of the switches,
// and pictures taken before, during and after a slide.
#include "MainTestSupport.h"

#include "core/window/WindowHelpers.h"
#include "disk/DriveList.h"
#include "disk/DriveRecords.h"
#include "forensic/ForensicCalculateHashWdgt.h"
#include "forensic/ForensicHashSettingsWdgt.h"
#include "imaging/LostVolumeScanWdgt.h"
#include "ui/kit/CustomBrowseButton.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/KitLabels.h"
#include "ui/kit/OptionButtons.h"
#include "ui/main/CustomZozozudiOptionWidget.h"
#include "ui/main/FloatingPanels.h"
#include "ui/main/ThemeChrome.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPropertyAnimation>
#include <QTimer>

namespace {

// The page slides of the window not deleted yet (other animations of the
// window, such as the panels' geometry animations, are left out).
QList<QPropertyAnimation *> Slides(MainWindow *window)
{
    QList<QPropertyAnimation *> slides;
    // The search goes through the window's whole object tree, so it finds a slide whichever child
    // owns it. The filter then keeps only animations of "pos" on direct children of PageArea. The
    // target is tested first, as it is null once the animated widget is gone.
    for (QPropertyAnimation *animation : window->findChildren<QPropertyAnimation *>()) {
        if (animation->propertyName() == "pos" && animation->targetObject()
            && animation->targetObject()->parent() == window->PageArea)
            slides.append(animation);
    }
    return slides;
}

// Gives the first slide that moves `page`, or null when none exists. Several tests use the result
// without a null check, so they call it right after starting a switch or right after CurrentPage
// has changed, while the slide still exists.
QPropertyAnimation *SlideOf(MainWindow *window, QWidget *page)
{
    for (QPropertyAnimation *animation : Slides(window)) {
        if (animation->targetObject() == page)
            return animation;
    }
    return nullptr;
}

// Shows `pageId` alone as the current page.
void StandOn(MainWindow *window, int pageId)
{
    // Page ids run from 1 to 28, and an id without a widget is skipped. The pages are switched
    // directly, without a slide, so a test starts from a settled state.
    for (int id = 1; id <= 28; ++id) {
        if (QWidget *page = window->PageWidget(id))
            page->setVisible(id == pageId);
    }
    // Both ids are set, so no switch is pending. A test that then calls AnimatePageChange() must
    // set TargetPage first, unless it wants the case of equal ids, as equalIds() does.
    window->CurrentPage = window->TargetPage = pageId;
}

} // namespace

// Qt Test runs the private slots in the order of declaration and calls cleanup() after each data
// row, so every row builds its own window. The state in gApp outlives the windows: a test sets the
// theme, scale or edition it depends on itself.
class TestPageSwitching : public QObject
{
    Q_OBJECT

private:
    MainWindowEnvironment *m_env = nullptr;
    MainWindow *m_window = nullptr;

    // Keeps the window in m_window, so that cleanup() can let go of it even when a failed check
    // ends the test early. Tests that need a certain theme or edition set it before this call.
    MainWindow *Build()
    {
        m_window = new MainWindow;
        m_window->move(40, 40);
        m_window->show();
        return m_window;
    }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void scanBarPlace_data();
    void scanBarPlace();
    void optionMenuPlace_data();
    void optionMenuPlace();
    void verticalSlides_data();
    void verticalSlides();
    void horizontalSlides();
    void equalIds_data();
    void equalIds();
    void startHooks();
    void backInSetsTheBar();
    void backToVirtualMachinePurges();
    void forensicPagesOnEntry();
    void collapsedBar_data();
    void collapsedBar();
    void chromeOfTheSwitch();
    void reshowByFlow_data();
    void reshowByFlow();
    void imageFileCancelled();
    void pagesWithoutActionOfferNothing_data();
    void pagesWithoutActionOfferNothing();
    void pictures();
};

void TestPageSwitching::initTestCase()
{
    m_env = new MainWindowEnvironment;
}

void TestPageSwitching::cleanupTestCase()
{
    delete m_env;
}

// Runs after a failed row too. A test that stops in the middle of a slide would otherwise leave
// the transition flag set, and drives or an edition of its own, for the next row. The two tests of
// places build no window, so m_window is still null after their rows.
void TestPageSwitching::cleanup()
{
    MainWindowEnvironment::Forget(m_window);
    FreeGlobalDriveList();
    gApp.PageTransitionBusy = false;
    m_env->UseEdition(ProductDataRecovery, 0, false);
}

// The expected x is the window's left edge plus 250, plus half of the remaining width, less half
// the button and 12. For the normal window this gives 100 + 250 + 400 - 47 - 12 = 691, for the
// maximised one 0 + 250 + 835 - 59 - 12 = 1014. The y is the window's bottom edge less 107, or
// less 107 * 1.25 = 133.75 with own scaling at 1.25.
void TestPageSwitching::scanBarPlace_data()
{
    QTest::addColumn<QRect>("window");
    QTest::addColumn<bool>("maximised");
    QTest::addColumn<int>("button");
    QTest::addColumn<float>("scale");
    QTest::addColumn<bool>("ownScaling");
    QTest::addColumn<QPoint>("place");
    // The fraction is cut off, not rounded up or kept: 1040 - 133.75 = 906.25 becomes 906.
    QTest::newRow("maximised, own scaling 1.25")
        << QRect(0, 0, 1920, 1040) << true << 118 << 1.25f << true << QPoint(1014, int(1040.0f - 133.75f));
    // The top edge at -20 counts as it is: the bottom is -20 + 690 = 670 and the bar stands at
    // 563. A top moved to the work area's edge would give 583.
    QTest::newRow("normal, above the work area")
        << QRect(100, -20, 1050, 690) << false << 95 << 1.0f << false << QPoint(691, 670 - 107);
    QTest::newRow("normal") << QRect(100, 20, 1050, 690) << false << 95 << 1.0f << false << QPoint(691, 710 - 107);
    // Own scaling changes only the distance from the bottom. The x stays 691, the same as at scale
    // 1.0, because the button's width is handed in already sized.
    QTest::newRow("above the work area with own scaling")
        << QRect(100, -20, 1050, 690) << false << 95 << 1.25f << true << QPoint(691, int(670.0f - 133.75f));
}

void TestPageSwitching::scanBarPlace()
{
    QFETCH(QRect, window);
    QFETCH(bool, maximised);
    QFETCH(int, button);
    QFETCH(float, scale);
    QFETCH(bool, ownScaling);
    QFETCH(QPoint, place);
    // The function is called on the class and gets all its input as arguments, so this test needs
    // no window and no real screen. The 250 and the work area are the same in each row.
    QCOMPARE(MainWindow::ScanBarPlace(window, maximised, 250, button, scale, ownScaling, QRect(0, 0, 1920, 1040)),
             place);
}

void TestPageSwitching::optionMenuPlace_data()
{
    QTest::addColumn<QRect>("window");
    QTest::addColumn<bool>("maximised");
    QTest::addColumn<QPoint>("place");
    // A part of the window at its left edge, from its own top.
    QTest::newRow("normal") << QRect(100, 20, 1050, 690) << false << QPoint(100, 98);
    // All three places lie 78 below the window's top, which is the 40 and 28 passed in plus 10.
    // Here that is -20 + 78 = 58, so a top above the work area is not corrected.
    QTest::newRow("above the work area") << QRect(100, -20, 1050, 690) << false << QPoint(100, 58);
    QTest::newRow("maximised") << QRect(0, 0, 1920, 1040) << true << QPoint(0, 78);
}

void TestPageSwitching::optionMenuPlace()
{
    QFETCH(QRect, window);
    QFETCH(bool, maximised);
    QFETCH(QPoint, place);
    QCOMPARE(MainWindow::OptionMenuPlace(window, maximised, 40, 28, QRect(0, 0, 1920, 1040)), place);
}

// The direction follows the page ids: in these rows a switch to a higher id moves up and one to a
// lower id moves down.
void TestPageSwitching::verticalSlides_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<bool>("up");
    QTest::newRow("7 to 2 slides down") << int(PageGeneral) << int(PageRecoverFrom) << false;
    QTest::newRow("2 to 7 slides up") << int(PageRecoverFrom) << int(PageGeneral) << true;
    QTest::newRow("1 to 8 slides up") << int(PageWhatToRecover) << int(PageRawFileFormats) << true;
}

// A switch has two phases that follow each other: the old page slides out, then CurrentPage
// changes and the new page slides in. The test checks the first phase before the event loop runs
// again and the second as soon as CurrentPage has changed.
void TestPageSwitching::verticalSlides()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(bool, up);
    MainWindow *window = Build();
    StandOn(window, from);
    QWidget *outgoing = window->PageWidget(from);
    QWidget *incoming = window->PageWidget(to);
    const int h = outgoing->height();
    // With a height of 0 or 1, -h / 2 would be 0 and the end points below would hardly tell a
    // slide from a page that stands still.
    QVERIFY(h > 100);
    // The flag is raised by hand because the test calls AnimatePageChange() directly. The checks
    // further down need it set, to see that it lasts through the first phase and is dropped at the
    // second.
    gApp.PageTransitionBusy = true;
    window->TargetPage = to;
    window->AnimatePageChange();
    QPropertyAnimation *out = SlideOf(window, outgoing);
    QVERIFY(out);
    QCOMPARE(out->duration(), 180);
    QCOMPARE(out->easingCurve().type(), QEasingCurve::Linear);
    QCOMPARE(out->propertyName(), QByteArray("pos"));
    // The upper side of the movement covers half the height and the lower side all of it. With h =
    // 600, a slide up takes the old page from 0 to -300 and brings the new one from 600 to 0; a
    // slide down goes to 600 and comes from -300.
    QCOMPARE(out->endValue().toPoint(), up ? QPoint(0, -h / 2) : QPoint(0, h));
    QCOMPARE(window->CurrentPage, from);
    QVERIFY(gApp.PageTransitionBusy);

    QTRY_COMPARE(window->CurrentPage, to);
    QVERIFY(outgoing->isHidden());
    QPropertyAnimation *in = SlideOf(window, incoming);
    QVERIFY(in);
    QCOMPARE(in->startValue().toPoint(), up ? QPoint(0, h) : QPoint(0, -h / 2));
    QCOMPARE(in->endValue().toPoint(), QPoint(0, 0));
    // The flag goes as soon as the page starts to come in.
    QVERIFY(!gApp.PageTransitionBusy);
    // The helper lists animations that still exist, so an empty list means that the slide has
    // ended and has also been deleted.
    QTRY_VERIFY(Slides(window).isEmpty());
    QCOMPARE(incoming->pos(), QPoint(0, 0));
}

// Forward, the old page leaves to the left by half its width and the new one enters from the right
// by its full width. Back, the sides are swapped. The two directions also differ in when they drop
// the transition flag, which is why it is checked at different moments.
void TestPageSwitching::horizontalSlides()
{
    MainWindow *window = Build();
    StandOn(window, PageRecoverFrom);
    QWidget *two = window->PageWidget(PageRecoverFrom);
    QWidget *ten = window->PageWidget(PageLostVolumeSearch);
    const int w = two->width();

    gApp.PageTransitionBusy = true;
    window->TargetPage = PageLostVolumeSearch;
    window->SlidePageForward();
    QCOMPARE(SlideOf(window, two)->endValue().toPoint(), QPoint(-w / 2, 0));
    QTRY_COMPARE(window->CurrentPage, int(PageLostVolumeSearch));
    // Each page moves by its own width.
    QCOMPARE(SlideOf(window, ten)->startValue().toPoint(), QPoint(ten->width(), 0));
    // The forward flag stays until the page has come in.
    QVERIFY(gApp.PageTransitionBusy);
    QTRY_VERIFY(!gApp.PageTransitionBusy);

    // On the way back the flag is already down when CurrentPage changes, while the page is still
    // sliding in. The forward slide above holds it until the page has arrived.
    gApp.PageTransitionBusy = true;
    window->BackToRecoverFromPage();
    QCOMPARE(SlideOf(window, ten)->endValue().toPoint(), QPoint(ten->width() / 2, 0));
    QTRY_COMPARE(window->CurrentPage, int(PageRecoverFrom));
    QCOMPARE(SlideOf(window, two)->startValue().toPoint(), QPoint(-two->width(), 0));
    QVERIFY(!gApp.PageTransitionBusy);
    QCOMPARE(window->ScanBar->GetMode(), 2);
    QTRY_VERIFY(Slides(window).isEmpty());
    QCOMPARE(two->pos(), QPoint(0, 0));
}

// These are switches where the target is already the current page. The outcome depends on the
// edition: with 0, Recover From still slides, while with 6 the same page stays where it is.
void TestPageSwitching::equalIds_data()
{
    QTest::addColumn<int>("edition");
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("slides");
    QTest::newRow("home at once") << 0 << int(PageWhatToRecover) << false;
    QTest::newRow("Recover From slides up") << 0 << int(PageRecoverFrom) << true;
    QTest::newRow("General stays") << 0 << int(PageGeneral) << false;
    QTest::newRow("forensic home at once") << 6 << int(PageForensicDriveList) << false;
    QTest::newRow("forensic: Recover From stays") << 6 << int(PageRecoverFrom) << false;
}

void TestPageSwitching::equalIds()
{
    QFETCH(int, edition);
    QFETCH(int, page);
    QFETCH(bool, slides);
    // The edition is chosen before Build(), so that the window is created under it. cleanup() puts
    // the usual one back.
    m_env->UseEdition(ProductDataRecovery, quint8(edition), false);
    MainWindow *window = Build();
    StandOn(window, page);
    // The menu's selection is reset first, so that the final check on General depends on the
    // switch and not on an earlier selection.
    window->OptionMenu->ResetOptionSelection();
    gApp.PageTransitionBusy = true;
    window->AnimatePageChange();
    // This has to come straight after the call. Once the event loop runs, a slide could end and be
    // deleted, and the row would look like one without a slide.
    QCOMPARE(!Slides(window).isEmpty(), slides);
    // The flag has to go even in the rows where nothing moves, as no slide is there to drop it at
    // its end.
    QTRY_VERIFY(!gApp.PageTransitionBusy);
    QTRY_VERIFY(Slides(window).isEmpty());
    QVERIFY(window->PageWidget(page)->isVisible());
    QCOMPARE(window->PageWidget(page)->pos(), QPoint(0, 0));
    if (page == PageGeneral)
        QVERIFY(window->OptionMenu->m_pGeneral->isChecked());
}

void TestPageSwitching::startHooks()
{
    MainWindow *window = Build();
    LostVolumeScanWdgt *scan = window->LostVolumeScanPage;

    // A saved search being resumed is shown, not started again.
    StandOn(window, PageResumeZozozudi);
    window->FlowStartPage = PageResumeZozozudi;
    gApp.PageTransitionBusy = true;
    window->SlideToResumedVolumeScanPage(QStringLiteral("/tmp/search.dat"));
    QTRY_VERIFY(!gApp.PageTransitionBusy);
    QCOMPARE(window->CurrentPage, int(PageLostVolumeScan));
    // The forward flag stays up until the page has come in, so by now a search started on entry
    // would have been counted.
    QCOMPARE(scan->SearchStarts, 0);
    QCOMPARE(scan->GetSourcePageId(), int(PageResumeZozozudi));

    StandOn(window, PageLostVolumeSearch);
    window->FlowStartPage = PageRecoverFrom;
    gApp.PageTransitionBusy = true;
    window->SlideToLostVolumeScanPage();
    QTRY_VERIFY(!gApp.PageTransitionBusy);
    // The counter belongs to the same page widget as before and is not reset in between, so 1
    // means that only this second entry started a search.
    QCOMPARE(scan->SearchStarts, 1);
}

void TestPageSwitching::backInSetsTheBar()
{
    MainWindow *window = Build();
    // Back to 26 places the bar and keeps its mode.
    StandOn(window, PageForensicForm);
    window->ScanBar->SetMode(31);
    // The bar is put in the corner on purpose: any other place afterwards shows that the switch
    // has moved it. Mode 31 serves in the same way as a mark that must survive.
    window->ScanBar->move(0, 0);
    window->TargetPage = PageForensicImaging;
    window->SlidePageBack();
    QTRY_COMPARE(window->CurrentPage, int(PageForensicImaging));
    QCOMPARE(window->ScanBar->GetMode(), 31);
    QVERIFY(window->ScanBar->pos() != QPoint(0, 0));
    // Back to 25 takes mode 29.
    window->BackToForensicImageOptionsPage();
    QTRY_COMPARE(window->CurrentPage, int(PageForensicImageOptions));
    QCOMPARE(window->ScanBar->GetMode(), 29);
}

void TestPageSwitching::backToVirtualMachinePurges()
{
    MainWindow *window = Build();
    // The list is emptied after the window is built, so that it holds exactly the three drives
    // added below.
    FreeGlobalDriveList();
    for (quint8 kind : {quint8(DriveKindFixedDisk), quint8(DriveKindImageFoundPartition), quint8(DriveKindVolume)}) {
        Drive *drive = NewDrive(kind);
        // The volume gets its mark here. After the switch, both it and the found partition must be
        // gone from the list.
        if (kind == DriveKindVolume)
            drive->Volume()->VirtualVolumeMark = 10;
        // The drive now hangs in the global list, which FreeGlobalDriveList() releases in
        // cleanup(). The test must not delete it.
        AppendDrive(drive);
    }
    StandOn(window, PageVirtualMachineDrive);
    QWidget *page = window->PageWidget(PageVirtualMachine);
    window->BackToVirtualMachinePage();
    QTRY_COMPARE(window->CurrentPage, int(PageVirtualMachine));
    // A first entry without a successor means that exactly one drive is left, and the next check
    // shows that it is the fixed disk.
    QVERIFY(gApp.DriveList && !gApp.DriveList->Next);
    QCOMPARE(gApp.DriveList->Kind, quint8(DriveKindFixedDisk));
    QVERIFY(page->isVisible());
    QVERIFY(gApp.HomeOptionsEnabled);
}

// The Create Hash list starts empty when the page is entered from the
// option menu and is kept when the hash result page goes back to it; the
// settings page drops unapplied ticks each time it slides in. Both pages
// offer the bottom bar.
void TestPageSwitching::forensicPagesOnEntry()
{
    MainWindow *window = Build();
    ForensicCalculateHashWdgt *hash = window->ForensicCalculateHashPage;
    ForensicHashSettingsWdgt *settings = window->ForensicHashSettingsPage;
    // Replaces the question for files, so no file dialog opens and blocks the test. The same path
    // is given twice on purpose: the list must hold both, hence the size of 2 below.
    hash->m_askFiles = [](QWidget *) { return QStringList{"/evidence/a.bin", "/evidence/a.bin"}; };
    window->ShowForensicCalculateHashPage();
    QTRY_COMPARE(window->CurrentPage, int(PageForensicCalculateHash));
    QTRY_VERIFY(!gApp.PageTransitionBusy);
    QVERIFY(window->ScanBar->isVisible());
    QCOMPARE(window->ScanBar->GetMode(), 22);
    // The buttons show their pictures from the first time the page comes up.
    for (CustomBrowseButton *button : {hash->SelectFilesButton, hash->SelectFolderButton, hash->RemoveButton})
        QVERIFY2(button->IconLabel()->pixmap() && !button->IconLabel()->pixmap()->isNull(),
                 qPrintable(button->objectName()));
    hash->SelectFilesButton->click();
    QCOMPARE(hash->GetFilePaths().size(), 2);

    window->ShowForensicHashSettingsPage();
    QTRY_COMPARE(window->CurrentPage, int(PageForensicHashSettings));
    QTRY_VERIFY(!gApp.PageTransitionBusy);
    QCheckBox *sha1 = settings->findChild<QCheckBox *>("SHA1CheckBox");
    // The click goes near the left edge, onto the box itself. A click in the middle of a wide
    // check box can miss the area that reacts.
    QTest::mouseClick(sha1, Qt::LeftButton, {}, QPoint(8, sha1->height() / 2));
    QVERIFY(sha1->isChecked() && !settings->SaveChangesButton->isHidden());

    window->ShowForensicCalculateHashPage();
    QTRY_COMPARE(window->CurrentPage, int(PageForensicCalculateHash));
    QVERIFY(hash->GetFilePaths().isEmpty());
    QVERIFY(!hash->RemoveButton->isEnabled());
    // Fills the list again, since entering the page has just emptied it. The way back from the
    // result page needs something to keep.
    hash->SelectFilesButton->click();
    QTRY_VERIFY(!gApp.PageTransitionBusy);
    StandOn(window, PageForensicHashResult);
    window->BackToForensicCalculateHashPage();
    QTRY_COMPARE(window->CurrentPage, int(PageForensicCalculateHash));
    QCOMPARE(hash->GetFilePaths(), QStringList({"/evidence/a.bin", "/evidence/a.bin"}));
    QVERIFY(hash->RemoveButton->isEnabled());
    // Continue takes the listed files to the hash result page.
    QTRY_VERIFY(!gApp.PageTransitionBusy);
    // The two paths exist nowhere: hashing ends at once with its message,
    // closed as it comes.
    int closed = 0;
    // A modal dialog runs its own event loop, and the code after the call that opened it waits
    // until it closes. A timer still fires inside that loop, so it can close the dialog from
    // there. The timer is declared after `closed` and is therefore destroyed first, which keeps
    // the captured reference valid.
    QTimer closer;
    connect(&closer, &QTimer::timeout, [&closed] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            dialog->done(0);
            ++closed;
        }
    });
    // Has to run before the click, because the message may come up at any time after it.
    closer.start(20);
    window->ScanBar->m_pActionButton->click();
    QTRY_COMPARE(window->CurrentPage, int(PageForensicHashResult));
    QTRY_VERIFY(!gApp.PageTransitionBusy);
    QTRY_COMPARE(closed, 1);
    window->BackToForensicCalculateHashPage();
    QTRY_COMPARE(window->CurrentPage, int(PageForensicCalculateHash));
    QCOMPARE(hash->GetFilePaths().size(), 2);

    QTRY_VERIFY(!gApp.PageTransitionBusy);
    window->ShowForensicHashSettingsPage();
    QTRY_COMPARE(window->CurrentPage, int(PageForensicHashSettings));
    // The tick was never saved, so entering the page again must have removed it together with the
    // offer to save.
    QVERIFY(!sha1->isChecked() && settings->SaveChangesButton->isHidden());
}

// The button keeps its scaled width and loses only its height: 95 * 1.25 = 118.75 becomes 118, and
// 95 * 2 = 190. Its height is 1 at 1.25 and 2 at 2.0. The bar follows the scale on General alone
// and stays 1 by 1 on the other pages, even at 2.0.
void TestPageSwitching::collapsedBar_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<float>("scale");
    QTest::addColumn<QSize>("bar");
    QTest::addColumn<QSize>("button");
    QTest::newRow("General 1.25") << int(PageGeneral) << 1.25f << QSize(1, 1) << QSize(118, 1);
    QTest::newRow("General 2.0") << int(PageGeneral) << 2.0f << QSize(2, 2) << QSize(190, 2);
    QTest::newRow("Raw formats 2.0") << int(PageRawFileFormats) << 2.0f << QSize(1, 1) << QSize(190, 2);
    QTest::newRow("Forensic settings 2.0") << int(PageForensicHashSettings) << 2.0f << QSize(1, 1) << QSize(190, 2);
    QTest::newRow("NAS 1.25") << int(PageOnlineNASZozozudi) << 1.25f << QSize(1, 1) << QSize(118, 1);
}

void TestPageSwitching::collapsedBar()
{
    QFETCH(int, page);
    QFETCH(float, scale);
    QFETCH(QSize, bar);
    QFETCH(QSize, button);
    MainWindow *window = Build();
    // Set after the window is built, so the sizes below come from the scale the switch itself
    // reads.
    gApp.UiScale = scale;
    switch (page) {
    case PageGeneral: window->ShowGeneralPage(); break;
    case PageRawFileFormats: window->ShowRawFileFormatsPage(); break;
    case PageForensicHashSettings: window->ShowForensicHashSettingsPage(); break;
    default: window->ShowOnlineNASZozozudiPage(); break;
    }
    // Checked without waiting: the bar collapses within the call, before the slide has run.
    QCOMPARE(window->ScanBar->size(), bar);
    QCOMPARE(window->ScanBar->m_pActionButton->size(), button);
    QTRY_VERIFY(!gApp.PageTransitionBusy);
    // The next switch with a mode gives the bar its size back.
    window->ShowWhatToRecoverPage();
    QCOMPARE(window->ScanBar->GetMode(), 1);
    QVERIFY(window->ScanBar->width() > 50);
    // gApp outlives the window, so the scale is put back for the tests that follow.
    gApp.UiScale = 1.0f;
}

void TestPageSwitching::chromeOfTheSwitch()
{
    gApp.Theme = ThemeVibrant;
    MainWindow *window = Build();
    window->ShowOnlineNASZozozudiPage();
    // The NAS page wears the frame of the raw file formats page. The colour is looked for as well,
    // because two empty sheets would also be equal.
    QCOMPARE(window->CentralFrame->styleSheet(), ChromeSheetsFor(PageRawFileFormats).frame);
    QVERIFY(window->CentralFrame->styleSheet().contains(QLatin1String("#C87973")));
    // TargetPage changes within the call, while CurrentPage follows only when the old page has
    // slid out.
    QCOMPARE(window->TargetPage, int(PageOnlineNASZozozudi));
    QTRY_COMPARE(window->CurrentPage, int(PageOnlineNASZozozudi));

    window->ShowCreateImagePage();
    QCOMPARE(window->FlowStartPage, int(PageCreateImage));
    QCOMPARE(window->ToolbarStrip->styleSheet(), ChromeSheetsFor(PageCreateImage).strip);
    QCOMPARE(window->ScanBar->GetMode(), 3);
    QTRY_COMPARE(window->CurrentPage, int(PageCreateImage));

    // The theme changes on the living window and ApplyTheme() is not called, so the title bar's
    // sheet must come from the switch reading the theme anew.
    gApp.Theme = ThemeDark;
    window->ShowGeneralPage();
    QCOMPARE(window->TitleBar->styleSheet(), gApp.ThemeStyleStrings[11]);
    // Create Image starts a flow and records itself as its first page. General does not, so the
    // earlier value has to remain.
    QCOMPARE(window->FlowStartPage, int(PageCreateImage));
}

// A page without an action of the scan bar (the raw file formats page)
// shows no round button to press, and its title can be read in every
// theme; the next page with an action gets the button back.
void TestPageSwitching::pagesWithoutActionOfferNothing_data()
{
    // The test body calls ShowRawFileFormatsPage() for every row. A row with another page needs
    // its own call there, or the wait for CurrentPage runs out.
    QTest::addColumn<int>("theme");
    QTest::addColumn<int>("page");
    QTest::newRow("raw file formats, Dark") << int(ThemeDark) << int(PageRawFileFormats);
    QTest::newRow("raw file formats, Vibrant") << int(ThemeVibrant) << int(PageRawFileFormats);
    QTest::newRow("raw file formats, Light") << int(ThemeLight) << int(PageRawFileFormats);
}

void TestPageSwitching::pagesWithoutActionOfferNothing()
{
    QFETCH(int, theme);
    QFETCH(int, page);
    gApp.Theme = quint8(theme);
    MainWindow *window = Build();
    window->ApplyTheme();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    window->ShowWhatToRecoverPage();
    QTRY_COMPARE(window->CurrentPage, int(PageWhatToRecover));
    QVERIFY(window->ScanBar->isVisible() && window->ScanBar->m_pActionButton->isEnabled());

    window->ShowRawFileFormatsPage();
    QTRY_COMPARE(window->CurrentPage, page);
    // CurrentPage changes when the page starts to come in. The picture taken below needs the page
    // at its final place.
    QTRY_COMPARE(window->PageWidget(page)->pos(), QPoint(0, 0));
    auto *notice = window->PageWidget(page)->findChild<QLabel *>(QStringLiteral("TitleLabel"));
    QVERIFY(notice);
    QVERIFY(!window->ScanBar->isVisible());
    QVERIFY(!window->ScanBar->m_pActionButton->isEnabled());
    // The words against the page behind them.
    const int width = notice->fontMetrics().horizontalAdvance(notice->text());
    // Takes the text to be centred in its label: in a label 600 wide, words of 200 begin at 200.
    // Leaving out the empty sides keeps the measured area to the words and what lies right behind
    // them.
    const QRect words(notice->mapTo(window, QPoint((notice->width() - width) / 2, 0)),
                      QSize(width, notice->height()));
    const QImage shot = window->grab(words).toImage();
    // The limits start reversed, so the first pixel sets both.
    int low = 255, high = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            low = qMin(low, QColor(shot.pixel(x, y)).lightness());
            high = qMax(high, QColor(shot.pixel(x, y)).lightness());
        }
    // Text in nearly the colour of its background gives a small spread between the darkest and the
    // lightest pixel, whichever of the two is the lighter one. This lets one check serve all
    // themes.
    QVERIFY2(high - low > 90, qPrintable(QStringLiteral("lightness %1 to %2").arg(low).arg(high)));

    window->ShowWhatToRecoverPage();
    QTRY_COMPARE(window->CurrentPage, int(PageWhatToRecover));
    QVERIFY(window->ScanBar->isVisible() && window->ScanBar->m_pActionButton->isEnabled());
}

// `flow` is the page the flow began on and `chrome` the page whose sheets the frame must take,
// with 0 for none. The same flow can give another mode in another theme: flow 4 on page 11 gives
// 11 in Vibrant and 8 in Dark.
void TestPageSwitching::reshowByFlow_data()
{
    QTest::addColumn<int>("theme");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("flow");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("chrome");
    QTest::newRow("resume flow, Vibrant") << int(ThemeVibrant) << 11 << 4 << 11 << 4;
    QTest::newRow("resume flow, Dark") << int(ThemeDark) << 11 << 4 << 8 << 4;
    QTest::newRow("created image, Vibrant") << int(ThemeVibrant) << 11 << 5 << 10 << 5;
    QTest::newRow("created image, Light") << int(ThemeLight) << 11 << 5 << 7 << 5;
    QTest::newRow("page 14 from Resume") << int(ThemeVibrant) << 14 << 4 << 8 << 4;
    QTest::newRow("page 14 from Virtual Machine") << int(ThemeVibrant) << 14 << 13 << 13 << 13;
    QTest::newRow("unknown flow keeps the mode") << int(ThemeVibrant) << 11 << 9 << 21 << 0;
}

void TestPageSwitching::reshowByFlow()
{
    QFETCH(int, theme);
    QFETCH(int, page);
    QFETCH(int, flow);
    QFETCH(int, mode);
    QFETCH(int, chrome);
    gApp.Theme = quint8(theme);
    MainWindow *window = Build();
    StandOn(window, PageScanResult);
    // The scan result page is the one on view, while CurrentPage already names the page to come
    // back. That page must then appear at once, without a slide.
    window->CurrentPage = page;
    // Mode 21 and the empty sheet are marks that no known flow in the rows leads to. If they are
    // still there afterwards, the call has changed nothing, as the row with the unknown flow
    // expects.
    window->ScanBar->SetMode(21);
    window->CentralFrame->setStyleSheet(QString());
    if (page == PageLostVolumeScan)
        window->ReshowLostVolumeScanPage(flow);
    else
        window->ReshowVirtualMachineDrivePage(flow);
    QCOMPARE(window->ScanBar->GetMode(), mode);
    QCOMPARE(window->CentralFrame->styleSheet(), chrome ? ChromeSheetsFor(chrome).frame : QString());
    QVERIFY(window->PageWidget(page)->isVisible());
    QVERIFY(Slides(window).isEmpty());
}

void TestPageSwitching::imageFileCancelled()
{
    MainWindow *window = Build();
    StandOn(window, PageCreateImage);
    window->ScanBar->SetMode(3);
    // Raised by hand, so that the call has a flag to drop. It is checked without waiting, as no
    // slide follows that could clear it later.
    gApp.PageTransitionBusy = true;
    window->SlideToImageCreationPage(); // no source chosen: no image file
    QVERIFY(!gApp.PageTransitionBusy);
    QCOMPARE(window->TargetPage, int(PageCreateImage));
    QCOMPARE(window->ScanBar->GetMode(), 3);
    QVERIFY(window->PageWidget(PageCreateImage)->isVisible());
    QVERIFY(Slides(window).isEmpty());
}

// Before, half-way and after a forward and a vertical slide, and a second
// switch started while a page still comes in: at the end the incoming page
// fills the page area with nothing of the outgoing page left.
void TestPageSwitching::pictures()
{
    gApp.Theme = ThemeLight;
    MainWindow *window = Build();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    StandOn(window, PageWhatToRecover);
    window->ApplyTheme();
    const auto grab = [&](const QString &name) {
        const QImage picture = window->grab().toImage();
        KeepPicture(picture, QStringLiteral("switch_") + name);
        return picture;
    };
    // Waits for the end of a switch and checks the final state: one visible page, at the corner
    // and at its full size. The test macros return from this lambda only, so after a failed check
    // in it the test is marked as failed but runs on.
    const auto settled = [&](int page) {
        QTRY_VERIFY(Slides(window).isEmpty());
        QTRY_VERIFY(!gApp.PageTransitionBusy);
        QCOMPARE(window->CurrentPage, page);
        for (int id = 1; id <= 28; ++id) {
            if (QWidget *widget = window->PageWidget(id))
                QCOMPARE(widget->isVisible(), id == page);
        }
        QWidget *shown = window->PageWidget(page);
        QCOMPARE(shown->pos(), QPoint(0, 0));
        // The size the page grid gives it: the area within its frame, or
        // the page's least size where that is larger.
        QCOMPARE(shown->size(), window->PageArea->contentsRect().size().expandedTo(shown->minimumSize()));
    };
    grab(QStringLiteral("vertical_before"));
    gApp.PageTransitionBusy = true;
    window->ShowRecoverFromPage();
    // Half of the 180 ms that the outgoing page takes in a vertical slide, so the picture shows it
    // on its way out.
    QTest::qWait(90);
    grab(QStringLiteral("vertical_halfway"));
    settled(PageRecoverFrom);
    grab(QStringLiteral("vertical_after"));

    gApp.PageTransitionBusy = true;
    window->SlideToLostVolumeSearchPage();
    QTest::qWait(90);
    grab(QStringLiteral("forward_halfway"));
    settled(PageLostVolumeSearch);
    grab(QStringLiteral("forward_after"));

    // A vertical switch whose page is still coming in when the next one
    // starts.
    window->ShowGeneralPage();
    // At this moment General has only begun to come in. Waiting for the slide to end would lose
    // the overlap that this part is about.
    QTRY_COMPARE(window->CurrentPage, int(PageGeneral));
    window->ShowWhatToRecoverPage();
    settled(PageWhatToRecover);
    const QImage last = grab(QStringLiteral("second_switch_after"));
    // The page's background fills the area: the last row of the page area
    // has the colour of its middle.
    const QPoint area = window->PageArea->mapTo(window, QPoint(0, 0));
    // Three pixels above the lower edge, and compared with a point in the same column 40 below the
    // top. A strip left unpainted or a rest of the old page would show as another colour.
    const int y = area.y() + window->PageArea->height() - 3;
    QCOMPARE(last.pixelColor(window->width() / 2, y), last.pixelColor(window->width() / 2, area.y() + 40));
}

// Supplies main() with an application object. The class with Q_OBJECT is declared in this source
// and not in a header, so its moc code has to be included after it.
QTEST_MAIN(TestPageSwitching)
#include "tst_page_switching.moc"
