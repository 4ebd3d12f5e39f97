// The right pane's details rows: the date rules by source kind, the row
// cells, and the listings of the folder tree, the File Type view, the
// deleted and tag lists, an opened folder and the root over a synthetic
// model: which entries each takes, their check states, where the bar moves,
// "Stop showing items" and the sort by size.
#include "../kit/KitTestSupport.h"
#include "FatTestVolume.h"
#include "LeftListTestSupport.h"
#include "TestPaths.h"

#include "disk/DriveRecords.h"
#include "model/FileTypeTables.h"
#include "model/FoundEntry.h"
#include "model/FoundModel.h"
#include "ui/kit/CustomHeader.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/ResultItems.h"
#include "ui/kit/ResultViews.h"
#include "ui/results/DetailsRows.h"
#include "ui/results/RowCheckCounts.h"
#include "ui/results/ScanResultPageWdgt.h"

#include <QCheckBox>
#include <QProcess>
#include <QProgressBar>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QHeaderView>
#include <QTimer>

#include <algorithm>
#include <functional>

#include <ctime>
#include <malloc.h>
#include <memory>
#include <random>

namespace {

FoundEntry *AddEntry(quint32 id, quint32 parentId, quint8 attributes, quint8 fsKind, quint64 size = 0,
                     const char16_t *name = u"x")
{
    FoundEntry record{};
    record.id = id;
    record.parentId = parentId;
    record.attributes = attributes;
    record.fsKind = fsKind;
    record.size = size;
    record.treeMark = kMarkUnchecked;
    FoundEntry *entry = NewFoundFileRecord(record, name);
    AppendToFoundList(entry);
    gApp.FoundIdIndex.insert(id, entry);
    gApp.FoundChildrenIndex.insert(parentId, entry);
    gApp.FoundParentIndex.insert(id, parentId);
    return entry;
}

void SelectVolume(int fileSys)
{
    FreeGlobalDriveList();
    Drive *drive = NewDrive(1);
    drive->Volume()->FileSysKind = quint8(fileSys);
    drive->Volume()->FsCode = fileSys == FileSysNtfs ? 7 : 2;
    gApp.DriveList = gApp.DriveListTail = gApp.SelectedDrive = drive;
}

QTreeWidgetItem *LeftItem(QTreeWidget *tree, quint32 id, int fsKind, int level = 0)
{
    auto *item = new QTreeWidgetItem(tree);
    item->setText(1, QString::number(id));
    item->setText(7, QString::number(level));
    item->setText(8, QString::number(fsKind));
    return item;
}

QStringList Ids(QTreeWidget *tree)
{
    QStringList ids;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        ids << tree->topLevelItem(i)->text(DetailsIdColumn);
    ids.sort();
    return ids;
}

// FILETIME halves of 2020-06-15 12:34:56 UTC.
constexpr quint32 kFtLow = 1612486656u, kFtHigh = 30819089u;
// DOS words of 2019-03-07 08:09:10.
constexpr quint32 kDosTime = 16677u, kDosDate = 20071u;
// 2010-01-02 03:04:05: seconds since 1904 and since 1970.
constexpr quint32 kHfs = 3345246245u, kUnix = 1262401445u;


QStringList IdsInOrder(QTreeWidget *tree)
{
    QStringList ids;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        ids << tree->topLevelItem(i)->text(DetailsIdColumn);
    return ids;
}

// Calls `act` once, at the first turn of the event loop at which `tree`
// holds `count` rows in neither `before` nor `after` order: the rows are
// being put in order, a run at a time. Lives while the returned timer does.
std::unique_ptr<QTimer> OnceMidReorder(QTreeWidget *tree, int count, const QStringList &before,
                                       const QStringList &after, std::function<void()> act)
{
    auto probe = std::make_unique<QTimer>();
    QTimer *timer = probe.get();
    QObject::connect(timer, &QTimer::timeout, [=] {
        if (tree->topLevelItemCount() != count)
            return;
        const QStringList now = IdsInOrder(tree);
        if (now == before || now == after)
            return;
        timer->stop();
        act();
    });
    timer->start(0);
    return probe;
}

// An NTFS folder 3 whose files share names up to case, sizes and dates, and
// hold names beyond ASCII: entry i gets name i % 12, size i % 5 and dates
// i % 4 hours apart (the last of four without a modified date).
void AddSortTable(int count)
{
    static const char16_t *const names[] = {u"b.jpg", u"B.JPG", u"a.txt", u"\u00C9t\u00E9.doc",
                                            u"\u00E9t\u00E9.doc", u"\u0130stanbul", u"istanbul", u"Stra\u00DFe",
                                            u"\U0001D400 bold", u"zeta", u"", u"a.txt"};
    for (int i = 0; i < count; ++i) {
        FoundEntry *e = AddEntry(quint32(100 + i), 3, i % 7 == 6 ? kAttrFolder : kAttrFile, FsNtfs,
                                 quint64(i % 5) * 1000, names[i % 12]);
        const quint64 stamp = ((quint64(kFtHigh) << 32) | kFtLow) + quint64(i % 4) * 36000000000ull;
        e->createdTimeLow = quint32(stamp);
        e->createdTimeHigh = quint32(stamp >> 32);
        if (i % 4 != 3) {
            e->modifiedTimeLow = quint32(stamp);
            e->modifiedTimeHigh = quint32(stamp >> 32);
        }
    }
}

// Whether the hidden date values and the shown modified text of `row` equal
// the first `created` and `modified` times (to the second) of istat's
// report `facts`; a mismatch fails the running test.
bool CompareDates(const QTreeWidgetItem &row, const QString &facts, const char *created, const char *modified)
{
    const auto stamp = [&facts](const char *label) {
        const QRegularExpression r(QStringLiteral("\\n%1:\\t(\\S+ \\d\\d:\\d\\d:\\d\\d)(\\.\\d+)? \\(UTC\\)")
                                       .arg(QLatin1String(label)));
        return r.match(facts).captured(1);
    };
    const QDateTime modifiedValue = row.data(DetailsModifiedValueColumn, Qt::DisplayRole).toDateTime();
    const QDateTime createdValue = row.data(DetailsCreatedValueColumn, Qt::DisplayRole).toDateTime();
    [&] {
        QCOMPARE(modifiedValue.toString("yyyy-MM-dd hh:mm:ss"), stamp(modified));
        QCOMPARE(createdValue.toString("yyyy-MM-dd hh:mm:ss"), stamp(created));
        QCOMPARE(row.text(DetailsModifiedColumn), modifiedValue.toString("MMM dd, yyyy hh:mm AP"));
    }();
    return !QTest::currentTestFailed();
}

QImage Picture(const QVariant &icon)
{
    return icon.value<QIcon>().pixmap(16).toImage();
}
} // namespace

class TestDetailsRows : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScanResultPageWdgt> m_page;

private slots:
    void initTestCase()
    {
        qputenv("TZ", "UTC");
        tzset();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        PrepareKitEnvironment();
        m_page = std::make_unique<ScanResultPageWdgt>();
        m_page->InitScanView();
    }

    void cleanupTestCase()
    {
        m_page.reset();
        ClearFoundModel();
        FreeGlobalDriveList();
        FinishKitEnvironment();
    }

    void cleanup()
    {
        // The rows read their entries: they go first, as in the page.
        if (m_page)
            m_page->m_pRightTree->clear();
        ClearFoundModel();
        gApp.SelectedDrive = nullptr;
        FreeGlobalDriveList();
        gApp.OpticalSourceSelected = 0;
        gApp.ResultViewMode = 1;
        gApp.RightPaneFillBusy = 0;
        gApp.HashAlgorithmList.clear();
        for (QTreeWidget *tree : {static_cast<QTreeWidget *>(m_page->m_pNormalListTree),
                                  static_cast<QTreeWidget *>(m_page->m_pDeletedListTree),
                                  static_cast<QTreeWidget *>(m_page->m_pTagListTree)})
            tree->clear();
    }

    // The heap a listed row costs: 100,000 rows listed and sorted take the
    // heap's growth over the entries they show (the page is not on screen:
    // the view's layout entries, 40 bytes a row more, are not counted). The
    // count does not depend on the machine or its load; the bound sits a
    // little above today's figure (154 bytes: the row with the allocator's
    // header 96, its private part 48, the tree's list and the check
    // counter), so that a change that makes a row much larger fails here.
    void listedRowsStayWithinTheBound()
    {
        SelectVolume(FileSysNtfs);
        const int count = 100000;
        AddSortTable(count);
        MyRightTreeWidget *tree = m_page->m_pRightTree;
        tree->header()->setSortIndicator(DetailsNameColumn, Qt::AscendingOrder);
        LeftItem(m_page->m_pNormalListTree, 3, FsNtfs);
        QCoreApplication::processEvents();
        const size_t before = mallinfo2().uordblks;
        m_page->FillDetailsForFolderTree(m_page->m_pNormalListTree->topLevelItem(0));
        QCoreApplication::processEvents();
        const size_t after = mallinfo2().uordblks;
        QCOMPARE(tree->topLevelItemCount(), count);
        const double perRow = double(after - before) / count;
        qInfo("%.1f heap bytes per listed row", perRow);
        QVERIFY2(perRow < 170, qPrintable(QString::number(perRow)));
        tree->clear();
    }

    // The date cells by source kind, time form and stamp words.
    void dateRules_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<quint64>("form");
        QTest::addColumn<int>("flags"); // entryFlags
        QTest::addColumn<quint32>("createdA");
        QTest::addColumn<quint32>("createdB");
        QTest::addColumn<quint32>("modifiedA");
        QTest::addColumn<quint32>("modifiedB");
        QTest::addColumn<bool>("yearFirst");
        QTest::addColumn<QString>("created");
        QTest::addColumn<QString>("modified");

        const quint64 ft = kDataStartFileTime;
        const QString ftText = "Jun 15, 2020 12:34 PM", dosText = "Mar 07, 2019 08:09 AM",
                      hfsText = "Jan 02, 2010 03:04 AM";
        QTest::newRow("FAT DOS words, zero creation") << int(FileSysFat) << quint64(1) << 0 << 0u << 0u << kDosTime
                                                     << kDosDate << false << "" << dosText;
        QTest::newRow("FAT FILETIME form") << int(FileSysFat) << ft << 0 << kFtLow << kFtHigh << kFtLow << kFtHigh
                                          << false << ftText << ftText;
        QTest::newRow("exFAT packed word") << int(FileSysExFat) << quint64(0) << 0 << 0u << (kDosDate << 16 | kDosTime)
                                          << 0u << 0u << false << dosText << "";
        QTest::newRow("NTFS FILETIME") << int(FileSysNtfs) << quint64(0) << 0 << kFtLow << kFtHigh << kFtLow << kFtHigh
                                      << false << ftText << ftText;
        QTest::newRow("NTFS form 0xFFFFFE reads DOS words")
            << int(FileSysNtfs) << ft << 0 << kDosTime << kDosDate << kDosTime << kDosDate << false << dosText << dosText;
        QTest::newRow("ext without times") << int(FileSysExt) << quint64(0) << 0 << 0u << 0u << 0u << 0u << false
                                          << "--  " << "--  ";
        QTest::newRow("ext Unix seconds in word A") << int(FileSysExt) << quint64(0) << 0 << kUnix << 0u << kUnix << 0u
                                                   << false << hfsText << hfsText;
        QTest::newRow("ext HFS seconds in word B")
            << int(FileSysExt) << quint64(0) << 0 << 0u << kHfs << 0u << 0u << false << hfsText << "--  ";
        QTest::newRow("HFS+ seconds in word A") << int(FileSysHfsPlus) << quint64(0) << 0 << kHfs << 0u << kHfs << 0u
                                               << false << hfsText << hfsText;
        QTest::newRow("APFS never year first") << int(FileSysApfs) << quint64(0) << 0 << kUnix << 0u << 0u << 0u
                                              << true << hfsText << "";
        QTest::newRow("optical decimal, both columns")
            << int(kOpticalDateKind) << quint64(0) << 0 << 0u << 0u << 30405u << 2012010u << false << hfsText << hfsText;
        QTest::newRow("single stamp in both columns")
            << int(FileSysFat) << quint64(1) << 4 << kFtLow << kFtHigh << kDosTime << kDosDate << false << ftText << ftText;
        QTest::newRow("single stamp without words")
            << int(FileSysNtfs) << quint64(0) << 4 << 0u << 0u << kFtLow << kFtHigh << false << "--  " << "--  ";
        QTest::newRow("JA and KO year first") << int(FileSysNtfs) << quint64(0) << 0 << kFtLow << kFtHigh << 0u << 0u
                                             << true << "2020.Jun.15 PM 12:34" << "1601.Jan.01 AM 12:00";
        QTest::newRow("day 0 gives no text") << int(FileSysFat) << quint64(1) << 0 << kDosTime << (kDosDate & ~31u)
                                            << 0u << 0u << false << "" << "";
        QTest::newRow("unknown source kind") << 0 << quint64(0) << 0 << kFtLow << kFtHigh << kFtLow << kFtHigh << false
                                            << "" << "";
    }
    void dateRules()
    {
        QFETCH(int, kind);
        QFETCH(quint64, form);
        QFETCH(int, flags);
        QFETCH(quint32, createdA);
        QFETCH(quint32, createdB);
        QFETCH(quint32, modifiedA);
        QFETCH(quint32, modifiedB);
        QFETCH(bool, yearFirst);
        QFETCH(QString, created);
        QFETCH(QString, modified);
        FoundEntry e{};
        e.dataStart = form;
        e.entryFlags = quint8(flags);
        e.createdTimeLow = createdA;
        e.createdTimeHigh = createdB;
        e.modifiedTimeLow = modifiedA;
        e.modifiedTimeHigh = modifiedB;
        const EntryStamps stamps = EntryDates(e, quint8(kind), yearFirst);
        QCOMPARE(stamps.created.text, created);
        QCOMPARE(stamps.modified.text, modified);
        // A shown date always has its value; "--  " and empty never do.
        QCOMPARE(stamps.created.value.isValid(), !created.isEmpty() && created != "--  ");
        QCOMPARE(stamps.modified.value.isValid(), !modified.isEmpty() && modified != "--  ");
    }

    // A row that makes its cells reads as a row written cell by cell, for
    // every date rule, a folder and a tagged deleted file, both kinds of
    // listing; it sorts beside it as an equal; what is written to it later
    // is read back as written.
    void rowsMatchWrittenRows_data() { dateRules_data(); }
    void rowsMatchWrittenRows()
    {
        QFETCH(int, kind);
        QFETCH(quint64, form);
        QFETCH(int, flags);
        QFETCH(quint32, createdA);
        QFETCH(quint32, createdB);
        QFETCH(quint32, modifiedA);
        QFETCH(quint32, modifiedB);
        QFETCH(bool, yearFirst);
        gApp.HashAlgorithmList = {1, 2};
        char16_t name[] = u"Photo 1.JPG";
        FoundEntry e{};
        e.id = 77;
        e.parentId = 9;
        e.name = name;
        e.fsKind = FsNtfs;
        e.dataStart = form;
        e.createdTimeLow = createdA;
        e.createdTimeHigh = createdB;
        e.modifiedTimeLow = modifiedA;
        e.modifiedTimeHigh = modifiedB;
        DetailsRowSpec listed;
        listed.kindPrefix = "   ";
        listed.listParent = 9;
        listed.checkCode = kMarkChecked;
        DetailsRowSpec typeFile;
        typeFile.listParent = 0x7FFFF606;
        typeFile.checkCode = kMarkPartly;
        typeFile.dates = false;
        typeFile.hashes = false;
        for (const bool folder : {false, true}) {
            e.attributes = folder ? kAttrFolder : kAttrFile;
            e.entryFlags = quint8(flags | (folder ? 0 : kEntryDeleted));
            e.size = folder ? 0 : 5000000000ull;
            e.tagValue = folder ? 0 : 3;
            for (const DetailsRowSpec &spec : {listed, typeFile}) {
                QTreeWidget tree;
                tree.setColumnCount(DetailsTagColumn + 3);
                auto *light = new DetailsRowItem(e, spec, quint8(kind), yearFirst);
                auto *written = new MyRightTreeWidgetItem(nullptr);
                FillDetailsRow(*written, e, spec, quint8(kind), yearFirst);
                tree.addTopLevelItems({light, written});
                const QString where = QStringLiteral("folder %1, dates %2").arg(folder).arg(spec.dates);
                QCOMPARE(light->flags(), written->flags());
                for (int column = 0; column < DetailsTagColumn + 3; ++column) {
                    for (int role : {Qt::DisplayRole, Qt::ToolTipRole, Qt::CheckStateRole, Qt::TextAlignmentRole,
                                     Qt::SizeHintRole, Qt::ForegroundRole}) {
                        QVERIFY2(light->data(column, role) == written->data(column, role),
                                 qPrintable(where + QStringLiteral(", column %1, role %2").arg(column).arg(role)));
                    }
                    QCOMPARE(Picture(light->data(column, Qt::DecorationRole)),
                             Picture(written->data(column, Qt::DecorationRole)));
                }
                for (int column : {int(DetailsNameColumn), int(DetailsSizeColumn), int(DetailsCreatedColumn),
                                   int(DetailsModifiedColumn)}) {
                    tree.sortByColumn(column, Qt::AscendingOrder);
                    QVERIFY2(!(*light < *written) && !(*written < *light), qPrintable(where));
                }
            }
        }
        // Written later: texts (an empty one too), a cleared value, the
        // check state and the tag icon, and the sort keys follow.
        e.attributes = kAttrFile;
        e.size = 10;
        QTreeWidget tree;
        auto *row = new DetailsRowItem(e, listed, quint8(kind), yearFirst);
        auto *other = new MyRightTreeWidgetItem(nullptr);
        tree.addTopLevelItems({row, other});
        row->setText(DetailsRecordedCheckColumn, "2");
        row->setText(DetailsNameColumn, QString());
        row->setCheckState(DetailsNameColumn, Qt::Unchecked);
        row->setIcon(DetailsTagColumn, QIcon());
        row->setText(DetailsByteCountColumn, "99");
        row->setData(DetailsModifiedValueColumn, Qt::DisplayRole, QVariant());
        QCOMPARE(row->text(DetailsRecordedCheckColumn), QString("2"));
        QCOMPARE(row->text(DetailsNameColumn), QString());
        QCOMPARE(row->checkState(DetailsNameColumn), Qt::Unchecked);
        QVERIFY(row->icon(DetailsTagColumn).isNull());
        QVERIFY(!row->data(DetailsModifiedValueColumn, Qt::DisplayRole).isValid());
        QCOMPARE(row->text(DetailsIdColumn), QString("77"));
        other->setText(DetailsByteCountColumn, "50");
        other->setData(DetailsModifiedValueColumn, Qt::DisplayRole, QDateTime(QDate(1980, 1, 1), QTime(0, 0)));
        tree.sortByColumn(DetailsSizeColumn, Qt::AscendingOrder);
        QVERIFY(*other < *row && !(*row < *other));
        tree.sortByColumn(DetailsModifiedColumn, Qt::AscendingOrder);
        QVERIFY(*row < *other && !(*other < *row));
    }

    // Folder tree: at the NTFS root every child, elsewhere only the clicked
    // kind; the root entry itself never; the cells of a row.
    void folderTreeListing()
    {
        SelectVolume(FileSysNtfs);
        AddEntry(5, 0, kAttrFolder, FsNtfs);
        FoundEntry *file = AddEntry(64, 5, kAttrFile, FsNtfs, 3 * 1024 * 1024, u"photo.jpg");
        file->entryFlags = kEntryDeleted;
        file->treeMark = kMarkChecked;
        file->tagValue = 8;
        AddEntry(65, 5, kAttrFolder, FsFat);
        AddEntry(70, 40, kAttrFile, FsNtfs);
        AddEntry(71, 40, kAttrFile, FsFat);

        m_page->FillDetailsForFolderTree(LeftItem(m_page->m_pNormalListTree, 5, FsNtfs));
        QCOMPARE(Ids(m_page->m_pRightTree), (QStringList{"64", "65"}));
        QCOMPARE(gPageState.RightPaneFolderId, quint64(5));
        QTreeWidgetItem *row = nullptr;
        for (int i = 0; i < 2; ++i)
            if (m_page->m_pRightTree->topLevelItem(i)->text(DetailsIdColumn) == "64")
                row = m_page->m_pRightTree->topLevelItem(i);
        QVERIFY(row);
        QCOMPARE(row->text(DetailsNameColumn), QString("photo.jpg"));
        QCOMPARE(row->text(DetailsTypeColumn), QString("   Deleted File"));
        QCOMPARE(row->text(DetailsParentIdColumn), QString("5"));
        QCOMPARE(row->text(DetailsSizeColumn), QString("3  MB    "));
        QCOMPARE(row->text(DetailsByteCountColumn), QString("3145728"));
        QCOMPARE(row->text(DetailsFsKindColumn), QString("2"));
        QCOMPARE(row->text(DetailsRowKindColumn), QString("4"));
        QCOMPARE(row->text(DetailsRecordedCheckColumn), QString("1"));
        QCOMPARE(row->checkState(0), Qt::Checked);
        QVERIFY(!row->icon(DetailsTagColumn).isNull());
        QVERIFY(m_page->m_pItemLoadProgress->isHidden());
        QCOMPARE(gApp.RightPaneFillBusy.load(), quint8(0));

        m_page->FillDetailsForFolderTree(LeftItem(m_page->m_pNormalListTree, 40, FsFat));
        QCOMPARE(Ids(m_page->m_pRightTree), (QStringList{"71"}));
        m_page->FillDetailsForFolderTree(LeftItem(m_page->m_pNormalListTree, 0, FsNtfs));
        QCOMPARE(m_page->m_pRightTree->topLevelItemCount(), 0);
        // An optical disc lists every child.
        gApp.OpticalSourceSelected = 1;
        m_page->FillDetailsForFolderTree(LeftItem(m_page->m_pNormalListTree, 40, FsFat));
        QCOMPARE(Ids(m_page->m_pRightTree), (QStringList{"70", "71"}));
    }

    // The Size column sorts by the byte count, folders as 0.
    void sortsBySize()
    {
        SelectVolume(FileSysFat);
        AddEntry(10, 1, kAttrFile, FsFat, quint64(5) << 30);
        AddEntry(11, 1, kAttrFolder, FsFat);
        AddEntry(12, 1, kAttrFile, FsFat, quint64(3) << 30);
        AddEntry(13, 1, kAttrFile, FsFat, 700);
        m_page->m_pRightTree->sortByColumn(DetailsSizeColumn, Qt::AscendingOrder);
        m_page->FillDetailsForFolderTree(LeftItem(m_page->m_pNormalListTree, 1, FsFat));
        QStringList order;
        for (int i = 0; i < m_page->m_pRightTree->topLevelItemCount(); ++i)
            order << m_page->m_pRightTree->topLevelItem(i)->text(DetailsIdColumn);
        QCOMPARE(order, (QStringList{"11", "13", "12", "10"}));
        m_page->m_pRightTree->sortByColumn(DetailsNameColumn, Qt::AscendingOrder);
    }

    // A listing's rows end in the order QTreeWidget's own pairwise sort
    // gives the same rows, equal keys included, both ways, by every sortable
    // column; they are put in order a run at a time, the event loop served
    // in between.
    void listingSortMatchesPairwiseSort_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("order");
        for (const int column : {int(DetailsNameColumn), int(DetailsTypeColumn), int(DetailsSizeColumn),
                                 int(DetailsCreatedColumn), int(DetailsModifiedColumn)}) {
            for (const int order : {int(Qt::AscendingOrder), int(Qt::DescendingOrder)})
                QTest::addRow("column %d %s", column, order ? "descending" : "ascending") << column << order;
        }
    }
    void listingSortMatchesPairwiseSort()
    {
        QFETCH(int, column);
        QFETCH(int, order);
        SelectVolume(FileSysNtfs);
        const int count = 40000; // more than one run
        AddSortTable(count);
        MyRightTreeWidget *tree = m_page->m_pRightTree;
        // Unsorted: the listing's own order, sorted pairwise for the oracle.
        tree->header()->setSortIndicator(-1, Qt::AscendingOrder);
        m_page->FillDetailsForFolderTree(LeftItem(m_page->m_pNormalListTree, 3, FsNtfs));
        QCOMPARE(tree->topLevelItemCount(), count);
        const QStringList listed = IdsInOrder(tree);
        tree->model()->sort(column, Qt::SortOrder(order)); // QTreeWidgetItem::operator< pair by pair
        const QStringList expected = IdsInOrder(tree);

        tree->header()->setSortIndicator(column, Qt::SortOrder(order));
        bool midway = false;
        const auto probe = OnceMidReorder(tree, count, listed, expected, [&] { midway = true; });
        m_page->FillDetailsForFolderTree(LeftItem(m_page->m_pNormalListTree, 3, FsNtfs));
        QCOMPARE(IdsInOrder(tree), expected);
        QVERIFY(tree->isSortingEnabled());
        QCOMPARE(tree->header()->sortIndicatorSection(), column);
        QVERIFY2(midway, "the event loop did not run between runs");
        tree->header()->setSortIndicator(DetailsNameColumn, Qt::AscendingOrder);
    }

    // "Stop showing items" while the rows are put in order places the rest
    // at once, sorted; the found lists' freeing meanwhile leaves the cleared
    // tree empty. Either way the pane is free for the next listing.
    void stopWhileRowsComeBack_data()
    {
        QTest::addColumn<bool>("cleaning");
        QTest::newRow("stop") << false;
        QTest::newRow("found lists freed") << true;
    }
    void stopWhileRowsComeBack()
    {
        QFETCH(bool, cleaning);
        SelectVolume(FileSysNtfs);
        const int count = 40000;
        AddSortTable(count);
        MyRightTreeWidget *tree = m_page->m_pRightTree;
        // The listing's own order, and the order by size (descending) for
        // the probe.
        tree->header()->setSortIndicator(-1, Qt::AscendingOrder);
        m_page->FillDetailsForFolderTree(LeftItem(m_page->m_pNormalListTree, 3, FsNtfs));
        const QStringList listed = IdsInOrder(tree);
        tree->model()->sort(DetailsSizeColumn, Qt::DescendingOrder);
        const QStringList sorted = IdsInOrder(tree);
        tree->header()->setSortIndicator(DetailsSizeColumn, Qt::DescendingOrder);
        // The rows of an earlier listing would be taken out by the listing's
        // start as well.
        tree->clear();
        bool acted = false;
        const auto probe = OnceMidReorder(tree, count, listed, sorted, [&] {
            acted = true;
            if (cleaning) {
                gPageState.CleaningFoundLists = 1;
                tree->clear();
            } else {
                m_page->OnItemStop();
            }
        });
        m_page->FillDetailsForFolderTree(LeftItem(m_page->m_pNormalListTree, 3, FsNtfs));
        QVERIFY(acted);
        gPageState.CleaningFoundLists = 0;
        QCOMPARE(tree->topLevelItemCount(), cleaning ? 0 : count);
        for (int i = 1; i < tree->topLevelItemCount(); ++i)
            QVERIFY(tree->topLevelItem(i)->text(DetailsByteCountColumn).toULongLong()
                    <= tree->topLevelItem(i - 1)->text(DetailsByteCountColumn).toULongLong());
        QVERIFY(m_page->m_pItemLoadProgress->isHidden());
        QCOMPARE(gApp.RightPaneFillBusy.load(), quint8(0));
        m_page->FillDetailsForFolderTree(LeftItem(m_page->m_pNormalListTree, 3, FsNtfs));
        QCOMPARE(tree->topLevelItemCount(), count);
        tree->header()->setSortIndicator(DetailsNameColumn, Qt::AscendingOrder);
    }

    // A header sort of more rows than one run lets the events run: a
    // header click meanwhile is sorted by once the first sort ends, and a
    // listing asked for meanwhile is refused (the pane is busy), not run
    // over the rows coming back. A listing that replaces that many rows
    // shows its own rows at once; the old ones go afterwards.
    void headerSortOfManyRows()
    {
        SelectVolume(FileSysNtfs);
        const int count = 40000;
        AddSortTable(count);
        AddEntry(90, 5, kAttrFile, FsNtfs, 7, u"small.txt");
        MyRightTreeWidget *tree = m_page->m_pRightTree;
        tree->header()->setSortIndicator(DetailsNameColumn, Qt::AscendingOrder);
        m_page->FillDetailsForFolderTree(LeftItem(m_page->m_pNormalListTree, 3, FsNtfs));
        QCOMPARE(tree->topLevelItemCount(), count);

        const QStringList byName = IdsInOrder(tree);
        tree->model()->sort(DetailsTypeColumn, Qt::AscendingOrder);
        const QStringList byType = IdsInOrder(tree);
        m_page->FillDetailsForFolderTree(LeftItem(m_page->m_pNormalListTree, 3, FsNtfs));
        QCOMPARE(IdsInOrder(tree), byName);

        bool clicked = false;
        bool refused = false;
        const auto probe = OnceMidReorder(tree, count, byName, byType, [&] {
            clicked = true;
            tree->header()->setSortIndicator(DetailsSizeColumn, Qt::DescendingOrder);
            m_page->FillDetailsForFolderTree(LeftItem(m_page->m_pNormalListTree, 5, FsNtfs));
            refused = tree->topLevelItemCount() == count;
        });
        tree->header()->setSortIndicator(DetailsTypeColumn, Qt::AscendingOrder);
        QVERIFY(clicked);
        QVERIFY(refused);
        QCOMPARE(tree->topLevelItemCount(), count);
        for (int i = 1; i < count; ++i)
            QVERIFY(tree->topLevelItem(i)->text(DetailsByteCountColumn).toULongLong()
                    <= tree->topLevelItem(i - 1)->text(DetailsByteCountColumn).toULongLong());
        QCOMPARE(gApp.RightPaneFillBusy.load(), quint8(0));

        const int timers = tree->findChildren<QTimer *>().size();
        m_page->FillDetailsForFolderTree(LeftItem(m_page->m_pNormalListTree, 5, FsNtfs));
        QCOMPARE(IdsInOrder(tree), QStringList{QStringLiteral("90")});
        QTRY_COMPARE(tree->findChildren<QTimer *>().size(), timers);
        QCOMPARE(IdsInOrder(tree), QStringList{QStringLiteral("90")});
        tree->header()->setSortIndicator(DetailsNameColumn, Qt::AscendingOrder);
    }

    // A listing that replaces more rows than one run takes the old ones out
    // a run at a time, the events served in between and the view showing no
    // row meanwhile: a listing asked for meanwhile is refused, a header click
    // meanwhile sorts the new listing, and the found lists' freeing meanwhile
    // (which clears the tree) leaves no old row behind. The view shows the
    // whole tree again afterwards and the pane is free.
    void replacingManyRows_data()
    {
        QTest::addColumn<int>("meanwhile"); // 0 a listing asked, 1 a header click, 2 the tree cleared
        QTest::newRow("listing asked") << 0;
        QTest::newRow("header clicked") << 1;
        QTest::newRow("tree cleared") << 2;
    }
    void replacingManyRows()
    {
        QFETCH(int, meanwhile);
        SelectVolume(FileSysNtfs);
        const int count = 40000;
        AddSortTable(count);
        AddEntry(90, 5, kAttrFile, FsNtfs, 7, u"a.txt");
        AddEntry(91, 5, kAttrFile, FsNtfs, 9, u"b.txt");
        MyRightTreeWidget *tree = m_page->m_pRightTree;
        tree->header()->setSortIndicator(DetailsNameColumn, Qt::AscendingOrder);
        m_page->FillDetailsForFolderTree(LeftItem(m_page->m_pNormalListTree, 3, FsNtfs));
        QCOMPARE(tree->topLevelItemCount(), count);

        bool acted = false;
        bool emptyView = false;
        bool refused = false;
        QTimer probe;
        probe.setSingleShot(true);
        connect(&probe, &QTimer::timeout, [&] {
            acted = true;
            const int left = tree->topLevelItemCount();
            emptyView = left > 0 && left < count && tree->rootIndex().isValid()
                        && tree->model()->rowCount(tree->rootIndex()) == 0;
            if (meanwhile == 0) {
                m_page->FillDetailsForFolderTree(LeftItem(m_page->m_pNormalListTree, 5, FsNtfs));
                refused = tree->topLevelItemCount() == left;
            } else if (meanwhile == 1) {
                tree->header()->setSortIndicator(DetailsSizeColumn, Qt::DescendingOrder);
                refused = tree->topLevelItemCount() == left;
            } else {
                gPageState.CleaningFoundLists = 1;
                tree->clear();
                refused = true;
            }
        });
        const auto connection = connect(tree->model(), &QAbstractItemModel::rowsRemoved, [&] {
            if (!acted && !probe.isActive())
                probe.start(0);
        });
        m_page->FillDetailsForFolderTree(LeftItem(m_page->m_pNormalListTree, 5, FsNtfs));
        disconnect(connection);
        QVERIFY(acted);
        QVERIFY(emptyView);
        QVERIFY(refused);
        QVERIFY(!tree->rootIndex().isValid());
        QCOMPARE(gApp.RightPaneFillBusy.load(), quint8(0));
        if (meanwhile == 2) {
            // The listing stopped with the freeing: nothing of the old rows.
            QVERIFY(tree->topLevelItemCount() <= 2);
            gPageState.CleaningFoundLists = 0;
            m_page->FillDetailsForFolderTree(LeftItem(m_page->m_pNormalListTree, 5, FsNtfs));
        }
        QCOMPARE(IdsInOrder(tree), meanwhile == 1 ? (QStringList{"91", "90"}) : (QStringList{"90", "91"}));
        QCOMPARE(RowCheckCounts::Of(tree)->Rows(), 2);
        tree->header()->setSortIndicator(DetailsNameColumn, Qt::AscendingOrder);
    }

    // Switching lists with more rows than one run in the pane takes them
    // out a run at a time as well: the File Type view (empty here) shows no
    // row of the folder, and the folder tree lists its rows again.
    void switchingListsWithManyRows()
    {
        SelectVolume(FileSysNtfs);
        const int count = 40000;
        AddSortTable(count);
        const quint8 details = gApp.DetailsViewActive;
        const auto restore = qScopeGuard([details] { gApp.DetailsViewActive = details; });
        gApp.DetailsViewActive = 1;
        MyRightTreeWidget *tree = m_page->m_pRightTree;
        LeftItem(m_page->m_pNormalListTree, 3, FsNtfs);
        m_page->FillDetailsForFolderTree(m_page->m_pNormalListTree->topLevelItem(0));
        const QStringList listed = IdsInOrder(tree);
        QCOMPARE(listed.size(), count);
        int removals = 0;
        const auto connection = connect(tree->model(), &QAbstractItemModel::rowsRemoved, [&] { ++removals; });
        m_page->m_pFileListButton->click();
        disconnect(connection);
        QCOMPARE(gApp.ResultViewMode, quint32(2));
        QCOMPARE(tree->topLevelItemCount(), 0);
        QVERIFY(removals > 1);
        QVERIFY(!tree->rootIndex().isValid());
        QCOMPARE(gApp.RightPaneFillBusy.load(), quint8(0));
        m_page->m_pClassicListButton->click();
        QCOMPARE(gApp.ResultViewMode, quint32(1));
        QCOMPARE(IdsInOrder(tree), listed);
    }

    // Rows put in order in place, a run at a time: every place ends with
    // the contents the order names (entry, listing choices, check state and
    // texts written after the fill, sort keys), the row objects stay where
    // they are, the model reports no row moved, clicks and keys on the rows
    // meanwhile go nowhere, and the selected and current rows follow their
    // contents; with the run boundaries on either side of
    // a cycle's end and a run of every row at once.
    void reorderInPlace_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("run");
        QTest::addColumn<int>("shape"); // 0 reversed, 1 shuffled, 2 two rows swapped, 3 identity
        for (const int rows : {2, 3, 17, 1000}) {
            for (const int run : {1, 2, 7, rows - 1, rows, 16384}) {
                for (const int shape : {0, 1, 2, 3})
                    QTest::addRow("%d rows, runs of %d, shape %d", rows, run, shape) << rows << run << shape;
            }
        }
    }
    void reorderInPlace()
    {
        QFETCH(int, rows);
        QFETCH(int, run);
        QFETCH(int, shape);
        SelectVolume(FileSysNtfs);
        QTreeWidget tree;
        tree.setColumnCount(DetailsTagColumn + 1);
        tree.setSelectionMode(QAbstractItemView::ExtendedSelection);
        tree.resize(400, 300);
        tree.show();
        QList<QTreeWidgetItem *> made;
        for (int i = 0; i < rows; ++i) {
            const FoundEntry *e = AddEntry(quint32(500 + i), 3, kAttrFile, FsNtfs, quint64(i) * 10);
            DetailsRowSpec spec;
            spec.listParent = quint32(i);
            spec.checkCode = i % 3 == 0 ? kMarkChecked : kMarkUnchecked;
            made << new DetailsRowItem(*e, spec, FileSysNtfs, false);
        }
        tree.addTopLevelItems(made);
        // Written after the fill on some rows.
        for (int i = 0; i < rows; i += 4) {
            made[i]->setCheckState(DetailsNameColumn, Qt::PartiallyChecked);
            made[i]->setText(DetailsRecordedCheckColumn, QStringLiteral("2"));
        }
        std::vector<int> order(static_cast<size_t>(rows));
        for (int i = 0; i < rows; ++i)
            order[size_t(i)] = i;
        if (shape == 0)
            std::reverse(order.begin(), order.end());
        else if (shape == 1)
            std::shuffle(order.begin(), order.end(), std::mt19937(uint32_t(rows)));
        else if (shape == 2)
            std::swap(order.front(), order.back());
        const auto contents = [&](int at) {
            const QTreeWidgetItem *row = tree.topLevelItem(at);
            quint64 bytes = 0;
            MyRightTreeWidgetItem::NumericKey(*row, DetailsSizeColumn, bytes);
            return QStringList{row->text(DetailsIdColumn), row->text(DetailsParentIdColumn),
                               QString::number(row->checkState(DetailsNameColumn)),
                               row->text(DetailsRecordedCheckColumn), QString::number(bytes)};
        };
        QList<QStringList> before;
        for (int i = 0; i < rows; ++i)
            before << contents(i);
        const QList<int> selected{0, rows / 2, rows - 1};
        for (const int i : selected)
            made[i]->setSelected(true);
        tree.setCurrentItem(made[rows / 2], 0, QItemSelectionModel::NoUpdate);

        int moved = 0;
        const auto watch = connect(tree.model(), &QAbstractItemModel::rowsAboutToBeRemoved, [&] { ++moved; });
        {
            DetailsRowReorder reorder(tree, order);
            int runs = 0;
            while (!reorder.Done()) {
                reorder.Next(run);
                ++runs;
                if (!reorder.Done()) {
                    // A click or a key on the rows meanwhile goes nowhere.
                    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {},
                                      tree.visualItemRect(tree.topLevelItem(0)).center());
                    QTest::keyClick(&tree, Qt::Key_Down);
                    QVERIFY(tree.selectedItems().isEmpty());
                    QVERIFY(!tree.currentItem());
                    QCOMPARE(reorder.Placed(), std::min(rows, runs * run));
                }
            }
        }
        disconnect(watch);
        QCOMPARE(moved, 0);
        for (int i = 0; i < rows; ++i) {
            QCOMPARE(tree.topLevelItem(i), made[i]);
            QCOMPARE(contents(i), before[order[size_t(i)]]);
        }
        QList<int> nowSelected;
        for (int i = 0; i < rows; ++i) {
            if (tree.topLevelItem(i)->isSelected())
                nowSelected << order[size_t(i)];
        }
        std::sort(nowSelected.begin(), nowSelected.end());
        QList<int> expected = selected;
        expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
        QCOMPARE(nowSelected, expected);
        QVERIFY(tree.currentItem());
        QCOMPARE(order[size_t(tree.indexOfTopLevelItem(tree.currentItem()))], rows / 2);
    }

    // The keys of a text column order the rows as their lower-cased texts
    // compare, equal texts in the order added: texts of mixed case, texts
    // that toLower makes longer, empty texts, and texts longer than a block
    // of the keys' storage among many short ones.
    void textKeysOrderAsLowerCasedTexts_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("mixed case and equal texts")
            << QStringList{QStringLiteral("b"), QStringLiteral("B"), QStringLiteral("a"), QStringLiteral("Ab"),
                           QStringLiteral("ab"), QString(), QStringLiteral("a b"), QStringLiteral("A")};
        QTest::newRow("beyond ASCII")
            << QStringList{QStringLiteral("\u0130x"), QStringLiteral("i"), QStringLiteral("\u00C9t\u00E9"),
                           QStringLiteral("\u00E9t\u00E9"), QStringLiteral("\u0424\u043E\u0442\u043E"),
                           QStringLiteral("z\U0001F4F7"), QStringLiteral("ix")};
        QStringList many;
        std::mt19937 random(7);
        for (int i = 0; i < 20000; ++i) {
            QString text;
            for (int n = int(random() % 12); n >= 0; --n)
                text += QChar(char16_t(u'A' + random() % 40));
            many << text;
            if (i % 5000 == 17)
                many << QString(40000 + i, QChar(u'a' + i % 3)) << QString(40000 + i, QChar(u'\u00C0'));
        }
        QTest::newRow("long texts among many") << many;
    }
    void textKeysOrderAsLowerCasedTexts()
    {
        QFETCH(QStringList, texts);
        std::vector<std::unique_ptr<QTreeWidgetItem>> rows;
        DetailsSortKeys keys(DetailsNameColumn);
        keys.Reserve(texts.size());
        for (const QString &text : qAsConst(texts)) {
            rows.emplace_back(new MyRightTreeWidgetItem(nullptr));
            rows.back()->setText(DetailsNameColumn, text);
            keys.Add(*rows.back());
        }
        for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            std::vector<int> expected(size_t(texts.size()));
            for (size_t i = 0; i < expected.size(); ++i)
                expected[i] = int(i);
            std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) {
                const QString x = texts[a].toLower(), y = texts[b].toLower();
                return order == Qt::AscendingOrder ? x < y : y < x;
            });
            QVERIFY(keys.Order(order) == expected);
        }
    }

    // A reorder whose tree is emptied meanwhile is discarded: no row is
    // touched again; an order that does not fit the rows moves none; rows
    // of more than one kind are not put in order in place.
    void reorderDiscardedOrRefused()
    {
        SelectVolume(FileSysNtfs);
        QTreeWidget tree;
        tree.setColumnCount(DetailsTagColumn + 1);
        DetailsSortKeys keys(DetailsSizeColumn);
        for (int i = 0; i < 10; ++i) {
            const FoundEntry *e = AddEntry(quint32(500 + i), 3, kAttrFile, FsNtfs, quint64(10 - i));
            auto *row = new DetailsRowItem(*e, DetailsRowSpec(), FileSysNtfs, false);
            tree.addTopLevelItem(row);
            keys.Add(*row);
        }
        QVERIFY(keys.OneContentsClass());
        {
            DetailsRowReorder reorder(tree, keys.Order(Qt::AscendingOrder));
            reorder.Next(3);
            QVERIFY(!reorder.Done());
            tree.clear();
            reorder.Discard();
            QVERIFY(reorder.Done());
        }
        QCOMPARE(tree.topLevelItemCount(), 0);
        for (int i = 0; i < 3; ++i) {
            const FoundEntry *e = AddEntry(quint32(600 + i), 3, kAttrFile, FsNtfs, quint64(i));
            tree.addTopLevelItem(new DetailsRowItem(*e, DetailsRowSpec(), FileSysNtfs, false));
        }
        const QStringList ids = IdsInOrder(&tree);
        for (const std::vector<int> &bad : {std::vector<int>{0, 1}, std::vector<int>{0, 0, 1},
                                            std::vector<int>{2, 1, 3}, std::vector<int>{-1, 1, 2}}) {
            DetailsRowReorder reorder(tree, bad);
            QVERIFY(reorder.Done());
        }
        QCOMPARE(IdsInOrder(&tree), ids);
        auto *plain = new MyRightTreeWidgetItem(nullptr);
        tree.addTopLevelItem(plain);
        DetailsSortKeys mixed(DetailsNameColumn);
        for (int i = 0; i < tree.topLevelItemCount(); ++i)
            mixed.Add(*tree.topLevelItem(i));
        QVERIFY(!mixed.OneContentsClass());
        DetailsSortKeys plainOnly(DetailsNameColumn);
        plainOnly.Add(*plain);
        QVERIFY(plainOnly.OneContentsClass());
    }

    // The deleted and tag lists list their members only, of the clicked
    // kind; a folder the left list does not hold lists nothing.
    void memberListings_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("deleted list") << 3;
        QTest::newRow("tag list") << 4;
    }
    void memberListings()
    {
        QFETCH(int, mode);
        SelectVolume(FileSysNtfs);
        gApp.ResultViewMode = quint32(mode);
        QTreeWidget *left = mode == 3 ? static_cast<QTreeWidget *>(m_page->m_pDeletedListTree)
                                      : static_cast<QTreeWidget *>(m_page->m_pTagListTree);
        LeftItem(left, 40, FsNtfs);
        const auto member = [mode](FoundEntry *e, quint8 code) {
            (mode == 3 ? e->inDeletedList : e->tagged) = 1;
            (mode == 3 ? e->deletedMark : e->tagMark) = code;
        };
        member(AddEntry(50, 40, kAttrFile, FsNtfs), kMarkChecked);
        member(AddEntry(51, 40, kAttrFile, FsNtfs), kMarkUnchecked);
        member(AddEntry(52, 40, kAttrFile, FsFat), kMarkChecked); // another kind
        AddEntry(53, 40, kAttrFile, FsNtfs);                      // not a member

        if (mode == 3)
            m_page->FillDetailsForDeletedList(40, FsNtfs);
        else
            m_page->FillDetailsForTagList(40, FsNtfs);
        QCOMPARE(Ids(m_page->m_pRightTree), (QStringList{"50", "51"}));
        for (int i = 0; i < 2; ++i) {
            QTreeWidgetItem *row = m_page->m_pRightTree->topLevelItem(i);
            QCOMPARE(row->checkState(0), row->text(DetailsIdColumn) == "50" ? Qt::Checked : Qt::Unchecked);
        }
        if (mode == 3)
            m_page->FillDetailsForDeletedList(41, FsNtfs);
        else
            m_page->FillDetailsForTagList(41, FsNtfs);
        QCOMPARE(m_page->m_pRightTree->topLevelItemCount(), 0);
    }

    // An opened folder hands its state down: checked sets the bytes to 1,
    // unchecked to 3, partly keeps each row's own byte.
    void folderContentsHandsStateDown_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("first");  // treeMark of the first entry after
        QTest::addColumn<int>("second");
        QTest::newRow("checked") << int(Qt::Checked) << 1 << 1;
        QTest::newRow("unchecked") << int(Qt::Unchecked) << 3 << 3;
        QTest::newRow("partly") << int(Qt::PartiallyChecked) << 1 << 3;
    }
    void folderContentsHandsStateDown()
    {
        QFETCH(int, state);
        QFETCH(int, first);
        QFETCH(int, second);
        SelectVolume(FileSysFat);
        FoundEntry *a = AddEntry(20, 7, kAttrFile, FsFat);
        FoundEntry *b = AddEntry(21, 7, kAttrFile, FsFat);
        a->treeMark = kMarkChecked;
        b->treeMark = kMarkUnchecked;
        QTreeWidgetItem *folder = LeftItem(m_page->m_pNormalListTree, 7, FsFat);
        folder->setCheckState(0, Qt::CheckState(state));
        m_page->FillDetailsForFolderContents(folder);
        QCOMPARE(int(a->treeMark), first);
        QCOMPARE(int(b->treeMark), second);
        QCOMPARE(m_page->m_pRightTree->topLevelItemCount(), 2);
        for (int i = 0; i < 2; ++i) {
            QTreeWidgetItem *row = m_page->m_pRightTree->topLevelItem(i);
            const int code = row->text(DetailsIdColumn) == "20" ? first : second;
            QCOMPARE(row->checkState(0), code == 1 ? Qt::Checked : Qt::Unchecked);
        }
        const Qt::CheckState box = m_page->m_pRightTreeHeader->CheckBox()->checkState();
        QCOMPARE(box, first == second ? (first == 1 ? Qt::Checked : Qt::Unchecked) : Qt::PartiallyChecked);
    }

    // In the File Type view an opened folder of level g lists the entries
    // of group g + 1, whatever their kind; the files listing lists files.
    void fileTypeListings()
    {
        SelectVolume(FileSysNtfs);
        gApp.ResultViewMode = 2;
        const quint32 category = 900, extension = 0x7FFFF5A8u;
        FoundEntry *cat = AddEntry(category, 0, kAttrFolder, FsNtfs, 0, u"Photos");
        cat->typeState = 1;
        cat->typeMark = 0;
        gApp.FoundChildrenIndex.insert(800, cat);
        FoundEntry *ext = AddEntry(extension, category, kAttrFolder, FsNtfs);
        ext->typeState = 2;
        ext->typeMark = kMarkUnchecked;
        gApp.TypeCategoryExtensions.insert(category, extension);
        for (quint32 id : {30u, 31u}) {
            FoundEntry *f = AddEntry(id, 5, kAttrFile, id == 30 ? FsNtfs : FsFat);
            f->typeParentId = extension;
            f->typeState = 3;
            f->typeMark = kMarkChecked;
            gApp.TypeFiledFiles.append(extension, f);
        }
        // A folder filed as a file of the extension folder is no row of its files.
        FoundEntry *stray = AddEntry(32, extension, kAttrFolder, FsNtfs);
        stray->typeParentId = extension;
        stray->typeState = 3;
        gApp.TypeFiledFiles.append(extension, stray);

        m_page->FillDetailsForTypeFiles(extension, 0);
        QCOMPARE(Ids(m_page->m_pRightTree), (QStringList{"30", "31"}));
        stray->typeState = 0;
        QCOMPARE(m_page->m_pRightTree->topLevelItem(0)->text(DetailsParentIdColumn), QString::number(extension));
        QCOMPARE(m_page->m_pRightTree->topLevelItem(0)->checkState(0), Qt::Checked);

        QTreeWidgetItem *level2 = LeftItem(m_page->m_pFileListTree, extension, FsNtfs, 2);
        level2->setCheckState(0, Qt::PartiallyChecked);
        m_page->FillDetailsForFolderContents(level2);
        QCOMPARE(Ids(m_page->m_pRightTree), (QStringList{"30", "31"}));

        m_page->FillDetailsForTypeCategories(800, 0);
        QCOMPARE(m_page->m_pRightTree->topLevelItemCount(), 1);
        QTreeWidgetItem *row = m_page->m_pRightTree->topLevelItem(0);
        QCOMPARE(row->text(0), QString("Photos"));
        QCOMPARE(row->text(1), QString("    Folder"));
        QVERIFY(!row->data(0, Qt::CheckStateRole).isValid()); // code 0: no box
        QCOMPARE(row->text(DetailsRecordedCheckColumn), QString());

        m_page->FillDetailsForTypeExtensions(category, 0);
        QCOMPARE(m_page->m_pRightTree->topLevelItemCount(), 1);
        row = m_page->m_pRightTree->topLevelItem(0);
        QCOMPARE(row->text(0), QString("NEF"));
        QCOMPARE(row->checkState(0), Qt::Unchecked);
        QCOMPARE(row->text(DetailsRecordedCheckColumn), QString("0"));
        QCOMPARE(ScanResultPageWdgt::GetFileTypeName(0x800019EDu), QString("HEIC"));
        QCOMPARE(ScanResultPageWdgt::GetFileTypeName(0x7FFFF606u), QString("NO EXTENSION FILES"));
        QCOMPARE(ScanResultPageWdgt::GetFileTypeName(0x12345u), QString("OTHER FILES"));
        m_page->m_pFileListTree->clear();
    }

    // The bar moves at positions 0 to 10 and then every 128th, 256th or
    // 512th position by the folder's size.
    void progressPositions_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("after"); // positions past 10
        QTest::newRow("300") << 300 << QList<int>{128, 256};
        QTest::newRow("511") << 511 << QList<int>{128, 256, 384};
        QTest::newRow("1000") << 1000 << QList<int>{256, 512, 768};
        QList<int> every512;
        for (int p = 512; p < 5000; p += 512)
            every512 << p;
        QTest::newRow("5000") << 5000 << every512;
    }
    void progressPositions()
    {
        QFETCH(int, count);
        QFETCH(QList<int>, after);
        SelectVolume(FileSysFat);
        for (int i = 0; i < count; ++i)
            AddEntry(quint32(100 + i), 3, kAttrFile, FsFat, quint64(i));
        QList<int> positions;
        auto connection = connect(m_page->m_pItemLoadProgress, &QProgressBar::valueChanged,
                                  [&](int value) { positions << value; });
        m_page->FillDetailsForFolderTree(LeftItem(m_page->m_pNormalListTree, 3, FsFat));
        disconnect(connection);
        QList<int> expected;
        for (int p = 0; p <= 10; ++p)
            expected << p;
        expected << after;
        QCOMPARE(positions, expected);
        QCOMPARE(m_page->m_pRightTree->topLevelItemCount(), count);
    }

    // "Stop showing items" keeps the rows made, hides the bar; the next
    // listing runs in full.
    void stopKeepsRows()
    {
        SelectVolume(FileSysFat);
        const int count = 5000;
        for (int i = 0; i < count; ++i)
            AddEntry(quint32(100 + i), 3, kAttrFile, FsFat);
        auto connection = connect(m_page->m_pItemLoadProgress, &QProgressBar::valueChanged, [&](int value) {
            if (value == 1024)
                m_page->OnItemStop();
        });
        m_page->FillDetailsForFolderTree(LeftItem(m_page->m_pNormalListTree, 3, FsFat));
        disconnect(connection);
        const int made = m_page->m_pRightTree->topLevelItemCount();
        QVERIFY2(made >= 1024 && made < count, qPrintable(QString::number(made)));
        QVERIFY(m_page->m_pItemLoadProgress->isHidden());
        QVERIFY(m_page->m_pItemStopButton->isHidden());
        QCOMPARE(gApp.RightPaneFillBusy.load(), quint8(0));
        m_page->FillDetailsForFolderTree(LeftItem(m_page->m_pNormalListTree, 3, FsFat));
        QCOMPARE(m_page->m_pRightTree->topLevelItemCount(), count);
    }

    // A listing asked for while one runs does nothing.
    void busyPaneListsNothing()
    {
        SelectVolume(FileSysFat);
        AddEntry(10, 1, kAttrFile, FsFat);
        m_page->m_pRightTree->clear();
        gApp.RightPaneFillBusy = 1;
        m_page->FillDetailsForFolderTree(LeftItem(m_page->m_pNormalListTree, 1, FsFat));
        QCOMPARE(m_page->m_pRightTree->topLevelItemCount(), 0);
        QCOMPARE(gApp.RightPaneFillBusy.load(), quint8(1));
    }

    // The root listing leaves out the File Type folders, and the box shows
    // checked whatever the rows say.
    void rootListing()
    {
        SelectVolume(FileSysFat);
        AddEntry(1, 0, kAttrFolder, FsFat);
        AddEntry(10, 1, kAttrFile, FsFat);
        AddEntry(11, 1, kAttrFolder, FsFat)->typeState = 1;
        AddEntry(12, 1, kAttrFolder, FsFat)->typeState = 2;
        AddEntry(13, 1, kAttrFolder, FsFat);
        LeftItem(m_page->m_pNormalListTree, 1, FsFat);
        m_page->m_pRightTreeHeader->CheckBox()->setCheckState(Qt::Unchecked);
        m_page->FillDetailsForRoot();
        QCOMPARE(Ids(m_page->m_pRightTree), (QStringList{"10", "13"}));
        QCOMPARE(m_page->m_pRightTree->topLevelItem(0)->checkState(0), Qt::Unchecked);
        QCOMPARE(m_page->m_pRightTreeHeader->CheckBox()->checkState(), Qt::Checked);
    }

    // With two hash algorithms and no record, a row ends with two "    --".
    void hashCellsWithoutRecord()
    {
        SelectVolume(FileSysFat);
        AddEntry(10, 1, kAttrFile, FsFat);
        gApp.HashAlgorithmList = {1, 2};
        m_page->FillDetailsForFolderTree(LeftItem(m_page->m_pNormalListTree, 1, FsFat));
        QTreeWidgetItem *row = m_page->m_pRightTree->topLevelItem(0);
        QCOMPARE(row->text(DetailsTagColumn + 1), QString("    --"));
        QCOMPARE(row->text(DetailsTagColumn + 2), QString("    --"));
    }

    // A FAT32 image made by mkfs.vfat and mcopy -m, scanned by the real
    // reader through the page: the date cells of the root folder's listing,
    // its files and its folder, equal istat's times (the volume keeps local
    // times; TZ is UTC here).
    void realFatDates()
    {
        if (QStandardPaths::findExecutable("mkfs.vfat", {"/usr/sbin", "/sbin"}).isEmpty()
            || QStandardPaths::findExecutable("mcopy").isEmpty() || QStandardPaths::findExecutable("istat").isEmpty())
            QSKIP("dosfstools, mtools and sleuthkit are needed");
        QTemporaryDir dir;
        QProcess make;
        make.start("bash", {FixtureScript("make_fat_times.sh"), dir.path()});
        QVERIFY(make.waitForFinished(-1) && make.exitCode() == 0);
        const QString image = dir.filePath("times32.img");

        EnsureFatReader();
        SelectFatVolumeImage(image, 1, 0);
        ClearFoundModel();
        gApp.ScanCategoryFlags = {1, 0, 0, 0, 0, 0, 0, 0};
        // A page of its own, made after the reader: the reader feeds it.
        auto scanned = std::make_unique<ScanResultPageWdgt>();
        scanned->InitScanView();
        ScanResultPageWdgt *page = scanned.get();
        QSignalSpy finished(&page->Readers().m_FatThread, &QThread::finished);
        page->StartQuickScan();
        QVERIFY(QTest::qWaitFor([&] { return !finished.isEmpty(); }, 120000));
        QTest::qWait(200);
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (top->isVisible() && (top->isModal() || top->inherits("MsgInfoDlg")))
                top->close();
        }
        // The root folder's listing (the model's first record is the root).
        QVERIFY(gApp.FoundListHead);
        page->FillDetailsForFolderTree(LeftItem(page->m_pNormalListTree, gApp.FoundListHead->id, FsFat));

        QProcess fls;
        fls.start("fls", {image});
        QVERIFY(fls.waitForFinished(30000));
        const QString listing = QString::fromUtf8(fls.readAllStandardOutput());
        int compared = 0;
        for (int i = 0; i < page->m_pRightTree->topLevelItemCount(); ++i) {
            QTreeWidgetItem *row = page->m_pRightTree->topLevelItem(i);
            const QRegularExpression line(QStringLiteral("[rd]/[rd] (\\d+):\\t")
                                          + QRegularExpression::escape(row->text(0)) + QStringLiteral("\n"));
            const QRegularExpressionMatch m = line.match(listing);
            if (!m.hasMatch())
                continue;
            QProcess istat;
            istat.start("istat", {image, m.captured(1)});
            QVERIFY(istat.waitForFinished(30000));
            const QString facts = QString::fromUtf8(istat.readAllStandardOutput());
            if (!CompareDates(*row, facts, "Created", "Written"))
                return;
            ++compared;
        }
        QCOMPARE(compared, 4);
        ClearFoundModel();
    }

    // An NTFS image made by mkntfs and ntfs-3g, scanned by the real reader
    // through the page: the date cells of the root folder's listing equal
    // istat's standard-information times (UTC; TZ is UTC here).
    void realNtfsDates()
    {
        if (QStandardPaths::findExecutable("istat").isEmpty())
            QSKIP("sleuthkit is needed");
        QTemporaryDir dir;
        QProcess make;
        make.start("bash", {FixtureScript("make_ntfs_fixture.sh"), dir.path()});
        QVERIFY(make.waitForFinished(-1));
        if (make.exitCode() == 77)
            QSKIP("the NTFS image cannot be built here (mkntfs, ntfs-3g or FUSE missing)");
        QCOMPARE(make.exitCode(), 0);
        const QString image = dir.filePath("ntfs.img");
        auto page = QuickScannedPage(image, FileSysNtfs);
        QVERIFY(page);
        page->FillDetailsForFolderTree(LeftItem(page->m_pNormalListTree, 5, FsNtfs));

        QProcess fls;
        fls.start("fls", {image});
        QVERIFY(fls.waitForFinished(30000));
        const QString listing = QString::fromUtf8(fls.readAllStandardOutput());
        QStringList compared;
        for (int i = 0; i < page->m_pRightTree->topLevelItemCount(); ++i) {
            QTreeWidgetItem *row = page->m_pRightTree->topLevelItem(i);
            const QRegularExpression line(QStringLiteral("[rd]/[rd] ([0-9-]+):\\t")
                                          + QRegularExpression::escape(row->text(0)) + QStringLiteral("\n"));
            const QRegularExpressionMatch m = line.match(listing);
            if (!m.hasMatch() || row->text(0).startsWith(QLatin1Char('$')))
                continue;
            QProcess istat;
            istat.start("istat", {image, m.captured(1)});
            QVERIFY(istat.waitForFinished(30000));
            if (!CompareDates(*row, QString::fromUtf8(istat.readAllStandardOutput()), "Created", "File Modified"))
                return;
            compared << row->text(0);
        }
        // readme.txt was modified apart from its creation.
        QVERIFY2(compared.contains("readme.txt") && compared.contains("Documents") && compared.size() >= 4,
                 qPrintable(compared.join(',')));
        page.reset();
        gApp.DetailsViewActive = 0;
        ClearFoundModel();
    }
};

QTEST_MAIN(TestDetailsRows)
#include "tst_details_rows.moc"
