// The APFS container prober that the Mac-volume discovery asks for the
// volumes of an APFS partition, on a disk or inside an image file.
//
// The APFS reader installs the real prober (GlobalApp::ApfsVolume); until
// then ApfsProber() answers with this base, which recognises no container:
// APFS partitions are found and probed, and nothing is listed for them.
#pragma once

#include <QString>
#include <QtGlobal>

// One volume of the last probed container, in the order the probe found it.
struct ApfsVolumeRecord
{
    ApfsVolumeRecord *next = nullptr;
    quint32 containerIndex = 0; // written by the caller: the container counter
    quint32 volumeIndex = 0;    // the volume superblock's index within the container (byte 36)
    quint32 objectId = 0;       // low 32 bits of the volume superblock's object identifier
    quint32 blockSize = 0;      // the container's block size
    quint64 fields[3] = {};     // volume superblock words at bytes 88, 128 and 136
    char name[128] = {};        // UTF-8, zero-terminated
    quint16 role = 0;           // known roles as read, unknown ones 0
    quint8 kind = 0;            // 5 for every APFS volume

    QString Name() const;
};

// Volume roles the discovery tells apart.
enum ApfsVolumeRole : quint16 {
    ApfsRoleNone = 0,
    ApfsRoleSystem = 0x1,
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
