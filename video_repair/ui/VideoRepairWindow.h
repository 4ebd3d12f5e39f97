// The video repair program's main window: a frameless widget on the form of
// two stacked pages, the start page (AddFile_frame: the videos to repair)
// and the repair page (frame_2: the run, its results and saving). It holds
// the repair and the saving worker by value (both idle until a job is handed
// over), lays itself out from its language's table times its scale, styles
// itself with the pictures of the scale's set, is dragged by its title
// strip, fades in, slides its tool bars in and out, and leads to the sibling
// programs, the About box and the choice of the output folder. Roads whose
// work is not built yet answer "not available yet".
#pragma once

#include "ui/repair_kit/LayoutTable.h"
#include "ui/repair_kit/TitleStripDrag.h"
#include "video_repair/engine/ThreadFileSaving.h"
#include "video_repair/engine/ThreadVideoRepair.h"
#include "video_repair/ui/MainWindowForm.h"

#include <QStringList>
#include <QWidget>

#include <functional>

class InfoDlgClass;
class MyTreeWidget;
class PopupMenu;
class QAction;
class QPushButton;
class QTimer;
class QTreeWidgetItem;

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

    // The unscaled rectangles in force (the last language's table).
    const LayoutTable &Layout() const { return m_layout; }
    // The picture folder of the window at `scale`: 96-DPI at exactly 1.0,
    // 125-DPI at exactly 1.25, 144-DPI for every other scale.
    static QString PictureFolderOf(float scale);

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
    // The folder chooser of ChangeDestPath (default: the system's, from the
    // home folder); empty when cancelled.
    static inline std::function<QString(const QString &title)> ChooseFolder;
    // How the program ends after a sibling started (default:
    // QCoreApplication::quit, which skips the exit question).
    static inline std::function<void()> QuitProgram;
    // The update checker: built with the window as parent, it runs the check
    // and shows its own dialogs. None is installed yet: no check runs.
    static inline std::function<QWidget *(QWidget *window)> CreateUpdateChecker;

signals:
    // A road that is not built yet was asked for (its slot's name); the user
    // reads "not available yet".
    void RoadNotAvailable(const QString &road);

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

    // The repair thread's progress widgets.
    void OnShowProgressBar();
    void OnSetProgressBarRange(quint32 range);
    void OnsetProgressvalue(quint32 value);
    void OnShowOverAllProgressBar();

    // Roads of the video list, the repair page, saving, help, update and the
    // language menus: not built yet.
    void OnAddMOVFile();
    void OnRemoveMOVFile();
    void OnRepairMOVFiles();
    void OnStop();
    void OnClickedSaveButton();
    void OnBackBtnClicked();
    void OpenHelp();
    void onUpdateWizard();
    void OnCheckBoxbtnClicked(bool checked);
    void OnSelectAllClicked(bool checked);
    void OnRepairItemClicked(QTreeWidgetItem *item, int column);
    void OnLanguageMenu();
    void OnProgressValue(uint index);
    void OnProgressFinish();
    void OnWriteProcessingStatus(const QString &fileName);
    void OndisableAddReferenceBtn();
    void OnFileNameLabel(const QString &fileName);
    void OnWriteStatus(bool repaired, bool repairedOther, const QString &fileName, bool previewChoice);
    void OnWriteAVIFileStatus(bool hasVideo_Strh, const QString &fileName);
    void OnOverAllProgressBarMax(uint videos);
    void OnOverAllProgressValue(uint done, uint percent);
    void OnRepairFinish();
    void OnProcessAborted();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void SetTextsAndFonts();
    void ApplyPictures();
    void SecondStage();
    void ConnectAll();
    void RestartToolBar(void (VideoRepairWindow::*step)());
    void StepToolBar(bool firstPage);
    void LaunchSibling(const QString &windowsName);
    void NotAvailableYet(const char *road);
    void Notify(const QString &text);

    LayoutTable m_layout;
    TitleStripDrag m_drag;
    QString m_addFileStyle;
    InfoDlgClass *m_notice = nullptr;
};

// Moves the window to the centre of the whole desktop, 25 pixels higher.
void CenterOnDesktop(QWidget *window);
