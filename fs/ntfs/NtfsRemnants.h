// MFT records that a former NTFS file system left in the free space of the
// volume another reader scans (FAT, exFAT): what one such record says, read
// the same way by every reader, and the vote on the cluster size of the
// file system it came from. The readers keep the folders and files in
// their own records; the NTFS reader object serves as the holder of the
// record operations and of the records' locations.
#pragma once

#include "fs/ntfs/NtfsRecords.h"

#include <QString>
#include <QtGlobal>

class NTFileSys;
struct FoundEntry;

// Sizes of the former cluster size that are voted on: 1 to 256 sectors.
constexpr int kNtfsRemnantVoteSizes = 9;
// Files whose votes decide the former cluster size.
constexpr quint32 kNtfsRemnantVoteFiles = 25;

// The location of the record at `slot` x 1024 bytes of the sector read at
// `sector` (relative to the volume), with id `id`: record number, parent,
// file flag and no-parent mark from the record.
NtfsRecordLocation NtfsRemnantLocation(NTFileSys &ntfs, quint8 *record, quint64 sector, quint32 slot, quint32 id);

// The record is a folder record (flags 2 or 3).
bool IsNtfsRemnantFolder(const quint8 *record);

// Entry flags of a remnant: compressed or encrypted by the attribute kind,
// deleted when the record is not in use.
quint8 NtfsRemnantFlags(quint8 attributeKind, const quint8 *record);

// A file record as a found-file template (size, ids, kind 2, times, the
// system attribute, flags; location and slot from `location`) and its name.
// Refused: the record does not parse (its location is still worth keeping);
// Dropped: no name, the name ".", or a size beyond `volumeBytes`. `info`
// receives the parse.
enum class NtfsRemnantRead { Taken, Refused, Dropped };
NtfsRemnantRead ReadNtfsRemnantFile(NTFileSys &ntfs, quint8 *record, const NtfsRecordLocation &location, quint32 slot,
                         quint64 volumeBytes, FoundEntry &t, QString &name, FileRecordInfo &info);
// ReadNtfsRemnantFile for the readers of other file systems that file a
// taken record as an entry whose data the NTFS reader reads from the
// record: it then also bears kDataStartFileTime as its data start and,
// with the system attribute, the system-file detail bit (0x80), as the
// NTFS reader's own entries do.
NtfsRemnantRead ReadNtfsRemnantEntry(NTFileSys &ntfs, quint8 *record, const NtfsRecordLocation &location,
                                     quint32 slot, quint64 volumeBytes, FoundEntry &t, QString &name,
                                     FileRecordInfo &info);

// A folder record's name (its own, or `id` in decimal when it has none,
// when the name is too long or when the record does not parse), flags and
// times. False when it is named ".".
struct NtfsRemnantFolder
{
    QString name;
    quint8 flags = 0;
    quint32 createdHigh = 0, createdLow = 0, modifiedHigh = 0, modifiedLow = 0;
    quint8 system = 0;
};
bool ReadNtfsRemnantFolder(NTFileSys &ntfs, quint8 *record, quint32 id, NtfsRemnantFolder &out);

// One file's vote on the former cluster size: the allocated size of its
// non-resident data against its run list's clusters. The first 2^k (k 0 to
// 8) for which clusters x sector bytes x 2^k equals the allocated size gets
// the vote and becomes *latest. True when a vote was given.
bool VoteNtfsRemnantCluster(NTFileSys &ntfs, quint8 *record, const FileRecordInfo &info, quint32 sectorBytes,
                            quint32 *votes, quint16 *latest);
// The size with the most votes (the smaller one on equal votes; 1 without
// any vote), in sectors.
quint16 ElectNtfsRemnantCluster(const quint32 *votes);
