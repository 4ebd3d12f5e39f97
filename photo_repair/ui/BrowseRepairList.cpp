// The photo list of the first page: adding photos through the multi-file
// dialog, the select-all box, removing rows, and the look both lists share.
#include "photo_repair/ui/BrowseRepairDlg.h"

#include "photo_repair/ui/PhotoDialogs.h"
#include "photo_repair/ui/ToolBarFlags.h"
#include "platform/SystemIcons.h"
#include "ui/repair_kit/FileListRows.h"
#include "ui/repair_kit/RepairProgram.h"
#include "ui/repair_kit/RepairWidgets.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidgetItemIterator>

namespace {

// The suffixes the photo list takes, compared upper-cased.
const char *const kPhotoSuffixes[] = {"JPG", "JPEG", "NRW", "CR2", "ARW", "DNG", "ERF", "MRW",
                                      "NEF", "ORF",  "PEF", "RW2", "SR2", "SRF", "RAF", "TIFF",
                                      "TIF", "CRW",  "CR3", "HEIC", "HEIF", "SRW", "BAY", "RAW"};

// Expects an upper-cased suffix without its dot. AddFilesProcess relies on this test rather than
// on the dialog's filter, because a chosen name need not have passed that filter.
bool IsPhotoSuffix(const QString &upper)
{
    for (const char *suffix : kPhotoSuffixes) {
        if (upper == QLatin1String(suffix))
            return true;
    }
    return false;
}

// Languages whose "Size (KB)" column is wider.
bool WideSizeColumn()
{
    // The codes are compared exactly, in upper case. AddFilesProcess uses the answer to widen the
    // size column from 70 to 110 pixels before scaling.
    const QString code = gRepairProgram.LanguageCode();
    for (const char *wide : {"IT", "ES", "CN", "DU", "BR", "HI"}) {
        if (code == QLatin1String(wide))
            return true;
    }
    return false;
}

// Turns a pixel count for scale 1.0 into one for the current scale. The fraction is cut off, not
// rounded: 805 at 1.25 is 1006.25 and gives 1006.
int Scaled(int pixels)
{
    return int(float(pixels) * gRepairProgram.Scale);
}

// The Type column's texts wrap onto a second line: the tree asks its
// delegate for a row's height without the column's width, so this delegate
// measures the Type cell at its column's width; the other cells keep one
// line (a file name is shortened in its middle).
class TypeWrapDelegate : public QStyledItemDelegate
{
public:
    // The tree is also the parent, so it deletes the delegate. This is needed because
    // setItemDelegate does not take ownership. It also means m_tree stays valid for as long as the
    // delegate lives.
    explicit TypeWrapDelegate(QTreeView *tree) : QStyledItemDelegate(tree), m_tree(tree) {}

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // A copy, since the option passed in is const. The column width is read afresh on each
        // call, so a changed width counts the next time rows are measured. The lower bound of 1
        // keeps the rectangle valid if the column has been shrunk to nothing.
        QStyleOptionViewItem cell = option;
        // The style wraps only within a valid rectangle: the column's width,
        // any height.
        if (index.column() == kTypeColumn)
            cell.rect = QRect(0, 0, qMax(1, m_tree->header()->sectionSize(kTypeColumn)), QWIDGETSIZE_MAX);
        // The base class calls initStyleOption before it measures, which is how the wrap flag set
        // there reaches this calculation. An item with a size hint of its own would bypass it and
        // get that size instead.
        return QStyledItemDelegate::sizeHint(cell, index);
    }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        // The base call comes first because it fills the option from the item; the wrap flag is
        // then settled per column. Painting goes through here as well as measuring, so the height
        // reserved fits the lines drawn.
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.column() == kTypeColumn)
            option->features |= QStyleOptionViewItem::WrapText;
        else
            option->features &= ~QStyleOptionViewItem::WrapText;
    }

private:
    // Must match the place of " Type" in the labels that SetupRepairedListHeader sets.
    static constexpr int kTypeColumn = 1;
    QTreeView *m_tree;
};

QFont ListFont()
{
    // The size is in points, which already follow the screen resolution, so it does not go through
    // Scaled.
    QFont font(QStringLiteral("Segoe UI"), 10);
    font.setWeight(QFont::Normal);
    return font;
}

} // namespace

QString BrowseRepairDlg::ImageFilter()
{
    // A new format has to be added here and in kPhotoSuffixes: a file this filter lets through but
    // that list lacks is dropped by AddFilesProcess without a message.
    return QStringLiteral("Images (*.jpg *.jpeg *.JPEG *.JPG *.NRW *.nrw *.raw *.RAW *.cr2 *.CR2 *.CR3 *.cr3 *.BAY "
                          "*.bay *.srw *.SRW *.ARW *.arw *.DNG *.dng *.ERF *.erf *.MRW *.mrw *.NEF *.nef *.ORF *.orf "
                          "*.PEF *.pef *.RW2 *.rw2 *.SR2 *.sr2 *.SRF *.SRF *.RAF *.raf *.TIFF *.tiff *.TIF *.tif "
                          "*.CRW *.crw *.HEIC *.heic *.HEIF *.heif)");
}

// Whole kilobytes, rounded down: 1023 bytes give "0" and 2048 give "2". A negative size is shown
// as "0".
QString BrowseRepairDlg::FormatSizeInKB(qint64 bytes)
{
    return QString::number(bytes < 0 ? 0 : bytes / 1024);
}

// Puts together the style sheet both lists use. The scale picks the picture folder, the header
// height and the arrow size; the rest is text with those values filled in.
QString BrowseRepairDlg::ListStyleSheet(float scale)
{
    QString folder;
    // These two defaults serve the scales without a branch of their own, such as 1.75 or 2.0, and
    // the arrow size also serves 1.5.
    int section = 40;
    int arrow = 24;
    // The scales are compared exactly, so a value such as 1.1 goes to the last branch, with the
    // 144-DPI pictures and the default sizes.
    if (scale == 1.0f) {
        folder = QStringLiteral(":/images/96-DPI/");
        section = 20;
        arrow = 16;
    } else if (scale == 1.25f) {
        folder = QStringLiteral(":/images/120-DPI/");
        section = 20;
        arrow = 16;
    } else if (scale == 1.5f) {
        folder = QStringLiteral(":/images/144-DPI/");
        section = 24;
    } else if (scale > 2.0f && scale < 2.5f) {
        // Strictly between 2.0 and 2.5 the sheet is empty, so a list at 2.25 gets no styling from
        // here.
        return QString();
    } else {
        folder = QStringLiteral(":/images/144-DPI/");
    }
    const QString bar = folder + QStringLiteral("ScrollBar/");
    QString sheet;
    // One arg() call replaces every %1 in its text, so the folder is passed once however many
    // pictures are named.
    sheet += QStringLiteral("QHeaderView::down-arrow {image: url(%1img_down_arrow.png);}"
                            "QHeaderView::up-arrow {image: url(%1img_up_arrow.png);}")
                 .arg(folder);
    sheet += QStringLiteral("QHeaderView::section {border: 0px;height: %1px; margin: 1px;background:rgb(185,185,185);}")
                 .arg(section);
    sheet += QStringLiteral("QTreeView::indicator:checked {image: url(%1img_SelectCheckBox.png);}"
                            "QTreeView::indicator:unchecked {image: url(%1img_UnSelectCheckBox.png);}"
                            "QTreeView::indicator:indeterminate {image: url(%1img_PartiallyCheckBox.png);}")
                 .arg(folder);
    sheet += QStringLiteral("QScrollBar:vertical {border-image: url(%1scrollbar_bg.png) 4 0 4 0 stretch stretch;"
                            "width: 16px;margin: 16px 0 16px 0;padding-top: -5px;padding-bottom: -5px;"
                            "border-width: 4px 0 4px 0;}"
                            "QScrollBar::handle:vertical {border-image: url(%1scrollbar_body.png) 4 0 4 0 stretch "
                            "stretch;min-height: 16px;}"
                            "QScrollBar::handle:vertical:hover {border-image: url(%1scrollbar_body_hover.png) 4 0 4 0 "
                            "stretch stretch;}"
                            "QScrollBar::handle:vertical:pressed {border-image: url(%1scrollbar_body_pressed.png) 4 0 "
                            "4 0 stretch stretch;}"
                            "QScrollBar::sub-line:vertical {border: none;background: none;height: 16px;"
                            "subcontrol-position: top;subcontrol-origin: margin;}"
                            "QScrollBar::add-line:vertical {border: none;background: none;height: 16px;"
                            "subcontrol-position: bottom;subcontrol-origin: margin;}")
                 .arg(bar);
    const std::pair<const char *, const char *> arrows[] = {
        {"up-arrow:vertical", "scrollbar_upArrow"},         {"down-arrow:vertical", "scrollbar_downArrow"},
        {"left-arrow:horizontal", "scrollbar_h_leftArrow"}, {"right-arrow:horizontal", "scrollbar_h_rightArrow"}};
    // Four arrows in three states make twelve rules. The state text is used twice: "_hover" ends
    // the picture's name as it stands and, without its underscore, becomes the selector's
    // ":hover". The empty state gives the plain rule.
    for (const auto &[selector, picture] : arrows) {
        for (const char *state : {"", "_hover", "_pressed"}) {
            const QString pseudo = *state ? QLatin1Char(':') + QString::fromLatin1(state + 1) : QString();
            // The five strings are filled in by a single call, so a percent sign in one of them
            // could not be taken for a placeholder. The number follows separately and fills both
            // %6. At scale 1.5 the up arrow's hover rule names "scrollbar_upArrow_hover.png" at 24
            // by 24 pixels.
            sheet += QStringLiteral("QScrollBar::%1%2 {background-image: url(%3%4%5.png);background-repeat: no-repeat;"
                                    "width: %6px;height: %6px;}")
                         .arg(QLatin1String(selector), pseudo, bar, QLatin1String(picture), QLatin1String(state))
                         .arg(arrow);
        }
    }
    // The bar's height is the arrow size, so the horizontal arrows fit it at each scale.
    sheet += QStringLiteral("QScrollBar:horizontal {border-image: url(%1scrollbar_h_bg.png) 0 6 0 6 stretch stretch;"
                            "height: %2px;margin: 0 16px 0 16px;padding-left: -6px;padding-right: -6px;"
                            "border-width: 0 6px 0 6px;}"
                            "QScrollBar::handle:horizontal {border-image: url(%1scrollbar_h_body.png) 0 6 0 6 stretch "
                            "stretch;min-width: 16px;}"
                            "QScrollBar::handle:horizontal:hover {border-image: url(%1scrollbar_h_body_hover.png) 0 6 "
                            "0 6 stretch stretch;}"
                            "QScrollBar::handle:horizontal:pressed {border-image: url(%1scrollbar_h_body_pressed.png) "
                            "0 6 0 6 stretch stretch;}"
                            "QScrollBar::sub-line:horizontal {border: none;background: none;width: 16px;"
                            "subcontrol-position: left;subcontrol-origin: margin;}"
                            "QScrollBar::add-line:horizontal {border: none;background: none;width: 16px;"
                            "subcontrol-position: right;subcontrol-origin: margin;}")
                 .arg(bar)
                 .arg(arrow);
    sheet += QStringLiteral("QScrollBar::add-page, QScrollBar::sub-page {background: none;}"
                            "QTreeWidget::item:pressed, QTreeWidget::item:selected {background-color: #3399ff;}");
    return sheet;
}

void BrowseRepairDlg::SetupPhotoList()
{
    // AddFilesProcess tests this flag and calls the setup only once; a second call would throw
    // away column widths the user has changed.
    m_fileListReady = true;
    MyTreeWidget *list = m_photoList;
    list->setColumnCount(9);
    list->setGeometry(Scaled(22), Scaled(250), Scaled(805), Scaled(252));
    list->setHeaderLabels({tr(" File Name"), tr(" Path"), tr(" Size (KB)"), tr("FileID"), tr("ParentID"), tr("Status"),
                           tr("TemporaryPath"), tr(" Modified Date"), tr(" Created Date")});
    list->setHeaderHidden(false);
    list->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    list->setAutoFillBackground(true);
    list->setAlternatingRowColors(true);
    list->setTextElideMode(Qt::ElideMiddle);
    // The hidden columns carry data for each row. AddFilesProcess writes the file id to 3, "1" to
    // 4, the exact size in bytes to 5 and the path to 6.
    for (int column : {3, 4, 5, 6})
        list->setColumnHidden(column, true);
    // Before scaling, the visible columns take 760 of the list's 805 pixels, or 800 once
    // AddFilesProcess has widened the size column.
    list->header()->resizeSection(0, Scaled(230));
    list->header()->resizeSection(1, Scaled(130));
    list->header()->resizeSection(2, Scaled(70));
    list->header()->resizeSection(7, Scaled(165));
    list->header()->resizeSection(8, Scaled(165));
    list->setFont(ListFont());
    list->setStyleSheet(ListStyleSheet(gRepairProgram.Scale));
}

void BrowseRepairDlg::SetupRepairedListHeader()
{
    MyTreeWidget *list = m_resultList;
    list->setGeometry(Scaled(22), Scaled(160), Scaled(410), Scaled(310));
    list->setColumnCount(7);
    list->setHeaderLabels(
        {tr(" File Name"), tr(" Type"), QString(), tr(" Resolution"), QString(), QString(), QString()});
    list->setHeaderHidden(false);
    list->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    for (int column : {0, 1, 3})
        list->headerItem()->setFont(column, ListFont());
    list->setAutoFillBackground(true);
    list->setAlternatingRowColors(true);
    list->setTextElideMode(Qt::ElideMiddle);
    // "Repaired with visible damage" is wider than the Type column: it goes
    // on two lines rather than losing its middle.
    list->setItemDelegate(new TypeWrapDelegate(list));
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    // The hidden columns are read by the finishing code: the path in 2 gives the suffix for the
    // hint, "4" in 4 allows a preview, and "1" in 6 marks a row that may have a record and button.
    for (int column : {2, 4, 5, 6})
        list->setColumnHidden(column, true);
    const bool dutch = gRepairProgram.LanguageCode() == QLatin1String("DU");
    // The name takes what the type and resolution leave of the list.
    list->header()->resizeSection(0, Scaled(dutch ? 160 : 210));
    // Both sets of widths add up to 400 of the list's 410 pixels before scaling: 210, 115 and 75,
    // or 160, 150 and 90 for Dutch. Widen one column only by narrowing another.
    list->header()->resizeSection(1, Scaled(dutch ? 150 : 115));
    list->header()->resizeSection(3, Scaled(dutch ? 90 : 75));
    list->setFont(ListFont());
    list->setStyleSheet(ListStyleSheet(gRepairProgram.Scale));
}

// More than a query: for a path already listed it also shows a modal notice, so the adding loop
// waits at each duplicate until the user closes it.
bool BrowseRepairDlg::IsFileAlreadyListed(const QString &path)
{
    // The lookup goes through ListedPathKey, as do the count in AddFilesProcess and its removal in
    // RemoveFrmListProcess. All three must build the key the same way, or a removed photo could
    // not be added again.
    if (!m_listedPaths.contains(ListedPathKey(path)))
        return false;
    repairFinishDialog notice(this);
    notice.ShowAsNotice(tr("Already added files"),
                        QFileInfo(path).fileName() + QLatin1Char('\n') + tr("File name already added to list."));
    const QRect window = geometry();
    notice.move(window.x() + (window.width() - notice.width()) / 2, window.y() + (window.height() - notice.height()) / 2);
    notice.exec();
    return true;
}

void BrowseRepairDlg::DressTextButton(QPushButton *button, const QColor &ink, const QString &text)
{
    QFont font(QStringLiteral("Segoe UI Semibold"), 10);
    font.setWeight(QFont::Bold);
    font.setItalic(false);
    QPalette palette = button->palette();
    // The ink is set for the disabled group too, so the word keeps its colour when the button is
    // switched off.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::ButtonText, ink);
    button->setPalette(palette);
    button->setFont(font);
    button->setText(text);
}

// Called at each run of AddFilesProcess. It sets fixed values and adds nothing up, so repeating it
// changes nothing.
void BrowseRepairDlg::DressListButtons()
{
    DressTextButton(AddFilesBtnN, Qt::white, tr("Add"));
    // Its picture is a plain face: the word says what it does.
    DressTextButton(RemovFileBtnN, Qt::black, tr("Remove"));
    RemovFileBtnN->setToolTip(tr("Remove the ticked photos from the list"));
    DressTextButton(StartRepairFilesBtnN, Qt::white, tr("Repair"));
}

void BrowseRepairDlg::AddFilesProcess()
{
    const QString caption = tr("Select Images");
    // ChooseFiles, when set, supplies the paths instead of the system dialog. Either way an empty
    // list means that nothing was chosen.
    const QStringList selected = ChooseFiles ? ChooseFiles(this, caption, QString(), ImageFilter())
                                             : QFileDialog::getOpenFileNames(this, caption, QString(), ImageFilter());

    // Done before the cancel test, so the buttons are dressed on both ways out.
    DressListButtons();

    // The count tested here is not lowered by RemoveFrmListProcess. Cancelling after the list has
    // been emptied by hand therefore leaves the page as it is and does not bring back the start
    // page.
    if (selected.isEmpty()) {
        // Cancelled: the start page again while nothing was ever added.
        if (m_addedRowCount != 0)
            return;
        RemovFileBtnN->setEnabled(false);
        Add_FilesmainString->show();
        m_addFilesOverlay->show();
        StartRepairFilesBtnN->hide();
        StartRepairFilesBtnN->setEnabled(false);
        label_2->setEnabled(false);
        return;
    }
    m_addFilesOverlay->hide();
    // Events are handled inside the loop below, so Repair is switched off to keep a click from
    // starting a run on a half-filled list.
    StartRepairFilesBtnN->setEnabled(false);
    if (!m_fileListReady)
        SetupPhotoList();

    const QFont rowFont = ListFont();
    const QSize rowSize(Scaled(20), Scaled(20));
    m_photoList->setIconSize(QSize(Scaled(16), Scaled(16)));
    // Has to follow SetupPhotoList, which gives this column its normal width.
    if (WideSizeColumn())
        m_photoList->header()->resizeSection(2, Scaled(110));

    for (const QString &path : selected) {
        // The window repaints while a long selection is added.
        QCoreApplication::processEvents();
        // The key is recorded inside this loop, so a path that comes twice in one selection is
        // caught as well.
        if (IsFileAlreadyListed(path))
            continue;
        const QFileInfo info(path);
        const QString upper = info.suffix().toUpper();
        // Other file types are passed over without a message, and so is a folder that happens to
        // be called "x.jpg".
        if (!IsPhotoSuffix(upper) || info.isDir())
            continue;
        // Creating the item with the list as parent adds it at the end at once, and the list owns
        // it from then on.
        auto *row = new QTreeWidgetItem(m_photoList);
        // The icon is also kept by kind: JPG and JPEG in m_jpegIcon, HEIC in m_heicIcon, and all
        // others, HEIF included, in m_otherIcon. The last file of a kind sets the one that is
        // kept.
        const QIcon icon = platform::SystemIconForName(info.fileName(), false);
        (upper == QLatin1String("JPG") || upper == QLatin1String("JPEG") ? m_jpegIcon
         : upper == QLatin1String("HEIC")                                ? m_heicIcon
                                                                         : m_otherIcon) = icon;
        // A file that has vanished since it was chosen is still listed, with size 0 and empty
        // dates.
        const qint64 size = info.exists() ? info.size() : 0;
        row->setText(0, info.fileName());
        row->setIcon(0, icon);
        // RemoveFrmListProcess rebuilds the key from this text, so it must stay the path that was
        // counted below.
        row->setText(1, path);
        // The columns cut long names in the middle; the tips hold them whole.
        row->setToolTip(0, path);
        row->setToolTip(1, path);
        // Rounded down for display, while column 5 keeps the exact figure: 2500 bytes show as "2"
        // here and are stored there as "2500".
        row->setText(2, FormatSizeInKB(size));
        row->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
        row->setText(3, QString::number(m_nextFileId));
        row->setText(4, QStringLiteral("1"));
        row->setText(5, QString::number(size));
        row->setText(6, path);
        row->setText(7, info.exists() ? ListDateText(info.lastModified()) : QString());
        row->setText(8, info.exists() ? ListDateText(info.birthTime()) : QString());
        row->setCheckState(0, Qt::Checked);
        for (int column : {0, 2, 3, 4, 5, 6})
            row->setSizeHint(column, rowSize);
        for (int column = 0; column <= 6; ++column)
            row->setFont(column, rowFont);
        // Each top-level row adds one to its key's count, and removing the row takes that one off
        // again.
        ++m_listedPaths[ListedPathKey(path)];
        ++m_nextFileId;
        ++m_addedRowCount;
        // Off until the loop ends, because the next processEvents() could otherwise let a click on
        // Add open a second selection in the middle of this one.
        AddFilesBtnN->setEnabled(false);
    }

    AddFilesBtnN->show();
    AddFilesBtnN->setEnabled(true);
    Add_FilesmainString->hide();
    m_addFilesOverlay->hide();
    RemovFileBtnN->show();
    RemovFileBtnN->setEnabled(true);
    StartRepairFilesBtnN->show();
    StartRepairFilesBtnN->setEnabled(true);
    label_2->show();
    label_2->setEnabled(true);
    checkBox1->show();
    checkBox1->setEnabled(true);
    // Comes after Repair has been enabled, since it may switch that button off again when no row
    // is ticked.
    UpdateSelectAllAfterAdd();
    HelpContextFlags::HelpPhotosAdded = 1;
    HelpContextFlags::HelpStartPage = 0;
}

void BrowseRepairDlg::UpdateSelectAllAfterAdd()
{
    // Sets the select-all box from the rows' own ticks. New rows arrive ticked, so adding two
    // photos to three unticked ones gives the partial mark.
    int rows = 0;
    int checked = 0;
    for (QTreeWidgetItemIterator it(m_photoList); *it; ++it) {
        ++rows;
        if ((*it)->checkState(0) == Qt::Checked)
            ++checked;
    }
    // An empty list leaves the box as it was.
    if (rows == 0)
        return;
    if (checked == rows) {
        checkBox1->setCheckState(Qt::Checked);
    } else if (checked == 0) {
        checkBox1->setCheckState(Qt::Unchecked);
        StartRepairFilesBtnN->setEnabled(false);
    } else {
        checkBox1->setCheckState(Qt::PartiallyChecked);
    }
}

void BrowseRepairDlg::OnCheckBoxbtnClicked(bool checked)
{
    // A click on one of the rows turns the third state on. Turning it off here lets the user's
    // next click go straight between ticked and unticked.
    checkBox1->setTristate(false);
    checkBox1->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    for (QTreeWidgetItemIterator it(m_photoList); *it; ++it)
        (*it)->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    StartRepairFilesBtnN->setEnabled(checked);
    if (!checked)
        RemovFileBtnN->setEnabled(false);
}

void BrowseRepairDlg::OnRepairItemClicked(QTreeWidgetItem *, int)
{
    // The clicked row is not looked at: all ticks are counted afresh, so the result does not
    // depend on which row or column was hit. Remove is switched on first and off again below if
    // nothing is ticked.
    RemovFileBtnN->setEnabled(true);
    int checked = 0;
    int unchecked = 0;
    // The conditional chooses which of the two counters is raised.
    for (QTreeWidgetItemIterator it(m_photoList); *it; ++it)
        ++((*it)->checkState(0) == Qt::Checked ? checked : unchecked);
    checkBox1->setTristate(true);
    if (checked == 0 && unchecked > 0) {
        checkBox1->setCheckState(Qt::Unchecked);
        StartRepairFilesBtnN->setEnabled(false);
        RemovFileBtnN->setEnabled(false);
        return;
    }
    // Two ticked rows out of five give the partial mark; five out of five give the full tick.
    checkBox1->setCheckState(checked > 0 && unchecked > 0 ? Qt::PartiallyChecked : Qt::Checked);
    StartRepairFilesBtnN->setEnabled(true);
}

void BrowseRepairDlg::RemoveFrmListProcess()
{
    // Takes one off the path's count and drops the key at zero, after which the same photo can be
    // added again. A key that was not there is created by the lookup, falls to -1 and is removed
    // at once, so nothing is left behind.
    const auto forget = [this](const QTreeWidgetItem *row) {
        const QString key = ListedPathKey(row->text(1));
        if (--m_listedPaths[key] <= 0)
            m_listedPaths.remove(key);
    };
    // Runs from the end because a deletion moves the later rows up. With rows 1 and 2 of three
    // ticked, counting upwards would delete row 1 and then step over the old row 2.
    for (int i = m_photoList->topLevelItemCount() - 1; i >= 0; --i) {
        QTreeWidgetItem *row = m_photoList->topLevelItem(i);
        if (row->checkState(0) == Qt::Checked) {
            // Must come before the delete, since it reads the row's text. Deleting the item also
            // takes it out of the list, together with its children.
            forget(row);
            delete row;
            continue;
        }
        // Ticked children of a row that stays are removed, again from the end. Their paths are not
        // taken off the counts, because only top-level rows are counted when added.
        for (int c = row->childCount() - 1; c >= 0; --c) {
            if (row->child(c)->checkState(0) == Qt::Checked)
                delete row->takeChild(c);
        }
    }
    // No ticked top-level row is left by now, so the box starts again empty. The id counter is not
    // turned back either, so the ids of removed rows are not given out again.
    checkBox1->setCheckState(Qt::Unchecked);
    bool anyChecked = false;
    for (QTreeWidgetItemIterator it(m_photoList); *it; ++it)
        anyChecked = anyChecked || (*it)->checkState(0) == Qt::Checked;
    // With an empty list the select-all box, its label, Remove and Repair all go off;
    // AddFilesProcess enables them again with the next selection. If rows remain, only Repair is
    // touched.
    if (m_photoList->topLevelItemCount() == 0) {
        checkBox1->setEnabled(false);
        RemovFileBtnN->setEnabled(false);
        label_2->setEnabled(false);
        StartRepairFilesBtnN->setEnabled(false);
    } else if (!anyChecked) {
        StartRepairFilesBtnN->setEnabled(false);
    }
}
