// The disk chosen from the drive list and replaced before the job starts,
// for the tests of the jobs that read or write a device: a loop device over
// a seeded file as disk 0 of a fake enumerator, its device noted on the
// drive as the list's build notes it; then detached and a file of its size
// attached in its place and, when asked, a third disk attached ahead of it
// and the list built again. Everything attached is detached, and the list
// built again empty, when this goes. Needs root.
#pragma once

#include "CloneLoopDevices.h"
#include "FakePlatform.h"
#include "FileBytes.h"

#include "disk/DriveList.h"
#include "disk/DriveRecords.h"

#include <QDir>
#include <QString>
#include <QStringList>

class ReplacedDisk
{
public:
    // Three files of `bytes` in `folder` from seeds `seed`, `seed` + 1 and
    // `seed` + 2: the chosen disk's, its stand-in's and the one beside.
    ReplacedDisk(fakes::FakeDiskEnumerator &disks, const QString &folder, int bytes, quint32 seed)
        : m_disks(disks)
    {
        for (const char *name : {"chosen", "stand-in", "beside"}) {
            const QString file = QDir(folder).filePath(QStringLiteral("%1-%2.bin").arg(QLatin1String(name)).arg(seed));
            if (WriteFileBytes(file, SeededBytes(bytes, seed++)))
                m_files << file;
        }
        if (m_files.size() == 3)
            m_chosen = m_loops.Attach(m_files.front());
    }
    ~ReplacedDisk()
    {
        m_disks.nodes.clear();
        EnumeratePhysicalDrives(); // no disk is left listed
    }
    ReplacedDisk(const ReplacedDisk &) = delete;
    ReplacedDisk &operator=(const ReplacedDisk &) = delete;

    // The chosen disk's node; empty when no loop device could be attached.
    const QString &Chosen() const { return m_chosen; }
    const QString &ChosenFile() const { return m_files.front(); }
    // The list built with the chosen disk as number 0x80, and `drive` given
    // the device that number leads to.
    bool Choose(Drive *drive)
    {
        m_disks.nodes[0] = m_chosen;
        EnumeratePhysicalDrives();
        SetDeviceOfDrive(drive, BuiltDeviceOfDriveNumber(0x80));
        return DeviceOfDrive(drive).IsKnown();
    }
    // The chosen disk detached and the stand-in attached in its place; with
    // `rebuilt`, the third disk attached and listed ahead of it, the list
    // built again. False when losetup refused.
    bool Replace(bool rebuilt)
    {
        const QString landed = m_loops.Replace(m_chosen, m_files.at(1));
        if (landed.isEmpty())
            return false;
        if (!rebuilt)
            return true;
        const QString beside = m_loops.Attach(m_files.at(2));
        if (beside.isEmpty())
            return false;
        m_disks.nodes[0] = beside;
        m_disks.nodes[1] = landed;
        EnumeratePhysicalDrives();
        return true;
    }

private:
    fakes::FakeDiskEnumerator &m_disks;
    LoopDevices m_loops;
    QStringList m_files;
    QString m_chosen;
};
