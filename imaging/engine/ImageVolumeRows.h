// The volumes a whole-disk image file shows its user: a walk of the image's
// MBR and extended boot records, its GPT, an Apple partition map, the GPT
// forms Macs write (HFS+, HFSX, APFS, Linux and basic data partitions), or
// the one volume that starts at its first sector. The walk only names what
// it finds, one row per volume; the Drive of a chosen row is built
// afterwards by the drive-list builder and matched by image path and first
// sector (SelectImageVolume).
//
// The image is read through ReadPlainImageSectors and never written. Every
// count, offset and chain comes from the file and is bounded: extended
// chains end at a record walked before or after kMaxExtendedTables
// records, GPT entries are read from sectors 2 to 62, the Mac GPT forms
// inside their first 1000 sectors, an Apple map's count is capped.
#pragma once

#include "disk/PartitionTables.h"

#include <QString>
#include <QVector>
#include <QtGlobal>

// One volume row, by the image list's columns.
struct ImageVolumeRow
{
    QString name;         // column 0: "IMG_Volume n", a partition or volume name
    quint64 firstSector;  // column 1: in the image's sectors (the container's for APFS)
    quint64 sectorCount;  // the volume's (the container's) sectors, from its table entry or boot sector
    QString fsName;       // column 5
    QString sizeText;     // column 6
    QString fsKindText;   // column 7: the FileSysKind of rows of a Mac GPT, else empty
    QString apfsVolumeOid; // columns 8 and 9: APFS rows only
    QString apfsFsIndex;
};

class ImageVolumeLister
{
public:
    static constexpr int kMaxExtendedTables = 128;
    static constexpr quint32 kMacGptSectors = 1000;
    static constexpr quint32 kMaxAppleMapEntries = 256;

    // `units`: the image's sector size in 512-byte units (0 is taken as 1).
    ImageVolumeLister(const QString &imagePath, quint32 units);

    // The rows of the whole image, in the order found; the walk state
    // starts afresh with each call.
    QVector<ImageVolumeRow> List();

private:
    void ListTable(quint64 sector, int depth);
    void FollowExtended(quint32 relativeStart, int depth);
    void WalkGpt();
    void TestSingleVolume(const QByteArray &sector);
    bool ExtWithoutTable();
    // The file system a basic data partition's first sectors name.
    QString BasicDataFileSystem(quint64 first) const;
    void ListAppleStructures();
    bool HasAppleMap();
    void WalkMacGpt(const QByteArray &head);
    void ListApfsContainer(quint64 first, quint64 count, bool firstForm);

    QByteArray Read(quint64 sector, quint32 count) const;
    // `bytes` bytes at byte `offset` of the volume starting at `first`.
    QByteArray ReadInVolume(quint64 first, quint32 offset, int bytes) const;
    // The first bytes of the volume at `first`: its boot sector, an ext
    // superblock, a UDF recognition sequence.
    QByteArray VolumeHead(quint64 first) const;
    QString SizeText(quint64 sectors, bool trailingBlank) const;
    // Appends an "IMG_Volume n" row.
    void AddNumberedRow(quint64 first, quint64 count, const QString &fsName);

    const QString m_path;
    const quint32 m_units;
    const quint32 m_sectorBytes;
    qint64 m_fileSectors = 0;
    bool m_usable = true;

    // Walk state of one listing.
    quint16 m_volumeCounter = 0;
    quint32 m_extendedBase = 0; // first sector of the first extended partition met
    quint32 m_tableBase = 0;    // sector of the table being read
    int m_tablesWalked = 0;
    ExtendedChainGuard m_guard;
    QVector<ImageVolumeRow> m_rows;
};

// The rows of the image at `imagePath`, in its trailer's sector size.
QVector<ImageVolumeRow> ListImageVolumes(const QString &imagePath);
