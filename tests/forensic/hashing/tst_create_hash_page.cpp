// The Create Hash page on its own: rows for files (duplicates kept) and
// folders, Remove's states, the paths handed on in list order, the file
// icons by name without writing a file, the buttons' hover pictures, a
// language change, and the page in the three themes.
#include "ForensicTestSupport.h"

#include "ContextTranslator.h"
#include "forensic/ForensicCalculateHashWdgt.h"
#include "ui/kit/CustomBrowseButton.h"
#include "ui/kit/FileTypeIcon.h"
#include "ui/kit/ResultViews.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTreeWidgetItem>

namespace {

// Draws the icon at one fixed size and pixel format, so that icons from different sources can be
// compared by their pixels. QIcon itself has no equality to compare with.
QImage IconImage(const QIcon &icon) { return icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32); }

// Sent and not posted: the event lives on the stack, and the widget has handled it by the time the
// call returns, so a check can follow on the next line.
void Hover(QWidget *widget, bool enter)
{
    QEvent event(enter ? QEvent::Enter : QEvent::Leave);
    QCoreApplication::sendEvent(widget, &event);
}

} // namespace

// Qt Test calls initTestCase() once and init() before each test slot. Each slot builds its own
// page through NewPage(), so no rows carry over; gApp and the icon cache are what the tests share.
class TstCreateHashPage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void rowsAndPaths();
    void removeStates();
    void fileIcons();
    void hoverPictures();
    void languageChange();
    void themes();

private:
    // Kept as long as the test object lives, because the temporary configuration folder it owns is
    // deleted with it.
    std::unique_ptr<ForensicTestEnvironment> m_env;
    QTemporaryDir m_files;
    QString m_evidence, m_readme, m_archive;
    // A page whose two dialogs are replaced by fixed answers. The theme has to be in gApp before
    // the call, since the icons and the list style are set here.
    std::unique_ptr<ForensicCalculateHashWdgt> NewPage(const QStringList &files, const QString &folder = QString())
    {
        auto page = std::make_unique<ForensicCalculateHashWdgt>();
        // Captured by value, so the answer stays valid after the caller's list is gone and is the
        // same on each click.
        page->m_askFiles = [files](QWidget *) { return files; };
        page->m_askFolder = [folder](QWidget *) { return folder; };
        page->SetThemeIcons();
        page->SetThemeListStyle();
        return page;
    }
};

void TstCreateHashPage::initTestCase()
{
    m_env = std::make_unique<ForensicTestEnvironment>();
    m_evidence = m_files.filePath("evidence.bin");
    m_readme = m_files.filePath("README");
    m_archive = m_files.filePath("archive.tar.gz");
    for (const QString &path : {m_evidence, m_readme, m_archive}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // 1536 bytes are 1.5 x 1024, the " 1.5  KB" that rowsAndPaths() expects in the size
        // column.
        file.write(QByteArray(1536, 'x'));
    }
    QDir(m_files.path()).mkdir("photos");
}

void TstCreateHashPage::init()
{
    // Reset here and not only at the end of a test: a failing check returns from its slot at once
    // and would leave the next one in another theme or language.
    gApp.Theme = ThemeDark;
    gApp.LanguageFlags.fill(0);
}

void TstCreateHashPage::rowsAndPaths()
{
    // The evidence file is named twice on purpose; both rows have to stay.
    auto page = NewPage({m_evidence, m_readme, m_evidence}, m_files.filePath("photos"));
    QVERIFY(page->GetFilePaths().isEmpty());
    QVERIFY(!page->RemoveButton->isEnabled());
    page->SelectFilesButton->click();
    page->SelectFolderButton->click();
    // Rows keep the order of the clicks: three files at 0 to 2, then the folder at 3, which the
    // lookups below rely on.
    QCOMPARE(page->GetFilePaths(), QStringList({m_evidence, m_readme, m_evidence, m_files.filePath("photos")}));
    QTreeWidgetItem *file = page->FileList->topLevelItem(0);
    QCOMPARE(file->text(0), QString("evidence.bin"));
    QCOMPARE(file->text(2), QString(" 1.5  KB"));
    QVERIFY(file->text(1).startsWith(' '));
    QCOMPARE(file->text(3), m_evidence);
    QTreeWidgetItem *folder = page->FileList->topLevelItem(3);
    QCOMPARE(folder->text(0), QString("photos"));
    // A folder has no size of its own here and shows dashes, with the same leading space as a
    // file's size.
    QCOMPARE(folder->text(2), QString(" --"));
    QCOMPARE(IconImage(folder->icon(0)), IconImage(QIcon(":/images/Resources/img_Folder.png")));
    QVERIFY(page->RemoveButton->isEnabled());
    // These are the dark theme's colours, chosen by init(): the name is brighter than the path in
    // column 3.
    QCOMPARE(folder->foreground(0).color(), QColor(225, 225, 225));
    QCOMPARE(folder->foreground(3).color(), QColor(171, 171, 171));

    // Cancelled dialogs add nothing.
    page->m_askFiles = [](QWidget *) { return QStringList(); };
    page->m_askFolder = [](QWidget *) { return QString(); };
    page->SelectFilesButton->click();
    page->SelectFolderButton->click();
    QCOMPARE(page->GetFilePaths().size(), 4);

    page->ClearFileList();
    QVERIFY(page->GetFilePaths().isEmpty());
    // Clearing brings back the state of a new page, with Remove off again.
    QVERIFY(!page->RemoveButton->isEnabled());
}

void TstCreateHashPage::removeStates()
{
    auto page = NewPage({m_evidence, m_readme});
    page->SelectFilesButton->click();
    // Makes the next click a Remove without a selection, whatever adding the rows may have
    // selected.
    page->FileList->clearSelection();
    page->RemoveButton->click(); // nothing selected
    QCOMPARE(page->GetFilePaths().size(), 2);
    page->FileList->topLevelItem(1)->setSelected(true);
    page->RemoveButton->click();
    QCOMPARE(page->GetFilePaths(), QStringList{m_evidence});
    // Remove stays enabled while a row is left and goes off with the last one.
    QVERIFY(page->RemoveButton->isEnabled());
    page->FileList->topLevelItem(0)->setSelected(true);
    page->RemoveButton->click();
    QVERIFY(page->GetFilePaths().isEmpty());
    QVERIFY(!page->RemoveButton->isEnabled());
}

void TstCreateHashPage::fileIcons()
{
    // A temporary folder of this test's own: other tests write into the
    // machine's while this one runs.
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    // qgetenv() gives an empty array for an unset variable, which is why the guard unsets TMPDIR
    // in that case.
    const QByteArray tmpBefore = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(scratch.path()));
    // Runs on a failing check's early return too. Being declared after the scratch folder, it
    // restores TMPDIR before that folder is deleted.
    const auto restore = qScopeGuard([&tmpBefore]() {
        if (tmpBefore.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", tmpBefore);
    });
    // Makes sure that the new TMPDIR is in effect; otherwise the two listings would look at the
    // wrong folder.
    QCOMPARE(QDir::tempPath(), scratch.path());
    const QStringList tempBefore = QDir(QDir::tempPath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    FileIconCache().clear();
    // A name without a dot gets the plain file picture and leaves no entry in the cache.
    QCOMPARE(IconImage(GetFileTypeIcon("README")), IconImage(QIcon(":/images/Resources/img_File.png")));
    QVERIFY(FileIconCache().isEmpty());
    GetFileTypeIcon("archive.tar.gz");
    // The key keeps everything after the first dot: "archive.tar.gz" is stored under "1.tar.gz",
    // not under its last suffix alone.
    QCOMPARE(FileIconCache().keys(), QStringList{"1.tar.gz"});
    // A cached icon answers the next request for the same text.
    QPixmap marker(16, 16);
    marker.fill(Qt::magenta);
    // A magenta icon is planted under the key. The page's first row can only show it by reading
    // the cache.
    FileIconCache()["1.tar.gz"] = QIcon(marker);
    auto page = NewPage({m_archive, m_readme});
    page->SelectFilesButton->click();
    QCOMPARE(IconImage(page->FileList->topLevelItem(0)->icon(0)), IconImage(QIcon(marker)));
    QCOMPARE(IconImage(page->FileList->topLevelItem(1)->icon(0)), IconImage(QIcon(":/images/Resources/img_File.png")));
    QCOMPARE(QDir(QDir::tempPath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), tempBefore);
    // The cache outlives this test, so the planted icon is taken out.
    FileIconCache().clear();
}

void TstCreateHashPage::hoverPictures()
{
    for (quint8 theme : {ThemeLight, ThemeDark, ThemeVibrant}) {
        gApp.Theme = theme;
        auto page = NewPage({m_evidence});
        // Holds the folder and the start of the file name. Vibrant with "Remove.png" gives
        // ":/images/Forensic/Rainbow/img_HashRemove.png".
        const QString folder = theme == ThemeVibrant ? "Rainbow/img_Hash" : theme == ThemeDark ? "Dark/img_" : "Light/img_";
        // True asks for the hover picture, whose name ends in "Dark" in each theme, the light one
        // included.
        QCOMPARE(page->SelectFilesButton->PicturePath(true), ":/images/Forensic/" + folder + "SelectFileDark.png");
        QCOMPARE(page->RemoveButton->PicturePath(false), ":/images/Forensic/" + folder + "Remove.png");
        QVERIFY(QFile::exists(page->SelectFolderButton->PicturePath(true)));
        QVERIFY(QFile::exists(page->RemoveButton->PicturePath(false)));

        // A disabled Remove keeps its picture and stays silent.
        QSignalSpy entered(page->RemoveButton, &CustomBrowseButton::OnMouseEnter);
        // Taken while the list is empty and Remove disabled; the same picture has to be back after
        // the pointer leaves the enabled button.
        const QImage before = page->RemoveButton->IconLabel()->pixmap()->toImage();
        Hover(page->RemoveButton, true);
        QCOMPARE(entered.count(), 0);
        QCOMPARE(page->RemoveButton->IconLabel()->pixmap()->toImage(), before);

        // Adding a row enables Remove, so the same Enter event now counts.
        page->SelectFilesButton->click();
        Hover(page->RemoveButton, true);
        QCOMPARE(entered.count(), 1);
        QCOMPARE(page->RemoveButton->IconLabel()->pixmap()->toImage(),
                 QPixmap(page->RemoveButton->PicturePath(true)).toImage());
        QSignalSpy left(page->RemoveButton, &CustomBrowseButton::OnMouseLeave);
        Hover(page->RemoveButton, false);
        QCOMPARE(left.count(), 1);
        QCOMPARE(page->RemoveButton->IconLabel()->pixmap()->toImage(), before);
    }
    // The other pages' style keeps the plain Vibrant names.
    gApp.Theme = ThemeVibrant;
    CustomBrowseButton other(5, CustomBrowseButton::SelectFiles);
    // The same theme without the "Hash" part that this page's buttons have in their Vibrant names.
    QCOMPARE(other.PicturePath(false), QString(":/images/Forensic/Rainbow/img_SelectFile.png"));
}

void TstCreateHashPage::languageChange()
{
    auto page = NewPage({});
    QCOMPARE(page->SelectFilesButton->width(), 120);
    QCOMPARE(page->RemoveButton->width(), 100);
    ContextTranslator translator;
    // Set before the language event is delivered, so that a page handling it finds French already
    // chosen.
    SetLanguageFlags(LanguageFR);
    QCoreApplication::installTranslator(&translator);
    QCoreApplication::processEvents();
    // The translator answers "context|source". The leading blanks stand before the context, so
    // they are added outside the translated text.
    QCOMPARE(page->FileList->headerItem()->text(0), QString("       ForensicCalculateHashWdgt|File Name"));
    QCOMPARE(page->FileList->headerItem()->text(2), QString("  ForensicCalculateHashWdgt|Size"));
    QCOMPARE(page->RemoveButton->CaptionLabel()->text(), QString("ForensicCalculateHashWdgt|Remove"));
    QCOMPARE(page->TitleLabel->text(), QString("ForensicCalculateHashWdgt|Create Hash"));
    QCOMPARE(page->SelectFilesButton->width(), 200);
    QCOMPARE(page->SelectFolderButton->width(), 200);
    QCOMPARE(page->RemoveButton->width(), 120);
    QCoreApplication::removeTranslator(&translator);
    gApp.LanguageFlags.fill(0);
}

void TstCreateHashPage::themes()
{
    for (quint8 theme : {ThemeLight, ThemeDark, ThemeVibrant}) {
        gApp.Theme = theme;
        auto page = NewPage({m_evidence, m_archive}, m_files.filePath("photos"));
        page->SelectFilesButton->click();
        page->SelectFolderButton->click();
        page->SetThemePalette();
        page->SetThemeBrowseButtons();
        page->show();
        const QImage picture = page->grab().toImage();
        QVERIFY(!picture.isNull());
        QCOMPARE(page->TitleLabel->palette().color(QPalette::WindowText),
                 theme == ThemeLight ? QColor(19, 19, 19) : QColor(255, 255, 255));
        // Vibrant is the one theme without alternating row colours.
        QCOMPARE(page->FileList->alternatingRowColors(), theme != ThemeVibrant);
        // The temporary folder is used when the variable is not set; the theme's number keeps the
        // three pictures apart.
        picture.save(qEnvironmentVariable("SX_SCREENSHOT_DIR", QDir::tempPath())
                     + QStringLiteral("/create_hash_%1.png").arg(theme));
    }
}

// The class is declared in a source file, so its moc output is included right below.
QTEST_MAIN(TstCreateHashPage)
#include "tst_create_hash_page.moc"
