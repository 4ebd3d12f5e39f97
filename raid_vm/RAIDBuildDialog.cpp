/*
 * Lets the user assemble a RAID 0, 5 or 6 from the disks found, previews its parity layout and
 * starts the search for the right parameters. Rows move between a source list and a disk order
 * list. Each such change, like a change of level, delay or language, runs through
 * RefreshParityMap(), which packs the form into a RaidBuildChoices and has m_engine work out the
 * map. OnBuildRaid() sends the same snapshot to the engine, checks that the members open, and
 * hands over to a RAIDProcessDialog. The rows' texts are themselves the engine's input, so they
 * must stay in the active language. The global gApp carries the drive list, members and candidates
 * between these steps.
 */
#include "raid_vm/RAIDBuildDialog.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "core/window/MainWindowLink.h"
#include "core/window/WindowHelpers.h"
#include "disk/DriveRecords.h"
#include "disk/SectorAccess.h"
#include "raid_vm/RAIDProcessDialog.h"
#include "ui/kit/ExtendedMessageDlg.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/KitGeometry.h"
#include "ui/kit/KitStyles.h"
#include "ui/kit/MsgIconKind.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLineEdit>
#include <QLocale>
#include <QTextEdit>
#include <QRadioButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Translation context of the form's fixed texts, also handed to the KitDialog constructor. It
// differs from the class name, so a text moved between FormText() and tr() may no longer find its
// translation.
constexpr const char *kForm = "RAIDBuildDlg";

// Looks a text up at the moment of the call, so a caller must ask again after a language change;
// RetranslateForm() and changeEvent() do that.
QString FormText(const char *text)
{
    return QCoreApplication::translate(kForm, text);
}

// Where an entry of a check list keeps its value (block size in KB, parity
// order), so that a language change can give it its new text.
constexpr int kValueRole = Qt::UserRole + 1;
// Which placeholder a disk-list row is (1 "RAID Disk" or "RAID Disk1", 2
// "RAID Disk2"; 0 a disk), kept in the hidden "ID" column.
constexpr int kPlaceholderRole = Qt::UserRole + 2;
// The disk number of a disk row, for the same reason.
constexpr int kDiskRole = Qt::UserRole + 3;

// The text for the "Disk Make" column of a placeholder row. RAID 5 offers a single placeholder, so
// its name has no number; at other levels 2 gives "RAID Disk2" and any other value "RAID Disk1".
QString PlaceholderMake(int level, int placeholder)
{
    if (level == 5)
        return FormText("RAID Disk");
    // The number comes from kPlaceholderRole, so a row keeps its own name when it is written again
    // in another language.
    return placeholder == 2 ? FormText("RAID Disk2") : FormText("RAID Disk1");
}

// Positions of the widgets placed directly on the background, by object name. The names must match
// those given in BuildForm(). What lies inside RaidParameterFrame is missing on purpose: a layout
// places it. The table is built on the first call and shared afterwards.
const QVector<GeometryRow> &Geometry()
{
    // One layout for every language; French and Hindi get taller hints.
    static const QVector<WidgetPlace> common = {
        {"m_pBackgroundFrame", QRect(0, 0, 894, 665), false},
        {"m_pTitleLabel", QRect(0, 0, 894, 30), false},
        {"RAIDZeroButton", QRect(20, 44, 120, 34), true},
        {"RAIDFiveButton", QRect(150, 44, 120, 34), true},
        {"RAIDSixButton", QRect(280, 44, 120, 34), true},
        {"SourceHintLabel", QRect(20, 88, 380, 20), false},
        {"SourceDiskTreeWidget", QRect(20, 110, 385, 180), false},
        {"AddButton", QRect(413, 160, 30, 30), true},
        {"RemoveButton", QRect(413, 200, 30, 30), true},
        {"OrderHintLabel", QRect(451, 88, 390, 20), false},
        {"DiskOrderDiskTreeWidget", QRect(451, 110, 385, 180), false},
        {"UpButton", QRect(846, 160, 30, 30), true},
        {"DownButton", QRect(846, 200, 30, 30), true},
        {"MapTitleLabel", QRect(20, 302, 400, 20), false},
        {"MapTableWidget", QRect(20, 324, 420, 325), false},
        {"DefaultRadioButton", QRect(460, 302, 410, 22), false},
        {"DefaultLabel", QRect(482, 324, 390, 18), false},
        {"ManuallyRadioButton", QRect(460, 346, 410, 22), false},
        {"ManuallyLabel", QRect(482, 368, 390, 18), false},
        {"RaidParameterFrame", QRect(460, 392, 420, 222), false},
        {"BuildRaidButton", QRect(760, 622, 120, 32), true},
    };
    // The two rows have language masks that do not overlap, so a language matches one row at most.
    static const QVector<GeometryRow> table = [] {
        QVector<GeometryRow> rows;
        rows.push_back({AllLanguages & ~(LangFR | LangHI), QSize(894, 665), common});
        QVector<WidgetPlace> tall = common;
        for (WidgetPlace &p : tall) {
            // The taller hints grow into the gaps around them. DefaultLabel goes from 324-342 to
            // 322-344 and still ends above the radio button at 346; ManuallyLabel goes from
            // 368-386 to 366-390 and ends above the frame at 392.
            if (qstrcmp(p.name, "DefaultLabel") == 0)
                p.rect = QRect(482, 322, 390, 22);
            else if (qstrcmp(p.name, "ManuallyLabel") == 0)
                p.rect = QRect(482, 366, 390, 24);
        }
        rows.push_back({LangFR | LangHI, QSize(894, 665), tall});
        return rows;
    }();
    return table;
}

// The theme's folder name below ":/images/RAID/" and ":/images/Raid/".
QString RaidThemeFolder()
{
    // The vibrant theme's pictures lie under "Rainbow" here, while the title bar pictures use
    // "Vibrant"; SetupTitleBar() handles that difference.
    switch (gApp.Theme) {
    case ThemeVibrant:
        return QStringLiteral("Rainbow");
    case ThemeDark:
        return QStringLiteral("Dark");
    default:
        return QStringLiteral("Light");
    }
}

// ":/images/RAID/<theme>/img_<name>.png" (or below "Raid").
QString RaidPicture(const char *folder, const QString &name)
{
    // Resource paths are case-sensitive, so "RAID" and "Raid" are two different folders and the
    // caller must pass the right one.
    return QStringLiteral(":/images/%1/%2/img_%3.png").arg(QLatin1String(folder), RaidThemeFolder(), name);
}

// A flat push button drawn by its picture, with hover and pressed looks.
QString PictureStyle(const QString &picture, const QString &hover, const QString &pressed)
{
    // The pressed rule comes last because rules of equal weight are settled by order: a button
    // being pressed is also hovered, and the later picture has to win.
    return QStringLiteral("QPushButton{background-color: transparent; border: none; border-image: url(%1);}"
                          "QPushButton:hover{border-image: url(%2);}"
                          "QPushButton:pressed{border-image: url(%3);}")
        .arg(picture, hover, pressed);
}

QColor LabelColour()
{
    // Dark grey for the light theme; the other themes get white.
    return gApp.Theme == ThemeLight ? QColor(80, 80, 80) : QColor(Qt::white);
}

QString SectionBorderColour()
{
    // Returned as text because it goes straight into a style sheet, in ReapplyFrameStyle().
    switch (gApp.Theme) {
    case ThemeVibrant:
        return QStringLiteral("#3A83B9");
    case ThemeDark:
        return QStringLiteral("#505050");
    default:
        return QStringLiteral("#D1D7E1");
    }
}

// A one-column list without header or branch marks, for the parameter choices. Selecting a row has
// no meaning of its own; what counts is the check mark, which EntriesOf() reads.
QTreeWidget *NewCheckList(QWidget *parent, const char *name)
{
    auto *list = new QTreeWidget(parent);
    list->setObjectName(QLatin1String(name));
    list->setColumnCount(1);
    list->setHeaderHidden(true);
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setFont(QFont(QStringLiteral("Roboto"), 9));
    return list;
}

QTreeWidgetItem *NewCheckEntry(QTreeWidget *list, const QString &text, bool checked)
{
    // Giving the list as parent appends the entry and makes the list its owner, so callers need
    // not add it. The returned pointer lets them attach a value under kValueRole.
    auto *item = new QTreeWidgetItem(list);
    item->setText(0, text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    return item;
}

// Copies the whole list in display order, unticked entries included. The text on show is what gets
// passed on, not the number under kValueRole, which serves retranslation.
std::vector<RaidChoiceEntry> EntriesOf(const QTreeWidget *list)
{
    std::vector<RaidChoiceEntry> entries;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = list->topLevelItem(i);
        entries.push_back({item->text(0), item->checkState(0) == Qt::Checked});
    }
    return entries;
}

bool Italian()
{
    return ActiveLanguage() == LanguageIT;
}

} // namespace

EditorDelegate::EditorDelegate(QObject *parent) : QItemDelegate(parent) {}

// Limits editing in the disk order to the start sector. The rows are flagged editable as a whole,
// since item flags cannot differ by column, so the refusal has to happen here.
QWidget *EditorDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                      const QModelIndex &index) const
{
    Q_UNUSED(option);
    // A null editor tells the view that this cell cannot be edited.
    if (index.column() != RAIDBuildDialog::ColumnStart)
        return nullptr;
    auto *editor = new QLineEdit(parent);
    // Accepts whole numbers in the signed 32-bit range, -2147483648 to 2147483647. The validator
    // belongs to the editor and goes away with it.
    editor->setValidator(new QIntValidator(std::numeric_limits<qint32>::min(),
                                           std::numeric_limits<qint32>::max(), editor));
    return editor;
}

// The order matters. BuildForm() comes first because the later steps use its widgets. m_level is
// set before SetupDiskLists(), which fills the source list for that level. SetupTitleBar() comes
// before SetLabelPalette(), which colours the title text too.
RAIDBuildDialog::RAIDBuildDialog(int pageId, QWidget *parent)
    : KitDialog(pageId, DragArea::TitleStrip, kForm, parent)
{
    // The default way to start the search. It is a replaceable function, so that the process
    // dialog can be shown without a real search running; OnBuildRaid() calls it last.
    m_startSearch = [](RAIDProcessDialog *dialog) { dialog->StartSearch(); };
    BuildForm();
    RetranslateForm();
    ApplyLanguageGeometry();
    SetWindowKind(WindowKind::TopLevel);
    setWindowModality(Qt::ApplicationModal);
    ApplyStyles();
    // The same range as the start sector editor in the disk order, so both ways to enter a sector
    // accept the same numbers.
    SectorLineEdit->setValidator(new QIntValidator(std::numeric_limits<qint32>::min(),
                                                   std::numeric_limits<qint32>::max(), SectorLineEdit));
    ConnectControls();
    m_manual = false;
    gApp.LdmRaidMode = 0;
    m_level = 5;
    SetupDiskLists();
    SetupTitleBar();
    ReapplyFrameStyle();
    SetLabelPalette();
    // The dialog opens on RAID 5 in automatic mode.
    RAIDFiveButton->setChecked(true);
    // setChecked() does not emit clicked(), so OnDefaultRAIDWidget() and ChooseLevel() do not run
    // here. The state they would set up is therefore written out in the lines around this one.
    DefaultRadioButton->setChecked(true);
    RaidParameterFrame->hide();
    CollapseSections();
    ParityDelayExpandButton->show();
    ParityOrderExpandButton->show();
    RAID6TypeExpandButton->hide();
    // The disk order is still empty, so this leaves a blank table with hidden headers.
    RefreshParityMap();
}

RAIDBuildDialog::~RAIDBuildDialog() = default;

// Creates the widgets without their texts, which RetranslateForm() adds. Object names are more
// than labels here: the geometry table, the style sheets and the findChild() calls rely on them,
// and those calls use the result without a null check, so a renamed widget must be renamed in
// every place.
void RAIDBuildDialog::BuildForm()
{
    const QFont roboto10(QStringLiteral("Roboto"), 10);
    auto addLevel = [this, &roboto10](const char *name) {
        // The KitDialog:: prefix is required: the member AddButton, a button pointer, hides the
        // base class function of the same name.
        QPushButton *b = KitDialog::AddButton(m_pBackgroundFrame, name, true);
        b->setFont(roboto10);
        // An auto-default button in a dialog can be pressed by Enter. Switching this off keeps
        // Enter in a line edit from choosing a level or starting a build.
        b->setAutoDefault(false);
        return b;
    };
    RAIDZeroButton = addLevel("RAIDZeroButton");
    RAIDFiveButton = addLevel("RAIDFiveButton");
    RAIDSixButton = addLevel("RAIDSixButton");

    for (const char *name : {"SourceHintLabel", "OrderHintLabel"}) {
        QLabel *hint = AddLabel(m_pBackgroundFrame, name);
        hint->setTextFormat(Qt::RichText);
        hint->setFont(QFont(QStringLiteral("Roboto"), 9));
    }
    AddLabel(m_pBackgroundFrame, "MapTitleLabel")->setFont(roboto10);

    // Shared by both disk lists. Their column counts differ and are set later, in
    // SetupDiskLists().
    auto newDiskList = [this](const char *name) {
        auto *list = new QTreeWidget(m_pBackgroundFrame);
        list->setObjectName(QLatin1String(name));
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->setRootIsDecorated(false);
        list->setIconSize(Scaled(QSize(16, 16)));
        return list;
    };
    SourceDiskTreeWidget = newDiskList("SourceDiskTreeWidget");
    DiskOrderDiskTreeWidget = newDiskList("DiskOrderDiskTreeWidget");
    // A view does not take ownership of its delegate, so the list is made its parent to have it
    // deleted along with the list.
    DiskOrderDiskTreeWidget->setItemDelegate(new EditorDelegate(DiskOrderDiskTreeWidget));
    DiskOrderDiskTreeWidget->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);

    // The loop goes through the addresses of the members because the pointers themselves are
    // assigned here. The names follow one by one below.
    for (QPushButton **b : {&AddButton, &RemoveButton, &UpButton, &DownButton}) {
        *b = KitDialog::AddButton(m_pBackgroundFrame, "", false);
        (*b)->setAutoDefault(false);
    }
    AddButton->setObjectName(QStringLiteral("AddButton"));
    RemoveButton->setObjectName(QStringLiteral("RemoveButton"));
    UpButton->setObjectName(QStringLiteral("UpButton"));
    DownButton->setObjectName(QStringLiteral("DownButton"));

    MapTableWidget = new QTableWidget(m_pBackgroundFrame);
    MapTableWidget->setObjectName(QStringLiteral("MapTableWidget"));
    MapTableWidget->setFont(roboto10);
    // The map is calculated output, so its cells cannot be edited.
    MapTableWidget->setEditTriggers(QAbstractItemView::NoEditTriggers);

    DefaultRadioButton = new QRadioButton(m_pBackgroundFrame);
    DefaultRadioButton->setObjectName(QStringLiteral("DefaultRadioButton"));
    ManuallyRadioButton = new QRadioButton(m_pBackgroundFrame);
    ManuallyRadioButton->setObjectName(QStringLiteral("ManuallyRadioButton"));
    // The handlers check one and uncheck the other themselves.
    DefaultRadioButton->setAutoExclusive(false);
    ManuallyRadioButton->setAutoExclusive(false);
    DefaultRadioButton->setFont(roboto10);
    ManuallyRadioButton->setFont(roboto10);
    DefaultLabel = AddLabel(m_pBackgroundFrame, "DefaultLabel");
    ManuallyLabel = AddLabel(m_pBackgroundFrame, "ManuallyLabel");
    for (QLabel *hint : {DefaultLabel, ManuallyLabel}) {
        hint->setFont(QFont(QStringLiteral("Roboto"), 9));
        hint->setTextFormat(Qt::RichText);
        hint->setWordWrap(true);
    }

    RaidParameterFrame = new QFrame(m_pBackgroundFrame);
    RaidParameterFrame->setObjectName(QStringLiteral("RaidParameterFrame"));
    // Strips and sections alternate in one column. Hidden widgets take no room in a layout, so a
    // closed section costs no height; the five strips use 120 of the frame's 222 units before
    // spacing, which leaves room for one open section.
    auto *column = new QVBoxLayout(RaidParameterFrame);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Scaled(3));
    auto addStrip = [this, column](const char *name) {
        QPushButton *b = KitDialog::AddButton(RaidParameterFrame, name, true);
        b->setFixedHeight(Scaled(24));
        b->setAutoDefault(false);
        column->addWidget(b);
        return b;
    };
    // Adds the frame that opens below a strip. Stretch 1 gives the open section the spare height
    // of the column. Each frame gets a grid layout, which the casts further down depend on.
    auto addSection = [this, column](const char *name) {
        auto *frame = new QFrame(RaidParameterFrame);
        frame->setObjectName(QLatin1String(name));
        auto *grid = new QGridLayout(frame);
        grid->setContentsMargins(Scaled(8), Scaled(4), Scaled(8), Scaled(4));
        grid->setSpacing(Scaled(3));
        column->addWidget(frame, 1);
        return frame;
    };
    auto sectionText = [](QFrame *frame, const char *name) {
        auto *label = new QLabel(frame);
        label->setObjectName(QLatin1String(name));
        label->setFont(QFont(QStringLiteral("Roboto"), 9));
        return label;
    };

    StartSectorExpandButton = addStrip("StartSectorExpandButton");
    StartSectorFrame = addSection("StartSectorFrame");
    {
        // The cast is sound because addSection() installs a QGridLayout in each frame it makes.
        auto *grid = static_cast<QGridLayout *>(StartSectorFrame->layout());
        grid->addWidget(sectionText(StartSectorFrame, "StartSectorTextLabel"), 0, 0, 1, 2);
        SectorTreeWidget = NewCheckList(StartSectorFrame, "SectorTreeWidget");
        grid->addWidget(SectorTreeWidget, 1, 0, 1, 2);
        // Its number validator is attached in the constructor, after the form is built.
        SectorLineEdit = new QLineEdit(StartSectorFrame);
        SectorLineEdit->setObjectName(QStringLiteral("SectorLineEdit"));
        grid->addWidget(SectorLineEdit, 2, 0);
        AddSectorButton = KitDialog::AddButton(StartSectorFrame, "AddSectorButton", false);
        AddSectorButton->setAutoDefault(false);
        grid->addWidget(AddSectorButton, 2, 1);
        // Has no member pointer; RetranslateForm() and the opacity loop below find it by name.
        QLabel *hint = sectionText(StartSectorFrame, "AddSectorHintLabel");
        hint->setTextFormat(Qt::RichText);
        grid->addWidget(hint, 3, 0, 1, 2);
    }
    BlockSizeExpandButton = addStrip("BlockSizeExpandButton");
    BlockSizeFrame = addSection("BlockSizeFrame");
    {
        auto *grid = static_cast<QGridLayout *>(BlockSizeFrame->layout());
        grid->addWidget(sectionText(BlockSizeFrame, "BlockSizeTextLabel"), 0, 0);
        StripBlockSizeTreeWidget = NewCheckList(BlockSizeFrame, "StripBlockSizeTreeWidget");
        grid->addWidget(StripBlockSizeTreeWidget, 1, 0);
    }
    ParityOrderExpandButton = addStrip("ParityOrderExpandButton");
    ParityOrderFrame = addSection("ParityOrderFrame");
    {
        auto *grid = static_cast<QGridLayout *>(ParityOrderFrame->layout());
        grid->addWidget(sectionText(ParityOrderFrame, "ParityOrderTextLabel"), 0, 0);
        ParityOrderTreeWidget = NewCheckList(ParityOrderFrame, "ParityOrderTreeWidget");
        grid->addWidget(ParityOrderTreeWidget, 1, 0);
    }
    ParityDelayExpandButton = addStrip("ParityDelayExpandButton");
    ParityDelayFrame = addSection("ParityDelayFrame");
    SelectParityRepComboxBox = new QComboBox(ParityDelayFrame);
    SelectParityRepComboxBox->setObjectName(QStringLiteral("SelectParityRepComboxBox"));
    static_cast<QGridLayout *>(ParityDelayFrame->layout())->addWidget(SelectParityRepComboxBox, 0, 0, Qt::AlignTop);
    RAID6TypeExpandButton = addStrip("RAID6TypeExpandButton");
    RAID6TypeFrame = addSection("RAID6TypeFrame");
    Raid6ComboBox = new QComboBox(RAID6TypeFrame);
    Raid6ComboBox->setObjectName(QStringLiteral("Raid6ComboBox"));
    static_cast<QGridLayout *>(RAID6TypeFrame->layout())->addWidget(Raid6ComboBox, 0, 0, Qt::AlignTop);
    // With every section closed, this spacer takes the remaining height and keeps the strips
    // together at the top.
    column->addStretch(0);

    // changeEvent() takes a non-null BuildRaidButton as the sign that the form exists, so the
    // widgets it touches must be created before this one.
    BuildRaidButton = KitDialog::AddButton(m_pBackgroundFrame, "BuildRaidButton", false);
    BuildRaidButton->setAutoDefault(false);
    BuildRaidButton->setFont(QFont(QStringLiteral("Roboto"), Italian() ? 9 : 10));

    // The hints are drawn softer than the labels.
    for (const char *name : {"SourceHintLabel", "OrderHintLabel", "AddSectorHintLabel"}) {
        // A graphics effect can serve one widget at a time, so each hint needs its own. The widget
        // then owns it.
        auto *effect = new QGraphicsOpacityEffect(this);
        effect->setOpacity(0.6);
        findChild<QLabel *>(QLatin1String(name))->setGraphicsEffect(effect);
    }
}

// The buttons are connected by clicked(), which setChecked() does not emit. The handlers can thus
// set checked states freely without calling one another. The check lists have no connection here;
// their marks are read when Choices() is next called.
void RAIDBuildDialog::ConnectControls()
{
    connect(DefaultRadioButton, &QRadioButton::clicked, this, &RAIDBuildDialog::OnDefaultRAIDWidget);
    connect(ManuallyRadioButton, &QRadioButton::clicked, this, &RAIDBuildDialog::OnManuallyRAIDWidget);
    connect(StartSectorExpandButton, &QPushButton::clicked, this, &RAIDBuildDialog::OnStartSectorExpand);
    connect(BlockSizeExpandButton, &QPushButton::clicked, this, &RAIDBuildDialog::OnBlockSizeExpand);
    connect(ParityOrderExpandButton, &QPushButton::clicked, this, &RAIDBuildDialog::OnParityOrderExpand);
    connect(ParityDelayExpandButton, &QPushButton::clicked, this, &RAIDBuildDialog::OnParityDelayExpand);
    connect(RAID6TypeExpandButton, &QPushButton::clicked, this, &RAIDBuildDialog::OnRAID6TypeExpand);
    // textActivated() reports a choice made by the user, so filling the box in
    // FillParameterLists() does not trigger a map refresh.
    connect(SelectParityRepComboxBox, &QComboBox::textActivated, this,
            &RAIDBuildDialog::OneCmbParityRpt);
    connect(BuildRaidButton, &QPushButton::clicked, this, &RAIDBuildDialog::OnBuildRaid);
    connect(AddButton, &QPushButton::clicked, this, &RAIDBuildDialog::OnAddDrive);
    connect(RemoveButton, &QPushButton::clicked, this, &RAIDBuildDialog::OnRemoveDrive);
    connect(UpButton, &QPushButton::clicked, this, &RAIDBuildDialog::OnUpDisk);
    connect(DownButton, &QPushButton::clicked, this, &RAIDBuildDialog::OnDownDisk);
    connect(AddSectorButton, &QPushButton::clicked, this, &RAIDBuildDialog::OnAddSector);
    connect(RAIDZeroButton, &QPushButton::clicked, this, &RAIDBuildDialog::OnRAIDZeroClicked);
    connect(RAIDFiveButton, &QPushButton::clicked, this, &RAIDBuildDialog::OnRAIDFiveClicked);
    connect(RAIDSixButton, &QPushButton::clicked, this, &RAIDBuildDialog::OnRAIDSixClicked);
}

// Extends the base title bar with a close button. The cast below needs the grid layout on
// m_pTitleLabel, so the base call has to come first.
void RAIDBuildDialog::SetupTitleBar()
{
    KitDialog::SetupTitleBar(TitleAfterLanguageChange(), Scaled(30));
    // Created without a parent; adding it to the grid makes the title label its parent and owner.
    CloseButton = new MyButton;
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    CloseButton->setFixedSize(Scaled(QSize(45, 21)));
    const QString folder = QStringLiteral(":/images/TitleBar/%1/")
                               .arg(gApp.Theme == ThemeVibrant ? QStringLiteral("Vibrant") : RaidThemeFolder());
    CloseButton->setStyleSheet(PictureStyle(folder + QStringLiteral("img_Close.png"),
                                            folder + QStringLiteral("img_CloseHover.png"),
                                            folder + QStringLiteral("img_ClosePressed.png")));
    auto *grid = static_cast<QGridLayout *>(m_pTitleLabel->layout());
    // A blank of the button's width on the left keeps the title centred.
    grid->addItem(new QSpacerItem(Scaled(45), 1, QSizePolicy::Fixed, QSizePolicy::Minimum), 0, 3);
    grid->addWidget(CloseButton, 0, 4, Qt::AlignRight | Qt::AlignTop);
    grid->setColumnMinimumWidth(3, 0);
    connect(CloseButton, &QPushButton::clicked, this, &RAIDBuildDialog::OnClose);
}

// Picks the row whose language mask fits the active language and places the named widgets by it.
void RAIDBuildDialog::ApplyLanguageGeometry()
{
    ApplyGeometryRow(this, RowForActiveLanguage(Geometry()));
}

// Writes the column titles of both lists, at start and again after a language change. The order of
// the texts must follow the Column constants, by which the rest of the dialog reads the cells.
void RAIDBuildDialog::SetDiskListHeaders()
{
    const QStringList headers{QStringLiteral("  ") + FormText("Disk No"), FormText("ID"),
                              QStringLiteral("   ") + FormText("Disk Make"),
                              QStringLiteral("\t\t") + FormText("Total Sectors"),
                              QStringLiteral("\t\t") + FormText("RAID Start Sector")};
    // The source list stops at the total sectors; a start sector belongs to a disk that has been
    // placed in the array.
    SourceDiskTreeWidget->setHeaderLabels(headers.mid(0, 4));
    DiskOrderDiskTreeWidget->setHeaderLabels(headers);
    const QFont roboto9(QStringLiteral("Roboto"), 9);
    for (QTreeWidget *list : {SourceDiskTreeWidget, DiskOrderDiskTreeWidget}) {
        QTreeWidgetItem *header = list->headerItem();
        for (int c = 0; c < list->columnCount(); ++c) {
            header->setFont(c, roboto9);
            if (c >= ColumnMake)
                header->setTextAlignment(c, Qt::AlignCenter);
        }
        // The ID column has no text. It exists to carry kPlaceholderRole and kDiskRole, which let
        // a row be recognised whatever the language.
        list->setColumnHidden(ColumnId, true);
    }
}

// The column counts come first because SetDiskListHeaders() walks through the columns that exist.
// Both lists get their widths here; the rows come from the two fill calls at the end.
void RAIDBuildDialog::SetupDiskLists()
{
    SourceDiskTreeWidget->setColumnCount(4);
    DiskOrderDiskTreeWidget->setColumnCount(5);
    SetDiskListHeaders();
    const int lang = ActiveLanguage();
    for (QTreeWidget *list : {SourceDiskTreeWidget, DiskOrderDiskTreeWidget}) {
        list->setColumnWidth(ColumnDiskNo, Scaled(150));
        list->setColumnWidth(ColumnMake, Scaled(80));
        const bool narrow = list == DiskOrderDiskTreeWidget && (lang == LanguageFR || lang == LanguageES);
        list->setColumnWidth(ColumnTotal, Scaled(narrow ? 70 : 80));
    }
    FillSourceDiskList(m_level);
    FillParameterLists();
}

// Resets the parameter lists to their starting values, dropping marks and start sectors the user
// added. A language change therefore uses RetextParameterLists() instead.
void RAIDBuildDialog::FillParameterLists()
{
    // The offered values; the first of each list is checked.
    const RaidBuildChoices defaults = RaidBuildChoices::Defaults();
    SectorTreeWidget->clear();
    for (const RaidChoiceEntry &e : defaults.StartSectors)
        NewCheckEntry(SectorTreeWidget, e.Text, e.Checked);
    StripBlockSizeTreeWidget->clear();
    // Doubling from 1 to 4096 KB gives 13 entries: 1, 2, 4 and so on. The number is kept beside
    // the text so that the text can be made again in another language.
    for (int kb = 1, i = 0; kb <= 4096; kb *= 2, ++i)
        NewCheckEntry(StripBlockSizeTreeWidget, RaidBlockSizeText(kb), i == 0)->setData(0, kValueRole, kb);
    ParityOrderTreeWidget->clear();
    for (int order = 0; order < kRaidParityOrders; ++order)
        NewCheckEntry(ParityOrderTreeWidget, RaidParityOrderListText(order), order == 0)
            ->setData(0, kValueRole, order);
    SelectParityRepComboxBox->clear();
    // Plain digits need no translation, so the entries carry no value of their own; Choices()
    // passes on the text of the current one.
    for (int d = 1; d <= 32; ++d)
        SelectParityRepComboxBox->addItem(QString::number(d));
    SelectParityRepComboxBox->setCurrentIndex(0);
    Raid6ComboBox->clear();
    Raid6ComboBox->addItem(FormText("Raid 6 - Reed Solomon"));
}

// Rebuilds each text from its stored value and leaves the items in place, so check marks survive.
// The start sectors are left alone, including those the user typed.
void RAIDBuildDialog::RetextParameterLists()
{
    for (int i = 0; i < StripBlockSizeTreeWidget->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = StripBlockSizeTreeWidget->topLevelItem(i);
        item->setText(0, RaidBlockSizeText(item->data(0, kValueRole).toInt()));
    }
    for (int i = 0; i < ParityOrderTreeWidget->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = ParityOrderTreeWidget->topLevelItem(i);
        item->setText(0, RaidParityOrderListText(item->data(0, kValueRole).toInt()));
    }
    Raid6ComboBox->setItemText(0, FormText("Raid 6 - Reed Solomon"));
}

// Makes a row that belongs to no list yet: the caller must add it to one, which then owns it.
// Flags and ID data are also left to the caller, because source rows and member rows differ in
// them.
QTreeWidgetItem *RAIDBuildDialog::NewDiskItem(const QStringList &texts, int columns) const
{
    auto *item = new QTreeWidgetItem;
    const QFont roboto9(QStringLiteral("Roboto"), 9);
    for (int c = 0; c < columns; ++c) {
        // value() returns an empty string beyond the end of the list, so a short list leaves blank
        // cells instead of failing.
        item->setText(c, texts.value(c));
        item->setFont(c, roboto9);
        if (c >= ColumnMake)
            item->setTextAlignment(c, Qt::AlignCenter);
    }
    item->setIcon(ColumnDiskNo, QIcon(RaidPicture("RAID", QStringLiteral("RAIDSmall"))));
    item->setSizeHint(ColumnDiskNo, QSize(Scaled(16), Scaled(24)));
    return item;
}

// Rebuilds the source list as everything usable that is not already in the disk order. It compares
// by the text of the first column, so the disk order must already be in the active language when
// this runs.
void RAIDBuildDialog::FillSourceDiskList(int level)
{
    SourceDiskTreeWidget->clear();
    // Placeholders already in the disk order are not offered again.
    int placedMissing = 0;
    // Disks are remembered by name. Placeholders share one name and can occur twice, so they are
    // counted instead.
    QStringList placedDisks;
    for (int i = 0; i < DiskOrderDiskTreeWidget->topLevelItemCount(); ++i) {
        const QString text = DiskOrderDiskTreeWidget->topLevelItem(i)->text(ColumnDiskNo);
        if (text == RaidMissingText())
            ++placedMissing;
        else
            placedDisks << text;
    }
    QList<QTreeWidgetItem *> items;
    // The number of placeholders equals the number of lost disks the level can survive: one for
    // RAID 5, two for RAID 6. RAID 0 has no redundancy and gets none.
    const int placeholders = level == 5 ? 1 : level == 6 ? 2 : 0;
    // Starting at the number already placed offers just the rest: at level 6 with one placed, p
    // starts at 1 and a single row is added.
    for (int p = placedMissing; p < placeholders; ++p) {
        QTreeWidgetItem *item =
            NewDiskItem({RaidMissingText(), QString(), PlaceholderMake(level, p + 1), QStringLiteral("0")}, 4);
        item->setData(ColumnId, kPlaceholderRole, p + 1);
        items << item;
    }
    // Walks the linked drive list and keeps fixed and removable disks that have a disk record.
    for (const Drive *d = gApp.DriveList; d; d = d->Next) {
        if (d->Kind != DriveKindFixedDisk && d->Kind != DriveKindRemovableDisk)
            continue;
        const DiskRecord *disk = d->Disk();
        if (!disk)
            continue;
        // Drive numbers start at 128, so 128 is shown as "Disk 0" and 129 as "Disk 1".
        // OnBuildRaid() adds the 0x80 back to open the disk.
        const QString name = tr("Disk") + QLatin1Char(' ') + QString::number(int(disk->DriveNumber) - 128);
        if (placedDisks.contains(name))
            continue;
        QString make = QStringLiteral("--");
        if (disk->Identity) {
            const QString model = disk->Identity->GetModel();
            const QString serial = disk->Identity->GetSerial();
            // Model "ABC" with serial "123" gives "ABC (123)"; without a model it is "(123)", and
            // without a serial the brackets hold "Untitled Disk". A disk without identity data
            // keeps "--".
            make = model + (model.isEmpty() ? QStringLiteral("(") : QStringLiteral(" ("))
                   + (serial.isEmpty() ? tr("Untitled Disk") : serial) + QLatin1Char(')');
        }
        QTreeWidgetItem *item = NewDiskItem({name, QString(), make, QString::number(disk->SectorCount)}, 4);
        item->setData(ColumnId, kDiskRole, int(disk->DriveNumber) - 128);
        items << item;
    }
    SourceDiskTreeWidget->addTopLevelItems(items);
    // Replaces the default flags, so source rows can be selected but not dragged or edited.
    for (QTreeWidgetItem *item : items)
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
}

// Takes a snapshot of the form for the engine; the engine works from this copy and not from the
// widgets. Members are listed from top to bottom, so the row order is the disk order of the array.
RaidBuildChoices RAIDBuildDialog::Choices() const
{
    RaidBuildChoices c;
    c.Level = m_level;
    c.DelayText = SelectParityRepComboxBox->currentText();
    for (int i = 0; i < DiskOrderDiskTreeWidget->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = DiskOrderDiskTreeWidget->topLevelItem(i);
        // Start sector and total go over as text, just as displayed, including a start sector the
        // user edited in the list.
        c.Members.push_back({item->text(ColumnDiskNo), item->text(ColumnStart), item->text(ColumnTotal)});
    }
    c.BlockSizes = EntriesOf(StripBlockSizeTreeWidget);
    c.StartSectors = EntriesOf(SectorTreeWidget);
    c.ParityOrders = EntriesOf(ParityOrderTreeWidget);
    c.SetManual(m_manual);
    return c;
}

// Empties the table before anything else, so that a removed disk or a changed level cannot leave
// an outdated map on show. With too few members the table stays empty and no message appears,
// since the user is still picking disks.
void RAIDBuildDialog::RefreshParityMap()
{
    MapTableWidget->horizontalHeader()->hide();
    MapTableWidget->verticalHeader()->hide();
    MapTableWidget->clearSelection();
    // clear() removes the contents but keeps the dimensions, hence the two counts set to 0 below.
    MapTableWidget->clear();
    MapTableWidget->setRowCount(0);
    MapTableWidget->setColumnCount(0);
    const RaidBuildChoices choices = Choices();
    if (int(choices.Members.size()) < RaidMinimumMembers(m_level))
        return;
    gApp.RaidDriveListChanged = false;
    const RaidParityMap map = m_engine.RefreshParityMap(choices);
    // The message is shown first, and the map is drawn whether or not there was one.
    if (!m_engine.Message().isEmpty())
        ShowMessage(m_engine.Message());
    ShowMapTable(map);
}

// Fills the table and sizes the cells to spread over it. RefreshParityMap() has just emptied the
// table and hidden its headers, so returning early leaves it blank.
void RAIDBuildDialog::ShowMapTable(const RaidParityMap &map)
{
    const int n = map.Headers.size();
    // Without columns there is nothing to draw, and n is a divisor further down.
    if (n == 0)
        return;
    MapTableWidget->setFont(QFont(QStringLiteral("Roboto"), 10));
    MapTableWidget->horizontalHeader()->show();
    MapTableWidget->verticalHeader()->show();
    MapTableWidget->setColumnCount(n);
    MapTableWidget->setHorizontalHeaderLabels(map.Headers);
    const int rows = int(map.Rows.size());
    MapTableWidget->setRowCount(rows);
    const QFont roboto9(QStringLiteral("Roboto"), 9);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < n; ++c) {
            // A row shorter than the header gives empty cells, as value() tolerates an index past
            // the end.
            auto *cell = new QTableWidgetItem(map.Rows[size_t(r)].value(c));
            cell->setTextAlignment(Qt::AlignCenter);
            cell->setFont(roboto9);
            cell->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            // Parity cells stand out in red on green and undetermined ones in red; the remaining
            // cells keep the colours of the style sheet.
            if (cell->text() == QLatin1String("P")) {
                cell->setForeground(QColor(255, 0, 0));
                cell->setBackground(QColor(100, 200, 100));
            } else if (cell->text() == QLatin1String("?")) {
                cell->setForeground(QColor(255, 0, 0));
            }
            // The table takes ownership of the cell.
            MapTableWidget->setItem(r, c, cell);
        }
    }
    // Shares the width among the columns, rounding up. At a table width of 420, four columns give
    // 381 / 4 = 95.25, so 96 each. Eight would give 48, which is raised to the minimum of 50, and
    // the table scrolls.
    const int width = int(std::ceil(double(MapTableWidget->width() - 39) / n));
    MapTableWidget->horizontalHeader()->setDefaultSectionSize(std::max(50, width));
    // A map with headers but no rows would otherwise divide by zero. At a height of 325, four rows
    // give 287 / 4 = 71.75, so 72; with many rows the minimum of 25 applies.
    if (rows > 0) {
        const int height = int(std::ceil(double(MapTableWidget->height() - 38) / rows));
        MapTableWidget->verticalHeader()->setDefaultSectionSize(std::max(25, height));
    }
}

// Moves the selected source row to the end of the disk order. A new row is made because member
// rows have a fifth column, for the start sector, which begins at 0.
void RAIDBuildDialog::OnAddDrive()
{
    QTreeWidgetItem *source = SourceDiskTreeWidget->currentItem();
    // The current item can remain set after clearSelection(), so the selection is tested too;
    // otherwise a second press could move a disk the user did not pick.
    if (source && source->isSelected()) {
        QTreeWidgetItem *member = NewDiskItem({source->text(ColumnDiskNo), QString(), source->text(ColumnMake),
                                               source->text(ColumnTotal), QStringLiteral("0")},
                                              5);
        // The editable flag lets a double click open the start sector editor.
        member->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        // Both marks must travel with the row, or changeEvent() could not give it its text in a
        // new language.
        member->setData(ColumnId, kPlaceholderRole, source->data(ColumnId, kPlaceholderRole));
        member->setData(ColumnId, kDiskRole, source->data(ColumnId, kDiskRole));
        DiskOrderDiskTreeWidget->addTopLevelItem(member);
        // Deleting the item also takes it out of the list. It has to come after the last read from
        // it.
        delete source;
        SourceDiskTreeWidget->clearSelection();
    }
    RefreshParityMap();
}

// The reverse of OnAddDrive(). The row goes to the end of the source list, not to its former
// place, and its start sector is lost: added again, the disk begins at 0.
void RAIDBuildDialog::OnRemoveDrive()
{
    QTreeWidgetItem *member = DiskOrderDiskTreeWidget->currentItem();
    if (member && member->isSelected()) {
        QTreeWidgetItem *source = NewDiskItem(
            {member->text(ColumnDiskNo), QString(), member->text(ColumnMake), member->text(ColumnTotal)}, 4);
        source->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        source->setData(ColumnId, kPlaceholderRole, member->data(ColumnId, kPlaceholderRole));
        source->setData(ColumnId, kDiskRole, member->data(ColumnId, kDiskRole));
        SourceDiskTreeWidget->addTopLevelItem(source);
        delete member;
        DiskOrderDiskTreeWidget->clearSelection();
    }
    RefreshParityMap();
}

// Swaps the selected member with the row above (-1) or below (+1). The items stay where they are
// and exchange their contents; the icon needs no swap because the rows share the same one.
void RAIDBuildDialog::MoveMember(int step)
{
    QTreeWidgetItem *member = DiskOrderDiskTreeWidget->currentItem();
    // Without a selection row is -1. A step of +1 would then give other = 0, a valid row, so row
    // has to be tested as well as other.
    const int row = member && member->isSelected() ? DiskOrderDiskTreeWidget->indexOfTopLevelItem(member) : -1;
    const int other = row + step;
    DiskOrderDiskTreeWidget->setFocus();
    if (row < 0 || other < 0 || other >= DiskOrderDiskTreeWidget->topLevelItemCount())
        return;
    QTreeWidgetItem *neighbour = DiskOrderDiskTreeWidget->topLevelItem(other);
    for (int c = 0; c < DiskOrderDiskTreeWidget->columnCount(); ++c) {
        const QString text = member->text(c);
        member->setText(c, neighbour->text(c));
        neighbour->setText(c, text);
    }
    // The marks describe the disk, not the position, so they move with the texts.
    for (int role : {kPlaceholderRole, kDiskRole}) {
        const QVariant mark = member->data(ColumnId, role);
        member->setData(ColumnId, role, neighbour->data(ColumnId, role));
        neighbour->setData(ColumnId, role, mark);
    }
    // The disk now sits in the neighbour's row. Making that row current keeps it selected, so
    // repeated presses carry the same disk further.
    DiskOrderDiskTreeWidget->setCurrentItem(neighbour);
    RefreshParityMap();
}

void RAIDBuildDialog::OnUpDisk()
{
    MoveMember(-1);
}

void RAIDBuildDialog::OnDownDisk()
{
    MoveMember(1);
}

// Switches the level and starts over with an empty disk order, even when the level was already
// chosen. Automatic or manual mode is not touched.
void RAIDBuildDialog::ChooseLevel(int level)
{
    // A click toggles a checkable button, so pressing the active level would uncheck it. Setting
    // the three states here keeps exactly one of them checked.
    RAIDZeroButton->setChecked(level == 0);
    RAIDFiveButton->setChecked(level == 5);
    RAIDSixButton->setChecked(level == 6);
    CollapseSections();
    // RAID 0 has no parity, so order and delay make no sense for it; the type applies to RAID 6.
    ParityOrderExpandButton->setVisible(level != 0);
    ParityDelayExpandButton->setVisible(level != 0);
    RAID6TypeExpandButton->setVisible(level == 6);
    if (level == 6)
        Raid6ComboBox->setCurrentIndex(0);
    m_level = level;
    // The order is cleared before the source list is filled, because FillSourceDiskList() leaves
    // out what it finds there. The other way round, the placed disks would vanish from both lists.
    DiskOrderDiskTreeWidget->clear();
    FillSourceDiskList(level);
    RefreshParityMap();
}

void RAIDBuildDialog::OnRAIDZeroClicked()
{
    ChooseLevel(0);
}

void RAIDBuildDialog::OnRAIDFiveClicked()
{
    ChooseLevel(5);
}

void RAIDBuildDialog::OnRAIDSixClicked()
{
    ChooseLevel(6);
}

// Hides the parameters but keeps their marks, so a return to manual mode finds them unchanged.
void RAIDBuildDialog::OnDefaultRAIDWidget()
{
    m_manual = false;
    // With auto-exclusion off, clicking a radio button that is already checked unchecks it; this
    // sets it back.
    DefaultRadioButton->setChecked(true);
    ManuallyRadioButton->setChecked(false);
    RaidParameterFrame->hide();
    CollapseSections();
}

// The counterpart of OnDefaultRAIDWidget(). The parameters appear with every section closed.
void RAIDBuildDialog::OnManuallyRAIDWidget()
{
    m_manual = true;
    ManuallyRadioButton->setChecked(true);
    DefaultRadioButton->setChecked(false);
    RaidParameterFrame->show();
    CollapseSections();
}

// The strips are unchecked along with hiding the frames, since their checked state decides which
// arrow they show.
void RAIDBuildDialog::CollapseSections()
{
    for (QPushButton *b : {StartSectorExpandButton, BlockSizeExpandButton, ParityOrderExpandButton,
                           ParityDelayExpandButton, RAID6TypeExpandButton})
        b->setChecked(false);
    for (QFrame *f : {StartSectorFrame, BlockSizeFrame, ParityOrderFrame, ParityDelayFrame, RAID6TypeFrame})
        f->hide();
}

// Keeps at most one section open. A strip that is clicked while open closes its section and leaves
// none open.
void RAIDBuildDialog::ExpandSection(QPushButton *button)
{
    // The click has already toggled the button when clicked() arrives, so this is the new state:
    // checked means open now.
    const bool open = button->isChecked();
    const std::pair<QPushButton *, QFrame *> sections[] = {
        {StartSectorExpandButton, StartSectorFrame}, {BlockSizeExpandButton, BlockSizeFrame},
        {ParityOrderExpandButton, ParityOrderFrame}, {ParityDelayExpandButton, ParityDelayFrame},
        {RAID6TypeExpandButton, RAID6TypeFrame}};
    for (const auto &s : sections) {
        if (s.first != button)
            s.first->setChecked(false);
        s.second->hide();
    }
    if (!open)
        return;
    // The frame is shown after the others are hidden, so that two sections do not compete for the
    // height of the column.
    for (const auto &s : sections)
        if (s.first == button)
            s.second->show();
}

void RAIDBuildDialog::OnStartSectorExpand()
{
    ExpandSection(StartSectorExpandButton);
}

void RAIDBuildDialog::OnBlockSizeExpand()
{
    ExpandSection(BlockSizeExpandButton);
}

void RAIDBuildDialog::OnParityOrderExpand()
{
    ExpandSection(ParityOrderExpandButton);
}

void RAIDBuildDialog::OnParityDelayExpand()
{
    ExpandSection(ParityDelayExpandButton);
}

void RAIDBuildDialog::OnRAID6TypeExpand()
{
    ExpandSection(RAID6TypeExpandButton);
}

// The delay is part of the snapshot, so another choice can change the map.
void RAIDBuildDialog::OneCmbParityRpt()
{
    RefreshParityMap();
}

// Adds the typed start sector to the list, unticked: the user still has to mark it. The limit is
// tested first, so a full list gives its message even when the line is empty.
void RAIDBuildDialog::OnAddSector()
{
    if (SectorTreeWidget->topLevelItemCount() >= RaidBuildChoices::kMaxStartSectors) {
        ShowMessage(tr("Unable to add more sectors.\nMax entries added."));
        return;
    }
    const QString text = SectorLineEdit->text();
    if (text.isEmpty())
        return;
    // Duplicates are dropped silently. The comparison is by text, not by value.
    for (int i = 0; i < SectorTreeWidget->topLevelItemCount(); ++i)
        if (SectorTreeWidget->topLevelItem(i)->text(0) == text)
            return;
    NewCheckEntry(SectorTreeWidget, text, false);
}

void RAIDBuildDialog::OnClose()
{
    close();
}

// Shows an information box placed by the main window, or by this dialog when there is no main
// window.
void RAIDBuildDialog::ShowMessage(const QString &text)
{
    // The shared parent is set first because the call below passes it on.
    gApp.DialogParent = MainWindowWidget();
    const QRect area = MainWindowWidget() ? MainWindowWidget()->geometry() : geometry();
    gApp.ShowSmallMessageDlg(MsgIconInformation, tr("Build RAID"), text, 1, area, gApp.DialogParent);
}

// Asks before a very long search, giving the number of combinations. OnBuildRaid() uses it when no
// replacement has been set in m_confirmLargeSweep.
bool RAIDBuildDialog::ConfirmLargeSweep(qint64 count)
{
    const QRect area = MainWindowWidget() ? MainWindowWidget()->geometry() : geometry();
    ExtendedMessageDlg question(gApp.GetCurrentPageId(), MsgIconQuestion, this);
    question.setObjectName(QStringLiteral("LargeSweepQuestion"));
    question.SetTitle(tr("Build RAID"));
    CenterWidgetOnRect(&question, area);
    // The text is escaped before its line breaks become <br>; in the opposite order the tags would
    // be escaped too and appear as text.
    question.textEdit->setHtml(
        QStringLiteral("<p></p><p style=\"font-family:Roboto;font-size:10pt\">%1</p>")
            .arg(tr("The chosen parameters give %1 combinations to try, which can take a long time.\n"
                    "Do you want to start the search?")
                     .arg(QLocale().toString(count))
                     .toHtmlEscaped()
                     .replace(QLatin1Char('\n'), QStringLiteral("<br>"))));
    question.YesButton->show();
    question.NoButton->show();
    question.ProceedButton->hide();
    question.CancelButton->hide();
    // Accepted alone does not count as a yes; the Yes button must be checked as well.
    return question.exec() == QDialog::Accepted && question.YesButton->isChecked();
}

// Runs the checks from cheap to costly: member count, the engine's own test, opening the disks,
// then the question about a long search. Each failure returns with this dialog still open and the
// choices intact, so the user can correct them. Once the checks pass, the dialog hides and the
// process dialog takes over.
void RAIDBuildDialog::OnBuildRaid()
{
    const int members = DiskOrderDiskTreeWidget->topLevelItemCount();
    if (members < RaidMinimumMembers(m_level)) {
        if (m_level == 0)
            ShowMessage(tr("Select at least 2 disks to Build RAID."));
        else if (m_level == 5)
            ShowMessage(tr("Select at least 3 disks to Build RAID.\nAdd 'Missing or Corrupt' Disk to replace a "
                           "failed disk."));
        else
            ShowMessage(tr("Select at least 4 disks to Build RAID.\nAdd 'Missing or Corrupt' Disk to replace a "
                           "failed disk."));
        return;
    }
    // Results of an earlier run are dropped before the engine starts a new one.
    gApp.RaidPartitions.clear();
    gApp.RaidDriveListChanged = false;
    RaidSearchMode mode = RaidSearchAutomatic;
    const RaidBuildChoices choices = Choices();
    // On success the engine fills in the mode, which decides about the question below and goes to
    // the process dialog. On failure its message, if there is one, is shown.
    if (!m_engine.BuildRaid(choices, &mode)) {
        if (!m_engine.Message().isEmpty())
            ShowMessage(m_engine.Message());
        return;
    }
    // A member that cannot be read would make every layout fail; the user
    // learns which one and why instead of an empty search.
    std::vector<qint32> unopened = m_engine.UnopenedMembers();
    // Bounded by both the stated count and the actual size, so a count larger than the vector
    // cannot read past its end.
    for (int m = 0; m < gApp.RaidMemberCount && m < int(gApp.RaidMembers.size()); ++m) {
        const qint32 disk = gApp.RaidMembers[size_t(m)].Disk;
        // Negative numbers stand for no disk that could be opened, and a disk already listed is
        // not tried again, so the message names it once.
        if (disk < 0 || std::find(unopened.begin(), unopened.end(), disk) != unopened.end())
            continue;
        // The drive number must fit in a byte: disk 127 gives 0xFF, while 128 would wrap round to
        // 0 and open something else. Larger numbers therefore count as unopened without a try.
        if (disk > 0x7F || !OpenDrive(quint8(0x80 + disk)).IsOpen())
            unopened.push_back(disk);
    }
    if (!unopened.empty()) {
        // Disks 1 and 3 give "Disk 1, Disk 3" at the start of the message.
        QStringList disks;
        for (qint32 d : unopened)
            disks << tr("Disk") + QLatin1Char(' ') + QString::number(d);
        ShowMessage(tr("%1 could not be opened. Reading member disks needs administrator (root) rights.")
                        .arg(disks.join(QStringLiteral(", "))));
        return;
    }
    // Every candidate is tried one after another: a very long sweep is
    // started only when the user agrees to it.
    if (mode == RaidSearchSweep && gApp.RaidCandidates.Count() > kLargeSweep
        && !(m_confirmLargeSweep ? m_confirmLargeSweep(gApp.RaidCandidates.Count())
                                 : ConfirmLargeSweep(gApp.RaidCandidates.Count())))
        return;

    const int pageId = gApp.GetCurrentPageId();
    gApp.DialogParent = MainWindowWidget();
    // Made without a parent, so no other widget deletes it; SetReleaseWhenDone(true) leaves its
    // end to the dialog itself.
    auto *process = new RAIDProcessDialog(pageId, mode, nullptr);
    process->SetReleaseWhenDone(true);
    m_process = process;
    hide();
    // Centred before it is shown, so that it does not appear in one place and jump to another.
    if (QWidget *window = MainWindowWidget())
        CenterWidgetOnRect(process, window->geometry());
    process->show();
    if (m_startSearch)
        m_startSearch(process);
}

// Sets the fixed texts of the form. It needs the widgets from BuildForm() but not the filled
// lists; headers, rows and parameter entries are renewed separately in changeEvent().
void RAIDBuildDialog::RetranslateForm()
{
    RAIDZeroButton->setText(FormText("RAID 0"));
    RAIDFiveButton->setText(FormText("RAID 5"));
    RAIDSixButton->setText(FormText("RAID 6"));
    findChild<QLabel *>(QStringLiteral("SourceHintLabel"))->setText(FormText("Move disks to reconstruct RAID"));
    findChild<QLabel *>(QStringLiteral("OrderHintLabel"))->setText(FormText("Set the disk order as per RAID config"));
    findChild<QLabel *>(QStringLiteral("MapTitleLabel"))->setText(FormText("RAID Parity Order Map"));
    DefaultRadioButton->setText(FormText("Auto determine RAID parameters"));
    DefaultLabel->setText(FormText("Successfully rebuilds RAID in most of the cases"));
    ManuallyRadioButton->setText(FormText("Manually select RAID parameters"));
    ManuallyLabel->setText(FormText("Choose parameters manually to reconstruct RAID"));
    StartSectorExpandButton->setText(FormText("Select Start Sectors"));
    findChild<QLabel *>(QStringLiteral("StartSectorTextLabel"))
        ->setText(FormText("Select one or more probable start sectors."));
    AddSectorButton->setText(FormText("Add"));
    findChild<QLabel *>(QStringLiteral("AddSectorHintLabel"))
        ->setText(FormText("Add start sector, if not listed here (Max 32 entries)"));
    BlockSizeExpandButton->setText(FormText("Select Strip/Block size"));
    findChild<QLabel *>(QStringLiteral("BlockSizeTextLabel"))->setText(FormText("Select one or more block size"));
    ParityOrderExpandButton->setText(FormText("Select Parity Order/Rotation"));
    findChild<QLabel *>(QStringLiteral("ParityOrderTextLabel"))->setText(FormText("Select one or more Parity Order"));
    ParityDelayExpandButton->setText(FormText("Select Parity Repetition/Delay"));
    RAID6TypeExpandButton->setText(FormText("RAID 6 Type"));
    BuildRaidButton->setText(FormText("Build RAID"));
}

// Used both when the title bar is built and after a language change, so the title has one source.
QString RAIDBuildDialog::TitleAfterLanguageChange() const
{
    return FormText("RAID Reconstruction");
}

// Puts the whole dialog into the new language without losing the chosen disks, their order or the
// ticked parameters. Events that arrive before the form is built go to the base class alone.
void RAIDBuildDialog::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange && BuildRaidButton) {
        // The rows of the disk order carry the old language's words, which
        // the engine would no longer read as a placeholder or a disk number.
        for (int i = 0; i < DiskOrderDiskTreeWidget->topLevelItemCount(); ++i) {
            QTreeWidgetItem *item = DiskOrderDiskTreeWidget->topLevelItem(i);
            // A row without this mark gives 0 here, which means it is a real disk.
            const int placeholder = item->data(ColumnId, kPlaceholderRole).toInt();
            if (placeholder > 0) {
                item->setText(ColumnDiskNo, RaidMissingText());
                item->setText(ColumnMake, PlaceholderMake(m_level, placeholder));
            } else if (item->data(ColumnId, kDiskRole).isValid()) {
                // The branch tests isValid() and not the number, because 0 is a proper disk
                // number. The text is built exactly as in FillSourceDiskList(), which compares the
                // two.
                item->setText(ColumnDiskNo,
                              tr("Disk") + QLatin1Char(' ') + QString::number(item->data(ColumnId, kDiskRole).toInt()));
            }
        }
        KitDialog::changeEvent(event);
        BuildRaidButton->setFont(QFont(QStringLiteral("Roboto"), Italian() ? 8 : 9));
        SetDiskListHeaders();
        SourceDiskTreeWidget->setColumnWidth(ColumnTotal, Scaled(100));
        DiskOrderDiskTreeWidget->setColumnWidth(ColumnTotal, Scaled(100));
        // The lists follow the level and the order on show; the parameter
        // lists keep their marks and the mode stays.
        FillSourceDiskList(m_level);
        // Comes before the map refresh because the engine receives the texts of these entries.
        RetextParameterLists();
        RefreshParityMap();
        return;
    }
    KitDialog::changeEvent(event);
}

// Sets the border of each section for the current theme, after the base class has styled the outer
// frame.
void RAIDBuildDialog::ReapplyFrameStyle()
{
    ApplyScopedFrameStyle();
    const QString border = SectionBorderColour();
    for (QFrame *f : {StartSectorFrame, BlockSizeFrame, ParityOrderFrame, ParityDelayFrame, RAID6TypeFrame})
        f->setStyleSheet(QStringLiteral("QFrame#%1{border: 1px solid %2; border-radius: 8px;}")
                             .arg(f->objectName(), border));
}

// Colours the labels, however deeply nested, and the two radio buttons. The title text is left out
// and gets its own colour; it may not exist, hence the test.
void RAIDBuildDialog::SetLabelPalette()
{
    const QColor colour = LabelColour();
    for (QLabel *label : m_pBackgroundFrame->findChildren<QLabel *>())
        if (label != TitleTextLabel())
            SetWindowTextColor(label, colour);
    for (QRadioButton *radio : {DefaultRadioButton, ManuallyRadioButton})
        SetWindowTextColor(radio, colour);
    if (TitleTextLabel())
        SetWindowTextColor(TitleTextLabel(), TitleTextColor());
}

// Sets the style sheets, whose pictures and colours follow gApp.Theme as it is at the time of the
// call.
void RAIDBuildDialog::ApplyStyles()
{
    // One picture base gives three files: RAID5 becomes img_RAID5.png, img_RAID5Hover.png and
    // img_RAID5Selected.png. The single argument replaces every %1. The checked rule stands last
    // so that the chosen level looks selected even under the mouse.
    auto levelStyle = [](const QString &level) {
        const QString base = QStringLiteral(":/images/RAID/%1/img_%2").arg(RaidThemeFolder(), level);
        return QStringLiteral("QPushButton{background-color: transparent; border: none; border-image: url(%1.png);}"
                              "QPushButton:hover{border-image: url(%1Hover.png);}"
                              "QPushButton:checked, QPushButton:pressed{border-image: url(%1Selected.png);}")
            .arg(base);
    };
    RAIDZeroButton->setStyleSheet(levelStyle(QStringLiteral("RAID0")));
    RAIDFiveButton->setStyleSheet(levelStyle(QStringLiteral("RAID5")));
    RAIDSixButton->setStyleSheet(levelStyle(QStringLiteral("RAID6")));
    auto arrow = [](const QString &name) {
        return PictureStyle(RaidPicture("Raid", name), RaidPicture("Raid", name + QStringLiteral("Hover")),
                            RaidPicture("Raid", name + QStringLiteral("Pressed")));
    };
    AddButton->setStyleSheet(arrow(QStringLiteral("Add")));
    RemoveButton->setStyleSheet(arrow(QStringLiteral("Remove")));
    UpButton->setStyleSheet(arrow(QStringLiteral("Up")));
    DownButton->setStyleSheet(arrow(QStringLiteral("Down")));
    const QString textColour = gApp.Theme == ThemeLight ? QStringLiteral("#505050") : QStringLiteral("#FFFFFF");
    // The arrow is a background picture at the left edge, and the 26 pixel padding keeps the text
    // clear of it. The checked rule follows the hover rule, so an open section shows "less" even
    // while hovered.
    const QString strip =
        QStringLiteral("QPushButton{background-color: transparent; border: none; text-align: left;"
                       "padding-left: 26px; color: %1; background-image: url(%2); background-repeat: no-repeat;"
                       "background-position: left center;}"
                       "QPushButton:hover{background-image: url(%3);}"
                       "QPushButton:checked{background-image: url(%4);}")
            .arg(textColour, RaidPicture("Raid", QStringLiteral("ShowMore")),
                 RaidPicture("Raid", QStringLiteral("ShowMoreHover")), RaidPicture("Raid", QStringLiteral("ShowLess")));
    for (QPushButton *b : {StartSectorExpandButton, BlockSizeExpandButton, ParityOrderExpandButton,
                           ParityDelayExpandButton, RAID6TypeExpandButton})
        b->setStyleSheet(strip);
    BuildRaidButton->setStyleSheet(ActionButtonStyle());
    AddSectorButton->setStyleSheet(BackButtonStyle());
    // The map uses the same light colours in every theme, so its text colour is fixed to black
    // here as well.
    MapTableWidget->setStyleSheet(QStringLiteral("QTableWidget{gridline-color: #E7E7E7; background-color: #F7F7F7;"
                                                 "color: #000000;}"
                                                 "QHeaderView::section{background-color: rgb(223,223,223);"
                                                 "color: #000000; border: none; height: 26px;}"));
    // Limited to this frame by name, so that the sections inside keep their own borders.
    RaidParameterFrame->setStyleSheet(QStringLiteral("QFrame#RaidParameterFrame{border: none;}"));
    // The theme's list sheet, then its scroll-bar sheet.
    const QString lists = ThemeStyleString(103, 101, 100) + ThemeStyleString(82, 77, 79);
    for (QTreeWidget *list : {SourceDiskTreeWidget, DiskOrderDiskTreeWidget, SectorTreeWidget, StripBlockSizeTreeWidget,
                              ParityOrderTreeWidget})
        list->setStyleSheet(lists);
    ReapplyFrameStyle();
}
