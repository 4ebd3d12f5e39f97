// The scan result page as built and as prepared for a scan: its widgets in
// the three themes, three languages and two scales, the right tree's column
// presets, the reset of every per-scan value, the first list by source, and
// the small threads' signals.
#include "../kit/KitTestSupport.h"
#include "FakePlatform.h"

#include "core/FileHashing.h"
#include "disk/DriveRecords.h"
#include "platform/Platform.h"
#include "platform/SettingsStore.h"
#include "ui/kit/CustomHeader.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/QRoundProgressBar.h"
#include "ui/kit/ResultViews.h"
#include "ui/main/FloatingPanels.h"
#include "ui/results/CustomSearchWidget.h"
#include "ui/results/ScanResultPageWdgt.h"

#include <QAction>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>

#include <memory>

namespace {

// The scaled value is cut off, not rounded, as the checks expect: S(25, 1.25f) is 31.25 and gives
// 31, and S(255, 1.25f) is 318.75 and gives 318. With rounding, the second would be off by one
// pixel.
int S(int design, float scale)
{
    return int(float(design) * scale);
}

// The sections of the right tree that the user sees.
QList<int> VisibleColumns(QTreeWidget *tree)
{
    // Collects logical indexes in ascending order, so the result says which columns are shown, not
    // the order in which the header displays them.
    QList<int> shown;
    for (int column = 0; column < tree->columnCount(); ++column) {
        if (!tree->isColumnHidden(column))
            shown << column;
    }
    return shown;
}

} // namespace

// The tests share the globals gApp and gPageState and the in-memory settings store. Each test sets
// the globals it needs first and builds its page afterwards, and cleanup() puts the values back.
class TestResultPage : public QObject
{
    Q_OBJECT

private:
    // Created in initTestCase() and deleted in cleanupTestCase(). It is given the address of
    // m_store, so it must be gone before this object and its store are destroyed.
    platform::ScopedSettings *m_settings = nullptr;
    fakes::MemorySettingsProvider m_store;

    // An invalid QVariant removes the entry instead of storing an empty one, so a test can tell a
    // missing setting from a stored false.
    void SetLabService(const QVariant &value)
    {
        // The location comes from gApp.SettingsRegPath, so that path has to be set before the
        // first call.
        auto store = m_store.Open(platform::SettingsLocationForRegistryPath(gApp.SettingsRegPath));
        if (value.isValid())
            store->SetValue(QStringLiteral("LabService"), value);
        else
            store->Remove(QStringLiteral("LabService"));
    }

    // The returned pointer owns the page. It dies when the test function returns, also after a
    // failed check, and so before cleanup() resets the globals.
    std::unique_ptr<ScanResultPageWdgt> NewPage() { return std::make_unique<ScanResultPageWdgt>(); }

private slots:
    void initTestCase()
    {
        PrepareKitEnvironment();
        m_settings = new platform::ScopedSettings(&m_store);
    }

    void cleanupTestCase()
    {
        // Taken down in the reverse order of initTestCase(): the settings scope goes before the
        // kit environment it was created in.
        delete m_settings;
        FinishKitEnvironment();
    }

    void cleanup()
    {
        // Runs after every test and every data row. The resets belong here because a failed
        // QCOMPARE returns from the test at once; hashPreset, for example, would otherwise leave
        // hashing switched on for the next page.
        ResetKitState();
        gApp.HashDuringScanningOn = 0;
        gApp.HashAlgorithmList.clear();
        gApp.SelectedDrive = nullptr;
        gApp.OpticalSourceSelected = 0;
        SetLabService(QVariant());
    }

    // Every theme, language and scale: what a new page shows and hides, its
    // fixed sizes, the right tree's columns, and the theme's pictures.
    void newPageLayout_data()
    {
        QTest::addColumn<int>("theme");
        QTest::addColumn<int>("language");
        QTest::addColumn<float>("scale");
        QTest::addColumn<QString>("folder");
        // Three themes, three languages and two scales give 18 rows. The row name joins the
        // picture folder, the language number and the scale; the vibrant theme's folder is
        // "Rainbow".
        for (int theme : {int(ThemeVibrant), int(ThemeDark), int(ThemeLight)}) {
            const QString folder = theme == ThemeVibrant ? "Rainbow" : theme == ThemeDark ? "Dark" : "Light";
            for (int language : {int(LanguageEN), int(LanguageDE), int(LanguageIT)}) {
                for (float scale : {1.0f, 1.25f})
                    QTest::addRow("%s-%d-%.2f", qPrintable(folder), language, double(scale))
                        << theme << language << scale << folder;
            }
        }
    }
    void newPageLayout()
    {
        QFETCH(int, theme);
        QFETCH(int, language);
        QFETCH(float, scale);
        QFETCH(QString, folder);
        // Theme, language and scale must be set before NewPage(). Nothing is applied to the page
        // afterwards, so the checks below see only what construction made of these values.
        gApp.Theme = quint8(theme);
        UseLanguageAndScale(language, scale);
        auto page = NewPage();

        // The page itself never scales.
        QCOMPARE(page->size(), QSize(1050, 553));
        QCOMPARE(page->minimumSize(), QSize(1050, 553));
        // Building a page also publishes it in this global, so the pointer refers to the page just
        // made.
        QCOMPARE(gApp.ScanResultPageSelf, page.get());

        // Only the top bar and the time text are there before a scan.
        for (QWidget *hidden : std::initializer_list<QWidget *>{
                 page->m_pLeftPaneFrame, page->m_pNormalListTree, page->m_pFileListTree, page->m_pDeletedListTree,
                 page->m_pTagListTree, page->m_pClassicListButton, page->m_pFileListButton,
                 page->m_pDeletedListButton, page->m_pTagListButton, page->m_pSearchWidget, page->m_pFindButton,
                 page->m_pFindExpandButton, page->m_pFindSpacer, page->m_pItemStopButton, page->m_pItemLoadProgress,
                 page->m_pDeepScanLinkButton, page->m_pDeepScanCaption, page->m_pScanDetailsLinkButton,
                 page->m_pDeletedEmptyPanel, page->m_pTagEmptyPanel, page->m_pFilesFoundValue,
                 page->m_pScanStatusValue, page->m_pLabServicesButton})
            QVERIFY2(hidden->isHidden(), qPrintable(hidden->objectName()));
        // isHidden() is used instead of isVisible() because the page itself is never shown here;
        // isVisible() would be false for all its children, whatever their own state.
        for (QWidget *shown : std::initializer_list<QWidget *>{page->m_pBackButton, page->m_pViewTypeButton,
                                                                page->m_pMoreOptionsButton, page->m_pHelpButton,
                                                                page->m_pTimeValue, page->m_pTopBar})
            QVERIFY2(!shown->isHidden(), qPrintable(shown->objectName()));
        // The cast gives both arguments the same type, which QCOMPARE needs.
        QCOMPARE(page->centralWidget(), static_cast<QWidget *>(page->m_pPageBackground));

        // Sizes times the scale, truncated.
        QCOMPARE(page->m_pBackButton->size(), QSize(S(25, scale), S(25, scale)));
        QCOMPARE(page->m_pTopBar->height(), S(28, scale));
        // At scale 1.25 the width is exactly 15, while the height of 16.25 becomes 16.
        QCOMPARE(page->m_pFindExpandButton->size(), QSize(S(12, scale), S(13, scale)));
        QCOMPARE(page->m_pSearchWidget->size(), QSize(S(160, scale), S(22, scale)));
        QCOMPARE(page->m_pNormalListTree->minimumWidth(), S(255, scale));
        QCOMPARE(page->m_pStatusLineLabel->width(), S(240, scale));
        // This one keeps its design pixels.
        QCOMPARE(page->m_pScanStatusValue->size(), QSize(240, 30));

        // The language tables.
        const int deleted = language == LanguageIT ? 102 : language == LanguageDE ? 95 : 75;
        // At 1.25 the widths are 93 for English (93.75), 118 for German (118.75) and 127 for
        // Italian (127.5).
        QCOMPARE(page->m_pDeletedListButton->width(), S(deleted, scale));
        // The languages with the wider button get the smaller gap. After truncation only the
        // English gap grows with the scale, from 5 to 6 (6.25); German stays at 2 (2.5) and
        // Italian at 1 (1.25).
        const int gap = language == LanguageIT ? 1 : language == LanguageDE ? 2 : 5;
        QCOMPARE(page->m_pListButtonsLayout->columnMinimumWidth(0), S(gap, scale));
        // The point size depends on the language alone; the same value is expected at both scales.
        QCOMPARE(page->m_pClassicListButton->font().pointSize(), language == LanguageEN ? 10 : 9);
        QCOMPARE(page->m_pRunLabel->width(), S(language == LanguageIT ? 40 : language == LanguageDE ? 70 : 30, scale));
        QCOMPARE(page->m_pDeepScanLinkButton->width(), S(language == LanguageDE ? 80 : 70, scale));

        // The right tree: 18 columns, six shown at the details widths, sorted
        // by the name.
        QTreeWidget *tree = page->m_pRightTree;
        QCOMPARE(tree->columnCount(), 18);
        // The page keeps its own column count beside the tree's, and the two have to agree.
        QCOMPARE(page->m_nRightTreeColumns, 18u);
        QCOMPARE(VisibleColumns(tree), (QList<int>{0, 1, 4, 7, 8, 17}));
        // Column 17 is shown as well, but its width is checked only in hashPreset().
        const std::pair<int, int> widths[] = {{0, 300}, {1, 80}, {4, 80}, {7, 145}, {8, 145}};
        for (const auto &width : widths)
            QCOMPARE(tree->header()->sectionSize(width.first), S(width.second, scale));
        // Both date columns show a whole date at their first width.
        const QDateTime widest(QDate(2026, 9, 30), QTime(12, 59));
        // The rows are drawn in Roboto 10.
        const int dateWidth = QFontMetrics(QFont(QStringLiteral("Roboto"), 10)).horizontalAdvance(
            QLocale::c().toString(widest, QStringLiteral("MMM dd, yyyy hh:mm AP")));
        // The text needs the style's margin on both sides plus 4 spare pixels. The section is 145
        // pixels wide at scale 1.0 and 181 at 1.25 (181.25 truncated), while the font stays at 10
        // points.
        for (int column : {7, 8})
            QVERIFY2(dateWidth + 2 * tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 4
                         <= tree->header()->sectionSize(column),
                     qPrintable(QStringLiteral("column %1, date %2 pixels").arg(column).arg(dateWidth)));
        QCOMPARE(tree->header()->sortIndicatorSection(), 0);
        QCOMPARE(tree->header()->sortIndicatorOrder(), Qt::AscendingOrder);
        // The details tree sorts its rows itself (QTreeView's own sort stays off).
        QVERIFY(page->m_pRightTree->isSortingEnabled());
        // The leading spaces are part of the header text. It is English in the German and Italian
        // rows too, because no translator is installed in this test; the language changes only the
        // size tables here.
        QCOMPARE(tree->headerItem()->text(0), QStringLiteral("       File Name"));

        // Pictures from the theme's folder, colours of the theme.
        QVERIFY(page->m_pBackButton->styleSheet().contains("/Res/" + folder + "/img_BackButton.png"));
        QVERIFY(page->m_pClassicListButton->styleSheet().contains("/Res/" + folder + "/img_TreeList.png"));
        // The tag pictures exist in every theme, not only the vibrant one.
        QVERIFY(!page->m_pTagListButton->icon().pixmap(21).isNull());
        // An icon whose picture file can't be loaded raises no error, it just yields a null
        // pixmap. That is why the pixmap is tested and not the icon.
        QVERIFY(!page->m_pRightTree->headerItem()->icon(17).pixmap(15).isNull());
        const char *link = theme == ThemeVibrant ? "#00D7FF" : theme == ThemeDark ? "#67C2FF" : "#026FF3";
        QVERIFY(page->m_pScanDetailsLinkButton->styleSheet().contains(QLatin1String(link)));
        QVERIFY(!page->m_pRightTree->styleSheet().isEmpty());
        QCOMPARE(page->m_pTopBar->styleSheet(), gApp.ThemeStyleStrings[theme == ThemeVibrant ? 57 : theme == ThemeDark ? 12 : 15]);

        // Generate Hash is offered while files are not hashed during scans.
        QVERIFY(page->m_pGenerateHashAction->isVisible());
        // Save Scan has no place in the menu of a new page; InitScanView() makes it visible,
        // though still disabled.
        QVERIFY(!page->m_pSaveScanAction->isVisible());
    }

    // The page's texts go through the translation of its own context.
    void textsAreTranslated()
    {
        QTranslator german;
        // The environment must give the path of the German translation file. The test ends here
        // when it can't be loaded.
        QVERIFY(german.load(qEnvironmentVariable("SX_RESULTS_TRANSLATION")));
        QCoreApplication::installTranslator(&german);
        UseLanguageAndScale(LanguageDE, 1.0f);
        auto page = NewPage();
        // Removed before the checks, so they read the texts the widgets stored while the page was
        // built, and no later test inherits the German translator.
        QCoreApplication::removeTranslator(&german);
        QCOMPARE(page->m_pClassicListButton->text(), QStringLiteral("Klassische Liste"));
        QCOMPARE(page->m_pTimeValue->text(), QStringLiteral("Wird berechnet..."));
        QCOMPARE(page->m_pBackButton->toolTip(), QStringLiteral("Zurück"));
        QCOMPARE(page->m_pRightTree->headerItem()->text(0), QStringLiteral("       Dateiname"));
    }

    // The lab-service button joins the top bar only when "LabService" is true.
    void labServiceButton_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("shown");
        // The invalid value removes the entry, which shows that a missing setting counts as false.
        QTest::newRow("missing") << QVariant() << false;
        QTest::newRow("false") << QVariant(false) << false;
        QTest::newRow("true") << QVariant(true) << true;
    }
    void labServiceButton()
    {
        QFETCH(QVariant, value);
        QFETCH(bool, shown);
        SetLabService(value);
        auto page = NewPage();
        QCOMPARE(!page->m_pLabServicesButton->isHidden(), shown);
        // Hiding is not the whole difference: without the setting the button must not be a child
        // of the top bar at all.
        QCOMPARE(page->m_pLabServicesButton->parentWidget() == page->m_pTopBar, shown);
    }

    // Hashing during scans with two chosen algorithms: the two hash columns
    // at the hash preset, and no Generate Hash entry.
    void hashPreset_data()
    {
        QTest::addColumn<float>("scale");
        QTest::newRow("1.0") << 1.0f;
        QTest::newRow("1.25") << 1.25f;
    }
    void hashPreset()
    {
        QFETCH(float, scale);
        gApp.UiScale = scale;
        // The hash settings must be in place before the page is built, since the columns are
        // checked with no further call on the page.
        gApp.HashDuringScanningOn = 1;
        gApp.HashAlgorithmList = {HashMd5, HashSha256};
        auto page = NewPage();
        QTreeWidget *tree = page->m_pRightTree;
        QCOMPARE(tree->columnCount(), 20);
        QCOMPARE(VisibleColumns(tree), (QList<int>{0, 1, 4, 7, 8, 17, 18, 19}));
        // The name and date columns are narrower than in the details preset to make room. At 1.25
        // the name gets 193 pixels (193.75), a date 112 (112.5) and column 17 gets 18 (18.75).
        const std::pair<int, int> widths[] = {{0, 155}, {1, 80}, {4, 80}, {7, 90}, {8, 90}, {17, 15}, {18, 80}};
        for (const auto &width : widths)
            QCOMPARE(tree->header()->sectionSize(width.first), S(width.second, scale));
        // The hash columns follow the 18 fixed ones in the order of the algorithm list: MD5 at 18,
        // SHA256 at 19.
        QCOMPARE(tree->headerItem()->text(18), QString("    MD5"));
        QCOMPARE(tree->headerItem()->text(19), QString("    SHA256"));
        QVERIFY(!page->m_pGenerateHashAction->isVisible());

        // One algorithm is not enough for the hash columns.
        gApp.HashAlgorithmList = {HashMd5};
        // Hashing is still switched on here; only the list got shorter. The second page reads it
        // while the first is still alive.
        auto single = NewPage();
        QCOMPARE(single->m_pRightTree->columnCount(), 18);
    }

    // InitScanView puts back every value a previous scan or page left.
    void initScanViewResets()
    {
        gApp.UiScale = 1.25f;
        auto page = NewPage();
        // Dirty everything first.
        page->TreeFeed().NextExtensionId = 77;
        page->TreeFeed().EntriesSinceExpand = 9;
        gApp.FoundTotalBytes = 1;
        gApp.FoundFileCount = gApp.FoundFolderCount = gApp.FoundEntryCount = 2;
        gApp.FoundFileNotifyCount = 3;
        gApp.EntriesFoundCount = 4;
        gPageState.ThumbIconSize = {{1, 1}};
        // The last of the six values, 10, lands in SelFolders, the one field that has to survive
        // the reset.
        for (ListSelectionCounters &list : page->m_Selection)
            list = {5, 6, 7, 8, 9, 10};
        gPageState.SelectionTotals.Bytes.fill(11);
        gPageState.SelectionTotals.Files.fill(12);
        gPageState.SelectionTotals.Folders.fill(13);
        page->m_nProgressMax = 14;
        page->m_strElapsedText = "x";
        page->m_strTimeLeftText = "y";
        page->m_bRecoverFlowFlag = 1;
        gApp.ScanPaused = 1;
        gApp.LowMemoryStop = 1;
        gApp.ScanStopRequested = 1;
        gApp.SavingStopRequested = 1;
        gApp.ScanRunning = 1;
        gPageState.SaveAbortAnswered = 1;
        gApp.PreviewExtractBusy = gApp.CheckPropagationBusy = gApp.RightPaneFillBusy = 1;
        gPageState.CleaningFoundLists = 1;
        gPageState.ApfsOpenFailed = 1;
        gApp.ResultRootCreated = 1;
        gApp.DetailsViewActive = 0;
        gPageState.ThumbViewShown = 1;
        gPageState.ColumnViewShown = 1;
        gApp.ResultViewMode = 3;
        gPageState.ResumedFromScanInfo = 1;
        gApp.ScanInfoStored = 1;
        gPageState.ExtensionIconCache.insert("jpg", QIcon());
        gApp.ScanPhase = 5;
        gApp.PhaseText = "Phase 3 of 4";
        page->m_pNormalListTree->addTopLevelItem(new QTreeWidgetItem({"left"}));
        page->m_pRightTree->addTopLevelItem(new QTreeWidgetItem({"right"}));
        page->m_pDeletedListTree->addTopLevelItem(new QTreeWidgetItem({"kept"}));
        // The row is backed up and then cleared from the visible tree, so an empty tree alone
        // proves nothing; InitScanView() must also empty the kept list, which is checked further
        // down.
        page->BackupDeletedListTree();
        page->m_pDeletedListTree->clear();
        page->m_pClassicListButton->setChecked(true);
        page->m_pStatusLineLabel->setText("old");
        page->m_pDeepScanLinkButton->show();
        page->m_pSearchWidget->show();
        page->m_pLookingInValue->setText("/old");
        gApp.MainWnd->AboutAction->setEnabled(true);
        // The scan bar belongs to the main window and not to the page, so its state outlives a
        // page and has to be reset through gApp.
        CustomScanWidget *bar = gApp.MainWnd->ScanBar;
        bar->StopButtonOnOther->show();
        // setChecked() has no effect on a button that isn't checkable, so this has to come first.
        bar->PauseButton->setCheckable(true);
        bar->PauseButton->setChecked(true);

        // The only call between dirtying and checking, so every change seen below is its work.
        page->InitScanView();

        // The counter restarts at this high base and not at zero; the base still fits below
        // 2147483647, the largest signed 32-bit value.
        QCOMPARE(page->TreeFeed().NextExtensionId, 2100000000u);
        QCOMPARE(page->TreeFeed().EntriesSinceExpand, 0u);
        QCOMPARE(gApp.FoundTotalBytes, quint64(0));
        // One check covers three counters; with none of them reset the sum would be 6.
        QCOMPARE(gApp.FoundFileCount + gApp.FoundFolderCount + gApp.FoundEntryCount, 0u);
        QCOMPARE(gApp.FoundFileNotifyCount, 0u);
        QCOMPARE(gApp.EntriesFoundCount.load(), 0u);
        QCOMPARE(gPageState.ThumbIconSize[0], 77u);
        QCOMPARE(gPageState.ThumbIconSize[1], 77u);
        for (const ListSelectionCounters &list : page->m_Selection) {
            // Without any reset this sum would be 5 + 6 + 7 + 8 + 9 = 35.
            QCOMPARE(list.MarkedBytes + list.MarkedFiles + list.MarkedFolders + list.SelBytes + list.SelFiles, qint64(0));
            QCOMPARE(list.SelFolders, qint64(10)); // the published folder counts are kept
        }
        for (int m = 0; m < 4; ++m) {
            QCOMPARE(gPageState.SelectionTotals.Bytes[m], qint64(0));
            QCOMPARE(gPageState.SelectionTotals.Files[m], 0);
            QCOMPARE(gPageState.SelectionTotals.Folders[m], 0);
        }
        QCOMPARE(page->m_nProgressMax, 0u);
        QVERIFY(page->m_strElapsedText.isEmpty() && page->m_strTimeLeftText.isEmpty());
        QCOMPARE(page->m_bRecoverFlowFlag, quint8(0));
        // These flags are atomics, hence load(). ScanRunning is among them: preparing the page
        // clears the flag and does not itself mark a scan as running.
        for (const auto *flag : {&gApp.ScanPaused, &gApp.LowMemoryStop, &gApp.ScanStopRequested,
                                 &gApp.SavingStopRequested, &gApp.ScanRunning, &gPageState.SaveAbortAnswered,
                                 &gApp.PreviewExtractBusy, &gApp.CheckPropagationBusy, &gApp.RightPaneFillBusy,
                                 &gPageState.CleaningFoundLists, &gPageState.ApfsOpenFailed})
            QCOMPARE(flag->load(), quint8(0));
        QCOMPARE(gApp.ResultRootCreated, quint8(0));
        // The details view is the default: its flag goes back to 1, the thumbnail and column flags
        // to 0, and the list mode to 1.
        QCOMPARE(gApp.DetailsViewActive, quint8(1));
        QCOMPARE(gPageState.ThumbViewShown + gPageState.ColumnViewShown, 0);
        QCOMPARE(gApp.ResultViewMode, 1u);
        QCOMPARE(gPageState.ResumedFromScanInfo, quint8(0));
        QCOMPARE(gApp.ScanInfoStored, quint8(0));
        QVERIFY(gPageState.ExtensionIconCache.isEmpty());
        // The phase number restarts at 2 although the text says "Phase 1 of 1". The label receives
        // that text too but stays hidden, as checked below.
        QCOMPARE(gApp.ScanPhase.load(), 2u);
        QCOMPARE(gApp.PhaseText, QStringLiteral("Phase 1 of 1"));
        QCOMPARE(page->m_pPhaseLabel->text(), QStringLiteral("Phase 1 of 1"));

        // The views: emptied, the scanning look shown.
        QCOMPARE(page->m_pNormalListTree->topLevelItemCount() + page->m_pRightTree->topLevelItemCount(), 0);
        QVERIFY(page->m_KeptDeletedList.IsEmpty());
        QVERIFY(page->m_pStatusLineLabel->text().isEmpty());
        QVERIFY(!page->m_pLeftPaneFrame->isHidden());
        for (MyOverrideButton *button : {page->m_pClassicListButton, page->m_pFileListButton,
                                         page->m_pDeletedListButton, page->m_pTagListButton}) {
            QVERIFY(!button->isChecked());
            QVERIFY(!button->isHidden());
        }
        // The four list buttons appear, but no left tree does yet; SelectInitialListMode() picks
        // the one to show.
        for (QWidget *tree : std::initializer_list<QWidget *>{page->m_pNormalListTree, page->m_pFileListTree,
                                                               page->m_pDeletedListTree, page->m_pTagListTree})
            QVERIFY(tree->isHidden());
        QVERIFY(!page->m_pBackButton->isEnabled());
        QVERIFY(!gApp.MainWnd->AboutAction->isEnabled());
        QVERIFY(page->m_pDeepScanLinkButton->isHidden());
        QVERIFY(page->m_pSearchWidget->isHidden());
        QVERIFY(!page->m_pScanDetailsLinkButton->isHidden());
        QVERIFY(page->m_pPhaseLabel->isHidden());
        QCOMPARE(page->m_pTimeValue->text(), QStringLiteral("Calculating..."));
        QCOMPARE(page->m_pTimeValue->size(), QSize(300, 37));
        // This label was 240 by 30 on the new page at both scales. Now it has those numbers times
        // 1.25: 300, and 37.5 cut to 37.
        QCOMPARE(page->m_pScanStatusValue->size(), QSize(300, 37));
        QVERIFY(page->m_pLookingInValue->text().isEmpty());
        QVERIFY(bar->StopButtonOnOther->isHidden());
        QVERIFY(!bar->StopButtonOnResult->isHidden());
        QVERIFY(!bar->PauseButton->isHidden());
        QVERIFY(!bar->PauseButton->isChecked());
        // The ring is optional: if the bar has none, these two checks are skipped.
        if (auto *ring = bar->findChild<QRoundProgressBar *>()) {
            QCOMPARE(ring->maximum(), 100.0);
            QCOMPARE(ring->value(), 0.0);
        }
        // Save Scan and Export File List wait for the end of the scan.
        QVERIFY(page->m_pSaveScanAction->isVisible() && !page->m_pSaveScanAction->isEnabled());
        QVERIFY(page->m_pExportFileListAction->isVisible() && !page->m_pExportFileListAction->isEnabled());
    }

    void photoProductHasNoExportAction()
    {
        // Set before the page is built. Only the export entry depends on it here; Save Scan
        // behaves as in the other product.
        gApp.Product = ProductPhotoRecovery;
        auto page = NewPage();
        page->InitScanView();
        QVERIFY(!page->m_pExportFileListAction->isVisible());
        QVERIFY(page->m_pSaveScanAction->isVisible() && !page->m_pSaveScanAction->isEnabled());
    }

    // A status text that fits is shown whole; a longer one is elided and
    // becomes the tool tip.
    void labelRule()
    {
        // A bare label is enough, because SetFittedText() takes any QLabel. The fixed width gives
        // the text a known limit.
        QLabel label;
        label.setFixedWidth(100);
        SetFittedText(&label, "short");
        QCOMPARE(label.text(), QStringLiteral("short"));
        QVERIFY(label.toolTip().isEmpty());
        // 200 letters in 100 pixels would leave half a pixel for each, so this text can't fit in
        // any usable font.
        const QString longText(200, QLatin1Char('W'));
        SetFittedText(&label, longText);
        // 0x2026 is the single ellipsis character, not three dots.
        QVERIFY(label.text().endsWith(QChar(0x2026)));
        QVERIFY(label.fontMetrics().horizontalAdvance(label.text()) <= 100);
        QCOMPARE(label.toolTip(), longText);
    }

    // The first list of a scan by its source.
    void initialListMode_data()
    {
        QTest::addColumn<int>("kind"); // -1: no drive
        QTest::addColumn<int>("fileSys");
        QTest::addColumn<int>("marker");
        QTest::addColumn<bool>("optical");
        QTest::addColumn<int>("mode");
        // There is no drive in this row, yet the result differs from "no source": the optical flag
        // alone leads to mode 2.
        QTest::newRow("optical disc") << -1 << 0 << 0 << true << 2;
        QTest::newRow("no source") << -1 << 0 << 0 << false << 1;
        QTest::newRow("fixed disk") << 0 << 0 << 0 << false << 1;
        QTest::newRow("removable disk") << 4 << 0 << 0 << false << 1;
        QTest::newRow("disk image") << 6 << 0 << 0 << false << 1;
        QTest::newRow("removable image") << 9 << 0 << 0 << false << 1;
        // Both conditions count. FAT with marker 16 gives mode 1, while NTFS with the same marker
        // and FAT with marker 0 both give mode 2.
        QTest::newRow("lost FAT volume") << 1 << int(FileSysFat) << 16 << false << 1;
        // Only a lost FAT volume starts in the folder tree.
        QTest::newRow("lost NTFS volume") << 1 << int(FileSysNtfs) << 16 << false << 2;
        QTest::newRow("NTFS volume") << 1 << int(FileSysNtfs) << 0 << false << 2;
        QTest::newRow("exFAT volume") << 1 << int(FileSysExFat) << 0 << false << 2;
        QTest::newRow("AFF4-L image") << 7 << int(FileSysLogicalImage) << 0 << false << 2;
        QTest::newRow("FAT volume") << 1 << int(FileSysFat) << 0 << false << 2;
        QTest::newRow("volume image") << 7 << int(FileSysFat) << 0 << false << 2;
    }
    void initialListMode()
    {
        QFETCH(int, kind);
        QFETCH(int, fileSys);
        QFETCH(int, marker);
        QFETCH(bool, optical);
        QFETCH(int, mode);
        Drive *drive = nullptr;
        if (kind >= 0) {
            drive = NewDrive(quint8(kind));
            // The volume fields are written only for the kinds that the rows describe as volumes
            // or logical images; the four disk kinds keep what NewDrive() gave them.
            if (drive->Record && kind != 0 && kind != 4 && kind != 6 && kind != 9) {
                drive->Volume()->FileSysKind = quint8(fileSys);
                drive->Volume()->RawRegion = quint8(marker);
            }
        }
        gApp.SelectedDrive = drive;
        gApp.OpticalSourceSelected = optical ? 1 : 0;
        auto page = NewPage();
        page->InitScanView();
        // Must follow InitScanView(), which sets ResultViewMode back to 1; in the reverse order a
        // choice of mode 2 would be lost.
        page->SelectInitialListMode();
        QCOMPARE(gApp.ResultViewMode, quint32(mode));
        QCOMPARE(!page->m_pNormalListTree->isHidden(), mode == 1);
        QCOMPARE(!page->m_pFileListTree->isHidden(), mode == 2);
        QVERIFY(page->m_pDeletedListTree->isHidden() && page->m_pTagListTree->isHidden());
        QVERIFY(page->m_pClassicListButton->isEnabled());
        // The classic list can be chosen in both modes, the file list only when the scan starts in
        // it.
        QCOMPARE(page->m_pFileListButton->isEnabled(), mode == 2);
        QVERIFY(!page->m_pDeletedListButton->isEnabled() && !page->m_pTagListButton->isEnabled());
        // The global is cleared before the drive is freed because the page lives until the end of
        // this function and must not find a dangling pointer. In the two rows without a drive,
        // FreeDrive() gets null.
        gApp.SelectedDrive = nullptr;
        FreeDrive(drive);
    }

    // The busy picture: a job that ends before the first tick gets one
    // finish and no picture; a running job a picture per tick, then one
    // finish.
    void scanAnimation()
    {
        ThreadScanAnimation animation;
        QSignalSpy start(&animation, &ThreadScanAnimation::ImageRotateStart);
        QSignalSpy image(&animation, &ThreadScanAnimation::SetImageAtIndex);
        QSignalSpy finish(&animation, &ThreadScanAnimation::ImageRotateFinish);
        gApp.ScanRunning = 0;
        animation.StartAnimation();
        // Checked without waiting: the start signal must be sent before StartAnimation() returns.
        // The finish comes later, so it is polled for.
        QCOMPARE(start.count(), 1);
        QTRY_COMPARE(finish.count(), 1);
        // The pause gives a second finish or a late picture time to arrive, which the two counts
        // below would then show.
        QTest::qWait(250);
        QCOMPARE(finish.count(), 1);
        QCOMPARE(image.count(), 0);

        gApp.ScanRunning = 1;
        // The same object is started again and the spies keep counting, so the finish of this run
        // is number 2.
        animation.StartAnimation();
        QTRY_VERIFY(image.count() >= 3);
        gApp.ScanRunning = 0;
        QTRY_COMPARE(finish.count(), 2);
        const int pictures = image.count();
        QTest::qWait(250);
        // No picture may follow the finish, or the busy picture would go on changing after the
        // scan.
        QCOMPARE(image.count(), pictures);
        QCOMPARE(finish.count(), 2);
    }

    // The view threads hand their request to the GUI thread once per pass.
    void viewThreadsEmitOncePerPass()
    {
        QTreeExpandThread expand;
        QSignalSpy expanded(&expand, &QTreeExpandThread::SetExpandTree);
        expand.StartExpand(4242);
        // wait() blocks this thread without running its event loop. The count is still right,
        // because QSignalSpy connects directly and records the signal in the thread that emits it.
        QVERIFY(expand.wait(5000));
        QCOMPARE(expanded.count(), 1);
        // The number given to StartExpand() must come back unchanged as the signal's argument.
        QCOMPARE(expanded.first().first().value<unsigned long>(), 4242ul);

        QConvertImageThread convert;
        QSignalSpy converted(&convert, &QConvertImageThread::ConvertImage);
        convert.StartConvert();
        QVERIFY(convert.wait(5000));
        QCOMPARE(converted.count(), 1);

        QFilterThread filter;
        QSignalSpy filtered(&filter, &QFilterThread::OnTreeFilterStart);
        // This thread takes no request value and is started with QThread's own start();
        // InheritPriority is its default priority.
        filter.start(QThread::InheritPriority);
        QVERIFY(filter.wait(5000));
        QCOMPARE(filtered.count(), 1);
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc include below is required
// because a class with Q_OBJECT is declared in this source file.
QTEST_MAIN(TestResultPage)
#include "tst_result_page.moc"
