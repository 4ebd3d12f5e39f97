// The in-program help viewer of the recovery-drive build: the user guide of
// the active language ("PE_HelpPro_XX.pdf" beside the program) one page at
// a time as a picture, with Previous and Next, a page counter and Close. A
// frameless dialog dragged by its title strip; Escape does nothing.
#pragma once

#include "ui/kit/KitDialog.h"

#include <QString>

#include <memory>

class PdfDocument;
class QScrollArea;

class PE_HelpDialog : public KitDialog
{
    Q_OBJECT
public:
    PE_HelpDialog(int pageId, QWidget *parent = nullptr);
    ~PE_HelpDialog() override;

    // The help file of a UiLanguage under the program folder `appDir`.
    static QString HelpPdfPath(const QString &appDir, int language);

    // Opens the help file of the active language and shows its first page;
    // called once, right after construction.
    void LoadHelpPdf();

    void ApplyLanguageGeometry() override;

    QFrame *CentralFrame = nullptr;
    QFrame *m_pPDfViewFrame = nullptr;
    QPushButton *m_pPreviousButton = nullptr;
    QLabel *m_pPdfPagecountLabel = nullptr;
    QPushButton *m_pNextButton = nullptr;
    QPushButton *CloseButton = nullptr;
    QScrollArea *PageScrollArea = nullptr;
    QLabel *PageImageLabel = nullptr;

    QString PdfPath;
    int CurrentPage = 1; // 1-based
    int PageCount = 0;   // 0 until a document has been loaded

public slots:
    // Shows CurrentPage of the file (opened once and kept open while it
    // stays the file shown).
    void ShowPdfPagePreview(const QString &strFileName);
    void ShowPDFNextPage();
    void ShowPDFPreviousPage();

protected:
    void RetranslateForm() override;
    QString TitleAfterLanguageChange() const override;

private:
    void ApplyControlStyles();
    void ApplyTextPalette();
    // Opens `fileName` unless it is the document already open; false when
    // it cannot be read or has no pages.
    bool OpenDocument(const QString &fileName);

    std::unique_ptr<PdfDocument> m_document;
};

// Opens the help viewer as every help button does: nothing while a scan is
// paused; otherwise modal, deleted when closed, centred on the main window.
void OpenHelpViewer(QWidget *opener);
