/*
 * Builds the main window's two pages as full-size frames of 850 x 620 and fills each with widgets
 * at fixed rectangles. Small helpers give a button its picture sheet, a separator its pixmap and a
 * page its background, and setupUi stores every widget in its member. The texts come last from
 * retranslateUi, which writes through those members and therefore needs them all created. An
 * object name also serves as the selector of the widget's style sheet, so the two must stay equal.
 */
#include "photo_repair/ui/MainWindowForm.h"

#include "photo_repair/ui/FormParts.h"

#include <QCheckBox>
#include <QGraphicsView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

using namespace formparts;

namespace {

// The form's pictures lie directly under ":/images/", where none are
// embedded (they are placeholders: the window's per-scale sheets and
// pixmaps replace them). Named by base name, the ".png" added here.
QString FormPicture(const char *base)
{
    // For example, "add 1" becomes ":/images/add 1.png".
    return QStringLiteral(":/images/") + QLatin1String(base) + QStringLiteral(".png");
}

// A button drawn by its pictures: normal, hover (none when empty) and
// pressed, borderless.
QString ImageSheet(const char *name, const char *normal, const char *hover, const char *pressed)
{
    // The selector holds the object name, so the sheet reaches this one button. With a name that
    // differs from the button's own, no rule would match and the button would show no picture.
    const QString selector = QStringLiteral("QPushButton#") + QLatin1String(name);
    QString sheet = selector + QStringLiteral("{ \nimage: url(") + FormPicture(normal)
                    + QStringLiteral(");\nborder: none;\n}\n");
    // CloseBtn passes an empty hover name: the :hover rule is then left out and the normal picture
    // stays while the mouse is over the button.
    if (*hover)
        sheet += selector + QStringLiteral(":hover{\nimage: url(") + FormPicture(hover)
                 + QStringLiteral(");\nborder: none;\n}\n");
    // The pressed rule has to come last. A pressed button is usually hovered too, and of two
    // equally specific rules that match, Qt takes the later one.
    return sheet + selector + QStringLiteral(":Pressed {\nimage: url(") + FormPicture(pressed)
           + QStringLiteral(");\nborder: none;\n}");
}

QPushButton *ImageButton(QWidget *page, const char *name, const QRect &rect, const char *normal, const char *hover,
                         const char *pressed)
{
    // The same name goes to the widget and into the sheet, which keeps the selector and the object
    // name in step.
    auto *button = Make<QPushButton>(page, name, rect);
    button->setStyleSheet(ImageSheet(name, normal, hover, pressed));
    return button;
}

QLabel *Separator(QWidget *page, const char *name, const QRect &rect)
{
    auto *separator = Make<QLabel>(page, name, rect);
    separator->setPixmap(QPixmap(FormPicture("img_MenuSeperator")));
    return separator;
}

QFrame *Page(QWidget *window, const char *name)
{
    // Both pages take the whole window, so the upper one hides the other and the window shows one
    // page at a time.
    auto *page = Make<QFrame>(window, name, QRect(0, 0, 850, 620));
    page->setFrameShape(QFrame::StyledPanel);
    page->setFrameShadow(QFrame::Sunken);
    // The selector keeps the picture and the border on the page itself. A bare QFrame rule would
    // also match the page's labels, because QLabel derives from QFrame.
    page->setStyleSheet(QStringLiteral("QFrame#") + QLatin1String(name) + QStringLiteral("{ \nimage: url(")
                        + FormPicture("background") + QStringLiteral(");\nborder: 1px solid black;\n}"));
    return page;
}

// The tool-bar strip first, then every child in creation order: the strip
// lies beneath the buttons and titles that overlap it.
void RaisePage(QWidget *page, QWidget *strip)
{
    strip->raise();
    for (QObject *child : page->children()) {
        // children() lists any QObject, so isWidgetType has to pass before the static_cast.
        if (child != strip && child->isWidgetType())
            static_cast<QWidget *>(child)->raise();
    }
}

QFont SizeFont(int points)
{
    // Names no family, so the application's default family is used. Unlike PhotoFont, where 0
    // keeps the default size, points must be above 0 here, since setPointSize refuses anything
    // less.
    QFont font;
    font.setPointSize(points);
    return font;
}

} // namespace

void Ui_Q_Dialog::setupUi(QDialog *window)
{
    BeginForm(window, "Q_Dialog", QSize(850, 620));
    // Equal minimum and maximum sizes keep the user from resizing the window, which suits widgets
    // without layouts: nothing would follow a new size.
    window->setMinimumSize(850, 620);
    window->setMaximumSize(850, 620);

    frame = Page(window, "frame");
    frame->setAutoFillBackground(false);
    AddFilesBtnN = ImageButton(frame, "AddFilesBtnN", {22, 530, 101, 32}, "add 1", "add 2", "add 3");
    RemovFileBtnN = ImageButton(frame, "RemovFileBtnN", {128, 528, 105, 35}, "Remove File 1", "Remove File 2",
                                "Remove File 3");
    StartRepairFilesBtnN = ImageButton(frame, "StartRepairFilesBtnN", {710, 530, 117, 32}, "Repair 1",
                                       "Repair 2", "Repair 3");
    image_labelN = Make<QLabel>(frame, "image_labelN", {15, 100, 461, 103});
    image_labelN->setPixmap(QPixmap(FormPicture("Product Name")));
    AbutBtn = ImageButton(frame, "AbutBtn", {70, 37, 20, 20}, "info 1", "info 2", "info 3");
    HelpBtn = ImageButton(frame, "HelpBtn", {100, 40, 20, 20}, "img_Help", "img_HelpHover",
                          "img_HelpPressed");
    UpdateBtn = Make<QPushButton>(frame, "UpdateBtn", {130, 40, 20, 20});
    SeperateLbl = Separator(frame, "SeperateLbl", {57, 37, 1, 28});
    MenuBtn = ImageButton(frame, "MenuBtn", {22, 40, 20, 20}, "img_Menu", "img_MenuHover",
                          "img_MenuPress");
    MinimiseBtn = Make<QPushButton>(frame, "MinimiseBtn", {755, 2, 45, 29});
    MinimiseBtn->setIconSize(QSize(45, 29));
    CloseBtn = ImageButton(frame, "CloseBtn", {810, 2, 45, 29}, "close-1", "", "close-2");
    CloseBtn->setIconSize(QSize(20, 20));
    checkBox1 = Make<QCheckBox>(frame, "checkBox1", {22, 227, 16, 20}, SizeFont(8));
    Add_FilesmainString = Make<QLabel>(frame, "Add_FilesmainString", {135, 531, 686, 31});
    label_2 = Make<QLabel>(frame, "label_2", {45, 227, 46, 20}, PhotoFont("Segoe UI", 9));
    label_3 = Make<QLabel>(frame, "label_3", {320, 7, 201, 20}, PhotoFont("Segoe UI Semibold", 10, true));
    label_5 = Make<QLabel>(frame, "label_5", {20, 5, 24, 24});
    topBar = Make<QLabel>(frame, "topBar", {1, 30, 848, 40});
    topBar->setScaledContents(true);
    SeperateLbl_3 = Separator(frame, "SeperateLbl_3", {95, 37, 1, 28});
    SeperateLbl_4 = Separator(frame, "SeperateLbl_4", {140, 30, 1, 28});
    SeperateLbl_5 = Separator(frame, "SeperateLbl_5", {160, 40, 1, 28});
    // Called once all children of the page exist, as it works on those present at that moment. Qt
    // puts a later child above its earlier siblings, so topBar, covering y 30 to 69, would
    // otherwise hide the menu, info and help buttons made before it.
    RaisePage(frame, topBar);

    frame2 = Page(window, "frame2");
    BackBtn = Make<QPushButton>(frame2, "BackBtn", {22, 40, 20, 20});
    MenuBtn_2 = Make<QPushButton>(frame2, "MenuBtn_2", {52, 40, 20, 20});
    AbutBtn_2 = ImageButton(frame2, "AbutBtn_2", {96, 40, 20, 20}, "info 1", "info 2", "info 3");
    HelpBtn_2 = ImageButton(frame2, "HelpBtn_2", {126, 40, 20, 20}, "img_Help", "img_HelpHover",
                            "img_HelpPressed");
    SeperateLbl_2 = Separator(frame2, "SeperateLbl_2", {82, 34, 1, 28});
    UpdateBtn_2 = Make<QPushButton>(frame2, "UpdateBtn_2", {156, 40, 20, 20});
    MinimiseBtn_2 = ImageButton(frame2, "MinimiseBtn_2", {750, 2, 45, 29}, "minimize-1", "", "minimize-2");
    MinimiseBtn_2->setIconSize(QSize(20, 20));
    CloseBtn_2 = Make<QPushButton>(frame2, "CloseBtn_2", {800, 2, 45, 29});
    CloseBtn_2->setIconSize(QSize(20, 20));
    checkBox1_2 = Make<QCheckBox>(frame2, "checkBox1_2", {20, 140, 16, 20}, SizeFont(9));
    graphicsView = Make<QGraphicsView>(frame2, "graphicsView", {410, 160, 420, 310});
    graphicsView->setFrameShape(QFrame::StyledPanel);
    graphicsView->setFrameShadow(QFrame::Plain);
    graphicsView->setLineWidth(0);
    // Without scroll bars the user has no bar to reach content larger than the view's 420 x 310
    // pixels.
    graphicsView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    graphicsView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Takes exactly the rectangle of graphicsView, so of the two the upper one covers the other
    // when both are shown. A change to one rectangle belongs in both.
    Preview_Label = Make<QLabel>(frame2, "Preview_Label", {410, 160, 420, 310});
    Preview_Label->setFrameShape(QFrame::StyledPanel);
    Preview_Label->setFrameShadow(QFrame::Plain);
    Preview_Label->setLineWidth(0);
    Preview_Label->setAlignment(Qt::AlignCenter);
    progressBar = Make<QProgressBar>(frame2, "progressBar", {18, 530, 571, 25});
    // QProgressBar runs from 0 to 100 by default, so the bar is about a quarter full until another
    // value is set.
    progressBar->setValue(24);
    Percnt_Label = Make<QLabel>(frame2, "Percnt_Label", {570, 530, 71, 23});
    label_RepairFileName = Make<QLabel>(frame2, "label_RepairFileName", {18, 500, 409, 21});
    SaveRepairBtn = ImageButton(frame2, "SaveRepairBtn", {680, 530, 152, 32}, "save 1", "save 2",
                                "save 3");
    // The palette is a copy, so it has to be set back on the button. Active and Inactive both get
    // white, which keeps the text unchanged when the window loses the focus; only the disabled
    // button turns grey.
    QPalette savePalette = SaveRepairBtn->palette();
    savePalette.setColor(QPalette::Active, QPalette::ButtonText, QColor(255, 255, 255));
    savePalette.setColor(QPalette::Inactive, QPalette::ButtonText, QColor(255, 255, 255));
    savePalette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(120, 120, 120));
    SaveRepairBtn->setPalette(savePalette);
    label = Make<QLabel>(frame2, "label", {22, 76, 281, 32}, PhotoFont("Segoe UI", 10, true));
    ThumbChkbx = Make<QCheckBox>(frame2, "ThumbChkbx", {120, 140, 16, 20}, SizeFont(9));
    ShowLabl = Make<QLabel>(frame2, "ShowLabl", {140, 140, 91, 20}, SizeFont(9));
    SelectAll_labl = Make<QLabel>(frame2, "SelectAll_labl", {40, 140, 46, 20}, SizeFont(9));
    // Shares the lower right corner with SaveRepairBtn: this one covers x 710 to 826, that one 680
    // to 831, both from y 530. Shown together they would overlap. Hover and pressed use the same
    // picture.
    StopRepairProcessBtn = ImageButton(frame2, "StopRepairProcessBtn", {710, 530, 117, 35}, "stop-1",
                                       "stop-2", "stop-2");
    label_4 = Make<QLabel>(frame2, "label_4", {320, 7, 191, 20}, PhotoFont("Segoe UI Semibold", 10, true));
    label_6 = Make<QLabel>(frame2, "label_6", {20, 5, 24, 24});
    topBar_2 = Make<QLabel>(frame2, "topBar_2", {1, 30, 848, 40});
    topBar_2->setScaledContents(true);
    label_7 = Make<QLabel>(frame2, "label_7", {22, 100, 743, 27}, PhotoFont("Segoe UI", 10));
    label_7->setWordWrap(true);
    SeperateLbl_6 = Separator(frame2, "SeperateLbl_6", {120, 40, 1, 28});
    SeperateLbl_7 = Separator(frame2, "SeperateLbl_7", {180, 40, 1, 28});
    SeperateLbl_8 = Separator(frame2, "SeperateLbl_8", {180, 40, 1, 28});
    RaisePage(frame2, topBar_2);

    // Has to follow the creation of both pages, because it writes to labels of each.
    retranslateUi(window);
    EndForm(window);
}

// Sets texts only and creates nothing, so it can run again after a change of language.
void Ui_Q_Dialog::retranslateUi(QDialog *window)
{
    window->setWindowTitle(tr("Mendolith"));
    label_2->setText(tr("Select All"));
    SelectAll_labl->setText(tr("Select All"));
    // The trailing space is part of the text that tr looks up, so "Mendolith" without it is a
    // different catalogue entry.
    label_3->setText(tr("Mendolith "));
    label_4->setText(tr("Mendolith "));
    ShowLabl->setText(tr("Show Thumbnail"));
    Add_FilesmainString->setText(tr("Add the damaged photos to repair: click Add, or double-click the list."));
    // The markup holds just a line break, so the label shows no words until a text is set.
    label->setText(tr("<html><head/><body style=\" font-family:'Segoe UI'; font-size:10pt; font-weight:600;\">"
                      "<p><span style=\" font-family:'Segoe UI Semibold';\"><br/></span></p></body></html>"));
    // An empty format keeps QProgressBar from drawing its percentage in the bar.
    progressBar->setFormat(QString());
}
