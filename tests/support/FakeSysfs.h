// A made-up sysfs tree for the disk lists: whole disks under
// <root>/devices/... linked from <root>/block/<name>, with their partitions
// and the <root>/dev/block/<major>:<minor> links the kernel keeps.
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

namespace fakes {

struct FakeDisk
{
    explicit FakeDisk(QString blockName, bool behindUsb = true, bool removableMedia = true)
        : name(std::move(blockName)), usb(behindUsb), removable(removableMedia)
    {
    }
    QString name;       // "sdb"
    bool usb;           // behind a USB controller, else a SATA port
    bool removable;
    QString vendor = QStringLiteral("SanDisk ");
    QString model = QStringLiteral("Cruzer Blade    ");
    QString serial;
    qint64 sectors = 15633408; // 8 GB
};

class FakeSysfs
{
public:
    explicit FakeSysfs(QString root) : m_root(std::move(root)) { QDir().mkpath(m_root + QStringLiteral("/block")); }

    const QString &Root() const { return m_root; }

    // The disk's folder in /sys/devices, linked from /sys/block.
    QString AddDisk(const FakeDisk &disk)
    {
        const int host = m_nextHost++;
        const QString port = disk.usb ? QStringLiteral("/devices/pci0000:00/0000:00:14.0/usb2/2-%1/2-%1:1.0/host%1").arg(host)
                                      : QStringLiteral("/devices/pci0000:00/0000:00:17.0/ata%1/host%1").arg(host);
        const QString device = m_root + port + QStringLiteral("/target%1:0:0/%1:0:0:0").arg(host);
        const QString dir = device + QStringLiteral("/block/") + disk.name;
        Write(dir + QStringLiteral("/size"), QByteArray::number(disk.sectors) + '\n');
        Write(dir + QStringLiteral("/removable"), disk.removable ? "1\n" : "0\n");
        Write(dir + QStringLiteral("/queue/logical_block_size"), "512\n");
        // The kernel's "device" link of a SCSI disk leads to the SCSI device.
        QFile::link(device, dir + QStringLiteral("/device"));
        Write(device + QStringLiteral("/vendor"), disk.vendor.toUtf8() + '\n');
        Write(device + QStringLiteral("/model"), disk.model.toUtf8() + '\n');
        if (!disk.serial.isEmpty())
            Write(device + QStringLiteral("/serial"), disk.serial.toUtf8() + '\n');
        QFile::link(dir, m_root + QStringLiteral("/block/") + disk.name);
        return dir;
    }

    // A partition of a disk and its device-number link.
    void AddPartition(const QString &diskDir, const QString &name, int major, int minor)
    {
        const QString dir = diskDir + QLatin1Char('/') + name;
        Write(dir + QStringLiteral("/partition"), "1\n");
        AddNumberLink(dir, major, minor);
    }

    // A mapper device (LVM, crypt) over the given member folders.
    void AddMapper(const QString &name, const QStringList &memberDirs, int major, int minor)
    {
        const QString dir = m_root + QStringLiteral("/devices/virtual/block/") + name;
        QDir().mkpath(dir + QStringLiteral("/slaves"));
        for (const QString &member : memberDirs)
            QFile::link(member, dir + QStringLiteral("/slaves/") + QFileInfo(member).fileName());
        AddNumberLink(dir, major, minor);
    }

    void AddNumberLink(const QString &dir, int major, int minor)
    {
        QDir().mkpath(m_root + QStringLiteral("/dev/block"));
        QFile::link(dir, m_root + QStringLiteral("/dev/block/%1:%2").arg(major).arg(minor));
    }

private:
    static void Write(const QString &path, const QByteArray &text)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(text);
    }

    QString m_root;
    int m_nextHost = 1;
};

} // namespace fakes
