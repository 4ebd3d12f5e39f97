// CRC-32C (Castagnoli, reflected polynomial 0x82F63B78) as the on-disk
// formats that carry it compute it: the running value is neither inverted
// before nor after, so callers give the format's own start and final
// steps (device-mapper's metadata: start 0xFFFFFFFF, result XOR a
// per-structure constant).
#pragma once

#include <QtGlobal>

quint32 Crc32cUpdate(quint32 crc, const void *data, qint64 bytes);
