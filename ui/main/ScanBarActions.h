// Where the scan bar's round-button actions go: the option menu's page
// steps and the pages' checks, each through the interface it implements
// (ui/kit/ScanBarPages.h). A target that is not there answers "not
// available yet" and ends the action instead of letting it run on. By
// default the targets are the main window's option menu and pages; tests
// put recorders in their place.
#pragma once

#include "ui/kit/ScanBarPages.h"

#include <functional>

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

// Null goes back to the main window's objects.
void SetScanBarTargetSource(std::function<ScanBarTargets()> source);
ScanBarTargets CurrentScanBarTargets();
