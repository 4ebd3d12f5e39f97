// The Recover From Image page (main-window page 6): the disk images the
// imaging page made (the user store's "Imaging" list) and those the user
// adds, the volumes inside each whole-disk image, and the row clicked as
// the scan source. The page starts nothing itself: the scan bar asks
// HasImages and, for a BitLocker volume, CheckEncryptedVolume, and then
// searches a disk image for its volumes or scans a volume.
//
// Images are only ever read. GUI thread only.
#pragma once

#include "ui/kit/ImageFileList.h"
#include "ui/kit/ScanBarPages.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class CustomHeader;
class DeepScanSwitch;
class MyButton;
class MyTreeWidget;
class QEvent;
class QFrame;
class QLabel;
class QMovie;
class QTreeWidgetItem;

class ZozozudiFromImage : public QWidget, public ImageFileChecks
{
    Q_OBJECT
public:
    enum Column {
        ColumnName = 0,
        ColumnId = 1,       // a volume's first sector
        ColumnDate = 2,
        ColumnKind = 3,     // ImageRowKind
        ColumnPath = 4,     // the image file
        ColumnFileSystem = 5,
        ColumnSize = 6,
        ColumnFolder = 7,   // image rows: the folder; Mac GPT rows: the FileSysKind
        ColumnApfsOid = 8,
        ColumnApfsIndex = 9,
        ColumnCount = 10,
    };

    explicit ZozozudiFromImage(QWidget *parent = nullptr);

    void ApplyScrollBarStyle();
    void ApplyThemePalette();
    void ApplyButtonStyle();
    void ReloadImageList();
    void HideVolumeArea();
    void ResetDeepScanSlider();

    bool HasImages() override;
    // Unlocks the selected BitLocker volume of an image before its scan.
    bool CheckEncryptedVolume() override;

    MyTreeWidget *ImageList() const { return m_pImageList; }
    QLabel *BusyPictureLabel() const { return m_pBusyPictureLabel; }
    QLabel *BusyTextLabel() const { return m_pBusyTextLabel; }
    MyButton *AddButton() const { return m_pAddButton; }
    MyButton *RemoveButton() const { return m_pRemoveButton; }
    DeepScanSwitch *DeepScanSlider() const { return m_pDeepScanSwitch; }
    QLabel *DeepScanLabel() const { return m_pDeepScanLabel; }
    QLabel *DeepScanGroove() const { return m_pDeepScanGroove; }
    QString CurrentPath() const { return m_currentPath; }
    int CurrentKind() const { return m_currentKind; }

    // Shown by the main window only while it is maximised.
    QLabel *m_pMaximizedSpacer = nullptr;

    // Tests answer the Add dialog through this instead of a file dialog.
    std::function<QString()> AddFileAnswer;

public slots:
    void OnSetSliderImage();
    void OnAdd();
    void OnRemove();
    void OnImageClicked(QTreeWidgetItem *item, int column);
    // A double-click does what a click does, for the image and volume rows.
    void OnItemDoubleClicked(QTreeWidgetItem *item, int column);
    // While the splash window rebuilds the drive list (page visible): the
    // busy labels over the list, the list and its buttons disabled.
    void OnWidgetDisable();
    // The rebuild has ended: the busy labels go, the list and its buttons
    // come back and the current row is chosen again, so that the scan
    // source is the row the list shows.
    void OnReLoadingDrive();
    void OnMousePressed();
    void OnSectionPressed(int);
    void OnSectionClicked(int);
    void OnSectionResized(int, int, int);

protected:
    void changeEvent(QEvent *event) override;

private:
    void BuildPage();
    void RetranslatePage();
    void SizeDeepScanLabel();
    void ApplyDeepScanLabelPalette();
    void ShowDeepScanSwitch();
    // "Invalid Image", with the reason the file was refused for.
    void ShowInvalidImageMessage(const QString &reason);
    // What else there is and where it opens.
    static QString OtherImagesText();
    // A volume row that gave no drive: why it cannot be scanned.
    void ShowUnreadableVolumeMessage();
    void PlaceBusyLabels();
    // A top-level row for the image at `path` when its trailer is the
    // product's and its type has a row; null otherwise, `why` (optional)
    // then says why.
    QTreeWidgetItem *AddImageRow(const QString &path, QString *why = nullptr);
    void ListImageVolumes(const QString &path);
    void SelectRow(QTreeWidgetItem *item);
    bool PathListed(const QString &path) const;
    void HideSwitchForRawVolume();
    QString AskImageFile();
    QRect MainWindowArea() const;

    MyTreeWidget *m_pImageList = nullptr;
    CustomHeader *m_pListHeader = nullptr;
    QLabel *m_pTitleLabel = nullptr;
    QLabel *m_pDescriptionLabel = nullptr;
    QLabel *m_pBusyPictureLabel = nullptr;
    QLabel *m_pBusyTextLabel = nullptr;
    QMovie *m_pBusyMovie = nullptr;
    MyButton *m_pAddButton = nullptr;
    MyButton *m_pRemoveButton = nullptr;
    QFrame *m_pDeepScanFrame = nullptr;
    QLabel *m_pDeepScanGroove = nullptr;
    DeepScanSwitch *m_pDeepScanSwitch = nullptr;
    QLabel *m_pDeepScanLabel = nullptr;

    QStringList m_pathList;
    QString m_currentPath;
    int m_currentKind = 0;
};
