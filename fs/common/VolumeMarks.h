// What a volume carries that tells it from another laid out like it: its
// label, its serial number (FAT, exFAT, NTFS) or UUID (ext, BTRFS, HFS+,
// APFS) and its size as its own records give it. A kept scan stores them
// and, when it is resumed, takes only a connected disk whose volume at the
// kept place carries the same: two sticks formatted alike are told apart
// by these, and only volumes alike in all of them are left to the user.
//
// The volume's first bytes are outside input: every field is read only
// where the bytes hold it, and a volume whose records do not check out
// gives marks that are not known.
#pragma once

#include <QByteArray>
#include <QtGlobal>

struct VolumeMarks
{
    bool known = false;     // the volume's records were read and checked out
    quint8 fileSysKind = 0; // enum FileSysKind the marks were read as
    QByteArray label;       // as stored (8-bit or UTF-8), blanks and zeros at the end dropped; at most 64 bytes
    QByteArray serial;      // the serial number's or UUID's bytes as stored; at most 16
    quint64 bytes = 0;      // the volume's size by its records

    bool operator==(const VolumeMarks &other) const
    {
        return known == other.known && fileSysKind == other.fileSysKind && label == other.label
               && serial == other.serial && bytes == other.bytes;
    }
    bool operator!=(const VolumeMarks &other) const { return !(*this == other); }
};

// How many bytes from the volume's start ParseVolumeMarks reads for a kind
// (0 for a kind without marks).
int VolumeMarksSpan(quint8 fileSysKind);

// The marks of a volume of that kind from its first bytes (fewer than
// VolumeMarksSpan: what they hold). FAT: the extended boot record's serial
// and label, the size from the BPB; exFAT: the boot sector's serial and the
// volume length; NTFS: the boot sector's serial and size; ext: the
// superblock's UUID, label and block count; BTRFS: the superblock's fsid,
// label and size; HFS+ and HFSX: the volume header's 64-bit Finder volume
// id and its blocks; classic HFS: the master directory block's name and
// blocks; APFS: the container's UUID and blocks.
VolumeMarks ParseVolumeMarks(quint8 fileSysKind, const QByteArray &head);

// The marks of what lies where a volume of `keptKind` was kept: a volume of
// that kind's, else those of another file system the bytes hold (which
// never agree with the kept ones), else not known (the records are gone).
// `head` holds VolumeMarksHeadSpan() bytes, or what could be read of them.
VolumeMarks FoundVolumeMarks(quint8 keptKind, const QByteArray &head);
// The bytes from a volume's start that FoundVolumeMarks looks at.
int VolumeMarksHeadSpan();

// Whether a volume found now may be the kept one: marks that are not known
// on either side (a file written before marks were kept, a volume whose
// records are damaged) leave it to the volume's layout; otherwise kind,
// label, serial and size must all be equal.
bool MayBeKeptVolume(const VolumeMarks &kept, const VolumeMarks &found);

// The stored form: 92 bytes (a byte 1 when marks follow, the kind, the
// label's length and 64 bytes, the serial's length and 16 bytes, the size
// as u64 little-endian). Bytes of another form (a file written before, all
// zeros) read back as marks that are not known.
constexpr int kVolumeMarksBytes = 92;
void WriteVolumeMarks(char *at, const VolumeMarks &marks);
VolumeMarks ReadVolumeMarks(const char *at);
