/*
 * Decodes EBML element sizes and plain big-endian numbers, shifting the bytes in from the most
 * significant end.
 */
#include "video_repair/engine/Ebml.h"

#include "video_repair/engine/WindowReader.h"

EbmlSize ReadEbmlSize(WindowReader &reader, quint64 position)
{
    const quint8 *p = reader.Peek(position, 8);
    EbmlSize size;
    // A first byte of 0 has no marker bit, and the loop below would never find one.
    if (p[0] == 0)
        return size;
    int length = 1;
    while (!(p[0] & (0x80 >> (length - 1))))
        ++length;
    size.length = length;
    // The first byte without its marker bit, then the other bytes.
    quint64 value = p[0] & (0xFF >> length);
    for (int i = 1; i < length; ++i)
        value = value << 8 | p[i];
    size.value = value;
    // The bytes 40 02 give length 2 and value 2; a single FF gives 127, all 7 value bits set, and
    // so unknown.
    size.unknown = value == (quint64(1) << (7 * length)) - 1;
    return size;
}

quint64 ReadBigEndianValue(const quint8 *bytes, int count)
{
    if (count < 1 || count > 8)
        return 0;
    quint64 value = 0;
    for (int i = 0; i < count; ++i)
        value = value << 8 | bytes[i];
    return value;
}
