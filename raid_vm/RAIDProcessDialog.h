// The frameless dialog in which the RAID layout search runs and its outcome
// is shown: a progress bar and "Stop" while it runs, then the probable
// layouts best first (or the single row of the automatic search), with
// "Show Volume List" (the chosen layout's volumes on the RAID volume page),
// "Create Virtual RAID Drive" (when no partition was found), "Lab Services"
// and the title bar's close button, which asks before it leaves a search's
// results. The search runs in a RaidSearchWorker; while it runs only Stop
// acts. Modes: 0 automatic, 2 parameter sweep (the build dialog), 1 the
// stored results again (the RAID pages' "Load Reconstructed RAID").
//
// The dialog has no parent: a dialog created with SetReleaseWhenDone(true)
// releases itself once it is hidden or closed. Escape never closes it, nor
// does the window system before OnClose() ran; it drags from its title
// strip.
#pragma once

#include "raid_vm/raid_engine/RaidBuildChoices.h"
#include "raid_vm/raid_engine/RaidSearch.h"
#include "ui/kit/KitDialog.h"

#include <functional>
#include <memory>

class MyButton;
class QGroupBox;
class QProgressBar;
class QTreeWidget;
class QTreeWidgetItem;
class RaidSearchWorker;

class RAIDProcessDialog : public KitDialog
{
    Q_OBJECT
public:
    // Columns of the result list.
    enum ResultColumn { ColumnDetails = 0, ColumnId = 1, ColumnScore = 2, ColumnStart = 3, ColumnParity = 4,
                        ColumnBlock = 5 };

    RAIDProcessDialog(int pageId, RaidSearchMode mode, QWidget *parent = nullptr);
    ~RAIDProcessDialog() override;

    // Places the widgets for the active interface language (622 x 417
    // design pixels times the scale).
    void ApplyLanguageGeometry() override;

    // Runs the search of the dialog's mode and returns once its outcome is
    // on show; events are handled meanwhile (Stop among them). Mode 1 shows
    // the stored results at once.
    void StartSearch();
    // The program-wide drive list rebuilt from the devices behind a
    // three-step wait dialog; the virtual modes end. Refused, with a
    // sentence, while a scan or another worker runs.
    void RefreshDriveList();

    RaidSearchMode Mode() const { return m_mode; }
    bool Searching() const { return m_searching; }
    bool NothingFound() const { return m_nothingFound; }
    bool CloseAllowed() const { return m_closeAllowed; }
    // The progress the search reported last: its range and value.
    qint64 ProgressMaximum() const { return m_progressMaximum; }
    qint64 ProgressValue() const { return m_progressValue; }
    // A dialog that nobody keeps: deleted (later) once hidden or closed.
    void SetReleaseWhenDone(bool release) { m_releaseWhenDone = release; }

    QProgressBar *progressBar = nullptr;
    QTreeWidget *RAIDTreeWidget = nullptr;
    QGroupBox *groupBox = nullptr;
    QGroupBox *ScanningGroupBox = nullptr;
    QFrame *CentralFrame = nullptr;
    QLabel *SearchingLabel = nullptr;
    QLabel *SelectDescLabel = nullptr;
    QLabel *LabServiceLabel = nullptr;
    QPushButton *ShowVolumeListButton = nullptr;
    QPushButton *CreateRAIDButton = nullptr;
    QPushButton *StopButton = nullptr;
    QPushButton *LabButton = nullptr;
    MyButton *CloseButton = nullptr;

signals:
    // The search has ended and its outcome is on show.
    void SearchDone();

public slots:
    void OnClose();
    void OnStopRaid();
    void OnRaidprocHelp() {}
    void OnShowVolumeList();
    void OnRaidVolListClicked(QTreeWidgetItem *pItem, int nCol)
    {
        Q_UNUSED(pItem);
        Q_UNUSED(nCol);
    }
    void OnCreateRaidDisk();
    void OnLabServices();

protected:
    void RetranslateForm() override;
    QString TitleAfterLanguageChange() const override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void BuildForm();
    void ApplyStyles();
    void SetupTitleBar();
    void SetHeaderTexts();
    void ShowSearchingLook();
    void ShowStoredLook();
    void ShowOutcome(const RaidSearchOutcome &outcome);
    void AddResultRows();
    void AddAutomaticRow();
    QTreeWidgetItem *NewRow(const QString &details);
    void LeaveSearch();
    static QString DetailsText(int partitions, const QString &order);
    void ShowMessage(const QString &title, const QString &text, int buttonMode = 1);
    // A Yes/No question centred on this dialog; true for Yes.
    bool Ask(const char *name, const QString &title, const QString &html, int buttonHeight = 0);
    // The drive list rebuilt and the virtual modes cleared.
    void EndVirtualModes();

    RaidSearchMode m_mode;
    std::unique_ptr<RaidSearchWorker> m_worker;
    // Re-applies a chosen result in the GUI thread once no search runs.
    RaidSearch m_search;
    qint64 m_progressMaximum = 0;
    qint64 m_progressValue = 0;
    bool m_searching = false;
    bool m_nothingFound = false;
    bool m_closeAllowed = false;
    bool m_releaseWhenDone = false;
};
