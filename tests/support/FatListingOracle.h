// The Sleuth Kit's view of a FAT volume (fls -r -p -l) and the result
// model's paths, for the tests that set the FAT reader against it.
#pragma once

#include "core/GlobalApp.h"
#include "fs/fat/DosPartition.h"
#include "model/FoundEntry.h"

#include <QHash>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>

inline QString NameOf(const FoundEntry *e)
{
    return e && e->name ? QString::fromUtf16(e->name) : QString();
}

inline QString Run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(-1);
    return QString::fromUtf8(p.readAllStandardOutput());
}

inline QByteArray RunBytes(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(-1);
    return p.readAllStandardOutput();
}

// fls -r -p -l: path -> (deleted, size, inode), without the virtual entries.
struct FlsItem
{
    bool deleted = false;
    bool folder = false;
    qint64 size = 0;
    QString inode;
};

inline QMap<QString, FlsItem> FlsTree(const QString &image)
{
    QMap<QString, FlsItem> out;
    const QString text = Run(QStringLiteral("fls"), {QStringLiteral("-r"), QStringLiteral("-p"), QStringLiteral("-l"), image});
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const QStringList f = line.split(QLatin1Char('\t'));
        if (f.size() < 8 || line.startsWith(QLatin1Char('v')) || line.startsWith(QLatin1Char('V')))
            continue;
        FlsItem item;
        item.deleted = f[0].contains(QLatin1Char('*'));
        item.folder = f[0].startsWith(QLatin1Char('d'));
        item.size = f[6].toLongLong();
        item.inode = f[0].section(QLatin1Char(' '), -1).remove(QLatin1Char(':'));
        out.insert(f[1], item);
    }
    return out;
}

// A deleted FAT entry has lost its first character; compare without it.
inline QString Comparable(const QString &name, bool deleted)
{
    return (deleted ? name.mid(1) : name).toLower();
}

// Path of an entry from its parents up to (not including) the root or a
// fixed folder; empty when a parent is missing.
inline QString ModelPath(const FoundEntry *e, const QHash<quint32, const FoundEntry *> &folders, quint32 *top = nullptr)
{
    QString path = NameOf(e);
    quint32 parent = e->parentId;
    for (int guard = 0; guard < 64; ++guard) {
        if (parent <= 1 || parent == kNtfsFoldersId || parent == kLostFoldersId)
            break;
        const FoundEntry *p = folders.value(parent);
        if (!p)
            return QString();
        path = NameOf(p) + QLatin1Char('/') + path;
        parent = p->parentId;
    }
    if (top)
        *top = parent;
    return path;
}

inline QHash<quint32, const FoundEntry *> ModelFolders()
{
    QHash<quint32, const FoundEntry *> folders;
    for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next)
        if (IsFolderEntry(*e) && e->typeState == 0)
            folders.insert(e->id, e);
    return folders;
}

