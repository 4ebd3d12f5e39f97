#include "photo_repair/ui/BrowseRepairDlg.h"

#include "photo_repair/engine/RepairState.h"
#include "photo_repair/engine/SaveFile.h"
#include "photo_repair/ui/PhotoAnswers.h"
#include "photo_repair/ui/PhotoDialogs.h"
#include "ui/repair_kit/RepairProgram.h"
#include "ui/repair_kit/RepairWidgets.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

namespace {

// One widget's rectangle in English and in the languages that differ
// (codes separated by spaces).
struct LayoutRow
{
    const char *name;
    QRect english;
    std::initializer_list<std::pair<const char *, QRect>> others;
};

const char *const kLanguageCodes[] = {"EN", "DE", "FR", "IT", "ES", "JA", "CN", "KO", "DU", "BR", "HI"};

// Unscaled, in the order the window applies them. The last row is the More
// Tools button the window makes itself.
const LayoutRow kLayoutRows[] = {
    {"frame", {0, 0, 850, 600}, {}},
    {"AddFilesBtnN", {15, 510, 101, 32}, {{"DE FR IT ES JA CN KO", {17, 510, 101, 32}}}},
    {"AbutBtn", {115, 40, 20, 20}, {}},
    {"Add_FilesmainString", {24, 512, 697, 31}, {}},
    {"CloseBtn", {804, 1, 45, 29}, {}},
    {"HelpBtn", {145, 40, 20, 20}, {}},
    {"MenuBtn", {22, 40, 20, 20}, {}},
    {"label_3", {320, 7, 201, 20}, {}},
    {"label_5", {8, 5, 28, 24}, {{"JA", {8, 5, 30, 24}}, {"CN", {8, 5, 24, 24}}}},
    {"topBar", {1, 30, 848, 40}, {}},
    {"topBar_2", {1, 30, 848, 40}, {}},
    {"label_4", {320, 7, 191, 20}, {{"KO", {320, 7, 201, 20}}}},
    {"label_6", {20, 5, 28, 24}, {{"JA", {20, 5, 30, 24}}, {"CN", {20, 5, 24, 24}}, {"KO", {22, 5, 28, 24}}}},
    {"MinimiseBtn", {755, 1, 45, 29}, {}},
    {"RemovFileBtnN", {128, 478, 105, 35}, {}},
    {"SeperateLbl", {57, 37, 1, 28}, {}},
    {"SeperateLbl_3", {102, 42, 1, 16}, {}},
    {"SeperateLbl_4", {177, 42, 1, 16}, {}},
    {"SeperateLbl_5", {222, 42, 1, 16}, {}},
    {"StartRepairFilesBtnN", {720, 530, 117, 32}, {}},
    {"UpdateBtn", {190, 40, 20, 20}, {}},
    {"checkBox1", {22, 227, 16, 20}, {}},
    {"image_labelN", {15, 100, 461, 103}, {}},
    {"label_2",
     {45, 227, 55, 20},
     {{"DE FR", {45, 227, 95, 20}},
      {"IT DU BR", {45, 227, 90, 20}},
      {"ES", {45, 227, 99, 20}},
      {"JA CN KO", {45, 227, 50, 20}},
      {"HI", {45, 227, 100, 20}}}},
    {"frame2", {0, 0, 850, 600}, {}},
    {"AbutBtn_2", {141, 40, 20, 20}, {}},
    {"BackBtn", {22, 40, 20, 20}, {}},
    {"CloseBtn_2", {804, 1, 45, 29}, {}},
    {"HelpBtn_2", {171, 40, 20, 20}, {}},
    {"MenuBtn_2", {52, 40, 20, 20}, {}},
    {"MinimiseBtn_2", {755, 1, 45, 29}, {}},
    {"Percnt_Label", {570, 530, 71, 23}, {}},
    {"Preview_Label", {410, 160, 420, 310}, {}},
    {"SaveRepairBtn",
     {680, 530, 152, 32},
     {{"DE FR ES", {630, 530, 202, 32}},
      {"DU", {610, 530, 220, 32}},
      {"BR", {630, 530, 200, 32}},
      {"HI", {680, 530, 150, 32}}}},
    {"SelectAll_labl",
     {40, 140, 52, 20},
     {{"DE DU BR HI", {40, 140, 90, 20}}, {"FR IT ES JA CN KO", {40, 140, 100, 20}}}},
    {"SeperateLbl_2", {82, 34, 1, 28}, {}},
    {"SeperateLbl_6", {128, 42, 1, 16}, {}},
    {"SeperateLbl_7", {201, 42, 1, 16}, {}},
    {"SeperateLbl_8", {246, 42, 1, 16}, {}},
    {"ShowLabl",
     {140, 140, 92, 20},
     {{"DE", {155, 140, 130, 20}}, {"FR IT ES JA CN KO", {165, 140, 130, 20}}, {"DU BR HI", {170, 140, 92, 20}}}},
    {"StopRepairProcessBtn", {710, 530, 117, 35}, {}},
    {"ThumbChkbx",
     {120, 140, 16, 20},
     {{"DE", {138, 140, 20, 20}}, {"FR IT ES JA CN KO", {145, 140, 20, 20}}, {"DU BR HI", {150, 140, 16, 20}}}},
    {"UpdateBtn_2", {216, 40, 20, 20}, {}},
    {"checkBox1_2", {22, 140, 16, 20}, {{"DE", {21, 140, 20, 20}}, {"FR IT ES JA CN KO", {20, 140, 16, 20}}}},
    {"graphicsView", {410, 160, 420, 310}, {}},
    {"label_RepairFileName", {18, 500, 409, 21}, {}},
    {"label",
     {22, 76, 281, 36},
     {{"DE FR IT", {22, 72, 281, 35}}, {"ES JA CN KO", {22, 76, 281, 32}}, {"DU BR HI", {22, 70, 281, 32}}}},
    {"progressBar", {18, 530, 530, 25}, {}},
    {"label_7",
     {22, 105, 743, 27},
     {{"DE", {22, 100, 743, 40}},
      {"FR", {22, 100, 743, 35}},
      {"IT", {22, 99, 743, 37}},
      {"ES", {22, 100, 743, 37}},
      {"JA CN KO", {22, 100, 743, 27}},
      {"DU", {22, 100, 743, 38}},
      {"BR", {22, 100, 760, 38}},
      {"HI", {22, 100, 743, 32}}}},
    {"MoreToolsBtn", {800, 40, 20, 20}, {}},
};

bool ListsCode(const char *codes, const QString &code)
{
    return QString::fromLatin1(codes).split(QLatin1Char(' ')).contains(code);
}

} // namespace

LayoutTable MainWindowLayout(int language)
{
    const QString code = QLatin1String(kLanguageCodes[language >= 0 && language < 11 ? language : 0]);
    LayoutTable table;
    table.size = QSize(850, 600);
    for (const LayoutRow &row : kLayoutRows) {
        QRect rect = row.english;
        for (const auto &other : row.others) {
            if (ListsCode(other.first, code))
                rect = other.second;
        }
        table.places.push_back({row.name, rect});
    }
    return table;
}

BrowseRepairDlg::BrowseRepairDlg(QWidget *parent)
    : QDialog(parent), m_drag(850, &gRepairProgram.DialogDragActive)
{
    setupUi(this);
    InitPhotoRepairPictures();
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    gRepairProgram.MainWindow = this;
    m_layout.size = QSize(850, 600);
    InitButtonsAndState();
    SetLanguageGeometry();

    const float scale = gRepairProgram.Scale;
    const auto scaled = [scale](int x, int y, int w, int h) {
        return QRect(int(float(x) * scale), int(float(y) * scale), int(float(w) * scale), int(float(h) * scale));
    };
    m_moreTools = new QPushButton(frame);
    m_moreTools->setObjectName(QStringLiteral("MoreToolsBtn"));
    m_moreTools->setGeometry(scaled(800, 40, 20, 20));
    m_moreToolsMenu = new QMenu(m_moreTools);
    for (const char *text : {"Recover Data", "Recover Photo", "Repair Video", "Monitor Drive"})
        m_moreToolsMenu->addAction(tr(text));
    m_moreTools->setMenu(m_moreToolsMenu);

    m_photoList = new MyTreeWidget(frame);
    m_photoList->setObjectName(QStringLiteral("FileListTree"));
    m_photoList->setGeometry(scaled(22, 220, 805, 300));
    m_photoList->setColumnCount(0);
    m_resultList = new MyTreeWidget(frame2);
    m_resultList->setObjectName(QStringLiteral("RepairListTree"));
    m_resultList->setGeometry(scaled(22, 160, 410, 310));
    m_resultList->setColumnCount(7);
    m_resultList->setHeaderLabels(
        {tr(" File Name"), tr(" Type"), QString(), tr(" Resolution"), QString(), QString(), QString()});
    for (int column : {2, 4, 5, 6})
        m_resultList->setColumnHidden(column, true);

    m_addFilesOverlay = new QPushButton(m_photoList);
    m_addFilesOverlay->setObjectName(QStringLiteral("AddFilesOverlayBtn"));
    m_addFilesOverlay->setFlat(true);
    m_addFilesOverlay->setGeometry(scaled(319, 80, 141, 141));
    m_hiddenButton = new QPushButton(frame2);
    m_hiddenButton->hide();

    m_exitQuestion = new CloseApplicationDlg(this);

    ConnectSignals();
    Init();
}

BrowseRepairDlg::~BrowseRepairDlg()
{
    if (gRepairProgram.MainWindow == this)
        gRepairProgram.MainWindow = nullptr;
}

void BrowseRepairDlg::InitButtonsAndState()
{
    PhotoAnswers::CloseDialogSender.clear();
    PhotoAnswers::DialogPathText.clear();
    PhotoAnswers::SampleFilePath.clear();
    PhotoAnswers::ApplySampleToAll = 0;

    QFont font(QStringLiteral("Segoe UI Semibold"), 10);
    font.setBold(true);
    font.setItalic(false);
    QPalette white = StartRepairFilesBtnN->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        white.setColor(group, QPalette::ButtonText, Qt::white);
    const std::pair<QPushButton *, const char *> captions[] = {
        {StartRepairFilesBtnN, "Repair"}, {StopRepairProcessBtn, "Stop"}, {SaveRepairBtn, "Save Repaired Files"}};
    for (const auto &[button, text] : captions) {
        button->setPalette(white);
        button->setFont(font);
        button->setText(tr(text));
    }
    frame->setStyleSheet(QStringLiteral("background-color:white"));
    frame2->setStyleSheet(QStringLiteral("background-color:white"));
    for (QPushButton *menu : {MenuBtn, MenuBtn_2}) {
        menu->setCheckable(true);
        menu->setChecked(false);
    }
    label_2->hide();
    label_2->setEnabled(false);
    checkBox1->hide();
    ShowLabl->show();
    ShowLabl->setEnabled(false);
    ThumbChkbx->setChecked(true);
    ThumbChkbx->setEnabled(false);
}

void BrowseRepairDlg::SetLanguageGeometry()
{
    m_layout = MainWindowLayout(gRepairProgram.LanguageIndex());
    ApplyLayoutTable(this, m_layout, gRepairProgram.Scale);
    // The captions were measured in Segoe UI; the font standing in for it
    // here runs a few pixels wider, and the space to their right is free.
    for (QLabel *caption : {label_2, SelectAll_labl, ShowLabl}) {
        const int needed = caption->fontMetrics().horizontalAdvance(caption->text()) + 1;
        if (needed > caption->width())
            caption->setFixedWidth(needed);
    }
}

void BrowseRepairDlg::ConnectSignals()
{
    connect(this, &BrowseRepairDlg::displayItem, this, &BrowseRepairDlg::DisplaySavedItems);
    for (QPushButton *close : {CloseBtn, CloseBtn_2})
        connect(close, &QPushButton::clicked, this, &BrowseRepairDlg::CloseProcess);
    for (QPushButton *minimise : {MinimiseBtn, MinimiseBtn_2})
        connect(minimise, &QPushButton::clicked, this, &BrowseRepairDlg::MinimiseWin);
    // The work flow behind these comes with the repair run.
    for (QPushButton *button : {m_addFilesOverlay, AddFilesBtnN, StartRepairFilesBtnN, RemovFileBtnN,
                                StopRepairProcessBtn, SaveRepairBtn, BackBtn, AbutBtn, UpdateBtn, HelpBtn, AbutBtn_2,
                                UpdateBtn_2, HelpBtn_2})
        connect(button, &QPushButton::clicked, this, &BrowseRepairDlg::NotAvailableYet);
    for (QAction *action : m_moreToolsMenu->actions())
        connect(action, &QAction::triggered, this, &BrowseRepairDlg::NotAvailableYet);
}

void BrowseRepairDlg::Init()
{
    m_addFilesOverlay->show();
    AddFilesBtnN->hide();
    RemovFileBtnN->hide();
    StartRepairFilesBtnN->hide();
    frame2->hide();
    checkBox1->setEnabled(false);
    AbutBtn->show();
    HelpBtn->show();
    SeperateLbl->show();
    for (QPushButton *about : {AbutBtn, AbutBtn_2})
        about->setToolTip(tr("About"));
    for (QPushButton *help : {HelpBtn, HelpBtn_2})
        help->setToolTip(tr("Help"));
    for (QPushButton *update : {UpdateBtn, UpdateBtn_2})
        update->setToolTip(tr("Update"));
    BackBtn->setToolTip(tr("Back"));
}

void BrowseRepairDlg::CentreOnDesktop()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect desktop = screen->geometry();
    move((desktop.width() - width()) / 2, (desktop.height() - height()) / 2 - 25);
}

void BrowseRepairDlg::MinimiseWin()
{
    showMinimized();
}

void BrowseRepairDlg::CloseProcess()
{
    close();
}

void BrowseRepairDlg::DisplaySavedItems()
{
    frame->hide();
    Preview_Label->show();
    frame2->show();
    SaveRepairBtn->hide();
    StopRepairProcessBtn->show();
    StopRepairProcessBtn->setEnabled(true);
}

void BrowseRepairDlg::NotAvailableYet()
{
    QMessageBox::information(this, windowTitle(), tr("This part of the program is not available yet."));
}

void BrowseRepairDlg::closeEvent(QCloseEvent *event)
{
    m_exitQuestion->label_2->clear();
    m_exitQuestion->label_2->setText(tr("Are you sure you want to exit?"));
    const QRect window = geometry();
    m_exitQuestion->move(window.x() + (window.width() - m_exitQuestion->width()) / 2,
                         window.y() + (window.height() - m_exitQuestion->height()) / 2);
    m_exitQuestion->exec();
    // The dialog clears the answer when it shows: only its own Yes counts.
    if (PhotoAnswers::CloseDialogSender != QLatin1String("YesBtn")) {
        event->ignore();
        return;
    }
    RemoveWorkFolder();
    event->accept();
}

void BrowseRepairDlg::RemoveWorkFolder()
{
    const QString folder = RepairState::WorkFolder;
    if (!folder.isEmpty()) {
        // Files are unlinked, never opened or followed through a link.
        RemoveTempSubfolder(QFileInfo(folder).fileName());
        QDir dir;
        dir.rmdir(folder + QStringLiteral("/HEIC_Repaired"));
        dir.rmdir(folder + QStringLiteral("/Thumbnail Repaired"));
        dir.rmdir(folder);
    }
    RepairState::WorkFolder.clear();
}

void BrowseRepairDlg::keyPressEvent(QKeyEvent *event)
{
    // Escape would reject the dialog and end the program without the exit
    // question; no key of the window itself does anything.
    event->ignore();
}

void BrowseRepairDlg::mousePressEvent(QMouseEvent *event)
{
    m_drag.Press(this, event);
    QDialog::mousePressEvent(event);
}

void BrowseRepairDlg::mouseMoveEvent(QMouseEvent *event)
{
    QDialog::mouseMoveEvent(event);
    m_drag.Move(this, event);
}

void BrowseRepairDlg::mouseReleaseEvent(QMouseEvent *event)
{
    QDialog::mouseReleaseEvent(event);
    m_drag.Release();
}
