// The lost-partition search: reads the whole selected disk (or disk image,
// GlobalApp::SelectedDrive) and turns every volume whose boot sector it
// recognises into a new Drive at the end of the program-wide drive list.
//
// The source is only read, through the sector dispatcher. Every boot sector
// is outside input: a field that points past the disk, overflows or makes no
// sense rejects the candidate; a read that fails leaves its buffer zero.
//
// The search takes the selected disk and opens its device while no
// drive-list build is under way, and reads through that device to the end.
// Its walks of the drive list and its appends hold the build lock. A
// rebuild during the search (a device came or went) frees the volumes it
// had found: the search ends then with SearchFailed saying so.
//
// Two signals wait for the receiver: InitSearchLostVolume and AddSearchDrive
// are emitted in the thread that owns this object (the page's) while the
// search waits until they have returned, so the page takes each Drive
// before the next one is appended. AddSearchDrive is emitted with the build
// lock held: no rebuild frees the Drive while the receiver reads it (the
// receiver must not take that lock). Once a stop is asked for (or the object
// is being destroyed) no such wait starts. The other signals come from the
// search thread and reach the page queued.
#pragma once

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QThread>
#include <QWaitCondition>

#include "fs/common/HfsVolumeHeader.h"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

struct Drive;
class NTFileSys;

namespace platform {
class RawDevice;
}

class ThreadForSearchVolume : public QThread
{
    Q_OBJECT
public:
    explicit ThreadForSearchVolume(QObject *parent = nullptr);
    // Asks a running search to stop and waits for it.
    ~ThreadForSearchVolume() override;

    // mode 0 standard, 1 extensive; imageMode: the source is
    // GlobalApp::ImageFilePath. While a search runs, asks it to stop instead.
    void StartVolumeSearch(quint8 mode, bool imageMode);

    // The three checks of a candidate sector (512 bytes) at sector `sector`;
    // true when a volume was recorded, its skip count then in *skip.
    bool CheckNtfsBootSector(const quint8 *bootSector, qint64 sector, quint8 kind, qint64 *skip = nullptr);
    bool CheckExFatBootSector(const quint8 *bootSector, qint64 sector, quint8 kind, qint64 *skip = nullptr);
    bool CheckFatBootSector(const quint8 *bootSector, qint64 sector, quint8 kind, qint64 *skip = nullptr);

    // A found volume of that partition code and first sector is listed for
    // the searched source already.
    bool IsVolumeAlreadyListed(quint8 partitionCode, qint64 firstSector) const;

    // The members the checks work with, for callers that run them without
    // a search (the fuzz target): the source's sectors, their size in
    // 512-byte units, its drive number, image mode and the small-volume filter.
    void SetSourceForChecks(qint64 sourceSectors, quint32 sectorUnits, quint8 driveNumber, bool imageMode,
                            bool hideSmall, qint64 smallThreshold);
    qint64 SourceSectors() const { return m_sourceSectors; }

    // The extensive search's tests of one sector (512 x SectorUnits bytes
    // at `sector`); each true when it has recorded a volume.
    // A "FILE" record named $MFT: the NTFS volume around its table. `data`
    // holds `available` bytes from the sector on (the records that follow).
    bool TestMasterFileTable(const quint8 *data, qint64 available, qint64 sector);
    // A superblock (magic 0xEF53): the ext volume it starts.
    bool CheckExtSuperblock(const quint8 *sectorData, qint64 sector);
    // A volume header ("H+" or "HX"): the HFS+ volume it belongs to.
    bool CheckHfsVolumeHeader(const quint8 *sectorData, qint64 sector);
    // An APFS container superblock ("NXSB") and volume superblock ("APSB"),
    // collected; the volumes are added when the container is complete.
    void AddApfsContainer(qint64 sector, quint64 blockCount, const quint8 *uuid);
    void AddApfsVolume(const quint8 *block);
    void AddApfsVolumes();
    // A FAT directory start ("." and ".."): one directory sample.
    void AddDirectorySample(const quint8 *sectorData, qint64 sector);
    // After the scan: the FAT volumes the directory samples give.
    void RebuildFatVolumes();

    // One directory start of a FAT volume: the low 32 bits of its sector
    // and the first cluster its "." entry names.
    struct DirectorySample
    {
        quint32 sector = 0;
        quint32 cluster = 0;
        quint8 vote = 0;
        quint8 pending = 0;
        quint32 key = 0;
    };
    // The vote over `group` (at most its first 5,000 samples): the
    // sectors per cluster that most pairs give, ties to the smaller power,
    // 0 when no pair votes; each sample's own vote written back.
    static quint8 VoteClusterSize(std::vector<DirectorySample> &group);
    // The samples collected so far (the tests put their own).
    std::vector<DirectorySample> &DirectorySamples() { return m_samples; }
    // Records per sector of the last $MFT record examined.
    quint8 MftRecordsPerSectorFound() const { return m_mftRecordsPerSector; }

signals:
    void InitSearchLostVolume(quint8 mode);
    void SetMaxProgressValue(quint32 maximum);
    void SetProgressValue(quint32 value);
    void ProcessInfo(const QString &text);
    void ShowLostTreeWidget();
    void AddSearchDrive(Drive *drive, const QString &name, qint16 id, quint8 diskNumber);
    void FinishSearchLostVolume(quint8 mode);
    void StopProcess();
    void CompleteProcess(int extensive);
    // The source could not be read at all; nothing was searched.
    void SearchFailed(const QString &reason);

protected:
    void run() override;

private:
    void ResetSearchState();
    // False with a reason when the source cannot be read.
    bool ReadSourceSize(QString *reason);
    void StandardScan();
    void ExtensiveScan();
    // The reading text and progress before a read; false when a stop was
    // asked for.
    bool AnnounceRead(const QString &reading, qint64 position);

    // Examines one candidate (a sector ending in 0xAA55) with the check its
    // OEM name chooses.
    bool CheckBootCandidate(const quint8 *sector, qint64 position, qint64 *skip);
    // Appends a found volume; `fill` sets its VolumeRecord. False when a stop
    // was asked for (nothing is appended then).
    // `prefix` names the find with the count ("Std Vol " when empty);
    // a non-empty `ownName` is its name instead.
    bool RecordFoundVolume(quint8 kind, const std::function<void(Drive &)> &fill, const QString &prefix = QString(),
                           const QString &ownName = QString());
    // The MFT test's parts: the $DATA attribute of a record and its runs.
    struct MftAttributeNotes
    {
        int dataAt = -1;       // offset of the $DATA attribute in the record
        int runListAt = -1;    // offset of its run list in the record
        int dataEnd = 0;       // end of the attribute
        bool resident = false;
        bool packed = false;   // compressed or encrypted
        bool attributeList = false;
    };
    bool FindMftDataAttribute(const quint8 *record, int recordBytes, MftAttributeNotes *notes) const;
    quint64 DecodeMftRuns(const quint8 *record, const MftAttributeNotes &notes, qint64 *firstLcn) const;
    bool ResolveListedMft(const quint8 *record, int recordBytes, const MftAttributeNotes &notes, qint64 sector,
                          quint64 allocated);
    // The attribute-list path's parts: a record's $DATA runs appended to the
    // run buffer (start sector, sector count); the records an attribute
    // list names for $DATA, the list read from the record or its clusters;
    // a table sector's place on the source; a listed record read.
    bool AppendRunEntries(const quint8 *record, const MftAttributeNotes &notes, qint64 start, quint32 factor,
                          quint64 *clusters);
    std::vector<quint64> CollectListedRecords(const quint8 *record, qint64 start, quint32 factor);
    std::vector<quint64> ParseAttributeListData(const std::vector<quint8> &list) const;
    qint64 MftRecordSector(quint64 tableSector) const;
    bool MftRecordSectorAndOffset(quint64 number, quint8 *record);
    bool ReadListSectors(qint64 sector, quint32 count, quint8 *buffer);
    // The ext test's step at one assumed start; 1 recorded, 0 rejected,
    // -1 the descriptors failed (the caller may retry).
    int CheckExtAt(const quint8 *superblock, qint64 superSector, qint64 volStart, bool retried);
    // The sector of a first block of a directory starting "." and ".."
    // found in the inode table of the first group of a volume at `start`.
    bool FindExtRootDirectory(qint64 start, quint64 inodeTableBlock, quint32 sectorsPerBlock, quint32 inodeSize,
                              quint32 inodesPerGroup, quint64 blocksCount);
    void RememberExtGroupPositions(qint64 firstSector, qint64 superSector, qint64 tableSector, quint32 within,
                                   quint32 descSize, quint64 blocksPerGroup, quint32 sectorsPerBlock,
                                   quint64 blocksCount);
    bool ExtPositionListed(qint64 sector) const;
    // Where a volume header lies in its sector: 0 for 512-byte sectors, else 1024.
    quint32 HfsHeaderOffset() const;
    bool ReadHfsVolumeHeader(qint64 sector);
    bool FindHfsAlternateHeader(qint64 headerSector, const quint8 *headerBytes, qint64 sourceSectors);
    bool ValidateHfsVolume(qint64 volStart, quint8 partitionCode, qint64 volSectors);
    struct ApfsContainerEntry
    {
        qint64 sector = 0;
        quint64 blockCount = 0;
        quint8 uuid[16] = {};
    };
    struct ApfsVolumeEntry
    {
        quint32 oid = 0;
        quint32 fsIndex = 0;
        quint64 omapOid = 0;
        quint64 rootTreeOid = 0;
        quint64 allocCount = 0;
        quint8 uuid[16] = {};
        QString name;
    };
    bool RebuildFatVolume(std::vector<DirectorySample> &group);
    // Whether the $MFT record of a volume that starts at `start` lies at
    // start + offset: 1 it does, 0 not, -1 it does but the volume is listed.
    int TestMftRecord(qint64 start, qint64 offset);
    // One read of `count` source sectors into `buffer` (zero on failure).
    bool ReadSectors(qint64 sector, quint32 count, void *buffer) const;
    // Asks the kernel for the two blocks after the `count` sectors at
    // `sector` while they are searched: an image file is opened for each
    // read, so the kernel never sees a sequence to read ahead on its own.
    void ReadNextBlocksAhead(qint64 sector, quint32 count) const;
    // The disk's sector count for the size limit (the source's when the
    // record names none), as the search started.
    qint64 DiskSectorLimit() const;
    // Runs `walk` over the drive list under the build lock; false (and
    // nothing run) when the list was rebuilt since the search started.
    bool WithDriveList(const std::function<void()> &walk);
    // Notes a rebuild since the start; true when there was one.
    bool ListRebuilt();
    // Emits `emitter` in the page's thread and waits until it returned;
    // nothing when a stop was asked for. `underBuildLock`: with the drive
    // list's build lock held, so that no rebuild frees what the receiver
    // reads (the receiver must not take the lock itself).
    void DeliverAndWait(const std::function<void()> &emitter, bool underBuildLock = false);
    bool StopAsked() const;
    // Where byte 1024 of a volume (the ext superblock, the HFS+ volume
    // header) lies: its offset in its sector, and the volume's first sector
    // for the sector that holds it.
    quint32 Byte1024Offset() const;
    qint64 Byte1024VolumeStart(qint64 sector) const;
    quint8 FoundKind(bool rebuilt) const;

    QMutex m_lock;         // held by run for the whole search
    QWaitCondition m_wake; // only ever woken by StartVolumeSearch
    // The blocking deliveries.
    QMutex m_deliveryLock;
    QWaitCondition m_delivered;
    quint64 m_deliverySent = 0;
    quint64 m_deliveryDone = 0;
    std::atomic<bool> m_closing{false};
    // The drive list's build when the search was started, and whether a
    // rebuild came since.
    quint64 m_startBuild = 0;
    std::atomic<bool> m_listRebuilt{false};
    qint64 m_diskSectorLimit = 0;

    quint32 m_sectorUnits = 1;
    quint8 m_mftRecordsPerSector = 0;
    quint8 m_clusterVote = 0;
    quint8 m_driveNumber = 0;
    std::vector<qint64> m_extPositions; // 1 MiB of sector numbers
    qint64 m_extPositionsUsed = 0;      // bytes
    std::vector<DirectorySample> m_samples;
    quint32 m_verifications = 0;
    quint8 m_searchMode = 0;
    quint16 m_clusterFactor = 0;
    qint64 m_rebuiltStart = 0;
    qint64 m_sourceSectors = 0;
    qint32 m_mftClusters = 0;
    std::vector<quint64> m_runBuffer; // $MFT runs: start sector, sector count
    quint8 m_imageMode = 0;
    QString m_imagePath;
    std::vector<ApfsContainerEntry> m_apfsContainers;
    std::vector<ApfsVolumeEntry> m_apfsVolumes;
    std::vector<qint64> m_hfsPositions;
    HfsVolumeHeader m_hfsHeader{};
    bool m_hideSmallDisk = false;
    qint64 m_smallDiskThreshold = 0;
    const platform::RawDevice *m_handle = nullptr; // the extensive scan's open disk
    const platform::RawDevice *m_aheadFile = nullptr; // a plain image file, open for read-ahead hints only

    // Names the $MFT record (the NTFS reader's record parsing).
    std::unique_ptr<NTFileSys> m_recordNamer;
};
