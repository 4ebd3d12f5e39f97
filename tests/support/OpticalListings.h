// Listings of optical discs the tests compare: isoinfo's and cd-info's
// (the oracles) and the result model's, each as path -> (first sector,
// size), paths below a volume's root.
#pragma once

#include "core/GlobalApp.h"
#include "fs/optical/CDFilesys.h"
#include "model/FileTypeView.h"
#include "model/FoundEntry.h"
#include "model/FoundModel.h"
#include "model/FoundTreeFeed.h"

#include <QHash>
#include <QMap>
#include <QPair>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

#include <functional>

using DiscListing = QMap<QString, QPair<quint32, quint64>>;

// An empty result model for the next disc: no entries, no File Type view,
// every category of files kept, no stop request.
inline void ResetDiscModel(FoundTreeFeed &page)
{
    ClearFoundModel();
    ClearFileTypeView(page);
    ResetFileTypeIds(page);
    page.Reset();
    gApp.ScanCategoryFlags = {1, 0, 0, 0, 0, 0, 0, 0};
    gApp.SelectedExtList.clear();
    gApp.ScanStopRequested = 0;
}

// Lets go of a disc scan: the engine, the drive handle, the selected drive
// information and the drive the root is named after.
inline void ReleaseDiscScan()
{
    delete gApp.CdReader;
    gApp.CdReader = nullptr;
    gApp.OpticalDriveHandle.reset();
    gApp.OpticalDriveInfo = nullptr;
    gApp.ScannedOpticalDrive = nullptr;
}

inline QString EntryName(const FoundEntry *e)
{
    return e && e->name ? QString::fromUtf16(reinterpret_cast<const ushort *>(e->name)) : QString();
}

inline QByteArray ToolOutput(const QString &program, const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(program, args);
    p.closeWriteChannel();
    if (!p.waitForFinished(600000))
        return {};
    return p.readAllStandardOutput();
}

// isoinfo -l (with `args`); ";1" cut from plain ISO 9660 names.
inline DiscListing IsoinfoListing(const QString &image, const QStringList &args, bool utf8)
{
    const QByteArray out = ToolOutput(QStringLiteral("isoinfo"), QStringList{QStringLiteral("-i"), image} + args
                                                                     + QStringList{QStringLiteral("-l")});
    DiscListing listing;
    QString dir;
    static const QRegularExpression line(
        QStringLiteral("^\\S+\\s+\\d+\\s+\\d+\\s+\\d+\\s+(\\d+) \\w+ +\\d+ +\\d+ \\[ *(\\d+) \\d+\\]  (.*) $"));
    for (const QByteArray &raw : out.split('\n')) {
        const QString l = utf8 ? QString::fromUtf8(raw) : QString::fromLatin1(raw);
        if (l.startsWith(QLatin1String("Directory listing of "))) {
            dir = l.mid(21);
            continue;
        }
        const auto m = line.match(l);
        if (!m.hasMatch())
            continue;
        QString name = m.captured(3);
        if (name == QLatin1String(".") || name == QLatin1String(".."))
            continue;
        if (!args.contains(QLatin1String("-R")) && name.endsWith(QLatin1String(";1")))
            name.chop(2);
        listing.insert(dir + name, {m.captured(2).toUInt(), m.captured(1).toULongLong()});
    }
    return listing;
}

// The folders `fls -r -f iso9660` lists (the Joliet tree when the disc has
// one), by their paths below the root.
inline QStringList FlsFolders(const QString &image)
{
    const QByteArray out = ToolOutput(QStringLiteral("fls"), {QStringLiteral("-r"), QStringLiteral("-f"),
                                                             QStringLiteral("iso9660"), image});
    static const QRegularExpression line(QStringLiteral("^(\\+*) ?(\\S)/\\S \\d+:\\t(.*)$"));
    QStringList folders, path;
    for (const QByteArray &raw : out.split('\n')) {
        const auto m = line.match(QString::fromUtf8(raw));
        if (!m.hasMatch())
            continue;
        const int depth = m.captured(1).size();
        path = path.mid(0, depth);
        if (m.captured(2) != QLatin1String("d"))
            continue;
        path << m.captured(3);
        folders << QLatin1Char('/') + path.join(QLatin1Char('/'));
    }
    folders.sort();
    return folders;
}

// cd-info --iso9660 of a cue sheet, names upper case (cd-info shows them
// in lower case); the size is the record's (in brackets for XA files).
inline DiscListing CdInfoListing(const QString &cue)
{
    const QByteArray out = ToolOutput(QStringLiteral("cd-info"), {QStringLiteral("--no-device-info"),
                                                                 QStringLiteral("--iso9660"),
                                                                 QStringLiteral("--cue-file"), cue});
    DiscListing listing;
    QString dir;
    static const QRegularExpression header(QStringLiteral("^(/.*/?):$"));
    static const QRegularExpression line(
        QStringLiteral("\\[LSN +(\\d+)\\] +(\\d+)(?: \\( *(\\d+)\\))? \\w+ +\\d+ +\\d+ [\\d:]+  (\\S+)$"));
    for (const QByteArray &raw : out.split('\n')) {
        const QString l = QString::fromLatin1(raw);
        const auto h = header.match(l);
        if (h.hasMatch()) {
            dir = h.captured(1);
            if (!dir.endsWith(QLatin1Char('/')))
                dir += QLatin1Char('/');
            continue;
        }
        const auto m = line.match(l);
        if (!m.hasMatch() || m.captured(4) == QLatin1String(".") || m.captured(4) == QLatin1String(".."))
            continue;
        const QString size = m.captured(3).isEmpty() ? m.captured(2) : m.captured(3);
        listing.insert((dir + m.captured(4)).toUpper(), {m.captured(1).toUInt(), size.toULongLong()});
    }
    return listing;
}

// The model's entries below the node `top` (ids from 501), by their path
// from it; `keep` picks entries (all by default).
inline DiscListing ModelListingBelow(quint32 top, const std::function<bool(const FoundEntry &)> &keep = {})
{
    QHash<quint32, const FoundEntry *> byId;
    for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next)
        byId.insert(e->id, e);
    DiscListing listing;
    for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
        if (e->id < 501 || (keep && !keep(*e)))
            continue;
        QString path = EntryName(e);
        const FoundEntry *p = byId.value(e->parentId);
        for (; p && p->id >= 501; p = byId.value(p->parentId))
            path = EntryName(p) + QLatin1Char('/') + path;
        if (top && (!p || p->id != top))
            continue;
        listing.insert(QLatin1Char('/') + path, {quint32(e->location), e->size});
    }
    return listing;
}

// What differs between two listings, one line per path (for failures).
inline QString ListingDiff(const DiscListing &ours, const DiscListing &expected)
{
    QStringList lines;
    for (auto it = ours.begin(); it != ours.end(); ++it)
        if (!expected.contains(it.key()) || expected.value(it.key()) != it.value())
            lines << QStringLiteral("ours %1 %2 %3").arg(it.key()).arg(it.value().first).arg(it.value().second);
    for (auto it = expected.begin(); it != expected.end(); ++it)
        if (!ours.contains(it.key()) || ours.value(it.key()) != it.value())
            lines << QStringLiteral("expected %1 %2 %3").arg(it.key()).arg(it.value().first).arg(it.value().second);
    return lines.mid(0, 20).join(QLatin1Char('\n'));
}

#define COMPARE_LISTINGS(ours, expected)                                                                            \
    do {                                                                                                            \
        const DiscListing a_ = (ours), b_ = (expected);                                                                 \
        QVERIFY2(a_ == b_, qPrintable(ListingDiff(a_, b_)));                                                        \
    } while (false)
