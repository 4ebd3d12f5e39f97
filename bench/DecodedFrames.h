// The decoded frames of a movie's first video stream as ffmpeg's framemd5
// gives them, and how many of them are an original's in its order: what
// the video repair bench prints and the repair tests check.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// The MD5 of every decoded frame of the first video stream, in display order.
inline QStringList DecodedFrameHashes(const QString &movie)
{
    QProcess ffmpeg;
    ffmpeg.setStandardInputFile(QProcess::nullDevice());
    ffmpeg.start(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin"),
                                            QStringLiteral("-i"), movie, QStringLiteral("-map"), QStringLiteral("0:v:0"),
                                            QStringLiteral("-f"), QStringLiteral("framemd5"), QStringLiteral("-")});
    ffmpeg.waitForFinished(-1);
    QStringList hashes;
    for (const QString &line : QString::fromUtf8(ffmpeg.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (!line.startsWith(QLatin1Char('#')))
            hashes << line.section(QLatin1Char(','), -1).trimmed();
    return hashes;
}

// How many of `frames` are `original`'s, each later in it than the one
// counted before.
inline int MatchedInOrder(const QStringList &frames, const QStringList &original)
{
    int n = 0, last = -1;
    for (const QString &h : frames) {
        const int at = original.indexOf(h, last + 1);
        if (at > last) {
            ++n;
            last = at;
        }
    }
    return n;
}
