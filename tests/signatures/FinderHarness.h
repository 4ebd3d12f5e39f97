// Runs the type dispatch with the built-in signature list and the program's
// size finders over a file laid into a memory image: a sector of zeros, the
// file from sector 1 on, then seeded random bytes, so that a finder reading
// past the file meets other data, and reads past the image fail.
#pragma once

#include "SignatureTestSupport.h"
#include "model/FoundEntry.h"
#include "signatures/engine/RawTypeDispatch.h"

#include <QCryptographicHash>
#include <QFile>
#include <QMutex>
#include <QRandomGenerator>

#include <memory>

struct FinderOutcome
{
    bool accepted = false;
    qint64 size = 0;
    QString extension;
    QString detail;
    bool skip = false;
    quint64 contentTime = 0;
    QByteArray carved; // the found bytes, as far as the image holds them
};

class FinderHarness
{
public:
    static constexpr qint64 kStartSector = 1;

    // Loads the built-in list that the build wrote (SX_HEADER_FILE).
    static bool LoadBuiltInList()
    {
        gApp.Product = ProductDataRecovery;
        gApp.HeaderFilePath = qEnvironmentVariable("SX_HEADER_FILE");
        gApp.LoadFileHeaderRecords();
        return !gApp.ActiveHeaderList.empty();
    }

    static QByteArray Trailer(int bytes, quint32 seed = 99)
    {
        QByteArray junk(bytes, '\0');
        QRandomGenerator random(seed);
        for (char &c : junk)
            c = char(random.generate() & 0xFF);
        return junk;
    }

    // `file` at sector 1 of an image of `sectorBytes`-byte sectors, followed
    // by `trailer`; the source counts `sourceSectors` sectors (at least the
    // image's), so that sizes up to it pass the dispatch's bound.
    FinderOutcome Dispatch(const QByteArray &file, const QByteArray &trailer = Trailer(65536),
                           quint32 sectorBytes = 512, qint64 sourceSectors = 1 << 20)
    {
        MemorySectorSource source;
        Lay(source, file, trailer, sectorBytes);
        ScopedSectorEngines scoped(&source);

        RawFileSys raw;
        raw.SetClusterSectors(sectorBytes / 512, 0);
        QMutex mutex;
        RawTypeDispatch dispatch(RawDispatchPolicyFor(RawReaderKind::Fat), raw, mutex);
        dispatch.SourceSectorCount = qMax<qint64>(sourceSectors, source.image.size() / sectorBytes);
        FoundEntryExtent extent{};
        FoundEntry entry{};
        entry.extent = &extent;
        char16_t extension[33] = {};
        quint8 skip = 0;
        const QByteArray sector = source.image.mid(int(kStartSector * sectorBytes), int(sectorBytes));
        const quint8 fileHeader[kFileHeaderRecordSize] = {};
        FinderOutcome out;
        out.accepted = dispatch.IdentifyRawFile(reinterpret_cast<const quint8 *>(sector.constData()), sector.size(),
                                                extension, nullptr, fileHeader, &entry, kStartSector, 0, 0, &skip);
        out.size = qint64(entry.size);
        out.extension = QString::fromUtf16(extension);
        out.detail = dispatch.DetailText();
        out.skip = skip != 0;
        out.contentTime = ContentTime(entry);
        if (out.size > 0)
            out.carved = source.image.mid(int(kStartSector * sectorBytes), int(qMin<qint64>(out.size, INT_MAX)));
        return out;
    }

    // Calls the registered finder of one id directly (no category choice,
    // no other candidate), over the same image layout.
    FinderOutcome Call(quint16 id, const QByteArray &file, const QByteArray &trailer = Trailer(65536),
                       quint32 sectorBytes = 512, quint32 maximumKb = 0)
    {
        MemorySectorSource source;
        Lay(source, file, trailer, sectorBytes);
        ScopedSectorEngines scoped(&source);
        RawFileSys raw;
        raw.SetClusterSectors(sectorBytes / 512, 0);
        FoundEntryExtent extent{};
        FoundEntry entry{};
        entry.extent = &extent;
        quint8 skip = 0;
        if (maximumKb == 0) {
            const FileHeaderRecord *record = gApp.HeaderRecordById.value(id);
            maximumKb = record ? record->maxSizeKiB : 0;
        }
        FinderOutcome out;
        const SizeFinder *finder = BuiltInFinders().Find(id);
        if (!finder)
            return out;
        out.accepted = (*finder)({raw, &entry, 0, kStartSector, maximumKb, &skip, false});
        out.size = qint64(entry.size);
        out.detail = raw.RawFileDetailText;
        out.skip = skip != 0;
        out.contentTime = ContentTime(entry);
        return out;
    }

    static void Lay(MemorySectorSource &source, const QByteArray &file, const QByteArray &trailer,
                    quint32 sectorBytes)
    {
        source.sectorBytes = sectorBytes;
        source.image = QByteArray(int(sectorBytes), '\0') + file + trailer;
        source.image.append(QByteArray(int((sectorBytes - source.image.size() % sectorBytes) % sectorBytes), '\0'));
    }

    static QByteArray ReadFile(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};
