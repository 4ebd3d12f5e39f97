// AAC LC frames written bit by bit for the tests of the frame reading: a
// silent stereo frame (a channel pair with a common window and no bands)
// padded with fill elements to a chosen length, and the same frame with
// one field changed.
#pragma once

#include <QByteArray>
#include <QtGlobal>

class AacBits
{
public:
    AacBits &Put(quint32 value, int count)
    {
        for (int i = count - 1; i >= 0; --i) {
            if (m_bits % 8 == 0)
                m_bytes.append('\0');
            if ((value >> i) & 1)
                m_bytes[int(m_bits / 8)] = char(quint8(m_bytes[int(m_bits / 8)]) | (0x80 >> (m_bits % 8)));
            ++m_bits;
        }
        return *this;
    }
    qint64 Bits() const { return m_bits; }
    QByteArray Bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
    qint64 m_bits = 0;
};

// What the built frame changes from the silent one.
struct AacFrameChange
{
    quint32 predictor = 0;    // the long window's prediction bit
    quint32 gainControl = 0;  // the second stream's gain control bit
    quint32 maxBands = 0;     // bands of the window, each coded with `book`
    quint32 book = 0;         // a codebook of no spectrum (0, 13, 14, 15) or 12 (reserved)
    quint32 elementAfter = 7; // the element in front of the end (7: none)
};

// A frame of `length` bytes (8 to 277): the channel pair, one fill element
// whose count makes up the length, the end element and the alignment.
inline QByteArray BuiltAacFrame(int length, const AacFrameChange &change = {})
{
    AacBits b;
    b.Put(1, 3).Put(0, 4).Put(1, 1);                                                 // pair, tag 0, common window
    b.Put(0, 1).Put(0, 2).Put(0, 1).Put(change.maxBands, 6).Put(change.predictor, 1); // ics_info, long window
    b.Put(0, 2);                                                                     // no mid/side
    for (int stream = 0; stream < 2; ++stream) {
        b.Put(100, 8); // global gain
        // One section over all bands (5-bit lengths), no scale factors for
        // the codebooks of no spectrum beyond their own.
        if (change.maxBands > 0) {
            b.Put(change.book, 4);
            quint32 left = change.maxBands;
            for (; left >= 31; left -= 31)
                b.Put(31, 5); // the escape: the length goes on
            b.Put(left, 5);
        }
        if (change.book == 13) {
            b.Put(256, 9); // the first noise energy
            for (quint32 band = 1; band < change.maxBands; ++band)
                b.Put(0, 1); // the scale factor code of no change
        } else if (change.book == 14 || change.book == 15) {
            for (quint32 band = 0; band < change.maxBands; ++band)
                b.Put(0, 1);
        }
        b.Put(0, 1).Put(0, 1).Put(stream == 1 ? change.gainControl : 0, 1); // pulse, noise shaping, gain control
    }
    if (change.elementAfter != 7)
        b.Put(change.elementAfter, 3).Put(0, 4);
    // The fill element's count: what is left after its own header and the
    // end element, in whole bytes.
    const qint64 rest = qint64(length) * 8 - b.Bits() - 3;
    const qint64 shortCount = (rest - 7) / 8;
    b.Put(6, 3);
    if (shortCount < 15) {
        b.Put(quint32(shortCount), 4);
        for (qint64 i = 0; i < shortCount; ++i)
            b.Put(0xA5, 8);
    } else {
        const qint64 count = (rest - 15) / 8;
        b.Put(15, 4).Put(quint32(count - 14), 8);
        for (qint64 i = 0; i < count; ++i)
            b.Put(0xA5, 8);
    }
    b.Put(7, 3);
    return b.Bytes();
}
