// Bootwright's three dialogs as they look: the layout tables by language and
// scale, the picture sets, Escape, the drag within the top band, a language
// change, and grabs of the three windows at 96 and 144 DPI.
#include "bootable/InfoDialogClass.h"
#include "bootable/QCreateBootable.h"
#include "bootable/WarningClass.h"

#include "platform/FontSubstitutes.h"

#include "BootableTestSupport.h"
#include "ButtonLooks.h"

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QMovie>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

namespace {

// A press at `local`, then a move by `by` with the left button held.
void Drag(QWidget *window, const QPoint &local, const QPoint &by)
{
    // The frame's corner plus the local point is the global position only for a window without a
    // system frame; a title bar's height would be missing from it.
    const QPoint global = window->frameGeometry().topLeft() + local;
    QMouseEvent press(QEvent::MouseButtonPress, local, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &press);
    // A move names no button of its own and carries the held one among its buttons. The local and
    // the global point shift by the same amount, as the window has not moved yet when the event is
    // made: a press at (100, 10) with `by` (40, 25) gives the local point (140, 35).
    QMouseEvent move(QEvent::MouseMove, local + by, local + by, global + by, Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(window, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, local + by, local + by, global + by, Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(window, &release);
}

// Writes a picture of the widget only when SX_SCREENSHOT_DIR names a folder, so a plain run leaves
// no files. A failed save marks the test as failed, but QVERIFY returns from this helper alone and
// the caller goes on.
void SaveGrab(QWidget *window, const QString &name)
{
    const QString folder = qEnvironmentVariable("SX_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    QVERIFY(window->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png")));
}

} // namespace

// Scale and language reach the windows through gBootable, so a test makes ScreenAndStores and
// calls Use first, then the DriveTree if it needs disks, then the window. As locals they are
// destroyed in the reverse order, which keeps settings and disks in place until the window is
// gone. Qt Test calls a _data function before its test and then runs the test once per row.
class TestBootableDialogs : public QObject
{
    Q_OBJECT

private slots:
    // The fonts the program draws with, for the grabs.
    void initTestCase()
    {
        platform::InstallFontSubstitutes();
        InitBootablePictures();
    }
    void windowLayout_data();
    void windowLayout();
    void confirmationLayout_data();
    void confirmationLayout();
    void informationLayout_data();
    void informationLayout();
    void pictureSets_data();
    void pictureSets();
    void picturesBelowScaleOne();
    void escapeLeavesWindowOpen();
    void dragOnlyFromTopBand_data();
    void dragOnlyFromTopBand();
    void languageChangeRelaysOut();
    void grabs_data();
    void grabs();
};

void TestBootableDialogs::windowLayout_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<double>("dpi");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("strip");
    QTest::addColumn<QRect>("label");
    QTest::addColumn<QRect>("status");
    QTest::addColumn<QRect>("progress");
    QTest::addColumn<QRect>("busy");
    QTest::addColumn<QRect>("create");
    QTest::addColumn<QRect>("cancel");

    // At scale 1 some values follow from others: the strip is w - 3 wide, and the busy picture
    // sits 3 above the progress bar, whose top is p. English has w 530 and p 130, so a strip of
    // 527 and a busy top of 127. The language is an int because Qt Test wants a streamed value to
    // have its column's type.
    auto row = [](const char *name, int language, int w, int labelW, QRect status, int p, int createX, int createW,
                  int cancelX) {
        QTest::newRow(name) << language << 96.0 << QSize(w, 206) << QRect(2, 2, w - 3, 26)
                            << QRect(100, 46, labelW, 16) << status << QRect(100, p, 388, 23)
                            << QRect(485, p - 3, 30, 30) << QRect(createX, 167, createW, 23)
                            << QRect(cancelX, 167, 101, 23);
    };
    row("English", LanguageEN, 530, 420, QRect(100, 96, 430, 35), 130, 242, 145, 408);
    row("German", LanguageDE, 560, 450, QRect(100, 96, 421, 35), 134, 210, 223, 445);
    row("French", LanguageFR, 550, 420, QRect(100, 95, 421, 36), 134, 205, 213, 428);
    row("Spanish", LanguageES, 550, 410, QRect(100, 92, 421, 39), 135, 210, 213, 433);
    row("Italian", LanguageIT, 520, 390, QRect(100, 96, 421, 32), 132, 233, 165, 408);
    row("Japanese", LanguageJA, 520, 390, QRect(100, 96, 421, 32), 132, 233, 165, 408);
    row("Chinese", LanguageCN, 520, 390, QRect(100, 96, 421, 32), 132, 233, 165, 408);
    row("Korean", LanguageKO, 528, 390, QRect(100, 96, 421, 36), 134, 233, 165, 408);
    row("Dutch", LanguageDU, 528, 390, QRect(100, 96, 421, 36), 134, 233, 165, 408);
    row("Brazilian Portuguese", LanguageBR, 528, 390, QRect(100, 96, 421, 36), 134, 233, 165, 408);
    row("Hindi", LanguageHI, 528, 390, QRect(100, 96, 421, 36), 134, 233, 165, 408);
    // Every number times 1.5, truncated: 527 x 1.5 = 790.5.
    QTest::newRow("English at 1.5") << int(LanguageEN) << 144.0 << QSize(795, 309) << QRect(3, 3, 790, 39)
                                    << QRect(150, 69, 630, 24) << QRect(150, 144, 645, 52) << QRect(150, 195, 582, 34)
                                    << QRect(727, 190, 45, 45) << QRect(363, 250, 217, 34) << QRect(612, 250, 151, 34);
    // 557 x 1.25 = 696.25, 223 x 1.25 = 278.75.
    QTest::newRow("German at 1.25") << int(LanguageDE) << 120.0 << QSize(700, 257) << QRect(2, 2, 696, 32)
                                    << QRect(125, 57, 562, 20) << QRect(125, 120, 526, 43) << QRect(125, 167, 485, 28)
                                    << QRect(606, 163, 37, 37) << QRect(262, 208, 278, 28) << QRect(556, 208, 126, 28);
}

// In the scaled rows x, y, width and height are cut one by one, not the right and bottom edges.
// For English at 1.5 the busy picture's (485, 127, 30, 30) gives 727.5, 190.5 and 45, so (727,
// 190, 45, 45).
void TestBootableDialogs::windowLayout()
{
    QFETCH(int, language);
    QFETCH(double, dpi);
    bootabletest::ScreenAndStores screen;
    // With the resize setting off the scale would stay 1 at any DPI, and the 120 and 144 DPI rows
    // would fail.
    screen.Use(dpi, true, language);
    bootabletest::DriveTree tree;
    const auto window = tree.Window();

    QTEST(window->size(), "size");
    QCOMPARE(window->minimumSize(), window->maximumSize());
    QCOMPARE(window->frame->geometry(), QRect(QPoint(0, 0), window->size()));
    QTEST(window->label_3->geometry(), "strip");
    QTEST(window->label->geometry(), "label");
    QTEST(window->label_2->geometry(), "status");
    QTEST(window->progressBar->geometry(), "progress");
    QTEST(window->ProcessLabel->geometry(), "busy");
    QTEST(window->CreateBootable->geometry(), "create");
    QTEST(window->CancelButton->geometry(), "cancel");
    // The close button is a square as high as the strip, cut the same way: 26 x 1.25 = 32.5 gives
    // 32, and 26 x 1.5 gives 39.
    const int side = int(26.0f * gBootable.UiScale);
    QCOMPARE(window->TitleCloseButton()->size(), QSize(side, side));
    QVERIFY(window->windowFlags() & Qt::FramelessWindowHint);
    // No drive in the tree: the status line says why Create is off.
    QVERIFY(!window->label_2->isHidden());
    // isHidden is asked, not isVisible: the window is never shown in this test, so isVisible would
    // be false for the status line and the progress bar alike.
    QVERIFY(window->progressBar->isHidden());
}

// The header is 727 wide at 144 DPI, while 484 x 1.5 is 726, so the second row has numbers of its
// own and cannot be worked out from the first.
void TestBootableDialogs::confirmationLayout_data()
{
    QTest::addColumn<double>("dpi");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("header");
    QTest::addColumn<QRect>("ok");
    QTest::addColumn<QSize>("picture");
    QTest::newRow("96 dpi") << 96.0 << QSize(489, 172) << QRect(3, 3, 484, 26) << QRect(252, 137, 101, 23)
                            << QSize(66, 66);
    QTest::newRow("144 dpi") << 144.0 << QSize(733, 258) << QRect(4, 4, 727, 39) << QRect(378, 205, 151, 34)
                             << QSize(99, 99);
}

void TestBootableDialogs::confirmationLayout()
{
    QFETCH(double, dpi);
    bootabletest::ScreenAndStores screen;
    screen.Use(dpi, true);
    WarningClass dialog;
    QTEST(dialog.size(), "size");
    QTEST(dialog.HeaderLabel->geometry(), "header");
    QTEST(dialog.OkButton->geometry(), "ok");
    // The picture grows with the scale, 66 x 1.5 = 99, unlike the button pictures below.
    QTEST(dialog.ImageLabel->pixmap(Qt::ReturnByValue).size(), "picture");
    QCOMPARE(dialog.HeaderLabel->text(), QStringLiteral("Confirm Operation"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Bootwright - Confirm Operation"));
    // The buttons keep the 96 pictures at every scale.
    QVERIFY(dialog.OkButton->styleSheet().startsWith(
        QStringLiteral("QPushButton{border-image: url(:/images/img_ButtonNormal.png)}")));
    // Start and end are compared separately, so rules between them can change without a failure,
    // but the text colour has to stay the last rule.
    QVERIFY(dialog.OkButton->styleSheet().endsWith(QStringLiteral("QPushButton {color : #ffffff;}")));
    QVERIFY(dialog.CancelButton->styleSheet().startsWith(
        QStringLiteral("QPushButton{border-image: url(:/images/img_BigButton.png)}")));
}

void TestBootableDialogs::informationLayout_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<double>("dpi");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("recreate");
    QTest::addColumn<QRect>("text");
    QTest::addColumn<QRect>("hint");
    // Four rows share these two. Chinese has both texts higher at scale 1, at 32 and 80 instead of
    // 43 and 86, and languageChangeRelaysOut uses that difference to recognise a new layout.
    const QRect text(77, 43, 312, 40), hint(77, 86, 311, 40);
    QTest::newRow("English") << int(LanguageEN) << 96.0 << QSize(430, 180) << QRect(160, 134, 150, 26) << text << hint;
    QTest::newRow("Korean") << int(LanguageKO) << 96.0 << QSize(430, 180) << QRect(160, 134, 150, 26) << text << hint;
    QTest::newRow("German") << int(LanguageDE) << 96.0 << QSize(430, 180) << QRect(115, 134, 190, 26) << text << hint;
    QTest::newRow("Hindi") << int(LanguageHI) << 96.0 << QSize(430, 180) << QRect(140, 134, 170, 26) << text << hint;
    QTest::newRow("Chinese") << int(LanguageCN) << 96.0 << QSize(430, 180) << QRect(170, 134, 140, 26)
                             << QRect(77, 32, 312, 40) << QRect(77, 80, 311, 40);
    QTest::newRow("German at 1.5") << int(LanguageDE) << 144.0 << QSize(645, 270) << QRect(172, 201, 285, 39)
                                   << QRect(115, 64, 468, 60) << QRect(115, 129, 466, 60);
}

void TestBootableDialogs::informationLayout()
{
    QFETCH(int, language);
    QFETCH(double, dpi);
    bootabletest::ScreenAndStores screen;
    screen.Use(dpi, true, language);
    InfoDialogClass dialog;
    QTEST(dialog.size(), "size");
    // Named by the program and the dialog (not by the form, "InfoDialog").
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Bootwright - Information"));
    QTEST(dialog.RecreateButton->geometry(), "recreate");
    QTEST(dialog.label->geometry(), "text");
    QTEST(dialog.label_2->geometry(), "hint");
    QCOMPARE(dialog.HeaderLabel->text(), QStringLiteral("Information"));
    // The point size is 9 in the 96 and the 144 DPI rows alike, so UiScale must not be multiplied
    // into it.
    QCOMPARE(dialog.RecreateButton->font().pointSize(), 9);
}

void TestBootableDialogs::pictureSets_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<double>("scale");
    QTest::addColumn<QStringList>("closePictures");
    QTest::newRow("96") << ":/images/" << 1.0
                        << QStringList{"img_Close.png", "img_ClosePress.png", "img_CloseDis.png"};
    const QStringList title{"img_TitleClose.png", "img_TitleCloseHover.png", "img_TitleClosePressed.png"};
    QTest::newRow("120-DPI") << ":/images/120-DPI/" << 1.25 << title;
    QTest::newRow("144-DPI") << ":/images/144-DPI/" << 1.5 << title;
}

// Every picture the dialogs and their style sheets name, in every set, at
// the set's size; the busy animation moves.
void TestBootableDialogs::pictureSets()
{
    QFETCH(QString, folder);
    QFETCH(double, scale);
    QFETCH(QStringList, closePictures);
    const QStringList pictures = QStringList{"Bootable.png", "img_ButtonNormal.png", "img_ButtonHover.png",
                                             "img_BigButton.png", "img_BigButtonActive.png", "img_SelectRegion.png",
                                             "img_Warning.png"}
                                 + closePictures;
    for (const QString &name : pictures)
        QVERIFY2(!QImage(folder + name).isNull(), qPrintable(folder + name));
    QCOMPARE(QImage(folder + QStringLiteral("Bootable.png")).size(), QSize(int(64 * scale), int(64 * scale)));
    QMovie busy(folder + QStringLiteral("img_Scan.gif"));
    QVERIFY(busy.isValid());
    // A still picture has one frame, and a format that cannot count its frames reports 0, so both
    // fail here.
    QVERIFY(busy.frameCount() > 1);
    // The forms' own defaults.
    QVERIFY(!QImage(QStringLiteral(":/images/img_warning.png")).isNull());
}

// At 72 DPI there is no picture set: no picture styles, the 96 pictures.
void TestBootableDialogs::picturesBelowScaleOne()
{
    bootabletest::ScreenAndStores screen;
    screen.Use(72.0, true);
    QCOMPARE(gBootable.UiScale, 0.75f);
    bootabletest::DriveTree tree;
    const auto window = tree.Window();
    QVERIFY(window->CreateBootable->styleSheet().startsWith(QLatin1String("QPushButton {color : #ffffff;}")));
    QVERIFY(!window->CreateBootable->styleSheet().contains(QLatin1String("url(")));
    QCOMPARE(window->CancelButton->styleSheet(), QString());
    // The picture is not shrunk with the scale: 64 x 0.75 would be 48.
    QCOMPARE(window->ImageLabel->pixmap(Qt::ReturnByValue).size(), QSize(64, 64));
    InfoDialogClass info;
    QCOMPARE(info.CancelButton->styleSheet(), QStringLiteral("QPushButton {color : #000000;}"));
    QCOMPARE(info.ImageLbl->pixmap(Qt::ReturnByValue).size(), QSize(67, 67));

    // The new scale is tested on a window built after Use, now with a picture set of its own: 64 x
    // 1.25 = 80.
    screen.Use(120.0, true);
    const auto larger = tree.Window();
    QVERIFY(larger->TitleCloseButton()->styleSheet().contains(QStringLiteral(":/images/120-DPI/img_TitleClose.png")));
    QCOMPARE(larger->ImageLabel->pixmap(Qt::ReturnByValue).size(), QSize(80, 80));
}

// A QDialog by itself closes on Escape and presses its default button on Return, so the main
// window has to keep both keys from doing that.
void TestBootableDialogs::escapeLeavesWindowOpen()
{
    bootabletest::ScreenAndStores screen;
    screen.Use(96.0, false);
    bootabletest::DriveTree tree;
    const auto window = tree.Window();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QTest::keyClick(window.get(), Qt::Key_Escape);
    QVERIFY(window->isVisible());
    QCOMPARE(window->result(), 0);
    QTest::keyClick(window.get(), Qt::Key_Return);
    QVERIFY(window->isVisible());
    // The small dialogs keep the standard keys: Escape hides them.
    window->CreateBootableStart();
    // CreateBootableStart is called directly, as the empty tree leaves the Create button off. It
    // has to return while the confirmation is open: a blocking exec() would hold the test before
    // this line.
    QVERIFY(window->ConfirmationDialog()->isVisible());
    QTest::keyClick(window->ConfirmationDialog(), Qt::Key_Escape);
    QVERIFY(!window->ConfirmationDialog()->isVisible());
}

// The band's height follows a different rule in each dialog. The main window's ends at 26 even at
// 1.5, row 26 included. The information dialog's grows with the scale, 26 x 1.5 = 39, so at 1.5 a
// press at 35 drags it and one at 40 does not, while the confirmation stays put at 35.
void TestBootableDialogs::dragOnlyFromTopBand_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<double>("dpi");
    QTest::addColumn<int>("pressY");
    QTest::addColumn<bool>("moves");
    QTest::newRow("window, in the strip") << "window" << 96.0 << 10 << true;
    QTest::newRow("window, band's last row") << "window" << 144.0 << 26 << true;
    // The drawn strip is 39 high at this scale, so this press lands on the strip and still below
    // the band.
    QTest::newRow("window, below 26 at 1.5") << "window" << 144.0 << 30 << false;
    QTest::newRow("window, below the strip") << "window" << 96.0 << 60 << false;
    QTest::newRow("confirmation, at 1.5 below 26") << "confirmation" << 144.0 << 35 << false;
    QTest::newRow("confirmation, in the band") << "confirmation" << 96.0 << 20 << true;
    QTest::newRow("information, at 1.5 within 39") << "information" << 144.0 << 35 << true;
    QTest::newRow("information, at 1.5 below 39") << "information" << 144.0 << 40 << false;
}

void TestBootableDialogs::dragOnlyFromTopBand()
{
    QFETCH(QString, dialog);
    QFETCH(double, dpi);
    QFETCH(int, pressY);
    QFETCH(bool, moves);
    bootabletest::ScreenAndStores screen;
    screen.Use(dpi, true);
    bootabletest::DriveTree tree;
    const auto window = tree.Window();
    QWidget *target = dialog == QLatin1String("window")         ? static_cast<QWidget *>(window.get())
                      : dialog == QLatin1String("confirmation") ? static_cast<QWidget *>(window->ConfirmationDialog())
                                                                : window->InformationDialog();
    target->move(100, 100);
    target->show();
    QVERIFY(QTest::qWaitForWindowExposed(target));
    // Read after the window is exposed, since a window manager may place it elsewhere than move()
    // asked.
    const QPoint before = target->pos();
    Drag(target, QPoint(100, pressY), QPoint(40, 25));
    QCOMPARE(target->pos(), moves ? before + QPoint(40, 25) : before);
    // The release has to clear this flag. It is shared through gBootable, so one left on would
    // carry over into the next row.
    QVERIFY(!gBootable.DialogDragActive);
}

void TestBootableDialogs::languageChangeRelaysOut()
{
    bootabletest::ScreenAndStores screen;
    screen.Use(96.0, false);
    InfoDialogClass info;
    // The English position is checked first, so the 32 below can only come from the change.
    QCOMPARE(info.label->y(), 43);
    gBootable.Language = LanguageCN;
    QEvent change(QEvent::LanguageChange);
    // Setting gBootable.Language tells no widget by itself; the event does. sendEvent delivers it
    // before returning, so the checks need no event loop.
    QApplication::sendEvent(&info, &change);
    QCOMPARE(info.label->y(), 32);
    QCOMPARE(info.RecreateButton->geometry(), QRect(170, 134, 140, 26));
    // No catalogue is installed in this test, so the text is still the English source; the
    // positions are what show the language.
    QCOMPARE(info.label->text(), QStringLiteral("Boot Media has some components missing and has failed the self-test."));
}

void TestBootableDialogs::grabs_data()
{
    QTest::addColumn<double>("dpi");
    QTest::newRow("96dpi") << 96.0;
    QTest::newRow("144dpi") << 144.0;
}

void TestBootableDialogs::grabs()
{
    QFETCH(double, dpi);
    bootabletest::ScreenAndStores screen;
    screen.Use(dpi, true);
    bootabletest::DriveTree tree;
    // Added before the window is built: Window() closes the watcher, so a disk that came later
    // would not be announced.
    tree.sys.AddDisk(fakes::FakeDisk(QStringLiteral("sdb")));
    const auto window = tree.Window();
    QCOMPARE(window->DiskComboBox->currentText(), QStringLiteral("SanDisk Cruzer Blade "));
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    const QString suffix = QString::fromLatin1(QTest::currentDataTag());
    // Each as drawn: every shown button has its words or its picture (one
    // without words a tooltip), and the words of the enabled ones can be
    // read on their face.
    QStringList faults;
    // A QVERIFY in here leaves only the lambda, and the test goes on to the next window. The
    // faults are collected by reference and judged at the end, so one run reports those of all
    // three windows.
    const auto read = [&faults](QWidget *top) {
        QVERIFY(QTest::qWaitForWindowExposed(top));
        QStringList readings;
        faults += buttonlooks::Faults(top, &readings);
        // With no button read there would be no faults either, and the final check would pass on
        // nothing.
        QVERIFY2(!readings.isEmpty(), qPrintable(top->objectName() + QStringLiteral(": no button read")));
    };
    SaveGrab(window.get(), QStringLiteral("bootwright_window_") + suffix);
    read(window.get());
    window->CreateBootableStart();
    SaveGrab(window->ConfirmationDialog(), QStringLiteral("bootwright_confirmation_") + suffix);
    read(window->ConfirmationDialog());
    window->InformationDialog()->show();
    SaveGrab(window->InformationDialog(), QStringLiteral("bootwright_information_") + suffix);
    read(window->InformationDialog());
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

// Makes a full QApplication, which widgets need. The moc file is included below because the
// Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestBootableDialogs)
#include "tst_bootable_dialogs.moc"
