// The forensic edition's new-case road, driven as a user takes it: the
// start dialog's "Create New Case", the evidence tile whose text is
// SX_ROAD_LABEL, Next; on the options page the case name SX_ROAD_CASE typed,
// "Encase (E01)" kept, "Fast" chosen from the compression list, "Verify
// after acquiring evidence" ticked, Browse and the folder picker answered
// with SX_ROAD_DEST, Next; the five case details of SX_ROAD_CASE_DETAILS
// ("number|evidence|examiner|description|notes") typed, Next; the progress
// page kept on the screen while the case runs, the end message (it must be
// "Case Created") and the summary page kept, OK; the window closed and the
// Exit question answered Yes.
//
// The pictures: SX_ROAD_PAGE at the end, and beside it, "-running" before
// ".png", the page while the case runs. The step log (SX_ROAD_LOG) names
// the end message, the Exit question and the lines the summary shows.
#include "CaseRoad.h"

#include "RoadSteps.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QPointer>
#include <QRegularExpression>
#include <QTextBrowser>

namespace {

using namespace road;

// The shown page whose class is `className` (the driver links Qt only).
QWidget *PageOfClass(const char *className)
{
    // Compares the exact class name, so a subclass of the page does not match, and takes the first
    // shown match. The page is known here by its class and not by an object name, unlike those
    // found through ByName.
    for (QWidget *w : QApplication::allWidgets())
        if (qstrcmp(w->metaObject()->className(), className) == 0 && Shown(w))
            return w;
    return nullptr;
}

// Searches for `name` only inside the page found first, so a widget of the same name on another
// page is not taken. Null means that the page or the widget was not found; the steps read that as
// not ready yet.
template<typename T = QWidget>
T *OnPage(const QString &page, const QString &name)
{
    QWidget *shown = ByName(page);
    return shown ? ByName<T>(name, shown) : nullptr;
}

// Window 0 is the whole screen, so dialogs above the page are in the picture too. False comes back
// for an empty path, for no screen and for a failed save; the callers only leave out their log
// line then, and the road goes on.
bool Grab(const QString &path)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    return !path.isEmpty() && screen && screen->grabWindow(0).save(path);
}

// The constructor queues all the steps and then starts them. A step is a ready test, an action and
// an optional nudge; most ready tests check that the action before took effect, so an action is
// not taken as done because it was sent. Widgets are looked up anew in each function and not kept
// from step to step.
class CaseRoad : public StepDriver
{
public:
    CaseRoad() : StepDriver(Env("SX_ROAD_LOG"), Env("SX_ROAD_SHOT"))
    {
        // The settings are read before the steps are queued, because some values are used while
        // the queue is built: m_label in the caption of the evidence step and m_dest in
        // TypeIfOpen.
        m_label = Env("SX_ROAD_LABEL");
        m_case = Env("SX_ROAD_CASE");
        m_dest = Env("SX_ROAD_DEST");
        m_endShot = Env("SX_ROAD_PAGE");
        m_runningShot = m_endShot;
        // Only a ".png" at the very end is replaced: "/tmp/end.png" gives "/tmp/end-running.png".
        // SX_ROAD_PAGE must end so for the two pictures to have different names. An empty path
        // stays empty, and Grab then keeps nothing.
        m_runningShot.replace(QRegularExpression(QStringLiteral("\\.png$")), QStringLiteral("-running.png"));
        // Empty parts are kept, so a detail may be left blank: "7||Ann||" gives five details,
        // three of them empty. A detail cannot hold a "|" itself.
        m_details = Env("SX_ROAD_CASE_DETAILS").split(QLatin1Char('|'));
        // Each of these calls appends to m_steps, so their order is the order of the road.
        StartSteps();
        DriveListSteps();
        OptionSteps();
        DetailSteps();
        RunSteps();
        LeaveSteps();
        Start();
        Log(QStringLiteral("case driver loaded; evidence \"%1\", case \"%2\" into %3").arg(m_label, m_case, m_dest));
        // An unset variable splits into one empty string, so it is counted as 1 and refused here
        // as well.
        if (m_details.size() != 5)
            Fail(QStringLiteral("SX_ROAD_CASE_DETAILS holds %1 details, not 5").arg(m_details.size()));
    }

private:
    static constexpr int kWait = 90000;

    // The wait stands last here, though second in the stored step, so that most callers can leave
    // it out.
    void Add(const QString &what, std::function<bool()> ready, std::function<void()> act,
             std::function<void()> nudge = {}, int wait = kWait)
    {
        m_steps.push_back({what, wait, std::move(ready), std::move(act), std::move(nudge)});
    }

    // The start dialog floats above the window at start-up.
    void StartSteps()
    {
        const auto create = []() { return OnPage<QAbstractButton>(QStringLiteral("ForensicCasePopUpDlg"),
                                                                  QStringLiteral("CreateCaseButton")); };
        // The helper is captured by value: the step runs long after StartSteps has returned and
        // its locals are gone.
        Add(QStringLiteral("the start dialog's \"Create New Case\""), [create]() { return create() != nullptr; },
            [this, create]() {
                auto *heading = OnPage<QLabel>(QStringLiteral("ForensicCasePopUpDlg"), QStringLiteral("HeadingLabel"));
                Log(QStringLiteral("start dialog: ") + (heading ? heading->text() : QString()));
                Click(create());
            });
    }

    // The tile whose text is the evidence's name, exactly: "Untitled Disk
    // (loop3)" is no "Untitled Disk (loop33)". A second such tile ends the
    // road.
    QAbstractButton *EvidenceTile()
    {
        QWidget *page = ByName(QStringLiteral("ForensicDriveListWidget"));
        if (!page)
            return nullptr;
        QVector<QAbstractButton *> tiles;
        // The accessible name is compared too, since a label that shortens its text to fit may
        // carry the whole name only there.
        for (QLabel *label : page->findChildren<QLabel *>()) {
            if (!Shown(label) || (label->text().trimmed() != m_label && label->accessibleName().trimmed() != m_label))
                continue;
            auto *tile = AncestorOf<QAbstractButton>(label);
            // A tile with two matching labels is counted once; otherwise it would look like two
            // tiles and end the road.
            if (tile && !tiles.contains(tile))
                tiles << tile;
        }
        if (tiles.size() > 1)
            Fail(QStringLiteral("%1 tiles show \"%2\"").arg(tiles.size()).arg(m_label));
        // With no tile in the list, value(0) gives null, which the steps take as not there yet.
        return tiles.value(0);
    }

    void DriveListSteps()
    {
        Add(QStringLiteral("the evidence tile \"%1\"").arg(m_label), [this]() { return EvidenceTile() != nullptr; },
            [this]() { Click(EvidenceTile()); });
        Add(QStringLiteral("the tile chosen, \"Next\""),
            [this]() {
                QAbstractButton *tile = EvidenceTile();
                return tile && tile->isChecked() && Button(QStringLiteral("Next"));
            },
            []() { Click(Button(QStringLiteral("Next"))); },
            [this]() {
                // Only an unchecked tile is clicked again; one that is already chosen is left
                // alone.
                QAbstractButton *tile = EvidenceTile();
                if (tile && !tile->isChecked())
                    Click(tile);
            });
    }

    template<typename T = QWidget>
    static T *Option(const char *name)
    {
        return OnPage<T>(QStringLiteral("ForensicImageOptionsWidget"), QLatin1String(name));
    }

    // The compression list's "Fast" row while the list is open.
    static QRect FastRow(QComboBox *combo, QAbstractItemView **view)
    {
        *view = combo ? combo->view() : nullptr;
        // `*view` is set before this test, so the caller gets it even when the rectangle is empty.
        // An empty rectangle stands for a closed list as well as for a missing "Fast" row.
        if (!*view || !(*view)->isVisible())
            return QRect();
        const int row = combo->findText(QStringLiteral("Fast"));
        // The rectangle is in the coordinates of the view's viewport, which is why ClickFast sends
        // its mouse events there and not to the view.
        return row < 0 ? QRect() : (*view)->visualRect(combo->model()->index(row, 0));
    }

    static void ClickFast(QComboBox *combo)
    {
        QAbstractItemView *view = nullptr;
        const QRect row = FastRow(combo, &view);
        if (row.isEmpty())
            return;
        // The open list follows the pointer: the move makes the row under it current, and the
        // release of the click then chooses the current row.
        QTest::mouseMove(view->viewport(), row.center());
        Click(view->viewport(), row.center());
    }

    void OptionSteps()
    {
        const auto compression = []() { return Option<QComboBox>("SelectCompressionComboBox"); };
        Add(QStringLiteral("the options page, the case name typed"),
            [this]() {
                // Settled stands first so that it runs at every poll; behind another test it would
                // miss polls and compare with an older place.
                return Settled(QStringLiteral("ForensicImageOptionsWidget")) && Option<QLineEdit>("CaseNameLineEdit")
                       && Option<QComboBox>("SelectImageTypeComboBox");
            },
            [this]() {
                auto *name = Option<QLineEdit>("CaseNameLineEdit");
                name->clear();
                QTest::keyClicks(name, m_case);
            },
            NextWhileOn(QStringLiteral("ForensicDriveListWidget")));
        Add(QStringLiteral("\"Encase (E01)\" kept, the compression list opened"),
            [this, compression]() {
                // The image type is only checked, never set: the road relies on "Encase (E01)"
                // being the page's own choice.
                auto *type = Option<QComboBox>("SelectImageTypeComboBox");
                return Option<QLineEdit>("CaseNameLineEdit")->text() == m_case && type
                       && type->currentText() == QLatin1String("Encase (E01)") && compression()
                       && compression()->isEnabled();
            },
            [compression]() { Click(compression()); });
        // A release sooner than a double-click after the press that opened
        // the list does not choose.
        Add(QStringLiteral("the list open, \"Fast\""),
            [this, compression]() {
                QAbstractItemView *view = nullptr;
                if (FastRow(compression(), &view).isEmpty())
                    return false;
                // Started at the first poll that finds the row and not again at later ones, or the
                // elapsed time would never grow. With a double-click interval of 400 ms the step
                // is ready once more than 800 ms have passed.
                if (!m_listOpen.isValid())
                    m_listOpen.start();
                return m_listOpen.elapsed() > 2 * QApplication::doubleClickInterval();
            },
            [compression]() { ClickFast(compression()); });
        Add(QStringLiteral("\"Fast\" chosen, the verification box ticked"),
            [compression]() {
                // The list must be closed as well as "Fast" chosen, since an open popup would take
                // the click meant for the box.
                QComboBox *combo = compression();
                return combo && combo->currentText() == QLatin1String("Fast") && !combo->view()->isVisible()
                       && Option<QCheckBox>("VerfiyCreatedImageCheckBox");
            },
            []() {
                auto *box = Option<QCheckBox>("VerfiyCreatedImageCheckBox");
                // A click toggles, so a box that is already ticked is left alone. The click goes
                // near the left edge, where the box is drawn; the middle of a wide widget may lie
                // beyond its text and do nothing.
                if (!box->isChecked())
                    Click(box, QPoint(8, box->height() / 2));
            },
            [compression]() {
                // Works over two nudges if need be: a closed list with another choice is opened by
                // one, and the next finds it open and clicks the row.
                QComboBox *combo = compression();
                if (combo && combo->view()->isVisible())
                    ClickFast(combo);
                else if (combo && combo->currentText() != QLatin1String("Fast"))
                    Click(combo);
            });
        Add(QStringLiteral("verification on, \"Browse\""),
            []() {
                auto *box = Option<QCheckBox>("VerfiyCreatedImageCheckBox");
                return box && box->isChecked() && Option<QAbstractButton>("SelectDestinationButton");
            },
            []() { Click(Option<QAbstractButton>("SelectDestinationButton")); });
        Add(QStringLiteral("the folder picker, the destination"), &PickerReady, [this]() { TypeIntoPicker(m_dest); });
        Add(QStringLiteral("the destination taken, \"Next\""),
            [this]() {
                // Both paths are cleaned before they are compared, so "/tmp/out/" and "/tmp/out"
                // count as the same folder.
                auto *field = Option<QLineEdit>("SelectDestinationLineEdit");
                return !Picker() && field && QDir::cleanPath(field->text()) == QDir::cleanPath(m_dest)
                       && Button(QStringLiteral("Next"));
            },
            []() { Click(Button(QStringLiteral("Next"))); }, TypeIfOpen(m_dest));
        // Has no action of its own: it only holds the typing back until the page stands still.
        Add(QStringLiteral("the case details page, slid in"),
            [this]() { return Settled(QStringLiteral("ForensicFormWidget")); }, {},
            NextWhileOn(QStringLiteral("ForensicImageOptionsWidget")));
    }

    void DetailSteps()
    {
        // Field i takes detail i, so this order must follow that of SX_ROAD_CASE_DETAILS; detail
        // 3, the description, goes into UDLineEdit. Being static, the array outlives this method
        // and needs no capture.
        static const char *const fields[] = {"CaseNumberLineEdit", "EvidenceNumberLineEdit", "ExaminerNameLineEdit",
                                             "UDLineEdit"};
        const QString form = QStringLiteral("ForensicFormWidget");
        Add(QStringLiteral("the case details page, the five details typed"),
            [form]() { return OnPage(form, QStringLiteral("NotesLineEdit")) != nullptr; },
            [this, form]() {
                for (int i = 0; i < 4; ++i) {
                    auto *edit = OnPage<QLineEdit>(form, QLatin1String(fields[i]));
                    edit->clear();
                    QTest::keyClicks(edit, m_details.value(i));
                }
                // In spite of its name this field is no QLineEdit but a QTextBrowser, so it stands
                // outside the loop and is read back with toPlainText.
                auto *notes = OnPage<QTextBrowser>(form, QStringLiteral("NotesLineEdit"));
                notes->clear();
                QTest::keyClicks(notes, m_details.value(4));
            });
        Add(QStringLiteral("the details filled in, \"Next\""),
            [this, form]() {
                // Every field is read back before Next. There is no nudge here, so a field that
                // differs is not typed again and the step just waits.
                for (int i = 0; i < 4; ++i) {
                    auto *edit = OnPage<QLineEdit>(form, QLatin1String(fields[i]));
                    if (!edit || edit->text() != m_details.value(i))
                        return false;
                }
                auto *notes = OnPage<QTextBrowser>(form, QStringLiteral("NotesLineEdit"));
                return notes && notes->toPlainText() == m_details.value(4) && Button(QStringLiteral("Next"));
            },
            []() { Click(Button(QStringLiteral("Next"))); });
    }

    // The scan bar takes no Next while a page slides in: a page counts once
    // it stands where it stood at the poll before. A Next given too soon
    // all the same is given again.
    bool Settled(const QString &name)
    {
        QWidget *page = ByName(name);
        const QPoint at = page ? page->mapToGlobal(QPoint()) : QPoint();
        // A page seen at x = 300, 120, 0 and 0 in four polls is still only at the fourth. Call
        // this once per poll: a second call in the same poll would compare the page with itself
        // and return true at once.
        const bool still = page && page == m_movingPage && at == m_lastPlace;
        m_movingPage = page;
        m_lastPlace = at;
        return still;
    }

    static std::function<void()> NextWhileOn(const QString &page)
    {
        // Next is repeated only while the old page is still found; without that test a late nudge
        // could press Next on the page that follows.
        return [page]() {
            if (ByName(page))
                Click(Button(QStringLiteral("Next")));
        };
    }

    static QLabel *ProgressLabel(const char *name)
    {
        QWidget *page = PageOfClass("ForensicImagingWdgt");
        auto *label = page ? page->findChild<QLabel *>(QLatin1String(name)) : nullptr;
        return label && Shown(label) ? label : nullptr;
    }

    static QWidget *EndMessage()
    {
        QWidget *dialog = ByName(QStringLiteral("CaseResult"));
        // The dialog counts only once its OK button is found too, as the step's action clicks that
        // button.
        return dialog && ByName<QAbstractButton>(QStringLiteral("OkButton"), dialog) ? dialog : nullptr;
    }

    void RunSteps()
    {
        Add(QStringLiteral("the progress page"), []() { return PageOfClass("ForensicImagingWdgt") != nullptr; }, {},
            NextWhileOn(QStringLiteral("ForensicFormWidget")));
        // The evidence line is written when the job has opened the drive.
        const auto running = []() {
            QLabel *title = ProgressLabel("TitleLabel");
            QLabel *evidence = ProgressLabel("SourceDriveValueLabel");
            return title && title->text() == QLatin1String("Creating Case") && evidence && !evidence->text().isEmpty();
        };
        // The end message makes this step ready too, so a case that ends between two polls is
        // reported at once instead of using up the wait.
        Add(QStringLiteral("the progress page while the case runs"),
            [running]() { return running() || EndMessage(); },
            [this, running]() {
                if (!running())
                    Fail(QStringLiteral("the case ended before its running page was seen"));
                Log(QStringLiteral("running: %1 | %2 | %3")
                        .arg(ProgressLabel("SourceDriveValueLabel")->text(), ProgressLabel("PathValueLabel")->text(),
                             ProgressLabel("OffsetValueLabel")->text()));
                if (Grab(m_runningShot))
                    Log(QStringLiteral("the running page kept at ") + m_runningShot);
            });
        // This step waits for the whole case to run, so it gets four times the usual wait, 360000.
        Add(QStringLiteral("the case's end message"), []() { return EndMessage() != nullptr; },
            [this]() {
                QWidget *dialog = EndMessage();
                // The heading is the title bar's label, the one that names the case.
                QString title;
                // The first label whose text starts with "Case " is taken; the later comparison
                // with "Case Created" decides whether the road goes on.
                for (QLabel *label : dialog->findChildren<QLabel *>())
                    if (title.isEmpty() && label->text().startsWith(QLatin1String("Case ")))
                        title = label->text();
                auto *text = dialog->findChild<QTextEdit *>();
                Log(QStringLiteral("message: %1 / %2").arg(title, text ? text->toPlainText().simplified() : QString()));
                if (QLabel *summary = ProgressLabel("TitleLabel"))
                    Log(QStringLiteral("page title: ") + summary->text());
                if (auto *browser = PageOfClass("ForensicImagingWdgt")->findChild<QTextBrowser *>())
                    for (const QString &line : browser->toPlainText().split(QLatin1Char('\n')))
                        Log(QStringLiteral("  shown: ") + line);
                if (Grab(m_endShot))
                    Log(QStringLiteral("the end kept at ") + m_endShot);
                // Judged only after the message, the summary and the picture are kept, so a failed
                // case leaves them behind too.
                if (title != QLatin1String("Case Created"))
                    Fail(QStringLiteral("the case was not created"));
                Click(ByName<QAbstractButton>(QStringLiteral("OkButton"), dialog));
            },
            {}, 4 * kWait);
    }

    void LeaveSteps()
    {
        Add(QStringLiteral("the message closed, the window to close"),
            []() { return !ByName(QStringLiteral("CaseResult")) && ByName(QStringLiteral("MainWin")); },
            []() {
                // A refresh's wait may have come above the window since.
                if (QWidget *window = ByName(QStringLiteral("MainWin")))
                    window->close();
            });
        const auto yes = []() -> QAbstractButton * {
            QWidget *question = ByName(QStringLiteral("CloseQuestion"));
            return question ? Button(QStringLiteral("Yes"), question) : nullptr;
        };
        Add(QStringLiteral("the Exit question, \"Yes\""), [yes]() { return yes() != nullptr; },
            [this, yes]() {
                auto *text = ByName(QStringLiteral("CloseQuestion"))->findChild<QTextEdit *>();
                // Logged before the click, because answering Yes lets the program end.
                Log(QStringLiteral("exit question: ") + (text ? text->toPlainText().simplified() : QString()));
                Click(yes());
            });
        // Never ready on purpose: the step ends with the process, or its wait runs out if the
        // program stays open.
        Add(QStringLiteral("the program's end"), []() { return false; }, {});
    }

    QString m_label;
    QString m_case;
    QString m_dest;
    QString m_endShot;
    QString m_runningShot;
    QStringList m_details;
    // Invalid until the compression list is first seen open; that is how the step knows to start
    // it.
    QElapsedTimer m_listOpen;
    // Turns null when the page is deleted, so a new page at the same address is not mistaken for
    // the old one.
    QPointer<QWidget> m_movingPage;
    QPoint m_lastPlace;
};

} // namespace

QObject *NewCaseRoad()
{
    // The constructor has already started the road. The object has no parent, so its lifetime is
    // up to the caller.
    return new CaseRoad;
}
