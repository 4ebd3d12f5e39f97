// The reconstructed-RAID page, a page of the main window: the virtual RAID
// disk and the partitions found on it, from the drive list's virtual RAID
// entries, as a two-level tree. The clicked row's entry is the one the scan
// bar's Scan starts from; "Reconstruct RAID" opens the build dialog again,
// "Load Reconstructed RAID" shows the last search's results again, and Back
// sends reads to the real devices, rebuilds the drive list and returns to
// the RAID home page.
#pragma once

#include <QPointer>
#include <QWidget>

class CustomHeader;
class MyButton;
class MyTreeWidget;
class QLabel;
class QTreeWidgetItem;
class RAIDBuildDialog;

class RAIDZozozudi : public QWidget
{
    Q_OBJECT
public:
    explicit RAIDZozozudi(QWidget *parent = nullptr);
    ~RAIDZozozudi() override;

    // Columns of the list.
    enum Column {
        ColumnMediaName = 0,
        ColumnId,
        ColumnLabel,
        ColumnType,
        ColumnSize,
        ColumnFileSystem,
        ColumnDiskNumber,
        ColumnCount = 10,
    };

    void SetThemePalette();
    void SetThemeBackButtonStyle();
    void SetThemeListStyle();
    void SetThemeButtonStyle();
    // The widths of the two action buttons in the interface language.
    void SetButtonSizes();
    void ClearSelection();
    // Shows "Load Reconstructed RAID" when results can be shown again and,
    // after the virtual RAID entries were replaced, lists them anew.
    void RefreshDiskList();
    void ConfirmClose();

    MyTreeWidget *RaidList() const { return m_pRaidList; }
    MyButton *ReconstructButton() const { return m_pReconstructButton; }
    MyButton *LoadButton() const { return m_pLoadButton; }
    MyButton *BackButton() const { return m_pBackButton; }
    // The build dialog "Reconstruct RAID" shows (without a parent).
    RAIDBuildDialog *BuildDialog() const;
    QLabel *TitleLabel() const { return m_pTitleLabel; }
    QLabel *DescriptionLabel() const { return m_pDescriptionLabel; }

    // Shown by the main window only while it is maximised.
    QLabel *m_pMaximizedSpacer = nullptr;

public slots:
    void GetDiskForRAIDZozozudi(QTreeWidgetItem *pItem, int nCol);
    void OnReconstructRAID();
    void OnLoadConstructedRAID();
    void OnBackPage();

protected:
    void changeEvent(QEvent *event) override;

private:
    void BuildPageLayout();
    void ConnectSignals();
    void RetranslatePage();
    void SetupBackButton();
    void FillRaidList();
    // Sends reads to the real devices and rebuilds the drive list behind a
    // wait dialog, in the GUI thread.
    void ReloadDriveList();

    QLabel *m_pBackgroundLabel = nullptr;
    QLabel *m_pTitleLabel = nullptr;
    QLabel *m_pDescriptionLabel = nullptr;
    MyTreeWidget *m_pRaidList = nullptr;
    CustomHeader *m_pListHeader = nullptr;
    MyButton *m_pReconstructButton = nullptr;
    MyButton *m_pLoadButton = nullptr;
    MyButton *m_pBackButton = nullptr;
    QPointer<RAIDBuildDialog> m_buildDialog;
    int m_reconstructWidth = 170;
    int m_loadWidth = 180;
};
