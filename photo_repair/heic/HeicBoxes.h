// Reading the boxes of a HEIC file (ISO/IEC 14496-12) in place. A box whose
// type field stands at X has its 32-bit big-endian size at X - 4, and the
// type of the box behind it stands at X + size. Reads past the end give
// zeros, so a damaged layout never matches the type it is asked for.
#pragma once

#include "photo_repair/engine/RepairFileReader.h"
#include "photo_repair/heic/HeicProfiles.h"

#include <QtGlobal>

#include <initializer_list>
#include <memory>

constexpr quint32 FourCC(const char (&t)[5])
{
    return quint32(quint8(t[0])) << 24 | quint32(quint8(t[1])) << 16 | quint32(quint8(t[2])) << 8 | quint8(t[3]);
}

// Files of 4 GiB or more are refused: the item locations the rebuild writes
// are 32-bit offsets.
constexpr quint64 kLargestHeicFile = 0xFFFFFFFF;

// The four bytes at pos as a number, or 0 outside the file.
quint32 BoxWord(RepairFileReader &reader, quint64 pos);

// The first position in [from, to) where one of types stands, tried one
// byte after the other; -1 when there is none or a stop was requested.
// *found, when given, receives the type found.
qint64 FindBoxType(RepairFileReader &reader, quint64 from, quint64 to, std::initializer_list<quint32> types,
                   quint32 *found = nullptr);

struct HeicItemList
{
    quint64 metaAt = 0; // the type of the meta box in front of it (0: none)
    quint32 count = 0;  // its entry count N
};

// The first item list of the file and the meta box in front of it; N is
// the 16 bits behind its version (a version-0 list), 0 when there is none.
HeicItemList FindHeicItemList(RepairFileReader &reader, quint64 size);

struct HeicBoxWalk
{
    HeicOrder order = HeicOrder::None;
    quint32 iinfDistance = 0; // meta first: from the meta box to the type of its item list
};

// Which of the two layouts the boxes follow: "ftyp" sought from offset 0
// (and its box then taken to start at 0), then meta and its children
// (iinf, iref, iprp, [grpl], idat, iloc) or mdat, meta and its children (a
// 34-byte handler, iinf, pitm, iprp, iloc, then iref and idat in either
// order). A stop request ends the walk unrecognised.
HeicBoxWalk WalkHeicBoxes(RepairFileReader &reader, quint64 size);

class QFile;
class QIODevice;
class QString;

// The file at path opened for reading when it is a regular file (a FIFO
// would block the repair), else nullptr.
std::unique_ptr<QFile> OpenHeicForReading(const QString &path);
// False for files of 4 GiB or more.
bool HeicSizeFits(const QIODevice &file);
// Sets the copy mode of the recognised order (both flags clear for None).
void SetHeicOrder(HeicOrder order);
