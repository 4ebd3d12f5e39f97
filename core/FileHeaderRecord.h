// One record of the file-signature list HeaderFile64.cfg: a known file type,
// the bytes that start such a file, and where in the first sector they lie.
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <array>
#include <cstddef>

// The file form: 337 bytes, no padding, mixed byte order (the two lengths,
// the signature offset and the maximum size are big-endian; the type id and
// the row-head word little-endian).
struct FileHeaderRecordBytes
{
    quint8 linkWord1[8];       // not interpreted; written as 0
    quint8 linkWord2[8];       // not interpreted; written as 0
    quint8 name[260];          // UTF-8, NUL padded
    quint8 nameLength[2];      // BE u16 (file) / low half of a host u32 (memory)
    quint8 reserved1[2];
    quint8 extension[16];      // without dot, NUL padded, may fill all 16 bytes
    quint8 extensionLength[2]; // BE u16, at most 16
    quint8 reserved2[2];
    quint8 signatureOffset[4]; // BE u32
    quint8 signatureLength;    // 0..15
    quint8 signature[15];      // zero padded
    quint8 selected;           // ticked in the file-type editor
    quint8 secondFlag;         // written as 1, not interpreted
    quint8 typeId[2];          // LE u16
    quint8 maxSizeKiB[4];      // BE u32
    quint8 builtIn;
    quint8 group;              // FileTypeGroup 1..8
    quint8 rowHead[4];         // LE u32: 1 = own type, 0 = extra signature of the row above
    quint8 reserved3[3];
};

static_assert(sizeof(FileHeaderRecordBytes) == 337, "HeaderFile64.cfg records are 337 bytes");
static_assert(offsetof(FileHeaderRecordBytes, name) == 16, "name at 16");
static_assert(offsetof(FileHeaderRecordBytes, nameLength) == 276, "name length at 276");
static_assert(offsetof(FileHeaderRecordBytes, extension) == 280, "extension at 280");
static_assert(offsetof(FileHeaderRecordBytes, extensionLength) == 296, "extension length at 296");
static_assert(offsetof(FileHeaderRecordBytes, signatureOffset) == 300, "signature offset at 300");
static_assert(offsetof(FileHeaderRecordBytes, signatureLength) == 304, "signature length at 304");
static_assert(offsetof(FileHeaderRecordBytes, signature) == 305, "signature at 305");
static_assert(offsetof(FileHeaderRecordBytes, selected) == 320, "selected at 320");
static_assert(offsetof(FileHeaderRecordBytes, typeId) == 322, "type id at 322");
static_assert(offsetof(FileHeaderRecordBytes, maxSizeKiB) == 324, "maximum size at 324");
static_assert(offsetof(FileHeaderRecordBytes, builtIn) == 328, "built-in at 328");
static_assert(offsetof(FileHeaderRecordBytes, group) == 329, "group at 329");
static_assert(offsetof(FileHeaderRecordBytes, rowHead) == 330, "row head at 330");

constexpr int kFileHeaderRecordSize = 337;
constexpr int kMaxSignatureLength = 15;
// The matchers compare inside the first sector of a file.
constexpr int kSignatureSectorBytes = 512;

// The in-memory form, every number in host order.
struct FileHeaderRecord
{
    QByteArray name;        // up to the first NUL, at most 260 bytes
    QByteArray extension;   // up to the first NUL, at most 16 bytes ("JPEG, JPG")
    quint32 nameLength = 0;
    quint32 extensionLength = 0;
    quint32 signatureOffset = 0;
    quint8 signatureLength = 0;
    std::array<quint8, kMaxSignatureLength> signature{};
    quint8 selected = 0;
    quint8 secondFlag = 0;
    quint16 typeId = 0;
    quint32 maxSizeKiB = 0;
    quint8 builtIn = 0;
    quint8 group = 0;
    quint32 rowHead = 0;
};

// Host-order bytes (after GlobalApp::SwapFileHeaderRecord) to the record:
// name and extension end at their first NUL or at the end of their field.
FileHeaderRecord DecodeFileHeaderRecord(const FileHeaderRecordBytes &hostOrder);
// The reverse, for writers: name and extension are cut to their fields.
// Swap the result to get the file form, whose link words and reserved
// bytes are then 0.
FileHeaderRecordBytes EncodeFileHeaderRecord(const FileHeaderRecord &record);
