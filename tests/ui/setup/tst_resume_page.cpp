// The resume-recovery page's helpers: exact path matching, the busy state of
// a drive refresh (only while the page is visible), the themed button,
// label and list styles, the incompatible-scan message and the relabelling
// on a language change.
#include "SetupTestSupport.h"
#include "../main/ModalAnswer.h"

#include "FixtureRun.h"
#include "TestPaths.h"

#include "core/ScrollBarStyleSheet.h"
#include "core/StartupChoices.h"
#include "disk/DriveRecords.h"
#include "platform/Platform.h"
#include "platform/SettingsStore.h"
#include "saving/ScanInfoRecentList.h"
#include "ui/kit/ExtendedMediumMessageDlg.h"
#include "ui/kit/ExtendedSmallMessageDlg.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/ProgressDlg.h"
#include "ui/setup/BitlockerDlg.h"
#include "ui/kit/ResultViews.h"
#include "ui/setup/ResumeZozozudiWdgt.h"
#include "ui/setup/SavedSourceChoiceDlg.h"
#include "disk/SectorAccess.h"
#include "fs/common/ScanInfoSource.h"
#include "fs/fat/DosPartition.h"
#include "fs/fat/DosScanInfo.h"
#include "FakePlatform.h"

#include <QEvent>
#include <QLabel>
#include <QMovie>
#include <QPointer>
#include <QSignalSpy>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTreeWidget>

namespace {

// Declared ahead because ContinueToItsEnd calls it before its body appears. The default of 100 ms
// stands only here; C++ does not allow it to be repeated at the definition.
QStringList MessagesDuring(const std::function<void()> &during, int waitMs = 100);

// Continue, its drive check and what follows to the end; the messages shown.
QStringList ContinueToItsEnd(ResumeZozozudiWdgt &page)
{
    // The spy exists before OnContinue runs, so a drive check that ends at once is still counted.
    QSignalSpy loaded(&page.m_resumeThread, &QThreadLoad::OnLoading);
    return MessagesDuring([&] {
        page.OnContinue();
        QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), 20000);
        // The thread's signal only says that the drive check is over. The page may still be asking
        // for a password or a source disk, so the wait goes on until it drops m_resumePending. A
        // timeout in either QTRY macro leaves just this lambda; the caller then continues to its
        // own checks.
        QTRY_VERIFY_WITH_TIMEOUT(!page.m_resumePending, 20000);
    }, 300);
}

// The texts of every small or medium message box that opens while `during`
// runs; each is closed at once.
QStringList MessagesDuring(const std::function<void()> &during, int waitMs)
{
    // One string per box, in the order they were closed, so callers can compare seen.size() with
    // the number of messages they expect.
    QStringList seen;
    // A message box that blocks in its own event loop still lets this timer fire. That is what
    // closes the box and lets `during` return.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&seen] {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            // A closed dialog can stay among the top-level widgets until it is destroyed. The
            // visibility test keeps it from being counted again on the next tick.
            if ((qobject_cast<ExtendedSmallMessageDlg *>(top) || qobject_cast<ExtendedMediumMessageDlg *>(top))
                && top->isVisible()) {
                seen << DialogTexts(top);
                top->close();
            }
        }
    });
    closer.start(10);
    during();
    // Boxes that open only after `during` has returned are still caught in this time, since qWait
    // keeps the events and the closer running.
    QTest::qWait(waitMs);
    closer.stop();
    return seen;
}

// Stores the paths in the current product's user settings as the array the page loads. An empty
// list writes just the size 0 and leaves older entry keys in place, so emptying an array relies on
// its size being honoured.
void WriteArray(const QString &array, const QStringList &paths)
{
    auto store = platform::Settings().Open(UserStoreLocation(gApp.Product));
    store->SetValue(array + "/size", paths.size());
    for (int i = 0; i < paths.size(); ++i)
        store->SetValue(RecentScanInfoKey(array, i), paths[i]);
}

// "name|type|volume" of every entry, in list order.
QStringList Entries(const ResumeZozozudiWdgt &page)
{
    // Columns 0, 3 and 5 are read; column 3 is hidden on the page but still holds the type.
    // Trimming drops the padding around the volume text, which gives for example "good.DAT|7|Label
    // (E:)".
    QStringList out;
    for (int i = 0; i < page.m_pScanList->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = page.m_pScanList->topLevelItem(i);
        out << item->text(0) + '|' + item->text(3) + '|' + item->text(5).trimmed();
    }
    return out;
}

} // namespace

// Each test builds its own page, but the fixture files, the settings store and gApp are shared by
// all rows. A test that moves a fixture therefore has to put it back, and cleanup() resets the
// arrays and the theme.
class TestResumePage : public QObject
{
    Q_OBJECT

    MainWindowEnvironment *m_env = nullptr;
    // Holds every generated file for the whole run and is deleted from disk together with the test
    // object.
    QTemporaryDir m_dir;
    QString m_real; // a file saved by the program's own writer (scan_image)
    // The disk image that m_real was scanned from. It is set before the scan has succeeded, so
    // tests ask m_real, not this, whether the pair can be used.
    QString m_image;

    // Runs the Python generator and waits up to 30 seconds for it. The arguments after the path
    // choose what is special about the file; with none, the script's defaults apply. A non-zero
    // exit code gives an empty string, which callers check.
    QString Fixture(const QString &name, const QStringList &args)
    {
        const QString path = m_dir.filePath(name);
        QProcess p;
        p.start("python3", QStringList{FixtureScript("make_scan_info.py"), path} + args);
        p.waitForFinished(30000);
        return p.exitCode() == 0 ? path : QString();
    }

private slots:
    void initTestCase()
    {
        // Created before the first page and kept until cleanupTestCase, so that every widget of
        // the tests lives within it.
        m_env = new MainWindowEnvironment;
        // Nothing calls this object afterwards; constructing it is what counts.
        ScrollBarStyleSheet composer; // the themes' tree and scroll-bar sheets
        QVERIFY(m_dir.isValid());
        // The list rows show how these map to entries: "--kind 12" files appear with type 6, those
        // without a kind with type 7. "good.DAT" and "GOOD.DAT" are two files only on a
        // case-sensitive file system; elsewhere the second would overwrite the first.
        for (const auto &row : QList<QPair<QString, QStringList>>{
                 {"good.DAT", {"--source", "Label (E:)"}},
                 {"lost_img.DAT", {"--kind", "12", "--drive-kind", "6", "--source", "/images/disk.img"}},
                 {"lost_vol.DAT", {"--kind", "12", "--drive-kind", "1", "--source", "Label (F:)"}},
                 {"lost_disk.DAT", {"--kind", "12", "--drive-kind", "0", "--source", "Model (SN1)"}},
                 {"foreign.DAT", {"--product", "foreign"}},
                 {"old.DAT", {"--version", "12301"}},
                 {"kind13.DAT", {"--kind", "13"}},
                 {"short.DAT", {"--cut", "100"}},
                 {"other.DAT", {"--source", "Other (G:)"}},
                 {"GOOD.DAT", {"--source", "Upper (H:)"}},
                 {"disk.IMG", {}}})
            QVERIFY2(!Fixture(row.first, row.second).isEmpty(), qPrintable(row.first));

        // A FAT32 scan saved by the program's own writer.
        const QString tool = qEnvironmentVariable("SX_SCAN_IMAGE");
        // The real scan is optional. Without the tool or mkfs.vfat m_real stays empty, and the
        // rows that need it are skipped while the others still run.
        if (!tool.isEmpty() && !QStandardPaths::findExecutable("mkfs.vfat", {"/usr/sbin", "/sbin"}).isEmpty()) {
            QProcess make;
            make.start("bash", {FixtureScript("make_fat.sh"), m_dir.path()});
            if (make.waitForFinished(-1) && make.exitCode() == 0) {
                m_image = m_dir.filePath("save32.img");
                QProcess scan;
                scan.start(tool, {"--fs", "fat", "--mode", "quick", "--save-info", m_dir.filePath("real.DAT"), m_image});
                // m_real is filled only after the scan has ended with exit code 0, so a non-empty
                // path stands for a completely written file.
                if (scan.waitForFinished(-1) && scan.exitCode() == 0)
                    m_real = m_dir.filePath("real.DAT");
            }
        }
    }
    void cleanupTestCase() { delete m_env; }
    void cleanup()
    {
        CancelPendingAnswers(); // a failed row's answer must not answer the next row's dialog
        // The style tests switch the theme, and busyState expects the Dark animation, so each row
        // has to start from Dark.
        gApp.Theme = ThemeDark;
        // Both arrays are emptied so that no entry reaches the next test; continueEmptyList counts
        // on finding none.
        WriteArray("LostVolumeSaveScan", {});
        WriteArray("SaveScanInformation", {});
    }

    void fileListed_data()
    {
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("found");
        const QStringList one{"/home/u/Desktop/Scan.DAT"};
        QTest::newRow("empty list") << QStringList() << "/home/u/Desktop/Scan.DAT" << false;
        QTest::newRow("exact") << one << "/home/u/Desktop/Scan.DAT" << true;
        // The path differs in one letter's case only. add() depends on the same rule when it takes
        // GOOD.DAT beside good.DAT.
        QTest::newRow("other case") << one << "/home/u/Desktop/scan.DAT" << false;
        // This row and the next catch a comparison that accepts a partial match: here the asked
        // path is the beginning of the listed one, there the listed path is the beginning of the
        // asked one.
        QTest::newRow("prefix") << one << "/home/u/Desktop/Scan" << false;
        QTest::newRow("longer") << one << "/home/u/Desktop/Scan.DAT.DAT" << false;
    }
    void fileListed()
    {
        QFETCH(QStringList, listed);
        QFETCH(QString, path);
        QFETCH(bool, found);
        ResumeZozozudiWdgt page;
        // The list of paths is set directly, so neither the settings nor the files matter and the
        // paths need not exist.
        page.m_listedPaths = listed;
        QCOMPARE(page.IsFileListed(path), found);
    }

    // Hidden: nothing changes. Shown: buttons off, no selection, the busy
    // animation (a new one each time, the old one released) and the text;
    // the end of the refresh brings the idle page back.
    void busyState()
    {
        ResumeZozozudiWdgt page;
        // Switched on by hand, because a page without entries has Remove off; the check below
        // could not otherwise tell that the hidden page left it alone.
        page.m_pRemoveButton->setEnabled(true);
        page.OnWidgetDisable();
        QVERIFY(page.m_pAddButton->isEnabled() && page.m_pRemoveButton->isEnabled());
        QVERIFY(!page.m_pBusyMovie);
        QVERIFY(page.m_pStatusLabel->text().isEmpty());

        page.show();
        // The busy state depends on the page being visible, so the test goes on only once the
        // window is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        page.OnWidgetDisable();
        QVERIFY(!page.m_pAddButton->isEnabled() && !page.m_pRemoveButton->isEnabled());
        QCOMPARE(page.m_pScanList->selectionMode(), QAbstractItemView::NoSelection);
        QVERIFY(page.m_pBusyMovie);
        QCOMPARE(page.m_pBusyMovie->fileName(), QStringLiteral(":/images/Res/Dark/img_Scan.gif"));
        QCOMPARE(page.m_pBusyMovie->state(), QMovie::Running);
        QCOMPARE(page.m_pBusyLabel->movie(), page.m_pBusyMovie);
        QCOMPARE(page.m_pStatusLabel->text(), QStringLiteral("   Refreshing Drive List, Please wait...   "));
        // The QPointer turns null when the movie is destroyed. The test runs no event loop between
        // the second call and the check, so the old movie has to be deleted directly; a
        // deleteLater() would not show yet.
        QPointer<QMovie> first = page.m_pBusyMovie;
        page.OnWidgetDisable();
        QVERIFY(first.isNull());

        // Called directly in place of the refresh thread's signal, so the test starts no thread
        // and needs no drives.
        page.OnLoadingDrive();
        QVERIFY(page.m_pAddButton->isEnabled() && page.m_pRemoveButton->isEnabled());
        QCOMPARE(page.m_pScanList->selectionMode(), QAbstractItemView::SingleSelection);
        QVERIFY(page.m_pStatusLabel->text().isEmpty());
        // The movie is stopped but kept; it is replaced at the next refresh, as the second
        // OnWidgetDisable above showed.
        QCOMPARE(page.m_pBusyMovie->state(), QMovie::NotRunning);
    }

    void buttonStyle_data()
    {
        QTest::addColumn<int>("theme");
        QTest::addColumn<QString>("addNormal");
        QTest::addColumn<QString>("removeHover");
        QTest::newRow("Light") << int(ThemeLight) << ":/images/Res/Light/img_Add.png"
                               << ":/images/Res/Light/img_RemoveHover.png";
        QTest::newRow("Dark") << int(ThemeDark) << ":/images/Res/Dark/img_Add_RR.png"
                              << ":/images/Res/Dark/img_RemoveHover_RR.png";
        QTest::newRow("Vibrant") << int(ThemeVibrant) << ":/images/Res/Rainbow/img_Add_RR.png"
                                 << ":/images/Res/Rainbow/img_RemoveHover_RR.png";
        // A theme value that matches none of the three must leave both buttons without a style
        // sheet.
        QTest::newRow("none") << 0 << "" << "";
    }
    void buttonStyle()
    {
        QFETCH(int, theme);
        QFETCH(QString, addNormal);
        QFETCH(QString, removeHover);
        ResumeZozozudiWdgt page;
        // The theme is changed after the page was built, so ApplyButtonStyle has to replace
        // whatever sheet the buttons got under the earlier theme.
        gApp.Theme = quint8(theme);
        page.ApplyButtonStyle();
        const QString add = page.m_pAddButton->styleSheet();
        const QString remove = page.m_pRemoveButton->styleSheet();
        if (addNormal.isEmpty()) {
            QVERIFY(add.isEmpty() && remove.isEmpty());
            return;
        }
        QVERIFY(add.contains("QPushButton{border-image: url(" + addNormal + ");}"));
        // Hovered and pressed show the same picture.
        QVERIFY(remove.contains("QPushButton:hover { border-image: url(" + removeHover + ");}"));
        QVERIFY(remove.contains("QPushButton:pressed { border-image: url(" + removeHover + ");}"));
        QVERIFY(add.contains("QToolTip{color: #000000;background-color:#FFFFFF;border-radius: 0px;}"));
        // Every picture named exists among the program's pictures.
        for (const QString &sheet : {add, remove}) {
            // Cuts the sheet at each "url(" and drops the text before the first one. From
            // "{border-image: url(:/a.png);}" remains ":/a.png);}", and the part before the
            // closing bracket is ":/a.png".
            for (const QString &part : sheet.split("url(").mid(1)) {
                const QString picture = part.section(')', 0, 0);
                // Paths that begin with ":/" are looked up in the program's built-in Qt resources,
                // so a misspelt or unlisted picture fails here instead of showing an empty button.
                QVERIFY2(QFile::exists(picture), qPrintable(picture));
            }
        }
    }

    void palettesAndList_data()
    {
        QTest::addColumn<int>("theme");
        // Grey levels used for red, green and blue alike: 19 stands for QColor(19, 19, 19). Only
        // Light has a heading colour that differs from the other labels.
        QTest::addColumn<int>("heading");
        QTest::addColumn<int>("labels");
        QTest::addColumn<bool>("alternating");
        QTest::newRow("Light") << int(ThemeLight) << 19 << 0 << true;
        QTest::newRow("Dark") << int(ThemeDark) << 255 << 255 << true;
        QTest::newRow("Vibrant") << int(ThemeVibrant) << 255 << 255 << false;
    }
    void palettesAndList()
    {
        QFETCH(int, theme);
        QFETCH(int, heading);
        QFETCH(int, labels);
        QFETCH(bool, alternating);
        ResumeZozozudiWdgt page;
        gApp.Theme = quint8(theme);
        page.ApplyThemePalette();
        page.ApplyScrollBarStyle();
        // A palette keeps its colours per group. One set for Active alone would leave the text in
        // another colour once the window loses focus or the label is disabled.
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            QCOMPARE(page.m_pHeadingLabel->palette().color(group, QPalette::WindowText), QColor(heading, heading, heading));
            for (QLabel *label : {page.m_pInfoLabel, page.m_pBusyLabel, page.m_pStatusLabel})
                QCOMPARE(label->palette().color(group, QPalette::WindowText), QColor(labels, labels, labels));
        }
        // setStyleSheet replaces the whole earlier sheet, so the tree part and the scroll-bar part
        // have to arrive in one text; the two checks fail if either overwrote the other.
        QVERIFY(page.m_pScanList->styleSheet().contains("QTreeView"));
        QVERIFY(page.m_pScanList->styleSheet().contains("QScrollBar"));
        QCOMPARE(page.m_pScanList->alternatingRowColors(), alternating);
    }

    void incompatibleMessage()
    {
        ResumeZozozudiWdgt page;
        QString texts;
        // Armed before the call, because `texts` is read straight after it and must have been
        // filled while the dialog was up.
        AnswerNextDialog("OkButton", [&texts](QWidget *dialog) { texts = DialogTexts(dialog); });
        page.ShowIncompatibleScanMessage();
        QVERIFY(texts.contains("Incompatible Saved Scan"));
        QVERIFY(texts.contains("Selected scan information is incompatible as it was saved using an older version of "
                               "the software. You need to rescan the drive to recover data."));
    }

    // The list keeps its seven columns, 3 and 4 hidden; a language change
    // relabels every column, the hidden ones with their untranslated names.
    void columnsAndLanguageChange()
    {
        ResumeZozozudiWdgt page;
        QCOMPARE(page.m_pScanList->columnCount(), 7);
        QVERIFY(page.m_pScanList->isColumnHidden(3) && page.m_pScanList->isColumnHidden(4));
        // Overwrites the labels set at construction, so that the names found below can come only
        // from the language change.
        page.m_pScanList->setHeaderLabels({"x", "x", "x", "x", "x", "x", "x"});
        page.m_pHeadingLabel->clear();
        QEvent change(QEvent::LanguageChange);
        // sendEvent delivers the event before it returns, so the labels can be read without
        // running the event loop.
        QCoreApplication::sendEvent(&page, &change);
        QStringList labels;
        for (int i = 0; i < 7; ++i)
            labels << page.m_pScanList->headerItem()->text(i);
        // The leading spaces belong to the labels and are compared too. The hidden columns 3 and 4
        // carry theirs without padding.
        QCOMPARE(labels, (QStringList{"       Name", "    Date & Time", "    Size", "Type", "Path", "    Volume",
                                      "    Path"}));
        QCOMPARE(page.m_pHeadingLabel->text(), QStringLiteral("Resume Recovery"));
        QCOMPARE(page.m_pAddButton->toolTip(), QStringLiteral("Add scan information to the list"));
        QCOMPARE(page.m_pRemoveButton->toolTip(), QStringLiteral("Remove scan information from the list"));
    }

    // The list from the two arrays: duplicates, missing, foreign, old, other
    // kinds, short files and folders left out; lost-partition scans first.
    void list_data()
    {
        // File names are relative to m_dir and "." stands for the folder itself; list() turns them
        // into full paths. The expected entries have the form that Entries() returns.
        QTest::addColumn<QStringList>("lost");
        QTest::addColumn<QStringList>("scans");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("both empty") << QStringList() << QStringList() << QStringList();
        QTest::newRow("same path twice") << QStringList() << QStringList{"good.DAT", "good.DAT"}
                                         << QStringList{"good.DAT|7|Label (E:)"};
        // A path stored in both arrays yields one entry, so duplicates are sought across the
        // arrays and not just within one.
        QTest::newRow("in both arrays") << QStringList{"good.DAT"} << QStringList{"good.DAT"}
                                        << QStringList{"good.DAT|7|Label (E:)"};
        QTest::newRow("missing file") << QStringList() << QStringList{"missing.DAT", "good.DAT"}
                                      << QStringList{"good.DAT|7|Label (E:)"};
        QTest::newRow("foreign banner") << QStringList() << QStringList{"foreign.DAT"} << QStringList();
        QTest::newRow("version 12301") << QStringList() << QStringList{"old.DAT"} << QStringList();
        QTest::newRow("kind 13") << QStringList{"kind13.DAT"} << QStringList{"kind13.DAT"} << QStringList();
        QTest::newRow("short file and folder") << QStringList{"short.DAT"} << QStringList{"short.DAT", "."}
                                               << QStringList();
        // The volume text depends on the kind of source: an image shows its file name, "disk.img"
        // for "/images/disk.img", a lost volume shows nothing, and a disk shows its stored name.
        QTest::newRow("lost partitions")
            << QStringList{"lost_img.DAT", "lost_vol.DAT", "lost_disk.DAT"} << QStringList{"good.DAT"}
            << QStringList{"lost_img.DAT|6|disk.img", "lost_vol.DAT|6|", "lost_disk.DAT|6|Model (SN1)",
                           "good.DAT|7|Label (E:)"};
        QTest::newRow("written by the program") << QStringList() << QStringList{"real.DAT", "good.DAT"}
                                                << QStringList{"real.DAT|7|*", "good.DAT|7|Label (E:)"};
    }
    void list()
    {
        QFETCH(QStringList, lost);
        QFETCH(QStringList, scans);
        QFETCH(QStringList, listed);
        // Skips only the row that needs the program's own file; the other rows use generated ones.
        if (scans.contains("real.DAT") && m_real.isEmpty())
            QSKIP("scan_image, dosfstools or mtools missing");
        const auto full = [this](QStringList names) {
            for (QString &name : names)
                name = name == "." ? m_dir.path() : m_dir.filePath(name);
            return names;
        };
        WriteArray("LostVolumeSaveScan", full(lost));
        WriteArray("SaveScanInformation", full(scans));
        ResumeZozozudiWdgt page;
        page.LoadSavedScanList();
        QStringList shown = Entries(page);
        // "*": the volume text is whatever the writer stored.
        for (int i = 0; i < qMin(shown.size(), listed.size()); ++i)
            if (listed[i].endsWith("|*"))
                shown[i] = shown[i].section('|', 0, 1) + "|*";
        // The loop above stops at the shorter list, so an entry too many or too few is still found
        // by this comparison.
        QCOMPARE(shown, listed);
        QCOMPARE(page.m_pRemoveButton->isEnabled(), !listed.isEmpty());
        if (!listed.isEmpty()) {
            // Loading chooses the first entry by itself. For "lost_img.DAT|6|disk.img" the page
            // must hold the full path of lost_img.DAT and the type 6, ready for Continue without a
            // click.
            QCOMPARE(page.m_selectedPath, m_dir.filePath(listed.first().section('|', 0, 0)));
            QCOMPARE(page.m_selectedType, listed.first().section('|', 1, 1).toInt());
            QVERIFY(page.m_pScanList->topLevelItem(0)->isSelected());
            // The visible path column holds the folder, not the full file name.
            QCOMPARE(page.m_pScanList->topLevelItem(0)->text(6).trimmed(), m_dir.path());
        }
    }

    // A deleted file drops out of the list and comes back with its file.
    void deletedAndBack()
    {
        const QString path = m_dir.filePath("other.DAT");
        WriteArray("SaveScanInformation", {path});
        ResumeZozozudiWdgt page;
        QVERIFY(QFile::rename(path, path + ".away"));
        page.LoadSavedScanList();
        QVERIFY(Entries(page).isEmpty());
        QVERIFY(QFile::rename(path + ".away", path));
        // The settings are not written again, so the entry can return only because the earlier
        // load left the stored path of the absent file in the array.
        page.LoadSavedScanList();
        QCOMPARE(Entries(page), QStringList{"other.DAT|7|Other (G:)"});
    }

    void add_data()
    {
        QTest::addColumn<QString>("file");
        // An empty text means that no message box may open. The disk image, the path already
        // listed and kind 13 are refused without a word.
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("added");
        QTest::newRow("disk image") << "disk.IMG" << "" << false;
        QTest::newRow("same path") << "good.DAT" << "" << false;
        QTest::newRow("other letter case") << "GOOD.DAT" << "" << true;
        QTest::newRow("valid") << "other.DAT" << "" << true;
        QTest::newRow("foreign") << "foreign.DAT" << "Invalid Saved Scan" << false;
        QTest::newRow("short") << "short.DAT" << "It is not a valid scan file." << false;
        QTest::newRow("old version") << "old.DAT" << "Incompatible Saved Scan" << false;
        QTest::newRow("kind 13") << "kind13.DAT" << "" << false;
    }
    void add()
    {
        QFETCH(QString, file);
        QFETCH(QString, message);
        QFETCH(bool, added);
        WriteArray("SaveScanInformation", {m_dir.filePath("good.DAT")});
        ResumeZozozudiWdgt page;
        page.LoadSavedScanList();
        const QString path = m_dir.filePath(file);
        // Supplies the file that OnAdd would otherwise have to ask the user for.
        page.AddFileAnswer = [path] { return path; };
        const QStringList seen = MessagesDuring([&] { page.OnAdd(); });
        QCOMPARE(seen.size(), message.isEmpty() ? 0 : 1);
        if (!message.isEmpty())
            QVERIFY2(seen.first().contains(message), qPrintable(seen.first()));
        // good.DAT is listed from the start, so an accepted file makes two entries and a refused
        // one leaves one.
        QCOMPARE(page.m_pScanList->topLevelItemCount(), added ? 2 : 1);
        if (added) {
            QTreeWidgetItem *last = page.m_pScanList->topLevelItem(1);
            // A newly added entry goes to the end of the list and becomes the choice, so Continue
            // would resume it at once.
            QVERIFY(last->isSelected());
            QCOMPARE(page.m_selectedPath, path);
            QCOMPARE(page.m_selectedType, 7);
            // Not stored: the next showing of the page drops it.
            page.LoadSavedScanList();
            QCOMPARE(page.m_pScanList->topLevelItemCount(), 1);
        }
    }

    // Remove takes the selected entry out; with nothing left selected the
    // choice is cleared.
    void remove()
    {
        WriteArray("SaveScanInformation", {m_dir.filePath("good.DAT"), m_dir.filePath("other.DAT")});
        ResumeZozozudiWdgt page;
        page.LoadSavedScanList();
        // No click is needed first: loading selected good.DAT, so that is the entry taken out.
        page.OnRemove();
        QCOMPARE(Entries(page), QStringList{"other.DAT|7|Other (G:)"});
        // Both outcomes are accepted: no choice, or the choice moved on to the remaining entry. A
        // path still naming the removed file is not.
        QVERIFY(page.m_selectedPath.isEmpty() || page.m_selectedPath == m_dir.filePath("other.DAT"));
        // Selected explicitly, because the check above also allows that nothing is selected at
        // this point.
        page.m_pScanList->topLevelItem(0)->setSelected(true);
        page.OnRemove();
        QVERIFY(Entries(page).isEmpty());
        QVERIFY(page.m_selectedPath.isEmpty());
    }

    // Continue: nothing on an empty list; the chosen entry when none is
    // selected; a scan whose source is there opens; a moved image gives the
    // reader's hint and an idle page; BitLocker answers.
    void continueEmptyList()
    {
        ResumeZozozudiWdgt page;
        page.LoadSavedScanList();
        // A choice is set by hand although the list is empty, so only the empty list can be what
        // stops Continue.
        page.m_selectedPath = m_dir.filePath("good.DAT");
        page.m_selectedType = 7;
        page.OnContinue();
        QVERIFY(!page.m_resumeThread.isRunning());
        QVERIFY(!page.m_resumePending);
    }

    // A device change while the page shows: the wait dialog (which holds
    // every window from input) goes with the refresh also when the page
    // was left meanwhile, and a Continue given during the refresh goes on
    // once it is over instead of being dropped.
    void refreshAroundContinue_data()
    {
        QTest::addColumn<bool>("leave");
        QTest::newRow("page left during the refresh") << true;
        QTest::newRow("Continue during the refresh") << false;
    }
    void refreshAroundContinue()
    {
        QFETCH(bool, leave);
        const QString path = m_dir.filePath("lost_disk.DAT");
        WriteArray("LostVolumeSaveScan", {path});
        ResumeZozozudiWdgt page;
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        page.LoadSavedScanList();
        QCOMPARE(page.m_selectedType, 6);
        QStringList opened;
        bool refreshRunning = false;
        // Notes whether the refresh thread is still running at the very moment the scan is opened;
        // asked after the wait below, the answer would come too late.
        page.GoResumedVolumeScan = [&](const QString &p) {
            opened << p;
            refreshRunning = page.m_driveListThread.isRunning();
        };
        if (leave) {
            // The thread's signals are emitted by hand, without starting it, so the page is left
            // at an exact point between the start and the end of a refresh.
            emit page.m_driveListThread.OnRefreshing();
            QVERIFY(page.m_pRefreshDlg && page.m_pRefreshDlg->isVisible());
            page.hide();
            emit page.m_driveListThread.OnLoading();
            QVERIFY(!page.m_pRefreshDlg->isVisible());
            // A modal dialog left open would block input to the whole program, even though the
            // page it belongs to is hidden.
            QVERIFY(!QApplication::activeModalWidget());
            return;
        }
        // Long enough that the refresh still runs at the Continue below.
        page.m_driveListThread.SetSettleMs(3000);
        page.RefreshDrivesIfVisible();
        QVERIFY(page.m_driveListThread.isRunning());
        page.OnContinue();
        // Right after the click nothing has opened: the request is kept for later while the
        // refresh is running.
        QVERIFY(opened.isEmpty());
        QTRY_VERIFY(page.m_pRefreshDlg && page.m_pRefreshDlg->isVisible());
        // The time allowed covers the 3000 ms settling set above plus a slow drive listing on a
        // loaded machine.
        QTRY_COMPARE_WITH_TIMEOUT(opened, QStringList{path}, 60000);
        QVERIFY(!refreshRunning);
        QVERIFY(!page.m_pRefreshDlg->isVisible());
        // Taken up once.
        QTest::qWait(50);
        // The event loop has run for another 50 ms, so a second call from a request that was not
        // cleared would show here.
        QCOMPARE(opened.size(), 1);
    }

    void continueResumes_data()
    {
        QTest::addColumn<QString>("setup");
        // What the page's hook must record, without the file path: "plain" for OpenSavedScan, or
        // "volume:credential:flag" for OpenSavedVolumeScan. The flag is 1 for a key file, so
        // "volume:pw-1:0" is a password.
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QString>("message");
        QTest::newRow("source there") << "" << "plain" << "";
        QTest::newRow("image moved") << "moved" << "" << "Source Not Found";
        QTest::newRow("BitLocker cancelled") << "bitlocker:cancel" << "" << "";
        QTest::newRow("BitLocker password") << "bitlocker:password" << "volume:pw-1:0" << "";
        QTest::newRow("BitLocker key file") << "bitlocker:key" << "volume:/keys/a.BEK:1" << "";
    }
    void continueResumes()
    {
        QFETCH(QString, setup);
        QFETCH(QString, opened);
        QFETCH(QString, message);
        if (m_real.isEmpty())
            QSKIP("scan_image, dosfstools or mtools missing");
        QString path = m_real;
        if (setup.startsWith("bitlocker")) {
            // The same scan, its source marked as a BitLocker volume (byte
            // 622 of the source block) and as unlocked (623): asked anyway.
            path = m_dir.filePath("locked.DAT");
            // QFile::copy does not overwrite, and an earlier BitLocker row may have left its copy
            // behind.
            QFile::remove(path);
            QVERIFY(QFile::copy(m_real, path));
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            // The source block begins at 2560, so the two bytes written are 3182 and 3183 of the
            // file.
            f.seek(2560 + 622);
            f.write(QByteArray("\x01\x01", 2));
            f.close();
        }
        // good.DAT comes first and is what loading selects, so the scan under test is resumed only
        // if the choice set below is honoured.
        WriteArray("SaveScanInformation", {m_dir.filePath("good.DAT"), path});
        ResumeZozozudiWdgt page;
        // Long enough that the check still runs when the test signals a
        // device change below, also on a loaded machine.
        page.m_resumeThread.SetSettleMs(1000);
        page.show();
        page.LoadSavedScanList();
        QStringList calls;
        // The hooks take the place of really opening the scan; they record which way the page went
        // and with what.
        page.OpenSavedScan = [&calls](const QString &p) { calls << "plain:" + p; };
        page.OpenSavedVolumeScan = [&calls](const QString &p, const QString &credential, bool keyFile) {
            calls << QStringLiteral("volume:%1:%2:%3").arg(credential).arg(keyFile).arg(p);
        };
        // Nothing selected: the last chosen entry is resumed.
        page.m_pScanList->clearSelection();
        // Set after the selection is cleared, so a change of selection can no longer overwrite the
        // choice.
        page.m_selectedPath = path;
        page.m_selectedType = 7;
        if (setup == "moved")
            QVERIFY(QFile::rename(m_image, m_image + ".moved"));
        if (setup.startsWith("bitlocker")) {
            // Takes everything after the first colon, so "bitlocker:password" gives "password".
            const QString answer = setup.section(':', 1);
            AnswerNextModal([answer](QWidget *modal) {
                auto *dialog = qobject_cast<BitlockerDlg *>(modal);
                if (!dialog) {
                    // An unexpected dialog is closed instead of left waiting, so the row fails at
                    // its checks and does not hang.
                    modal->close();
                    return;
                }
                if (answer == "password") {
                    dialog->PasswordRadioButton->setChecked(true);
                    dialog->PasswordLineEdit->setText("pw-1");
                    dialog->OkButton->click();
                } else if (answer == "key") {
                    dialog->StartupKeyRadioButton->setChecked(true);
                    dialog->StartUpKeyPathLineEdit->setText("/keys/a.BEK");
                    dialog->OkButton->click();
                } else {
                    dialog->CancelButton->click();
                }
            }, 60000); // the drive check before the dialog may be slow under load
        }
        QSignalSpy loaded(&page.m_resumeThread, &QThreadLoad::OnLoading);
        QString status;
        bool devicesRefreshed = false;
        const QStringList seen = MessagesDuring([&] {
            page.OnContinue();
            // Checked before any event is processed: the page has to mark the request as pending
            // within OnContinue itself.
            QVERIFY(page.m_resumePending);
            QTRY_VERIFY_WITH_TIMEOUT(!page.m_pStatusLabel->text().isEmpty(), 5000);
            // Copied while the check runs, because the idle page clears the label again before the
            // comparison below.
            status = page.m_pStatusLabel->text();
            // A device change during the check starts no refresh.
            page.RefreshDrivesIfVisible();
            // Read at once: a refresh wrongly started by the call above would be running now but
            // might be over by the end of the test.
            devicesRefreshed = page.m_driveListThread.isRunning();
            QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), 20000);
        }, 300);
        // Moved back before the checks, since a failing check leaves the function and later rows
        // need the image.
        if (setup == "moved")
            QVERIFY(QFile::rename(m_image + ".moved", m_image));
        QCOMPARE(status, QStringLiteral("   Checking connected drives..."));
        QVERIFY(!devicesRefreshed);
        QCOMPARE(seen.size(), message.isEmpty() ? 0 : 1);
        if (!message.isEmpty()) {
            QVERIFY(seen.first().contains(message));
            // The message has to name the missing image, so the user knows which file to put back.
            QVERIFY2(seen.first().contains(m_image), qPrintable(seen.first()));
        }
        QStringList expected;
        if (opened == "plain")
            expected << "plain:" + path;
        else if (!opened.isEmpty())
            expected << opened + ":" + path;
        // Compares the hook, the credential, the flag and the path in one step, and also that
        // exactly one call was made, or none after Cancel or a moved image.
        QCOMPARE(calls, expected);
        QVERIFY(!page.m_resumePending);
        QVERIFY(page.m_pAddButton->isEnabled());
        QCOMPARE(page.m_pScanList->selectionMode(), QAbstractItemView::SingleSelection);
        CancelPendingAnswers();
    }

    // A kept scan of a FAT32 volume (its marks as the writer keeps them)
    // and two disks of one size and layout (make_volume_marks.sh): one of
    // another label and serial is passed over; a twin alike in those too
    // makes the page offer both, the disk picked is the one resumed, and
    // Cancel resumes nothing.
    void continueAmongLookAlikes_data()
    {
        QTest::addColumn<QString>("beside");   // the disk beside the kept one's
        QTest::addColumn<int>("answer");       // the row picked; -1 Cancel; -2 no choice offered
        QTest::addColumn<int>("chosen");       // the disk resumed (1, 2), 0 none
        // kept.img is disk 1 in every row. The other disk differs in label and serial, so the page
        // decides for itself and must not ask.
        QTest::newRow("another label and serial") << "other" << -2 << 1;
        QTest::newRow("a twin, the second picked") << "twin" << 1 << 2;
        QTest::newRow("a twin, cancelled") << "twin" << -1 << 0;
    }
    void continueAmongLookAlikes()
    {
        QFETCH(QString, beside);
        QFETCH(int, answer);
        QFETCH(int, chosen);
        const QString made = m_dir.filePath("lookalikes");
        // The images are made once and shared by the rows; twin.img serves as the sign that the
        // script has already run.
        if (!QFileInfo::exists(made + "/twin.img")) {
            QProcess script;
            script.start("bash", {FixtureScript("make_volume_marks.sh"), made});
            QVERIFY(script.waitForFinished(300000));
            // The script reports a missing tool with exit code 77, which skips the test; another
            // non-zero code fails it.
            if (script.exitCode() == 77)
                QSKIP("make_volume_marks.sh: a tool is missing");
            QCOMPARE(script.exitCode(), 0);
        }
        // The kept scan: the file's leading blocks, then the FAT reader's
        // header fields of a whole-disk volume of kept.img with its marks.
        const QString kept = Fixture("lookalike.DAT", {"--source", "KEPTFAT (E:)"});
        QVERIFY(!kept.isEmpty());
        QFile image(made + "/kept.img");
        QVERIFY(image.open(QIODevice::ReadOnly));
        FatScanInfoHeader h;
        h.driveNumber = 0x80;
        h.sectorUnits = 1;
        h.source.driveKind = DriveKindVolume;
        // Counted in sectors of 512 bytes; an image of 41,943,040 bytes, for instance, gives
        // 81,920. The volume fills the whole disk, so its end equals its length.
        h.volumeSectors = image.size() / 512;
        h.volumeEnd = h.volumeSectors;
        // Nothing has been read from the image yet, so these 512 bytes are its first sector. The
        // marks come from the disk itself, so they match kept.img whatever label and serial the
        // script gave it.
        h.source.marks = ParseVolumeMarks(FileSysFat, image.read(512));
        QVERIFY(h.source.marks.known);
        QFile file(kept);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // The generated blocks are read first and only the FAT fields are stored into them, so the
        // rest stays as the generator wrote it. Reading moved the file position, hence the seek to
        // 0; the write count also proves that the length stayed at 2560.
        QByteArray header = file.read(2560);
        StoreFatScanInfoHeader(header, h);
        QVERIFY(file.seek(0) && file.write(header) == 2560);
        file.close();

        // Stands in for the machine's drives with two image files, numbered 0 and 1.
        fakes::FakeDiskEnumerator disks;
        disks.nodes[0] = made + "/kept.img";
        disks.nodes[1] = made + "/" + beside + ".img";
        // Declared after `disks` and before the page, so on leaving the test the page goes first,
        // then this override, and the enumerator it points to last.
        platform::ScopedDisks useDisks(&disks);
        WriteArray("SaveScanInformation", {kept});
        ResumeZozozudiWdgt page;
        page.m_resumeThread.SetSettleMs(0);
        page.show();
        page.LoadSavedScanList();
        QStringList calls;
        page.OpenSavedScan = [&calls](const QString &p) { calls << p; };
        page.m_selectedPath = kept;
        page.m_selectedType = 7;
        QStringList offered;
        // Kept apart from `offered`, so a dialog that opened with an empty list still counts as a
        // question.
        bool asked = false;
        AnswerNextModal([&](QWidget *modal) {
            auto *dialog = qobject_cast<SavedSourceChoiceDlg *>(modal);
            if (!dialog) {
                modal->close();
                return;
            }
            asked = true;
            for (int i = 0; i < dialog->SourceList->count(); ++i)
                offered << dialog->SourceList->item(i)->text();
            if (answer < 0) {
                dialog->CancelButton->click();
                return;
            }
            dialog->SourceList->setCurrentRow(answer);
            dialog->ResumeButton->click();
        }, 60000);
        const QStringList seen = ContinueToItsEnd(page);
        // In the row without a choice the answer was never used. It refers to local variables of
        // this function and must not outlive them.
        CancelPendingAnswers();
        // Never "Source Not Found": the disk is there, or the user chose.
        QCOMPARE(seen, QStringList());
        // Only the value -2 means that no dialog may appear; -1 is a dialog that gets cancelled.
        QCOMPARE(asked, answer != -2);
        if (asked) {
            QCOMPARE(offered.size(), 2);
            // The rows follow the drive numbers, so row 1 is the twin, and each begins with its
            // device path, which is how the user tells disks of the same content apart.
            QVERIFY2(offered[0].startsWith(disks.nodes[0] + " (40.00 MB") && offered[1].startsWith(disks.nodes[1]),
                     qPrintable(offered.join('|')));
        }
        QCOMPARE(calls, chosen ? QStringList{kept} : QStringList());
        // `chosen` counts from 1 and the drive numbers from 0, so 2 expects nodes[1]. The reader's
        // drive is compared because the path handed to the hook is the same for both disks.
        if (chosen)
            QCOMPARE(gApp.FatReader ? DriveNodePath(gApp.FatReader->DriveNumber) : QString(),
                     disks.nodes.value(chosen - 1));
        ChooseSavedSource(QString());
    }

    // A kept scan of an encrypted APFS volume (scan_image over the
    // software-encrypted public container): its password is asked for
    // again, tried on the saved source, asked once more after a wrong one,
    // and handed to the load; Cancel opens nothing and says so.
    void continueEncryptedApfs_data()
    {
        QTest::addColumn<QStringList>("answers"); // "1": the fixture's password; "-cancel"
        QTest::addColumn<bool>("opens");
        QTest::newRow("the password") << QStringList{"1"} << true;
        QTest::newRow("wrong, then the password") << QStringList{"not it", "1"} << true;
        QTest::newRow("Cancel") << QStringList{"-cancel"} << false;
    }
    void continueEncryptedApfs()
    {
        QFETCH(QStringList, answers);
        QFETCH(bool, opens);
        const QString tool = qEnvironmentVariable("SX_SCAN_IMAGE");
        if (tool.isEmpty())
            QSKIP("scan_image is not built");
        const QString dir = m_dir.filePath("enc");
        const QString kept = m_dir.filePath("encrypted.DAT");
        QString password;
        // Container and kept scan are made by the first row that gets here; the later rows reuse
        // them.
        if (!QFile::exists(kept)) {
            QString why;
            if (!RunFixtureScript("make_apfs_encrypted.sh", {dir}, 120000, &why))
                QSKIP(qPrintable(why));
        }
        {
            QFile f(dir + "/passwords.txt");
            QVERIFY(f.open(QIODevice::ReadOnly));
            // Read again in every row, as the variable is local. The first line holds the
            // password, and trimming removes its line end.
            password = QString::fromUtf8(f.readLine()).trimmed();
        }
        if (!QFile::exists(kept)) {
            QProcess scan;
            scan.start(tool, {"--fs", "apfs", "--mode", "quick", "--password", password, "--save-info", kept,
                              dir + "/encrypted.raw"});
            // Closes the tool's standard input, so that it meets the end of input instead of
            // waiting for someone to type.
            scan.closeWriteChannel();
            QVERIFY(scan.waitForFinished(60000) && scan.exitCode() == 0);
        }
        WriteArray("SaveScanInformation", {kept});
        ResumeZozozudiWdgt page;
        page.show();
        page.LoadSavedScanList();
        QStringList calls;
        page.OpenSavedScan = [&calls](const QString &p) { calls << "plain:" + p; };
        page.OpenSavedVolumeScan = [&calls](const QString &p, const QString &credential, bool keyFile) {
            calls << QStringLiteral("volume:%1:%2:%3").arg(credential).arg(keyFile).arg(p);
        };
        page.m_selectedPath = kept;
        page.m_selectedType = 7;
        int asked = 0;
        bool refreshedDuringQuestion = false;
        // The timer fires every 10 ms and may meet the same dialog again before it closes.
        // Remembering it prevents a second answer, and as a QPointer it turns null with the
        // dialog, so a new one at the same address is not mistaken for it.
        QPointer<QWidget> last;
        QTimer answerer;
        QObject::connect(&answerer, &QTimer::timeout, [&] {
            auto *dialog = qobject_cast<BitlockerDlg *>(QApplication::activeModalWidget());
            if (!dialog || dialog == last || !dialog->isVisible())
                return;
            last = dialog;
            // A device change while the question is up starts no refresh.
            page.RefreshDrivesIfVisible();
            refreshedDuringQuestion = refreshedDuringQuestion || page.m_driveListThread.isRunning();
            // value() gives an empty text when the page asks more often than the row provides for;
            // the count compared below then exposes the extra question.
            const QString answer = answers.value(asked++);
            if (answer == "-cancel") {
                dialog->CancelButton->click();
                return;
            }
            dialog->PasswordLineEdit->setText(answer == "1" ? password : answer);
            dialog->OkButton->click();
        });
        answerer.start(10);
        const QStringList seen = ContinueToItsEnd(page);
        answerer.stop();
        // The number of questions must match the answers exactly: one for the right password or
        // Cancel, two when the first was wrong.
        QCOMPARE(asked, answers.size());
        QVERIFY(!refreshedDuringQuestion);
        // Each answer that does not open the scan brings one message. The right password alone
        // gives 1 - 1 = 0, a wrong one before it 2 - 1 = 1, and Cancel 1 - 0 = 1.
        QCOMPARE(seen.size(), answers.size() - (opens ? 1 : 0));
        if (answers.size() > 1)
            QVERIFY2(seen.first().contains("does not unlock the volume"), qPrintable(seen.first()));
        if (!opens)
            QVERIFY2(seen.last().contains("is not scanned"), qPrintable(seen.last()));
        // The password that worked is handed on with the flag 0, as it is no key file. After a
        // wrong attempt there is still just this one call.
        QCOMPARE(calls, opens ? QStringList{QStringLiteral("volume:%1:0:%2").arg(password, kept)} : QStringList());
        // The file never held the password.
        QFile f(kept);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(!f.readAll().contains(password.toUtf8()));
    }
};

// Provides main() with the application object and runs the private slots, each once per data row.
// The .moc file is included below because a class with Q_OBJECT is defined in this source file.
QTEST_MAIN(TestResumePage)
#include "tst_resume_page.moc"
