// The resume-recovery page: the scan-information files saved earlier (from
// the result page and from the lost-partition search), so that a recovery
// goes on without scanning again. Add puts a file from disk in the list,
// Remove takes an entry out; Continue (the scan bar's round button, or a
// double click) resumes the chosen entry.
//
// The page owns two drive-list threads that rebuild the same program-wide
// list and never run together: m_resumeThread before a saved scan is
// opened, m_driveListThread after a device came or went while the page is
// visible.
#pragma once

#include "core/SizeOfDrive.h"
#include "disk/DriveListThread.h"
#include "ui/kit/ScanBarPages.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class CustomHeader;
class MyOverrideButton;
class MyTreeWidget;
class ProgressDlg;
class QLabel;
class QMovie;
class QTreeWidgetItem;

class ResumeZozozudiWdgt : public QWidget, public ResumeScanStep
{
    Q_OBJECT
public:
    // Connects the splash's WidgetDisable() to OnWidgetDisable.
    explicit ResumeZozozudiWdgt(QWidget *parent = nullptr);
    ~ResumeZozozudiWdgt() override;

    // The program-wide byte-count text (core/SizeOfDrive.h).
    static QString SizeOfDrive(qint64 size) { return ::SizeOfDrive(size); }

    // A storage device came or went: while the page is visible (and no
    // resume checks the drives) its drive list is rebuilt.
    virtual void RefreshDrivesIfVisible();

    // Rebuilds the list from the user store; the main window calls it each
    // time it brings the page in.
    void LoadSavedScanList();

    // --- Theme and language ---------------------------------------------------------
    // Heading grey 255 (Dark, Vibrant) or 19 (Light), 0 otherwise; the hint,
    // busy and status labels grey 255 (Dark, Vibrant), else 0.
    void ApplyThemePalette();
    // The Add and Remove pictures of the theme (empty sheets for no theme).
    void ApplyButtonStyle();
    // The theme's tree and scroll-bar sheets on the list; alternating rows in
    // Light and Dark.
    void ApplyScrollBarStyle();

    // "Incompatible Saved Scan": the file was saved by an older version.
    void ShowIncompatibleScanMessage();
    // True when `path` is listed exactly (letter case counts).
    bool IsFileListed(const QString &path) const;

    QThreadLoad m_resumeThread;
    QThreadLoad m_driveListThread;

    // --- Widgets ----------------------------------------------------------------------
    QLabel *m_pHeadingLabel = nullptr;
    QLabel *m_pInfoLabel = nullptr;
    MyTreeWidget *m_pScanList = nullptr;
    CustomHeader *m_pListHeader = nullptr;
    MyOverrideButton *m_pAddButton = nullptr;
    MyOverrideButton *m_pRemoveButton = nullptr;
    QLabel *m_pBusyLabel = nullptr;
    QLabel *m_pStatusLabel = nullptr;
    // Shown by the main window only while it is maximised.
    QLabel *m_pMaximizedSpacer = nullptr;
    QMovie *m_pBusyMovie = nullptr;
    ProgressDlg *m_pRefreshDlg = nullptr;

    // The paths listed so far from the settings array being read.
    QStringList m_listedPaths;
    // The chosen entry: its path and ResumeEntryType (6 lost-partition scan,
    // 7 scan).
    QString m_selectedPath;
    int m_selectedType = 0;
    // A resume has started the drive check and not finished with it.
    bool m_resumePending = false;
    // The refresh's wait dialog is up: it goes with the refresh, whatever
    // page is shown by then.
    bool m_refreshShown = false;
    // Continue came while a refresh ran: the resume goes on once the
    // refresh is over, instead of being dropped.
    bool m_continueAfterRefresh = false;
    // The texts of the last file read.
    QString m_volumeText;
    QString m_dateText;

    // --- The list ---------------------------------------------------------------------
    // Rebuilds the list from "LostVolumeSaveScan", then "SaveScanInformation";
    // files that are missing, foreign, of another version or kind are left out.
    void FillSavedScanList();
    // Checks of a scan-information file (first 3584 bytes); a file that
    // cannot be read or is too short fails every one.
    static bool CheckScanFileProduct(const QString &path);
    static bool CheckScanFileVersion(const QString &path);
    static bool IsSavedScanFile(const QString &path);
    static bool IsLostVolumeScanFile(const QString &path);
    // m_volumeText and m_dateText from the file's source block when it is of
    // that kind; unchanged otherwise.
    void ReadSavedScanInfo(const QString &path);
    void ReadLostVolumeScanInfo(const QString &path);
    // The page idle again; the list reloaded unless a resume is pending.
    void ResetPageState();
    // True when an entry's path equals `strImageFileName` exactly.
    bool AlreadyAdded(const QString &strImageFileName) const;

    // Test seam: when set, answers Add's file question in place of the dialog.
    std::function<QString()> AddFileAnswer;

    // --- Resuming ---------------------------------------------------------------------
    // A reader's word that the saved source is missing (from any thread).
    void SendHintOfDrive(const QString &hint);
    // Where a checked saved scan goes: a new result page that loads it
    // (`credential` and `keyFile` for a locked BitLocker source), and the
    // lost-partition page for a lost-partition scan. Set by the main window;
    // unset, the page says that resuming is not available yet.
    std::function<void(const QString &path)> OpenSavedScan;
    std::function<void(const QString &path, const QString &credential, bool keyFile)> OpenSavedVolumeScan;
    std::function<void(const QString &path)> GoResumedVolumeScan;

signals:
    void HintOfDrive(const QString &hint);

public slots:
    void OnContinue() override;
    void OnRefreshingList();
    void OnHintForConnectDrive(const QString &strHint);
    // The splash rebuilds the drive list: the page waits, disabled (only
    // while it is visible).
    void OnWidgetDisable();
    // The rebuild is over: the page is idle again.
    void OnLoadingDrive();
    void OnRefreshedShow();

    void OnAdd();
    void OnRemove();
    void OnSaveScanClicked(QTreeWidgetItem *item, int column);
    void OnItemDoubleClicked(QTreeWidgetItem *item, int column);
    void OnNotValidFile();
    void OnDefault();

private slots:
    void OnDriveRefreshingStart();
    void OnDriveRefreshingEnd();
    void OnDriveRefreshFinished();
    void OnMousePressed();

protected:
    void changeEvent(QEvent *event) override;

private:
    void BuildLayout();
    void RetranslatePage();
    // A new busy animation of the theme in m_pBusyLabel (the previous one
    // released).
    void StartBusyAnimation();
    QTreeWidgetItem *AddEntry(const QString &path, int type);
};
