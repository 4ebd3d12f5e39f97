// The exFAT tests' oracle: the tree the scan put into the result model and
// the tree `fls -r -p -l` lists, in one shape, and an image file entered as
// the drive list enters a volume image.
#pragma once

#include "ProgramOutput.h"

#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "model/FoundEntry.h"
#include "model/FoundModel.h"

#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QtTest>

struct Listed
{
    bool folder = false;
    bool deleted = false;
    quint64 size = 0;
    FoundEntry *entry = nullptr;
    QString inode; // fls only
};

// The whole-file volume as the drive list enters a volume image.
inline Drive *VolumeImageDrive(const QString &path, quint32 sectorSize)
{
    Drive *drive = NewDrive(DriveKindVolumeImage);
    drive->SetImagePath(path);
    VolumeRecord *volume = drive->Volume();
    const qint64 bytes = QFileInfo(path).size();
    volume->StartSector = 0;
    volume->SectorCount = bytes / sectorSize;
    volume->EndSector = volume->SectorCount - 1;
    volume->SectorUnits = sectorSize / 512;
    volume->FsCode = 3;
    volume->FileSysKind = FileSysExFat;
    volume->DriveNumber = 255;
    return drive;
}

inline void Collect(quint32 parentId, const QString &prefix, QMap<QString, Listed> &out, int depth)
{
    if (depth > 64)
        return;
    for (FoundEntry *e : gApp.FoundChildrenIndex.values(parentId)) {
        // The File Type view's folders share the root; they are not the tree.
        if (e->id == parentId || (IsFolderEntry(*e) && e->typeState != 0))
            continue;
        const QString path = prefix + QString::fromUtf16(e->name);
        Listed l;
        l.folder = IsFolderEntry(*e);
        l.deleted = IsDeletedEntry(*e);
        l.size = e->size;
        l.entry = e;
        QVERIFY2(!out.contains(path), qPrintable(QStringLiteral("listed twice: ") + path));
        out.insert(path, l);
        if (l.folder)
            Collect(e->id, path + QLatin1Char('/'), out, depth + 1);
    }
}

// fls -r -p -l: live and deleted entries with their sizes (empty files
// too); the system entries are left out.
inline QMap<QString, Listed> FlsTree(const QString &image)
{
    QMap<QString, Listed> out;
    const QString text = RunProgram(QStringLiteral("fls"), {QStringLiteral("-r"), QStringLiteral("-p"),
                                                            QStringLiteral("-l"), image});
    static const QRegularExpression line(QStringLiteral("^(\\S)/\\S (\\* )?(\\d+)(?:\\(realloc\\))?:\\t([^\\t]*)\\t(.*)$"));
    for (const QString &row : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const auto m = line.match(row);
        if (!m.hasMatch())
            continue;
        const QString path = m.captured(4);
        if (path.startsWith(QLatin1Char('$')) || path.contains(QLatin1String("(Volume Label Entry)")))
            continue;
        const QStringList columns = m.captured(5).split(QLatin1Char('\t'));
        Listed l;
        l.folder = m.captured(1) == QLatin1String("d");
        l.deleted = !m.captured(2).isEmpty();
        l.size = l.folder || columns.size() < 5 ? 0 : columns.at(4).toULongLong();
        l.inode = m.captured(3);
        out.insert(path, l);
    }
    return out;
}

