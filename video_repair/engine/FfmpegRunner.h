// How the engine finds and runs the outside ffmpeg program. Every ffmpeg
// step of the routes goes through ThreadVideoRepair::RunFfmpeg, which adds
// the fixed options below, runs in the video's work folder and reports one
// FfmpegResult; only an exit code of 0 with a non-empty output counts.
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// The value of the program's settings store that names ffmpeg.
inline const QString FfmpegPathSetting = QStringLiteral("FfmpegPath");

// Put in front of every caller's arguments: never read the terminal, print
// errors only, and never overwrite an existing output (without -n ffmpeg
// would ask on its input and wait).
inline const QStringList FfmpegFixedArguments = {
    QStringLiteral("-nostdin"), QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
    QStringLiteral("error"), QStringLiteral("-n")};

struct FfmpegResult
{
    bool started = false;
    int exitCode = -1;
    bool outputPresent = false; // the output exists in the work folder and is not empty
    bool stopped = false;       // killed on a stop request
    bool timedOut = false;      // killed at the caller's time limit
    QString lastErrorLine;      // last line ffmpeg wrote on its error output
    QString notStartedReason;   // why nothing was started

    bool Succeeded() const { return started && !stopped && !timedOut && exitCode == 0 && outputPresent; }
    // A sentence for the "not repaired" report; empty on success.
    QString Reason() const;
};

// The ffmpeg to run: the store's FfmpegPath when set, else ffmpeg on the
// search path. Empty, with `why`, when there is none.
QString FindFfmpegProgram(QString *why = nullptr);

// The time limit of a mux or remux: 120 s plus 30 s per started 100 MiB
// of input.
int FfmpegMuxTimeLimitMs(quint64 inputBytes);
