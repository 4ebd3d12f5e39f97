// A volume's listing in one comparable form: path -> "deleted<TAB>size"
// (size "-" for folders), with "<TAB>modified<TAB>created" (Unix seconds)
// when times are compared. Read from The Sleuth Kit's `fls -r -p -m /` body
// and from bench/scan_image's output.
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

using Listing = QMap<QString, QString>;

// fls -m body lines (md5|name|inode|mode|uid|gid|size|atime|mtime|ctime|crtime)
// with the volume's own files left out: paths with '$' (metafiles, fls's
// $OrphanFiles, "($FILE_NAME)" lines) or ':' (named streams), and "..".
// `rename` may rewrite a path first (after " (deleted)" is taken off); an
// empty result drops the line.
inline Listing FlsBodyListing(const QString &body, bool times,
                              const std::function<QString(const QString &)> &rename = {})
{
    Listing out;
    for (const QString &line : body.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList f = line.split(QLatin1Char('|'));
        if (f.size() < 11)
            continue;
        QString path = f[1].mid(1);
        const bool deleted = path.endsWith(QLatin1String(" (deleted)"));
        if (deleted)
            path.chop(10);
        if (rename)
            path = rename(path);
        if (path.isEmpty() || path.contains(QLatin1Char('$')) || path.contains(QLatin1Char(':'))
            || path.endsWith(QLatin1String("/..")) || path == QLatin1String(".."))
            continue;
        const bool folder = f[3].startsWith(QLatin1Char('d')) || f[3].contains(QLatin1String("/d"));
        QString value = QStringLiteral("%1\t%2").arg(deleted ? 1 : 0).arg(folder ? QStringLiteral("-") : f[6]);
        if (times)
            value += QStringLiteral("\t%1\t%2").arg(f[8], f[10]);
        out.insert(path, value);
    }
    return out;
}

// scan_image's entry lines (`--times` gives the two time columns).
inline Listing ScanImageListing(const QString &output, bool times)
{
    Listing out;
    for (const QString &line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList f = line.split(QLatin1Char('\t'));
        if (f.size() < 4 || (times && f.size() < 7))
            continue;
        QString value = QStringLiteral("%1\t%2").arg(f[0], f[1] == QLatin1String("d") ? QStringLiteral("-") : f[2]);
        if (times)
            value += QStringLiteral("\t%1\t%2").arg(f[5], f[6]);
        out.insert(f[3], value);
    }
    return out;
}

// The first differences of two listings, for a failure message.
inline QString ListingDifferences(const Listing &listed, const Listing &expected, int shown = 8)
{
    QStringList differ;
    for (auto it = listed.constBegin(); it != listed.constEnd(); ++it)
        if (expected.value(it.key()) != it.value())
            differ << QStringLiteral("listed %1 [%2] expected [%3]").arg(it.key(), it.value(), expected.value(it.key()));
    for (auto it = expected.constBegin(); it != expected.constEnd(); ++it)
        if (!listed.contains(it.key()))
            differ << QStringLiteral("missing %1 [%2]").arg(it.key(), it.value());
    return differ.mid(0, shown).join(QLatin1String("; "));
}
