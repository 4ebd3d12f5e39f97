/*
 * Shows the file types as one foldable table per section and lets the user tick types, change
 * their size limits and remove user-defined ones. gApp.AllHeaderList is the source: FillTable
 * turns its row heads into rows, and each change is made on a copy of the list that
 * CommitHeaderList saves and loads again. RebuildActiveHeaderList then brings the active list up
 * to date, except while a scan runs. The sections are fixed in m_built at construction, where
 * form, geometry, page, table setup and filling must follow one another in that order. Rows are
 * tied to records by the type id in a hidden column, because the tables are sorted by name.
 */
#include "signatures/editor/SelectFileTypeWidget.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "core/window/MainWindowLink.h"
#include "core/window/WindowHelpers.h"
#include "signatures/editor/FormatPictures.h"
#include "signatures/editor/RemoveWidget.h"
#include "ui/kit/EditSizeWidget.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/MsgIconKind.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

// Static, so shared by every instance, and held in scaled pixels: the height of one open table and
// the size that the frames and the open table need together. ToggleSection adds TableHeight to
// ContentHeight or takes it off, so FitToFrames has to set the base value before a section is
// opened.
int SelectFileTypeWidget::TableHeight = 0;
int SelectFileTypeWidget::ContentWidth = 0;
int SelectFileTypeWidget::ContentHeight = 0;

namespace {

// The context must be the same string as in the QT_TRANSLATE_NOOP marks below; with another one
// the lookup would miss and the untranslated source text would come back.
QString Tr(const char *text) { return QCoreApplication::translate("SelectFileTypeWdgt", text); }

// The conversion to int cuts the fraction off instead of rounding: at a scale of 1.25 a design
// size of 31 becomes 38.75 and then 38 pixels.
int Scale(int design) { return int(float(design) * gApp.UiScale); }

// A size inside a style sheet: six significant digits at most.
QString SheetNumber(int design) { return QString::number(double(float(design) * gApp.UiScale), 'g', 6); }

// The theme's picture folder; empty without a theme (the sheets stay empty).
QString PictureFolder()
{
    switch (gApp.Theme) {
    case ThemeLight: return QStringLiteral(":/images/Res/Light/");
    case ThemeDark: return QStringLiteral(":/images/Res/Dark/");
    case ThemeVibrant: return QStringLiteral(":/images/Res/Rainbow/");
    default: return {};
    }
}

struct SectionInfo
{
    const char *prefix;      // object names: <prefix>Frame, <prefix>GroupButton, ...
    const char *labelPrefix; // <labelPrefix>GroupLabel, <labelPrefix>GroupPixmapLabel
    const char *dataText;    // label text in the data edition
    const char *photoText;   // and in the photo edition
};

// Read as kSections[s], so the entries must stand in the order of the Section values. A null text
// belongs to an edition whose EditionSections list leaves that section out: Document has no photo
// text, Audio and Video have no data text.
const SectionInfo kSections[SelectFileTypeWidget::SectionCount] = {
    {"Photo", "Photo", QT_TRANSLATE_NOOP("SelectFileTypeWdgt", "Photo, Audio & Video formats"),
     QT_TRANSLATE_NOOP("SelectFileTypeWdgt", "Photo formats")},
    {"Document", "Document", QT_TRANSLATE_NOOP("SelectFileTypeWdgt", "Document formats"), nullptr},
    {"Archive", "Archive", QT_TRANSLATE_NOOP("SelectFileTypeWdgt", "Archive formats"), nullptr},
    {"Application", "Applications", QT_TRANSLATE_NOOP("SelectFileTypeWdgt", "Application formats"), nullptr},
    {"Text", "Text", QT_TRANSLATE_NOOP("SelectFileTypeWdgt", "Text & other formats"), nullptr},
    {"Audio", "Audio", nullptr, QT_TRANSLATE_NOOP("SelectFileTypeWdgt", "Audio formats")},
    {"Video", "Video", nullptr, QT_TRANSLATE_NOOP("SelectFileTypeWdgt", "Video formats")},
};

const char *const kInformationText = QT_TRANSLATE_NOOP(
    "SelectFileTypeWdgt", "<html><head/><body><p>For better recovery results, select the required file types only. "
                          "You may edit the size, if needed.</p></body></html>");

bool IsPhotoEdition() { return gApp.Product == ProductPhotoRecovery; }

// The built-in ids sized from the file itself, as closed ranges.
struct IdRange
{
    quint16 first, last;
};
// The gaps count as much as the entries. Ids 20 and 21 lie between {0, 19} and {22, 38}, so their
// size column shows a number and HasSizeEditor can give them an editor; 84 is covered by a range
// of its own, while 83 and 85 are not covered.
const IdRange kExactSizeRanges[] = {
    {0, 19},    {22, 38},   {41, 69},   {71, 82},   {84, 84},   {86, 94},   {97, 100},  {102, 174},
    {178, 178}, {188, 188}, {192, 193}, {195, 195}, {198, 199}, {207, 207}, {216, 216}, {236, 270},
};

// An id of the pictured range that no run names takes the Apple Mail
// picture (the mail message types).
const char *const kAppleMailPicture = ":/images/Format/img_AppleMail.png";
const char *const kGenericFilePicture = ":/images/Resources/img_File.png";
constexpr quint16 kLastPicturedId = 270;

Qt::CheckState CountedState(int rows, int checked)
{
    // The test for no rows comes first because an empty section, 0 of 0, would otherwise match the
    // comparison below and look ticked. Of 5 rows, 5 ticked give Checked, 3 give PartiallyChecked
    // and 0 give Unchecked.
    if (rows == 0 || checked == 0)
        return Qt::Unchecked;
    return checked == rows ? Qt::Checked : Qt::PartiallyChecked;
}

// A group box that is not partial must not be tri-state: its next click
// ticks an unticked box and clears a ticked one.
void SetGroupState(QCheckBox *box, Qt::CheckState state)
{
    // Setting the state from code makes the box emit its state signals but not clicked, which is
    // the one OnGroupChecked is connected to. A box can therefore be brought in line with its rows
    // without starting another save.
    box->setTristate(state == Qt::PartiallyChecked);
    box->setCheckState(state);
}

bool HasTypeId(const std::vector<FileHeaderRecord> &records, quint16 typeId)
{
    return std::any_of(records.begin(), records.end(), [typeId](const FileHeaderRecord &r) { return r.typeId == typeId; });
}

// An item whose check state was never set returns an invalid value for this role, and the table
// draws no box for it. checkState() alone could not tell such a row from an unticked one, as it
// reports Unchecked for both.
bool HasCheckState(const QTableWidgetItem *item) { return item && item->data(Qt::CheckStateRole).isValid(); }

} // namespace

// --- Statics ---------------------------------------------------------------------------------

QString SelectFileTypeWidget::FormatIconPath(quint16 typeId)
{
    // Tested before the runs are searched, so an id of 271 or more gets the generic picture. The
    // last return is thus reached only by ids up to 270 that lie in no run.
    if (typeId > kLastPicturedId)
        return QLatin1String(kGenericFilePicture);
    for (const FormatPictureRun &run : kFormatPictures) {
        if (typeId >= run.first && typeId <= run.last)
            return QLatin1String(run.path);
    }
    return QLatin1String(kAppleMailPicture);
}

QIcon SelectFileTypeWidget::GetFormatIcon(quint16 typeId)
{
    const int edge = Scale(48);
    QIcon icon;
    icon.addFile(FormatIconPath(typeId), QSize(edge, edge), QIcon::Normal, QIcon::On);
    return icon;
}

bool SelectFileTypeWidget::IsExactSizeType(quint16 typeId)
{
    return std::any_of(std::begin(kExactSizeRanges), std::end(kExactSizeRanges),
                       [typeId](const IdRange &r) { return typeId >= r.first && typeId <= r.last; });
}

QString SelectFileTypeWidget::SizeColumnText(const FileHeaderRecord &record)
{
    if (IsExactSizeType(record.typeId))
        return Tr("Exact Size");
    return QString::number(record.maxSizeKiB);
}

// A user-defined type can be resized whatever its id. A built-in one must be a row head, have an
// id from 20 to 235 and lie outside the exact-size ranges: 20 passes, 22 fails because of {22,
// 38}, and 236 fails at the upper bound.
bool SelectFileTypeWidget::HasSizeEditor(const FileHeaderRecord &record)
{
    if (record.builtIn == 0)
        return true;
    return record.rowHead != 0 && record.typeId >= 20 && record.typeId <= 235 && !IsExactSizeType(record.typeId);
}

// The order given here is the order on the page from top to bottom, since BuildPage hands out the
// layout rows in this sequence and ApplyThemeHeaders rounds the first bar. A product that is not
// listed gets no sections, and so no tables.
std::vector<SelectFileTypeWidget::Section> SelectFileTypeWidget::EditionSections()
{
    switch (gApp.Product) {
    case ProductDataRecovery: return {Photo, Document, Archive, Application, Text};
    case ProductPhotoRecovery: return {Photo, Audio, Video};
    default: return {};
    }
}

bool SelectFileTypeWidget::SectionHoldsGroup(Section section, quint8 group)
{
    return SectionOfGroup(group) == section;
}

// SectionCount stands for "no section": TableOfGroup turns it into a null table and ShowGroup
// stops at it. The same group can belong to different sections by edition: GroupAudio goes to
// Photo in the data edition and to Audio in the photo edition, where GroupDocument has no section
// at all.
SelectFileTypeWidget::Section SelectFileTypeWidget::SectionOfGroup(quint8 group)
{
    if (gApp.Product == ProductPhotoRecovery) {
        switch (group) {
        case GroupPhotos: return Photo;
        case GroupAudio: return Audio;
        case GroupVideo: return Video;
        default: return SectionCount;
        }
    }
    if (gApp.Product != ProductDataRecovery)
        return SectionCount;
    switch (group) {
    case GroupVideo:
    case GroupAudio:
    case GroupPhotos: return Photo;
    case GroupDocument: return Document;
    case GroupArchive: return Archive;
    case GroupApplication: return Application;
    case GroupText:
    case GroupMiscellaneous: return Text;
    default: return SectionCount;
    }
}

QString SelectFileTypeWidget::TableStyleSheet()
{
    const QString folder = PictureFolder();
    if (folder.isEmpty())
        return {};
    struct Colours
    {
        const char *grid, *background, *text, *selection;
        int scrollString;
    };
    // Past the test for an empty folder the theme can only be one of the three that have pictures,
    // so the last branch means ThemeLight. The number at the end of each set is an index into
    // gApp.ThemeStyleStrings, whose string is inserted into the middle of the sheet below.
    const Colours c = gApp.Theme == ThemeVibrant ? Colours{"#E7E7E7", "#F7F7F7", "#555555", "#DFCACD", 87}
                      : gApp.Theme == ThemeDark  ? Colours{"#E7E7E7", "#F7F7F7", "#555555", "#E5E5E5", 78}
                                                 : Colours{"#D1D7E1", "#FFFFFF", "#000000", "#CDE8FF", 80};
    const QString indicator = SheetNumber(12);
    // Each literal has an arg() call of its own, which binds tighter than the plus signs. The
    // placeholders can therefore start again at %1 in each piece, and the folder, the indicator
    // size and the colours reach only the piece they belong to.
    return QStringLiteral("QHeaderView::down-arrow { image: url(%1img_down_arrow.png); }QHeaderView::up-arrow { "
                          "image: url(%1img_up_arrow.png);}QHeaderView::section{background-color: "
                          "rgb(223,223,223);border: 1px solid #74748D;height:26px;margin: 0px;"
                          "background:rgb(223,223,223);font-weight: bold;color:rgb(0,0,0)}")
               .arg(folder)
           + QStringLiteral("QTableView::indicator { width: %1px; height:%1px;}").arg(indicator)
           + QStringLiteral("QTableView::indicator:checked {image: url(%1img_TableSelectCheckBox.png);}"
                            "QTableView::indicator:checked:hover {image: url(%1img_TableSelectCheckBoxHover.png);}"
                            "QTableView::indicator:unchecked {image: url(%1img_TableUnSelectCheckBox.png);}"
                            "QTableView::indicator:unchecked:hover {image: "
                            "url(%1img_TableUnSelectCheckBoxHover.png);}")
                 .arg(folder)
           + gApp.ThemeStyleStrings[size_t(c.scrollString)]
           + QStringLiteral("QTableWidget{border: 0px;gridline-color:%1;background-color: %2;}"
                            "QTableWidget::item{background-color: %2;spacing: %3px;color:%4}"
                            "QTableWidget::item:pressed,QTableWidget::item:selected{background-color:%5;color:%4}")
                 .arg(QLatin1String(c.grid), QLatin1String(c.background), SheetNumber(20), QLatin1String(c.text),
                      QLatin1String(c.selection));
}

// --- Construction ----------------------------------------------------------------------------

SelectFileTypeWidget::SelectFileTypeWidget(QWidget *parent) : QWidget(parent)
{
    // The sections of the edition the widget is built for: a product
    // switched later (the tests do) must not reach parts never built.
    m_built = EditionSections();
    BuildForm();
    // Has to be set before BuildPage, which fixes the height of each table to it.
    // ApplyScaledGeometry has to come before BuildPage as well, because the tables take their
    // width from the frames.
    TableHeight = Scale(IsPhotoEdition() ? 312 : 250);
    ApplyScaledGeometry();
    BuildPage();
    SetupTables();
    // With a direct connection AppendSizeInHeader runs inside the emit in SaveEditedSize, so the
    // size cell already shows the new value when SaveEditedSize returns.
    connect(this, &SelectFileTypeWidget::EditHeaderListSize, this, &SelectFileTypeWidget::AppendSizeInHeader,
            Qt::DirectConnection);
    ReloadTables();
    for (Section s : m_built) {
        SectionParts &p = m_sections[size_t(s)];
        // A press on a cell is delivered to the table's viewport and not to the table itself, so
        // both need the filter if presses anywhere in the table are to be seen.
        for (QObject *watched : {static_cast<QObject *>(p.table), static_cast<QObject *>(p.table->viewport()),
                                 static_cast<QObject *>(p.expand), static_cast<QObject *>(p.check)})
            watched->installEventFilter(this);
    }
}

SelectFileTypeWidget::~SelectFileTypeWidget() = default;

void SelectFileTypeWidget::BuildForm()
{
    setObjectName(QStringLiteral("SelectFileTypeWdgt"));
    resize(730, 520);
    // Frame, bar, label, button and box are made for every section, whatever the edition. Tables
    // are made later, in BuildPage, and only for the sections in m_built, so a null p.table is the
    // sign of a section that is not shown; methods that may be handed such a section test for it.
    for (int i = 0; i < SectionCount; ++i) {
        const SectionInfo &info = kSections[i];
        SectionParts &p = m_sections[size_t(i)];
        const QString prefix = QLatin1String(info.prefix);
        const QString labelPrefix = QLatin1String(info.labelPrefix);
        p.frame = new QFrame(this);
        p.frame->setObjectName(prefix + QStringLiteral("Frame"));
        p.frame->setFrameShape(QFrame::NoFrame);
        // Bottom to top: the bar, the label, the expand button, the box.
        p.bar = new QLabel(p.frame);
        p.bar->setObjectName(labelPrefix + QStringLiteral("GroupPixmapLabel"));
        p.label = new QLabel(p.frame);
        p.label->setObjectName(labelPrefix + QStringLiteral("GroupLabel"));
        p.expand = new QPushButton(p.frame);
        p.expand->setObjectName(prefix + QStringLiteral("GroupButton"));
        p.expand->setCheckable(true);
        p.check = new QCheckBox(p.frame);
        p.check->setObjectName(prefix + QStringLiteral("CheckBox"));
    }
    InformationFrame = new QFrame(this);
    InformationFrame->setObjectName(QStringLiteral("InformationFrame"));
    InformationFrame->setFrameShape(QFrame::NoFrame);
    InformationLabel = new QLabel(InformationFrame);
    InformationLabel->setObjectName(QStringLiteral("InformationLabel"));
    InformationLabel->setFont(QFont(QStringLiteral("Roboto"), 10));
    InformationLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    InformationLabel->setWordWrap(true);
    InformationLabel->move(3, 0);
    InformationLabel->setText(Tr(kInformationText));
}

void SelectFileTypeWidget::SetSectionTexts()
{
    // The label covers the whole bar, and the tick box lies on top of its left end. The blanks
    // move the text to the right so that it begins beside the box and not under it.
    const QString blanks(9, QLatin1Char(' '));
    for (Section s : m_built) {
        const SectionInfo &info = kSections[s];
        m_sections[size_t(s)].label->setText(blanks + Tr(IsPhotoEdition() ? info.photoText : info.dataText));
    }
}

void SelectFileTypeWidget::ApplyScaledGeometry()
{
    // The design sizes are scaled and fixed here, and other methods read them back from the
    // widgets: BuildPage takes the table width from the frame, and FitToFrames adds up the frame
    // heights. Runs after BuildForm, which creates the widgets used here.
    setMinimumSize(Scale(730), Scale(520));
    const QSize bar(Scale(720), Scale(31));
    for (SectionParts &p : m_sections) {
        p.frame->setFixedSize(bar);
        p.label->setGeometry(QRect(QPoint(0, 0), bar));
        p.bar->setGeometry(QRect(QPoint(0, 0), bar));
        p.check->setGeometry(Scale(5), Scale(6), Scale(20), Scale(20));
        p.expand->setGeometry(Scale(703), Scale(9), Scale(10), Scale(10));
    }
    InformationFrame->setFixedSize(Scale(720), Scale(60));
    InformationLabel->setFixedSize(Scale(720), Scale(60));
}

void SelectFileTypeWidget::BuildPage()
{
    ApplyThemeTablePalette();
    ApplyThemeHeaders();
    const QFont roboto(QStringLiteral("Roboto"), 10);
    const std::vector<Section> shown = m_built;
    for (Section s : shown) {
        SectionParts &p = m_sections[size_t(s)];
        p.label->setAttribute(Qt::WA_TranslucentBackground);
        p.label->setFont(roboto);
        // Qt lets a graphics effect work on one widget only, so each bar gets its own, owned by
        // that bar. The opacity of 0.1 leaves just a faint tint of the gradient that
        // ApplyThemeHeaders gives the bar.
        auto *faint = new QGraphicsOpacityEffect(p.bar);
        faint->setOpacity(0.1);
        p.bar->setGraphicsEffect(faint);
        p.table = new QTableWidget(this);
        p.table->setObjectName(QLatin1String(kSections[s].prefix) + QStringLiteral("Table"));
        p.table->setFixedSize(p.frame->width(), TableHeight);
    }
    SetSectionTexts();

    m_pPageLayout = new QGridLayout(this);
    m_pPageLayout->setContentsMargins(0, 0, 0, 0);
    m_pPageLayout->setSpacing(0);
    m_pPageLayout->addWidget(InformationFrame, 0, 0);
    int row = 1;
    for (Section s : shown) {
        auto *column = new QVBoxLayout;
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addWidget(m_sections[size_t(s)].frame);
        column->addWidget(m_sections[size_t(s)].table);
        m_pPageLayout->addLayout(column, row++, 0);
    }
    // By now row is one past the last section. This empty row takes up the spare height, which
    // keeps the sections packed together at the top when the tables are folded.
    m_pPageLayout->setRowStretch(row, 1);
    // Tables start out folded. A section without a table does not belong to this edition and was
    // not put into the layout, so its frame has to be hidden or it would lie over the page.
    for (SectionParts &p : m_sections) {
        if (p.table)
            p.table->hide();
        else
            p.frame->hide();
    }

    InformationFrame->setAttribute(Qt::WA_TranslucentBackground);
    InformationLabel->setAttribute(Qt::WA_TranslucentBackground);
    for (Section s : shown)
        m_sections[size_t(s)].frame->setAttribute(Qt::WA_TranslucentBackground);
    FitToFrames();

    for (Section s : shown) {
        QPushButton *expand = m_sections[size_t(s)].expand;
        expand->setChecked(false);
        connect(expand, &QPushButton::clicked, this, [this, s]() { ToggleSection(s); });
    }
    ApplyThemeAddButtons();
    ApplyThemeTables();
    ApplyThemeCheckBoxes();
}

void SelectFileTypeWidget::SetupTables()
{
    const QFont roboto(QStringLiteral("Roboto"), 10);
    for (Section s : m_built) {
        SectionParts &p = m_sections[size_t(s)];
        QTableWidget *table = p.table;
        table->setColumnCount(ColumnCount);
        // The visible columns add up to 454 + 85 + 85 + 30 + 30 = 684 design pixels in a table 720
        // wide. While a size editor is open, ItemClicked sets the first column to 330 and the edit
        // column to 178, which makes 708 and still fits. FoldEditor repeats the 454 and 30 given
        // here, so the values must be changed together.
        table->setColumnWidth(ColumnFileType, Scale(454));
        table->setColumnWidth(ColumnExtension, Scale(85));
        table->setColumnWidth(ColumnSize, Scale(85));
        // Hidden but still filled: the text of this column is the key that leads from a row back
        // to its record. RowOfTypeId and OnItemClicked read it, and RemoveClicked rewrites it when
        // ids move down.
        table->setColumnHidden(ColumnId, true);
        table->setColumnWidth(ColumnEditSize, Scale(30));
        table->setColumnWidth(ColumnRemove, Scale(30));
        table->setFont(roboto);
        table->setSelectionMode(QAbstractItemView::SingleSelection);
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table->horizontalHeader()->hide();
        table->verticalHeader()->hide();
        if (s != Photo)
            SetHeaderLabels(table);
        connect(table->verticalScrollBar(), &QScrollBar::valueChanged, this, [](int) { RaiseVisibleTopWindows(); });
        connect(table->verticalScrollBar(), &QScrollBar::sliderPressed, this, &SelectFileTypeWidget::OnRaiseWidget);
        connect(p.check, &QCheckBox::clicked, this, [this, s](bool checked) { OnGroupChecked(s, checked); });
        // Only a starting value. ReloadTables, called next in the constructor, counts the ticked
        // rows and sets the box to match.
        p.check->setChecked(true);
        connect(table, &QTableWidget::cellClicked, this, [this, s](int row, int column) { OnCellClicked(s, row, column); });
        connect(table, &QTableWidget::cellPressed, this, &SelectFileTypeWidget::OnRaiseWidget);
        // For one and the same click QTableWidget emits itemClicked before cellClicked, whatever
        // the order of the connections. OnCellClicked depends on that, because it looks up the
        // record by the lastClickedId that OnItemClicked has just stored.
        connect(table, &QTableWidget::itemClicked, this, [this, s](QTableWidgetItem *item) { OnItemClicked(s, item); });
        connect(table, &QTableWidget::itemPressed, this, &SelectFileTypeWidget::OnRaiseWidget);
    }
}

void SelectFileTypeWidget::SetHeaderLabels(QTableWidget *table)
{
    table->setHorizontalHeaderLabels({Tr("File Type"), Tr("Extension"), Tr("Size(KB)"), Tr("Id"), Tr("Edit Size"),
                                      Tr("Remove")});
}

// --- Filling ---------------------------------------------------------------------------------

void SelectFileTypeWidget::FillTable(Section section)
{
    QTableWidget *table = m_sections[size_t(section)].table;
    if (!table)
        return;
    // One row per row head of the section, by name; among equal names the
    // later record first.
    const std::vector<FileHeaderRecord> &all = gApp.AllHeaderList;
    // Holds positions in the list and not records, so that sorting moves only numbers and the
    // position can decide between equal names. Extra signatures, whose rowHead is 0, get no row.
    std::vector<size_t> heads;
    for (size_t i = 0; i < all.size(); ++i) {
        if (all[i].rowHead != 0 && SectionHoldsGroup(section, all[i].group))
            heads.push_back(i);
    }
    // As long as the whole list, so that the same index serves both names and all. Only the
    // entries of the heads are filled, and each name is converted from UTF-8 once instead of at
    // every comparison.
    std::vector<QString> names(all.size());
    for (size_t i : heads)
        names[i] = QString::fromUtf8(all[i].name);
    // If the records at 4 and 9 have the same name, 9 comes before 4. As no two positions are
    // equal, the order is strict, which std::sort requires, and the same list gives the same rows
    // at each fill.
    std::sort(heads.begin(), heads.end(), [&](size_t a, size_t b) {
        const int order = QString::compare(names[a], names[b], Qt::CaseSensitive);
        return order != 0 ? order < 0 : a > b;
    });

    // Setting the count to 0 takes the old rows out together with their items and cell widgets, so
    // no size editor or remove button from an earlier fill is left in the table.
    table->setRowCount(0);
    table->clear();
    const int iconEdge = Scale(16);
    table->setIconSize(QSize(iconEdge, iconEdge));
    table->setRowCount(int(heads.size()));
    const Qt::ItemFlags plain = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    const QString folder = PictureFolder();
    for (int row = 0; row < int(heads.size()); ++row) {
        const FileHeaderRecord &record = all[heads[size_t(row)]];
        auto *name = new QTableWidgetItem(names[heads[size_t(row)]]);
        name->setFlags(plain | Qt::ItemIsUserCheckable);
        // Any other flag leaves the check state unset, and the row then has no box. HasCheckState
        // recognises such a row, and OnCellClicked leaves its flag alone.
        if (record.selected == 1)
            name->setCheckState(Qt::Checked);
        else if (record.selected == 0)
            name->setCheckState(Qt::Unchecked);
        const QIcon icon = GetFormatIcon(record.typeId);
        if (!icon.isNull())
            name->setIcon(icon);
        table->setItem(row, ColumnFileType, name);
        const QString texts[] = {QString::fromUtf8(record.extension), SizeColumnText(record),
                                 QString::number(record.typeId)};
        // The texts stand in column order, so the subtraction maps ColumnExtension to the first of
        // them. This works only as long as the extension, size and id columns stay next to each
        // other in that order.
        for (int column = ColumnExtension; column <= ColumnId; ++column) {
            auto *item = new QTableWidgetItem(texts[column - ColumnExtension]);
            item->setFlags(plain);
            table->setItem(row, column, item);
        }
        if (HasSizeEditor(record)) {
            auto *editor = new EditSizeWidget;
            editor->SetFileTypeId(char(record.group), record.typeId);
            editor->m_pEditButton->setToolTip(QStringLiteral("Click here for Edit file Size"));
            for (MyButton *button : {editor->m_pEditButton, editor->m_pCancelButton, editor->m_pApplyButton})
                connect(button, &MyButton::MousePressed, this, &SelectFileTypeWidget::OnRaiseWidget);
            connect(editor, QOverload<char, unsigned short>::of(&EditSizeWidget::OnItemClicked), this,
                    &SelectFileTypeWidget::ItemClicked);
            connect(editor, QOverload<char, unsigned short>::of(&EditSizeWidget::OnCancelClicked), this,
                    &SelectFileTypeWidget::CancelClicked);
            connect(editor, QOverload<char, unsigned short>::of(&EditSizeWidget::OnApplyClicked), this,
                    &SelectFileTypeWidget::ApplyClicked);
            // The table takes ownership of a cell widget and gets rid of it with the row, so
            // nothing else has to delete the editor.
            table->setCellWidget(row, ColumnEditSize, editor);
        } else {
            // A cell without an item emits no itemClicked. The empty item makes a click here reach
            // OnItemClicked too, which selects and remembers the row.
            auto *empty = new QTableWidgetItem;
            empty->setFlags(plain);
            table->setItem(row, ColumnEditSize, empty);
        }
        if (record.builtIn == 0) {
            auto *remove = new RemoveWidget(folder);
            remove->SetFileTypeId(char(record.group), record.typeId);
            remove->RemoveButton->setToolTip(Tr("Click here for remove file type"));
            connect(remove->RemoveButton, &MyButton::MousePressed, this, &SelectFileTypeWidget::OnRaiseWidget);
            connect(remove, &RemoveWidget::OnRemoveClicked, this, &SelectFileTypeWidget::RemoveClicked);
            table->setCellWidget(row, ColumnRemove, remove);
        } else {
            auto *empty = new QTableWidgetItem;
            empty->setFlags(plain);
            table->setItem(row, ColumnRemove, empty);
        }
    }
    // clear() has removed the header items along with the cells, so the labels must be set again
    // after each fill.
    SetHeaderLabels(table);
}

void SelectFileTypeWidget::FillAllTables()
{
    for (Section s : m_built)
        FillTable(s);
}

void SelectFileTypeWidget::FitToFrames()
{
    // Counts the information text and the frames as if every table were folded; an open table is
    // added by ToggleSection afterwards. At scale 1 the data edition gives 60 + 5 * 31 = 215, and
    // 465 with a table of 250 open; the photo edition gives 60 + 3 * 31 = 153, and also 465 with
    // its table of 312. resize() is held to the minimum size, so the widget itself can be larger
    // than these values.
    ContentWidth = m_sections[Photo].frame->width();
    ContentHeight = InformationFrame->height();
    for (Section s : m_built)
        ContentHeight += m_sections[size_t(s)].frame->height();
    resize(ContentWidth, ContentHeight);
}

void SelectFileTypeWidget::ReloadTables()
{
    FillAllTables();
    FitToFrames();
    OpenOnly(Photo);
    RefreshGroupCheckBoxes();
}

void SelectFileTypeWidget::ShowGroup(quint8 group)
{
    FillAllTables();
    FitToFrames();
    // The tables have been filled again by this point even if the group has no section in this
    // edition; opening a section and rebuilding the active list follow only when there is one.
    const Section section = SectionOfGroup(group);
    if (section == SectionCount)
        return;
    OpenOnly(section);
    RefreshGroupCheckBoxes();
    RebuildActiveHeaderList();
}

// --- Sections --------------------------------------------------------------------------------

void SelectFileTypeWidget::OpenOnly(Section section)
{
    // Hides all tables first, so that ToggleSection is sure to take its opening branch for the
    // wanted one. The heights of the tables hidden here are not taken off ContentHeight, so the
    // caller must run FitToFrames just before, as ReloadTables and ShowGroup do.
    for (Section s : m_built) {
        m_sections[size_t(s)].expand->setChecked(s == section);
        m_sections[size_t(s)].table->hide();
    }
    ToggleSection(section);
}

void SelectFileTypeWidget::ToggleSection(Section section)
{
    SectionParts &p = m_sections[size_t(section)];
    if (!p.table)
        return;
    // isHidden() tells whether the table itself was hidden, even when the page is not on the
    // screen. isVisible() would be false for each table until the parents are shown, and calls
    // made during construction would then mistake an open table for a folded one.
    if (!p.table->isHidden()) {
        ContentHeight -= TableHeight;
        resize(ContentWidth, ContentHeight);
        p.expand->setChecked(false);
        p.table->hide();
    } else {
        ContentHeight += TableHeight;
        resize(ContentWidth, ContentHeight);
        p.expand->setChecked(true);
        p.table->show();
    }
    // Keeps at most one section open. In the data edition at scale 1, opening Text while Photo is
    // open takes ContentHeight from 465 to 715 above, and folding Photo here brings it back to
    // 465.
    for (Section s : m_built) {
        SectionParts &other = m_sections[size_t(s)];
        if (s == section || other.table->isHidden())
            continue;
        ContentHeight -= TableHeight;
        resize(ContentWidth, ContentHeight);
        other.expand->setChecked(false);
        other.table->hide();
    }
    if (section == Photo)
        CloseSizeEditors();
}

void SelectFileTypeWidget::CloseSizeEditors()
{
    for (Section s : m_built) {
        QTableWidget *table = m_sections[size_t(s)].table;
        for (int row = 0; row < table->rowCount(); ++row) {
            auto *editor = qobject_cast<EditSizeWidget *>(table->cellWidget(row, ColumnEditSize));
            // ItemClicked shows the size field and FoldEditor hides it, so its own hidden flag
            // tells an open editor, even in a table that is folded away. Rows without an editor
            // give a null pointer and are passed over.
            if (editor && !editor->m_pSizeEdit->isHidden())
                FoldEditor(table, row);
        }
    }
}

void SelectFileTypeWidget::FoldEditor(QTableWidget *table, int row)
{
    if (auto *editor = qobject_cast<EditSizeWidget *>(table->cellWidget(row, ColumnEditSize))) {
        editor->m_pSizeEdit->hide();
        editor->m_pUnitBox->hide();
        editor->m_pApplyButton->hide();
        editor->m_pCancelButton->hide();
        editor->m_pEditButton->show();
    }
    // Column widths apply to the whole table and not to one row. That is why ItemClicked closes
    // all open editors before it opens another: folding one would narrow the column under any
    // other still open in the same table.
    table->setColumnWidth(ColumnFileType, Scale(454));
    table->setColumnWidth(ColumnEditSize, Scale(30));
}

void SelectFileTypeWidget::ShowRow(QTableWidget *table, int row)
{
    // With scrolling per item the bar's value counts rows, so the row number brings that row to
    // the top. The bar limits a value beyond its maximum, and one of the last rows then appears
    // further down.
    table->verticalScrollBar()->setValue(row);
    if (QTableWidgetItem *id = table->item(row, ColumnId))
        table->scrollToItem(id);
}

// Gives null both for a group without a section and for a section whose table was not built.
// RowOfTypeId answers -1 for a null table, so callers that go through it need to test only the row
// before they use the table.
QTableWidget *SelectFileTypeWidget::TableOfGroup(char groupId) const
{
    const Section section = SectionOfGroup(quint8(groupId));
    return section == SectionCount ? nullptr : m_sections[size_t(section)].table;
}

int SelectFileTypeWidget::RowOfTypeId(const QTableWidget *table, unsigned short typeId)
{
    if (!table)
        return -1;
    for (int row = 0; row < table->rowCount() && table->item(row, ColumnFileType); ++row) {
        const QTableWidgetItem *id = table->item(row, ColumnId);
        bool ok = false;
        // toInt() returns 0 for text that is not a number, which would match type id 0 if ok were
        // not tested too. The search also ends at the first row that has no item in the name
        // column.
        if (id && id->text().toInt(&ok) == int(typeId) && ok)
            return row;
    }
    return -1;
}

// --- Sizes and removal -----------------------------------------------------------------------

void SelectFileTypeWidget::ItemClicked(char groupId, unsigned short typeId)
{
    CloseSizeEditors();
    QTableWidget *table = TableOfGroup(groupId);
    const int row = RowOfTypeId(table, typeId);
    auto *editor = row < 0 ? nullptr : qobject_cast<EditSizeWidget *>(table->cellWidget(row, ColumnEditSize));
    if (!editor)
        return;
    const auto &all = gApp.AllHeaderList;
    const auto record =
        std::find_if(all.begin(), all.end(), [typeId](const FileHeaderRecord &r) { return r.typeId == typeId; });
    editor->m_pEditButton->hide();
    // The field starts from the size in the list, not from the text in the size column, which may
    // be "Exact Size". If the type is no longer in the list the field shows 0, and ApplyClicked
    // then stores nothing for it.
    editor->m_pSizeEdit->setText(QString::number(record == all.end() ? 0u : record->maxSizeKiB));
    editor->m_pSizeEdit->show();
    editor->m_pUnitBox->setCurrentIndex(0);
    editor->m_pUnitBox->show();
    editor->m_pCancelButton->show();
    editor->m_pApplyButton->show();
    table->setColumnWidth(ColumnFileType, Scale(330));
    table->setColumnWidth(ColumnEditSize, Scale(178));
    ShowRow(table, row);
}

void SelectFileTypeWidget::CancelClicked(char groupId, unsigned short typeId)
{
    QTableWidget *table = TableOfGroup(groupId);
    const int row = RowOfTypeId(table, typeId);
    if (row < 0 || !qobject_cast<EditSizeWidget *>(table->cellWidget(row, ColumnEditSize)))
        return;
    // What was typed is not stored anywhere and needs no reset, as ItemClicked fills the field
    // from the list again the next time.
    FoldEditor(table, row);
    ShowRow(table, row);
}

void SelectFileTypeWidget::ApplyClicked(char groupId, unsigned short typeId)
{
    QTableWidget *table = TableOfGroup(groupId);
    const int row = RowOfTypeId(table, typeId);
    auto *editor = row < 0 ? nullptr : qobject_cast<EditSizeWidget *>(table->cellWidget(row, ColumnEditSize));
    if (editor) {
        // Folding only hides the size field and the unit box; their contents stay and are read
        // below. If a scan is running, the editor is therefore already closed when the notice
        // appears, and the old size stays in force.
        FoldEditor(table, row);
        ShowRow(table, row);
        if (RefuseWhileScanning())
            return;
        // A row whose type has gone stores nothing (never on the type
        // edited before).
        m_editedTypeId = typeId;
        if (HasTypeId(gApp.AllHeaderList, typeId)
            && SaveEditedSize(editor->m_pSizeEdit->text(), editor->m_pUnitBox->currentText(), groupId, row))
            table->clearSelection();
    }
    RebuildActiveHeaderList();
}

bool SelectFileTypeWidget::SaveEditedSize(const QString &sizeText, const QString &unitText, char groupId, int row)
{
    // Digits only: an empty field, a sign or anything else counts as 0. The
    // field holds seven digits at most, so the KB value cannot wrap here.
    const bool digits =
        !sizeText.isEmpty() && std::all_of(sizeText.begin(), sizeText.end(), [](QChar c) { return c.isDigit(); });
    const quint64 number = digits && sizeText.size() <= 18 ? sizeText.toULongLong() : 0;
    const bool megabytes = !unitText.isEmpty() && unitText == Tr("MB");
    // An entry of 5 with the unit MB becomes 5 * 1024 = 5120, and this KB value is what is checked
    // against the limits, stored in the records and shown in the size column. The unit is
    // recognised by its translated text; any text other than the translation of "MB" counts as KB.
    const quint64 sizeKb = megabytes ? number * 1024 : number;
    if (sizeKb < kMinSizeKb || sizeKb > kMaxSizeKb) {
        ShowNotice(MsgIconInformation, Tr("Edit Size"), Tr("Please enter file size between 1 KB and 2048 MB"));
        show();
        return false;
    }
    // The type's extra signatures are sized with it.
    std::vector<FileHeaderRecord> changed = gApp.AllHeaderList;
    for (FileHeaderRecord &record : changed) {
        if (record.typeId == m_editedTypeId)
            record.maxSizeKiB = quint32(sizeKb);
    }
    // Up to here only the copy has the new size. If saving fails, the list in memory and the size
    // cell both keep the old value.
    if (!CommitHeaderList(changed))
        return false;
    emit EditHeaderListSize(static_cast<unsigned long>(sizeKb), groupId, row);
    return true;
}

void SelectFileTypeWidget::AppendSizeInHeader(unsigned long fileSize, char groupId, int nRow)
{
    QTableWidget *table = TableOfGroup(groupId);
    if (!table || nRow < 0 || nRow >= table->rowCount())
        return;
    // setItem() deletes the item that was in the cell before. A new item does not take over its
    // flags, so they are set again, without the one for editing.
    auto *item = new QTableWidgetItem(QString::number(fileSize));
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    table->setItem(nRow, ColumnSize, item);
    table->clearSelection();
}

void SelectFileTypeWidget::RemoveClicked(char groupId, unsigned short wIndex)
{
    QTableWidget *table = TableOfGroup(groupId);
    const int row = RowOfTypeId(table, wIndex);
    if (row < 0) {
        RebuildActiveHeaderList();
        return;
    }
    if (RefuseWhileScanning())
        return;
    // The user's type goes with its extra signatures; the user's types after
    // it move down by one id, so that the ids stay consecutive.
    std::vector<FileHeaderRecord> changed = gApp.AllHeaderList;
    // Only a user-defined record can be the start of a removal. An id that belongs to a built-in
    // type finds nothing here, and the list stays as it is.
    auto first = std::find_if(changed.begin(), changed.end(), [wIndex](const FileHeaderRecord &r) {
        return r.typeId == wIndex && r.builtIn == 0;
    });
    if (first == changed.end()) {
        RebuildActiveHeaderList();
        return;
    }
    auto last = std::next(first);
    // Extra signatures are expected directly behind their head, with rowHead 0 and the same id.
    // The run stops at the next head or at another id, so the records of neighbouring types are
    // not touched.
    while (last != changed.end() && last->rowHead == 0 && last->typeId == wIndex)
        ++last;
    // erase() returns the position behind the removed records, and the loop goes on from there.
    // With user types 301, 302 and 303, removing 302 turns 303 into 301 + 1 = 302, for its head
    // and its extra signatures alike. Records before the gap are not visited, which relies on the
    // user's types standing in the list in rising order of id.
    for (auto later = changed.erase(first, last); later != changed.end(); ++later) {
        if (later->builtIn == 0 && later->typeId > wIndex)
            --later->typeId;
    }
    if (!CommitHeaderList(changed)) {
        RebuildActiveHeaderList();
        return;
    }
    ShowRow(table, row);
    table->removeRow(row);
    table->clearSelection();
    for (Section s : EditionSections()) {
        QTableWidget *other = m_sections[size_t(s)].table;
        for (int r = 0; r < other->rowCount(); ++r) {
            QTableWidgetItem *id = other->item(r, ColumnId);
            bool ok = false;
            const int value = id ? id->text().toInt(&ok) : 0;
            // The rows still show the ids from before the save. Those above the removed id go down
            // by one, as in the saved list, so that RowOfTypeId finds the right rows without a
            // refill.
            if (!ok || value <= int(wIndex))
                continue;
            const unsigned short lowered = static_cast<unsigned short>(value - 1);
            id->setText(QString::number(lowered));
            // The list has been loaded again by now, so the record has to be looked up under its
            // lowered id. The editor and the remove button keep an id of their own and send it
            // with their signals; without this update the next click would name the wrong type.
            const auto record = std::find_if(gApp.AllHeaderList.begin(), gApp.AllHeaderList.end(),
                                             [lowered](const FileHeaderRecord &rec) { return rec.typeId == lowered; });
            const char group = record == gApp.AllHeaderList.end() ? 0 : char(record->group);
            if (auto *editor = qobject_cast<EditSizeWidget *>(other->cellWidget(r, ColumnEditSize)))
                editor->SetFileTypeId(group, lowered);
            if (auto *remove = qobject_cast<RemoveWidget *>(other->cellWidget(r, ColumnRemove)))
                remove->SetFileTypeId(group, lowered);
        }
    }
    RebuildActiveHeaderList();
}

bool SelectFileTypeWidget::CommitHeaderList(const std::vector<FileHeaderRecord> &records, const QString &title)
{
    // The list is loaded again only after it has been saved, so a failure leaves the one in memory
    // as it was. After a successful call the caller must not use iterators or references into
    // gApp.AllHeaderList taken before it, because loading may replace the records.
    if (!gApp.SaveUserHeaderList(records)) {
        ShowNotice(MsgIconWarning, title.isEmpty() ? Tr("Add Raw File Formats") : title,
                   Tr("The file-type list could not be saved."));
        return false;
    }
    gApp.LoadFileHeaderRecords();
    return true;
}

// --- Ticks -----------------------------------------------------------------------------------

bool SelectFileTypeWidget::RefuseWhileScanning(const QString &title)
{
    // A result of true means that the change is refused and the user has already been told, so the
    // caller has only to return. It has to be asked before the list is saved.
    if (!gApp.ScanRunning.load())
        return false;
    ShowNotice(MsgIconWarning, title.isEmpty() ? Tr("Add Raw File Formats") : title,
               Tr("File types cannot be changed while a scan is running."));
    return true;
}

void SelectFileTypeWidget::ShowNotice(int icon, const QString &title, const QString &text)
{
    QWidget *main = MainWindowWidget();
    gApp.DialogParent = main;
    // Without a main window the notice is placed over the window that holds this widget. window()
    // returns the widget itself if it has no parent, so parent is not null when its geometry is
    // read.
    QWidget *parent = main ? main : window();
    gApp.ShowSmallMessageDlg(icon, title, text, 1, parent->geometry(), parent);
}

void SelectFileTypeWidget::OnGroupChecked(Section section, bool checked)
{
    SectionParts &p = m_sections[size_t(section)];
    if (gApp.ScanRunning.load()) {
        // The box shows its rows again before the user is told why.
        SyncGroupCheckBox(section);
        RefuseWhileScanning();
        return;
    }
    std::vector<FileHeaderRecord> changed = gApp.AllHeaderList;
    // Row heads and extra signatures of the section's groups all get the flag, and a flag other
    // than 0 and 1 is overwritten as well. A click on a partly ticked box arrives with checked set
    // to true, since a tri-state box goes from partial to ticked, so it ticks the whole section.
    for (FileHeaderRecord &record : changed) {
        if (SectionHoldsGroup(section, record.group))
            record.selected = checked ? 1 : 0;
    }
    if (!CommitHeaderList(changed)) {
        // The click has already changed the box, but the rows still have their old ticks, so
        // counting them gives the box its former state back.
        SyncGroupCheckBox(section);
        return;
    }
    SetGroupState(p.check, checked ? Qt::Checked : Qt::Unchecked);
    for (int row = 0; row < p.table->rowCount(); ++row) {
        if (QTableWidgetItem *item = p.table->item(row, ColumnFileType))
            item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    }
    RebuildActiveHeaderList();
}

void SelectFileTypeWidget::OnItemClicked(Section section, QTableWidgetItem *item)
{
    if (!item)
        return;
    SectionParts &p = m_sections[size_t(section)];
    // Cleared first, so that a row with an empty id cell does not leave the id of the row clicked
    // before.
    p.lastClickedId = 0;
    QTableWidget *table = p.table;
    // The clicked row alone is selected and remembered. The row is taken
    // from the item itself: cells of an earlier row may still be selected,
    // and the first of the selection could name that row's type.
    table->clearSelection();
    item->setSelected(true);
    p.lastClickedRow = item->row();
    const QTableWidgetItem *id = table->item(p.lastClickedRow, ColumnId);
    if (id && !id->text().isEmpty())
        p.lastClickedId = id->text().toInt();
}

void SelectFileTypeWidget::OnCellClicked(Section section, int row, int column)
{
    if (column == ColumnEditSize) {
        RaiseVisibleTopWindows();
        return;
    }
    if (column != ColumnFileType)
        return;
    SectionParts &p = m_sections[size_t(section)];
    QTableWidgetItem *item = p.table->item(row, ColumnFileType);
    auto record = std::find_if(gApp.AllHeaderList.begin(), gApp.AllHeaderList.end(),
                               [&](const FileHeaderRecord &r) { return int(r.typeId) == p.lastClickedId; });
    const bool found = record != gApp.AllHeaderList.end();
    if (gApp.ScanRunning.load()) {
        // The table has already toggled the box: put it back as the record
        // says, and say why when the click would have changed something.
        if (found && HasCheckState(item) && record->selected <= 1) {
            const Qt::CheckState shown = record->selected == 1 ? Qt::Checked : Qt::Unchecked;
            if (item->checkState() != shown) {
                item->setCheckState(shown);
                RefuseWhileScanning();
            }
        }
        return;
    }
    // A row without a box (a flag other than 0 and 1) keeps its flag.
    if (found && HasCheckState(item)) {
        RaiseVisibleTopWindows();
        // The record holds the flag from before the click and the item the one after it. They are
        // equal when the click fell beside the box; then nothing is saved, and only the group box
        // and the active list are brought up to date.
        const quint8 shown = record->selected;
        quint8 ticked = shown;
        if (item->checkState() == Qt::Checked)
            ticked = 1;
        else if (item->checkState() == Qt::Unchecked)
            ticked = 0;
        if (ticked != shown) {
            // Kept in the user's list at once; not saved, the tick is put back.
            std::vector<FileHeaderRecord> changed = gApp.AllHeaderList;
            // The iterator points into gApp.AllHeaderList, not into the copy, so its distance from
            // the beginning is used to reach the same record there.
            changed[size_t(record - gApp.AllHeaderList.begin())].selected = ticked;
            if (!CommitHeaderList(changed)) {
                if (shown <= 1)
                    item->setCheckState(shown == 1 ? Qt::Checked : Qt::Unchecked);
                SyncGroupCheckBox(section);
                return;
            }
        }
    }
    SyncGroupCheckBox(section);
    RebuildActiveHeaderList();
}

void SelectFileTypeWidget::SyncGroupCheckBox(Section section)
{
    SectionParts &p = m_sections[size_t(section)];
    if (!p.table)
        return;
    int rows = 0, checked = 0;
    // A row without a box counts as a row but never as ticked. With 10 rows, 9 of them ticked and
    // one without a box, the group box is partial and not ticked.
    for (; rows < p.table->rowCount(); ++rows) {
        const QTableWidgetItem *item = p.table->item(rows, ColumnFileType);
        if (!item)
            break;
        if (HasCheckState(item) && item->checkState() == Qt::Checked)
            ++checked;
    }
    SetGroupState(p.check, CountedState(rows, checked));
}

void SelectFileTypeWidget::RefreshGroupCheckBoxes()
{
    for (Section s : m_built)
        SyncGroupCheckBox(s);
}

bool SelectFileTypeWidget::RebuildActiveHeaderList()
{
    // The scans read the tables, which point into the active list.
    if (gApp.ScanRunning.load())
        return false;
    // Reached only when no scan is running; the result tells the caller whether the active list
    // was rebuilt.
    gApp.ActivateSelectedHeaderRecords();
    return true;
}

// --- Themes ----------------------------------------------------------------------------------

void SelectFileTypeWidget::ApplyThemeTablePalette()
{
    const int grey = gApp.Theme == ThemeDark || gApp.Theme == ThemeVibrant ? 255 : 0;
    QPalette palette;
    // The colour is set for all three groups, so the text does not change when the window loses
    // the focus or a label is disabled.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setBrush(group, QPalette::WindowText, QColor(grey, grey, grey));
    InformationLabel->setPalette(palette);
    for (Section s : m_built)
        m_sections[size_t(s)].label->setPalette(palette);
}

void SelectFileTypeWidget::ApplyThemeHeaders()
{
    const QString gradient =
        gApp.Theme == ThemeLight
            ? QStringLiteral("stop:0 #515557, stop:0.95 #515557, stop:0.96 #000000, stop:1 #000000")
            : QStringLiteral("stop:0 #FFFFFF, stop:0.97 #FFFFFF, stop:1 #4F3950");
    const std::vector<Section> shown = m_built;
    for (Section s : shown) {
        QString corners = QStringLiteral("border-radius: 1px;");
        // The first section closes the block of bars at the top, and Text, the last one of the
        // data edition, closes it at the bottom. The other bars get nearly square corners.
        if (s == shown.front())
            corners = QStringLiteral("border-top-left-radius: 5px;border-top-right-radius: 5px;");
        else if (s == Text)
            corners = QStringLiteral("border-bottom-left-radius: 5px;border-bottom-right-radius: 5px;");
        m_sections[size_t(s)].bar->setStyleSheet(
            QStringLiteral("QLabel{background: qlineargradient(x1:0, y1:0, x2:0, y2:1, %1);%2}").arg(gradient, corners));
    }
}

void SelectFileTypeWidget::ApplyThemeAddButtons()
{
    const QString folder = PictureFolder();
    // The checked pictures stand for an open section. ToggleSection keeps the button's checked
    // flag in step with its table, so the sheet changes the picture without further code. Without
    // a theme folder the sheet is empty, which also removes one set earlier.
    const QString sheet =
        folder.isEmpty()
            ? QString()
            : TransparentButtonStyle()
                  + QStringLiteral("QPushButton{border-image: url(%1img_FileListAdd.png)}QPushButton:hover{border-image: "
                                   "url(%1img_FileListAddHover.png)}QPushButton:checked{border-image: "
                                   "url(%1img_FileListExpand.png)}QPushButton:checked:hover{border-image: "
                                   "url(%1img_FileListExpandHover.png)}")
                        .arg(folder);
    for (Section s : m_built)
        m_sections[size_t(s)].expand->setStyleSheet(sheet);
}

void SelectFileTypeWidget::ApplyThemeCheckBoxes()
{
    const QString folder = PictureFolder();
    QString sheet;
    if (!folder.isEmpty()) {
        sheet = QStringLiteral("QCheckBox{background-color: transparent; border: 0px}"
                               "QCheckBox::indicator{width: %1px; height: %1px;}")
                    .arg(SheetNumber(12));
        const char *const states[][2] = {{"checked", "img_FormatChecked"},
                                         {"unchecked", "img_FormatUnchecked"},
                                         {"indeterminate", "img_FormatPartiallyChecked"}};
        for (const auto &state : states) {
            // The hover picture has the name of the normal one with "Hover" added, so "checked"
            // gives img_FormatChecked.png and img_FormatCheckedHover.png. A new state needs both
            // files in each theme folder.
            sheet += QStringLiteral("QCheckBox::indicator:%1{image: url(%2%3.png);}"
                                    "QCheckBox::indicator:%1:hover{image: url(%2%3Hover.png);}")
                         .arg(QLatin1String(state[0]), folder, QLatin1String(state[1]));
        }
    }
    for (Section s : m_built)
        m_sections[size_t(s)].check->setStyleSheet(sheet);
}

void SelectFileTypeWidget::ApplyThemeTables()
{
    const QString sheet = TableStyleSheet();
    for (Section s : m_built) {
        QTableWidget *table = m_sections[size_t(s)].table;
        table->setStyleSheet(sheet);
        // Stops the scroll bars from opening their own menu on a right click; the request is left
        // to the parent widget.
        table->verticalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
        table->horizontalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
    }
}

// --- Events ----------------------------------------------------------------------------------

void SelectFileTypeWidget::OnRaiseWidget() { RaiseVisibleTopWindows(); }

bool SelectFileTypeWidget::eventFilter(QObject *watched, QEvent *event)
{
    // Presses are only noticed here and not used up: the base class's answer is returned, so the
    // table, button or box still handles the press as usual.
    if (event->type() == QEvent::MouseButtonPress) {
        const auto button = static_cast<QMouseEvent *>(event)->button();
        if (button == Qt::LeftButton || button == Qt::RightButton)
            RaiseVisibleTopWindows();
    }
    return QWidget::eventFilter(watched, event);
}

void SelectFileTypeWidget::changeEvent(QEvent *event)
{
    // Cell texts such as "Exact Size", the tool tips and the header labels are translated when a
    // table is filled, so the tables must be filled again and not just relabelled. ReloadTables
    // also opens Photo, whichever section was open before, and new size editors replace the old
    // ones.
    if (event->type() == QEvent::LanguageChange) {
        InformationLabel->setText(Tr(kInformationText));
        SetSectionTexts();
        ApplyScaledGeometry();
        ReloadTables();
    }
    QWidget::changeEvent(event);
}
