/*
 * Asks what to do when a folder or file about to be saved already exists, and proposes a
 * "Copy(n)_" name that is still free. Both questions build their form at unscaled positions, then
 * lay it out again from a table chosen by language and multiplied by the program's scale. Ask()
 * blocks in exec() and returns nothing: the buttons write the answer into the shared RepairState
 * fields and close the dialog, so the caller reads those fields afterwards. The file question also
 * takes its input from RepairState, so the name, suffix and destination must be set there before
 * it is constructed or asked.
 */
#include "photo_repair/ui/SaveDialogs.h"

#include "photo_repair/engine/SaveResults.h"
#include "photo_repair/ui/FormParts.h"
#include "photo_repair/ui/PhotoDialogs.h"
#include "ui/repair_kit/RepairProgram.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

using namespace formparts;

namespace {

QFont SemiboldFont(int points)
{
    QFont font(QStringLiteral("Segoe UI Semibold"), points);
    font.setWeight(QFont::Bold);
    return font;
}

QFont BodyFont()
{
    QFont font(QStringLiteral("Segoe UI"), 10);
    font.setWeight(QFont::Normal);
    return font;
}

// Matches whole codes, case included: "KO" is in "CN KO", while "K" and "ko" are not. The list
// must be separated by single spaces.
bool In(const QString &language, const char *codes)
{
    return QString::fromLatin1(codes).split(QLatin1Char(' ')).contains(language);
}

QLineEdit *NameField(QWidget *parent, const char *name, const QRect &rect)
{
    auto *field = Make<QLineEdit>(parent, name, rect, PhotoFont("Segoe UI Semibold", 8, true));
    // Read-only, so the name handed back on Rename is the proposal the program worked out, never
    // text typed by the user.
    field->setReadOnly(true);
    return field;
}

QPushButton *FormButton(QWidget *parent, const char *name, const QRect &rect, const QFont &font = QFont())
{
    auto *button = Make<QPushButton>(parent, name, rect, font);
    // Neither Tab nor a click moves the keyboard focus to these buttons.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// Readable at the path: the test the proposals make (a file that cannot be
// opened counts as absent).
bool Readable(const QString &path)
{
    // A folder of this name cannot be opened as a file, so it counts as absent too. The file is
    // closed when the local object goes out of scope.
    QFile file(path);
    return file.open(QIODevice::ReadOnly);
}

} // namespace

// ---------------------------------------------------------------------------

void SurfaceDragDialog::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = true;
    // The offset from the window's corner to the cursor stays constant through a drag. Pressing at
    // (500, 300) on a window at (400, 280) gives (100, 20); with the cursor at (520, 310) the
    // window then goes to (420, 290).
    m_dragOffset = event->globalPos() - frameGeometry().topLeft();
    event->accept();
}

void SurfaceDragDialog::mouseMoveEvent(QMouseEvent *event)
{
    // A move event reports no single button of its own, so the held buttons are tested instead.
    if (!(event->buttons() & Qt::LeftButton))
        return;
    move(event->globalPos() - m_dragOffset);
    event->accept();
}

void SurfaceDragDialog::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_dragging)
        return;
    // The windows are frameless, so pos() + event->pos() is the cursor's screen position and this
    // is the same sum as in the move handler. If the last move event already brought the window
    // here, the two offsets cancel out and nothing shifts.
    move(pos() + event->pos() - m_dragOffset);
    m_dragOffset = event->pos();
    m_dragging = false;
}

void SurfaceDragDialog::SetTitleIcon(QLabel *icon)
{
    const QString folder = gRepairProgram.PictureFolder();
    // The file name is appended directly, so the folder must end with a separator. With no folder
    // the label keeps the look it had.
    if (!folder.isEmpty())
        icon->setStyleSheet(QStringLiteral("border-image:url(") + folder + QStringLiteral("24.png);"));
}

// ---------------------------------------------------------------------------
// The folder-exists question

void Ui_Dialog::setupUi(QDialog *dialog)
{
    // These rectangles are only the starting positions; the constructor replaces them with those
    // of the language's table, so a lasting change of position belongs in FolderExistLayout.
    BeginForm(dialog, "Dialog", QSize(500, 212));
    dialog->setWindowModality(Qt::NonModal);
    lower_barlabel = Make<QLabel>(dialog, "lower_barlabel", QRect(2, 180, 494, 29));
    lower_barlabel->setAutoFillBackground(false);
    frame = MakeBorder(dialog, QRect(1, 0, 497, 211));
    frame->setAutoFillBackground(false);
    label = Make<QLabel>(frame, "label", QRect(130, 80, 261, 31), PhotoFont("Segoe UI Semibold", 10, true));
    label->setWordWrap(true);
    label_8 = Make<QLabel>(frame, "label_8", QRect(2, 2, 493, 25), StripFont());
    label_3 = Make<QLabel>(frame, "label_3", QRect(10, 2, 24, 24));
    label_2 = Make<QLabel>(frame, "label_2", QRect(40, 40, 91, 20), PhotoFont("Segoe UI", 10));
    CancelBtn = FormButton(frame, "CancelBtn", QRect(351, 140, 101, 32), PhotoFont("Segoe UI", 10));
    FolderNameTxt = NameField(frame, "FolderNameTxt", QRect(157, 40, 295, 25));
    RenameToText = NameField(frame, "RenameToText", QRect(156, 80, 295, 25));
    label_4 = Make<QLabel>(frame, "label_4", QRect(40, 80, 81, 20), PhotoFont("Segoe UI", 10));
    RenameBtn = FormButton(frame, "RenameBtn", QRect(110, 140, 101, 32), PhotoFont("Segoe UI", 10));
    OverwriteBtn = FormButton(frame, "OverwriteBtn", QRect(229, 140, 101, 32), PhotoFont("Segoe UI", 10));
    // The bar is created before its sibling, the frame, whose area covers it. Qt stacks later
    // siblings on top, so without this step the frame would lie over the bar.
    RaiseInOrder({frame, lower_barlabel});
    retranslateUi(dialog);
    EndForm(dialog);
}

// Sets the form's fixed texts only. The title strip is filled by ApplyTitle, and the two name
// fields are left alone, so a language change keeps the names on show.
void Ui_Dialog::retranslateUi(QDialog *dialog)
{
    dialog->setWindowTitle(tr("Mendolith - Folder Exists"));
    label_2->setText(tr("Folder Name : "));
    label_4->setText(tr("Rename to : "));
    RenameBtn->setText(tr("Rename"));
    OverwriteBtn->setText(tr("Overwrite"));
    CancelBtn->setText(tr("Cancel"));
}

namespace {

LayoutTable FolderExistLayout(const QString &language)
{
    // In these languages both name fields start 10 pixels further right, at 167 and 166, to make
    // room for longer captions.
    const bool wide = In(language, "ES JA DU BR HI");
    const bool longCaption = wide || In(language, "DE FR");
    QRect renameCaption(40, 80, 81, 20);
    // Japanese needs the widest caption and is therefore tested apart from the others: 20 + 142
    // ends at 162, just short of the field at 166. The other long captions end at 135.
    if (language == QLatin1String("JA"))
        renameCaption = QRect(20, 80, 142, 20);
    else if (In(language, "DE FR ES DU BR HI"))
        renameCaption = QRect(20, 80, 115, 20);
    // Except for "frame", each name repeats the one setupUi gives when it creates the widget, so
    // both places must change together. The window size is the same in every language.
    return {QSize(500, 212),
            {{"lower_barlabel", QRect(2, 180, 494, 29)},
             {"frame", QRect(1, 0, 497, 211)},
             {"label", QRect(130, 80, 261, 31)},
             {"label_8", QRect(2, 2, 493, 25)},
             {"label_3", wide ? QRect(10, 2, 32, 24) : QRect(10, 2, 24, 24)},
             {"label_2", longCaption ? QRect(20, 40, 142, 20) : QRect(40, 40, 91, 20)},
             {"CancelBtn", QRect(351, 140, 101, 32)},
             {"FolderNameTxt", wide ? QRect(167, 40, 295, 25) : QRect(157, 40, 295, 25)},
             {"RenameToText", wide ? QRect(166, 80, 295, 25) : QRect(156, 80, 295, 25)},
             {"label_4", renameCaption},
             {"RenameBtn", QRect(110, 140, 101, 32)},
             {"OverwriteBtn", QRect(229, 140, 101, 32)}}};
}

} // namespace

FolderExist::FolderExist(const QString &root, const QString &name) : SurfaceDragDialog(nullptr)
{
    InitPhotoRepairPictures();
    setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    // Must follow setupUi, which creates the widgets and puts them at unscaled positions.
    SetLanguageGeometry();
    ApplyTitle();
    label_8->setStyleSheet(QStringLiteral("background-color:white;"));
    lower_barlabel->setStyleSheet(QStringLiteral("background-color:white;"));
    SetTitleIcon(label_3);
    // The answers are cleared here and not in Ask(), so a fresh object is needed for each
    // question.
    RepairState::FolderCancelled = 0;
    RepairState::FolderRenamed = 0;
    // Fixes the size the layout has just set, so it has to come after SetLanguageGeometry.
    setFixedSize(size());
    FolderNameTxt->setText(name);
    RenameToText->setText(FirstFreeCopyName(root, name));
    connect(RenameBtn, &QPushButton::clicked, this, &FolderExist::RenameProc);
    connect(OverwriteBtn, &QPushButton::clicked, this, &FolderExist::OverWriteProc);
    connect(CancelBtn, &QPushButton::clicked, this, &FolderExist::CancelProc);
}

// Counts up from 1 until nothing, neither file nor folder, has the name. If "Copy(1)_Trip" exists
// under root and "Copy(2)_Trip" does not, the result is "Copy(2)_Trip". Root is given without a
// trailing separator, as one is added here.
QString FolderExist::FirstFreeCopyName(const QString &root, const QString &name)
{
    for (int n = 1;; ++n) {
        const QString candidate = QStringLiteral("Copy(%1)_").arg(n) + name;
        if (!QFileInfo::exists(root + QLatin1Char('/') + candidate))
            return candidate;
    }
}

void FolderExist::Ask()
{
    exec();
}

// Kept apart from retranslateUi because the strip also needs its font and alignment; it runs at
// construction and again on each language change.
void FolderExist::ApplyTitle()
{
    label_8->setFont(SemiboldFont(10));
    label_8->setAlignment(Qt::AlignCenter);
    label_8->setText(QCoreApplication::translate("FolderExist", "Folder Exists"));
}

void FolderExist::SetLanguageGeometry()
{
    m_layout = FolderExistLayout(gRepairProgram.LanguageCode());
    ApplyLayoutTable(this, m_layout, gRepairProgram.Scale);
}

void FolderExist::RenameProc()
{
    RepairState::FolderRenamed = 1;
    // The stored text is the bare folder name, without the root it was tested under.
    RepairState::OutputFolderName = RenameToText->text();
    close();
}

void FolderExist::OverWriteProc()
{
    RepairState::FolderRenamed = 0;
    RepairState::FolderOverwrite = 1;
    close();
}

void FolderExist::CancelProc()
{
    RepairState::FolderCancelled = 1;
    close();
}

// Closes without recording an answer.
void FolderExist::CloseApplication()
{
    close();
}

void FolderExist::changeEvent(QEvent *event)
{
    // The layout is chosen by gRepairProgram's language code, not by the event, so that code must
    // already be the new one when the event arrives.
    if (event->type() == QEvent::LanguageChange) {
        retranslateUi(this);
        ApplyTitle();
        SetLanguageGeometry();
    }
    QWidget::changeEvent(event);
}

// ---------------------------------------------------------------------------
// The file-exists question

void Ui_AlreadyExistFileDlg::setupUi(QDialog *dialog)
{
    // Unlike the folder question, the name fields, captions and buttons here are children of the
    // dialog and siblings of the frame. As before, the table replaces these positions during
    // construction.
    BeginForm(dialog, "AlreadyExistFileDlg", QSize(476, 259));
    dialog->setWindowModality(Qt::NonModal);
    lower_barlabel = Make<QLabel>(dialog, "lower_barlabel", QRect(2, 229, 472, 27));
    lower_barlabel->setAutoFillBackground(false);
    frame = MakeBorder(dialog, QRect(1, 0, 474, 259));
    frame->setAutoFillBackground(false);
    label_8 = Make<QLabel>(frame, "label_8", QRect(2, 2, 470, 25), PhotoFont("Segoe UI Light", 10));
    label_3 = Make<QLabel>(frame, "label_3", QRect(10, 2, 24, 24));
    FileNameText = NameField(dialog, "FileNameText", QRect(143, 45, 311, 25));
    RenameFileText = NameField(dialog, "RenameFileText", QRect(147, 85, 305, 25));
    RenameBtn = FormButton(dialog, "RenameBtn", QRect(40, 135, 101, 27));
    SkipAllBtn = FormButton(dialog, "SkipAllBtn", QRect(350, 190, 101, 27));
    label_2 = Make<QLabel>(dialog, "label_2", QRect(40, 45, 71, 20), PhotoFont("Segoe UI", 10));
    RenameAllBtn = FormButton(dialog, "RenameAllBtn", QRect(40, 190, 101, 27));
    OverwriteBtn = FormButton(dialog, "OverwriteBtn", QRect(190, 135, 101, 27));
    label_4 = Make<QLabel>(dialog, "label_4", QRect(40, 85, 81, 20), PhotoFont("Segoe UI", 10));
    OverwriteAllBtn = FormButton(dialog, "OverwriteAllBtn", QRect(190, 190, 101, 27));
    SkipBtn = FormButton(dialog, "SkipBtn", QRect(350, 135, 101, 27));
    // The frame fills nearly the whole window, so it goes first and everything that must show
    // above it follows.
    RaiseInOrder({frame, lower_barlabel, FileNameText, RenameFileText, RenameBtn, SkipAllBtn, label_2, RenameAllBtn,
                  OverwriteBtn, label_4, OverwriteAllBtn, SkipBtn});
    retranslateUi(dialog);
    EndForm(dialog);
}

void Ui_AlreadyExistFileDlg::retranslateUi(QDialog *dialog)
{
    dialog->setWindowTitle(tr("Mendolith - File Exists"));
    RenameBtn->setText(tr("Rename"));
    SkipAllBtn->setText(tr("Skip All"));
    label_2->setText(tr("File Name :"));
    RenameAllBtn->setText(tr("Rename All"));
    OverwriteBtn->setText(tr("Overwrite"));
    label_4->setText(tr("Rename to :"));
    OverwriteAllBtn->setText(tr("Overwrite All"));
    SkipBtn->setText(tr("Skip"));
}

namespace {

// The rectangles of the file-exists question by language, in the order of
// its columns: EN; CN, KO; FR; DE; IT; ES; JA; HI; BR, DU.
int FileExistColumn(const QString &language)
{
    // The position in this list is the column index into every row of FileExistLayout: "KO" gives
    // 1 and "DU" gives 8. A new group needs an entry here, a higher loop limit and a tenth
    // rectangle in each row.
    static const char *const kColumns[] = {"EN", "CN KO", "FR", "DE", "IT", "ES", "JA", "HI", "BR DU"};
    for (int c = 0; c < 9; ++c) {
        if (In(language, kColumns[c]))
            return c;
    }
    // An unlisted language gets the English column.
    return 0;
}

LayoutTable FileExistLayout(const QString &language)
{
    const int c = FileExistColumn(language);
    // x, y, width, height per column.
    struct Row
    {
        const char *name;
        int rects[9][4];
    };
    // Only widgets whose place depends on the language are listed; the rest are put in the table
    // below. Right edges must stay within the 476-pixel window: the German "SkipAllBtn" ends at
    // 340 + 130 = 470.
    static const Row kRows[] = {
        {"label_2",
         {{40, 45, 71, 20}, {40, 45, 71, 20}, {20, 45, 130, 20}, {20, 45, 130, 20}, {20, 45, 130, 20},
          {20, 45, 130, 20}, {20, 45, 130, 20}, {20, 45, 130, 20}, {20, 45, 130, 20}}},
        {"FileNameText",
         {{143, 45, 311, 25}, {143, 45, 311, 25}, {155, 45, 311, 25}, {155, 45, 311, 25}, {140, 45, 311, 25},
          {155, 45, 311, 25}, {155, 45, 311, 25}, {155, 45, 311, 25}, {155, 45, 311, 25}}},
        {"label_4",
         {{40, 85, 81, 20}, {40, 85, 81, 20}, {20, 85, 110, 20}, {20, 85, 110, 20}, {20, 85, 110, 20},
          {20, 85, 110, 20}, {20, 85, 140, 20}, {20, 85, 110, 20}, {20, 85, 110, 20}}},
        {"RenameFileText",
         {{147, 85, 311, 25}, {143, 85, 311, 25}, {155, 85, 311, 25}, {155, 85, 311, 25}, {140, 85, 311, 25},
          {155, 85, 311, 25}, {155, 85, 311, 25}, {155, 85, 311, 25}, {155, 85, 311, 25}}},
        {"RenameBtn",
         {{40, 135, 101, 27}, {40, 135, 101, 27}, {40, 135, 101, 27}, {40, 135, 110, 27}, {40, 135, 101, 27},
          {40, 135, 101, 27}, {40, 135, 110, 27}, {40, 135, 101, 27}, {40, 135, 101, 27}}},
        {"OverwriteBtn",
         {{190, 135, 101, 27}, {190, 135, 101, 27}, {190, 135, 101, 27}, {190, 135, 110, 27}, {190, 135, 101, 27},
          {190, 135, 101, 27}, {190, 135, 110, 27}, {190, 135, 101, 27}, {190, 135, 101, 27}}},
        {"SkipBtn",
         {{350, 135, 101, 27}, {350, 135, 101, 27}, {350, 135, 101, 27}, {350, 135, 110, 27}, {350, 135, 101, 27},
          {350, 135, 101, 27}, {350, 135, 110, 27}, {350, 135, 101, 27}, {350, 135, 101, 27}}},
        {"RenameAllBtn",
         {{40, 190, 101, 27}, {40, 190, 101, 27}, {40, 190, 101, 27}, {40, 190, 110, 27}, {40, 190, 101, 27},
          {40, 190, 130, 27}, {40, 190, 120, 27}, {40, 190, 140, 27}, {40, 190, 120, 27}}},
        {"OverwriteAllBtn",
         {{190, 190, 101, 27}, {190, 190, 101, 27}, {190, 190, 101, 27}, {190, 190, 130, 27}, {200, 190, 120, 27},
          {200, 190, 130, 27}, {190, 190, 130, 27}, {190, 190, 140, 27}, {190, 190, 130, 27}}},
        {"SkipAllBtn",
         {{350, 190, 101, 27}, {350, 190, 101, 27}, {350, 190, 101, 27}, {340, 190, 130, 27}, {350, 190, 101, 27},
          {350, 190, 101, 27}, {350, 190, 120, 27}, {340, 190, 120, 27}, {350, 190, 120, 27}}},
    };
    LayoutTable table{QSize(476, 259),
                      {{"frame", QRect(1, 0, 474, 259)},
                       {"label_8", QRect(2, 2, 470, 25)},
                       {"label_3", QRect(10, 2, 24, 24)},
                       {"lower_barlabel", QRect(2, 229, 472, 27)}}};
    // Adds the chosen column to the common places. For "IT", column 4, "FileNameText" becomes
    // QRect(140, 45, 311, 25).
    for (const Row &row : kRows) {
        const int *r = row.rects[c];
        table.places.push_back({row.name, QRect(r[0], r[1], r[2], r[3])});
    }
    return table;
}

} // namespace

AlreadyExistFileDlg::AlreadyExistFileDlg(QWidget *parent) : SurfaceDragDialog(parent)
{
    InitPhotoRepairPictures();
    setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    ApplyLanguageGeometry();
    ApplyTitle();
    label_8->setStyleSheet(QStringLiteral("background-color:white;"));
    lower_barlabel->setStyleSheet(QStringLiteral("background-color:white;"));
    SetTitleIcon(label_3);
    RepairState::OverwriteOnce = RepairState::RenameOnce = RepairState::SkipOnce = 0;
    // The "all" answers are cleared only here, so they last as long as the dialog's answers are
    // needed across several showings; Ask() clears just the "once" answers.
    RepairState::OverwriteAll = RepairState::RenameAll = RepairState::SkipAll = 0;
    connect(RenameBtn, &QPushButton::clicked, this, &AlreadyExistFileDlg::OnRenameButton);
    connect(OverwriteBtn, &QPushButton::clicked, this, &AlreadyExistFileDlg::OnWriteButton);
    connect(SkipBtn, &QPushButton::clicked, this, &AlreadyExistFileDlg::OnSkipButton);
    connect(RenameAllBtn, &QPushButton::clicked, this, &AlreadyExistFileDlg::OnRenameAllButton);
    connect(OverwriteAllBtn, &QPushButton::clicked, this, &AlreadyExistFileDlg::OnOverwriteAllButton);
    connect(SkipAllBtn, &QPushButton::clicked, this, &AlreadyExistFileDlg::OnSkipAllButton);
    PrepareNames();
}

void AlreadyExistFileDlg::Ask()
{
    // Drops the previous file's answer, so that what is set after exec() belongs to this showing.
    RepairState::OverwriteOnce = RepairState::RenameOnce = RepairState::SkipOnce = 0;
    PrepareNames();
    exec();
}

// Fills in the current file's name and searches for a free one, starting from the shared copy
// counter. The counter is not kept per file name: after "Copy(5)_a.jpg" the search for another
// taken name begins at 6.
void AlreadyExistFileDlg::PrepareNames()
{
    const QString name = RepairState::SaveName;
    FileNameText->setText(name);
    // Folder and name are joined below without a separator, so this string has to end with one.
    const QString folder = RepairState::DestinationFolder + SavedSubfolder(name, RepairState::CurrentSuffix);
    // Must be read before the search raises the counter, as Rename All puts this value back.
    m_counterBefore = RepairState::CopyCounter;
    QString proposal = name;
    // A name that is empty or not taken is proposed unchanged and leaves the counter as it was.
    if (!name.isEmpty() && Readable(folder + name)) {
        // Raises the counter before each try, so it ends at the number shown. From 4, with
        // "Copy(5)_a.jpg" taken and "Copy(6)_a.jpg" free, it stops at 6 while m_counterBefore
        // stays 4.
        do {
            ++RepairState::CopyCounter;
            proposal = QStringLiteral("Copy(%1)_").arg(RepairState::CopyCounter) + name;
        } while (Readable(folder + proposal));
    }
    RenameFileText->setText(proposal);
    for (QPushButton *button : {RenameBtn, OverwriteBtn, SkipBtn, RenameAllBtn, OverwriteAllBtn, SkipAllBtn})
        button->setFont(BodyFont());
    for (QPushButton *button : {RenameBtn, OverwriteBtn, SkipBtn})
        button->show();
    // With a single output record there is nothing further for an "all" answer to cover, so those
    // three buttons are hidden. Visibility is set both ways because the dialog can be shown again
    // with another count.
    const bool single = RepairState::OutputRecordCount == 1;
    for (QPushButton *button : {RenameAllBtn, OverwriteAllBtn, SkipAllBtn})
        button->setVisible(!single);
}

void AlreadyExistFileDlg::ApplyTitle()
{
    label_8->setFont(SemiboldFont(10));
    label_8->setAlignment(Qt::AlignCenter);
    label_8->setText(tr("File Exists"));
}

void AlreadyExistFileDlg::ApplyLanguageGeometry()
{
    m_layout = FileExistLayout(gRepairProgram.LanguageCode());
    ApplyLayoutTable(this, m_layout, gRepairProgram.Scale);
}

void AlreadyExistFileDlg::OnRenameButton()
{
    // The counter stays where the search left it, so the next proposal continues after this
    // number.
    RepairState::RenameToName = RenameFileText->text();
    RepairState::RenameOnce = 1;
    close();
}

void AlreadyExistFileDlg::OnWriteButton()
{
    RepairState::OverwriteOnce = 1;
    close();
}

void AlreadyExistFileDlg::OnSkipButton()
{
    RepairState::SkipOnce = 1;
    close();
}

void AlreadyExistFileDlg::OnRenameAllButton()
{
    // The saver draws the free names itself, from the numbers this showing's
    // proposal took: the first file gets the very name the user was shown.
    RepairState::CopyCounter = m_counterBefore;
    // RenameToName is not set here, in contrast to the single Rename.
    RepairState::RenameAll = 1;
    close();
}

void AlreadyExistFileDlg::OnOverwriteAllButton()
{
    RepairState::OverwriteAll = 1;
    close();
}

void AlreadyExistFileDlg::OnSkipAllButton()
{
    // Both flags are set: SkipOnce answers for the file on show, while SkipAll survives the next
    // Ask(), which clears only the former.
    RepairState::SkipAll = 1;
    RepairState::SkipOnce = 1;
    close();
}

void AlreadyExistFileDlg::CloseApplication()
{
    RepairState::FolderOverwrite = 0;
    close();
}

void AlreadyExistFileDlg::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        // The file names and the proposal are not recomputed here, since PrepareNames could raise
        // the copy counter again.
        ApplyTitle();
        ApplyLanguageGeometry();
    }
    QDialog::changeEvent(event);
}
