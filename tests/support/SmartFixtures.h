// Reads the SMART fixtures of tests/fixtures/smart.
#pragma once

#include "TestPaths.h"
#include "platform/SmartQuery.h"
#include "platform/SmartctlRunner.h"

#include <QFile>
#include <QList>
#include <QProcess>
#include <QString>

inline QString SmartFixturePath(const QString &name)
{
    return FixtureScript(QStringLiteral("smart/") + name);
}

// smartmontools' smartctl is on this system (tests of the real program skip
// without it).
inline bool HaveSmartctl()
{
    return platform::SmartctlRunner::ProgramPath() != QLatin1String("smartctl");
}

inline QByteArray ReadSmartFixture(const QString &name)
{
    QFile file(SmartFixturePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// One 512-byte block of a smartctl debug report: the hex lines between
// "===== [<name>] DATA START" and its "DATA END", the first such block at or
// after byte `from`. `ok` false when absent or not 512 bytes.
inline platform::AtaBlock ReplayBlock(const QByteArray &debugReport, const QByteArray &name, bool *ok,
                                      int from = 0)
{
    platform::AtaBlock block{};
    *ok = false;
    const QByteArray start = "===== [" + name + "] DATA START";
    int at = debugReport.indexOf(start, from);
    if (at < 0)
        return block;
    at = debugReport.indexOf('\n', at) + 1;
    int filled = 0;
    for (const QByteArray &line : debugReport.mid(at).split('\n')) {
        if (line.startsWith("====="))
            break;
        const int colon = line.indexOf(':');
        const int bar = line.indexOf('|');
        if (colon < 0 || bar < colon)
            return block;
        for (const QByteArray &hex : line.mid(colon + 1, bar - colon - 1).simplified().split(' ')) {
            if (filled >= 512)
                return block;
            block[filled++] = quint8(hex.toUInt(nullptr, 16));
        }
    }
    *ok = filled == 512;
    return block;
}

// A read-only loop device over an image file for the lifetime of the object
// (root only); Node() is empty when none could be attached.
class LoopDevice
{
public:
    explicit LoopDevice(const QString &image)
    {
        QProcess losetup;
        losetup.start(QStringLiteral("losetup"), {QStringLiteral("--show"), QStringLiteral("-f"),
                                                  QStringLiteral("-r"), image});
        if (losetup.waitForFinished(30000) && losetup.exitStatus() == QProcess::NormalExit
            && losetup.exitCode() == 0)
            m_node = QString::fromLocal8Bit(losetup.readAllStandardOutput()).trimmed();
    }
    ~LoopDevice()
    {
        if (!m_node.isEmpty())
            QProcess::execute(QStringLiteral("losetup"), {QStringLiteral("-d"), m_node});
    }
    LoopDevice(const LoopDevice &) = delete;
    LoopDevice &operator=(const LoopDevice &) = delete;
    const QString &Node() const { return m_node; }

private:
    QString m_node;
};

// A zero-filled image file of `bytes` in `dir`.
inline QString MakeImage(const QString &dir, qint64 bytes)
{
    const QString path = dir + QStringLiteral("/disk.img");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.resize(bytes))
        return {};
    return path;
}
