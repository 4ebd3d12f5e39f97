// The item views of the result page and the pages' lists (offscreen): the
// sort rule of the details rows, the right-click menus, the keys while the
// page is busy or not, presses reported after the view's own handling, the
// Deep Scan switch, the check-box header, the splitter handle, the
// thumbnail item, bad input, and pictures of a sorted details tree and of
// the switch per theme.
#include "ui/kit/CustomHeader.h"
#include "ui/kit/DeepScanSwitch.h"
#include "ui/kit/MacSplitter.h"
#include "ui/kit/ResultItems.h"
#include "ui/kit/ResultViews.h"
#include "ui/results/ScanResultPageWdgt.h"

#include "KitTestSupport.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDeadlineTimer>
#include <QDateTime>
#include <QHeaderView>
#include <QMenu>
#include <QSignalSpy>

#include <memory>

namespace {

// The result page as the views see it, counting the calls they make.
class RecordingPage : public ScanResultPageWdgt
{
public:
    int leftKeys = 0, rightKeys = 0, listKeys = 0;
    // The overrides do not call the base handlers, so a key press is counted without starting the
    // page's own work.
    void OnLeftTreeKeyPressed() override { ++leftKeys; }
    void OnRightTreeKeyPressed() override { ++rightKeys; }
    void OnListKeyPressed() override { ++listKeys; }
    // Comparing this sum with a single counter shows that no other view's handler ran as well.
    int Calls() const { return leftKeys + rightKeys + listKeys; }
};

// Records the key events that reach it (from a child that ignored them).
class KeyCatcher : public QWidget
{
public:
    int keys = 0;

protected:
    // A key event starts out accepted and this handler leaves it so, which ends its travel here.
    // Only presses are counted, not the release that QTest::keyClick() sends after them.
    void keyPressEvent(QKeyEvent *) override { ++keys; }
};

// One details row as the result page fills it.
struct Row
{
    QString name;
    QString bytes;       // column 14; a null text leaves the column out
    QDateTime created;   // column 12
    QDateTime modified;  // column 13
    int kind = RowFile;  // column 16; 0 leaves it out
};

} // namespace

// Lets QList<Row> be a test data column. The macro has to stand at global scope, which is why the
// unnamed namespace is closed and opened again around it.
Q_DECLARE_METATYPE(Row)

namespace {

// The place in the list is the column number, so entries must not be moved or dropped: "Size" is
// 4, "Date Created Data" 12, "Reserved6" 14 (where the byte count goes) and "Folder Type" 16.
const QStringList kHeaderLabels{"File Name",         "Type",       "ID",        "ParentID",           "Size",
                                "Reserved1",         "Reserved2",  "Date Created", "Date Modified", "Reserved3",
                                "Reserved4",         "Reserved5",  "Date Created Data", "Date Modified Data",
                                "Reserved6",         "FileSystemType", "Folder Type"};

// Leaves name, type, size and the two shown dates visible; the hidden columns carry the values
// that sorting and the menus work from. The hidden state belongs to the header, so a test that
// installs its own header does that before calling this.
void SetUpDetailsColumns(QTreeWidget &tree)
{
    tree.setColumnCount(DetailsColumnCount);
    tree.setHeaderLabels(kHeaderLabels);
    for (int column = 0; column < DetailsColumnCount; ++column)
        tree.setColumnHidden(column, !QList<int>{0, 1, 4, 7, 8}.contains(column));
}

QString ShownSize(const QString &bytes)
{
    // Text that does not parse and a plain 0 both give the dashes, the same text AddRow() shows
    // for folders.
    bool ok = false;
    const quint64 value = bytes.toULongLong(&ok);
    return ok && value ? GlobalApp::FormatSize(value) : QStringLiteral("--    ");
}

MyRightTreeWidgetItem *AddRow(QTreeWidget &tree, const Row &row)
{
    // The tree given as parent appends the row and owns it, so the tests never delete the returned
    // pointer.
    auto *item = new MyRightTreeWidgetItem(&tree);
    item->setText(DetailsNameColumn, row.name);
    // A deleted folder counts as a folder too. Its size shows as dashes, while the byte text still
    // goes into the hidden column below.
    const bool folder = row.kind == RowFolder || row.kind == RowDeletedFolder;
    item->setText(DetailsTypeColumn, folder ? QStringLiteral("Folder") : QStringLiteral("File"));
    item->setText(DetailsSizeColumn, folder ? QStringLiteral("--    ") : ShownSize(row.bytes));
    const QString shown = QStringLiteral("MMM dd, yyyy hh:mm AP");
    if (row.created.isValid()) {
        // Each date is stored twice: as text for the reader, and as a QDateTime in a hidden column
        // for sorting. An invalid date leaves both columns unset.
        item->setText(DetailsCreatedColumn, row.created.toString(shown));
        item->setData(DetailsCreatedValueColumn, Qt::DisplayRole, row.created);
    }
    if (row.modified.isValid()) {
        item->setText(DetailsModifiedColumn, row.modified.toString(shown));
        item->setData(DetailsModifiedValueColumn, Qt::DisplayRole, row.modified);
    }
    // Null and empty differ here: a null text leaves the column unset, while an empty one is
    // written and becomes a size text that is not a number.
    if (!row.bytes.isNull())
        item->setText(DetailsByteCountColumn, row.bytes);
    if (row.kind)
        item->setText(DetailsRowKindColumn, QString::number(row.kind));
    return item;
}

QStringList NamesInOrder(const QTreeWidget &tree)
{
    // QTreeWidget moves its items when it sorts, so the top-level index gives the order the user
    // sees.
    QStringList names;
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        names << tree.topLevelItem(i)->text(DetailsNameColumn);
    return names;
}

QDateTime Date(int year, int month, int day)
{
    return QDateTime(QDate(year, month, day), QTime(10, 30));
}

// What a right click showed: the menu's texts, its sheet and font, the tag
// submenu's sheet and font.
struct MenuSeen
{
    bool shown = false;
    QStringList texts;
    bool tagSubmenu = false;
    QString sheet, tagSheet;
    QFont font, tagFont;
};

// Right-clicks `view` at `point` (viewport coordinates); a shown menu is
// looked at and closed from a timer.
MenuSeen RightClick(QAbstractItemView *view, const QPoint &point)
{
    // The timer is set up before the click because a menu that runs its own event loop does not
    // return until it is closed; the timer then fires inside that loop. With no menu the popup is
    // null and the defaults in `seen` stand.
    MenuSeen seen;
    bool looked = false;
    QTimer::singleShot(0, [&] {
        looked = true;
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        seen.shown = true;
        seen.sheet = menu->styleSheet();
        seen.font = menu->font();
        for (QAction *action : menu->actions()) {
            seen.texts << action->text();
            // Only an action that opens a submenu has a menu here, so this tells the tag entry
            // from the plain Recover entry.
            if (QMenu *sub = action->menu()) {
                seen.tagSubmenu = true;
                seen.tagSheet = sub->styleSheet();
                seen.tagFont = sub->font();
            }
        }
        // Closing the menu lets a blocked sendEvent() below return.
        menu->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, point, view->viewport()->mapToGlobal(point));
    QCoreApplication::sendEvent(view->viewport(), &event);
    // If no menu came up, the timer has not fired yet. Its lambda refers to this function's
    // locals, so the function waits for it, for up to two seconds, before it returns.
    for (QDeadlineTimer deadline(2000); !looked && !deadline.hasExpired();)
        QTest::qWait(5);
    return seen;
}

const QString kVibrantMenuSheet = QStringLiteral(
    "QMenu {background-color:#596B9F;color:#E2EAFF;border: 1px solid;border-color: #7A8FC4;padding-left: 3px;"
    "padding-right: 3px;padding-top: 3px;padding-bottom: 3px;border-radius: 4px;spacing: 5px;}"
    "QMenu::item {background-color:#596B9F;color:#E2EAFF;padding:3px 20px;border-radius: 4px;}"
    "QMenu::item:selected {background-color:#01A9FF;color:#FFFFFF;border-radius: 4px;}"
    "QMenu::item:disabled{background-color:#ECE8E8;color:#89A2B8;border-radius: 4px;}");

} // namespace

class TestResultViews : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void sortRule_data();
    void sortRule();
    void sortRuleCompares();
    void headerClickSortsKeepingSelection();
    void sizeTextThatIsNotANumber_data();
    void sizeTextThatIsNotANumber();
    void contextMenu_data();
    void contextMenu();
    void contextMenuSheets_data();
    void contextMenuSheets();
    void keys_data();
    void keys();
    void arrowKeysMoveTheCurrentRow_data();
    void arrowKeysMoveTheCurrentRow();
    void pressReportedAfterTheView_data();
    void pressReportedAfterTheView();
    void switchGlidesOnAClick();
    void switchReversesWhenClickedWhileMoving();
    void switchIgnoresOtherButtonsAndDragging();
    void headerCheckBox_data();
    void headerCheckBox();
    void splitterHandle_data();
    void splitterHandle();
    void imageItemFields();
    void badInput_data();
    void badInput();
    void pictures();

private:
    // Built anew by init() and dropped by cleanup() around each data row, so the counters start at
    // 0 in each. badInput() drops it early to test the views without a page.
    std::unique_ptr<RecordingPage> m_page;
};

void TestResultViews::initTestCase()
{
    PrepareKitEnvironment();
    // Else a spy on currentItemChanged is invalid and counts nothing.
    qRegisterMetaType<QTreeWidgetItem *>("QTreeWidgetItem*");
}

void TestResultViews::init()
{
    m_page = std::make_unique<RecordingPage>();
    // Cleared after the page is built, so a test that later finds the page in gApp knows that the
    // right click or key press put it there.
    gApp.ScanResultPage = nullptr;
}

void TestResultViews::cleanup()
{
    m_page.reset();
    ResetKitState();
    // keys() sets one of these bytes and may end early on a failed comparison. Clearing them here
    // keeps a busy state from reaching the next row, where Space would then go unheard.
    for (auto *busy : {&gApp.SavingInProgress, &gApp.ScanPaused, &gApp.RightPaneFillBusy, &gApp.PreviewExtractBusy,
                       &gApp.CheckPropagationBusy})
        *busy = 0;
    gApp.DetailsViewActive = 0;
    gApp.DeepScanSelected = 0;
}

void TestResultViews::cleanupTestCase()
{
    FinishKitEnvironment();
}

void TestResultViews::sortRule_data()
{
    QTest::addColumn<QList<Row>>("rows");
    QTest::addColumn<int>("column");
    QTest::addColumn<QStringList>("order");
    // The shift needs the 64-bit literal: 3 << 30 is 3221225472 and 5 << 30 is 5368709120, both
    // beyond a 32-bit int.
    const QString gib3 = QString::number(3ull << 30), gib5 = QString::number(5ull << 30);
    // 5 GiB cut to 32 bits would be 1 GiB, before 3 GiB.
    QTest::newRow("size: 5 GiB after 3 GiB and every smaller file, a folder first")
        << QList<Row>{{"five", gib5},   {"three", gib3}, {"folder", "0", {}, {}, RowFolder},
                      {"small", "4096"}, {"just under 4 GiB", "4294967295"}}
        << int(DetailsSizeColumn) << QStringList{"folder", "small", "three", "just under 4 GiB", "five"};
    // Shown texts in text order: Dec 2021, Jan 2022, Mar 2021.
    QTest::newRow("created: by the hidden date-time, not the shown text")
        << QList<Row>{{"jan 2022", "1", Date(2022, 1, 5)},
                      {"mar 2021", "1", Date(2021, 3, 9)},
                      {"dec 2021", "1", Date(2021, 12, 30)}}
        << int(DetailsCreatedColumn) << QStringList{"mar 2021", "dec 2021", "jan 2022"};
    // The created dates are set against the expected order: sorting by them would give "jan 2022"
    // (2000), "no date" (2030), "dec 2021" (2040), so a mix-up of the two date columns fails.
    QTest::newRow("modified: its own column; a missing date first")
        << QList<Row>{{"jan 2022", "1", Date(2000, 1, 1), Date(2022, 1, 5)},
                      {"no date", "1", Date(2030, 1, 1)},
                      {"dec 2021", "1", Date(2040, 1, 1), Date(2021, 12, 30)}}
        << int(DetailsModifiedColumn) << QStringList{"no date", "dec 2021", "jan 2022"};
    // Comparing by character code would put "Gamma" and "Zeta" before "alpha", and grouping
    // folders would put "beta" first; the expected order rules out both.
    QTest::newRow("name: lower-cased, folders not grouped")
        << QList<Row>{{"Zeta"}, {"beta", "0", {}, {}, RowFolder}, {"alpha"}, {"Gamma"}}
        << int(DetailsNameColumn) << QStringList{"alpha", "beta", "Gamma", "Zeta"};
}

void TestResultViews::sortRule()
{
    QFETCH(QList<Row>, rows);
    QFETCH(int, column);
    QFETCH(QStringList, order);
    MyRightTreeWidget tree;
    SetUpDetailsColumns(tree);
    for (const Row &row : rows)
        AddRow(tree, row);
    tree.setSortingEnabled(true);
    tree.sortByColumn(column, Qt::AscendingOrder);
    QCOMPARE(NamesInOrder(tree), order);
    // The exact reverse can be expected only because no two rows of a data set share a key. Equal
    // rows would keep their order in both directions.
    tree.sortByColumn(column, Qt::DescendingOrder);
    std::reverse(order.begin(), order.end());
    QCOMPARE(NamesInOrder(tree), order);
}

// A click on a header section sorts by it, a second click the other way;
// equal rows keep their order, the selected and current rows stay so and
// no selection signal is sent.
void TestResultViews::headerClickSortsKeepingSelection()
{
    MyRightTreeWidget tree;
    SetUpDetailsColumns(tree);
    tree.setSortingEnabled(true);
    // Three rows share the size 20, so their order after each click shows whether the sort is
    // stable.
    for (const Row &row : QList<Row>{{"b1", "20"}, {"a", "30"}, {"b2", "20"}, {"c", "10"}, {"b3", "20"}})
        AddRow(tree, row);
    tree.resize(600, 300);
    tree.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tree));
    // value(0) gives a null pointer when nothing is found, which the check below reports instead
    // of reading past an empty list.
    QTreeWidgetItem *a = tree.findItems("a", Qt::MatchExactly).value(0);
    QTreeWidgetItem *c = tree.findItems("c", Qt::MatchExactly).value(0);
    QVERIFY(a && c);
    // Makes `a` current and selected; `c` is then added to the selection without becoming current,
    // so the two states can be told apart after sorting.
    tree.setCurrentItem(a);
    c->setSelected(true);
    // The spies start after the selection is set up, so they count only what the header clicks
    // cause.
    QSignalSpy selection(&tree, &QTreeWidget::itemSelectionChanged);
    QSignalSpy current(&tree, &QTreeWidget::currentItemChanged);
    QVERIFY(current.isValid());
    QHeaderView *header = tree.header();
    // Five pixels into the section: close to its border, a press can start a column resize instead
    // of a click.
    const QPoint size(header->sectionViewportPosition(DetailsSizeColumn) + 5, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, size);
    QCOMPARE(header->sortIndicatorSection(), int(DetailsSizeColumn));
    // Sizes 10, 20, 20, 20, 30. The equal rows b1, b2, b3 stay in the order they were added.
    QCOMPARE(NamesInOrder(tree), (QStringList{"c", "b1", "b2", "b3", "a"}));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, size);
    // Turned round by size only: 30 comes first, yet b1, b2, b3 are not reversed among themselves.
    QCOMPARE(NamesInOrder(tree), (QStringList{"a", "b1", "b2", "b3", "c"}));
    QCOMPARE(tree.currentItem(), a);
    const QList<QTreeWidgetItem *> selected = tree.selectedItems();
    // Compared as sets because the order in which selected rows are listed does not matter here.
    QCOMPARE(QSet<QTreeWidgetItem *>(selected.begin(), selected.end()), (QSet<QTreeWidgetItem *>{a, c}));
    QCOMPARE(selection.count(), 0);
    QCOMPARE(current.count(), 0);
    // Switched off, a click leaves the order.
    tree.setSortingEnabled(false);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, size);
    QCOMPARE(NamesInOrder(tree), (QStringList{"a", "b1", "b2", "b3", "c"}));
}

// Names that differ only in case are equal both ways; rows without the
// hidden columns compare without harm.
void TestResultViews::sortRuleCompares()
{
    MyRightTreeWidget tree;
    SetUpDetailsColumns(tree);
    auto *upper = AddRow(tree, {"Photo.JPG", "5"});
    auto *lower = AddRow(tree, {"photo.jpg", "7"});
    // The comparison uses the tree's current sort column, so each sortByColumn() in this test
    // chooses what the direct `<` checks after it compare. The item pointers stay valid, as
    // sorting only moves the items.
    tree.sortByColumn(DetailsNameColumn, Qt::AscendingOrder);
    QVERIFY(!(*upper < *lower) && !(*lower < *upper));
    auto *bare = new MyRightTreeWidgetItem(&tree);
    for (int column : {int(DetailsSizeColumn), int(DetailsCreatedColumn), int(DetailsModifiedColumn)}) {
        tree.sortByColumn(column, Qt::AscendingOrder);
        // No row may come before itself; the sort algorithm relies on that, also for rows without
        // a key.
        QVERIFY(!(*bare < *bare));
    }
    tree.sortByColumn(DetailsSizeColumn, Qt::AscendingOrder);
    // Without a byte count a row counts as 0, which comes before the 5 of `upper`.
    QVERIFY(*bare < *upper);
    // The keys follow later rewrites of the hidden columns.
    upper->setText(DetailsByteCountColumn, QStringLiteral("9"));
    // `upper` went from 5 to 9 while `lower` stayed at 7, so the order turns round. A key
    // remembered from the first fill would still say 5 < 7.
    QVERIFY(*lower < *upper && !(*upper < *lower));
    upper->setData(DetailsModifiedValueColumn, Qt::DisplayRole, Date(2021, 1, 1));
    lower->setData(DetailsModifiedValueColumn, Qt::DisplayRole, Date(2020, 1, 1));
    tree.sortByColumn(DetailsModifiedColumn, Qt::AscendingOrder);
    QVERIFY(*lower < *upper);
    // Moves `lower` from 2020 to 2022, past the 2021 of `upper`, so the date key has to follow a
    // second rewrite too.
    lower->setData(DetailsModifiedValueColumn, Qt::DisplayRole, Date(2022, 1, 1));
    QVERIFY(*upper < *lower);
    upper->setData(DetailsModifiedValueColumn, Qt::DisplayRole, QVariant());
    // The emptied value counts as a missing date, which sorts before a real one.
    QVERIFY(*upper < *lower && !(*lower < *upper));
    // A plain tree item beside a details row compares by its texts and values.
    QTreeWidgetItem plain;
    // The 8 lies between `lower` (7) and `upper` (9). In the checks the details row stands on the
    // left, so its operator runs and its tree supplies the sort column; the plain item needs no
    // tree.
    plain.setText(DetailsByteCountColumn, QStringLiteral("8"));
    tree.sortByColumn(DetailsSizeColumn, Qt::AscendingOrder);
    QVERIFY(*lower < plain && !(*upper < plain));
    // A row outside any tree compares by name.
    MyRightTreeWidgetItem loose(nullptr), other(nullptr);
    loose.setText(0, QStringLiteral("b"));
    other.setText(0, QStringLiteral("A"));
    QVERIFY(other < loose);
}

void TestResultViews::sizeTextThatIsNotANumber_data()
{
    QTest::addColumn<QString>("bytes");
    // "12abc" must not be read as 12, and 18446744073709551616 is 2^64, one more than a quint64
    // can hold.
    for (const char *text : {"abc", "12abc", "-5", "", "1.5", "18446744073709551616"})
        QTest::newRow(text) << QString::fromLatin1(text);
}

// Counts 0: equal to a folder's key, before a one-byte file.
void TestResultViews::sizeTextThatIsNotANumber()
{
    QFETCH(QString, bytes);
    MyRightTreeWidget tree;
    SetUpDetailsColumns(tree);
    auto *row = AddRow(tree, {"row", bytes});
    auto *folder = AddRow(tree, {"folder", "0", {}, {}, RowFolder});
    auto *one = AddRow(tree, {"one", "1"});
    tree.sortByColumn(DetailsSizeColumn, Qt::AscendingOrder);
    QVERIFY(*row < *one && !(*one < *row));
    // Neither comes before the other, which is how equality shows through `<`.
    QVERIFY(!(*row < *folder) && !(*folder < *row));
}

void TestResultViews::contextMenu_data()
{
    QTest::addColumn<QString>("view");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("tagSubmenu");
    for (const char *view : {"details", "list"}) {
        // A row must be selected to get a menu, and the tag submenu is for files, deleted or not;
        // folders get Recover alone.
        QTest::addRow("%s: unselected file", view) << view << int(RowFile) << false << false << false;
        QTest::addRow("%s: selected folder", view) << view << int(RowFolder) << true << true << false;
        QTest::addRow("%s: selected file", view) << view << int(RowFile) << true << true << true;
        QTest::addRow("%s: selected deleted file", view) << view << int(RowDeletedFile) << true << true << true;
        QTest::addRow("%s: selected deleted folder", view) << view << int(RowDeletedFolder) << true << true << false;
    }
}

void TestResultViews::contextMenu()
{
    QFETCH(QString, view);
    QFETCH(int, kind);
    QFETCH(bool, selected);
    QFETCH(bool, shown);
    QFETCH(bool, tagSubmenu);
    // A base-class pointer lets one set of checks serve both views. The row's rectangle is taken
    // while the concrete type is still at hand, since visualItemRect() belongs to the concrete
    // classes.
    std::unique_ptr<QAbstractItemView> widget;
    QRect rowRect;
    const bool folder = kind == RowFolder || kind == RowDeletedFolder;
    const bool deleted = kind == RowDeletedFolder || kind == RowDeletedFile;
    if (view == QLatin1String("details")) {
        auto tree = std::make_unique<MyRightTreeWidget>();
        SetUpDetailsColumns(*tree);
        AddRow(*tree, {"other", "1"});
        auto *row = AddRow(*tree, {"row", "100", {}, {}, kind});
        // The view is shown before the rectangle is asked for, so that the rows have been laid
        // out.
        tree->show();
        row->setSelected(selected);
        rowRect = tree->visualItemRect(row);
        widget = std::move(tree);
    } else {
        auto list = std::make_unique<MyListWidget>();
        new ImageItem(2, 96, 96, "/a/other", {}, 0, 0, 1, 5, 6, QIcon(), "other", list.get());
        // A list item has no row-kind column: the folder state goes in as 0x10 in the flag
        // argument and the deleted state as an argument of its own, so all four kinds can be built
        // from the two bools.
        auto *item = new ImageItem(2, 96, 96, "/a/row", {}, folder ? 0x10 : 0, deleted ? 1 : 0, 1, 5, 7, QIcon(),
                                   "row", list.get());
        list->show();
        item->setSelected(selected);
        rowRect = list->visualItemRect(item);
        widget = std::move(list);
    }
    const MenuSeen seen = RightClick(widget.get(), rowRect.center());
    QCOMPARE(seen.shown, shown);
    // Checked before the early return: the right click records the page in gApp even where no menu
    // appears.
    QCOMPARE(gApp.ScanResultPage, static_cast<ScanResultPageWdgt *>(m_page.get()));
    // The rest reads the menu's texts, and first() needs a list that is not empty.
    if (!shown)
        return;
    QCOMPARE(seen.texts.first(), QStringLiteral("&Recover..."));
    // Recover plus the tag entry for a file, Recover alone for a folder.
    QCOMPARE(seen.texts.size(), tagSubmenu ? 2 : 1);
    QCOMPARE(seen.tagSubmenu, tagSubmenu);
    // The page's action and menu survive the menu.
    QVERIFY(m_page->RecoverAction());
    // Both calls must return the same pointer: the page keeps one tag menu, so a view that showed
    // it must leave it undeleted.
    QCOMPARE(m_page->BuildTagMenu(), m_page->BuildTagMenu());
    // A right click beside the rows shows nothing.
    QVERIFY(!RightClick(widget.get(), QPoint(5, widget->viewport()->height() - 3)).shown);
}

void TestResultViews::contextMenuSheets_data()
{
    QTest::addColumn<int>("theme");
    QTest::addColumn<QString>("background");
    QTest::addColumn<QString>("selection");
    QTest::addColumn<QString>("spacing");
    QTest::newRow("Vibrant") << int(ThemeVibrant) << "#596B9F" << "#01A9FF" << "5px";
    QTest::newRow("Dark") << int(ThemeDark) << "#3A3A3A" << "#285BB7" << "3px";
    QTest::newRow("Light") << int(ThemeLight) << "#ECE8E8" << "#285BB7" << "3px";
}

void TestResultViews::contextMenuSheets()
{
    QFETCH(int, theme);
    QFETCH(QString, background);
    QFETCH(QString, selection);
    QFETCH(QString, spacing);
    // Set before the click, since the expected sheet has to be that of the theme in force when the
    // menu opens.
    gApp.Theme = quint8(theme);
    MyRightTreeWidget tree;
    SetUpDetailsColumns(tree);
    auto *row = AddRow(tree, {"row", "1"});
    tree.show();
    row->setSelected(true);
    const MenuSeen seen = RightClick(&tree, tree.visualItemRect(row).center());
    QVERIFY(seen.shown && seen.tagSubmenu);
    // Vibrant is compared letter by letter. For each theme the checks below then look at the three
    // parts that differ: background, spacing and selection colour.
    if (theme == ThemeVibrant)
        QCOMPARE(seen.sheet, kVibrantMenuSheet);
    QVERIFY(seen.sheet.startsWith(QStringLiteral("QMenu {background-color:%1;").arg(background)));
    QVERIFY(seen.sheet.contains(QStringLiteral("spacing: %1;").arg(spacing)));
    QVERIFY(seen.sheet.contains(QStringLiteral("QMenu::item:selected {background-color:%1;").arg(selection)));
    // The submenu's sheet is the same but for the items' side padding, 4 pixels instead of 20. The
    // copy is needed because replace() changes the string in place.
    QCOMPARE(seen.tagSheet, QString(seen.sheet).replace(QStringLiteral("3px 20px"), QStringLiteral("3px 4px")));
    for (const QFont &font : {seen.font, seen.tagFont}) {
        QCOMPARE(font.family(), QStringLiteral("Roboto"));
        QCOMPARE(font.pointSize(), 10);
    }
}

void TestResultViews::keys_data()
{
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("busy");
    // The empty name stands for the idle page. Three views times six states make 18 rows, so each
    // busy byte is tried on each view by itself.
    const QStringList busyBytes{"", "SavingInProgress", "ScanPaused", "RightPaneFillBusy", "PreviewExtractBusy",
                                "CheckPropagationBusy"};
    for (const char *view : {"left", "details", "list"})
        for (const QString &busy : busyBytes)
            QTest::addRow("%s, %s", view, busy.isEmpty() ? "idle" : qPrintable(busy)) << view << busy;
}

// Busy: Space goes to the parent and the page hears nothing; idle: the view
// handles it and then the page's handler of that view runs.
void TestResultViews::keys()
{
    QFETCH(QString, view);
    QFETCH(QString, busy);
    // Test data carries the names, which also label the rows; this table turns a name into the
    // byte to set.
    const QHash<QString, std::atomic<quint8> *> bytes{{"SavingInProgress", &gApp.SavingInProgress},
                                                      {"ScanPaused", &gApp.ScanPaused},
                                                      {"RightPaneFillBusy", &gApp.RightPaneFillBusy},
                                                      {"PreviewExtractBusy", &gApp.PreviewExtractBusy},
                                                      {"CheckPropagationBusy", &gApp.CheckPropagationBusy}};
    // The guard matters: the empty idle name is not in the table, and value() would return a null
    // pointer for it.
    if (!busy.isEmpty())
        *bytes.value(busy) = 1;
    // The views are created as its children, so it deletes them and also receives the keys they
    // ignore.
    KeyCatcher parent;
    QAbstractItemView *widget;
    // Points at the counter that belongs to the view under test, so the checks below are the same
    // for the three views.
    int *calls;
    if (view == QLatin1String("left")) {
        auto *tree = new MyLeftTreeWidget(&parent);
        new QTreeWidgetItem(tree, {QStringLiteral("C:")});
        widget = tree;
        calls = &m_page->leftKeys;
    } else if (view == QLatin1String("details")) {
        auto *tree = new MyRightTreeWidget(&parent);
        SetUpDetailsColumns(*tree);
        AddRow(*tree, {"row", "1"});
        widget = tree;
        calls = &m_page->rightKeys;
    } else {
        auto *list = new MyListWidget(&parent);
        new ImageItem(2, 96, 96, "/r", {}, 0, 0, 1, 5, 6, QIcon(), "r", list);
        widget = list;
        calls = &m_page->listKeys;
    }
    // Space acts on the current row, so there has to be one before the key is sent.
    widget->setCurrentIndex(widget->model()->index(0, 0));
    parent.show();
    QTest::keyClick(widget, Qt::Key_Space);
    QCOMPARE(*calls, busy.isEmpty() ? 1 : 0);
    // The total equals the view's own counter, so the press did not reach the handler of another
    // view.
    QCOMPARE(m_page->Calls(), *calls);
    if (!busy.isEmpty())
        QCOMPARE(parent.keys, 1);
    else
        QCOMPARE(gApp.ScanResultPage, static_cast<ScanResultPageWdgt *>(m_page.get()));
    // Other keys call nothing.
    QTest::keyClick(widget, Qt::Key_A);
    // The total is still that of the Space press before: 1 when idle, 0 when busy.
    QCOMPARE(m_page->Calls(), busy.isEmpty() ? 1 : 0);
}

void TestResultViews::arrowKeysMoveTheCurrentRow_data()
{
    QTest::addColumn<bool>("detailsActive");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("to");
    // Rows are numbered 0 to 3. The two "stays" rows at the ends show that the move stops there
    // and does not wrap round.
    QTest::newRow("Right moves down") << true << 0 << int(Qt::Key_Right) << 1;
    QTest::newRow("Left moves up") << true << 2 << int(Qt::Key_Left) << 1;
    QTest::newRow("Right on the last row stays") << true << 3 << int(Qt::Key_Right) << 3;
    QTest::newRow("Left on the first row stays") << true << 0 << int(Qt::Key_Left) << 0;
    // The same key from a middle row, where a move would be possible: only the DetailsViewActive
    // byte holds it at row 1.
    QTest::newRow("thumbnails shown: Right stays") << false << 1 << int(Qt::Key_Right) << 1;
}

void TestResultViews::arrowKeysMoveTheCurrentRow()
{
    QFETCH(bool, detailsActive);
    QFETCH(int, from);
    QFETCH(int, key);
    QFETCH(int, to);
    gApp.DetailsViewActive = detailsActive;
    MyRightTreeWidget tree;
    SetUpDetailsColumns(tree);
    for (const char *name : {"a", "b", "c", "d"})
        AddRow(tree, {name, "1"});
    tree.show();
    // The start row is made current after the tree is filled and shown, so the key is the only
    // thing that can move it afterwards.
    tree.setCurrentItem(tree.topLevelItem(from));
    QTest::keyClick(&tree, Qt::Key(key));
    QCOMPARE(tree.indexOfTopLevelItem(tree.currentItem()), to);
}

namespace {

// Clicks the third row of a fresh `View`; when MousePressed() arrives the
// row must already be current and selected.
template <typename View, typename Fill>
void CheckPressReportedAfterTheView(const Fill &fill)
{
    View view;
    fill(&view);
    view.show();
    // Taken after the fill, when the row exists; the index stays valid because no row is added or
    // removed later.
    const QModelIndex third = view.model()->index(2, 0);
    int reports = 0;
    QModelIndex currentAtReport;
    bool selectedAtReport = false;
    // The state is copied at the moment the signal arrives. Looking after the click would prove
    // nothing, since the row is current by then whichever came first.
    QObject::connect(&view, &View::MousePressed, [&] {
        ++reports;
        currentAtReport = view.currentIndex();
        selectedAtReport = view.selectionModel()->isSelected(third);
    });
    // Both the click and visualRect() use viewport coordinates, so the point needs no conversion.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(third).center());
    QCOMPARE(reports, 1);
    QCOMPARE(currentAtReport, third);
    QVERIFY(selectedAtReport);
}

void AddTreeRows(QTreeWidget *tree)
{
    // Taking the base class lets the three tree views share this function; the rows are owned by
    // the tree.
    for (const char *name : {"a", "b", "c"})
        new QTreeWidgetItem(tree, {QLatin1String(name)});
}

void AddListRows(QListWidget *list)
{
    for (const char *name : {"a", "b", "c"})
        new QListWidgetItem(QLatin1String(name), list);
}

// A switch as its owners set it up.
void SetUpSwitch(DeepScanSwitch &deepScan)
{
    deepScan.setRange(0, 100);
    deepScan.setOrientation(Qt::Horizontal);
    // The click points in the tests follow from this size: x = 11 is the middle of the left half,
    // 33 that of the right half and 22 the centre.
    deepScan.resize(44, 22);
}

} // namespace

void TestResultViews::pressReportedAfterTheView_data()
{
    QTest::addColumn<QString>("view");
    for (const char *view :
         {"MyTreeWidget", "CustomListWidget", "MyLeftTreeWidget", "MyRightTreeWidget", "MyListWidget", "CustomHeader"})
        QTest::newRow(view) << view;
}

void TestResultViews::pressReportedAfterTheView()
{
    QFETCH(QString, view);
    // A class name from the test data cannot be a template argument, so each name is matched to
    // its class here.
    if (view == QLatin1String("MyTreeWidget"))
        CheckPressReportedAfterTheView<MyTreeWidget>(AddTreeRows);
    else if (view == QLatin1String("MyLeftTreeWidget"))
        CheckPressReportedAfterTheView<MyLeftTreeWidget>(AddTreeRows);
    else if (view == QLatin1String("MyRightTreeWidget"))
        CheckPressReportedAfterTheView<MyRightTreeWidget>(AddTreeRows);
    else if (view == QLatin1String("CustomListWidget"))
        CheckPressReportedAfterTheView<CustomListWidget>(AddListRows);
    else if (view == QLatin1String("MyListWidget"))
        CheckPressReportedAfterTheView<MyListWidget>(AddListRows);
    else {
        // The header has no rows to select, so it is tested by order instead: its own
        // sectionPressed signal must come before the report.
        QTreeWidget tree;
        auto *header = new CustomHeader;
        // The new header goes in before the columns are set up, because the hidden state is kept
        // by the header.
        tree.setHeader(header);
        SetUpDetailsColumns(tree);
        tree.setSortingEnabled(true);
        tree.show();
        QStringList order;
        connect(header, &QHeaderView::sectionPressed, [&](int section) { order << QString::number(section); });
        connect(header, &CustomHeader::MousePressed, [&] { order << QStringLiteral("reported"); });
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(1) + 10, header->height() / 2));
        // Section 1 was pressed, so "1" has to be noted first and the report second.
        QCOMPARE(order, (QStringList{"1", "reported"}));
    }
}

void TestResultViews::switchGlidesOnAClick()
{
    DeepScanSwitch deepScan;
    SetUpSwitch(deepScan);
    deepScan.show();
    QSignalSpy toggled(&deepScan, &DeepScanSwitch::toggled);
    QSignalSpy pressed(&deepScan, &DeepScanSwitch::SliderPressed);
    QList<int> values;
    QList<int> bytes;
    // Noting the byte at each step shows when it turns, which its final value alone would not.
    connect(&deepScan, &QSlider::valueChanged, [&](int value) {
        values << value;
        bytes << gApp.DeepScanSelected;
    });
    QTest::mouseClick(&deepScan, Qt::LeftButton, {}, QPoint(33, 11));
    QCOMPARE(pressed.count(), 1);
    // Runs the event loop until the glide has ended; the steps need it to move on.
    QTRY_COMPARE(toggled.count(), 1);
    QList<int> up;
    // Steps of 5 from 5 to 100, which makes 20 values; the start value 0 is no change and is not
    // reported.
    for (int value = 5; value <= 100; value += 5)
        up << value;
    QCOMPARE(values, up);
    // The byte turns with the last step only.
    // The byte stays off while gliding and turns on after the last step.
    QCOMPARE(bytes.count(0), 20);
    QCOMPARE(gApp.DeepScanSelected, quint8(1));
    // Leaves time for a surplus step to show up before the values are counted again.
    QTest::qWait(60);
    QCOMPARE(values.size(), 20);

    // Another switch shows the same state: a click on it turns it off.
    DeepScanSwitch other;
    SetUpSwitch(other);
    // The byte is 1 from the first switch, and the knob is put at 100 to match it before the
    // click.
    other.setValue(100);
    other.show();
    QSignalSpy otherToggled(&other, &DeepScanSwitch::toggled);
    QTest::mouseClick(&other, Qt::LeftButton, {}, QPoint(11, 11));
    QTRY_COMPARE(otherToggled.count(), 1);
    QCOMPARE(other.value(), 0);
    QCOMPARE(gApp.DeepScanSelected, quint8(0));
    // The first switch gives no further signal when the second one changes the shared byte.
    QCOMPARE(toggled.count(), 1);
}

void TestResultViews::switchReversesWhenClickedWhileMoving()
{
    for (const int start : {0, 100}) {
        // Byte and knob are set to the same state, so the switch starts at rest, off or on.
        gApp.DeepScanSelected = start ? 1 : 0;
        DeepScanSwitch deepScan;
        SetUpSwitch(deepScan);
        deepScan.setValue(start);
        deepScan.show();
        QSignalSpy toggled(&deepScan, &DeepScanSwitch::toggled);
        // The extremes tell how far the knob travelled, which its final value does not.
        int highest = start, lowest = start;
        connect(&deepScan, &QSlider::valueChanged, [&](int value) {
            highest = qMax(highest, value);
            lowest = qMin(lowest, value);
        });
        QTest::mouseClick(&deepScan, Qt::LeftButton, {}, QPoint(22, 11));
        // Waits for the middle of the glide, so that the second click arrives while the knob is
        // moving and well away from both ends.
        QTRY_VERIFY(deepScan.value() >= 30 && deepScan.value() <= 70);
        QTest::mouseClick(&deepScan, Qt::LeftButton, {}, QPoint(22, 11));
        // Two clicks, but one signal: it is given when the knob comes to rest, not for each click.
        QTRY_COMPARE(toggled.count(), 1);
        // Moving up: back to off before reaching 100. Moving down: on to off.
        QCOMPARE(deepScan.value(), 0);
        QCOMPARE(gApp.DeepScanSelected, quint8(0));
        if (start == 0)
            QVERIFY(highest < 100);
        else
            QCOMPARE(lowest, 0);
        // A late second signal would arrive in this time and raise the count checked next.
        QTest::qWait(30);
        QCOMPARE(toggled.count(), 1);
    }
}

void TestResultViews::switchIgnoresOtherButtonsAndDragging()
{
    DeepScanSwitch deepScan;
    SetUpSwitch(deepScan);
    deepScan.show();
    QSignalSpy pressed(&deepScan, &DeepScanSwitch::SliderPressed);
    QSignalSpy values(&deepScan, &QSlider::valueChanged);
    // Same point as in the glide test, where a left click turns the switch on, so only the button
    // makes the difference.
    QTest::mouseClick(&deepScan, Qt::RightButton, {}, QPoint(33, 11));
    QTest::mouseClick(&deepScan, Qt::MiddleButton, {}, QPoint(33, 11));
    // Gives a glide started by mistake the time to show in the values.
    QTest::qWait(60);
    QCOMPARE(pressed.count(), 0);
    QCOMPARE(values.count(), 0);
    QCOMPARE(gApp.DeepScanSelected, quint8(0));

    // A left press and a drag to the far end leave the knob where it is.
    QTest::mousePress(&deepScan, Qt::LeftButton, {}, QPoint(3, 11));
    // Sent by hand to state exactly what a drag looks like: no button causes the move, but the
    // left one is held down.
    QMouseEvent drag(QEvent::MouseMove, QPoint(43, 11), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&deepScan, &drag);
    // Looked at between press and release: the press has been reported already, while the knob
    // still stands at 0 in spite of the drag.
    QCOMPARE(pressed.count(), 1);
    QCOMPARE(deepScan.value(), 0);
    QTest::mouseRelease(&deepScan, Qt::LeftButton, {}, QPoint(43, 11));
    // The press and release still count as one click, so the knob now glides to the end.
    QTRY_COMPARE(deepScan.value(), 100);

    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(&deepScan, &enter);
    QCOMPARE(deepScan.cursor().shape(), Qt::PointingHandCursor);
}

void TestResultViews::headerCheckBox_data()
{
    QTest::addColumn<int>("theme");
    QTest::addColumn<QString>("folder");
    // The Vibrant theme takes its pictures from the folder named Rainbow.
    QTest::newRow("Vibrant") << int(ThemeVibrant) << ":/images/Res/Rainbow/";
    QTest::newRow("Dark") << int(ThemeDark) << ":/images/Res/Dark/";
    QTest::newRow("Light") << int(ThemeLight) << ":/images/Res/Light/";
}

void TestResultViews::headerCheckBox()
{
    QFETCH(int, theme);
    QFETCH(QString, folder);
    // The theme is set before the header is built, as nothing later in the test asks the header to
    // restyle its box.
    gApp.Theme = quint8(theme);
    QTreeWidget tree;
    auto *header = new CustomHeader;
    // The tree takes ownership of the header, and the header owns the box as its child.
    tree.setHeader(header);
    tree.show();
    QCheckBox *box = header->CheckBox();
    QVERIFY(box && box->parent() == header);
    // isHidden() stays true here although the tree is shown, so the box is hidden by itself until
    // its owner shows it.
    QVERIFY(box->isHidden());
    QCOMPARE(box->focusPolicy(), Qt::NoFocus);
    QCOMPARE(box->pos(), QPoint(8, 5));
    QCOMPARE(header->orientation(), Qt::Horizontal);
    QCOMPARE(box->styleSheet(),
             QStringLiteral("QCheckBox{background-color: transparent; border: 1px}"
                            "QCheckBox::indicator:checked {image: url(%1img_SelectCheckBox.png);}"
                            "QCheckBox::indicator:unchecked {image: url(%1img_UnSelectCheckBox.png);}"
                            "QCheckBox::indicator:indeterminate {image: url(%1img_PartiallyCheckBox.png);}")
                 .arg(folder));
    // The owner sets all three states.
    box->show();
    box->setTristate(true);
    for (Qt::CheckState state : {Qt::Checked, Qt::PartiallyChecked, Qt::Unchecked}) {
        box->setCheckState(state);
        QCOMPARE(box->checkState(), state);
    }
}

void TestResultViews::splitterHandle_data()
{
    QTest::addColumn<int>("theme");
    QTest::addColumn<QColor>("grey");
    QTest::newRow("Light") << int(ThemeLight) << QColor(252, 252, 252);
    QTest::newRow("Dark") << int(ThemeDark) << QColor(44, 44, 44);
    // Vibrant shares the light grey of the Light theme; only Dark has its own.
    QTest::newRow("Vibrant") << int(ThemeVibrant) << QColor(252, 252, 252);
}

void TestResultViews::splitterHandle()
{
    QFETCH(int, theme);
    QFETCH(QColor, grey);
    gApp.Theme = quint8(theme);
    MacSplitter splitter;
    splitter.setOrientation(Qt::Vertical);
    splitter.addWidget(new QWidget);
    splitter.addWidget(new QWidget);
    splitter.resize(120, 200);
    splitter.show();
    // Handle 1 lies between the two panes. QSplitter also has a handle 0, but that one is always
    // hidden.
    auto *handle = qobject_cast<MacSplitterHandle *>(splitter.handle(1));
    QVERIFY(handle);
    // A plain handle on the same splitter gives the style's own size, so the three extra pixels
    // are checked without fixing a number that depends on the style.
    const QSize base = QSplitterHandle(Qt::Vertical, &splitter).sizeHint();
    QCOMPARE(handle->sizeHint(), QSize(base.width(), base.height() + 3));
    const QImage picture = handle->grab().toImage();
    const int h = picture.height();
    // The pixel checks need a top line, a bottom line and at least one row of grey between them.
    QVERIFY(h >= 3);
    // Both ends and the middle, to show that the lines run over the whole width.
    for (int x : {0, picture.width() / 2, picture.width() - 1}) {
        QCOMPARE(picture.pixelColor(x, 0), QColor(Qt::lightGray));
        QCOMPARE(picture.pixelColor(x, h - 1), QColor(Qt::gray));
        for (int y = 1; y < h - 1; ++y)
            QCOMPARE(picture.pixelColor(x, y), grey);
    }

    // Panes side by side: one pixel, one light-grey line.
    splitter.setOrientation(Qt::Horizontal);
    // The splitter passes its new orientation on to the handle it already has, so the same object
    // is asked again.
    QCOMPARE(handle->sizeHint(), QSize(1, QSplitterHandle(Qt::Horizontal, &splitter).sizeHint().height()));
    // Lets the new layout resize the handle before its picture is taken.
    QCoreApplication::processEvents();
    const QImage line = handle->grab().toImage();
    QCOMPARE(line.pixelColor(0, line.height() / 2), QColor(Qt::lightGray));
}

void TestResultViews::imageItemFields()
{
    CustomListWidget list;
    // Set to 14 points on purpose: the item is expected at 10 below, so it does not simply take
    // over the list's size.
    list.setFont(QFont(QStringLiteral("Roboto"), 14));
    QPixmap pixmap(8, 8);
    pixmap.fill(Qt::red);
    // Ids above 2^31 (the signature folders) arrive as negative ints.
    auto *item = new ImageItem(6, 120, 90, QStringLiteral("/DCIM/IMG_0001.JPG"), QStringLiteral("second"), 0x10, 1,
                               0, -1, int(0x801E7D49u), QIcon(pixmap), QStringLiteral("IMG_0001.JPG"), &list, 0);
    QCOMPARE(list.count(), 1);
    QCOMPARE(item->GetEntryKind(), 6u);
    QCOMPARE(item->m_ThumbWidth, 120);
    QCOMPARE(item->m_ThumbHeight, 90);
    QCOMPARE(item->m_FullName, QStringLiteral("/DCIM/IMG_0001.JPG"));
    QCOMPARE(item->m_SecondText, QStringLiteral("second"));
    QCOMPARE(item->GetFlagMask(), quint8(0x10));
    QCOMPARE(item->m_Deleted, quint8(1));
    QCOMPARE(item->IsThumbnailLoaded(), quint8(0));
    // The -1 passed in comes back as 0xFFFFFFFF: the getter returns the same 32 bits as an
    // unsigned number. The entry id above 2^31 survives its way through int likewise.
    QCOMPARE(item->GetParentId(), 0xFFFFFFFFu);
    QCOMPARE(item->GetEntryId(), 0x801E7D49u);
    QCOMPARE(item->m_DisplayName, QStringLiteral("IMG_0001.JPG"));
    QCOMPARE(item->text(), QStringLiteral("IMG_0001.JPG"));
    QVERIFY(!item->icon().isNull());
    QCOMPARE(item->font().family(), QStringLiteral("Roboto"));
    QCOMPARE(item->font().pointSize(), 10);
    // The loaded state is read from this field, so setting it later is enough to change the
    // answer.
    item->m_IconFinal = 1;
    QCOMPARE(item->IsThumbnailLoaded(), quint8(1));

    // Without a list there is no font to start from and no owner; the item must still get its 10
    // points.
    ImageItem loose(2, 0, 0, {}, {}, 0, 0, 1, 0, 0, QIcon(), {}, nullptr);
    QCOMPARE(loose.font().pointSize(), 10);
    QVERIFY(!loose.listWidget());
}

void TestResultViews::badInput_data()
{
    QTest::addColumn<int>("theme");
    QTest::addColumn<bool>("page");
    QTest::newRow("no theme") << 0 << true;
    QTest::newRow("unknown theme") << 9 << true;
    QTest::newRow("no result page") << int(ThemeDark) << false;
}

// Empty views, rows without their hidden columns, an unknown theme and no
// result page: defined results, no crash.
void TestResultViews::badInput()
{
    QFETCH(int, theme);
    QFETCH(bool, page);
    gApp.Theme = quint8(theme);
    // Switches the arrow keys to moving the current row, so that they are tried on a tree with no
    // row to move to.
    gApp.DetailsViewActive = 1;
    // init() left gApp without a page, so after this the views have none to find.
    if (!page)
        m_page.reset();
    // The theme values 0 and 9 must also give a usable menu sheet, not an empty one.
    QVERIFY(!ResultContextMenuStyle(QStringLiteral("3px 20px")).isEmpty());

    MyRightTreeWidget emptyTree;
    MyListWidget emptyList;
    MyLeftTreeWidget emptyLeft;
    // The list type is spelled out because the three pointers differ in type and none could be
    // deduced.
    for (QAbstractItemView *view : std::initializer_list<QAbstractItemView *>{&emptyTree, &emptyList, &emptyLeft}) {
        view->show();
        // Space is reported to the page even by an empty view, which makes three of the four calls
        // counted at the end; the arrow keys add none.
        for (Qt::Key key : {Qt::Key_Space, Qt::Key_Right, Qt::Key_Left})
            QTest::keyClick(view, key);
        QVERIFY(!RightClick(view, QPoint(10, 10)).shown);
    }

    MyRightTreeWidget tree;
    tree.setHeader(new CustomHeader);
    auto *bare = new MyRightTreeWidgetItem(&tree);
    bare->setText(0, QStringLiteral("no hidden columns"));
    auto *file = AddRow(tree, {"file", "12"});
    tree.setSortingEnabled(true);
    // Neither row has a created date, so this compares two absent keys with each other.
    tree.sortByColumn(DetailsCreatedColumn, Qt::AscendingOrder);
    tree.show();
    bare->setSelected(true);
    file->setSelected(true);
    // A row without its kind is not a file: the menu has no tag submenu.
    const MenuSeen seen = RightClick(&tree, tree.visualItemRect(bare).center());
    QCOMPARE(seen.shown, page);
    QVERIFY(!seen.tagSubmenu);
    // For the file next to it the submenu does appear, provided there is a page to supply the
    // menu.
    QCOMPARE(RightClick(&tree, tree.visualItemRect(file).center()).tagSubmenu, page);
    tree.setCurrentItem(bare);
    QTest::keyClick(&tree, Qt::Key_Space);

    MacSplitter splitter;
    splitter.setOrientation(Qt::Vertical);
    splitter.addWidget(new QWidget);
    splitter.addWidget(new QWidget);
    splitter.resize(100, 100);
    splitter.show();
    // Taking the picture paints the handle as well, so its colour choice is tried with the unusual
    // themes.
    QVERIFY(!splitter.grab().isNull());
    if (m_page)
        QCOMPARE(m_page->Calls(), 4); // Space in the three empty views and on the bare row
}

void TestResultViews::pictures()
{
    // The pictures are meant for looking at, so an ordinary run without this variable skips the
    // test and writes nothing.
    const QString folder = qEnvironmentVariable("SX_SCREENSHOT_DIR");
    if (folder.isEmpty())
        QSKIP("no folder for the pictures");
    // mkpath() also succeeds when the folder is there already, so a run can be repeated.
    QVERIFY(QDir().mkpath(folder));
    // The result trees' sheets: Light 100, Dark 101, Vibrant 103.
    const QList<std::tuple<int, const char *, int>> themes{
        {ThemeLight, "Light", 100}, {ThemeDark, "Dark", 101}, {ThemeVibrant, "Vibrant", 103}};
    for (const auto &[themeValue, themeName, treeSheet] : themes) {
        gApp.Theme = quint8(themeValue);
        // The details tree as the page builds it, sorted by size.
        MyRightTreeWidget tree;
        // Installed before SetUpDetailsColumns(), or the hidden columns would be lost with the old
        // header.
        tree.setHeader(new CustomHeader);
        tree.setFont(QFont(QStringLiteral("Roboto"), 10));
        tree.setStyleSheet(gApp.ThemeStyleStrings[size_t(treeSheet)]);
        SetUpDetailsColumns(tree);
        const QList<Row> rows{{"DCIM", "0", Date(2021, 3, 9), Date(2021, 3, 9), RowFolder},
                              {"holiday.mp4", QString::number(5ull << 30), Date(2022, 1, 5), Date(2022, 1, 6)},
                              {"Notes.txt", "2048", Date(2021, 12, 30), Date(2022, 2, 1), RowDeletedFile},
                              {"backup.img", QString::number(3ull << 30), Date(2020, 6, 1), Date(2020, 6, 2)},
                              {"Old", "0", Date(2019, 1, 1), Date(2019, 1, 1), RowDeletedFolder},
                              {"IMG_0001.JPG", "3145728", Date(2021, 7, 14), Date(2021, 7, 14)}};
        for (const Row &row : rows)
            AddRow(tree, row);
        tree.setSortingEnabled(true);
        tree.sortByColumn(DetailsSizeColumn, Qt::AscendingOrder);
        // One entry per visible column. Together they take 670 pixels, which fits the tree's width
        // of 700 set below.
        const QList<QPair<int, int>> widths{{0, 170}, {1, 90}, {4, 90}, {7, 160}, {8, 160}};
        for (const auto &width : widths)
            tree.setColumnWidth(width.first, width.second);
        tree.resize(700, 190);
        tree.show();
        QCoreApplication::processEvents();
        // The two folders (equal keys) first, in either order.
        const QStringList order = NamesInOrder(tree);
        // Both folders have the key 0, so the test fixes that they come first but not which of
        // them leads.
        QCOMPARE(QSet<QString>(order.begin(), order.begin() + 2), (QSet<QString>{"DCIM", "Old"}));
        // In bytes: 2048, 3145728 (3 MiB), 3 GiB, 5 GiB.
        QCOMPARE(order.mid(2), (QStringList{"Notes.txt", "IMG_0001.JPG", "backup.img", "holiday.mp4"}));
        QHeaderView *header = tree.header();
        // A column narrower than its hint would cut its title in the picture; the message names
        // the column.
        for (const auto &width : widths)
            QVERIFY2(header->sectionSize(width.first) >= header->sectionSizeHint(width.first),
                     qPrintable(kHeaderLabels.at(width.first)));
        QVERIFY(tree.grab().save(folder + QStringLiteral("/details_%1.png").arg(QLatin1String(themeName))));

        // The switch off, half way and on.
        QList<QImage> switchPictures;
        for (int value : {0, 50, 100}) {
            DeepScanSwitch deepScan;
            SetUpSwitch(deepScan);
            // setValue() puts the knob in place directly, without the glide that a click starts,
            // so the picture needs no waiting.
            deepScan.setValue(value);
            deepScan.show();
            QCoreApplication::processEvents();
            switchPictures << deepScan.grab().toImage();
            QVERIFY(switchPictures.last().save(
                folder + QStringLiteral("/switch_%1_%2.png").arg(QLatin1String(themeName)).arg(value)));
        }
        // The three positions must look different in each theme, or the user could not tell them
        // apart.
        QVERIFY(switchPictures[0] != switchPictures[2]);
        QVERIFY(switchPictures[1] != switchPictures[0] && switchPictures[1] != switchPictures[2]);
    }
}

// QTEST_MAIN supplies main() with the application object that the widgets need. The moc file is
// included below because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestResultViews)
#include "tst_result_views.moc"
