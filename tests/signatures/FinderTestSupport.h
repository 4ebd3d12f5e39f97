// Helpers of the size-finder tests: a source whose sectors hold a file at a
// chosen start sector (with seeded random bytes around it, so that a finder
// reading past the file's end is caught), optionally with far pieces and a
// large zero-filled size; one finder call through the built-in registry and
// what it left behind.
#pragma once

#include "core/GlobalApp.h"
#include "disk/SectorEngines.h"
#include "model/FoundEntry.h"
#include "signatures/engine/RawFileSys.h"
#include "signatures/engine/SizeFinderRegistry.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QRandomGenerator>
#include <QString>

#include <algorithm>
#include <cstring>
#include <map>

// Bytes served by the sector dispatcher's forensic-image seam: `bytes` from
// offset 0, `pieces` at their offsets, zeros elsewhere up to `size`.
class FinderSource final : public SectorEngines
{
public:
    QByteArray bytes;
    std::map<quint64, QByteArray> pieces;
    quint64 size = 0;
    quint32 sectorBytes = 512; // the unit of the sector numbers read
    int reads = 0;

    bool IsImageLoaded() override { return true; }
    quint32 ForensicReadSectors(const QString &, qint64 lba, void *buffer, quint32 count) override
    {
        ++reads;
        const quint64 unit = sectorBytes;
        if (lba < 0 || quint64(lba) * unit + count > size)
            return 0;
        const quint64 from = quint64(lba) * unit;
        auto *out = static_cast<quint8 *>(buffer);
        std::memset(out, 0, count);
        auto copy = [&](quint64 at, const QByteArray &piece) {
            const quint64 lo = std::max(at, from), hi = std::min(at + quint64(piece.size()), from + count);
            if (lo < hi)
                std::memcpy(out + (lo - from), piece.constData() + (lo - at), size_t(hi - lo));
        };
        copy(0, bytes);
        for (const auto &[at, piece] : pieces)
            copy(at, piece);
        return 1;
    }
};

// Seeded random bytes.
inline QByteArray NoiseBytes(int n, quint32 seed)
{
    QRandomGenerator g(seed);
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i)
        b[i] = char(g.bounded(256));
    return b;
}

// `file` at sector `start` of `sectorBytes`-byte sectors, noise before it
// and `tail` bytes of noise after it, the whole padded to whole sectors.
inline QByteArray PlacedFile(const QByteArray &file, qint64 start, quint32 sectorBytes, int tail = 65536)
{
    QByteArray image = NoiseBytes(int(start * sectorBytes), 11);
    image += file;
    image += NoiseBytes(tail, 12);
    const int whole = int((image.size() + sectorBytes - 1) / sectorBytes * sectorBytes);
    image.append(QByteArray(whole - image.size(), '\0'));
    return image;
}

inline QByteArray ReadWholeFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct FinderOutcome
{
    bool accepted = false;
    qint64 size = 0;
    quint32 extent[4] = {0, 0, 0, 0};
    QString detail;
    quint64 contentTime = 0;
    quint8 skip = 0;
};

// One call of the registered finder of `typeId` on the source installed,
// with sectors of 512 x `units` bytes, as the dispatch makes it (outputs
// cleared first).
inline FinderOutcome RunFinder(quint16 typeId, qint64 startSector, quint32 units = 1)
{
    FinderOutcome out;
    const SizeFinder *finder = BuiltInFinders().Find(typeId);
    if (!finder)
        return out;
    RawFileSys engine;
    engine.SetClusterSectors(units, 0);
    FoundEntryExtent extent{};
    FoundEntry entry{};
    entry.extent = &extent;
    const SizeFinderCall call{engine, &entry, 0, startSector, 204800, &out.skip, false};
    out.accepted = (*finder)(call);
    out.size = qint64(entry.size);
    std::memcpy(out.extent, extent.values, sizeof out.extent);
    out.detail = engine.RawFileDetailText;
    out.contentTime = ContentTime(entry);
    return out;
}

// The content time a finder stores for a camera date: the file time of the
// date taken as UTC, three hours on.
inline quint64 ShiftedFileTime(const QDateTime &utc)
{
    const qint64 unixToFileTime = 116444736000000000LL;
    return quint64(utc.toMSecsSinceEpoch() * 10000 + unixToFileTime) + 108000000000ull;
}
