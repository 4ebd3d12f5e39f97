// Saving the hash values of the hash result page in a real main window of
// the forensic edition, offscreen, after a real run over a tree with
// hostile names: the save question, the checks of the HTML path, the HTML
// list read back by node against md5sum, sha256sum and openssl, the hash
// log beside each file byte for byte against stat and the same oracles, the
// names a log takes when its own is taken, and writes refused by a
// read-only file system named in the notice.
#include "HtmlRecordOracle.h"
#include "MainTestSupport.h"
#include "ProgramOutput.h"
#include "TestPaths.h"
#include "core/SizeOfDrive.h"
#include "core/window/MainWindowPage.h"
#include "forensic/ForensicCalculateHashWdgt.h"
#include "forensic/ForensicHashResultWdgt.h"
#include "forensic/HashSaveConfirmDlg.h"
#include "ui/kit/CustomBrowseButton.h"
#include "ui/kit/ExtendedSmallMessageDlg.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/SaveMessageWdgt.h"
#include "ui/main/CustomScanWidget.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>

#include <functional>

#include <sys/mount.h>
#include <unistd.h>

namespace {

// Closes every small message box and every saved notice that shows up,
// keeping "title|text" of each.
class Notices : public QObject
{
public:
    // Polls every 20 ms, also inside the loops of modal dialogs, so a notice is closed while its
    // caller still waits for it. Create it before the step that brings the notice up.
    Notices()
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
        m_timer.start();
    }
    QStringList seen;

private:
    void Poll()
    {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            // A closed box can stay in the list of top-level widgets; without this check it would
            // be recorded again at each poll.
            if (!top->isVisible())
                continue;
            if (auto *box = qobject_cast<ExtendedSmallMessageDlg *>(top)) {
                seen << box->TitleTextLabel()->text() + QLatin1Char('|') + box->textEdit->toPlainText().trimmed();
                box->close();
            } else if (auto *notice = qobject_cast<SaveMessageWdgt *>(top)) {
                // The link part is added only when the button is there, so one comparison tells
                // "Saved|text" from "Saved|text|View Hash path".
                seen << QStringLiteral("Saved|") + notice->HashDescLabel->text()
                            + (notice->HashClickButton->isHidden() ? QString() : QStringLiteral("|View Hash ") + notice->HashFilePath());
                notice->close();
            }
        }
    }
    QTimer m_timer;
};

// The oracle's value in upper case. openssl's line is cut after ")= ", that of the other tools at
// the first blank.
QString Sum(const QString &tool, const QStringList &args, const QString &path)
{
    const QString out = RunProgram(tool, args + QStringList{path});
    if (out.contains(QLatin1String(")= ")))
        return out.section(QLatin1String(")= "), 1).trimmed().toUpper();
    // md5sum and sha256sum mark a line whose name they escaped with "\".
    QString value = out.section(QLatin1Char(' '), 0, 0).toUpper();
    // For a name with a backslash the line starts with "\": "\0ab1  name" first gives "\0AB1",
    // then "0AB1".
    if (value.startsWith(QLatin1Char('\\')))
        value.remove(0, 1);
    return value;
}

// A file that cannot be opened reads as empty, so callers that need it to exist check that on
// their own.
QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The expected text of a log's time, exact to the minute. Zero or less gives an empty text: stat
// prints 0 for an unknown creation time, and the empty output used for a deleted file also
// converts to 0.
QString Moment(qint64 seconds)
{
    if (seconds <= 0)
        return QString();
    return QLocale::system().toString(QDateTime::fromSecsSinceEpoch(seconds), QStringLiteral("MMM dd, yyyy hh:mm AP"));
}

// One file of the tree: where it lies below the root, what the list shows
// of its name, and the folder it is listed in below the root ("" the root).
struct TreeFile
{
    // The three names are UTF-8 literals and are converted with fromUtf8() where they are used.
    const char *path;
    const char *shown;
    // Differs from the folder part of path only by what the list shows; the HTML test groups the
    // files by it.
    const char *folderShown;
    QByteArray content;
};

const QList<TreeFile> &Tree()
{
    // Each entry has its own trap: quotes, a backslash, markup and the line separator U+2028 can
    // break out of or break up a script string, a folder name ends in ":", one file is empty, and
    // others have non-Latin names. The order counts, since it is the order of listing and of the
    // HTML blocks.
    static const QList<TreeFile> files = {
        {"plain.txt", "plain.txt", "", "plain\n"},
        // Names are listed as they are: markup, quotes and "+" too.
        {"quote\"back\\slash.txt", "quote\"back\\slash.txt", "", "q"},
        {"<b>&amp;.txt", "<b>&amp;.txt", "", "<b>"},
        {"line\u2028sep.txt", "line\u2028sep.txt", "", "ls"},
        {"empty.bin", "empty.bin", "", ""},
        {"evil\"];alert(1);:/\"];alert(1);.txt", "\"];alert(1);.txt", "evil\"];alert(1);:", "</script><script>x"},
        {"отчёт/отчёт.txt", "отчёт.txt", "отчёт", "Bericht über den Fall\n"},
        {"日本/報告書.txt", "報告書.txt", "日本", "報告"},
        {"my_docs/a_b.txt", "a_b.txt", "my_docs", "ab"},
        {"lost+found/50% *.txt", "50% *.txt", "lost+found", "kept"},
        {"photo.jpg", "photo.jpg", "", "\xff\xd8\xff"},
        {"gone.txt", "gone.txt", "", "deleted before saving"},
    };
    return files;
}

} // namespace

// One window and one hashing run serve all the tests, and the files they write stay in the tree,
// so the order of the slots matters: logsBesideEachFile() needs the two occupied log names that
// stopBeforeStartWritesNothing() then removes.
class TestHashSave : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void dialogButtonsAndKeys();
    void pathChecks_data();
    void pathChecks();
    void htmlListReadByNode();
    void logsBesideEachFile();
    void stopBeforeStartWritesNothing();
    void readOnlyWritesNamed();

private:
    // The absolute path of something in the tree, given relative to its root.
    QString P(const QString &relative) const { return m_root + QLatin1Char('/') + relative; }
    // Runs Save with the boxes and path set as given and Proceed (or
    // Cancel) pressed; the notices seen until `until` holds.
    // `afterProceed` runs once the dialog has closed (during the HTML list).
    QStringList Save(bool html, bool logs, const QString &path, bool proceed = true, int notices = 1,
                     const std::function<void()> &afterProceed = {});
    // The tree's files in the order of m_files, which is the order they are hashed in.
    QStringList Paths() const;

    MainWindowEnvironment *m_env = nullptr;
    MainWindow *m_window = nullptr;
    ForensicHashResultWdgt *m_page = nullptr;
    QTemporaryDir m_dir{QDir::tempPath() + QStringLiteral("/hashsave-XXXXXX")};
    // Apart from the tree, so that HTML lists and the link's target do not mix with the logs
    // beside the files.
    QTemporaryDir m_out;
    QString m_root;
    QString m_readOnly; // a tmpfs at "ro" below the root, or empty
    // Tree() plus, where a tmpfs could be mounted, the file on it: 12 or 13 entries.
    QList<TreeFile> m_files;
    // MD5, SHA256 and SHA3-384, as the oracles in the tests below confirm.
    QList<quint8> m_codes{2, 5, 9};
};

void TestHashSave::initTestCase()
{
    m_env = new MainWindowEnvironment;
    QVERIFY(m_dir.isValid() && m_out.isValid());
    m_root = m_dir.path();
    gApp.HashHtmlHeaderStartPath = SourceDir() + QStringLiteral("/data/html/HashHeaderStartHTM");
    gApp.HashHtmlHeaderEndPath = SourceDir() + QStringLiteral("/data/html/HashHeaderEndHTM");
    m_files = Tree();
    // Mounting needs root. Without it, or if the mount fails, the tree does without the "ro" file
    // and readOnlyWritesNamed() is skipped.
    if (geteuid() == 0) {
        const QString mountPoint = P(QStringLiteral("ro"));
        QDir().mkpath(mountPoint);
        if (::mount("tmpfs", QFile::encodeName(mountPoint).constData(), "tmpfs", 0, "size=1m") == 0) {
            m_readOnly = mountPoint;
            // Added before the loop below writes the files, so this one is created on the tmpfs
            // and not in the folder under it.
            m_files << TreeFile{"ro/ro.txt", "ro.txt", "ro", "on tmpfs"};
        } else {
            qInfo("tmpfs could not be mounted: %s", strerror(errno));
        }
    }
    for (const TreeFile &f : qAsConst(m_files)) {
        const QString path = P(QString::fromUtf8(f.path));
        // Creates the folders named in the tree as they come up.
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
        QCOMPARE(file.write(f.content), qint64(f.content.size()));
    }
    // An unrelated file of the photo's log name, and a link planted where
    // the plain file's log goes.
    QFile other(P(QStringLiteral("photo.jpg.cfg")));
    QVERIFY(other.open(QIODevice::WriteOnly));
    // Not the content of a hash log, so saving must leave it alone and find another name for the
    // photo's log.
    other.write("unrelated\n");
    other.close();
    QFile target(m_out.filePath(QStringLiteral("linked.txt")));
    QVERIFY(target.open(QIODevice::WriteOnly));
    target.write("keep\n");
    target.close();
    // Writing through this link would overwrite linked.txt outside the tree; logsBesideEachFile()
    // checks that it still says "keep".
    QVERIFY(QFile::link(target.fileName(), P(QStringLiteral("plain.txt.cfg"))));

    m_env->UseEdition(ProductDataRecovery, 6, false);
    m_window = new MainWindow;
    m_window->show();
    gApp.HashAlgorithmList = m_codes;
    ForensicCalculateHashWdgt *hash = m_window->ForensicCalculateHashPage;
    // Taken only now that m_files is complete, the tmpfs file included.
    const QStringList paths = Paths();
    hash->m_askFiles = [paths](QWidget *) { return paths; };
    m_window->ShowForensicCalculateHashPage();
    QTRY_VERIFY(m_window->CurrentPage == PageForensicCalculateHash && !gApp.PageTransitionBusy);
    hash->SelectFilesButton->click();
    // Has to exist before hashing starts, as the completion notice needs closing.
    Notices notices;
    m_window->ScanBar->m_pActionButton->click();
    QTRY_VERIFY(m_window->CurrentPage == PageForensicHashResult && !gApp.PageTransitionBusy);
    QTRY_COMPARE(notices.seen.size(), 1);
    QVERIFY2(notices.seen.first().contains(QLatin1String("Hash generation complete.")), qPrintable(notices.seen.first()));
    m_page = m_window->ForensicHashResultPage;
    // One record for each file. They are kept through all the tests, so gone.txt, removed next,
    // still has its values.
    QCOMPARE(m_page->Results().Size(), paths.size());
    // Deleted between hashing and saving.
    QVERIFY(QFile::remove(P(QStringLiteral("gone.txt"))));
}

QStringList TestHashSave::Paths() const
{
    QStringList paths;
    for (const TreeFile &f : m_files)
        paths << P(QString::fromUtf8(f.path));
    return paths;
}

void TestHashSave::cleanupTestCase()
{
    if (m_window)
        m_page->FreeHashResultList();
    MainWindowEnvironment::Forget(m_window);
    // Unmounted here because m_dir deletes the tree afterwards. MNT_DETACH takes the mount out of
    // the tree even if something still uses it.
    if (!m_readOnly.isEmpty())
        ::umount2(QFile::encodeName(m_readOnly).constData(), MNT_DETACH);
}

void TestHashSave::init()
{
    // A stop request left by a failed test would abort the next save.
    gApp.ScanStopRequested = 0;
    // Remounting without MS_RDONLY makes the tmpfs writable again, whatever the test before did to
    // it.
    if (!m_readOnly.isEmpty())
        ::mount(nullptr, QFile::encodeName(m_readOnly).constData(), nullptr, MS_REMOUNT, "size=1m");
}

QStringList TestHashSave::Save(bool html, bool logs, const QString &path, bool proceed, int notices,
                               const std::function<void()> &afterProceed)
{
    // The page calls this with the dialog before it is run. The hook works later than this line,
    // so it holds copies of the arguments.
    m_page->m_beforeSaveDialog = [=](HashSaveConfirmDlg &dialog) {
        // The dialog blocks in its own loop; the zero timer fires there, once the dialog is up.
        QTimer::singleShot(0, &dialog, [&dialog, html, logs, path, proceed, afterProceed, this] {
            // A box is clicked only if it differs, so that its handlers run as for a user. For the
            // logs alone both boxes are off for a moment, which disables Proceed, and the second
            // click enables it again.
            if (dialog.ExportHashCheckBox->isChecked() != html)
                dialog.ExportHashCheckBox->click();
            if (dialog.SaveHashInLogCheckBox->isChecked() != logs)
                dialog.SaveHashInLogCheckBox->click();
            dialog.PathLineEdit->setText(path);
            (proceed ? dialog.ProceedButton : dialog.CancelButton)->click();
            // Queued behind the click, so it runs when the event loop next turns, with the dialog
            // closed and the save under way.
            if (afterProceed)
                QTimer::singleShot(0, m_page, afterProceed);
        });
    };
    // Made before the click below, which does not return until the dialog has closed.
    Notices seen;
    // The bar's Save (mode 23), as the user presses it.
    m_window->ScanBar->m_pActionButton->click();
    if (notices > 0) {
        // The lambda gives the QTRY macros a void function to leave, as Save() itself returns a
        // list.
        [&] {
            QTRY_COMPARE(seen.seen.size(), notices);
            // The notice alone is not enough: the worker must have ended before a test reads the
            // files or starts another save.
            QTRY_VERIFY(!m_page->SaveWorker().isRunning());
        }();
    } else {
        // Nothing to wait for, so an unexpected notice gets 100 ms, about five polls, to show up.
        QTest::qWait(100);
    }
    // The hook refers to this call's arguments and must not act on a dialog opened later.
    m_page->m_beforeSaveDialog = nullptr;
    return seen.seen;
}

void TestHashSave::dialogButtonsAndKeys()
{
    HashSaveConfirmDlg dialog(21, m_page);
    // The starting choice: the HTML list on, the logs off, and therefore Proceed enabled.
    dialog.ResetChoices();
    QVERIFY(dialog.ExportHashCheckBox->isChecked());
    QVERIFY(!dialog.SaveHashInLogCheckBox->isChecked());
    QVERIFY(dialog.ProceedButton->isEnabled());
    QCOMPARE(dialog.size(), QSize(519, 248));
    QCOMPARE(dialog.findChild<QWidget *>(QStringLiteral("SaveHashInLogCheckBox"))->geometry(), QRect(2, 90, 651, 20));
    const QRect pathPlace = dialog.PathLineEdit->geometry();
    QCOMPARE(pathPlace, QRect(25, 58, 364, 22));

    // Boxes off: Proceed disabled; either one on enables it again.
    dialog.ExportHashCheckBox->click();
    QVERIFY(!dialog.ProceedButton->isEnabled());
    dialog.SaveHashInLogCheckBox->click();
    QVERIFY(dialog.ProceedButton->isEnabled());

    // Escape and Enter close nothing; Cancel accepts, told by its state.
    QTimer::singleShot(0, &dialog, [&dialog] {
        QTest::keyClick(&dialog, Qt::Key_Escape);
        // Return in the path field is passed on to the dialog, where it would press a default
        // button if there were one.
        QTest::keyClick(dialog.PathLineEdit, Qt::Key_Return);
        QVERIFY(dialog.isVisible());
        dialog.CancelButton->click();
    });
    // exec() says Accepted for Cancel as well, so the caller cannot go by the result. Had Escape
    // closed the dialog, this would be Rejected.
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    // What tells the two ways out apart: the button that was pressed stays checked.
    QVERIFY(dialog.CancelButton->isChecked());
    QVERIFY(!dialog.ProceedButton->isChecked());

    // Browse: the default name holds no ":"; a cancelled file dialog empties
    // the path, a chosen file fills it.
    QString offered;
    // A typed path first, so that the empty field below is known to come from the cancelled file
    // dialog.
    dialog.PathLineEdit->setText(QStringLiteral("/typed/before.htm"));
    // Replaces running the file dialog: it gets the prepared dialog to look at and returns the
    // chosen path, an empty one for cancelled.
    dialog.m_runFileDialog = [&offered](QFileDialog &files) {
        offered = files.selectedFiles().value(0);
        return QString();
    };
    dialog.BrowseButton->click();
    QVERIFY(dialog.PathLineEdit->text().isEmpty());
    QVERIFY2(QFileInfo(offered).fileName().startsWith(QLatin1String("Vorlith-")), qPrintable(offered));
    QVERIFY(!QFileInfo(offered).fileName().contains(QLatin1Char(':')));
    // In this language the name is offered without its extension; the other branch further down
    // offers it with ".htm".
    QVERIFY(!offered.endsWith(QLatin1String(".htm")));
    QVERIFY(!HashSaveConfirmDlg::DefaultFileName().contains(QLatin1Char(':')));
    // Another language: Qt's own dialog, the name with ".htm", on the desktop.
    gApp.LanguageFlags[0] = 1;
    bool own = false;
    QString folder;
    dialog.m_runFileDialog = [&](QFileDialog &files) {
        offered = files.selectedFiles().value(0);
        own = files.testOption(QFileDialog::DontUseNativeDialog);
        folder = files.directory().absolutePath();
        return QString();
    };
    dialog.BrowseButton->click();
    // Put back before the checks, because a failing check leaves the function at once and the
    // later tests would run with the other language.
    gApp.LanguageFlags[0] = 0;
    QVERIFY(own);
    QVERIFY2(QFileInfo(offered).fileName().startsWith(QLatin1String("Vorlith-")) && offered.endsWith(QLatin1String(".htm")),
             qPrintable(offered));
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // The folder can be compared only where the desktop folder exists.
    if (QDir(desktop).exists())
        QCOMPARE(folder, QDir(desktop).absolutePath());
    dialog.m_runFileDialog = [](QFileDialog &) { return QStringLiteral("/chosen/list.htm"); };
    dialog.BrowseButton->click();
    QCOMPARE(dialog.PathLineEdit->text(), QStringLiteral("/chosen/list.htm"));
    QCOMPARE(dialog.PathLineEdit->toolTip(), QStringLiteral("/chosen/list.htm"));

    // A language change gives the same texts and places again.
    dialog.ProceedButton->setText(QString());
    QEvent change(QEvent::LanguageChange);
    // Delivered directly. The text was emptied just before, so "Proceed" can only come from the
    // dialog setting its texts again.
    QApplication::sendEvent(&dialog, &change);
    QCOMPARE(dialog.ProceedButton->text(), QStringLiteral("Proceed"));
    QCOMPARE(dialog.PathLineEdit->geometry(), pathPlace);
    QCOMPARE(dialog.size(), QSize(519, 248));
}

void TestHashSave::pathChecks_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::newRow("upper-case extension") << "report.HTM" << "";
    // The blanks must be gone from the written file's name, so the path in the notice is the
    // trimmed one.
    QTest::newRow("blanks around the name") << " report.htm " << "";
    // Only ".htm", in any case, passes; ".html" gets the same message as a name with no extension
    // at all.
    QTest::newRow(".html") << "report.html" << "Invalid File Name|The file name has no extension.";
    QTest::newRow("no extension") << "report" << "Invalid File Name|The file name has no extension.";
    // A mark for the empty path: an empty name would be joined to the output folder and give the
    // folder's path instead.
    QTest::newRow("empty") << "<empty>"
                           << "No Destination Selected|Choose a valid destination to save file list with the hash values.";
    QTest::newRow("missing folder") << "missing/report.htm"
                                    << "Invalid Destination|Choose a valid destination to save file list with the hash values.";
}

void TestHashSave::pathChecks()
{
    QFETCH(QString, name);
    QFETCH(QString, message);
    const QString path = name == QLatin1String("<empty>") ? QString() : m_out.filePath(name);
    // For the row with blanks this is report.htm, the name the save has to use.
    const QString written = m_out.filePath(name.trimmed());
    // Takes away what an earlier row wrote under the same name, or the check for a refused path
    // could find an old file.
    QFile::remove(written);
    // The logs are chosen too: a refused path writes no log either.
    QFile::remove(P(QStringLiteral("empty.bin.cfg")));
    // Rows with a message also tick the logs; rows that succeed ask for the HTML alone, so their
    // notice has the link and speaks of no logs.
    const QStringList seen = Save(true, !message.isEmpty(), path);
    if (message.isEmpty()) {
        QCOMPARE(seen, QStringList{QStringLiteral("Saved|Hash values saved in the HTML.|View Hash ") + written});
        QVERIFY(ReadAll(written).startsWith(ReadAll(gApp.HashHtmlHeaderStartPath)));
    } else {
        QCOMPARE(seen, QStringList{message});
        QVERIFY(!QFile::exists(written));
        QVERIFY(!QFile::exists(P(QStringLiteral("empty.bin.cfg"))));
    }
    // Cancel saves nothing, whatever was chosen.
    QFile::remove(written);
    // No notice may come; both boxes are ticked to show that Cancel outweighs them.
    QVERIFY(Save(true, true, m_out.filePath(QStringLiteral("cancelled.htm")), false, 0).isEmpty());
    QVERIFY(!QFile::exists(m_out.filePath(QStringLiteral("cancelled.htm"))));
}

void TestHashSave::htmlListReadByNode()
{
    if (!HasNode())
        QSKIP("node is not installed");
    const QString out = m_out.filePath(QStringLiteral("hashes.htm"));
    QFile stale(out);
    QVERIFY(stale.open(QIODevice::WriteOnly));
    // An old file full of "x" under the same name: if it were only written over from the start,
    // the rest would stay at the end and the search for 100 "x" below would find it.
    stale.write(QByteArray(100000, 'x'));
    stale.close();
    // Back while the list is written is refused: the list stays whole.
    ForensicHashResultWdgt *page = m_page;
    // Two notices are expected, first the refusal to go back and then the saved one. The hook
    // presses Back once the dialog has closed.
    const QStringList seen = Save(true, false, out, true, 2, [page] { page->OnBackPage(); });
    QCOMPARE(seen.size(), 2);
    QVERIFY2(seen.first().contains(QLatin1String("You need to abort process to go back.")), qPrintable(seen.first()));
    QCOMPARE(seen.last(), QStringLiteral("Saved|Hash values saved in the HTML.|View Hash ") + out);
    QCOMPARE(m_window->CurrentPage, int(PageForensicHashResult));

    const QByteArray html = ReadAll(out);
    const QByteArray head = ReadAll(gApp.HashHtmlHeaderStartPath);
    QVERIFY(html.startsWith(head));
    QVERIFY(!html.contains('x' + QByteArray(99, 'x')));
    // The records end at the first closing script tag after the header; the rest is the tail.
    const int tailStart = html.indexOf("</script>", head.size());
    QVERIFY(tailStart > 0);
    const QByteArray records = html.mid(head.size(), tailStart - head.size());
    // One file's content and names carry script text. No closing tag may stand among the records,
    // or a browser would end the script there.
    QVERIFY(!records.toLower().contains("</script"));
    // The same over the whole page: the only closing tags are those of the two header files.
    QCOMPARE(html.count("</script"), head.count("</script") + ReadAll(gApp.HashHtmlHeaderEndPath).count("</script"));
    // Marks of this kind stand for values to be filled in, so none may be left.
    QVERIFY(!html.contains("######"));
    QVERIFY(!html.contains("###SUPPORTLINK###"));

    // node runs the records as a browser would, so what is compared is what a reader of the page
    // sees, not how it was escaped.
    const QList<DecodedFolder> dirs = Decode(NodeDirs(records));
    // This PC, the root's folders, then the root's subfolders in the order
    // their first file was listed.
    QStringList rootParts;
    // The list shows the folder names in this changed form, so the expected names are put through
    // the same function.
    for (const QString &part : m_root.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        rootParts << ForensicHashResultWdgt::SanitizeFileName(part);
    QStringList subfolders;
    for (const TreeFile &f : m_files)
        if (*f.folderShown && !subfolders.contains(QString::fromUtf8(f.folderShown)))
            subfolders << QString::fromUtf8(f.folderShown);
    // Index of the root's own block. For a root /tmp/hashsave-a there are 2 parts: block 0 is This
    // PC, 1 is tmp, 2 the root, and the subfolders start at 3.
    const int rootBlock = rootParts.size();
    QCOMPARE(dirs.size(), 1 + rootParts.size() + subfolders.size());
    QString path = QStringLiteral("This PC");
    for (int k = 0; k < dirs.size(); ++k) {
        // The path grows by one part per block down to the root and then stays, so each subfolder
        // is joined to the root and not to the one before.
        if (k > 0 && k <= rootBlock)
            path += QLatin1Char('\\') + rootParts.at(k - 1);
        const QString shown = k <= rootBlock ? path : path + QLatin1Char('\\') + subfolders.at(k - rootBlock - 1);
        QCOMPARE(dirs[k].folder, (QStringList{shown, "0", "Folder", "--", "--", "--", "--"}));
        QString children;
        // Down to the root each block has exactly one child, the next block.
        if (k < rootBlock)
            children = QString::number(k + 1);
        // The root lists its subfolders by block number joined with "*". With the root at 2 and
        // three subfolders that is "3*4*5".
        for (int s = 0; k == rootBlock && s < subfolders.size(); ++s)
            children += (s ? QStringLiteral("*") : QString()) + QString::number(rootBlock + 1 + s);
        QCOMPARE(dirs[k].subfolders, children);
        if (k < rootBlock) {
            QVERIFY(dirs[k].files.isEmpty());
            QCOMPARE(dirs[k].total, 0.0);
        }
    }
    // Every file in its folder's block, in listing order, with its size and
    // three values.
    QHash<QString, QList<QStringList>> expected;
    QHash<QString, double> totals;
    for (const TreeFile &f : m_files) {
        const QString file = P(QString::fromUtf8(f.path));
        // A file deleted after hashing keeps its row and its values but is listed with size 0.
        const bool gone = !QFile::exists(file);
        const QString folder = QString::fromUtf8(f.folderShown);
        const HashResultRecord *record = nullptr;
        for (int r = 0; r < m_page->Results().Size(); ++r)
            if (m_page->Results().At(r).path == file)
                record = &m_page->Results().At(r);
        QVERIFY(record);
        QStringList values;
        for (const HashResultValue &v : record->values)
            values << QString::fromLatin1(v.hex);
        if (!gone) {
            // Only a file that is still there can be hashed again by the tools. For the deleted
            // one the record's own values are expected in the list.
            QCOMPARE(values, (QStringList{Sum("md5sum", {}, file), Sum("sha256sum", {}, file),
                                          Sum("openssl", {"dgst", "-sha3-384"}, file)}));
        }
        // Appended in listing order, so comparing the lists below checks the order of the rows
        // too.
        expected[folder] << (QStringList{QString::fromUtf8(f.shown), QString::number(gone ? 0 : f.content.size()),
                                         "File", "--", "--"} + values);
        totals[folder] += gone ? 0 : f.content.size();
    }
    QCOMPARE(dirs[rootBlock].files, expected.value(QString()));
    QCOMPARE(dirs[rootBlock].total, totals.value(QString()));
    for (int s = 0; s < subfolders.size(); ++s) {
        QCOMPARE(dirs[rootBlock + 1 + s].files, expected.value(subfolders.at(s)));
        QCOMPARE(dirs[rootBlock + 1 + s].total, totals.value(subfolders.at(s)));
    }

    // The tail: the totals, the first two algorithms, the edition.
    quint64 sum = 0;
    for (const TreeFile &f : m_files)
        sum += QFile::exists(P(QString::fromUtf8(f.path))) ? f.content.size() : 0;
    const QString tail = QString::fromUtf8(html.mid(tailStart));
    // The count includes the deleted file, the size does not.
    QVERIFY2(tail.contains(QStringLiteral("Total files: %1, Total files size: %2").arg(m_files.size()).arg(SizeOfDrive(sum))),
             qPrintable(tail.left(2000)));
    QVERIFY(tail.contains(QLatin1String("MD5")) && tail.contains(QLatin1String("SHA256")));
    QVERIFY(tail.contains(QLatin1String("Corvanta")));
    QVERIFY(tail.contains(QLatin1String("File List with Hash Values")));
}

void TestHashSave::logsBesideEachFile()
{
    const QString out = m_out.filePath(QStringLiteral("both.htm"));
    // An earlier log of the photo under its free name is replaced.
    QFile earlier(P(QStringLiteral("photo.jpg (1).cfg")));
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    // The first line names the photo's own path, which marks the file as an earlier log of it; it
    // may be replaced, unlike photo.jpg.cfg.
    earlier.write("File Path: " + P(QStringLiteral("photo.jpg")).toUtf8() + "\nold\n");
    earlier.close();
    // The log's time is known only to lie between these two moments.
    QDateTime before = QDateTime::currentDateTime();
    const QStringList seen = Save(true, true, out);
    QDateTime after = QDateTime::currentDateTime();
    QCOMPARE(seen.size(), 1);
    // The logs under other names named; nothing said to have failed.
    QVERIFY2(seen.first().startsWith(QLatin1String("Save hash|Hash values saved in the logs and HTML. The HTML hash list was saved as ") + out),
             qPrintable(seen.first()));
    QVERIFY2(seen.first().contains(P(QStringLiteral("photo.jpg (1).cfg"))), qPrintable(seen.first()));
    QVERIFY2(seen.first().contains(P(QStringLiteral("plain.txt (1).cfg"))), qPrintable(seen.first()));
    QVERIFY(!seen.first().contains(QLatin1String("could not")));
    QVERIFY(QFile::exists(out));

    // The other file and the link's target are untouched.
    QCOMPARE(ReadAll(P(QStringLiteral("photo.jpg.cfg"))), QByteArray("unrelated\n"));
    QCOMPARE(ReadAll(m_out.filePath(QStringLiteral("linked.txt"))), QByteArray("keep\n"));
    // The link must still be a link: neither followed nor replaced by a log.
    QVERIFY(QFileInfo(P(QStringLiteral("plain.txt.cfg"))).isSymLink());

    for (int r = 0; r < m_page->Results().Size(); ++r) {
        const HashResultRecord &record = m_page->Results().At(r);
        const QFileInfo info(record.path);
        QString logName = info.fileName() + QStringLiteral(".cfg");
        // These two names were taken in initTestCase(), so their logs go under the next free one.
        if (logName == QLatin1String("photo.jpg.cfg") || logName == QLatin1String("plain.txt.cfg"))
            logName = info.fileName() + QStringLiteral(" (1).cfg");
        const QByteArray log = ReadAll(info.absolutePath() + QLatin1Char('/') + logName);
        QVERIFY2(!log.isEmpty(), qPrintable(record.path));
        QVERIFY(!log.contains('\r'));
        // No byte order mark; the first bytes are those of "File Path: ".
        QVERIFY(!log.startsWith("\xEF\xBB\xBF"));
        QString times;
        qint64 size = 0;
        if (info.exists()) {
            // Creation, modification and size, as in "0 1700000000 6". A creation time of 0
            // becomes an empty text in Moment().
            times = RunProgram(QStringLiteral("stat"), {QStringLiteral("-c"), QStringLiteral("%W %Y %s"), record.path}).trimmed();
            size = times.section(QLatin1Char(' '), 2).toLongLong();
        }
        QByteArray expected = "File Path: " + record.path.toUtf8() + "\nFile Name: " + info.fileName().toUtf8()
                              + "\nFile Size: " + SizeOfDrive(size).toUtf8()
                              + "\nFile Created On: " + Moment(times.section(QLatin1Char(' '), 0, 0).toLongLong()).toUtf8()
                              + "\nFile Modified On: " + Moment(times.section(QLatin1Char(' '), 1, 1).toLongLong()).toUtf8()
                              + "\n";
        // A deleted file is logged with the values from hashing, size 0 and empty times, as times
        // stayed empty.
        if (info.exists()) {
            expected += "MD5: " + Sum("md5sum", {}, record.path).toUtf8() + "\nSHA256: "
                        + Sum("sha256sum", {}, record.path).toUtf8() + "\nSHA3_384: "
                        + Sum("openssl", {"dgst", "-sha3-384"}, record.path).toUtf8() + "\n";
        } else {
            for (const HashResultValue &v : record.values)
                expected += (v.code == 2 ? "MD5: " : v.code == 5 ? "SHA256: " : "SHA3_384: ") + v.hex + "\n";
        }
        const QByteArray saved = "Hash Created and Saved On: ";
        // All up to the line with the time of saving is compared byte for byte; that line is
        // checked on its own.
        QCOMPARE(log.left(log.indexOf(saved)), expected);
        const QByteArray when = log.mid(log.indexOf(saved) + saved.size());
        // The text is exact to the minute, and the minute can change during the save, so the one
        // before and the one after are both accepted.
        QVERIFY2(when == Moment(before.toSecsSinceEpoch()).toUtf8() + "\n" || when == Moment(after.toSecsSinceEpoch()).toUtf8() + "\n",
                 when.constData());
    }
    // Saved again: the HTML and the same logs are replaced, no new names.
    const QByteArray first = ReadAll(out);
    // Cut to 10 bytes, so that getting the full size back proves the file was written again.
    QVERIFY(QFile::resize(out, 10));
    QCOMPARE(Save(true, true, out).size(), 1);
    QCOMPARE(ReadAll(out).size(), first.size());
    // On the second save each file's own log is recognised and replaced; a further number would
    // mean it was taken for a foreign file.
    QVERIFY(!QFile::exists(P(QStringLiteral("photo.jpg (2).cfg"))));
    QVERIFY(!QFile::exists(P(QStringLiteral("empty.bin (1).cfg"))));

    // A file that could not be read has "--" for each chosen algorithm.
    HashResultList list;
    // A record made by hand, with no values, as all files of the real run could be read.
    HashResultRecord &unread = list.Record(7, P(QStringLiteral("plain.txt")), QString(), nullptr);
    unread.unreadable = true;
    // The lines follow the chosen codes passed in, not the record's values, so an unread file
    // still gets one line for each algorithm.
    const QByteArray lines = ThreadHashResultSave::LogBytes(unread, {2, 9}, QDateTime::currentDateTime());
    QVERIFY2(lines.contains("\nMD5: --\nSHA3_384: --\nHash Created and Saved On: "), lines.constData());
}

void TestHashSave::stopBeforeStartWritesNothing()
{
    QFile::remove(P(QStringLiteral("empty.bin.cfg")));
    // Set after init() has cleared it and before Save(), so the worker finds the request at its
    // start.
    gApp.ScanStopRequested = 1;
    QCOMPARE(Save(false, true, QString()), QStringList{QStringLiteral("Save hash|Hash saving process aborted.")});
    QVERIFY(!QFile::exists(P(QStringLiteral("empty.bin.cfg"))));
    // The aborted save takes back the request and the busy mark; otherwise the save below would be
    // stopped or refused too.
    QCOMPARE(gApp.ScanStopRequested.load(), quint8(0));
    QCOMPARE(gApp.WorkerBusy.load(), quint8(0));
    // The logs alone, none under another name: the notice without the link.
    QVERIFY(QFile::remove(P(QStringLiteral("photo.jpg.cfg"))));
    // Removes the link, not its target. With both names free no log needs another one, which is
    // what brings the short notice.
    QVERIFY(QFile::remove(P(QStringLiteral("plain.txt.cfg"))));
    QCOMPARE(Save(false, true, QString()), QStringList{QStringLiteral("Saved|Hash values saved in the logs.")});
    QVERIFY(QFile::exists(P(QStringLiteral("empty.bin.cfg"))));
}

void TestHashSave::readOnlyWritesNamed()
{
    if (m_readOnly.isEmpty())
        QSKIP("needs root to mount a tmpfs");
    const QString log = m_readOnly + QStringLiteral("/ro.txt.cfg");
    // Earlier tests wrote this log. It has to go while the file system is still writable, or its
    // absence at the end could not be checked.
    QFile::remove(log);
    // The same mount turned read-only: ro.txt can still be read, but nothing can be created beside
    // it.
    QVERIFY(::mount(nullptr, QFile::encodeName(m_readOnly).constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0);
    const QString out = m_readOnly + QStringLiteral("/list.htm");
    const QStringList html = Save(true, false, out);
    QCOMPARE(html.size(), 1);
    QVERIFY2(html.first().startsWith(QLatin1String("Save hash|The HTML hash list ") + out + QLatin1String(" could not be written")),
             qPrintable(html.first()));
    const QStringList both = Save(true, true, out);
    QCOMPARE(both.size(), 1);
    // With the HTML refused and one log missing, the notice may not open with a general success.
    QVERIFY2(!both.first().contains(QLatin1String("saved in the")), qPrintable(both.first()));
    QVERIFY(both.first().contains(QLatin1String("The HTML hash list ") + out + QLatin1String(" could not be written")));
    QVERIFY(both.first().contains(QStringLiteral("The hash log of %1/ro.txt could not be written").arg(m_readOnly)));
    // Only the log on the tmpfs fails. With 13 files the notice says 12 of 13, the deleted
    // gone.txt being counted as saved.
    QVERIFY(both.first().contains(QStringLiteral("Hash logs saved: %1 of %2.").arg(m_files.size() - 1).arg(m_files.size())));
    // A refused write may leave no empty or half-written file either.
    QVERIFY(!QFile::exists(out));
    QVERIFY(!QFile::exists(log));
}

QTEST_MAIN(TestHashSave)
#include "tst_hash_save.moc"
