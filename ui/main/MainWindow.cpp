#include "ui/main/MainWindow.h"

#include "core/GlobalApp.h"
#include "fs/fat/CexFAT.h"
#include "fs/fat/DosPartition.h"
#include "fs/ntfs/NTFileSys.h"
#include "ui/main/GeneralWdgt.h"

#include <QGuiApplication>
#include <QScreen>

#include <cstdlib>

namespace {

constexpr size_t kScanWorkBlockBytes = 1824;

} // namespace

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent)
{
    setCentralWidget(new QWidget(this));
    setWindowFlags(Qt::FramelessWindowHint);
    const float s = gApp.UiScale;
    const QSize size(int(1050.0f * s), int(690.0f * s));
    setMinimumSize(size);
    resize(size);
    if (gApp.Product == ProductDataRecovery)
        setWindowTitle(tr("Salvorix"));
    else if (gApp.Product == ProductPhotoRecovery)
        setWindowTitle(tr("Lumarine"));

    WhatToRecoverPageId = PageWhatToRecover;
    RecoverFromPageId = PageRecoverFrom;
    CreateZozozudiDrivePageId = PageCreateZozozudiDrive;
    ResumeZozozudiPageId = PageResumeZozozudi;
    CreateImagePageId = PageCreateImage;
    ZozozudiFromImagePageId = PageZozozudiFromImage;
    GeneralPageId = PageGeneral;
    RawFileFormatsPageId = PageRawFileFormats;
    ScanResultPageId = PageScanResult;
    LostVolumeSearchPageId = PageLostVolumeSearch;
    LostVolumeScanPageId = PageLostVolumeScan;
    ImageCreationPageId = PageImageCreation;
    VirtualMachinePageId = PageVirtualMachine;
    VirtualMachineDrivePageId = PageVirtualMachineDrive;
    RAIDMainPageId = PageRAIDMain;
    RAIDZozozudiPageId = PageRAIDZozozudi;
    ForensicHashSettingsPageId = PageForensicHashSettings;
    ForensicCalculateHashPageId = PageForensicCalculateHash;
    ForensicLoadImagePageId = PageForensicLoadImage;
    OnlineNASZozozudiPageId = PageOnlineNASZozozudi;
    ForensicHashResultPageId = PageForensicHashResult;
    ForensicDiskImagePageId = PageForensicDiskImage;
    ForensicDriveListPageId = PageForensicDriveList;
    ForensicFormPageId = PageForensicForm;
    ForensicImageOptionsPageId = PageForensicImageOptions;
    ForensicImagingPageId = PageForensicImaging;
    FindFileByHashPageId = PageFindFileByHash;
    VerifyImageByHashPageId = PageVerifyImageByHash;

    CreateEngines();
    gApp.MainWnd = this;
}

MainWindow::~MainWindow()
{
    if (gApp.MainWnd == this)
        gApp.MainWnd = nullptr;
}

void MainWindow::CreateEngines()
{
    EnsureNtfsReader();
    EnsureFatReader();
    EnsureExFatReader();
    // The APFS, BTRFS, ext, HFS+ and cloud engines join here, in this order.
    gApp.LoadFileHeaderRecords();
    if (!gApp.ScanWorkBlock)
        gApp.ScanWorkBlock = static_cast<quint8 *>(std::calloc(1, kScanWorkBlockBytes));
}

void MainWindow::ShowHomeAtStart()
{
    activateWindow();
}

void MainWindow::RunStartupUpdateCheck()
{
    if (GeneralPage)
        GeneralPage->StartAutoUpdateCheck();
}

void MainWindow::RelayoutForDisplayChange() {}

void MoveToScreenCentre(QWidget *widget, int screenNumber)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (!widget || screenNumber < 0 || screenNumber >= screens.size())
        return;
    const QRect area = screens.at(screenNumber)->geometry();
    widget->move(area.x() + (area.width() - widget->width()) / 2,
                 area.y() + (area.height() - widget->height()) / 2 - 25);
}
