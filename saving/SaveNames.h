// Entry names of the zip archives a saving run writes. Every name a run
// writes goes through SafeName (platform/TargetNames.h), under the rule of
// the destination's file system; names inside an archive follow the Posix
// rule and are stored as UTF-8.
#pragma once

#include "platform/TargetNames.h"

#include <QSet>
#include <QString>
#include <QStringList>

// Entry names of one zip archive: "/"-separated, every component cleaned,
// each folder entry once, a repeated file path numbered "Copy<n>_<name>".
class ZipNameBook
{
public:
    // The cleaned folder path ("A/B/", empty at the top) of found folder names.
    static QString FolderPath(const QStringList &folders);
    // The folder entries still to add for `folderPath` (each ancestor once,
    // outermost first), recorded as added.
    QStringList NewFolderEntries(const QString &folderPath);
    // A file entry name below `folderPath` not used before in this archive.
    QString FileEntry(const QString &folderPath, const QString &cleanedName);
    void Clear();

private:
    QSet<QString> m_used;
};
