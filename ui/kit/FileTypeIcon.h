// The icon of a file in the pages' lists, by its name only: the desktop's
// icon for the text after the first dot, asked once per text and kept in
// one cache that the result page's icons share. No file is written.
#pragma once

#include <QHash>
#include <QIcon>
#include <QString>

// Key "1." + the text after the first dot -> the icon found for it.
QHash<QString, QIcon> &FileIconCache();

// The plain file picture for a name without a dot; else the cached or the
// desktop's icon for "1." + the text after the first dot (report.final.pdf
// is looked up as "1.final.pdf").
QIcon GetFileTypeIcon(const QString &fileName);
