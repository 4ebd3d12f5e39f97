// The places a Linux user keeps files, driven as a user takes them: on the
// Recover From page "Desktop", "Documents" and "Choose Location" (the
// folder picker answered with SX_ROAD_CHOSEN), each scanned in turn; the
// result page's folder tree must open at the folder, and the step log names
// the folder it opened at and the names the right pane lists; everything
// found is recovered into SX_ROAD_DEST/<desktop|documents|chosen>, then Back
// with No to keeping the scan leads to the next place. The window is closed
// from the Recover From page at the end.
//
// With SX_ROAD_REFRESH (a folder) the road first opens the folder picker of
// "Choose Location" and, while it is open, writes "open" into that folder:
// the script attaches a volume labelled SX_ROAD_REFRESH_LABEL, whose tile the
// drive-list refresh adds behind the picker. Then Escape closes the picker:
// the program must go on with no tile chosen, the three location tiles and
// SX_ROAD_LABEL's tile (the volume of the home) still there, the new tile
// beside them. Other tiles may come and go meanwhile (other loop devices of
// the machine), so only those are held to.
//
// home_road.sh runs the program under a window manager: the windows are
// activated and stacked by it, and the steps still only wait for what is
// shown and exposed.
//
// The drive list may be refreshed at any step by devices other runs attach:
// the notice "The list of drives has changed" is answered and the choice made
// again. Any other message after Scan ends the road with its text.
#include "HomeRoad.h"

#include "RoadSteps.h"

#include <QDir>
#include <QTreeWidget>

namespace {

using namespace road;

const QString kChanged = QStringLiteral("The list of drives has changed");

// The Recover From page while it is on the screen, also behind a dialog.
QWidget *RecoverFromPage()
{
    for (QWidget *w : QApplication::allWidgets())
        if (w->objectName() == QLatin1String("RecoverFromWidget") && w->isVisible())
            return w;
    return nullptr;
}

// The widget named `name` while it is on the screen, also behind a modal
// dialog: what an action finds after its step was ready (a drive-list
// refresh may have put its wait above the window in between).
template<typename T = QWidget>
T *Visible(const QString &name)
{
    for (QWidget *w : QApplication::allWidgets())
        if (auto *typed = qobject_cast<T *>(w))
            if (w->objectName() == name && w->isVisible())
                return typed;
    return nullptr;
}

// The text of a label as a user reads it (labels that shorten their text
// to their width give the whole as their accessible name).
QString TextOf(const QLabel *label)
{
    const QString name = label->accessibleName().trimmed();
    return name.isEmpty() ? label->text().trimmed() : name;
}

// The page's tiles, also behind the folder picker: each button holding
// labels, named by its labels' texts.
QMap<QString, QAbstractButton *> PageTiles()
{
    QMap<QString, QAbstractButton *> tiles;
    QWidget *page = RecoverFromPage();
    if (!page)
        return tiles;
    for (QAbstractButton *button : page->findChildren<QAbstractButton *>()) {
        if (!button->isVisible())
            continue;
        QStringList texts;
        for (QLabel *label : button->findChildren<QLabel *>())
            if (label->isVisible() && !TextOf(label).isEmpty())
                texts << TextOf(label);
        if (!texts.isEmpty())
            tiles.insert(texts.join(QStringLiteral(" / ")), button);
    }
    return tiles;
}

// The tile a user clicks: the one whose label reads `title` exactly (a
// location tile) or holds `part` (a volume's tile); null behind a dialog.
QAbstractButton *TileTitled(const QString &title)
{
    QWidget *page = RecoverFromPage();
    if (!page || !Shown(page))
        return nullptr;
    for (QLabel *label : page->findChildren<QLabel *>())
        if (Shown(label) && TextOf(label) == title)
            if (auto *tile = AncestorOf<QAbstractButton>(label))
                return tile;
    return nullptr;
}

// The small message shown now (its box and text), if any.
QWidget *Message(QString *text = nullptr)
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || qstrcmp(w->metaObject()->className(), "ExtendedSmallMessageDlg") != 0)
            continue;
        auto *box = w->findChild<QTextEdit *>(QStringLiteral("textEdit"));
        if (text)
            *text = box ? box->toPlainText().simplified() : QString();
        return w;
    }
    return nullptr;
}

// The folder picker while it is open, also behind the refresh's wait.
QFileDialog *OpenPicker()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *picker = qobject_cast<QFileDialog *>(w))
            if (picker->isVisible())
                return picker;
    return nullptr;
}

void ClickOk(QWidget *message)
{
    if (auto *ok = message ? message->findChild<QAbstractButton *>(QStringLiteral("OkButton")) : nullptr)
        Click(ok);
}

// The folder-tree path of a result item below the volume's top item,
// "home/user/Desktop"; a folder's count in brackets left out.
QString ItemPath(const QTreeWidgetItem *item)
{
    QStringList parts;
    for (; item && item->parent(); item = item->parent())
        parts.prepend(item->text(0).section(QStringLiteral(" ("), 0, 0).trimmed());
    return parts.join(QLatin1Char('/'));
}

class HomeRoad : public StepDriver
{
public:
    HomeRoad() : StepDriver(Env("SX_ROAD_LOG"), Env("SX_ROAD_SHOT"))
    {
        m_label = Env("SX_ROAD_LABEL");
        m_chosen = Env("SX_ROAD_CHOSEN");
        m_dest = Env("SX_ROAD_DEST");
        m_refresh = Env("SX_ROAD_REFRESH");
        m_refreshLabel = Env("SX_ROAD_REFRESH_LABEL");
        EverythingSteps();
        if (!m_refresh.isEmpty())
            RefreshSteps();
        PlaceSteps(QStringLiteral("Desktop"), QStringLiteral("desktop"));
        PlaceSteps(QStringLiteral("Documents"), QStringLiteral("documents"));
        PlaceSteps(QStringLiteral("Choose Location"), QStringLiteral("chosen"));
        LeaveSteps();
        Start();
        Log(QStringLiteral("home driver loaded; home volume \"%1\", chosen folder %2, saved into %3")
                .arg(m_label, m_chosen, m_dest));
    }

private:
    static constexpr int kWait = 90000;

    void Add(const QString &what, std::function<bool()> ready, std::function<void()> act,
             std::function<void()> nudge = {}, int wait = kWait)
    {
        m_steps.push_back({what, wait, std::move(ready), std::move(act), std::move(nudge)});
    }

    // The notice of a drive-list refresh answered: true when one was shown.
    bool AnswerRefreshNotice()
    {
        QString text;
        QWidget *message = Message(&text);
        if (!message || !text.contains(kChanged))
            return false;
        Log(QStringLiteral("  message: ") + text);
        ClickOk(message);
        return true;
    }

    void EverythingSteps()
    {
        Add(QStringLiteral("the \"Everything\" tile"),
            []() { return ByName<QAbstractButton>(QStringLiteral("EverythingTile")) != nullptr; },
            []() {
                auto *tile = ByName<QAbstractButton>(QStringLiteral("EverythingTile"));
                if (!tile->isChecked())
                    Click(tile);
            });
        Add(QStringLiteral("\"Everything\" chosen, \"Next\""),
            []() {
                auto *tile = ByName<QAbstractButton>(QStringLiteral("EverythingTile"));
                return tile && tile->isChecked() && Button(QStringLiteral("Next"));
            },
            []() { Click(Button(QStringLiteral("Next"))); });
    }

    // The home's own tile and the three location tiles, as the page shows
    // them now; a line of the log for each.
    bool HeldTilesThere(const QMap<QString, QAbstractButton *> &tiles, QString *missing) const
    {
        for (const QString &title : {QStringLiteral("Desktop"), QStringLiteral("Documents"), QStringLiteral("Choose Location")}) {
            bool found = false;
            for (auto it = tiles.cbegin(); it != tiles.cend(); ++it)
                found = found || it.key().startsWith(title + QStringLiteral(" / "));
            if (!found)
                *missing = title;
        }
        bool own = false;
        for (auto it = tiles.cbegin(); it != tiles.cend(); ++it)
            own = own || it.key().contains(m_label);
        if (!own)
            *missing = m_label;
        return missing->isEmpty();
    }

    // Choose Location's picker open while a volume is attached, then Escape.
    void RefreshSteps()
    {
        const auto chooseTile = []() { return TileTitled(QStringLiteral("Choose Location")); };
        Add(QStringLiteral("the page's tiles, \"Choose Location\""),
            [this, chooseTile]() {
                AnswerRefreshNotice();
                QString missing;
                return chooseTile() && !Message() && HeldTilesThere(PageTiles(), &missing);
            },
            [this, chooseTile]() {
                m_tilesBefore = PageTiles().keys();
                Log(QStringLiteral("tiles before: ") + m_tilesBefore.join(QStringLiteral(" | ")));
                Click(chooseTile());
            });
        Add(QStringLiteral("the folder picker open; \"open\" written for the script"), &PickerReady,
            [this]() {
                QFile open(m_refresh + QStringLiteral("/open"));
                if (!open.open(QIODevice::WriteOnly))
                    Fail(QStringLiteral("cannot write ") + open.fileName());
                open.write("open\n");
            });
        // The tile of the attached volume comes behind the picker; the
        // notice that the choice was dropped may come above it.
        Add(QStringLiteral("the tile of \"%1\" added behind the picker").arg(m_refreshLabel),
            [this]() {
                AnswerRefreshNotice();
                if (!OpenPicker())
                    Fail(QStringLiteral("the folder picker closed during the drive-list refresh"));
                const QStringList now = PageTiles().keys();
                for (const QString &tile : now)
                    if (tile.contains(m_refreshLabel))
                        return !Message() && Picker();
                return false;
            },
            [this]() {
                Log(QStringLiteral("tiles behind the picker: ") + PageTiles().keys().join(QStringLiteral(" | ")));
                if (QFileDialog *picker = OpenPicker())
                    QTest::keyClick(picker, Qt::Key_Escape);
            },
            [this]() {
                QWidget *wait = nullptr;
                for (QWidget *w : QApplication::topLevelWidgets())
                    if (w->objectName() == QLatin1String("CleanInfoDlg") && w->isVisible())
                        wait = w;
                Log(QStringLiteral("  the refresh's wait %1; tiles: %2")
                        .arg(wait ? QStringLiteral("shown") : QStringLiteral("gone"),
                             PageTiles().keys().join(QStringLiteral(" | "))));
            });
        Add(QStringLiteral("the picker closed by Escape; the tiles as before, none chosen"),
            [this]() {
                AnswerRefreshNotice();
                return !OpenPicker() && !Message() && RecoverFromPage() && Shown(RecoverFromPage());
            },
            [this]() {
                const QMap<QString, QAbstractButton *> tiles = PageTiles();
                Log(QStringLiteral("tiles after: ") + tiles.keys().join(QStringLiteral(" | ")));
                QString missing;
                if (!HeldTilesThere(tiles, &missing))
                    Fail(QStringLiteral("after Escape the tile \"%1\" is gone").arg(missing));
                bool added = false;
                for (auto it = tiles.cbegin(); it != tiles.cend(); ++it) {
                    if (it.value()->isChecked())
                        Fail(QStringLiteral("after Escape the tile \"%1\" is chosen").arg(it.key()));
                    added = added || it.key().contains(m_refreshLabel);
                }
                if (!added)
                    Fail(QStringLiteral("after Escape the tile of \"%1\" is gone").arg(m_refreshLabel));
                for (const QString &before : m_tilesBefore)
                    if (!tiles.contains(before))
                        Log(QStringLiteral("  (a tile gone meanwhile: %1)").arg(before));
                Log(QStringLiteral("the refresh under the picker passed"));
            });
    }

    // One place scanned, checked and recovered, and Back to the page.
    void PlaceSteps(const QString &title, const QString &key)
    {
        const bool choose = title == QLatin1String("Choose Location");
        const auto tile = [title]() { return TileTitled(title); };
        const QString chosen = m_chosen;
        // Whatever a refresh left: its notice answered, the picker answered,
        // the tile chosen again; "Scan" once all is set.
        const auto again = [this, tile, choose, chosen]() {
            if (AnswerRefreshNotice())
                return;
            if (choose && Picker()) {
                Log(QStringLiteral("  the folder picker again: ") + chosen);
                TypeIntoPicker(chosen);
                return;
            }
            QAbstractButton *t = tile();
            if (t && !t->isChecked()) {
                Log(QStringLiteral("  the tile chosen again"));
                Click(t);
            } else if (t && Button(QStringLiteral("Scan"))) {
                Log(QStringLiteral("  \"Scan\" again"));
                Click(Button(QStringLiteral("Scan")));
            }
        };
        Add(QStringLiteral("%1: its tile").arg(title),
            [this, tile]() {
                AnswerRefreshNotice();
                return tile() && !Message();
            },
            [tile]() { Click(tile()); });
        if (choose)
            Add(QStringLiteral("%1: the folder picker, %2").arg(title, chosen), &PickerReady,
                [chosen]() { TypeIntoPicker(chosen); });
        Add(QStringLiteral("%1: the tile chosen, \"Scan\"").arg(title),
            [this, tile]() {
                QAbstractButton *t = tile();
                return !AnswerRefreshNotice() && !Picker() && t && t->isChecked() && Button(QStringLiteral("Scan"));
            },
            []() { Click(Button(QStringLiteral("Scan"))); }, again);
        // The scan's summary; a refusal or a notice ends the road.
        Add(QStringLiteral("%1: the scan's end (\"MsgInfoDlg\")").arg(title),
            [this]() {
                QString text;
                if (Message(&text) && !text.contains(kChanged))
                    Fail(QStringLiteral("a message instead of the scan: ") + text);
                auto *dialog = ByName(QStringLiteral("MsgInfoDlg"));
                return dialog && Button(QStringLiteral("OK"), dialog);
            },
            [this]() {
                QWidget *dialog = Visible(QStringLiteral("MsgInfoDlg"));
                auto *found = dialog ? dialog->findChild<QLabel *>(QStringLiteral("DataFoundLabel")) : nullptr;
                Log(QStringLiteral("summary: ") + (found ? found->text().simplified() : QString()));
                if (dialog)
                    Click(Button(QStringLiteral("OK"), dialog));
            },
            [again]() {
                if (Picker() || (RecoverFromPage() && Shown(RecoverFromPage())))
                    again();
            },
            2 * kWait);
        // The page at the folder: its item current and open, the right pane
        // listing what it holds; everything found is marked by then.
        Add(QStringLiteral("%1: the result page at the folder").arg(title),
            []() {
                auto *tree = ByName<QTreeWidget>(QStringLiteral("NormalListTree"));
                auto *status = ByName<QLabel>(QStringLiteral("StatusLineLabel"));
                return !ByName(QStringLiteral("MsgInfoDlg")) && tree && tree->currentItem() && status
                       && status->text().startsWith(QLatin1String("Marked")) && Button(QStringLiteral("Recover"));
            },
            [this, key]() {
                auto *tree = Visible<QTreeWidget>(QStringLiteral("NormalListTree"));
                QTreeWidgetItem *at = tree ? tree->currentItem() : nullptr;
                if (!at)
                    Fail(QStringLiteral("the folder tree lost its current item"));
                Log(QStringLiteral("%1 opened at: %2 (%3)").arg(key, ItemPath(at),
                                                                 at->isExpanded() ? QStringLiteral("expanded")
                                                                                  : QStringLiteral("closed")));
                QStringList names;
                if (auto *right = Visible<QTreeWidget>(QStringLiteral("RightTree")))
                    for (int i = 0; i < right->topLevelItemCount(); ++i)
                        names << right->topLevelItem(i)->text(0).trimmed();
                Log(QStringLiteral("%1 lists: %2").arg(key, names.join(QLatin1Char('|'))));
                Grab(QStringLiteral("-%1").arg(key));
                Click(Button(QStringLiteral("Recover")));
            });
        SaveSteps(title, m_dest + QLatin1Char('/') + key);
        // Back, not keeping the scan: the Recover From page again.
        const auto back = []() -> QAbstractButton * {
            auto *button = ByName<QAbstractButton>(QStringLiteral("BackButton"));
            return button && button->isEnabled() ? button : nullptr;
        };
        const auto offer = []() -> QAbstractButton * {
            QWidget *window = WindowWith(QStringLiteral("Save Scan Information?"));
            return window ? Button(QStringLiteral("No"), window) : nullptr;
        };
        Add(QStringLiteral("%1: \"Back\"").arg(title),
            [back]() { return !LabelWith(QStringLiteral("Data saved successfully")) && back(); },
            [back]() { Click(back()); });
        Add(QStringLiteral("%1: not keeping the scan, \"No\"").arg(title), [offer]() { return offer() != nullptr; },
            [offer]() { Click(offer()); });
        Add(QStringLiteral("%1: the Recover From page again").arg(title),
            []() { return !WindowWith(QStringLiteral("Save Scan Information?")) && RecoverFromPage(); }, {});
    }

    // Recover: Browse, the folder picker answered with `dest`, Save, no
    // evidence question (or skipped), the saved notice taken.
    void SaveSteps(const QString &title, const QString &dest)
    {
        const auto saving = []() { return ByName(QStringLiteral("SavingDlg")); };
        Add(QStringLiteral("%1: the saving dialog's \"Browse...\"").arg(title),
            [saving]() { return ByName<QAbstractButton>(QStringLiteral("BrowseButton"), saving()) != nullptr; },
            [saving]() { Click(ByName<QAbstractButton>(QStringLiteral("BrowseButton"), saving())); });
        Add(QStringLiteral("%1: the folder picker, %2").arg(title, dest), &PickerReady,
            [dest]() { TypeIntoPicker(dest); });
        Add(QStringLiteral("%1: the destination taken, \"Save\"").arg(title),
            [saving, dest]() {
                auto *field = ByName<QLineEdit>(QStringLiteral("DestinationLineEdit"));
                return !Picker() && field && QDir::cleanPath(field->text()) == QDir::cleanPath(dest)
                       && Button(QStringLiteral("Save"), saving());
            },
            [saving]() { Click(Button(QStringLiteral("Save"), saving())); }, TypeIfOpen(dest));
        Add(QStringLiteral("%1: \"Data saved successfully\"").arg(title),
            [this]() {
                QWidget *question = ByName(QStringLiteral("EvidenceOnSavingWdgt"));
                if (auto *skip = question ? ByName<QAbstractButton>(QStringLiteral("SkipContinueButton"), question) : nullptr) {
                    Log(QStringLiteral("  evidence question: \"Skip & Continue\""));
                    Click(skip);
                    return false;
                }
                QLabel *label = LabelWith(QStringLiteral("Data saved successfully"));
                return label && Button(QStringLiteral("OK"), label->window());
            },
            [this]() {
                Log(QStringLiteral("message: Data saved successfully"));
                if (QLabel *label = LabelWith(QStringLiteral("Data saved successfully")))
                    Click(Button(QStringLiteral("OK"), label->window()));
            },
            {}, 2 * kWait);
    }

    // The window closed from the Recover From page; the close is given
    // again while the program runs (a refresh's wait may have come above
    // the window first, which holds a close back).
    void LeaveSteps()
    {
        const auto close = []() {
            if (QAbstractButton *yes = Button(QStringLiteral("Yes")))
                Click(yes);
            else if (QWidget *window = ByName(QStringLiteral("MainWin")))
                window->close();
        };
        Add(QStringLiteral("the main window, to close"),
            []() { return ByName(QStringLiteral("MainWin")) && RecoverFromPage() && Shown(RecoverFromPage()); },
            close);
        m_steps.push_back({QStringLiteral("the program's end"), kWait, []() { return false; }, {}, close, 1000});
    }

    // The screen kept beside the step log's picture, `suffix` before ".png".
    void Grab(const QString &suffix)
    {
        QString shot = Env("SX_ROAD_PAGE");
        if (shot.isEmpty())
            return;
        shot.insert(shot.endsWith(QLatin1String(".png")) ? shot.size() - 4 : shot.size(), suffix);
        if (QScreen *screen = QGuiApplication::primaryScreen())
            if (screen->grabWindow(0).save(shot))
                Log(QStringLiteral("the page kept at ") + shot);
    }

    QString m_label;
    QString m_chosen;
    QString m_dest;
    QString m_refresh;
    QString m_refreshLabel;
    QStringList m_tilesBefore;
};

} // namespace

QObject *NewHomeRoad()
{
    return new HomeRoad;
}
