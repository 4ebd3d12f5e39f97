// The recover-from page: the sources of a scan as tiles in up to three
// lists (Connected Drives, Physical Disks and, in the data product, Common
// Locations), the Deep Scan switch below them, the drive-list refresh
// after a device change and the drive-information popup of the disk tiles.
// A click on a tile writes the program-wide selection (one source at most);
// the tiles keep only id texts, never pointers into the drive list.
#pragma once

#include "disk/DriveListThread.h"
#include "fs/hfs_apfs/QAPFS.h"
#include "ui/setup/DriveTileBuilder.h"

#include <QList>
#include <QMainWindow>

#include <functional>

class CustomListWidget;
class DeepScanSwitch;
class DriveInfoWidgetAction;
class KitTileButton;
class RefusedDisksNotice;
class ProgressDlg;
class QFrame;
class QGridLayout;
class QLabel;
struct Drive;

// Ids of the fixed tiles.
enum RecoverFromTileId : unsigned {
    LostPartitionTileId = 10000,
    DesktopTileId = 20001,
    DocumentsTileId = 20002,
    ChooseLocationTileId = 20003,
};

// The Deep Scan switch drawn at one end: the theme's pictures on `groove`
// and the knob, the value 100 (on) or 0, and GlobalApp::DeepScanSelected.
void ApplyDeepScanSwitchState(DeepScanSwitch *knob, QLabel *groove, bool on);
// The same inside a frame named "DeepScanFrame" (the forensic pages): the
// frame drawn transparent with the white tool tip; without a theme the
// sheets cleared, the value and GlobalApp::DeepScanSelected still set.
void ApplyFramedDeepScanSwitchState(DeepScanSwitch *knob, QLabel *groove, QFrame *frame, bool on);
// The switch over its groove picture, both 33 by 19 px; the groove is made
// in `parent`.
DeepScanSwitch *CreateDeepScanSwitch(QWidget *parent, QLabel *&groove);
// The row's grid: 7 px, the groove, 12 px, the label, the rest stretching;
// no margins, no spacing.
QGridLayout *LayOutDeepScanRow(QWidget *row, QLabel *groove, QLabel *label);

class RecoverFromWdgt : public QMainWindow
{
    Q_OBJECT
public:
    explicit RecoverFromWdgt(QWidget *parent = nullptr);
    ~RecoverFromWdgt() override;

public slots:
    // A storage device came or went: while the page is visible its drive
    // list is rebuilt (one run at a time); while it slides out after a
    // passed scan check, once it is shown again.
    virtual void OnDriveRefresh();

public:
    QThreadLoad m_DriveLoader;

public:
    void ApplyThemePalette();
    void ApplyScrollBarStyle();
    // The "Deep Scan" caption's colour.
    void ApplyLabelPalette();
    // Every tile again from the drive list; nothing is chosen afterwards.
    void RefreshDriveTiles();
    // The list was rebuilt (by any page): while the page is shown, tiles
    // made from an earlier build are made again. A drive chosen on them is
    // dropped and the user told, never carried over to the drive that now
    // has its id.
    void OnDriveListRebuilt();
    void ResetDeepScanSlider();
    void LoadDeepScanSetting();
    void HideDeepScanSwitch();
    void ShowDeepScanSwitch();
    void OnPageSlideFinished();
    // Photo product: with exactly one removable volume among the tiles, the
    // volume becomes the source and a prompt offers to scan it at once.
    void ShowRemovableMediaPrompt();
    // Turns the selection into the scan's source: location kind, the volume
    // that holds a folder, the physical-disk confirmation, the unlocking of
    // an encrypted volume. True when the scan may start; every refusal has
    // told the user why, unless the user gave up. While it runs (its
    // questions are open) no refresh of this page starts and no rebuild
    // makes the tiles again: both wait for its end. During a refresh of
    // the page it refuses with a sentence.
    Q_INVOKABLE bool ValidateSelectionForScan();
    // Unlocks the selected BitLocker volume and finds its inner file
    // system; false (BitLocker mode off, context zeroed) when it cannot.
    Q_INVOKABLE bool CheckEncryptedVolume();
    // Asks for the password of the selected encrypted APFS volume, its
    // keybag's hint shown, until it unlocks the volume; true then. The text
    // waits for the scan start (TakeApfsPassword) and is wiped by the next
    // validation.
    bool CheckEncryptedApfsVolume();
    // The password of the last validation, handed over once: the page's
    // copy is wiped.
    QString TakeApfsPassword();
    // The lost-partition tile is the checked source (data product); clears
    // the optical choice then.
    bool IsLostPartitionSearchChosen();
    bool IsAnyLocationChecked() { return IsLostPartitionSearchChosen(); }

    // Asks for the folder of the Choose Location tile; empty when cancelled.
    // Tests replace it.
    std::function<QString(QWidget *)> m_askFolder;
    // Looks up the password hint of an encrypted APFS volume; empty when it
    // has none. Tests replace it.
    std::function<QString(const Drive &)> m_lookUpPasswordHint;
    // Tries a password on an encrypted APFS volume. Tests replace it.
    std::function<QAPFS::PasswordCheck(const Drive &, const QString &)> m_checkApfsPassword;

    QLabel *m_pBackgroundLabel = nullptr;
    // Shown by the main window only while it is maximised.
    QLabel *m_pMaximizedSpacer = nullptr;
    QList<DriveInfoWidgetAction *> m_DriveInfoActions;
    QString m_ChosenLocationPath;
    QLabel *m_pRecoverFromLabel = nullptr;
    QLabel *m_pCommonLocationsLabel = nullptr;
    QLabel *m_pPhysicalDisksLabel = nullptr;
    QLabel *m_pConnectedDrivesLabel = nullptr;
    CustomListWidget *m_pPhysicalDisksList = nullptr;
    CustomListWidget *m_pConnectedDrivesList = nullptr;
    CustomListWidget *m_pCommonLocationsList = nullptr;
    DeepScanSwitch *m_pDeepScanSwitch = nullptr;
    QLabel *m_pDeepScanGroove = nullptr;
    QLabel *m_pDeepScanLabel = nullptr;
    QFrame *m_pDeepScanFrame = nullptr;
    QGridLayout *m_pDeepScanLayout = nullptr;
    ProgressDlg *m_pRefreshDlg = nullptr;
    quint32 m_RemovableVolumeCount = 0;

    // The answer of the scan-start validation that ran last.
    bool m_lastValidationPassed = false;

    // The tiles of a list in list order.
    static QList<KitTileButton *> Tiles(CustomListWidget *list);
    // The tile with the id in a list; null when none.
    static KitTileButton *TileWithId(CustomListWidget *list, unsigned id);

public slots:
    void OnStartScanClicked();
    void OnDrivesFocous();
    void OnSliderMoved(int value);
    void OnDriveRefreshingStart();
    void OnDriveRefreshingEnd();
    void DriveInfoMenu(unsigned int diskId);
    void OnMousePressed();
    void OnButtonItemClicked(const QString &strID);
    void OnMouseEntered(const QString &strSelectedDriveID);
    void OnMouseLeaved(const QString &strSelectedDriveID);
    void OnMousePressed(const QString &strSelectedDriveID);
    void OnSetSliderImage();

protected:
    void changeEvent(QEvent *event) override;
    // Runs a refresh that a device change wanted while the page was left,
    // or makes tiles of an earlier build again.
    void showEvent(QShowEvent *event) override;

private:
    void SetupPage();
    CustomListWidget *CreateSection(QLabel **caption, int rowStretch, QGridLayout **sectionGrid);
    void SetupDeepScanSwitch();
    void LayoutPage();
    void ConnectPageSignals();
    void ApplyDeepScanState(bool on);
    void SizeDeepScanLabel();
    void BuildCommonLocationTiles();
    void BuildVolumeTiles();
    void BuildPhysicalDiskTiles();
    void AddTile(CustomListWidget *list, KitTileButton *tile);
    // The first checked tile with the id in the list, its check picture
    // set; null when none.
    KitTileButton *CheckedTile(CustomListWidget *list, unsigned id);
    // The optical record of the tile chosen as source; false when none.
    bool ChooseOpticalDrive(KitTileButton *tile, unsigned id);
    void AskForLocation(KitTileButton *tile);
    // A source tile is checked, or a drive or optical drive chosen.
    bool SourceChosen();
    // RefreshDriveTiles while shown; with a choice made before (or
    // `choiceDropped`), a sentence asks for it again.
    void RenewDriveTiles(bool choiceDropped);
    // A tile of an earlier build was clicked: unchecked, nothing chosen,
    // the tiles made again.
    void DropStaleTile(KitTileButton *tile);

    QGridLayout *m_pCommonLocationsGrid = nullptr;
    QGridLayout *m_pConnectedDrivesGrid = nullptr;
    QGridLayout *m_pPhysicalDisksGrid = nullptr;
    // Under the disk tiles: the disks this user may not read.
    RefusedDisksNotice *m_pRefusedDisksNotice = nullptr;
    // The refresh dialog is open for a refresh this page started.
    bool m_refreshShown = false;
    // A scan check is running, and what came meanwhile: a device change,
    // a rebuild by another page.
    bool m_checkingScan = false;
    // From the refresh's start (before its first signal arrives) to its end.
    bool m_refreshRunning = false;
    bool m_refreshAfterCheck = false;
    bool m_renewAfterCheck = false;
    // A scan check passed: the choice is handed to the next page, and
    // while the page slides out to it no refresh or rebuild takes it. Ends
    // when the page is shown as the main window's page again.
    bool m_scanHandedOver = false;
    bool m_refreshWhenShown = false;
    bool Leaving() const;
    bool CheckSelectionForScan();
    // The drive list's build the tiles were made from.
    quint64 m_tilesBuild = 0;
    // An encrypted APFS volume's password between the validation and the
    // scan start; never logged or written anywhere.
    QString m_apfsPassword;
};
