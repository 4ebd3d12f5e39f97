#include "drive_monitor/mainwindow/PendingPages.h"

#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "drive_monitor/MonitorState.h"
#include "drive_monitor/app/QuestionWidgets.h"
#include "drive_monitor/app/SmallMessageDlg.h"
#include "drive_monitor/mainwindow/LanguageSwitch.h"
#include "drive_monitor/mainwindow/PageLabels.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QMenu>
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
    InfoDlg = new InfoDialogClass(nullptr);
    InfoDlg->hide();
    connect(this, &QObject::destroyed, InfoDlg, &QObject::deleteLater);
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

std::function<QWidget *(QWidget *)> Settings::UpdateCheckerFactory;

Settings::Settings()
{
    setObjectName(QStringLiteral("m_pSettingsWgt"));
    setWindowFlags(Qt::FramelessWindowHint);
    monitorpage::SetWhiteBackground(this);
    NotAvailableLbl = NotAvailableLabel(this);
    auto button = [this](const char *name, const QString &text) {
        auto *made = new QPushButton(text, this);
        made->setObjectName(QLatin1String(name));
        return made;
    };
    OkButton = button("OkButton", tr("OK"));
    CloseButton = button("CloseButton", QString());
    HelpButton = button("HelpButton", QString());
    HelpButton->setToolTip(tr("View Spindlewarde help document"));
    UpdateButton = button("UpdateButton", QString());
    UpdateButton->setToolTip(tr("Check for Updates"));
    LanguageButton = button("LanguageButton", QString());
    LanguageButton->setToolTip(tr("Languages"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(NotAvailableLbl);
    for (QPushButton *each : {LanguageButton, UpdateButton, HelpButton, OkButton, CloseButton})
        layout->addWidget(each);
    connect(HelpButton, &QPushButton::clicked, this, &Settings::OnOpenSettingsHelp);
    connect(UpdateButton, &QPushButton::clicked, this, &Settings::OnCheckUpdate);
    CreateLanguageMenu();
}

Settings::~Settings() = default;

void Settings::CreateLanguageMenu()
{
    using Slot = void (Settings::*)();
    struct Entry
    {
        const char *text;
        Slot slot;
    };
    static const Entry kEntries[] = {
        {QT_TR_NOOP("English"), &Settings::OnChangeEnglishLanguage},
        {QT_TR_NOOP("German"), &Settings::OnChangeGermanLanguage},
        {QT_TR_NOOP("French"), &Settings::OnChangeFrenchLanguage},
        {QT_TR_NOOP("Italian"), &Settings::OnChangeItalianLanguage},
        {QT_TR_NOOP("Spanish"), &Settings::OnChangeSpanishLanguage},
        {QT_TR_NOOP("Japanese"), &Settings::OnChangeJapneaseLanguage},
        {QT_TR_NOOP("Chinese"), &Settings::OnChangeChineaseLanguage},
        {QT_TR_NOOP("Korean"), &Settings::OnChangeKoreanLanguage},
        {QT_TR_NOOP("Dutch"), &Settings::OnChangeDutchLanguage},
        {QT_TR_NOOP("Portuguese Brazil"), &Settings::OnChangeBrazilLanguage},
        {QT_TR_NOOP("Hindi"), &Settings::OnChangeHindiLanguage},
    };
    LanguageMenu = new QMenu(this);
    for (const Entry &entry : kEntries) {
        QAction *action = LanguageMenu->addAction(tr(entry.text));
        action->setCheckable(true);
        connect(action, &QAction::triggered, this, entry.slot);
        LanguageEntries << action;
    }
    MarkLanguageEntry(LanguageEntries);
    LanguageButton->setMenu(LanguageMenu);
}

void Settings::OnChangeEnglishLanguage() { SwitchMonitorLanguage(0, LanguageEntries); }
void Settings::OnChangeGermanLanguage() { SwitchMonitorLanguage(1, LanguageEntries); }
void Settings::OnChangeFrenchLanguage() { SwitchMonitorLanguage(2, LanguageEntries); }
void Settings::OnChangeItalianLanguage() { SwitchMonitorLanguage(3, LanguageEntries); }
void Settings::OnChangeSpanishLanguage() { SwitchMonitorLanguage(4, LanguageEntries); }
void Settings::OnChangeJapneaseLanguage() { SwitchMonitorLanguage(5, LanguageEntries); }
void Settings::OnChangeChineaseLanguage() { SwitchMonitorLanguage(6, LanguageEntries); }
void Settings::OnChangeKoreanLanguage() { SwitchMonitorLanguage(7, LanguageEntries); }
void Settings::OnChangeDutchLanguage() { SwitchMonitorLanguage(8, LanguageEntries); }
void Settings::OnChangeBrazilLanguage() { SwitchMonitorLanguage(9, LanguageEntries); }
void Settings::OnChangeHindiLanguage() { SwitchMonitorLanguage(10, LanguageEntries); }

void Settings::OnOpenSettingsHelp()
{
    if (HelpButton->isVisible())
        OpenMonitorHelp(QStringLiteral("getting-familiar-with-settings"));
}

void Settings::OnCheckUpdate()
{
    if (gMonitor.ManualUpdateCheck)
        return;
    gMonitor.ManualUpdateCheck = true;
    CheckUpdate();
}

void Settings::CheckUpdate()
{
    if (!UpdateCheckerFactory) {
        // Cleared before the message: the check is over once the user reads it.
        gMonitor.ManualUpdateCheck = false;
        ShowSmallMessageDlg(tr("The update check is not available yet."), 1);
        return;
    }
    QWidget *checker = UpdateCheckerFactory(this);
    UpdateCheckDlg = checker;
    if (checker) {
        const QRect around = gMonitor.SplashGeometry;
        checker->move(around.x() + (around.width() - checker->width()) / 2,
                      around.y() + (around.height() - checker->height()) / 2);
        checker->hide();
    }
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
