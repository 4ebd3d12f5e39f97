#include "drive_monitor/mainwindow/DiskPartition.h"

#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "drive_monitor/MonitorState.h"
#include "drive_monitor/diskinfo/DiskInfo.h"
#include "drive_monitor/mainwindow/DriveLists.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

constexpr int kFirstDiskNumber = 128;
// Rows from this many on need the scroll bar.
constexpr int kRowsWithScrollBar = 4;
// The minimum height of the rows container per row of the last name (not
// scaled).
constexpr int kContainerHeightPerRow = 300;
// The value of the one grey slice of a disk without partitions.
constexpr double kNoPartitionSlice = 12;

const char *const kWindowContext = "MainWindow";

int Px(int value)
{
    return int(float(value) * gMonitor.Scale);
}

QFont SemiBold()
{
    return QFont(QStringLiteral("Segoe UI SemiBold"), 10);
}

QFont Regular()
{
    return QFont(QStringLiteral("Segoe UI"), 10);
}

QString WindowText(const char *text)
{
    return QCoreApplication::translate(kWindowContext, text);
}

const QString kGreyText = QStringLiteral("QLabel {color : #474747;}");

QString ScrollBarStyle()
{
    const QString dir = QStringLiteral(":/images/Resources/ScrollBar/");
    const auto image = [&](const char *name, const char *slices) {
        return QStringLiteral("border-image: url(%1%2.png) %3 stretch stretch;")
            .arg(dir, QLatin1String(name), QLatin1String(slices));
    };
    const auto arrow = [&](const char *name) { return QStringLiteral("border-image: url(%1%2.png);").arg(dir, QLatin1String(name)); };
    QString style;
    style += QStringLiteral("QScrollBar:vertical { width: 16px; margin: 16px 0px 16px 0px; background: none; %1 }")
                 .arg(image("scrollbar_bg", "4 0 4 0"));
    style += QStringLiteral("QScrollBar::handle:vertical { min-height: 16px; %1 }").arg(image("scrollbar_body", "4 0 4 0"));
    style += QStringLiteral("QScrollBar::handle:vertical:hover { %1 }").arg(image("scrollbar_body_hover", "4 0 4 0"));
    style += QStringLiteral("QScrollBar::handle:vertical:pressed { %1 }").arg(image("scrollbar_body_pressed", "4 0 4 0"));
    style += QStringLiteral("QScrollBar::sub-line:vertical { height: 16px; width: 16px; subcontrol-position: top; "
                            "subcontrol-origin: margin; %1 }")
                 .arg(arrow("scrollbar_upArrow"));
    style += QStringLiteral("QScrollBar::sub-line:vertical:hover { %1 }").arg(arrow("scrollbar_upArrow_hover"));
    style += QStringLiteral("QScrollBar::sub-line:vertical:pressed { %1 }").arg(arrow("scrollbar_upArrow_pressed"));
    style += QStringLiteral("QScrollBar::add-line:vertical { height: 16px; width: 16px; subcontrol-position: bottom; "
                            "subcontrol-origin: margin; %1 }")
                 .arg(arrow("scrollbar_downArrow"));
    style += QStringLiteral("QScrollBar::add-line:vertical:hover { %1 }").arg(arrow("scrollbar_downArrow_hover"));
    style += QStringLiteral("QScrollBar::add-line:vertical:pressed { %1 }").arg(arrow("scrollbar_downArrow_pressed"));
    style += QStringLiteral("QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }");
    style += QStringLiteral("QScrollBar:horizontal { height: 16px; margin: 0px 16px 0px 16px; background: none; %1 }")
                 .arg(image("scrollbar_h_bg", "0 6 0 6"));
    style += QStringLiteral("QScrollBar::handle:horizontal { min-width: 16px; %1 }").arg(image("scrollbar_h_body", "0 6 0 6"));
    style += QStringLiteral("QScrollBar::handle:horizontal:hover { %1 }").arg(image("scrollbar_h_body_hover", "0 6 0 6"));
    style += QStringLiteral("QScrollBar::handle:horizontal:pressed { %1 }").arg(image("scrollbar_h_body_pressed", "0 6 0 6"));
    style += QStringLiteral("QScrollBar::sub-line:horizontal { height: 16px; width: 16px; subcontrol-position: left; "
                            "subcontrol-origin: margin; %1 }")
                 .arg(arrow("scrollbar_h_leftArrow"));
    style += QStringLiteral("QScrollBar::sub-line:horizontal:hover { %1 }").arg(arrow("scrollbar_h_leftArrow_hover"));
    style += QStringLiteral("QScrollBar::sub-line:horizontal:pressed { %1 }").arg(arrow("scrollbar_h_leftArrow_pressed"));
    style += QStringLiteral("QScrollBar::add-line:horizontal { height: 16px; width: 16px; subcontrol-position: right; "
                            "subcontrol-origin: margin; %1 }")
                 .arg(arrow("scrollbar_h_rightArrow"));
    style += QStringLiteral("QScrollBar::add-line:horizontal:hover { %1 }").arg(arrow("scrollbar_h_rightArrow_hover"));
    style += QStringLiteral("QScrollBar::add-line:horizontal:pressed { %1 }").arg(arrow("scrollbar_h_rightArrow_pressed"));
    style += QStringLiteral("QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal { background: none; }");
    return style;
}

QLabel *RowLabel(QFrame *frame, const QString &text, const QString &style, const QFont &font, Qt::Alignment align)
{
    auto *label = new QLabel(text, frame);
    label->setFixedHeight(Px(16));
    label->setStyleSheet(style);
    label->setFont(font);
    label->setAlignment(align | Qt::AlignVCenter);
    return label;
}

// "Healthy" when the disk the file system lies on reports "OK" and its last
// SMART read did not call it failing.
QString HealthText(quint32 diskIndex)
{
    bool healthy = false;
    for (const monitor::DiskInfoRecord &disk : monitor::DiskInfos()) {
        if (disk.Index == int(diskIndex))
            healthy = disk.Status == QLatin1String("OK") && !disk.SmartFailing;
    }
    return healthy ? WindowText("Healthy") : WindowText("Not Healthy");
}

QFrame *BuildRow(QWidget *container, const monitor::VolumeInfoRecord &volume)
{
    auto *frame = new QFrame(container);
    frame->setStyleSheet(QStringLiteral(".QFrame{ border: 1px solid #e0d0e0;}"));
    frame->setFixedHeight(Px(50));
    frame->setFrameShape(QFrame::Box);
    frame->setFrameShadow(QFrame::Raised);

    // A locked volume's file system reads "BitLocker" itself: the mark
    // follows only a file system of its own name.
    QString name = volume.Letter + QStringLiteral(" (") + volume.FileSystem + QLatin1Char(')');
    if (volume.BitLocker == QLatin1String("YES") && volume.FileSystem.compare(QLatin1String("BitLocker"), Qt::CaseInsensitive) != 0)
        name += QStringLiteral("(BitLocker)");

    auto *left = new QGridLayout;
    left->addWidget(RowLabel(frame, WindowText("Partition"), kGreyText, SemiBold(), Qt::AlignLeft), 0, 0);
    left->addWidget(RowLabel(frame, WindowText("Status"), kGreyText, SemiBold(), Qt::AlignLeft), 0, 1);
    left->addWidget(RowLabel(frame, name, kGreyText, Regular(), Qt::AlignLeft), 1, 0);
    left->addWidget(RowLabel(frame, HealthText(volume.DiskIndex), kGreyText, Regular(), Qt::AlignLeft), 1, 1);

    auto *right = new QGridLayout;
    right->addWidget(RowLabel(frame, WindowText("Space"), kGreyText, SemiBold(), Qt::AlignHCenter), 0, 0);
    right->addWidget(RowLabel(frame, QString(), QStringLiteral("QLabel {color : #64778b;}"), SemiBold(), Qt::AlignLeft),
                     0, 1);
    right->addWidget(RowLabel(frame, PartitionSpaceText(volume.FreeBytes, volume.TotalBytes), kGreyText, Regular(),
                              Qt::AlignHCenter),
                     1, 0);
    right->addWidget(RowLabel(frame, PartitionFreeText(volume.FreeBytes, volume.TotalBytes),
                              QStringLiteral("QLabel {color : #1F82F9;}"), SemiBold(), Qt::AlignHCenter),
                     1, 1);

    auto *separator = new QLabel(frame);
    separator->setFixedSize(Px(1), Px(32));
    separator->setScaledContents(true);
    separator->setPixmap(QPixmap(QStringLiteral(":/images/line.png")));

    auto *leftBox = new QHBoxLayout;
    leftBox->addLayout(left);
    leftBox->addWidget(separator);
    auto *row = new QHBoxLayout(frame);
    row->addLayout(leftBox);
    row->addLayout(right);
    return frame;
}

template <typename Visit>
void ForEachVolumeNamed(const QString &name, Visit visit)
{
    for (const monitor::VolumeInfoRecord &volume : monitor::VolumeInfos()) {
        if (volume.Letter == name)
            visit(volume);
    }
}

// One decimal at most, as the rows have always shown it.
float OneDecimal(float value)
{
    return QString::asprintf("%.1f", double(value)).toFloat();
}

} // namespace

// --- Form ---------------------------------------------------------------------------

void Ui_m_pDiskPartitionWgt::setupUi(QWidget *page)
{
    page->setObjectName(QStringLiteral("m_pDiskPartitionWgt"));
    const auto label = [page](QLabel *&member, const char *name) {
        member = new QLabel(page);
        member->setObjectName(QLatin1String(name));
    };
    label(SerialNumberLbl, "SerialNumberLbl");
    label(SerialNunValueLbl, "SerialNunValueLbl");
    label(CapacityLbl, "CapacityLbl");
    label(CapcityValLbl, "CapcityValLbl");
    label(InterfaceLbl, "InterfaceLbl");
    label(InterfaceValLbl, "InterfaceValLbl");
    label(DiskPartitionLbl, "DiskPartitionLbl");
    label(TreeStringLbl, "TreeStringLbl");
    DitaledFrame = new QFrame(page);
    DitaledFrame->setObjectName(QStringLiteral("DitaledFrame"));
    retranslateUi(page);
}

void Ui_m_pDiskPartitionWgt::retranslateUi(QWidget *)
{
    // Placeholders of the captions, which the page replaces at once; the
    // values keep what the page last showed.
    const char *const context = "m_pDiskPartitionWgt";
    for (QLabel *l : {SerialNumberLbl, CapacityLbl, InterfaceLbl, DiskPartitionLbl, TreeStringLbl})
        l->setText(QCoreApplication::translate(context, "TextLabel"));
}

// --- Page ---------------------------------------------------------------------------

DiskPartition::DiskPartition(QWidget *parent) : QWidget(parent)
{
    setupUi(this);
    QPalette palette = this->palette();
    palette.setBrush(QPalette::All, QPalette::Window, Qt::white);
    setPalette(palette);
    setAutoFillBackground(true);
    SetDpiGeometry();
    BuildChart();
    hide();
}

DiskPartition::~DiskPartition()
{
    // Never given to a layout when no fill ran.
    if (RowsLayout && !RowsLayout->parent())
        delete RowsLayout;
}

void DiskPartition::SetDpiGeometry()
{
    for (QLabel *l : {SerialNumberLbl, SerialNunValueLbl, CapacityLbl, CapcityValLbl, InterfaceLbl, InterfaceValLbl})
        l->setFixedHeight(Px(20));
    DitaledFrame->setFixedSize(Px(450), Px(96));
    DiskPartitionLbl->setFixedHeight(Px(25));
    TreeStringLbl->setFixedHeight(Px(40));
}

void DiskPartition::BuildChart()
{
    RowsLayout = new QVBoxLayout;
    ChartView = new DonutChartView(&ChartData);
    ChartView->setMinimumHeight(Px(143));
    ChartView->setMinimumWidth(Px(300));
    BuildLayout();
}

void DiskPartition::SetCaptions()
{
    SerialNumberLbl->setText(tr("Serial Number"));
    CapacityLbl->setText(tr("Capacity"));
    InterfaceLbl->setText(tr("Interface Type"));
    DiskPartitionLbl->setText(tr("Disk Partition"));
    TreeStringLbl->setText(tr("Partition Details"));
}

void DiskPartition::BuildLayout()
{
    ScrollArea = new QScrollArea(this);
    ScrollArea->setStyleSheet(ScrollBarStyle());
    ScrollArea->verticalScrollBar()->setEnabled(true);
    ScrollArea->setWidgetResizable(true);
    ScrollArea->setFrameShape(QFrame::NoFrame);
    RowsContainer = new QFrame;
    RowsContainer->setUpdatesEnabled(true);
    // White like the page: the scroll area's style sheet keeps the page's
    // palette from reaching it.
    QPalette white = RowsContainer->palette();
    white.setBrush(QPalette::All, QPalette::Window, Qt::white);
    RowsContainer->setPalette(white);
    RowsContainer->setAutoFillBackground(true);
    ScrollArea->setWidget(RowsContainer);
    ScrollArea->setContentsMargins(0, 0, 0, 0);

    SetCaptions();
    for (QLabel *l : {SerialNumberLbl, CapacityLbl, InterfaceLbl})
        l->setFont(SemiBold());
    for (QLabel *l : {SerialNunValueLbl, CapcityValLbl, InterfaceValLbl}) {
        l->setFont(Regular());
        l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    for (QLabel *l : {SerialNumberLbl, SerialNunValueLbl, CapacityLbl, CapcityValLbl, InterfaceLbl, InterfaceValLbl})
        l->setStyleSheet(kGreyText);
    InterfaceLbl->hide();
    InterfaceValLbl->hide();

    auto *grid = new QGridLayout(DitaledFrame);
    grid->setAlignment(Qt::AlignTop);
    grid->addWidget(SerialNumberLbl, 0, 0);
    grid->addWidget(SerialNunValueLbl, 0, 1);
    grid->addWidget(CapacityLbl, 1, 0);
    grid->addWidget(CapcityValLbl, 1, 1);
    grid->setContentsMargins(0, 0, 0, Px(50));
    grid->setSpacing(Px(5));

    auto *chartRow = new QHBoxLayout;
    chartRow->addWidget(ChartView);
    chartRow->addWidget(DitaledFrame);
    chartRow->setContentsMargins(0, 0, 0, 0);

    for (QLabel *l : {DiskPartitionLbl, TreeStringLbl}) {
        l->setStyleSheet(QStringLiteral("QLabel {color : #000000;}"));
        l->setFont(QFont(QStringLiteral("Segoe UI"), 13));
    }

    auto *gap = new QLabel(this);
    gap->setFixedHeight(Px(10));
    auto *upper = new QVBoxLayout;
    upper->addWidget(gap);
    upper->addWidget(DiskPartitionLbl);
    upper->addLayout(chartRow);
    upper->setSpacing(0);
    upper->setContentsMargins(0, 0, 0, 0);
    auto *lower = new QVBoxLayout;
    lower->addWidget(TreeStringLbl);
    lower->addWidget(ScrollArea);
    lower->setSpacing(0);
    auto *blocks = new QVBoxLayout;
    blocks->addLayout(upper);
    blocks->addLayout(lower);
    blocks->setSpacing(0);
    auto *page = new QHBoxLayout(this);
    page->addLayout(blocks);
    page->setContentsMargins(Px(25), Px(15), Px(25), 0);
}

void DiskPartition::ShowDiskIdentity()
{
    const int number = gMonitor.SelectedDiskNumber + kFirstDiskNumber;
    gApp.SelectedDrive = DiskDriveOfId(number);
    CapcityValLbl->setText(gApp.SelectedDrive ? gApp.SelectedDrive->GetSizeText() : QString());
    for (const monitor::DiskInfoRecord &disk : monitor::DiskInfos()) {
        if (disk.DiskNumber != number)
            continue;
        SerialNunValueLbl->setText(disk.SerialNumber.isEmpty() ? disk.WmicModel : disk.SerialNumber);
        InterfaceValLbl->setText(disk.InterfaceType.isEmpty() ? tr("ATA Disk") : disk.InterfaceType);
        break;
    }
}

void DiskPartition::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslateUi(this);
        SetCaptions();
        ShowDiskIdentity();
        SetDpiGeometry();
    }
    QWidget::changeEvent(event);
}

// --- Rows ---------------------------------------------------------------------------

QString PartitionSizeText(qint64 bytes)
{
    if (bytes <= 1024)
        return {};
    static const char *const units[] = {" MB", " GB", " TB"};
    float value = OneDecimal(float(bytes / 1024));
    QString text = QString::number(double(value), 'g', 6) + QStringLiteral(" KB");
    for (const char *unit : units) {
        if (value <= 1024)
            break;
        value = OneDecimal(value * (1.0f / 1024));
        text = QString::number(double(value), 'g', 6) + QLatin1String(unit);
    }
    return text;
}

QString PartitionSpaceText(qint64 freeBytes, qint64 totalBytes)
{
    QString text = PartitionSizeText(freeBytes) + WindowText(" Free of ") + PartitionSizeText(totalBytes);
    if (gMonitor.LanguageCode() == QLatin1String("KO"))
        text += WindowText(" Available");
    return text;
}

QString PartitionFreeText(qint64 freeBytes, qint64 totalBytes)
{
    if (totalBytes <= 0)
        return {};
    return QString::number(double(freeBytes * 100 / totalBytes), 'g', 6) + WindowText("% Free");
}

QStringList LookupSelectedDrive(const QComboBox &driveCombobox, const QHash<int, int> &driveIdByEntry)
{
    const int id = driveIdByEntry.value(driveCombobox.currentIndex(), 0);
    gApp.SelectedDrive = DiskDriveOfId(id);
    if (!gApp.SelectedDrive)
        return {};
    return monitor::VolumeNamesOfDisk(monitor::VolumeInfos(), id - kFirstDiskNumber);
}

void FillPartitionList(DiskPartition &page, PartitionListState &state, const QStringList &names)
{
    for (QFrame *frame : qAsConst(state.PartitionRowFrames)) {
        delete frame;
        page.RowsContainer->update();
    }
    for (QLabel *label : qAsConst(state.NoPartitionLabels)) {
        delete label;
        page.RowsContainer->update();
    }
    state.PartitionRowFrames.clear();
    state.NoPartitionLabels.clear();
    page.PartitionSizes.clear();
    gMonitor.NoPartitionsFlag = false;

    for (const QString &name : names)
        ForEachVolumeNamed(name, [&](const monitor::VolumeInfoRecord &v) { page.PartitionSizes.append(v.TotalBytes); });

    const bool scroll = page.PartitionSizes.size() >= kRowsWithScrollBar;
    page.ScrollArea->setVerticalScrollBarPolicy(scroll ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    page.ScrollArea->verticalScrollBar()->setEnabled(scroll);
    page.ChartView->update();
    page.update();

    page.ChartData.Clear();
    for (qint64 size : qAsConst(page.PartitionSizes))
        page.ChartData.AddSlice(double(size));
    if (page.PartitionSizes.isEmpty()) {
        page.ChartData.AddSlice(kNoPartitionSlice);
        gMonitor.NoPartitionsFlag = true;
    }
    page.ChartView->RenderCache();
    page.update();
    page.ChartView->update();

    for (const QString &name : names) {
        state.PartitionRowCount = 0;
        ForEachVolumeNamed(name, [&](const monitor::VolumeInfoRecord &volume) {
            QFrame *frame = BuildRow(page.RowsContainer, volume);
            page.RowsLayout->addWidget(frame);
            page.RowsLayout->setSpacing(Px(5));
            state.PartitionRowFrames.append(frame);
            ++state.PartitionRowCount;
        });
    }

    if (gMonitor.NoPartitionsFlag) {
        auto *label = new QLabel(WindowText("No Partition Found"), page.RowsContainer);
        label->setFont(QFont(QStringLiteral("Segoe UI"), 13));
        label->setStyleSheet(QStringLiteral("QLabel {color : #000000;}"));
        page.RowsLayout->addWidget(label);
        state.NoPartitionLabels.append(label);
    }

    page.RowsContainer->setMinimumHeight(kContainerHeightPerRow * state.PartitionRowCount);

    if (!page.RowsContainer->layout()) {
        auto *box = new QVBoxLayout(page.RowsContainer);
        box->addLayout(page.RowsLayout);
        box->addWidget(new QLabel(page.RowsContainer), 1);
        box->setSpacing(0);
        box->setContentsMargins(0, Px(5), Px(5), 0);
    }
}

void RefreshPartitionPage(bool pageCurrent, DiskPartition &page, PartitionListState &state,
                          const QComboBox &driveCombobox, const QHash<int, int> &driveIdByEntry)
{
    if (!pageCurrent)
        return;
    FillPartitionList(page, state, LookupSelectedDrive(driveCombobox, driveIdByEntry));
}
