// The program's APFS container prober (GlobalApp::ApfsVolume): given the
// sector where a container starts, on a drive or in an image file, it reads
// the container superblock, finds the newest checkpoint superblock in the
// descriptor area, reads the root node of the container's object map and
// lists every volume superblock the map points to.
//
// The layout it follows: 4096-byte blocks, one checkpoint-map block beside
// each checkpoint superblock in a contiguous descriptor area, and an object
// map whose root is a leaf. A container laid out otherwise is logged and
// lists no volumes rather than wrong ones.
//
// Calling order: Reset, ProbeContainer; on true the caller walks VolumeList,
// gives each volume ContainerCount, adds 1 to it and calls FreeVolumeList
// (the APFS reader CopyVolumeList). The prober never changes ContainerCount.
#pragma once

#include "disk/ApfsContainerProbe.h"

#include <QMultiMap>
#include <QString>

struct ApfsCheckpointNode
{
    ApfsCheckpointNode *next = nullptr;
    quint64 objectMapOid = 0;
    quint64 xid = 0;
};

struct ApfsOmapEntry
{
    ApfsOmapEntry *next = nullptr;
    quint64 oid = 0;
    quint64 xid = 0;
    quint64 paddr = 0;
};

class APFSVol : public ApfsContainerProbe
{
public:
    APFSVol() = default;
    ~APFSVol() override;
    APFSVol(const APFSVol &) = delete;
    APFSVol &operator=(const APFSVol &) = delete;

    // Empties the walk's lists and the checkpoint map and the geometry of
    // the last container; the volume lists and ContainerCount stay.
    void Reset(quint32 units, int imageFlag) override;
    // True when a container superblock lies at `startSector` (the volume
    // list may still be empty); its volumes are appended to VolumeList.
    bool ProbeContainer(quint8 drive, quint64 startSector, const QString &imagePath, int readFromFile) override;
    // Replaces KeptVolumeList by a copy of VolumeList, then frees VolumeList.
    void CopyVolumeList();
    void FreeKeptVolumeList();

    // The steps of a probe.
    void WalkCheckpoints(quint64 base, quint32 count, quint32 blockSize);
    void ReadObjectMapRoot(quint64 rootOid);
    void CollectVolumes();
    // Reads `bytes` at `sector` of the image file (or of the loaded
    // forensic image). False when the file cannot be opened or the read
    // comes up short (the rest of the buffer zeroed).
    bool ReadImageBlock(const QString &path, quint64 sector, void *buffer, quint32 bytes) const;

    ApfsCheckpointNode *CheckpointList = nullptr;
    ApfsCheckpointNode *CheckpointListTail = nullptr;
    ApfsOmapEntry *OmapEntryList = nullptr;
    ApfsOmapEntry *OmapEntryListTail = nullptr;
    ApfsVolumeRecord *KeptVolumeList = nullptr;
    quint64 &BlockCount = ContainerBlockCount;
    quint32 &BlockSize = ContainerBlockSize;
    quint64 ObjectMapOid = 0;
    quint64 CheckpointDescBase = 0;
    quint32 CheckpointDescBlocks = 0;
    quint8 FusionFlag = 0;
    quint8 FusionId[16] = {};
    quint8 FusionRole = 0;
    // Transaction id -> object-map oid of every checkpoint superblock of the
    // last walk (equal ids all kept); the APFS reader reads it.
    QMultiMap<quint64, quint64> CheckpointMap;

private:
    // One read of `bytes` at container block `block` (the start and the
    // source given to ProbeContainer); false on a failed read or an
    // address that does not fit.
    bool ReadBlocks(quint64 block, void *buffer, quint32 bytes);

    quint8 m_drive = 0;
    quint64 m_start = 0;
    QString m_path;
    bool m_fromFile = false;
};

// The program's prober, installed in GlobalApp::ApfsVolume (the start-up,
// bench/list_drives and the tests); RemoveApfsVolumeProber takes it out and
// deletes it. Installing twice keeps the first.
APFSVol *InstallApfsVolumeProber();
void RemoveApfsVolumeProber();
