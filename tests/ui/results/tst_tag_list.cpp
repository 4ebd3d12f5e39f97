// Tags, the bookmark and the tag list on a page that scanned a real FAT32
// volume (mkfs.vfat and mtools): the menu's names from the user store,
// tagging a clicked file row (icon at once, last tag wins), the tag popup
// (first use, OK, Cancel, Escape), the tag list holding exactly the
// folders leading to the files of the chosen tags with the totals The
// Sleuth Kit reports for them, an empty choice, and the deleted list's
// check marks kept across a visit to the tag list.
#include "LeftListTestSupport.h"
#include "ListingOracle.h"
#include "ProgramOutput.h"
#include "TestPaths.h"

#include "core/StartupChoices.h"
#include "forensic/TaggingWdgt.h"
#include "platform/SettingsStore.h"
#include "ui/kit/FileMask.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/ResultItems.h"
#include "ui/kit/ResultViews.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

QSettings UserStore()
{
    const platform::SettingsLocation where = UserStoreLocation(gApp.Product);
    return QSettings(QSettings::IniFormat, QSettings::UserScope, where.organisation, where.application);
}

void ClickItem(QTreeWidget *tree, QTreeWidgetItem *item)
{
    tree->scrollToItem(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualItemRect(item).center());
}

QTreeWidgetItem *RowNamed(QTreeWidget *tree, const QString &name)
{
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        if (tree->topLevelItem(i)->text(DetailsNameColumn) == name)
            return tree->topLevelItem(i);
    }
    return nullptr;
}

QTreeWidgetItem *LeftItemAt(QTreeWidget *tree, const QString &path)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if (ItemPath(*it) == path)
            return *it;
    }
    return nullptr;
}

} // namespace

class TestTagList : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QTemporaryDir m_config;
    std::unique_ptr<ScanResultPageWdgt> m_page;
    // fls: path -> size of every regular file kept.
    QHash<QString, quint64> m_sizes;

    // Lists `folder` of the folder tree on the right with a click and tags
    // its row `name` with menu entry `tag`.
    void TagFile(const QString &folder, const QString &name, int tag)
    {
        m_page->m_pClassicListButton->click();
        QTreeWidget *left = m_page->m_pNormalListTree;
        QTreeWidgetItem *item = LeftItemAt(left, folder);
        QVERIFY2(item, qPrintable(folder));
        for (QTreeWidgetItem *up = item->parent(); up; up = up->parent())
            up->setExpanded(true);
        ClickItem(left, item);
        QTreeWidgetItem *row = nullptr;
        QTRY_VERIFY((row = RowNamed(m_page->m_pRightTree, name)) != nullptr);
        ClickItem(m_page->m_pRightTree, row);
        QVERIFY(row->isSelected());
        m_page->BuildTagMenu()->actions().at(tag == kBookmarkTag ? 8 : tag - 1)->trigger();
    }

    // Presses the tag-list button; the popup keeps the boxes of `tags`
    // checked (none: all unchecked) and is closed by `close`.
    enum class Close { Ok, Cancel, Escape };
    void PressTagList(const QList<int> &tags, Close close)
    {
        m_page->TagPopupRun = [&](TaggingWdgt &popup) {
            popup.show();
            const QList<QCheckBox *> boxes = popup.TagCheckBoxes();
            for (int i = 0; i < kTagCount; ++i) {
                if (boxes[i]->isChecked() != tags.contains(i + 1))
                    QTest::mouseClick(boxes[i], Qt::LeftButton, Qt::NoModifier, QPoint(4, boxes[i]->height() / 2));
                if (boxes[i]->isChecked() != tags.contains(i + 1))
                    return -1;
            }
            if (close == Close::Ok)
                QTest::mouseClick(popup.ApplyButton, Qt::LeftButton);
            else if (close == Close::Cancel)
                QTest::mouseClick(popup.CancelButton, Qt::LeftButton);
            else
                QTest::keyClick(&popup, Qt::Key_Escape);
            return popup.result();
        };
        m_page->m_pTagListButton->click();
        QTRY_VERIFY_WITH_TIMEOUT(!m_page->m_pFileMask->isVisible() && !m_page->m_TagFilterThread.isRunning(), 30000);
        QCoreApplication::processEvents();
    }

private slots:
    void initTestCase()
    {
        PrepareKitEnvironment();
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_config.path());
        if (QStandardPaths::findExecutable("mkfs.vfat", {"/usr/sbin", "/sbin"}).isEmpty()
            || QStandardPaths::findExecutable("mcopy").isEmpty() || QStandardPaths::findExecutable("fls").isEmpty())
            QSKIP("dosfstools, mtools and sleuthkit are needed");
        QProcess make;
        make.start("bash", {FixtureScript("make_fat.sh"), m_dir.path()});
        QVERIFY2(make.waitForFinished(-1) && make.exitCode() == 0, make.readAllStandardError().constData());
        const QString image = m_dir.filePath("save32.img");
        const Listing listing = FlsBodyListing(RunProgram("fls", {"-r", "-p", "-m", "/", image}), false);
        for (auto it = listing.cbegin(); it != listing.cend(); ++it) {
            const QStringList fields = it.value().split(QLatin1Char('\t'));
            if (fields.value(0) == QLatin1String("0") && fields.value(1) != QLatin1String("-"))
                m_sizes.insert(it.key(), fields.value(1).toULongLong());
        }
        QVERIFY2(m_sizes.contains(QStringLiteral("Docs/2019/big.bin")), qPrintable(QStringList(m_sizes.keys()).join(',')));

        // A renamed tag and an emptied one, before the page reads them.
        UserStore().setValue(QStringLiteral("Tag2Name"), QStringLiteral("Invoices"));
        UserStore().setValue(QStringLiteral("Tag5Name"), QString());
        m_page = QuickScannedPage(image);
        QVERIFY(m_page);
        QVERIFY(m_page->m_pNormalListTree->topLevelItemCount() > 0);
    }

    void cleanupTestCase()
    {
        DropScannedPage(m_page);
    }

    // The menu: the stored names, an empty one as its default, a separator
    // before the bookmark, each with its picture; built once.
    void menu()
    {
        QMenu *menu = m_page->BuildTagMenu();
        QCOMPARE(menu->title(), QStringLiteral("Tag/bookmark"));
        QCOMPARE(m_page->BuildTagMenu(), menu);
        QStringList texts;
        for (QAction *action : menu->actions()) {
            texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
            QCOMPARE(action->icon().isNull(), action->isSeparator());
        }
        QCOMPARE(texts, QStringList({"Category 1", "Invoices", "Category 3", "Category 4", "Category 5", "Category 6",
                                     "Category 7", "-", "Bookmark"}));
        QVERIFY(!m_page->m_pTagListButton->isEnabled());
    }

    // First use of the popup: absent marks show checked and are written
    // so; the names follow the store.
    void popupFirstUse()
    {
        QVERIFY(!UserStore().contains(QStringLiteral("Tag1Mark")));
        TaggingWdgt popup(m_page.get());
        popup.LoadTags();
        for (QCheckBox *box : popup.TagCheckBoxes())
            QVERIFY(box->isChecked());
        QCOMPARE(popup.Tag2TextLabel->text(), QStringLiteral("Invoices"));
        QCOMPARE(popup.Tag5TextLabel->text(), QStringLiteral("Category 5"));
        QCOMPARE(popup.BookMarkTextLabel->text(), QStringLiteral("Bookmark"));
        QCOMPARE(UserStore().value(QStringLiteral("BookMark")).toBool(), true);
        QCOMPARE(UserStore().value(QStringLiteral("Tag3Name")).toString(), QStringLiteral("Category 3"));
    }

    // A clicked file row takes the tag with its icon at once and enables
    // the tag-list button; a second tag replaces the first.
    void tagRow()
    {
        TagFile(QString(), QStringLiteral("one.txt"), 3);
        FoundEntry *one = EntryNamed(QStringLiteral("one.txt"));
        QCOMPARE(one->tagValue, quint8(3));
        QTreeWidgetItem *row = RowNamed(m_page->m_pRightTree, QStringLiteral("one.txt"));
        QVERIFY(!row->icon(DetailsTagColumn).isNull());
        QVERIFY(RowNamed(m_page->m_pRightTree, QStringLiteral("a_b.txt"))->icon(DetailsTagColumn).isNull());
        QVERIFY(m_page->m_pTagListButton->isEnabled());

        TagFile(QString(), QStringLiteral("one.txt"), kBookmarkTag);
        QCOMPARE(one->tagValue, quint8(kBookmarkTag));
        QCOMPARE(EntryNamed(QStringLiteral("a_b.txt"))->tagValue, quint8(0));
    }

    // OK with tags 2 and 8: the folders leading to the files tagged 2 or
    // bookmarked, all checked and counted as marked, their sizes from fls;
    // a file of tag 5 stays out.
    void build()
    {
        TagFile(QStringLiteral("Docs"), QStringLiteral("report.doc"), 2);
        TagFile(QStringLiteral("Docs/2019"), QStringLiteral("big.bin"), kBookmarkTag);
        TagFile(QStringLiteral("Fotos+Bilder"), QStringLiteral("a#b(c)_d,e.txt"), 5);
        const QStringList listed = {QStringLiteral("one.txt"), QStringLiteral("Docs/report.doc"),
                                    QStringLiteral("Docs/2019/big.bin")};
        PressTagList({2, 8}, Close::Ok);

        QCOMPARE(gApp.ResultViewMode, 4u);
        QVERIFY(m_page->m_pTagListButton->isChecked());
        QVERIFY(!m_page->m_pClassicListButton->isChecked());
        QVERIFY(m_page->m_pTagListTree->isVisible());
        QCOMPARE(m_page->m_ChosenTags, QList<quint32>({2, 8}));
        QCOMPARE(UserStore().value(QStringLiteral("Tag5Mark")).toBool(), false);
        QCOMPARE(UserStore().value(QStringLiteral("Tag2Mark")).toBool(), true);

        QSet<QString> expected;
        quint64 bytes = 0;
        for (const QString &file : listed) {
            expected.unite(FolderPathsTo(file));
            QVERIFY2(m_sizes.contains(file), qPrintable(file));
            bytes += m_sizes.value(file);
        }
        QCOMPARE(Paths(m_page->m_pTagListTree), expected);
        for (QTreeWidgetItemIterator it(m_page->m_pTagListTree); *it; ++it) {
            QCOMPARE((*it)->checkState(0), Qt::Checked);
            QCOMPARE((*it)->text(6), QStringLiteral("4"));
        }
        QCOMPARE(m_page->m_Found[3].FileCount, quint32(listed.size()));
        QCOMPARE(m_page->m_Found[3].TotalBytes, bytes);
        QCOMPARE(m_page->m_Selection[3].MarkedFiles, qint32(listed.size()));
        QCOMPARE(m_page->m_Selection[3].MarkedBytes, qint64(bytes));
        QVERIFY2(m_page->m_pStatusLineLabel->text().startsWith(QLatin1String("Marked ")),
                 qPrintable(m_page->m_pStatusLineLabel->text()));

        // Exactly the three files' records carry the list's flag.
        QStringList tagged;
        for (FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
            if (!(e->attributes & kAttrFolder) && e->tagged)
                tagged << QString::fromUtf16(e->name);
        }
        tagged.sort();
        QCOMPARE(tagged, QStringList({"big.bin", "one.txt", "report.doc"}));
        // The root's tagged file alone on the right.
        QStringList rows;
        for (int i = 0; i < m_page->m_pRightTree->topLevelItemCount(); ++i) {
            QTreeWidgetItem *row = m_page->m_pRightTree->topLevelItem(i);
            if (row->text(DetailsRowKindColumn).toInt() != 1 && !row->text(DetailsTypeColumn).contains("Folder"))
                rows << row->text(DetailsNameColumn);
        }
        QCOMPARE(rows, QStringList({"one.txt"}));
    }

    // OK with the pane holding more rows than one run of its emptying
    // (40,000 stand-in rows): the rows go a run at a time, a list switch
    // and a listing meanwhile are refused, and the list and the pane end as
    // from a pane of a few rows.
    void manyRowsInThePane()
    {
        MyRightTreeWidget *pane = m_page->m_pRightTree;
        const auto rows = [pane] { return SortedPaneRows(pane); };
        m_page->m_pClassicListButton->click();
        PressTagList({2, 8}, Close::Ok);
        QCOMPARE(gApp.ResultViewMode, 4u);
        const QStringList fewRows = rows();
        const QSet<QString> paths = Paths(m_page->m_pTagListTree);
        QVERIFY(!fewRows.isEmpty());

        m_page->m_pClassicListButton->click();
        bool refused = false;
        const auto connection = WhenStandInRowsGo(pane, this, 40000, [&] {
            const int left = pane->topLevelItemCount();
            m_page->m_pFileListButton->click();
            m_page->FillDetailsForFolderTree(m_page->m_pNormalListTree->topLevelItem(0));
            // The folder tree stays shown until the rows have gone.
            refused = left > 1 && pane->topLevelItemCount() == left && gApp.ResultViewMode == 1u
                      && m_page->m_pClassicListButton->isChecked() && !m_page->m_pFileListButton->isChecked();
        });
        PressTagList({2, 8}, Close::Ok);
        disconnect(connection);
        QVERIFY(refused);
        QCOMPARE(gApp.ResultViewMode, 4u);
        QVERIFY(m_page->m_pTagListButton->isChecked());
        QVERIFY(!m_page->m_pClassicListButton->isChecked());
        QVERIFY(!pane->rootIndex().isValid());
        QCOMPARE(Paths(m_page->m_pTagListTree), paths);
        QCOMPARE(rows(), fewRows);
    }

    // Cancel or Escape leaves the list and the buttons as they were; no
    // build starts.
    void closeWithoutOk_data()
    {
        QTest::addColumn<int>("startList");
        QTest::addColumn<int>("close");
        QTest::newRow("tag list, Cancel") << 4 << int(Close::Cancel);
        QTest::newRow("tag list, Escape") << 4 << int(Close::Escape);
        QTest::newRow("folder tree, Cancel") << 1 << int(Close::Cancel);
    }

    void closeWithoutOk()
    {
        QFETCH(int, startList);
        QFETCH(int, close);
        if (startList == 1)
            m_page->m_pClassicListButton->click();
        QCOMPARE(gApp.ResultViewMode, quint32(startList));
        const QSet<QString> before = Paths(m_page->m_pTagListTree);
        QSignalSpy started(&m_page->m_TagFilterThread, &QThread::started);
        PressTagList({1}, Close(close));
        QCOMPARE(started.count(), 0);
        QCOMPARE(gApp.ResultViewMode, quint32(startList));
        QCOMPARE(m_page->m_pTagListButton->isChecked(), startList == 4);
        QCOMPARE(m_page->m_pClassicListButton->isChecked(), startList == 1);
        QCOMPARE(Paths(m_page->m_pTagListTree), before);
        QCOMPARE(m_page->m_ChosenTags, QList<quint32>({2, 8}));
    }

    // The deleted list's check marks survive a visit to the tag list and
    // the folder tree; the tag list is rebuilt by every OK.
    void deletedListKeepsMarks()
    {
        m_page->m_pDeletedListButton->click();
        QTRY_VERIFY_WITH_TIMEOUT(!m_page->m_pFileMask->isVisible() && !m_page->m_DeletedFilterThread.isRunning(),
                                 30000);
        QTreeWidgetItem *root = m_page->m_pDeletedListTree->topLevelItem(0);
        QVERIFY(root);
        root->setCheckState(0, Qt::Unchecked);
        root->setText(5, QStringLiteral("0"));

        QSignalSpy tagBuilds(&m_page->m_TagFilterThread, &QThread::started);
        PressTagList({1, 2, 3, 4, 5, 6, 7, 8}, Close::Ok);
        QCOMPARE(tagBuilds.count(), 1);
        QVERIFY(Paths(m_page->m_pTagListTree).contains(QStringLiteral("Fotos+Bilder")));
        QCOMPARE(m_page->m_Found[3].FileCount, 4u);

        m_page->m_pClassicListButton->click();
        QSignalSpy deletedBuilds(&m_page->m_DeletedFilterThread, &QThread::started);
        m_page->m_pDeletedListButton->click();
        QTRY_VERIFY(!m_page->m_pFileMask->isVisible());
        QCOMPARE(deletedBuilds.count(), 0);
        QCOMPARE(m_page->m_pDeletedListTree->topLevelItem(0)->checkState(0), Qt::Unchecked);
    }

    // No tag chosen: an empty list that says so.
    void noChosenTag()
    {
        PressTagList({}, Close::Ok);
        QCOMPARE(gApp.ResultViewMode, 4u);
        QCOMPARE(m_page->m_pTagListTree->topLevelItemCount(), 0);
        QVERIFY(m_page->m_pTagEmptyPanel->isVisible());
        QVERIFY(m_page->m_pNoTaggedItemsLabel->isVisible());
        QCOMPARE(m_page->m_pNoTaggedItemsLabel->text(), QStringLiteral("No tagged items found..."));
        // The members of the last build left it: nothing is marked.
        for (FoundEntry *e = gApp.FoundListHead; e; e = e->next)
            QCOMPARE(e->tagged, quint8(0));
        QCOMPARE(m_page->m_Selection[3].MarkedFiles, 0);
        QCOMPARE(m_page->m_Selection[3].MarkedBytes, 0);
        QVERIFY(!m_page->m_pStatusLineLabel->text().startsWith(QLatin1String("Marked ")));
    }

    // In the icons view a clicked tile's entry takes the tag; the tile
    // stays as it was.
    void tagTile()
    {
        m_page->m_pClassicListButton->click();
        m_page->OnThumbViewClicked();
        QTreeWidget *left = m_page->m_pNormalListTree;
        ClickItem(left, left->topLevelItem(0));
        QListWidgetItem *tile = nullptr;
        QTRY_VERIFY([&] {
            for (int i = 0; i < m_page->m_pThumbList->count(); ++i) {
                auto *image = dynamic_cast<ImageItem *>(m_page->m_pThumbList->item(i));
                if (image && image->m_FullName == QLatin1String("a_b.txt"))
                    tile = image;
            }
            return tile != nullptr;
        }());
        const qint64 picture = tile->icon().cacheKey();
        m_page->m_pThumbList->scrollToItem(tile);
        QTest::mouseClick(m_page->m_pThumbList->viewport(), Qt::LeftButton, Qt::NoModifier,
                          m_page->m_pThumbList->visualItemRect(tile).center());
        QVERIFY(tile->isSelected());
        m_page->BuildTagMenu()->actions().at(5)->trigger();
        QCOMPARE(EntryNamed(QStringLiteral("a_b.txt"))->tagValue, quint8(6));
        QCOMPARE(tile->icon().cacheKey(), picture);
        QCOMPARE(EntryNamed(QStringLiteral("one.txt"))->tagValue, quint8(kBookmarkTag));
    }
};

QTEST_MAIN(TestTagList)
#include "tst_tag_list.moc"
