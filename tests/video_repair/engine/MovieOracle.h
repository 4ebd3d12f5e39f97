// The test-side view of MP4/MOV files: tests/fixtures/mp4_boxes.py (a box
// walker written apart from the engine) and ffprobe.
#pragma once

#include "tests/support/FixtureRun.h"
#include "tests/support/ProgramOutput.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace oracle {

inline QString Walker(const QString &command, const QString &path)
{
    return RunProgram(QStringLiteral("python3"), {FixtureScript(QStringLiteral("mp4_boxes.py")), command, path});
}

// Per track: handler, entry, width, height, timescale, duration, stsd
// (hex), stts, ctts, stsc, chunks, samples ... (see mp4_boxes.py).
inline QJsonArray Tracks(const QString &path)
{
    return QJsonDocument::fromJson(Walker(QStringLiteral("tracks"), path).toUtf8()).array();
}

// The first track of that handler ("vide", "soun"); empty when none.
inline QJsonObject Track(const QJsonArray &tracks, const QString &handler)
{
    for (const QJsonValue &t : tracks)
        if (t.toObject().value(QStringLiteral("handler")).toString() == handler)
            return t.toObject();
    return {};
}

struct TopBox
{
    quint64 offset = 0; // of the box's first byte
    quint64 size = 0;
};

// The first top-level box of that type; size 0 when there is none.
inline TopBox Top(const QString &path, const QString &type)
{
    for (const QString &line : Walker(QStringLiteral("top"), path).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList f = line.split(QLatin1Char(' '));
        if (f.value(0) == type)
            return {f.value(1).toULongLong(), f.value(2).toULongLong()};
    }
    return {};
}

// ffprobe's entries of the first stream of a kind ("v", "a") as a JSON object.
inline QJsonObject Stream(const QString &path, const QString &kind, const QString &entries)
{
    const QString out = RunProgram(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                                                               kind, QStringLiteral("-show_entries"), QStringLiteral("stream=") + entries,
                                                               QStringLiteral("-of"), QStringLiteral("json"), path});
    const QJsonArray streams = QJsonDocument::fromJson(out.toUtf8()).object().value(QStringLiteral("streams")).toArray();
    return streams.isEmpty() ? QJsonObject() : streams.first().toObject();
}

} // namespace oracle
