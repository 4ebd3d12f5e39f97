// Copying a found file out of the scanned source for its preview: the
// reader's extractor with the loading display around it. The copy itself
// is the preview extraction engine's; the page only shows that it runs and
// lets the event loop turn between blocks.
#include "ui/results/ResultPagePreviewer.h"

#include "ui/results/ScanResultPageWdgt.h"

#include "core/GlobalApp.h"
#include "fs/fat/CexFAT.h"
#include "disk/DriveRecords.h"
#include "disk/ScanSourceKind.h"
#include "fs/ext_btrfs/BTRFS.h"
#include "fs/ext_btrfs/LinuxFileSys.h"
#include "fs/fat/DosPartition.h"
#include "fs/hfs_apfs/MacFileSys.h"
#include "fs/hfs_apfs/QAPFS.h"
#include "fs/ntfs/NTFileSys.h"
#include "fs/optical/CDFilesys.h"
#include "model/FoundEntry.h"
#include "ui/kit/KitLabels.h"
#include "ui/preview/QPreviewWindow.h"
#include "ui/preview/extract/DiscPreviewExtract.h"
#include "ui/preview/extract/ExtPreviewExtract.h"
#include "ui/preview/extract/FatPreviewExtract.h"
#include "ui/preview/extract/MacPreviewExtract.h"
#include "ui/preview/extract/VolumePreviewExtract.h"
#include "ui/preview/kinds/PreviewReaderKind.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QMovie>
#include <QPushButton>

void ResultPagePreviewer::TurnPreviewEventLoop()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void ResultPagePreviewer::BeginPreviewLoading(bool showWindow)
{
    QPreviewWindow *w = m_pPreviewWindow.get();
    CustomPreviewLabel *label = w->m_pPreviewLabel;
    w->m_pFormatsLink->hide();
    w->m_pKnowMoreLink->hide();
    label->clear();
    label->show();
    if (showWindow)
        ShowPreviewWindowCentred();
    label->m_pPictureLabel->show();
    label->m_pHeadlineLabel->show();
    label->m_pDetailLabel->show();
    label->ShowLoading();
    label->m_pPictureLabel->setMovie(w->m_pLoadingMovie);
    w->m_pLoadingMovie->start();
}

void ResultPagePreviewer::EndPreviewLoading()
{
    QPreviewWindow *w = m_pPreviewWindow.get();
    CustomPreviewLabel *label = w->m_pPreviewLabel;
    w->m_pLoadingMovie->stop();
    label->m_pPictureLabel->setMovie(nullptr);
    label->clear();
    label->setAlignment(Qt::AlignCenter);
    w->m_pFormatsLink->show();
    w->m_pKnowMoreLink->hide();
}

QString ResultPagePreviewer::RunPreviewExtraction(bool showLoading, const std::function<QString()> &extract)
{
    PreviewBusyScope busy;
    if (showLoading)
        BeginPreviewLoading(true);
    const QString path = extract();
    if (showLoading)
        EndPreviewLoading();
    return path;
}

QString ResultPagePreviewer::GetFatFileForPreview(FoundEntry &entry, qint64 limit, QString name, bool showLoading)
{
    CDosPartition *fat = gApp.FatReader;
    if (!fat)
        return QStringLiteral("");
    // A find of a signature scan of a whole disk, an image or a lost drive
    // is copied from its place on the source (a joined movie's parts whole).
    if (IsSignatureScanFind(entry)) {
        return RunPreviewExtraction(showLoading, [&] {
            return ExtractSignatureFileForPreview(*fat, entry, limit, name, TurnPreviewEventLoop);
        });
    }
    PreviewBusyScope busy;
    // This road leaves the window where it is: hidden stays hidden.
    if (showLoading)
        BeginPreviewLoading(false);
    const QString path = ExtractFatFileForPreview(*fat, entry, limit, name, TurnPreviewEventLoop);
    if (showLoading) {
        CustomPreviewLabel *label = m_pPreviewWindow->m_pPreviewLabel;
        label->m_pPictureLabel->hide();
        label->m_pHeadlineLabel->hide();
        label->m_pDetailLabel->hide();
        EndPreviewLoading();
    }
    return path;
}

QString ResultPagePreviewer::GetNtfsFileForPreview(FoundEntry &entry, qint64 limit, QString name, bool showLoading)
{
    NTFileSys *ntfs = gApp.NtfsReader;
    if (!ntfs)
        return QStringLiteral("");
    PreviewBusyScope busy;
    if (showLoading)
        BeginPreviewLoading(true);
    const QString path = ExtractNtfsFileForPreview(*ntfs, entry, limit, name, TurnPreviewEventLoop);
    if (showLoading) {
        // The placeholder goes altogether; the caller shows what comes next.
        CustomPreviewLabel *label = m_pPreviewWindow->m_pPreviewLabel;
        label->m_pPictureLabel->clear();
        label->m_pPictureLabel->hide();
        label->m_pHeadlineLabel->hide();
        label->m_pDetailLabel->hide();
        label->hide();
        EndPreviewLoading();
    }
    return path;
}

namespace {

// The copy of the other readers, each in its own extractor; nothing when
// the source's reader is not there or the file is not one it copies.
std::function<QString()> ReaderPreviewExtraction(int readerKind, FoundEntry &entry, qint64 limit,
                                                 const QString &name, const std::function<void()> &betweenBlocks)
{
    switch (readerKind) {
    case 3:
        if (CexFAT *exfat = gApp.ExFatReader)
            return [=, &entry] { return ExtractExFatFileForPreview(*exfat, entry, limit, name, betweenBlocks); };
        break;
    case 5:
        if (CDFilesys *cd = gApp.CdReader)
            return [=, &entry] { return ExtractOpticalFileForPreview(*cd, entry, limit, name, betweenBlocks); };
        break;
    case 6:
        if (LinuxFileSys *ext = gApp.ExtReader)
            return [=, &entry] { return ExtractExtFileForPreview(*ext, entry, limit, name, betweenBlocks); };
        break;
    case 7:
    case 8:
        // A Finder record leaves the window as it is.
        if (MacFileSys *hfs = gApp.HfsReader; hfs && !IsFinderRecordDisplayName(name))
            return [=, &entry] { return ExtractHfsFileForPreview(*hfs, entry, limit, name, betweenBlocks); };
        break;
    case 9:
        if (QAPFS *apfs = gApp.ApfsReader)
            return [=, &entry] { return ExtractApfsFileForPreview(*apfs, entry, limit, name, betweenBlocks); };
        break;
    case 10:
        if (BTRFS *btrfs = gApp.BtrfsReader)
            return [=, &entry] { return ExtractBtrfsFileForPreview(*btrfs, entry, limit, name, betweenBlocks); };
        break;
    case 11: {
        // Only a logical image holds such files; they are copied whole.
        const Drive *drive = gApp.SelectedDrive;
        const QString container = drive && EffectiveFileSysKind(drive) == FileSysLogicalImage ? drive->GetImagePath()
                                                                                              : QString();
        return [=, &entry] {
            return ExtractCloudFileForPreview(gApp.CloudFileList, container, entry, name, betweenBlocks);
        };
    }
    default:
        // The other readers' extraction is not built: nothing to show.
        break;
    }
    return {};
}

} // namespace

QString ResultPagePreviewer::GetFileForPreview(FoundEntry &entry, qint64 limit, const QString &name, bool showLoading)
{
    const int readerKind = PreviewReaderKind();
    if (readerKind == 2)
        return GetFatFileForPreview(entry, limit, name, showLoading);
    if (readerKind == 4)
        return GetNtfsFileForPreview(entry, limit, name, showLoading);
    const std::function<QString()> extract =
        ReaderPreviewExtraction(readerKind, entry, limit, name, TurnPreviewEventLoop);
    if (!extract)
        return QStringLiteral("");
    return RunPreviewExtraction(showLoading, extract);
}
