// GNU ddrescue as the oracle of unreadable sectors: what it cannot read on
// a device, read with direct access in blocks of the device's sector size,
// listed in 512-byte sectors by ddrescuelog.
#pragma once

#include "ProgramOutput.h"

#include <QString>
#include <QStringList>
#include <QVector>

// Empty when ddrescue fails (the reason in `error`); its map goes to `dir`.
inline QVector<qint64> DdrescueBadSectors(const QString &node, int sectorSize, const QString &dir, QString *error)
{
    const QString map = dir + QStringLiteral("/ddrescue.map");
    int code = -1;
    RunProgram(QStringLiteral("ddrescue"),
               {QStringLiteral("-d"), QStringLiteral("-b%1").arg(sectorSize), QStringLiteral("-f"), node,
                QStringLiteral("/dev/null"), map},
               &code, error);
    if (code != 0)
        return {};
    const QString listed =
        RunProgram(QStringLiteral("ddrescuelog"), {QStringLiteral("-l-"), QStringLiteral("-b512"), map}, &code, error);
    QVector<qint64> out;
    for (const QString &line : listed.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        out << line.trimmed().toLongLong();
    return out;
}
