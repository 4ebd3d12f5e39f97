// The ids of the main program's pages. The Vibrant theme colours dialogs
// and menus by the page they belong to, so the theme getters and the widget
// kit name pages by these ids without linking the main window.
#pragma once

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
