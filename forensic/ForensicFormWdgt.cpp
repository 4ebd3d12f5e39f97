#include "forensic/ForensicFormWdgt.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "core/window/WindowHelpers.h"
#include "forensic/CasePageFrame.h"
#include "forensic/engine/ForensicImagingOptions.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/KitGeometry.h"
#include "ui/kit/MsgIconKind.h"
#include "ui/kit/PageHost.h"

#include <QEvent>
#include <QStyle>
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

// The mark of a field that must be filled in, and of one left empty.
constexpr const char *kRequiredColour = "#E5484D";
constexpr const char *kMissing = "sxMissing";

QString Required(const QString &label)
{
    return label.toHtmlEscaped() + QStringLiteral(" <span style=\"color:%1\">*</span>").arg(QLatin1String(kRequiredColour));
}

// The field's missing look on or off (its sheet has a rule for it).
void MarkMissing(QWidget *field, bool missing)
{
    if (field->property(kMissing).toBool() == missing)
        return;
    field->setProperty(kMissing, missing);
    field->style()->unpolish(field);
    field->style()->polish(field);
    field->update();
}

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
    connect(NotesLineEdit, &QTextBrowser::textChanged, this, [this] {
        if (!NotesLineEdit->toPlainText().isEmpty())
            MarkMissing(NotesLineEdit, false);
    });
    for (QLineEdit *e : {CaseNumberLineEdit, EvidenceNumberLineEdit, ExaminerNameLineEdit, UDLineEdit})
        connect(e, &QLineEdit::textChanged, this, [e](const QString &text) {
            if (!text.isEmpty())
                MarkMissing(e, false);
        });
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
        tr("These details help you identify the case and will also be used in the case report.") + QLatin1Char(' ')
        + tr("Every field marked * must be filled in."));
    CaseNumberLabel->setText(Required(tr("Case Number:")));
    EvidenceNumberLabel->setText(Required(tr("Evidence Number:")));
    ExaminerNameLabel->setText(Required(tr("Examiner Name:")));
    UDLabel->setText(Required(tr("Unique Description:")));
    NotesLabel->setText(Required(tr("Notes:")));
    // The label column holds the longest label with its mark.
    int width = Scaled(150);
    for (QLabel *label : {CaseNumberLabel, EvidenceNumberLabel, ExaminerNameLabel, UDLabel, NotesLabel})
        width = qMax(width, label->sizeHint().width() + Scaled(4));
    for (QLabel *label : {CaseNumberLabel, EvidenceNumberLabel, ExaminerNameLabel, UDLabel})
        label->setFixedSize(width, Scaled(24));
    NotesLabel->setFixedSize(width, Scaled(81));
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
    const auto missingRule = [](const char *widgetClass) {
        return QStringLiteral("%1[%2=\"true\"]{border: 1px solid %3;}")
            .arg(QLatin1String(widgetClass), QLatin1String(kMissing), QLatin1String(kRequiredColour));
    };
    const QString sheet = CaseLineEditSheet("QLineEdit");
    for (QLineEdit *e : {CaseNumberLineEdit, EvidenceNumberLineEdit, ExaminerNameLineEdit, UDLineEdit})
        e->setStyleSheet(sheet.isEmpty() ? QString() : sheet + missingRule("QLineEdit"));
    const QString notes = CaseLineEditSheet("QTextBrowser");
    NotesLineEdit->setStyleSheet(notes.isEmpty() ? QString()
                                                 : gApp.GetTextEditStyle(gApp.GetCurrentPageId()) + notes
                                                       + missingRule("QTextBrowser"));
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
    for (QWidget *field : std::initializer_list<QWidget *>{CaseNumberLineEdit, EvidenceNumberLineEdit,
                                                           ExaminerNameLineEdit, UDLineEdit, NotesLineEdit})
        MarkMissing(field, false);
}

bool ForensicFormWdgt::ValidateForm()
{
    gApp.DialogParent = MainWindowWidget();
    const QRect area = MainWindowGeometry(geometry());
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
    // Every empty field is marked and named in one message; the first
    // takes the focus.
    QWidget *const fields[] = {CaseNumberLineEdit, EvidenceNumberLineEdit, ExaminerNameLineEdit, UDLineEdit,
                               NotesLineEdit};
    QStringList missing;
    QString onlyMessage;
    QWidget *first = nullptr;
    for (int i = 0; i < 5; ++i) {
        const bool empty = checks[i].text.isEmpty();
        MarkMissing(fields[i], empty);
        if (!empty)
            continue;
        missing << checks[i].title;
        if (!first) {
            first = fields[i];
            onlyMessage = checks[i].message;
        }
    }
    if (!missing.isEmpty()) {
        const bool one = missing.size() == 1;
        gApp.ShowSmallMessageDlg(MsgIconWarning, one ? missing.first() : tr("Case Details"),
                                 one ? onlyMessage
                                     : tr("Fill in the fields marked *: %1.").arg(missing.join(QStringLiteral(", "))),
                                 1, area, this);
        first->setFocus();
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
    gApp.DialogParent = MainWindowWidget();
    if (PageMenuSteps *menu = MainWindowOptionMenu())
        menu->BackToForensicImageOptions();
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
