/*
 * Turns one disk's SMART data and disk facts into the texts, colours and pictures of the Disk
 * Status page, and keeps in page.Figures what is needed to write the details again. The two
 * percentage fills and FillDiskStatus derive their figures from a SmartData, and each passes it
 * through NoteSmartData first, so the flags in page.Figures are set before a text depends on them.
 * RefreshStatusTexts gets no SmartData: it rebuilds the details from those stored figures, the
 * disk facts and the drive list. Tile values go through SetTileValue, which measures the text
 * against the picture the tile holds at that moment. FillDiskStatus and RefreshStatusTexts both
 * replace gApp.SelectedDrive.
 */
#include "drive_monitor/mainwindow/DiskStatusFill.h"

#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "drive_monitor/MonitorState.h"
#include "drive_monitor/diskinfo/DiskInfo.h"
#include "drive_monitor/mainwindow/DiskStatus.h"
#include "drive_monitor/smart/SmartFigures.h"
#include "drive_monitor/smart/SmartctlRun.h"
#include "ui/about_box/AboutBoxParts.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPixmap>

namespace {

// The fills belong to the main window; their texts are translated there.
QString MainText(const char *text)
{
    return QCoreApplication::translate("MainWindow", text);
}

// A second translation context beside MainText. RefreshStatusTexts and ShowTemperature look their
// texts up here, FillDiskStatus in "MainWindow", so a text both use, such as "Not Available",
// needs an entry in each context; without one, translate returns the English source.
QString PageText(const char *text)
{
    return QCoreApplication::translate("DiskStatus", text);
}

// The first fixed or removable disk node with the id.
Drive *DiskDriveWithId(int id)
{
    // The kind is tested along with the id, so a node of another kind that carries the same id is
    // passed over and the search goes on.
    for (Drive *drive = gApp.DriveList; drive; drive = drive->Next) {
        if (drive->Id == id && (drive->Kind == DriveKindFixedDisk || drive->Kind == DriveKindRemovableDisk))
            return drive;
    }
    return nullptr;
}

// Takes the number with the 128 in it, as the drive list's item data carries it, not the 0-based
// number the page shows. The result points at a record of monitor::DiskInfos(), not at a copy.
const monitor::DiskInfoRecord *DiskInfoWithNumber(int diskNumber)
{
    for (const monitor::DiskInfoRecord &record : monitor::DiskInfos()) {
        if (record.DiskNumber == diskNumber)
            return &record;
    }
    return nullptr;
}

QString SectorCountText(const Drive *drive)
{
    // Both a missing node and a node without a disk record end in an empty text, so callers may
    // pass null.
    const DiskRecord *disk = drive ? drive->Disk() : nullptr;
    return disk ? QString::number(disk->SectorCount) : QString();
}

// Where a tile's texts end: before the sign of its picture, which stands
// from about 38 % of the picture's width (the texts begin behind the
// layout's left margin). 0 when the tile has no picture yet.
int TileTextRoom(const QWidget *tile)
{
    const auto *label = qobject_cast<const QLabel *>(tile);
    const QPixmap picture = label ? label->pixmap(Qt::ReturnByValue) : QPixmap();
    const int width = picture.isNull() ? 0 : picture.width();
    // With a picture 200 pixels wide at scale 1 this gives 72 - 10 = 62 pixels; with 300 pixels at
    // scale 1.5 it gives 108 - 15 = 93. The picture's own width already grows with the scale, only
    // the margin has to be multiplied.
    return width > 0 ? width * 36 / 100 - int(10 * gMonitor.Scale) : 0;
}

} // namespace

// The value label must be a direct child of the tile's picture label, since the room is taken from
// parentWidget(). With another parent, or a tile without a picture, the room counts as 0 and the
// text gets no width limit.
void SetTileValue(QLabel *value, const QString &valueText)
{
    value->setStyleSheet(QStringLiteral("QLabel {color : black;}"));
    // Each call starts again from 15 points, so a short value written after a long one gets the
    // large size back.
    QFont italic(QStringLiteral("Segoe UI"), 15);
    italic.setItalic(true);
    // A long value ("Not Supported") ends before the tile's picture: a
    // smaller size, on two lines when one is too short.
    const int room = TileTextRoom(value->parentWidget());
    const int oneLine = int(28 * gMonitor.Scale);
    int height = oneLine;
    // The large size is measured first; a text wider than the room drops to 11 points, and one
    // that is too wide even then gets the height of two lines. At scale 1.25 one line is int(28 *
    // 1.25) = 35 pixels high.
    if (room > 0 && QFontMetrics(italic).horizontalAdvance(valueText) > room) {
        italic.setPointSize(11);
        const QFontMetrics metrics(italic);
        if (metrics.horizontalAdvance(valueText) > room)
            height = qMax(oneLine, 2 * metrics.lineSpacing());
    }
    value->setWordWrap(height > oneLine);
    // QWIDGETSIZE_MAX is Qt's value for no limit; it lifts the maximum an earlier call may have
    // set.
    value->setMaximumWidth(room > 0 ? room : QWIDGETSIZE_MAX);
    value->setFixedHeight(height);
    value->setFont(italic);
    value->setText(valueText);
}

namespace {

void SetTileTexts(QLabel *caption, QLabel *value, const QString &captionText, const QString &valueText)
{
    caption->setStyleSheet(QStringLiteral("QLabel {color : black;}"));
    caption->setFont(QFont(QStringLiteral("Segoe UI"), 12));
    caption->setText(captionText);
    SetTileValue(value, valueText);
}

// An empty path means "keep the picture". It comes from the picture functions, for instance when
// the scale has no picture folder.
void SetTilePicture(QLabel *tile, const QString &path)
{
    if (!path.isEmpty())
        tile->setPixmap(QPixmap(path));
}

// The three life values: "1174 days" (or "More than 1000 days"), "412 days,
// 5 hours" with the joiner given, and the start/stop count. A failing disk
// gets no life estimate: "Failing", in the status red.
void SetLifeTexts(DiskStatus &page, const DiskStatusFigures &f, QString (*text)(const char *), const char *joiner)
{
    // The function passed as `text` decides the translation context, so the fill and the language
    // change share this code. The unit texts begin with a blank that separates them from the
    // number; a translation has to keep it.
    const QString days = text(" days");
    // The style is set on each call, not just for a failing disk; otherwise the red of a failing
    // disk would stay on the next one's value. For a disk that is not failing, 999 days read "999
    // days" and 1000 read "More than 1000 days".
    page.DiskLifeValue->setStyleSheet(f.SmartFailing ? QStringLiteral("QLabel {color : #FF0000;}") : QString());
    if (f.SmartFailing)
        page.DiskLifeValue->setText(text("Failing"));
    else
        page.DiskLifeValue->setText(f.RemainingLifeDays >= 1000 ? text("More than 1000") + days
                                                                : QString::number(f.RemainingLifeDays) + days);
    page.PowerOnTimeValue->setText(QString::number(f.PowerOnDays) + days + QLatin1String(joiner)
                                   + QString::number(f.PowerOnHoursPart) + text(" hours"));
    page.StartStopValue->setText(QString::number(f.StartStopCount));
}

// Writes one text into all three life values, empty to blank them, and drops the red that
// SetLifeTexts may have left.
void SetLifeLabels(DiskStatus &page, const QString &text)
{
    page.DiskLifeValue->setStyleSheet(QString());
    page.DiskLifeValue->setText(text);
    page.PowerOnTimeValue->setText(text);
    page.StartStopValue->setText(text);
}

// Copies the state a later language change needs, because RefreshStatusTexts has no SmartData to
// ask. Repeating the call with the same data changes nothing, so the fills can each make it.
void NoteSmartData(DiskStatusFigures &f, const monitor::SmartData &smart)
{
    f.SmartAvailable = monitor::SmartFound(smart);
    f.SmartFailing = monitor::SmartFailing(smart);
    f.SmartIsNvme = smart.SmartIsNvme;
    f.HasAttributes = !smart.SmartAttributeList.empty();
}

} // namespace

QString DiskStatusPictureFolder(float scale)
{
    switch (aboutbox::ClassOfScale(scale)) {
    case aboutbox::DpiClass::Dpi96: return QStringLiteral(":/images/");
    case aboutbox::DpiClass::Dpi120: return QStringLiteral(":/images/Resources/120-DPI/");
    case aboutbox::DpiClass::Dpi144: return QStringLiteral(":/images/Resources/144-DPI/");
    case aboutbox::DpiClass::None: break;
    }
    // Reached for a scale outside the three classes. The empty folder makes the picture functions
    // return an empty path too.
    return QString();
}

QString HealthTilePicture(int healthPercent, float scale)
{
    const QString folder = DiskStatusPictureFolder(scale);
    if (folder.isEmpty())
        return QString();
    // 76 takes the healthy picture, 75 and 65 the average one, 64 the last. The "High" in that
    // last file name goes with a low percentage.
    if (healthPercent > 75)
        return folder + QStringLiteral("img_Health.png");
    // 65 itself counts as average at every scale.
    if (healthPercent >= 65)
        return folder + QStringLiteral("img_HealthAverage.png");
    return folder + QStringLiteral("img_HealthHigh.png");
}

QString TemperatureTilePicture(int celsius, float scale)
{
    const QString folder = DiskStatusPictureFolder(scale);
    if (folder.isEmpty())
        return QString();
    // 66 degrees takes the high picture, 65 and 50 the average one, 49 the normal one. The file
    // name with 96 in it is used in the folders of the larger scales as well.
    if (celsius > 65)
        return folder + QStringLiteral("img_HighTemp96.png");
    if (celsius >= 50)
        return folder + QStringLiteral("img_temAverage.png");
    return folder + QStringLiteral("img_temprature.png");
}

void ShowTemperature(DiskStatus &page, int celsius, const QString &unitSetting, float scale)
{
    // The picture first: the words make room for its sign.
    const QString picture = TemperatureTilePicture(celsius, scale);
    // Where no path is named the old picture stays, and the value below is fitted to that one.
    if (!picture.isEmpty())
        page.tempratureLbl->setPixmap(QPixmap(picture));
    SetTileValue(page.TemperatureValLbl, celsius == 0 ? PageText("Not Supported")
                                                      : monitor::TemperatureText(celsius, unitSetting));
}

QString PerformanceTilePicture(int performancePercent, float scale)
{
    const aboutbox::DpiClass set = aboutbox::ClassOfScale(scale);
    const QString folder = DiskStatusPictureFolder(scale);
    if (folder.isEmpty())
        return QString();
    if (performancePercent < 65)
        return folder + QStringLiteral("img_PerformanceHigh.png");
    // At this scale 80 already takes the best picture, and 65 to 79 take the average one.
    if (set == aboutbox::DpiClass::Dpi96)
        return folder
            + (performancePercent >= 80 ? QStringLiteral("img_Performance.png")
                                        : QStringLiteral("img_PerformanceAve.png"));
    return performancePercent > 80 ? folder + QStringLiteral("img_Performance.png") : QString();
}

void GetSmartHealthPercent(DiskStatus &page, const monitor::SmartData &smart)
{
    DiskStatusFigures &f = page.Figures;
    f.SmartHealthPercent = monitor::HealthPercentOf(smart);
    // Must run before the texts: SmartAvailable decides between the percentage and "Not
    // Supported".
    NoteSmartData(f, smart);
    SetTileTexts(page.HealthTitleLbl, page.HealthValLbl, MainText("Health"),
                 f.SmartAvailable ? QString::number(f.SmartHealthPercent) + QLatin1Char('%')
                                  : MainText("Not Supported"));
    SetTilePicture(page.HelthLable, HealthTilePicture(f.SmartHealthPercent, gMonitor.Scale));
}

void GetSmartPerformancePercent(DiskStatus &page, const monitor::SmartData &smart)
{
    DiskStatusFigures &f = page.Figures;
    f.SmartPerformancePercent = monitor::PerformancePercentOf(smart);
    // The text is stored beside the percentage because the tile shows this text; the percentage
    // itself chooses the picture.
    f.SmartPerformanceText = monitor::PerformanceText(f.SmartPerformancePercent);
    NoteSmartData(f, smart);
    SetTileTexts(page.PerformanceTitleLbl, page.PerformanceValLbl, MainText("Performance"),
                 f.SmartAvailable ? f.SmartPerformanceText : MainText("Not Supported"));
    SetTilePicture(page.PerformanceLbl, PerformanceTilePicture(f.SmartPerformancePercent, gMonitor.Scale));
}

void FillDiskStatus(DiskStatus &page, const monitor::SmartData &smart, int entryData, int driveId,
                    QLabel *resultLabel, QLabel *serialNumValLabel)
{
    DiskStatusFigures &f = page.Figures;
    NoteSmartData(f, smart);
    // Entry data 129 gives disk number 1. The 0-based number is what the page shows and what
    // RefreshStatusTexts adds the 128 back to.
    f.DiskStatusDiskNumber = entryData - 128;
    page.DisknumberValLbl->setText(QString::number(f.DiskStatusDiskNumber));

    Drive *drive = DiskDriveWithId(driveId);
    gApp.SelectedDrive = drive;
    // False when no node was found, so a disk without a node takes the branch of the fixed disks
    // below.
    const bool removable = drive && drive->Kind == DriveKindRemovableDisk;

    // The disk facts are written first and the SMART texts after them. For a disk that is not
    // removable the model and serial set here last only until the branch below replaces them.
    if (const monitor::DiskInfoRecord *info = DiskInfoWithNumber(entryData)) {
        page.ModelNumValLbl->setText(info->Model);
        page.SerialValLbl->setText(info->WmicModel);
        f.SelectedDiskInterface = info->InterfaceType;
        page.InterFaceValLbl->setText(info->InterfaceType);
        f.DiskStatusSerial = info->SerialNumber;
        if (serialNumValLabel)
            serialNumValLabel->setText(info->SerialNumber + QStringLiteral(" ( ") + info->InterfaceType
                                       + QStringLiteral("  ") + (drive ? drive->GetDisplayName() : QString())
                                       + QStringLiteral(" )"));
    }

    if (removable) {
        if (!f.SmartAvailable) {
            page.FrimvareVersValLbl->setText(MainText("Not Available"));
            page.ModelNumValLbl->setText(MainText("Not Available"));
        } else {
            // A removable disk names no firmware; never leave the last disk's.
            page.FrimvareVersValLbl->clear();
        }
    } else {
        // smartctl's texts take precedence over the disk facts, even when they are empty: the
        // label is then blank.
        page.ModelNumValLbl->setText(smart.SmartModelNumber.trimmed());
        page.FrimvareVersValLbl->setText(smart.SmartFirmwareVersion.trimmed());
        page.SerialValLbl->setText(smart.SmartSerialNumber.trimmed());
    }

    // Written without a node as well, since the empty text removes the sector count of the disk
    // shown before.
    page.SectorValLbl->setText(SectorCountText(drive));

    if (resultLabel) {
        const int temperature = monitor::ParseSmartTemperature(smart);
        // "Passed" needs three things at once: no failed verdict, SMART data, and a temperature
        // other than 0.
        if (smart.verdict != monitor::SmartVerdict::Failed && smart.SmartAvailable && temperature != 0) {
            resultLabel->setStyleSheet(QStringLiteral("QLabel {color : #32CD32;}"));
            resultLabel->setText(MainText("Passed"));
        } else {
            resultLabel->setStyleSheet(QStringLiteral("QLabel {color : #FF0000;}"));
            const bool failed = smart.verdict == monitor::SmartVerdict::Failed || temperature != 0;
            if (failed)
                resultLabel->setText(MainText("Failed"));
            else if (smart.errorText == QLatin1String(monitor::kSmartNeedsRootText))
                resultLabel->setText(MainText("Administrator rights needed"));
            else
                resultLabel->setText(MainText("Not Supported"));
        }
    }

    // NVMe and removable disks hand over an empty attribute list, so no life figures are read from
    // their table. The health percentage is the one GetSmartHealthPercent stored, not one worked
    // out here.
    const monitor::DiskLifeFigures life = monitor::ReadDiskLifeFigures(
        smart.SmartIsNvme || removable ? std::vector<monitor::SmartAttributeRecord>() : smart.SmartAttributeList,
        f.SmartHealthPercent);
    f.PowerOnDays = life.PowerOnDays;
    f.PowerOnHoursPart = life.PowerOnHoursPart;
    // A failing disk gets no estimate: the days are stored as 0, and SetLifeTexts writes "Failing"
    // in place of a number.
    f.RemainingLifeDays = f.SmartFailing ? 0 : life.RemainingLifeDays;
    f.StartStopCount = life.StartStopCount;
    if (smart.SmartIsNvme)
        SetLifeLabels(page, MainText("Not available"));
    else if (removable)
        SetLifeLabels(page, MainText("Not Available"));
    else if (smart.SmartAttributeList.empty())
        SetLifeLabels(page, QString());
    else
        SetLifeTexts(page, f, MainText, ", ");
}

// Later steps overwrite earlier ones here: the disk facts come first, then the rule for removable
// disks, then the life values, and last the texts for a disk without SMART.
void DiskStatus::RefreshStatusTexts()
{
    DiskStatusFigures &f = Figures;
    // Undoes the subtraction in FillDiskStatus: number 1 becomes 129 again, which finds both the
    // drive node and the disk facts.
    const int diskId = f.DiskStatusDiskNumber + 128;
    Drive *drive = DiskDriveWithId(diskId);
    gApp.SelectedDrive = drive;
    const bool removable = drive && drive->Kind == DriveKindRemovableDisk;

    DisknumberValLbl->setText(QString::number(f.DiskStatusDiskNumber));
    if (const monitor::DiskInfoRecord *info = DiskInfoWithNumber(diskId)) {
        SerialValLbl->setText(removable ? info->WmicModel : info->SerialNumber);
        InterFaceValLbl->setText(info->InterfaceType);
        ModelNumValLbl->setText(info->Model);
        FrimvareVersValLbl->setText(info->FirmwareVersion);
        f.DiskStatusSerial = info->SerialNumber;
    }
    // Has to follow the block above, which has just written the firmware version of the disk
    // facts.
    if (removable)
        FrimvareVersValLbl->clear();
    if (drive)
        SectorValLbl->setText(SectorCountText(drive));

    // The same order of cases as in FillDiskStatus, decided by the stored flags: NVMe is asked
    // first, so a removable NVMe disk counts as NVMe. "Not available" and "Not Available" differ
    // in one letter's case and are two separate texts to the translator.
    if (f.SmartIsNvme)
        SetLifeLabels(*this, PageText("Not available"));
    else if (removable)
        SetLifeLabels(*this, PageText("Not Available"));
    else if (f.HasAttributes)
        SetLifeTexts(*this, f, PageText, " , ");
    else
        SetLifeLabels(*this, QString());

    // Comes last because it replaces what the steps above wrote into these five labels. The disk
    // number, serial, interface and sector count stay.
    if (!f.SmartAvailable) {
        const QString none = PageText("Not Available");
        FrimvareVersValLbl->setText(none);
        ModelNumValLbl->setText(none);
        DiskLifeValue->setText(none);
        PowerOnTimeValue->setText(none);
        StartStopValue->setText(none);
    }
}
