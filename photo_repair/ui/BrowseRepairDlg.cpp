/*
 * Builds and runs the photo repair window, a frameless dialog with two pages: frame, where photos
 * are chosen, and frame2, where the results appear. Static tables supply rectangles and pictures,
 * picked by the scale and language in gRepairProgram. The constructor makes the widgets, then
 * connects them, then calls Init for the start page; connecting earlier would use pointers not yet
 * set. Repairs run on m_thread, and both closing and destroying the window set m_closing and
 * RepairState::AbortRequested before they wait for that thread.
 */
#include "photo_repair/ui/BrowseRepairDlg.h"

#include "photo_repair/engine/RepairSample.h"
#include "photo_repair/engine/RepairState.h"
#include "photo_repair/engine/SaveFile.h"
#include "photo_repair/ui/PhotoAnswers.h"
#include "photo_repair/ui/ToolBarFlags.h"
#include "photo_repair/ui/PhotoDialogs.h"
#include "ui/repair_kit/RepairProgram.h"
#include "ui/repair_kit/RepairWidgets.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace {

// One widget's rectangle in English and in the languages that differ
// (codes separated by spaces).
struct LayoutRow
{
    const char *name;
    QRect english;
    // The list does not own its entries. Their array lives as long as kLayoutRows itself, so a row
    // built as a local variable and copied out would point at a dead array.
    std::initializer_list<std::pair<const char *, QRect>> others;
};

// The position is the language index that MainWindowLayout takes, so 1 is DE and 7 is KO. New
// codes go at the end, and the bound of 11 tested there has to grow with the list.
const char *const kLanguageCodes[] = {"EN", "DE", "FR", "IT", "ES", "JA", "CN", "KO", "DU", "BR", "HI"};

// Unscaled, in the order the window applies them. The last row is the More
// Tools button the window makes itself.
const LayoutRow kLayoutRows[] = {
    {"frame", {0, 0, 850, 600}, {}},
    {"AddFilesBtnN", {15, 530, 101, 32}, {{"DE FR IT ES JA CN KO", {17, 530, 101, 32}}}},
    {"AbutBtn", {115, 40, 20, 20}, {}},
    {"Add_FilesmainString", {135, 531, 686, 31}, {}},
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
    {"RemovFileBtnN", {128, 528, 105, 35}, {}},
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

// The picture set of a scale: 96-DPI and 120-DPI only at exactly 1.0 and
// 1.25, 144-DPI for every other scale.
int PictureSet(float scale)
{
    // The exact comparison works because 1.0 and 1.25 have exact float values. A scale of 1.1 or
    // 2.0 gives 2, the 144-DPI set.
    return scale == 1.0f ? 0 : scale == 1.25f ? 1 : 2;
}

// A button's pictures in the three sets: normal, hover, pressed, disabled
// (empty: no rule); "a|b|c" names the 96, 120 and 144 pictures apart.
struct ButtonPictures
{
    // These buttons share one row because both pages carry a copy of the same button;
    // ApplyDpiStyleSheets looks up each name on its own.
    std::initializer_list<const char *> buttons;
    const char *normal, *hover, *pressed, *disabled;
};

// An empty part between bars drops the rule for that set alone: BackBtn has no hover picture at 96
// DPI and a pressed one only there. A name without bars serves all three sets.
const ButtonPictures kButtonPictures[] = {
    {{"AbutBtn", "AbutBtn_2"}, "info 1.bmp", "info 2.bmp", "info 2.bmp", ""},
    {{"HelpBtn", "HelpBtn_2"}, "img_Help.bmp", "img_HelpHover.bmp", "img_HelpHover.bmp", ""},
    {{"MenuBtn", "MenuBtn_2"},
     "img_Menu.png|img_Menu.bmp|img_Menu.png",
     "img_MenuHover.png|img_MenuHover.bmp|img_MenuHover.png",
     "img_MenuHover.png|img_MenuHover.bmp|img_MenuPress.png",
     ""},
    {{"UpdateBtn", "UpdateBtn_2"},
     "update-1.BMP|update-2.BMP|update-1.BMP",
     "update-2.BMP|update-1.BMP|update-2.BMP",
     "update-2.BMP|update-1.BMP|update-2.BMP",
     "update-3.BMP"},
    {{"MinimiseBtn", "MinimiseBtn_2"}, "minimize-1.png", "minimize-2.png", "minimize-2.png", ""},
    {{"CloseBtn", "CloseBtn_2"}, "close-1.png|close_2.png|close_2.png", "close-2.png|close.png|close.png", "close_1.png",
     ""},
    {{"BackBtn"}, "back_a.bmp|Back_Nor.bmp|Back_Nor.bmp", "|Back_H.bmp|Back_H.bmp", "back_b.bmp||",
     "back_b.bmp|Back-Disable.bmp|Back-Disable.bmp"},
    {{"AddFilesBtnN"}, "add 1.png", "", "add 2.png", ""},
    {{"RemovFileBtnN"}, "Remove File 1.png", "Remove File 2.png", "Remove File 3.png", ""},
    {{"StartRepairFilesBtnN"}, "Repair 1.png", "", "", "Repair 2.png"},
    {{"StopRepairProcessBtn"}, "stop-1.png", "", "", ""},
};

QString PictureOf(const char *names, int set)
{
    // split keeps empty parts, so "back_b.bmp||" still counts three and gives an empty name for
    // sets 1 and 2. Text without a bar, the empty one included, gives one part, which is returned
    // for every set.
    const QStringList parts = QString::fromLatin1(names).split(QLatin1Char('|'));
    return parts.size() == 3 ? parts.at(set) : parts.at(0);
}

// The style of one button in a set. 96 and 120 name the button and draw
// `image`; 144 stretches `border-image` over the button; the Remove button
// keeps the first form everywhere.
QString ButtonSheet(const QString &name, const ButtonPictures &pictures, int set, const QString &folder)
{
    const QString normal = PictureOf(pictures.normal, set);
    const QString hover = PictureOf(pictures.hover, set);
    const QString pressed = PictureOf(pictures.pressed, set);
    const QString disabled = PictureOf(pictures.disabled, set);
    // The folder is joined to the file name as it stands, so it has to end with a slash.
    const auto url = [&folder](const QString &picture) { return QStringLiteral("url(") + folder + picture + ')'; };
    QString sheet;
    // The rules below go from normal through hover and pressed to disabled. Where two of equal
    // weight match, Qt style sheets take the later one, so a button that is pressed while the
    // pointer is over it shows its pressed picture only because that rule comes after the hover
    // rule.
    if (set < 2 || name == QLatin1String("RemovFileBtnN")) {
        const QString selector = QStringLiteral("QPushButton#") + name;
        sheet = selector + QStringLiteral("{image: ") + url(normal) + QStringLiteral(";border: none;}");
        if (!hover.isEmpty())
            sheet += selector + QStringLiteral(":hover{image: ") + url(hover) + QStringLiteral(";border: none;}");
        if (!pressed.isEmpty())
            sheet += selector + QStringLiteral(":Pressed {image: ") + url(pressed) + QStringLiteral(";border: none;}");
        if (!disabled.isEmpty())
            sheet += selector + QStringLiteral(":disabled{image: ") + url(disabled) + QStringLiteral(";border: none;}");
        return sheet;
    }
    // The prefix test takes in the "_2" twins on the second page. For these buttons the normal
    // rule has no ":enabled", so it also holds while they are disabled: MinimiseBtn keeps its
    // normal picture, while UpdateBtn gets its own from the disabled rule. Other buttons without a
    // disabled picture get no border-image while disabled.
    const bool plainNormal = name.startsWith(QLatin1String("MinimiseBtn")) || name.startsWith(QLatin1String("UpdateBtn"));
    if (name.startsWith(QLatin1String("MinimiseBtn")))
        sheet = QStringLiteral("QPushButton{min-height: 20px;min-width: 20px; border-image: ") + url(normal) + '}';
    else if (plainNormal)
        sheet = QStringLiteral("QPushButton{border-image: ") + url(normal) + '}';
    else
        sheet = QStringLiteral("QPushButton:enabled {border-image: ") + url(normal) + QStringLiteral(";}");
    if (!hover.isEmpty())
        sheet += QStringLiteral("QPushButton:hover { border-image: ") + url(hover) + QStringLiteral(";}");
    if (!pressed.isEmpty())
        sheet += (plainNormal ? QStringLiteral("QPushButton:pressed { border-image: ")
                              : QStringLiteral("QPushButton:Pressed { border-image: "))
                 + url(pressed) + QStringLiteral(";}");
    if (!disabled.isEmpty())
        sheet += QStringLiteral("QPushButton:disabled { border-image: ") + url(disabled) + QStringLiteral(";}");
    return sheet;
}

// Splitting first makes this a match of whole codes, where a plain text search would also accept a
// part of a code or a piece reaching across a space.
bool ListsCode(const char *codes, const QString &code)
{
    return QString::fromLatin1(codes).split(QLatin1Char(' ')).contains(code);
}

} // namespace

// Returns unscaled rectangles for one language; the scale is applied later, in
// SetLanguageGeometry. An index outside 0 to 10 falls back to English. For index 4, ES,
// SaveRepairBtn gets 630, 530, 202, 32, while CloseBtn, which lists no other languages, keeps its
// English rectangle.
LayoutTable MainWindowLayout(int language)
{
    const QString code = QLatin1String(kLanguageCodes[language >= 0 && language < 11 ? language : 0]);
    LayoutTable table;
    table.size = QSize(850, 600);
    for (const LayoutRow &row : kLayoutRows) {
        // The English rectangle stands unless a group lists the code. If two groups of a row
        // listed the same code, the later one would win.
        QRect rect = row.english;
        for (const auto &other : row.others) {
            if (ListsCode(other.first, code))
                rect = other.second;
        }
        table.places.push_back({row.name, rect});
    }
    return table;
}

// The order of the steps matters. setupUi creates the form's widgets that the next calls style and
// place; the widgets and dialogs made by hand follow, since ConnectSignals dereferences them; Init
// comes last because it starts the tool bar, whose steps use the language buttons.
BrowseRepairDlg::BrowseRepairDlg(QWidget *parent)
    : QDialog(parent), m_drag(850, &gRepairProgram.DialogDragActive)
{
    setupUi(this);
    InitPhotoRepairPictures();
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    gRepairProgram.MainWindow = this;
    m_layout.size = QSize(850, 600);
    InitButtonsAndState();
    ApplyDpiStyleSheets();
    SetLanguageGeometry();

    const float scale = gRepairProgram.Scale;
    // Each value is cut to a whole pixel after scaling: at 1.25 the list's left edge of 22 becomes
    // 27.5 and then 27, and its top of 220 becomes 275.
    const auto scaled = [scale](int x, int y, int w, int h) {
        return QRect(int(float(x) * scale), int(float(y) * scale), int(float(w) * scale), int(float(h) * scale));
    };
    // This button did not exist when SetLanguageGeometry ran above, so it is placed here, with the
    // same rectangle as its row in kLayoutRows. A change to one needs the same change to the
    // other.
    m_moreTools = new QPushButton(frame);
    m_moreTools->setObjectName(QStringLiteral("MoreToolsBtn"));
    m_moreTools->setGeometry(scaled(800, 40, 20, 20));
    CreateMoreToolsMenu();

    m_photoList = new MyTreeWidget(frame);
    m_photoList->setObjectName(QStringLiteral("FileListTree"));
    m_photoList->setGeometry(scaled(22, 220, 805, 300));
    m_photoList->setColumnCount(0);
    m_resultList = new MyTreeWidget(frame2);
    m_resultList->setObjectName(QStringLiteral("RepairListTree"));
    SetupRepairedListHeader();

    // The button is a child of the list, so its position counts from the list's corner: at scale
    // 1.0 it stands at 341, 300 within frame.
    m_addFilesOverlay = new QPushButton(m_photoList);
    m_addFilesOverlay->setObjectName(QStringLiteral("AddFilesOverlayBtn"));
    m_addFilesOverlay->setFlat(true);
    m_addFilesOverlay->setGeometry(scaled(319, 80, 141, 141));
    SetAddFileButtonImages();
    m_hiddenButton = new QPushButton(frame2);
    m_hiddenButton->hide();

    // These dialogs are made once and reused for the life of the window. As its children they are
    // deleted with it, and ConnectSignals needs the stop and reference dialogs to exist.
    m_exitQuestion = new CloseApplicationDlg(this);
    m_stopQuestion = new StopDlg(this);
    m_backQuestion = new BackApplicationDlg(this);
    m_referenceDlg = new ReferenceFileDlg(this, QString());
    // Modal to the user while the window goes on handling the run.
    m_referenceDlg->setWindowModality(Qt::ApplicationModal);
    m_referenceDlg->SampleProblem = [](const QString &path) { return CheckRepairSample(path).why; };
    // One language button for each page, kept by page number because ToolBarStep picks its button
    // from m_languageBtn with the same 0 or 1.
    for (int page : {0, 1}) {
        auto *flag = new QPushButton(page == 0 ? frame : frame2);
        flag->setObjectName(page == 0 ? QStringLiteral("LanguageBtn") : QStringLiteral("LanguageBtn_2"));
        flag->show();
        m_languageBtn[page] = flag;
    }
    CreateLanguageMenu();
    m_languageBtn[0]->setStyleSheet(LanguageFlagStyle(scale));
    MarkLanguage(0);
    RepairPhoto = RepairOneFile;
    // The owner is set during construction, before any run can start, because the loop on that
    // thread reads this window.
    m_thread.Owner = this;

    ConnectSignals();
    Init();
}

BrowseRepairDlg::~BrowseRepairDlg()
{
    // The loop reads this window: it ends before the window goes. It waits
    // for nothing of the GUI thread once m_closing is set.
    m_closing = true;
    // The request is set before the loop is woken, so that a wait which ends now finds it already
    // there. If no run was ever started, the wait below returns at once.
    RepairState::AbortRequested = 1;
    WakeWaitingLoop();
    m_thread.wait();
    // The global pointer is cleared only if it still names this window; one that a newer window
    // has set stays.
    if (gRepairProgram.MainWindow == this)
        gRepairProgram.MainWindow = nullptr;
}

void BrowseRepairDlg::InitButtonsAndState()
{
    // The answers live outside the window, so they are emptied here; otherwise an answer left from
    // earlier could be read as one given in this window.
    PhotoAnswers::CloseDialogSender.clear();
    PhotoAnswers::DialogPathText.clear();
    PhotoAnswers::SampleFilePath.clear();
    PhotoAnswers::ApplySampleToAll = 0;
    HelpContextFlags::StartOn(HelpContextFlags::HelpStartPage);

    QFont font(QStringLiteral("Segoe UI Semibold"), 10);
    font.setBold(true);
    font.setItalic(false);
    QPalette white = StartRepairFilesBtnN->palette();
    // White is set for the disabled group too, as Qt would otherwise draw the caption of a
    // disabled button in that group's own colour.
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
    // The menu buttons have to be checkable: a click then flips the checked state before the
    // clicked signal goes out, and ToolBarStep reads that state to choose between unfolding and
    // folding.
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

void BrowseRepairDlg::ApplyDpiStyleSheets()
{
    progressBar->setStyleSheet(QStringLiteral(
        "QProgressBar:horizontal {border: 1px solid gray;border-radius: 2px;background: white;padding: 0px;"
        "text-align: right;}QProgressBar::chunk:horizontal {background: qlineargradient(x1: 0, y1: 0.5, x2: 1, "
        "y2: 0.5, stop: 0 green);}"));
    // The set is chosen once and used for every picture below, so buttons, check boxes and ribbons
    // come from the same folder.
    const int set = PictureSet(gRepairProgram.Scale);
    const QString folder = QStringLiteral(":/images/") + QLatin1String(set == 0 ? "96-DPI/" : set == 1 ? "120-DPI/" : "144-DPI/");
    for (const ButtonPictures &pictures : kButtonPictures) {
        for (const char *name : pictures.buttons) {
            // The table names buttons by object name and findChild searches both pages. A name
            // that no button carries is passed over without a message, so a renamed button just
            // loses its pictures.
            if (auto *button = findChild<QPushButton *>(QLatin1String(name)))
                button->setStyleSheet(ButtonSheet(QLatin1String(name), pictures, set, folder));
        }
    }
    // This button has no row in kButtonPictures. Its normal picture is "save 1.png" in the 96-DPI
    // set and "save 3.png" in the other two; the disabled one has the same name in each folder.
    SaveRepairBtn->setStyleSheet(QStringLiteral("QPushButton:enabled {border-image: url(%1%2);}"
                                                "QPushButton:disabled { border-image: url(%1save 2.png);}")
                                     .arg(folder, QLatin1String(set == 0 ? "save 1.png" : "save 3.png")));
    const QString boxes = QStringLiteral("QCheckBox::indicator:checked {image: url(%1img_SelectCheckBox.png);}"
                                         "QCheckBox::indicator:unchecked {image: url(%1img_UnSelectCheckBox.png);}"
                                         "QCheckBox::indicator:indeterminate {image: url(%1img_PartiallyCheckBox.png);}")
                              .arg(folder);
    for (QCheckBox *box : {checkBox1, checkBox1_2, ThumbChkbx})
        box->setStyleSheet(boxes);
    const QPixmap separator(folder + QStringLiteral("img_MenuSeperator.png"));
    for (QLabel *label : {SeperateLbl, SeperateLbl_2, SeperateLbl_3, SeperateLbl_4, SeperateLbl_5, SeperateLbl_6,
                          SeperateLbl_7, SeperateLbl_8})
        label->setPixmap(separator);
    const QPixmap ribbon(folder + QStringLiteral("top ribbon.png"));
    topBar->setPixmap(ribbon);
    topBar_2->setPixmap(ribbon);
    const QPixmap icon(folder + QStringLiteral("16.png"));
    label_5->setPixmap(icon);
    label_6->setPixmap(icon);
    image_labelN->setPixmap(QPixmap(folder + QStringLiteral("Product Name.png")));
}

// Dresses the big Add button on the empty list for the current scale and language. Each of the two
// outcomes resets what the other one sets, style sheet against text, so the method can be run
// again after either of them.
void BrowseRepairDlg::SetAddFileButtonImages()
{
    const float scale = gRepairProgram.Scale;
    // This choice is stricter than PictureSet: a scale of 1.1 gets no folder here and the button
    // shows its word, while the other buttons take their 144-DPI pictures. From 1.5 upwards both
    // agree.
    const char *folder = scale == 1.0f ? "96-DPI" : scale == 1.25f ? "120-DPI" : scale >= 1.5f ? "144-DPI" : nullptr;
    // Tested in this order; German pictures carry "GR".
    static const std::pair<const char *, const char *> kCodes[] = {
        {"EN", "EN"}, {"DE", "GR"}, {"FR", "FR"}, {"IT", "IT"}, {"ES", "ES"}, {"CN", "CN"},
        {"JA", "JA"}, {"KO", "KO"}, {"DU", "DU"}, {"BR", "BR"}, {"HI", "HI"}};
    // No flag set reads as English: the button that starts the work keeps
    // its pictures.
    const QString language = gRepairProgram.LanguageCode();
    // Stays null when the language matches no entry, which leads to the same wording as a scale
    // without pictures.
    const char *code = nullptr;
    for (const auto &entry : kCodes) {
        if (language == QLatin1String(entry.first))
            code = entry.second;
    }
    m_addFilesOverlay->setToolTip(tr("Add photos"));
    if (!folder || !code) {
        // No picture: the button shows its word instead of nothing.
        m_addFilesOverlay->setStyleSheet(QString());
        m_addFilesOverlay->setText(tr("+ Add"));
        return;
    }
    m_addFilesOverlay->setText(QString());
    // Korean pictures have a folder tree of their own. German at scale 1.25 gives
    // ":/images/120-DPI/Add fileGR.png", Korean at 1.0 gives ":/images/Korean/96-DPI/Add
    // fileKO.png".
    const QString path = (language == QLatin1String("KO") ? QStringLiteral(":/images/Korean/") : QStringLiteral(":/images/"))
                         + QLatin1String(folder) + '/';
    m_addFilesOverlay->setStyleSheet(
        QStringLiteral("QPushButton:enabled {border-image: url(%1Add file%2.png);}QPushButton:hover { border-image: "
                       "url(%1Add file hot%2.png);}QPushButton:pressed {border-image: url(%1Add filepress%2.png)}")
            .arg(path, QLatin1String(code)));
}

void BrowseRepairDlg::SetLanguageGeometry()
{
    // The table has to be applied before the captions are measured, since the loop below compares
    // each text with the width its label has just been given.
    m_layout = MainWindowLayout(gRepairProgram.LanguageIndex());
    ApplyLayoutTable(this, m_layout, gRepairProgram.Scale);
    // The captions were measured in Segoe UI; the font standing in for it
    // here runs a few pixels wider, and the space to their right is free.
    for (QLabel *caption : {label_2, SelectAll_labl, ShowLabl}) {
        // The one extra pixel keeps the last letter from touching the edge. Labels are only ever
        // widened here: a text 59 pixels wide needs 60 and grows a label of 55, while a label of
        // 90 is left alone.
        const int needed = caption->fontMetrics().horizontalAdvance(caption->text()) + 1;
        if (needed > caption->width())
            caption->setFixedWidth(needed);
    }
}

// Must run once for each window, since a second run would connect everything twice and each click
// would then run its handler twice. The window's own signals are joined to its own slots so that
// the repair loop can emit them: with Qt's default connection type a signal emitted on another
// thread is queued and its slot runs on the GUI thread, where widgets may be touched.
void BrowseRepairDlg::ConnectSignals()
{
    connect(this, &BrowseRepairDlg::displayItem, this, &BrowseRepairDlg::DisplaySavedItems);
    for (QPushButton *close : {CloseBtn, CloseBtn_2})
        connect(close, &QPushButton::clicked, this, &BrowseRepairDlg::CloseProcess);
    for (QPushButton *minimise : {MinimiseBtn, MinimiseBtn_2})
        connect(minimise, &QPushButton::clicked, this, &BrowseRepairDlg::MinimiseWin);
    connect(MenuBtn, &QPushButton::clicked, this, &BrowseRepairDlg::OnMenuProduct);
    connect(MenuBtn_2, &QPushButton::clicked, this, &BrowseRepairDlg::OnSecondMenuProduct);
    connect(m_addFilesOverlay, &QPushButton::clicked, this, &BrowseRepairDlg::AddFilesProcess);
    connect(AddFilesBtnN, &QPushButton::clicked, this, &BrowseRepairDlg::AddFilesProcess);
    connect(StartRepairFilesBtnN, &QPushButton::clicked, this, &BrowseRepairDlg::OnSaveWindow);
    connect(RemovFileBtnN, &QPushButton::clicked, this, &BrowseRepairDlg::RemoveFrmListProcess);
    connect(this, &BrowseRepairDlg::ShowProgressLabel, this, &BrowseRepairDlg::OnShowProgresslabel);
    connect(this, &BrowseRepairDlg::ShowProgress, this, &BrowseRepairDlg::OnShowProgress);
    connect(this, &BrowseRepairDlg::Showlabel, this, &BrowseRepairDlg::OnShowlabel);
    connect(this, &BrowseRepairDlg::SetProgressBarValue, this, &BrowseRepairDlg::OnSetProgressBarValue);
    connect(this, &BrowseRepairDlg::SetOverAllProgress, this, &BrowseRepairDlg::OnSetOverAllProgress);
    connect(this, &BrowseRepairDlg::SetOverAllProgressOne, this, &BrowseRepairDlg::OnSetOverAllProgressOne);
    connect(this, &BrowseRepairDlg::EnableProgressBar, this, &BrowseRepairDlg::OnEnableProgressBar);
    connect(StopRepairProcessBtn, &QPushButton::clicked, this, &BrowseRepairDlg::StopProcess);
    connect(&m_thread, &QRepairThread::AbortProcess, this, &BrowseRepairDlg::OnAbortProcess);
    connect(this, &BrowseRepairDlg::ExpandThumb, this, &BrowseRepairDlg::OnExpandThumb);
    connect(this, &BrowseRepairDlg::EnableOriginalState, this, &BrowseRepairDlg::SwitchToOriginalState);
    // In this dialog OkBtn_2 is the button that stops the run and OkBtn the one that lets it go
    // on.
    connect(m_stopQuestion->OkBtn_2, &QPushButton::clicked, this, &BrowseRepairDlg::OnStopProcess);
    connect(m_stopQuestion->OkBtn, &QPushButton::clicked, this, &BrowseRepairDlg::OnRunProcess);
    connect(this, &BrowseRepairDlg::SetCheckBoxEnabled, this, &BrowseRepairDlg::OnSetCheckBoxEnabled);
    connect(this, &BrowseRepairDlg::setCustomButton, this, &BrowseRepairDlg::OnsetCustomButton);
    // The check boxes are connected through clicked, not toggled, so that a setChecked call in the
    // code changes the box without running the handler as if the user had acted.
    connect(ThumbChkbx, &QCheckBox::clicked, this, &BrowseRepairDlg::OnThumbnailHideChkBox);
    connect(this, &BrowseRepairDlg::SelectAllLable, this, &BrowseRepairDlg::OnSelectAllLable);
    connect(this, &BrowseRepairDlg::ShowThumblabl, this, &BrowseRepairDlg::OnShowThumblabl);
    connect(this, &BrowseRepairDlg::ThumbChbox, this, &BrowseRepairDlg::OnThumbChbox);
    connect(this, &BrowseRepairDlg::ShowString, this, &BrowseRepairDlg::OnShowString);
    connect(this, &BrowseRepairDlg::showCustomButton, this, &BrowseRepairDlg::OnshowCustomButton);
    connect(BackBtn, &QPushButton::clicked, this, &BrowseRepairDlg::OnClickedBackBtn);
    connect(checkBox1, &QCheckBox::clicked, this, &BrowseRepairDlg::OnCheckBoxbtnClicked);
    connect(m_photoList, &QTreeWidget::itemClicked, this, &BrowseRepairDlg::OnRepairItemClicked);
    connect(checkBox1_2, &QCheckBox::clicked, this, &BrowseRepairDlg::OnSaveCheckBoxbtnClicked);
    connect(this, &BrowseRepairDlg::CompletionMsgBox, this, &BrowseRepairDlg::OnCompletionMsgBox);
    connect(m_resultList, &QTreeWidget::itemClicked, this, &BrowseRepairDlg::OnItemClicked);
    connect(m_referenceDlg->refe_CheckBox, &QCheckBox::clicked, this, &BrowseRepairDlg::OnRefe_CheckBoxClicked);
    connect(m_referenceDlg->RefRepairBtn, &QPushButton::clicked, this, &BrowseRepairDlg::ReferenceRepairProcess);
    connect(SaveRepairBtn, &QPushButton::clicked, this, &BrowseRepairDlg::SaveImage);
    for (QPushButton *about : {AbutBtn, AbutBtn_2})
        connect(about, &QPushButton::clicked, this, &BrowseRepairDlg::onAbtDlg);
    for (QPushButton *help : {HelpBtn, HelpBtn_2})
        connect(help, &QPushButton::clicked, this, &BrowseRepairDlg::OnHelp);
    for (QPushButton *update : {UpdateBtn, UpdateBtn_2})
        connect(update, &QPushButton::clicked, this, &BrowseRepairDlg::onUpdateWizard);
    // "Recover Photo" is connected but not offered.
    connect(m_moreToolsActions[0], &QAction::triggered, this, &BrowseRepairDlg::LaunchDataZozozudi);
    connect(m_moreToolsActions[1], &QAction::triggered, this, &BrowseRepairDlg::LaunchPhotoZozozudi);
    connect(m_moreToolsActions[2], &QAction::triggered, this, &BrowseRepairDlg::LaunchVideoRepair);
    connect(m_moreToolsActions[3], &QAction::triggered, this, &BrowseRepairDlg::LaunchDriveMonitor);
}

// Brings up the start page: the list with its Add button is offered, while removing and repairing
// stay hidden, as does the result page.
void BrowseRepairDlg::Init()
{
    m_addFilesOverlay->show();
    // The start page has its Add button and a line saying what to do.
    AddFilesBtnN->show();
    AddFilesBtnN->setEnabled(true);
    DressListButtons();
    Add_FilesmainString->show();
    RemovFileBtnN->hide();
    StartRepairFilesBtnN->hide();
    frame2->hide();
    checkBox1->setEnabled(false);
    // Shown directly, not left to the animation: the first page's timer is replaced at the end of
    // this method, before the event loop can let it tick.
    AbutBtn->show();
    HelpBtn->show();
    SeperateLbl->show();
    SetToolBarTips();
    // Both tool bars unfold; the second page's start replaces the first's
    // timer.
    MenuBtn->setChecked(true);
    // setChecked sends toggled but not clicked, so the handler connected to the button does not
    // run by itself and is called here.
    OnMenuProduct();
    MenuBtn_2->setChecked(true);
    OnSecondMenuProduct();
}

void BrowseRepairDlg::SetToolBarTips()
{
    for (QPushButton *about : {AbutBtn, AbutBtn_2})
        about->setToolTip(tr("About"));
    for (QPushButton *help : {HelpBtn, HelpBtn_2})
        help->setToolTip(tr("Help"));
    for (QPushButton *update : {UpdateBtn, UpdateBtn_2})
        update->setToolTip(tr("Update"));
    BackBtn->setToolTip(tr("Back"));
    for (QPushButton *menu : {MenuBtn, MenuBtn_2})
        menu->setToolTip(tr("Tool bar"));
    for (QPushButton *minimise : {MinimiseBtn, MinimiseBtn_2})
        minimise->setToolTip(tr("Minimize"));
    for (QPushButton *close : {CloseBtn, CloseBtn_2})
        close->setToolTip(tr("Close"));
}

void BrowseRepairDlg::OnMenuProduct()
{
    StartToolBarAnimation(&BrowseRepairDlg::OnToolBarTimerSlot);
}

void BrowseRepairDlg::OnSecondMenuProduct()
{
    StartToolBarAnimation(&BrowseRepairDlg::OnToolBarTimerSlot2);
}

// Both pages share one timer and one progress value, so only one tool bar moves at a time.
// Assigning the new timer destroys the old one and ends its animation where it stood. A step must
// not call this, as it would destroy the timer that is just calling it.
void BrowseRepairDlg::StartToolBarAnimation(void (BrowseRepairDlg::*step)())
{
    m_toolBarProgress = 0.0f;
    m_toolBarTimer = std::make_unique<QTimer>();
    connect(m_toolBarTimer.get(), &QTimer::timeout, this, step);
    m_toolBarTimer->start(15);
}

void BrowseRepairDlg::OnToolBarTimerSlot()
{
    ToolBarStep(0);
}

void BrowseRepairDlg::OnToolBarTimerSlot2()
{
    ToolBarStep(1);
}

// Runs one tick of the animation for page 0 or 1. The menu button's state decides the direction:
// unfolding shows one item at each tenth from 0.1 to 0.8, folding hides them in reverse order from
// 0.3 to 1.0. With 0.05 added every 15 ms, an item changes about every 30 ms, and the ticks
// between match nothing.
void BrowseRepairDlg::ToolBarStep(int page)
{
    m_toolBarProgress += 0.05f;
    // Six significant digits take the summing error away, so the steps
    // meet 0.1, 0.2 ... 1.0 exactly on every second tick.
    const float v = QString::number(double(m_toolBarProgress), 'g', 6).toFloat();
    const bool first = page == 0;
    QPushButton *language = m_languageBtn[page];
    QPushButton *about = first ? AbutBtn : AbutBtn_2;
    QPushButton *help = first ? HelpBtn : HelpBtn_2;
    QPushButton *update = first ? UpdateBtn : UpdateBtn_2;
    QLabel *separators[] = {first ? SeperateLbl : SeperateLbl_2, first ? SeperateLbl_3 : SeperateLbl_6,
                            first ? SeperateLbl_4 : SeperateLbl_7, first ? SeperateLbl_5 : SeperateLbl_8};
    // Comparing floats for equality holds only because v was read back from a short decimal: the
    // text "0.3" gives the same float as 0.3f, which the running sum may miss by a bit.
    const auto at = [v](float step) { return v == step; };
    if ((first ? MenuBtn : MenuBtn_2)->isChecked()) {
        if (at(0.1f)) {
            separators[0]->show();
        } else if (at(0.2f)) {
            if (language) {
                language->show();
                // On the result page the language button is shown but cannot be clicked; only the
                // start page lets the user change the language.
                language->setEnabled(first);
            }
        } else if (at(0.3f)) {
            separators[1]->show();
        } else if (at(0.4f)) {
            about->show();
        } else if (at(0.5f)) {
            help->show();
        } else if (at(0.6f)) {
            separators[2]->show();
        } else if (at(0.7f)) {
            update->show();
            update->setEnabled(true);
        } else if (at(0.8f)) {
            separators[3]->show();
        }
    } else {
        if (at(0.3f))
            separators[3]->hide();
        else if (at(0.4f))
            update->hide();
        else if (at(0.5f))
            separators[2]->hide();
        else if (at(0.6f))
            help->hide();
        else if (at(0.7f))
            about->hide();
        else if (at(0.8f))
            separators[1]->hide();
        else if (at(0.9f) && language)
            language->hide();
        else if (at(1.0f))
            separators[0]->hide();
    }
    // The limit lies past the last step at 1.0, so that step has run before the timer stops, even
    // if the raw sum lags by a tick.
    if (m_toolBarProgress >= 1.1f)
        m_toolBarTimer->stop();
}

void BrowseRepairDlg::CentreOnDesktop()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    move(CentredOnDesktop(screen->geometry().size(), size()));
}

// Works on sizes alone. A window of 850 by 600 on a desktop of 1920 by 1080 goes to 535, 215: half
// of the 480 spare rows is 240, less the 25 pixels it is raised. A window larger than the desktop
// gets negative coordinates.
QPoint BrowseRepairDlg::CentredOnDesktop(const QSize &desktop, const QSize &window)
{
    return QPoint((desktop.width() - window.width()) / 2, (desktop.height() - window.height()) / 2 - 25);
}

void BrowseRepairDlg::MinimiseWin()
{
    showMinimized();
}

void BrowseRepairDlg::CloseProcess()
{
    // close() sends the close event, so this button gets the same question and clean-up in
    // closeEvent as any other way of closing the window.
    close();
}

// Turns to the result page in its running state. Stop and Save overlap in the lower right corner,
// so Save is hidden while Stop is shown.
void BrowseRepairDlg::DisplaySavedItems()
{
    m_resultPageActive = true;
    frame->hide();
    Preview_Label->show();
    frame2->show();
    SaveRepairBtn->hide();
    StopRepairProcessBtn->show();
    StopRepairProcessBtn->setEnabled(true);
}

void BrowseRepairDlg::closeEvent(QCloseEvent *event)
{
    m_exitQuestion->label_2->clear();
    m_exitQuestion->label_2->setText(tr("Are you sure you want to exit?"));
    const QRect window = geometry();
    // Centres the question over the window: with the window at x 100 and 850 wide, a dialog 400
    // wide goes to x 325.
    m_exitQuestion->move(window.x() + (window.width() - m_exitQuestion->width()) / 2,
                         window.y() + (window.height() - m_exitQuestion->height()) / 2);
    m_exitQuestion->exec();
    // The dialog clears the answer when it shows: only its own Yes counts.
    if (PhotoAnswers::CloseDialogSender != QLatin1String("YesBtn")) {
        // Ignoring the event keeps the window open, and a running repair has not been touched up
        // to this point.
        event->ignore();
        return;
    }
    // The loop has to end before the folder is removed, or it could still be writing files there
    // during the clean-up.
    StopRunningRepair();
    RemoveWorkFolder();
    event->accept();
}

// Ends a run and returns only when its thread has finished. The wait is cut into slices of 20 ms
// with event handling between them, because the loop queues steps for this thread; user input is
// held back so that no click can start something new meanwhile.
void BrowseRepairDlg::StopRunningRepair()
{
    if (!m_thread.isRunning())
        return;
    m_closing = true;
    RepairState::AbortRequested = 1;
    WakeWaitingLoop();
    // The loop's last queued steps run here; it waits for none of them.
    while (!m_thread.wait(20))
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Reset only after the thread has ended, so the loop sees it set for as long as it runs.
    m_closing = false;
}

// Deletes the work folder of this session and forgets its path, so a second call finds an empty
// path and does nothing. The empty test also matters for the paths below, which would otherwise
// begin at the root of the file system.
void BrowseRepairDlg::RemoveWorkFolder()
{
    const QString folder = RepairState::WorkFolder;
    if (!folder.isEmpty()) {
        // Files are unlinked, never opened or followed through a link.
        RemoveTempSubfolder(QFileInfo(folder).fileName());
        // rmdir removes only empty folders, so the two inner ones go before the folder that holds
        // them. If a file is left in any of them, that folder stays and the failure is passed
        // over.
        QDir dir;
        dir.rmdir(folder + QStringLiteral("/HEIC_Repaired"));
        dir.rmdir(folder + QStringLiteral("/Thumbnail Repaired"));
        dir.rmdir(folder);
    }
    RepairState::WorkFolder.clear();
}

// Key presses arrive here when the focused child has not accepted them, so keys used in the lists
// still work.
void BrowseRepairDlg::keyPressEvent(QKeyEvent *event)
{
    // Escape would reject the dialog and end the program without the exit
    // question; no key of the window itself does anything.
    event->ignore();
}

// The window has no system title bar to drag, so its three mouse handlers pass press, move and
// release on to m_drag, and QDialog still gets each event.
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
