// The APFS container prober that the Mac-volume discovery asks for the
// volumes of an APFS partition, on a disk or inside an image file.
//
// The program installs the real prober (fs/hfs_apfs APFSVol) as
// GlobalApp::ApfsVolume; without it ApfsProber() answers with this base,
// which recognises no container: APFS partitions are found and probed, and
// nothing is listed for them.
#pragma once

#include <QString>
#include <QtGlobal>

// One volume of the last probed container, in the order the probe found it
// (allocated zero-filled).
struct ApfsVolumeRecord
{
    ApfsVolumeRecord *next = nullptr;
    quint32 containerIndex = 0; // written by the caller: the container counter
    quint32 volumeIndex = 0;    // the volume superblock's index within the container (byte 36)
    quint32 objectId = 0;       // low 32 bits of the volume superblock's object identifier
    quint32 blockSize = 0;      // the container's block size
    quint64 superblockBlock = 0; // physical block of the volume superblock
    // Volume superblock words, by their byte offset.
    quint64 reserveBlocks = 0;   // 72
    quint64 quotaBlocks = 0;     // 80
    quint64 allocatedBlocks = 0; // 88
    quint64 cryptoStateHead = 0; // 96
    quint64 objectMapOid = 0;    // 128
    quint64 rootTreeOid = 0;     // 136
    quint64 extentRefTreeOid = 0; // 144
    quint64 snapshotTreeOid = 0;  // 152
    quint64 nextObjectId = 0;     // 176
    quint64 fileCount = 0;        // 184
    quint64 directoryCount = 0;   // 192
    quint64 snapshotCount = 0;    // 216
    quint64 totalBlocksAllocated = 0; // 224
    quint8 uuid[17] = {};       // byte 240, zero bytes stored as 0x11, then a zero
    quint8 groupId[17] = {};    // byte 1008, then a zero
    char name[128] = {};        // UTF-8, the first 128 bytes of the name, zero-filled
    quint32 nameLength = 0;     // bytes before the first zero, at most 128
    quint16 role = 0;           // known roles as read, unknown ones 0
    quint8 kind = 0;            // 5 for every APFS volume
    quint8 inVolumeGroup = 0;   // the group id is not all zero
    quint8 encrypted = 0;       // unless the two low bits of the volume flags are 01
    quint8 fusionId[16] = {};
    quint8 fusionFlag = 0;
    quint8 fusionRole = 0;      // 2: the container's tier-2 device, 1: its main device

    QString Name() const;
};

// Volume roles the discovery tells apart.
enum ApfsVolumeRole : quint16 {
    ApfsRoleNone = 0,
    ApfsRoleSystem = 0x1,
    ApfsRoleRecovery = 0x4,
    ApfsRoleVm = 0x8,
    ApfsRolePreboot = 0x10,
    ApfsRoleData = 0x40,
    ApfsRoleBackup = 0x180,
};

constexpr quint8 kApfsVolumeRecordKind = 5;

class ApfsContainerProbe
{
public:
    virtual ~ApfsContainerProbe();

    // Clears the container state before a probe; units 0 is taken as 1.
    virtual void Reset(quint32 units, int imageFlag);
    // Reads the container superblock at `startSector` of the drive (through
    // the sector dispatcher, in the units given to Reset) or, with
    // `readFromFile` set, of the image file `imagePath`; on success keeps the
    // container's block size and count and appends its volumes to
    // VolumeList. False, with the list as it was, when there is no container.
    virtual bool ProbeContainer(quint8 drive, quint64 startSector, const QString &imagePath, int readFromFile);
    // Frees every record of VolumeList and empties it.
    void FreeVolumeList();
    // A zero-filled record at the end of VolumeList, for the probers.
    ApfsVolumeRecord *AppendVolume();

    ApfsVolumeRecord *VolumeList = nullptr;
    quint32 SectorUnits = 1;
    int ImageFlag = 0;
    quint32 ContainerBlockSize = 0;  // of the last successful probe
    quint64 ContainerBlockCount = 0; // of the last successful probe
    // Program-wide count of the containers listed so far; the callers write
    // it into every volume they list and raise it after each successful probe.
    quint32 ContainerCount = 0;
};

// The installed prober (GlobalApp::ApfsVolume), or the stand-in.
ApfsContainerProbe &ApfsProber();
