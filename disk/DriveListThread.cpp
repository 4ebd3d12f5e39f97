#include "disk/DriveListThread.h"

#include "core/GlobalApp.h"
#include "disk/DriveList.h"
#include "disk/DriveRecords.h"
#include "disk/OpticalDriveInfo.h"
#include "disk/SectorAccess.h"

#include <QFileInfo>
#include <QMutexLocker>

namespace {

// The selected drive across a rebuild. Before the old list goes, the
// selected node is taken out of it together with what tells its device
// again afterwards (the device node its drive number named in the old list,
// and the identity of the disk it lies on); after the
// build the same node goes back into the new list in the place of its twin,
// with the twin's numbers, so that every holder of the pointer (the result
// page, a save of the scan information) keeps a valid drive. A drive whose
// device left is freed and the selection stays empty.
class KeptSelection
{
public:
    // Takes the selected node out of the list when the list holds it. A
    // selection the list does not hold (the drive of a loaded scan, owned by
    // its loader) is only noted: the rebuild does not free it.
    void Take()
    {
        Drive *selected = gApp.SelectedDrive;
        if (!selected)
            return;
        // A selection supersedes a source an earlier build found gone.
        ForgetScannedSourceLeft();
        m_imageFileMode = gApp.ImageFileMode;
        m_bitLockerMode = gApp.BitLockerMode;
        Drive *previous = nullptr;
        Drive *node = gApp.DriveList;
        while (node && node != selected) {
            previous = node;
            node = node->Next;
        }
        if (!node) {
            m_foreign = selected;
            m_device = DeviceOfDrive(selected);
            return;
        }
        (previous ? previous->Next : gApp.DriveList) = node->Next;
        if (gApp.DriveListTail == node)
            gApp.DriveListTail = previous;
        node->Next = nullptr;
        m_kept = node;
        m_device = DeviceOfDrive(node);
        if (const quint16 number = DriveNumber(*node); number != kNoNumber) {
            m_node = BuiltNodeOfDriveNumber(quint8(number));
            m_identity = IdentityText(DiskOfNumber(gApp.DriveList, quint8(number)));
            if (const DiskRecord *disk = node->Disk())
                m_identity = IdentityText(disk);
        }
    }

    // After the build: the kept node back in the list, or freed.
    void Restore()
    {
        Drive *selected = m_foreign;
        if (Drive *kept = m_kept) {
            m_kept = nullptr;
            if (!PutBack(kept)) {
                // The readers keep the number: they read nothing of what
                // took it.
                if (const quint16 number = DriveNumber(*kept); number != kNoNumber && m_device.IsKnown())
                    NoteScannedSourceLeft(quint8(number), m_device);
                FreeDrive(kept);
                return;
            }
            selected = kept;
        }
        if (!selected)
            return;
        if (selected == m_foreign)
            FollowDevice(*selected);
        // The source still there is read as before the refresh.
        gApp.SelectedDrive = selected;
        if (IsImageKind(selected->Kind))
            gApp.ImageFileMode = m_imageFileMode;
        if (const VolumeRecord *v = selected->Volume(); v && v->BitLocker)
            gApp.BitLockerMode = m_bitLockerMode;
    }

    ~KeptSelection()
    {
        if (m_kept)
            FreeDrive(m_kept);
    }

private:
    static constexpr quint16 kNoNumber = 0x100;

    // The number its sectors are read through; none for an image file's.
    static quint16 DriveNumber(const Drive &drive)
    {
        if (IsImageKind(drive.Kind))
            return kNoNumber;
        if (const DiskRecord *disk = drive.Disk())
            return disk->DriveNumber;
        if (const VolumeRecord *v = drive.Volume())
            return v->DriveNumber == 255 ? kNoNumber : v->DriveNumber;
        return kNoNumber;
    }

    static const DiskRecord *DiskOfNumber(const Drive *head, quint8 number)
    {
        for (const Drive *d = head; d; d = d->Next) {
            const DiskRecord *disk = d->Disk();
            if (disk && !IsImageKind(d->Kind) && disk->DriveNumber == number)
                return disk;
        }
        return nullptr;
    }

    static QString IdentityText(const DiskRecord *disk)
    {
        if (!disk || !disk->Identity)
            return QString();
        return disk->Identity->GetModel().trimmed() + QLatin1Char('\n') + disk->Identity->GetSerial().trimmed();
    }

    // Whether `d`, of the new list, lies on the device the kept node lay on:
    // the very device the user chose, where the old build knew it.
    bool SameDevice(const Drive &d) const
    {
        if (m_device.IsKnown())
            return DeviceOfDrive(&d) == m_device;
        const quint16 number = DriveNumber(d);
        if (number == kNoNumber || m_node.isEmpty() || BuiltNodeOfDriveNumber(quint8(number)) != m_node)
            return false;
        if (const DiskRecord *disk = d.Disk())
            return IdentityText(disk) == m_identity;
        return IdentityText(DiskOfNumber(gApp.DriveList, quint8(number))) == m_identity;
    }

    // The node of the new list that the build made for the kept one's device.
    Drive *Twin(const Drive &kept) const
    {
        const VolumeRecord *v = kept.Volume();
        // An unlocked BitLocker volume took the kind and file system of what
        // it holds; the build lists it as it lies on the disk.
        const bool unlocked = v && v->BitLocker == 1;
        const auto volumeKind = [](quint8 k) { return k == DriveKindVolume || k == DriveKindRawVolume; };
        for (Drive *d = gApp.DriveList; d; d = d->Next) {
            const bool kindMatches = d->Kind == kept.Kind || (unlocked && volumeKind(d->Kind) && volumeKind(kept.Kind));
            if (!kindMatches || !SameDevice(*d))
                continue;
            const DiskRecord *a = kept.Disk();
            const DiskRecord *b = d->Disk();
            if (a && b && a->SectorCount == b->SectorCount && a->SectorUnits == b->SectorUnits)
                return d;
            const VolumeRecord *w = d->Volume();
            if (!v || !w || v->StartSector != w->StartSector || v->SectorCount != w->SectorCount
                || v->SectorUnits != w->SectorUnits || v->GetLabel() != w->GetLabel())
                continue;
            if (unlocked ? w->BitLocker == 1 : v->FsCode == w->FsCode && v->GetFsName() == w->GetFsName())
                return d;
        }
        return nullptr;
    }

    // Puts the kept node into the new list; false when its device left.
    bool PutBack(Drive *kept) const
    {
        const quint8 kind = kept->Kind;
        VolumeRecord *v = kept->Volume();
        if (IsImageKind(kind)) {
            // Image entries are the page's, not the build's: the same file
            // still there keeps its entry.
            const QString path = kept->GetImagePath();
            if (path.isEmpty() || !QFileInfo(path).isFile())
                return false;
            AppendDrive(kept);
            return true;
        }
        // Virtual RAID and virtual-machine sources, and NAS volumes, are read
        // through state that every rebuild clears.
        if (kind == DriveKindVirtualRaidDisk || kind == DriveKindVirtualRaidVolume || kind == DriveKindNasBtrfsVolume)
            return false;
        if (const DiskRecord *disk = kept->Disk(); disk && disk->VirtualDiskMark == 11)
            return false;
        if (v && (v->VirtualVolumeMark == 10 || v->NasKind != 0))
            return false;
        const quint8 before = quint8(DriveNumber(*kept));
        if (Drive *twin = Twin(*kept)) {
            kept->Id = twin->Id;
            if (DiskRecord *disk = kept->Disk()) {
                disk->DriveNumber = twin->Disk()->DriveNumber;
                disk->SetVolumeLetters(twin->Disk()->GetVolumeLetters());
            } else {
                v->DriveNumber = twin->Volume()->DriveNumber;
                v->Letter = twin->Volume()->Letter;
                v->ParentDiskId = twin->Volume()->ParentDiskId;
                v->SetShortName(twin->Volume()->GetShortName());
            }
            Replace(twin, kept);
            Moved(before, quint8(DriveNumber(*kept)));
            return true;
        }
        // Partitions found by a search are not in a build: they stay while
        // their disk does.
        const bool found = kind == DriveKindFoundPartition || kind == DriveKindRebuiltPartition
                           || kind == DriveKindFoundPartition18 || kind == DriveKindFoundPartition19
                           || kind == DriveKindFoundPartition22 || kind == DriveKindFoundPartition23;
        if (!found || !v)
            return false;
        for (const Drive *d = gApp.DriveList; d; d = d->Next) {
            if (d->Disk() && !IsImageKind(d->Kind) && SameDevice(*d)) {
                v->DriveNumber = d->Disk()->DriveNumber;
                v->ParentDiskId = d->Id;
                AppendDrive(kept);
                Moved(before, v->DriveNumber);
                return true;
            }
        }
        return false;
    }

    // A selection the list does not hold (a loaded scan's drive, found
    // again on its device) goes on reading that device under the number
    // the new build gave it; its readers move with it.
    void FollowDevice(Drive &drive) const
    {
        if (!m_device.IsKnown() || IsImageKind(drive.Kind))
            return;
        quint8 *number = nullptr;
        if (DiskRecord *disk = drive.Disk())
            number = &disk->DriveNumber;
        else if (VolumeRecord *v = drive.Volume())
            number = &v->DriveNumber;
        if (!number || *number == 255)
            return;
        // Disk numbers from 0x80 on, volume numbers below.
        const bool disk = *number >= 0x80;
        for (int n = disk ? 0x80 : 0; n < (disk ? 0xFF : 0x80); ++n) {
            if (BuiltDeviceOfDriveNumber(quint8(n)) == m_device) {
                const quint8 before = *number;
                *number = quint8(n);
                Moved(before, *number);
                return;
            }
        }
    }

    // The readers of the kept drive read through its new number.
    static void Moved(quint8 from, quint8 to)
    {
        if (from != to)
            MoveWatchedDriveNumbers(from, to);
    }

    // `kept` takes the place of `twin` in the list; the twin is freed.
    static void Replace(Drive *twin, Drive *kept)
    {
        Drive *previous = nullptr;
        for (Drive *d = gApp.DriveList; d != twin; d = d->Next)
            previous = d;
        kept->Next = twin->Next;
        (previous ? previous->Next : gApp.DriveList) = kept;
        if (gApp.DriveListTail == twin)
            gApp.DriveListTail = kept;
        twin->Next = nullptr;
        FreeDrive(twin);
    }

    Drive *m_kept = nullptr;
    Drive *m_foreign = nullptr;
    QString m_node;
    QString m_identity;
    platform::DeviceIdentity m_device;
    quint8 m_imageFileMode = 0;
    quint8 m_bitLockerMode = 0;
};

} // namespace

QThreadLoad::QThreadLoad(QObject *parent) : QThread(parent) {}

QThreadLoad::~QThreadLoad()
{
    {
        QMutexLocker lock(&m_mutex);
        m_stopping = true;
        m_wake.wakeAll();
    }
    wait();
}

void QThreadLoad::run()
{
    QMutexLocker lock(&m_mutex);
    emit OnRefreshing();
    if (!m_stopping)
        m_wake.wait(&m_mutex, m_settleMs);
    {
        // The list and its side lists are program-wide: a second page's
        // refresh waits here for the running build instead of freeing the
        // list under it.
        QMutexLocker build(&DriveListBuildLock());
        Rebuild();
    }
    emit OnLoading();
}

void QThreadLoad::Rebuild()
{
    RebuildDriveList();
}

void RebuildDriveList()
{
    // Read before the modes are cleared and the enumerators refresh.
    KeptSelection selection;
    selection.Take();

    gApp.VirtualRaidMode = 0;
    gApp.VmImageMode = 0;
    gApp.ImageFileMode = 0;
    gApp.BitLockerMode = 0;

    {
        CCreateDiskDriveList builder;
        builder.CreateDriveList();
    }
    DriveServices().AddMacVolumes();
    CCreateDiskDriveList::ReadSmartInfo();
    selection.Restore();

    if (gApp.OpticalDriveInfo) {
        gApp.ScannedOpticalDrive = nullptr;
        gApp.OpticalDriveInfo->FreeDriveList();
        delete gApp.OpticalDriveInfo;
        gApp.OpticalDriveInfo = nullptr;
    }
    gApp.OpticalDriveInfo = new CCDInfo;
    gApp.OpticalDriveInfo->EnumerateOpticalDrives();
    emit DriveListRebuilds().Rebuilt();
}

DriveListNotices &DriveListRebuilds()
{
    static DriveListNotices notices;
    return notices;
}
