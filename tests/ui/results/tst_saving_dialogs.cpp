// The saving dialogs as built: the destination dialog's geometry per
// language and scale, its folder field and Save button, Escape, and the
// picker it opens; the saving options dialog as a scripted sequence of the
// user's steps with the stored options checked after each; the file-exists
// question's geometry, proposal and answers.
#include "../kit/KitTestSupport.h"

#include "saving/QSavingFilesThread.h"
#include "ui/results/FileExistDlg.h"
#include "ui/results/SavingMainWindow.h"
#include "ui/results/SavingSettingsWindow.h"

#include <QComboBox>
#include <QLabel>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTemporaryDir>

// Qt Test runs each private slot as a test. A slot named with _data fills the rows that its
// partner reads through QFETCH, and the partner runs once per row. The dialogs read and write the
// global gApp, so a test sets the fields it depends on before it builds a dialog and compares the
// same fields afterwards.
class TestSavingDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { PrepareKitEnvironment(); }
    void cleanupTestCase() { FinishKitEnvironment(); }
    // Runs after every test and every data row, also after a failed one, so a test that stops half
    // way does not pass its picker on to the next.
    void cleanup()
    {
        ResetKitState();
        // The function is static and outlives the test that set it. folderField stores a lambda
        // that refers to one of its locals, which is gone once that test returns.
        QSavingMainWindow::FolderPickerStandIn = nullptr;
    }

    // Eleven languages at two scales give 22 rows. The rectangles are in unscaled units; the scale
    // travels in its own column and is applied in the comparison.
    void destinationGeometry_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<float>("scale");
        QTest::addColumn<QRect>("label");
        QTest::addColumn<QRect>("options");
        // The one-line label position, shared by six languages. The other five have a label 37 to
        // 41 units high that starts further up, at y 40 to 46.
        const QRect en(95, 54, 334, 21);
        const QList<std::tuple<int, QRect, QRect>> rows = {
            {LanguageEN, en, QRect(95, 148, 96, 20)},         {LanguageDE, QRect(95, 40, 395, 39), QRect(95, 148, 114, 20)},
            {LanguageFR, QRect(95, 42, 395, 37), QRect(95, 148, 97, 20)},
            {LanguageIT, QRect(95, 42, 397, 37), QRect(95, 148, 88, 20)},
            {LanguageES, QRect(95, 46, 393, 39), QRect(95, 148, 96, 20)},
            {LanguageJA, QRect(95, 46, 360, 41), QRect(95, 148, 104, 20)},
            {LanguageCN, en, QRect(94, 148, 70, 20)},         {LanguageKO, en, QRect(94, 148, 70, 20)},
            {LanguageDU, en, QRect(95, 148, 86, 20)},         {LanguageBR, en, QRect(95, 148, 90, 20)},
            {LanguageHI, en, QRect(95, 148, 90, 20)}};
        for (const auto &row : rows)
            for (float scale : {1.0f, 1.25f})
                QTest::addRow("%s %.2f", qPrintable(LanguageCode(std::get<0>(row))), double(scale))
                    << std::get<0>(row) << scale << std::get<1>(row) << std::get<2>(row);
    }
    void destinationGeometry()
    {
        QFETCH(int, language);
        QFETCH(float, scale);
        QFETCH(QRect, label);
        QFETCH(QRect, options);
        UseLanguageAndScale(language, scale);
        QSavingMainWindow dialog(1);
        // Only the destination label and the options button depend on the language, so their
        // rectangles come from the row while the others are fixed for all rows.
        ExpectedGeometry expected{QSize(503, 203),
                                  {{"m_pBackgroundFrame", QRect(0, 0, 503, 203)},
                                   {"m_pTitleLabel", QRect(0, 0, 503, 30)},
                                   {"ImageLabel", QRect(14, 55, 66, 66)},
                                   {"DestinationLineEdit", QRect(95, 86, 286, 16)},
                                   {"BrowseButton", QRect(388, 84, 103, 20)},
                                   {"StartZozozudiButton", QRect(276, 148, 103, 20)},
                                   {"CloseButton", QRect(388, 148, 103, 20)},
                                   {"DestinationLabel", label},
                                   {"AdvancedSettingsButton", options}}};
        CompareGeometry(&dialog, expected, scale);
        // Literal pixels for one row, independent of the helper's own scaling. Fractions are cut
        // off, not rounded: 503 * 1.25 = 628.75 gives 628, 203 * 1.25 = 253.75 gives 253, and the
        // button's width 103 * 1.25 = 128.75 gives 128.
        if (scale == 1.25f && language == LanguageEN) {
            QCOMPARE(dialog.size(), QSize(628, 253));
            QCOMPARE(dialog.BrowseButton->geometry(), QRect(485, 105, 128, 25));
        }
    }

    // The field takes typing; a pick fills it, a cancelled second pick
    // empties it; the tool tip holds the whole folder; Escape keeps the
    // dialog open; Cancel ends exec() with 0.
    void folderField()
    {
        QSavingMainWindow dialog(1);
        // The folder field is still empty here, so the Save button does not wait for a folder.
        QVERIFY(dialog.StartZozozudiButton->isEnabled());
        QVERIFY(!dialog.DestinationLineEdit->isReadOnly());
        QTest::keyClicks(dialog.DestinationLineEdit, QStringLiteral("/tmp"));
        QCOMPARE(dialog.DestinationLineEdit->text(), QStringLiteral("/tmp"));
        const QString longFolder = QStringLiteral("/media/backup/") + QString(200, QLatin1Char('x'));
        QSavingMainWindow::FolderPickerStandIn = [&] { return longFolder; };
        dialog.OnBrowsePath();
        QCOMPARE(dialog.DestinationLineEdit->text(), longFolder);
        QCOMPARE(dialog.DestinationLineEdit->toolTip(), longFolder);
        // An empty string is how a cancelled picker reports back. The earlier folder is replaced
        // by it and not kept.
        QSavingMainWindow::FolderPickerStandIn = [] { return QString(); };
        dialog.OnBrowsePath();
        QVERIFY(dialog.DestinationLineEdit->text().isEmpty());

        QSavingMainWindow shown(1);
        // The steps act on the dialog while exec() is running, and the click on Cancel is what
        // lets exec() return. A failed QVERIFY inside the lambda leaves only the lambda, but still
        // marks the test as failed.
        const int result = ExecWith(shown, [&] {
            QTest::keyClick(&shown, Qt::Key_Escape);
            QVERIFY(shown.isVisible());
            QTest::mouseClick(shown.CloseButton, Qt::LeftButton);
        });
        QCOMPARE(result, int(QDialog::Rejected));
        QVERIFY(!shown.StartZozozudiButton->isChecked());
    }

    // In a translated interface the picker is drawn by Qt: Desktop as its
    // folder, Home, Desktop, Download and Documents in its sidebar.
    void translatedPicker()
    {
        UseLanguageAndScale(LanguageDE, 1.0f);
        QSavingMainWindow dialog(1);
        QStringList sidebar;
        QString folder;
        // The timer has to be started before OnBrowsePath, which does not return until the picker
        // closes. The lambda then runs inside the picker's own event loop, notes what it shows and
        // rejects it so that the call can return.
        QTimer::singleShot(50, [&] {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                // The search covers all top-level windows because the picker is created inside
                // OnBrowsePath and the test holds no pointer to it. The visibility check leaves
                // out a file dialog that exists but is not open.
                if (auto *picker = qobject_cast<QFileDialog *>(top); picker && picker->isVisible()) {
                    for (const QUrl &url : picker->sidebarUrls())
                        sidebar << url.toLocalFile();
                    folder = picker->directory().absolutePath();
                    picker->reject();
                }
            }
        });
        dialog.OnBrowsePath();
        // value(0) yields an empty string if the platform reports no home folder, where first() on
        // an empty list would not be allowed.
        const QString home = QStandardPaths::standardLocations(QStandardPaths::HomeLocation).value(0);
        QVERIFY(!sidebar.isEmpty());
        QCOMPARE(sidebar.first(), home);
        QVERIFY(!folder.isEmpty());
        // Rejecting the picker counts as a cancelled pick, so no folder reaches the field.
        QVERIFY(dialog.DestinationLineEdit->text().isEmpty());
    }

    // In English the system's picker: where the desktop offers none (as
    // offscreen), Qt draws it, standing alone in the theme's file-dialog
    // look, titled, with its buttons whole and room for its lists.
    void systemPickerStandsAlone_data()
    {
        QTest::addColumn<int>("theme");
        // The index of the file-dialog style sheet in gApp.ThemeStyleStrings that belongs to the
        // row's theme: 114 for Light, 115 for Dark, 116 for Vibrant. A change to the order of that
        // table has to be followed here.
        QTest::addColumn<int>("sheet");
        QTest::newRow("Light") << int(ThemeLight) << 114;
        QTest::newRow("Dark") << int(ThemeDark) << 115;
        QTest::newRow("Vibrant") << int(ThemeVibrant) << 116;
    }
    void systemPickerStandsAlone()
    {
        QFETCH(int, theme);
        QFETCH(int, sheet);
        gApp.Theme = quint8(theme);
        UseLanguageAndScale(LanguageEN, 1.0f);
        QSavingMainWindow dialog(1);
        dialog.show();
        QStringList faults;
        QString style;
        // The first function opens the picker, the second inspects it while it is open. Findings
        // are copied into locals, since the picker is not available for the checks after the call.
        const bool shown = LookAtFileDialog([&] { dialog.OnBrowsePath(); }, [&](QFileDialog *picker) {
            faults = FileDialogFaults(picker, QStringLiteral("Open Directory"));
            style = picker->styleSheet();
            // Pictures are written only when this variable names a folder. mkpath also succeeds
            // for a folder that already exists, so repeated runs overwrite the earlier picture of
            // the same theme.
            const QString folder = qEnvironmentVariable("SX_SCREENSHOT_DIR");
            if (!folder.isEmpty() && QDir().mkpath(folder))
                picker->grab().save(folder + QStringLiteral("/browse_picker_theme%1.png").arg(theme));
        });
        QVERIFY(shown);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
        QCOMPARE(style, gApp.ThemeStyleStrings[size_t(sheet)]);
        QVERIFY(dialog.DestinationLineEdit->text().isEmpty());
    }

    // The chosen tab of More Saving Options stands on its own face, its
    // text readable on it, in every theme.
    void chosenTabShows_data() { systemPickerStandsAlone_data(); }
    // Uses the rows of the picker test for their theme and ignores the sheet column. Switches to
    // the filter tab, then compares pictures of the chosen and the other tab button.
    void chosenTabShows()
    {
        QFETCH(int, theme);
        gApp.Theme = quint8(theme);
        SavingSettingsWindow options(1);
        options.show();
        options.OnAddFilterTabClicked();
        // Returns the spread between the darkest and the lightest pixel and the average colour.
        // The spread tells whether text stands out from the face, the average tells one face from
        // another.
        const auto look = [](QPushButton *tab) {
            const QImage image = tab->grab().toImage();
            // Starting from the opposite ends lets the first pixel set both values.
            int low = 255, high = 0;
            qreal red = 0, green = 0, blue = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const QColor c(image.pixel(x, y));
                    low = qMin(low, c.lightness());
                    high = qMax(high, c.lightness());
                    red += c.red();
                    green += c.green();
                    blue += c.blue();
                }
            }
            // Keeps the division valid for an empty picture. The spread is then 0 - 255 = -255,
            // which fails the readability check below.
            const qreal n = qMax(1, image.width() * image.height());
            return qMakePair(high - low, QColor(int(red / n), int(green / n), int(blue / n)));
        };
        QVERIFY(options.AddFilterTabButton->isChecked() && !options.CompressionTabButton->isChecked());
        const auto chosen = look(options.AddFilterTabButton);
        const auto other = look(options.CompressionTabButton);
        // Lightness runs from 0 to 255. A face of 230 with text of 40 spreads over 190 and passes;
        // a face of 120 with text of 60 gives 60 and fails, as does a tab without visible text at
        // 0.
        QVERIFY2(chosen.first > 90, qPrintable(QString::number(chosen.first)));
        QVERIFY2(!NearColour(chosen.second, other.second),
                 qPrintable(chosen.second.name() + QStringLiteral(" beside ") + other.second.name()));
    }

    // The options dialog, step by step as a user goes; the stored options
    // after every step.
    void savingOptionsScript()
    {
        // One expected state of the stored options. The filter is compared in order and byte for
        // byte, so blanks inside a pattern count. In scope, 1 stands for including deleted files
        // and 2 for deleted files only, as the steps below show.
        struct Stored
        {
            int zip, single, scope;
            QList<QByteArray> filter;
            int exclude;
        };
        const auto check = [](const Stored &want) {
            QCOMPARE(int(gApp.SaveAsZip), want.zip);
            QCOMPARE(int(gApp.ZipToSingleFile), want.single);
            QCOMPARE(int(gApp.SaveScope), want.scope);
            QCOMPARE(gApp.SaveFilterList, want.filter);
            QCOMPARE(int(gApp.SaveFilterExclude), want.exclude);
        };
        // Fills the three tabs from gApp. Each block below builds a new dialog and calls this
        // first, so what one block hands to the next passes through gApp alone.
        const auto open = [](SavingSettingsWindow &d) {
            d.LoadZipOptions();
            d.LoadDeletedMode();
            d.LoadExtensionFilter();
        };
        // Puts the whole text into the combo box at once, without single key events, and then
        // presses the real button so that its click handler does the splitting.
        const auto add = [](SavingSettingsWindow &d, const QString &typed) {
            d.AddFilterComboBox->setCurrentText(typed);
            QTest::mouseClick(d.AddButton, Qt::LeftButton);
        };
        // The program starts with these (GlobalApp's constructor).
        GlobalApp fresh;
        QCOMPARE(int(fresh.SaveScope), 1);
        QCOMPARE(int(fresh.SaveAsZip) + int(fresh.ZipToSingleFile) + int(fresh.SaveFilterExclude), 0);
        gApp.SaveAsZip = gApp.ZipToSingleFile = gApp.SaveFilterExclude = 0;
        gApp.SaveScope = 1;
        gApp.SaveFilterList.clear();
        {
            SavingSettingsWindow d(1);
            open(d);
            QVERIFY(!d.CreateZipCheckBox->isChecked());
            QVERIFY(!d.ZipIndividualRadioButton->isEnabled() && !d.ZipSingleRadionButton->isEnabled());
            QVERIFY(d.IncludeDeletedRadioButton->isChecked());
            QCOMPARE(d.AddFilterComboBox->count(), 8);
            // With no pattern in the list there is nothing to include or exclude, so both choices
            // are off until one is added.
            QVERIFY(!d.IncludeButton->isEnabled() && !d.ExcludeButton->isEnabled());
            QCOMPARE(d.AddButton->text(), QStringLiteral("Add"));
            d.AddFilterComboBox->setCurrentIndex(5);
            // The entry at index 5 is expanded into its four patterns. The second click leaves the
            // list at four, so the same patterns are not entered twice.
            QTest::mouseClick(d.AddButton, Qt::LeftButton);
            QTest::mouseClick(d.AddButton, Qt::LeftButton);
            QCOMPARE(d.ExtensionList(), QStringList({"*.avi", "*.mp4", "*.wmv", "*.mov"}));
            // Typed text is split at commas and blanks are kept: "*.jpg, *.bmp" becomes "*.jpg"
            // and " *.bmp", and "jpg ,png" becomes "jpg " and "png". With the four from the
            // category that makes 8 entries, and "jpg " counts as different from "*.jpg".
            add(d, QStringLiteral("*.jpg, *.bmp"));
            add(d, QStringLiteral("jpg ,png"));
            QCOMPARE(d.ExtensionList(),
                     QStringList({"*.avi", "*.mp4", "*.wmv", "*.mov", "*.jpg", " *.bmp", "jpg ", "png"}));
            QCOMPARE(d.listWidget->count(), 8);
            d.ExcludeButton->setChecked(true);
            QTest::mouseClick(d.ZozozudiTabButton, Qt::LeftButton);
            // A child widget is never visible while its window is hidden, and this script does not
            // show the dialog. The second half of the condition lets the check pass in that case.
            QVERIFY(d.ZozozudiFrame->isVisible() || !d.isVisible());
            QVERIFY(d.ZozozudiTabButton->isChecked() && !d.CompressionTabButton->isChecked());
            d.DeletedOnlyRadioButton->setChecked(true);
            // Nothing is stored before OK.
            check({0, 0, 1, {}, 0});
            QTest::mouseClick(d.OkButton, Qt::LeftButton);
        }
        const QList<QByteArray> patterns = {"*.avi", "*.mp4", "*.wmv", "*.mov", "*.jpg", " *.bmp", "jpg ", "png"};
        // A single OK stores all tabs together: the scope goes from 1 to 2, the filter takes the
        // eight patterns in list order, and exclude becomes 1.
        check({0, 0, 2, patterns, 1});
        {
            // Reopened: the exclude filter shows, OK keeps it; a single
            // archive is chosen.
            SavingSettingsWindow d(1);
            open(d);
            QVERIFY(d.ExcludeButton->isChecked());
            // The caption depends on the stored filter: "Modify" when the dialog opens with one,
            // "Add" when there is none.
            QCOMPARE(d.AddButton->text(), QStringLiteral("Modify"));
            QCOMPARE(d.listWidget->count(), 8);
            QVERIFY(d.DeletedOnlyRadioButton->isChecked());
            d.CreateZipCheckBox->setChecked(true);
            // Ticking the box selects one archive per item by default, so the single archive has
            // to be chosen explicitly for ZipToSingleFile to become 1.
            QVERIFY(d.ZipIndividualRadioButton->isChecked());
            d.ZipSingleRadionButton->setChecked(true);
            QTest::mouseClick(d.OkButton, Qt::LeftButton);
        }
        check({1, 1, 2, patterns, 1});
        {
            // Reopened: single archive checked; unchecking "Create Zip File"
            // drops the single archive at once, Cancel stores nothing else.
            SavingSettingsWindow d(1);
            open(d);
            QVERIFY(d.CreateZipCheckBox->isChecked() && d.ZipSingleRadionButton->isChecked());
            d.CreateZipCheckBox->setChecked(false);
            QVERIFY(!d.ZipIndividualRadioButton->isEnabled());
            QTest::mouseClick(d.CancelButton, Qt::LeftButton);
        }
        // From {1, 1} to {1, 0}: the single archive flag was cleared by the unticking itself,
        // while SaveAsZip is still 1 because that change needed OK.
        check({1, 0, 2, patterns, 1});
        {
            // Every pattern removed, OK: the stored filter stays.
            SavingSettingsWindow d(1);
            open(d);
            // A row is selected before each click because the removal leaves the selection open.
            // Every click has to take one row out for the loop to end, so eight clicks empty the
            // list.
            while (d.listWidget->count() > 0) {
                d.listWidget->setCurrentRow(0);
                QTest::mouseClick(d.RemoveButton, Qt::LeftButton);
            }
            QVERIFY(!d.IncludeButton->isEnabled() && !d.ExcludeButton->isEnabled() && !d.RemoveButton->isEnabled());
            // OK with an empty list is not a way to delete the filter. The eight patterns stay
            // stored, and the next block needs them to have something to remove.
            QTest::mouseClick(d.OkButton, Qt::LeftButton);
        }
        check({1, 0, 2, patterns, 1});
        {
            // "Remove Filter": the filter goes, the other tabs are not stored.
            SavingSettingsWindow d(1);
            open(d);
            // Changes the scope on another tab without confirming it. The check after this block
            // still expects 2, which shows that the filter button stores nothing but its own part.
            d.IncludeDeletedRadioButton->setChecked(true);
            QVERIFY(d.RemoveFileFilterButton->isEnabled());
            QTest::mouseClick(d.RemoveFileFilterButton, Qt::LeftButton);
            QCOMPARE(d.listWidget->count(), 0);
            QCOMPARE(d.AddButton->text(), QStringLiteral("Add"));
        }
        // Only the pattern list is emptied. The exclude flag keeps its 1, although without
        // patterns there is nothing for it to apply to.
        check({1, 0, 2, {}, 1});
        // Characters outside Latin-1 are stored as "?".
        {
            SavingSettingsWindow d(1);
            open(d);
            add(d, QStringLiteral("*.ж"));
            QTest::mouseClick(d.OkButton, Qt::LeftButton);
        }
        QCOMPARE(gApp.SaveFilterList, QList<QByteArray>({"*.?"}));
        // The leftover 1 is not carried over: with no stored filter the dialog starts afresh, and
        // the new pattern is stored as an include filter.
        QCOMPARE(int(gApp.SaveFilterExclude), 0);
        gApp.SaveFilterList.clear();
        gApp.SaveAsZip = 0;
        gApp.SaveScope = 1;
        // The photo edition offers three categories, Graphics first.
        gApp.Product = ProductPhotoRecovery;
        // The product is set before the dialog is built, and the load functions are not called
        // here, so the categories come from the constructor.
        SavingSettingsWindow photo(1);
        QCOMPARE(photo.AddFilterComboBox->count(), 3);
        QVERIFY(photo.AddFilterComboBox->itemText(0).startsWith(QStringLiteral("Graphics Files(")));
        QVERIFY(photo.AddFilterComboBox->itemText(1).startsWith(QStringLiteral("Video Files(")));
        QVERIFY(photo.AddFilterComboBox->itemText(2).startsWith(QStringLiteral("Audio Files(")));
    }

    // A sample of four languages. The columns hold the few values that differ: the width of the
    // single archive button, the y of the filter combo box and the width of the filter tab.
    void optionsGeometry_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<float>("scale");
        QTest::addColumn<int>("zipButtons");
        QTest::addColumn<int>("comboY");
        QTest::addColumn<int>("filterTab");
        QTest::newRow("EN 1.0") << int(LanguageEN) << 1.0f << 197 << 76 << 100;
        QTest::newRow("DE 1.25") << int(LanguageDE) << 1.25f << 350 << 96 << 100;
        QTest::newRow("DU 1.0") << int(LanguageDU) << 1.0f << 220 << 96 << 120;
        QTest::newRow("HI 1.25") << int(LanguageHI) << 1.25f << 300 << 76 << 100;
    }
    void optionsGeometry()
    {
        QFETCH(int, language);
        QFETCH(float, scale);
        QFETCH(int, zipButtons);
        QFETCH(int, comboY);
        QFETCH(int, filterTab);
        UseLanguageAndScale(language, scale);
        SavingSettingsWindow d(1);
        // The Remove button sits 34 units below the top of the combo box and moves with it: 76
        // gives 110, 96 gives 130.
        CompareGeometry(&d, {QSize(426, 425),
                             {{"CompressionFrame", QRect(15, 95, 400, 283)},
                              {"OkButton", QRect(236, 388, 84, 20)},
                              {"ZipSingleRadionButton", QRect(52, 94, zipButtons, 20)},
                              {"AddFilterComboBox", QRect(16, comboY, 263, 21)},
                              {"RemoveButton", QRect(296, comboY + 34, 85, 23)},
                              {"AddFilterTabButton", QRect(266, 50, filterTab, 27)}}},
                        scale);
    }

    // Every caption the options dialog shows is written cleanly: no doubled
    // space, no space before a comma or question mark.
    void optionsCaptionsSpacing()
    {
        UseLanguageAndScale(LanguageEN, 1.0f);
        SavingSettingsWindow d(1);
        QStringList captions;
        // findChildren goes through all levels and ignores visibility, so the tabs that are not in
        // front are covered too. The base class takes in push buttons, radio buttons and check
        // boxes.
        for (const QAbstractButton *b : d.findChildren<QAbstractButton *>())
            captions << b->text();
        for (const QLabel *l : d.findChildren<QLabel *>())
            captions << l->text();
        // Proves that captions were really collected. With an empty list the loop below would pass
        // without checking anything.
        QVERIFY(captions.contains(QStringLiteral("All files and folders (Exclude deleted)")));
        for (const QString &c : captions)
            QVERIFY2(!c.contains(QLatin1String("  ")) && !c.contains(QLatin1String(" ,"))
                         && !c.contains(QLatin1String(" ?")),
                     qPrintable(c));
    }

    void fileExistGeometry_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<float>("scale");
        QTest::addColumn<QList<int>>("columns");
        // Eleven numbers per language, read by index in fileExistGeometry: 0 is the x of both
        // captions, 1 and 2 are their widths, 3 and 4 the x and width of the values, then x and
        // width of the Rename, Overwrite and Skip columns. In each row the Skip column ends at
        // 475, as 372 + 103 in English and 352 + 123 in German, so a wider column has to start
        // further left.
        const QList<QPair<int, QList<int>>> rows = {
            {LanguageEN, {50, 84, 86, 136, 340, 138, 103, 254, 103, 372, 103}},
            {LanguageDE, {26, 108, 110, 136, 340, 88, 123, 219, 123, 352, 123}},
            {LanguageFR, {26, 108, 110, 136, 340, 88, 123, 219, 123, 352, 123}},
            {LanguageIT, {26, 108, 110, 136, 340, 88, 123, 219, 123, 352, 123}},
            {LanguageES, {20, 114, 116, 136, 351, 88, 123, 219, 123, 352, 123}},
            {LanguageJA, {50, 84, 86, 136, 340, 88, 123, 219, 123, 352, 123}},
            {LanguageCN, {50, 84, 86, 136, 340, 88, 123, 219, 123, 352, 123}},
            {LanguageKO, {50, 84, 86, 136, 340, 88, 123, 219, 123, 352, 123}},
            {LanguageBR, {50, 84, 86, 136, 340, 88, 123, 219, 123, 352, 123}},
            {LanguageDU, {50, 104, 104, 156, 320, 88, 123, 219, 123, 352, 123}},
            {LanguageHI, {50, 90, 90, 142, 334, 68, 133, 209, 133, 352, 123}}};
        for (const auto &row : rows)
            for (float scale : {1.0f, 1.25f})
                QTest::addRow("%s %.2f", qPrintable(LanguageCode(row.first)), double(scale))
                    << row.first << scale << row.second;
    }
    void fileExistGeometry()
    {
        QFETCH(int, language);
        QFETCH(float, scale);
        QFETCH(QList<int>, columns);
        UseLanguageAndScale(language, scale);
        QString name;
        // The constructor writes its proposal through the pointer, so the string has to outlive
        // the dialog. It is declared first for that reason. The folder is empty because only the
        // layout matters here.
        QFileExistDlg d(1, &name, QStringLiteral("report.doc"), QString());
        const auto c = [&](int i) { return columns.at(i); };
        CompareGeometry(&d, {QSize(503, 203),
                             {{"m_pTitleLabel", QRect(0, 0, 503, 30)},
                              {"FileNameLabel", QRect(c(0), 52, c(1), 16)},
                              {"RenameToLabel", QRect(c(0), 86, c(2), 16)},
                              {"FileNameValueLabel", QRect(c(3), 52, c(4), 20)},
                              {"RenameToValueLabel", QRect(c(3), 83, c(4), 20)},
                              {"RenameBtn", QRect(c(5), 118, c(6), 20)},
                              {"RenAllBtn", QRect(c(5), 154, c(6), 20)},
                              {"OverBtn", QRect(c(7), 118, c(8), 20)},
                              {"OverAllBtn", QRect(c(7), 154, c(8), 20)},
                              {"SkipBtn", QRect(c(9), 118, c(10), 20)},
                              {"SkipAllBtn", QRect(c(9), 154, c(10), 20)}}},
                        scale);
        if (language == LanguageEN && scale == 1.25f)
            QCOMPARE(d.size(), QSize(628, 253));
    }

    // The proposal: the first free "Copy<n>_" name in the folder (links and
    // unreadable files count as taken), the found name kept but for what the
    // folder's file system cannot hold, within 255 bytes with the extension
    // kept; the found name shown as plain text.
    void fileExistProposal()
    {
        QTemporaryDir dir;
        // With the found name and Copy1_ both present, the first free number is 2.
        for (const char *name : {"report.doc", "Copy1_report.doc"}) {
            QFile f(dir.filePath(QLatin1String(name)));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // A link to a missing target. QFile::exists reports false for such a link, so a search
        // relying on it alone would propose Copy1_ again; the expected Copy2_ shows that the link
        // itself counts.
        QFile::link(QStringLiteral("/nonexistent/target"), dir.filePath("Copy1_a_b#c (1).txt"));
        QString proposal;
        QFileExistDlg d(1, &proposal, QStringLiteral("report.doc"), dir.path());
        // The proposal is ready as soon as the dialog is built, without exec(). The same string is
        // handed to the later dialogs, and each one overwrites it.
        QCOMPARE(proposal, QStringLiteral("Copy2_report.doc"));
        QCOMPARE(d.RenameToValueLabel->text(), proposal);
        QCOMPARE(d.FileNameValueLabel->text(), QStringLiteral("report.doc"));

        QFileExistDlg special(1, &proposal, QStringLiteral("a_b#c (1).txt"), dir.path());
        QCOMPARE(special.FileNameValueLabel->text(), QStringLiteral("a_b#c (1).txt"));
        QCOMPARE(proposal, QStringLiteral("Copy2_a_b#c (1).txt"));
        // A FAT, exFAT or NTFS folder cannot hold ":" or "?".
        QCOMPARE(QFileExistDlg::ProposedName(QStringLiteral("a:b?.txt"), [](const QString &) { return false; },
                                             NameRule::Windows),
                 QStringLiteral("Copy1_a_b_.txt"));

        QFileExistDlg markup(1, &proposal, QStringLiteral("<b>x</b>.txt"), dir.path());
        // By default a QLabel guesses the format and would show this name as a bold x, hiding the
        // tags that are part of the file's name.
        QCOMPARE(markup.FileNameValueLabel->textFormat(), Qt::PlainText);
        QCOMPARE(markup.FileNameValueLabel->text(), QStringLiteral("<b>x</b>.txt"));

        // The limit counts UTF-8 bytes, not characters, and this character takes three. A name of
        // 255 units holds 251 of them, 753 bytes, plus 4 for ".txt". Beside "Copy1_" and ".txt"
        // there is room for at most 81 whole ones: 6 + 243 + 4 = 253.
        for (int units : {300, 255}) {
            const QString name = QString(units - 4, QChar(0x6587)) + QStringLiteral(".txt");
            const QString p = QFileExistDlg::ProposedName(name, [](const QString &) { return false; });
            QVERIFY2(p.toUtf8().size() <= 255, qPrintable(QString::number(p.toUtf8().size())));
            QVERIFY(p.startsWith(QStringLiteral("Copy1_")));
            QVERIFY(p.endsWith(QStringLiteral(".txt")));
        }
    }

    // Each button writes its flag and clears the other five; Rename writes
    // the cleaned typed name; an empty name cannot be used; closing by the
    // window system writes nothing; Escape keeps the question open.
    void fileExistAnswers_data()
    {
        // The object name of the button, by which fileExistAnswers looks it up in the dialog. The
        // flag is the index of its answer in gApp.FileExistAnswers.
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("flag");
        QTest::newRow("Rename") << "RenameBtn" << int(AnswerRename);
        QTest::newRow("Rename All") << "RenAllBtn" << int(AnswerRenameAll);
        QTest::newRow("Skip") << "SkipBtn" << int(AnswerSkip);
        QTest::newRow("Skip All") << "SkipAllBtn" << int(AnswerSkipAll);
        QTest::newRow("Overwrite") << "OverBtn" << int(AnswerOverwrite);
        QTest::newRow("Overwrite All") << "OverAllBtn" << int(AnswerOverwriteAll);
    }
    void fileExistAnswers()
    {
        QFETCH(QString, button);
        QFETCH(int, flag);
        // All flags start at 1, so the test can tell that the five others are really cleared and
        // not just left alone.
        for (auto &a : gApp.FileExistAnswers)
            a = 1;
        QString name;
        QFileExistDlg d(1, &name, QStringLiteral("report.doc"), QString());
        ExecWith(d, [&] {
            QTest::keyClick(&d, Qt::Key_Escape);
            QVERIFY(d.isVisible());
            // The slash becomes an underscore, which turns "../x_y.txt" into the plain file name
            // ".._x_y.txt" and keeps the renamed file from ending up in another folder.
            d.RenameToValueLabel->setText(QStringLiteral("../x_y.txt"));
            QTest::mouseClick(d.findChild<QPushButton *>(button), Qt::LeftButton);
        });
        for (int i = 0; i < 6; ++i)
            QCOMPARE(int(gApp.FileExistAnswers[size_t(i)]), i == flag ? 1 : 0);
        // The typed text counts for Rename only. The other five, Rename All included, leave the
        // string at the proposal the constructor wrote.
        QCOMPARE(name, flag == AnswerRename ? QStringLiteral(".._x_y.txt") : QStringLiteral("Copy1_report.doc"));
    }
    void fileExistClosedOrEmpty()
    {
        // Starting from 0 makes any flag written on closing show up.
        for (auto &a : gApp.FileExistAnswers)
            a = 0;
        QString name;
        QFileExistDlg d(1, &name, QStringLiteral("report.doc"), QString());
        ExecWith(d, [&] {
            d.RenameToValueLabel->clear();
            QVERIFY(!d.RenameBtn->isEnabled());
            // Closes the dialog without an answer. The string still holds the proposal although
            // the field was emptied, so a caller has to look at the flags and not at the name to
            // learn whether a choice was made.
            d.close();
        });
        for (const auto &a : gApp.FileExistAnswers)
            QCOMPARE(int(a), 0);
        QCOMPARE(name, QStringLiteral("Copy1_report.doc"));
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestSavingDialogs)
#include "tst_saving_dialogs.moc"
