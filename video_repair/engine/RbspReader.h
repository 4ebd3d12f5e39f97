// The bit reader of H.264 and HEVC syntax: a NAL unit's payload with the
// emulation prevention bytes (the 03 of every 00 00 03) taken out, read
// MSB first as fixed-width fields and Exp-Golomb codes. A read past the
// end, or an Exp-Golomb code of more than 31 leading zeros, gives 0 and
// marks the reader failed; a parser checks Failed() once at its end
// instead of after every field.
#pragma once

#include <QtGlobal>

#include <vector>

class RbspReader
{
public:
    // The bytes of a NAL unit from `skip` bytes in (past its header).
    RbspReader(const quint8 *unit, quint32 size, quint32 skip);

    bool Failed() const { return m_failed; }
    quint32 Bits(int count); // count 0..32
    bool Flag() { return Bits(1) != 0; }
    quint32 Unsigned();      // ue(v)
    qint32 Signed();         // se(v)
    void Skip(quint32 count);
    // Bits left before the end of the payload.
    quint64 BitsLeft() const { return m_failed ? 0 : quint64(m_bytes.size()) * 8 - m_bit; }

private:
    std::vector<quint8> m_bytes;
    quint64 m_bit = 0;
    bool m_failed = false;
};

// Ceil(Log2(n)): the width of a field that indexes n entries.
int CeilLog2(quint32 n);
