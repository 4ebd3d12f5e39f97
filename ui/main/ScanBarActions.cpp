// The scan bar's round-button actions: the page's check of its selection,
// the scan-source flags, then the option menu's step that starts the page
// change. A failed check ends the action; the check has told the user why.
#include "ui/main/ScanBarActions.h"

#include "ui/main/AfterPageSlide.h"

#include "core/GlobalApp.h"
#include "core/window/WindowHelpers.h"
#include "disk/DriveRecords.h"
#include "forensic/ForensicCalculateHashWdgt.h"
#include "forensic/ForensicDiskImageWdgt.h"
#include "forensic/ForensicDriveListWdgt.h"
#include "forensic/ForensicFormWdgt.h"
#include "forensic/ForensicHashResultWdgt.h"
#include "forensic/ForensicImageOptionsWdgt.h"
#include "forensic/ForensicLoadImageWdgt.h"
#include "imaging/CreateImageWdgt.h"
#include "imaging/ImageCreationWdgt.h"
#include "imaging/LostVolumeScanWdgt.h"
#include "imaging/LostVolumeSearchWdgt.h"
#include "imaging/ZozozudiFromImage.h"
#include "raid_vm/RAIDBuildDialog.h"
#include "raid_vm/VirtualMachineDriveWindow.h"
#include "raid_vm/VirtualMachineWindow.h"
#include "ui/main/CustomScanWidget.h"
#include "ui/main/CustomZozozudiOptionWidget.h"
#include "ui/main/FloatingPanels.h"
#include "ui/main/MainWindow.h"
#include "ui/results/ScanResultPageWdgt.h"
#include "ui/setup/ApfsPasswordQuestion.h"
#include "ui/setup/RecoverFromWdgt.h"
#include "ui/setup/ResumeZozozudiWdgt.h"
#include "saving/SaveDestination.h"

#include <QStringList>

ScanBarTargets MainWindowScanBarTargets()
{
    ScanBarTargets t;
    MainWindow *w = gApp.MainWnd;
    if (!w)
        return t;
    t.menu = w->OptionMenu;
    t.resultPage = gApp.ScanResultPage;
    t.recoverFrom = w->RecoverFromPage;
    t.createImage = w->CreateImagePage;
    t.lostSearch = w->LostVolumeSearchPage;
    t.lostScan = w->LostVolumeScanPage;
    t.fromImage = w->ZozozudiFromImagePage;
    t.resume = w->ResumeZozozudiPage;
    t.imageCreation = w->ImageCreationPage;
    t.virtualMachine = w->VirtualMachinePage;
    t.virtualDrive = w->VirtualMachineDrivePage;
    t.forensicLoad = w->ForensicLoadImagePage;
    t.hashCalc = w->ForensicCalculateHashPage;
    t.hashResult = w->ForensicHashResultPage;
    t.forensicDiskImage = w->ForensicDiskImagePage;
    t.forensicDriveList = w->ForensicDriveListPage;
    t.forensicImageOptions = w->ForensicImageOptionsPage;
    t.forensicForm = w->ForensicFormPage;
    return t;
}

namespace {

QWidget *MessageParent()
{
    return gApp.MainWnd ? static_cast<QWidget *>(gApp.MainWnd) : nullptr;
}

// A page's check: its answer, or "not available yet" and false when the
// page is not there.
template <class Page, class Answer>
bool Check(Page *target, Answer check)
{
    if (!target) {
        ShowNotAvailableYet(MessageParent());
        return false;
    }
    return (target->*check)();
}

// A step without result (a page change, a page's own operation).
template <class Page, class Action>
void Step(Page *target, Action step)
{
    if (!target) {
        ShowNotAvailableYet(MessageParent());
        return;
    }
    (target->*step)();
}

// Whether the page behind `target` is shown.
template <class Page>
bool Visible(const Page *target)
{
    const auto *page = dynamic_cast<const QWidget *>(target);
    return page && page->isVisible();
}

// Volumes of every kind the scan result page reads.
bool IsVolumeKind(quint8 kind)
{
    switch (kind) {
    case DriveKindVolume:
    case DriveKindFoundPartition:
    case DriveKindRebuiltPartition:
    case DriveKindImageVolume:
    case DriveKindImageFoundPartition:
    case DriveKindImageRebuiltPartition:
    case DriveKindVirtualRaidVolume:
    case DriveKindFoundPartition18:
    case DriveKindFoundPartition19:
    case DriveKindLinuxVolume:
    case DriveKindMacPartition:
    case DriveKindApfsVolume:
    case DriveKindNasBtrfsVolume: return true;
    default: return false;
    }
}

bool IsDiskImageKind(quint8 kind)
{
    return kind == DriveKindDiskImage || kind == DriveKindRemovableDiskImage;
}

// While the volume-scan page is shown: a partition is chosen and its kind
// can be scanned. The page is silent about an empty list.
bool VolumeScanCheck(const ScanBarTargets &t)
{
    if (!Visible(t.lostScan))
        return true;
    return Check(t.lostScan, &VolumeScanChecks::IsPartitionSelected)
           && Check(t.lostScan, &VolumeScanChecks::CheckDiskKindForScan);
}

// A BitLocker volume must be unlocked by the page first.
bool EncryptionCheck(Drive *drive, EncryptedVolumeCheck *page)
{
    const VolumeRecord *volume = drive->Volume();
    if (!volume || !volume->BitLocker)
        return true;
    return Check(page, &EncryptedVolumeCheck::CheckEncryptedVolume);
}

// The scan result page for the selected volume, once an encrypted APFS
// volume's password has been asked for (it waits for the scan start).
void GoScanResult(const ScanBarTargets &t)
{
    if (AskApfsPasswordForScan(MessageParent()))
        Step(t.menu, &ScanBarMenuSteps::GoScanResult);
}

// An image file's disk goes to its volume search, a volume of it (after
// unlocking) to the scan result page; other kinds go nowhere.
void ScanImageSource(const ScanBarTargets &t, EncryptedVolumeCheck *page, void (ScanBarMenuSteps::*volumeSearch)())
{
    Drive *drive = gApp.SelectedDrive;
    if (!drive)
        return;
    if (IsDiskImageKind(drive->Kind)) {
        gApp.ImageFileMode = 1;
        Step(t.menu, volumeSearch);
    } else if (drive->Kind == DriveKindVolumeImage || IsVolumeKind(drive->Kind)) {
        if (!EncryptionCheck(drive, page))
            return;
        // The password is tried on the image, as the scan reads it.
        const quint8 imageMode = gApp.ImageFileMode;
        gApp.ImageFileMode = 1;
        if (!AskApfsPasswordForScan(MessageParent())) {
            gApp.ImageFileMode = imageMode;
            return;
        }
        Step(t.menu, &ScanBarMenuSteps::GoScanResult);
    }
}

} // namespace


void CustomScanWidget::SetItemClicked(unsigned int nButtonID)
{
    // A click while the page slides in is taken when it stands.
    if (gApp.PageTransitionBusy) {
        AfterPageSlide(this, [this, nButtonID] { SetItemClicked(nButtonID); });
        return;
    }
    gApp.DialogParent = gApp.MainWnd;
    const ScanBarTargets t = CurrentScanBarTargets();
    switch (nButtonID) {
    case 1: OnWhatsToRecoverNext(); return;
    case 2: OnRecoverFromNext(); return;
    case 3: OnCreateImage(); return;
    case 4:
        // The shown result page saves its marked files.
        if (Visible(t.resultPage))
            Step(t.resultPage, &ScanBarRecoverPage::OnRecover);
        return;
    case 5: OnSearchLostVolume(); return;
    case 6:
    case 11: OnLostVolumeScan(); return;
    case 7: OnZozozudiFromImage(); return;
    case 8: OnResumeZozozudi(); return;
    case 10: OnImageScan(); return;
    case 12: OnVirtualDriveMount(); return;
    case 13: OnVirtualDriveScan(); return;
    case 18: OnRAIDMainPageNext(); return;
    case 19: OnRAIDZozozudiScan(); return;
    case 20:
        if (Visible(t.forensicLoad) && !(Check(t.forensicLoad, &ForensicImageChecks::HasImages)
                                         && Check(t.forensicLoad, &ForensicImageChecks::CheckImageValid)))
            return;
        Step(t.forensicLoad, &ForensicImageChecks::AnalyzeSelectedImage);
        return;
    case 22: {
        if (!t.hashCalc) {
            ShowNotAvailableYet(MessageParent());
            return;
        }
        const QStringList paths = t.hashCalc->GetFilePaths();
        if (!paths.isEmpty())
            Step(t.menu, &ScanBarMenuSteps::GoForensicHashResult);
        return;
    }
    case 23:
        if (Check(t.hashResult, &HashResultSteps::HasHashResults))
            Step(t.hashResult, &HashResultSteps::SaveHashResults);
        return;
    case 25: {
        if (!Check(t.forensicDiskImage, &ForensicVolumeChoice::CheckVolumeSelected) || !gApp.SelectedDrive)
            return;
        const quint8 kind = gApp.SelectedDrive->Kind;
        if (kind == DriveKindDiskImage) {
            if (Check(t.forensicDiskImage, &ForensicVolumeChoice::IsLostPartitionScanChosen))
                Step(t.menu, &ScanBarMenuSteps::GoForensicImageVolumeScan);
            else if (Check(t.forensicDiskImage, &ForensicVolumeChoice::IsRawScanChosen))
                Step(t.menu, &ScanBarMenuSteps::GoScanResultForForensicImage);
        } else if (kind == DriveKindVolumeImage || kind == DriveKindImageVolume) {
            Step(t.menu, &ScanBarMenuSteps::GoScanResultForForensicImage);
        }
        return;
    }
    case 26: OnForensicDriveScan(); return;
    case 28:
        if (Check(t.forensicDriveList, &EvidenceChoiceCheck::CheckEvidenceSelected))
            Step(t.menu, &ScanBarMenuSteps::GoForensicImageOptions);
        return;
    default: break;
    }
    // The forensic imaging steps carry no id of their own.
    if (m_nBarMode == 29) {
        if (Check(t.forensicImageOptions, &ImageOptionsCheck::ValidateOptions))
            Step(t.menu, &ScanBarMenuSteps::GoForensicForm);
    } else if (m_nBarMode == 30) {
        if (Check(t.forensicForm, &CaseFormCheck::ValidateForm))
            Step(t.menu, &ScanBarMenuSteps::GoForensicImaging);
    }
}

void CustomScanWidget::OnWhatsToRecoverNext()
{
    gApp.DialogParent = gApp.MainWnd;
    Step(CurrentScanBarTargets().menu, &ScanBarMenuSteps::OnRecoverFromClicked);
}

bool CustomScanWidget::OnRecoverFromNext()
{
    gApp.DialogParent = gApp.MainWnd;
    const ScanBarTargets t = CurrentScanBarTargets();
    if (!Check(t.recoverFrom, &ScanSelectionCheck::ValidateSelectionForScan))
        return false;
    Step(t.menu, &ScanBarMenuSteps::OnResultPageShow);
    return true;
}

void CustomScanWidget::OnCreateImage()
{
    gApp.DialogParent = gApp.MainWnd;
    const ScanBarTargets t = CurrentScanBarTargets();
    if (Check(t.createImage, &SourceChoiceCheck::IsSourceSelected))
        Step(t.menu, &ScanBarMenuSteps::GoImageCreationPage);
}

void CustomScanWidget::OnSearchLostVolume()
{
    gApp.DialogParent = gApp.MainWnd;
    const ScanBarTargets t = CurrentScanBarTargets();
    if (Check(t.lostSearch, &SourceChoiceCheck::IsSourceSelected))
        Step(t.menu, &ScanBarMenuSteps::GoLostVolumeScan);
}

void CustomScanWidget::OnLostVolumeScan()
{
    gApp.DialogParent = gApp.MainWnd;
    const ScanBarTargets t = CurrentScanBarTargets();
    const bool shown = Visible(t.lostScan);
    if (shown && !Check(t.lostScan, &VolumeScanChecks::IsPartitionSelected))
        return;
    if (!gApp.SelectedDrive)
        return;
    if (shown && !Check(t.lostScan, &VolumeScanChecks::CheckDiskKindForScan))
        return;
    GoScanResult(t);
}

void CustomScanWidget::OnZozozudiFromImage()
{
    gApp.DialogParent = gApp.MainWnd;
    const ScanBarTargets t = CurrentScanBarTargets();
    if (Visible(t.lostScan)) {
        if (!VolumeScanCheck(t))
            return;
    } else if (Visible(t.fromImage) && !Check(t.fromImage, &ImageFileChecks::HasImages)) {
        return;
    }
    ScanImageSource(t, t.fromImage, &ScanBarMenuSteps::GoImageFileVolumeScan);
}

void CustomScanWidget::OnResumeZozozudi()
{
    gSavingRunTexts.ClearEvidence();
    gApp.DialogParent = gApp.MainWnd;
    const ScanBarTargets t = CurrentScanBarTargets();
    if (Visible(t.lostScan)) {
        if (Check(t.lostScan, &VolumeScanChecks::IsPartitionSelected) && gApp.SelectedDrive
            && IsVolumeKind(gApp.SelectedDrive->Kind))
            GoScanResult(t);
        return;
    }
    Step(t.resume, &ResumeScanStep::OnContinue);
}

void CustomScanWidget::OnImageScan()
{
    gApp.DialogParent = gApp.MainWnd;
    const ScanBarTargets t = CurrentScanBarTargets();
    if (!VolumeScanCheck(t))
        return;
    ScanImageSource(t, t.imageCreation, &ScanBarMenuSteps::GoCreatedImageVolumeScan);
}

void CustomScanWidget::OnVirtualDriveMount()
{
    // Not while the image search (or another worker) runs.
    if (gApp.ScanPaused || gApp.WorkerBusy)
        return;
    gApp.DialogParent = gApp.MainWnd;
    const ScanBarTargets t = CurrentScanBarTargets();
    if (!Check(t.virtualMachine, &VirtualMachineMount::MountSelectedImage))
        return;
    gApp.ImageFileMode = 0;
    Step(t.menu, &ScanBarMenuSteps::GoVirtualMachineDrive);
}

void CustomScanWidget::OnVirtualDriveScan()
{
    gApp.DialogParent = gApp.MainWnd;
    const ScanBarTargets t = CurrentScanBarTargets();
    if (!VolumeScanCheck(t) || !Check(t.virtualDrive, &PartitionChoiceCheck::IsPartitionSelected))
        return;
    Drive *drive = gApp.SelectedDrive;
    if (!drive)
        return;
    const DiskRecord *disk = drive->Kind == DriveKindFixedDisk ? drive->Disk() : nullptr;
    if (disk && disk->VirtualDiskMark == 11)
        Step(t.menu, &ScanBarMenuSteps::GoVirtualDriveVolumeScan);
    else if (IsVolumeKind(drive->Kind))
        GoScanResult(t);
}

void CustomScanWidget::OnRAIDMainPageNext()
{
    gApp.DialogParent = gApp.MainWnd;
    gApp.ImageFileMode = 0;
    gSavingRunTexts.ClearEvidence();
    RAIDBuildDialog dialog(gApp.GetCurrentPageId(), nullptr);
    if (gApp.MainWnd)
        CenterWidgetOnRect(&dialog, gApp.MainWnd->geometry());
    dialog.exec();
}

void CustomScanWidget::OnRAIDZozozudiScan()
{
    gApp.DialogParent = gApp.MainWnd;
    const ScanBarTargets t = CurrentScanBarTargets();
    if (!gApp.SelectedDrive || !VolumeScanCheck(t))
        return;
    const quint8 kind = gApp.SelectedDrive->Kind;
    if (kind == DriveKindVirtualRaidDisk)
        Step(t.menu, &ScanBarMenuSteps::GoRAIDVolumeScan);
    else if (IsVolumeKind(kind))
        GoScanResult(t);
}

void CustomScanWidget::OnForensicDriveScan()
{
    gApp.DialogParent = gApp.MainWnd;
    const ScanBarTargets t = CurrentScanBarTargets();
    if (!gApp.SelectedDrive || !VolumeScanCheck(t))
        return;
    // Volumes of disks and images; not the RAID volume or reserved kinds.
    const quint8 kind = gApp.SelectedDrive->Kind;
    if (IsVolumeKind(kind) && kind != DriveKindVirtualRaidVolume && kind != DriveKindFoundPartition18
        && kind != DriveKindFoundPartition19)
        GoScanResult(t);
}
