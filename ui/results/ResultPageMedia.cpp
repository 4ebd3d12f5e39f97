// The media road of the preview: which found files play, how they are
// copied out of the source (a camera movie rebuilt, a video-CD track told
// from other ".dat" files, audio cut at 200 MiB) and how the copy reaches
// the preview window's player.
#include "ui/results/ResultPagePreviewer.h"

#include "ui/results/ScanResultPageWdgt.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "core/window/MainWindowLink.h"
#include "disk/DriveRecords.h"
#include "model/FoundEntry.h"
#include "ui/kit/KitLabels.h"
#include "ui/preview/QPreviewWindow.h"
#include "ui/preview/extract/CameraVideoExtract.h"
#include "ui/preview/kinds/MediaSuffixes.h"
#include "ui/preview/kinds/PreviewReaderKind.h"
#include "ui/results/ExportShared.h"

#include <QFile>
#include <QLabel>
#include <QMutexLocker>
#include <QPushButton>
#include <QScrollArea>

namespace {

// Byte 108: the size finder read the camera's layout from the header.
constexpr quint8 kCameraLayoutRead = 0x40;

// A card of a camera: the FAT, exFAT or NTFS volume the scan reads is one
// the system calls removable. Never an optical source.
bool RemovableSource(quint8 readerKind)
{
    if (gApp.OpticalSourceSelected || readerKind < 2 || readerKind > 4)
        return false;
    const Drive *drive = gApp.SelectedDrive;
    if (!drive || (drive->Kind != DriveKindVolume && drive->Kind != DriveKindVolumeImage))
        return false;
    const VolumeRecord *volume = drive->Volume();
    return volume && volume->GetTypeText().contains(QLatin1String("REMOVABLE"), Qt::CaseInsensitive);
}

// Found by its content, with the camera's layout read (kinds 1 to 8).
bool HasCameraVideoMark(const FoundEntry &entry)
{
    return (entry.entryFlags & kEntryRemnantOrSignature) && (entry.detailFlags & kCameraLayoutRead)
           && entry.rawDetail >= 1 && entry.rawDetail <= 8;
}

// Whether the probe copy of a ".dat" file opens a video-CD track; the copy
// is removed either way.
bool ProbeCopyIsVideoCdTrack(const QString &path)
{
    QFile copy(path);
    bool track = false;
    if (!path.isEmpty() && copy.open(QIODevice::ReadOnly)) {
        track = IsVideoCdTrack(copy.read(kVideoCdProbeBytes));
        copy.close();
    }
    if (!path.isEmpty())
        QFile::remove(path);
    return track;
}

} // namespace

void ResultPagePreviewer::ShowMediaPreview(quint32 id, const QString &name, int kind)
{
    // A copy of the entry: the model may grow while the copy runs.
    FoundEntry entry{};
    bool found = false;
    {
        QMutexLocker lock(&gApp.FoundModelMutex);
        for (const FoundEntry *candidate : gApp.FoundIdIndex.values(id)) {
            if (!candidate || IsFolderEntry(*candidate) || candidate->fsKind != kind)
                continue;
            entry = *candidate;
            found = true;
            break;
        }
    }
    if (!found)
        return;
    entry.extent = nullptr;
    entry.forks = nullptr;

    const quint8 reader = PreviewReaderKind();
    const qint64 mediaSize = qint64(qMin<quint64>(entry.size, quint64(INT64_MAX / 2)))
                             + (gApp.OpticalSourceSelected ? qint64(entry.sectorOffset) : 0);
    // The entry's own name, blanks at both ends left out.
    const QString entryName = ExportEntryName(entry).trimmed();

    const MediaPreviewRoad road =
        PlanMediaPreview(entryName, mediaSize, RemovableSource(reader) && HasCameraVideoMark(entry));
    switch (road.kind) {
    case MediaPreviewRoad::CameraVideo:
        PlayMediaPreview(GetCameraVideoFileForPreview(entry, road.limit, entryName, false), true);
        return;
    case MediaPreviewRoad::VideoCdProbe:
        if (!ProbeCopyIsVideoCdTrack(GetFileForPreview(entry, kVideoCdProbeBytes, entryName, true))) {
            if (gApp.Product == ProductPhotoRecovery)
                ShowNoPreview();
            else
                // Any other ".dat" file is a document to the data product.
                ShowDocumentPreview(id, name, kind);
            return;
        }
        PlayMediaPreview(GetFileForPreview(entry, road.limit, entryName, true), true);
        return;
    case MediaPreviewRoad::Video:
    case MediaPreviewRoad::Audio:
        PlayMediaPreview(GetFileForPreview(entry, road.limit, entryName, true), road.requirePath);
        return;
    case MediaPreviewRoad::NoMediaRoad:
        break;
    }
    ShowNoPreview();
}

void ResultPagePreviewer::PlayMediaPreview(const QString &path, bool requirePath)
{
    QPreviewWindow *w = m_pPreviewWindow.get();
    CustomPreviewLabel *label = w->m_pPreviewLabel;
    label->clear();
    w->StopAndHidePlayer();
    for (QWidget *widget : std::initializer_list<QWidget *>{
             w->m_pPdfFrame, w->m_pPdfPreviousButton, w->m_pPdfNextButton, w->m_pPdfPageLabel, w->m_pPdfPageImage,
             label->m_pPictureLabel, label->m_pHeadlineLabel, label->m_pDetailLabel, w->m_pFormatsLink,
             w->m_pKnowMoreLink, label, w->m_pPdfScrollArea})
        widget->hide();
    if (requirePath && path.isNull())
        return;
    m_TempPreviewFiles.append(path);
    w->ShowPlayerWith(path);
    ShowPreviewWindowCentred();
    w->StartPlayer();
}

QString ResultPagePreviewer::GetCameraVideoFileForPreview(FoundEntry &entry, qint64 limit, QString name,
                                                         bool showLoading)
{
    Q_UNUSED(limit);
    if (showLoading)
        BeginPreviewLoading(true);
    const QString path = ExtractCameraVideoForPreview(PreviewReaderKind(), entry, name, TurnPreviewEventLoop);
    if (showLoading)
        EndPreviewLoading();
    return path;
}
