// "RAID Reconstruction": the frameless dialog in which the user assembles a
// RAID set before its search. The level buttons choose RAID 0, 5 or 6; disks
// move from the source list into the disk-order list and are arranged
// there, each member with an editable start sector; the two mode radios
// either leave the geometry to the search or open the five sections of
// probable start sectors, block sizes, parity orders, the parity delay and
// the RAID 6 type. The "RAID Parity Order Map" follows every change of the
// order, the level and the delay. "Build RAID" reads the dialog into the
// RAID state (RaidBuildEngine), hides the dialog and starts the search in a
// RAIDProcessDialog. Escape never closes it; it drags from its title strip.
#pragma once

#include "raid_vm/RAIDProcessDialog.h"
#include "raid_vm/raid_engine/RaidBuildChoices.h"
#include "raid_vm/raid_engine/RaidBuildEngine.h"
#include "ui/kit/KitDialog.h"

#include <QItemDelegate>
#include <QPointer>

#include <functional>

class MyButton;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;

// The disk-order list's editor: the "RAID Start Sector" column alone takes
// an integer of the signed 32-bit range; no other cell can be edited.
class EditorDelegate : public QItemDelegate
{
    Q_OBJECT
public:
    explicit EditorDelegate(QObject *parent = nullptr);
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
};

class RAIDBuildDialog : public KitDialog
{
    Q_OBJECT
public:
    // Columns of the two disk lists.
    enum DiskColumn { ColumnDiskNo = 0, ColumnId = 1, ColumnMake = 2, ColumnTotal = 3, ColumnStart = 4 };

    explicit RAIDBuildDialog(int pageId, QWidget *parent = nullptr);
    ~RAIDBuildDialog() override;

    // Places the widgets for the active interface language (894 x 665
    // design pixels times the scale).
    void ApplyLanguageGeometry() override;
    void ApplyGeometry() { ApplyLanguageGeometry(); }
    // The frame's background and border, and the labels' colours, as the
    // constructor sets them: for a page that shows the dialog itself.
    void ReapplyFrameStyle();
    void SetLabelPalette();

    // What the dialog shows now, as the engine reads it.
    RaidBuildChoices Choices() const;
    int Level() const { return m_level; }
    bool Manual() const { return m_manual; }
    RaidBuildEngine &Engine() { return m_engine; }
    // The search dialog "Build RAID" opened last, while it lives: it has no
    // parent and releases itself once it is hidden or closed, since it
    // outlives this dialog.
    RAIDProcessDialog *ProcessDialog() const { return m_process.data(); }
    // Runs the search of a new process dialog; tests replace it to look at
    // the dialog before its search.
    std::function<void(RAIDProcessDialog *)> m_startSearch;
    // Asked before a sweep of more than kLargeSweep candidates starts, with
    // their number; false keeps the dialog open.
    static constexpr qint64 kLargeSweep = 100000;
    std::function<bool(qint64)> m_confirmLargeSweep;

    QPushButton *RAIDZeroButton = nullptr;
    QPushButton *RAIDFiveButton = nullptr;
    QPushButton *RAIDSixButton = nullptr;
    QTreeWidget *SourceDiskTreeWidget = nullptr;
    QTreeWidget *DiskOrderDiskTreeWidget = nullptr;
    QPushButton *AddButton = nullptr;
    QPushButton *RemoveButton = nullptr;
    QPushButton *UpButton = nullptr;
    QPushButton *DownButton = nullptr;
    QTableWidget *MapTableWidget = nullptr;
    QRadioButton *DefaultRadioButton = nullptr;
    QRadioButton *ManuallyRadioButton = nullptr;
    QLabel *DefaultLabel = nullptr;
    QLabel *ManuallyLabel = nullptr;
    QFrame *RaidParameterFrame = nullptr;
    QPushButton *StartSectorExpandButton = nullptr;
    QPushButton *BlockSizeExpandButton = nullptr;
    QPushButton *ParityOrderExpandButton = nullptr;
    QPushButton *ParityDelayExpandButton = nullptr;
    QPushButton *RAID6TypeExpandButton = nullptr;
    QFrame *StartSectorFrame = nullptr;
    QFrame *BlockSizeFrame = nullptr;
    QFrame *ParityOrderFrame = nullptr;
    QFrame *ParityDelayFrame = nullptr;
    QFrame *RAID6TypeFrame = nullptr;
    QTreeWidget *SectorTreeWidget = nullptr;
    QLineEdit *SectorLineEdit = nullptr;
    QPushButton *AddSectorButton = nullptr;
    QTreeWidget *StripBlockSizeTreeWidget = nullptr;
    QTreeWidget *ParityOrderTreeWidget = nullptr;
    QComboBox *SelectParityRepComboxBox = nullptr;
    QComboBox *Raid6ComboBox = nullptr;
    QPushButton *BuildRaidButton = nullptr;
    MyButton *CloseButton = nullptr;

public slots:
    void OnBuildRaid();
    void OnDefaultRAIDWidget();
    void OnManuallyRAIDWidget();
    void movedOrderDiskSelected() {}
    void OnRAIDZeroClicked();
    void OnRAIDFiveClicked();
    void OnRAIDSixClicked();
    void OnComboParityorder() {}
    void OnComboBlocksize() {}
    void OneCmbParityRpt();
    void OnRaidSectorCheckBox() {}
    void OnAddDrive();
    void OnRemoveDrive();
    void OnUpDisk();
    void OnDownDisk();
    void OnAddSector();
    void OnClose();
    void OnStartSectorExpand();
    void OnBlockSizeExpand();
    void OnParityOrderExpand();
    void OnParityDelayExpand();
    void OnRAID6TypeExpand();

    // Rebuilds the RAID state of the dialog's choices and the map table.
    void RefreshParityMap();

protected:
    void RetranslateForm() override;
    QString TitleAfterLanguageChange() const override;
    void changeEvent(QEvent *event) override;

private:
    void BuildForm();
    void ConnectControls();
    void SetupDiskLists();
    void SetupTitleBar();
    void ApplyStyles();
    void SetDiskListHeaders();
    void FillSourceDiskList(int level);
    void FillParameterLists();
    void RetextParameterLists();
    void ChooseLevel(int level);
    void CollapseSections();
    void ExpandSection(QPushButton *button);
    void MoveMember(int step);
    void ShowMapTable(const RaidParityMap &map);
    QTreeWidgetItem *NewDiskItem(const QStringList &texts, int columns) const;
    void ShowMessage(const QString &text);
    bool ConfirmLargeSweep(qint64 count);

    RaidBuildEngine m_engine;
    int m_level = 5;
    bool m_manual = false;
    QPointer<RAIDProcessDialog> m_process;
};
