/*
 * Runs the clone page: the user picks a source and a destination disk, a ThreadDriveClone copies,
 * and the page shows its progress and result. A source choice goes through ShowDiskDetails, which
 * refills the destination list without the source and drops any chosen target. ShowProgressView
 * then swaps the details for the ring and the remaining time, the worker's signals drive both, and
 * OnOk brings the details back once the worker has ended. The choice is shared through gApp and
 * gMonitor, and the target is kept as a drive id rather than a pointer. While the worker runs,
 * ShowDiskDetails changes nothing.
 */
#include "drive_monitor/mainwindow/CloneDisk.h"

#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "drive_monitor/MonitorState.h"
#include "drive_monitor/app/QuestionWidgets.h"
#include "drive_monitor/diskinfo/DiskInfo.h"
#include "drive_monitor/mainwindow/CloneWarning.h"
#include "drive_monitor/mainwindow/DriveLists.h"
#include "drive_monitor/mainwindow/PageLabels.h"
#include "drive_monitor/mainwindow/QRoundProgressBar.h"
#include "drive_monitor/tasks/ThreadDriveClone.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <climits>

namespace {

// Item values are drive numbers with this offset: value 130 is the disk with index 2.
constexpr int kFirstDiskNumber = 128;
// The destination entries' node id, beside the drive number.
constexpr int kDriveIdRole = Qt::UserRole + 1;

const char kGreyLabel[] = "QLabel {color : #474747;}";

// The folder replaces %1 in the path of the arrow picture; the rest of the sheet is the same at
// every scale.
QString ListSheet(const QString &folder)
{
    return QStringLiteral("QComboBox {color: #000000;border-radius: 0px;;background: white;selection-background-color: "
                          "#EBE8EC;}QComboBox::drop-down {subcontrol-origin: padding;subcontrol-position: top "
                          "right;width: 15px;border-left-width: 1px;border-left-color: #E0DFE1;border-left-style: "
                          "solid;border-top-right-radius: 0px;border-bottom-right-radius: 0px;background: "
                          "#FFFFFF;}QComboBox::down-arrow {image: url(:/images/Resources/%1/img_DownArrow.png);}"
                          "QComboBox QAbstractItemView { background: white; selection-background-color: #616161; "
                          "}QComboBox { border: 1px solid #e0d0e0;}")
        .arg(folder);
}

// The heading sizes and the caption's x of a language: source heading,
// destination heading, x of "Remaining Time".
struct LanguageGeometry
{
    QSize source, target;
    int captionX;
};

// The sizes are unscaled pixels; SetDpiGeometry multiplies them by the scale. A code without its
// own row gets the last one.
LanguageGeometry GeometryOfLanguage(const QString &code)
{
    if (code == QLatin1String("CN"))
        return {{171, 22}, {171, 28}, 440};
    if (code == QLatin1String("IT"))
        return {{170, 25}, {170, 26}, 480};
    if (code == QLatin1String("ES"))
        return {{140, 20}, {140, 26}, 480};
    if (code == QLatin1String("JA"))
        return {{111, 25}, {111, 31}, 480};
    return {{110, 22}, {110, 26}, 440};
}

// tr() takes its plural count as an int, so a larger count is passed as INT_MAX, and those digits
// are then replaced in the finished text. For 3000000000 sectors tr() writes "2147483647 sectors
// ..." and the replacement turns that into "3000000000 sectors ...". The translated form must
// therefore print the number with %n, in plain digits.
QString SectorNote(const QString &form, qint64 count)
{
    QString text = CloneDisk::tr(form.toLatin1().constData(), nullptr, int(qMin<qint64>(count, INT_MAX)));
    if (count > INT_MAX)
        text.replace(QString::number(INT_MAX), QString::number(count));
    return text;
}

} // namespace

// The order matters: the labels, frames and lists must exist before SetDpiGeometry and InitUi
// touch them, and the worker and the dialog before their signals are connected.
CloneDisk::CloneDisk(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("m_pCloneDiskwgt"));
    monitorpage::SetWhiteBackground(this);
    SourceFrame = monitorpage::FormWidget<QFrame>(this, "SourceFrame");
    DesitanionFrame = monitorpage::FormWidget<QFrame>(this, "DesitanionFrame");
    for (QFrame *frame : {SourceFrame, DesitanionFrame})
        frame->setFrameShape(QFrame::NoFrame);
    SourceDisk = monitorpage::FormLabel(SourceFrame, "SourceDisk");
    SourceComboBox = monitorpage::FormWidget<QComboBox>(SourceFrame, "SourceComboBox");
    SerialNuLabel = monitorpage::FormLabel(SourceFrame, "SerialNuLabel");
    ModelNLbl = monitorpage::FormLabel(SourceFrame, "ModelNLbl");
    FirmWareLbl = monitorpage::FormLabel(SourceFrame, "FirmWareLbl");
    CapacityLbl = monitorpage::FormLabel(SourceFrame, "CapacityLbl");
    SectorLbl = monitorpage::FormLabel(SourceFrame, "SectorLbl");
    DisknLbl = monitorpage::FormLabel(SourceFrame, "DisknLbl");
    InterfaceLBL = monitorpage::FormLabel(SourceFrame, "InterfaceLBL");
    TargetDiskLbl = monitorpage::FormLabel(DesitanionFrame, "TargetDiskLbl");
    DestinationComboBox = monitorpage::FormWidget<QComboBox>(DesitanionFrame, "DestinationComboBox");
    TargetSLbl = monitorpage::FormLabel(DesitanionFrame, "TargetSLbl");
    TargetModelLbl = monitorpage::FormLabel(DesitanionFrame, "TargetModelLbl");
    TargetFrmLbl = monitorpage::FormLabel(DesitanionFrame, "TargetFrmLbl");
    TargetCpaLbl = monitorpage::FormLabel(DesitanionFrame, "TargetCpaLbl");
    TargetSectorLBl = monitorpage::FormLabel(DesitanionFrame, "TargetSectorLBl");
    TargetDiskNoLbl = monitorpage::FormLabel(DesitanionFrame, "TargetDiskNoLbl");
    TargetInterfaceLbl = monitorpage::FormLabel(DesitanionFrame, "TargetInterfaceLbl");
    DiskDetailLbl = monitorpage::FormLabel(this, "DiskDetailLbl");
    ProgressLabel = monitorpage::FormWidget<QFrame>(this, "ProgressLabel");
    TimeLabel = monitorpage::FormLabel(this, "TimeLabel");
    TimeLabel2 = monitorpage::FormLabel(this, "TimeLabel2");
    TimeSpaceLbl = monitorpage::FormLabel(this, "TimeSpaceLbl");
    TimeSpaceLbl_2 = monitorpage::FormLabel(this, "TimeSpaceLbl_2");
    ExtraLbl = monitorpage::FormLabel(this, "ExtraLbl");
    FillerLbl = new QLabel(this);
    setWindowTitle(tr("Form"));

    // The ring's frame keeps its form size at every scale.
    ProgressLabel->setFocusPolicy(Qt::NoFocus);
    ProgressLabel->setFixedSize(210, 210);
    SetDpiGeometry();
    SourceComboBox->setEnabled(true);
    DestinationComboBox->setEnabled(true);
    InitUi();

    m_thread = std::make_unique<ThreadDriveClone>(gMonitor.DiskTaskRunning, gMonitor.DiskTaskStopRequested);
    ProgressBar = new QRoundProgressBar(ProgressLabel);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setFocusPolicy(Qt::NoFocus);
    ProgressBar->hide();
    // activated comes only from a user's pick, even of the row already shown; currentIndexChanged
    // also reports changes made by code. Picking another row raises both, so the slot runs twice
    // and has to give the same result each time.
    connect(SourceComboBox, QOverload<int>::of(&QComboBox::activated), this, &CloneDisk::OnActivatedSourceComboBox);
    connect(SourceComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CloneDisk::OnActivatedSourceComboBox);
    // Only activated is connected here, so filling or resetting the destination list from code
    // does not count as choosing a target.
    connect(DestinationComboBox, QOverload<int>::of(&QComboBox::activated), this,
            &CloneDisk::OnActivatedDestinationComboBox);
    connect(m_thread.get(), &ThreadDriveClone::SetProgressValue, this, &CloneDisk::OnSetProgressValue);
    connect(m_thread.get(), &ThreadDriveClone::OnCloningFinish, this, &CloneDisk::OnDriveCloneFinish);
    connect(m_thread.get(), &ThreadDriveClone::CloningFailed, this, &CloneDisk::OnCloningFailed);
    connect(m_thread.get(), &ThreadDriveClone::CloningAbort, this, &CloneDisk::OnCloningAbort);
    // The dialog has no parent, so Qt does not delete it with the page; the destroyed connection
    // below does that.
    InfoDlg = new InfoDialogClass(nullptr);
    InfoDlg->hide();
    connect(InfoDlg->OkButton, &QPushButton::clicked, this, &CloneDisk::OnOk);
    connect(this, &QObject::destroyed, InfoDlg, &QObject::deleteLater);
}

// Defined here, where ThreadDriveClone.h is included, because unique_ptr needs the complete type
// to delete the worker.
CloneDisk::~CloneDisk() = default;

// The lines of both disks that share one font, colour and alignment. SetDpiGeometry walks the same
// list but leaves out the two serial lines, which have a size of their own.
QList<QLabel *> CloneDisk::DetailLines() const
{
    return {SerialNuLabel, ModelNLbl,  FirmWareLbl,    CapacityLbl,     SectorLbl,       DisknLbl,
            InterfaceLBL,  TargetSLbl, TargetModelLbl, TargetFrmLbl,    TargetCpaLbl,    TargetSectorLBl,
            TargetDiskNoLbl, TargetInterfaceLbl};
}

// Puts back the bare captions and so wipes the values appended to them. After a language change
// ShowDiskDetails has to follow to write the source's values again.
void CloneDisk::SetStartTexts()
{
    DiskDetailLbl->setText(tr("Disk Details"));
    SourceDisk->setText(tr("Source Disk"));
    TargetDiskLbl->setText(tr("Target Disk"));
    DisknLbl->setText(tr("Disk Number \t: "));
    TargetDiskNoLbl->setText(tr("Disk Number \t: "));
    InterfaceLBL->setText(tr("Interface Type\t   : "));
    TargetInterfaceLbl->setText(tr("Interface Type\t   : "));
    ModelNLbl->setText(tr("Model Number : "));
    TargetModelLbl->setText(tr("Model Number : "));
    FirmWareLbl->setText(tr("Firmware Revision : "));
    TargetFrmLbl->setText(tr("Firmware Revision : "));
    CapacityLbl->setText(tr("Capacity           : "));
    TargetCpaLbl->setText(tr("Capacity           :  "));
    SectorLbl->setText(tr("Total Sector\t   : "));
    TargetSectorLBl->setText(tr("Total Sector\t   : "));
    SerialNuLabel->clear();
    TargetSLbl->clear();
    TimeLabel->clear();
    TimeLabel2->setText(tr("Remaining Time"));
}

// Sets fonts, sheets and texts, then builds the layouts and hides what the start view does not
// need. It runs once, from the constructor, because a widget takes only one layout.
void CloneDisk::InitUi()
{
    const QString folder = ClonePictureFolder(gMonitor.Scale);
    for (QComboBox *list : {SourceComboBox, DestinationComboBox}) {
        list->setFont(QFont(QStringLiteral("Segoe UI"), 8));
        // Without a picture folder the lists keep the style they inherit, as the sheet would have
        // no arrow picture to name.
        list->setStyleSheet(folder.isEmpty() ? QString() : ListSheet(folder));
    }
    DiskDetailLbl->setFont(QFont(QStringLiteral("Segoe UI"), 13));
    DiskDetailLbl->setStyleSheet(QStringLiteral("QLabel {color : #000000;}"));
    for (QLabel *heading : {SourceDisk, TargetDiskLbl}) {
        heading->setFont(QFont(QStringLiteral("Segoe UI SemiBold"), 10));
        heading->setStyleSheet(QLatin1String(kGreyLabel));
    }
    for (QLabel *line : DetailLines()) {
        line->setFont(QFont(QStringLiteral("Segoe UI"), 10));
        line->setStyleSheet(QLatin1String(kGreyLabel));
        line->setAlignment(Qt::AlignLeft);
    }
    TimeLabel->setAlignment(Qt::AlignRight);
    TimeLabel->setFont(QFont(QStringLiteral("Segoe UI"), 10));
    TimeLabel->setStyleSheet(QLatin1String(kGreyLabel));
    TimeLabel2->setFont(QFont(QStringLiteral("Segoe UI"), 8));
    TimeLabel2->setStyleSheet(QLatin1String(kGreyLabel));
    SetStartTexts();

    const float s = gMonitor.Scale;
    // The cast cuts the fraction off: 25 at scale 1.25 is 31.25 and becomes 31.
    const auto S = [s](int value) { return int(float(value) * s); };
    // Builds one disk's frame from top to bottom: heading and list in a row, the serial line, then
    // the other lines in a grid of two columns. Source and target share it so that both look
    // alike.
    const auto diskFrame = [&](QFrame *frame, QLabel *heading, QComboBox *list, QLabel *serial,
                               std::initializer_list<QLabel *> grid) {
        auto *column = new QVBoxLayout(frame);
        column->setContentsMargins(0, 0, 0, 0);
        auto *row = new QHBoxLayout;
        row->addWidget(heading);
        row->addWidget(list);
        // An empty label takes the spare width, which keeps the heading and the list at the left
        // edge.
        row->addWidget(new QLabel(frame), 1);
        column->addLayout(row);
        auto *serialColumn = new QVBoxLayout;
        serialColumn->setSpacing(S(2));
        serialColumn->setContentsMargins(0, 0, 0, 0);
        serialColumn->addWidget(serial);
        column->addLayout(serialColumn);
        auto *lines = new QGridLayout;
        lines->setSpacing(0);
        int cell = 0;
        for (QLabel *line : grid) {
            // The cell number gives row and column: of four lines, number 2 lands in row 1, column
            // 0, and number 3 beside it in column 1.
            lines->addWidget(line, cell / 2, cell % 2);
            ++cell;
        }
        column->addLayout(lines);
    };
    // The disk number and interface lines are left out of the grid on purpose of the view: every
    // view of this page keeps them hidden, though their texts are still written.
    diskFrame(SourceFrame, SourceDisk, SourceComboBox, SerialNuLabel, {ModelNLbl, FirmWareLbl, CapacityLbl, SectorLbl});
    diskFrame(DesitanionFrame, TargetDiskLbl, DestinationComboBox, TargetSLbl,
              {TargetModelLbl, TargetFrmLbl, TargetCpaLbl, TargetSectorLBl});

    // Three columns make up the page's middle: the two disk frames, the ring, and the time texts
    // centred between two stretching spacers.
    auto *left = new QVBoxLayout;
    left->setSpacing(0);
    left->addWidget(SourceFrame);
    left->addWidget(DesitanionFrame);
    left->addWidget(FillerLbl, 1);
    auto *right = new QVBoxLayout;
    right->setSpacing(0);
    right->addWidget(TimeSpaceLbl_2, 1);
    right->addWidget(TimeLabel);
    right->addWidget(TimeLabel2);
    right->addWidget(TimeSpaceLbl, 1);
    auto *middle = new QHBoxLayout;
    middle->setSpacing(0);
    middle->addLayout(left);
    middle->addWidget(ProgressLabel);
    middle->addLayout(right);
    auto *page = new QVBoxLayout(this);
    page->setSpacing(0);
    page->setContentsMargins(S(25), S(15), S(25), S(25));
    auto *top = new QLabel(this);
    top->setFixedHeight(S(10));
    page->addWidget(top);
    page->addWidget(DiskDetailLbl);
    page->addLayout(middle);
    // Takes the height left over below the content, so the columns stay at the top when the window
    // grows.
    page->addWidget(ExtraLbl, 1);

    // The start view has a source but no target and no copy, so the target's lines and everything
    // that belongs to the progress view begin hidden.
    for (QWidget *hidden : std::initializer_list<QWidget *>{TargetDiskNoLbl, TargetFrmLbl, TargetModelLbl,
                                                             TargetInterfaceLbl, TargetCpaLbl, TargetSectorLBl,
                                                             TargetSLbl, TimeSpaceLbl_2, TimeSpaceLbl, ProgressLabel,
                                                             TimeLabel, TimeLabel2, DisknLbl, InterfaceLBL})
        hidden->hide();
    ExtraLbl->show();
}

// Applies the scale and the language to the fixed sizes. It only sets sizes and positions, so it
// can run again, as it does after a language change.
void CloneDisk::SetDpiGeometry()
{
    const float s = gMonitor.Scale;
    const auto S = [s](int value) { return int(float(value) * s); };
    const LanguageGeometry language = GeometryOfLanguage(gMonitor.LanguageCode());
    // From scale 1.5 the headings get two more pixels in height: a 22 pixel heading becomes 33 + 2
    // = 35.
    const int headingExtra = s >= 1.5f ? 2 : 0;
    for (QLabel *line : DetailLines()) {
        if (line != SerialNuLabel && line != TargetSLbl)
            line->setFixedHeight(S(20));
    }
    DiskDetailLbl->setFixedHeight(S(30));
    for (QLabel *serial : {SerialNuLabel, TargetSLbl})
        serial->setFixedSize(S(350), S(22));
    for (QComboBox *list : {SourceComboBox, DestinationComboBox})
        list->setFixedSize(S(200), S(22));
    SourceDisk->setFixedSize(S(language.source.width()), S(language.source.height()) + headingExtra);
    TargetDiskLbl->setFixedSize(S(language.target.width()), S(language.target.height()) + headingExtra);
    TimeLabel->setFixedSize(S(150), S(25));
    TimeLabel2->setFixedSize(S(150), S(20));
    TimeLabel2->move(S(language.captionX), TimeLabel2->y());
}

// ---------------------------------------------------------------------------
// The choice

Drive *CloneDisk::CloneTargetDrive() const
{
    // The drive is looked up by its id on every call, so no pointer is kept while the drive list
    // changes. Index 0 is the "Select Destination" row and means no target; callers test for null.
    return CloneTargetIndex == 0 ? nullptr : DiskDriveOfId(CloneTargetId);
}

// Takes the chosen source row over into the shared state, writes the source's lines and starts the
// destination choice afresh.
void CloneDisk::ShowDiskDetails()
{
    // A running copy keeps its disks and its progress view, whatever a
    // device refresh does to the lists meanwhile.
    if (m_thread->isRunning())
        return;
    // currentIndex() is -1 when no row is selected; the first row is used then.
    const int index = qMax(0, SourceComboBox->currentIndex());
    const int value = SourceComboBox->itemData(index, Qt::UserRole).toInt();
    const QString text = SourceComboBox->itemText(index);
    gMonitor.SurfaceScanActive = false;
    gMonitor.SmartSerialText.clear();
    gMonitor.SmartFirmwareText.clear();
    gMonitor.SmartModelText.clear();
    // The shared state holds the disk's index, not its drive number: value 130 is stored as 2.
    gMonitor.SelectedDiskNumber = value - kFirstDiskNumber;

    // The row's drive id comes from CloneDriveIdByEntry; a row missing there is looked up by its
    // item value instead.
    Drive *source = DiskDriveOfId(CloneDriveIdByEntry.value(index, value));
    gApp.SelectedDrive = source;
    const DiskRecord *disk = source ? source->Disk() : nullptr;
    // OnSetProgressValue measures the copy against this sector count.
    if (disk)
        CloneSourceSectors = disk->SectorCount;
    // The record gives the identity texts and the Drive the sizes. They are looked up separately
    // and either may be missing, hence the two tests.
    if (const monitor::DiskInfoRecord *record = DiskInfoOfNumber(value)) {
        DisknLbl->setText(tr("Disk Number \t: ") + QString::number(value - kFirstDiskNumber));
        InterfaceLBL->setText(tr("Interface Type\t   : ")
                              + (record->InterfaceType.isEmpty() ? tr("ATA Disk") : record->InterfaceType));
        // A disk without a serial number shows the kernel's model in its place.
        SerialNuLabel->setText(tr("Serial: ")
                               + (record->SerialNumber.isEmpty() ? record->WmicModel : record->SerialNumber));
        ModelNLbl->setText(tr("Model Number\t: ") + (record->Model.isEmpty() ? tr("Not Available") : record->Model));
        FirmWareLbl->setText(tr("Firmware Revision : ")
                             + (record->FirmwareVersion.isEmpty() ? tr("Not Available") : record->FirmwareVersion));
    }
    if (disk) {
        CapacityLbl->setText(tr("Capacity\t: ") + source->GetSizeText());
        SectorLbl->setText(tr("Total Sector\t   : ") + QString::number(disk->SectorCount));
    }
    // Refilled for each source, because the list leaves the source disk out.
    FillDestinationCombo(text, value);
    for (QWidget *hidden : std::initializer_list<QWidget *>{TargetSLbl, TargetModelLbl, TargetFrmLbl, TargetCpaLbl,
                                                             TargetSectorLBl, TargetDiskNoLbl, TargetInterfaceLbl,
                                                             ProgressLabel, TimeLabel, TimeLabel2, TimeSpaceLbl,
                                                             TimeSpaceLbl_2, DisknLbl, InterfaceLBL})
        hidden->hide();
    for (QWidget *shown : std::initializer_list<QWidget *>{ExtraLbl, FirmWareLbl, ModelNLbl, CapacityLbl, SectorLbl,
                                                            DestinationComboBox, SourceComboBox})
        shown->show();
    DestinationComboBox->setCurrentIndex(0);
    // setCurrentIndex() above does not reach the destination slot, which listens to activated
    // only, so the remembered target is cleared by hand.
    CloneTargetIndex = 0;
    CloneTargetId = 0;
}

// Rebuilds the list from gApp.DriveList. Row 0 is the prompt, which is why index 0 means "no
// target" throughout the page, and the drives follow in list order.
void CloneDisk::FillDestinationCombo(const QString &, int sourceValue)
{
    DestinationComboBox->clear();
    gMonitor.SelectDestinationText = tr("Select Destination");
    DestinationComboBox->addItem(QIcon(), gMonitor.SelectDestinationText);
    // Shown as the closed list's text, without a row when opened.
    DestinationComboBox->setItemData(0, QSize(0, 0), Qt::SizeHintRole);
    for (Drive *drive = gApp.DriveList; drive; drive = drive->Next) {
        // Only whole fixed and removable disks can be a destination.
        if (drive->Kind != DriveKindFixedDisk && drive->Kind != DriveKindRemovableDisk)
            continue;
        RefreshDiskNode(drive);
        const CloneListEntry entry = CloneListEntryOf(drive);
        // The source is recognised by its drive number, so a disk cannot be chosen as its own
        // target.
        if (entry.value == sourceValue)
            continue;
        DestinationComboBox->addItem(QIcon(), entry.text, entry.value);
        // The number goes into Qt::UserRole through addItem and the drive id into a second role;
        // OnActivatedDestinationComboBox reads both back.
        DestinationComboBox->setItemData(DestinationComboBox->count() - 1, int(drive->Id), kDriveIdRole);
    }
}

// Clearing the list raises currentIndexChanged with -1 and no rows left; the count test stops that
// from counting as a choice. The signal goes out before the details are rebuilt, so its receivers
// act first.
void CloneDisk::OnActivatedSourceComboBox(int index)
{
    if (SourceComboBox->count() == 0)
        return;
    emit ComboboxIndexChange(index);
    ShowDiskDetails();
}

// Remembers the target and prepares its lines. The parameter is not used: the list's current index
// is the one that counts.
void CloneDisk::OnActivatedDestinationComboBox(int)
{
    CloneTargetIndex = DestinationComboBox->currentIndex();
    // The prompt in row 0, or no row at all (-1), takes the target back; 0 is stored in both cases
    // so that CloneTargetDrive gives null.
    if (CloneTargetIndex <= 0) {
        CloneTargetIndex = 0;
        CloneTargetId = 0;
        return;
    }
    const int value = DestinationComboBox->currentData(Qt::UserRole).toInt();
    gMonitor.SmartSerialText.clear();
    gMonitor.SmartFirmwareText.clear();
    gMonitor.SmartModelText.clear();
    gMonitor.SelectedDiskNumber = value - kFirstDiskNumber;
    // Must be set before CloneTargetDrive is called, which looks the drive up by this id and by
    // CloneTargetIndex above.
    CloneTargetId = DestinationComboBox->currentData(kDriveIdRole).toInt();
    const Drive *target = CloneTargetDrive();
    if (const monitor::DiskInfoRecord *record = DiskInfoOfNumber(value)) {
        TargetDiskNoLbl->setText(tr("Disk Number \t: ") + QString::number(value - kFirstDiskNumber));
        TargetInterfaceLbl->setText(tr("Interface Type\t   : ")
                                    + (record->InterfaceType.isEmpty() ? tr("ATA Disk") : record->InterfaceType));
        TargetSLbl->setText(tr("Serial: ")
                            + (record->SerialNumber.isEmpty() ? record->WmicModel : record->SerialNumber));
        TargetModelLbl->setText(tr("Model Number\t: ")
                                + (record->Model.isEmpty() ? tr("Not Available") : record->Model));
        TargetFrmLbl->setText(tr("Firmware Revision : ")
                              + (record->FirmwareVersion.isEmpty() ? tr("Not Available") : record->FirmwareVersion));
    }
    const DiskRecord *disk = target ? target->Disk() : nullptr;
    const DiskIdentity *identity = disk ? disk->Identity : nullptr;
    // For a fixed disk the identity's serial and firmware replace the record's texts written
    // above, but only when it has a serial. A removable disk's firmware is always given as not
    // available.
    if (target && target->Kind == DriveKindFixedDisk && identity && !identity->GetSerial().isEmpty()) {
        TargetSLbl->setText(tr("Serial: ") + identity->GetSerial());
        TargetFrmLbl->setText(tr("Firmware Revision : ")
                              + (identity->GetFirmware().isEmpty() ? tr("Not Available") : identity->GetFirmware()));
    } else if (target && target->Kind == DriveKindRemovableDisk) {
        TargetFrmLbl->setText(tr("Firmware Revision : ") + tr("Not Available"));
    }
    if (disk) {
        TargetCpaLbl->setText(tr("Capacity\t: ") + target->GetSizeText());
        TargetSectorLBl->setText(tr("Total Sector\t   : ") + QString::number(disk->SectorCount));
    }
    // The target's lines now hold their texts but are not shown by this method; OnOk shows them
    // after a copy.
    FillerLbl->show();
    ExtraLbl->show();
}

// ---------------------------------------------------------------------------
// The copy

void CloneDisk::ShowProgressView()
{
    // Cleared for the new copy, or the finish of an earlier one would make OnOk wait for a worker
    // that is still copying.
    m_finishSeen = false;
    for (QWidget *hidden : std::initializer_list<QWidget *>{FillerLbl, DisknLbl, FirmWareLbl, InterfaceLBL, ModelNLbl,
                                                             CapacityLbl, SectorLbl, TargetDiskNoLbl, TargetFrmLbl,
                                                             TargetModelLbl, TargetInterfaceLbl, TargetCpaLbl,
                                                             TargetSectorLBl, SourceComboBox, DestinationComboBox})
        hidden->hide();
    for (QWidget *shown : std::initializer_list<QWidget *>{ExtraLbl, ProgressLabel, TimeLabel, TimeLabel2,
                                                            TimeSpaceLbl_2, TimeSpaceLbl})
        shown->show();
    ProgressBar->show();
    // The ring runs in percent, matching the 0 to 100 that RingValue returns, and fills the fixed
    // 210 pixel frame.
    ProgressBar->setMinimum(0.0);
    ProgressBar->setMaximum(100.0);
    ProgressBar->setValue(0);
    ProgressBar->SetStartAngle(-135.0);
    ProgressBar->SetDecimalCount(0);
    ProgressBar->setGeometry(0, 0, 210, 210);
}

// Whole hours from one hour up, else whole minutes, both rounded down: 5400000 ms gives "1 hours"
// and 3599999 ms gives "59 minutes". Anything below a minute, negative values included, is raised
// to "1 minutes".
QString CloneDisk::RemainingTimeText(qint64 remainingMs)
{
    const qint64 t = remainingMs > 60000 ? remainingMs : 60000;
    const qint64 hours = t / 3600000;
    if (hours != 0)
        return QString::number(hours) + tr(" hours");
    return QString::number(t / 60000) + tr(" minutes");
}

// Percent of the source copied, from 0 to 100. Multiplying first keeps the fraction that integer
// division would lose: 500 of 2000 sectors is 50000 / 2000 = 25, while 500 / 2000 would be 0. An
// unknown size or position gives 0, which also rules out a division by zero.
int CloneDisk::RingValue(qint64 position, qint64 sourceSectors)
{
    if (sourceSectors <= 0 || position <= 0)
        return 0;
    return int(qMin<qint64>(100, position * 100 / sourceSectors));
}

// The remaining time is shown even when the source's size is unknown; only the ring then stays
// where it is.
void CloneDisk::OnSetProgressValue(qint64 position, qint64 remaining)
{
    TimeLabel->setText(RemainingTimeText(remaining));
    // Without the source's size there is nothing to measure against.
    if (CloneSourceSectors <= 0)
        return;
    ProgressBar->setValue(RingValue(position, CloneSourceSectors));
    ProgressBar->update();
}

// The dialog has no parent and so lives in screen coordinates; the page's corner is mapped to them
// before centring.
void CloneDisk::CentreInfoOnPage()
{
    monitorpage::CenterWidgetOnRect(InfoDlg, QRect(mapToGlobal(QPoint(0, 0)), size()));
}

// Only announces the stop. m_finishSeen stays as it is, so an OK pressed while the worker still
// runs does not bring the details back yet.
void CloneDisk::OnCloningAbort()
{
    CentreInfoOnPage();
    InfoDlg->HeaderLabel->setText(tr("Abort Clone"));
    InfoDlg->label->setText(tr("Cloning Aborted."));
    InfoDlg->show();
}

// Writes the failure texts, which OnDriveCloneFinish leaves alone when the worker reports a
// failure. The signal is emitted before the dialog appears.
void CloneDisk::OnCloningFailed()
{
    emit CloningProcesFailed();
    CentreInfoOnPage();
    InfoDlg->HeaderLabel->setText(tr("Cloning Failed"));
    InfoDlg->label->setText(tr("Unable to write on destination disk."));
    // The worker's own sentence says why; without one the usual advice.
    const QString reason = m_thread->FailureReason();
    InfoDlg->label_2->setText(reason.isEmpty() ? tr("Select other destination disk.") : reason);
    InfoDlg->show();
}

// Ends the copy in one of three ways, tested in this order: failed, stopped, complete. The dialog
// is shown and OnCloneFinish emitted in all three.
void CloneDisk::OnDriveCloneFinish()
{
    // Set before the dialog is shown, so that its OK button finds the end already noted and OnOk
    // waits for the worker instead of returning.
    m_finishSeen = true;
    CentreInfoOnPage();
    // A failure outranks a stop: what was written may not have reached the
    // disk.
    if (m_thread->CloneFailed()) {
        // The texts of OnCloningFailed stay.
    } else if (gMonitor.DiskTaskStopRequested || m_thread->CopiedSectors() <= 0) {
        // A copy that moved no sector is reported as stopped too, even without a stop request, so
        // that it never counts as complete.
        InfoDlg->HeaderLabel->setText(tr("Clone Disk"));
        InfoDlg->label->setText(tr("Cloning aborted."));
        InfoDlg->label_2->setText(tr("Cloning process aborted by the user."));
    } else {
        TimeLabel->clear();
        InfoDlg->HeaderLabel->setText(tr("Clone Disk"));
        // RingValue rounds down, so the last report may leave the ring short: 999 of 1000 sectors
        // is 99. A complete copy sets it to 100 itself.
        ProgressBar->setValue(100);
        ProgressLabel->update();
        InfoDlg->label->setText(tr("Disk Cloning complete."));
        // A copy with bad sectors still counts as complete; the number of unreadable and
        // unwritable sectors is added to the sentence when it is above zero.
        QStringList details{tr("Disk cloning process completed successfully.")};
        if (m_thread->UnreadableSectors() > 0)
            details << SectorNote(QStringLiteral("%n sectors could not be read and were written as zeros."),
                                  m_thread->UnreadableSectors());
        if (m_thread->UnwritableSectors() > 0)
            details << SectorNote(QStringLiteral("%n sectors could not be written."), m_thread->UnwritableSectors());
        InfoDlg->label_2->setText(details.join(QLatin1Char(' ')));
    }
    InfoDlg->show();
    emit OnCloneFinish();
}

// Answers the OK button of every message this page shows, so it must first find out whether the
// copy is really over.
void CloneDisk::OnOk()
{
    TimeLabel->clear();
    if (m_finishSeen) {
        // The worker has told its end and only returns from its run.
        m_thread->wait();
    } else if (gMonitor.DiskTaskRunning || m_thread->isRunning()) {
        // The message came before the worker's end, or another disk task is running: the progress
        // view stays, and DiskCloneFinished is not emitted.
        return;
    }
    // The end has been dealt with; a later OK must not rely on it again.
    m_finishSeen = false;
    // Brings back the lists and the source's lines, and now the target's as well, which stay
    // hidden while the disks are being chosen.
    for (QWidget *shown : std::initializer_list<QWidget *>{DestinationComboBox, TargetDiskLbl, DiskDetailLbl,
                                                            SourceComboBox, SourceDisk, SerialNuLabel, ModelNLbl,
                                                            FirmWareLbl, CapacityLbl, SectorLbl, TargetSLbl,
                                                            TargetModelLbl, TargetFrmLbl, TargetCpaLbl, TargetSectorLBl})
        shown->show();
    for (QWidget *hidden : std::initializer_list<QWidget *>{ProgressLabel, TimeLabel, TimeLabel2, TimeSpaceLbl,
                                                             TimeSpaceLbl_2, DisknLbl, InterfaceLBL, TargetDiskNoLbl,
                                                             TargetInterfaceLbl})
        hidden->hide();
    // Comes last, when the worker has ended and the page shows its details again.
    emit DiskCloneFinished();
}

// Rewrites the page in the new language. The order counts: the captions first, then the list
// entries, then ShowDiskDetails, which appends the values to the captions and refills the
// destination list, and last the sizes, as the headings differ in width by language.
void CloneDisk::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        setWindowTitle(tr("Form"));
        SetStartTexts();
        gMonitor.SelectDestinationText = tr("Select Destination");
        if (DestinationComboBox->count() > 0) {
            // Needed for a running copy: ShowDiskDetails then returns at once and does not rebuild
            // the list with the new prompt.
            DestinationComboBox->setItemText(0, gMonitor.SelectDestinationText);
            DestinationComboBox->setItemIcon(0, QIcon());
        }
        // The source entries' texts in the new language ("Disk Drive n").
        for (int entry = 0; entry < SourceComboBox->count(); ++entry) {
            // A row whose drive is no longer found keeps its old text.
            if (const Drive *drive = DiskDriveOfId(CloneDriveIdByEntry.value(entry, 0)))
                SourceComboBox->setItemText(entry, CloneListEntryOf(drive).text);
        }
        ShowDiskDetails();
        SetDpiGeometry();
    }
    // The base class gets every event, the handled language change included.
    QWidget::changeEvent(event);
}
