/*
 * Implements the program's small frameless dialogs on a common base, PhotoDialog, which handles
 * dragging, layout, shared styling and language changes. A constructor builds the form, places and
 * styles the widgets, sets the texts and connects the buttons; on a language change the base
 * repeats the text and geometry steps through the derived classes' overrides. Answers leave
 * through static variables in PhotoAnswers and RepairState, written before a dialog closes or
 * cleared when it is built or shown. The advanced-repair offer leads to the sample-file dialog,
 * which in turn reports a rejected sample through repairFinishDialog.
 */
#include "photo_repair/ui/PhotoDialogs.h"

#include "photo_repair/engine/RepairState.h"
#include "photo_repair/ui/DialogLayouts.h"
#include "photo_repair/ui/PhotoAnswers.h"
#include "photo_repair/ui/ToolBarFlags.h"
#include "platform/LinkOpener.h"
#include "ui/repair_kit/RepairProgram.h"

#include <QCheckBox>
#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPainterPath>
#include <QPushButton>
#include <QTextEdit>

namespace {

// "Segoe UI Semibold" 10 pt bold: titles, most buttons and messages.
QFont TitleFont()
{
    QFont font(QStringLiteral("Segoe UI Semibold"), 10);
    font.setWeight(QFont::Bold);
    font.setItalic(false);
    return font;
}

// "Segoe UI" 10 pt: the stop question's texts and buttons.
QFont BodyFont()
{
    QFont font(QStringLiteral("Segoe UI"), 10);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    return font;
}

// The picture folder of the scale; empty when no picture set applies.
QString Folder()
{
    // A folder that is not empty ends in a slash, so the callers append a file name directly.
    return gRepairProgram.PictureFolder();
}

// A picture style of the scale's set: every "%1" in `pattern` becomes the
// folder. Empty when the scale has no set (the widget keeps its plain look).
QString PictureStyle(const QString &pattern)
{
    const QString folder = Folder();
    // A plain replace is needed because QString::arg reads up to two digits: in "%116.png" it
    // would see marker 11, while replace yields the folder followed by "16.png".
    return folder.isEmpty() ? QString() : QString(pattern).replace(QLatin1String("%1"), folder);
}

void SetPictureStyle(QWidget *widget, const char *pattern)
{
    // With an empty style the widget keeps the sheet it already has, because setting an empty one
    // would erase it.
    const QString style = PictureStyle(QLatin1String(pattern));
    if (!style.isEmpty())
        widget->setStyleSheet(style);
}

// The Yes picture of the back, exit and stop questions; a change here shows in all three.
const char kYesStyle[] = "QPushButton{min-height: 20px;min-width: 20px; border-image: url(%1Yes.png)}";
const char kQuestionIcon[] = "border-image:url(%1Help.png);";

// A picture of the scale's set into a label; a missing picture leaves the
// label empty.
void SetPicture(QLabel *label, const QString &name)
{
    const QString folder = Folder();
    if (folder.isEmpty())
        return;
    label->setScaledContents(true);
    label->setPixmap(QPixmap(folder + name));
}

void WhiteButtonText(QPushButton *button)
{
    // The palette is a copy, so it has to be set back. All three groups turn white, which keeps
    // the text white on a disabled button and in an inactive window.
    QPalette palette = button->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::ButtonText, QColor(255, 255, 255));
    button->setPalette(palette);
}

bool IsHeicSuffix(const QString &suffix)
{
    // Expects the suffix without a dot, in any case: "heic" and "HEIF" match, ".heic" does not. An
    // empty suffix does not match either, so the callers treat it as JPEG.
    const QString upper = suffix.toUpper();
    return upper == QLatin1String("HEIC") || upper == QLatin1String("HEIF");
}

} // namespace

// ---------------------------------------------------------------------------

void InitPhotoRepairPictures()
{
    // A static local is initialised once, so repeated calls register the resource a single time.
    // Q_INIT_RESOURCE cannot be used inside a namespace, which is why this function stands outside
    // the unnamed ones.
    static const bool once = [] {
        Q_INIT_RESOURCE(sx_photo_pictures);
        return true;
    }();
    Q_UNUSED(once);
}

PhotoDialog::PhotoDialog(QWidget *parent, int stripWidth)
    : QDialog(parent), m_drag(stripWidth, &gRepairProgram.DialogDragActive)
{
    // Done in the base constructor, so the pictures are registered before a derived constructor
    // sets a style sheet or pixmap that names them.
    InitPhotoRepairPictures();
}

// The dialogs have no system title bar to move them by, so the three mouse handlers pass press,
// move and release to m_drag. Each also calls QDialog's handler, which keeps the normal event
// handling.
void PhotoDialog::mousePressEvent(QMouseEvent *event)
{
    m_drag.Press(this, event);
    QDialog::mousePressEvent(event);
}

void PhotoDialog::mouseMoveEvent(QMouseEvent *event)
{
    QDialog::mouseMoveEvent(event);
    m_drag.Move(this, event);
}

void PhotoDialog::mouseReleaseEvent(QMouseEvent *event)
{
    QDialog::mouseReleaseEvent(event);
    m_drag.Release();
}

void PhotoDialog::changeEvent(QEvent *event)
{
    // The order counts: RetranslateForm runs before ApplyTexts, so where both set a text the
    // dialog's own wins. The geometry follows because rectangles depend on the language as well.
    if (event->type() == QEvent::LanguageChange) {
        RetranslateForm();
        ApplyTexts();
        SetLanguageGeometry();
    }
    QWidget::changeEvent(event);
}

void PhotoDialog::ApplyLayout(const LayoutTable &table)
{
    // Keeps the table unscaled and hands the scale over separately, so the numbers in m_layout
    // stay comparable with the layout tables.
    m_layout = table;
    ApplyLayoutTable(this, m_layout, gRepairProgram.Scale);
}

// frame and strip must exist; titleIcon and bottomBar may be null and are then skipped.
void PhotoDialog::StyleCommon(QFrame *frame, QLabel *strip, const QString &title, QLabel *titleIcon,
                              QLabel *bottomBar)
{
    frame->setStyleSheet(QStringLiteral("background-color: rgb(249,249,249);"));
    strip->setStyleSheet(QStringLiteral("background-color:white;"));
    strip->setFont(TitleFont());
    strip->setAlignment(Qt::AlignCenter);
    strip->setText(title);
    if (titleIcon) {
        titleIcon->setStyleSheet(QStringLiteral("background-color: rgb(249,249,249);"));
        // setStyleSheet replaces the whole sheet, so the grey background set just before remains
        // only when the scale has no picture set.
        SetPictureStyle(titleIcon, "border-image:url(%116.png);");
    }
    if (bottomBar)
        bottomBar->setStyleSheet(QStringLiteral("background-color:white;"));
}

void PhotoDialog::RoundCorners()
{
    // The mask is cut from the current size and does not follow a resize, so the resize handlers
    // call this again. The radius grows with the scale: 6 pixels at 1, 9 at 1.5.
    QPainterPath path;
    const qreal radius = 6.0 * qreal(gRepairProgram.Scale);
    path.addRoundedRect(QRectF(rect()), radius, radius);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

// ---------------------------------------------------------------------------

AdvancedRepairDlg::AdvancedRepairDlg(QWidget *, const QString &text, ReferenceFileDlg *reference)
    : PhotoDialog(nullptr, 500), m_reference(reference)
{
    // setupUi has to come first, since all later lines use the widgets it creates. The QWidget
    // argument is ignored and the dialog has no parent, so no parent window deletes it; its
    // creator has to.
    setupUi(this);
    setWindowFlags(Qt::SplashScreen);
    // Called from each derived constructor because a base constructor could not reach the
    // override: during PhotoDialog's construction the derived part does not exist yet.
    SetLanguageGeometry();
    StyleCommon(frame, label_8, tr("Mendolith "), label_4, label_3);
    SetPictureStyle(label_2, "border-image:url(%1Advance-repair-updated-icon.png);");
    SetPictureStyle(NextBtn, "QPushButton{min-height: 20px;min-width: 20px; border-image: url(%1next.png)}");
    WhiteButtonText(NextBtn);
    SetPictureStyle(cancle, "QPushButton{min-height: 20px;min-width: 20px; border-image: url(%1Cancel - Hot.png)}");
    ApplyTexts();
    PhotoAnswers::DialogPathText = text;
    connect(NextBtn, &QPushButton::clicked, this, &AdvancedRepairDlg::OnclickedNextDialog);
    connect(cancle, &QPushButton::clicked, this, &AdvancedRepairDlg::OnCancle);
}

void AdvancedRepairDlg::ApplyTexts()
{
    label_8->setText(tr("Mendolith "));
    NextBtn->setFont(TitleFont());
    NextBtn->setText(tr("Next"));
    cancle->setFont(TitleFont());
    cancle->setText(tr("Cancel"));
}

void AdvancedRepairDlg::SetLanguageGeometry()
{
    ApplyLayout(photolayouts::AdvancedRepair(gRepairProgram.LanguageCode()));
}

void AdvancedRepairDlg::OnclickedNextDialog()
{
    // Ends a modal showing too.
    done(QDialog::Accepted);
    // One of the two sample flags becomes 1 and the other 0, by the suffix of the failed file;
    // OnCancle sets both to 0.
    HelpContextFlags::HelpAdvancedRepair = 1;
    const bool heic = IsHeicSuffix(FileSuffix);
    RepairState::SampleHeicChosen = heic ? 1 : 0;
    RepairState::SampleJpegChosen = heic ? 0 : 1;
    // m_reference may be null, and then the offer just closes. PrepareFor has to run before show,
    // as it resets what an earlier use left in the dialog and picks the JPEG or HEIC wording.
    if (m_reference) {
        m_reference->PrepareFor(FileSuffix);
        // geometry() stays valid after done() has hidden the offer. The sample dialog is centred
        // on it: at scale 1, widths 502 and 514 shift it by (502 - 514) / 2 = -6 pixels, heights
        // 275 and 232 by 21.
        const QRect offer = geometry();
        m_reference->move(offer.x() + (offer.width() - m_reference->width()) / 2,
                          offer.y() + (offer.height() - m_reference->height()) / 2);
        m_reference->show();
    }
}

void AdvancedRepairDlg::OnCancle()
{
    // Undoes what Next would set, so the flags say that no kind of sample was chosen.
    close();
    HelpContextFlags::HelpAdvancedRepair = 0;
    RepairState::SampleJpegChosen = 0;
    RepairState::SampleHeicChosen = 0;
}

// ---------------------------------------------------------------------------

ReferenceFileDlg::ReferenceFileDlg(QWidget *, const QString &text) : PhotoDialog(nullptr, 514)
{
    // Parentless like the offer dialog, so its creator has to delete it.
    setupUi(this);
    setWindowFlags(Qt::SplashScreen);
    SetLanguageGeometry();
    PhotoAnswers::DialogPathText = text;
    SetLanguageGeometry();
    StyleCommon(frame, label_8, tr("Mendolith "), label_4, label_3);
    // The 144-DPI set has the two Browse pictures the other way round.
    const bool swapped = Folder().endsWith(QLatin1String("144-DPI/"));
    // The pictures are filled in here and the folder later. Passing "%1" for marker 1 keeps that
    // marker for SetPictureStyle, and since this form of arg replaces all markers in one pass, the
    // inserted "%1" is not replaced again. For the 144-DPI set the normal picture is "Browser
    // 1.png", for the others "Browser 2.png".
    const QString browseStyle =
        QStringLiteral("QPushButton{min-height: 20px;min-width: 20px; border-image: url(%1%2)}"
                       "QPushButton:pressed { border-image: url(%1%3);}")
            .arg(QStringLiteral("%1"), swapped ? QStringLiteral("Browser 1.png") : QStringLiteral("Browser 2.png"),
                 swapped ? QStringLiteral("Browser 2.png") : QStringLiteral("Browser 1.png"));
    // The temporary byte array lives until the end of this statement, long enough because the
    // pattern is turned into a QString during the call.
    SetPictureStyle(RefBrowse_Btn, browseStyle.toLatin1().constData());
    SetPictureStyle(cancle, "QPushButton{min-height: 20px;min-width: 20px; border-image: url(%1Cancel- Normal.png)}");
    SetPictureStyle(refe_CheckBox, "QCheckBox::indicator:checked {image: url(%1img_SelectCheckBox.png);}"
                                   "QCheckBox::indicator:unchecked {image: url(%1img_UnSelectCheckBox.png);}");
    // Applying to all makes no sense without a sample, so the box stays off until
    // OnBrowseRefrenceFile has accepted one.
    refe_CheckBox->setChecked(false);
    refe_CheckBox->setEnabled(false);
    ApplyTexts();
    RefPath_Edit->clear();
    RefRepairBtn->setEnabled(false);
    if (Folder().endsWith(QLatin1String("96-DPI/")))
        StyleRepairButton();
    // The answers are program-wide and outlive a dialog, so a new one starts by clearing them.
    PhotoAnswers::SampleFilePath.clear();
    PhotoAnswers::ApplySampleToAll = 0;
    connect(RefBrowse_Btn, &QPushButton::clicked, this, &ReferenceFileDlg::OnBrowseRefrenceFile);
    connect(cancle, &QPushButton::clicked, this, &ReferenceFileDlg::OnCancle);
    // toggled also fires when code changes the state, so each setChecked(false) that really
    // unchecks the box sets the answer back to 0.
    connect(refe_CheckBox, &QCheckBox::toggled, this,
            [](bool checked) { PhotoAnswers::ApplySampleToAll = checked ? 1 : 0; });
}

void ReferenceFileDlg::ApplyTexts()
{
    label_8->setText(tr("Mendolith "));
    RefBrowse_Btn->setFont(TitleFont());
    RefBrowse_Btn->setText(tr("Browse"));
    cancle->setFont(TitleFont());
    cancle->setText(tr("Cancel"));
    label_2->setFont(TitleFont());
    label_2->setText(tr("Apply to all JPEG of same format."));
}

void ReferenceFileDlg::StyleRepairButton()
{
    SetPictureStyle(RefRepairBtn, "QPushButton{min-height: 20px;min-width: 20px; border-image: url(%1Repair 1.png)}"
                                  "QPushButton:disabled { border-image: url(%1Repair 2.png);}");
}

void ReferenceFileDlg::SetLanguageGeometry()
{
    ApplyLayout(photolayouts::ReferenceFile(gRepairProgram.LanguageCode()));
}

void ReferenceFileDlg::PrepareFor(const QString &suffix)
{
    // Remembered because OnBrowseRefrenceFile later picks the file filter by it and offers the
    // check box for JPEG alone.
    m_heic = IsHeicSuffix(suffix);
    // One dialog can serve several failed files in turn, so the path, the box and the Repair
    // button return to their state before a choice.
    RefPath_Edit->clear();
    refe_CheckBox->setChecked(false);
    refe_CheckBox->setEnabled(false);
    RefRepairBtn->setEnabled(false);
    StyleRepairButton();
    WhiteButtonText(RefRepairBtn);
    RefRepairBtn->setFont(TitleFont());
    RefRepairBtn->setText(tr("Repair"));
    label->setText(m_heic ? tr("Add a sample HEIC image:") : tr("Add a sample JPEG:"));
    // Only JPEG samples can serve every failed photo at once.
    refe_CheckBox->setVisible(!m_heic);
    label_2->setVisible(!m_heic);
}

void ReferenceFileDlg::OnBrowseRefrenceFile()
{
    // Both letter cases are listed, so the filter also works where file names are case-sensitive.
    const QString filter = m_heic ? QStringLiteral("Images (*.HEIC *.HEIF *.heic *.heif)")
                                  : QStringLiteral("Images (*.JPEG *.JPG *.jpg *.jpeg )");
    // ChooseFile, when set, replaces the system's file dialog and receives the same arguments.
    const QString chosen = ChooseFile ? ChooseFile(this, tr("Add File"), QDir::homePath(), filter)
                                      : QFileDialog::getOpenFileName(this, tr("Add File"), QDir::homePath(), filter);
    // A chooser closed without a file changes nothing.
    if (chosen.isEmpty())
        return;
    // An empty answer means the file is accepted. Without a SampleProblem check every chosen file
    // is.
    const QString problem = SampleProblem ? SampleProblem(chosen) : QString();
    if (!problem.isEmpty()) {
        // The file is not taken: the user reads why and may choose another.
        PhotoAnswers::SampleFilePath.clear();
        // Choosing a bad file also drops a good one taken earlier: the path is emptied and Repair
        // stays disabled until another choice succeeds.
        RefPath_Edit->clear();
        RefRepairBtn->setEnabled(false);
        // Lives on the stack: exec() returns after the notice is closed, and the object is then
        // destroyed at the end of the block.
        repairFinishDialog notice(this);
        notice.ShowAsNotice(tr("Sample not usable"), QFileInfo(chosen).fileName() + QLatin1Char('\n') + problem);
        const QRect own = geometry();
        notice.move(own.x() + (own.width() - notice.width()) / 2, own.y() + (own.height() - notice.height()) / 2);
        notice.exec();
        return;
    }
    PhotoAnswers::SampleFilePath = chosen;
    RefPath_Edit->setPlainText(chosen);
    RefRepairBtn->setEnabled(true);
    // A new sample starts with the box unchecked, even if it was checked for the previous one. For
    // HEIC the box stays hidden and the answer 0.
    if (!m_heic) {
        PhotoAnswers::ApplySampleToAll = 0;
        refe_CheckBox->setChecked(false);
        refe_CheckBox->show();
        refe_CheckBox->setEnabled(true);
    }
}

void ReferenceFileDlg::OnCancle()
{
    // Withdraws the kind of sample chosen by the offer dialog, so nothing later takes the
    // cancelled choice for a valid one.
    close();
    RepairState::SampleJpegChosen = 0;
    RepairState::SampleHeicChosen = 0;
    PhotoAnswers::ApplySampleToAll = 0;
    RefRepairBtn->setEnabled(false);
}

void ReferenceFileDlg::OnHideDialog()
{
    // Unlike OnCancle, this leaves the flags, the sample and the answers as they are.
    hide();
}

// ---------------------------------------------------------------------------

namespace {

void StyleQuestionButtons(QPushButton *yes, QPushButton *no)
{
    // No has a second picture for the pressed state; Yes looks the same while pressed.
    SetPictureStyle(yes, kYesStyle);
    SetPictureStyle(no, "QPushButton{min-height: 20px;min-width: 20px; border-image: url(%1No-2.png)}"
                        "QPushButton:pressed{min-height: 20px;min-width: 20px; border-image: url(%1No_select.png)}");
}

void QuestionTexts(QPushButton *yes, QPushButton *no, const QString &yesText, const QString &noText)
{
    yes->setFont(TitleFont());
    yes->setText(yesText);
    no->setFont(TitleFont());
    no->setText(noText);
}

} // namespace

BackApplicationDlg::BackApplicationDlg(QWidget *parent) : PhotoDialog(parent, 490)
{
    setupUi(this);
    setWindowFlags(Qt::SplashScreen);
    SetLanguageGeometry();
    StyleCommon(frame, label_8, tr("Back"), label_3, label_4);
    SetPictureStyle(label_5, kQuestionIcon);
    StyleQuestionButtons(YesBtn, NoBtn);
    ApplyTexts();
    // Both buttons share one slot, which tells them apart by the sender's object name.
    connect(YesBtn, &QPushButton::clicked, this, &BackApplicationDlg::CloseApplication);
    connect(NoBtn, &QPushButton::clicked, this, &BackApplicationDlg::CloseApplication);
}

void BackApplicationDlg::ApplyTexts()
{
    // setFont and setText are repeated on a language change, so nothing may be done here that
    // cannot run twice.
    label_8->setText(tr("Back"));
    label_2->setText(tr("This action will clear repair results.\nDo you want to go back to previous screen?"));
    QuestionTexts(YesBtn, NoBtn, tr("Yes"), tr("No"));
}

void BackApplicationDlg::SetLanguageGeometry()
{
    ApplyLayout(photolayouts::BackQuestion(gRepairProgram.LanguageCode()));
}

void BackApplicationDlg::CloseApplication()
{
    // Written before close(), because the caller reads the answer once the modal dialog has
    // returned. sender() is null when the slot is called directly instead of by a signal; the
    // answer is then empty.
    PhotoAnswers::CloseDialogSender = sender() ? sender()->objectName() : QString();
    close();
}

void BackApplicationDlg::showEvent(QShowEvent *event)
{
    // The answer is shared and survives the dialog. If the last one was "YesBtn" and this dialog
    // is then closed without a button, the old Yes would count again unless it is cleared here.
    PhotoAnswers::CloseDialogSender.clear();
    PhotoDialog::showEvent(event);
}

CloseApplicationDlg::CloseApplicationDlg(QWidget *parent) : PhotoDialog(parent, 490)
{
    setupUi(this);
    setWindowFlags(Qt::SplashScreen);
    SetLanguageGeometry();
    StyleCommon(frame, label_8, tr("Exit"), label_3, label_4);
    // Sets the pictures too, so they need no separate call in this constructor.
    ApplyTexts();
    connect(YesBtn, &QPushButton::clicked, this, &CloseApplicationDlg::CloseApplication);
    connect(NoBtn, &QPushButton::clicked, this, &CloseApplicationDlg::CloseApplication);
}

void CloseApplicationDlg::ApplyPictures()
{
    SetPictureStyle(label_3, "border-image:url(%116.png);");
    SetPictureStyle(label_5, kQuestionIcon);
    StyleQuestionButtons(YesBtn, NoBtn);
}

// The exit question alone puts its pictures on again with its texts.
void CloseApplicationDlg::ApplyTexts()
{
    ApplyPictures();
    label_8->setText(tr("Exit"));
    QuestionTexts(YesBtn, NoBtn, tr("Yes"), tr("No"));
    label_4->setStyleSheet(QStringLiteral("background-color:white;"));
    label_2->setText(tr("Are you sure you want to exit?"));
}

void CloseApplicationDlg::SetLanguageGeometry()
{
    ApplyLayout(photolayouts::ExitQuestion(gRepairProgram.LanguageCode()));
}

void CloseApplicationDlg::CloseApplication()
{
    // The same shared variable as in the back question, so a caller has to read it before showing
    // the other question.
    PhotoAnswers::CloseDialogSender = sender() ? sender()->objectName() : QString();
    close();
}

void CloseApplicationDlg::showEvent(QShowEvent *event)
{
    // Makes a close without a button read as an empty answer, as in the back question.
    PhotoAnswers::CloseDialogSender.clear();
    PhotoDialog::showEvent(event);
}

// ---------------------------------------------------------------------------

StopDlg::StopDlg(QWidget *parent) : PhotoDialog(parent, 498)
{
    setupUi(this);
    setWindowFlags(Qt::SplashScreen);
    SetLanguageGeometry();
    StyleCommon(frame, label_8, tr("Stop Repair"), label_3, label_4);
    SetPictureStyle(label_5, kQuestionIcon);
    // OkBtn_2 is Yes and OkBtn is No here; swapping them would make the No button abort the
    // repair.
    SetPictureStyle(OkBtn_2, kYesStyle);
    SetPictureStyle(OkBtn, "QPushButton{min-height: 20px;min-width: 20px; border-image: url(%1No-2.png)}"
                           "QPushButton:pressed { border-image: url(%1No_select.png);}");
    ApplyTexts();
    connect(OkBtn_2, &QPushButton::clicked, this, &StopDlg::OnStopProcess);
    connect(OkBtn, &QPushButton::clicked, this, &StopDlg::OnCancle);
}

void StopDlg::ApplyTexts()
{
    label_8->setText(tr("Stop Repair"));
    label_2->setFont(BodyFont());
    label_2->setText(tr("Do you want to stop the current process?"));
    label_6->setFont(BodyFont());
    label_6->setText(tr("You can't resume the process from this point. All the changes will be discarded."));
    label_4->setStyleSheet(QStringLiteral("background-color:white;"));
    OkBtn_2->setFont(BodyFont());
    OkBtn_2->setText(tr("Yes"));
    OkBtn->setFont(BodyFont());
    OkBtn->setText(tr("No"));
}

void StopDlg::SetLanguageGeometry()
{
    ApplyLayout(photolayouts::StopQuestion(gRepairProgram.LanguageCode()));
}

void StopDlg::OnStopProcess()
{
    // Only raises the flag. The dialog stops nothing itself; the repair ends when the engine acts
    // on the flag.
    RepairState::AbortRequested = 1;
    close();
}

void StopDlg::OnCancle()
{
    // AbortRequested is not touched, so the repair carries on.
    close();
}

// ---------------------------------------------------------------------------

namespace {

const char kOkStyle[] = "QPushButton{min-height: 20px;min-width: 20px; border-image: url(%1OK- Normal.png)}";

} // namespace

SavingFinishDlg::SavingFinishDlg(QWidget *parent, const QString &destinationPath) : PhotoDialog(parent, 498)
{
    setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    SetLanguageGeometry();
    setStyleSheet(QStringLiteral("background-color: midlight;"));
    StyleCommon(frame, label_8, tr("Saving Complete"), label_3, lower_barlabel);
    SetPicture(label_2, QStringLiteral("logo_small.png"));
    SetPictureStyle(OkBtn, "QPushButton{min-height: 20px;min-width: 20px; border-image: url(%1OK- Normal.png)}"
                           "QPushButton:hover { border-image: url(%1OK- Hot.png);}"
                           "QPushButton:pressed { border-image: url(%1OK- Hot.png);}");
    // Without its border the button looks like a piece of the sentence around it.
    ViewSavedFiles->setStyleSheet(QStringLiteral("border:none"));
    ApplyTexts();
    // DialogPathText is shared with the advanced-repair and sample-file dialogs, so the one
    // constructed last decides what ShowDestPath opens.
    PhotoAnswers::DialogPathText = destinationPath;
    connect(OkBtn, &QPushButton::clicked, this, &SavingFinishDlg::OnOK);
    connect(ViewSavedFiles, &QPushButton::clicked, this, &SavingFinishDlg::ShowDestPath);
}

void SavingFinishDlg::ApplyTexts()
{
    label_8->setText(tr("Saving Complete"));
    OkBtn->setFont(TitleFont());
    OkBtn->setText(tr("OK"));
    lower_barlabel->setStyleSheet(QStringLiteral("background-color:white;"));
    label_5->setFont(TitleFont());
    // A negative m_written stands for no counts given and takes the success text. Otherwise: 3
    // written without failures is a success, nothing tried says there was nothing to save, and 2
    // of 3 with one failure reads "2 of 3 image(s) saved.".
    if (m_written < 0 || (m_failures.isEmpty() && m_written > 0))
        label_5->setText(tr("Image(s) saved successfully."));
    else if (m_tried == 0)
        label_5->setText(tr("The checked files hold no repaired image to save."));
    else
        label_5->setText(tr("%1 of %2 image(s) saved.").arg(m_written).arg(m_tried));
}

void SavingFinishDlg::ShowOutcome(int written, int tried, const QStringList &failures)
{
    m_written = written;
    m_tried = tried;
    m_failures = failures;
    // The list is created at the first failure and reused afterwards; a later call without
    // failures empties it but leaves it in place. The dialog is its parent and deletes it.
    if (!m_failures.isEmpty() && !m_failureList) {
        m_failureList = new QTextEdit(this);
        m_failureList->setObjectName(QStringLiteral("FailureList"));
        m_failureList->setReadOnly(true);
        m_failureList->setFont(BodyFont());
        m_failureList->setStyleSheet(QStringLiteral("background-color:white;"));
        // A child added to a dialog that is already visible stays hidden until it is shown.
        m_failureList->show();
    }
    if (m_failureList)
        m_failureList->setPlainText(m_failures.join(QLatin1Char('\n')));
    ApplyTexts();
    // Comes after the list is created, because SetLanguageGeometry makes room for it only when
    // m_failureList exists.
    SetLanguageGeometry();
}

void SavingFinishDlg::SetLanguageGeometry()
{
    // A fresh copy on every call, so the extra height is added once and does not pile up over
    // repeated calls.
    LayoutTable table = photolayouts::SavingFinish(gRepairProgram.LanguageCode());
    if (m_failureList) {
        // Room below the message for the files not saved.
        const int extra = 120;
        // The dialog grows from 174 to 294, and the OK button and the bar move from y 140 and 135
        // to 260 and 255. The list ends at 130 + 115 = 245, above the moved bar.
        table.size.rheight() += extra;
        for (LayoutPlace &place : table.places) {
            // Wrapped in a QByteArray so that == compares the text; two plain char pointers would
            // be compared by address.
            const QByteArray name(place.name);
            if (name == "frame")
                place.rect.setHeight(place.rect.height() + extra);
            else if (name == "OkBtn" || name == "lower_barlabel")
                place.rect.translate(0, extra);
        }
        // The name has to equal the object name given to the list in ShowOutcome.
        table.places.push_back({"FailureList", QRect(20, 130, 458, 115)});
    }
    ApplyLayout(table);
}

void SavingFinishDlg::OnOK()
{
    // Only the OK button resets the counter; closing the dialog in another way leaves it as it is.
    RepairState::CopyCounter = 0;
    close();
}

void SavingFinishDlg::ShowDestPath()
{
    if (PhotoAnswers::DialogPathText.isEmpty())
        return;
    // fromLocalFile builds a proper file URL, so a drive letter such as "C:" is not taken for a
    // URL scheme. A failure is only logged, and the dialog stays open either way.
    const bool opened = platform::Links().Open(QUrl::fromLocalFile(PhotoAnswers::DialogPathText));
    qInfo().noquote() << (opened ? "Opened the saved folder" : "The saved folder could not be opened:")
                      << PhotoAnswers::DialogPathText;
}

void SavingFinishDlg::paintEvent(QPaintEvent *event)
{
    QDialog::paintEvent(event);
}

void SavingFinishDlg::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // The mask is cut after each new size, including the growth for the failure list; an old mask
    // would clip the added part.
    RoundCorners();
}

// ---------------------------------------------------------------------------

repairFinishDialog::repairFinishDialog(QWidget *parent) : PhotoDialog(parent, 498)
{
    setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    SetLanguageGeometry();
    StyleCommon(frame, label_8, tr("Repair Complete"), label_3, lower_barlabel);
    label_2->clear();
    SetPicture(label_2, QStringLiteral("Mark.png"));
    SetPictureStyle(OkBtn, kOkStyle);
    ApplyTexts();
    connect(OkBtn, &QPushButton::clicked, this, &repairFinishDialog::OnOK);
}

// Turns the completion dialog into a general message box. It has to follow the constructor, whose
// title and picture it replaces.
void repairFinishDialog::ShowAsNotice(const QString &title, const QString &text)
{
    label_8->setText(title);
    repairedLabl->setWordWrap(true);
    repairedLabl->setText(text);
    // Removes the completion picture first: SetPicture does nothing when the scale has no picture
    // set.
    label_2->clear();
    SetPicture(label_2, QStringLiteral("Notice.png"));
}

void repairFinishDialog::ApplyTexts()
{
    label_8->setText(tr("Repair Complete"));
    OkBtn->setFont(TitleFont());
    OkBtn->setText(tr("OK"));
}

void repairFinishDialog::SetLanguageGeometry()
{
    ApplyLayout(photolayouts::RepairFinish(gRepairProgram.LanguageCode()));
}

void repairFinishDialog::OnOK()
{
    close();
}

void repairFinishDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // Follows the size set by the layout, which differs by language: 498 x 174 by default, 520 x
    // 184 for DU, before scaling.
    RoundCorners();
}
