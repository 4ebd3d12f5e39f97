/*
 * Builds the widget tree of the main window: two framed pages whose children sit at fixed
 * rectangles, a stacking order for each page, and the texts. The small helpers give each kind of
 * widget its look, so that setupUi reads as a table of names and positions. Control runs one way:
 * window, first page, second page, stacking, texts, and last the connection of slots by object
 * name. The stacking lists and retranslateUi read the member pointers, so every widget has to
 * exist before them.
 */
#include "video_repair/ui/MainWindowForm.h"

#include "video_repair/ui/FormLooks.h"

#include <QCheckBox>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

using namespace videoforms;

namespace {

// The face and the weight are fixed together here and only the size varies: 9 points for
// FileNameLabl and OverAllProgessLabl, 10 for the other callers.
QFont Semibold(int points)
{
    return FormFont("Segoe UI Semibold", points, Weight::Bold);
}

// A push button dressed as a text link. Flat drops the button frame and the hand cursor shows that
// it can be clicked, while it still emits clicked like any other button. Auto-fill is turned off
// after the palette call, so it ends off whatever that call chose.
QPushButton *LinkButton(QWidget *page, const char *name, const QRect &rect, const QFont &font)
{
    auto *button = Place<QPushButton>(page, name, rect, font);
    SetLinkPalette(button, true);
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoFillBackground(false);
    button->setFlat(true);
    return button;
}

// For the 20 by 20 buttons on the ribbon row at y 40. An empty sheet clears only the button's own
// style; a sheet set on a parent still applies to it.
QPushButton *TitleButton(QWidget *page, const char *name, const QRect &rect)
{
    auto *button = Place<QPushButton>(page, name, rect);
    button->setStyleSheet(QString());
    return button;
}

// Used for the window buttons of the first page. Their counterparts on the second page come from
// plain Place calls and are not made flat here.
QPushButton *FlatButton(QWidget *page, const char *name, const QRect &rect)
{
    auto *button = Place<QPushButton>(page, name, rect);
    button->setFlat(true);
    return button;
}

// The ribbon under a title bar: the form names a picture beside the program
// folder; the window covers it with its resource picture.
QLabel *Ribbon(QWidget *page, const char *name)
{
    // The ribbon starts at x 1 and is 848 wide, so it ends before x 849 and leaves one pixel free
    // on both sides of the 850-wide page. A wider ribbon would cover the page's border.
    auto *ribbon = Place<QLabel>(page, name, QRect(1, 30, 848, 40));
    // The path is relative, so Qt resolves it against the working directory of the process. If the
    // file cannot be loaded, the pixmap is null and the label stays blank without an error.
    ribbon->setPixmap(QPixmap(QStringLiteral("../images/top ribbon.png")));
    // The picture stretches with the label, so a later resize of the ribbon needs no new pixmap.
    ribbon->setScaledContents(true);
    return ribbon;
}

QLabel *Separator(QWidget *page, const char *name, const QRect &rect, const QFont &font = QFont())
{
    auto *separator = Place<QLabel>(page, name, rect);
    // A default QFont stands for "no font given": the label then goes on inheriting the font of
    // its page. Calling setFont regardless would detach it from later font changes of the parent.
    if (font != QFont())
        separator->setFont(font);
    separator->setMouseTracking(false);
    return separator;
}

// The frame is the parent of everything on its page, so showing, hiding, moving or resizing it
// acts on the whole page at once, and child rectangles count from its corner.
QFrame *Page(QWidget *window, const char *name, const QRect &rect)
{
    auto *page = Place<QFrame>(window, name, rect);
    page->setFrameShape(QFrame::StyledPanel);
    page->setFrameShadow(QFrame::Plain);
    return page;
}

// Both bars start busy (range 0 to 0) and show no text: the percentage is a
// label of its own.
QProgressBar *Bar(QWidget *page, const char *name, const QRect &rect)
{
    auto *bar = Place<QProgressBar>(page, name, rect);
    // A new bar has a minimum of 0 already, so this alone makes the range 0 to 0. Whoever wants to
    // show real progress has to set a maximum above 0 first, or the bar stays in its busy look.
    bar->setMaximum(0);
    bar->setValue(0);
    return bar;
}

} // namespace

// Parents come before children and both pages before the stacking. A second call would create a
// second set of widgets on the same window and leave the members pointing at the new set only.
void Ui_VideoRepairWin::setupUi(QWidget *VideoRepairWin)
{
    // The rectangles below are drawn for this 850 by 600 size; a change here means going through
    // them all.
    formparts::BeginForm(VideoRepairWin, "VideoRepairWin", QSize(850, 600));
    VideoRepairWin->setWindowModality(Qt::NonModal);
    QIcon icon;
    icon.addFile(QStringLiteral(":/images/img_Product.png"), QSize(), QIcon::Normal, QIcon::Off);
    VideoRepairWin->setWindowIcon(icon);
    // Set explicitly, the direction also passes down to the children, so an application-wide
    // switch to right-to-left does not mirror this form.
    VideoRepairWin->setLayoutDirection(Qt::LeftToRight);

    AddFile_frame = Page(VideoRepairWin, "AddFile_frame", QRect(0, 0, 850, 600));
    AddFile_frame->setLineWidth(1);
    // The selector names the object on purpose. QLabel derives from QFrame, so a plain QFrame rule
    // would give every label on the page the same picture and border.
    AddFile_frame->setStyleSheet(
        QStringLiteral("QFrame#AddFile_frame{ \nimage: url(:/images/Home.png);\nborder: 1px solid black;\n}"));
    AddFileBtn = Place<QPushButton>(AddFile_frame, "AddFileBtn", QRect(22, 502, 101, 32), FormFont("Segoe UI"));
    AddFileBtn->setFlat(false);
    RemoveBtn = Place<QPushButton>(AddFile_frame, "RemoveBtn", QRect(155, 500, 101, 32), FormFont("Segoe UI"));
    RepairBtn = Place<QPushButton>(AddFile_frame, "RepairBtn", QRect(710, 545, 117, 32));
    MainString_labl = Place<QLabel>(AddFile_frame, "MainString_labl", QRect(50, 550, 421, 21), Semibold(10));
    chnageLoc_Labl = Place<QLabel>(AddFile_frame, "chnageLoc_Labl", QRect(50, 570, 118, 21), Semibold(10));
    // The label before it ends at 50 + 118 = 168, so the link at 170 reads on as part of the same
    // sentence. A longer translation needs both rectangles changed together.
    ChnageLoc_Btn = LinkButton(AddFile_frame, "ChnageLoc_Btn", QRect(170, 570, 71, 21),
                               FormFont("Segoe UI Semibold", 10, Weight::Bold, true));
    Frame1_ListLabl_2 = Place<QLabel>(AddFile_frame, "Frame1_ListLabl_2", QRect(50, 120, 141, 16), Semibold(10));
    label = Place<QLabel>(AddFile_frame, "label", QRect(332, 1, 190, 25), Semibold(10));
    logolabl = Place<QLabel>(AddFile_frame, "logolabl", QRect(22, 5, 24, 24));
    label_3 = Ribbon(AddFile_frame, "label_3");
    MenuBtn_1 = TitleButton(AddFile_frame, "MenuBtn_1", QRect(22, 40, 20, 20));
    HelpBtn_1 = TitleButton(AddFile_frame, "HelpBtn_1", QRect(100, 40, 20, 20));
    closeBtn = FlatButton(AddFile_frame, "closeBtn", QRect(805, 2, 41, 25));
    maximaBtn = FlatButton(AddFile_frame, "maximaBtn", QRect(760, 2, 45, 25));
    // Shares its rectangle with maximaBtn, and both end at 760 + 45 = 805, where closeBtn begins.
    // Until one of them is moved, this one lies on top and takes the clicks.
    MiniMaBtn = FlatButton(AddFile_frame, "MiniMaBtn", QRect(760, 2, 45, 25));
    SelectAllBtn = Place<QCheckBox>(AddFile_frame, "SelectAllBtn", QRect(50, 139, 161, 31), Semibold(10));
    SelectAllBtn->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    // Three states let the box show that only some rows are checked. With this on, a user's click
    // can also land on the partly checked state; Select_All on the other page starts with two.
    SelectAllBtn->setTristate(true);
    UpdateBtn_1 = TitleButton(AddFile_frame, "UpdateBtn_1", QRect(130, 40, 20, 20));
    SeperateLbl_1 = Place<QLabel>(AddFile_frame, "SeperateLbl_1", QRect(57, 37, 1, 28));
    SeperateLbl_10 = Place<QLabel>(AddFile_frame, "SeperateLbl_10", QRect(57, 37, 1, 28));
    AbutBtn_1 = Place<QPushButton>(AddFile_frame, "AbutBtn_1", QRect(70, 40, 20, 20));
    SeperateLbl_3 = Separator(AddFile_frame, "SeperateLbl_3", QRect(70, 40, 1, 13));
    SeperateLbl_4 = Separator(AddFile_frame, "SeperateLbl_4", QRect(110, 40, 1, 13));
    SeperateLbl_5 = Place<QLabel>(AddFile_frame, "SeperateLbl_5", QRect(150, 40, 1, 13));
    comapany_logo = Place<QLabel>(AddFile_frame, "comapany_logo", QRect(720, 10, 47, 13));
    SetPlainBackground(comapany_logo, QColor(250, 250, 250));
    comapany_logo->setAutoFillBackground(false);
    comapany_logo->setFrameShadow(QFrame::Sunken);
    label_5 = Place<QLabel>(AddFile_frame, "label_5", QRect(290, 140, 461, 16));
    pushButton = Place<QPushButton>(AddFile_frame, "pushButton", QRect(290, 500, 75, 23));
    add_filebtn = Place<QPushButton>(AddFile_frame, "add_filebtn", QRect(290, 500, 75, 23));
    label_6 = Place<QLabel>(AddFile_frame, "label_6", QRect(280, 210, 47, 13));
    label_7 = Place<QLabel>(AddFile_frame, "label_7", QRect(460, 220, 47, 13), FormFont("Segoe UI", 10, Weight::Regular));

    // Zero wide until the window's layout table sizes it.
    frame_2 = Page(VideoRepairWin, "frame_2", QRect(0, 130, 0, 600));
    // The page is created after AddFile_frame and so lies above it. At zero width it covers
    // nothing, and its children are clipped away with it; once widened, it covers the first page.
    frame_2->setStyleSheet(QString());
    Frame2_ListLabl = Place<QLabel>(frame_2, "Frame2_ListLabl", QRect(22, 118, 141, 20), Semibold(10));
    stopBtn = Place<QPushButton>(frame_2, "stopBtn", QRect(710, 545, 117, 32));
    FileProgress = Bar(frame_2, "FileProgress", QRect(22, 545, 561, 21));
    FileProgress->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    overAllProgess_2 = Bar(frame_2, "overAllProgess_2", QRect(22, 490, 561, 23));
    FileNameLabl = Place<QLabel>(frame_2, "FileNameLabl", QRect(22, 523, 572, 20), Semibold(9));
    FileNameLabl->setFrameShape(QFrame::NoFrame);
    FileNameLabl->setWordWrap(true);
    OverAllProgessLabl = Place<QLabel>(frame_2, "OverAllProgessLabl", QRect(22, 470, 141, 16), Semibold(9));
    OverAllProgessLabl->setFrameShape(QFrame::NoFrame);
    referenceLinkBtn = LinkButton(frame_2, "referenceLinkBtn", QRect(650, 115, 151, 31),
                                  FormFont("Segoe UI", 10, Weight::Unset, true));
    // With auto-default on, Enter presses this button while it has the focus. Outside a dialog a
    // push button otherwise answers only to the space bar.
    referenceLinkBtn->setAutoDefault(true);
    PreviewBtn = Place<QPushButton>(frame_2, "PreviewBtn", QRect(710, 470, 117, 32));
    comapany_logo_2 = Place<QLabel>(frame_2, "comapany_logo_2", QRect(765, 36, 72, 36));
    logolabl_2 = Place<QLabel>(frame_2, "logolabl_2", QRect(22, 5, 24, 24));
    label_2 = Place<QLabel>(frame_2, "label_2", QRect(332, 1, 190, 25), Semibold(10));
    label_4 = Ribbon(frame_2, "label_4");
    MenuBtn_2 = TitleButton(frame_2, "MenuBtn_2", QRect(52, 40, 20, 20));
    AbutBtn_2 = TitleButton(frame_2, "AbutBtn_2", QRect(96, 40, 20, 20));
    HelpBtn_2 = TitleButton(frame_2, "HelpBtn_2", QRect(126, 40, 20, 20));
    MiniMiseBtn2 = Place<QPushButton>(frame_2, "MiniMiseBtn2", QRect(760, 2, 45, 25));
    MaximiazeBtn_2 = Place<QPushButton>(frame_2, "MaximiazeBtn_2", QRect(760, 2, 45, 25));
    closeBtn_2 = Place<QPushButton>(frame_2, "closeBtn_2", QRect(805, 2, 41, 25));
    ChnageLoc_Btn_2 = LinkButton(frame_2, "ChnageLoc_Btn_2", QRect(170, 550, 71, 21),
                                 FormFont("Segoe UI Semibold", 10, Weight::Bold, true));
    // This label, the one after it and the link above share the bottom area with FileNameLabl and
    // FileProgress: y 533 to 554 here against 523 to 543 and 545 to 566 there. Shown together, the
    // two groups would be drawn over each other.
    MainString_labl_2 = Place<QLabel>(frame_2, "MainString_labl_2", QRect(22, 533, 421, 21), Semibold(10));
    chnageLoc_Labl_2 = Place<QLabel>(frame_2, "chnageLoc_Labl_2", QRect(50, 550, 121, 21), Semibold(10));
    PercentLabl = Place<QLabel>(frame_2, "PercentLabl", QRect(560, 490, 46, 20), Semibold(10));
    BackBtn = TitleButton(frame_2, "BackBtn", QRect(22, 40, 20, 20));
    UpdateBtn_2 = TitleButton(frame_2, "UpdateBtn_2", QRect(156, 40, 20, 20));
    SeperateLbl_2 = Place<QLabel>(frame_2, "SeperateLbl_2", QRect(82, 37, 1, 28));
    // Covers the place of stopBtn, x 680 to 832 against 710 to 827 at the same height, and is
    // raised after it, so it hides the stop button when both are visible.
    saveBtn = Place<QPushButton>(frame_2, "saveBtn", QRect(680, 545, 152, 32));
    Select_All = Place<QCheckBox>(frame_2, "Select_All", QRect(22, 150, 150, 20), Semibold(10));
    Select_All->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    Select_All->setTristate(false);
    stringLabl = Place<QLabel>(frame_2, "stringLabl", QRect(22, 80, 321, 21), Semibold(10));
    stringLabl_2 = Place<QLabel>(frame_2, "stringLabl_2", QRect(22, 101, 743, 40), FormFont("Segoe UI", 10));
    stringLabl_2->setWordWrap(true);
    // The three separators start on top of each other in the page's corner and depend on a later
    // placement to be of use.
    SeperateLbl_8 = Separator(frame_2, "SeperateLbl_8", QRect(0, 0, 141, 20), Semibold(10));
    SeperateLbl_6 = Separator(frame_2, "SeperateLbl_6", QRect(0, 0, 141, 20), Semibold(10));
    SeperateLbl_7 = Separator(frame_2, "SeperateLbl_7", QRect(0, 0, 141, 20), Semibold(10));

    // The ribbons lie lowest on their pages, so the title-bar buttons at
    // y 40 stay above them; the pages themselves keep their creation order.
    formparts::RaiseInOrder({label_3, AddFileBtn, RemoveBtn, RepairBtn, MainString_labl, chnageLoc_Labl,
                             ChnageLoc_Btn, Frame1_ListLabl_2, label, logolabl, MenuBtn_1, HelpBtn_1, closeBtn,
                             maximaBtn, MiniMaBtn, SelectAllBtn, UpdateBtn_1, SeperateLbl_1, SeperateLbl_10,
                             AbutBtn_1, SeperateLbl_3, SeperateLbl_4, SeperateLbl_5, comapany_logo, label_5,
                             pushButton, add_filebtn, label_6, label_7});
    // A widget left out of this list would end up beneath the ribbon and the others. Order matters
    // between neighbours too: PercentLabl starts at x 560 while overAllProgess_2 runs to 583, so
    // the label has to be raised after the bar to be readable.
    formparts::RaiseInOrder({label_4, Frame2_ListLabl, stopBtn, FileProgress, overAllProgess_2, FileNameLabl,
                             OverAllProgessLabl, referenceLinkBtn, PreviewBtn, comapany_logo_2, logolabl_2,
                             label_2, MenuBtn_2, AbutBtn_2, HelpBtn_2, MiniMiseBtn2, MaximiazeBtn_2, closeBtn_2,
                             ChnageLoc_Btn_2, MainString_labl_2, chnageLoc_Labl_2, PercentLabl, BackBtn,
                             UpdateBtn_2, SeperateLbl_2, saveBtn, Select_All, stringLabl, stringLabl_2,
                             SeperateLbl_8, SeperateLbl_6, SeperateLbl_7});

    retranslateUi(VideoRepairWin);
    // Qt looks here for slots of the window named on_<object name>_<signal> and connects them to
    // the children found now. A child created later would get no connection, and renaming a widget
    // cuts off a slot written for its old name.
    QMetaObject::connectSlotsByName(VideoRepairWin);
}

// Texts are looked up in the context VideoRepairWin, which differs from the VideoRepairWindow
// context of the list code. It dereferences every widget, so it may run only after they have been
// built, and can then be called again whenever the language changes.
void Ui_VideoRepairWin::retranslateUi(QWidget *VideoRepairWin)
{
    VideoRepairWin->setWindowTitle(tr("Kinoveld"));
    AddFileBtn->setText(tr(""));
    RemoveBtn->setText(tr(""));
    RepairBtn->setText(tr(""));
    MainString_labl->setText(tr(""));
    chnageLoc_Labl->setText(tr(""));
    ChnageLoc_Btn->setText(tr("Click here"));
    Frame1_ListLabl_2->setText(tr(""));
    // The trailing blank belongs to the lookup key, so this text needs its own catalogue entry
    // apart from the window title's.
    label->setText(tr("Kinoveld "));
    logolabl->setText(tr(""));
    label_3->setText(tr(""));
    MenuBtn_1->setText(tr(""));
    HelpBtn_1->setText(tr(""));
    closeBtn->setText(tr(""));
    maximaBtn->setText(tr(""));
    MiniMaBtn->setText(tr(""));
    SelectAllBtn->setText(tr("Select All"));
    UpdateBtn_1->setText(tr(""));
    SeperateLbl_1->setText(tr(""));
    SeperateLbl_10->setText(tr(""));
    AbutBtn_1->setText(tr(""));
    SeperateLbl_3->setText(tr(""));
    SeperateLbl_4->setText(tr(""));
    SeperateLbl_5->setText(tr(""));
    comapany_logo->setText(tr(""));
    label_5->setText(tr(""));
    pushButton->setText(tr(""));
    add_filebtn->setText(tr(""));
    label_6->setText(tr(""));
    label_7->setText(tr(""));
    // The label recognises the tags and shows rich text. They are part of the key as well, so a
    // catalogue entry without them would not be found.
    Frame2_ListLabl->setText(tr("<html><head/><body><p>List of video files</p></body></html>"));
    stopBtn->setText(tr(""));
    FileProgress->setFormat(tr(""));
    overAllProgess_2->setFormat(tr(""));
    FileNameLabl->setText(tr(""));
    OverAllProgessLabl->setText(tr("Overall Progress"));
    referenceLinkBtn->setText(tr("What is a reference file?"));
    PreviewBtn->setText(tr(""));
    comapany_logo_2->setText(tr(""));
    logolabl_2->setText(tr(""));
    label_2->setText(tr("<html><head/><body><p>Kinoveld </p></body></html>"));
    label_4->setText(tr(""));
    MenuBtn_2->setText(tr(""));
    AbutBtn_2->setText(tr(""));
    HelpBtn_2->setText(tr(""));
    MiniMiseBtn2->setText(tr(""));
    MaximiazeBtn_2->setText(tr(""));
    closeBtn_2->setText(tr(""));
    ChnageLoc_Btn_2->setText(tr("Click here"));
    MainString_labl_2->setText(tr(""));
    chnageLoc_Labl_2->setText(tr(""));
    PercentLabl->setText(tr(""));
    BackBtn->setText(tr(""));
    UpdateBtn_2->setText(tr(""));
    SeperateLbl_2->setText(tr(""));
    saveBtn->setText(tr(""));
    Select_All->setText(tr("Select All"));
    stringLabl->setText(tr(""));
    stringLabl_2->setText(tr(""));
    SeperateLbl_8->setText(tr(""));
    SeperateLbl_6->setText(tr(""));
    SeperateLbl_7->setText(tr(""));
}
