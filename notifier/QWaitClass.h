// The notifier's controller: it owns the three warnings (built once,
// hidden), switches the computer off from their Shut Down buttons and
// starts the drive monitor from the tray's "Go to Spindlewarde". For now it
// has no tray icon and no polls: it keeps the event loop running until
// Stop.
#pragma once

#include <QObject>

class HealthWarning;
class ShutDownWarning;
class SmartWarning;

class QWaitClass : public QObject
{
    Q_OBJECT
public:
    explicit QWaitClass(QObject *parent = nullptr);
    ~QWaitClass() override;

    SmartWarning *SmartWarningDialog() const { return m_smartWarning; }
    ShutDownWarning *ShutDownWarningDialog() const { return m_shutDownWarning; }
    HealthWarning *HealthWarningDialog() const { return m_healthWarning; }

public slots:
    // "Go to Spindlewarde": the drive monitor without arguments, unless it
    // runs.
    void OnLaunchApplication();
    // Shut Down of either temperature warning: one power-off request per
    // press; the notifier goes on running. A refusal is shown in the
    // dialog that asked.
    void OnSystemShutDown();
    // Ends the event loop.
    void Stop();

private:
    SmartWarning *m_smartWarning = nullptr;
    ShutDownWarning *m_shutDownWarning = nullptr;
    HealthWarning *m_healthWarning = nullptr;
};
