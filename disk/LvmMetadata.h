// The logical volumes of an LVM2 volume group as a Synology box writes them:
// its text metadata read line by line, by position, the way the box lays it
// out. Only volumes named "volume_" and a number are kept. Pure: the text
// comes from the caller, so that the parser tests and fuzzes alone.
#pragma once

#include <QByteArray>
#include <QStringList>
#include <QtGlobal>

#include <vector>

struct LvmStripe
{
    QByteArray physicalVolume; // "pv" and a number, at most 16 bytes
    quint64 startExtent = 0;   // first extent on that physical volume
};

struct LvmSegment
{
    qint64 startExtent = 0;  // first extent inside the logical volume
    qint64 extentCount = 0;
    qint64 stripeCount = 0;
    QByteArray type;         // "striped", ... at most 16 bytes
    std::vector<LvmStripe> stripes;
};

struct LvmVolume
{
    quint32 extentSectors = 0; // extent size in 512-byte sectors
    quint32 peStart = 0;       // first data sector of the physical volume
    quint32 peCount = 0;       // extents of the physical volume
    quint32 segmentCount = 0;  // as the metadata states it
    quint8 lvNumber = 0;       // the number after "volume_"
    quint8 found = 0;          // QNAP tier data: an ext file system begins at its first segment
    qint64 devSize = 0;        // physical-volume size in sectors
    std::vector<LvmSegment> segments;
    QByteArray name;           // "group/volume" of a plain Linux set's volume; empty otherwise
};

// The volumes of `text` (the metadata text up to its first zero byte).
// Damaged or partial text gives fewer volumes, never an error.
std::vector<LvmVolume> ParseLvmMetadata(const QByteArray &text);

// A user volume of a QNAP storage pool ("lv" and a number): the values of
// its last segment.
struct QnapPoolLv
{
    quint32 segmentCount = 0;
    bool hasSegment = false; // a segment header was read
    quint32 lvNumber = 0;
    qint64 startExtent = 0;
    qint64 extentCount = 0;
    QByteArray type;         // "thin", "thick", ... at most 16 bytes
    quint32 deviceId = 0;    // the thin device of the pool
    quint8 mixed = 0;        // the pool holds thin and thick volumes
};

// What a QNAP box's LVM2 text says of its storage pools: the tier-data
// volumes ("tpN_tierdata_M"), the pool metadata volumes ("tpN_tmeta"), the
// pool data volumes ("tpN_tdata") and the user volumes, in text order. The first "lv" volume of the section is
// the box's own and makes no record.
struct QnapPoolMetadata
{
    std::vector<LvmVolume> tierData;
    std::vector<LvmVolume> poolMetadata;
    std::vector<LvmVolume> poolData; // "tpN_tdata": where a thin pool keeps its data blocks
    std::vector<QnapPoolLv> records;
};

QnapPoolMetadata ParsePoolMetadata(const QByteArray &text);

// Where an LVM2 physical volume keeps its label and its first metadata area.
struct LvmLabel
{
    quint64 areaOffset = 0; // bytes from the physical volume's start
    quint64 areaSize = 0;
    QByteArray pvUuid;      // the physical volume's UUID, 32 characters without dashes
};

// The label sector ("LABELONE" with an "LVM" type): the first metadata-area
// descriptor of a physical volume with one data area. False when it is not
// a label.
bool ParseLvmLabel(const quint8 *sector, quint32 bytes, LvmLabel &out);

// The raw location of the text inside a metadata area.
struct LvmTextLocation
{
    quint64 offset = 0; // from the area's start
    quint64 size = 0;
    quint32 checksum = 0; // LvmChecksum of the text
};

// The metadata-area header (first sector of the area): "LVM" at 5, the
// area's offset and size repeated, then the first raw location. False when
// it is not the header of that area.
bool ParseLvmAreaHeader(const quint8 *sector, quint32 bytes, const LvmLabel &label, LvmTextLocation &out);

// A volume group as LVM2's text format states it on any Linux system: the
// text read as that format's nested sections of "key = value" lines
// (numbers, quoted strings, lists in brackets, "#" comments), not by
// position.
struct LvmGroupPhysicalVolume
{
    QByteArray name;         // "pv0", ...
    QByteArray id;           // the physical volume's UUID text, dashes removed
    quint64 peStart = 0;     // 512-byte sectors
    quint64 peCount = 0;
};

struct LvmGroupVolume
{
    QByteArray name;
    bool visible = false;    // status holds "VISIBLE": not a pool's or a mirror's hidden part
    std::vector<LvmSegment> segments;
};

struct LvmVolumeGroup
{
    QByteArray name;
    QByteArray id;           // the group's UUID text
    quint64 extentSize = 0;  // 512-byte sectors
    std::vector<LvmGroupPhysicalVolume> physicalVolumes;
    std::vector<LvmGroupVolume> logicalVolumes;
    QByteArray fault;        // why the text was not read whole (empty when it was)
};

// The first volume group of `text` (up to its first zero byte). A text
// that does not follow the format gives what was read before the fault,
// with the fault said; never more than a few thousand volumes and segments.
LvmVolumeGroup ParseLvmVolumeGroup(const QByteArray &text);

// The volumes of a plain Linux set's group that can be read as one run of
// sectors: visible, linear ("striped" with one stripe) segments that follow
// each other on one physical volume. Each is named "group/volume" and
// numbered from 1 in text order; those left out are named in `left` with
// the reason.
std::vector<LvmVolume> LinearGroupVolumes(const LvmVolumeGroup &group, QStringList *left = nullptr);

// LVM2's checksum of its metadata (the text and the area header): CRC-32
// with its own initial value, no final inversion.
quint32 LvmChecksum(const QByteArray &bytes);

// The physical-volume number of a name "pvN" ("pv" removed, read as a
// decimal number; 0 when it is none).
quint32 PhysicalVolumeNumber(const QByteArray &name);
