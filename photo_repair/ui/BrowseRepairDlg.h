// The photo repair program's main window: a frameless dialog with two
// stacked pages, the photo list (frame) and the repair results with their
// preview (frame2). It lays itself out from its language's table times the
// program's scale, is dragged by its title strip, ignores Escape, and on
// closing asks first, stops a running repair, then empties the repair work
// folder.
//
// The repair of the checked photos runs on the window's repair thread
// (RepairCheckedFiles). Every read or change of a list happens in the GUI
// thread: the loop hands its row work over as queued calls, in order, and
// waits only where it needs a value, never past a stop or the close.
#pragma once

#include "photo_repair/engine/RepairRun.h"
#include "photo_repair/engine/RepairThread.h"
#include "photo_repair/ui/MainWindowForm.h"
#include "ui/repair_kit/LayoutTable.h"
#include "ui/repair_kit/TitleStripDrag.h"

#include <QDialog>
#include <QHash>
#include <QIcon>
#include <QSet>

#include <array>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class BackApplicationDlg;
class CloseApplicationDlg;
class CustomButton;
class MyTreeWidget;
class PopupMenu;
class QAction;
class QGraphicsPixmapItem;
class QMenu;
class QPushButton;
class QTimer;
class QTreeWidgetItem;
class ReferenceFileDlg;
class SavingFinishDlg;
class StopDlg;
class repairFinishDialog;

// The state of a row of the result list, kept as decimal text in its hidden
// column 4 (empty reads as 0).
enum class ResultRowState
{
    NotProcessed = 0,
    Stopped = 1,
    Failed = 2,
    NoOutput = 3,
    OutputRow = 4,
    Repaired = 5,
    QueuedForSample = 6,
    SampleTried = 7,
};

// One source row's button: its id (10000 up per run), the photo's name and
// the button in column 1 of the row.
struct RowButtonRecord
{
    quint32 id = 0;
    QByteArray name; // UTF-8
    CustomButton *button = nullptr;
};

class BrowseRepairDlg : public QDialog, public Ui::Q_Dialog, public RepairLoopOwner
{
    Q_OBJECT
public:
    explicit BrowseRepairDlg(QWidget *parent = nullptr);
    ~BrowseRepairDlg() override;

    // Places the window 25 pixels above the centre of the desktop.
    void CentreOnDesktop();
    static QPoint CentredOnDesktop(const QSize &desktop, const QSize &window);
    // The unscaled rectangles in force (the last language's fill).
    const LayoutTable &Layout() const { return m_layout; }
    // The title strip: 850 x 30 times the scale at the top-left corner.
    bool IsOnTitleBar(const QPoint &local) const { return m_drag.OnTitleStrip(local); }
    // Fills the table for the active language and applies it times the scale.
    void SetLanguageGeometry();
    // The pictures of the scale's set on the buttons, check boxes and
    // picture labels, and the progress bar's look.
    void ApplyDpiStyleSheets();
    // The big Add-files button's pictures, by scale and language.
    void SetAddFileButtonImages();

    MyTreeWidget *PhotoList() const { return m_photoList; }
    MyTreeWidget *ResultList() const { return m_resultList; }
    QPushButton *AddFilesOverlayBtn() const { return m_addFilesOverlay; }
    QPushButton *MoreToolsBtn() const { return m_moreTools; }
    // "Recover Data", "Recover Photo" (made and wired, never offered),
    // "Repair Video", "Monitor Drive".
    QAction *MoreToolsAction(int i) const { return m_moreToolsActions[size_t(i)]; }
    // Each page's flag button and its language menu (page 2's is null
    // until the results page first opens).
    QPushButton *LanguageButton(int page) const { return m_languageBtn[page]; }
    QMenu *LanguageMenu(int page) const { return m_languageMenu[page]; }
    // Page 2's flag button, disabled, with a new language menu: each time
    // the results page opens.
    void CreateLanguageMenu2();
    // The product keys a language choice is copied into.
    static QStringList SiblingKeys();
    // The flag buttons' look at a scale (empty between the picture sets).
    static QString LanguageFlagStyle(float scale);
    // The help page's code of a language (0 English ... 10 Hindi).
    static QString HelpPageCode(int language);
    // The last help page asked for; empty before the first.
    const QString &HelpTopicUrl() const { return m_helpTopicUrl; }
    // Builds the update checker below the window (it runs the check and
    // shows its own dialogs); without one the Update buttons say that
    // updates are not available yet.
    static inline std::function<QObject *(QWidget *window)> CreateUpdateChecker;
    // The update checker's answers, as the window's one-button notice.
    void ShowUpdateNotice(const QString &title, const QString &text) { ShowNotice(this, title, text); }
    CloseApplicationDlg *ExitQuestion() const { return m_exitQuestion; }
    StopDlg *StopQuestion() const { return m_stopQuestion; }
    BackApplicationDlg *BackQuestion() const { return m_backQuestion; }
    ReferenceFileDlg *SampleDialog() const { return m_referenceDlg; }
    QRepairThread &RepairThread() { return m_thread; }

    // The text of the photo list's "Size (KB)": bytes / 1024, truncated.
    static QString FormatSizeInKB(qint64 bytes);
    // True when the photo list already holds this file (its canonical path,
    // compared exactly); then the "Already added files" notice was shown.
    bool IsFileAlreadyListed(const QString &path);
    // The result list's columns, widths, fonts and look.
    void SetupRepairedListHeader();
    // The look of both lists by scale (empty above 2.0 and below 2.5).
    static QString ListStyleSheet(float scale);
    // A row's state (column 4).
    static ResultRowState RowState(const QTreeWidgetItem *row);

    const QList<std::shared_ptr<RowButtonRecord>> &RowButtons() const { return m_rowButtons; }
    int QueuedFileCount() const { return m_queuedFileCount; }
    bool HasFinishedRows() const { return m_hasFinishedRows; }

    // The multi-file dialog (parent, caption, start folder, filter); tests
    // put their own in.
    static inline std::function<QStringList(QWidget *, const QString &, const QString &, const QString &)> ChooseFiles;
    // The repair of one photo, on the repair thread (RepairOneFile); tests
    // put a recording one in.
    std::function<RepairOutcome(const QString &)> RepairPhoto;
    // The file filter of the add dialog.
    static QString ImageFilter();

    // The kind of HEIC photo a slice count names in the Advance Repair
    // advice; empty for a count no camera profile has.
    static QString HeicSampleKind(int slices);
    // A hint picture of the preview area: stem "preview1" (click a file to
    // preview it), "preview" (no preview available) or "notSupported", by
    // scale and language code ("EN" ...); empty where no picture exists
    // (a scale between the three sets).
    static QString HintPicture(const QString &stem, float scale, const QString &language);
    // Where the completion notice is shown; tests put their own in (the
    // notice is modal otherwise).
    static inline std::function<void(repairFinishDialog &)> RunCompletionNotice;
    // Ends the program after a sibling started; tests put their own in.
    static inline std::function<void()> QuitProgram;
    // The paths queued for the repair with a sample, and the photo's suffix.
    const QStringList &SampleQueue() const { return m_sampleQueue; }
    // The picture the preview shows, or null when it shows a hint.
    QGraphicsPixmapItem *PreviewItem() const { return m_previewItem; }

    // The repair thread's loops (RepairLoopOwner).
    void RepairCheckedFiles() override;
    void RepairJpegWithSample() override;
    void RepairHeicWithSample() override;

    // Saving the checked results (BrowseRepairSave.cpp). What one save did:
    // the checked rows it handled, the files it tried to copy, those written
    // and, for each that was not, its name and the reason.
    struct SaveOutcome
    {
        int handled = 0;
        int tried = 0;
        int written = 0;
        QStringList failures;
    };
    // The copy of every checked, visible row into the output folder that
    // BeginSavingResults prepared; the rows end unchecked, Save disabled.
    SaveOutcome SaveCheckedRepairedFiles(const QString &workFolder);
    // The folder chooser (parent, caption, start folder); tests put their
    // own in.
    static inline std::function<QString(QWidget *, const QString &, const QString &)> ChooseFolder;
    // Where the saving-finished dialog is shown; tests put their own in
    // (the dialog is modal otherwise).
    static inline std::function<void(SavingFinishDlg &)> RunSavingFinish;

public slots:
    void MinimiseWin();
    void CloseProcess();
    void DisplaySavedItems();
    // The More Tools entries: start the sibling program and end this one,
    // or say that it is not available and stay.
    void LaunchDataZozozudi();
    void LaunchVideoRepair();
    void LaunchDriveMonitor();
    void LaunchPhotoZozozudi();
    // A click on a page's menu button (already toggled by it) folds or
    // unfolds the rest of that page's tool bar in 22 steps of 15 ms.
    void OnMenuProduct();
    void OnSecondMenuProduct();
    // One step of the first or the second page's animation.
    void OnToolBarTimerSlot();
    void OnToolBarTimerSlot2();
    // The tool bar: the help page of the screen the user is on, a new
    // About box, the update check.
    void OnHelp();
    void onAbtDlg();
    void onUpdateWizard();


    // The photo list.
    void AddFilesProcess();
    void OnCheckBoxbtnClicked(bool checked);
    void OnRepairItemClicked(QTreeWidgetItem *item, int column);
    void RemoveFrmListProcess();

    // The repair run and the results page.
    void OnSaveWindow();
    void OnSaveCheckBoxbtnClicked(bool checked);
    void RepairFilesProcess();
    void SwitchToOriginalState();
    void OnAbortProcess();
    void OnClickedBackBtn();
    void StopProcess();
    void OnStopProcess();
    void OnRunProcess();
    void OnThumbnailHideChkBox(bool checked);
    // The end of a run: hint picture, texts, notice, row buttons, Save.
    void OnCompletionMsgBox();
    // A click on a result row: fold, the select-all box, Save, preview.
    void OnItemClicked(QTreeWidgetItem *item, int column);
    // "Save Repaired Files": the folder chosen, the questions, the copies and
    // the saving-finished dialog.
    void SaveImage();

    // The repair with a sample file.
    void OnClickAddReference(unsigned int id);
    void OnRefe_CheckBoxClicked();
    void ReferenceRepairProcess();

    // What the repair thread's signals do.
    void OnSetProgressBarValue(unsigned int count);
    void OnSetOverAllProgress(unsigned int value);
    void OnSetOverAllProgressOne(unsigned int value);
    void OnEnableProgressBar();
    void OnShowProgresslabel(const QString &progress, const QString &percent);
    void OnShowlabel();
    void OnShowProgress();
    void OnShowString();
    void OnExpandThumb(QTreeWidgetItem *item);
    void OnsetCustomButton(unsigned int row);
    void OnshowCustomButton(unsigned int position);
    void OnSelectAllLable();
    void OnShowThumblabl();
    void OnThumbChbox();
    void OnSetCheckBoxEnabled();

signals:
    void displayItem();
    void ShowProgressLabel(const QString &progress, const QString &percent);
    void ShowProgress();
    void Showlabel();
    void SetProgressBarValue(unsigned int count);
    void SetOverAllProgress(unsigned int value);
    void SetOverAllProgressOne(unsigned int value);
    void EnableProgressBar();
    void ExpandThumb(QTreeWidgetItem *item);
    void EnableOriginalState();
    void SetCheckBoxEnabled();
    void setCustomButton(unsigned int row);
    void SelectAllLable();
    void ShowThumblabl();
    void ThumbChbox();
    // The end of every run; the completion notice answers it.
    void CompletionMsgBox();
    void ShowString();
    void showCustomButton(unsigned int position);

protected:
    // A language change: the form's and the window's own texts, the
    // preview cleared, the size column by language, the layout.
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    // The flag button of page 1 with its menu and More Tools (once each).
    void CreateLanguageMenu();
    void CreateMoreToolsMenu();
    // Fills a language menu with the eleven unchecked entries wired to the
    // page's slots.
    QMenu *BuildLanguageMenu(int page);
    // The marks of the first or the second menu: the active language's
    // entry (English's when none is active); also fills the layout table
    // for the language, applied when the change event arrives.
    void CheckLanguageMenuItem();
    void CheckLanguageMenu2Item();
    void MarkLanguage(int page);
    // Makes `language` the interface language from page `page`'s menu.
    void SwitchLanguage(int language, int page);
    // The tool tips of About, Help, Update and Back on both pages.
    void SetToolBarTips();
    // A button's words over its picture: `text` in `ink`, the bold face.
    static void DressTextButton(QPushButton *button, const QColor &ink, const QString &text);
    // The list page's Add, Remove and Repair dressed so.
    void DressListButtons();
    void InitButtonsAndState();
    void ConnectSignals();
    void Init();
    // Empties and removes the repair work folder after a confirmed exit.
    void RemoveWorkFolder();
    // Starts a page's tool-bar animation on a new timer, replacing the one
    // running (one timer serves both pages).
    void StartToolBarAnimation(void (BrowseRepairDlg::*step)());
    // Shows or hides, by the page's menu button, the tool-bar item of the
    // step the progress has reached.
    void ToolBarStep(int page);
    // Asks a running repair to stop and waits for its thread, serving the
    // GUI thread's events meanwhile.
    void StopRunningRepair();
    // Lets a loop waiting for the GUI thread go on (after a stop or close).
    void WakeWaitingLoop();
    void SetupPhotoList();
    // The second page's description and heading while photos are repaired.
    void ShowRepairingHeading();
    // The select-all box after an add: checked, unchecked or partial.
    void UpdateSelectAllAfterAdd();

    // Runs work in the GUI thread and waits for its value; nothing, at once,
    // when a stop or the close is under way. Repair thread only.
    template <typename T>
    std::optional<T> AskGuiThread(std::function<T()> work);
    // Queues work for the GUI thread, behind the signals emitted before.
    void PostToGuiThread(std::function<void()> work);
    bool LoopMustStop() const;
    // A one-button notice over the window (title, message).
    void ShowNotice(QWidget *over, const QString &title, const QString &text);
    void LaunchSibling(const char *windowsName, int &launched);
    // The source row of the result list holding this path (column 2).
    QTreeWidgetItem *SourceRowOf(const QString &path) const;
    // The position of a source row's record in the row-button list; -1.
    int RecordPositionOf(const QTreeWidgetItem *source) const;
    // Calls work for every source row that has a button record, in item
    // order; returns the count of rows in state 4.
    int ForEachSourceButton(const std::function<void(QTreeWidgetItem *, ResultRowState, CustomButton *)> &work);
    // The outcome of one photo repaired with a sample: its output row, or
    // the row left in state 7. Repair thread.
    void ListSampleOutcome(const QString &path, const RepairOutcome &outcome, bool heic, quint32 done,
                           quint32 count);
    // The first steps of a sample run; false when the work folder cannot
    // be made.
    bool BeginSampleRun();

    // The end of a stopped run: the top-level row `first` and every row
    // after it, children included, in state 1.
    void MarkStoppedFrom(int first);
    // The output rows of source row r after its repair, and its state;
    // false when a stop was noticed on the way.
    bool ListOutputs(int r, const QString &path, const RepairOutcome &outcome);

    LayoutTable m_layout;
    TitleStripDrag m_drag;
    MyTreeWidget *m_photoList = nullptr;
    MyTreeWidget *m_resultList = nullptr;
    QPushButton *m_addFilesOverlay = nullptr;
    QPushButton *m_moreTools = nullptr;
    PopupMenu *m_moreToolsMenu = nullptr;
    std::array<QAction *, 4> m_moreToolsActions{};
    QMenu *m_languageMenu[2] = {nullptr, nullptr};
    QString m_helpTopicUrl;
    QPushButton *m_hiddenButton = nullptr;
    CloseApplicationDlg *m_exitQuestion = nullptr;
    StopDlg *m_stopQuestion = nullptr;
    BackApplicationDlg *m_backQuestion = nullptr;
    ReferenceFileDlg *m_referenceDlg = nullptr;
    QGraphicsPixmapItem *m_previewItem = nullptr;

    // The photo list.
    bool m_fileListReady = false;
    qint32 m_addedRowCount = 0;
    quint32 m_nextFileId = 0;
    // The canonical paths of the photo list's rows, with their counts.
    QHash<QString, int> m_listedPaths;
    QIcon m_jpegIcon, m_heicIcon, m_otherIcon;

    // The repair run.
    QRepairThread m_thread;
    QList<std::shared_ptr<RowButtonRecord>> m_rowButtons;
    quint32 m_nextButtonId = 10000;
    qint32 m_queuedFileCount = 0;
    bool m_hasFinishedRows = false;
    bool m_resultPageActive = false;
    // The repair with a sample: the button last pressed, the paths to
    // repair and the damaged photo's suffix.
    quint32 m_clickedButtonId = 0;
    QStringList m_sampleQueue;
    QString m_sampleSuffix;
    // Set once a sibling program started (the program then ends).
    int m_dataRecoveryLaunched = 0;
    int m_videoRepairLaunched = 0;
    int m_driveMonitorLaunched = 0;
    int m_photoRecoveryLaunched = 0;
    std::atomic<bool> m_closing{false};
    // While the loop works through the photos (the row buttons' colour).
    std::atomic<bool> m_runActive{false};
    std::mutex m_waitMutex;
    std::condition_variable m_waitWake;
    // Each page's language button, once the language menus exist.
    QPushButton *m_languageBtn[2] = {nullptr, nullptr};
    std::unique_ptr<QTimer> m_toolBarTimer;
    float m_toolBarProgress = 0.0f;

public:
    QTimer *ToolBarTimer() const { return m_toolBarTimer.get(); }
    float ToolBarProgress() const { return m_toolBarProgress; }
};

// The window's table for a language (0 English, 1 to 10 DE, FR, IT, ES,
// JA, CN, KO, DU, BR, HI), unscaled.
LayoutTable MainWindowLayout(int language);
