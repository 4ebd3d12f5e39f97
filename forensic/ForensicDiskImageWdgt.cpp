#include "forensic/ForensicDiskImageWdgt.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "core/window/MainWindowLink.h"
#include "core/window/WindowHelpers.h"
#include "disk/DrivePurge.h"
#include "disk/DriveRecords.h"
#include "disk/ImageVolumes.h"
#include "ui/kit/CustomHeader.h"
#include "ui/kit/DeepScanSwitch.h"
#include "ui/kit/FileTypeIcon.h"
#include "ui/kit/ImageFileList.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/KitGeometry.h"
#include "ui/kit/KitStyles.h"
#include "ui/kit/LostBackButton.h"
#include "ui/kit/MsgIconKind.h"
#include "ui/kit/ResultViews.h"
#include "ui/setup/RecoverFromWdgt.h"
#include "ui/setup/SetupPageFrame.h"

#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QRadioButton>
#include <QTreeWidgetItemIterator>

namespace {

QFont Roboto(int points)
{
    return QFont(QStringLiteral("Roboto"), points);
}

// The theme's picture folder name; empty without a theme.
QString ThemeFolder()
{
    switch (gApp.Theme) {
    case ThemeVibrant: return QStringLiteral("Rainbow");
    case ThemeDark: return QStringLiteral("Dark");
    case ThemeLight: return QStringLiteral("Light");
    default: return QString();
    }
}

QString VolumeIconPath()
{
    switch (gApp.Theme) {
    case ThemeVibrant: return QStringLiteral(":/images/Res/Rainbow/img_ForensicVolume.png");
    case ThemeDark: return QStringLiteral(":/images/Res/Dark/img_Drive.png");
    default: return QStringLiteral(":/images/Res/Light/img_Drive.png");
    }
}

bool IsImageDriveKind(quint8 kind)
{
    return kind == DriveKindDiskImage || kind == DriveKindRemovableDiskImage || kind == DriveKindVolumeImage;
}

// The first drive of the list with `id` whose kind `accepts`.
Drive *FindDrive(quint16 id, bool (*accepts)(quint8 kind))
{
    for (Drive *d = gApp.DriveList; d; d = d->Next) {
        if (d->Id == id && accepts(d->Kind))
            return d;
    }
    return nullptr;
}

void SetTextColour(QLabel *label, const QColor &colour)
{
    SetWindowTextColor(label, colour);
}

const QString kThreeBlanks = QStringLiteral("   ");

} // namespace

ForensicDiskImageWdgt::ForensicDiskImageWdgt(QWidget *parent) : QMainWindow(parent)
{
    // A page of the main window's page area, not a window of its own
    // (QMainWindow always starts as one).
    setWindowFlags(Qt::Widget);
    setObjectName(QStringLiteral("ForensicDiskImageWidget"));
    resize(1050, 553);
    setMinimumSize(1050, 553);
    setWindowTitle(QString());
    BuildPage();
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);

    connect(m_pBackButton, &QPushButton::clicked, this, &ForensicDiskImageWdgt::OnBackPage);
    connect(m_pVolumeList, &QTreeWidget::itemClicked, this, &ForensicDiskImageWdgt::OnItemClicked);
    connect(m_pVolumeList, &QTreeWidget::itemDoubleClicked, this, &ForensicDiskImageWdgt::OnItemDoubleClicked);
    connect(m_pDeepScanSwitch, &DeepScanSwitch::toggled, this, &ForensicDiskImageWdgt::OnSetSliderImage);
    connect(m_pLostChoice, &QRadioButton::clicked, this, &ForensicDiskImageWdgt::OnSearchLostVolumeSelect);
    connect(m_pRawChoice, &QRadioButton::clicked, this, &ForensicDiskImageWdgt::OnRawZozozudiSelect);
}

// --- Construction --------------------------------------------------------------------------------

void ForensicDiskImageWdgt::BuildPage()
{
    m_pBackButton = new MyButton(this);
    m_pBackButton->setObjectName(QStringLiteral("BackButton"));

    m_pTitleLabel = new QLabel(this);
    m_pTitleLabel->setObjectName(QStringLiteral("TitleLabel"));
    m_pTitleLabel->setFont(Roboto(16));
    m_pTitleLabel->setAlignment(Qt::AlignCenter);
    m_pTitleLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_pSubtitleLabel = new QLabel(this);
    m_pSubtitleLabel->setObjectName(QStringLiteral("SubtitleLabel"));
    m_pSubtitleLabel->setFont(Roboto(10));
    m_pSubtitleLabel->setWordWrap(true);
    m_pSubtitleLabel->setFixedHeight(Scaled(30));

    m_pVolumeList = CreateImageFileList(this, &m_pListHeader, ColumnCount, {ColumnId, ColumnKind},
                                        {{ColumnName, 300}, {ColumnSize, 100}, {ColumnFileSystem, 100}, {ColumnPath, 200}});
    m_pVolumeList->setObjectName(QStringLiteral("VolumeList"));
    m_pVolumeList->setFont(Roboto(9));
    m_pVolumeList->setFocusPolicy(Qt::StrongFocus);
    m_pVolumeList->setSelectionMode(QAbstractItemView::SingleSelection);
    // The last shown section stretches; the hidden kind column stays out.
    m_pListHeader->moveSection(ColumnPath, ColumnCount - 1);

    m_pChoicesFrame = new QFrame(this);
    m_pChoicesFrame->setObjectName(QStringLiteral("ChoicesFrame"));
    m_pChoicesFrame->setFixedSize(Scaled(600), Scaled(60));
    m_pLostChoice = new QRadioButton(m_pChoicesFrame);
    m_pLostChoice->setObjectName(QStringLiteral("LostPartitionChoice"));
    m_pRawChoice = new QRadioButton(m_pChoicesFrame);
    m_pRawChoice->setObjectName(QStringLiteral("RawZozozudiChoice"));
    for (QRadioButton *choice : {m_pLostChoice, m_pRawChoice}) {
        choice->setFont(Roboto(10));
        // Either is checked, never both: each click sets both itself.
        choice->setAutoExclusive(false);
    }
    m_pChoiceDescription = new QLabel(m_pChoicesFrame);
    m_pChoiceDescription->setObjectName(QStringLiteral("ChoiceDescription"));
    m_pChoiceDescription->setFont(Roboto(10));
    m_pChoiceDescription->setWordWrap(true);
    auto *choices = new QGridLayout(m_pChoicesFrame);
    choices->setContentsMargins(0, 0, 0, 0);
    choices->setSpacing(0);
    auto *choiceRow = new QHBoxLayout;
    choiceRow->setContentsMargins(0, 0, 0, 0);
    choiceRow->setSpacing(Scaled(5));
    choiceRow->addWidget(m_pLostChoice);
    choiceRow->addWidget(m_pRawChoice);
    choiceRow->addStretch(1);
    choices->addLayout(choiceRow, 0, 0);
    choices->addWidget(m_pChoiceDescription, 1, 0);

    m_pDeepScanFrame = new QFrame(this);
    m_pDeepScanFrame->setObjectName(QStringLiteral("DeepScanFrame"));
    m_pDeepScanFrame->setFixedSize(Scaled(300), Scaled(19));
    m_pDeepScanSwitch = CreateDeepScanSwitch(m_pDeepScanFrame, m_pDeepScanGroove);
    m_pDeepScanGroove->setStyleSheet(QStringLiteral("QLabel{background-color: transparent; border: 0px;}"));
    m_pDeepScanLabel = new QLabel(m_pDeepScanFrame);
    m_pDeepScanLabel->setObjectName(QStringLiteral("DeepScanLabel"));
    m_pDeepScanLabel->setFont(Roboto(10));
    m_pDeepScanLabel->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    LayOutDeepScanRow(m_pDeepScanFrame, m_pDeepScanGroove, m_pDeepScanLabel);

    for (QWidget *w : std::initializer_list<QWidget *>{m_pTitleLabel, m_pSubtitleLabel, m_pChoicesFrame, m_pLostChoice,
                                                       m_pRawChoice, m_pChoiceDescription, m_pDeepScanFrame,
                                                       m_pDeepScanLabel})
        w->setAttribute(Qt::WA_TranslucentBackground);

    auto *column = new QGridLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    int row = 0;
    column->addWidget(m_pBackButton, row++, 0, Qt::AlignLeft);
    column->setRowMinimumHeight(row++, Scaled(30) - Scaled(25));
    column->addWidget(m_pTitleLabel, row++, 0);
    column->setRowMinimumHeight(row++, Scaled(20));
    column->addWidget(m_pSubtitleLabel, row++, 0);
    column->setRowMinimumHeight(row++, Scaled(10));
    column->addWidget(m_pVolumeList, row, 0);
    column->setRowStretch(row++, 1);
    column->setRowMinimumHeight(row++, Scaled(20));
    column->addWidget(m_pChoicesFrame, row++, 0, Qt::AlignLeft);
    column->setRowMinimumHeight(row++, Scaled(40));
    column->addWidget(m_pDeepScanFrame, row++, 0, Qt::AlignLeft);
    column->setRowMinimumHeight(row++, Scaled(40));
    column->setColumnStretch(0, 1);
    QLabel *content = nullptr;
    InstallPageFrame(this, column, &content, &m_pMaximizedSpacer);

    m_pRawChoice->setChecked(true);
    m_pLostChoice->setChecked(false);
    RetranslatePage();
    SetThemePalette();
    SetThemeListStyle();
    SetThemeRadioStyle();
    ApplyLostBackButtonStyle(m_pBackButton);
    SetSwitchOnAndRedraw();
    ShowChoices(false);
    ShowDeepScanSwitch(false);
}

void ForensicDiskImageWdgt::RetranslatePage()
{
    setWindowTitle(QString());
    m_pBackButton->setToolTip(tr("Go back"));
    m_pTitleLabel->setText(tr("Select Source"));
    m_pSubtitleLabel->setText(tr("Select a disk or volume from the list below to recover data."));
    m_pLostChoice->setText(tr("Scan for lost partitions"));
    m_pRawChoice->setText(tr("Raw Recovery on disk image"));
    m_pChoiceDescription->setText(m_pLostChoice->isChecked()
                                      ? tr("Search and list all the lost or deleted volumes in the disk image.")
                                      : tr("Perform a file signature based scan on all the sectors of disk image."));
    m_pDeepScanLabel->setText(tr("Deep Scan"));
    SizeDeepScanCaption(m_pDeepScanLabel, ActiveLanguage());
    m_pDeepScanFrame->setToolTip(tr("Enable in case of a severe corruption for a thorough scan"));
    m_pVolumeList->setHeaderLabels({QStringLiteral("       ") + tr("Name"), QStringLiteral("File ID"),
                                    QLatin1Char(' ') + tr("Size"), QLatin1Char(' ') + tr("File System"),
                                    QLatin1Char(' ') + tr("Path"), QStringLiteral("ImageType")});
    if (QTreeWidgetItem *header = m_pVolumeList->headerItem()) {
        for (int c = 0; c < ColumnCount; ++c) {
            header->setFont(c, Roboto(10));
            header->setTextAlignment(c, Qt::AlignLeft | Qt::AlignVCenter);
        }
    }
    SetChoiceSizes();
    SetBackButtonText();
}

void ForensicDiskImageWdgt::SetChoiceSizes()
{
    m_pLostChoice->setFixedSize(Scaled(250), Scaled(20));
    m_pRawChoice->setFixedSize(Scaled(251), Scaled(20));
}

void ForensicDiskImageWdgt::SetBackButtonText()
{
    ApplyLostBackButtonText(m_pBackButton, tr("Back"), false);
}

void ForensicDiskImageWdgt::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        RetranslatePage();
    QMainWindow::changeEvent(event);
}

// --- Theme ---------------------------------------------------------------------------------------

void ForensicDiskImageWdgt::SetThemePalette()
{
    const bool light = gApp.Theme == ThemeLight;
    SetTextColour(m_pTitleLabel, light ? QColor(19, 19, 19) : QColor(255, 255, 255));
    SetTextColour(m_pSubtitleLabel, light ? QColor(0, 0, 0) : QColor(223, 223, 223));
    SetTextColour(m_pChoiceDescription, light ? QColor(0, 0, 0) : QColor(223, 223, 223));
    if (QTreeWidgetItem *header = m_pVolumeList->headerItem()) {
        for (int c = 0; c < ColumnCount; ++c)
            header->setForeground(c, QBrush(Qt::white));
    }
    SetDeepScanLabelPalette();
}

void ForensicDiskImageWdgt::SetThemeListStyle()
{
    m_pVolumeList->setStyleSheet(ThemeStyleString(103, 101, 100) + ThemeStyleString(82, 77, 79));
    m_pVolumeList->setAlternatingRowColors(gApp.Theme == ThemeLight || gApp.Theme == ThemeDark);
}

void ForensicDiskImageWdgt::SetThemeRadioStyle()
{
    const QString folder = ThemeFolder();
    if (folder.isEmpty()) {
        m_pLostChoice->setStyleSheet(QString());
        m_pRawChoice->setStyleSheet(QString());
        return;
    }
    const QString box = QString::number(double(14.0f * gApp.UiScale), 'g', 6);
    const QString spacing = QString::number(double(10.0f * gApp.UiScale), 'g', 6);
    const QString text = gApp.Theme == ThemeLight ? QStringLiteral("#000000") : QStringLiteral("#FFFFFF");
    const QString on = QStringLiteral(":/images/Res/%1/img_RadioButtonOn.png").arg(folder);
    const QString off = QStringLiteral(":/images/Res/%1/img_RadioButtonOff.png").arg(folder);
    const QString sheet =
        QStringLiteral("QRadioButton::indicator{ width: %1px; height:%1px;}"
                       "QRadioButton{background-color: transparent; border: 0px;spacing: %2px;color:%3;border-radius: 1px;}"
                       "QRadioButton::indicator:checked{image: url(%4);}"
                       "QRadioButton::indicator:unchecked{image: url(%5);}"
                       "QRadioButton::indicator:indeterminate{image: url(%5);}")
            .arg(box, spacing, text, on, off);
    m_pLostChoice->setStyleSheet(sheet);
    m_pRawChoice->setStyleSheet(sheet);
}

void ForensicDiskImageWdgt::SetDeepScanLabelPalette()
{
    SetTextColour(m_pDeepScanLabel, gApp.Theme == ThemeLight ? QColor(80, 80, 80) : QColor(255, 255, 255));
}

// --- Deep Scan switch ----------------------------------------------------------------------------

void ForensicDiskImageWdgt::SetDeepScanSliderImage(int on)
{
    DeepScanSliderState = on ? 1 : 0;
    m_pDeepScanLabel->setText(tr("Deep Scan"));
    ApplyFramedDeepScanSwitchState(m_pDeepScanSwitch, m_pDeepScanGroove, m_pDeepScanFrame, on != 0);
    SetDeepScanLabelPalette();
}

bool ForensicDiskImageWdgt::IsDeepScanOn() const
{
    return m_pDeepScanSwitch->value() >= 50;
}

void ForensicDiskImageWdgt::OnSetSliderImage()
{
    SetDeepScanSliderImage(IsDeepScanOn() ? 1 : 0);
}

void ForensicDiskImageWdgt::SetSwitchOnAndRedraw()
{
    m_pDeepScanSwitch->setValue(100);
    gApp.DeepScanSelected = 1;
    OnSetSliderImage();
}

void ForensicDiskImageWdgt::ShowDeepScanSwitch(bool shown)
{
    if (shown)
        SetDeepScanLabelPalette();
    m_pDeepScanGroove->setVisible(shown);
    m_pDeepScanLabel->setVisible(shown);
}

void ForensicDiskImageWdgt::ShowChoices(bool shown)
{
    m_pLostChoice->setVisible(shown);
    m_pRawChoice->setVisible(shown);
    m_pChoiceDescription->setVisible(shown);
}

void ForensicDiskImageWdgt::LoadDeepScanSetting()
{
    SetSwitchOnAndRedraw();
    ShowDeepScanSwitch(false);
    FillVolumeList();
}

// --- The list ------------------------------------------------------------------------------------

QTreeWidgetItem *ForensicDiskImageWdgt::AddRow(QTreeWidgetItem *parent, int kind, const QString &name, quint16 id,
                                               const QString &size, const QString &fileSystem, const QString &path)
{
    auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_pVolumeList);
    item->setText(ColumnName, name);
    item->setText(ColumnId, QString::number(id));
    item->setText(ColumnSize, kThreeBlanks + size);
    item->setText(ColumnFileSystem, fileSystem);
    item->setText(ColumnPath, kThreeBlanks + path);
    item->setText(ColumnKind, QString::number(kind));
    for (int c : {int(ColumnName), int(ColumnSize), int(ColumnFileSystem), int(ColumnPath)}) {
        item->setFont(c, Roboto(10));
        item->setSizeHint(c, QSize(Scaled(32), Scaled(32)));
    }
    for (int c : {int(ColumnSize), int(ColumnFileSystem), int(ColumnPath)})
        item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

void ForensicDiskImageWdgt::SelectRow(QTreeWidgetItem *item)
{
    m_pVolumeList->setCurrentItem(item);
    item->setSelected(true);
    OnItemClicked(item, 0);
}

void ForensicDiskImageWdgt::FillVolumeList()
{
    m_pVolumeList->clear();
    m_pVolumeList->setIconSize(QSize(Scaled(26), Scaled(26)));
    Drive *image = nullptr;
    for (Drive *d = gApp.DriveList; d && !image; d = d->Next) {
        if (IsImageDriveKind(d->Kind))
            image = d;
    }
    if (!image)
        return;
    const QString path = image->GetImagePath();
    const QIcon fileIcon = GetFileTypeIcon(QFileInfo(path).fileName());
    if (image->Kind == DriveKindVolumeImage) {
        const VolumeRecord *v = image->Volume();
        QTreeWidgetItem *row = AddRow(nullptr, ImageRowVolumeImage, image->GetDisplayName(), image->Id,
                                      image->GetSizeText(), kThreeBlanks + (v ? v->GetFsName() : QString()), path);
        if (!fileIcon.isNull())
            row->setIcon(ColumnName, fileIcon);
        SelectRow(row);
        return;
    }
    QTreeWidgetItem *top = AddRow(nullptr, ImageRowDiskImage, image->GetDisplayName(), image->Id,
                                  image->GetSizeText(), QStringLiteral(" "), path);
    top->setToolTip(ColumnName, image->GetDisplayName());
    if (!fileIcon.isNull())
        top->setIcon(ColumnName, fileIcon);
    const QIcon volumeIcon(VolumeIconPath());
    QTreeWidgetItem *first = nullptr;
    for (Drive *d = gApp.DriveList; d; d = d->Next) {
        VolumeRecord *v = d->Volume();
        if (d->Kind != DriveKindImageVolume || !v || d->GetImagePath() != path)
            continue;
        // Later pages show the volume by these fields.
        const QString name = v->GetShortName();
        d->SetDisplayName(name);
        d->SetSizeText(v->GetSizeText());
        QTreeWidgetItem *row = AddRow(top, ImageRowImageVolume, name, d->Id, d->GetSizeText(),
                                      kThreeBlanks + v->GetFsName(), path);
        row->setToolTip(ColumnName, name);
        row->setIcon(ColumnName, volumeIcon);
        if (!first)
            first = row;
    }
    if (first) {
        top->setExpanded(true);
        SelectRow(first);
    } else {
        SelectRow(top);
    }
}

void ForensicDiskImageWdgt::OnItemClicked(QTreeWidgetItem *item, int)
{
    if (!item)
        return;
    const quint16 id = quint16(item->text(ColumnId).toUInt());
    const int kind = item->text(ColumnKind).toInt();
    if (kind == ImageRowDiskImage) {
        SetSwitchOnAndRedraw();
        ShowDeepScanSwitch(false);
        OnRawZozozudiSelect();
        ShowChoices(true);
        Drive *drive = FindDrive(id, [](quint8 k) {
            return k == DriveKindDiskImage || k == DriveKindRemovableDiskImage;
        });
        const DiskRecord *disk = drive ? drive->Disk() : nullptr;
        if (!disk)
            return;
        gApp.ImageFilePath = drive->GetImagePath();
        gApp.SelectedDrive = drive;
        gApp.SegmentFirstSector = gApp.SegmentStart = 0;
        gApp.SegmentEndSector = gApp.SegmentEnd = disk->SectorCount;
        gApp.SegmentRangeStale = true;
        return;
    }
    if (kind != ImageRowVolumeImage && kind != ImageRowImageVolume)
        return;
    SetSwitchOnAndRedraw();
    ShowDeepScanSwitch(true);
    ShowChoices(false);
    Drive *drive = kind == ImageRowVolumeImage
                       ? FindDrive(id, [](quint8 k) { return k == DriveKindVolumeImage; })
                       : FindDrive(id, [](quint8 k) { return k == DriveKindImageVolume; });
    const VolumeRecord *v = drive ? drive->Volume() : nullptr;
    if (!v)
        return;
    gApp.ImageFilePath = drive->GetImagePath();
    gApp.SelectedDrive = drive;
    gApp.SegmentFirstSector = gApp.SegmentStart = v->StartSector;
    // The end is exclusive: the record's EndSector is the volume's last
    // sector, which a range ending there would leave out.
    gApp.SegmentEndSector = gApp.SegmentEnd = v->StartSector + v->SectorCount;
    gApp.SegmentRangeStale = true;
    // A region without a file system: a signature search only.
    if (IsRawImageVolume(*drive)) {
        SetSwitchOnAndRedraw();
        ShowDeepScanSwitch(false);
    }
}

void ForensicDiskImageWdgt::OnItemDoubleClicked(QTreeWidgetItem *item, int)
{
    if (!item)
        return;
    const int kind = item->text(ColumnKind).toInt();
    if (kind == ImageRowVolumeImage || kind == ImageRowDiskImage || kind == ImageRowImageVolume)
        OnItemClicked(item, 0);
}

void ForensicDiskImageWdgt::SelectCurrentItem()
{
    gApp.SelectedDrive = nullptr;
    for (QTreeWidgetItemIterator it(m_pVolumeList); *it; ++it) {
        if ((*it)->isSelected()) {
            OnItemClicked(*it, 0);
            return;
        }
    }
}

// --- The choices ---------------------------------------------------------------------------------

void ForensicDiskImageWdgt::OnRawZozozudiSelect()
{
    m_pLostChoice->setChecked(false);
    m_pRawChoice->setChecked(true);
    m_pChoiceDescription->setText(tr("Perform a file signature based scan on all the sectors of disk image."));
}

void ForensicDiskImageWdgt::OnSearchLostVolumeSelect()
{
    m_pLostChoice->setChecked(true);
    m_pRawChoice->setChecked(false);
    m_pChoiceDescription->setText(tr("Search and list all the lost or deleted volumes in the disk image."));
}

bool ForensicDiskImageWdgt::IsLostPartitionScanChosen() const
{
    return m_pLostChoice->isChecked();
}

bool ForensicDiskImageWdgt::IsRawScanChosen() const
{
    return m_pRawChoice->isChecked();
}

bool ForensicDiskImageWdgt::CheckVolumeSelected()
{
    if (gApp.SelectedDrive)
        return true;
    gApp.DialogParent = MainWindowWidget();
    gApp.ShowSmallMessageDlg(MsgIconInformation, QString(), tr("Choose a source to search for volumes."), 1,
                             MainWindowWidget() ? MainWindowWidget()->geometry() : geometry(), this);
    return false;
}

void ForensicDiskImageWdgt::OnBackPage()
{
    // The image's drives go, and with them a selection or image path naming
    // one; the rows that named them go too.
    m_pVolumeList->clear();
    PurgeImageDrives();
    gApp.DialogParent = MainWindowWidget();
    if (ScanBarMenuSteps *menu = CurrentScanBarTargets().menu)
        menu->BackToForensicLoadImage();
}
