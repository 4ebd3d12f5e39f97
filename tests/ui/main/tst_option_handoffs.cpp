// The option menu's selection and hand-offs and the scan start: which scan a
// chosen source gets, the fresh result page for every scan (the old one cut
// off), the geometry stored, clicks and hand-offs while a slide runs, the
// menu's backgrounds as drawn (pictures kept under <build>/screenshots/main),
// and a saved scan of a real FAT32 volume opened through the hand-off.
#include "MainTestSupport.h"
#include "ModalAnswer.h"

#include "TestPaths.h"
#include "disk/DriveRecords.h"
#include "model/FoundModel.h"
#include "saving/ThreadForSavingScanInfo.h"
#include "tests/saving/SavingSupport.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/KitLabels.h"
#include "ui/kit/OptionButtons.h"
#include "ui/kit/ResultViews.h"
#include "ui/main/CustomZozozudiOptionWidget.h"
#include "ui/results/ScanResultPageWdgt.h"
#include "ui/setup/ResumeZozozudiWdgt.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

using Choice = MainWindow::ScanChoice;
using Menu = CustomZozozudiOptionWidget;

Q_DECLARE_METATYPE(MainWindow::ScanChoice)

namespace {

// A drive of `kind`; volumes with the raw-region mark and file-system kind
// given.
std::unique_ptr<Drive, void (*)(Drive *)> MakeDrive(int kind, quint8 rawRegion = 0, quint8 fileSys = 0)
{
    std::unique_ptr<Drive, void (*)(Drive *)> drive(kind < 0 ? nullptr : NewDrive(quint8(kind)), FreeDrive);
    if (drive && drive->Volume()) {
        drive->Volume()->RawRegion = rawRegion;
        drive->Volume()->FileSysKind = fileSys;
    }
    return drive;
}

// Each channel within `tolerance` of `expected`.
bool Near(QRgb pixel, const QColor &expected, int tolerance)
{
    return qAbs(qRed(pixel) - expected.red()) <= tolerance && qAbs(qGreen(pixel) - expected.green()) <= tolerance
           && qAbs(qBlue(pixel) - expected.blue()) <= tolerance;
}

// The pixels of a widget's outermost ring of 2 pixels.
QVector<QRgb> EdgePixels(const QImage &image)
{
    QVector<QRgb> out;
    for (int x = 0; x < image.width(); ++x)
        for (int y : {0, 1, image.height() - 2, image.height() - 1})
            out << image.pixel(x, y);
    for (int y = 2; y < image.height() - 2; ++y)
        for (int x : {0, 1, image.width() - 2, image.width() - 1})
            out << image.pixel(x, y);
    return out;
}

} // namespace

class TestOptionHandOffs : public QObject
{
    Q_OBJECT

private:
    MainWindowEnvironment *m_env = nullptr;
    MainWindow *m_window = nullptr;

    MainWindow *Build()
    {
        m_window = new MainWindow;
        m_window->move(40, 40);
        m_window->show();
        m_window->OptionMenu->show();
        return m_window;
    }

private slots:
    void initTestCase() { m_env = new MainWindowEnvironment; }
    void cleanupTestCase() { delete m_env; }
    void cleanup()
    {
        gApp.SelectedDrive = nullptr;
        MainWindowEnvironment::Forget(m_window);
        gApp.PageTransitionBusy = false;
        gApp.OpticalSourceSelected = 0;
        m_env->UseEdition(ProductDataRecovery, 0, false);
    }

    void scanChoice_data();
    void scanChoice();
    void forensicScanChoice();
    void resultPageReplaced();
    void selectionBackgrounds_data();
    void selectionBackgrounds();
    void forensicToolAtFirstPlace();
    void busyClicks();
    void resultPageShowClearsAStaleFlag();
    void backKeepsTheMarkedOption();
    void reshowByFlow();
    void resumePageHandsOff();
    void optionMenuPictures_data();
    void optionMenuPictures();
    void resultStatePicture();
    void savedScanThroughHandOff();
};

void TestOptionHandOffs::scanChoice_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("rawRegion");
    QTest::addColumn<int>("fileSys");
    QTest::addColumn<bool>("optical");
    QTest::addColumn<Choice>("switchOff");
    QTest::addColumn<Choice>("switchOn");
    QTest::newRow("fixed disk") << 0 << 0 << 0 << false << Choice::Raw << Choice::Raw;
    QTest::newRow("removable disk") << 4 << 0 << 0 << false << Choice::Raw << Choice::Raw;
    QTest::newRow("disk image") << 6 << 0 << 0 << false << Choice::Raw << Choice::Raw;
    QTest::newRow("removable disk image") << 9 << 0 << 0 << false << Choice::Raw << Choice::Raw;
    QTest::newRow("Lost Drive") << 1 << 16 << 2 << false << Choice::Deep << Choice::Deep;
    QTest::newRow("raw image volume") << 10 << 16 << 2 << false << Choice::Deep << Choice::Deep;
    QTest::newRow("raw mark on NTFS is no raw region") << 1 << 16 << 4 << false << Choice::Quick << Choice::Deep;
    QTest::newRow("NTFS volume") << 1 << 0 << 4 << false << Choice::Quick << Choice::Deep;
    QTest::newRow("found partition") << 2 << 0 << 2 << false << Choice::Quick << Choice::Deep;
    QTest::newRow("APFS volume") << 26 << 0 << 9 << false << Choice::Quick << Choice::Deep;
    QTest::newRow("optical disc ignores the drive") << 0 << 0 << 0 << true << Choice::Quick << Choice::Deep;
    QTest::newRow("optical disc without a drive") << -1 << 0 << 0 << true << Choice::Quick << Choice::Deep;
    QTest::newRow("RAW volume kind: no scan") << 15 << 0 << 0 << false << Choice::None << Choice::None;
    QTest::newRow("virtual RAID disk: no scan") << 16 << 0 << 0 << false << Choice::None << Choice::None;
    QTest::newRow("no drive: no scan") << -1 << 0 << 0 << false << Choice::None << Choice::None;
}

void TestOptionHandOffs::scanChoice()
{
    QFETCH(int, kind);
    QFETCH(int, rawRegion);
    QFETCH(int, fileSys);
    QFETCH(bool, optical);
    QFETCH(Choice, switchOff);
    QFETCH(Choice, switchOn);
    const auto drive = MakeDrive(kind, quint8(rawRegion), quint8(fileSys));
    QCOMPARE(MainWindow::ScanChoiceFor(drive.get(), optical, false), switchOff);
    QCOMPARE(MainWindow::ScanChoiceFor(drive.get(), optical, true), switchOn);
}

void TestOptionHandOffs::forensicScanChoice()
{
    const auto image = MakeDrive(6);
    QCOMPARE(MainWindow::ForensicScanChoiceFor(image.get(), false), Choice::Raw);
    QCOMPARE(MainWindow::ForensicScanChoiceFor(image.get(), true), Choice::Raw);
    const auto volume = MakeDrive(7, 0, 4);
    QCOMPARE(MainWindow::ForensicScanChoiceFor(volume.get(), false), Choice::ForensicQuick);
    QCOMPARE(MainWindow::ForensicScanChoiceFor(volume.get(), true), Choice::ForensicDeep);
}

// Two scans in a row of a source that gets no scan (so no reader runs): each
// gets its own page, the first one's signals no longer reach the window, the
// window is in its result state and the store holds its geometry.
void TestOptionHandOffs::resultPageReplaced()
{
    MainWindow *window = Build();
    const auto drive = MakeDrive(16);
    gApp.SelectedDrive = drive.get();
    const int startPage = window->CurrentPage;

    InvokeResultPageRecover(); // no result page shown: nothing happens
    window->OptionMenu->GoScanResult();
    QPointer<ScanResultPageWdgt> first = gApp.ScanResultPage;
    QVERIFY(first && first->isVisible());
    QCOMPARE(window->TargetPage, int(PageScanResult));
    QCOMPARE(window->CurrentPage, startPage);
    QVERIFY(!window->OptionMenu->isVisible());
    QVERIFY(!window->ToolbarStrip->isVisible());
    QVERIFY(!window->PageWidget(startPage)->isVisible());
    for (CustomOptionButton *option : {window->OptionMenu->m_pWhatToRecover, window->OptionMenu->m_pForensicTool})
        QVERIFY(!option->isChecked());
    const auto store = m_env->settings.Open({QStringLiteral("Vorlith"), QStringLiteral("DataZozozudiGeometrySettings")});
    QCOMPARE(store->Value(QStringLiteral("geometry")).toByteArray(), window->saveGeometry());

    window->OptionMenu->GoScanResult();
    QVERIFY(gApp.ScanResultPage != first);
    QVERIFY(first); // deleted once the event loop runs
    emit first->OnGoBack();
    QVERIFY(!window->OptionMenu->isVisible());
    QTRY_VERIFY(!first);

    // Back on the new page: the start page again with strip and menu.
    gApp.ScanResultPage->hide();
    emit gApp.ScanResultPage->OnGoBack();
    QVERIFY(window->OptionMenu->isVisible());
    QVERIFY(window->ToolbarStrip->isVisible());
}

void TestOptionHandOffs::selectionBackgrounds_data()
{
    QTest::addColumn<int>("theme");
    QTest::addColumn<QString>("recoverFrom");
    QTest::addColumn<QString>("nas");
    QTest::addColumn<QString>("raid");
    QTest::newRow("Vibrant") << int(ThemeVibrant) << "#5EB9B1" << "#5EB9B1" << "#4992C8";
    QTest::newRow("Dark") << int(ThemeDark) << "#212121" << "#212121" << "#212121";
    QTest::newRow("Light") << int(ThemeLight) << "#F6F7F9" << "#F6F7F9" << "#F6F7F9";
}

void TestOptionHandOffs::selectionBackgrounds()
{
    QFETCH(int, theme);
    QFETCH(QString, recoverFrom);
    QFETCH(QString, nas);
    QFETCH(QString, raid);
    gApp.Theme = quint8(theme);
    MainWindow *window = Build();
    Menu *menu = window->OptionMenu;
    menu->SelectRecoverFromOption();
    QVERIFY(menu->OptionsFrame->styleSheet().contains(recoverFrom));
    QVERIFY(menu->m_pRecoverFrom->isChecked());
    menu->SelectOnlineNASZozozudiOption();
    QVERIFY(menu->OptionsFrame->styleSheet().contains(nas));
    QVERIFY(menu->m_pRecoverNASOnline->isChecked());
    QVERIFY(!menu->m_pRecoverFrom->isChecked());
    menu->SelectRAIDZozozudiOption();
    QVERIFY(menu->OptionsFrame->styleSheet().contains(raid));
    // Load Case keeps its state, every other option goes.
    menu->m_pLoadCase->setChecked(false);
    menu->SelectForensicLoadImageOption();
    QVERIFY(!menu->m_pRAIDZozozudi->isChecked() && !menu->m_pLoadCase->isChecked());
}

void TestOptionHandOffs::forensicToolAtFirstPlace()
{
    gApp.Theme = ThemeVibrant;
    MainWindow *window = Build();
    for (ForensicToolEntry &entry : gApp.ForensicToolList)
        entry.Position = entry.ToolId == 30 ? 1 : entry.ToolId == 10 ? 3 : 2;
    window->OptionMenu->OnOtherSelectedOptionClicked();
    QCOMPARE(window->TargetPage, int(PageFindFileByHash));
    QVERIFY(window->OptionMenu->m_pForensicTool->isChecked());
    QVERIFY(window->OptionMenu->OptionsFrame->styleSheet().contains(QLatin1String("#9FC48B")));
    QVERIFY(gApp.PageTransitionBusy);
    QTRY_VERIFY(!gApp.PageTransitionBusy);
    QCOMPARE(window->CurrentPage, int(PageFindFileByHash));
}

// While a slide runs, a click unchecks its own option (Forensic Settings and
// the tool keep theirs), Load Case still switches, the scan bar's hand-offs
// uncheck the option they name or do nothing.
void TestOptionHandOffs::busyClicks()
{
    MainWindow *window = Build();
    Menu *menu = window->OptionMenu;
    window->TargetPage = window->CurrentPage = PageWhatToRecover;
    gApp.PageTransitionBusy = true;
    const struct {
        CustomOptionButton *button;
        void (Menu::*click)();
        bool keepsCheck;
    } clicks[] = {
        {menu->m_pRAIDZozozudi, &Menu::OnRAIDZozozudiHomeClicked, false},
        {menu->m_pRecoverFrom, &Menu::OnRecoverFromClicked, false},
        {menu->m_pGeneral, &Menu::OnGeneralClicked, false},
        {menu->m_pCreateImage, &Menu::GoImageCreationPage, false},
        {menu->m_pCreateNewCase, &Menu::GoForensicImageOptions, false},
        {menu->m_pVirtualMachineZozozudi, &Menu::GoVirtualMachineDrive, false},
        {menu->m_pForensicSettings, &Menu::OnForensicSettingsClicked, true},
        {menu->m_pForensicTool, &Menu::OnOtherSelectedOptionClicked, true},
    };
    for (const auto &click : clicks) {
        click.button->setChecked(true);
        (menu->*click.click)();
        QCOMPARE(click.button->isChecked(), click.keepsCheck);
        QCOMPARE(window->TargetPage, int(PageWhatToRecover));
    }
    menu->GoRAIDVolumeScan();
    QVERIFY(gApp.HomeOptionsEnabled);
    QCOMPARE(window->TargetPage, int(PageWhatToRecover));

    menu->OnForensicLoadImageClicked();
    QCOMPARE(window->TargetPage, int(PageForensicLoadImage));
    QVERIFY(menu->m_pLoadCase->isChecked());
}

void TestOptionHandOffs::resultPageShowClearsAStaleFlag()
{
    MainWindow *window = Build();
    gApp.PageTransitionBusy = true;
    gApp.SelectedDrive = nullptr;
    window->OptionMenu->OnResultPageShow();
    QVERIFY(!gApp.PageTransitionBusy);
    QCOMPARE(window->TargetPage, int(PageScanResult));
    QCOMPARE(gApp.DialogParent, static_cast<QWidget *>(window));
}

void TestOptionHandOffs::backKeepsTheMarkedOption()
{
    gApp.Theme = ThemeVibrant;
    MainWindow *window = Build();
    Menu *menu = window->OptionMenu;
    menu->SelectResumeZozozudiOption();
    window->FlowStartPage = PageResumeZozozudi;
    window->TargetPage = window->CurrentPage = PageLostVolumeScan;
    menu->SelectRecoverFromOption();
    menu->BackToResumeZozozudi();
    QVERIFY(menu->OptionsFrame->styleSheet().contains(QLatin1String("#CA83A4")));
    QVERIFY(menu->m_pRecoverFrom->isChecked());
    QCOMPARE(window->TargetPage, int(PageResumeZozozudi));
    QTRY_VERIFY(!gApp.PageTransitionBusy);
    // A second Back while nothing runs is taken; one during a slide is not.
    gApp.PageTransitionBusy = true;
    menu->BackToRecoverFrom();
    QCOMPARE(window->TargetPage, int(PageResumeZozozudi));
}

// The return from the result page marks the flow's option.
void TestOptionHandOffs::reshowByFlow()
{
    MainWindow *window = Build();
    Menu *menu = window->OptionMenu;
    const struct {
        int source;
        CustomOptionButton *marked;
    } rows[] = {
        {PageRecoverFrom, menu->m_pRecoverFrom},       {PageZozozudiFromImage, menu->m_pRecoverFromImage},
        {PageCreateImage, menu->m_pCreateImage},       {PageResumeZozozudi, menu->m_pResumeZozozudi},
        {PageVirtualMachine, menu->m_pVirtualMachineZozozudi}, {PageRAIDMain, menu->m_pRAIDZozozudi},
        {PageWhatToRecover, menu->m_pRecoverFrom},
    };
    for (const auto &row : rows) {
        menu->ReshowLostVolumeScan(row.source);
        QVERIFY2(row.marked->isChecked(), qPrintable(QString::number(row.source)));
    }
    menu->ReshowVirtualMachineDrive(PageResumeZozozudi);
    QVERIFY(menu->m_pResumeZozozudi->isChecked());
    menu->ReshowVirtualMachineDrive(PageVirtualMachine);
    QVERIFY(menu->m_pVirtualMachineZozozudi->isChecked());
}

// The resume page's Continue leaves through the menu: a lost-partition scan
// to the lost-partition page, a saved scan to a fresh result page.
void TestOptionHandOffs::resumePageHandsOff()
{
    MainWindow *window = Build();
    ResumeZozozudiWdgt *resume = window->ResumeZozozudiPage;
    QVERIFY(resume->OpenSavedScan && resume->OpenSavedVolumeScan && resume->GoResumedVolumeScan);
    window->TargetPage = window->CurrentPage = PageResumeZozozudi;
    resume->GoResumedVolumeScan(QStringLiteral("/nonexistent/search.dat"));
    QCOMPARE(window->TargetPage, int(PageLostVolumeScan));
    QTRY_VERIFY(!gApp.PageTransitionBusy);

    QPointer<ScanResultPageWdgt> before = gApp.ScanResultPage;
    resume->OpenSavedScan(QStringLiteral("/nonexistent/scan.dat"));
    QVERIFY(gApp.ScanResultPage != before);
    QCOMPARE(window->TargetPage, int(PageScanResult));
    QVERIFY(!window->OptionMenu->isVisible());
}

// The menu as drawn with an option selected, in every theme: the frame's
// top row in the option's colour, the selected entry inside its boundary
// frame (its edge differs from the same entry unselected).
void TestOptionHandOffs::optionMenuPictures_data()
{
    QTest::addColumn<int>("theme");
    QTest::addColumn<bool>("tool");
    QTest::addColumn<QString>("top");
    QTest::newRow("Vibrant, Recover From") << int(ThemeVibrant) << false << "#5EB9B1";
    QTest::newRow("Vibrant, forensic tool") << int(ThemeVibrant) << true << "#A59CD2";
    QTest::newRow("Dark, Recover From") << int(ThemeDark) << false << "#212121";
    QTest::newRow("Dark, forensic tool") << int(ThemeDark) << true << "#212121";
    QTest::newRow("Light, Recover From") << int(ThemeLight) << false << "#F6F7F9";
    QTest::newRow("Light, forensic tool") << int(ThemeLight) << true << "#F6F7F9";
}

void TestOptionHandOffs::optionMenuPictures()
{
    QFETCH(int, theme);
    QFETCH(bool, tool);
    QFETCH(QString, top);
    gApp.Theme = quint8(theme);
    MainWindow *window = Build();
    Menu *menu = window->OptionMenu;
    CustomOptionButton *entry = tool ? menu->m_pForensicTool : menu->m_pRecoverFrom;
    entry->show();
    const QImage plain = entry->grab().toImage();
    tool ? menu->SelectOtherSelectedOption() : menu->SelectRecoverFromOption();
    QVERIFY(entry->isChecked());
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    const QImage picture = menu->grab().toImage();
    static const char *const themes[] = {"", "light", "dark", "vibrant"};
    KeepPicture(picture, QStringLiteral("option_menu_%1_%2")
                             .arg(QLatin1String(themes[theme]), tool ? QStringLiteral("tool") : QStringLiteral("recover_from")));

    const QRect frame(menu->OptionsFrame->mapTo(menu, QPoint(0, 0)), menu->OptionsFrame->size());
    const QRgb topPixel = picture.pixel(frame.center().x(), frame.top() + 2);
    QVERIFY2(Near(topPixel, QColor(top), 6), qPrintable(QColor(topPixel).name()));
    const QImage selected = entry->grab().toImage();
    QCOMPARE(selected.size(), plain.size());
    QVERIFY(EdgePixels(selected) != EdgePixels(plain));
}

// The window in its scan-result state: the result page starts right under
// the title bar, where the toolbar strip was.
void TestOptionHandOffs::resultStatePicture()
{
    gApp.Theme = ThemeVibrant;
    MainWindow *window = Build();
    const auto drive = MakeDrive(16);
    gApp.SelectedDrive = drive.get();
    window->OptionMenu->GoScanResult();
    ScanResultPageWdgt *page = gApp.ScanResultPage;
    QVERIFY(page && page->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(window));
    const QImage picture = window->grab().toImage();
    KeepPicture(picture, QStringLiteral("window_scan_result"));

    const int titleBottom = window->TitleBar->mapTo(window, QPoint(0, window->TitleBar->height())).y();
    const QPoint pageTop = page->mapTo(window, QPoint(0, 0));
    QVERIFY(!window->ToolbarStrip->isVisible());
    QCOMPARE(pageTop.y(), titleBottom);
    // The row under the title bar is the page's own top row.
    const QImage pageImage = page->grab().toImage();
    const int x = page->width() / 2;
    QCOMPARE(QColor(picture.pixel(pageTop.x() + x, titleBottom + 1)), QColor(pageImage.pixel(x, 1)));
}

// A saved scan of a real FAT32 volume opened through the hand-off: a fresh
// result page lists what was saved, no option is checked and the menu stays
// hidden until the page's Back.
void TestOptionHandOffs::savedScanThroughHandOff()
{
    if (QStandardPaths::findExecutable("mkfs.vfat", {"/usr/sbin", "/sbin"}).isEmpty()
        || QStandardPaths::findExecutable("mcopy").isEmpty())
        QSKIP("dosfstools and mtools are needed");
    QTemporaryDir dir;
    QProcess make;
    make.start(QStringLiteral("bash"), {FixtureScript("make_fat.sh"), dir.path()});
    QVERIFY2(make.waitForFinished(-1) && make.exitCode() == 0, make.readAllStandardError().constData());
    const QString image = dir.filePath(QStringLiteral("save32.img"));
    const QString saved = dir.filePath(QStringLiteral("scan.DAT"));
    quint64 files = 0;
    {
        FoundTreeFeed feed;
        QVERIFY(savetest::LoadFatImage(image, feed));
        files = gApp.FoundFileCount;
        QVERIFY(files > 5);
        ThreadForSavingScanInfo writer;
        QSignalSpy completed(&writer, &ThreadForSavingScanInfo::CompleteProcess);
        writer.SetSaveParams(reinterpret_cast<const char16_t *>(saved.utf16()), 1, 3);
        QVERIFY(writer.wait(60000));
        QCOMPARE(completed.count(), 1);
        ClearFoundModel();
    }

    MainWindow *window = Build();
    window->OptionMenu->SelectRecoverFromOption();
    // The loaded scan ends with the scan's completion notice, answered here.
    QString notice;
    AnswerNextModal([&notice](QWidget *dialog) {
        for (const QLabel *label : dialog->findChildren<QLabel *>())
            notice += label->text() + QLatin1Char('\n');
        dialog->close();
    }, 120000);
    window->OptionMenu->OpenSavedScan(saved);
    ScanResultPageWdgt *page = gApp.ScanResultPage;
    QVERIFY(page && page->isVisible());
    // The loading thread may be done before a spy could see it finish.
    QTRY_VERIFY_WITH_TIMEOUT(page->m_ScanInfoThread.isFinished(), 60000);
    QTRY_VERIFY_WITH_TIMEOUT(!notice.isEmpty(), 60000);
    CancelPendingAnswers();
    QVERIFY2(notice.contains(QLatin1String("Scanning Completed Successfully!")), qPrintable(notice));
    QTRY_VERIFY_WITH_TIMEOUT(page->m_pBackButton->isEnabled(), 20000);
    QCOMPARE(quint64(gApp.FoundFileCount), files);
    QVERIFY(page->m_pNormalListTree->topLevelItemCount() + page->m_pFileListTree->topLevelItemCount() > 0);
    QCOMPARE(window->TargetPage, int(PageScanResult));
    QVERIFY(!window->OptionMenu->isVisible());
    for (CustomOptionButton *option : window->OptionMenu->findChildren<CustomOptionButton *>())
        QVERIFY2(!option->isChecked(), qPrintable(option->objectName()));

    // A restored scan leaves without a question; the menu comes back.
    page->OnBack();
    QVERIFY(!page->isVisible());
    QVERIFY(window->OptionMenu->isVisible());
    QVERIFY(!gApp.FoundListHead);
    FreeGlobalDriveList();
}

QTEST_MAIN(TestOptionHandOffs)
#include "tst_option_handoffs.moc"
