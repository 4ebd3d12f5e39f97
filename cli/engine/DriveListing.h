// The drive list as the pages build it, for programs without windows: the
// system's disks and volumes (with the Mac and NAS volumes), or an image
// file's volumes in the image pages' order, and the facts of each record.
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

struct Drive;
struct RaidOptions;

namespace headless {

// Builds the program-wide list from this system's disks and volumes, with
// the APFS prober and NAS finder installed and the Mac volumes merged in.
void BuildSystemDriveList();
// Builds the list of an image file's volumes (sector size `units` x 512).
void BuildImageDriveList(const QString &image, quint32 units);
// The containers whose volumes the drive list reaches through a reader of
// their own: a virtual-machine disk (VMDK, VDI, VHD, VHDX, QCOW2 by its
// name; read in the sector dispatcher's virtual-machine mode, as the
// virtual-machine partition page reads it) or a forensic image (E01, S01,
// Ex01, AFF by their first bytes; read by the program's parser, as the Load
// Case page reads it). Any other file or device node is Plain.
enum class ImageContainer { Plain, VirtualMachine, Forensic };
ImageContainer ContainerOfImage(const QString &path);
// Opens the container at `path` and builds the list of its disk and
// volumes as those pages list them; false with the reason when it did not
// open (nothing is left open then).
bool BuildContainerDriveList(const QString &path, ImageContainer container, QString *why);
// Opens a forensic image for the drives a loaded scan brought (the sector
// dispatcher serves them while it is open); false when it does not open.
bool OpenForensicSource(const QString &path);
// Closes it again.
void CloseForensicSource();
// What the last forensic image opened above was found to lack or hold
// wrong, one sentence each (ForensicImageParser::OpenNotices: a member
// missing, of another image, truncated or damaged, a size claimed past
// its data); kept until the next one opens. Empty for a sound image.
const QStringList &ForensicSourceNotices();
// Frees that list and closes the container.
void ReleaseContainer(ImageContainer container);

// The virtual RAID set of `--raid LEVEL,BLOCK_KB,ORDER,DELAY` and its
// `--member` files assembled as the RAID build dialog assembles it, its
// partitions read and its disk and "Raid-Vol n" volumes put into the list as
// the RAID page lists them; false with the reason when the set is refused.
bool BuildRaidDriveList(const RaidOptions &options, QString *why);
// Frees that list and takes the set down.
void ReleaseRaid();

// The record of the list with id `id`; null when there is none.
Drive *DriveWithId(int id);
// Frees the list and the partition walks, and removes the probers.
void ReleaseDriveList();

// What one record of the list says, as the drive list shows it.
struct ListedDrive
{
    int id = 0;
    QString kind;       // disk, removable disk, disk image, volume, image volume, ...
    QString name;       // the volume's short name or the disk's size text
    QString source;     // the device node or image file the records are read from
    qint64 startSector = 0; // in 512-byte sectors of the source
    qint64 bytes = 0;
    QString fileSystem; // empty for disks
    QString label;
    QString encryption; // empty, "BitLocker" or "APFS"
};
ListedDrive FactsOf(const Drive &drive);

} // namespace headless
