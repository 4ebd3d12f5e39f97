// The main window's construction: its 28 pages with their ids and grid
// columns, the start page of each edition, the engines and blocks it
// creates, the title bar and toolbar by edition and lab-service setting,
// the More Options menu, the fit to the screen and the start-up hooks.
#include "MainTestSupport.h"

#include "core/window/WindowHelpers.h"
#include "forensic/ForensicCasePopUpDlg.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/KitLabels.h"
#include "ui/kit/OptionButtons.h"
#include "ui/kit/PopupMenus.h"
#include "ui/main/CustomZozozudiOptionWidget.h"
#include "ui/main/FloatingPanels.h"
#include "ui/results/ScanResultPageWdgt.h"

#include <QAction>
#include <QGridLayout>
#include <QScreen>
#include <QSet>

#include <cstdlib>

// Sets an edition, builds a window and compares what the constructor and the start-up hooks leave
// behind: page grid, global pointers, panel list, toolbar layouts and menu entries. Edition, build
// kind and stored settings must be in place before Build(), because the constructor acts on them;
// ShowHomeAtStart and its forensic counterpart come after show(). cleanup() drops the window, the
// stored settings and the edition again, so each row starts from the standard edition with empty
// settings.
class TestMainWindow : public QObject
{
    Q_OBJECT

private:
    MainWindowEnvironment *m_env = nullptr;
    // Null until the first Build(). Two of the tests build no window, so cleanup() also runs when
    // there is nothing new to let go.
    MainWindow *m_window = nullptr;

    MainWindow *Build()
    {
        m_window = new MainWindow;
        return m_window;
    }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void pagesAndStartPage_data();
    void pagesAndStartPage();
    void enginesBlocksAndPanels();
    void fitScaleToScreen_data();
    void fitScaleToScreen();
    void constructionFitsTheScreen();
    void moveToScreenCentre_data();
    void moveToScreenCentre();
    void toolbarByEdition_data();
    void toolbarByEdition();
    void homeAtStart_data();
    void homeAtStart();
    void forensicCasePopUp();
    void pictures_data();
    void pictures();
};

void TestMainWindow::initTestCase()
{
    m_env = new MainWindowEnvironment;
}

void TestMainWindow::cleanupTestCase()
{
    delete m_env;
}

void TestMainWindow::cleanup()
{
    MainWindowEnvironment::Forget(m_window);
    // A "LabService" value written by one row of toolbarByEdition would otherwise still be there
    // for the row that needs it missing.
    m_env->settings.stores.clear();
    m_env->UseEdition(ProductDataRecovery, 0, false);
}

// Editions 6 and 7 open on page 23, the others on page 1. Edition 2 is there to show that a number
// other than 0 does not change the start page or title by itself.
void TestMainWindow::pagesAndStartPage_data()
{
    QTest::addColumn<int>("product");
    QTest::addColumn<int>("edition");
    QTest::addColumn<int>("startPage");
    QTest::addColumn<QString>("title");
    QTest::newRow("data") << int(ProductDataRecovery) << 0 << 1 << "Salvorix";
    QTest::newRow("photo") << int(ProductPhotoRecovery) << 0 << 1 << "Lumarine";
    QTest::newRow("data, edition 2") << int(ProductDataRecovery) << 2 << 1 << "Salvorix";
    QTest::newRow("forensic") << int(ProductDataRecovery) << 6 << 23 << "Corvanta";
    QTest::newRow("forensic toolkit") << int(ProductDataRecovery) << 7 << 23 << "Tessarch";
}

void TestMainWindow::pagesAndStartPage()
{
    QFETCH(int, product);
    QFETCH(int, edition);
    QFETCH(int, startPage);
    QFETCH(QString, title);
    m_env->UseEdition(quint8(product), quint8(edition), false);
    MainWindow *window = Build();

    QCOMPARE(window->windowFlags(), Qt::Window | Qt::FramelessWindowHint);
    QCOMPARE(window->size(), QSize(1050, 690));
    QCOMPARE(window->windowTitle(), title);
    // Target and current page must agree after construction, or the window would begin with a page
    // switch still pending.
    QCOMPARE(window->TargetPage, startPage);
    QCOMPARE(window->CurrentPage, startPage);
    QCOMPARE(gApp.MainWnd, window);

    // The page table: id, member id, grid column.
    const int columns[] = {0, 1, 10, 9, 4, 8, 3, 2, 27, 6, 7, 5, 11, 12, 13, 14, 16, 17, 15, 20, 18, 19, 21, 22,
                           23, 24, 25, 26};
    // The members stand in the order of their ids, so entry id - 1 must equal id. The columns
    // above use the same index but follow an order of their own: page 7 sits in column 3 and page
    // 9 in column 27.
    const int ids[] = {window->WhatToRecoverPageId,       window->RecoverFromPageId,
                       window->CreateZozozudiDrivePageId, window->ResumeZozozudiPageId,
                       window->CreateImagePageId,         window->ZozozudiFromImagePageId,
                       window->GeneralPageId,             window->RawFileFormatsPageId,
                       window->ScanResultPageId,          window->LostVolumeSearchPageId,
                       window->LostVolumeScanPageId,      window->ImageCreationPageId,
                       window->VirtualMachinePageId,      window->VirtualMachineDrivePageId,
                       window->RAIDMainPageId,            window->RAIDZozozudiPageId,
                       window->ForensicHashSettingsPageId, window->ForensicCalculateHashPageId,
                       window->ForensicLoadImagePageId,   window->OnlineNASZozozudiPageId,
                       window->ForensicHashResultPageId,  window->ForensicDiskImagePageId,
                       window->ForensicDriveListPageId,   window->ForensicFormPageId,
                       window->ForensicImageOptionsPageId, window->ForensicImagingPageId,
                       window->FindFileByHashPageId,      window->VerifyImageByHashPageId};
    // Catches two ids that lead to the same widget, which the checks for null and for the parent
    // would let through.
    QSet<QWidget *> seen;
    for (int id = 1; id <= 28; ++id) {
        QCOMPARE(ids[id - 1], id);
        QWidget *page = window->PageWidget(id);
        QVERIFY2(page, qPrintable(QString::number(id)));
        QVERIFY(!seen.contains(page));
        seen.insert(page);
        QCOMPARE(page->parentWidget(), static_cast<QWidget *>(window->PageArea));
        const int index = window->PageGrid->indexOf(page);
        QVERIFY(index >= 0);
        int row, column, rowSpan, columnSpan;
        window->PageGrid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
        QCOMPARE(row, 0);
        QCOMPARE(column, columns[id - 1]);
        // The window is not shown yet, so no page is visible at all; isHidden() tells which one
        // will appear.
        QCOMPARE(page->isHidden(), id != startPage);
    }
    QCOMPARE(static_cast<QWidget *>(gApp.ScanResultPage), window->PageWidget(9));
    QCOMPARE(window->PageArea->layout(), window->PageGrid);

    // Title bar, toolbar strip and page area fill the central frame.
    QCOMPARE(window->centralWidget(), static_cast<QWidget *>(window->CentralFrame));
    QCOMPARE(window->CentralGrid->itemAtPosition(0, 0)->widget(), static_cast<QWidget *>(window->TitleBar));
    QCOMPARE(window->CentralGrid->itemAtPosition(1, 0)->widget(), static_cast<QWidget *>(window->ToolbarStrip));
    QCOMPARE(window->CentralGrid->itemAtPosition(2, 0)->widget(), static_cast<QWidget *>(window->PageArea));
    QCOMPARE(window->TitleText->text(), RunningEditionTitle());
    // 40 pixels of title bar and 28 of toolbar strip; homeAtStart counts on the same sum.
    QCOMPARE(window->TitleBar->height() + window->ToolbarStrip->height(), 68);

    // Shown, only the start page is visible.
    window->show();
    int visible = 0;
    for (int id = 1; id <= 28; ++id)
        visible += window->PageWidget(id)->isVisible() ? 1 : 0;
    QCOMPARE(visible, 1);
    QVERIFY(window->PageWidget(startPage)->isVisible());
    // Every page but the result page carries its hidden maximised-only
    // spacer of 30 pixels.
    // (the built pages name it; the shells have no other label before it)
    auto *spacer = window->PageWidget(startPage)->findChild<QLabel *>(QStringLiteral("MaximizedSpacer"));
    if (!spacer)
        spacer = window->PageWidget(startPage)->findChild<QLabel *>();
    QVERIFY(spacer && spacer->isHidden());
    QCOMPARE(spacer->width(), 30);
}

void TestMainWindow::enginesBlocksAndPanels()
{
    // The block is freed and the pointer cleared, so that the constructor has to allocate a new
    // one. A block left from an earlier window could hold old data, and the check for zeroes would
    // say nothing about this one.
    std::free(gApp.ScanWorkBlock);
    gApp.ScanWorkBlock = nullptr;
    MainWindow *window = Build();
    QVERIFY(gApp.NtfsReader);
    QVERIFY(gApp.FatReader);
    QVERIFY(gApp.ExFatReader);
    QVERIFY(gApp.ExtReader);
    // The 1824-byte block starts zeroed.
    QVERIFY(gApp.ScanWorkBlock);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(gApp.ScanWorkBlock), 1824), QByteArray(1824, '\0'));
    // The panels: More Tools at construction; the others join at start-up,
    // in the order the raise walks them.
    QCOMPARE(gApp.TopWindowList.size(), 1);
    window->show();
    window->ShowHomeAtStart();
    // The order is part of the check: option menu, scan bar and details panel must follow More
    // Tools in just this sequence.
    const QList<QWidget *> expected{window->MoreToolsPanel, window->OptionMenu, window->ScanBar,
                                    window->ScanDetailsPanel};
    QList<QWidget *> panels;
    for (const auto &entry : gApp.TopWindowList)
        panels.append(entry.first);
    QCOMPARE(panels, expected);
    // Parts of the window, not windows of their own: a window manager moves,
    // raises and restores them with it.
    for (QWidget *panel : expected) {
        QCOMPARE(panel->parentWidget(), static_cast<QWidget *>(window));
        QVERIFY(!panel->isWindow());
        // A child widget without a native window of its own has no window handle.
        QVERIFY(!panel->windowHandle());
    }
    // A window that goes takes its panels out of the list.
    MainWindowEnvironment::Forget(m_window);
    // Forget() is called here and again by cleanup(), so it has to cope with a window it has
    // already dealt with.
    QVERIFY(gApp.TopWindowList.isEmpty());
    QVERIFY(!gApp.MainWnd);
}

// The fit needs more room than the window itself. At 1.25 the window is 862 pixels high, below
// 900, yet the first row goes on down to 1.0; it is 1312 wide, yet 1341 is refused. At 1.5 it
// needs 1035 + 135 = 1170 of the 1200 pixels. 1.0 is the floor, for an empty area and for a screen
// that is too small even then.
void TestMainWindow::fitScaleToScreen_data()
{
    QTest::addColumn<float>("scale");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<float>("fitted");
    QTest::newRow("1.5 on 1600 x 900 steps down twice") << 1.5f << QRect(0, 0, 1600, 900) << 1.0f;
    QTest::newRow("1.25 on 1600 x 1000 fits") << 1.25f << QRect(0, 0, 1600, 1000) << 1.25f;
    QTest::newRow("1.5 on 1920 x 1200 (1035 + 135 fits)") << 1.5f << QRect(0, 0, 1920, 1200) << 1.5f;
    QTest::newRow("too narrow by one pixel") << 1.25f << QRect(0, 0, 1341, 1000) << 1.0f;
    QTest::newRow("no screen: empty area") << 1.5f << QRect() << 1.0f;
    QTest::newRow("1.0 stays on a tiny screen") << 1.0f << QRect(0, 0, 640, 480) << 1.0f;
}

void TestMainWindow::fitScaleToScreen()
{
    QFETCH(float, scale);
    QFETCH(QRect, available);
    QFETCH(float, fitted);
    // The function is static and is given the area, so screens of any size can be tried without
    // building a window.
    QCOMPARE(MainWindow::FitScaleToScreen(scale, available), fitted);
}

void TestMainWindow::constructionFitsTheScreen()
{
    // Offscreen's one screen is 800 x 600: a window made at 1.5 builds
    // everything at 1.0.
    gApp.UiScale = 1.5f;
    // At 1.5 the window would be 1035 pixels high. Even at 1.0 its 690 pixels exceed the 600 of
    // the screen, but the scale goes no lower.
    MainWindow *window = Build();
    // The constructor writes the fitted scale back to gApp, so everything sized from it later uses
    // 1.0 too. The sizes below would be larger if a part had been built before the fit.
    QCOMPARE(gApp.UiScale, 1.0f);
    QCOMPARE(window->size(), QSize(1050, 690));
    QCOMPARE(window->WindowHeightBase, 690);
    QCOMPARE(window->OptionMenuHeightBase, 570);
    QCOMPARE(window->TitleBar->height(), 40);
    QCOMPARE(window->OptionMenu->size(), QSize(245, 590));
}

void TestMainWindow::moveToScreenCentre_data()
{
    QTest::addColumn<int>("screen");
    QTest::addColumn<bool>("moves");
    QTest::newRow("first screen") << 0 << true;
    QTest::newRow("-1") << -1 << false;
    // Screens count from 0, so their number is the first index that is out of range.
    QTest::newRow("one past the last") << QGuiApplication::screens().size() << false;
    QTest::newRow("far out") << 99 << false;
}

void TestMainWindow::moveToScreenCentre()
{
    QFETCH(int, screen);
    QFETCH(bool, moves);
    QWidget widget;
    widget.resize(200, 100);
    // A position that centring would not give, so an index out of range can be seen to leave the
    // widget where it was.
    widget.move(7, 9);
    MoveToScreenCentre(&widget, screen);
    if (!moves) {
        QCOMPARE(widget.pos(), QPoint(7, 9));
        return;
    }
    const QRect area = QGuiApplication::screens().first()->geometry();
    // The widget sits 25 pixels above the true centre. For 200 x 100 on an 800 x 600 screen at the
    // origin that is x = 300 and y = 250 - 25 = 225.
    QCOMPARE(widget.pos(), QPoint(area.x() + (area.width() - 200) / 2, area.y() + (area.height() - 100) / 2 - 25));
}

void TestMainWindow::toolbarByEdition_data()
{
    QTest::addColumn<int>("edition");
    QTest::addColumn<bool>("peBuild");
    QTest::addColumn<QVariant>("labService"); // invalid: the value is missing
    QTest::addColumn<QStringList>("rightGroup");
    QTest::addColumn<bool>("moreTools");
    QTest::addColumn<QStringList>("menu");
    // "-" stands for a separator. Where the support ticket is not offered, the separator goes with
    // it and only About is left.
    const QStringList full{"Submit Support Ticket", "-", "&About"};
    QTest::newRow("standard, lab service missing")
        << 0 << false << QVariant() << QStringList{"Help", "10"} << true << full;
    // Off and missing must give the same toolbar: the laboratory button appears only when the
    // value is present and true.
    QTest::newRow("standard, lab service off")
        << 0 << false << QVariant(false) << QStringList{"Help", "10"} << true << full;
    QTest::newRow("standard, lab service on")
        << 0 << false << QVariant(true) << QStringList{"Help", "10", "Vorlith Laboratory Services", "10"} << true
        << full;
    QTest::newRow("forensic") << 6 << false << QVariant(false)
                              << QStringList{"Recover Non Boot PC", "10", "Help", "10"} << false << full;
    QTest::newRow("forensic toolkit, lab service on")
        << 7 << false << QVariant(true) << QStringList{"Help", "10", "Vorlith Laboratory Services", "10"} << true
        << QStringList{"&About"};
    QTest::newRow("bootable drive build")
        << 0 << true << QVariant() << QStringList{"Help", "10"} << false << QStringList{"&About"};
}

void TestMainWindow::toolbarByEdition()
{
    QFETCH(int, edition);
    QFETCH(bool, peBuild);
    QFETCH(QVariant, labService);
    QFETCH(QStringList, rightGroup);
    QFETCH(bool, moreTools);
    QFETCH(QStringList, menu);
    m_env->UseEdition(ProductDataRecovery, quint8(edition), peBuild);
    // Only a valid value is stored, so the other rows really test a missing entry and not a stored
    // empty one.
    if (labService.isValid())
        m_env->SetProductKeyValue(QStringLiteral("LabService"), labService);
    MainWindow *window = Build();
    window->show();

    // The right-hand group, left to right: buttons by tool tip, gaps by
    // their width; hidden buttons are not in it.
    QGridLayout *group = nullptr;
    // The strip holds several grids, and the right-hand group is the one that contains the Help
    // button; indexOf() gives -1 for the others.
    for (QGridLayout *grid : window->ToolbarStrip->findChildren<QGridLayout *>()) {
        if (grid->indexOf(window->HelpButton) >= 0)
            group = grid;
    }
    QVERIFY(group);
    QStringList shown;
    for (int column = 0; column < group->columnCount(); ++column) {
        QLayoutItem *item = group->itemAtPosition(0, column);
        // A button adds its tool tip and an empty column its minimum width, so Help followed by a
        // gap reads "Help", "10". A hidden button still in the grid gets the prefix "hidden " and
        // makes the comparison fail.
        if (item && item->widget())
            shown << (item->widget()->isHidden() ? QStringLiteral("hidden ") : QString()) + item->widget()->toolTip();
        else
            shown << QString::number(group->columnMinimumWidth(column));
    }
    QCOMPARE(shown, rightGroup);
    QCOMPARE(window->LabServicesButton->isHidden(), !rightGroup.contains("Vorlith Laboratory Services"));
    QCOMPARE(window->RecoverNonBootButton->isHidden(), edition != 6);
    QCOMPARE(window->MoreToolsButton->isEnabled(), moreTools);
    // Every toolbar button lies inside the strip.
    for (MyButton *button : {window->MoreToolsButton, window->MoreOptionsButton, window->HelpButton}) {
        QCOMPARE(button->size(), QSize(25, 25));
        // A child's geometry is given in its parent's coordinates, so it is held against rect(),
        // which starts at 0, 0.
        QVERIFY(window->ToolbarStrip->rect().contains(button->geometry()));
    }

    QStringList entries;
    for (QAction *action : window->MoreOptionsMenu->actions()) {
        // A separator counts only after an entry has been listed. With the ticket entry hidden the
        // separator comes first and is dropped, which leaves just "&About".
        if (action->isSeparator()) {
            if (!entries.isEmpty())
                entries << QStringLiteral("-");
        } else if (action->isVisible()) {
            entries << action->text();
        }
    }
    QCOMPARE(entries, menu);
    QCOMPARE(window->MoreOptionsButton->menu(), static_cast<QMenu *>(window->MoreOptionsMenu));
}

void TestMainWindow::homeAtStart_data()
{
    QTest::addColumn<int>("edition");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("selected");
    QTest::newRow("standard") << 0 << 1 << "What To Recover";
    QTest::newRow("forensic") << 6 << 28 << "Create New Case";
    QTest::newRow("forensic toolkit") << 7 << 28 << "Create New Case";
}

void TestMainWindow::homeAtStart()
{
    QFETCH(int, edition);
    QFETCH(int, mode);
    QFETCH(QString, selected);
    m_env->UseEdition(ProductDataRecovery, quint8(edition), false);
    MainWindow *window = Build();
    // Moved away from the corner so that the checks can tell positions inside the window from
    // positions on the screen.
    window->move(100, 50);
    window->show();
    // Each kind of edition has its own start-up call, and the caller has to choose between them.
    if (edition == 6 || edition == 7)
        window->ShowForensicHomeAtStart();
    else
        window->ShowHomeAtStart();

    CustomZozozudiOptionWidget *menu = window->OptionMenu;
    QVERIFY(menu->isVisible());
    // Relative to the window, since the menu is its child: below the title bar and the strip with
    // a gap of 10, at y = 78.
    QCOMPARE(menu->pos(), QPoint(0, 40 + 28 + 10));
    QCOMPARE(window->ScanBar->GetMode(), mode);
    QVERIFY(window->ScanBar->isVisible());
    QVERIFY(window->ScanBar->m_pActionButton->isEnabled());
    // The bar's button sits right of the option menu, under the page area,
    // 12 pixels above the window's bottom edge.
    const int offset = (window->width() - menu->width()) / 2 + menu->width() - 12 - 95 / 2;
    // With a window 1050 wide and a menu of 245, whole-number division gives 402 + 245 - 12 - 47 =
    // 588 for x, and y is 690 - 95 - 12 = 583.
    QCOMPARE(window->ScanBar->pos(), QPoint(offset, window->height() - 95 - 12));
    QVERIFY(window->rect().contains(window->ScanBar->geometry()));
    QVERIFY(window->rect().contains(menu->geometry()));

    QStringList checked;
    for (CustomOptionButton *entry : menu->findChildren<CustomOptionButton *>()) {
        if (entry->isChecked())
            checked << entry->m_pTextLabel->text();
    }
    // Comparing the whole list shows that the expected entry is checked and that no second one is
    // checked beside it.
    QCOMPARE(checked, QStringList{selected});
}

void TestMainWindow::forensicCasePopUp()
{
    m_env->UseEdition(ProductDataRecovery, 6, false);
    MainWindow *window = Build();
    window->move(60, 40);
    window->show();
    ShowForensicCasePopUp(window);
    // The dialog is found among the window's children, so the window owns it and deletes it.
    auto *dialog = window->findChild<ForensicCasePopUpDlg *>();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    // The main window must stay usable while the dialog is open.
    QVERIFY(!dialog->isModal());
    const QRect area = window->geometry();
    // Centred over the window and not over the screen. The dialog is a window of its own, so the
    // main window's position of 60, 40 is part of the sum.
    QCOMPARE(dialog->pos(), QPoint(area.x() + (area.width() - dialog->width()) / 2,
                                   area.y() + (area.height() - dialog->height()) / 2));
}

void TestMainWindow::pictures_data()
{
    QTest::addColumn<int>("product");
    QTest::addColumn<QString>("name");
    QTest::newRow("data") << int(ProductDataRecovery) << "window_data_1.0";
    QTest::newRow("photo") << int(ProductPhotoRecovery) << "window_photo_1.0";
}

void TestMainWindow::pictures()
{
    QFETCH(int, product);
    QFETCH(QString, name);
    m_env->UseEdition(quint8(product), 0, false);
    MainWindow *window = Build();
    window->show();
    window->ShowHomeAtStart();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    const QImage picture = window->grab().toImage();
    // Holds only at scale 1.0, which the picture names also state.
    QCOMPARE(picture.size(), QSize(1050, 690));
    KeepPicture(picture, name);
    QVERIFY(TextFits(window->TitleText));
    // The strip's position is added to the button's, which puts both rectangles in the coordinates
    // of the strip's parent.
    for (MyButton *button : {window->MoreToolsButton, window->MoreOptionsButton, window->HelpButton})
        QVERIFY(window->ToolbarStrip->geometry().contains(button->geometry().translated(window->ToolbarStrip->pos())));
}

QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
