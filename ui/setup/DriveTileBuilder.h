// The drive tiles the source pages share (Recover From, Create Image and
// the lost-partition source page): which drives of the program-wide list
// get a tile, a tile's name, size line, usage bar and picture, the check
// picture under the mouse with the SMART tooltip, and the disk tiles'
// drive-information popup. The pages keep their own lists, fixed tiles and
// selection rules; the tiles keep id texts, never pointers into the list.
#pragma once

#include "ui/kit/DriveTiles.h"
#include "ui/kit/KitButtons.h"

#include <QList>
#include <QSize>
#include <QString>

#include <functional>

class CustomListWidget;
class DriveInfoPopupMenu;
class QGridLayout;
class QLabel;
class DriveInfoWidgetAction;
class QWidget;
struct Drive;

bool IsVolumeTileKind(quint8 kind);
bool IsDiskTileKind(quint8 kind);
// A volume the tile lists offer: kinds 1 and 24 to 27, except a lost drive
// whose region type holds no file system the programs read.
bool IsListedVolume(const Drive &drive);

// The first drive of the program-wide list with the id whose kind is a
// volume kind (1, 24 to 27) or, with `disk`, a disk kind (0, 4).
Drive *FindListedDrive(unsigned id, bool disk);
// The drive of a volume tile (or, with `disk`, a disk tile) made by
// BuildVolumeTiles or BuildDiskTiles; null, with `stale` set, when the list
// has been rebuilt since the tile was made.
Drive *FindTileDrive(const KitTileButton *tile, bool disk, bool *stale);
// A page of tiles, on the turn after it was shown: the refresh a device
// change put off while the page was being left (`refreshWhenShown`) runs,
// or else `renew` makes tiles of an earlier build again. Nothing while the
// page is hidden or being left again: what was put off stays put off.
void CatchUpDriveTiles(QWidget *page, bool *refreshWhenShown, const std::function<bool()> &leaving,
                       const std::function<void()> &refresh, const std::function<void()> &renew);

// "qlineargradient" style of a tile's usage bar for the used share.
QString UsageBarStyle(float used);

// A picture of the theme's folder below ":/images/<group>/"; empty for an
// unknown theme or an empty name.
QString ThemeGroupPicture(const char *group, const QString &name);
// img_Select / img_Unselect (hover forms with `hover`) of the control folder.
QString TileCheckPicture(bool on, bool hover);

unsigned TileId(const KitTileButton *tile);
bool IsOpticalTile(const KitTileButton *tile);
void SetTileCheckPicture(KitTileButton *tile, const QString &path);
void SetTileChecked(KitTileButton *tile, bool on);
// Grid and item size of the tile lists.
QSize DriveTileCell();

// The tiles of a list in list order; the first with an id, or null.
QList<KitTileButton *> ListTiles(CustomListWidget *list);
KitTileButton *ListTileWithId(CustomListWidget *list, unsigned id);
// Appends the tile unchecked with its plain check picture.
void AddDriveTile(CustomListWidget *list, KitTileButton *tile);

// A heading (Roboto 12, 24·s high) over a tile list in icon mode with a
// 10·s gap, in a new grid for the page's column; the list is at least
// 762·s wide and takes `rowStretch` in its grid.
CustomListWidget *CreateTileSection(QWidget *page, QLabel **caption, int rowStretch, QGridLayout **sectionGrid);
// The theme's scroll-bar sheet on both bars of every list.
void ApplyTileListScrollBarStyle(const QList<CustomListWidget *> &lists);
// Both bars of every list: `pressed` on a press of the slider, `moved` on
// every value, no context menu.
void ConnectTileListScrollBars(const QList<CustomListWidget *> &lists, const std::function<void()> &pressed,
                               const std::function<void(int)> &moved, QObject *receiver);

struct VolumeTileOptions
{
    // A tile for every optical drive with a medium (or refused for rights).
    bool opticalDrives = false;
    // Tiles the page appends after these; they count for the list height.
    int extraTiles = 0;
    // The system drive is the volume holding "/" rather than the one
    // holding the user's Desktop.
    bool systemHoldsRoot = false;
};

struct VolumeTiles
{
    QList<CustomVolumeButton *> tiles;
    quint32 removable = 0; // removable volumes among them
};

// Clears the list and fills it from the drive list: names (also stored as
// the drives' display names), size lines, usage bars, pictures. The list is
// 70·s high for up to two tiles, 134·s for more.
VolumeTiles BuildVolumeTiles(CustomListWidget *list, const VolumeTileOptions &options);

// Clears the list and `actions` and fills them from the drive list, one
// information action and popup per disk (popups owned by `owner`); names
// elided to 190·s pixels with `elide`.
QList<CustomHardDriveButton *> BuildDiskTiles(CustomListWidget *list, QWidget *owner,
                                              QList<DriveInfoWidgetAction *> &actions, Qt::TextElideMode elide);
DriveInfoPopupMenu *DiskTileMenu(CustomHardDriveButton *tile);

// Hover check picture of the tile and, for a listed drive with a SMART
// answer, its tooltip.
void ShowVolumeTileHover(KitTileButton *tile, unsigned id);
void ShowDiskTileHover(KitTileButton *tile, unsigned id);

// Empties every action's text area; fills the one of the disk with the id
// (seven aligned paragraphs, each value with double blanks removed and,
// with `trimValues`, trimmed) and shows it. False when there is no such
// action or disk.
bool FillDriveInfoPopup(const QList<DriveInfoWidgetAction *> &actions, unsigned diskId, bool trimValues);

// The mouse left a tile (`left`, or without a sender the first with the
// id): its plain check picture again. False when there is no such tile.
bool ShowTileLeft(const QList<CustomListWidget *> &lists, KitTileButton *left, unsigned id);
// The disk tile's popup is about to open: its text filled (values trimmed),
// the tile's hover look and frame gone.
void PrepareDiskPopup(CustomListWidget *diskList, const QList<DriveInfoWidgetAction *> &actions, unsigned diskId);

// Unchecks every tile of the lists but the clicked one (or, without a
// sender, those with another id) and gives them their plain picture.
void UncheckOtherTiles(const QList<CustomListWidget *> &lists, KitTileButton *clicked, unsigned id);
// The first checked tile of the list that was clicked (or has the id), its
// check picture set; every unchecked tile gets the plain picture. Null
// when none.
KitTileButton *CheckedListTile(CustomListWidget *list, KitTileButton *clicked, unsigned id);

// A tile click on a page that chooses one drive across its volume and disk
// lists: every other tile unchecked; the drive of the clicked tile, when it
// is checked (a volume tile first, then a disk tile with the id), becomes
// gApp.SelectedDrive with the whole drive as segment and as the segment
// dialog's bounds (a volume without a file system is read as FAT). The
// next segment dialog starts from the whole drive. Null when the click
// leaves nothing chosen; the segment is then kept. A checked tile made from
// an earlier list build chooses nothing and sets `stale`.
Drive *ChooseClickedDrive(CustomListWidget *volumes, CustomListWidget *disks, KitTileButton *clicked, unsigned id,
                          bool *stale = nullptr);
// After the tiles were made anew: the tile of `kept` (the drive chosen
// before a refresh, which the rebuild kept because its device is still
// there) checked again, and `kept` the choice again; the segment stays as
// it was. Null when no tile of these lists shows it (its device left).
KitTileButton *CheckKeptDrive(CustomListWidget *volumes, CustomListWidget *disks, Drive *kept);
// A refused click: the tile, which toggled itself, toggles back.
void UndoTileToggle(KitTileButton *tile);
// The hover look of the tile (`hovered`, or without a sender the first with
// the id), the volume list first.
void ShowListTileHover(CustomListWidget *volumes, CustomListWidget *disks, KitTileButton *hovered, unsigned id);
// The width of the "Select Disk Segment" button in the active language.
int SegmentButtonWidth();

// The connections of a tile to the page slots of the same roles.
template <class Page>
void WireDriveTile(KitTileButton *tile, Page *page)
{
    if (auto *volume = qobject_cast<CustomVolumeButton *>(tile)) {
        QObject::connect(static_cast<MyButton *>(volume->m_pCheckButton), &MyButton::MousePressed, page,
                         QOverload<>::of(&Page::OnMousePressed));
        QObject::connect(volume, &CustomVolumeButton::MousePressed, page,
                         QOverload<const QString &>::of(&Page::OnMousePressed));
        QObject::connect(volume, &CustomVolumeButton::OnItemClicked, page, &Page::OnButtonItemClicked);
        QObject::connect(volume, &CustomVolumeButton::OnMouseEnter, page, &Page::OnMouseEntered);
        QObject::connect(volume, &CustomVolumeButton::OnMouseLeave, page, &Page::OnMouseLeaved);
    } else if (auto *disk = qobject_cast<CustomHardDriveButton *>(tile)) {
        QObject::connect(disk, QOverload<const QString &>::of(&CustomHardDriveButton::MousePressed), page,
                         QOverload<const QString &>::of(&Page::OnMousePressed));
        QObject::connect(disk, &CustomHardDriveButton::OnItemClicked, page, &Page::OnButtonItemClicked);
        QObject::connect(disk, &CustomHardDriveButton::OnMouseEnter, page, &Page::OnMouseEntered);
        QObject::connect(disk, &CustomHardDriveButton::OnMouseLeave, page, &Page::OnMouseLeaved);
    }
}
