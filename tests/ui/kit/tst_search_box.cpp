// The result page's search box with a recording find engine (offscreen):
// one search per Return, Find from the first entry, Find Next and Ctrl+G
// continuing, the "*." rule, the busy bytes, Ctrl+F, the engine's failure
// messages in the "Find" dialog, the four looks, the placeholder before and
// after a language change, the edit's keyboard and input-method hand-over,
// bad input, and pictures of the four looks per theme (the run's scale).
#include "ui/kit/ExtendedSmallMessageDlg.h"
#include "ui/results/CustomSearchWidget.h"
#include "ui/results/FindFile.h"

#include "KitTestSupport.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QShortcut>
#include <QTextEdit>

#include <memory>

namespace {

// The fake engine sends these two texts and the dialog tests expect them back. badInput also
// compares kNoMatch with what a box without a fake engine shows, so its wording must stay the same
// as the real engine's, letter for letter.
const QString kNoMatch = QStringLiteral("No matching entries found.");
const QString kNoMoreMatches = QStringLiteral("No more matching entries found.");

// The find engine as the box sees it: records each search and answers as
// told, a match (ShowFindNext) or the failure message and ClearSearchBox.
class RecordingFindFile : public FindFile
{
public:
    // One entry per search in the order made, the kind before the text, such as "first:abc" or
    // "next:abc". Tests compare the whole list, so an extra, missing or swapped search shows up.
    QStringList calls;
    // Read at the moment of each search, so a test can let the first search match and then set
    // this to false to make the continued one fail.
    bool matches = true;

    // The call is logged before the answer goes out, since a failure answer can open a modal
    // dialog and come back only once that is closed.
    void FindFirst(const QString &text) override
    {
        calls << QStringLiteral("first:") + text;
        Answer(kNoMatch);
    }
    void FindNext(const QString &text) override
    {
        calls << QStringLiteral("next:") + text;
        Answer(kNoMoreMatches);
    }

private:
    // The signals are emitted during the search call itself, as a match or a failure but not both.
    // On failure the message goes first and the clearing second, so directly connected slots show
    // the dialog before the box is emptied.
    void Answer(const QString &failure)
    {
        if (matches) {
            emit ShowFindNext();
            return;
        }
        emit InfoSignal(failure);
        emit ClearSearchBox();
    }
};

// The small dialog a search box showed: its title and text; closed by OK.
struct DialogSeen
{
    // Tells "no dialog" from "a dialog with empty values" and shows up a second dialog, as the
    // other fields keep just the last one. Check it before them.
    int count = 0;
    QString title, text;
    // Kept for comparing only and not dereferenced. It is null both before any dialog was seen and
    // for a dialog without a parent.
    QWidget *parent = nullptr;
};

// Closes every "Find" dialog shown while it lives, noting the last one.
class DialogCloser : public QObject
{
public:
    DialogSeen seen;
    // The timer fires only while an event loop runs, which during a test step is the loop of the
    // modal dialog itself. The closer must therefore exist before the step that opens the dialog,
    // or nothing would click OK and the test would hang there.
    DialogCloser() { startTimer(5); }

protected:
    void timerEvent(QTimerEvent *) override
    {
        // The cast gives null when no modal widget is open or when it is of another type; that
        // tick is then skipped and the next one, 5 ms later, looks again.
        auto *dialog = qobject_cast<ExtendedSmallMessageDlg *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Everything is read before OK is clicked, so nothing depends on the dialog still being
        // there afterwards.
        ++seen.count;
        seen.title = dialog->TitleTextLabel()->text();
        // Found by object name, like OkButton below; findChild returns null for a name the dialog
        // does not use, so a rename there has to be followed here. Blanks around the text are cut
        // off and do not count in the comparison.
        seen.text = dialog->findChild<QTextEdit *>(QStringLiteral("textEdit"))->toPlainText().trimmed();
        seen.parent = dialog->parentWidget();
        dialog->findChild<QPushButton *>(QStringLiteral("OkButton"))->click();
    }
};

} // namespace

// Drives a real CustomSearchWidget through key, mouse and input-method events and checks what
// reaches the engine, the global counter FindRunCount and the visible parts. Each test function,
// and each data row of one, gets a new window, box and engine.
class TestSearchBox : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds these slots by name: initTestCase and cleanupTestCase run once around
    // everything, init and cleanup around every function or data row, and a slot ending in _data
    // fills the table for the function of the same name without being a test itself.
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void returnStartsOneSearchPerText();
    void searchText_data();
    void searchText();
    void findFromTheFirstEntryAndContinue();
    void busyBytesAndCtrlF_data();
    void busyBytesAndCtrlF();
    void failuresShownThenBoxEmptied_data();
    void failuresShownThenBoxEmptied();
    void looks();
    void sheets_data();
    void sheets();
    void placeholderAndToolTips_data();
    void placeholderAndToolTips();
    void editTakesKeysAndInputMethods();
    void badInput();
    void pictures();

private:
    void Type(const QString &text);
    void CtrlKey(Qt::Key key);

    // Owns the window, and through Qt's parent link the box in it. The two raw pointers below are
    // borrowed: they are good from init until cleanup resets this one.
    std::unique_ptr<QWidget> m_window;
    CustomSearchWidget *m_box = nullptr;
    RecordingFindFile *m_engine = nullptr;
};

void TestSearchBox::initTestCase()
{
    PrepareKitEnvironment();
}

// A window holding the box as the result page sets it up, active so that
// its shortcuts work.
void TestSearchBox::init()
{
    // The counter is global and outlives the box, so it is put back to zero for tests that compare
    // it with absolute numbers.
    gApp.FindRunCount = 0;
    m_window = std::make_unique<QWidget>();
    auto engine = std::make_unique<RecordingFindFile>();
    // The raw pointer has to be taken before the move in the next statement, which leaves the
    // local unique_ptr empty.
    m_engine = engine.get();
    m_box = new CustomSearchWidget(std::move(engine), m_window.get());
    m_box->setFixedSize(ScaledBy(160, gApp.UiScale), ScaledBy(22, gApp.UiScale));
    m_box->move(10, 10);
    m_box->ApplyDefaultBoxStyle();
    m_window->resize(200, 60);
    m_window->show();
    m_window->activateWindow();
    // Window shortcuts such as Ctrl+G and Ctrl+F work only in the active window, and activation
    // can take a few event rounds. If the wait fails here in init, Qt Test does not run the test
    // function.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

// Runs after failed rows too, so a busy byte set by one row cannot reach the next. The window goes
// first, so the test's box is gone before the global state changes.
void TestSearchBox::cleanup()
{
    m_window.reset();
    ResetKitState();
    gApp.RightPaneFillBusy = 0;
    gApp.PreviewExtractBusy = 0;
}

void TestSearchBox::cleanupTestCase()
{
    FinishKitEnvironment();
}

// The keys go straight to the edit and add to what is there: "abc" and then "d" make "abcd". An
// empty text sends no key at all.
void TestSearchBox::Type(const QString &text)
{
    QTest::keyClicks(m_box->Edit(), text);
}

// Sent to the window and not to the edit, so the result comes from the shortcuts and not from the
// edit's own key handling.
void TestSearchBox::CtrlKey(Qt::Key key)
{
    QTest::keyClick(m_window.get(), key, Qt::ControlModifier);
}

void TestSearchBox::returnStartsOneSearchPerText()
{
    Type(QStringLiteral("abc"));
    QTest::keyClick(m_box->Edit(), Qt::Key_Return);
    // The second Return with an unchanged text must be swallowed; the list below still has one
    // entry and the counter stays at 1.
    QTest::keyClick(m_box->Edit(), Qt::Key_Return);
    QCOMPARE(m_engine->calls, QStringList{"first:abc"});
    QCOMPARE(gApp.FindRunCount, 1u);
    QVERIFY(m_box->FindButton()->isHidden() && m_box->FindNextButton()->isVisible());
    // A changed text allows the next one.
    Type(QStringLiteral("d"));
    // Typing alone must bring the counter back to 0 and Find back in place of Find Next, before
    // any new search is made.
    QCOMPARE(gApp.FindRunCount, 0u);
    QVERIFY(m_box->FindButton()->isVisible() && m_box->FindNextButton()->isHidden());
    // The keypad's Enter has to work like Return.
    QTest::keyClick(m_box->Edit(), Qt::Key_Enter);
    QCOMPARE(m_engine->calls, (QStringList{"first:abc", "first:abcd"}));
}

// Only a text that begins with exactly "*." loses a character, the asterisk: "*.jpg" is searched
// as ".jpg". "**.jpg" has an asterisk in second place and " *.jpg" a blank in first place, so both
// are searched as typed; blanks are not trimmed.
void TestSearchBox::searchText_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("searched");
    QTest::newRow("asterisk dot extension") << "*.jpg" << ".jpg";
    QTest::newRow("upper case") << "*.JPG" << ".JPG";
    QTest::newRow("asterisk dot alone") << "*." << ".";
    QTest::newRow("two asterisks") << "**.jpg" << "**.jpg";
    QTest::newRow("lone asterisk") << "*" << "*";
    QTest::newRow("asterisk, no dot") << "*jpg" << "*jpg";
    QTest::newRow("dot asterisk") << ".*jpg" << ".*jpg";
    QTest::newRow("blank first") << " *.jpg" << " *.jpg";
    QTest::newRow("plain") << "IMG_0001" << "IMG_0001";
    QTest::newRow("empty") << "" << "";
}

// Return, Find and Find Next search with the same text.
void TestSearchBox::searchText()
{
    QFETCH(QString, typed);
    QFETCH(QString, searched);
    Type(typed);
    QTest::keyClick(m_box->Edit(), Qt::Key_Return);
    // After the Return above found a match, Find is hidden, but click() works on a hidden button
    // as long as it is enabled. Find starts from the first entry again although the text is
    // unchanged, which a second Return would not do.
    m_box->FindButton()->click();
    m_box->FindNextButton()->click();
    // With an empty edit all three ways must do nothing: no search, no count, and no change to
    // Find Next.
    if (searched.isEmpty()) {
        QVERIFY(m_engine->calls.isEmpty());
        QCOMPARE(gApp.FindRunCount, 0u);
        QVERIFY(m_box->FindButton()->isVisible());
        return;
    }
    QCOMPARE(m_engine->calls, (QStringList{"first:" + searched, "first:" + searched, "next:" + searched}));
    // Dropping the asterisk affects only the text handed to the engine; the edit keeps what the
    // user typed.
    QCOMPARE(m_box->Edit()->text(), typed);
}

void TestSearchBox::findFromTheFirstEntryAndContinue()
{
    Type(QStringLiteral("x"));
    // Ctrl+G waits for Find Next.
    CtrlKey(Qt::Key_G);
    // No match has been found yet, so the shortcut must not search. The total of 4 at the end
    // shows that this refused try was not counted either.
    QVERIFY(m_engine->calls.isEmpty());
    QTest::mouseClick(m_box->FindButton(), Qt::LeftButton);
    QVERIFY(m_box->FindNextButton()->isVisible());
    QTest::mouseClick(m_box->FindNextButton(), Qt::LeftButton);
    CtrlKey(Qt::Key_G);
    CtrlKey(Qt::Key_G);
    m_box->FindButton()->click();
    // Traced: Find gives first:x, the Find Next click and two Ctrl+G give three times next:x, and
    // the last Find starts over with first:x. Counted are Find, Ctrl+G, Ctrl+G and Find, which
    // makes 4.
    QCOMPARE(m_engine->calls, (QStringList{"first:x", "next:x", "next:x", "next:x", "first:x"}));
    // Find and Ctrl+G count; Find Next does not.
    QCOMPARE(gApp.FindRunCount, 4u);
}

void TestSearchBox::busyBytesAndCtrlF_data()
{
    QTest::addColumn<QString>("busy");
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("acts");
    // The two bytes differ: RightPaneFillBusy stops buttons and shortcuts, PreviewExtractBusy only
    // the shortcuts. Three states with five actions each, plus the two Ctrl+F rows at the end,
    // give 17 rows.
    const QList<std::tuple<const char *, bool, bool>> busyRows{
        // busy byte, refuses Find and Find Next, refuses the shortcuts
        {"", false, false},
        {"RightPaneFillBusy", true, true},
        {"PreviewExtractBusy", false, true}};
    for (const auto &[busy, refusesButtons, refusesShortcuts] : busyRows) {
        const char *name = *busy ? busy : "idle";
        // Return is expected to search in all three states; neither byte holds it back.
        QTest::addRow("%s: Return", name) << busy << "Return" << true;
        QTest::addRow("%s: Find", name) << busy << "Find" << !refusesButtons;
        QTest::addRow("%s: Find Next", name) << busy << "FindNext" << !refusesButtons;
        QTest::addRow("%s: Ctrl+G", name) << busy << "CtrlG" << !refusesShortcuts;
        QTest::addRow("%s: Ctrl+F", name) << busy << "CtrlF" << !refusesShortcuts;
    }
    // Nothing is busy in these two rows. Ctrl+F is refused because the box already holds a text,
    // with or without a match.
    QTest::newRow("Ctrl+F with text") << "" << "CtrlF typed" << false;
    QTest::newRow("Ctrl+F with Find Next shown") << "" << "CtrlF found" << false;
}

void TestSearchBox::busyBytesAndCtrlF()
{
    QFETCH(QString, busy);
    QFETCH(QString, action);
    QFETCH(bool, acts);
    // Matches all three Ctrl+F actions: the plain one, "CtrlF typed" and "CtrlF found".
    const bool ctrlF = action.startsWith(QLatin1String("CtrlF"));
    // Return and Find need a text, Find Next and Ctrl+G a found one, Ctrl+F
    // an empty box unless the row says otherwise.
    const bool found = action == QLatin1String("FindNext") || action == QLatin1String("CtrlG")
                       || action == QLatin1String("CtrlF found");
    if (action != QLatin1String("CtrlF"))
        Type(QStringLiteral("abc"));
    // The preparing search has to run before a busy byte is set, because RightPaneFillBusy would
    // refuse this click and Find Next would never appear.
    if (found)
        m_box->FindButton()->click();
    // The state after preparing and before the action. When a match was prepared, the list already
    // holds one search and the counter is 1, so the checks below compare with these values and not
    // with zero.
    const QStringList before = m_engine->calls;
    const quint32 countBefore = gApp.FindRunCount;
    const bool placeholderHidden = m_box->Placeholder()->isHidden();
    if (busy == QLatin1String("RightPaneFillBusy"))
        gApp.RightPaneFillBusy = 1;
    if (busy == QLatin1String("PreviewExtractBusy"))
        gApp.PreviewExtractBusy = 1;
    if (action == QLatin1String("Return"))
        QTest::keyClick(m_box->Edit(), Qt::Key_Return);
    else if (action == QLatin1String("Find"))
        QTest::mouseClick(m_box->FindButton(), Qt::LeftButton);
    else if (action == QLatin1String("FindNext"))
        QTest::mouseClick(m_box->FindNextButton(), Qt::LeftButton);
    else if (action == QLatin1String("CtrlG"))
        CtrlKey(Qt::Key_G);
    else
        CtrlKey(Qt::Key_F);

    // Ctrl+F must not search in any row. When it acts, it puts on the active frame, moves the
    // focus to the edit and hides the placeholder.
    if (ctrlF) {
        QVERIFY(m_engine->calls == before);
        const bool active = m_box->styleSheet() == SearchBoxFrameStyle(true);
        QCOMPARE(active, acts);
        QCOMPARE(m_window->focusWidget() == m_box->Edit(), acts);
        // A refused Ctrl+F leaves the placeholder as it was: still hidden when a text was typed,
        // still visible over an empty box.
        QCOMPARE(m_box->Placeholder()->isHidden(), acts || placeholderHidden);
        return;
    }
    QCOMPARE(m_engine->calls.size(), before.size() + (acts ? 1 : 0));
    // A refused action must not count. Of those that act, Find Next leaves the counter alone,
    // while Find goes from 0 to 1 and Ctrl+G from 1 to 2.
    if (!acts)
        QCOMPARE(gApp.FindRunCount, countBefore);
    else if (action == QLatin1String("FindNext"))
        QCOMPARE(gApp.FindRunCount, countBefore);
    else if (action == QLatin1String("Return"))
        QCOMPARE(gApp.FindRunCount, 1u);
    else
        QCOMPARE(gApp.FindRunCount, countBefore + 1);
}

void TestSearchBox::failuresShownThenBoxEmptied_data()
{
    QTest::addColumn<bool>("continued");
    QTest::addColumn<QString>("message");
    QTest::newRow("first search") << false << kNoMatch;
    QTest::newRow("continued search") << true << kNoMoreMatches;
}

void TestSearchBox::failuresShownThenBoxEmptied()
{
    QFETCH(bool, continued);
    QFETCH(QString, message);
    Type(QStringLiteral("*.raw"));
    // Ctrl+G needs an earlier match to continue from, so this search runs while the engine still
    // answers with matches.
    if (continued)
        m_box->FindButton()->click();
    m_engine->matches = false;
    // Cleared so that the check below proves that showing the message set it again.
    gApp.DialogParent = nullptr;
    DialogCloser closer;
    if (continued)
        CtrlKey(Qt::Key_G);
    else
        QTest::keyClick(m_box->Edit(), Qt::Key_Return);
    // Checked right after the key press: by then the dialog has been opened, read and closed
    // inside that one call.
    QCOMPARE(closer.seen.count, 1);
    QCOMPARE(closer.seen.title, QStringLiteral("Find"));
    QCOMPARE(closer.seen.text, message);
    QCOMPARE(closer.seen.parent, static_cast<QWidget *>(gApp.MainWnd));
    QCOMPARE(gApp.DialogParent, static_cast<QWidget *>(gApp.MainWnd));
    // Empty, focused, Find shown: a new text searches again.
    QVERIFY(m_box->Edit()->text().isEmpty());
    QCOMPARE(m_window->focusWidget(), static_cast<QWidget *>(m_box->Edit()));
    QVERIFY(m_box->FindButton()->isVisible() && m_box->FindNextButton()->isHidden());
    // The placeholder is back although the edit has the focus; emptying the box differs here from
    // a press in the edit, which hides it.
    QVERIFY(m_box->ClearTextButton()->isHidden() && m_box->Placeholder()->isVisible());
    Type(QStringLiteral("b"));
    // The engine still answers with failure, so this Return opens a second dialog. The closer must
    // still be alive to close it; moving it into a smaller scope would leave the test waiting
    // here.
    QTest::keyClick(m_box->Edit(), Qt::Key_Return);
    QCOMPARE(m_engine->calls.last(), QStringLiteral("first:b"));
}

// Idle, active (press in the edit), typing, found, and back by the clear
// button and by a move over the empty edit.
void TestSearchBox::looks()
{
    // The frame is told by comparing the box's whole style sheet with these two, so each check
    // says which frame is on, not just that something changed.
    const QString idle = SearchBoxFrameStyle(false), active = SearchBoxFrameStyle(true);
    CustomLineEdit *edit = m_box->Edit();
    QCOMPARE(m_box->styleSheet(), idle);
    QVERIFY(m_box->Placeholder()->isVisible() && m_box->FindButton()->isVisible());
    QVERIFY(m_box->FindNextButton()->isHidden() && m_box->ClearTextButton()->isHidden());

    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(20, edit->height() / 2));
    QCOMPARE(m_box->styleSheet(), active);
    QVERIFY(m_box->Placeholder()->isHidden());
    QVERIFY(edit->hasFocus());

    Type(QStringLiteral("jpg"));
    QVERIFY(m_box->ClearTextButton()->isVisible() && m_box->FindButton()->isVisible());
    m_box->FindButton()->click();
    QVERIFY(m_box->FindButton()->isHidden() && m_box->FindNextButton()->isVisible());

    // Clearing takes the box back to Find with the placeholder shown, but the focus stays in the
    // edit so that typing can go on.
    QTest::mouseClick(m_box->ClearTextButton(), Qt::LeftButton);
    QVERIFY(edit->text().isEmpty() && edit->hasFocus());
    QVERIFY(m_box->ClearTextButton()->isHidden() && m_box->FindNextButton()->isHidden());
    QVERIFY(m_box->Placeholder()->isVisible());

    // The page's reset puts the idle frame on and nothing else.
    m_box->OnCustomLineEditPressed();
    m_box->ApplyDefaultBoxStyle();
    QCOMPARE(m_box->styleSheet(), idle);
    // The press hid the placeholder and the reset leaves it hidden, which shows that only the
    // frame was changed.
    QVERIFY(m_box->Placeholder()->isHidden());

    // A move over the empty edit without focus brings the idle look back;
    // with focus it does not.
    m_box->OnCustomLineEditPressed();
    // Sent by hand so that the test does not depend on a real pointer. No button is held, as in a
    // plain hover, and the same event serves for both sends below.
    QMouseEvent move(QEvent::MouseMove, QPoint(20, 5), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(edit, &move);
    QCOMPARE(m_box->styleSheet(), active);
    // The only change between the two sends is the focus, so the different outcome can come from
    // nothing else.
    edit->clearFocus();
    QCoreApplication::sendEvent(edit, &move);
    QCOMPARE(m_box->styleSheet(), idle);
    QVERIFY(m_box->Placeholder()->isVisible());
    // Over the box itself only the placeholder comes back.
    m_box->OnCustomLineEditPressed();
    QMouseEvent boxMove(QEvent::MouseMove, QPoint(2, 2), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_box, &boxMove);
    // The same move over the edit would have put the idle frame on here only without focus; sent
    // to the box, it leaves the active frame alone.
    QCOMPARE(m_box->styleSheet(), active);
    QVERIFY(m_box->Placeholder()->isVisible());
}

// The edit's sheets are compared as plain strings, so even a blank more or less in them counts.
// The folder column is the theme's image folder, which for Vibrant is "Rainbow".
void TestSearchBox::sheets_data()
{
    QTest::addColumn<int>("theme");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("folder");
    QTest::newRow("Vibrant") << int(ThemeVibrant)
                             << "QLineEdit {background: transparent; selection-background-color: rgb(191, 207, 214); "
                                "border-radius: 10px;color: #E8EFFF;}"
                             << "Rainbow";
    QTest::newRow("Dark") << int(ThemeDark)
                          << "QLineEdit {background: transparent; selection-background-color: rgb(0x67, 0xC2, 0xFF); "
                             "border-radius: 10px;color: #ABABAB;}"
                          << "Dark";
    QTest::newRow("Light") << int(ThemeLight)
                           << "QLineEdit {background: transparent; selection-background-color: rgb(191, 207, 214); "
                              "border-radius: 10px;color: #000000;}"
                           << "Light";
}

void TestSearchBox::sheets()
{
    QFETCH(int, theme);
    QFETCH(QString, edit);
    QFETCH(QString, folder);
    // Set before the box is built, because the box is checked as it comes out of its constructor
    // and ApplyDefaultBoxStyle.
    gApp.Theme = quint8(theme);
    CustomSearchWidget box;
    box.ApplyDefaultBoxStyle();
    QCOMPARE(box.Edit()->styleSheet(), edit);
    // Goes into every %1 of the sheets below; for Dark the find icon becomes
    // ":/images/Res/Dark/img_FindIcon.png".
    const QString res = QStringLiteral(":/images/Res/") + folder + QLatin1Char('/');
    QCOMPARE(box.styleSheet(),
             QStringLiteral("QLabel{background:transparent;border-image: url(%1img_SearchBoundry.png);border: 0px;"
                            "border-radius:3px;}QLabel:hover { border-image: url(%1img_SearchBoundry.png)}"
                            "QLabel:pressed { border-image: url(%1img_SearchBoundry.png);}"
                            "QLabel:checked { border-image: url(%1img_SearchBoundry.png);}")
                 .arg(res));
    QVERIFY(SearchBoxFrameStyle(true).contains(res + QStringLiteral("img_SearchBoundryHover.png);border: 0px;")));
    QCOMPARE(box.FindButton()->styleSheet(),
             QStringLiteral("QPushButton{background-color: transparent; border: 0px}"
                            "QPushButton{border-image: url(%1img_FindIcon.png);}"
                            "QPushButton:hover { border-image: url(%1img_FindIconHover.png)}"
                            "QPushButton:pressed { border-image: url(%1img_FindIconPressed.png);}"
                            "QPushButton:checked { border-image: url(%1img_FindIconPressed.png);}"
                            "QToolTip{color: #000000;background-color:#FFFFFF;border-radius: 0px;}")
                 .arg(res));
    QVERIFY(box.FindNextButton()->styleSheet().contains(res + QStringLiteral("img_FindNextPressed.png);}")));
    QVERIFY(box.ClearTextButton()->styleSheet().contains(res + QStringLiteral("img_ClearIconHover.png)}")));
    QCOMPARE(box.Edit()->font().family(), QStringLiteral("Roboto"));
    QCOMPARE(box.Edit()->font().pointSize(), 10);
    QCOMPARE(box.Placeholder()->font().family(), QStringLiteral("Roboto"));
    QCOMPARE(box.Placeholder()->font().pointSize(), 8);
    QCOMPARE(box.Edit()->focusPolicy(), Qt::ClickFocus);
    QVERIFY(!box.Edit()->hasFrame());
    // Buttons that take no focus leave it in the edit when clicked; looks() depends on this after
    // its click on the clear button. The cast gives the list one element type.
    for (QPushButton *button :
         {box.FindButton(), box.FindNextButton(), static_cast<QPushButton *>(box.ClearTextButton())})
        QCOMPARE(button->focusPolicy(), Qt::NoFocus);
    QCOMPARE(box.ClearTextButton()->cursor().shape(), Qt::ArrowCursor);
}

// In each theme the two colours differ, so the second comparison fails unless the language change
// really wrote the placeholder's text anew.
void TestSearchBox::placeholderAndToolTips_data()
{
    QTest::addColumn<int>("theme");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::newRow("Vibrant") << int(ThemeVibrant) << "#BFD5FF" << "#7D96AF";
    QTest::newRow("Dark") << int(ThemeDark) << "#AAAAAA" << "#FFFFFF";
    QTest::newRow("Light") << int(ThemeLight) << "#6C6C6C" << "#000000";
}

void TestSearchBox::placeholderAndToolTips()
{
    QFETCH(int, theme);
    QFETCH(QString, before);
    QFETCH(QString, after);
    gApp.Theme = quint8(theme);
    CustomSearchWidget box;
    const QString form =
        QStringLiteral("<html><head/><body><p><span style=\" color:%1;\">Search</span></p></body></html>");
    QCOMPARE(box.Placeholder()->text(), form.arg(before));
    QCOMPARE(box.FindButton()->toolTip(), QStringLiteral("Find"));
    QCOMPARE(box.FindNextButton()->toolTip(), QStringLiteral("Find Next"));
    QCOMPARE(box.ClearTextButton()->toolTip(), QStringLiteral("Clear"));
    // Emptied first, so that finding the words again afterwards proves that the event set them.
    box.FindButton()->setToolTip(QString());
    box.ClearTextButton()->setToolTip(QString());
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(&box, &change);
    QCoreApplication::sendEvent(box.ClearTextButton(), &change);
    QCOMPARE(box.Placeholder()->text(), form.arg(after));
    QCOMPARE(box.FindButton()->toolTip(), QStringLiteral("Find"));
    QCOMPARE(box.ClearTextButton()->toolTip(), QStringLiteral("Clear"));
}

// Shortcut overrides and input-method events reach the edit's handling;
// the box answers input-method queries with the edit's answers.
void TestSearchBox::editTakesKeysAndInputMethods()
{
    QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    // A new event starts out as accepted. Without this call the check below would pass even if
    // nobody handled it.
    override.ignore();
    QCoreApplication::sendEvent(m_box, &override);
    QVERIFY(override.isAccepted());

    // No text is being composed, only a finished one is committed, here with a letter outside
    // ASCII. It is sent to the box and has to arrive in the edit.
    QInputMethodEvent compose(QString(), {});
    compose.setCommitString(QStringLiteral("überweisung"));
    QCoreApplication::sendEvent(m_box, &compose);
    QCOMPARE(m_box->Edit()->text(), QStringLiteral("überweisung"));
    QVERIFY(m_box->ClearTextButton()->isVisible());
    QCOMPARE(m_box->inputMethodQuery(Qt::ImSurroundingText),
             m_box->Edit()->inputMethodQuery(Qt::ImSurroundingText));
    // Without the attribute Qt sends a widget no input-method events, and without mouse tracking
    // it gets moves only while a button is held, so hovering could not bring the placeholder back.
    QVERIFY(m_box->testAttribute(Qt::WA_InputMethodEnabled) && m_box->hasMouseTracking());
    QCOMPARE(m_box->sizePolicy(), m_box->Edit()->sizePolicy());
}

// Unknown themes, no main window, a 10,000-character text: shown, searched,
// no crash.
void TestSearchBox::badInput()
{
    for (quint8 theme : {quint8(0), quint8(9)}) {
        gApp.Theme = theme;
        CustomSearchWidget box;
        box.ApplyDefaultBoxStyle();
        box.show();
        QVERIFY(!box.grab().isNull());
    }
    const QString longText(10000, QLatin1Char('x'));
    // QLineEdit cuts a text at its maximum length, so the limit is set well above the 10,000
    // characters before the text goes in.
    m_box->Edit()->setMaxLength(20000);
    m_box->Edit()->setText(longText);
    QTest::keyClick(m_box->Edit(), Qt::Key_Return);
    QCOMPARE(m_engine->calls, QStringList{"first:" + longText});

    // Kept to be put back below; the main window is taken away only for this one dialog, which
    // must then appear without a parent.
    MainWindow *mainWindow = gApp.MainWnd;
    gApp.MainWnd = nullptr;
    {
        DialogCloser closer;
        m_box->OnInfo(kNoMatch);
        QCOMPARE(closer.seen.count, 1);
        QVERIFY(!closer.seen.parent);
    }
    gApp.MainWnd = mainWindow;

    // The real engine without a result: nothing matches, the box is emptied.
    CustomSearchWidget real;
    // This box was built without an engine argument, so the failure message comes from its default
    // engine and not from the recording one.
    real.Edit()->setText(QStringLiteral("abc"));
    {
        DialogCloser closer;
        real.SearchNow();
        QCOMPARE(closer.seen.count, 1);
        QCOMPARE(closer.seen.text, kNoMatch);
    }
    QVERIFY(real.Edit()->text().isEmpty());
}

void TestSearchBox::pictures()
{
    // The pictures are made only on request; without this variable the function is reported as
    // skipped, not as passed.
    const QString folder = qEnvironmentVariable("SX_SCREENSHOT_DIR");
    if (folder.isEmpty())
        QSKIP("no folder for the pictures");
    QVERIFY(QDir().mkpath(folder));
    const QList<QPair<int, const char *>> themes{{ThemeLight, "Light"}, {ThemeDark, "Dark"}, {ThemeVibrant, "Vibrant"}};
    const QStringList looks{"idle", "active", "typing", "found"};
    // The run's scale goes with the font DPI it was started with.
    const float scale = qEnvironmentVariableIsSet("SX_PICTURE_SCALE")
                            ? qEnvironmentVariable("SX_PICTURE_SCALE").toFloat()
                            : 1.0f;
    for (const auto &theme : themes) {
        for (const QString &look : looks) {
            // Theme and scale are set anew before each box is built, so the box takes both from
            // the start.
            gApp.Theme = quint8(theme.first);
            gApp.UiScale = scale;
            QWidget page;
            page.setStyleSheet(theme.first == ThemeVibrant ? QStringLiteral("background:#596B9F;")
                               : theme.first == ThemeDark  ? QStringLiteral("background:#3A3A3A;")
                                                           : QStringLiteral("background:#F6F7F9;"));
            // The page owns the box and is itself a local, so both are gone before the next look
            // is built.
            auto *box = new CustomSearchWidget(std::make_unique<RecordingFindFile>(), &page);
            const QSize size(ScaledBy(160, scale), ScaledBy(22, scale));
            box->setFixedSize(size);
            box->ApplyDefaultBoxStyle();
            // The page is exactly as large as the box, so the picture shows the box with nothing
            // around it.
            page.resize(size);
            page.show();
            // The looks build on each other: "active" is a press, "typing" a press and a text,
            // "found" a press, a text and a Find click, which the recording engine answers with a
            // match.
            if (look != QLatin1String("idle"))
                box->OnCustomLineEditPressed();
            if (look == QLatin1String("typing") || look == QLatin1String("found"))
                box->Edit()->setText(QStringLiteral("IMG_2024.JPG"));
            if (look == QLatin1String("found"))
                box->FindButton()->click();
            // Lets pending show, layout and style events run before the page is drawn.
            QCoreApplication::processEvents();
            // The page behind the box, as the translucent box shows it.
            const QImage picture = page.grab().toImage();
            // The first arg call fills %1 and %2 together, the second the remaining %3:
            // "search_Dark_found_1.5.png" at scale 1.5, "search_Light_idle_1.png" at scale 1.
            const QString name = QStringLiteral("search_%1_%2_%3.png")
                                     .arg(QLatin1String(theme.second), look)
                                     .arg(double(scale));
            QVERIFY(picture.save(folder + QLatin1Char('/') + name));
            QCOMPARE(picture.size(), size);
            const QRect inside(QPoint(0, 0), size);
            const int button = ScaledBy(14, scale);
            // findChildren also returns children of children. Only direct ones are checked, as
            // their geometry is in the box's own coordinates, and hidden ones are left out.
            for (QWidget *child : box->findChildren<QWidget *>()) {
                if (child->isVisibleTo(box) && child->parentWidget() == box)
                    QVERIFY2(inside.contains(child->geometry()), qPrintable(name + child->metaObject()->className()));
            }
            for (QPushButton *b : {box->FindButton(), box->FindNextButton(),
                                   static_cast<QPushButton *>(box->ClearTextButton())})
                QCOMPARE(b->size(), QSize(button, button));
            // The placeholder's text fits it, and the edit shows all of
            // it (the text is centred in the placeholder's height).
            QLabel *placeholder = box->Placeholder();
            if (placeholder->isVisibleTo(box)) {
                QVERIFY2(placeholder->sizeHint().width() <= placeholder->width(), qPrintable(name));
                const int textHeight = QFontMetrics(placeholder->font()).height();
                // Half the free height lies above the centred text, so its bottom is y + (height -
                // text) / 2 + text, written here in short. For example, y 3, height 16 and text 12
                // give 3 + 28 / 2 = 17.
                const int textBottom = placeholder->y() + (placeholder->height() + textHeight) / 2;
                QVERIFY2(textBottom <= box->Edit()->height(),
                         qPrintable(QStringLiteral("%1: text to %2, edit %3 high")
                                        .arg(name)
                                        .arg(textBottom)
                                        .arg(box->Edit()->height())));
            }
        }
    }
}

// Supplies main() with a QApplication, which widgets need. The moc include after it is required
// because the Q_OBJECT class is declared in this .cpp and not in a header.
QTEST_MAIN(TestSearchBox)
#include "tst_search_box.moc"
