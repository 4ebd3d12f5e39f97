// Moving around the result page over a synthetic model: the Classic and
// File List switches, the details view switch, clicks and Space on left
// folders, double clicks on right rows, the busy guards, the copies of the
// deleted and tag trees and the left trees' column width. After every step
// the page is in one of its states: one visible left tree, one checked list
// button, the details action checked. The id lookup of the left trees
// against a walk of the tree. Last, a FAT32 volume made by mkfs.vfat and
// mcopy, scanned by the real reader: a script of list and view switches,
// clicks, Space and double clicks, each followed by the page's state and the
// listed folder's names against fls -r -p.
#include "../kit/KitTestSupport.h"
#include "FatScanSupport.h"
#include "ResultModelFixture.h"
#include "TestPaths.h"

#include "disk/DriveRecords.h"
#include "model/FoundEntry.h"
#include "model/FoundModel.h"
#include "ui/kit/ExtendedSmallMessageDlg.h"
#include "ui/kit/FileMask.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/ResultItems.h"
#include "ui/kit/ResultViews.h"
#include "ui/kit/KitLabels.h"
#include "ui/preview/QPreviewWindow.h"
#include "ui/results/LeftItemLookup.h"
#include "ui/results/ResultPageState.h"
#include "ui/results/ScanResultPageWdgt.h"

#include <QAction>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

FoundEntry *AddEntry(quint32 id, quint32 parentId, quint8 attributes, const char16_t *name)
{
    FoundEntry record{};
    record.id = id;
    record.parentId = parentId;
    record.attributes = attributes;
    record.fsKind = FsFat;
    record.treeMark = kMarkUnchecked;
    FoundEntry *entry = NewFoundFileRecord(record, name);
    AppendToFoundList(entry);
    gApp.FoundIdIndex.insert(id, entry);
    gApp.FoundChildrenIndex.insert(parentId, entry);
    gApp.FoundParentIndex.insert(id, parentId);
    return entry;
}

QTreeWidgetItem *LeftItem(QTreeWidget *tree, QTreeWidgetItem *parent, quint32 id, const QString &caption,
                          const QString &kind = QString(), int level = 0)
{
    auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
    item->setText(0, caption);
    item->setText(1, QString::number(id));
    item->setText(5, QStringLiteral("0"));
    item->setText(6, kind);
    item->setText(7, QString::number(level));
    item->setText(8, QString::number(FsFat));
    item->setCheckState(0, Qt::Unchecked);
    return item;
}

// Every item of `tree` in tree order: its depth, the texts of columns 0 to
// 8, its check data, icon and expansion, the current item marked.
// An item that counts its deletion.
struct Counted : QTreeWidgetItem
{
    explicit Counted(int *gone) : m_gone(gone) {}
    ~Counted() override { ++*m_gone; }
    int *m_gone;
};

QStringList Shape(QTreeWidget *tree)
{
    QStringList shape;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        QString line;
        int depth = 0;
        for (QTreeWidgetItem *up = (*it)->parent(); up; up = up->parent())
            ++depth;
        line += QString::number(depth);
        for (int c = 0; c <= 8; ++c)
            line += QLatin1Char('|') + (*it)->text(c);
        line += QStringLiteral("|%1|%2|%3|%4")
                    .arg((*it)->data(0, Qt::CheckStateRole).toString())
                    .arg((*it)->icon(0).cacheKey())
                    .arg((*it)->isExpanded())
                    .arg(tree->currentItem() == *it);
        shape << line;
    }
    return shape;
}

QStringList Names(QTreeWidget *tree)
{
    QStringList names;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        names << tree->topLevelItem(i)->text(0);
    names.sort();
    return names;
}

// The text of every small message box that opens while `during` runs.
QStringList MessagesDuring(const std::function<void()> &during)
{
    QStringList texts;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&texts] {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<ExtendedSmallMessageDlg *>(top);
            if (box && box->isVisible()) {
                if (auto *edit = box->findChild<QTextEdit *>())
                    texts << edit->toPlainText().trimmed();
                box->close();
            }
        }
    });
    closer.start(10);
    during();
    QTest::qWait(150);
    return texts;
}

// The first item of a pre-order walk whose column 1 is `id` and, unless
// `kind` is negative, whose column 8 is `kind`.
QTreeWidgetItem *WalkFor(QTreeWidget *tree, quint32 id, int kind)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if ((*it)->text(1) == QString::number(id) && (kind < 0 || (*it)->text(8) == QString::number(kind)))
            return *it;
    }
    return nullptr;
}

// fls -r -p of a volume: folder path ("" for the root) -> the names of its
// live entries, sorted.
QHash<QString, QStringList> FlsChildren(const QString &image)
{
    QProcess fls;
    fls.start("fls", {"-r", "-p", image});
    fls.waitForFinished(-1);
    QHash<QString, QStringList> children;
    children.insert(QString(), {});
    for (const QString &line : QString::fromUtf8(fls.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
        const QString type = line.section(' ', 0, 0);
        const QString path = line.section('\t', 1);
        if (line.section('\t', 0, 0).contains('*') || type.startsWith('v') || type.startsWith('V')
            || path.contains("(Volume Label Entry)") || path.section('/', -1).startsWith('$'))
            continue;
        children[path.section('/', 0, -2)] << path.section('/', -1);
        if (type.startsWith('d'))
            children.insert(path, children.value(path));
    }
    for (QStringList &names : children)
        names.sort();
    return children;
}

} // namespace

class TestLeftLists : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScanResultPageWdgt> m_page;
    QTemporaryDir m_dir;
    QTreeWidgetItem *m_root = nullptr;
    QTreeWidgetItem *m_docs = nullptr;
    QTreeWidgetItem *m_sub = nullptr;

    // The page's state is one of its twelve (here: details view).
    void CheckState(quint32 mode)
    {
        ScanResultPageWdgt &p = *m_page;
        QCOMPARE(gApp.ResultViewMode, mode);
        const QList<QTreeWidget *> trees{p.m_pNormalListTree, p.m_pFileListTree, p.m_pDeletedListTree,
                                         p.m_pTagListTree};
        const QList<QAbstractButton *> buttons{p.m_pClassicListButton, p.m_pFileListButton, p.m_pDeletedListButton,
                                               p.m_pTagListButton};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(trees[i]->isVisibleTo(&p), quint32(i + 1) == mode);
            QCOMPARE(buttons[i]->isChecked(), quint32(i + 1) == mode);
        }
        QVERIFY(p.m_pDetailsViewAction->isChecked());
        QVERIFY(!p.m_pIconsViewAction->isChecked() && !p.m_pListViewAction->isChecked());
        QVERIFY(p.m_pRightTree->isVisibleTo(&p));
        QVERIFY(!p.m_pThumbList->isVisibleTo(&p));
    }

private slots:
    void initTestCase()
    {
        PrepareKitEnvironment();
        UseFatVolumeDrive();
    }

    void cleanupTestCase()
    {
        m_page.reset();
        ReleaseFatVolumeDrive();
        FinishKitEnvironment();
    }

    // A fresh page after a scan of: root (1) > Docs (10) > Sub (11), files
    // in each; a File Type tree with one category.
    void init()
    {
        ClearFoundModel();
        m_page = std::make_unique<ScanResultPageWdgt>();
        m_page->InitScanView();
        m_page->show();
        AddEntry(1, 0, kAttrFolder, u"root");
        AddEntry(20, 1, kAttrFile, u"a.txt");
        AddEntry(21, 1, kAttrFile, u"b.txt");
        AddEntry(10, 1, kAttrFolder, u"Docs");
        AddEntry(30, 10, kAttrFile, u"c.doc");
        AddEntry(11, 10, kAttrFolder, u"Sub");
        AddEntry(40, 11, kAttrFile, u"d.jpg");
        FoundEntry *category = AddEntry(900, 800, kAttrFolder, u"Photos");
        category->typeState = 1;
        m_root = LeftItem(m_page->m_pNormalListTree, nullptr, 1, "root");
        m_docs = LeftItem(nullptr, m_root, 10, "Docs");
        m_sub = LeftItem(nullptr, m_docs, 11, "Sub");
        LeftItem(m_page->m_pFileListTree, nullptr, 800, "Types", "2", 0);
        gApp.ResultViewMode = 1;
        gApp.DetailsViewActive = 1;
        m_page->m_pClassicListButton->setChecked(true);
        m_page->m_pNormalListTree->show();
        m_page->m_pFileListTree->hide();
        m_page->m_pDeletedListTree->hide();
        m_page->m_pTagListTree->hide();
        m_page->m_pThumbList->hide();
        m_page->m_pRightTree->show();
    }

    void cleanup()
    {
        gApp.RightPaneFillBusy = 0;
        gApp.CheckPropagationBusy = 0;
        gApp.ScanRunning = 0;
        m_page.reset();
        ClearFoundModel();
    }

    // File List and back: the first folder of each listed (the folder tree's
    // expanded); the current list's button again changes nothing.
    void listSwitches()
    {
        m_page->m_pFileListButton->click();
        CheckState(2);
        QCOMPARE(Names(m_page->m_pRightTree), QStringList{"Photos"});
        m_page->m_pFileListButton->click();
        CheckState(2);
        m_root->setExpanded(false);
        m_docs->setSelected(true);
        m_page->m_pClassicListButton->click();
        CheckState(1);
        QVERIFY(m_root->isExpanded());
        QCOMPARE(Names(m_page->m_pRightTree), (QStringList{"Docs", "a.txt", "b.txt"}));
    }

    // A click on a left folder lists it and selects it; Space on the
    // selected item does the same.
    void clickAndSpace()
    {
        emit m_page->m_pNormalListTree->itemClicked(m_docs, 0);
        CheckState(1);
        QCOMPARE(Names(m_page->m_pRightTree), (QStringList{"Sub", "c.doc"}));
        QVERIFY(m_docs->isSelected());
        QCOMPARE(gPageState.RightPaneFolderId, quint64(10));

        m_page->m_pNormalListTree->clearSelection();
        m_sub->setSelected(true);
        m_page->m_pNormalListTree->setCurrentItem(m_sub);
        QTest::keyClick(m_page->m_pNormalListTree, Qt::Key_Space);
        QCOMPARE(Names(m_page->m_pRightTree), QStringList{"d.jpg"});
        CheckState(1);
    }

    // While a listing runs a left click is undone (its box from column 5,
    // the listed folder selected again) and the list buttons are put back;
    // during a check propagation the click is undone as well.
    void busyGuards_data()
    {
        QTest::addColumn<bool>("listing");
        QTest::newRow("listing") << true;
        QTest::newRow("propagation") << false;
    }
    void busyGuards()
    {
        QFETCH(bool, listing);
        emit m_page->m_pNormalListTree->itemClicked(m_docs, 0);
        const QStringList shown = Names(m_page->m_pRightTree);
        (listing ? gApp.RightPaneFillBusy : gApp.CheckPropagationBusy) = 1;
        m_sub->setCheckState(0, Qt::Checked); // the click toggled it
        m_sub->setSelected(true);
        emit m_page->m_pNormalListTree->itemClicked(m_sub, 0);
        QCOMPARE(m_sub->checkState(0), Qt::Unchecked);
        QVERIFY(!m_sub->isSelected());
        if (listing)
            QVERIFY(m_docs->isSelected());
        QCOMPARE(Names(m_page->m_pRightTree), shown);
        m_page->m_pFileListButton->click();
        CheckState(1);
        emit m_page->m_pRightTree->itemDoubleClicked(m_page->m_pRightTree->topLevelItem(0), 0);
        QCOMPARE(Names(m_page->m_pRightTree), shown);
    }

    // A double click on a folder row reveals and lists that folder; on a
    // file row it selects the row and opens its preview (nothing to copy
    // from this model: "No Preview", no message).
    void doubleClicks()
    {
        m_page->FillDetailsForFolderTree(m_root);
        m_root->setExpanded(false);
        QTreeWidgetItem *docsRow = m_page->m_pRightTree->findItems("Docs", Qt::MatchExactly).value(0);
        QVERIFY(docsRow);
        emit m_page->m_pRightTree->itemDoubleClicked(docsRow, 0);
        QVERIFY(m_docs->isSelected());
        QVERIFY(m_root->isExpanded() && m_docs->isExpanded());
        QCOMPARE(m_page->m_pNormalListTree->currentItem(), m_docs);
        QCOMPARE(Names(m_page->m_pRightTree), (QStringList{"Sub", "c.doc"}));
        CheckState(1);

        QTreeWidgetItem *fileRow = m_page->m_pRightTree->findItems("c.doc", Qt::MatchExactly).value(0);
        QVERIFY(fileRow);
        const QStringList messages
            = MessagesDuring([&] { emit m_page->m_pRightTree->itemDoubleClicked(fileRow, 0); });
        QCOMPARE(messages, QStringList());
        QVERIFY(m_page->PreviewWindow()->isVisible());
        QCOMPARE(m_page->PreviewWindow()->m_pPreviewLabel->m_pHeadlineLabel->text(), QStringLiteral("No Preview"));
        m_page->PreviewWindow()->hide();
        QVERIFY(fileRow->isSelected());
        QVERIFY(m_docs->isSelected());
    }

    // The details action again keeps the pane while its folder is in the
    // current list, and rebuilds it when it is not.
    void detailsViewAgain()
    {
        emit m_page->m_pNormalListTree->itemClicked(m_docs, 0);
        new QTreeWidgetItem(m_page->m_pRightTree, {"marker"});
        m_page->m_pDetailsViewAction->trigger();
        QVERIFY(!m_page->m_pRightTree->findItems("marker", Qt::MatchExactly).isEmpty());
        CheckState(1);
        gPageState.RightPaneFolderId = 12345;
        m_page->m_pDetailsViewAction->trigger();
        QCOMPARE(Names(m_page->m_pRightTree), (QStringList{"Sub", "c.doc"}));
        CheckState(1);
    }

    // Leaving the deleted list while idle keeps its items (branches and
    // check states) and empties the hidden tree; during a scan nothing is
    // kept and the tree stays; the restore makes the list again from the
    // folder tree's items, each of list kind 3 with its kept check box.
    void deletedListCopies()
    {
        QTreeWidget *deleted = m_page->m_pDeletedListTree;
        QTreeWidgetItem *top = LeftItem(deleted, nullptr, 1, "root", "3");
        QTreeWidgetItem *child = LeftItem(nullptr, top, 10, "Docs", "3");
        child->setCheckState(0, Qt::Checked);
        LeftItem(nullptr, child, 11, "Sub", "");
        gApp.ResultViewMode = 3;
        m_page->m_pClassicListButton->setChecked(false);
        m_page->m_pDeletedListButton->setChecked(true);
        deleted->show();
        m_page->m_pNormalListTree->hide();

        gApp.ScanRunning = 1;
        m_page->OnNormalList();
        QVERIFY(m_page->m_KeptDeletedList.IsEmpty());
        QCOMPARE(deleted->topLevelItemCount(), 1);
        gApp.ScanRunning = 0;
        gApp.ResultViewMode = 3;
        m_page->OnNormalList();
        CheckState(1);
        QCOMPARE(m_page->m_KeptDeletedList.Items().size(), size_t(3));
        QCOMPARE(deleted->topLevelItemCount(), 0);

        m_page->RestoreDeletedListTree();
        QCOMPARE(deleted->topLevelItemCount(), 1);
        QTreeWidgetItem *copied = deleted->topLevelItem(0)->child(0);
        QVERIFY(copied);
        QCOMPARE(copied->text(1), QString("10"));
        QCOMPARE(copied->checkState(0), Qt::Checked);
        QCOMPARE(copied->child(0)->text(0), QString("Sub"));
        QCOMPARE(copied->child(0)->checkState(0), Qt::Unchecked);
        int items = 0;
        for (QTreeWidgetItemIterator it(deleted); *it; ++it, ++items)
            QCOMPARE((*it)->text(6), QString("3"));
        QCOMPARE(items, 3);
    }

    // The deleted list left empties over the next turns with the pane busy:
    // a list switch asked for meanwhile is refused (the list's button put
    // back) and works once the emptying ends; the deleted list asked for
    // meanwhile waits for the rest to go; either way the list comes back
    // with the same items and marks. A page reset midway ends the emptying
    // with nothing kept and the pane free.
    void leaveInterleavings_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("nothing") << "nothing";
        QTest::newRow("File List") << "file list";
        QTest::newRow("deleted list again") << "deleted list";
        QTest::newRow("kept list used") << "use";
        QTest::newRow("page reset") << "reset";
    }

    void leaveInterleavings()
    {
        QFETCH(QString, meanwhile);
        QTreeWidget *deleted = m_page->m_pDeletedListTree;
        QTreeWidgetItem *top = LeftItem(deleted, nullptr, 1, "root", "3");
        QTreeWidgetItem *docs = LeftItem(nullptr, top, 10, "Docs", "3");
        docs->setCheckState(0, Qt::Checked);
        docs->setText(5, QStringLiteral("1"));
        LeftItem(nullptr, docs, 11, "Sub", "3");
        const auto marks = [deleted] {
            QStringList lines;
            for (QTreeWidgetItemIterator it(deleted); *it; ++it) {
                int depth = 0;
                for (QTreeWidgetItem *up = (*it)->parent(); up; up = up->parent())
                    ++depth;
                lines << QStringLiteral("%1 %2 %3 %4 %5")
                             .arg(depth)
                             .arg((*it)->text(1), (*it)->text(8), (*it)->text(5))
                             .arg((*it)->checkState(0));
            }
            return lines;
        };
        const QStringList before = marks();
        gApp.ResultViewMode = 3;
        m_page->m_pClassicListButton->setChecked(false);
        m_page->m_pDeletedListButton->setChecked(true);
        deleted->show();
        m_page->m_pNormalListTree->hide();

        m_page->m_pClassicListButton->click();
        CheckState(1);
        QVERIFY(m_page->m_KeptDeletedList.IsEmptying());
        QVERIFY(gApp.RightPaneFillBusy.load());
        QCOMPARE(deleted->topLevelItemCount(), 1);
        if (meanwhile == "file list") {
            m_page->m_pFileListButton->click();
            CheckState(1);
        } else if (meanwhile == "deleted list") {
            m_page->m_pDeletedListButton->click();
            CheckState(3);
            QVERIFY(!m_page->m_KeptDeletedList.IsEmptying());
            QVERIFY(!gApp.RightPaneFillBusy.load());
            QVERIFY(!m_page->m_pFileMask->isVisible());
            QCOMPARE(marks(), before);
            return;
        } else if (meanwhile == "use") {
            QCOMPARE(m_page->m_KeptDeletedList.Items().size(), size_t(3));
            QVERIFY(!m_page->m_KeptDeletedList.IsEmptying());
            QVERIFY(!gApp.RightPaneFillBusy.load());
            QCOMPARE(deleted->topLevelItemCount(), 0);
        } else if (meanwhile == "reset") {
            m_page->ClearResultViews();
            QVERIFY(!m_page->m_KeptDeletedList.IsEmptying());
            QVERIFY(m_page->m_KeptDeletedList.IsEmpty());
            QVERIFY(!gApp.RightPaneFillBusy.load());
            QCOMPARE(deleted->topLevelItemCount(), 0);
            QTest::qWait(20);
            QVERIFY(m_page->m_KeptDeletedList.IsEmpty());
            return;
        }
        QTRY_VERIFY(!gApp.RightPaneFillBusy.load());
        QVERIFY(!m_page->m_KeptDeletedList.IsEmptying());
        QCOMPARE(deleted->topLevelItemCount(), 0);
        CheckState(1);
        if (meanwhile == "file list") {
            m_page->m_pFileListButton->click();
            CheckState(2);
        }
        m_page->m_pDeletedListButton->click();
        CheckState(3);
        QCOMPARE(marks(), before);
    }

    // The items of a list left go out of their tree at once and are
    // deleted while the events run, every one of them, subtrees included;
    // what is still pending when the bin goes is deleted with it.
    void leftItemsDeletedLater_data()
    {
        QTest::addColumn<int>("tops");
        QTest::addColumn<int>("children");
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("binGoesFirst");
        QTest::newRow("wide") << 3 << 4000 << 1 << false;
        QTest::newRow("deep") << 1 << 1 << 300 << false;
        QTest::newRow("bin goes before the events run") << 2 << 500 << 3 << true;
    }

    void leftItemsDeletedLater()
    {
        QFETCH(int, tops);
        QFETCH(int, children);
        QFETCH(int, depth);
        QFETCH(bool, binGoesFirst);
        int gone = 0;
        int made = 0;
        QTreeWidget tree;
        for (int t = 0; t < tops; ++t) {
            auto *top = new Counted(&gone);
            tree.addTopLevelItem(top);
            ++made;
            for (int c = 0; c < children; ++c) {
                QTreeWidgetItem *parent = top;
                for (int d = 0; d < depth; ++d, ++made) {
                    auto *item = new Counted(&gone);
                    parent->addChild(item);
                    parent = item;
                }
            }
        }
        auto bin = std::make_unique<DetachedItemBin>();
        bin->TakeAll(&tree);
        QCOMPARE(tree.topLevelItemCount(), 0);
        QCOMPARE(gone, 0);
        QVERIFY(!bin->IsEmpty());
        if (binGoesFirst)
            bin.reset();
        else
            QTRY_VERIFY_WITH_TIMEOUT(bin->IsEmpty(), 20000);
        QCOMPARE(gone, made);
    }

    // A shown list emptied a slice a turn keeps what a walk of the tree
    // would have kept, and every item is deleted, whatever the tree's shape
    // and the slice; a use before the last turn takes the rest at once; a
    // list cleared, a tree cleared or a bin gone midway ends the emptying
    // (once) with nothing left behind but what the tree still holds.
    void emptiedInSlices_data()
    {
        QTest::addColumn<int>("tops");
        QTest::addColumn<int>("children");
        QTest::addColumn<int>("depth");
        QTest::addColumn<int>("slice");
        QTest::addColumn<QString>("road");
        QTest::newRow("wide, one item a turn") << 3 << 40 << 1 << 1 << "turns";
        QTest::newRow("wide, all at once") << 3 << 40 << 1 << 100000 << "turns";
        QTest::newRow("deep, five a turn") << 1 << 1 << 120 << 5 << "turns";
        QTest::newRow("mixed, seven a turn") << 2 << 9 << 4 << 7 << "turns";
        QTest::newRow("used midway") << 2 << 9 << 4 << 7 << "use";
        QTest::newRow("list cleared midway") << 2 << 9 << 4 << 7 << "clear";
        QTest::newRow("tree cleared midway") << 2 << 9 << 4 << 7 << "tree cleared";
        QTest::newRow("bin gone midway") << 2 << 9 << 4 << 7 << "bin gone";
    }

    void emptiedInSlices()
    {
        QFETCH(int, tops);
        QFETCH(int, children);
        QFETCH(int, depth);
        QFETCH(int, slice);
        QFETCH(QString, road);
        int gone = 0;
        int made = 0;
        QTreeWidget shown;
        shown.setColumnCount(9);
        for (int t = 0; t < tops; ++t) {
            auto *top = new Counted(&gone);
            shown.addTopLevelItem(top);
            for (int c = 0; c < children; ++c) {
                QTreeWidgetItem *parent = top;
                // Every third child a chain, the others leaves beside it.
                for (int d = 0; d < (c % 3 == 1 ? depth : 1); ++d) {
                    auto *item = new Counted(&gone);
                    parent->addChild(item);
                    parent = item;
                }
            }
        }
        quint32 id = 70;
        for (QTreeWidgetItemIterator it(&shown); *it; ++it, ++made) {
            (*it)->setText(1, QString::number(id++));
            (*it)->setText(8, QString::number(made % 3));
            (*it)->setCheckState(0, Qt::CheckState(made % 3));
            (*it)->setText(5, QString::number(made % 4));
        }
        shown.topLevelItem(0)->setExpanded(true);
        KeptMemberList walked;
        walked.Keep(&shown);

        auto bin = std::make_unique<DetachedItemBin>();
        KeptMemberList kept;
        int ended = 0;
        kept.KeepEmptying(&shown, bin.get(), [&ended] { ++ended; }, slice);
        QVERIFY(kept.IsEmptying());
        QCOMPARE(gone, 0);
        QCOMPARE(shown.topLevelItemCount(), tops);
        // One turn takes one slice at most.
        QCoreApplication::processEvents();
        int left = 0;
        for (QTreeWidgetItemIterator it(&shown); *it; ++it)
            ++left;
        QVERIFY(left >= made - slice);
        if (slice < made)
            QVERIFY(kept.IsEmptying());
        const auto same = [](const KeptMemberList::Item &a, const KeptMemberList::Item &b) {
            return a.id == b.id && a.fsKind == b.fsKind && a.marks == b.marks && a.depth == b.depth;
        };
        if (road == "clear") {
            kept.Clear();
            QCOMPARE(ended, 1);
            QVERIFY(kept.IsEmpty());
            QCOMPARE(left, [&] { int n = 0; for (QTreeWidgetItemIterator it(&shown); *it; ++it) ++n; return n; }());
            QTRY_VERIFY(bin->IsEmpty());
            shown.clear();
            QCOMPARE(gone, made);
            return;
        }
        if (road == "tree cleared") {
            shown.clear();
            QTRY_COMPARE(ended, 1);
            QVERIFY(!kept.IsEmptying());
            QTRY_VERIFY(bin->IsEmpty());
            QCOMPARE(gone, made);
            return;
        }
        if (road == "bin gone") {
            bin.reset();
            QCOMPARE(ended, 1);
            QVERIFY(!kept.IsEmptying());
            shown.clear();
            QCOMPARE(gone, made);
            return;
        }
        if (road == "turns")
            QTRY_VERIFY_WITH_TIMEOUT(!kept.IsEmptying(), 20000);
        QVERIFY(std::equal(kept.Items().begin(), kept.Items().end(), walked.Items().begin(), walked.Items().end(),
                           same));
        QCOMPARE(ended, 1);
        QCOMPARE(shown.topLevelItemCount(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(gone, made, 20000);
        QVERIFY(bin->IsEmpty());
        QCOMPARE(ended, 1);
    }

    // A kept list made again in slices (the tree taking at most `slice`
    // items a step, stale items emptied first) comes out as the one made
    // at once: the same items in the same order with the same marks.
    void restoreInSlices_data()
    {
        QTest::addColumn<int>("slice");
        QTest::newRow("one item a step") << 1;
        QTest::newRow("three") << 3;
        QTest::newRow("seven") << 7;
        QTest::newRow("all at once") << 1000;
    }

    void restoreInSlices()
    {
        QFETCH(int, slice);
        QTreeWidget folders;
        folders.setColumnCount(9);
        const QIcon icon(QPixmap(4, 4));
        quint32 id = 100;
        for (int t = 0; t < 3; ++t) {
            QTreeWidgetItem *top = LeftItem(&folders, nullptr, id++, QStringLiteral("top%1").arg(t));
            top->setIcon(0, icon);
            for (int c = 0; c < (t == 1 ? 0 : 5); ++c) {
                QTreeWidgetItem *child = LeftItem(nullptr, top, id++, QStringLiteral("c%1").arg(c));
                for (int g = 0; g < (c % 2 ? 4 : 1); ++g)
                    LeftItem(nullptr, child, id++, QStringLiteral("g%1").arg(g));
            }
        }
        QTreeWidget shown;
        shown.setColumnCount(9);
        for (int t = 0; t < folders.topLevelItemCount(); ++t)
            shown.addTopLevelItem(folders.topLevelItem(t)->clone());
        int n = 0;
        for (QTreeWidgetItemIterator it(&shown); *it; ++it, ++n) {
            (*it)->setCheckState(0, Qt::CheckState(n % 3));
            (*it)->setText(5, QString::number(n % 4));
        }
        KeptMemberList kept;
        kept.Keep(&shown);

        QTreeWidget atOnce;
        atOnce.setColumnCount(9);
        const int made = kept.RestoreInto(&atOnce, &folders, 3);
        QCOMPARE(made, n);

        QTreeWidget sliced;
        sliced.setColumnCount(9);
        for (int t = 0; t < 2; ++t)
            sliced.addTopLevelItem(folders.topLevelItem(t)->clone());
        int items = 0;
        int steps = 0;
        int largestStep = 0;
        int previous = 0;
        const KeptMemberList::Turns turns{[&items] { ++items; }, [&] {
                                              ++steps;
                                              int now = 0;
                                              for (QTreeWidgetItemIterator it(&sliced); *it; ++it)
                                                  ++now;
                                              largestStep = std::max(largestStep, now - previous);
                                              previous = now;
                                          }};
        QCOMPARE(kept.RestoreInto(&sliced, &folders, 3, &turns, slice), made);
        QCOMPARE(Shape(&sliced), Shape(&atOnce));
        QCOMPARE(previous, made);
        QVERIFY(largestStep <= slice);
        if (slice < made)
            QVERIFY(steps > 1);
        QVERIFY(items >= made);
    }

    // Detached items put into a tree in slices land as they would at once,
    // after what the tree already holds, no step taking more than a slice.
    void putInSlices_data()
    {
        QTest::addColumn<int>("slice");
        QTest::newRow("one item a step") << 1;
        QTest::newRow("four") << 4;
        QTest::newRow("all at once") << 1000;
    }

    void putInSlices()
    {
        QFETCH(int, slice);
        const auto made = [](QTreeWidget &tree) {
            std::vector<QTreeWidgetItem *> tops;
            quint32 id = 500;
            for (int t = 0; t < 3; ++t) {
                QTreeWidgetItem *top = LeftItem(nullptr, nullptr, id++, QStringLiteral("t%1").arg(t));
                for (int c = 0; c < (t == 1 ? 0 : 6); ++c) {
                    QTreeWidgetItem *child = LeftItem(nullptr, top, id++, QStringLiteral("c%1").arg(c));
                    for (int g = 0; g < c; ++g)
                        LeftItem(nullptr, child, id++, QStringLiteral("g%1").arg(g));
                }
                tops.push_back(top);
            }
            LeftItem(&tree, nullptr, 1, QStringLiteral("already there"));
            return tops;
        };
        QTreeWidget atOnce;
        atOnce.setColumnCount(9);
        for (QTreeWidgetItem *top : made(atOnce))
            atOnce.addTopLevelItem(top);
        QTreeWidget sliced;
        sliced.setColumnCount(9);
        const std::vector<QTreeWidgetItem *> tops = made(sliced);
        int previous = 1;
        int largestStep = 0;
        int steps = 0;
        const KeptMemberList::Turns turns{[] {}, [&] {
                                              ++steps;
                                              int now = 0;
                                              for (QTreeWidgetItemIterator it(&sliced); *it; ++it)
                                                  ++now;
                                              largestStep = std::max(largestStep, now - previous);
                                              previous = now;
                                          }};
        KeptMemberList::PutInSlices(&sliced, tops, &turns, slice);
        QCOMPARE(Shape(&sliced), Shape(&atOnce));
        QVERIFY(largestStep <= slice);
        QCOMPARE(previous, int(Shape(&atOnce).size()));
        if (slice < previous)
            QVERIFY(steps > 1);
    }

    // Opening a branch widens the tree's first column to its contents.
    void columnFollowsBranches()
    {
        m_sub->setText(0, QString(80, QLatin1Char('W')));
        m_page->m_pNormalListTree->setColumnWidth(0, 20);
        m_root->setExpanded(true);
        m_docs->setExpanded(true);
        QVERIFY(m_page->m_pNormalListTree->columnWidth(0) > 200);
    }

    // The id lookup answers like a walk of the tree after every kind of
    // change, and check marks or record texts cost no rebuild.
    void leftItemLookup_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("rebuilds");
        for (const char *change : {"check", "record", "caption"})
            QTest::newRow(change) << change << false;
        for (const char *change : {"new id", "new kind", "add child", "delete", "move", "clear", "sort"})
            QTest::newRow(change) << change << true;
    }
    void leftItemLookup()
    {
        QFETCH(QString, change);
        QFETCH(bool, rebuilds);
        QTreeWidget *tree = m_page->m_pNormalListTree;
        QTreeWidgetItem *twin = LeftItem(nullptr, m_root, 11, "Sub elsewhere"); // an id twice, another kind
        twin->setText(8, "7");
        LeftItemLookup *lookup = LeftItemLookup::Of(tree);
        QCOMPARE(LeftItemLookup::Of(tree), lookup);
        QCOMPARE(lookup->Find(11, 7), twin);
        const int before = lookup->Rebuilds();
        if (change == "check")
            m_docs->setCheckState(0, Qt::Checked);
        else if (change == "record")
            m_docs->setText(5, "1");
        else if (change == "caption")
            m_docs->setText(0, "Docs (3)");
        else if (change == "new id")
            m_docs->setText(1, "77");
        else if (change == "new kind")
            m_sub->setText(8, "7");
        else if (change == "add child")
            LeftItem(nullptr, m_sub, 12, "Deeper");
        else if (change == "delete")
            delete m_docs; // Sub with it
        else if (change == "move")
            m_root->addChild(m_docs->takeChild(0));
        else if (change == "clear")
            tree->clear();
        else if (change == "sort")
            tree->sortItems(0, Qt::DescendingOrder);
        for (quint32 id : {1u, 10u, 11u, 12u, 77u}) {
            for (int kind : {-1, int(FsFat), 7})
                QVERIFY2(lookup->Find(id, kind) == WalkFor(tree, id, kind),
                         qPrintable(QStringLiteral("id %1 kind %2").arg(id).arg(kind)));
        }
        QCOMPARE(lookup->Rebuilds() > before, rebuilds);
    }

    // Volumes whose files all lie in the root: the folder tree holds the
    // volume, whose files are listed below it as fls lists them.
    void rootOnlyVolumes_data()
    {
        QTest::addColumn<QString>("image");
        QTest::addColumn<int>("fileSys");
        QTest::newRow("FAT32") << "fat32.img" << int(FileSysFat);
        QTest::newRow("FAT16") << "fat16.img" << int(FileSysFat);
        QTest::newRow("exFAT") << "exfat.img" << int(FileSysExFat);
    }
    void rootOnlyVolumes()
    {
        QFETCH(QString, image);
        QFETCH(int, fileSys);
        if (!HasFatTools())
            QSKIP("dosfstools, mtools or sleuthkit missing");
        QVERIFY(m_dir.isValid());
        const QString dir = m_dir.filePath("root-only");
        if (!QFileInfo::exists(dir + "/fat16.img")) {
            QProcess make;
            make.start("bash", {FixtureScript("make_root_only_volumes.sh"), dir});
            QVERIFY(make.waitForFinished(-1));
            QVERIFY2(make.exitCode() == 0, make.readAllStandardError().constData());
        }
        if (!QFileInfo::exists(dir + '/' + image))
            QSKIP("no exFAT volume here (exfat.skipped)");
        const QStringList fls = FlsChildren(dir + '/' + image).value(QString());
        QCOMPARE(fls.size(), 3);
        m_page.reset();
        m_page = std::make_unique<ScanResultPageWdgt>();
        m_page->resize(1200, 800);
        m_page->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
        ScanVolumeImage(*m_page, dir + '/' + image, quint8(fileSys));
        ScanResultPageWdgt &p = *m_page;
        p.m_pClassicListButton->click();
        QTreeWidget *left = p.m_pNormalListTree;
        QVERIFY(left->isVisibleTo(&p));
        QVERIFY2(QTest::qWaitFor([&] { return left->topLevelItemCount() > 0; }, 20000), "the folder tree is empty");
        QCOMPARE(left->topLevelItemCount(), 1);
        QTreeWidgetItem *root = left->topLevelItem(0);
        const QRect rect = left->visualItemRect(root);
        QTest::mouseClick(left->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center() + QPoint(rect.width() / 4, 0));
        QStringList names;
        QVERIFY(QTest::qWaitFor(
            [&] {
                names.clear();
                for (int i = 0; i < p.m_pRightTree->topLevelItemCount(); ++i)
                    names << p.m_pRightTree->topLevelItem(i)->text(0).trimmed();
                names.sort();
                return names == fls;
            },
            5000));
        QCOMPARE(names, fls);
    }

    // A FAT32 volume through the page: after each step of the script the
    // page is in one of its twelve states and the right pane (rows or
    // tiles) holds the live names fls -r -p gives for the listed folder.
    void fatVolumeScript()
    {
        if (!HasFatTools())
            QSKIP("dosfstools, mtools or sleuthkit missing");
        QVERIFY(m_dir.isValid());
        QProcess make;
        make.start("bash", {FixtureScript("make_fat_marks.sh"), m_dir.path()});
        QVERIFY(make.waitForFinished(-1) && make.exitCode() == 0);
        const QString image = m_dir.filePath("marks32.img");
        const QHash<QString, QStringList> fls = FlsChildren(image);
        QVERIFY(fls.value("Album/2019").size() == 32);
        m_page.reset();
        m_page = std::make_unique<ScanResultPageWdgt>();
        m_page->resize(1200, 800);
        m_page->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
        ScanFatImage(*m_page, image);
        ScanResultPageWdgt &p = *m_page;
        QVERIFY(QTest::qWaitFor([&] { return p.m_pNormalListTree->topLevelItemCount() > 0; }, 20000));
        const quint32 rootId = p.m_pNormalListTree->topLevelItem(0)->text(1).toUInt();
        // Paths of the live folders and files by id, from the model.
        QHash<QString, quint32> ids;
        QHash<quint32, QString> paths;
        for (FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
            // File Type groups and extensions are no folders of the volume.
            if (IsDeletedEntry(*e) || e->typeState == 1 || e->typeState == 2)
                continue;
            QStringList parts;
            const FoundEntry *up = e;
            for (int depth = 0; up && up->id != rootId && depth < 64; ++depth) {
                parts.prepend(QString::fromUtf16(up->name));
                up = gApp.FoundIdIndex.value(up->parentId);
            }
            ids.insert(parts.join('/'), e->id);
            paths.insert(e->id, parts.join('/'));
        }
        ids.insert(QString(), rootId);
        paths.insert(rootId, QString());

        // Step, then the listed folder's path ("-": the File Type list).
        const QList<QPair<QString, QString>> script = {
            {"open:Album", "Album"},
            {"space:Work/Old", "Work/Old"},
            {"open:Album", "Album"},
            {"row:Album/2019", "Album/2019"},
            {"row:Album/2019/y001.jpg", "Album/2019"},
            {"view:1", "Album/2019"},
            {"open:Work/New", "Work/New"},
            {"view:2", "Work/New"},
            {"open:Album", "Album"},
            {"tile:Album/2020", "Album/2020"},
            {"tile:Album/2020/p001.jpg", "Album/2020"},
            {"view:0", "Album/2020"},
            {"view:0", "Album/2020"},
            {"list:2", "-"},
            {"list:1", ""},
        };
        QTreeWidget *left = p.m_pNormalListTree;
        for (const auto &[step, listed] : script) {
            const QString verb = step.section(':', 0, 0);
            const QString arg = step.section(':', 1);
            QStringList said;
            if (verb == "open" || verb == "space") {
                QTreeWidgetItem *item = LookUpLeftItem(left, ids.value(arg));
                QVERIFY2(item, qPrintable(step));
                left->scrollToItem(item);
                if (verb == "open") {
                    const QRect rect = left->visualItemRect(item);
                    QTest::mouseClick(left->viewport(), Qt::LeftButton, Qt::NoModifier,
                                      rect.center() + QPoint(rect.width() / 4, 0));
                } else {
                    left->clearSelection();
                    item->setSelected(true);
                    left->setCurrentItem(item);
                    left->setFocus();
                    QTest::keyClick(left, Qt::Key_Space);
                }
            } else if (verb == "row") {
                QTreeWidgetItem *row = nullptr;
                for (int i = 0; i < p.m_pRightTree->topLevelItemCount() && !row; ++i) {
                    if (p.m_pRightTree->topLevelItem(i)->text(DetailsIdColumn).toUInt() == ids.value(arg))
                        row = p.m_pRightTree->topLevelItem(i);
                }
                QVERIFY2(row, qPrintable(step));
                p.m_pRightTree->scrollToItem(row);
                const QRect rect = p.m_pRightTree->visualItemRect(row);
                // A double click: a click, then the second press.
                const QPoint at(rect.left() + 60, rect.center().y());
                said = MessagesDuring([&] {
                    QTest::mouseClick(p.m_pRightTree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
                    QTest::mouseDClick(p.m_pRightTree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
                });
            } else if (verb == "tile") {
                ImageItem *tile = nullptr;
                for (int i = 0; i < p.m_pThumbList->count() && !tile; ++i) {
                    auto *item = dynamic_cast<ImageItem *>(p.m_pThumbList->item(i));
                    if (item && item->GetEntryId() == ids.value(arg))
                        tile = item;
                }
                QVERIFY2(tile, qPrintable(step));
                p.m_pThumbList->scrollToItem(tile);
                const QRect rect = p.m_pThumbList->visualItemRect(tile);
                said = MessagesDuring([&] {
                    QTest::mouseClick(p.m_pThumbList->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
                    QTest::mouseDClick(p.m_pThumbList->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
                });
            } else if (verb == "view") {
                QAction *actions[3] = {p.m_pDetailsViewAction, p.m_pIconsViewAction, p.m_pListViewAction};
                actions[arg.toInt()]->trigger();
            } else if (verb == "list") {
                (arg == "2" ? p.m_pFileListButton : p.m_pClassicListButton)->click();
            }
            // A file opens its preview window (the picture, or "No Preview"),
            // with no message on the way.
            QCOMPARE(said, QStringList{});
            QCOMPARE(p.PreviewWindow()->isVisible(), step.contains('.'));
            p.PreviewWindow()->hide();

            // One of the twelve states.
            const quint32 mode = gApp.ResultViewMode;
            const int view = gApp.DetailsViewActive ? 0 : gPageState.ThumbViewShown ? 1 : 2;
            const QList<QTreeWidget *> trees{p.m_pNormalListTree, p.m_pFileListTree, p.m_pDeletedListTree,
                                             p.m_pTagListTree};
            const QList<QAbstractButton *> buttons{p.m_pClassicListButton, p.m_pFileListButton,
                                                   p.m_pDeletedListButton, p.m_pTagListButton};
            const QList<QAction *> actions{p.m_pDetailsViewAction, p.m_pIconsViewAction, p.m_pListViewAction};
            QCOMPARE(mode, listed == "-" ? 2u : 1u);
            for (int i = 0; i < 4; ++i) {
                QCOMPARE(trees[i]->isVisibleTo(&p), quint32(i + 1) == mode);
                QCOMPARE(buttons[i]->isChecked(), quint32(i + 1) == mode);
            }
            for (int i = 0; i < 3; ++i)
                QCOMPARE(actions[i]->isChecked(), i == view);
            QCOMPARE(p.m_pRightTree->isVisibleTo(&p), view == 0);
            QCOMPARE(p.m_pThumbList->isVisibleTo(&p), view != 0);
            if (view != 0)
                QCOMPARE(p.m_pThumbList->viewMode(), view == 1 ? QListView::IconMode : QListView::ListMode);
            if (listed == "-")
                continue;

            // The listed folder and its live names.
            QCOMPARE(paths.value(quint32(gPageState.RightPaneFolderId), "?"), listed);
            QStringList names;
            if (view == 0) {
                for (int i = 0; i < p.m_pRightTree->topLevelItemCount(); ++i) {
                    QTreeWidgetItem *row = p.m_pRightTree->topLevelItem(i);
                    if (!row->text(DetailsTypeColumn).trimmed().startsWith("Deleted"))
                        names << row->text(0).trimmed();
                }
            } else {
                for (int i = 0; i < p.m_pThumbList->count(); ++i) {
                    auto *tile = dynamic_cast<ImageItem *>(p.m_pThumbList->item(i));
                    if (tile && !(tile->m_Deleted & 1))
                        names << tile->m_FullName;
                }
            }
            names.sort();
            QCOMPARE(names, fls.value(listed));
            // A list switch lists its first folder without selecting it.
            QTreeWidgetItem *current = LookUpLeftItem(left, gPageState.RightPaneFolderId);
            QVERIFY2(current && (current->isSelected() || verb == "list"), qPrintable(step));
        }
    }
};

QTEST_MAIN(TestLeftLists)
#include "tst_left_lists.moc"
