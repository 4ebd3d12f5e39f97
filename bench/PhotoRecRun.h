// PhotoRec as the deep-scan benches run it beside ours: every file type it
// knows, searched over the whole image (or its free space), the carved files
// written into a fresh folder.
#pragma once

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>

// Runs photorec over `image` (`space` "wholespace" or "freespace") with its
// output in `work`, emptied first; the number of files it carved.
inline int RunPhotoRec(const QString &work, const QString &image, const QString &space)
{
    QDir(work).removeRecursively();
    QDir().mkpath(work);
    QProcess p;
    p.setWorkingDirectory(work);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(QStringLiteral("photorec"),
            {QStringLiteral("/d"), QDir(work).filePath(QStringLiteral("recup")), QStringLiteral("/cmd"), image,
             QStringLiteral("partition_none,options,paranoid,keep_corrupted_file_no,fileopt,everything,enable,") + space
                 + QStringLiteral(",search")});
    p.waitForFinished(-1);
    int carved = 0;
    for (const QFileInfo &dir : QDir(work).entryInfoList({QStringLiteral("recup*")}, QDir::Dirs))
        carved += int(QDir(dir.filePath()).entryList(QDir::Files).size());
    return carved;
}
