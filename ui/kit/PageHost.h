// What the pages below the main window call on it: whether it is leaving a
// page, its scan bar's round button and mode, and the option menu's steps. The main window implements
// it with `override`; a page reaches it through MainWindowPageHost() and
// needs neither the main window's header nor the scan bar's, so the pages'
// headers stay below the window that holds them.
#pragma once

#include "core/window/MainWindowLink.h"

class QWidget;
class ScanBarJobHost;

// The option menu's steps that pages take: its entries locked and unlocked
// around a flow, and the Back buttons' way to an earlier page (the menu in
// step with it, then the main window's switch).
class PageMenuSteps
{
public:
    virtual ~PageMenuSteps() = default;

    virtual void DisableOptions() = 0;
    virtual void EnableOptions() = 0;
    virtual void BackToRecoverFrom() = 0;
    virtual void BackToForensicDriveList() = 0;
    virtual void BackToForensicImageOptions() = 0;
    // The case choice's two answers.
    virtual void OnCreateForensicImageClicked() = 0;
    virtual void OnForensicLoadImageClicked() = 0;
    // The lost-partition scan's and the hash result's Back: to the page
    // the flow came from.
    virtual void BackToLostVolumeSearch() = 0;
    virtual void BackToZozozudiFromImage() = 0;
    virtual void BackToImageCreation() = 0;
    virtual void BackToResumeZozozudi() = 0;
    virtual void BackToVirtualMachineDrive() = 0;
    virtual void BackToRAIDZozozudi() = 0;
    virtual void BackToForensicDiskImage() = 0;
    virtual void BackToForensicCalculateHash() = 0;
    // The virtual disk's volume page's Back.
    virtual void BackToVirtualMachine() = 0;
};

class PageHost
{
public:
    virtual ~PageHost() = default;

    // A switch to another page than `page` is under way.
    virtual bool SwitchingAwayFrom(const QWidget *page) const = 0;
    // The scan bar's round button; null before the bar is built.
    virtual QWidget *ScanBarButton() const = 0;
    // The scan bar's mode (what its round button does now); 0 without a bar.
    virtual int ScanBarMode() const = 0;
    // The option menu; null before it is built.
    virtual PageMenuSteps *OptionMenuSteps() const = 0;
    // The MainWindowPage being switched to, or shown when no switch runs.
    virtual int TargetPageId() const = 0;
    // The scan bar's step on from Recover From (the scan of the chosen
    // source); false when it refused or there is no bar.
    virtual bool ScanBarRecoverFromNext() = 0;
    // What a page running a long job of its own needs besides
    // (ui/kit/ScanBarJobHost.h).
    virtual ScanBarJobHost *JobHost() = 0;
};

// The main window's option menu; null without a main window or menu.
inline PageMenuSteps *MainWindowOptionMenu()
{
    const PageHost *host = MainWindowPageHost();
    return host ? host->OptionMenuSteps() : nullptr;
}
