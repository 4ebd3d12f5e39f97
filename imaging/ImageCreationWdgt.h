// The imaging page (main-window page 12): runs the imaging thread over the
// selected source and range, shows its progress and lets the user stop it;
// after the job it checks the image written, lists it and its volumes and
// makes the first one the scan source, which the scan bar then searches
// for partitions (a whole disk image) or scans (a volume, unlocked first
// when it is a BitLocker volume).
//
// A job runs exactly while GlobalApp::ScanRunning is set: meanwhile Back,
// tree clicks and closing the main window do nothing. A job that could not
// create its file or write all of it ends as "Imaging Failed" with the
// reason, never as a success.
#pragma once

#include "ui/kit/ScanBarPages.h"
#include "ui/results/ResultPageThreads.h"

#include "imaging/engine/QCreateImageThread.h"
#include "ui/results/ResultPageThreads.h"

#include <QList>
#include <QMainWindow>
#include <QPixmap>

class CustomHeader;
class DeepScanSwitch;
class MyButton;
class MyTreeWidget;
class QFrame;
class QGridLayout;
class QLabel;
class QTreeWidgetItem;
struct Drive;

namespace platform {
class SettingsStore;
}

// The volume tree's columns.
enum ImageTreeColumn {
    ImageColumnName = 0,
    ImageColumnId = 1,
    ImageColumnSize = 2,
    ImageColumnFileSystem = 3,
    ImageColumnPath = 4,
};

class ImageCreationWdgt : public QMainWindow, public EncryptedVolumeCheck
{
    Q_OBJECT
public:
    explicit ImageCreationWdgt(QWidget *parent = nullptr);
    // Stops a running job and waits for it.
    ~ImageCreationWdgt() override;

    void ApplyScrollBarStyle();
    void ApplyBackButtonStyle();
    void ApplyThemePalette();
    void ApplyDeepScanLabelPalette();
    // The tree cleared and hidden, the hint and the Deep Scan row hidden,
    // the switch at the edition's default.
    void ResetPage();
    // Starts a job writing the sectors from `rangeStart` to `rangeEnd`
    // (decimal texts, end excluded) of GlobalApp::SelectedDrive into
    // `imagePath`; an empty path starts nothing.
    void StartImaging(const QString &imagePath, const QString &rangeStart, const QString &rangeEnd);
    // The main window is being closed: nothing while a job runs, else the
    // "Exit" question and, on Yes, the end of the program.
    void ConfirmClose();
    // Unlocks the selected BitLocker volume of the image (the scan bar asks
    // before a scan); false after a message, or silently when the user gave up.
    bool CheckEncryptedVolume() override;

    // The image of `imagePath` checked, added and listed.
    void ShowCreatedImage(const QString &imagePath);
    // Checks the image and appends its drive (and for a disk image the
    // drives of its volumes); an image that fails the check is named in a
    // message and nothing is added. Always true.
    bool AddCreatedImage(const QString &imagePath);
    // The tree from the drive list: the first image drive and its volumes;
    // the first entry becomes the selection.
    void ListCreatedImage();
    // The segment bounds 0 to the image's sector count, from the trailer of
    // the file the selected row names (image rows only).
    void ReadImageRange();

    // Records `imagePath` in the user store's ring of the ten newest image
    // paths ("Imaging", counted by "ImagingCount").
    static void AddToImagingHistory(platform::SettingsStore &store, const QString &imagePath);

    QCreateImageThread &ImageThread() { return m_imageThread; }
    bool JobRunning() const;

    QString CreatedImagePath;
    QString SelectedPathText;

    // Shown by the main window only while it is maximised.
    QLabel *m_pMaximizedSpacer = nullptr;
    QLabel *m_pBackgroundLabel = nullptr;
    MyButton *m_pBackButton = nullptr;
    QLabel *m_pTitleLabel = nullptr;
    QLabel *m_pBusyLabel = nullptr;
    QLabel *m_pDiskCaption = nullptr;
    QLabel *m_pDiskValue = nullptr;
    QLabel *m_pStartCaption = nullptr;
    QLabel *m_pStartValue = nullptr;
    QLabel *m_pEndCaption = nullptr;
    QLabel *m_pEndValue = nullptr;
    QLabel *m_pSectorLine = nullptr;
    QLabel *m_pPathLine = nullptr;
    QLabel *m_pHintLabel = nullptr;
    MyTreeWidget *m_pTree = nullptr;
    CustomHeader *m_pHeader = nullptr;
    QFrame *m_pDeepScanRow = nullptr;
    QLabel *m_pDeepScanGroove = nullptr;
    DeepScanSwitch *m_pDeepScanSwitch = nullptr;
    QLabel *m_pDeepScanLabel = nullptr;

public slots:
    void CreateImageDisplayLableForDisk(const QString &sourceName, quint32 firstSector, quint32 endSector,
                                        quint32 step);
    void CreateImageMaxProgressForDisk(quint32 maximum);
    void CreateImageProgValForDisk(quint32 value);
    void CreateImageSectorReadForDisk(const QString &position, const QString &amount);
    void OnCreateImageSuccessResult();
    void OnCreateImageAbortResult();
    void OnCreateImageFailedResult(const QString &reason);
    void OnStop();
    void OnBackPage();
    void OnDriveSelection(QTreeWidgetItem *row, int column);
    void OnSetSliderImage();
    void OnImageRotateStart();
    void OnSetImageAtIndex();
    void OnImageRotateFinish();
    void OnMousePressed();

protected:
    void changeEvent(QEvent *event) override;

private:
    enum class JobEnd { Success, Aborted, Failed };

    void BuildPage();
    QFrame *BuildDeepScanRow();
    void ConnectSignals();
    void RetranslatePage();
    void ApplyLanguageGeometry();
    void SetTitle(const QString &text);
    void ApplyDeepScanDefault();
    void ShowProgressLines(bool shown);
    void EndJob(JobEnd end, const QString &reason);
    void ShowJobResult(JobEnd end, const QString &reason);
    QTreeWidgetItem *AddRow(const Drive &drive, QTreeWidgetItem *parent);
    QRect MainWindowArea() const;

    QCreateImageThread m_imageThread;
    ThreadScanAnimation m_animation;
    BusyPictures m_busyPictures;
    qint64 m_rangeStart = 0;
    qint64 m_rangeEnd = 0;
    bool m_jobEnded = true;
};
