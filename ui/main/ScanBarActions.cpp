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

#include <QMetaMethod>
#include <QStringList>

namespace {

std::function<ScanBarTargets()> &TargetSource()
{
    static std::function<ScanBarTargets()> source;
    return source;
}

ScanBarTargets MainWindowTargets()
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

QWidget *MessageParent()
{
    return gApp.MainWnd ? static_cast<QWidget *>(gApp.MainWnd) : nullptr;
}

// The method `name` without arguments that `target` offers by name, with
// the return type `type` (QMetaType::Void for a step); -1 when it has none.
int MethodIndex(const QObject *target, const char *name, int type)
{
    if (!target)
        return -1;
    const QByteArray signature = QMetaObject::normalizedSignature(QByteArray(name) + "()");
    const int index = target->metaObject()->indexOfMethod(signature.constData());
    if (index < 0 || target->metaObject()->method(index).returnType() != type)
        return -1;
    return index;
}

// A page's check: its answer, or "not available yet" and false when the
// page does not offer it yet.
bool Check(QObject *target, const char *name)
{
    const int index = MethodIndex(target, name, QMetaType::Bool);
    if (index < 0) {
        ShowNotAvailableYet(MessageParent());
        return false;
    }
    bool answer = false;
    target->metaObject()->method(index).invoke(target, Qt::DirectConnection, Q_RETURN_ARG(bool, answer));
    return answer;
}

// A step without result (a page change, a page's own operation).
void Step(QObject *target, const char *name)
{
    const int index = MethodIndex(target, name, QMetaType::Void);
    if (index < 0) {
        ShowNotAvailableYet(MessageParent());
        return;
    }
    target->metaObject()->method(index).invoke(target, Qt::DirectConnection);
}

bool Visible(const QWidget *page)
{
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
    return Check(t.lostScan, "IsPartitionSelected") && Check(t.lostScan, "CheckDiskKindForScan");
}

// A BitLocker volume must be unlocked by the page first.
bool EncryptionCheck(Drive *drive, QObject *page)
{
    const VolumeRecord *volume = drive->Volume();
    if (!volume || !volume->BitLocker)
        return true;
    return Check(page, "CheckEncryptedVolume");
}

// The scan result page for the selected volume, once an encrypted APFS
// volume's password has been asked for (it waits for the scan start).
void GoScanResult(const ScanBarTargets &t)
{
    if (AskApfsPasswordForScan(MessageParent()))
        Step(t.menu, "GoScanResult");
}

// An image file's disk goes to its volume search, a volume of it (after
// unlocking) to the scan result page; other kinds go nowhere.
void ScanImageSource(const ScanBarTargets &t, QObject *page, const char *volumeSearch)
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
        Step(t.menu, "GoScanResult");
    }
}

} // namespace

void SetScanBarTargetSource(std::function<ScanBarTargets()> source)
{
    TargetSource() = std::move(source);
}

ScanBarTargets CurrentScanBarTargets()
{
    return TargetSource() ? TargetSource()() : MainWindowTargets();
}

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
            Step(t.resultPage, "OnRecover");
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
        if (Visible(t.forensicLoad) && !(Check(t.forensicLoad, "HasImages") && Check(t.forensicLoad, "CheckImageValid")))
            return;
        Step(t.forensicLoad, "AnalyzeSelectedImage");
        return;
    case 22: {
        const int index = MethodIndex(t.hashCalc, "GetFilePaths", QMetaType::QStringList);
        if (index < 0) {
            ShowNotAvailableYet(MessageParent());
            return;
        }
        QStringList paths;
        t.hashCalc->metaObject()->method(index).invoke(t.hashCalc, Qt::DirectConnection,
                                                       Q_RETURN_ARG(QStringList, paths));
        if (!paths.isEmpty())
            Step(t.menu, "GoForensicHashResult");
        return;
    }
    case 23:
        if (Check(t.hashResult, "HasHashResults"))
            Step(t.hashResult, "SaveHashResults");
        return;
    case 25: {
        if (!Check(t.forensicDiskImage, "CheckVolumeSelected") || !gApp.SelectedDrive)
            return;
        const quint8 kind = gApp.SelectedDrive->Kind;
        if (kind == DriveKindDiskImage) {
            if (Check(t.forensicDiskImage, "IsLostPartitionScanChosen"))
                Step(t.menu, "GoForensicImageVolumeScan");
            else if (Check(t.forensicDiskImage, "IsRawScanChosen"))
                Step(t.menu, "GoScanResultForForensicImage");
        } else if (kind == DriveKindVolumeImage || kind == DriveKindImageVolume) {
            Step(t.menu, "GoScanResultForForensicImage");
        }
        return;
    }
    case 26: OnForensicDriveScan(); return;
    case 28:
        if (Check(t.forensicDriveList, "CheckEvidenceSelected"))
            Step(t.menu, "GoForensicImageOptions");
        return;
    default: break;
    }
    // The forensic imaging steps carry no id of their own.
    if (m_nBarMode == 29) {
        if (Check(t.forensicImageOptions, "ValidateOptions"))
            Step(t.menu, "GoForensicForm");
    } else if (m_nBarMode == 30) {
        if (Check(t.forensicForm, "ValidateForm"))
            Step(t.menu, "GoForensicImaging");
    }
}

void CustomScanWidget::OnWhatsToRecoverNext()
{
    gApp.DialogParent = gApp.MainWnd;
    Step(CurrentScanBarTargets().menu, "OnRecoverFromClicked");
}

void CustomScanWidget::OnRecoverFromNext()
{
    gApp.DialogParent = gApp.MainWnd;
    const ScanBarTargets t = CurrentScanBarTargets();
    if (Check(t.recoverFrom, "ValidateSelectionForScan"))
        Step(t.menu, "OnResultPageShow");
}

void CustomScanWidget::OnCreateImage()
{
    gApp.DialogParent = gApp.MainWnd;
    const ScanBarTargets t = CurrentScanBarTargets();
    if (Check(t.createImage, "IsSourceSelected"))
        Step(t.menu, "GoImageCreationPage");
}

void CustomScanWidget::OnSearchLostVolume()
{
    gApp.DialogParent = gApp.MainWnd;
    const ScanBarTargets t = CurrentScanBarTargets();
    if (Check(t.lostSearch, "IsSourceSelected"))
        Step(t.menu, "GoLostVolumeScan");
}

void CustomScanWidget::OnLostVolumeScan()
{
    gApp.DialogParent = gApp.MainWnd;
    const ScanBarTargets t = CurrentScanBarTargets();
    const bool shown = Visible(t.lostScan);
    if (shown && !Check(t.lostScan, "IsPartitionSelected"))
        return;
    if (!gApp.SelectedDrive)
        return;
    if (shown && !Check(t.lostScan, "CheckDiskKindForScan"))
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
    } else if (Visible(t.fromImage) && !Check(t.fromImage, "HasImages")) {
        return;
    }
    ScanImageSource(t, t.fromImage, "GoImageFileVolumeScan");
}

void CustomScanWidget::OnResumeZozozudi()
{
    gSavingRunTexts.ClearEvidence();
    gApp.DialogParent = gApp.MainWnd;
    const ScanBarTargets t = CurrentScanBarTargets();
    if (Visible(t.lostScan)) {
        if (Check(t.lostScan, "IsPartitionSelected") && gApp.SelectedDrive && IsVolumeKind(gApp.SelectedDrive->Kind))
            GoScanResult(t);
        return;
    }
    Step(t.resume, "OnContinue");
}

void CustomScanWidget::OnImageScan()
{
    gApp.DialogParent = gApp.MainWnd;
    const ScanBarTargets t = CurrentScanBarTargets();
    if (!VolumeScanCheck(t))
        return;
    ScanImageSource(t, t.imageCreation, "GoCreatedImageVolumeScan");
}

void CustomScanWidget::OnVirtualDriveMount()
{
    // Not while the image search (or another worker) runs.
    if (gApp.ScanPaused || gApp.WorkerBusy)
        return;
    gApp.DialogParent = gApp.MainWnd;
    const ScanBarTargets t = CurrentScanBarTargets();
    if (!Check(t.virtualMachine, "MountSelectedImage"))
        return;
    gApp.ImageFileMode = 0;
    Step(t.menu, "GoVirtualMachineDrive");
}

void CustomScanWidget::OnVirtualDriveScan()
{
    gApp.DialogParent = gApp.MainWnd;
    const ScanBarTargets t = CurrentScanBarTargets();
    if (!VolumeScanCheck(t) || !Check(t.virtualDrive, "IsPartitionSelected"))
        return;
    Drive *drive = gApp.SelectedDrive;
    if (!drive)
        return;
    const DiskRecord *disk = drive->Kind == DriveKindFixedDisk ? drive->Disk() : nullptr;
    if (disk && disk->VirtualDiskMark == 11)
        Step(t.menu, "GoVirtualDriveVolumeScan");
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
        Step(t.menu, "GoRAIDVolumeScan");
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
