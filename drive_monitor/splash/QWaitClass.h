// The drive monitor's splash window. It fades in, starts the start-up load
// (QThreadDevicesLoad), fades out when the load has ended and creates the
// main window, once, centred where the splash stood. It then stays alive,
// hidden, for the whole run: it keeps the computer awake and tells of
// partitions that arrive or go.
#pragma once

#include "drive_monitor/splash/QThreadDevicesLoad.h"
#include "ui/kit/FadingSplash.h"

#include <QPoint>

#include <functional>
#include <memory>

class InfoDialogClass;
class QLabel;
class QMovie;
class QTimer;

namespace platform {
class DeviceWatcher;
class SleepInhibitor;
} // namespace platform

namespace Ui {

struct WaitDlg
{
    QLabel *label_3 = nullptr;       // the side picture
    QLabel *ProgressLabel = nullptr; // the busy animation
    QLabel *InitTextLabel = nullptr; // the start-up text

    void setupUi(QDialog *window);
    void retranslateUi(QDialog *window);
};

} // namespace Ui

class QWaitClass : public FadingSplash
{
    Q_OBJECT
public:
    explicit QWaitClass(QWidget *parent = nullptr);
    // Waits for the load to end.
    ~QWaitClass() override;

    // The layout scale of a screen scale: values strictly between 1 and
    // 1.25 become 1.25, strictly between 1.25 and 1.5 become 1.5, others stay.
    static float UiScaleOf(float dpiScale);
    // The side picture and the busy animation of a scale (empty below 1 and
    // between the steps).
    static QString SidePictureOf(float scale);
    static QString BusyAnimationOf(float scale);

    // Makes the main window (no parent); the program sets it before the
    // splash is shown. Unset: a plain stand-in window.
    static std::function<QWidget *()> MainWindowFactory;

    enum class State { FadingIn, Loading, FadingOut, Hidden };
    State CurrentState() const { return m_state; }
    // Ticks of the fade-in and fade-out so far.
    int FadeInTicks() const { return m_fadeInTicks; }
    int FadeOutTicks() const { return m_fadeOutTicks; }

    QThreadDevicesLoad &Loader() { return m_loader; }
    platform::DeviceWatcher &Watcher() { return *m_watcher; }
    platform::SleepInhibitor &Inhibitor() { return *m_inhibitor; }
    // The message of disks left out for want of rights (or of no disk at
    // all); null until the main window has been created.
    InfoDialogClass *RightsMessage() const { return m_rightsMessage.get(); }

signals:
    // A partition arrived or went, while no surface scan or clone runs.
    void DriveArrived();
    void DriveRemoved();

public slots:
    // The load has ended (queued from its thread).
    void OnInitialize();
    // One step of the fade-out; the last one hands over to the main window.
    void OnTimerSlot();
    // One step of the fade-in; the 41st starts the load.
    void OnTimerLoadSlot();

private:
    void OnPartitionChanged(const QString &name, bool added);
    void ShowMainWindow();
    void TellOfMissingDisks();

    Ui::WaitDlg m_form;
    QThreadDevicesLoad m_loader;
    QWidget *m_mainWindow = nullptr;
    QMovie *m_movie = nullptr;
    QTimer *m_fadeOutTimer = nullptr;
    QTimer *m_fadeInTimer = nullptr;
    State m_state = State::FadingIn;
    int m_fadeInTicks = 0;
    int m_fadeOutTicks = 0;
    std::unique_ptr<platform::SleepInhibitor> m_inhibitor;
    platform::DeviceWatcher *m_watcher = nullptr;
    std::unique_ptr<InfoDialogClass> m_rightsMessage;
};
