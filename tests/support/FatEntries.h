// FAT directory entries built byte by byte for tests: short entries,
// long-name parts with their checksum, both together.
#pragma once

#include "core/ByteOrder.h"

#include <QByteArray>
#include <QString>
#include <QVector>

#include <cstring>

// A short entry: `name83` is the 11 bytes of name and extension.
inline QByteArray ShortEntry(const QByteArray &name83, quint8 attribute, quint32 cluster, quint32 size,
                      quint16 wtime = 0x6000, quint16 wdate = 0x5A21, quint16 ctime = 0x1234, quint16 cdate = 0x4A42)
{
    quint8 e[32] = {};
    std::memcpy(e, name83.leftJustified(11, ' ', true).constData(), 11);
    e[11] = attribute;
    WriteLittleEndian16(e + 14, ctime);
    WriteLittleEndian16(e + 16, cdate);
    WriteLittleEndian16(e + 20, quint16(cluster >> 16));
    WriteLittleEndian16(e + 22, wtime);
    WriteLittleEndian16(e + 24, wdate);
    WriteLittleEndian16(e + 26, quint16(cluster));
    WriteLittleEndian32(e + 28, size);
    return QByteArray(reinterpret_cast<const char *>(e), 32);
}

inline quint8 Checksum(const QByteArray &entry)
{
    quint8 sum = 0;
    for (int i = 0; i < 11; ++i)
        sum = quint8(((sum & 1) << 7) + (sum >> 1) + quint8(entry[i]));
    return sum;
}

// The long-name parts of `name` for the short entry, in disk order (last part first).
inline QByteArray LongParts(const QString &name, quint8 checksum)
{
    QVector<char16_t> units;
    for (QChar c : name)
        units.push_back(char16_t(c.unicode()));
    units.push_back(0);
    while (units.size() % 13)
        units.push_back(0xFFFF);
    const int parts = units.size() / 13;
    static const int offsets[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
    QByteArray out;
    for (int p = parts - 1; p >= 0; --p) {
        quint8 e[32] = {};
        e[0] = quint8((p + 1) | (p == parts - 1 ? 0x40 : 0));
        e[11] = 0x0F;
        e[13] = checksum;
        for (int i = 0; i < 13; ++i)
            WriteLittleEndian16(e + offsets[i], units[p * 13 + i]);
        out += QByteArray(reinterpret_cast<const char *>(e), 32);
    }
    return out;
}

inline QByteArray Named(const QString &name, const QByteArray &shortEntry)
{
    return LongParts(name, Checksum(shortEntry)) + shortEntry;
}
