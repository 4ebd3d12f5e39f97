/*
 * Builds the video repair program's message dialogs on a shared frame and reacts to their buttons.
 * The constructors load the form, set up the frame, connect buttons, and then set texts and
 * pictures; the Retranslate methods reload the form's texts, run StyleTexts again and apply the
 * geometry of the current language. Answers and choices leave through the global gKinoveld and
 * gVideoRepair state, through the save dialog's signals, or through slots that the window
 * connects. The advanced-repair dialog hands over to the one sample-video dialog held in
 * gKinoveld, so nothing follows Next while none exists.
 */
#include "video_repair/ui/VideoMessageDialogs.h"

#include "core/StartupChoices.h"
#include "core/window/WindowHelpers.h"
#include "platform/SettingsStore.h"
#include "platform/LinkOpener.h"
#include "ui/repair_kit/RepairProgram.h"
#include "video_repair/engine/VideoRepairState.h"
#include "video_repair/ui/KinoveldProgram.h"
#include "video_repair/ui/VideoLayouts.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegion>
#include <QTextEdit>
#include <QUrl>
#include <QtDebug>

namespace {

// Reads the program's language at the moment of the call, so a layout applied after a language
// change already uses the new one.
int DialogLanguage()
{
    return KinoveldLanguage(gRepairProgram.LanguageIndex());
}

} // namespace

// ---------------------------------------------------------------------------

AdvancedRepairDlg::AdvancedRepairDlg(QWidget *, QString path) : VideoDialog(nullptr)
{
    // The path moves into the global state and the dialog keeps no copy. The window argument is
    // not used, so the dialog has no parent that would delete it.
    gKinoveld.AdvanceRepairPath = std::move(path);
    setupUi(this);
    SetUpFrame(Qt::SplashScreen, 510, 275);
    // One is made for each press of an "Advance Repair" button.
    setAttribute(Qt::WA_DeleteOnClose);
    connect(cancle, &QPushButton::clicked, this, &AdvancedRepairDlg::OnCancle);
    connect(NextBtn, &QPushButton::clicked, this, &AdvancedRepairDlg::OnclickedNextDialog);
    connect(LearnMoreLink, &QPushButton::clicked, this, &AdvancedRepairDlg::onlearnmorelinkclicked);
    StyleTexts();
    SetTitleIcon(label_4);
    SetSeparator(label_5);
    SetPictureButton(NextBtn, "next.png");
    SetPictureButton(cancle, "c-1.png");
    SetPictureLabel(label_2, "Advance-repair-updated-icon.png");
}

// Runs in the constructor and again from Retranslate, so whatever is set here must bear being set
// more than once.
void AdvancedRepairDlg::StyleTexts()
{
    StyleTitle(label_8, label_3, tr("Kinoveld "));
    StyleTextButton(NextBtn, tr("Next"), Qt::white);
    StyleTextButton(cancle, tr("Cancel"));
    QFont link(QStringLiteral("Segoe UI Semibold"), 10);
    link.setUnderline(true);
    LearnMoreLink->setFont(link);
    QPalette palette = LearnMoreLink->palette();
    // A palette holds one colour per state. Setting a single group would let the link change
    // colour when the window loses focus or the button is disabled.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::ButtonText, Qt::blue);
    LearnMoreLink->setPalette(palette);
    LearnMoreLink->setStyleSheet(QStringLiteral("QPushButton {border: 0px;}"));
    LearnMoreLink->setText(tr("Learn More"));
    LearnMoreLink->show();
    LearnMoreLink->setEnabled(true);
}

void AdvancedRepairDlg::SetLanguageGeometry()
{
    ApplyLayout(videolayouts::AdvancedRepairDlg(DialogLanguage(), gRepairProgram.Scale));
}

void AdvancedRepairDlg::OnCancle()
{
    // With WA_DeleteOnClose, Qt deletes the dialog later and not inside close(), so the slot can
    // still finish. The line after it touches global state and no member.
    close();
    gKinoveld.HelpTopicAdvancedRepair = false;
}

// Leaves the screen to the sample-video dialog and blocks in its exec until that one is closed.
// Without a sample-video dialog it ends after hiding this one.
void AdvancedRepairDlg::OnclickedNextDialog()
{
    hide();
    // Kept as a QPointer, so ReferenceDialog() gives null instead of a dangling pointer once the
    // sample-video dialog has been deleted, as the window's destructor does.
    m_reference = gKinoveld.ReferenceDialog;
    ReferenceFileDlg *reference = m_reference;
    if (!reference)
        return;
    // The same sample-video dialog serves one run after another, so the path and the tick of an
    // earlier run are cleared before it appears again.
    reference->RefPath_Edit->clear();
    reference->refe_CheckBox->setChecked(false);
    reference->refe_CheckBox->setEnabled(false);
    // A hidden widget keeps its geometry, so the next dialog is centred on the place where this
    // one stood.
    CenterWidgetOnRect(reference, geometry());
    reference->exec();
}

// The page's address is looked up under a name made from the language code: a code of EN gives
// EN/Learn_more. An address that is empty or only blanks ends the slot silently, while one that is
// no web link leaves a warning in the log.
void AdvancedRepairDlg::onlearnmorelinkclicked()
{
    // The address is a setting anyone may edit: only web pages go out.
    const QString name = gRepairProgram.LanguageCode() + QStringLiteral("/Learn_more");
    const QString link = gRepairProgram.ProductKeyText(name).trimmed();
    if (link.isEmpty())
        return;
    const QUrl url(link);
    if (!platform::IsWebLink(url)) {
        qWarning().noquote() << name << "is not a web address; it is not opened.";
        return;
    }
    platform::Links().Open(url);
}

void AdvancedRepairDlg::Retranslate()
{
    // retranslateUi puts the form's own texts back over those set in code, which is why StyleTexts
    // has to follow it, here and in the other Retranslate methods.
    retranslateUi(this);
    StyleTexts();
    // The stored language and the scale of the moment, read again.
    const int stored = gRepairProgram.ProductKey()->Value(QStringLiteral("LanguageType"), 0).toInt();
    // Language and scale must both be set before SetLanguageGeometry, which picks its layout by
    // DialogLanguage and gRepairProgram.Scale. With no language stored, the number read is 0.
    gRepairProgram.SetLanguage(LanguageCode(KinoveldLanguage(stored)));
    TakeLayoutScale();
    SetLanguageGeometry();
    SetSeparator(label_5);
}

// ---------------------------------------------------------------------------

CloseApplicationDlg::CloseApplicationDlg(QWidget *parent) : VideoDialog(parent)
{
    setupUi(this);
    SetUpFrame(Qt::Dialog | Qt::FramelessWindowHint, 494, 176);
    connect(YesBtn, &QPushButton::clicked, this, &CloseApplicationDlg::CloseApplication);
    connect(NoBtn, &QPushButton::clicked, this, &CloseApplicationDlg::CloseApplication1);
    label_2->setWordWrap(true);
    StyleTexts();
    SetTitleIcon(label_3);
    SetPictureButton(YesBtn, "Yes.png");
    SetPictureButton(NoBtn, "No-2.png", nullptr, "No_select.png");
    SetPictureLabel(label_5, "Help.png");
    label_6->setStyleSheet(QStringLiteral("background-color:white;"));
    SetSeparator(label_6);
    label_6->setScaledContents(true);
}

void CloseApplicationDlg::StyleTexts()
{
    StyleTitle(label_8, label_4, tr("Exit"));
    StyleTextButton(YesBtn, tr("Yes"));
    StyleTextButton(NoBtn, tr("No"));
    label_2->setText(tr("Are you sure you want to exit?"));
}

void CloseApplicationDlg::SetLanguageGeometry()
{
    ApplyLayout(videolayouts::CloseApplicationDlg(DialogLanguage()));
}

// Both slots do the same: what gets recorded is the name of the pressed button, not which slot
// ran. Renaming YesBtn or NoBtn would therefore change the recorded answer.
void CloseApplicationDlg::CloseApplication()
{
    CloseWithSenderChoice();
}

void CloseApplicationDlg::CloseApplication1()
{
    CloseWithSenderChoice();
}

void CloseApplicationDlg::Retranslate()
{
    retranslateUi(this);
    StyleTexts();
    SetLanguageGeometry();
    SetSeparator(label_6);
}

// ---------------------------------------------------------------------------

ReferenceFileDlg::ReferenceFileDlg(QWidget *, QString path) : VideoDialog(nullptr)
{
    // An empty path replaces the one from an earlier advanced repair. That happens when the window
    // creates this dialog with QString().
    gKinoveld.AdvanceRepairPath = std::move(path);
    setupUi(this);
    SetUpFrame(Qt::Dialog | Qt::FramelessWindowHint, 514, 232);
    connect(RefBrowse_Btn, &QPushButton::clicked, this, &ReferenceFileDlg::OnBrowseRefrenceFile);
    connect(cancle, &QPushButton::clicked, this, &ReferenceFileDlg::OnCancle);
    StyleTexts();
    SetTitleIcon(label_4);
    SetSeparator(label_2);
    SetPictureButton(RefBrowse_Btn, "Browser 2.png", nullptr, "Browser 1.png");
    SetPictureButton(cancle, "c-1.png");
    // Repair, the dialog's own action, is drawn blue with white words from
    // the start (the smaller sets have their own disabled picture).
    SetPictureButton(RefRepairBtn, "Repair.png", nullptr, nullptr,
                     gRepairProgram.Scale == 1.0f ? "Repair- Disable.png" : "Repair smallD.png");
    // Without a picture folder the box keeps the style's own indicators, since the rules below
    // would name pictures that cannot be found.
    const QString folder = PictureFolder();
    if (!folder.isEmpty())
        refe_CheckBox->setStyleSheet(
            QStringLiteral("QCheckBox::indicator:checked {image: url(%1img_SelectCheckBox.png);}"
                           "QCheckBox::indicator:unchecked {image: url(%1img_UnSelectCheckBox.png);}")
                .arg(folder));
    // Repair and the check box need a sample, so they start disabled; OnBrowseRefrenceFile enables
    // them once a file is chosen.
    RefRepairBtn->setEnabled(false);
    RefPath_Edit->clear();
    refe_CheckBox->setChecked(false);
    refe_CheckBox->setEnabled(false);
}

// One filter entry with all its patterns in a single pair of brackets, the form QFileDialog
// expects. Several endings are listed in both cases for systems that tell upper from lower case in
// file names.
QString ReferenceFileDlg::VideoFilter()
{
    return QStringLiteral("Video (*.mov *.mp4 *.f4v *.m4v *.3g2 *.3gp *.asf *.ASF *.wmv *.WMV *.AVI *.avi *.DIVX "
                          "*.divx *.FLV *.flv *.mpg *.mpeg *.MPG *.MPEG *.mkv *.MKV *.webm *.WEBM *.DAT *.dat *.voc "
                          "*.VOC)");
}

void ReferenceFileDlg::StyleTexts()
{
    StyleTitle(label_8, label_3, tr("Kinoveld "));
    StyleTextButton(RefBrowse_Btn, tr("Browse"));
    StyleTextButton(cancle, tr("Cancel"));
    StyleTextButton(RefRepairBtn, tr("Repair"), Qt::white);
}

void ReferenceFileDlg::SetLanguageGeometry()
{
    ApplyLayout(videolayouts::ReferenceFileDlg(DialogLanguage()));
}

// Takes the path from ChooseFile when that is set, otherwise from the system's dialog. A cancelled
// choice returns an empty path and leaves an earlier sample, its text and the enabled buttons as
// they were.
void ReferenceFileDlg::OnBrowseRefrenceFile()
{
    const QString caption = tr("Add File");
    const QString chosen =
        ChooseFile ? ChooseFile(this, caption, VideoFilter()) : QFileDialog::getOpenFileName(this, caption, QString(), VideoFilter());
    // Written before the test for an empty path, so after a cancelled choice this value is empty
    // while ChosenReferencePath still holds the last real one.
    gKinoveld.ReferenceFileChoice = chosen;
    if (chosen.isEmpty())
        return;
    // The engine reads its sample from gVideoRepair, while the gKinoveld fields belong to the
    // dialogs' side; both are set from the same path.
    gVideoRepair.ReferenceVideoPath.Set(chosen);
    RefPath_Edit->setText(chosen);
    RefRepairBtn->setEnabled(true);
    refe_CheckBox->setEnabled(true);
    gKinoveld.ChosenReferencePath = chosen;
}

// Cancelling also takes back the wish to use the sample for the other files of the same format.
void ReferenceFileDlg::OnCancle()
{
    close();
    gKinoveld.ApplyReferenceToAll = false;
}

void ReferenceFileDlg::Retranslate()
{
    // The form's texts come back; the chosen sample stays in its box.
    const QString path = RefPath_Edit->toPlainText();
    retranslateUi(this);
    StyleTexts();
    RefPath_Edit->setText(path);
    SetLanguageGeometry();
    SetSeparator(label_2);
}

// ---------------------------------------------------------------------------

ReferenceRepairedDlg::ReferenceRepairedDlg(QWidget *parent) : VideoDialog(parent)
{
    setupUi(this);
    SetUpFrame(Qt::SplashScreen, 498, 174);
    connect(OkBtn, &QPushButton::clicked, this, &ReferenceRepairedDlg::OnOk);
    StyleTexts();
    SetTitleIcon(label_3);
    SetSeparator(label_6);
    SetPictureButton(OkBtn, "OK- Normal.png", "OK- Hot.png", "OK _select.png");
    SetPictureLabel(label_5, "Mark.png");
}

// Puts the standard sentence into label_2 on each run, so a caller with a text of its own has to
// set it after the constructor and again after a language change.
void ReferenceRepairedDlg::StyleTexts()
{
    StyleTitle(label_8, label_4, tr("Kinoveld "));
    StyleTextButton(OkBtn, tr("OK"));
    label_2->setText(tr("Video file repaired successfully!"));
}

void ReferenceRepairedDlg::SetLanguageGeometry()
{
    ApplyLayout(videolayouts::ReferenceRepairedDlg(DialogLanguage()));
}

void ReferenceRepairedDlg::OnOk()
{
    close();
}

void ReferenceRepairedDlg::Retranslate()
{
    retranslateUi(this);
    StyleTexts();
    SetLanguageGeometry();
    SetSeparator(label_6);
}

// ---------------------------------------------------------------------------

StopDlg::StopDlg(QWidget *parent) : VideoDialog(parent)
{
    setupUi(this);
    SetUpFrame(Qt::SplashScreen, 498, 174);
    StyleTexts();
    SetTitleIcon(label_3);
    SetSeparator(label_7);
    SetPictureButton(OkBtn_2, "Yes.png");
    SetPictureButton(OkBtn, "No-2.png", nullptr, "No_select.png");
    SetPictureLabel(label_5, "Help.png");
}

void StopDlg::StyleTexts()
{
    StyleTitle(label_8, label_4, tr("Kinoveld "));
    StyleTextButton(OkBtn_2, tr("Yes"));
    StyleTextButton(OkBtn, tr("No"));
    label_6->setText(tr("You can't resume the process from this point. All the changes will be discarded. "));
}

void StopDlg::SetLanguageGeometry()
{
    ApplyLayout(videolayouts::StopDlg(DialogLanguage()));
}

void StopDlg::Retranslate()
{
    retranslateUi(this);
    StyleTexts();
    // The plain question until the next stop sets its texts again.
    label_2->setText(tr("Do you want to stop the current process?"));
    TakeLayoutScale();
    SetLanguageGeometry();
    SetSeparator(label_7);
}

// ---------------------------------------------------------------------------

repairFinishDialog::repairFinishDialog(QWidget *parent, int, int) : VideoDialog(parent)
{
    setupUi(this);
    SetUpFrame(Qt::Dialog | Qt::FramelessWindowHint, 498, 174);
    connect(referenceBtn, &QPushButton::clicked, this, &repairFinishDialog::OnReferenceBtn);
    connect(OkBtn, &QPushButton::clicked, this, &repairFinishDialog::OnOK);
    StyleTexts();
    SetTitleIcon(label_3);
    SetSeparator(label_4);
    SetPictureButton(OkBtn, "OK- Normal.png", "OK- Hot.png", "OK _select.png");
    SetPictureLabel(label_2, "Mark.png");
    referenceBtn->hide();
    referenceBtn->setStyleSheet(QStringLiteral("border:none"));
}

void repairFinishDialog::StyleTexts()
{
    StyleTitle(label_8, lower_barlabel, tr("Kinoveld "));
    StyleTextButton(OkBtn, tr("OK"));
}

void repairFinishDialog::SetLanguageGeometry()
{
    ApplyLayout(videolayouts::repairFinishDialog(DialogLanguage()));
}

void repairFinishDialog::OnReferenceBtn()
{
}

void repairFinishDialog::OnOK()
{
    close();
}

void repairFinishDialog::Retranslate()
{
    // The message comes from the caller and not from the form, so it is read before retranslateUi
    // overwrites it and put back afterwards.
    const QString message = repairedLabl->text();
    retranslateUi(this);
    StyleTexts();
    repairedLabl->setText(message);
    SetLanguageGeometry();
    SetSeparator(label_4);
}

// The whole rectangle stays visible.
void repairFinishDialog::resizeEvent(QResizeEvent *event)
{
    // The mask is in the dialog's own coordinates and does not grow by itself: one left from a
    // smaller size would cut off the new right and bottom edges.
    setMask(QRegion(rect()));
    VideoDialog::resizeEvent(event);
}

// ---------------------------------------------------------------------------

SaveDlgClass::SaveDlgClass(QWidget *parent) : VideoDialog(parent)
{
    setupUi(this);
    SetUpFrame(Qt::SplashScreen, 494, 177);
    connect(LocBrowse_Btn, &QPushButton::clicked, this, &SaveDlgClass::OnBrowseBtn);
    connect(cancle, &QPushButton::clicked, this, &SaveDlgClass::OnCancle);
    connect(customLoc, &QRadioButton::clicked, this, &SaveDlgClass::OnChnageLocOfRepairedFiles);
    connect(Save, &QPushButton::clicked, this, &SaveDlgClass::OnSaveFiles);
    connect(defaultLoc, &QRadioButton::clicked, this, &SaveDlgClass::OnDefaultLoc);
    StyleTexts();
    SetTitleIcon(label_4);
    SetSeparator(label);
    label_3->setStyleSheet(QStringLiteral("background-color:white;"));
    SetPictureButton(LocBrowse_Btn, "Browser 2.png", "Browser 1.png", "Browser 1.png");
    SetPictureButton(cancle, "Cancel- Normal.png");
    SetPictureButton(Save, "SaveBtn.png", nullptr, nullptr, "Repair- Disable.png");
    // Browse belongs to the custom location. It stays off until OnChnageLocOfRepairedFiles turns
    // it on.
    LocBrowse_Btn->setEnabled(false);
}

void SaveDlgClass::StyleTexts()
{
    StyleTitle(label_8, nullptr, tr("Kinoveld "));
    StyleTextButton(LocBrowse_Btn, tr("Browse"));
    StyleTextButton(cancle, tr("Cancel"));
    StyleTextButton(Save, tr("Save"), Qt::white);
}

void SaveDlgClass::SetLanguageGeometry()
{
    ApplyLayout(videolayouts::SaveDlgClass(DialogLanguage()));
}

// setChecked sends no clicked signal, so OnDefaultLoc does not run from here and the buttons and
// the path box have to be set by hand.
void SaveDlgClass::Reset()
{
    LocBrowse_Btn->setEnabled(false);
    defaultLoc->setChecked(true);
    customLoc->setChecked(false);
    RefPath_Edit->setText(QString());
    Save->setEnabled(true);
}

void SaveDlgClass::OnDefaultLoc()
{
    LocBrowse_Btn->setEnabled(false);
    RefPath_Edit->clear();
    gKinoveld.SaveAtSourceLocation = true;
    Save->setEnabled(true);
}

// Picking the custom location starts afresh: an earlier folder is dropped and Save stays off until
// Browse brings a new one, so Save cannot be pressed with no target.
void SaveDlgClass::OnChnageLocOfRepairedFiles()
{
    LocBrowse_Btn->setEnabled(true);
    m_folder.clear();
    RefPath_Edit->clear();
    Save->setEnabled(false);
    gKinoveld.SaveAtSourceLocation = false;
}

// A cancelled chooser returns an empty string, which replaces the folder chosen before, empties
// the box and disables Save again.
void SaveDlgClass::OnBrowseBtn()
{
    const QString title = tr("Select Folder");
    m_folder = ChooseFolder ? ChooseFolder(this, title)
                            : QFileDialog::getExistingDirectory(this, title, QDir::homePath(), QFileDialog::ShowDirsOnly);
    RefPath_Edit->setText(m_folder);
    Save->setEnabled(!m_folder.isEmpty());
}

// Reports the choice and leaves the dialog open. The source location sends SavedMsg, a custom one
// sends CustomLocation with the folder.
void SaveDlgClass::OnSaveFiles()
{
    gKinoveld.HelpTopicPreviewSave = true;
    if (defaultLoc->isChecked()) {
        LocBrowse_Btn->setEnabled(false);
        emit SavedMsg();
    }
    // The folder is tested as well as the radio button, so a listener never receives an empty
    // folder name.
    if (customLoc->isChecked() && !m_folder.isEmpty())
        emit CustomLocation(m_folder);
}

// Empties the path box after closing, but leaves the radio buttons as they are; Reset is what
// brings them back to the source location.
void SaveDlgClass::OnCancle()
{
    close();
    RefPath_Edit->clear();
    gKinoveld.HelpTopicPreviewSave = false;
}

void SaveDlgClass::Retranslate()
{
    // The chosen folder stays in its box.
    const QString shown = RefPath_Edit->toPlainText();
    retranslateUi(this);
    StyleTexts();
    RefPath_Edit->setText(shown);
    SetLanguageGeometry();
    SetSeparator(label);
}

// ---------------------------------------------------------------------------

QuestionDlgClass::QuestionDlgClass(QWidget *parent) : VideoDialog(parent)
{
    // Set before setupUi because this class shares its form with CloseApplicationDlg. The
    // generated code names a widget only when it has no name yet, so this name survives.
    setObjectName(QStringLiteral("QuestionDlgClass"));
    setupUi(this);
    SetUpFrame(Qt::SplashScreen, 498, 174);
    connect(YesBtn, &QPushButton::clicked, this, &QuestionDlgClass::OnYesBtn);
    connect(NoBtn, &QPushButton::clicked, this, &QuestionDlgClass::CloseApplication);
    label_2->setWordWrap(true);
    StyleTexts();
    SetTitleIcon(label_3);
    SetSeparator(label_6);
    SetPictureLabel(label_5, "Info.png");
    SetPictureButton(YesBtn, "Yes.png", "Yes.png", "Yes.png");
    SetPictureButton(NoBtn, "No-2.png", nullptr, "No_select.png");
}

void QuestionDlgClass::StyleTexts()
{
    StyleTitle(label_8, label_4, tr("Kinoveld "));
    StyleTextButton(YesBtn, tr("Yes"));
    StyleTextButton(NoBtn, tr("No"));
    // The question lives in m_message because retranslateUi replaces the label's text; writing it
    // back here restores it after a language change. It is empty until SetMessage is first called.
    label_2->setText(m_message);
}

void QuestionDlgClass::SetLanguageGeometry()
{
    // The form is the exit question's, so that dialog's layout table fits here too. A change to
    // that table moves the widgets of both dialogs.
    ApplyLayout(videolayouts::CloseApplicationDlg(DialogLanguage()));
}

void QuestionDlgClass::SetMessage(const QString &text)
{
    m_message = text;
    label_2->setText(text);
}

void QuestionDlgClass::OnYesBtn()
{
    CloseAnsweringYes();
}

// Despite its name it ends only this question, with the answer No; it does not close the program.
void QuestionDlgClass::CloseApplication()
{
    CloseAnsweringNo();
}

void QuestionDlgClass::Retranslate()
{
    retranslateUi(this);
    StyleTexts();
    SetLanguageGeometry();
    SetSeparator(label_6);
}
