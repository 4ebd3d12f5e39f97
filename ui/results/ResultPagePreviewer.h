// The preview of a found file, which the result page owns: the preview
// window (a window of its own, hidden until a road shows it), the temporary
// copies a preview makes and the PDF pages shown. The roads read a file
// through the scan's reader (ResultPageExtract.cpp), then show it as a
// picture, a video or a sound (ResultPageMedia.cpp), a document
// (ResultPageDocuments.cpp) or an archive's entries (ResultPageArchives.cpp).
#pragma once

#include "model/FoundEntry.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>

class QImage;
class QPreviewWindow;
class ScanResultPageWdgt;
struct OfficeConversionResult;

// The road of the document preview by the upper-cased display name, tested
// in this order: an Office extension anywhere in it, ".PDF", one of the
// rich-text types (HTML, mail, source and plain text), else plain text.
enum class DocumentRoad { Office, Pdf, RichText, PlainText };
DocumentRoad DocumentRoadOf(const QString &name);
// The character set a text declares: what follows the first "charset=" up
// to the next '>' (quotes and spaces kept); empty without one.
QByteArray DeclaredCharset(const QByteArray &text);

// One entry of an archive the preview lists: its stored name (a path
// inside the archive), attributes (0x10 folder and 0x20 file exactly; other
// values leave the type to the sizes), sizes and modification time.
struct ArchiveListEntry
{
    QString name;
    quint32 attributes = 0;
    quint64 unpacked = 0;
    quint64 packed = 0;
    bool packedKnown = true; // libarchive gives no packed size of RAR entries
    QDateTime modified;
};
// The shown texts of an archive row and its plain sizes ("--" where a size
// is not shown; the plain value then empty, "0" for folders).
struct ArchiveRowTexts
{
    QString type, size, packed, date;
    QString sizeValue, packedValue;
};
ArchiveRowTexts ArchiveRowTextsOf(const ArchiveListEntry &entry, bool yearFirst);
// An MS-DOS date and time read back through "MMddyyyy hhmmss": invalid for
// a value that is no date (0 among them).
QDateTime DosDateTime(quint32 dosTime);
// "yyyy.MMM.dd AP hh:mm" for the year-first languages, else
// "MMM dd, yyyy hh:mm AP"; empty for an invalid date.
QString ArchiveDateText(const QDateTime &stamp, bool yearFirst);

class ResultPagePreviewer
{
public:
    // The window is made here; `page` lends the entries' lookup, the wait
    // for a paused scan and the centre of the dialogs.
    explicit ResultPagePreviewer(ScanResultPageWdgt &page);
    ~ResultPagePreviewer();
    ResultPagePreviewer(const ResultPagePreviewer &) = delete;
    ResultPagePreviewer &operator=(const ResultPagePreviewer &) = delete;

    // Deletes the temporary files of the previous previews (those still
    // there) and empties the list.
    void DeleteTempPreviewFiles();

    // --- Opening a preview (ResultPagePreview.cpp) ------------------------------------------------
    // A file activated in a list (`mask` the file bit, `fsKind` the row's
    // FoundFsKind): the entry under its folder, the size rules (at once up
    // to 25 MiB, a question up to 100 MiB, refused from there), videos a
    // paused scan has not joined held back, then (a paused scan standing
    // still) ShowFilePreview. An entry that is not found shows nothing.
    void OpenFilePreview(quint32 id, quint8 mask, int fsKind);
    // The preview window reset and titled, then the road of the name's
    // family; refused while a preview is read or check marks are carried.
    void ShowFilePreview(quint32 id, quint8 mask, int fsKind, const QString &name);
    // The "No Preview" placeholder with "Know More", shown.
    void ShowNoPreview();
    // Re-encodes an extracted picture beside itself (bmp, gif, png and tif
    // as "ConvertedFile.png", jpg as "ConvertedFile.jpg", by the lower-cased
    // extension) and returns the new file; the input's folder when nothing
    // was written (another extension, no picture, a failed write). The
    // input is deleted in every case.
    static QString ConvertImageForPreview(QString path);
    // --- Copying a found file for its preview (ResultPageExtract.cpp) ----------------------
    // At most `limit` bytes of the FAT reader's file into a temporary file:
    // its path (a camera raw file's embedded JPEG instead, when the file has
    // one), also when nothing or only a part could be written; empty when
    // there is nothing to show. The loading display, when asked for, leaves
    // the window where it is; a find of a signature scan is copied from its
    // place on the source.
    QString GetFatFileForPreview(FoundEntry &entry, qint64 limit, QString name, bool showLoading);
    // The same for the NTFS reader's file (its runs, holes, compressed
    // units or resident value), the window shown while it copies.
    QString GetNtfsFileForPreview(FoundEntry &entry, qint64 limit, QString name, bool showLoading);
    // The extractor of the source's reader kind; empty for other sources.
    // The others show the window while they copy (the loading display shown
    // and taken down): the exFAT reader's file (a stop request of the scan
    // cuts it short); the ext reader's (extents, block maps, inline data,
    // the block map a content find follows, FAT and NTFS records inside the
    // volume); an optical disc's file or audio track (a WAVE copy; `limit`
    // counts from the start of its first sector); the HFS+ reader's (the
    // window untouched for a Finder record), the APFS and BTRFS readers'
    // (the loading display shown and taken down for one), empty for a
    // Finder record and for a file with bytes whose extents are not known;
    // a file of an AFF4-L logical image, whole (`limit` is not used).
    QString GetFileForPreview(FoundEntry &entry, qint64 limit, const QString &name, bool showLoading);
    QPreviewWindow *Window() const { return m_pPreviewWindow.get(); }
    // --- Media preview (ResultPageMedia.cpp) ------------------------------------------------
    // A video or audio file of the list (entry `id` of FoundFsKind `kind`):
    // a camera movie on a removable card rebuilt, a ".dat" file played only
    // when it is a video-CD track, audio copied up to 200 MiB, the copy
    // played; "No Preview" for any other name. Nothing happens when the
    // entry is not found.
    void ShowMediaPreview(quint32 id, const QString &name, int kind);
    // The player shown with the file at `path` and started; with
    // `requirePath` a null path plays nothing (the other preview widgets
    // are hidden all the same). The file is deleted with the next preview.
    void PlayMediaPreview(const QString &path, bool requirePath);
    // The camera movie of `entry` rebuilt from its pieces into a temporary
    // file (`limit` is not used): its path, also when it is short.
    QString GetCameraVideoFileForPreview(FoundEntry &entry, qint64 limit, QString name, bool showLoading);
    // The temporary files of the previews still on screen.
    const QList<QString> &TempPreviewFiles() const { return m_TempPreviewFiles; }
    QList<QString> m_TempPreviewFiles;

    // --- Documents (ResultPageDocuments.cpp) --------------------------------------------
    // A found document shown by its road (DocumentRoadOf): an Office
    // document converted to PDF (a failed conversion once more on a fresh
    // copy, then "No Preview"; at once "No Preview" without LibreOffice),
    // PDF pages, rich text in the declared character set, plain text. An
    // entry that is not found shows "No Preview".
    void ShowDocumentPreview(quint32 id, const QString &displayName, int fsKind);
    // Page 1 of the PDF at `path`, which is listed among the preview's
    // temporary files; the previous button disabled, the next one enabled
    // when there are more pages.
    void ShowPdfFirstPage(const QString &path);
    // poppler is linked: always ready.
    bool EnsurePdfLibrary();
    // Page m_PdfCurrentPage drawn at 80 dpi in memory and shown with its
    // "n of m"; a file that cannot be opened (missing, damaged, locked)
    // draws nothing and keeps label and count; no pages or a page that
    // draws nothing: "No Preview".
    void RenderPdfPage(const QString &path);
    // The PDF window's paging buttons (through the page's services).
    void ShowPDFNextPage();
    void ShowPDFPreviousPage();
    QString m_PdfFilePath;
    int m_PdfCurrentPage = 1;
    int m_PdfPageCount = 0; // as last read; kept when a file cannot be opened
    bool m_PdfLibraryReady = false;

    // --- Archives (ResultPageArchives.cpp) ---------------------------------------------
    // A found ZIP or RAR archive (".ZIP" anywhere in the name first, then
    // ".RAR") copied and its entries listed flat in the archive tree, the
    // copy deleted; "No Preview" when nothing is listed. Sources without a
    // reader to copy through leave the window cleared.
    void ShowArchivePreview(quint32 id, const QString &name, int fsKind);
    // The copy of the entry (of that id and kind, not a folder); archives
    // above 500 MiB (on an optical source with the offset in the first
    // sector) refused with "No Preview" and a message. Empty, with "No
    // Preview" shown, when nothing was copied.
    QString ExtractArchiveForPreview(quint32 id, int fsKind);

private:
    // The page's texts: the preview's sentences keep the page's context.
    static QString tr(const char *text);

    // "Preview Not Supported" with the formats link, shown.
    void ShowPreviewNotSupported();
    // The loading display of an extraction: the window cleared to the
    // animated placeholder, shown centred when `showWindow`; its end puts
    // the placeholder and the links back.
    void BeginPreviewLoading(bool showWindow);
    // Between the blocks of a copy: the animation moves and the windows
    // repaint; what the user clicks or types meanwhile waits.
    static void TurnPreviewEventLoop();
    void EndPreviewLoading();
    // `extract` with the busy mark and, when asked, the full loading
    // display around it.
    QString RunPreviewExtraction(bool showLoading, const std::function<QString()> &extract);
    // The picture roads: a still picture (or a raw file's embedded JPEG)
    // extracted, loaded and shown, or the embedded preview the scan
    // recorded, or "No Preview".
    void ShowPicturePreview(quint32 id, quint8 mask, int fsKind, const QString &name, bool rawRoad);
    // `picture` scaled down into the preview pane when larger, shown.
    void ShowPreviewPicture(const QImage &picture);
    // The embedded picture the scan recorded for the entry (its extent
    // block `pairs`), read through the file's own walk: the first pair, on
    // failure the second; "No Preview" when neither loads. `rawRoad`: a
    // camera raw file (the makers' quirks put right, a DCR's first picture
    // passed over).
    void ShowEmbeddedPicturePreview(const FoundEntry &entry, FoundEntryExtent pairs, const QString &name,
                                    bool rawRoad);
    // The placeholder states' shared steps.
    void ShowPreviewPlaceholder(bool notSupported);
    // The placeholder's picture, headline, detail and both links hidden,
    // the placeholder emptied (it stays as visible as it was).
    void HidePlaceholderParts();
    // The document road's steps: the entry (a copy) under its folder that
    // belongs to the source; its copy (the entry's size, on an optical
    // source plus its offset in the first sector); the Office road's two
    // attempts; one conversion on a worker while the loading animation
    // moves; the PDF widgets shown (the page area once a page is drawn);
    // the text view with the text set, rich or plain.
    bool FindPreviewEntry(quint32 id, int fsKind, FoundEntry *entry);
    QString ExtractDocumentForPreview(const FoundEntry &entry, const QString &name, bool showLoading);
    void ShowOfficePreview(const FoundEntry &entry, const QString &name);
    OfficeConversionResult RunOfficeConversion(const QString &document, const QString &converter);
    void ShowPdfRoadWidgets();
    void ShowTextRoad(const QString &text, bool rich);
    void ShowRichTextPreview(const QString &path);
    void ShowPlainTextPreview(const QString &path);
    // The paging buttons after a step forward or back.
    void SetPdfPagingButtons(bool forward);
    // Start step of every preview: every preview widget and link hidden,
    // the text view and archive tree emptied.
    void ResetPreviewWindow();
    // Shows the window normal, centred on the main window, and raises it.
    void ShowPreviewWindowCentred();
    QRect PreviewCentreArea() const;

    ScanResultPageWdgt &m_page;
    std::unique_ptr<QPreviewWindow> m_pPreviewWindow;
};
