// Moving around the result page over a synthetic model: the Classic and
// File List switches, the details view switch, clicks and Space on left
// folders, double clicks on right rows, the busy guards, the copies of the
// deleted and tag trees and the left trees' column width. After every step
// the page is in one of its states: one visible left tree, one checked list
// button, the details action checked.
#include "../kit/KitTestSupport.h"
#include "ResultModelFixture.h"

#include "disk/DriveRecords.h"
#include "model/FoundEntry.h"
#include "model/FoundModel.h"
#include "ui/kit/ExtendedSmallMessageDlg.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/ResultItems.h"
#include "ui/kit/ResultViews.h"
#include "ui/results/ScanResultPageWdgt.h"

#include <QAction>
#include <QTextEdit>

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

} // namespace

class TestLeftLists : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScanResultPageWdgt> m_page;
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
    // file row it selects the row and says the preview is not there yet.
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
        QCOMPARE(messages, QStringList{"Preview is not available yet."});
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

    // Leaving the deleted list while idle copies its tree (branches and
    // check states); during a scan the copy stays; the restore marks every
    // item of the deleted tree with list kind 3.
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
        QCOMPARE(m_page->m_pDeletedListBackupTree->topLevelItemCount(), 0);
        gApp.ScanRunning = 0;
        gApp.ResultViewMode = 3;
        m_page->OnNormalList();
        CheckState(1);
        QTreeWidget *copy = m_page->m_pDeletedListBackupTree;
        QCOMPARE(copy->topLevelItemCount(), 1);
        QTreeWidgetItem *copied = copy->topLevelItem(0)->child(0);
        QVERIFY(copied);
        QCOMPARE(copied->text(1), QString("10"));
        QCOMPARE(copied->checkState(0), Qt::Checked);
        QCOMPARE(copied->child(0)->text(0), QString("Sub"));

        deleted->clear();
        m_page->RestoreDeletedListTree();
        int items = 0;
        for (QTreeWidgetItemIterator it(deleted); *it; ++it, ++items)
            QCOMPARE((*it)->text(6), QString("3"));
        QCOMPARE(items, 3);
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
};

QTEST_MAIN(TestLeftLists)
#include "tst_left_lists.moc"
