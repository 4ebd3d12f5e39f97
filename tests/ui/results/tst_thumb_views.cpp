// The thumbnail and column views over a synthetic model: the entry icons
// (pictures, desktop icons cached per extension, refused names), the item
// values and sizes by view and scale, the File Type level, the check marks,
// "Stop showing items", the view switches, and clicks and double clicks on
// tiles.
#include "../kit/KitTestSupport.h"
#include "ResultModelFixture.h"

#include "disk/DriveRecords.h"
#include "model/FoundEntry.h"
#include "model/FoundModel.h"
#include "ui/kit/ExtendedSmallMessageDlg.h"
#include "ui/kit/KitLabels.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/ResultItems.h"
#include "ui/kit/ResultViews.h"
#include "ui/preview/QPreviewWindow.h"
#include "ui/results/ScanResultPageWdgt.h"

#include <QAction>
#include <QDir>
#include <QTemporaryDir>
#include <QProgressBar>
#include <QScrollBar>
#include <QTextEdit>

#include <memory>

namespace {

QImage Image(const QIcon &icon)
{
    return icon.pixmap(QSize(16, 16)).toImage().convertToFormat(QImage::Format_ARGB32);
}

QImage PictureImage(const QString &path)
{
    QIcon icon;
    icon.addFile(path);
    return Image(icon);
}

ImageItem *Tile(QListWidget *list, const QString &name)
{
    for (int i = 0; i < list->count(); ++i) {
        auto *tile = dynamic_cast<ImageItem *>(list->item(i));
        if (tile && tile->m_FullName == name)
            return tile;
    }
    return nullptr;
}

QStringList TempListing()
{
    QStringList names = QDir(QDir::tempPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    names.sort();
    return names;
}

} // namespace

class TestThumbViews : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScanResultPageWdgt> m_page;
    QTreeWidgetItem *m_root = nullptr;
    QTreeWidgetItem *m_docs = nullptr;
    QStringList m_tempBefore;
    QTemporaryDir m_temp;
    QByteArray m_oldTemp;

private slots:
    void initTestCase()
    {
        PrepareKitEnvironment();
        UseFatVolumeDrive();
        // A folder of its own stands for the temporary folder, so that
        // other programs' files do not change its listing.
        QVERIFY(m_temp.isValid());
        m_oldTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(m_temp.path()));
        m_tempBefore = TempListing();
    }

    void cleanupTestCase()
    {
        m_page.reset();
        ReleaseFatVolumeDrive();
        // No probe file was left anywhere.
        QCOMPARE(TempListing(), m_tempBefore);
        qputenv("TMPDIR", m_oldTemp);
        FinishKitEnvironment();
    }

    // root (1): archive.tar.gz, copy.tar.gz, README, a.b (folder), Docs (10)
    // with c.doc.
    void init()
    {
        ClearFoundModel();
        gPageState.ExtensionIconCache.clear();
        gApp.UiScale = 1.0;
        m_page = std::make_unique<ScanResultPageWdgt>();
        m_page->InitScanView();
        m_page->resize(1200, 800);
        m_page->show();
        AddModelEntry(1, 0, kAttrFolder, "root");
        AddModelEntry(20, 1, kAttrFile, "archive.tar.gz");
        AddModelEntry(21, 1, kAttrFile, "copy.tar.gz")->treeMark = kMarkPartly;
        AddModelEntry(22, 1, kAttrFile, "README")->treeMark = kMarkChecked;
        AddModelEntry(23, 1, kAttrFolder, "a.b");
        AddModelEntry(10, 1, kAttrFolder, "Docs");
        AddModelEntry(30, 10, kAttrFile, "c.doc");
        m_root = AddLeftItem(m_page->m_pNormalListTree, nullptr, 1, 0, "root");
        AddLeftItem(nullptr, m_root, 23, 1, "a.b");
        m_docs = AddLeftItem(nullptr, m_root, 10, 1, "Docs");
        m_page->m_pNormalListTree->expandAll();
        gApp.ResultViewMode = 1;
        gApp.DetailsViewActive = 1;
        gPageState.ThumbViewShown = 0;
        gPageState.ColumnViewShown = 0;
        m_page->m_pClassicListButton->setChecked(true);
        m_page->m_pNormalListTree->show();
        m_page->m_pFileListTree->hide();
        m_page->m_pThumbList->hide();
        m_page->m_pRightTree->show();
    }

    void cleanup()
    {
        gApp.RightPaneFillBusy = 0;
        gPageState.ItemFillStopRequested = 0;
        gApp.UiScale = 1.0;
        m_page.reset();
        ClearFoundModel();
    }

    void icons_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("deleted");
        QTest::addColumn<bool>("thumb");
        QTest::addColumn<QString>("picture"); // empty: null icon
        const QString r = QStringLiteral(":/images/Resources/");
        QTest::newRow("folder with a dot") << "a.b" << 0x10 << 0 << false << r + "img_Folder.png";
        QTest::newRow("folder, thumbnails") << "a.b" << 0x10 << 0 << true << r + "img_ThumbFolder.png";
        QTest::newRow("deleted folder") << "old" << 0x10 << 1 << false << r + "img_FolderDeleted.png";
        QTest::newRow("file without a dot") << "README" << 0x20 << 0 << false << r + "img_File.png";
        QTest::newRow("same, thumbnails") << "README" << 0x20 << 0 << true << r + "img_ThumbFile.png";
        QTest::newRow("deleted with a dot") << "x.jpg" << 0x20 << 1 << false << r + "img_FileInfoDeleted.png";
        QTest::newRow("deleted, thumbnails") << "x" << 0x20 << 1 << true << r + "img_ThumbFileInfoDeleted.png";
        QTest::newRow("audio track") << "Track01" << 0x40 << 0 << false << ":/images/CDDVD/audiotrack.png";
        QTest::newRow("backslash") << "a.\\..\\x" << 0x20 << 0 << false << QString();
        QTest::newRow("slash") << "a./etc/x" << 0x20 << 0 << false << QString();
        QTest::newRow("colon") << "a.b:c" << 0x20 << 0 << false << QString();
        QTest::newRow("control") << QString("a.b") + QChar(1) << 0x20 << 0 << false << QString();
    }

    void icons()
    {
        QFETCH(QString, name);
        QFETCH(int, flags);
        QFETCH(int, deleted);
        QFETCH(bool, thumb);
        QFETCH(QString, picture);
        gPageState.ThumbViewShown = thumb ? 1 : 0;
        const QIcon icon = ScanResultPageWdgt::GetItemIcon(name, quint8(flags), quint8(deleted));
        gPageState.ThumbViewShown = 0;
        if (picture.isEmpty()) {
            QVERIFY(icon.isNull());
            QVERIFY(gPageState.ExtensionIconCache.isEmpty());
            return;
        }
        QVERIFY(!icon.isNull());
        QCOMPARE(Image(icon), PictureImage(picture));
        QVERIFY(gPageState.ExtensionIconCache.isEmpty());
    }

    // The desktop icon of "archive.tar.gz" is asked for under "1.tar.gz",
    // once: the second name and a second listing take the cached one.
    void systemIconCached()
    {
        const QIcon first = ScanResultPageWdgt::GetItemIcon("archive.tar.gz", kAttrFile, 0);
        QCOMPARE(gPageState.ExtensionIconCache.keys(), QStringList{"1.tar.gz"});
        QVERIFY2(!first.isNull(), "the icon theme gives an archive icon");
        QVERIFY(ScanResultPageWdgt::HasCachedIcon("1.tar.gz"));
        gPageState.ExtensionIconCache["1.tar.gz"] = PictureIconMarker();
        const QIcon second = ScanResultPageWdgt::GetItemIcon("copy.tar.gz", kAttrFile, 0);
        QCOMPARE(second.cacheKey(), PictureIconMarker().cacheKey());
        QVERIFY(!ScanResultPageWdgt::HasCachedIcon("1.none"));
    }

    // Item values and sizes by view and scale.
    void sizes_data()
    {
        QTest::addColumn<int>("view");
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("icon");
        QTest::addColumn<QSize>("item");
        QTest::newRow("thumbnails 1.0") << 1 << 1.0 << 62 << QSize(100, 90);
        QTest::newRow("thumbnails 1.25") << 1 << 1.25 << 77 << QSize(125, 112);
        QTest::newRow("column 1.25") << 2 << 1.25 << 20 << QSize(375, 27);
    }

    void sizes()
    {
        QFETCH(int, view);
        QFETCH(double, scale);
        QFETCH(int, icon);
        QFETCH(QSize, item);
        gApp.UiScale = scale;
        (view == 1 ? m_page->m_pIconsViewAction : m_page->m_pListViewAction)->trigger();
        QListWidget *list = m_page->m_pThumbList;
        QVERIFY(list->isVisibleTo(m_page.get()));
        QVERIFY(!m_page->m_pRightTree->isVisibleTo(m_page.get()));
        QCOMPARE(list->viewMode(), view == 1 ? QListView::IconMode : QListView::ListMode);
        QCOMPARE(list->iconSize(), QSize(icon, icon));
        QCOMPARE(list->count(), 5);
        ImageItem *archive = Tile(list, "archive.tar.gz");
        QVERIFY(archive);
        QCOMPARE(archive->sizeHint(), item);
        QCOMPARE(archive->m_SecondText, QString("GZ"));
        QCOMPARE(archive->GetParentId(), 1u);
        QCOMPARE(archive->GetEntryId(), 20u);
        QCOMPARE(archive->IsThumbnailLoaded(), quint8(0));
        QCOMPARE(archive->background().color(), QColor(87, 87, 100));
        QCOMPARE(Tile(list, "a.b")->m_SecondText, QString());
        QCOMPARE(Tile(list, "a.b")->IsThumbnailLoaded(), quint8(1));
        // Marks from the folder tree's byte: 2 partly, 1 checked, 3 unchecked.
        QCOMPARE(Tile(list, "copy.tar.gz")->checkState(), Qt::PartiallyChecked);
        QCOMPARE(Tile(list, "copy.tar.gz")->LastCheckState, 2);
        QCOMPARE(Tile(list, "README")->checkState(), Qt::Checked);
        QCOMPARE(Tile(list, "README")->LastCheckState, 1);
        QCOMPARE(archive->checkState(), Qt::Unchecked);
        QCOMPARE(archive->LastCheckState, 0);
        // Every README-like file without a system icon shares one picture.
        QVERIFY(!Tile(list, "README")->icon().isNull());
        QCOMPARE(gApp.RightPaneFillBusy.load(), quint8(0));
        QVERIFY(!m_page->m_pItemLoadProgress->isVisibleTo(m_page.get()));
        // Back to the details view.
        m_page->m_pDetailsViewAction->trigger();
        QVERIFY(!list->isVisibleTo(m_page.get()));
        QVERIFY(m_page->m_pRightTree->isVisibleTo(m_page.get()));
        QCOMPARE(m_page->m_pRightTree->topLevelItemCount(), 5);
    }

    // Long names that differ only near their end (a deep scan's photos of
    // one camera) stay apart on their tiles: a name is cut once, to the room
    // its tile really gives it, and keeps the end that tells them apart.
    void alikeNamesStayApart_data()
    {
        QTest::addColumn<double>("scale");
        QTest::newRow("1.0") << 1.0;
        QTest::newRow("1.5") << 1.5;
    }
    void alikeNamesStayApart()
    {
        QFETCH(double, scale);
        gApp.UiScale = scale;
        const QStringList names = {QStringLiteral("Canon Camera Picture 000140.jpg"),
                                   QStringLiteral("Canon Camera Picture 000141.jpg")};
        AddModelEntry(40, 10, kAttrFile, names[0]);
        AddModelEntry(41, 10, kAttrFile, names[1]);
        m_page->m_pIconsViewAction->trigger();
        m_page->ShowRightThumbAndListWidgetItem(m_docs);
        QListWidget *list = m_page->m_pThumbList;
        QTRY_COMPARE(gApp.RightPaneFillBusy.load(), quint8(0));
        QImage tiles[2];
        for (int i = 0; i < 2; ++i) {
            ImageItem *tile = Tile(list, names[i]);
            QVERIFY(tile);
            list->scrollToItem(tile);
            const QRect place = list->visualItemRect(tile);
            tiles[i] = list->viewport()->grab(place).toImage();
        }
        // Drawn alike, the two could not be told apart.
        QVERIFY(tiles[0] != tiles[1]);
    }

    // Level 2 of the File Type list shows the entries of group 3 filed
    // under it, whatever their file system.
    void fileTypeLevel()
    {
        for (quint32 i = 0; i < 3; ++i) {
            FoundEntry *e = AddModelEntry(500 + i, 1, kAttrFile, QString("p%1.jpg").arg(i), 0, quint8(FsFat + i));
            e->typeParentId = i == 2 ? 0 : 950;
            e->typeState = 3;
            gApp.TypeFiledFiles.append(950, e);
        }
        FoundEntry *other = AddModelEntry(510, 950, kAttrFile, "q.jpg");
        other->typeParentId = 950;
        other->typeState = 2;
        QTreeWidgetItem *level = AddLeftItem(m_page->m_pFileListTree, nullptr, 950, 900, "JPG");
        level->setText(6, "2");
        level->setText(7, "2");
        gApp.ResultViewMode = 2;
        gPageState.ThumbViewShown = 1;
        gApp.DetailsViewActive = 0;
        m_page->ShowRightThumbAndListWidgetItem(level);
        QStringList names;
        for (int i = 0; i < m_page->m_pThumbList->count(); ++i)
            names << static_cast<ImageItem *>(m_page->m_pThumbList->item(i))->m_FullName;
        names.sort();
        QCOMPARE(names, (QStringList{"p0.jpg", "p1.jpg"}));
        QCOMPARE(Tile(m_page->m_pThumbList, "p0.jpg")->GetParentId(), 950u);
    }

    // "Stop showing items" during a long listing keeps the items made; the
    // next listing lists everything.
    void stopKeepsItems()
    {
        const int total = 100000;
        for (int i = 0; i < total; ++i)
            AddModelEntry(100000 + quint32(i), 10, kAttrFile, QStringLiteral("f%1").arg(i));
        gPageState.ThumbViewShown = 0;
        gPageState.ColumnViewShown = 1;
        gApp.DetailsViewActive = 0;
        QTimer::singleShot(0, m_page.get(), [this] { m_page->OnItemStop(); });
        m_page->ShowRightThumbAndListWidgetItem(m_docs);
        const int kept = m_page->m_pThumbList->count();
        QVERIFY2(kept > 0 && kept < total, qPrintable(QString::number(kept)));
        QCOMPARE(gApp.RightPaneFillBusy.load(), quint8(0));
        m_page->ShowRightThumbAndListWidgetItem(m_docs);
        QCOMPARE(m_page->m_pThumbList->count(), total + 1);
    }

    // A long listing on screen yields to the event loop as it goes; when it
    // is done, every tile sits where a whole layout of the list puts it and
    // the list lays out in one pass again.
    void longListingLaidOut_data()
    {
        QTest::addColumn<int>("view");
        QTest::newRow("thumbnails") << 1;
        QTest::newRow("column") << 2;
    }

    void longListingLaidOut()
    {
        QFETCH(int, view);
        const int total = 5000;
        for (int i = 0; i < total; ++i)
            AddModelEntry(200000 + quint32(i), 10, kAttrFile, QStringLiteral("g%1.txt").arg(i));
        gPageState.ThumbViewShown = view == 1 ? 1 : 0;
        gPageState.ColumnViewShown = view == 2 ? 1 : 0;
        gApp.DetailsViewActive = 0;
        QListWidget *list = m_page->m_pThumbList;
        list->setViewMode(view == 1 ? QListView::IconMode : QListView::ListMode);
        list->show();
        QVERIFY(list->isVisible());
        int yields = 0;
        QTimer counter;
        connect(&counter, &QTimer::timeout, [&yields] { ++yields; });
        counter.start(0);
        m_page->ShowRightThumbAndListWidgetItem(m_docs);
        counter.stop();
        QVERIFY(yields > 1);
        QCOMPARE(list->count(), total + 1);
        QCOMPARE(list->layoutMode(), QListView::SinglePass);
        QVector<QRect> shown;
        for (int i = 0; i < list->count(); ++i)
            shown << list->visualRect(list->model()->index(i, 0));
        const int scrollRange = list->verticalScrollBar()->maximum() + list->horizontalScrollBar()->maximum();
        QVERIFY(scrollRange > 0);
        list->doItemsLayout();
        for (int i = 0; i < list->count(); ++i) {
            QVERIFY2(shown[i].isValid(), qPrintable(QString::number(i)));
            QCOMPARE(list->visualRect(list->model()->index(i, 0)), shown[i]);
        }
        QCOMPARE(list->verticalScrollBar()->maximum() + list->horizontalScrollBar()->maximum(), scrollRange);
    }

    // In a tile view: a left box change reaches the tiles of that folder
    // without a new listing; a double click on a folder tile lists it and
    // selects it on the left; on a file tile the preview answers.
    void tileClicks()
    {
        m_page->m_pIconsViewAction->trigger();
        QListWidget *list = m_page->m_pThumbList;
        QCOMPARE(list->count(), 5);
        ImageItem *before = Tile(list, "archive.tar.gz");
        m_root->setCheckState(0, Qt::Checked);
        emit m_page->m_pNormalListTree->itemClicked(m_root, 0);
        QCOMPARE(Tile(list, "archive.tar.gz"), before);
        for (int i = 0; i < list->count(); ++i) {
            QCOMPARE(list->item(i)->checkState(), Qt::Checked);
            QCOMPARE(static_cast<ImageItem *>(list->item(i))->LastCheckState, 1);
        }
        QCOMPARE(m_page->m_Selection[0].MarkedFolders, 3);

        emit list->itemDoubleClicked(Tile(list, "Docs"));
        QCOMPARE(list->count(), 1);
        QVERIFY(Tile(list, "c.doc"));
        QVERIFY(m_docs->isSelected());
        QCOMPARE(gPageState.RightPaneFolderId, quint64(10));

        QStringList texts;
        QTimer closer;
        connect(&closer, &QTimer::timeout, [&texts] {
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
        emit list->itemDoubleClicked(Tile(list, "c.doc"));
        // The document's preview opens; nothing to copy from this model.
        QTRY_VERIFY(m_page->PreviewWindow()->isVisible());
        QCOMPARE(texts, QStringList());
        QCOMPARE(m_page->PreviewWindow()->m_pPreviewLabel->m_pHeadlineLabel->text(), QStringLiteral("No Preview"));
        m_page->PreviewWindow()->hide();
        QVERIFY(Tile(list, "c.doc")->isSelected());
    }

private:
    static QIcon PictureIconMarker()
    {
        static const QIcon marker(QPixmap(4, 4));
        return marker;
    }
};

QTEST_MAIN(TestThumbViews)
#include "tst_thumb_views.moc"
