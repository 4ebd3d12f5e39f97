#include "imaging/ZozozudiFromImage.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "core/DriveListEvents.h"
#include "core/window/MainWindowLink.h"
#include "core/window/WindowHelpers.h"
#include "disk/DriveRecords.h"
#include "disk/ImageVolumes.h"
#include "imaging/ImageVolumeUnlock.h"
#include "imaging/engine/ImageSources.h"
#include "imaging/engine/ImageTrailer.h"
#include "imaging/engine/ImageVolumeRows.h"
#include "platform/Platform.h"
#include "platform/SettingsStore.h"
#include "saving/ScanInfoRecentList.h"
#include "ui/kit/CustomHeader.h"
#include "ui/kit/DeepScanSwitch.h"
#include "ui/kit/ImageFileList.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/KitGeometry.h"
#include "ui/kit/KitStyles.h"
#include "ui/kit/MsgIconKind.h"
#include "ui/kit/PageShell.h"
#include "ui/kit/ResultViews.h"
#include "ui/setup/RecoverFromWdgt.h"
#include "ui/setup/SetupPageFrame.h"

#include <QCheckBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMovie>
#include <QScrollBar>

namespace {

QFont Roboto(int points)
{
    return QFont(QStringLiteral("Roboto"), points);
}

// The main window's frame sheet draws every frame below it, labels too:
// the page's labels draw only their text.
void SetTextColour(QLabel *label, const QColor &colour)
{
    label->setStyleSheet(QStringLiteral("QLabel{color: %1; background-color: transparent; border: 0px;}")
                             .arg(colour.name()));
}

QString DriveIconPath()
{
    switch (gApp.Theme) {
    case ThemeVibrant: return QStringLiteral(":/images/Res/Rainbow/img_DriveRFI.png");
    case ThemeDark: return QStringLiteral(":/images/Res/Dark/img_Drive.png");
    default: return QStringLiteral(":/images/Res/Light/img_Drive.png");
    }
}

bool IsDiskImageDrive(const Drive &drive)
{
    return drive.Kind == DriveKindDiskImage || drive.Kind == DriveKindRemovableDiskImage;
}

} // namespace

ZozozudiFromImage::ZozozudiFromImage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("RecoverFromImageWidget"));
    setWindowFlags(Qt::FramelessWindowHint);
    BuildPage();
    connect(m_pAddButton, &QPushButton::clicked, this, &ZozozudiFromImage::OnAdd);
    connect(m_pRemoveButton, &QPushButton::clicked, this, &ZozozudiFromImage::OnRemove);
    connect(m_pImageList, &QTreeWidget::itemClicked, this, &ZozozudiFromImage::OnImageClicked);
    connect(m_pImageList, &QTreeWidget::itemDoubleClicked, this, &ZozozudiFromImage::OnItemDoubleClicked);
    if (gApp.Splash) {
        connect(&DriveListEvents::Instance(), &DriveListEvents::WidgetDisable, this, &ZozozudiFromImage::OnWidgetDisable);
        connect(&DriveListEvents::Instance(), &DriveListEvents::DriveListRebuilt, this, &ZozozudiFromImage::OnReLoadingDrive);
    }
    connect(m_pDeepScanSwitch, &DeepScanSwitch::toggled, this, &ZozozudiFromImage::OnSetSliderImage);
    connect(m_pAddButton, &MyButton::MousePressed, this, &ZozozudiFromImage::OnMousePressed);
    connect(m_pRemoveButton, &MyButton::MousePressed, this, &ZozozudiFromImage::OnMousePressed);
    connect(m_pImageList, &MyTreeWidget::MousePressed, this, &ZozozudiFromImage::OnMousePressed);
    connect(m_pDeepScanSwitch, &DeepScanSwitch::SliderPressed, this, &ZozozudiFromImage::OnMousePressed);
    connect(m_pListHeader, &CustomHeader::MousePressed, this, &ZozozudiFromImage::OnMousePressed);
    connect(m_pListHeader, &QHeaderView::sectionPressed, this, &ZozozudiFromImage::OnSectionPressed);
    connect(m_pListHeader, &QHeaderView::sectionClicked, this, &ZozozudiFromImage::OnSectionClicked);
    connect(m_pListHeader, &QHeaderView::sectionResized, this, &ZozozudiFromImage::OnSectionResized);
    for (QScrollBar *bar : {m_pImageList->verticalScrollBar(), m_pImageList->horizontalScrollBar()}) {
        connect(bar, &QScrollBar::sliderPressed, this, &ZozozudiFromImage::OnMousePressed);
        connect(bar, &QScrollBar::valueChanged, this, [this](int) { OnMousePressed(); });
    }
}

void ZozozudiFromImage::BuildPage()
{
    m_pMaximizedSpacer = CreateMaximizedSpacer(this);

    m_pTitleLabel = new QLabel(this);
    m_pTitleLabel->setObjectName(QStringLiteral("RecoverFromImageTitle"));
    m_pTitleLabel->setFont(Roboto(16));
    m_pTitleLabel->setFixedHeight(Scaled(30));
    m_pDescriptionLabel = new QLabel(this);
    m_pDescriptionLabel->setFont(Roboto(10));
    m_pDescriptionLabel->setWordWrap(true);

    m_pImageList = CreateImageFileList(this, &m_pListHeader, ColumnCount,
                                       {ColumnId, ColumnKind, ColumnPath, ColumnFileSystem, ColumnApfsOid, ColumnApfsIndex},
                                       {{ColumnName, 400}, {ColumnDate, 160}, {ColumnSize, 80}, {ColumnFolder, 80}});
    m_pImageList->setObjectName(QStringLiteral("ImageList"));
    m_pImageList->setFont(Roboto(9));
    // The last shown section stretches; the hidden ones after it stay out.
    m_pListHeader->moveSection(ColumnFolder, ColumnCount - 1);

    // The busy labels over the middle of the list, shown while the drive
    // list is rebuilt.
    m_pBusyPictureLabel = new QLabel(m_pImageList);
    m_pBusyPictureLabel->setFixedSize(Scaled(32), Scaled(32));
    m_pBusyPictureLabel->setStyleSheet(QStringLiteral("QLabel{background-color: transparent; border: 0px;}"));
    m_pBusyPictureLabel->hide();
    m_pBusyTextLabel = new QLabel(m_pImageList);
    m_pBusyTextLabel->setFont(Roboto(10));
    m_pBusyTextLabel->setFixedHeight(Scaled(32));
    m_pBusyTextLabel->hide();

    m_pAddButton = new MyButton(this);
    m_pAddButton->setObjectName(QStringLiteral("AddImageButton"));
    m_pRemoveButton = new MyButton(this);
    m_pRemoveButton->setObjectName(QStringLiteral("RemoveImageButton"));
    QHBoxLayout *buttons = CreateAddRemoveRow(m_pAddButton, m_pRemoveButton);

    m_pDeepScanFrame = new QFrame(this);
    m_pDeepScanFrame->setObjectName(QStringLiteral("DeepScanFrame"));
    m_pDeepScanFrame->setFixedSize(Scaled(300), Scaled(19));
    m_pDeepScanFrame->setStyleSheet(QStringLiteral("QFrame#DeepScanFrame{background-color: transparent; border: 0px;}"));
    m_pDeepScanSwitch = CreateDeepScanSwitch(m_pDeepScanFrame, m_pDeepScanGroove);
    m_pDeepScanGroove->setStyleSheet(QStringLiteral("QLabel{background-color: transparent; border: 0px;}"));
    m_pDeepScanLabel = new QLabel(m_pDeepScanFrame);
    m_pDeepScanLabel->setObjectName(QStringLiteral("DeepScanLabel"));
    m_pDeepScanLabel->setFont(Roboto(10));
    LayOutDeepScanRow(m_pDeepScanFrame, m_pDeepScanGroove, m_pDeepScanLabel);

    int row = 0;
    QGridLayout *content = CreateImageFileColumn(m_pTitleLabel, m_pDescriptionLabel, 10, m_pImageList, buttons, &row);
    content->setRowMinimumHeight(row++, Scaled(20));
    content->addWidget(m_pDeepScanFrame, row++, 0, Qt::AlignLeft);
    content->setRowMinimumHeight(row++, Scaled(40));
    PlaceSourcePageContent(this, m_pMaximizedSpacer, content);

    RetranslatePage();
    ApplyButtonStyle();
    ApplyScrollBarStyle();
    ApplyThemePalette();
    ResetDeepScanSlider();
    OnSetSliderImage();
    HideVolumeArea();
}

void ZozozudiFromImage::RetranslatePage()
{
    m_pTitleLabel->setText(tr("Recover From Image"));
    m_pDescriptionLabel->setText(tr("Select an image made by Create Image (*.img) to scan and recover files.") + QLatin1Char(' ')
                                 + OtherImagesText());
    m_pBusyTextLabel->setText(QStringLiteral("   ") + tr("Refreshing list...") + QStringLiteral("   "));
    m_pAddButton->setToolTip(tr("Add an image to the list"));
    m_pRemoveButton->setToolTip(tr("Remove an image from the list"));
    m_pDeepScanFrame->setToolTip(tr("Enable in case of a severe corruption for a thorough scan"));
    m_pDeepScanLabel->setText(tr("Deep Scan"));
    if (QTreeWidgetItem *header = m_pImageList->headerItem()) {
        header->setText(ColumnName, QStringLiteral("       ") + tr("Name"));
        header->setText(ColumnId, QStringLiteral("ID"));
        header->setText(ColumnDate, QStringLiteral("    ") + tr("Date & Time"));
        header->setText(ColumnSize, QStringLiteral("    ") + tr("Size"));
        header->setText(ColumnFolder, QStringLiteral("    ") + tr("Path"));
    }
    SizeDeepScanLabel();
}

void ZozozudiFromImage::SizeDeepScanLabel()
{
    SizeDeepScanCaption(m_pDeepScanLabel, ActiveLanguage());
}

void ZozozudiFromImage::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        RetranslatePage();
    QWidget::changeEvent(event);
}

QRect ZozozudiFromImage::MainWindowArea() const
{
    return MainWindowWidget() ? MainWindowWidget()->geometry() : geometry();
}

// --- Theme -------------------------------------------------------------------------------------

void ZozozudiFromImage::ApplyScrollBarStyle()
{
    // The theme's list sheet, then its scroll-bar sheet.
    m_pImageList->setStyleSheet(ThemeStyleString(103, 101, 100) + ThemeStyleString(82, 77, 79));
    m_pImageList->setAlternatingRowColors(gApp.Theme == ThemeLight || gApp.Theme == ThemeDark);
}

void ZozozudiFromImage::ApplyButtonStyle()
{
    const bool light = gApp.Theme == ThemeLight;
    const QString folder = ThemePictureFolder();
    const auto style = [&](const QString &normal, const QString &hover) {
        return QStringLiteral("QPushButton{background-color: transparent; border: 0px; border-image: url(%1%2);}"
                              "QPushButton:hover, QPushButton:pressed{border-image: url(%1%3);}")
            .arg(folder, normal, hover);
    };
    const QString suffix = light ? QString() : QStringLiteral("_RFI");
    m_pAddButton->setStyleSheet(style("img_Add" + suffix + ".png", "img_AddHover" + suffix + ".png"));
    m_pRemoveButton->setStyleSheet(style("img_Remove" + suffix + ".png", "img_RemoveHover" + suffix + ".png"));
}

void ZozozudiFromImage::ApplyThemePalette()
{
    const bool light = gApp.Theme == ThemeLight;
    SetTextColour(m_pTitleLabel, light ? QColor(19, 19, 19) : QColor(Qt::white));
    for (QLabel *label : {m_pDescriptionLabel, m_pBusyTextLabel})
        SetTextColour(label, light ? QColor(Qt::black) : QColor(Qt::white));
    if (QTreeWidgetItem *header = m_pImageList->headerItem()) {
        for (int column = 0; column < ColumnCount; ++column)
            header->setForeground(column, light ? QBrush(Qt::black) : QBrush(Qt::white));
    }
    ApplyDeepScanLabelPalette();
}

void ZozozudiFromImage::ApplyDeepScanLabelPalette()
{
    SetTextColour(m_pDeepScanLabel, gApp.Theme == ThemeLight ? QColor(80, 80, 80) : QColor(Qt::white));
}

// --- Deep Scan switch ---------------------------------------------------------------------------

void ZozozudiFromImage::ResetDeepScanSlider()
{
    const bool on = gApp.EditionCode == 6 || gApp.EditionCode == 7;
    m_pDeepScanSwitch->setValue(on ? 100 : 0);
    gApp.DeepScanSelected = on ? 1 : 0;
}

void ZozozudiFromImage::OnSetSliderImage()
{
    m_pDeepScanLabel->setText(tr("Deep Scan"));
    ApplyDeepScanSwitchState(m_pDeepScanSwitch, m_pDeepScanGroove, m_pDeepScanSwitch->value() >= 50);
}

void ZozozudiFromImage::HideVolumeArea()
{
    m_pDeepScanGroove->hide();
    m_pDeepScanLabel->hide();
}

void ZozozudiFromImage::ShowDeepScanSwitch()
{
    ApplyDeepScanLabelPalette();
    m_pDeepScanGroove->show();
    m_pDeepScanLabel->show();
}

void ZozozudiFromImage::HideSwitchForRawVolume()
{
    if (gApp.SelectedDrive && IsRawImageVolume(*gApp.SelectedDrive)) {
        ResetDeepScanSlider();
        OnSetSliderImage();
        HideVolumeArea();
    }
}

// --- The list -----------------------------------------------------------------------------------

bool ZozozudiFromImage::HasImages()
{
    if (m_pImageList->topLevelItemCount() == 0)
        return false;
    // A volume row that gave no drive is said, not scanned in silence.
    if (m_currentKind == ImageRowImageVolume && !gApp.SelectedDrive) {
        ShowUnreadableVolumeMessage();
        return false;
    }
    return true;
}

bool ZozozudiFromImage::PathListed(const QString &path) const
{
    for (QTreeWidgetItemIterator it(m_pImageList); *it; ++it) {
        if ((*it)->text(ColumnPath) == path)
            return true;
    }
    return false;
}

QTreeWidgetItem *ZozozudiFromImage::AddImageRow(const QString &path, QString *why)
{
    // ReadImageTail takes only files named exactly "*.img" whose trailer
    // carries this product's signature.
    const ImageTail tail = ReadImageTail(path, gApp.Product);
    if (!tail.ok) {
        if (why)
            *why = tail.error;
        return nullptr;
    }
    int kind = 0;
    if (tail.Type() == ImageTypeFixedDisk || tail.Type() == ImageTypeRemovableDisk) {
        kind = ImageRowDiskImage;
    } else if (tail.Type() == ImageTypeVolume) {
        kind = ImageRowVolumeImage;
    } else {
        if (why)
            *why = tr("The image is of a disc, which this page does not read.");
        return nullptr;
    }
    const QFileInfo info(path);
    auto *item = new QTreeWidgetItem(m_pImageList);
    item->setText(ColumnName, info.fileName());
    item->setIcon(ColumnName, QIcon(ThemePicture(QStringLiteral("img_ImageIcon.png"))));
    item->setText(ColumnDate, QLatin1Char(' ') + tail.trailer.GetCreatedText());
    item->setText(ColumnKind, QString::number(kind));
    item->setText(ColumnPath, path);
    // The image's own size, not its file's (which holds the record and
    // trailer too), in the text the loaded drive and the other pages show.
    item->setText(ColumnSize, ImageSizeText(tail) + QLatin1Char(' '));
    item->setTextAlignment(ColumnSize, Qt::AlignCenter);
    item->setText(ColumnFolder, QLatin1Char(' ') + QDir::toNativeSeparators(info.absolutePath()));
    for (int column = 0; column < ColumnCount; ++column)
        item->setFont(column, Roboto(10));
    item->setSizeHint(ColumnName, QSize(0, Scaled(32)));
    return item;
}

void ZozozudiFromImage::ListImageVolumes(const QString &path)
{
    QTreeWidgetItem *image = nullptr;
    for (int i = 0; i < m_pImageList->topLevelItemCount() && !image; ++i) {
        QTreeWidgetItem *top = m_pImageList->topLevelItem(i);
        if (top->text(ColumnKind).toInt() == ImageRowDiskImage && top->text(ColumnPath) == path)
            image = top;
    }
    if (!image)
        return;
    m_pImageList->setIconSize(QSize(Scaled(25), Scaled(25)));
    const QIcon icon(DriveIconPath());
    const QVector<ImageVolumeRow> rows = ::ListImageVolumes(path);
    for (const ImageVolumeRow &row : rows) {
        auto *item = new QTreeWidgetItem(image);
        item->setText(ColumnName, row.name);
        item->setIcon(ColumnName, icon);
        item->setText(ColumnId, QString::number(row.firstSector));
        item->setText(ColumnKind, QString::number(ImageRowImageVolume));
        item->setText(ColumnPath, path);
        item->setText(ColumnFileSystem, row.fsName);
        item->setText(ColumnSize, row.sizeText);
        item->setTextAlignment(ColumnSize, Qt::AlignCenter);
        item->setText(ColumnFolder, row.fsKindText);
        item->setText(ColumnApfsOid, row.apfsVolumeOid);
        item->setText(ColumnApfsIndex, row.apfsFsIndex);
        for (int column = 0; column < ColumnCount; ++column)
            item->setFont(column, Roboto(10));
        item->setSizeHint(ColumnName, QSize(0, Scaled(30)));
    }
    if (!rows.isEmpty())
        image->setExpanded(true);
}

void ZozozudiFromImage::SelectRow(QTreeWidgetItem *item)
{
    m_pImageList->setCurrentItem(item);
    item->setSelected(true);
    m_currentPath = item->text(ColumnPath);
    m_currentKind = item->text(ColumnKind).toInt();
    OnImageClicked(item, 0);
}

void ZozozudiFromImage::ReloadImageList()
{
    m_pathList.clear();
    m_pImageList->clear();
    m_pImageList->setIconSize(QSize(Scaled(26), Scaled(26)));
    const auto store = platform::Settings().Open(UserStoreLocation(gApp.Product));
    if (!store)
        return;
    bool first = true;
    for (const QString &path : ReadRecentScanInfo(*store, QStringLiteral("Imaging"))) {
        if (m_pathList.contains(path) || !QFileInfo::exists(path))
            continue;
        QTreeWidgetItem *item = AddImageRow(path);
        if (!item)
            continue;
        if (first) {
            first = false;
            SelectRow(item);
        }
        m_pathList << path;
        if (item->text(ColumnKind).toInt() == ImageRowDiskImage)
            ListImageVolumes(path);
    }
}

QString ZozozudiFromImage::AskImageFile()
{
    if (AddFileAnswer)
        return AddFileAnswer();
    // The system's dialog in English, the program's own in the other
    // languages; the images this page reads first, any file second, so
    // that the name rule can speak.
    return AskOpenFileName(tr("Open File"), tr("Images made by Create Image (*.img);;All files (*)"),
                           QStringLiteral(":/"), QDir::rootPath());
}

void ZozozudiFromImage::OnAdd()
{
    const QString path = AskImageFile();
    RaiseVisibleTopWindows();
    if (path.isEmpty() || PathListed(path))
        return;
    m_pImageList->setIconSize(QSize(Scaled(26), Scaled(26)));
    m_pImageList->clearSelection();
    // Only the exact ".img" name is read as an image; every other name,
    // ".IMG" too, is told so.
    if (!path.endsWith(QLatin1String(".img"), Qt::CaseSensitive)) {
        ShowInvalidImageMessage(tr("The file name does not end in \".img\"."));
        return;
    }
    // A file that cannot be listed says why: nothing is refused unsaid.
    QString why;
    QTreeWidgetItem *item = AddImageRow(path, &why);
    if (!item) {
        ShowInvalidImageMessage(why);
        return;
    }
    SelectRow(item);
    if (item->text(ColumnKind).toInt() == ImageRowDiskImage)
        ListImageVolumes(path);
}

QString ZozozudiFromImage::OtherImagesText()
{
    return tr("A raw disk image (dd) is listed on the Recover From page once attached read-only as a loop device "
              "(losetup -r -f -P IMAGE); virtual machine disks (VMDK, VDI, VHD, VHDX) open in Virtual Machine "
              "Recovery.");
}

void ZozozudiFromImage::ShowInvalidImageMessage(const QString &reason)
{
    QString product;
    if (gApp.EditionCode == 6)
        product = QStringLiteral("Corvanta");
    else if (gApp.EditionCode == 7)
        product = QStringLiteral("Tessarch");
    else
        product = gApp.Product == ProductPhotoRecovery ? QStringLiteral("Lumarine") : QStringLiteral("Salvorix");
    gApp.DialogParent = MainWindowWidget();
    gApp.ShowSmallMessageDlg(MsgIconInformation, tr("Invalid Image"),
                             tr("It is not a valid image file.") + QLatin1Char('\n')
                                 + (reason.isEmpty() ? QString() : reason + QLatin1Char('\n'))
                                 + tr("Please select a valid image (*.img) file that is created by %1.").arg(product)
                                 + QLatin1Char('\n') + OtherImagesText(),
                             1, MainWindowArea(), this);
}

void ZozozudiFromImage::OnImageClicked(QTreeWidgetItem *item, int)
{
    if (!item)
        return;
    m_currentPath = item->text(ColumnPath);
    m_currentKind = item->text(ColumnKind).toInt();
    if (m_currentKind == ImageRowDiskImage) {
        ResetDeepScanSlider();
        OnSetSliderImage();
        HideVolumeArea();
    } else if (m_currentKind == ImageRowVolumeImage || m_currentKind == ImageRowImageVolume) {
        ResetDeepScanSlider();
        OnSetSliderImage();
        ShowDeepScanSwitch();
    }
    if (m_currentKind == ImageRowDiskImage || m_currentKind == ImageRowVolumeImage) {
        const ImageLoadResult loaded = LoadImageDrive(m_currentPath);
        if (loaded == ImageLoadResult::Undefined) {
            gApp.DialogParent = MainWindowWidget();
            gApp.ShowSmallMessageDlg(MsgIconWarning, tr("Invalid Image"), tr("Undefined Image Format"), 1,
                                     MainWindowArea(), this);
        }
        if (loaded != ImageLoadResult::Loaded || !gApp.SelectedDrive)
            return;
        HideSwitchForRawVolume();
        m_pRemoveButton->setEnabled(true);
    } else if (m_currentKind == ImageRowImageVolume) {
        m_pImageList->setEnabled(false);
        SelectImageVolume(m_currentPath, item->text(ColumnId).toLongLong(), item->text(ColumnFolder).toInt(),
                          item->text(ColumnApfsOid).toUInt(), item->text(ColumnApfsIndex).toUInt());
        if (const Drive *drive = gApp.SelectedDrive) {
            HideSwitchForRawVolume();
            m_pRemoveButton->setEnabled(IsDiskImageDrive(*drive));
        } else {
            m_pRemoveButton->setEnabled(false);
        }
        m_pImageList->setEnabled(true);
        if (!gApp.SelectedDrive)
            ShowUnreadableVolumeMessage();
    }
}

void ZozozudiFromImage::ShowUnreadableVolumeMessage()
{
    gApp.DialogParent = MainWindowWidget();
    gApp.ShowSmallMessageDlg(MsgIconWarning, tr("Invalid Volume"),
                             tr("This volume lies outside the image file or cannot be read from it.") + QLatin1Char('\n')
                                 + tr("The other volumes of the image can still be scanned."),
                             1, MainWindowArea(), this);
}

void ZozozudiFromImage::OnItemDoubleClicked(QTreeWidgetItem *item, int column)
{
    if (!item || !m_pImageList->isEnabled())
        return;
    const int kind = item->text(ColumnKind).toInt();
    if (kind == ImageRowVolumeImage || kind == ImageRowDiskImage || kind == ImageRowImageVolume)
        OnImageClicked(item, column);
}

void ZozozudiFromImage::PlaceBusyLabels()
{
    const QSize text = m_pBusyTextLabel->sizeHint();
    const int width = m_pBusyPictureLabel->width() + text.width();
    const int x = qMax(0, (m_pImageList->width() - width) / 2);
    const int y = qMax(0, (m_pImageList->height() - m_pBusyPictureLabel->height()) / 2);
    m_pBusyPictureLabel->move(x, y);
    m_pBusyTextLabel->resize(text.width(), m_pBusyTextLabel->height());
    m_pBusyTextLabel->move(x + m_pBusyPictureLabel->width(), y);
}

void ZozozudiFromImage::OnWidgetDisable()
{
    if (!isVisible())
        return;
    m_pImageList->setEnabled(false);
    m_pAddButton->setEnabled(false);
    m_pRemoveButton->setEnabled(false);
    delete m_pBusyMovie;
    m_pBusyMovie = new QMovie(ThemePicture(QStringLiteral("img_Scan.gif")), QByteArray(), this);
    m_pBusyPictureLabel->setMovie(m_pBusyMovie);
    m_pBusyPictureLabel->setScaledContents(true);
    m_pBusyMovie->start();
    PlaceBusyLabels();
    m_pBusyPictureLabel->show();
    m_pBusyTextLabel->show();
    m_pBusyPictureLabel->raise();
    m_pBusyTextLabel->raise();
}

void ZozozudiFromImage::OnReLoadingDrive()
{
    if (!m_pBusyTextLabel->isVisible() && m_pImageList->isEnabled())
        return;
    if (m_pBusyMovie)
        m_pBusyMovie->stop();
    m_pBusyPictureLabel->clear();
    m_pBusyPictureLabel->hide();
    m_pBusyTextLabel->hide();
    m_pImageList->setEnabled(true);
    m_pAddButton->setEnabled(true);
    // The row shown is the source again (the rebuild keeps an image's
    // drive only while its file is there).
    if (QTreeWidgetItem *current = m_pImageList->currentItem())
        OnImageClicked(current, 0);
    else
        m_pRemoveButton->setEnabled(false);
}

void ZozozudiFromImage::OnRemove()
{
    QTreeWidgetItem *selected = nullptr;
    for (QTreeWidgetItemIterator it(m_pImageList); *it && !selected; ++it) {
        if ((*it)->isSelected())
            selected = *it;
    }
    if (!selected)
        return;
    m_pathList.removeAll(selected->text(ColumnPath));
    delete selected;
    if (m_pImageList->topLevelItemCount() == 0) {
        m_currentPath.clear();
        m_currentKind = 0;
        ResetDeepScanSlider();
        OnSetSliderImage();
        HideVolumeArea();
        m_pRemoveButton->setEnabled(false);
        return;
    }
    for (QTreeWidgetItemIterator it(m_pImageList); *it; ++it) {
        if ((*it)->isSelected()) {
            OnImageClicked(*it, 0);
            return;
        }
    }
    m_pRemoveButton->setEnabled(false);
}

bool ZozozudiFromImage::CheckEncryptedVolume()
{
    // The decrypted first sector comes through this page's image reader, at
    // the volume's first sector and in its sector size.
    return UnlockImageVolume(this, "ZozozudiFromImage", [](const VolumeRecord &volume, QByteArray &sector) {
        const quint32 units = volume.SectorUnits ? volume.SectorUnits : 1;
        sector = QByteArray(int(units * 512), '\0');
        return volume.StartSector >= 0
            && ReadImageSectors(units, gApp.ImageFilePath, quint64(volume.StartSector), sector.data(),
                                quint32(sector.size()))
                   == 1;
    });
}

void ZozozudiFromImage::OnMousePressed()
{
    RaiseVisibleTopWindows();
}

void ZozozudiFromImage::OnSectionPressed(int) {}

void ZozozudiFromImage::OnSectionClicked(int) {}

void ZozozudiFromImage::OnSectionResized(int, int, int) {}
