/*
 * Computes a reflected CRC-32C byte by byte through a 256-entry table built on the first call;
 * passing each result back as `crc` continues the sum over the next piece of data.
 */
#include "fs/common/Crc32c.h"

#include <array>

namespace {

std::array<quint32, 256> MakeTable()
{
    std::array<quint32, 256> t{};
    for (quint32 i = 0; i < 256; ++i) {
        quint32 c = i;
        for (int k = 0; k < 8; ++k)
            c = c & 1 ? 0x82F63B78u ^ (c >> 1) : c >> 1;
        t[i] = c;
    }
    return t;
}

} // namespace

quint32 Crc32cUpdate(quint32 crc, const void *data, qint64 bytes)
{
    static const std::array<quint32, 256> table = MakeTable();
    const auto *p = static_cast<const quint8 *>(data);
    for (qint64 i = 0; i < bytes; ++i)
        crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}
