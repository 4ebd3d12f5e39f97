/*
 * Builds the status page of a disk: a row of three picture tiles above a grid of heading and value
 * pairs. The constructor makes the form's labels, then the caption and value labels inside the
 * tiles, then sizes them, and last fills in texts and layouts; each step uses what the one before
 * it made. Sizes come from gMonitor.Scale and from a table row chosen by the language flags. A
 * language change runs through changeEvent, which empties the form's labels, writes the captions
 * again and repeats the sizing, but leaves the layouts as they were built.
 */
#include "drive_monitor/mainwindow/DiskStatus.h"

#include "drive_monitor/MonitorState.h"
#include "drive_monitor/mainwindow/DiskStatusFill.h"
#include "drive_monitor/mainwindow/PageLabels.h"
#include "ui/about_box/AboutBoxParts.h"

#include <QBoxLayout>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPalette>
#include <QPixmap>

namespace {

using aboutbox::Scaled;

using monitorpage::FormLabel;

// A form label that can carry a tile's picture. Scaled contents stretch the picture to the fixed
// tile size that SetDpiGeometry sets; without them it would be drawn at its own size.
QLabel *TileLabel(QWidget *page, const char *name)
{
    QLabel *label = FormLabel(page, name);
    label->setScaledContents(true);
    label->setFrameShape(QFrame::NoFrame);
    return label;
}

// The size row of a language: widths of the life and power-on headings, of
// the power-on value and of the start/stop heading, and the height of the
// performance caption.
struct LanguageSizes
{
    // All five are unscaled; SetDpiGeometry passes them through Scaled before use.
    int diskLifeString;
    int powerOnTimeString;
    int powerOnTimeValue;
    int startStopString;
    int performanceTitle;
};

// By UiLanguage: EN, DE, FR, IT, ES, JA, CN, KO, DU, BR, HI.
constexpr LanguageSizes kLanguageSizes[] = {
    {120, 120, 140, 120, 20}, {185, 130, 140, 130, 25}, {180, 180, 145, 180, 20}, {140, 140, 140, 170, 20},
    {140, 140, 140, 200, 20}, {120, 120, 140, 120, 20}, {120, 120, 140, 120, 20}, {120, 120, 140, 120, 20},
    {160, 130, 140, 130, 20}, {160, 150, 140, 175, 20}, {120, 120, 140, 120, 20},
};

// 0 for English (no flag set), else 1 + the flag's place.
int ActiveLanguage()
{
    // The first flag set wins if several are. The result indexes kLanguageSizes directly, so flags
    // and table rows must keep the same order, and the table needs one row more than there are
    // flags. With the flag at place 0 set the result is 1, the second row, whose life heading is
    // 185 wide instead of the 120 of row 0.
    for (size_t i = 0; i < gMonitor.LanguageFlags.size(); ++i) {
        if (gMonitor.LanguageFlags[i])
            return int(i) + 1;
    }
    return 0;
}

void Heading(QLabel *label, const QString &text)
{
    monitorpage::SetLabelLook(label, text, "Segoe UI SemiBold", 10, "#474747");
}

void Value(QLabel *label, const QString &text)
{
    monitorpage::SetLabelLook(label, text, "Segoe UI", 10, "#474747");
}

// A tile's caption above its value; the tile's own picture stays behind.
QVBoxLayout *TileLayout(QLabel *tile, QLabel *caption, QLabel *value, float s)
{
    // Constructing the layout on the tile installs it there and gives it to the tile, so callers
    // may drop the returned pointer. It also means one call per tile, as a widget takes only one
    // layout.
    auto *layout = new QVBoxLayout(tile);
    layout->setSpacing(0);
    // Of the tile's 96 units of height the margins take 10 and 20, which leaves 66 for caption and
    // value together. The performance tile uses 22 + 28 = 50 of them.
    layout->setContentsMargins(Scaled(10, s), Scaled(10, s), 0, Scaled(20, s));
    layout->addWidget(caption);
    layout->addWidget(value);
    return layout;
}

void SetTilePicture(QLabel *tile, const QString &folder, const char *file)
{
    // With no folder the tile keeps no picture, but its caption and value still show.
    if (!folder.isEmpty())
        tile->setPixmap(QPixmap(folder + QLatin1String(file)));
}

} // namespace

void Ui_m_pDiskStatus::setupUi(QWidget *page)
{
    // A name given by the creator is kept.
    if (page->objectName().isEmpty())
        page->setObjectName(QStringLiteral("m_pDiskStatus"));
    page->resize(661, 440);
    tempratureLbl = TileLabel(page, "tempratureLbl");
    PerformanceLbl = TileLabel(page, "PerformanceLbl");
    HelthLable = TileLabel(page, "HelthLable");
    detailedLbl = FormLabel(page, "detailedLbl");
    DisknumberLbl = FormLabel(page, "DisknumberLbl");
    ModelNumberLbl = FormLabel(page, "ModelNumberLbl");
    FrimvareVersionLbl = FormLabel(page, "FrimvareVersionLbl");
    DisknumberValLbl = FormLabel(page, "DisknumberValLbl");
    ModelNumValLbl = FormLabel(page, "ModelNumValLbl");
    FrimvareVersValLbl = FormLabel(page, "FrimvareVersValLbl");
    InterFaceLbl = FormLabel(page, "InterFaceLbl");
    InterFaceValLbl = FormLabel(page, "InterFaceValLbl");
    Seriallbl = FormLabel(page, "Seriallbl");
    SerialValLbl = FormLabel(page, "SerialValLbl");
    SectorLbl = FormLabel(page, "SectorLbl");
    SectorValLbl = FormLabel(page, "SectorValLbl");
    DiskLifeString = FormLabel(page, "DiskLifeString");
    DiskLifeValue = FormLabel(page, "DiskLifeValue");
    PowerOnTimeString = FormLabel(page, "PowerOnTimeString");
    PowerOnTimeValue = FormLabel(page, "PowerOnTimeValue");
    StartStopString = FormLabel(page, "StartStopString");
    StartStopValue = FormLabel(page, "StartStopValue");
    // Runs before the labels inside the tiles exist, so retranslateUi must not touch those.
    retranslateUi(page);
}

// Empties values as well as captions, so whoever calls it has to write the texts again afterwards.
// A label added to setupUi belongs in this list too.
void Ui_m_pDiskStatus::retranslateUi(QWidget *page)
{
    page->setWindowTitle(tr("Form"));
    for (QLabel *label :
         {tempratureLbl, PerformanceLbl, HelthLable, detailedLbl, DisknumberLbl, ModelNumberLbl, FrimvareVersionLbl,
          DisknumberValLbl, ModelNumValLbl, FrimvareVersValLbl, InterFaceLbl, InterFaceValLbl, Seriallbl,
          SerialValLbl, SectorLbl, SectorValLbl, DiskLifeString, DiskLifeValue, PowerOnTimeString,
          PowerOnTimeValue, StartStopString, StartStopValue})
        label->setText(QString());
}

DiskStatus::DiskStatus(QWidget *parent) : QWidget(parent)
{
    setupUi(this);
    // The caption and value labels are children of their tile, so they move with it and are drawn
    // over its picture. They need setupUi to have made the tiles.
    TemperatureTitleLbl = new QLabel(tempratureLbl);
    TemperatureTitleLbl->setObjectName(QStringLiteral("TemperatureTitleLbl"));
    TemperatureValLbl = new QLabel(tempratureLbl);
    TemperatureValLbl->setObjectName(QStringLiteral("TemperatureValLbl"));
    PerformanceTitleLbl = new QLabel(PerformanceLbl);
    PerformanceTitleLbl->setObjectName(QStringLiteral("PerformanceTitleLbl"));
    PerformanceValLbl = new QLabel(PerformanceLbl);
    PerformanceValLbl->setObjectName(QStringLiteral("PerformanceValLbl"));
    HealthTitleLbl = new QLabel(HelthLable);
    HealthTitleLbl->setObjectName(QStringLiteral("HealthTitleLbl"));
    HealthValLbl = new QLabel(HelthLable);
    HealthValLbl->setObjectName(QStringLiteral("HealthValLbl"));

    // Has to follow the labels above, because it also sets the height of PerformanceTitleLbl.
    SetDpiGeometry();

    QPalette background = palette();
    background.setBrush(QPalette::All, QPalette::Window, QBrush(Qt::white));
    setPalette(background);
    // Without this a child widget does not paint its Window brush, and the white set above would
    // not show.
    setAutoFillBackground(true);

    InitUi();
}

// The labels and layouts belong to Qt's parent tree and go with the page.
DiskStatus::~DiskStatus() = default;

// Can be run again at any time after construction, since it only sets sizes. It reads the language
// flags afresh on each call, so they must already name the new language when it runs.
void DiskStatus::SetDpiGeometry()
{
    const float s = gMonitor.Scale;
    const LanguageSizes &row = kLanguageSizes[ActiveLanguage()];
    // The chosen row is kept unscaled in m_sizes; the scale is applied only where the labels are
    // sized below.
    m_sizes.diskLifeStringWidth = row.diskLifeString;
    m_sizes.powerOnTimeStringWidth = row.powerOnTimeString;
    m_sizes.powerOnTimeValueWidth = row.powerOnTimeValue;
    m_sizes.startStopStringWidth = row.startStopString;
    m_sizes.performanceTitleHeight = row.performanceTitle;

    for (QLabel *label : {DisknumberLbl, DisknumberValLbl, ModelNumberLbl, ModelNumValLbl, FrimvareVersionLbl,
                          FrimvareVersValLbl, InterFaceLbl, InterFaceValLbl, Seriallbl, SerialValLbl, SectorLbl,
                          SectorValLbl})
        label->setFixedHeight(Scaled(20, s));
    detailedLbl->setFixedHeight(Scaled(32, s));
    for (QLabel *tile : {tempratureLbl, PerformanceLbl, HelthLable})
        tile->setFixedSize(Scaled(218, s), Scaled(96, s));
    DiskLifeValue->setFixedSize(Scaled(190, s), Scaled(20, s));
    StartStopValue->setFixedSize(Scaled(140, s), Scaled(20, s));

    DiskLifeString->setFixedSize(Scaled(m_sizes.diskLifeStringWidth, s), Scaled(20, s));
    PowerOnTimeString->setFixedSize(Scaled(m_sizes.powerOnTimeStringWidth, s), Scaled(20, s));
    PowerOnTimeValue->setFixedSize(Scaled(m_sizes.powerOnTimeValueWidth, s), Scaled(20, s));
    StartStopString->setFixedSize(Scaled(m_sizes.startStopStringWidth, s), Scaled(20, s));
    PerformanceTitleLbl->setFixedHeight(Scaled(m_sizes.performanceTitleHeight, s));
}

// Meant for one call, from the constructor: it creates layouts and spacer labels, and a second run
// would add more spacers while Qt refused the second layouts.
void DiskStatus::InitUi()
{
    const float s = gMonitor.Scale;

    detailedLbl->setText(tr("Disk Details"));
    detailedLbl->setFont(QFont(QStringLiteral("Segoe UI"), 13));
    detailedLbl->setStyleSheet(QStringLiteral("QLabel {color : #000000;}"));
    // AlignLeft alone drops the label's default vertical centring, so the title sits at the top of
    // its 32 units.
    detailedLbl->setAlignment(Qt::AlignLeft);
    Heading(DisknumberLbl, tr("Disk Number"));
    Heading(ModelNumberLbl, tr("Model Number"));
    Heading(FrimvareVersionLbl, tr("Firmware Revision"));
    Value(DisknumberValLbl, QStringLiteral("0"));
    Value(ModelNumValLbl, QString());
    Value(FrimvareVersValLbl, QString());
    Heading(InterFaceLbl, tr("Interface Type"));
    Value(InterFaceValLbl, QString());
    Heading(Seriallbl, tr("Serial Number"));
    Value(SerialValLbl, QString());
    Heading(SectorLbl, tr("Total Sectors"));
    Value(SectorValLbl, QString());
    Heading(DiskLifeString, tr("Hard Disk Life"));
    Value(DiskLifeValue, QStringLiteral(" "));
    Heading(PowerOnTimeString, tr("Power-on Time"));
    Value(PowerOnTimeValue, QStringLiteral(" "));
    Heading(StartStopString, tr("Start/Stop Count"));
    Value(StartStopValue, QStringLiteral(" "));
    // These four are in no layout, so if shown they would lie on top of each other in the page's
    // corner.
    for (QLabel *hidden : {DisknumberLbl, DisknumberValLbl, InterFaceLbl, InterFaceValLbl})
        hidden->hide();

    const QString folder = DiskStatusPictureFolder(s);
    SetTilePicture(tempratureLbl, folder, "img_temprature.png");
    SetTilePicture(PerformanceLbl, folder, "img_Performance.png");
    SetTilePicture(HelthLable, folder, "img_Health.png");

    TileLayout(tempratureLbl, TemperatureTitleLbl, TemperatureValLbl, s);
    TemperatureValLbl->setAlignment(Qt::AlignVCenter);
    TileLayout(PerformanceLbl, PerformanceTitleLbl, PerformanceValLbl, s);
    PerformanceTitleLbl->setFixedHeight(Scaled(22, s));
    PerformanceValLbl->setFixedHeight(Scaled(28, s));
    PerformanceValLbl->setAlignment(Qt::AlignLeft);
    TileLayout(HelthLable, HealthTitleLbl, HealthValLbl, s);
    HealthTitleLbl->setFixedHeight(Scaled(20, s));
    HealthValLbl->setFixedHeight(Scaled(28, s));
    HealthValLbl->setAlignment(Qt::AlignVCenter);

    // Three tiles of 218, two gaps of 30 and the outer margins of 25 on both sides add up to 654 +
    // 60 + 50 = 764 units of width before scaling.
    auto *tiles = new QHBoxLayout;
    tiles->setSpacing(Scaled(30, s));
    tiles->addWidget(tempratureLbl);
    tiles->addWidget(PerformanceLbl);
    tiles->addWidget(HelthLable);

    auto *grid = new QGridLayout;
    grid->setSpacing(5);
    // Two pairs share a row: columns 0 and 1 hold the left heading and value, 3 and 4 the right
    // one. The start/stop pair stands alone in row 4.
    grid->addWidget(ModelNumberLbl, 1, 0);
    grid->addWidget(ModelNumValLbl, 1, 1);
    grid->addWidget(Seriallbl, 1, 3);
    grid->addWidget(SerialValLbl, 1, 4);
    grid->addWidget(FrimvareVersionLbl, 2, 0);
    grid->addWidget(FrimvareVersValLbl, 2, 1);
    grid->addWidget(SectorLbl, 2, 3);
    grid->addWidget(SectorValLbl, 2, 4);
    grid->addWidget(DiskLifeString, 3, 0);
    grid->addWidget(DiskLifeValue, 3, 1);
    grid->addWidget(PowerOnTimeString, 3, 3);
    grid->addWidget(PowerOnTimeValue, 3, 4);
    grid->addWidget(StartStopString, 4, 0);
    grid->addWidget(StartStopValue, 4, 1);

    auto *details = new QVBoxLayout;
    details->addWidget(detailedLbl);
    details->addLayout(grid);

    // An empty label serves as the space between tiles and details. At the 96 class it is 35 units
    // high, at the two larger ones only 6; for None no height is fixed and the layout decides.
    auto *tileGap = new QLabel(this);
    tileGap->setObjectName(QStringLiteral("TileGapLbl"));
    switch (aboutbox::ClassOfScale(s)) {
    case aboutbox::DpiClass::Dpi96: tileGap->setFixedHeight(Scaled(35, s)); break;
    case aboutbox::DpiClass::Dpi120:
    case aboutbox::DpiClass::Dpi144: tileGap->setFixedHeight(Scaled(6, s)); break;
    case aboutbox::DpiClass::None: break;
    }
    auto *bottomGap = new QLabel(this);
    bottomGap->setObjectName(QStringLiteral("BottomGapLbl"));
    bottomGap->setFixedHeight(Scaled(88, s));

    auto *column = new QVBoxLayout;
    column->addLayout(tiles);
    column->addWidget(tileGap);
    column->addLayout(details);
    column->addWidget(bottomGap);

    auto *outer = new QHBoxLayout;
    outer->setContentsMargins(Scaled(25, s), Scaled(15, s), Scaled(25, s), Scaled(25, s));
    outer->addLayout(column);
    // Hands the whole nest of layouts to the page; until here the outer layout has no owner.
    setLayout(outer);
}

void DiskStatus::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        // Must come first, since it would wipe the captions set below.
        retranslateUi(this);
        detailedLbl->setText(tr("Disk Details"));
        DisknumberLbl->setText(tr("Disk Number"));
        ModelNumberLbl->setText(tr("Model Number"));
        FrimvareVersionLbl->setText(tr("Firmware Revision"));
        InterFaceLbl->setText(tr("Interface Type"));
        Seriallbl->setText(tr("Serial Number"));
        SectorLbl->setText(tr("Total Sectors"));
        TemperatureTitleLbl->setText(tr("Temperature"));
        HealthTitleLbl->setText(tr("Health"));
        PerformanceTitleLbl->setText(tr("Performance"));
        // Here the tiles show a translated phrase rather than a figure, so it has to be written
        // again in the new language.
        if (!Figures.SmartAvailable) {
            for (QLabel *value : {HealthValLbl, PerformanceValLbl, TemperatureValLbl})
                SetTileValue(value, tr("Not Supported"));
        }
        DiskLifeString->setText(tr("Hard Disk Life"));
        PowerOnTimeString->setText(tr("Power-on Time"));
        StartStopString->setText(tr("Start/Stop Count"));
        // Heading widths depend on the language: going from row 0 to row 1 widens the life heading
        // from 120 to 185 units, and the old width could cut off the new text.
        SetDpiGeometry();
        RefreshStatusTexts();
    }
    // The base class gets each event, including the language change handled above.
    QWidget::changeEvent(event);
}
