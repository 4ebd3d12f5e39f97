// The virtual RAID 0/5/6 set: a disk assembled from the member disks that
// the RAID pages list in GlobalApp (members, level, stripe unit, layout map),
// read while GlobalApp::VirtualRaidMode is set. Units of missing members are
// rebuilt from parity: XOR for RAID 5, P and the Reed-Solomon Q over
// GF(2^8) (polynomial 0x11D, generator 2) for RAID 6.
//
// Members are the physical disks 0x80 + number, opened read-only through
// OpenDrive and kept open while their device node stays the same. Every
// member read is checked: a unit whose member (or a member its rebuild
// needs) cannot be read fails, and the read reports failure instead of
// handing invented bytes to the engines. Reads are serialised.
//
// The map, the members and the LDM lists are outside input: labels without
// an entry, member numbers out of range, a zero stripe unit or more missing
// members than the level can rebuild give a failed read, never a crash.
#pragma once

#include "core/RaidRecords.h"

#include <QByteArray>
#include <QtGlobal>

#include <functional>
#include <vector>

enum RaidParityOrder : int {
    RaidLeftSynchronous = 0,
    RaidLeftAsynchronous = 1,
    RaidRightSynchronous = 2,
    RaidRightAsynchronous = 3,
};

// Largest stripe unit read, in sectors (16 MiB).
inline constexpr quint32 kMaxRaidStripeSectors = 32768;

// RAID 5: appends one layout period of the parity order to GlobalApp::
// RaidLayout (the caller clears it). RAID 0: replaces the map with its n
// rows and sets GlobalApp::RaidLayoutPeriod to n x n. RAID 6: nothing.
void BuildRaidLayout(int parityOrder);
// The RAID 6 map of a parity order as the RAID pages build it: n groups of
// GlobalApp::RaidParityDelay rows, one "P" and one "RS" per row, rows
// numbered; replaces GlobalApp::RaidLayout and sets the period and the
// entry count.
void BuildRaid6Layout(int parityOrder);

// Fills `unit` (GlobalApp::RaidStripeSectors x 512 bytes) with the stripe
// unit that holds the virtual sector; false when it cannot be read or
// rebuilt.
bool RaidReadStripe(qint64 sector, quint8 *unit);
// The virtual disk's bytes from `lba` on; the buffer is zeroed first and
// stays zero from the first unit that fails.
bool RaidRead(qint64 lba, void *buffer, qint64 bytes);
// Closes the member disks kept open (the RAID state went or changed disks).
void ReleaseRaidMembers();

// --- Striped NAS arrays (levels 5 and 6) ------------------------------------------

struct NasSegment;

// The twins of RaidReadStripe and RaidRead over one NAS array: the same
// mapping and rebuilds, with the array's geometry and members and its block
// map from the NAS parity layout table of its NasKind. `sector` counts from
// the array's start; `unit` holds the array's ChunkBytes. Serialised with
// the virtual RAID's reads (they share the member disks).
bool NasReadStripe(qint64 sector, quint8 *unit, const NasSegment *segment);
bool NasVolumeRead(qint64 lba, void *buffer, qint64 bytes, const NasSegment *segment);

// --- GF(2^8) and the parity helpers (shared with the striped NAS reader) -----

void InitGaloisTables();
quint8 GfExp(int power);
quint8 GfMultiply(quint8 a, quint8 b);
quint8 GfDivide(quint8 a, quint8 b); // b != 0
void GfMultiplyBlock(quint8 *block, qint64 bytes, quint8 factor);
void GfDivideBlock(quint8 *block, qint64 bytes, quint8 divisor);
// XOR of the blocks into `dest` (one block: a copy); `dest` may be one of them.
bool XorCombineBlocks(quint8 *dest, const std::vector<const quint8 *> &blocks, qint64 bytes);
// The coefficients of the row's data labels: sorted ascending, the k-th
// has 2^k. `present` receives those of the present labels (in the order
// given), `missing` those of the labels to rebuild.
void BuildRsCoefficients(std::vector<quint32> rowLabels, const std::vector<quint32> &presentLabels,
                         const std::vector<quint32> &missingLabels, std::vector<quint8> &present,
                         std::vector<quint8> &missing);
// Reads one stripe unit of a data label into `unit`.
using RaidUnitReader = std::function<bool(quint32 label, quint8 *unit)>;
// For each present label (ascending), its unit appended to `blocks`.
bool ReadPresentDataBlocks(std::vector<quint32> labels, const RaidUnitReader &read, qint64 unitBytes,
                           std::vector<QByteArray> &blocks);

// --- Dynamic-disk RAID volumes -----------------------------------------------

// Rebuilds GlobalApp::LdmRaidVolumes from the LDM lists: RAID-5 volumes at
// level 5, striped volumes at level 0.
void BuildLdmRaidVolumes();
// Lays the volumes end to end in the virtual space, reads each one's first
// sector through the RAID and rebuilds GlobalApp::RaidPartitions; returns
// their number.
int CountRaidVolumesFound(int parityOrder);
