#include "forensic/ForensicFormWdgt.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "core/window/WindowHelpers.h"
#include "forensic/CasePageFrame.h"
#include "forensic/engine/ForensicImagingOptions.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/KitGeometry.h"
#include "ui/kit/MsgIconKind.h"
#include "ui/main/CustomZozozudiOptionWidget.h"
#include "ui/main/MainWindow.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextOption>

namespace {

constexpr int kNotesLimit = 256;

QFont Roboto(int points) { return QFont(QStringLiteral("Roboto"), points); }

} // namespace

ForensicFormWdgt::ForensicFormWdgt(QWidget *parent) : QMainWindow(parent)
{
    // A page of the main window's page area, never a window of its own.
    setWindowFlags(Qt::Widget);
    setObjectName(QStringLiteral("ForensicFormWidget"));
    setMinimumSize(1050, 553);
    resize(1050, 553);
    setAttribute(Qt::WA_TranslucentBackground);

    BuildForm();
    m_pBackButton = CreateCaseBackButton(this, tr("Back"));
    m_pBackButton->setToolTip(tr("Go back"));
    connect(m_pBackButton, &QPushButton::clicked, this, &ForensicFormWdgt::OnBackPage);
    connect(m_pBackButton, &MyButton::MousePressed, this, &ForensicFormWdgt::OnMousePressed);
    m_pTitleLabel = CreateCaseTitle(this);
    m_pTitleLabel->setText(tr("Case Details"));
    SetThemePalette();
    SetThemeLineEditStyle();
    QTextOption option = NotesLineEdit->document()->defaultTextOption();
    option.setWrapMode(QTextOption::WrapAnywhere);
    NotesLineEdit->document()->setDefaultTextOption(option);
    InstallCasePageFrame(this, m_pBackButton, m_pTitleLabel, frame, &m_pBackgroundLabel, &m_pMaximizedSpacer);
    setWindowFlags(Qt::FramelessWindowHint);
}

ForensicFormWdgt::~ForensicFormWdgt() = default;

void ForensicFormWdgt::BuildForm()
{
    frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setMinimumSize(Scaled(QSize(731, 521)));
    frame->setAttribute(Qt::WA_TranslucentBackground);
    auto label = [this](const char *name) {
        auto *l = new QLabel(frame);
        l->setObjectName(QLatin1String(name));
        l->setFont(Roboto(10));
        l->setAttribute(Qt::WA_TranslucentBackground);
        return l;
    };
    auto edit = [this](const char *name) {
        auto *e = new QLineEdit(frame);
        e->setObjectName(QLatin1String(name));
        e->setFont(Roboto(10));
        e->setMaxLength(64);
        return e;
    };
    EnterCaseDetailsLabel = label("EnterCaseDetailsLabel");
    EnterCaseDetailsLabel->setWordWrap(true);
    CaseNumberLabel = label("CaseNumberLabel");
    CaseNumberLineEdit = edit("CaseNumberLineEdit");
    EvidenceNumberLabel = label("EvidenceNumberLabel");
    EvidenceNumberLineEdit = edit("EvidenceNumberLineEdit");
    ExaminerNameLabel = label("ExaminerNameLabel");
    ExaminerNameLineEdit = edit("ExaminerNameLineEdit");
    UDLabel = label("UDLabel");
    UDLineEdit = edit("UDLineEdit");
    NotesLabel = label("NotesLabel");
    NotesLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    NotesLineEdit = new QTextBrowser(frame);
    NotesLineEdit->setObjectName(QStringLiteral("NotesLineEdit"));
    NotesLineEdit->setFont(Roboto(10));
    NotesLineEdit->setReadOnly(false);
    NotesLineEdit->setMinimumWidth(Scaled(431));
    NotesLineEdit->setFixedHeight(Scaled(101));
    connect(NotesLineEdit, &QTextBrowser::textChanged, this, &ForensicFormWdgt::OnNotesTextChanged);
    for (QLabel *l : {CaseNumberLabel, EvidenceNumberLabel, ExaminerNameLabel, UDLabel})
        l->setFixedSize(Scaled(QSize(150, 24)));
    NotesLabel->setFixedSize(Scaled(QSize(150, 81)));
    RetranslateForm();

    auto *grid = new QGridLayout(frame);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->addWidget(EnterCaseDetailsLabel, 0, 0);
    const std::pair<QLabel *, QWidget *> rows[] = {{CaseNumberLabel, CaseNumberLineEdit},
                                                   {EvidenceNumberLabel, EvidenceNumberLineEdit},
                                                   {ExaminerNameLabel, ExaminerNameLineEdit},
                                                   {UDLabel, UDLineEdit},
                                                   {NotesLabel, NotesLineEdit}};
    int row = 1;
    for (const auto &entry : rows) {
        grid->setRowMinimumHeight(row++, Scaled(10));
        auto *line = new QGridLayout;
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(0);
        line->addWidget(entry.first, 0, 0, entry.first == NotesLabel ? Qt::AlignLeft | Qt::AlignTop : Qt::Alignment());
        line->setColumnMinimumWidth(1, Scaled(20));
        line->addWidget(entry.second, 0, 2);
        line->setColumnStretch(2, 1);
        line->setColumnMinimumWidth(3, Scaled(100));
        grid->addLayout(line, row++, 0);
    }
    grid->setRowStretch(row, 1);
}

void ForensicFormWdgt::RetranslateForm()
{
    EnterCaseDetailsLabel->setText(
        tr("These details help you identify the case and will also be used in the case report."));
    CaseNumberLabel->setText(tr("Case Number:"));
    EvidenceNumberLabel->setText(tr("Evidence Number:"));
    ExaminerNameLabel->setText(tr("Examiner Name:"));
    UDLabel->setText(tr("Unique Description:"));
    NotesLabel->setText(tr("Notes:"));
}

QList<QLabel *> ForensicFormWdgt::TextLabels() const
{
    return {EnterCaseDetailsLabel, CaseNumberLabel, EvidenceNumberLabel, ExaminerNameLabel, UDLabel, NotesLabel};
}

void ForensicFormWdgt::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange && m_pTitleLabel) {
        RetranslateForm();
        m_pBackButton->setToolTip(tr("Go back"));
        m_pTitleLabel->setText(tr("Case Details"));
        ApplyCaseBackButtonText(m_pBackButton, tr("Back"));
    }
    QMainWindow::changeEvent(event);
}

// --- Theme ---------------------------------------------------------------------------------------------

void ForensicFormWdgt::SetThemePalette()
{
    ApplyCaseLabelColours(m_pTitleLabel, TextLabels());
}

void ForensicFormWdgt::SetThemeLabelPalette()
{
    SetThemePalette();
}

void ForensicFormWdgt::SetThemeLineEditStyle()
{
    const QString sheet = CaseLineEditSheet("QLineEdit");
    for (QLineEdit *e : {CaseNumberLineEdit, EvidenceNumberLineEdit, ExaminerNameLineEdit, UDLineEdit})
        e->setStyleSheet(sheet);
    const QString notes = CaseLineEditSheet("QTextBrowser");
    NotesLineEdit->setStyleSheet(notes.isEmpty() ? QString()
                                                 : gApp.GetTextEditStyle(gApp.GetCurrentPageId()) + notes);
}

void ForensicFormWdgt::SetThemeButtonStyle()
{
    ApplyCaseBackButtonStyle(m_pBackButton);
}

// --- Fields --------------------------------------------------------------------------------------------

void ForensicFormWdgt::ClearFields()
{
    for (QLineEdit *e : {CaseNumberLineEdit, EvidenceNumberLineEdit, ExaminerNameLineEdit, UDLineEdit})
        e->clear();
    NotesLineEdit->clear();
}

bool ForensicFormWdgt::ValidateForm()
{
    gApp.DialogParent = gApp.MainWnd;
    const QRect area = gApp.MainWnd ? gApp.MainWnd->geometry() : geometry();
    const struct
    {
        QString text;
        QString title;
        QString message;
    } checks[] = {
        {CaseNumberLineEdit->text(), tr("Case Number"), tr("Enter a case number.")},
        {EvidenceNumberLineEdit->text(), tr("Evidence Number"), tr("Enter an evidence number.")},
        {ExaminerNameLineEdit->text(), tr("Examiner Name"), tr("Enter examiner name.")},
        {UDLineEdit->text(), tr("Unique Description"), tr("Enter unique description.")},
        {NotesLineEdit->toPlainText(), tr("Notes"), tr("Enter case notes.")},
    };
    for (const auto &check : checks)
        if (check.text.isEmpty()) {
            gApp.ShowSmallMessageDlg(MsgIconWarning, check.title, check.message, 1, area, this);
            return false;
        }
    ForensicImagingOptions &record = CurrentImagingOptions();
    record.CaseNumber = checks[0].text;
    record.EvidenceNumber = checks[1].text;
    record.ExaminerName = checks[2].text;
    record.UniqueDescription = checks[3].text;
    record.CaseNotes = checks[4].text.trimmed();
    return true;
}

// --- Slots ---------------------------------------------------------------------------------------------

void ForensicFormWdgt::OnMousePressed()
{
    RaiseVisibleTopWindows();
}

void ForensicFormWdgt::OnBackPage()
{
    gApp.DialogParent = gApp.MainWnd;
    if (gApp.MainWnd && gApp.MainWnd->OptionMenu)
        gApp.MainWnd->OptionMenu->BackToForensicImageOptions();
}

void ForensicFormWdgt::OnNotesTextChanged()
{
    const QString text = NotesLineEdit->toPlainText();
    if (text.size() <= kNotesLimit)
        return;
    NotesLineEdit->setPlainText(text.left(kNotesLimit));
    QTextCursor cursor = NotesLineEdit->textCursor();
    cursor.movePosition(QTextCursor::End);
    NotesLineEdit->setTextCursor(cursor);
}
