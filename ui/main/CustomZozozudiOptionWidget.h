// The home option menu: the list of starting points of every flow of the
// main program, a frameless tool window that floats over the main window's
// left edge. Each option is one entry; a click selects it, entering and
// leaving it with the mouse changes its picture. The forensic tool entry
// shows the tool at position 1 of GlobalApp::ForensicToolList; the other
// two tools sit in the drop-down of "More ...".
#pragma once

#include "ui/kit/PageHost.h"
#include "ui/kit/ScanBarPages.h"

#include <QMainWindow>

#include <functional>

class CustomOptionButton;
class CustomPopupMenu;
class MainWindow;
class OtherMenuButton;
class QAction;
class QFrame;
class QLabel;
class myCustomWidgetAction;

// One forensic hash tool: its text (translated in the option menu's
// context), picture base name (folder "Forensic") and the page it opens.
struct ForensicToolInfo
{
    const char *text = nullptr;
    const char *picture = nullptr;
    int page = 0;
};
// The tool of a ForensicToolId; an unknown id gives an empty entry.
ForensicToolInfo ForensicToolFor(quint32 toolId);
// The first entry of GlobalApp::ForensicToolList at `position`, or null.
const struct ForensicToolEntry *ForensicToolAt(quint32 position);

// ":/images/<folder>/<theme folder>/img_<base>[Dark].png" of the current
// theme ("Light", "Dark", "Rainbow"); empty for any other theme.
QString OptionPicture(const char *folder, const QString &base, bool selected);

class CustomZozozudiOptionWidget : public QMainWindow, public ScanBarMenuSteps, public PageMenuSteps
{
    Q_OBJECT
public:
    explicit CustomZozozudiOptionWidget(QWidget *parent = nullptr);
    ~CustomZozozudiOptionWidget() override;

    // One option's row of the menu's table.
    struct Option;

    // Every entry's picture from its checked state.
    void UpdateOptionIcons();
    // Unchecks the fifteen options and gives each its normal picture.
    void ResetOptionSelection();
    // Shows the position-1 tool on the forensic tool entry as selected,
    // selects that entry and hides the drop-down.
    void ApplyChosenForensicTool();
    // The forensic tool entry and the drop-down again for the theme.
    void ApplyForensicMenu();

    // Locks the menu while a flow must not be interrupted: every entry
    // disabled, its text dimmed to 0.6, the hover pictures frozen (and the
    // title bar's Recover Non Boot PC button disabled where it is shown).
    // Checked states and pictures stay.
    void DisableOptions() override;
    // Unlocks it: every entry enabled but "More ...", texts at full opacity.
    void EnableOptions() override;
    // The entries' frame sheet of the theme (the frame shows only while an
    // entry is pressed or checked) on the fifteen options.
    void ApplyMenuButtonStyles();
    // The theme's text greys on the entries, the headings and "More ...".
    void ApplyThemePalette();

    // The option menu's backgrounds: one per option in the Vibrant theme,
    // one for all in Dark and in Light; the scan result page's own.
    enum class Background {
        WhatToRecover, RecoverFrom, CreateImage, RecoverFromImage, VirtualMachine, General, RawFileFormats,
        RecoverNonBootPC, ResumeZozozudi, RAID, ForensicSettings, CreateHash, LoadCase, CreateNewCase, ScanResult
    };
    // The sheet of `background` in the current theme; empty for another.
    static QString BackgroundSheet(Background background);
    // The sheet on OptionsFrame (left alone in another theme) and the
    // theme's text palette.
    void SetBackground(Background background);

    // Selections: the option alone checked, the pictures, the background.
    void SelectCreateImageOption();
    void SelectCreateForensicImageOption();
    void SelectCreateForensicImageStepOption();
    // Every other option unchecked; Load Case keeps its state.
    void SelectForensicLoadImageOption();
    void SelectOtherSelectedOption();
    void SelectOnlineNASZozozudiOption();
    void SelectRAIDZozozudiOption();
    void SelectRecoverFromImageOption();
    void SelectRecoverFromOption();
    void SelectResumeZozozudiOption();
    void SelectVirtualDriveMountOption();

    // Hand-offs: the menu in step with the page about to be shown, then the
    // main window's switch. Guarded ones do nothing while a slide runs.
    // The scan bar and the pages reach some through ScanBarMenuSteps.
    void GoImageCreationPage() override;
    void GoLostVolumeScan() override;
    void GoCreatedImageVolumeScan() override;
    void GoImageFileVolumeScan() override;
    void GoRAIDVolumeScan() override;
    void GoVirtualDriveVolumeScan() override;
    void GoVirtualMachineDrive() override;
    void GoRAIDZozozudiVolumeList();
    void GoResumedVolumeScan(QString scanFile);
    void GoForensicDiskImagePage() override;
    void GoForensicImageVolumeScan() override;
    void GoForensicImageOptions() override;
    void GoForensicForm() override;
    void GoForensicImaging() override;
    void GoForensicHashResult() override;
    void BackToRecoverFrom() override;
    void BackToCreateImage();
    void BackToRAIDMain();
    void BackToVirtualMachine() override;
    void BackToForensicLoadImage() override;
    void BackToForensicDriveList() override;
    void BackToForensicImageOptions() override;
    void BackToForensicCalculateHash() override;
    void BackToLostVolumeSearch() override;
    void BackToZozozudiFromImage() override;
    void BackToImageCreation() override;
    void BackToResumeZozozudi() override;
    void BackToVirtualMachineDrive() override;
    void BackToRAIDZozozudi() override;
    void BackToForensicDiskImage() override;
    void ReshowRecoverFrom();
    void ReshowResumeZozozudi();
    void ReshowZozozudiFromImage();
    void ReshowImageCreation();
    void ReshowRAIDZozozudi();
    void ReshowForensicDiskImage();
    void ReshowForensicLoadImage();
    void ReshowLostVolumeScan(int sourcePageId);
    void ReshowVirtualMachineDrive(int sourcePageId);
    // The scan result page belongs to no option: all unchecked.
    void GoScanResult() override;
    void GoScanResultForForensicImage() override;
    // A saved scan: the menu hidden until Back on the result page.
    void OpenSavedScan(QString scanFile);
    void OpenSavedVolumeScan(QString scanFile, QString credential, bool credentialKind);

    // The entries, in declaration order.
    CustomOptionButton *m_pWhatToRecover = nullptr;
    CustomOptionButton *m_pRecoverFrom = nullptr;
    CustomOptionButton *m_pRecoverNonBootPC = nullptr;
    CustomOptionButton *m_pResumeZozozudi = nullptr;
    CustomOptionButton *m_pRecoverNASOnline = nullptr;
    CustomOptionButton *m_pCreateImage = nullptr;
    CustomOptionButton *m_pRecoverFromImage = nullptr;
    CustomOptionButton *m_pCreateNewCase = nullptr;
    CustomOptionButton *m_pLoadCase = nullptr;
    CustomOptionButton *m_pGeneral = nullptr;
    CustomOptionButton *m_pForensicSettings = nullptr;
    CustomOptionButton *m_pAddRawFileFormats = nullptr;
    CustomOptionButton *m_pVirtualMachineZozozudi = nullptr;
    CustomOptionButton *m_pRAIDZozozudi = nullptr;
    CustomOptionButton *m_pForensicTool = nullptr;
    OtherMenuButton *m_pMore = nullptr;
    QLabel *m_pDataZozozudiHeading = nullptr;
    QLabel *m_pDiskImageHeading = nullptr;
    QLabel *m_pForensicCaseHeading = nullptr;
    QLabel *m_pOtherZozozudiOptionsHeading = nullptr;
    QLabel *m_pSettingsHeading = nullptr;
    QLabel *m_pForensicOptionsHeading = nullptr;
    // The spacer labels by their row of the options grid (1, 4, 6, 8, 19,
    // 25, 27, 29, 30, 44, 46).
    QLabel *SpacerAtRow(int row) const;
    CustomPopupMenu *m_pOtherOptionsMenu = nullptr;
    myCustomWidgetAction *m_pForensicToolAction = nullptr;
    QFrame *OptionsFrame = nullptr;

public slots:
    void OnWhatToRecoverClicked();
    void OnRecoverFromClicked() override;
    void OnRecoverFromNonBootingMacClicked();
    void OnResumeZozozudiClicked();
    void OnOnlineNASZozozudiClicked();
    void OnCreateImageClicked();
    void OnRecoverFromImageClicked();
    void OnCreateForensicImageClicked() override;
    void OnForensicLoadImageClicked() override;
    void OnGeneralClicked();
    void OnForensicSettingsClicked();
    void OnFileFormatsClicked();
    void OnVirtualDriveMountClicked();
    void OnRAIDZozozudiHomeClicked();
    void OnOtherSelectedOptionClicked();
    void OnOtherMenuButtonClicked();

    void OnWhatToRecoverMouseEntered();
    void OnRecoverFromMouseEntered();
    void OnRecoverFromNonBootingMacMouseEntered();
    void OnResumeZozozudiMouseEntered();
    void OnOnlineNASZozozudiMouseEntered();
    void OnCreateImageMouseEntered();
    void OnRecoverFromImageMouseEntered();
    void OnCreateForensicImageMouseEntered();
    void OnForensicLoadImageMouseEntered();
    void OnGeneralMouseEntered();
    void OnForensicSettingsMouseEntered();
    void OnFileFormatsMouseEntered();
    void OnVirtualDriveMountMouseEntered();
    void OnRAIDZozozudiMouseEntered();
    void OnOtherSelectedOptionMouseEntered();
    void OnOtherMenuButtonMouseEntered();

    // The fifteen options share one leave body: every picture from the
    // selection again.
    void OnWhatToRecoverMouseLeave();
    void OnRecoverFromMouseLeave();
    void OnRecoverFromNonBootingMacMouseLeave();
    void OnResumeZozozudiMouseLeave();
    void OnOnlineNASZozozudiMouseLeave();
    void OnCreateImageMouseLeave();
    void OnRecoverFromImageMouseLeave();
    void OnCreateForensicImageMouseLeave();
    void OnForensicLoadImageMouseLeave();
    void OnGeneralMouseLeave();
    void OnForensicSettingsMouseLeave();
    void OnFileFormatsMouseLeave();
    void OnVirtualDriveMountMouseLeave();
    void OnRAIDZozozudiMouseLeave();
    void OnOtherSelectedOptionMouseLeave();
    void OnOtherMenuButtonMouseLeave();

    void OnOtherOptionsMenuHide();
    void OnActionTriggered(QAction *action);
    void changeAlwaysOnTop(Qt::ApplicationState state);

    // The forensic editions open on Create New Case.
    void SelectForensicHomeAtStart();
    // Scan on Recover From after the page accepted the choice: the
    // lost-partition search when its tile is chosen, else the scan.
    void OnResultPageShow() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void BuildOptionMenu();
    void RetranslateEntries();
    // Marks one option: it alone of the fifteen is checked, and the
    // pictures follow.
    void SelectOption(CustomOptionButton *option);
    // The hover picture of an option while the menu reacts.
    void HighlightOption(CustomOptionButton *option);
    void ShowForensicTool(bool selected);
    // The fifteen checkable options.
    QList<CustomOptionButton *> CheckableOptions() const;
    void Select(CustomOptionButton *option, Background background);
    void UncheckAllOptions();
    // False while a slide runs (unchecking `uncheckWhenBusy`); else sets
    // the flag when a main window will clear it.
    // False while a page slides: `again`, when given (a user's click), runs
    // once the slide has ended.
    bool Guard(CustomOptionButton *uncheckWhenBusy, std::function<void()> again = {});
    static Background ForensicToolBackground();
    void ClickHandOff(CustomOptionButton *own, void (CustomZozozudiOptionWidget::*select)(),
                      void (MainWindow::*go)());
    void OperationHandOff(Background background, void (MainWindow::*go)());
    void BackHandOff(Background background, void (MainWindow::*back)());
    void ReshowHandOff(void (CustomZozozudiOptionWidget::*select)(), void (MainWindow::*reshow)());

    QList<QLabel *> m_spacers;
    QList<int> m_spacerRows;
};
