// The first-sector checks used to find the real start cluster of a deleted
// FAT file. FAT32 systems clear the high word of a deleted entry's start
// cluster; for file types whose first bytes are recognisable, the decoder
// tries other high words and keeps the cluster whose first sector begins
// like a file of that type.
#pragma once

#include <QtGlobal>

// The check code (0 to 78) of an extension, compared without regard to case;
// -1 when the type has no check. `ext` holds `length` UTF-16 units.
int DosRelocationCode(const char16_t *ext, int length);

// True when `sector` (`bytes` long, at least 512) begins like a file of the
// type that `code` stands for.
bool DosRelocationCheck(int code, const quint8 *sector, quint32 bytes);

constexpr int kDosRelocationCodes = 79;
