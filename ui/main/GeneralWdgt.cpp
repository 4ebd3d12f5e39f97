/*
 * Builds the page of general settings and keeps its controls, the stored settings and gApp in
 * step. The constructor makes the controls, stores missing defaults, wraps the form in the page
 * layout and places it for the language; LoadSettings then fills the controls from the stores. A
 * click on a check box or a new partition size ends in SaveSettings, which writes all of these
 * controls at once, so LoadSettings has to run before the first save. Language and theme are
 * stored on their own and come back to the page through changeEvent and the Apply methods.
 */
#include "ui/main/GeneralWdgt.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "core/window/WindowHelpers.h"
#include "platform/Platform.h"
#include "ui/kit/EditSizeWidget.h"
#include "ui/kit/KitStyles.h"
#include "ui/kit/PageShell.h"
#include "ui/main/FloatingPanels.h"
#include "ui/main/MainWindow.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QNetworkConfigurationManager>

#include <map>

namespace {

// Holds the one factory for the process, created on first use and returned by reference so that
// SetUpdateCheckerFactory can assign to it. It starts empty, and StartAutoUpdateCheck does nothing
// while it stays so.
GeneralWdgt::UpdateCheckerFactory &CheckerFactory()
{
    static GeneralWdgt::UpdateCheckerFactory factory;
    return factory;
}

// The network test the update check has always made; Qt marks the
// configuration manager deprecated without a replacement in Qt 5.
QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED
bool NetworkReachable()
{
    // The default configuration is asked first, and being merely defined is enough for a yes. Only
    // when it has none of the three states does the manager's own online flag decide.
    QNetworkConfigurationManager manager;
    const QNetworkConfiguration configuration = manager.defaultConfiguration();
    if (configuration.state() & (QNetworkConfiguration::Defined | QNetworkConfiguration::Discovered
                                 | QNetworkConfiguration::Active))
        return true;
    return manager.isOnline();
}
QT_WARNING_POP

GeneralWdgt::NetworkProbe &Probe()
{
    // Starts with the real network test, and SetNetworkProbe puts that test back when given an
    // empty probe, so the stored probe can be called without a check.
    static GeneralWdgt::NetworkProbe probe = NetworkReachable;
    return probe;
}

// Opens the settings kept under the product's registry path; on this page these are ThemeType,
// LanguageType and ResizeAppforDPI. Each call opens a store of its own that the caller owns, and
// writers end with Sync().
std::unique_ptr<platform::SettingsStore> ProductKey()
{
    return platform::Settings().Open(platform::SettingsLocationForRegistryPath(gApp.SettingsRegPath));
}

// Opens the store for the page's other settings, such as HideSmallDisk, SmallDiskSize and
// CheckForAutoUpdate. A key looked up in the wrong one of the two stores would count as missing
// and get its default.
std::unique_ptr<platform::SettingsStore> UserStore()
{
    return platform::Settings().Open(UserStoreLocation(gApp.Product));
}

// These English texts are also what SmallDiskSize stores, whatever the language of the page. Their
// order has to match the sector table in SizeEntrySectors, because both are reached by the same
// index.
const char *const kSizeEntries[] = {"64 MB", "128 MB", "512 MB", "1 GB", "2 GB", "4 GB", "8 GB"};
constexpr int kDefaultSizeEntry = 2; // "512 MB"

// The row number is the language number: it is stored as LanguageType and passed to
// SwitchLanguage, so a row must not be moved. The names are not translated and stay readable in
// every language.
const char *const kLanguageRows[kLanguageCount] = {"English",  "German", "French", "Italian",
                                                   "Spanish",  "Japanese", "Chinese", "Korean",
                                                   "Dutch",    "Portuguese Brazil", "Hindi"};

// The page's placed controls and their English rectangles (data product).
std::map<QString, QRect> EnglishLayout()
{
    // Each key is the object name that BuildForm gives a control, and ApplyLanguageLayout finds
    // the control by it. The numbers are design pixels before scaling by gApp.UiScale.
    return {
        {"DPICheckBox", QRect(0, 1, 711, 20)},          {"DPILabel", QRect(23, 22, 701, 30)},
        {"Line6", QRect(0, 55, 730, 1)},                {"ThumbPreviewCheckBox", QRect(0, 64, 711, 20)},
        {"ThumbPreviewLabel", QRect(23, 85, 720, 32)},  {"ThumbConvertCheckBox", QRect(0, 116, 721, 20)},
        {"ThumbConvertLabel", QRect(23, 137, 690, 32)}, {"FullVersionCheckBox", QRect(0, 167, 721, 20)},
        {"Line1", QRect(0, 218, 730, 1)},               {"HidePartitionCheckBox", QRect(0, 230, 340, 20)},
        {"PartitionHideComboBox", QRect(340, 230, 100, 20)}, {"HidePartitionLabel", QRect(23, 251, 690, 32)},
        {"SkipBadSectorsCheckBox", QRect(0, 281, 721, 20)}, {"Line2", QRect(0, 317, 730, 1)},
        {"SoftwareUpdateCheckBox", QRect(0, 335, 711, 20)}, {"Line3", QRect(0, 374, 730, 1)},
        {"LanguagesLabel", QRect(0, 394, 130, 20)},     {"LanguagesComboBox", QRect(150, 394, 142, 20)},
        {"Line4", QRect(0, 435, 730, 1)},               {"ProductThemeLabel", QRect(0, 454, 146, 20)},
        {"ProductThemeComboBox", QRect(150, 454, 100, 20)}, {"Line5", QRect(0, 496, 730, 1)},
    };
}

// Starts from the English rectangles and changes only what differs, in three steps: the shift
// shared by the other languages, the width of the partition check box, and the photo product's
// rows. Later steps overwrite earlier ones, so their order matters. A mistyped name here would
// just add a rectangle that no control uses.
std::map<QString, QRect> LayoutFor(int language, bool photo)
{
    std::map<QString, QRect> r = EnglishLayout();
    // The two thumbnail descriptions grow from 32 to 40 pixels, and the rows around them move up a
    // little to make room.
    if (language != LanguageEN) {
        r["DPICheckBox"].moveTop(0);
        r["DPILabel"].moveTop(20);
        r["Line6"].moveTop(45);
        r["ThumbPreviewCheckBox"].moveTop(52);
        r["ThumbPreviewLabel"].moveTop(70);
        r["ThumbPreviewLabel"].setHeight(40);
        r["ThumbConvertCheckBox"].moveTop(106);
        r["ThumbConvertLabel"].moveTop(124);
        r["ThumbConvertLabel"].setHeight(40);
        r["FullVersionCheckBox"].moveTop(162);
        r["HidePartitionLabel"].moveTop(250);
        r["SkipBadSectorsCheckBox"].moveTop(280);
    }
    // The size list begins where the check box ends, so one number sets both. In French the box is
    // 360 wide and the list starts at x = 360, against 340 in English.
    int checkWidth = 340;
    switch (language) {
    case LanguageFR:
        checkWidth = 360;
        // The French description is 40 high instead of 32. It starts at 250 and so ends at 290,
        // which is where the next check box is put.
        r["HidePartitionLabel"].setHeight(40);
        r["SkipBadSectorsCheckBox"].moveTop(290);
        break;
    case LanguageIT: checkWidth = 360; break;
    case LanguageJA: checkWidth = 280; break;
    case LanguageCN: checkWidth = 240; break;
    case LanguageKO: checkWidth = 300; break;
    case LanguageDU: checkWidth = 370; break;
    default: break;
    }
    r["HidePartitionCheckBox"].setWidth(checkWidth);
    r["PartitionHideComboBox"].moveLeft(checkWidth);
    // LoadSettings hides the partition rows for this product, so what lies below moves up into
    // their place: the bad-block check box goes from 281 to 232. This has to follow the language
    // step, or the French value of 290 would win.
    if (photo) {
        r["SkipBadSectorsCheckBox"].moveTop(232);
        r["Line2"].moveTop(268);
        r["SoftwareUpdateCheckBox"].moveTop(286);
        r["Line3"].moveTop(328);
        r["LanguagesLabel"].moveTop(350);
        r["LanguagesComboBox"].moveTop(350);
        r["Line4"].moveTop(395);
        r["ProductThemeLabel"].moveTop(416);
        r["ProductThemeComboBox"].moveTop(416);
        r["Line5"].moveTop(464);
    }
    return r;
}

// A scaled size in a style sheet: up to six significant digits.
QString SheetPixels(float designPixels)
{
    // For example, 24 design pixels at a scale of 1.25 give "30px". Fractions are kept here, while
    // the control rectangles are cut to whole pixels.
    return QString::number(double(designPixels * gApp.UiScale), 'g', 6) + QStringLiteral("px");
}

QString ThemeFolder()
{
    return ThemePictureFolder();
}

void SetGrey(QWidget *widget, int grey)
{
    SetWindowTextColor(widget, QColor(grey, grey, grey));
}

// The widget takes ownership of the effect and deletes the one it had before. LoadSettings can
// therefore call this again for the same label without effects piling up.
void SetOpacity(QWidget *widget, qreal opacity)
{
    auto *effect = new QGraphicsOpacityEffect(widget);
    effect->setOpacity(opacity);
    widget->setGraphicsEffect(effect);
}

} // namespace

// Untranslated entries, built once. The stored size text is looked up here, and the index found
// also selects the row of the combo and the sector count.
const QStringList &GeneralWdgt::SizeEntries()
{
    static const QStringList entries = [] {
        QStringList list;
        for (const char *entry : kSizeEntries)
            list << QLatin1String(entry);
        return list;
    }();
    return entries;
}

// Limits are counted in sectors of 512 bytes: index 2, "512 MB", gives 1048576 sectors, and
// 1048576 x 512 bytes is 512 MB. An index outside the table, such as the -1 of a failed indexOf,
// gives 0.
quint64 GeneralWdgt::SizeEntrySectors(int index)
{
    static const quint64 kSectors[] = {131072, 262144, 1048576, 2097152, 4194304, 8388608, 16777216};
    return index >= 0 && index < 7 ? kSectors[index] : 0;
}

void GeneralWdgt::SetUpdateCheckerFactory(UpdateCheckerFactory factory)
{
    CheckerFactory() = std::move(factory);
}

void GeneralWdgt::SetNetworkProbe(NetworkProbe probe)
{
    Probe() = probe ? std::move(probe) : NetworkProbe(NetworkReachable);
}

// The order of the calls matters. BuildForm makes the controls that the connections and
// InitControls use, and BuildPageFrame puts the finished form into the page.
GeneralWdgt::GeneralWdgt(QWidget *parent) : QMainWindow(parent)
{
    // A page of the main window's page area, not a window of its own
    // (QMainWindow always starts as one).
    setWindowFlags(Qt::Widget);
    setObjectName(QStringLiteral("GeneralWidget"));
    BuildForm();
    // activated and clicked are sent for user actions only, not for setCurrentIndex or setChecked.
    // Filling the controls from the stores therefore does not save or switch anything.
    connect(ProductThemeComboBox, QOverload<int>::of(&QComboBox::activated), this,
            &GeneralWdgt::OnCurrentIndexChanged);
    connect(LanguagesComboBox, QOverload<int>::of(&QComboBox::activated), this,
            &GeneralWdgt::OnCurrentLanguagesChanged);
    connect(PartitionHideComboBox, QOverload<int>::of(&QComboBox::activated), this,
            &GeneralWdgt::OnPartitionHideChanged);
    connect(SoftwareUpdateCheckBox, &QCheckBox::clicked, this, &GeneralWdgt::OnClicked);
    connect(SkipBadSectorsCheckBox, &QCheckBox::clicked, this, &GeneralWdgt::OnSkipBadSectorsChange);
    connect(ThumbPreviewCheckBox, &QCheckBox::clicked, this, &GeneralWdgt::OnThumbPreviewChange);
    connect(ThumbConvertCheckBox, &QCheckBox::clicked, this, &GeneralWdgt::OnThumbConvertChange);
    connect(FullVersionCheckBox, &QCheckBox::clicked, this, &GeneralWdgt::OnFullVersionChange);
    connect(HidePartitionCheckBox, &QCheckBox::clicked, this, &GeneralWdgt::OnHidePartitionsChange);
    connect(DPICheckBox, &QCheckBox::clicked, this, &GeneralWdgt::OnClickedResizeAppforDPI);
    InitControls();
    BuildPageFrame();
    ApplyLanguageLayout();
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    // The stored default hides partitions up to 512 MB: the limit follows
    // the stored settings from the start, not only after the first show.
    gApp.SmallDiskThreshold = 0;
    const std::unique_ptr<platform::SettingsStore> user = UserStore();
    if (user->Value(QStringLiteral("HideSmallDisk"), false).toBool()) {
        // A stored text that matches no entry gives index -1 and with it a threshold of 0.
        const int index = SizeEntries().indexOf(user->Value(QStringLiteral("SmallDiskSize")).toString());
        gApp.SmallDiskThreshold = qint64(SizeEntrySectors(index));
    }
}

// Creates the controls as direct children of the frame, without a layout; ApplyLanguageLayout
// gives them their places later. The frame itself has no parent until BuildPageFrame adds it to
// the page.
void GeneralWdgt::BuildForm()
{
    frame = new QFrame;
    frame->setObjectName(QStringLiteral("frame"));
    frame->setFrameShape(QFrame::NoFrame);
    // The reference parameter lets the helper fill the member pointer itself. The name has to
    // equal the key in EnglishLayout, otherwise the control is never placed. The checked state is
    // only a starting value until LoadSettings runs.
    const auto check = [this](QCheckBox *&box, const char *name, bool checked) {
        box = new QCheckBox(frame);
        box->setObjectName(QLatin1String(name));
        box->setFont(QFont(QStringLiteral("Roboto"), 10));
        box->setFocusPolicy(Qt::NoFocus);
        box->setChecked(checked);
    };
    const auto label = [this](QLabel *&made, const char *name, int points) {
        made = new QLabel(frame);
        made->setObjectName(QLatin1String(name));
        made->setFont(QFont(QStringLiteral("Roboto"), points));
    };
    const auto description = [&](QLabel *&made, const char *name) {
        label(made, name, 9);
        made->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        made->setWordWrap(true);
    };
    // The drop-down lists take keyboard focus (Tab, then the arrow keys or
    // Alt+Down), so a user without a mouse wheel can reach every entry.
    const auto combo = [this](QComboBox *&box, const char *name) {
        box = new QComboBox(frame);
        box->setObjectName(QLatin1String(name));
        box->setFont(QFont(QStringLiteral("Roboto"), 10));
        box->setFocusPolicy(Qt::StrongFocus);
    };
    check(DPICheckBox, "DPICheckBox", false);
    description(DPILabel, "DPILabel");
    label(Line6, "Line6", 9);
    check(ThumbPreviewCheckBox, "ThumbPreviewCheckBox", true);
    description(ThumbPreviewLabel, "ThumbPreviewLabel");
    check(ThumbConvertCheckBox, "ThumbConvertCheckBox", true);
    description(ThumbConvertLabel, "ThumbConvertLabel");
    check(FullVersionCheckBox, "FullVersionCheckBox", true);
    label(Line1, "Line1", 9);
    check(HidePartitionCheckBox, "HidePartitionCheckBox", true);
    combo(PartitionHideComboBox, "PartitionHideComboBox");
    description(HidePartitionLabel, "HidePartitionLabel");
    check(SkipBadSectorsCheckBox, "SkipBadSectorsCheckBox", false);
    label(Line2, "Line2", 9);
    check(SoftwareUpdateCheckBox, "SoftwareUpdateCheckBox", true);
    // Undoes the NoFocus set by the helper, so this is the one check box here that can be reached
    // with Tab.
    SoftwareUpdateCheckBox->setFocusPolicy(Qt::StrongFocus);
    label(Line3, "Line3", 9);
    label(LanguagesLabel, "LanguagesLabel", 10);
    combo(LanguagesComboBox, "LanguagesComboBox");
    label(Line4, "Line4", 9);
    label(ProductThemeLabel, "ProductThemeLabel", 10);
    combo(ProductThemeComboBox, "ProductThemeComboBox");
    label(Line5, "Line5", 9);
    // The controls have no text until this call.
    RetranslateForm();
}

// Sets the texts again in the current language, both at first build and after each language
// change. The size list is not covered: FillSizeCombo has to follow, as it does in changeEvent.
void GeneralWdgt::RetranslateForm()
{
    // The form's texts are looked up in the context "GeneralWidget", not in that of the class.
    // This local name hides the member function tr, which is why the title below calls
    // GeneralWdgt::tr in full.
    const auto tr = [](const char *text) { return QCoreApplication::translate("GeneralWidget", text); };
    DPICheckBox->setText(tr("Set application scaling as per system DPI"));
    DPILabel->setText(tr("The application will be scaled as per the DPI chosen in your system. Recommended while "
                         "using bigger monitors."));
    ThumbPreviewCheckBox->setText(tr("Show file preview instead of file icon"));
    ThumbPreviewLabel->setText(tr("This will show preview of files in thumbnail view instead of associated file "
                                  "icon. This may result in slower performance."));
    ThumbConvertCheckBox->setText(tr("Preview raw formats/corrupt files in safe mode"));
    ThumbConvertLabel->setText(tr("This option shows preview of raw formats/corrupt files in safe mode. It takes "
                                  "some additional time in processing."));
    FullVersionCheckBox->setText(tr("Show message before displaying preview of large files"));
    HidePartitionCheckBox->setText(tr("Hide partitions with size less than or equals to"));
    HidePartitionLabel->setText(tr("While searching for lost/deleted partitions, a number of small size "
                                   "lost/deleted partitions are listed."));
    SkipBadSectorsCheckBox->setText(tr("Skip bad blocks while creating drive image"));
    SoftwareUpdateCheckBox->setText(tr("Check for updates automatically"));
    LanguagesLabel->setText(tr("Select language"));
    ProductThemeLabel->setText(tr("Change theme"));
    // The first call comes from BuildForm, before BuildPageFrame has made the title.
    if (TitleLabel)
        TitleLabel->setText(GeneralWdgt::tr("General"));
}

// Refills the list in the current language. Clearing loses the selection and the first entry
// becomes current, so the caller has to select the wanted row again.
void GeneralWdgt::FillSizeCombo()
{
    PartitionHideComboBox->clear();
    for (const char *entry : kSizeEntries)
        PartitionHideComboBox->addItem(GeneralWdgt::tr(entry));
}

// Runs once, from the constructor. It stores a default only where the key is missing, so an
// existing choice is kept, and it fills the lists. Most check boxes get their stored state only in
// LoadSettings.
void GeneralWdgt::InitControls()
{
    const std::unique_ptr<platform::SettingsStore> user = UserStore();
    const std::unique_ptr<platform::SettingsStore> product = ProductKey();
    // On a first start hiding is switched on and the size is stored as "512 MB". Both keys are
    // written together, since ShowStoredHiding reads the size as soon as hiding is on.
    if (!user->Contains(QStringLiteral("HideSmallDisk"))) {
        user->SetValue(QStringLiteral("HideSmallDisk"), true);
        HidePartitionCheckBox->setChecked(true);
        PartitionHideComboBox->setEnabled(true);
        user->SetValue(QStringLiteral("SmallDiskSize"), QLatin1String(kSizeEntries[kDefaultSizeEntry]));
    }
    if (!user->Contains(QStringLiteral("SkipBadSectorsInImaging"))) {
        user->SetValue(QStringLiteral("SkipBadSectorsInImaging"), false);
        SkipBadSectorsCheckBox->setChecked(false);
    }
    if (!product->Contains(QStringLiteral("ResizeAppforDPI"))) {
        product->SetValue(QStringLiteral("ResizeAppforDPI"), true);
        DPICheckBox->setChecked(true);
    }
    if (!user->Contains(QStringLiteral("CheckForAutoUpdate")))
        user->SetValue(QStringLiteral("CheckForAutoUpdate"), true);
    ApplyThemeStyleSheets();
    // The combos get the same filter in ApplyThemeStyleSheets, when their line edits are made.
    for (QCheckBox *box : CheckBoxes())
        box->installEventFilter(this);

    FillSizeCombo();
    for (const char *theme : {"Vibrant", "Dark", "Light"})
        ProductThemeComboBox->addItem(QLatin1String(theme));
    for (const char *language : kLanguageRows)
        LanguagesComboBox->addItem(QLatin1String(language));
    const int themeType = product->Value(QStringLiteral("ThemeType"), 0).toInt();
    // Stored themes count from 1 and rows from 0: 2 selects row 1 (Dark) and 3 selects row 2
    // (Light). A stored 1, a missing value or any other number selects row 0 (Vibrant).
    ProductThemeComboBox->setCurrentIndex(themeType == 2 ? 1 : themeType == 3 ? 2 : 0);
    bool ok = false;
    const int language = product->Value(QStringLiteral("LanguageType")).toInt(&ok);
    // A missing, non-numeric or out-of-range value is replaced in the store by 0, the English row,
    // so the next start reads a valid number.
    if (ok && language >= 0 && language < kLanguageCount) {
        LanguagesComboBox->setCurrentIndex(language);
    } else {
        product->SetValue(QStringLiteral("LanguageType"), 0);
        LanguagesComboBox->setCurrentIndex(0);
    }
    user->Sync();
    product->Sync();
    for (QLabel *text : {DPILabel, ThumbPreviewLabel, ThumbConvertLabel, HidePartitionLabel})
        SetOpacity(text, 0.6);
}

// Wraps the form in the page: the title above, the frame below, both in a grid on a background
// label that becomes the central widget. The title, the frame and the nested layouts get their
// parents here, which also settles who deletes them.
void GeneralWdgt::BuildPageFrame()
{
    setAttribute(Qt::WA_TranslucentBackground);
    frame->setAttribute(Qt::WA_TranslucentBackground);
    TitleLabel = new QLabel(GeneralWdgt::tr("General"));
    TitleLabel->setObjectName(QStringLiteral("TitleLabel"));
    TitleLabel->setFont(QFont(QStringLiteral("Roboto"), 16));
    TitleLabel->setAlignment(Qt::AlignCenter);
    TitleLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    ApplyThemePalette();

    const float s = gApp.UiScale;
    const auto bare = [](QGridLayout *grid) {
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSpacing(0);
        return grid;
    };
    auto *titleGrid = bare(new QGridLayout);
    titleGrid->addWidget(TitleLabel, 0, 0);
    // The empty second column takes the spare width, so the title stays at the left although its
    // text is centred in its label.
    titleGrid->setColumnStretch(1, 1);
    auto *column = bare(new QGridLayout);
    column->setRowMinimumHeight(0, int(30.0f * s));
    column->addLayout(titleGrid, 1, 0);
    column->setRowMinimumHeight(2, int(30.0f * s));
    column->addWidget(frame, 3, 0);
    column->setRowMinimumHeight(4, int(60.0f * s));
    // The last row takes all spare height. Without it a taller window would spread the title and
    // the form apart.
    column->setRowStretch(5, 1);

    auto *background = new QLabel(this);
    background->setObjectName(QStringLiteral("PageBackground"));
    background->setScaledContents(true);
    m_pMaximizedSpacer = new QLabel(background);
    m_pMaximizedSpacer->setFixedSize(int(1.0f * s), int(30.0f * s));
    m_pMaximizedSpacer->hide();
    auto *outer = bare(new QGridLayout(background));
    // Keeps 260 design pixels free at the left, the side over which the option menu floats.
    outer->setColumnMinimumWidth(0, int(260.0f * s));
    outer->addWidget(m_pMaximizedSpacer, 0, 1);
    outer->addLayout(column, 0, 2);
    outer->setColumnMinimumWidth(3, int(40.0f * s));
    setCentralWidget(background);
}

// The list behind the shared sheet and the click filter. A new check box has to be added here as
// well as to BuildForm and EnglishLayout.
QList<QCheckBox *> GeneralWdgt::CheckBoxes() const
{
    return {ThumbPreviewCheckBox,   ThumbConvertCheckBox,   FullVersionCheckBox, HidePartitionCheckBox,
            SoftwareUpdateCheckBox, SkipBadSectorsCheckBox, DPICheckBox};
}

// Used by eventFilter to recognise the lists, their line edits and their popup views.
QList<QComboBox *> GeneralWdgt::Combos() const
{
    return {PartitionHideComboBox, LanguagesComboBox, ProductThemeComboBox};
}

// --- Loading and saving ----------------------------------------------------------------

void GeneralWdgt::LoadSettings()
{
    // Separators are drawn at a fifth of full opacity. The pictures themselves come from
    // ApplyThemeSeparators just below.
    for (QLabel *line : {Line1, Line2, Line3, Line4, Line5, Line6}) {
        line->setScaledContents(true);
        SetOpacity(line, 0.2);
    }
    ApplyThemeSeparators();
    // Cleared first, because ShowStoredHiding sets the limit only when hiding is on and the stored
    // size is known.
    gApp.SmallDiskThreshold = 0;
    const std::unique_ptr<platform::SettingsStore> user = UserStore();
    const std::unique_ptr<platform::SettingsStore> product = ProductKey();
    if (!ShowStoredHiding(*user)) {
        HidePartitionCheckBox->setChecked(false);
        PartitionHideComboBox->setEnabled(false);
    }
    // Shows one stored flag in its box. A missing key is first stored with the value of missing,
    // so store and box agree from then on. With inverted the box shows the opposite of what is
    // stored.
    const auto load = [](platform::SettingsStore &store, const char *key, bool missing, QCheckBox *box,
                         bool inverted = false) {
        const QString name = QLatin1String(key);
        if (!store.Contains(name)) {
            store.SetValue(name, missing);
            box->setChecked(inverted ? !missing : missing);
            return;
        }
        const bool value = store.Value(name).toBool();
        box->setChecked(inverted ? !value : value);
    };
    load(*user, "CheckForAutoUpdate", true, SoftwareUpdateCheckBox);
    load(*user, "ShowThumbPreview", true, ThumbPreviewCheckBox);
    load(*user, "SkipBadSectorsInImaging", false, SkipBadSectorsCheckBox);
    // The key means "do not ask" and the box means "show the message", so the two are opposites: a
    // missing key is stored as false and the box is checked.
    load(*user, "FullDonotAskAgain", false, FullVersionCheckBox, true);
    load(*product, "ResizeAppforDPI", true, DPICheckBox);
    // These three settings have no control on this page; only their defaults are put in place when
    // the keys are missing.
    if (!user->Contains(QStringLiteral("LargeFileSizeValue")))
        user->SetValue(QStringLiteral("LargeFileSizeValue"), qint64(104857600));
    if (!user->Contains(QStringLiteral("DuplicateFileSizeValue")))
        user->SetValue(QStringLiteral("DuplicateFileSizeValue"), qint64(1048576));
    if (!user->Contains(QStringLiteral("ShowPreviewDuringScanning")))
        user->SetValue(QStringLiteral("ShowPreviewDuringScanning"), false);
    load(*user, "CovertThumbPreview", true, ThumbConvertCheckBox);
    user->Sync();
    product->Sync();
    // The hidden rows leave no gap, because LayoutFor moves the rows below them up for this
    // product.
    const bool photo = gApp.Product == ProductPhotoRecovery;
    for (QWidget *row : std::initializer_list<QWidget *>{HidePartitionCheckBox, PartitionHideComboBox,
                                                         HidePartitionLabel})
        row->setVisible(!photo);
}

// Shows the stored partition limit and copies it to gApp. When hiding is off it returns false and
// touches nothing, because its callers differ there: LoadSettings only clears and disables the
// controls, while changeEvent also resets the size.
bool GeneralWdgt::ShowStoredHiding(platform::SettingsStore &user)
{
    if (!user.Value(QStringLiteral("HideSmallDisk"), false).toBool())
        return false;
    HidePartitionCheckBox->setChecked(true);
    PartitionHideComboBox->setEnabled(true);
    // Compared case-sensitively: a text that matches no entry leaves the
    // selection and the limit as they are.
    const int index = SizeEntries().indexOf(user.Value(QStringLiteral("SmallDiskSize")).toString());
    if (index >= 0) {
        PartitionHideComboBox->setCurrentIndex(index);
        gApp.SmallDiskThreshold = qint64(SizeEntrySectors(index));
    }
    return true;
}

// Writes the page's check boxes and the partition size in one go, whichever of them was changed.
// Language and theme are not written here; their own handlers store them.
void GeneralWdgt::SaveSettings()
{
    // Stays 0 unless hiding is on and the shown size is found in the table below.
    gApp.SmallDiskThreshold = 0;
    const std::unique_ptr<platform::SettingsStore> user = UserStore();
    const std::unique_ptr<platform::SettingsStore> product = ProductKey();
    if (HidePartitionCheckBox->isChecked()) {
        user->SetValue(QStringLiteral("HideSmallDisk"), true);
        // The combo shows translated text, so each entry is translated again for the comparison
        // and the English one is stored. Choosing the third entry stores "512 MB" and sets the
        // limit to 1048576 sectors in any language. This works only while the list is filled in
        // the current language.
        const QString shown = PartitionHideComboBox->currentText();
        for (int i = 0; i < SizeEntries().size(); ++i) {
            if (shown == GeneralWdgt::tr(kSizeEntries[i])) {
                user->SetValue(QStringLiteral("SmallDiskSize"), SizeEntries().at(i));
                gApp.SmallDiskThreshold = qint64(SizeEntrySectors(i));
                break;
            }
        }
    } else {
        // The stored size is left alone, so ShowStoredHiding can select it again after hiding is
        // switched back on.
        user->SetValue(QStringLiteral("HideSmallDisk"), false);
    }
    user->SetValue(QStringLiteral("CheckForAutoUpdate"), SoftwareUpdateCheckBox->isChecked());
    user->SetValue(QStringLiteral("ShowThumbPreview"), ThumbPreviewCheckBox->isChecked());
    user->SetValue(QStringLiteral("SkipBadSectorsInImaging"), SkipBadSectorsCheckBox->isChecked());
    product->SetValue(QStringLiteral("ResizeAppforDPI"), DPICheckBox->isChecked());
    user->SetValue(QStringLiteral("FullDonotAskAgain"), !FullVersionCheckBox->isChecked());
    user->SetValue(QStringLiteral("ShowPreviewDuringScanning"), false);
    user->SetValue(QStringLiteral("CovertThumbPreview"), ThumbConvertCheckBox->isChecked());
    user->Sync();
    product->Sync();
}

// --- Language, theme and the update check -----------------------------------------------

void GeneralWdgt::SwitchLanguage(int language)
{
    // Has to come before the translators change: Qt sends the language event during each
    // successful removal or installation, and the layout made in changeEvent already asks for the
    // active language.
    SetLanguageFlags(language);
    const std::unique_ptr<platform::SettingsStore> product = ProductKey();
    product->SetValue(QStringLiteral("LanguageType"), language);
    product->Sync();
    CopyLanguageToSiblings(language);
    LanguagesComboBox->setCurrentIndex(language);
    // Out with every language's pair (the chosen one too: installing it
    // again would list it twice), then the chosen pair, Qt's first, so that
    // the program's own texts are looked up first.
    bool announced = false;
    // The call stands to the left of ||, so it runs for every translator even after one removal
    // has succeeded. Swapping the sides would leave the rest installed.
    for (size_t i = 1; i < gApp.Translators.size(); ++i)
        announced = QCoreApplication::removeTranslator(&gApp.Translators[i]) || announced;
    const int own = ProgramTranslatorIndex(language);
    // Qt's own texts are English already, so English needs only the program's translator. For the
    // other languages Qt's catalogue lies one index before the program's.
    if (language != LanguageEN)
        announced = QCoreApplication::installTranslator(&gApp.Translators[size_t(own - 1)]) || announced;
    announced = QCoreApplication::installTranslator(&gApp.Translators[size_t(own)]) || announced;
    // Qt announces a language change only for catalogues that hold texts;
    // the layouts follow the language flags all the same.
    if (!announced) {
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(QCoreApplication::instance(), &change);
    }
}

// Writes the chosen language to the keys of related products as well. Which keys these are depends
// on the running product; for any product but the two tested the list stays empty and nothing is
// written.
void GeneralWdgt::CopyLanguageToSiblings(int language)
{
    static const char *const kData[] = {
        R"(HKEY_LOCAL_MACHINE\Software\Wow6432Node\Salvorix\Zaro Roravuzo\Spindlewarde for Windows)",
        R"(HKEY_LOCAL_MACHINE\Software\Wow6432Node\Salvorix\Zaro Roravuzo\Mendolith)",
        R"(HKEY_LOCAL_MACHINE\Software\Wow6432Node\Salvorix\Zaro Roravuzo\Kinoveld)"};
    static const char *const kPhoto[] = {R"(HKEY_LOCAL_MACHINE\Software\Wow6432Node\Salvorix\Photo Zozozudi\Mendolith)",
                                         R"(HKEY_LOCAL_MACHINE\Software\Wow6432Node\Salvorix\Photo Zozozudi\Kinoveld)"};
    QList<const char *> keys;
    if (gApp.Product == ProductDataRecovery)
        keys = {kData[0], kData[1], kData[2]};
    else if (gApp.Product == ProductPhotoRecovery)
        keys = {kPhoto[0], kPhoto[1]};
    for (const char *key : keys) {
        const std::unique_ptr<platform::SettingsStore> store =
            platform::Settings().Open(platform::SettingsLocationForRegistryPath(QLatin1String(key)));
        store->SetValue(QStringLiteral("LanguageType"), language);
        store->Sync();
    }
}

// First step of each combo handler: later dialogs get the main window as their parent, and an open
// More Tools panel is closed. Both pointers are tested, so the page also works without a main
// window.
void GeneralWdgt::PrepareForComboChange()
{
    gApp.DialogParent = gApp.MainWnd;
    if (gApp.MainWnd && gApp.MainWnd->MoreToolsPanel && gApp.MainWnd->MoreToolsPanel->isVisible())
        gApp.MainWnd->MoreToolsPanel->OnClose();
}

// Sends the combo a leave event by hand so that it gives up its hover look once its list has
// closed, then repaints it at once.
void GeneralWdgt::DropHover(QComboBox *combo)
{
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(combo, &leave);
    combo->repaint();
}

// The switch comes before the save: the language event refills the size list, and SaveSettings
// compares the shown size with texts of the new language. An index outside the table skips the
// switch but still saves.
void GeneralWdgt::OnCurrentLanguagesChanged(int index)
{
    PrepareForComboChange();
    if (index >= 0 && index < kLanguageCount)
        SwitchLanguage(index);
    SaveSettings();
    DropHover(LanguagesComboBox);
}

// Finds the theme by the text of the row, which is not translated, so the order of the rows does
// not matter here. InitControls, however, relies on that order when it selects the stored theme.
void GeneralWdgt::OnCurrentIndexChanged(int)
{
    PrepareForComboChange();
    const QString text = ProductThemeComboBox->currentText();
    int themeType = 0;
    quint8 theme = 0;
    if (text == QLatin1String("Vibrant")) {
        themeType = 1;
        theme = ThemeVibrant;
    } else if (text == QLatin1String("Dark")) {
        themeType = 2;
        theme = ThemeDark;
    } else if (text == QLatin1String("Light")) {
        themeType = 3;
        theme = ThemeLight;
    }
    // 0 means that no name matched; the stored and the current theme then stay as they are.
    if (themeType) {
        const std::unique_ptr<platform::SettingsStore> product = ProductKey();
        product->SetValue(QStringLiteral("ThemeType"), themeType);
        product->Sync();
        // Set before anything is restyled, since the Apply methods read the theme from gApp.
        gApp.Theme = theme;
    }
    gApp.DialogParent = gApp.MainWnd;
    // The main window dresses itself, its panels and every page, this one
    // among them; a page without a main window dresses itself.
    if (gApp.MainWnd) {
        gApp.MainWnd->ApplyTheme();
    } else {
        ApplyThemePalette();
        ApplyThemeSeparators();
        ApplyThemeStyleSheets();
    }
    SaveSettings();
    DropHover(ProductThemeComboBox);
}

// Starts the update check when the user allows it, a factory is set and the network test succeeds,
// asked in that order. A missing setting counts as off here, but InitControls has stored true for
// a first start.
void GeneralWdgt::StartAutoUpdateCheck()
{
    if (!UserStore()->Value(QStringLiteral("CheckForAutoUpdate"), false).toBool())
        return;
    // Without the update checker nothing asks the network.
    if (!CheckerFactory() || !Probe()())
        return;
    QObject *checker = CheckerFactory()(this);
    // The checker may be a plain object or a widget; a widget is hidden. For a null result the
    // cast gives null and nothing more happens.
    if (auto *widget = qobject_cast<QWidget *>(checker))
        widget->hide();
}

// --- Slots -------------------------------------------------------------------------------

void GeneralWdgt::OnPartitionHideChanged(int)
{
    PrepareForComboChange();
    SaveSettings();
    DropHover(PartitionHideComboBox);
}

void GeneralWdgt::OnClicked(bool)
{
    SaveSettings();
}

void GeneralWdgt::OnSkipBadSectorsChange(bool)
{
    SaveSettings();
}

void GeneralWdgt::OnThumbPreviewChange(bool)
{
    SaveSettings();
}

void GeneralWdgt::OnThumbConvertChange(bool)
{
    SaveSettings();
}

void GeneralWdgt::OnFullVersionChange(bool)
{
    SaveSettings();
}

// The size can be chosen only while hiding is on. The save then stores the shown size and sets the
// limit, or sets the limit to 0 when the box was cleared.
void GeneralWdgt::OnHidePartitionsChange(bool checked)
{
    PartitionHideComboBox->setEnabled(checked);
    SaveSettings();
}

void GeneralWdgt::OnButtonPressed()
{
    RaiseVisibleTopWindows();
}

// Removes any selection at once, so the read-only text never stays highlighted. The line edit
// exists by then, because this is connected only after the combo was made editable.
void GeneralWdgt::OnPartitionHideComboSelectionChanged()
{
    PartitionHideComboBox->lineEdit()->deselect();
}

void GeneralWdgt::OnLanguagesComboSelectionChanged()
{
    LanguagesComboBox->lineEdit()->deselect();
}

void GeneralWdgt::OnProductThemeComboSelectionChanged()
{
    ProductThemeComboBox->lineEdit()->deselect();
}

// The choice is stored first and the message then asks for a restart; nothing on the page is
// rescaled here. The dialog gets the main window's geometry, or the page's own when there is none.
void GeneralWdgt::OnClickedResizeAppforDPI(bool)
{
    SaveSettings();
    gApp.DialogParent = gApp.MainWnd;
    const QRect area = gApp.MainWnd ? gApp.MainWnd->geometry() : geometry();
    gApp.ShowSmallMessageDlg(2, GeneralWdgt::tr("Restart app"),
                             GeneralWdgt::tr("Restart app to let the changes take effect."), 0, area,
                             gApp.MainWnd ? static_cast<QWidget *>(gApp.MainWnd) : this);
}

// Serves the check boxes, the combos, their line edits and their popup views. Only the click that
// opens a list is swallowed; every other event goes on to its receiver.
bool GeneralWdgt::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        const auto *press = static_cast<QMouseEvent *>(event);
        // The casts give null for an object of another type, and neither list holds null, so such
        // an object does not count as a control.
        const bool control = CheckBoxes().contains(qobject_cast<QCheckBox *>(watched))
                             || Combos().contains(qobject_cast<QComboBox *>(watched));
        if (control && (press->button() == Qt::LeftButton || press->button() == Qt::RightButton))
            RaiseVisibleTopWindows();
        for (QComboBox *combo : Combos()) {
            // The line edit is not in either list above, so the windows are raised here instead.
            // Returning true keeps the press from the line edit, and a disabled combo does not
            // open.
            if (watched == combo->lineEdit() && press->button() == Qt::LeftButton && combo->isEnabled()) {
                RaiseVisibleTopWindows();
                combo->setFocus(Qt::MouseFocusReason);
                combo->showPopup();
                return true;
            }
        }
    } else if (event->type() == QEvent::FocusOut) {
        // When an open list loses the focus it is closed, and the combo also drops its hover look.
        for (QComboBox *combo : Combos()) {
            if (watched == combo->view() && combo->view()->isVisible()) {
                combo->hidePopup();
                DropHover(combo);
            }
        }
    }
    return false;
}

// Translates the page again after a language change. Events that arrive before BuildPageFrame has
// made the title are only passed on, as the page is not complete until then.
void GeneralWdgt::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange && TitleLabel) {
        RetranslateForm();
        FillSizeCombo();
        const std::unique_ptr<platform::SettingsStore> user = UserStore();
        // The refill has put the list on its first entry. With hiding on, the stored size is
        // selected again; with hiding off, both the list and the stored size go back to "512 MB".
        if (!ShowStoredHiding(*user)) {
            PartitionHideComboBox->setCurrentIndex(kDefaultSizeEntry);
            user->SetValue(QStringLiteral("SmallDiskSize"), QLatin1String(kSizeEntries[kDefaultSizeEntry]));
            user->Sync();
            HidePartitionCheckBox->setChecked(false);
            PartitionHideComboBox->setEnabled(false);
        }
        ApplyLanguageLayout();
    }
    QMainWindow::changeEvent(event);
}

// --- Layout and looks --------------------------------------------------------------------

void GeneralWdgt::ApplyLanguageLayout()
{
    const float s = gApp.UiScale;
    // The controls are placed without a layout, so the frame cannot work out its own size. This
    // minimum makes the page's grid leave enough room for them.
    frame->setMinimumSize(int(731.0f * s), int(521.0f * s));
    // Cuts to whole pixels: a width of 711 at a scale of 1.25 is 888.75 and becomes 888.
    const auto scaled = [s](int v) { return int(float(v) * s); };
    for (const auto &place : LayoutFor(ActiveLanguage(), gApp.Product == ProductPhotoRecovery)) {
        auto *widget = frame->findChild<QWidget *>(place.first, Qt::FindDirectChildrenOnly);
        if (!widget)
            continue;
        const QRect &r = place.second;
        widget->setGeometry(scaled(r.x()), scaled(r.y()), scaled(r.width()), scaled(r.height()));
    }
}

// Text colours by theme: dark grey titles and black descriptions on Light, white and light grey on
// the others. The descriptions look fainter still through the 0.6 opacity set in InitControls.
void GeneralWdgt::ApplyThemePalette()
{
    const bool light = gApp.Theme == ThemeLight;
    for (QWidget *title : std::initializer_list<QWidget *>{TitleLabel, LanguagesLabel, ProductThemeLabel}) {
        if (title)
            SetGrey(title, light ? 19 : 255);
    }
    for (QLabel *text : {DPILabel, ThumbPreviewLabel, ThumbConvertLabel, HidePartitionLabel})
        SetGrey(text, light ? 0 : 223);
}

void GeneralWdgt::ApplyThemeSeparators()
{
    const QString folder = ThemeFolder();
    // Line6 uses picture 1 a second time, so five pictures serve six lines.
    const std::pair<QLabel *, int> lines[] = {{Line1, 1}, {Line2, 2}, {Line3, 3}, {Line4, 4}, {Line5, 5}, {Line6, 1}};
    for (const auto &line : lines) {
        line.first->setPixmap(QPixmap(folder + QStringLiteral("img_GeneralSep%1.png").arg(line.second)));
        line.first->setScaledContents(true);
    }
}

// Applies the theme's sheets to the combos and check boxes. It runs again on a theme change, so
// the one-time work on each combo is guarded by tests below.
void GeneralWdgt::ApplyThemeStyleSheets()
{
    // The main window's frame sheet has no selector and would draw its
    // border around every label of the page, and its gradient inside each
    // one: squeezed into a label's height, a dark strip over the page.
    setStyleSheet(QStringLiteral("QLabel{border: 0px; background: transparent;}"));
    const QString folder = ThemeFolder();
    // The first value applies to Vibrant and to any theme that is neither Dark nor Light.
    const char *border = "#9AB1BC";
    if (gApp.Theme == ThemeDark)
        border = "#6E6E6E";
    else if (gApp.Theme == ThemeLight)
        border = "#444444";
    const QString text = gApp.Theme == ThemeLight ? QStringLiteral("#000000") : QStringLiteral("#FFFFFF");
    const QString comboSheet =
        GeneralComboSheet(QLatin1String(border), text, SheetPixels(24.0f), SheetPixels(20.0f), folder);
    const QString listSheet = GeneralComboListSheet(gApp.Theme == ThemeLight);
    const std::pair<QComboBox *, void (GeneralWdgt::*)()> combos[] = {
        {PartitionHideComboBox, &GeneralWdgt::OnPartitionHideComboSelectionChanged},
        {LanguagesComboBox, &GeneralWdgt::OnLanguagesComboSelectionChanged},
        {ProductThemeComboBox, &GeneralWdgt::OnProductThemeComboSelectionChanged},
    };
    for (const auto &entry : combos) {
        QComboBox *combo = entry.first;
        combo->setStyleSheet(comboSheet);
        QAbstractItemView *view = combo->view();
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        // The list sits in a popup window of its own. On Windows a translucent background needs a
        // frameless window, so the flags and the attribute belong together.
        QWidget *popup = view->window();
        popup->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
        popup->setAttribute(Qt::WA_TranslucentBackground);
        view->setStyleSheet(listSheet);
        // The view does not take ownership of a delegate, so the view is made its parent and
        // deletes it. The test avoids adding another one at each theme change.
        if (!qobject_cast<PopupItemDelegate *>(view->itemDelegate()))
            view->setItemDelegate(new PopupItemDelegate(view));
        // An editable combo has a line edit whose text can be aligned, and read-only keeps the
        // user from typing into it. The block runs once per combo; a second run would connect the
        // slot twice.
        if (!combo->isEditable()) {
            combo->setEditable(true);
            combo->lineEdit()->setReadOnly(true);
            combo->lineEdit()->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
            combo->lineEdit()->setFont(combo->font());
            connect(combo->lineEdit(), &QLineEdit::selectionChanged, this, entry.second);
            combo->installEventFilter(this);
            // The read-only text covers most of the combo: a click on it
            // opens the list as a click on the arrow does.
            combo->lineEdit()->installEventFilter(this);
            view->installEventFilter(this);
        }
    }
    // Each half fills its own placeholders before the two are joined: %1 is the indicator size in
    // the first and the text colour in the second, where %2 is the picture folder.
    const QString checkSheet =
        QStringLiteral("QCheckBox::indicator { width: %1; height: %1;}").arg(SheetPixels(16.0f))
        + QStringLiteral("QCheckBox{background-color: transparent; border: 0px; spacing: 10px; color: %1;}"
                         "QCheckBox::indicator:checked{image: url(%2img_Select.png);}"
                         "QCheckBox::indicator:checked:disabled{image: url(%2img_SelectDisabled.png);}"
                         "QCheckBox::indicator:unchecked{image: url(%2img_Unselect.png);}"
                         "QCheckBox::indicator:unchecked:disabled{image: url(%2img_UnselectDisabled.png);}")
              .arg(text, folder);
    for (QCheckBox *box : CheckBoxes())
        box->setStyleSheet(checkSheet);
}
