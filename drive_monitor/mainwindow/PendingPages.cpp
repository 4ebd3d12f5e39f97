#include "drive_monitor/mainwindow/PendingPages.h"

#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "drive_monitor/MonitorState.h"
#include "drive_monitor/mainwindow/PageLabels.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

QLabel *NamedLabel(QWidget *parent, const char *name, const QString &text = QString())
{
    QLabel *label = monitorpage::FormLabel(parent, name);
    label->setText(text);
    return label;
}

QFrame *NamedFrame(QWidget *parent, const char *name)
{
    return monitorpage::FormWidget<QFrame>(parent, name);
}

QLabel *NotAvailableLabel(QWidget *parent)
{
    QLabel *label = NamedLabel(parent, "NotAvailableLbl", NotAvailableYetText());
    label->setWordWrap(true);
    return label;
}

} // namespace

QString NotAvailableYetText()
{
    return QCoreApplication::translate("MainWindow", "This function is not available yet.");
}

ScanDisk::ScanDisk(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("m_pScanDiskWgt"));
    monitorpage::SetWhiteBackground(this);
    ScanDiskLbl = NamedLabel(this, "ScanDiskLbl", tr("Surface Scan"));
    TestHeadingLabel = NamedLabel(this, "TestHeadingLabel", tr("Short Self-test"));
    frame = NamedFrame(this, "frame");
    frame_2 = NamedFrame(this, "frame_2");
    frame_3 = NamedFrame(this, "frame_3");
    frame_4 = NamedFrame(this, "frame_4");
    radioButton = new QRadioButton(tr("Surface Scan"), frame_2);
    radioButton->setObjectName(QStringLiteral("radioButton"));
    radioButton_2 = new QRadioButton(tr("Self-test"), frame_2);
    radioButton_2->setObjectName(QStringLiteral("radioButton_2"));
    auto *choice = new QVBoxLayout(frame_2);
    choice->addWidget(radioButton);
    choice->addWidget(radioButton_2);

    DiskSizeLbl = NamedLabel(frame, "DiskSizeLbl", tr("Disk Size"));
    DiskSizeValLbl = NamedLabel(frame, "DiskSizeValLbl");
    TotalBlkLbl = NamedLabel(frame, "TotalBlkLbl", tr("Total Sectors"));
    TotalBlkValLbl = NamedLabel(frame, "TotalBlkValLbl");
    BlockSizeLbl = NamedLabel(frame, "BlockSizeLbl", tr("Block Size"));
    BlockSizeValLbl = NamedLabel(frame, "BlockSizeValLbl");
    ProcessesLbl = NamedLabel(frame, "ProcessesLbl", tr("Processed"));
    ProcessedVal = NamedLabel(frame, "ProcessedVal");
    BadBlkLbl = NamedLabel(frame, "BadBlkLbl", tr("Bad Blocks"));
    BadBlkValLbl = NamedLabel(frame, "BadBlkValLbl");
    TimeElapsedLbl = NamedLabel(frame, "TimeElapsedLbl", tr("Time Elapsed"));
    ElapsedValLbl = NamedLabel(frame, "ElapsedValLbl");
    RemTimeValLbl = NamedLabel(frame, "RemTimeValLbl");
    TimeReLbl = NamedLabel(frame, "TimeReLbl", tr("Time Remaining"));
    ProcessNameLbl = NamedLabel(frame_3, "ProcessNameLbl", tr("Processed"));
    BlueClrLbl = NamedLabel(frame_3, "BlueClrLbl");
    RedClrLBl = NamedLabel(frame_3, "RedClrLBl");
    ProcesClrLl = NamedLabel(frame_3, "ProcesClrLl");
    auto *figures = new QVBoxLayout(frame);
    for (QLabel *label : FigureLabels())
        figures->addWidget(label);
    auto *legend = new QVBoxLayout(frame_3);
    for (QLabel *label : LegendLabels())
        legend->addWidget(label);

    NotAvailableLbl = NotAvailableLabel(this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(ScanDiskLbl);
    layout->addWidget(TestHeadingLabel);
    layout->addWidget(frame_2);
    layout->addWidget(frame);
    layout->addWidget(frame_3);
    layout->addWidget(frame_4);
    layout->addWidget(NotAvailableLbl);
    layout->addStretch(1);
}

QList<QLabel *> ScanDisk::FigureLabels() const
{
    return {DiskSizeLbl,    DiskSizeValLbl, TotalBlkLbl,    TotalBlkValLbl, BlockSizeLbl,
            BlockSizeValLbl, ProcessesLbl,  ProcessedVal,   BadBlkLbl,      BadBlkValLbl,
            TimeElapsedLbl, ElapsedValLbl,  RemTimeValLbl,  TimeReLbl,      ScanDiskLbl};
}

QList<QLabel *> ScanDisk::LegendLabels() const
{
    return {ProcessNameLbl, BlueClrLbl, RedClrLBl, ProcesClrLl};
}

void ScanDisk::ShowDriveDetails()
{
    const Drive *drive = gApp.SelectedDrive;
    const DiskRecord *disk = drive ? drive->Disk() : nullptr;
    if (!disk) {
        DiskSizeValLbl->clear();
        TotalBlkValLbl->clear();
        return;
    }
    DiskSizeValLbl->setText(drive->GetSizeText());
    TotalBlkValLbl->setText(QString::number(disk->SectorCount > 0 ? disk->SectorCount : 0));
    ResetBlockMap();
}

void ScanDisk::ResetBlockMap()
{
    const Drive *drive = gApp.SelectedDrive;
    const DiskRecord *disk = drive ? drive->Disk() : nullptr;
    if (!disk)
        return;
    gMonitor.SelectedDiskSectors = disk->SectorCount > 0 ? disk->SectorCount : 0;
    ++BlockMapResets;
}

CloneDisk::CloneDisk(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("m_pCloneDiskWgt"));
    monitorpage::SetWhiteBackground(this);
    SourceComboBox = new QComboBox(this);
    SourceComboBox->setObjectName(QStringLiteral("SourceComboBox"));
    DestinationComboBox = new QComboBox(this);
    DestinationComboBox->setObjectName(QStringLiteral("DestinationComboBox"));
    SourceSizeValLbl = NamedLabel(this, "SourceSizeValLbl");
    NotAvailableLbl = NotAvailableLabel(this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(SourceComboBox);
    layout->addWidget(SourceSizeValLbl);
    layout->addWidget(DestinationComboBox);
    layout->addWidget(NotAvailableLbl);
    layout->addStretch(1);
}

void CloneDisk::ShowDiskDetails()
{
    const int id = CloneDriveIdByEntry.value(SourceComboBox->currentIndex(), 0);
    const Drive *found = nullptr;
    for (const Drive *drive = gApp.DriveList; drive && !found; drive = drive->Next) {
        if (drive->Id == id && drive->Disk() && (drive->Kind == DriveKindFixedDisk || drive->Kind == DriveKindRemovableDisk))
            found = drive;
    }
    SourceSizeValLbl->setText(found ? found->GetSizeText() : QString());
}

Settings::Settings()
{
    setObjectName(QStringLiteral("m_pSettingsWgt"));
    setWindowFlags(Qt::FramelessWindowHint);
    monitorpage::SetWhiteBackground(this);
    NotAvailableLbl = NotAvailableLabel(this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(NotAvailableLbl);
}

CloneWarning::CloneWarning()
{
    setObjectName(QStringLiteral("CloneWarning"));
    HeaderLabel = NamedLabel(this, "HeaderLabel", tr("Clone Disk"));
    InfoLabel = NamedLabel(this, "InfoLabel");
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(HeaderLabel);
    layout->addWidget(InfoLabel);
}

void CloneWarning::SetDpiGeometry()
{
    const float s = gMonitor.Scale;
    setFixedSize(int(450.0f * s), int(200.0f * s));
}

void CloneWarning::InitUi()
{
    InfoLabel->setText(NotAvailableYetText());
}

ScanSwitchClass::ScanSwitchClass()
{
    setWindowFlags(Qt::FramelessWindowHint);
    ScanSwitchWgt = this;
    setObjectName(QStringLiteral("ScanSwitchWgt"));
    monitorpage::SetWhiteBackground(this);
    HeaderLabel = NamedLabel(this, "HeaderLabel", tr("Scan Disk"));
    label = NamedLabel(this, "label", tr("Scan results will be lost if you move away from this screen. "));
    InfoLbl = NamedLabel(this, "InfoLbl", tr("Do you want to move away from this screen?"));
    YesButton = new QPushButton(tr("Yes"), this);
    YesButton->setObjectName(QStringLiteral("YesButton"));
    NoButton = new QPushButton(tr("No"), this);
    NoButton->setObjectName(QStringLiteral("NoButton"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(HeaderLabel);
    layout->addWidget(label);
    layout->addWidget(InfoLbl);
    layout->addWidget(YesButton);
    layout->addWidget(NoButton);
    const float s = gMonitor.Scale;
    setFixedSize(int(420.0f * s), int(200.0f * s));
}
