/*
 * Builds the page that offers three tests, follows a surface scan on a block map and shows its
 * outcome. ScanThread reports by signals; the slots write the figures to labels, move the map's
 * position and keep a time estimate in gMonitor, which a timer slot turns into the time texts.
 * ResetBlockMap has to set the sector total and the map step before progress comes in, because
 * positions are worked out from them. OnScanFinish ends the round with a result window and the
 * signal OnScanFinished.
 */
#include "drive_monitor/mainwindow/ScanDisk.h"

#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "drive_monitor/MonitorState.h"
#include "drive_monitor/app/QuestionWidgets.h"
#include "drive_monitor/mainwindow/DriveLists.h"
#include "drive_monitor/mainwindow/PageLabels.h"
#include "drive_monitor/mainwindow/QGridView.h"
#include "drive_monitor/tasks/QScanDriveThread.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include <climits>

namespace {

int Px(double design)
{
    return int(design * double(gMonitor.Scale));
}

QRect Scaled(const QRect &design)
{
    return QRect(Px(design.x()), Px(design.y()), Px(design.width()), Px(design.height()));
}

// The drive's whole size in 512-byte sectors (0 without a disk record).
qint64 TotalSectorsOf(const Drive *drive)
{
    const DiskRecord *disk = drive ? drive->Disk() : nullptr;
    if (!disk)
        return 0;
    const qint64 count = disk->SectorCount; // packed fields: copied, never bound
    const quint32 units = disk->SectorUnits;
    // SectorUnits is the number of 512-byte sectors in one counted sector, so 1000 with 8 gives
    // 8000. Zero units count as 1 and a negative count as 0.
    return qMax<qint64>(count, 0) * qint64(units ? units : 1);
}

// The caption widths of a language; the rest of the page is the same in
// every language.
struct LanguageWidths
{
    // Language codes with a blank between them; ScanDiskGeometryFor splits them and compares whole
    // codes.
    const char *codes;
    int caption;   // disk size, total sectors, block size
    int legend;    // processed and processing
    int bad;       // bad sectors
    int time;      // the time column
    int radio;     // the three test choices
};
// The first row doubles as the fallback for codes that no row lists, so it has to stay English.
const LanguageWidths kLanguageWidths[] = {
    {"EN", 100, 90, 90, 178, 200},        {"DE DU", 122, 122, 122, 185, 200},
    {"FR", 120, 110, 110, 185, 200},      {"IT", 120, 110, 110, 195, 200},
    {"ES", 122, 122, 122, 190, 250},      {"JA CN KO HI", 100, 80, 80, 178, 200},
    {"BR", 130, 130, 130, 190, 200},
};

} // namespace

// Gives the design sizes before scaling, with the caption widths of the language put in. The code
// DE picks the second row and widens the captions from 100 to 122. The names must match the object
// names set in setupUi, because SetDpiGeometry finds the widgets by them.
ScanDiskGeometryTable ScanDiskGeometryFor(const QString &languageCode)
{
    LanguageWidths w = kLanguageWidths[0];
    for (const LanguageWidths &each : kLanguageWidths) {
        if (QString::fromLatin1(each.codes).split(QLatin1Char(' ')).contains(languageCode))
            w = each;
    }
    // Records at 0,0 belong to widgets that a layout places; SetDpiGeometry takes just their size
    // or height.
    return {
        {"ScanDiskLbl", QRect(0, 0, 400, 25)},
        {"TestHeadingLabel", QRect(0, 0, 400, 25)},
        {"frame_2", QRect(0, 0, 650, 487)},
        {"radioButton", QRect(10, 10, w.radio, 25)},
        {"radioButton_2", QRect(10, 115, w.radio, 25)},
        {"radioButton_3", QRect(10, 215, w.radio, 25)},
        {"label", QRect(50, 45, 600, 60)},
        {"label_2", QRect(50, 150, 600, 60)},
        {"label_3", QRect(50, 250, 600, 60)},
        {"frame_3", QRect(10, 10, 501, 487)},
        {"ModelStr", QRect(30, 30, 150, 22)},
        {"ModelVal", QRect(190, 30, 440, 22)},
        {"SerialNumStr", QRect(30, 65, 150, 22)},
        {"SerialNumVal", QRect(190, 65, 440, 22)},
        {"TestNameStr", QRect(30, 100, 150, 22)},
        {"TestNameVal", QRect(190, 100, 440, 22)},
        {"StatusStr", QRect(30, 135, 150, 22)},
        {"StatusVal", QRect(190, 135, 440, 22)},
        {"Elapsedtime", QRect(30, 170, 150, 22)},
        {"ElapsedtimeVal", QRect(190, 170, 440, 22)},
        {"RemainingTime", QRect(30, 205, 150, 22)},
        {"RemainingtimeVal", QRect(190, 205, 440, 22)},
        {"progressBar", QRect(30, 300, 620, 18)},
        {"frame_4", QRect(0, 0, 209, 321)},
        {"DiskBlank", QRect(0, 0, 1, 22)},
        {"BlockBlank", QRect(0, 0, 1, 22)},
        {"BlockSizeBlkLbl", QRect(0, 0, 1, 22)},
        {"DiskSizeLbl", QRect(0, 0, w.caption, 22)},
        {"TotalBlkLbl", QRect(0, 0, w.caption, 22)},
        {"BlockSizeLbl", QRect(0, 0, w.caption, 22)},
        {"DiskSizeValLbl", QRect(0, 0, 74, 22)},
        {"TotalBlkValLbl", QRect(0, 0, 74, 22)},
        {"BlockSizeValLbl", QRect(0, 0, 74, 22)},
        {"BlueClrLbl", QRect(0, 0, 12, 12)},
        {"RedClrLBl", QRect(0, 0, 12, 12)},
        {"ProcesClrLl", QRect(0, 0, 12, 12)},
        {"ProcessesLbl", QRect(0, 0, w.legend, 22)},
        {"BadBlkLbl", QRect(0, 0, w.bad, 22)},
        {"ProcessNameLbl", QRect(0, 0, w.legend, 22)},
        {"ProcessedVal", QRect(0, 0, 74, 22)},
        {"BadBlkValLbl", QRect(0, 0, 74, 22)},
        {"ProcessBlankLbl", QRect(0, 0, 74, 22)},
        {"TimeElapsedLbl", QRect(0, 0, w.time, 22)},
        {"ElapsedValLbl", QRect(0, 0, w.time, 22)},
        {"TimeReLbl", QRect(0, 0, w.time, 22)},
        {"RemTimeValLbl", QRect(0, 0, w.time, 22)},
    };
}

// --- Form ----------------------------------------------------------------------------

void Ui_m_pScanDiskwgt::setupUi(QWidget *page)
{
    if (page->objectName().isEmpty())
        page->setObjectName(QStringLiteral("m_pScanDiskwgt"));
    page->resize(550, 487);
    using monitorpage::FormLabel;
    using monitorpage::FormWidget;
    ScanDiskLbl = FormLabel(page, "ScanDiskLbl");
    TestHeadingLabel = FormLabel(page, "TestHeadingLabel");

    frame_2 = FormWidget<QFrame>(page, "frame_2");
    radioButton = FormWidget<QRadioButton>(frame_2, "radioButton");
    radioButton_2 = FormWidget<QRadioButton>(frame_2, "radioButton_2");
    radioButton_3 = FormWidget<QRadioButton>(frame_2, "radioButton_3");
    label = FormLabel(frame_2, "label");
    label_2 = FormLabel(frame_2, "label_2");
    label_3 = FormLabel(frame_2, "label_3");

    frame = FormWidget<QFrame>(page, "frame");
    frame->resize(501, 321);

    frame_3 = FormWidget<QFrame>(page, "frame_3");
    ModelStr = FormLabel(frame_3, "ModelStr");
    ModelVal = FormLabel(frame_3, "ModelVal");
    SerialNumStr = FormLabel(frame_3, "SerialNumStr");
    SerialNumVal = FormLabel(frame_3, "SerialNumVal");
    TestNameStr = FormLabel(frame_3, "TestNameStr");
    TestNameVal = FormLabel(frame_3, "TestNameVal");
    StatusStr = FormLabel(frame_3, "StatusStr");
    StatusVal = FormLabel(frame_3, "StatusVal");
    Elapsedtime = FormLabel(frame_3, "Elapsedtime");
    ElapsedtimeVal = FormLabel(frame_3, "ElapsedtimeVal");
    RemainingTime = FormLabel(frame_3, "RemainingTime");
    RemainingtimeVal = FormLabel(frame_3, "RemainingtimeVal");
    progressBar = FormWidget<QProgressBar>(frame_3, "progressBar");
    progressBar->setTextVisible(true);
    progressBar->setValue(0);

    frame_4 = FormWidget<QFrame>(page, "frame_4");
    // The labels become direct children of frame_4, which is how InitUi finds them again to set
    // their common look.
    for (auto entry : std::initializer_list<std::pair<QLabel **, const char *>>{
             {&DiskBlank, "DiskBlank"},           {&DiskSizeLbl, "DiskSizeLbl"},
             {&DiskSizeValLbl, "DiskSizeValLbl"}, {&BlockBlank, "BlockBlank"},
             {&TotalBlkLbl, "TotalBlkLbl"},       {&TotalBlkValLbl, "TotalBlkValLbl"},
             {&BlockSizeBlkLbl, "BlockSizeBlkLbl"}, {&BlockSizeLbl, "BlockSizeLbl"},
             {&BlockSizeValLbl, "BlockSizeValLbl"}, {&BlueClrLbl, "BlueClrLbl"},
             {&ProcessesLbl, "ProcessesLbl"},     {&ProcessedVal, "ProcessedVal"},
             {&RedClrLBl, "RedClrLBl"},           {&BadBlkLbl, "BadBlkLbl"},
             {&BadBlkValLbl, "BadBlkValLbl"},     {&ProcesClrLl, "ProcesClrLl"},
             {&ProcessNameLbl, "ProcessNameLbl"}, {&ProcessBlankLbl, "ProcessBlankLbl"},
             {&TimeElapsedLbl, "TimeElapsedLbl"}, {&ElapsedValLbl, "ElapsedValLbl"},
             {&TimeReLbl, "TimeReLbl"},           {&RemTimeValLbl, "RemTimeValLbl"}})
        *entry.first = FormLabel(frame_4, entry.second);
    retranslateUi(page);
}

// These button texts are replaced by SetCaptions, which has to run after this method, as it does
// in the constructor and in changeEvent.
void Ui_m_pScanDiskwgt::retranslateUi(QWidget *page)
{
    page->setWindowTitle(tr("Form"));
    radioButton->setText(tr("RadioButton1"));
    radioButton_2->setText(tr("RadioButton2"));
    radioButton_3->setText(tr("RadioButton3"));
}

// --- Page ------------------------------------------------------------------------------

ScanDisk::ScanDisk(QWidget *parent) : QWidget(parent)
{
    setupUi(this);
    monitorpage::SetWhiteBackground(this);
    // frame has no record in the geometry table, so its size is scaled here.
    frame->setFixedSize(Px(501), Px(321));
    SetDpiGeometry();
    InitUi();

    GridView = new QGridView(frame);
    GridView->setObjectName(QStringLiteral("GridView"));
    auto *mapLayout = new QVBoxLayout(frame);
    mapLayout->setContentsMargins(0, 0, 0, 0);
    mapLayout->addWidget(GridView);

    // The window has no parent and would outlive the page; the connection to destroyed has it
    // deleted afterwards.
    InfoDlg = new InfoDialogClass(nullptr);
    InfoDlg->hide();
    connect(this, &QObject::destroyed, InfoDlg, &QObject::deleteLater);

    UpdateTimer = new QTimer(this);
    connect(UpdateTimer, &QTimer::timeout, this, &ScanDisk::OnUpdateTime);
    m_clock.start();

    ScanThread = new QScanDriveThread(gMonitor.DiskTaskRunning, gMonitor.DiskTaskStopRequested, gMonitor.BadSectors,
                                      gMonitor.ScanBlockSize, this);
    // The slots below write to widgets. Connections of the default type are queued when a signal
    // is emitted from another thread, so the slots run in the page's thread.
    connect(ScanThread, &QScanDriveThread::MaximumBadBlockScanProgress, this, &ScanDisk::ScanMaxProgressForDisk);
    connect(ScanThread, &QScanDriveThread::ScanProgressValue, this, &ScanDisk::ScanProgValForDisk);
    connect(ScanThread, &QScanDriveThread::TotalBlockCount, this, &ScanDisk::OnTotalBlockCount);
    connect(ScanThread, &QScanDriveThread::ExactBadSectorCount, this, &ScanDisk::OnExactBadSectorCount);
    connect(ScanThread, &QScanDriveThread::setRemainingTime, this, &ScanDisk::OnSetRemainingTime);
    connect(ScanThread, &QScanDriveThread::AllBlockProcessed, this, &ScanDisk::OnAllBlockProcessed);
    connect(ScanThread, &QScanDriveThread::OnFinish, this, &ScanDisk::OnScanFinish);
}

// The thread is also a child of the page. Deleting it here takes it off the list of children, so
// the base class does not delete it a second time.
ScanDisk::~ScanDisk()
{
    UpdateTimer->stop();
    // A running scan is stopped and waited for while the page it reports
    // to is still whole.
    delete ScanThread;
}

void ScanDisk::SetDpiGeometry()
{
    for (const ScanDiskGeometryRecord &record : ScanDiskGeometryFor(gMonitor.LanguageCode())) {
        auto *widget = findChild<QWidget *>(QLatin1String(record.name));
        if (!widget)
            continue;
        const QRect scaled = Scaled(record.rect);
        // Widgets inside frame_2 and frame_3 have no layout and need their full rectangle. The
        // others are placed by layouts, so a fixed size is enough.
        const QWidget *holder = widget->parentWidget();
        if (widget == ScanDiskLbl || widget == TestHeadingLabel)
            widget->setFixedHeight(scaled.height());
        else if (widget == frame_3)
            widget->setMinimumSize(scaled.size()); // its progress bar reaches past the frame's design width
        else if (holder == frame_2 || holder == frame_3)
            widget->setGeometry(scaled);
        else
            widget->setFixedSize(scaled.size());
    }
}

// Sets fonts, colours and start values, then captions, then layouts. SetCaptions must follow the
// loop that blanks the labels of frame_4, and BuildLayout comes last because its spacers are
// labels of frame_4 too and would be caught by that loop.
void ScanDisk::InitUi()
{
    using monitorpage::SetLabelLook;
    for (QLabel *heading : {ScanDiskLbl, TestHeadingLabel}) {
        heading->setFont(QFont(QStringLiteral("Segoe UI"), 13));
        heading->setStyleSheet(QStringLiteral("QLabel {color : #000000;}"));
    }
    for (QRadioButton *choice : {radioButton, radioButton_2, radioButton_3}) {
        choice->setFont(QFont(QStringLiteral("Segoe UI"), 13));
        choice->setStyleSheet(QStringLiteral("QRadioButton {color : #000000;}"));
    }
    for (QLabel *description : {label, label_2, label_3}) {
        description->setWordWrap(true);
        description->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    for (QLabel *value : {label, label_2, label_3, ModelVal, SerialNumVal, TestNameVal, StatusVal, ElapsedtimeVal,
                          RemainingtimeVal}) {
        value->setFont(QFont(QStringLiteral("Segoe UI"), 10));
        value->setStyleSheet(QStringLiteral("QLabel {color : #000000;}"));
    }
    for (QLabel *caption : {ModelStr, SerialNumStr, TestNameStr, StatusStr, Elapsedtime, RemainingTime})
        caption->setFont(QFont(QStringLiteral("Segoe UI SemiBold"), 10));
    for (QLabel *value : {ModelVal, SerialNumVal, TestNameVal, StatusVal, ElapsedtimeVal, RemainingtimeVal})
        value->setText(QStringLiteral(" "));
    // setText also drops a label's picture, so the legend pictures are set after this loop.
    for (QLabel *scanLabel : frame_4->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly))
        SetLabelLook(scanLabel, QString(), "Segoe UI", 10, "#474747");
    BlueClrLbl->setPixmap(QPixmap(QStringLiteral(":/images/Resources/96-DPI/img_BlueLegend.png")));
    RedClrLBl->setPixmap(QPixmap(QStringLiteral(":/images/Resources/96-DPI/img_RedLegend.png")));
    ProcesClrLl->setPixmap(QPixmap(QStringLiteral(":/images/Resources/96-DPI/img_GrayLegend.png")));
    for (QLabel *legend : {BlueClrLbl, RedClrLBl, ProcesClrLl})
        legend->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (QLabel *value : {BlockSizeValLbl, ProcessedVal, BadBlkValLbl})
        value->setText(QStringLiteral("0"));
    radioButton->setChecked(true);
    SetCaptions();
    BuildLayout();
}

void ScanDisk::SetCaptions()
{
    ScanDiskLbl->setText(tr("Scan Disk"));
    radioButton->setText(tr("Scan Disk"));
    radioButton_2->setText(tr("Short Self-test"));
    radioButton_3->setText(tr("Extended Self-test"));
    label->setText(tr("Perform a surface scan on the selected disk to identify if the disk has bad sectors."));
    label_2->setText(tr("Run this test to check the electrical and mechanical performance of a device along with the "
                        "read/write operations on a portion of the disk. This test may take few minutes to complete."));
    label_3->setText(tr("This test is same as a short self-test with a complete disk surface examination. This test "
                        "may take up to few hours to complete."));
    ModelStr->setText(tr("Model Number:"));
    SerialNumStr->setText(tr("Serial Number:"));
    TestNameStr->setText(tr("Test Name:"));
    StatusStr->setText(tr("Status:"));
    Elapsedtime->setText(tr("Elapsed:"));
    RemainingTime->setText(tr("Remaining:"));
    DiskSizeLbl->setText(tr("Disk Size"));
    TotalBlkLbl->setText(tr("Total Sectors"));
    BlockSizeLbl->setText(tr("Block Size"));
    ProcessesLbl->setText(tr("  Processed"));
    BadBlkLbl->setText(tr("  Bad Sectors"));
    ProcessNameLbl->setText(tr("  Processing"));
    // The two time captions stay empty unless a disk task is running; a language change in the
    // middle of a scan thus brings them back translated.
    const bool running = gMonitor.DiskTaskRunning;
    TimeElapsedLbl->setText(running ? tr("Time Elapsed") : QString());
    TimeReLbl->setText(running ? tr("Time Remaining") : QString());
}

// Runs once, from InitUi: Qt refuses a second layout on a widget that already has one.
void ScanDisk::BuildLayout()
{
    const auto spacer = [this](int width, int height) {
        auto *blank = new QLabel(frame_4);
        if (width > 0)
            blank->setFixedWidth(width);
        if (height > 0)
            blank->setFixedHeight(height);
        return blank;
    };

    auto *grid = new QGridLayout;
    grid->setSpacing(0);
    const QLabel *rows[][3] = {{DiskBlank, DiskSizeLbl, DiskSizeValLbl},
                               {BlockBlank, TotalBlkLbl, TotalBlkValLbl},
                               {BlockSizeBlkLbl, BlockSizeLbl, BlockSizeValLbl}};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column)
            grid->addWidget(const_cast<QLabel *>(rows[row][column]), row, column);
    }
    // Row 3 is a gap of 10 design pixels between the disk's figures and the legends, which is why
    // the legends start at row 4.
    for (int column = 0; column < 3; ++column)
        grid->addWidget(spacer(0, Px(10)), 3, column);
    QLabel *legends[][3] = {{BlueClrLbl, ProcessesLbl, ProcessedVal},
                            {RedClrLBl, BadBlkLbl, BadBlkValLbl},
                            {ProcesClrLl, ProcessNameLbl, ProcessBlankLbl}};
    // The legend picture stands in its caption's cell, in front of the
    // caption's text, which starts after it.
    for (int row = 0; row < 3; ++row) {
        grid->addWidget(legends[row][0], 4 + row, 1, Qt::AlignLeft | Qt::AlignVCenter);
        grid->addWidget(legends[row][1], 4 + row, 1);
        legends[row][1]->setIndent(Px(8));
        grid->addWidget(legends[row][2], 4 + row, 2);
    }

    auto *times = new QVBoxLayout;
    times->setSpacing(1);
    times->addWidget(TimeElapsedLbl);
    times->addWidget(ElapsedValLbl);
    times->addWidget(spacer(0, Px(20)));
    times->addWidget(TimeReLbl);
    times->addWidget(RemTimeValLbl);
    auto *timeRow = new QHBoxLayout;
    timeRow->setSpacing(0);
    timeRow->addWidget(spacer(Px(18), Px(18)), 0, Qt::AlignTop);
    timeRow->addLayout(times);
    timeRow->addStretch(1);

    auto *column = new QVBoxLayout(frame_4);
    column->setSpacing(Px(20));
    column->setContentsMargins(0, 0, 0, Px(60));
    column->addWidget(spacer(qMax(Px(1), 1), qMax(Px(1), 1)));
    column->addLayout(grid);
    column->addLayout(timeRow);
    column->addStretch(1);

    auto *views = new QHBoxLayout;
    views->setSpacing(0);
    for (QFrame *view : {frame_2, frame, frame_3, frame_4})
        views->addWidget(view, 0, Qt::AlignTop);
    views->addStretch(1);
    // Hidden frames take no room in the row, so the page opens with just the three choices in
    // view.
    frame->hide();
    frame_3->hide();
    frame_4->hide();
    frame_2->show();

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(Px(20), Px(15), 0, 0);
    page->setSpacing(Px(6));
    auto *top = new QLabel(this);
    top->setFixedHeight(Px(4));
    page->addWidget(top);
    page->addWidget(ScanDiskLbl);
    page->addWidget(TestHeadingLabel);
    page->addLayout(views);
    page->addStretch(1);
}

QList<QLabel *> ScanDisk::FigureLabels() const
{
    return {DiskSizeLbl,  DiskSizeValLbl, TotalBlkLbl,    TotalBlkValLbl, BlockSizeLbl,  BlockSizeValLbl,
            ProcessesLbl, ProcessedVal,   BadBlkLbl,      BadBlkValLbl,   TimeElapsedLbl, ElapsedValLbl,
            TimeReLbl,    RemTimeValLbl,  ProcessNameLbl, ScanDiskLbl};
}

QList<QLabel *> ScanDisk::LegendLabels() const
{
    return {BlueClrLbl, RedClrLBl, ProcesClrLl};
}

qint64 ScanDisk::ClockNow() const
{
    return ClockMs ? ClockMs() : m_clock.elapsed();
}

// Besides the labels this sets gMonitor.SelectedDiskSectors, from which the map works out its
// cells. Without a selected drive the size is empty and the count 0.
void ScanDisk::ShowDriveFigures()
{
    const Drive *drive = gApp.SelectedDrive;
    const qint64 total = TotalSectorsOf(drive);
    DiskSizeValLbl->setText(drive ? drive->GetSizeText() : QString());
    TotalBlkValLbl->setText(QString::number(total));
    gMonitor.SelectedDiskSectors = total;
}

void ScanDisk::ShowDriveDetails()
{
    ShowDriveFigures();
    ResetGridView();
    ElapsedValLbl->clear();
    GridView->SetPosition(0);
}

void ScanDisk::ResetGridView()
{
    GridView->SetSizeHintSide(1439);
    GridView->SetCurrentBlock(0);
    GridView->SetSectorRange(0, 0);
    GridView->SetPosition(0);
    // A step of 0 keeps the map at position 0 whatever block is reported, until ResetBlockMap sets
    // a real step.
    gMonitor.MapSectorsPerStep = 0;
    GridView->show();
}

// Readies the page and gMonitor for a scan of the whole selected drive. ResetGridView has to come
// before the range and the step are set, as it clears both.
void ScanDisk::ResetBlockMap()
{
    const qint64 total = TotalSectorsOf(gApp.SelectedDrive);
    ScanEndSector = total;
    ScanStartSector = 0;
    gMonitor.SelectedDiskSectors = total;
    ResetGridView();
    GridView->SetPosition(0);
    GridView->SetSectorRange(0, total);
    GridView->SetCurrentBlock(0);
    // The step is the disk's size divided by the number of map blocks, rounded down: 1000 times
    // MapBlocks sectors give 1000. A disk of no more than MapBlocks sectors keeps the step at 0.
    if (total > QScanDriveThread::MapBlocks)
        gMonitor.MapSectorsPerStep = total / QScanDriveThread::MapBlocks;
    ++BlockMapResets;
}

// Rounds down to whole units: 3599999 ms gives 59 minutes, 7199999 ms gives 1 hours, and less than
// a minute gives 0 minutes.
QString ScanDisk::RemainingTimeText(qint64 ms)
{
    if (ms < 3600000)
        return QString::number(ms / 60000) + tr(" minutes");
    return QString::number(ms / 3600000) + tr(" hours");
}

QString ScanDisk::ElapsedTimeText(qint64 ms)
{
    // The largest unit that is not zero is shown, rounded down: 90000 ms reads 1 minutes, 45000 ms
    // reads 45 seconds.
    if (ms / 3600000 != 0)
        return QString::number(ms / 3600000) + tr(" hours");
    if (ms / 60000 != 0)
        return QString::number(ms / 60000) + tr(" minutes");
    return QString::number(ms / 1000) + tr(" seconds");
}

// --- The scan thread's reports -------------------------------------------------------

void ScanDisk::ScanMaxProgressForDisk()
{
    // Cleared for a new scan, or the flag left by the last one would show the whole map as read at
    // the first progress report.
    m_rangeDone = false;
    GridView->SetCurrentBlock(0);
    GridView->show();
}

void ScanDisk::ScanProgValForDisk(qint64 block)
{
    // Once the whole range is read the map shows all of it: the last
    // chunk's block is where that chunk began, short of the end on a disk
    // of fewer than 400 chunks.
    const qint64 step = gMonitor.MapSectorsPerStep;
    // With a step of 2500, block 120 stands for position 300000. For the last report to complete
    // the map, OnAllBlockProcessed must have run before it. SetPosition does not repaint, hence
    // the update.
    GridView->SetPosition(m_rangeDone && step > 0 ? gMonitor.SelectedDiskSectors : block * step);
    GridView->update();
}

void ScanDisk::OnTotalBlockCount(qint64 current, qint64, qint64 blockSize)
{
    // blockSize counts sectors: 192 of them are 98304 bytes, shown as 96 KB.
    BlockSizeValLbl->setText(BlockSizeText(blockSize));
    ProcessedVal->setText(QString::number(current));
}

void ScanDisk::OnExactBadSectorCount(qint64 count)
{
    BadBlkValLbl->setText(QString::number(count));
}

// Estimates the whole scan's time from the share read so far: 100000 of 1000000 sectors in 5000 ms
// give 50000 ms. The result is the total, not the rest; OnUpdateTime takes off the elapsed time,
// so the rest keeps falling between two reports.
void ScanDisk::OnSetRemainingTime(qint64 sectors, qint64 end)
{
    ElapsedMs = ClockNow();
    gMonitor.ScanEstimateBlocks = sectors;
    // A first chunk of no sectors gives no estimate.
    gMonitor.ScanEstimatedTotal = sectors > 0 ? end * ElapsedMs / sectors : 0;
}

void ScanDisk::OnAllBlockProcessed(qint64 i64ProcessedBlocks)
{
    m_rangeDone = true;
    ProcessedVal->setText(QString::number(i64ProcessedBlocks));
}

// Runs on each tick of UpdateTimer and writes the two time values while a scan is being timed. The
// early return keeps a late tick from filling labels that OnScanFinish has emptied.
void ScanDisk::OnUpdateTime()
{
    ElapsedMs = ClockNow();
    if (!gMonitor.DiskTaskRunning || !m_timing)
        return;
    if (gMonitor.ScanEstimateBlocks > 0) {
        qint64 remaining = gMonitor.ScanEstimatedTotal - ElapsedMs;
        // A scan slower than its estimate would give a negative rest; 1000 ms is used in its place
        // and reads as 0 minutes.
        if (remaining < 0)
            remaining = 1000;
        RemTimeValLbl->setText(RemainingTimeText(remaining));
    }
    ElapsedValLbl->setText(ElapsedTimeText(ElapsedMs));
}

// Closes the scan on the page: empties the times, shows the outcome in InfoDlg, clears the
// estimates and tells the listeners. m_timing goes first so that OnUpdateTime leaves the emptied
// labels alone.
void ScanDisk::OnScanFinish(const QString &verdict)
{
    m_timing = false;
    for (QLabel *time : {ElapsedValLbl, RemTimeValLbl, TimeElapsedLbl, TimeReLbl})
        time->clear();
    // A requested stop is looked at before the verdict, so a stopped scan is reported as aborted
    // whatever the verdict says.
    if (gMonitor.DiskTaskStopRequested) {
        InfoDlg->HeaderLabel->setText(tr("Disk Scan"));
        InfoDlg->label->setText(tr("Disk scan aborted."));
        InfoDlg->label_2->setText(tr("Disk scan aborted by user."));
    } else if (verdict == QScanDriveThread::PassText()) {
        InfoDlg->HeaderLabel->setText(tr("Scan Completed"));
        InfoDlg->label->setText(tr("Scan Completed."));
        InfoDlg->label_2->clear();
    } else {
        // A failed scan says why: the disk could not be read, or how many
        // sectors failed.
        InfoDlg->HeaderLabel->setText(tr("Scan Failed"));
        InfoDlg->label->setText(tr("Scan Failed."));
        const QString reason = ScanThread->FailureReason();
        const qint64 bad = gMonitor.BadSectors.Count();
        // A reason from the thread goes before the count of bad sectors; with neither, the second
        // line stays empty.
        if (!reason.isEmpty())
            InfoDlg->label_2->setText(reason);
        else if (bad > 0)
            InfoDlg->label_2->setText(tr("%n bad sectors found.", nullptr, int(qMin<qint64>(bad, INT_MAX))));
        else
            InfoDlg->label_2->clear();
    }
    const QRect around = window()->geometry();
    InfoDlg->move(around.x() + (around.width() - InfoDlg->width()) / 2,
                  around.y() + (around.height() - InfoDlg->height()) / 2);
    InfoDlg->show();
    InfoDlg->raise();
    // Zeroed so that the first ticks of a next scan do not show a rest worked out from this one.
    gMonitor.ScanEstimateBlocks = 0;
    gMonitor.ScanEstimatedTotal = 0;
    // Sent last, so that the main window's OnFinishScanDisk starts with the estimates cleared and
    // the result window already shown.
    emit OnScanFinished();
}

void ScanDisk::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslateUi(this);
        // The captions only: the figures of the last scan stay as they were.
        SetCaptions();
        // Disk ids start at 0x80, so disk 2 is 0x82. If no drive has the id, gApp.SelectedDrive
        // stays as it was while the labels show an empty size and 0 sectors.
        const Drive *drive = DiskDriveOfId(0x80 + gMonitor.SelectedDiskNumber);
        if (drive)
            gApp.SelectedDrive = const_cast<Drive *>(drive);
        const qint64 total = TotalSectorsOf(drive);
        DiskSizeValLbl->setText(drive ? drive->GetSizeText() : QString());
        TotalBlkValLbl->setText(QString::number(total));
        // The caption widths depend on the language, so the sizes are applied again.
        SetDpiGeometry();
    }
    QWidget::changeEvent(event);
}
