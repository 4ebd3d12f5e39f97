/*
 * Builds the page on which the user describes a new forensic image: type, compression, fragments,
 * hash, case name and destination folder. The controls are the only working copy while the page is
 * open; nothing reaches the shared record behind CurrentImagingOptions() until ValidateOptions()
 * has passed all its tests and calls StoreOptions(). Going back releases that record again. The
 * constructor creates the controls, styles them, connects them and then sets the starting choices.
 * Code that changes a control does not trigger the slots for user clicks, so the routines that set
 * defaults also set the enabled states themselves.
 */
#include "forensic/ForensicImageOptionsWdgt.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "core/window/WindowHelpers.h"
#include "forensic/CasePageFrame.h"
#include "forensic/engine/ForensicImagingOptions.h"
#include "platform/Platform.h"
#include "platform/SettingsStore.h"
#include "platform/TargetFiles.h"
#include "saving/SaveDestination.h"
#include "ui/kit/EditSizeWidget.h"
#include "ui/kit/ExtendedMessageDlg.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/KitGeometry.h"
#include "ui/kit/KitStyles.h"
#include "ui/kit/MsgIconKind.h"
#include "ui/kit/ThemedFileDialog.h"
#include "ui/kit/PageHost.h"
#include "ui/setup/SetupPictures.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>

#include <unistd.h>

namespace {

QFont Roboto(int points) { return QFont(QStringLiteral("Roboto"), points); }

// Hash items in list order with the code each stores.
const std::pair<const char *, quint8> kHashItems[] = {
    {"MD4", 1},       {"MD5", 2},         {"SHA256", 5},      {"SHA512", 7},      {"SHA1", 3},
    {"SHA224", 4},    {"SHA384", 6},      {"SHA3_224", 8},    {"SHA3_256", 10},   {"SHA3_384", 9},
    {"SHA3_512", 11}, {"Keccak_224", 12}, {"Keccak_256", 13}, {"Keccak_384", 14}, {"Keccak_512", 15},
};
// Indexed by the position in the compression list, so the two must keep the same order: None gives
// 0, Fast 1, Good 5 and Best 9.
const quint8 kCompressionLevels[] = {0, 1, 5, 9};

// Puts the stored verify choice back to false whenever the page sets its defaults. A tick made by
// the user is not written here; it travels only in the imaging record. If the store cannot be
// opened, nothing is written and the page carries on.
void WriteVerifySetting()
{
    if (auto store = platform::Settings().Open(UserStoreLocation(gApp.Product)))
        store->SetValue(QStringLiteral("VerifyForensicImage"), false);
}

// A graphics effect can serve one widget only, so each call makes a new one. The widget owns it
// and deletes it with itself.
void Dim(QWidget *widget)
{
    auto *effect = new QGraphicsOpacityEffect(widget);
    effect->setOpacity(0.6);
    widget->setGraphicsEffect(effect);
}

// The default for m_askFolder. The widget argument is there only to fit that signature, and the
// text is translated in the context of the page class because a free function has no tr() of its
// own.
QString AskFolder(QWidget *)
{
    return AskExistingFolder(ForensicImageOptionsWdgt::tr("Choose Location"));
}

} // namespace

// The name becomes the start of file names inside the destination, so it must not be able to act
// as a path: "a/b" would lead into a subfolder and "../x" out of the folder. Control characters
// such as a tab or line break are refused as well. Spaces and leading dots elsewhere are accepted,
// so "Case 12" and ".case" both pass.
bool IsUsableCaseName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name)
        if (c == QLatin1Char('/') || c.unicode() == 0 || c.category() == QChar::Other_Control)
            return false;
    return true;
}

// Returns the full paths already taken by this case name, in the order of the suffixes. For
// "Case7" in /data it looks for /data/Case7.E01, /data/Case7.001, /data/Case7.txt and "/data/Case7
// Report.pdf", whichever image type is selected. An empty list means ValidateOptions() has no
// question to ask.
QStringList ExistingCaseFiles(const QString &folder, const QString &name)
{
    QStringList found;
    const QDir dir(folder);
    for (const char *suffix : {".E01", ".001", ".txt", " Report.pdf"}) {
        const QString path = dir.filePath(name + QLatin1String(suffix));
        // exists() follows links and reports false for a link whose target is gone. The second
        // test still counts such a link, because the name is taken all the same.
        if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
            found << path;
    }
    return found;
}

ForensicImageOptionsWdgt::ForensicImageOptionsWdgt(QWidget *parent) : QMainWindow(parent)
{
    // A page of the main window's page area, never a window of its own.
    setWindowFlags(Qt::Widget);
    setObjectName(QStringLiteral("ForensicImageOptionsWidget"));
    setMinimumSize(1050, 553);
    resize(1050, 553);
    setAttribute(Qt::WA_TranslucentBackground);
    // Set to the real dialog first; whoever replaces it afterwards gets every later call from
    // OnBrowseFolder().
    m_askFolder = &AskFolder;

    // Must come first: the styling, the page frame, the connections and InitOptions() below all
    // use the controls it creates.
    BuildForm();
    m_pBackButton = CreateCaseBackButton(this, tr("Back"));
    m_pBackButton->setToolTip(tr("Go back"));
    connect(m_pBackButton, &QPushButton::clicked, this, &ForensicImageOptionsWdgt::OnBackPage);
    connect(m_pBackButton, &MyButton::MousePressed, this, &ForensicImageOptionsWdgt::OnMousePressed);
    m_pTitleLabel = CreateCaseTitle(this);
    m_pTitleLabel->setText(tr("New Case Options"));
    SetThemeLineEditStyle();
    // Needs the finished form, back button and title, and fills in the background label and the
    // spacer through the two pointers.
    InstallCasePageFrame(this, m_pBackButton, m_pTitleLabel, frame, &m_pBackgroundLabel, &m_pMaximizedSpacer);
    SetThemePalette();

    connect(SelectDestinationButton, &QPushButton::clicked, this, &ForensicImageOptionsWdgt::OnBrowseFolder);
    // activated is sent for a choice by the user, not for setCurrentIndex(). Code that selects an
    // image type therefore has to set the state of the compression list itself, as ResetOptions()
    // does.
    connect(SelectImageTypeComboBox, QOverload<int>::of(&QComboBox::activated), this,
            &ForensicImageOptionsWdgt::OnSelectImageTypeChanged);
    // clicked likewise comes from the user and not from setChecked(), so the defaults enable or
    // disable the size field explicitly.
    connect(SingleFileRadioButton, &QRadioButton::clicked, this, &ForensicImageOptionsWdgt::OnSingleFileRadioClicked);
    connect(FragmentFileRadioButton, &QRadioButton::clicked, this,
            &ForensicImageOptionsWdgt::OnFragmentFileRadioClicked);
    InitOptions();
    // This flag carries no window type, so a page with a parent stays embedded in it. Changing
    // window flags also hides a widget, which matters if this is ever moved to a point where the
    // page is already visible.
    setWindowFlags(Qt::FramelessWindowHint);
}

ForensicImageOptionsWdgt::~ForensicImageOptionsWdgt() = default;

// Uses two ways of placing things. The controls in OptionFrame sit at fixed design coordinates,
// scaled once, and do not move when the page is resized; the name and destination rows below are
// in layouts and grow with the width. A new control in OptionFrame has to fit into its design size
// of 731 by 331.
void ForensicImageOptionsWdgt::BuildForm()
{
    frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setMinimumSize(Scaled(QSize(731, 521)));
    OptionFrame = new QFrame(frame);
    OptionFrame->setObjectName(QStringLiteral("OptionFrame"));
    OptionFrame->setFrameShape(QFrame::StyledPanel);
    OptionFrame->setFrameShadow(QFrame::Raised);
    OptionFrame->setMinimumSize(Scaled(QSize(731, 331)));
    for (QFrame *f : {frame, OptionFrame})
        f->setAttribute(Qt::WA_TranslucentBackground);

    // The labels wrap and start at the top left, so a longer translation runs into a second line
    // and is cut by the fixed height rather than widening the form. Dimmed labels are the
    // explanatory ones.
    auto label = [](QWidget *parent, const char *name, int points, bool dim) {
        auto *l = new QLabel(parent);
        l->setObjectName(QLatin1String(name));
        l->setFont(Roboto(points));
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        l->setWordWrap(true);
        l->setAttribute(Qt::WA_TranslucentBackground);
        if (dim)
            Dim(l);
        return l;
    };
    // Coordinates are relative to the parent of the widget, not to the page.
    auto place = [](QWidget *w, int x, int y, int width, int height) { w->setGeometry(Scaled(QRect(x, y, width, height))); };
    auto combo = [this](const char *name) {
        auto *c = new QComboBox(OptionFrame);
        c->setObjectName(QLatin1String(name));
        c->setFont(Roboto(10));
        c->setFocusPolicy(Qt::NoFocus);
        return c;
    };

    CaseNameLabel = label(frame, "CaseNameLabel", 10, false);
    CaseNameLabel->setFixedSize(Scaled(QSize(111, 24)));
    CaseNameLineEdit = new QLineEdit(frame);
    CaseNameLineEdit->setObjectName(QStringLiteral("CaseNameLineEdit"));
    CaseNameLineEdit->setFont(Roboto(10));
    CaseNameLineEdit->setMaxLength(64);
    CaseNameDescLabel = label(frame, "CaseNameDescLabel", 8, true);
    CaseNameDescLabel->setFixedSize(Scaled(QSize(141, 24)));
    SelectDestinationLabel = label(frame, "SelectDestinationLabel", 10, false);
    SelectDestinationLabel->setFixedSize(Scaled(QSize(391, 24)));
    SelectDestinationLineEdit = new QLineEdit(frame);
    SelectDestinationLineEdit->setObjectName(QStringLiteral("SelectDestinationLineEdit"));
    SelectDestinationLineEdit->setFont(Roboto(10));
    // The path can be set only through the folder dialog. Without focus the field cannot be
    // reached by keyboard either, and the event filter turns a click on it into a press of Browse.
    SelectDestinationLineEdit->setReadOnly(true);
    SelectDestinationLineEdit->setFocusPolicy(Qt::NoFocus);
    SelectDestinationLineEdit->setCursor(Qt::ArrowCursor);
    SelectDestinationLineEdit->installEventFilter(this);
    SelectDestinationButton = new QPushButton(frame);
    SelectDestinationButton->setObjectName(QStringLiteral("SelectDestinationButton"));
    SelectDestinationButton->setFont(Roboto(10));
    SelectDestinationButton->setFixedSize(Scaled(QSize(101, 28)));

    SelectImageTypeLabel = label(OptionFrame, "SelectImageTypeLabel", 10, false);
    place(SelectImageTypeLabel, 0, 2, 151, 24);
    SelectImageTypeComboBox = combo("SelectImageTypeComboBox");
    place(SelectImageTypeComboBox, 160, 4, 121, 20);
    SelectImageTypeDescLabel = label(OptionFrame, "SelectImageTypeDescLabel", 9, true);
    place(SelectImageTypeDescLabel, 0, 25, 690, 24);
    SelectCompressionLabel = label(OptionFrame, "SelectCompressionLabel", 10, false);
    place(SelectCompressionLabel, 0, 73, 151, 24);
    SelectCompressionComboBox = combo("SelectCompressionComboBox");
    place(SelectCompressionComboBox, 160, 74, 121, 20);
    SelectCompressionDescLabel = label(OptionFrame, "SelectCompressionDescLabel", 9, true);
    place(SelectCompressionDescLabel, 0, 96, 690, 24);
    SelectSingleOrFragmentDescLabel = label(OptionFrame, "SelectSingleOrFragmentDescLabel", 10, false);
    place(SelectSingleOrFragmentDescLabel, 0, 151, 311, 24);
    SingleFileRadioButton = new QRadioButton(OptionFrame);
    SingleFileRadioButton->setObjectName(QStringLiteral("SingleFileRadioButton"));
    place(SingleFileRadioButton, 0, 178, 91, 20);
    FragmentFileRadioButton = new QRadioButton(OptionFrame);
    FragmentFileRadioButton->setObjectName(QStringLiteral("FragmentFileRadioButton"));
    place(FragmentFileRadioButton, 160, 178, 131, 20);
    for (QRadioButton *radio : {SingleFileRadioButton, FragmentFileRadioButton})
        radio->setFont(Roboto(10));
    SpecifyFragmentSizeLabel = label(OptionFrame, "SpecifyFragmentSizeLabel", 8, true);
    place(SpecifyFragmentSizeLabel, 310, 182, 101, 24);
    FragmentSizeLineEdit = new QLineEdit(OptionFrame);
    FragmentSizeLineEdit->setObjectName(QStringLiteral("FragmentSizeLineEdit"));
    FragmentSizeLineEdit->setFont(Roboto(9));
    place(FragmentSizeLineEdit, 414, 179, 91, 22);
    FragmentSizeLabel = label(OptionFrame, "FragmentSizeLabel", 9, true);
    place(FragmentSizeLabel, 510, 182, 31, 24);
    SelectImageHashLabel = label(OptionFrame, "SelectImageHashLabel", 10, false);
    place(SelectImageHashLabel, 0, 233, 141, 24);
    SelectImageHashComboBox = combo("SelectImageHashComboBox");
    place(SelectImageHashComboBox, 160, 234, 121, 20);
    SelectImageHashDescLabel = label(OptionFrame, "SelectImageHashDescLabel", 9, true);
    place(SelectImageHashDescLabel, 0, 257, 690, 24);
    VerfiyCreatedImageCheckBox = new QCheckBox(OptionFrame);
    VerfiyCreatedImageCheckBox->setObjectName(QStringLiteral("VerfiyCreatedImageCheckBox"));
    VerfiyCreatedImageCheckBox->setFont(Roboto(10));
    place(VerfiyCreatedImageCheckBox, 0, 290, 281, 20);
    // Tops of the four separators, in design units; the last one ends at 328, just inside the
    // frame height of 331.
    const int lineTops[4] = {57, 132, 219, 327};
    for (int i = 0; i < 4; ++i) {
        Line[i] = new QLabel(OptionFrame);
        Line[i]->setObjectName(QStringLiteral("Line%1").arg(i + 1));
        Line[i]->setScaledContents(true);
        place(Line[i], 0, lineTops[i], 730, 1);
        auto *effect = new QGraphicsOpacityEffect(Line[i]);
        effect->setOpacity(0.2);
        Line[i]->setGraphicsEffect(effect);
    }

    // The items are translated once, here.
    SelectImageTypeComboBox->addItems({tr("Encase (E01)"), tr("DD (001)")});
    // The position of an entry is its meaning: StoreOptions() uses the index to look up
    // kCompressionLevels. In the image type list, index 1 stands for DD in the same way.
    SelectCompressionComboBox->addItems({tr("None"), tr("Fast"), tr("Good"), tr("Best")});
    // The code is kept as item data because it differs from the position: SHA256 is at index 2 but
    // carries 5. Entries can be reordered without changing what is stored, but the default index 2
    // would then select another algorithm.
    for (const auto &item : kHashItems)
        SelectImageHashComboBox->addItem(QLatin1String(item.first), int(item.second));
    VerfiyCreatedImageCheckBox->setChecked(true);
    // Sets every fixed text, so all labels and buttons must exist by now.
    RetranslateForm();

    auto *nameRow = new QGridLayout;
    nameRow->setContentsMargins(0, 0, 0, 0);
    nameRow->setSpacing(0);
    nameRow->addWidget(CaseNameLabel, 0, 0);
    nameRow->setColumnMinimumWidth(1, Scaled(5));
    nameRow->addWidget(CaseNameLineEdit, 0, 2);
    nameRow->setColumnStretch(2, 1);
    nameRow->setColumnMinimumWidth(3, Scaled(5));
    nameRow->addWidget(CaseNameDescLabel, 0, 4);
    auto *destinationRow = new QGridLayout;
    destinationRow->setContentsMargins(0, 0, 0, 0);
    destinationRow->setSpacing(0);
    destinationRow->addWidget(SelectDestinationLineEdit, 0, 0);
    destinationRow->setColumnStretch(0, 1);
    destinationRow->setColumnMinimumWidth(1, Scaled(5));
    destinationRow->addWidget(SelectDestinationButton, 0, 2);
    // Passing frame makes this its layout, and the two rows added below become children of it,
    // which gives their widgets the right parent and owner.
    auto *grid = new QGridLayout(frame);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->addWidget(OptionFrame, 0, 0);
    grid->setRowMinimumHeight(1, Scaled(10));
    grid->addLayout(nameRow, 2, 0);
    grid->setRowMinimumHeight(3, Scaled(10));
    grid->addWidget(SelectDestinationLabel, 4, 0);
    grid->addLayout(destinationRow, 5, 0);
    // The empty last row takes all spare height, so the rows above stay together at the top.
    grid->setRowStretch(6, 1);
}

// Called at build time and again on each language change. It touches only captions and the
// placeholder, so entries and selections of the user survive a change of language.
void ForensicImageOptionsWdgt::RetranslateForm()
{
    CaseNameLabel->setText(tr("Case Name"));
    CaseNameDescLabel->setText(tr("(No extension required)"));
    SelectDestinationLabel->setText(tr("Destination folder to save case"));
    SelectDestinationButton->setText(tr("Browse"));
    SelectDestinationLineEdit->setPlaceholderText(tr("Choose the folder with Browse"));
    SelectImageTypeLabel->setText(tr("Image Type"));
    SelectImageTypeDescLabel->setText(tr("You can choose either Encase (E01) or DD (001) image type."));
    SelectCompressionLabel->setText(tr("Compression Type"));
    SelectCompressionDescLabel->setText(tr("Compression level to be used for the evidence acquisition."));
    SelectSingleOrFragmentDescLabel->setText(tr("Fragmentation Type"));
    SingleFileRadioButton->setText(tr("Single"));
    FragmentFileRadioButton->setText(tr("Fragmented"));
    SpecifyFragmentSizeLabel->setText(tr("(Fragment Size)"));
    FragmentSizeLabel->setText(tr("MB"));
    SelectImageHashLabel->setText(tr("Hash Algorithm"));
    SelectImageHashDescLabel->setText(tr("Generated hash will be saved in a log file."));
    VerfiyCreatedImageCheckBox->setText(tr("Verify after acquiring evidence"));
}

bool ForensicImageOptionsWdgt::eventFilter(QObject *watched, QEvent *event)
{
    // The type is tested before the cast, since only a mouse event has a button to ask for. When
    // Browse is disabled the click falls through to the normal handling.
    if (watched == SelectDestinationLineEdit && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton && SelectDestinationButton->isEnabled()) {
        OnBrowseFolder();
        // Stops the release here, so the field does not handle it as well.
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// The labels that take their text colour from the theme. A new text label must be added here or
// SetThemePalette() will pass it over; the separators are left out because they show pictures.
QList<QLabel *> ForensicImageOptionsWdgt::TextLabels() const
{
    return {CaseNameLabel,          CaseNameDescLabel,          SelectDestinationLabel,
            SelectImageTypeLabel,   SelectImageTypeDescLabel,   SelectCompressionLabel,
            SelectCompressionDescLabel, SelectSingleOrFragmentDescLabel, SpecifyFragmentSizeLabel,
            FragmentSizeLabel,      SelectImageHashLabel,       SelectImageHashDescLabel};
}

// The starting state of a fresh page: E01, no compression, one file, SHA256 (index 2) and 1500 MB
// kept ready in a disabled field. It writes the verify setting but leaves the imaging record
// alone.
void ForensicImageOptionsWdgt::InitOptions()
{
    WriteVerifySetting();
    VerfiyCreatedImageCheckBox->setChecked(false);
    SingleFileRadioButton->setChecked(true);
    FragmentFileRadioButton->setChecked(false);
    SelectImageTypeComboBox->setCurrentIndex(0);
    SelectCompressionComboBox->setCurrentIndex(0);
    SelectImageHashComboBox->setCurrentIndex(2);
    FragmentSizeLineEdit->setText(QStringLiteral("1500"));
    FragmentSizeLineEdit->setEnabled(false);
}

void ForensicImageOptionsWdgt::changeEvent(QEvent *event)
{
    // The title is created after the form and the back button, so once it exists everything used
    // in this branch exists too.
    if (event->type() == QEvent::LanguageChange && m_pTitleLabel) {
        RetranslateForm();
        m_pBackButton->setToolTip(tr("Go back"));
        m_pTitleLabel->setText(tr("New Case Options"));
        ApplyCaseBackButtonText(m_pBackButton, tr("Back"));
    }
    QMainWindow::changeEvent(event);
}

// --- Theme ---------------------------------------------------------------------------------------------

void ForensicImageOptionsWdgt::SetThemePalette()
{
    ApplyCaseLabelColours(m_pTitleLabel, TextLabels());
}

void ForensicImageOptionsWdgt::SetThemeButtonStyle()
{
    ApplyCaseBackButtonStyle(m_pBackButton);
}

// Styles all input controls, not just the line edits, and also sets the input limits. It can be
// run again after a theme change.
void ForensicImageOptionsWdgt::SetThemeLineEditStyle()
{
    const QString folder = CaseThemeFolder();
    const QString lineSheet = CaseLineEditSheet("QLineEdit");
    for (QLineEdit *edit : {CaseNameLineEdit, FragmentSizeLineEdit})
        edit->setStyleSheet(lineSheet);
    // Browse fills the destination: the field does not look typed into.
    SelectDestinationLineEdit->setStyleSheet(CaseReadOnlyFieldSheet("QLineEdit"));
    FragmentSizeLineEdit->setValidator(new QIntValidator(FragmentSizeLineEdit));
    // Six digits keep the size in bytes well within 64 bits: 999999 MB is 1048574951424 bytes.
    FragmentSizeLineEdit->setMaxLength(6);
    CaseNameLineEdit->setMaxLength(64);
    // Everything below builds picture paths from the theme folder. Without one, the lists, buttons
    // and separators keep the look they have, while the line edits are already styled.
    if (folder.isEmpty())
        return;
    const bool light = gApp.Theme == ThemeLight;
    const QString text = light ? QStringLiteral("#000000") : QStringLiteral("#FFFFFF");
    // Light and dark have their own border; any other theme takes the last colour, together with
    // the white text.
    const QString border =
        light ? QStringLiteral("#444444") : gApp.Theme == ThemeDark ? QStringLiteral("#6E6E6E") : QStringLiteral("#A8897E");
    const QString comboSheet =
        GeneralComboSheet(border, text, CaseSheetPixels(24.0f), CaseSheetPixels(20.0f), folder);
    const QString listSheet = GeneralComboListSheet(light);
    for (QComboBox *combo : {SelectImageTypeComboBox, SelectCompressionComboBox, SelectImageHashComboBox}) {
        combo->setStyleSheet(comboSheet);
        QAbstractItemView *view = combo->view();
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        view->setStyleSheet(listSheet);
        // A view does not delete its former delegate, so a new one on each theme change would pile
        // up under the view. The test installs it once.
        if (!qobject_cast<PopupItemDelegate *>(view->itemDelegate()))
            view->setItemDelegate(new PopupItemDelegate(view));
    }
    // The folder is joined directly to the picture name, so it has to end with a slash. All four
    // values are filled in by one arg() call, which keeps a percent sign inside the folder path
    // from being taken for a placeholder.
    const QString radioSheet =
        QStringLiteral("QRadioButton{background-color: transparent; border: 0px; spacing: %1; color: %2;}"
                       "QRadioButton::indicator{width: %3; height: %3; border-radius: 1px;}"
                       "QRadioButton::indicator:checked{image: url(%4img_RadioButtonOn.png);}"
                       "QRadioButton::indicator:unchecked, QRadioButton::indicator:indeterminate"
                       "{image: url(%4img_RadioButtonOff.png);}")
            .arg(CaseSheetPixels(10.0f), text, CaseSheetPixels(14.0f), folder);
    SingleFileRadioButton->setStyleSheet(radioSheet);
    FragmentFileRadioButton->setStyleSheet(radioSheet);
    VerfiyCreatedImageCheckBox->setStyleSheet(
        QStringLiteral("QCheckBox{background-color: transparent; border: 0px; spacing: 10px; color: %1;}"
                       "QCheckBox::indicator{width: %2; height: %2;}"
                       "QCheckBox::indicator:checked{image: url(%3img_Select.png);}"
                       "QCheckBox::indicator:checked:disabled{image: url(%3img_SelectDisabled.png);}"
                       "QCheckBox::indicator:unchecked{image: url(%3img_Unselect.png);}"
                       "QCheckBox::indicator:unchecked:disabled{image: url(%3img_UnselectDisabled.png);}")
            .arg(text, CaseSheetPixels(16.0f), folder));
    SelectDestinationButton->setStyleSheet(
        QStringLiteral("QPushButton{color: #FFFFFF; border: 0px; border-radius: 0px; "
                       "border-image: url(%1img_BackPage.png);}"
                       "QPushButton:hover, QPushButton:pressed, QPushButton:checked"
                       "{border-image: url(%1img_BackPageHover.png);}")
            .arg(folder));
    for (int i = 0; i < 4; ++i)
        Line[i]->setPixmap(QPixmap(folder + QStringLiteral("img_GeneralSep%1.png").arg(i + 1)));
}

// --- The record ----------------------------------------------------------------------------------------

void ForensicImageOptionsWdgt::ResetOptions()
{
    // Goes further than InitOptions(): it also empties the name and the destination, which a fresh
    // page does not have yet.
    CaseNameLineEdit->clear();
    SelectDestinationLineEdit->clear();
    SingleFileRadioButton->setChecked(true);
    FragmentFileRadioButton->setChecked(false);
    SelectImageTypeComboBox->setCurrentIndex(0);
    // A former choice of DD leaves this list disabled, and setting the image type above does not
    // run OnSelectImageTypeChanged(), so it has to be enabled here.
    SelectCompressionComboBox->setEnabled(true);
    SelectCompressionComboBox->setCurrentIndex(0);
    SelectImageHashComboBox->setCurrentIndex(2);
    WriteVerifySetting();
    VerfiyCreatedImageCheckBox->setChecked(false);
    FragmentSizeLineEdit->setText(QStringLiteral("1500"));
    FragmentSizeLineEdit->setEnabled(false);
}

// Always returns false, so a failed test can show its message and leave ValidateOptions() in one
// statement.
bool ForensicImageOptionsWdgt::Refuse(const QString &title, const QString &text)
{
    gApp.DialogParent = MainWindowWidget();
    const QRect area = MainWindowGeometry(geometry());
    gApp.ShowSmallMessageDlg(MsgIconWarning, title, text, 1, area, this);
    return false;
}

// Stops at the first failure, so the user sees one message at a time. Entries are tested first,
// then the file system, and the question about replacing files comes last, when nothing else can
// refuse. On false the imaging record is unchanged.
bool ForensicImageOptionsWdgt::ValidateOptions()
{
    const QString name = CaseNameLineEdit->text();
    const QString folder = SelectDestinationLineEdit->text();
    if (name.isEmpty())
        return Refuse(tr("Case Name"), tr("Enter case name to proceed."));
    if (folder.isEmpty())
        return Refuse(tr("Destination Path"), tr("Enter destination path to save case."));
    // The size matters only for a fragmented image; for a single file the disabled field is not
    // looked at.
    if (FragmentFileRadioButton->isChecked()) {
        const QString size = FragmentSizeLineEdit->text();
        if (size.isEmpty())
            return Refuse(tr("Fragment Size"), tr("Fragment size needs to be entered."));
        bool ok = false;
        // The validator lets a minus sign through, but a negative number fails the unsigned
        // conversion: "-600" is refused through ok, "499" by the limit, and "1500" passes.
        const quint64 megabytes = size.toULongLong(&ok, 10);
        if (!ok || megabytes < 500)
            return Refuse(tr("Fragment Size"), tr("Fragment size must be greater than 500 MB."));
    }
    // The case files are made inside the destination only, never beside it.
    if (!IsUsableCaseName(name))
        return Refuse(tr("Case Name"), tr("Enter a valid case name."));
    // Creating a file in a folder takes both write and search permission, hence the two flags.
    // access() wants the path in the encoding of the file system, which encodeName() supplies.
    const QByteArray nativeFolder = QFile::encodeName(folder);
    if (!QFileInfo(folder).isDir() || ::access(nativeFolder.constData(), W_OK | X_OK) != 0)
        return Refuse(tr("Destination Path"), tr("The destination folder cannot be written."));
    // Writing the image to the drive being imaged would change the evidence while it is read. The
    // test is left out when no drive is selected or no storage path is known for it.
    if (gApp.SelectedDrive) {
        const QString evidence = SourceStoragePath(gApp.SelectedDrive, false);
        if (!evidence.isEmpty() && platform::DestinationOverlapsSource(folder, evidence))
            return Refuse(tr("Destination Path"),
                          tr("The destination folder is on the evidence drive. Choose another drive."));
    }
    if (!ExistingCaseFiles(folder, name).isEmpty()) {
        gApp.DialogParent = MainWindowWidget();
        ExtendedMessageDlg dialog(gApp.GetCurrentPageId(), MsgIconQuestion, this);
        dialog.setObjectName(QStringLiteral("ReplaceCaseQuestion"));
        CenterWidgetOnRect(&dialog, MainWindowGeometry(geometry()));
        dialog.SetTitle(tr("Case Name"));
        dialog.textEdit->clear();
        dialog.textEdit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        dialog.textEdit->setFont(Roboto(10));
        dialog.textEdit->setPlainText(tr("Case files of this name exist in the destination. Replace them?"));
        // The dialog brings both button pairs; this question uses only Yes and No.
        dialog.ProceedButton->hide();
        dialog.CancelButton->hide();
        dialog.YesButton->show();
        dialog.NoButton->show();
        // Both conditions are needed for consent, so No and closing the dialog both keep the user
        // on the page. Yes removes no file here; it only lets the options be stored.
        if (dialog.exec() != QDialog::Accepted || !dialog.YesButton->isChecked())
            return false;
    }
    StoreOptions();
    return true;
}

// Copies the controls into the shared record without testing them again, so it relies on
// ValidateOptions() having passed, above all for the fragment size.
void ForensicImageOptionsWdgt::StoreOptions()
{
    ForensicImagingOptions &record = CurrentImagingOptions();
    record.FirstSector = gApp.SegmentStart;
    record.LastSector = gApp.SegmentEnd;
    record.OutputFormat = quint8(SelectImageTypeComboBox->currentIndex() == 1 ? ForensicImageDd : ForensicImageE01);
    // A list without a selection reports -1, which qBound turns into 0, that is no compression.
    // Best, at index 3, gives level 9.
    record.CompressionLevel = kCompressionLevels[qBound(0, SelectCompressionComboBox->currentIndex(), 3)];
    if (FragmentFileRadioButton->isChecked()) {
        record.SplitMode = ForensicSplitFragments;
        // toLongLong() makes this a 64-bit product; in 32 bits it would overflow from 2048 MB on.
        // 1500 MB becomes 1572864000 bytes.
        record.FragmentSizeBytes = FragmentSizeLineEdit->text().toLongLong() * 1048576;
    } else {
        // FragmentSizeBytes keeps whatever it held before, so a reader has to look at SplitMode
        // first.
        record.SplitMode = ForensicSplitNone;
    }
    record.HashCode = quint8(SelectImageHashComboBox->currentData().toInt());
    record.VerifyAfterCreation = VerfiyCreatedImageCheckBox->isChecked() ? 1 : 0;
    record.CaseName = CaseNameLineEdit->text();
    record.DestinationFolder = SelectDestinationLineEdit->text();
    // The record now holds the current segment range, taken over at the top of this method.
    gApp.SegmentRangeStale = false;
}

// --- Slots ---------------------------------------------------------------------------------------------

void ForensicImageOptionsWdgt::OnMousePressed()
{
    RaiseVisibleTopWindows();
}

void ForensicImageOptionsWdgt::OnBackPage()
{
    // The record is released before the page changes. Without a menu the page stays, but the
    // record is released all the same. The controls keep their values; clearing them is the work
    // of ResetOptions().
    ReleaseForensicImagingOptions();
    gApp.DialogParent = MainWindowWidget();
    if (PageMenuSteps *menu = MainWindowOptionMenu())
        menu->BackToForensicDriveList();
}

void ForensicImageOptionsWdgt::OnBrowseFolder()
{
    // Calling an empty std::function throws, so an unset one is treated like a cancelled dialog.
    // In both cases the folder chosen earlier stays.
    const QString chosen = m_askFolder ? m_askFolder(this) : QString();
    if (!chosen.isEmpty())
        SelectDestinationLineEdit->setText(chosen);
}

void ForensicImageOptionsWdgt::OnSingleFileRadioClicked()
{
    // The number is only disabled, not cleared, so it is there again when the user returns to
    // fragments.
    FragmentSizeLineEdit->setEnabled(false);
}

void ForensicImageOptionsWdgt::OnFragmentFileRadioClicked()
{
    FragmentSizeLineEdit->setEnabled(true);
}

void ForensicImageOptionsWdgt::OnSelectImageTypeChanged(int index)
{
    // Both image types start again at None, so going to DD and back to E01 does not bring back the
    // earlier level. For DD, index 1, the list is also locked, which makes StoreOptions() record
    // level 0.
    SelectCompressionComboBox->setCurrentIndex(0);
    SelectCompressionComboBox->setEnabled(index != 1);
    // sendEvent() delivers at once and does not take ownership, so the event can live on the
    // stack. The list has handled the leave before update() asks for the repaint.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(SelectImageTypeComboBox, &leave);
    SelectImageTypeComboBox->update();
}
