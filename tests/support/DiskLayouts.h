// Disk layouts built byte by byte for the partition walkers' edge cases:
// Apple partition maps, HFS+ volume headers, GPT and MBR tables, APFS
// container superblocks.
#pragma once

#include "core/ByteOrder.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstring>

inline void Put(QByteArray &disk, qint64 offset, const QByteArray &bytes)
{
    if (disk.size() < offset + bytes.size())
        disk.resize(int(offset + bytes.size()));
    disk.replace(int(offset), bytes.size(), bytes);
}

inline QByteArray Be32(quint32 v)
{
    QByteArray b(4, '\0');
    WriteBigEndian32(b.data(), v);
    return b;
}

inline QByteArray Le(quint64 v, int bytes)
{
    QByteArray b(bytes, '\0');
    for (int i = 0; i < bytes; ++i)
        b[i] = char(v >> (8 * i));
    return b;
}

// A 512-byte Apple partition map entry.
inline QByteArray MapEntry(quint32 count, quint32 start, quint32 blocks, const char *name, const char *type)
{
    QByteArray e(512, '\0');
    e.replace(0, 2, "PM");
    e.replace(4, 4, Be32(count));
    e.replace(8, 4, Be32(start));
    e.replace(12, 4, Be32(blocks));
    e.replace(16, int(std::strlen(name)), name);
    e.replace(48, int(std::strlen(type)), type);
    return e;
}

// An Apple map of `entries` (after its own) at sectors 1, 2, ... of a disk
// of `sectors` sectors of `sectorBytes`.
inline QByteArray MapDisk(qint64 sectors, const QList<QByteArray> &entries, quint32 sectorBytes = 512, quint32 count = 0)
{
    QByteArray disk(int(sectors * sectorBytes), '\0');
    const quint32 n = count ? count : quint32(entries.size() + 1);
    Put(disk, sectorBytes, MapEntry(n, 1, n, "Apple", "Apple_partition_map"));
    for (int i = 0; i < entries.size(); ++i) {
        QByteArray e = entries[i];
        e.replace(4, 4, Be32(n));
        Put(disk, qint64(i + 2) * sectorBytes, e);
    }
    return disk;
}

// An HFS+ ("H+") or HFSX volume header with block size and free blocks.
inline QByteArray HfsPlusHeader(const char *signature, quint32 blockSize, quint32 totalBlocks, quint32 freeBlocks)
{
    QByteArray h(512, '\0');
    h.replace(0, 2, signature);
    h.replace(40, 4, Be32(blockSize));
    h.replace(44, 4, Be32(totalBlocks));
    h.replace(48, 4, Be32(freeBlocks));
    return h;
}

inline QByteArray GuidOnDisk(const char *text)
{
    // Text GUID to its on-disk bytes (first three groups little-endian).
    const QByteArray hex = QByteArray(text).replace('-', "");
    const QByteArray raw = QByteArray::fromHex(hex);
    QByteArray g(16, '\0');
    const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    for (int i = 0; i < 16; ++i)
        g[i] = raw[order[i]];
    return g;
}

inline const char *const kEfi = "C12A7328-F81F-11D2-BA4B-00A0C93EC93B";
inline const char *const kHfsPlus = "48465300-0000-11AA-AA11-00306543ECAC";
inline const char *const kApfs = "7C3457EF-0000-11AA-AA11-00306543ECAC";
inline const char *const kMsReserved = "E3C9E316-0B5C-4DB8-817D-F92DF00215AE";
inline const char *const kBasicData = "EBD0A0A2-B9E5-4433-87C0-68B6B72699C7";
inline const char *const kLinuxData = "0FC63DAF-8483-4772-8E79-3D69D8477DE4";

inline QByteArray GptEntry(const char *type, quint64 first, quint64 last, const QString &name = {},
                    const QByteArray &unique = QByteArray(16, '\x11'))
{
    QByteArray e(128, '\0');
    if (type)
        e.replace(0, 16, GuidOnDisk(type));
    e.replace(16, 16, unique);
    e.replace(32, 8, Le(first, 8));
    e.replace(40, 8, Le(last, 8));
    for (int i = 0; i < name.size() && i < 36; ++i)
        e.replace(56 + 2 * i, 2, Le(name[i].unicode(), 2));
    return e;
}

// A protective MBR, a GPT header and the entries from sector 2.
inline QByteArray GptDisk(qint64 sectors, const QList<QByteArray> &entries, quint32 sectorBytes = 512)
{
    QByteArray disk(int(sectors * sectorBytes), '\0');
    disk[446 + 4] = char(0xEE);
    disk[510] = char(0x55);
    disk[511] = char(0xAA);
    Put(disk, sectorBytes, "EFI PART");
    for (int i = 0; i < entries.size(); ++i)
        Put(disk, 2 * qint64(sectorBytes) + 128 * i, entries[i]);
    return disk;
}

inline void MbrEntry(QByteArray &disk, qint64 table, int slot, quint8 type, quint32 start, quint32 count)
{
    const qint64 at = table * 512 + 446 + slot * 16;
    disk[int(at + 4)] = char(type);
    Put(disk, at + 8, Le(start, 4));
    Put(disk, at + 12, Le(count, 4));
    disk[int(table * 512 + 510)] = char(0x55);
    disk[int(table * 512 + 511)] = char(0xAA);
}

inline QByteArray ContainerBlock(quint32 blockSize, quint64 blocks)
{
    QByteArray b(4096, '\0');
    b.replace(32, 4, "NXSB");
    b.replace(36, 4, Le(blockSize, 4));
    b.replace(40, 8, Le(blocks, 8));
    return b;
}

