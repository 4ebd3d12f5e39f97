/*
 * Lets the user edit the saving options kept in gApp: zip mode, handling of deleted files and a
 * list of file patterns. RunSavingSettingsWindow creates the dialog, has three Load methods copy
 * gApp into the widgets and shows it; OnOk later copies the widgets' state back. The constructor
 * connects the slots before anything is loaded, so loading a ticked zip box already runs its slot.
 * While the window is open the patterns live twice, as rows of listWidget and as strings in
 * m_extensions, and the methods that change one change the other as well.
 */
#include "ui/results/SavingSettingsWindow.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "core/window/MainWindowLink.h"
#include "core/window/WindowHelpers.h"
#include "ui/kit/KitGeometry.h"
#include "ui/kit/KitStyles.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QListWidget>
#include <QRadioButton>
#include <QScrollBar>

namespace {

// QT_TRANSLATE_NOOP only marks the texts for translation; Categories() translates them when they
// are needed. A translation has to keep the shape Name(pattern,pattern), with a plain "(" that
// appears nowhere earlier and one closing character at the end, because AddFilterFileToList cuts
// the patterns out of the displayed text. The order matters too: Categories() picks entries by
// index.
const char *const kCategories[] = {
    QT_TRANSLATE_NOOP("SavingSettingsWindow",
                      "Document Files(*.doc,*.xls,*.ppt,*.docx,*.xlsx,*.pptx,*.cwk,*.qbb,*.pdf,*.qxd,*.qxp)"),
    QT_TRANSLATE_NOOP("SavingSettingsWindow", "Web Documents(*.html,*.htm,*.stm,*.shtml)"),
    QT_TRANSLATE_NOOP("SavingSettingsWindow",
                      "Graphics Files(*.nef,*.crw,*.cr2,*.orf,*.sr2,*.srw,*.k25,*.kdc,*.dcr,*.raf,*.mrw,*.pef,*.x3f,"
                      "*.jpeg,*.jpg,*.tiff,*.tif,*.iiq,*.bmp,*.png,*.gif,*.xcf,*.pat,*.bay)"),
    QT_TRANSLATE_NOOP("SavingSettingsWindow", "Compressed Files(*.zip,*.sit,*.sitx,*.bz2,*.rar,*.hqx,*.tar)"),
    QT_TRANSLATE_NOOP("SavingSettingsWindow", "Programming Files(*.c,*.cpp,*.h,*.m,*.ui,*.nib,*.qrc,*.pro,*.pch)"),
    QT_TRANSLATE_NOOP("SavingSettingsWindow", "Video Files(*.avi,*.mp4,*.wmv,*.mov)"),
    QT_TRANSLATE_NOOP("SavingSettingsWindow",
                      "Audio Files(*.wav,*.mp3,*.aiff,*.rps,*.midi,*.m4a,*.au,*.ogg,*.wma,*.rfl,*.rns)"),
    QT_TRANSLATE_NOOP("SavingSettingsWindow", "Application Files(*.fla,*.psd,*.ai,*.indd,*.eps,*.swf,*.ics,*.scpt)"),
};

// One language's row: the widths and places the table varies.
struct LayoutValues
{
    // The rows in Geometry() fill these fields by position, so inserting or moving a field means
    // changing all rows. Since the numbers are all ints, the compiler would not notice a swap.
    LanguageSet languages;
    int zipBox, zipButtons, deletedX, deletedW, onlyX, onlyW, hintY, hintH, comboY, listY, listH, includeW,
        removeFilterX, removeFilterW, filterTabW;
};

// Expands one language's numbers into the full list of rectangles. Coordinates are relative to the
// parent widget: CreateZipCheckBox at 20, 33 is measured from the corner of CompressionFrame, not
// of the dialog. The three page frames have the same rectangle and lie on top of each other, so
// just one may be visible at a time. RemoveButton sits 34 pixels below AddButton: with comboY 76
// it lands at 110.
GeometryRow Row(const LayoutValues &v)
{
    return {v.languages,
            QSize(426, 425),
            {{"m_pBackgroundFrame", QRect(0, 0, 426, 425), false},
             {"m_pTitleLabel", QRect(0, 0, 426, 30), false},
             {"CompressionTabButton", QRect(66, 50, 100, 27), false},
             {"ZozozudiTabButton", QRect(166, 50, 100, 27), false},
             {"AddFilterTabButton", QRect(266, 50, v.filterTabW, 27), false},
             {"CompressionFrame", QRect(15, 95, 400, 283), false},
             {"ZozozudiFrame", QRect(15, 95, 400, 283), false},
             {"AddFilterFrame", QRect(15, 95, 400, 283), false},
             {"OkButton", QRect(236, 388, 84, 20), true},
             {"CancelButton", QRect(332, 388, 84, 20), true},
             {"CreateZipCheckBox", QRect(20, 33, v.zipBox, 17), true},
             {"ZipIndividualRadioButton", QRect(52, 64, v.zipButtons, 20), true},
             {"ZipSingleRadionButton", QRect(52, 94, v.zipButtons, 20), true},
             {"ExcludeDeletedRadioButton", QRect(v.deletedX, 34, v.deletedW, 17), true},
             {"IncludeDeletedRadioButton", QRect(v.deletedX, 64, v.deletedW, 17), true},
             {"DeletedOnlyRadioButton", QRect(v.onlyX, 94, v.onlyW, 17), true},
             {"FilterHintLabel", QRect(16, v.hintY, 355, v.hintH), true},
             {"AddFilterComboBox", QRect(16, v.comboY, 263, 21), true},
             {"AddButton", QRect(296, v.comboY, 85, 23), true},
             {"RemoveButton", QRect(296, v.comboY + 34, 85, 23), true},
             {"listWidget", QRect(16, v.listY, 263, v.listH), true},
             {"RemoveFileFilterButton", QRect(v.removeFilterX, 200, v.removeFilterW, 23), true},
             {"IncludeButton", QRect(16, 232, v.includeW, 17), true},
             {"ExcludeButton", QRect(16, 258, v.includeW, 17), true}}};
}

// A language with a long hint gets a taller hint label, which pushes the combo box and list down
// and shortens the list. The list's bottom edge stays at 221 in all rows (106 + 115 or 126 + 95),
// which keeps it clear of IncludeButton at 232. The hint must also end above the combo box: for
// LangDE 2 + 90 = 92 against 96.
const QVector<GeometryRow> &Geometry()
{
    static const QVector<GeometryRow> table = {
        Row({LangEN, 143, 197, 20, 341, 20, 388, 14, 54, 76, 106, 115, 201, 290, 106, 100}),
        Row({LangDE, 143, 350, 20, 341, 20, 388, 2, 90, 96, 126, 95, 201, 290, 106, 100}),
        Row({LangFR, 143, 350, 5, 415, 5, 415, 2, 90, 96, 126, 95, 201, 286, 114, 100}),
        Row({LangIT, 200, 300, 20, 341, 20, 388, 2, 90, 96, 126, 95, 201, 290, 106, 100}),
        Row({LangES, 200, 300, 20, 400, 20, 400, 2, 90, 96, 126, 95, 201, 290, 106, 100}),
        Row({LangJA, 200, 300, 20, 388, 20, 388, 2, 90, 96, 126, 95, 201, 290, 106, 100}),
        Row({LangCN, 143, 197, 20, 341, 20, 388, 14, 54, 76, 106, 115, 201, 290, 106, 100}),
        Row({LangKO, 143, 197, 20, 341, 20, 388, 2, 90, 96, 126, 95, 201, 290, 106, 100}),
        Row({LangBR, 150, 300, 20, 341, 20, 388, 2, 90, 96, 126, 95, 240, 290, 106, 100}),
        Row({LangDU, 200, 220, 20, 388, 20, 388, 2, 90, 96, 126, 95, 230, 285, 114, 120}),
        Row({LangHI, 143, 300, 20, 341, 20, 388, 1, 74, 76, 106, 115, 201, 290, 106, 100}),
    };
    return table;
}

// Formats a scaled size for a style sheet with up to six significant digits and no trailing zeros:
// 16 * 1.25 gives "20" and 16 * 1.1 gives "17.6".
QString Num(double value)
{
    return QString::number(value, 'g', 6);
}

// Folder name used in the :/images/Res/ paths. A theme that is neither of the two tested falls
// back to Light, in step with LightTheme().
QString Folder()
{
    return gApp.Theme == ThemeVibrant ? QStringLiteral("Rainbow")
           : gApp.Theme == ThemeDark  ? QStringLiteral("Dark")
                                      : QStringLiteral("Light");
}

bool LightTheme()
{
    return gApp.Theme != ThemeVibrant && gApp.Theme != ThemeDark;
}

// The disabled states get pictures of their own, so a locked box still shows whether it is ticked.
// The size is filled in separately because %1 means the pixel size in the first literal and the
// text colour in the second.
QString ZipCheckStyle()
{
    const QString s = Num(16 * double(gApp.UiScale));
    const QString c = LightTheme() ? QStringLiteral("#000000") : QStringLiteral("#FFFFFF");
    const QString f = Folder();
    return QStringLiteral("QCheckBox::indicator { width: %1px; height:%1px;}").arg(s)
           + QStringLiteral("QCheckBox{background-color: transparent; border: 0px;spacing: 10px;color:%1;}"
                            "QCheckBox::indicator:checked {image: url(:/images/Res/%2/img_Select.png);color:%1;}"
                            "QCheckBox::indicator:checked:disabled {image: url(:/images/Res/%2/img_SelectDisabled."
                            "png);color:%1;}QCheckBox::indicator:unchecked {image: url(:/images/Res/%2/"
                            "img_Unselect.png);color:%1;}QCheckBox::indicator:unchecked:disabled {image: url(:/"
                            "images/Res/%2/img_UnselectDisabled.png);color:%1;}")
                 .arg(c, f);
}

// Indicator and spacing grow with the interface scale: at 1.5 the circle is 21 pixels wide and the
// gap 15. The vibrant theme uses pictures with different file names, not just another folder. The
// indeterminate state reuses the "off" picture.
QString RadioStyle()
{
    const double scale = double(gApp.UiScale);
    const QString f = Folder();
    const bool vibrant = gApp.Theme == ThemeVibrant;
    const QString on = vibrant ? QStringLiteral("img_ResultRadioButtonOn.png") : QStringLiteral("img_RadioButtonOn.png");
    const QString off
        = vibrant ? QStringLiteral("img_ResultRadioButtonOff.png") : QStringLiteral("img_RadioButtonOff.png");
    // The QRadioButton rule is split in the middle of the spacing value: the number ends one piece
    // and the next begins with "px". Neither piece is valid alone, so they must stay adjacent.
    return QStringLiteral("QRadioButton::indicator{ width: %1px; height:%1px;}").arg(Num(14 * scale))
           + QStringLiteral("QRadioButton{background-color: transparent; border: 0px;spacing: %1")
                 .arg(Num(10 * scale))
           + (LightTheme() ? QStringLiteral("px;color:#000000;border-radius: 1px;}")
                           : QStringLiteral("px;color:#FFFFFF;border-radius: 1px;}"))
           + QStringLiteral("QRadioButton::indicator:checked {image: url(:/images/Res/%1/%2);}"
                            "QRadioButton::indicator:unchecked {image: url(:/images/Res/%1/%3);}"
                            "QRadioButton::indicator:indeterminate {image: url(:/images/Res/%1/%3);}")
                 .arg(f, on, off);
}

// `picture` is the middle of the image name: "Filter" leads to img_FilterUnselected.png and
// img_FilterSelected.png. It also affects the text colour, as the Compression tab has a tint of
// its own outside the light theme.
QString TabStyle(const QString &picture)
{
    // The Preview images keep the vibrant theme under another folder name than the Res images do,
    // so Folder() cannot be used for it here.
    const QString folder = gApp.Theme == ThemeVibrant ? QStringLiteral("Vibrant") : Folder();
    const bool light = LightTheme();
    const QString colour = light ? QStringLiteral("#000000")
                                 : (picture == QLatin1String("Compression") ? QStringLiteral("#FBEAEA")
                                                                            : QStringLiteral("#FFFFFF"));
    // In the light theme the text turns from black to white when the tab is selected; in the other
    // themes it keeps its colour and just the picture changes.
    const QString checked = light ? QStringLiteral("#FFFFFF") : colour;
    return QStringLiteral("QPushButton{background-color: transparent; border: 0px;color:%1;border-radius: 1px;}"
                          "QPushButton{border-image: url(:/images/Preview/%2/img_%3Unselected.png);color:%1}"
                          "QPushButton:pressed { border-image: url(:/images/Preview/%2/img_%3Unselected.png);"
                          "color:%1}QPushButton:checked { border-image: url(:/images/Preview/%2/img_%3Selected.png);"
                          "color:%4}")
        .arg(colour, folder, picture, checked);
}

// Builds the sheet from pieces, each with its own placeholder numbers. The drop-down rule and its
// hover rule differ in the picture but repeat the same size and corner settings, so the button
// does not change shape under the mouse.
QString ComboStyle()
{
    const QString f = Folder();
    const bool light = LightTheme();
    const QString text = light ? QStringLiteral("#000000") : QStringLiteral("#FFFFFF");
    const QString border = gApp.Theme == ThemeVibrant ? QStringLiteral("#9AB1BC")
                           : gApp.Theme == ThemeDark  ? QStringLiteral("#6E6E6E")
                                                      : QStringLiteral("#444444");
    const double scale = double(gApp.UiScale);
    // Size of the arrow area, already filled in before it is joined to the other pieces: at a
    // scale of 1.5 it is 36 by 30 pixels.
    const QString size = QStringLiteral("width: %1px;height: %2px;").arg(Num(24 * scale), Num(20 * scale));
    return QStringLiteral("QComboBox{background-color:transparent;color:%1;}QComboBox::item{background-color:#FFFFFF;"
                          "color:#000000;}QComboBox {border: 1px solid %2;border-radius: 4px;}")
               .arg(text, border)
           + QStringLiteral("QComboBox::drop-down {subcontrol-origin: padding;subcontrol-position: top right;image: "
                            "url(:/images/Res/%1/img_GeneralCombo.png);")
                 .arg(f)
           + size + QStringLiteral("border-top-right-radius: 4px;border-bottom-right-radius: 4px;}")
           + QStringLiteral("QComboBox::drop-down:hover {subcontrol-origin: padding;subcontrol-position: top right;"
                            "image: url(:/images/Res/%1/img_GeneralComboHover.png);")
                 .arg(f)
           + size + QStringLiteral("border-top-right-radius: 4px;border-bottom-right-radius: 4px;}")
           + QStringLiteral("QToolTip{color: #000000;background-color:#FFFFFF;border-radius: 0px;}");
}

} // namespace

SavingSettingsWindow::SavingSettingsWindow(int pageId, QWidget *parent)
    : KitDialog(pageId, DragArea::Dialog, "SavingSettingsDlg", parent)
{
    // Widgets are created first, then given texts, positions and styles, because those later steps
    // use the member pointers without checking them.
    const QFont roboto(QStringLiteral("Roboto"), 10);
    // The base class name is spelled out because this class has a button member called AddButton,
    // which hides the inherited function of that name.
    CancelButton = KitDialog::AddButton(m_pBackgroundFrame, "CancelButton", false);
    OkButton = KitDialog::AddButton(m_pBackgroundFrame, "OkButton", false);
    CompressionTabButton = KitDialog::AddButton(m_pBackgroundFrame, "CompressionTabButton", true);
    ZozozudiTabButton = KitDialog::AddButton(m_pBackgroundFrame, "ZozozudiTabButton", true);
    AddFilterTabButton = KitDialog::AddButton(m_pBackgroundFrame, "AddFilterTabButton", true);
    const auto frame = [this](const char *name) {
        auto *f = new QFrame(m_pBackgroundFrame);
        f->setObjectName(QLatin1String(name));
        f->setFrameShape(QFrame::StyledPanel);
        f->setFrameShadow(QFrame::Raised);
        return f;
    };
    // Radio buttons with the same parent exclude each other by default. Putting each set in its
    // own frame is what keeps the zip choice, the deleted-files choice and the include/exclude
    // choice independent, so a radio button moved to another frame also changes group.
    const auto radio = [&roboto](QWidget *parent, const char *name) {
        auto *r = new QRadioButton(parent);
        r->setObjectName(QLatin1String(name));
        r->setFont(roboto);
        return r;
    };
    CompressionFrame = frame("CompressionFrame");
    CreateZipCheckBox = new QCheckBox(CompressionFrame);
    CreateZipCheckBox->setObjectName(QStringLiteral("CreateZipCheckBox"));
    CreateZipCheckBox->setFont(roboto);
    ZipIndividualRadioButton = radio(CompressionFrame, "ZipIndividualRadioButton");
    ZipSingleRadionButton = radio(CompressionFrame, "ZipSingleRadionButton");
    ZozozudiFrame = frame("ZozozudiFrame");
    ExcludeDeletedRadioButton = radio(ZozozudiFrame, "ExcludeDeletedRadioButton");
    IncludeDeletedRadioButton = radio(ZozozudiFrame, "IncludeDeletedRadioButton");
    // The state that remains when LoadDeletedMode finds a value it does not know.
    IncludeDeletedRadioButton->setChecked(true);
    DeletedOnlyRadioButton = radio(ZozozudiFrame, "DeletedOnlyRadioButton");
    AddFilterFrame = frame("AddFilterFrame");
    FilterHintLabel = AddLabel(AddFilterFrame, "FilterHintLabel");
    FilterHintLabel->setFont(roboto);
    FilterHintLabel->setWordWrap(true);
    AddFilterComboBox = new QComboBox(AddFilterFrame);
    AddFilterComboBox->setObjectName(QStringLiteral("AddFilterComboBox"));
    AddFilterComboBox->setFont(roboto);
    // Editable, so that the user can type patterns that are in none of the categories;
    // AddFilterFileToList handles both kinds of text.
    AddFilterComboBox->setEditable(true);
    AddButton = KitDialog::AddButton(AddFilterFrame, "AddButton", false);
    listWidget = new QListWidget(AddFilterFrame);
    listWidget->setObjectName(QStringLiteral("listWidget"));
    listWidget->setFont(roboto);
    RemoveButton = KitDialog::AddButton(AddFilterFrame, "RemoveButton", false);
    RemoveFileFilterButton = KitDialog::AddButton(AddFilterFrame, "RemoveFileFilterButton", false);
    RemoveFileFilterButton->setFlat(true);
    IncludeButton = radio(AddFilterFrame, "IncludeButton");
    IncludeButton->setChecked(true);
    ExcludeButton = radio(AddFilterFrame, "ExcludeButton");
    RetranslateForm();
    ApplyLanguageGeometry();
    // Does more than styling: it also fills the combo box, opens the first tab and connects most
    // of the slots.
    ApplyThemeStyles();

    SetWindowKind(WindowKind::TopLevel);
    setMouseTracking(true);
    OkButton->setStyleSheet(ActionButtonStyle());
    AddButton->setStyleSheet(ActionButtonStyle());
    for (QPushButton *button : {CancelButton, RemoveButton, RemoveFileFilterButton})
        button->setStyleSheet(BackButtonStyle());
    SetWindowTextColor(FilterHintLabel, ContentTextColor());
    SetupTitleBar(TitleAfterLanguageChange());
    SetBackground(m_pageId);
    SetTranslucent({m_pTitleLabel, FilterHintLabel, AddFilterFrame, ZozozudiFrame, CompressionFrame});
    FinishFrame();
    // The window is opened with show() and not exec(), so this setting is what blocks the
    // application's other windows. It has to be in place before the window is shown.
    setWindowModality(Qt::ApplicationModal);
    connect(CompressionTabButton, &QPushButton::clicked, this, &SavingSettingsWindow::OnCompressionTabClicked);
    connect(ZozozudiTabButton, &QPushButton::clicked, this, &SavingSettingsWindow::OnZozozudiTabClicked);
    connect(AddFilterTabButton, &QPushButton::clicked, this, &SavingSettingsWindow::OnAddFilterTabClicked);
}

void SavingSettingsWindow::ApplyLanguageGeometry()
{
    ApplyGeometryRow(this, RowForActiveLanguage(Geometry()));
}

void SavingSettingsWindow::RetranslateForm()
{
    // These texts are looked up under this context name, while tr() uses the class's own name.
    // Switching a line from one form to the other would lose its translation. The trailing spaces
    // in "Compression " and "Recovery " are part of the lookup key as well.
    const char *c = "SavingSettingsDlg";
    CancelButton->setText(QCoreApplication::translate(c, "Cancel"));
    OkButton->setText(QCoreApplication::translate(c, "OK"));
    CompressionTabButton->setText(QCoreApplication::translate(c, "Compression "));
    ZozozudiTabButton->setText(QCoreApplication::translate(c, "Recovery "));
    AddFilterTabButton->setText(QCoreApplication::translate(c, "Add Filter"));
    CreateZipCheckBox->setText(QCoreApplication::translate(c, "Create Zip File"));
    ZipIndividualRadioButton->setText(QCoreApplication::translate(c, "Zip each file individually"));
    ZipSingleRadionButton->setText(QCoreApplication::translate(c, "Zip to a single file"));
    ExcludeDeletedRadioButton->setText(QCoreApplication::translate(c, "All files and folders (Exclude deleted)"));
    IncludeDeletedRadioButton->setText(QCoreApplication::translate(c, "All files and folders (Include Deleted)"));
    DeletedOnlyRadioButton->setText(QCoreApplication::translate(c, "Only deleted files and folders"));
    FilterHintLabel->setText(QCoreApplication::translate(
        c, "<html><head/><body><p>Specify file filter while saving selected data. If not present in the list, put "
           "your file extensions delimited by comma in below editbox (e.g. *.jpg, *.bmp, *.tiff)</p></body></html>"));
    RemoveButton->setText(QCoreApplication::translate(c, "Remove"));
    RemoveFileFilterButton->setText(QCoreApplication::translate(c, "Remove Filter"));
    IncludeButton->setText(QCoreApplication::translate(c, "Include these files only"));
    ExcludeButton->setText(QCoreApplication::translate(c, "Exclude these files only"));
    // The caption follows the filter stored in gApp, not the rows on display: "Modify" means that
    // a filter is already in force.
    AddButton->setText(gApp.SaveFilterList.isEmpty() ? tr("Add") : tr("Modify"));
    // On the constructor's call the box is still empty and ApplyThemeStyles fills it afterwards.
    // On a later language change the entries are rebuilt in the new language, which also replaces
    // anything typed into the box.
    if (AddFilterComboBox->count() > 0)
        FillCategories();
}

QString SavingSettingsWindow::TitleAfterLanguageChange() const
{
    return tr("More Saving Options");
}

// Returns the translated categories in table order. For ProductPhotoRecovery just the entries 2, 5
// and 6 remain: graphics, video and audio. The limit of 8 is the length of kCategories, so adding
// an entry means raising it here, and inserting one in the middle shifts these indexes.
QStringList SavingSettingsWindow::Categories()
{
    QStringList list;
    for (int i = 0; i < 8; ++i) {
        if (gApp.Product == ProductPhotoRecovery && i != 2 && i != 5 && i != 6)
            continue;
        list << QCoreApplication::translate("SavingSettingsWindow", kCategories[i]);
    }
    return list;
}

// Clearing first keeps a repeated call from doubling the entries.
void SavingSettingsWindow::FillCategories()
{
    AddFilterComboBox->clear();
    AddFilterComboBox->addItems(Categories());
    AddFilterComboBox->setCurrentIndex(0);
}

// Its connect calls make this a step to run once per window: a second run would connect the slots
// again, and each click would then be handled twice.
void SavingSettingsWindow::ApplyThemeStyles()
{
    CreateZipCheckBox->setStyleSheet(ZipCheckStyle());
    for (QRadioButton *r : {ZipIndividualRadioButton, ZipSingleRadionButton, ExcludeDeletedRadioButton,
                            IncludeDeletedRadioButton, DeletedOnlyRadioButton, IncludeButton, ExcludeButton})
        r->setStyleSheet(RadioStyle());
    CompressionTabButton->setStyleSheet(TabStyle(QStringLiteral("Compression")));
    ZozozudiTabButton->setStyleSheet(TabStyle(QStringLiteral("Zozozudi")));
    AddFilterTabButton->setStyleSheet(TabStyle(QStringLiteral("Filter")));
    AddFilterComboBox->setStyleSheet(ComboStyle());
    if (QAbstractItemView *view = AddFilterComboBox->view()) {
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        // The list opens in a separate top-level window of its own. That window needs the
        // frameless flag and the translucent background, or a square box and shadow would show
        // behind the list's rounded corners.
        if (QWidget *popup = view->window()) {
            popup->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
            popup->setAttribute(Qt::WA_TranslucentBackground);
        }
        view->setStyleSheet(
            LightTheme() ? QStringLiteral("QListView{border: 1px solid #444444;border-radius:2px;color:black;"
                                          "selection-background-color: rgb(1,169,255);background-color: white;"
                                          "margin: 0px;}")
                         : QStringLiteral("QListView{border-radius:2px;color:black;selection-background-color: "
                                          "rgb(1,169,255);background-color: white;margin: 0px;}"));
    }
    listWidget->setStyleSheet(
        QStringLiteral("QListWidget{ background-color:#E7E7E7;color:#000000;border: 1px;border-radius: 2px;}"));
    listWidget->verticalScrollBar()->setAttribute(Qt::WA_TranslucentBackground);
    ShowTab(0);
    FillCategories();
    AddFilterComboBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    connect(AddButton, &QPushButton::clicked, this, &SavingSettingsWindow::AddFilterFileToList);
    connect(RemoveButton, &QPushButton::clicked, this, &SavingSettingsWindow::RemoveFilterFileFromList);
    // activated comes in two versions, with the index and with the text, so the wanted one has to
    // be named. It fires when the user picks an entry, not when code changes the index, so
    // FillCategories sets no tooltip.
    connect(AddFilterComboBox, qOverload<const QString &>(&QComboBox::activated), this,
            &SavingSettingsWindow::SetCmbToolTip);
    connect(RemoveFileFilterButton, &QPushButton::clicked, this, &SavingSettingsWindow::OnRemoveFilterAdded);
    // Connected before the Load methods run; LoadZipOptions relies on the slot having prepared the
    // two radio buttons.
    connect(CreateZipCheckBox, &QCheckBox::stateChanged, this, &SavingSettingsWindow::OnCreatedZipCheck);
    connect(OkButton, &QPushButton::clicked, this, &SavingSettingsWindow::OnOk);
    connect(CancelButton, &QPushButton::clicked, this, &SavingSettingsWindow::OnFilterCancel);
}

// Opens one page by index: 0 compression, 1 deleted files, 2 filter. A click flips the state of a
// checkable button by itself, so the three buttons are set again here; clicking the tab that is
// already open leaves it selected. Both arrays must keep the same order.
void SavingSettingsWindow::ShowTab(int tab)
{
    const QPushButton *tabs[] = {CompressionTabButton, ZozozudiTabButton, AddFilterTabButton};
    QFrame *frames[] = {CompressionFrame, ZozozudiFrame, AddFilterFrame};
    for (int i = 0; i < 3; ++i) {
        const_cast<QPushButton *>(tabs[i])->setChecked(i == tab);
        frames[i]->setVisible(i == tab);
    }
}

void SavingSettingsWindow::OnCompressionTabClicked() { ShowTab(0); }
void SavingSettingsWindow::OnZozozudiTabClicked() { ShowTab(1); }
void SavingSettingsWindow::OnAddFilterTabClicked() { ShowTab(2); }

// --- Loading -----------------------------------------------------------------------------------

void SavingSettingsWindow::LoadZipOptions()
{
    // Ticking the box runs OnCreatedZipCheck, which enables both radio buttons and selects the
    // individual one. This therefore has to come before the single-file choice below, which would
    // otherwise be overwritten.
    if (gApp.SaveAsZip)
        CreateZipCheckBox->setChecked(true);
    ZipIndividualRadioButton->setAutoExclusive(true);
    ZipSingleRadionButton->setAutoExclusive(true);
    if (gApp.ZipToSingleFile) {
        ZipIndividualRadioButton->setEnabled(true);
        ZipSingleRadionButton->setEnabled(true);
        ZipSingleRadionButton->setChecked(true);
    } else {
        // With zipping off neither button is selected, and both are locked until the user ticks
        // the box.
        if (gApp.SaveAsZip)
            ZipIndividualRadioButton->setChecked(true);
        ZipIndividualRadioButton->setEnabled(gApp.SaveAsZip != 0);
        ZipSingleRadionButton->setEnabled(gApp.SaveAsZip != 0);
    }
}

// Uses the same numbers as OnOk: 0 without deleted files, 1 with them, 2 deleted files only.
// Another value, say 5, leaves the constructor's choice standing, and OK then stores 1 unless the
// user picks something else.
void SavingSettingsWindow::LoadDeletedMode()
{
    switch (gApp.SaveScope) {
    case 0: ExcludeDeletedRadioButton->setChecked(true); break;
    case 1: IncludeDeletedRadioButton->setChecked(true); break;
    case 2: DeletedOnlyRadioButton->setChecked(true); break;
    default: break;
    }
}

void SavingSettingsWindow::LoadExtensionFilter()
{
    // Starts from an empty page so that the method can be called again, as OnRemoveFilterAdded
    // does. The list and m_extensions are emptied together because they must hold the same
    // patterns.
    listWidget->clearSelection();
    m_extensions.clear();
    listWidget->clear();
    listWidget->update();
    // Locked until there is a filter to act on. The list type is written out because the buttons
    // are of different classes and the compiler could not deduce a common pointer type from them.
    for (QWidget *w : std::initializer_list<QWidget *>{IncludeButton, ExcludeButton, RemoveButton,
                                                        RemoveFileFilterButton})
        w->setEnabled(false);
    if (!gApp.SaveFilterList.isEmpty()) {
        (gApp.SaveFilterExclude ? ExcludeButton : IncludeButton)->setChecked(true);
        for (QWidget *w : std::initializer_list<QWidget *>{RemoveButton, RemoveFileFilterButton, IncludeButton,
                                                            ExcludeButton})
            w->setEnabled(true);
        AddButton->setText(tr("Modify"));
        // The stored bytes are read as Latin-1, the counterpart of toLatin1() in
        // StoreExtensionFilter; the two conversions have to be changed together.
        for (const QByteArray &pattern : gApp.SaveFilterList) {
            const QString text = QString::fromLatin1(pattern);
            listWidget->addItem(text);
            m_extensions << text;
        }
    } else {
        // Include is the preselected mode even though the button is locked at this point, which is
        // why OnOk also asks whether it is enabled.
        IncludeButton->setChecked(true);
        AddButton->setText(tr("Add"));
    }
    AddFilterComboBox->setCurrentIndex(0);
}

// --- Slots -------------------------------------------------------------------------------------

void SavingSettingsWindow::OnCreatedZipCheck(int state)
{
    // Ticking the box always starts from "individually"; a wish for one single file has to be set
    // afterwards, as LoadZipOptions does.
    if (state == Qt::Checked) {
        ZipIndividualRadioButton->setAutoExclusive(true);
        ZipSingleRadionButton->setAutoExclusive(true);
        ZipIndividualRadioButton->setEnabled(true);
        ZipSingleRadionButton->setEnabled(true);
        ZipIndividualRadioButton->setChecked(true);
    } else if (state == Qt::Unchecked) {
        gApp.ZipToSingleFile = 0;
        for (QRadioButton *r : {ZipIndividualRadioButton, ZipSingleRadionButton}) {
            // Qt refuses to uncheck the selected button of an exclusive group, so exclusivity is
            // switched off before clearing. It is switched on again when the box is next ticked;
            // without that both buttons could be selected at once.
            r->setAutoExclusive(false);
            r->setChecked(false);
            r->setEnabled(false);
        }
    }
}

// Takes either a category or typed patterns. "Web Documents(*.html,*.htm,*.stm,*.shtml)" has its
// parenthesis at index 13; the text from 14 on, less the closing character, splits into four
// patterns. Typed text such as "*.jpg,*.bmp" has no parenthesis and is split as it stands.
void SavingSettingsWindow::AddFilterFileToList()
{
    QString text = AddFilterComboBox->currentText();
    const int open = text.indexOf(QLatin1Char('('));
    if (open >= 0) {
        text = text.mid(open + 1);
        text.chop(1);
    }
    // Empty pieces, as from a doubled comma, are dropped, and a pattern already present is
    // skipped, so adding the same category twice changes nothing. The comparison is
    // case-sensitive: "*.JPG" and "*.jpg" count as two patterns.
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (m_extensions.contains(part))
            continue;
        m_extensions << part;
        listWidget->addItem(part);
    }
    // The remove-filter button is left out on purpose of its role: it acts on the stored filter,
    // and these rows are not stored until OK is pressed.
    for (QWidget *w : std::initializer_list<QWidget *>{RemoveButton, IncludeButton, ExcludeButton})
        w->setEnabled(true);
}

void SavingSettingsWindow::RemoveFilterFileFromList()
{
    // Without a current row there is nothing to remove. The text is read before the row is
    // deleted, and takeItem hands ownership to the caller, so the explicit delete is needed to
    // free the row.
    if (QListWidgetItem *row = listWidget->currentItem()) {
        m_extensions.removeOne(row->text());
        delete listWidget->takeItem(listWidget->row(row));
    }
    // With the last pattern gone, the mode choice has nothing left to apply to.
    if (m_extensions.isEmpty())
        for (QWidget *w : std::initializer_list<QWidget *>{RemoveButton, IncludeButton, ExcludeButton})
            w->setEnabled(false);
    listWidget->update();
}

// Replaces the stored filter as a whole with the window's patterns, so rows removed in the window
// disappear from gApp too. From here on there is a stored filter to withdraw, hence the button.
void SavingSettingsWindow::StoreExtensionFilter(bool exclude)
{
    gApp.SaveFilterList.clear();
    for (const QString &pattern : m_extensions)
        gApp.SaveFilterList.append(pattern.toLatin1());
    gApp.SaveFilterExclude = exclude ? 1 : 0;
    RemoveFileFilterButton->setEnabled(true);
}

void SavingSettingsWindow::IncludeFilterFile()
{
    StoreExtensionFilter(false);
}

void SavingSettingsWindow::ExcludeFilterFile()
{
    StoreExtensionFilter(true);
}

void SavingSettingsWindow::SetCmbToolTip(const QString &text)
{
    // The box is 263 units wide and the longer categories do not fit, so the chosen text can be
    // read in full in the tooltip.
    AddFilterComboBox->setToolTip(text);
}

// Takes effect at once, without OK. Loading again after the clear empties the rows and
// m_extensions as well and returns the page to its locked state.
void SavingSettingsWindow::OnRemoveFilterAdded()
{
    gApp.SaveFilterList.clear();
    LoadExtensionFilter();
    close();
}

void SavingSettingsWindow::OnOk()
{
    // The radio buttons count only while the zip box is ticked; with it unticked just SaveAsZip is
    // written here.
    if (!CreateZipCheckBox->isChecked()) {
        gApp.SaveAsZip = 0;
    } else if (ZipIndividualRadioButton->isChecked()) {
        gApp.SaveAsZip = 1;
        gApp.ZipToSingleFile = 0;
    } else if (ZipSingleRadionButton->isChecked()) {
        gApp.SaveAsZip = 1;
        gApp.ZipToSingleFile = 1;
    }
    // The numbers must agree with the cases in LoadDeletedMode, or the window would reopen showing
    // another choice than the one stored.
    if (ExcludeDeletedRadioButton->isChecked())
        gApp.SaveScope = 0;
    else if (IncludeDeletedRadioButton->isChecked())
        gApp.SaveScope = 1;
    else if (DeletedOnlyRadioButton->isChecked())
        gApp.SaveScope = 2;
    // One of the two modes is selected even when no pattern was ever added. The enabled test tells
    // the cases apart: an untouched, empty filter page stores nothing.
    if (IncludeButton->isChecked() && IncludeButton->isEnabled())
        StoreExtensionFilter(false);
    else if (ExcludeButton->isChecked() && ExcludeButton->isEnabled())
        StoreExtensionFilter(true);
    close();
}

void SavingSettingsWindow::OnFilterCancel()
{
    close();
}

// Returns as soon as the window is shown, not when the user has finished, so a caller cannot read
// the new settings right after the call. The page number passed in is ignored in favour of the
// current page.
void RunSavingSettingsWindow(int, QWidget *parent)
{
    gApp.DialogParent = MainWindowWidget();
    // Centres on the main window, else on the window containing the parent; with neither, the
    // rectangle is empty.
    const QRect area = MainWindowWidget() ? MainWindowWidget()->geometry() : (parent ? parent->window()->geometry() : QRect());
    auto *dialog = new SavingSettingsWindow(gApp.GetCurrentPageId(), parent);
    // The window frees itself when closed, which is why it is created with new and no pointer to
    // it is kept.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Loaded before show(), so the window never appears with the constructor's default choices.
    dialog->LoadZipOptions();
    dialog->LoadDeletedMode();
    dialog->LoadExtensionFilter();
    CenterWidgetOnRect(dialog, area);
    dialog->show();
}
