// Numbers of EBML, the element syntax of Matroska and WebM: element sizes
// of 1 to 8 bytes (the count of leading zero bits of the first byte says
// how many, that marker bit is not part of the value) and plain big-endian
// values.
#pragma once

#include <QtGlobal>

class WindowReader;

struct EbmlSize
{
    int length = 0;       // bytes of the size field; 0: no size field here (a first byte of 0)
    quint64 value = 0;
    bool unknown = false; // every value bit set: the element runs to the next one of its level
};

EbmlSize ReadEbmlSize(WindowReader &reader, quint64 position);

// The unsigned big-endian value of `count` bytes (1 to 8; 0 otherwise).
quint64 ReadBigEndianValue(const quint8 *bytes, int count);
