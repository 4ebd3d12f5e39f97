/*
 * Searches a disk, a virtual RAID disk or an image for lost volumes on a worker thread.
 * StartVolumeSearch resets the state and starts run(), which takes the size and device under the
 * build lock and then scans block by block, either jumping ahead after an accepted boot sector or
 * testing every sector for several file systems. RecordFoundVolume appends a find to the global
 * drive list, and DeliverAndWait holds the search until the owner's thread has dealt with it. A
 * rebuild of that list frees the finds, so build numbers are compared and the search ends once
 * they differ.
 */
#include "imaging/engine/ThreadForSearchVolume.h"

#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "disk/DriveList.h"
#include "disk/DriveRecords.h"
#include "disk/SectorAccess.h"
#include "disk/SectorEngines.h"
#include "fs/ntfs/NTFileSys.h"
#include "platform/Platform.h"
#include "platform/RawDevice.h"

#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>

#include <cstring>

namespace {

// Sectors of one read of the scans (8 MiB of 512-byte sectors).
constexpr quint32 kBlockSectors = 16384;
constexpr qint64 kExtPositionsBytes = 1 << 20;

bool EndsInBootSignature(const quint8 *sector) { return sector[510] == 0x55 && sector[511] == 0xAA; }

} // namespace

ThreadForSearchVolume::ThreadForSearchVolume(QObject *parent)
    : QThread(parent), m_recordNamer(std::make_unique<NTFileSys>())
{
}

ThreadForSearchVolume::~ThreadForSearchVolume()
{
    // The stop flag first: from now on the search starts no wait for this
    // thread, and one that waits already is released.
    m_closing = true;
    {
        // The lock keeps the wake from falling between a waiter's look at m_closing and its wait.
        // If the owner's thread is the one in this destructor, it cannot run the queued delivery,
        // so without this release both threads would wait for each other.
        QMutexLocker hold(&m_deliveryLock);
        m_delivered.wakeAll();
    }
    m_wake.wakeAll();
    wait();
}

// Offset of a volume's byte 1024 within the sector that holds it. Sectors of 512 or 1024 bytes
// have one that begins right there; a 2048-byte sector has it in the middle.
quint32 ThreadForSearchVolume::Byte1024Offset() const { return m_sectorUnits <= 2 ? 0 : 1024; }

qint64 ThreadForSearchVolume::Byte1024VolumeStart(qint64 sector) const
{
    // Steps back from the sector holding byte 1024 to the volume's first one: sector 2050 gives
    // 2048 with 512-byte sectors and 2049 with 1024-byte ones. With larger sectors both are the
    // same sector.
    return sector - (m_sectorUnits <= 2 ? 1024 / (512 * qint64(m_sectorUnits)) : 0);
}

bool ThreadForSearchVolume::StopAsked() const { return m_closing || m_listRebuilt || gApp.ScanStopRequested; }

bool ThreadForSearchVolume::ListRebuilt()
{
    // Checks run without a search have no start to compare with.
    if (m_startBuild != 0 && DriveListBuild() != m_startBuild)
        m_listRebuilt = true;
    return m_listRebuilt;
}

// Runs walk while rebuilds are held off, or not at all once the list has changed. The check must
// be made under the lock, or a rebuild could still free the nodes between check and walk.
bool ThreadForSearchVolume::WithDriveList(const std::function<void()> &walk)
{
    QMutexLocker build(&DriveListBuildLock());
    if (ListRebuilt())
        return false;
    walk();
    return true;
}

quint8 ThreadForSearchVolume::FoundKind(bool rebuilt) const
{
    if (m_imageMode)
        return rebuilt ? DriveKindImageRebuiltPartition : DriveKindImageFoundPartition;
    return rebuilt ? DriveKindRebuiltPartition : DriveKindFoundPartition;
}

void ThreadForSearchVolume::StartVolumeSearch(quint8 mode, bool imageMode)
{
    if (isRunning()) {
        gApp.ScanStopRequested = 1;
        m_wake.wakeAll();
        return;
    }
    QMutexLocker hold(&m_lock);
    // Has to precede the assignments below, since it also clears the mode, the image path and the
    // small-disk settings.
    ResetSearchState();
    gApp.LostPartitionCount = 0;
    m_searchMode = mode;
    m_imageMode = imageMode ? 1 : 0;
    if (imageMode)
        m_imagePath = gApp.ImageFilePath;
    const auto store = platform::Settings().Open(UserStoreLocation(gApp.Product));
    m_hideSmallDisk = store && store->Value(QStringLiteral("HideSmallDisk"), false).toBool();
    m_smallDiskThreshold = gApp.SmallDiskThreshold;
    // After the page's purge of earlier finds: the list the search adds to.
    m_startBuild = DriveListBuild();
    m_listRebuilt = false;
    hold.unlock();
    // Running from the start's return, as the GUI's guards expect.
    gApp.ScanRunning = 1;
    start(QThread::LowPriority);
}

void ThreadForSearchVolume::ResetSearchState()
{
    m_sectorUnits = 1;
    m_mftRecordsPerSector = 0;
    m_clusterVote = 0;
    m_driveNumber = 0;
    m_extPositions.assign(kExtPositionsBytes / sizeof(qint64), 0);
    m_extPositionsUsed = 0;
    m_samples.clear();
    m_samples.shrink_to_fit();
    m_verifications = 0;
    m_searchMode = 0;
    m_clusterFactor = 0;
    m_rebuiltStart = 0;
    m_sourceSectors = 0;
    m_mftClusters = 0;
    m_runBuffer.clear();
    m_apfsContainers.clear();
    m_apfsVolumes.clear();
    m_hfsPositions.clear();
    m_hfsHeader = HfsVolumeHeader{};
    m_imageMode = 0;
    m_imagePath.clear();
    m_hideSmallDisk = false;
    m_smallDiskThreshold = 0;
    m_handle = nullptr;
}

void ThreadForSearchVolume::SetSourceForChecks(qint64 sourceSectors, quint32 sectorUnits, quint8 driveNumber,
                                               bool imageMode, bool hideSmall, qint64 smallThreshold)
{
    // 0 turns off the rebuild comparison in ListRebuilt and DeliverAndWait, so the checks can run
    // with no search behind them.
    m_startBuild = 0;
    m_listRebuilt = false;
    m_sourceSectors = qMax<qint64>(0, sourceSectors);
    m_sectorUnits = sectorUnits == 0 || sectorUnits > 8 ? 1 : sectorUnits;
    m_driveNumber = driveNumber;
    m_imageMode = imageMode ? 1 : 0;
    m_hideSmallDisk = hideSmall;
    m_smallDiskThreshold = smallThreshold;
}

// Hands emitter to the owner's thread and blocks until it is done there. A caller on the search
// thread must not hold the build lock when underBuildLock is set, because the other thread needs
// it to finish.
void ThreadForSearchVolume::DeliverAndWait(const std::function<void()> &emitter, bool underBuildLock)
{
    if (StopAsked())
        return;
    // thread() is the thread this object lives in, not the one it runs. Queuing a call to oneself
    // and then waiting for it would not end, so the emitter runs directly.
    if (QThread::currentThread() == thread()) {
        // Called in the owner's thread itself (a check run without a search).
        QMutexLocker build(underBuildLock ? &DriveListBuildLock() : nullptr);
        emitter();
        return;
    }
    quint64 ticket;
    {
        QMutexLocker hold(&m_deliveryLock);
        // The search waits until m_deliveryDone reaches its own number, so the end of an earlier
        // delivery does not release it.
        ticket = ++m_deliverySent;
    }
    // Runs in the thread that owns this object; dropped with the object.
    // Nothing is handed on once a rebuild has freed the finds.
    QMetaObject::invokeMethod(
        this,
        [this, emitter, ticket, underBuildLock] {
            {
                // A rebuild waits until the receiver is done with what it
                // was handed, and one that came before it has freed that.
                QMutexLocker build(underBuildLock ? &DriveListBuildLock() : nullptr);
                if (!m_closing && (m_startBuild == 0 || DriveListBuild() == m_startBuild))
                    emitter();
            }
            QMutexLocker hold(&m_deliveryLock);
            // Marked as done even when the emitter was passed over; otherwise the search would go
            // on waiting.
            m_deliveryDone = qMax(m_deliveryDone, ticket);
            m_delivered.wakeAll();
        },
        Qt::QueuedConnection);
    QMutexLocker hold(&m_deliveryLock);
    // A loop, because a wake can come without cause or for another ticket. On closing, the queued
    // call may still be pending when this returns, which is why it carries its own copy of
    // emitter.
    while (m_deliveryDone < ticket && !m_closing)
        m_delivered.wait(&m_deliveryLock);
}

// Sets m_sectorUnits and m_sourceSectors from the first source that fits: an assembled RAID, the
// selected disk's record (also in image mode when the engines have an image loaded), or the length
// of the image file. It follows gApp.SelectedDrive, so run() calls it under the build lock.
bool ThreadForSearchVolume::ReadSourceSize(QString *reason)
{
    const Drive *selected = gApp.SelectedDrive;
    const DiskRecord *disk = selected ? selected->Disk() : nullptr;
    // The virtual RAID disk keeps its size in a volume record; the
    // dispatcher reads it through the RAID reader.
    const VolumeRecord *raid = selected && selected->Kind == DriveKindVirtualRaidDisk ? selected->Volume() : nullptr;
    const quint32 units = disk ? disk->SectorUnits : raid ? raid->SectorUnits : 0;
    m_sectorUnits = units == 0 || units > 8 ? 1 : units;
    if (raid && !m_imageMode) {
        if (!gApp.VirtualRaidMode) {
            *reason = tr("The RAID set is not assembled.");
            return false;
        }
        const qint64 sectors = raid->SectorCount;
        m_sourceSectors = qMax<qint64>(0, sectors);
        return true;
    }
    if (!m_imageMode || Engines().IsImageLoaded()) {
        if (!disk) {
            *reason = tr("No disk is selected for the search.");
            return false;
        }
        // Read by value: the packed record's field may be misaligned.
        const qint64 sectors = disk->SectorCount;
        m_sourceSectors = qMax<qint64>(0, sectors);
        return true;
    }
    QFile image(m_imagePath);
    if (m_imagePath.isEmpty() || !image.open(QIODevice::ReadOnly)) {
        *reason = tr("The image file %1 cannot be opened: %2")
                      .arg(m_imagePath, m_imagePath.isEmpty() ? tr("no file is named") : image.errorString());
        return false;
    }
    // A partial sector at the end is not counted: 1049100 bytes make 2049 sectors of 512.
    m_sourceSectors = image.size() / (512 * qint64(m_sectorUnits));
    return true;
}

void ThreadForSearchVolume::run()
{
    QMutexLocker hold(&m_lock);
    gApp.ScanRunning = 1;
    const quint8 mode = m_searchMode;
    DeliverAndWait([this, mode] { emit InitSearchLostVolume(mode); });
    QString failure;
    if (!StopAsked()) {
        // The disk and its device are taken while no build is under way:
        // its number then leads to the device the list shows, and the reads
        // keep reaching it when the list is rebuilt later.
        platform::RawDevice device;
        bool readable = false;
        {
            QMutexLocker build(&DriveListBuildLock());
            if (!ListRebuilt()) {
                const Drive *selected = gApp.SelectedDrive;
                if (!m_imageMode && selected && selected->Disk())
                    m_driveNumber = selected->Disk()->DriveNumber;
                readable = ReadSourceSize(&failure);
                const DiskRecord *disk = selected ? selected->Disk() : nullptr;
                // Kept for DiskSectorLimit, because a later rebuild may free the selected node
                // while the search still needs its size.
                m_diskSectorLimit = disk && disk->SectorCount > 0 ? qint64(disk->SectorCount) : m_sourceSectors;
                if (readable && !m_imageMode && gApp.BitLockerMode) {
                    device = OpenDrive(m_driveNumber);
                } else if (readable && !m_imageMode && ConcurrentSectorReads()) {
                    bool moved = false;
                    device = OpenJobSource(m_driveNumber, &moved);
                    // A drive number that no longer leads to the listed device is treated as a
                    // rebuilt list: nothing is scanned and the user gets the same message.
                    if (moved) {
                        m_listRebuilt = true;
                        readable = false;
                    }
                }
            }
        }
        gApp.ScanStopRequested = 0;
        for (auto &answer : gApp.FileExistAnswers)
            answer = 0;
        gApp.FreeReadBuffer();
        if (m_searchMode == 0) {
            gApp.PartitionWalk.RecordCount = 0;
            gApp.PartitionWalk.EbrBase = 0;
            gApp.PartitionWalk.ExtendedStart = 0;
        }
        if (readable) {
            // A disk is opened once for the whole search, not for each read;
            // the other sources go through their own readers.
            if (device.IsOpen())
                m_handle = &device;
            platform::RawDevice imageFile;
            // Opened just for the read-ahead hints on a plain image file; the reads themselves
            // still go through ReadWriteSectors.
            if (m_imageMode && !Engines().IsImageLoaded() && !gApp.BitLockerMode && !gApp.VmImageMode
                && !gApp.VirtualRaidMode)
                imageFile = platform::RawDevice::Open(m_imagePath);
            if (imageFile.IsOpen())
                m_aheadFile = &imageFile;
            if (m_searchMode == 1)
                ExtensiveScan();
            else
                StandardScan();
            // Both pointers refer to locals of the enclosing blocks and must not outlive them.
            m_handle = nullptr;
            m_aheadFile = nullptr;
        }
    }
    emit FinishSearchLostVolume(m_searchMode);
    // The order decides which single signal ends the search. m_listRebuilt makes StopAsked true as
    // well, so it has to be tested first; while the object is closing, a rebuild is reported as a
    // plain stop.
    if (m_listRebuilt && !m_closing)
        emit SearchFailed(tr("The list of drives changed during the search (a device was attached or removed), "
                             "so the partitions it found are no longer listed. Choose the disk again and search "
                             "again."));
    else if (StopAsked())
        emit StopProcess();
    else if (!failure.isEmpty())
        emit SearchFailed(failure);
    else
        emit CompleteProcess(m_searchMode == 1 ? 1 : 0);
    gApp.ScanRunning = 0;
    gApp.ScanStopRequested = 0;
}

// The buffer must hold count sectors of 512 * m_sectorUnits bytes. A negative sector is answered
// with zeros and false, without a call to the dispatcher.
bool ThreadForSearchVolume::ReadSectors(qint64 sector, quint32 count, void *buffer) const
{
    const quint64 bytes = quint64(count) * 512 * m_sectorUnits;
    if (sector < 0 || count == 0) {
        std::memset(buffer, 0, bytes);
        return false;
    }
    // The dispatcher zeroes the buffer of a read that fails.
    return ReadWriteSectors(m_sectorUnits, m_driveNumber, sector, buffer, quint32(bytes), m_handle) != 0;
}

void ThreadForSearchVolume::ReadNextBlocksAhead(qint64 sector, quint32 count) const
{
    // The hint covers the next two blocks, cut at the end of the source: after sectors 0 to 16383
    // of 40000 it names the 23616 that remain, not 32768.
    const qint64 from = sector + qint64(count);
    if (!m_aheadFile || sector < 0 || from >= m_sourceSectors)
        return;
    const qint64 sectors = qMin<qint64>(2 * qint64(kBlockSectors / m_sectorUnits), m_sourceSectors - from);
    const qint64 sectorBytes = 512 * qint64(m_sectorUnits);
    m_aheadFile->ReadAheadHint(from * sectorBytes, sectors * sectorBytes);
}

bool ThreadForSearchVolume::CheckBootCandidate(const quint8 *sector, qint64 position, qint64 *skip)
{
    // The name at byte 3 picks the check: NTFS, EXFAT (its last letter is byte 7), and FAT for
    // everything else. skip is handed through as it is, null included.
    const quint8 kind = FoundKind(false);
    if (std::memcmp(sector + 3, "NTFS", 4) == 0)
        return CheckNtfsBootSector(sector, position, kind, skip);
    if (std::memcmp(sector + 3, "EXFA", 4) == 0 && sector[7] == 'T')
        return CheckExFatBootSector(sector, position, kind, skip);
    return CheckFatBootSector(sector, position, kind, skip);
}

bool ThreadForSearchVolume::AnnounceRead(const QString &reading, qint64 position)
{
    emit ProcessInfo(reading + QString::number(position) + tr(" of ") + QString::number(m_sourceSectors));
    // The loops that call this run only while position is below m_sourceSectors, so the divisor is
    // not 0 and the value stays under 100: 50000 of 200000 gives 25.
    emit SetProgressValue(quint32(position * 100 / m_sourceSectors));
    ListRebuilt();
    return !StopAsked();
}

void ThreadForSearchVolume::StandardScan()
{
    const quint32 readCount = kBlockSectors / m_sectorUnits;
    const qint64 sectorBytes = 512 * qint64(m_sectorUnits);
    QByteArray buffer(int(readCount * sectorBytes), '\0');
    auto *data = reinterpret_cast<quint8 *>(buffer.data());
    emit SetMaxProgressValue(100);
    qint64 position = 0;
    while (position < m_sourceSectors) {
        if (!AnnounceRead(tr("Reading Sector") + QLatin1Char(' '), position))
            break;
        const quint32 count = quint32(qMin<qint64>(readCount, m_sourceSectors - position));
        // The result can be ignored: a failed block arrives as zeros, in which no sector ends in
        // the boot signature.
        ReadSectors(position, count, data);
        ReadNextBlocksAhead(position, count);
        qint64 next = position + count;
        for (quint32 i = 0; i < count; ++i) {
            const quint8 *sector = data + i * sectorBytes;
            if (!EndsInBootSignature(sector))
                continue;
            qint64 skip = 0;
            if (CheckBootCandidate(sector, position + i, &skip)) {
                // Always forward, also when a damaged record asks for no skip.
                next = position + qMax<qint64>(skip, 1);
                break;
            }
        }
        position = next;
    }
}

void ThreadForSearchVolume::ExtensiveScan()
{
    m_samples.clear();
    const quint32 blockSectors = kBlockSectors / m_sectorUnits;
    const qint64 sectorBytes = 512 * qint64(m_sectorUnits);
    QByteArray buffer(int(blockSectors * sectorBytes), '\0');
    auto *data = reinterpret_cast<quint8 *>(buffer.data());
    emit SetMaxProgressValue(100);
    // Every block is read, the last partial one too.
    for (qint64 position = 0; position < m_sourceSectors; position += blockSectors) {
        if (!AnnounceRead(tr("Reading Sector "), position))
            break;
        const quint32 count = quint32(qMin<qint64>(blockSectors, m_sourceSectors - position));
        ReadSectors(position, count, data);
        ReadNextBlocksAhead(position, count);
        const qint64 blockBytes = count * sectorBytes;
        for (quint32 i = 0; i < count; ++i) {
            const quint8 *sector = data + i * sectorBytes;
            const qint64 at = i * sectorBytes;
            // The short names . and .. in the first two 32-byte entries mark the start of a FAT
            // subdirectory. Samples are only gathered here; RebuildFatVolumes works on them after
            // the scan.
            if (std::memcmp(sector, ".       ", 8) == 0 && std::memcmp(sector + 32, "..      ", 8) == 0)
                AddDirectorySample(sector, position + i);
            // Two records 4096 bytes apart are required. The bound keeps the second comparison
            // inside the data read: in a full block of 512-byte sectors, 16375 is the last index
            // that passes.
            const bool recordPair = std::memcmp(sector, "FILE", 4) == 0 && at + 4096 + 4 <= blockBytes
                                    && std::memcmp(sector + 4096, "FILE", 4) == 0;
            if (recordPair) {
                // Byte 4 is the low byte of the NTFS record's update sequence offset, and two
                // values are accepted. A pair with another value is not tried as a boot sector
                // either.
                if (sector[4] == 0x2A || sector[4] == 0x30)
                    TestMasterFileTable(sector, blockBytes - at, position + i);
            } else if (EndsInBootSignature(sector)) {
                // No skip is asked for, because this scan goes on through every sector, also
                // inside a volume it has just found.
                CheckBootCandidate(sector, position + i, nullptr);
            }
            // APFS keeps its magic at byte 32, behind the object header; a container superblock
            // has its block count at 40 and its UUID at 72. A volume superblock is passed on only
            // with 1024 bytes left in the buffer, which is two sectors of 512.
            if (std::memcmp(sector + 32, "NXSB", 4) == 0)
                AddApfsContainer(position + i, ReadLittleEndian64(sector + 40), sector + 72);
            else if (std::memcmp(sector + 32, "APSB", 4) == 0 && sectorBytes * (count - i) >= 1024)
                AddApfsVolume(sector);
            CheckHfsVolumeHeader(sector, position + i);
            // The ext superblock starts at byte 1024 of the volume and has its magic 0xEF53, low
            // byte first, 56 bytes in. That is byte 56 for sectors of up to 1024 bytes and byte
            // 1080 for larger ones.
            const quint32 extMagicAt = Byte1024Offset() + 56;
            if (sector[extMagicAt] == 0x53 && sector[extMagicAt + 1] == 0xEF)
                CheckExtSuperblock(sector, position + i);
            // Leaves this block only; the next AnnounceRead sees the same state and ends the outer
            // loop.
            if (StopAsked())
                break;
        }
    }
    if (!m_samples.empty() && !StopAsked())
        RebuildFatVolumes();
    m_samples.clear();
    m_samples.shrink_to_fit();
    // This waits for the end of the scan, when the superblocks of containers and volumes have all
    // been gathered, whatever their order on the disk.
    if (!m_apfsContainers.empty() && !StopAsked())
        AddApfsVolumes();
}

// Builds a node, lets fill complete it, links it and tells the receivers. The list owns the node
// once it is linked; if a rebuild came first, the node is freed here and the result is false.
bool ThreadForSearchVolume::RecordFoundVolume(quint8 kind, const std::function<void(Drive &)> &fill,
                                              const QString &prefix, const QString &ownName)
{
    if (StopAsked())
        return false;
    Drive *drive = NewDrive(kind);
    VolumeRecord *volume = drive->Volume();
    if (m_imageMode) {
        volume->DriveNumber = 255;
        drive->SetImagePath(m_imagePath);
    } else {
        volume->DriveNumber = m_driveNumber;
    }
    volume->SectorUnits = m_sectorUnits;
    fill(*drive);
    const QString name = !ownName.isEmpty()
                             ? ownName
                             : (prefix.isEmpty() ? tr("Std Vol ") : prefix) + QString::number(gApp.LostPartitionCount + 1);
    volume->SetLabel(name);
    // Read while the drive is still only the search's.
    const quint8 diskNumber = quint8(volume->DriveNumber - 128);
    const bool appended = WithDriveList([drive] {
        Drive *tail = gApp.DriveListTail;
        // The cached tail is used only while it really is the last node; otherwise the list is
        // walked from its head. The first node of an empty list gets Id 0, a later one the tail's
        // Id plus 1.
        if (!tail || tail->Next) {
            tail = gApp.DriveList;
            while (tail && tail->Next)
                tail = tail->Next;
        }
        drive->Id = tail ? quint16(tail->Id + 1) : 0;
        if (tail)
            tail->Next = drive;
        else
            gApp.DriveList = drive;
        gApp.DriveListTail = drive;
    });
    if (!appended) {
        FreeDrive(drive);
        return false;
    }
    ++gApp.LostPartitionCount;
    gApp.LostSearchSaved = 0;
    if (gApp.LostPartitionCount == 1)
        emit ShowLostTreeWidget();
    DeliverAndWait([this, drive, name, diskNumber] { emit AddSearchDrive(drive, name, 1, diskNumber); }, true);
    return true;
}

bool ThreadForSearchVolume::IsVolumeAlreadyListed(quint8 partitionCode, qint64 firstSector) const
{
    const bool sectorImage = Engines().IsImageLoaded();
    QMutexLocker build(&DriveListBuildLock());
    for (const Drive *d = gApp.DriveList; d; d = d->Next) {
        if (!(d->Kind & 0xEA) && d->Kind != DriveKindOpticalDisc)
            continue;
        const VolumeRecord *v = d->Volume();
        if (!v || v->StartSector != firstSector || v->FsCode != partitionCode || (d->Flags & 0x0F))
            continue;
        if (sectorImage && d->Kind == DriveKindImageVolume)
            continue;
        // RecordFoundVolume gives finds in an image the number 255, so that is what image mode
        // compares with.
        return v->DriveNumber == (m_imageMode ? 255 : m_driveNumber);
    }
    return false;
}

qint64 ThreadForSearchVolume::DiskSectorLimit() const
{
    // The search's own thread takes the stored limit, since it holds no build lock here and a
    // rebuild could free the selected node while it is read.
    if (isRunning() && QThread::currentThread() == this)
        return m_diskSectorLimit > 0 ? m_diskSectorLimit : m_sourceSectors;
    // The checks run without a search (the fuzz target, the tests).
    const Drive *selected = gApp.SelectedDrive;
    const DiskRecord *disk = selected ? selected->Disk() : nullptr;
    return disk && disk->SectorCount > 0 ? disk->SectorCount : m_sourceSectors;
}
