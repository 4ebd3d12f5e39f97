#include "signatures/editor/ManuallyAddHeaderWdgtNew.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "core/UserFileTypes.h"
#include "signatures/editor/UserTypeForms.h"
#include "ui/kit/KitStyles.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegExpValidator>

namespace {

// The form's own texts; the combo entries and messages are the class's.
constexpr const char *kFormContext = "ManuallyAddHeaderNew";
constexpr const char *kClassContext = "ManuallyAddHeaderWdgtNew";

QString FormTr(const char *text) { return QCoreApplication::translate(kFormContext, text); }

QRect Scaled(int x, int y, int w, int h)
{
    const float s = gApp.UiScale;
    return QRect(int(float(x) * s), int(float(y) * s), int(float(w) * s), int(float(h) * s));
}

} // namespace

ManuallyAddHeaderWdgtNew::ManuallyAddHeaderWdgtNew(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ManuallyAddHeaderNew"));
    const QFont roboto(QStringLiteral("Roboto"), 10);
    setFont(roboto);
    const auto label = [this, &roboto](const char *name) {
        auto *l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        l->setFont(roboto);
        l->setAttribute(Qt::WA_TranslucentBackground);
        return l;
    };
    const auto edit = [this, &roboto](const char *name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setFont(roboto);
        return e;
    };
    SignatureLabel = label("SignatureLabel");
    SignatureLabel->setWordWrap(true);
    SignatureLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label_2 = label("label_2");
    SoftwareNameLineEdit = edit("SoftwareNameLineEdit");
    label_4 = label("label_4");
    FileExtensionLineEdit = edit("FileExtensionLineEdit");
    label_3 = label("label_3");
    GroupComboBox = new QComboBox(this);
    GroupComboBox->setObjectName(QStringLiteral("GroupComboBox"));
    GroupComboBox->setFont(roboto);
    label_5 = label("label_5");
    label_5->setWordWrap(true);
    MaxFileSizeLineEdit = edit("MaxFileSizeLineEdit");
    MaxFileSizeLineEdit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    SizeComboBox = new QComboBox(this);
    SizeComboBox->setObjectName(QStringLiteral("SizeComboBox"));
    SizeComboBox->setFont(roboto);
    label_7 = label("label_7");
    label_7->setWordWrap(true);
    HeaderLineEdit = edit("HeaderLineEdit");
    label_9 = label("label_9");
    label_9->setWordWrap(true);
    AtOffsetLineEdit = edit("AtOffsetLineEdit");
    AddFileButton = new QPushButton(this);
    AddFileButton->setObjectName(QStringLiteral("AddFileButton"));
    AddFileButton->setFont(roboto);
    AddFileButton->setFocusPolicy(Qt::NoFocus);
    SetTexts();
    ApplyLanguageGeometry();

    ApplyThemeLineEdits();
    for (QWidget *w : {static_cast<QWidget *>(SoftwareNameLineEdit), static_cast<QWidget *>(FileExtensionLineEdit),
                       static_cast<QWidget *>(MaxFileSizeLineEdit), static_cast<QWidget *>(HeaderLineEdit),
                       static_cast<QWidget *>(AtOffsetLineEdit), static_cast<QWidget *>(AddFileButton)})
        w->installEventFilter(this);
    ApplyThemeLabelColor();

    MaxFileSizeLineEdit->setValidator(new QIntValidator(this));
    MaxFileSizeLineEdit->setMaxLength(7);
    AtOffsetLineEdit->setValidator(new QIntValidator(0, 511, this));
    HeaderLineEdit->setMaxLength(23);
    HeaderLineEdit->setValidator(
        new QRegExpValidator(QRegExp(QStringLiteral("[0-9A-Fa-f ]+"), Qt::CaseSensitive), this));
    FileExtensionLineEdit->setMaxLength(10);
    setTabOrder(SoftwareNameLineEdit, FileExtensionLineEdit);
    setTabOrder(FileExtensionLineEdit, MaxFileSizeLineEdit);
    setTabOrder(MaxFileSizeLineEdit, HeaderLineEdit);
    setTabOrder(HeaderLineEdit, AtOffsetLineEdit);

    ApplyThemeAddButton();
    connect(AddFileButton, &QPushButton::clicked, this, &ManuallyAddHeaderWdgtNew::AddNewHeader);
    FillCombos();
    UserTypeForms::SetUpCombo(GroupComboBox, this);
    UserTypeForms::SetUpCombo(SizeComboBox, this);
    ApplyThemeComboBoxes();
    connect(GroupComboBox, QOverload<int>::of(&QComboBox::activated), this,
            &ManuallyAddHeaderWdgtNew::OnGroupComboChanged);
    connect(SizeComboBox, QOverload<int>::of(&QComboBox::activated), this,
            &ManuallyAddHeaderWdgtNew::OnSizeComboChanged);
}

ManuallyAddHeaderWdgtNew::~ManuallyAddHeaderWdgtNew() = default;

void ManuallyAddHeaderWdgtNew::SetTexts()
{
    SignatureLabel->setText(
        FormTr("Specify signature by entering header (maximum of 8 bytes - Ex: 01 ff 0c d1 f4 00 03 05) in "
               "hexadecimal format. Also specify its corresponding offset (between 0 and 511) in decimal format."));
    label_2->setText(FormTr("Software Name"));
    label_4->setText(FormTr("File Extension"));
    label_3->setText(FormTr("Group"));
    label_5->setText(FormTr("Maximum File Size"));
    label_7->setText(FormTr("Header (in hexadecimal)"));
    label_9->setText(FormTr("At offset (in decimal)"));
    AddFileButton->setText(FormTr("Add"));
    SoftwareNameLineEdit->clear();
}

void ManuallyAddHeaderWdgtNew::FillCombos()
{
    UserTypeForms::FillGroupCombo(GroupComboBox, kClassContext);
    UserTypeForms::FillUnitCombo(SizeComboBox, kClassContext);
}

void ManuallyAddHeaderWdgtNew::ApplyLanguageGeometry()
{
    const int language = ActiveLanguage();
    const bool english = language == LanguageEN;
    const bool tallOffset = language == LanguageDE || language == LanguageFR;
    setFixedSize(Scaled(0, 0, 684, 325).size());
    SignatureLabel->setGeometry(language == LanguageDE ? Scaled(28, 1, 640, 74) : Scaled(28, 20, 632, 50));
    label_2->setGeometry(Scaled(28, 84, 170, 21));
    SoftwareNameLineEdit->setGeometry(Scaled(209, 84, 301, 20));
    label_4->setGeometry(Scaled(28, 115, 170, 21));
    FileExtensionLineEdit->setGeometry(Scaled(209, 115, 301, 20));
    label_3->setGeometry(Scaled(28, 144, 170, 21));
    GroupComboBox->setGeometry(Scaled(209, 144, 301, 20));
    label_5->setGeometry(english ? Scaled(28, 175, 170, 21) : Scaled(28, 168, 170, 30));
    MaxFileSizeLineEdit->setGeometry(Scaled(209, 175, 230, 20));
    SizeComboBox->setGeometry(Scaled(444, 175, 67, 20));
    label_7->setGeometry(english ? Scaled(28, 208, 170, 21) : Scaled(28, 203, 170, 30));
    HeaderLineEdit->setGeometry(Scaled(209, 208, 301, 20));
    label_9->setGeometry(tallOffset ? Scaled(28, 235, 170, 30) : Scaled(28, 240, 170, 21));
    AtOffsetLineEdit->setGeometry(Scaled(209, 240, 301, 20));
    AddFileButton->setGeometry(Scaled(550, 270, 107, 25));
}

void ManuallyAddHeaderWdgtNew::ResetForm()
{
    GroupComboBox->setCurrentIndex(UserTypeForms::DefaultGroupEntry());
    SizeComboBox->setCurrentIndex(0);
    for (QLineEdit *e : {SoftwareNameLineEdit, FileExtensionLineEdit, MaxFileSizeLineEdit, HeaderLineEdit,
                         AtOffsetLineEdit})
        e->clear();
}

bool ManuallyAddHeaderWdgtNew::IsHeaderTextInvalid() const { return ::IsHeaderTextInvalid(HeaderLineEdit->text()); }

bool ManuallyAddHeaderWdgtNew::AddNewHeader()
{
    const bool headerInvalid = IsHeaderTextInvalid();
    const bool megabytes = SizeComboBox->currentText() == tr("MB");
    const quint64 sizeKb = TypedSizeKb(MaxFileSizeLineEdit->text(), megabytes);
    for (QLineEdit *e : {SoftwareNameLineEdit, FileExtensionLineEdit, AtOffsetLineEdit, MaxFileSizeLineEdit,
                         HeaderLineEdit}) {
        if (e->text().isEmpty()) {
            UserTypeForms::ShowNotice(tr("Please fill all the fields"));
            show();
            return false;
        }
    }
    if (sizeKb < kUserTypeMinSizeKb || sizeKb > kUserTypeMaxSizeKb) {
        UserTypeForms::ShowNotice(tr("Please enter file size between 1 KB and 2048 MB"));
        show();
        return false;
    }
    if (headerInvalid) {
        UserTypeForms::ShowNotice(tr("Invalid format of header.\nEnter file header in hexadecimal (max 8 bytes e.g. "
                                     "01 ff 0c d1 f4 00 03 05)."));
        show();
        return false;
    }
    // The validator keeps the offset to 0..511; the scans compare inside
    // the first sector, so the loader would drop a signature reaching past it.
    const quint32 offset = AtOffsetLineEdit->text().toUInt();
    const QByteArray signature = HeaderTextBytes(HeaderLineEdit->text());
    if (offset + quint32(signature.size()) > quint32(kSignatureSectorBytes)) {
        UserTypeForms::ShowNotice(tr("The header must end within the first 512 bytes of the file."));
        show();
        return false;
    }
    if (ExtensionListed(gApp.AllHeaderList, FileExtensionLineEdit->text())
        && !UserTypeForms::ConfirmDuplicateExtension(this)) {
        show();
        return false;
    }
    const quint16 typeId = UserTypeForms::TakeNewTypeId();
    if (typeId == 0)
        return false;
    const quint8 group = UserTypeForms::GroupOfEntry(GroupComboBox->currentIndex());
    const FileHeaderRecord record = MakeUserTypeRecord(SoftwareNameLineEdit->text(), FileExtensionLineEdit->text(),
                                                       offset, signature, quint32(sizeKb), group, typeId);
    if (!UserTypeForms::CommitNewType(this, record))
        return false;
    // The signature tables need two bytes at the start of a file.
    UserTypeForms::ShowAdded(signature.size() == 1 && offset == 0
                                 ? tr("Note: a one-byte signature at offset 0 is not used by deep scans.")
                                 : QString());
    UserTypeForms::ShowNewTypeGroup(this, group);
    return true;
}

void ManuallyAddHeaderWdgtNew::OnGroupComboChanged(int) { UserTypeForms::DropHoverLook(GroupComboBox); }

void ManuallyAddHeaderWdgtNew::OnSizeComboChanged(int) { UserTypeForms::DropHoverLook(SizeComboBox); }

void ManuallyAddHeaderWdgtNew::ApplyThemeAddButton() { AddFileButton->setStyleSheet(ActionButtonStyle()); }

void ManuallyAddHeaderWdgtNew::ApplyThemeComboBoxes()
{
    UserTypeForms::ApplyComboTheme(GroupComboBox);
    UserTypeForms::ApplyComboTheme(SizeComboBox);
}

void ManuallyAddHeaderWdgtNew::ApplyThemeLabelColor()
{
    for (QLabel *l : {SignatureLabel, label_2, label_3, label_4, label_5, label_7, label_9})
        SetWindowTextColor(l, ContentTextColor());
}

void ManuallyAddHeaderWdgtNew::ApplyThemeLineEdits()
{
    for (QLineEdit *e : {SoftwareNameLineEdit, FileExtensionLineEdit, MaxFileSizeLineEdit, HeaderLineEdit,
                         AtOffsetLineEdit})
        UserTypeForms::ApplyLineEditTheme(e);
}

bool ManuallyAddHeaderWdgtNew::eventFilter(QObject *watched, QEvent *event)
{
    const int button = event->type() == QEvent::MouseButtonPress ? int(static_cast<QMouseEvent *>(event)->button()) : 0;
    UserTypeForms::FilterFormEvent(watched, event->type(), button, {GroupComboBox, SizeComboBox});
    return false;
}

void ManuallyAddHeaderWdgtNew::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        return;
    QWidget::keyPressEvent(event);
}

void ManuallyAddHeaderWdgtNew::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        SetTexts();
        FillCombos();
        ApplyLanguageGeometry();
    }
    QWidget::changeEvent(event);
}
