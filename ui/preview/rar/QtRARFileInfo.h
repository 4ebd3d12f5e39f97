// The record of one entry of a RAR archive as QtRAR lists it.
//
// The archive reader (libarchive) gives the name, the unpacked size, the
// modification time, the folder bit and the encryption mark. What it does
// not give stays 0 or empty: the packed size, the CRC, the host system, the
// packing method and version, the archive comment.
#pragma once

#include <QString>
#include <QtGlobal>

struct QtRARFileInfo
{
    QString name;        // path inside the archive, '/' between its parts
    QString archivePath; // the archive, as the QtRAR that listed it holds it
    quint32 headerFlags = 0; // bit 0x04: the entry is encrypted
    quint32 packedSize = 0;
    quint32 unpackedSize = 0; // low 32 bits
    quint32 hostOs = 0;
    quint32 crc32 = 0;
    quint32 dosTime = 0; // MS-DOS date (high half) and time; 0 for none or before 1980
    quint32 unpackVersion = 0;
    quint32 method = 0;
    quint32 attributes = 0; // 0x10 folder, 0x20 file
    QString archiveComment;

    bool isEncrypted() const { return (headerFlags & 0x04) != 0; }
};
