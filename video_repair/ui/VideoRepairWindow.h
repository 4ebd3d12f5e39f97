// The video repair program's main window: a frameless widget on the form of
// two stacked pages, the start page (AddFile_frame: the videos to repair)
// and the repair page (frame_2: the run, its results and saving). It holds
// the repair and the saving worker by value (both idle until a job is handed
// over), lays itself out from its language's table times its scale, styles
// itself with the pictures of the scale's set, is dragged by its title
// strip, fades in, slides its tool bars in and out, and leads to the sibling
// programs, the About box and the choice of the output folder.
#pragma once

#include "ui/repair_kit/LayoutTable.h"
#include "ui/repair_kit/TitleStripDrag.h"
#include "video_repair/engine/ThreadFileSaving.h"
#include "video_repair/engine/ThreadVideoRepair.h"
#include "video_repair/ui/MainWindowForm.h"

#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

class AdvancedRepairDlg;
class CloseApplicationDlg;
class CustomButton;
class InfoDlgClass;
class MyTreeWidget;
class PopupMenu;
class QAction;
class QMenu;
class ReferenceRepairedDlg;
class SaveDlgClass;
class StopDlg;
class repairFinishDialog;
class VideoDialog;
class QLabel;
class QPushButton;
class QTimer;
class QTreeWidgetItem;

// One row of the repair list beside its tree item: the row's id (its
// video's place in the start page's list), the source video and the row's
// action button. Row n of RepairView belongs to record n.
struct RepairViewRecord
{
    unsigned int Id = 0;
    QString SourcePath;
    CustomButton *Button = nullptr;
};

// The state of a repair-list row, kept untranslated beside its status text
// (the status column's user role): the texts are translated and never read.
enum class RepairRowState { Queued, Processing, Repaired, NotRepaired, Failed, Aborted };

class VideoRepairWindow : public QWidget, public Ui::VideoRepairWin
{
    Q_OBJECT
public:
    explicit VideoRepairWindow(QWidget *parent = nullptr);
    ~VideoRepairWindow() override;

    ThreadVideoRepair RepairThread;
    ThreadFileSaving SavingThread;

    MyTreeWidget *VideoList = nullptr;  // the start page's videos
    MyTreeWidget *RepairView = nullptr; // the repair page's results
    QPushButton *MoreToolBtn = nullptr;
    QPushButton *LanguageBtn_1 = nullptr;
    QPushButton *LanguageBtn_2 = nullptr;
    PopupMenu *MoreToolMenu = nullptr;
    QAction *RecoverDataAction = nullptr;
    QAction *RepairPhotoAction = nullptr;
    QAction *MonitorDriveAction = nullptr;
    QAction *RecoverPhotoAction = nullptr; // built and connected, never in the menu
    // The language menus of the start page's and the repair page's flag
    // buttons, eleven checkable entries each in the order of UiLanguage.
    QMenu *LanguageMenu_1 = nullptr;
    QMenu *LanguageMenu_2 = nullptr;

    // The dialogs made once and shown again and again (the sample-video
    // dialog is gKinoveld.ReferenceDialog).
    StopDlg *StopConfirmDialog = nullptr;
    SaveDlgClass *SaveDialog = nullptr;
    ReferenceRepairedDlg *ReferenceRepairedDialog = nullptr;
    CloseApplicationDlg *CloseDialog = nullptr;
    repairFinishDialog *RepairFinishedDialog = nullptr;

    QTimer *FadeTimer = nullptr;
    float FadeOpacity = 0.0f;
    // One timer for both pages' tool-bar slides: starting one ends the other.
    QTimer *ToolBarTimer = nullptr;
    float ToolBarProgress = 0.0f;
    float ToolBarStep = 0.05f;
    int ToolBarInterval = 15;
    int NextFileId = 2;
    bool ListShown = false;
    int BaseWidth = 850;
    int BaseHeight = 600;
    QStringList PendingAdvanceRepair;
    QList<RepairViewRecord> RepairViewRecords;
    RepairViewRecord CurrentRowButton; // the record a row operation looked up last
    QString HelpPageUrl;               // the help page opened last; empty before

    // Repair-list columns: 0 name and check, 1 repaired output, 8 status,
    // 9 action button, 10 progress ("0" queued, "1" processing, "2" done),
    // 11 result ("1" repaired, "0" not), 12 source, 13 queue ("4" queued,
    // "5" taken up, "-1" aborted), 14 preview choice.
    enum RepairColumn {
        NameColumn = 0,
        OutputColumn = 1,
        StatusColumn = 8,
        ActionColumn = 9,
        ProgressColumn = 10,
        ResultColumn = 11,
        SourceColumn = 12,
        QueueColumn = 13,
        PreviewColumn = 14
    };
    // Appends a queued row for `sourcePath` whose repaired file is to be
    // `outputPath`, checked, with its action button (no text) and record.
    QTreeWidgetItem *AddQueuedRepairRow(unsigned int id, const QString &sourcePath, const QString &outputPath);
    // The row's status text (translated now), its state and the colour. A
    // repaired row that kept only part of its video reads "Partly repaired:
    // 1.1 s of about 4 s".
    void SetRowStatus(QTreeWidgetItem *row, RepairRowState state, const QColor &colour);
    static RepairRowState RowState(const QTreeWidgetItem *row);
    // What a repaired row's video kept when the repair was a partial one
    // ("1.1 s of about 4 s"); empty for a whole one.
    static QString KeptPart(const QTreeWidgetItem *row);
    // The save summary's lines for partly repaired videos ("name: what it
    // kept" each), under their heading.
    static QString PartlyRepairedLines(const QStringList &partly);
    // The record of the row at `index` (also kept in CurrentRowButton).
    const RepairViewRecord &RecordOfRow(int index);
    // The repair list's widths of columns 0, 1, 2, 6, 7, 8 and 9 by language
    // at the 96-DPI step, and the start page's list widths of columns 0, 1,
    // 2, 7 and 8 after a language change.
    static void RepairViewColumnWidths(int language, int widths[7]);
    static void VideoListWidthsAfterSwitch(int language, int widths[5]);
    // The help page of `topic` ("about-kinoveld", ...) in `language` under
    // `site`.
    static QString HelpPageAddress(const QString &site, int language, const QString &topic);

    // The unscaled rectangles in force (the last language's table).
    const LayoutTable &Layout() const { return m_layout; }
    // The picture folder of the window at `scale`: 96-DPI at exactly 1.0,
    // 125-DPI at exactly 1.25, 144-DPI for every other scale.
    static QString PictureFolderOf(float scale);

    // The start page's list: the accepted suffixes (letter case as listed),
    // the header's look by scale, and the column widths by language.
    static bool IsVideoSuffix(const QString &suffix);
    static QString VideoListHeaderSheet(float scale);
    static void VideoListColumnWidths(int language, int widths[4]);

    // The flag buttons' pictures by scale: the first with its hover picture,
    // the repair page's without; empty between the picture sets.
    static QString LanguageFlagSheet(float scale, bool secondPage);
    // The repair page's language menu, built anew at every repair start; its
    // button stays disabled.
    void CreateMenuBar2();
    // Marks the active language in a menu and lays the window out for it.
    void UpdateLanguageMenu();
    void UpdateLanguageMenu2();

    // The title strip: (0, 0) to 602 x 30 times the scale, edges inside.
    bool IsPointInTitleStrip(const QPoint &point) const { return m_drag.OnTitleStrip(point); }
    // Reads "LanguageType" and "OptionShowAsDisabled", sets the language and
    // lays every widget out from the language's table times the scale, the
    // window at 850 x 600 times the scale.
    void ApplyWindowLayout();
    // The layout, the widgets the window places itself and the pictures of
    // the set, at the current scale (gRepairProgram.Scale).
    void LayOut();
    // While the window is larger than `area` and its scale is not 1.0: the
    // scale's next lower step (1.0 where there is none) and the layout at it.
    // The constructor fits the window to the first screen's work area.
    void FitWidgetToScreen(const QSize &area);
    // Before the first show: opacity 0, the window icon, the 30 ms fade timer.
    void StartFadeIn();
    // After the first show: the automatic update check (when a checker is
    // installed) and the window's one About box.
    void FinishStartUp();

    // What the window asks of its surroundings; tests put their own in.
    // A notice with one OK (default: InfoDlgClass, modal, on the window).
    static inline std::function<void(QWidget *window, const QString &text)> ShowNotice;
    // The videos chosen to add (default: the system's multi-file dialog);
    // empty when cancelled.
    static inline std::function<QStringList(QWidget *window, const QString &caption, const QString &filter)>
        ChooseVideos;
    // The folder chooser of ChangeDestPath (default: the system's, from the
    // home folder); empty when cancelled.
    static inline std::function<QString(const QString &title)> ChooseFolder;
    // How the program ends after a sibling started (default:
    // QCoreApplication::quit, which skips the exit question).
    static inline std::function<void()> QuitProgram;
    // The update checker: built with the window as parent, it runs the check
    // and shows its own dialogs. None installed: no check runs.
    static inline std::function<QWidget *(QWidget *window)> CreateUpdateChecker;
    // The update checker's answers in the window's notice: the text alone
    // under the program's name, a failure's heading above its text.
    void ShowUpdateNotice(const QString &title, const QString &text)
    {
        Notify(title == QLatin1String("Kinoveld") ? text : title + QStringLiteral("\n\n") + text);
    }

public slots:
    void OnItemClicked(QTreeWidgetItem *item, int column);
    void MinimiseWin();
    void CloseProcess();
    void Init();
    void OnMenuProduct();
    void OnSecondMenuProduct();
    void OnToolBarTimerSlot();
    void OnToolBarTimerSlot2();
    void OnTimerSlot();
    void MoreTool();
    void LaunchDataZozozudi();
    void LaunchPhotoRepair();
    void LaunchDriveMonitor();
    void LaunchPhotoZozozudi();
    void OnAboutBtnClicked();
    void ChangeDestPath();

    // The video list of the start page.
    void OnAddMOVFile();
    void OnRemoveMOVFile();
    void OnCheckBoxbtnClicked(bool checked);

    // The language menus.
    void CreateMenuBar();

    // The repair thread's progress widgets.
    void OnShowProgressBar();
    void OnSetProgressBarRange(quint32 range);
    void OnsetProgressvalue(quint32 value);
    void OnShowOverAllProgressBar();

    // The repair page: its start, the list's reports, stop, saving, help and
    // update.
    void OnRepairMOVFiles();
    void OnStop();
    void OnClickedSaveButton();
    void OnBackBtnClicked();
    void OpenHelp();
    void onUpdateWizard();
    void OnSelectAllClicked(bool checked);
    void OnRepairItemClicked(QTreeWidgetItem *item, int column);
    void OnProgressValue(uint index);
    void OnProgressFinish();
    void OnWriteProcessingStatus(const QString &fileName);
    void OndisableAddReferenceBtn();
    void OnFileNameLabel(const QString &fileName);
    void OnWriteStatus(bool repaired, bool repairedOther, const QString &fileName, bool previewChoice);
    void OnWriteAVIFileStatus(bool hasVideo_Strh, const QString &fileName);
    // The job's report after a video's status: the reason a video was not
    // repaired becomes its status cell's tooltip.
    void OnVideoReport(const QString &fileName, bool repaired, const QString &outputPath, const QString &detail);
    // Between a video's status and its report: the repair kept only part of it.
    void OnPartialRepair(const QString &fileName, const QString &kept);
    void OnOverAllProgressBarMax(uint videos);
    void OnOverAllProgressValue(uint done, uint percent);
    void OnRepairFinish();
    void OnProcessAborted();
    // A row's action button: the player on a repaired video, the advanced
    // repair dialog for one awaiting action.
    void OnClickPreviewBtn(unsigned int id);
    // A double click on the path column plays the repaired file.
    void OnDoubleClicked(QTreeWidgetItem *item, int column);
    // The sample video's dialog: "Apply to all files of same format." and
    // Repair, which starts the advance repair with the sample.
    void OnRefe_CheckBoxClicked();
    void OnRepairRefrenceFile();

    // The stop question's answers, the save dialog's hand-offs.
    void OnStopProcess();
    void OnRunProcess();
    void OnSavedMsg();
    void OnUnhide();
    void OnCustomLocation(const QString &folder);
    // What the copy reported before its end: the end message tells it.
    void OnSaveSummary(uint saved, const QStringList &failures);

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void SetTextsAndFonts();
    void SetToolTips();
    void ApplyResult(bool repaired, const QString &fileName, const bool *previewChoice);
    void StyleActionButton(CustomButton *button, const QString &text, const char *sheet, const QColor &colour);
    void RetranslateRepairRows();
    void SetRepairHeadings();
    void SetRepairViewHeaders();
    void SetVideoListHeaders();
    void SetListPageTexts();
    bool AnyRowNotRepaired() const;
    int CheckedRepairRows() const;
    void StyleOutcomeButton(CustomButton *button);
    // Every row in grey with its outcome's button while a job or a copy
    // starts; the rows not repaired are unchecked.
    void ShowRowsWhileBusy();
    // Starts the player on `path` (not waited for); without a player on
    // this system, the desktop's player gets the file.
    void ShowPreviewPlayer(const QString &path);
    void RemoveUnsavedOutputs();
    void ReleaseDialogs();
    void ShowMessage(VideoDialog *dialog, QLabel *label, const QString &text);
    void ApplyPictures();
    void SecondStage();
    void ConnectAll();
    void RestartToolBar(void (VideoRepairWindow::*step)());
    void StepToolBar(bool firstPage);
    void LaunchSibling(const QString &windowsName);
    void ApplyLanguageGeometry(int language);
    QMenu *BuildLanguageMenu(bool secondPage);
    void MarkLanguage(QMenu *menu);
    void SwitchLanguage(int language, bool secondPage);
    void SetUpVideoList();
    void ApplySelectAllRule();
    void Notify(const QString &text);

    LayoutTable m_layout;
    TitleStripDrag m_drag;
    QString m_addFileStyle;
    InfoDlgClass *m_notice = nullptr;
    int m_showAsDisabled = 0;
    // How often each file (by ListedPathKey) is listed.
    QHash<QString, int> m_listedPaths;
    // The row of the video the job took up last; -1 when none.
    int m_processingRow = -1;
    // The row the last status went to, until the job's report for it.
    int m_reportRow = -1;
    // The copy handed to SavingThread last: how many files, and its summary.
    int m_filesToSave = 0;
    uint m_filesSaved = 0;
    QStringList m_saveFailures;
    // Of those files, the partly repaired ones: "name: what it kept".
    QStringList m_partlySaved;
    // The advanced-repair dialog opened last.
    QPointer<AdvancedRepairDlg> m_advancedRepair;
};

// A size in bytes as the lists show it in MiB: at most 8 significant digits
// in plain notation, cut (not rounded) two digits after the point.
QString FormatSizeMB(qint64 bytes);

// Moves the window to the centre of the whole desktop, 25 pixels higher.
void CenterOnDesktop(QWidget *window);
