// What a page that runs a long job of its own (the lost-partition search,
// the hash run) needs of the main window beyond PageHost: the scan bar's
// ring, its Pause and Stop buttons and its round button, the bar's modes,
// the About entry and the lab-service button it locks and shows again, and
// the program's quit. The main window implements it with `override`; the
// page reaches it through MainWindowJobHost() and includes neither the main
// window's header nor the scan bar's.
#pragma once

#include "ui/kit/PageHost.h"

class CustomRoundButton;
class HashFileChoice;
class QAction;
class QPushButton;
class QRoundProgressBar;

// The scan bar's parts; all null before the bar is built.
struct ScanBarParts
{
    QWidget *bar = nullptr;
    QWidget *progressFrame = nullptr;
    QRoundProgressBar *ring = nullptr;
    QPushButton *pause = nullptr;
    QPushButton *stopOnResult = nullptr;
    QPushButton *stopOnOther = nullptr;
    CustomRoundButton *roundButton = nullptr;
};

class ScanBarJobHost
{
public:
    virtual ~ScanBarJobHost() = default;

    virtual ScanBarParts ScanBarJobParts() const = 0;
    // The bar's idle look of a ScanBarMode; nothing without a bar.
    virtual void SetScanBarMode(int mode) = 0;
    // The bar's running look of a ScanProgressMode for the flow of page
    // `pageId`; nothing without a bar.
    virtual void SetScanBarProgressMode(int progressMode, int pageId) = 0;
    // The menu's About entry and the title bar's lab-service button; null
    // before they are built.
    virtual QAction *AboutEntry() const = 0;
    virtual QWidget *LabServiceButton() const = 0;
    // After a job: the About entry enabled again, the lab-service button
    // as the product key says.
    virtual void RestoreChromeAfterJob() = 0;
    // The quit of the whole program was asked for: the close in hand ends it.
    virtual bool QuitUnderWay() const = 0;
    // Closes the window and every floating panel and ends the event loop.
    virtual void QuitApplication() = 0;
    // The hash calculation page; null before it is built.
    virtual HashFileChoice *HashFilePage() const = 0;
};

// The main window as a job page's host; null without a main window.
inline ScanBarJobHost *MainWindowJobHost()
{
    PageHost *host = MainWindowPageHost();
    return host ? host->JobHost() : nullptr;
}
