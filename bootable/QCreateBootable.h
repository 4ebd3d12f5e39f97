// Bootwright's window: the USB drive list, the confirmation, the internet
// check and the run's progress. Cancel and the close button go back to the
// main program.
#pragma once

#include "bootable/BootableForms.h"
#include "bootable/DialogDrag.h"
#include "bootable/UsbDriveList.h"

#include <QDialog>

#include <memory>
#include <vector>

class InfoDialogClass;
class QMovie;
class ThreadDriveClone;
class WarningClass;

namespace platform {
class DeviceWatcher;
}

class QCreateBootable : public QDialog, public Ui::Dialog
{
    Q_OBJECT
public:
    // `drives` names where the drive list looks; the program passes this
    // system's.
    explicit QCreateBootable(QWidget *parent = nullptr, UsbDriveSource drives = RunningSystemDriveSource());
    ~QCreateBootable() override;

    // Fills the drive list: the USB drives, or "No USB drive found" with
    // Create and the list disabled, the reason shown.
    void ListUSBDrives();
    // The rectangles of gBootable.Language at the scale.
    void SetLanguageGeometry();

    // The drive of the list's current item, with the identity it was listed
    // with; disk -1 when there is none.
    UsbDrive SelectedDrive() const;

    WarningClass *ConfirmationDialog() const { return m_warning.get(); }
    InfoDialogClass *InformationDialog() const { return m_info.get(); }
    QPushButton *TitleCloseButton() const { return m_closeButton; }
    QLabel *TitleLabel() const { return m_titleLabel; }
    platform::DeviceWatcher *DriveWatcher() const { return m_watcher.get(); }
    ThreadDriveClone *PreparationThread() const { return m_thread.get(); }
    // The internet check's limit (tests shorten it).
    void SetInternetCheckLimit(int milliseconds) { m_internetLimitMs = milliseconds; }

signals:
    void DriveArrived();
    void DriveRemoved();

public slots:
    void CreateBootableStart();
    void OnPrintRunningProcess(const QString &text);
    void OnProcessComplete();
    void IncompleteFileDownload();
    void OnStopgGifFile();
    void OnSetProgressValue(int value);
    void OnProcessStart();
    void OnProcessCancel();
    void OnCancel();
    void USBConnected();
    void USBRemove();
    void OnStopProcess();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // With no drive to write, the reason on Create and under the list.
    void ShowWhyCreateIsOff();
    void BuildTitleBar();
    void ApplyStyles();
    void OnStorageChanged(const QString &deviceName);
    // Close, Cancel, the list and Create (shown) usable again; Create only
    // when a drive is listed. A re-list held back while busy runs now.
    void ReturnToReady();
    void ShowNoConnectionNotice();
    // The run ended without completion or a failed self-test: its sentence
    // stays in the status text.
    void OnRunFinished();
    // Starts the preparation of the chosen drive.
    void StartPreparationRun();

    UsbDriveSource m_source;
    std::vector<UsbDrive> m_drives;
    std::unique_ptr<WarningClass> m_warning;
    std::unique_ptr<InfoDialogClass> m_info;
    std::unique_ptr<ThreadDriveClone> m_thread;
    std::unique_ptr<platform::DeviceWatcher> m_watcher;
    std::unique_ptr<QMovie> m_movie;
    QPushButton *m_closeButton = nullptr;
    QLabel *m_titleLabel = nullptr;
    DialogDrag m_drag{false};
    bool m_busy = false;          // checking or running: the list stays as it is
    bool m_relistPending = false; // a drive came or went while busy
    bool m_closePending = false;  // closed during the downloads: close once the run stopped
    int m_internetLimitMs;
};
