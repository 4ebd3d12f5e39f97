// Pieces every scan-information writer takes from its reader
// (ThreadForSavingScanInfo.cpp): the source fields its header begins with,
// the sector units the header is counted in, and the NTFS records a deep
// scan found, by key.
#pragma once

#include "fs/common/ScanInfoSource.h"

#include <QByteArray>
#include <QtGlobal>

class FileSystemReader;

ScanInfoSourceFields ScanInfoSourceFieldsOf(const FileSystemReader &reader, quint32 sectorUnits);
// The reader's own units (1, 2, 4 or 8), else 1.
quint32 ScanInfoReaderUnits(const FileSystemReader &reader);
// The NTFS reader's remnant table as 30-byte records; `count` of them.
QByteArray ScanInfoRemnantBlock(quint32 &count);
