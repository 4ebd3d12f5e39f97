/*
 * Lists the disk and volumes of one opened virtual-machine image as a two-level tree and turns a
 * click on a row into gApp.SelectedDrive, the entry a scan starts from. Work runs in a fixed
 * order: ResetForImage switches the application's modes to the image, SetImagePath stores the
 * path, and LoadImagePartitions opens the image, fills the tree from gApp.DriveList and then
 * reports damage. A row keeps its drive's Id as text and no pointer, so GetVirtualDrive searches
 * the list again on each click. IsPartitionSelected then checks that choice and unlocks a
 * BitLocker volume, and OnBackPage undoes the image mode.
 */
#include "raid_vm/VirtualMachineDriveWindow.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "core/window/WindowHelpers.h"
#include "disk/DriveRecords.h"
#include "disk/VirtualMachineDisk.h"
#include "disk/VmClusterImages.h"
#include "platform/RawDevice.h"
#include "raid_vm/SourcePageLook.h"
#include "raid_vm/VirtualSourceClose.h"
#include "raid_vm/engine/VmImageDrives.h"
#include "ui/kit/CustomHeader.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/KitList.h"
#include "ui/kit/KitStyles.h"
#include "ui/kit/ListPagePresses.h"
#include "ui/kit/LostBackButton.h"
#include "ui/kit/MsgIconKind.h"
#include "ui/kit/PageHost.h"
#include "ui/kit/PageShell.h"
#include "ui/kit/ResultViews.h"
#include "ui/setup/BitLockerUnlockFlow.h"

#include <QCheckBox>
#include <QDateTime>
#include <QEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>

namespace {

using namespace source_page;

// These indices tie three places together: the header texts in RetranslatePage, the row texts in
// FillDriveList and the Id lookup in GetVirtualDrive. ColumnCount has to stay last, because it
// sizes the header and bounds the loop that dresses each row.
enum Column { ColumnDrive = 0, ColumnId, ColumnType, ColumnKind, ColumnFs, ColumnSize, ColumnVirtualType, ColumnCount };

// Read once per FillDriveList call, so the picture follows the theme in force when the rows are
// built. A theme other than Light and Dark gets the Rainbow picture, which has a different file
// name as well as a different folder.
QString RowIconPath()
{
    switch (gApp.Theme) {
    case ThemeLight: return QStringLiteral(":/images/Res/Light/img_Drive.png");
    case ThemeDark: return QStringLiteral(":/images/Res/Dark/img_Drive.png");
    default: return QStringLiteral(":/images/Res/Rainbow/img_DriveforVM.png");
    }
}

} // namespace

// BuildPageLayout has to run before ConnectSignals, which connects the widgets created there. The
// frameless hint is added to the existing window flags, so the others are kept.
VirtualMachineDriveWindow::VirtualMachineDriveWindow(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("VirtualMachineDriveWidget"));
    BuildPageLayout();
    ConnectSignals();
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setWindowTitle(QString());
}

// Creates the widgets first and calls RetranslatePage and the theme setters last, since those
// dereference the labels, button, tree and header made here without a null check.
void VirtualMachineDriveWindow::BuildPageLayout()
{
    m_pMaximizedSpacer = CreateMaximizedSpacer(this);
    m_pMaximizedSpacer->setFixedHeight(Scaled(1));

    m_pBackButton = new MyButton(this);
    m_pBackButton->setFont(Roboto(9));

    m_pTitleLabel = new QLabel(this);
    m_pTitleLabel->setFont(Roboto(16));
    m_pTitleLabel->setFixedHeight(Scaled(30));
    m_pTitleLabel->setAlignment(Qt::AlignCenter);

    m_pDescriptionLabel = new QLabel(this);
    m_pDescriptionLabel->setFont(Roboto(10));
    m_pDescriptionLabel->setWordWrap(true);

    m_pDriveTree = new MyTreeWidget(this);
    m_pDriveTree->setFrameShape(QFrame::NoFrame);
    // ColumnId, ColumnKind and ColumnVirtualType are passed apart from the four columns that get a
    // width. Their texts are still filled in for each row, and ColumnId must be, because the click
    // handler reads it.
    m_pTreeHeader = InstallListHeader(m_pDriveTree, ColumnCount, {ColumnId, ColumnKind, ColumnVirtualType},
                                      {{ColumnDrive, 300}, {ColumnType, 150}, {ColumnFs, 150}, {ColumnSize, 120}});
    m_pDriveTree->setUniformRowHeights(true);
    m_pDriveTree->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_pDriveTree->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_pDriveTree->setTextElideMode(Qt::ElideMiddle);
    m_pDriveTree->setFocusPolicy(Qt::WheelFocus);
    m_pDriveTree->setFont(Roboto(10));
    m_pDriveTree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pTreeHeader->setCascadingSectionResizes(false);
    StyleHeaderTexts(m_pDriveTree, ColumnCount, Roboto(10), QBrush(Qt::white));

    auto *content = new QGridLayout;
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(0);
    content->addWidget(m_pBackButton, 0, 0, Qt::AlignLeft);
    content->addWidget(m_pTitleLabel, 1, 0);
    // Grid rows 2, 4 and 6 hold no widget and act as gaps. Row 5, the tree, takes whatever height
    // is left, while row 6 keeps a strip free below it: 200 at scale 1, 300 at scale 1.5.
    content->setRowMinimumHeight(2, Scaled(30));
    content->addWidget(m_pDescriptionLabel, 3, 0);
    content->setRowMinimumHeight(4, Scaled(10));
    content->addWidget(m_pDriveTree, 5, 0);
    content->setRowStretch(5, 1);
    content->setRowMinimumHeight(6, Scaled(200));

    PlaceSourcePageContent(this, m_pMaximizedSpacer, content);
    RetranslatePage();
    SetThemePalette();
    SetThemeButtonStyle();
    SetThemeListStyle();
}

void VirtualMachineDriveWindow::ConnectSignals()
{
    ConnectListPresses(this, m_pTreeHeader, m_pDriveTree);
    connect(m_pDriveTree, &QTreeWidget::itemClicked, this, &VirtualMachineDriveWindow::GetVirtualDrive);
    connect(m_pBackButton, &QPushButton::clicked, this, &VirtualMachineDriveWindow::OnBackPage);
    connect(m_pBackButton, &MyButton::MousePressed, this, [] { RaiseVisibleTopWindows(); });
}

// Runs once while the page is built and again on each language change. It sets the fixed texts
// only; the words inside the rows come from FillDriveList and DiskRowType when the tree is filled.
void VirtualMachineDriveWindow::RetranslatePage()
{
    setWindowTitle(QString());
    m_pTitleLabel->setText(tr("Select Partition"));
    m_pDescriptionLabel->setText(tr("Select partition to scan and recover files."));
    // The wrapped description gets more height in languages other than English. Scaled truncates,
    // so at scale 1.25 the heights are 37 (from 37.5) for English and 50 for the others.
    m_pDescriptionLabel->setFixedHeight(Scaled(ActiveLanguage() == LanguageEN ? 30 : 40));
    m_pBackButton->setToolTip(tr("Go back"));
    SetBackButtonText();
    if (QTreeWidgetItem *header = m_pDriveTree->headerItem()) {
        header->setText(ColumnDrive, QStringLiteral("       ") + tr("Drive"));
        header->setText(ColumnId, QStringLiteral("ID"));
        header->setText(ColumnType, QStringLiteral("    ") + tr("Type"));
        header->setText(ColumnKind, QStringLiteral("    "));
        header->setText(ColumnFs, QStringLiteral("    ") + tr("File System"));
        header->setText(ColumnSize, QStringLiteral("    ") + tr("Size"));
        header->setText(ColumnVirtualType, QStringLiteral("VirtualType"));
    }
}

void VirtualMachineDriveWindow::SetBackButtonText()
{
    ApplyLostBackButtonText(m_pBackButton, tr("Back"), false);
}

void VirtualMachineDriveWindow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        RetranslatePage();
    QWidget::changeEvent(event);
}

void VirtualMachineDriveWindow::SetThemePalette()
{
    SetThemeTitleGrey(m_pTitleLabel, m_pDescriptionLabel);
}

void VirtualMachineDriveWindow::SetThemeButtonStyle()
{
    m_pBackButton->setStyleSheet(LostScreenBackStyle());
}

void VirtualMachineDriveWindow::SetThemeListStyle()
{
    SetThemeListLook(m_pDriveTree);
}

void VirtualMachineDriveWindow::SetPageIndex(int) {}

void VirtualMachineDriveWindow::ConfirmClose()
{
    ConfirmVirtualSourceClose(this, false);
}

// The three modes are set together so that the image is the only source left switched on.
// VmImageMode being 1 is also what OnBackPage tests before it undoes the image state.
void VirtualMachineDriveWindow::ResetForImage()
{
    m_pDriveTree->clear();
    gApp.VirtualRaidMode = 0;
    gApp.VmImageMode = 1;
    gApp.ImageFileMode = 0;
    FreeVmPartitionRecords();
}

// Only stores the path; nothing is opened until LoadImagePartitions, which returns early when the
// path is empty.
void VirtualMachineDriveWindow::SetImagePath(const QString &path)
{
    m_imagePath = path;
}

void VirtualMachineDriveWindow::ShowInvalidFile()
{
    gApp.DialogParent = MainWindowWidget();
    // The reader's own sentence when it gave one (an encrypted image, a
    // backing file it will not open).
    const QString why = VmImageOpenProblem();
    gApp.ShowSmallMessageDlg(MsgIconInformation, tr("Invalid File"),
                             why.isEmpty() ? tr("Invalid or corrupted virtual machine image. Select a valid image to recover data.")
                                           : why,
                             1, MainWindowArea(), MainWindowWidget());
}

void VirtualMachineDriveWindow::ShowCorruptImage()
{
    gApp.DialogParent = MainWindowWidget();
    gApp.ShowMediumMessageDlg(MsgIconInformation, tr("Corrupt Image"), tr("Corrupt Virtual Machine image."),
                              tr("Select virtual disk and click 'Scan' to search for lost partitions."),
                              MainWindowArea(), MainWindowWidget());
}

// The tree is emptied before the image is opened, so an invalid file leaves no rows from an
// earlier image. The sizes are stored before FillDriveList because the disk row's type text and
// tooltip read m_missingBytes.
void VirtualMachineDriveWindow::LoadImagePartitions()
{
    gApp.DialogParent = MainWindowWidget();
    m_pDriveTree->clear();
    // Reached without a mount (no image chosen): nothing to open or report.
    if (m_imagePath.isEmpty())
        return;
    const VmImageLoadResult result = LoadVmImageDrives(m_imagePath);
    // Shifting left by 9 multiplies by 512, the bytes in a sector: 2097152 sectors give 1073741824
    // bytes, which is 1 GiB.
    m_diskBytes = VmDiskSectors() << 9;
    m_missingBytes = result.missingBytes;
    if (result.status == VmImageLoad::InvalidFile) {
        ShowInvalidFile();
        return;
    }
    // The rows are added before any notice appears. With NoPartition this matters, since the
    // notice asks the user to select the virtual disk, whose row should already be there.
    FillDriveList();
    // One notice for a damaged dynamic disk that left no partition as well.
    if (result.dynamicHeaderMissing || result.status == VmImageLoad::NoPartition)
        ShowCorruptImage();
    else if (result.missingBytes > 0)
        ShowMissingPart(result.missingBytes);
}

void VirtualMachineDriveWindow::ShowMissingPart(qint64 bytes)
{
    gApp.DialogParent = MainWindowWidget();
    gApp.ShowSmallMessageDlg(MsgIconInformation, tr("Damaged Image"),
                             tr("%1 of this virtual disk lie outside its file and cannot be read.")
                                     .arg(GlobalApp::FormatSize(quint64(bytes)))
                                 + QLatin1Char('\n') + tr("The volumes listed can still be scanned."),
                             1, MainWindowArea(), MainWindowWidget());
}

// Builds the disk row's type from up to three parts joined by " - ": the fixed words, a word for
// the image type, and the missing size. A dynamic VHD with missing data reads "Virtual Disk -
// Dynamic - " followed by the size and "missing". Image types without a word, such as 1, skip the
// middle part.
QString VirtualMachineDriveWindow::DiskRowType() const
{
    QString type = QStringLiteral("   ") + tr("Virtual Disk");
    QString word;
    // The formats number their kinds differently: Dynamic is 1 in VdiImageType but 3 in
    // VhdDiskType, and 2 means Static in the first and Fixed in the second. The two sets of values
    // can't be swapped.
    switch (gApp.VmImageType) {
    case 2:
        word = gApp.VdiImageType == 1 ? tr("Dynamic") : gApp.VdiImageType == 2 ? tr("Static") : tr("Invalid File");
        break;
    case 3:
        word = gApp.VhdDiskType == 2 ? tr("Fixed") : gApp.VhdDiskType == 3 ? tr("Dynamic") : tr("Invalid File");
        break;
    case 4:
        word = tr("Dynamic");
        break;
    case 5:
        // The reads give the image's current state, never a snapshot's.
        if (const int snapshots = VmImageSnapshots().size(); snapshots > 0)
            word = snapshots == 1 ? tr("1 internal snapshot (the current state is read)")
                                  : tr("%1 internal snapshots (the current state is read)").arg(snapshots);
        break;
    default:
        break;
    }
    if (!word.isEmpty())
        type += QStringLiteral(" - ") + word;
    // A disk whose files end before its data does says how much is missing.
    if (m_missingBytes > 0)
        type += QStringLiteral(" - ") + tr("%1 missing").arg(GlobalApp::FormatSize(quint64(m_missingBytes)));
    return type;
}

// Makes one pass over gApp.DriveList and relies on its order: a volume goes under the last image
// disk met before it, and a volume met before any disk is skipped. Rows are appended without
// clearing, so the caller empties the tree first.
void VirtualMachineDriveWindow::FillDriveList()
{
    const QSize iconSize(Scaled(26), Scaled(26));
    const QSize rowSize(Scaled(32), Scaled(32));
    const QIcon icon(RowIconPath());
    m_pDriveTree->setIconSize(iconSize);
    const auto dress = [&](QTreeWidgetItem *item) {
        for (int column = 0; column < ColumnCount; ++column) {
            item->setSizeHint(column, rowSize);
            item->setFont(column, Roboto(10));
        }
        item->setTextAlignment(ColumnSize, Qt::AlignRight | Qt::AlignVCenter);
        item->setIcon(ColumnDrive, icon);
    };
    QString diskName;
    switch (gApp.VmImageType) {
    case 1: diskName = tr("VMware"); break;
    case 2: diskName = tr("VirtualBox"); break;
    case 3: diskName = tr("VirtualPC"); break;
    case 4: diskName = tr("Hyper-V"); break;
    case 5: diskName = tr("QEMU"); break;
    default: break;
    }
    QTreeWidgetItem *top = nullptr;
    for (const Drive *d = gApp.DriveList; d; d = d->Next) {
        if (d->Kind == DriveKindFixedDisk && IsVmImageDisk(*d)) {
            top = new QTreeWidgetItem(m_pDriveTree);
            dress(top);
            top->setText(ColumnDrive, diskName);
            // This decimal text is the row's only link to its drive entry; GetVirtualDrive parses
            // it back into a number, so it must stay free of padding words or digit grouping.
            top->setText(ColumnId, QString::number(d->Id));
            top->setText(ColumnType, DiskRowType());
            // The column has one tooltip, and missing bytes take precedence over the snapshot
            // names. The snapshot count still shows in the row's type text.
            if (m_missingBytes > 0) {
                top->setToolTip(ColumnType, tr("%L1 bytes of this disk lie past the end of its files and read as "
                                               "failed sectors.")
                                                .arg(m_missingBytes));
            } else if (const QList<VmImageSnapshot> snapshots = VmImageSnapshots(); !snapshots.isEmpty()) {
                // The snapshots by name; what is read is the disk as it is now.
                QStringList lines;
                for (const VmImageSnapshot &s : snapshots)
                    lines << tr("Snapshot %1 \"%2\" of %3")
                                 .arg(s.Id, s.Name,
                                      QDateTime::fromSecsSinceEpoch(s.DateSeconds, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd hh:mm")));
                top->setToolTip(ColumnType, lines.join(QLatin1Char('\n')));
            }
            top->setText(ColumnKind, QStringLiteral("   ") + tr("Physical Disk"));
            top->setText(ColumnFs, QStringLiteral("   --"));
            top->setText(ColumnSize, QStringLiteral("   ") + d->Disk()->GetSizeText() + QLatin1Char(' '));
            top->setText(ColumnVirtualType, QStringLiteral("20"));
            continue;
        }
        const bool listedKind = d->Kind == DriveKindVolume || d->Kind == DriveKindLinuxVolume || d->Kind == DriveKindApfsVolume;
        // The kind is tested before Volume() is dereferenced, so entries that are not volumes
        // never reach that call. Order matters in this condition.
        if (!top || !listedKind || !IsVmImageVolume(*d) || d->Volume()->GetTypeText() != QLatin1String("FIXED"))
            continue;
        const VolumeRecord &v = *d->Volume();
        auto *row = new QTreeWidgetItem(top);
        dress(row);
        row->setText(ColumnDrive, v.GetShortName());
        row->setText(ColumnId, QString::number(d->Id));
        row->setText(ColumnType, QStringLiteral("   ") + v.GetLabel());
        row->setText(ColumnKind, v.GetTypeText());
        row->setText(ColumnFs, QStringLiteral("   ") + v.GetFsName());
        row->setText(ColumnSize, QStringLiteral("   ") + v.GetSizeText() + QLatin1Char(' '));
        row->setText(ColumnVirtualType, QStringLiteral("10"));
    }
    // Expansion waits until the pass is over, when each disk row has all its children; a disk
    // without partitions is left alone.
    for (int i = 0; i < m_pDriveTree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = m_pDriveTree->topLevelItem(i);
        if (item->childCount() > 0)
            item->setExpanded(true);
    }
}

// The old choice is dropped before the lookup, so a row whose Id can't be parsed or is no longer
// in the list leaves nothing selected instead of the previous drive.
void VirtualMachineDriveWindow::GetVirtualDrive(QTreeWidgetItem *pItem, int)
{
    // A scan or save reads the selected drive: its choice stays.
    if (gApp.ScanRunning || !pItem)
        return;
    bool ok = false;
    const uint id = pItem->text(ColumnId).toUInt(&ok);
    gApp.SelectedDrive = nullptr;
    if (!ok)
        return;
    for (Drive *d = gApp.DriveList; d; d = d->Next) {
        // The Id alone is not enough: the entry must also belong to the image, so another entry in
        // the same list can't be picked through this page.
        if (d->Id == id && (IsVmImageDisk(*d) || IsVmImageVolume(*d))) {
            gApp.SelectedDrive = d;
            return;
        }
    }
}

// Accepts a disk row as well as a partition row. The tree must also have rows, because
// SelectedDrive is shared by the whole application and says nothing by itself about this page.
bool VirtualMachineDriveWindow::IsPartitionSelected()
{
    const Drive *selected = gApp.SelectedDrive;
    const VolumeRecord *volume = selected ? selected->Volume() : nullptr;
    if (m_pDriveTree->topLevelItemCount() > 0 && volume && volume->BitLocker) {
        // Unlocked as on the drive list; its sectors are then decrypted
        // from the virtual disk.
        Drive &drive = *gApp.SelectedDrive;
        // When unlocking does not succeed, the check ends here with BitLockerMode unchanged and
        // without the "Choose a partition" message, as a row was in fact chosen.
        if (!UnlockBitLockerWithDialog(MainWindowWidget(), MainWindowArea(), "VirtualMachineDriveWindow", drive,
                                       platform::RawDevice()))
            return false;
        gApp.BitLockerMode = 1;
        return true;
    }
    if (m_pDriveTree->topLevelItemCount() > 0 && selected) {
        // Resets the mode that an earlier BitLocker choice may have set to 1, so a plain volume or
        // the whole disk is not handled as an encrypted one.
        gApp.BitLockerMode = 0;
        return true;
    }
    gApp.DialogParent = MainWindowWidget();
    gApp.ShowSmallMessageDlg(MsgIconInformation, QString(), tr("Choose a partition to scan for data."), 1,
                             MainWindowArea(), MainWindowWidget());
    return false;
}

// Clears the highlight and the shared pointer together; with only the highlight gone,
// IsPartitionSelected would still accept the old drive.
void VirtualMachineDriveWindow::ClearSelection()
{
    m_pDriveTree->clearSelection();
    gApp.SelectedDrive = nullptr;
}

// The shared image state is reset only while the image mode is on, but the tree is emptied either
// way. This happens before the menu step, so the page that follows starts without this image's
// selection, type or path. Without an option menu, only the state is reset.
void VirtualMachineDriveWindow::OnBackPage()
{
    if (gApp.VmImageMode == 1) {
        gApp.VmImageMode = 0;
        gApp.SelectedDrive = nullptr;
        gApp.VmImageType = 0;
        gApp.VmImagePath.clear();
    }
    m_pDriveTree->clear();
    gApp.DialogParent = MainWindowWidget();
    if (PageMenuSteps *menu = MainWindowOptionMenu())
        menu->BackToVirtualMachine();
}

