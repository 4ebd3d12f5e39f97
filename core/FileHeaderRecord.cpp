/*
 * Converts a signature record between its packed byte layout and a struct of plain integers and
 * byte arrays. Both directions work on host-order bytes, so a reader swaps file bytes before
 * decoding and a writer swaps after encoding. Link words and the final reserved bytes are not
 * carried over: decoding ignores them and encoding leaves them 0.
 */
#include "core/FileHeaderRecord.h"

#include "core/ByteOrder.h"

#include <cstring>

namespace {

// Text of a fixed NUL-padded field; a field with no NUL is used whole.
QByteArray FieldText(const quint8 *field, int size)
{
    // The search is bounded by the field size because a full field has no NUL to stop at: "JPEG,
    // JPG" ends at index 9, while 16 filled extension bytes give a null result and length 16.
    const void *nul = std::memchr(field, 0, size_t(size));
    const int length = nul ? int(static_cast<const quint8 *>(nul) - field) : size;
    return QByteArray(reinterpret_cast<const char *>(field), length);
}

// The in-memory lengths are 32-bit and reach over the reserved bytes behind
// their 2-byte fields, so they are addressed from the record's start.
const quint8 *Bytes(const FileHeaderRecordBytes &b) { return reinterpret_cast<const quint8 *>(&b); }
quint8 *Bytes(FileHeaderRecordBytes &b) { return reinterpret_cast<quint8 *>(&b); }

void PutFieldText(quint8 *field, int size, const QByteArray &text)
{
    // Only the text's own bytes are written, so the padding behind it must already be zero.
    std::memcpy(field, text.constData(), size_t(qMin(int(text.size()), size)));
}

} // namespace

// In host order the numbers are little-endian (see SwapFileHeaderRecord).
FileHeaderRecord DecodeFileHeaderRecord(const FileHeaderRecordBytes &hostOrder)
{
    FileHeaderRecord r;
    r.name = FieldText(hostOrder.name, int(sizeof hostOrder.name));
    r.extension = FieldText(hostOrder.extension, int(sizeof hostOrder.extension));
    r.nameLength = ReadLittleEndian32(Bytes(hostOrder) + offsetof(FileHeaderRecordBytes, nameLength));
    r.extensionLength = ReadLittleEndian32(Bytes(hostOrder) + offsetof(FileHeaderRecordBytes, extensionLength));
    r.signatureOffset = ReadLittleEndian32(hostOrder.signatureOffset);
    r.signatureLength = hostOrder.signatureLength;
    // All 15 bytes are copied, whatever signatureLength says.
    std::memcpy(r.signature.data(), hostOrder.signature, sizeof hostOrder.signature);
    r.selected = hostOrder.selected;
    r.secondFlag = hostOrder.secondFlag;
    r.typeId = ReadLittleEndian16(hostOrder.typeId);
    r.maxSizeKiB = ReadLittleEndian32(hostOrder.maxSizeKiB);
    r.builtIn = hostOrder.builtIn;
    r.group = hostOrder.group;
    r.rowHead = ReadLittleEndian32(hostOrder.rowHead);
    return r;
}

FileHeaderRecordBytes EncodeFileHeaderRecord(const FileHeaderRecord &r)
{
    FileHeaderRecordBytes b;
    // Needed before the fields are filled: PutFieldText adds no padding, and the link words and
    // reserved3 are not assigned below.
    std::memset(&b, 0, sizeof b);
    PutFieldText(b.name, int(sizeof b.name), r.name);
    PutFieldText(b.extension, int(sizeof b.extension), r.extension);
    // Writes four bytes at 276 to 279, so reserved1 takes the high half: length 9 becomes 09 00 00
    // 00.
    WriteLittleEndian32(Bytes(b) + offsetof(FileHeaderRecordBytes, nameLength), r.nameLength);
    WriteLittleEndian32(Bytes(b) + offsetof(FileHeaderRecordBytes, extensionLength), r.extensionLength);
    WriteLittleEndian32(b.signatureOffset, r.signatureOffset);
    b.signatureLength = r.signatureLength;
    std::memcpy(b.signature, r.signature.data(), sizeof b.signature);
    b.selected = r.selected;
    b.secondFlag = r.secondFlag;
    WriteLittleEndian16(b.typeId, r.typeId);
    WriteLittleEndian32(b.maxSizeKiB, r.maxSizeKiB);
    b.builtIn = r.builtIn;
    b.group = r.group;
    WriteLittleEndian32(b.rowHead, r.rowHead);
    return b;
}
