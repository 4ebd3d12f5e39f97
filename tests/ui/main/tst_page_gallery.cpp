// A gallery of the main window: each of its 28 pages, reached the way a
// user reaches it, and the widget kit's dialogs, in the Light, Dark and
// Vibrant themes at the scale SX_GALLERY_SCALE gives (ctest runs it at 1.0
// offscreen and at 1.5 on a virtual X server, see CMakeLists.txt). A picture of each, as a plain X server (no compositor) shows
// the window with the panels floating over it, goes to SX_GALLERY_DIR for a
// person to look at. A Qt message of a broken look or wiring fails the test
// (the guard every test carries). The round action button is cut to its
// circle on the screen.
//
// It takes some seconds: three windows, 84 page switches with their slides
// and 51 dialogs are built and painted.
#include "MainTestSupport.h"

#include "core/ScrollBarStyleSheet.h"
#include "disk/DriveRecords.h"
#include "forensic/HashSaveConfirmDlg.h"
#include "ui/kit/DeepScanInfoDlg.h"
#include "ui/kit/ExtendedMediumMessageDlg.h"
#include "ui/kit/ExtendedMessageDlg.h"
#include "ui/kit/ExtendedSmallMessageDlg.h"
#include "ui/kit/FileMask.h"
#include "ui/kit/FullVersionDlg.h"
#include "ui/kit/ImageCreatedMessageDlg.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/MemoryWarning.h"
#include "ui/kit/MsgIconKind.h"
#include "ui/kit/MsgInfoDlg.h"
#include "ui/kit/ProgressDlg.h"
#include "ui/kit/RawZozozudiMessage.h"
#include "ui/kit/SaveMessageWdgt.h"
#include "ui/kit/SwitchToDeepScanDialog.h"
#include "ui/main/AboutDlg.h"
#include "ui/main/CustomScanWidget.h"
#include "ui/main/CustomZozozudiOptionWidget.h"
#include "ui/main/MoreToolsWdgt.h"
#include "ui/main/ScanDetailsWdgt.h"
#include "ui/results/SavingMainWindow.h"
#include "ui/results/SavingSettingsWindow.h"

#include <QPainter>
#include <QtMath>

#include <cmath>
#include <functional>
#include <memory>

namespace {

float GalleryScale()
{
    bool ok = false;
    const float scale = qEnvironmentVariable("SX_GALLERY_SCALE").toFloat(&ok);
    return ok && scale > 0.0f ? scale : 1.0f;
}

// The widget as drawn, transparent where it draws nothing.
QImage Drawn(QWidget *widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// What a plain X server shows of a top-level widget at its place: its
// pixels as they are stored (premultiplied, alpha dropped, so transparent
// ones are black), inside its mask where it has one.
void DrawAsPlainX(QPainter &painter, QWidget *widget, const QPoint &origin)
{
    const QImage drawn = Drawn(widget);
    const QImage stored =
        QImage(drawn.constBits(), drawn.width(), drawn.height(), drawn.bytesPerLine(), QImage::Format_RGB32).copy();
    const QPoint at = widget->geometry().topLeft() - origin;
    painter.save();
    if (!widget->mask().isEmpty())
        painter.setClipRegion(widget->mask().translated(at));
    painter.drawImage(at, stored);
    painter.restore();
}

// The screen around the main window: the window with its panels (parts
// of it), then any panel that is a window of its own where it is shown, on
// a black desktop; `windowAt` gets the window's corner in the picture.
QImage ScreenOf(MainWindow *window, QPoint *windowAt = nullptr)
{
    const QList<QWidget *> panels{window->MoreToolsPanel, window->ScanDetailsPanel, window->OptionMenu,
                                  window->ScanBar};
    QRect area = window->geometry();
    for (QWidget *panel : panels) {
        if (panel->isVisible() && panel->isWindow())
            area |= panel->geometry();
    }
    QImage screen(area.size(), QImage::Format_RGB32);
    screen.fill(Qt::black);
    QPainter painter(&screen);
    DrawAsPlainX(painter, window, area.topLeft());
    for (QWidget *panel : panels) {
        if (panel->isVisible() && panel->isWindow())
            DrawAsPlainX(painter, panel, area.topLeft());
    }
    if (windowAt)
        *windowAt = window->geometry().topLeft() - area.topLeft();
    return screen;
}

// How each page comes up: the option menu's entries as a click on them, the
// flows' later pages as the scan bar and the pages call them.
struct PageSwitch
{
    int page;
    std::function<void(MainWindow *)> show;
};

std::function<void(MainWindow *)> MenuEntry(void (CustomZozozudiOptionWidget::*clicked)())
{
    return [clicked](MainWindow *window) { (window->OptionMenu->*clicked)(); };
}

const QList<PageSwitch> &PageSwitches()
{
    using Menu = CustomZozozudiOptionWidget;
    static const QList<PageSwitch> switches = {
        {PageWhatToRecover, MenuEntry(&Menu::OnWhatToRecoverClicked)},
        {PageRecoverFrom, MenuEntry(&Menu::OnRecoverFromClicked)},
        {PageLostVolumeSearch, &MainWindow::SlideToLostVolumeSearchPage},
        {PageLostVolumeScan, &MainWindow::SlideToLostVolumeScanPage},
        {PageCreateZozozudiDrive, MenuEntry(&Menu::OnRecoverFromNonBootingMacClicked)},
        {PageResumeZozozudi, MenuEntry(&Menu::OnResumeZozozudiClicked)},
        {PageCreateImage, MenuEntry(&Menu::OnCreateImageClicked)},
        {PageImageCreation, &MainWindow::ReshowImageCreationPage},
        {PageZozozudiFromImage, MenuEntry(&Menu::OnRecoverFromImageClicked)},
        {PageGeneral, MenuEntry(&Menu::OnGeneralClicked)},
        {PageRawFileFormats, MenuEntry(&Menu::OnFileFormatsClicked)},
        {PageVirtualMachine, MenuEntry(&Menu::OnVirtualDriveMountClicked)},
        {PageVirtualMachineDrive, &MainWindow::SlideToVirtualMachineDrivePage},
        {PageRAIDMain, MenuEntry(&Menu::OnRAIDZozozudiHomeClicked)},
        {PageRAIDZozozudi, &MainWindow::SlideToRAIDZozozudiPage},
        {PageForensicHashSettings, MenuEntry(&Menu::OnForensicSettingsClicked)},
        {PageForensicCalculateHash, &MainWindow::ShowForensicCalculateHashPage},
        {PageForensicHashResult, &MainWindow::SlideToForensicHashResultPage},
        {PageFindFileByHash, &MainWindow::ShowFindFileByHashPage},
        {PageVerifyImageByHash, &MainWindow::ShowVerifyImageByHashPage},
        {PageForensicLoadImage, MenuEntry(&Menu::OnForensicLoadImageClicked)},
        {PageForensicDiskImage, &MainWindow::SlideToForensicDiskImagePage},
        {PageOnlineNASZozozudi, MenuEntry(&Menu::OnOnlineNASZozozudiClicked)},
        {PageForensicDriveList, MenuEntry(&Menu::OnCreateForensicImageClicked)},
        {PageForensicForm, &MainWindow::SlideToForensicFormPage},
        {PageForensicImageOptions, &MainWindow::SlideToForensicImageOptionsPage},
        {PageForensicImaging, &MainWindow::SlideToForensicImagingPage},
        // Last, as it hides the option menu; no source is chosen, so the
        // page comes up without a scan.
        {PageScanResult, &MainWindow::ShowScanResultPage},
    };
    return switches;
}

// The kit's dialogs, each over the What To Recover page.
struct DialogMaker
{
    const char *name;
    std::function<QDialog *()> make;
};

const QList<DialogMaker> &DialogMakers()
{
    static int answer = 0;
    static const QList<DialogMaker> makers = {
        {"deep_scan_info", [] { return new DeepScanInfoDlg(PageWhatToRecover); }},
        {"message", [] { return new ExtendedMessageDlg(PageWhatToRecover, MsgIconQuestion); }},
        {"medium_message", [] { return new ExtendedMediumMessageDlg(PageWhatToRecover, MsgIconInformation); }},
        {"small_message", [] { return new ExtendedSmallMessageDlg(PageWhatToRecover, MsgIconWarning); }},
        {"file_mask", [] { return new FileMask(PageWhatToRecover); }},
        {"full_version", [] { return new FullVersionDlg(PageWhatToRecover); }},
        {"image_created", [] { return new ImageCreatedMessageDlg(PageWhatToRecover); }},
        {"memory_warning", [] { return new MemoryWarning(PageWhatToRecover, &answer); }},
        {"memory_confirm", [] { return new MemoryWarnConfirm(PageWhatToRecover); }},
        {"info", [] { return new MsgInfoDlg(PageWhatToRecover); }},
        {"progress", [] { return new ProgressDlg(PageWhatToRecover); }},
        {"raw_recovery", [] { return new RawZozozudiMessage(PageWhatToRecover); }},
        {"save_message", [] { return new SaveMessageWdgt(PageWhatToRecover); }},
        {"hash_save", [] {
             auto *dialog = new HashSaveConfirmDlg(PageForensicHashResult);
             dialog->ResetChoices();
             return dialog;
         }},
        {"switch_to_deep_scan", [] { return new SwitchToDeepScanDialog; }},
        // The dialogs a new user meets first.
        {"recover", [] { return new QSavingMainWindow(PageWhatToRecover); }},
        {"saving_options_filter",
         [] {
             auto *options = new SavingSettingsWindow(PageWhatToRecover);
             options->OnAddFilterTabClicked();
             options->AddFilterFileToList();
             return options;
         }},
        {"about", [] { return new AboutDlg(PageWhatToRecover); }},
    };
    return makers;
}

const char *ThemeName(int theme)
{
    switch (theme) {
    case ThemeLight: return "Light";
    case ThemeDark: return "Dark";
    default: return "Vibrant";
    }
}

void AddThemeRows()
{
    QTest::addColumn<int>("theme");
    for (int theme : {int(ThemeLight), int(ThemeDark), int(ThemeVibrant)})
        QTest::newRow(ThemeName(theme)) << theme;
}

} // namespace

class TestPageGallery : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void pages_data();
    void pages();
    void dialogs_data();
    void dialogs();
    void roundButtonOnThePage_data();
    void roundButtonOnThePage();

private:
    // A window in `theme` at the gallery's scale, on What To Recover as
    // after start-up.
    MainWindow *Build(int theme);
    // "<theme>_<scale>_": the start of the pictures' names.
    static QString NamePrefix(int theme);
    static void Keep(const QImage &image, const QString &name);

    MainWindowEnvironment *m_env = nullptr;
    MainWindow *m_window = nullptr;
};

void TestPageGallery::initTestCase()
{
    m_env = new MainWindowEnvironment;
}

void TestPageGallery::cleanupTestCase()
{
    delete m_env;
}

void TestPageGallery::cleanup()
{
    MainWindowEnvironment::Forget(m_window);
    FreeGlobalDriveList();
    gApp.PageTransitionBusy = false;
    m_env->UseEdition(ProductDataRecovery, 0, false);
}

MainWindow *TestPageGallery::Build(int theme)
{
    gApp.Theme = quint8(theme);
    gApp.UiScale = GalleryScale();
    ScrollBarStyleSheet composer;
    m_window = new MainWindow;
    m_window->move(40, 40);
    m_window->show();
    m_window->ShowHomeAtStart();
    return m_window;
}

QString TestPageGallery::NamePrefix(int theme)
{
    return QStringLiteral("%1_%2_").arg(QLatin1String(ThemeName(theme))).arg(double(GalleryScale()), 0, 'f', 1);
}

void TestPageGallery::Keep(const QImage &image, const QString &name)
{
    const QString folder = qEnvironmentVariable("SX_GALLERY_DIR");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    QVERIFY(image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png")));
}

void TestPageGallery::pages_data()
{
    AddThemeRows();
}

void TestPageGallery::pages()
{
    QFETCH(int, theme);
    MainWindow *window = Build(theme);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // The window is built at the scale asked for: the screen holds it.
    QCOMPARE(gApp.UiScale, GalleryScale());
    QSet<int> seen;
    for (const PageSwitch &entry : PageSwitches()) {
        entry.show(window);
        QWidget *page = window->PageWidget(entry.page);
        QVERIFY2(page, qPrintable(QString::number(entry.page)));
        // A part of the window's page area: a page that is a window of its
        // own shows nowhere inside the main window.
        QVERIFY2(!page->isWindow(), qPrintable(QString::number(entry.page)));
        // The slides have ended and the page fills the page area.
        QTRY_VERIFY2(page->isVisible() && page->pos() == QPoint(0, 0) && !gApp.PageTransitionBusy,
                     qPrintable(QStringLiteral("page %1").arg(entry.page)));
        Keep(ScreenOf(window), NamePrefix(theme) + QStringLiteral("page%1").arg(entry.page, 2, 10, QLatin1Char('0')));
        // A flow step that locks the option menu leaves it locked; the
        // next page shows it as a switch from the menu would.
        window->OptionMenu->EnableOptions();
        seen << entry.page;
    }
    QCOMPARE(seen.size(), 28);
}

void TestPageGallery::dialogs_data()
{
    AddThemeRows();
}

void TestPageGallery::dialogs()
{
    QFETCH(int, theme);
    Build(theme);
    for (const DialogMaker &maker : DialogMakers()) {
        std::unique_ptr<QDialog> dialog(maker.make());
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        QImage picture(dialog->size(), QImage::Format_RGB32);
        picture.fill(Qt::black);
        QPainter painter(&picture);
        DrawAsPlainX(painter, dialog.get(), dialog->geometry().topLeft());
        painter.end();
        Keep(picture, NamePrefix(theme) + QLatin1String(maker.name));
        dialog->close();
    }
}

void TestPageGallery::roundButtonOnThePage_data()
{
    AddThemeRows();
}

// On What To Recover the round Next button stands over the page: around
// its circle, inside its square, the screen shows the page itself.
void TestPageGallery::roundButtonOnThePage()
{
    QFETCH(int, theme);
    MainWindow *window = Build(theme);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    CustomScanWidget *bar = window->ScanBar;
    QTRY_VERIFY(bar->isVisible() && bar->m_pActionButton->isVisible());

    QPoint windowAt;
    const QImage screen = ScreenOf(window, &windowAt);
    // The page as it draws without the bar over it.
    bar->hide();
    const QImage page = Drawn(window).convertToFormat(QImage::Format_RGB32);
    bar->show();
    const QRect button(bar->m_pActionButton->mapToGlobal(QPoint(0, 0)) - window->geometry().topLeft(),
                       bar->m_pActionButton->size());
    // Just outside the circle, every 15 degrees, where the page lies
    // under the square.
    QWidget *pageWidget = window->PageWidget(PageWhatToRecover);
    const QRect under = button.intersected(QRect(pageWidget->mapTo(window, QPoint(0, 0)), pageWidget->size()));
    const QPointF centre = QRectF(button).center();
    const double radius = button.width() / 2.0 + 1.5;
    int checked = 0;
    for (int degrees = 0; degrees < 360; degrees += 15) {
        const double angle = qDegreesToRadians(double(degrees));
        const QPoint point(qRound(centre.x() + radius * std::cos(angle)), qRound(centre.y() + radius * std::sin(angle)));
        if (!under.contains(point))
            continue;
        const QColor shown = screen.pixelColor(point + windowAt);
        const QColor beneath = page.pixelColor(point);
        QVERIFY2(shown == beneath, qPrintable(QStringLiteral("(%1, %2): %3 on the screen, %4 on the page")
                                                  .arg(point.x())
                                                  .arg(point.y())
                                                  .arg(shown.name(), beneath.name())));
        QVERIFY2(shown.red() + shown.green() + shown.blue() > 30, qPrintable(shown.name()));
        ++checked;
    }
    QVERIFY(checked >= 4);
    // Inside the circle, below its text, the button's own picture.
    const QPoint middle = (centre + QPointF(0, radius * 0.6)).toPoint();
    QVERIFY(screen.pixelColor(middle + windowAt) != page.pixelColor(middle));
}

QTEST_MAIN(TestPageGallery)
#include "tst_page_gallery.moc"
