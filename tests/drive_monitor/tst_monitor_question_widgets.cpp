// The drive monitor's exit question, stop question and information window:
// sizes and rectangles by scale and language, pictures and button skins by
// picture set, what a language change keeps and empties, the translation
// context of each text, OK hiding the information window, and the drag by
// the top band.
#include "drive_monitor/MonitorStartup.h"
#include "drive_monitor/MonitorState.h"
#include "drive_monitor/app/QuestionWidgets.h"

#include "ContextTranslator.h"

#include "PictureLooks.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QWindow>
#include <QtTest>

#include <memory>

namespace {

// A kind other than "close" or "confirm" gives the information window, so data rows must spell
// those two exactly. The windows get no parent, which leaves the unique_ptr as their owner.
std::unique_ptr<QWidget> Build(const QString &kind)
{
    if (kind == QLatin1String("close"))
        return std::make_unique<CloseWgt>(nullptr);
    if (kind == QLatin1String("confirm"))
        return std::make_unique<ConfarmetionClass>(nullptr);
    return std::make_unique<InfoDialogClass>(nullptr);
}

QWidget *Child(QWidget *window, const char *name)
{
    return window->findChild<QWidget *>(QLatin1String(name));
}

// An unknown name gives a null QRect, so the comparison fails with a message instead of crashing
// on a null pointer. The position is relative to the widget's parent.
QRect Rect(QWidget *window, const char *name)
{
    QWidget *w = Child(window, name);
    return w ? QRect(w->pos(), w->size()) : QRect();
}

// qobject_cast passes null through, so a missing widget, one that is no QLabel and a label without
// a picture give false alike.
bool HasPicture(QWidget *window, const char *name)
{
    auto *label = qobject_cast<QLabel *>(Child(window, name));
    return label && !label->pixmap(Qt::ReturnByValue).isNull();
}

} // namespace

// The cases set scale and language in gMonitor, build one or more of the three windows, and
// inspect their children by object name or public member. That order matters, because texts,
// rectangles, skins and pictures are taken up at construction. languageChange and dragByTopBand
// then send events straight to a window, while answers clicks the buttons. The windows have no
// parent; their tie to the main window comes from gMonitor.MainWindow, which
// transientForMainWindow sets and clears.
class TestMonitorQuestionWidgets : public QObject
{
    Q_OBJECT

private slots:
    void informationIconIsNoWhiteSquare_data();
    void informationIconIsNoWhiteSquare();
    // QtTest finds this slot by its name and runs it before the tests, though some are declared
    // above it. The pictures have to be set up before a window is built.
    void initTestCase() { InitMonitorPictures(); }
    void transientForMainWindow_data();
    void transientForMainWindow();
    void cleanup()
    {
        gMonitor.Scale = 1.0f;
        gMonitor.SetLanguage(QStringLiteral("EN"));
    }
    void looksByScale_data();
    void looksByScale();
    void rectanglesByLanguage_data();
    void rectanglesByLanguage();
    void languageChange();
    void translationContexts();
    void answers();
    void dragByTopBand_data();
    void dragByTopBand();
};

// Fifteen rows: three windows at five scales. 1.75 uses the 144-DPI set like 1.5, while 0.75 has
// no set. kind is a char pointer, so the last column wraps it in QByteArray to compare text;
// against a bare literal, addresses would be compared.
void TestMonitorQuestionWidgets::looksByScale_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<float>("scale");
    QTest::addColumn<QString>("skinFolder"); // "-": black text alone
    QTest::addColumn<bool>("picture");
    for (const char *kind : {"close", "confirm", "info"}) {
        QTest::addRow("%s 1", kind) << kind << 1.0f << ":/images/img_BigButton.png" << true;
        QTest::addRow("%s 1.25", kind) << kind << 1.25f << ":/images/Resources/120-DPI/img_BigButton.png" << true;
        QTest::addRow("%s 1.5", kind) << kind << 1.5f << ":/images/Resources/144-DPI/img_BigButton.png" << true;
        QTest::addRow("%s 1.75", kind) << kind << 1.75f << ":/images/Resources/144-DPI/img_BigButton.png" << true;
        // No set: the form's information picture stays, the stop question
        // shows none.
        QTest::addRow("%s 0.75", kind) << kind << 0.75f << "-" << (QByteArray(kind) != "confirm");
    }
}

void TestMonitorQuestionWidgets::looksByScale()
{
    QFETCH(QString, kind);
    QFETCH(float, scale);
    QFETCH(QString, skinFolder);
    QFETCH(bool, picture);
    gMonitor.Scale = scale;
    auto window = Build(kind);
    QVERIFY(window->isHidden());
    QVERIFY(window->windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(window->windowModality(), Qt::ApplicationModal);
    // Named by the program and the question (no form's name).
    const QString title = kind == QLatin1String("close")     ? QStringLiteral("Spindlewarde - Exit")
                          : kind == QLatin1String("confirm") ? QStringLiteral("Spindlewarde - Confirm")
                                                             : QStringLiteral("Spindlewarde - Information");
    QCOMPARE(window->windowTitle(), title);
    // Sizes are cut to whole pixels: at 0.75 the window is 300 by 105, and the header (1, 1, 398,
    // 26) becomes (0, 0, 298, 19).
    QCOMPARE(window->size(), QSize(int(400 * scale), int(140 * scale)));
    QCOMPARE(Rect(window.get(), "HeaderLabel"), QRect(int(1 * scale), int(1 * scale), int(398 * scale), int(26 * scale)));

    const char *pictureLabel = kind == QLatin1String("confirm") ? "label_2" : "InageLbl";
    QCOMPARE(HasPicture(window.get(), pictureLabel), picture);
    for (QPushButton *button : window->findChildren<QPushButton *>()) {
        const QString sheet = button->styleSheet();
        QVERIFY(sheet.endsWith(QStringLiteral("QPushButton {color : #000000;}")));
        if (skinFolder == QLatin1String("-")) {
            QCOMPARE(sheet, QStringLiteral("QPushButton {color : #000000;}"));
        } else {
            QVERIFY2(sheet.contains(skinFolder), qPrintable(sheet));
            // section splits the sheet at "url(": piece 1 begins with the normal skin's path and
            // piece 2 with the hover skin's, and the second section cuts at the closing bracket.
            // Loading the path as a QImage shows that the resource exists; a sheet without that
            // piece gives an empty path and fails as well.
            const QString skin = sheet.section(QStringLiteral("url("), 1, 1).section(QLatin1Char(')'), 0, 0);
            QVERIFY2(!QImage(skin).isNull(), qPrintable(skin));
            const QString hover = sheet.section(QStringLiteral("url("), 2, 2).section(QLatin1Char(')'), 0, 0);
            QVERIFY2(hover.endsWith(QStringLiteral("img_BigButtonActive.png")) && !QImage(hover).isNull(), qPrintable(hover));
        }
    }

    window->show();
    // The layout is checked once the window is on screen. mapTo turns the corner of a nested child
    // into window coordinates, so widgets inside other widgets are measured against the window
    // too.
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // Nothing lies outside the window.
    for (QWidget *child : window->findChildren<QWidget *>())
        QVERIFY2(window->rect().contains(QRect(child->mapTo(window.get(), QPoint()), child->size())),
                 qPrintable(child->objectName()));
    const QString shots = qEnvironmentVariable("SX_SCREENSHOT_DIR");
    // The stop and information windows take their messages from the caller, so sample texts are
    // put in; the exit question brings its own. This comes after the checks because it overwrites
    // labels.
    if (!shots.isEmpty() && QDir().mkpath(shots) && (scale == 1.0f || scale == 1.25f || scale == 1.5f)) {
        if (auto *c = qobject_cast<ConfarmetionClass *>(window.get())) {
            c->HeaderLabel->setText(QStringLiteral("Stop"));
            c->InfoLbl->setText(QStringLiteral("The scan is running."));
            c->label->setText(QStringLiteral("Do you want to stop it?"));
        } else if (auto *i = qobject_cast<InfoDialogClass *>(window.get())) {
            i->HeaderLabel->setText(QStringLiteral("Information"));
            i->label->setText(QStringLiteral("The disk clone is finished."));
            i->label_2->setText(QStringLiteral("Every sector was copied."));
        }
        window->grab().save(shots + QStringLiteral("/%1_%2.png").arg(kind).arg(double(scale)));
    }
}

// Languages differ among themselves, not just from English: OK sits at (309, 105) for HI but (306,
// 102) for BR, and the stop question's text is 38 high in German but 40 in Hindi. Fractions are
// cut, so a button of 80 by 26 at scale 1 is 100 by 32 at 1.25.
void TestMonitorQuestionWidgets::rectanglesByLanguage_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("language");
    QTest::addColumn<float>("scale");
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QRect>("rect");
    QTest::newRow("close buttons at 1.25") << "close" << "EN" << 1.25f << "YesButton" << QRect(272, 127, 100, 32);
    QTest::newRow("close No at 1.25") << "close" << "EN" << 1.25f << "NoButton" << QRect(382, 127, 100, 32);
    QTest::newRow("close label in German") << "close" << "DE" << 1.0f << "label" << QRect(86, 36, 311, 37);
    QTest::newRow("confirm English") << "confirm" << "EN" << 1.0f << "InfoLbl" << QRect(86, 36, 311, 37);
    QTest::newRow("confirm German") << "confirm" << "DE" << 1.0f << "InfoLbl" << QRect(80, 36, 290, 38);
    QTest::newRow("confirm Spanish question") << "confirm" << "ES" << 1.0f << "label" << QRect(80, 77, 317, 20);
    QTest::newRow("confirm Hindi") << "confirm" << "HI" << 1.0f << "InfoLbl" << QRect(80, 36, 290, 40);
    QTest::newRow("confirm picture") << "confirm" << "EN" << 1.5f << "label_2" << QRect(12, 51, 100, 100);
    QTest::newRow("info English hint") << "info" << "EN" << 1.0f << "label_2" << QRect(86, 77, 311, 22);
    QTest::newRow("info Korean") << "info" << "KO" << 1.0f << "label" << QRect(80, 36, 290, 37);
    QTest::newRow("info Hindi OK") << "info" << "HI" << 1.0f << "OkButton" << QRect(309, 105, 80, 26);
    QTest::newRow("info Brazil OK") << "info" << "BR" << 1.0f << "OkButton" << QRect(306, 102, 80, 26);
    QTest::newRow("info Dutch hint at 1.5") << "info" << "DU" << 1.5f << "label_2" << QRect(120, 115, 468, 43);
}

void TestMonitorQuestionWidgets::rectanglesByLanguage()
{
    QFETCH(QString, kind);
    QFETCH(QString, language);
    QFETCH(float, scale);
    QFETCH(QString, widget);
    gMonitor.Scale = scale;
    gMonitor.SetLanguage(language);
    auto window = Build(kind);
    // QTEST fetches the expected value from the "rect" column itself, which is why there is no
    // QFETCH for it.
    QTEST(Rect(window.get(), qPrintable(widget)), "rect");
}

// The exit question gets its texts back; the other two lose what a caller
// set, header included; pictures, fonts and skins stay; the geometry
// follows the new language but the hint's Hindi size was chosen once.
void TestMonitorQuestionWidgets::languageChange()
{
    // Hindi must be set before the windows are built, since the hint's font size is chosen in
    // construction: 9 points here, and still 9 after the switch to English.
    gMonitor.SetLanguage(QStringLiteral("HI"));
    CloseWgt close(nullptr);
    ConfarmetionClass confirm(nullptr);
    InfoDialogClass info(nullptr);
    QCOMPARE(info.label_2->font().pointSize(), 9);
    confirm.InfoLbl->setText(QStringLiteral("The scan is running."));
    info.label->setText(QStringLiteral("Done."));
    const QString skin = close.YesButton->styleSheet();

    gMonitor.SetLanguage(QStringLiteral("EN"));
    // sendEvent runs each window's handler before it returns, so the checks below need no event
    // loop. It takes no ownership, so one event on the stack serves the three windows.
    QEvent change(QEvent::LanguageChange);
    for (QWidget *w : {static_cast<QWidget *>(&close), static_cast<QWidget *>(&confirm), static_cast<QWidget *>(&info)})
        QCoreApplication::sendEvent(w, &change);

    QCOMPARE(close.HeaderLabel->text(), QStringLiteral("Exit"));
    QCOMPARE(close.label->text(), QStringLiteral("Are you sure you want to exit?"));
    QCOMPARE(close.YesButton->text(), QStringLiteral("Yes"));
    QCOMPARE(close.YesButton->styleSheet(), skin);
    QVERIFY(HasPicture(&close, "InageLbl"));
    // Whoever keeps the stop or information window through a language change must set its header
    // and message again. The rectangle below is the English one; Hindi had (80, 36, 290, 40).
    QVERIFY(confirm.HeaderLabel->text().isEmpty());
    QVERIFY(confirm.InfoLbl->text().isEmpty());
    QCOMPARE(Rect(&confirm, "InfoLbl"), QRect(86, 36, 311, 37));
    QVERIFY(HasPicture(&confirm, "label_2"));
    QVERIFY(info.HeaderLabel->text().isEmpty());
    QVERIFY(info.label->text().isEmpty());
    QCOMPARE(info.OkButton->text(), QStringLiteral("OK"));
    QCOMPARE(Rect(&info, "OkButton"), QRect(306, 102, 80, 26));
    QCOMPARE(info.label_2->font().pointSize(), 9);
    QVERIFY(HasPicture(&info, "InageLbl"));
}

// The form's texts in the form's context, the constructor's in the class's.
void TestMonitorQuestionWidgets::translationContexts()
{
    // Installed before the windows are built, because they translate their texts in construction.
    // It answers with context, bar and source text, so a label shows which context was asked.
    ContextTranslator translator;
    QCoreApplication::installTranslator(&translator);
    CloseWgt close(nullptr);
    ConfarmetionClass confirm(nullptr);
    InfoDialogClass info(nullptr);
    // Qt passes the removal on to windows as a LanguageChange through the event loop. Running the
    // loop before the last comparison would fetch the texts again without this translator.
    QCoreApplication::removeTranslator(&translator);
    // Qt looks up a translation by context and source text together, so renaming a form or class
    // cuts its texts off from translations filed under the old name.
    QCOMPARE(close.YesButton->text(), QStringLiteral("m_pCloseWgt|Yes"));
    QCOMPARE(close.HeaderLabel->text(), QStringLiteral("CloseWgt|Exit"));
    QCOMPARE(close.label->text(), QStringLiteral("CloseWgt|Are you sure you want to exit?"));
    QCOMPARE(confirm.NoButton->text(), QStringLiteral("ConfermDlg|No"));
    QCOMPARE(confirm.HeaderLabel->text(), QStringLiteral("ConfarmetionClass|Information"));
    QCOMPARE(info.OkButton->text(), QStringLiteral("InfoDialog|OK"));
    QCOMPARE(info.HeaderLabel->text(), QStringLiteral("InfoDialogClass|Information"));
    QCOMPARE(info.windowTitle(), QStringLiteral("InfoDialog|Spindlewarde - Information"));
}

// OK hides the information window; Yes and No of the questions only signal.
void TestMonitorQuestionWidgets::answers()
{
    InfoDialogClass info(nullptr);
    info.show();
    QVERIFY(QTest::qWaitForWindowExposed(&info));
    QTest::mouseClick(info.OkButton, Qt::LeftButton);
    QVERIFY(info.isHidden());

    CloseWgt close(nullptr);
    ConfarmetionClass confirm(nullptr);
    // A QSignalSpy counts from its creation on, so both stand before the clicks. The single count
    // for Yes also shows that clicking No does not set it off.
    QSignalSpy yes(close.YesButton, &QPushButton::clicked), stop(confirm.YesButton, &QPushButton::clicked);
    close.show();
    confirm.show();
    QVERIFY(QTest::qWaitForWindowExposed(&close));
    QVERIFY(QTest::qWaitForWindowExposed(&confirm));
    QTest::mouseClick(close.YesButton, Qt::LeftButton);
    QTest::mouseClick(close.NoButton, Qt::LeftButton);
    QTest::mouseClick(confirm.YesButton, Qt::LeftButton);
    QCOMPARE(yes.count(), 1);
    QCOMPARE(stop.count(), 1);
    // Both questions are still open after their clicks, so the code that shows them has to react
    // to clicked and hide them.
    QVERIFY(close.isVisible());
    QVERIFY(confirm.isVisible());
}

// The band ends at 26 times the scale, that row included: 26 at scale 1 and 39 at 1.5. One pixel
// lower, at 27 or 40, a press no longer drags.
void TestMonitorQuestionWidgets::dragByTopBand_data()
{
    QTest::addColumn<float>("scale");
    QTest::addColumn<int>("pressY");
    QTest::addColumn<bool>("follows");
    QTest::newRow("1, y 26") << 1.0f << 26 << true;
    QTest::newRow("1, y 27") << 1.0f << 27 << false;
    QTest::newRow("1.5, y 39") << 1.5f << 39 << true;
    QTest::newRow("1.5, y 40") << 1.5f << 40 << false;
}

void TestMonitorQuestionWidgets::dragByTopBand()
{
    QFETCH(float, scale);
    QFETCH(int, pressY);
    QFETCH(bool, follows);
    gMonitor.Scale = scale;
    CloseWgt close(nullptr);
    close.move(100, 100);
    close.show();
    QVERIFY(QTest::qWaitForWindowExposed(&close));
    const QPoint before = close.frameGeometry().topLeft();
    const QPoint press(150, pressY);
    // Events made by hand and sent straight to the window hit the exact pixel row. In the move
    // below no button changes, so its button is NoButton, while the left one is listed as held, as
    // in a real drag.
    QMouseEvent down(QEvent::MouseButtonPress, press, close.mapToGlobal(press), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(&close, &down);
    const QPoint to = press + QPoint(40, 30);
    QMouseEvent move(QEvent::MouseMove, to, close.mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&close, &move);
    QMouseEvent up(QEvent::MouseButtonRelease, to, close.mapToGlobal(to), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&close, &up);
    // Asks whether the window moved and not how far, which keeps the case independent of small
    // corrections by a window manager.
    QCOMPARE(close.frameGeometry().topLeft() != before, follows);
    // The flag is shared through gMonitor, so it must be off after the release whether or not the
    // press began a drag.
    QVERIFY(!gMonitor.DialogDragActive);
}

void TestMonitorQuestionWidgets::transientForMainWindow_data()
{
    QTest::addColumn<QString>("kind");
    for (const char *kind : {"close", "confirm", "info"})
        QTest::newRow(kind) << kind;
}

// Shown over the main window, each is transient for it: a window manager
// moves, raises and minimises it with that window.
void TestMonitorQuestionWidgets::transientForMainWindow()
{
    QFETCH(QString, kind);
    QWidget main;
    main.resize(600, 400);
    main.show();
    // Set before the window is built, as the null parent passed by Build leaves this pointer as
    // the tie to the main window. main is shown first because it has a windowHandle only once its
    // native window exists.
    gMonitor.MainWindow = &main;
    auto window = Build(kind);
    window->show();
    QVERIFY(window->isWindow());
    // Qt tells the X server the transient parent of a dialog only.
    QCOMPARE(window->windowType(), Qt::Dialog);
    QVERIFY(window->windowHandle());
    QCOMPARE(window->windowHandle()->transientParent(), main.windowHandle());
    window->hide();
    // main is destroyed when this slot returns, and gMonitor would otherwise keep a dangling
    // pointer into the next case.
    gMonitor.MainWindow = nullptr;
}

void TestMonitorQuestionWidgets::informationIconIsNoWhiteSquare_data()
{
    QTest::addColumn<float>("scale");
    QTest::newRow("1.0") << 1.0f;
    QTest::newRow("1.25") << 1.25f;
    QTest::newRow("1.5") << 1.5f;
}

// The information window's icon is the information glyph, not the white
// drive tile (a white square in its top-left corner).
void TestMonitorQuestionWidgets::informationIconIsNoWhiteSquare()
{
    QFETCH(float, scale);
    gMonitor.Scale = scale;
    InfoDialogClass info(nullptr);
    const QImage icon = info.InageLbl->pixmap(Qt::ReturnByValue).toImage();
    // An empty picture is ruled out first, as it would say nothing about the glyph. The share of
    // opaque white must then stay below 0.2, and a failure prints the measured value.
    QVERIFY(!icon.isNull());
    QVERIFY2(OpaqueWhiteShare(icon) < 0.2, qPrintable(QString::number(OpaqueWhiteShare(icon))));
}

QTEST_MAIN(TestMonitorQuestionWidgets)
#include "tst_monitor_question_widgets.moc"
