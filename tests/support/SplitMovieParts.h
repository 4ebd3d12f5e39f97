// An ffmpeg movie cut into the pieces a joined-movie record names and laid
// apart on a disk image, for the tests of the hashers and savers of files
// found by their content.
#pragma once

#include "signatures/engine/VideoRecords.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QStringList>

// What ffmpeg makes of its test source with these output options at `path`.
// Its encoders split their work by the cores they are given, and the split
// shows in the bytes: told of 8 cores, they write the same on every machine
// (as the fixture scripts run it, tests/fixtures/lib.sh).
inline QByteArray Ffmpeg(const QStringList &output, const QString &path)
{
    QProcess ff;
    ff.start(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-cpucount"), QStringLiteral("8"),
                                                   QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                                                   QStringLiteral("error"), QStringLiteral("-nostdin"),
                                                   QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                                                   QStringLiteral("-i")}
                                           + output + QStringList{path});
    ff.waitForFinished(-1);
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct LaidMovie
{
    QByteArray image;        // 8 MiB of 512-byte sectors
    FoundVideoRecord record; // key 0x4D4F, the found part at sector 100
    QByteArray expected;     // what the record's parts give back
};

// `movie` laid for a record of `kind` (FoundVideoKind; 40: kind 4 with its
// orphan too near the disk's start; anything else: the movie whole at
// sector 100): the found part A (10,000 bytes) at sector 100, the middle M
// (whole sectors) and the tail C where the kind's record says. Empty image
// when the movie is too short for the kind.
inline LaidMovie LayMovieParts(const QByteArray &movie, int kind)
{
    constexpr qint64 s = 512;
    LaidMovie laid;
    laid.record = FoundVideoRecord{};
    const int a = 10000;
    const int m = int((movie.size() - a - 5000) / s * s);
    if (m <= 0)
        return laid;
    const QByteArray partA = movie.left(a), partM = movie.mid(a, m), partC = movie.mid(a + m);
    laid.image = QByteArray(int(8 << 20), '\0');
    auto lay = [&laid](qint64 sector, const QByteArray &bytes) {
        laid.image.replace(int(sector * s), bytes.size(), bytes);
    };
    FoundVideoRecord &r = laid.record;
    r.recordSector = 100;
    r.videoKey = 0x4D4F;
    r.kind = quint8(kind == 40 ? VideoMdatAttachedAt500 : kind);
    lay(100, partA);
    r.headerLength = quint32(a);
    laid.expected = movie;
    switch (kind) {
    case 1: // A, then M ‖ C as the orphan
        r.mediaDataLocation = 3000;
        r.mediaDataSize = quint32(m + partC.size());
        lay(3000, partM + partC);
        break;
    case 5: // A ‖ M at the record, C as the moov
        lay(100, partA + partM);
        r.mediaDataSize = quint32(m);
        r.movieHeaderSector = 9000;
        r.movieHeaderSize = quint32(partC.size());
        lay(9000, partC);
        break;
    case 2: // M ends where the moov C begins
        r.mediaDataSize = quint32(m + 16);
        r.movieHeaderSector = 9000;
        r.movieHeaderSize = quint32(partC.size());
        lay(9000 - m / s, partM);
        lay(9000, partC);
        break;
    case 4:
    case 40: { // M ‖ C from 256 sectors before the orphan's sector
        const qint64 orphan = kind == 4 ? 6000 : 100;
        r.mediaDataLocation = orphan;
        r.mediaDataOffset = 500;
        const qint64 rest = partM.size() + partC.size();
        if (rest <= qint64(kMdatAt500Extra))
            return LaidMovie{};
        r.mediaDataSize = quint32(rest - qint64(kMdatAt500Extra));
        if (kind == 4)
            lay(orphan - 256, partM + partC);
        else
            laid.expected = partA; // the part would begin before sector 0
        break;
    }
    default:
        lay(100, movie);
        break;
    }
    return laid;
}
