// The splash window of the main program. It fades in, reads the settings
// the engines need, runs the device pre-load, fades out when the drive list
// is built and hands over to the main window, which it creates once. It
// then stays alive, hidden, for the whole run, as the listener of storage
// arrivals and removals, resume from sleep, session and display changes.
#pragma once

#include "app/QThreadDevicesLoad.h"
#include "ui/kit/FadingSplash.h"

#include <QPoint>
#include <QPointer>
#include <QRect>

class MainWindow;
class QMovie;
class QScreen;
class QTimer;

class DriveRefreshGate;
class QThread;

namespace platform {
class DeviceWatcher;
class PowerSessionWatcher;
} // namespace platform

namespace Ui {
class WaitDlg;
}

class QWaitClass : public FadingSplash
{
    Q_OBJECT
public:
    explicit QWaitClass(QWidget *parent = nullptr);
    // Waits for a loader run to end before the window goes.
    ~QWaitClass() override;

    // GlobalApp::UiScale from DpiScale and "ResizeAppforDPI".
    void UpdateUiScale();

    // A loader run has started and its end has not been handled yet.
    bool LoaderRunActive() const { return m_runActive; }

signals:
    // Emitted right before a loader run starts: pages that show drives
    // disable themselves until the run has ended.
    void WidgetDisable();
    // Emitted when a loader run has ended and the drive list is rebuilt.
    void DriveListRebuilt();

public slots:
    // End of a loader run (queued from the loader's thread).
    void OnInitialize();
    // One step of the fade-out; the last one hands over to the main window.
    void OnTimerSlot();
    // One step of the fade-in; the last one starts the loader.
    void OnTimerLoadSlot();
    // A storage device came or went while the splash shows: load again.
    void GetDriveRefresh();
    // Storage the program lists came, went or changed, and the events have
    // settled (DriveRefreshGate): while the splash shows, the device list
    // loads again; once the main window exists, the drive pages visible at
    // that moment refresh their lists. The gate hears when they are done.
    void OnStorageChange();
    // The screens or their DPI changed: the layout scale again, and the
    // main window's layout.
    void OnDisplayChange();
    // Resume from sleep or a session change: the main window's layout,
    // when it is shown and not minimised.
    void OnPowerOrSessionChange();
    // Forensic editions: the case choice once the option menu or the scan
    // bar shows.
    void OnCasePopUpTimer();

private:
    void StartLoader();
    void HandOver();
    void RelayoutMainWindow(MainWindow *window);
    void WatchPrimaryScreen();
    // Counts `thread` among the refreshes OnStorageChange started when it
    // runs; the gate hears the end of the last one. A thread that was
    // running before (`runningBefore`) is followed by one more refresh.
    void WatchRefresh(QThread *thread, bool runningBefore);
    void RefreshWatched();

    Ui::WaitDlg *m_ui;
    QThreadDevicesLoad m_loader;
    QMovie *m_busyMovie = nullptr;
    QTimer *m_fadeTimer = nullptr;
    QTimer *m_loadTimer = nullptr;
    QTimer *m_casePopUpTimer = nullptr;
    QRect m_savedGeometry;
    bool m_runActive = false;
    platform::DeviceWatcher *m_deviceWatcher = nullptr;
    DriveRefreshGate *m_refreshGate = nullptr;
    int m_refreshesRunning = 0;
    platform::PowerSessionWatcher *m_powerWatcher = nullptr;
    QPointer<QScreen> m_primaryScreen;
};
