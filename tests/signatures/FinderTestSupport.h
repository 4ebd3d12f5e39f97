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
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <QtTest>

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
    // The sectors of the test's layout; the reads come in 512-byte sectors,
    // as the dispatcher hands every read to the forensic reader.
    quint32 sectorBytes = 512;
    int reads = 0;

    bool IsImageLoaded() override { return true; }
    quint32 ForensicReadSectors(const QString &, qint64 lba, void *buffer, quint32 count) override
    {
        ++reads;
        const quint64 unit = 512;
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
    // Zeros up to the sector's end (resize would leave them undefined).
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

// Rows of a fixture's cases.json (a "row" column of objects), those of the
// given groups, or all when none are given.
inline void AddFinderCaseRows(const QByteArray &json, const QStringList &groups = {})
{
    QTest::addColumn<QJsonObject>("row");
    const QJsonArray rows = QJsonDocument::fromJson(json).array();
    QVERIFY(!rows.isEmpty());
    for (const QJsonValue &v : rows) {
        const QJsonObject row = v.toObject();
        if (groups.isEmpty() || groups.contains(row.value(QStringLiteral("group")).toString()))
            QTest::newRow(qPrintable(row.value(QStringLiteral("file")).toString())) << row;
    }
}

// A built case (from `dir`) at sector 5 of `source`, with random bytes (or
// zeros) behind it: the finder's verdict, size, pictures, detail text and
// date against the row's.
inline void CheckFinderCase(const QJsonObject &row, const QString &dir, FinderSource &source)
{
    const qint64 start = 5;
    auto file = [&](const QJsonValue &name) { return ReadWholeFile(dir + QLatin1Char('/') + name.toString()); };
    const QByteArray bytes = file(row.value(QStringLiteral("file")));
    QVERIFY(!bytes.isEmpty());
    const bool quiet = row.value(QStringLiteral("quiet_tail")).toBool();
    source.sectorBytes = 512;
    source.bytes = PlacedFile(bytes, start, 512, quiet ? 0 : 65536);
    if (quiet)
        source.bytes += QByteArray(65536, '\0');
    source.pieces.clear();
    source.size = qMax<quint64>(quint64(source.bytes.size()), quint64(row.value(QStringLiteral("source")).toDouble()));
    for (const QJsonValue &piece : row.value(QStringLiteral("pieces")).toArray()) {
        const QJsonArray p = piece.toArray();
        source.pieces[quint64(p[0].toDouble()) + start * 512] = file(p[1]);
    }
    gApp.ScanStopRequested = row.value(QStringLiteral("stop")).toBool() ? 1 : 0;
    const FinderOutcome out = RunFinder(quint16(row.value(QStringLiteral("id")).toInt()), start);
    gApp.ScanStopRequested = 0;

    QCOMPARE(out.accepted, row.value(QStringLiteral("accepted")).toBool());
    QCOMPARE(out.size, qint64(row.value(QStringLiteral("size")).toDouble()));
    if (!out.accepted)
        return;
    if (row.contains(QStringLiteral("skip")))
        QCOMPARE(int(out.skip), row.value(QStringLiteral("skip")).toInt());
    if (row.contains(QStringLiteral("extent"))) {
        const QJsonArray x = row.value(QStringLiteral("extent")).toArray();
        for (int i = 0; i < 4; ++i)
            QCOMPARE(out.extent[i], quint32(x[i].toDouble()));
    }
    QString detail = row.value(QStringLiteral("detail")).toString();
    detail.replace(QStringLiteral("{s}"), QString::number(start));
    QCOMPARE(out.detail, detail);
    const QString date = row.value(QStringLiteral("date")).toString();
    QDateTime taken = QDateTime::fromString(date, QStringLiteral("yyyy:MM:dd HH:mm:ss"));
    taken.setTimeSpec(Qt::UTC);
    QCOMPARE(out.contentTime, date.isEmpty() ? 0 : ShiftedFileTime(taken));
}
