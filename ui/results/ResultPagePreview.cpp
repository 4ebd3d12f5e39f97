// The road into a preview: the entry a list row names, the size rules, the
// preview window's start and the placeholder states, the picture roads and
// the re-encoding of an extracted picture. The documents and archives have
// files of their own.
#include "ui/results/ResultPagePreviewer.h"

#include "ui/results/ScanResultPageWdgt.h"

#include "core/FoundChildren.h"
#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "core/window/MainWindowLink.h"
#include "disk/SectorAccess.h"
#include "model/FoundEntry.h"
#include "ui/kit/FullVersionDlg.h"
#include "ui/kit/KitLabels.h"
#include "ui/kit/MsgIconKind.h"
#include "platform/Platform.h"
#include "ui/preview/QPreviewWindow.h"
#include "ui/preview/extract/PreviewExtract.h"
#include "ui/preview/extract/VolumePreviewExtract.h"
#include "ui/preview/kinds/FileTypeClasses.h"
#include "ui/preview/kinds/PreviewReaderKind.h"

#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QImageReader>
#include <QImageWriter>
#include <QImage>
#include <QLabel>
#include <QMutexLocker>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QTextBrowser>

namespace {

// Files up to this size are previewed at once; from the second size on
// they are refused.
constexpr quint64 kPreviewAtOnceUpTo = 26214400;
constexpr quint64 kPreviewRefusedFrom = 104857600;
constexpr int kNameUnits = 255;

QString EntryName(const FoundEntry &entry)
{
    if (!entry.name)
        return QString();
    int length = 0;
    while (length < kNameUnits && entry.name[length] != 0)
        ++length;
    return QString::fromUtf16(entry.name, length);
}

// ZIP and RAR by the text after the last '.'.
bool IsArchiveName(const QString &name)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    const QString extension = name.mid(dot + 1).toUpper();
    return extension == QLatin1String("ZIP") || extension == QLatin1String("RAR");
}

// A pair of the extent block that names a picture: offset and length set.
bool HasUsablePair(const FoundEntryExtent &pairs)
{
    quint64 offset = 0, length = 0;
    return FirstUsablePair(pairs.values, &offset, &length);
}

// The player stopped; it, the archive tree (emptied), the text view and the
// PDF viewer hidden: the steps before the pane shows a picture or a
// placeholder.
void HideOtherPreviewViews(QPreviewWindow *w)
{
    w->StopAndHidePlayer();
    w->m_pArchiveTree->clear();
    w->m_pArchiveTree->hide();
    for (QWidget *widget : std::initializer_list<QWidget *>{w->m_pTextBrowser, w->m_pPdfFrame,
                                                             w->m_pPdfPreviousButton, w->m_pPdfNextButton,
                                                             w->m_pPdfPageLabel, w->m_pPdfPageImage,
                                                             w->m_pPdfScrollArea})
        widget->hide();
}

bool ConvertPreviewOn()
{
    auto store = platform::Settings().Open(UserStoreLocation(gApp.Product));
    return store && store->Value(QStringLiteral("ConvertPreview"), false).toBool();
}

} // namespace

ResultPagePreviewer::ResultPagePreviewer(ScanResultPageWdgt &page)
    : m_page(page), m_pPreviewWindow(std::make_unique<QPreviewWindow>())
{
}

ResultPagePreviewer::~ResultPagePreviewer() = default;

QString ResultPagePreviewer::tr(const char *text)
{
    return ScanResultPageWdgt::tr(text);
}

void ResultPagePreviewer::DeleteTempPreviewFiles()
{
    for (const QString &path : qAsConst(m_TempPreviewFiles)) {
        if (QFile::exists(path))
            QFile::remove(path);
    }
    m_TempPreviewFiles.clear();
}

QRect ResultPagePreviewer::PreviewCentreArea() const
{
    return MainWindowWidget() ? MainWindowWidget()->geometry() : m_page.geometry();
}

void ResultPagePreviewer::OpenFilePreview(quint32 id, quint8 mask, int fsKind)
{
    const quint32 parentId = m_page.FindLinkedEntryId(id, mask, fsKind);
    bool found = false;
    quint64 size = 0;
    quint32 rawKey = 0;
    QString name;
    {
        QMutexLocker lock(&gApp.FoundModelMutex);
        ForEachFoundChild(parentId, [&](const FoundEntry *entry) {
            if (!entry || entry->id != id || (entry->attributes & mask) == 0
                || !EntryMatchesSource(*entry, parentId, fsKind))
                return true;
            found = true;
            size = entry->size;
            rawKey = entry->rawKey;
            name = EntryName(*entry);
            return false;
        });
    }
    if (!found)
        return;

    // The pieces of a camera video are joined only when the deep scan ends.
    const bool heldBack = gApp.ScanPaused && rawKey != 0;
    gApp.DialogParent = MainWindowWidget();
    if (size >= kPreviewRefusedFrom && !heldBack) {
        gApp.ShowSmallMessageDlg(MsgIconInformation, tr("Preview"),
                                 tr("No preview available for files having size greater than 100 MB."), 2,
                                 PreviewCentreArea(), &m_page);
        return;
    }
    if (size > kPreviewAtOnceUpTo && size < kPreviewRefusedFrom && !ConfirmLargePreview(size, &m_page))
        return;
    if (heldBack) {
        gApp.DialogParent = MainWindowWidget();
        gApp.ShowMediumMessageDlg(MsgIconInformation, tr("Fragmented Video Preview"),
                                  tr("Incomplete video fragments."),
                                  tr("You can preview this video after the scan is complete."), PreviewCentreArea(), &m_page);
        return;
    }
    m_page.WaitUntilPausedScanStands();
    ShowFilePreview(id, kAttrFile, fsKind, name);
}

void ResultPagePreviewer::ResetPreviewWindow()
{
    QPreviewWindow *w = m_pPreviewWindow.get();
    w->StopAndHidePlayer();
    CustomPreviewLabel *label = w->m_pPreviewLabel;
    for (QWidget *widget : std::initializer_list<QWidget *>{label->m_pPictureLabel, label->m_pHeadlineLabel,
                                                             label->m_pDetailLabel, w->m_pFormatsLink,
                                                             w->m_pKnowMoreLink, label})
        widget->hide();
    w->m_pTextBrowser->clear();
    w->m_pTextBrowser->hide();
    w->m_pArchiveTree->clear();
    w->m_pArchiveTree->hide();
    for (QWidget *widget : std::initializer_list<QWidget *>{w->m_pPdfFrame, w->m_pPdfPreviousButton,
                                                             w->m_pPdfNextButton, w->m_pPdfPageLabel,
                                                             w->m_pPdfPageImage, w->m_pPdfScrollArea})
        widget->hide();
}

void ResultPagePreviewer::ShowFilePreview(quint32 id, quint8 mask, int fsKind, const QString &name)
{
    if (gApp.PreviewExtractBusy || gApp.CheckPropagationBusy)
        return;
    // The scanned disk left and its number leads to another device: the
    // extraction reads nothing, and the user reads why.
    if (const QString changed = ScannedSourceChange(); !changed.isEmpty()) {
        gApp.DialogParent = MainWindowWidget();
        gApp.ShowSmallMessageDlg(MsgIconWarning, tr("Preview"), changed, 2, PreviewCentreArea(), &m_page);
        return;
    }
    DeleteTempPreviewFiles();
    ResetPreviewWindow();
    QPreviewWindow *w = m_pPreviewWindow.get();
    w->FitTitleText(name);
    w->SetTitleText(name);
    // Shown by each road when it has something to show; while it is open
    // the main window takes no input.
    w->setWindowModality(Qt::ApplicationModal);
    gApp.DialogParent = MainWindowWidget();
    CentrePreviewWindow(w, PreviewCentreArea());

    // Videos play only where the media service is there; audio always
    // takes its road (the player then says what went wrong). Only a media
    // file asks, as asking builds the player.
    if ((IsVideoFileExtension(name) && w->CanPlayMedia()) || IsAudioFileExtension(name)) {
        DeleteTempPreviewFiles();
        w->m_pTextBrowser->clear();
        w->m_pTextBrowser->hide();
        w->m_pArchiveTree->clear();
        w->m_pArchiveTree->hide();
        // Media are read only through the readers 2 to 10; other sources
        // show nothing.
        const quint8 reader = PreviewReaderKind();
        if (reader >= 2 && reader <= 10)
            ShowMediaPreview(id, name, fsKind);
        return;
    }
    if (IsDocumentFileExtension(name)) {
        ShowDocumentPreview(id, name, fsKind);
        return;
    }
    if (IsArchiveName(name)) {
        ShowArchivePreview(id, name, fsKind);
        return;
    }
    if (IsImageFileExtension(name)) {
        ShowPicturePreview(id, mask, fsKind, name, false);
        return;
    }
    if (IsCameraRawFileExtension(name)) {
        ShowPicturePreview(id, mask, fsKind, name, true);
        return;
    }
    ShowPreviewNotSupported();
}

void ResultPagePreviewer::ShowPicturePreview(quint32 id, quint8 mask, int fsKind, const QString &name, bool rawRoad)
{
    m_pPreviewWindow->StopAndHidePlayer();
    // A copy of the entry: the model may grow while the copy runs.
    const quint32 parentId = m_page.FindLinkedEntryId(id, mask, fsKind);
    FoundEntry entry{};
    FoundEntryExtent pairs{};
    bool found = false;
    bool hasBlock = false;
    {
        QMutexLocker lock(&gApp.FoundModelMutex);
        ForEachFoundChild(parentId, [&](const FoundEntry *candidate) {
            if (!candidate || candidate->id != id)
                return true;
            found = true;
            entry = *candidate;
            hasBlock = candidate->extent != nullptr;
            if (hasBlock)
                pairs = *candidate->extent;
            return false;
        });
    }
    entry.extent = nullptr;
    entry.forks = nullptr;
    if (!found) {
        ShowNoPreview();
        return;
    }
    const bool usablePair = hasBlock && HasUsablePair(pairs);
    if (rawRoad && hasBlock) {
        const bool allZero = !pairs.values[0] && !pairs.values[1] && !pairs.values[2] && !pairs.values[3];
        if (!allZero) {
            if (usablePair)
                ShowEmbeddedPicturePreview(entry, pairs, name, true);
            else
                ShowNoPreview();
            return;
        }
    }

    QString path = GetFileForPreview(entry, qint64(qMin<quint64>(entry.size, quint64(INT64_MAX))), name, true);
    if (!path.isEmpty() && ConvertPreviewOn() && IsPictureFileExtension(name))
        path = ConvertImageForPreview(path);
    QImage picture;
    if (!path.isEmpty()) {
        QImageReader reader(path);
        reader.setDecideFormatFromContent(true);
        picture = reader.read();
    }
    if (!picture.isNull())
        ShowPreviewPicture(picture);
    else if (!rawRoad && IsJpegOrTiffFileExtension(path) && usablePair)
        ShowEmbeddedPicturePreview(entry, pairs, name, false);
    else
        ShowNoPreview();
    // The picture lives on in the label; a folder (nothing converted) stays.
    if (!path.isEmpty() && QFileInfo(path).isFile())
        QFile::remove(path);
}

void ResultPagePreviewer::ShowPreviewPicture(const QImage &picture)
{
    QPreviewWindow *w = m_pPreviewWindow.get();
    HideOtherPreviewViews(w);
    HidePlaceholderParts();
    CustomPreviewLabel *label = w->m_pPreviewLabel;
    label->setAlignment(Qt::AlignCenter);
    label->show();
    // Shown first, so that the pane has its laid-out size to scale into.
    ShowPreviewWindowCentred();
    const QSize pane = label->size();
    const bool larger = picture.width() > pane.width() || picture.height() > pane.height();
    label->setPixmap(QPixmap::fromImage(
        larger ? picture.scaled(pane, Qt::KeepAspectRatio, Qt::SmoothTransformation) : picture));
}

void ResultPagePreviewer::ShowEmbeddedPicturePreview(const FoundEntry &found, FoundEntryExtent pairs,
                                                     const QString &name, bool rawRoad)
{
    PreviewBusyScope busy;
    PreviewReadScope reading;
    BeginPreviewLoading(true);
    // A DCR's first picture is not one the loader takes: the change stays
    // in the model, so that the next look goes to the second at once.
    if (rawRoad && name.right(4).toUpper() == QLatin1String(".DCR")) {
        pairs.values[1] = 0;
        QMutexLocker lock(&gApp.FoundModelMutex);
        for (FoundEntry *e : gApp.FoundIdIndex.values(found.id))
            if (e && e->extent && e->parentId == found.parentId)
                e->extent->values[1] = 0;
    }
    FoundEntry entry = found;
    quint32 sectorBytes = 0;
    const PreviewFeed walk = FoundFileWalk(PreviewReaderKind(), entry, &sectorBytes);
    // One attempt: the picture written, converted when asked, loaded; every
    // file it made removed. Null when it did not load; *refused when the
    // read was too large or its buffer could not be had.
    const auto attempt = [&](quint64 offset, quint64 length, bool quirks, bool *refused) {
        QImage picture;
        const QString written = WriteEmbeddedPicture(walk, offset, length, sectorBytes, entry.size, entry.id,
                                                     quirks ? name : QString(), TurnPreviewEventLoop);
        *refused = written.isNull();
        if (written.isEmpty())
            return picture;
        QString path = written;
        if (ConvertPreviewOn() && IsPictureFileExtension(path))
            path = ConvertImageForPreview(path);
        QImageReader reader(path);
        reader.setDecideFormatFromContent(true);
        picture = reader.read();
        for (const QString &made : {written, path})
            if (QFileInfo(made).isFile())
                QFile::remove(made);
        return picture;
    };
    QImage picture;
    if (walk) {
        // The first pair when its offset is set, else the second; the second
        // once more when the first was read but did not load.
        const bool first = pairs.values[0] != 0;
        bool refused = false;
        picture = first ? attempt(pairs.values[0], pairs.values[1], rawRoad, &refused)
                        : attempt(pairs.values[2], pairs.values[3], rawRoad, &refused);
        if (picture.isNull() && !refused && first && pairs.values[2] && pairs.values[3])
            picture = attempt(pairs.values[2], pairs.values[3], false, &refused);
    }
    EndPreviewLoading();
    if (!picture.isNull())
        ShowPreviewPicture(picture);
    else
        ShowNoPreview();
}

void ResultPagePreviewer::HidePlaceholderParts()
{
    QPreviewWindow *w = m_pPreviewWindow.get();
    CustomPreviewLabel *label = w->m_pPreviewLabel;
    for (QWidget *widget : std::initializer_list<QWidget *>{label->m_pPictureLabel, label->m_pHeadlineLabel,
                                                             label->m_pDetailLabel, w->m_pFormatsLink,
                                                             w->m_pKnowMoreLink})
        widget->hide();
    label->clear();
}

void ResultPagePreviewer::ShowPreviewPlaceholder(bool notSupported)
{
    QPreviewWindow *w = m_pPreviewWindow.get();
    HideOtherPreviewViews(w);
    CustomPreviewLabel *label = w->m_pPreviewLabel;
    label->clear();
    if (notSupported)
        label->ShowPreviewNotSupported();
    else
        label->ShowNoPreview();
    label->m_pPictureLabel->show();
    label->m_pHeadlineLabel->show();
    label->m_pDetailLabel->show();
    w->m_pFormatsLink->setVisible(notSupported);
    w->m_pKnowMoreLink->setVisible(!notSupported);
    label->show();
    ShowPreviewWindowCentred();
}

void ResultPagePreviewer::ShowNoPreview()
{
    ShowPreviewPlaceholder(false);
}

void ResultPagePreviewer::ShowPreviewNotSupported()
{
    ShowPreviewPlaceholder(true);
}

void ResultPagePreviewer::ShowPreviewWindowCentred()
{
    gApp.DialogParent = MainWindowWidget();
    CentrePreviewWindow(m_pPreviewWindow.get(), PreviewCentreArea());
    m_pPreviewWindow->showNormal();
    m_pPreviewWindow->raise();
}

QString ResultPagePreviewer::ConvertImageForPreview(QString path)
{
    const QString folder = QFileInfo(path).absolutePath();
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    const QString extension = (dot >= 0 ? path.mid(dot + 1) : path).toLower();
    // Qt writes no GIF: a GIF becomes a PNG, which the caller loads as well.
    struct Row
    {
        const char *extension;
        const char *output;
        const char *format;
    };
    static const Row rows[] = {
        {"bmp", "/ConvertedFile.png", "png"}, {"gif", "/ConvertedFile.png", "png"},
        {"png", "/ConvertedFile.png", "png"}, {"tif", "/ConvertedFile.png", "png"},
        {"jpg", "/ConvertedFile.jpg", "jpeg"},
    };
    QImage picture;
    {
        QImageReader reader(path);
        reader.setDecideFormatFromContent(true);
        picture = reader.read();
    }
    QString converted;
    for (const Row &row : rows) {
        if (extension != QLatin1String(row.extension))
            continue;
        const QString output = folder + QLatin1String(row.output);
        // An earlier conversion's file never stands for this picture.
        QFile::remove(output);
        if (!picture.isNull()) {
            QImageWriter writer(output, row.format);
            if (writer.write(picture))
                converted = output;
            else
                QFile::remove(output);
        }
        break;
    }
    QFile::remove(path);
    return converted.isEmpty() ? folder : converted;
}
