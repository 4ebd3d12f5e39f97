// Switching a finished quick scan to a deep scan of the same source on the
// same page: the quick result freed and every reader reset (the wait dialog
// follows the freeing), the page back in its scanning look with the File
// Type tree, and the source's reader started again in deep mode.
#include "ui/results/ScanResultPageWdgt.h"

#include "core/ForensicSettings.h"
#include "core/GlobalApp.h"
#include "core/window/MainWindowLink.h"
#include "core/window/MainWindowPage.h"
#include "disk/DriveRecords.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/ResultViews.h"
#include "ui/main/CustomScanWidget.h"
#include "ui/results/CustomSearchWidget.h"
#include "ui/results/ResultPageLayout.h"
#include "ui/results/ScanRoads.h"

#include <QAction>
#include <QFrame>
#include <QLabel>

namespace {

// The reader and road a deep scan of `drive` takes: the signature scan of
// the FAT reader for whole disks, disk images and lost FAT volumes, else
// the deep scan of the volume's file system.
void DeepRoadOf(const Drive &drive, quint8 *kind, ScanRoad *road)
{
    *kind = EffectiveFileSysKind(&drive);
    *road = ScanRoad::Deep;
    if (StartsInFolderTree(&drive, false)) {
        *road = ScanRoad::Signature;
        if (!IsVolumeSetKind(drive.Kind))
            *kind = FileSysFat;
    }
}

} // namespace

void ScanResultPageWdgt::OnDeepScan()
{
    const ScanRequest request = ScanRequest::ForSelection(ScanRequest::Mode::Deep);
    const Drive *drive = request.Source;
    if (gApp.OpticalSourceSelected || !drive)
        return;
    // The result is freed from this thread: never while a job still reads
    // or writes it.
    if (m_Readers.AnyRunning() || m_SavingFilesThread.isRunning() || m_ScanInfoThread.isRunning())
        return;
    quint8 kind = 0;
    ScanRoad road = ScanRoad::Deep;
    DeepRoadOf(*drive, &kind, &road);
    // A source without a deep reader keeps its quick result.
    if (!ScanRoadAvailable(kind, road)) {
        ShowNotAvailableMessage(NoReaderText(kind));
        return;
    }

    m_pDeepScanLinkButton->setEnabled(false);
    ResetResultAndEngines();
    request.WriteModeFlags();
    WriteTicketField(TicketField::ScanType, QStringLiteral("Deep Scan"));
    gApp.ResetScanCategoryFlags();
    gApp.BuildSelectedExtensionList();
    PrepareDeepScanView();
    emit CleanListProgress(6);
    emit CleanListFinished();

    const QString source = DeepSwitchSourceText(*drive);
    SetFittedText(m_pLookingInValue, source);
    m_strScanSourceText = tr("Scanning") + QLatin1Char(' ') + source;
    gApp.DialogParent = MainWindowWidget();
    SetFittedText(ScanDetailsLabel("m_pDrivePathValueLabel"), m_strScanSourceText);
    SelectInitialListMode();

    WriteTicketField(TicketField::FileSystem, TicketFileSystem(kind));
    gPageState.ScanElapsedTimer.restart();
    BeginScanHashJob();
    StartReader(kind, road, request.ReaderMode());
}

void ScanResultPageWdgt::PrepareDeepScanView()
{
    // The reset, the scan bar's Stop and Pause, the phase, the ring, the
    // status texts, the left pane and the fonts, as for a new page.
    ShowScanningLook();

    m_pDetailsViewAction->setChecked(true);
    m_pIconsViewAction->setChecked(false);
    m_pListViewAction->setChecked(false);

    m_pFindExpandButton->hide();
    m_pFindButton->hide();
    m_pSearchWidget->OnClearSearchBox();
    m_pSearchWidget->ApplyDefaultBoxStyle();

    if (CustomScanWidget *bar = MainScanBar()) {
        if (bar->m_pActionButton)
            bar->m_pActionButton->hide();
        bar->SetProgressMode(15, PageScanResult);
        if (bar->ProgressFrame)
            bar->ProgressFrame->show();
        bar->show();
    }

    m_pThumbList->clear();
    m_pThumbList->hide();
    m_pThumbHeaderFrame->hide();
    m_pRightTree->show();

    m_pFileListTree->show();
    for (QWidget *tree : std::initializer_list<QWidget *>{m_pNormalListTree, m_pDeletedListTree, m_pTagListTree})
        tree->hide();
}
