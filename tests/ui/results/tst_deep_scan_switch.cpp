// The switch from a finished quick scan to a deep scan of the same source on
// the same page, on a real FAT32 volume made by mkfs.vfat and mtools (fls the
// oracle of its files): the freeing's wait-dialog steps, the page back in
// its scanning look, a deep scan that finds what a deep scan on a fresh page
// finds and offers the File List with every file filed once, a stop in the middle of the switched scan, and the switches that
// must leave the quick result alone.
#include "../kit/KitTestSupport.h"
#include "FatListingOracle.h"
#include "FatTestVolume.h"
#include "ResultModelFixture.h"
#include "TestPaths.h"

#include "disk/DriveRecords.h"
#include "fs/fat/DosPartition.h"
#include "model/FileTypeView.h"
#include "model/FoundModel.h"
#include "ui/kit/ExtendedSmallMessageDlg.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/KitMessageDialog.h"
#include "ui/kit/ProgressDlg.h"
#include "ui/kit/ResultViews.h"
#include "ui/main/CustomScanWidget.h"
#include "ui/main/MainWindow.h"
#include "ui/results/CustomSearchWidget.h"
#include "ui/results/ResultPageState.h"
#include "ui/results/ScanResultPageWdgt.h"

#include <QAction>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextEdit>

#include <memory>

namespace {

// What a finished scan left in the model.
struct ScanTotals
{
    quint64 entries = 0;
    quint64 files = 0;
    quint64 bytes = 0;
    bool operator==(const ScanTotals &o) const { return entries == o.entries && files == o.files && bytes == o.bytes; }
};

ScanTotals ModelTotals()
{
    return {quint64(gApp.FoundIdIndex.size()), quint64(gApp.FoundFileCount), quint64(gApp.FoundTotalBytes)};
}

QString TotalsText(const ScanTotals &t)
{
    return QStringLiteral("%1 entries, %2 files, %3 bytes").arg(t.entries).arg(t.files).arg(t.bytes);
}

} // namespace

class TestDeepScanSwitch : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_image;
    ScanTotals m_freshDeep;
    std::unique_ptr<ScanResultPageWdgt> m_page;
    QStringList m_seen;
    // The texts of the small notices, closed as they open.
    QStringList m_notices;
    QTimer m_answerer;
    // The answer Stop's question gets.
    QString m_stopAnswer = QStringLiteral("YesButton");

    // A new page over the FAT32 image with its quick (or deep) scan done.
    ScanResultPageWdgt *ScannedPage(bool deep)
    {
        m_page.reset();
        ClearFoundModel();
        EnsureFatReader()->ResetScanData();
        Drive *drive = SelectFatVolumeImage(m_image, 1, 0);
        drive->Volume()->FsCode = 2;
        gApp.ScanCategoryFlags = {1, 1, 1, 1, 1, 1, 1, 1};
        m_page = std::make_unique<ScanResultPageWdgt>();
        m_page->InitScanView();
        m_page->show();
        QSignalSpy finished(&m_page->Readers().m_FatThread, &QThread::finished);
        deep ? m_page->StartDeepScan() : m_page->StartQuickScan();
        if (!QTest::qWaitFor([&] { return !finished.isEmpty(); }, 120000))
            return nullptr;
        QTest::qWait(100);
        return m_page.get();
    }

private slots:
    void initTestCase()
    {
        PrepareKitEnvironment();
        if (QStandardPaths::findExecutable("mkfs.vfat", {"/usr/sbin", "/sbin"}).isEmpty()
            || QStandardPaths::findExecutable("mcopy").isEmpty() || QStandardPaths::findExecutable("fls").isEmpty())
            QSKIP("dosfstools, mtools and sleuthkit are needed");
        QVERIFY(m_dir.isValid());
        QProcess make;
        make.start(QStringLiteral("bash"), {FixtureScript("make_fat.sh"), m_dir.path()});
        QVERIFY2(make.waitForFinished(-1) && make.exitCode() == 0, make.readAllStandardError().constData());
        m_image = m_dir.filePath(QStringLiteral("save32.img"));

        // Every question and notice answered; Stop's question as set.
        QObject::connect(&m_answerer, &QTimer::timeout, this, [this] {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                auto *notice = qobject_cast<ExtendedSmallMessageDlg *>(top);
                if (notice && notice->isVisible()) {
                    if (auto *edit = notice->findChild<QTextEdit *>())
                        m_notices << edit->toPlainText().trimmed();
                    notice->close();
                }
            }
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible() || modal->objectName() == QLatin1String("CleanInfoDlg"))
                return;
            const auto *box = qobject_cast<KitMessageDialog *>(modal);
            const QString title = box ? box->Title() : modal->objectName();
            m_seen << title;
            const QString answer = title == QLatin1String("Abort Scan") ? m_stopAnswer : QStringLiteral("OkButton");
            auto *button = modal->findChild<QPushButton *>(answer);
            if (button && button->isVisible())
                button->click();
            else
                modal->close();
        });
        m_answerer.start(10);

        // The oracle of the switched scan: a deep scan on a fresh page.
        QVERIFY(ScannedPage(true));
        m_freshDeep = ModelTotals();
        QVERIFY(m_freshDeep.files > 0);
    }

    void cleanupTestCase()
    {
        m_page.reset();
        ClearFoundModel();
        gApp.SelectedDrive = nullptr;
        FreeGlobalDriveList();
        DeleteFatReader();
        FinishKitEnvironment();
    }

    void init()
    {
        m_seen.clear();
        m_notices.clear();
    }

    // The link after a quick scan: the wait dialog counts the freeing (the
    // entries, then the readers, then the view), the page shows its scanning
    // look with the File Type tree, and the deep scan of the same volume
    // finds what a deep scan on a fresh page finds, fls's files among them.
    void switchAfterQuickScan()
    {
        ScanResultPageWdgt *page = ScannedPage(false);
        QVERIFY(page);
        const quint64 quickEntries = quint64(gApp.FoundIdIndex.size());
        QVERIFY(quickEntries > 0);
        QVERIFY(page->m_pDeepScanLinkButton->isVisible() && page->m_pDeepScanLinkButton->isEnabled());

        QSignalSpy started(page, &ScanResultPageWdgt::CleanListStarted);
        QSignalSpy progress(page, &ScanResultPageWdgt::CleanListProgress);
        QSignalSpy closed(page, &ScanResultPageWdgt::CleanListFinished);
        QSignalSpy finished(&page->Readers().m_FatThread, &QThread::finished);
        bool dialogShown = false;
        connect(page, &ScanResultPageWdgt::CleanListProgress, this,
                [&] { dialogShown = dialogShown || page->m_pProgressDlg->isVisible(); }, Qt::DirectConnection);
        QTest::mouseClick(page->m_pDeepScanLinkButton, Qt::LeftButton);

        QCOMPARE(started.count(), 1);
        QCOMPARE(started.first().first().value<unsigned long>(), (unsigned long)(quickEntries + 7));
        QList<unsigned long> steps;
        for (const QList<QVariant> &args : progress)
            steps << args.first().value<unsigned long>();
        QList<unsigned long> expected;
        for (quint64 i = 0; i < quickEntries; i += 50)
            expected << (unsigned long)i;
        for (quint64 k = 1; k <= 5; ++k)
            expected << (unsigned long)(quickEntries + k);
        expected << 6;
        QCOMPARE(steps, expected);
        QCOMPARE(closed.count(), 1);
        QVERIFY(dialogShown);
        QVERIFY(!page->m_pProgressDlg->isVisible());

        // The scanning look, the deep mode and the source by its file name.
        QCOMPARE(int(gApp.QuickScanFlag), 0);
        QCOMPARE(int(gApp.DeepScanFlag), 1);
        QCOMPARE(TicketFieldText(TicketField::ScanType), QStringLiteral("Deep Scan"));
        QCOMPARE(TicketFieldText(TicketField::FileSystem), QStringLiteral("FAT32"));
        QCOMPARE(page->m_strScanSourceText, QStringLiteral("Scanning save32.img"));
        QVERIFY(page->m_pFileListTree->isVisible());
        QVERIFY(!page->m_pNormalListTree->isVisible());
        QVERIFY(!page->m_pDeepScanLinkButton->isVisible());
        QVERIFY(!page->m_pSearchWidget->isVisible());
        QVERIFY(page->m_pDetailsViewAction->isChecked());
        QCOMPARE(page->m_pTimeValue->text(), QStringLiteral("Calculating..."));
        // The bar is a part of the main window (not shown here): shown in it.
        CustomScanWidget *bar = gApp.MainWnd->ScanBar;
        QVERIFY(bar->PauseButton->isVisibleTo(gApp.MainWnd) && !bar->PauseButton->isChecked());
        QVERIFY(bar->StopButtonOnResult->isVisibleTo(gApp.MainWnd));
        QVERIFY(!bar->m_pActionButton->isVisibleTo(gApp.MainWnd));
        QVERIFY(gPageState.ScanElapsedTimer.elapsed() < 5000);

        QVERIFY(QTest::qWaitFor([&] { return !finished.isEmpty(); }, 120000));
        QTest::qWait(100);
        QVERIFY2(ModelTotals() == m_freshDeep,
                 qPrintable(TotalsText(ModelTotals()) + QStringLiteral(" vs fresh ") + TotalsText(m_freshDeep)));
        // The live files fls lists are all there, by name.
        QSet<QString> names;
        for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next)
            names << Comparable(NameOf(e), false);
        const QMap<QString, FlsItem> fls = FlsTree(m_image);
        int live = 0;
        for (auto it = fls.begin(); it != fls.end(); ++it) {
            if (it->folder || it->deleted)
                continue;
            ++live;
            QVERIFY2(names.contains(Comparable(it.key().section(QLatin1Char('/'), -1), false)), qPrintable(it.key()));
        }
        QVERIFY(live >= 10);
        // The File List is offered, and its view holds every file found
        // once, under the folder of its upper-cased extension.
        QVERIFY(page->m_pFileListButton->isEnabled());
        QHash<quint32, QString> typeFolders;
        for (const FoundEntry *e : gApp.FoundIdIndex.values())
            if (e && e->typeState == kTypeLevelExtension)
                typeFolders.insert(e->id, NameOf(e));
        int files = 0;
        for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
            if (IsFolderEntry(*e))
                continue;
            const QString name = NameOf(e);
            const QString extension = name.contains(QLatin1Char('.')) ? name.section(QLatin1Char('.'), -1).trimmed().toUpper()
                                                                      : QString();
            QVERIFY2(e->typeState == kTypeLevelFile, qPrintable(name));
            QCOMPARE(typeFolders.value(e->typeParentId),
                     extension.isEmpty() ? QStringLiteral("NO EXTENSION FILES") : extension);
            QCOMPARE(TypeFolderFiles(e->typeParentId).count(const_cast<FoundEntry *>(e)), 1);
            ++files;
        }
        QVERIFY(files >= live);
        // A finished deep scan offers no further switch.
        QVERIFY(!page->m_pDeepScanLinkButton->isVisible());
        QVERIFY(page->m_pBackButton->isEnabled());
    }

    // Paused at once and stopped: the switched scan ends aborted with part
    // of the fresh result, and the page is a result browser again.
    void stopDuringSwitchedScan()
    {
        ScanResultPageWdgt *page = ScannedPage(false);
        QVERIFY(page);
        QSignalSpy finished(&page->Readers().m_FatThread, &QThread::finished);
        page->OnDeepScan();
        page->OnPause();
        QTest::qWait(300);
        QVERIFY(page->Readers().m_FatThread.isRunning());
        QCOMPARE(int(gApp.ScanPaused), 1);
        page->OnStop();
        QVERIFY(QTest::qWaitFor([&] { return !finished.isEmpty(); }, 5000));
        QTest::qWait(300);
        QVERIFY2(m_notices.contains(QStringLiteral("Scanning process aborted.")), qPrintable(m_notices.join(QLatin1Char(','))));
        QVERIFY2(ModelTotals().entries < m_freshDeep.entries, qPrintable(TotalsText(ModelTotals())));
        QVERIFY(page->m_pBackButton->isEnabled());
        QCOMPARE(int(gApp.ScanPaused), 0);
    }

    // Switches that leave the quick result alone: an optical or missing
    // source does nothing; a file system without a deep reader says so;
    // a job still running does nothing.
    void refused_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("message");
        QTest::newRow("optical") << "optical" << "";
        QTest::newRow("no source") << "none" << "";
        QTest::newRow("a file system without a reader") << "unknown" << "This file system cannot be scanned by this program.";
        QTest::newRow("reader running") << "running" << "";
    }

    void refused()
    {
        QFETCH(QString, source);
        QFETCH(QString, message);
        m_page.reset();
        ClearFoundModel();
        UseFatVolumeDrive();
        if (source == QLatin1String("unknown"))
            gApp.SelectedDrive->Volume()->FileSysKind = 0xEE;
        if (source == QLatin1String("none"))
            gApp.SelectedDrive = nullptr;
        gApp.OpticalSourceSelected = source == QLatin1String("optical");
        m_page = std::make_unique<ScanResultPageWdgt>();
        ScanResultPageWdgt *page = m_page.get();
        page->show();
        for (quint32 id = 16; id < 26; ++id)
            AddModelEntry(id, 5, kAttrFile, QStringLiteral("kept.bin"));
        gApp.QuickScanFlag = 1;
        gApp.DeepScanFlag = 0;
        page->m_pDeepScanLinkButton->setEnabled(true);
        bool readerStarted = false;
        page->ReaderStartStandIn = [&](quint8, ScanRoad, quint8) { readerStarted = true; };
        QSignalSpy started(page, &ScanResultPageWdgt::CleanListStarted);
        std::atomic<bool> release{false};
        if (source == QLatin1String("running"))
            page->Readers().m_FatThread.RoadStandIn = [&](FatScanRoad) {
                while (!release)
                    QThread::msleep(1);
            };
        if (source == QLatin1String("running")) {
            page->Readers().m_FatThread.StartScan(0);
            QVERIFY(QTest::qWaitFor([&] { return page->Readers().m_FatThread.isRunning(); }, 5000));
        }

        page->OnDeepScan();
        QTest::qWait(100);
        release = true;
        page->Readers().m_FatThread.wait(5000);

        QCOMPARE(started.count(), 0);
        QVERIFY(!readerStarted);
        QCOMPARE(gApp.FoundIdIndex.size(), 10);
        QCOMPARE(int(gApp.QuickScanFlag), 1);
        QVERIFY(page->m_pDeepScanLinkButton->isEnabled());
        QVERIFY(m_seen.isEmpty());
        QCOMPARE(m_notices, message.isEmpty() ? QStringList() : QStringList{message});
        gApp.OpticalSourceSelected = 0;
        ReleaseFatVolumeDrive();
    }
};

QTEST_MAIN(TestDeepScanSwitch)
#include "tst_deep_scan_switch.moc"
