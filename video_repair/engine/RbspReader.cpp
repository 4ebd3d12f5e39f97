/*
 * Copies a unit's payload once, at construction, and serves every read from that copy through one
 * bit cursor. The Exp-Golomb codes are built on Bits, so a failure there stops them too, and once
 * m_failed is set the cursor no longer moves.
 */
#include "video_repair/engine/RbspReader.h"

namespace {

// The parameter-set and slice-header fields read here lie near a unit's
// start; a slice's picture data beyond this is never looked at.
constexpr quint32 kMaxPayloadBytes = 4096;

} // namespace

RbspReader::RbspReader(const quint8 *unit, quint32 size, quint32 skip)
{
    if (skip > size)
        skip = size;
    const quint32 end = size - skip > kMaxPayloadBytes ? skip + kMaxPayloadBytes : size;
    m_bytes.reserve(end - skip);
    int zeros = 0;
    for (quint32 i = skip; i < end; ++i) {
        const quint8 b = unit[i];
        // The count restarts after a dropped 03, so 00 00 03 00 00 03 01 becomes 00 00 00 00 01.
        if (zeros >= 2 && b == 0x03) {
            zeros = 0;
            continue;
        }
        zeros = b == 0 ? zeros + 1 : 0;
        m_bytes.push_back(b);
    }
}

quint32 RbspReader::Bits(int count)
{
    if (count <= 0 || m_failed)
        return 0;
    // m_bit never passes the end, so the subtraction cannot wrap.
    if (count > 32 || quint64(count) > quint64(m_bytes.size()) * 8 - m_bit) {
        m_failed = true;
        return 0;
    }
    quint32 value = 0;
    for (int i = 0; i < count; ++i, ++m_bit)
        value = (value << 1) | ((m_bytes[size_t(m_bit >> 3)] >> (7 - (m_bit & 7))) & 1);
    return value;
}

quint32 RbspReader::Unsigned()
{
    int zeros = 0;
    while (!m_failed && Bits(1) == 0)
        if (++zeros > 31)
            m_failed = true;
    if (m_failed)
        return 0;
    // For the bits 00101: two zeros, then 01 read as 1, give 3 + 1 = 4.
    return quint32((quint64(1) << zeros) - 1 + Bits(zeros));
}

qint32 RbspReader::Signed()
{
    // Codes 1, 2, 3, 4 give 1, -1, 2, -2.
    const quint32 k = Unsigned();
    const qint64 magnitude = (qint64(k) + 1) / 2;
    return qint32(k & 1 ? magnitude : -magnitude);
}

void RbspReader::Skip(quint32 count)
{
    if (m_failed)
        return;
    if (quint64(count) > quint64(m_bytes.size()) * 8 - m_bit) {
        m_failed = true;
        return;
    }
    m_bit += count;
}

int CeilLog2(quint32 n)
{
    // 5 entries need 3 bits; 0 or 1 entry needs none.
    int bits = 0;
    while (bits < 32 && (quint64(1) << bits) < n)
        ++bits;
    return bits;
}
