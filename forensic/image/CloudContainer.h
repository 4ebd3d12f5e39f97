// The ZIP side of an AFF4-L logical image: the test that a file is such a
// container, its end record (with the ZIP64 locator and record behind it),
// the walk over its central directory and the reads of one member's data.
//
// Everything is read through ReadFileBytesAt by path and bounded by the
// container's size: a header that cannot be read or lies past the end ends
// the walk, a member whose sizes or offsets reach past the end is handed on
// marked unusable, and nothing is read past the end of the file.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <functional>

// Longest member name read; longer names make the member unusable.
constexpr quint32 kCloudNameMax = 511;

// One central-directory entry with its ZIP64 values already taken in.
struct CloudZipMember
{
    QByteArray name;              // raw bytes as stored (backslash-separated)
    quint64 localOffset = 0;      // of the member's local header
    quint64 compressedSize = 0;   // the stored bytes
    quint64 uncompressedSize = 0;
    quint16 method = 0;           // 0 stored
    // Why the member cannot be used (a name over kCloudNameMax bytes, a
    // size or offset past the container, 0xFFFFFFFF without its ZIP64
    // value); null when it can.
    const char *problem = nullptr;
};

// Where the central directory starts and how many entries the end record
// announces (the progress maximum).
struct CloudDirectory
{
    qint64 containerSize = 0;
    quint64 offset = 0;
    quint32 entries = 0;
};

// Whether the member at offset 0 is a local header whose name ends with
// "\00000000" and does not begin with "container.description".
bool IsCloudContainer(const QString &path);

// The acceptance test, then the end record of the last 22 bytes (no ZIP
// comment is looked for) and, when it says 0xFFFFFFFF, the ZIP64 locator
// and record. False when the test or the end record fails; a missing or
// damaged ZIP64 locator or record gives a directory at 0 (the walk then
// finds nothing).
bool FindCloudDirectory(const QString &path, CloudDirectory *directory);

// Walks the central directory from `directory.offset` to the first entry
// that is no central-directory header or cannot be read whole, handing on
// every entry in order; `visit` returning false stops the walk. The number
// of entries handed on.
quint32 WalkCloudDirectory(const QString &path, const CloudDirectory &directory,
                           const std::function<bool(const CloudZipMember &)> &visit);

// The data start and stored size of the member whose local header is at
// `localOffset`, the sizes from its ZIP64 extra field when they are held
// as 0xFFFFFFFF; false when it is no local header or reaches past the end.
struct CloudLocalMember
{
    quint64 dataStart = 0;
    quint64 compressedSize = 0;
    quint64 uncompressedSize = 0;
};
bool ReadCloudLocalMember(const QString &path, quint64 containerSize, quint64 localOffset, CloudLocalMember *member);

// At most `limit` bytes of the member data, `bytes` long from its start;
// empty when they cannot be read.
QByteArray ReadCloudMemberData(const QString &path, quint64 dataStart, quint64 bytes, quint32 limit);
