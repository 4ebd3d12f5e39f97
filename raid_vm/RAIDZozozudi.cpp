/*
 * Shows the page that lists the virtual RAID disk and its volumes, and keeps the clicked entry in
 * the program-wide SelectedDrive. The rows are built from the global drive list and carry an
 * entry's id as text; a click walks that list again to find the entry, so rows and list have to
 * belong to the same build. RefreshDiskList refills the rows when the shared changed flag is set,
 * and it also decides whether the load button is seen. The two buttons below the list open the
 * build dialog or the stored search results. Leaving by the back button rebuilds the drive list
 * and then returns to the RAID main page. Clicks on rows and the back button do nothing while a
 * worker or scan runs.
 */
#include "raid_vm/RAIDZozozudi.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "core/window/WindowHelpers.h"
#include "disk/DriveList.h"
#include "disk/DriveListThread.h"
#include "disk/DriveRecords.h"
#include "raid_vm/RAIDBuildDialog.h"
#include "raid_vm/RAIDProcessDialog.h"
#include "raid_vm/SourcePageLook.h"
#include "raid_vm/VirtualSourceClose.h"
#include "raid_vm/raid_engine/RaidVolumeChoice.h"
#include "ui/kit/CustomHeader.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/KitList.h"
#include "ui/kit/KitStyles.h"
#include "ui/kit/ListPagePresses.h"
#include "ui/kit/LostBackButton.h"
#include "ui/kit/PageShell.h"
#include "ui/kit/ProgressDlg.h"
#include "ui/kit/ResultViews.h"
#include "ui/main/CustomZozozudiOptionWidget.h"
#include "ui/main/MainWindow.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMutexLocker>
#include <QProgressBar>
#include <QScreen>

namespace {

using namespace source_page;

// Group headers and data rows share this picture. Any theme other than light and dark falls to the
// Rainbow picture, so a new theme still gets an icon.
QString RowIconPath()
{
    switch (gApp.Theme) {
    case ThemeLight: return QStringLiteral(":/images/Res/Light/img_Volume.png");
    case ThemeDark: return QStringLiteral(":/images/Res/Dark/img_Volume.png");
    default: return QStringLiteral(":/images/RAID/Rainbow/img_RAIDVolume.png");
    }
}

// The virtual RAID disk's drive number and size text: NewDrive gives kind 16
// a volume record; a disk record is read as well.
int RaidDiskDriveNumber(const Drive &d)
{
    // The disk record wins when there is one; with neither record the number is 0, which
    // DiskNumberText turns into "128".
    if (const DiskRecord *disk = d.Disk())
        return disk->DriveNumber;
    return d.Volume() ? d.Volume()->DriveNumber : 0;
}

QString RaidDiskSizeText(const Drive &d)
{
    // Same order of records as for the drive number; with neither record the size cell stays
    // empty.
    if (const DiskRecord *disk = d.Disk())
        return disk->GetSizeText();
    return d.Volume() ? d.Volume()->GetSizeText() : QString();
}

// The disk number the list shows for the virtual disk: the drive number
// less 0x80, so the virtual RAID disk (drive number 255) reads "127".
QString DiskNumberText(const Drive &d)
{
    // Adding 256 before the remainder keeps the operand from going negative: drive number 0 gives
    // (0 - 128 + 256) % 256 = 128, where the plain remainder would be -128. For 255 the sum is
    // 383, and the remainder 127.
    return QString::number((RaidDiskDriveNumber(d) - 128 + 256) % 256);
}

// Both passes of FillRaidList and the click handler use this one test, so the count, the rows and
// the lookup agree on what a disk is. An entry without a record is passed over.
bool IsRaidDisk(const Drive &d)
{
    return d.Kind == DriveKindVirtualRaidDisk && d.Record;
}

// Decides what gets a row, not what counts as a volume: the click handler numbers volumes by kind
// alone, including those this test turns down.
bool IsListedVolume(const Drive &d)
{
    return d.Kind == DriveKindVirtualRaidVolume && d.Volume() && d.Volume()->GetTypeText() == QLatin1String("FIXED");
}

// A scan, a save or the RAID search reads the virtual RAID: its choice and
// the drive list stay as they are meanwhile.
bool WorkerActive()
{
    // Either flag is enough to block. Callers test this before they touch SelectedDrive or rebuild
    // the list.
    return gApp.WorkerBusy || gApp.ScanRunning;
}

} // namespace

// The layout has to come first, because ConnectSignals uses the widgets it creates.
RAIDZozozudi::RAIDZozozudi(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("RAIDZozozudiWidget"));
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    BuildPageLayout();
    ConnectSignals();
}

// The build dialog is created without a parent, so Qt's object tree does not delete it; the page
// owns it. Deleting a null pointer is harmless when none was opened.
RAIDZozozudi::~RAIDZozozudi()
{
    delete m_buildDialog;
}

RAIDBuildDialog *RAIDZozozudi::BuildDialog() const
{
    return m_buildDialog;
}

void RAIDZozozudi::BuildPageLayout()
{
    // The background label is the parent of the page's other widgets, so they are drawn on top of
    // it and deleted with it.
    m_pBackgroundLabel = new QLabel(this);
    QWidget *host = m_pBackgroundLabel;

    m_pTitleLabel = new QLabel(host);
    m_pTitleLabel->setFont(Roboto(16));
    m_pTitleLabel->setFixedHeight(Scaled(30));
    m_pTitleLabel->setAlignment(Qt::AlignCenter);
    m_pDescriptionLabel = new QLabel(host);
    m_pDescriptionLabel->setFont(Roboto(10));
    m_pDescriptionLabel->setFixedHeight(Scaled(40));
    m_pDescriptionLabel->setWordWrap(true);
    for (QLabel *label : {m_pTitleLabel, m_pDescriptionLabel})
        label->setAttribute(Qt::WA_TranslucentBackground);

    m_pBackButton = new MyButton(host);
    m_pBackButton->setFont(Roboto(9));
    // Comes before the grid is filled, since the grid reads this button's height for a row
    // minimum.
    SetupBackButton();

    m_pReconstructButton = new MyButton(host);
    m_pLoadButton = new MyButton(host);
    for (MyButton *button : {m_pReconstructButton, m_pLoadButton})
        button->setFont(Roboto(10));
    // Stays hidden until RefreshDiskList finds search results ready.
    m_pLoadButton->hide();

    m_pRaidList = new MyTreeWidget(host);
    m_pRaidList->setFrameShape(QFrame::NoFrame);
    const int language = ActiveLanguage();
    // French and Spanish get a wider Type column, 120 instead of 80. The language is read once,
    // when the page is built.
    const int typeWidth = language == LanguageFR || language == LanguageES ? 120 : 80;
    m_pListHeader = InstallListHeader(m_pRaidList, ColumnCount, {int(ColumnId), 7, 8, 9},
                                      {{ColumnMediaName, 150},
                                       {ColumnLabel, 100},
                                       {ColumnType, typeWidth},
                                       {ColumnSize, 80},
                                       {ColumnFileSystem, 80},
                                       {ColumnDiskNumber, 80}});
    // With uniform heights Qt measures the first row and uses its height for the rest. The first
    // row is a group header with a size hint of 32 scaled units, so data rows take their height
    // from it too.
    m_pRaidList->setUniformRowHeights(true);
    m_pRaidList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pRaidList->setTextElideMode(Qt::ElideMiddle);
    m_pRaidList->setFocusPolicy(Qt::StrongFocus);
    m_pRaidList->setFont(Roboto(10));
    m_pRaidList->setIconSize(QSize(Scaled(26), Scaled(26)));
    StyleHeaderTexts(m_pRaidList, ColumnCount, Roboto(10), QBrush(Qt::white));

    auto *buttons = new QGridLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(0);
    buttons->addWidget(m_pReconstructButton, 0, 0);
    buttons->setColumnMinimumWidth(1, Scaled(20));
    buttons->addWidget(m_pLoadButton, 0, 2);
    // The empty fourth column takes the spare width, which keeps both buttons at the left with
    // their gap unchanged.
    buttons->setColumnStretch(3, 1);

    auto *content = new QGridLayout;
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(0);
    content->addWidget(m_pBackButton, 0, 0, Qt::AlignLeft);
    content->setRowMinimumHeight(1, std::max(0, Scaled(30) - m_pBackButton->height()));
    content->addWidget(m_pTitleLabel, 1, 0);
    content->setRowMinimumHeight(2, Scaled(30));
    content->addWidget(m_pDescriptionLabel, 3, 0);
    content->setRowMinimumHeight(4, Scaled(10));
    content->addWidget(m_pRaidList, 5, 0);
    // The list's row is the one that stretches, so extra window height goes to the list.
    content->setRowStretch(5, 1);
    content->setRowMinimumHeight(6, Scaled(10));
    content->addLayout(buttons, 7, 0);
    content->setRowMinimumHeight(8, Scaled(200));

    m_pMaximizedSpacer = CreateMaximizedSpacer(host);
    m_pMaximizedSpacer->setFixedHeight(Scaled(1));
    PlaceOnBackground(this, m_pBackgroundLabel, m_pMaximizedSpacer, content);

    // These steps need the finished widgets. The first two run again on a language change, so they
    // may set texts and sizes but must not create anything.
    RetranslatePage();
    SetButtonSizes();
    SetThemePalette();
    SetThemeButtonStyle();
    SetThemeBackButtonStyle();
    SetThemeListStyle();
}

void RAIDZozozudi::ConnectSignals()
{
    ConnectListPresses(this, m_pListHeader, m_pRaidList);
    // Raising the windows happens on the press; leaving the page waits for clicked, which a button
    // sends on release.
    connect(m_pBackButton, &MyButton::MousePressed, this, [] { RaiseVisibleTopWindows(); });
    connect(m_pRaidList, &QTreeWidget::itemClicked, this, &RAIDZozozudi::GetDiskForRAIDZozozudi);
    connect(m_pReconstructButton, &QPushButton::clicked, this, &RAIDZozozudi::OnReconstructRAID);
    connect(m_pLoadButton, &QPushButton::clicked, this, &RAIDZozozudi::OnLoadConstructedRAID);
    connect(m_pBackButton, &QPushButton::clicked, this, &RAIDZozozudi::OnBackPage);
}

void RAIDZozozudi::SetupBackButton()
{
    ApplyLostBackButtonText(m_pBackButton, tr("Back"), false);
    m_pBackButton->setToolTip(tr("Go back"));
}

void RAIDZozozudi::RetranslatePage()
{
    m_pTitleLabel->setText(tr("Select Partition"));
    m_pDescriptionLabel->setText(tr("Select partition to scan and recover files. If your partition is not listed "
                                    "below, select Physical Disk and click 'Scan' to search for lost partition."));
    m_pBackButton->setToolTip(tr("Go back"));
    m_pReconstructButton->setText(tr("Reconstruct RAID"));
    m_pLoadButton->setText(tr("Load Reconstructed RAID"));
    if (QTreeWidgetItem *header = m_pRaidList->headerItem()) {
        header->setText(ColumnMediaName, QStringLiteral("\t\t") + tr("Media Name"));
        header->setText(ColumnId, QStringLiteral("ID"));
        header->setText(ColumnLabel, QStringLiteral("  ") + tr("Label"));
        header->setText(ColumnType, QStringLiteral("  ") + tr("Type"));
        header->setText(ColumnSize, QStringLiteral("  ") + tr("Size"));
        header->setText(ColumnFileSystem, QStringLiteral("  ") + tr("File System"));
        header->setText(ColumnDiskNumber, QStringLiteral("  ") + tr("Disk No"));
    }
}

// The widths are kept unscaled in members and scaled only when applied. French, for example, gives
// 180 and 190; a language without its own case gets 170 and 190.
void RAIDZozozudi::SetButtonSizes()
{
    switch (ActiveLanguage()) {
    case LanguageEN: m_reconstructWidth = 170; m_loadWidth = 180; break;
    case LanguageFR: m_reconstructWidth = 180; m_loadWidth = 190; break;
    case LanguageIT: m_reconstructWidth = 162; m_loadWidth = 170; break;
    default: m_reconstructWidth = 170; m_loadWidth = 190; break;
    }
    m_pReconstructButton->setFixedSize(Scaled(m_reconstructWidth), Scaled(29));
    m_pLoadButton->setFixedSize(Scaled(m_loadWidth), Scaled(29));
}

void RAIDZozozudi::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        // The size the Back button got at start-up stays; only its text moves.
        m_pBackButton->setText(QStringLiteral("  ") + tr("Back"));
        RetranslatePage();
        // Button widths depend on the language, so they have to follow the new texts.
        SetButtonSizes();
    }
    QWidget::changeEvent(event);
}

void RAIDZozozudi::SetThemePalette()
{
    SetThemeTitleGrey(m_pTitleLabel, m_pDescriptionLabel);
}

void RAIDZozozudi::SetThemeButtonStyle()
{
    // One arg() call replaces all four %1 marks with the theme's picture folder. The file name
    // follows the mark directly, so the folder text has to end with its separator.
    const QString sheet = QStringLiteral("QPushButton{background-color: transparent; color: #FFFFFF; border: 0px;"
                                         "border-image: url(%1img_BackPage.png);}"
                                         "QPushButton:hover{border-image: url(%1img_BackPageHover.png);}"
                                         "QPushButton:pressed{border-image: url(%1img_BackPageHover.png);}"
                                         "QPushButton:checked{border-image: url(%1img_BackPageHover.png);}")
                              .arg(ThemePictureFolder());
    m_pReconstructButton->setStyleSheet(sheet);
    m_pLoadButton->setStyleSheet(sheet);
}

void RAIDZozozudi::SetThemeBackButtonStyle()
{
    m_pBackButton->setStyleSheet(LostScreenBackStyle());
}

void RAIDZozozudi::SetThemeListStyle()
{
    SetThemeListLook(m_pRaidList);
}

void RAIDZozozudi::ConfirmClose()
{
    ConfirmVirtualSourceClose(this, true);
}

// The highlight and the global pointer are cleared together, so the page never shows no choice
// while a drive is still selected for the rest of the program.
void RAIDZozozudi::ClearSelection()
{
    m_pRaidList->clearSelection();
    gApp.SelectedDrive = nullptr;
}

void RAIDZozozudi::RefreshDiskList()
{
    // Set on each call, before the early return, because results can become ready without any
    // change to the drive list.
    m_pLoadButton->setVisible(gApp.RaidResultsReady);
    if (!gApp.RaidDriveListChanged)
        return;
    // The flag is used up here: a second call without a new change leaves the rows, and the user's
    // selection, as they are.
    gApp.RaidDriveListChanged = false;
    // The entries of the old rows may be gone with the old virtual RAID.
    gApp.SelectedDrive = nullptr;
    m_pRaidList->clear();
    FillRaidList();
}

// Adds rows without removing old ones, so the caller has to clear the list first or entries appear
// twice. The drive list is walked twice: the first pass counts, so that a group header exists only
// for a group with entries and disks stand above partitions whatever the list order; the second
// pass adds the rows.
void RAIDZozozudi::FillRaidList()
{
    m_pRaidList->setIconSize(QSize(Scaled(26), Scaled(26)));
    int disks = 0;
    int volumes = 0;
    for (const Drive *d = gApp.DriveList; d; d = d->Next) {
        disks += IsRaidDisk(*d);
        volumes += IsListedVolume(*d);
    }
    const QIcon icon(RowIconPath());
    const QSize headerSize(Scaled(32), Scaled(32));
    const auto headerRow = [&](const QString &text) {
        auto *item = new QTreeWidgetItem(m_pRaidList);
        QFont bold = Roboto(9);
        bold.setWeight(75);
        item->setFont(ColumnMediaName, bold);
        // Text goes into the media name column only. The ID column must stay empty, since that is
        // how a click tells a header from an entry.
        item->setText(ColumnMediaName, text);
        item->setToolTip(ColumnMediaName, text);
        item->setIcon(ColumnMediaName, icon);
        item->setSizeHint(ColumnMediaName, headerSize);
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        return item;
    };
    QTreeWidgetItem *diskHeader = disks > 0 ? headerRow(tr("Physical Disk")) : nullptr;
    QTreeWidgetItem *volumeHeader = volumes > 0 ? headerRow(tr("Partitions")) : nullptr;

    // Cells go to columns by position, so each caller's list has to follow the column numbering.
    // The click handler reads the ID and disk number back through the column constants; a shifted
    // cell would break the lookup.
    const auto dataRow = [&](QTreeWidgetItem *parent, const QStringList &cells) {
        auto *item = new QTreeWidgetItem(parent);
        for (int column = 0; column < cells.size(); ++column)
            item->setText(column, cells[column]);
        for (int column = ColumnMediaName; column <= ColumnFileSystem; ++column)
            item->setFont(column, Roboto(10));
        for (int column : {int(ColumnLabel), int(ColumnType), int(ColumnSize)})
            item->setTextAlignment(column, Qt::AlignCenter);
        item->setIcon(ColumnMediaName, icon);
    };
    for (const Drive *d = gApp.DriveList; d; d = d->Next) {
        if (IsRaidDisk(*d) && diskHeader) {
            QString level;
            // Only levels 0, 5 and 6 have a name; for another level the row is still added, with
            // an empty media name.
            switch (gApp.RaidLevel) {
            case 0: level = tr("RAID 0"); break;
            case 5: level = tr("RAID 5"); break;
            case 6: level = tr("RAID 6"); break;
            default: break;
            }
            dataRow(diskHeader, {level, QString::number(d->Id), tr("Virtual Drive"), tr("Physical Disk"),
                                 RaidDiskSizeText(*d), tr("--"), DiskNumberText(*d)});
        } else if (IsListedVolume(*d) && volumeHeader) {
            const VolumeRecord &v = *d->Volume();
            // The "--" in the disk number column matters beyond display: it can never equal a
            // disk's number text, so a click on a volume row is not taken for the disk even if the
            // ids match.
            dataRow(volumeHeader, {v.GetShortName(), QString::number(d->Id), v.GetLabel(), v.GetTypeText(),
                                   v.GetSizeText(), v.GetFsName(), QStringLiteral("--")});
        }
    }
    for (QTreeWidgetItem *header : {diskHeader, volumeHeader})
        if (header)
            header->setExpanded(true);
}

void RAIDZozozudi::GetDiskForRAIDZozozudi(QTreeWidgetItem *pItem, int)
{
    // Tested before anything is changed, so a click during a scan leaves the selected drive
    // untouched.
    if (WorkerActive() || !pItem)
        return;
    // Header rows carry no id: they select nothing. (The virtual disk of a
    // list that was empty before it has id 0.)
    bool isRow = false;
    // An empty cell makes toUInt report failure through isRow. The returned value alone would not
    // do, as it is 0 both for a failure and for a real id 0.
    const uint id = pItem->text(ColumnId).toUInt(&isRow);
    // Cleared before the search, so a header row or an id no longer in the list ends with no
    // selection instead of the previous one.
    gApp.SelectedDrive = nullptr;
    if (!isRow)
        return;
    // Zero-based position among all virtual RAID volumes, listed or not. If the volumes are FIXED,
    // another type, FIXED, a click on the second visible one passes index 2, not 1.
    int volumeIndex = 0;
    for (Drive *d = gApp.DriveList; d; d = d->Next) {
        const bool disk = IsRaidDisk(*d);
        const bool volume = d->Kind == DriveKindVirtualRaidVolume;
        if (d->Id == id) {
            // The id alone does not settle a disk; the row's disk number has to match as well. On
            // a mismatch the walk goes on to later entries.
            if (disk && pItem->text(ColumnDiskNumber) == DiskNumberText(*d)) {
                gApp.SelectedDrive = d;
                return;
            }
            if (volume) {
                gApp.SelectedDrive = d;
                // A volume of a dynamic-disk RAID has its own geometry: the
                // reader maps the chosen one.
                SelectLdmRaidVolume(volumeIndex, gApp.RaidParityIndex);
                return;
            }
        }
        // Adds 1 for a volume and 0 otherwise, after the id test, so the clicked volume itself is
        // not counted in its own index.
        volumeIndex += volume;
    }
}

void RAIDZozozudi::OnReconstructRAID()
{
    // One build dialog at a time: both would write the one RAID state.
    if (m_buildDialog && m_buildDialog->isVisible()) {
        // A dialog already open is brought to the front with its entries kept, instead of being
        // replaced.
        m_buildDialog->raise();
        m_buildDialog->activateWindow();
        return;
    }
    // What is left here is a hidden dialog or none. It is deleted so that the next one starts
    // fresh and the page holds one at most.
    delete m_buildDialog;
    // The screen of the page's own position; the first screen when none
    // holds it.
    const QPoint corner(std::max(0, x()), std::max(0, y()));
    // When no screen contains the corner, screenAt gives null, indexOf gives -1, and the maximum
    // turns that into 0, the first screen.
    const int screen = std::max(0, int(QGuiApplication::screens().indexOf(QGuiApplication::screenAt(corner))));
    m_buildDialog = new RAIDBuildDialog(gApp.GetCurrentPageId(), nullptr);
    m_buildDialog->ReapplyFrameStyle();
    m_buildDialog->SetLabelPalette();
    MoveToScreenCentre(m_buildDialog, screen);
    // Shown without waiting: the page stays usable behind it.
    m_buildDialog->setWindowModality(Qt::NonModal);
    m_buildDialog->show();
}

void RAIDZozozudi::OnLoadConstructedRAID()
{
    // The button is normally hidden without results, but its visibility is updated only in
    // RefreshDiskList, so the state is tested again at the click.
    if (!gApp.RaidResultsReady)
        return;
    gApp.DialogParent = MainWindowWidget();
    auto *process = new RAIDProcessDialog(gApp.GetCurrentPageId(), RaidSearchStoredResults, nullptr);
    // Nobody keeps this pointer after the method returns: the dialog deletes itself once hidden or
    // closed, so it must not be stored or deleted here.
    process->SetReleaseWhenDone(true);
    if (gApp.MainWnd)
        CenterWidgetOnRect(process, MainWindowArea());
    process->setWindowModality(Qt::NonModal);
    // In stored results mode this returns at once without a search, so the rows are in place
    // before the dialog is shown.
    process->StartSearch();
    process->show();
}

// Does not return until the rebuild is over. It tests no worker flag and leaves the page's rows
// alone, so the caller has to do both, as OnBackPage does.
void RAIDZozozudi::ReloadDriveList()
{
    gApp.DialogParent = MainWindowWidget();
    ProgressDlg wait(gApp.GetCurrentPageId(), this);
    if (gApp.MainWnd)
        CenterWidgetOnRect(&wait, MainWindowArea());
    wait.progressBar->reset();
    wait.progressBar->setMaximum(3);
    wait.InfoLabel->setText(tr("Refreshing drive list, please wait..."));
    wait.TitleTextLabel()->setText(tr("Refreshing"));
    wait.StartBusyAnimation();
    // Uses show() rather than exec(), so control comes straight back and the rebuild can start.
    wait.show();
    wait.progressBar->setValue(1);
    {
        // The rebuild clears the virtual read modes first: reads go to the
        // real devices again, and the virtual RAID entries go with the old
        // list.
        QMutexLocker lock(&DriveListBuildLock());
        // The lock is held for the rebuild alone; the inner block releases it before the wait
        // dialog is finished off.
        RebuildDriveList();
    }
    wait.progressBar->setValue(3);
    wait.StopBusyAnimation();
    wait.hide();
}

void RAIDZozozudi::OnBackPage()
{
    // The rebuild frees the entries a running scan or search reads.
    if (WorkerActive())
        return;
    // The order matters: the rebuild replaces the entries, then the rows with their outdated ids
    // are cleared, and only then does the menu switch pages.
    ReloadDriveList();
    m_pRaidList->clear();
    if (gApp.MainWnd && gApp.MainWnd->OptionMenu)
        gApp.MainWnd->OptionMenu->BackToRAIDMain();
}

