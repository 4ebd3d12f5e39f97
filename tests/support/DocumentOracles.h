// Poppler's command-line tools as oracles of the PDF viewers: pdfinfo's
// page count and pdftoppm's page size.
#pragma once

#include "ProgramOutput.h"

#include <QImageReader>
#include <QSize>
#include <QTemporaryDir>

// pdfinfo's "Pages:"; -1 when it cannot read the file.
inline int PdfinfoPages(const QString &path)
{
    int exitCode = -1;
    const QString report = RunProgram(QStringLiteral("pdfinfo"), {path}, &exitCode);
    if (exitCode != 0)
        return -1;
    for (const QString &line : report.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("Pages:")))
            return line.mid(6).trimmed().toInt();
    return -1;
}

// The size of page `page` as pdftoppm draws it at `dpi`; invalid when it
// cannot.
inline QSize PdftoppmSize(const QString &path, int page, int dpi = 80)
{
    QTemporaryDir dir;
    const QString prefix = dir.filePath(QStringLiteral("p"));
    int exitCode = -1;
    RunProgram(QStringLiteral("pdftoppm"), {"-r", QString::number(dpi), "-f", QString::number(page), "-l",
                                            QString::number(page), "-singlefile", "-png", path, prefix},
               &exitCode);
    return exitCode == 0 ? QImageReader(prefix + QStringLiteral(".png")).size() : QSize();
}
