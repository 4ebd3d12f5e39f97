/*
 * Tries the wanted name, then variants numbered from 2 upwards, until lstat finds nothing there;
 * no file is created here.
 */
#include "photo_repair/engine/UniqueWorkName.h"

#include <QFile>

#include <sys/stat.h>

namespace {

bool Taken(const QString &folder, const QString &name)
{
    struct stat st;
    return ::lstat(QFile::encodeName(folder + QLatin1Char('/') + name).constData(), &st) == 0;
}

} // namespace

QString UniqueWorkName(const QString &folder, const QString &name)
{
    if (!Taken(folder, name))
        return name;
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // With dot > 0 a leading dot stays in the stem: ".heic" has no extension and becomes
    // ".heic(2)".
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString ext = dot > 0 ? name.mid(dot) : QString();
    for (int n = 2;; ++n) {
        const QString candidate = QStringLiteral("%1(%2)%3").arg(stem).arg(n).arg(ext);
        if (!Taken(folder, candidate))
            return candidate;
    }
}
