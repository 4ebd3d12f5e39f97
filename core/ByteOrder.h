// Byte-order readers for on-disk structures. Nothing is checked: the caller
// guarantees that the bytes exist (it has checked the offset against its
// buffer before calling).
#pragma once

#include <QtEndian>
#include <QtGlobal>

inline quint16 ReadBigEndian16(const void *p) { return qFromBigEndian<quint16>(p); }
inline quint32 ReadBigEndian32(const void *p) { return qFromBigEndian<quint32>(p); }
inline quint64 ReadBigEndian64(const void *p) { return qFromBigEndian<quint64>(p); }

inline quint16 ReadLittleEndian16(const void *p) { return qFromLittleEndian<quint16>(p); }
inline quint32 ReadLittleEndian32(const void *p) { return qFromLittleEndian<quint32>(p); }
inline quint64 ReadLittleEndian64(const void *p) { return qFromLittleEndian<quint64>(p); }

inline void WriteBigEndian16(void *p, quint16 v) { qToBigEndian<quint16>(v, p); }
inline void WriteBigEndian32(void *p, quint32 v) { qToBigEndian<quint32>(v, p); }
inline void WriteBigEndian64(void *p, quint64 v) { qToBigEndian<quint64>(v, p); }

inline void WriteLittleEndian16(void *p, quint16 v) { qToLittleEndian<quint16>(v, p); }
inline void WriteLittleEndian32(void *p, quint32 v) { qToLittleEndian<quint32>(v, p); }
inline void WriteLittleEndian64(void *p, quint64 v) { qToLittleEndian<quint64>(v, p); }

// Flag exactly 1 selects big-endian; any other value little-endian. Several
// file systems keep one flag per volume that says which order it was written in.
inline quint16 SwapBytesIf16(const void *p, int flag)
{
    return (flag & 0xFF) == 1 ? ReadBigEndian16(p) : ReadLittleEndian16(p);
}
inline quint64 SwapBytesIf64(const void *p, quint8 flag)
{
    return flag == 1 ? ReadBigEndian64(p) : ReadLittleEndian64(p);
}

// Exchanges the bytes of every pair in place (big-endian UTF-16 to
// little-endian and back). A trailing odd byte has no partner and stays put.
void SwapBytePairs(void *buffer, qint32 byteCount);
