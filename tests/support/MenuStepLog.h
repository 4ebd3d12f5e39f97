// Stands in for the option menu where a test follows which page steps the
// scan bar or a page takes: each step appends its name to `steps`.
#pragma once

#include "ui/kit/ScanBarPages.h"

#include <QString>
#include <QStringList>

// Records navigation instead of performing it: each override passes its own name to Take, which
// appends it to one shared list. No page changes and no state besides that list is touched, so a
// test reads the list after driving the caller.
class MenuStepLog : public ScanBarMenuSteps
{
public:
    // Names stand in call order with repeats kept, so two GoScanResult calls leave two entries.
    // Nothing in the class empties the list; a test following a second action has to clear it or
    // allow for the earlier entries.
    QStringList steps;

    void OnRecoverFromClicked() override { Take("OnRecoverFromClicked"); }
    void OnResultPageShow() override { Take("OnResultPageShow"); }
    void GoImageCreationPage() override { Take("GoImageCreationPage"); }
    void GoLostVolumeScan() override { Take("GoLostVolumeScan"); }
    void GoScanResult() override { Take("GoScanResult"); }
    void GoImageFileVolumeScan() override { Take("GoImageFileVolumeScan"); }
    void GoCreatedImageVolumeScan() override { Take("GoCreatedImageVolumeScan"); }
    void GoVirtualMachineDrive() override { Take("GoVirtualMachineDrive"); }
    void GoVirtualDriveVolumeScan() override { Take("GoVirtualDriveVolumeScan"); }
    void GoRAIDVolumeScan() override { Take("GoRAIDVolumeScan"); }
    void GoForensicHashResult() override { Take("GoForensicHashResult"); }
    void GoForensicDiskImagePage() override { Take("GoForensicDiskImagePage"); }
    void GoForensicImageVolumeScan() override { Take("GoForensicImageVolumeScan"); }
    void GoScanResultForForensicImage() override { Take("GoScanResultForForensicImage"); }
    void GoForensicImageOptions() override { Take("GoForensicImageOptions"); }
    void GoForensicForm() override { Take("GoForensicForm"); }
    void GoForensicImaging() override { Take("GoForensicImaging"); }
    void BackToForensicLoadImage() override { Take("BackToForensicLoadImage"); }

protected:
    void Take(const char *step) { steps << QLatin1String(step); }
};
