// The left trees' compact item: written and read like a plain
// QTreeWidgetItem (values, the model's change signals by column and role,
// deep copies), and the heap a folder tree of a million entries holds in
// such items, counted from the allocator: the same count on any machine,
// its bound a third above today's figure, so that a change that makes the
// items much larger fails here.
#include "core/GlobalApp.h"
#include "model/FoundModel.h"
#include "ui/results/FolderTreeItems.h"
#include "ui/results/LeftTreeItem.h"

#include "SyntheticEntryTree.h"

#include <QSignalSpy>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QtTest>

#include <malloc.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Write
{
    int column;
    int role;
    QVariant value;
};

// One dataChanged signal as "column:roles".
QString ChangeText(const QList<QVariant> &arguments)
{
    const QModelIndex from = arguments.at(0).toModelIndex();
    const QModelIndex to = arguments.at(1).toModelIndex();
    QStringList roles;
    for (int role : arguments.at(2).value<QVector<int>>())
        roles << QString::number(role);
    return QStringLiteral("%1-%2:%3").arg(from.column()).arg(to.column()).arg(roles.join(QLatin1Char(',')));
}

const int kRoles[] = {Qt::DisplayRole, Qt::EditRole, Qt::CheckStateRole, Qt::FontRole, Qt::ForegroundRole,
                      Qt::DecorationRole, Qt::ToolTipRole, Qt::TextAlignmentRole, Qt::UserRole};

// Everything `item` answers, cell by cell and role by role, icons by their
// cache key (QIcon has no equality).
QStringList Answers(const QTreeWidgetItem &item)
{
    QStringList answers;
    for (int column = 0; column < 14; ++column) {
        for (int role : kRoles) {
            const QVariant value = item.data(column, role);
            QString text;
            if (!value.isValid())
                text = QStringLiteral("-");
            else if (value.userType() == QMetaType::QIcon)
                text = QStringLiteral("icon %1").arg(qvariant_cast<QIcon>(value).cacheKey());
            else if (value.userType() == QMetaType::QFont)
                text = qvariant_cast<QFont>(value).toString();
            else if (value.userType() == QMetaType::QBrush)
                text = qvariant_cast<QBrush>(value).color().name() + QString::number(qvariant_cast<QBrush>(value).style());
            else
                text = QStringLiteral("%1 %2").arg(value.typeName(), value.toString());
            answers << QStringLiteral("%1/%2=%3").arg(column).arg(role).arg(text);
        }
    }
    answers << QStringLiteral("flags %1").arg(int(item.flags()));
    return answers;
}

// Heap in use, mapped blocks and the model's pool included.
size_t HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd + gApp.FoundPool.ChunkBytes();
}

constexpr quint32 kEntries = 1000000;
constexpr quint32 kFilesPerFolder = 9; // a folder in ten entries, as a system's /usr

} // namespace

Q_DECLARE_METATYPE(Write)

class TstLeftTreeItem : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void readsAndWritesAsAPlainItem_data();
    void readsAndWritesAsAPlainItem();
    void copiesAreDeepAndAlike();
    void millionEntryFolderTreeStaysSmall();
};

void TstLeftTreeItem::init()
{
    ClearFoundModel();
    gApp.ResultViewMode = 1;
    gApp.Theme = 1;
    gApp.UiScale = 1.0f;
    gApp.ScanInfoLoadActive = 0;
    gApp.LocationScanActive = 0;
    gApp.ScanStopRequested = 0;
    gApp.Product = ProductDataRecovery;
}

void TstLeftTreeItem::cleanup()
{
    ClearFoundModel();
}

void TstLeftTreeItem::readsAndWritesAsAPlainItem_data()
{
    QTest::addColumn<QVector<Write>>("writes");
    const QFont roboto(QStringLiteral("Roboto"), 10);
    const QFont bold(QStringLiteral("Roboto"), 11, QFont::Bold);
    const QIcon folder(QStringLiteral(":/images/Resources/img_Folder.png"));
    const QIcon other(QPixmap(4, 4));
    const auto text = [](int column, const char *value) {
        return Write{column, Qt::DisplayRole, QString::fromLatin1(value)};
    };
    QTest::newRow("as the folder tree writes")
        << QVector<Write>{text(0, "Documents"), {0, Qt::CheckStateRole, int(Qt::Unchecked)}, text(1, "64"),
                          text(2, "5"), text(5, "0"), text(8, "2"), {0, Qt::FontRole, roboto},
                          {1, Qt::FontRole, roboto}, {0, Qt::ForegroundRole, QBrush(QColor(60, 60, 60))},
                          {0, Qt::DecorationRole, folder}};
    QTest::newRow("the same values again")
        << QVector<Write>{text(0, "A"), text(0, "A"), text(1, "7"), text(1, "7"),
                          {0, Qt::CheckStateRole, int(Qt::Checked)}, {0, Qt::CheckStateRole, int(Qt::Checked)},
                          {0, Qt::FontRole, roboto}, {0, Qt::FontRole, roboto}};
    QTest::newRow("texts that are no plain number")
        << QVector<Write>{text(1, "007"), text(2, "-1"), text(3, "4294967296"), text(4, "12a"), text(5, ""),
                          text(6, "4294967295"), text(7, "0"), text(9, "1 ")};
    // The caption keeps Latin-1 texts one byte a unit and others two.
    const auto caption = [](const QString &value) { return Write{0, Qt::DisplayRole, value}; };
    QTest::newRow("captions of one and of two bytes a unit")
        << QVector<Write>{caption(QStringLiteral("Gr\u00FC\u00DFe \u00FF")), caption(QStringLiteral("\u0100")),
                          caption(QStringLiteral("\u0424\u043E\u0442\u043E \U0001F4F7 (12)")),
                          caption(QStringLiteral("\u0424\u043E\u0442\u043E \U0001F4F7 (12)")),
                          caption(QStringLiteral("\u0424\u043E\u0442\u043E \U0001F4F7 (13)")), caption(QString()),
                          caption(QStringLiteral("plain")), caption(QStringLiteral("")),
                          caption(QStringLiteral("\u65E5\u672C")), caption(QStringLiteral("\u65E5\u672C"))};
    // Columns 3 to 8 keep numbers of 16 bits, 1, 2 and 9 of 32.
    QTest::newRow("numbers at the widths the columns keep")
        << QVector<Write>{text(1, "4294967295"), text(2, "65536"), text(9, "4294967295"), text(3, "65535"),
                          text(4, "65536"), text(5, "0"), text(6, "70000"), text(6, "2"), text(7, "65535"),
                          text(8, "4294967295"), text(8, "3"), text(3, "1")};
    QTest::newRow("a number, then a word, then a number")
        << QVector<Write>{text(7, "5"), text(7, "4"), text(7, "done"), text(7, "1"), text(7, "1")};
    QTest::newRow("values of other types and places")
        << QVector<Write>{{1, Qt::DisplayRole, 64}, {0, Qt::DisplayRole, 3.5}, text(10, "12"), text(13, "x"),
                          {0, Qt::EditRole, QStringLiteral("edited")}, {2, Qt::EditRole, QStringLiteral("9")},
                          {0, Qt::ToolTipRole, QStringLiteral("tip")},
                          {0, Qt::TextAlignmentRole, int(Qt::AlignLeft | Qt::AlignVCenter)},
                          {0, Qt::UserRole, 42}, {1, Qt::CheckStateRole, int(Qt::Checked)},
                          {0, Qt::CheckStateRole, int(Qt::PartiallyChecked)}, {0, Qt::CheckStateRole, QStringLiteral("x")},
                          {0, Qt::CheckStateRole, int(Qt::Unchecked)}};
    QTest::newRow("looks of other columns, changed looks")
        << QVector<Write>{{0, Qt::FontRole, roboto}, {0, Qt::FontRole, bold}, {3, Qt::FontRole, bold},
                          {6, Qt::FontRole, bold}, {2, Qt::ForegroundRole, QBrush(Qt::red)},
                          {0, Qt::ForegroundRole, QBrush(Qt::red)}, {0, Qt::ForegroundRole, QColor(Qt::blue)},
                          {0, Qt::DecorationRole, other}, {0, Qt::DecorationRole, folder},
                          {1, Qt::DecorationRole, folder}, {0, Qt::DecorationRole, QPixmap(2, 2)}};
}

// Each write goes to a compact item and to a plain one in trees of their
// own: both answer the same everywhere and the models announce the same
// changes.
void TstLeftTreeItem::readsAndWritesAsAPlainItem()
{
    QFETCH(QVector<Write>, writes);
    QTreeWidget compactTree, plainTree;
    compactTree.setColumnCount(14);
    plainTree.setColumnCount(14);
    auto *compact = new LeftTreeItem;
    auto *plain = new QTreeWidgetItem;
    for (QTreeWidgetItem *item : {static_cast<QTreeWidgetItem *>(compact), plain})
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    compactTree.addTopLevelItem(compact);
    plainTree.addTopLevelItem(plain);
    // Below a top-level item, so the index's row and parent are checked too.
    auto *compactChild = new LeftTreeItem;
    auto *plainChild = new QTreeWidgetItem;
    compact->addChild(compactChild);
    plain->addChild(plainChild);
    QSignalSpy compactChanges(compactTree.model(), &QAbstractItemModel::dataChanged);
    QSignalSpy plainChanges(plainTree.model(), &QAbstractItemModel::dataChanged);

    for (const Write &w : qAsConst(writes)) {
        for (QTreeWidgetItem *item : {static_cast<QTreeWidgetItem *>(compactChild), plainChild})
            item->setData(w.column, w.role, w.value);
        QCOMPARE(Answers(*compactChild), Answers(*plainChild));
        // Giving the tree's column reserve back loses nothing.
        compactChild->ReleaseColumnReserve();
        QCOMPARE(Answers(*compactChild), Answers(*plainChild));
        QCOMPARE(compactChanges.size(), plainChanges.size());
        if (!plainChanges.isEmpty()) {
            const QList<QVariant> a = compactChanges.takeLast(), b = plainChanges.takeLast();
            QCOMPARE(ChangeText(a), ChangeText(b));
            const QModelIndex cell = a.at(0).toModelIndex();
            QCOMPARE(cell.row(), 0);
            QCOMPARE(cell.parent(), compactTree.model()->index(0, 0));
        }
        compactChanges.clear();
        plainChanges.clear();
    }
    QCOMPARE(compactChild->text(0), plainChild->text(0));
    QCOMPARE(compactChild->checkState(0), plainChild->checkState(0));
    // Detached, an item takes writes without a model to tell.
    compact->removeChild(compactChild);
    compactChild->setText(1, QStringLiteral("99"));
    QCOMPARE(compactChild->text(1), QStringLiteral("99"));
    delete compactChild;
}

void TstLeftTreeItem::copiesAreDeepAndAlike()
{
    QTreeWidget tree;
    tree.setColumnCount(10);
    auto *root = new LeftTreeItem;
    root->setText(0, QStringLiteral("root"));
    root->setText(1, QStringLiteral("5"));
    root->setText(7, QStringLiteral("on path"));
    root->setCheckState(0, Qt::PartiallyChecked);
    root->setToolTip(0, QStringLiteral("tip"));
    root->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    tree.addTopLevelItem(root);
    for (int i = 0; i < 3; ++i) {
        auto *folder = new LeftTreeItem;
        folder->setText(0, i == 1 ? QStringLiteral("\u043F\u0430\u043F\u043A\u0430") : QStringLiteral("folder %1").arg(i));
        folder->setText(1, QString::number(100 + i));
        folder->setFont(0, QFont(QStringLiteral("Roboto"), 10));
        root->addChild(folder);
        auto *plain = new QTreeWidgetItem;
        plain->setText(0, QStringLiteral("plain %1").arg(i));
        folder->addChild(plain);
        auto *deeper = new LeftTreeItem;
        deeper->setText(1, QString::number(200 + i));
        deeper->setCheckState(0, Qt::Checked);
        folder->addChild(deeper);
    }
    QTreeWidgetItem *copy = root->clone();
    QTreeWidget copies;
    copies.setColumnCount(10);
    copies.addTopLevelItem(copy);

    QTreeWidgetItemIterator from(&tree), to(&copies);
    int items = 0;
    for (; *from && *to; ++from, ++to, ++items) {
        QVERIFY(*from != *to);
        QCOMPARE((*to)->type(), (*from)->type());
        QCOMPARE(Answers(**to), Answers(**from));
        QCOMPARE((*to)->childCount(), (*from)->childCount());
    }
    QVERIFY(!*from && !*to);
    QCOMPARE(items, 10);
    // The copy is its own: a change to it leaves the original as it was.
    copy->child(0)->setText(1, QStringLiteral("7"));
    QCOMPARE(root->child(0)->text(1), QStringLiteral("100"));

    // A copy that leaves out one folder leaves out its subtree, and only it.
    std::unique_ptr<QTreeWidgetItem> kept(
        root->CloneKeeping([](const QTreeWidgetItem &item) { return item.text(1) != QLatin1String("101"); }));
    QCOMPARE(kept->childCount(), 2);
    QCOMPARE(kept->child(0)->text(1), QStringLiteral("100"));
    QCOMPARE(kept->child(1)->text(1), QStringLiteral("102"));
    QCOMPARE(kept->child(1)->childCount(), 2);
    QCOMPARE(kept->child(1)->child(1)->text(1), QStringLiteral("202"));
}

// The folder tree and File Type tree a quick scan of a million entries
// fills, and one copy of the folder tree (as the deleted list keeps of
// it, the column lists the trees reserve given back): the heap they add
// beside the model, per entry. The model is built
// twice the same way, once without items, so what is left is theirs.
void TstLeftTreeItem::millionEntryFolderTreeStaysSmall()
{
    bool added = false;
    const auto modelOnly = [&] {
        FoundTreeFeed feed;
        const size_t before = HeapInUse();
        added = AddSyntheticEntryTree(feed, kEntries, kFilesPerFolder, {}, [&] { feed.TakeAll(); });
        const size_t held = HeapInUse() - before;
        ClearFoundModel();
        malloc_trim(0);
        return held;
    };
    const size_t model = modelOnly();
    QVERIFY(added);

    FoundTreeFeed feed;
    QTreeWidget folderTree, typeTree;
    folderTree.setColumnCount(10);
    const size_t before = HeapInUse();
    size_t withItems = 0;
    {
        FolderTreeItems items(feed, ResultTrees{&folderTree, &typeTree});
        QVERIFY(AddSyntheticEntryTree(feed, kEntries, kFilesPerFolder, {}, [&] { items.DrainRequests(); }));
        withItems = HeapInUse() - before;
    }
    int folderItems = 0;
    for (QTreeWidgetItemIterator it(&folderTree); *it; ++it)
        ++folderItems;
    QVERIFY(folderItems >= int(kEntries / (kFilesPerFolder + 1)));

    QTreeWidget copyTree;
    copyTree.setColumnCount(10);
    const size_t beforeCopy = HeapInUse();
    for (int i = 0; i < folderTree.topLevelItemCount(); ++i) {
        copyTree.addTopLevelItem(folderTree.topLevelItem(i)->clone());
        ReleaseColumnReserves(copyTree.topLevelItem(i));
    }
    const size_t copy = HeapInUse() - beforeCopy;

    const double treesPerEntry = (double(withItems) - double(model)) / double(kEntries);
    const double copyPerEntry = double(copy) / double(kEntries);
    qInfo("%d folder items: the trees add %.1f bytes per entry (%.0f per item), a copy of the folder tree %.1f "
          "(%.0f per item)",
          folderItems, treesPerEntry, treesPerEntry * kEntries / folderItems, copyPerEntry,
          copyPerEntry * kEntries / folderItems);
    QVERIFY2(treesPerEntry < 34.0, qPrintable(QStringLiteral("%1 bytes per entry").arg(treesPerEntry, 0, 'f', 1)));
    QVERIFY2(copyPerEntry < 27.0, qPrintable(QStringLiteral("%1 bytes per entry").arg(copyPerEntry, 0, 'f', 1)));
    copyTree.clear();
    folderTree.clear();
    typeTree.clear();
    ClearFoundModel();
}

QTEST_MAIN(TstLeftTreeItem)
#include "tst_left_tree_item.moc"
