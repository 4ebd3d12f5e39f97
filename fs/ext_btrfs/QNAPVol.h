// The volume finder of QNAP disk sets (GlobalApp::QnapPoolVolumes). The
// set's array holds an LVM2 volume group whose storage pools keep their
// data in tier-data volumes ("tpN_tierdata_M"), their thin-pool metadata in
// a metadata volume ("tpN_tmeta") and list their user volumes ("lvN") as
// thick or thin. The finder reads the group's text, probes the first tier
// data for an ext file system, then looks for the other volumes: thick ones
// at the running sums of their sizes, thin ones through the pool metadata
// and a backward search from where it points. Every ext file system found
// is one entry; nothing found shows nothing. Volumes of several segments
// are followed through each of them; the pool metadata's checksums are
// checked, and a block whose checksum fails is said (Faults()) and still
// read, so that what its checks let through is still found.
//
// Every read goes through ReadWriteSectors with the set's sector units;
// LVM2 counts in 512-byte sectors, which are converted to source sectors.
// Discovery switches GlobalApp::QnapVolumeMode and reorders
// GlobalApp::QnapSegments: no other sector read may run meanwhile.
#pragma once

#include "disk/NasVolumeFinder.h"

#include <QByteArray>
#include <QObject>
#include <QSet>

#include <vector>

// A per-device value of the pool metadata and the thin device it belongs to.
struct ThinDeviceValue
{
    quint64 value = 0;
    quint32 deviceId = 0;
};

// The smallest value of a thin volume's device: where its data begins.
struct ThinVolumeStart
{
    quint64 value = 0;
    quint32 deviceId = 0;
    QByteArray type;
};

// A thin device's lowest mapped virtual block as the pool metadata's
// mapping trees give it: the data block behind it and the source sector
// where that block begins in the pool's data.
struct ThinMapping
{
    quint32 deviceId = 0;
    quint64 virtualBlock = 0;
    quint64 dataBlock = 0;
    qint64 sector = 0;
};

// The entries of this finder: kind DriveKindLinuxVolume, named by the ext
// volume name, numbered by the pool's device ids.
using QnapVolumeEntry = NasVolumeEntry;

class QNAPVol : public QObject, public NasVolumeFinder
{
    Q_OBJECT

public:
    QNAPVol();
    ~QNAPVol() override;

    std::vector<NasVolumeEntry> ListVolumes(quint8 nasKind) override;

    void InitFromQnapSegments();
    // True when a label and its metadata-area header were found.
    bool FindPoolVolumes();

    const std::vector<QnapVolumeEntry> &Entries() const { return m_entries; }
    const std::vector<LvmVolume> &TierDataVolumes() const { return m_logicalVolumes; }
    const std::vector<LvmVolume> &PoolMetadataVolumes() const { return m_poolMetadata; }
    const std::vector<QnapPoolLv> &PoolRecords() const { return m_records; }
    const std::vector<quint64> &ThinRoots() const { return m_thinRoots; }
    const std::vector<ThinDeviceValue> &ThinDeviceValues() const { return m_thinValues; }
    const std::vector<ThinVolumeStart> &ThinVolumeStarts() const { return m_thinStarts; }
    // What the mapping trees gave when the values above gave no start.
    const std::vector<ThinMapping> &ThinMappings() const { return m_mappings; }
    // Ext probes made by the last discovery.
    quint64 ProbeCount() const { return m_probes; }

    // Tries of one device node, probes of one backward search and their
    // distance in sectors.
    static constexpr int kNodeTries = 10;
    static constexpr int kSearchProbes = 8192;
    static constexpr qint64 kSearchStep = 1024;
    // Most records, values and probes one discovery takes: far above what a
    // box keeps, and a bound for a damaged text.
    static constexpr size_t kMaxRecords = 4096;
    static constexpr quint64 kMaxProbes = quint64(kSearchProbes) * 8;
    // Levels one walk of a mapping tree descends at most.
    static constexpr int kMaxTreeDepth = 8;

private:
    void ReadPoolMetadata(const QByteArray &text);
    void AssignSegmentDisks(const LvmVolume &tierData);
    // The source sector where stripe (pvName, startExtent) begins, counted
    // in 512-byte LVM2 sectors; takes the PV name and the drive byte for a
    // set of two or more members. False when it overflows.
    bool StripeStart(quint32 peStart, const QByteArray &pvName, quint64 startExtent, quint32 extentSize,
                     qint64 &sector);
    void ProbeTierData(quint32 peStart, const QByteArray &pvName, quint64 startExtent, quint32 extentSize);
    void SearchPoolVolumes();
    void FindThickVolumes(const LvmVolume &tierData);
    // The source sector of 512-byte sector `offset` of a linear volume,
    // through whichever of its segments holds it; false when none does.
    bool VolumeSector(const LvmVolume &v, quint64 offset, qint64 &sector);
    // One sentence for a metadata block whose checksum fails.
    void SayBlock(quint64 block, const char *what);
    void ReadThinPoolMetadata(quint32 peStart, const QByteArray &pvName, quint64 startExtent, quint32 extentSize);
    void ReadThinDeviceRoots(qint64 sector);
    void ReadThinDeviceNode(qint64 sector);
    void PickThinStartBlocks();
    quint32 CountPoolRecords() const;
    // The pool metadata read as device-mapper keeps it: the data-mapping
    // root maps device ids to each device's tree of virtual block ->
    // (data block << 24 | time). Fills the thin mappings.
    void WalkThinMappings(const QByteArray &super);
    // The tree under `root`: the value kept for `key` (exact), or for its
    // lowest key (`lowest`); false on any damage.
    bool TreeValue(quint64 root, quint64 key, bool lowest, quint64 &foundKey, quint64 &value);
    void FinishPoolVolumes();

    // 4096 bytes at source sector `sector`; empty on a failed read.
    QByteArray ReadBlock(qint64 sector) const;
    // The ext superblock of a file system at source sector `sector`, when
    // there is one (and its last mount point begins "/share/CACHEDEV" when
    // `shareMount`); the entry made of it.
    bool ExtProbe(qint64 sector, bool shareMount, QnapVolumeEntry &entry);
    void AppendEntry(const QnapVolumeEntry &entry);
    // The source sector `lvmSectors` 512-byte sectors after `sector`.
    qint64 After(qint64 sector, qint64 lvmSectors) const;
    bool MultiMember() const;

    std::vector<QnapVolumeEntry> m_entries;
    std::vector<LvmVolume> m_poolMetadata;
    std::vector<QnapPoolLv> m_records;
    std::vector<quint64> m_thinRoots;
    std::vector<ThinDeviceValue> m_thinValues;
    std::vector<ThinVolumeStart> m_thinStarts;
    std::vector<ThinMapping> m_mappings;
    std::vector<LvmVolume> m_poolData;
    quint64 m_metadataBlocks = 0; // 4 KiB blocks of the metadata volume's first segment
    quint32 m_sectorUnits = 1;
    quint8 m_drive = 0;
    quint8 m_found = 0;
    QByteArray m_currentPv;
    qint64 m_metadataStart = 0;
    qint64 m_arrayDataStart = 0;
    quint32 m_poolExtentSize = 0;
    qint64 m_readBase = 0; // source sector the LVM2 offsets count from
    quint64 m_probes = 0;
    QSet<quint64> m_saidBlocks;
};

// The program's QNAP finder in GlobalApp::QnapPoolVolumes, installed and
// removed with the Synology and Asustor finder (InstallNasVolumeFinder).
QNAPVol *InstallQnapPoolFinder();
void RemoveQnapPoolFinder();
