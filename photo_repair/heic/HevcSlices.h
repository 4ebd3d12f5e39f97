// The coded slices of a HEIC file. Each tile's data is one HEVC slice NAL
// unit behind a 4-byte length prefix; a slice is known by its first four
// bytes: the NAL unit header of an IDR picture (type 20: 28 01, type 19:
// 26 01) and the first two bytes of its slice segment header.
#pragma once

#include <QtGlobal>

// The six slice starts every HEIC scan knows.
constexpr quint32 kHevcSliceStarts[] = {0x2801AF84, 0x2801AF80, 0x2801AEE0, 0x2601AFB0, 0x2601AFE0, 0x2801AF87};
// The four the copy of slices one by one takes (28 01 AF 84 and AF 87 are
// passed over).
constexpr quint32 kHevcCopiedSliceStarts[] = {0x2801AF80, 0x2801AEE0, 0x2601AFB0, 0x2601AFE0};

template <size_t N>
constexpr bool IsOneOf(quint32 value, const quint32 (&patterns)[N])
{
    for (quint32 p : patterns) {
        if (value == p)
            return true;
    }
    return false;
}

constexpr bool IsHevcSliceStart(quint32 bytes)
{
    return IsOneOf(bytes, kHevcSliceStarts);
}
