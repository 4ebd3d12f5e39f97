// JPEG marker codes as the engine compares them: the two bytes FF xx read
// big-endian (ITU-T T.81, table B.1).
#pragma once

#include <QtGlobal>

namespace jpeg {

constexpr quint16 kSOF0 = 0xFFC0; // baseline
constexpr quint16 kSOF1 = 0xFFC1; // extended sequential
constexpr quint16 kSOF2 = 0xFFC2; // progressive
constexpr quint16 kDHT = 0xFFC4;
constexpr quint16 kSOI = 0xFFD8;
constexpr quint16 kEOI = 0xFFD9;
constexpr quint16 kSOS = 0xFFDA;
constexpr quint16 kDQT = 0xFFDB;
constexpr quint16 kDRI = 0xFFDD;
constexpr quint16 kAPP0 = 0xFFE0;
constexpr quint16 kAPP1 = 0xFFE1;
constexpr quint16 kAPP2 = 0xFFE2;
constexpr quint16 kAPP3 = 0xFFE3;
constexpr quint16 kAPP13 = 0xFFED;
constexpr quint16 kAPP14 = 0xFFEE;
constexpr quint16 kCOM = 0xFFFE;

// The markers behind which an FF D8 starts a picture (of a file, or one
// behind another).
inline bool IsImageOpening(quint16 marker)
{
    switch (marker) {
    case kDQT:
    case kDHT:
    case kAPP0:
    case kAPP1:
    case kAPP2:
    case kAPP3:
    case kSOF0:
    case kSOS:
    case kAPP13:
    case kAPP14:
        return true;
    default:
        return false;
    }
}

} // namespace jpeg
