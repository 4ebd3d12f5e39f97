// scan_image (SX_SCAN_IMAGE) run as a process, its output taken apart: the
// entry lines, the scan's summary, the saving run's summary and the error
// output; and one field of a summary line.
#pragma once

#include "ProgramOutput.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

struct ScanRun
{
    int exitCode = -1;
    QStringList entries; // one line per listed entry: <deleted>\t<d|f>\t<size>\t<path>[\t<start>]
    QString summary;     // entries=...
    QString saved;       // saved=... (with --save)
    QString errors;
};

inline ScanRun ScanImage(const QStringList &arguments)
{
    ScanRun r;
    QStringList lines = RunProgram(qEnvironmentVariable("SX_SCAN_IMAGE"), arguments, &r.exitCode, &r.errors)
                            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (!lines.isEmpty() && lines.last().startsWith(QLatin1String("saved=")))
        r.saved = lines.takeLast();
    if (!lines.isEmpty())
        r.summary = lines.takeLast();
    r.entries = lines;
    return r;
}

// The number after "name=" in a summary line; -1 without one.
inline int Field(const QString &summary, const QString &name)
{
    const QRegularExpression re(QStringLiteral("(^| )%1=(\\d+)").arg(name));
    const QRegularExpressionMatch m = re.match(summary);
    return m.hasMatch() ? m.captured(2).toInt() : -1;
}
