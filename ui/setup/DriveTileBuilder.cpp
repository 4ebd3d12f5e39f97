/*
 * Fills the volume and disk tile lists from the global drive list and turns a clicked tile back
 * into its drive. The builders walk gApp.DriveList under DriveListBuildLock and give the tiles
 * made from it the drive's Id and the current build number. FindTileDrive later compares that
 * number, so a tile from an earlier build reports itself stale instead of naming a wrong drive.
 * ChooseClickedDrive uses it to set gApp.SelectedDrive and the sector range. The hover and popup
 * functions read the same records for SMART, size and partition texts.
 */
#include "ui/setup/DriveTileBuilder.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "disk/DiskIdentityReader.h"
#include "disk/DriveList.h"
#include "disk/DriveRecords.h"
#include "disk/OpticalDriveInfo.h"
#include "platform/FolderLocation.h"
#include "ui/kit/KitGeometry.h"
#include "ui/kit/KitLabels.h"
#include "ui/kit/PopupMenus.h"
#include "ui/kit/ResultViews.h"
#include "ui/setup/SetupPictures.h"

#include <QCoreApplication>
#include <QFont>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QMutexLocker>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextEdit>

#include <limits>

namespace {

// Carries the translation context DriveTiles for the free functions here, which belong to no
// QObject class.
class DriveTileTexts
{
    Q_DECLARE_TR_FUNCTIONS(DriveTiles)
};

QString tr(const char *text)
{
    return DriveTileTexts::tr(text);
}

// DiskRecord::VirtualDiskMark of the opened virtual-machine image, which
// shares its drive number with the first disk.

QString TileSizeText(quint64 bytes)
{
    // The clamp comes before the cast, because a byte count above the qint64 maximum would turn
    // negative.
    return SizeTextOfBytes(qint64(qMin<quint64>(bytes, quint64(std::numeric_limits<qint64>::max()))));
}

// A lost drive whose region type holds no file system the scan reads.
bool IsHiddenLostDrive(const VolumeRecord &volume)
{
    const quint8 type = volume.PartitionType;
    return volume.RawRegion == 16 && (type == 0x10 || type == 0x09 || type == 0x83 || type == 0xFD);
}

QString ThemeFolderName()
{
    // The folder names differ from the theme names, as with Rainbow for ThemeVibrant. An unknown
    // theme gives an empty name, which ThemeGroupPicture turns into an empty picture path.
    switch (gApp.Theme) {
    case ThemeVibrant: return QStringLiteral("Rainbow");
    case ThemeDark: return QStringLiteral("Dark");
    case ThemeLight: return QStringLiteral("Light");
    default: return QString();
    }
}

// "Blue" without a SMART result, "Green" passed, "Red" failed; empty when
// there is a result but no health verdict.
QString SmartColour(bool haveResult, quint8 health)
{
    if (!haveResult)
        return QStringLiteral("Blue");
    if (health == 2)
        return QStringLiteral("Green");
    if (health == 3)
        return QStringLiteral("Red");
    return QString();
}

// With temperature 35 and health 2 the text is "Temperature: 35°C" and, on a second line, "Health:
// Good". Any health other than 2 or 3 adds no verdict.
QString SmartToolTip(bool supported, quint16 temperature, quint8 health)
{
    if (!supported)
        return tr("SMART: Not Supported");
    QString text = tr("Temperature: ") + QString::number(temperature) + QChar(0x00B0) + QStringLiteral("C\n");
    if (health == 2)
        text += tr("Health: Good");
    else if (health == 3)
        text += tr("Health: Bad");
    return text;
}

} // namespace

bool IsVolumeTileKind(quint8 kind)
{
    // The range test relies on the enumerators from DriveKindLinuxVolume to
    // DriveKindNasBtrfsVolume being consecutive and all being volumes. A kind inserted between
    // them becomes a volume tile too.
    return kind == DriveKindVolume || (kind >= DriveKindLinuxVolume && kind <= DriveKindNasBtrfsVolume);
}

bool IsDiskTileKind(quint8 kind)
{
    return kind == DriveKindFixedDisk || kind == DriveKindRemovableDisk;
}

bool IsListedVolume(const Drive &drive)
{
    if (!IsVolumeTileKind(drive.Kind) || !drive.Volume())
        return false;
    // The hidden-type test applies to DriveKindVolume alone. A Linux or NAS volume kind stays
    // listed even when its region type is 0x83 or 0xFD.
    return drive.Kind != DriveKindVolume || !IsHiddenLostDrive(*drive.Volume());
}

// Looks the id up in the current list without checking any build number, so it suits an id known
// to belong to this build. For an id kept in a tile, FindTileDrive makes that check. The flag
// `disk` chooses which kinds may match, and a drive without the matching record is passed over.
Drive *FindListedDrive(unsigned id, bool disk)
{
    QMutexLocker lock(&DriveListBuildLock());
    for (Drive *drive = gApp.DriveList; drive; drive = drive->Next)
        if (drive->Id == id && (disk ? IsDiskTileKind(drive->Kind) && drive->Disk()
                                     : IsVolumeTileKind(drive->Kind) && drive->Volume()))
            return drive;
    return nullptr;
}

// A null result has two meanings, told apart by `stale`: true when the tile was made from an
// earlier build, false when there is no tile or no matching drive. The pointer `stale` is written
// at once and must not be null.
Drive *FindTileDrive(const KitTileButton *tile, bool disk, bool *stale)
{
    *stale = false;
    if (!tile)
        return nullptr;
    // The lock is taken before the build number is compared, so that the number and the list
    // walked below belong to the same build.
    QMutexLocker lock(&DriveListBuildLock());
    // The id is a place in the build the tile was made from; in another
    // build it may name another drive.
    if (tile->m_listBuild != DriveListBuild()) {
        *stale = true;
        return nullptr;
    }
    const unsigned id = TileId(tile);
    for (Drive *drive = gApp.DriveList; drive; drive = drive->Next)
        if (drive->Id == id && (disk ? IsDiskTileKind(drive->Kind) && drive->Disk()
                                     : IsVolumeTileKind(drive->Kind) && drive->Volume()))
            return drive;
    return nullptr;
}

// Queues the catch-up on the page's event loop, so it runs after the event being handled now. Qt
// drops the call if the page is destroyed first. The flag is held by pointer and read later, so it
// must live as long as the page.
void CatchUpDriveTiles(QWidget *page, bool *refreshWhenShown, const std::function<bool()> &leaving,
                       const std::function<void()> &refresh, const std::function<void()> &renew)
{
    QMetaObject::invokeMethod(
        page,
        [page, refreshWhenShown, leaving, refresh, renew] {
            // Checked when the call runs, not when it is queued. A page hidden in the meantime
            // keeps its flag set, so the refresh is still due at the next showing.
            if (!page->isVisible() || leaving())
                return;
            if (*refreshWhenShown) {
                *refreshWhenShown = false;
                refresh();
            } else {
                renew();
            }
        },
        Qt::QueuedConnection);
}

QString UsageBarStyle(float used)
{
    QString usedColour;
    QString freeColour;
    switch (gApp.Theme) {
    case ThemeVibrant: usedColour = QStringLiteral("#00FFD4"); freeColour = QStringLiteral("#354B49"); break;
    case ThemeDark: usedColour = QStringLiteral("#67C2FF"); freeColour = QStringLiteral("#000000"); break;
    default: usedColour = QStringLiteral("#026FF3"); freeColour = QStringLiteral("#777777"); break;
    }
    // Two stops 0.01 apart make a nearly sharp edge between the colours. A share of 0.25 gives the
    // used colour up to 0.25 and the free colour from 0.26 to 1.0. QString::number writes a
    // decimal point in any locale, as the style sheet requires.
    return QStringLiteral("border: 0px;border-top-left-radius: 2px;border-top-right-radius: 2px;"
                          "border-bottom-left-radius: 2px;border-bottom-right-radius: 2px;"
                          "background: qlineargradient(x1:0 y1:0, x2:1 y2:0,")
           + QStringLiteral("stop:") + QString::number(double(used), 'g', 6) + QLatin1Char(' ') + usedColour
           + QStringLiteral(", ") + QStringLiteral("stop:") + QString::number(double(used + 0.01f), 'g', 6)
           + QLatin1Char(' ') + freeColour + QStringLiteral(", ") + QStringLiteral("stop:1.0 ") + freeColour
           + QStringLiteral(");");
}

QString ThemeGroupPicture(const char *group, const QString &name)
{
    const QString folder = ThemeFolderName();
    if (folder.isEmpty() || name.isEmpty())
        return QString();
    // In the dark theme the group "Res" with "img_Select.png" gives
    // ":/images/Res/Dark/img_Select.png". An empty name gives an empty path, which callers use to
    // show no picture.
    return QStringLiteral(":/images/%1/%2/%3").arg(QLatin1String(group), folder, name);
}

QString TileCheckPicture(bool on, bool hover)
{
    if (hover)
        return ThemeGroupPicture("Res", on ? QStringLiteral("img_SelectHover.png")
                                           : QStringLiteral("img_UnselectHover.png"));
    return ThemeGroupPicture("Res", on ? QStringLiteral("img_Select.png") : QStringLiteral("img_Unselect.png"));
}

// The id is kept as text in the tile. Text that is not a number, a null tile and a tile of another
// class all give 0. For an optical tile the result is the record's DriveIndex, not a Drive's Id,
// so it must not be looked up in the drive list.
unsigned TileId(const KitTileButton *tile)
{
    if (auto *volume = qobject_cast<const CustomVolumeButton *>(tile))
        return volume->GetVolumeId().trimmed().toUInt();
    if (auto *disk = qobject_cast<const CustomHardDriveButton *>(tile))
        return disk->GetDiskId().trimmed().toUInt();
    return 0;
}

bool IsOpticalTile(const KitTileButton *tile)
{
    auto *volume = qobject_cast<const CustomVolumeButton *>(tile);
    return volume && volume->IsOpticalDrive();
}

void SetTileCheckPicture(KitTileButton *tile, const QString &path)
{
    SetButtonPicture(tile->m_pCheckButton, path);
}

// A tile and its check button hold separate checked states, and both are set here to keep them
// equal. The picture does not follow by itself; callers set it afterwards.
void SetTileChecked(KitTileButton *tile, bool on)
{
    tile->setChecked(on);
    tile->m_pCheckButton->setChecked(on);
}

QSize DriveTileCell()
{
    const float s = gApp.UiScale;
    // The parts are added before the cut to a whole number: 371 by 67 at scale 1, and 463 by 83 at
    // scale 1.25, from 463.75 and 83.75.
    return QSize(int(48.0f * s + 293.0f * s + 30.0f * s), int(57.0f * s + 10.0f * s));
}

// Returns the tiles in row order. A null list gives an empty result, so functions that go through
// here accept a missing list.
QList<KitTileButton *> ListTiles(CustomListWidget *list)
{
    QList<KitTileButton *> tiles;
    if (!list)
        return tiles;
    for (int row = 0; row < list->count(); ++row)
        if (auto *tile = qobject_cast<KitTileButton *>(list->itemWidget(list->item(row))))
            tiles << tile;
    return tiles;
}

KitTileButton *ListTileWithId(CustomListWidget *list, unsigned id)
{
    for (KitTileButton *tile : ListTiles(list))
        if (TileId(tile) == id)
            return tile;
    return nullptr;
}

void AddDriveTile(CustomListWidget *list, KitTileButton *tile)
{
    auto *item = new QListWidgetItem(list);
    // The list takes over the tile here, and clearing the list later removes the tile together
    // with its row.
    list->setItemWidget(item, tile);
    SetTileChecked(tile, false);
    SetTileCheckPicture(tile, TileCheckPicture(false, false));
    list->setViewMode(QListView::IconMode);
    list->setWrapping(true);
    list->setGridSize(DriveTileCell());
    item->setSizeHint(DriveTileCell());
    list->viewport()->update();
}

// Walks the drive list twice under one lock: first to count the tiles and fix the list's height,
// then to build them. It also writes each listed drive's display name and size text back into the
// drive list, where other code can read them.
VolumeTiles BuildVolumeTiles(CustomListWidget *list, const VolumeTileOptions &options)
{
    VolumeTiles built;
    // Tiles of the previous build go with their rows, so pointers to them must not be used after
    // this call.
    list->clear();
    QMutexLocker lock(&DriveListBuildLock());

    // The extra tiles only raise the count that decides the height; none are built here.
    int count = options.extraTiles;
    for (Drive *drive = gApp.DriveList; drive; drive = drive->Next)
        if (IsListedVolume(*drive))
            ++count;
    if (options.opticalDrives && gApp.OpticalDriveInfo)
        count += gApp.OpticalDriveInfo->DrivesWithTiles();
    // A cell is 67 high at scale 1 and two cells fit side by side in the list's minimum width. Two
    // tiles therefore need one row, for which 70 is enough, and 134 holds two rows. Further rows
    // have to be scrolled to.
    list->setFixedHeight(Scaled(count <= 2 ? 70 : 134));

    // The system drive holds the user's Desktop.
    QString systemRoot;
    platform::MountedPath desktop;
    const QString desktopPath = platform::Locations().SpecialFolder(2);
    // If the Desktop folder cannot be located the root stays empty, and no volume is drawn as the
    // system drive unless the option below sets it.
    if (!desktopPath.isEmpty() && platform::Locations().Locate(desktopPath, &desktop))
        systemRoot = desktop.mountPoint;
    if (options.systemHoldsRoot)
        systemRoot = QStringLiteral("/");

    const int language = ActiveLanguage();
    // Two decimals, as the disk tiles and the drive information write the
    // same sizes: one disk's size reads alike everywhere on the page.
    auto sizeLine = [language](quint64 freeBytes, quint64 totalBytes, bool freeForm) {
        const QString total = TileSizeText(totalBytes);
        if (!freeForm)
            return total;
        const QString free = TileSizeText(freeBytes);
        if (language == LanguageJA)
            return tr("Free space : ") + free + QStringLiteral("/") + total;
        if (language == LanguageKO)
            return total + tr(" of ") + free + tr(" available");
        return free + tr(" free of ") + total;
    };
    // The font is set before the name is shortened, since the width is measured with the label's
    // own metrics. Plain text format keeps a volume label containing markup characters from being
    // read as rich text.
    auto fillTile = [language](CustomVolumeButton *tile, const QString &name, const QString &details, float used,
                               bool elide) {
        tile->m_pNameLabel->setFont(QFont(QStringLiteral("Roboto"), 10));
        tile->m_pDetailsLabel->setFont(QFont(QStringLiteral("Roboto"), language == LanguageHI ? 8 : 9));
        const QString shown =
            elide ? tile->m_pNameLabel->fontMetrics().elidedText(name, Qt::ElideMiddle, Scaled(250)) : name;
        tile->m_pNameLabel->SetText(shown);
        tile->m_pNameLabel->setTextFormat(Qt::PlainText);
        tile->m_pNameLabel->setToolTip(QString());
        tile->m_pDetailsLabel->setTextFormat(Qt::PlainText);
        tile->m_pDetailsLabel->setText(details);
        tile->m_pSpacerLabel->clear();
        tile->m_pSpacerLabel->setAutoFillBackground(true);
        tile->m_pSpacerLabel->setStyleSheet(UsageBarStyle(used));
    };

    for (Drive *drive = gApp.DriveList; drive; drive = drive->Next) {
        if (!IsListedVolume(*drive))
            continue;
        VolumeRecord &volume = *drive->Volume();
        const QString root = VolumeRootTextOf(*drive);
        const bool lost = volume.RawRegion == 16;
        const bool system = !systemRoot.isEmpty() && root == systemRoot;
        const bool removable = volume.GetTypeText().contains(QLatin1String("REMOVABLE"), Qt::CaseInsensitive);
        if (removable)
            ++built.removable;
        const QString label = volume.GetLabel();
        // With the label "Data" and the root "/" the name is "Data (/)", without a label "(/)",
        // and for a lost drive "Data /".
        QString name;
        if (lost)
            name = label + QLatin1Char(' ') + root;
        else if (label.isEmpty())
            name = QStringLiteral("(") + root + QStringLiteral(")");
        else
            name = label + QStringLiteral(" (") + root + QStringLiteral(")");
        drive->SetDisplayName(name);
        drive->SetSizeText(volume.GetSizeText().left(32));

        auto *tile = new CustomVolumeButton(0, list);
        tile->SetVolumeId(QString::number(drive->Id));
        // Read while the lock is held, so the number belongs to the list the Id was taken from.
        tile->m_listBuild = DriveListBuild();
        tile->SetOpticalDrive(0);
        AddDriveTile(list, tile);
        built.tiles << tile;

        // A mounted volume's file system tells, else the volume's own
        // records as the build read them (FAT as ext).
        bool freeKnown = false;
        const quint64 freeBytes = VolumeFreeBytesOf(volume, &freeKnown);
        // Read by value: the packed record's field may be misaligned.
        const qint64 sectors = volume.SectorCount;
        // A negative sector count is treated as 0. SectorUnits counts 512-byte units per sector:
        // 1000 sectors of 8 units make 1000 * 8 * 512 = 4,096,000 bytes.
        const quint64 totalBytes = quint64(qMax<qint64>(0, sectors)) * volume.SectorUnits * 512u;
        float used = 0.0f;
        // The qMin keeps the unsigned subtraction from wrapping when the free space read exceeds
        // the total. With 100 bytes in all and 25 free the share is 0.75. Free space of 0, which
        // also stands for unknown, leaves the bar at 0 and the size line without a free part.
        if (freeBytes && totalBytes)
            used = float(double(totalBytes - qMin(freeBytes, totalBytes)) / double(totalBytes));

        QString picture;
        // Removable volumes use the blue pictures whatever their SMART values say. Here BitLocker
        // is tested before lost; for fixed volumes below, lost comes first.
        if (removable) {
            if (volume.BitLocker == 1 && system)
                picture = QStringLiteral("img_SystemDriveLayout_BitlockerBlue.png");
            else if (volume.BitLocker == 1)
                picture = QStringLiteral("img_DriveLayout_BitlockerBlue.png");
            else if (lost)
                picture = QStringLiteral("img_LostDriveBlue.png");
            else
                picture = QStringLiteral("img_DriveLayout_ExternalBlue.png");
        } else {
            const QString colour = SmartColour(volume.SmartValid != 0, volume.Health);
            // An empty colour means a SMART result without a verdict; the picture name then stays
            // empty and the tile shows no drive picture.
            if (!colour.isEmpty()) {
                if (lost)
                    picture = QStringLiteral("img_LostDrive") + colour + QStringLiteral(".png");
                else if (volume.BitLocker == 1 && system)
                    picture = QStringLiteral("img_SystemDriveLayout_Bitlocker") + colour + QStringLiteral(".png");
                else if (volume.BitLocker == 1)
                    picture = QStringLiteral("img_DriveLayout_Bitlocker") + colour + QStringLiteral(".png");
                else if (system)
                    picture = QStringLiteral("img_SystemDriveLayout_Drive") + colour + QStringLiteral(".png");
                else
                    picture = QStringLiteral("img_DriveLayout_Drive") + colour + QStringLiteral(".png");
            }
        }
        SetLabelPixmapPath(tile->m_pIconLabel, ThemeGroupPicture("Drive", picture));
        fillTile(tile, name, sizeLine(freeBytes, totalBytes, freeKnown && freeBytes != 0), used, true);
    }

    if (options.opticalDrives && gApp.OpticalDriveInfo) {
        for (const OpticalDriveRecord *record = gApp.OpticalDriveInfo->DriveListHead; record; record = record->Next) {
            // A drive refused for rights keeps its tile: choosing it says so.
            if ((!record->MediaPresent && !record->AccessDenied) || record->VolumeDisc)
                continue;
            // The disc's label is used only when a medium is present and its status is not 0;
            // otherwise the tile says "Blank Media".
            const QString medium = !record->NoMedia && record->DiscStatus != 0 ? record->VolumeLabel.trimmed()
                                                                               : tr("Blank Media");
            const QString type = record->DeviceTypeText.isEmpty() ? QStringLiteral("CD-ROM") : record->DeviceTypeText;
            const QString name = type + QLatin1Char(' ') + tr("Drive") + QLatin1Char(' ')
                                 + QStringLiteral("(%1) ").arg(record->DeviceName) + medium;
            auto *tile = new CustomVolumeButton(0, list);
            // This number is the drive's place among the optical drives and can equal the Id of an
            // unrelated Drive. The optical mark set next is what tells the two apart.
            tile->SetVolumeId(QString::number(record->DriveIndex));
            tile->SetOpticalDrive(1);
            tile->SetOpticalDriveKey(record->DiscBytes);
            AddDriveTile(list, tile);
            built.tiles << tile;
            SetLabelPixmapPath(tile->m_pIconLabel, ThemeGroupPicture("Res", QStringLiteral("img_DriveLayout_DVD.png")));
            const quint64 total = record->DiscBytes;
            const quint64 free = total / 2;
            const float used = free && total ? float(double(total - free) / double(total)) : 0.0f;
            fillTile(tile, name, sizeLine(free, total, true), used, false);
        }
    }
    return built;
}

// Builds the disk tiles and, for each, an information action and popup menu. The menu, the action
// and the tile share the drive's Id, and FillDriveInfoPopup finds the right action by it.
// `actions` is emptied and refilled in the order of the tiles.
QList<CustomHardDriveButton *> BuildDiskTiles(CustomListWidget *list, QWidget *owner,
                                              QList<DriveInfoWidgetAction *> &actions, Qt::TextElideMode elide)
{
    QList<CustomHardDriveButton *> built;
    actions.clear();
    list->clear();
    QMutexLocker lock(&DriveListBuildLock());

    int count = 0;
    for (Drive *drive = gApp.DriveList; drive; drive = drive->Next)
        if (IsDiskTileKind(drive->Kind) && drive->Disk())
            ++count;
    list->setFixedHeight(Scaled(count <= 2 ? 70 : 134));

    for (Drive *drive = gApp.DriveList; drive; drive = drive->Next) {
        if (!IsDiskTileKind(drive->Kind) || !drive->Disk())
            continue;
        const DiskRecord &disk = *drive->Disk();
        const DiskIdentity *identity = disk.Identity;
        const QString name = DiskShownName(disk, tr("Untitled Disk"), tr("000000000000"));
        drive->SetDisplayName(name);
        drive->SetSizeText(disk.GetSizeText().left(32));

        auto *tile = new CustomHardDriveButton(list);
        tile->SetDiskId(QString::number(drive->Id));
        tile->m_listBuild = DriveListBuild();
        AddDriveTile(list, tile);
        built << tile;

        auto *action = new DriveInfoWidgetAction(0, owner);
        action->SetDriveId(drive->Id);
        action->setDefaultWidget(action->createWidget(owner));
        actions.append(action);
        auto *menu = new DriveInfoPopupMenu(tile, owner);
        menu->setFont(QFont(QStringLiteral("Roboto"), 10));
        menu->SetDiskNumber(drive->Id);
        menu->addAction(action);
        tile->m_pInfoButton->setMenu(menu);

        // A disk without an identity record is shown like one without a SMART result.
        const QString colour =
            identity ? SmartColour(identity->SmartValid != 0, identity->Health) : QStringLiteral("Blue");
        QString picture;
        if (!colour.isEmpty())
            picture = (drive->Kind == DriveKindRemovableDisk ? QStringLiteral("img_ExternalDriveLayout")
                                                             : QStringLiteral("img_PhysicalDiskLayout"))
                      + colour + QStringLiteral(".png");
        SetLabelPixmapPath(tile->m_pIconLabel, ThemeGroupPicture("Drive", picture));

        tile->m_pNameLabel->setFont(QFont(QStringLiteral("Roboto"), 10));
        tile->m_pSizeLabel->setFont(QFont(QStringLiteral("Roboto"), 9));
        tile->m_pNameLabel->setTextFormat(Qt::PlainText);
        tile->m_pSizeLabel->setTextFormat(Qt::PlainText);
        // The name is shortened for the tile only; the drive keeps the full name set above. The
        // label's font must already be set, as its metrics decide the cut.
        tile->m_pNameLabel->SetText(tile->m_pNameLabel->fontMetrics().elidedText(name, elide, Scaled(190)));
        tile->m_pSizeLabel->setText(drive->GetSizeText());
    }
    return built;
}

// Gives null for a null tile, for a button without a menu and for a menu of another class.
DriveInfoPopupMenu *DiskTileMenu(CustomHardDriveButton *tile)
{
    return tile ? qobject_cast<DriveInfoPopupMenu *>(tile->m_pInfoButton->menu()) : nullptr;
}

void ShowVolumeTileHover(KitTileButton *tile, unsigned id)
{
    SetTileCheckPicture(tile, TileCheckPicture(tile->isChecked(), true));
    // An optical tile's id does not belong to the drive list, so a lookup could show another
    // drive's SMART values.
    if (IsOpticalTile(tile))
        return;
    if (Drive *drive = FindListedDrive(id, false)) {
        const VolumeRecord &volume = *drive->Volume();
        // A SmartValid above 1 leaves the present tooltip as it is.
        if (volume.SmartValid <= 1)
            tile->setToolTip(SmartToolTip(volume.SmartValid == 1, volume.Temperature, volume.Health));
    }
}

void ShowDiskTileHover(KitTileButton *tile, unsigned id)
{
    SetTileCheckPicture(tile, TileCheckPicture(tile->isChecked(), true));
    if (Drive *drive = FindListedDrive(id, true)) {
        const DiskIdentity *identity = drive->Disk()->Identity;
        if (!identity)
            tile->setToolTip(tr("SMART: Not Supported"));
        else if (identity->SmartValid <= 1)
            tile->setToolTip(SmartToolTip(identity->SmartValid == 1, identity->Temperature, identity->Health));
    }
}

// Puts the normal picture back on the first matching tile and tells whether there was one. A given
// `left` is matched by pointer; only when it is null does the id decide.
bool ShowTileLeft(const QList<CustomListWidget *> &lists, KitTileButton *left, unsigned id)
{
    for (CustomListWidget *list : lists)
        for (KitTileButton *tile : ListTiles(list))
            if (left ? tile == left : TileId(tile) == id) {
                SetTileCheckPicture(tile, TileCheckPicture(tile->isChecked(), false));
                return true;
            }
    return false;
}

void PrepareDiskPopup(CustomListWidget *diskList, const QList<DriveInfoWidgetAction *> &actions, unsigned diskId)
{
    FillDriveInfoPopup(actions, diskId, true);
    // Passing no tile makes the match go by id. It takes the hover picture off the disk's tile as
    // its popup is prepared.
    ShowTileLeft({diskList}, nullptr, diskId);
    if (KitTileButton *tile = ListTileWithId(diskList, diskId))
        tile->m_pFrameLabel->clear();
}

// Fills the popup of one disk and returns false when its action, text box or drive is missing. The
// boxes and frames of all actions are emptied and hidden first, so after a failure no popup shows
// an earlier disk's values.
bool FillDriveInfoPopup(const QList<DriveInfoWidgetAction *> &actions, unsigned diskId, bool trimValues)
{
    for (DriveInfoWidgetAction *action : actions) {
        if (action->TextBox()) {
            action->TextBox()->clear();
            action->TextBox()->hide();
        }
        if (action->Frame())
            action->Frame()->hide();
    }
    DriveInfoWidgetAction *action = nullptr;
    for (DriveInfoWidgetAction *candidate : actions)
        if (unsigned(candidate->GetDriveId()) == diskId) {
            action = candidate;
            break;
        }
    // Held to the end, because the disk's record and, for the partition line, the whole list are
    // read below.
    QMutexLocker lock(&DriveListBuildLock());
    Drive *drive = nullptr;
    for (Drive *d = gApp.DriveList; d; d = d->Next)
        if (d->Id == diskId && IsDiskTileKind(d->Kind) && d->Disk()) {
            drive = d;
            break;
        }
    if (!action || !drive || !action->TextBox())
        return false;

    const DiskRecord &disk = *drive->Disk();
    const DiskIdentity *identity = disk.Identity;
    QTextEdit *box = action->TextBox();
    box->clear();
    box->setAlignment(Qt::AlignLeft);
    QTextCursor cursor = box->textCursor();
    QTextCharFormat valueFormat;
    valueFormat.setFont(QFont(QStringLiteral("Roboto"), 9));
    QFont bold(QStringLiteral("Roboto"), 9);
    bold.setWeight(75);
    QTextCharFormat labelFormat;
    labelFormat.setFont(bold);
    const QFontMetrics boldMetrics(bold);
    const QStringList labels{tr("Model Number : "), tr("Serial Number : "), tr("Total Sectors : "),
                             tr("Capacity : "),     tr("Partition : "),     tr("Temperature : "),
                             tr("Health : ")};
    // The widest label sets the column at which the values begin.
    int width = 0;
    for (const QString &label : labels)
        width = qMax(width, boldMetrics.horizontalAdvance(label));

    QString model = identity ? identity->GetModel() : QString();
    QString serial = identity ? identity->GetSerial() : QString();
    if (model.trimmed().isEmpty())
        model = tr("Untitled Disk");
    if (serial.trimmed().isEmpty())
        serial = tr("000000000000");
    QString partitions;
    // Collects the volumes lying on this disk, matched by drive number. A short name of "C:\" is
    // added as "C:" and a space.
    for (Drive *d = gApp.DriveList; d; d = d->Next)
        if (IsVolumeTileKind(d->Kind) && d->Volume() && d->Volume()->DriveNumber == disk.DriveNumber)
            partitions += d->Volume()->GetShortName().remove(QLatin1Char('\\')) + QLatin1Char(' ');
    const bool smart = identity && identity->SmartValid == 1;
    const QString temperature = smart ? QString::number(identity->Temperature) + QChar(0x00B0) + QLatin1Char('C')
                                      : tr("SMART Not Supported");
    // This text stays for any health other than 2 or 3, and for a disk without an identity record.
    QString health = tr("SMART Not Supported");
    if (identity && identity->Health == 2)
        health = tr("Good");
    else if (identity && identity->Health == 3)
        health = tr("Bad");
    // Values and labels are paired by position, so a new row needs an entry at the same place in
    // both lists.
    const QStringList values{model,
                             serial,
                             QString::number(quint64(qMax<qint64>(0, disk.SectorCount))),
                             disk.GetSizeText(),
                             partitions,
                             temperature,
                             health};
    for (int row = 0; row < labels.size(); ++row) {
        QString label = labels[row] + QLatin1Char(' ');
        // Spaces fill the label up to the widest one. If that is 110 pixels and a space takes 4, a
        // label of 84 with its first space gets seven more and ends at 112. Values therefore line
        // up to within one space.
        while (boldMetrics.horizontalAdvance(label) < width)
            label += QLatin1Char(' ');
        cursor.insertText(label, labelFormat);
        // Model and serial texts come padded from the drive.
        QString value = trimValues ? values[row].trimmed() : values[row];
        // Removes spaces in pairs, also when trimming is off: four inner spaces vanish, three
        // leave one, and a single space between words stays.
        value.replace(QStringLiteral("  "), QString());
        cursor.insertText(value, valueFormat);
        // No block follows the last row, which would add an empty line to the box.
        if (row + 1 < labels.size())
            cursor.insertBlock();
    }
    if (action->Frame())
        action->Frame()->show();
    box->show();
    return true;
}

// Leaves the clicked tile as it is, because its state after the click tells CheckedListTile
// whether it was switched on or off. Given no tile, the id decides which one is spared.
void UncheckOtherTiles(const QList<CustomListWidget *> &lists, KitTileButton *clicked, unsigned id)
{
    for (CustomListWidget *list : lists)
        for (KitTileButton *tile : ListTiles(list)) {
            const bool same = clicked ? tile == clicked : TileId(tile) == id;
            if (!same) {
                SetTileChecked(tile, false);
                SetTileCheckPicture(tile, TileCheckPicture(false, false));
            }
        }
}

// Returns the clicked tile only if it is now checked. A click that switched the tile off gives
// null, which ChooseClickedDrive turns into no selection. Unchecked tiles get their normal picture
// back on the way.
KitTileButton *CheckedListTile(CustomListWidget *list, KitTileButton *clicked, unsigned id)
{
    KitTileButton *found = nullptr;
    for (KitTileButton *tile : ListTiles(list)) {
        // Either state counts, since a click may have changed just one of the tile and its check
        // button.
        const bool checked = tile->isChecked() || tile->m_pCheckButton->isChecked();
        if (!checked) {
            SetTileCheckPicture(tile, TileCheckPicture(false, false));
            continue;
        }
        const bool same = clicked ? tile == clicked : TileId(tile) == id;
        if (!found && same) {
            found = tile;
            SetTileCheckPicture(tile, TileCheckPicture(tile->isChecked(), false));
        }
    }
    return found;
}

// Creates a caption above an empty tile list and returns the list. The caption and the grid come
// back through the pointers, which must not be null. The grid is not installed on the page, so the
// caller has to add it to a layout.
CustomListWidget *CreateTileSection(QWidget *page, QLabel **caption, int rowStretch, QGridLayout **sectionGrid)
{
    auto *label = new QLabel(page);
    label->setFont(QFont(QStringLiteral("Roboto"), 12));
    label->setFixedHeight(Scaled(24));
    label->setAlignment(Qt::AlignCenter);
    label->setAttribute(Qt::WA_TranslucentBackground);
    *caption = label;

    auto *list = new CustomListWidget(page);
    list->setViewMode(QListView::IconMode);
    list->setWrapping(true);
    list->setMovement(QListView::Static);
    list->setResizeMode(QListView::Adjust);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSpacing(0);
    list->setFrameShape(QFrame::NoFrame);
    list->setFocusPolicy(Qt::NoFocus);
    list->setAutoFillBackground(true);
    list->setSelectionRectVisible(true);
    list->setContentsMargins(0, 0, 0, 0);
    list->setStyleSheet(QStringLiteral("border: 0px;background-color: transparent;"));
    // At scale 1 two cells of 371 take 742, which leaves 20 units over and keeps two tiles in a
    // row.
    list->setMinimumWidth(Scaled(762));
    list->setAttribute(Qt::WA_TranslucentBackground);

    auto *inner = new QGridLayout;
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(0);
    inner->addWidget(list, 0, 0);
    inner->setColumnMinimumWidth(0, Scaled(762));
    inner->setColumnStretch(0, 1);
    inner->setRowStretch(0, rowStretch);

    auto *outer = new QGridLayout;
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(label, 0, 0);
    outer->setRowMinimumHeight(1, Scaled(10));
    outer->addLayout(inner, 2, 0);

    auto *section = new QGridLayout;
    section->setContentsMargins(0, 0, 0, 0);
    section->setSpacing(0);
    section->addLayout(outer, 0, 0);
    section->setColumnStretch(0, 1);
    *sectionGrid = section;
    return list;
}

void ApplyTileListScrollBarStyle(const QList<CustomListWidget *> &lists)
{
    int sheet = 0;
    switch (gApp.Theme) {
    case ThemeVibrant: sheet = 81; break;
    case ThemeDark: sheet = 77; break;
    case ThemeLight: sheet = 79; break;
    default: break;
    }
    // Index 0 stands for no sheet. An unknown theme therefore sets an empty style, which also
    // removes one applied earlier.
    const QString style = sheet ? gApp.ThemeStyleStrings[size_t(sheet)] : QString();
    for (CustomListWidget *list : lists)
        if (list) {
            list->verticalScrollBar()->setStyleSheet(style);
            list->horizontalScrollBar()->setStyleSheet(style);
        }
}

// The receiver is the context of the connections, so they end when it is destroyed. Calling this
// twice for the same list would run the handlers twice per event.
void ConnectTileListScrollBars(const QList<CustomListWidget *> &lists, const std::function<void()> &pressed,
                               const std::function<void(int)> &moved, QObject *receiver)
{
    for (CustomListWidget *list : lists) {
        if (!list)
            continue;
        for (QScrollBar *bar : {list->verticalScrollBar(), list->horizontalScrollBar()}) {
            QObject::connect(bar, &QScrollBar::sliderPressed, receiver, pressed);
            QObject::connect(bar, &QScrollBar::valueChanged, receiver, moved);
            bar->setContextMenuPolicy(Qt::NoContextMenu);
        }
    }
}

// Turns a click into the selected drive and its sector range. The other tiles are unchecked and
// the old selection dropped first, so a null return leaves nothing selected. Volumes are searched
// before disks. `stale` may be null; when given, it is true if the tile came from an earlier
// build, which tells the caller the tiles are out of date.
Drive *ChooseClickedDrive(CustomListWidget *volumes, CustomListWidget *disks, KitTileButton *clicked, unsigned id,
                          bool *stale)
{
    bool earlier = false;
    if (stale)
        *stale = false;
    gApp.SegmentRangeStale = true;
    gApp.OpticalSourceSelected = 0;
    UncheckOtherTiles({volumes, disks}, clicked, id);
    gApp.SelectedDrive = nullptr;
    if (KitTileButton *tile = CheckedListTile(volumes, clicked, id)) {
        if (Drive *drive = FindTileDrive(tile, false, &earlier)) {
            VolumeRecord &volume = *drive->Volume();
            gApp.SelectedDrive = drive;
            // The end is the first sector after the volume: a start of 2048 and 1000 sectors give
            // 3048. A whole disk runs from 0 to its sector count.
            gApp.SegmentFirstSector = gApp.SegmentStart = volume.StartSector;
            gApp.SegmentEndSector = gApp.SegmentEnd = volume.StartSector + volume.SectorCount;
            // This changes the shared volume record, so later readers of the list see FAT as well.
            if (volume.FileSysKind == FileSysNone)
                volume.FileSysKind = FileSysFat;
            return drive;
        }
    }
    // A stale volume tile ends the search. Going on to the disks could match by id, and
    // FindTileDrive would reset the flag.
    if (!earlier) {
        if (KitTileButton *tile = CheckedListTile(disks, clicked, id)) {
            if (Drive *drive = FindTileDrive(tile, true, &earlier)) {
                gApp.SelectedDrive = drive;
                gApp.SegmentFirstSector = gApp.SegmentStart = 0;
                gApp.SegmentEndSector = gApp.SegmentEnd = drive->Disk()->SectorCount;
                return drive;
            }
        }
    }
    if (stale)
        *stale = earlier;
    return nullptr;
}

// Checks the tile of a drive that is to stay selected, for use after the lists were rebuilt.
// `kept` is read here and must still point to an existing drive. On success it sets SelectedDrive
// but not the sector range; when it returns null the selection is unchanged.
KitTileButton *CheckKeptDrive(CustomListWidget *volumes, CustomListWidget *disks, Drive *kept)
{
    if (!kept)
        return nullptr;
    const bool disk = IsDiskTileKind(kept->Kind);
    if (!disk && !IsVolumeTileKind(kept->Kind))
        return nullptr;
    CustomListWidget *list = disk ? disks : volumes;
    for (KitTileButton *tile : ListTiles(list)) {
        bool stale = false;
        // An equal id is not enough: the tile must be of the current build and lead to the very
        // same Drive object. Optical tiles are left out because their ids count another list.
        if (TileId(tile) != kept->Id || IsOpticalTile(tile) || FindTileDrive(tile, disk, &stale) != kept)
            continue;
        UncheckOtherTiles({volumes, disks}, tile, kept->Id);
        SetTileChecked(tile, true);
        SetTileCheckPicture(tile, TileCheckPicture(true, false));
        gApp.SelectedDrive = kept;
        return tile;
    }
    return nullptr;
}

void UndoTileToggle(KitTileButton *tile)
{
    if (!tile)
        return;
    // The tile's own state is inverted and copied to the check button, so both agree afterwards
    // even if they differed before.
    SetTileChecked(tile, !tile->isChecked());
    SetTileCheckPicture(tile, TileCheckPicture(tile->isChecked(), false));
}

// Volumes are searched first, so when no tile is given and an id occurs in both lists, the volume
// wins. The id is also used for the SMART lookup and must be the hovered tile's own even when the
// tile is passed.
void ShowListTileHover(CustomListWidget *volumes, CustomListWidget *disks, KitTileButton *hovered, unsigned id)
{
    for (KitTileButton *tile : ListTiles(volumes))
        if (hovered ? tile == hovered : TileId(tile) == id) {
            ShowVolumeTileHover(tile, id);
            return;
        }
    for (KitTileButton *tile : ListTiles(disks))
        if (hovered ? tile == hovered : TileId(tile) == id) {
            ShowDiskTileHover(tile, id);
            return;
        }
}

// Returns a width by language without applying UiScale. Languages not named share the default of
// 180.
int SegmentButtonWidth()
{
    switch (ActiveLanguage()) {
    case LanguageDE: case LanguageDU: return 236;
    case LanguageFR: case LanguageIT: case LanguageES: case LanguageBR: return 246;
    case LanguageJA: case LanguageHI: return 200;
    default: return 180;
    }
}
