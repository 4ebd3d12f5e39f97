// One PDF file opened by poppler for showing its pages: the page count and
// a page drawn in memory at a given resolution. Used by the help viewer and
// the document preview, so that both draw pages the same way.
//
// poppler must not be asked for the pages of a locked (encrypted) document:
// such a file is not opened at all.
#pragma once

#include <QImage>
#include <QString>

#include <memory>

class PdfDocument
{
public:
    PdfDocument();
    ~PdfDocument();
    PdfDocument(const PdfDocument &) = delete;
    PdfDocument &operator=(const PdfDocument &) = delete;

    // Opens `path` (an open document is closed first); false when the file
    // is missing, not a PDF poppler can read, or locked.
    bool Load(const QString &path);
    void Close();
    bool IsOpen() const;
    // The path of the open document; empty when none is open.
    QString Path() const;
    // 0 when no document is open.
    int PageCount() const;
    // Page `number` (1-based) at `dpi` dots per inch; null when no document
    // is open, the number is outside the pages or the page draws nothing.
    QImage RenderPage(int number, double dpi) const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};
