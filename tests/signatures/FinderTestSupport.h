// The size finders' test rig: the built-in signature list the build writes,
// a source image read through the sector dispatcher, and the FAT reader's
// type dispatch over it, so that a file laid at a sector is sized exactly as
// a scan sizes it (candidates in ascending id, the dispatch's checks).
#pragma once

#include "SignatureTestSupport.h"
#include "core/GlobalApp.h"
#include "model/FoundEntry.h"
#include "signatures/engine/RawFileSys.h"
#include "signatures/engine/RawTypeDispatch.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QMutex>
#include <QString>

#include <memory>

// Sectors of a file on disk (sparse files allowed); its last sector reads
// with zeros past the file's end, reads beyond it fail.
class FileSectorSource final : public SectorEngines
{
public:
    QFile file;
    quint32 sectorBytes = 512;

    bool IsImageLoaded() override { return true; }
    quint32 ForensicReadSectors(const QString &, qint64 lba, void *buffer, quint32 bytes) override
    {
        const qint64 offset = lba * qint64(sectorBytes);
        if (lba < 0 || offset + qint64(bytes) > SectorCount() * sectorBytes || !file.seek(offset))
            return 0;
        const qint64 got = file.read(static_cast<char *>(buffer), bytes);
        if (got < 0)
            return 0;
        std::memset(static_cast<char *>(buffer) + got, 0, size_t(bytes - got));
        return 1;
    }
    qint64 SectorCount() const { return (file.size() + sectorBytes - 1) / sectorBytes; }
};

// What one dispatch of a sector gave.
struct SizedFile
{
    bool accepted = false;
    quint64 size = 0;
    QString detail;
    QString extension;
    quint64 contentTime = 0;
    quint8 skip = 0;
    FoundEntry entry{}; // the scratch entry as the dispatch left it (extent not kept)
    quint32 pictures[4] = {};
};

inline QByteArray Sha256(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

class FinderRig
{
public:
    MemorySectorSource memory;
    FileSectorSource disk;
    RawFileSys raw;
    QMutex mutex;
    RawTypeDispatch dispatch{RawDispatchPolicyFor(RawReaderKind::Fat), raw, mutex};

    // Loads the built-in list once per process; false when the build has
    // not written it.
    static bool LoadBuiltInList()
    {
        if (!gApp.ActiveHeaderList.empty())
            return true;
        gApp.Product = ProductDataRecovery;
        gApp.HeaderFilePath = qEnvironmentVariable("SX_HEADER_FILE");
        gApp.LoadFileHeaderRecords();
        return !gApp.ActiveHeaderList.empty();
    }

    // Reads from `memory` (the default) or from `disk` once UseFile is called.
    FinderRig() { UseMemory(); }
    void UseMemory()
    {
        scoped_.reset();
        scoped_ = std::make_unique<ScopedSectorEngines>(&memory);
        dispatch.SourceSectorCount = memory.image.size() / memory.sectorBytes;
    }
    bool UseFile(const QString &path)
    {
        disk.file.close();
        disk.file.setFileName(path);
        if (!disk.file.open(QIODevice::ReadOnly))
            return false;
        scoped_.reset();
        scoped_ = std::make_unique<ScopedSectorEngines>(&disk);
        dispatch.SourceSectorCount = disk.SectorCount();
        return true;
    }

    // The memory image: `file` at `sector`, zero sectors before it and two
    // after its last (partly filled) sector.
    void Lay(const QByteArray &file, qint64 sector = 2)
    {
        const qint64 s = memory.sectorBytes;
        memory.image = QByteArray(int(sector * s), '\0') + file;
        memory.image += QByteArray(int((s - memory.image.size() % s) % s + 2 * s), '\0');
        dispatch.SourceSectorCount = memory.image.size() / s;
    }

    // Puts `bytes` at byte `at` of the memory image, growing it to whole
    // sectors as needed.
    void Put(qint64 at, const QByteArray &bytes)
    {
        const qint64 s = memory.sectorBytes;
        const qint64 end = (at + bytes.size() + s - 1) / s * s;
        if (memory.image.size() < end)
            memory.image.append(QByteArray(int(end - memory.image.size()), '\0'));
        memory.image.replace(int(at), bytes.size(), bytes);
        dispatch.SourceSectorCount = memory.image.size() / s;
    }

    // The type dispatch of the sector, as a scan makes it.
    SizedFile Identify(qint64 sector, bool removable = false, quint8 recordAtoms = 0)
    {
        const quint32 s = raw.SectorBytes();
        QByteArray bytes(int(s), '\0');
        raw.ReadSectors(0, sector, bytes.data(), 1);
        dispatch.RemovableMedia = removable;
        dispatch.RecordVideoAtom = [this](const quint8 *b, quint8 drive, qint64 at) {
            raw.RecordVideoAtom(b, drive, at);
        };
        SizedFile out;
        FoundEntryExtent extent{};
        out.entry.extent = &extent;
        char16_t extension[33] = {};
        static const int kFull = 1;
        out.accepted = dispatch.IdentifyRawFile(reinterpret_cast<const quint8 *>(bytes.constData()), bytes.size(),
                                                extension, nullptr, &kFull, &out.entry, sector, 0, recordAtoms,
                                                &out.skip);
        out.entry.extent = nullptr;
        out.size = out.entry.size;
        out.detail = dispatch.DetailText();
        out.extension = QString::fromUtf16(extension);
        out.contentTime = ContentTime(out.entry);
        std::copy(std::begin(extent.values), std::end(extent.values), out.pictures);
        return out;
    }

private:
    std::unique_ptr<ScopedSectorEngines> scoped_;
};
