// What ffprobe and ffmpeg say about a video: its streams, the hashes of
// its packets (copied as they are, or decoded), and the errors of a full
// decode; and what a work folder holds. The oracles of the container
// rebuild tests.
#pragma once

#include "tests/support/ProgramOutput.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringList>

struct ProbedStream
{
    QString codec;
    QString tag;  // codec_tag_string
    int packets = 0;
    double duration = -1; // seconds; -1 when ffprobe gives none
};

struct ProbedVideo
{
    QList<ProbedStream> streams;
    QString formatName;
    double duration = -1;
};

inline ProbedVideo Probe(const QString &path)
{
    const QString json = RunProgram(QStringLiteral("ffprobe"),
                                    {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_streams"),
                                     QStringLiteral("-show_format"), QStringLiteral("-count_packets"),
                                     QStringLiteral("-of"), QStringLiteral("json"), path});
    const QJsonObject root = QJsonDocument::fromJson(json.toUtf8()).object();
    ProbedVideo video;
    for (const QJsonValue &v : root.value(QStringLiteral("streams")).toArray()) {
        const QJsonObject s = v.toObject();
        ProbedStream p;
        p.codec = s.value(QStringLiteral("codec_name")).toString();
        p.tag = s.value(QStringLiteral("codec_tag_string")).toString();
        p.packets = s.value(QStringLiteral("nb_read_packets")).toString().toInt();
        bool ok = false;
        const double d = s.value(QStringLiteral("duration")).toString().toDouble(&ok);
        p.duration = ok ? d : -1;
        video.streams << p;
    }
    const QJsonObject format = root.value(QStringLiteral("format")).toObject();
    video.formatName = format.value(QStringLiteral("format_name")).toString();
    bool ok = false;
    const double d = format.value(QStringLiteral("duration")).toString().toDouble(&ok);
    video.duration = ok ? d : -1;
    return video;
}

// The MD5 of every packet of the first stream of that kind ("v" or "a"),
// in order, copied without decoding; `decoded`: of every decoded frame.
inline QStringList PacketHashes(const QString &path, const QString &kind, bool decoded = false)
{
    QStringList arguments{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path,
                          QStringLiteral("-map"), QStringLiteral("0:") + kind + QStringLiteral(":0")};
    if (!decoded)
        arguments << QStringLiteral("-c") << QStringLiteral("copy");
    const QString out = RunProgram(QStringLiteral("ffmpeg"), arguments + QStringList{QStringLiteral("-f"), QStringLiteral("framemd5"), QStringLiteral("-")});
    QStringList hashes;
    for (const QString &line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (!line.startsWith(QLatin1Char('#')))
            hashes << line.section(QLatin1Char(','), 5).trimmed();
    return hashes;
}

// How many of `hashes` are among `original`'s.
inline int CountKnown(const QStringList &hashes, const QStringList &original)
{
    const QSet<QString> known(original.begin(), original.end());
    int n = 0;
    for (const QString &h : hashes)
        n += known.contains(h) ? 1 : 0;
    return n;
}

// The lines a full decode writes at level "error", the null muxer's own
// remarks on time stamps left out.
inline QStringList DecodeErrors(const QString &path)
{
    QString errors;
    RunProgram(QStringLiteral("ffmpeg"),
               {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin"), QStringLiteral("-i"), path,
                QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")},
               nullptr, &errors);
    QStringList lines;
    for (const QString &line : errors.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (!line.startsWith(QLatin1String("[null @")))
            lines << line;
    return lines;
}

// What lies in a folder, sorted.
inline QStringList Entries(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    names.sort();
    return names;
}

// What the work folder below `base` holds, sorted.
inline QStringList WorkFiles(const QString &base)
{
    return Entries(base + QStringLiteral("/Repaired"));
}
