/*
 * Turns the collected samples into a file type record, using a group and a maximum size chosen on
 * the form. AddNewHeaderAdvancedWay checks the number of samples, reads their heads, infers a
 * common signature and passes it to AppendSampleRecord, which validates the form, takes a type id
 * and commits the record. SamplePaths has to be filled by the first page before this one is shown,
 * and ResetForm empties it. Failures come back through a HeaderAddFailure value, and only the two
 * about size are explained to the user here. Back hides the page and emits OnGoBack, which brings
 * the first page back.
 */
#include "signatures/editor/AddHeaderAdvancedWdgt_NextNew.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "signatures/editor/UserTypeForms.h"
#include "ui/kit/KitStyles.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

namespace {

constexpr const char *kContext = "AdvancedAddHeaderNextNew";

QString Tr(const char *text) { return QCoreApplication::translate(kContext, text); }

QRect Scaled(int x, int y, int w, int h)
{
    const float s = gApp.UiScale;
    return QRect(int(float(x) * s), int(float(y) * s), int(float(w) * s), int(float(h) * s));
}

} // namespace

AddHeaderAdvancedWdgt_NextNew::AddHeaderAdvancedWdgt_NextNew(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("AdvancedAddHeaderNextNew"));
    const QFont roboto(QStringLiteral("Roboto"), 10);
    setFont(roboto);
    const auto makeLabel = [this, &roboto](const char *name) {
        auto *l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        l->setFont(roboto);
        l->setAttribute(Qt::WA_TranslucentBackground);
        return l;
    };
    label = makeLabel("label");
    label->setWordWrap(true);
    label_3 = makeLabel("label_3");
    GroupComboBox = new QComboBox(this);
    GroupComboBox->setObjectName(QStringLiteral("GroupComboBox"));
    GroupComboBox->setFocusPolicy(Qt::NoFocus);
    label_2 = makeLabel("label_2");
    label_2->setWordWrap(true);
    lineEdit = new QLineEdit(this);
    lineEdit->setObjectName(QStringLiteral("lineEdit"));
    lineEdit->setFocusPolicy(Qt::ClickFocus);
    lineEdit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    comboBox = new QComboBox(this);
    comboBox->setObjectName(QStringLiteral("comboBox"));
    comboBox->setFocusPolicy(Qt::NoFocus);
    AddFileButton = new QPushButton(this);
    AddFileButton->setObjectName(QStringLiteral("AddFileButton"));
    BackButton = new QPushButton(this);
    BackButton->setObjectName(QStringLiteral("BackButton"));
    for (QWidget *w : {static_cast<QWidget *>(GroupComboBox), static_cast<QWidget *>(lineEdit),
                       static_cast<QWidget *>(comboBox), static_cast<QWidget *>(AddFileButton),
                       static_cast<QWidget *>(BackButton)})
        w->setFont(roboto);
    AddFileButton->setFocusPolicy(Qt::NoFocus);
    BackButton->setFocusPolicy(Qt::NoFocus);
    SetTexts();
    ApplyLanguageGeometry();
    // Comes after both combo boxes and the line edit exist, since it fills and sets up all three.
    InitControls();
    for (QWidget *w : {static_cast<QWidget *>(lineEdit), static_cast<QWidget *>(AddFileButton),
                       static_cast<QWidget *>(BackButton)})
        w->installEventFilter(this);
    ApplyThemeLabelColor();
    ApplyThemeButtons();
    ApplyThemeLineEdit();
    connect(AddFileButton, &QPushButton::clicked, this, &AddHeaderAdvancedWdgt_NextNew::AddNewHeaderAdvancedWay);
    connect(BackButton, &QPushButton::clicked, this, &AddHeaderAdvancedWdgt_NextNew::GoPrevious);
    // The signal activated reports only a choice by the user, so setting the index in FillCombos
    // or ResetForm does not reach these slots. QOverload picks the variant that passes the index.
    connect(GroupComboBox, QOverload<int>::of(&QComboBox::activated), this,
            &AddHeaderAdvancedWdgt_NextNew::OnGroupComboChanged);
    connect(comboBox, QOverload<int>::of(&QComboBox::activated), this, &AddHeaderAdvancedWdgt_NextNew::OnComboChanged);
}

AddHeaderAdvancedWdgt_NextNew::~AddHeaderAdvancedWdgt_NextNew() = default;

void AddHeaderAdvancedWdgt_NextNew::SetTexts()
{
    label->setText(Tr("Choose appropriate file group and maximum file size."));
    label_3->setText(Tr("Select Group:"));
    label_2->setText(Tr("Maximum File Size:"));
    AddFileButton->setText(Tr("Add"));
    BackButton->setText(Tr("Back"));
}

void AddHeaderAdvancedWdgt_NextNew::FillCombos()
{
    UserTypeForms::FillGroupCombo(GroupComboBox, kContext);
    UserTypeForms::FillUnitCombo(comboBox, kContext);
    // The defaults are selected after filling, because an index has no effect on an empty combo
    // box. Refilling thus discards the user's earlier choice of group and unit.
    GroupComboBox->setCurrentIndex(UserTypeForms::DefaultGroupEntry());
    comboBox->setCurrentIndex(1);
}

void AddHeaderAdvancedWdgt_NextNew::InitControls()
{
    FillCombos();
    UserTypeForms::SetUpCombo(GroupComboBox, this);
    UserTypeForms::SetUpCombo(comboBox, this);
    ApplyThemeComboBoxes();
    lineEdit->setText(QStringLiteral("5"));
    lineEdit->setValidator(new QIntValidator(this));
    // Allows up to 9999999. As megabytes of 1024 KB that would be 10239998976 KB, more than 32
    // bits hold, which is why AppendSampleRecord compares the size as a quint64 before narrowing
    // it.
    lineEdit->setMaxLength(7);
    SamplePaths.clear();
}

void AddHeaderAdvancedWdgt_NextNew::ApplyLanguageGeometry()
{
    const int language = ActiveLanguage();
    const bool english = language == LanguageEN;
    const bool japanese = language == LanguageJA;
    setFixedSize(Scaled(0, 0, 684, 325).size());
    label->setGeometry(Scaled(28, 20, 632, 50));
    label_3->setGeometry(Scaled(28, 100, english ? 170 : 200, english ? 18 : 21));
    GroupComboBox->setGeometry(Scaled(28, 130, japanese ? 200 : 180, 20));
    label_2->setGeometry(Scaled(28, 170, english ? 170 : 200, 21));
    lineEdit->setGeometry(Scaled(28, 200, japanese ? 127 : 107, 20));
    // The unit box keeps 5 design units from the field: 28 + 107 + 5 is 140, and for the wider
    // Japanese field 28 + 127 + 5 is 160.
    comboBox->setGeometry(Scaled(japanese ? 160 : 140, 200, 66, 20));
    AddFileButton->setGeometry(Scaled(550, 270, 107, 25));
    BackButton->setGeometry(Scaled(430, 270, 107, 25));
}

void AddHeaderAdvancedWdgt_NextNew::ResetForm()
{
    GroupComboBox->setCurrentIndex(UserTypeForms::DefaultGroupEntry());
    comboBox->setCurrentIndex(1);
    lineEdit->setText(QStringLiteral("5"));
    // With the samples gone, Add reports all 10 as missing until the first page hands them over
    // again.
    SamplePaths.clear();
}

// Returns true only when the record was committed. The cheap count check comes first, so no file
// is opened for a list that is too short.
bool AddHeaderAdvancedWdgt_NextNew::AddNewHeaderAdvancedWay()
{
    constexpr int kSamplesNeeded = 10;
    // Tells how many are still needed: with 7 usable samples the heading starts with 3.
    const auto missing = [](int have) {
        UserTypeForms::ShowHeadedMessage(
            QString::number(kSamplesNeeded - have) + QLatin1Char(' ') + Tr("more sample files required."),
            Tr("You need to provide at least 10 sample files to add a new file header."));
    };
    if (SamplePaths.size() < kSamplesNeeded) {
        missing(int(SamplePaths.size()));
        return false;
    }
    // Samples that can no longer be read do not count.
    const std::vector<SampleHead> heads = ReadSampleHeads(SamplePaths);
    // Counted again because fewer heads than paths may come back: 10 paths with 2 unreadable leave
    // 8, and 2 more are asked for.
    if (int(heads.size()) < kSamplesNeeded) {
        missing(int(heads.size()));
        return false;
    }
    const InferredSignature found = InferSignature(heads);
    if (!found.found) {
        UserTypeForms::ShowNotice(Tr("No Signature Found"));
        ResetForm();
        return false;
    }
    InferredHeader header;
    // The first page accepts only files with the extension of the first sample, so that one speaks
    // for all.
    header.extension = SampleExtension(SamplePaths.first());
    header.signature = found.bytes;
    header.offset = found.offset;
    HeaderAddFailure failure = HeaderAddSilent;
    if (AppendSampleRecord(header, failure)) {
        UserTypeForms::ShowAdded();
        return true;
    }
    // A declined question and the failures left as HeaderAddSilent end here without a message from
    // this method.
    if (failure == HeaderAddZeroSize)
        UserTypeForms::ShowHeadedMessage(Tr("Failed to add new header."),
                                         Tr("New header can't be processed due to zero average size of file."));
    else if (failure == HeaderAddSizeTooLarge)
        UserTypeForms::ShowHeadedMessage(
            Tr("Failed to add new header."),
            Tr("For adding a new header, put average file size between 1 KB and 2048 MB."));
    return false;
}

bool AddHeaderAdvancedWdgt_NextNew::AppendSampleRecord(const InferredHeader &header, HeaderAddFailure &failure)
{
    // The unit is recognised by its translated text, so the entries must come from the same
    // translation context and language as this Tr call. The refill on a language change keeps them
    // matched.
    const quint64 sizeKb = TypedSizeKb(lineEdit->text(), comboBox->currentText() == Tr("MB"));
    failure = HeaderAddSilent;
    if (sizeKb == 0) {
        failure = HeaderAddZeroSize;
        return false;
    }
    // Has to precede the conversion to quint32 below, which would cut off higher bits of a larger
    // value.
    if (sizeKb > kUserTypeMaxSizeKb) {
        failure = HeaderAddSizeTooLarge;
        return false;
    }
    if (header.extension.isEmpty())
        return false;
    // The question is asked only when the extension is already listed; agreeing lets a second type
    // with that extension be added.
    if (ExtensionListed(gApp.AllHeaderList, header.extension) && !UserTypeForms::ConfirmDuplicateExtension(this)) {
        failure = HeaderAddCancelled;
        return false;
    }
    // Taken after the checks and the question, so a refused or cancelled entry uses up no id. Zero
    // means that none was available.
    const quint16 typeId = UserTypeForms::TakeNewTypeId();
    if (typeId == 0)
        return false;
    const quint8 group = UserTypeForms::GroupOfEntry(GroupComboBox->currentIndex());
    // The display name is built from the extension: abc becomes "abc File".
    const FileHeaderRecord record = MakeUserTypeRecord(header.extension + QStringLiteral(" File"), header.extension,
                                                       header.offset, header.signature, quint32(sizeKb), group, typeId);
    if (!UserTypeForms::CommitNewType(this, record))
        return false;
    // Reached only after a successful commit, so the group is not brought into view for a type
    // that was not added.
    UserTypeForms::ShowNewTypeGroup(this, group);
    return true;
}

void AddHeaderAdvancedWdgt_NextNew::GoPrevious()
{
    // The form keeps its values while hidden; only the samples are replaced when Next is pressed
    // again.
    hide();
    emit OnGoBack();
}

void AddHeaderAdvancedWdgt_NextNew::OnGroupComboChanged(int) { UserTypeForms::DropHoverLook(GroupComboBox); }

void AddHeaderAdvancedWdgt_NextNew::OnComboChanged(int) { UserTypeForms::DropHoverLook(comboBox); }

void AddHeaderAdvancedWdgt_NextNew::ApplyThemeLabelColor()
{
    for (QLabel *l : {label, label_2, label_3})
        SetWindowTextColor(l, ContentTextColor());
}

void AddHeaderAdvancedWdgt_NextNew::ApplyThemeButtons()
{
    AddFileButton->setStyleSheet(ActionButtonStyle());
    BackButton->setStyleSheet(BackButtonStyle());
}

void AddHeaderAdvancedWdgt_NextNew::ApplyThemeLineEdit() { UserTypeForms::ApplyLineEditTheme(lineEdit); }

void AddHeaderAdvancedWdgt_NextNew::ApplyThemeComboBoxes()
{
    UserTypeForms::ApplyComboTheme(GroupComboBox);
    UserTypeForms::ApplyComboTheme(comboBox);
}

bool AddHeaderAdvancedWdgt_NextNew::eventFilter(QObject *watched, QEvent *event)
{
    // The cast is valid only for mouse events, so other events pass 0, which is Qt::NoButton.
    const int button = event->type() == QEvent::MouseButtonPress ? int(static_cast<QMouseEvent *>(event)->button()) : 0;
    UserTypeForms::FilterFormEvent(watched, event->type(), button, {GroupComboBox, comboBox});
    // The watched widgets still get every event, whatever the form did with it.
    return false;
}

void AddHeaderAdvancedWdgt_NextNew::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        SetTexts();
        // Group and unit return to their defaults here, while the typed size and the samples stay.
        FillCombos();
        ApplyLanguageGeometry();
    }
    QWidget::changeEvent(event);
}
