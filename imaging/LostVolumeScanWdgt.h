// The lost-partition search page: runs the search thread over the disk or
// disk image in GlobalApp::SelectedDrive, shows its progress and lists the
// disk with every volume found under it. Seven flows open it, told apart
// by the id of the page they come from; each gives the page its colours,
// its pictures and the scan bar's mode once a pass has ended.
//
// The search thread waits for two of the page's slots (the pass start and
// every find) while they run in the GUI thread; the page therefore never
// waits for the thread during a pass: a start while a pass runs starts
// nothing, and the Extensive row that starts the next pass is hidden from
// the start of a pass to its end.
#pragma once

#include "ui/kit/ScanBarPages.h"
#include "ui/results/ResultPageThreads.h"

#include "imaging/engine/ThreadForSearchVolume.h"
#include "ui/results/ResultPageThreads.h"

#include <QDateTime>
#include <QList>
#include <QMainWindow>
#include <QPixmap>

#include <functional>

class CustomHeader;
class DeepScanSwitch;
class MyButton;
class MyTreeWidget;
class QLabel;
class QPushButton;
class QTreeWidgetItem;
struct Drive;

// Row codes of the tree's hidden "DiskType" column.
enum LostTreeRowCode {
    LostRowDisk = 1,        // a disk of kind 0, 4 or 16
    LostRowPartition = 3,   // a volume found by a search
    LostRowDiskImage = 5,   // a fixed-disk image (kind 6)
    LostRowRemovableImage = 12, // a removable-disk image (kind 9)
};

// The tree's columns.
enum LostTreeColumn {
    LostColumnName = 0,
    LostColumnId = 1,
    LostColumnType = 2,
    LostColumnKind = 3,
    LostColumnSize = 4,
    LostColumnFileSystem = 5,
    LostColumnRowCode = 6,
    LostColumnStartSector = 7,
};

// The page states the language handler reads.
enum LostPageState {
    LostStateAborted = 1,
    LostStateCompleted = 2,
    LostStateSavedShown = 3,
    LostStateNew = 6,
    LostStateSearching = 7,
};

// The scan bar's idle mode after a pass for the flow of `sourcePageId`.
int LostSearchBarMode(int sourcePageId);

// The search file's default name for a save at `now`: "Lost Partitions Scan
// Information (<date> <time>)" with every ":" made "-".
QString LostSearchDefaultName(const QDateTime &now, bool japanese);

class LostVolumeScanWdgt : public QMainWindow, public VolumeScanChecks
{
    Q_OBJECT
public:
    explicit LostVolumeScanWdgt(QWidget *parent = nullptr);
    // Ends a running pass first (the thread is released from any wait for
    // the page), then frees the page.
    ~LostVolumeScanWdgt() override;

    // The page whose flow opened this one (4, 6, 10, 12, 14, 16 or 22);
    // 0 until one is stored.
    void SetSourcePageId(int pageId);
    int GetSourcePageId() const;
    int PageState() const { return m_pageState; }
    int SearchMode() const { return m_searchMode; }
    QString DiskDisplayName() const { return m_diskName; }

    void ApplyThemePalette();
    void ApplyThemeBackground();
    void ApplyBackButtonStyle();
    void ApplyDefaultThemeColors();
    void ApplyThemeButtons();
    void ApplyThemeColors(int pageId);
    void ResetPage();
    // A standard search of GlobalApp::SelectedDrive; nothing starts while
    // a search runs.
    void StartSearch();
    // Counted at every StartSearch call.
    int SearchStarts = 0;
    // Writes the found partitions to a file the user names; true when the
    // file was written and kept.
    bool SaveSearch(QWidget *parent);
    // Records `path` in the user store's ring of ten saved searches.
    void AddSavedSearchToList(QWidget *parent, const QString &path);
    // Shows the partitions of a search file, ready to be chosen for a scan.
    void ShowSearchHistory(const QString &file);
    // The main window's close while this page shows: asks, may offer to
    // save and the in-lab service, then quits.
    void ConfirmClose();
    void OfferLabConsultation(QWidget *parent);
    // Asked of the scan bar before it scans: a row is chosen, and it is a
    // partition, not the disk. Both say why not.
    bool IsPartitionSelected() override;
    bool CheckDiskKindForScan() override;
    // The path SaveSearch writes to, in place of the file dialog (tests);
    // given the default path, empty for a cancelled dialog.
    std::function<QString(const QString &defaultPath)> SaveFileAnswer;

    // Shown by the main window only while it is maximised.
    QLabel *m_pMaximizedSpacer = nullptr;
    QLabel *m_pBackgroundLabel = nullptr;
    QLabel *m_pTitleLabel = nullptr;
    QLabel *m_pHintLabel = nullptr;
    MyButton *m_pBackButton = nullptr;
    QLabel *m_pBusyLabel = nullptr;
    QLabel *m_pSelectedDiskLabel = nullptr;
    QLabel *m_pSelectedDiskValue = nullptr;
    QLabel *m_pDiskSizeLabel = nullptr;
    QLabel *m_pDiskSizeValue = nullptr;
    QLabel *m_pProgressLabel = nullptr;
    QLabel *m_pCountLabel = nullptr;
    MyTreeWidget *m_pTree = nullptr;
    CustomHeader *m_pHeader = nullptr;
    QWidget *m_pDeepScanRow = nullptr;
    QLabel *m_pDeepScanLabel = nullptr;
    QLabel *m_pDeepScanGroove = nullptr;
    DeepScanSwitch *m_pDeepScanSwitch = nullptr;
    QWidget *m_pExtensiveRow = nullptr;
    QLabel *m_pExtensiveIcon = nullptr;
    QLabel *m_pExtensiveLabel = nullptr;
    QPushButton *m_pClickHereButton = nullptr;
    QTreeWidgetItem *m_pRootItem = nullptr;

    ThreadForSearchVolume m_searchThread;
    ThreadScanAnimation m_animationThread;

public slots:
    void OnMousePressed();
    void OnStop();
    void OnShowLostTreeWidget();
    void OnProcessInfo(const QString &text);
    void OnProgressValue(quint32 value);
    void OnMaxProgressValue(quint32 maximum);
    void OnInitSearchLostVolume(quint8 mode);
    void OnFinishSearchLostVolume(quint8 mode);
    void OnExtensiveSearchLostVolume();
    void OnAddSearchDrive(Drive *drive, const QString &name, qint16 id, quint8 diskNumber);
    void ShowLostVolumeFoundCompleted(int extensive);
    void ShowLostVolumeFoundAborted();
    void OnSearchFailed(const QString &reason);
    void OnBackPage();
    void CreateDeepScanSlider();
    void OnSetSliderImage();
    void GetLostVolumeForZozozudi(QTreeWidgetItem *item, int column);
    void AddDiskForLostDrives(const QString &diskName, quint8 kind, const QString &sizeText);
    void AddLostDrives(Drive *drive);
    void OnImageRotateStart();
    void OnSetImageAtIndex();
    void OnImageRotateFinish();

protected:
    void changeEvent(QEvent *event) override;

private:
    void BuildPage();
    void ConnectPage();
    void RetranslatePage();
    void ApplyLanguageGeometry();
    void SetTitle(const QString &text);
    QTreeWidgetItem *DiskRow() const;
    void AddDiskRow();
    void AddPartitionRow(Drive *drive, const QString &name);
    QString SourceLine() const;
    quint32 FoundPartitionCount() const;
    QRect MainWindowArea() const;
    void ResetDeepScanSwitch();
    // "Save Scan Information for Lost Partitions?" under `title`: 1 Yes,
    // 0 No, -1 Cancel or closed.
    int AskSaveSearch(const QString &title);
    // Back's clean-up of the drive list for the flow, then the way back.
    void LeaveForSourcePage(bool cleanUp);
    const Drive *SearchedDisk() const;

    int m_sourcePageId = 0;
    int m_pageState = LostStateNew;
    int m_searchMode = 0;
    quint16 m_diskId = 0;
    quint8 m_diskKind = 0;
    quint8 m_imageSource = 0;
    QString m_diskName;
    quint32 m_foundCopy = 0;
    BusyPictures m_busyPictures;
};
