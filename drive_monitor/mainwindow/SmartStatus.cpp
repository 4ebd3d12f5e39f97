/*
 * Builds the page that shows a disk's SMART verdict, attribute table and chart, and redoes its
 * texts and sizes when the language changes. The constructor creates the labels, sizes them, lays
 * them out with the table and the chart view, and sets up the table's columns last. Scale and
 * language are read from the shared monitor state along the way. A language change first wipes the
 * label texts, then writes them again from the verdict, chart flag and selected disk that are kept
 * outside the labels.
 */
#include "drive_monitor/mainwindow/SmartStatus.h"

#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "drive_monitor/MonitorState.h"
#include "drive_monitor/diskinfo/DiskInfo.h"
#include "drive_monitor/mainwindow/PageLabels.h"
#include "drive_monitor/mainwindow/SmartAttributeTable.h"
#include "ui/about_box/AboutBoxParts.h"

#include <QBoxLayout>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>
#include <QtCharts/QChartView>

// Null until a page has built its chart view; a later page points it at its own view. The view is
// a child widget of its page and dies with it, so the pointer does not own it.
QtCharts::QChartView *TemperatureChartView = nullptr;

namespace {

using aboutbox::Scaled;

using monitorpage::FormLabel;

// The text is the lookup key in the "SmartStatus" context and must match the catalogue exactly,
// down to the trailing space of "SMART Status : ". A key without a translation comes back
// unchanged.
QString PageText(const char *text)
{
    return QCoreApplication::translate("SmartStatus", text);
}

// The scale as the page compares it: written with six significant digits
// and read back.
float ComparedScale(float scale)
{
    // Removes float noise so that the == tests on the scale hold: 1.2500001 is written as "1.25"
    // and reads back as exactly 1.25.
    return QString::number(double(scale), 'g', 6).toFloat();
}

// By the language codes of MonitorState: the heading's design width.
int HeadingWidth()
{
    // Widths before scaling; SetDpiGeometry passes the chosen one through Scaled. A translation
    // that makes the heading longer needs a wider entry here, because the label gets a fixed size.
    static const struct
    {
        const char *code;
        int width;
    } kWidths[] = {{"EN", 112}, {"DE", 113}, {"FR", 97},  {"IT", 105}, {"ES", 117}, {"JA", 133},
                   {"CN", 191}, {"KO", 100}, {"DU", 110}, {"BR", 110}, {"HI", 110}};
    const QString code = gMonitor.LanguageCode();
    for (const auto &row : kWidths) {
        if (code == QLatin1String(row.code))
            return row.width;
    }
    // A code without a row gets the same width as "EN".
    return 112;
}

// Gives the table header a pixel size by scale and language: at 1.25 "KO" gets 17px and "EN" 18px,
// while at 1.0 both get 14px. A scale between the listed steps, such as 1.75, matches no branch
// and yields an empty string, which leaves the size to the widget's own font.
QString HeaderFontRule(float scale)
{
    const float s = ComparedScale(scale);
    const QString code = gMonitor.LanguageCode();
    const bool narrow = code == QLatin1String("IT") || code == QLatin1String("KO");
    int px = 0;
    if (s == 1.0f)
        px = 14;
    else if (s == 1.25f)
        px = narrow ? 17 : 18;
    else if (s == 1.5f)
        px = narrow ? 21 : 22;
    else if (s == 2.0f)
        px = narrow ? 24 : 25;
    else if (s >= 2.5f)
        px = narrow ? 27 : 28;
    return px ? QStringLiteral("QHeaderView::section{font-size: %1px; }").arg(px) : QString();
}

QString ScrollBarSheet()
{
    const QString bar = QStringLiteral(":/images/Resources/ScrollBar/");
    const auto image = [&](const char *file) { return QStringLiteral("url(%1%2)").arg(bar, QLatin1String(file)); };
    // Completes a border-image after its url: the top and bottom 4 pixels keep their size and the
    // middle stretches, so the rounded ends are not distorted as the bar or handle grows.
    const QString slices = QStringLiteral(" 4 0 4 0 stretch stretch; border-width: 4px 0px 4px 0px;");
    QString sheet;
    // The 16px margin above and below keeps the handle's track clear of the two arrow buttons,
    // which are 16px high and placed in that margin by the sub-line and add-line rules.
    sheet += QStringLiteral("QScrollBar:vertical { border-image: %1%2 width: 16px; margin: 16px 0px 16px 0px;"
                            " padding-top: -5px; padding-bottom: -5px; }")
                 .arg(image("scrollbar_bg.png"), slices);
    sheet += QStringLiteral("QScrollBar::handle:vertical { border-image: %1%2 min-height: 16px; }")
                 .arg(image("scrollbar_body.png"), slices);
    sheet += QStringLiteral("QScrollBar::handle:vertical:hover { border-image: %1%2 }")
                 .arg(image("scrollbar_body_hover.png"), slices);
    // Must stay after the hover rule: a pressed handle is also hovered, both selectors weigh the
    // same, and the later one wins.
    sheet += QStringLiteral("QScrollBar::handle:vertical:pressed { border-image: %1%2 }")
                 .arg(image("scrollbar_body_pressed.png"), slices);
    sheet += QStringLiteral("QScrollBar::sub-line:vertical { border: none; background: none; height: 16px;"
                            " subcontrol-position: top; subcontrol-origin: margin; }");
    sheet += QStringLiteral("QScrollBar::add-line:vertical { border: none; background: none; height: 16px;"
                            " subcontrol-position: bottom; subcontrol-origin: margin; }");
    for (const char *arrow : {"up", "down"}) {
        const QString name = QStringLiteral("scrollbar_%1Arrow").arg(QLatin1String(arrow));
        const QString selector = QStringLiteral("QScrollBar::%1-arrow:vertical").arg(QLatin1String(arrow));
        const QString look = QStringLiteral(" width: 16px; height: 16px; background-repeat: no-repeat; }");
        // Leaves its brace open for `look` to close. For "up" the three rules use
        // scrollbar_upArrow.png, scrollbar_upArrow_hover.png and scrollbar_upArrow_pressed.png.
        sheet += selector + QStringLiteral(" { background-image: url(%1%2.png);").arg(bar, name) + look;
        sheet += selector + QStringLiteral(":hover { background-image: url(%1%2_hover.png);").arg(bar, name) + look;
        sheet += selector + QStringLiteral(":pressed { background-image: url(%1%2_pressed.png);").arg(bar, name) + look;
    }
    // Without a background of their own, the areas beside the handle let the bar's image show
    // through.
    sheet += QStringLiteral("QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }");
    return sheet;
}

void IdentityLabel(QLabel *label, const QString &text, const char *family)
{
    monitorpage::SetLabelLook(label, text, family, 10, "#64778b");
}

void CaptionLabel(QLabel *label, const QString &text)
{
    monitorpage::SetLabelLook(label, text, "Segoe UI", 13, "#000000");
}

// The label is created without a parent; it becomes a child of the page once its layout is
// attached to the page's outer layout.
QLabel *Gap(float s)
{
    auto *gap = new QLabel;
    gap->setFixedHeight(Scaled(2, s));
    return gap;
}

} // namespace

QString SmartResultText(SmartResultShown result)
{
    switch (result) {
    case SmartResultShown::Passed:
        return QCoreApplication::translate("SmartStatus", "Passed");
    case SmartResultShown::Failed:
        return QCoreApplication::translate("SmartStatus", "Failed");
    case SmartResultShown::NotSupported:
        return QCoreApplication::translate("SmartStatus", "Not Supported");
    case SmartResultShown::RightsNeeded:
        return QCoreApplication::translate("SmartStatus", "Administrator rights needed");
    case SmartResultShown::None:
        break;
    }
    // Reached for None, so a page without a verdict shows an empty label.
    return QString();
}

void Ui_m_pSmartWgt::setupUi(QWidget *page)
{
    if (page->objectName().isEmpty())
        page->setObjectName(QStringLiteral("m_pSmartWgt"));
    page->resize(615, 392);
    ImageLabel = FormLabel(page, "ImageLabel");
    ImageLabel->setScaledContents(true);
    ImageLabel->setFrameShape(QFrame::NoFrame);
    TreeStringLbl = FormLabel(page, "TreeStringLbl");
    SerialNumberLbl = FormLabel(page, "SerialNumberLbl");
    SerialNunValueLbl = FormLabel(page, "SerialNunValueLbl");
    InterfaceValLbl = FormLabel(page, "InterfaceValLbl");
    CapacityLbl = FormLabel(page, "CapacityLbl");
    CapcityValLbl = FormLabel(page, "CapcityValLbl");
    InterfaceLbl = FormLabel(page, "InterfaceLbl");
    DitaledFrame = FormLabel(page, "DitaledFrame");
    GraphLabel = FormLabel(page, "GraphLabel");
    SaveReportButton = new QPushButton(page);
    SaveReportButton->setObjectName(QStringLiteral("SaveReportButton"));
    SaveReportButton->setFlat(true);
    SmartResultLabel = FormLabel(page, "SmartResultLabel");
    AttributeNameLabel = FormLabel(page, "AttributeNameLabel");
    // Has to come last, since it writes to the labels and the button created above.
    retranslateUi(page);
}

void Ui_m_pSmartWgt::retranslateUi(QWidget *page)
{
    page->setWindowTitle(tr("Form"));
    SaveReportButton->setText(tr("Save Report"));
    const QString emptyRich = QStringLiteral("<html><head/><body><p><br/></p></body></html>");
    // These headings get an empty rich text as a placeholder. InitUi and changeEvent write the
    // real words over it, so a call to this method alone leaves the page without its captions.
    for (QLabel *label : {SerialNumberLbl, CapacityLbl, InterfaceLbl})
        label->setText(emptyRich);
    for (QLabel *label : {ImageLabel, TreeStringLbl, SerialNunValueLbl, InterfaceValLbl, CapcityValLbl,
                          DitaledFrame, GraphLabel, SmartResultLabel, AttributeNameLabel})
        label->setText(QString());
}

SmartStatus::SmartStatus(QWidget *parent) : QWidget(parent)
{
    setupUi(this);
    QPalette background = palette();
    background.setBrush(QPalette::All, QPalette::Window, QBrush(Qt::white));
    setPalette(background);
    setAutoFillBackground(true);

    // Both labels are children of ImageLabel, so hiding that label hides them too. They must exist
    // before InitUi, which sizes them.
    SmartTitleLbl = new QLabel(ImageLabel);
    SmartTitleLbl->setObjectName(QStringLiteral("SmartTitleLbl"));
    SmartStateLbl = new QLabel(ImageLabel);
    SmartStateLbl->setObjectName(QStringLiteral("SmartStateLbl"));

    SetDpiGeometry();
    InitUi();
    // Needs the tree that InitUi creates.
    InitAttributeTable();
}

SmartStatus::~SmartStatus()
{
    // Runs before the base class deletes the child widgets, so the view can still be tested. If
    // the pointer has moved on to another page's view, it is left alone.
    if (TemperatureChartView && isAncestorOf(TemperatureChartView))
        TemperatureChartView = nullptr;
}

void SmartStatus::SetDpiGeometry()
{
    const float s = gMonitor.Scale;
    // Depends on the language as well as the scale, which is why changeEvent calls this method
    // again.
    m_sizes.treeStringWidth = HeadingWidth();
    TreeStringLbl->setFixedSize(Scaled(m_sizes.treeStringWidth, s), Scaled(m_sizes.treeStringHeight, s));
    SerialNunValueLbl->setFixedSize(Scaled(210, s), Scaled(25, s));
    for (QLabel *heading : {SerialNumberLbl, CapacityLbl, InterfaceLbl})
        heading->setFixedSize(Scaled(116, s), Scaled(25, s));
    for (QLabel *value : {CapcityValLbl, InterfaceValLbl})
        value->setFixedSize(Scaled(190, s), Scaled(25, s));
    DitaledFrame->setFixedSize(Scaled(450, s), Scaled(96, s));
    ImageLabel->setFixedSize(Scaled(218, s), Scaled(96, s));
}

void SmartStatus::InitUi()
{
    const float s = gMonitor.Scale;
    SmartTitleLbl->setFixedHeight(Scaled(20, s));
    SmartStateLbl->setFixedHeight(Scaled(28, s));
    SmartStateLbl->setAlignment(Qt::AlignBottom);

    IdentityLabel(SerialNumberLbl, PageText("Serial Number"), "Segoe UI SemiBold");
    IdentityLabel(SerialNunValueLbl, QStringLiteral("0"), "Segoe UI");
    IdentityLabel(InterfaceValLbl, QStringLiteral("0"), "Segoe UI");
    IdentityLabel(CapacityLbl, PageText("Capacity"), "Segoe UI SemiBold");
    IdentityLabel(CapcityValLbl, QStringLiteral("0"), "Segoe UI");
    IdentityLabel(InterfaceLbl, PageText("Interface Type"), "Segoe UI SemiBold");
    // An explicit hide() on a child lasts when the page itself is shown. These widgets are also
    // left out of the layouts below, yet they still receive texts on a language change.
    for (QWidget *never : std::initializer_list<QWidget *>{SerialNumberLbl, SerialNunValueLbl, InterfaceValLbl,
                                                           CapacityLbl, CapcityValLbl, InterfaceLbl, SmartTitleLbl,
                                                           SmartStateLbl, ImageLabel, SaveReportButton})
        never->hide();

    CaptionLabel(TreeStringLbl, PageText("SMART Status : "));
    // Hands the label its own text back, so just the look changes and the caption stays empty
    // until a chart is shown.
    CaptionLabel(GraphLabel, GraphLabel->text());
    SmartResultLabel->setFont(QFont(QStringLiteral("Segoe UI"), 13));

    AttributeTree = new QTreeWidget(this);
    AttributeTree->setObjectName(QStringLiteral("AttributeTree"));
    AttributeTree->setAlternatingRowColors(true);
    AttributeTree->setRootIsDecorated(false);
    AttributeTree->setFixedHeight(Scaled(126, s));

    TemperatureChartView = new QtCharts::QChartView(this);
    TemperatureChartView->setObjectName(QStringLiteral("TemperatureChartView"));
    TemperatureChartView->setFixedSize(Scaled(700, s), Scaled(220, s));

    // The cast drops the fraction: 23 pixels at scale 1.0, 47 at 2.0.
    SmartResultLabel->setFixedHeight(int(23.5 * double(s)));

    auto *header = new QHBoxLayout;
    header->setContentsMargins(Scaled(2, s), Scaled(8, s), Scaled(10, s), 0);
    header->addWidget(TreeStringLbl);
    header->addWidget(SmartResultLabel);

    auto *body = new QVBoxLayout;
    body->setSpacing(5);
    body->addWidget(Gap(s));
    body->addWidget(AttributeTree);
    body->addWidget(Gap(s));
    body->addWidget(GraphLabel);
    body->addWidget(TemperatureChartView);

    auto *column = new QVBoxLayout;
    column->addLayout(header);
    column->addLayout(body);

    // Passing `this` installs the layout on the page; adding the column then makes the nested
    // widgets its children.
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(Scaled(25, s), Scaled(15, s), Scaled(25, s), 0);
    outer->addLayout(column);
}

void SmartStatus::InitAttributeTable()
{
    const float s = gMonitor.Scale;
    // Replaces the previous sheet as a whole, so running this again after a language change picks
    // up the new header size without piling up rules.
    AttributeTree->setStyleSheet(QStringLiteral("QHeaderView::section{color : #000000}") + HeaderFontRule(s)
                                 + QStringLiteral(".QTreeWidget{ border: 1px solid #e0d0e0;}"));
    AttributeTree->verticalScrollBar()->setStyleSheet(ScrollBarSheet());
    AttributeTree->setFocusPolicy(Qt::NoFocus);
    SetAttributeHeaders(*AttributeTree, ShownSmart.SmartIsNvme, "SmartStatus", false);
    QHeaderView *head = AttributeTree->header();
    head->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The twelfth column needs no width because columns 7 to 11 are hidden below. The seven
    // visible ones add up to 635 before scaling, which fits beside the chart's 700.
    const int widths[] = {55, 150, 90, 90, 70, 90, 90, 100, 100, 100, 100};
    for (int column = 0; column < 11; ++column)
        AttributeTree->setColumnWidth(column, Scaled(widths[column], s));
    head->setFixedHeight(Scaled(28, s));
    for (int column = 7; column < 12; ++column)
        AttributeTree->setColumnHidden(column, true);
    AttributeTree->setFrameShape(QFrame::NoFrame);
}

void SmartStatus::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        // Blanks the labels, so it must run before the texts below are set; a label not written
        // again afterwards stays empty.
        retranslateUi(this);
        SetAttributeHeaders(*AttributeTree, ShownSmart.SmartIsNvme, "SmartStatus", false);
        SerialNumberLbl->setText(PageText("Serial Number"));
        CapacityLbl->setText(PageText("Capacity"));
        InterfaceLbl->setText(PageText("Interface Type"));
        TreeStringLbl->setText(PageText("SMART Status : "));
        SmartTitleLbl->setText(PageText("Smart Status"));
        // The verdict the last read showed, in the new words; its colour stays.
        SmartStateLbl->setText(ShownResult == SmartResultShown::Passed ? PageText("PASSED") : PageText("FAILED"));
        SmartResultLabel->setText(SmartResultText(ShownResult));
        GraphLabel->setText(ShownChart ? PageText("Graph") : PageText(""));
        RefillAttributeTable();

        // Drive and disk records number disks from 128 here: selected disk 0 is looked up as 128,
        // disk 1 as 129.
        const int diskId = SelectedDiskNumber + 128;
        // Cleared first so that a disk missing from the list leaves a null selection, not the
        // previous drive. This changes the application-wide selection, not just this page.
        gApp.SelectedDrive = nullptr;
        for (Drive *drive = gApp.DriveList; drive; drive = drive->Next) {
            if (drive->Id == diskId && (drive->Kind == DriveKindFixedDisk || drive->Kind == DriveKindRemovableDisk)) {
                gApp.SelectedDrive = drive;
                break;
            }
        }
        // When no record matches, the interface and serial labels keep the empty text that
        // retranslateUi gave them.
        for (const monitor::DiskInfoRecord &record : monitor::DiskInfos()) {
            if (record.DiskNumber == diskId) {
                InterfaceValLbl->setText(record.InterfaceType.isEmpty() ? PageText("ATA Disk") : record.InterfaceType);
                SerialNunValueLbl->setText(record.WmicModel);
                break;
            }
        }
        // No selected drive or no disk record behind it gives an empty capacity.
        const DiskRecord *disk = gApp.SelectedDrive ? gApp.SelectedDrive->Disk() : nullptr;
        CapcityValLbl->setText(disk ? disk->GetSizeText() : QString());

        // Repeated because the header's font size and the heading's width are chosen by language
        // code.
        InitAttributeTable();
        SetDpiGeometry();
    }
    // Reached for other kinds of change too, so the base class still handles font, palette and
    // enabled-state changes.
    QWidget::changeEvent(event);
}
