// Disk files of virtual machines as sources: opening a VMDK image (a text
// descriptor, one embedded in a sparse extent, or extent files without a
// descriptor; streamOptimized files too), a VDI, VHD (fixed or dynamic),
// VHDX or QCOW2 image, and the reads of its virtual disk in 512-byte
// sectors. streamOptimized VMDK and QCOW2 images are read through
// disk/VmClusterImages.h. Opening a VHDX image also lists
// its partitions (GlobalApp::VhdxMbrPartitions, VhdxGptPartitions).
//
// An open works out where every sector of the virtual disk lies and keeps it
// in the program-wide state of GlobalApp (VmImageType, VmImagePath,
// VmdkExtents and the flags beside them). While GlobalApp::VmImageMode is
// set the sector dispatcher hands every read to
// VirtualMachineZozozudi::ReadSectors. Image files are only ever opened
// read-only; a write request is accepted and ignored.
//
// Reads keep the extent files open, with their sparse headers and grain
// tables, in one cache behind a mutex; every open drops that cache, so a
// new image is never read through an older one's tables.
#pragma once

#include <QList>
#include <QObject>
#include <QStringList>
#include <QString>
#include <QtGlobal>

#include <array>

namespace platform {
class RawDevice;
}
struct VmImageSnapshot;

// The kind number of a QCOW2 image (after 1 VMDK, 2 VDI, 3 VHD, 4 VHDX).
constexpr quint32 kVmImageQcow2 = 5;
// 1 to 5: a kind this system opens.
bool IsVmImageKind(quint32 kind);

// One numbered file of a split image found beside the chosen file.
struct SplitExtentFile
{
    qint32 Number = 0;   // 1 to 476, from "-s003" or "-f003" in the name
    QString Name;        // the file name, without its folder
    qint64 Size = 0;     // bytes; 0 when the file cannot be opened
    qint64 Sectors = 0;  // the extent's own size in sectors when it can be read, else 0
};

class VirtualMachineZozozudi : public QObject
{
    Q_OBJECT
public:
    explicit VirtualMachineZozozudi(QObject *parent = nullptr);
    ~VirtualMachineZozozudi() override;

    // Reads `bytes` from 512-byte sector `lba` of the opened virtual disk into
    // `buffer` in 512-byte pieces; what cannot be read stays zero. Nonzero
    // when the last piece was read. `write` is ignored: images are never written.
    static int ReadSectors(qint64 lba, void *buffer, quint32 bytes, int write);

    // The file is, or holds at byte 512 of a sparse extent, a VMDK text descriptor.
    bool CheckVmdkDescriptor(const QString &path);
    // 1 when the descriptor named at least one extent (GlobalApp::VmdkExtents
    // then holds them and GlobalApp::VmdkCreateType its createType), else 0.
    int ParseVmdkDescriptor(const QString &path);
    // Works out the layout of a VMDK file without a descriptor of its own.
    bool OpenVmdk(const QString &path);

    // VDI: the header's text and signature 7F 10 DA BE (any header text;
    // qemu-img and VirtualBox releases write different ones).
    bool OpenVdi(const QString &path);
    // VHD: the "conectix" footer at the end, then a fixed disk (an MBR at
    // sector 0) or a dynamic one (the footer copy at 0 or "cxsparse" at 512).
    bool OpenVhd(const QString &path);
    // VHDX: "vhdxfile", the BAT and metadata regions, the geometry, the BAT,
    // then the partitions. False without a usable BAT.
    bool OpenVhdx(const QString &path);
    // One sector (at most 512 bytes) of the opened VDI or VHD disk; nonzero
    // on success.
    int ReadVdiSector(qint64 lba, void *buffer, quint32 bytes);
    int ReadVhdSector(qint64 lba, void *buffer, quint32 bytes);
    // Byte offset in the file of logical sector `sector` of the opened
    // VHDX image; -1 when its block is absent or past the BAT.
    static qint64 MapVhdxSector(qint64 sector);

    qint64 VhdDiskSize = 0; // bytes, of the VHD file opened on this object

    // The ".vmdk" names (any case) under `folder` and its sub-folders; stops
    // at GlobalApp::ScanStopRequested.
    int ListVmdkFiles(const QString &folder);
    const QList<QString> &VmdkFileNames() const { return FileNames; }
    const QList<SplitExtentFile> &SplitFiles() const { return SplitExtents; }

    // Longest extent type or file name an open accepts.
    static constexpr int kMaxNameLength = 259;
    // Largest descriptor read (text file or embedded).
    static constexpr qint64 kMaxDescriptorBytes = 64 * 1024 * 1024;

private:
    int AddSingleExtent(const QString &createType, const QString &path, qint64 size, int descriptorParsed);
    void BuildSplitExtents(const QString &createType);
    bool IsSparseExtentHeader();
    void EmbedDescriptor(const QString &path);
    // Reads virtual sector 0 into SectorBuffer; true when it ends with 55 AA.
    bool VirtualSectorZeroIsBootRecord();
    void ReadVhdxStructures(const QString &path, const platform::RawDevice &file);
    void ReadVhdxMetadata(const platform::RawDevice &file, qint64 regionOffset);
    void ListVhdxPartitions(const platform::RawDevice &file);

    QList<QString> FileNames;
    QList<SplitExtentFile> SplitExtents;
    std::array<quint8, 512> SectorBuffer{};
    qint32 EmbeddedDescriptor = 0;
    std::array<quint8, 512> SparseHeader{};
    qint64 VhdxDataBlocks = 0;
    quint32 VhdxBatEntryCount = 0;
    quint32 VhdxExtendedBase = 0;
};

// A copy of the first 512 bytes of the opened VDI file.
std::array<quint8, 512> &VdiHeader();

// The opening order of the virtual-machine page and the saved-scan loader:
// the VMDK state cleared, GlobalApp::VmImageType = kind, then the open of
// that kind. False when the file is no image this system can read: not
// found, no extent, a createType that is not read here (the vmfs kinds), a
// name or type of 260 characters or more. Kinds 2 to 4 (VDI, VHD, VHDX)
// open with their own operation, 5 (QCOW2) through disk/VmClusterImages.h,
// as does a VMDK of one compressed sparse extent (streamOptimized).
bool OpenVmImageFile(VirtualMachineZozozudi &vm, quint32 kind, const QString &path);

// Why the last OpenVmImageFile refused its file, in a sentence (an
// encrypted QCOW2 image, a backing chain that loops...); empty when it
// opened or no reason is known.
QString VmImageOpenProblem();
// For an opened streamOptimized VMDK or QCOW2 image: its kind in words
// ("streamOptimized", "QCOW2 v3 zstd"), the QCOW2 image's internal
// snapshots (the reads give its active state) and its backing files,
// nearest first. Empty for other kinds.
QString VmClusterImageKind();
QList<VmImageSnapshot> VmImageSnapshots();
QStringList VmImageBackingFiles();

// The kind of a virtual-machine disk file by its name's suffix: VDI 2,
// VHD 3, VHDX 4, QCOW2 5 (".qcow2", ".qcow" or the QCOW2 magic at its
// start), anything else VMDK (1).
quint32 VmImageKindOf(const QString &path);

// Size in bytes of the opened VMDK disk: the sum of its extents (the last
// FLAT extent cut to what its file holds).
qint64 VmdkDiskSizeBytes();
// The bytes the opened VMDK's FLAT extent lines claim past their files'
// ends; those sectors read as failed.
qint64 VmdkMissingBytes();
// The bytes of the opened disk that its files do not hold: for a VMDK as
// above, for a VDI, VHD or VHDX the blocks its table places past the end
// of the file. Those sectors read as failed.
qint64 VmDiskMissingBytes();
// Size in bytes of the opened disk of any kind: VMDK as above, VDI the
// header's disk size, VHD its footer's current size, VHDX the virtual
// size, streamOptimized VMDK and QCOW2 the size their headers give.
qint64 VmDiskSizeBytes();

// The object the virtual-machine drive page opens files on.
VirtualMachineZozozudi &VmZozozudi();

// Drops the read cache (open extent files, headers, grain tables).
void DropVmReadCache();
