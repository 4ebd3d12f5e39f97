// The volume finder of Synology and Asustor disk sets (GlobalApp::
// NasLvmVolumes). On a Synology set it reads the LVM2 label and metadata of
// the set's sector space, lists the logical volumes "volume_N" with their
// segments and probes where each segment begins; on a plain Linux set
// (mdadm's arrays of a Linux system, among the Synology-style ones) it
// reads the text by its grammar and probes every linear volume, or the
// array's start when it holds no LVM2; on an Asustor set it
// probes the start of the first array. A box's BTRFS file system gives one
// volume per subvolume its root tree names; a plain set's BTRFS (each
// device of one over several volumes) and an ext file system one volume.
//
// Every read goes through ReadWriteSectors with the set's sector units;
// LVM2 counts in 512-byte sectors, which are converted to source sectors.
#pragma once

#include "disk/NasVolumeFinder.h"
#include "fs/ext_btrfs/BtrfsStructures.h"

#include <QByteArray>
#include <QObject>
#include <QSet>

#include <memory>
#include <vector>

// What the last probe found of a BTRFS file system.
struct BtrfsSuperSummary
{
    quint64 rootTree = 0;
    quint64 chunkTree = 0;
    quint64 totalBytes = 0;
    quint64 bytesUsed = 0;
    qint64 startSector = 0; // source sector where the file system begins
    quint8 lvNumber = 0;
    quint32 nodeSize = 0;
    quint32 leafSize = 0;
    quint32 systemArraySize = 0;
    QByteArray systemArray;
    quint64 startBytes = 0; // the same start in bytes from the read base
    quint64 deviceBytes = 0; // this device's size (its dev item)
    QString label;
};

using ChunkMapEntry = btrfs::ChunkMapping;

class BTRFSVol : public QObject, public NasVolumeFinder
{
    Q_OBJECT

public:
    BTRFSVol();
    ~BTRFSVol() override;

    std::vector<NasVolumeEntry> ListVolumes(quint8 nasKind) override;

    void InitFromSynologySegments();
    void InitFromAsustorSegments();
    // True when a label and its metadata-area header were found.
    bool FindLvmVolumes(quint8 nasKind);
    void FindAsustorVolumes();

    const std::vector<NasVolumeEntry> &Entries() const { return m_entries; }
    const std::vector<ChunkMapEntry> &ChunkMap() const { return m_chunkMap; }

    // Deepest tree walked (levels 7 to 0), most nodes read in one walk and
    // most chunk mappings kept: far above what a volume's chunk and root
    // trees hold, and a bound for damaged ones.
    static constexpr int kMaxDepth = 8;
    static constexpr int kMaxNodes = 1 << 16;
    static constexpr size_t kMaxChunks = 1 << 20;

private:
    void Prepare(quint8 nasKind);
    bool MultiMember(quint8 nasKind) const;
    // `bytes` at byte `offset` from the read base (the array data start
    // of a one-member set, else sector 0 of the NAS space); empty on a
    // failed read.
    QByteArray ReadAt(quint64 offset, quint32 bytes) const;
    void ReadLvmMetadata(const QByteArray &text, quint8 nasKind);
    // A plain Linux set: the physical volume of every array (matched to
    // its group's by the label's UUID), the linear volumes of each group
    // named "group/volume", and the file system of an array without LVM2.
    void FindPlainVolumes();
    void ProbeSegmentVolume(quint8 lvNumber, quint32 peStart, const QByteArray &pvName, quint64 startExtent,
                            quint32 extentSize, quint8 nasKind);
    void ProbeArrayStart(quint8 nasKind);
    void ProbeAt(quint64 startBytes, quint8 lvNumber, quint8 nasKind);
    // The BTRFS the last probe found as one volume named `name` (its
    // label when empty, else "BTRFS"): read whole, every file tree, as a
    // file system of a machine of its own.
    void AddWholeBtrfs(const QString &name);
    bool MapSystemChunk(quint64 address, quint64 &offset) const;
    void LoadChunkTree(quint64 address, int level, int depth);
    void WalkRootTree(quint64 address, quint8 nasKind);
    void WalkRootNode(quint64 address, int level, int depth, quint8 nasKind);
    // Node-size bytes at `offset` from the file system's start, when it is
    // a node that names itself `address` at the expected level (-1: any).
    QByteArray ReadNode(quint64 offset, quint64 address, int level);
    void CollectSubvolumes(const quint8 *leaf, quint32 nodeSize, quint32 itemCount, quint8 nasKind);

    std::vector<NasVolumeEntry> m_entries;
    std::unique_ptr<BtrfsSuperSummary> m_summary;
    quint32 m_sectorUnits = 1;
    quint8 m_drive = 0;
    QByteArray m_currentPv;
    qint64 m_arrayDataStart = 0;
    qint64 m_readBase = 0; // source sector the LVM2 and probe offsets count from
    std::vector<ChunkMapEntry> m_chunkMap;
    quint64 m_nextVolumeNumber = 0;
    QSet<quint64> m_visited; // nodes of the walk under way
};

// The program's finder, installed in GlobalApp::NasLvmVolumes (start-up,
// bench/list_drives and the tests) with the QNAP finder beside it;
// installing twice keeps the first.
BTRFSVol *InstallNasVolumeFinder();
void RemoveNasVolumeFinder();
