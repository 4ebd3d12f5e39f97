// What the scan bar's round button and the pages call on each other: the
// option menu's page steps and each page's checks before a step. The menu
// and the pages implement these with `override`, so a renamed or dropped
// step is a compile error rather than a message at run time. The pages'
// classes live below the main window; this header needs none of them.
#pragma once

#include <functional>

class QStringList;

// The option menu's steps that change the page (the menu in step with the
// page, then the main window's switch).
class ScanBarMenuSteps
{
public:
    virtual ~ScanBarMenuSteps() = default;

    virtual void OnRecoverFromClicked() = 0;
    // Scan on Recover From after the page accepted the choice.
    virtual void OnResultPageShow() = 0;
    virtual void GoImageCreationPage() = 0;
    virtual void GoLostVolumeScan() = 0;
    virtual void GoScanResult() = 0;
    virtual void GoImageFileVolumeScan() = 0;
    virtual void GoCreatedImageVolumeScan() = 0;
    virtual void GoVirtualMachineDrive() = 0;
    virtual void GoVirtualDriveVolumeScan() = 0;
    virtual void GoRAIDVolumeScan() = 0;
    virtual void GoForensicHashResult() = 0;
    virtual void GoForensicDiskImagePage() = 0;
    virtual void GoForensicImageVolumeScan() = 0;
    virtual void GoScanResultForForensicImage() = 0;
    virtual void GoForensicImageOptions() = 0;
    virtual void GoForensicForm() = 0;
    virtual void GoForensicImaging() = 0;
    virtual void BackToForensicLoadImage() = 0;
};

// The scan result page: Recover saves its marked files.
class ScanBarRecoverPage
{
public:
    virtual ~ScanBarRecoverPage() = default;
    virtual void OnRecover() = 0;
};

// Recover From: the chosen source may be scanned (the page tells the user
// why not, and asks an encrypted volume's password).
class ScanSelectionCheck
{
public:
    virtual ~ScanSelectionCheck() = default;
    virtual bool ValidateSelectionForScan() = 0;
};

// Create Image and the lost-volume search: a source is chosen.
class SourceChoiceCheck
{
public:
    virtual ~SourceChoiceCheck() = default;
    virtual bool IsSourceSelected() = 0;
};

// A page listing partitions: one is chosen.
class PartitionChoiceCheck
{
public:
    virtual ~PartitionChoiceCheck() = default;
    virtual bool IsPartitionSelected() = 0;
};

// The volume-scan page: a partition is chosen and its kind can be scanned.
class VolumeScanChecks : public PartitionChoiceCheck
{
public:
    virtual bool CheckDiskKindForScan() = 0;
};

// A page whose chosen volume may be BitLocker-encrypted: it is unlocked.
class EncryptedVolumeCheck
{
public:
    virtual ~EncryptedVolumeCheck() = default;
    virtual bool CheckEncryptedVolume() = 0;
};

// Recover from an image file: images are listed.
class ImageFileChecks : public EncryptedVolumeCheck
{
public:
    virtual bool HasImages() = 0;
};

// Resume Recovery: the chosen kept scan is opened.
class ResumeScanStep
{
public:
    virtual ~ResumeScanStep() = default;
    virtual void OnContinue() = 0;
};

// The virtual-machine page: the chosen image is mounted.
class VirtualMachineMount
{
public:
    virtual ~VirtualMachineMount() = default;
    virtual bool MountSelectedImage() = 0;
};

// The forensic case's image page.
class ForensicImageChecks
{
public:
    virtual ~ForensicImageChecks() = default;
    virtual bool HasImages() = 0;
    virtual bool CheckImageValid() = 0;
    virtual void AnalyzeSelectedImage() = 0;
};

// The hash calculation page: the files to hash.
class HashFileChoice
{
public:
    virtual ~HashFileChoice() = default;
    virtual QStringList GetFilePaths() const = 0;
};

// The hash result page.
class HashResultSteps
{
public:
    virtual ~HashResultSteps() = default;
    virtual bool HasHashResults() const = 0;
    virtual void SaveHashResults() = 0;
};

// The forensic disk image's volume page: the volume and the kind of scan.
class ForensicVolumeChoice
{
public:
    virtual ~ForensicVolumeChoice() = default;
    virtual bool CheckVolumeSelected() = 0;
    virtual bool IsLostPartitionScanChosen() const = 0;
    virtual bool IsRawScanChosen() const = 0;
};

// The forensic drive list: an evidence drive is chosen.
class EvidenceChoiceCheck
{
public:
    virtual ~EvidenceChoiceCheck() = default;
    virtual bool CheckEvidenceSelected() = 0;
};

// The forensic image options page.
class ImageOptionsCheck
{
public:
    virtual ~ImageOptionsCheck() = default;
    virtual bool ValidateOptions() = 0;
};

// The forensic case form.
class CaseFormCheck
{
public:
    virtual ~CaseFormCheck() = default;
    virtual bool ValidateForm() = 0;
};

// What the scan bar's round button reaches, each through its interface.
struct ScanBarTargets
{
    ScanBarMenuSteps *menu = nullptr;
    ScanBarRecoverPage *resultPage = nullptr; // the current scan result page
    ScanSelectionCheck *recoverFrom = nullptr;
    SourceChoiceCheck *createImage = nullptr;
    SourceChoiceCheck *lostSearch = nullptr;
    VolumeScanChecks *lostScan = nullptr; // the volume-scan page: its checks apply while it is visible
    ImageFileChecks *fromImage = nullptr;
    ResumeScanStep *resume = nullptr;
    EncryptedVolumeCheck *imageCreation = nullptr;
    VirtualMachineMount *virtualMachine = nullptr;
    PartitionChoiceCheck *virtualDrive = nullptr;
    ForensicImageChecks *forensicLoad = nullptr;
    HashFileChoice *hashCalc = nullptr;
    HashResultSteps *hashResult = nullptr;
    ForensicVolumeChoice *forensicDiskImage = nullptr;
    EvidenceChoiceCheck *forensicDriveList = nullptr;
    ImageOptionsCheck *forensicImageOptions = nullptr;
    CaseFormCheck *forensicForm = nullptr;
};

// Where the scan bar's actions and the pages' steps go now: the source a
// test set, else the main window's objects, else nowhere (all null).
ScanBarTargets CurrentScanBarTargets();
// A test's targets; null goes back to the main window's objects.
void SetScanBarTargetSource(std::function<ScanBarTargets()> source);
// The main window's objects; the main window sets it when it is built.
void SetMainWindowScanBarTargets(std::function<ScanBarTargets()> source);
