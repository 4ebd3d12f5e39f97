// Helpers of the signature engine tests: signature lists made in memory and
// a source whose sectors come from a byte array through the sector
// dispatcher's forensic-image seam.
#pragma once

#include "core/FileHeaderRecord.h"
#include "core/GlobalApp.h"
#include "disk/SectorEngines.h"

#include <QByteArray>
#include <QString>

#include <cstring>
#include <vector>

inline FileHeaderRecord SigRecord(quint16 id, const QByteArray &signature, quint32 offset,
                                  quint8 group, quint32 maxKb, const QByteArray &extension,
                                  quint32 rowHead = 1)
{
    FileHeaderRecord r;
    r.name = "type " + QByteArray::number(id);
    r.extension = extension;
    r.signatureOffset = offset;
    r.signatureLength = quint8(signature.size());
    std::memcpy(r.signature.data(), signature.constData(), size_t(signature.size()));
    r.selected = 1;
    r.secondFlag = 1;
    r.typeId = id;
    r.maxSizeKiB = maxKb;
    r.builtIn = id <= 271 ? 1 : 0;
    r.group = group;
    r.rowHead = rowHead;
    return r;
}

// The file form of a list, as HeaderFile64.cfg holds it.
inline QByteArray SigListFile(const std::vector<FileHeaderRecord> &records)
{
    QByteArray file;
    for (const FileHeaderRecord &r : records) {
        FileHeaderRecordBytes b = EncodeFileHeaderRecord(r);
        GlobalApp::SwapFileHeaderRecord(b);
        file.append(reinterpret_cast<const char *>(&b), int(sizeof b));
    }
    return file;
}

inline void LoadSigList(const std::vector<FileHeaderRecord> &records, quint8 product = 16)
{
    gApp.Product = product;
    gApp.LoadFileHeaderRecordsFromBytes(SigListFile(records));
}

// Sectors of `image`, `sectorBytes` each (the test's layout); the reads
// come in 512-byte sectors, as the dispatcher hands every read to the
// forensic reader; reads past its end fail.
class MemorySectorSource final : public SectorEngines
{
public:
    QByteArray image;
    quint32 sectorBytes = 512;
    int reads = 0;

    bool IsImageLoaded() override { return true; }
    quint32 ForensicReadSectors(const QString &, qint64 lba, void *buffer, quint32 bytes) override
    {
        ++reads;
        const qint64 offset = lba * 512;
        if (lba < 0 || offset + qint64(bytes) > qint64(image.size()))
            return 0;
        std::memcpy(buffer, image.constData() + offset, bytes);
        return 1;
    }
};
