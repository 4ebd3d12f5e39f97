// Find in the result views on a page that scanned a real FAT32 volume (made
// by mkfs.vfat and mcopy -s, one picture removed with mdel; fls and istat
// the oracles): typed text, Find and Find Next walk the hits of each
// left list with no wrap, "*." patterns, folder and file hits in the details,
// thumbnail and column views, the find's rows against the page's own rows,
// their dates against istat, the source kinds of the dates, a stop during a
// long fill, and a search whose index changed or was freed in between.
#include "ProgramOutput.h"
#include "../kit/KitTestSupport.h"
#include "ExportTestSupport.h"

#include "fs/ntfs/NTFileSys.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/ResultItems.h"
#include "ui/kit/ResultViews.h"
#include "ui/results/CustomSearchWidget.h"
#include "ui/results/DetailsRows.h"
#include "ui/results/FindFile.h"
#include "ui/results/ResultPageState.h"

#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTreeWidgetItemIterator>

#include <memory>

namespace {

// A tool's output, empty when it failed.
QString Run(const QString &program, const QStringList &arguments)
{
    int code = -1;
    const QString out = RunProgram(program, arguments, &code);
    return code == 0 ? out : QString();
}

FoundEntry *EntryNamed(const QString &name)
{
    for (FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
        if (e->name && QString::fromUtf16(e->name) == name)
            return e;
    }
    return nullptr;
}

QString LeftName(const QTreeWidgetItem *item)
{
    static const QRegularExpression count(QStringLiteral(" \\(\\d+\\)$"));
    return item ? item->text(0).remove(count) : QString();
}

} // namespace

class TestFindInResults : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_image;
    std::unique_ptr<ScanResultPageWdgt> m_page;
    // fls: every name (the last path part) -> its inode, and the deleted ones.
    QHash<QString, QString> m_inodes;
    QSet<QString> m_deleted;
    // The reader's name of each fls name (a deleted short name keeps all
    // but its first character) and back.
    QHash<QString, QString> m_readerNames;
    QHash<QString, QString> m_flsNames;

    CustomSearchWidget *Box() const { return m_page->m_pSearchWidget; }

    QTreeWidget *LeftTree() const
    {
        switch (gApp.ResultViewMode) {
        case 2: return m_page->m_pFileListTree;
        case 3: return m_page->m_pDeletedListTree;
        case 4: return m_page->m_pTagListTree;
        default: return m_page->m_pNormalListTree;
        }
    }

    // What the page shows after a step: "folder|file" (the file empty for a
    // folder hit, "-" when no right row or item is selected).
    QString Shown() const
    {
        QList<QTreeWidgetItem *> left = LeftTree()->selectedItems();
        const QString folder = left.size() == 1 ? LeftName(left.first()) : QStringLiteral("?");
        QString file = QStringLiteral("-");
        if (gApp.DetailsViewActive) {
            const QList<QTreeWidgetItem *> rows = m_page->m_pRightTree->selectedItems();
            if (rows.size() == 1)
                file = rows.first()->text(DetailsNameColumn);
        } else {
            const QList<QListWidgetItem *> tiles = m_page->m_pThumbList->selectedItems();
            if (tiles.size() == 1)
                file = static_cast<ImageItem *>(tiles.first())->m_FullName;
        }
        return folder + QLatin1Char('|') + file;
    }

    // Types `text` and presses Find; the page's answer and the messages.
    QStringList FindFirst(const QString &text, QStringList *shown)
    {
        Box()->Edit()->clear();
        QTest::keyClicks(Box()->Edit(), text);
        return Step(shown, [this] { QTest::mouseClick(Box()->FindButton(), Qt::LeftButton); });
    }

    QStringList FindNext(QStringList *shown)
    {
        return Step(shown, [this] { QTest::mouseClick(Box()->FindNextButton(), Qt::LeftButton); });
    }

    QStringList Step(QStringList *shown, const std::function<void()> &press)
    {
        const QStringList messages = MessagesDuring(press, 50);
        if (messages.isEmpty() && shown)
            *shown << Shown();
        return messages;
    }

    // Every hit of `text` from Find to the "No more" message.
    QStringList AllHits(const QString &text)
    {
        QStringList shown;
        QStringList messages = FindFirst(text, &shown);
        for (int guard = 0; messages.isEmpty() && guard < 50; ++guard)
            messages = FindNext(&shown);
        return shown << messages;
    }

    // One row per left list.
    static void ListModes()
    {
        QTest::addColumn<quint32>("mode");
        QTest::newRow("folder tree") << 1u;
        QTest::newRow("file types") << 2u;
        QTest::newRow("deleted list") << 3u;
        QTest::newRow("tag list") << 4u;
    }

    void SwitchList(quint32 mode)
    {
        MyOverrideButton *buttons[] = {m_page->m_pClassicListButton, m_page->m_pFileListButton,
                                       m_page->m_pDeletedListButton, m_page->m_pTagListButton};
        if (mode == 4) {
            // The tag list as its build leaves it: photo2.jpg tagged, its
            // folder under the list's root.
            FoundEntry *tagged = EntryNamed(QStringLiteral("photo2.jpg"));
            tagged->tagged = 1;
            tagged->tagValue = 3;
            tagged->tagMark = kMarkChecked;
            QTreeWidgetItem *root = m_page->m_pNormalListTree->topLevelItem(0);
            m_page->m_pTagListTree->clear();
            auto *top = new QTreeWidgetItem(m_page->m_pTagListTree);
            top->setText(0, root->text(0));
            top->setText(1, root->text(1));
            top->setText(8, root->text(8));
            FoundEntry *pics = EntryNamed(QStringLiteral("Pics"));
            TreeItem(top, QStringLiteral("Pics"), pics->id, pics->parentId, pics->fsKind);
            gApp.ResultViewMode = 4;
            return;
        }
        buttons[mode - 1]->click();
        QTRY_VERIFY_WITH_TIMEOUT(!m_page->m_DeletedFilterThread.isRunning() && !gApp.RightPaneFillBusy.load(), 30000);
        QCoreApplication::processEvents();
        QCOMPARE(gApp.ResultViewMode, mode);
    }

private slots:
    void initTestCase()
    {
        PrepareKitEnvironment();
        if (!HasFatTools() || QStandardPaths::findExecutable("mdel").isEmpty())
            QSKIP("dosfstools, mtools and sleuthkit are needed");
        QProcess make;
        make.start("bash", {FixtureScript("make_find_fat.sh"), m_dir.path()});
        QVERIFY2(make.waitForFinished(-1) && make.exitCode() == 0, make.readAllStandardError().constData());
        m_image = m_dir.filePath("find32.img");
        const QString listing = Run("fls", {"-r", "-p", m_image});
        static const QRegularExpression line(QStringLiteral("^[rd]/[rd] (\\*? ?)(\\d+):\\t(.+)$"),
                                             QRegularExpression::MultilineOption);
        for (auto m = line.globalMatch(listing); m.hasNext();) {
            const QRegularExpressionMatch hit = m.next();
            const QString name = hit.captured(3).section(QLatin1Char('/'), -1);
            m_inodes.insert(name, hit.captured(2));
            if (!hit.captured(1).isEmpty())
                m_deleted.insert(name);
        }
        QVERIFY2(m_inodes.contains(QStringLiteral("Photo1.JPG")) && m_deleted.size() == 1, qPrintable(listing));

        EnsureFatReader();
        m_page = std::make_unique<ScanResultPageWdgt>();
        ScanFatImage(*m_page, m_image);
        m_page->show();
        m_page->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_page.get()));
        gApp.DetailsViewActive = 1;
        QVERIFY(m_page->m_pNormalListTree->topLevelItemCount() > 0);
        // The finished scan shows the box; the reader named the deleted
        // picture as fls does or by its long name.
        QVERIFY(Box()->isVisible());
        for (auto it = m_inodes.cbegin(); it != m_inodes.cend(); ++it) {
            QString name = it.key();
            if (m_deleted.contains(name)) {
                for (FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
                    const QString own = e->name ? QString::fromUtf16(e->name) : QString();
                    if (IsDeletedEntry(*e) && own.size() == name.size() && own.mid(1) == name.mid(1))
                        name = own;
                }
            }
            m_readerNames.insert(it.key(), name);
            m_flsNames.insert(name, it.key());
        }
        QVERIFY(EntryNamed(QStringLiteral("photo2.jpg")));
        QVERIFY(EntryNamed(m_readerNames.value(QStringLiteral("_hoto3.jpg"))));
    }

    void cleanupTestCase()
    {
        m_page.reset();
        ClearFoundModel();
        gApp.SelectedDrive = nullptr;
        FreeGlobalDriveList();
        FinishKitEnvironment();
    }

    void init()
    {
        gApp.DetailsViewActive = 1;
        gPageState.ThumbViewShown = gPageState.ColumnViewShown = 0;
    }

    // "hoto" in each list: every name fls lists with "hoto" in it that the
    // list files, each once, its folder selected on the left and a file's
    // row on the right; the step after the last says "No more ..." and
    // empties the box; a new Find starts over.
    void hitsOfEachList_data()
    {
        ListModes();
    }
    void hitsOfEachList()
    {
        QFETCH(quint32, mode);
        SwitchList(mode);
        QStringList shown = AllHits(QStringLiteral("hoto"));
        QCOMPARE(shown.takeLast(), QStringLiteral("Find|No more matching entries found."));
        QVERIFY(Box()->Edit()->text().isEmpty());

        QStringList expected;
        for (auto it = m_inodes.cbegin(); it != m_inodes.cend(); ++it) {
            const QString &name = it.key();
            const bool deleted = m_deleted.contains(name);
            const QString shownName = m_readerNames.value(name);
            if (!shownName.contains(QLatin1String("hoto"), Qt::CaseInsensitive))
                continue;
            const bool folder = name == QLatin1String("Holiday Photos");
            if ((mode == 2 && folder) || (mode == 3 && !deleted) || (mode == 4 && name != QLatin1String("photo2.jpg")))
                continue;
            if (folder)
                expected << name + QStringLiteral("|-");
            else if (mode == 2)
                expected << QStringLiteral("JPG|") + shownName;
            else
                expected << QStringLiteral("Pics|") + shownName;
        }
        const QString firstHit = shown.value(0);
        // Type folders and groups named like the text are hits as well.
        if (mode == 2)
            shown.erase(std::remove_if(shown.begin(), shown.end(),
                                       [](const QString &s) { return !s.startsWith(QLatin1String("JPG|")); }),
                        shown.end());
        shown.sort();
        expected.sort();
        QCOMPARE(shown, expected);

        // Find again starts from the first hit.
        QStringList again;
        QVERIFY(FindFirst(QStringLiteral("hoto"), &again).isEmpty());
        QCOMPARE(again, QStringList{firstHit});
        SwitchList(1);
    }

    // "*." drops the star; a star elsewhere is a character like any other;
    // a text found nowhere says so at once.
    void patterns_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("literal");
        QTest::newRow("star dot") << "*.jpg" << ".jpg";
        QTest::newRow("star only") << "*jpg" << "*jpg";
        QTest::newRow("nowhere") << "zebra" << "zebra";
    }
    void patterns()
    {
        QFETCH(QString, text);
        QFETCH(QString, literal);
        SwitchList(1);
        QStringList shown = AllHits(text);
        const QString end = shown.takeLast();
        QStringList files;
        for (const QString &s : qAsConst(shown))
            files << s.section(QLatin1Char('|'), 1);
        QStringList expected;
        for (auto it = m_inodes.cbegin(); it != m_inodes.cend(); ++it) {
            const QString name = m_readerNames.value(it.key());
            if (name.contains(literal, Qt::CaseInsensitive))
                expected << name;
        }
        files.sort();
        expected.sort();
        QCOMPARE(files, expected);
        QCOMPARE(end, expected.isEmpty() ? QStringLiteral("Find|No matching entries found.")
                                         : QStringLiteral("Find|No more matching entries found."));
    }

    // A folder hit lists the folder itself with nothing selected; a file
    // hit in the thumbnail and column views selects its own item, which
    // shows the file's type icon (no thumbnail) beside the folder pictures.
    void folderAndViewHits()
    {
        SwitchList(1);
        QStringList shown;
        QVERIFY(FindFirst(QStringLiteral("holiday"), &shown).isEmpty());
        QCOMPARE(shown, QStringList{QStringLiteral("Holiday Photos|-")});
        QCOMPARE(m_page->m_pRightTree->topLevelItemCount(), 1);
        QCOMPARE(m_page->m_pRightTree->topLevelItem(0)->text(DetailsNameColumn), QStringLiteral("beach.png"));
        QVERIFY(m_page->m_pNormalListTree->selectedItems().first()->isExpanded());

        const FoundEntry *photo2 = EntryNamed(QStringLiteral("photo2.jpg"));
        for (int view : {1, 2}) {
            gApp.DetailsViewActive = 0;
            gPageState.ThumbViewShown = view == 1;
            gPageState.ColumnViewShown = view == 2;
            shown.clear();
            QVERIFY(FindFirst(QStringLiteral("photo2"), &shown).isEmpty());
            QCOMPARE(shown, QStringList{QStringLiteral("Pics|photo2.jpg")});
            QListWidget *list = m_page->m_pThumbList;
            QCOMPARE(static_cast<ImageItem *>(list->currentItem())->GetEntryId(), photo2->id);
            const int edge = view == 1 ? 62 : 16;
            QCOMPARE(list->iconSize(), QSize(edge, edge));
            for (int i = 0; i < list->count(); ++i) {
                auto *tile = static_cast<ImageItem *>(list->item(i));
                QVERIFY(!tile->icon().isNull());
                QCOMPARE(tile->IsThumbnailLoaded(), quint8(tile->IsFolder() ? 1 : 0));
            }
        }
    }

    // The find's rows of a folder agree with the page's own rows in what
    // check handling, sorting and recovery read; the dates are istat's. A
    // pane holding more rows than one run of its emptying (40,000 stand-in
    // rows) is emptied a run at a time first: a list switch and a listing
    // asked for meanwhile are refused, and the same rows come.
    void rowsMatchPageRows_data()
    {
        QTest::addColumn<quint32>("mode");
        QTest::addColumn<bool>("many");
        for (const bool many : {false, true}) {
            const char *const suffix = many ? " after many rows" : "";
            QTest::newRow(qPrintable(QStringLiteral("folder tree%1").arg(suffix))) << 1u << many;
            QTest::newRow(qPrintable(QStringLiteral("file types%1").arg(suffix))) << 2u << many;
            QTest::newRow(qPrintable(QStringLiteral("deleted list%1").arg(suffix))) << 3u << many;
            QTest::newRow(qPrintable(QStringLiteral("tag list%1").arg(suffix))) << 4u << many;
        }
    }
    void rowsMatchPageRows()
    {
        QFETCH(quint32, mode);
        QFETCH(bool, many);
        SwitchList(mode);
        const FoundEntry *photo = EntryNamed(mode == 3 ? m_readerNames.value(QStringLiteral("_hoto3.jpg"))
                                                       : QStringLiteral("photo2.jpg"));
        QVERIFY(photo);
        const quint32 folderId = mode == 2 ? photo->typeParentId : photo->parentId;
        const auto rows = [this] {
            QMap<QString, QStringList> out;
            for (int i = 0; i < m_page->m_pRightTree->topLevelItemCount(); ++i) {
                QTreeWidgetItem *row = m_page->m_pRightTree->topLevelItem(i);
                QStringList cells;
                for (int column : {1, 2, 3, 11, 14, 15, 16})
                    cells << row->text(column).trimmed();
                cells << QString::number(row->checkState(0));
                out.insert(row->text(DetailsNameColumn), cells);
            }
            return out;
        };
        QTreeWidgetItem *item = FindLeftItem(LeftTree(), folderId);
        QVERIFY(item);
        switch (mode) {
        case 1: m_page->FillDetailsForFolderTree(item); break;
        case 2: m_page->FillDetailsForTypeFiles(folderId, photo->fsKind); break;
        case 3: m_page->FillDetailsForDeletedList(folderId, photo->fsKind); break;
        default: m_page->FillDetailsForTagList(folderId, photo->fsKind); break;
        }
        const QMap<QString, QStringList> pageRows = rows();
        QVERIFY(!pageRows.isEmpty());

        MyRightTreeWidget *pane = m_page->m_pRightTree;
        int removals = 0;
        bool refused = false;
        QMetaObject::Connection connection;
        if (many) {
            QList<QTreeWidgetItem *> standIns;
            for (int i = 0; i < 40000; ++i)
                standIns << new QTreeWidgetItem(QStringList{QStringLiteral("stand-in")});
            pane->addTopLevelItems(standIns);
            QTreeWidgetItem *root = m_page->m_pNormalListTree->topLevelItem(0);
            connection = connect(pane->model(), &QAbstractItemModel::rowsRemoved, this, [&, root] {
                if (++removals != 1)
                    return;
                QTimer::singleShot(0, this, [&, root] {
                    const int left = pane->topLevelItemCount();
                    (mode == 1 ? m_page->m_pFileListButton : m_page->m_pClassicListButton)->click();
                    m_page->FillDetailsForFolderTree(root);
                    refused = gApp.ResultViewMode == mode && pane->topLevelItemCount() == left && left > 1;
                });
            });
        }
        QStringList shown;
        QVERIFY(FindFirst(QString::fromUtf16(photo->name), &shown).isEmpty());
        disconnect(connection);
        if (many) {
            QVERIFY(removals > 1);
            QVERIFY(refused);
            QVERIFY(!pane->rootIndex().isValid());
        }
        QCOMPARE(gApp.ResultViewMode, mode);
        QCOMPARE(rows(), pageRows);
        if (mode >= 3)
            QCOMPARE(m_page->m_pRightTree->font().pointSize(), 13);

        // Dates: istat's "Written" time, shown to the minute (TZ=UTC).
        for (int i = 0; i < m_page->m_pRightTree->topLevelItemCount(); ++i) {
            QTreeWidgetItem *row = m_page->m_pRightTree->topLevelItem(i);
            const QString name = row->text(DetailsNameColumn);
            if (row->text(DetailsRowKindColumn).toInt() % 2 == 1)
                continue; // folders: the files' times are the check
            const QString inode = m_inodes.value(m_flsNames.value(name));
            QVERIFY2(!inode.isEmpty(), qPrintable(name));
            const QString facts = Run("istat", {m_image, inode});
            static const QRegularExpression written(QStringLiteral("Written:\\s+(\\S+ \\S+)"));
            const QDateTime when = QDateTime::fromString(written.match(facts).captured(1), "yyyy-MM-dd hh:mm:ss");
            QVERIFY2(when.isValid(), qPrintable(facts));
            QVERIFY2(row->text(DetailsModifiedColumn) == when.toString("MMM dd, yyyy hh:mm AP"),
                     qPrintable(name + QLatin1Char(' ') + row->text(DetailsModifiedColumn)));
            QCOMPARE(row->data(DetailsModifiedValueColumn, Qt::DisplayRole).toDateTime(), when);
        }
        SwitchList(1);
    }

    // The kind the dates are read by follows the source, and a whole disk
    // has dates only in the photo product.
    void dateSourceKinds_data()
    {
        QTest::addColumn<int>("driveKind");
        QTest::addColumn<int>("product");
        QTest::addColumn<int>("kind");
        QTest::newRow("volume image") << int(DriveKindVolumeImage) << int(ProductDataRecovery) << int(FileSysFat);
        QTest::newRow("disk, data product") << int(DriveKindFixedDisk) << int(ProductDataRecovery) << 0;
        QTest::newRow("disk image, photo product") << int(DriveKindDiskImage) << int(ProductPhotoRecovery)
                                                   << int(FileSysFat);
    }
    void dateSourceKinds()
    {
        QFETCH(int, driveKind);
        QFETCH(int, product);
        QFETCH(int, kind);
        Drive *saved = gApp.SelectedDrive;
        const quint8 savedProduct = gApp.Product;
        Drive *drive = NewDrive(quint8(driveKind));
        if (driveKind == DriveKindVolumeImage)
            drive->Volume()->FileSysKind = FileSysFat;
        gApp.SelectedDrive = drive;
        gApp.Product = quint8(product);
        QCOMPARE(int(FindDateSourceKind()), kind);

        // A FAT entry's stamps: nothing without a kind.
        FoundEntry e{};
        e.modifiedTimeLow = 28079;
        e.modifiedTimeHigh = 21092;
        QTreeWidgetItem row;
        FillEntryDateColumns(row, e, FindDateSourceKind(), false);
        QCOMPARE(row.text(DetailsModifiedColumn), kind ? QStringLiteral("Mar 04, 2021 01:45 PM") : QString());
        QVERIFY(row.text(DetailsCreatedColumn).isEmpty());
        gApp.SelectedDrive = saved;
        gApp.Product = savedProduct;
        FreeDrive(drive);
    }

    // A stored FILETIME pair of zero shows "--  " in both text columns and
    // leaves both value columns empty, whatever the source.
    void zeroFileTimePair()
    {
        FoundEntry e{};
        e.entryFlags = kEntryRemnantOrSignature;
        QTreeWidgetItem row;
        FillEntryDateColumns(row, e, 0, false);
        QCOMPARE(row.text(DetailsCreatedColumn), QStringLiteral("--  "));
        QCOMPARE(row.text(DetailsModifiedColumn), QStringLiteral("--  "));
        QVERIFY(!row.data(DetailsCreatedValueColumn, Qt::DisplayRole).isValid());
        QVERIFY(!row.data(DetailsModifiedValueColumn, Qt::DisplayRole).isValid());
    }

    // The walk keeps its place while the index is unchanged; an entry added
    // meanwhile makes it start over from the counted position, and a result
    // freed meanwhile ends the search without touching the old entries.
    void indexChangedOrFreed()
    {
        SwitchList(1);
        QStringList shown;
        QVERIFY(FindFirst(QStringLiteral("photo"), &shown).isEmpty());
        const qint32 afterFirst = FindFile::VisitedCount;
        QVERIFY(afterFirst > 0);
        // An entry added meanwhile: the walk starts over from the count.
        FoundEntry *extra = AddEntry(999999, 888888, kAttrFile, QStringLiteral("other.bin"));
        FindNext(&shown);
        QVERIFY(FindFile::VisitedCount >= afterFirst);
        {
            QMutexLocker lock(&gApp.FoundModelMutex);
            gApp.FoundChildrenIndex.remove(888888, extra);
            gApp.FoundIdIndex.remove(999999, extra);
        }
        // The step after a release finds nothing and says so.
        const QMultiHash<quint32, FoundEntry *> kept = gApp.FoundChildrenIndex;
        {
            QMutexLocker lock(&gApp.FoundModelMutex);
            gApp.FoundChildrenIndex.clear();
        }
        QCOMPARE(FindNext(nullptr), QStringList{QStringLiteral("Find|No more matching entries found.")});
        QMutexLocker lock(&gApp.FoundModelMutex);
        gApp.FoundChildrenIndex = kept;
    }

    // "Stop showing items" during a long find fill: the rows made stay, the
    // bar and the button go, the busy flag is cleared.
    void stopDuringFill()
    {
        SwitchList(1);
        const FoundEntry *pics = EntryNamed(QStringLiteral("Pics"));
        QList<FoundEntry *> added;
        for (int i = 0; i < 3000; ++i)
            added << AddEntry(500000 + i, pics->id, kAttrFile, QStringLiteral("filler%1.dat").arg(i), 10, pics->fsKind);
        // The press comes while the fill yields for the fifth time.
        QTimer presser;
        int ticks = 0;
        connect(&presser, &QTimer::timeout, this, [&] {
            if (++ticks == 5)
                m_page->m_pItemStopButton->click();
        });
        presser.start(0);
        m_page->m_pSearchWidget->Engine()->FillDetailsForFolderTree(pics->id, pics->fsKind);
        const int rows = m_page->m_pRightTree->topLevelItemCount();
        QVERIFY2(rows > 0 && rows < 3000, qPrintable(QString::number(rows)));
        QVERIFY(!gApp.RightPaneFillBusy.load());
        QVERIFY(m_page->m_pItemStopButton->isHidden() && m_page->m_pItemLoadProgress->isHidden());
        QMutexLocker lock(&gApp.FoundModelMutex);
        for (FoundEntry *e : qAsConst(added)) {
            gApp.FoundChildrenIndex.remove(e->parentId, e);
            gApp.FoundIdIndex.remove(e->id, e);
        }
    }

    // The collapse button gives the Find button back and empties the box;
    // Find opens it again.
    void expandAndReduce()
    {
        QTest::keyClicks(Box()->Edit(), QStringLiteral("abc"));
        QTest::mouseClick(m_page->m_pFindExpandButton, Qt::LeftButton);
        QVERIFY(Box()->isHidden() && m_page->m_pFindExpandButton->isHidden());
        QVERIFY(m_page->m_pFindButton->isVisible());
        QVERIFY(Box()->Edit()->text().isEmpty());
        QTest::mouseClick(m_page->m_pFindButton, Qt::LeftButton);
        QVERIFY(Box()->isVisible() && m_page->m_pFindExpandButton->isVisible());
        QVERIFY(m_page->m_pFindButton->isHidden());
    }

    // Last, on a page that scanned an NTFS image (mkntfs + ntfs-3g): a
    // found file's row carries istat's creation and modification times.
    void ntfsDates()
    {
        QTemporaryDir dir;
        QProcess make;
        make.start("bash", {FixtureScript("make_ntfs_fixture.sh"), dir.path()});
        QVERIFY(make.waitForFinished(-1));
        if (make.exitCode() == 77)
            QSKIP("the NTFS image cannot be built here (mkntfs, ntfs-3g or FUSE missing)");
        QCOMPARE(make.exitCode(), 0);
        const QString image = dir.filePath("ntfs.img");
        static const QRegularExpression line(QStringLiteral("^r/r (\\d+-\\d+-\\d+):\\treadme.txt$"),
                                             QRegularExpression::MultilineOption);
        const QString inode = line.match(Run("fls", {"-r", "-p", image})).captured(1);
        QVERIFY(!inode.isEmpty());
        const QString facts = Run("istat", {image, inode});
        const auto stamp = [&facts](const char *label) {
            const QRegularExpression when(QStringLiteral("%1:\\s+(\\S+ \\d\\d:\\d\\d:\\d\\d)").arg(QLatin1String(label)));
            return QDateTime::fromString(when.match(facts).captured(1), "yyyy-MM-dd hh:mm:ss");
        };
        const QDateTime created = stamp("Created"), modified = stamp("File Modified");
        QVERIFY2(created.isValid() && modified.isValid(), qPrintable(facts));

        m_page.reset();
        EnsureNtfsReader();
        Drive *drive = SelectFatVolumeImage(image, 1, 0);
        drive->Volume()->FileSysKind = FileSysNtfs;
        drive->Volume()->FsCode = 7;
        ClearFoundModel();
        gApp.ScanCategoryFlags = {1, 0, 0, 0, 0, 0, 0, 0};
        m_page = std::make_unique<ScanResultPageWdgt>();
        m_page->InitScanView();
        QSignalSpy finished(&m_page->Readers().m_NtfsThread, &QThread::finished);
        MessagesDuring([&] {
            m_page->StartQuickScan();
            (void)QTest::qWaitFor([&] { return !finished.isEmpty(); }, 120000);
        });
        m_page->show();
        gApp.DetailsViewActive = 1;
        SwitchList(1);
        QStringList shown;
        QVERIFY(FindFirst(QStringLiteral("readme.txt"), &shown).isEmpty());
        QCOMPARE(shown.value(0).section(QLatin1Char('|'), 1), QStringLiteral("readme.txt"));
        QTreeWidgetItem *row = m_page->m_pRightTree->selectedItems().value(0);
        QVERIFY(row);
        QCOMPARE(row->text(DetailsModifiedColumn), modified.toString("MMM dd, yyyy hh:mm AP"));
        QCOMPARE(row->text(DetailsCreatedColumn), created.toString("MMM dd, yyyy hh:mm AP"));
        QCOMPARE(row->data(DetailsModifiedValueColumn, Qt::DisplayRole).toDateTime(), modified);
    }
};

QTEST_MAIN(TestFindInResults)
#include "tst_find_in_results.moc"
