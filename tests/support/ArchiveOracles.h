// 7-Zip's technical listing as the oracle of the archive readers.
#pragma once

#include "ProgramOutput.h"

#include <QHash>
#include <QList>

// 7z l -slt's blocks of the archive's entries in archive order, each field
// ("Path", "Size", "Packed Size", "Modified", "Folder", ...) by its name.
inline QList<QHash<QString, QString>> SevenZipEntries(const QString &archive)
{
    QList<QHash<QString, QString>> entries;
    bool inList = false;
    for (const QString &line : RunProgram(QStringLiteral("7z"), {"l", "-slt", archive}).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("----------"))) {
            inList = true;
            continue;
        }
        if (!inList)
            continue;
        if (line.startsWith(QLatin1String("Path = ")))
            entries.append(QHash<QString, QString>());
        const int eq = line.indexOf(QLatin1String(" = "));
        if (eq > 0 && !entries.isEmpty())
            entries.last().insert(line.left(eq), line.mid(eq + 3).trimmed());
    }
    return entries;
}
