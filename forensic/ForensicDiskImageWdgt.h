// The forensic volume page (main-window page 22): the disk image the Load
// Case page opened, with the volumes found in it, or the one volume image.
// A click on a row makes it the scan source: for the image itself the
// choice between a raw recovery over all its sectors and a search for lost
// volumes, for a volume the Deep Scan switch. The page starts nothing: the
// scan bar asks CheckVolumeSelected and, for the image, which of the two
// choices is checked. Back drops the image's drives and returns to the
// Load Case page.
//
// Everything shown comes from the program-wide drive list; GUI thread
// only.
#pragma once

#include "ui/kit/ScanBarPages.h"

#include <QMainWindow>

class CustomHeader;
class DeepScanSwitch;
class MyButton;
class MyTreeWidget;
class QEvent;
class QFrame;
class QLabel;
class QRadioButton;
class QTreeWidgetItem;

class ForensicDiskImageWdgt : public QMainWindow, public ForensicVolumeChoice
{
    Q_OBJECT
public:
    enum Column {
        ColumnName = 0,
        ColumnId = 1,    // the drive's id
        ColumnSize = 2,
        ColumnFileSystem = 3,
        ColumnPath = 4,
        ColumnKind = 5,  // ImageRowKind
        ColumnCount = 6,
    };

    explicit ForensicDiskImageWdgt(QWidget *parent = nullptr);

    void SetThemePalette();
    void SetThemeListStyle();
    void SetThemeRadioStyle();
    // Draws the switch at one end (1 on, 0 off) in the theme's pictures and
    // sets GlobalApp::DeepScanSelected to match; the last state drawn stays
    // in DeepScanSliderState.
    void SetDeepScanSliderImage(int on);
    int DeepScanSliderState = -1;
    bool IsDeepScanOn() const;
    // After the slide in: the switch on and hidden, the list built again
    // from the drive list.
    void LoadDeepScanSetting();
    // Back from the volume-scan page: the selection cleared, then the
    // selected row applied again.
    void SelectCurrentItem();
    void FillVolumeList();

    // A row was applied (GlobalApp::SelectedDrive set); otherwise says so.
    bool CheckVolumeSelected() override;
    bool IsLostPartitionScanChosen() const override;
    bool IsRawScanChosen() const override;

    MyTreeWidget *VolumeList() const { return m_pVolumeList; }
    QRadioButton *LostPartitionChoice() const { return m_pLostChoice; }
    QRadioButton *RawChoice() const { return m_pRawChoice; }
    QLabel *ChoiceDescription() const { return m_pChoiceDescription; }
    DeepScanSwitch *DeepScanSlider() const { return m_pDeepScanSwitch; }
    QLabel *DeepScanGroove() const { return m_pDeepScanGroove; }
    QLabel *DeepScanLabel() const { return m_pDeepScanLabel; }
    MyButton *BackButton() const { return m_pBackButton; }

    // Shown by the main window only while it is maximised.
    QLabel *m_pMaximizedSpacer = nullptr;

public slots:
    void OnSetSliderImage();
    void OnItemClicked(QTreeWidgetItem *item, int column);
    void OnItemDoubleClicked(QTreeWidgetItem *item, int column);
    void OnBackPage();
    void OnSearchLostVolumeSelect();
    void OnRawZozozudiSelect();

protected:
    void changeEvent(QEvent *event) override;

private:
    void BuildPage();
    void RetranslatePage();
    void SetChoiceSizes();
    void SetBackButtonText();
    void SetDeepScanLabelPalette();
    void SetSwitchOnAndRedraw();
    void ShowDeepScanSwitch(bool shown);
    void ShowChoices(bool shown);
    void SelectRow(QTreeWidgetItem *item);
    QTreeWidgetItem *AddRow(QTreeWidgetItem *parent, int kind, const QString &name, quint16 id, const QString &size,
                            const QString &fileSystem, const QString &path);

    MyButton *m_pBackButton = nullptr;
    QLabel *m_pTitleLabel = nullptr;
    QLabel *m_pSubtitleLabel = nullptr;
    MyTreeWidget *m_pVolumeList = nullptr;
    CustomHeader *m_pListHeader = nullptr;
    QFrame *m_pChoicesFrame = nullptr;
    QRadioButton *m_pLostChoice = nullptr;
    QRadioButton *m_pRawChoice = nullptr;
    QLabel *m_pChoiceDescription = nullptr;
    QFrame *m_pDeepScanFrame = nullptr;
    QLabel *m_pDeepScanGroove = nullptr;
    DeepScanSwitch *m_pDeepScanSwitch = nullptr;
    QLabel *m_pDeepScanLabel = nullptr;
};
