// The document road of the preview: Office documents converted to PDF by
// LibreOffice, PDF files one page at a time, HTML and the text types as
// rich text read with the character set they declare, anything else as
// text. The Office programs' conversion has no Linux counterpart here; the
// converter (ui/preview/office) takes its place, and Word never counts as
// installed, so HTML always takes the rich-text road.
#include "ui/results/ResultPagePreviewer.h"

#include "ui/results/ScanResultPageWdgt.h"

#include "core/FoundChildren.h"
#include "core/GlobalApp.h"
#include "model/FoundEntry.h"
#include "ui/kit/KitLabels.h"
#include "ui/preview/QPreviewWindow.h"
#include "ui/preview/extract/PreviewExtract.h"
#include "ui/preview/kinds/PreviewReaderKind.h"
#include "ui/preview/office/OfficeConverter.h"
#include "ui/preview/pdf/PdfDocument.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMutexLocker>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QTextBrowser>
#include <QTextCodec>
#include <QTextStream>
#include <QThread>

namespace {

// Each list is matched by "contains" on the upper-cased display name, so
// ".DOC" also hits A.DOCX and X.DOC.TXT.
const char *const kOfficeExtensions[] = {
    ".DOC", ".DOT", ".DOTX", ".DOCX", ".XLA", ".XLAM", ".XLS", ".XLSX", ".XLSM",
    ".XLSB", ".PPT", ".PPTX", ".PPTM", ".POT", ".POTX", ".POTM", ".PPSX", ".PPS",
    ".ODP", ".XLT", ".XLTX", ".XLTM", ".ODT", ".ODS", ".DOCM", ".DOTM",
};
const char *const kTextPreviewExtensions[] = {
    ".HTML", ".HTM", ".MHTML", ".MHT", ".PHP", ".JSP", ".PLIST", ".EMLX", ".EML", ".TXT", ".C", ".CPP", ".H", ".DAT",
};

template <size_t N>
bool NameHits(const QString &upperName, const char *const (&list)[N])
{
    for (const char *extension : list)
        if (upperName.contains(QLatin1String(extension)))
            return true;
    return false;
}

// The whole file read as text, with `codec` when it names one Qt knows,
// else with the stream's default; empty when it cannot be opened.
QString ReadWholeText(const QString &path, const QByteArray &codec = QByteArray())
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    QTextStream stream(&file);
    if (!codec.isEmpty()) {
        if (QTextCodec *named = QTextCodec::codecForName(codec))
            stream.setCodec(named);
    }
    return stream.readAll();
}

void RemoveFile(const QString &path)
{
    if (!path.isEmpty() && QFileInfo(path).isFile())
        QFile::remove(path);
}

} // namespace

DocumentRoad DocumentRoadOf(const QString &name)
{
    const QString upper = name.toUpper();
    if (NameHits(upper, kOfficeExtensions))
        return DocumentRoad::Office;
    if (upper.contains(QLatin1String(".PDF")))
        return DocumentRoad::Pdf;
    if (NameHits(upper, kTextPreviewExtensions))
        return DocumentRoad::RichText;
    return DocumentRoad::PlainText;
}

QByteArray DeclaredCharset(const QByteArray &text)
{
    static const QByteArray key("charset=");
    const int at = text.indexOf(key);
    if (at < 0)
        return QByteArray();
    const int end = text.indexOf('>', at);
    if (end <= 0)
        return QByteArray();
    return text.mid(at + key.size(), end - at - key.size());
}

bool ResultPagePreviewer::FindPreviewEntry(quint32 id, int fsKind, FoundEntry *entry)
{
    const quint32 parentId = m_page.FindLinkedEntryId(id, kAttrFile, fsKind);
    QMutexLocker lock(&gApp.FoundModelMutex);
    const FoundEntry *match = nullptr;
    ForEachFoundChild(parentId, [&](const FoundEntry *candidate) {
        if (candidate && candidate->id == id && EntryMatchesSource(*candidate, parentId, fsKind))
            match = candidate;
        return !match;
    });
    if (!match)
        return false;
    // A copy: the model may grow while the preview reads.
    *entry = *match;
    entry->extent = nullptr;
    entry->forks = nullptr;
    return true;
}

QString ResultPagePreviewer::ExtractDocumentForPreview(const FoundEntry &found, const QString &name, bool showLoading)
{
    FoundEntry entry = found;
    quint64 limit = entry.size;
    if (PreviewReaderKind() == 5)
        limit += entry.sectorOffset;
    return GetFileForPreview(entry, qint64(qMin<quint64>(limit, quint64(INT64_MAX))), name, showLoading);
}

void ResultPagePreviewer::ShowDocumentPreview(quint32 id, const QString &displayName, int fsKind)
{
    ResetPreviewWindow();
    FoundEntry entry{};
    if (!FindPreviewEntry(id, fsKind, &entry)) {
        ShowNoPreview();
        return;
    }
    const QString name = displayName;
    switch (DocumentRoadOf(name)) {
    case DocumentRoad::Office:
        ShowOfficePreview(entry, name);
        return;
    case DocumentRoad::Pdf: {
        const QString path = ExtractDocumentForPreview(entry, name, true);
        ShowPdfRoadWidgets();
        ShowPreviewWindowCentred();
        ShowPdfFirstPage(path);
        return;
    }
    case DocumentRoad::RichText:
        ShowRichTextPreview(ExtractDocumentForPreview(entry, name, true));
        return;
    case DocumentRoad::PlainText:
        ShowPlainTextPreview(ExtractDocumentForPreview(entry, name, true));
        return;
    }
}

void ResultPagePreviewer::ShowOfficePreview(const FoundEntry &entry, const QString &name)
{
    const QString converter = FindOfficeConverter();
    // Without LibreOffice no attempt can succeed: no copy, no second try.
    if (converter.isEmpty()) {
        ShowNoPreview();
        return;
    }
    for (int attempt = 0; attempt < 2; ++attempt) {
        const QString document = ExtractDocumentForPreview(entry, name, true);
        if (!document.isEmpty())
            m_TempPreviewFiles.append(document);
        const OfficeConversionResult result = RunOfficeConversion(document, converter);
        // The document has served either way; a failed attempt's converter
        // and whatever it started were ended by the runner.
        RemoveFile(document);
        if (result.converted) {
            ShowPdfRoadWidgets();
            ShowPreviewWindowCentred();
            ShowPdfFirstPage(result.pdfPath);
            return;
        }
    }
    ShowNoPreview();
}

OfficeConversionResult ResultPagePreviewer::RunOfficeConversion(const QString &document, const QString &converter)
{
    OfficeConversionResult result;
    if (document.isEmpty())
        return result;
    // The conversion runs on a worker while the loading animation moves;
    // the busy mark keeps the lists and the window's close away meanwhile.
    PreviewBusyScope busy;
    BeginPreviewLoading(true);
    QThread *worker = QThread::create(
        [&result, document, converter] { result = ConvertOfficeDocument(document, converter); });
    QEventLoop loop;
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker->wait();
    delete worker;
    EndPreviewLoading();
    return result;
}

void ResultPagePreviewer::ShowPdfRoadWidgets()
{
    QPreviewWindow *w = m_pPreviewWindow.get();
    HidePlaceholderParts();
    w->m_pPreviewLabel->hide();
    w->m_pTextBrowser->hide();
    w->m_pArchiveTree->clear();
    w->m_pArchiveTree->hide();
    // The scroll area waits for the first page drawn.
    w->m_pPdfScrollArea->hide();
    for (QWidget *widget : std::initializer_list<QWidget *>{w->m_pPdfFrame, w->m_pPdfPreviousButton,
                                                             w->m_pPdfNextButton, w->m_pPdfPageLabel,
                                                             w->m_pPdfPageImage})
        widget->show();
}

void ResultPagePreviewer::ShowTextRoad(const QString &text, bool rich)
{
    ResetPreviewWindow();
    QPreviewWindow *w = m_pPreviewWindow.get();
    if (rich)
        w->m_pTextBrowser->setHtml(text);
    else
        w->m_pTextBrowser->setText(text);
    w->m_pTextBrowser->show();
    ShowPreviewWindowCentred();
}

void ResultPagePreviewer::ShowRichTextPreview(const QString &path)
{
    // Read once with the default codec to find the declared character set,
    // then again with it.
    const QByteArray codec = DeclaredCharset(ReadWholeText(path).toLocal8Bit());
    const QString text = ReadWholeText(path, codec);
    RemoveFile(path);
    ShowTextRoad(text, true);
}

void ResultPagePreviewer::ShowPlainTextPreview(const QString &path)
{
    const QString text = ReadWholeText(path);
    RemoveFile(path);
    ShowTextRoad(text, false);
}

// --- PDF pages ------------------------------------------------------------------------------

bool ResultPagePreviewer::EnsurePdfLibrary()
{
    // poppler is linked into the program: nothing to load.
    m_PdfLibraryReady = true;
    return m_PdfLibraryReady;
}

void ResultPagePreviewer::ShowPdfFirstPage(const QString &path)
{
    if (!EnsurePdfLibrary())
        return;
    if (!path.isEmpty())
        m_TempPreviewFiles.append(path);
    m_PdfFilePath = path;
    m_PdfCurrentPage = 1;
    RenderPdfPage(path);
    QPreviewWindow *w = m_pPreviewWindow.get();
    const bool more = 1 < m_PdfPageCount;
    w->m_pPdfPreviousButton->setEnabled(false);
    w->m_pPdfNextButton->setEnabled(more);
}

void ResultPagePreviewer::RenderPdfPage(const QString &path)
{
    PdfDocument document;
    // A file that cannot be opened draws nothing: the label and the count
    // stay as they were.
    if (!document.Load(path))
        return;
    m_PdfPageCount = document.PageCount();
    const QImage page = document.RenderPage(m_PdfCurrentPage, 80.0);
    QPreviewWindow *w = m_pPreviewWindow.get();
    if (page.isNull() || m_PdfPageCount == 0) {
        ShowNoPreview();
    } else {
        HidePlaceholderParts();
        w->m_pPreviewLabel->hide();
        w->m_pPdfPageImage->setAlignment(Qt::AlignCenter);
        w->m_pPdfPageImage->setPixmap(QPixmap::fromImage(page));
        w->m_pPdfScrollArea->setWidgetResizable(true);
        w->m_pPdfScrollArea->show();
        w->m_pPdfPageImage->show();
        w->show();
        w->raise();
    }
    w->m_pPdfPageLabel->setText(QString::number(m_PdfCurrentPage) + tr(" of ") + QString::number(m_PdfPageCount));
}

void ResultPagePreviewer::ShowPDFNextPage()
{
    ++m_PdfCurrentPage;
    RenderPdfPage(m_PdfFilePath);
    SetPdfPagingButtons(true);
}

void ResultPagePreviewer::ShowPDFPreviousPage()
{
    --m_PdfCurrentPage;
    RenderPdfPage(m_PdfFilePath);
    SetPdfPagingButtons(false);
}

void ResultPagePreviewer::SetPdfPagingButtons(bool forward)
{
    QPreviewWindow *w = m_pPreviewWindow.get();
    // Compared as unsigned numbers, so a page number below 1 is never
    // "below the count".
    const quint32 current = quint32(m_PdfCurrentPage);
    const quint32 count = quint32(m_PdfPageCount);
    if (forward && current == count && count != 1) {
        w->m_pPdfPreviousButton->setEnabled(true);
        w->m_pPdfNextButton->setEnabled(false);
    } else if (!forward && current == 1 && count != 1) {
        w->m_pPdfPreviousButton->setEnabled(false);
        w->m_pPdfNextButton->setEnabled(true);
    } else if (current < count) {
        w->m_pPdfPreviousButton->setEnabled(true);
        w->m_pPdfNextButton->setEnabled(true);
    }
}
