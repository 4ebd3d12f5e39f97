// The help viewer on guides written by Ghostscript (1, 2 and 12 pages and
// one cut short): page count and counter against pdfinfo, the first page's
// picture against pdftoppm at 80 dpi, the Previous/Next rules, the scaled
// form, the drag strip and keys, a language change, and no picture left in
// the temporary folder.
#include "MainTestSupport.h"

#include "ui/kit/DialogDrag.h"
#include "ui/main/PE_HelpDialog.h"

#include <QDirIterator>
#include <QImageReader>
#include <QProcess>
#include <QScrollArea>
#include <QTemporaryDir>

namespace {

// pdfinfo's page count; -1 when it cannot read the file.
int PdfinfoPages(const QString &file)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {file});
    // waitForFinished is also false when the program could not be started or is still running
    // after 30 seconds, so a missing tool gives -1 just like an unreadable file.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return -1;
    // "Pages:" is six characters long, so mid(6) leaves the padded number: "Pages:   12" becomes
    // "12" after trimming and is returned as 12. Output without such a line falls through to -1.
    for (const QByteArray &line : p.readAllStandardOutput().split('\n')) {
        if (line.startsWith("Pages:"))
            return line.mid(6).trimmed().toInt();
    }
    return -1;
}

// pdftoppm's picture of the first page at 80 dpi.
QSize PdftoppmFirstPageSize(const QString &file, const QString &folder)
{
    // With -singlefile pdftoppm appends only the extension and no page number, so the picture is
    // always found at this prefix plus ".png".
    const QString prefix = folder + QStringLiteral("/oracle");
    QProcess p;
    p.start(QStringLiteral("pdftoppm"),
            {QStringLiteral("-r"), QStringLiteral("80"), QStringLiteral("-f"), QStringLiteral("1"),
             QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-singlefile"), QStringLiteral("-png"), file,
             prefix});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QSize();
    // The reader takes the size without decoding the whole picture, and gives an invalid QSize
    // when the file is missing. The caller checks for that before comparing.
    return QImageReader(prefix + QStringLiteral(".png")).size();
}

// Full paths of the files directly in the temporary folder, hidden ones included, without
// descending into subfolders. QDirIterator promises no order, so the list is sorted to let two
// snapshots be compared with ==.
QStringList TempFolderFiles()
{
    QStringList files;
    QDirIterator it(QDir::tempPath(), QDir::Files | QDir::Hidden);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}

} // namespace

// Guides are generated once into m_fixtures; each test copies the one it needs into m_appDir
// through Install, then builds a viewer and loads it. Language and scale are global, so a test
// sets them before Install and the viewer, and cleanup() puts them back.
class TestHelpViewer : public QObject
{
    Q_OBJECT

private:
    MainWindowEnvironment *m_env = nullptr;
    QTemporaryDir m_fixtures;
    // Stands in for the application folder: gApp.AppDirPath points here, so the guides that
    // Install copies are the ones the viewer loads.
    QTemporaryDir m_appDir;
    // The temporary folder of this test alone: other programs' files come
    // and go in the shared one.
    QTemporaryDir m_tempFolder;

    // The guide `fixture` installed as the help file of the active language.
    void Install(const QString &fixture)
    {
        // The target name depends on the active language, so the language has to be set before
        // this call. QFile::copy refuses to overwrite, hence the removal first; an empty fixture
        // stops after it and leaves no guide at all.
        const QString target = PE_HelpDialog::HelpPdfPath(m_appDir.path(), ActiveLanguage());
        QFile::remove(target);
        if (!fixture.isEmpty())
            QVERIFY(QFile::copy(m_fixtures.filePath(fixture), target));
    }
    static QString Counter(const PE_HelpDialog &viewer) { return viewer.m_pPdfPagecountLabel->text(); }
    static QString Buttons(const PE_HelpDialog &viewer)
    {
        // Two characters, Previous then Next, with a dash for a disabled button: "-N" is the first
        // of several pages, "P-" the last, "--" a single page.
        return QStringLiteral("%1%2").arg(viewer.m_pPreviousButton->isEnabled() ? "P" : "-",
                                          viewer.m_pNextButton->isEnabled() ? "N" : "-");
    }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void helpFileOfLanguage_data();
    void helpFileOfLanguage();
    void guides_data();
    void guides();
    void pageTurns();
    void twelvePages();
    void languageChangeKeepsThePage();
    void scaledForm();
    void dragAndKeys();
};

void TestHelpViewer::initTestCase()
{
    m_env = new MainWindowEnvironment;
    QString error;
    QVERIFY2(RunFixtureScript(QStringLiteral("make_help_pdfs.sh"), {m_fixtures.path()}, 60000, &error),
             qPrintable(error));
    gApp.AppDirPath = m_appDir.path();
    // On Unix QDir::tempPath() reads TMPDIR at each call, so the change takes effect at once. The
    // fixture and application folders were created with the test object, before this, and so lie
    // outside the watched folder unless TMPDIR already pointed there.
    qputenv("TMPDIR", QFile::encodeName(m_tempFolder.path()));
    QCOMPARE(QDir::tempPath(), m_tempFolder.path());
}

void TestHelpViewer::cleanupTestCase()
{
    gApp.AppDirPath.clear();
    delete m_env;
}

void TestHelpViewer::cleanup()
{
    // Qt Test runs this after every test function and every data row, failed ones included, so a
    // test that stops halfway does not pass its language or scale on.
    SetLanguageFlags(LanguageEN);
    gApp.UiScale = 1.0f;
}

void TestHelpViewer::helpFileOfLanguage_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("file");
    QTest::newRow("English") << 0 << "/opt/x/PE_HelpPro_EN.pdf";
    QTest::newRow("German") << 1 << "/opt/x/PE_HelpPro_DE.pdf";
    QTest::newRow("Dutch") << 8 << "/opt/x/PE_HelpPro_DU.pdf";
    QTest::newRow("Brazilian") << 9 << "/opt/x/PE_HelpPro_BR.pdf";
    QTest::newRow("Hindi") << 10 << "/opt/x/PE_HelpPro_HI.pdf";
}

void TestHelpViewer::helpFileOfLanguage()
{
    QFETCH(int, language);
    QFETCH(QString, file);
    QCOMPARE(PE_HelpDialog::HelpPdfPath(QStringLiteral("/opt/x"), language), file);
}

void TestHelpViewer::guides_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("buttons"); // after loading
    // Button states follow the first page's position. Where no page could be loaded, both buttons
    // are expected to stay enabled.
    QTest::newRow("one page") << "pages1.pdf" << "--";
    QTest::newRow("two pages") << "pages2.pdf" << "-N";
    QTest::newRow("twelve pages") << "pages12.pdf" << "-N";
    QTest::newRow("cut short") << "cut.pdf" << "PN";
    QTest::newRow("missing") << QString() << "PN";
}

// Loading: the counter agrees with pdfinfo, the first page's picture with
// pdftoppm; what pdfinfo cannot read leaves the counter empty.
void TestHelpViewer::guides()
{
    QFETCH(QString, fixture);
    QFETCH(QString, buttons);
    Install(fixture);
    // Taken before the viewer exists, so that whatever its construction, loading or page turns
    // leave behind shows up in the comparison at the end.
    const QStringList tempBefore = TempFolderFiles();
    PE_HelpDialog viewer(1);
    viewer.LoadHelpPdf();

    const int pages = fixture.isEmpty() ? -1 : PdfinfoPages(m_fixtures.filePath(fixture));
    if (pages > 0) {
        QCOMPARE(viewer.PageCount, pages);
        QCOMPARE(Counter(viewer), QStringLiteral("1 of %1").arg(pages));
        QTemporaryDir oracleDir;
        const QSize expected = PdftoppmFirstPageSize(m_fixtures.filePath(fixture), oracleDir.path());
        QVERIFY(expected.isValid());
        const QPixmap page = viewer.PageImageLabel->pixmap(Qt::ReturnByValue);
        QVERIFY(!page.isNull());
        // One pixel of difference is allowed because page sizes in points rarely give whole
        // pixels: 595 points at 80 dpi are 595 * 80 / 72 = 661.1, which may end up as 661 or 662.
        QVERIFY2(qAbs(page.width() - expected.width()) <= 1 && qAbs(page.height() - expected.height()) <= 1,
                 qPrintable(QStringLiteral("%1x%2 against %3x%4")
                                .arg(page.width())
                                .arg(page.height())
                                .arg(expected.width())
                                .arg(expected.height())));
        // The viewer is never shown in this test, so isVisible() would be false; isVisibleTo()
        // asks whether the area would appear along with it.
        QVERIFY(viewer.PageScrollArea->isVisibleTo(&viewer));
    } else {
        QCOMPARE(viewer.PageCount, 0);
        QCOMPARE(Counter(viewer), QString());
        QVERIFY(viewer.PageImageLabel->pixmap(Qt::ReturnByValue).isNull());
        // The page buttons do nothing visible.
        viewer.ShowPDFNextPage();
        viewer.ShowPDFPreviousPage();
        QCOMPARE(Counter(viewer), QString());
    }
    // For an unreadable or missing guide this runs after both page calls above, so it also checks
    // that they left the buttons alone.
    QCOMPARE(Buttons(viewer), buttons);
    QCOMPARE(TempFolderFiles(), tempBefore);
}

void TestHelpViewer::pageTurns()
{
    Install(QStringLiteral("pages2.pdf"));
    const QStringList tempBefore = TempFolderFiles();
    PE_HelpDialog viewer(1);
    viewer.LoadHelpPdf();
    // Kept as a QImage because images compare by pixel content, which QPixmap does not offer.
    const QImage first = viewer.PageImageLabel->pixmap(Qt::ReturnByValue).toImage();
    QCOMPARE(Buttons(viewer), QStringLiteral("-N"));
    QTest::mouseClick(viewer.m_pNextButton, Qt::LeftButton);
    QCOMPARE(Counter(viewer), QStringLiteral("2 of 2"));
    QCOMPARE(Buttons(viewer), QStringLiteral("P-"));
    QVERIFY(viewer.PageImageLabel->pixmap(Qt::ReturnByValue).toImage() != first);
    QTest::mouseClick(viewer.m_pPreviousButton, Qt::LeftButton);
    QCOMPARE(Counter(viewer), QStringLiteral("1 of 2"));
    QCOMPARE(Buttons(viewer), QStringLiteral("-N"));
    QCOMPARE(viewer.PageImageLabel->pixmap(Qt::ReturnByValue).toImage(), first);
    // Called past the ends, the page stays within the guide.
    viewer.ShowPDFPreviousPage();
    // The slot is called directly because a click on the disabled Previous button would never
    // reach it.
    QCOMPARE(viewer.CurrentPage, 1);
    QCOMPARE(TempFolderFiles(), tempBefore);
}

void TestHelpViewer::twelvePages()
{
    Install(QStringLiteral("pages12.pdf"));
    PE_HelpDialog viewer(1);
    viewer.LoadHelpPdf();
    // Ten clicks lead from page 1 through pages 2 to 11, all inner pages with both buttons
    // enabled; the eleventh click, after the loop, reaches page 12.
    for (int page = 2; page <= 11; ++page) {
        viewer.m_pNextButton->click();
        QCOMPARE(Buttons(viewer), QStringLiteral("PN"));
    }
    viewer.m_pNextButton->click();
    QCOMPARE(Counter(viewer), QStringLiteral("12 of 12"));
    QCOMPARE(Buttons(viewer), QStringLiteral("P-"));
    viewer.ShowPDFNextPage();
    QCOMPARE(viewer.CurrentPage, 12);
    QCOMPARE(Counter(viewer), QStringLiteral("12 of 12"));
}

void TestHelpViewer::languageChangeKeepsThePage()
{
    SetLanguageFlags(LanguageFR);
    Install(QStringLiteral("pages2.pdf"));
    PE_HelpDialog viewer(1);
    viewer.LoadHelpPdf();
    QCOMPARE(viewer.PdfPath, m_appDir.filePath(QStringLiteral("PE_HelpPro_FR.pdf")));
    viewer.m_pNextButton->click();
    const QImage second = viewer.PageImageLabel->pixmap(Qt::ReturnByValue).toImage();
    // sendEvent delivers before it returns, so the effects can be checked straight away. The event
    // empties the counter but keeps page and picture; the next page turn fills the counter again.
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(&viewer, &change);
    QCOMPARE(Counter(viewer), QString());
    QCOMPARE(viewer.CurrentPage, 2);
    QCOMPARE(viewer.PageImageLabel->pixmap(Qt::ReturnByValue).toImage(), second);
    QCOMPARE(viewer.CloseButton->text(), QStringLiteral("Close"));
    QCOMPARE(viewer.TitleTextLabel()->text(), QStringLiteral("Help"));
    viewer.m_pPreviousButton->click();
    QCOMPARE(Counter(viewer), QStringLiteral("1 of 2"));
}

void TestHelpViewer::scaledForm()
{
    gApp.UiScale = 1.25f;
    Install(QStringLiteral("pages1.pdf"));
    PE_HelpDialog viewer(1);
    viewer.LoadHelpPdf();
    viewer.show();
    QCOMPARE(viewer.size(), QSize(937, 625));
    QCOMPARE(viewer.m_pBackgroundFrame->size(), QSize(937, 625));
    // One pixel stays free on either side: 1 + 935 + 1 = 937, the width of the form.
    QCOMPARE(viewer.CentralFrame->geometry(), QRect(1, 36, 935, 578));
    QCOMPARE(viewer.m_pPDfViewFrame->geometry(), QRect(1, 0, 935, 515));
    QCOMPARE(viewer.m_pPreviousButton->geometry(), QRect(381, 528, 30, 30));
    QCOMPARE(viewer.m_pPdfPagecountLabel->geometry(), QRect(412, 528, 123, 25));
    QCOMPARE(viewer.m_pNextButton->geometry(), QRect(537, 528, 30, 30));
    QCOMPARE(viewer.CloseButton->geometry(), QRect(775, 531, 126, 25));
    QCOMPARE(viewer.m_pTitleLabel->geometry(), QRect(0, 0, 750, 30));
    QVERIFY(viewer.windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(TextFits(viewer.m_pPdfPagecountLabel));
    // QRect::bottom() is the last row inside the rectangle, here 36 + 578 - 1 = 613, against a
    // form height of 625.
    QVERIFY(viewer.CentralFrame->geometry().bottom() < viewer.height());
}

// Dragged by the 800 x 30 strip only; no key closes it.
void TestHelpViewer::dragAndKeys()
{
    Install(QStringLiteral("pages1.pdf"));
    PE_HelpDialog viewer(1);
    viewer.LoadHelpPdf();
    viewer.move(100, 100);
    viewer.show();
    // Positions are relative to the viewer: y = 40 lies below the 30 pixel strip and must not
    // start a drag, y = 10 lies within it.
    QTest::mousePress(&viewer, Qt::LeftButton, Qt::NoModifier, QPoint(20, 40));
    QVERIFY(!DialogDragActive);
    QTest::mouseRelease(&viewer, Qt::LeftButton, Qt::NoModifier, QPoint(20, 40));
    QTest::mousePress(&viewer, Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
    QVERIFY(DialogDragActive);
    QTest::mouseRelease(&viewer, Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
    QVERIFY(!DialogDragActive);

    // In a plain QDialog Escape rejects, and Return or Enter press the default button. Visibility
    // is checked after each key, so a failure stops at the key that closed the viewer.
    for (int key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        QTest::keyClick(&viewer, Qt::Key(key));
        QVERIFY(viewer.isVisible());
    }
}

// Supplies main() with the QApplication that widgets need. The .moc include after it is required
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestHelpViewer)
#include "tst_help_viewer.moc"
