// The deleted-files list on a page that scanned a real FAT32 volume (made
// by mkfs.vfat and mtools, one more file removed with mdel): the list holds
// exactly the folders leading to the files The Sleuth Kit reports deleted,
// its totals equal theirs, a later press restores the user's check marks, a
// second build clears the marks of the first, the busy guards, what an
// empty list says (with or without the deep-scan question) by source, and
// the marks of a list of a few hundred folders kept across visits to the
// folder tree.
#include "LeftListTestSupport.h"
#include "ListingOracle.h"
#include "ProgramOutput.h"
#include "TestPaths.h"

#include "disk/DriveRecords.h"
#include "model/FoundEntry.h"
#include "model/FoundModel.h"
#include "ui/kit/DeepScanInfoDlg.h"
#include "ui/kit/FileMask.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/ResultItems.h"
#include "ui/kit/ResultViews.h"
#include "ui/kit/KitDialog.h"
#include "ui/kit/SaveMessageWdgt.h"
#include "ui/results/DetailsRows.h"
#include "ui/results/SavingRunDialogs.h"
#include "ui/results/ScanResultPageWdgt.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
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

// Answers the deep-scan question with "No" once it shows.
void AnswerDeepScanQuestionNo(bool *seen)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, seen] {
        if (auto *question = qobject_cast<DeepScanInfoDlg *>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            *seen = true;
            question->NoButton->click();
        }
    });
    timer->start();
    QTimer::singleShot(5000, timer, [timer] { timer->deleteLater(); });
}

} // namespace

class TestDeletedList : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_image;
    std::unique_ptr<ScanResultPageWdgt> m_page;
    // fls's deleted files: path -> size.
    QHash<QString, quint64> m_deleted;
    // fls's deleted files: path -> inode (for icat).
    QHash<QString, QString> m_inodes;

    void PressDeleted()
    {
        m_page->m_pDeletedListButton->click();
        QTRY_VERIFY_WITH_TIMEOUT(!m_page->m_pFileMask->isVisible() && !m_page->m_DeletedFilterThread.isRunning(),
                                 30000);
        QCoreApplication::processEvents();
    }

private slots:
    void initTestCase()
    {
        PrepareKitEnvironment();
        if (QStandardPaths::findExecutable("mkfs.vfat", {"/usr/sbin", "/sbin"}).isEmpty()
            || QStandardPaths::findExecutable("mdel").isEmpty() || QStandardPaths::findExecutable("fls").isEmpty())
            QSKIP("dosfstools, mtools and sleuthkit are needed");
        QProcess make;
        make.start("bash", {FixtureScript("make_fat.sh"), m_dir.path()});
        QVERIFY2(make.waitForFinished(-1) && make.exitCode() == 0, make.readAllStandardError().constData());
        m_image = m_dir.filePath("save32.img");
        // The only file of its folder goes too.
        QProcess del;
        del.setEnvironment(QProcess::systemEnvironment() << "MTOOLS_SKIP_CHECK=1");
        del.start("mdel", {"-i", m_image, "::/Docs/2019/Q1/report.doc"});
        QVERIFY(del.waitForFinished(30000) && del.exitCode() == 0);

        // The oracle: deleted regular files with their paths and sizes.
        const QString listing = Run("fls", {"-r", "-d", "-p", m_image});
        QVERIFY(!listing.isEmpty());
        static const QRegularExpression line(QStringLiteral("^r/r \\* (\\d+)(?:\\(realloc\\))?:\\t(.+)$"),
                                             QRegularExpression::MultilineOption);
        for (auto m = line.globalMatch(listing); m.hasNext();) {
            const QRegularExpressionMatch hit = m.next();
            if (hit.captured(2).startsWith(QLatin1String("$OrphanFiles")))
                continue;
            const QString facts = Run("istat", {m_image, hit.captured(1)});
            static const QRegularExpression size(QStringLiteral("\\nSize: (\\d+)"));
            m_deleted.insert(hit.captured(2), size.match(facts).captured(1).toULongLong());
            m_inodes.insert(hit.captured(2), hit.captured(1));
        }
        // (A short name loses its first letter when deleted: "_eport.doc".)
        QVERIFY2(m_deleted.contains(QStringLiteral("Docs/2019/Q1/_eport.doc")), qPrintable(listing));

        m_page = QuickScannedPage(m_image);
        QVERIFY(m_page);
        QVERIFY(m_page->m_pNormalListTree->topLevelItemCount() > 0);
    }

    void cleanupTestCase()
    {
        DropScannedPage(m_page);
    }

    // The first press builds the list: the folders leading to the deleted
    // files and nothing else, all checked and counted as marked, the
    // totals of fls/istat, the root's deleted files on the right.
    void build()
    {
        m_page->m_pClassicListButton->click();
        PressDeleted();
        QCOMPARE(gApp.ResultViewMode, 3u);
        QVERIFY(m_page->m_pDeletedListButton->isChecked());
        QVERIFY(!m_page->m_pClassicListButton->isChecked());
        QVERIFY(m_page->m_pDeletedListTree->isVisible());

        QSet<QString> expected;
        quint64 bytes = 0;
        for (auto it = m_deleted.cbegin(); it != m_deleted.cend(); ++it) {
            expected.unite(FolderPathsTo(it.key()));
            bytes += it.value();
        }
        QCOMPARE(Paths(m_page->m_pDeletedListTree), expected);
        QVERIFY(!Paths(m_page->m_pDeletedListTree).contains(QStringLiteral("Fotos+Bilder")));
        for (QTreeWidgetItemIterator it(m_page->m_pDeletedListTree); *it; ++it) {
            QCOMPARE((*it)->checkState(0), Qt::Checked);
            QCOMPARE((*it)->text(6), QStringLiteral("3"));
        }
        QCOMPARE(m_page->m_Found[2].FileCount, quint32(m_deleted.size()));
        QCOMPARE(m_page->m_Found[2].TotalBytes, bytes);
        QCOMPARE(m_page->m_Selection[2].MarkedFiles, qint32(m_deleted.size()));
        QCOMPARE(m_page->m_Selection[2].MarkedBytes, qint64(bytes));
        QVERIFY2(m_page->m_pStatusLineLabel->text().startsWith(QLatin1String("Marked ")),
                 qPrintable(m_page->m_pStatusLineLabel->text()));

        // The deleted files' records carry the list's marks; a kept file not.
        FoundEntry *gone = EntryNamed(QStringLiteral("report.doc"));
        for (FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
            if (!(e->attributes & kAttrFolder) && (e->entryFlags & kEntryDeleted)) {
                QCOMPARE(e->inDeletedList, quint8(1));
                gone = e;
            }
        }
        QVERIFY(gone);
        QCOMPARE(EntryNamed(QStringLiteral("one.txt"))->inDeletedList, quint8(0));

        // The right pane lists the root's deleted files only.
        QStringList rootFiles;
        for (auto it = m_deleted.cbegin(); it != m_deleted.cend(); ++it) {
            if (!it.key().contains(QLatin1Char('/')))
                rootFiles << it.key();
        }
        QStringList rows;
        for (int i = 0; i < m_page->m_pRightTree->topLevelItemCount(); ++i) {
            QTreeWidgetItem *row = m_page->m_pRightTree->topLevelItem(i);
            if (!row->text(DetailsTypeColumn).contains(QLatin1String("Folder")))
                rows << row->text(0);
        }
        rootFiles.sort();
        rows.sort();
        QCOMPARE(rows, rootFiles);
    }

    // Leaving for the folder tree keeps the user's marks; the next press
    // restores them without building again, and a
    // press while the list is shown only re-checks its button.
    void restoreKeepsMarks()
    {
        QTreeWidgetItem *docs = nullptr;
        for (QTreeWidgetItemIterator it(m_page->m_pDeletedListTree); *it; ++it) {
            if (ItemPath(*it) == QLatin1String("Docs"))
                docs = *it;
        }
        QVERIFY(docs);
        docs->setCheckState(0, Qt::Unchecked);
        docs->setText(5, QStringLiteral("0"));
        const int items = m_page->m_pDeletedListTree->topLevelItemCount();

        m_page->m_pClassicListButton->click();
        QCOMPARE(gApp.ResultViewMode, 1u);
        QSignalSpy started(&m_page->m_DeletedFilterThread, &QThread::started);
        PressDeleted();
        QCOMPARE(started.count(), 0);
        QCOMPARE(m_page->m_pDeletedListTree->topLevelItemCount(), items);
        for (QTreeWidgetItemIterator it(m_page->m_pDeletedListTree); *it; ++it)
            QCOMPARE((*it)->checkState(0), ItemPath(*it) == QLatin1String("Docs") ? Qt::Unchecked : Qt::Checked);

        m_page->m_pDeletedListButton->click(); // unchecks it, the page checks it again
        QVERIFY(m_page->m_pDeletedListButton->isChecked());
        QCOMPARE(started.count(), 0);
    }

    // While the page carries a check change through, a press only puts the
    // current list's button back.
    void busyPress()
    {
        m_page->m_pClassicListButton->click();
        gApp.CheckPropagationBusy = 1;
        m_page->m_pDeletedListButton->click();
        gApp.CheckPropagationBusy = 0;
        QCOMPARE(gApp.ResultViewMode, 1u);
        QVERIFY(m_page->m_pClassicListButton->isChecked());
        QVERIFY(!m_page->m_pDeletedListButton->isChecked());
    }

    // A second build (what the list kept dropped) clears the marks the first
    // left on records that no longer qualify: a file of the root, then (the
    // root's file back) the only deleted file of Q1 with Q1 itself, which
    // leaves the list.
    void secondBuildClearsMarks()
    {
        FoundEntry *gone = nullptr;
        for (FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
            if (!(e->attributes & kAttrFolder) && (e->entryFlags & kEntryDeleted) && e->parentId == 1
                && e->inDeletedList)
                gone = e;
        }
        QVERIFY(gone);
        FoundEntry *q1 = EntryNamed(QStringLiteral("Q1"));
        QVERIFY(q1);
        FoundEntry *report = nullptr;
        for (FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
            if (!(e->attributes & kAttrFolder) && e->parentId == q1->id) {
                QVERIFY(!report && (e->entryFlags & kEntryDeleted));
                report = e;
            }
        }
        QVERIFY(report);
        for (const std::vector<FoundEntry *> &leaving : {std::vector<FoundEntry *>{gone},
                                                         std::vector<FoundEntry *>{report, q1}}) {
            for (FoundEntry *e : leaving)
                QCOMPARE(e->inDeletedList, quint8(1));
            FoundEntry *file = leaving.front();
            const quint8 flags = file->entryFlags;
            file->entryFlags &= quint8(~kEntryDeleted);
            for (FoundEntry *e : leaving)
                e->selectionView = 3;
            m_page->m_pClassicListButton->click();
            m_page->m_KeptDeletedList.Clear();
            PressDeleted();
            for (FoundEntry *e : leaving) {
                QCOMPARE(e->inDeletedList, quint8(0));
                QCOMPARE(e->deletedMark, quint8(kMarkUnchecked));
                QCOMPARE(e->selectionView, quint8(0));
            }
            QCOMPARE(Paths(m_page->m_pDeletedListTree).contains(QStringLiteral("Docs/2019/Q1")), file == gone);
            QCOMPARE(m_page->m_Found[2].FileCount, quint32(m_deleted.size() - 1));
            file->entryFlags = flags;
        }
    }

    // The pane holding more rows than one run of its emptying (40,000
    // stand-in rows) when the list is built or made again from what it
    // kept: the rows go a run at a time, a list switch, a second press and a
    // listing meanwhile are refused, and the list and the pane end as from a
    // pane of a few rows.
    void manyRowsInThePane_data()
    {
        QTest::addColumn<bool>("built");
        QTest::newRow("built") << true;
        QTest::newRow("made again from what it kept") << false;
    }
    void manyRowsInThePane()
    {
        QFETCH(bool, built);
        MyRightTreeWidget *pane = m_page->m_pRightTree;
        const auto rows = [pane] { return SortedPaneRows(pane); };
        const auto press = [&] {
            m_page->m_pClassicListButton->click();
            QCOMPARE(gApp.ResultViewMode, 1u);
            if (built)
                m_page->m_KeptDeletedList.Clear();
            PressDeleted();
            QCOMPARE(gApp.ResultViewMode, 3u);
        };
        press();
        const QStringList fewRows = rows();
        const QSet<QString> paths = Paths(m_page->m_pDeletedListTree);
        QVERIFY(!fewRows.isEmpty());

        m_page->m_pClassicListButton->click();
        bool refused = false;
        const auto connection = WhenStandInRowsGo(pane, this, 40000, [&] {
            const int left = pane->topLevelItemCount();
            m_page->m_pClassicListButton->click();
            m_page->m_pDeletedListButton->click();
            m_page->FillDetailsForFolderTree(m_page->m_pNormalListTree->topLevelItem(0));
            refused = left > 1 && pane->topLevelItemCount() == left && gApp.ResultViewMode == 3u
                      && m_page->m_pDeletedListButton->isChecked() && !m_page->m_pClassicListButton->isChecked();
        });
        if (built)
            m_page->m_KeptDeletedList.Clear();
        PressDeleted();
        disconnect(connection);
        QVERIFY(refused);
        QCOMPARE(gApp.ResultViewMode, 3u);
        QVERIFY(m_page->m_pDeletedListButton->isChecked());
        QVERIFY(!m_page->m_pClassicListButton->isChecked());
        QVERIFY(!pane->rootIndex().isValid());
        QCOMPARE(Paths(m_page->m_pDeletedListTree), paths);
        QCOMPARE(rows(), fewRows);
    }

    // Nothing deleted: the deep-scan offer only after a quick scan of a
    // volume whose file system has a deep scan, not restored from a file.
    void emptyList_data()
    {
        QTest::addColumn<int>("driveKind");
        QTest::addColumn<int>("fileSys");
        QTest::addColumn<bool>("quick");
        QTest::addColumn<bool>("fromFile");
        QTest::addColumn<bool>("optical");
        QTest::addColumn<bool>("offer");
        QTest::newRow("quick scan of an NTFS volume") << 1 << int(FileSysNtfs) << true << false << false << true;
        QTest::newRow("quick scan of a FAT volume") << 1 << int(FileSysFat) << true << false << false << true;
        QTest::newRow("deep scan") << 1 << int(FileSysNtfs) << false << false << false << false;
        QTest::newRow("restored scan") << 1 << int(FileSysNtfs) << true << true << false << false;
        QTest::newRow("whole disk") << 0 << 0 << true << false << false << false;
        QTest::newRow("optical disc") << 1 << int(FileSysNtfs) << true << false << true << false;
    }

    void emptyList()
    {
        QFETCH(int, driveKind);
        QFETCH(int, fileSys);
        QFETCH(bool, quick);
        QFETCH(bool, fromFile);
        QFETCH(bool, optical);
        QFETCH(bool, offer);
        // No deleted record at all (put back at the end).
        QHash<FoundEntry *, quint8> flags;
        for (FoundEntry *e : qAsConst(gApp.FoundIdIndex)) {
            flags.insert(e, e->entryFlags);
            e->entryFlags &= quint8(~(kEntryDeleted | kEntryRemnantOrSignature));
        }
        Drive *drive = NewDrive(quint8(driveKind));
        if (drive->Volume())
            drive->Volume()->FileSysKind = quint8(fileSys);
        Drive *scanned = gApp.SelectedDrive;
        gApp.SelectedDrive = drive;
        gApp.QuickScanFlag = quick;
        gApp.ScanInfoStored = fromFile;
        gApp.OpticalSourceSelected = optical;
        m_page->m_pClassicListButton->click();
        m_page->m_KeptDeletedList.Clear();

        bool asked = false;
        if (offer)
            AnswerDeepScanQuestionNo(&asked);
        PressDeleted();
        QTRY_COMPARE(asked, offer);
        QCOMPARE(m_page->m_pDeletedListTree->topLevelItemCount(), 0);
        QVERIFY(m_page->m_pDeletedEmptyPanel->isVisible());
        QCOMPARE(m_page->m_pNoDeletedDataLabel->text(),
                 offer ? QStringLiteral("To list deleted data,") : QStringLiteral("No deleted data found..."));
        QCOMPARE(m_page->m_pRunLabel->isVisible(), offer);
        QCOMPARE(m_page->m_pDeletedDeepScanButton->isVisible(), offer);

        gApp.SelectedDrive = scanned;
        FreeDrive(drive);
        gApp.QuickScanFlag = 1;
        gApp.ScanInfoStored = 0;
        gApp.OpticalSourceSelected = 0;
        for (auto it = flags.cbegin(); it != flags.cend(); ++it)
            it.key()->entryFlags = it.value();
    }

    // Recover while the fresh list is shown saves the deleted files and
    // nothing else, each with the bytes icat reads for it.
    void recoverSavesOnlyDeleted()
    {
        m_page->m_pClassicListButton->click();
        m_page->m_KeptDeletedList.Clear();
        PressDeleted();
        QCOMPARE(gApp.ResultViewMode, 3u);
        QCOMPARE(m_page->m_Selection[2].MarkedFiles, qint32(m_deleted.size()));
        QStringList expected;
        for (auto it = m_inodes.cbegin(); it != m_inodes.cend(); ++it) {
            QProcess icat;
            icat.start("icat", {m_image, it.value()});
            QVERIFY(icat.waitForFinished(-1) && icat.exitCode() == 0);
            expected << QString::fromLatin1(
                QCryptographicHash::hash(icat.readAllStandardOutput(), QCryptographicHash::Sha256).toHex());
        }
        QTemporaryDir dest;
        // The outcome panel and any notice are closed as they come.
        QTimer closer;
        connect(&closer, &QTimer::timeout, [] {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                if (top->isVisible() && !qobject_cast<QSavingProgress *>(top)
                    && (qobject_cast<SaveMessageWdgt *>(top) || qobject_cast<KitDialog *>(top)))
                    top->close();
            }
        });
        closer.start(10);
        gApp.WholeResultSelected = 0;
        QSignalSpy finished(&m_page->SavingThread(), &QSavingFilesThread::ProcessFinish);
        m_page->SavingThread().SetSavingParams(dest.path(), 0, 0, 0, 1, nullptr, gApp.FoundListHead,
                                               quint32(m_page->m_Selection[2].MarkedFiles));
        QVERIFY(QTest::qWaitFor([&] { return !finished.isEmpty() && !m_page->SavingThread().isRunning(); }, 120000));
        QTest::qWait(100);
        QStringList saved;
        for (QDirIterator it(dest.path(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
            QFile file(it.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            saved << QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex());
        }
        expected.sort();
        saved.sort();
        QCOMPARE(saved, expected);
    }

    // A list of a few hundred folders, far more than the tree shows at
    // once: the user's unmarked and partly marked folders, wherever they are
    // in it, come back after a visit to the folder tree with every item as it
    // was; unmarked as a whole while it is hidden (after a save), it comes
    // back unmarked.
    void largeListKeepsMarks()
    {
        m_page.reset();
        ClearFoundModel();
        const QString folder = m_dir.filePath(QStringLiteral("tree"));
        QProcess make;
        make.start("bash", {FixtureScript("make_fat_deleted_tree.sh"), folder});
        QVERIFY2(make.waitForFinished(-1) && make.exitCode() == 0, make.readAllStandardError().constData());
        const QString image = folder + QStringLiteral("/tree32.img");
        const QString listing = Run("fls", {"-r", "-d", "-p", image});
        static const QRegularExpression line(QStringLiteral("^r/r \\* \\d+(?:\\(realloc\\))?:\\t(.+)$"),
                                             QRegularExpression::MultilineOption);
        QSet<QString> expected;
        for (auto m = line.globalMatch(listing); m.hasNext();)
            expected.unite(FolderPathsTo(m.next().captured(1)));
        QVERIFY2(expected.size() > 200, qPrintable(listing));

        m_page = QuickScannedPage(image);
        QVERIFY(m_page);
        m_page->m_pClassicListButton->click();
        PressDeleted();
        QTreeWidget *tree = m_page->m_pDeletedListTree;
        QCOMPARE(Paths(tree), expected);
        tree->expandAll();
        QTreeWidgetItem *last = nullptr;
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            last = *it;
        QVERIFY(!tree->viewport()->rect().intersects(tree->visualItemRect(last)));

        // Everything the list shows of each item, in tree order.
        const auto shown = [tree] {
            QStringList items;
            for (QTreeWidgetItemIterator it(tree); *it; ++it) {
                QStringList texts{ItemPath(*it), QString::number((*it)->checkState(0)),
                                  QString::number((*it)->childCount()),
                                  QString::number((*it)->icon(0).cacheKey())};
                for (int column = 0; column < 10; ++column)
                    texts << (*it)->text(column);
                items << texts.join(QLatin1Char('|'));
            }
            return items;
        };
        int place = 0;
        for (QTreeWidgetItemIterator it(tree); *it; ++it, ++place) {
            if (place % 7 == 3) {
                (*it)->setCheckState(0, Qt::Unchecked);
                (*it)->setText(5, QStringLiteral("0"));
            } else if (place % 11 == 5) {
                (*it)->setCheckState(0, Qt::PartiallyChecked);
                (*it)->setText(5, QStringLiteral("2"));
            }
        }
        const QStringList before = shown();

        QSignalSpy started(&m_page->m_DeletedFilterThread, &QThread::started);
        m_page->m_pClassicListButton->click();
        QCOMPARE(gApp.ResultViewMode, 1u);
        PressDeleted();
        QCOMPARE(gApp.ResultViewMode, 3u);
        QCOMPARE(started.count(), 0);
        QCOMPARE(shown(), before);

        m_page->m_pClassicListButton->click();
        m_page->ResetMarksAfterSave();
        PressDeleted();
        QCOMPARE(started.count(), 0);
        QCOMPARE(Paths(tree), expected);
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            QCOMPARE((*it)->checkState(0), Qt::Unchecked);
            QCOMPARE((*it)->text(5), QStringLiteral("0"));
        }
    }

    // An NTFS volume (mkntfs, files written and removed through ntfs-3g):
    // the list holds exactly the folders leading to the files fls reports
    // deleted, with their count and sizes.
    void ntfsVolume()
    {
        m_page.reset();
        ClearFoundModel();
        const QString folder = m_dir.filePath(QStringLiteral("ntfs"));
        QDir().mkpath(folder);
        QProcess make;
        make.start("bash", {FixtureScript("make_ntfs_fixture.sh"), folder});
        QVERIFY(make.waitForFinished(-1));
        if (make.exitCode() == 77)
            QSKIP("the NTFS image cannot be built here (mkntfs, ntfs-3g or FUSE missing)");
        QCOMPARE(make.exitCode(), 0);
        const QString image = folder + QStringLiteral("/ntfs.img");
        const Listing deleted = FlsBodyListing(RunProgram("fls", {"-r", "-d", "-p", "-m", "/", image}), false);
        QSet<QString> expected;
        quint64 bytes = 0;
        int files = 0;
        for (auto it = deleted.cbegin(); it != deleted.cend(); ++it) {
            const QString size = it.value().section(QLatin1Char('\t'), 1, 1);
            if (size == QLatin1String("-"))
                continue;
            expected.unite(FolderPathsTo(it.key()));
            bytes += size.toULongLong();
            ++files;
        }
        QVERIFY2(deleted.contains(QStringLiteral("lost.png")), qPrintable(QStringList(deleted.keys()).join(',')));

        m_page = QuickScannedPage(image, FileSysNtfs);
        QVERIFY(m_page);
        m_page->m_pClassicListButton->click();
        m_page->m_KeptDeletedList.Clear();
        PressDeleted();
        QCOMPARE(gApp.ResultViewMode, 3u);
        QCOMPARE(Paths(m_page->m_pDeletedListTree), expected);
        QCOMPARE(m_page->m_Found[2].FileCount, quint32(files));
        QCOMPARE(m_page->m_Found[2].TotalBytes, bytes);
    }
};

QTEST_MAIN(TestDeletedList)
#include "tst_deleted_list.moc"
