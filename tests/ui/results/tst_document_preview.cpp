// The document road of the preview on a scanned FAT32 volume of documents
// from LibreOffice, python-docx and Ghostscript: Office documents converted
// and shown as PDF pages (pdfinfo's count, pdftoppm's page size), a failed
// conversion tried once more on a fresh copy, no LibreOffice, found PDFs
// paged through with their buttons, locked, cut and empty PDFs, rich text in
// the declared character set, plain text; every copy gone afterwards, the
// busy mark clear and the volume unchanged.
#include "DocumentOracles.h"
#include "FakePlatform.h"
#include "PreviewVolumeFixture.h"
#include "platform/PrivateTempFolder.h"
#include "ui/kit/KitLabels.h"
#include "ui/preview/QPreviewWindow.h"
#include "ui/preview/extract/PreviewExtract.h"
#include "ui/preview/office/OfficeConverter.h"
#include "ui/results/ScanResultPageWdgt.h"

#include <QDir>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QtTest>

#include <memory>

namespace {

// What the previews left in the private temporary folder.
QStringList LeftFiles()
{
    return QDir(platform::PrivateTempFolder())
        .entryList({QStringLiteral("*Scanned*"), QStringLiteral("*.pdf")}, QDir::Files);
}

bool NearlySame(const QSize &a, const QSize &b)
{
    return a.isValid() && b.isValid() && qAbs(a.width() - b.width()) <= 1 && qAbs(a.height() - b.height()) <= 1;
}

} // namespace

class TestDocumentPreview : public QObject
{
    Q_OBJECT

    PreviewVolumeFixture m_volume;
    ScanResultPageWdgt *m_page = nullptr;

    static const FoundEntry *Entry(const QString &name) { return PreviewVolumeFixture::File(name); }

    bool Show(const QString &name)
    {
        const FoundEntry *e = Entry(name);
        if (!e)
            return false;
        m_page->Previewer().ShowFilePreview(e->id, kAttrFile, e->fsKind, name);
        return true;
    }

    QString Headline() const { return m_page->PreviewWindow()->m_pPreviewLabel->m_pHeadlineLabel->text(); }

    bool NoPreviewShown() const
    {
        QPreviewWindow *w = m_page->PreviewWindow();
        return w->isVisible() && w->m_pPreviewLabel->isVisible() && Headline() == QLatin1String("No Preview")
               && !w->m_pPdfFrame->isVisible() && !w->m_pTextBrowser->isVisible();
    }

    // A fixture PDF copied where the viewer may delete it.
    QString PdfCopy(const QString &name)
    {
        const QString target = platform::PrivateTempFolder() + QStringLiteral("/copy-") + name;
        QFile::remove(target);
        return QFile::copy(m_volume.Source(name), target) ? target : QString();
    }

    // The page shown: its number, buttons, label and size against pdftoppm.
    void CheckPage(const QString &pdf, int page, int count, bool previous, bool next)
    {
        QPreviewWindow *w = m_page->PreviewWindow();
        QCOMPARE(m_page->Previewer().m_PdfCurrentPage, page);
        QCOMPARE(m_page->Previewer().m_PdfPageCount, count);
        QCOMPARE(w->m_pPdfPageLabel->text(), QStringLiteral("%1 of %2").arg(page).arg(count));
        QCOMPARE(w->m_pPdfPreviousButton->isEnabled(), previous);
        QCOMPARE(w->m_pPdfNextButton->isEnabled(), next);
        QVERIFY(w->m_pPdfFrame->isVisible() && w->m_pPdfScrollArea->isVisible());
        QVERIFY(!w->m_pPreviewLabel->isVisible() && !w->m_pTextBrowser->isVisible());
        const QPixmap *shown = w->m_pPdfPageImage->pixmap();
        QVERIFY(shown && !shown->isNull());
        const QSize oracle = PdftoppmSize(pdf, page);
        QVERIFY2(NearlySame(shown->size(), oracle), qPrintable(QStringLiteral("%1x%2 against %3x%4")
                                                                 .arg(shown->width()).arg(shown->height())
                                                                 .arg(oracle.width()).arg(oracle.height())));
    }

private slots:
    void initTestCase()
    {
        if (FindOfficeConverter().isEmpty())
            QSKIP("LibreOffice (soffice) missing");
        PREPARE_PREVIEW_VOLUME(m_volume, "make_office_docs.sh", "documents.img");
        m_page = m_volume.page.get();
        QVERIFY(Entry(QStringLiteral("doc.docx")));
    }

    void cleanupTestCase()
    {
        m_page = nullptr;
        QVERIFY(m_volume.Finish());
    }

    void cleanup()
    {
        if (!m_page)
            return;
        m_page->PreviewWindow()->hide();
        QCOMPARE(int(gApp.PreviewExtractBusy), 0);
        // The PDFs shown go with the next preview; nothing else stays.
        m_page->Previewer().DeleteTempPreviewFiles();
        QCOMPARE(LeftFiles(), QStringList());
    }

    void roadByName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("road");
        QTest::newRow("Word") << "A.DOCX" << int(DocumentRoad::Office);
        QTest::newRow(".DOC inside a text name") << "x.doc.txt" << int(DocumentRoad::Office);
        QTest::newRow(".DOT in notes.dotnet.txt") << "notes.dotnet.txt" << int(DocumentRoad::Office);
        QTest::newRow("ODF slides") << "talk.odp" << int(DocumentRoad::Office);
        QTest::newRow("PDF") << "Manual.pdf" << int(DocumentRoad::Pdf);
        QTest::newRow("PDF before the text types") << "a.pdf.txt" << int(DocumentRoad::Pdf);
        QTest::newRow("HTML") << "index.html" << int(DocumentRoad::RichText);
        QTest::newRow("mail") << "m.eml" << int(DocumentRoad::RichText);
        QTest::newRow("text") << "readme.txt" << int(DocumentRoad::RichText);
        QTest::newRow("something else") << "notes.log" << int(DocumentRoad::PlainText);
    }
    void roadByName()
    {
        QFETCH(QString, name);
        QFETCH(int, road);
        QCOMPARE(int(DocumentRoadOf(name)), road);
    }

    void declaredCharset_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("charset");
        QTest::newRow("up to the '>'") << QByteArray("<meta charset=windows-1252><p>") << QByteArray("windows-1252");
        QTest::newRow("quotes kept") << QByteArray("<meta charset=\"utf-8\">") << QByteArray("\"utf-8\"");
        QTest::newRow("in a content attribute")
            << QByteArray("content=\"text/html; charset=iso-8859-2\">") << QByteArray("iso-8859-2\"");
        QTest::newRow("no '>' after it") << QByteArray("charset=koi8-r") << QByteArray();
        QTest::newRow("none") << QByteArray("<p>text</p>") << QByteArray();
    }
    void declaredCharset()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, charset);
        QCOMPARE(DeclaredCharset(text), charset);
    }

    // Office documents of two writers and found PDFs of two producers,
    // shown as their first page.
    void shownAsPdfPages_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("pages");
        QTest::newRow("Word: docx by python-docx") << "memo.docx" << 3;
        QTest::newRow("Excel: xlsx") << "sheet.xlsx" << 1;
        QTest::newRow("PowerPoint: pptx") << "three.pptx" << 3;
        QTest::newRow("PDF by LibreOffice") << "three.pdf" << 3;
        QTest::newRow("PDF by Ghostscript") << "one.pdf" << 1;
    }
    void shownAsPdfPages()
    {
        QFETCH(QString, name);
        QFETCH(int, pages);
        QVERIFY(Show(name));
        const QString pdf = m_page->Previewer().m_PdfFilePath;
        QVERIFY(m_page->Previewer().m_TempPreviewFiles.contains(pdf));
        QCOMPARE(PdfinfoPages(pdf), pages);
        CheckPage(pdf, 1, pages, false, pages > 1);
        // The converted document itself is gone at once; only the PDF stays.
        QStringList copies = QDir(platform::PrivateTempFolder()).entryList({QStringLiteral("*Scanned*")}, QDir::Files);
        copies.removeAll(QFileInfo(pdf).fileName());
        QCOMPARE(copies, QStringList());
    }

    // Forward to the end and back again; a one-page file has nowhere to go.
    void paging()
    {
        const QString three = PdfCopy(QStringLiteral("three.pdf"));
        m_page->Previewer().ShowPdfFirstPage(three);
        CheckPage(three, 1, 3, false, true);
        m_page->PreviewWindow()->m_pPdfNextButton->click();
        CheckPage(three, 2, 3, true, true);
        m_page->PreviewWindow()->m_pPdfNextButton->click();
        CheckPage(three, 3, 3, true, false);
        m_page->PreviewWindow()->m_pPdfPreviousButton->click();
        CheckPage(three, 2, 3, true, true);
        m_page->PreviewWindow()->m_pPdfPreviousButton->click();
        CheckPage(three, 1, 3, false, true);

        const QString one = PdfCopy(QStringLiteral("one.pdf"));
        m_page->Previewer().ShowPdfFirstPage(one);
        CheckPage(one, 1, 1, false, false);
        QVERIFY(m_page->Previewer().m_TempPreviewFiles.contains(three) && m_page->Previewer().m_TempPreviewFiles.contains(one));
    }

    // A locked or cut file draws nothing: the page, label and count shown
    // before stay; a file without pages is "No Preview".
    void unreadablePdfs_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("locked by qpdf") << "locked.pdf";
        QTest::newRow("cut after 5000 bytes") << "cut.pdf";
        QTest::newRow("missing") << "";
    }
    void unreadablePdfs()
    {
        QFETCH(QString, name);
        const QString three = PdfCopy(QStringLiteral("three.pdf"));
        m_page->Previewer().ShowPdfFirstPage(three);
        m_page->PreviewWindow()->m_pPdfNextButton->click();
        QPreviewWindow *w = m_page->PreviewWindow();
        const qint64 before = w->m_pPdfPageImage->pixmap()->cacheKey();
        m_page->Previewer().ShowPdfFirstPage(name.isEmpty() ? platform::PrivateTempFolder() + QStringLiteral("/none.pdf")
                                                : PdfCopy(name));
        QCOMPARE(m_page->Previewer().m_PdfPageCount, 3);
        QCOMPARE(w->m_pPdfPageLabel->text(), QStringLiteral("2 of 3"));
        QCOMPARE(w->m_pPdfPageImage->pixmap()->cacheKey(), before);
        QVERIFY(w->m_pPdfScrollArea->isVisible());
    }
    void pagelessPdf()
    {
        QVERIFY(Show(QStringLiteral("empty.pdf")));
        QCOMPARE(m_page->Previewer().m_PdfPageCount, 0);
        QVERIFY(NoPreviewShown());
    }

    // Failed conversions: LibreOffice refuses the bytes, the name is not an
    // Office document's, or the converter writes nothing (a stand-in): a
    // fresh copy is tried once more, then "No Preview".
    void failedConversion_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("standIn");
        QTest::addColumn<int>("runs");
        QTest::newRow("random bytes named .docx") << "report.docx" << false << 0;
        QTest::newRow("notes.dotnet.txt") << "notes.dotnet.txt" << false << 0;
        QTest::newRow("converter writes nothing") << "doc.docx" << true << 2;
    }
    void failedConversion()
    {
        QFETCH(QString, name);
        QFETCH(bool, standIn);
        QFETCH(int, runs);
        fakes::FakeProcessRunner runner;
        runner.nextResult.started = runner.nextResult.finished = true;
        runner.nextResult.exitCode = 0;
        std::unique_ptr<platform::ScopedProcesses> scoped;
        if (standIn)
            scoped = std::make_unique<platform::ScopedProcesses>(&runner);
        const quint32 counter = TakePreviewFileCounter();
        QVERIFY(Show(name));
        QVERIFY(NoPreviewShown());
        // Two copies made between the two counts taken here.
        QCOMPARE(TakePreviewFileCounter(), counter + 3);
        QCOMPARE(int(runner.calls.size()), runs);
        if (standIn) {
            // Each attempt on its own copy, in a group of its own, with the limit.
            QVERIFY(runner.calls[0].arguments.last() != runner.calls[1].arguments.last());
            for (const auto &call : runner.calls) {
                QVERIFY(call.ownProcessGroup);
                QCOMPARE(call.timeoutMs, 30000);
                QVERIFY(!QFile::exists(call.arguments.last()));
            }
        }
    }

    // Without LibreOffice: "No Preview" at once, nothing copied.
    void noConverter()
    {
        QTemporaryDir empty;
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", empty.path().toUtf8());
        fakes::FakeProcessRunner runner;
        platform::ScopedProcesses scoped(&runner);
        const quint32 counter = TakePreviewFileCounter();
        const bool shown = Show(QStringLiteral("doc.docx"));
        qputenv("PATH", path);
        QVERIFY(shown);
        QVERIFY(NoPreviewShown());
        QCOMPARE(TakePreviewFileCounter(), counter + 1);
        QVERIFY(runner.calls.empty());
    }

    // Rich text in the character set the file declares (Qt's codec lookup
    // passes over the quotes of a quoted name; a name no codec has leaves
    // the default, UTF-8 here); markup in a .txt is rendered; another name
    // is set as plain text.
    void textRoads_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("name"); // shown as
        QTest::addColumn<QString>("text"); // the view's plain text
        QTest::newRow("charset=windows-1252>") << "latin.html" << "latin.html" << QStringLiteral("caf\u00e9");
        QTest::newRow("quoted charset") << "quoted.html" << "quoted.html" << QStringLiteral("caf\u00e9");
        QTest::newRow("unknown charset: default codec")
            << "unknown.html" << "unknown.html" << QStringLiteral("caf\ufffd");
        QTest::newRow("markup in a .txt") << "markup.txt" << "markup.txt" << "Plain bold text";
        QTest::newRow("plain text road") << "notes.dotnet.txt" << "notes.log" << "Notes on the dotnet build.";
    }
    void textRoads()
    {
        QFETCH(QString, entry);
        QFETCH(QString, name);
        QFETCH(QString, text);
        const FoundEntry *e = Entry(entry);
        QVERIFY(e);
        if (name == entry)
            m_page->Previewer().ShowFilePreview(e->id, kAttrFile, e->fsKind, name);
        else
            m_page->Previewer().ShowDocumentPreview(e->id, name, e->fsKind);
        QPreviewWindow *w = m_page->PreviewWindow();
        QVERIFY(w->isVisible() && w->m_pTextBrowser->isVisible());
        QVERIFY(!w->m_pPreviewLabel->isVisible() && !w->m_pPdfFrame->isVisible());
        QCOMPARE(w->m_pTextBrowser->toPlainText().trimmed(), text);
    }

    void entryNotFound()
    {
        m_page->Previewer().ShowDocumentPreview(0x7ffffff0, QStringLiteral("gone.docx"), FsFat);
        QVERIFY(NoPreviewShown());
    }
};

QTEST_MAIN(TestDocumentPreview)
#include "tst_document_preview.moc"
