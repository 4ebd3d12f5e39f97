// The virtual-machine partition page, a page of the main window: after an
// image was mounted it opens it (raid_vm/engine), lists its virtual disk and
// the disk's partitions as a two-level tree and makes the clicked row's
// drive entry the one the scan bar's Scan starts from.
#pragma once

#include "ui/kit/ScanBarPages.h"

#include <QString>
#include <QWidget>

class CustomHeader;
class MyButton;
class MyTreeWidget;
class QLabel;
class QTreeWidgetItem;

class VirtualMachineDriveWindow : public QWidget, public PartitionChoiceCheck
{
    Q_OBJECT
public:
    explicit VirtualMachineDriveWindow(QWidget *parent = nullptr);

    // Before a mount: the tree and the partition records emptied, the
    // sector dispatcher sent to the image.
    void ResetForImage();
    void SetImagePath(const QString &path);
    const QString &ImagePath() const { return m_imagePath; }
    // Opens the image and lists its entries (after the slide to the page).
    void LoadImagePartitions();
    // The scan bar's check: a row is selected; else the user is told.
    bool IsPartitionSelected() override;
    void ClearSelection();

    void SetThemePalette();
    void SetThemeButtonStyle();
    void SetThemeListStyle();
    void SetPageIndex(int pageId);
    void ConfirmClose();

    MyTreeWidget *DriveTree() const { return m_pDriveTree; }
    quint64 DiskSizeBytes() const { return m_diskBytes; }
    // The bytes of the loaded disk that its files do not hold.
    qint64 MissingBytes() const { return m_missingBytes; }

    // Shown by the main window only while it is maximised.
    QLabel *m_pMaximizedSpacer = nullptr;

public slots:
    void OnBackPage();
    void GetVirtualDrive(QTreeWidgetItem *pItem, int nCol);

protected:
    void changeEvent(QEvent *event) override;

private:
    void BuildPageLayout();
    void ConnectSignals();
    void RetranslatePage();
    void SetBackButtonText();
    void FillDriveList();
    QString DiskRowType() const;
    void ShowInvalidFile();
    void ShowCorruptImage();
    // Part of the disk lies outside its file (`bytes`): the listed volumes
    // still scan.
    void ShowMissingPart(qint64 bytes);

    QString m_imagePath;
    quint64 m_diskBytes = 0;
    qint64 m_missingBytes = 0;
    MyButton *m_pBackButton = nullptr;
    QLabel *m_pTitleLabel = nullptr;
    QLabel *m_pDescriptionLabel = nullptr;
    MyTreeWidget *m_pDriveTree = nullptr;
    CustomHeader *m_pTreeHeader = nullptr;
};
