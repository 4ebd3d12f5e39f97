// Small tests on sector buffers that the partition and volume walkers share.
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <cstring>

inline const quint8 *SectorData(const QByteArray &bytes)
{
    return reinterpret_cast<const quint8 *>(bytes.constData());
}

// `text` (without its terminating zero) lies at `offset`, inside the buffer.
inline bool SectorHasText(const QByteArray &bytes, int offset, const char *text)
{
    const int n = int(std::strlen(text));
    return offset >= 0 && offset + n <= bytes.size() && std::memcmp(bytes.constData() + offset, text, size_t(n)) == 0;
}

// 55 AA at bytes 510 and 511.
inline bool SectorHasBootSignature(const QByteArray &sector)
{
    return sector.size() >= 512 && quint8(sector[510]) == 0x55 && quint8(sector[511]) == 0xAA;
}

inline bool SectorIsZero(const QByteArray &bytes)
{
    for (char c : bytes) {
        if (c)
            return false;
    }
    return true;
}
