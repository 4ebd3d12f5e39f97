// The main window of the main program. This form carries what start-up
// needs of it: the frameless window at its minimum size with the product's
// title, the engines it creates, the page pointers (null until the pages
// exist) with their page ids, and the start-up and display-change hooks.
#pragma once

#include <QMainWindow>

class WhatToRecoverWdgt;
class RecoverFromWdgt;
class CreateZozozudiDriveWdgt;
class ResumeZozozudiWdgt;
class CreateImageWdgt;
class ZozozudiFromImage;
class GeneralWdgt;
class RawFileFormatsWdgt;
class LostVolumeSearchWdgt;
class LostVolumeScanWdgt;
class ImageCreationWdgt;
class VirtualMachineWindow;
class VirtualMachineDriveWindow;
class RAIDMainPageWdgt;
class RAIDZozozudi;
class OnlineNASZozozudiWdgt;
class ForensicHashSettingsWdgt;
class ForensicCalculateHashWdgt;
class ForensicLoadImageWdgt;
class ForensicHashResultWdgt;
class ForensicDiskImageWdgt;
class ForensicDriveListWdgt;
class ForensicFormWdgt;
class ForensicImageOptionsWdgt;
class ForensicImagingWdgt;
class FindFileByHashWdgt;
class VerifyImageByHashWdgt;

// MainWindowPage: the ids of the main window's pages.
enum MainWindowPage : int {
    PageWhatToRecover = 1,
    PageRecoverFrom = 2,
    PageCreateZozozudiDrive = 3,
    PageResumeZozozudi = 4,
    PageCreateImage = 5,
    PageZozozudiFromImage = 6,
    PageGeneral = 7,
    PageRawFileFormats = 8,
    PageScanResult = 9,
    PageLostVolumeSearch = 10,
    PageLostVolumeScan = 11,
    PageImageCreation = 12,
    PageVirtualMachine = 13,
    PageVirtualMachineDrive = 14,
    PageRAIDMain = 15,
    PageRAIDZozozudi = 16,
    PageForensicHashSettings = 17,
    PageForensicCalculateHash = 18,
    PageForensicLoadImage = 19,
    PageOnlineNASZozozudi = 20,
    PageForensicHashResult = 21,
    PageForensicDiskImage = 22,
    PageForensicDriveList = 23,
    PageForensicForm = 24,
    PageForensicImageOptions = 25,
    PageForensicImaging = 26,
    PageFindFileByHash = 27,
    PageVerifyImageByHash = 28,
};

class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    // Frameless, at 1050 x 690 times the scale as its minimum and first
    // size; creates the engines and stores itself in GlobalApp::MainWnd.
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // The engine singletons in the order NTFS, FAT, exFAT (the readers
    // that exist), the file-signature list and the zeroed scan work block.
    void CreateEngines();

    // First show after start-up: activates the window.
    void ShowHomeAtStart();
    // Asks the general settings page to start the automatic update check.
    void RunStartupUpdateCheck();
    // After a power, session or display change: places the window's parts
    // again on the primary screen's available geometry.
    virtual void RelayoutForDisplayChange();

    // The pages (the scan result page is GlobalApp::ScanResultPage).
    WhatToRecoverWdgt *WhatToRecoverPage = nullptr;
    RecoverFromWdgt *RecoverFromPage = nullptr;
    CreateZozozudiDriveWdgt *CreateZozozudiDrivePage = nullptr;
    ResumeZozozudiWdgt *ResumeZozozudiPage = nullptr;
    CreateImageWdgt *CreateImagePage = nullptr;
    ZozozudiFromImage *ZozozudiFromImagePage = nullptr;
    GeneralWdgt *GeneralPage = nullptr;
    RawFileFormatsWdgt *RawFileFormatsPage = nullptr;
    LostVolumeSearchWdgt *LostVolumeSearchPage = nullptr;
    LostVolumeScanWdgt *LostVolumeScanPage = nullptr;
    ImageCreationWdgt *ImageCreationPage = nullptr;
    VirtualMachineWindow *VirtualMachinePage = nullptr;
    VirtualMachineDriveWindow *VirtualMachineDrivePage = nullptr;
    RAIDMainPageWdgt *RAIDMainPage = nullptr;
    RAIDZozozudi *RAIDZozozudiPage = nullptr;
    OnlineNASZozozudiWdgt *OnlineNASZozozudiPage = nullptr;
    ForensicHashSettingsWdgt *ForensicHashSettingsPage = nullptr;
    ForensicCalculateHashWdgt *ForensicCalculateHashPage = nullptr;
    ForensicLoadImageWdgt *ForensicLoadImagePage = nullptr;
    ForensicHashResultWdgt *ForensicHashResultPage = nullptr;
    ForensicDiskImageWdgt *ForensicDiskImagePage = nullptr;
    ForensicDriveListWdgt *ForensicDriveListPage = nullptr;
    ForensicFormWdgt *ForensicFormPage = nullptr;
    ForensicImageOptionsWdgt *ForensicImageOptionsPage = nullptr;
    ForensicImagingWdgt *ForensicImagingPage = nullptr;
    FindFileByHashWdgt *FindFileByHashPage = nullptr;
    VerifyImageByHashWdgt *VerifyImageByHashPage = nullptr;

    // Their ids, set once by the constructor.
    int WhatToRecoverPageId = 0;
    int RecoverFromPageId = 0;
    int CreateZozozudiDrivePageId = 0;
    int ResumeZozozudiPageId = 0;
    int CreateImagePageId = 0;
    int ZozozudiFromImagePageId = 0;
    int GeneralPageId = 0;
    int RawFileFormatsPageId = 0;
    int ScanResultPageId = 0;
    int LostVolumeSearchPageId = 0;
    int LostVolumeScanPageId = 0;
    int ImageCreationPageId = 0;
    int VirtualMachinePageId = 0;
    int VirtualMachineDrivePageId = 0;
    int RAIDMainPageId = 0;
    int RAIDZozozudiPageId = 0;
    int ForensicHashSettingsPageId = 0;
    int ForensicCalculateHashPageId = 0;
    int ForensicLoadImagePageId = 0;
    int OnlineNASZozozudiPageId = 0;
    int ForensicHashResultPageId = 0;
    int ForensicDiskImagePageId = 0;
    int ForensicDriveListPageId = 0;
    int ForensicFormPageId = 0;
    int ForensicImageOptionsPageId = 0;
    int ForensicImagingPageId = 0;
    int FindFileByHashPageId = 0;
    int VerifyImageByHashPageId = 0;
};

// Centres the widget horizontally on screen `screenNumber` with its top 25
// pixels above the vertically centred place; nothing when no such screen.
void MoveToScreenCentre(QWidget *widget, int screenNumber);
