// Where the scan bar's round-button actions go: the option menu's page
// steps and the pages' checks. They are reached by name (slots or invokable
// methods), so that a page whose check is not built yet answers "not
// available yet" and ends the action instead of letting it run on. By
// default the targets are the main window's option menu and pages; tests
// put recorders in their place.
#pragma once

#include <functional>

class QObject;
class QWidget;

struct ScanBarTargets
{
    QObject *menu = nullptr;      // page steps (OnRecoverFromClicked, OnResultPageShow, Go...)
    QWidget *resultPage = nullptr; // the current scan result page (OnRecover)
    QWidget *recoverFrom = nullptr;
    QWidget *createImage = nullptr;
    QWidget *lostSearch = nullptr;
    QWidget *lostScan = nullptr; // the volume-scan page: its checks apply while it is visible
    QWidget *fromImage = nullptr;
    QWidget *resume = nullptr;
    QWidget *imageCreation = nullptr;
    QWidget *virtualMachine = nullptr;
    QWidget *virtualDrive = nullptr;
    QWidget *forensicLoad = nullptr;
    QWidget *hashCalc = nullptr;
    QWidget *hashResult = nullptr;
    QWidget *forensicDiskImage = nullptr;
    QWidget *forensicDriveList = nullptr;
    QWidget *forensicImageOptions = nullptr;
    QWidget *forensicForm = nullptr;
};

// Null goes back to the main window's objects.
void SetScanBarTargetSource(std::function<ScanBarTargets()> source);
ScanBarTargets CurrentScanBarTargets();
