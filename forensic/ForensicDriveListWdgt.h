// The first page of a new case: the drives of the program-wide list as
// tiles in "Connected Drives" and "Physical Disks", exactly one of them
// chosen as the evidence, the "Select Disk Segment" button with its dialog
// to narrow the evidence to a sector range, and the rebuild of both lists
// when a device comes or goes. The system drive is the volume holding "/".
// The scan bar's Next asks the page whether an evidence is chosen.
#pragma once

#include "imaging/DriveChoicePage.h"
#include "ui/kit/ScanBarPages.h"

class ForensicDriveListWdgt : public DriveChoicePage, public EvidenceChoiceCheck
{
    Q_OBJECT
public:
    explicit ForensicDriveListWdgt(QWidget *parent = nullptr);
    ~ForensicDriveListWdgt() override;

    void SetThemePalette();
    void SetThemeScrollBarStyle();
    void SetThemeIcons();
    // Both lists again from the drive list; nothing is chosen afterwards.
    void ReloadDrives();
    // Tells the user to choose one when no evidence is chosen (also while
    // the drive list is being rebuilt).
    bool CheckEvidenceSelected() override;

    // Shown by the main window only while it is maximised.
    QLabel *m_pMaximizedSpacer = nullptr;
    QLabel *m_pBackgroundLabel = nullptr;
    QLabel *m_pTitleLabel = nullptr;
    QLabel *m_pSubtitleLabel = nullptr;

protected:
    void changeEvent(QEvent *event) override;

private:
    void RetranslatePage();
};
