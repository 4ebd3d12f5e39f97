/*
 * Builds and runs the main window of the video repair program: a start page for adding videos and
 * a second page for repairing and saving them. The constructor creates the widgets the form lacks,
 * starts the tool-bar slide, creates the dialogs, connects the signals and lays the window out at
 * a scale that suits the screen. Scale and language live in gRepairProgram, where LayOut and
 * ApplyPictures read them. User actions come in as clicks, while the repair and saving threads
 * report through signals that slots here turn into widget changes. Timers drive the slides and the
 * fade-in.
 */
#include "video_repair/ui/VideoRepairWindow.h"

#include "core/StartupChoices.h"
#include "core/window/WindowHelpers.h"
#include "platform/Platform.h"
#include "platform/SettingsStore.h"
#include "ui/repair_kit/AboutDlg.h"
#include "ui/repair_kit/RepairProgram.h"
#include "ui/repair_kit/RepairWidgets.h"
#include "video_repair/engine/VideoRepairState.h"
#include "video_repair/ui/KinoveldProgram.h"
#include "video_repair/ui/VideoDialogs.h"
#include "video_repair/ui/VideoLayouts.h"
#include "video_repair/ui/VideoMessageDialogs.h"
#include "video_repair/ui/VideoPictures.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFrame>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QTreeWidgetItemIterator>
#include <QtDebug>

#include <climits>

namespace {

QFont Semibold(const char *family, int points)
{
    QFont font(QLatin1String(family), points);
    font.setBold(true);
    return font;
}

// Colours the text for all three palette groups, so it stays the same when the window is inactive
// or the button disabled.
void SetButtonTextColour(QPushButton *button, const QColor &colour)
{
    QPalette palette = button->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::ButtonText, colour);
    button->setPalette(palette);
}

// A button's pictures; null: no such state. `minimum` adds the 20 x 20
// minimum to the first rule; `enabledRule` writes the first rule for the
// enabled state. "%e" in a name is the set's ending of the row.
struct ButtonPictures
{
    // Object names that ApplyPictures looks up with findChild. They must match the names in the
    // form, because a name that is not found is skipped without a message.
    std::initializer_list<const char *> buttons;
    const char *normal;
    const char *hover;
    const char *pressed;
    const char *disabled;
    bool minimum;
    bool enabledRule;
};

// Rows with both a pressed and a disabled picture (help, about, update) get different rules in the
// 144-DPI set. As an example of the endings, "M-N%m" becomes "M-N.bmp" at scale 1.25 and "M-N.png"
// at other scales, while "Update -N%u" ends in ".bmp" at scale 1.0 and ".BMP" otherwise. Resource
// names are case-sensitive, so the case matters.
const ButtonPictures kButtonPictures[] = {
    {{"AddFileBtn"}, "img_Add.png", "img_AddHover.png", nullptr, nullptr, false, false},
    {{"pushButton"}, "Repair.png", nullptr, nullptr, nullptr, true, false},
    {{"RemoveBtn"}, "Remove_Normal.png", "Remove_selected.png", nullptr, "Remove_Disable.png", true, false},
    {{"RepairBtn"}, "Repair.png", nullptr, nullptr, "Repair- Disable.png", false, true},
    {{"saveBtn"}, "Save Repaired Files2.png", nullptr, nullptr, "Save Repaired Files.png", false, true},
    {{"stopBtn"}, "stop.png", nullptr, nullptr, nullptr, false, true},
    {{"PreviewBtn"}, "Preview.png", nullptr, nullptr, "Preview-Disable.png", false, true},
    {{"BackBtn"}, "Back_Nor.bmp", "Back_H.bmp", nullptr, "Back-Disable.bmp", false, true},
    {{"MenuBtn_1", "MenuBtn_2"}, "M-N%m", "M-H%m", nullptr, "M-D%m", false, true},
    {{"HelpBtn_1", "HelpBtn_2"}, "help-N.bmp", "help-H.bmp", "help-H.bmp", "help_D.bmp", false, false},
    {{"AbutBtn_1", "AbutBtn_2"}, "Info-N.bmp", "Info-H.bmp", "Info-H.bmp", "Info-D.bmp", false, false},
    {{"UpdateBtn_1", "UpdateBtn_2"}, "Update -N%u", "Update -H%u", "Update -H%u", "Update -D%u", false, false},
    {{"MiniMaBtn", "MiniMiseBtn2"}, "m1b.png", "m1.png", "m1a.png", nullptr, true, false},
    {{"maximaBtn", "MaximiazeBtn_2"}, "m 2b.png", "m 2a.png", "m 2.png", nullptr, true, false},
    {{"closeBtn", "closeBtn_2"}, "close_2.png", "close.png", "close_1.png", nullptr, true, false},
};

// One step of a tool-bar slide: what a checked toggle shows and an unchecked
// one hides, on the first page and on the repair page ("" for nothing).
struct SlideStep
{
    // Compared for equality with the rounded progress, so a value that is not a multiple of
    // ToolBarStep would never be reached.
    float progress;
    const char *shownFirst;
    const char *shownSecond;
    const char *hiddenFirst;
    const char *hiddenSecond;
};

// Hiding runs through the items in exactly the reverse order of showing: the last one shown,
// SeperateLbl_5 at 0.8, is the first one hidden, at 0.3. A new item needs a place in both orders.
const SlideStep kSlideSteps[] = {
    {0.1f, "SeperateLbl_1", "SeperateLbl_2", "", ""},
    {0.2f, "LanguageBtn_1", "LanguageBtn_2", "", ""},
    {0.3f, "SeperateLbl_3", "SeperateLbl_6", "SeperateLbl_5", "SeperateLbl_8"},
    {0.4f, "AbutBtn_1", "AbutBtn_2", "UpdateBtn_1", "UpdateBtn_2"},
    {0.5f, "HelpBtn_1", "HelpBtn_2", "SeperateLbl_4", "SeperateLbl_7"},
    {0.6f, "SeperateLbl_4", "SeperateLbl_7", "HelpBtn_1", "HelpBtn_2"},
    {0.7f, "UpdateBtn_1", "UpdateBtn_2", "AbutBtn_1", "AbutBtn_2"},
    {0.8f, "SeperateLbl_5", "SeperateLbl_8", "SeperateLbl_3", "SeperateLbl_6"},
    {0.9f, "", "", "LanguageBtn_1", "LanguageBtn_2"},
    {1.0f, "", "", "SeperateLbl_1", "SeperateLbl_2"},
};

} // namespace

// Places the window by the size of the whole virtual desktop, 25 pixels above the middle. On a
// desktop of 1920 x 1080, a window of 850 x 600 goes to x = 535 and y = 240 - 25 = 215. Without a
// screen it stays where it is.
void CenterOnDesktop(QWidget *window)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect desktop = screen->virtualGeometry();
    window->move((desktop.width() - window->width()) / 2, (desktop.height() - window->height()) / 2 - 25);
}

QString VideoRepairWindow::PictureFolderOf(float scale)
{
    // Comparing floats for equality works here because 1.0 and 1.25 are stored exactly. Any other
    // scale, such as 1.5 or 1.75, takes the 144-DPI set.
    if (scale == 1.0f)
        return QStringLiteral(":/images/96-DPI/");
    if (scale == 1.25f)
        return QStringLiteral(":/images/125-DPI/");
    return QStringLiteral(":/images/144-DPI/");
}

VideoRepairWindow::VideoRepairWindow(QWidget *parent)
    : QWidget(parent), m_drag(602, &gRepairProgram.DialogDragActive)
{
    // Must come before anything that loads a picture; resource paths that are not registered yet
    // would simply give empty pictures.
    InitVideoRepairPictures();
    setupUi(this);
    BaseHeight = 600;
    BaseWidth = 850;
    gRepairProgram.MainWindow = this;
    TakeLayoutScale();
    SetTextsAndFonts();

    // These widgets are not in the form. They get object names because style sheets and slide
    // steps find some of them by name, and they must exist before MoreTool, SecondStage and LayOut
    // use them.
    MoreToolBtn = new QPushButton(AddFile_frame);
    MoreToolBtn->setObjectName(QStringLiteral("MoreToolBtn"));
    RepairView = new MyTreeWidget(frame_2);
    RepairView->setObjectName(QStringLiteral("RepairView"));
    RepairView->hide();
    LanguageBtn_1 = new QPushButton(AddFile_frame);
    LanguageBtn_1->setObjectName(QStringLiteral("LanguageBtn_1"));
    LanguageBtn_1->setToolTip(tr("Language"));
    LanguageBtn_2 = new QPushButton(frame_2);
    LanguageBtn_2->setObjectName(QStringLiteral("LanguageBtn_2"));
    LanguageBtn_2->setToolTip(tr("Language"));
    LanguageBtn_2->setEnabled(false);
    VideoList = new MyTreeWidget(AddFile_frame);
    VideoList->setObjectName(QStringLiteral("VideoList"));
    VideoList->hide();

    ToolBarProgress = 0.0f;
    ToolBarInterval = 15;
    ToolBarStep = 0.05f;
    // Must be null before Init, because RestartToolBar deletes whatever timer this points to.
    ToolBarTimer = nullptr;
    for (QPushButton *toggle : {MenuBtn_1, MenuBtn_2}) {
        toggle->setCheckable(true);
        toggle->setChecked(false);
    }
    CreateMenuBar();
    Init();
    MoreTool();

    const QString progressStyle = QStringLiteral(
        "QProgressBar:horizontal {border: 1px solid gray;border-radius: 2px;background: white;padding: 0px;"
        "text-align: right;}QProgressBar::chunk:horizontal {background: qlineargradient(x1: 0, y1: 0.5, x2: 1, "
        "y2: 0.5, stop: 0 green);}");
    FileProgress->setStyleSheet(progressStyle);
    overAllProgess_2->setStyleSheet(progressStyle);

    SetToolTips();
    connect(RepairView, &QTreeWidget::itemClicked, this, &VideoRepairWindow::OnRepairItemClicked);

    // A frameless window has no title bar from the system, so moving, minimising and closing are
    // handled by this class's own mouse events and buttons.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::CustomizeWindowHint);
    FadeTimer = nullptr;
    NextFileId = 2;
    // The dialogs and connections come first, then the layout, and only then the check against the
    // screen, since FitWidgetToScreen needs the window's real size.
    SecondStage();
    LayOut();
    const QList<QScreen *> screens = QGuiApplication::screens();
    // Without a screen the area is 0 x 0, which nothing fits, so the scale goes down to 1.0.
    FitWidgetToScreen(screens.isEmpty() ? QSize(0, 0) : screens.first()->availableGeometry().size());
}

VideoRepairWindow::~VideoRepairWindow()
{
    // The timer is made without a parent, so Qt's deletion of child objects does not reach it.
    delete ToolBarTimer;
    // The message and the sample-video dialog have no parent.
    delete ReferenceRepairedDialog;
    // Goes through the shared pointer in gKinoveld, which the advanced-repair dialog reads as
    // well. Deleting null does nothing, so a dialog already gone is no problem.
    delete gKinoveld.ReferenceDialog.data();
    // Cleared only while it still points here, so that a window registered later is not lost.
    if (gRepairProgram.MainWindow == this)
        gRepairProgram.MainWindow = nullptr;
}

void VideoRepairWindow::SetToolTips()
{
    AddFileBtn->setToolTip(tr("Add"));
    RemoveBtn->setToolTip(tr("Remove"));
    BackBtn->setToolTip(tr("Back"));
    for (QPushButton *about : {AbutBtn_1, AbutBtn_2})
        about->setToolTip(tr("About"));
    for (QPushButton *help : {HelpBtn_1, HelpBtn_2})
        help->setToolTip(tr("Help"));
    for (QPushButton *update : {UpdateBtn_1, UpdateBtn_2})
        update->setToolTip(tr("Update"));
}

// Runs in the constructor and once more at the end of SecondStage, so it only sets values and
// never adds anything.
void VideoRepairWindow::SetTextsAndFonts()
{
    const QFont buttonFont = Semibold("Segoe UI Semibold", 10);
    const std::pair<QPushButton *, const char *> buttons[] = {
        {pushButton, "Add Videos"}, {RepairBtn, "Repair"}, {saveBtn, "Save Repaired Files"}, {stopBtn, "Stop"}};
    for (const auto &[button, text] : buttons) {
        button->setText(tr(text));
        button->setFont(buttonFont);
        SetButtonTextColour(button, Qt::white);
    }
    label_5->setText(tr("Add Your Corrupt Videos to Repair"));
    label_5->setFont(Semibold("Segoe UI semibold", 14));
    label_6->setText(tr("Repair Your Videos"));
    label_6->setFont(Semibold("Segoe UI semibold", 12));
    label_7->setText(tr("Click 'Repair' button to fix corrupted videos. This may take a while depending on the number "
                        "of videos and their size"));
}

void VideoRepairWindow::SecondStage()
{
    // Puts the window into its opening state: flags reset, dialogs created, start page shown with
    // its list hidden. It ends with ConnectAll, which needs the dialogs created here.
    ListShown = false;
    gVideoRepair.ReferenceRepairMode = false;
    label_6->hide();
    label_7->hide();
    gKinoveld.StartPageShown = true;
    m_notice = new InfoDlgClass(this);
    StopConfirmDialog = new StopDlg(this);
    SaveDialog = new SaveDlgClass(this);
    ReferenceRepairedDialog = new ReferenceRepairedDlg(nullptr);
    CloseDialog = new CloseApplicationDlg(this);
    // This dialog has no parent and is held globally, so one left from before is deleted first.
    // The two connections below belong to the new object and have to be made again with it.
    delete gKinoveld.ReferenceDialog.data();
    gKinoveld.ReferenceDialog = new ReferenceFileDlg(this, QString());
    connect(gKinoveld.ReferenceDialog->refe_CheckBox, &QCheckBox::clicked, this,
            &VideoRepairWindow::OnRefe_CheckBoxClicked);
    connect(gKinoveld.ReferenceDialog->RefRepairBtn, &QPushButton::clicked, this,
            &VideoRepairWindow::OnRepairRefrenceFile);
    RepairFinishedDialog = new repairFinishDialog(this, 0, 0);

    for (QPushButton *link : {referenceLinkBtn, ChnageLoc_Btn, ChnageLoc_Btn_2})
        link->setStyleSheet(QStringLiteral("border:none"));
    AddFile_frame->setAutoFillBackground(true);
    AddFile_frame->setStyleSheet(QStringLiteral("background-color:white;"));
    frame_2->setStyleSheet(QStringLiteral("background-color:white;"));

    // The element type is spelled out because the list mixes labels, buttons and a check box, from
    // which the compiler cannot deduce a common pointer type.
    for (QWidget *hidden : std::initializer_list<QWidget *>{MainString_labl, chnageLoc_Labl, ChnageLoc_Btn, maximaBtn,
                                                            MaximiazeBtn_2, SelectAllBtn})
        hidden->hide();
    RemoveBtn->setEnabled(false);
    RepairBtn->setEnabled(false);
    PercentLabl->show();
    PercentLabl->setText(QStringLiteral("0%"));

    // The window opens on the start page, its list hidden until videos come.
    frame_2->hide();
    VideoList->setColumnCount(0);
    for (QWidget *hidden : std::initializer_list<QWidget *>{AddFileBtn, RemoveBtn, RepairBtn, ChnageLoc_Btn})
        hidden->hide();
    SetTextsAndFonts();
    ConnectAll();
}

// To be called once per window: Qt keeps repeated connections side by side, so a second call would
// run each slot twice per click.
void VideoRepairWindow::ConnectAll()
{
    for (QPushButton *add : {add_filebtn, AddFileBtn, pushButton})
        connect(add, &QPushButton::clicked, this, &VideoRepairWindow::OnAddMOVFile);
    connect(RemoveBtn, &QPushButton::clicked, this, &VideoRepairWindow::OnRemoveMOVFile);
    connect(RepairBtn, &QPushButton::clicked, this, &VideoRepairWindow::OnRepairMOVFiles);
    connect(ChnageLoc_Btn, &QPushButton::clicked, this, &VideoRepairWindow::ChangeDestPath);
    connect(stopBtn, &QPushButton::clicked, this, &VideoRepairWindow::OnStop);
    connect(MenuBtn_1, &QPushButton::clicked, this, &VideoRepairWindow::OnMenuProduct);
    connect(MenuBtn_2, &QPushButton::clicked, this, &VideoRepairWindow::OnSecondMenuProduct);
    for (QPushButton *update : {UpdateBtn_1, UpdateBtn_2})
        connect(update, &QPushButton::clicked, this, &VideoRepairWindow::onUpdateWizard);
    connect(saveBtn, &QPushButton::clicked, this, &VideoRepairWindow::OnClickedSaveButton);
    for (QPushButton *close : {closeBtn, closeBtn_2})
        connect(close, &QPushButton::clicked, this, &VideoRepairWindow::CloseProcess);
    for (QPushButton *minimise : {MiniMaBtn, MiniMiseBtn2})
        connect(minimise, &QPushButton::clicked, this, &VideoRepairWindow::MinimiseWin);
    connect(BackBtn, &QPushButton::clicked, this, &VideoRepairWindow::OnBackBtnClicked);
    for (QPushButton *about : {AbutBtn_1, AbutBtn_2})
        connect(about, &QPushButton::clicked, this, &VideoRepairWindow::OnAboutBtnClicked);
    for (QPushButton *help : {HelpBtn_1, HelpBtn_2})
        connect(help, &QPushButton::clicked, this, &VideoRepairWindow::OpenHelp);
    // Connected to clicked and not to a state change, so OnItemClicked can set the box to match
    // the list without setting off this slot.
    connect(SelectAllBtn, &QCheckBox::clicked, this, &VideoRepairWindow::OnCheckBoxbtnClicked);
    connect(Select_All, &QCheckBox::clicked, this, &VideoRepairWindow::OnSelectAllClicked);
    connect(VideoList, &QTreeWidget::itemClicked, this, &VideoRepairWindow::OnItemClicked);
    connect(SaveDialog, &SaveDlgClass::SavedMsg, this, &VideoRepairWindow::OnSavedMsg);
    connect(SaveDialog, &SaveDlgClass::CustomLocation, this, &VideoRepairWindow::OnCustomLocation);

    // The workers' signals arrive queued, in the GUI thread.
    connect(&SavingThread, &ThreadFileSaving::ProgressValue, this, &VideoRepairWindow::OnProgressValue);
    connect(&SavingThread, &ThreadFileSaving::ProgressFinish, this, &VideoRepairWindow::OnProgressFinish);
    connect(&SavingThread, &ThreadFileSaving::SaveSummary, this, &VideoRepairWindow::OnSaveSummary);
    ThreadVideoRepair *repair = &RepairThread;
    connect(repair, &ThreadVideoRepair::WriteProcessingStatus, this, &VideoRepairWindow::OnWriteProcessingStatus);
    connect(repair, &ThreadVideoRepair::disableAddReferenceBtn, this, &VideoRepairWindow::OndisableAddReferenceBtn);
    connect(repair, &ThreadVideoRepair::FileNamelabel, this, &VideoRepairWindow::OnFileNameLabel);
    connect(repair, &ThreadVideoRepair::WriteStatus, this, &VideoRepairWindow::OnWriteStatus);
    connect(repair, &ThreadVideoRepair::WriteAVIFileStatus, this, &VideoRepairWindow::OnWriteAVIFileStatus);
    connect(repair, &ThreadVideoRepair::VideoReport, this, &VideoRepairWindow::OnVideoReport);
    connect(repair, &ThreadVideoRepair::PartialRepair, this, &VideoRepairWindow::OnPartialRepair);
    connect(repair, &ThreadVideoRepair::ShowProgressBar, this, &VideoRepairWindow::OnShowProgressBar);
    connect(repair, &ThreadVideoRepair::SetProgressBarRange, this, &VideoRepairWindow::OnSetProgressBarRange);
    connect(repair, &ThreadVideoRepair::setProgressvalue, this, &VideoRepairWindow::OnsetProgressvalue);
    connect(repair, &ThreadVideoRepair::ShowOverAllProgressBar, this, &VideoRepairWindow::OnShowOverAllProgressBar);
    connect(repair, &ThreadVideoRepair::OverAllProgressBarMax, this, &VideoRepairWindow::OnOverAllProgressBarMax);
    connect(repair, &ThreadVideoRepair::OverAllProgressValue, this, &VideoRepairWindow::OnOverAllProgressValue);
    connect(repair, &ThreadVideoRepair::RepairFinish, this, &VideoRepairWindow::OnRepairFinish);
    connect(repair, &ThreadVideoRepair::ProcessAborted, this, &VideoRepairWindow::OnProcessAborted);
}

// Reads the stored language and makes it the program's before any geometry is applied. With
// nothing stored, both settings read as 0.
void VideoRepairWindow::ApplyWindowLayout()
{
    const std::unique_ptr<platform::SettingsStore> key = gRepairProgram.ProductKey();
    const int language = KinoveldLanguage(key->Value(QStringLiteral("LanguageType"), 0).toInt());
    // Kept in a member so that ApplyLanguageGeometry can be called with another language without
    // opening the settings again.
    m_showAsDisabled = key->Value(QStringLiteral("OptionShowAsDisabled"), 0).toInt();
    gRepairProgram.SetLanguage(LanguageCode(language));
    ApplyLanguageGeometry(language);
}

void VideoRepairWindow::ApplyLanguageGeometry(int language)
{
    m_layout = videolayouts::MainWindow(language, m_showAsDisabled);
    // The base size of 850 x 600 replaces the table's own. It is unscaled, because
    // ApplyLayoutTable receives the scale separately.
    m_layout.size = QSize(BaseWidth, BaseHeight);
    ApplyLayoutTable(this, m_layout, gRepairProgram.Scale);
}

// Lays the window out completely for the current scale and language. It creates nothing, so
// FitWidgetToScreen can call it again for each scale it tries.
void VideoRepairWindow::LayOut()
{
    ApplyWindowLayout();
    const float scale = gRepairProgram.Scale;
    // Scales each number on its own and cuts off the fraction: at 1.25 the list's 22, 200, 805,
    // 300 become 27, 250, 1006, 375.
    const auto scaled = [scale](int x, int y, int w, int h) {
        return QRect(int(float(x) * scale), int(float(y) * scale), int(float(w) * scale), int(float(h) * scale));
    };
    VideoList->setGeometry(scaled(22, 200, 805, 300));
    // The language buttons' places in the tool bars.
    LanguageBtn_1->setGeometry(scaled(70, 40, 20, 20));
    LanguageBtn_1->setFixedSize(LanguageBtn_1->size());
    LanguageBtn_2->setGeometry(scaled(96, 40, 20, 20));
    LanguageBtn_2->setFixedSize(LanguageBtn_2->size());
    // Must run after ApplyWindowLayout, which sets the language whose code it uses, and before the
    // next line, because it fills m_addFileStyle.
    ApplyPictures();
    add_filebtn->setStyleSheet(m_addFileStyle);
}

// Writes the style sheets for the current scale from the picture table. Each call replaces the old
// sheets as a whole, so changing the scale leaves no rules behind.
void VideoRepairWindow::ApplyPictures()
{
    const float scale = gRepairProgram.Scale;
    const QString folder = PictureFolderOf(scale);
    // Exactly one of the three is true. A scale between the sets, such as 1.4, counts as 144.
    const bool set96 = scale == 1.0f, set125 = scale == 1.25f, set144 = !set96 && !set125;
    const auto url = [&folder](QString picture) {
        picture.replace(QLatin1String("%m"), QLatin1String(folder.contains(QLatin1String("125-DPI")) ? ".bmp" : ".png"));
        picture.replace(QLatin1String("%u"), QLatin1String(folder.contains(QLatin1String("96-DPI")) ? ".bmp" : ".BMP"));
        return QStringLiteral("url(") + folder + picture + QLatin1Char(')');
    };
    for (const ButtonPictures &row : kButtonPictures) {
        // In the 144-DPI set the title-bar buttons with a pressed picture
        // name their normal state "enabled" and have no pressed state.
        const bool titleTrio = row.pressed && row.disabled;
        const bool enabledRule = row.enabledRule || (set144 && titleTrio);
        // The Repair row at scale 1.0, for example, gives "QPushButton:enabled {border-image:
        // url(:/images/96-DPI/Repair.png);}" followed by a rule for the disabled state. Hover,
        // pressed and disabled come after the first rule on purpose: where several rules match,
        // the later one wins in Qt, and a pressed button is usually hovered too.
        QString sheet = enabledRule ? QStringLiteral("QPushButton:enabled {") : QStringLiteral("QPushButton{");
        if (row.minimum)
            sheet += QStringLiteral("min-height: 20px;min-width: 20px; ");
        sheet += QStringLiteral("border-image: ") + url(QLatin1String(row.normal)) + QStringLiteral(";}");
        if (row.hover)
            sheet += QStringLiteral("QPushButton:hover { border-image: ") + url(QLatin1String(row.hover)) + QStringLiteral(";}");
        if (row.pressed && !(set144 && titleTrio))
            sheet += QStringLiteral("QPushButton:pressed { border-image: ") + url(QLatin1String(row.pressed))
                     + QStringLiteral(";}");
        if (row.disabled)
            sheet += QStringLiteral("QPushButton:disabled { border-image: ") + url(QLatin1String(row.disabled))
                     + QStringLiteral(";}");
        for (const char *name : row.buttons) {
            // The search covers the whole window, so buttons created in code are found like those
            // of the form.
            if (auto *button = findChild<QPushButton *>(QLatin1String(name)))
                button->setStyleSheet(sheet);
        }
    }

    // Between the sets the 144-DPI indicators are drawn at 24 x 24.
    const bool between = !set96 && !set125 && scale < 1.5f;
    // Empty at the exact sets and from 1.5 up, where the pictures keep their own size.
    const QString size = between ? QStringLiteral("width:24px;height: 24px;") : QString();
    const QString boxes = QStringLiteral("QCheckBox::indicator:checked {%2image: url(%1img_SelectCheckBox.png);}"
                                         "QCheckBox::indicator:unchecked {%2image: url(%1img_UnSelectCheckBox.png);}"
                                         "QCheckBox::indicator:indeterminate {%2image: url(%1img_PartiallyCheckBox.png);}")
                              .arg(folder, size);
    // Both boxes get the sheet with three states, since a partial selection has a picture of its
    // own.
    SelectAllBtn->setStyleSheet(boxes);
    Select_All->setStyleSheet(boxes);

    for (QLabel *logo : {logolabl, logolabl_2})
        logo->setStyleSheet(QStringLiteral("border-image:url(") + folder + QStringLiteral("24.png);"));
    for (QLabel *company : {comapany_logo, comapany_logo_2})
        company->setStyleSheet(QStringLiteral("border-image:url(%1img_CompanyLogo.png);border: 0px; "
                                              "background-color:rgba(0,0,0,0%);")
                                   .arg(folder));
    if (set125)
        comapany_logo_2->raise();
    const QPixmap separator(folder + QStringLiteral("img_MenuSeperator.png"));
    for (QLabel *line : {SeperateLbl_1, SeperateLbl_2, SeperateLbl_3, SeperateLbl_4, SeperateLbl_5, SeperateLbl_6,
                         SeperateLbl_7, SeperateLbl_8, SeperateLbl_10})
        line->setPixmap(separator);
    for (QLabel *ribbon : {label_3, label_4})
        ribbon->setStyleSheet(QStringLiteral("border-image:url(%1top ribbon.png);").arg(folder));

    LanguageBtn_1->setStyleSheet(LanguageFlagSheet(scale, false));
    LanguageBtn_2->setStyleSheet(LanguageFlagSheet(scale, true));

    // The big Add button carries the language's picture; German's code is
    // "GR", Japanese's "JN".
    static const char *const kAddCodes[kLanguageCount] = {"EN", "GR", "FR", "IT", "ES", "JN",
                                                          "CN", "KO", "DU", "BR", "HI"};
    // The codes are in the order of the language index, which must lie between 0 and
    // kLanguageCount - 1. A new language needs its code at the matching place.
    const QString code = QLatin1String(kAddCodes[gRepairProgram.LanguageIndex()]);
    // Only stored here; LayOut puts it on the button. At scale 1.0 with the code GR, the normal
    // picture is ":/images/96-DPI/Add fileGR.png" and the pressed one "Add filepressGR.png" in the
    // same folder.
    m_addFileStyle = QStringLiteral("QPushButton:enabled {border-image: url(%1Add file%2.png);}"
                                    "QPushButton:pressed {border-image: url(%1Add filepress%2.png)}")
                         .arg(folder, code);
}

void VideoRepairWindow::FitWidgetToScreen(const QSize &area)
{
    // A reference to the program's scale, not a copy: LayOut reads gRepairProgram.Scale itself and
    // would otherwise see the old value.
    float &scale = gRepairProgram.Scale;
    // The window is fixed at its size times the scale: each step lays it out
    // again at the lower scale, ending at 1.0.
    while (scale != 1.0f && (height() > area.height() || width() > area.width())) {
        // At 1.25 the window is 750 high, so an area 720 high calls for another step. A result of
        // 0 is turned into 1.0, which ends the loop even if the window still does not fit.
        scale = StepDownScaleFactor(scale);
        if (scale == 0.0f)
            scale = 1.0f;
        LayOut();
    }
}

// ---------------------------------------------------------------------------
// The start page's selection

void VideoRepairWindow::OnItemClicked(QTreeWidgetItem *, int)
{
    // While a repair runs, clicks in the list must not enable Repair or Remove again.
    if (gVideoRepair.RepairJobRunning)
        return;
    int all = 0, unchecked = 0;
    // The iterator also visits nested items. A partly checked item counts as checked, because only
    // the unchecked ones are counted.
    for (QTreeWidgetItemIterator it(VideoList); *it; ++it) {
        ++all;
        if ((*it)->checkState(0) == Qt::Unchecked)
            ++unchecked;
    }
    if (unchecked == all) {
        RepairBtn->setEnabled(false);
        RemoveBtn->setEnabled(false);
    } else {
        RepairBtn->setEnabled(true);
        RemoveBtn->setEnabled(true);
    }
    // The box needs its third state for a mixed list: with 5 items of which 2 are unchecked,
    // checked is 3 and the box becomes partial; with 0 unchecked it becomes checked.
    SelectAllBtn->setTristate(true);
    const int checked = all - unchecked;
    if (checked > 0 && checked < all)
        SelectAllBtn->setCheckState(Qt::PartiallyChecked);
    else if (checked == all)
        SelectAllBtn->setCheckState(Qt::Checked);
    else
        SelectAllBtn->setCheckState(Qt::Unchecked);
}

// ---------------------------------------------------------------------------
// Window chrome

void VideoRepairWindow::MinimiseWin()
{
    showMinimized();
}

// Goes through Qt's normal close event, just as if the system had asked the window to close.
void VideoRepairWindow::CloseProcess()
{
    close();
}

// Left empty so that keys reaching the window do nothing. Qt's own handler is not called either.
void VideoRepairWindow::keyPressEvent(QKeyEvent *)
{
}

void VideoRepairWindow::mousePressEvent(QMouseEvent *event)
{
    // Starts the drag that stands in for the missing title bar; m_drag keeps the state until the
    // left button is released.
    m_drag.Press(this, event);
    QWidget::mousePressEvent(event);
}

void VideoRepairWindow::mouseMoveEvent(QMouseEvent *event)
{
    QWidget::mouseMoveEvent(event);
    m_drag.Move(this, event);
}

void VideoRepairWindow::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    // Releasing another button during a drag does not end it.
    if (event->button() == Qt::LeftButton)
        m_drag.Release();
}

void VideoRepairWindow::StartFadeIn()
{
    // The window is made fully transparent before the timer starts, so it does not flash at full
    // opacity first.
    FadeOpacity = 0.0f;
    setWindowOpacity(0.0);
    setWindowIcon(QIcon(QStringLiteral(":/images/img_Product.png")));
    FadeTimer = new QTimer(this);
    connect(FadeTimer, &QTimer::timeout, this, &VideoRepairWindow::OnTimerSlot);
    FadeTimer->start(30);
}

// Shows the current opacity and then raises it by 0.1. The ticks show 0.0, 0.1 and so on; the
// tenth brings the value to 1.0 and ends the fade after about 300 ms.
void VideoRepairWindow::OnTimerSlot()
{
    setWindowOpacity(double(FadeOpacity));
    FadeOpacity = float(double(FadeOpacity) + 0.1);
    // Compared with >= because repeated float additions need not meet 1.0 exactly; the opacity is
    // then set to a full 1.0.
    if (FadeOpacity >= 1.0f) {
        setWindowOpacity(1.0);
        if (FadeTimer) {
            // Deleted once its timeout has returned.
            FadeTimer->stop();
            FadeTimer->deleteLater();
            FadeTimer = nullptr;
        }
    }
}

// Prepares the update checker and the About box once the window is there. The checker is optional:
// there may be no function to create it, or the function may return null.
void VideoRepairWindow::FinishStartUp()
{
    if (CreateUpdateChecker) {
        if (QWidget *checker = CreateUpdateChecker(this)) {
            // Placed while still hidden, so that it appears over this window when it is shown
            // later.
            CenterWidgetOnRect(checker, geometry());
            checker->hide();
        }
    }
    // Looks among the direct children under any name, so a second call does not add a second About
    // box.
    if (!findChild<AboutDlg *>(QString(), Qt::FindDirectChildrenOnly))
        new AboutDlg(this);
}

// ---------------------------------------------------------------------------
// The tool-bar slides

void VideoRepairWindow::Init()
{
    // setChecked sends no clicked signal, so the slide is started by hand. Checked means that the
    // tool bar opens.
    MenuBtn_1->setChecked(true);
    RestartToolBar(&VideoRepairWindow::OnToolBarTimerSlot);
    MenuBtn_2->setChecked(true);
    RestartToolBar(&VideoRepairWindow::OnToolBarTimerSlot2);
}

// Qt has already flipped the checkable button when this runs, so the steps read the new state and
// slide the right way.
void VideoRepairWindow::OnMenuProduct()
{
    RestartToolBar(&VideoRepairWindow::OnToolBarTimerSlot);
}

void VideoRepairWindow::OnSecondMenuProduct()
{
    RestartToolBar(&VideoRepairWindow::OnToolBarTimerSlot2);
}

// The two pages share one timer and one progress value, so starting a slide ends any that is still
// running and begins again at 0. Items already shown or hidden stay so until their step comes.
void VideoRepairWindow::RestartToolBar(void (VideoRepairWindow::*step)())
{
    ToolBarProgress = 0.0f;
    // Deletes the timer at once, so this must not be called from a slot of that timer. The step
    // slots only stop it.
    delete ToolBarTimer;
    ToolBarTimer = new QTimer;
    // Starting before connecting loses no tick, because the timer cannot fire until control
    // returns to the event loop.
    ToolBarTimer->start(ToolBarInterval);
    connect(ToolBarTimer, &QTimer::timeout, this, step);
}

void VideoRepairWindow::OnToolBarTimerSlot()
{
    StepToolBar(true);
}

void VideoRepairWindow::OnToolBarTimerSlot2()
{
    StepToolBar(false);
}

// Adds 0.05 every 15 ms, so every second tick meets a row of kSlideSteps: tick 2 gives 0.1, tick
// 20 gives 1.0. The button is read on each tick, not once at the start.
void VideoRepairWindow::StepToolBar(bool firstPage)
{
    ToolBarProgress += ToolBarStep;
    // Six significant digits, so that the sums of 0.05 meet the steps.
    const float reached = QString::number(double(ToolBarProgress), 'g', 6).toFloat();
    const bool show = (firstPage ? MenuBtn_1 : MenuBtn_2)->isChecked();
    // The table's numbers and the rounded progress become floats from the same decimal text, so
    // equality holds. The raw sum could differ in its last digits and miss a row.
    for (const SlideStep &step : kSlideSteps) {
        if (step.progress != reached)
            continue;
        const char *name = show ? (firstPage ? step.shownFirst : step.shownSecond)
                                : (firstPage ? step.hiddenFirst : step.hiddenSecond);
        // An empty name means that nothing happens at this step in this direction, and a name that
        // is not found is passed over in the same way.
        QWidget *item = *name ? findChild<QWidget *>(QLatin1String(name)) : nullptr;
        if (!item)
            continue;
        item->setVisible(show);
        // Step 0.2 shows the language button, which can be used on the first page but stays
        // disabled on the second. Step 0.7 shows the update button and enables it on both.
        if (show && step.progress == 0.2f)
            item->setEnabled(firstPage);
        else if (show && step.progress == 0.7f)
            item->setEnabled(true);
    }
    // The last row is at 1.0, so 1.1, reached at tick 22 after about 330 ms, is past the table and
    // the timer can stop.
    if (reached >= 1.1f && ToolBarTimer)
        ToolBarTimer->stop();
}

// ---------------------------------------------------------------------------
// More Tools, About and the output folder

void VideoRepairWindow::MoreTool()
{
    MoreToolBtn->setToolTip(tr("More Tools"));
    const float scale = gRepairProgram.Scale;
    // This is RepairProgram's own lookup for the product and not the window's PictureFolderOf. It
    // may return an empty folder, in which case the entries carry text without icons.
    const QString folder = RepairProgram::PictureFolderOf(scale, RepairProduct::Kinoveld);
    MoreToolBtn->setStyleSheet(MoreToolsButtonSheet(folder));
    const QFont font(QStringLiteral("Segoe UI"), 9);
    // The actions belong to the window, not to the menu, so they live as long as the window does.
    const auto action = [&](const char *text, const char *picture, void (VideoRepairWindow::*slot)()) {
        auto *entry = new QAction(tr(text), this);
        entry->setFont(font);
        if (!folder.isEmpty())
            entry->setIcon(QIcon(folder + QLatin1String(picture)));
        connect(entry, &QAction::triggered, this, slot);
        return entry;
    };
    RecoverDataAction = action("Recover Data", "Recover-Drive.png", &VideoRepairWindow::LaunchDataZozozudi);
    RepairPhotoAction = action("Repair Photo", "photo-repair.png", &VideoRepairWindow::LaunchPhotoRepair);
    MonitorDriveAction = action("Monitor Drive", "Moniter-drive.png", &VideoRepairWindow::LaunchDriveMonitor);
    RecoverPhotoAction = action("Recover Photo", "Recover-Photo.png", &VideoRepairWindow::LaunchPhotoZozozudi);
    MoreToolMenu = new PopupMenu(MoreToolBtn, true, this);
    MoreToolMenu->addAction(RecoverDataAction);
    MoreToolMenu->addSeparator();
    MoreToolMenu->addAction(RepairPhotoAction);
    MoreToolMenu->addSeparator();
    MoreToolMenu->addAction(MonitorDriveAction);
    MoreToolBtn->setMenu(MoreToolMenu);
}

void VideoRepairWindow::LaunchDataZozozudi()
{
    LaunchSibling(gKinoveld.DataZozozudiExe);
}

void VideoRepairWindow::LaunchPhotoRepair()
{
    LaunchSibling(gKinoveld.PhotoRepairExe);
}

void VideoRepairWindow::LaunchDriveMonitor()
{
    LaunchSibling(gKinoveld.DriveMonitorExe);
}

void VideoRepairWindow::LaunchPhotoZozozudi()
{
    LaunchSibling(gKinoveld.PhotoZozozudiExe);
}

// The sibling starts from the program folder without arguments; this program
// ends only once it has started, and otherwise says so and stays.
void VideoRepairWindow::LaunchSibling(const QString &windowsName)
{
    const QString folder = gRepairProgram.ProgramFolder();
    // Changes the working folder of this program too, not just that of the one being started. It
    // stays changed if the start fails.
    QDir::setCurrent(folder);
    const QString name = platform::SiblingProgramName(windowsName);
    if (platform::Companions().StartDetached(QDir(folder).filePath(name), folder)) {
        // QuitProgram, when set, takes the place of the real quit. quit() only asks the event loop
        // to end and then returns, so the return below keeps the failure notice from appearing.
        if (QuitProgram)
            QuitProgram();
        else
            QCoreApplication::quit();
        return;
    }
    Notify(tr("%1 could not be started.").arg(name));
}

void VideoRepairWindow::OnAboutBtnClicked()
{
    AboutDlg::OpenFrom(this);
}

// ChooseFolder, when set, takes the place of the system's chooser, which opens at the home folder.
void VideoRepairWindow::ChangeDestPath()
{
    const QString title = tr("Choose Location");
    const QString folder = ChooseFolder ? ChooseFolder(title)
                                        : QFileDialog::getExistingDirectory(nullptr, title, QDir::homePath(),
                                                                            QFileDialog::ShowDirsOnly);
    gVideoRepair.CustomRepairFolder.Set(folder);
}

// ---------------------------------------------------------------------------
// The repair thread's progress widgets

void VideoRepairWindow::OnShowProgressBar()
{
    FileProgress->show();
    stopBtn->show();
    PercentLabl->show();
    for (QWidget *hidden : std::initializer_list<QWidget *>{PreviewBtn, saveBtn, MainString_labl_2, chnageLoc_Labl_2,
                                                            ChnageLoc_Btn_2})
        hidden->hide();
    BackBtn->setEnabled(false);
}

void VideoRepairWindow::OnSetProgressBarRange(quint32 range)
{
    // Clears the last file's progress before the new range applies, so the bar does not show an
    // old value against it.
    FileProgress->reset();
    // QProgressBar counts in int. A range of 3000000000 is cut to 2147483647; converted directly,
    // it would turn negative.
    FileProgress->setMaximum(int(qMin<quint32>(range, INT_MAX)));
    if (gVideoRepair.RepairJobRunning)
        Select_All->setEnabled(false);
}

void VideoRepairWindow::OnsetProgressvalue(quint32 value)
{
    // Cut at the same limit as the range, so a very large value shows a full bar and not a
    // negative number.
    FileProgress->setValue(int(qMin<quint32>(value, INT_MAX)));
}

void VideoRepairWindow::OnShowOverAllProgressBar()
{
    OverAllProgessLabl->show();
    overAllProgess_2->show();
    PercentLabl->show();
}

// ---------------------------------------------------------------------------
// Roads not built yet

void VideoRepairWindow::Notify(const QString &text)
{
    if (ShowNotice) {
        ShowNotice(this, text);
        return;
    }
    m_notice->SetMessage(text);
    // The window may have moved since the last message, so the dialog is centred again each time.
    CenterWidgetOnRect(m_notice, geometry());
    m_notice->exec();
}


