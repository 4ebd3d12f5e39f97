// Loop devices for the tests of the jobs that read or write disks: images
// attached for one test (the clone's from make_clone_disks.sh), one
// detached and another attached in its place, and FUSE disks of
// make_faulty_disk.sh whose chosen sectors fail. Everything a test attaches
// is detached when it ends, however it ends; partitions the kernel was told
// of outlive a loop device attached without partition scanning, so they go
// first.
#pragma once

#include "ProgramOutput.h"
#include "TestPaths.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QThread>

#include <algorithm>

// Whether the loop device `node` holds no file, waiting up to `waitMs` for
// it: a device someone still holds (the system's probe of a new disk) is
// detached only when they let go.
inline bool LoopDetached(const QString &node, int waitMs = 20000)
{
    const QString backing = QStringLiteral("/sys/block/%1/loop/backing_file").arg(node.section(QLatin1Char('/'), -1));
    QElapsedTimer waited;
    waited.start();
    while (QFileInfo::exists(backing) && waited.elapsed() < waitMs)
        QThread::msleep(20);
    return !QFileInfo::exists(backing);
}

struct LoopDevices
{
    QStringList nodes;
    LoopDevices() = default;
    LoopDevices(const LoopDevices &) = delete;
    LoopDevices &operator=(const LoopDevices &) = delete;
    ~LoopDevices()
    {
        for (const QString &node : qAsConst(nodes)) {
            RunProgram(QStringLiteral("partx"), {QStringLiteral("-d"), node});
            RunProgram(QStringLiteral("losetup"), {QStringLiteral("-d"), node});
        }
    }
    // The node of the file attached with direct I/O and this logical
    // sector size; empty when losetup refused.
    QString Attach(const QString &file, int sectorSize = 512)
    {
        int code = -1;
        const QString node = RunProgram(QStringLiteral("losetup"),
                                        {QStringLiteral("--find"), QStringLiteral("--show"),
                                         QStringLiteral("--direct-io=on"), QStringLiteral("--sector-size"),
                                         QString::number(sectorSize), file},
                                        &code)
                                 .trimmed();
        if (code == 0 && !node.isEmpty())
            nodes << node;
        return code == 0 ? node : QString();
    }
    // Detaches `node`, one of these, and forgets it; false when it still
    // holds its file after the wait.
    bool Detach(const QString &node)
    {
        RunProgram(QStringLiteral("partx"), {QStringLiteral("-d"), node});
        RunProgram(QStringLiteral("losetup"), {QStringLiteral("-d"), node});
        nodes.removeAll(node);
        return LoopDetached(node);
    }
    // Detaches `node` and attaches `file` in its place: on the same node
    // while it is free, else on the first free one (the node then holds
    // nothing, or a disk another test attached). The node `file` got;
    // empty when losetup refused.
    QString Replace(const QString &node, const QString &file)
    {
        if (!Detach(node))
            return QString();
        int code = -1;
        RunProgram(QStringLiteral("losetup"), {QStringLiteral("--direct-io=on"), node, file}, &code);
        if (code != 0)
            return Attach(file);
        nodes << node;
        return node;
    }
};

// A FUSE disk of make_faulty_disk.sh, removed when the test ends; `code`
// is 77 where FUSE is not available.
struct FaultyLoop
{
    QString script, dir, node;
    int code = -1;
    QString error;
    FaultyLoop(const QString &folder, const QStringList &arguments)
        : script(FixtureScript(QStringLiteral("make_faulty_disk.sh"))), dir(folder)
    {
        node = RunProgram(QStringLiteral("bash"), QStringList{script, dir} + arguments, &code, &error).trimmed();
    }
    FaultyLoop(const FaultyLoop &) = delete;
    FaultyLoop &operator=(const FaultyLoop &) = delete;
    ~FaultyLoop() { RunProgram(QStringLiteral("bash"), {script, QStringLiteral("--remove"), dir}); }
    QString Image() const { return dir + QStringLiteral("/disk.img"); }
};

// blkid's probe of a node without the lines that name nodes (DEVNAME,
// PART_ENTRY_DISK): a copy's partition compares equal to its source's.
inline QString BlkidOf(const QString &node)
{
    QStringList lines = RunProgram(QStringLiteral("blkid"), {QStringLiteral("-p"), QStringLiteral("-o"),
                                                             QStringLiteral("export"), node})
                            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [](const QString &l) {
                                   return l.startsWith(QLatin1String("DEVNAME="))
                                          || l.startsWith(QLatin1String("PART_ENTRY_DISK="));
                               }),
                lines.end());
    return lines.join(QLatin1Char('\n'));
}

// The first partition of a disk mounted read-only and without its journal,
// so that the image behind it stays as it was; unmounted when this goes.
struct FirstPartitionMount
{
    QString point;
    FirstPartitionMount() = default;
    FirstPartitionMount(const FirstPartitionMount &) = delete;
    FirstPartitionMount &operator=(const FirstPartitionMount &) = delete;
    ~FirstPartitionMount()
    {
        if (!point.isEmpty())
            RunProgram(QStringLiteral("umount"), {point});
    }
    // The kernel told of the disk's partitions, then "<disk>p1" mounted on
    // `folder`; false when the mount failed.
    bool Mount(const QString &disk, const QString &folder)
    {
        RunProgram(QStringLiteral("partx"), {QStringLiteral("-a"), disk});
        if (!QDir().mkpath(folder))
            return false;
        int code = -1;
        RunProgram(QStringLiteral("mount"),
                   {QStringLiteral("-o"), QStringLiteral("ro,noload"), disk + QStringLiteral("p1"), folder}, &code);
        if (code != 0)
            return false;
        point = folder;
        return true;
    }
};
