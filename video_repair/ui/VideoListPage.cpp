// The start page's video list: adding videos through the multi-file dialog,
// removing the checked ones, the select-all box, and the list's look.
#include "video_repair/ui/VideoRepairWindow.h"

#include "core/StartupChoices.h"
#include "platform/SystemIcons.h"
#include "ui/repair_kit/FileListRows.h"
#include "ui/repair_kit/RepairProgram.h"
#include "ui/repair_kit/RepairWidgets.h"
#include "video_repair/engine/VideoRepairState.h"
#include "video_repair/ui/KinoveldProgram.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>


namespace {

// Exactly as listed: "Mov" or "mP4" is not taken.
const char *const kVideoSuffixes[] = {"MOV", "mov", "Mp4", "MP4", "mp4", "m4v",  "M4V",  "3GP", "3gp", "MTS",
                                      "mts", "3G2", "3g2", "F4V", "f4v", "asf",  "ASF",  "wmv", "WMV", "AVI",
                                      "avi", "divx", "DIVX", "FLV", "flv", "MPG", "mpg", "MPEG", "mpeg", "MKV",
                                      "mkv", "WEBM", "webm", "DAT", "dat", "VOC", "voc"};

// The filter is only a first sieve. The dialog may match without regard to case, and ChooseVideos
// can return anything, so OnAddMOVFile tests each name again with IsVideoSuffix.
QString AddVideoFilter()
{
    return QStringLiteral("Video (*.MOV *.mov *.mp4 *.MP4 *.Mp4 *.f4v *.m4v *.3g2 *.3gp *.AVI *.avi *.DIVX *.divx "
                          "*.FLV *.flv *.MPG *.mpg *.mpeg *.MPEG *.mkv *.MKV *.webm *.WEBM *.MTS *.mts *.asf *.ASF "
                          "*.wmv *.WMV *.webm *.WEBM *.dat *.DAT *.voc *.VOC)");
}

// The cast cuts the fraction off instead of rounding: 22 at scale 1.25 is 27.5 and becomes 27.
int Scaled(int pixels)
{
    return int(float(pixels) * gRepairProgram.Scale);
}

// The four values are cut separately, so a right edge can fall a pixel short of the scaled sum: x
// 22 and width 150 at 1.25 give 27 + 187 = 214, while 172 scaled at once gives 215.
QRect ScaledRect(int x, int y, int w, int h)
{
    return QRect(Scaled(x), Scaled(y), Scaled(w), Scaled(h));
}

QFont ListFont()
{
    return QFont(QStringLiteral("Segoe UI"), 10);
}

} // namespace

// Gives the size in units of 1048576 bytes, cut (not rounded) to at most two decimals and without
// padding: 5000000 bytes is 4.7683716 and reads "4.76", 1572864 bytes reads "1.5". Zero and
// negative sizes read "0". The two special branches keep exponent notation out, because the cut
// below would make nonsense of it: 100 bytes would be "9.5367432e-05" and end up as "9.53".
QString FormatSizeMB(qint64 bytes)
{
    const double mib = double(qMax<qint64>(bytes, 0)) / 1048576.0;
    QString text;
    if (mib != 0.0 && mib < 0.0001) {
        // Plain notation of such a value starts "0.0000".
        text = QStringLiteral("0.0000");
    } else if (mib >= 1e8) {
        // Eight significant digits, the rest of the integer part zeros.
        const double rounded = QString::number(mib, 'g', 8).toDouble();
        // Format 'f' writes the digits out in full: 123456789 is first rounded to 123456790 and
        // shown as that, not as "1.2345679e+08".
        text = QString::number(rounded, 'f', 0);
    } else {
        // A plain %1 formats without the user's locale, so the decimal sign is the '.' that the
        // search below looks for.
        text = QStringLiteral("%1").arg(mib, 0, 'g', 8);
    }
    const int point = text.indexOf(QLatin1Char('.'));
    if (point >= 0)
        text.truncate(qMin(text.size(), point + 3));
    return text;
}

bool VideoRepairWindow::IsVideoSuffix(const QString &suffix)
{
    for (const char *accepted : kVideoSuffixes) {
        if (suffix == QLatin1String(accepted))
            return true;
    }
    return false;
}

// The three exact scales have header pictures of their own size and a 20 pixel header. Any other
// scale, such as 1.75 or 2.0, takes the 144-DPI pictures with 40 pixels, except those strictly
// between 2.0 and 2.5, which get an empty sheet and so no styling. Comparing floats with == works
// here because 1.0, 1.25 and 1.5 are exact in binary.
QString VideoRepairWindow::VideoListHeaderSheet(float scale)
{
    QString folder;
    int height = 40;
    if (scale == 1.0f || scale == 1.25f || scale == 1.5f) {
        folder = PictureFolderOf(scale);
        height = 20;
    } else if (scale > 2.0f && scale < 2.5f) {
        return QString();
    } else {
        folder = QStringLiteral(":/images/144-DPI/");
    }
    // The first arg() fills every %1 with the folder, the second fills %2 with the height, so
    // their order matters.
    return QStringLiteral("QHeaderView::down-arrow {image: url(%1img_down_arrow.png);}"
                          "QHeaderView::up-arrow {image: url(%1img_up_arrow.png);}"
                          "QHeaderView::section {border: 0px;height: %2px; margin: 1px;background:rgb(185,185,185);}"
                          "QTreeView::indicator:checked {image: url(%1img_SelectCheckBox.png);}"
                          "QTreeView::indicator:unchecked {image: url(%1img_UnSelectCheckBox.png);}"
                          // A light selection: the blue tick of a checked row stays seen on it.
                          "QTreeView::item:selected {background-color: #d6e6fa; color: #000000;}")
        .arg(folder)
        .arg(height);
}

void VideoRepairWindow::VideoListColumnWidths(int language, int widths[4])
{
    // Columns 0, 1, 2, and 7 and 8 together, by UiLanguage.
    static const int kWidths[kLanguageCount][4] = {
        {180, 150, 70, 130},  {160, 130, 110, 130}, {160, 150, 90, 130},  {160, 150, 130, 130},
        {160, 150, 90, 130},  {180, 150, 70, 130},  {180, 150, 70, 130},  {160, 150, 70, 140},
        {180, 150, 100, 130}, {180, 130, 123, 130}, {180, 150, 70, 130},
    };
    // KinoveldLanguage turns a number outside the languages into English, which keeps the index
    // inside the table. The widths are unscaled, and the caller's array must have room for four.
    const int *row = kWidths[KinoveldLanguage(language)];
    for (int i = 0; i < 4; ++i)
        widths[i] = row[i];
}

// Turns the start page into the list page. OnAddMOVFile calls it while ListShown is false; the
// flag is set first thing, so later additions keep the list as it is. The column count must be set
// before columns are hidden or resized, since those calls need existing sections.
void VideoRepairWindow::SetUpVideoList()
{
    ListShown = true;
    add_filebtn->hide();
    VideoList->show();
    gKinoveld.StartPageShown = false;
    gKinoveld.HelpTopicAddFiles = true;
    VideoList->setGeometry(ScaledRect(22, 200, 805, 245));
    VideoList->setColumnCount(9);
    SetVideoListHeaders();
    VideoList->setHeaderHidden(false);
    VideoList->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    VideoList->setAlternatingRowColors(true);
    VideoList->setTextElideMode(Qt::ElideMiddle);
    VideoList->setFocusPolicy(Qt::NoFocus);
    VideoList->setStyleSheet(VideoListHeaderSheet(gRepairProgram.Scale));
    // The hidden columns carry the row's data as text: 3 the file id, 5 the exact size in bytes, 6
    // the path.
    for (int column = 3; column <= 6; ++column)
        VideoList->setColumnHidden(column, true);
    int widths[4];
    VideoListColumnWidths(gRepairProgram.LanguageIndex(), widths);
    QHeaderView *header = VideoList->header();
    for (int i = 0; i < 3; ++i)
        header->resizeSection(i, Scaled(widths[i]));
    header->resizeSection(7, Scaled(widths[3]));
    header->resizeSection(8, Scaled(widths[3]));
    VideoList->setFont(ListFont());
}

void VideoRepairWindow::OnAddMOVFile()
{
    const QString caption = tr("Add File");
    // When ChooseVideos is set, it stands in for the file dialog and gets the same caption and
    // filter. An empty answer, as after Cancel, leaves the page untouched.
    const QStringList chosen = ChooseVideos ? ChooseVideos(this, caption, AddVideoFilter())
                                            : QFileDialog::getOpenFileNames(this, caption, QString(), AddVideoFilter());
    if (chosen.isEmpty())
        return;
    if (!ListShown)
        SetUpVideoList();

    const QFont rowFont = ListFont();
    const QSize rowSize(Scaled(20), Scaled(20));
    VideoList->setIconSize(QSize(Scaled(16), Scaled(16)));
    for (const QString &path : chosen) {
        // The window repaints while a long selection is added.
        QCoreApplication::processEvents();
        // The key is counted as soon as a row is made, so a path that occurs twice within one
        // selection is caught as well. Each duplicate is notified; the unsuitable files below are
        // dropped without a word.
        const QString key = ListedPathKey(path);
        if (m_listedPaths.contains(key)) {
            Notify(QCoreApplication::translate("QObject", "Files already added to list will be skipped."));
            continue;
        }
        const QFileInfo info(path);
        if (!IsVideoSuffix(info.suffix()) || info.isDir())
            continue;
        // A path that does not exist still gets a row, with size 0.
        const qint64 size = info.exists() ? info.size() : 0;
        // Constructing the item with the list as parent appends it and hands it to the list, which
        // owns it from then on.
        auto *row = new QTreeWidgetItem(VideoList);
        row->setText(0, info.fileName());
        row->setIcon(0, platform::SystemIconForName(info.fileName(), false));
        row->setText(1, path);
        row->setToolTip(0, path);
        row->setToolTip(1, path);
        row->setText(2, FormatSizeMB(size));
        row->setTextAlignment(2, Qt::AlignRight | Qt::AlignHCenter | Qt::AlignVCenter);
        row->setText(3, QString::number(NextFileId++));
        row->setText(4, QStringLiteral("1"));
        row->setText(5, QString::number(size));
        row->setText(6, path);
        row->setText(7, ListDateText(info.lastModified()));
        row->setText(8, ListDateText(info.birthTime()));
        row->setCheckState(0, Qt::Checked);
        for (int column : {0, 2, 3, 4, 5, 6})
            row->setSizeHint(column, rowSize);
        for (int column = 0; column <= 6; ++column)
            row->setFont(column, rowFont);
        ++m_listedPaths[key];
    }

    // This only ever enables the button: if no row is checked, its state stays as it was.
    bool anyChecked = false;
    for (int i = 0; i < VideoList->topLevelItemCount() && !anyChecked; ++i)
        anyChecked = VideoList->topLevelItem(i)->checkState(0) == Qt::Checked;
    if (anyChecked)
        RepairBtn->setEnabled(true);

    SetListPageTexts();
    AddFileBtn->show();
    RemoveBtn->show();
    RemoveBtn->setEnabled(true);
    RepairBtn->show();
    label_6->show();
    label_7->show();
    label_5->hide();
    pushButton->hide();
    Frame1_ListLabl_2->setGeometry(ScaledRect(22, 210, 141, 20));

    // Replaces the layout table's rectangle for this box (120 x 17 in English). It ends at 180 +
    // 20 = 200, where the list begins.
    SelectAllBtn->setGeometry(ScaledRect(22, 180, 150, 20));
    SelectAllBtn->show();
    SelectAllBtn->setEnabled(true);
    // OnCheckBoxbtnClicked switches the third state off, so it is switched on again before the
    // rule may need "partly checked".
    SelectAllBtn->setTristate(true);
    ApplySelectAllRule();
}

void VideoRepairWindow::SetListPageTexts()
{
    MainString_labl->setText(tr("Repaired files will be saved at the source file location."));
    chnageLoc_Labl->setText(tr("To change location"));
    Frame1_ListLabl_2->setText(tr("List of video files"));
}

// Checked when no row is unchecked, unchecked when every row is, partly
// checked between.
void VideoRepairWindow::ApplySelectAllRule()
{
    // With 5 rows, 0 unchecked gives checked, 2 give partly checked and 5 give unchecked.
    const int rows = VideoList->topLevelItemCount();
    int unchecked = 0;
    for (int i = 0; i < rows; ++i)
        unchecked += VideoList->topLevelItem(i)->checkState(0) == Qt::Unchecked ? 1 : 0;
    SelectAllBtn->setCheckState(unchecked == 0 ? Qt::Checked : unchecked == rows ? Qt::Unchecked : Qt::PartiallyChecked);
}

void VideoRepairWindow::OnRemoveMOVFile()
{
    // The index advances only past a row that stays, because deleting one moves the next into its
    // place. With A checked, B not and C checked: A goes, B is now at 0 and is passed, C is at 1
    // and goes.
    for (int i = 0; i < VideoList->topLevelItemCount();) {
        QTreeWidgetItem *row = VideoList->topLevelItem(i);
        if (row->checkState(0) != Qt::Checked) {
            ++i;
            continue;
        }
        // Column 1 holds the path as it was added, so the key is the same as then. It must be read
        // before the row is deleted; dropping the key at zero lets the file be added again later.
        const QString key = ListedPathKey(row->text(1));
        if (--m_listedPaths[key] <= 0)
            m_listedPaths.remove(key);
        delete row;
    }
    const int rows = VideoList->topLevelItemCount();
    // An empty list leaves nothing to act on, so the controls are greyed; OnAddMOVFile enables
    // Remove and the box again.
    if (rows == 0) {
        RemoveBtn->setEnabled(false);
        RepairBtn->setEnabled(false);
        SelectAllBtn->setCheckState(Qt::Unchecked);
        SelectAllBtn->setEnabled(false);
    }
    bool anyChecked = false;
    for (int i = 0; i < rows && !anyChecked; ++i)
        anyChecked = VideoList->topLevelItem(i)->checkState(0) == Qt::Checked;
    if (anyChecked) {
        SelectAllBtn->setCheckState(Qt::Checked);
        SelectAllBtn->setEnabled(true);
    }
    RepairBtn->setEnabled(anyChecked);
}

void VideoRepairWindow::OnCheckBoxbtnClicked(bool checked)
{
    // With three states a click on an unchecked box would first go to partly checked; with two it
    // simply toggles.
    SelectAllBtn->setTristate(false);
    SelectAllBtn->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    for (int i = 0; i < VideoList->topLevelItemCount(); ++i)
        VideoList->topLevelItem(i)->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    // All rows now share one state, so the buttons can follow the box without counting rows.
    RepairBtn->setEnabled(checked);
    RemoveBtn->setEnabled(checked);
}
