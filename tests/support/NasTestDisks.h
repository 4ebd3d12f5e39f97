// What the NAS volume-finder tests share: little-endian stores into disks
// made in memory, NasSegment records of one array, the member-count rows,
// and the fixture scripts that skip (exit 77) where root, a tool or a
// device is missing, with their fact files of one fact a line.
#pragma once

#include "TestPaths.h"
#include "disk/NasSegment.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QtTest>

#include <cstring>

inline void PutLe(QByteArray &b, qint64 at, quint64 v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        b[int(at) + i] = char(v >> (8 * i));
}
inline void Put16(QByteArray &b, qint64 at, quint16 v) { PutLe(b, at, v, 2); }
inline void Put32(QByteArray &b, qint64 at, quint32 v) { PutLe(b, at, v, 4); }
inline void Put64(QByteArray &b, qint64 at, quint64 v) { PutLe(b, at, v, 8); }

// An array of `members` mirrors (disks 0, 1, ...) whose data starts at
// sector `start` of each, as the array finders describe it.
inline NasSegment *NewNasSegment(quint32 index, quint32 members, qint64 start, qint64 size, quint8 kind)
{
    auto *s = new NasSegment;
    std::memset(s, 0, sizeof *s);
    s->ArrayIndex = index;
    s->SectorUnits = 1;
    s->NasKind = kind;
    s->RaidLevel = 1;
    s->MemberCount = members;
    s->SizeSectors = size;
    for (quint32 m = 0; m < members; ++m)
        s->Members[m] = {qint32(m), start, size};
    return s;
}

// The _data rows of a test run on a one-member set and on a mirror.
inline void NasMemberRows()
{
    QTest::addColumn<int>("members");
    QTest::newRow("one member") << 1;
    QTest::newRow("two-member mirror") << 2;
}

// Runs the fixture script `name` into `dir`: true when it made its files;
// false with its reason in `skip` when it skipped, or with its error output
// in `error`.
inline bool RunNasFixture(const QString &name, const QString &dir, QString *skip, QString *error)
{
    QProcess script;
    script.start(QStringLiteral("bash"), {FixtureScript(name), dir});
    if (!script.waitForFinished(300000)) {
        *error = name + QStringLiteral(" did not finish");
        return false;
    }
    const QString err = QString::fromLocal8Bit(script.readAllStandardError()).trimmed();
    if (script.exitCode() == 77)
        *skip = err;
    else if (script.exitCode() != 0)
        *error = err;
    return script.exitCode() == 0;
}

// The lines of a fact file, split into words; empty lines left out.
inline QList<QStringList> FactLines(const QString &path)
{
    QList<QStringList> out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray &raw : f.readAll().split('\n')) {
        const QStringList w = QString::fromUtf8(raw).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (!w.isEmpty())
            out << w;
    }
    return out;
}
