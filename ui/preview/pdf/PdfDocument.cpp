/*
 * Keeps a poppler document and its path together in a private state, so users of the class need no
 * poppler header. Load closes the old document first and stores the new one only once it has
 * passed the checks, so a failed load leaves nothing open.
 */
#include "ui/preview/pdf/PdfDocument.h"

#include <poppler-qt5.h>

struct PdfDocument::State
{
    std::unique_ptr<Poppler::Document> document;
    QString path;
};

PdfDocument::PdfDocument() : m_state(std::make_unique<State>()) {}

PdfDocument::~PdfDocument() = default;

bool PdfDocument::Load(const QString &path)
{
    Close();
    if (path.isEmpty())
        return false;
    std::unique_ptr<Poppler::Document> document(Poppler::Document::load(path));
    // Asked before anything else: poppler crashes counting a locked
    // document's pages.
    if (!document || document->isLocked())
        return false;
    m_state->document = std::move(document);
    m_state->path = path;
    return true;
}

void PdfDocument::Close()
{
    m_state->document.reset();
    m_state->path.clear();
}

bool PdfDocument::IsOpen() const
{
    return bool(m_state->document);
}

QString PdfDocument::Path() const
{
    return m_state->path;
}

int PdfDocument::PageCount() const
{
    return m_state->document ? qMax(0, m_state->document->numPages()) : 0;
}

QImage PdfDocument::RenderPage(int number, double dpi) const
{
    if (!m_state->document || number < 1 || number > PageCount())
        return QImage();
    // poppler counts pages from 0, so page 1 is index 0. The page object belongs to the caller and
    // is freed on return.
    const std::unique_ptr<Poppler::Page> page(m_state->document->page(number - 1));
    return page ? page->renderToImage(dpi, dpi) : QImage();
}
