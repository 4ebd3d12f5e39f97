// The lost-partition search: reads the whole selected disk (or disk image,
// GlobalApp::SelectedDrive) and turns every volume whose boot sector it
// recognises into a new Drive at the end of the program-wide drive list.
//
// The source is only read, through the sector dispatcher. Every boot sector
// is outside input: a field that points past the disk, overflows or makes no
// sense rejects the candidate; a read that fails leaves its buffer zero.
//
// Two signals wait for the receiver: InitSearchLostVolume and AddSearchDrive
// are emitted in the thread that owns this object (the page's) while the
// search waits until they have returned, so the page takes each Drive
// before the next one is appended. Once a stop is asked for (or the object
// is being destroyed) no such wait starts. The other signals come from the
// search thread and reach the page queued.
#pragma once

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QThread>
#include <QWaitCondition>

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
    bool RecordFoundVolume(quint8 kind, const std::function<void(Drive &)> &fill);
    // Whether the $MFT record of a volume that starts at `start` lies at
    // start + offset: 1 it does, 0 not, -1 it does but the volume is listed.
    int TestMftRecord(qint64 start, qint64 offset);
    // One read of `count` source sectors into `buffer` (zero on failure).
    bool ReadSectors(qint64 sector, quint32 count, void *buffer) const;
    // The disk's sector count for the size limit (the source's when the
    // record names none).
    qint64 DiskSectorLimit() const;
    // Emits `emitter` in the page's thread and waits until it returned;
    // nothing when a stop was asked for.
    void DeliverAndWait(const std::function<void()> &emitter);
    bool StopAsked() const;
    quint8 FoundKind(bool rebuilt) const;

    QMutex m_lock;         // held by run for the whole search
    QWaitCondition m_wake; // only ever woken by StartVolumeSearch
    // The blocking deliveries.
    QMutex m_deliveryLock;
    QWaitCondition m_delivered;
    quint64 m_deliverySent = 0;
    quint64 m_deliveryDone = 0;
    std::atomic<bool> m_closing{false};

    quint32 m_sectorUnits = 1;
    quint8 m_mftRecordsPerSector = 0;
    quint8 m_clusterVote = 0;
    quint8 m_driveNumber = 0;
    std::vector<qint64> m_extPositions; // 1 MiB of sector numbers
    qint64 m_extPositionsUsed = 0;      // bytes
    QByteArray m_fatGroup;
    qint64 m_fatGroupUsed = 0;
    quint8 m_searchMode = 0;
    quint16 m_clusterFactor = 0;
    qint64 m_rebuiltStart = 0;
    qint64 m_sourceSectors = 0;
    qint32 m_mftClusters = 0;
    QByteArray m_runBuffer;
    quint8 m_imageMode = 0;
    QString m_imagePath;
    bool m_hideSmallDisk = false;
    qint64 m_smallDiskThreshold = 0;
    const platform::RawDevice *m_handle = nullptr; // the extensive scan's open disk

    // Names the $MFT record (the NTFS reader's record parsing).
    std::unique_ptr<NTFileSys> m_recordNamer;
};
