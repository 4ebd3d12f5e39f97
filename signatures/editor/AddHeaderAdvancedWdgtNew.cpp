/*
 * Collects sample files for a new file type and passes them to a second page. Paths arrive from
 * the file dialog or from a drop on either the picture or the list, go through FilterSampleFiles,
 * and each accepted one is announced by a signal that adds a row. SamplePaths holds the full paths
 * and SampleList only shows their names, so both have to be filled and cleared together. Picture
 * and list share one frame and take turns: the picture while nothing is listed, the list
 * afterwards, until OnReset swaps them back. Next copies SamplePaths to NextStep and hides this
 * page; OnGoBack from there shows it again.
 */
#include "signatures/editor/AddHeaderAdvancedWdgtNew.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "core/window/WindowHelpers.h"
#include "signatures/editor/AddHeaderAdvancedWdgt_NextNew.h"
#include "signatures/editor/UserTypeForms.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/KitStyles.h"
#include "ui/kit/ThemedFileDialog.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>

namespace {

constexpr const char *kContext = "AdvancedAddHeaderNew";

QString Tr(const char *text) { return QCoreApplication::translate(kContext, text); }

QRect Scaled(int x, int y, int w, int h)
{
    const float s = gApp.UiScale;
    return QRect(int(float(x) * s), int(float(y) * s), int(float(w) * s), int(float(h) * s));
}

// A picture-only button: its normal picture, the hover one while hovered
// or pressed; the tooltip black on white.
QString PictureOnlyStyle(const QString &normal, const QString &hover)
{
    return QStringLiteral("QPushButton{border: 0px; background-color: transparent; border-image: url(%1);}"
                          "QPushButton:hover{border-image: url(%2);}QPushButton:pressed{border-image: url(%2);}"
                          "QToolTip{color: black; background-color: white; border: 1px solid black; "
                          "border-radius: 0px;}")
        .arg(ThemePicture(normal), ThemePicture(hover));
}

QStringList AskForFiles(QWidget *parent)
{
    const QString caption = Tr("Select one or more files to open");
    // English uses the static dialog call and starts in /home; the other languages build a dialog
    // object, because the themed look has to be applied to it before exec. Either way a cancelled
    // dialog yields an empty list.
    if (ActiveLanguage() == LanguageEN)
        return QFileDialog::getOpenFileNames(parent, caption, QStringLiteral("/home"), QString());
    QFileDialog dialog(nullptr, caption, QStringLiteral("/"), QString());
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    ApplyThemedFileDialogLook(dialog);
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
}

} // namespace

// A replacement must also return an empty list for a cancelled choice, since OnAdd stops on that.
QStringList (*AddHeaderAdvancedWdgtNew::ChooseFiles)(QWidget *parent) = AskForFiles;

// --- CustomAddFileListWidget ---------------------------------------------------------------

CustomAddFileListWidget::CustomAddFileListWidget(QWidget *parent) : QListWidget(parent) { setAcceptDrops(true); }

CustomAddFileListWidget::~CustomAddFileListWidget() = default;

void CustomAddFileListWidget::mousePressEvent(QMouseEvent *event)
{
    // The list handles the press first, so its selection is up to date before a slot reacts to the
    // signal.
    QListWidget::mousePressEvent(event);
    emit MousePressed();
}

// Qt delivers a drop only where the drag was accepted, so enter and move accept it over the whole
// list without looking at its contents; dropEvent then decides.
void CustomAddFileListWidget::dragEnterEvent(QDragEnterEvent *event) { event->acceptProposedAction(); }

// Overridden as well because the list view's own handler would judge the drag by its items and its
// drag settings.
void CustomAddFileListWidget::dragMoveEvent(QDragMoveEvent *event) { event->acceptProposedAction(); }

void CustomAddFileListWidget::dropEvent(QDropEvent *event)
{
    const QStringList paths = MyLabel::DroppedPaths(event->mimeData());
    if (paths.isEmpty())
        return;
    // The connected slot runs to its end, notices included, before the drop is accepted on the
    // next line.
    emit DroppedList(paths);
    event->acceptProposedAction();
}

// --- AddHeaderAdvancedWdgtNew --------------------------------------------------------------

AddHeaderAdvancedWdgtNew::AddHeaderAdvancedWdgtNew(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("AdvancedAddHeaderNew"));
    const QFont roboto(QStringLiteral("Roboto"), 10);
    label = new QLabel(this);
    label->setObjectName(QStringLiteral("label"));
    label->setFont(roboto);
    label->setWordWrap(true);
    frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setFrameShape(QFrame::NoFrame);
    AddButton = new QPushButton(this);
    AddButton->setObjectName(QStringLiteral("AddButton"));
    ResetButton = new QPushButton(this);
    ResetButton->setObjectName(QStringLiteral("ResetButton"));
    NextButton = new QPushButton(this);
    NextButton->setObjectName(QStringLiteral("NextButton"));
    NextButton->setFont(roboto);
    for (QPushButton *b : {AddButton, ResetButton, NextButton})
        b->setFocusPolicy(Qt::NoFocus);

    SampleList = new CustomAddFileListWidget(frame);
    SampleList->setObjectName(QStringLiteral("SampleList"));
    // Beside this page, in the same place; inside it when it stands alone.
    NextStep = new AddHeaderAdvancedWdgt_NextNew(parentWidget() ? parentWidget() : this);
    // A child not hidden explicitly would appear together with its parent and cover the first
    // step.
    NextStep->hide();
    DropPicture = new MyLabel(frame);
    DropPicture->setObjectName(QStringLiteral("DropPicture"));
    DropPicture->setScaledContents(true);
    DropPicture->setAcceptDrops(true);
    // The invitation, in the interface language, over the frame picture.
    DropText = new QLabel(DropPicture);
    DropText->setObjectName(QStringLiteral("DropText"));
    DropText->setFont(QFont(QStringLiteral("Roboto"), 11));
    DropText->setAlignment(Qt::AlignCenter);
    DropText->setWordWrap(true);
    // The text lies on top of the picture, so without this it would receive the clicks meant for
    // DropPicture.
    DropText->setAttribute(Qt::WA_TransparentForMouseEvents);
    DropText->setAttribute(Qt::WA_TranslucentBackground);
    SetTexts();
    ApplyLanguageGeometry();
    SampleList->clear();
    SamplePaths.clear();

    connect(ResetButton, &QPushButton::clicked, this, &AddHeaderAdvancedWdgtNew::OnReset);
    connect(AddButton, &QPushButton::clicked, this, &AddHeaderAdvancedWdgtNew::OnAdd);
    // The page listens to its own signal: emitting AddItemInListWidget is what creates the row,
    // and it happens at once, before ReportRefusals opens a notice.
    connect(this, &AddHeaderAdvancedWdgtNew::AddItemInListWidget, this,
            &AddHeaderAdvancedWdgtNew::EnterItemInListWidget);
    for (QPushButton *b : {AddButton, ResetButton, NextButton})
        b->installEventFilter(this);
    ApplyThemeLabelColor();
    for (QWidget *w :
         {static_cast<QWidget *>(label), static_cast<QWidget *>(DropPicture), static_cast<QWidget *>(frame)})
        w->setAttribute(Qt::WA_TranslucentBackground);
    ShowDropPicture(false);
    connect(DropPicture, &MyLabel::MouseEnter, this, &AddHeaderAdvancedWdgtNew::OnDragDropMouseEnter);
    connect(DropPicture, &MyLabel::MousePressed, this, &AddHeaderAdvancedWdgtNew::OnDragDropMousePressed);
    connect(DropPicture, &MyLabel::MouseLeave, this, &AddHeaderAdvancedWdgtNew::OnDragDropMouseLeave);
    connect(DropPicture, &MyLabel::MouseReleased, this, &AddHeaderAdvancedWdgtNew::OnDragDropMousedReleased);
    // Both drop targets feed the same slot, so further files can be dropped once the list has
    // replaced the picture.
    connect(DropPicture, &MyLabel::DroppedList, this, &AddHeaderAdvancedWdgtNew::OnDroppedList);
    connect(SampleList, &CustomAddFileListWidget::DroppedList, this, &AddHeaderAdvancedWdgtNew::OnDroppedList);
    ApplyThemeNextButton();
    ApplyThemeButtons();
    connect(SampleList, &CustomAddFileListWidget::MousePressed, this, &AddHeaderAdvancedWdgtNew::OnRaiseWidget);
    connect(NextButton, &QPushButton::clicked, this, &AddHeaderAdvancedWdgtNew::OnNextClicked);
    connect(NextStep, &AddHeaderAdvancedWdgt_NextNew::OnGoBack, this, &AddHeaderAdvancedWdgtNew::OnThisPage);

    // Picture and list sit in neighbouring cells. A hidden widget takes no room in a layout, so
    // the visible one fills the frame.
    auto *grid = new QGridLayout(frame);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->addWidget(DropPicture, 0, 0);
    grid->addWidget(SampleList, 0, 1);
    auto *textGrid = new QGridLayout(DropPicture);
    textGrid->addWidget(DropText, 0, 0);
    SampleList->hide();
}

AddHeaderAdvancedWdgtNew::~AddHeaderAdvancedWdgtNew() = default;

void AddHeaderAdvancedWdgtNew::SetTexts()
{
    label->setText(Tr("Add 10 files of same type to include the file format in the list."));
    NextButton->setText(Tr("Next"));
    DropText->setText(Tr("Drop sample files here, or click to choose them."));
    AddButton->setToolTip(Tr("Add"));
    ResetButton->setToolTip(Tr("Reset"));
}

void AddHeaderAdvancedWdgtNew::ApplyLanguageGeometry()
{
    setMinimumSize(Scaled(0, 0, 684, 325).size());
    label->setGeometry(Scaled(28, 20, 632, 50));
    frame->setGeometry(Scaled(28, 80, 630, 171));
    AddButton->setGeometry(Scaled(28, 255, 26, 26));
    AddButton->setFixedSize(Scaled(0, 0, 26, 26).size());
    // Reset begins at 54, which is 28 plus the 26 of the Add button, so the two stand side by side
    // without a gap.
    ResetButton->setGeometry(Scaled(54, 255, 26, 26));
    ResetButton->setFixedSize(Scaled(0, 0, 26, 26).size());
    NextButton->setGeometry(Scaled(550, 270, 107, 25));
}

void AddHeaderAdvancedWdgtNew::ShowDropPicture(bool hover)
{
    DropPicture->setPixmap(QPixmap(hover ? ThemePicture(QStringLiteral("img_DragImageHover.png"))
                                         : ThemePicture(QStringLiteral("img_DragImage.png"))));
    // The invitation is recoloured with every picture change, so it follows the theme along with
    // the picture.
    SetWindowTextColor(DropText, ContentTextColor());
}

QStringList AddHeaderAdvancedWdgtNew::FilterSampleFiles(const QStringList &candidates)
{
    // The leading :: reaches the free function, which the member of the same name hides.
    // SamplePaths is passed as the list to compare with, and Refusals receives the reasons that
    // ReportRefusals reads afterwards.
    return ::FilterSampleFiles(SamplePaths, candidates, Refusals);
}

void AddHeaderAdvancedWdgtNew::OnAdd()
{
    const QStringList chosen = ChooseFiles(this);
    // Runs after a cancelled dialog too, so it stands before the check for an empty choice.
    RaiseVisibleTopWindows();
    if (chosen.isEmpty())
        return;
    const QStringList accepted = FilterSampleFiles(chosen);
    // The picture gives way only when something was accepted; a wholly refused choice leaves the
    // invitation in view.
    if (!accepted.isEmpty()) {
        DropPicture->hide();
        SampleList->show();
    }
    for (const QString &path : accepted)
        emit AddItemInListWidget(path);
    ReportRefusals();
}

void AddHeaderAdvancedWdgtNew::OnDroppedList(const QStringList &paths)
{
    // Links that are not local files are no candidates.
    QStringList local = paths;
    local.removeAll(QString());
    if (local.isEmpty())
        return;
    DropPicture->hide();
    SampleList->show();
    // The cut comes after empty entries are removed but before filtering, so refused files count
    // towards the limit. Paths beyond it are dropped without a notice.
    for (const QString &path : FilterSampleFiles(local.mid(0, MyLabel::kMaxDroppedFiles)))
        emit AddItemInListWidget(path);
    ReportRefusals();
}

void AddHeaderAdvancedWdgtNew::ReportRefusals()
{
    // The checks are independent, so one mixed selection can bring up several notices, one for
    // each reason however many files it concerns. Call this after FilterSampleFiles, whose result
    // it reports.
    if (Refusals.mismatch)
        UserTypeForms::ShowNotice(Tr("Some files can't be processed because of file extension mismatch."));
    if (Refusals.alreadyListed)
        UserTypeForms::ShowNotice(Tr("Some files can't be processed because they already exist in the list."));
    if (Refusals.tooSmall)
        UserTypeForms::ShowNotice(Tr("Some files can't be processed because their size is less than 256 bytes."));
    if (Refusals.bundle)
        UserTypeForms::ShowNotice(Tr("The item you are trying to add is a bundle (folder that seems like a file) and "
                                     "can't be added"));
}

void AddHeaderAdvancedWdgtNew::EnterItemInListWidget(const QString path)
{
    auto *item = new QListWidgetItem(QFileInfo(path).fileName());
    item->setFont(QFont(QStringLiteral("Roboto"), 10, QFont::Normal));
    // Inserting at row 0 makes the rows run opposite to SamplePaths: after a.bin and then b.bin,
    // b.bin is on top while SamplePaths.first() is still a.bin. The list takes ownership of the
    // item.
    SampleList->insertItem(0, item);
    SampleList->setResizeMode(QListView::Adjust);
}

void AddHeaderAdvancedWdgtNew::OnNextClicked()
{
    hide();
    // The second step gets a copy that replaces whatever it held. Its ResetForm therefore empties
    // only that copy, and pressing Back and then Next hands over the same samples again. The
    // number of samples is not checked here but when Add is pressed there.
    NextStep->SamplePaths.clear();
    NextStep->SamplePaths.append(SamplePaths);
    NextStep->ApplyThemeLabelColor();
    NextStep->show();
}

void AddHeaderAdvancedWdgtNew::OnReset()
{
    // Puts the normal picture back first, so the drop area does not reappear in its hover look.
    OnDragDropMouseLeave();
    // Paths and rows go together. Paths left behind would still count as listed, and the first of
    // them would still set the extension required of new files.
    SamplePaths.clear();
    SampleList->clear();
    SampleList->repaint();
    SampleList->hide();
    DropPicture->show();
}

void AddHeaderAdvancedWdgtNew::OnThisPage() { show(); }

void AddHeaderAdvancedWdgtNew::OnDragDropMouseEnter() { ShowDropPicture(true); }

void AddHeaderAdvancedWdgtNew::OnDragDropMousePressed() { ShowDropPicture(true); }

void AddHeaderAdvancedWdgtNew::OnDragDropMouseLeave() { ShowDropPicture(false); }

// A click on the picture acts on release and opens the same dialog as the Add button.
void AddHeaderAdvancedWdgtNew::OnDragDropMousedReleased() { OnAdd(); }

void AddHeaderAdvancedWdgtNew::OnRaiseWidget() { RaiseVisibleTopWindows(); }

void AddHeaderAdvancedWdgtNew::ApplyThemeButtons()
{
    AddButton->setStyleSheet(PictureOnlyStyle(QStringLiteral("img_Add.png"), QStringLiteral("img_AddHover.png")));
    // Light resets with its own picture, the dark themes with the minus.
    if (gApp.Theme == ThemeLight)
        ResetButton->setStyleSheet(PictureOnlyStyle(QStringLiteral("img_Reset.png"), QStringLiteral("img_ResetHover.png")));
    else
        ResetButton->setStyleSheet(PictureOnlyStyle(QStringLiteral("img_Remove.png"), QStringLiteral("img_RemoveHover.png")));
    // The fixed colours follow the theme's sheet, so the list has black text on light grey
    // whatever the theme.
    SampleList->setStyleSheet(ThemeStyleString(82, 77, 79)
                              + QStringLiteral("QListWidget{ background-color:#E7E7E7;color:#000000;border: 1px;"
                                               "border-radius: 2px;}"));
}

void AddHeaderAdvancedWdgtNew::ApplyThemeLabelColor() { SetWindowTextColor(label, ContentTextColor()); }

void AddHeaderAdvancedWdgtNew::ApplyThemeNextButton() { NextButton->setStyleSheet(ActionButtonStyle()); }

bool AddHeaderAdvancedWdgtNew::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        const auto button = static_cast<QMouseEvent *>(event)->button();
        if (button == Qt::LeftButton || button == Qt::RightButton)
            RaiseVisibleTopWindows();
    }
    // The base class returns false, so the buttons still receive the press and emit clicked.
    return QWidget::eventFilter(watched, event);
}

void AddHeaderAdvancedWdgtNew::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        SetTexts();
        // Redraws the normal picture and recolours the invitation after its text has changed.
        ShowDropPicture(false);
        ApplyLanguageGeometry();
    }
    QWidget::changeEvent(event);
}
