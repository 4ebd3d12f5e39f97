// The kit's dialog frame with the three message boxes and the wait dialog
// (offscreen): per-language geometry at three scales, the answers, keys and
// dragging, the exact sheets per theme and page, language changes, the
// "View Details" link, the busy animation, bad input, and a picture of every
// dialog per theme, language and scale.
#include "core/StartupChoices.h"
#include "core/window/WindowHelpers.h"
#include "platform/Platform.h"
#include "ui/kit/DialogDrag.h"
#include "ui/kit/ExtendedMediumMessageDlg.h"
#include "ui/kit/ExtendedMessageDlg.h"
#include "ui/kit/ExtendedSmallMessageDlg.h"
#include "ui/kit/KitStyles.h"
#include "ui/kit/ProgressDlg.h"
#include "ui/main/MainWindow.h"

#include "FakePlatform.h"
#include "KitTestSupport.h"

#include <QDesktopServices>
#include <QMovie>
#include <QProgressBar>
#include <QScrollBar>
#include <QTextEdit>

#include <memory>

namespace {

// The returned pointer owns the dialog even when a parent is given, so the dialog has to go before
// its parent does; badInput gets this by declaring the parent outside its loop. A kind that
// matches none of the three names yields the wait dialog, and GeometryOf falls through in the same
// way, so a new kind must be added to both.
std::unique_ptr<KitDialog> MakeDialog(const QString &kind, int pageId = PageScanResult, QWidget *parent = nullptr)
{
    if (kind == QLatin1String("question"))
        return std::make_unique<ExtendedMessageDlg>(pageId, MsgIconQuestion, parent);
    if (kind == QLatin1String("medium"))
        return std::make_unique<ExtendedMediumMessageDlg>(pageId, MsgIconInformation, parent);
    if (kind == QLatin1String("small"))
        return std::make_unique<ExtendedSmallMessageDlg>(pageId, MsgIconWarning, parent);
    return std::make_unique<ProgressDlg>(pageId, parent);
}

// The data functions and loops below draw their kinds from this list, and the strings also become
// row names and picture names. A string added here needs a branch in MakeDialog and in GeometryOf,
// or it is built and measured as the wait dialog.
const QStringList kKinds{"question", "medium", "small", "progress"};

// The tables as the dialogs' designs give them.
ExpectedGeometry QuestionGeometry(int language)
{
    // Holds just the figures that change with the language; the icon, the title strip and the Yes
    // and No buttons are the same for all and are filled in at the return.
    struct Row
    {
        QSize dialog;
        // Top of the 40-pixel button strip. It goes with the dialog height so that the strip ends
        // at the bottom edge: 180 + 40 = 220 for the large size, 163 + 40 = 203 for the small one.
        int frameY;
        QRect text;
        // Widths of the two buttons whose size depends on the language, at scale 1. German, for
        // example, has 161 for Proceed and 113 for Cancel.
        int proceed, cancel;
    };
    const QSize small(470, 203), large(480, 220);
    const QRect wide(90, 26, 379, 140);
    Row row;
    switch (language) {
    case LanguageDE: row = {large, 180, wide, 161, 113}; break;
    case LanguageFR: row = {large, 180, wide, 185, 160}; break;
    case LanguageIT: row = {large, 180, wide, 161, 145}; break;
    case LanguageES: row = {large, 180, wide, 185, 141}; break;
    case LanguageJA: row = {small, 163, QRect(90, 26, 375, 135), 150, 130}; break;
    case LanguageCN: row = {small, 163, QRect(90, 26, 375, 135), 122, 103}; break;
    case LanguageKO: row = {small, 163, QRect(90, 26, 375, 140), 122, 123}; break;
    case LanguageDU:
    case LanguageHI: row = {small, 163, QRect(90, 26, 375, 140), 122, 103}; break;
    case LanguageBR: row = {small, 163, QRect(90, 26, 375, 140), 122, 113}; break;
    // English lands here along with any language not named above. Its text area starts ten pixels
    // lower than the others, at 36, and with 125 pixels of height ends at 161, just above the
    // strip at 163.
    default: row = {small, 163, QRect(90, 36, 375, 125), 122, 103}; break;
    }
    const int w = row.dialog.width();
    // The button entries give a size with a zero position, because where a button lands depends on
    // which of its neighbours are shown; shownButtonsCloseUpAtTheRight looks at that part. The
    // remaining entries are full rectangles.
    return {row.dialog,
            {{"m_pBackgroundFrame", QRect(QPoint(0, 0), row.dialog)},
             {"m_pTitleLabel", QRect(0, 0, w, 30)},
             {"PixmapLabel", QRect(18, 50, 64, 64)},
             {"frame", QRect(0, row.frameY, w, 40)},
             {"textEdit", row.text},
             {"ProceedButton", QRect(0, 0, row.proceed, 20), true},
             {"YesButton", QRect(0, 0, 103, 20), true},
             {"NoButton", QRect(0, 0, 103, 20), true},
             {"CancelButton", QRect(0, 0, row.cancel, 20), true}}};
}

// Has two sizes but not the question box's numbers: the strip starts at x 5, and in the large form
// at y 179, so it ends at 219, one pixel above the bottom. The two tables cannot be merged into
// one.
ExpectedGeometry MediumGeometry(int language)
{
    const bool large =
        language == LanguageDE || language == LanguageFR || language == LanguageIT || language == LanguageES;
    const QSize dialog = large ? QSize(480, 220) : QSize(470, 203);
    return {dialog,
            {{"m_pBackgroundFrame", QRect(QPoint(0, 0), dialog)},
             {"m_pTitleLabel", QRect(0, 0, dialog.width(), 30)},
             {"PixmapLabel", QRect(18, 50, 64, 64)},
             {"frame", large ? QRect(5, 179, 475, 40) : QRect(5, 163, 470, 40)},
             {"textEdit", large ? QRect(90, 36, 379, 136) : QRect(90, 36, 365, 125)},
             {"OkButton", QRect(0, 0, 103, 20), true}}};
}

// The parameter is unnamed because this box has one layout for all languages; it is kept so that
// GeometryOf can call the functions alike. Unlike in the other boxes, the buttons have fixed
// positions here.
ExpectedGeometry SmallGeometry(int)
{
    return {QSize(402, 177),
            {{"m_pBackgroundFrame", QRect(0, 0, 402, 177)},
             {"PixmapLabel", QRect(18, 45, 64, 64)},
             {"frame", QRect(5, 138, 492, 40)},
             {"OkButton", QRect(286, 9, 103, 20)},
             {"ViewDetailsButton", QRect(176, 9, 103, 20), false, true},
             {"textEdit", QRect(90, 36, 304, 100)},
             {"m_pTitleLabel", QRect(0, 0, 402, 30)}}};
}

ExpectedGeometry ProgressGeometry(int language)
{
    // These are the default rectangles, and a case below overwrites just what differs. LanguageDU
    // moves the message down by 12 pixels and keeps the animation and the bar. The dialog stays
    // 400 by 160 throughout, so even the widest message, Italian with 78 + 309 = 387, has to fit
    // inside it.
    QRect info(78, 50, 265, 43), movie(28, 58, 41, 41), bar(80, 102, 270, 14);
    switch (language) {
    case LanguageDU: info = QRect(78, 62, 265, 43); break;
    // The commas chain three assignments into one statement under the case. The wider bar ends at
    // 80 + 305 = 385, still inside the 400 pixels.
    case LanguageDE: info = QRect(78, 50, 305, 43), movie = QRect(28, 56, 41, 41), bar = QRect(80, 100, 305, 14); break;
    case LanguageFR: info = QRect(78, 50, 299, 43), movie = QRect(28, 56, 41, 41), bar = QRect(78, 100, 297, 14); break;
    case LanguageIT: info = QRect(78, 50, 309, 45), movie = QRect(28, 56, 41, 41), bar = QRect(80, 100, 299, 14); break;
    case LanguageES: info = QRect(78, 50, 304, 43), movie = QRect(28, 56, 41, 41), bar = QRect(80, 100, 303, 14); break;
    default: break;
    }
    return {QSize(400, 160),
            {{"m_pBackgroundFrame", QRect(0, 0, 400, 160)},
             {"m_pTitleLabel", QRect(0, 0, 400, 30)},
             {"InfoLabel", info},
             {"MovieLabel", movie},
             {"progressBar", bar}}};
}

// Counterpart of MakeDialog: the same strings in the same order with the same fallback. The sizes
// are for scale 1, so a caller hands the scale on separately to the comparison.
ExpectedGeometry GeometryOf(const QString &kind, int language)
{
    if (kind == QLatin1String("question"))
        return QuestionGeometry(language);
    if (kind == QLatin1String("medium"))
        return MediumGeometry(language);
    if (kind == QLatin1String("small"))
        return SmallGeometry(language);
    return ProgressGeometry(language);
}

// The push-button sheets, Vibrant form; Dark and Light swap the folder
// (and Light the action text colour).
const QString kActionVibrant = QStringLiteral(
    "QPushButton{background-color: transparent; border: 0px;color:#000000;border-radius: 0px;}"
    "QPushButton{border-image: url(:/images/Res/Rainbow/img_ActiveButton.png);color:#000000}"
    "QPushButton:hover { border-image: url(:/images/Res/Rainbow/img_ActiveButtonHover.png);color:#000000}"
    "QPushButton:pressed { border-image: url(:/images/Res/Rainbow/img_ActiveButtonHover.png);color:#000000}"
    "QPushButton:checked { border-image: url(:/images/Res/Rainbow/img_ActiveButtonHover.png);color:#000000}");
// Same pattern as the action sheet with other pictures and white text, and the white holds in all
// three themes, so styleSheets swaps just the folder here. The comparison is of whole strings, so
// spacing and rule order count as well.
const QString kBackVibrant = QStringLiteral(
    "QPushButton{background-color: transparent; border: 0px;color:#FFFFFF;border-radius: 0px;}"
    "QPushButton{border-image: url(:/images/Res/Rainbow/img_BackPage.png);color:#FFFFFF}"
    "QPushButton:hover { border-image: url(:/images/Res/Rainbow/img_BackPageHover.png);color:#FFFFFF}"
    "QPushButton:pressed { border-image: url(:/images/Res/Rainbow/img_BackPageHover.png);color:#FFFFFF}"
    "QPushButton:checked { border-image: url(:/images/Res/Rainbow/img_BackPageHover.png);color:#FFFFFF}");
// One sheet for all themes, so it is compared without any replacement.
const QString kBarStyle = QStringLiteral(
    "QProgressBar:horizontal{border: 1px solid gray; border-radius: 2px; background-color:#676767;padding: 0px;}"
    "QProgressBar::chunk:horizontal{background-color: rgb(61,158,255);margin-right: 0px;width: 1px}");

} // namespace

// Qt Test pairs a slot with the one of the same name ending in _data and runs it once for each
// row, calling cleanup after every run. The tests change global state in gApp freely and rely on
// that call to put it back.
class TestKitDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();
    void geometry_data();
    void geometry();
    void titleLabelKeepsItsHeight();
    void answers_data();
    void answers();
    void shownButtonsCloseUpAtTheRight();
    void keysLeaveItOpen_data();
    void keysLeaveItOpen();
    void dragging_data();
    void dragging();
    void styleSheets_data();
    void styleSheets();
    void textColours_data();
    void textColours();
    void windowKindAndTitle();
    void shownTitleNamesTheDialog();
    void languageChange();
    void viewDetails_data();
    void viewDetails();
    void buttonPressesRaiseFloatingPanels();
    void waitDialogAnimation();
    void badInput_data();
    void badInput();
    void pictures();
};

void TestKitDialogs::initTestCase()
{
    PrepareKitEnvironment();
}

// Runs after a failed row too, which matters because a failing check returns from its test at once
// and skips any tidying at its end.
void TestKitDialogs::cleanup()
{
    ResetKitState();
    // buttonPressesRaiseFloatingPanels puts the address of a local widget in this list. That
    // widget is gone by now, and a later button press would raise a dangling pointer.
    gApp.TopWindowList.clear();
    // The flag is global. A dragging row that fails between press and release would leave it set,
    // and the next dialog would start out in the middle of a drag.
    DialogDragActive = false;
}

void TestKitDialogs::cleanupTestCase()
{
    FinishKitEnvironment();
}

void TestKitDialogs::geometry_data()
{
    AddKindLanguageScaleRows(kKinds);
}

void TestKitDialogs::geometry()
{
    QFETCH(QString, kind);
    QFETCH(int, language);
    QFETCH(float, scale);
    // Comes before the dialog is built, because the comparison below reads the geometry straight
    // after construction, without showing the dialog or changing the language again.
    UseLanguageAndScale(language, scale);
    const auto dialog = MakeDialog(kind);
    CompareGeometry(dialog.get(), GeometryOf(kind, language), scale);
}

void TestKitDialogs::titleLabelKeepsItsHeight()
{
    // The strip grows with the scale, the title label inside it does not.
    UseLanguageAndScale(LanguageEN, 1.25f);
    // The scaled sizes checked below are cut off, not rounded: 402 x 1.25 = 502.5 gives 502, 177 x
    // 1.25 = 221.25 gives 221, and the strip's 30 x 1.25 = 37.5 gives 37.
    ExtendedSmallMessageDlg dialog(PageScanResult, MsgIconInformation, nullptr);
    dialog.SetTitle(QStringLiteral("Find"));
    dialog.show();
    // Lets the show and the pending layout work finish, so the sizes read next are the settled
    // ones.
    QCoreApplication::processEvents();
    QCOMPARE(dialog.size(), QSize(502, 221));
    QCOMPARE(dialog.m_pTitleLabel->height(), 37);
    QCOMPARE(dialog.TitleTextLabel()->height(), 30);
    QCOMPARE(dialog.TitleTextLabel()->parentWidget(), dialog.m_pTitleLabel);
    // Centred in the strip.
    const QRect title = dialog.TitleTextLabel()->geometry();
    // One pixel of play is needed because QRect::center rounds in whole pixels, counting the right
    // edge as left + width - 1, while the strip's middle is plain width / 2. For a strip of 502
    // pixels that middle is 251.
    QVERIFY(qAbs(title.center().x() - dialog.m_pTitleLabel->width() / 2) <= 1);
}

// All four buttons of the question box end it with Accepted, so the result alone doesn't say which
// was pressed; a caller has to ask the buttons, as answers() does.
void TestKitDialogs::answers_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("pressed");
    QTest::addColumn<int>("result");
    QTest::newRow("question: Proceed") << "question"
                                       << "ProceedButton" << int(QDialog::Accepted);
    QTest::newRow("question: Yes") << "question"
                                   << "YesButton" << int(QDialog::Accepted);
    QTest::newRow("question: No") << "question"
                                  << "NoButton" << int(QDialog::Accepted);
    QTest::newRow("question: Cancel") << "question"
                                      << "CancelButton" << int(QDialog::Accepted);
    QTest::newRow("medium: OK") << "medium"
                                << "OkButton" << int(QDialog::Accepted);
    // The small box just informs. Its OK gives the same result as a dismissed dialog, so a caller
    // can't read agreement from it.
    QTest::newRow("small: OK closes, no answer") << "small"
                                                 << "OkButton" << int(QDialog::Rejected);
}

void TestKitDialogs::answers()
{
    QFETCH(QString, kind);
    QFETCH(QString, pressed);
    QFETCH(int, result);
    const auto dialog = MakeDialog(kind);
    const QList<QPushButton *> buttons = dialog->findChildren<QPushButton *>();
    for (QPushButton *button : buttons)
        button->setText(button->objectName());
    auto *target = dialog->findChild<QPushButton *>(pressed);
    // The click has to come from inside the dialog's own event loop, because a modal run blocks
    // until the dialog closes. ExecWith runs the action there and hands back the result.
    QCOMPARE(ExecWith(*dialog, [&] { QTest::mouseClick(target, Qt::LeftButton); }), result);
    QVERIFY(!dialog->isVisible());
    // The checked state is how the question box reports its answer: the pressed button must be
    // checked and the other three not. With two checked, a caller testing them in turn could act
    // on the wrong one.
    if (kind == QLatin1String("question")) {
        for (QPushButton *button : buttons)
            QCOMPARE(button->isChecked(), button == target);
    }
}

// Hides Yes and No, which sit between Proceed and Cancel in the box, and checks that the layout
// closes the gap instead of leaving holes.
void TestKitDialogs::shownButtonsCloseUpAtTheRight()
{
    ExtendedMessageDlg dialog(PageScanResult, MsgIconQuestion, nullptr);
    dialog.ProceedButton->setText(QStringLiteral("Proceed"));
    dialog.YesButton->hide();
    dialog.NoButton->hide();
    dialog.show();
    QCoreApplication::processEvents();
    // QRect::right() is left + width - 1, so the distance between neighbours takes one more off: a
    // button ending at pixel 99 and the next starting at 120 are 20 apart.
    const QRect proceed = dialog.ProceedButton->geometry();
    const QRect cancel = dialog.CancelButton->geometry();
    // Side by side in that order, one spacing apart, at the strip's right end
    // (its 10-pixel column and margin).
    QCOMPARE(cancel.left() - proceed.right() - 1, 20);
    QCOMPARE(proceed.y(), cancel.y());
    // The same correction for the right edge: in a strip 470 wide, a button whose last pixel is
    // 449 leaves 470 - 449 - 1 = 20. The result is held to a range, not to one number.
    const int rightGap = dialog.frame->width() - cancel.right() - 1;
    QVERIFY2(rightGap >= 10 && rightGap <= 25, qPrintable(QString::number(rightGap)));
}

void TestKitDialogs::keysLeaveItOpen_data()
{
    QTest::addColumn<QString>("kind");
    for (const QString &kind : kKinds)
        QTest::newRow(qPrintable(kind)) << kind;
}

// A plain QDialog rejects itself on Escape and presses its default button on Return or Enter.
// These dialogs must do neither, so that a stray key can't answer a question or close the wait
// dialog.
void TestKitDialogs::keysLeaveItOpen()
{
    QFETCH(QString, kind);
    const auto dialog = MakeDialog(kind);
    bool stillOpen = false;
    auto pressKeys = [&] {
        // Keys normally arrive at the widget with the focus, so they are sent there as well as to
        // the dialog. There may be no such widget, hence the null check in the loop.
        QWidget *focus = dialog->focusWidget();
        for (QWidget *target : {static_cast<QWidget *>(dialog.get()), focus}) {
            if (!target)
                continue;
            QTest::keyClick(target, Qt::Key_Escape);
            QTest::keyClick(target, Qt::Key_Return);
            QTest::keyClick(target, Qt::Key_Enter);
        }
        // Has to be read before done(), which hides the dialog, and kept in a variable because the
        // check comes after the modal run has ended.
        stillOpen = dialog->isVisible();
        // Ends the modal run. 42 is neither Rejected (0) nor Accepted (1), so getting it back
        // proves that this call closed the dialog and not one of the keys.
        dialog->done(42);
    };
    // The wait dialog is shown without a modal run, so the keys are sent directly and there is no
    // result to compare. Its done(42) merely hides it.
    if (kind == QLatin1String("progress")) {
        dialog->show();
        pressKeys();
        QVERIFY(stillOpen);
        return;
    }
    QCOMPARE(ExecWith(*dialog, pressKeys), 42);
    QVERIFY(stillOpen);
}

void TestKitDialogs::dragging_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("pressedWidget"); // empty: the dialog itself
    QTest::addColumn<bool>("releaseFirst");
    QTest::addColumn<bool>("moves");
    // The last column is the expectation: true means the dialog must follow the mouse. Presses on
    // the title strip and on the message text count as presses on the dialog, while a press on a
    // button belongs to that button.
    QTest::newRow("left press on the dialog") << "progress" << int(Qt::LeftButton) << "" << false << true;
    QTest::newRow("left press on a label") << "question" << int(Qt::LeftButton) << "m_pTitleLabel" << false << true;
    QTest::newRow("left press on the message") << "small" << int(Qt::LeftButton) << "textEdit" << false << true;
    QTest::newRow("right button") << "progress" << int(Qt::RightButton) << "" << false << false;
    QTest::newRow("press on a button") << "question" << int(Qt::LeftButton) << "YesButton" << false << false;
    QTest::newRow("move after the release") << "medium" << int(Qt::LeftButton) << "" << true << false;
}

void TestKitDialogs::dragging()
{
    QFETCH(QString, kind);
    QFETCH(int, button);
    QFETCH(QString, pressedWidget);
    QFETCH(bool, releaseFirst);
    QFETCH(bool, moves);
    const auto dialog = MakeDialog(kind);
    dialog->move(100, 80);
    dialog->show();
    QCoreApplication::processEvents();
    // Read back after the show instead of taking (100, 80) for granted, so the check measures the
    // shift alone. From (100, 80) a drag would end at (130, 100).
    const QPoint start = dialog->pos();
    QWidget *target = pressedWidget.isEmpty() ? dialog.get() : dialog->findChild<QWidget *>(pressedWidget);
    QVERIFY(target);
    // A scroll area gets its mouse input through its viewport, so a press on the message text has
    // to be sent there to arrive as a real one would.
    if (auto *area = qobject_cast<QAbstractScrollArea *>(target))
        target = area->viewport();
    const QPoint local(8, 8);
    const QPoint global = target->mapToGlobal(local);
    const auto pressed = Qt::MouseButton(button);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, pressed, pressed, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    if (releaseFirst) {
        QMouseEvent release(QEvent::MouseButtonRelease, local, global, pressed, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(target, &release);
    }
    // A move with the left button held (the pressed one for the right-button row).
    const Qt::MouseButtons held = pressed == Qt::RightButton ? Qt::RightButton : Qt::LeftButton;
    const QPoint to = global + QPoint(30, 20);
    // The move goes to the dialog itself with the position converted to its coordinates. In the
    // row that releases first it still claims a held left button, so what keeps the dialog in
    // place there must be the ended drag and not the button state.
    QMouseEvent move(QEvent::MouseMove, dialog->mapFromGlobal(to), to, Qt::NoButton, held, Qt::NoModifier);
    QApplication::sendEvent(dialog.get(), &move);
    QCOMPARE(dialog->pos(), moves ? start + QPoint(30, 20) : start);
    // Sent in all rows, so the one that released early gets a second release, and the right-button
    // and push-button rows get one without a drag. None of these may leave the global flag set.
    QMouseEvent release(QEvent::MouseButtonRelease, dialog->mapFromGlobal(to), to, pressed, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(dialog.get(), &release);
    QVERIFY(!DialogDragActive);
}

// The page changes the colours in Vibrant alone, which is why Light and Dark have one row each.
// Page 100 stands for a page without colours of its own and must get the general Vibrant ones.
void TestKitDialogs::styleSheets_data()
{
    QTest::addColumn<int>("theme");
    QTest::addColumn<int>("pageId");
    QTest::addColumn<QString>("border");
    QTest::addColumn<QString>("background");
    QTest::addColumn<QString>("textColour");
    QTest::newRow("Light") << int(ThemeLight) << int(PageScanResult) << "border:1px solid #D1D7E1;"
                           << GradientBackground("#F6F7F9") << "#000000";
    QTest::newRow("Dark") << int(ThemeDark) << int(PageScanResult) << "border:1px solid #505050;"
                          << GradientBackground("#3A3A3A") << "#FFFFFF";
    QTest::newRow("Vibrant, scan result") << int(ThemeVibrant) << int(PageScanResult) << "border:1px solid #7488C2;"
                                          << GradientBackground("#596B9F") << "#FFFFFF";
    QTest::newRow("Vibrant, recover from") << int(ThemeVibrant) << int(PageRecoverFrom) << "border:1px solid #5F9AB1;"
                                           << GradientBackground("#4D859B") << "#FFFFFF";
    QTest::newRow("Vibrant, image creation")
        << int(ThemeVibrant) << int(PageImageCreation) << "border:1px solid #84A9AA;" << GradientBackground("#699091")
        << "#FFFFFF";
    QTest::newRow("Vibrant, other page") << int(ThemeVibrant) << 100 << "border:1px solid #9494BC;"
                                         << GradientBackground("#7A7AA4") << "#FFFFFF";
}

void TestKitDialogs::styleSheets()
{
    QFETCH(int, theme);
    QFETCH(int, pageId);
    QFETCH(QString, border);
    QFETCH(QString, background);
    QFETCH(QString, textColour);
    // Set before any dialog is built, as the sheets are checked right after construction.
    gApp.Theme = quint8(theme);
    const QString folder = theme == ThemeVibrant ? QStringLiteral("Rainbow")
                           : theme == ThemeDark  ? QStringLiteral("Dark")
                                                 : QStringLiteral("Light");
    // Works on a copy, because replace() changes the string in place. For Vibrant it puts Rainbow
    // in for Rainbow and changes nothing. Light also needs white text on its action buttons, which
    // the next step swaps in for black.
    QString action = QString(kActionVibrant).replace(QLatin1String("Rainbow"), folder);
    if (theme == ThemeLight)
        action.replace(QLatin1String("#000000"), QLatin1String("#FFFFFF"));
    const QString back = QString(kBackVibrant).replace(QLatin1String("Rainbow"), folder);
    // The first part comes from the same gApp call for the same page, so what is pinned down here
    // is the appended rule with its text colour, and that it comes last.
    const QString textArea =
        gApp.GetTextEditStyle(pageId)
        + QStringLiteral("QTextEdit{background-color: transparent; border: 0px;color:%1}").arg(textColour);
    for (const QString &kind : kKinds) {
        const auto dialog = MakeDialog(kind, pageId);
        QCOMPARE(dialog->styleSheet(), border + kCornerRadii);
        QCOMPARE(dialog->m_pBackgroundFrame->styleSheet(), background);
        QCOMPARE(dialog->m_pTitleLabel->styleSheet(), background);
        QVERIFY(dialog->testAttribute(Qt::WA_TranslucentBackground));
        // The kinds don't share all widgets: the wait dialog has neither a text area nor buttons,
        // and the question box has no OK. A lookup that finds nothing gives null and the check is
        // passed over.
        if (auto *edit = dialog->findChild<QTextEdit *>(QStringLiteral("textEdit")))
            QCOMPARE(edit->styleSheet(), textArea);
        if (auto *ok = dialog->findChild<QPushButton *>(QStringLiteral("OkButton")))
            QCOMPARE(ok->styleSheet(), action);
        if (auto *question = qobject_cast<ExtendedMessageDlg *>(dialog.get())) {
            QCOMPARE(question->ProceedButton->styleSheet(), action);
            for (QPushButton *button : {question->YesButton, question->NoButton, question->CancelButton})
                QCOMPARE(button->styleSheet(), back);
        }
        if (auto *wait = qobject_cast<ProgressDlg *>(dialog.get()))
            QCOMPARE(wait->progressBar->styleSheet(), kBarStyle);
    }
    // The wait dialog takes another page's colours; its border stays.
    if (theme == ThemeVibrant) {
        // Limited to Vibrant because the other themes have one colour for all pages. After the
        // call the frame and the strip show the new page's colour, while the border keeps that of
        // the page given to the constructor.
        ProgressDlg wait(pageId, nullptr);
        wait.SetPageStyle(PageRecoverFrom);
        QCOMPARE(wait.m_pBackgroundFrame->styleSheet(), GradientBackground("#4D859B"));
        QCOMPARE(wait.m_pTitleLabel->styleSheet(), GradientBackground("#4D859B"));
        QCOMPARE(wait.styleSheet(), border + kCornerRadii);
    }
}

void TestKitDialogs::textColours_data()
{
    QTest::addColumn<int>("theme");
    QTest::addColumn<QColor>("title");
    QTest::addColumn<QColor>("content");
    // Light is the row that tells the two colours apart, (60, 60, 60) against (0, 0, 0). In Dark
    // and Vibrant both are white, so the switching back and forth further down shows no difference
    // there.
    QTest::newRow("Light") << int(ThemeLight) << QColor(60, 60, 60) << QColor(0, 0, 0);
    QTest::newRow("Dark") << int(ThemeDark) << QColor(255, 255, 255) << QColor(255, 255, 255);
    QTest::newRow("Vibrant") << int(ThemeVibrant) << QColor(255, 255, 255) << QColor(255, 255, 255);
}

void TestKitDialogs::textColours()
{
    QFETCH(int, theme);
    QFETCH(QColor, title);
    QFETCH(QColor, content);
    gApp.Theme = quint8(theme);
    // Gives the text colour when the active, inactive and disabled groups agree on it. If one
    // differs, the result is an invalid colour, which equals none of the expected ones, so a
    // colour set for a single group fails the test.
    auto colourOf = [](const QWidget *w) {
        for (auto group : {QPalette::Active, QPalette::Inactive})
            if (w->palette().color(group, QPalette::WindowText)
                != w->palette().color(QPalette::Disabled, QPalette::WindowText))
                return QColor();
        return w->palette().color(QPalette::Active, QPalette::WindowText);
    };
    for (const QString &kind : kKinds)
        QCOMPARE(colourOf(MakeDialog(kind)->TitleTextLabel()), title);
    ProgressDlg wait(PageScanResult, nullptr);
    // The title strip colours the message too; the page's style does the
    // same; only the theme call gives it the content colour.
    QCOMPARE(colourOf(wait.InfoLabel), title);
    // The order of the calls is the point: in Light the message starts at (60, 60, 60), this call
    // turns it to (0, 0, 0), and SetPageStyle takes it back to (60, 60, 60). A caller wanting the
    // content colour has to set the page first.
    wait.ApplyThemeTextColor();
    QCOMPARE(colourOf(wait.InfoLabel), content);
    wait.SetPageStyle(PageRecoverFrom);
    QCOMPARE(colourOf(wait.InfoLabel), title);
    QCOMPARE(colourOf(wait.TitleTextLabel()), title);
}

void TestKitDialogs::windowKindAndTitle()
{
    for (quint8 product : {quint8(ProductDataRecovery), quint8(ProductPhotoRecovery)}) {
        // The name is read from the global product, so this must be set before the dialogs of the
        // round are built.
        gApp.Product = product;
        const QString name = product == ProductPhotoRecovery ? QStringLiteral("Lumarine") : QStringLiteral("Salvorix");
        for (const QString &kind : kKinds) {
            const auto dialog = MakeDialog(kind);
            QCOMPARE(dialog->windowTitle(), name);
            QVERIFY(dialog->windowFlags() & Qt::FramelessWindowHint);
            // Message boxes are tool windows, the wait dialog a dialog: both
            // transient for their window under a window manager.
            QCOMPARE(dialog->windowType(), kind == QLatin1String("progress") ? Qt::Dialog : Qt::Tool);
            QCOMPARE(dialog->windowModality(), Qt::ApplicationModal);
        }
    }
}

// Shown, a dialog's window is named by the product and its title strip;
// one without a title by the product alone.
void TestKitDialogs::shownTitleNamesTheDialog()
{
    ExtendedMessageDlg question(PageScanResult, MsgIconQuestion, nullptr);
    question.SetTitle(QStringLiteral("Stop scan"));
    question.show();
    QCOMPARE(question.windowTitle(), QStringLiteral("Salvorix - Stop scan"));
    question.hide();
    ProgressDlg wait(PageScanResult, nullptr);
    // The wait dialog has its title set on the label directly, and a label may hold rich text. The
    // window title is plain, so the tags must be dropped: <b>Refreshing</b> drive becomes
    // Refreshing drive.
    wait.TitleTextLabel()->setText(QStringLiteral("<b>Refreshing</b> drive"));
    wait.show();
    QCOMPARE(wait.windowTitle(), QStringLiteral("Salvorix - Refreshing drive"));
    wait.hide();
    ExtendedSmallMessageDlg plain(PageScanResult, MsgIconInformation, nullptr);
    plain.show();
    QCOMPARE(plain.windowTitle(), QStringLiteral("Salvorix"));
    plain.hide();

    // The forensic edition's dialogs carry its name, as its main window.
    const quint8 edition = gApp.EditionCode;
    ApplyEdition(ProductDataRecovery, 6, false);
    ProgressDlg forensicWait(PageForensicDriveList, nullptr);
    forensicWait.TitleTextLabel()->setText(QStringLiteral("Refreshing drive"));
    forensicWait.show();
    QCOMPARE(forensicWait.windowTitle(), QStringLiteral("Corvanta - Refreshing drive"));
    forensicWait.hide();
    // Puts back the edition code saved above, so that later tests find the usual product name
    // again.
    ApplyEdition(ProductDataRecovery, edition, false);
}

void TestKitDialogs::languageChange()
{
    // The three dialogs are built while English is in force and live through the change, so the
    // checks show what existing dialogs do and not what new ones would get.
    ExtendedMessageDlg question(PageScanResult, MsgIconQuestion, nullptr);
    question.SetTitle(QStringLiteral("Stop scan"));
    ExtendedSmallMessageDlg small(PageScanResult, MsgIconInformation, nullptr);
    small.SetTitle(QStringLiteral("Find"));
    ProgressDlg wait(PageScanResult, nullptr);
    wait.TitleTextLabel()->setText(QStringLiteral("Refreshing drive"));
    wait.InfoLabel->setText(QStringLiteral("Refreshing drive list, please wait..."));
    {
        // The language is set before the catalogue is installed, and likewise set back before the
        // catalogue goes, so dialogs reacting to a change of texts find the matching language for
        // their sizes.
        UseLanguageAndScale(LanguageDE, 1.0f);
        GermanTestCatalogue german;
        QVERIFY(german.Install());
        QCOMPARE(question.YesButton->text(), QStringLiteral("Ja"));
        QCOMPARE(question.NoButton->text(), QStringLiteral("Nein"));
        QCOMPARE(question.CancelButton->text(), QStringLiteral("Abbrechen"));
        QCOMPARE(question.windowTitle(), QStringLiteral("Salvorix (Deutsch)"));
        QCOMPARE(small.ViewDetailsButton->text(), QStringLiteral("Details"));
        // The caller's titles stay as they were set; sizes follow the language.
        QCOMPARE(question.TitleTextLabel()->text(), QStringLiteral("Stop scan"));
        QCOMPARE(question.Title(), QStringLiteral("Stop scan"));
        QCOMPARE(small.TitleTextLabel()->text(), QStringLiteral("Find"));
        QCOMPARE(question.size(), QSize(480, 220));
        // 161 is the German Proceed width from QuestionGeometry, and 305 below is the German
        // message width from ProgressGeometry.
        QCOMPARE(question.ProceedButton->width(), 161);
        QCOMPARE(small.size(), QSize(402, 177));
        QCOMPARE(wait.InfoLabel->width(), 305);
        QCOMPARE(wait.TitleTextLabel()->text(), QStringLiteral("Refreshing drive"));
        // The form's texts are empty: the message goes.
        QVERIFY(wait.InfoLabel->text().isEmpty());
        // The block ends right after this and takes the German catalogue with it, which is what
        // brings back Yes and the 470 by 203 size checked below.
        UseLanguageAndScale(LanguageEN, 1.0f);
    }
    QCOMPARE(question.YesButton->text(), QStringLiteral("Yes"));
    QCOMPARE(question.windowTitle(), QStringLiteral("Salvorix"));
    QCOMPARE(question.size(), QSize(470, 203));
}

void TestKitDialogs::viewDetails_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("opened"); // empty: nothing opens
    QTest::addColumn<bool>("refused");   // said so in the log
    QTest::newRow("English https") << int(LanguageEN) << "EN/ViewDetails" << QVariant("https://example.org/help")
                                   << "https://example.org/help" << false;
    QTest::newRow("German http") << int(LanguageDE) << "DE/ViewDetails" << QVariant("http://example.org/de")
                                 << "http://example.org/de" << false;
    QTest::newRow("other language's value")
        << int(LanguageFR) << "DE/ViewDetails" << QVariant("https://example.org/de") << "" << false;
    // An empty name means that nothing is stored. A missing or empty value, or one for another
    // language, is passed over silently; a value that is there but isn't a usable web address must
    // be refused with a warning.
    QTest::newRow("missing") << int(LanguageEN) << "" << QVariant() << "" << false;
    QTest::newRow("empty") << int(LanguageEN) << "EN/ViewDetails" << QVariant("") << "" << false;
    QTest::newRow("local file") << int(LanguageEN) << "EN/ViewDetails" << QVariant("file:///etc/passwd") << "" << true;
    QTest::newRow("script") << int(LanguageEN) << "EN/ViewDetails" << QVariant("javascript:x") << "" << true;
    QTest::newRow("ftp") << int(LanguageEN) << "EN/ViewDetails" << QVariant("ftp://h/x") << "" << true;
    QTest::newRow("no host") << int(LanguageEN) << "EN/ViewDetails" << QVariant("https://") << "" << true;
    QTest::newRow("spaces") << int(LanguageEN) << "EN/ViewDetails" << QVariant("https://exa mple.org/") << "" << true;
}

void TestKitDialogs::viewDetails()
{
    QFETCH(int, language);
    QFETCH(QString, name);
    QFETCH(QVariant, value);
    QFETCH(QString, opened);
    QFETCH(bool, refused);
    fakes::MemorySettingsProvider settings;
    // Declared after the provider it points to, so it is destroyed first and the provider outlives
    // its use.
    platform::ScopedSettings scoped(&settings);
    gApp.SettingsRegPath = ProductKeyPath(ProductDataRecovery);
    if (!name.isEmpty())
        settings.Open(platform::SettingsLocationForRegistryPath(gApp.SettingsRegPath))->SetValue(name, value);
    // Schemes that must be refused are caught too. Should one slip through, it is recorded and
    // fails the count below instead of reaching the desktop's own handler.
    UrlCatcher catcher({"http", "https", "file", "ftp", "javascript"});
    SetLanguageFlags(language);
    ExtendedSmallMessageDlg dialog(PageScanResult, MsgIconInformation, nullptr);
    dialog.show();
    // Has to be registered before the call. It also works as a check: Qt Test fails the row if the
    // expected warning never comes.
    if (refused)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not a web link")));
    dialog.OnViewDetails();
    QCOMPARE(catcher.opened.size(), opened.isEmpty() ? 0 : 1);
    if (!opened.isEmpty())
        QCOMPARE(catcher.opened.front(), QUrl(opened));
    QVERIFY(dialog.isVisible());
}

void TestKitDialogs::buttonPressesRaiseFloatingPanels()
{
    QWidget panel;
    panel.show();
    // A raise sends the panel a z-order change.
    EventCounter counter(QEvent::ZOrderChange);
    panel.installEventFilter(&counter);
    // Registers the panel by its address. The list doesn't keep the widget alive, so the entry is
    // good just for this test, and cleanup drops it.
    gApp.TopWindowList = {{&panel, QPoint(0, 0)}};
    ExtendedMessageDlg dialog(PageScanResult, MsgIconQuestion, nullptr);
    dialog.show();
    const QPoint at(5, 5);
    QTest::mousePress(dialog.NoButton, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(dialog.NoButton, Qt::LeftButton, Qt::NoModifier, at);
    // One raise for the press and release together: it is the press that brings the panels up, and
    // the release must not do so again.
    QCOMPARE(counter.count, 1);
    QTest::mousePress(dialog.CancelButton, Qt::RightButton, Qt::NoModifier, at);
    QCOMPARE(counter.count, 2);
    QTest::mousePress(dialog.YesButton, Qt::MiddleButton, Qt::NoModifier, at);
    QTest::mousePress(dialog.textEdit->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    // The count still stands at 2, so neither the middle button nor a left press on the message
    // text raises the panels. Left and right presses on a push button do.
    QCOMPARE(counter.count, 2);
}

void TestKitDialogs::waitDialogAnimation()
{
    // The animation's file is picked by theme, so this comes first; the Rainbow path is checked
    // below.
    gApp.Theme = ThemeVibrant;
    ProgressDlg wait(PageScanResult, nullptr);
    wait.InfoLabel->setText(QStringLiteral("Validating encrypted drive. Please wait..."));
    // Stop before any start only clears the labels.
    wait.StopBusyAnimation();
    QVERIFY(wait.InfoLabel->text().isEmpty());
    QVERIFY(!wait.MovieLabel->movie());
    QVERIFY(!wait.BusyMovie());
    for (int cycle = 0; cycle < 50; ++cycle) {
        wait.StartBusyAnimation();
        QCOMPARE(wait.MovieLabel->movie(), wait.BusyMovie());
        QCOMPARE(wait.BusyMovie()->fileName(), QStringLiteral(":/images/Res/Rainbow/img_Scan.gif"));
        wait.StopBusyAnimation();
        // At most one, not exactly one: the test leaves open whether a stop keeps the movie or
        // deletes it. What it rules out is one more movie per cycle over fifty cycles.
        QVERIFY(wait.findChildren<QMovie *>().size() <= 1);
    }
    // A second start without a stop in between must not leave two movies behind, and the label has
    // to show the one that BusyMovie() returns.
    wait.StartBusyAnimation();
    wait.StartBusyAnimation();
    QCOMPARE(wait.findChildren<QMovie *>().size(), 1);
    QCOMPARE(wait.MovieLabel->movie(), wait.BusyMovie());
}

void TestKitDialogs::badInput_data()
{
    QTest::addColumn<int>("theme");
    QTest::addColumn<float>("scale");
    QTest::addColumn<bool>("parented");
    QTest::addColumn<int>("textLength");
    // 9 and 0 are not among the themes the other tests use. The dialogs must still build, show and
    // paint with them.
    QTest::newRow("unknown theme") << 9 << 1.0f << true << 20;
    QTest::newRow("no theme") << 0 << 1.0f << false << 20;
    QTest::newRow("scale 0.5") << int(ThemeDark) << 0.5f << true << 20;
    QTest::newRow("scale 3.0") << int(ThemeVibrant) << 3.0f << false << 20;
    QTest::newRow("empty texts") << int(ThemeLight) << 1.0f << false << 0;
    QTest::newRow("10,000 characters") << int(ThemeLight) << 1.0f << true << 10000;
}

void TestKitDialogs::badInput()
{
    QFETCH(int, theme);
    QFETCH(float, scale);
    QFETCH(bool, parented);
    QFETCH(int, textLength);
    gApp.Theme = quint8(theme);
    UseLanguageAndScale(LanguageEN, scale);
    // Declared before the loop, so each parented dialog, owned by its unique_ptr, is destroyed
    // while the parent still exists. The other way round, both would delete it.
    QWidget parent;
    QString text;
    // Adds numbered words until the length is reached, then cuts to the exact size. For 20 it
    // builds four words of six characters, 24 in all, and keeps "word0 word1 word2 wo". For 0 the
    // loop never runs and the text stays empty.
    for (int i = 0; text.size() < textLength; ++i)
        text += QStringLiteral("word%1 ").arg(i);
    text.truncate(textLength);
    for (const QString &kind : kKinds) {
        const auto dialog = MakeDialog(kind, PageScanResult, parented ? &parent : nullptr);
        if (auto *message = qobject_cast<KitMessageDialog *>(dialog.get())) {
            message->SetTitle(text);
            message->textEdit->setPlainText(text);
        } else {
            // The cast needs no check: MakeDialog builds three message boxes, all caught by the
            // branch above, and the wait dialog.
            auto *wait = static_cast<ProgressDlg *>(dialog.get());
            wait->TitleTextLabel()->setText(text);
            wait->InfoLabel->setText(text);
            wait->StartBusyAnimation();
        }
        dialog->show();
        QCoreApplication::processEvents();
        // Grabbing the dialog forces a full paint, so drawing is exercised with the odd theme,
        // scale or text as well as construction.
        QVERIFY(!dialog->grab().isNull());
        // The long text must be reachable by scrolling, as the box doesn't grow with it. The short
        // texts are left out because they may well fit.
        if (auto *message = qobject_cast<KitMessageDialog *>(dialog.get()); message && textLength > 1000)
            QVERIFY(message->textEdit->verticalScrollBar()->maximum() > 0);
        dialog->hide();
    }
}

void TestKitDialogs::pictures()
{
    const QString folder = qEnvironmentVariable("SX_SCREENSHOT_DIR");
    // The pictures are made on request: without the environment variable the test is reported as
    // skipped, not failed.
    if (folder.isEmpty())
        QSKIP("no folder for the pictures");
    ForEachPictureSetting({1.0f, 1.25f}, [&](const QString &setting, bool de) {
        // Worked out anew for each setting, since the page's background differs from theme to
        // theme.
        const QColor strip = BackgroundColour(DialogBackground(PageScanResult));
        for (const QString &kind : kKinds) {
            // The question box is pictured twice, once with Yes and No and once with Proceed and
            // Cancel. The other kinds have one form, so their second round is skipped.
            for (const bool proceed : {false, true}) {
                if (proceed && kind != QLatin1String("question"))
                    continue;
                const auto dialog = MakeDialog(kind);
                const QString title = de ? QStringLiteral("Daten wiederherstellen") : QStringLiteral("Recover Data");
                if (auto *question = qobject_cast<ExtendedMessageDlg *>(dialog.get())) {
                    question->ProceedButton->setText(de ? QStringLiteral("Fortfahren") : QStringLiteral("Proceed"));
                    question->ProceedButton->setVisible(proceed);
                    question->CancelButton->setVisible(proceed);
                    question->YesButton->setVisible(!proceed);
                    question->NoButton->setVisible(!proceed);
                }
                if (auto *small = qobject_cast<ExtendedSmallMessageDlg *>(dialog.get()))
                    small->ViewDetailsButton->hide();
                if (auto *message = qobject_cast<KitMessageDialog *>(dialog.get())) {
                    message->SetTitle(title);
                    message->textEdit->setPlainText(
                        de ? QStringLiteral("Der Scan ist noch nicht beendet. Wollen Sie ihn wirklich anhalten?")
                           : QStringLiteral("The scan has not finished yet. Do you really want to stop it?"));
                } else {
                    auto *wait = static_cast<ProgressDlg *>(dialog.get());
                    wait->TitleTextLabel()->setText(title);
                    wait->InfoLabel->setText(de ? QStringLiteral("Laufwerksliste wird aktualisiert. Bitte warten...")
                                                : QStringLiteral("Refreshing drive list, please wait..."));
                    // Two of five steps, so that the picture shows both the filled and the empty
                    // part of the bar.
                    wait->progressBar->setMaximum(5);
                    wait->progressBar->setValue(2);
                }
                // The extra word keeps the question box's two pictures apart: question_ and
                // question_proceed_, each followed by the setting.
                const QString name = kind + (proceed ? QStringLiteral("_proceed_") : QStringLiteral("_")) + setting;
                CheckDialogPicture(dialog.get(), folder, name, GeometryOf(kind, de ? LanguageDE : LanguageEN).dialog,
                                   gApp.UiScale, strip);
                // A failed check inside the helper returns from the helper alone, so the failure
                // has to be asked for here. This return in turn leaves just the current setting's
                // round.
                if (QTest::currentTestFailed())
                    return;
            }
        }
    });
}

// Supplies main() with an application object and runs the slots. The moc file has to be included
// here because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(TestKitDialogs)
#include "tst_kit_dialogs.moc"
