// The notifier's controller: the tray icon with the boot disk's temperature
// and its menu of every disk, the three warnings (built once, hidden), and
// the two polls: the temperature every 30 seconds (which rebuilds icon and
// menu) and the health every 90 minutes (also once at start). Everything
// runs in the GUI thread; each smartctl run has a time limit and leaves a
// sleeping disk asleep (its last figures stay, marked, and warn of nothing
// new). Only "Exit" ends the notifier.
#pragma once

#include <QObject>
#include <QPixmap>
#include <QString>

#include <memory>

class HealthWarning;
class QAction;
class QMenu;
class QSystemTrayIcon;
class QTimer;
class ShutDownWarning;
class SmartWarning;

class QWaitClass : public QObject
{
    Q_OBJECT
public:
    explicit QWaitClass(QObject *parent = nullptr);
    ~QWaitClass() override;

    static constexpr int kTemperatureIntervalMs = 30000;
    static constexpr int kHealthIntervalMs = 5400000;

    SmartWarning *SmartWarningDialog() const { return m_smartWarning; }
    ShutDownWarning *ShutDownWarningDialog() const { return m_shutDownWarning; }
    HealthWarning *HealthWarningDialog() const { return m_healthWarning; }
    // Null on a platform without a display.
    QSystemTrayIcon *TrayIcon() const { return m_trayIcon; }
    // A later start's request: the icon's note that the notifier runs.
    void ShowRunningNote();
    // What the icon shows: its picture and its tooltip.
    const QPixmap &TrayPixmap() const { return m_trayPixmap; }
    const QString &TrayToolTip() const { return m_trayToolTip; }
    QMenu *TrayMenu() const { return m_trayMenu.get(); }
    QTimer *TemperatureTimer() const { return m_temperatureTimer; }
    QTimer *HealthTimer() const { return m_healthTimer; }

public slots:
    // The rebuild: the boot disk's temperature, the icon, a new menu, the
    // temperature warnings.
    void OnInitialize();
    // Adds one submenu per disk with SMART data to the new tray menu.
    void GetAllDiskTemperature();
    // "Exit": ShowTrayIcon false, FirstTimeLaunch true, the icon hidden, the
    // event loop ended.
    void OnQutiApplication();
    // "Go to Spindlewarde": the drive monitor without arguments, unless it
    // runs.
    void OnLaunchApplication();
    // The 30-second poll.
    void GetSmartTemprature();
    // The 90-minute check of the boot disk's health.
    void GetHealthAndPerformanceWarning();
    // Shut Down of either temperature warning: one power-off request per
    // press; the notifier goes on running. A refusal is shown in the
    // dialog that asked.
    void OnSystemShutDown();
    void GetInitialPerformanceandHealthWarning();
    // Draws the icon from the temperature text and sets the tooltip.
    void CreateTrayIcon();

private:
    void ShowTemperatureWarnings(int temperature);

    QSystemTrayIcon *m_trayIcon = nullptr;
    SmartWarning *m_smartWarning = nullptr;
    HealthWarning *m_healthWarning = nullptr;
    ShutDownWarning *m_shutDownWarning = nullptr;
    std::unique_ptr<QMenu> m_trayMenu;
    QAction *m_exitAction = nullptr;
    QAction *m_driveMonitorAction = nullptr;
    QTimer *m_temperatureTimer = nullptr;
    QTimer *m_healthTimer = nullptr;
    bool m_noTrayLogged = false;
    QPixmap m_trayPixmap;
    QString m_trayToolTip;
};
