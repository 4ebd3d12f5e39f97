#include "forensic/EvidenceOnSavingDlg.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "core/window/MainWindowLink.h"
#include "platform/Platform.h"
#include "platform/SettingsStore.h"
#include "saving/SaveDestination.h"
#include "ui/kit/KitGeometry.h"
#include "ui/kit/KitStyles.h"
#include "ui/kit/MsgIconKind.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>

#include <memory>

namespace {

const QVector<GeometryRow> &Geometry()
{
    static const QVector<GeometryRow> table = [] {
        GeometryRow row{AllLanguages, QSize(514, 304), {}};
        row.places << WidgetPlace{"frame", QRect(0, 0, 514, 304), false}
                   << WidgetPlace{"m_pTitleLabel", QRect(0, 0, 514, 30), false}
                   << WidgetPlace{"EnterCaseDetailsLabel", QRect(90, 38, 403, 24), false}
                   << WidgetPlace{"CaseNumberLabel", QRect(90, 70, 120, 24), false}
                   << WidgetPlace{"EvidenceNumberLabel", QRect(90, 93, 120, 24), false}
                   << WidgetPlace{"ExaminerNameLabel", QRect(90, 117, 120, 24), false}
                   << WidgetPlace{"UDLabel", QRect(90, 141, 120, 24), false}
                   << WidgetPlace{"NotesLabel", QRect(90, 168, 120, 31), false}
                   << WidgetPlace{"CaseNumberLineEdit", QRect(210, 70, 285, 21), false}
                   << WidgetPlace{"EvidenceNumberLineEdit", QRect(210, 94, 285, 21), false}
                   << WidgetPlace{"ExaminerNameLineEdit", QRect(210, 118, 285, 21), false}
                   << WidgetPlace{"UDLineEdit", QRect(210, 141, 285, 21), false}
                   << WidgetPlace{"NotesLineEdit", QRect(210, 167, 285, 40), false}
                   << WidgetPlace{"DontShowCheckBox", QRect(210, 216, 282, 20), false}
                   << WidgetPlace{"CancelButton", QRect(210, 255, 71, 22), false}
                   << WidgetPlace{"SkipContinueButton", QRect(290, 255, 101, 22), false}
                   << WidgetPlace{"SaveContinueButton", QRect(400, 255, 101, 22), false}
                   << WidgetPlace{"PixmapLabel", QRect(10, 74, 68, 68), false};
        return QVector<GeometryRow>{row};
    }();
    return table;
}

std::unique_ptr<platform::SettingsStore> ProductKey()
{
    return platform::Settings().Open(platform::SettingsLocationForRegistryPath(gApp.SettingsRegPath));
}

const QString kSettingKey = QStringLiteral("EvidenceOnSaving");

void WriteShowSetting(bool ask)
{
    if (const auto key = ProductKey()) {
        key->SetValue(kSettingKey, ask);
        key->Sync();
    }
}

QLineEdit *AddLineEdit(QWidget *parent, const char *name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setFont(QFont(QStringLiteral("Roboto"), 9));
    edit->setMaxLength(EvidenceOnSavingDlg::kFieldLimit);
    return edit;
}

// The white context menu of the input fields; `square` adds the square
// corners the notes box takes outside Vibrant.
QString WhiteMenuRules(bool square)
{
    const QString radius = square ? QStringLiteral("border-radius: 0px;") : QString();
    return QStringLiteral("QMenu {background-color:#FFFFFF;color:#000000;%1}"
                          "QMenu::item:disabled{background-color:#FFFFFF;color:#808080;%1}")
        .arg(radius);
}

} // namespace

bool EvidenceOnSavingSetting()
{
    const auto key = ProductKey();
    return key && key->Value(kSettingKey, false).toBool();
}

bool EvidenceQuestionDue()
{
    const bool forensic = gApp.EditionCode == 6 || gApp.EditionCode == 7;
    return forensic && gSavingRunTexts.EvidenceDetails.isEmpty() && EvidenceOnSavingSetting();
}

EvidenceOnSavingDlg::EvidenceOnSavingDlg(int pageId, QWidget *parent)
    : KitDialog(pageId, DragArea::ScaledDialog, "EvidenceOnSavingWdgt", parent)
{
    QFrame *frame = m_pBackgroundFrame;
    frame->setObjectName(QStringLiteral("frame"));
    const QFont roboto(QStringLiteral("Roboto"), 9);
    EnterCaseDetailsLabel = AddLabel(frame, "EnterCaseDetailsLabel");
    EnterCaseDetailsLabel->setWordWrap(true);
    CaseNumberLabel = AddLabel(frame, "CaseNumberLabel");
    EvidenceNumberLabel = AddLabel(frame, "EvidenceNumberLabel");
    ExaminerNameLabel = AddLabel(frame, "ExaminerNameLabel");
    UDLabel = AddLabel(frame, "UDLabel");
    NotesLabel = AddLabel(frame, "NotesLabel");
    NotesLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    for (QLabel *label : {EnterCaseDetailsLabel, CaseNumberLabel, EvidenceNumberLabel, ExaminerNameLabel, UDLabel,
                          NotesLabel})
        label->setFont(roboto);
    CaseNumberLineEdit = AddLineEdit(frame, "CaseNumberLineEdit");
    EvidenceNumberLineEdit = AddLineEdit(frame, "EvidenceNumberLineEdit");
    ExaminerNameLineEdit = AddLineEdit(frame, "ExaminerNameLineEdit");
    UDLineEdit = AddLineEdit(frame, "UDLineEdit");
    NotesLineEdit = new QTextBrowser(frame);
    NotesLineEdit->setObjectName(QStringLiteral("NotesLineEdit"));
    NotesLineEdit->setFont(roboto);
    NotesLineEdit->setReadOnly(false);
    // What is typed or pasted stays plain text: the values go into a report.
    NotesLineEdit->setAcceptRichText(false);
    NotesLineEdit->setOpenLinks(false);
    DontShowCheckBox = new QCheckBox(frame);
    DontShowCheckBox->setObjectName(QStringLiteral("DontShowCheckBox"));
    DontShowCheckBox->setFont(roboto);
    CancelButton = AddButton(frame, "CancelButton", true);
    SkipContinueButton = AddButton(frame, "SkipContinueButton", true);
    SaveContinueButton = AddButton(frame, "SaveContinueButton", true);
    for (QPushButton *button : {CancelButton, SkipContinueButton, SaveContinueButton}) {
        button->setFont(roboto);
        connect(button, &QPushButton::clicked, this, &QDialog::accept);
    }
    PixmapLabel = AddLabel(frame, "PixmapLabel");
    RetranslateForm();

    ApplyLanguageGeometry();
    SetWindowKind(WindowKind::TopLevel);
    setWindowTitle(EditionTitle());
    DontShowCheckBox->setChecked(!EvidenceOnSavingSetting());
    for (QLineEdit *edit : {CaseNumberLineEdit, EvidenceNumberLineEdit, ExaminerNameLineEdit, UDLineEdit})
        edit->clear();
    NotesLineEdit->clear();
    ApplyInputStyles();
    ApplyButtonStyles();
    SetupTitleBar(TitleAfterLanguageChange());
    for (QLabel *label : {CaseNumberLabel, EvidenceNumberLabel, ExaminerNameLabel, UDLabel, NotesLabel,
                          EnterCaseDetailsLabel})
        SetWindowTextColor(label, TitleTextColor());
    ApplyFrameStyle();

    connect(DontShowCheckBox, &QCheckBox::clicked, this, &EvidenceOnSavingDlg::OnDontShowMessage);
    QTextOption option = NotesLineEdit->document()->defaultTextOption();
    option.setWrapMode(QTextOption::WrapAnywhere);
    NotesLineEdit->document()->setDefaultTextOption(option);
    connect(NotesLineEdit, &QTextEdit::textChanged, this, &EvidenceOnSavingDlg::OnNotesTextChanged);
}

void EvidenceOnSavingDlg::ApplyInputStyles()
{
    QString border = QStringLiteral("#444444");
    QString text = QStringLiteral("#000000");
    if (gApp.Theme == ThemeVibrant) {
        border = QStringLiteral("#7488C2");
        text = QStringLiteral("#FFFFFF");
    } else if (gApp.Theme == ThemeDark) {
        border = QStringLiteral("#6E6E6E");
        text = QStringLiteral("#FFFFFF");
    }
    const QString lineSheet =
        QStringLiteral("QLineEdit{background-color: transparent;}QLineEdit{ border:1px solid %1;border-radius: "
                       "4px;color:%2}")
            .arg(border, text)
        + WhiteMenuRules(false);
    for (QLineEdit *edit : {CaseNumberLineEdit, EvidenceNumberLineEdit, ExaminerNameLineEdit, UDLineEdit})
        edit->setStyleSheet(lineSheet);
    const QString textEdit = gApp.GetTextEditStyle(9);
    NotesLineEdit->setStyleSheet(
        textEdit
        + QStringLiteral("QTextBrowser{background-color: transparent;}QTextBrowser{ border:1px solid "
                         "%1;border-radius: 4px;color:%2}")
              .arg(border, text)
        + WhiteMenuRules(gApp.Theme != ThemeVibrant));
    NotesLineEdit->verticalScrollBar()->setStyleSheet(textEdit);
    NotesLineEdit->horizontalScrollBar()->setStyleSheet(textEdit);

    SetThemePicture(PixmapLabel, QStringLiteral("img_Information.png"));
    DontShowCheckBox->setStyleSheet(FullCheckBoxStyle(16.0f));
}

void EvidenceOnSavingDlg::ApplyFrameStyle()
{
    // Each sheet scoped to its own widget: the border and the corners are
    // drawn once around the dialog, not again around every label inside.
    // The title strip lets the frame's background show through.
    m_pBackgroundFrame->setStyleSheet(QStringLiteral("QFrame#frame{%1%2}").arg(DialogBackground(m_pageId), DialogFrameStyle(m_pageId)));
    m_pTitleLabel->setStyleSheet(QStringLiteral("QLabel#m_pTitleLabel{background: transparent;}"));
    SetTranslucent({m_pTitleLabel});
    setAttribute(Qt::WA_TranslucentBackground);
}

void EvidenceOnSavingDlg::ApplyButtonStyles()
{
    SaveContinueButton->setStyleSheet(ActionButtonStyle());
    SkipContinueButton->setStyleSheet(BackButtonStyle());
    CancelButton->setStyleSheet(BackButtonStyle());
}

void EvidenceOnSavingDlg::ApplyLanguageGeometry()
{
    ApplyGeometryRow(this, RowForActiveLanguage(Geometry()));
}

void EvidenceOnSavingDlg::RetranslateForm()
{
    EnterCaseDetailsLabel->setText(QCoreApplication::translate(
        "EvidenceOnSavingWdgt", "Fill details for report & click on 'Save & Continue' to proceed."));
    CaseNumberLabel->setText(QCoreApplication::translate("EvidenceOnSavingWdgt", "Case Number:"));
    EvidenceNumberLabel->setText(QCoreApplication::translate("EvidenceOnSavingWdgt", "Evidence Number:"));
    ExaminerNameLabel->setText(QCoreApplication::translate("EvidenceOnSavingWdgt", "Examiner Name:"));
    UDLabel->setText(QCoreApplication::translate("EvidenceOnSavingWdgt", "Unique Description:"));
    NotesLabel->setText(QCoreApplication::translate("EvidenceOnSavingWdgt", "Notes:"));
    DontShowCheckBox->setText(QCoreApplication::translate("EvidenceOnSavingWdgt", "Don't show this message again"));
    CancelButton->setText(QCoreApplication::translate("EvidenceOnSavingWdgt", "Cancel"));
    SkipContinueButton->setText(QCoreApplication::translate("EvidenceOnSavingWdgt", "Skip && Continue"));
    SaveContinueButton->setText(QCoreApplication::translate("EvidenceOnSavingWdgt", "Save && Continue"));
}

QString EvidenceOnSavingDlg::TitleAfterLanguageChange() const
{
    return tr("Evidence Details");
}

QString EvidenceOnSavingDlg::EditionTitle() const
{
    return ProgramWindowTitle();
}

void EvidenceOnSavingDlg::changeEvent(QEvent *event)
{
    KitDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        setWindowTitle(EditionTitle());
}

void EvidenceOnSavingDlg::showEvent(QShowEvent *event)
{
    KitDialog::showEvent(event);
    setWindowTitle(EditionTitle());
}

void EvidenceOnSavingDlg::ResetFields()
{
    DontShowCheckBox->setChecked(!EvidenceOnSavingSetting());
    for (QLineEdit *edit : {CaseNumberLineEdit, EvidenceNumberLineEdit, ExaminerNameLineEdit, UDLineEdit})
        edit->clear();
    NotesLineEdit->clear();
}

bool EvidenceOnSavingDlg::ValidateInput()
{
    gApp.DialogParent = MainWindowWidget();
    const struct
    {
        bool empty;
        const char *title;
        const char *text;
    } fields[] = {
        {CaseNumberLineEdit->text().isEmpty(), QT_TR_NOOP("Case Number"), QT_TR_NOOP("Enter a case number.")},
        {EvidenceNumberLineEdit->text().isEmpty(), QT_TR_NOOP("Evidence Number"),
         QT_TR_NOOP("Enter an evidence number.")},
        {ExaminerNameLineEdit->text().isEmpty(), QT_TR_NOOP("Examiner Name"), QT_TR_NOOP("Enter examiner name.")},
        {UDLineEdit->text().isEmpty(), QT_TR_NOOP("Unique Description"), QT_TR_NOOP("Enter unique description.")},
        {NotesLineEdit->toPlainText().isEmpty(), QT_TR_NOOP("Notes"), QT_TR_NOOP("Enter case notes.")},
    };
    for (const auto &field : fields) {
        if (!field.empty)
            continue;
        QWidget *main = MainWindowWidget();
        const QRect area = main ? main->geometry() : parentWidget() ? parentWidget()->window()->geometry() : geometry();
        gApp.ShowSmallMessageDlg(MsgIconWarning, tr(field.title), tr(field.text), 1, area, this);
        return false;
    }
    return true;
}

void EvidenceOnSavingDlg::StoreEvidenceDetails()
{
    auto &details = gSavingRunTexts.EvidenceDetails;
    details.clear();
    details.append({tr("Case Number"), CaseNumberLineEdit->text()});
    details.append({tr("Evidence Number"), EvidenceNumberLineEdit->text()});
    details.append({tr("Examiner Name"), ExaminerNameLineEdit->text()});
    details.append({tr("Unique Description"), UDLineEdit->text()});
    details.append({tr("Notes"), NotesLineEdit->toPlainText().trimmed()});
}

void EvidenceOnSavingDlg::SaveShowSetting()
{
    WriteShowSetting(!DontShowCheckBox->isChecked());
}

void EvidenceOnSavingDlg::OnDontShowMessage(bool)
{
    WriteShowSetting(!DontShowCheckBox->isChecked());
}

void EvidenceOnSavingDlg::OnNotesTextChanged()
{
    const QString text = NotesLineEdit->toPlainText();
    if (text.size() <= kNotesLimit)
        return;
    // Never half a surrogate pair at the cut.
    const int keep = text.at(kNotesLimit - 1).isHighSurrogate() ? kNotesLimit - 1 : kNotesLimit;
    NotesLineEdit->setPlainText(text.left(keep));
    QTextCursor cursor = NotesLineEdit->textCursor();
    cursor.movePosition(QTextCursor::End);
    NotesLineEdit->setTextCursor(cursor);
}
