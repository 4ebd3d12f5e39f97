// Copying a found file out of the scanned source for its preview: the
// reader's extractor with the loading display around it. The copy itself
// is the preview extraction engine's; the page only shows that it runs and
// lets the event loop turn between blocks.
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

void ScanResultPageWdgt::TurnPreviewEventLoop()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void ScanResultPageWdgt::BeginPreviewLoading(bool showWindow)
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

void ScanResultPageWdgt::EndPreviewLoading()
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

QString ScanResultPageWdgt::RunPreviewExtraction(bool showLoading, const std::function<QString()> &extract)
{
    PreviewBusyScope busy;
    if (showLoading)
        BeginPreviewLoading(true);
    const QString path = extract();
    if (showLoading)
        EndPreviewLoading();
    return path;
}

QString ScanResultPageWdgt::GetSignatureFileForPreview(FoundEntry &entry, qint64 limit, QString name,
                                                       bool showLoading)
{
    CDosPartition *fat = gApp.FatReader;
    if (!fat)
        return QStringLiteral("");
    return RunPreviewExtraction(showLoading, [&] {
        return ExtractSignatureFileForPreview(*fat, entry, limit, name, TurnPreviewEventLoop);
    });
}

QString ScanResultPageWdgt::GetFatFileForPreview(FoundEntry &entry, qint64 limit, QString name, bool showLoading)
{
    CDosPartition *fat = gApp.FatReader;
    if (!fat)
        return QStringLiteral("");
    if (IsSignatureScanFind(entry))
        return GetSignatureFileForPreview(entry, limit, name, showLoading);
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

QString ScanResultPageWdgt::GetNtfsFileForPreview(FoundEntry &entry, qint64 limit, QString name, bool showLoading)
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

QString ScanResultPageWdgt::GetExFatFileForPreview(FoundEntry &entry, qint64 limit, QString name, bool showLoading)
{
    CexFAT *exfat = gApp.ExFatReader;
    if (!exfat)
        return QStringLiteral("");
    return RunPreviewExtraction(showLoading, [&] {
        return ExtractExFatFileForPreview(*exfat, entry, limit, name, TurnPreviewEventLoop);
    });
}

QString ScanResultPageWdgt::GetExtFileForPreview(FoundEntry &entry, qint64 limit, QString name, bool showLoading)
{
    LinuxFileSys *ext = gApp.ExtReader;
    if (!ext)
        return QStringLiteral("");
    return RunPreviewExtraction(showLoading, [&] {
        return ExtractExtFileForPreview(*ext, entry, limit, name, TurnPreviewEventLoop);
    });
}

QString ScanResultPageWdgt::GetOpticalFileForPreview(FoundEntry &entry, qint64 limit, QString name,
                                                     bool showLoading)
{
    CDFilesys *cd = gApp.CdReader;
    if (!cd)
        return QStringLiteral("");
    return RunPreviewExtraction(showLoading, [&] {
        return ExtractOpticalFileForPreview(*cd, entry, limit, name, TurnPreviewEventLoop);
    });
}

QString ScanResultPageWdgt::GetHfsFileForPreview(FoundEntry &entry, qint64 limit, QString name, bool showLoading)
{
    MacFileSys *hfs = gApp.HfsReader;
    // A Finder record leaves the window as it is.
    if (!hfs || IsFinderRecordDisplayName(name))
        return QStringLiteral("");
    return RunPreviewExtraction(showLoading, [&] {
        return ExtractHfsFileForPreview(*hfs, entry, limit, name, TurnPreviewEventLoop);
    });
}

QString ScanResultPageWdgt::GetApfsFileForPreview(FoundEntry &entry, qint64 limit, QString name, bool showLoading)
{
    QAPFS *apfs = gApp.ApfsReader;
    if (!apfs)
        return QStringLiteral("");
    return RunPreviewExtraction(showLoading, [&] {
        return ExtractApfsFileForPreview(*apfs, entry, limit, name, TurnPreviewEventLoop);
    });
}

QString ScanResultPageWdgt::GetBtrfsFileForPreview(FoundEntry &entry, qint64 limit, QString name, bool showLoading)
{
    BTRFS *btrfs = gApp.BtrfsReader;
    if (!btrfs)
        return QStringLiteral("");
    return RunPreviewExtraction(showLoading, [&] {
        return ExtractBtrfsFileForPreview(*btrfs, entry, limit, name, TurnPreviewEventLoop);
    });
}

QString ScanResultPageWdgt::GetCloudFileForPreview(FoundEntry &entry, qint64 limit, QString name, bool showLoading)
{
    Q_UNUSED(limit);
    const Drive *drive = gApp.SelectedDrive;
    // Only a logical image holds such files.
    const QString container = drive && EffectiveFileSysKind(drive) == FileSysLogicalImage ? drive->GetImagePath()
                                                                                          : QString();
    return RunPreviewExtraction(showLoading, [&] {
        return ExtractCloudFileForPreview(gApp.CloudFileList, container, entry, name, TurnPreviewEventLoop);
    });
}

QString ScanResultPageWdgt::GetFileForPreview(FoundEntry &entry, qint64 limit, const QString &name, bool showLoading)
{
    switch (PreviewReaderKind()) {
    case 2:
        return GetFatFileForPreview(entry, limit, name, showLoading);
    case 3:
        return GetExFatFileForPreview(entry, limit, name, showLoading);
    case 4:
        return GetNtfsFileForPreview(entry, limit, name, showLoading);
    case 5:
        return GetOpticalFileForPreview(entry, limit, name, showLoading);
    case 6:
        return GetExtFileForPreview(entry, limit, name, showLoading);
    case 7:
    case 8:
        return GetHfsFileForPreview(entry, limit, name, showLoading);
    case 9:
        return GetApfsFileForPreview(entry, limit, name, showLoading);
    case 10:
        return GetBtrfsFileForPreview(entry, limit, name, showLoading);
    case 11:
        return GetCloudFileForPreview(entry, limit, name, showLoading);
    default:
        // The other readers' extraction is not built: nothing to show.
        return QStringLiteral("");
    }
}
